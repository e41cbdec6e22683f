// The .sat reader, the parents and the scoring of a trial k, and the search, checked against
// satellites that numpy generated from a known cell and propagation vector.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "programs/dunvarel/dunvarel.hpp"

namespace {

using namespace dunvarel;

// Exercises the dunvarel code in process, from the text of a .sat file to the ranked list of k
// vectors. Read_Sat_Lines fills the Input of a Dunvarel_Run_Type, and the steps that follow read
// and extend that same run, so their order matters: Prepare_Parents, or Compute_Metric and then
// Generate_Parents, comes before Satellite_Dstar, Match_Satellites and Satellite_Rfactor.
// Search_Kvector takes a freshly read run through the whole search. Small cubic cells give counts
// that can be worked out by hand, while satellite_cases.txt and the .sat files beside it supply
// the reference values for real searches.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  return lines;
}

// A file that cannot be opened yields an empty vector, just as an empty file does, so a wrong data
// path shows up in the caller's checks and not here.
std::vector<std::string> Read_Lines(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

const std::string Good_Head = "CELL 5 6 7 90 90 90\nCWTOL 1.5406 0.2\n";

TEST(Sat_File, Refuses_Unusable_Input_Naming_File_And_Line) {
  std::string many = Good_Head + "D*_LIST 81\n";
  for (int i = 0; i < 81; ++i) many += std::to_string(0.2 + 0.001 * i) + "\n";
  // Each case is a whole .sat text with the part of the message it must produce. Some numbers sit
  // just past a limit: K_DIV 1000 1000 100 means 1001 * 1001 * 101 = 101202101 grid points, since
  // each axis has one point more than its divisions. Values such as 1e308 do not fit a float and
  // are therefore reported as inf.
  struct Case {
    std::string text, message;
  } cases[] = {
      {many, "Too many observations: 81 (at most 80) (file t.sat, line 3)"},
      {"NSOL 6001\n" + Good_Head, "solutions must be from 1 to 6000 (file t.sat, line 1)"},
      {"NSOL 0\n" + Good_Head, "solutions must be from 1 to 6000 (file t.sat, line 1)"},
      {"CELL 5 6 7 90 90 90\nCWTOL abc 0.2\n", "wavelength of CWTOL (file t.sat, line 2)"},
      {"CELL 5 6 7 90 90 90\nTOFTOL x\n", "dtt1 value of TOFTOL (file t.sat, line 2)"},
      {Good_Head + "D*_LIST 0\n", "at least 1 (file t.sat, line 3)"},
      {Good_Head + "D*_LIST 3\n0.3\n0.4\n", "runs past the end of the file (file t.sat, line 3)"},
      {Good_Head + "D*_LIST 2\n0.3\n! comment\n", "does not begin with a number (file t.sat, line 5)"},
      {"CELL 5 6 7 90 90 90\nTOF_LIST 2\n5000\n6000\n", "dtt1 > 0 before the list (file t.sat, line 2)"},
      {"CELL 5 6 7 90 90 90\nTOFTOL 0 5\nD_LIST 2\n1.5\n2.5\n", "dtt1 > 0 before the list (file t.sat, line 3)"},
      {"CELL 5 6 7 90\n", " => Error reading the cell parameters (file t.sat, line 1)"},
      {Good_Head + "HARMONIC two\n", " => Error reading the HARMONIC value (file t.sat, line 3)"},
      {Good_Head + "Q_LIST many\n", "number of observation in Q_LIST (file t.sat, line 3)"},
      {Good_Head + "K_RANGE 0 1 0 1\n", "k-vectors range values (file t.sat, line 3)"},
      {Good_Head + "K_DIV 10 0 10\n", "divisions of k-vector ranges (file t.sat, line 3)"},
      // Values outside the physical range, which would make the search run without end.
      {Good_Head + "K_DIV 2000000000 2000000000 2000000000\nD*_LIST 1\n0.3\n",
       "at most 100000000 are searched (file t.sat, line 3)"},
      {Good_Head + "K_DIV 1000 1000 100\nD*_LIST 1\n0.3\n", "K_DIV give 1.01202e+08 grid points"},
      {Good_Head + "K_RANGE 0 nan 0 1 0 1\n", "k-vectors range values (file t.sat, line 3)"},
      {Good_Head + "K_RANGE 0 0.5 0 2e9 0 0.5\n",
       "k-vectors range values must lie between -1 and 1, not 0 to 2e+09 (file t.sat, line 3)"},
      {Good_Head + "K_RANGE 0 0.5 0 0.5 -1000 0.5\n", "must lie between -1 and 1, not -1000 to 0.5 (file t.sat, line 3)"},
      {"CELL 1e308 6 7 90 90 90\n", "The cell edge a = inf must be above 0 and at most 10000 angstrom (file t.sat, line 1)"},
      {"CELL 5 -1 7 90 90 90\n", "The cell edge b = -1 must be above 0 and at most 10000 angstrom (file t.sat, line 1)"},
      {"CELL 5 6 7 90 190 90\n", "The cell angle beta = 190 must be below 180 degrees (file t.sat, line 1)"},
      {"CELL 5 6 7 90 -1 90\n", "The cell angle beta = -1 must not be below 0 degrees (file t.sat, line 1)"},
      {"CWTOL 0 0.2\n", "wavelength of CWTOL must be above 0 and at most 100, not 0 (file t.sat, line 1)"},
      {"CWTOL 1e308\n", "wavelength of CWTOL must be above 0 and at most 100, not inf (file t.sat, line 1)"},
      {"TOFTOL -5000\n", "dtt1 value of TOFTOL must not be below 0 and at most 1e+06, not -5000 (file t.sat, line 1)"},
      {"CWTOL 1.54 nan\n", "tolerance must be a number not below 0 (file t.sat, line 1)"},
      // A tolerance that matches every vector of the grid: the search would run for minutes.
      {"CWTOL 1.54 2e9\n", "angular tolerance must be at most 20 degrees 2theta, not 2e+09 (file t.sat, line 1)"},
      {"CWTOL 1.54 20.5\n", "angular tolerance must be at most 20 degrees 2theta, not 20.5 (file t.sat, line 1)"},
      {"TOFTOL 5000 1e9\n", "The TOF tolerance 1e+09 cannot be written in its field of 12 columns with 4 decimals (file "
                             "t.sat, line 1)"},
      {Good_Head + "2THETA_LIST 3\n 20.0 1 2\n nan\n 30.0\n", "observation nan is no satellite position: it must be "
                                                            "above 0 and below 180 degrees (file t.sat, line 5)"},
      {Good_Head + "2THETA_LIST 2\n 20.0\n 180\n", "observation 180 is no satellite position: it must be above 0 and below 180 degrees (file t.sat, line 5)"},
      {Good_Head + "D*_LIST 2\n 0.3\n 1e308\n", "observation inf is no satellite position: it must be above 0 (file t.sat, line 5)"},
      {Good_Head + "D*_LIST 2\n 0.3\n 0\n", "observation 0 is no satellite position"},
      {Good_Head + "D_LIST 3\n 3.0\n 2.0\n 0.5\n",
       "observation 0.5 gives no satellite position at the wavelength 1.5406 (file t.sat, line 6)"},
      // A word that is no number where a value stands, or in an observation line after its
      // position, is refused naming it: never read as the default or as the number before it.
      {"NSOL ten\n", " => Error reading the number of solutions (file t.sat, line 1): ten is not a number"},
      {"CWTOL 1.5406x 0.25\n", "wavelength of CWTOL (file t.sat, line 1): 1.5406x is not a number"},
      {"CWTOL 1.54 0.250.0\n", "tolerance of CWTOL (file t.sat, line 1): 0.250.0 is not a number"},
      {"TOFTOL 5000 abc\n", "tolerance of TOFTOL (file t.sat, line 1): abc is not a number"},
      {"CELL 5 6 7 90 90 9..0\n", "cell parameters (file t.sat, line 1): 9..0 is not a number"},
      {Good_Head + "2THETA_LIST 2\n 20.0 1000.0 10.0x\n 30.0\n",
       "holds a word that is no number (file t.sat, line 4): 10.0x is not a number"},
      {Good_Head + "2THETA_LIST 2\n 20.0 1000.0 10.0\n 30.0abc 1 1\n",
       "does not begin with a number (file t.sat, line 5): 30.0abc is not a number"},
      {"D*_LIST 2\n0.3\n0.4\n", " => No unit cell parameters have been provided!"},
      {Good_Head, " => No list of satellite peak positions has been provided!"},
  };
  for (const auto& c : cases) {
    // A new run for each case, so that no cell, wavelength or list accepted from an earlier text
    // can hide a missing one.
    Dunvarel_Run_Type run;
    try {
      Read_Sat_Lines(run, Split(c.text), "t.sat");
      // Reached only when nothing was thrown. An exception of another type is not caught below and
      // fails the test as well.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Dunvarel_Error& e) {
      // Searching for a part of the text lets a case fix only the words and the line number it is
      // about.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << " / " << c.message;
    }
  }
}

TEST(Sat_File, Keywords_Defaults_And_Conversions) {
  Dunvarel_Run_Type run;
  // Keywords are given in lower case, NSOL has no value, and CWTOL and SPGR appear again after the
  // list, to show which values are taken when the list is read and which at the end.
  Read_Sat_Lines(run,
                 Split("title my sample\nspgr I 4/m m m\nnsol\ncell 5 6 7 90 90 90\ncwtol 1.5406\n"
                       "2THETA_LIST 3\n 30.0 1 2\n20.0\n10.0\nCWTOL 2.0 0.1\nSPGR X\n"),
                 "t.sat");
  const auto& in = run.Input;
  EXPECT_EQ(in.Title, "MY SAMPLE");
  EXPECT_EQ(in.Lattice, 4);
  EXPECT_EQ(in.NSol, 10);
  EXPECT_FLOAT_EQ(in.Lambda, 2.0f);    // the last CWTOL wins for the echo ...
  EXPECT_FLOAT_EQ(in.Tolerance, 0.1f);
  ASSERT_EQ(in.N_Obs, 3);
  EXPECT_FLOAT_EQ(in.Pos_Obs[0], 10.0f);  // ... a decreasing list is stored increasing
  // ... and the list keeps the conversion with lambda 1.5406 and tau 0.3.
  EXPECT_NEAR(in.Dstar_Obs[0], 2 * std::sin(5.0 * M_PI / 180) / 1.5406, 1e-6);
  // The tolerance is a width in 2theta. With d* = 2 sin(theta) / lambda, its change per radian of
  // 2theta is cos(theta) / lambda, so 0.3 degrees at 2theta = 10 becomes 0.005236 * 0.99619 /
  // 1.5406 = 0.00339.
  EXPECT_NEAR(in.Dstar_Err[0], 0.3 * M_PI / 180 * std::cos(5.0 * M_PI / 180) / 1.5406, 1e-7);
  float rexp = 0;
  // The expected R is 100 times the sum of the relative windows, not divided by the number of
  // observations. The acceptance threshold is twice that sum, so it grows as observations are
  // added.
  for (int j = 0; j < 3; ++j) rexp += in.Dstar_Err[static_cast<std::size_t>(j)] / in.Dstar_Obs[static_cast<std::size_t>(j)];
  EXPECT_NEAR(in.R_Expected, 100 * rexp, 1e-4);
  EXPECT_FLOAT_EQ(in.Threshold, 2 * in.R_Expected);

  // Reads into the run that already holds the first sample. The tolerance must become the TOF
  // default of 20 and not stay at the 0.1 of the last CWTOL.
  Read_Sat_Lines(run, Split("CELL 5 6 7 90 90 90\nTOFTOL 6000\nSPGR Pnma\nD_LIST 3\n1.0\n3.0\n2.0\n"), "t.sat");
  EXPECT_FLOAT_EQ(run.Input.Dtt1, 6000.0f);
  EXPECT_FLOAT_EQ(run.Input.Tolerance, 20.0f);
  EXPECT_TRUE(run.Input.TOF);
  EXPECT_EQ(run.Input.Lattice, 1);
  // A D_LIST is stored as TOF positions, dtt1 * d: 6000 * 3.0 = 18000.
  EXPECT_FLOAT_EQ(run.Input.Pos_Obs[1], 18000.0f);  // not monotonic: the given order
  // With d* = 1 / d and TOF = dtt1 * d, a tolerance in TOF turns into tolerance / (dtt1 * d^2): 20
  // / (6000 * 9) = 0.00037 for d = 3.
  EXPECT_NEAR(run.Input.Dstar_Err[1], 20.0f / (6000.0f * 9.0f), 1e-9);

  // Angles of 0 stand for 90, as in every cell of the suite, not for a flat cell whose
  // search would never end.
  Read_Sat_Lines(run, Split("CELL 5 6 7 0 0 120\nTOFTOL 6000\nD_LIST 1\n1.0\n"), "t.sat");
  EXPECT_EQ(run.Input.Cell, (std::array<float, 6>{5, 6, 7, 90, 90, 120}));
}

TEST(Driver, File_Names) {
  // Columns are the argument, the input name and the result name. Only the text after the last dot
  // is replaced, so my.run.a gives my.run.kup, and a dot in a directory name does not count as an
  // extension, so ../dir.x/run still receives .sat.
  const char* table[][3] = {{"sample.dat", "sample.dat", "sample.kup"},
                            {"my.run.a", "my.run.a", "my.run.kup"},
                            {"run", "run.sat", "run.kup"},
                            {"../dir.x/run", "../dir.x/run.sat", "../dir.x/run.kup"}};
  for (const auto& t : table) {
    std::string in, out;
    Set_File_Names(t[0], in, out);
    EXPECT_EQ(in, t[1]);
    EXPECT_EQ(out, t[2]);
  }
}

// Builds a run without a .sat file: one observation at d* = s with a window of 0.001, everything
// else at its default. The metric and the parents are not computed yet, so the caller has to do
// that before scoring.
Dunvarel_Run_Type Cubic(float a, int32_t lattice, float s) {
  Dunvarel_Run_Type run;
  run.Input.Cell = {a, a, a, 90, 90, 90};
  run.Input.Lattice = lattice;
  run.Input.N_Obs = 1;
  run.Input.Dstar_Obs = {s};
  run.Input.Dstar_Err = {0.001f};
  return run;
}

TEST(Parents, Limits_Centring_And_The_Cut) {
  // d* 0.35 with its window of 0.001 and the longest trial vector of the default grid,
  // (1, 1, 1): 0.5242 per angstrom, 5.24 cells of 10 angstrom.
  auto run = Cubic(10, 1, 0.35f);
  Compute_Metric(run);
  EXPECT_EQ(run.Hkl_Max, (std::array<int32_t, 3>{5, 5, 5}));
  Generate_Parents(run);
  // 11^3, the full box from -5 to 5 on each axis. Triples are not cut by length: the corner
  // (5,5,5) at 0.866 per angstrom stays although the limits came from 0.5242.
  EXPECT_EQ(run.M, 1331);
  // -H is there with every H, (0,0,0) included.
  auto has = [&](int h, int k, int l) {
    // Looks at the run by reference, so the answer is for the list generated last; the same lambda
    // serves again after the lattice has changed.
    for (const auto& p : run.Parent_Reflections)
      if (p.H == h && p.K == k && p.L == l) return true;
    return false;
  };
  EXPECT_TRUE(has(0, 0, 0));
  // Satellites are taken at H - nk. The partner -H gives -(H + nk), which has the length of H +
  // nk, so both signs of k are covered only while the list is symmetric.
  for (const auto& p : run.Parent_Reflections) EXPECT_TRUE(has(-p.H, -p.K, -p.L));
  run.Input.Lattice = 4;
  Generate_Parents(run);
  // Code 4 keeps the triples with an even sum. From -5 to 5 there are 5 even and 6 odd indices,
  // which gives (1331 - 1) / 2 = 665.
  EXPECT_EQ(run.M, 665);
  run.Input.Lattice = 2;
  Generate_Parents(run);
  EXPECT_FALSE(has(1, 0, 0));
  EXPECT_FALSE(has(-1, 0, 0));
  EXPECT_TRUE(has(1, 1, 0));
  EXPECT_TRUE(has(1, 0, 1));
  EXPECT_TRUE(has(0, 0, 3));

  // Commensurate vectors only, on P: the longest tried is (0.5, 0.5, 0.5), 0.0866.
  auto special = Cubic(10, 1, 0.35f);
  special.Input.Commensurate_Only = true;
  Compute_Metric(special);
  // (0.35 + 0.001 + 0.0866) * 10 = 4.38, rounded down to 4: shorter trial vectors need a smaller
  // box.
  EXPECT_EQ(special.Hkl_Max, (std::array<int32_t, 3>{4, 4, 4}));

  auto negative = Cubic(10, 1, -0.35f);  // a negative d* gives no parents, at once
  Compute_Metric(negative);
  Generate_Parents(negative);
  EXPECT_EQ(negative.M, 0);

  auto big = Cubic(60, 1, 0.5f);  // a 61^3 box
  std::ostringstream kup;
  Prepare_Parents(big, kup);
  // The box holds far more triples than this, so the list stops at its limit of 50000, and the
  // listing reports the number kept.
  EXPECT_EQ(big.M, 50000);
  EXPECT_NE(kup.str().find(" => Total number of generated parent reflections:    50000"), std::string::npos);
}

TEST(Parents, Harmonic_List_Holds_Both_Orders_Of_Many_Parents) {
  auto run = Cubic(40, 1, 0.5f);  // more than 25000 parents
  // Has to be set before Prepare_Parents, which sizes the satellite list by the number of orders.
  run.Input.Harmonic = 2;
  std::ostringstream kup;
  Prepare_Parents(run, kup);
  ASSERT_GT(run.M, 25000);
  // One slot per parent and order. The second order starts at slot M, so parent 4 has its 2k
  // satellite at M + 4.
  ASSERT_EQ(run.Satellite_Dstar.size(), 2 * static_cast<std::size_t>(run.M));
  const std::array<float, 3> k{0.1f, 0.2f, 0.3f};
  Satellite_Dstar(run, k, 2);
  const auto& p = run.Parent_Reflections[4];
  EXPECT_FLOAT_EQ(run.Satellite_Dstar[static_cast<std::size_t>(run.M) + 4],
                  Dstar_Of(run.G, p.H - 0.2f, p.K - 0.4f, p.L - 0.6f));
}

TEST(Matching, Window_Edge_And_The_First_24) {
  auto run = Cubic(10, 1, 0.35f);
  std::ostringstream kup;
  Prepare_Parents(run, kup);
  // Puts all satellites at 5.0, far outside the window, so that only the slots planted next can
  // match.
  run.Satellite_Dstar.assign(run.Satellite_Dstar.size(), 5.0f);
  // Thirty satellites in the window, the closest one last: R uses the closest of the first 24.
  for (int i = 0; i < 30; ++i) run.Satellite_Dstar[static_cast<std::size_t>(10 + i)] = 0.3505f - 0.00001f * i;
  run.Input.Dstar_Obs = {0.35f};
  run.Input.Dstar_Err = {0.001f};
  ASSERT_TRUE(Match_Satellites(run, run.M));
  EXPECT_EQ(run.Satellite_Candidates.Count[0], 24);
  EXPECT_EQ(run.Satellite_Candidates.Index[0][23], 33);
  // Candidate 24 is slot 33 at 0.35027, which gives 100 * 0.00027 / 0.35 = 0.077. Using the
  // closest of all thirty, 0.35021, would give 0.060, well outside the allowed difference.
  EXPECT_NEAR(Satellite_Rfactor(run, 1), 100 * (0.3505f - 0.00023f - 0.35f) / 0.35f, 1e-4);
  // A satellite exactly at the window edge is a candidate.
  run.Satellite_Dstar.assign(run.Satellite_Dstar.size(), 5.0f);
  run.Satellite_Dstar[7] = 0.5f;
  // 0.25 and 0.5 are exact in binary, so the distance equals the window with no rounding, and the
  // result depends only on the comparison being inclusive.
  run.Input.Dstar_Obs = {0.25f};
  run.Input.Dstar_Err = {0.25f};
  EXPECT_TRUE(Match_Satellites(run, run.M));
  run.Input.Dstar_Err = {0.2499f};
  // The only observation is left without a candidate, and that makes the whole trial fail.
  EXPECT_FALSE(Match_Satellites(run, run.M));
}

// One row of satellite_cases.txt, in the order in which Cases extracts the columns.
struct Case_Row {
  std::string name;
  std::array<float, 3> k;
  // step is the distance allowed per component between the k found and the known one; r is the
  // R-factor at exactly the known k, in percent.
  float step, r;
  std::array<int32_t, 3> limits;
  int32_t parents, observations;
};

std::vector<Case_Row> Cases() {
  std::vector<Case_Row> rows;
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/satellite_cases.txt");
  for (std::string l; std::getline(f, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    Case_Row c;
    s >> c.name >> c.k[0] >> c.k[1] >> c.k[2] >> c.step >> c.r >> c.limits[0] >> c.limits[1] >> c.limits[2] >>
        c.parents >> c.observations;
    rows.push_back(c);
  }
  return rows;
}

Dunvarel_Run_Type Read_Case(const std::string& name) {
  Dunvarel_Run_Type run;
  const std::string path = std::string(ORVL_TEST_DATA) + "/" + name + ".sat";
  Read_Sat_Lines(run, Read_Lines(path), path);
  return run;
}

TEST(Scoring, R_Factor_Of_The_Known_K_Matches_Numpy) {
  const auto rows = Cases();
  // Also guards the data path: a missing file gives no rows, and the loops over Cases would then
  // check nothing.
  ASSERT_EQ(rows.size(), 8u);
  for (const auto& c : rows) {
    auto run = Read_Case(c.name);
    EXPECT_EQ(run.Input.N_Obs, c.observations) << c.name;
    std::ostringstream kup;
    Prepare_Parents(run, kup);
    EXPECT_EQ(run.Hkl_Max, c.limits) << c.name;
    EXPECT_EQ(run.M, c.parents) << c.name;
    const int32_t n = run.Input.Harmonic;
    Satellite_Dstar(run, c.k, n);
    // Harmonic 0 means one satellite per parent; any other value adds a second set, so 2 * M slots
    // are scanned. The match must succeed first, because the R-factor is computed from the
    // candidates it stores.
    ASSERT_TRUE(Match_Satellites(run, n != 0 ? 2 * run.M : run.M)) << c.name;
    // The margin is absolute up to R = 1 and relative above it: 0.002 for R = 0.4, but 0.01 for R
    // = 5.
    EXPECT_NEAR(Satellite_Rfactor(run, run.Input.N_Obs), c.r, 2e-3 * std::max(1.0f, c.r)) << c.name;
  }
}

TEST(Search, Every_Case_Ranks_Its_K_First) {
  for (const auto& c : Cases()) {
    auto run = Read_Case(c.name);
    std::ostringstream screen, kup;
    Search_Kvector(run, screen, kup);
    ASSERT_GT(run.Accepted, 0) << c.name;
    const auto& best = run.Best_Solutions[0].K;
    // The grid need not contain the known k, so the best point may be off by up to one step on
    // each axis; 1e-5 absorbs float rounding.
    for (std::size_t a = 0; a < 3; ++a) EXPECT_LE(std::fabs(best[a] - c.k[a]), c.step + 1e-5f) << c.name << " " << a;
    // Every observation is indexed by the best solution.
    for (int32_t j = 0; j < run.Input.N_Obs; ++j) EXPECT_GT(run.Saved_Candidates.Count[static_cast<std::size_t>(j)], 0);
  }
}

TEST(Search, Pruned_Grid_Gives_The_Plain_Results) {
  for (const std::string name : {"p_cw_incommensurate", "i_tof_harmonic", "p_cw_harmonic", "f_tof_incommensurate"}) {
    std::string text[2];
    std::vector<Solution_Type> lists[2];
    for (int pruned = 0; pruned < 2; ++pruned) {
      auto run = Read_Case(name);
      run.Input.K_Div = {17, 13, 23};
      run.Input.K_Min = {0.0f, 0.0f, 0.05f};
      run.Input.K_Max = {0.5f, 0.5f, 0.6f};
      if (name == "i_tof_harmonic") {  // narrow windows: a grid through the known k
        run.Input.K_Div = {10, 20, 20};
        run.Input.K_Min = {0.0f, 0.1f, 0.2f};
        run.Input.K_Max = {0.5f, 0.3f, 0.4f};
      }
      // The longer listing puts more of the search into the compared text.
      run.Input.Long_Output = true;
      // The only setting in which the two passes differ.
      run.Prune_Grid = pruned == 1;
      std::ostringstream screen, kup;
      Search_Kvector(run, screen, kup);
      text[pruned] = screen.str() + kup.str();
      lists[pruned] = run.Best_Solutions;
      EXPECT_GT(run.Accepted, 0) << name;
    }
    EXPECT_EQ(text[0], text[1]) << name;
    for (std::size_t i = 0; i < lists[0].size(); ++i) {
      // Exact equality is intended: pruning may skip points, but must not change the arithmetic or
      // the order of those it keeps.
      EXPECT_EQ(lists[0][i].K, lists[1][i].K);
      EXPECT_EQ(lists[0][i].R, lists[1][i].R);
    }
  }
}

TEST(Search, A_Special_Vector_Met_Again_On_The_Grid_Is_Listed_Once) {
  auto run = Read_Case("p_cw_commensurate");
  std::ostringstream screen, kup;
  Search_Kvector(run, screen, kup);
  EXPECT_EQ(run.Best_Special, 22);  // (0.5, 0, 0.25)
  // Components are compared within 1e-5, because a grid point built from steps may differ from the
  // table entry in its last bits.
  int seen = 0;
  for (const auto& e : run.Best_Solutions)
    if (std::fabs(e.K[0] - 0.5f) < 1e-5f && std::fabs(e.K[1]) < 1e-5f && std::fabs(e.K[2] - 0.25f) < 1e-5f) ++seen;
  EXPECT_EQ(seen, 1);
  EXPECT_NE(kup.str().find(" => A probable solution is the special kvector ks =(  0.5000  0.0000  0.2500)"),
            std::string::npos);
}

TEST(Ranking, Strict_And_Inclusive_Ties) {
  Dunvarel_Run_Type run;
  // Three default entries, which must rank behind R = 5 for the first strict insertion to reach
  // the top.
  run.Best_Solutions.assign(3, Solution_Type{});
  Insert_Solution(run, {0.1f, 0, 0}, 5.0f, false);
  Insert_Solution(run, {0.2f, 0, 0}, 5.0f, false);  // strict: after the earlier equal one
  EXPECT_FLOAT_EQ(run.Best_Solutions[0].K[0], 0.1f);
  EXPECT_FLOAT_EQ(run.Best_Solutions[1].K[0], 0.2f);
  Insert_Solution(run, {0.3f, 0, 0}, 5.0f, true);  // inclusive: a new best
  EXPECT_FLOAT_EQ(run.Best_Solutions[0].K[0], 0.3f);
  EXPECT_FLOAT_EQ(run.Best_Solutions[1].K[0], 0.1f);
  // A k already in the list is ignored even with a better R of 1.0, so the order stays as it was.
  Insert_Solution(run, {0.1f, 0, 0}, 1.0f, true);  // listed already
  EXPECT_FLOAT_EQ(run.Best_Solutions[0].K[0], 0.3f);
}

TEST(Listing, Commensurate_Only_And_Wide_Fields) {
  auto run = Read_Case("r_cw_commensurate");
  // Three digits do not fit the two columns of this field, which is then filled with asterisks.
  run.Input.NSol = 100;
  std::ostringstream screen, kup;
  Write_Sat_Echo(run, kup);
  Search_Kvector(run, screen, kup);
  const std::string out = kup.str();
  EXPECT_NE(out.find(" => Number of solutions to be retained: **"), std::string::npos);
  EXPECT_NE(out.find(" => List of the best ** solutions for 11 satellites"), std::string::npos);
  // With commensurate vectors only there is no grid, so the listing must mention neither its range
  // nor its number of points.
  EXPECT_EQ(out.find("Propagation vector to be searched between"), std::string::npos);
  EXPECT_EQ(out.find("Total number of points in the grid"), std::string::npos);
  EXPECT_NE(out.find("                                   k  = (  0.0000  0.0000  1.5000) "), std::string::npos);
}

}  // namespace

namespace {

TEST(Special_Vectors, Table_Ends_And_Distinct_Entries) {
  using dunvarel::Special_Kvectors;
  EXPECT_EQ(Special_Kvectors[27], (std::array<float, 3>{1.5f, 0, 0}));
  EXPECT_EQ(Special_Kvectors[40], (std::array<float, 3>{0.33333f, 0.66667f, 0}));
  EXPECT_EQ(Special_Kvectors[89], (std::array<float, 3>{0.5f, 0.33333f, 0.33333f}));
  // Compares each pair once; a repeated entry would be tried twice by the search.
  for (std::size_t a = 0; a < Special_Kvectors.size(); ++a)
    for (std::size_t b = a + 1; b < Special_Kvectors.size(); ++b) EXPECT_NE(Special_Kvectors[a], Special_Kvectors[b]);
  // A P lattice never tries the vectors with a component above 0.51: 90 - 14 are left.
  int tried = 0;
  // Repeats the P lattice condition on the table itself, so adding or changing an entry means
  // revising this count.
  for (const auto& k : Special_Kvectors) tried += (k[0] > 0.51f || k[1] > 0.51f || k[2] > 0.51f) ? 0 : 1;
  EXPECT_EQ(tried, 76);
}

}  // namespace
