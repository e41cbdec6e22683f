# The image of the high-resolution powder instrument lives in obtaris's own code.
target_link_libraries(${name} PRIVATE obtaris_core)
