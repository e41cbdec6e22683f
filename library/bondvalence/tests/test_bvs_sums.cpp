// Bond-valence sums, distortions and instability indices: against pymatgen on a table
// of oxides and halides, the summary file of one structure, and the listing's cases.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/tests/bvs_test_support.hpp"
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

TEST(BVS_Sums, AgreeWithPymatgenOnOxidesAndHalides) {
  for (const auto& ref : Read_References()) {
    SCOPED_TRACE(ref.Name);
    auto s = Setup_Structure(ref);
    Calc_Distances_And_Angles(ref.Cutoff + 0.5f, 0.0f, s.Cell, s.Group, s.Atoms);
    Init_Err_Bond_Valence();
    auto a = BVS_List(s.Atoms, 0.0f);
    // Radii that make the bond limit (r1 + r2) x 1.2 the structure's cutoff.
    for (auto& r : a.Radius) r = ref.Cutoff / 2.4f;
    Set_Table_d0_b(a);
    ASSERT_FALSE(Err_Bond_Valence) << Err_Bond_Valence_Mess;
    const auto r = Run_Calc_BVS(a, true, ref.Pairs);
    ASSERT_FALSE(Err_Bond_Valence) << Err_Bond_Valence_Mess;
    const auto sums = Values_After(r.Listing, "Sums:");
    const auto counts = Values_After(r.Listing, "Coordination number:");
    ASSERT_EQ(sums.size(), ref.Sums.size());
    for (std::size_t k = 0; k < sums.size(); ++k) {
      EXPECT_NEAR(sums[k], ref.Sums[k].Sum, 1.0e-3) << ref.Sums[k].Label;
      EXPECT_EQ(counts[k], static_cast<float>(ref.Sums[k].Coordination)) << ref.Sums[k].Label;
    }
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
  Init_Err_Bond_Valence();
  auto a = BVS_List(s.Atoms, 10.0f);
  Set_Table_d0_b(a);
  return a;
}

TEST(BVS_Sums, SummaryFileOfRutile) {
  Structure_Setup s;
  const auto a = Rutile(s);
  ASSERT_FALSE(Err_Bond_Valence) << Err_Bond_Valence_Mess;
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
  EXPECT_TRUE(Err_Bond_Valence);
  EXPECT_NE(Trim_Text(Err_Bond_Valence_Mess).find("has no bond-valence species"), std::string::npos);
  Deallocate_Coordination_Info();
  (void)atoms_test::Capture([&](int32_t unit) { Calc_BVS(a, unit); });
  EXPECT_TRUE(Err_Bond_Valence);
  EXPECT_EQ(Trim_Text(Err_Bond_Valence_Mess), " The coordination tables do not hold the atoms of the bond-valence list");
}

}  // namespace
}  // namespace orvl
