# Runs PROGRAM with ARGUMENT; fails unless it exits with EXIT_CODE and its output (standard
# output and error) matches the regular expression OUTPUT.
execute_process(COMMAND ${PROGRAM} "${ARGUMENT}" RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT code STREQUAL "${EXIT_CODE}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXIT_CODE}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${OUTPUT}")
  message(FATAL_ERROR "output does not match '${OUTPUT}':\n${out}${err}")
endif()
message(STATUS "${out}${err}")
