# The structure optimiser's cost per move is measured on its bundled example.
target_compile_definitions(${name} PRIVATE TAVRIN_EXAMPLE_DIR="${PROJECT_SOURCE_DIR}/examples/tavrin")
