# gemmi's C++ CIF reader (Debian's gemmi-dev, header-only, with tao-pegtl-dev) as the
# reference the CIF reader is measured against; the benchmark builds without it when
# it is missing. It serves this benchmark only.
find_path(ORVL_GEMMI_INCLUDE_DIR gemmi/smcif.hpp)
find_path(ORVL_PEGTL_INCLUDE_DIR tao/pegtl.hpp)
if(ORVL_GEMMI_INCLUDE_DIR AND ORVL_PEGTL_INCLUDE_DIR)
  target_include_directories(${name} SYSTEM PRIVATE ${ORVL_GEMMI_INCLUDE_DIR} ${ORVL_PEGTL_INCLUDE_DIR})
  # The system stb_sprintf is not needed to read files: gemmi then formats with snprintf.
  target_compile_definitions(${name} PRIVATE ORVL_HAVE_GEMMI=1 USE_STD_SNPRINTF=1)
else()
  message(STATUS "gemmi not found: bench_cif runs without the reference reader")
endif()
target_compile_definitions(${name} PRIVATE ORVL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
