# The propagation-vector search is measured on its bundled example.
target_compile_definitions(${name} PRIVATE DUNVAREL_EXAMPLE_DIR="${PROJECT_SOURCE_DIR}/examples/dunvarel")
