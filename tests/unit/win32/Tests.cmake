# The Windows layer's own pieces, apart from the process they run in.
add_executable(win32_platform_tests ${CMAKE_CURRENT_LIST_DIR}/CommandLineWordsTest.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/ReducedCharactersTest.cpp)
target_include_directories(win32_platform_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32)
target_link_libraries(win32_platform_tests PRIVATE CondivoApp CondivoPlatform CondivoWin32Net GTest::gtest_main)
gtest_discover_tests(win32_platform_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS unit ${CONDIVO_RUNNER_TEST_PROPERTIES})
