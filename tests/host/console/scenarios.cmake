# Every console script under tests/scenarios/host/ is a test run by the host console. The
# golden files of `expect-show` (*.screen beside the scripts) are rewritten by running the
# scripts with NQ_UPDATE_GOLDEN=1, e.g. `NQ_UPDATE_GOLDEN=1 ctest -R host.scenario`.
if(TARGET host-console)
  file(GLOB host_scenarios CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../../scenarios/host/*.txt)
  foreach(scenario IN LISTS host_scenarios)
    get_filename_component(scenario_name ${scenario} NAME_WE)
    add_test(NAME host.scenario.${scenario_name} COMMAND host-console ${scenario})
  endforeach()
  # A script that cannot be read (here a folder) must not pass.
  add_test(NAME host.console.unreadable_script COMMAND host-console ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(host.console.unreadable_script PROPERTIES WILL_FAIL TRUE)
endif()
