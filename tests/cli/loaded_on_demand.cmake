# Fails when the korvelin program names among the shared libraries it needs one that it loads
# only when a command uses it: libtiff for TIFF pictures, librsvg and cairo for the PNG pictures
# of `korvelin check`. Needed, each would be mapped with everything it needs at every start of
# every command and every batch worker.
# Usage: cmake -DOBJDUMP=... -DBINARY=... -P loaded_on_demand.cmake
if(NOT OBJDUMP OR NOT BINARY)
  message(FATAL_ERROR "usage: cmake -DOBJDUMP=<objdump> -DBINARY=<korvelin> -P loaded_on_demand.cmake")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${BINARY} RESULT_VARIABLE result OUTPUT_VARIABLE dynamic
                ERROR_VARIABLE dynamic)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot read the dynamic section of ${BINARY}:\n${dynamic}")
endif()
string(REGEX MATCHALL "NEEDED +[^ \n]+" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "${BINARY} lists no needed library, so nothing was checked:\n${dynamic}")
endif()
set(libraries "")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "NEEDED +" "" library "${entry}")
  list(APPEND libraries ${library})
  if(library MATCHES "^(libtiff|librsvg|libcairo)")
    message(FATAL_ERROR "${BINARY} needs ${library}, which is to be loaded only when it is used")
  endif()
endforeach()
list(JOIN libraries " " libraries)
message(STATUS "${BINARY} needs only ${libraries}")
