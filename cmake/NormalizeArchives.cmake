# Run by cpack after it made the packages. What CPack writes still depends
# on who ran it: a .zip made on a Unix host carries each file's owner and
# group (the "ux" extra field), and its DOS dates in the local time zone;
# the ar headers of a .deb's three members carry modes from the umask.
# strip-nondeterminism, Debian's reproducible-builds tool, sets those to
# root, 0644 (0755 when executable) and SOURCE_DATE_EPOCH, the dates in UTC.
if(NOT CPACK_CONDIVO_STRIP_NONDETERMINISM)
  message(FATAL_ERROR "strip-nondeterminism (Debian package strip-nondeterminism) is not installed: "
                      "the package would carry the account, umask and time zone of whoever made it")
endif()
set(ENV{TZ} UTC)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    set(type --type zip)
  elseif(package MATCHES "\\.deb$")
    # Its ar handler is off unless asked for.
    set(type --normalizers=+ar --type ar)
  else()
    continue()
  endif()
  execute_process(COMMAND ${CPACK_CONDIVO_STRIP_NONDETERMINISM} ${type}
                          --timestamp ${CPACK_CONDIVO_SOURCE_DATE_EPOCH} ${package}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
