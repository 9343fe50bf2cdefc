# What `cmake --install` puts where. One install() line per file, so a new
# installed file (a shared object, another text) is one more line here.
include(GNUInstallDirs)

if(WIN32)
  # A folder unpacked anywhere: the program and its texts side by side.
  set(CONDIVO_INSTALL_BINDIR .)
  set(CONDIVO_INSTALL_DOCDIR .)
  set(CONDIVO_TEXT_SUFFIX .txt)
else()
  set(CONDIVO_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(CONDIVO_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/condivo)
  set(CONDIVO_INSTALL_MANDIR ${CMAKE_INSTALL_MANDIR}/man1)
  set(CONDIVO_TEXT_SUFFIX "")
endif()
# Folders the install creates are 0755 whatever the umask of whoever builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual page, from its scdoc source: gzipped for man on Linux, plain
# text (CR LF) for the Windows folder. Without scdoc (or mandoc, for the
# text) the build leaves it out, and the package tests with it.
find_program(CONDIVO_SCDOC scdoc)
find_program(CONDIVO_MANDOC mandoc)
set(manpage_source ${PROJECT_SOURCE_DIR}/docs/condivo.1.scd)
if(WIN32)
  set(manpage_source ${PROJECT_SOURCE_DIR}/docs/condivo-windows.1.scd)  # cmake/WindowsPackage.cmake
endif()
set(manpage ${CMAKE_BINARY_DIR}/docs/condivo.1)
if(WIN32 AND CONDIVO_SCDOC AND NOT CONDIVO_MANDOC)
  message(WARNING "mandoc not found: no manual page, no package tests (scripts/install-packages.sh test brings it)")
elseif(CONDIVO_SCDOC)
  # scdoc dates the page from SOURCE_DATE_EPOCH, else from today.
  add_custom_command(OUTPUT ${manpage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CONDIVO_SOURCE_DATE_EPOCH}
            sh -c "'${CONDIVO_SCDOC}' < '${manpage_source}' > '${manpage}.scdoc'"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${manpage}.scdoc -DOUTPUT=${manpage}
            -P ${CMAKE_CURRENT_LIST_DIR}/TidyManPage.cmake
    DEPENDS ${manpage_source} ${CMAKE_CURRENT_LIST_DIR}/TidyManPage.cmake VERBATIM)
  if(WIN32)
    set(manpage_text ${CMAKE_BINARY_DIR}/docs/condivo.txt)
    add_custom_command(OUTPUT ${manpage_text}
      # UTF-8 with a byte-order mark: without one, Notepad before Windows 10
      # 1903 and cmd's type read the text in the ANSI code page.
      COMMAND sh -c "{ printf '\\357\\273\\277' && '${CONDIVO_MANDOC}' -T utf8 -O width=78 '${manpage}' | LC_ALL=C.UTF-8 col -bx | sed 's/$/\\r/'; } > '${manpage_text}'"
      DEPENDS ${manpage} VERBATIM)
    add_custom_target(manpage ALL DEPENDS ${manpage_text})
    install(FILES ${manpage_text} DESTINATION ${CONDIVO_INSTALL_DOCDIR})
  else()
    add_custom_command(OUTPUT ${manpage}.gz
      COMMAND sh -c "gzip -9n -c '${manpage}' > '${manpage}.gz'"
      DEPENDS ${manpage} VERBATIM)
    add_custom_target(manpage ALL DEPENDS ${manpage}.gz)
    install(FILES ${manpage}.gz DESTINATION ${CONDIVO_INSTALL_MANDIR})
  endif()
else()
  message(WARNING "scdoc not found: no manual page, no package tests (scripts/install-packages.sh test brings it)")
endif()

install(TARGETS condivo RUNTIME DESTINATION ${CONDIVO_INSTALL_BINDIR})
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CONDIVO_INSTALL_DOCDIR})
  # The pages the README links to, where its links find them.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/linux.md ${PROJECT_SOURCE_DIR}/docs/windows.md
                ${PROJECT_SOURCE_DIR}/docs/developing.md DESTINATION ${CONDIVO_INSTALL_DOCDIR}/docs)
endif()
if(WIN32)
  # CR LF, as the other texts beside it.
  configure_file(${PROJECT_SOURCE_DIR}/docs/copyright ${CMAKE_BINARY_DIR}/docs/copyright.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/docs/copyright.txt DESTINATION ${CONDIVO_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION ${CONDIVO_INSTALL_DOCDIR} RENAME copyright)
endif()
