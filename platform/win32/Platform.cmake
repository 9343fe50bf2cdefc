# platform/win32: the Windows side of the platform layer, and only that:
# Win32 code (the command line, the console, the clipboard, the random seed,
# the secrets, the text conversions at the edges) may live here; nothing
# here is compiled for Linux. The program sets the clipboard itself and
# Windows keeps it: no serving program, as condivo-clipboard is on Linux.
# include/ holds Win32Api.h, the system's headers as FunzioniBase reads
# them.
target_sources(CondivoPlatform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Arguments.cpp ${CMAKE_CURRENT_LIST_DIR}/Console.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/Clipboard.cpp ${CMAKE_CURRENT_LIST_DIR}/RandomSeed.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/Secrets.cpp ${CMAKE_CURRENT_LIST_DIR}/Win32Text.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/CommandLineWords.cpp)
target_include_directories(CondivoPlatform PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(CondivoPlatform PRIVATE Win32Api PUBLIC user32 kernel32)
if(MINGW)
  # Only system DLLs at run time: no libstdc++, libgcc or winpthread to ship.
  target_link_options(CondivoPlatform INTERFACE -static -static-libgcc -static-libstdc++)
  # No symbols in a release: a third of the size.
  target_link_options(CondivoPlatform INTERFACE $<$<CONFIG:Release>:-s>)
endif()
# Every program built on this layer, tests included, holds UTF-8 text in its
# sources; MSVC would read them in the system's code page.
target_compile_options(CondivoPlatform PUBLIC $<$<CXX_COMPILER_ID:MSVC>:/utf-8>)

target_include_directories(Win32Api INTERFACE ${CMAKE_CURRENT_LIST_DIR}/include)

# The system's own network service and file attributes.
add_library(CondivoWin32Net INTERFACE)
target_link_libraries(CondivoWin32Net INTERFACE mpr kernel32)
