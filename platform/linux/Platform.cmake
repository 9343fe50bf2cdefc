# platform/linux: the Linux side of the platform layer, in five folders by
# what links them. Nothing here is compiled for Windows.
#   common/    what the program, condivo-clipboard and the connection layer
#              link: the UTF-8 edges, owned descriptors, wiping, writing,
#              reading, module loading
#   program/   what the program itself links (its services)
#   clipboard/ condivo-clipboard, the program that serves the clipboard
#   boundary/  the Win32 shim and everything that crosses to the loaded
#              connection layer: the loader, the exports, the failure values
#   net/       the connection layer, libcondivo-net.so
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/common ${CMAKE_CURRENT_BINARY_DIR}/linux-common)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/clipboard ${CMAKE_CURRENT_BINARY_DIR}/linux-clipboard)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/program ${CMAKE_CURRENT_BINARY_DIR}/linux-program)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/boundary ${CMAKE_CURRENT_BINARY_DIR}/linux-boundary)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/net ${CMAKE_CURRENT_BINARY_DIR}/linux-net)
