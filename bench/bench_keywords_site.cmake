# The site-symmetry constraints against cctbx's site_symmetry (libcctbx-dev), over the
# Wyckoff positions pinned for the tests of refinement/codes.
include(${CMAKE_CURRENT_SOURCE_DIR}/bench_cctbx.cmake)
target_compile_definitions(${name} PRIVATE ORVL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
