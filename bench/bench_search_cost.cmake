include(${CMAKE_CURRENT_SOURCE_DIR}/bench_cctbx.cmake)
