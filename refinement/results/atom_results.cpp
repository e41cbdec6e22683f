// atom_results.cpp
// Atoms of a phase after a cycle: new positions, isotropic thermal parameters, occupancies
// and anisotropic betas with their shifts and standard deviations in .out, .sum and the
// record file, and the principal axes of the displacement tensor of anisotropic atoms.
#include <cmath>
#include <cstdlib>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/layered_phase.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {


/// Standard deviations of positions, B and occupancies are listed below 1.
constexpr float Sigma_Cap = 0.999999f;

// Applies the solved shifts to the atoms of a phase and reports them. ATOM_RESULTS checks the
// phase, then sends each atom through ATOM_FIRST_BLOCK and, where Needs_Beta_Block asks for it,
// through Beta_Block; both move a parameter with Shift_Carrier before they list it. In the final
// listing Beta_Block also hands the betas of each atom to U_EIGEN_LIST, which leaves its tensor
// results in the shared U_EIGEN record. The small queries on offsets, phase kind and atom types
// decide which slots and blocks take part.
std::string Label_Of(Model_Type& model, std::int32_t atom) {
  return orvl::Pad_Text(model.Atom_Data_Set(atom).Label, 6);
}

/// Listing factors of x, y, z, B and occ: the cell length along the stacking axis of a
/// layered phase, 1 otherwise.
std::array<float, 5> Listing_Factors(const Model_Type& model, std::int32_t phase) {
  return Layer_Coordinate_Factors(model.Phase_Data_Set(phase));
}


void Write_Atom_Headers(std::int32_t phase, bool listed, bool final) {
  if (listed)
    orvl::Unit_Write(Out_Unit, "(A,/,/,3A,/)", " => New parameters, shifts, and standard deviations",
                     " Atom        x       dx      sx       y       dy      sy       ",
                     "z       dz      sz       B       dB      sB", "      occ.    docc.   socc.");
  if (final) {
    orvl::Unit_Write(Sum_Unit, "(/,A,/)", " ==> ATOM PARAMETERS:");
    orvl::Unit_Write(Sum_Unit, "(A)",
                     "  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult");
  }
  (void)phase;
}

}  // namespace

/// First block of one atom: slots 1 .. nslots take their shifts; the five listed ones are
/// written to .rpa, .out and .sum.
void ATOM_FIRST_BLOCK(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                      std::int32_t phase, std::int32_t atom, std::int32_t nslots, std::int32_t& n, bool listed,
                      bool final, Recorded_Flags& recorded) {
  // Eight places match the largest nslots that ATOM_RESULTS passes. Slots that are not visited
  // keep 0, and the listings below use the first five.
  std::array<float, 8> shift{}, sigma{};
  for (std::int32_t s = 1; s <= nslots; ++s) {
    const Shift_Carrier_Type slot = Carrier_Of(model, codes, {Refined_Slot_Type::Table::Atom, atom, s});
    const Shift_Sigma_Type moved = Shift_Carrier(model, lsq, cycle, codes, slot, model.RUN_ITEMS.R_at, n, recorded);
    shift[s - 1] = moved.Shift;
    // The cap keeps the B and occupancy deviations within the I3 field of .sum: 0.999999 * 1000
    // truncates to 999, while a deviation of 1 would need four digits.
    sigma[s - 1] = moved.Sigma >= 1.0f ? Sigma_Cap : moved.Sigma;
  }
  // Reads the model at the time of the call, so the values written below are those left by the
  // Shift_Carrier loop.
  const auto v = [&](std::int32_t s) { return model.ATOM_PARAMS(atom, s).Value; };
  const auto& it = model.Atom_Data_Set(atom).Items;
  const std::string label = Label_Of(model, atom);
  if (final && Writes_Record_File(model.RUN_ITEMS.Rpa)) {
    // The record file takes the stored coordinates without the listing factors; .out and .sum show
    // them multiplied by f.
    orvl::Unit_Write(Rpa_Unit, "(A,A,5F10.5,2I3,I5)", "ATOM ", label, v(Atom_Slot::X), v(Atom_Slot::Y), v(Atom_Slot::Z),
                     v(Atom_Slot::Biso), v(Atom_Slot::Occ), it.In, it.Fin, it.Spc);
    orvl::Unit_Write(Rpa_Unit, "(A,5F10.5)", "SIGM     ", sigma[0], sigma[1], sigma[2], sigma[3], sigma[4]);
  }
  const auto f = Listing_Factors(model, phase);
  if (listed) {
    std::array<float, 15> t{};
    // Packs value, shift and deviation of each parameter side by side for the 5(3F8.5) layout: y
    // (q = 1) fills t[3] to t[5]. This needs x, y, z, B and occupancy to be slots 1 to 5 in that
    // order.
    for (std::size_t q = 0; q < 5; ++q) {
      t[3 * q] = v(static_cast<std::int32_t>(q) + 1) * f[q];
      t[3 * q + 1] = shift[q] * f[q];
      t[3 * q + 2] = sigma[q] * f[q];
    }
    orvl::Unit_Write(Out_Unit, "(TR1,A,TR2,5(3F8.5,TR1))", label, t);
  }
  // Deviations are printed as integers in units of the last decimal shown, hence the factor 100000
  // for F8.5 and 1000 for F6.3. With f = 1, a deviation of 0.001236 of x becomes 123.6 and is
  // written as 123.
  if (final)
    orvl::Unit_Write(Sum_Unit, "(TR1,A,TR1,3(F8.5,'(',I4,') '),2(F6.3,'(',I3,') '),I4)", label, v(Atom_Slot::X) * f[0],
                     Truncated_Sigma(sigma[0] * 100000.0f * f[0]), v(Atom_Slot::Y) * f[1],
                     Truncated_Sigma(sigma[1] * 100000.0f * f[1]), v(Atom_Slot::Z) * f[2],
                     Truncated_Sigma(sigma[2] * 100000.0f * f[2]), v(Atom_Slot::Biso), Truncated_Sigma(sigma[3] * 1000.0f),
                     v(Atom_Slot::Occ), Truncated_Sigma(sigma[4] * 1000.0f), it.Site_Mult);
}

namespace {

// The answer holds for the phase as a whole: one atom with N_t 2, 3, 5, 4 or -4 is enough, and
// Beta_Block then treats every atom of the phase. Without an active pattern there is no block.
bool Needs_Beta_Block(Model_Type& model, std::int32_t phase) {
  if (!Any_Pattern_Active(model)) return false;
  const std::int32_t code = Extra_Parameter_Code(model, phase);
  if (code == 1 || code == 3 || code == 4) return true;
  if (!Phase_Is_Magnetic(model, phase)) return false;
  const std::int32_t o = Atom_Offset(model, phase);
  for (std::int32_t a = o + 1; a <= o + model.NATM(phase); ++a)
    if (model.Atom_Data_Set(a).Items.N_t == 3) return true;
  return false;
}

void Beta_Block(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                Results_State_Type& results, std::int32_t phase, std::int32_t& n, bool listed, bool final,
                Recorded_Flags& recorded) {
  if (listed)
    orvl::Unit_Write(Out_Unit, "(/,2A,/,2A)", " Atom         B11      DB11      SB11       B22      DB22",
                     "      SB22       B33      DB33      SB33", "              B12      DB12      ",
                     "SB12       B13      DB13      SB13       B23      DB23      SB23");
  if (final)
    orvl::Unit_Write(Sum_Unit, "(/,A,/,/,A,/,A,/)", " =>   Anisotropic Betas*1E04",
                     " Name        B11     B22     B33     B12     B13     B23  ",
                     "            sB11    sB22    sB33    sB12    sB13    sB23  ");
  const std::int32_t o = Atom_Offset(model, phase);
  // Shifts are applied in this loop whether or not anything is listed; the two flags only control
  // the output.
  for (std::int32_t a = o + 1; a <= o + model.NATM(phase); ++a) {
    std::array<float, 18> t{};
    std::array<float, 6> beta{}, sigma{};
    for (std::int32_t q = 0; q < 6; ++q) {
      const Shift_Carrier_Type slot = Carrier_Of(model, codes, {Refined_Slot_Type::Table::Atom, a, Atom_Slot::Beta11 + q});
      const Shift_Sigma_Type moved = Shift_Carrier(model, lsq, cycle, codes, slot, model.RUN_ITEMS.R_an, n, recorded);
      // Read after Shift_Carrier, so that the value listed is the one the call leaves. The order
      // of q is 11, 22, 33, 12, 13, 23, which U_EIGEN_LIST expects too.
      t[3 * q] = slot.Value;
      t[3 * q + 1] = moved.Shift;
      t[3 * q + 2] = moved.Sigma;
      // The .sum table shows betas times 10000, so 0.0012 appears as 12.0. The same scaled numbers
      // go to U_EIGEN_LIST, which divides the factor out again; changing the scale here means
      // changing it there.
      beta[q] = slot.Value * 10000.0f;
      sigma[q] = moved.Sigma * 10000.0f;
    }
    const std::string label = Label_Of(model, a);
    if (listed) orvl::Unit_Write(Out_Unit, "(TR1,A,9F10.6,/,TR7,9F10.6)", label, t);
    if (final) {
      orvl::Unit_Write(Sum_Unit, "(TR1,A,TR1,6F8.1,/,TR8,6F8.1)", label, beta, sigma);
      U_EIGEN_LIST(model, results, phase, beta);
    }
  }
}

}  // namespace

// Cuts towards zero, so 12.9 gives 12. Values of 2.0e9 and above in size are replaced first,
// because converting a float outside the integer range is undefined; a NaN fails the comparison as
// well and gives 2000000000.
std::int32_t Truncated_Sigma(float x) {
  if (!(std::fabs(x) < 2.0e9f)) return x < 0.0f ? -2000000000 : 2000000000;
  return static_cast<std::int32_t>(x);
}

// Atoms of all phases are numbered in one sequence, so the atoms of a phase are o + 1 to o +
// NATM(phase). With 3 atoms in phase 1 and 5 in phase 2, phase 3 has offset 8 and starts at atom
// 9.
std::int32_t Atom_Offset(Model_Type& model, std::int32_t phase) {
  std::int32_t o = 0;
  for (std::int32_t g = 1; g < phase && g <= NPHT; ++g) o += model.NATM(g);
  return o;
}

bool Phase_Has_Atoms(const Model_Type& model, std::int32_t phase) {
  return !Is_Profile_Matching(model.Phase_Data_Set(phase).Items.Jbt);
}

// Any one of three conditions is enough: a purely magnetic kind, a magnetic group, or the combined
// crystal and magnetic kind with a non-zero Mag.
bool Phase_Is_Magnetic(const Model_Type& model, std::int32_t phase) {
  const auto& it = model.Phase_Data_Set(phase).Items;
  const Phase_Kind kind = it.Jbt;
  return Is_Magnetic_Only(kind) || it.Magnetic_Group != 0 ||
         (Model_Of(kind) == Phase_Kind::Crystal_Magnetic && it.Mag != 0);
}

// Sums up the atom types of a phase in one code: 0 for neither group, 1 for betas only, 3 for form
// only and 4 for both. An atom with N_t 5 sets both flags, so it gives 4 by itself; atoms with N_t
// 2 and -4 together also give 4.
std::int32_t Extra_Parameter_Code(Model_Type& model, std::int32_t phase) {
  bool betas = false, form = false;
  const std::int32_t o = Atom_Offset(model, phase);
  for (std::int32_t a = o + 1; a <= o + model.NATM(phase) && a <= NATS; ++a) {
    const std::int32_t t = model.Atom_Data_Set(a).Items.N_t;
    if (t == 2 || t == 3 || t == 5) betas = true;
    if (std::abs(t) == 4 || t == 5) form = true;
  }
  if (betas && form) return 4;
  if (form) return 3;
  return betas ? 1 : 0;
}

bool Any_Pattern_Active(const Model_Type& model) {
  for (std::int32_t p = 1; p <= model.NPATTERNS && p <= NPATT; ++p)
    if (model.Pattern_Data_Set(p).Items.PATTERN_REFINED != 0) return true;
  return false;
}

void ATOM_RESULTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                  Results_State_Type& results, std::int32_t phase, std::int32_t& n_out_of_limits, bool listed,
                  bool final, Recorded_Flags& recorded) {
  if (phase < 1 || phase > NPHT || !Phase_Has_Atoms(model, phase)) return;
  // A phase whose atoms would run past the atom table is skipped as a whole, before any header is
  // written or any shift applied.
  if (Atom_Offset(model, phase) + model.NATM(phase) > NATS) return;
  const auto& ph = model.Phase_Data_Set(phase).Items;
  Write_Atom_Headers(phase, listed, final);
  const bool nuclear =
      !Phase_Is_Magnetic(model, phase) && Model_Of(ph.Jbt) != Phase_Kind::Crystal_Magnetic && Any_Pattern_Active(model);
  // For a nuclear phase slots 6 to 8 are shifted along with the five listed ones, although they do
  // not appear in the listings. Other phases stop at slot 5.
  const std::int32_t nslots = nuclear ? 8 : 5;
  const std::int32_t o = Atom_Offset(model, phase);
  for (std::int32_t a = o + 1; a <= o + model.NATM(phase); ++a)
    ATOM_FIRST_BLOCK(model, lsq, cycle, codes, phase, a, nslots, n_out_of_limits, listed, final, recorded);
  // Runs after the loop over the first block, so the isotropic table of the phase is complete
  // before the beta table starts. Both add to the same counter and share the recorded flags.
  if (Needs_Beta_Block(model, phase)) Beta_Block(model, lsq, cycle, codes, results, phase, n_out_of_limits, listed, final, recorded);
}

// Computes U = A * beta * transpose(A) / (2 pi^2), with A the matrix from cell to orthogonal axes,
// and diagonalises it. The betas must come in times 10000. For an orthogonal cell with a = 5 and
// beta11 = 0.01, the input 100 gives 100 * 0.05066 * 25 = 126.65, which the later division turns
// into 0.012665 A**2.
void U_EIGEN_LIST(const Model_Type& model, Results_State_Type& results, std::int32_t phase, const std::array<float, 6>& betas) {
  constexpr double Pi = 3.141592653589793;
  const float to_b = static_cast<float>(0.5 / Pi / Pi);
  U_Eigen_Type& r = results.U_EIGEN;
  // Clears what the previous atom left. The record is shared, so after a phase it holds the result
  // of its last atom.
  r = U_Eigen_Type{};
  orvl::Real_Matrix_3x3 b{};
  b[0][0] = betas[0] * to_b;
  b[1][1] = betas[1] * to_b;
  b[2][2] = betas[2] * to_b;
  b[0][1] = b[1][0] = betas[3] * to_b;
  b[0][2] = b[2][0] = betas[4] * to_b;
  b[1][2] = b[2][1] = betas[5] * to_b;
  const orvl::Real_Matrix_3x3& a = model.Phase_Data_Set(phase).Cell.Cr_Orth_cel;
  r.U = orvl::Multiply(orvl::Multiply(a, b), orvl::Transposed(a));
  orvl::Diagonalize_Sym_3x3(r.U, r.Values, r.Vectors);

  orvl::Unit_Write(Out_Unit, "(/,A)", "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
  for (std::size_t i = 0; i < 3; ++i) {
    // Takes out the factor 10000 of the betas. The eigenvectors do not depend on this scale, but
    // r.U itself keeps it.
    r.Values[i] /= 10000.0f;
    orvl::Unit_Write(Out_Unit, "(1(TR5,F10.5,A,3(TR1,F10.5)))", r.Values[i], "          ----", r.Vectors[0][i],
                     r.Vectors[1][i], r.Vectors[2][i]);
  }
  // Uequiv is the mean of the principal values of U (A**2), taken before they are turned
  // into r.m.s. displacements; a negative value stays in the mean.
  r.Uequiv = (r.Values[0] + r.Values[1] + r.Values[2]) / 3.0f;
  orvl::Real_Vector_3 rms{};
  for (std::size_t i = 0; i < 3; ++i) {
    // A negative principal value has no real root: its rms stays 0, the message is written once
    // for each such value, and Positive turns false, which ends the routine before the angle
    // table.
    if (r.Values[i] < 0.0f) {
      orvl::Unit_Write(Out_Unit, "(/,A)", "   -> Matrix U non-positive definite! ");
      r.Positive = false;
    } else {
      rms[i] = std::sqrt(r.Values[i]);
    }
  }
  orvl::Unit_Write(Out_Unit, "(/,A,F8.4)", "    Isotropic temperature factor Uequiv(A**2): ", r.Uequiv);
  // The factor is 8 pi^2, about 78.957, so a Uequiv of 0.01 is listed as a Bequiv of 0.7896.
  orvl::Unit_Write(Out_Unit, "(A,F8.4,/)", "    Isotropic temperature factor Bequiv(A**2): ",
                   static_cast<float>(8.0 * 9.869604401089358) * r.Uequiv);
  if (!r.Positive) return;
  const auto& len = model.Phase_Data_Set(phase).Cell.Cell_Len;
  std::array<std::array<float, 3>, 3> angle{};
  for (std::size_t k = 0; k < 3; ++k)
    for (std::size_t j = 0; j < 3; ++j) {
      float c = 0.0f;
      // Column j of A divided by the cell length is the unit vector along cell axis j; its dot
      // product with eigenvector k is the cosine between them. A zero length contributes 0 instead
      // of dividing by zero.
      for (std::size_t i = 0; i < 3; ++i) c += (len[j] != 0.0f ? a[i][j] / len[j] : 0.0f) * r.Vectors[i][k];
      // Rounding can push the cosine of nearly parallel axes slightly past 1, which lies outside
      // the domain of the arc cosine.
      if (std::fabs(c) > 1.0f) c = c > 0.0f ? 1.0f : -1.0f;
      r.Cosines[k][j] = c;
      angle[k][j] = orvl::Acos_Deg_sp(c);
    }
  orvl::Unit_Write(Out_Unit, "(A)", "     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
  for (std::size_t k = 0; k < 3; ++k)
    orvl::Unit_Write(Out_Unit, "(1(TR5,F10.5,A,3(TR1,F10.3)))", rms[k], "          ----", angle[k][0], angle[k][1],
                     angle[k][2]);
  orvl::Unit_Write(Out_Unit, "(A)", " ");
}

}  // namespace ks
