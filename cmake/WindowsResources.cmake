# condivo.exe's version information and application manifest
# (platform/win32/condivo.rc.in, condivo.exe.manifest.in), from the
# project's version, the publisher setting and the copyright notice.
enable_language(RC)

# Four numbers, as Windows compares file versions: 1.0 is 1.0.0.0.
set(version_parts "")
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    list(APPEND version_parts 0)
  else()
    list(APPEND version_parts ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN version_parts "," CONDIVO_RC_VERSION_COMMAS)
list(JOIN version_parts "." CONDIVO_RC_VERSION_DOTS)

# A resource script's string: backslashes and quotes doubled.
function(condivo_rc_string variable text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
condivo_rc_string(CONDIVO_RC_PUBLISHER "${CONDIVO_PACKAGE_PUBLISHER}")
# The notice's own sentence: "Copyright (c) <year> <holder>. All rights reserved."
file(STRINGS ${PROJECT_SOURCE_DIR}/docs/copyright copyright_line REGEX "^ Copyright \\(c\\) ")
if(NOT copyright_line)
  message(FATAL_ERROR "docs/copyright has no \"Copyright (c) ...\" line for the program's version information")
endif()
string(STRIP "${copyright_line}" copyright_line)
condivo_rc_string(CONDIVO_RC_COPYRIGHT "${copyright_line}")

set(CONDIVO_RC_MANIFEST ${CMAKE_BINARY_DIR}/platform/win32/condivo.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/platform/win32/condivo.exe.manifest.in ${CONDIVO_RC_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/platform/win32/condivo.rc.in ${CMAKE_BINARY_DIR}/platform/win32/condivo.rc @ONLY)
set(rc ${CMAKE_BINARY_DIR}/platform/win32/condivo.rc)
target_sources(condivo PRIVATE ${rc})
if(MSVC)
  # Its linker writes a manifest of its own, merged with this one.
  target_sources(condivo PRIVATE ${CONDIVO_RC_MANIFEST})
else()
  set_property(SOURCE ${rc} TARGET_DIRECTORY condivo APPEND PROPERTY COMPILE_DEFINITIONS CONDIVO_MANIFEST_RESOURCE)
  set_property(SOURCE ${rc} TARGET_DIRECTORY condivo APPEND PROPERTY OBJECT_DEPENDS ${CONDIVO_RC_MANIFEST})
endif()
