# FFTW (single precision) as the peer of the Fourier-filtered background; the benchmark
# builds without it when it is missing.
find_path(ORVL_BG_FFTW3_INCLUDE_DIR fftw3.h)
find_library(ORVL_BG_FFTW3F_LIBRARY fftw3f)
target_link_libraries(${name} PRIVATE OpenMP::OpenMP_CXX)
if(ORVL_BG_FFTW3_INCLUDE_DIR AND ORVL_BG_FFTW3F_LIBRARY)
  target_include_directories(${name} PRIVATE ${ORVL_BG_FFTW3_INCLUDE_DIR})
  target_link_libraries(${name} PRIVATE ${ORVL_BG_FFTW3F_LIBRARY})
  target_compile_definitions(${name} PRIVATE ORVL_HAVE_FFTW=1)
else()
  message(STATUS "FFTW not found: bench_background runs without the reference filter")
endif()
