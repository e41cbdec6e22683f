// The points of the DMC, plain XY, UXD, powder-CIF and PANalytical readers against those xylib's xyconv
// reads from the same fixtures (pinned by tools/patterns/pin_xyconv.sh).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"
#include "library/text/file_units.hpp"

using namespace orvl;
using pattern_test::Data;
using pattern_test::Error_Text;

namespace {

// Holds one xyconv listing as parallel columns, so index i is the same point in all three. Each
// test runs a reader over a list of fixtures, stops at the first one for which the pattern error
// state is set, and hands the pattern to Expect_Same with the columns that Pinned loads for the
// same fixture name. The pattern and the listing are matched point by point, so order counts as
// well as values.
struct Column_Points {
  std::vector<float> x, y, s;
};

// The fixture name keeps its own extension: "dmc_plain.dat" is looked up as
// xyconv/dmc_plain.dat.xy. A failed read is recorded without stopping here, because EXPECT_TRUE
// lets a function that returns a value carry on.
Column_Points Pinned(const std::string& fixture) {
  Column_Points c;
  std::vector<std::string> lines;
  EXPECT_TRUE(Read_Text_File(Data("xyconv/" + fixture + ".xy"), lines));
  for (const auto& l : lines) {
    std::istringstream in(l);
    float x = 0, y = 0, s = 0;
    in >> x >> y;
    // A line of two columns gives a deviation of 0, so the three columns keep equal lengths.
    if (!(in >> s)) s = 0;
    c.x.push_back(x);
    c.y.push_back(y);
    c.s.push_back(s);
  }
  return c;
}

// With sigmas false only x and y are compared. With it true, pat.sigma is taken as a variance and
// its square root is compared, so a stored 4.0 matches a listed 2.0; deviations says that
// pat.sigma already holds standard deviations and is compared as it stands.
void Expect_Same(const Diffraction_Pattern_Type& pat, const Column_Points& c, bool sigmas,
                 bool deviations = false) {
  // A different number of points ends the comparison before the loop can index past the shorter
  // side. ASSERT returns only from this helper, so the calling test goes on to its next fixture.
  ASSERT_EQ(static_cast<std::size_t>(pat.npts), c.x.size());
  for (std::size_t i = 0; i < c.x.size(); ++i) {
    // The tolerance is relative above 1 and absolute below it: 2 for a value of 20000, 1e-4 for
    // 0.5.
    EXPECT_NEAR(pat.x[i], c.x[i], 1e-4f * std::max(1.0f, std::fabs(c.x[i]))) << i;
    EXPECT_NEAR(pat.y[i], c.y[i], 1e-4f * std::max(1.0f, std::fabs(c.y[i]))) << i;
    if (sigmas) {
      EXPECT_NEAR(deviations ? pat.sigma[i] : std::sqrt(pat.sigma[i]), c.s[i], 1e-4f * std::max(1.0f, c.s[i])) << i;
    }
  }
}

}  // namespace

TEST(Xyconv, DmcLayout) {
  for (const char* f : {"dmc_sigmas.dat", "dmc_plain.dat", "dmc_sigmas_crlf.dat"}) {
    Diffraction_Pattern_Type pat;
    pattern_test::Read_File(Data(f), pat, [](int u, Diffraction_Pattern_Type& p) { Read_Pattern_Dmc(u, p); });
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    Expect_Same(pat, Pinned(f), false);
  }
}

TEST(Xyconv, PlainXY) {
  // The files without a title line begin with their first point.
  for (const char* f : {"xy_free.xys", "xy_free_crlf.xys", "xy_two_columns.xy", "xy_no_title.xy", "xy_no_title.xye"}) {
    Diffraction_Pattern_Type pat;
    // The lambda lets the remaining parameters of Read_Pattern_XYSigma take their defaults, which
    // a plain function pointer could not do.
    pattern_test::Read_File(Data(f), pat, [](int u, Diffraction_Pattern_Type& p) { Read_Pattern_XYSigma(u, p); });
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    // As a std::string the name is compared by its text; != between two const char* would compare
    // addresses.
    const std::string name = f;
    // The two excluded files have no sigma column. The reader then stores |y| as the variance,
    // which is no deviation read from the file.
    Expect_Same(pat, Pinned(f), name != "xy_two_columns.xy" && name != "xy_no_title.xy");
  }
}

TEST(Xyconv, SocabimUxd) {
  for (const char* f : {"uxd_counts.uxd", "uxd_counts_crlf.uxd", "uxd_tabs.uxd"}) {
    Diffraction_Pattern_Type pat;
    pattern_test::Read_With(Read_Pattern_Uxd, Data(f), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    Expect_Same(pat, Pinned(f), false);
  }
}

// pbso4_prof.cif is the refinement program's own powder-profile export
// (tools/patterns/make_profile_cif.sh).
TEST(Xyconv, PowderCif) {
  for (const char* f : {"cif_small.cif", "cif_small_crlf.cif", "pbso4_prof.cif"}) {
    Diffraction_Pattern_Type pat;
    pattern_test::Read_With(Read_Pattern_Cif, Data(f), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    // Sigmas from the CIF reader are compared directly, without the square root used for the XY
    // files.
    Expect_Same(pat, Pinned(f), true, true);
  }
}

TEST(Xyconv, PanalyticalExports) {
  struct Case {
    const char* file;
    void (*reader)(int, Diffraction_Pattern_Type&);
  };
  for (const Case& c : {Case{"csv_small.csv", Read_Pattern_Csv}, Case{"csv_small_crlf.csv", Read_Pattern_Csv},
                        Case{"udf_small.udf", Read_Pattern_Udf}, Case{"udf_small_crlf.udf", Read_Pattern_Udf},
                        Case{"xrdml_one.xrdml", Read_Pattern_Xrdml}, Case{"xrdml_one_crlf.xrdml", Read_Pattern_Xrdml},
                        Case{"xrdml_three_scans.xrdml", Read_Pattern_Xrdml},
                        Case{"csv_heading_line.csv", Read_Pattern_Csv}, Case{"udf_free_columns.udf", Read_Pattern_Udf},
                        Case{"xrdml_layout_indented.xrdml", Read_Pattern_Xrdml},
                        Case{"xrdml_layout_one_line.xrdml", Read_Pattern_Xrdml},
                        Case{"xrdml_layout_spread.xrdml", Read_Pattern_Xrdml},
                        Case{"xrdml_layout_crlf.xrdml", Read_Pattern_Xrdml},
                        Case{"xrdml_no_kbeta.xrdml", Read_Pattern_Xrdml}}) {
    Diffraction_Pattern_Type pat;
    pattern_test::Read_With(c.reader, Data(c.file), pat);
    ASSERT_FALSE(Patterns_Error()) << c.file << Error_Text();
    Expect_Same(pat, Pinned(c.file), false);
  }
}

// Comment lines and blank lines among the points, heading counts that the data do not give
// (or none), and the layouts of CIF (tools/patterns/make_trap_fixtures.py): each reader gives
// the points xyconv reads.
TEST(Xyconv, CommentsBlankLinesCountsAndLayouts) {
  struct Case {
    const char* file;
    void (*reader)(int, Diffraction_Pattern_Type&);
    bool sigmas;
  };
  std::size_t compared = 0;
  for (const Case& c : {Case{"trap_comment.uxd", Read_Pattern_Uxd, false}, Case{"trap_stepcnt.uxd", Read_Pattern_Uxd, false},
                        Case{"trap_count_above.uxd", Read_Pattern_Uxd, false},
                        Case{"trap_no_count.csv", Read_Pattern_Csv, false}, Case{"trap_blank_line.csv", Read_Pattern_Csv, false},
                        Case{"cif_trap_comments.cif", Read_Pattern_Cif, true},
                        Case{"cif_trap_text_field.cif", Read_Pattern_Cif, true},
                        Case{"cif_trap_loop_on_a_line.cif", Read_Pattern_Cif, true},
                        Case{"cif_trap_no_blank_line.cif", Read_Pattern_Cif, true},
                        Case{"cif_trap_blank_lines.cif", Read_Pattern_Cif, true},
                        Case{"cif_trap_items_on_a_line.cif", Read_Pattern_Cif, true},
                        Case{"trap_blank_line.dmc", [](int u, Diffraction_Pattern_Type& p) { Read_Pattern_Dmc(u, p); }, false},
                        Case{"trap_blank_line.udf", Read_Pattern_Udf, false},
                        Case{"trap_free_columns.udf", Read_Pattern_Udf, false}}) {
    // The trace adds the file name to failures raised inside Expect_Same, which itself prints only
    // the point index.
    SCOPED_TRACE(c.file);
    Diffraction_Pattern_Type pat;
    pattern_test::Read_With(c.reader, Data(c.file), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    // The last argument matters only for the CIF cases, the ones with sigmas set.
    Expect_Same(pat, Pinned(c.file), c.sigmas, true);
    ++compared;
  }
  for (const char* f : {"trap_comments.xy", "trap_comments_heading.xy"}) {
    SCOPED_TRACE(f);
    Diffraction_Pattern_Type pat;
    pattern_test::Read_File(Data(f), pat, [](int u, Diffraction_Pattern_Type& p) { Read_Pattern_XYSigma(u, p); });
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    Expect_Same(pat, Pinned(f), false);
    ++compared;
  }
  // Reached only when no reader reported an error, with a count of 16: 14 from the table and 2 XY
  // files.
  std::printf("pattern files of the traps read as xyconv reads them: %zu\n", compared);
}
