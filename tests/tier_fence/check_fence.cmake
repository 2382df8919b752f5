# Builds each tier fence case (tests/tier_fence/CMakeLists.txt) and checks its outcome: a case
# marked "fail" must fail to compile because its header is not found, a case marked "compile"
# must compile. Reports every case that does otherwise and fails when there is one.
#
# Usage: cmake -DBUILD_DIR=<build tree> -DCASES=<cases.txt> -P check_fence.cmake
if(NOT BUILD_DIR OR NOT CASES)
  message(FATAL_ERROR "usage: cmake -DBUILD_DIR=<build tree> -DCASES=<cases.txt> -P check_fence.cmake")
endif()

file(STRINGS ${CASES} lines)
set(wrong 0)
foreach(line IN LISTS lines)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 target)
  list(GET fields 1 tier)
  list(GET fields 2 header)
  list(GET fields 3 expect)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # g++ says "HEADER: No such file or directory", clang "'HEADER' file not found".
  string(FIND "${output}" "${header}: No such file or directory" gcc_missing)
  string(FIND "${output}" "'${header}' file not found" clang_missing)
  if(expect STREQUAL "fail")
    if(result EQUAL 0)
      message(SEND_ERROR "${tier} can include ${header}, a header it must not see")
      math(EXPR wrong "${wrong} + 1")
    elseif(gcc_missing EQUAL -1 AND clang_missing EQUAL -1)
      message(SEND_ERROR "${tier} including ${header} failed for another reason than the fence:\n"
                         "${output}")
      math(EXPR wrong "${wrong} + 1")
    else()
      message(STATUS "fenced: ${tier} cannot include ${header}")
    endif()
  else()
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${tier} cannot include ${header}, a header it must see:\n${output}")
      math(EXPR wrong "${wrong} + 1")
    else()
      message(STATUS "allowed: ${tier} includes ${header}")
    endif()
  endif()
endforeach()
if(wrong GREATER 0)
  message(FATAL_ERROR "${wrong} tier fence case(s) went wrong")
endif()
