# platform/linux: the Linux side of the platform layer, and only that. Linux
# code (pipe2, getrandom, /proc, GIO and GVfs, libsmbclient) may live here;
# nothing here is compiled for Windows, and nothing outside calls it except
# through Platform/*.h and the Win32 calls declared in include/Win32Api.h.
target_sources(CondivoPlatform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Utf8.cpp ${CMAKE_CURRENT_LIST_DIR}/WriteAll.cpp)
target_include_directories(CondivoPlatform PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# CondivoLinuxNet: the pieces of the network layer that need no session
# (addresses, identity, connection rules, outcome table, open files).
# CondivoGvfsNet: the three Win32 calls over the user's GVfs session. libsmbclient is only
# loaded (dlopen) on the failure path, so only its header is needed here.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(SMBCLIENT REQUIRED smbclient)

add_library(CondivoLinuxNet STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SmbAddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Identity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetOutcomes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionLock.cpp)
target_include_directories(CondivoLinuxNet PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(CondivoLinuxNet PUBLIC CondivoPlatform PkgConfig::GIO)

add_library(CondivoGvfsNet OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/WNetAddConnection3W.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WNetCancelConnection2W.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GetFileAttributesW.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GvfsSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmbProbe.cpp)
target_include_directories(CondivoGvfsNet PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_include_directories(CondivoGvfsNet PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${SMBCLIENT_INCLUDE_DIRS})
target_link_libraries(CondivoGvfsNet PUBLIC CondivoLinuxNet ${CMAKE_DL_LIBS})

# The program loads those calls on first use (CondivoWin32Net), from a
# module whose whole interface they are: -p never loads GIO. The module
# sits next to the program in the build tree, in the program's own folder
# of the multiarch library folder once installed (<libdir>/<arch>/condivo:
# a folder right under /usr/lib would make CPack add the ldconfig calls
# lintian warns about).
include(GNUInstallDirs)
set_target_properties(CondivoPlatform CondivoLinuxNet CondivoGvfsNet PROPERTIES POSITION_INDEPENDENT_CODE ON)
set(net_module_dir ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT net_module_dir MATCHES "/${CMAKE_LIBRARY_ARCHITECTURE}$")
  string(APPEND net_module_dir /${CMAKE_LIBRARY_ARCHITECTURE})
endif()
string(APPEND net_module_dir /condivo)
file(RELATIVE_PATH net_module_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${net_module_dir})
add_library(CondivoNetModule MODULE)
target_link_libraries(CondivoNetModule PRIVATE CondivoGvfsNet)
target_link_options(CondivoNetModule PRIVATE -Wl,--no-undefined
                    -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/Win32Net.map)
set_target_properties(CondivoNetModule PROPERTIES OUTPUT_NAME condivo-net
                      LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:condivo>
                      LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Win32Net.map
                      CONDIVO_FROM_PROGRAM ${net_module_from_program}
                      CONDIVO_INSTALL_DIR ${net_module_dir})
install(TARGETS CondivoNetModule LIBRARY DESTINATION ${net_module_dir}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

add_library(CondivoWin32Net OBJECT ${CMAKE_CURRENT_LIST_DIR}/Win32NetLoader.cpp)
target_include_directories(CondivoWin32Net PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_compile_definitions(CondivoWin32Net PRIVATE CONDIVO_NET_MODULE="$<TARGET_FILE_NAME:CondivoNetModule>"
                           CONDIVO_NET_MODULE_FROM_PROGRAM="${net_module_from_program}")
target_link_libraries(CondivoWin32Net PUBLIC ${CMAKE_DL_LIBS})
add_dependencies(CondivoWin32Net CondivoNetModule)
# An object library's dependencies do not reach the program that takes its
# objects: the program names what it loads at run time itself.
set_property(GLOBAL APPEND PROPERTY CONDIVO_LOADED_MODULES CondivoNetModule)
# With GIO gone, binding libstdc++ is most of what -p does beyond a program
# that does nothing: the program carries the part of the C++ runtime it uses.
# The module keeps the shared one; the three calls between them pass plain values.
option(CONDIVO_STATIC_CXX_RUNTIME "Link the C++ runtime into the program (a faster start)" ON)
if(CONDIVO_STATIC_CXX_RUNTIME)
  target_link_options(CondivoWin32Net INTERFACE -static-libstdc++ -static-libgcc)
endif()
