# Unit tests of the Linux layer's own pieces without a session: the UTF-8
# edges and the writing the program and the layer share, the clipboard's bounds (here),
# and the connection layer's addresses, user names, connection rules,
# outcome table and shim (net/).
add_executable(linux_platform_tests ${CMAKE_CURRENT_LIST_DIR}/Utf8Test.cpp ${CMAKE_CURRENT_LIST_DIR}/WriteAllTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardBoundsTest.cpp)
target_link_libraries(linux_platform_tests PRIVATE CondivoLinuxCommon GTest::gtest_main)
target_include_directories(linux_platform_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/linux/clipboard)
target_compile_definitions(linux_platform_tests PRIVATE CONDIVO_LINUX_DOC="${CMAKE_SOURCE_DIR}/docs/linux.md")
gtest_discover_tests(linux_platform_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)

set(net ${CMAKE_CURRENT_LIST_DIR}/net)
add_executable(linux_net_tests ${net}/SmbAddressTest.cpp ${net}/IdentityTest.cpp ${net}/ConnectionRulesTest.cpp
  ${net}/ShareRequestTest.cpp ${net}/NetOutcomesTest.cpp ${net}/OpenFilesTest.cpp ${net}/BoundsTest.cpp
  ${net}/ProcessWalkTest.cpp ${net}/ViewPlacesTest.cpp ${net}/ViewServersTest.cpp ${net}/PidNamespaceTest.cpp)
target_link_libraries(linux_net_tests PRIVATE CondivoLinuxNet GTest::gtest_main)
target_compile_definitions(linux_net_tests PRIVATE CONDIVO_LINUX_DOC="${CMAKE_SOURCE_DIR}/docs/linux.md")
# The table's clipboard rows are ClipboardBounds.h's.
target_include_directories(linux_net_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/platform/linux/clipboard)
gtest_discover_tests(linux_net_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)

# Either order of the shim and GLib compiles cleanly: a compile-time check,
# with warnings as errors whatever the build's setting, so that the shim's
# guards cannot go without failing the build.
add_library(win32_shim_order_check OBJECT ${net}/ShimBeforeGlibCheck.cpp ${net}/ShimAfterGlibCheck.cpp)
target_link_libraries(win32_shim_order_check PRIVATE CondivoLinuxNet)
set_target_properties(win32_shim_order_check PROPERTIES COMPILE_WARNING_AS_ERROR ON)
