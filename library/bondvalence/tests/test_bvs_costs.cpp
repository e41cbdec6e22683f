// The bond-valence cost functions of the structure optimiser on hand-made neighbour
// tables and against the instability indices of the sums on rutile.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/tests/bvs_test_support.hpp"

namespace orvl {
namespace {

using namespace bvs_test;

/// Two Na+ 2.0 apart, each 2.5 from one Cl-; radii 1.0 and 1.5.
BVS_Atom_List_Type Two_Cations_One_Anion() {
  BVS_Atom_List_Type a;
  Allocate_BVS_Atom_List(3, a);
  const char* labels[] = {"Na1", "Na2", "Cl1"};
  for (int32_t i = 0; i < 3; ++i) {
    a.Atom[static_cast<std::size_t>(i)].Label = labels[i];
    a.Atom[static_cast<std::size_t>(i)].Chem_Symbol = i < 2 ? "Na" : "Cl";
    a.Atom[static_cast<std::size_t>(i)].Charge = i < 2 ? 1.0f : -1.0f;
    a.Atom[static_cast<std::size_t>(i)].Occ = 1.0f;
    a.Atom[static_cast<std::size_t>(i)].Mult = 1;
  }
  Clear_Bond_Valence_Error();
  Species_List_From_Atoms(a);
  a.Radius = {1.0f, 1.5f};
  Set_Table_d0_b(a);
  auto& ci = Coordination_Info;
  // Coordination_Info is shared by the whole module, so it is replaced whole to drop what an
  // earlier test left. In both matrices a column belongs to an atom and a row to a neighbour slot,
  // with atoms numbered from one: column 1 holds atoms 2 and 3 at 2.0 and 2.5.
  ci = Coordination_Info_Type{};
  ci.Atom_Count = 3;
  ci.Max_Neighbours = 2;
  ci.Neighbour_Count = {2, 2, 2};
  ci.Neighbour_Atom = Int_Matrix_Type({{2, 1, 1}, {3, 3, 2}});
  ci.Neighbour_Distance = Real_Matrix_Type({{2.0f, 2.0f, 2.5f}, {2.5f, 2.5f, 2.5f}});
  return a;
}

TEST(BVS_Costs, DeviationsRepulsionAndCoulomb) {
  auto a = Two_Cations_One_Anion();
  ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  // One Na-Cl bond gives exp(-0.35 / 0.37) = 0.388. Each Na sums to 0.388 and deviates by -0.612,
  // while Cl has two such bonds and deviates by -0.223, so the mean absolute deviation is 48.2
  // percent.
  const float s = std::exp((2.15f - 2.5f) / 0.37f);
  const float d_na = s - 1.0f, d_cl = 2.0f * s - 1.0f;
  float gii = -1, rep = -1;
  Cost_BVS(a, gii, &rep);
  EXPECT_NEAR(gii, 100.0f * (2.0f * std::fabs(d_na) + std::fabs(d_cl)) / 3.0f, 1e-4);
  EXPECT_NEAR(rep, 2.0f * std::pow(0.8f, 18.0f), 1e-6);  // the pair is listed twice
  EXPECT_FLOAT_EQ(a.Atom[0].Extra[2], 1.0f);
  EXPECT_FLOAT_EQ(a.Atom[2].Extra[2], 2.0f);
  Cost_BVS(a, gii, nullptr, true);
  // The last argument switches from the mean absolute deviation to the root mean square, here 51.6
  // instead of 48.2.
  EXPECT_NEAR(gii, 100.0f * std::sqrt((2.0f * d_na * d_na + d_cl * d_cl) / 3.0f), 1e-4);

  Cost_BVS_CoulombRep(a, gii, rep);
  EXPECT_NEAR(gii, 100.0f * (2.0f * std::fabs(d_na) + std::fabs(d_cl)) / 3.0f, 1e-4);
  EXPECT_NEAR(rep, 2.0f * (1.0f + 1.0f / 2.0f), 1e-5);

  // An atom marked in Extra[4] above 0.01 is not costed and keeps its coordination.
  a.Atom[2].Extra[4] = 0.02f;
  a.Atom[2].Extra[2] = 7.0f;
  Cost_BVS(a, gii, &rep);
  // The skipped atom loses its deviation, but the divisor stays 3: 100 x 1.223 / 3 = 40.8.
  EXPECT_NEAR(gii, 100.0f * 2.0f * std::fabs(d_na) / 3.0f, 1e-4);
  EXPECT_FLOAT_EQ(a.Atom[2].Extra[2], 7.0f);
  a.Atom[2].Extra[4] = 0.01f;
  Cost_BVS(a, gii, &rep);
  EXPECT_FLOAT_EQ(a.Atom[2].Extra[2], 2.0f);

  // A tolerance of 0.1 percent or less means 20 percent: 2.5 <= 2.5 x 1.2.
  a.Tol = 0.05f;
  // The Na and Cl radii now add up to 2.1. With 20 percent the limit is 2.52 and the bonds of 2.5
  // count; with the 1 percent set below it is 2.121 and the coordination falls to zero.
  a.Radius = {0.6f, 1.5f};
  Cost_BVS(a, gii);
  EXPECT_FLOAT_EQ(a.Atom[2].Extra[2], 2.0f);
  a.Tol = 1.0f;
  Cost_BVS(a, gii);
  EXPECT_FLOAT_EQ(a.Atom[2].Extra[2], 0.0f);

  EXPECT_FALSE(Bond_Valence_Error());
  // Without atoms there is nothing to divide by, so the cost must come back as exactly zero with
  // the error flag raised.
  a.Totatoms = 0.0f;
  Cost_BVS(a, gii, &rep);
  EXPECT_EQ(gii, 0.0f);
  EXPECT_TRUE(Bond_Valence_Error());
}

TEST(BVS_Costs, AgreeWithTheInstabilityIndicesOfTheSums) {
  const auto refs = Read_References();
  for (const auto& ref : refs) {
    SCOPED_TRACE(ref.Name);
    auto s = Setup_Structure(ref);
    Calc_Distances_And_Angles(3.5f, 0.0f, s.Cell, s.Group, s.Atoms);
    Clear_Bond_Valence_Error();
    auto a = BVS_List(s.Atoms);
    Set_Table_d0_b(a);
    const auto listing = atoms_test::Capture([&](int32_t unit) { Calc_BVS(a, unit); });
    std::filesystem::remove("summary.bvs");
    std::vector<float> gii;
    // The number after the last equals sign of each GII line is collected in listing order. The
    // second is compared with the mean absolute cost and the fourth with the root mean square one,
    // so the order of these lines matters.
    for (const auto& l : listing)
      if (l.rfind(" =>  ", 0) == 0 && l.find("GII") != std::string::npos) gii.push_back(std::stof(l.substr(l.rfind('=') + 1)));
    ASSERT_EQ(gii.size(), 4u);
    float cost = 0, rep = 0;
    Cost_BVS(a, cost, &rep);
    EXPECT_NEAR(cost, gii[1], 0.006f);
    Cost_BVS(a, cost, nullptr, true);
    EXPECT_NEAR(cost, gii[3], 0.006f);
  }
}

}  // namespace
}  // namespace orvl
