// Tests of the multidetector-pairs, counts, DMC/HRPT and variable-time readers.
#include <gtest/gtest.h>

#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"

using namespace orvl;
using pattern_test::Data;
using pattern_test::Error_Text;
using pattern_test::Read_With;
using pattern_test::Scratch;

TEST(ContribPairs, FixedColumnsAndVariances) {
  for (const char* name : {"contrib_pairs.dat", "contrib_pairs_crlf.dat"}) {
    Diffraction_Pattern_Type pat;
    // The preset of 7 is not a value from the file. It shows that this reader leaves the scale of
    // the record alone.
    pat.scale = 7.0f;
    Read_With(Read_Pattern_Contrib_Pairs, Data(name), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.title, "Belsk powder   of MnO");
    EXPECT_EQ(pat.monitor, 123456.0f);
    EXPECT_EQ(pat.xmin, 5.0f);
    EXPECT_FLOAT_EQ(pat.step, 0.1f);  // "100" without a point: three implied decimals
    EXPECT_EQ(pat.tset, 295.0f);
    EXPECT_EQ(pat.tsamp, 297.5f);
    EXPECT_EQ(pat.scale, 7.0f);
    EXPECT_EQ(pat.npts, 25);
    EXPECT_EQ(pat.sigma[0], 500.0f);
    EXPECT_EQ(pat.sigma[1], 125.0f);
    // 25 points have 24 steps: 5 + 24 * 0.1 = 7.4.
    EXPECT_FLOAT_EQ(pat.xmax, 7.4f);
  }
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Contrib_Pairs, Data("contrib_pairs_no_end.dat"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, check your instr parameter!");
  Read_With(Read_Pattern_Contrib_Pairs, Scratch("cp_two.dat", "a\nb\n"), pat);
  // This message has two blanks after "in" where the one above has one. The texts are compared
  // exactly, so the blanks must stay as they are.
  EXPECT_EQ(Error_Text(), " Error in  Intensity file, check your instr parameter!");
  Read_With(Read_Pattern_Contrib_Pairs, Scratch("cp_zero.dat", "a\nb\nc\n1\n   0\n"), pat);
  // A count of zero is refused before any intensity is looked for; the file ends right after it.
  EXPECT_EQ(Error_Text(), " Error in Intensity file, Number of points negative or zero!");
  Read_With(Read_Pattern_Contrib_Pairs, Scratch("cp_bad.dat", "a\nb\nc\n1\n   3\n 1   abc\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in  Intensity file, check your instr parameter!");
}

// The numbers after the comment lines are the point count, two temperatures, a flag for a sigma
// block and two monitors. The next line gives start, step and end, here 10 to 21 in twelve points.
TEST(CountsFormat, MonitorsAndSigmaBlock) {
  const std::string head = "Yarsk pattern\nxrays 2theta\n! Npoints ...\n! a comment\n  ! another\n";
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Counts_Format, Scratch("counts0.dat", head + "12 295 300 0 1000 2000\n10 1 21\n" +
                                                                   "10 20 30 40 50 60 70 80 90 100 110 120\n"),
            pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.title, "Yarsk pattern");
  EXPECT_EQ(pat.npts, 12);
  EXPECT_EQ(pat.tsamp, 295.0f);
  // The sample temperature comes first in the file and the set temperature second, so swapping the
  // two would go unnoticed without different values.
  EXPECT_EQ(pat.tset, 300.0f);
  EXPECT_EQ(pat.monitor, 1000.0f);
  // The intensity is 20, so its variance is 20 * 1000 / 2000 = 10.
  EXPECT_EQ(pat.sigma[1], 10.0f);  // factor 1000/2000
  Read_With(Read_Pattern_Counts_Format,
            Scratch("counts1.dat", head + "12 295 300 0 1000 1\n10 1 21\n" + std::string("1 2 3 4 5 6 7 8 9 10 11 12\n")),
            pat);
  EXPECT_EQ(pat.sigma[1], 2.0f);  // m2 = 1: factor 1
  Read_With(Read_Pattern_Counts_Format,
            Scratch("counts2.dat", head + "12 295 300 1 1000 1\n10 1 21\n" + std::string("1 2 3 4 5 6 7 8 9 10 11 12\n") +
                                       "3 3 3 3 3 3 3 3 3 3 3 0.0001\n"),
            pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.sigma[0], 9.0f);
  // The deviation 3 is squared to 9, but 0.0001 would give a variance of about 1e-8; such a tiny
  // value is replaced by 1, which keeps a weight of 1 / variance from growing huge.
  EXPECT_EQ(pat.sigma[11], 1.0f);
  // A file that ends among its comment lines, or before its sigmas.
  Read_With(Read_Pattern_Counts_Format, Scratch("counts_cut.dat", head), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, check your instr parameter!");
  Read_With(Read_Pattern_Counts_Format,
            Scratch("counts_cut2.dat", head + "12 295 300 1 1000 1\n10 1 21\n1 2 3 4 5 6 7 8 9 10 11 12\n"), pat);
  EXPECT_TRUE(Patterns_Error());
  Read_With(Read_Pattern_Counts_Format, Scratch("counts_zero.dat", head + "0 295 300 1 1000 1\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, Number of points negative or zero!");
}

// The sigma block is optional for this reader, but one that has begun must be complete.
TEST(Dmc, WithAndWithoutSigmas) {
  for (const char* name : {"dmc_sigmas.dat", "dmc_sigmas_crlf.dat"}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Dmc, Data(name), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.title, "DMC pattern of LaB6");
    EXPECT_EQ(pat.npts, 40);
    EXPECT_EQ(pat.sigma[39], 4.0f);
    EXPECT_EQ(pat.xmax, 29.5f);
  }
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Dmc, Data("dmc_plain.dat"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  for (std::int32_t i = 0; i < pat.npts; ++i) EXPECT_FLOAT_EQ(pat.sigma[i], pat.y[i]);
  Read_With(Read_Pattern_Dmc, Data("dmc_cut.dat"), pat);  // two intensity lines of four
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.y[19], 157.0f);
  // Two lines of ten values fill the points 0 to 19. The remaining points stay 0, and the cut file
  // is no error.
  EXPECT_EQ(pat.y[20], 0.0f);
  Read_With(Read_Pattern_Dmc, Scratch("dmc_19.dat", "t\ns\n10 0.5 19\n"), pat);
  // (19 - 10) / 0.5 + 1 = 19 points is one too few; an end of 19.5 gives 20 and is accepted below,
  // even without any intensities.
  EXPECT_EQ(Error_Text(), " Number of points too low! check your instr parameter!");
  Read_With(Read_Pattern_Dmc, Scratch("dmc_20.dat", "t\ns\n10 0.5 19.5\n"), pat);
  EXPECT_FALSE(Patterns_Error()) << Error_Text();
  Read_With(Read_Pattern_Dmc, Scratch("dmc_bad.dat", "t\ns\n10 0.5 19.5\n   abc\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file (intensities), check your instr parameter!");
  Read_With(Read_Pattern_Dmc, Scratch("dmc_sig.dat", "t\ns\n10 0.5 19.5\n1\n2\n3\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file (sigmas), check your instr parameter!");
  Read_With(Read_Pattern_Dmc, Scratch("dmc_range.dat", "t\ns\n"), pat);
  EXPECT_EQ(Error_Text(), " Error reading 2theta_min,step,2theta_max (third line), check your instr parameter!");
}

// Points counted for different times are brought to a common time, so the three values come out
// equal at 200.
TEST(TimeVariable, NormalisesToTheMeanTime) {
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Time_Variable, Data("time_variable.dat"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 3);
  EXPECT_EQ(pat.y, std::vector<float>({200.0f, 200.0f, 200.0f}));
  EXPECT_EQ(pat.sigma, pat.y);
  EXPECT_EQ(pat.tset, 0.0f);
  // The second point has a counting time of 0, by which its intensity cannot be divided.
  Read_With(Read_Pattern_Time_Variable, Scratch("tv_zero.dat", "t\na\nb\nc\n10 1 11\n   1.0     100   0.0     100\n"), pat);
  EXPECT_EQ(Error_Text(), " Zero time in *.DAT");
  // The message itself has 19 characters. The twentieth is a blank that Patterns_Error_Text keeps
  // and Error_Text does not show.
  EXPECT_EQ(Patterns_Error_Text().substr(0, 20), " Zero time in *.DAT ");
  Read_With(Read_Pattern_Time_Variable, Scratch("tv_cut.dat", "t\na\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in  Intensity file, check your instr parameter!");
}
