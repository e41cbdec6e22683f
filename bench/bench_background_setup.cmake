# A BLAS matrix-vector product (cblas_sgemv) over a precomputed Chebychev basis as the
# floor of the starting background: the same 24 multiply-adds per point without the
# cosines (OpenBLAS). The benchmark builds without it when OpenBLAS is missing.
find_path(ORVL_CBLAS_INCLUDE_DIR cblas.h PATH_SUFFIXES x86_64-linux-gnu/openblas-pthread openblas)
find_library(ORVL_OPENBLAS_LIBRARY NAMES openblas)
target_link_libraries(${name} PRIVATE OpenMP::OpenMP_CXX)
if(ORVL_CBLAS_INCLUDE_DIR AND ORVL_OPENBLAS_LIBRARY)
  target_include_directories(${name} PRIVATE ${ORVL_CBLAS_INCLUDE_DIR})
  target_link_libraries(${name} PRIVATE ${ORVL_OPENBLAS_LIBRARY})
  target_compile_definitions(${name} PRIVATE ORVL_HAVE_CBLAS=1)
else()
  message(STATUS "OpenBLAS not found: bench_background_setup runs without the BLAS floor")
endif()
