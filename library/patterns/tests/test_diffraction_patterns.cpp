// Tests of the pattern record and of the free-format reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"

using namespace orvl;
using pattern_test::Data;
using pattern_test::Error_Text;
using pattern_test::Scratch;

namespace {

// Read_File hands its callback a unit and a pattern, so the lambda carries the third argument of
// Read_Pattern_Free, the extension. Capturing by reference is enough because the callback runs
// before this function returns. A file that can't be opened fails the ASSERT inside Read_File,
// which leaves that helper but not the test, so the checks after the call still run on `pat` as it
// stood.
void Read_Free(const std::string& path, Diffraction_Pattern_Type& pat, std::string_view ext = "") {
  pattern_test::Read_File(path, pat, [&](int u, Diffraction_Pattern_Type& p) { Read_Pattern_Free(u, p, ext); });
}

}  // namespace

TEST(PatternRecord, DefaultHasOnlySigmaIsVariance) {
  const Diffraction_Pattern_Type pat;
  EXPECT_TRUE(pat.sigma_is_variance);
  // The flags are joined with OR, so a single one that starts out true fails the check.
  EXPECT_FALSE(pat.const_step || pat.has_y || pat.has_ycalc || pat.has_bgr || pat.has_sigma || pat.alloc_x ||
               pat.alloc_y || pat.alloc_ycalc || pat.alloc_bgr || pat.alloc_sigma || pat.alloc_status);
  EXPECT_TRUE(pat.x.empty());
}

TEST(PatternRecord, AllocateFillsEveryArray) {
  Diffraction_Pattern_Type pat;
  Allocate_Diffraction_Pattern(pat, 5);
  EXPECT_EQ(pat.npts, 5);
  // Vector equality covers length and content at once: each array must hold exactly five zeros.
  for (const auto* a : {&pat.x, &pat.y, &pat.sigma, &pat.ycalc, &pat.bgr}) EXPECT_EQ(*a, std::vector<float>(5, 0.0f));
  // The status starts at 1 while the contribution counter starts at 0, so the two integer arrays
  // can't share one fill value.
  EXPECT_EQ(pat.point_status, std::vector<std::int32_t>(5, 1));
  EXPECT_EQ(pat.n_contrib, std::vector<std::int32_t>(5, 0));
  EXPECT_TRUE(pat.has_y && pat.has_ycalc && pat.has_bgr && pat.has_sigma && pat.alloc_x && pat.alloc_y &&
              pat.alloc_ycalc && pat.alloc_bgr && pat.alloc_sigma && pat.alloc_status);
  // A second call on a pattern that already has arrays must resize them to the new count, here
  // from 5 to 8.
  Allocate_Diffraction_Pattern(pat, 8);
  EXPECT_EQ(pat.bgr.size(), 8u);
  EXPECT_EQ(pat.n_contrib.size(), 8u);
}

TEST(PatternRecord, AllocateWithStoredZeroFailsAndKeepsArrays) {
  Diffraction_Pattern_Type pat;
  Allocate_Diffraction_Pattern(pat, 3);
  // Called without a count, the allocation falls back on the stored npts, and that is how a zero
  // dimension gets in here.
  pat.npts = 0;
  // The error state is shared by the pattern routines and outlives a call, so it is cleared first;
  // an error seen below then comes from the allocation.
  Clear_Patterns_Error();
  Allocate_Diffraction_Pattern(pat);
  EXPECT_TRUE(Patterns_Error());
  // The raw message is padded with blanks to a fixed 150 characters. Error_Text trims that tail
  // but keeps the leading blank, which is part of the expected text.
  EXPECT_EQ(Patterns_Error_Text().size(), 150u);
  EXPECT_EQ(Error_Text(), " Attempt to allocate Diffraction_Pattern with 0-dimension");
  // The refusal comes before anything is released: the three points of the first allocation and
  // their flag are still there.
  EXPECT_EQ(pat.y.size(), 3u);
  EXPECT_TRUE(pat.alloc_y);
}

TEST(PatternRecord, ReleaseByMode) {
  // Each flag tells whether that array survives the release, true meaning kept.
  struct Case {
    const char* mode;
    bool ycalc, bgr, sigma, status;
  };
  // The modes are given in mixed case and once with a trailing blank, and must be recognised all
  // the same. "DATA" and "datas " differ in sigma alone, and an empty mode keeps everything, as
  // PRF does.
  for (const Case& c : {Case{"DATA", false, false, false, false}, Case{"datas ", false, false, true, false},
                        Case{"Rietv", true, true, true, false}, Case{"graph", false, false, true, true},
                        Case{"PRF", true, true, true, true}, Case{"", true, true, true, true}}) {
    Diffraction_Pattern_Type pat;
    Allocate_Diffraction_Pattern(pat, 4);
    Release_Pattern_Arrays(pat, c.mode);
    EXPECT_EQ(pat.alloc_ycalc, c.ycalc) << c.mode;
    EXPECT_EQ(pat.has_ycalc, c.ycalc) << c.mode;
    EXPECT_EQ(!pat.ycalc.empty(), c.ycalc) << c.mode;
    EXPECT_EQ(pat.alloc_bgr, c.bgr) << c.mode;
    EXPECT_EQ(pat.has_sigma, c.sigma) << c.mode;
    EXPECT_EQ(!pat.sigma.empty(), c.sigma) << c.mode;
    EXPECT_EQ(pat.alloc_status, c.status) << c.mode;
    // The abscissae, intensities and contribution counts survive each mode of the table.
    EXPECT_EQ(pat.x.size(), 4u);
    EXPECT_EQ(pat.y.size(), 4u);
    EXPECT_EQ(pat.n_contrib.size(), 4u);
  }
}

TEST(PatternLines, KeywordHelpers) {
  // An absent value becomes -1 and shows up as a failed comparison; calling value() on an empty
  // optional would throw.
  EXPECT_EQ(Number_After_Key("! TSAMP 300 K", "TSAMP").value_or(-1), 300.0f);
  EXPECT_FALSE(Number_After_Key("! TSAMP none", "TSAMP"));
  EXPECT_FALSE(Number_After_Key("! nothing", "TSAMP"));
  // The separator after the keyword and the blanks around the text are dropped. The last argument
  // limits the length, so 3 cuts "abcdef" to "abc" below.
  EXPECT_EQ(Text_After_Key("# Legend_X: 2theta (deg)  ", "Legend_X", 1, 40).value_or("?"), "2theta (deg)");
  EXPECT_EQ(Text_After_Key("Legend_X=abcdef", "Legend_X", 1, 3).value_or("?"), "abc");
  // A keyword with nothing behind it gives an empty text, not an absent one; the "?" would reveal
  // the difference.
  EXPECT_EQ(Text_After_Key("Legend_X", "Legend_X", 1, 3).value_or("?"), "");
  // Columns count from 1 and both ends are included, so 2 to 4 is "bcd". An end beyond the line is
  // clipped, and a start beyond it gives an empty text.
  EXPECT_EQ(Line_Columns("abcdef", 2, 4), "bcd");
  EXPECT_EQ(Line_Columns("abc", 2, 40), "bc");
  EXPECT_EQ(Line_Columns("abc", 5, 40), "");
}

TEST(FreeFormat, RangeLineAndIntensities) {
  // The CR LF copy must meet the same expectations; a CR left at the end of a line would already
  // spoil the title.
  for (const char* name : {"free_si.dat", "free_si_crlf.dat"}) {
    Diffraction_Pattern_Type pat;
    Read_Free(Data(name), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    // The range line fixes the count: (80 - 10) / 0.05 + 1 = 1401 points.
    EXPECT_EQ(pat.npts, 1401);
    EXPECT_EQ(pat.title, "Silicon standard");
    EXPECT_FLOAT_EQ(pat.x.front(), 10.0f);
    EXPECT_NEAR(pat.x.back(), 80.0f, 1e-3);
    EXPECT_FLOAT_EQ(pat.step, 0.05f);
    EXPECT_EQ(pat.y[1400], 1500.0f);
    // With no deviations in the format, the intensity itself serves as the variance.
    EXPECT_EQ(pat.sigma, pat.y);
    EXPECT_EQ(pat.ymin, 100.0f);
    EXPECT_EQ(pat.ymax, 1500.0f);
    EXPECT_EQ(pat.scat_var, "2theta");
    EXPECT_EQ(pat.tset, 0.0f);
  }
}

TEST(FreeFormat, CommentKeywordsAndTitleAfterRange) {
  Diffraction_Pattern_Type pat;
  Read_Free(Data("free_keywords.dat"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.title, "Corundum run 7");  // the "Title:" keyword wins over the range line
  EXPECT_EQ(pat.legend_x, "2theta(degrees)");
  EXPECT_EQ(pat.legend_y, "Counts");
  EXPECT_EQ(pat.tsamp, 300.0f);
  EXPECT_EQ(pat.npts, 11);
  EXPECT_EQ(pat.sigma[0], -5.0f);  // a negative intensity keeps its sign as variance

  // Eleven digits without blanks form one number, while the range 10 to 20 in steps of 1 asks for
  // eleven.
  Read_Free(Scratch("free_title_range.dat", "10 1 20 my own title\n" + std::string(11, '1') + "\n"), pat);
  EXPECT_TRUE(Patterns_Error());  // one intensity only
  // The same file is rewritten and the same pattern reused, so this read must also clear the error
  // left by the previous one.
  Read_Free(Scratch("free_title_range.dat", "10 1 20 my own title\n1 2 3 4 5 6 7 8 9 10 11\n"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.title, "my own title");
}

TEST(FreeFormat, DescriptiveLinesAndTheirLimit) {
  std::string seven;
  for (int i = 1; i <= 7; ++i) seven += "line " + std::to_string(i) + "\n";
  const std::string data = "10 1 20\n1 2 3 4 5 6 7 8 9 10 11\n";
  Diffraction_Pattern_Type pat;
  Read_Free(Scratch("free_seven.dat", seven + data), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.title, "line 1");
  Read_Free(Scratch("free_eight.dat", seven + "line 8\n" + data), pat);
  EXPECT_EQ(Error_Text(),
            " Error on Intensity file, line 8: expected 2Theta_ini, Step, 2Theta_end after at most 7 comment lines");
  // A plain two-column file has no range line: the refusal says what its lines are, at the
  // line where the reader gave up (the comment line does not count).
  std::string pairs = "! x y\n";
  for (int i = 0; i < 20; ++i) pairs += std::to_string(10.0 + 0.02 * i) + " " + std::to_string(100 + i) + "\n";
  Read_Free(Scratch("free_pairs.dat", pairs), pat);
  EXPECT_EQ(Error_Text(), " Error on Intensity file, line 9: expected 2Theta_ini, Step, 2Theta_end, found x y "
                          "(an x-y file reads as XYSIGMA)");
  // Numbers separated by commas only are one word: a descriptive line, the range follows.
  Read_Free(Scratch("free_commas.dat", "10,1,20\n" + data), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.title, "10,1,20");
}

TEST(FreeFormat, Failures) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::string eleven = "1 2 3 4 5 6 7 8 9 10 11\n";
  // The range 10 to 19 has ten points and is refused even with ten intensities present, whereas
  // eleven points are read at the end of this test. The range up to 1e30 in steps of 1e-5 would
  // need about 1e35 points, far beyond a 32-bit count.
  for (const Case& c :
       {Case{"", " End of file *.dat"}, Case{"! a\n! b\n", " End of file *.dat"},
        Case{"title\n", " End of file *.dat"},
        Case{"10 0 20\n", " Error in Intensity file, Step value was zero!"},
        Case{"10 1 19\n1 2 3 4 5 6 7 8 9 10\n", " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !"},
        Case{"10 1 20\n1 2 3 4 5 6 7 8 9 10\n", " Error in Intensity file, Number of intensities values is wrong!!"},
        Case{"10 1 20\n1 2 3 4 5 x 7 8 9 10 11\n", " Error in Intensity file, Number of intensities values is wrong!!"},
        Case{"10 1e-5 1e30\n1\n", " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !"},
        Case{"BANK 1 x\n", " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !"}}) {
    Diffraction_Pattern_Type pat;
    Read_Free(Scratch("free_fail.dat", c.text), pat);
    EXPECT_TRUE(Patterns_Error()) << c.text;
    EXPECT_EQ(Error_Text(), c.error) << c.text;
  }
  Diffraction_Pattern_Type pat;
  Read_Free(Data("free_si_short.dat"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, Number of intensities values is wrong!!");
  Read_Free(Data("free_only_comments.dat"), pat);
  EXPECT_EQ(Error_Text(), " End of file *.dat");
  // The counterpart of the failing cases: the same range line with all eleven intensities reads
  // without error.
  Read_Free(Scratch("free_eleven.dat", "10 1 20\n" + eleven), pat);
  EXPECT_FALSE(Patterns_Error()) << Error_Text();
}

TEST(FreeFormat, BankLineTofAndMdi) {
  Diffraction_Pattern_Type pat;
  std::string bank = "BANK 1 12";
  // Padding to 46 characters makes the start value begin in column 47, whatever the length of the
  // text before it.
  bank.resize(46, ' ');
  bank += "1000.0 10.0\n";
  Read_Free(Scratch("free_bank.dat", bank + "1 2 3 4 5 6 7 8 9 10 11 12\n"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 12);
  // Twelve points from 1000 in steps of 10 end at 1000 + 11 * 10 = 1110.
  EXPECT_EQ(pat.xmax, 1110.0f);
  EXPECT_EQ(pat.scat_var, "TOF");

  // The extension passed by the caller selects this variant; the reader itself gets a unit, not a
  // path.
  Read_Free(Data("free_jade.mdi"), pat, ".MDI");
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.title, "Jade scan");
  EXPECT_EQ(pat.npts, 11);
  EXPECT_FLOAT_EQ(pat.xmax, 11.0f);
  EXPECT_EQ(pat.y[10], 100.0f);
  // A zero step in the variant gives no count and is refused.
  Read_Free(Scratch("free_zero.mdi", "t\n10 0 a b c 11\n1 2 3\n"), pat, ".MDI");
  EXPECT_EQ(Error_Text(), " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !");
}
