// Free parameters of the moments of superspace phases: the invariant subspaces found at a
// table of sites of Cmmm(00g)s00 agree with null spaces computed independently by numpy
// (tools/superspace_sf/free_parameters.py), and the letter rules of the free parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/codes/superspace_constraints.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

SUPERSPACEGROUP_TYPE Cmmm_00g_s00() {
  SUPERSPACEGROUP_TYPE g;
  Clear_Superspace_Groups_Error();
  Set_SSG_From_Keywords("/nonexistent/Databases",
                        {"SSG  Cmmm(00g)s00", "DIMD 1", "N_QC 1", "KVEC   0.0000   0.0000   0.2871    1   0.60",
                         "Q_COEFF", "  1", "GENR x1+1/2,x2+1/2,x3,x4,+1", "GENR -x1,-x2,-x3,-x4,+1",
                         "GENR -x1,x2,x3,x4+1/2,+1", "GENR x1,-x2,x3,x4,+1"},
                        g);
  return g;
}

struct Site_Case {
  orvl::Real_Vector_3 X{};
  int N_Moment = 0;
  std::vector<double> P_Moment;
  int N_Modulation = 0;
  std::vector<double> P_Modulation;
};

std::vector<Site_Case> Read_Sites() {
  std::ifstream in(fs::path(ORVL_SOURCE_DIR) / "refinement/codes/tests/data/superspace_free_parameters.txt");
  std::vector<Site_Case> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Site_Case c;
    s >> c.X[0] >> c.X[1] >> c.X[2] >> c.N_Moment;
    c.P_Moment.resize(9);
    for (double& v : c.P_Moment) s >> v;
    s >> c.N_Modulation;
    c.P_Modulation.resize(36);
    for (double& v : c.P_Modulation) s >> v;
    out.push_back(c);
  }
  return out;
}

/// |P v - v|, the distance of v from the subspace of projector P.
double Off_Subspace(const std::vector<double>& P, const std::vector<float>& v) {
  const std::size_t n = v.size();
  double d = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double s = 0.0;
    for (std::size_t j = 0; j < n; ++j) s += P[i * n + j] * v[j];
    d += std::fabs(s - v[i]);
  }
  return d;
}

/// The multipliers that the code words carry (parameter numbers above 100).
std::vector<float> Multipliers(const std::vector<float>& codes) {
  std::vector<float> m;
  for (float c : codes) {
    const float a = std::fabs(c);
    m.push_back((c < 0.0f ? -1.0f : 1.0f) * (a - 10.0f * std::trunc(a / 10.0f)));
  }
  return m;
}

TEST(Superspace_Constraints, InvariantSubspacesMatchTheNumpyNullSpaces) {
  const SUPERSPACEGROUP_TYPE g = Cmmm_00g_s00();
  ASSERT_FALSE(Superspace_Groups_Error()) << Superspace_Groups_Error_Text();
  ASSERT_EQ(g.Multip, 16);
  const std::vector<Site_Case> sites = Read_Sites();
  ASSERT_EQ(sites.size(), 10u);
  for (const Site_Case& c : sites) {
    SCOPED_TRACE(::testing::Message() << "site " << c.X[0] << " " << c.X[1] << " " << c.X[2]);
    std::vector<float> m{1.1f, 0.7f, 0.3f}, mc{11.0f, 21.0f, 31.0f};
    std::int32_t L = 100;
    SSG_MOMENT_CONSTRAINTS(c.X, m, mc, g, L, nullptr);
    EXPECT_EQ(L, 100 + c.N_Moment);
    EXPECT_LT(Off_Subspace(c.P_Moment, m), 1.0e-4);
    if (c.N_Moment == 0) {
      EXPECT_EQ(mc, std::vector<float>(3, 0.0f));
    }
    if (c.N_Moment == 1) {
      EXPECT_LT(Off_Subspace(c.P_Moment, Multipliers(mc)), 1.0e-4);
    }

    std::vector<float> f{0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.6f}, fc(6, 11.0f);
    L = 100;
    SSG_MODULATION_CONSTRAINTS(c.X, std::vector<std::int32_t>{1}, f, fc, g, L, nullptr);
    EXPECT_EQ(L, 100 + c.N_Modulation);
    EXPECT_LT(Off_Subspace(c.P_Modulation, f), 1.0e-4);
    if (c.N_Modulation == 1) {
      EXPECT_LT(Off_Subspace(c.P_Modulation, Multipliers(fc)), 1.0e-4);
    }
  }
}

TEST(Superspace_Constraints, TheStabilizerListHoldsEveryOperatorThatFixesTheSite) {
  const SUPERSPACEGROUP_TYPE g = Cmmm_00g_s00();
  // The origin is fixed by the eight operators of the point group, each once; the
  // C-centred copies move it by (1/2, 1/2, 0).
  const Site_Stabilizer_Type st = SSG_Site_Stabilizer({0.0f, 0.0f, 0.0f}, g);
  EXPECT_EQ(st.Order, 8);
  EXPECT_EQ(st.Ops.size(), 8u);
  EXPECT_EQ(st.Ops.front(), 1);
  EXPECT_EQ(SSG_Site_Stabilizer({0.1f, 0.2f, 0.3f}, g).Order, 1);
}

struct Free_Case {
  const char* Name;
  std::vector<double> A;
  std::vector<float> V;
  int Free;
  std::string Letters;
  std::vector<float> Multipliers;
};

class Free_Parameters : public ::testing::TestWithParam<Free_Case> {};

TEST_P(Free_Parameters, LettersAndMultipliersFollowTheInvariantDirections) {
  const Free_Case& c = GetParam();
  const Free_Parameters_Type f = GET_FREE_PARAMETERS(3, c.V, c.A);
  EXPECT_EQ(f.Free, c.Free);
  EXPECT_EQ(std::string(f.Letters.begin(), f.Letters.end()), c.Letters);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(f.Multipliers[i], c.Multipliers[i], 1.0e-6f) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Free_Parameters,
    ::testing::Values(
        // Several free parameters: equal and opposite projections are tied, small ones fixed.
        Free_Case{"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5f, -0.5f, 0.0f}, 3, "aa0", {1, -1, 0}},
        // One free direction (1, -2, 0): the smallest component becomes +1, even when negative.
        Free_Case{"one", {0.2, -0.4, 0, -0.4, 0.8, 0, 0, 0, 0}, {0.3f, -0.6f, 0.0f}, 1, "aa0", {1, -2, 0}},
        Free_Case{"one_negative", {0.2, 0.4, 0, 0.4, 0.8, 0, 0, 0, 0}, {-0.3f, -0.6f, 0.0f}, 1, "aa0", {1, 2, 0}},
        // A zero projection leaves every letter "0" but the multipliers stand.
        Free_Case{"zero_value", {0, 0, 0, 0, 0, 0, 0, 0, 1}, {0.0f, 0.0f, 0.0f}, 1, "000", {0, 0, 1}},
        Free_Case{"none", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0.1f, 0.2f, 0.3f}, 0, "000", {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Superspace_Constraints, UnrefinedGreyAndGeneralSites) {
  const SUPERSPACEGROUP_TYPE g = Cmmm_00g_s00();
  // No code: nothing changes.
  std::vector<float> m{1.0f, 2.0f, 3.0f}, mc{0.0f, 0.0f, 0.0f};
  std::int32_t L = 7;
  SSG_MOMENT_CONSTRAINTS({0.0f, 0.0f, 0.0f}, m, mc, g, L);
  EXPECT_EQ(L, 7);
  EXPECT_EQ(m, (std::vector<float>{1.0f, 2.0f, 3.0f}));
  // A general position frees all three, also those whose code was 0.
  mc = {11.0f, 0.0f, 0.0f};
  SSG_MOMENT_CONSTRAINTS({0.1f, 0.2f, 0.3f}, m, mc, g, L);
  EXPECT_EQ(L, 10);
  EXPECT_EQ(mc, (std::vector<float>{81.0f, 91.0f, 101.0f}));
  // A grey group has no homogeneous moment.
  SUPERSPACEGROUP_TYPE grey = g;
  grey.MagType = 2;
  mc = {11.0f, 21.0f, 31.0f};
  SSG_MOMENT_CONSTRAINTS({0.0f, 0.3f, 0.1f}, m, mc, grey, L);
  EXPECT_EQ(m, std::vector<float>(3, 0.0f));
  EXPECT_EQ(mc, std::vector<float>(3, 0.0f));
  EXPECT_EQ(L, 10);
}

}  // namespace
}  // namespace ks
