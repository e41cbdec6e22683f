# The BLAS floor of the normal equations, found as for the refinement's benchmark.
include(${CMAKE_CURRENT_SOURCE_DIR}/bench_normal_equations.cmake)
