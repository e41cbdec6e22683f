// Tests of the derivatives of the group geometry: the position of an atom in a rotated group
// by the angles and its spherical coordinates, and the positions of a Z-matrix molecule by
// the internal coordinates of its atoms, against central differences, with the molecule
// placed as the molecule's own conversion places it.
#include <gtest/gtest.h>

#include <cmath>

#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/rigid_bodies/molecule_records.hpp"
#include "refinement/rigid_bodies/rigid_body_structure.hpp"

namespace ks {
namespace {

/// r R(Theta, Phi, Chi) u(theta, phi) in double precision.
std::array<double, 3> Rotated(const std::array<double, 6>& p) {
  const double T = p[0], P = p[1], C = p[2], r = p[3], t = p[4], f = p[5];
  const double u[3] = {std::sin(t) * std::cos(f + C), std::sin(t) * std::sin(f + C), std::cos(t)};
  // Rz(Phi) Ry(Theta) applied to u (Rz(Chi) is in the azimuth).
  const double y[3] = {std::cos(T) * u[0] + std::sin(T) * u[2], u[1], -std::sin(T) * u[0] + std::cos(T) * u[2]};
  return {r * (std::cos(P) * y[0] - std::sin(P) * y[1]), r * (std::sin(P) * y[0] + std::cos(P) * y[1]), r * y[2]};
}

struct Rot_Case {
  std::array<double, 6> p;  // Theta, Phi, Chi, r, theta, phi
};

class Rot_Matrix_Deriv : public ::testing::TestWithParam<Rot_Case> {};

TEST_P(Rot_Matrix_Deriv, RowsAreCentralDifferences) {
  const auto& p = GetParam().p;
  std::array<float, 18> d{};
  ROT_MATRIX_DERIV(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), static_cast<float>(p[3]),
                   static_cast<float>(p[4]), static_cast<float>(p[5]), d);
  const auto D = [&](int i, int j) { return d[static_cast<std::size_t>((j - 1) * 6 + i - 1)]; };
  for (int i = 1; i <= 6; ++i) {
    auto up = p, down = p;
    up[static_cast<std::size_t>(i - 1)] += 1.0e-6;
    down[static_cast<std::size_t>(i - 1)] -= 1.0e-6;
    const auto a = Rotated(up), b = Rotated(down);
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(D(i, j), (a[static_cast<std::size_t>(j - 1)] - b[static_cast<std::size_t>(j - 1)]) / 2.0e-6, 2.0e-5)
          << "row " << i << " column " << j;
  }
  // Row 4 is the rotated unit vector; Chi and phi enter through their sum; D(2,3) is zero.
  const auto x = Rotated(p);
  for (int j = 1; j <= 3; ++j) {
    if (p[3] != 0.0) {
      EXPECT_NEAR(D(4, j) * p[3], x[static_cast<std::size_t>(j - 1)], 1.0e-5);
    }
    EXPECT_EQ(D(3, j), D(6, j));
  }
  EXPECT_EQ(D(2, 3), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rot_Matrix_Deriv,
                         ::testing::Values(Rot_Case{{0.7, 0.4, 0.25, 1.43, 1.2, 0.3}},
                                           Rot_Case{{0.0, 1.1, -0.6, 2.0, 0.9, 2.1}},  // Theta = 0
                                           Rot_Case{{2.5, -1.3, 3.0, 0.0, 0.4, 0.2}},  // r = 0
                                           Rot_Case{{1.2, 2.9, 0.1, 1.1, 3.0, -2.5}}));

TEST(Zmatrix_Position_Jacobian, PlacesAsTheMoleculeConversionAndDifferentiates) {
  // A branched molecule: the second atom's frame, a first-atom reference for the third, and
  // atoms placed on later ones.
  const std::vector<std::array<float, 3>> q{{0.0f, 0.0f, 0.0f},     {1.54f, 0.0f, 0.0f},   {1.43f, 1.91f, 0.0f},
                                            {1.35f, 1.95f, -1.05f}, {1.50f, 2.05f, 2.30f}, {1.10f, 1.80f, -2.9f}};
  const std::vector<std::array<std::int32_t, 3>> conn{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {2, 3, 1}, {4, 3, 2}};
  const Zmatrix_Positions_Type z = Zmatrix_Position_Jacobian(q, conn);
  const std::size_t n = q.size();
  // The molecule's own conversion, angles in degrees.
  auto run = New_Run();
  Molecule_Desc_Type mol;
  Init_Mol_Desc(mol, static_cast<std::int32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    mol.I_Coor[i] = {q[i][0], q[i][1] * 57.29577951308232f, q[i][2] * 57.29577951308232f};
    mol.Conn[i] = conn[i];
  }
  Mol_Zmatrix_To_Cartesian(run->Rigid_Bodies, mol);
  ASSERT_FALSE(run->Rigid_Bodies.Err_Mol) << run->Rigid_Bodies.Err_Mess_Mol;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(z.Position[i][c], mol.I_Coor[i][c], 2.0e-5) << i << " " << c;
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t p = 0; p < 3; ++p) {
      auto up = q, down = q;
      up[k][p] += 1.0e-3f;
      down[k][p] -= 1.0e-3f;
      const auto a = Zmatrix_Position_Jacobian(up, conn).Position, b = Zmatrix_Position_Jacobian(down, conn).Position;
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < 3; ++c)
          EXPECT_NEAR(z.Jacobian[(3 * k + p) * n + i][c], (a[i][c] - b[i][c]) / 2.0e-3, 2.0e-3)
              << "atom " << i + 1 << " by coordinate " << p << " of atom " << k + 1;
    }
}

}  // namespace
}  // namespace ks
