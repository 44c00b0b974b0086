# The include check of cmake/CheckLayers.cmake against a table of cases: each case is one file
# with one include line in a small tree of its own (and, where a case names it, one more file
# that the include may find), checked with the repository's table, and must be refused or taken
# as the case says. Last, the check must fail where it finds no source file at all.
#   cmake -DSOURCE=<source root> -DWORK=<scratch folder> -P tests/layering/layering_cases.cmake
cmake_minimum_required(VERSION 3.20)

# <expected> | <file in the tree> | <its include line> [| <another file in the tree>]
set(cases
  "refused|addon/base/bad.cpp|#include \"addon/shell/fixed_assets.h\""
  "refused|addon/base/bad.cpp|#include <addon/shell/fixed_assets.h>"
  "refused|addon/base/bad.h|#  include <addon/documents/document.h>"
  "refused|platform/bad.h|#include <host/data/company.h>"
  "refused|host/data/bad.cpp|#include <framework/addon.h>"
  "refused|framework/bad.cpp|#include \"addon/base/common.h\""
  "refused|addon/config/bad.cpp|#include \"../shell/fixed_assets.h\""
  "refused|addon/config/bad.cpp|#include \"../base/common.h\""
  "refused|addon/config/bad.cpp|#include <addon/base/../shell/dispatch.h>"
  "refused|addon/config/deeper/orphan.cpp|#include \"addon/config/depreciation_areas.h\""
  "refused|addon/import/forms/deeper/orphan.h|#include <string>"
  "refused|addon/Run2/bad.cpp|#include <string>"
  "refused|addon/run2/bad.cpp|#include <string>"
  "refused|addon/config/Forms/bad.cpp|#include <string>"
  "refused|addon/documents/bad.cpp|#include \"forms/document_frame.h\"|addon/documents/forms/document_frame.h"
  "refused|addon/documents/bad.cpp|#include \"forms/document_frame.h\""
  "refused|addon/documents/bad.cpp|#include \"./forms/document_frame.h\"|addon/documents/forms/document_frame.h"
  "refused|addon/documents/bad.cpp|#include \"addon/documents/./forms/document_frame.h\"|addon/documents/forms/document_frame.h"
  "refused|addon/documents/bad.cpp|#include <addon/documents//forms/document_frame.h>|addon/documents/forms/document_frame.h"
  "refused|addon/documents/bad.cpp|#include \"./addon/documents/forms/document_frame.h\"|addon/documents/forms/document_frame.h"
  "refused|framework/bad.cpp|#include \"fmt/format.h\""
  "taken|addon/documents/forms/good.cpp|#include \"document_frame.h\"|addon/documents/forms/document_frame.h"
  "taken|addon/documents/forms/good.cpp|#include \"./document_frame.h\"|addon/documents/forms/document_frame.h"
  "taken|addon/documents/forms/good.cpp|#include \"addon/documents/document.h\"|addon/documents/document.h"
  "taken|framework/good.cpp|#include <fmt/format.h>"
  "taken|addon/config/good.cpp|#include \"addon/base/common.h\""
  "taken|addon/config/good.cpp|#include \"./addon/base/common.h\""
  "taken|addon/config/good.cpp|#include <addon/hostdata/fiscal_years.h>"
  "taken|addon/import/forms/good.cpp|#include \"addon/import/master_data_transfer.h\""
  "taken|host/data/good.cpp|#include <platform/windows.h>"
  "taken|addon/base/good.cpp|#include <string>"
  "taken|addon/base/good.cpp|#include <gtest/gtest.h>")

set(failures)
set(index 0)
foreach(case IN LISTS cases)
  math(EXPR index "${index} + 1")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 expected)
  list(GET parts 1 file)
  list(GET parts 2 line)
  list(LENGTH parts fields)
  set(root ${WORK}/case-${index})
  file(REMOVE_RECURSE ${root})
  # The top folders exist, so that an include of one of them counts as the repository's.
  foreach(folder IN ITEMS platform host framework addon)
    file(MAKE_DIRECTORY ${root}/${folder})
  endforeach()
  file(WRITE ${root}/${file} "${line}\n")
  if(fields GREATER 3)
    list(GET parts 3 other)
    file(WRITE ${root}/${other} "\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root}
                          -DLAYERS=${SOURCE}/cmake/layers.txt
                          -P ${SOURCE}/cmake/CheckLayers.cmake
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE output)
  if(expected STREQUAL "refused" AND result EQUAL 0)
    list(APPEND failures "taken, should be refused: ${file}: ${line}")
  elseif(expected STREQUAL "taken" AND NOT result EQUAL 0)
    list(APPEND failures "refused, should be taken: ${file}: ${line}\n    ${output}")
  endif()
endforeach()
# A tree without sources (a wrong or relative ROOT) is no pass.
set(empty ${WORK}/empty)
file(REMOVE_RECURSE ${empty})
file(MAKE_DIRECTORY ${empty})
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=. -DLAYERS=${SOURCE}/cmake/layers.txt
                        -P ${SOURCE}/cmake/CheckLayers.cmake
                WORKING_DIRECTORY ${empty} RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
  list(APPEND failures "a tree without sources passed")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the include check got cases wrong:\n  ${text}")
endif()
message(STATUS "${index} include cases as expected")
