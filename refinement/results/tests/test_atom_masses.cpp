// Tests of the mass of the cell content of a phase: the sum over the atoms of site
// multiplicity x atomic mass for fully occupied sites, mixed sites, element symbols taken
// from types and labels, and the listing of the masses.
#include <cmath>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/atom_masses.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

struct Atom_In {
  const char* typ;
  const char* label;
  std::int32_t nt;
  float x, y, z, occ;
};

class Atom_Masses : public results_test::Store_Test {
 protected:
  static void Phase(Run_Type& run, const char* group, const std::vector<Atom_In>& atoms) {
    orvl::Set_SpaceGroup(group, run.Model.Phase_Data_Set(1).Space_Group);
    run.Model.NATM(1) = static_cast<std::int32_t>(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      const auto a = static_cast<std::int32_t>(i) + 1;
      auto& d = run.Model.Atom_Data_Set(a);
      d = Atom_Data_Type{};
      d.Typ = atoms[i].typ;
      d.Label = atoms[i].label;
      d.Items.N_t = atoms[i].nt;
      for (int s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = Param_Slot_Type{};
      run.Model.ATOM_PARAMS(a, Atom_Slot::X).Value = atoms[i].x;
      run.Model.ATOM_PARAMS(a, Atom_Slot::Y).Value = atoms[i].y;
      run.Model.ATOM_PARAMS(a, Atom_Slot::Z).Value = atoms[i].z;
      run.Model.ATOM_PARAMS(a, Atom_Slot::Occ).Value = atoms[i].occ;
    }
  }
};

// Standard atomic masses (periodictable): Ca 40.078, Ti 47.867, O 15.9994, Na 22.98977,
// Cl 35.453, Fe 55.845, Si 28.0855.
TEST_F(Atom_Masses, CellMassIsMultiplicityTimesAtomicMass) {
  struct Case {
    const char* group;
    std::vector<Atom_In> atoms;
    double mass;
    std::vector<int> mult;
  } cases[] = {
      // perovskite: occupancies m/M
      {"P m -3 m",
       {{"CA", "Ca", 0, 0, 0, 0, 1.0f / 48}, {"TI", "Ti", 0, .5f, .5f, .5f, 1.0f / 48},
        {"O", "O", 0, .5f, .5f, 0, 3.0f / 48}},
       40.078 + 47.867 + 3 * 15.9994, {1, 1, 3}},
      // rock salt with ionic types: "NA+1" and "CL-1" give NA and CL
      {"F m -3 m", {{"NA+1", "Na1", 0, 0, 0, 0, 1.0f / 48}, {"CL-1", "Cl1", 0, .5f, .5f, .5f, 1.0f / 48}},
       4 * (22.98977 + 35.453), {4, 4}},
      // a site shared half and half: F = 1 from the summed occupancy
      {"P m -3 m",
       {{"FE", "Fe1", 0, 0, 0, 0, 0.5f / 48}, {"SI", "Si1", 0, 0, 0, 0, 0.5f / 48},
        {"O-2", "O1", 0, .5f, .5f, .5f, 1.0f / 48}},
       0.5 * 55.845 + 0.5 * 28.0855 + 15.9994, {1, 1, 1}},
      // magnetic types (N_t 1): element from characters 2 and 3 of MFE3
      {"P m -3 m", {{"MFE3", "Fe", 1, 0, 0, 0, 1.0f / 48}, {"O", "O", 0, .5f, 0, 0, 3.0f / 48}},
       55.845 + 3 * 15.9994, {1, 3}},
      // one atom in a general position of P -1
      {"P -1", {{"SI", "Si", 0, .1f, .2f, .3f, 1.0f}}, 2 * 28.0855, {2}},
  };
  for (const auto& c : cases) {
    Phase(run, c.group, c.atoms);
    float total = -1, atz = 0;
    LIST_ATOM_MASSES(run.Model, 1, total, atz, false);
    EXPECT_NEAR(atz, c.mass, 0.01) << c.group;
    EXPECT_NEAR(total, c.mass, 0.01) << c.group;
    EXPECT_NEAR(run.Model.Phase_Data_Set(1).Items.Occ_Ref, 1.0f, 1e-6) << c.group;
    for (std::size_t i = 0; i < c.mult.size(); ++i)
      EXPECT_EQ(run.Model.Atom_Data_Set(static_cast<std::int32_t>(i) + 1).Items.Site_Mult, c.mult[i]) << c.group << i;
  }
  EXPECT_EQ(Out(), "");
}

TEST_F(Atom_Masses, OccupancyScaleEntersSquared) {
  // occupancies given as 1 for the first site: F = 48 and ATZ = F^2 x sum of G n mass
  Phase(run, "P m -3 m", {{"CA", "Ca", 0, 0, 0, 0, 1.0f}, {"O", "O", 0, .5f, .5f, 0, 1.5f}});
  float total = 0, atz = 0;
  LIST_ATOM_MASSES(run.Model, 1, total, atz, false);
  EXPECT_NEAR(run.Model.Phase_Data_Set(1).Items.Occ_Ref, 48.0f, 1e-4);
  const double sum = 40.078 + 3 * 0.5 * 15.9994;
  EXPECT_NEAR(total, sum, 0.01);
  EXPECT_NEAR(atz, 48.0 * 48.0 * sum, 48.0 * 48.0 * 0.01);
}

TEST_F(Atom_Masses, ListedElementsAndMasses) {
  Phase(run, "P m -3 m",
        {{"MFE3", "Fe", 1, 0, 0, 0, 1.0f / 48},
         {"O-2", "O", 0, .5f, 0, 0, 3.0f / 48},
         {"XX", "Q", 0, .5f, .5f, .5f, 1.0f / 48}});
  float total = 0, atz = 0;
  LIST_ATOM_MASSES(run.Model, 1, total, atz, true);
  const auto out = Lines_Of(Out());
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "      -> Atom: MFE3,  Chemical element: FE  Atomic Mass:    55.8470");
  EXPECT_EQ(out[1], "      -> Atom: O-2 ,  Chemical element: O   Atomic Mass:    15.9994");
  EXPECT_EQ(out[2], "      -> Atom: XX  ,  Chemical element: XX  Atomic Mass:     0.0000");  // unknown: no mass
}

TEST_F(Atom_Masses, EmptyFirstSiteGivesFiniteMass) {
  Phase(run, "P m -3 m", {{"CA", "Ca", 0, 0, 0, 0, 0.0f}, {"O", "O", 0, .5f, .5f, 0, 3.0f / 48}});
  float total = 0, atz = 0;
  LIST_ATOM_MASSES(run.Model, 1, total, atz, false);
  EXPECT_TRUE(std::isfinite(atz));
  EXPECT_NEAR(atz, 3 * 15.9994, 0.01);
}

}  // namespace
}  // namespace ks
