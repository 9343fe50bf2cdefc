# platform/linux: what the program itself links on Linux, and only that:
# arguments, console, clipboard helpers, random seed, the UTF-8 edges, the
# Win32 shim header (include/) and the loader of the connection layer.
# Linux code (pipe2, getrandom, /proc, posix_spawn) may live here; nothing
# here is compiled for Windows, and nothing outside calls it except through
# Platform/*.h and the Win32 calls declared in include/Win32Api.h. GIO and
# libsmbclient never reach the program: they live in net/, the connection
# layer the program loads on first use.

# The UTF-8 edges, shared by the program and the connection layer.
add_library(CondivoUtf8 STATIC ${CMAKE_CURRENT_LIST_DIR}/Utf8.cpp)
target_include_directories(CondivoUtf8 PUBLIC ${CMAKE_CURRENT_LIST_DIR})

target_sources(CondivoPlatform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WriteAll.cpp)
target_include_directories(CondivoPlatform PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(CondivoPlatform PRIVATE CondivoUtf8)
set_target_properties(CondivoPlatform CondivoUtf8 PROPERTIES POSITION_INDEPENDENT_CODE ON)

# How a failure inside the layer comes back to the program.
add_library(CondivoNetFailure INTERFACE)
target_include_directories(CondivoNetFailure INTERFACE ${CMAKE_CURRENT_LIST_DIR})

add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/net ${CMAKE_CURRENT_BINARY_DIR}/linux-net)

# The program's three Win32 calls: they load libcondivo-net.so on the first
# call, so -p never loads GIO. A program that links CondivoWin32Net gets the
# loader's objects and depends on the module, which is built beside it.
add_library(CondivoNetLoader OBJECT ${CMAKE_CURRENT_LIST_DIR}/Win32NetLoader.cpp)
target_link_libraries(CondivoNetLoader PRIVATE Win32Api CondivoNetFailure)
target_compile_definitions(CondivoNetLoader PRIVATE CONDIVO_NET_MODULE="$<TARGET_FILE_NAME:CondivoNetModule>"
                           CONDIVO_NET_MODULE_FROM_PROGRAM="$<TARGET_PROPERTY:CondivoNetModule,CONDIVO_FROM_PROGRAM>")
add_library(CondivoWin32Net INTERFACE)
target_sources(CondivoWin32Net INTERFACE $<TARGET_OBJECTS:CondivoNetLoader>)
target_link_libraries(CondivoWin32Net INTERFACE Win32Api ${CMAKE_DL_LIBS})
add_dependencies(CondivoWin32Net CondivoNetModule)
# With GIO gone, binding libstdc++ is most of what -p does beyond a program
# that does nothing: the program carries the part of the C++ runtime it uses.
# The module keeps the shared one; only values cross between them.
option(CONDIVO_STATIC_CXX_RUNTIME "Link the C++ runtime into the program (a faster start)" ON)
if(CONDIVO_STATIC_CXX_RUNTIME)
  target_link_options(CondivoWin32Net INTERFACE -static-libstdc++ -static-libgcc)
endif()
