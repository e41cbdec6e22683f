// The cost-function instructions: terms and weights, anti-bump relations, radiation and the
// refusal of a selection without terms; and the observed-data readers.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "library/formats/structure_files.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/tavrin/tavrin.hpp"
#include "programs/tavrin/tests/tavrin_test_support.hpp"

namespace {

using namespace tavrin;
using tavrin_test::Run_Folder;

// Builds the line record without a file. Line_Count is kept equal to the number of stored lines,
// as the record carries both.
orvl::File_Lines_Type Lines(const std::string& text) {
  orvl::File_Lines_Type f;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) f.Text_Lines.push_back(l);
  f.Line_Count = static_cast<int32_t>(f.Text_Lines.size());
  return f;
}

// Loads the structure alone, without Set_Up_Run, so the instruction reader is tested on lines
// given by each test and not on those of the fixture.
class CostInput : public Run_Folder {
 protected:
  void Structure() {
    run_ = Tavrin_Run_Type{};
    orvl::Readn_Set_Crystal_Structure("terms.qkd", run_.Cell, run_.SpG, run_.Atm, "QKD");
    // An ASSERT in a helper returns from the helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_FALSE(orvl::Formats_Error()) << orvl::Formats_Error_Text();
  }
};

// Weights are divided by the sum over the selection and a missing weight counts as 1: "fobs-fcal 2
// dis-restr" gives 2/3 and 1/3. A coordination term without its numbers is dropped together with
// its weight, so dis-restr keeps the full 1.0.
TEST_F(CostInput, TermsAndWeightsOfTheOptiLine) {
  Structure();
  struct Case {
    std::string lines;
    std::vector<std::pair<int32_t, float>> on;  // term, normalised weight
  };
  const Case cases[] = {
      {"opti fobs-fcal 2 dis-restr", {{C_Fobs_Fcal, 2.0f / 3}, {C_Dis_Restr, 1.0f / 3}}},
      {"OPTI Bond-Valence", {{C_Bond_Valence, 1.0f}}},
      {"opti bvs_coulomb 0.5 0.25", {{C_Coulomb, 0.25f / 0.75f}}},
      {"opti powder_wprofile 2", {{C_Powder_WProfile, 1.0f}}},
      {"opti f2obs-f2cal\nopti tor-restr 4 ! the second line replaces the first", {{C_Tor_Restr, 1.0f}}},
      {"opti coordination 1 dis-restr", {{C_Dis_Restr, 1.0f}}},  // no coordination line before it
      {"coordination 4 2 2 2\nopti coordination 1 dis-restr", {{C_Coordination, 0.5f}, {C_Dis_Restr, 0.5f}}},
  };
  for (const Case& c : cases) {
    // All cases share one run_, so each call also has to clear the selection of the case before
    // it; the count of active terms below would reveal a leftover.
    Readn_Set_CostFunctPars(run_, Lines(c.lines));
    ASSERT_FALSE(run_.Cost_Error) << c.lines << ": " << run_.Cost_Error_Mess;
    int32_t n_on = 0;
    // Active holds 0 or 1, so its sum is the number of selected terms.
    for (int32_t k = 0; k < N_Cost_Terms; ++k) n_on += run_.CostFunctPars.Active[static_cast<std::size_t>(k)];
    EXPECT_EQ(n_on, static_cast<int32_t>(c.on.size())) << c.lines;
    for (const auto& [k, w] : c.on) {
      EXPECT_EQ(run_.CostFunctPars.Active[static_cast<std::size_t>(k)], 1) << c.lines << " term " << k;
      EXPECT_NEAR(run_.CostFunctPars.Weight[static_cast<std::size_t>(k)], w, 1e-6f) << c.lines << " term " << k;
    }
  }
  // bvs_coulomb alone: C5 stays off but carries the bond-valence weight 0.5 / 0.75.
  Readn_Set_CostFunctPars(run_, Lines("opti bvs_coulomb 0.5 0.25"));
  // A Coulomb-only selection takes two weights, and both count in the normalising sum of 0.75
  // although only one flag is set.
  EXPECT_EQ(run_.CostFunctPars.Active[C_Bond_Valence], 0);
  EXPECT_NEAR(run_.CostFunctPars.Weight[C_Bond_Valence], 0.5f / 0.75f, 1e-6f);
  // The expected coordination numbers and their scale.
  Readn_Set_CostFunctPars(run_, Lines("coordination 4 2 2 2\nopti coordination"));
  // The scale is the sum of the expected numbers, 4 + 2 + 2 + 2 = 10, and each atom keeps its own
  // number in Extra[3].
  EXPECT_FLOAT_EQ(run_.CostFunctPars.Coord_Scale, 10.0f);
  EXPECT_FLOAT_EQ(run_.Atm.Atoms[0].Extra[3], 4.0f);
}

// An empty input, an unknown name and a zero weight all end in the same refusal. A weight of 0
// selects nothing, as it would leave a zero sum to normalise by.
TEST_F(CostInput, NoTermIsRefusedBeforeAnnealing) {
  Structure();
  for (const char* text : {"! nothing", "opti nothing-known", "opti dis-restr 0"}) {
    Readn_Set_CostFunctPars(run_, Lines(text));
    EXPECT_TRUE(run_.Cost_Error) << text;
    EXPECT_NE(run_.Cost_Error_Mess.find("No cost function term"), std::string::npos) << text;
  }
}

TEST_F(CostInput, AntiBumpRadiationDistancesAndWavelength) {
  Structure();
  // The warning about a bad relation goes to standard output, so the capture has to start before
  // the lines are read.
  testing::internal::CaptureStdout();
  Readn_Set_CostFunctPars(run_, Lines("damin O O 2.5 6\nDAMIN Si O 1.4\ndamin Si Si 2.9 8\n"
                                      "radi x-rays\ndmax 2.8\nwave 1.5406\ntol 25\nopti anti_bump"));
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(run_.Cost_Error) << run_.Cost_Error_Mess;
  const CostFunctPars_Type& cf = run_.CostFunctPars;
  // The second relation lacks its power and is skipped with a warning, not an error. The list
  // closes up, so index 1 holds the Si-Si relation from the third line.
  EXPECT_EQ(cf.N_AntiBump, 2);
  EXPECT_NE(out.find(" => Warning: some anti-bump relations are badly written! "), std::string::npos);
  EXPECT_EQ(cf.AB_Species1[1], "Si");
  EXPECT_FLOAT_EQ(cf.AB_Dmin[1], 2.9f);
  EXPECT_EQ(cf.AB_Power[1], 8);
  // The radiation is reduced to a three-letter upper-case code: "x-rays" becomes XRA and
  // "electrons" becomes ELE.
  EXPECT_EQ(cf.Radiation, "XRA");
  EXPECT_FLOAT_EQ(cf.Dmax, 2.8f);
  EXPECT_FLOAT_EQ(cf.Wavelength, 1.5406f);
  EXPECT_FLOAT_EQ(run_.Ac_BVS.Tol, 25.0f);
  // The bond-valence list is filled with the four atoms of the structure even though only the
  // anti-bump term is selected.
  EXPECT_EQ(run_.Ac_BVS.Natoms, 4);

  // A run without a structure: its empty atom list is what makes the bond-valence selection at the
  // end of this test fail.
  Tavrin_Run_Type other;
  Readn_Set_CostFunctPars(other, Lines("radi electrons\nopti dis-restr"));
  EXPECT_EQ(other.CostFunctPars.Radiation, "ELE");
  Readn_Set_CostFunctPars(other, Lines("opti dis-restr"));
  EXPECT_EQ(other.CostFunctPars.Radiation, "ELE");  // left as it was
  // A neighbour limit whose tables would not fit in memory.
  Readn_Set_CostFunctPars(run_, Lines("dmax 360\nopti anti_bump"));
  // The refusal must name the instruction at fault, so that the user can find it in the input.
  EXPECT_TRUE(run_.Cost_Error);
  EXPECT_NE(run_.Cost_Error_Mess.find("DMAX"), std::string::npos);
  // A bond-valence term without atoms.
  Readn_Set_CostFunctPars(other, Lines("opti bond-valence"));
  EXPECT_TRUE(other.Cost_Error);
  EXPECT_NE(other.Cost_Error_Mess.find("0 atoms"), std::string::npos);
}

// The readers need the cell and the space group, so each test loads the structure first. Obs_Error
// is cleared by hand between reads so that each check speaks for its own file.
class ObservedData : public Run_Folder {
 protected:
  void Structure() {
    orvl::Readn_Set_Crystal_Structure("terms.qkd", run_.Cell, run_.SpG, run_.Atm, "QKD");
    ASSERT_FALSE(orvl::Formats_Error());
  }
};

TEST_F(ObservedData, FreeAndIntLayoutsOfSingleReflections) {
  Structure();
  // A line that is no reflection is refused at its line, not taken as the end of the list:
  // the reflections after it would be lost.
  tavrin_test::Write_File("free.hkl", "1 0 0 -3.2 0.1\n0 0 2 5.0 0.2\n0 1\n 0 4.0 0.3\nbad line\n1 1 1 9 9\n");
  Read_Int_Reflections(run_, "free.hkl", true);
  EXPECT_TRUE(run_.Obs_Error);
  EXPECT_NE(run_.Obs_Error_Mess.find("free.hkl, line 5: the reflection cannot be read"), std::string::npos)
      << run_.Obs_Error_Mess;
  run_.Obs_Error = false;
  // The same list with a blank line in place of the bad one: trailing blanks end the list without
  // an error.
  tavrin_test::Write_File("free.hkl", "1 0 0 -3.2 0.1\n0 0 2 5.0 0.2\n0 1\n 0 4.0 0.3\n\n");
  Read_Int_Reflections(run_, "free.hkl", true);
  ASSERT_FALSE(run_.Obs_Error);
  ASSERT_EQ(run_.Obs_Reflections.NRef, 3);  // a record continues on the next line
  // The list is ordered by rising S, whatever the order in the file.
  for (int32_t i = 1; i < 3; ++i)
    EXPECT_LE(run_.Obs_Reflections.Ref[static_cast<std::size_t>(i - 1)].S, run_.Obs_Reflections.Ref[static_cast<std::size_t>(i)].S);
  // The sum adds magnitudes: 3.2 + 5.0 + 4.0 = 12.2, where a signed sum would give 5.8.
  EXPECT_FLOAT_EQ(run_.Sum_Obs, 12.2f);
  // Searched by value because sorting may have moved the reflection. The free layout keeps a
  // negative observation as it is.
  bool negative_kept = false;
  for (const auto& r : run_.Obs_Reflections.Ref) negative_kept = negative_kept || r.Fo == -3.2f;
  EXPECT_TRUE(negative_kept);

  // The .int layout has a title, a format line and a wavelength line before the reflections, whose
  // last column is two-theta.
  tavrin_test::Write_File("obs.int", "title\n(3i4,2f8.2)\n 1.54056 0 1\n 1 0 0 -3.2 0.1 0 0 0 20.0\n"
                                     " 0 0 2 5.0 0.2 0 0 0 30.0\n");
  Read_Int_Reflections(run_, "obs.int", true);
  ASSERT_EQ(run_.Obs_Reflections.NRef, 2);
  EXPECT_FLOAT_EQ(run_.Lambda_Obs, 1.54056f);
  // Unlike the free layout, this one replaces the observation of -3.2 by a small positive value.
  EXPECT_FLOAT_EQ(run_.Obs_Reflections.Ref[0].Fo, 1.0e-5f);
  // S is sin(theta)/lambda taken from the two-theta of the file: 30 degrees gives sin(15)/1.54056,
  // about 0.168.
  EXPECT_NEAR(run_.Obs_Reflections.Ref[1].S, std::sin(15.0 * M_PI / 180.0) / 1.54056, 1e-6);
  EXPECT_FLOAT_EQ(run_.TwoTheta_Obs[1], 30.0f);

  // The third line should hold the wavelength; text in its place is reported with that line
  // number.
  tavrin_test::Write_File("bad.int", "title\n(3i4)\n lambda\n");
  Read_Int_Reflections(run_, "bad.int", true);
  EXPECT_TRUE(run_.Obs_Error);
  EXPECT_NE(run_.Obs_Error_Mess.find("bad.int, line 3"), std::string::npos) << run_.Obs_Error_Mess;
  run_.Obs_Error = false;
  Read_Int_Reflections(run_, "missing.hkl", true);
  EXPECT_TRUE(run_.Obs_Error);
  EXPECT_EQ(run_.Obs_Error_Mess, "  Error opening the file: missing.hkl (it does not exist)");
}

// An intensity of 0 marks a reflection that overlaps with the next ones, and the first nonzero
// intensity closes the group. Here the first three records form one group with 125.3 and the next
// two another with 88.1.
TEST_F(ObservedData, GroupsOfOverlappedReflections) {
  Structure();
  tavrin_test::Write_File("g.hkl", "1 0 0 0 1 1\n0 1 0 0 1 2\n0 0 1 125.3 2 3\n1 1 0 0 1 1\n1 0 1 88.1 1 2\n"
                                   "2 0 0 0 1 1\n");
  Read_Int_Groups(run_, "g.hkl", true);
  ASSERT_FALSE(run_.Obs_Error);
  ASSERT_EQ(run_.Obs_Groups.N_Groups, 2);
  EXPECT_EQ(run_.Obs_Groups.Groups[0].Nref, 3);
  EXPECT_EQ(run_.Obs_Groups.Groups[1].Nref, 2);
  EXPECT_FLOAT_EQ(run_.Obs_Groups.Groups[0].Gobs, 125.3f);
  // Only the group intensities enter the sum: 125.3 + 88.1 = 213.4.
  EXPECT_NEAR(run_.Sum_Obs, 213.4f, 1e-4f);
  EXPECT_EQ(run_.Obs_Groups.Groups[1].Member_Code, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(run_.Obs_Reflections.NRef, 6);  // the last record joins the list without a group
  for (const Obs_Group_Type& g : run_.Obs_Groups.Groups)
    for (int32_t i = 0; i < g.Nref; ++i) {
      // Refl_Index counts from 1, hence the subtraction. The indices must lead to the same
      // reflections as the members' own Hkl, wherever these stand in the list.
      const auto& r = run_.Obs_Reflections.Ref[static_cast<std::size_t>(g.Refl_Index[static_cast<std::size_t>(i)] - 1)];
      EXPECT_EQ(r.H, g.Hkl[static_cast<std::size_t>(i)]);
    }
}

TEST_F(ObservedData, ProfileFileWithItsLimits) {
  Structure();
  // Point 2 has nine contributions on two lines; point 3 refers beyond the kept reflections.
  tavrin_test::Write_File("p.spr", "! Npoi  Neff x-unit\n3 20\ntitles\ntitles\n"
                                   "1 1 1 2 10.0 1.0 0 0 5.0\n" + std::string(24, ' ') + "      0.5000      0.2500\n"
                                   "2 2 12 20 20.0 3.0 0 0 6.0\n" + std::string(24, ' ') +
                                   "      1.0000      1.0000      1.0000      1.0000      1.0000      1.0000"
                                   "      1.0000      1.0000\n" + std::string(24, ' ') + "       12345\n"
                                   "3 3 19 21 30.0 5.0 0 0 7.0\n" + std::string(24, ' ') + "1 1 1\n");
  // The limit decides which points survive: point 3 refers to reflections 19 to 21 and is dropped
  // because 21 exceeds 20.
  run_.Max_Refl_Index = 20;
  Read_Profile_Obs(run_, "p.spr");
  ASSERT_FALSE(run_.Obs_Error) << run_.Obs_Error_Mess;
  EXPECT_EQ(run_.Profile_Points.N_Points, 2);
  // Only the kept points count here, 10 + 20; the 30 of the dropped point is left out, in contrast
  // to the mean variance below.
  EXPECT_FLOAT_EQ(run_.Profile_Yobs_Sum, 30.0f);
  EXPECT_FLOAT_EQ(run_.Mean_Variance, 3.0f);  // (1 + 3 + 5) / 3, the dropped point included
  const Profile_Point_Type& p2 = run_.Profile_Points.Points[1];
  // The number of contributions follows from the reflection range, 20 - 12 + 1 = 9. Eight fit on a
  // line, so the ninth is read from a continuation line.
  EXPECT_EQ(p2.NContrib, 9);
  EXPECT_FLOAT_EQ(p2.Contrib[8], 1.2345f);  // no decimal point: four implied decimals
  EXPECT_FLOAT_EQ(run_.Profile_Points.Points[0].Contrib[1], 0.25f);

  tavrin_test::Write_File("huge.spr", "! Npoi\n999999999 5\na\nb\n1 1 1 2 1 1 0 0 1\n");
  // The count promises far more points than the file has; it is refused at its own line, with an
  // error in place of a huge allocation.
  Read_Profile_Obs(run_, "huge.spr");
  EXPECT_TRUE(run_.Obs_Error);
  EXPECT_NE(run_.Obs_Error_Mess.find("huge.spr, line 2"), std::string::npos) << run_.Obs_Error_Mess;
  run_.Obs_Error = false;
  // Raised so that the limit does not simply drop the point: the range 1 to 1999999999 then has to
  // be refused for its size.
  run_.Max_Refl_Index = 2000000000;
  tavrin_test::Write_File("wide.spr", "! Npoi\n1 5\na\nb\n1 1 1 1999999999 1 1 0 0 1\n");
  Read_Profile_Obs(run_, "wide.spr");
  EXPECT_TRUE(run_.Obs_Error);
  EXPECT_NE(run_.Obs_Error_Mess.find("wide.spr, line 5"), std::string::npos) << run_.Obs_Error_Mess;
  run_.Obs_Error = false;
  tavrin_test::Write_File("short.spr", "! Npoi\nnot a count\n");
  Read_Profile_Obs(run_, "short.spr");
  EXPECT_TRUE(run_.Obs_Error);
  EXPECT_NE(run_.Obs_Error_Mess.find("short.spr, line"), std::string::npos) << run_.Obs_Error_Mess;
  run_.Obs_Error = false;
  // The extension is added before the file is opened, so the message names none.spr.
  Read_Profile_Obs(run_, "none");
  EXPECT_TRUE(run_.Obs_Error);
  EXPECT_EQ(run_.Obs_Error_Mess, " Error reading the profile intensity file: none.spr (it does not exist)");
}

}  // namespace

namespace {

// These tests go through the whole of Set_Up_Run, where the order of the instructions and the
// effects of one on another become visible.
class RunSetUp : public tavrin_test::Run_Folder {
 protected:
  /// terms.qkd with its OPTI and HKL-OBS lines replaced by `lines`.
  void Variant(const std::string& code, const std::string& lines) {
    std::string qkd = tavrin_test::Read_File("terms.qkd");
    const std::size_t a = qkd.find("OPTI");
    const std::size_t b = qkd.find("VARY");
    // Everything from OPTI up to, but not including, VARY is replaced. Both words must occur in
    // terms.qkd, and the new lines must end with a newline or VARY would join the last of them.
    qkd.replace(a, b - a, lines);
    tavrin_test::Write_File(code + ".qkd", qkd);
  }
};

TEST_F(RunSetUp, ResolutionLimitKeepsTheFirstReflectionBeyondIt) {
  Variant("dmin", "OPTI fobs-fcal\nHKL-OBS terms.hkl\nMIN-DSPACING 2.0\n");
  testing::internal::CaptureStdout();
  Set_Up("dmin");
  const std::string screen = testing::internal::GetCapturedStdout();
  // The limit in S is 1/(2d) widened by one percent: 1.01 * 0.5 / 2.0 = 0.2525.
  const float limit = 1.01f * 0.5f / 2.0f;
  const auto& refs = run_.Obs_Reflections.Ref;
  // Two reflections are needed below: with fewer, the unsigned size() - 2 would wrap around.
  ASSERT_GE(refs.size(), 2u);
  EXPECT_GT(refs.back().S, limit);
  EXPECT_LE(refs[refs.size() - 2].S, limit);
  // The index limit and the sum of observations must both describe the shortened list, otherwise
  // the costs would be normalised by reflections that are gone.
  EXPECT_EQ(run_.Max_Refl_Index, run_.Obs_Reflections.NRef);
  float sum = 0.0f;
  for (const auto& r : refs) sum += std::fabs(r.Fo);
  EXPECT_FLOAT_EQ(run_.Sum_Obs, sum);
  EXPECT_NE(screen.find(" => Number of reflections to consider: "), std::string::npos);
}

TEST_F(RunSetUp, WeightLineCountsOnlyBeforeTheProfileLine) {
  Variant("after", "OPTI powder_wprofile\nHKL-OBS terms.hkl\nPROFILE-OBS terms\nWEIGHT 2\n");
  Set_Up("after");
  EXPECT_FALSE(run_.Weighted_Profile);
  EXPECT_EQ(run_.Profile_Points.N_Points, 20);
  // The second Set_Up replaces run_ and with it the listing unit; TearDown closes only the current
  // one, so the first has to be closed here.
  orvl::Close_Unit(run_.Listing);
  Variant("before", "OPTI powder_profile\nHKL-OBS terms.hkl\nWEIGHT 2\nPROFILE-OBS terms.spr\n");
  Set_Up("before");
  EXPECT_TRUE(run_.Weighted_Profile);
  // The number on the WEIGHT line becomes the variance mode, and the line itself turns the
  // weighting on.
  EXPECT_EQ(run_.Variance_Mode, 2);
  float cost = 0.0f;
  General_Cost_Function(run_, Values(), cost);
  EXPECT_TRUE(std::isfinite(cost));
  EXPECT_GT(cost, 0.0f);
}

// A missing profile file does not stop the set-up; it only turns its own terms off. The distance
// term beside it keeps the selection from ending up empty, which would be refused.
TEST_F(RunSetUp, MissingProfileFileSwitchesTheProfileTermsOff) {
  Variant("noprof", "OPTI powder_profile 1 dis-restr 1\nHKL-OBS terms.hkl\nPROFILE-OBS nowhere.spr\n");
  testing::internal::CaptureStdout();
  Set_Up("noprof");
  const std::string screen = testing::internal::GetCapturedStdout();
  EXPECT_NE(screen.find(" => No profile-file (or wrong name!) has been provided! "), std::string::npos);
  EXPECT_EQ(run_.CostFunctPars.Active[C_Powder_Profile], 0);
  EXPECT_EQ(run_.CostFunctPars.Active[C_Dis_Restr], 1);
}

}  // namespace
