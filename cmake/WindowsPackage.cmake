# What the Windows packages carry beyond the program: a README for Windows
# users (plain text, CR LF) instead of the project's README.md, and the
# Windows manual, condivo.txt, rendered by Install.cmake from
# docs/condivo-windows.1.scd. And the MSI, made from the same installed
# files: cmake --build <build> --target msi.
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-readme.txt ${CMAKE_BINARY_DIR}/docs/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/docs/README.txt DESTINATION ${CONDIVO_INSTALL_DOCDIR})

set(CONDIVO_PACKAGE_PUBLISHER "The Condivo developers" CACHE STRING
    "Publisher of the MSI and of condivo.exe, as the installed programs list and the file's details show it: whoever builds and hands out the package")
include(${CMAKE_CURRENT_LIST_DIR}/WindowsCodePage.cmake)
condivo_require_publisher(CONDIVO_PACKAGE_PUBLISHER "${CONDIVO_PACKAGE_PUBLISHER}")
include(${CMAKE_CURRENT_LIST_DIR}/WindowsResources.cmake)

# A site's code-signing certificate and key, one PKCS#12 file, its password
# in the environment variable CONDIVO_SIGNING_PASSWORD when the packages
# are made: then condivo.exe (as installed, so in the .zip and the MSI) and
# the MSI carry an Authenticode signature. Unset, nothing is signed and
# nothing changes.
set(CONDIVO_SIGNING_CERTIFICATE "" CACHE FILEPATH
    "PKCS#12 file with the code-signing certificate and key for condivo.exe and the MSI (empty: unsigned)")
set(CONDIVO_SIGNING_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamping server for the signatures (empty: none)")
set(CONDIVO_SIGN ${PROJECT_SOURCE_DIR}/packaging/sign.sh)
set(msi_signing "")
if(CONDIVO_SIGNING_CERTIFICATE)
  if(NOT EXISTS "${CONDIVO_SIGNING_CERTIFICATE}")
    message(FATAL_ERROR "CONDIVO_SIGNING_CERTIFICATE: no such file: ${CONDIVO_SIGNING_CERTIFICATE}")
  endif()
  find_program(CONDIVO_OSSLSIGNCODE osslsigncode)
  if(NOT CONDIVO_OSSLSIGNCODE)
    message(FATAL_ERROR "CONDIVO_SIGNING_CERTIFICATE is set, but osslsigncode (Debian package osslsigncode) is not found")
  endif()
  # After the install step has stripped it: strip would drop the signature.
  install(CODE "execute_process(COMMAND \"${CONDIVO_SIGN}\" \"${CONDIVO_SIGNING_CERTIFICATE}\"
                                      \"${CONDIVO_SIGNING_TIMESTAMP_URL}\"
                                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CONDIVO_INSTALL_BINDIR}/condivo.exe\"
                                COMMAND_ERROR_IS_FATAL ANY)")
  set(msi_signing ${CMAKE_COMMAND} -E env CONDIVO_SIGNING_CERTIFICATE=${CONDIVO_SIGNING_CERTIFICATE}
                  CONDIVO_SIGNING_TIMESTAMP_URL=${CONDIVO_SIGNING_TIMESTAMP_URL})
endif()

set(CONDIVO_MSI ${CMAKE_BINARY_DIR}/condivo-${PROJECT_VERSION}-x64.msi)
# With the version, the publisher and the source date, what names the MSI's
# product: a site's codec is a product of its own.
set(CONDIVO_MSI_BUILD_SETTINGS
    "key ${CONDIVO_CIPHER_KEY} multiplier ${CONDIVO_CIPHER_MULTIPLIER} addend ${CONDIVO_CIPHER_ADDEND} transport ${CONDIVO_TRANSPORT_KEY}")
find_program(CONDIVO_WIXL wixl)
find_program(CONDIVO_MSIBUILD msibuild)
if(CONDIVO_WIXL AND CONDIVO_MSIBUILD)
  add_custom_target(msi
    # Quoted: the publisher is one argument whatever it holds (a ";" would
    # split it, an empty one would drop it).
    COMMAND ${msi_signing} ${PROJECT_SOURCE_DIR}/packaging/build-msi.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CONDIVO_MSI}
            ${PROJECT_VERSION} "${CONDIVO_PACKAGE_PUBLISHER}" ${CONDIVO_SOURCE_DATE_EPOCH} "${CONDIVO_MSI_BUILD_SETTINGS}"
    VERBATIM)
  add_dependencies(msi condivo manpage)
else()
  message(STATUS "wixl or msibuild not found (Debian packages wixl, msitools): no msi target")
endif()
