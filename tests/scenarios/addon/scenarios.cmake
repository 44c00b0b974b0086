# Every console script under tests/scenarios/addon/ runs the add-on against a fresh company
# (see run_scenario.cmake for the "#!" lines that set each one up and check it).
if(TARGET fixed-assets AND TARGET host-company)
  file(GLOB addon_scenarios CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.txt)
  foreach(scenario IN LISTS addon_scenarios)
    get_filename_component(name ${scenario} NAME_WE)
    add_test(NAME addon.scenario.${name}
             COMMAND ${CMAKE_COMMAND} -DADDON=$<TARGET_FILE:fixed-assets>
                     -DCOMPANY_TOOL=$<TARGET_FILE:host-company> -DSCRIPT=${scenario}
                     -DWORK=${CMAKE_BINARY_DIR}/scenarios/addon/${name}
                     -P ${CMAKE_CURRENT_LIST_DIR}/run_scenario.cmake)
  endforeach()
  add_test(NAME addon.connection_failures
           COMMAND ${CMAKE_COMMAND} -DADDON=$<TARGET_FILE:fixed-assets>
                   -DCOMPANY_TOOL=$<TARGET_FILE:host-company>
                   -DWORK=${CMAKE_BINARY_DIR}/scenarios/addon/connection_failures
                   -P ${CMAKE_CURRENT_LIST_DIR}/connection_failures.cmake)
endif()
