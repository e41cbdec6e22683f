// mode_blocks.cpp
// The symmetry-mode blocks of a phase with |Jbt| = 6, after its atom list: the polarisation
// vectors, the magnetic basis vectors (Jbt = -6), the occupational basis functions, and the
// amplitudes of the three kinds with the switches of the structural ones, in the grammar
// that the reader takes back.
#include <algorithm>
#include <span>
#include <vector>

#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {

namespace {

void Vector_Records(Pcr_Lines_Type& out, const std::vector<V_Mode_Line_Type>& list) {
  for (const V_Mode_Line_Type& v : list)
    out.Write("(I4,2(2X,A),2X,3F10.6,F12.6)", v.Nm, orvl::Pad_Text(v.Atm, 6), orvl::Pad_Text(v.Irrep, 12), v.Vx,
              v.Vy, v.Vz, v.Coeff);
}

/// The A_MODES line: the count and the switches in the shortest form that reads back.
void Switch_Line(Pcr_Lines_Type& out, std::int32_t na, const std::vector<std::int32_t>& flags) {
  std::vector<std::int32_t> s(static_cast<std::size_t>(na), 0);
  for (std::int32_t k = 0; k < na && k < static_cast<std::int32_t>(flags.size()); ++k)
    s[static_cast<std::size_t>(k)] = flags[static_cast<std::size_t>(k)];
  const auto all = [&](auto pred) { return std::all_of(s.begin(), s.end(), pred); };
  const auto none = [&](auto pred) { return std::none_of(s.begin(), s.end(), pred); };
  const auto zero_or_one = [](std::int32_t v) { return v == 0 || v == 1; };
  const auto switch_value = [](std::int32_t v) { return v >= -1 && v <= 1; };
  if (na >= 1 && (s[0] == 2 || s[0] == -2)) {
    out.Write("(A,I4,4X,I2)", "A_MODES ", na, s[0]);
  } else if (na != 2 && all([](std::int32_t v) { return v == 1; })) {
    // (A count of 2 would read back as the switch 2 of the first amplitude.)
    out.Write("(A,I4,4X,I5)", "A_MODES ", na, na);
  } else if (all([](std::int32_t v) { return v == 0; })) {
    out.Write("(A,I4,4X,I5)", "A_MODES ", na, -na);
  } else if (all(switch_value) && !none(zero_or_one)) {
    // Switches of -1 stay in this form too: the reader takes them as they stand.
    // (as many fields as the reader takes: one per amplitude, up to 830)
    out.Write("(A,I4,4X,830I2)", "A_MODES ", na, std::span<const std::int32_t>(s));
  } else if (none(zero_or_one)) {
    out.Write("(A,I4,4X,I2)", "A_MODES ", na, -3);
  } else {
    std::vector<std::int32_t> list{static_cast<std::int32_t>(std::count(s.begin(), s.end(), 1))};
    for (std::int32_t k = 1; k <= na; ++k) {
      const std::int32_t v = s[static_cast<std::size_t>(k - 1)];
      if (v >= 0) list.push_back(v == 1 ? k : v == 0 ? -k : 0);
    }
    out.Write("(A,I4,4X,831I5)", "A_MODES ", na, std::span<const std::int32_t>(list));
  }
}

/// Amplitudes first + 1 .. first + count: six blanks and the name, the value and its code.
void Amplitude_Lines(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t first, std::int32_t count,
                     const char* format) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  for (std::int32_t k = first + 1; k <= first + count; ++k) {
    const std::int32_t slot = Phase_Slot::Further + k;
    if (slot > MPAR) {
      out.Refuse("Writing more symmetry-mode amplitudes than the profile slots of a phase hold");
      return;
    }
    const Param_Slot_Type& s = model.PHASE_PARAMS(phase, slot, 1);
    out.Write(format, "      " + orvl::Pad_Text(d.Further_Names[static_cast<std::size_t>(slot - 1)], 14), s.Value,
              s.Code);
  }
}

}  // namespace

void WRITE_MODES(const Model_Type& model, Phase_Writing_Context_Type& c) {
  Pcr_Lines_Type& out = *c.Unit;
  const Phase_Data_Type& d = model.Phase_Data_Set(c.Phase);
  const Phase_Items_Type& it = d.Items;
  const bool magnetic = it.Jbt == Phase_Kind::Magnetic_Symmetry_Modes;
  const std::int32_t na = std::max(it.N_Modes, 0);
  const std::int32_t nma = std::max(it.N_Mag_Modes, 0);
  const std::int32_t noa = std::max(d.N_Occ_Modes, 0);
  out.Text("! Polarisation Vectors of Symmetry Modes for each atom ");
  out.Write("(A,I4)", "V_MODES ", static_cast<std::int32_t>(d.V_MODES.size()));
  out.Text("! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff");
  Vector_Records(out, d.V_MODES);
  if (magnetic) {
    out.Text("! Basis Vectors of Magnetic Symmetry Modes for each atom ");
    out.Write("(A,I4)", "M_MODES ", static_cast<std::int32_t>(d.M_MODES.size()));
    out.Text("! Nm  Atm     Irrep               Mx        My        Mz         Coeff");
    Vector_Records(out, d.M_MODES);
  }
  if (!d.O_MODES.empty()) {
    out.Text("! Basis functions of Occupational Symmetry Modes for each atom ");
    out.Write("(A,I4)", "O_MODES ", static_cast<std::int32_t>(d.O_MODES.size()));
    out.Text("! No  Atm     Irrep          Occ_funct");
    for (const O_Mode_Line_Type& o : d.O_MODES)
      out.Write("(I4,2(2X,A),2X,F10.6)", o.Nm, orvl::Pad_Text(o.Atm, 6), orvl::Pad_Text(o.Irrep, 12), o.Coeff);
  }
  out.Text("! Amplitudes of Symmetry Modes  ");
  Switch_Line(out, na, d.Amplitude_Flags);
  if (it.Modes_Limited != 0) out.Write("(A,F9.4)", "Max_Amplitude ", it.Max_Amplitude);
  Amplitude_Lines(model, out, c.Phase, 0, na, "(A,2F14.6)");
  if (magnetic) {
    out.Text("! Amplitudes of Magnetic Symmetry Modes  ");
    out.Write("(A,I4)", "MA_MODES ", nma);
    if (it.Mag_Modes_Limited != 0) out.Write("(A,F9.4)", "Max_Amplitude ", it.Mag_Max_Amplitude);
    Amplitude_Lines(model, out, c.Phase, na, nma, "(A,2F18.6)");
  }
  if (noa >= 1) {
    out.Text("! Amplitudes of Occupational Symmetry Modes ");
    out.Write("(A,I4)", "OA_MODES ", noa);
    out.Text("! No  Atm     Irrep               Occ_funct       ");
    Amplitude_Lines(model, out, c.Phase, na + nma, noa, "(A,2F14.6)");
  }
}

}  // namespace ks
