# Embeds the files a resource manifest names into a target, by numeric id.
#
# Manifest lines: "<id> <kind> <path relative to the manifest>"; '#' starts a comment.
# Kinds: HTML (XML and other files handed out by id) and STRINGS (a string table; the id is
# the host language number of the table). The generated source registers the resources with
# the platform's resource registry when the program starts.
set(NQ_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_resources_script.cmake)

function(nq_embed_resources target manifest)
  get_filename_component(manifest_abs ${manifest} ABSOLUTE)
  get_filename_component(base_dir ${manifest_abs} DIRECTORY)
  file(STRINGS ${manifest_abs} lines)
  set(deps ${manifest_abs} ${NQ_EMBED_SCRIPT})
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX MATCH "^[-0-9]+[ \t]+[A-Z]+[ \t]+(.+)$" matched "${line}")
    if(NOT matched)
      message(FATAL_ERROR "${manifest_abs}: malformed resource line '${line}'")
    endif()
    list(APPEND deps ${base_dir}/${CMAKE_MATCH_1})
  endforeach()
  string(MAKE_C_IDENTIFIER "${target}_${manifest}" stem)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${stem}_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_abs} -DOUTPUT=${out} -P ${NQ_EMBED_SCRIPT}
    DEPENDS ${deps}
    COMMENT "Embedding resources of ${manifest}")
  target_sources(${target} PRIVATE ${out})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest_abs})
endfunction()
