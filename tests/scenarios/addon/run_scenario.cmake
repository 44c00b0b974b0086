# Runs one console scenario of the add-on against a fresh company.
#   cmake -DADDON=<fixed-assets> -DCOMPANY_TOOL=<host-company> -DSCRIPT=<scenario.txt>
#         -DWORK=<folder> -P run_scenario.cmake
# The scenario's lines starting with "#!" set it up and check it:
#   #! company <host-company create options>   the company (default: --country DE)
#   #! also-company <name> <options>           a second company file <name>.db beside it (the
#                                              add-on runs in the scenario's folder, so the
#                                              script's "company <name>.db" finds it)
#   #! language <n>                            the user's language (default 3)
#   #! today <YYYY-MM-DD>                      the day the run is on (the connection's Today)
#   #! prestart [@<name>] [fails] [<file>]     start the add-on once before (empty script, in
#                                              the scenario's folder); "fails": that start ends
#                                              with a nonzero code; <file> (beside the script,
#                                              not named *.txt): that start runs this script on
#                                              the scenario's day
#   #! sql [@<name>] "<statement>"             run before the scenario (after prestart)
#   #! read-only [@<name>]                     the company becomes read-only (after the sql lines)
#   #! hold-lock [@<name>]                     another process holds the company's write lock
#                                              for the whole run (after the read-only lines);
#                                              a write waits 1 s for it (BusyWait=1)
#   #! copy "<file>"                           copies the file (beside the script) into the
#                                              scenario's folder before the run
#   #! no-arguments                            start the add-on without a command line
#   #! connection "<connection string>"        start it with this command line instead ("&"
#                                              for ";", @WORK@ for the scenario's folder)
#   #! exit <code>                             the expected exit code (default 0)
#   #! output "<regex>"                        the program's output matches
#   #! log "<regex>" / #! no-log "<regex>"     the add-on's log (of the scenario run) does / not
#   #! check [@<name>] "<statement>" "<regex>" after the run, the statement's result matches
#   #! file "<name>" "<regex>" / #! no-file "<name>"
#                                              after the run, the file in the scenario's folder
#                                              is there and its text matches / is not there
# "@<name>" addresses the company <name>.db instead of the scenario's own company.
# A run whose log holds "No text <id> for placeholder <symbol>" (a form placeholder without a
# text in the user's language or English) fails.
cmake_minimum_required(VERSION 3.20)

file(STRINGS ${SCRIPT} directives REGEX "^#!")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(company ${WORK}/company.db)
set(company_options --country DE)
set(language 3)
set(expected_exit 0)
set(today "")

function(fail text)
  message(FATAL_ERROR "${SCRIPT}: ${text}")
endfunction()

function(run_tool)
  execute_process(COMMAND ${COMPANY_TOOL} ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    fail("host-company ${ARGN}: ${code}\n${out}${err}")
  endif()
  set(tool_output "${out}" PARENT_SCOPE)
endfunction()

# Pass one: the companies and the program's arguments.
foreach(line IN LISTS directives)
  string(REGEX REPLACE "^#! *" "" line "${line}")
  separate_arguments(args UNIX_COMMAND "${line}")
  list(POP_FRONT args key)
  if(key STREQUAL "company")
    set(company_options ${args})
  elseif(key STREQUAL "also-company")
    list(POP_FRONT args name)
    run_tool(create ${WORK}/${name}.db ${args})
  elseif(key STREQUAL "language")
    set(language ${args})
  elseif(key STREQUAL "today")
    set(today ";Today=${args}")
  elseif(key STREQUAL "hold-lock")
    set(busy_wait ";BusyWait=1")
  elseif(key STREQUAL "exit")
    set(expected_exit ${args})
  endif()
endforeach()
run_tool(create ${company} ${company_options})

set(log ${WORK}/run.log)
set(connection "Company=${company};User=manager;Language=${language};Log=${log};LogLevel=debug2")
set(arguments "${connection};Script=${SCRIPT}${today}${busy_wait}")

# The company a directive addresses: "@<name>" as its first argument, else the scenario's.
macro(take_target)
  set(target ${company})
  list(LENGTH args count)
  if(count GREATER 0)
    list(GET args 0 first)
    if(first MATCHES "^@(.+)")
      set(target ${WORK}/${CMAKE_MATCH_1}.db)
      list(POP_FRONT args)
    endif()
  endif()
endmacro()

# Pass two: what happens before the run.
foreach(line IN LISTS directives)
  string(REGEX REPLACE "^#! *" "" line "${line}")
  separate_arguments(args UNIX_COMMAND "${line}")
  list(POP_FRONT args key)
  take_target()
  if(key STREQUAL "prestart")
    set(prestart "Company=${target};User=manager;Language=${language};Log=${WORK}/prestart.log")
    set(expect_failure FALSE)
    if("fails" IN_LIST args)
      set(expect_failure TRUE)
    endif()
    list(FILTER args EXCLUDE REGEX "^fails$")
    if(args)
      get_filename_component(script_folder ${SCRIPT} DIRECTORY)
      string(APPEND prestart ";Script=${script_folder}/${args}${today}")
    endif()
    # At the terminal, with no input: message boxes of the load take their default button.
    file(WRITE ${WORK}/empty.txt "")
    execute_process(COMMAND ${ADDON} "${prestart}" INPUT_FILE ${WORK}/empty.txt
                    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE code OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(expect_failure)
      if(code EQUAL 0)
        fail("the start before ended with 0, expected a failure\n${out}${err}")
      endif()
    elseif(NOT code EQUAL 0)
      fail("the first start ended with ${code}\n${out}${err}")
    endif()
  elseif(key STREQUAL "sql")
    run_tool(sql ${target} ${args})
  elseif(key STREQUAL "read-only")
    list(APPEND read_only ${target})
  elseif(key STREQUAL "hold-lock")
    list(APPEND held ${target})
  elseif(key STREQUAL "copy")
    get_filename_component(script_folder ${SCRIPT} DIRECTORY)
    file(COPY ${script_folder}/${args} DESTINATION ${WORK})
  elseif(key STREQUAL "no-arguments")
    set(arguments "")
  elseif(key STREQUAL "connection")
    string(REPLACE "@WORK@" "${WORK}" arguments "${args}")
    string(REPLACE "&" ";" arguments "${arguments}")
  endif()
endforeach()

foreach(target IN LISTS read_only)
  run_tool(read-only ${target})
endforeach()

# The second process (hold_lock.sh) keeps a write transaction open until the run has ended.
set(lock_holders "")
foreach(target IN LISTS held)
  file(REMOVE ${target}.held ${target}.release)
  get_filename_component(script_folder ${SCRIPT} DIRECTORY)
  execute_process(
    COMMAND sh -c "sh '${script_folder}/hold_lock.sh' '${target}' >/dev/null 2>&1 & echo $!"
    OUTPUT_VARIABLE holder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    fail("the lock of ${target} cannot be taken")
  endif()
  list(APPEND lock_holders ${holder})
  foreach(i RANGE 200)
    if(EXISTS ${target}.held)
      break()
    endif()
    execute_process(COMMAND sleep 0.05)
  endforeach()
  if(NOT EXISTS ${target}.held)
    fail("the second process did not take the lock of ${target}")
  endif()
endforeach()

if(arguments STREQUAL "")
  execute_process(COMMAND ${ADDON} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
else()
  execute_process(COMMAND ${ADDON} "${arguments}" WORKING_DIRECTORY ${WORK} RESULT_VARIABLE code
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
foreach(target IN LISTS held)
  file(TOUCH ${target}.release)
endforeach()
foreach(holder IN LISTS lock_holders)
  # Its end lets go of the lock; the checks below read the company.
  execute_process(COMMAND sh -c "i=0; while kill -0 ${holder} 2>/dev/null && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done")
endforeach()
message(STATUS "${out}${err}")
set(log_text "")
if(EXISTS ${log})
  file(READ ${log} log_text)
endif()
if(log_text MATCHES "No text [0-9]+ for placeholder [^\n]*")
  fail("a form placeholder has no text: ${CMAKE_MATCH_0}")
endif()
if(NOT code STREQUAL "${expected_exit}")
  fail("exit code ${code}, expected ${expected_exit}")
endif()

# Pass three: the checks.
foreach(line IN LISTS directives)
  string(REGEX REPLACE "^#! *" "" line "${line}")
  separate_arguments(args UNIX_COMMAND "${line}")
  list(POP_FRONT args key)
  take_target()
  if(key STREQUAL "output")
    if(NOT "${out}${err}" MATCHES "${args}")
      fail("the output does not match '${args}'")
    endif()
  elseif(key STREQUAL "log")
    if(NOT log_text MATCHES "${args}")
      fail("the log does not match '${args}'")
    endif()
  elseif(key STREQUAL "no-log")
    if(log_text MATCHES "${args}")
      fail("the log matches '${args}'")
    endif()
  elseif(key STREQUAL "file")
    list(GET args 0 name)
    list(GET args 1 expected)
    if(NOT EXISTS ${WORK}/${name})
      fail("no file ${name}")
    endif()
    file(READ ${WORK}/${name} file_text)
    if(NOT file_text MATCHES "${expected}")
      fail("the file ${name} holds\n${file_text}\nnot matching '${expected}'")
    endif()
  elseif(key STREQUAL "no-file")
    if(EXISTS ${WORK}/${args})
      fail("the file ${args} is there")
    endif()
  elseif(key STREQUAL "check")
    list(GET args 0 statement)
    list(GET args 1 expected)
    run_tool(sql ${target} "${statement}")
    if(NOT tool_output MATCHES "${expected}")
      fail("'${statement}' gave\n${tool_output}\nnot matching '${expected}'")
    endif()
  endif()
endforeach()
