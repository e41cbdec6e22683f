# The dsyrk floor of the single-crystal pass: the BLAS of the normal-equation benchmark.
include(${CMAKE_CURRENT_SOURCE_DIR}/bench_normal_equations.cmake)
