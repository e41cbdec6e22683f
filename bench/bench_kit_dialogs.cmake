# The kit's Qt backend, run offscreen; the benchmark is left out without it.
if(TARGET kit_qt)
  target_link_libraries(${name} PRIVATE kit_qt)
endif()
