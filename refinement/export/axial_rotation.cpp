// axial_rotation.cpp
// Text of a symmetry operator acting on the components of a magnetic moment.
#include "refinement/export/axial_rotation.hpp"

#include "library/numerics/geometry_3d.hpp"

namespace ks {

std::string AXIAL_ROTATION(const orvl::Sym_Op_Type& op, std::int32_t p, std::size_t length) {
  const std::int32_t s = orvl::Determ_3x3I(op.Rotation) < 0 ? -p : p;
  orvl::Int_Matrix_3x3 w{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) w[i][j] = s * op.Rotation[i][j];
  std::string text;
  orvl::Sym_Op_To_Text(w, orvl::Real_Vector_3{}, text, length);
  const std::size_t used = text.find_last_not_of(' ');
  for (std::size_t i = 0; used != std::string::npos && i <= used; ++i) {
    if (text[i] == 'x') text[i] = 'u';
    else if (text[i] == 'y') text[i] = 'v';
    else if (text[i] == 'z') text[i] = 'w';
  }
  return text;
}

}  // namespace ks
