// Chunk 0 of the formatter's table of gfortran cases (see fortran_format_cases.hpp).
#include "fortran_format_cases.hpp"

#define FORTRAN_CASES_CHUNK 0

namespace orvl {

template <>
std::vector<Write_Case> Write_Cases_Chunk<0>() {
  return {
#include "fortran_format_cases.inc"
  };
}

}  // namespace orvl
