// local_frames.cpp
// Local Cartesian frames of multipolar and orbital atoms.
#include "refinement/form_factors/local_frames.hpp"

#include <cmath>
#include <cstdlib>

#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace ks {
namespace {

/// Position of the atom labelled `label` (6 characters, exact), or false.
bool Position_Of(std::span<const std::string> labels, std::span<const std::array<float, 3>> positions,
                 const std::string& label, std::array<float, 3>& x) {
  // Both sides are padded to the same width, so trailing blanks do not matter. The first match
  // wins, and x stays untouched when there is none.
  const std::string want = orvl::Pad_Text(label, 6);
  for (std::size_t i = 0; i < labels.size() && i < positions.size(); ++i)
    if (orvl::Pad_Text(labels[i], 6) == want) {
      x = positions[i];
      return true;
    }
  return false;
}

/// Cr_Orth_cel (b - a), the Cartesian vector from a to b.
orvl::Real_Vector_3 Cartesian_Difference(const orvl::Cell_Type& cell, const std::array<float, 3>& a,
                                         const std::array<float, 3>& b) {
  // Fractional differences are multiplied by the rows of Cr_Orth_cel, so lengths and cross
  // products taken later are Cartesian.
  orvl::Real_Vector_3 v{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) v[i] += cell.Cr_Orth_cel[i][j] * (b[j] - a[j]);
  return v;
}

float Norm(const orvl::Real_Vector_3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

bool LOCAL_AXES_FROM_ATOMS(std::span<const std::string> labels, std::span<const std::array<float, 3>> positions,
                           const orvl::Cell_Type& cell, std::string_view info, orvl::Cell_Matrix& matrix,
                           std::vector<std::string>& warning) {
  matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  auto fail = [&] {
    warning.push_back("  => WARNING! The given atom information cannot be used for calculating the rotation matrix");
    warning.push_back("     The input line is:" + orvl::Trim_Text(info) + " -> The rotation matrix is fixed to be the unit matrix");
    matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    return false;
  };
  // Six words are needed, two axis numbers and four atom labels; words after the sixth are
  // ignored.
  std::vector<std::string> words(10);
  std::int32_t count = 0;
  orvl::Split_Words(info, words, count);
  if (count < 6) return fail();
  char* end = nullptr;
  const long v1 = std::strtol(words[0].c_str(), &end, 10);
  // The whole word must be a number, so "1x" fails here instead of being read as 1.
  if (*end != '\0') return fail();
  const long v2 = std::strtol(words[1].c_str(), &end, 10);
  if (*end != '\0' || v1 < 1 || v1 > 3 || v2 < 1 || v2 > 3 || v1 == v2) return fail();
  // The axis numbers add up to 6, so this is the one not named: V1 = 1 and V2 = 3 give 2.
  const long v3 = 6 - v1 - v2;
  std::array<std::array<float, 3>, 4> p{};
  for (std::size_t k = 0; k < 4; ++k)
    if (!Position_Of(labels, positions, words[k + 2], p[k])) return fail();
  orvl::Real_Vector_3 u = Cartesian_Difference(cell, p[0], p[1]);
  const orvl::Real_Vector_3 t = Cartesian_Difference(cell, p[2], p[3]);
  const float nu = Norm(u);
  // Tested before the division: atoms 1 and 2 at the same position define no direction.
  if (nu < 1.0e-7f) return fail();
  for (float& c : u) c /= nu;
  orvl::Real_Vector_3 w = orvl::Cross_ProductR(u, t);
  const float nw = Norm(w);
  // The cross product vanishes when atoms 3 and 4 coincide or when their vector is parallel to u,
  // and then no normal exists.
  if (nw < 1.0e-7f) return fail();
  for (float& c : w) c /= nw;
  // w and u are perpendicular unit vectors, so v has unit length without another normalisation.
  const orvl::Real_Vector_3 v = orvl::Cross_ProductR(w, u);
  // The axes are stored as columns, the first index being the Cartesian component. With V1 = 3 and
  // V2 = 1, u fills column 3, v column 1 and w column 2.
  for (std::size_t i = 0; i < 3; ++i) {
    matrix[i][static_cast<std::size_t>(v1 - 1)] = u[i];
    matrix[i][static_cast<std::size_t>(v2 - 1)] = v[i];
    matrix[i][static_cast<std::size_t>(v3 - 1)] = w[i];
  }
  return true;
}

bool LOCAL_FRAME_MATRIX(const Local_Frame_Type& frame, std::span<const std::string> labels,
                        std::span<const std::array<float, 3>> positions, const orvl::Cell_Type& cell,
                        orvl::Cell_Matrix& matrix, std::vector<std::string>& warning) {
  // Angle and Axis are not read for a frame from atoms, nor are labels, positions and warning used
  // for a rotation.
  if (frame.From_Atoms) return LOCAL_AXES_FROM_ATOMS(labels, positions, cell, frame.Info, matrix, warning);
  matrix = orvl::Rotation_Matrix_Axis({frame.Axis[0], frame.Axis[1], frame.Axis[2]}, -frame.Angle, &cell);
  return true;
}

}  // namespace ks
