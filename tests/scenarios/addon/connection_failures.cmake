# Starts the add-on with bad command lines, one case a line: each ends with its exit code and
# its reason in the box (standard error) and leaves no file behind but the log the box names.
#   cmake -DADDON=<fixed-assets> -DCOMPANY_TOOL=<host-company> -DWORK=<folder>
#         -P connection_failures.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${WORK})
set(fixtures ${WORK}/fixtures)
file(MAKE_DIRECTORY ${fixtures})

function(run_tool)
  execute_process(COMMAND ${COMPANY_TOOL} ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "host-company ${ARGN}: ${code}\n${out}${err}")
  endif()
endfunction()

# Every case starts in a folder of its own with: a company the add-on never saw, a new company
# the user may only read, one without write permission, a text file, an empty file and a folder.
run_tool(create ${fixtures}/good.db --country DE)
run_tool(create ${fixtures}/ro.db --country DE)
run_tool(read-only ${fixtures}/ro.db)
run_tool(create ${fixtures}/nowrite.db --country DE)
file(CHMOD ${fixtures}/nowrite.db PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
file(WRITE ${fixtures}/text.db "no company\n")
file(WRITE ${fixtures}/empty.db "")
file(MAKE_DIRECTORY ${fixtures}/folder.db)

set(failures "")

# expect_start(<case> <command line> <exit code> <output regex> [<file the run may add>...])
# The command line takes "&" for ";" and @CASE@ for the case's folder.
function(expect_start name arguments expected_exit expected_output)
  set(folder ${WORK}/${name})
  file(COPY ${fixtures}/ DESTINATION ${folder})
  file(GLOB before RELATIVE ${folder} ${folder}/*)
  string(REPLACE "@CASE@" "${folder}" arguments "${arguments}")
  string(REPLACE "&" ";" arguments "${arguments}")
  execute_process(COMMAND ${ADDON} "${arguments}" WORKING_DIRECTORY ${folder}
                  INPUT_FILE ${fixtures}/text.db RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  file(GLOB added RELATIVE ${folder} ${folder}/*)
  list(REMOVE_ITEM added ${before} ${ARGN})
  set(problems "")
  if(NOT code STREQUAL "${expected_exit}")
    string(APPEND problems " exit code ${code}, expected ${expected_exit};")
  endif()
  if(NOT "${out}${err}" MATCHES "${expected_output}")
    string(APPEND problems " output\n${out}${err}does not match '${expected_output}';")
  endif()
  if(added)
    string(APPEND problems " files made: ${added};")
  endif()
  if(problems)
    set(failures "${failures}\n${name}:${problems}" PARENT_SCOPE)
  endif()
endfunction()

set(box "QEL Tarvola Fixed Asset: Failed to connect to QEL Tarvola\n")
expect_start(help "--help" 0
             "^usage: fixed-assets .*Company=<file>.*User=<name>.*Language=<number>.*Script=<file>.*Log=<file>.*LogLevel=<level>")
expect_start(unknown_key "Company=good.db&Foo=1" 2 "${box}Connection string: unknown key 'Foo'\n$")
expect_start(bad_language "Company=good.db&Language=99" 2
             "${box}Connection string: Language '99' is no host language number\n$")
expect_start(no_pair "Company" 2 "${box}Connection string: 'Company' is no Key=Value pair\n$")
expect_start(no_company "User=manager" 2 "${box}Connection string: no Company\n$")
expect_start(missing_company "Company=missing.db" 2
             "${box}Company database 'missing.db' not found\n$")
expect_start(no_company_file "Company=text.db" 2
             "${box}Cannot open company database 'text.db': .*the file is not a database, so no company database")
expect_start(empty_company_file "Company=empty.db" 2
             "${box}Cannot open company database 'empty.db': .*the file is empty, not a company database\n$")
expect_start(folder_as_company "Company=folder.db" 2
             "${box}Company database 'folder.db' is a folder, not a company file\n$")
expect_start(missing_script "Company=good.db&Script=missing.txt" 2
             "${box}Cannot read script 'missing.txt' [(]see the log good.db.log[)]\n$" good.db.log)
expect_start(read_only_new_company "Company=ro.db" 2
             "${box}The add-on's application load failed: The company database is read-only: it can be read, but nothing can be saved in it; nothing was saved [(]see the log ro.db.log[)]\n$"
             ro.db.log)
expect_start(company_without_write_permission "Company=nowrite.db" 2
             "${box}Cannot open company database 'nowrite.db': Cannot open company \"nowrite.db\": the file is read-only [(]it has no write permission[)], and a company must be written to be used\n$")
expect_start(log_named_before_the_fault "Log=@CASE@/named.log&Foo=2&Company=good.db" 2
             "${box}Connection string: unknown key 'Foo' [(]see the log .*/named.log[)]\n$"
             named.log)
file(READ ${WORK}/log_named_before_the_fault/named.log named_log)
if(NOT named_log MATCHES "Connection string: unknown key 'Foo'")
  string(APPEND failures "\nlog_named_before_the_fault: the log lacks the reason")
endif()

if(failures)
  message(FATAL_ERROR "connection failures:${failures}")
endif()
