// The range guards in whole refinements: ks2k refines small neutron patterns (made by
// tools/range_guards/make_range_guard_fixtures.py) whose best fit has a guarded parameter at
// its bound. Started inside the range, the refinement converges like the same run with the
// parameter fixed at the bound by hand, to the same chi-square; and a parameter that a guard
// held early on leaves its bound again once the other parameters have moved.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>

#include "program_runs.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

namespace fs = std::filesystem;
using ks_runs::Read;
using ks_runs::Tail;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

/// What one run of the program left.
struct Run_Type {
  int Status = -1;
  std::string Log, Out, Sum, Pcr;
  int Converged_At = 0;  ///< cycle of convergence, 0 if none
  double Chi2 = 0.0;     ///< of the final calculated pattern against the counts
};

/// The chi-square of the calculated pattern of the profile file against the counts.
double Chi2_Of(const std::string& prf, int fitted) {
  const ks_runs::Profile_Points p = ks_runs::Points_Of(prf);
  return ks_runs::Chi2(p.Obs, p.Calc, fitted);
}

/// Runs ks2k on the fixture control file `job` and the data `data` in a fresh folder.
Run_Type Run_Fixture(const fs::path& dir, const std::string& job, const std::string& data) {
  fs::create_directories(dir);
  const fs::path src = fs::path(ORVL_TEST_DATA) / "range_guards";
  fs::copy_file(src / (job + ".pcr"), dir / (job + ".pcr"), fs::copy_options::overwrite_existing);
  fs::copy_file(src / data, dir / data, fs::copy_options::overwrite_existing);
  Run_Type r;
  r.Status = ks_runs::Run_Ks2k(dir, job, data);
  r.Log = Read(dir / (job + ".log"));
  r.Out = Read(dir / (job + ".out"));
  r.Sum = Read(dir / (job + ".sum"));
  r.Pcr = Read(dir / (job + ".pcr"));
  std::smatch m;
  if (std::regex_search(r.Log, m, std::regex(R"(Convergence reached at this CYCLE !!!!: CYCLE No\. +(\d+))")))
    r.Converged_At = std::stoi(m[1]);
  int fitted = 0;
  if (std::regex_search(r.Sum, m, std::regex(R"(No\. of fitted parameters: +(\d+))"))) fitted = std::stoi(m[1]);
  r.Chi2 = Chi2_Of(Read(dir / (job + ".prf")), fitted);
  return r;
}

/// The line of the held-parameter list that names `name`, empty if none.
std::string Held_Line(const std::string& listing, const std::string& name) {
  std::smatch m;
  if (std::regex_search(listing, m, std::regex("  -> Parameter no\\.: +\\d+ " + name + " held at:[^\n]*")))
    return m[0];
  return {};
}

/// A fresh folder for the runs of each test.
struct Folder : ks_runs::Folder {
  Folder() : ks_runs::Folder("ks_range_guards_") {}
};

struct Bound_Case {
  std::string Guarded, Fixed, Data;  ///< the two control files and their pattern
  std::string Param;                 ///< the guarded parameter
  std::string Warning;               ///< what the guard (or the box limit) writes once
  std::string Bound;                 ///< the value it is held at, as listed
  std::string Code;                  ///< its code in the refined control file (a guard halves the multiplier)
};

void PrintTo(const Bound_Case& c, std::ostream* os) { *os << c.Guarded; }

class Range_Guards_At_Bound : public ::testing::TestWithParam<Bound_Case> {};

TEST_P(Range_Guards_At_Bound, RunThatReachesABoundConvergesLikeTheRunFixedThereByHand) {
  const Bound_Case& c = GetParam();
  const Folder dir;
  const Run_Type g = Run_Fixture(dir.Root() / c.Guarded, c.Guarded, c.Data);
  const Run_Type f = Run_Fixture(dir.Root() / c.Fixed, c.Fixed, c.Data);
  ASSERT_EQ(g.Status, 0) << Tail(g.Log);
  ASSERT_EQ(f.Status, 0) << Tail(f.Log);
  ASSERT_GT(f.Converged_At, 0) << Tail(f.Log);
  EXPECT_GT(g.Converged_At, 0) << Tail(g.Log);
  EXPECT_LE(std::abs(g.Converged_At - f.Converged_At), 3) << g.Converged_At << " against " << f.Converged_At;
  ASSERT_GT(f.Chi2, 0.0);
  EXPECT_LT(std::fabs(g.Chi2 / f.Chi2 - 1.0), 1.0e-3) << g.Chi2 << " against " << f.Chi2;
  // The guard fires once; then the parameter is held at its bound, out of the equations,
  // and the summary says so. The halved multiplier goes into the refined control file.
  if (c.Guarded == "x_limit_guarded")
    EXPECT_NE(g.Sum.find(c.Warning + "\n\n  -> Parameter no.:  12 Fixed to:     0.0001\n"), std::string::npos)
        << Tail(g.Sum);
  else
    EXPECT_EQ(Count(g.Log, c.Warning), 1u) << Tail(g.Log);
  const std::string held = Held_Line(g.Sum, c.Param);
  EXPECT_NE(held.find(c.Bound), std::string::npos) << Tail(g.Sum);
  EXPECT_NE(g.Pcr.find(c.Code), std::string::npos) << Tail(g.Pcr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Range_Guards_At_Bound,
    ::testing::Values(
        Bound_Case{"x_bound_guarded", "x_bound_fixed", "x_bound.dat", "X-tan_ph1_pat1",
                   "WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2", "0.100000E-03", " 120.500 "},
        Bound_Case{"scale_guarded", "scale_fixed", "scale.dat", "Scale_ph2_pat1",
                   "WARNING, Negative Scale factor for phase:       2", "0.100000E-09", " 110.50000 "},
        // Box limits in place of the guard: the clamped X is held at its lower limit, and
        // listed out of limits in every cycle that holds it (the final one included).
        Bound_Case{"x_limit_guarded", "x_bound_fixed", "x_bound.dat", "X-tan_ph1_pat1",
                   " => WARNING!! the following parameters have gone out of limits!", "0.100000E-03", " 121.000 "}),
    [](const ::testing::TestParamInfo<Bound_Case>& info) {
      return info.param.Guarded.substr(0, info.param.Guarded.find("_guarded"));
    });

TEST(Range_Guards, ParameterHeldAtItsBoundRejoinsOnceTheOthersHaveMoved) {
  const Folder dir;
  const Run_Type g = Run_Fixture(dir.Root() / "guarded", "rejoin_guarded", "rejoin.dat");
  const Run_Type ref = Run_Fixture(dir.Root() / "reference", "rejoin_fixed", "rejoin.dat");
  ASSERT_EQ(g.Status, 0) << Tail(g.Log);
  ASSERT_EQ(ref.Status, 0) << Tail(ref.Log);
  ASSERT_GT(ref.Converged_At, 0) << Tail(ref.Log);
  EXPECT_EQ(ref.Log.find("WARNING, parameter"), std::string::npos) << Tail(ref.Log);
  // Y went below zero and was held at 0.0001 for a while ...
  EXPECT_EQ(Count(g.Log, "WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2"), 1u) << Tail(g.Log);
  EXPECT_FALSE(Held_Line(g.Out, "Y-cos_ph1_pat1").empty()) << Tail(g.Out);
  // ... and refined again: it is free at the end, and the run reaches the reference's fit.
  EXPECT_TRUE(Held_Line(g.Sum, "Y-cos_ph1_pat1").empty()) << Tail(g.Sum);
  EXPECT_GT(g.Converged_At, 0) << Tail(g.Log);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(g.Out, m, std::regex(R"(Parameter number +11 : Y-cos_ph1_pat1 +(\S+)\()")));
  EXPECT_GT(std::stod(m[1]), 0.001);
  ASSERT_GT(ref.Chi2, 0.0);
  EXPECT_LT(std::fabs(g.Chi2 / ref.Chi2 - 1.0), 1.0e-3) << g.Chi2 << " against " << ref.Chi2;
}

// A texture whose derivative is zero where it starts: the March-Dollase texture of a cubic
// phase at r = 1 (the fixtures rejoin_texture_*.pcr refine the nickel pattern of rejoin.dat,
// which has none). The multi-axial model starts there; the March-Dollase line starts at the
// 0.999 that the set-up gives a refined r of 1, and its guard puts it back to 1 after the
// first shift. Either run stops at the cycle that meets the empty column, naming the texture
// and not a parameter its rounding would have sent astray; started at 0.9, each refines to
// r = 1.
struct Texture_Case {
  std::string Job;
  std::string Param;  ///< the texture parameter's name
  bool First_Cycle;   ///< the derivative is zero at the first cycle
};

void PrintTo(const Texture_Case& c, std::ostream* os) { *os << c.Job; }

class Zero_Derivative : public ::testing::TestWithParam<Texture_Case> {};

TEST_P(Zero_Derivative, TheRunNamesTheTextureBeforeItGoesAstray) {
  const Texture_Case& c = GetParam();
  const Folder dir;
  const Run_Type r = Run_Fixture(dir.Root(), "rejoin_" + c.Job + "_one", "rejoin.dat");
  EXPECT_NE(r.Status, 0) << Tail(r.Log);
  const std::string said = " => The derivative of " + c.Param + " (parameter 13) is zero at its starting value:";
  const std::string stop = "Singular matrix!!, problem with " + c.Param + " no.:      13";
  EXPECT_NE(r.Log.find(stop), std::string::npos) << Tail(r.Log);
  EXPECT_EQ(r.Log.find("Singular normal matrix: no pivot"), std::string::npos) << Tail(r.Log);
  if (c.First_Cycle) {
    // Said at the first cycle, on the screen and in the listing, before the stop.
    const std::size_t at = r.Log.find(said);
    ASSERT_NE(at, std::string::npos) << Tail(r.Log);
    EXPECT_LT(at, r.Log.find(stop));
    EXPECT_EQ(r.Log.find("CYCLE:       2"), std::string::npos) << Tail(r.Log);
    EXPECT_EQ(Count(r.Out, said), 1u) << Tail(r.Out);
  } else {
    EXPECT_EQ(r.Log.find(said), std::string::npos) << Tail(r.Log);
    EXPECT_EQ(Count(r.Log, "WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0"), 1u) << Tail(r.Log);
  }
  // No shift took the zero point away from where it started.
  const std::regex zero(R"(=> Zero-point: +(\S+))");
  for (auto it = std::sregex_iterator(r.Out.begin(), r.Out.end(), zero); it != std::sregex_iterator(); ++it)
    EXPECT_LT(std::fabs(std::stod((*it)[1]) - 0.02), 0.05) << (*it)[0];
}

TEST_P(Zero_Derivative, StartedAwayFromOneTheTextureRefinesToNone) {
  const Texture_Case& c = GetParam();
  const Folder dir;
  const Run_Type r = Run_Fixture(dir.Root(), "rejoin_" + c.Job + "_start", "rejoin.dat");
  ASSERT_EQ(r.Status, 0) << Tail(r.Log);
  EXPECT_GT(r.Converged_At, 0) << Tail(r.Log);
  EXPECT_EQ(r.Log.find("is zero at its starting value"), std::string::npos) << Tail(r.Log);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.Out, m, std::regex("Parameter number +13 : " + c.Param + R"( +(\S+)\( \+/- +(\S+) \))")))
      << Tail(r.Out);
  EXPECT_LT(std::fabs(std::stod(m[1]) - 1.0), 3.0 * std::stod(m[2])) << m[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, Zero_Derivative,
                         ::testing::Values(Texture_Case{"texture_axes", "PO_MDol_1_ph1_pat1", true},
                                           Texture_Case{"texture_md", "Or1_ph1_pat1", false}),
                         [](const ::testing::TestParamInfo<Texture_Case>& info) { return info.param.Job; });

}  // namespace
