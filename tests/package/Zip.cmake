# The Windows .zip: CPack makes it from this build and the fixture unzips it
# on the build machine; the test program runs under Wine and starts the
# condivo.exe that came out of the zip.
set(zip_dir ${CMAKE_CURRENT_BINARY_DIR}/zip)
add_test(NAME ZipPackage.BuildAndUnpack
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/unpack-package.sh ${CMAKE_CPACK_COMMAND} ZIP ${CMAKE_BINARY_DIR} ${zip_dir})
set_tests_properties(ZipPackage.BuildAndUnpack PROPERTIES FIXTURES_SETUP zip_package LABELS package)

add_executable(zip_package_tests ZipPackageTest.cpp)
target_include_directories(zip_package_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/data)
target_link_libraries(zip_package_tests PRIVATE TestServer TestSupport FunzioniBase CondivoPasswordText Win32Api
                                                GTest::gtest_main)
target_compile_definitions(zip_package_tests PRIVATE
  PACKAGE_ROOT="${zip_dir}/root/condivo-${PROJECT_VERSION}-windows-x64" THIS_PROGRAM="$<TARGET_FILE:zip_package_tests>"
  CONDIVO_VERSION="${PROJECT_VERSION}")
add_dependencies(zip_package_tests condivo manpage)
# Under Wine the prefix is a fixture too.
set(wine_fixture "")
set(wine_environment "")
if(CONDIVO_WINE_ENVIRONMENT)
  set(wine_fixture wine)
  set(wine_environment ENVIRONMENT ${CONDIVO_WINE_ENVIRONMENT})
endif()
# The examples' -p sets the one clipboard.
condivo_package_tests(zip_package_tests FIXTURES zip_package ${wine_fixture}
                      PROPERTIES ${wine_environment} RESOURCE_LOCK clipboard)

# Two builds of this source, in two folders and one after the other: the
# same .zip. The builds are the program alone, with this build's toolchain.
set(zip_twice_dir ${CMAKE_CURRENT_BINARY_DIR}/reproducible)
add_test(NAME ZipPackage.BuildsTheSameTwice
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/reproducible-package.sh ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND}
                 ${CMAKE_GENERATOR} ZIP ${CMAKE_SOURCE_DIR} ${zip_twice_dir}
                 -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
set_tests_properties(ZipPackage.BuildsTheSameTwice PROPERTIES FIXTURES_SETUP zip_twice TIMEOUT 900 LABELS package)

# A site's build signed with its code-signing certificate: the first of
# those builds, once compared, configured with one; the program in the
# .zip and the MSI verify with osslsigncode.
add_test(NAME SignedPackage.ProgramAndMsiVerify
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/signed-package.sh ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND}
                 ${zip_twice_dir}/first/build ${CMAKE_CURRENT_BINARY_DIR}/signed)
set_tests_properties(SignedPackage.ProgramAndMsiVerify PROPERTIES FIXTURES_REQUIRED zip_twice FIXTURES_SETUP signed_package
                     TIMEOUT 300 LABELS package)

# A time-stamping server on loopback that takes the connection and never
# answers: signing stops at its bound and names the server.
add_test(NAME SignedPackage.ATimeStampingServerThatNeverAnswersIsNamed
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/signing-timeout.sh ${CONDIVO_SIGN} $<TARGET_FILE:condivo>
                 ${CMAKE_CURRENT_BINARY_DIR}/signing-timeout)
set_tests_properties(SignedPackage.ATimeStampingServerThatNeverAnswersIsNamed PROPERTIES LABELS package)

# The signing step's inputs: an empty password, certificates dated outside
# now, and how the password reaches osslsigncode.
add_test(NAME SignedPackage.InputsASiteMayHand
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/signing-inputs.sh ${CONDIVO_SIGN} $<TARGET_FILE:condivo>
                 ${CMAKE_CURRENT_BINARY_DIR}/signing-inputs)
set_tests_properties(SignedPackage.InputsASiteMayHand PROPERTIES LABELS package)
