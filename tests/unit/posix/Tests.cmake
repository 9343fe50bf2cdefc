add_executable(posix_platform_tests ${CMAKE_CURRENT_LIST_DIR}/Utf8Test.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/Utf8.cpp)
target_include_directories(posix_platform_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/posix)
target_link_libraries(posix_platform_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(posix_platform_tests DISCOVERY_MODE PRE_TEST)

# The text and table pieces of the GVfs layer, without a session.
add_executable(posix_net_tests ${CMAKE_CURRENT_LIST_DIR}/SmbUriTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetOutcomesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OpenFilesTest.cpp)
target_link_libraries(posix_net_tests PRIVATE CondivoPosixNet GTest::gtest_main)
gtest_discover_tests(posix_net_tests DISCOVERY_MODE PRE_TEST)
