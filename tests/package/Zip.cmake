# The Windows .zip: CPack makes it from this build and the fixture unzips it
# on the build machine; the test program runs under Wine and starts the
# condivo.exe that came out of the zip.
set(zip_dir ${CMAKE_CURRENT_BINARY_DIR}/zip)
add_test(NAME ZipPackage.BuildAndUnpack
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/unpack-package.sh ${CMAKE_CPACK_COMMAND} ZIP ${CMAKE_BINARY_DIR} ${zip_dir})
set_tests_properties(ZipPackage.BuildAndUnpack PROPERTIES FIXTURES_SETUP zip_package LABELS package)

add_executable(zip_package_tests ZipPackageTest.cpp)
target_include_directories(zip_package_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/data)
target_link_libraries(zip_package_tests PRIVATE TestSupport Win32Api GTest::gtest_main)
target_compile_definitions(zip_package_tests PRIVATE
  PACKAGE_ROOT="${zip_dir}/root/condivo-${PROJECT_VERSION}-windows-x64" THIS_PROGRAM="$<TARGET_FILE:zip_package_tests>")
add_dependencies(zip_package_tests condivo manpage)
gtest_discover_tests(zip_package_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES FIXTURES_REQUIRED zip_package LABELS package ${CONDIVO_RUNNER_TEST_PROPERTIES})
