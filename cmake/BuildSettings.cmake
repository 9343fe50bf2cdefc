# The four settings of the password codec. Every build that reads passwords
# encoded by another build must use the same values.
set(CONDIVO_CIPHER_KEY "7" CACHE STRING "Cipher key: one decimal digit")
set(CONDIVO_CIPHER_MULTIPLIER "52845" CACHE STRING "Cipher multiplier (below 65536)")
set(CONDIVO_CIPHER_ADDEND "22719" CACHE STRING "Cipher addend (below 65536)")
set(CONDIVO_TRANSPORT_KEY "0xA7" CACHE STRING "One-byte transport key (0x00-0xFF)")

if(NOT CONDIVO_CIPHER_KEY MATCHES "^[0-9]$")
  message(FATAL_ERROR "CONDIVO_CIPHER_KEY must be one decimal digit, not '${CONDIVO_CIPHER_KEY}'")
endif()

foreach(setting CONDIVO_CIPHER_MULTIPLIER CONDIVO_CIPHER_ADDEND)
  if(NOT ${setting} MATCHES "^[0-9]+$" OR ${setting} GREATER 65535)
    message(FATAL_ERROR "${setting} must be a decimal number below 65536, not '${${setting}}'")
  endif()
endforeach()
# The constants are the site's to choose: a site whose passwords were
# encoded with other ones needs a build that reads them. Values a textbook
# generator would avoid are only pointed out.
math(EXPR _multiplier_mod4 "${CONDIVO_CIPHER_MULTIPLIER} % 4")
math(EXPR _addend_mod2 "${CONDIVO_CIPHER_ADDEND} % 2")
if(NOT _multiplier_mod4 EQUAL 1)
  message(WARNING "CONDIVO_CIPHER_MULTIPLIER ${CONDIVO_CIPHER_MULTIPLIER} is not 1 mod 4: accepted, "
                  "but a new site is better off with one that is")
endif()
if(NOT _addend_mod2 EQUAL 1)
  message(WARNING "CONDIVO_CIPHER_ADDEND ${CONDIVO_CIPHER_ADDEND} is even: accepted, "
                  "but a new site is better off with an odd one")
endif()

if(NOT CONDIVO_TRANSPORT_KEY MATCHES "^0[xX][0-9a-fA-F][0-9a-fA-F]?$")
  message(FATAL_ERROR "CONDIVO_TRANSPORT_KEY must be one byte written as 0xNN, not '${CONDIVO_TRANSPORT_KEY}'")
endif()

# condivo_add_build_settings(target key multiplier addend transport): an
# interface target whose BuildSettings.h holds these values. The program's
# own is CondivoBuildSettings, from the cache variables checked above.
function(condivo_add_build_settings target CONDIVO_CIPHER_KEY CONDIVO_CIPHER_MULTIPLIER
         CONDIVO_CIPHER_ADDEND CONDIVO_TRANSPORT_KEY)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  configure_file("${CONDIVO_BUILD_SETTINGS_TEMPLATE}" "${folder}/BuildSettings.h" @ONLY)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE "${folder}")
endfunction()

set(CONDIVO_BUILD_SETTINGS_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in")
condivo_add_build_settings(CondivoBuildSettings "${CONDIVO_CIPHER_KEY}" "${CONDIVO_CIPHER_MULTIPLIER}"
                           "${CONDIVO_CIPHER_ADDEND}" "${CONDIVO_TRANSPORT_KEY}")
