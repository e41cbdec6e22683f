// Tests of the powder reflection generator: the reflection code, the generation limits,
// the lists of a table of phases against cctbx (tests/data/powder_reflections.txt, made
// by tools/setup_reflections/make_powder_reflection_lists.py), satellites of propagation
// vectors, two wavelengths, segments of several phases, the window and the capacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

using namespace ks;
using orvl::Hkl_Vector;

namespace {

// SetUp uses this wavelength for both Lambda1 and Lambda2, and equal wavelengths give one entry
// per reflection.
constexpr float Cu = 1.5406f;

// The work arrays are allocated once for the suite, and SetUp clears the phases, vectors and
// parameters before each test. A test then describes its phases with Set_Phase and Set_Vectors,
// calls GEN_REFLECTIONS for one phase after another, and reads the entries back through the
// reflection code, IHKL and the REFS columns.
class Generation_Test : public ::testing::Test {
 protected:
  /// The run record the test sets up and passes to the routines it tests.
  ks::Run_Type& run = ks::test::Test_Run();

  static void SetUpTestSuite() {
    // A static function has no fixture object, so it fetches the run record itself.
    ks::Run_Type& run = ks::test::Test_Run();
    run.Limits.MaxREFLX = 20000;
    run.Limits.MaxPOINT = 16;
    run.Limits.MaxPARAM = 16;
    run.Limits.MaxOVERL = 16;
    // The limits and the number of patterns are set before the allocation that uses them. With one
    // pattern there are no reflection arrays for pattern 2, and
    // PatternWithoutArraysGetsNoReflections depends on that.
    run.Model.NPATTERNS = 1;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  }
  static void TearDownTestSuite() { DEALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq); }
  // Three phases are cleared although most tests use one, since the segments, vectors and special
  // reflections of an earlier test would otherwise carry over. Tests with a table of cases also
  // call this by hand.
  void SetUp() override {
    for (std::int32_t k = 1; k <= 3; ++k) {
      run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
      run.Model.Phase_Pattern_Data(k, 1).Items = Phase_Pattern_Items_Type{};
      // The start of a phase's segment is the sum of the counts before it, so an old count would
      // shift the entries of the next phase.
      run.Reflections.NREF(k, 1) = 0;
      run.Model.NATM(k) = 0;
      for (std::int32_t j = 1; j <= 4; ++j)
        for (std::int32_t c = 1; c <= 3; ++c) run.Model.KVEC_PARAMS(k, j, c).Value = 0.0f;
      for (std::int32_t s = 1; s <= 40; ++s) run.Model.PHASE_PARAMS(k, s, 1).Value = 0.0f;
    }
    for (std::int32_t s = 1; s <= 13; ++s) run.Model.GLOBAL_PARAMS(s, 1).Value = 0.0f;
    Pattern_Items_Type& pi = run.Model.Pattern_Data_Set(1).Items;
    pi = Pattern_Items_Type{};
    pi.Uni = X_Unit::Two_Theta;
    pi.Thmin = 5.0f;
    pi.Step = 0.02f;
    pi.Thmax = 90.0f;
    pi.Lambda1 = Cu;
    pi.Lambda2 = Cu;
  }

  void Set_Phase(std::int32_t k, const std::string& symbol, std::array<float, 6> cell) {
    Phase_Data_Type& pd = run.Model.Phase_Data_Set(k);
    // A symbol with an origin choice is written with a blank before the colon. The blank is cut
    // out and the symbol is read in the "HMS" mode, so "F d -3 m :2" is passed on as "F d -3 m:2".
    if (const std::size_t colon = symbol.find(" :"); colon != std::string::npos)
      orvl::Set_SpaceGroup(symbol.substr(0, colon) + symbol.substr(colon + 1), pd.Space_Group, std::nullopt,
                           std::nullopt, "HMS");
    else
      orvl::Set_SpaceGroup(symbol, pd.Space_Group);
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on with
    // a phase that has no cell set.
    ASSERT_FALSE(orvl::Symmetry_Error()) << symbol << ": " << orvl::Symmetry_Error_Text();
    pd.Space_Group_Symbol = symbol;
    orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pd.Cell);
  }

  // Writes the vectors into rows 1 to n of the phase and sets their number. Rows after the last
  // vector keep their values, which SetUp has made 0 for the first four. The cases of
  // SatellitesCountAndPositions set marker_y where the list holds both k and -k.
  void Set_Vectors(std::int32_t k, const std::vector<std::array<float, 3>>& kv, bool marker_y = false) {
    run.Model.Phase_Data_Set(k).Items.Nvk = static_cast<std::int32_t>(kv.size());
    run.Model.Phase_Data_Set(k).Items.Nvk_Marker = marker_y ? 1 : 0;
    for (std::size_t j = 0; j < kv.size(); ++j)
      for (std::int32_t c = 1; c <= 3; ++c)
        run.Model.KVEC_PARAMS(k, static_cast<std::int32_t>(j + 1), c).Value = kv[j][static_cast<std::size_t>(c - 1)];
  }

  /// First entry of the segment of phase k in pattern 1.
  std::int32_t First(std::int32_t k) {
    // The result holds once the earlier phases have been generated: with 12 reflections in phase
    // 1, phase 2 starts at entry 13.
    std::int32_t s = 1;
    for (std::int32_t q = 1; q < k; ++q) s += run.Reflections.NREF(q, 1);
    return s;
  }
};

/// The largest of the equivalents of h and their negatives, as a triple.
Hkl_Vector Canonical(const Hkl_Vector& h, const orvl::Space_Group_Type& g) {
  std::int32_t n = 0;
  std::vector<Hkl_Vector> list;
  orvl::Hkl_Equiv_List(h, g, true, n, list);
  Hkl_Vector best = h;
  for (const Hkl_Vector& e : list) {
    if (e == Hkl_Vector{0, 0, 0}) continue;
    // Triples are compared from the first index on, so {1, 0, 0} is larger than {0, 5, 5}. Taking
    // in the negatives as well gives one triple for a reflection, whichever equivalent the
    // generator has stored.
    best = std::max({best, e, Hkl_Vector{-e[0], -e[1], -e[2]}});
  }
  return best;
}

TEST(Reflection_Code, RoundTripsPhaseWavelengthAndIndices) {
  // The values -128 and 127 are the ends of the range that fits in one byte after 128 is added.
  // The mixed signs show whether a negative index spills into its neighbour.
  const Hkl_Vector cases[] = {{0, 0, 0}, {-128, -128, -128}, {127, 127, 127}, {-1, 5, -127}, {3, -2, 1}};
  for (std::int32_t phase = 1; phase <= 16; ++phase)
    for (std::int32_t w = 1; w <= 2; ++w)
      for (const Hkl_Vector& h : cases) {
        const std::int32_t code = Reflection_Code(phase, w, h);
        // The sign of the code separates phases 1 to 8 from phases 9 to 16, and decoding has to
        // give the phase back in both ranges.
        EXPECT_EQ(code < 0, phase > 8) << phase;
        const Reflection_Code_Parts_Type r = Decode_Reflection_Code(code);
        EXPECT_EQ(r.Phase, phase);
        EXPECT_EQ(r.Wavelength, w);
        EXPECT_EQ(r.H, h);
      }
  // This fixes the layout itself, which a round trip alone would not: phase 1 adds 2^27,
  // wavelength 1 adds 2^24, and each index 0 is stored as 128 in its own byte. The sum is
  // 159416448.
  EXPECT_EQ(Reflection_Code(1, 1, {0, 0, 0}), (1 << 27) + (1 << 24) + 128 * 65536 + 128 * 256 + 128);
}

struct Reference_Row {
  std::int32_t Mult;
  double D;
  double Two_Theta;
};

// One phase of the reference table. The keys of Rows are looked up as they stand, so they have to
// be the same representative triple that Canonical returns.
struct Reference_Case {
  std::string Symbol;
  std::array<float, 6> Cell;
  float Lambda, Tth_Min, Tth_Max;
  std::map<Hkl_Vector, Reference_Row> Rows;
};

// Reads the reference table. A line that starts with "case " opens a phase, with the symbol, cell,
// wavelength and two limits parted by bars, and the lines below it hold h, k, l, multiplicity, d
// and 2theta. A file that cannot be opened gives an empty list, which the test catches by its
// count of 34 cases.
std::vector<Reference_Case> Read_Reference() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/powder_reflections.txt");
  std::vector<Reference_Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) == 0) {
      std::stringstream ss(line.substr(5));
      std::string sym, cell, lam, t0, t1;
      std::getline(ss, sym, '|');
      std::getline(ss, cell, '|');
      std::getline(ss, lam, '|');
      std::getline(ss, t0, '|');
      std::getline(ss, t1, '|');
      Reference_Case c;
      c.Symbol = sym;
      std::stringstream cs(cell);
      for (float& v : c.Cell) cs >> v;
      c.Lambda = std::stof(lam);
      c.Tth_Min = std::stof(t0);
      c.Tth_Max = std::stof(t1);
      cases.push_back(c);
    } else if (!line.empty() && !cases.empty()) {
      // Blank lines and lines ahead of the first case do not get here, so there is a last case to
      // add the row to.
      std::stringstream ss(line);
      Hkl_Vector h;
      Reference_Row r;
      ss >> h[0] >> h[1] >> h[2] >> r.Mult >> r.D >> r.Two_Theta;
      cases.back().Rows[h] = r;
    }
  }
  return cases;
}

// Every phase of the table: the same set of reflections as cctbx, with the same
// multiplicities, d-spacings and 2theta positions.
TEST_F(Generation_Test, PhaseTableAgreesWithCctbx) {
  const std::vector<Reference_Case> cases = Read_Reference();
  ASSERT_EQ(cases.size(), 34u);
  std::size_t total = 0, agreed = 0;
  for (const Reference_Case& c : cases) {
    SCOPED_TRACE(c.Symbol);
    SetUp();
    Set_Phase(1, c.Symbol, c.Cell);
    Pattern_Items_Type& pi = run.Model.Pattern_Data_Set(1).Items;
    // Both wavelengths take the value of the case. Leaving Lambda2 at the default would add a
    // second entry for each reflection when it differs.
    pi.Lambda1 = pi.Lambda2 = c.Lambda;
    pi.Thmin = c.Tth_Min;
    pi.Thmax = c.Tth_Max;
    GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
    const orvl::Space_Group_Type& g = run.Model.Phase_Data_Set(1).Space_Group;
    std::map<Hkl_Vector, Reference_Row> ours;
    for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i) {
      const Reflection_Code_Parts_Type r = Decode_Reflection_Code(run.Reflections.IREFS(i, 1));
      EXPECT_EQ(r.Phase, 1);
      EXPECT_EQ(r.Wavelength, 1);
      EXPECT_EQ(run.Reflections.IHKL(i, 1), 0);
      const Hkl_Vector h = Canonical(r.H, g);
      // Two stored entries that are equivalents of each other meet in the same key, so this finds
      // a reflection that was generated twice.
      EXPECT_EQ(ours.count(h), 0u) << "repeated " << h[0] << " " << h[1] << " " << h[2];
      // The d-spacing is worked out from the Sin2_Theta column as lambda / (2 sin(theta)) and not
      // from the position, so the two columns are checked independently of each other.
      ours[h] = {run.Reflections.MLT(i, 1), c.Lambda / (2.0 * std::sqrt(run.Reflections.REFS(i, Refl_Col::Sin2_Theta, 1))),
                 run.Reflections.REFS(i, Refl_Col::Position, 1)};
    }
    // Equal sizes, together with the search for each reference row below, make the two sets the
    // same: an extra reflection fails here and a missing one fails there.
    EXPECT_EQ(ours.size(), c.Rows.size());
    for (const auto& [h, ref] : c.Rows) {
      ++total;
      const auto it = ours.find(h);
      if (it == ours.end()) {
        ADD_FAILURE() << "missing " << h[0] << " " << h[1] << " " << h[2];
        continue;
      }
      // The multiplicity must be exact. The d-spacing may differ by 2 parts in 100000, and 2theta
      // by 0.002 degrees.
      const bool ok = it->second.Mult == ref.Mult && std::abs(it->second.D - ref.D) < 2e-5 * ref.D &&
                      std::abs(it->second.Two_Theta - ref.Two_Theta) < 2e-3;
      EXPECT_TRUE(ok) << h[0] << " " << h[1] << " " << h[2] << ": mult " << it->second.Mult << "/" << ref.Mult
                      << " d " << it->second.D << "/" << ref.D << " 2theta " << it->second.Two_Theta << "/"
                      << ref.Two_Theta;
      agreed += ok;
    }
  }
  std::printf("cctbx agreement: %zu of %zu reflections in %zu phases\n", agreed, total, cases.size());
  EXPECT_EQ(agreed, total);
}

/// s of the satellites c = g + k of every vector k and lattice vector g (not 0) with
/// both g and c in the range, a pair c, -c counted once, by brute force.
std::vector<float> Satellite_S(const orvl::Cell_Type& cell, const std::vector<std::array<float, 3>>& vectors,
                               float s_min, float s_max) {
  std::map<std::array<long, 3>, float> classes;
  // Indices up to 30 cover the ranges of the test with room to spare. The longest axis is 8
  // Angstroms and the largest s is sin(60) / 2.4 = 0.361, so l stays below 2 * 8 * 0.361 = 5.8 or
  // so.
  const int n = 30;
  for (int h = -n; h <= n; ++h)
    for (int kk = -n; kk <= n; ++kk)
      for (int l = -n; l <= n; ++l) {
        // The origin has no place among the parents here. Its satellites are the vectors
        // themselves, which the test counts separately.
        if (h == 0 && kk == 0 && l == 0) continue;
        // Every satellite within the limits, whatever the sin(theta)/lambda of its parent.
        for (const auto& k : vectors) {
          const std::array<float, 3> c{h + k[0], kk + k[1], l + k[2]};
          const float v = orvl::HklR_Sinth_Lambda(c, cell);
          if (v < s_min || v > s_max) continue;
          // Rounding to thousandths turns the components into keys that can be compared exactly.
          // It also joins vectors that are opposite within a small tolerance: 0.015625 becomes 16
          // and -0.015575 becomes -16.
          std::array<long, 3> key{std::lround(c[0] * 1000), std::lround(c[1] * 1000), std::lround(c[2] * 1000)};
          // A triple and its negative take the larger of the two as their key, so {-250, 0, 0} and
          // {250, 0, 0} count once.
          key = std::max(key, std::array<long, 3>{-key[0], -key[1], -key[2]});
          classes[key] = v;
        }
      }
  // The pairs of the vectors themselves are the satellites of the origin.
  for (const auto& k : vectors) {
    // Skipping g = 0 is not enough. For k = (1/2, 0, 1/2) the lattice vector (-1, 0, -1) gives -k,
    // the same pair as k itself, so the key has to be taken out again.
    std::array<long, 3> key{std::lround(k[0] * 1000), std::lround(k[1] * 1000), std::lround(k[2] * 1000)};
    classes.erase(std::max(key, std::array<long, 3>{-key[0], -key[1], -key[2]}));
  }
  std::vector<float> s;
  for (const auto& [key, v] : classes) s.push_back(v);
  std::sort(s.begin(), s.end());
  return s;
}

/// Positions of the stored satellites of vector j (origin satellites apart) and their count.
std::vector<float> Stored_Satellite_Positions(std::int32_t j, bool origin) {
  ks::Run_Type& run = ks::test::Test_Run();
  std::vector<float> p;
  for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i) {
    // IHKL holds the number of the vector that made the entry and is 0 for a fundamental
    // reflection, so j from 1 up picks satellites.
    if (run.Reflections.IHKL(i, 1) != j) continue;
    // The code stores the indices of the parent reflection, not those of the satellite, so a
    // satellite of the origin has 0 0 0.
    const bool is_origin = Decode_Reflection_Code(run.Reflections.IREFS(i, 1)).H == Hkl_Vector{0, 0, 0};
    if (is_origin == origin) p.push_back(run.Reflections.REFS(i, Refl_Col::Position, 1));
  }
  std::sort(p.begin(), p.end());
  return p;
}

// One list of vectors with the range to generate. Origin_Entries and Origin_Mult are the number of
// satellites of the origin and the multiplicity of each: a vector alone gives one entry of
// multiplicity 2, while k and -k listed together give two entries of multiplicity 1.
struct Satellite_Case {
  const char* Name;
  std::vector<std::array<float, 3>> Vectors;
  bool Marker_Y;
  std::int32_t Origin_Entries;
  std::int32_t Origin_Mult;
  float Thmax = 60.0f, Lambda = Cu, Wdt = 0.0f;
};

// In P -1 the satellites c = g + k of the reflections g of the range are stored once per
// pair c, -c (the list holding -k too, or k half a lattice vector, makes such pairs).
TEST_F(Generation_Test, SatellitesCountAndPositions) {
  const Satellite_Case cases[] = {
      {"one vector", {{0.25f, 0.0f, 0.0f}}, false, 1, 2},
      {"k and -k", {{0.25f, 0.1f, 0.0f}, {-0.25f, -0.1f, 0.0f}}, true, 2, 1},
      {"half vector", {{0.5f, 0.0f, 0.5f}}, false, 1, 2},
      {"two vectors", {{0.25f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f / 3.0f}}, false, 2, 2},
      // opposite within the tolerance, on a border of the hash cells
      {"near-opposite vectors", {{0.015625f, 0.2f, 0.0f}, {-0.015625f + 5.0e-5f, -0.2f, 0.0f}}, true, 2, 1},
      // The satellites at the end of a range to 120 degrees whose parents lie beyond it: the
      // profile cut-off (Wdt) has no say in which of them exist.
      {"k and -k along c to the end of the range", {{0.0f, 0.0f, 0.3f}, {0.0f, 0.0f, -0.3f}}, true, 2, 1, 120.0f, 2.4f, 8.0f},
      {"k along c, one cut-off wider", {{0.0f, 0.0f, 0.3f}, {0.0f, 0.0f, -0.3f}}, true, 2, 1, 120.0f, 2.4f, 20.0f},
  };
  for (const Satellite_Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    Set_Phase(1, "P -1", {6.0f, 7.0f, 8.0f, 90.0f, 90.0f, 90.0f});
    Set_Vectors(1, c.Vectors, c.Marker_Y);
    Pattern_Items_Type& pi = run.Model.Pattern_Data_Set(1).Items;
    pi.Thmax = c.Thmax;
    pi.Lambda1 = pi.Lambda2 = c.Lambda;
    pi.Wdt = c.Wdt;
    run.Model.PHASE_PARAMS(1, Phase_Slot::W, 1).Value = c.Wdt > 0.0f ? 0.01f : 0.0f;
    GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
    // The expected list uses the limits of the generator itself, so the comparison is about which
    // satellites lie between them and not about how the limits are found.
    const Generation_Limits_Type lim = Generation_Limits(run.Model, 1, 1);
    std::vector<float> expected;
    for (float s : Satellite_S(run.Model.Phase_Data_Set(1).Cell, c.Vectors, lim.S_Min, lim.S_Max))
      expected.push_back(2.0f * std::asin(c.Lambda * s) * 180.0f / 3.14159265f);
    std::vector<float> stored;
    // The satellites of all the vectors are put together before sorting, because a pair c, -c may
    // have been stored under either vector.
    for (std::int32_t j = 1; j <= static_cast<std::int32_t>(c.Vectors.size()); ++j) {
      const std::vector<float> p = Stored_Satellite_Positions(j, false);
      stored.insert(stored.end(), p.begin(), p.end());
    }
    std::sort(stored.begin(), stored.end());
    // The counts have to agree before the two sorted lists can be compared entry by entry.
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_NEAR(stored[i], expected[i], 2e-3) << i;
    // The satellites of the origin are absent from the expected list, so their number and
    // multiplicity are checked here.
    std::int32_t origin = 0;
    for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i)
      if (run.Reflections.IHKL(i, 1) > 0 && Decode_Reflection_Code(run.Reflections.IREFS(i, 1)).H == Hkl_Vector{0, 0, 0}) {
        ++origin;
        EXPECT_EQ(run.Reflections.MLT(i, 1), c.Origin_Mult);
      }
    EXPECT_EQ(origin, c.Origin_Entries);
  }
}

// Irf = -1 keeps only the satellites; without vectors nothing is left.
TEST_F(Generation_Test, IrfMinusOneDropsTheFundamentals) {
  Set_Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Generated_Satellites;
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  // With no vectors there are no satellites, and the fundamental reflections are left out, so the
  // phase ends with none.
  EXPECT_EQ(run.Reflections.NREF(1, 1), 0);
  Set_Vectors(1, {{0.5f, 0.5f, 0.5f}});
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  EXPECT_GT(run.Reflections.NREF(1, 1), 0);
  for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i) EXPECT_EQ(run.Reflections.IHKL(i, 1), 1);
}

// A satellite that falls on the origin (h = -k with an integer vector) is not stored.
TEST_F(Generation_Test, SatelliteOnTheOriginIsDropped) {
  Set_Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  Set_Vectors(1, {{1.0f, 0.0f, 0.0f}});
  // Time of flight makes a satellite on the origin visible. There d would be infinite and so would
  // the position, which is proportional to d, whereas in 2theta the position would be a
  // harmless-looking 0.
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Time_Of_Flight;
  run.Model.GLOBAL_PARAMS(Global_Slot::Dtt1, 1).Value = 5000.0f;
  run.Model.Pattern_Data_Set(1).Items.Thmin = 2000.0f;
  run.Model.Pattern_Data_Set(1).Items.Thmax = 20000.0f;
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i)
    EXPECT_TRUE(std::isfinite(run.Reflections.REFS(i, Refl_Col::Position, 1))) << i;
}

// Two distinct wavelengths give two entries per reflection; equal ones (within 1e-6) or
// no second wavelength give one.
TEST_F(Generation_Test, SecondWavelengthDoublesTheEntries) {
  Set_Phase(1, "F m -3 m", {5.43f, 5.43f, 5.43f, 90.0f, 90.0f, 90.0f});
  run.Model.Pattern_Data_Set(1).Items.Thmax = 120.0f;
  // Both wavelengths are equal at first, so this count is the reference for the two runs that
  // follow.
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  const std::int32_t single = run.Reflections.NREF(1, 1);
  run.Model.Pattern_Data_Set(1).Items.Lambda2 = 0.0f;
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  EXPECT_EQ(run.Reflections.NREF(1, 1), single);
  run.Model.Pattern_Data_Set(1).Items.Lambda2 = 1.5444f;
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  EXPECT_EQ(run.Reflections.NREF(1, 1), 2 * single);
  std::int32_t second = 0;
  for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i) {
    const Reflection_Code_Parts_Type r = Decode_Reflection_Code(run.Reflections.IREFS(i, 1));
    if (r.Wavelength == 2) {
      ++second;
      // The position and Sin2_Theta of a second entry must belong to the same wavelength: sin² of
      // half the position has to give the stored value back. Dividing by 360 and not 180 takes the
      // half.
      EXPECT_NEAR(run.Reflections.REFS(i, Refl_Col::Sin2_Theta, 1),
                  std::pow(std::sin(run.Reflections.REFS(i, Refl_Col::Position, 1) * 3.14159265f / 360.0f), 2), 1e-5);
    }
  }
  EXPECT_EQ(second, single);
}

// Phases fill consecutive segments, each ordered by position, with codes of their phase
// (negative for phases 9 to 16).
TEST_F(Generation_Test, PhasesFillConsecutiveSortedSegments) {
  Set_Phase(1, "P 63/m m c", {3.2f, 3.2f, 5.2f, 90.0f, 90.0f, 120.0f});
  Set_Phase(2, "I a -3", {9.4f, 9.4f, 9.4f, 90.0f, 90.0f, 90.0f});
  // Phase 1 comes first, since the segment of phase 2 starts after the count it leaves behind.
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 2);
  ASSERT_GT(run.Reflections.NREF(1, 1), 0);
  ASSERT_GT(run.Reflections.NREF(2, 1), 0);
  for (std::int32_t k = 1; k <= 2; ++k)
    for (std::int32_t i = First(k); i < First(k) + run.Reflections.NREF(k, 1); ++i) {
      EXPECT_EQ(Decode_Reflection_Code(run.Reflections.IREFS(i, 1)).Phase, k);
      // The first entry of a segment is passed over: its neighbour before it belongs to another
      // phase, whose positions have no bearing on its own. Equal positions within a phase are
      // allowed.
      if (i > First(k)) {
        EXPECT_LE(run.Reflections.REFS(i - 1, Refl_Col::Position, 1), run.Reflections.REFS(i, Refl_Col::Position, 1));
      }
    }
}

// Without vectors a reflection beyond the window is dropped; with vectors it is kept.
TEST_F(Generation_Test, WindowDropsOnlyWithoutVectors) {
  Set_Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  run.Model.Pattern_Data_Set(1).Items.Wdt = 0.0f;
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 2.0f;  // every window position 2 degrees up
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  // The stored position is without the zero shift, so 2 is added to find where the peak falls. A
  // reflection at 89 degrees would stand at 91 and must be gone.
  for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i)
    EXPECT_LE(run.Reflections.REFS(i, Refl_Col::Position, 1) + 2.0f, 90.0f);
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.0f;
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  const std::int32_t unshifted = run.Reflections.NREF(1, 1);
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 2.0f;
  // The satellites of a zero vector have an IHKL of 1, so the fundamentals can still be counted by
  // their IHKL of 0. Their number equals the count without a shift, which shows that none was
  // dropped at the end of the window.
  Set_Vectors(1, {{0.0f, 0.0f, 0.0f}});  // a zero vector: its satellites repeat the fundamentals
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  std::int32_t fundamentals = 0;
  for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i) fundamentals += run.Reflections.IHKL(i, 1) == 0;
  EXPECT_EQ(fundamentals, unshifted);
}

// An abscissa unit with its range and the user's smallest d, and the limits expected from them:
// S_Min and S_Max in sin(theta)/lambda, A_Min and A_Max in the unit of the pattern.
struct Limit_Case {
  const char* Name;
  std::int32_t Uni;
  float Thmin, Thmax, Dmin_User;
  float S_Min, S_Max, A_Min, A_Max;
};

TEST_F(Generation_Test, LimitsOfEachAbscissa) {
  // In 2theta, s is sin(theta) / lambda, so 100 degrees gives 0.497. A user d of 2 lowers this to
  // 1 / (2 * 2) = 0.25, or 45.306 degrees, while a d of 0.001 would mean s = 500 and changes
  // nothing. For Q the divisor is 4 pi and for S it is 2. A unit outside the known ones gives
  // zeros throughout.
  const Limit_Case cases[] = {
      {"2theta", 0, 10.0f, 100.0f, 0.0f, std::sin(5.0f * 3.14159265f / 180.0f) / Cu,
       std::sin(50.0f * 3.14159265f / 180.0f) / Cu, 10.0f, 100.0f},
      {"2theta, d_min 0.001 not active", 0, 10.0f, 100.0f, 0.001f, std::sin(5.0f * 3.14159265f / 180.0f) / Cu,
       std::sin(50.0f * 3.14159265f / 180.0f) / Cu, 10.0f, 100.0f},
      {"2theta, user d_min", 0, 10.0f, 100.0f, 2.0f, std::sin(5.0f * 3.14159265f / 180.0f) / Cu, 0.25f, 10.0f,
       2.0f * std::asin(Cu / 4.0f) * 180.0f / 3.14159265f},
      {"2theta near 180", 0, 10.0f, 179.9f, 0.0f, std::sin(5.0f * 3.14159265f / 180.0f) / Cu,
       std::sin(1.569051f) / Cu, 10.0f, 179.0f},
      {"Q", 3, 1.0f, 8.0f, 0.0f, 1.0f / (4.0f * 3.14159265f), 8.0f / (4.0f * 3.14159265f), 1.0f, 8.0f},
      {"S", 4, 0.2f, 1.2f, 0.0f, 0.1f, 0.6f, 0.2f, 1.2f},
      {"unknown", 7, 1.0f, 8.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Limit_Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    Set_Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    Pattern_Items_Type& pi = run.Model.Pattern_Data_Set(1).Items;
    pi.Uni = static_cast<X_Unit>(c.Uni);
    pi.Thmin = c.Thmin;
    pi.Thmax = c.Thmax;
    pi.Lambda2 = 0.0f;
    run.Model.Phase_Pattern_Data(1, 1).Items.Dmin_Nuc = c.Dmin_User;
    const Generation_Limits_Type g = Generation_Limits(run.Model, 1, 1);
    EXPECT_NEAR(g.S_Min, c.S_Min, 1e-5f);
    EXPECT_NEAR(g.S_Max, c.S_Max, 1e-5f);
    EXPECT_NEAR(g.A_Min, c.A_Min, 1e-3f);
    EXPECT_NEAR(g.A_Max, c.A_Max, 1e-3f);
  }
}

// Time of flight: generated from s = 0, limited from below by the window only; the
// position is Dtt1 d.
TEST_F(Generation_Test, TimeOfFlightPositions) {
  Set_Phase(1, "F d -3 m :2", {8.1f, 8.1f, 8.1f, 90.0f, 90.0f, 90.0f});
  Pattern_Items_Type& pi = run.Model.Pattern_Data_Set(1).Items;
  pi.Uni = X_Unit::Time_Of_Flight;
  pi.Thmin = 3000.0f;
  pi.Thmax = 20000.0f;
  run.Model.GLOBAL_PARAMS(Global_Slot::Dtt1, 1).Value = 6000.0f;
  const Generation_Limits_Type g = Generation_Limits(run.Model, 1, 1);
  EXPECT_EQ(g.S_Min, 0.0f);
  // The shortest time over Dtt1 is 3000 / 6000 = 0.5, and the limit used for generation lies 0.08
  // below it. The checks of the stored positions against A_Min and A_Max show that the extra
  // reflections are taken out again.
  EXPECT_NEAR(g.D_Min, 0.5f - 0.08f, 1e-6f);
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  ASSERT_GT(run.Reflections.NREF(1, 1), 0);
  for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i) {
    // The position is checked against the stored D_Spacing column, so for time of flight the two
    // columns have to be filled consistently.
    EXPECT_NEAR(run.Reflections.REFS(i, Refl_Col::Position, 1), 6000.0f * run.Reflections.REFS(i, Refl_Col::D_Spacing, 1), 1e-2f);
    EXPECT_GE(run.Reflections.REFS(i, Refl_Col::Position, 1), g.A_Min);
    EXPECT_LE(run.Reflections.REFS(i, Refl_Col::Position, 1), g.A_Max);
  }
}

// A triclinic magnetic phase with Isy not 0 generates with its centrosymmetric symbol
// and keeps it.
TEST_F(Generation_Test, TriclinicMagneticSymbolBecomesCentric) {
  Set_Phase(1, "C 1", {6.0f, 7.0f, 8.0f, 90.0f, 100.0f, 90.0f});
  run.Model.Phase_Data_Set(1).Items.Isy = Symmetry_Input::Operators;
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(10);
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  // The generator writes the new symbol into the phase itself, so code that reads the phase after
  // generation finds "C -1" and not the symbol it was given.
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Space_Group_Symbol, "C -1");
  EXPECT_GT(run.Reflections.NREF(1, 1), 0);
}

TEST_F(Generation_Test, ShubnikovPhaseTakesTheKindOfEachReflection) {
  // P_Cc: the anti-translation c/2 makes l-odd reflections purely magnetic.
  Set_Phase(1, "C c", {6.0f, 7.0f, 8.0f, 90.0f, 100.0f, 90.0f});
  Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
  // The counts in the third line have to match the lines below it: two operators, one centring
  // vector and one anti-centring vector.
  const std::vector<std::string> lines = {"  P_Cc  number:  9.41   <--Magnetic Space Group (BNS symbol and number)",
                                          "!  Nsym   Cen  N_Clat  N_Ant", "     2     1     1     1",
                                          "! Centring vectors", "  0.50000  0.50000  0.00000",
                                          "! Anti-Centring vectors", "  0.00000  0.00000  0.50000",
                                          "SYMM_1  x,y,z,+1", "SYMM_2  x,-y,z+1/2,+1"};
  // The error state is shared by the magnetic symmetry routines, so an error left over from an
  // earlier call would fail the check after the group is read.
  orvl::Clear_Magnetic_Symmetry_Error();
  orvl::Set_Magnetic_Group_From_Source(lines, 1, static_cast<std::int32_t>(lines.size()), pd.Magnetic_Group.Group,
                                       "pcr", true);
  ASSERT_FALSE(orvl::Magnetic_Symmetry_Error()) << orvl::Magnetic_Symmetry_Error_Text();
  pd.Items.Isy = Symmetry_Input::Magnetic_Group;
  pd.Items.Jbt = Kind_Of(10);
  pd.Items.Magnetic_Group = -1;
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  const std::int32_t n = run.Reflections.NREF(1, 1);
  ASSERT_GT(n, 0);
  std::array<int, 3> kinds{};
  for (std::int32_t r = First(1); r < First(1) + n; ++r) {
    const std::int32_t tag = run.Reflections.IHKL(r, 1);
    // The tag is used as an index into the three counters, so its range is asserted first.
    ASSERT_GE(tag, 0);
    ASSERT_LE(tag, 2);
    ++kinds[static_cast<std::size_t>(tag)];
  }
  EXPECT_GT(kinds[1], 0);  // purely magnetic reflections
  EXPECT_GT(kinds[0] + kinds[2], 0);
  // MAG_ONLY keeps the purely magnetic ones.
  pd.Items.MAG_ONLY = -1;
  // The count is cleared so that the comparison below rests on the second run alone. That run must
  // leave as many reflections as the first one tagged with 1.
  run.Reflections.NREF(1, 1) = 0;
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  EXPECT_EQ(run.Reflections.NREF(1, 1), kinds[1]);
}

// The section of the listing: symmetry, limits, count, announced file and user limit.
TEST_F(Generation_Test, ListingSection) {
  const std::string path = ::testing::TempDir() + "generation_listing.out";
  // Unit 7 is the listing unit, opened here on a file of the test's own so that the section can be
  // read back.
  ASSERT_EQ(orvl::Open_Unit(7, path, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
  Set_Phase(1, "P 1", {6.0f, 7.0f, 8.0f, 90.0f, 90.0f, 90.0f});
  run.Model.Phase_Data_Set(1).Items.Isy = Symmetry_Input::Operators;
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(1);
  run.Model.Phase_Pattern_Data(1, 1).Items.Dmin_Nuc = 2.0f;
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  // The unit is closed before the file is read, so that everything written to it is there.
  orvl::Close_Unit(7);
  std::vector<std::string> lines;
  ASSERT_TRUE(orvl::Read_Text_File(path, lines));
  // Looks for the text anywhere in a line, which leaves the numbers that follow a heading
  // unchecked unless they are part of the text.
  const auto has = [&](const std::string& t) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(t) != std::string::npos; });
  };
  EXPECT_TRUE(has(" => Laue symmetry -1    will be used to generate HKL for pattern#   1"));
  EXPECT_TRUE(has("  => Lattice symbol  P will be used to generate HKL for pattern#   1"));
  EXPECT_TRUE(has(" => Reflections generated between S(1/d)min:"));
  EXPECT_TRUE(has(" =>                                    dmax:"));
  EXPECT_TRUE(has(" => The number of reflections generated is: "));
  EXPECT_TRUE(has(" => A new file with relevant HKLs for the present model will be written"));
  EXPECT_TRUE(has(" => Generation of reflections limited by user to d > dmin:   2.0000 Angstroms"));
  // This angle follows from the user's d of 2: 2 * asin(1.5406 / 4) = 45.3061 degrees. It shows
  // that the limit was turned into the unit of the pattern.
  EXPECT_TRUE(has("2Theta(max) =    45.3061 degrees "));
  EXPECT_TRUE(has(" => The effective number of generated reflections is: "));
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Space_Group_Symbol, "P -1");
}

// A pattern beyond the allocated reflection arrays gets no reflections and no stores.
TEST_F(Generation_Test, PatternWithoutArraysGetsNoReflections) {
  Set_Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  // Pattern 2 gets the same valid settings as pattern 1, so an empty result is due to the missing
  // arrays and not to an empty range.
  run.Model.Pattern_Data_Set(2).Items = run.Model.Pattern_Data_Set(1).Items;
  // The old count has to be replaced by 0. If it stayed at 7, later code would take it for seven
  // entries in arrays that are not there.
  run.Reflections.NREF(1, 2) = 7;
  GEN_REFLECTIONS(run, 2, run.Limits.MaxREFLX, 1);
  EXPECT_EQ(run.Reflections.NREF(1, 2), 0);
}

// A layered phase keeps, on its stacking axis, only the orders that are multiples of n.
TEST_F(Generation_Test, LayeredPhaseKeepsMultiplesOnTheStackingAxis) {
  Set_Phase(1, "P 4/m m m", {3.0f, 3.0f, 20.0f, 90.0f, 90.0f, 90.0f});
  run.Model.Phase_Data_Set(1).Items.Layer_Type = 3;
  run.Model.Phase_Data_Set(1).Items.Layer_Order = 3;
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  std::int32_t on_axis = 0, off_axis = 0;
  for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i) {
    const Hkl_Vector h = Decode_Reflection_Code(run.Reflections.IREFS(i, 1)).H;
    // The stacking axis holds the 0 0 l reflections. On it l must be a multiple of 3, so 0 0 3 may
    // stay and 0 0 4 may not.
    if (h[0] == 0 && h[1] == 0) {
      ++on_axis;
      EXPECT_EQ(h[2] % 3, 0) << h[2];
    } else if (h[2] % 3 != 0) {
      ++off_axis;
    }
  }
  EXPECT_GT(on_axis, 0);
  EXPECT_GT(off_axis, 0);
}

// The special reflections of a phase (indices and vector number) take the number of their
// first parameter set, five slots each after the phase's fixed slots, counted over the
// special reflections of the earlier phases of the pattern; no other reflection is marked.
TEST_F(Generation_Test, SpecialReflectionsTakeTheirParameterSets) {
  Set_Phase(1, "F m -3 m", {5.43f, 5.43f, 5.43f, 90.0f, 90.0f, 90.0f});
  Set_Phase(2, "P 63/m m c", {3.2f, 3.2f, 5.2f, 90.0f, 90.0f, 120.0f});
  run.Model.Phase_Data_Set(2).Items.Last_Slot = 97;
  // A first run supplies the indices of reflections that really occur, in the form in which the
  // generator stores them. The special reflections are then named by those indices.
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 2);
  ASSERT_GE(run.Reflections.NREF(2, 1), 3);
  const std::int32_t first2 = First(2);
  const Hkl_Vector h1 = Decode_Reflection_Code(run.Reflections.IREFS(First(1), 1)).H;
  const Hkl_Vector h2 = Decode_Reflection_Code(run.Reflections.IREFS(first2 + 2, 1)).H;
  ASSERT_TRUE(run.Reflections.Special_Refl.Allocate({4, 4, 3, NPATT}));
  // Puts special reflection m of phase k into pattern 1: rows 1 to 3 hold the indices and row 4
  // the vector number, 0 for a fundamental reflection.
  auto set = [&](std::int32_t m, std::int32_t k, const Hkl_Vector& h) {
    for (std::int32_t c = 0; c < 3; ++c) run.Reflections.Special_Refl(c + 1, m, k, 1) = h[static_cast<std::size_t>(c)];
    run.Reflections.Special_Refl(4, m, k, 1) = 0;
  };
  run.Model.Phase_Pattern_Data(1, 1).Items.Nsp_Ref = 1;
  set(1, 1, h1);
  run.Model.Phase_Pattern_Data(2, 1).Items.Nsp_Ref = 2;
  set(1, 2, {9, 9, 9});
  set(2, 2, h2);
  // The marks and codes are cleared over the full capacity, so those found later come from the
  // second run.
  for (std::int32_t i = 1; i <= run.Limits.MaxREFLX; ++i) {
    run.Reflections.ICOD(i, 1) = 0;
    run.Reflections.SPEC_REF(i, 1) = false;
  }
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 2);
  std::int32_t marked = 0;
  for (std::int32_t i = 1; i < First(2) + run.Reflections.NREF(2, 1); ++i) {
    if (!run.Reflections.SPEC_REF(i, 1)) {
      EXPECT_EQ(run.Reflections.ICOD(i, 1), 0) << i;
      continue;
    }
    ++marked;
    const Reflection_Code_Parts_Type r = Decode_Reflection_Code(run.Reflections.IREFS(i, 1));
    if (r.Phase == 1) {
      EXPECT_EQ(r.H, h1);
      EXPECT_EQ(run.Reflections.ICOD(i, 1), 1);  // first set of the pattern, after no fixed slot of phase 1
    } else {
      EXPECT_EQ(r.H, h2);
      // Two special reflections come before this one: the one of phase 1 and the unmatched 9 9 9
      // of phase 2, which still takes up its five slots. With the 97 fixed slots of phase 2 the
      // number is 1 + 5 * 2 + 97 = 108.
      EXPECT_EQ(run.Reflections.ICOD(i, 1), 1 + 5 * (1 + 2 - 1) + 97);
    }
  }
  // The reflection 9 9 9 matches nothing in the list, so two of the three special reflections are
  // marked.
  EXPECT_EQ(marked, 2);
  // The array belongs to the shared run record, so it is released and the counts that refer to it
  // are set back to 0 for the tests that follow.
  run.Reflections.Special_Refl.Release();
  run.Model.Phase_Pattern_Data(1, 1).Items.Nsp_Ref = run.Model.Phase_Pattern_Data(2, 1).Items.Nsp_Ref = 0;
}


// A list that would pass the capacity ends the run; the origin satellites are counted too.
TEST_F(Generation_Test, TooManyReflectionsEndsTheRun) {
  Set_Phase(1, "P -1", {6.0f, 7.0f, 8.0f, 90.0f, 90.0f, 90.0f});
  EXPECT_TRUE(test::Stops([&] { GEN_REFLECTIONS(run, 1, 10, 1); }));
  Set_Vectors(1, {{0.1f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f}});
  // The short range keeps the list small. The three vectors give three satellites of the origin,
  // which by themselves already pass the capacity of 2.
  run.Model.Pattern_Data_Set(1).Items.Thmax = 20.0f;
  EXPECT_TRUE(test::Stops([&] { GEN_REFLECTIONS(run, 1, 2, 1); }));
}

}  // namespace
