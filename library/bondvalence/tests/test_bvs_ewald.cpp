// Ewald energies of charged site lists against pymatgen's EwaldSummation, and the
// scaling and neutral-site cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/tests/bvs_test_support.hpp"

namespace orvl {
namespace {

using namespace bvs_test;

/// The sites of the conventional cell with the formal charges of their atoms.
Site_Charge_List Cell_Sites(const Structure_Setup& s) {
  Atom_Site_List_Type cell;
  Expand_Atom_List_To_Cell(s.Group, s.Atoms, cell, true);
  Site_Charge_List sites;
  sites.Nsites = cell.Atom_Count;
  for (const auto& a : cell.Atoms) {
    sites.Pos.push_back(a.Pos);
    sites.Q.push_back(a.Charge);
  }
  return sites;
}

TEST(BVS_Ewald, AgreesWithPymatgen) {
  for (const auto& ref : Read_References()) {
    SCOPED_TRACE(ref.Name);
    const auto s = Setup_Structure(ref);
    const auto sites = Cell_Sites(s);
    ASSERT_EQ(sites.Nsites, ref.Cell_Sites);
    double e = 0;
    Ewald_Energy(s.Cell.Cr_Orth_cel, s.Cell.Dir_Vol, sites, e);
    EXPECT_NEAR(e, ref.Ewald, 2.0e-5 * std::fabs(ref.Ewald));
  }
}

TEST(BVS_Ewald, ScalingZeroChargesAndOneSite) {
  const auto refs = Read_References();
  const auto s = Setup_Structure(refs[0]);
  auto sites = Cell_Sites(s);
  double e1 = 0, e2 = 0;
  Ewald_Energy(s.Cell.Cr_Orth_cel, s.Cell.Dir_Vol, sites, e1);
  for (auto& q : sites.Q) q *= 1.5f;
  Ewald_Energy(s.Cell.Cr_Orth_cel, s.Cell.Dir_Vol, sites, e2);
  EXPECT_NEAR(e2, 2.25 * e1, 1e-5 * std::fabs(e2));
  for (auto& q : sites.Q) q = 0.0f;
  Ewald_Energy(s.Cell.Cr_Orth_cel, s.Cell.Dir_Vol, sites, e2);
  EXPECT_EQ(e2, 0.0);

  // One site: its own lattice images only, the same whatever the site's position.
  Site_Charge_List one{1, {{0.0f, 0.0f, 0.0f}}, {1.0f}};
  const auto cell = atoms_test::Make_Cell(3.0f, 3.0f, 3.0f);
  double a = 0, b = 0;
  Ewald_Energy(cell.Cr_Orth_cel, cell.Dir_Vol, one, a);
  one.Pos[0] = {0.3f, 0.7f, 0.1f};
  Ewald_Energy(cell.Cr_Orth_cel, cell.Dir_Vol, one, b);
  EXPECT_NE(a, 0.0);
  EXPECT_NEAR(a, b, 1e-5 * std::fabs(a));
  // A charged cell gets no background term: the Madelung energy of simple cubic
  // (constant 2.837297) plus k pi q^2 / (2 V eta^2).
  const double k = 14.39963977;
  EXPECT_NEAR(a, -k * 2.837297 / 2.0 / 3.0 + k * std::acos(-1.0) / (2.0 * 27.0 * 0.16), 2e-4);
  // A very short axis takes many translations along it.
  const auto flat = atoms_test::Make_Cell(3.0f, 3.0f, 0.5f);
  Ewald_Energy(flat.Cr_Orth_cel, flat.Dir_Vol, one, b);
  EXPECT_TRUE(std::isfinite(b));

  Site_Charge_List empty;
  Ewald_Energy(cell.Cr_Orth_cel, cell.Dir_Vol, empty, a);
  EXPECT_EQ(a, 0.0);
}

}  // namespace
}  // namespace orvl
