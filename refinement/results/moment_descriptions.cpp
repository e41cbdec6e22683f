// moment_descriptions.cpp
// Listings of the moment descriptions that give no moments along the cell axes: helices
// given by two magnitudes and three angles, coefficients of basis functions, and conical
// structures. Their parameters take the shared moment update; these are their headers and
// per-atom lines in .out and .sum.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/magnetic_results.hpp"

namespace ks {

namespace {

/// Nearest integer (halves away from zero) of x, held inside the integer range.
std::int32_t Rounded(float x) {
  // The negated comparison also catches NaN, for which every ordering test is false; NaN then
  // comes out as +2000000000. The limit lies inside the 32-bit range, so the cast below cannot
  // overflow.
  if (!(std::fabs(x) < 2.0e9f)) return x < 0.0f ? -2000000000 : 2000000000;
  return static_cast<std::int32_t>(std::lround(x));
}

}  // namespace

// Each heading fixes the column order that the per-atom writer must follow, so a change to a
// column list there needs the same change here. Only the basis description reads the model, and
// only for the final summary.
void Write_Moment_Description_Header(const Model_Type& model, std::int32_t phase, Magnetic_Description d, bool listed,
                                     bool final) {
  switch (d) {
    case Magnetic_Description::Helical:
      if (listed)
        orvl::Unit_Write(Out_Unit, "(/,/,A,/,A,/,A)", " => Magnetic moment parameters, shifts, and standard deviations",
                         "  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi      dChi      sChi",
                         "          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas    dPhas     sPhas");
      if (final)
        orvl::Unit_Write(Sum_Unit, "(/,/,A,/,A,/,A)", " => Magnetic moment parameters and standard deviations",
                         "   Atom       Mr        Mi       Chi       Phi     Theta      Phas",
                         "             sMr       sMi      sChi      sPhi    sTheta     sPhas");
      break;
    case Magnetic_Description::Basis: {
      if (listed)
        orvl::Unit_Write(Out_Unit, "(/,A,/,A,/,A,/,A,/,A,/)",
                         " =>   Coefficients of basis vectors, shifts, and standard deviations:",
                         " Atom        C1       dC1       sC1       C2       dC2       sC2        C3       dC3       sC3",
                         "             C4       dC4       sC4       C5       dC5       sC5        C6       dC6       sC6",
                         "             C7       dC7       sC7       C8       dC8       sC8        C9       dC9       sC9",
                         "          MPhas     dMPhas   sMPhas");
      // The indicator table goes to the summary alone, so other cycles stop after the column
      // heading.
      if (!final) break;
      orvl::Unit_Write(Sum_Unit, "(/,/,A,/)", " ==>  COEFFICIENTS OF BASIS VECTORS: ");
      orvl::Unit_Write(Sum_Unit, "(A)", "  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients");
      const auto& pd = model.Phase_Data_Set(phase);
      // The count is clamped so that a negative value gives no entries and a large one stops at
      // 12.
      const std::int32_t nc = std::clamp<std::int32_t>(pd.Items.N_Bas, 0, 12);
      std::string line(6, ' ');
      for (std::int32_t k = 1; k <= nc; ++k) {
        const std::size_t i = static_cast<std::size_t>(k - 1);
        // A coefficient beyond the end of the stored indicators is shown as 0, that is, as real.
        const std::int32_t ind = i < pd.Basis_Imaginary.size() ? pd.Basis_Imaginary[i] : 0;
        line += orvl::Fortran_Write("(A,I1,A,I1,A)", "  C", k, ":", ind, "  ");
        // A line is closed after the ninth entry only when more follow, which avoids an empty
        // second line. With 12 functions the split is 9 and 3; with exactly 9 everything goes out
        // in the write after the loop.
        if (k == 9 && nc > 9) {
          orvl::Unit_Write(Sum_Unit, "(A)", line);
          line.clear();
        }
      }
      orvl::Unit_Write(Sum_Unit, "(A)", line);
      orvl::Unit_Write(Sum_Unit, "(A)", " ");
      break;
    }
    case Magnetic_Description::Conical:
      if (listed)
        orvl::Unit_Write(Out_Unit, "(/,A,/,A,/,A,/)", " =>   Magnetic Parameters of the Conical Structure:",
                         " Atom       Moment      dmom     Sigmom   ConeAng  dConeAng  SigConeAng  MagPh    dMagPh   SigMagPh",
                         "             PhiAx    dPhiAx   SigPhiAx   ThetaAx  dThetaAx  SigThetaAx   (First atom only)");
      if (final)
        orvl::Unit_Write(Sum_Unit, "(/,A,/,/,A,/,A,/)", " ==>  Magnetic Parameters of the Conical Structure:",
                         " Atom        Moment   ConeAng     MagPh     PhiAx   ThetaAx",
                         "              Sigma     Sigma     Sigma     Sigma     Sigma");
      break;
    case Magnetic_Description::Cartesian:
    case Magnetic_Description::Spherical: break;  // described with the atoms
  }
}

// The same column number indexes the atom's parameters, shift and sigma, so both arrays must be
// filled by parameter column and not packed. The values are read from the model at the time of the
// call.
void Write_Moment_Description_Atom(Model_Type& model, std::int32_t atom, bool first_atom, Magnetic_Description d,
                                   const std::array<float, 16>& shift, const std::array<float, 16>& sigma,
                                   bool listed, bool final) {
  const std::string label = orvl::Pad_Text(model.Atom_Data_Set(atom).Label, 6);
  auto v = [&](std::int32_t c) { return model.ATOM_PARAMS(atom, c).Value; };
  // Value, shift and deviation of each column in `cols`.
  const auto triples = [&](std::initializer_list<std::int32_t> cols) {
    std::vector<float> t;
    for (std::int32_t c : cols) {
      const auto i = static_cast<std::size_t>(c);
      // Keeping the three figures of a column together matches the listing headings: columns {6,
      // 7} give value 6, shift 6, sigma 6, value 7, shift 7, sigma 7.
      t.insert(t.end(), {v(c), shift[i], sigma[i]});
    }
    return t;
  };
  // The summary layout puts all values first and all deviations after them, so that the line break
  // in the format sets each deviation under its value. Columns {6, 7, 8} give six numbers, three
  // for each line.
  const auto values = [&](std::initializer_list<std::int32_t> cols) {
    std::vector<float> t;
    for (std::int32_t c : cols) t.push_back(v(c));
    for (std::int32_t c : cols) t.push_back(sigma[static_cast<std::size_t>(c)]);
    return t;
  };
  switch (d) {
    case Magnetic_Description::Helical:
      // Column 11 is skipped: the sixth helical parameter, the phase, sits in column 12. Six
      // columns make 18 numbers, filling two lines of nine.
      if (listed)
        orvl::Unit_Write(Out_Unit, "(1X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,9F10.6)", label,
                         triples({6, 7, 8, 9, 10, 12}));
      if (final) orvl::Unit_Write(Sum_Unit, "(1X,A,6(1X,F9.4),/,9X,6(1X,F9.4))", label, values({6, 7, 8, 9, 10, 12}));
      break;
    case Magnetic_Description::Basis: {
      // Column 12 is passed last, after 13 to 15, because the heading puts the phase on its own
      // line below C7 to C9. The ten columns make 30 numbers: three lines of nine and one of
      // three.
      if (listed)
        orvl::Unit_Write(Out_Unit, "(3X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,9F10.6)", label,
                         triples({6, 7, 8, 9, 10, 11, 13, 14, 15, 12}));
      if (!final) break;
      std::string text = orvl::Fortran_Write("(3X,A)", label);
      // Coefficients C1 to C6 are in columns 6 to 11 and C7 to C9 in 13 to 15; the gap at 12 is
      // the phase, written separately below. The printed number comes from the position in this
      // list, not from the column.
      constexpr std::array<std::int32_t, 9> cols{6, 7, 8, 9, 10, 11, 13, 14, 15};
      for (std::size_t k = 0; k < cols.size(); ++k) {
        // The line is flushed before C4 and C7, giving three coefficients a line. The nine blanks
        // that start the next one equal the three blanks plus the six-character label of the
        // first, so the columns stay aligned.
        if (k == 3 || k == 6) {
          orvl::Unit_Write(Sum_Unit, "(A)", text);
          text = std::string(9, ' ');
        }
        const auto c = static_cast<std::size_t>(cols[k]);
        // The deviation is printed in units of the fourth decimal, the last one shown for the
        // value: a value of 1.2345 with deviation 0.0123 appears as 1.2345( 123).
        text += orvl::Fortran_Write("(1X,A,I1,A,F9.4,A,I4,A)", "C", static_cast<std::int32_t>(k + 1), "=", v(cols[k]),
                                    "(", Rounded(sigma[c] * 10000.0f), ")");
      }
      // The loop flushes only before a new group, so the last group, C7 to C9, is still pending
      // here.
      orvl::Unit_Write(Sum_Unit, "(A)", text);
      orvl::Unit_Write(Sum_Unit, "(10X,A,F9.4,A,I4,A)", "Phase/2pi=", v(12), "(", Rounded(sigma[12] * 10000.0f), ")");
      break;
    }
    case Magnetic_Description::Conical:
      // The cone axis angles in columns 9 and 10 are listed with the first atom only. It therefore
      // takes 15 listing numbers, split 9 and 6, where the other atoms take 9 on a single line.
      if (first_atom) {
        if (listed) orvl::Unit_Write(Out_Unit, "(1X,A,2X,9F10.6,/,9X,6F10.6)", label, triples({6, 7, 8, 9, 10}));
        if (final) orvl::Unit_Write(Sum_Unit, "(1X,A,2X,5(1X,F9.4),/,9X,5(1X,F9.4))", label, values({6, 7, 8, 9, 10}));
      } else {
        if (listed) orvl::Unit_Write(Out_Unit, "(1X,A,2X,9F10.6)", label, triples({6, 7, 8}));
        if (final) orvl::Unit_Write(Sum_Unit, "(1X,A,2X,3(1X,F9.4),/,9X,3(1X,F9.4))", label, values({6, 7, 8}));
      }
      break;
    // Nothing is written for these two, matching the header routine, which gives them no heading
    // either.
    case Magnetic_Description::Cartesian:
    case Magnetic_Description::Spherical: break;  // described with the atoms
  }
}

}  // namespace ks
