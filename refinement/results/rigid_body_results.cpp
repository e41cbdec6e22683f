// rigid_body_results.cpp
// Atoms of a rigid-body phase after a cycle: positions, thermal parameters and occupancies
// as for other atoms, then the orientation angles, the internal coordinates, the group
// origin and its rotation angle, with their shifts and standard deviations in .out and .sum.
// Angles held in radians are listed in degrees.
#include <array>
#include <cstdint>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/layered_phase.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/cycle_results.hpp"

namespace ks {

namespace {

// Applies the cycle's shifts to the atoms of a rigid-body phase and lists the results. Shifting
// and printing are interleaved: each block first moves its slots through Move_Slot, then writes
// them only if .out or .sum is wanted, so the refinement does not depend on the print switches.
// Two passes run over the same atoms, slots 1 to 8 first and slots 9 to 15 second, each under its
// own headings. The out-of-limits counter and the recorded flags are passed through both, because
// several slots can carry one parameter. Stored values keep their own units; conversion to degrees
// touches only the printed copies.
constexpr float Degrees = 57.29577951308232f;

/// Value, shift and standard deviation of one slot after its shift.
struct Moved_Slot {
  float Value = 0.0f, Shift = 0.0f, Sigma = 0.0f;
};

// Moves one slot and returns what has to be printed. Each call applies the shift again, so a slot
// must pass through here once per cycle.
Moved_Slot Move_Slot(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                     std::int32_t atom, std::int32_t slot, float relax, std::int32_t& n, Recorded_Flags& recorded) {
  const Shift_Carrier_Type c = Carrier_Of(model, codes, {Refined_Slot_Type::Table::Atom, atom, slot});
  const Shift_Sigma_Type moved = Shift_Carrier(model, lsq, cycle, codes, c, relax, n, recorded);
  // The carrier refers to the stored number rather than to a copy, so reading c.Value after
  // Shift_Carrier gives the new value, already held inside its limits.
  return {c.Value, moved.Shift, moved.Sigma};
}

void Write_Headers(bool listed, bool final) {
  if (listed)
    orvl::Unit_Write(Out_Unit, "(A,/,/,2A,/,3A,/)", " => New parameters, shifts, and standard deviations",
                     " Atom        x1     dx1     sx1       y2     dy2     sy2       ",
                     "z3     dz3     sz3       b4     db4     sb4     o5     do5     so5",
                     "          Thet7     dP7     sT7     Phi8     dP8     sP8");
  // The .sum headings have no shift columns, as only values and standard deviations are written
  // there.
  if (!final) return;
  orvl::Unit_Write(Sum_Unit, "(/,A,/)", "   ==> ATOM PARAMETERS (Rigid Body description) :");
  orvl::Unit_Write(Sum_Unit, "(A)",
                   "  Name      x1      sx1     y2    sy2      z3    sz3     b4  sb4    o5   so5   Mult");
  orvl::Unit_Write(Sum_Unit, "(A)", "            Thet7   sT7    Phi8   sP8");
}

/// Slots 1 to 8 of one atom, with the line of its two orientation angles.
void First_Block(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                 std::int32_t phase, std::int32_t atom, std::int32_t& n, bool listed, bool final,
                 Recorded_Flags& recorded) {
  // This call comes first so that the atom's main line stands above the line of its angles, in the
  // order of the headings. The loop below goes on from slot 6.
  ATOM_FIRST_BLOCK(model, lsq, cycle, codes, phase, atom, 5, n, listed, final, recorded);
  std::array<Moved_Slot, 3> m{};
  // Slot 6 is shifted with the others although only m[1] and m[2], slots 7 and 8, are printed
  // below. Starting the loop at 7 would leave slot 6 unrefined.
  for (std::int32_t s = 6; s <= 8; ++s) m[static_cast<std::size_t>(s - 6)] = Move_Slot(model, lsq, cycle, codes, atom, s, model.RUN_ITEMS.R_at, n, recorded);
  const Moved_Slot &t = m[1], &p = m[2];
  // From level 1 of Vek the angles are held in radians and need the factor; below that they are
  // printed as they stand, with five decimals instead of three.
  const bool degrees = model.Atom_Data_Set(atom).Items.Vek >= 1;
  if (listed && Any_Pattern_Active(model)) {
    // One factor serves value, shift and sigma, because the conversion is linear: 0.5 rad is
    // printed as 28.648.
    const float f = degrees ? Degrees : 1.0f;
    orvl::Unit_Write(Out_Unit, degrees ? "(TR1,TR8,2(3F8.3,TR1))" : "(TR1,TR8,2(3F8.5,TR1))", t.Value * f, t.Shift * f,
                     t.Sigma * f, p.Value * f, p.Shift * f, p.Sigma * f);
  }
  if (!final) return;
  // The sigma in brackets counts units of the last printed decimal, so its factor must match the
  // format. Three decimals of a degree need 57.29578 * 1000: a sigma of 0.001 rad becomes about
  // 57, that is 0.057 degrees. Five decimals without conversion need 100000.
  if (degrees)
    orvl::Unit_Write(Sum_Unit, "(A,2(F8.3,A,I4,A))", std::string(8, ' '), t.Value * Degrees, "(",
                     Truncated_Sigma(t.Sigma * 57295.77951308232f), ") ", p.Value * Degrees, "(",
                     Truncated_Sigma(p.Sigma * 57295.77951308232f), ") ");
  else
    orvl::Unit_Write(Sum_Unit, "(A,2(F8.5,A,I4,A))", std::string(8, ' '), t.Value, "(",
                     Truncated_Sigma(t.Sigma * 100000.0f), ") ", p.Value, "(", Truncated_Sigma(p.Sigma * 100000.0f), ") ");
}

// The .out headings give value, shift and sigma for each quantity, the .sum headings values and
// sigmas only. The numbers in the names are the slot numbers.
void Write_Internal_Headers(bool listed, bool final) {
  if (listed)
    orvl::Unit_Write(Out_Unit, "(/,2A,/,2A,/,A,/)", " Atom        r9       dr9       sr9",
                     "     the10      dt10      st10     phi11      dP11      sP11",
                     "           Xo12      dX12      sX12      Yo13      dY13      sY13", "      Zo14      dZ14      sZ14",
                     "          Chi15      dC15      sC15");
  if (final)
    orvl::Unit_Write(Sum_Unit, "(/,A,/,/,A,/,A,/)",
                     " =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):",
                     " Name     r9     the10     phi11      Xo12      Yo13      Zo14     Chi15",
                     "         sr9      sr10      sp11      sX12      sY13      sZ14      sC15");
}

/// Slots 9 to 15 of one atom: internal coordinates, origin and rotation angle of its group.
void Internal_Block(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                    std::int32_t phase, std::int32_t atom, std::int32_t& n, bool listed, bool final,
                    Recorded_Flags& recorded) {
  std::array<Moved_Slot, 7> m{};
  // These slots use the relaxation factor R_an, while slots 6 to 8 use R_at. All seven are moved
  // before any early return.
  for (std::int32_t s = 9; s <= 15; ++s) m[static_cast<std::size_t>(s - 9)] = Move_Slot(model, lsq, cycle, codes, atom, s, model.RUN_ITEMS.R_an, n, recorded);
  const auto& it = model.Atom_Data_Set(atom).Items;
  const bool degrees = it.Vek >= 1;
  const auto f = Layer_Coordinate_Factors(model.Phase_Data_Set(phase));
  // The factor of each of the seven quantities: angles in degrees by the description type,
  // the origin along the stacking axis of a layered phase.
  std::array<float, 7> k{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  // Index q stands for slot q + 9, so k[1] is slot 10, k[2] slot 11 and k[6] slot 15. Slot 9 keeps
  // the factor 1.
  if (degrees) {
    // Mag decides which internal coordinates are angles. With 0 or 3 both slots 10 and 11 are
    // converted, with 2 only slot 10, and with 1 neither, as their numbers are then not angles.
    if (it.Mag != 1) k[1] = Degrees;
    if (it.Mag == 0 || it.Mag == 3) k[2] = Degrees;
    k[6] = Degrees;
  }
  const std::string label = orvl::Pad_Text(model.Atom_Data_Set(atom).Label, 6);
  if (listed) {
    // Seven quantities with three numbers each, laid out as value, shift, sigma: quantity 2 fills
    // t[6] to t[8].
    std::array<float, 21> t{};
    for (std::size_t q = 0; q < 7; ++q) {
      const float g = q >= 3 && q <= 5 ? (degrees ? f[q - 3] : 1.0f) : k[q];
      t[3 * q] = m[q].Value * g;
      t[3 * q + 1] = m[q].Shift * g;
      t[3 * q + 2] = m[q].Sigma * g;
    }
    // The array is consumed strictly in order, so the layout has to follow it: nine numbers for
    // slots 9 to 11, nine for the origin, three for slot 15. In the degrees layout F10.3 falls on
    // the angle columns. The output ends with the 21st number and the remaining descriptors stay
    // unused.
    orvl::Unit_Write(Out_Unit,
                     degrees ? "(TR1,A,3F10.6,6F10.3,/,TR7,9F10.6,/,TR7,3F10.3,6F10.6,/,TR7,9F10.6)"
                             : "(TR1,A,9F10.6,/,TR7,9F10.6,/,TR7,9F10.6,/,TR7,9F10.6)",
                     label, t);
  }
  if (!final) return;
  // Separate arrays for values and sigmas, since the shifts are dropped here and the two layouts
  // below order the numbers differently.
  std::array<float, 7> v{}, s{};
  for (std::size_t q = 0; q < 7; ++q) {
    const float g = q >= 3 && q <= 5 ? f[q - 3] : k[q];
    v[q] = m[q].Value * g;
    s[q] = m[q].Sigma * g;
  }
  // In degrees each value is followed by its sigma; otherwise the seven values come first and the
  // seven sigmas after them. Both layouts take 14 numbers.
  if (degrees)
    orvl::Unit_Write(Sum_Unit, "(TR1,A,2(TR1,F9.5),4(TR1,F9.3),/,TR7,6(TR1,F9.5),2(TR1,F9.3))", label, v[0], s[0], v[1],
                     s[1], v[2], s[2], v[3], s[3], v[4], s[4], v[5], s[5], v[6], s[6]);
  else
    orvl::Unit_Write(Sum_Unit, "(TR1,A,6(TR1,F9.5),/,TR7,8(TR1,F9.5))", label, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                     s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
}

}  // namespace

void RIGID_BODY_RESULTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                        std::int32_t phase, std::int32_t& n_out_of_limits, bool listed, bool final,
                        Recorded_Flags& recorded) {
  // Leaving here also means that no atom of the phase is shifted, not only that nothing is
  // printed.
  if (phase < 1 || phase > NPHT || !Phase_Has_Atoms(model, phase)) return;
  const std::int32_t o = Atom_Offset(model, phase);
  const std::int32_t nat = model.NATM(phase);
  // The atoms of the phase are o + 1 to o + nat: an offset of 10 with 3 atoms means 11, 12 and 13.
  // A range running past NATS is refused as a whole before the first shift.
  if (o + nat > NATS) return;
  Write_Headers(listed, final);
  // The order of the carriers matters. The first one met of a limited parameter fixes the shift
  // that the later ones follow, so changing the order of atoms or slots can change the result at a
  // limit.
  for (std::int32_t a = o + 1; a <= o + nat; ++a) First_Block(model, lsq, cycle, codes, phase, a, n_out_of_limits, listed, final, recorded);
  // Every rigid-body phase has the second line of its atoms (its extra-parameter level is at
  // least 1).
  const std::int32_t level = model.Phase_Data_Set(phase).Items.ATOM_LINE_LEVEL;
  // At other levels slots 9 to 15 are neither listed nor shifted.
  if (level != 1 && level != 3 && level != 4) return;
  Write_Internal_Headers(listed, final);
  for (std::int32_t a = o + 1; a <= o + nat; ++a) Internal_Block(model, lsq, cycle, codes, phase, a, n_out_of_limits, listed, final, recorded);
}

}  // namespace ks
