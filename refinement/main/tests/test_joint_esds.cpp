// The standard deviations that a refinement lists, against the scatter of its results over
// noise seeds: pyrite (FeS2, P a -3) from neutron powder patterns made by the program itself
// (a pattern calculation), each seed's pattern its counts with Gaussian noise of their square
// root, refined in-process from the true model. The pooled RMS of (refined - true) / esd must
// be 1 within 15 %, for the structure's parameters (cell, x of S, the two B's) and for each
// pattern's own ones (scale, background, W): one pattern; two patterns (1.594 and 2.41
// angstrom) sharing the structure; one pattern measured twice; unequal weights of the
// patterns; one and two patterns with a distance restraint, whose observed distance is drawn
// with its sigma. Beside them, the rules the scatter cannot tell: the same data file given
// twice shrinks the shared esd's by 1/sqrt(2) and keeps each copy's own, and weights scaled by
// one number give the same esd's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "refinement/main/tests/fes2_runs.hpp"

namespace {

using namespace fes2_runs;

constexpr int Seeds = 80;
constexpr double Tolerance = 0.15;

/// The true values of the parameters, by the beginning of their names.
double True_Value(const std::string& name) {
  const std::vector<std::pair<std::string, double>> values = {{"Scale", 1.0},   {"Cell_A", 5.4179}, {"X_S", 0.385},
                                                              {"Biso_Fe", 0.4}, {"Biso_S", 0.5},    {"Bck", 100.0},
                                                              {"W-", 0.2}};
  for (const auto& [prefix, v] : values)
    if (name.rfind(prefix, 0) == 0) return v;
  ADD_FAILURE() << "no true value for " << name;
  return 0.0;
}

/// The structure's parameters, shared by the patterns (the cell is named after the first).
bool Shared(const std::string& name) { return name.rfind("Cell_A", 0) == 0 || name.find("_pat") == std::string::npos; }

/// The figures of a case: the pooled RMS of z = (refined - true) / esd of the shared and of
/// the patterns' own parameters, with their counts.
struct Scatter_Type {
  double Shared_Sum = 0.0, Own_Sum = 0.0;
  int Shared_Count = 0, Own_Count = 0;
  void Add(const std::string& name, const Refined_Type& v) {
    const double z = (v.Value - True_Value(name)) / v.Esd;
    (Shared(name) ? Shared_Sum : Own_Sum) += z * z;
    ++(Shared(name) ? Shared_Count : Own_Count);
  }
  double Shared_Rms() const { return std::sqrt(Shared_Sum / std::max(Shared_Count, 1)); }
  double Own_Rms() const { return std::sqrt(Own_Sum / std::max(Own_Count, 1)); }
};

class JointEsds : public Fes2_Test {
 protected:
  /// Refines the patterns once: each data file written first (once when patterns share it).
  std::map<std::string, Refined_Type> Refine(const std::vector<Pattern_Spec>& patterns, Noise* noise,
                                             const std::optional<Restraint_Spec>& restraint = std::nullopt) {
    std::vector<std::string> written;
    for (const Pattern_Spec& p : patterns) {
      if (std::find(written.begin(), written.end(), p.File) != written.end()) continue;
      Write_Data(p.File, p.Lambda, noise);
      written.push_back(p.File);
    }
    const std::string out = Run(Control_File(patterns, 1, 10, restraint));
    const auto refined = Refined_Of(out);
    EXPECT_EQ(refined.size(), 4 + 3 * patterns.size()) << ks_runs::Tail(out);
    return refined;
  }

  /// The scatter over the seeds; a restraint's observed distance drawn with its sigma.
  void Expect_Honest(const char* what, const std::vector<Pattern_Spec>& patterns,
                     const std::optional<Restraint_Spec>& restraint = std::nullopt) {
    Scatter_Type s;
    for (int seed = 0; seed < Seeds; ++seed) {
      Noise noise(1000 + static_cast<std::uint64_t>(seed));
      std::optional<Restraint_Spec> r = restraint;
      if (r) r->Distance = Fe_S_Distance + r->Sigma * noise.Next();
      for (const auto& [name, v] : Refine(patterns, &noise, r)) s.Add(name, v);
    }
    std::printf("%s: RMS z %.3f of the structure (%d values), %.3f of the patterns' own parameters (%d values)\n", what,
                s.Shared_Rms(), s.Shared_Count, s.Own_Rms(), s.Own_Count);
    EXPECT_NEAR(s.Shared_Rms(), 1.0, Tolerance) << what;
    EXPECT_NEAR(s.Own_Rms(), 1.0, Tolerance) << what;
  }
};

TEST_F(JointEsds, OnePatternMatchesTheScatter) { Expect_Honest("one pattern", {{1.594, 1.0, "a.dat"}}); }

TEST_F(JointEsds, TwoPatternsSharingTheStructureMatchTheScatter) {
  Expect_Honest("two patterns", {{1.594, 1.0, "a.dat"}, {2.41, 1.0, "b.dat"}});
}

TEST_F(JointEsds, OnePatternMeasuredTwiceMatchesTheScatter) {
  Expect_Honest("one pattern measured twice", {{1.594, 1.0, "a.dat"}, {1.594, 1.0, "b.dat"}});
}

TEST_F(JointEsds, UnequalWeightsMatchTheScatter) {
  Expect_Honest("weights 1 and 0.25", {{1.594, 1.0, "a.dat"}, {2.41, 0.25, "b.dat"}});
}

TEST_F(JointEsds, RestrainedPatternMatchesTheScatter) {
  Expect_Honest("one pattern and a restraint", {{1.594, 1.0, "a.dat"}}, Restraint_Spec{});
}

TEST_F(JointEsds, TwoRestrainedPatternsMatchTheScatter) {
  Expect_Honest("two patterns and a restraint", {{1.594, 1.0, "a.dat"}, {2.41, 1.0, "b.dat"}}, Restraint_Spec{});
}

// The same data twice (two files of the same counts: two patterns that name one file read it
// as one file of two patterns, one after the other): the data say nothing new, but the
// equations cannot know it; they weigh each copy by half, so the shared parameters' esd's are
// those of twice the data (1/sqrt(2) of one copy's), and each copy's own parameters keep the
// esd's they have alone, less what they gain from the better shared ones they correlate with
// (the scale, with the B's). Without noise Chi2 is below 1, and the esd's are those of the
// equations alone.
TEST_F(JointEsds, TheSameDataTwiceShrinksTheSharedEsdsByTheRootOfTwo) {
  const auto one = Refine({{1.594, 1.0, "a.dat"}}, nullptr);
  const auto two = Refine({{1.594, 1.0, "a.dat"}, {1.594, 1.0, "copy.dat"}}, nullptr);
  int shared = 0, own = 0;
  for (const auto& [name, v] : two) {
    std::string single = name;
    if (const auto at = name.find("_pat2"); at != std::string::npos) single.replace(at, 5, "_pat1");
    ASSERT_TRUE(one.count(single)) << name;
    const double ratio = v.Esd / one.at(single).Esd;
    if (Shared(name)) {
      EXPECT_NEAR(ratio, 1.0 / std::sqrt(2.0), 2e-4) << name;
      ++shared;
    } else {
      EXPECT_GT(ratio, 0.75) << name;
      EXPECT_LE(ratio, 1.0 + 2e-4) << name;
      if (name.rfind("Scale", 0) != 0) {
        EXPECT_NEAR(ratio, 1.0, 5e-3) << name;
      }
      ++own;
    }
  }
  EXPECT_EQ(shared, 4);
  EXPECT_EQ(own, 6);
}

// The weights are shares of the chi-square: multiplied by one number they are the same shares.
TEST_F(JointEsds, WeightsScaledByOneNumberGiveTheSameEsds) {
  for (const auto& [a, b] : {std::pair{std::pair{1.0, 1.0}, std::pair{2.0, 2.0}}, {{1.0, 0.25}, {4.0, 1.0}}}) {
    Noise n1(7), n2(7);
    const auto first = Refine({{1.594, a.first, "a.dat"}, {2.41, a.second, "b.dat"}}, &n1);
    const auto second = Refine({{1.594, b.first, "a.dat"}, {2.41, b.second, "b.dat"}}, &n2);
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, v] : first) EXPECT_EQ(v.Line, second.at(name).Line) << a.first << " " << a.second;
  }
}

}  // namespace
