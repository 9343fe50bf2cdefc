# The one date the packages carry (changelog, manual page, every file's
# time), so that two builds of one commit give the same bytes:
# SOURCE_DATE_EPOCH when the builder sets it, else the commit's date, else
# (a tree without git) the date of CMakeLists.txt as unpacked.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(CONDIVO_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE CONDIVO_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_status ERROR_QUIET)
    # A new commit or checkout moves the date: configure again.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_status EQUAL 0 AND EXISTS ${git_dir}/logs/HEAD)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
  if(NOT CONDIVO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt CONDIVO_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
if(NOT CONDIVO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${CONDIVO_SOURCE_DATE_EPOCH}', not seconds since 1970")
endif()
# Every format that carries it must hold it: a .zip's DOS dates start in
# 1980, the program's PE header and version resource keep 32 bits. Outside,
# they would wrap or clamp without a word; the digits are compared before
# any arithmetic, which 20 of them would overflow.
string(REGEX REPLACE "^0+([0-9])" "\\1" CONDIVO_SOURCE_DATE_EPOCH "${CONDIVO_SOURCE_DATE_EPOCH}")
string(LENGTH "${CONDIVO_SOURCE_DATE_EPOCH}" epoch_digits)
if(epoch_digits GREATER 10 OR CONDIVO_SOURCE_DATE_EPOCH LESS 315532800 OR CONDIVO_SOURCE_DATE_EPOCH GREATER 4294967295)
  message(FATAL_ERROR
    "SOURCE_DATE_EPOCH is ${CONDIVO_SOURCE_DATE_EPOCH}, outside what the packages' dates can hold: from 315532800 "
    "(1980-01-01 00:00:00 UTC, the first date of a .zip) to 4294967295 (2106-02-07 06:28:15 UTC, the last of 32 bits)")
endif()

# No folder of the build machine inside what is built: debugging
# information (whose hash is the build id) names files from the top of the
# source tree or of the build tree, both as ".". The compiler uses the last
# map that matches, so the build tree's, often inside the source tree, is
# given last.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()
