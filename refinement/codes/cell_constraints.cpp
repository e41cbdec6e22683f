// cell_constraints.cpp
// The cell of a phase obeys its Laue class: lengths and angles fixed by the class are set,
// the codes of the six coefficients of 1/d^2 are tied or zeroed; and the symmetry
// constraints applied at the end of reading.
#include <string>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/dims/kestrane_params.hpp"

namespace ks {

namespace {

/// Unique axis of a monoclinic setting ("b1", "-c1", ...): its first letter after a "-".
char Unique_Axis(const std::string& setting) {
  std::string s = orvl::Adjust_Left(setting);
  if (!s.empty() && s[0] == '-') s.erase(0, 1);
  return s.empty() ? ' ' : s[0];
}

}  // namespace

void SET_CELL_CODES(std::int32_t phase, std::int32_t pattern) {
  Phase_Data_Type& ph = Phase_Data_Set(phase);
  auto& len = Working_Cell.Length;
  auto& ang = Working_Cell.Angle;
  auto code = [&](std::int32_t k) -> float& { return PHASE_PARAMS(phase, Phase_Slot::Cell + k, pattern).Code; };
  // k = 0..5 stand for A, B, C, D, E, F.
  auto zero = [&](std::initializer_list<std::int32_t> ks) {
    for (std::int32_t k : ks) code(k) = 0.0f;
  };
  switch (ph.Items.Laue) {
    case 2:
      switch (Unique_Axis(ph.Space_Group.Setting_Choice)) {
        case 'b': ang[0] = ang[2] = 90.0f; zero({3, 5}); break;
        case 'c': ang[0] = ang[1] = 90.0f; zero({3, 4}); break;
        case 'a': ang[1] = ang[2] = 90.0f; zero({4, 5}); break;
        default: break;
      }
      break;
    case 3:
      ang = {90.0f, 90.0f, 90.0f};
      zero({3, 4, 5});
      break;
    case 4:
    case 5:
      len[1] = len[0];
      ang = {90.0f, 90.0f, 90.0f};
      code(1) = code(0);
      zero({3, 4, 5});
      break;
    case 6:
    case 7:
      len[1] = len[2] = len[0];
      ang[1] = ang[2] = ang[0];
      code(1) = code(2) = code(0);
      code(4) = code(5) = code(3);
      break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      len[1] = len[0];
      ang = {90.0f, 90.0f, 120.0f};
      code(1) = code(0);
      zero({3, 4});
      code(5) = code(0);
      break;
    case 13:
    case 14:
      len[1] = len[2] = len[0];
      ang = {90.0f, 90.0f, 90.0f};
      code(1) = code(2) = code(0);
      zero({3, 4, 5});
      break;
    default:
      break;
  }
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics(len, ang, cell, "A");
  Working_Cell.Coefficient = {cell.GR[0][0], cell.GR[1][1], cell.GR[2][2],
                              2.0f * cell.GR[1][2], 2.0f * cell.GR[0][2], 2.0f * cell.GR[0][1]};
  if (!ph.Flag) {
    ph.Cell = cell;
    ph.Flag = true;
  }
}

void SymmetryConstraints() {
  // Phases with magnetic or superspace content are refused while they are read; the
  // codes of the other phases are left as read until the symmetry constraints are built.
}

}  // namespace ks
