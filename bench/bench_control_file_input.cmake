# The seeds of the control-file fuzz target are read from the source tree.
target_compile_definitions(${name} PRIVATE ORVL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
