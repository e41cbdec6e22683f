target_link_libraries(${name} PRIVATE mv_mirandel kit_pg kit_headless)
