target_sources(CondivoPlatform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Utf8.cpp)
target_include_directories(CondivoPlatform PRIVATE ${CMAKE_CURRENT_LIST_DIR})
