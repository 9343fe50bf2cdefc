# What the Windows packages carry beyond the program: a README for Windows
# users (plain text, CR LF) instead of the project's README.md, and the
# Windows manual, condivo.txt, rendered by Install.cmake from
# docs/condivo-windows.1.scd. And the MSI, made from the same installed
# files: cmake --build <build> --target msi.
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-readme.txt ${CMAKE_BINARY_DIR}/docs/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/docs/README.txt DESTINATION ${CONDIVO_INSTALL_DOCDIR})

set(CONDIVO_PACKAGE_PUBLISHER "The Condivo developers" CACHE STRING
    "Publisher of the MSI, as the installed programs list shows it: whoever builds and hands out the package")
set(CONDIVO_MSI ${CMAKE_BINARY_DIR}/condivo-${PROJECT_VERSION}-x64.msi)
# With the version, the publisher and the source date, what names the MSI's
# product: a site's codec is a product of its own.
set(CONDIVO_MSI_BUILD_SETTINGS
    "key ${CONDIVO_CIPHER_KEY} multiplier ${CONDIVO_CIPHER_MULTIPLIER} addend ${CONDIVO_CIPHER_ADDEND} transport ${CONDIVO_TRANSPORT_KEY}")
find_program(CONDIVO_WIXL wixl)
find_program(CONDIVO_MSIBUILD msibuild)
if(CONDIVO_WIXL AND CONDIVO_MSIBUILD)
  add_custom_target(msi
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/build-msi.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CONDIVO_MSI}
            ${PROJECT_VERSION} ${CONDIVO_PACKAGE_PUBLISHER} ${CONDIVO_SOURCE_DATE_EPOCH} ${CONDIVO_MSI_BUILD_SETTINGS}
    VERBATIM)
  add_dependencies(msi condivo manpage)
else()
  message(STATUS "wixl or msibuild not found (Debian packages wixl, msitools): no msi target")
endif()
