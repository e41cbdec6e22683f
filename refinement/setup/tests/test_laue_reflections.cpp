// Tests of the reflection generation by Laue symmetry: the lists of a table of phases
// against cctbx (tests/data/laue_reflections.txt, made by
// tools/setup_reflections/make_laue_reflection_lists.py), the copy at the top of the
// arrays, satellites and the repeat test, the vertical factor of an orientation matrix and
// the list kept to half the arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/setup/reflection_lists.hpp"
#include "refinement/setup/reflection_sources.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"

using namespace ks;
using orvl::Hkl_Vector;

namespace {

// Generates reflection lists by Laue symmetry and compares what is stored in the run record with
// reference tables or with values worked out by hand. A test calls Start with the array size it
// needs, then Set_Phase and Set_Range, and only then GEN_REFLECTIONS_LAUE, which works from these
// settings. The entries are read back from index 1 up to NREF, with the packed codes decoded into
// indices. Lists from different sources may pick different members of a set of equivalents, so
// Largest_Equivalent brings both to one representative before they are compared.
class Laue_Test : public ks::testing_support::Setup_Test {
 protected:
  // This is no SetUp because the tests need different array sizes, and some call it once per case
  // inside a loop. It therefore clears the items, counts and vectors itself instead of relying on
  // TearDown.
  void Start(std::int32_t max_reflx) {
    Prepare(max_reflx, max_reflx, 1);
    run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
    run.Model.Phase_Pattern_Data(1, 1).Items = Phase_Pattern_Items_Type{};
    run.Reflections.NREF(1, 1) = run.Reflections.NREF_INT(1, 1) = 0;
    // The satellite test sets a component to 0.5 and TearDown does not put it back, so both
    // vectors are zeroed here.
    for (std::int32_t j = 1; j <= 2; ++j)
      for (std::int32_t c = 1; c <= 3; ++c) run.Model.KVEC_PARAMS(1, j, c).Value = 0.0f;
    run.Setup.SETUP_PATTERN = 1;
    Open_Listing();
  }
  void TearDown() override {
    run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
    run.Model.Phase_Pattern_Data(1, 1).Items = Phase_Pattern_Items_Type{};
    run.Reflections.NREF(1, 1) = run.Reflections.NREF_INT(1, 1) = run.Reflections.NREF_SECOND(1, 1) = 0;
    Setup_Test::TearDown();
  }
  void Set_Phase(const std::string& symbol, const std::array<float, 6>& cell) {
    Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
    // A setting written after a blank, as in "R -3 m :H", is joined to the symbol as "R -3 m:H"
    // and passed on with the "HMS" mode. Other symbols take the plain call.
    if (const std::size_t colon = symbol.find(" :"); colon != std::string::npos)
      orvl::Set_SpaceGroup(symbol.substr(0, colon) + symbol.substr(colon + 1), pd.Space_Group, std::nullopt,
                           std::nullopt, "HMS");
    else
      orvl::Set_SpaceGroup(symbol, pd.Space_Group);
    ASSERT_FALSE(orvl::Symmetry_Error()) << symbol;
    orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pd.Cell);
  }
  // The limits are 2theta in degrees and belong to the pattern, while the wavelength belongs to
  // the phase in that pattern; the range in sin(theta)/lambda follows from both.
  void Set_Range(float lambda, float tth_min, float tth_max) {
    run.Model.Pattern_Data_Set(1).Items.Thmin = tth_min;
    run.Model.Pattern_Data_Set(1).Items.Thmax = tth_max;
    run.Model.Phase_Pattern_Data(1, 1).Items.Lambda = lambda;
  }
  Hkl_Vector Indices(std::int32_t i) { return Decode_Reflection_Code(run.Reflections.IREFS(i, 1)).H; }
};

/// The largest of the equivalents of h and their Friedel mates, as a triple.
Hkl_Vector Largest_Equivalent(const Hkl_Vector& h, const orvl::Space_Group_Type& g) {
  std::int32_t n = 0;
  std::vector<Hkl_Vector> list;
  orvl::Hkl_Equiv_List(h, g, true, n, list);
  // Triples compare index by index from the left. Under -1, (-1, 2, 0) and (1, -2, 0) both give
  // (1, -2, 0), so the result does not depend on which mate was stored.
  Hkl_Vector best = h;
  for (const Hkl_Vector& e : list) best = std::max({best, e, Hkl_Vector{-e[0], -e[1], -e[2]}});
  return best;
}

// One block of the reference file. The keys of rows are the largest equivalents, which is what the
// test looks up.
struct Reference_Case {
  std::string symbol;
  std::array<float, 6> cell{};
  float lambda = 0.0f, tth_min = 0.0f, tth_max = 0.0f;
  std::map<Hkl_Vector, std::array<double, 3>> rows;  // multiplicity, sin(theta)/lambda, 2theta
};

// A block opens with "case symbol|six cell values|lambda|2theta min|2theta max", and the lines
// after it hold h k l, multiplicity, s and 2theta. A file that cannot be opened gives an empty
// list, which the test catches by the number of cases.
std::vector<Reference_Case> Reference_Cases() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/laue_reflections.txt");
  std::vector<Reference_Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) == 0) {
      Reference_Case c;
      std::vector<std::string> f;
      std::stringstream ss(line.substr(5));
      for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
      c.symbol = f[0];
      std::stringstream cell(f[1]);
      for (float& x : c.cell) cell >> x;
      c.lambda = std::stof(f[2]);
      c.tth_min = std::stof(f[3]);
      c.tth_max = std::stof(f[4]);
      cases.push_back(c);
      continue;
    }
    std::stringstream ss(line);
    Hkl_Vector h{};
    double m = 0, s = 0, t = 0;
    ss >> h[0] >> h[1] >> h[2] >> m >> s >> t;
    // A data line goes to the block opened last, so the file has to begin with a case line.
    cases.back().rows[h] = {m, s, t};
  }
  return cases;
}

// Every case of the table: the same reflections with the same multiplicities, s and 2theta,
// sorted by 2theta, copied in reverse order to the top with code 1 and sigma 0.1.
TEST_F(Laue_Test, ListsAgreeWithCctbx) {
  const auto cases = Reference_Cases();
  ASSERT_EQ(cases.size(), 7u);
  std::size_t agreeing = 0;
  for (const Reference_Case& c : cases) {
    Start(20000);
    Set_Phase(c.symbol, c.cell);
    Set_Range(c.lambda, c.tth_min, c.tth_max);
    GEN_REFLECTIONS_LAUE(run, run.Limits.MaxREFLX, 1, std::nullopt);
    const std::int32_t n = run.Reflections.NREF(1, 1);
    ASSERT_EQ(n, static_cast<std::int32_t>(c.rows.size())) << c.symbol;
    EXPECT_EQ(run.Reflections.NREF_INT(1, 1), n);
    std::set<Hkl_Vector> seen;
    for (std::int32_t i = 1; i <= n; ++i) {
      // The stored triple may be any member of its set, while the table is keyed by the largest
      // one.
      const Hkl_Vector h = Largest_Equivalent(Indices(i), run.Model.Phase_Data_Set(1).Space_Group);
      const auto it = c.rows.find(h);
      ASSERT_NE(it, c.rows.end()) << c.symbol << " " << h[0] << " " << h[1] << " " << h[2];
      // A second entry from the same set would fail to insert. Together with the equal counts
      // checked above, this shows that the list and the table match one to one.
      EXPECT_TRUE(seen.insert(h).second) << c.symbol;
      EXPECT_EQ(run.Reflections.MLT(i, 1), static_cast<std::int32_t>(it->second[0])) << c.symbol;
      EXPECT_NEAR(run.Reflections.REFS(i, Refl_Col::Stl, 1), it->second[1], 2e-6) << c.symbol;
      EXPECT_NEAR(run.Reflections.REFS(i, Refl_Col::Position, 1), it->second[2], 2e-4) << c.symbol;
      if (i > 1) {
        EXPECT_LE(run.Reflections.REFS(i - 1, Refl_Col::Position, 1), run.Reflections.REFS(i, Refl_Col::Position, 1));
      }
      // The copy runs backwards from the top: entry 1 is repeated at 20000 and entry 2 at 19999.
      const std::int32_t t = run.Limits.MaxREFLX + 1 - i;
      EXPECT_EQ(run.Reflections.IREFS(t, 1), run.Reflections.IREFS(i, 1));
      EXPECT_EQ(run.Reflections.REFS(t, Refl_Col::Position, 1), run.Reflections.REFS(i, Refl_Col::Position, 1));
      EXPECT_EQ(run.Reflections.ICOD(t, 1), 1);
      EXPECT_FLOAT_EQ(run.Reflections.SIGM(t, 1), 0.1f);
      // Without an orientation matrix the vertical factor stays at 1.
      EXPECT_FLOAT_EQ(run.Profile_Work.GAM(i, 1), 1.0f);
    }
    agreeing += seen.size() == c.rows.size() ? 1 : 0;
  }
  EXPECT_EQ(agreeing, cases.size());
}

/// The real vectors of the stored entries: the indices of the code plus the vector.
std::vector<orvl::HklR_Vector> Stored_Vectors() {
  ks::Run_Type& run = ks::test::Test_Run();
  std::vector<orvl::HklR_Vector> v;
  for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i) {
    const Hkl_Vector h = Decode_Reflection_Code(run.Reflections.IREFS(i, 1)).H;
    orvl::HklR_Vector c{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
    // IHKL holds the number of the propagation vector, and 0 leaves the indices as they are. With
    // the vector (0.5, 0, 0), the code (0, 0, 0) becomes (0.5, 0, 0).
    if (const std::int32_t j = run.Reflections.IHKL(i, 1); j > 0)
      for (std::int32_t a = 0; a < 3; ++a) c[static_cast<std::size_t>(a)] += run.Model.KVEC_PARAMS(1, j, a + 1).Value;
    v.push_back(c);
  }
  return v;
}

// A sign of 1 asks whether two vectors are equal, -1 whether they are Friedel mates. The tolerance
// absorbs the rounding of the float sums.
bool Same(const orvl::HklR_Vector& a, const orvl::HklR_Vector& b, float sign) {
  return std::fabs(a[0] - sign * b[0]) < 1e-4f && std::fabs(a[1] - sign * b[1]) < 1e-4f &&
         std::fabs(a[2] - sign * b[2]) < 1e-4f;
}

// Satellites: the origin's are stored whatever their s; a candidate equivalent to a stored
// one is dropped, one equivalent only to the Friedel mate of a stored one (in P 1) is kept.
TEST_F(Laue_Test, SatellitesAreStoredOnce) {
  for (const char* symbol : {"P -1", "P 1"}) {
    Start(2000);
    Set_Phase(symbol, {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f});
    Set_Range(1.0f, 10.0f, 25.0f);
    run.Model.Phase_Data_Set(1).Items.Nvk = 1;
    // Twice this vector is a whole index, so one vector reaches both mates: (1, 0, 0) gives (1.5,
    // 0, 0) and (-2, 0, 0) gives (-1.5, 0, 0). Both have s = 0.15, inside the range of about 0.087
    // to 0.216.
    run.Model.KVEC_PARAMS(1, 1, 1).Value = 0.5f;
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Generated_Satellites;  // satellites only
    GEN_REFLECTIONS_LAUE(run, run.Limits.MaxREFLX, 1, std::nullopt);
    const auto v = Stored_Vectors();
    ASSERT_GT(v.size(), 10u);
    std::int32_t friedel_pairs = 0, origin = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // The vectors count from 0 and the entries of the run record from 1.
      if (Indices(static_cast<std::int32_t>(i + 1)) == Hkl_Vector{0, 0, 0}) {
        ++origin;
        EXPECT_EQ(run.Reflections.MLT(static_cast<std::int32_t>(i + 1), 1), 2);
      }
      // Starting at i + 1 visits each pair once and keeps a vector from being compared with
      // itself.
      for (std::size_t j = i + 1; j < v.size(); ++j) {
        EXPECT_FALSE(Same(v[i], v[j], 1.0f)) << symbol;
        friedel_pairs += Same(v[i], v[j], -1.0f) ? 1 : 0;
      }
    }
    EXPECT_EQ(origin, 1) << symbol;  // s(0.5 0 0) = 0.05 lies below the range
    if (std::string(symbol) == "P -1") {
      EXPECT_EQ(friedel_pairs, 0);
    } else {
      EXPECT_GT(friedel_pairs, 0);
    }
  }
}

// With an orientation matrix, a vector along the vertical axis gets 0 and one across it 1.
TEST_F(Laue_Test, VerticalFactorOfTheOrientationMatrix) {
  Start(2000);
  Set_Phase("P m m m", {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f});
  Set_Range(1.0f, 5.0f, 30.0f);
  // Equal diagonal terms scale the indices without turning them, so l alone lies along the
  // vertical axis and h and k lie across it.
  const std::array<std::array<float, 3>, 3> m{{{0.2f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.2f}}};
  GEN_REFLECTIONS_LAUE(run, run.Limits.MaxREFLX, 1, m);
  std::int32_t checked = 0;
  for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i) {
    const Hkl_Vector h = Indices(i);
    if (h[0] == 0 && h[1] == 0) {
      EXPECT_FLOAT_EQ(run.Profile_Work.GAM(i, 1), 0.0f);
      ++checked;
    }
    if (h[2] == 0) {
      EXPECT_FLOAT_EQ(run.Profile_Work.GAM(i, 1), 1.0f);
      ++checked;
    }
  }
  // The range holds only (0, 0, 1) to (0, 0, 3) on the vertical axis. A count above 3 therefore
  // proves that reflections with l = 0 were checked too.
  EXPECT_GT(checked, 3) << run.Reflections.NREF(1, 1);
}

// MaxREFLX = 20 keeps 9 reflections, copied to entries 20 down to 12, with a warning; the
// user limit and the listing lines.
TEST_F(Laue_Test, ListKeepsToHalfTheArrays) {
  Start(20);
  Set_Phase("P -1", {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f});
  Set_Range(1.0f, 5.0f, 60.0f);
  // The range up to 60 degrees reaches s = sin(30) = 0.5, but d > 1.5 cuts it at 1 / (2 * 1.5) =
  // 0.33333, the maximum expected in the listing. About 130 reflections remain, far more than fit.
  run.Model.Phase_Pattern_Data(1, 1).Items.Dmin_Nuc = 1.5f;
  GEN_REFLECTIONS_LAUE(run, run.Limits.MaxREFLX, 1, std::nullopt);
  EXPECT_EQ(run.Reflections.NREF(1, 1), 9);
  // With 9 entries kept, the last copy lands at 20 + 1 - 9 = 12, so the list and its copy do not
  // overlap; entries 10 and 11 lie between them.
  EXPECT_EQ(run.Reflections.IREFS(12, 1), run.Reflections.IREFS(9, 1));
  EXPECT_EQ(run.Reflections.ICOD(12, 1), 1);
  const std::string out = Read("listing.txt");
  EXPECT_NE(out.find(" => Laue symmetry -1    will be used to generate HKL for pattern#   1"), std::string::npos);
  EXPECT_NE(out.find(" => Generation of reflections limited by user to d > dmin:   1.5000 Angstroms"), std::string::npos);
  EXPECT_NE(out.find(" => The maximum sinTheta/Lambda (gen.ref.) is:    0.33333"), std::string::npos);
  EXPECT_NE(out.find("limited to      9 entries"), std::string::npos);
  EXPECT_NE(out.find(" => The final number of reflections is:       9"), std::string::npos);
}

}  // namespace
