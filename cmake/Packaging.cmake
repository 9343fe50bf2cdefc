# The packages: a .deb on Linux, a .zip from the Windows build. A site makes
# its own with its codec settings: cmake -DCONDIVO_... && cpack.
include(${CMAKE_CURRENT_LIST_DIR}/Install.cmake)

set(CONDIVO_PACKAGE_MAINTAINER "Condivo developers <condivo@example.org>" CACHE STRING
    "Maintainer field of the .deb: whoever builds and hands out the package")

set(CPACK_PACKAGE_NAME condivo)
set(CPACK_PACKAGE_VENDOR "The Condivo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "connect to shared folders with an encoded password")
# Values reach CPackConfig.cmake as they are: the description's
# backslashes are not read as escapes there.
set(CPACK_VERBATIM_VARIABLES ON)
# Lines of at most 80 characters, as dpkg shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Condivo attaches the logged-on user to a shared folder of another computer"
  "(\\\\server\\share) with an explicit user name and an encoded password, and"
  "detaches it again. A second command turns a clear password into that encoded"
  "text, prints it and puts it on the clipboard, so scripts that connect never"
  "hold the password in clear."
  "."
  "On Linux the connection is a mount of the user's own GVfs session. The"
  "encoding can be reversed by any build with the same settings: see condivo(1).")
set(CPACK_STRIP_FILES ON)
# The codec settings are the site's: no source package of a configured tree.
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME condivo-${PROJECT_VERSION}-windows-x64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CONDIVO_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Used at run time without being linked: GVfs's SMB backend (which brings
  # libsmbclient, loaded on the failure path) and FUSE view, and wl-copy for
  # compositors without data-control (GNOME). The program serves X11 and
  # data-control clipboards itself; xclip and xsel only stand in for an X
  # display it cannot open.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gvfs-backends, gvfs-fuse, wl-clipboard")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xclip | xsel")

  # Debian wants a changelog beside the copyright file, even a one-entry one,
  # dated like the rest of the package.
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${CONDIVO_SOURCE_DATE_EPOCH})
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
  file(WRITE ${CMAKE_BINARY_DIR}/docs/changelog
       "condivo (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
       "  * Release ${PROJECT_VERSION}.\n\n"
       " -- ${CONDIVO_PACKAGE_MAINTAINER}  ${changelog_date}\n")
  execute_process(COMMAND gzip -9n -f ${CMAKE_BINARY_DIR}/docs/changelog COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_BINARY_DIR}/docs/changelog.gz DESTINATION ${CONDIVO_INSTALL_DOCDIR})

  # lintian counts a binary as fortified when it calls a checked variant
  # of its list (__memcpy_chk, ...). Built with _FORTIFY_SOURCE,
  # condivo-clipboard and condivo-folder-probe have no call whose size the
  # compiler must check, and the connection layer one only,
  # __explicit_bzero_chk (wiping a secret), which that list lacks: lintian
  # finds none of the three fortified, and such a build says so.
  if(CMAKE_CXX_FLAGS MATCHES "-D_FORTIFY_SOURCE=[1-9]")
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/lintian/condivo CONTENT
"# Compiled with _FORTIFY_SOURCE; no checked call in it is one lintian counts.
condivo: hardening-no-fortify-functions [usr/$<TARGET_PROPERTY:CondivoNetModule,CONDIVO_INSTALL_DIR>/$<TARGET_FILE_NAME:CondivoNetModule>]
condivo: hardening-no-fortify-functions [usr/$<TARGET_PROPERTY:CondivoNetModule,CONDIVO_INSTALL_DIR>/$<TARGET_FILE_NAME:CondivoClipboardServer>]
condivo: hardening-no-fortify-functions [usr/$<TARGET_PROPERTY:CondivoNetModule,CONDIVO_INSTALL_DIR>/$<TARGET_FILE_NAME:CondivoFolderProbe>]
")
    install(FILES ${CMAKE_BINARY_DIR}/lintian/condivo DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
  endif()
endif()

find_program(CONDIVO_STRIP_NONDETERMINISM strip-nondeterminism)
set(CPACK_CONDIVO_STRIP_NONDETERMINISM ${CONDIVO_STRIP_NONDETERMINISM})
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/NormalizeModes.cmake)
list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/NormalizeArchives.cmake)

# CPack dates every file, and the archives themselves, from
# SOURCE_DATE_EPOCH: the one the build used, whatever the shell of cpack has.
set(CPACK_CONDIVO_SOURCE_DATE_EPOCH ${CONDIVO_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake)

include(CPack)
