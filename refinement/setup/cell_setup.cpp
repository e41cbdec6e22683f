// cell_setup.cpp
// The cell of each phase in the run set-up: the cell-constraint line with the metric
// report of the first contributing pattern, the limits of refined cell parameters in
// metric form, and the multiple-cell transformation matrix.
#include "refinement/setup/cell_setup.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <utility>
#include <string>
#include <string_view>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/setup/local_axes.hpp"
#include "refinement/setup/profile_block.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {

constexpr std::int32_t First_Cell_Slot = Phase_Slot::Cell_a;
constexpr std::int32_t Last_Cell_Slot = Phase_Slot::Cell_gamma;

/// Species whose scattering density is described in a local Cartesian frame.
bool Has_Local_Frame(std::string_view species) {
  const std::string s = orvl::Pad_Text(species, 4);
  return s == "MULT" || s == "DIPO" || s == "QUAD" || s == "HXAP" || s == "DISP";
}

std::int32_t First_Atom_Of(const Model_Type& model, std::int32_t phase) {
  std::int32_t base = 0;
  for (std::int32_t p = 1; p < phase; ++p) base += model.NATM(p);
  return base;
}

/// The rotation matrices to local axes of the phase's multipolar atoms; stops at the
/// first atom whose frame cannot be given.
void Local_Axes_Lines(const Model_Type& model, Read_State_Type& read_state, std::int32_t phase) {
  const std::int32_t base = First_Atom_Of(model, phase);
  for (std::int32_t i = 1; i <= model.NATM(phase) && base + i <= NATS; ++i) {
    const Atom_Data_Type& a = model.Atom_Data_Set(base + i);
    if (!Has_Local_Frame(a.Typ)) continue;
    std::array<std::array<float, 3>, 3> m{};
    if (!LOCAL_AXES_OF_ATOM(model, read_state, phase, base + i, m)) return;
    Setup_List_Line(" ");
    Setup_List_Line(" => Rotation matrix to local cartesian axis for atom: " + orvl::Pad_Text(a.Label, 6) + "  " +
                    orvl::Pad_Text(a.Typ, 4));
    for (std::size_t j = 0; j < 3; ++j) Setup_List_Line(orvl::Fortran_Write("(3f12.4)", m[0][j], m[1][j], m[2][j]));
  }
}

/// The internal parameter of cell slot `slot` (6 to 11) computed from `cell`: the
/// coefficients of 1/d^2 = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k, that is
/// GR(1,1), GR(2,2), GR(3,3), 2 GR(2,3), 2 GR(1,3), 2 GR(1,2), the order in which the
/// store keeps them (the slot of alpha holds D).
float Metric_Coefficient(const orvl::Cell_Type& cell, std::int32_t slot) {
  const auto& g = cell.GR;
  switch (slot - First_Cell_Slot) {
    case 0:
      return g[0][0];
    case 1:
      return g[1][1];
    case 2:
      return g[2][2];
    case 3:
      return 2.0f * g[1][2];
    case 4:
      return 2.0f * g[0][2];
    default:
      return 2.0f * g[0][1];
  }
}

/// The limited parameter of entry k of ILI, or 0 when the entry is outside the store.
std::int32_t Limited_Parameter(const Limits_Type& limits, const Lsq_Work_Type& lsq, std::int32_t k) {
  const std::int32_t n = lsq.ILI(k);
  return n >= 1 && n <= limits.MaxPARAM ? n : 0;
}

bool Is_Length_Slot(std::int32_t slot) { return slot < First_Cell_Slot + 3; }

/// Calls `f(n, slot, first)` for every limited parameter n that is cell slot `slot` of the
/// phase in the pattern, `first` being the first cell slot that carries n. A parameter
/// tied to several slots limits the constant of its first slot and those of the same kind
/// (a tetragonal b with a, a rhombohedral beta and gamma with alpha); a slot of the other
/// kind (the gamma coefficient that follows a on hexagonal axes) keeps its cell constant.
template <class F>
void For_Limited_Cell_Slots(const Limits_Type& limits, const Model_Type& model, const Lsq_Work_Type& lsq, std::int32_t phase, std::int32_t pattern, F&& f) {
  const std::int32_t nre = std::min(model.RUN_ITEMS.Nre, static_cast<std::int32_t>(lsq.ILI.Size()));
  for (std::int32_t k = 1; k <= nre; ++k) {
    const std::int32_t n = Limited_Parameter(limits, lsq, k);
    if (n == 0) continue;
    std::int32_t first = 0;
    for (std::int32_t s = First_Cell_Slot; s <= Last_Cell_Slot; ++s) {
      if (model.PHASE_PARAMS(phase, s, pattern).Number != n) continue;
      if (first == 0) first = s;
      if (Is_Length_Slot(s) == Is_Length_Slot(first)) f(n, s, first);
    }
  }
}

/// Builds `cell` from a, b, c, alpha, beta, gamma; false when they admit no cell.
bool Cell_Of(const std::array<float, 6>& c, orvl::Cell_Type& cell) {
  orvl::Set_Cell_Metrics({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, "A");
  return !orvl::Cell_Error();
}

}  // namespace

void PROFILE_CELL_LISTING(const Model_Type& model, Read_State_Type& read_state, std::int32_t phase, std::int32_t pattern, bool first) {
  if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT) return;
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Setup_List_Line(" => Cell constraints according to Laue symmetry: " + orvl::Pad_Text(d.Space_Group.Laue_Class, 5));
  if (!first) return;
  if (orvl::Unit_Is_Connected(SETUP_LISTING_UNIT)) orvl::Write_Cell_Info(d.Cell, SETUP_LISTING_UNIT);
  Local_Axes_Lines(model, read_state, phase);
}

void CELL_LIMITS_TO_METRIC(const Limits_Type& limits, const Model_Type& model, Cycle_Setup_Type& cycle_setup,
                           Lsq_Work_Type& lsq, Read_State_Type& read_state, std::int32_t& flag) {
  flag = 0;
  const std::int32_t np = std::min(model.NPATTERNS, NPATT), nph = std::min(model.NPHASE, NPHT);
  // The limits as read, in cell constants: a parameter shared by a phase in several
  // patterns (or by several phases) is met more than once, and each time its cell must
  // be built from the limits read, not from limits already in metric form.
  std::map<std::int32_t, std::pair<float, float>> read;
  const std::int32_t nre = std::min(model.RUN_ITEMS.Nre, static_cast<std::int32_t>(lsq.ILI.Size()));
  for (std::int32_t k = 1; k <= nre; ++k)
    if (const std::int32_t n = Limited_Parameter(limits, lsq, k); n != 0)
      read.emplace(n, std::pair{lsq.VLIM1(n), lsq.VLIM2(n)});
  for (std::int32_t p = 1; p <= np; ++p) {
    if (model.Pattern_Data_Set(p).Items.PATTERN_REFINED == 0) continue;
    for (std::int32_t ph = 1; ph <= nph; ++ph) {
      std::array<float, 6> lower = model.Phase_Pattern_Data(ph, p).Pattern_Cell, upper = lower;
      bool found = false;
      For_Limited_Cell_Slots(limits, model, lsq, ph, p, [&](std::int32_t n, std::int32_t s, std::int32_t) {
        found = true;
        lower[static_cast<std::size_t>(s - First_Cell_Slot)] = read[n].first;
        upper[static_cast<std::size_t>(s - First_Cell_Slot)] = read[n].second;
      });
      // Only a phase with limited cell parameters in this pattern is converted and
      // recorded: a pattern without them must not overwrite the record of an earlier one.
      if (!found) continue;
      flag = -1;
      orvl::Cell_Type low_cell, high_cell;
      if (!Cell_Of(lower, low_cell) || !Cell_Of(upper, high_cell)) {
        Set_PCR_Error(read_state, orvl::Fortran_Write("(a,i3,a)", " => The cell limits of phase", ph,
                                          " give no cell: check the limits of its cell parameters"));
        return;
      }
      For_Limited_Cell_Slots(limits, model, lsq, ph, p, [&](std::int32_t n, std::int32_t s, std::int32_t first) {
        // The refined parameter is the coefficient of its first slot; the tied slots
        // follow it through their multipliers.
        if (s != first) return;
        const float from_upper = Metric_Coefficient(high_cell, s), from_lower = Metric_Coefficient(low_cell, s);
        // A longer edge gives a smaller coefficient, but a cross term may grow with its
        // angle: the pair is kept in order so that the lower limit stays below the upper.
        lsq.VLIM1(n) = std::min(from_upper, from_lower);
        lsq.VLIM2(n) = std::max(from_upper, from_lower);
      });
      for (std::int32_t c = 1; c <= 6; ++c) {
        cycle_setup.CELL_LIMITS(ph, c, 1) = lower[static_cast<std::size_t>(c - 1)];
        cycle_setup.CELL_LIMITS(ph, c, 2) = upper[static_cast<std::size_t>(c - 1)];
      }
    }
  }
}

void LIST_MULTIPLE_CELL_MATRIX(const Model_Type& model, std::int32_t phase) {
  if (phase < 1 || phase > NPHT) return;
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  if (!Uses_Multiple_Cell(d.Items.Jdi)) return;
  Setup_List_Line(" => Transformation Matrix for Multiple Cell coordinate calculations: ");
  Setup_List_Line(d.Items.Jdi == Phase_Geometry::Multiple_Cell
                      ? "    International Tables convention :   (a',b',c') = (a, b, c) . M "
                      : "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  ");
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& r = d.Cell_Transformation[i];
    Setup_List_Line(orvl::Fortran_Write("(3f8.1,f12.5)", r[0], r[1], r[2], d.Items.Origin_Shift[i]));
  }
}

}  // namespace ks
