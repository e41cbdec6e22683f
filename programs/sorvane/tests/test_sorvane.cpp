// The stages of a reduction run on small inputs: the instruction file and its twin block,
// the reflection layouts with their index rules and limits, the merge with its statistics,
// the twin domains and the output forms that guard their values.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/kvector_groups.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "programs/sorvane/sorvane.hpp"

namespace {

using sorvane::Sorvane_Error;
using sorvane::Sorvane_Run_Type;
using sorvane::Vec3;

// Gives a test its own run with captured console streams, so messages can be read back from
// screen. run holds pointers to the two stream members, so it may be used only as long as the
// Test_Run that owns them exists.
struct Test_Run {
  Sorvane_Run_Type run;
  std::ostringstream screen;
  std::istringstream console;
  Test_Run() {
    run.Screen = &screen;
    run.Console_In = &console;
    // The tolerance is set through a free function that takes no run, so it is shared state.
    // Setting it on construction gives a test the same 0.01 to start from, whatever ran before,
    // and the index rules below rest on that value.
    orvl::Set_Tolerance_sp(0.01f);
  }
};

std::vector<std::string> Red(std::vector<std::string> keyword_lines) {
  std::vector<std::string> lines = {"TITLE test", "INPFIL data.hkl", "OUTFIL result"};
  lines.insert(lines.end(), keyword_lines.begin(), keyword_lines.end());
  return lines;
}

// The extension is added unless the name already ends in it. A blank argument gives an empty name,
// and ".red" alone counts as a name without extension, so it becomes ".red.red".
TEST(Sorvane_Command_Line, Control_File_Names) {
  const struct {
    const char* argument;
    const char* name;
  } cases[] = {{"test", "test.red"}, {"test.red", "test.red"}, {"run b", "run b.red"},
               {"", ""},             {"   ", ""},                {".red", ".red.red"}};
  for (const auto& c : cases) EXPECT_EQ(sorvane::Control_File_Name(c.argument), c.name) << c.argument;
}

// The lines mix case, leading blanks, a comment, a blank line and unknown words, none of which may
// stop the reading. TRANSF is taken as TRANS because its first five letters agree, while CELLS
// differs from CELL in the fifth place and is passed over.
TEST(Sorvane_Instructions, Keywords_Are_Read_By_Their_First_Five_Letters) {
  Test_Run t;
  sorvane::Read_Instructions(t.run,
                             Red({"  cell 5.43 5.43 5.43 90 90 90", "CELLS 1 1 1 90 90 90", "TRANSF 2 0 0 0 2 0 0 0 2",
                                  "WAVE 0.8", "! WAVE 3.0", "WAVE 1.2", "SPGR  P 21 21 21", "HKL_T 4", "NFRDL",
                                  "EPSIL 0.02", "unknown words", ""}),
                             "a.red");
  const auto& s = t.run.Settings;
  EXPECT_EQ(s.Reflection_File, "data.hkl");
  EXPECT_EQ(s.Output_Code, "result");
  ASSERT_TRUE(s.Cell_Given);
  // Still 5.43: had the CELLS line been taken as a second CELL, the edge would be 1.
  EXPECT_FLOAT_EQ(s.Cell.Cell_Len[0], 5.43f);
  EXPECT_TRUE(s.Trans_Given);
  EXPECT_FLOAT_EQ(s.Trans[0][0], 2.0f);
  EXPECT_FLOAT_EQ(s.Trans[2][2], 2.0f);
  // A repeated keyword overrides the earlier one. 0.8 is replaced by 1.2, and the 3.0 between them
  // stands behind a comment mark and is not read.
  EXPECT_FLOAT_EQ(s.Wave, 1.2f);
  // The blanks between keyword and symbol are dropped here, whereas the twin name in the block
  // test keeps its leading blank.
  EXPECT_EQ(s.Spgr, "P 21 21 21");
  EXPECT_EQ(s.Hkl_T, 4);
  EXPECT_FALSE(s.Friedel_Law);
  EXPECT_FLOAT_EQ(s.Epsil, 0.02f);
}

TEST(Sorvane_Instructions, Unreadable_Values_Name_The_File_And_Line) {
  // Pairs a bad keyword line with a piece of the message it must cause. Covered are values that
  // cannot be read, too few values, zeros, and numbers that read well but lie outside their range,
  // such as nan or 1e308 for the wavelength.
  const struct {
    const char* line;
    const char* text;
  } cases[] = {{"KVEC 0.5 x", "propagation vector"}, {"CELL 5 5", "CELL "}, {"HKL_T one", "HKL_T"},
               {"CELL 0 5 5 90 90 90", "cell"}, {"SCALE 0", "scale factor"},
               // Numbers outside the physical range, which would give NaN merged intensities.
               {"CELL -1 5 5 90 90 90", "the cell edge a = -1 must be above 0 and at most 10000 angstrom, in"},
               {"CELL 5 5 5 90 -1 90", "the cell angle beta = -1 must not be below 0 degrees, in"},
               {"WAVE nan", "the wavelength must be above 0 and at most 100 angstrom, in"},
               {"WAVE 1e308", "the wavelength must be above 0"}, {"WAVE 0", "the wavelength must be above 0"}};
  for (const auto& c : cases) {
    Test_Run t;
    try {
      sorvane::Read_Instructions(t.run, Red({"WAVE 1.0", c.line}), "bad.red");
      // Reached only when nothing was thrown, so a silently accepted value fails the test with its
      // line shown.
      ADD_FAILURE() << c.line;
    } catch (const Sorvane_Error& e) {
      EXPECT_NE(std::string(e.what()).find("bad.red, line 5"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
  Test_Run t;
  // Two lines are fewer than the title, input and output lines a control file opens with, so the
  // reading is refused before any keyword.
  EXPECT_THROW(sorvane::Read_Instructions(t.run, {"title", "INPFIL x"}, "short.red"), Sorvane_Error);
}

// Item names inside the block depend on case: the lower-case twin_end does not close it, since the
// type, matrix and group after it are still read. The comment line within the block is passed over
// too.
TEST(Sorvane_Instructions, Twin_Block_Items) {
  Test_Run t;
  sorvane::Read_Instructions(t.run,
                             Red({"WAVE 0.9", "TWIN", "TWIN_nam Two domains", "twin_end", "TWIN_typ 4",
                                  "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_ubm 0.1 0 0 0 0.1 0 0 0 0.1", "# comment",
                                  "TWIN_spg P m m m", "TWIN_end", "SCALE 2.0"}),
                             "t.red");
  const auto& tb = t.run.Twin_Block;
  EXPECT_TRUE(t.run.Settings.Twin_Given);
  EXPECT_TRUE(tb.Complete);
  EXPECT_EQ(tb.Name, " Two domains");  // the text after the item name, as written
  EXPECT_EQ(tb.Type, 4);
  EXPECT_EQ(tb.N_Domains, 2);  // type 4 counts domain 1, the matrix fills entry 2
  EXPECT_FLOAT_EQ(tb.Domain_Matrix[1][1][1], 1.0f);
  EXPECT_TRUE(tb.Ub_Given);
  // The block itself gives no wavelength. The 0.9 comes from the WAVE line read before TWIN.
  EXPECT_FLOAT_EQ(tb.Lambda, 0.9f);
  EXPECT_EQ(tb.Domain_Group, "P m m m");
  EXPECT_FLOAT_EQ(t.run.Settings.Scale, 2.0f);  // the keyword lines go on after TWIN_end

  Test_Run open;  // without TWIN_end every following line belongs to the block
  sorvane::Read_Instructions(open.run, Red({"TWIN", "TWIN_typ 1", "SCALE 3.0"}), "o.red");
  // Running out of lines also completes the block. SCALE was swallowed by it as an unknown item,
  // so the scale counts as not given.
  EXPECT_TRUE(open.run.Twin_Block.Complete);
  EXPECT_FALSE(open.run.Settings.Scale_Given);
}

// Two kinds of refusal: an illegal type is reported on the screen and leaves the block incomplete
// while reading goes on, but one matrix too many throws and ends the reading.
TEST(Sorvane_Instructions, Twin_Block_Refusals) {
  Test_Run t;
  sorvane::Read_Instructions(t.run, Red({"TWIN", "TWIN_typ 5", "TWIN_end", "SCALE 2"}), "t.red");
  EXPECT_NE(t.screen.str().find(" => Illegal TWIN_typ: It should be 1,2,3 or 4!"), std::string::npos);
  EXPECT_FALSE(t.run.Twin_Block.Complete);
  // SCALE stands after TWIN_end, so this shows that the reader found the end of the block in spite
  // of the bad type.
  EXPECT_TRUE(t.run.Settings.Scale_Given);

  std::vector<std::string> block = {"TWIN", "TWIN_typ 1"};
  for (int i = 0; i < 25; ++i) block.push_back("TWIN_mat 1 0 0 0 1 0 0 0 1");
  Test_Run many;
  try {
    sorvane::Read_Instructions(many.run, Red(block), "many.red");
    ADD_FAILURE();
  } catch (const Sorvane_Error& e) {
    EXPECT_NE(std::string(e.what()).find("many.red, line 30"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------------------------------
// Reflection layouts
// ---------------------------------------------------------------------------------------

Test_Run Cubic_Run(int layout, std::vector<std::string> extra = {}) {
  Test_Run t;
  std::vector<std::string> keys = {"CELL 5.0 5.0 5.0 90 90 90", "WAVE 1.0", "HKL_T " + std::to_string(layout)};
  keys.insert(keys.end(), extra.begin(), extra.end());
  sorvane::Read_Instructions(t.run, Red(keys), "r.red");
  return t;
}

TEST(Sorvane_Reflections, Free_Format_Index_Rules) {
  // A record with the keywords it is read under. hr is the index expected in the store, after
  // transformation and rounding; removed is the message expected when the record is dropped.
  struct Case {
    std::vector<std::string> extra;
    std::string record;
    bool kept;
    Vec3 hr;
    std::string removed;
  };
  // With the tolerance of 0.01, 1.004 is rounded to 1 and 1.02 is removed. A propagation vector
  // lets 0.5 stand. The transformation comes before the test for integers: doubling turns 0.5 0.5
  // 0 into 1 1 0, while 0.25 becomes 0.5 and is removed, and the message shows the transformed
  // index.
  const Case cases[] = {
      {{}, "1.004 2 3 100 5", true, {1, 2, 3}, ""},
      {{}, "1.02 2 3 100 5", false, {}, " => Removed reflection (non-integer):    1.020   2.000   3.000"},
      {{"KVEC 0.5 0 0"}, "0.5 0 0 100 5", true, {0.5f, 0, 0}, ""},
      {{"TRANS 2 0 0 0 2 0 0 0 2"}, "0.5 0.5 0 10 1", true, {1, 1, 0}, ""},
      {{"TRANS 2 0 0 0 2 0 0 0 2"}, "0.25 0 0 10 1", false, {}, "   0.500   0.000   0.000"},
  };
  for (const auto& c : cases) {
    Test_Run t = Cubic_Run(1, c.extra);
    // The three plain records keep the store at the three reflections the reader asks for even
    // when the tested record is removed. Under the doubling they become 2 0 0, 4 0 0 and 6 0 0,
    // still integers.
    sorvane::Read_Reflections(t.run, {c.record, "1 0 0 10 1", "2 0 0 10 1", "3 0 0 10 1"});
    const auto& st = t.run.Reflection_Store;
    ASSERT_EQ(st.N, c.kept ? 4 : 3) << c.record;
    if (c.kept) {
      bool found = false;
      // The record is searched for, since the reader orders the store by two-theta and its place
      // there differs from its place in the input.
      for (int i = 0; i < st.N; ++i) found = found || (std::fabs(st.Hr[i][0] - c.hr[0]) < 1e-5f &&
                                                       std::fabs(st.Hr[i][1] - c.hr[1]) < 1e-5f &&
                                                       std::fabs(st.Hr[i][2] - c.hr[2]) < 1e-5f);
      EXPECT_TRUE(found) << c.record;
    } else {
      EXPECT_NE(t.screen.str().find(c.removed), std::string::npos) << t.screen.str();
    }
  }
  // A half-integer index accepted under KVEC must also switch the run to real indices.
  Test_Run k = Cubic_Run(1, {"KVEC 0.5 0 0"});
  sorvane::Read_Reflections(k.run, {"0.5 0 0 100 5", "1 0 0 10 1", "2 0 0 10 1"});
  EXPECT_TRUE(k.run.Real_Index_Mode);
}

// The records are given out of order, with a negative intensity and a zero sigma, and with a
// further record behind the one that ends the data. Layouts 0 and 4 have different floors and
// different end marks.
TEST(Sorvane_Reflections, Floors_Ends_And_Order) {
  Test_Run t = Cubic_Run(0);
  sorvane::Read_Reflections(t.run, {"   3   0   0   50.00    2.00", "   1   0   0   -5.00    0.00",
                                    "   2   0   0   20.00    1.00", "   0   0   0", "   4   0   0   9.00    1.00"});
  const auto& st = t.run.Reflection_Store;
  // The 0 0 0 record ends the data, so 4 0 0 behind it is not read and three reflections remain.
  ASSERT_EQ(st.N, 3);
  EXPECT_FLOAT_EQ(st.Hr[0][0], 1.0f);  // ordered by ascending two-theta
  // An intensity of -5 is raised to 0.0001 and a sigma of 0 to 0.01, which keeps the weight
  // 1/sigma squared finite in the merge.
  EXPECT_FLOAT_EQ(st.Intens[0], 0.0001f);
  EXPECT_FLOAT_EQ(st.Sigma[0], 0.01f);
  EXPECT_LT(st.Ang[0][0], st.Ang[1][0]);
  EXPECT_NE(t.screen.str().find(" => Reflections ordered by ascending two-theta O.K.!"), std::string::npos);

  // Layout 4 ends at a record numbered 0, so 4 0 0 is not read. Its floors are 0.001 for the
  // intensity and 0.004 for sigma, not those of layout 0.
  Test_Run b = Cubic_Run(4);
  sorvane::Read_Reflections(b.run, {"     1   1   0   0    -10.00      0.00   10.00    5.00    0.00    0.00",
                                    "     2   2   0   0     10.00      1.00   20.00   10.00    0.00    0.00",
                                    "     3   3   0   0     10.00      1.00   30.00   15.00    0.00    0.00",
                                    "     0   4   0   0     10.00      1.00   30.00   15.00    0.00    0.00"});
  ASSERT_EQ(b.run.Reflection_Store.N, 3);
  EXPECT_FLOAT_EQ(b.run.Reflection_Store.Intens[0], 0.001f);
  EXPECT_FLOAT_EQ(b.run.Reflection_Store.Sigma[0], 0.004f);

  // Two reflections are one fewer than the reader accepts. The reason goes to the screen before
  // the throw, so both are checked.
  Test_Run few = Cubic_Run(1);
  EXPECT_THROW(sorvane::Read_Reflections(few.run, {"1 0 0 1 1", "2 0 0 1 1"}), Sorvane_Error);
  EXPECT_NE(few.screen.str().find("TOO LOW"), std::string::npos);
}

TEST(Sorvane_Reflections, Layout_Five_Format_Deduction) {
  // The format is deduced from the decimal points in the line. After the six columns of the
  // number, "  1.000" is seven wide and gives f7.3, "  1.00" is six wide and gives f6.2, and "
  // 1.000" is eight wide and gives f8.3, the one case here that is announced. Without points the
  // format is empty.
  const struct {
    std::string line;
    std::string format;
    bool announce;
  } cases[] = {
      {"    12  1.000  2.000  3.000", "(i6,3f7.3,2f10.2,4f8.2)", false},
      {"    12  1.00  2.00  3.00", "(i6,3f6.2,f8.0,f4.0,4f8.2)", false},
      {"    12   1.000   2.000   3.000", "(i6,3f8.3,2f10.2,4f8.2)", true},
      {"    12  no dots here", "", false},
  };
  for (const auto& c : cases) {
    // Reset for each line, so a true left by an earlier line cannot pass for the answer of this
    // one.
    bool announce = false;
    EXPECT_EQ(sorvane::Layout5_Format(c.line, announce), c.format) << c.line;
    EXPECT_EQ(announce, c.announce) << c.line;
  }
}

TEST(Sorvane_Reflections, Limits_Are_Refused_With_File_And_Line) {
  {
    Test_Run t = Cubic_Run(1);
    std::vector<std::string> lines(sorvane::Max_Reflections + 1, "1 0 0 10 1");
    try {
      sorvane::Read_Reflections(t.run, lines);
      ADD_FAILURE();
    } catch (const Sorvane_Error& e) {
      EXPECT_NE(std::string(e.what()).find("data.hkl, line 400001"), std::string::npos) << e.what();
    }
  }
  const std::vector<std::string> header = {"title", "(3i4,i4,2f10.2,i4,4f8.4)", "info"};
  // Builds a layout 7 file from its count line and whatever follows. With "49" nothing follows, so
  // the refusal must come from the count itself and not from reading the vectors.
  auto sxd = [&](const std::string& count_line, std::vector<std::string> rest) {
    std::vector<std::string> lines = header;
    lines.push_back(count_line);
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
  };
  const struct {
    std::vector<std::string> lines;
    std::string text;
  } cases[] = {
      {sxd("49", {}), "more than 48 propagation vectors in data.hkl, line 4"},
      {sxd("1", {"1 0.5 0 0", "   1   0   0   0    100.00      1.00   1  1.0000  0.0000  0.0000  0.0000"}),
       "number 0 is not among the 1 listed, in data.hkl, line 6"},
      {sxd("1", {"1 0.5 0 0", "   1   0   0   2    100.00      1.00   1  1.0000  0.0000  0.0000  0.0000"}),
       "number 2 is not among the 1 listed"},
  };
  // The fourth number of a reflection record names its propagation vector, counted from 1. With
  // one vector listed, 0 and 2 are the nearest numbers outside the range on either side.
  for (const auto& c : cases) {
    Test_Run t = Cubic_Run(7, {"KVEC 0.5 0 0"});
    try {
      sorvane::Read_Reflections(t.run, c.lines);
      ADD_FAILURE() << c.text;
    } catch (const Sorvane_Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
}

// Numbers that cannot be merged or written are refused at their line, not carried into the
// .int file as NaN or "****".
TEST(Sorvane_Reflections, Non_Finite_Numbers_And_Huge_Indices_Are_Refused_With_File_And_Line) {
  // The bad record stands first, second or third in its file, so the line number must follow the
  // record and not a fixed place. nan is tried as intensity and inf as sigma.
  const struct {
    std::vector<std::string> lines;
    std::string text;
  } cases[] = {
      {{"1 0 0 10 1", "0 1 0 nan 1"}, "intensity or its sigma is not a finite number, in data.hkl, line 2"},
      {{"1 0 0 10 inf"}, "intensity or its sigma is not a finite number, in data.hkl, line 1"},
      {{"1 0 0 10 1", "1 1 0 10 1", "2000000000 0 0 10 1"}, "an index beyond +-999, in data.hkl, line 3"},
      {{"0 -1000 0 10 1"}, "an index beyond +-999, in data.hkl, line 1"},
  };
  for (const auto& c : cases) {
    Test_Run t = Cubic_Run(1);
    try {
      sorvane::Read_Reflections(t.run, c.lines);
      ADD_FAILURE() << c.text;
    } catch (const Sorvane_Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
  // The limit itself is allowed: 999 and -999 are kept, while -1000 above is refused.
  Test_Run t = Cubic_Run(1);
  sorvane::Read_Reflections(t.run, {"999 -999 0 10 1", "1 0 0 10 1", "0 1 0 10 1"});
  EXPECT_EQ(t.run.Reflection_Store.N, 3);
}

// ---------------------------------------------------------------------------------------
// Merging
// ---------------------------------------------------------------------------------------

struct Obs {
  Vec3 h;
  float i, s;
};

// Writes the observations straight into the store, without the reader's rounding, floors and
// ordering. The store is a set of parallel arrays, so an observation has to add one entry to each
// of them, or the later stages would index past the shorter ones. It appends, so it is meant for a
// new run.
void Fill(Sorvane_Run_Type& run, const std::vector<Obs>& obs, const std::string& group) {
  auto& st = run.Reflection_Store;
  for (const auto& o : obs) {
    ++st.N;
    st.Numor.push_back(0);
    st.Hr.push_back(o.h);
    // Left at zero for each observation, so the groups found in these tests must come from the
    // real indices in Hr.
    st.Ih.push_back({0, 0, 0});
    st.Intens.push_back(o.i);
    st.Sigma.push_back(o.s);
    st.Ang.push_back({10.0f, 0, 0, 0});  // one key: every pair is a candidate
    for (auto* c : {&st.Domain_Code, &st.Ivk, &st.Cod}) c->push_back(0);
    for (auto* c : {&st.Lambda, &st.Twotheta, &st.Absorpt, &st.Tbar}) c->push_back(0.0f);
  }
  // An unreadable symbol does not show here; tests that take many symbols ask orvl::Symmetry_Error
  // afterwards.
  orvl::Set_SpaceGroup(group, run.SpG);
}

// 0 1 0 and 0 -1 0 are equivalent in P 2 only through the Friedel law, and 1 0 0 stands alone. One
// pair and one single show which figures count merged observations and which leave singles out.
TEST(Sorvane_Merge, Weighted_Means_Sigmas_And_R_Factors) {
  Test_Run t;
  Fill(t.run, {{{0, 1, 0}, 100, 10}, {{0, -1, 0}, 120, 20}, {{1, 0, 0}, 50, 5}}, "P 2");
  sorvane::Merge_Equivalents(t.run);
  sorvane::Reduction_Statistics(t.run);
  ASSERT_EQ(t.run.Group_List.size(), 2u);
  const auto& g = t.run.Group_List[0];
  EXPECT_EQ(g.Neqv, 2);
  // Weights 1/100 and 1/400: <I> = (100*0.8 + 120*0.2) = 104.
  EXPECT_NEAR(g.Inten, 104.0f, 1e-3f);
  // Squared deviations 16 and 256 with the normalised weights 0.8 and 0.2 give 12.8 + 51.2 = 64,
  // so a deviation of 8. The larger value 15, the mean of the sigmas 10 and 20, is the one
  // expected.
  const double var = 0.8 * 16.0 + 0.2 * 256.0;
  EXPECT_NEAR(g.Sig, std::max(std::sqrt(var), 15.0), 1e-3);
  // Sigma by propagation: the root of 10 squared plus 20 squared, divided by the two members,
  // about 11.18.
  EXPECT_NEAR(g.Sig_Prop, std::sqrt(500.0) / 2.0, 1e-3);
  EXPECT_EQ(g.Dubious, 0);
  const auto& f = t.run.Figures;
  // Counts observations, not groups: the two members of the pair, without the single 1 0 0.
  EXPECT_EQ(f.N_With_Equivalents, 2);
  // Deviations 4 and 16 from the mean 104 over the sum 220 of the pair give about 9.09 percent.
  // The 50 of the single reflection is not in the denominator.
  EXPECT_NEAR(f.R_Internal, 100.0 * (4.0 + 16.0) / 220.0, 1e-3);
  // gi is 1/0.0125 = 80. The numerator is 80 x 0.8 = 64 and the denominator 80 x 136 = 10880,
  // which gives about 7.67 percent.
  const double gi = 1.0 / (1.0 / 100 + 1.0 / 400);
  const double num = gi * (16.0 / 100 + 256.0 / 400), den = gi * (100.0 + 36.0);
  EXPECT_NEAR(f.R_Weighted, 100.0 * std::sqrt(num / den), 1e-3);
  // The average runs over the observations that have equivalents, (100 + 120)/2 = 110. The mean of
  // the two merged groups would be 77.
  EXPECT_NEAR(f.Average_Intensity, 220.0 / 2.0, 1e-3);

  Test_Run nf;  // without the Friedel law h and -h of an acentric group stay apart
  nf.run.Settings.Friedel_Law = false;
  Fill(nf.run, {{{0, 1, 0}, 100, 10}, {{0, -1, 0}, 120, 20}, {{1, 0, 0}, 50, 5}}, "P 2");
  sorvane::Merge_Equivalents(nf.run);
  EXPECT_EQ(nf.run.Group_List.size(), 3u);
}

TEST(Sorvane_Merge, Absences_Dubious_Groups_And_Large_Groups) {
  Test_Run t;
  t.run.Settings.Warn = 0.25f;
  std::vector<Obs> obs = {{{0, 1, 0}, 5, 1}, {{0, 2, 0}, 100, 1}, {{0, -2, 0}, 200, 1}};
  // 150 observations of 10 and 150 of 11 with equal sigmas, so the merged mean is 10.5.
  for (int i = 0; i < 300; ++i) obs.push_back({{1, 1, 1}, 10.0f + (i % 2), 1.0f});
  Fill(t.run, obs, "P 21");
  sorvane::Merge_Equivalents(t.run);
  EXPECT_EQ(t.run.Figures.N_Absent, 1);  // 0 1 0 is absent in P 21
  ASSERT_EQ(t.run.Group_List.size(), 2u);
  // The absent 0 1 0 forms no group, so the first group is that of 0 2 0. Its members 100 and 200
  // have the mean 150 and lie a third of it away, and with Warn at 0.25 the group is marked.
  EXPECT_EQ(t.run.Group_List[0].Dubious, 1);
  EXPECT_EQ(t.run.Group_List[1].Neqv, 300);  // more members than the old scratch held
  EXPECT_NEAR(t.run.Group_List[1].Inten, 10.5f, 1e-4f);

  Test_Run none;  // every observation absent: no group, averages 0 and said so
  Fill(none.run, {{{0, 1, 0}, 5, 1}, {{0, 3, 0}, 5, 1}, {{0, -1, 0}, 5, 1}}, "P 21");
  sorvane::Merge_Equivalents(none.run);
  sorvane::Reduction_Statistics(none.run);
  sorvane::Write_Statistics(none.run);
  EXPECT_EQ(none.run.Figures.N_Groups, 0);
  // Compared with exact zero on purpose: an average divided by a count of zero would be NaN, and
  // NaN fails this comparison.
  EXPECT_EQ(none.run.Figures.Average_Intensity, 0.0f);
  EXPECT_EQ(none.run.Figures.Average_Sigma, 0.0f);
  EXPECT_NE(none.screen.str().find("No independent reflection was formed"), std::string::npos);
}

/// The groups of the window scan, found the plain way: each leader (the first observation
/// not yet merged nor absent) takes every later observation within 0.2 degrees equivalent
/// to it. Per observation the number of its leader, 0 when it is in no group.
std::vector<int32_t> Window_Scan_Groups(const Sorvane_Run_Type& run) {
  const auto& st = run.Reflection_Store;
  std::vector<int32_t> group_of(st.N, 0);
  for (int32_t d = 0; d < st.N; ++d) {
    if (group_of[d] != 0) continue;
    const Vec3 hd = sorvane::Rounded(st.Hr[d]);
    if (orvl::Is_HklR_Absent(hd, run.SpG)) continue;
    // Numbers start at 1, which leaves 0 free to mean absent.
    group_of[d] = d + 1;
    for (int32_t k = d + 1; k < st.N; ++k) {
      // Stops at the first key outside the window instead of skipping it. In a store not ordered
      // by angle, a later observation back inside the window is therefore not reached, and the
      // merge has to give the same groups.
      if (std::fabs(st.Ang[d][0] - st.Ang[k][0]) > 0.2f) break;
      // No check that k is already taken is needed. An earlier leader that reached k passed d on
      // the way, and d, being equivalent to k, would have joined that leader too.
      if (orvl::HklR_Equiv(hd, st.Hr[k], run.SpG, run.Settings.Friedel_Law)) group_of[k] = d + 1;
    }
  }
  return group_of;
}

TEST(Sorvane_Merge, Groups_From_Sorted_Keys_Are_Those_Of_The_Window_Scan) {
  // Dense data: every reflection of a small sphere, some twice, in random order, so that a
  // window of 0.2 degrees holds many classes (some of equal length, as 5 0 0 and 3 4 0 in a
  // cubic cell). Settings of every family, with and without the Friedel law; stores ordered
  // by angle as the reader leaves them, and one left unordered.
  const struct {
    const char* group;
    orvl::Real_Vector_3 lengths, angles;
  } cases[] = {{"F d -3 m", {9.0f, 9.0f, 9.0f}, {90, 90, 90}},    {"P a -3", {6.0f, 6.0f, 6.0f}, {90, 90, 90}},
               {"P 63/m", {7.0f, 7.0f, 9.0f}, {90, 90, 120}},      {"R -3 m", {6.0f, 6.0f, 14.0f}, {90, 90, 120}},
               {"P 1 21/c 1", {6.0f, 7.0f, 8.0f}, {90, 100, 90}},  {"P -4 21 m", {7.0f, 7.0f, 5.0f}, {90, 90, 90}},
               {"C m c a", {8.0f, 9.0f, 10.0f}, {90, 90, 90}},      {"P 1", {5.0f, 6.0f, 7.0f}, {80, 85, 95}}};
  // A fixed seed, so a failing setting can be repeated with the same library.
  std::mt19937 rng(5);
  int checked = 0;
  for (const auto& c : cases)
    for (const bool friedel : {true, false})
      for (const bool ordered : {true, false}) {
        Test_Run t;
        t.run.Settings.Friedel_Law = friedel;
        orvl::Cell_Type cell;
        orvl::Set_Cell_Metrics(c.lengths, c.angles, cell);
        std::vector<Obs> obs;
        std::vector<float> two_theta;
        for (int h = -5; h <= 5; ++h)
          for (int k = -5; k <= 5; ++k)
            for (int l = -5; l <= 5; ++l) {
              if (h == 0 && k == 0 && l == 0) continue;
              const Vec3 hr{float(h), float(k), float(l)};
              const float s = orvl::HklR_Sinth_Lambda(hr, cell);
              if (s > 0.45f) continue;
              // Reflections whose index sum is a multiple of 5 are entered twice, so identical
              // indices occur beside symmetry equivalents.
              for (int copy = 0; copy < ((h + k + l) % 5 == 0 ? 2 : 1); ++copy) {
                obs.push_back({hr, 100.0f + float(rng() % 50), 2.0f + float(rng() % 3)});
                // Two-theta for a wavelength of 0.7. With s at most 0.45 the sine is at most
                // 0.315, well inside the range of the arcsine.
                two_theta.push_back(2.0f * orvl::Asin_Deg_sp(0.7f * s));
              }
            }
        std::vector<std::size_t> order(obs.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<Obs> shuffled;
        for (std::size_t i : order) shuffled.push_back(obs[i]);
        Fill(t.run, shuffled, c.group);
        ASSERT_FALSE(orvl::Symmetry_Error()) << c.group;
        // Fill gave one common key to the observations. The angles are put in afterwards through
        // the same permutation as the observations, otherwise they would belong to other
        // reflections.
        for (std::size_t i = 0; i < order.size(); ++i) t.run.Reflection_Store.Ang[i][0] = two_theta[order[i]];
        if (ordered) sorvane::Order_By_Key(t.run.Reflection_Store);
        sorvane::Merge_Equivalents(t.run);
        const std::string what = std::string(c.group) + (friedel ? " Friedel" : "") + (ordered ? " ordered" : "");
        EXPECT_EQ(t.run.Group_Of, Window_Scan_Groups(t.run)) << what;
        int32_t members = 0;
        for (const auto& g : t.run.Group_List) members += g.Neqv;
        // An observation is either a member of one group or absent, so the two counts must add up
        // to the whole store.
        EXPECT_EQ(members + t.run.Figures.N_Absent, t.run.Reflection_Store.N) << what;
        ++checked;
      }
  // Eight settings, two choices of the Friedel law and two orders make 32 runs.
  EXPECT_EQ(checked, 32);
}

// A table line holds a symbol, a bar and the absent indices separated by semicolons. The 728
// indices from -4 to 4 without 0 0 0 are merged in that group, and those left without a group must
// be exactly the listed ones.
TEST(Sorvane_Merge, Rejected_Absences_Match_Cctbx_For_A_Table_Of_Groups) {
  std::ifstream table(std::string(ORVL_TEST_DATA) + "/absences_cctbx.txt");
  int groups = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto bar = line.find('|');
    const std::string symbol = line.substr(0, bar);
    std::set<std::array<int, 3>> expected;
    std::istringstream list(line.substr(bar + 1));
    for (std::string item; std::getline(list, item, ';');) {
      std::istringstream in(item);
      std::array<int, 3> h{};
      in >> h[0] >> h[1] >> h[2];
      expected.insert(h);
    }
    std::vector<Obs> obs;
    for (int h = -4; h <= 4; ++h)
      for (int k = -4; k <= 4; ++k)
        for (int l = -4; l <= 4; ++l)
          if (h != 0 || k != 0 || l != 0) obs.push_back({{float(h), float(k), float(l)}, 10, 1});
    Test_Run t;
    Fill(t.run, obs, symbol);
    ASSERT_FALSE(orvl::Symmetry_Error()) << symbol;
    sorvane::Merge_Equivalents(t.run);
    std::set<std::array<int, 3>> rejected;
    // The merge leaves the store in the order Fill wrote it, so entry i of Group_Of belongs to
    // obs[i].
    for (std::size_t i = 0; i < obs.size(); ++i)
      if (t.run.Group_Of[i] == 0) rejected.insert({int(obs[i].h[0]), int(obs[i].h[1]), int(obs[i].h[2])});
    EXPECT_EQ(rejected, expected) << symbol;
    EXPECT_EQ(t.run.Figures.N_Absent, static_cast<int>(expected.size())) << symbol;
    ++groups;
  }
  // Without this count a missing table would run the loop zero times and pass.
  EXPECT_EQ(groups, 12);
}

// The reference file holds the satellites of k = 1/2 0 0 with h doubled, which makes its merged
// indices integers: h = 0.5 here is 1 there.
TEST(Sorvane_Merge, Satellites_Of_A_Propagation_Vector_Merge_As_Cctbx_Merges_Them) {
  std::ifstream data(std::string(ORVL_TEST_DATA) + "/kvector_merge.txt");
  std::vector<Obs> obs;
  std::vector<std::pair<std::array<int, 3>, double>> merged;
  double r_int = 0.0;
  for (std::string line; std::getline(data, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "r_int") in >> r_int;
    if (key == "obs") {
      Obs o;
      in >> o.h[0] >> o.h[1] >> o.h[2] >> o.i >> o.s;
      obs.push_back(o);
    }
    if (key == "merged") {
      std::array<int, 3> h{};
      double mean = 0.0;
      in >> h[0] >> h[1] >> h[2] >> mean;
      // In P m m m with the Friedel law the sign of an index does not matter, so both sides are
      // compared by absolute values.
      merged.push_back({{std::abs(h[0]), std::abs(h[1]), std::abs(h[2])}, mean});
    }
  }
  ASSERT_EQ(obs.size(), 150u);
  Test_Run t;
  t.run.Settings.Kvec_Given = true;
  t.run.Settings.Kvec = {0.5f, 0.0f, 0.0f};
  Fill(t.run, obs, "P m m m");
  // Has to follow Fill, which sets the space group from which the group of k is built.
  orvl::Build_Group_k(t.run.Settings.Kvec, t.run.SpG, t.run.Gk);
  sorvane::Merge_Equivalents(t.run);
  sorvane::Reduction_Statistics(t.run);
  ASSERT_EQ(t.run.Group_List.size(), merged.size());
  for (const auto& g : t.run.Group_List) {
    // Ini counts from 1, hence the subtraction.
    const Vec3& h = t.run.Reflection_Store.Hr[g.Ini - 1];
    const std::array<int, 3> doubled = {std::abs(int(std::lround(2 * h[0]))), std::abs(int(std::lround(h[1]))),
                                        std::abs(int(std::lround(h[2])))};
    bool found = false;
    for (const auto& m : merged)
      if (m.first == doubled) {
        found = true;
        EXPECT_NEAR(g.Inten, m.second, 1e-4 * m.second);
      }
    EXPECT_TRUE(found) << h[0] << " " << h[1] << " " << h[2];
    // 2k is the reciprocal lattice vector 1 0 0, so -k is equivalent to k and the star has a
    // single arm.
    EXPECT_EQ(g.Star_Arm, 1);
  }
  EXPECT_NEAR(t.run.Figures.R_Internal, r_int, 1e-3);
}

// ---------------------------------------------------------------------------------------
// Twin domains
// ---------------------------------------------------------------------------------------

TEST(Sorvane_Twins, A_Law_By_Rotations_Indexes_Like_The_Same_Law_By_Matrices) {
  const std::vector<std::string> common = {"CELL 4.0 4.0 6.0 90 90 90", "WAVE 1.0", "TWIN"};
  auto run_with = [&](std::vector<std::string> block) {
    std::vector<std::string> keys = common;
    keys.insert(keys.end(), block.begin(), block.end());
    keys.push_back("TWIN_end");
    // Kept on the heap, because the run points at the streams of its own Test_Run and these must
    // stay at the same address when the lambda hands the run back.
    auto t = std::make_unique<Test_Run>();
    sorvane::Read_Instructions(t->run, Red(keys), "t.red");
    sorvane::Setup_Twin_Law(t->run);
    return t;
  };
  // A 90-degree turn about c and a 2-fold about [110] of a tetragonal cell.
  auto by_rotation = run_with({"TWIN_typ 4", "TWIN_rot 0 0 1 90", "TWIN_rot 1 1 0 180"});
  auto by_matrix = run_with({"TWIN_typ 2", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 0 1 0 -1 0 0 0 0 1",
                             "TWIN_mat 0 1 0 1 0 0 0 0 -1"});
  // The last index is fractional, so the two laws are also compared where the result need not be
  // an integer.
  const Vec3 cases[] = {{1, 2, 3}, {0, 0, 1}, {2, -1, 0}, {0.5f, 0.25f, 1}};
  for (const Vec3& h : cases) {
    sorvane::Domain_Indices_Type a, b;
    sorvane::Twin_Domain_Indices(by_rotation->run, h, {0, 0, 0, 0}, a);
    sorvane::Twin_Domain_Indices(by_matrix->run, h, {0, 0, 0, 0}, b);
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(a.Code[n], b.Code[n]) << n;
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.H[n][j], b.H[n][j], 1e-4f) << n << " " << j;
    }
  }
  // Fixes the sense of the turn with numbers: 1 2 3 goes to 2 -1 3, whereas a turn the other way
  // would give -2 1 3.
  sorvane::Domain_Indices_Type d;
  sorvane::Twin_Domain_Indices(by_rotation->run, {1, 2, 3}, {0, 0, 0, 0}, d);
  EXPECT_NEAR(d.H[1][0], 2.0f, 1e-4f);  // (h k l) -> (k -h l) under the 90-degree turn
  EXPECT_NEAR(d.H[1][1], -1.0f, 1e-4f);
}

TEST(Sorvane_Twins, Domain_Indices_Of_Known_Laws) {
  // The blocks that express a law named in the table. The merohedral law is written both as
  // matrices and as a rotation, and both must give the table's indices. In the other law the third
  // row makes l' = -0.5h - l, so 1 0 0 goes to 1 0 -0.5.
  const std::map<std::string, std::vector<std::vector<std::string>>> blocks = {
      {"merohedral",
       {{"TWIN_typ 2", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 0 1 0 1 0 0 0 0 -1"},
        {"TWIN_typ 4", "TWIN_rot 1 1 0 180"}}},
      {"non_merohedral", {{"TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 1 0 0 0 -1 0 -0.5 0 -1"}}}};
  std::ifstream table(std::string(ORVL_TEST_DATA) + "/twin_domains.txt");
  int cases = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, '|');) fields.push_back(f);
    ASSERT_EQ(fields.size(), 4u);
    Vec3 h{};
    std::istringstream(fields[1]) >> h[0] >> h[1] >> h[2];
    // A law name that is not in the map makes at() throw, so a new kind of table line cannot be
    // passed over.
    for (const auto& block : blocks.at(fields[0])) {
      std::vector<std::string> keys = {"CELL 4.0 4.0 6.0 90 90 90", "TWIN"};
      keys.insert(keys.end(), block.begin(), block.end());
      keys.push_back("TWIN_end");
      Test_Run t;
      sorvane::Read_Instructions(t.run, Red(keys), "t.red");
      sorvane::Setup_Twin_Law(t.run);
      sorvane::Domain_Indices_Type d;
      sorvane::Twin_Domain_Indices(t.run, h, {0, 0, 0, 0}, d);
      for (int n = 0; n < 2; ++n) {
        int code = 0;
        Vec3 hn{};
        // Fields 2 and 3 hold the code and the index expected for domains 1 and 2.
        std::istringstream(fields[2 + n]) >> code >> hn[0] >> hn[1] >> hn[2];
        EXPECT_EQ(d.Code[n], code) << line << " " << block[0];
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(d.H[n][j], hn[j], 1e-4f) << line << " " << block[0];
      }
    }
    ++cases;
  }
  // Guards against a missing or shortened table, which would otherwise pass with fewer cases.
  EXPECT_EQ(cases, 18);
}

// The matrices halve h for domain 1, halve k for domain 2 and change nothing for domain 3. 1 1 0
// becomes 0.5 1 0 and 1 0.5 0 in the first two, so just domain 3 contributes. 2 1 0 becomes 1 1 0
// in domain 1, which then contributes, and 2 0.5 0 in domain 2, which does not.
TEST(Sorvane_Twins, Type_One_Contributions) {
  Test_Run t;
  sorvane::Read_Instructions(t.run,
                             Red({"TWIN", "TWIN_typ 1", "TWIN_mat 0.5 0 0 0 1 0 0 0 1",
                                  "TWIN_mat 1 0 0 0 0.5 0 0 0 1", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_end"}),
                             "t.red");
  sorvane::Setup_Twin_Law(t.run);
  sorvane::Domain_Indices_Type d;
  sorvane::Twin_Domain_Indices(t.run, {1, 1, 0}, {0, 0, 0, 0}, d);
  EXPECT_EQ(d.Code[0], 0);
  EXPECT_EQ(d.Code[1], 0);
  EXPECT_EQ(d.Code[2], 1);
  sorvane::Twin_Domain_Indices(t.run, {2, 1, 0}, {0, 0, 0, 0}, d);
  EXPECT_EQ(d.Code[0], 1);
  EXPECT_EQ(d.Code[1], 0);
}

// The components must be exactly zero, so a small remainder from rounding fails the test.
TEST(Sorvane_Output, Zero_Scattering_Vector) {
  const Vec3 q = sorvane::Normal_Beam_Q(1.0f, 0.0f, 10.0f, 0.0f);
  EXPECT_EQ(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], 0.0f);
}

}  // namespace
