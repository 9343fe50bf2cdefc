# Runs a configure or build command and judges it by its exit status and its
# output together: a refusal must fail and say why, naming the setting; an
# acceptance must succeed and say what it accepted.
#
#   cmake -DEXPECT=refused|accepted -DPATTERN=REGEX -P Expect.cmake -- COMMAND...
set(command "")
set(seen_separator FALSE)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(seen_separator AND DEFINED CMAKE_ARGV${i})
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(seen_separator TRUE)
  endif()
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(EXPECT STREQUAL "refused" AND result EQUAL 0)
  message(FATAL_ERROR "expected a refusal, but it succeeded")
elseif(EXPECT STREQUAL "accepted" AND NOT result EQUAL 0)
  message(FATAL_ERROR "expected it to be accepted, but it failed (${result})")
endif()
if(NOT out MATCHES "${PATTERN}")
  message(FATAL_ERROR "the output does not say /${PATTERN}/")
endif()
