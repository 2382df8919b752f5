# korvelin_soname_definition(SOURCE MACRO LIBRARY): compiles SOURCE with MACRO defined as the
# SONAME of LIBRARY (a shared library file): the name by which a library that is loaded at its
# first use, rather than linked, is loaded. Fails the configuration when the name cannot be read.
function(korvelin_soname_definition source macro library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} RESULT_VARIABLE result
                  OUTPUT_VARIABLE dynamic ERROR_VARIABLE dynamic)
  if(NOT result EQUAL 0 OR NOT dynamic MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "cannot read the SONAME of ${library}:\n${dynamic}")
  endif()
  set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS ${macro}="${CMAKE_MATCH_1}")
endfunction()
