// mode_moments.cpp
// What the moment update of a magnetic phase takes from the symmetry modes of the run: the
// positions of its magnetic atoms from a displacive-mode phase linked to it by name, and for
// a phase described by magnetic modes (Jbt = -6) the moments built from its magnetic
// amplitudes and the occupancies from its occupational ones, with their listing.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/modes_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/structure_factors/mode_structure_factors.hpp"

namespace ks {

namespace {

std::int32_t Atoms_Before(const Model_Type& model, std::int32_t phase) {
  std::int32_t n = 0;
  for (std::int32_t k = 1; k < phase; ++k) n += std::max(model.NATM(k), 0);
  return n;
}

/// The first symmetry-mode phase before `phase` whose name holds "magph" and its own
/// number (with the blank after a one-digit number); 0 when none does.
std::int32_t Linked_Mode_Phase(const Model_Type& model, std::int32_t phase) {
  for (std::int32_t i = 1; i < phase && i <= NPHT; ++i) {
    const Phase_Data_Type& d = model.Phase_Data_Set(i);
    if (Model_Of(d.Items.Jbt) != Phase_Kind::Symmetry_Modes) continue;
    const std::string key = orvl::Pad_Text("magph" + std::to_string(i), 14).substr(0, 7);
    if (orvl::Pad_Text(d.Name, 164).find(key) != std::string::npos) return i;
  }
  return 0;
}

/// Value, parameter number and multiplier of amplitude k (from 1, all kinds in one list).
struct Amp {
  float Value = 0.0f;
  std::int32_t Number = 0;
  float Mult = 0.0f;
};
Amp Amplitude_Of(const Model_Type& model, std::int32_t phase, std::int32_t k) {
  const Mode_Amplitude_Type a = Mode_Amplitude(model, phase, k);
  return {a.Value, a.Number, a.Mult};
}

float Variance_Of(const Lsq_Work_Type& lsq, std::int32_t k) {
  if (k < 1 || !lsq.RJAC.Allocated() || k > lsq.RJAC.Upper(0) || k > lsq.RJAC.Upper(1)) return 0.0f;
  return lsq.RJAC(k, k);
}

}  // namespace

bool MODE_MOMENTS_APPLY(const Model_Type& model, std::int32_t phase) {
  if (phase < 1 || phase > NPHT) return false;
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  return d.Items.Jbt == Phase_Kind::Magnetic_Symmetry_Modes && d.Mag_Mode_Flag;
}

float MODE_OCCUPANCY(const Model_Type& model, std::int32_t phase, std::int32_t atom) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  float o = model.ATOM_PARAMS(atom, Atom_Slot::Occ).Value;
  if (!d.Occ_Mode_Flag) return o;
  const std::int32_t first = std::max(d.Items.N_Modes, 0) + std::max(d.Items.N_Mag_Modes, 0);
  const std::string& label = model.Atom_Data_Set(atom).Label;
  for (const O_Mode_Line_Type& l : d.O_MODES)
    if (l.Nm >= 1 && l.Nm <= d.N_Occ_Modes && Same_Mode_Label(l.Atm, label))
      o += l.Coeff * Amplitude_Of(model, phase, first + l.Nm).Value;
  return o;
}

void MODE_MOMENT_HEADERS(bool listed, bool final) {
  const char* title = " => Magnetic Moment Components and Standard Deviations";
  const char* columns = " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM";
  if (listed) orvl::Unit_Write(Out_Unit, "(/,/,A,/,/,A)", title, columns);
  if (final) orvl::Unit_Write(Sum_Unit, "(/,A,/,/,A,/)", title, columns);
}

void MODE_MOMENT_ATOM(const Model_Type& model, const Lsq_Work_Type& lsq, Results_State_Type& results,
                      std::int32_t phase, std::int32_t atom, std::size_t j, bool listed, bool final) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const orvl::Cell_Type& cell = d.Cell;
  const std::int32_t first = std::max(d.Items.N_Modes, 0);
  const std::string& label = model.Atom_Data_Set(atom).Label;
  std::array<float, 3> M{}, V{};
  for (std::int32_t w = 0; w < 3; ++w) M[static_cast<std::size_t>(w)] = model.ATOM_PARAMS(atom, 6 + w).Value;
  for (const V_Mode_Line_Type& l : d.M_MODES) {
    if (l.Nm < 1 || l.Nm > d.Items.N_Mag_Modes || !Same_Mode_Label(l.Atm, label)) continue;
    const Amp A = Amplitude_Of(model, phase, first + l.Nm);
    const std::array<float, 3> p{l.Vx, l.Vy, l.Vz};
    for (std::size_t w = 0; w < 3; ++w) {
      const float c = p[w] * l.Coeff * cell.Cell_Len[w];
      M[w] += A.Value * c;
      // The amplitude moves by its multiplier times the parameter's shift.
      if (A.Number != 0) V[w] += A.Mult * A.Mult * Variance_Of(lsq, A.Number) * c * c;
    }
  }
  std::array<float, 3> s{};
  for (std::size_t w = 0; w < 3; ++w) s[w] = std::sqrt(std::fabs(V[w]));
  // Column k of Cr_Orth_cel over the length of axis k: the Cartesian unit vector of axis k.
  const auto unit = [&](std::size_t i, std::size_t k) {
    return cell.Cell_Len[k] != 0.0f ? cell.Cr_Orth_cel[i][k] / cell.Cell_Len[k] : 0.0f;
  };
  std::array<float, 3> mc{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k) mc[i] += unit(i, k) * M[k];
  const float mod = std::sqrt(mc[0] * mc[0] + mc[1] * mc[1] + mc[2] * mc[2]);
  // The deviation of the modulus from those of the components (independent, as the
  // amplitudes are taken), through dM/dM_k = (Mcart . e_k) / M; for a moment of 0 the
  // limit of a unit direction along each axis.
  float smod = 0.0f;
  for (std::size_t k = 0; k < 3; ++k) {
    float g = 1.0f;
    if (mod > 1.0e-12f) g = (mc[0] * unit(0, k) + mc[1] * unit(1, k) + mc[2] * unit(2, k)) / mod;
    smod += g * g * s[k] * s[k];
  }
  smod = std::sqrt(smod);
  const auto t = static_cast<std::size_t>(phase - 1);
  if (j < results.MOM_AXES[t].size()) {
    results.MOM_AXES[t][j] = M;
    results.SMOM_AXES[t][j] = s;
    results.MOM_OCC[t][j] = MODE_OCCUPANCY(model, phase, atom);
  }
  const char* format = "(1X,A,2X,3(2F8.4,1X),2(F8.4,1X))";
  const std::string name = orvl::Pad_Text(label, 6);
  if (listed) orvl::Unit_Write(Out_Unit, format, name, M[0], s[0], M[1], s[1], M[2], s[2], mod, smod);
  if (final) orvl::Unit_Write(Sum_Unit, format, name, M[0], s[0], M[1], s[1], M[2], s[2], mod, smod);
}

void LINK_MODE_POSITIONS(Model_Type& model, std::int32_t phase) {
  if (phase < 1 || phase > NPHT) return;
  const std::int32_t linked = Linked_Mode_Phase(model, phase);
  if (linked == 0) return;
  const std::int32_t off_l = Atoms_Before(model, linked), nat_l = std::max(model.NATM(linked), 0);
  const std::int32_t off = Atoms_Before(model, phase), nat = std::max(model.NATM(phase), 0);
  if (off_l + nat_l > NATS || off + nat > NATS) return;
  Mode_Geometry_Type g;
  Build_Mode_Positions(model, linked, off_l, nat_l, false, g);
  for (std::int32_t a = off + 1; a <= off + nat; ++a) {
    const std::int32_t t = model.Atom_Data_Set(a).Items.N_t;
    if (t != 1 && t != 3) continue;
    const std::string& label = model.Atom_Data_Set(a).Label;
    for (std::int32_t m = 0; m < nat_l; ++m) {
      if (!Same_Mode_Label(model.Atom_Data_Set(off_l + m + 1).Label, label)) continue;
      for (std::int32_t w = 0; w < 3; ++w)
        model.ATOM_PARAMS(a, Atom_Slot::X + w).Value = g.XYZ[static_cast<std::size_t>(m)][static_cast<std::size_t>(w)];
      break;
    }
  }
}

}  // namespace ks
