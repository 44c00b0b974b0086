# Reads the table of cmake/layers.txt: sets NQ_LAYER_UNITS (the units in the table's order) and,
# for each unit, NQ_LAYER_<unit>_DEPS (the units it may include; "/" in a unit becomes "_").
function(nq_read_layers table)
  # The rows: every line that starts with a unit and a colon (comments start with "#").
  file(STRINGS ${table} lines REGEX "^[a-z_/]+:")
  set(units)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([a-z_/]+):(.*)$" row "${line}")
    set(unit ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" deps)
    separate_arguments(deps UNIX_COMMAND "${deps}")
    list(APPEND units ${unit})
    string(REPLACE "/" "_" id ${unit})
    set(NQ_LAYER_${id}_DEPS ${deps} PARENT_SCOPE)
  endforeach()
  set(NQ_LAYER_UNITS ${units} PARENT_SCOPE)
endfunction()

# The unit of a path relative to the source root ("addon/run/x.h" -> "addon/run",
# "host/data/x.h" -> "host", "addon/x.h" -> "addon"). A folder inside an add-on folder is a unit
# of its own when the table has a row for it ("addon/import/forms/x.h" -> "addon/import/forms").
# Any folder name counts, so that a folder the table cannot name ("addon/Run2/") is a unit
# without a row, never the add-on's top.
function(nq_layer_unit path out)
  if(path MATCHES "^addon/([^/]+/[^/]+)/")
    set(nested addon/${CMAKE_MATCH_1})
    if(nested IN_LIST NQ_LAYER_UNITS)
      set(${out} ${nested} PARENT_SCOPE)
      return()
    endif()
  endif()
  if(path MATCHES "^addon/([^/]+)/")
    set(${out} addon/${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
