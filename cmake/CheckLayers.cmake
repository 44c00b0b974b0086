# Holds the includes of the layers to the table of cmake/layers.txt: fails, listing every
# include out of line, when a file of a unit includes a unit its row does not allow (in quotes
# or angle brackets; a quoted include is checked where the compiler finds it, beside the
# including file first, then from the source root; "./" and doubled slashes resolved as the
# compiler resolves them), when an include climbs with "..", when a
# quoted include names a folder that is neither beside the file nor at the source root, when a
# folder has no row (a folder inside an add-on folder with sources of its own needs one: no
# library would compile them), when the rows form a cycle, or when it finds no source file at
# all (a wrong ROOT). With STAMP, touches that file on success.
#   cmake [-DROOT=<source root>] [-DLAYERS=<table>] [-DSTAMP=<file>] -P cmake/CheckLayers.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  get_filename_component(ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
# A relative ROOT counts from the working folder.
get_filename_component(ROOT ${ROOT} ABSOLUTE)
if(NOT LAYERS)
  set(LAYERS ${CMAKE_CURRENT_LIST_DIR}/layers.txt)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
nq_read_layers(${LAYERS})

set(problems)

# The table: every unit a row names has a row of its own, and the rows have no cycle (units are
# placed once everything they may include is placed).
set(remaining ${NQ_LAYER_UNITS})
set(placed)
while(remaining)
  set(progress FALSE)
  foreach(unit IN LISTS remaining)
    string(REPLACE "/" "_" id ${unit})
    set(ready TRUE)
    foreach(dep IN LISTS NQ_LAYER_${id}_DEPS)
      if(NOT dep IN_LIST NQ_LAYER_UNITS)
        message(FATAL_ERROR "layers.txt: ${unit} names ${dep}, which has no row")
      endif()
      if(NOT dep IN_LIST placed)
        set(ready FALSE)
      endif()
    endforeach()
    if(ready)
      list(APPEND placed ${unit})
      list(REMOVE_ITEM remaining ${unit})
      set(progress TRUE)
    endif()
  endforeach()
  if(NOT progress)
    list(JOIN remaining " " remaining_text)
    message(FATAL_ERROR "layers.txt: a cycle among or below the rows of ${remaining_text}")
  endif()
endwhile()

# Where an include of the file lands, relative to the source root: a quoted one beside the file
# when it is there (as the compiler looks first), else one that starts at a folder of the
# repository. Empty for an include from outside the repository (a system or library header);
# "nowhere" for a quoted include with a folder that is neither.
function(nq_include_lands file quote included out)
  get_filename_component(folder ${file} DIRECTORY)
  set(top "")
  if(included MATCHES "^([^/]+)/")
    set(top ${CMAKE_MATCH_1})
  endif()
  if(quote STREQUAL "\"" AND EXISTS ${ROOT}/${folder}/${included}
     AND NOT IS_DIRECTORY ${ROOT}/${folder}/${included})
    set(${out} ${folder}/${included} PARENT_SCOPE)
  elseif(NOT top STREQUAL "" AND IS_DIRECTORY ${ROOT}/${top})
    set(${out} ${included} PARENT_SCOPE)
  elseif(quote STREQUAL "\"" AND included MATCHES "/")
    set(${out} nowhere PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The includes of every source file of the layers.
set(patterns)
foreach(unit IN LISTS NQ_LAYER_UNITS)
  if(NOT unit MATCHES "/")
    list(APPEND patterns ${ROOT}/${unit}/*.h ${ROOT}/${unit}/*.cpp)
  endif()
endforeach()
file(GLOB_RECURSE files RELATIVE ${ROOT} ${patterns})
if(NOT files)
  message(FATAL_ERROR "no source file of the layers under ${ROOT}: nothing was checked")
endif()
list(SORT files)
foreach(file IN LISTS files)
  nq_layer_unit(${file} unit)
  if(NOT unit IN_LIST NQ_LAYER_UNITS)
    list(APPEND problems "${file}: its folder ${unit} has no row in cmake/layers.txt")
    continue()
  endif()
  # An add-on library takes the sources of its own folder only.
  get_filename_component(folder ${file} DIRECTORY)
  if(folder MATCHES "^addon/.+/" AND NOT folder IN_LIST NQ_LAYER_UNITS)
    list(APPEND problems
         "${file}: its folder ${folder} has no row in cmake/layers.txt, so no library compiles it")
    continue()
  endif()
  string(REPLACE "/" "_" id ${unit})
  set(allowed ${unit} ${NQ_LAYER_${id}_DEPS})
  if(unit MATCHES "^addon/")
    list(APPEND allowed ${NQ_LAYER_addon_DEPS})
  endif()
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"<]*([\"<])([^\">]+)[\">].*$" "\\1;\\2" include "${line}")
    list(GET include 0 quote)
    list(GET include 1 included)
    if(included MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND problems "${file} includes \"${included}\" (name includes from the source root)")
      continue()
    endif()
    # "./" and doubled slashes name the file the compiler opens without them.
    cmake_path(SET path NORMALIZE "${included}")
    nq_include_lands(${file} ${quote} ${path} landing)
    if(landing STREQUAL "")
      continue()
    elseif(landing STREQUAL "nowhere")
      list(APPEND problems
           "${file} includes \"${included}\" (not beside it, not from the source root)")
      continue()
    endif()
    nq_layer_unit(${landing} target)
    if(NOT target IN_LIST allowed)
      list(JOIN allowed " " allowed_text)
      set(where "")
      if(NOT landing STREQUAL included)
        set(where ", found as ${landing}")
      endif()
      list(APPEND problems
           "${file} includes \"${included}\"${where} (${unit} may include: ${allowed_text})")
    endif()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${count} include(s) against cmake/layers.txt:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
