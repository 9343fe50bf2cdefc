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
#   condivo_service_fixture(linux AS gvfs_2)  # another one of a kind, named
# CONDIVO_<NAME>_TEST_PROPERTIES then holds what a test needing it sets,
# for set_tests_properties or gtest_discover_tests(... PROPERTIES ...);
# CONDIVO_<NAME>_ENVIRONMENT the environment part alone (NAME: the service,
# or what AS gives, in upper case).
string(MD5 condivo_build_id "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${condivo_build_id}" 0 10 condivo_build_id)

function(condivo_service_fixture service)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "AS" "")
  set(name ${service})
  if(arg_AS)
    set(name ${arg_AS})
  endif()
  set(folder /tmp/condivo-${name}-${condivo_build_id})
  set(script ${CMAKE_SOURCE_DIR}/tests/services/fixture.sh)
  add_test(NAME Services.${name}.Start COMMAND ${script} start ${service} ${folder} ${arg_UNPARSED_ARGUMENTS})
  add_test(NAME Services.${name}.Stop COMMAND ${script} stop ${service} ${folder})
  set_tests_properties(Services.${name}.Start PROPERTIES FIXTURES_SETUP ${name} TIMEOUT 120
                       LABELS services RESOURCE_LOCK ${name})
  set_tests_properties(Services.${name}.Stop PROPERTIES FIXTURES_CLEANUP ${name} TIMEOUT 180
                       LABELS services RESOURCE_LOCK ${name})
  set(variable_linux CONDIVO_SERVICES)
  set(variable_wayland CONDIVO_WAYLAND)
  set(variable_wine CONDIVO_WINE_STATE)
  string(TOUPPER ${name} upper)
  set(properties FIXTURES_REQUIRED ${name} ENVIRONMENT ${variable_${service}}=${folder})
  # One session for all its tests: they share its mounts or its clipboard.
  # (The Wine suites say themselves which of them share the clipboard.)
  if(NOT service STREQUAL "wine")
    list(APPEND properties RESOURCE_LOCK ${name})
  endif()
  set(CONDIVO_${upper}_TEST_PROPERTIES ${properties} PARENT_SCOPE)
  # For a test that needs a fixture of its own as well: FIXTURES_REQUIRED
  # can be given once only.
  set(CONDIVO_${upper}_ENVIRONMENT ${variable_${service}}=${folder} PARENT_SCOPE)
endfunction()
