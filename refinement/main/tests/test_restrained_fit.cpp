// What a refinement under restraints says of its fit. A restraint pulls the model away from
// the best fit of the data alone: the cycles lower the sum of the data and the restraints, and
// the data Chi2 may rise, past 1.2 times its start, when the model goes to the .new file with
// the control file kept. The last line and the listings then give the data Chi2 and that sum
// at the first and the last cycle, and say that a restraint raises the data Chi2. The data sum
// S2 beside which the restraint summaries put the restraints is that of the data the Chi2
// takes: over the reflections of single-crystal intensities, which have no profile points.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/main_state.hpp"
#include "refinement/main/tests/fes2_runs.hpp"
#include "refinement/main/tests/program_runs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace fes2_runs;

/// The four figures of the last line: data Chi2 first -> last, data + restraints first -> last.
struct Note_Figures {
  double Chi2_First = 0.0, Chi2_Last = 0.0, Sum_First = 0.0, Sum_Last = 0.0;
  bool Found = false;
};

Note_Figures Figures_Of(const std::string& screen) {
  Note_Figures f;
  const auto at = screen.find("data Chi2 ");
  if (at == std::string::npos) return f;
  std::string arrow, comma, data, plus, restraints;
  std::istringstream in(screen.substr(at + 10));
  in >> f.Chi2_First >> arrow >> f.Chi2_Last >> comma;  // "a -> b,"
  std::string word;
  in >> word >> word >> word >> f.Sum_First >> arrow >> f.Sum_Last;  // "data + restraints c -> d"
  f.Found = !in.fail();
  return f;
}

/// The last line of the screen that holds text.
std::string Last_Line(const std::string& screen) {
  std::istringstream in(screen);
  std::string line, last;
  while (std::getline(in, line))
    if (line.find_first_not_of(' ') != std::string::npos) last = line;
  return last;
}

class RestrainedFit : public Fes2_Test {};

TEST_F(RestrainedFit, ARestraintThatRaisesTheDataChi2SaysSoWhereTheModelGoesToTheNewFile) {
  Noise noise(5);
  Write_Data("a.dat", 1.594, &noise);
  // A distance 0.024 angstrom off the true one, with a sigma of 0.0005.
  const std::string control = Control_File({{1.594, 1.0, "a.dat"}}, 1, 10, Restraint_Spec{2.24, 0.0005});
  const Run_Result r = Run_Job(control);
  ASSERT_EQ(r.Status, ks::Model_Not_Saved_Status) << ks_runs::Tail(r.Screen);
  EXPECT_EQ(ks_runs::Read("job.pcr"), control);
  EXPECT_TRUE(fs::exists("job.new"));
  const std::string last = Last_Line(r.Screen);
  EXPECT_EQ(last.find(" => END : the fit got worse, the control file job.pcr was not changed; the refined model is in "
                      "job.new; data Chi2 "),
            0u)
      << last;
  EXPECT_NE(last.find(" (restraint weights of the last cycle): a restraint raises the data Chi2"), std::string::npos) << last;
  const Note_Figures f = Figures_Of(last);
  ASSERT_TRUE(f.Found) << last;
  // The data fit got worse past the rule of the .new file; the sum the cycles minimise fell.
  EXPECT_GT(f.Chi2_Last, 1.2 * f.Chi2_First) << last;
  EXPECT_LT(f.Sum_Last, 0.8 * f.Sum_First) << last;
  // The listings give the same figures, with the same words.
  for (const std::string& listing : {r.Out, ks_runs::Read("job.sum")}) {
    const auto at = listing.find(" => Restraints in force: the cycles lower the sum of the data and the restraints, and a "
                                 "restraint raises the data Chi2");
    ASSERT_NE(at, std::string::npos) << ks_runs::Tail(listing);
    std::istringstream in(listing.substr(at));
    std::string line;
    std::vector<std::string> lines;
    for (int k = 0; k < 4 && std::getline(in, line); ++k) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    std::istringstream chi2(lines[2].substr(lines[2].find(':') + 1)), sums(lines[3].substr(lines[3].find(':') + 1));
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    chi2 >> a >> b;
    sums >> c >> d;
    EXPECT_NEAR(a, f.Chi2_First, 1e-3 * f.Chi2_First) << lines[2];
    EXPECT_NEAR(b, f.Chi2_Last, 1e-3 * f.Chi2_Last) << lines[2];
    EXPECT_NEAR(c, f.Sum_First, 1e-3 * f.Sum_First) << lines[3];
    EXPECT_NEAR(d, f.Sum_Last, 1e-3 * f.Sum_Last) << lines[3];
  }
}

TEST_F(RestrainedFit, ARunThatSavesItsModelGivesTheFiguresToo) {
  Noise noise(6);
  Write_Data("a.dat", 1.594, &noise);
  const Run_Result r = Run_Job(Control_File({{1.594, 1.0, "a.dat"}}, 1, 10, Restraint_Spec{}));
  ASSERT_EQ(r.Status, 0) << ks_runs::Tail(r.Screen);
  const std::string last = Last_Line(r.Screen);
  EXPECT_EQ(last.find(" => END : data Chi2 "), 0u) << last;
  EXPECT_TRUE(Figures_Of(last).Found) << last;
  EXPECT_NE(r.Out.find(" => Restraints in force:"), std::string::npos);
}

TEST_F(RestrainedFit, AnUnrestrainedRunEndsAsBefore) {
  Noise noise(6);
  Write_Data("a.dat", 1.594, &noise);
  const Run_Result r = Run_Job(Control_File({{1.594, 1.0, "a.dat"}}, 1, 10));
  ASSERT_EQ(r.Status, 0) << ks_runs::Tail(r.Screen);
  EXPECT_EQ(Last_Line(r.Screen), " => END");
  EXPECT_EQ(r.Out.find("Restraints in force"), std::string::npos);
}

// Single-crystal intensities of pyrite (the bundled example) with a distance restraint: S2 is
// the sum over the reflections, the line says so, and no line of the listings is an infinity.
TEST_F(RestrainedFit, IntensityDataHaveTheirOwnDataSum) {
  const fs::path example = fs::path(KS_EXAMPLES_DIR) / "pyrite_single_crystal_neutron";
  fs::copy_file(example / "pyrite.int", "pyrite.int");
  std::string control = ks_runs::Read(example / "pyrite.pcr");
  const std::string atoms = "   2   0   0 0.0 0.0 1.0   0   4   0";
  ASSERT_NE(control.find(atoms), std::string::npos);
  control.replace(control.find(atoms), atoms.size(), "   2   1   0 0.0 0.0 1.0   0   4   0");
  control += "! Soft distance constraints:\nFe    S       1  0.0 0.0 0.0  3.58  0.01\n";
  std::ofstream("pyrite.pcr") << control;
  testing::internal::CaptureStdout();
  auto run = ks::New_Run();
  const int status = ks::KS2K_MAIN(*run, {"pyrite"});
  const std::string screen = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << ks_runs::Tail(screen);
  for (const char* file : {"pyrite.out", "pyrite.sum"}) {
    const std::string text = ks_runs::Read(file);
    for (const char* word : {"Infinity", "NaN", " nan ", " inf "}) EXPECT_EQ(text.find(word), std::string::npos) << file << ": " << word;
    const auto at = text.rfind(" => Restraints(dist):");
    ASSERT_NE(at, std::string::npos) << file;
    std::istringstream in(text.substr(at));
    std::string head, sum, sm, s2;
    std::getline(in, head);
    std::getline(in, sum);
    std::getline(in, sm);
    std::getline(in, s2);
    EXPECT_EQ(s2.find("    S2=  Sum{w(Fobs^2-Fcal^2)**2} ="), 0u) << s2;
    const double data_sum = std::stod(s2.substr(s2.find('=', 8) + 1));
    EXPECT_GT(data_sum, 10.0) << s2;
    const double ratio = std::stod(sum.substr(sum.find("SM/S2 =") + 7));
    EXPECT_GT(ratio, 0.0) << sum;
  }
}

}  // namespace
