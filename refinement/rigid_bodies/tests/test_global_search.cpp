// test_global_search.cpp
// The shared pieces of the global searches: the atom intensity against cctbx, the search
// cost against numpy (tools/global_search/atom_intensity_reference.py), the kept
// configurations and the refusals of the configuration writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/global_search_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/writer/pcr_blocks.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "refinement/global_search/global_search.hpp"
#include "refinement/rigid_bodies/tests/rigid_body_test_support.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Exercises the intensity, the cost, the kept list and the configuration writer on one small phase
// in a run record. Search_Store sizes the work arrays and loads a reference structure; Search_Cost
// adds observations and weights, and Kept_List adds two free parameters and a list of ranks.
// Read_Configs fills the record from a control file instead. Reflections lie from slot
// Max_Reflections downwards, so a range starts at its highest slot and loops over it count down.
// The fixtures hold the record by reference, so a setting that a SetUp leaves alone has to be put
// back by the test that changes it.
constexpr std::int32_t Max_Reflections = 30;

struct Ref_Atom {
  std::array<double, 13> V{};  // x y z B occ f fpp b11 b22 b33 b12 b13 b23
};
// S2 is the square of the value that goes into the Stl column. Exact is compared with the
// intensity of an Integrated list, Mean with that of a Generated list.
struct Ref_Reflection {
  std::array<std::int32_t, 3> H{};
  double S2 = 0, Exact = 0, Mean = 0;
};
// Obs runs parallel to Reflections: entry i of both belongs to slot Max_Reflections - i. Costs has
// one row for each weighting scheme, with the expected R-factor and reduced chi-square.
struct Ref_Structure {
  std::string Name, Symbol;
  std::vector<Ref_Atom> Atoms;
  std::vector<Ref_Reflection> Reflections;
  std::vector<std::array<double, 3>> Obs;            // u sigma code
  std::vector<std::array<double, 3>> Costs;          // Iwg R chi2
};

// A "structure" line opens an entry and the lines after it add to the last one, so it has to come
// before its atoms, reflections, observations and costs. Lines with another key are passed over.
std::vector<Ref_Structure> Reference_Structures() {
  std::vector<Ref_Structure> list;
  std::istringstream in(test::Text_Of(fs::path(ORVL_TEST_DATA) / "atom_intensity_reference.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "structure") {
      list.emplace_back();
      s >> list.back().Name >> list.back().Symbol;
      // The symbol is read as one word, so its blanks are written as underscores in the data file:
      // "P_21_3" becomes "P 21 3".
      for (char& c : list.back().Symbol)
        if (c == '_') c = ' ';
    } else if (key == "atom") {
      Ref_Atom a;
      for (double& v : a.V) s >> v;
      list.back().Atoms.push_back(a);
    } else if (key == "refl") {
      Ref_Reflection r;
      s >> r.H[0] >> r.H[1] >> r.H[2] >> r.S2 >> r.Exact >> r.Mean;
      list.back().Reflections.push_back(r);
    } else if (key == "obs") {
      std::array<double, 3> o{};
      s >> o[0] >> o[1] >> o[2];
      list.back().Obs.push_back(o);
    } else if (key == "cost") {
      std::array<double, 3> c{};
      s >> c[0] >> c[1] >> c[2];
      list.back().Costs.push_back(c);
    }
  }
  return list;
}

// Each index is shifted by 128 and takes one base-256 digit, so it must lie in -128 to 127 or it
// would spill into its neighbour. Example: (1, 2, 3) gives 129 * 65536 + 130 * 256 + 131 =
// 8487555.
std::int32_t Packed(std::int32_t h, std::int32_t k, std::int32_t l) {
  return (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
}

// The base of the search fixtures. A test calls Put_Structure after SetUp, because nsym, cen, the
// atoms and the reflections are filled there and Intensity reads them.
class Search_Store : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  std::int32_t nsym = 0, cen = 1;

  void SetUp() override {
    // The limits and the numbers of patterns and phases are set before ALLOCATE_WORK_ARRAYS, which
    // takes them as its input; changing them afterwards would not resize the arrays, and TearDown
    // hands the same limits to the release.
    run.Limits.MaxREFLX = Max_Reflections;
    run.Limits.MaxPOINT = 4 * Max_Reflections;
    run.Limits.MaxPARAM = 40;
    run.Limits.MaxOVERL = 4;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.RUN_ITEMS.Cry = Run_Job::Montecarlo;
    run.Model.CODES_SPLIT = true;
    intensity_detail::Intensity_Routines(run.Intensities) = intensity_detail::Built_In_Intensity_Routines();
    run.Model.Pattern_Data_Set(1).Items = Pattern_Items_Type{};
    run.Model.Phase_Data_Set(1) = Phase_Data_Type{};
    run.Model.Phase_Pattern_Data(1, 1) = Phase_Pattern_Type{};
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
    run.Reflections.INT_FILE_DATA(1, 1) = Int_File_Data_Type{};
    for (std::int32_t s = 1; s <= 60; ++s) run.Model.PHASE_PARAMS(1, s, 1) = {0.0f, 0.0f, 0};
  }
  void TearDown() override { DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }

  /// Phase 1 as the reference structure gives it, its reflections from slot MaxREFLX down.
  void Put_Structure(const Ref_Structure& st) {
    Phase_Data_Type& ph = run.Model.Phase_Data_Set(1);
    orvl::Set_SpaceGroup(st.Symbol, ph.Space_Group);
    // A fatal assertion in a helper returns from the helper only: the calling test goes on, with
    // the phase half filled.
    ASSERT_GT(ph.Space_Group.Multiplicity, 0) << st.Symbol;
    Crystal_Phase_Type cp;
    Set_Phase_Symmetry(cp, ph.Space_Group);
    nsym = cp.NSYM;
    cen = cp.Centric;
    // This factor turns the sum of squares of the stored parts into |F(h)|^2; the intensity tests
    // multiply by it when they look at ASFA and BSFA directly.
    ph.Items.Multiplicity_3 = cp.SF_FAC2;
    const auto nat = static_cast<std::int32_t>(st.Atoms.size());
    run.Model.NATM(1) = nat;
    Species_Slots_Type sl;
    for (std::int32_t a = 1; a <= nat; ++a) {
      const auto& v = st.Atoms[static_cast<std::size_t>(a - 1)].V;
      run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
      run.Model.Atom_Data_Set(a).Label = "A" + std::to_string(a);
      for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(a, q) = {0.0f, 0.0f, 0};
      // Parameter slots count from 1 and V from 0: x, y, z, B and the occupancy go from V[0] to
      // V[4] into slots 1 to 5. The anisotropic terms V[7] to V[12] follow from Beta11 on, and
      // V[5] and V[6] belong to the species.
      for (std::int32_t q = 1; q <= 5; ++q) run.Model.ATOM_PARAMS(a, q).Value = static_cast<float>(v[static_cast<std::size_t>(q - 1)]);
      for (std::int32_t q = 0; q < 6; ++q)
        run.Model.ATOM_PARAMS(a, Atom_Slot::Beta11 + q).Value = static_cast<float>(v[static_cast<std::size_t>(7 + q)]);
      // Each atom gets a species slot of its own with the atom's number, so the factors may differ
      // from atom to atom.
      sl.Fpp(a) = static_cast<float>(v[6]);
      sl.Fp(a) = static_cast<float>(v[5]);
      run.Model.Atom_Pattern_Items(a, 1, 1).I = -a;  // the sign of the species is not used
    }
    run.Structure_Factors.SPECIES_SLOTS(1) = sl;
    const auto n = static_cast<std::int32_t>(st.Reflections.size());
    run.Reflections.NREF_INT(1, 1) = n;
    for (std::int32_t i = 0; i < n; ++i) {
      // The first reflection goes to slot 30, the next to 29; with eight reflections the last lies
      // in slot 23.
      const std::int32_t r = Max_Reflections - i;
      const auto& h = st.Reflections[static_cast<std::size_t>(i)].H;
      run.Reflections.IREFS(r, 1) = Packed(h[0], h[1], h[2]);
      // The reference gives the square, the column holds the value itself, hence the root.
      run.Reflections.REFS(r, Refl_Col::Stl, 1) = static_cast<float>(std::sqrt(st.Reflections[static_cast<std::size_t>(i)].S2));
      run.Reflections.CORR(r, 1) = 1.0f;
      run.Reflections.ICOD(r, 1) = 1;
      // The scattering factors form a table with nat rows for each reflection, counted from the
      // first one. With two atoms, atom 1 of the third reflection (i = 2) is row 2 * 2 + 1 = 5.
      for (std::int32_t a = 1; a <= nat; ++a)
        run.Patterns.VAR(static_cast<std::int64_t>(i) * nat + a, 1) = static_cast<float>(st.Atoms[static_cast<std::size_t>(a - 1)].V[5]);
    }
  }
  // The result starts at -1, a value no intensity can have, so a call that leaves it unwritten
  // fails the comparison.
  float Intensity(std::int32_t r, const std::array<float, 3>& h, float s2) {
    float I = -1.0f;
    STFAC_ATOM_CONTRIB(run.Model, run.Patterns, run.Reflections, run.Structure_Factors, 1, Max_Reflections, r, 1, nsym, run.Model.NATM(1), 0, cen, h, s2, I);
    return I;
  }
};

TEST_F(Search_Store, AtomIntensityIsTheSquaredStructureFactorOfCctbx) {
  const auto structures = Reference_Structures();
  ASSERT_EQ(structures.size(), 6u);
  for (const auto& st : structures) {
    Put_Structure(st);
    for (std::size_t i = 0; i < st.Reflections.size(); ++i) {
      const auto& x = st.Reflections[i];
      const std::int32_t r = Max_Reflections - static_cast<std::int32_t>(i);
      const std::array<float, 3> h{static_cast<float>(x.H[0]), static_cast<float>(x.H[1]), static_cast<float>(x.H[2])};
      // Single-crystal data: |F(h)|^2; other lists: the mean of h and -h.
      run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
      const float exact = Intensity(r, h, static_cast<float>(x.S2));
      // The tolerance is relative for strong reflections and 2e-5 absolute below an intensity of
      // 1, so that absent reflections, whose reference is 0, can be compared too.
      EXPECT_NEAR(exact, x.Exact, 2e-5 * std::max(1.0, x.Exact)) << st.Name << " " << x.H[0] << x.H[1] << x.H[2];
      run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Generated;
      const float mean = Intensity(r, h, static_cast<float>(x.S2));
      EXPECT_NEAR(mean, x.Mean, 2e-5 * std::max(1.0, x.Mean)) << st.Name << " " << x.H[0] << x.H[1] << x.H[2];
      // The stored parts are the structure factor itself.
      const float a = run.Reflections.ASFA(r, 1), b = run.Reflections.BSFA(r, 1);
      // The stored parts are those of the Generated call just made. Without f'' the moduli of F(h)
      // and F(-h) are equal, so they may be held against Exact. Only the first and last atoms are
      // looked at: a structure with f'' must carry it on one of these.
      if (st.Atoms[0].V[6] == 0.0 && st.Atoms.back().V[6] == 0.0) {
        EXPECT_NEAR(static_cast<float>(run.Model.Phase_Data_Set(1).Items.Multiplicity_3) * (a * a + b * b), x.Exact,
                    2e-5 * std::max(1.0, x.Exact));
      }
    }
  }
}

TEST_F(Search_Store, AtomIntensityEdgeCases) {
  const auto structures = Reference_Structures();
  Put_Structure(structures[1]);
  const std::array<float, 3> h{1.0f, 2.0f, 3.0f};
  // No atom: nothing summed, the stored parts cleared.
  run.Reflections.ASFA(Max_Reflections, 1) = 3.0f;
  float I = -1.0f;
  STFAC_ATOM_CONTRIB(run.Model, run.Patterns, run.Reflections, run.Structure_Factors, 1, Max_Reflections, Max_Reflections, 1, nsym, 0, 0, cen, h, 0.05f, I);
  EXPECT_EQ(I, 0.0f);
  EXPECT_EQ(run.Reflections.ASFA(Max_Reflections, 1), 0.0f);
  // Irf 3: the stored parts are added and kept.
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::File_Structure_Factors;
  run.Reflections.ASFA(Max_Reflections, 1) = 1.5f;
  run.Reflections.BSFA(Max_Reflections, 1) = -0.5f;
  STFAC_ATOM_CONTRIB(run.Model, run.Patterns, run.Reflections, run.Structure_Factors, 1, Max_Reflections, Max_Reflections, 1, nsym, 0, 0, cen, h, 0.05f, I);
  // 1.5^2 + (-0.5)^2 = 2.5: with no atom to add, the intensity comes from the stored parts alone.
  EXPECT_FLOAT_EQ(I, static_cast<float>(run.Model.Phase_Data_Set(1).Items.Multiplicity_3) * 2.5f);
  EXPECT_EQ(run.Reflections.ASFA(Max_Reflections, 1), 1.5f);
  // A row outside the scattering table counts as a zero factor, never read beyond it.
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
  // With f'' left in place the atoms would still scatter, and a zero intensity would not show that
  // the factor f was taken as zero.
  for (std::int32_t a = 1; a <= 2; ++a) run.Structure_Factors.SPECIES_SLOTS(1).Fpp(a) = 0.0f;
  // The range is said to start at slot 1000 while slot 30 is asked for. By the layout of
  // Put_Structure the rows would begin after 970 * 2 = 1940, far past the 4 * 30 = 120 points
  // allotted.
  STFAC_ATOM_CONTRIB(run.Model, run.Patterns, run.Reflections, run.Structure_Factors, 1, 1000, Max_Reflections, 1, nsym, 2, 0, cen, h, 0.05f, I);
  EXPECT_EQ(I, 0.0f);
}

// Adds observations, sigmas and codes to the second reference structure. The tests steer the cost
// through the run record and through obs_sum, which Cost passes on as the divisor of the R-factor.
class Search_Cost : public Search_Store {
 protected:
  Ref_Structure st;
  float obs_sum = 0.0f;
  std::int32_t first = Max_Reflections, last = 0;
  void SetUp() override {
    Search_Store::SetUp();
    st = Reference_Structures()[1];
    Put_Structure(st);
    run.Model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE = Integrated_Data::Twinned;  // no extinction: CORR stays 1
    // A scale other than 1 makes a cost that forgets the scale differ from the reference.
    run.Model.PHASE_PARAMS(1, 1, 1).Value = 2.0f;
    // The range counts down, both ends included: with eight reflections, last = 30 - 8 + 1 = 23.
    last = first - static_cast<std::int32_t>(st.Reflections.size()) + 1;
    for (std::size_t i = 0; i < st.Obs.size(); ++i) {
      const std::int32_t r = first - static_cast<std::int32_t>(i);
      run.Reflections.FOBS(r, 1) = static_cast<float>(st.Obs[i][0]);
      run.Reflections.SIGM(r, 1) = static_cast<float>(st.Obs[i][1]);
      run.Reflections.ICOD(r, 1) = static_cast<std::int32_t>(st.Obs[i][2]);
      // Reflections with code 0 and those with a negative observed intensity stay out of the sum,
      // so the divisor holds completed observations only.
      if (st.Obs[i][2] != 0 && st.Obs[i][0] >= 0) obs_sum += static_cast<float>(st.Obs[i][0]);
    }
    // Together with the two atom parameters below, this leaves 12 - 2 = 10 degrees of freedom for
    // the reduced chi-square.
    run.Reflections.INT_FILE_DATA(1, 1).Nobserv = 12;
    run.Cycle_Setup.NPAR_ATOMS(1) = 2;
    run.Patterns.WGHT(1).Coefficients = {0.05f, 0.3f, -0.4f, 0.2f, 1.5f, 0.33f};
  }
  float Cost(bool plot = false) {
    float c = -1.0f;
    CALC_COST(run, 1, 1, 0, first, last, obs_sum, c, plot);
    return c;
  }
};

TEST_F(Search_Cost, RFactorAndReducedChiSquareAreThoseOfNumpy) {
  ASSERT_EQ(st.Costs.size(), 3u);
  for (const auto& c : st.Costs) {
    // The first number of a cost row is the weighting scheme. Each scheme is costed twice on the
    // same data: Accept_Negative off gives the R-factor, on gives the reduced chi-square.
    run.Model.Pattern_Data_Set(1).Items.Iwg = static_cast<Weight_Scheme>(c[0]);
    run.Model.RUN_ITEMS.Accept_Negative = false;
    EXPECT_NEAR(Cost(), c[1], 1e-4 * c[1]) << c[0];
    run.Model.RUN_ITEMS.Accept_Negative = true;
    EXPECT_NEAR(Cost(), c[2], 1e-4 * c[2]) << c[0];
    EXPECT_EQ(run.Rigid_Bodies.Search.Cost_Note, 0);
  }
  // FF holds |F(h)|^2 of every reflection of the range.
  for (std::size_t i = 0; i < st.Reflections.size(); ++i)
    EXPECT_NEAR(run.Reflections.FF(first - static_cast<std::int32_t>(i), 1), st.Reflections[i].Exact,
                2e-5 * std::max(1.0, st.Reflections[i].Exact));
}

TEST_F(Search_Cost, PlotCopyHoldsTheCompletedObservations) {
  run.Model.RUN_ITEMS.Accept_Negative = false;
  Cost(true);
  // Eight reflections: one left out, one carried by the next: six observations.
  ASSERT_EQ(run.Model.Pattern_Data_Set(1).Items.NPTS, 6);
  // Points 1 and 2 are the reflections with indices 0 and 1. Index 2 has no observation of its own
  // and is completed by index 3, so point 3 carries the observed value of index 3 and, times the
  // scale 2.0, the calculated sum of both.
  EXPECT_FLOAT_EQ(run.Patterns.Y(3, 1), static_cast<float>(st.Obs[3][0]));
  EXPECT_NEAR(run.Patterns.YC(3, 1), 2.0 * (st.Reflections[2].Exact + st.Reflections[3].Exact), 1e-4);
}

TEST_F(Search_Cost, RescaledScalesGiveTheObservedSum) {
  run.Model.RUN_ITEMS.Nscalef = 1;
  Cost();
  // The scale is read after the call because the call has changed it. Only reflections with a code
  // other than 0 count, but those carried by the next one do, since their calculated part belongs
  // to the observed sum.
  double S = 0.0;
  for (std::int32_t r = first; r >= last; --r)
    if (run.Reflections.ICOD(r, 1) != 0) S += run.Model.PHASE_PARAMS(1, 1, 1).Value * run.Reflections.FF(r, 1);
  EXPECT_NEAR(S, obs_sum, 1e-4 * obs_sum);
  // SetUp does not set Nscalef, so it is switched off here by hand.
  run.Model.RUN_ITEMS.Nscalef = 0;
}

TEST_F(Search_Cost, CostsWithoutAValueOfTheirOwnAreDefined) {
  run.Model.RUN_ITEMS.Accept_Negative = true;
  run.Model.Pattern_Data_Set(1).Items.Iwg = Weight_Scheme::Variance;
  const float full = Cost();
  // A zero sigma: that observation is left out, the rest stands.
  run.Reflections.SIGM(first, 1) = 0.0f;
  const float without = Cost();
  EXPECT_TRUE(std::isfinite(without));
  // One positive term is gone while Nobserv, and with it the divisor, stays the same, so the cost
  // must fall.
  EXPECT_LT(without, full);
  EXPECT_EQ(run.Rigid_Bodies.Search.Cost_Note, static_cast<std::int32_t>(Cost_Note_Kind::Zero_Variance));
  // No degree of freedom: the sum is not divided.
  run.Reflections.SIGM(first, 1) = static_cast<float>(st.Obs[0][1]);
  // Two observations for two parameters leave no freedom. The earlier cost was divided by 12 - 2 =
  // 10, so the undivided sum is ten times as large. The sigma was put back first, so that only one
  // thing is wrong at a time.
  run.Reflections.INT_FILE_DATA(1, 1).Nobserv = 2;
  EXPECT_NEAR(Cost(), full * 10.0f, 1e-3f * full * 10.0f);
  EXPECT_EQ(run.Rigid_Bodies.Search.Cost_Note, static_cast<std::int32_t>(Cost_Note_Kind::No_Freedom));
  // A zero observed sum: the R-factor's sum stands undivided.
  run.Model.RUN_ITEMS.Accept_Negative = false;
  const float r = Cost();
  obs_sum = 0.0f;
  // The lambda adds up the observed sum again because obs_sum has just been set to zero: the
  // earlier R-factor times that sum is what remains without the division.
  EXPECT_NEAR(Cost(), r * [&] {
    float s = 0.0f;
    for (const auto& o : st.Obs)
      if (o[2] != 0 && o[0] >= 0) s += static_cast<float>(o[0]);
    return s;
  }(), 1e-2f * r);
  EXPECT_EQ(run.Rigid_Bodies.Search.Cost_Note, static_cast<std::int32_t>(Cost_Note_Kind::Zero_Observed_Sum));
  // An empty range: cost 0.
  float c = -1.0f;
  // Slots count down, so a first slot below the last one makes the range empty.
  CALC_COST(run, 1, 1, 0, last - 1, last, 1.0f, c);
  EXPECT_EQ(c, 0.0f);
}

TEST_F(Search_Cost, GroupedIntensitiesBeyondTheReflectionsAreRefused) {
  // Grouped intensities are costed (test_grouped_search_cost.cpp); a group that reaches past
  // the eight reflections of the range still stops the run.
  run.Model.Pattern_Data_Set(1).Items.Ipr = Intensity_Output::Profile_File_Job;
  Profile_Point_Type g;
  // The group starts inside the range and ends one past its eight reflections, so a check of the
  // first number alone would let it through. It has one contribution for each of the reflections
  // 7, 8 and 9.
  g.NRef1 = 7;
  g.NRef2 = 9;
  g.Contribution = {0.5f, 0.3f, 0.2f};
  run.Read.PROFILE_INTENSITIES.Points = {g};
  EXPECT_TRUE(test::Stops([&] { Cost(); }));
}

// Two parameters and three ranks. SOLUC is indexed by parameter and rank, both from 1, and RF2
// holds the cost of each rank. The entries of ATOM_PARAMS are the value, the multiplier and the
// parameter number.
class Kept_List : public Search_Store {
 protected:
  void SetUp() override {
    Search_Store::SetUp();
    Put_Structure(Reference_Structures()[1]);
    // Parameters 1 (x of atom 1), 2 (y of atom 1, also x of atom 2 with multiplier 0.5).
    run.Model.RUN_ITEMS.Nre = 2;
    run.Lsq.ILI(1) = 1;
    run.Lsq.ILI(2) = 2;
    for (std::int32_t c : {1, 2}) {
      run.Lsq.NUMPAR(c) = 1;
      // The limits 0 and 1 are the ones the random draws have to keep.
      run.Lsq.VLIM1(c) = 0.0f;
      run.Lsq.VLIM2(c) = 1.0f;
    }
    run.Model.ATOM_PARAMS(1, 1) = {0.1f, 1.0f, 1};
    run.Model.ATOM_PARAMS(1, 2) = {0.2f, 1.0f, 2};
    run.Model.ATOM_PARAMS(2, 1) = {0.3f, 0.5f, 2};
    run.Model.RUN_ITEMS.Nsolu = 3;
    // The list is emptied after the number of ranks is set; the writer test relies on this when it
    // expects no file for rank 1.
    Reset_Kept_List(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, KEPT_EMPTY_MONTECARLO);
  }
  // The configuration is taken from the model, so x has to be set before the call. As only x of
  // atom 1 changes, SOLUC(1, rank) tells which stored configuration a rank holds.
  void Store_At(std::int32_t rank, float x, float value) {
    run.Model.ATOM_PARAMS(1, 1).Value = x;
    STORE_BEST_CONFIG(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, 1, rank, 1, 1, 0, 2, value, 0);
  }
  float Rf2(std::int32_t k) const { return run.Rigid_Bodies.Search.RF2[static_cast<std::size_t>(k - 1)]; }
  /// A folder of its own for the files of a search of 40 trials on reflections of
  /// intensities 1.0 to 1.4.
  fs::path Search_Folder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The stem of the output names: rank 1 is written to job.so1 in this folder. The caller
    // removes the folder at its end.
    CODEFIL(run.Model, run.Main, 0) = (dir / "job").string();
    for (std::int32_t r = Max_Reflections; r > Max_Reflections - run.Reflections.NREF_INT(1, 1); --r) {
      // The intensities repeat every five slots: slot 30 gets 1.0, slot 29 gets 1.4 and slot 28
      // gets 1.3.
      run.Reflections.FOBS(r, 1) = 1.0f + 0.1f * static_cast<float>(r % 5);
      run.Reflections.SIGM(r, 1) = 0.1f;
    }
    run.Model.PHASE_PARAMS(1, 1, 1).Value = 1.0f;
    run.Model.RUN_ITEMS.NCyclM = 40;
    return dir;
  }
  /// A search from the same start: the three configuration files it writes, and its
  /// messages in `messages` when asked for.
  std::string Search(const fs::path& dir, std::string* messages = nullptr) {
    // The search puts its best configuration and the scale that goes with it back into the
    // model: a second search starts again from the first one's start.
    run.Model.ATOM_PARAMS(1, 1).Value = 0.1f;
    run.Model.ATOM_PARAMS(1, 2).Value = 0.2f;
    run.Model.ATOM_PARAMS(2, 1).Value = 0.3f;
    run.Model.PHASE_PARAMS(1, 1, 1).Value = 1.0f;
    if (messages != nullptr) {
      *messages = test::Stop_With_Messages([&] { MONTECARLO_SEARCH(run, 1); }).Messages;
    } else {
      MONTECARLO_SEARCH(run, 1);
    }
    // A file that does not exist adds an empty text, so callers check that the result is not empty
    // before they compare two searches.
    std::string all;
    for (int k = 1; k <= 3; ++k) all += test::Text_Of(dir / ("job.so" + std::to_string(k)));
    return all;
  }
};

TEST_F(Kept_List, StoringMovesTheLowerRanksDown) {
  // After the four stores the costs are 5, 10, 20 with x = 0.4, 0.3, 0.2; the first one, 30 with x
  // = 0.1, has been pushed out.
  Store_At(1, 0.1f, 30.0f);
  Store_At(1, 0.2f, 20.0f);
  Store_At(1, 0.3f, 10.0f);
  Store_At(1, 0.4f, 5.0f);  // the former rank 3 falls off
  EXPECT_EQ(Rf2(1), 5.0f);
  EXPECT_EQ(Rf2(3), 20.0f);
  EXPECT_FLOAT_EQ(run.Lsq.SOLUC(1, 1), 0.4f);
  EXPECT_FLOAT_EQ(run.Lsq.SOLUC(1, 3), 0.2f);
  // The rank is taken as given and the list is not sorted: it now reads 5, 10, 7. Finding the
  // right rank is the caller's task.
  Store_At(3, 0.9f, 7.0f);  // the last rank: overwritten, nothing moves
  EXPECT_EQ(Rf2(2), 10.0f);
  EXPECT_FLOAT_EQ(run.Lsq.SOLUC(1, 3), 0.9f);
  // Ranks outside the list are refused: nothing changes.
  for (std::int32_t bad : {0, 4, -1, 11}) {
    Store_At(bad, 0.77f, 1.0f);
    EXPECT_EQ(Rf2(1), 5.0f) << bad;
    EXPECT_EQ(Rf2(3), 7.0f) << bad;
  }
}

TEST_F(Kept_List, MoreThanTenKeptRanksAreClampedWithAMessage) {
  run.Model.RUN_ITEMS.Nsolu = 12;
  const test::Stop_Type s = test::Stop_With_Messages([&] {
    EXPECT_EQ(Kept_Ranks(run.Model, run.Messages, run.Rigid_Bodies, true), NSOL);
    // Rank 10 is the last that can be stored although 12 were asked for. Rank 11 is refused even
    // with a lower cost, and the clamping tells a message without stopping the run.
    Store_At(10, 0.5f, 1.0f);
    Store_At(11, 0.6f, 0.5f);
  });
  EXPECT_FALSE(s.Stopped);
  EXPECT_NE(s.Messages.find("Nsolu = 12 is above the 10 configurations"), std::string::npos) << s.Messages;
  EXPECT_EQ(Rf2(10), 1.0f);
  EXPECT_FLOAT_EQ(run.Lsq.SOLUC(1, 10), 0.5f);
}

TEST_F(Kept_List, RestoreMovesLaterOccurrencesByTheirMultipliers) {
  run.Lsq.SOLUC(1, 1) = 0.45f;
  run.Lsq.SOLUC(2, 1) = 0.6f;
  RESTORE_BEST_CONFIG(run.Model, run.Lsq, 1, 1, 0, 2);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 1).Value, 0.45f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 2).Value, 0.6f);
  // The first occurrence takes the stored value, which moves parameter 2 from 0.2 to 0.6. The
  // later one moves by its multiplier times that shift, 0.5 * 0.4 = 0.2, from 0.3 to 0.5, and so
  // keeps its own offset.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, 1).Value, 0.3f + 0.5f * 0.4f);
}

TEST_F(Kept_List, DrawsAreWithinTheLimitsAndRepeatWithTheSeed) {
  std::array<std::int32_t, 8> seed{};
  seed.fill(4321);
  // Each call sets the seed again. The second one starts from the model the first one left, so
  // equal lists also show that the drawn values do not depend on the values before.
  auto draw = [&] {
    SET_RANDOM_SEED(seed);
    std::vector<float> v;
    for (int i = 0; i < 20; ++i) {
      DRAW_RANDOM_CONFIG(run.Model, run.Lsq, 1, 1, 0, 2);
      v.push_back(run.Model.ATOM_PARAMS(1, 1).Value);
      v.push_back(run.Model.ATOM_PARAMS(1, 2).Value);
      // The last value pushed is parameter 2, so these two checks are on y of atom 1; the upper
      // limit itself is excluded.
      EXPECT_GE(v.back(), 0.0f);
      EXPECT_LT(v.back(), 1.0f);
    }
    return v;
  };
  EXPECT_EQ(draw(), draw());
}

TEST_F(Kept_List, ListingHasNreOverEightPlusOnePairs) {
  for (std::int32_t nre : {2, 8, 16}) {
    run.Model.RUN_ITEMS.Nre = nre;
    // The fixture numbers only the first two parameters; the others need a number before they can
    // be listed.
    for (std::int32_t i = 3; i <= nre; ++i) run.Lsq.ILI(i) = i;
    const auto lines = Kept_Parameter_Lines(run.Model, run.Lsq, 1);
    // A pair is one line of parameter numbers and one of values, eight to a line. Two parameters
    // give 2 lines, eight give 4 and sixteen give 6; at a multiple of eight the last pair has
    // nothing left to show and is blank.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(2 * (nre / 8 + 1))) << nre;
    if (nre % 8 == 0) {
      EXPECT_EQ(lines.back(), "") << nre;
    }
  }
  run.Model.RUN_ITEMS.Nre = 2;
  run.Lsq.SOLUC(1, 1) = 0.25f;
  run.Lsq.SOLUC(2, 1) = -0.5f;
  // Each column is nine characters wide, so a value stands under its parameter number.
  EXPECT_EQ(Kept_Parameter_Lines(run.Model, run.Lsq, 1),
            (std::vector<std::string>{"        1        2", "   0.2500  -0.5000"}));
}

TEST_F(Kept_List, WriterRefusesMultipliersWithoutACodeWord) {
  run.Model.RUN_ITEMS.Nsolu = 1;
  run.Model.RUN_ITEMS.Cry = Run_Job::Montecarlo;
  const fs::path dir = fs::temp_directory_path() / ("ks_configs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  CODEFIL(run.Model, run.Main, 0) = (dir / "job").string();
  // A rank without a configuration has no file.
  WRITE_CONFIGS(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, run.Main, 1);
  EXPECT_FALSE(fs::exists(dir / "job.so1"));
  // A cost in RF2 makes rank 1 count as filled; without it the writer would pass over the rank and
  // the refusal below would not be reached.
  run.Rigid_Bodies.Search.RF2[0] = 12.5f;
  // Code holds the multiplier. A code word is ten times the parameter number plus the size of the
  // multiplier, with the multiplier's sign, so 12.5 on parameter 2 would give 32.5, which reads
  // back as 2.5 on parameter 3.
  run.Model.ATOM_PARAMS(2, 1).Code = -12.5f;
  EXPECT_TRUE(test::Stops([&] { WRITE_CONFIGS(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, run.Main, 1); }));
  EXPECT_FALSE(fs::exists(dir / "job.so1"));
  // A multiplier of -0.5 on parameter 23 is the code word -230.50.
  run.Model.ATOM_PARAMS(2, 1) = {0.3f, -0.5f, 23};
  // Config_Lines gives the text of the block without writing a file, so the code word can be
  // looked for directly: 23 * 10 + 0.5 with a minus sign.
  const auto lines = Config_Lines(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, 1, 1);
  bool found = false;
  for (const auto& l : lines) found = found || l.find("-230.50") != std::string::npos;
  EXPECT_TRUE(found);
  WRITE_CONFIGS(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, run.Main, 1);
  EXPECT_TRUE(fs::exists(dir / "job.so1"));
  // A refinement keeps no configuration: the row asks for none, and none is written.
  fs::remove(dir / "job.so1");
  run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
  WRITE_CONFIGS(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, run.Main, 1);
  EXPECT_FALSE(fs::exists(dir / "job.so1"));
  fs::remove_all(dir);
}

TEST_F(Kept_List, PhasesWithoutABlockLayoutWriteNoFile) {
  run.Model.RUN_ITEMS.Nsolu = 1;
  run.Model.RUN_ITEMS.Cry = Run_Job::Annealing;
  run.Rigid_Bodies.Search.RF2[0] = 12.5f;
  const fs::path dir = fs::temp_directory_path() / ("ks_configs_kinds_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  CODEFIL(run.Model, run.Main, 0) = (dir / "job").string();
  // Symmetry-mode and modulated phases would not read back in the generic atom layout: the
  // run stops before any file is written. The kinds with a layout write their file.
  struct Case {
    std::int32_t jbt;
    bool written;
  };
  for (const Case c : {Case{6, false}, Case{-6, false}, Case{7, false}, Case{0, true}}) {
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(c.jbt);
    // The file of an earlier case is removed first, so that its existence speaks for this case
    // alone.
    fs::remove(dir / "job.so1");
    if (c.written) {
      WRITE_CONFIGS(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, run.Main, 1);
    } else {
      EXPECT_TRUE(test::Stops([&] { WRITE_CONFIGS(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, run.Main, 1); })) << c.jbt;
    }
    EXPECT_EQ(fs::exists(dir / "job.so1"), c.written) << c.jbt;
  }
  fs::remove_all(dir);
}

TEST_F(Kept_List, SearchesWithOneSeedWriteTheSameFiles) {
  const fs::path dir = Search_Folder("ks_search_seed");
  run.Model.RUN_ITEMS.Seed_Random.fill(977);
  const std::string first = Search(dir);
  // Two empty texts would be equal as well, so the comparison below means something only if the
  // first search wrote files.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(Search(dir), first);
  // Ranks ascend, and the model ends at rank 1.
  EXPECT_LE(Rf2(1), Rf2(2));
  EXPECT_LE(Rf2(2), Rf2(3));
  // The search ends by putting the best configuration back into the model, not the last one tried.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 1).Value, run.Lsq.SOLUC(1, 1));
  fs::remove_all(dir);
}

TEST_F(Kept_List, ASearchSeededFromTheClockTellsItsSeed) {
  // The search's control-file line holds no seed: the one drawn from the clock is told, and
  // a search given that seed writes the same configurations again.
  const fs::path dir = Search_Folder("ks_search_clock");
  // A seed of zeros stands for none given and makes the search draw one from the clock.
  run.Model.RUN_ITEMS.Seed_Random.fill(0);
  std::string told;
  const std::string first = Search(dir, &told);
  const std::string lead = " => Random seed of the search (from the clock): ";
  const std::size_t at = told.find(lead);
  ASSERT_NE(at, std::string::npos) << told;
  std::istringstream words(told.substr(at + lead.size()));
  std::int32_t s0 = 0, s1 = 0;
  ASSERT_TRUE(words >> s0 >> s1);
  // With its first number other than zero, the told seed cannot be taken for a missing one when it
  // is given back.
  EXPECT_NE(s0, 0);
  // Two numbers are told and the other six are zero; these eight together must reproduce the
  // search.
  run.Model.RUN_ITEMS.Seed_Random = {s0, s1, 0, 0, 0, 0, 0, 0};
  std::string again;
  EXPECT_EQ(Search(dir, &again), first);
  // A given seed is not told again.
  EXPECT_EQ(again.find(lead), std::string::npos);
  fs::remove_all(dir);
}

TEST_F(Kept_List, GridSearchWithoutTrialsKeepsTheModel) {
  const fs::path dir = fs::temp_directory_path() / ("ks_search_grid_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  CODEFIL(run.Model, run.Main, 0) = (dir / "job").string();
  run.Model.RUN_ITEMS.Cry = Run_Job::Grid_Search;
  // No trial is made, so the kept list stays empty and there is no best configuration to restore
  // or to write.
  run.Model.RUN_ITEMS.NCyclM = 0;
  run.Lsq.SOLUC(1, 1) = 0.9f;  // left from before: not put into the model
  run.Model.ATOM_PARAMS(1, 1).Value = 0.1f;
  MONTECARLO_SEARCH(run, 1);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 1).Value, 0.1f);
  EXPECT_FALSE(fs::exists(dir / "job.so1"));
  // Num_Ref 0 became the phase's number of reflections.
  EXPECT_EQ(run.Model.RUN_ITEMS.Num_Ref, run.Reflections.NREF_INT(1, 1));
  fs::remove_all(dir);
}

TEST_F(Kept_List, DomainCommandsTakeTheCurrentPopulations) {
  Phase_Data_Type& ph = run.Model.Phase_Data_Set(1);
  ph.Items.N_Commands = 3;
  // The two domain commands differ in case and in the blank before the colon. Both must be
  // recognised, and the text up to the colon comes back as it was typed; only the numbers after it
  // are replaced.
  ph.Commands[0] = "magdom x,y,z : 0.5 0.0";
  ph.Commands[1] = "MAGDOM -x,-y,z: 0.5 0.0";
  ph.Commands[2] = "VARY xyz";
  ph.Items.Magdom_Set = 1;
  Magdom_Record_Type& d = run.Model.MAGDOM_PARAMS(1);
  d = Magdom_Record_Type{};
  d.N_Domains = 2;
  d.Population[0] = {0.6f, 0.4f};
  d.Number[0] = {3.0f, 0.0f};
  // A code word again: 31 is parameter 3 with multiplier 1. The second domain has code 0 and is
  // written as 0.00.
  d.Code[0] = {31.0f, 0.0f};
  run.Rigid_Bodies.Search.RF2[0] = 1.0f;
  const auto lines = Config_Lines(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, 1, 1);
  auto at = std::find(lines.begin(), lines.end(), "COMMANDS");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(orvl::Trim_Text(at[1]), "magdom x,y,z :   0.60000   31.00");
  EXPECT_EQ(at[1].size(), 132u);
  EXPECT_EQ(orvl::Trim_Text(at[2]), "MAGDOM -x,-y,z:   0.40000    0.00");
  // A command that is not about domains passes through unchanged and keeps its place.
  EXPECT_EQ(orvl::Trim_Text(at[3]), "VARY xyz");
  EXPECT_EQ(at[4], "END COMMANDS");
  // The phase line gives the reflection-list switch as 0; the header carries the rank's RF2.
  EXPECT_EQ(lines[1], "!  Data for PHASE number:   1  ==> Current R_Bragg:     1.00");
  auto phase_line = std::find(lines.begin(), lines.end(), "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
  ASSERT_NE(phase_line, lines.end());
  EXPECT_EQ(phase_line[1], "   2   0   0 0.0 0.0 0.0   0   0   0   0   0        0.00   0   0   0");
}

/// The phases of a control file read in a scratch folder, for the configuration files of
/// their kinds.
class Read_Configs : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  fs::path old_cwd, dir;
  // The control file and its data are opened by names without a folder, so the working directory
  // is moved to the scratch folder and the old one kept for TearDown.
  void SetUp() override {
    old_cwd = fs::current_path();
    dir = fs::temp_directory_path() / ("ks_read_configs_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void Read_Control_File(const fs::path& pcr) {
    fs::copy_file(pcr, "job.pcr");
    std::ofstream("job.dat") << "data\n";
    run.Model.JOB_CODE = "job";
    // Without this the reading could wait for an answer at the console.
    run.Read.CONSOLE_PROMPT = false;
    // The control file is read through unit 1, so it has to be open before READ_CONTROL_FILE and
    // is closed after it.
    ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    READ_CONTROL_FILE(run);
    orvl::Close_Unit(1);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  }
  void TearDown() override {
    // The order matters: the units are closed before their files go, and the working directory is
    // left before it is removed.
    orvl::Close_All_Units();
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
};

TEST_F(Read_Configs, RigidBodyAtomsAreThoseOfTheControlFileWriter) {
  Read_Control_File(fs::path(ORVL_TEST_DATA) / "rbg_spherical.pcr");
  run.Rigid_Bodies.Search.RF2[0] = 3.5f;
  run.Model.RUN_ITEMS.Nsolu = 1;
  Pcr_Lines_Type out;
  Phase_Writing_Context_Type c;
  c.Unit = &out;
  c.Phase = 1;
  c.Nat = run.Model.NATM(1);
  // The expected lines come from the writer of the control file itself and not from fixed text, so
  // a change of the layout has to reach both outputs alike.
  WRITE_ATOMS_RIGID(run.Limits, run.Model, run.Lsq, run.Writer, c);
  const std::vector<std::string> lines = Config_Lines(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, 1, 1);
  ASSERT_GE(lines.size(), out.Lines.size());
  // The atoms close the block, so they are compared from its end; the size check before keeps the
  // iterator inside the list.
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(out.Lines.size()), lines.end()), out.Lines);
  EXPECT_EQ(lines[1], "!  Data for PHASE number:   1  ==> Current R_Bragg:     3.50");
}

TEST_F(Read_Configs, OperatorsGivenWithMagneticMatricesAreThoseOfTheControlFileWriter) {
  Read_Control_File(fs::path(ORVL_SOURCE_DIR) / "refinement/control_file/tests/data/magnetic_soft.pcr");
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items.Isy = Symmetry_Input::Operators;
  d.Items.Ireps = 1;
  for (auto& matrices : d.Operator_Matrices[0]) matrices[0].I = 1;  // the identity, but
  d.Operator_Matrices[0][0][0].I = -3;  // -(-x,y,-z)
  // The first index separates the signed rotation number (0) from its phase (1), the second counts
  // the operators. Only the first operator departs from the identity.
  d.Operator_Matrices[1][0][0].R = 0.5f;
  run.Rigid_Bodies.Search.RF2[0] = 2.0f;
  run.Model.RUN_ITEMS.Nsolu = 1;
  Pcr_Lines_Type block;
  Write_Symmetry_Block(run.Model, block, 1);
  ASSERT_TRUE(block.Refusal.empty());
  const std::vector<std::string> lines = Config_Lines(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, 1, 1);
  auto at = std::find(lines.begin(), lines.end(), "!Nsym Cen Laue MagMat");
  ASSERT_NE(at, lines.end());
  ASSERT_LE(block.Lines.size(), static_cast<std::size_t>(lines.end() - at));
  // The symmetry block is found by its heading and compared over its whole length, after a check
  // that enough lines follow.
  EXPECT_EQ(std::vector<std::string>(at, at + static_cast<std::ptrdiff_t>(block.Lines.size())), block.Lines);
  // Each operator is followed by its matrix: the signed reference rotation with its phase.
  auto head = std::find(lines.begin(), lines.end(), "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
  ASSERT_NE(head, lines.end());
  // Rotation 3, (-x,y,-z), has the diagonal -1, 1, -1; the minus sign of its number turns this
  // into 1, -1, 1, and the phase 0.5 ends the line.
  EXPECT_EQ(head[2], "   1   0   0   0  -1   0   0   0   1    0.500000");
  // Each operator takes two lines after the heading, itself and its matrix, so the last matrix is
  // at 2 * Nsym and the heading of the atoms comes right after it.
  EXPECT_EQ(head[2 * d.Items.Nsym + 1].substr(0, 7), "!Atom  ");
}

}  // namespace
}  // namespace ks
