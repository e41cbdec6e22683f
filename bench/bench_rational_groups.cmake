include(${CMAKE_CURRENT_SOURCE_DIR}/bench_cctbx.cmake)
# The generators of the 230 standard groups come from the pinned reference file.
target_compile_definitions(${name} PRIVATE
  ORVL_RATIONAL_GROUP_GENERATORS="${PROJECT_SOURCE_DIR}/refinement/superspace/tests/data/space_group_closure.txt")
