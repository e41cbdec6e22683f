// Magnetic single crystals refined from intensities that tools/intensities/make_magnetic_crystal_oracles.py
// sums from moments laid out in a supercell (numpy, python3-periodictable's <j0>):
// - a helix of k = (0, 0, 0.3) given with its "! Chiral fraction + code" line: the
//   calculated intensities are the mix f I(opposite chirality) + (1 - f) I(as given) of the
//   two chiralities, and f refines to the value the data were made with;
// - a structure of k = (1/2, 0, 0) in two magnetic domains: the esd's of the moments and of
//   the population match their scatter over noise seeds, and a moment started at the least
//   squares minimum of its data stays there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "refinement/main/tests/magnetic_crystal_runs.hpp"

namespace {

using namespace magnetic_crystal_runs;
using fes2_runs::Refined_Of;

/// The intensities of the oracles are per cell; the runs take them at this scale.
constexpr double Scale = 1000.0;

class MagneticCrystals : public fes2_runs::Fes2_Test {
 protected:
  /// The helix of the oracle: Fe1 at the origin turning in the ab plane, Fe2 in the bc plane.
  static Crystal_Spec Helix(double fraction, double fraction_code) {
    Crystal_Spec s;
    s.Title = "Helix of two Fe3+, k = (0 0 0.3), chiral fraction";
    s.Atoms = {{"Fe1", {0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, {}, 0.0},
               {"Fe2", {0.35, 0.25, 0.15}, {0.0, 1.5, 0.0}, {0.0, 0.0, 1.5}, {}, 0.1}};
    s.Nvk = -1;
    s.K = {0.0, 0.0, 0.3};
    s.Chiral = std::array<double, 2>{fraction, fraction_code};
    s.Scale = Scale;
    return s;
  }
  /// The helix's observations made with the chiral fraction f, with sigma 1 %.
  void Write_Helix_Data(double f) {
    std::vector<Observation_Type> obs;
    for (const auto& r : Oracle("helix_oracle.txt")) {
      const double I = Scale * (f * r[6] + (1.0 - f) * r[5]);
      obs.push_back({{int(r[0]), int(r[1]), int(r[2])}, int(r[3]), I, 0.01 * I + 0.01});
    }
    Write_Intensities({0.0, 0.0, 0.3}, true, obs);
  }

  /// The two-domain structure of the oracle: Fe1 (1, 2, 0.5), Fe2 (0, 1.5, -1), domain 2 by
  /// u,-v,-w; the population of domain 1 refined when its code is not 0.
  static Crystal_Spec Domains(double p1, double p1_code, double rx = 1.0) {
    Crystal_Spec s;
    s.Title = "Fe3+ moments of k = (1/2 0 0) in two magnetic domains";
    s.Commands = {"MAGDOM u,v,w,0 : " + Fixed("%.5f", p1) + " " + Fixed("%.1f", p1_code),
                  "MAGDOM u,-v,-w,0 : " + Fixed("%.5f", 1.0 - p1) + " 0.0"};
    s.Atoms = {{"Fe1", {0.0, 0.0, 0.0}, {rx, 2.0, 0.5}, {}, {}, 0.0}, {"Fe2", {0.3, 0.4, 0.2}, {0.0, 1.5, -1.0}, {}, {}, 0.0}};
    s.Nvk = 1;
    s.K = {0.5, 0.0, 0.0};
    s.Scale = Scale;
    return s;
  }
  /// Observations of the domains with populations p1 and 1 - p1, sigma 3 % + 0.5, with the
  /// noise of `noise` (none when null).
  void Write_Domain_Data(double p1, fes2_runs::Noise* noise) {
    std::vector<Observation_Type> obs;
    for (const auto& r : Oracle("domains_oracle.txt")) {
      const double I = Scale * (p1 * r[4] + (1.0 - p1) * r[5]);
      const double sigma = 0.03 * I + 0.5;
      obs.push_back({{int(r[0]), int(r[1]), int(r[2])}, 1, I + (noise ? sigma * noise->Next() : 0.0), sigma});
    }
    Write_Intensities({0.5, 0.0, 0.0}, false, obs);
  }
};

TEST_F(MagneticCrystals, ChiralFractionMixesTheIntensitiesOfTheTwoChiralities) {
  const auto oracle = Oracle("helix_oracle.txt");
  ASSERT_EQ(oracle.size(), 250u);
  for (const double f : {0.0, 1.0, 0.25}) {
    Write_Helix_Data(f);
    Crystal_Spec s = Helix(f, 0.0);
    s.Cycles = 1;
    const Run_Result run = Run_Job(Control_File(s));
    ASSERT_EQ(run.Status, 0) << ks_runs::Tail(run.Screen);
    const std::vector<double> calc = Listed_F2cal(run.Out);
    ASSERT_EQ(calc.size(), oracle.size()) << f;
    int off = 0;
    for (std::size_t i = 0; i < calc.size(); ++i) {
      const double expected = Scale * (f * oracle[i][6] + (1.0 - f) * oracle[i][5]);
      if (std::fabs(calc[i] - expected) > 2e-3 * expected + 2e-4) ++off;
    }
    EXPECT_EQ(off, 0) << "f = " << f;
  }
}

TEST_F(MagneticCrystals, ChiralFractionRefinesToTheValueOfTheData) {
  Write_Helix_Data(0.3);
  Crystal_Spec s = Helix(0.7, 21.0);
  s.Scale = 900.0;
  s.Scale_Code = 11.0;
  s.Refined = 2;
  const Run_Result run = Run_Job(Control_File(s));
  ASSERT_EQ(run.Status, 0) << ks_runs::Tail(run.Screen);
  const auto refined = Refined_Of(run.Out);
  ASSERT_EQ(refined.count("Chir_frac"), 1u) << ks_runs::Tail(run.Out);
  EXPECT_NEAR(refined.at("Chir_frac").Value, 0.3, 1e-3);
  EXPECT_LT(refined.at("Chir_frac").Esd, 0.01);
  EXPECT_NEAR(refined.at("Scale1").Value, Scale, 1.0);
}

/// The parameters of the domain runs and their true values.
const std::map<std::string, double>& Domain_Truth() {
  static const std::map<std::string, double> t{{"Scale1", Scale}, {"Rx_Fe1", 1.0}, {"Ry_Fe1", 2.0},
                                               {"Rz_Fe1", 0.5},   {"Ry_Fe2", 1.5}, {"Pop_MagD_1", 0.65}};
  return t;
}

TEST_F(MagneticCrystals, EsdsOfMomentsAndPopulationsInDomainsMatchTheirScatterOverSeeds) {
  constexpr int Seeds = 32;
  double moments = 0.0, populations = 0.0;
  int n_moments = 0, n_populations = 0;
  for (int seed = 1; seed <= Seeds; ++seed) {
    fes2_runs::Noise noise(static_cast<std::uint64_t>(seed));
    Write_Domain_Data(0.65, &noise);
    Crystal_Spec s = Domains(0.65, 61.0);
    s.Scale_Code = 11.0;
    s.Atoms[0].R_Codes = {21.0, 31.0, 41.0};
    s.Atoms[1].R_Codes = {0.0, 51.0, 0.0};
    s.Refined = 6;
    const Run_Result run = Run_Job(Control_File(s));
    ASSERT_TRUE(run.Status == 0 || run.Status == ks::Model_Not_Saved_Status) << ks_runs::Tail(run.Screen);
    const auto refined = Refined_Of(run.Out);
    ASSERT_EQ(refined.size(), Domain_Truth().size()) << ks_runs::Tail(run.Out);
    for (const auto& [name, truth] : Domain_Truth()) {
      ASSERT_EQ(refined.count(name), 1u) << name;
      const double z = (refined.at(name).Value - truth) / refined.at(name).Esd;
      if (name.rfind("Pop", 0) == 0) {
        populations += z * z;
        ++n_populations;
      } else if (name[0] == 'R') {
        moments += z * z;
        ++n_moments;
      }
    }
  }
  const double rms_moments = std::sqrt(moments / n_moments), rms_populations = std::sqrt(populations / n_populations);
  std::printf("Two domains, %d seeds: RMS z %.3f of the moments (%d values), %.3f of the population (%d values)\n", Seeds,
              rms_moments, n_moments, rms_populations, n_populations);
  EXPECT_NEAR(rms_moments, 1.0, 0.2) << "moments over " << n_moments << " values";
  EXPECT_NEAR(rms_populations, 1.0, 0.4) << "populations over " << n_populations << " values";
}

TEST_F(MagneticCrystals, MomentStartedAtTheLeastSquaresMinimumOfItsDataStaysThere) {
  // One domain of the two carries the whole population: the data are domain 1's.
  fes2_runs::Noise noise(3);
  Write_Domain_Data(1.0, &noise);
  // The minimum of chi2(x) over Rx = x of Fe1, domain 1's intensity being a + b x + c x^2.
  const auto oracle = Oracle("domains_oracle.txt");
  std::vector<double> F2, sigma;
  {
    fes2_runs::Noise again(3);
    for (const auto& r : oracle) {
      const double I = Scale * r[4], s = 0.03 * I + 0.5;
      F2.push_back(I + s * again.Next());
      sigma.push_back(s);
    }
  }
  double x = 1.0;
  for (int it = 0; it < 60; ++it) {
    double g = 0.0, h = 0.0;
    for (std::size_t i = 0; i < oracle.size(); ++i) {
      const double a = oracle[i][6], b = oracle[i][7], c = oracle[i][8];
      const double w = 1.0 / (sigma[i] * sigma[i]);
      const double r = F2[i] - Scale * (a + b * x + c * x * x), J = Scale * (b + 2.0 * c * x);
      g += -2.0 * w * r * J;
      h += 2.0 * w * (J * J - r * Scale * 2.0 * c);
    }
    x -= g / h;
  }
  Crystal_Spec s = Domains(1.0, 0.0, x);
  s.Atoms[0].R_Codes = {11.0, 0.0, 0.0};
  s.Refined = 1;
  s.Cycles = 10;
  const Run_Result run = Run_Job(Control_File(s));
  ASSERT_TRUE(run.Status == 0 || run.Status == ks::Model_Not_Saved_Status) << ks_runs::Tail(run.Screen);
  const auto refined = Refined_Of(run.Out);
  ASSERT_EQ(refined.count("Rx_Fe1"), 1u) << ks_runs::Tail(run.Out);
  const auto& v = refined.at("Rx_Fe1");
  std::printf("Rx of Fe1: least-squares minimum %.5f, refined from it %.5f(%.5f)\n", x, v.Value, v.Esd);
  EXPECT_LT(std::fabs(v.Value - x), 0.1 * v.Esd) << "minimum " << x << ", refined " << v.Line;
}

}  // namespace
