# The services as CTest fixtures: a test that names one in FIXTURES_REQUIRED
# gets it started before it and stopped after the last test that needs it,
# whatever -R or -L selected. A service that cannot start fails its start
# test, and CTest then runs none of the tests that need it: they count as
# failed, never as skipped. Each build has its own folders, under /tmp so
# that the test users (alice, bob, the desktop user) can reach them.
#
#   condivo_service_fixture(linux)     # smbd, session bus, gvfsd: CONDIVO_SERVICES
#   condivo_service_fixture(wayland)   # headless sway: CONDIVO_WAYLAND
#   condivo_service_fixture(wine ...)  # Wine prefix, Xvfb: CONDIVO_WINE_STATE
# CONDIVO_<SERVICE>_TEST_PROPERTIES then holds what a test needing it sets,
# for set_tests_properties or gtest_discover_tests(... PROPERTIES ...);
# CONDIVO_<SERVICE>_ENVIRONMENT the environment part alone.
string(MD5 condivo_build_id "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${condivo_build_id}" 0 10 condivo_build_id)

function(condivo_service_fixture service)
  set(folder /tmp/condivo-${service}-${condivo_build_id})
  set(script ${CMAKE_SOURCE_DIR}/tests/services/fixture.sh)
  add_test(NAME Services.${service}.Start COMMAND ${script} start ${service} ${folder} ${ARGN})
  add_test(NAME Services.${service}.Stop COMMAND ${script} stop ${service} ${folder})
  set_tests_properties(Services.${service}.Start PROPERTIES FIXTURES_SETUP ${service} TIMEOUT 120
                       LABELS services RESOURCE_LOCK ${service})
  set_tests_properties(Services.${service}.Stop PROPERTIES FIXTURES_CLEANUP ${service} TIMEOUT 60
                       LABELS services RESOURCE_LOCK ${service})
  set(variable_linux CONDIVO_SERVICES)
  set(variable_wayland CONDIVO_WAYLAND)
  set(variable_wine CONDIVO_WINE_STATE)
  string(TOUPPER ${service} upper)
  set(properties FIXTURES_REQUIRED ${service} ENVIRONMENT ${variable_${service}}=${folder})
  # One session for all: its tests share its mounts or its clipboard. (The
  # Wine suites say themselves which of them share the clipboard.)
  if(NOT service STREQUAL "wine")
    list(APPEND properties RESOURCE_LOCK ${service})
  endif()
  set(CONDIVO_${upper}_TEST_PROPERTIES ${properties} PARENT_SCOPE)
  # For a test that needs a fixture of its own as well: FIXTURES_REQUIRED
  # can be given once only.
  set(CONDIVO_${upper}_ENVIRONMENT ${variable_${service}}=${folder} PARENT_SCOPE)
endfunction()
