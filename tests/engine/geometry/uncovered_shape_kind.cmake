# Builds the geometry visitors with one shape kind more than they handle and passes only when
# each of them fails on its missing case (and on nothing else).
# Usage: cmake -DBUILD_DIR=... -DTARGETS=a;b;c -P uncovered_shape_kind.cmake
foreach(target IN LISTS TARGETS)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${target} built although a shape kind has no case in it")
  endif()
  if(NOT output MATCHES "every shape kind needs its case in")
    message(FATAL_ERROR "${target} failed for another reason than the missing case:\n${output}")
  endif()
  message(STATUS "${target}: fails on the missing case, as it should")
endforeach()
