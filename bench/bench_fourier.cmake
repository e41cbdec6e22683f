# FFTW's complex-to-real transform (single precision) as the floor of the Fourier
# synthesis of the Fourier-map program; the benchmark builds without it when it is missing.
find_path(ORVL_FFTW3_INCLUDE_DIR fftw3.h)
find_library(ORVL_FFTW3F_LIBRARY fftw3f)
target_link_libraries(${name} PRIVATE fourier_core OpenMP::OpenMP_CXX)
if(ORVL_FFTW3_INCLUDE_DIR AND ORVL_FFTW3F_LIBRARY)
  target_include_directories(${name} PRIVATE ${ORVL_FFTW3_INCLUDE_DIR})
  target_link_libraries(${name} PRIVATE ${ORVL_FFTW3F_LIBRARY})
  target_compile_definitions(${name} PRIVATE ORVL_HAVE_FFTW=1)
else()
  message(STATUS "FFTW not found: bench_fourier runs without the reference transform")
endif()
