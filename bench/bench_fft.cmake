# FFTW (single precision, with its OpenMP threads) as the reference the
# library's transforms are measured against; the benchmark builds without it
# when it is missing.
find_path(ORVL_FFTW3_INCLUDE_DIR fftw3.h)
find_library(ORVL_FFTW3F_LIBRARY fftw3f)
find_library(ORVL_FFTW3F_OMP_LIBRARY fftw3f_omp)
target_link_libraries(${name} PRIVATE OpenMP::OpenMP_CXX)
if(ORVL_FFTW3_INCLUDE_DIR AND ORVL_FFTW3F_LIBRARY AND ORVL_FFTW3F_OMP_LIBRARY)
  target_include_directories(${name} PRIVATE ${ORVL_FFTW3_INCLUDE_DIR})
  target_link_libraries(${name} PRIVATE ${ORVL_FFTW3F_OMP_LIBRARY} ${ORVL_FFTW3F_LIBRARY})
  target_compile_definitions(${name} PRIVATE ORVL_HAVE_FFTW=1)
else()
  message(STATUS "FFTW not found: bench_fft runs without the reference transforms")
endif()
