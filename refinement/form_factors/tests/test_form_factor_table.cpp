// The set-up table of starting form factors: one table per model atom in the listing's
// layout (pinned character for character), the spherical part of the aspherical models and
// the atoms and phases that get no table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/model_kinds.hpp"
#include "refinement/form_factors/tests/form_factor_test_support.hpp"
#include "refinement/form_factors/form_factor_table.hpp"
#include "refinement/form_factors/radial_functions.hpp"

namespace ks {
namespace {

using Fixture = test::Model_Fixture;

Model_Atom_Type Atom(const std::string& name, const std::string& type) {
  Model_Atom_Type a;
  a.Name = name;
  a.Label = type;
  a.Code.fill(1);
  return a;
}

/// One atom of every model type, and two that have none ("MUL " and an ordinary species).
std::vector<Model_Atom_Type> Every_Model(Fixture& fx) {
  test::Set_Coefficients(fx.slots, 2);
  std::vector<Model_Atom_Type> atoms;
  Model_Atom_Type mpol = Atom("Fe1", "MPOL");
  mpol.Mag_Species = 2;
  mpol.P(19) = 1.0f;
  mpol.P(20) = 0.4f;
  atoms.push_back(mpol);
  Model_Atom_Type dipo = Atom("O1", "DIPO");
  dipo.Frame[1] = 2;  // 2p hydrogen-like
  dipo.P(19) = 0.5f;
  dipo.P(23) = 1.0f;
  dipo.P(25) = 4.5f;
  atoms.push_back(dipo);
  Model_Atom_Type quad = Atom("Cu1", "QUAD");
  quad.Frame[1] = -3;
  quad.P(19) = 1.0f;
  quad.P(21) = 1.0f;
  quad.P(29) = 5.5f;
  atoms.push_back(quad);
  Model_Atom_Type hxap = Atom("Nd1", "HXAP");
  hxap.Frame[1] = 3;  // tabulated forms of the species
  hxap.Mag_Species = 2;
  hxap.P(19) = 1.0f;
  hxap.P(31) = 1.0f;
  atoms.push_back(hxap);
  Model_Atom_Type disp = Atom("N1", "DISP");
  disp.Frame = {2, 2, -1};
  disp.P(19) = 1.0f;
  disp.P(23) = 0.8f;
  disp.P(25) = 0.6f;
  disp.P(27) = 2.0f;
  disp.P(28) = 2.5f;
  atoms.push_back(disp);
  Model_Atom_Type mult = Atom("Mn1", "MULT");
  mult.Frame = {1, 2, 2, 2, 4, 4};
  mult.P(19) = 1.0f;
  mult.P(20) = 6.0f;
  mult.P(29) = 0.3f;
  mult.P(32) = 5.0f;
  atoms.push_back(mult);
  atoms.push_back(Atom("Mn2", "MUL "));
  atoms.push_back(Atom("Mn3", "MN"));
  return atoms;
}

TEST(FormFactorTable, ListsEveryModelTypeAsPinned) {
  Fixture fx;
  std::vector<Model_Atom_Type> atoms = Every_Model(fx);
  const std::vector<std::string> lines = Initial_Form_Factor_Lines(fx.context, atoms, Kind_Of(1));
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/initial_form_factors.txt");
  std::vector<std::string> expected;
  for (std::string l; std::getline(in, l);) expected.push_back(l);
  if (lines != expected) {
    std::ofstream out("initial_form_factors.actual.txt");
    for (const std::string& l : lines) out << l << '\n';
  }
  ASSERT_EQ(lines.size(), 6u * 12u);
  EXPECT_EQ(lines, expected);
}

TEST(FormFactorTable, ValuesAreTheSphericalFormFactors) {
  Fixture fx;
  std::vector<Model_Atom_Type> atoms = Every_Model(fx);
  const std::vector<std::string> lines = Initial_Form_Factor_Lines(fx.context, atoms, Kind_Of(0));
  // The p orbital at sinθ/λ = 0.30 (line 3, value 10 … the 30th value is line 5, column 10):
  // 0.269542 Occ <j0> of the 2p function.
  std::array<float, 2> j{}, dj{};
  const float s = 0.30f;
  HYDROGEN_JL(fx.messages, 2, 1, 2, 4.5f, 12.566370614359172f * s, j, dj);
  const std::string& line = lines[12 + 2 + 2];
  EXPECT_NEAR(std::stof(line.substr(9 * 12, 12)), 0.269542f * 0.5f * j[0], 1e-5f);
  EXPECT_TRUE(Initial_Form_Factor_Lines(fx.context, atoms, Kind_Of(-2)).empty());
  EXPECT_TRUE(Initial_Form_Factor_Lines(fx.context, atoms, Kind_Of(3)).empty());
  std::vector<Model_Atom_Type> none{Atom("Mn2", "MUL "), Atom("Fe", "FE  ")};
  EXPECT_TRUE(Initial_Form_Factor_Lines(fx.context, none, Kind_Of(0)).empty());
}

}  // namespace
}  // namespace ks
