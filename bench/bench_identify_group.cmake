# Debian's libsymspg-dev (spglib's C library) as the peer that the identification of groups
# given as operators is measured against; without it the benchmark builds and runs alone.
# The operator lists come from the identification fixture of refinement/settings.
find_path(ORVL_SPGLIB_INCLUDE_DIR spglib.h)
find_library(ORVL_SPGLIB_LIBRARY symspg)
target_compile_definitions(${name} PRIVATE ORVL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
if(ORVL_SPGLIB_INCLUDE_DIR AND ORVL_SPGLIB_LIBRARY)
  target_include_directories(${name} SYSTEM PRIVATE ${ORVL_SPGLIB_INCLUDE_DIR})
  target_link_libraries(${name} PRIVATE ${ORVL_SPGLIB_LIBRARY})
  target_compile_definitions(${name} PRIVATE ORVL_HAVE_SPGLIB=1)
else()
  message(STATUS "spglib not found: ${name} runs without the spglib peer")
endif()
