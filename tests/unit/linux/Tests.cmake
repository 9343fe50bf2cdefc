add_executable(linux_platform_tests ${CMAKE_CURRENT_LIST_DIR}/Utf8Test.cpp
  ${CMAKE_SOURCE_DIR}/platform/linux/Utf8.cpp)
target_include_directories(linux_platform_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/linux)
target_link_libraries(linux_platform_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(linux_platform_tests DISCOVERY_MODE PRE_TEST)

# The text and table pieces of the GVfs layer, without a session.
add_executable(linux_net_tests ${CMAKE_CURRENT_LIST_DIR}/SmbUriTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetOutcomesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OpenFilesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShimBeforeGlibTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ShimAfterGlibTest.cpp)
target_link_libraries(linux_net_tests PRIVATE CondivoLinuxNet GTest::gtest_main)
gtest_discover_tests(linux_net_tests DISCOVERY_MODE PRE_TEST)
