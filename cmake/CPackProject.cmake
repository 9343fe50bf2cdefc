# Read by cpack for each generator, after CPackConfig.cmake.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_CONDIVO_SOURCE_DATE_EPOCH})
