# Debian's gemmi-dev (gemmi's header-only C++ library) as the peer that the structure
# factors of reflection lists are measured against; without it the benchmark builds and
# runs on its own.
find_path(ORVL_GEMMI_INCLUDE_DIR gemmi/sfcalc.hpp)
if(ORVL_GEMMI_INCLUDE_DIR)
  target_include_directories(${name} SYSTEM PRIVATE ${ORVL_GEMMI_INCLUDE_DIR})
  target_compile_definitions(${name} PRIVATE ORVL_HAVE_GEMMI=1)
else()
  message(STATUS "gemmi not found: ${name} runs without the gemmi peer")
endif()
