# Debian's libcctbx-dev (cctbx's C++ headers and library) as the peer that space-group
# construction and reflection lists are measured against; without it the benchmarks
# build and run on their own.
find_path(ORVL_CCTBX_INCLUDE_DIR cctbx/sgtbx/space_group.h)
find_library(ORVL_CCTBX_LIBRARY cctbx)
if(ORVL_CCTBX_INCLUDE_DIR AND ORVL_CCTBX_LIBRARY)
  target_include_directories(${name} SYSTEM PRIVATE ${ORVL_CCTBX_INCLUDE_DIR})
  target_link_libraries(${name} PRIVATE ${ORVL_CCTBX_LIBRARY})
  target_compile_definitions(${name} PRIVATE ORVL_HAVE_CCTBX=1)
else()
  message(STATUS "cctbx not found: ${name} runs without the cctbx peer")
endif()
