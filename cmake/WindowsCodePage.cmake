# condivo_require_code_page_1252(setting text): stops configuring when
# text has a letter the MSI cannot store. Windows Installer keeps every
# string of a package in the package's one code page (condivo.wxs: 1252)
# and does not support UTF-8 as one; wixl stores a letter outside it as
# nothing at all, so the failure would otherwise show only on the
# installed machine.
function(condivo_require_code_page_1252 setting text)
  # The code points 0x80-0x9F of 1252 stand for; the rest of 0xA0-0xFF is Latin-1.
  set(from_80_to_9f 20AC 201A 0192 201E 2026 2020 2021 02C6 2030 0160 2039 0152 017D
                    2018 2019 201C 201D 2022 2013 2014 02DC 2122 0161 203A 0153 017E 0178)
  string(HEX "${text}" hex)
  string(LENGTH "${hex}" hex_length)
  set(at 0)
  while(at LESS hex_length)
    # One UTF-8 sequence: its lead byte says how many bytes follow.
    string(SUBSTRING "${hex}" ${at} 2 lead)
    math(EXPR lead "0x${lead}")
    if(lead LESS 128)
      set(length 1)
      set(code ${lead})
    elseif(lead GREATER_EQUAL 194 AND lead LESS 224)
      set(length 2)
      math(EXPR code "${lead} & 31")
    elseif(lead GREATER_EQUAL 224 AND lead LESS 240)
      set(length 3)
      math(EXPR code "${lead} & 15")
    elseif(lead GREATER_EQUAL 240 AND lead LESS 245)
      set(length 4)
      math(EXPR code "${lead} & 7")
    else()
      message(FATAL_ERROR "${setting} \"${text}\" is not UTF-8 text")
    endif()
    math(EXPR end "${at} + 2 * ${length}")
    if(end GREATER hex_length)
      message(FATAL_ERROR "${setting} \"${text}\" is not UTF-8 text")
    endif()
    math(EXPR next "${at} + 2")
    while(next LESS end)
      string(SUBSTRING "${hex}" ${next} 2 byte)
      math(EXPR byte "0x${byte}")
      if(byte LESS 128 OR byte GREATER_EQUAL 192)
        message(FATAL_ERROR "${setting} \"${text}\" is not UTF-8 text")
      endif()
      math(EXPR code "(${code} << 6) | (${byte} & 63)")
      math(EXPR next "${next} + 2")
    endwhile()
    math(EXPR byte_at "${at} / 2")
    string(SUBSTRING "${text}" ${byte_at} ${length} letter)
    set(at ${end})

    math(EXPR code_hex "${code}" OUTPUT_FORMAT HEXADECIMAL)
    string(TOUPPER "${code_hex}" code_hex)
    string(REGEX REPLACE "^0X0*" "" code_hex "${code_hex}")
    string(LENGTH "${code_hex}" digits)
    while(digits LESS 4)
      string(PREPEND code_hex 0)
      math(EXPR digits "${digits} + 1")
    endwhile()
    if(code LESS 32 OR code EQUAL 127 OR (code GREATER_EQUAL 128 AND code LESS 160))
      message(FATAL_ERROR "${setting} \"${text}\": the control character U+${code_hex} cannot be part of a name")
    endif()
    if(code LESS 256)
      continue()
    endif()
    list(FIND from_80_to_9f ${code_hex} found)
    if(found EQUAL -1)
      message(FATAL_ERROR
        "${setting} \"${text}\": the letter \"${letter}\" (U+${code_hex}) is not in code page 1252 "
        "(Western European), the one code page of the MSI's tables. Windows Installer stores each text of a "
        "package in that code page, and would show the letter as nothing. Write the name with letters of "
        "code page 1252 (for example its Latin transcription).")
    endif()
  endwhile()
endfunction()

# condivo_require_publisher(setting text): the publisher, shown as the
# installed programs entry's and the file's; any text of code page 1252,
# but not none.
function(condivo_require_publisher setting text)
  string(STRIP "${text}" stripped)
  if(stripped STREQUAL "")
    message(FATAL_ERROR "${setting} is empty: the installed programs list and condivo.exe's details show the "
                        "publisher; name whoever builds and hands out the package")
  endif()
  condivo_require_code_page_1252(${setting} "${text}")
endfunction()
