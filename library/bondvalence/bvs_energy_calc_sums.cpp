// bvs_energy_calc_sums.cpp
// Bond-valence sums and polyhedra distortions of the atoms of a structure, from the
// thread's coordination tables, with the global instability indices, the listing
// and the summary file.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/atoms/structure_geometry.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/bvs_energy_calc_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/unit_write_failure.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {
namespace {

/// The sums of the global instability indices over the coordinated atoms.
struct GII_Sums {
  // G0 sums the squared deviations unweighted. The others carry multiplicity times occupancy as
  // weight: Ga the absolute deviations, Gb the percentages and Gc the squares.
  float G0 = 0.0f, Ga = 0.0f, Gb = 0.0f, Gc = 0.0f;
  int32_t Missing = 0;  // atoms whose sums use pairs without parameters
};

int32_t Whole(float x) { return static_cast<int32_t>(x); }

void Heading(int32_t lun, bool external) {
  (void)Unit_Write(lun, "(/,A)", "  ------------------------------------------------");
  (void)Unit_Write(lun, "(A)", "  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}");
  (void)Unit_Write(lun, "(A,/)", "  ------------------------------------------------");
  (void)Unit_Write(lun, "(A,/,A,/)",
                   " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}",
                   external ? "   (read from external conditions)" : "   (data read from internal table)");
}

/// Opens the summary file and writes its banner; -1 when it cannot be opened.
int Open_Summary(std::optional<std::string_view> filecod) {
  const std::string name = BVS_Summary_File_Name(filecod);
  const int unit = Find_Free_Unit_Number();
  // The unit is tested first, so nothing is opened without a free unit. The message then gives the
  // file name, as there is no I/O failure to quote.
  if (unit < 0 || Open_Unit(unit, name, Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) {
    Set_Bond_Valence_Error(" The bond-valence summary file cannot be opened: " +
                           (unit < 0 ? name : Fortran_Io_Message()));
    // A negative unit makes Atom_Sums and Calc_BVS skip the summary records while the listing goes
    // on.
    return -1;
  }
  (void)Write_Record(unit, "  Subroutine Calc_BVS (Tamsen-Brasko, version: March-2005)");
  if (filecod)
    (void)Write_Record(unit, "  Title: Summary of Bond-Valence calculations for file: " + Trim_Text(*filecod) + ".qkd");
  else
    (void)Write_Record(unit, "  Title: Summary of Bond-Valence calculations ");
  (void)Write_Record(unit, "   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)");
  return unit;
}

/// Step of one atom: its bonds, sums and deviations, listed and summarised.
void Atom_Sums(const BVS_Atom_List_Type& a, int32_t i, float t, int32_t lun, int sum_unit, GII_Sums& g) {
  const auto& ci = Coordination_Info;
  const Atom_Site_Type& at = BVS_Atom(a, i);
  // Labels are 20-character fields: the A4 edits show their first 4 characters.
  const std::string lab = Pad_Text(at.Label, 20);
  const std::string dashes = "    -------------------------------------------------------------------";
  (void)Unit_Write(lun, "(/,/,A,/,A,A4,A,F6.3,A,I3,A,/,A,/)", dashes, " => Bond-valence and coordination of atom: ",
                   lab, " occupancy: ", at.Extra[0], "(", Whole(1000.0f * at.Extra[1] + 0.5f), ")", dashes);
  const int32_t p = Species_Index(at);
  std::string missing;  // the pairs without parameters that the sum uses
  int32_t n = 0, q = 0;
  // Over the accepted neighbours, e sums occupancies, sd and sd2 distances and their squares, and
  // v and ss2 valences and their squares. ssd2 and sss2 sum the squared sigmas of distances and
  // valences.
  float e = 0.0f, sd = 0.0f, sd2 = 0.0f, ssd2 = 0.0f, v = 0.0f, ss2 = 0.0f, sss2 = 0.0f;
  const int32_t count = ci.Neighbour_Count[static_cast<std::size_t>(i - 1)];
  for (int32_t j = 1; j <= count; ++j) {
    const int32_t k = ci.Neighbour_Atom(j - 1, i - 1);
    // The neighbour index comes from the coordination tables, so it is checked before it is used
    // to address the atom list.
    if (k < 1 || k > a.Natoms) continue;
    const Atom_Site_Type& nb = BVS_Atom(a, k);
    const float d = ci.Neighbour_Distance(j - 1, i - 1);
    // An empty sigma matrix means that no distance errors are available, and they count as zero.
    const float sigd = ci.Neighbour_Distance_Sigma.Elements.empty() ? 0.0f : ci.Neighbour_Distance_Sigma(j - 1, i - 1);
    const int32_t qk = Species_Index(nb);
    if (bvs_detail::Like_Charges(at, nb)) continue;
    // A bond may exceed the sum of the two radii by the fraction t. Radii of 1.02 and 1.40 with t
    // = 0.2 allow up to 2.904, so a neighbour at 2.95 is left out.
    if (d > (Radius_Row(a, p) + Radius_Row(a, qk)) * (1.0f + t)) continue;
    ++n;
    e += nb.Extra[0];
    sd += d;
    sd2 += d * d;
    ssd2 += sigd * sigd;
    // The last accepted neighbour's species remains in q and supplies the parameters of the
    // predicted distance. That distance is therefore meaningful only when the neighbours are of
    // one species, as Notes tells the reader.
    q = qk;
    const float d0 = Table_d0(p - 1, qk - 1), b0 = Table_B0(p - 1, qk - 1);
    const bool no_parameters = bvs_detail::Missing_Pair(d0, b0);
    const float s = std::exp((d0 - d) / b0);
    const float bv = nb.Extra[0] * s;
    // The distance error is carried through the exponential and scaled by the neighbour's
    // occupancy. With occupancy 1, s = 0.5, sigd = 0.002 and b0 = 0.37 it is 0.0027, listed as (3)
    // in units of the third decimal.
    const float sigs = b0 > 0.0f ? nb.Extra[0] * s * sigd / b0 : 0.0f;
    v += bv;
    ss2 += bv * bv;
    sss2 += sigs * sigs;
    // The pair is named cation first, as the parameter lines name it.
    const int32_t c = std::min(p, qk), an = std::max(p, qk);
    const std::string pair = Trim_Text(Species_Row(a, c)) + "-" + Trim_Text(Species_Row(a, an));
    // The search in the text gathered so far names a pair once, however many neighbours share it.
    if (no_parameters && missing.find(pair) == std::string::npos) missing += (missing.empty() ? "" : ", ") + pair;
    (void)Unit_Write(lun, "(A,A4,A,A4,A,F8.4,A,I4,A,F6.3,A,I3,A,A)", " (", lab, ")-(", Pad_Text(nb.Label, 20), ") :", d,
                     "(", Nint(1.0e4f * sigd), ")  ", bv, "(", Nint(1.0e3f * sigs), ")",
                     no_parameters ? "  <= pair without bond-valence parameters" : "");
  }
  // Leaving here avoids dividing by n = 0 below. The atom adds nothing to the index sums and gets
  // no summary record, yet Calc_BVS still counts it in Natoms.
  if (n == 0) {
    (void)Unit_List_Write(lun, " => Warning!! atom: ", lab, " is non-coordinated");
    (void)Unit_List_Write(lun, "    Increase the tolerance factor for ionic radii");
    return;
  }
  const float qi = at.Charge, w = static_cast<float>(at.Mult) * at.Extra[0];
  const float fn = static_cast<float>(n);
  const float dav = sd / fn;
  // Error of the mean distance in units of the fourth decimal: four bonds with sigma 0.002 give
  // 0.004 / 4 = 0.001, shown as 10.
  const int32_t dsig = Whole(1.0e4f * std::sqrt(ssd2) / fn + 0.5f);
  // Relative variance of the distances, times 10000. For 2.0 and 2.2 the mean square 4.42 over the
  // squared mean 4.41 gives about 22.7; equal distances give 0 apart from rounding.
  const float distortion = ((sd2 / fn) / (dav * dav) - 1.0f) * 1.0e4f;
  const float sav = v / fn;
  // Positive when the bonds add up to more than the size of the charge, negative when to less. A
  // sum of 2.1 for a charge of -2 gives 0.1.
  const float r1 = v - std::fabs(qi);
  // A zero charge or a zero effective coordination leaves the relative deviation, the
  // single bond valence and the predicted distance undefined: they are shown as 0.
  const float dev = qi != 0.0f ? std::fabs(r1 / qi) * 100.0f : 0.0f;
  const int32_t vsig = Whole(1.0e3f * std::sqrt(sss2) + 0.5f);
  // The charge is shared over the summed occupancies, not the neighbour count: charge 2 over e = 6
  // gives 0.333.
  const float single = e > 0.0f ? std::fabs(qi) / e : 0.0f;
  // This inverts the valence formula: the distance at which one bond would have the valence
  // single. With d0 = 1.80, B0 = 0.37 and single = 0.333 it is about 2.207.
  const float predicted =
      single > 0.0f ? Table_d0(p - 1, q - 1) - Table_B0(p - 1, q - 1) * std::log(single) : 0.0f;
  // Spread of the valences around their mean: 0.4 and 0.6 give the root of 0.26 - 0.25, which is
  // 0.1. For equal bonds rounding can turn the difference slightly negative, and the absolute
  // value keeps the root defined.
  const float r2 = std::sqrt(std::fabs(ss2 / fn - sav * sav));
  g.G0 += r1 * r1;
  g.Ga += std::fabs(r1) * w;
  g.Gb += dev * w;
  g.Gc += r1 * r1 * w;
  (void)Unit_Write(lun, "(/,A,I5,A,F5.2,A,A4)", " Coordination number: ", n, "      Eff.Coor. number: ", e,
                   "  for atom: ", lab);
  (void)Unit_Write(lun, "(A,F8.4,A,I4,A,F8.3,A)", " Average distance  :", dav, "(", dsig, ")  Distortion:  ",
                   distortion, " xE-04");
  (void)Unit_Write(lun, "(A,F8.4,A,F6.3)", " Predicted distance:", predicted, "        Single bond-valence S=", single);
  (void)Unit_Write(lun, "(A,F8.3,/,A,F8.3,A,I3,A)", "                                      Valence: ", qi,
                   "                                         Sums: ", v, "(", vsig, ")");
  (void)Unit_Write(lun, "(A,2F8.3,/,A)", " Deviation from the Valence Sum Rule (r1,%dev):", r1, dev,
                   " {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} ");
  (void)Unit_Write(lun, "(A,F8.3,/,A)", " Deviation from the Equal Valence Rule    (r2):", r2, " {r2=<sij-<sij>>rms}");
  if (!missing.empty()) {
    (void)Write_Record(lun, " => Warning!! the sum of atom " + Trim_Text(at.Label) +
                                " uses pairs without bond-valence parameters: " + missing);
    (void)Write_Record(lun, "    The sum means little: give the parameters of these pairs");
    // Counts the atom once, however many of its pairs lack parameters; Calc_BVS prints the total
    // above the indices.
    ++g.Missing;
  }
  if (qi == 0.0f)
    (void)Unit_List_Write(lun, " => Warning!! atom: ", lab, " has a zero charge: %dev is not defined");
  if (!(e > 0.0f))
    (void)Unit_List_Write(lun, " => Warning!! atom: ", lab,
                          " has a zero effective coordination: S and the predicted distance are not defined");
  if (sum_unit >= 0)
    (void)Unit_Write(sum_unit, "(4X,A4,4X,F6.2,F8.4,A,I4,A,F14.3,2F12.3,A,I3,A,A)", lab, e, dav, "(", dsig, ")",
                     distortion, qi, v, "(", vsig, ")", missing.empty() ? "" : "  <= uses pairs without parameters");
}

void Notes(int32_t lun) {
  (void)Unit_Write(lun, "(/,6(A,/))", " => Lines concerning predicted average distances and single",
                   "    bond-valence values, as well as the deviations from the",
                   "    Equal Valence Rule,  apply only to those central atoms",
                   "    having N coordination-atoms of the same chemical species. ",
                   "    (The term 'single bond-valence' refers to the valence value",
                   "    of a single bond for a regular polyhedron, so S=Valence/N)");
  (void)Unit_Write(lun, "(/,4(A,/))",
                   " => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit "
                   "(Num_Atoms).",
                   "    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit but "
                   "multiplying ",
                   "    differences by the multiplicity of the site. N_Atoms_UCell is the total number of atoms in "
                   "the ",
                   "    conventional unit cell. In all cases the result of the different expressions is multiplied by "
                   "100.0");
}

// The values arrive already scaled by Calc_BVS, so they are printed as they are. The same four
// lines go to the listing and to the summary.
void Index_Lines(int unit, float gii, float gii_a, float gii_b, float gii_c) {
  (void)Unit_Write(unit, "(A,F7.2,A)",
                   " =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =", gii, " /100");
  (void)Unit_Write(unit, "(A,F7.2,A)",
                   " =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =", gii_a,
                   " /100");
  (void)Unit_Write(unit, "(A,F7.2,A)",
                   " =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =", gii_b, " %");
  (void)Unit_Write(unit, "(A,F7.2,A)",
                   " =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=", gii_c,
                   " /100");
}

/// The species indices of the atoms and the coordination tables must cover the list.
bool Inputs_Fit(const BVS_Atom_List_Type& a) {
  // These checks run before Pair_Parameters and Atom_Sums, which index the tables without testing
  // the bounds themselves.
  const auto& ci = Coordination_Info;
  if (static_cast<std::size_t>(a.Natoms) > a.Atom.size() || ci.Atom_Count < a.Natoms ||
      ci.Neighbour_Count.size() < static_cast<std::size_t>(a.Natoms)) {
    Set_Bond_Valence_Error(" The coordination tables do not hold the atoms of the bond-valence list");
    return false;
  }
  // The row count of Table_d0 stands for the pair tables as a set, since Set_Table_d0_b gives all
  // three the same size.
  if (Table_d0.Rows < a.N_Spec || a.Radius.size() < static_cast<std::size_t>(a.N_Spec)) {
    Set_Bond_Valence_Error(" The bond-valence pair tables are not set for the species of the atom list");
    return false;
  }
  // Species indices must lie from 1 to N_Spec because Atom_Sums uses them minus 1 as table
  // positions. Checking the whole list covers neighbours too, as these are taken from the same
  // atoms.
  for (int32_t i = 1; i <= a.Natoms; ++i) {
    const int32_t p = Species_Index(BVS_Atom(a, i));
    if (p < 1 || p > a.N_Spec) {
      Set_Bond_Valence_Error(" The Atom " + Trim_Text(BVS_Atom(a, i).Label) + " has no bond-valence species");
      return false;
    }
  }
  return true;
}

}  // namespace

namespace bvs_detail {

// A number outside the reference list is shown as digits, so it cannot index past the list.
std::string Reference_Text(int32_t ref) {
  return ref >= 0 && ref < BV_References_Size ? Trim_Text(BV_References(ref)) : std::to_string(ref);
}

void Pair_Parameters(const BVS_Atom_List_Type& a, int32_t lun) {
  for (int32_t c = 1; c <= a.N_Cations; ++c)
    for (int32_t n = a.N_Cations + 1; n <= a.N_Cations + a.N_Anions; ++n) {
      // The d0 and B0 of a missing pair are still printed, but the reference text is replaced, so
      // the stored reference is not mistaken for a source.
      const bool missing = Missing_Pair(Table_d0(c - 1, n - 1), Table_B0(c - 1, n - 1));
      const std::string ref_text = missing ? std::string("Missing  (no bond-valence parameters for this pair)")
                                           : Reference_Text(Table_Ref(c - 1, n - 1));
      (void)Unit_Write(lun, "(2(A,I3,A,A4),2(A,F6.3),A)", "   Type", c, ": ", Species_Row(a, c), " with type", n, ": ",
                       Species_Row(a, n), " d0=", Table_d0(c - 1, n - 1), "    B0=", Table_B0(c - 1, n - 1),
                       "   => Reference: " + ref_text);
      (void)Unit_Write(lun, "(2(A,A,A,F6.3,A),/)", "   Cation (Eff. radius): ", Species_Row(a, c), "(",
                       Radius_Row(a, c), ")   ", "   Anion  (Eff. radius): ", Species_Row(a, n), "(",
                       Radius_Row(a, n), ")");
    }
}

}  // namespace bvs_detail

// A code "abc" gives "abc_sum.bvs", and no code gives "summary.bvs". Opening and the error on
// closing both use this function, so they name the same file.
std::string BVS_Summary_File_Name(std::optional<std::string_view> filecod) {
  return filecod ? Trim_Text(*filecod) + "_sum.bvs" : std::string("summary.bvs");
}

// The pair tables and the coordination tables must be ready before the call. Errors are reported
// through the bond-valence error state, and info is filled only when the run gets to its end.
void Calc_BVS(const BVS_Atom_List_Type& a, int32_t lun, bool external,
              std::optional<std::span<const std::string>> user_lines, std::optional<std::string_view> filecod,
              std::string* info) {
  // An error left by earlier work would otherwise make the test after the user lines stop this
  // run.
  Clear_Bond_Valence_Error();
  Heading(lun, external || user_lines.has_value());
  if (user_lines) {
    // The user values go on top of the tables already built, so pairs that no line names keep
    // their parameters.
    Set_User_d0_b_Pairs(a, *user_lines);
    if (Bond_Valence_Error()) return;
  }
  if (!Inputs_Fit(a)) return;
  bvs_detail::Pair_Parameters(a, lun);
  // A summary that cannot be opened sets the error but does not stop the run: the listing is still
  // written in full.
  const int sum_unit = Open_Summary(filecod);

  const float t = bvs_detail::Bond_Tolerance(a.Tol);
  GII_Sums g;
  for (int32_t i = 1; i <= a.Natoms; ++i) Atom_Sums(a, i, t, lun, sum_unit, g);

  const float natoms = static_cast<float>(a.Natoms);
  const bool cell_atoms = a.Totatoms > 0.0f;
  // The mean is over the atoms of the list, without multiplicity. A G0 of 0.04 over four atoms
  // gives 100 times the root of 0.01, which is 10.
  const float gii = natoms > 0.0f ? 100.0f * std::sqrt(g.G0 / natoms) : 0.0f;
  const float gii_a = cell_atoms ? 100.0f * g.Ga / a.Totatoms : 0.0f;
  // No factor of 100 here, because Gb already sums percentages.
  const float gii_b = cell_atoms ? g.Gb / a.Totatoms : 0.0f;
  const float gii_c = cell_atoms ? 100.0f * std::sqrt(g.Gc / a.Totatoms) : 0.0f;
  Notes(lun);
  // Without this notice the zeros set above for the normalized indices could be read as a perfect
  // agreement.
  if (!cell_atoms)
    (void)Unit_List_Write(lun, " => Warning!! the weighted number of atoms in the cell is zero: "
                               "the normalized GII are not defined");
  if (g.Missing > 0)
    (void)Write_Record(lun, " => Warning!! the sums of " + std::to_string(g.Missing) +
                                " atoms use pairs without bond-valence parameters: the GII below mean little");
  Index_Lines(lun, gii, gii_a, gii_b, gii_c);
  // The indices must be written before the unit is closed, and closing is also where an incomplete
  // summary is noticed.
  if (sum_unit >= 0) {
    Index_Lines(sum_unit, gii, gii_a, gii_b, gii_c);
    // A summary that did not all reach its file is an error, as one that could not be opened.
    if (Close_Unit(sum_unit) != Iostat_OK)
      Set_Bond_Valence_Error(" The bond-valence summary file cannot be written: " + BVS_Summary_File_Name(filecod) +
                             " (" + Unit_Write_Failure_Reason() + ")");
  }
  if (info) *info = Fortran_Write("(A,F7.2)", " Normalized   GII(c): ", gii_c);
}

}  // namespace orvl
