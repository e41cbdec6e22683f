# The bundled examples are read from the source tree; the BLAS dsyrk floor is optional,
# found as for the normal-equation benchmark.
target_compile_definitions(${name} PRIVATE ORVL_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
include(${CMAKE_CURRENT_SOURCE_DIR}/bench_normal_equations.cmake)
