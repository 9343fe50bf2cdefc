# Unit tests of the Linux layer's own pieces: text edges, addresses, user
# names, the connection rules and the outcome table, without a session.
# Utf8.h is the layer's own header: read from its folder, defined by the
# platform target.
add_executable(linux_platform_tests ${CMAKE_CURRENT_LIST_DIR}/Utf8Test.cpp)
target_include_directories(linux_platform_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/linux)
target_link_libraries(linux_platform_tests PRIVATE CondivoPlatform GTest::gtest_main)
gtest_discover_tests(linux_platform_tests DISCOVERY_MODE PRE_TEST)

add_executable(linux_net_tests ${CMAKE_CURRENT_LIST_DIR}/SmbAddressTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdentityTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ConnectionRulesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetOutcomesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OpenFilesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShimBeforeGlibTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ShimAfterGlibTest.cpp)
target_link_libraries(linux_net_tests PRIVATE CondivoLinuxNet GTest::gtest_main)
gtest_discover_tests(linux_net_tests DISCOVERY_MODE PRE_TEST)
