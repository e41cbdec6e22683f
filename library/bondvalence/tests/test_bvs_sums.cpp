// Bond-valence sums, distortions and instability indices: against pymatgen on a table
// of oxides and halides, the summary file of one structure, and the listing's cases.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/tests/bvs_test_support.hpp"
#include "library/formats/structure_files.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

using namespace bvs_test;

struct Run_Result {
  std::vector<std::string> Listing;
  std::vector<std::string> Summary;
  std::string Info;
};

/// Calc_BVS on `a` with its listing and summary file read back; the summary is written
/// under a scratch code.
Run_Result Run_Calc_BVS(const BVS_Atom_List_Type& a, bool external = false,
                        std::optional<std::vector<std::string>> lines = std::nullopt) {
  Run_Result r;
  const std::string code = atoms_test::Temp_Path("bvs_sum");
  r.Listing = atoms_test::Capture([&](int32_t unit) {
    if (lines)
      Calc_BVS(a, unit, external, std::span<const std::string>(*lines), code, &r.Info);
    else
      Calc_BVS(a, unit, external, std::nullopt, code, &r.Info);
  });
  r.Summary = atoms_test::Read_Lines(code + "_sum.bvs");
  std::filesystem::remove(code + "_sum.bvs");
  return r;
}

/// The numbers after `key` in the listing lines that hold it.
std::vector<float> Values_After(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<float> v;
  for (const auto& l : lines) {
    const auto k = l.find(key);
    if (k == std::string::npos) continue;
    std::istringstream in(l.substr(k + key.size()));
    float x = 0;
    if (in >> x) v.push_back(x);
  }
  return v;
}

/// The sums and coordination numbers of the listing against pinned ones, within `tolerance`.
void Expect_Sums(const std::vector<std::string>& listing, const std::vector<Reference_Site>& pinned, float tolerance) {
  const auto sums = Values_After(listing, "Sums:");
  const auto counts = Values_After(listing, "Coordination number:");
  ASSERT_EQ(sums.size(), pinned.size());
  ASSERT_EQ(counts.size(), pinned.size());
  for (std::size_t k = 0; k < sums.size(); ++k) {
    EXPECT_NEAR(sums[k], pinned[k].Sum, tolerance) << pinned[k].Label;
    EXPECT_EQ(counts[k], static_cast<float>(pinned[k].Coordination)) << pinned[k].Label;
  }
}

TEST(BVS_Sums, AgreeWithPymatgenOnOxidesAndHalides) {
  for (const auto& ref : Read_References()) {
    SCOPED_TRACE(ref.Name);
    auto s = Setup_Structure(ref);
    Calc_Distances_And_Angles(ref.Cutoff + 0.5f, 0.0f, s.Cell, s.Group, s.Atoms);
    Clear_Bond_Valence_Error();
    auto a = BVS_List(s.Atoms, 0.0f);
    // Radii that make the bond limit (r1 + r2) x 1.2 the structure's cutoff.
    for (auto& r : a.Radius) r = ref.Cutoff / 2.4f;
    Set_Table_d0_b(a);
    ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
    const auto r = Run_Calc_BVS(a, true, ref.Pairs);
    ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
    Expect_Sums(r.Listing, ref.Sums, 1.0e-3f);
    const auto gii = Values_After(r.Listing, "Num_Atoms} ) =");
    ASSERT_EQ(gii.size(), 1u);
    EXPECT_NEAR(gii[0], 100.0f * ref.GII, 0.011f);
  }
}

/// Rutile with the classic parameters: the summary file as pinned.
BVS_Atom_List_Type Rutile(Structure_Setup& s) {
  const auto refs = Read_References();
  const auto it = std::find_if(refs.begin(), refs.end(), [](const auto& r) { return r.Name == "TiO2"; });
  s = Setup_Structure(*it);
  s.Atoms.Atoms[0].Label = "Ti1234";
  s.Atoms.Atoms[1].Pos_Sigma = {0.0002f, 0.0002f, 0.0f};
  Write_Distance_Angle_Restraints(3.0f, 0.0f, s.Cell, s.Group, s.Atoms);
  Clear_Bond_Valence_Error();
  auto a = BVS_List(s.Atoms, 10.0f);
  Set_Table_d0_b(a);
  return a;
}

TEST(BVS_Sums, SummaryFileOfRutile) {
  Structure_Setup s;
  const auto a = Rutile(s);
  ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  const auto r = Run_Calc_BVS(a);
  const auto pinned = atoms_test::Read_Lines(std::string(ORVL_TEST_DATA) + "/rutile_sum.bvs");
  ASSERT_EQ(r.Summary.size(), pinned.size());
  for (std::size_t k = 0; k < pinned.size(); ++k) {
    if (k == 1) continue;  // the title names the scratch code
    EXPECT_EQ(r.Summary[k], pinned[k]) << k;
  }
  EXPECT_EQ(r.Summary[1].rfind("  Title: Summary of Bond-Valence calculations for file: ", 0), 0u);
  EXPECT_EQ(r.Summary[1].substr(r.Summary[1].size() - 4), ".qkd");
  EXPECT_EQ(r.Info, " Normalized   GII(c): " + pinned.back().substr(80, 7));
  // The listing cuts labels to 4 characters and names the reference of the pair.
  bool cut = false, reference = false;
  for (const auto& l : r.Listing) {
    cut = cut || l.rfind(" (Ti12)-(O   ) :", 0) == 0;
    reference = reference || l.find("=> Reference: Brown and Altermatt") != std::string::npos;
  }
  EXPECT_TRUE(cut);
  EXPECT_TRUE(reference);
  EXPECT_EQ(r.Listing[6], "   (data read from internal table)");
}

TEST(BVS_Sums, NonCoordinatedAtomsAndZeroCharges) {
  Structure_Setup s;
  auto a = Rutile(s);
  // A tolerance of 0 means 20%; radii too small for any bond leave Ti without bonds.
  a.Tol = 0.0f;
  a.Radius[0] = 0.1f;
  a.Radius[1] = 0.1f;
  auto r = Run_Calc_BVS(a, true);
  EXPECT_EQ(r.Listing[6], "   (read from external conditions)");
  int warnings = 0;
  for (const auto& l : r.Listing) warnings += l.find("is non-coordinated") != std::string::npos;
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(r.Summary.size(), 7u);  // banner, title, heading and the four indices
  for (const auto& l : r.Listing) EXPECT_EQ(l.find("NaN"), std::string::npos) << l;

  // A zero charge and zero occupancies: reported, never NaN.
  a = Rutile(s);
  a.Atom[0].Charge = 0.0f;
  a.Atom[1].Extra[0] = 0.0f;
  a.Totatoms = 0.0f;
  r = Run_Calc_BVS(a);
  int zero_charge = 0, zero_coord = 0, zero_cell = 0;
  for (const auto& l : r.Listing) {
    zero_charge += l.find("has a zero charge") != std::string::npos;
    zero_coord += l.find("has a zero effective coordination") != std::string::npos;
    zero_cell += l.find("weighted number of atoms in the cell is zero") != std::string::npos;
    EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
    EXPECT_EQ(l.find("nan"), std::string::npos) << l;
  }
  EXPECT_EQ(zero_charge, 1);
  EXPECT_EQ(zero_coord, 1);
  EXPECT_EQ(zero_cell, 1);
}

TEST(BVS_Sums, SummaryWithoutCodeAndRefusedInputs) {
  Structure_Setup s;
  const auto a = Rutile(s);
  const auto cwd = std::filesystem::current_path();
  const auto dir = std::filesystem::path(atoms_test::Temp_Path("bvs_dir"));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  (void)atoms_test::Capture([&](int32_t unit) { Calc_BVS(a, unit); });
  const auto lines = atoms_test::Read_Lines("summary.bvs");
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "  Title: Summary of Bond-Valence calculations ");

  // Coordination tables of another list and atoms without species are refused.
  auto b = a;
  b.Atom[1].Link_Index[0] = 0;
  (void)atoms_test::Capture([&](int32_t unit) { Calc_BVS(b, unit); });
  EXPECT_TRUE(Bond_Valence_Error());
  EXPECT_NE(Trim_Text(Bond_Valence_Error_Text()).find("has no bond-valence species"), std::string::npos);
  Deallocate_Coordination_Info();
  (void)atoms_test::Capture([&](int32_t unit) { Calc_BVS(a, unit); });
  EXPECT_TRUE(Bond_Valence_Error());
  EXPECT_EQ(Trim_Text(Bond_Valence_Error_Text()),
            " The coordination tables do not hold the atoms of the bond-valence list");
}

// A summary file that cannot be opened (no such folder) or written whole (a link to the full
// device) sets the error with the file and the reason; the listing is written all the same.
TEST(BVS_Sums, ASummaryFileThatCannotBeWrittenIsAnErrorWithItsReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Structure_Setup s;
  const auto a = Rutile(s);
  const std::string code = atoms_test::Temp_Path("bvs_full");
  std::filesystem::remove(code + "_sum.bvs");
  std::filesystem::create_symlink("/dev/full", code + "_sum.bvs");
  const std::vector<std::string> listing = atoms_test::Capture([&](int32_t unit) { Calc_BVS(a, unit, false, std::nullopt, code); });
  std::filesystem::remove(code + "_sum.bvs");
  EXPECT_FALSE(listing.empty());
  EXPECT_TRUE(Bond_Valence_Error());
  EXPECT_EQ(
      Trim_Text(Bond_Valence_Error_Text()).substr(0, 150),
      Trim_Text(" The bond-valence summary file cannot be written: " + code + "_sum.bvs (No space left on device)")
          .substr(0, 150));

  (void)atoms_test::Capture([&](int32_t unit) { Calc_BVS(a, unit, false, std::nullopt, "/no/such/folder/x"); });
  EXPECT_TRUE(Bond_Valence_Error());
  EXPECT_NE(Bond_Valence_Error_Text().find("/no/such/folder/x_sum.bvs"), std::string::npos)
      << Bond_Valence_Error_Text();
  EXPECT_NE(Bond_Valence_Error_Text().find("No such file or directory"), std::string::npos)
      << Bond_Valence_Error_Text();
}

// ----------------------------------------------------------------------------
// Outside structures: the CIF files of Debian's libavogadro-data
// ----------------------------------------------------------------------------
const std::filesystem::path Crystals = "/usr/share/avogadro2/crystals";

/// One structure of outside_sums.txt (tools/bondvalence/pin_outside_sums.py).
struct Outside_Structure {
  std::string File;
  float Cutoff = 0.0f;
  std::map<std::string, float> Charges;                   // by element
  std::vector<std::tuple<std::string, std::string, float, float>> Pairs;
  std::vector<Reference_Site> Sums;
};

std::vector<Outside_Structure> Outside_Table() {
  std::vector<Outside_Structure> out;
  For_Each_Record("outside_sums.txt", [&out](const std::string& key, std::istringstream& w, const std::string&) {
    if (key == "STRUCTURE") {
      out.emplace_back();
      w >> out.back().File >> out.back().Cutoff;
    } else if (key == "CHARGE") {
      std::string el;
      float q = 0;
      w >> el >> q;
      out.back().Charges[el] = q;
    } else if (key == "PAIR") {
      std::string c, an;
      float d0 = 0, b0 = 0;
      w >> c >> an >> d0 >> b0;
      out.back().Pairs.emplace_back(c, an, d0, b0);
    } else if (key == "SITE") {
      Reference_Site r;
      w >> r.Label >> r.Sum >> r.Coordination;
      out.back().Sums.push_back(r);
    }
  });
  return out;
}

/// A CIF file of the outside structures read, with the formal charges of its elements and
/// its bond-valence list as the refinement program's distance report builds it.
struct Outside_Setup {
  Structure_Setup S;
  BVS_Atom_List_Type A;
};

Outside_Setup Read_Outside(const std::string& file, const std::map<std::string, float>& charges, float dmax) {
  Outside_Setup o;
  Readn_Set_Crystal_Structure((Crystals / file).string(), o.S.Cell, o.S.Group, o.S.Atoms, "CIF");
  EXPECT_FALSE(Formats_Error()) << Formats_Error_Text();
  for (auto& at : o.S.Atoms.Atoms) {
    const auto it = charges.find(Trim_Text(at.Chem_Symbol));
    EXPECT_NE(it, charges.end()) << at.Chem_Symbol;
    if (it != charges.end()) at.Charge = it->second;
  }
  Calc_Distances_And_Angles(dmax, 0.0f, o.S.Cell, o.S.Group, o.S.Atoms);
  Clear_Bond_Valence_Error();
  Allocate_BVS_Atom_List(o.S.Atoms.Atom_Count, o.A);
  for (int32_t i = 0; i < o.S.Atoms.Atom_Count; ++i)
    o.A.Atom[static_cast<std::size_t>(i)] = o.S.Atoms.Atoms[static_cast<std::size_t>(i)];
  Species_List_From_Atoms(o.A, o.S.Group.Multiplicity);
  Set_Table_d0_b(o.A);
  EXPECT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  return o;
}

TEST(BVS_Sums, OutsideStructuresAgreeWithPymatgen) {
  std::error_code ec;
  if (!std::filesystem::is_directory(Crystals, ec)) GTEST_SKIP() << "libavogadro-data is not installed";
  const auto table = Outside_Table();
  ASSERT_GE(table.size(), 10u);
  for (const auto& ref : table) {
    SCOPED_TRACE(ref.File);
    auto o = Read_Outside(ref.File, ref.Charges, ref.Cutoff + 0.5f);
    // The pairs pymatgen's sums used are those of the built-in table.
    for (const auto& [c, an, d0, b0] : ref.Pairs) {
      int32_t ic = 0, ia = 0;
      for (int32_t k = 1; k <= o.A.N_Spec; ++k) {
        if (Trim_Text(o.A.Species[static_cast<std::size_t>(k - 1)]) == c) ic = k;
        if (Trim_Text(o.A.Species[static_cast<std::size_t>(k - 1)]) == an) ia = k;
      }
      ASSERT_TRUE(ic > 0 && ia > 0) << c << " " << an;
      EXPECT_FLOAT_EQ(Table_d0(ic - 1, ia - 1), d0) << c << " " << an;
      EXPECT_FLOAT_EQ(Table_B0(ic - 1, ia - 1), b0) << c << " " << an;
    }
    // Radii that make the bond limit (r1 + r2) x 1.2 the structure's cutoff.
    o.A.Tol = 0.0f;
    for (auto& r : o.A.Radius) r = ref.Cutoff / 2.4f;
    const auto r = Run_Calc_BVS(o.A);
    ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
    // The listing prints the sums with three decimals.
    Expect_Sums(r.Listing, ref.Sums, 6.0e-4f);
    for (const auto& l : r.Listing) EXPECT_EQ(l.find("Missing"), std::string::npos) << l;
  }
}

/// The sums of the atoms as the distance report lists them, with the radii of their species
/// and the default tolerance; each within 10 % of the atom's formal valence.
void Expect_Near_Formal_Valences(BVS_Atom_List_Type& a) {
  const auto r = Run_Calc_BVS(a);
  const auto sums = Values_After(r.Listing, "Sums:");
  const auto valences = Values_After(r.Listing, "Valence:");
  ASSERT_EQ(sums.size(), static_cast<std::size_t>(a.Natoms));
  ASSERT_EQ(valences.size(), sums.size());
  for (std::size_t k = 0; k < sums.size(); ++k)
    EXPECT_NEAR(sums[k], std::fabs(valences[k]), 0.1f * std::fabs(valences[k])) << a.Atom[k].Label;
}

TEST(BVS_Sums, OutsideStructuresNearTheirFormalValences) {
  std::error_code ec;
  if (!std::filesystem::is_directory(Crystals, ec)) GTEST_SKIP() << "libavogadro-data is not installed";
  for (const auto& [file, charges] :
       std::vector<std::pair<std::string, std::map<std::string, float>>>{
           {"sulfates/BaSO4-Barite.cif", {{"Ba", 2}, {"S", 6}, {"O", -2}}},
           {"oxides/V2O5-Shcherbinaite.cif", {{"V", 5}, {"O", -2}}}}) {
    SCOPED_TRACE(file);
    auto o = Read_Outside(file, charges, 3.5f);
    Expect_Near_Formal_Valences(o.A);
  }
}

TEST(BVS_Sums, CalciteNearItsFormalValences) {
  // The refined structure (a 4.9896, c 17.061 angstrom, x(O) 0.2569: C-O 1.282 angstrom); the
  // calcite of libavogadro-data puts O at x = 1/4 (C-O 1.248 angstrom), which gives C 4.40.
  Outside_Setup o;
  o.S.Cell = atoms_test::Make_Cell(4.9896f, 4.9896f, 17.061f, 90.0f, 90.0f, 120.0f);
  o.S.Group = atoms_test::Make_Group("R -3 c");
  std::vector<Atom_Site_Type> atoms{atoms_test::Make_Atom("Ca", {0, 0, 0}), atoms_test::Make_Atom("C", {0, 0, 0.25f}),
                                    atoms_test::Make_Atom("O", {0.2569f, 0, 0.25f})};
  atoms[0].Chem_Symbol = "Ca";
  for (auto& [at, q] : std::vector<std::pair<Atom_Site_Type*, float>>{{&atoms[0], 2}, {&atoms[1], 4}, {&atoms[2], -2}})
    at->Charge = q;
  o.S.Atoms = atoms_test::Make_List(atoms);
  for (auto& at : o.S.Atoms.Atoms) {
    at.Mult = Site_Multiplicity(at.Pos, o.S.Group);
    at.Occ = static_cast<float>(at.Mult) / static_cast<float>(o.S.Group.Multiplicity);
  }
  Calc_Distances_And_Angles(3.5f, 0.0f, o.S.Cell, o.S.Group, o.S.Atoms);
  Clear_Bond_Valence_Error();
  Allocate_BVS_Atom_List(o.S.Atoms.Atom_Count, o.A);
  std::copy(o.S.Atoms.Atoms.begin(), o.S.Atoms.Atoms.end(), o.A.Atom.begin());
  Species_List_From_Atoms(o.A, o.S.Group.Multiplicity);
  Set_Table_d0_b(o.A);
  ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  Expect_Near_Formal_Valences(o.A);
}

TEST(BVS_Sums, PairsWithoutParametersAreSaidMissing) {
  std::error_code ec;
  if (!std::filesystem::is_directory(Crystals, ec)) GTEST_SKIP() << "libavogadro-data is not installed";
  // The table has no parameters for Ga(III) with nitride (only for Ga of unknown valence).
  auto o = Read_Outside("nitrides/GaN.cif", {{"Ga", 3}, {"N", -3}}, 3.5f);
  ASSERT_EQ(Table_d0(0, 1), 0.0f);
  const auto r = Run_Calc_BVS(o.A);
  int type_lines = 0, bond_marks = 0, atom_warnings = 0, gii_warnings = 0, unknown = 0;
  for (const auto& l : r.Listing) {
    type_lines += l.find("   Type  1: GA+3 with type  2: N-3  d0= 0.000    B0= 0.370   => Reference: Missing  "
                         "(no bond-valence parameters for this pair)") == 0;
    bond_marks += l.find("  <= pair without bond-valence parameters") != std::string::npos;
    atom_warnings += l == " => Warning!! the sum of atom Ga uses pairs without bond-valence parameters: GA+3-N-3" ||
                     l == " => Warning!! the sum of atom N uses pairs without bond-valence parameters: GA+3-N-3";
    gii_warnings += l == " => Warning!! the sums of 2 atoms use pairs without bond-valence parameters: the GII below "
                        "mean little";
    unknown += l.find("provided by the user") != std::string::npos;
  }
  EXPECT_EQ(type_lines, 1);
  EXPECT_EQ(bond_marks, 8);  // four bonds of Ga, four of N
  EXPECT_EQ(atom_warnings, 2);
  EXPECT_EQ(gii_warnings, 1);
  EXPECT_EQ(unknown, 0);
  int marked = 0;
  for (const auto& l : r.Summary) marked += l.find("<= uses pairs without parameters") != std::string::npos;
  EXPECT_EQ(marked, 2);

  // A user line gives the pair: it is then a user value, and nothing is marked.
  const auto u = Run_Calc_BVS(o.A, true, std::vector<std::string>{"GA+3 N-3 1.84 0.37"});
  int user = 0, missing = 0;
  for (const auto& l : u.Listing) {
    user += l.find("=> Reference: Unknown  (provided by the user)") != std::string::npos;
    missing += l.find("without bond-valence parameters") != std::string::npos;
  }
  EXPECT_EQ(user, 1);
  EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace orvl
