// Formal charges from neutral valence combinations: the simple oxides against
// pymatgen's BVAnalyzer, the early exits, a mixed-valence site, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/tests/bvs_test_support.hpp"
#include "library/formats/structure_files.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

using namespace bvs_test;

/// Occupancies as structure files give them: multiplicity / general multiplicity x `f`.
void Set_File_Occupancies(Structure_Setup& s, float f = 1.0f) {
  // Mult must already be set on each atom. Titanium on the 2-fold site of rutile's 16-fold group
  // gets 2 / 16 = 0.125 and oxygen 4 / 16 = 0.25, which keeps the 1 : 2 ratio of the formula.
  for (auto& a : s.Atoms.Atoms)
    a.Occ = f * static_cast<float>(a.Mult) / static_cast<float>(s.Group.Multiplicity);
}

std::vector<std::string> Run_Charges(Structure_Setup& s, float eps = 0.002f) {
  // The run changes the atoms of `s` in place and returns the lines it printed; success or refusal
  // is read afterwards through Charges_Error.
  return atoms_test::Capture([&](int32_t unit) { SET_TORVANE(s.Group, s.Cell, s.Atoms, eps, unit); });
}

// The text may sit anywhere within a line, so the blanks in an expected text check column spacing
// but nothing is said about the rest of the line.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(BVS_Charges, SimpleOxidesAgreeWithPymatgen) {
  int checked = 0;
  for (const auto& ref : Read_References()) {
    // Only structures with CHARGE records in the reference file take part.
    if (ref.Charges.empty()) continue;
    SCOPED_TRACE(ref.Name);
    auto s = Setup_Structure(ref);
    Set_File_Occupancies(s);
    // The charges read from the ATOM lines are cleared, so they cannot satisfy the comparison
    // below by themselves.
    for (auto& a : s.Atoms.Atoms) a.Charge = 0.0f;
    // The single-precision tolerance is global state; the run has to leave it as it found it, or
    // later geometry would depend on earlier calls.
    const float tolerance = Get_Tolerance_sp();
    const auto listing = Run_Charges(s);
    EXPECT_EQ(Get_Tolerance_sp(), tolerance);
    ASSERT_FALSE(Charges_Error()) << Trim_Text(Charges_Error_Text());
    // Charges are matched by position and the labels are not compared, so the CHARGE lines must
    // follow the order of the ATOM lines.
    for (std::size_t k = 0; k < ref.Charges.size(); ++k) EXPECT_EQ(s.Atoms.Atoms[k].Charge, ref.Charges[k].second);
    EXPECT_TRUE(Has(listing, "====== FORMAL CHARGES ======"));
    EXPECT_TRUE(Has(listing, " => Number of elements found:  2"));
    EXPECT_FALSE(Has(listing, "WARNING"));
    ++checked;
  }
  // Without this count, a reference file that lost its CHARGE records would pass with nothing
  // compared.
  EXPECT_EQ(checked, 4);
}

TEST(BVS_Charges, RutileListing) {
  const auto refs = Read_References();
  auto s = Setup_Structure(*std::find_if(refs.begin(), refs.end(), [](const auto& r) { return r.Name == "TiO2"; }));
  Set_File_Occupancies(s);
  const auto l = Run_Charges(s);
  ASSERT_FALSE(Charges_Error()) << Trim_Text(Charges_Error_Text());
  // Ti has negative reported states: a candidate, made a cation by its oxygen neighbour.
  EXPECT_TRUE(Has(l, "    Ti           YES"));
  EXPECT_TRUE(Has(l, "    O            YES"));
  EXPECT_TRUE(Has(l, "    Ti    O           1.948"));
  EXPECT_TRUE(Has(l, "    Ti        CATION"));
  EXPECT_TRUE(Has(l, "    O          ANION"));
  EXPECT_TRUE(Has(l, "      Ti  ( 1)  ( 2)  ( 3)    4 "));
  EXPECT_TRUE(Has(l, "      O    -2 "));
  // Oxygen offers only -2, so neutrality asks for Ti + 2 x (-2) = 0. Of the titanium states 1 to
  // 4, only 4 fulfils it.
  EXPECT_TRUE(Has(l, "             1 solutions found"));
  EXPECT_TRUE(Has(l, "             1 solutions with usual formal charges (penalty = 0)"));
  EXPECT_TRUE(Has(l, "       Ti       O   Energy (eV/atom) Penalty"));
  EXPECT_TRUE(Has(l, "     ---------------------------------------"));
  // The row holds the two valences, the energy per atom and the penalty, in the order of the
  // header checked above.
  EXPECT_TRUE(Has(l, "     4.00    -2.00          -47.061        0"));
}

TEST(BVS_Charges, ElementsAndStructuresWithoutAnions) {
  Structure_Setup s;
  s.Cell = atoms_test::Make_Cell(3.615f, 3.615f, 3.615f);
  s.Group = atoms_test::Make_Group("F m -3 m");
  s.Atoms = atoms_test::Make_List({atoms_test::Make_Atom("Cu1", {0, 0, 0})});
  // The lower-case symbol tests that the run normalises it to "Cu" and fills in the atomic number
  // 29.
  s.Atoms.Atoms[0].Chem_Symbol = "cu";
  s.Atoms.Atoms[0].Mult = 4;
  // A non-zero charge is planted so that the 0 expected below can only come from the run.
  s.Atoms.Atoms[0].Charge = 5.0f;
  auto l = Run_Charges(s);
  EXPECT_FALSE(Charges_Error());
  EXPECT_EQ(s.Atoms.Atoms[0].Charge, 0.0f);
  EXPECT_EQ(s.Atoms.Atoms[0].Chem_Symbol, "Cu");
  EXPECT_EQ(s.Atoms.Atoms[0].Atomic_Z, 29);
  EXPECT_TRUE(Has(l, " => This is an element. All charges are have been set to zero"));

  // Li and Mg have no negative oxidation state.
  s.Atoms = atoms_test::Make_List({atoms_test::Make_Atom("Li1", {0, 0, 0}), atoms_test::Make_Atom("Mg1", {0.5f, 0.5f, 0.5f})});
  s.Atoms.Atoms[0].Chem_Symbol = "Li";
  s.Atoms.Atoms[1].Chem_Symbol = "Mg";
  // Both the origin and the body centre are 4-fold sites in F m -3 m, the group still held by `s`.
  for (auto& a : s.Atoms.Atoms) a.Mult = 4;
  l = Run_Charges(s);
  EXPECT_FALSE(Charges_Error());
  EXPECT_TRUE(Has(l, " => No anions candidates have been found"));
  EXPECT_TRUE(Has(l, "    All charges have been set to zero"));

  // An empty list is not an error: it counts 0 elements and ends in the branch without anions, not
  // in the one for a pure element.
  s.Atoms = Atom_Site_List_Type{};
  l = Run_Charges(s);
  EXPECT_FALSE(Charges_Error());
  EXPECT_TRUE(Has(l, " => Number of elements found:  0"));
  EXPECT_TRUE(Has(l, " => No anions candidates have been found"));
}

TEST(BVS_Charges, MixedValenceGivesAFractionalCharge) {
  const auto refs = Read_References();
  // The structure is picked by position, so this test relies on MgO being the first one in the
  // reference file.
  auto s = Setup_Structure(refs[0]);  // MgO, with iron on three quarters of the metal site
  s.Atoms.Atoms[0].Chem_Symbol = "Fe";
  s.Atoms.Atoms[0].Label = "Fe";
  Set_File_Occupancies(s);
  // This must follow Set_File_Occupancies, which assigns Occ afresh and would wipe out the factor.
  s.Atoms.Atoms[0].Occ *= 0.75f;
  const auto l = Run_Charges(s);
  ASSERT_FALSE(Charges_Error()) << Trim_Text(Charges_Error_Text());
  // Three quarters of a metal must balance one oxygen at -2: 0.75 q = 2 gives q = 8/3, between the
  // iron states 2 and 3.
  EXPECT_NEAR(s.Atoms.Atoms[0].Charge, 8.0f / 3.0f, 1e-5);
  EXPECT_EQ(s.Atoms.Atoms[1].Charge, -2.0f);
  EXPECT_TRUE(Has(l, "    No solution found with integer valences "));
  EXPECT_TRUE(Has(l, "     6 equivalent solutions found."));
  EXPECT_TRUE(Has(l, " => WARNING: Non-integer valences found"));

  // Without a transition or rare-earth element there is no mixed valence.
  s.Atoms.Atoms[0].Chem_Symbol = "Mg";
  // The occupancy of 0.75 is still in place, so magnesium at +2 gives only 1.5 against 2. The
  // planted 9 shows that a refused run leaves the charges untouched.
  for (auto& a : s.Atoms.Atoms) a.Charge = 9.0f;
  (void)Run_Charges(s);
  ASSERT_TRUE(Charges_Error());
  EXPECT_EQ(Trim_Text(Charges_Error_Text()), " => No transition / earth-rare ion found. Unable to set charges");
  EXPECT_EQ(s.Atoms.Atoms[0].Charge, 9.0f);
}

TEST(BVS_Charges, RefusedStructures) {
  const auto refs = Read_References();
  auto s = Setup_Structure(refs[0]);
  Set_File_Occupancies(s);
  // The true multiplicity of this site is 4. It is falsified after the occupancies are computed,
  // so the two no longer agree.
  s.Atoms.Atoms[0].Mult = 3;
  const float tolerance = Get_Tolerance_sp();
  (void)Run_Charges(s);
  ASSERT_TRUE(Charges_Error());
  EXPECT_EQ(Trim_Text(Charges_Error_Text()), "Error in multiplicities. Check space group (or increase epsg)");
  // The tolerance has to be restored on the error path as well.
  EXPECT_EQ(Get_Tolerance_sp(), tolerance);

  // An atom without neighbours within 4 angstrom.
  Structure_Setup far;
  // The atoms sit at the corner and the centre of a 9 angstrom cube, 9 x 0.866 = 7.8 angstrom
  // apart, and their own images are 9 angstrom away.
  far.Cell = atoms_test::Make_Cell(9.0f, 9.0f, 9.0f);
  far.Group = atoms_test::Make_Group("P 1");
  far.Atoms = atoms_test::Make_List({atoms_test::Make_Atom("Na1", {0, 0, 0}), atoms_test::Make_Atom("Cl1", {0.5f, 0.5f, 0.5f})});
  far.Atoms.Atoms[0].Chem_Symbol = "Na";
  far.Atoms.Atoms[1].Chem_Symbol = "Cl";
  for (auto& a : far.Atoms.Atoms) a.Mult = 1;
  (void)Run_Charges(far);
  ASSERT_TRUE(Charges_Error());
  EXPECT_EQ(Trim_Text(Charges_Error_Text()), " => Error! Coordination for atom: Na is zero. Increase Dmax!");

  // Nine metals, each beside an oxygen: 8 x 9 x 8 x 7 x 7 x 7 x 6 x 6 x 6 combinations.
  Structure_Setup big;
  big.Cell = atoms_test::Make_Cell(20.0f, 20.0f, 20.0f);
  big.Group = atoms_test::Make_Group("P 1");
  std::vector<Atom_Site_Type> atoms;
  // The product of the state counts is 42,674,688, far above the limit of 2,000,000 named in the
  // message.
  const char* metals[] = {"Os", "Ir", "Ru", "Mn", "Re", "Tc", "Mo", "W", "Cr"};
  for (int k = 0; k < 9; ++k) {
    // On the 20 angstrom edge the metals stand 2 angstrom apart and each oxygen 1.8 angstrom from
    // its own metal. The next metal is about 2.7 angstrom from that oxygen, so every metal has its
    // partner as nearest oxygen.
    atoms.push_back(atoms_test::Make_Atom(std::string(metals[k]) + "1", {0.1f * static_cast<float>(k), 0.0f, 0.0f}));
    atoms.back().Chem_Symbol = metals[k];
    atoms.push_back(atoms_test::Make_Atom("O" + std::to_string(k + 1), {0.1f * static_cast<float>(k), 0.09f, 0.0f}));
    atoms.back().Chem_Symbol = "O";
  }
  big.Atoms = atoms_test::Make_List(atoms);
  for (auto& a : big.Atoms.Atoms) a.Mult = 1;
  (void)Run_Charges(big);
  ASSERT_TRUE(Charges_Error());
  EXPECT_EQ(Trim_Text(Charges_Error_Text()),
            " => Too many valence combinations (more than 2000000). Unable to set charges");
}

TEST(BVS_Charges, AtomsThatCoincideAfterSymmetryAreNamed) {
  const auto refs = Read_References();
  const auto rutile = *std::find_if(refs.begin(), refs.end(), [](const auto& r) { return r.Name == "TiO2"; });
  // Rutile with its titanium listed twice, once at an equivalent position.
  auto s = Setup_Structure(rutile);
  auto twice = s.Atoms.Atoms;
  twice.insert(twice.begin() + 1, twice[0]);
  twice[0].Label = "Ti1";
  twice[1].Label = "Ti2";
  // The body centre is the image of the origin in rutile's group, so both titanium rows generate
  // the same two positions.
  twice[1].Pos = {0.5f, 0.5f, 0.5f};
  s.Atoms = atoms_test::Make_List(twice);
  // Multiplicities are worked out for the new list before the occupancies, which are derived from
  // them.
  for (auto& a : s.Atoms.Atoms) a.Mult = Site_Multiplicity(a.Pos, s.Group);
  Set_File_Occupancies(s);
  auto l = Run_Charges(s);
  EXPECT_TRUE(Charges_Warning());
  // Each row fills the site completely, so the shared positions hold 1 + 1 = 2.00 atoms.
  EXPECT_TRUE(Has(l, " => Warning! Atoms Ti1, Ti2 coincide after symmetry: their sites hold  2.00 atoms each"));
  EXPECT_NE(Trim_Text(Charges_Warning_Text()).find("coincide after symmetry, each counted in the charges: Ti1, Ti2"),
            std::string::npos);

  // Two atoms sharing a site, half each, are a mixed site: no warning.
  s = Setup_Structure(rutile);
  auto mixed = s.Atoms.Atoms;
  mixed.insert(mixed.begin() + 1, mixed[0]);
  // The copy keeps the titanium's position; only the label and the element change.
  mixed[1].Label = "Sn1";
  mixed[1].Chem_Symbol = "Sn";
  s.Atoms = atoms_test::Make_List(mixed);
  for (auto& a : s.Atoms.Atoms) a.Mult = Site_Multiplicity(a.Pos, s.Group);
  Set_File_Occupancies(s);
  // With half of each, the site holds 0.5 + 0.5 = 1 atom, which is what separates a mixed site
  // from a duplicated one.
  s.Atoms.Atoms[0].Occ *= 0.5f;
  s.Atoms.Atoms[1].Occ *= 0.5f;
  l = Run_Charges(s);
  // The preceding run raised the warning, so this also checks that a new run clears it.
  EXPECT_FALSE(Charges_Warning());
  EXPECT_FALSE(Has(l, "coincide after symmetry"));
}

TEST(BVS_Charges, OutsideFileThatListsEveryPositionOfTheCell) {
  // MgTiO3 of libavogadro-data lists all the positions of the cell as atoms: the reader keeps
  // one row of each atom, and the charges count each once, as those of ilmenite.
  const std::string file = "/usr/share/avogadro2/crystals/titanates/MgTiO3.cif";
  // With the error code, a path that cannot be queried counts as absent and skips the test instead
  // of throwing.
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) GTEST_SKIP() << "libavogadro-data is not installed";
  Structure_Setup s;
  Readn_Set_Crystal_Structure(file, s.Cell, s.Group, s.Atoms, "CIF");
  ASSERT_FALSE(Formats_Error()) << Formats_Error_Text();
  // One row per element is left: magnesium, titanium and oxygen. The comparison at the end relies
  // on this count and order.
  ASSERT_EQ(s.Atoms.Atom_Count, 3);
  const auto l = Run_Charges(s);
  EXPECT_FALSE(Charges_Warning()) << Trim_Text(Charges_Error_Text());
  EXPECT_FALSE(Has(l, "coincide after symmetry"));
  std::vector<std::pair<std::string, float>> charges;
  for (const auto& a : s.Atoms.Atoms) charges.emplace_back(Trim_Text(a.Label), a.Charge);
  // Comparing whole pairs checks order, labels and charges together. The values balance for the
  // formula: 2 + 4 - 3 x 2 = 0.
  EXPECT_EQ(charges, (std::vector<std::pair<std::string, float>>{{"Mg1", 2.0f}, {"Ti1", 4.0f}, {"O1", -2.0f}}));
}

}  // namespace
}  // namespace orvl
