# Run with -DMANIFEST=<file> -DOUTPUT=<file>; see EmbedResources.cmake.
get_filename_component(base_dir ${MANIFEST} DIRECTORY)
file(STRINGS ${MANIFEST} lines)
set(arrays "")
set(entries "")
set(index 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX MATCH "^([-0-9]+)[ \t]+([A-Z]+)[ \t]+(.+)$" matched "${line}")
  set(id ${CMAKE_MATCH_1})
  set(kind ${CMAKE_MATCH_2})
  set(path ${base_dir}/${CMAKE_MATCH_3})
  if(kind STREQUAL "HTML")
    set(kind_name "platform::ResourceKind::kHtml")
  elseif(kind STREQUAL "STRINGS")
    set(kind_name "platform::ResourceKind::kStrings")
  else()
    message(FATAL_ERROR "${MANIFEST}: unknown resource kind ${kind}")
  endif()
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A trailing zero keeps empty files legal C++; it is not part of the resource.
  string(APPEND arrays "const unsigned char kData${index}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {${id}, ${kind_name}, kData${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  set(entries "    {0, platform::ResourceKind::kHtml, nullptr, 0},\n")
endif()
file(WRITE ${OUTPUT}.tmp
"// Generated from ${MANIFEST}; do not edit.
#include \"platform/resources.h\"

namespace {
${arrays}
const platform::EmbeddedResource kResources[] = {
${entries}};
const platform::ResourceRegistrar kRegistrar(kResources, ${index});
}  // namespace
")
# Rewritten only when the text changed, so that unchanged resources rebuild nothing.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.tmp ${OUTPUT}
                RESULT_VARIABLE copied)
if(NOT copied EQUAL 0)
  message(FATAL_ERROR "Cannot write ${OUTPUT}")
endif()
file(REMOVE ${OUTPUT}.tmp)
