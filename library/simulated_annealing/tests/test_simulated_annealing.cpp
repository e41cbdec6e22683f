// Tests of the annealing engine: the conditions reader, the state vectors and their checks,
// the boundary rule, the listings, the local optimisation and the three drivers on analytic
// functions with known minima.
#include "library/simulated_annealing/simulated_annealing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <numeric>
#include <cstdlib>
#include <sstream>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// Line n of the text ends up at index n - 1, with its newline dropped and blank lines kept. A
// newline at the very end adds no empty last line, so the line numbers in the reader's messages
// can be counted straight from the literals below.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// For a text that is empty or all blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so
// the result is empty rather than an exception. Leading blanks stay.
std::string Trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

TEST(SimAnnConditions, ReadsTheBlockWithItsDefaults) {
  SimAnn_Conditions_Type c;
  // The block starts at SIM_ANN, after a title line that is skipped, and the instructions are
  // written in mixed case. The five values of algor_t fill nalgor, num_conf, nm_cycl, num_therm
  // and accept in that order.
  Read_SimAnn_Cond(Lines("Title\nSIM_ANN\ncostnam  My cost   ! comment\n"
                         "TemParM 3.0 0.85 40\nalgor_t 1 3 20 2 0.5\nSEEDVAL 123\nthresho   7.5\n"
                         "initcon  random\n"),
                   c);
  ASSERT_FALSE(SAnn_Error()) << SAnn_Error_Text();
  // The text after the exclamation mark and the blanks around the name are gone, while the name
  // keeps its inner blank and its capitals.
  EXPECT_EQ(c.cost_function_name, "My cost");
  EXPECT_FLOAT_EQ(c.T_ini, 3.0f);
  EXPECT_FLOAT_EQ(c.anneal, 0.85f);
  EXPECT_EQ(c.num_temps, 40);
  EXPECT_EQ(c.nalgor, 1);
  EXPECT_EQ(c.num_conf, 3);
  EXPECT_EQ(c.nm_cycl, 20);
  EXPECT_EQ(c.num_therm, 2);
  EXPECT_FLOAT_EQ(c.accept, 0.5f);
  EXPECT_EQ(c.seed, 123);
  EXPECT_FLOAT_EQ(c.threshold, 7.5f);
  EXPECT_EQ(c.initconfig, 0);
}

TEST(SimAnnConditions, ThresholdAndInitialConfigurationFields) {
  struct Case {
    std::string line;
    float threshold;
    int32_t initconfig;
  };
  // The column rule explains the first row: in "THRESHO 5.0" the 5 stands in column 9, so only
  // ".0" is read and the threshold is 0. The keyword alone gives 25, whereas a block without the
  // keyword, as in the INITCON rows, leaves 0.
  const Case cases[] = {
      {"THRESHO 5.0", 0.0f, 0},      // value begins in column 9: only column 10 on is read
      {"THRESHO   5.0", 5.0f, 0},    // from column 11 on
      {"THRESHO", 25.0f, 0},         // nothing to read
      {"INITCON Random", 0.0f, 0},   // any case of RAN keeps the random start
      {"INITCON ran", 0.0f, 0},
      {"INITCON given", 0.0f, 1},
      {"INITCON", 0.0f, 1},
  };
  for (const Case& k : cases) {
    // A new record for each row keeps a threshold or start code set by one row from passing the
    // check of the next.
    SimAnn_Conditions_Type c;
    Read_SimAnn_Cond(Lines("SIM_ANN\nTEMPARM 1 0.9 2\nALGOR_T 0 1 5 0 0.1\n" + k.line + "\n"), c);
    EXPECT_FALSE(SAnn_Error()) << k.line;
    EXPECT_FLOAT_EQ(c.threshold, k.threshold) << k.line;
    EXPECT_EQ(c.initconfig, k.initconfig) << k.line;
  }
  // A value written that is no number is refused, naming the instruction, the word and the
  // line, never read as the default.
  const std::pair<std::string, std::string> refused[] = {
      {"THRESHO   abc", "THRESHO abc"}, {"THRESHO   5.0x", "THRESHO 5.0x"}, {"THRESHO   0.9.0", "THRESHO 0.9.0"},
      {"SEEDVAL 12x", "SEEDVAL 12x"}};
  for (const auto& [line, said] : refused) {
    // The error flag outlives a call. Without this reset, the refusal of the previous row could
    // satisfy the check for this one.
    Clear_SAnn_Error();
    SimAnn_Conditions_Type c;
    Read_SimAnn_Cond(Lines("SIM_ANN\nTEMPARM 1 0.9 2\nALGOR_T 0 1 5 0 0.1\n" + line + "\n"), c);
    EXPECT_TRUE(SAnn_Error()) << line;
    EXPECT_EQ(Trim_Text(SAnn_Error_Text()), " => " + said + " is not a number at line 4");
  }
}

TEST(SimAnnConditions, MissingAndIncompleteBlocksNameTheirLines) {
  SimAnn_Conditions_Type c;
  // The block marker, unlike the instructions inside it, must be in upper case and start in column
  // 1: neither "sim_ann" nor the marker with a blank before it opens a block.
  Read_SimAnn_Cond(Lines("sim_ann\nTEMPARM 1 0.9 2\nALGOR_T 0 1 5 0 0.1\n"), c);
  EXPECT_TRUE(SAnn_Error());
  EXPECT_EQ(SAnn_Error_Text(), " => No Simulated Annealing conditions in input file ");
  Read_SimAnn_Cond(Lines(" SIM_ANN\nTEMPARM 1 0.9 2\nALGOR_T 0 1 5 0 0.1\n"), c);
  EXPECT_TRUE(SAnn_Error());

  Read_SimAnn_Cond(Lines("SIM_ANN\nTEMPARM 1 0.9 2\n"), c);
  EXPECT_TRUE(SAnn_Error());
  EXPECT_NE(SAnn_Error_Text().find("Algor_T  nalgor  num_conf  nm_cycl   num_therm  accept)"), std::string::npos);
  Read_SimAnn_Cond(Lines("SIM_ANN\nALGOR_T 0 1 5 0 0.1\n"), c);
  EXPECT_TRUE(SAnn_Error());
  EXPECT_NE(SAnn_Error_Text().find("TemParM T_ini anneal num_temps)"), std::string::npos);
  // A TEMPARM line with two values ends the examination: the ALGOR_T line after it is not read.
  Read_SimAnn_Cond(Lines("SIM_ANN\nTEMPARM 1 0.9\nALGOR_T 0 1 5 0 0.1\n"), c);
  EXPECT_TRUE(SAnn_Error());
  EXPECT_NE(SAnn_Error_Text().find("TemParM"), std::string::npos);
  // The skipped ALGOR_T line carries 5 as its third value. A 0 here shows that it was not read and
  // also that the record, shared by all reads of this test, keeps nothing from an earlier one.
  EXPECT_EQ(c.nm_cycl, 0);
}

// Builds a vector of npar parameters with hard limits (code 0), step 0.1 and a start halfway
// between the limits. The names are left empty, so that Check_SimAnn_StateV has to supply the
// Par_n defaults.
SimAnn_StateV_Type Vector(int32_t npar, float low = 0.0f, float high = 1.0f) {
  std::vector<int32_t> bc(static_cast<std::size_t>(npar), 0);
  std::vector<float> lim, val(static_cast<std::size_t>(npar), 0.5f * (low + high));
  // The limits array is grouped by parameter as low, high, step, so it must hold 3 * npar values.
  for (int32_t i = 0; i < npar; ++i) lim.insert(lim.end(), {low, high, 0.1f});
  std::vector<std::string> names(static_cast<std::size_t>(npar));
  SimAnn_StateV_Type st;
  Set_SimAnn_StateV(npar, bc, lim, names, val, st);
  return st;
}

TEST(SimAnnStateVector, CapacityNamesAndCodes) {
  Clear_SAnn_Error();
  SimAnn_StateV_Type st = Vector(SAnn_Max_Par);
  EXPECT_FALSE(SAnn_Error());
  EXPECT_EQ(st.npar, SAnn_Max_Par);
  // One parameter above the capacity. All arrays really have 1025 entries, so the count is the
  // only thing to refuse.
  std::vector<int32_t> bc(1025, 0);
  std::vector<float> lim(3 * 1025, 0.0f), val(1025, 0.0f);
  std::vector<std::string> names(1025);
  Set_SimAnn_StateV(1025, bc, lim, names, val, st);
  EXPECT_TRUE(SAnn_Error());
  EXPECT_EQ(SAnn_Error_Text(), " => Too many parameters! Simulated Anneling module limited to 1024 parameters");
  EXPECT_EQ(st.npar, SAnn_Max_Par);  // unchanged

  SimAnn_Conditions_Type c;
  // The check refuses a cycle count of 1, so a usable value has to be set before the vector itself
  // can be examined.
  c.nm_cycl = 5;
  Check_SimAnn_StateV(c, st);
  ASSERT_FALSE(SAnn_Error()) << SAnn_Error_Text();
  // Default names count from 1 while the array counts from 0, hence index 6 for Par_7.
  EXPECT_EQ(Trimmed(st.par_name[6]), "Par_7");
  EXPECT_EQ(Trimmed(st.par_name[998]), "Par_999");
  EXPECT_EQ(Trimmed(st.par_name[999]), "Par_1000");  // enough digits from 1000 on
  EXPECT_EQ(Trimmed(st.par_name[1023]), "Par_1024");

  std::vector<std::string> given = {"x(Fe)"};
  // The lower and upper limits are equal, which leaves the parameter a range of zero.
  std::vector<float> lim1 = {0.3f, 0.3f, 0.1f}, val1 = {0.3f};
  std::vector<int32_t> bc1 = {0};
  Set_SimAnn_StateV(1, bc1, lim1, given, val1, st);
  // A given name is set to the right in a field of 15 characters, here ten blanks and five
  // letters. The default names above start at the left, so trimming their trailing blanks is
  // enough.
  EXPECT_EQ(st.par_name[0], "          x(Fe)");
  Check_SimAnn_StateV(c, st);
  EXPECT_EQ(st.code[0], 0);  // no range: never moved
}

TEST(SimAnnStateVector, ChecksRefuseWhatTheDriversCannotRun) {
  struct Case {
    int32_t npar, nm_cycl, num_therm;
    const char* message_part;
  };
  // The last two rows mark the boundary for num_therm: it must stay below nm_cycl, so 5 of 5 is
  // already refused. The accepted case further down uses 4 of 5.
  const Case cases[] = {
      {0, 5, 0, "Zero parameters"},
      {-3, 5, 0, "Negative number of parameters"},
      {2, 1, 0, "Too small value for the number of MCcycles/Temp"},
      {2, 5, 5, "NUM_THERM"},
      {2, 5, 7, "NUM_THERM"},
  };
  for (const Case& k : cases) {
    SimAnn_StateV_Type st = Vector(2);
    // The vector is built validly for two parameters and only its count is overwritten, so the
    // refusal can come from the count alone.
    st.npar = k.npar;
    SimAnn_Conditions_Type c;
    c.nm_cycl = k.nm_cycl;
    c.num_therm = k.num_therm;
    Check_SimAnn_StateV(c, st);
    EXPECT_TRUE(SAnn_Error()) << k.message_part;
    EXPECT_NE(SAnn_Error_Text().find(k.message_part), std::string::npos) << SAnn_Error_Text();
  }
  SimAnn_StateV_Type st = Vector(2);
  SimAnn_Conditions_Type c;
  c.nm_cycl = 5;
  c.num_therm = 4;
  // Unlike the values above, these are repaired in the caller's record instead of refused: a
  // temperature of -1 becomes 5, an annealing factor of 0 becomes 0.9, no temperatures become 1
  // and a blank name gets a default.
  c.T_ini = -1.0f;
  c.anneal = 0.0f;
  c.num_temps = 0;
  c.cost_function_name = "  ";
  Check_SimAnn_StateV(c, st);
  EXPECT_FALSE(SAnn_Error());
  EXPECT_FLOAT_EQ(c.T_ini, 5.0f);
  EXPECT_FLOAT_EQ(c.anneal, 0.9f);
  EXPECT_EQ(c.num_temps, 1);
  EXPECT_EQ(c.cost_function_name, "Unnamed Cost_function");
}

TEST(SimAnnStateVector, MultiStateRefusesMoreThanItsConfigurations) {
  std::vector<int32_t> bc = {0};
  std::vector<float> lim = {0.0f, 1.0f, 0.2f}, val = {0.5f};
  std::vector<std::string> names = {"a"};
  SimAnn_MStateV_Type st;
  // The limit is 30 configurations. The refused call leaves the new vector with nconf at 0, and
  // the same call with 30 then succeeds.
  Set_SimAnn_MStateV(1, 31, bc, lim, names, val, st);
  EXPECT_TRUE(SAnn_Error());
  EXPECT_EQ(st.nconf, 0);
  Set_SimAnn_MStateV(1, 30, bc, lim, names, val, st);
  EXPECT_EQ(st.nconf, 30);
  // SAnn_Index takes the parameter and configuration numbers from 1. Looking at the last
  // configuration shows that the one start value and step given were copied as far as number 30.
  EXPECT_FLOAT_EQ(st.value[SAnn_Index(1, 30)], 0.5f);
  EXPECT_FLOAT_EQ(st.step[SAnn_Index(1, 30)], 0.2f);
  SimAnn_Conditions_Type c;
  c.nm_cycl = 4;
  // The number of configurations stands both in the conditions and in the vector. Asking for 31
  // when the vector holds 30 is an error, so tests that change one must keep the other in step.
  c.num_conf = 31;
  Check_SimAnn_MStateV(c, st);
  EXPECT_TRUE(SAnn_Error());
  c.num_conf = 30;
  Check_SimAnn_MStateV(c, st);
  EXPECT_FALSE(SAnn_Error()) << SAnn_Error_Text();
}

TEST(SimAnnBounds, HardAndPeriodicLimits) {
  std::vector<float> x = {-0.3f, 1.2f, -1.5f, -0.3f, 1.2f, 0.4f};
  std::vector<float> low(6, 0.0f), high(6, 1.0f);
  // The first three entries are periodic and the last three hard. A periodic value moves by one
  // period at most: -0.3 gives 0.7 and 1.2 gives 0.2, but -1.5 gives -0.5, still below the lower
  // limit. A hard value stops at the limit it crossed, and 0.4 is left alone.
  std::vector<int32_t> bc = {1, 1, 1, 0, 0, 0};
  SAnn_Apply_Bounds(6, x, low, high, bc);
  const float want[] = {0.7f, 0.2f, -0.5f, 0.0f, 1.0f, 0.4f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(x[i], want[i], 1e-6f) << i;
}

TEST(SimAnnSeed, SameSeedSameSequence) {
  const int32_t s[1] = {77};
  SAnn_Init_Seed(s);
  std::vector<float> a(5), b(5);
  for (float& v : a) v = SAnn_Random();
  SAnn_Init_Seed(s);
  for (float& v : b) v = SAnn_Random();
  // The comparison is exact, without a tolerance, because the same seed must reproduce each number
  // bit for bit. The range checked next is half open: 0 may occur, 1 may not.
  EXPECT_EQ(a, b);
  for (float v : a) EXPECT_TRUE(v >= 0.0f && v < 1.0f);
}

TEST(SimAnnLocalOpt, StopsAtAMinimumAfterSevenHalvings) {
  int32_t calls = 0;
  SAnn_Cost_Funct bowl = [&](std::span<const float> v, float& f) {
    ++calls;
    f = v[0] * v[0] + v[1] * v[1];
  };
  // The start is already the minimum, so no trial step can lower the cost and the search can only
  // shrink its step until it gives up.
  std::vector<float> x = {0.0f, 0.0f}, low = {-1, -1}, high = {1, 1};
  std::vector<int32_t> bc = {0, 0};
  // This is deliberately not the cost at x, which is 0. The result of 0 shows that the value
  // passed in is not kept.
  float f = 99.0f;
  SAnn_Local_Opt(bowl, 2, x, f, low, high, bc);
  // The count equals 1 + 7 * 4: one evaluation of the start, then two directions for each of two
  // parameters at seven step sizes. A change to the number of halvings or to the trial order
  // changes it.
  EXPECT_EQ(calls, 29);
  EXPECT_FLOAT_EQ(f, 0.0f);
}

TEST(SimAnnLocalOpt, DescendsIntoAValleyWithinHardLimits) {
  SAnn_Cost_Funct valley = [](std::span<const float> v, float& f) {
    f = (v[0] - 0.3f) * (v[0] - 0.3f) + 4.0f * (v[1] + 0.2f) * (v[1] + 0.2f) + (v[2] - 2.0f) * (v[2] - 2.0f);
  };
  std::vector<float> x = {0.0f, 0.0f, 0.5f}, low = {-1, -1, -1}, high = {1, 1, 1};
  std::vector<int32_t> bc = {0, 0, 0};
  float f = 0.0f;
  SAnn_Local_Opt(valley, 3, x, f, low, high, bc);
  EXPECT_NEAR(x[0], 0.3f, 2e-3f);
  EXPECT_NEAR(x[1], -0.2f, 2e-3f);
  EXPECT_FLOAT_EQ(x[2], 1.0f);  // the minimum lies beyond the upper limit
  // The third parameter is held at 1 while its minimum lies at 2, so (1 - 2)^2 = 1 remains after
  // the other two terms have vanished.
  EXPECT_NEAR(f, 1.0f, 1e-4f);
}

// Corana's function: many flat-bottomed minima on a grid of 0.2, the global minimum 0 for
// every |x_i| < 0.05.
float Corana(std::span<const float> x) {
  // The weights differ by a factor of up to 1000, so the same move costs very different amounts in
  // different parameters.
  const double d[4] = {1.0, 1000.0, 10.0, 100.0};
  double f = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double xi = x[static_cast<std::size_t>(i)];
    // z is the grid point nearest to xi, with the sign of xi. For xi = 0.43, 2.15 + 0.49999 is cut
    // to 2 and z is 0.4; the distance 0.03 is inside the flat bottom, so the term is 0.15 * 0.35^2
    // * d = 0.018375 d. For xi = 0.03, z is 0 and the term vanishes.
    const double z = 0.2 * std::floor(std::fabs(xi / 0.2) + 0.49999) * (xi < 0 ? -1.0 : 1.0);
    if (std::fabs(xi - z) < 0.05)
      f += 0.15 * (z - 0.05 * (z < 0 ? -1.0 : (z > 0 ? 1.0 : 0.0))) * (z - 0.05 * (z < 0 ? -1.0 : (z > 0 ? 1.0 : 0.0))) * d[i];
    else
      f += d[i] * xi * xi;
  }
  return static_cast<float>(f);
}

// Rastrigin's function in two dimensions: minimum 0 at the origin among a lattice of minima.
float Rastrigin(std::span<const float> x) {
  // The constant is 10 for each dimension and cancels the two cosines at the origin: 20 - 10 - 10
  // = 0. At (1, 0) the value is 1, which is how close a neighbouring minimum comes to the best
  // one.
  double f = 20.0;
  for (int i = 0; i < 2; ++i) {
    const double xi = x[static_cast<std::size_t>(i)];
    f += xi * xi - 10.0 * std::cos(2.0 * M_PI * xi);
  }
  return static_cast<float>(f);
}

// Wraps a test function so that a test can see afterwards how often a driver called it and whether
// any parameter ever left its limits. Once set, outside stays set.
struct Probe {
  std::function<float(std::span<const float>)> f;
  int32_t npar;
  float low, high;
  bool outside = false;
  int64_t calls = 0;
  // The returned function holds a pointer to this Probe, so the Probe must stay alive and in place
  // while a driver runs. Repeated calls of Cost feed the same counters.
  SAnn_Cost_Funct Cost() {
    return [this](std::span<const float> v, float& c) {
      ++calls;
      for (int32_t i = 0; i < npar; ++i)
        if (v[static_cast<std::size_t>(i)] < low || v[static_cast<std::size_t>(i)] > high) outside = true;
      c = f(v);
    };
  }
};

class SimAnnDrivers : public ::testing::Test {
 protected:
  void SetUp() override {
    // One listing per test: ctest runs the tests of this fixture side by side.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    listing_ = (std::filesystem::temp_directory_path() /
                ("test_simann_" + std::string(info->name()) + "_" + std::to_string(::getpid()) + ".out"))
                   .string();
    // If the unit cannot be opened, the fatal assertion keeps the test body from running, but
    // TearDown is still called.
    unit_ = Find_Free_Unit_Number();
    ASSERT_EQ(Open_Unit(unit_, listing_, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  }
  void TearDown() override {
    Close_Unit(unit_);
    // Setting KEEP_LISTING to any value, even an empty one, leaves the listing on disk for
    // inspection.
    if (!std::getenv("KEEP_LISTING")) std::filesystem::remove(listing_);
  }
  std::string Listing() {
    // The unit is still open for writing, so buffered lines must reach the file before a second
    // stream reads it.
    Flush_Unit(unit_);
    std::ifstream in(listing_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Shared settings for the driver tests. Since num_therm is 2, nm_cycl must be at least 3 to pass
  // the checks. Algorithm, number of configurations and threshold keep the record's defaults
  // unless a test sets them.
  static SimAnn_Conditions_Type Conditions(int32_t num_temps, int32_t nm_cycl, int32_t seed) {
    SimAnn_Conditions_Type c;
    c.T_ini = 10.0f;
    c.anneal = 0.85f;
    c.num_temps = num_temps;
    c.nm_cycl = nm_cycl;
    c.num_therm = 2;
    c.accept = 0.01f;
    c.seed = seed;
    c.cost_function_name = "analytic";
    return c;
  }
  std::string listing_;
  int unit_ = -1;
};

TEST_F(SimAnnDrivers, ConventionalDriverFindsCoranasMinimum) {
  Probe p{Corana, 4, -2.0f, 2.0f};
  SimAnn_StateV_Type st = Vector(4, -2.0f, 2.0f);
  SimAnn_Conditions_Type c = Conditions(80, 20, 4711);
  int32_t views = 0;
  // The empty optional stands for the log file name, so no log is asked for, and the last argument
  // is a callback that receives the configurations during the run.
  Simanneal_Gen(p.Cost(), c, st, unit_, std::nullopt, [&](std::span<const float>, float) { ++views; });
  ASSERT_FALSE(SAnn_Error()) << SAnn_Error_Text();
  EXPECT_FALSE(p.outside);
  // This bound excludes all the other minima. Leaving the flat bottom in the parameter of weight 1
  // costs at least 0.05^2 = 0.0025, and the next minimum at 0.2 costs 0.15 * 0.15^2 = 0.003375,
  // both above 0.001.
  EXPECT_LT(st.cost, 1e-3f);
  for (int i = 0; i < 4; ++i) EXPECT_LT(std::fabs(st.best_conf[static_cast<std::size_t>(i)]), 0.05f) << i;
  EXPECT_GT(views, 0);
  const std::string out = Listing();
  EXPECT_NE(out.find(" ---- Simulated Annealing to minimize General Cost Functions ----"), std::string::npos);
  EXPECT_NE(out.find(" -> Best Solution Cost (before eventual local optimization)="), std::string::npos);
  EXPECT_NE(out.find(" => NT:   1 Temp:  10.000"), std::string::npos);
}

TEST_F(SimAnnDrivers, ConventionalDriverIsReproducibleWithItsSeed) {
  // Each run has its own Probe, so that the call counts can be compared. Equal counts and bitwise
  // equal best configurations both depend on the driver seeding the generator from the conditions
  // at its start.
  Probe p1{Rastrigin, 2, -5.12f, 5.12f}, p2{Rastrigin, 2, -5.12f, 5.12f};
  SimAnn_StateV_Type a = Vector(2, -5.12f, 5.12f), b = a;
  SimAnn_Conditions_Type c1 = Conditions(30, 10, 99), c2 = c1;
  Simanneal_Gen(p1.Cost(), c1, a, unit_);
  Simanneal_Gen(p2.Cost(), c2, b, unit_);
  EXPECT_EQ(a.best_conf, b.best_conf);
  EXPECT_EQ(p1.calls, p2.calls);
}

TEST_F(SimAnnDrivers, ThresholdStartsTheLocalOptimisationAndTheLabelSaysSo) {
  Probe p{[](std::span<const float> v) { return (v[0] - 0.3f) * (v[0] - 0.3f) + (v[1] + 0.7f) * (v[1] + 0.7f); },
          2, -2.0f, 2.0f};
  SimAnn_StateV_Type st = Vector(2, -2.0f, 2.0f);
  SimAnn_Conditions_Type c = Conditions(60, 10, 5);
  c.threshold = 0.05f;
  Simanneal_Gen(p.Cost(), c, st, unit_);
  // A cost below 1e-6 already means that each parameter is within 1e-3 of its minimum, the
  // tolerance used in the next two checks.
  EXPECT_LT(st.cost, 1e-6f);
  EXPECT_NEAR(st.best_conf[0], 0.3f, 1e-3f);
  EXPECT_NEAR(st.best_conf[1], -0.7f, 1e-3f);
  // After the local optimisation the current configuration must be the best one, not the last one
  // visited by the annealing.
  EXPECT_EQ(st.value, st.best_conf);
  const std::string out = Listing();
  EXPECT_NE(out.find(" => Local Optimization of the best configuration because <Cost> = "), std::string::npos);
  EXPECT_NE(out.find(" -> Best Solution Cost (after local optimization)="), std::string::npos);
}

TEST_F(SimAnnDrivers, ConstantStepsWithPeriodicLimits) {
  // A periodic parameter: the minimum of cos-shaped cost sits at the wrap point 0 = 1.
  SAnn_Cost_Funct ring = [](std::span<const float> v, float& f) {
    f = 1.0f - std::cos(2.0f * static_cast<float>(M_PI) * v[0]);
  };
  std::vector<int32_t> bc = {1};
  // The start of 0.5 is the worst point of the ring, with a cost of 1 - cos(pi) = 2. The minimum
  // can be reached from either end, so the test looks at the cost and not at the phase.
  std::vector<float> lim = {0.0f, 1.0f, 0.1f}, val = {0.5f};
  std::vector<std::string> names = {"phase"};
  SimAnn_StateV_Type st;
  Set_SimAnn_StateV(1, bc, lim, names, val, st);
  SimAnn_Conditions_Type c = Conditions(25, 20, 3);
  c.nalgor = 2;
  Simanneal_Gen(ring, c, st, unit_);
  // The bound corresponds to a distance of about 0.007 from the wrap point.
  EXPECT_LT(st.cost, 1e-3f);
  EXPECT_FLOAT_EQ(st.step[0], 0.1f);  // constant steps never change
}

// The counterpart of Vector for several configurations: hard limits, step 0.1, empty names and the
// same midpoint as the start of each configuration.
SimAnn_MStateV_Type Multi(int32_t npar, int32_t nconf, float low, float high) {
  std::vector<int32_t> bc(static_cast<std::size_t>(npar), 0);
  std::vector<float> lim, val(static_cast<std::size_t>(npar), 0.5f * (low + high));
  for (int32_t i = 0; i < npar; ++i) lim.insert(lim.end(), {low, high, 0.1f});
  std::vector<std::string> names(static_cast<std::size_t>(npar));
  SimAnn_MStateV_Type st;
  Set_SimAnn_MStateV(npar, nconf, bc, lim, names, val, st);
  return st;
}

TEST_F(SimAnnDrivers, MultiConfigurationDriverFindsCoranasMinimum) {
  Probe p{Corana, 4, -2.0f, 2.0f};
  SimAnn_MStateV_Type st = Multi(4, 4, -2.0f, 2.0f);
  SimAnn_Conditions_Type c = Conditions(100, 30, 2024);
  c.num_conf = 4;
  SimAnneal_MultiConf(p.Cost(), c, st, unit_);
  ASSERT_FALSE(SAnn_Error()) << SAnn_Error_Text();
  EXPECT_FALSE(p.outside);
  for (int i = 0; i < 4; ++i) EXPECT_LT(std::fabs(st.best_conf[static_cast<std::size_t>(i)]), 0.05f) << i;
  // The cost is computed anew from best_conf, which ties the reported configuration to its value
  // independently of the driver's own bookkeeping.
  EXPECT_LT(Corana(st.best_conf), 1e-3f);
  const std::string out = Listing();
  EXPECT_NE(out.find(" ---- MultiConfiguration Simulated Annealing to minimize General Cost Functions ----"),
            std::string::npos);
  EXPECT_NE(out.find("  => New Temp: 10.00000  NT:     1"), std::string::npos);
}

TEST_F(SimAnnDrivers, MultiConfigurationDriverWithLocalOptimisation) {
  Probe p{Corana, 4, -2.0f, 2.0f};
  SimAnn_MStateV_Type st = Multi(4, 6, -2.0f, 2.0f);
  SimAnn_Conditions_Type c = Conditions(100, 30, 31);
  c.num_conf = 6;
  // A positive threshold makes this driver refine configurations locally, and the listing must
  // then name the configuration the best solution came from.
  c.threshold = 0.5f;
  SAnn_Opt_MultiConf(p.Cost(), c, st, unit_);
  ASSERT_FALSE(SAnn_Error()) << SAnn_Error_Text();
  EXPECT_FALSE(p.outside);
  EXPECT_LT(Corana(st.best_conf), 1e-3f);
  for (int i = 0; i < 4; ++i) EXPECT_LT(std::fabs(st.best_conf[static_cast<std::size_t>(i)]), 0.05f) << i;
  const std::string out = Listing();
  EXPECT_NE(out.find(" :: from configuration: "), std::string::npos);
  EXPECT_NE(out.find("locally optimized"), std::string::npos);
}

TEST_F(SimAnnDrivers, DriversRefuseABadVectorWithoutCallingTheCost) {
  Probe p{Rastrigin, 2, -5.12f, 5.12f};
  SimAnn_StateV_Type st = Vector(2, -5.12f, 5.12f);
  SimAnn_Conditions_Type c = Conditions(5, 4, 1);
  // Equal to nm_cycl, so no cycle would be left for averaging, and the check refuses it.
  c.num_therm = 4;
  Simanneal_Gen(p.Cost(), c, st, unit_);
  EXPECT_TRUE(SAnn_Error());
  EXPECT_EQ(p.calls, 0);
  SimAnn_MStateV_Type ms = Multi(2, 2, -1.0f, 1.0f);
  // The first fault is removed before the second is introduced, so the multi-configuration driver
  // is refused for its cycle count alone. The shared Probe must still show no call after both
  // drivers.
  c.num_therm = 0;
  c.nm_cycl = 1;
  SimAnneal_MultiConf(p.Cost(), c, ms, unit_);
  EXPECT_TRUE(SAnn_Error());
  EXPECT_EQ(p.calls, 0);
}

TEST_F(SimAnnDrivers, LogFileHoldsItsHeaderAndOneRecordPerTemperature) {
  Probe p{Rastrigin, 2, -5.12f, 5.12f};
  SimAnn_StateV_Type st = Vector(2, -5.12f, 5.12f);
  SimAnn_Conditions_Type c = Conditions(3, 6, 8);
  c.nalgor = 2;
  // Only the base name is passed; the driver adds ".anl". The process number keeps simultaneous
  // runs apart.
  const std::string base = (std::filesystem::temp_directory_path() / ("test_simann_log_" + std::to_string(::getpid()))).string();
  Simanneal_Gen(p.Cost(), c, st, unit_, base);
  std::ifstream in(base + ".anl");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::filesystem::remove(base + ".anl");
  // Two header lines and one record for each of the three temperatures. The check is fatal because
  // the lines are indexed right after it.
  ASSERT_EQ(lines.size(), 2u + 3u);
  EXPECT_EQ(lines[0], "! Simulated Anneling Run with cost function: analytic");
  EXPECT_EQ(lines[1], "! NT    Temp  <Cost-val>   %Accpt     <Step>     Cp     Par_1            Par_2          ");
  EXPECT_EQ(lines[2].substr(0, 14), "   1   10.0000");
  EXPECT_EQ(lines[4].size(), 4u + 7u * 10u);  // NT, then T, cost, acceptance, step, Cp and two means

  SimAnn_MStateV_Type ms = Multi(2, 2, -5.12f, 5.12f);
  c.num_conf = 2;
  // The same base name is used again, which works as a fresh start because the first log was
  // removed after reading.
  SimAnneal_MultiConf(p.Cost(), c, ms, unit_, base);
  std::ifstream in2(base + ".anl");
  lines.clear();
  for (std::string l; std::getline(in2, l);) lines.push_back(l);
  std::filesystem::remove(base + ".anl");
  ASSERT_GE(lines.size(), 3u);
  // A record of this driver is 4 + 4 * 10 = 44 characters long, against 74 for the conventional
  // one.
  EXPECT_EQ(lines[2].size(), 4u + 4u * 10u);  // NT, T, the best cost and the two parameters
}

// A log file that cannot be written (a link to the full device) is an error that names the
// file and the reason.
TEST_F(SimAnnDrivers, ALogFileThatCannotBeWrittenIsAnErrorWithItsReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Probe p{Rastrigin, 2, -5.12f, 5.12f};
  SimAnn_StateV_Type st = Vector(2, -5.12f, 5.12f);
  SimAnn_Conditions_Type c = Conditions(3, 6, 8);
  const std::string base = (std::filesystem::temp_directory_path() / ("test_simann_full_" + std::to_string(::getpid()))).string();
  // create_symlink throws if the path already exists, so a link left by an interrupted run has to
  // go first.
  std::filesystem::remove(base + ".anl");
  // Opening /dev/full succeeds and only the writing fails, so the driver must notice errors when
  // data is written out, not just when the file is opened.
  std::filesystem::create_symlink("/dev/full", base + ".anl");
  Simanneal_Gen(p.Cost(), c, st, unit_, base);
  // Removing the path deletes the link, not the device it points to.
  std::filesystem::remove(base + ".anl");
  EXPECT_TRUE(SAnn_Error());
  EXPECT_NE(SAnn_Error_Text().find(" => The annealing log file " + base + ".anl cannot be written: "),
            std::string::npos)
      << SAnn_Error_Text();
  EXPECT_NE(SAnn_Error_Text().find("No space left on device"), std::string::npos) << SAnn_Error_Text();
}

TEST_F(SimAnnDrivers, ListingsOfConditionsAndVectors) {
  SimAnn_Conditions_Type c = Conditions(12, 8, 17);
  Write_SimAnn_Cond(unit_, c);
  std::vector<int32_t> bc = {0, 1};
  std::vector<float> lim = {0.0f, 1.0f, 0.1f, -1.0f, 1.0f, 0.5f}, val = {0.25f, -0.5f};
  // The first name is longer than its column in the listing, where only its first eight
  // characters, "a_long_p", appear.
  std::vector<std::string> names = {"a_long_parameter_name", "b"};
  SimAnn_StateV_Type st;
  Set_SimAnn_StateV(2, bc, lim, names, val, st);
  Write_SimAnn_StateV(unit_, st, "INITIAL STATE");
  SimAnn_MStateV_Type ms;
  Set_SimAnn_MStateV(2, 2, bc, lim, names, val, ms);
  Write_SimAnn_MStateV(unit_, ms, "FINAL STATE", true);
  const std::string out = Listing();
  EXPECT_NE(out.find(" =>              Initial Temperature:   10.000\n"), std::string::npos);
  EXPECT_NE(out.find(" =>     Initial Seed selected by user:       17\n"), std::string::npos);
  EXPECT_NE(out.find(" => Conventional SAnn single configuration \n"), std::string::npos);
  // The 1 after the step is the parameter's code, which Set_SimAnn_StateV gives to a parameter
  // with a range; no check is run in this test.
  EXPECT_NE(out.find("     1   a_long_p     0.25000     0.00000     1.00000      0     0.10000      1     0.25000\n"),
            std::string::npos);
  EXPECT_NE(out.find("     2   b               -1.00000     1.00000     1     1    -0.50000    -0.50000     0.50000"
                     "    -0.50000     0.50000\n"),
            std::string::npos);
  // The heading and the rows grow with the number of configurations: each adds one pair of value
  // and step, so two pairs of -0.5 and 0.5 end the row above.
  EXPECT_NE(out.find("      Value&Step Conf# 1      Value&Step Conf# 2\n"), std::string::npos);
  // No driver has run on this vector, so both costs are still 0.
  EXPECT_NE(out.find("      Cost# 1:    0.0000      Cost# 2:    0.0000\n"), std::string::npos);
}

}  // namespace
}  // namespace orvl
