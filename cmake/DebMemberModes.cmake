# Run by cpack after it made the packages. The three members of a .deb are
# an ar archive whose headers carry each member's file mode, which CPack
# takes from its scratch files, so from the umask of whoever ran cpack.
# Every member is a plain file read by dpkg: 0644, whoever built it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(mode_text ${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode)
  file(WRITE ${mode_text} "100644  ")  # the 8 characters of the mode field
  file(SIZE ${package} size)
  set(at 8)  # after "!<arch>\n"
  while(at LESS size)
    # A 60-character header: name 16, date 12, owner 6, group 6, mode 8,
    # size 10, "`\n"; then the member, padded to an even length.
    file(READ ${package} header OFFSET ${at} LIMIT 60)
    if(NOT header MATCHES "`\n$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${at}")
    endif()
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND dd of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
                    INPUT_FILE ${mode_text} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE ${mode_text})
endforeach()
