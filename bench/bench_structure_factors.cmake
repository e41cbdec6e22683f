# cctbx's direct summation (Debian's libcctbx-dev) as the reference the crystal
# structure factors are measured against; the benchmark builds without it when
# it is missing.
find_path(ORVL_CCTBX_INCLUDE_DIR cctbx/xray/structure_factors_direct.h)
find_library(ORVL_CCTBX_LIBRARY cctbx)
if(ORVL_CCTBX_INCLUDE_DIR AND ORVL_CCTBX_LIBRARY)
  target_include_directories(${name} SYSTEM PRIVATE ${ORVL_CCTBX_INCLUDE_DIR})
  target_link_libraries(${name} PRIVATE ${ORVL_CCTBX_LIBRARY})
  target_compile_definitions(${name} PRIVATE ORVL_HAVE_CCTBX=1)
else()
  message(STATUS "cctbx not found: bench_structure_factors runs without the reference summation")
endif()
