# The MSI as a site's IT desk deploys it: made from this build by
# packaging/build-msi.sh, as the msi target makes it, and twice more (the
# same version from another publisher, as a site's rebuild; a newer
# version); the test program runs Wine's msiexec on them in the test prefix
# and finds the files of the .zip installed.
set(msi_dir ${CMAKE_CURRENT_BINARY_DIR}/msi)
set(msi_script ${CMAKE_SOURCE_DIR}/packaging/build-msi.sh)
set(msi_newer_version ${PROJECT_VERSION}.1)
# A letter outside ASCII, in code page 1252.
set(msi_site_publisher "Società Città")
add_test(NAME MsiPackage.Build
         COMMAND sh -c "rm -rf \"$0\" && \"$1\" \"$2\" \"$3\" \"$0/condivo-$4-x64.msi\" \"$4\" \"$5\" \"$8\" \"$9\" &&
                        \"$1\" \"$2\" \"$3\" \"$0/site/condivo-$4-x64.msi\" \"$4\" \"$6\" \"$8\" \"$9\" &&
                        \"$1\" \"$2\" \"$3\" \"$0/newer/condivo-$7-x64.msi\" \"$7\" \"$5\" \"$8\" \"$9\""
                 ${msi_dir} ${msi_script} ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
                 "${CONDIVO_PACKAGE_PUBLISHER}" "${msi_site_publisher}" ${msi_newer_version}
                 ${CONDIVO_SOURCE_DATE_EPOCH} ${CONDIVO_MSI_BUILD_SETTINGS})
set_tests_properties(MsiPackage.Build PROPERTIES FIXTURES_SETUP msi_package LABELS package)

# The same tree's MSI with each publisher of a table, read back under Wine.
set(publisher_packages_dir ${CMAKE_CURRENT_BINARY_DIR}/publisher-packages)
set(publisher_package_count 3)
add_test(NAME MsiPackage.BuildWithEachPublisher
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/publisher-packages.sh ${msi_script} ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
                 ${publisher_packages_dir} ${PROJECT_VERSION} ${CONDIVO_SOURCE_DATE_EPOCH} "${CONDIVO_MSI_BUILD_SETTINGS}")
set_tests_properties(MsiPackage.BuildWithEachPublisher PROPERTIES FIXTURES_SETUP msi_publishers LABELS package)

# Windows Installer compares condivo.exe as a versioned file: the File
# table gives it the version of its version resource, and its language.
add_test(NAME MsiPackage.FileTableCarriesTheProgramsVersion
         COMMAND sh -c "msiinfo export \"$0\" File >\"$0.File.idt\" || exit 1
                        cat \"$0.File.idt\"; grep -q \"^condivo.exe\t.*\t$1\t1033\t\" \"$0.File.idt\""
                 ${msi_dir}/condivo-${PROJECT_VERSION}-x64.msi ${CONDIVO_RC_VERSION_DOTS})
set_tests_properties(MsiPackage.FileTableCarriesTheProgramsVersion PROPERTIES FIXTURES_REQUIRED msi_package
                     LABELS package)

# The tables of the three against Windows Installer's documented rules.
add_test(NAME MsiPackage.TablesKeepWindowsInstallersRules
         COMMAND sh -c "status=0; for msi in \"$1\" \"$2\" \"$3\"; do \"$0\" \"$msi\" || status=1; done; exit $status"
                 ${CMAKE_CURRENT_SOURCE_DIR}/check-msi-tables.pl ${msi_dir}/condivo-${PROJECT_VERSION}-x64.msi
                 ${msi_dir}/site/condivo-${PROJECT_VERSION}-x64.msi ${msi_dir}/newer/condivo-${msi_newer_version}-x64.msi)
set_tests_properties(MsiPackage.TablesKeepWindowsInstallersRules PROPERTIES FIXTURES_REQUIRED msi_package
                     LABELS package)

# The checker itself, on copies of the MSI with one known fault each.
add_test(NAME MsiPackage.TheTableCheckerFindsKnownFaults
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-msi-tables-known-bad.sh ${CMAKE_CURRENT_SOURCE_DIR}/check-msi-tables.pl
                 ${msi_dir}/condivo-${PROJECT_VERSION}-x64.msi ${CMAKE_CURRENT_BINARY_DIR}/known-bad)
set_tests_properties(MsiPackage.TheTableCheckerFindsKnownFaults PROPERTIES FIXTURES_REQUIRED msi_package
                     LABELS package)

# The publishers configure takes and those it refuses, one kind of letter each.
add_test(NAME MsiPackage.PublishersOfCodePage1252AreTakenAndOthersRefused
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/publisher-rules.sh ${CMAKE_COMMAND} ${CMAKE_GENERATOR} ${CMAKE_SOURCE_DIR}
                 ${CMAKE_TOOLCHAIN_FILE} ${CMAKE_CURRENT_BINARY_DIR}/publisher-rules)
set_tests_properties(MsiPackage.PublishersOfCodePage1252AreTakenAndOthersRefused PROPERTIES LABELS package)

# A publisher the MSI cannot store stops the configuring, and says which letter.
set(publisher_dir ${CMAKE_CURRENT_BINARY_DIR}/publisher-outside-1252)
add_test(NAME MsiPackage.APublisherOutsideItsCodePageIsRefused
         COMMAND sh -c "rm -rf \"$0\"; if \"$1\" -S \"$2\" -B \"$0\" -G \"$3\" -DCMAKE_TOOLCHAIN_FILE=\"$4\" \\
                          -DCONDIVO_BUILD_TESTS=OFF -DCONDIVO_PACKAGE_PUBLISHER='Ωmega Città' >\"$0.log\" 2>&1; then
                          echo 'configured with a publisher outside code page 1252'; exit 1; fi
                        cat \"$0.log\"; grep -q 'the letter \"Ω\" (U+03A9)' \"$0.log\""
                 ${publisher_dir} ${CMAKE_COMMAND} ${CMAKE_SOURCE_DIR} ${CMAKE_GENERATOR} ${CMAKE_TOOLCHAIN_FILE})
set_tests_properties(MsiPackage.APublisherOutsideItsCodePageIsRefused PROPERTIES LABELS package)

# Another codec or another commit, the rest the same, is another product
# (which then replaces the installed one, as the site's rebuild above): the
# five packages have five product codes.
set(msi_other_dir ${CMAKE_CURRENT_BINARY_DIR}/msi-other)
add_test(NAME MsiPackage.AnotherCodecOrCommitIsAnotherProduct
         COMMAND sh -c "rm -rf \"$0\" &&
                        \"$1\" \"$2\" \"$3\" \"$0/codec/condivo.msi\" \"$4\" \"$5\" \"$6\" \"$8\" &&
                        \"$1\" \"$2\" \"$3\" \"$0/commit/condivo.msi\" \"$4\" \"$5\" $(($6 + 1)) \"$7\" || exit 1
                        codes=$(for msi in \"$9\"/condivo-*.msi \"$9\"/*/condivo-*.msi \"$0\"/*/condivo.msi; do
                                  msiinfo export \"$msi\" Property | grep '^ProductCode'; done | tr -d '\\r')
                        echo \"$codes\"; test \"$(echo \"$codes\" | sort -u | wc -l)\" = 5"
                 ${msi_other_dir} ${msi_script} ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
                 "${CONDIVO_PACKAGE_PUBLISHER}" ${CONDIVO_SOURCE_DATE_EPOCH} ${CONDIVO_MSI_BUILD_SETTINGS}
                 "key 3 multiplier 52844 addend 22718 transport 0x3C" ${msi_dir})
set_tests_properties(MsiPackage.AnotherCodecOrCommitIsAnotherProduct PROPERTIES FIXTURES_REQUIRED msi_package
                     LABELS package)

# The MSI made twice from this build, into two folders, seconds apart and
# with another umask and time zone: the same bytes. What differs otherwise
# is left in the folder: the summaries and the tables of both.
set(msi_twice_dir ${CMAKE_CURRENT_BINARY_DIR}/msi-twice)
add_test(NAME MsiPackage.BuildsTheSameTwice
         COMMAND sh -c "rm -rf \"$0\" && a=\"$0/first\" b=\"$0/second-build-folder\" &&
                        \"$1\" \"$2\" \"$3\" \"$a/condivo.msi\" \"$4\" \"$5\" \"$6\" \"$7\" && sleep 1.1 &&
                        (umask 002 && TZ=Asia/Tokyo \"$1\" \"$2\" \"$3\" \"$b/condivo.msi\" \"$4\" \"$5\" \"$6\" \"$7\") || exit 1
                        if cmp \"$a/condivo.msi\" \"$b/condivo.msi\"; then
                          echo \"the same MSI twice: $(sha256sum <\"$a/condivo.msi\" | cut -c1-64)\"; exit 0
                        fi
                        for side in \"$a\" \"$b\"; do
                          msiinfo suminfo \"$side/condivo.msi\" >\"$side/suminfo\"
                          mkdir \"$side/dump\" && msidump -t -s -d \"$side/dump\" \"$side/condivo.msi\" >/dev/null
                        done
                        diff \"$a/suminfo\" \"$b/suminfo\"; diff -r \"$a/dump\" \"$b/dump\"; exit 1"
                 ${msi_twice_dir} ${msi_script} ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
                 "${CONDIVO_PACKAGE_PUBLISHER}" ${CONDIVO_SOURCE_DATE_EPOCH} ${CONDIVO_MSI_BUILD_SETTINGS})
set_tests_properties(MsiPackage.BuildsTheSameTwice PROPERTIES LABELS package)

# The .zip and the MSI of this build, made as another account, with another
# umask, time zone, locale and folder: the same bytes.
add_test(NAME WindowsPackages.TheSameWhateverTheBuildersSettings
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/builder-settings.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/builder-settings ${msi_script} ${CMAKE_COMMAND} ${PROJECT_VERSION}
                 "${CONDIVO_PACKAGE_PUBLISHER}" ${CONDIVO_SOURCE_DATE_EPOCH} ${CONDIVO_MSI_BUILD_SETTINGS})
set_tests_properties(WindowsPackages.TheSameWhateverTheBuildersSettings PROPERTIES LABELS package)

add_executable(msi_package_tests MsiPackageTest.cpp)
target_include_directories(msi_package_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/data)
target_link_libraries(msi_package_tests PRIVATE TestSupport Win32Api advapi32 version -lmsi GTest::gtest_main)
target_compile_definitions(msi_package_tests PRIVATE
  MSI="${msi_dir}/condivo-${PROJECT_VERSION}-x64.msi" SITE_MSI="${msi_dir}/site/condivo-${PROJECT_VERSION}-x64.msi"
  NEWER_MSI="${msi_dir}/newer/condivo-${msi_newer_version}-x64.msi"
  CONDIVO_VERSION="${PROJECT_VERSION}" NEWER_VERSION="${msi_newer_version}" FILE_VERSION="${CONDIVO_RC_VERSION_DOTS}"
  PUBLISHER="${CONDIVO_PACKAGE_PUBLISHER}" SITE_PUBLISHER="${msi_site_publisher}"
  PUBLISHER_PACKAGES="${publisher_packages_dir}" PUBLISHER_PACKAGE_COUNT=${publisher_package_count}
  SIGNED_DIR="${CMAKE_CURRENT_BINARY_DIR}/signed"
  ZIP_FOLDER="${zip_dir}/root/condivo-${PROJECT_VERSION}-windows-x64")
add_dependencies(msi_package_tests condivo manpage)
# Each installs into the one prefix: never two at once.
condivo_package_tests(msi_package_tests FIXTURES zip_package msi_package msi_publishers ${wine_fixture}
                      PROPERTIES ${wine_environment} RESOURCE_LOCK installer)
# The signed and the unsigned MSI of one tree: the signed build's.
set_property(TEST MsiPackage.ASignedPackageReplacesAnUnsignedOneAndTheOtherWay APPEND PROPERTY
             FIXTURES_REQUIRED signed_package)
