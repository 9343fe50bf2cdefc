target_sources(CondivoPlatform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Utf8.cpp)
target_include_directories(CondivoPlatform PRIVATE ${CMAKE_CURRENT_LIST_DIR})

add_library(CondivoWin32Net OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/WNetAddConnection3W.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WNetCancelConnection2W.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GetFileAttributesW.cpp)
target_include_directories(CondivoWin32Net PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
