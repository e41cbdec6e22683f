# cminpack's lmder (libcminpack-dev) as the peer of the library's Levenberg-Marquardt
# driver; the benchmark builds without it when it is missing.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ORVL_BENCH_CMINPACK QUIET IMPORTED_TARGET cminpack)
endif()
if(ORVL_BENCH_CMINPACK_FOUND)
  target_link_libraries(${name} PRIVATE PkgConfig::ORVL_BENCH_CMINPACK)
  target_compile_definitions(${name} PRIVATE ORVL_HAVE_CMINPACK=1)
else()
  message(STATUS "cminpack not found: bench_lsq runs without its peer")
endif()
