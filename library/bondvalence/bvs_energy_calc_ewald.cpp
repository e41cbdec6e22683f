// bvs_energy_calc_ewald.cpp
// Ewald energy of point charges on the distinct sites of a cell: a screened
// real-space sum, a reciprocal-space sum and the self-energy correction.
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/numerics/geometry_3d.hpp"

namespace orvl {
namespace {

// Both sums and the self term must use the same Eta, and Coulomb_Eta has it multiplied in
// (14.39964 x 0.4 = 5.759856), so a new value here needs a new one there. The cutoffs go with it
// too: erfc(0.4 x 12) and exp(-16 / 0.64) are both about 1e-11, so what lies beyond them is
// negligible.
constexpr float Eta = 0.4f;                       // screening, 1/angstrom
constexpr double Real_Cutoff = 12.0;              // angstrom
constexpr double Reciprocal_Cutoff = 4.0;         // 1/angstrom, 2 pi included
constexpr double Half_Coulomb = 7.199819885;      // e^2/(4 pi eps0) / 2, eV angstrom
constexpr double Coulomb_Eta = 5.759855908;       // e^2/(4 pi eps0) x eta
constexpr double Coulomb_Two_Pi = 90.47560503154284;

using V3 = Real_Vector_3;

double Dot(const V3& u, const V3& v) {
  return static_cast<double>(u[0]) * v[0] + static_cast<double>(u[1]) * v[1] + static_cast<double>(u[2]) * v[2];
}
double Length(const V3& u) { return std::sqrt(Dot(u, u)); }

// Serves both spaces: with the cell vectors it gives a lattice translation, with the reciprocal
// vectors a G.
V3 Combination(int32_t m1, int32_t m2, int32_t m3, const std::array<V3, 3>& v) {
  V3 r{};
  for (int k = 0; k < 3; ++k)
    r[static_cast<std::size_t>(k)] = static_cast<float>(m1) * v[0][static_cast<std::size_t>(k)] +
                                     static_cast<float>(m2) * v[1][static_cast<std::size_t>(k)] +
                                     static_cast<float>(m3) * v[2][static_cast<std::size_t>(k)];
  return r;
}

/// Real-space pair sums W(i, j) of erfc(eta rho)/rho over the lattice images within the cutoff.
std::vector<float> Real_Space_Sums(const std::vector<V3>& r, const std::array<V3, 3>& a, const std::array<int32_t, 3>& n) {
  // W holds geometry only, row-major by site; the charges come in later, in Ewald_Energy.
  const std::size_t ns = r.size();
  std::vector<float> w(ns * ns, 0.0f);
  for (int32_t m1 = -n[0]; m1 <= n[0]; ++m1)
    for (int32_t m2 = -n[1]; m2 <= n[1]; ++m2)
      for (int32_t m3 = -n[2]; m3 <= n[2]; ++m3) {
        const V3 t = Combination(m1, m2, m3, a);
        const bool origin = m1 == 0 && m2 == 0 && m3 == 0;
        for (std::size_t i = 0; i < ns; ++i)
          for (std::size_t j = 0; j < ns; ++j) {
            // Only the site itself is left out, since its distance is zero; its images in other
            // cells do count.
            if (origin && i == j) continue;
            const V3 d{r[j][0] - r[i][0] + t[0], r[j][1] - r[i][1] + t[1], r[j][2] - r[i][2] + t[2]};
            const double rho2 = Dot(d, d);
            if (rho2 > Real_Cutoff * Real_Cutoff) continue;
            const double rho = std::sqrt(rho2);
            w[i * ns + j] += static_cast<float>(std::erfc(Eta * rho) / rho);
          }
      }
  return w;
}

/// Sum over the kept G of w(G) |sum_j Q_j exp(i G.r_j)|^2. The phase factors of each
/// site are products of the powers of exp(i b_k.r_j), taken once per site and index.
double Reciprocal_Sum(const std::vector<V3>& r, const std::vector<float>& q, const std::array<V3, 3>& b,
                      const std::array<int32_t, 3>& kmax) {
  using C = std::complex<double>;
  const std::size_t ns = r.size();
  std::array<std::vector<C>, 3> powers;  // [axis][(index + kmax) * ns + site]
  for (std::size_t ax = 0; ax < 3; ++ax) {
    const int32_t k = kmax[ax];
    // Indices run from -k to k, hence 2k + 1 blocks of ns factors, with index m stored in block m
    // + k.
    powers[ax].resize(static_cast<std::size_t>(2 * k + 1) * ns);
    for (int32_t m = -k; m <= k; ++m)
      for (std::size_t j = 0; j < ns; ++j)
        powers[ax][static_cast<std::size_t>(m + k) * ns + j] = std::polar(1.0, static_cast<double>(m) * Dot(b[ax], r[j]));
  }
  std::vector<C> hk(ns);
  double sum = 0.0;
  for (int32_t h = -kmax[0]; h <= kmax[0]; ++h)
    for (int32_t k = -kmax[1]; k <= kmax[1]; ++k) {
      const C* ph = &powers[0][static_cast<std::size_t>(h + kmax[0]) * ns];
      const C* pk = &powers[1][static_cast<std::size_t>(k + kmax[1]) * ns];
      bool any = false;
      for (int32_t l = -kmax[2]; l <= kmax[2]; ++l) {
        const V3 g = Combination(h, k, l, b);
        const float g2 = static_cast<float>(Dot(g, g));
        // G = 0 would divide by zero below; its structure sum is the total charge, which vanishes
        // for a neutral cell.
        if (!(g2 > 0.0f) || g2 > Reciprocal_Cutoff * Reciprocal_Cutoff) continue;
        // The h and k phases with the charge are the same for the whole l row, so they are formed
        // once, and only when some l of the row lies within the cutoff.
        if (!any) {
          for (std::size_t j = 0; j < ns; ++j) hk[j] = static_cast<double>(q[j]) * ph[j] * pk[j];
          any = true;
        }
        const float weight = std::exp(-g2 / (4.0f * Eta * Eta)) / g2;
        const C* pl = &powers[2][static_cast<std::size_t>(l + kmax[2]) * ns];
        C f = 0.0;
        for (std::size_t j = 0; j < ns; ++j) f += hk[j] * pl[j];
        // std::norm is already the squared modulus, so no further square is taken.
        sum += weight * std::norm(f);
      }
    }
  return sum;
}

}  // namespace

// Gives the energy in eV per listed site, not per cell. Pos is fractional, and the columns of orth
// are the cell vectors in angstrom.
void Ewald_Energy(const Cell_Matrix& orth, float volume, const Site_Charge_List& sites, double& energy) {
  energy = 0.0;
  // A negative count becomes 0 here, before the unsigned conversion could turn it into a huge one.
  const auto ns = static_cast<std::size_t>(std::max(sites.Nsites, 0));
  // Unusable input leaves the energy at 0 without reporting an error; the negated test also
  // catches a NaN volume.
  if (ns == 0 || sites.Pos.size() < ns || sites.Q.size() < ns || !(volume > 0.0f)) return;
  const std::array<V3, 3> a{V3{orth[0][0], orth[1][0], orth[2][0]}, V3{orth[0][1], orth[1][1], orth[2][1]},
                            V3{orth[0][2], orth[1][2], orth[2][2]}};
  const float two_pi_v = 2.0f * std::numbers::pi_v<float> / volume;
  // With the 2 pi / volume factor below, b[i].a[i] is 2 pi and b[i] is normal to the other two
  // cell vectors; this needs a volume that matches orth.
  std::array<V3, 3> b{Cross_ProductR(a[1], a[2]), Cross_ProductR(a[2], a[0]), Cross_ProductR(a[0], a[1])};
  for (auto& v : b)
    for (auto& x : v) x *= two_pi_v;
  std::array<int32_t, 3> n{}, kmax{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double ba = Dot(b[i], a[i]);
    // d is the spacing of the lattice planes along axis i, and g the matching spacing in
    // reciprocal space. In an oblique cell d is shorter than the cell edge, so ranges taken from
    // the edge could miss images.
    const double d = ba / Length(b[i]), g = ba / Length(a[i]);
    // The extra cell allows for sites up to one cell apart in fractional position. For d = 5 the
    // range is 2 + 1 = 3: with a difference of 0.9, the image at -3 is 2.1 x 5 = 10.5 angstrom
    // away, inside the cutoff.
    n[i] = static_cast<int32_t>(Real_Cutoff / d) + 1;
    kmax[i] = static_cast<int32_t>(Reciprocal_Cutoff / g) + 1;
  }
  std::vector<V3> r(ns);
  for (std::size_t j = 0; j < ns; ++j)
    for (std::size_t k = 0; k < 3; ++k)
      r[j][k] = orth[k][0] * sites.Pos[j][0] + orth[k][1] * sites.Pos[j][1] + orth[k][2] * sites.Pos[j][2];

  const std::vector<float> w = Real_Space_Sums(r, a, n);
  double s_self = 0.0, s_real = 0.0, s_rec = 0.0;
  for (std::size_t i = 0; i < ns; ++i) {
    s_self += static_cast<double>(sites.Q[i]) * sites.Q[i];
    // Each pair enters twice, as (i, j) and (j, i), which the halved constant Half_Coulomb makes
    // good.
    for (std::size_t j = 0; j < ns; ++j) s_real += static_cast<double>(sites.Q[i]) * sites.Q[j] * w[i * ns + j];
  }
  s_rec = Reciprocal_Sum(r, sites.Q, b, kmax);
  // The self term removes the interaction of each charge with its own screening cloud, which the
  // reciprocal sum includes.
  energy = (Half_Coulomb * s_real - Coulomb_Eta * s_self / std::sqrt(std::numbers::pi) +
            Coulomb_Two_Pi * s_rec / volume) /
           static_cast<double>(ns);
}

}  // namespace orvl
