// mode_moments.cpp
// What the moment update of a magnetic phase takes from the symmetry modes of the run: the
// positions of its magnetic atoms from a displacive-mode phase linked to it by name.
#include <algorithm>
#include <string>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/structure_factors/mode_structure_factors.hpp"

namespace ks {

namespace {

std::int32_t Atoms_Before(const Run_Type& run, std::int32_t phase) {
  std::int32_t n = 0;
  for (std::int32_t k = 1; k < phase; ++k) n += std::max(run.Store.NATM(k), 0);
  return n;
}

/// The first symmetry-mode phase before `phase` whose name holds "magph" and its own
/// number (with the blank after a one-digit number); 0 when none does.
std::int32_t Linked_Mode_Phase(const Run_Type& run, std::int32_t phase) {
  for (std::int32_t i = 1; i < phase && i <= NPHT; ++i) {
    const Phase_Data_Type& d = run.Store.Phase_Data_Set(i);
    if (Model_Of(d.Items.Jbt) != Phase_Kind::Symmetry_Modes) continue;
    const std::string key = orvl::Pad_Text("magph" + std::to_string(i), 14).substr(0, 7);
    if (orvl::Pad_Text(d.Name, 164).find(key) != std::string::npos) return i;
  }
  return 0;
}

}  // namespace

void LINK_MODE_POSITIONS(Run_Type& run, std::int32_t phase) {
  if (phase < 1 || phase > NPHT) return;
  const std::int32_t linked = Linked_Mode_Phase(run, phase);
  if (linked == 0) return;
  const std::int32_t off_l = Atoms_Before(run, linked), nat_l = std::max(run.Store.NATM(linked), 0);
  const std::int32_t off = Atoms_Before(run, phase), nat = std::max(run.Store.NATM(phase), 0);
  if (off_l + nat_l > NATS || off + nat > NATS) return;
  Mode_Geometry_Type g;
  Build_Mode_Positions(run, linked, off_l, nat_l, false, g);
  for (std::int32_t a = off + 1; a <= off + nat; ++a) {
    const std::int32_t t = run.Store.Atom_Data_Set(a).Items.N_t;
    if (t != 1 && t != 3) continue;
    const std::string& label = run.Store.Atom_Data_Set(a).Label;
    for (std::int32_t m = 0; m < nat_l; ++m) {
      if (!Same_Mode_Label(run.Store.Atom_Data_Set(off_l + m + 1).Label, label)) continue;
      for (std::int32_t w = 0; w < 3; ++w)
        run.Store.ATOM_PARAMS(a, Atom_Slot::X + w).Value = g.XYZ[static_cast<std::size_t>(m)][static_cast<std::size_t>(w)];
      break;
    }
  }
}

}  // namespace ks
