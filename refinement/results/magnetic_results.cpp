// magnetic_results.cpp
// The magnetic part of the cycle listing of a phase that is not a superspace phase: the
// populations of its magnetic domains, the moment parameters of its magnetic atoms with
// their shifts and standard deviations, the modulus of each moment and its deviation from
// the covariance of its components, the moment records of the record file, and the moments
// along the cell axes that the magnetization and the magnetic structure files read.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/magnetic_results.hpp"

namespace ks {

namespace {

using Vec3 = std::array<float, 3>;
// Degrees to radians, pi / 180. The angles in the parameter columns and in the cell are in
// degrees, so every sine and cosine below multiplies by it.
constexpr float Deg = 0.017453292519943295f;


/// Remainder modulo 360 with the sign of the value (370 gives 10, -370 gives -10).
float Mod360(float v) { return std::fmod(v, 360.0f); }

/// What one call needs of the phase.
struct Mag_Phase_Type {
  // Phases count from 1; the result tables are indexed by Phase - 1.
  std::int32_t Phase = 0;
  // The atoms of the phase are therefore First + 1 to First + Nat in the atom tables.
  std::int32_t First = 0;  ///< atoms of the phases before it
  std::int32_t Nat = 0;
  Phase_Kind Jbt = Phase_Kind::Crystal;
  Helix_Model Hel = Helix_Model::Plain;
  Symmetry_Input Isy = Symmetry_Input::Symbol;
  bool Spherical = false;
  bool Imaginary = false;  ///< the atoms carry imaginary components on second lines
  orvl::Cell_Type Cell{};
  /// cos alpha, cos beta, cos gamma of the first pattern that holds the phase; none when the
  /// phase is in no pattern.
  std::optional<Vec3> Cos;
};

// The order of the tests is a priority: a conical phase stays conical even with the Multi_Helix
// model, and a spherical phase with basis functions is described as spherical. The answer decides
// which headers and which atom writer MAG_WRITE uses.
Magnetic_Description Description_Of(const Mag_Phase_Type& p) {
  if (Model_Of(p.Jbt) == Phase_Kind::Conical) return Magnetic_Description::Conical;
  if (p.Hel == Helix_Model::Multi_Helix) return Magnetic_Description::Helical;
  if (p.Spherical) return Magnetic_Description::Spherical;
  if (p.Isy == Symmetry_Input::Basis_Functions) return Magnetic_Description::Basis;
  return Magnetic_Description::Cartesian;
}

/// The last moment column the update treats.
std::int32_t Last_Column(const Mag_Phase_Type& p) {
  // Conical phases and basis functions that are not in spherical form use three more columns, 13
  // to 15. Spherical phases with basis functions stop at 12.
  if (Model_Of(p.Jbt) == Phase_Kind::Conical || (!p.Spherical && p.Isy == Symmetry_Input::Basis_Functions)) return 15;
  return 12;
}

// The same test must be used for counting and for looping in MAG_WRITE, because the count sizes
// the arrays that the loop fills.
bool Carries_Moment(const Model_Type& model, std::int32_t atom) {
  const std::int32_t t = model.Atom_Data_Set(atom).Items.N_t;
  return t != 0 && t != 2;
}

// Gathers the phase data once so that the atom routines need no further lookups. The caller passes
// `spherical` in, since finding it may mean scanning the atoms.
Mag_Phase_Type Phase_Of(Model_Type& model, std::int32_t phase, bool spherical) {
  Mag_Phase_Type p;
  p.Phase = phase;
  p.First = Atom_Offset(model, phase);
  // A negative atom count is treated as no atoms, which keeps the loops and the range test in
  // MAG_WRITE valid.
  p.Nat = std::max(model.NATM(phase), 0);
  const auto& ph = model.Phase_Data_Set(phase);
  p.Jbt = ph.Items.Jbt;
  p.Isy = ph.Items.Isy;
  p.Hel = ph.Items.Hel;
  p.Spherical = spherical;
  // This decides whether Cartesian_Atom and Spherical_Atom write a second line from columns 9 to
  // 11. With basis functions that line is not written.
  p.Imaginary = Model_Of(p.Jbt) == Phase_Kind::Magnetic && p.Isy != Symmetry_Input::Basis_Functions;
  p.Cell = ph.Cell;
  for (std::int32_t q = 1; q <= std::min(model.NPATTERNS, NPATT); ++q) {
    // A pattern must be refined and must also receive a contribution from this phase before its
    // angles are considered.
    if (model.Pattern_Data_Set(q).Items.PATTERN_REFINED == 0) continue;
    if (model.Phase_Pattern_Data(phase, q).Items.Contribution == 0) continue;
    const auto& c = model.Phase_Pattern_Data(phase, q).Pattern_Cell;
    // The pattern angles are used only as a complete set. If one of them is zero or negative, all
    // three come from the cell of the phase, so the two sources are not mixed.
    const bool given = c[3] > 0.0f && c[4] > 0.0f && c[5] > 0.0f;
    const Vec3 ang = given ? Vec3{c[3], c[4], c[5]} : Vec3{p.Cell.Cell_Ang[0], p.Cell.Cell_Ang[1], p.Cell.Cell_Ang[2]};
    p.Cos = Vec3{std::cos(ang[0] * Deg), std::cos(ang[1] * Deg), std::cos(ang[2] * Deg)};
    break;
  }
  return p;
}

/// Shift, standard deviation, code and multiplier of the moment columns of one atom.
struct Column_Step_Type {
  // Indexed directly by parameter column, so 16 entries reach column 15 and entries 0 to 5 stay
  // zero. An uncoded column also keeps zeros, which then print as zero shift and sigma.
  std::array<float, 16> Shift{}, Sigma{}, Mult{};
  std::array<std::int32_t, 16> Code{};
};

/// The shared update of the moment columns 6 .. last of one atom, with the corrections of
/// its description.
Column_Step_Type Update_Columns(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                                const Mag_Phase_Type& p, std::int32_t atom, std::int32_t& n, Recorded_Flags& recorded) {
  Column_Step_Type w;
  auto v = [&](std::int32_t c) -> float& { return model.ATOM_PARAMS(atom, c).Value; };
  // Multi_Helix is tested before Last_Column, so such a phase stops at column 12 even where
  // Last_Column would give 15.
  const std::int32_t last = p.Hel == Helix_Model::Multi_Helix ? 12 : Last_Column(p);
  for (std::int32_t c = Atom_Slot::Moment_1; c <= last; ++c) {
    const Shift_Carrier_Type slot = Carrier_Of(model, codes, {Refined_Slot_Type::Table::Atom, atom, c});
    // Number 0 marks a column without a code. It is skipped entirely, so the corrections below run
    // only when some column of the atom has a code.
    if (slot.Number == 0) continue;
    const auto i = static_cast<std::size_t>(c);
    w.Code[i] = slot.Number;
    w.Mult[i] = slot.Multiplier;
    const Shift_Sigma_Type s = Quantity_Shift(lsq, slot.Number, slot.Multiplier, model.RUN_ITEMS.R_at);
    w.Shift[i] = s.Shift;
    w.Sigma[i] = s.Sigma;
    Add_Quantity_Shift(model, lsq, cycle, codes, slot.Value, slot.Number, slot.Multiplier, s.Shift, n);
    // A reference, so the corrections below change the stored parameter itself and the value
    // recorded at the end of the loop is the corrected one.
    float& x = slot.Value;
    if (p.Hel == Helix_Model::Multi_Helix) {
      // Columns 6 and 7 are kept away from zero, whichever column is being updated. The
      // replacement is positive: -0.00003 becomes 0.0001.
      for (std::int32_t q : {6, 7})
        if (std::fabs(v(q)) < 1.0e-4f) v(q) = 1.0e-4f;
      if (c >= 8 && c <= 10) x = Mod360(x);
    } else {
      // For a spherical phase the listed columns are angles, wrapped to less than a full turn in
      // size. Columns 6 and 9 are moment sizes and must not be wrapped.
      if (p.Spherical && (c == 7 || c == 8 || c == 10 || c == 11 || c >= 13)) x = Mod360(x);
      // Column 6 may not vanish for negative job codes; a value of -0.0004 is replaced by 0.001,
      // losing its sign.
      if (Is_Negative(p.Jbt) && std::fabs(v(6)) < 0.001f) v(6) = 0.001f;
      if (p.Jbt == Phase_Kind::Conical) {
        if (c == 7 || c >= 9) x = Mod360(x);
      } else if (c == Atom_Slot::MagPh) {
        // Only the fractional part of the magnetic phase is kept, with its sign: 1.25 becomes 0.25
        // and -1.25 becomes -0.25. The conical branch comes first, so there column 12 is wrapped
        // as an angle instead.
        x -= std::trunc(x);
      }
    }
    // Recording comes after the wrapping and the lower limits, so that the recorded value agrees
    // with the model.
    Record_Carrier(lsq, codes, recorded, slot.Where, slot.Number, slot.Multiplier, x, s);
  }
  return w;
}

/// Perpendicular real and imaginary parts of a helix given by two Fourier vectors. A zero
/// denominator (or Theta of 0 or 180) leaves the imaginary part as it is.
void Perpendicular_Parts(Model_Type& model, const Mag_Phase_Type& p, std::int32_t atom, const Column_Step_Type& w) {
  // Cos is tested here because it is dereferenced just below; a phase in no pattern keeps its
  // parts unchanged.
  if (p.Hel != Helix_Model::Perpendicular || p.Isy == Symmetry_Input::Magnetic_Group || p.Isy == Symmetry_Input::Basis_Functions || !p.Cos) return;
  auto v = [&](std::int32_t c) -> float& { return model.ATOM_PARAMS(atom, c).Value; };
  const float ca = (*p.Cos)[0], cb = (*p.Cos)[1], cg = (*p.Cos)[2];
  // Solves M.I = 0 for the third imaginary component, with the cosines of the cell angles
  // accounting for oblique axes. With right angles, M = (1, 0, 2) and I = (4, 0, z) give z = -(1 *
  // 4) / 2 = -2. It runs only when column 8 has a code.
  if (p.Jbt == Phase_Kind::Magnetic && w.Code[8] != 0) {
    const float mx = v(6), my = v(7), mz = v(8), ix = v(9), iy = v(10);
    const float den = mx * cb + mz + my * ca;
    if (std::fabs(den) < 1.0e-12f) return;
    v(11) = -(mx * ix + my * iy + (mx * iy + my * ix) * cg + (ix * cb + iy * ca) * mz) / den;
  } else if (p.Jbt == Phase_Kind::Magnetic_Spherical && w.Code[7] != 0) {
    const float tr = v(8), ti = v(11);
    // When the two Theta values differ by more than 90 degrees, the imaginary vector takes the Phi
    // of the real one and a Theta 90 degrees larger, which is perpendicular by construction.
    if (std::fabs(tr - ti) > 90.0f) {
      v(10) = v(7);
      v(11) = tr + 90.0f;
      return;
    }
    const float sr = std::sin(tr * Deg), si = std::sin(ti * Deg);
    // Both sines are divisors in the next step, so a vector along the polar axis ends the
    // calculation here.
    if (std::fabs(sr) < 1.0e-6f || std::fabs(si) < 1.0e-6f) return;
    // Perpendicularity requires cos(dPhi) = -cot(Theta real) * cot(Theta imaginary). Two Theta
    // values of 60 degrees give -1/3, so Phi differs by about 109.47 degrees. With 30 degrees
    // twice the product is -3; the clamp makes it -1 and keeps acos defined, although the vectors
    // then cannot be exactly perpendicular.
    const float arg = std::clamp(-(std::cos(tr * Deg) / sr) * (std::cos(ti * Deg) / si), -1.0f, 1.0f);
    v(10) = v(7) + std::acos(arg) / Deg;
  }
}

/// Covariance of columns c0 .. c0 + 2 from the inverted normal matrix.
std::array<Vec3, 3> Covariance(const Lsq_Work_Type& lsq, const Column_Step_Type& w, std::int32_t c0) {
  std::array<Vec3, 3> V{};
  // While the matrix is not allocated the limit is 0, so positive codes are all passed over and
  // the covariance stays zero.
  const std::int32_t top = lsq.RJAC.Allocated() ? lsq.RJAC.Upper(0) : 0;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      const auto ci = static_cast<std::size_t>(c0) + i, cj = static_cast<std::size_t>(c0) + j;
      const std::int32_t ki = w.Code[ci], kj = w.Code[cj];
      if (ki == 0 || kj == 0 || ki > top || kj > top) continue;
      // Each column moves by its multiplier times the shared parameter, so an element scales with
      // both multipliers. Two columns on one code with multipliers 1 and -1 get a covariance of
      // minus the variance of that parameter.
      V[i][j] = w.Mult[ci] * w.Mult[cj] * lsq.RJAC(ki, kj);
    }
  return V;
}

// The variance of a quantity whose gradient is g, by linear error propagation: the double sum g V
// g. Rounding or an inconsistent matrix can make it negative, so the callers deal with the sign
// before taking a root.
float Quadratic(const Vec3& g, const std::array<Vec3, 3>& V) {
  float q = 0.0f;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) q += g[i] * g[j] * V[i][j];
  return q;
}

}  // namespace

// Components are in moment units along the cell axes, so each is divided by its axis length before
// the cell matrix is applied: 2 along an axis of length 5 enters as 0.4. An axis of zero length
// contributes nothing instead of dividing by zero.
Vec3 Cartesian_Of_Axes(const orvl::Cell_Type& cell, const Vec3& m) {
  Vec3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      r[i] += cell.Cr_Orth_cel[i][j] * (cell.Cell_Len[j] != 0.0f ? m[j] / cell.Cell_Len[j] : 0.0f);
  return r;
}

// The modulus comes from the Cartesian components, while its deviation is propagated on the cell
// axes, where the covariance is known. With right angles, m = (3, 0, 4) and a variance of 0.01 for
// each component without correlation, M is 5, the form is 9 * 0.01 + 16 * 0.01 = 0.25, and Sigma
// is 0.5 / 5 = 0.1.
Moment_Modulus_Type Moment_Modulus(const orvl::Cell_Type& cell, const Vec3& cos_angles, const Vec3& m,
                                   const std::array<Vec3, 3>& covariance) {
  Moment_Modulus_Type r;
  const Vec3 mc = Cartesian_Of_Axes(cell, m);
  r.M = std::sqrt(mc[0] * mc[0] + mc[1] * mc[1] + mc[2] * mc[2]);
  const float ca = cos_angles[0], cb = cos_angles[1], cg = cos_angles[2];
  // This is M times the gradient of the modulus, which is why the root of the form is divided by M
  // at the end.
  const Vec3 g{m[0] + m[1] * cg + m[2] * cb, m[0] * cg + m[1] + m[2] * ca, m[0] * cb + m[1] * ca + m[2]};
  float q = Quadratic(g, covariance);
  // The flag lets the caller report the problem, and the change of sign keeps the square root
  // real.
  if (q < 0.0f) {
    r.Negative_Form = true;
    q = -q;
  }
  // A vanishing moment has no defined gradient of its modulus, so its deviation is set to zero and
  // the division is avoided.
  r.Sigma = r.M < 1.0e-12f ? 0.0f : std::sqrt(q) / r.M;
  return r;
}

// Phi and Theta are in degrees, with Theta measured from the Cartesian z axis and Phi from x in
// the xy plane. The covariance must be in the order moment, Phi, Theta, as columns 6 to 8 or 9 to
// 11 supply it.
Spherical_Axes_Type Spherical_To_Axes(const orvl::Cell_Type& cell, float mom, float phi, float theta,
                                      const std::array<Vec3, 3>& covariance) {
  Spherical_Axes_Type r;
  const float sp = std::sin(phi * Deg), cp = std::cos(phi * Deg), st = std::sin(theta * Deg), ct = std::cos(theta * Deg);
  // Multiplying by the axis length returns moment units along each axis, the counterpart of the
  // division in Cartesian_Of_Axes. The conversion is linear, so the same function also converts
  // the derivatives.
  const auto to_axes = [&](const Vec3& c) {
    Vec3 a{};
    for (std::size_t i = 0; i < 3; ++i)
      a[i] = cell.Cell_Len[i] *
             (cell.Orth_Cr_cel[i][0] * c[0] + cell.Orth_Cr_cel[i][1] * c[1] + cell.Orth_Cr_cel[i][2] * c[2]);
    return a;
  };
  r.M = to_axes({mom * st * cp, mom * st * sp, mom * ct});
  // The factor Deg makes these derivatives per degree, matching a covariance that is in degrees.
  // Without it the angular part of the deviations would be about 57 times too large.
  const Vec3 dphi = to_axes({-mom * st * sp * Deg, mom * st * cp * Deg, 0.0f});
  const Vec3 dtheta = to_axes({mom * ct * cp * Deg, mom * ct * sp * Deg, -mom * st * Deg});
  for (std::size_t x = 0; x < 3; ++x) {
    // The components are proportional to the moment, so their derivative is the component divided
    // by the moment. For a zero moment that term is set to zero.
    const Vec3 J{std::fabs(mom) < 1.0e-12f ? 0.0f : r.M[x] / mom, dphi[x], dtheta[x]};
    // The absolute value keeps the root real if the form comes out negative; unlike
    // Moment_Modulus, nothing is reported.
    r.Sigma[x] = std::sqrt(std::fabs(Quadratic(J, covariance)));
  }
  return r;
}

namespace {

// Updates the populations that carry codes, closes their sum to 1, then writes them. The update
// runs whether or not anything is listed.
void Domain_Populations(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                        std::int32_t phase, std::int32_t& n, bool listed, bool final, Recorded_Flags& recorded) {
  const std::int32_t set = model.Phase_Data_Set(phase).Items.Magdom_Set;
  // Phases may have no domain set; a number outside the table ends the routine before the table is
  // touched.
  if (set < 1 || set > N_MAGDOM_RECORDS) return;
  Magdom_Record_Type& d = model.MAGDOM_PARAMS(set);
  // The limit of 24 matches the fixed length of the shift and sigma arrays below.
  const std::int32_t nd = std::clamp(d.N_Domains, 0, 24);
  if (nd < 1) return;
  std::array<std::array<float, 24>, 2> shift{}, sigma{};
  // Index l selects the row, 0 for the domains and 1 for their chiral partners, and k the domain
  // within it. Both rows are visited even when the record is not chiral.
  for (std::int32_t k = 0; k < nd; ++k)
    for (std::int32_t l = 0; l < 2; ++l) {
      const auto K = static_cast<std::size_t>(k), L = static_cast<std::size_t>(l);
      const Shift_Carrier_Type slot = Carrier_Of(model, codes, {Refined_Slot_Type::Table::Domain, set, l, k});
      if (slot.Number == 0) continue;
      const Shift_Sigma_Type s = Quantity_Shift(lsq, slot.Number, slot.Multiplier, model.RUN_ITEMS.R_pr);
      // The standard deviation of a population carries the sign of its multiplier.
      sigma[L][K] = slot.Multiplier < 0.0f ? -s.Sigma : s.Sigma;
      shift[L][K] = s.Shift;
      Add_Quantity_Shift(model, lsq, cycle, codes, slot.Value, slot.Number, slot.Multiplier, s.Shift, n);
      Record_Carrier(lsq, codes, recorded, slot.Where, slot.Number, slot.Multiplier, slot.Value, s);
    }
  // This must follow all the shifts, since the last population is derived as 1 minus the others
  // and overwrites whatever it held. Three domains with 0.5 and 0.25 give 0.25 for the third.
  auto& pop = d.Population;
  float sum = 0.0f;
  // A chiral record closes over both rows: two domains with 0.4 and 0.3, and a first chiral
  // partner of 0.2, leave 0.1 for the second partner. No bound is applied, so a sum above 1 gives
  // a negative last population.
  if (d.Chiral) {
    for (std::int32_t k = 0; k < nd; ++k) sum += pop[0][static_cast<std::size_t>(k)];
    for (std::int32_t k = 0; k < nd - 1; ++k) sum += pop[1][static_cast<std::size_t>(k)];
    pop[1][static_cast<std::size_t>(nd - 1)] = 1.0f - sum;
  } else {
    for (std::int32_t k = 0; k < nd - 1; ++k) sum += pop[0][static_cast<std::size_t>(k)];
    pop[0][static_cast<std::size_t>(nd - 1)] = 1.0f - sum;
  }
  if (listed) orvl::Unit_Write(Out_Unit, "(/,/,A,/)", " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): ");
  if (final) orvl::Unit_Write(Sum_Unit, "(/,/,A,/)", " ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma): ");
  for (std::int32_t k = 0; k < nd; ++k) {
    const auto K = static_cast<std::size_t>(k);
    if (listed) {
      std::string line = orvl::Fortran_Write("(A,I2,A,3F12.5)", "      Domain #", k + 1, " Pop:", pop[0][K],
                                             shift[0][K], sigma[0][K]);
      if (d.Chiral)
        line += orvl::Fortran_Write("(A,I2,A,3F12.5)", " Chir-Domain #", k + 1, " Pop:", pop[1][K], shift[1][K],
                                    sigma[1][K]);
      orvl::Unit_Write(Out_Unit, "(A)", line);
    }
    if (final) {
      std::string line =
          orvl::Fortran_Write("(A,I2,A,2F12.5)", "      Domain #", k + 1, " Pop:", pop[0][K], sigma[0][K]);
      if (d.Chiral)
        line += orvl::Fortran_Write("(A,I2,A,2F12.5)", " Chir-Domain #", k + 1, " Pop:", pop[1][K], sigma[1][K]);
      orvl::Unit_Write(Sum_Unit, "(A)", line);
    }
  }
  if (listed) orvl::Unit_Write(Out_Unit, "(A)", " ");
  if (final) orvl::Unit_Write(Sum_Unit, "(A)", " ");
}

// Writes titles for the Cartesian and spherical descriptions alone; for the other descriptions
// MAG_WRITE calls Write_Moment_Description_Header.
void Write_Headers(Magnetic_Description d, bool listed, bool final) {
  const char* title = " => Magnetic moment parameters, shifts, and standard deviations";
  if (d == Magnetic_Description::Cartesian) {
    if (listed)
      orvl::Unit_Write(Out_Unit, "(/,/,A,/,/,A)", title,
                       " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM"
                       "   MPhas dMPhas sMPhas");
    if (final)
      orvl::Unit_Write(Sum_Unit, "(/,A,/,/,A,/)", " ==> MAGNETIC MOMENT PARAMETERS:",
                       "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas");
  } else if (d == Magnetic_Description::Spherical) {
    if (listed)
      orvl::Unit_Write(Out_Unit, "(/,/,A,/,/,A)", title,
                       " Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe     sTe   MPhas"
                       " dMPhas sMPhas ");
    if (final)
      orvl::Unit_Write(Sum_Unit, "(/,A,/,/,A,/,A,/)", " ==> MAGNETIC MOMENT PARAMETERS:",
                       "  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas",
                       "          Mx      sMx      My      sMy      Mz      sMz");
  }
}

std::string Label_Of(Model_Type& model, std::int32_t atom) { return orvl::Pad_Text(model.Atom_Data_Set(atom).Label, 6); }

// Requires p.Cos to be set, which MAG_WRITE checks before the call, and j to lie below the number
// of magnetic atoms for which the result arrays were sized. The updated columns are read from the
// model, so Update_Columns must have run for this atom.
void Cartesian_Atom(Model_Type& model, const Lsq_Work_Type& lsq, const Messages_Type& messages,
                    Results_State_Type& results, const Mag_Phase_Type& p, std::int32_t atom, const Column_Step_Type& w,
                    std::size_t j, bool listed, bool final) {
  auto v = [&](std::int32_t c) { return model.ATOM_PARAMS(atom, c).Value; };
  const auto i = [](std::int32_t c) { return static_cast<std::size_t>(c); };
  const Vec3 m{v(6), v(7), v(8)};
  const Moment_Modulus_Type mod = Moment_Modulus(p.Cell, *p.Cos, m, Covariance(lsq, w, 6));
  if (mod.Negative_Form) WRITE_MESSAGE(messages, " Something is going wrong in magnetic moment!");
  // Capping at 0.9999 keeps the scaled value at 9999, which still fits the four-digit field of the
  // summary line.
  const float sm = std::fabs(mod.Sigma) > 0.9f ? 0.9999f : mod.Sigma;
  const auto t = static_cast<std::size_t>(p.Phase - 1);
  // Stored in every cycle, independently of `listed` and `final`, because the magnetization step
  // reads results after the atom loop.
  results.MOM_AXES[t][j] = m;
  results.SMOM_AXES[t][j] = {w.Sigma[6], w.Sigma[7], w.Sigma[8]};
  results.MOM_OCC[t][j] = v(Atom_Slot::Occ);
  const std::string label = Label_Of(model, atom);
  if (final) {
    // Deviations in brackets count units of the last printed decimal: beside F7.3 the factor is
    // 1000, so 0.012 is passed on as 12, and beside F7.4 it is 10000.
    orvl::Unit_Write(Sum_Unit, "(1X,A,1X,3(F7.3,'(',I3,')',1X),2X,2(F7.4,'(',I4,')',3X))", label, m[0],
                     Truncated_Sigma(w.Sigma[6] * 1000.0f), m[1], Truncated_Sigma(w.Sigma[7] * 1000.0f), m[2],
                     Truncated_Sigma(w.Sigma[8] * 1000.0f), mod.M, Truncated_Sigma(sm * 10000.0f), v(12),
                     Truncated_Sigma(w.Sigma[12] * 10000.0f));
    if (Writes_Record_File(model.RUN_ITEMS.Rpa)) {
      orvl::Unit_Write(Rpa_Unit, "(A,A,5F10.5)", "MOMR ", label, m[0], m[1], m[2], mod.M, v(12));
      orvl::Unit_Write(Rpa_Unit, "(A,5F10.5)", "SIGM     ", w.Sigma[6], w.Sigma[7], w.Sigma[8], sm, w.Sigma[12]);
    }
  }
  if (listed)
    orvl::Unit_Write(Out_Unit, "(1X,A,2X,3(3F7.3,1X),2(F8.4,1X),3F7.4)", label, m[0], w.Shift[6], w.Sigma[6], m[1],
                     w.Shift[7], w.Sigma[7], m[2], w.Shift[8], w.Sigma[8], mod.M, sm, v(12), w.Shift[12],
                     w.Sigma[12]);
  if (!p.Imaginary) return;
  const Vec3 im{v(9), v(10), v(11)};
  // The imaginary vector goes through the same calculation, with the covariance of columns 9 to
  // 11. Its components are not copied to the result arrays, which hold the real part.
  Moment_Modulus_Type imod = Moment_Modulus(p.Cell, *p.Cos, im, Covariance(lsq, w, 9));
  if (imod.M < 1.0e-12f) imod = {};
  if (final) {
    orvl::Unit_Write(Sum_Unit, "(6X,3(F7.3,'(',I3,')',1X),2X,F7.4,'(',I4,')',A)", im[0],
                     Truncated_Sigma(w.Sigma[9] * 1000.0f), im[1], Truncated_Sigma(w.Sigma[10] * 1000.0f), im[2],
                     Truncated_Sigma(w.Sigma[11] * 1000.0f), imod.M, Truncated_Sigma(imod.Sigma * 10000.0f),
                     "-> Imag. components");
    if (Writes_Record_File(model.RUN_ITEMS.Rpa)) {
      orvl::Unit_Write(Rpa_Unit, "(A,A,4F10.5)", "MOMI ", label, im[0], im[1], im[2], imod.M);
      orvl::Unit_Write(Rpa_Unit, "(A,4F10.5)", "SIGM     ", w.Sigma[9], w.Sigma[10], w.Sigma[11], imod.Sigma);
    }
  }
  if (listed)
    orvl::Unit_Write(Out_Unit, "(9X,3(3F7.3,1X),2(F8.4,1X),3F7.4,A)", im[0], w.Shift[9], w.Sigma[9], im[1],
                     w.Shift[10], w.Sigma[10], im[2], w.Shift[11], w.Sigma[11], imod.M, imod.Sigma, v(12),
                     w.Shift[12], w.Sigma[12], "-> Imaginary components");
  (void)i;
}

// One pass per part: the real vector in columns 6 to 8 and, if the phase has one, the imaginary
// vector in columns 9 to 11. Column 12, the magnetic phase, is written with the real part.
void Spherical_Atom(Model_Type& model, const Lsq_Work_Type& lsq, Results_State_Type& results, const Mag_Phase_Type& p,
                    std::int32_t atom, const Column_Step_Type& w, std::size_t j, bool listed, bool final) {
  auto v = [&](std::int32_t c) { return model.ATOM_PARAMS(atom, c).Value; };
  const std::string label = Label_Of(model, atom);
  for (std::int32_t part = 0; part < (p.Imaginary ? 2 : 1); ++part) {
    const std::int32_t c = 6 + 3 * part;
    const auto C = static_cast<std::size_t>(c);
    const bool real = part == 0;
    if (listed) {
      if (real)
        orvl::Unit_Write(Out_Unit, "(1X,A,2X,3(3F8.3,1X),3F7.4)", label, v(c), w.Shift[C], w.Sigma[C], v(c + 1),
                         w.Shift[C + 1], w.Sigma[C + 1], v(c + 2), w.Shift[C + 2], w.Sigma[C + 2], v(12), w.Shift[12],
                         w.Sigma[12]);
      else
        orvl::Unit_Write(Out_Unit, "(9X,3(3F8.3,1X),A)", v(c), w.Shift[C], w.Sigma[C], v(c + 1), w.Shift[C + 1],
                         w.Sigma[C + 1], v(c + 2), w.Shift[C + 2], w.Sigma[C + 2], "-> Imaginary components");
    }
    // The conversion to the cell axes and the storing happen in the final pass only. MAG_WRITE
    // sizes the spherical result arrays under the same condition, so the two must change together.
    if (!final) continue;
    const Spherical_Axes_Type ax = Spherical_To_Axes(p.Cell, v(c), v(c + 1), v(c + 2), Covariance(lsq, w, c));
    if (real)
      orvl::Unit_Write(Sum_Unit, "(1X,A,1X,3(F8.3,'(',F6.3,')',1X),2X,F7.4,'(',I4,')')", label, v(c), w.Sigma[C],
                       v(c + 1), w.Sigma[C + 1], v(c + 2), w.Sigma[C + 2], v(12), Truncated_Sigma(w.Sigma[12] * 10000.0f));
    else
      orvl::Unit_Write(Sum_Unit, "(8X,3(F8.3,'(',F6.3,')',1X),'-> Imag. components')", v(c), w.Sigma[C], v(c + 1),
                       w.Sigma[C + 1], v(c + 2), w.Sigma[C + 2]);
    if (Writes_Record_File(model.RUN_ITEMS.Rpa)) {
      if (real) {
        orvl::Unit_Write(Rpa_Unit, "(A,A,4F10.5)", "SPHR ", label, v(6), v(7), v(8), v(12));
        orvl::Unit_Write(Rpa_Unit, "(A,4F10.5)", "SIGM     ", w.Sigma[6], w.Sigma[7], w.Sigma[8], w.Sigma[12]);
      } else {
        orvl::Unit_Write(Rpa_Unit, "(A,A,3F10.5)", "SPHI ", label, v(9), v(10), v(11));
        orvl::Unit_Write(Rpa_Unit, "(A,3F10.5)", "SIGM     ", w.Sigma[9], w.Sigma[10], w.Sigma[11]);
      }
    }
    if (real) {
      orvl::Unit_Write(Sum_Unit, "(1X,A,1X,3(F8.3,'(',F6.3,')',1X))", "    ", ax.M[0], ax.Sigma[0], ax.M[1],
                       ax.Sigma[1], ax.M[2], ax.Sigma[2]);
      // Only the real part is stored; its components are already along the cell axes, the same
      // form that Cartesian_Atom stores.
      const auto t = static_cast<std::size_t>(p.Phase - 1);
      results.MOM_AXES[t][j] = ax.M;
      results.SMOM_AXES[t][j] = ax.Sigma;
      results.MOM_OCC[t][j] = v(Atom_Slot::Occ);
    } else {
      orvl::Unit_Write(Sum_Unit, "(6X,3(F8.3,'(',F6.3,')',1X),'-> Imag. components',/)", ax.M[0], ax.Sigma[0],
                       ax.M[1], ax.Sigma[1], ax.M[2], ax.Sigma[2]);
    }
  }
}

/// The spherical flag of a magnetic phase: negative job codes other than -6, and -6 when
/// some atom holds a magnetic phase above 1.
bool Spherical_Flag(Model_Type& model, std::int32_t phase) {
  const Phase_Kind jbt = model.Phase_Data_Set(phase).Items.Jbt;
  if (!Is_Negative(jbt)) return false;
  if (jbt != Phase_Kind::Magnetic_Symmetry_Modes) return true;

  const std::int32_t o = Atom_Offset(model, phase);
  // One atom is enough to decide for the whole phase. The comparison is strict, so a magnetic
  // phase of exactly 1 does not count.
  for (std::int32_t a = o + 1; a <= o + model.NATM(phase); ++a)
    if (model.ATOM_PARAMS(a, Atom_Slot::MagPh).Value > 1.0f) return true;
  return false;
}

}  // namespace

// Updates and lists one phase in a fixed order: domain populations, headers, then each magnetic
// atom, and last the restraints and the magnetization. Parameters are updated even when both
// `listed` and `final` are false; those flags control the output. `n` and `recorded` are passed on
// through every update.
void MAG_WRITE(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
               Codes_State_Type& codes, Results_State_Type& results, std::int32_t phase, std::int32_t& n, bool listed,
               bool final, Recorded_Flags& recorded) {
  if (phase < 1 || phase > NPHT) return;
  // The flag has to be found before any update, because Update_Columns reduces the magnetic phase
  // to its fraction, and the test for values above 1 could then fail.
  const Mag_Phase_Type p = Phase_Of(model, phase, Spherical_Flag(model, phase));
  // The last atom of the phase must lie within the atom tables; otherwise nothing is updated or
  // listed.
  if (p.First + p.Nat > NATS) return;
  Domain_Populations(model, lsq, cycle, codes, phase, n, listed, final, recorded);
  Magnetic_Description d = Description_Of(p);
  const auto t = static_cast<std::size_t>(phase - 1);
  std::int32_t n_mag = 0;
  for (std::int32_t a = p.First + 1; a <= p.First + p.Nat; ++a) n_mag += Carries_Moment(model, a) ? 1 : 0;
  // The moments along the axes are sized to the magnetic atoms of the phase.
  const bool axes = d == Magnetic_Description::Cartesian || (d == Magnetic_Description::Spherical && final);
  // Assigning also clears what an earlier cycle left, so an atom that is not filled in later reads
  // as a zero moment with zero occupancy.
  if (axes) {
    results.MOM_AXES[t].assign(static_cast<std::size_t>(n_mag), Vec3{});
    results.SMOM_AXES[t].assign(static_cast<std::size_t>(n_mag), Vec3{});
    results.MOM_OCC[t].assign(static_cast<std::size_t>(n_mag), 0.0f);
  }
  // Mode phases are left out because MODE_MOMENT_ATOM lists them without needing p.Cos here.
  if (d == Magnetic_Description::Cartesian && !p.Cos && !MODE_MOMENTS_APPLY(model, phase) && (listed || final)) {
    // Without a pattern holding the phase there are no cell angles for the modulus.
    const std::string text = " Phase " + std::to_string(phase) +
                             " is in no pattern: its magnetic moments are updated but not listed";
    WRITE_MESSAGE(messages, text);
    if (listed) orvl::Unit_Write(Out_Unit, "(/,A)", text);
    if (final) orvl::Unit_Write(Sum_Unit, "(/,A)", text);
  }
  // A phase of magnetic modes lists the moments built from its amplitudes instead.
  const bool modes = d == Magnetic_Description::Cartesian && MODE_MOMENTS_APPLY(model, phase);
  if (modes)
    MODE_MOMENT_HEADERS(listed, final);
  else
    Write_Headers(d, listed && (p.Cos || d != Magnetic_Description::Cartesian),
                  final && (p.Cos || d != Magnetic_Description::Cartesian));
  const bool other = d == Magnetic_Description::Helical || d == Magnetic_Description::Basis ||
                     d == Magnetic_Description::Conical;
  if (other) Write_Moment_Description_Header(model, phase, d, listed, final);
  LINK_MODE_POSITIONS(model, phase);
  std::size_t j = 0;
  for (std::int32_t a = p.First + 1; a <= p.First + p.Nat; ++a) {
    if (!Carries_Moment(model, a)) continue;
    // The order within the loop matters: Perpendicular_Parts needs the updated real part and the
    // codes in w, and the writers must see the imaginary part it has set.
    const Column_Step_Type w = Update_Columns(model, lsq, cycle, codes, p, a, n, recorded);
    Perpendicular_Parts(model, p, a, w);
    if (modes)
      MODE_MOMENT_ATOM(model, lsq, results, phase, a, j, listed, final);
    else if (d == Magnetic_Description::Cartesian && p.Cos)
      Cartesian_Atom(model, lsq, messages, results, p, a, w, j, listed, final);
    if (d == Magnetic_Description::Spherical) Spherical_Atom(model, lsq, results, p, a, w, j, listed, final);
    if (other) Write_Moment_Description_Atom(model, a, a == p.First + 1, d, w.Shift, w.Sigma, listed, final);
    // Advances for magnetic atoms only, so j runs over the same atoms that n_mag counted and stays
    // within the result arrays.
    ++j;
  }
  // Called after the loop, when the moments of all the atoms of the phase have been updated and
  // stored.
  MAGNETIC_RESTRAINTS_AND_MAGNETIZATION(model, cycle, results, phase, listed, final, d);
}

}  // namespace ks
