# Writes the C++ source that holds the default-data tables (defaults/<set>/<table>.tsv) as
# string constants, one per file; default_tables.cpp splits them into rows and cells.
# Run with -DDEFAULTS_DIR=<folder> -DOUTPUT=<file>.
file(GLOB files RELATIVE ${DEFAULTS_DIR} ${DEFAULTS_DIR}/*/*.tsv)
list(SORT files)
set(entries "")
set(count 0)
foreach(file IN LISTS files)
  get_filename_component(set_code ${file} DIRECTORY)
  get_filename_component(table ${file} NAME_WE)
  file(READ ${DEFAULTS_DIR}/${file} text)
  string(FIND "${text}" ")kxtable\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the text that ends the string constant")
  endif()
  string(APPEND entries "    {\"${set_code}\", \"${table}\", R\"kxtable(${text})kxtable\"},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "No default tables under ${DEFAULTS_DIR}")
endif()
file(WRITE ${OUTPUT}.tmp
"// Generated from addon/setup/defaults by embed_default_tables.cmake; do not edit.
#include \"addon/setup/default_tables.h\"

namespace default_data {

const DefaultTableFile kDefaultTableFiles[] = {
${entries}};
const std::size_t kDefaultTableFileCount = ${count};

}  // namespace default_data
")
# Rewritten only when the text changed, so that unchanged tables rebuild nothing.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.tmp ${OUTPUT}
                RESULT_VARIABLE copied)
if(NOT copied EQUAL 0)
  message(FATAL_ERROR "Cannot write ${OUTPUT}")
endif()
file(REMOVE ${OUTPUT}.tmp)
