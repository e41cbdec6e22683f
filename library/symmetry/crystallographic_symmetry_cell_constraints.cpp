// crystallographic_symmetry_cell_constraints.cpp
// The cell parameters a crystal system leaves free and the values it fixes, for the
// programs that let the user move a cell's parameters within its system.
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

int32_t Crystal_System_Index(std::string_view system) {
  const std::string t = Strip_Text(system);
  for (std::size_t i = 0; i < Crystal_System_Texts.size(); ++i)
    if (t == Crystal_System_Texts[i]) return static_cast<int32_t>(i);
  return -1;
}

std::array<bool, 6> Free_Cell_Parameters(std::string_view system) {
  static constexpr std::array<std::array<bool, 6>, 7> free{{
      {true, true, true, true, true, true},       // Triclinic
      {true, true, true, false, true, false},     // Monoclinic
      {true, true, true, false, false, false},    // Orthorhombic
      {true, false, true, false, false, false},   // Tetragonal
      {true, false, true, false, false, false},   // Trigonal
      {true, false, true, false, false, false},   // Hexagonal
      {true, false, false, false, false, false},  // Cubic
  }};
  const int32_t s = Crystal_System_Index(system);
  return s < 0 ? std::array<bool, 6>{} : free[static_cast<std::size_t>(s)];
}

void Impose_Cell_Constraints(std::string_view system, std::array<float, 6>& c) {
  const int32_t s = Crystal_System_Index(system);
  if (s < 1) return;
  c[3] = c[5] = 90.0f;
  if (s >= 2) c[4] = 90.0f;
  if (s >= 3) c[1] = c[0];
  if (s == 4 || s == 5) c[5] = 120.0f;
  if (s == 6) c[2] = c[0];
}

}  // namespace orvl
