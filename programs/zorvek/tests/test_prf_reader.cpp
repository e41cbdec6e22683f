// Tests of the reader of refinement profile files: the files the refinement program
// writes for the bundled examples, read back against a plain split of their columns, and
// hand-made files for the other layouts and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "library/text/fortran_format.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"
#include "programs/zorvek/files/prf_reader.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

using zv_test::Scratch;
namespace fs = std::filesystem;

// Empty fields between two separators are kept, so the column numbers stay right: "a\t\tb" gives
// "a", "" and "b". A separator at the very end adds no empty field, and an empty line gives an
// empty vector.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// Reading stops without an error at the first word that is no number: "1 2 x 4" gives 1 and 2.
// Callers that index the result rely on the line holding as many numbers as they take.
std::vector<double> Numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

/// What the refinement program wrote, from a split of the file's words and tab columns.
struct Written {
  // These seven numbers stand in the order of the file's second line. The last two have two uses:
  // correction coefficients for an angle pattern, conversion constants for a time-of-flight one.
  int nph = 0, npts = 0;
  double l1 = 0, l2 = 0, zero = 0, c1 = 0, c2 = 0;
  std::vector<int> refl_counts;
  std::vector<std::pair<double, double>> regions;
  std::vector<std::array<double, 4>> points;  // x, yobs, ycal, backg
  // The offset is the height at which the mark is drawn, zero or below. It is the only trace of
  // the phase on a mark's line, so the test derives the phase from it.
  struct Mark {
    double pos;
    int offset, h, k, l, kindex, wave;
  };
  std::vector<Mark> marks;
};

// The reference reading: it splits by blanks and tabs alone and uses none of the reader's code, so
// an error there cannot hide here. It expects a complete file with points and marks on separate
// lines, and checks nothing itself.
Written Split_Prf(const std::string& path) {
  const std::vector<std::string> lines = zv_test::Read_Lines(path);
  Written w;
  // The index walks through the whole file and each block leaves it on the first line of the next,
  // so the blocks must stay in this order. It starts at 1 to pass over the title.
  std::size_t i = 1;
  const std::vector<double> l2 = Numbers(lines[i++]);
  w.nph = static_cast<int>(l2[0]);
  w.npts = static_cast<int>(l2[1]);
  w.l1 = l2[2];
  w.l2 = l2[3];
  w.zero = l2[4];
  w.c1 = l2[5];
  w.c2 = l2[6];
  const std::vector<double> counts = Numbers(lines[i++]);
  // The line opens with one count of reflections per phase and ends with the number of excluded
  // regions; the numbers between are passed over. For two phases, "2 1 0 0 3" gives the counts 2
  // and 1 and three regions.
  for (int p = 0; p < w.nph; ++p) w.refl_counts.push_back(static_cast<int>(counts[static_cast<std::size_t>(p)]));
  const int nexcl = static_cast<int>(counts.back());
  for (int r = 0; r < nexcl; ++r) {
    const std::vector<double> v = Numbers(lines[i++]);
    w.regions.push_back({v[0], v[1]});
  }
  ++i;  // heading
  for (int p = 0; p < w.npts; ++p) {
    const std::vector<std::string> c = Split(lines[i++], '\t');
    // Column 3 is the difference between observed and calculated intensity; it follows from the
    // two before it and is left out.
    w.points.push_back({std::stod(c[0]), std::stod(c[1]), std::stod(c[2]), std::stod(c[4])});
  }
  // All lines after the announced points are marks. Their position stands in column 0 and their
  // own data in columns 5 to 7, with the intensity columns left blank.
  for (; i < lines.size(); ++i) {
    const std::vector<std::string> c = Split(lines[i], '\t');
    // Takes off the parentheses, the first and last character of the field: "(  1  2  3)" becomes
    // "  1  2  3", which splits into numbers.
    const std::string hkl = c[6].substr(1, c[6].size() - 2);
    // The last column holds two numbers, the vector index and the wavelength: "  0  1" is index 0
    // and wavelength 1.
    const std::vector<double> m = Numbers(hkl), kw = Numbers(c[7]);
    w.marks.push_back({std::stod(c[0]), std::stoi(c[5]), static_cast<int>(m[0]), static_cast<int>(m[1]),
                       static_cast<int>(m[2]), static_cast<int>(kw[0]), static_cast<int>(kw[1])});
  }
  return w;
}

// One refinement to run: the folder with its control and data file. The flag chooses which
// correction and which conversion constants the test expects.
struct Example_Case {
  const char* folder;
  const char* pcr;
  const char* dat;
  bool tof;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const Example_Case& c, std::ostream* os) { *os << c.folder << "/" << c.pcr; }

class Refined_Profiles : public ::testing::TestWithParam<Example_Case> {};

// Runs the refinement, reads its profile file twice, by the plain split and by the reader, and
// compares the two. Values derived by the reader, such as phases, codes, labels and limits, are
// computed again here from the split.
TEST_P(Refined_Profiles, EveryCurveMarkAndRegionAsWritten) {
  const Example_Case& e = GetParam();
  Scratch scratch(std::string("prf_") + e.folder);
  const std::string prf = zv_test::Refine_Example(scratch.path(), e.folder, e.pcr, e.dat);
  ASSERT_FALSE(prf.empty()) << "the refinement of " << e.pcr << " failed";
  const Written w = Split_Prf(prf);

  orvl::Diffraction_Pattern_Type pat;
  zv::Profile_Info_Type info;
  bool err = false;
  std::string msg;
  zv::Read_PRF_File(prf, pat, info, err, msg);
  ASSERT_FALSE(err) << msg;
  EXPECT_EQ(pat.scat_var, e.tof ? "TOF" : "2theta");
  EXPECT_EQ(info.kind, "PRF");
  // The last four characters, ".pcr", are replaced: "pbso4.pcr" must give "pbso4.prf".
  EXPECT_EQ(info.file_name, std::string(e.pcr).substr(0, std::string(e.pcr).size() - 4) + ".prf");
  EXPECT_EQ(info.file_path, scratch.path().string());
  // The reader returns corrected abscissae, the split those of the file. Time of flight loses only
  // the zero; an angle also loses two terms in half the angle. With zero 0.1 and coefficients 0.02
  // and 0.04, 60 degrees is shifted by 0.1 + 0.0173 + 0.02 and becomes 59.8627.
  auto corrected = [&](double v) {
    if (e.tof) return v - w.zero;
    const double t = v / 2.0 * M_PI / 180.0;
    return v - (w.zero + w.c1 * std::cos(t) + w.c2 * std::sin(t));
  };
  // The constants come from different columns: for time of flight the sixth and seventh number of
  // the second line, otherwise the two wavelengths, which are the third and fourth.
  EXPECT_FLOAT_EQ(pat.conv_const[0], static_cast<float>(e.tof ? w.c1 : w.l1));
  EXPECT_FLOAT_EQ(pat.conv_const[1], static_cast<float>(e.tof ? w.c2 : w.l2));
  ASSERT_EQ(pat.npts, w.npts);
  ASSERT_EQ(pat.x.size(), w.points.size());
  for (std::size_t p = 0; p < w.points.size(); ++p) {
    // The tolerance grows with the abscissa, as float precision does: 0.02 at 100 degrees, 2 at a
    // time of flight of 10000, and not below 0.0002 near zero.
    EXPECT_NEAR(pat.x[p], corrected(w.points[p][0]), 2e-4 * std::max(1.0, std::fabs(w.points[p][0]))) << p;
    EXPECT_FLOAT_EQ(pat.y[p], static_cast<float>(w.points[p][1])) << p;
    EXPECT_FLOAT_EQ(pat.ycalc[p], static_cast<float>(w.points[p][2])) << p;
    EXPECT_FLOAT_EQ(pat.bgr[p], static_cast<float>(w.points[p][3])) << p;
  }
  // The limits are the corrected first and last abscissa, compared exactly because they are the
  // same stored floats.
  EXPECT_EQ(pat.xmin, pat.x.front());
  EXPECT_EQ(pat.xmax, pat.x.back());

  ASSERT_EQ(info.n_phases, w.nph);
  ASSERT_EQ(static_cast<std::size_t>(info.n_reflections), w.marks.size());
  // The height of the marks depends on the largest intensity over all points, excluded ones
  // included. That differs from the ymax checked at the end, which leaves the excluded points out.
  double ymax0 = 0;
  for (const auto& pt : w.points) ymax0 = std::max({ymax0, pt[1], pt[2]});
  // Marks of successive phases lie one sixteenth of the largest intensity apart, cut to a whole
  // number. The product is taken in float so that the cut falls where a float computation puts it.
  // A largest intensity of 1000 gives 62.5, thus 62.
  const int level = static_cast<int>(static_cast<float>(ymax0) * 0.0625f);
  for (std::size_t r = 0; r < w.marks.size(); ++r) {
    const Written::Mark& m = w.marks[r];
    EXPECT_NEAR(info.refl_position[r], corrected(m.pos), 2e-4 * std::max(1.0, std::fabs(m.pos))) << r;
    // With a level of 62, offset 0 is phase 1, -62 is phase 2 and -124 is phase 3. Below an
    // intensity of 16 the level is 0, which cannot divide, and the marks count as phase 1.
    const int phase = level == 0 ? 1 : 1 - m.offset / level;
    EXPECT_EQ(info.refl_phase[r], phase) << r;
    EXPECT_EQ(info.refl_kindex[r], m.kindex);
    // The code packs, from the lowest part up, l, k and h in eight bits each with 128 added, then
    // three bits for the wavelength, then the phase from bit 27. For (1 2 3), wavelength 1, phase
    // 1 it is 159482499. These divisions undo it for positive codes only.
    const int code = info.refl_code[r];
    EXPECT_EQ(code % 256 - 128, m.l);
    EXPECT_EQ(code / 256 % 256 - 128, m.k);
    EXPECT_EQ(code / 65536 % 256 - 128, m.h);
    EXPECT_EQ(code / (1 << 24) % 8, 1);
    EXPECT_EQ(code / (1 << 27), phase);
    // Numbers are padded to fixed Fortran widths, so blanks count in the comparison: indices 1 1
    // 0, phase 1 and wavelength 2 give " (  1  1  0) ph: 1  Lambda:  2".
    const std::string label = orvl::Fortran_Write("(a,3i3,a,i2,a,i2)", " (", m.h, m.k, m.l, ") ph:", phase,
                                                  "  Lambda: ", m.wave);
    EXPECT_EQ(info.refl_label[r], label);
  }
  // A second check of the phases, independent of the mark heights: the marks found per phase must
  // match the counts announced in the third line. The sum then shows that no mark carries a phase
  // outside 1 to the number of phases.
  int count = 0;
  for (int p = 1; p <= w.nph; ++p) {
    int n = 0;
    for (int ph : info.refl_phase) n += ph == p;
    EXPECT_EQ(n, w.refl_counts[static_cast<std::size_t>(p - 1)]) << "phase " << p;
    count += n;
  }
  EXPECT_EQ(count, info.n_reflections);
  ASSERT_EQ(static_cast<std::size_t>(info.n_excluded), w.regions.size());
  for (std::size_t r = 0; r < w.regions.size(); ++r) {
    // The limits of a region get the same correction as the points; otherwise points near an edge
    // would change sides.
    EXPECT_NEAR(info.excl_min[r], corrected(w.regions[r].first), 1e-4);
    EXPECT_NEAR(info.excl_max[r], corrected(w.regions[r].second), 1e-4);
  }
  // The largest intensity outside the excluded regions, the smallest over all points.
  float ymax = 0, ymin = pat.y[0];
  for (std::size_t p = 0; p < pat.x.size(); ++p) {
    // A point counts as outside only when it lies in none of the regions, and both limits belong
    // to a region. Without regions all points take part.
    bool out = true;
    for (int r = 0; r < info.n_excluded; ++r)
      out = out && !(info.excl_min[static_cast<std::size_t>(r)] <= pat.x[p] && pat.x[p] <= info.excl_max[static_cast<std::size_t>(r)]);
    if (out) ymax = std::max({ymax, pat.y[p], pat.ycalc[p]});
    ymin = std::min({ymin, pat.y[p], pat.ycalc[p]});
  }
  // Exact equality is meant: both sides are picked from the same stored floats, with no arithmetic
  // between.
  EXPECT_EQ(pat.ymax, ymax);
  EXPECT_EQ(pat.ymin, ymin);
}

// The folder also names the test case. GoogleTest demands unique names of letters, digits and
// underscores, so a second case from the same folder needs another name rule.
INSTANTIATE_TEST_SUITE_P(Examples, Refined_Profiles,
                         ::testing::Values(Example_Case{"pbso4_xray", "pbso4.pcr", "pbso4.dat", false},
                                           Example_Case{"corundum_silicon_neutron", "al2o3_si.pcr", "al2o3_si.dat", false},
                                           Example_Case{"spinel_tof_neutron", "spinel.pcr", "spinel.dat", true},
                                           Example_Case{"zorvek", "pbso4_excluded.pcr", "pbso4.dat", false}),
                         [](const auto& info) { return std::string(info.param.folder); });

struct Read_Result {
  orvl::Diffraction_Pattern_Type pat;
  zv::Profile_Info_Type info;
  bool err = false;
  std::string message;
};

// Each call reads into newly made objects, so results of two reads in one test can be compared
// without one affecting the other.
Read_Result Read(const std::string& path) {
  Read_Result r;
  zv::Read_PRF_File(path, r.pat, r.info, r.err, r.message);
  return r;
}

std::string Data(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }

TEST(Prf_Layouts, TwoPhasesWithExcludedRegionAndZeroShift) {
  const Read_Result r = Read(Data("layout_a.prf"));
  ASSERT_FALSE(r.err) << r.message;
  // The title keeps its leading blank and the temperature text, while the number behind "TEMP:" is
  // also stored by itself.
  EXPECT_EQ(r.pat.title, " two phases  TEMP: 295.5");
  EXPECT_FLOAT_EQ(r.pat.tsamp, 295.5f);
  EXPECT_FLOAT_EQ(r.pat.x[0], 9.9f);
  // The limits are given after the zero shift, as the points are. The first point, 9.9, lies
  // exactly on the lower limit and so belongs to the region.
  EXPECT_FLOAT_EQ(r.info.excl_min[0], 9.9f);
  EXPECT_FLOAT_EQ(r.info.excl_max[0], 10.9f);
  EXPECT_EQ(r.pat.ymax, 140.0f);
  EXPECT_EQ(r.pat.ymin, 90.0f);
  ASSERT_EQ(r.info.n_reflections, 3);
  EXPECT_EQ(r.info.refl_phase, (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(r.info.refl_label[1], " (  1  1  0) ph: 1  Lambda:  2");
  // A reflection with a nuclear and magnetic mark shows that text in place of the wavelength, but
  // its code still carries wavelength 1.
  EXPECT_EQ(r.info.refl_label[2], " (  2  0  0) ph: 2 -> Nuc.+Mag.");
  EXPECT_EQ(r.info.refl_code[2], zv::Prf_Reflection_Code(2, 0, 0, 1, 2));
  EXPECT_EQ(r.info.file_path, ORVL_TEST_DATA);
}

TEST(Prf_Layouts, PointsAndReflectionsOnTheSameLines) {
  const Read_Result r = Read(Data("layout_c.prf"));
  ASSERT_FALSE(r.err) << r.message;
  // Points and reflections have separate counts although they share lines: eight points and three
  // reflections here. The background of the eighth point shows that reading goes on past the last
  // reflection.
  EXPECT_EQ(r.pat.npts, 8);
  ASSERT_EQ(r.info.n_reflections, 3);
  EXPECT_FLOAT_EQ(r.info.refl_position[2], 13.5f);
  EXPECT_EQ(r.info.refl_label[0], " (  1  1  1) ph: 1  Lambda:  1");
  EXPECT_FLOAT_EQ(r.pat.bgr[7], 50.0f);
}

TEST(Prf_Layouts, SuperspaceAndPropagationVectorPhases) {
  const Read_Result r = Read(Data("layout_b.prf"));
  ASSERT_FALSE(r.err) << r.message;
  ASSERT_EQ(r.info.n_reflections, 3);
  // Superspace reflections have four indices and a comma after the phase. Reflections of a phase
  // with propagation vectors show three indices and the vector itself.
  EXPECT_EQ(r.info.refl_label[0], " (  1  0  0  1) ph: 1,  Lambda:  1 ->    Mag.");
  EXPECT_EQ(r.info.refl_label[1], " (  1  1  0 -1) ph: 1,  Lambda:  1 -> Nuc.+Mag.");
  EXPECT_EQ(r.info.refl_label[2], " (  0  1  1) ph: 2, nvk[ 0.5000 0.0000 0.0000]  Lambda:  1");
  EXPECT_EQ(r.info.refl_phase[2], 2);
  // The labels of phase 1 do not show its vector, so the value is checked here. The cast only lets
  // the const result be passed on; it must not be written through.
  EXPECT_FLOAT_EQ(zv::Kvector(const_cast<zv::Profile_Info_Type&>(r.info), 3, 1, 1), 0.35f);
}

/// layout_a.prf with line `n` (from 1) replaced by `text` (or left out when `drop`).
std::vector<std::string> Edited(int n, const std::string& text, bool drop = false) {
  // The file is read anew on every call, so one edit does not carry over into the next case.
  std::vector<std::string> lines = zv_test::Read_Lines(Data("layout_a.prf"));
  if (drop)
    lines.erase(lines.begin() + (n - 1));
  else
    lines[static_cast<std::size_t>(n - 1)] = text;
  return lines;
}

// The whole message is compared, with file path and line. Most cases change one line of a good
// file, so that this line alone can be the cause.
TEST(Prf_Layouts, RefusalsNameTheirReason) {
  Scratch scratch("prf_refusals");
  std::string many_phases = " 17      8     1.54056     1.54439     0.00000     0.00000     0.00000    0";
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  const std::string file = (scratch.path() / "bad.prf").string();
  const std::string at = "ERROR: " + file + ", line ";
  // The count of reflections is the sum over the phases: 2000000000 + 1 is refused as 2000000001,
  // before any mark is read. The words nan and inf are refused as well, though common number
  // conversions accept them.
  const std::vector<Case> cases{
      {{}, "ERROR: " + file + ": the file is empty"},
      {{"only one line"}, at + "1: the file ends after its title"},
      {{"IGOR", "x"}, at + "1: file type IGOR"},
      {Edited(2, "  2      8     1.54056     1.54439"), at + "2: Error in number of columns"},
      {Edited(2, "  2      0     1.54056     1.54439     0.10000     0.00000     0.00000    0"),
       at + "2: Format Special: npts <= 0"},
      {Edited(3, "     2000000000     1     0     0     1"), at + "3: 2000000001 reflections, at most 10000000 are read"},
      {Edited(2, many_phases), "ERROR: " + file + ", line 2: 17 phases, at most 16 are allowed"},
      {Edited(3, "     2     1     0     0   101"), "ERROR: " + file + ", line 3: 101 excluded regions, at most 100 are allowed"},
      {Edited(3, "     2     x"), at + "3: Error reading: ic, nvk"},
      {Edited(5, " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tKK"),
       at + "5: Error! Prf is not => Prf=+3 or Prf=-3!\rLine read:  2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tKK"},
      {Edited(14, "", true), at + "15: Error reading reflections for Prf=+3"},
      {Edited(8, "  bad point line"), at + "8: Error reading profile for Prf=+3"},
      {Edited(8, "         nan\t   100.0\t    90.0\t    10.0\t    50.0"), at + "8: Error reading profile for Prf=+3"},
      {Edited(4, "           inf      11.00000"), at + "4: Error reading excluded regions"},
  };
  for (const Case& c : cases) {
    // The same file is overwritten for each case, which keeps the path in the expected messages
    // constant.
    scratch.File("bad.prf", c.lines);
    const Read_Result r = Read(file);
    EXPECT_TRUE(r.err);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.pat.npts, 0);  // a failed read leaves no points of an earlier content
  }
  EXPECT_EQ(Read((scratch.path() / "none.prf").string()).message,
            "ERROR 00: File not found: " + (scratch.path() / "none.prf").string());
  std::vector<std::string> b = zv_test::Read_Lines(Data("layout_b.prf"));
  b.back() += "7";  // phase 27 behind ":"
  scratch.File("bad.prf", b);
  EXPECT_EQ(Read(file).message, "ERROR: " + file + ", line 17: the phase behind \":\" is not a number from 1 to 2");
}

// With more than eight phases the counts run over several lines, three here, and the phase no
// longer fits the positive codes. The same file also shows what decides between angle and time of
// flight.
TEST(Prf_Layouts, NinePhasesAndTimeOfFlightByJob) {
  Scratch scratch("prf_nine");
  // The counts are zero except for the 1 that opens the third line of counts, and it is matched by
  // the single mark at the end.
  std::vector<std::string> lines{"nine phases",
                                 "  9      2     1.00000     1.00000     5.00000  7000.00000    -2.00000    1    3",
                                 "  0  0  0  0  0  0  0  0", "  0  0  0  0  0  0  0  0",
                                 "  1  0  0", std::string(" T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK"),
                                 "   4000.0000\t   100.0\t    90.0\t    10.0\t    50.0",
                                 "   4010.0000\t   100.0\t    90.0\t    10.0\t    50.0",
                                 "   4005.0000\t        \t        \t        \t        \t       0\t(  1  2  3)\t  0  1"};
  const std::string file = scratch.File("nine.prf", lines);
  Read_Result r = Read(file);
  ASSERT_FALSE(r.err) << r.message;
  EXPECT_EQ(r.pat.scat_var, "TOF");
  EXPECT_FLOAT_EQ(r.pat.conv_const[0], 7000.0f);
  EXPECT_FLOAT_EQ(r.pat.x[0], 3995.0f);  // time of flight: minus the zero only
  EXPECT_EQ(r.info.n_phases, 9);
  ASSERT_EQ(r.info.n_reflections, 1);
  // Every mark at level 0 is phase 1 (the largest intensity is below 16 x 8).
  EXPECT_EQ(r.info.refl_phase[0], 1);
  // Only the eighth number changes, from 1 to 0. The heading still says T.O.F. and the sixth
  // number is still 7000, so neither of them can be what decides.
  lines[1] = "  9      2     1.00000     1.00000     5.00000  7000.00000    -2.00000    0    3";
  scratch.File("nine.prf", lines);
  r = Read(file);
  ASSERT_FALSE(r.err) << r.message;
  EXPECT_EQ(r.pat.scat_var, "2theta");  // the job, not the sixth number, decides
  // Phase 9 is passed as 8 - 9 = -1, and the sign of the code tells it apart from phases 1 to 8.
  // Sixteen times 2^27 would be 2^31, more than a signed 32-bit code holds.
  EXPECT_EQ(zv::Prf_Reflection_Code(1, 2, 3, 1, 8 - 9) < 0, true);
}

// A pattern of a million points and more: the count of points takes a column more than the
// seven it has below, so that it stays apart from the count of phases, and is read so; the
// counts that an older writer ran together ("  11000000") are read as two all the same.
TEST(Prf_Layouts, AMillionPointsAndMore) {
  Scratch scratch("prf_million");
  const std::string rest = "     1.54060     1.54060     0.00000     0.00000     0.00000    0";
  // In the first form the point count has eight columns behind the three of the phases; in the
  // second it has seven and touches the phase count. Both must give 1 phase and 1000000 points.
  for (const std::string& counts : {std::string("  1 1000000"), std::string("  11000000")}) {
    SCOPED_TRACE(counts);
    std::string text = "a million points\n" + counts + rest + "\n  0  0  0\n 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
    // A point line is 49 characters with its line end: 12 + 4 x 8 for the numbers, four tabs and
    // the end. Reserving 52 avoids growing the text again and again, and the 64-byte buffer holds
    // a line with its closing null.
    text.reserve(text.size() + 52 * 1000000);
    char line[64];
    // Only the last point has the intensity 140, so finding it at index 999999 shows that no line
    // was lost or counted twice on the way.
    for (int i = 0; i < 1000000; ++i) {
      std::snprintf(line, sizeof line, "%12.4f\t%8.1f\t    90.0\t    10.0\t    50.0\n", 10.0 + 1.0e-4 * i,
                    i == 999999 ? 140.0 : 100.0);
      text += line;
    }
    const std::string file = scratch.File("million.prf", std::vector<std::string>{});
    // The first call only provides the path; the text then goes out in one piece. The unnamed
    // stream closes at the end of this statement, so the file is complete before it is read.
    std::ofstream(file, std::ios::binary) << text;
    const Read_Result r = Read(file);
    ASSERT_FALSE(r.err) << r.message;
    EXPECT_EQ(r.info.n_phases, 1);
    ASSERT_EQ(r.pat.npts, 1000000);
    EXPECT_FLOAT_EQ(r.pat.y[999999], 140.0f);
    EXPECT_FLOAT_EQ(r.pat.conv_const[0], 1.5406f);
  }
}

TEST(Prf_Layouts, ReciprocalLatticeUnitsHeading) {
  Scratch scratch("prf_rlu");
  std::vector<std::string> lines = zv_test::Read_Lines(Data("layout_a.prf"));
  lines[4] = " r.l.u.\tLog";
  const Read_Result r = Read(scratch.File("rlu.prf", lines));
  ASSERT_FALSE(r.err) << r.message;
  EXPECT_EQ(r.pat.scat_var, "r.l.u.");
  EXPECT_EQ(r.pat.legend_x, "Reciprocal Lattice Units (r.l.u.)");
  EXPECT_EQ(r.pat.legend_y, "Log(Intensity)(arb. units)");
}

// ---- The other layouts: QVM, the earlier layout, integrated intensities, G(r) -----------

TEST(Prf_Other_Layouts, QvmFileOfTwoPeaks) {
  const Read_Result r = Read(Data("two_peaks.qvm"));
  ASSERT_FALSE(r.err) << r.message;
  EXPECT_EQ(r.pat.npts, 6);
  EXPECT_EQ(r.pat.scat_var, "Distance");
  EXPECT_EQ(r.pat.legend_x, "Distance (Pixels)");
  EXPECT_EQ(r.pat.legend_y, "Intensity (arb.units)");
  EXPECT_FLOAT_EQ(r.pat.x[5], 10.5f);
  EXPECT_FLOAT_EQ(r.pat.bgr[2], 6.0f);
  EXPECT_FLOAT_EQ(r.pat.xmin, 10.0f);
  EXPECT_FLOAT_EQ(r.pat.xmax, 10.5f);
  EXPECT_FLOAT_EQ(r.pat.ymax, 300.0f);
  EXPECT_FLOAT_EQ(r.pat.ymin, 50.0f);
  EXPECT_FLOAT_EQ(r.pat.conv_const[0], 1.0f);
  ASSERT_EQ(r.info.n_reflections, 2);
  EXPECT_EQ(r.info.n_phases, 1);
  // The second peak lies at 10.8, beyond the last point at 10.5, and is kept all the same.
  EXPECT_FLOAT_EQ(r.info.refl_position[1], 10.8f);
  EXPECT_EQ(r.info.refl_phase[1], 1);
  EXPECT_EQ(r.info.refl_label[0], " (1 1 1) strong Int.:    1234.5 Fwhm:    0.25 Eta:  0.500");
  // A peak without "(": two blanks before "Int.".
  EXPECT_EQ(r.info.refl_label[1], "  Int.:     321.0 Fwhm:    0.30 Eta:  0.250");
}

TEST(Prf_Other_Layouts, QvmRefusalsNameTheFileAndTheLine) {
  Scratch scratch("qvm_bad");
  const std::vector<std::string> head{"t", "qvmk", "Scattering Variable: 2theta"};
  struct Case {
    std::vector<std::string> rest;
    std::string message;  // behind "ERROR: <file>, line <n>: "
    int line;
  };
  const std::vector<Case> cases{
      {{"Number of points 3"}, "ERROR: Reading npts in QVM file, ':' is missing!", 4},
      {{"Number of points : x"}, "ERROR: Reading npts in QVM file", 4},
      {{"Number of points : 0", "peaks : 0", "h"}, "ERROR: npts = 0 in QVM file: no points to read", 4},
      {{"pts : 3", "peaks 1"}, "ERROR: Reading npeaks in QVM file, ':' is missing!", 5},
      {{"pts : 3", "peaks : 4", "h"}, "ERROR: Reading npeaks in QVM file: 4 peaks for 3 points", 5},
      {{"pts : 3", "peaks : 0", "h", "1 2 3 4 5", "1 2 3 4 5", "1 2 x 4 5"},
       "ERROR: Reading numeric line #     3 in QVM file", 9},
      {{"pts : 3", "peaks : 0", "h", "1 2 3 4 5"}, "ERROR: Reading numeric line #     2 in QVM file", 7},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = head;
    lines.insert(lines.end(), c.rest.begin(), c.rest.end());
    const std::string file = scratch.File("bad.qvm", lines);
    const Read_Result r = Read(file);
    EXPECT_TRUE(r.err);
    EXPECT_EQ(r.message, "ERROR: " + file + ", line " + std::to_string(c.line) + ": " + c.message);
  }
}

TEST(Prf_Other_Layouts, EarlierLayoutOfTwoPhasesWithAVector) {
  const Read_Result r = Read(Data("earlier_layout.prf"));
  ASSERT_FALSE(r.err) << r.message;
  ASSERT_EQ(r.pat.npts, 10);
  EXPECT_EQ(r.pat.scat_var, "2theta");
  // The limits as read; the abscissae computed and corrected by the zero (0.05).
  EXPECT_FLOAT_EQ(r.pat.xmin, 10.0f);
  EXPECT_FLOAT_EQ(r.pat.xmax, 10.9f);
  // The start 10.0 less the zero 0.05 gives 9.95; nine steps of 0.1 further on the last point is
  // 10.85.
  EXPECT_NEAR(r.pat.x[0], 9.95f, 1e-5f);
  EXPECT_NEAR(r.pat.x[9], 10.85f, 1e-5f);
  EXPECT_FLOAT_EQ(r.pat.y[8], 150.0f);
  EXPECT_FLOAT_EQ(r.pat.ycalc[9], 110.0f);
  EXPECT_FLOAT_EQ(r.pat.bgr[4], 0.0f);
  EXPECT_FLOAT_EQ(r.pat.conv_const[1], 1.54439f);
  // The excluded region 9.95 .. 10.10 (corrected) holds points 1 and 2: the largest of
  // the others is the 500 of point 5.
  ASSERT_EQ(r.info.n_excluded, 1);
  EXPECT_NEAR(r.info.excl_max[0], 10.10f, 1e-5f);
  EXPECT_FLOAT_EQ(r.pat.ymax, 500.0f);
  EXPECT_FLOAT_EQ(r.pat.ymin, 100.0f);
  ASSERT_EQ(r.info.n_reflections, 3);
  EXPECT_EQ(r.info.n_phases, 2);
  EXPECT_EQ(r.info.refl_phase, (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(r.info.refl_kindex, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_FLOAT_EQ(r.info.refl_position[2], 10.8f);
  EXPECT_EQ(r.info.refl_label[0], " (  1  1  1) ph: 1  Lambda:  1");
  // Four blanks stand before "Lambda" here, two in the newer layout's label with a vector; the
  // comparison is exact, so the two must not be unified.
  EXPECT_EQ(r.info.refl_label[2], " (  1  0  0) ph: 2, nvk[ 0.5000 0.0000 0.2500]    Lambda:  1");
}

TEST(Prf_Other_Layouts, EarlierLayoutCodesAndRefusals) {
  Scratch scratch("prf_3111");
  std::vector<std::string> base = zv_test::Read_Lines(Data("earlier_layout.prf"));
  // h = k = l = 0, wavelength 0, phase 1; and the negative of phase 1's code is phase 9,
  // which a two-phase file refuses.
  std::vector<std::string> one = base;
  // An index of 0 is stored as 128, so the first two codes are 142639232 and not zero. The third
  // is (0 1 0) of phase 2 with wavelength 1. All have nine digits and fit the ten columns.
  one[9] = orvl::Fortran_Write("(3i10)", 128 + 256 * 128 + 65536 * 128 + (1 << 27), 128 + 256 * 128 + 65536 * 128 + (1 << 27),
                               2 * (1 << 27) + (1 << 24) + 128 + 256 * 129 + 65536 * 128);
  const std::string file = scratch.File("zero.prf", one);
  Read_Result r = Read(file);
  ASSERT_FALSE(r.err) << r.message;
  EXPECT_EQ(r.info.refl_label[0], " (  0  0  0) ph: 1  Lambda:  0");
  // With its minus sign the code fills the ten columns exactly.
  one[9] = orvl::Fortran_Write("(3i10)", -(128 + 256 * 128 + 65536 * 128 + (1 << 27)), 0, 0);
  scratch.File("zero.prf", one);
  r = Read(file);
  EXPECT_TRUE(r.err);
  EXPECT_NE(r.message.find("of phase 9, the file has 2"), std::string::npos) << r.message;
  struct Case {
    std::size_t line;  // from 0
    std::string text, message;
  };
  // The cases go down the file: limits, counts, intensities, regions, vector indices. The last one
  // asks for vector 3 in a phase that has one vector, where only 0 and 1 are allowed.
  const std::vector<Case> cases{
      {2, "  10.900  xx.xxx 0.10000       3", "ERROR: thmax,thmin,ste,ivers"},
      {3, "  2      0   1.54056   1.54439   0.05000   0.00000   0.00000", "ERROR: npts <= 0"},
      {3, " 17     10   1.54056   1.54439   0.05000   0.00000   0.00000", "ERROR: 17 phases, from 1 to 16 are read"},
      {4, "    2   xx    0    1", "ERROR: reading nphases <= 8"},
      {6, "   1x0 ", "ERROR: reading Yobs values"},
      {11, "     101", "ERROR: 101 excluded regions, at most 100 are allowed"},
      {14, "  0  0  3", "ERROR: reflection 3 of phase 2 has the vector index 3, outside 0..1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = base;
    lines[c.line] = c.text;
    scratch.File("zero.prf", lines);
    r = Read(file);
    EXPECT_TRUE(r.err);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << c.message << " / " << r.message;
    // The message must begin with the file's path; 7 is the length of "ERROR: ".
    EXPECT_EQ(r.message.compare(0, 7 + file.size(), "ERROR: " + file), 0) << r.message;
  }
  // A file that ends within its points.
  base.resize(7);
  scratch.File("zero.prf", base);
  EXPECT_NE(Read(file).message.find("ERROR: reading Ycalc values"), std::string::npos);
}

TEST(Prf_Other_Layouts, IntegratedIntensities) {
  const Read_Result r = Read(Data("intensities.prf"));
  ASSERT_FALSE(r.err) << r.message;
  ASSERT_EQ(r.pat.npts, 3);
  EXPECT_EQ(r.pat.scat_var, "mono");
  EXPECT_EQ(r.info.kind, "MONO");
  // The Sigma column is a standard deviation, kept as such.
  EXPECT_FALSE(r.pat.sigma_is_variance);
  EXPECT_FLOAT_EQ(r.pat.sigma[2], 5.0f);
  EXPECT_FLOAT_EQ(r.pat.xmin, 0.15f);
  EXPECT_FLOAT_EQ(r.pat.xmax, 0.25981f);
  EXPECT_FLOAT_EQ(r.pat.ymax, 200.0f);
  EXPECT_FLOAT_EQ(r.pat.ymin, 80.0f);
  ASSERT_EQ(r.info.n_reflections, 3);
  EXPECT_FLOAT_EQ(r.info.refl_position[1], 0.21213f);
  EXPECT_EQ(r.info.refl_label[1], " (  1  1  0) ph: 1");
  // The labels name no wavelength in this layout, yet the code still holds wavelength 1.
  EXPECT_EQ(r.info.refl_code[2], zv::Prf_Reflection_Code(1, 1, 1, 1, 1));
  Scratch scratch("intensities_bad");
  std::vector<std::string> lines = zv_test::Read_Lines(Data("intensities.prf"));
  lines[3] = "    0.21213      80.00      85.00       2.00      -2.50   1   x   0   1";
  const std::string file = scratch.File("bad.prf", lines);
  EXPECT_EQ(Read(file).message.compare(0, 7 + file.size() + 9, "ERROR: " + file + ", line 4:"), 0) << Read(file).message;
  // The reflections start on the third line, so two lines leave a file without any.
  lines.resize(2);
  scratch.File("bad.prf", lines);
  EXPECT_TRUE(Read(file).err);
}

TEST(Prf_Other_Layouts, GrFileWithTwoPairsFiles) {
  const Read_Result r = Read(Data("gr_two_phases.prf"));
  ASSERT_FALSE(r.err) << r.message;
  // The points end at the text line: four of the five announced.
  ASSERT_EQ(r.pat.npts, 4);
  EXPECT_EQ(r.pat.scat_var, "Distance");
  EXPECT_EQ(r.info.kind, "PRF");
  EXPECT_FLOAT_EQ(r.pat.y[1], 250.0f);  // G(r) shown times 1000
  EXPECT_FLOAT_EQ(r.pat.sigma[1], 20.0f);
  EXPECT_FLOAT_EQ(r.pat.ycalc[3], 310.0f);
  EXPECT_FALSE(r.pat.sigma_is_variance);
  EXPECT_FLOAT_EQ(r.pat.xmin, 1.0f);  // no unread point at 0 takes part
  EXPECT_FLOAT_EQ(r.pat.xmax, 2.5f);
  EXPECT_FLOAT_EQ(r.pat.ymin, -50.0f);
  EXPECT_FLOAT_EQ(r.pat.ymax, 310.0f);
  ASSERT_EQ(r.info.n_reflections, 4);
  EXPECT_EQ(r.info.n_phases, 2);
  EXPECT_EQ(r.info.refl_phase, (std::vector<int32_t>{1, 1, 1, 2}));
  // In this layout the code is a small number and not packed indices, so the unpacking used for
  // the other layouts does not apply to it.
  EXPECT_EQ(r.info.refl_code, (std::vector<int32_t>{1, 1, 2, 1}));
  EXPECT_FLOAT_EQ(r.info.refl_position[3], 2.491f);
  EXPECT_EQ(r.info.refl_label[1], " d=  2.1500 Fe-O mult=  12");
  EXPECT_EQ(r.info.refl_label[3], " d=  2.4910 Ni-Ni mult=  12");
}

TEST(Prf_Other_Layouts, GrRefusals) {
  Scratch scratch("gr_bad");
  std::vector<std::string> lines = zv_test::Read_Lines(Data("gr_two_phases.prf"));
  // A pairs file that is not there gives no marks; the points are still read.
  std::vector<std::string> missing = lines;
  missing[2] = "Pairs file for phase 'x' : nowhere.pai";
  missing[3] = "Pairs file for phase 'y' : nowhere_either.pai";
  const std::string file = scratch.File("gr.prf", missing);
  Read_Result r = Read(file);
  ASSERT_FALSE(r.err) << r.message;
  EXPECT_EQ(r.info.n_reflections, 0);
  // The number of phases is 1 and not 0 even when no pairs file was found.
  EXPECT_EQ(r.info.n_phases, 1);
  std::vector<std::string> no_colon = lines;
  no_colon[4] = "NPOINTS 5";
  scratch.File("gr.prf", no_colon);
  EXPECT_EQ(Read(file).message, "ERROR: " + file + ", line 5: ERROR: the number of points behind \":\" cannot be read");
  std::vector<std::string> many(lines.begin(), lines.begin() + 2);
  // Seventeen lines, one more than the limit. The files need not exist: the refusal is about their
  // number.
  for (int i = 0; i < 17; ++i) many.push_back("Pairs file for phase 'p' : p.pai");
  scratch.File("gr.prf", many);
  EXPECT_NE(Read(file).message.find("more than 16 pairs files"), std::string::npos);
  std::vector<std::string> none(lines.begin(), lines.begin() + 7);
  none.push_back("not a point");
  scratch.File("gr.prf", none);
  EXPECT_EQ(Read(file).message, "ERROR: " + file + ", line 8: ERROR: no point of G(r) could be read");
  // A pairs file whose count of distances cannot be read is refused by its own name and line.
  std::vector<std::string> pairs = zv_test::Read_Lines(Data("gr_pairs_2.pai"));
  pairs[3] = "     one      Ni-Ni";
  scratch.File("p.pai", pairs);
  // Keeps one pairs line, naming the damaged file, and skips the second at index 3. The bare name
  // is looked up beside the profile, as the path in the expected message shows.
  std::vector<std::string> one(lines.begin(), lines.begin() + 3);
  one[2] = "Pairs file for phase 'p' : p.pai";
  one.insert(one.end(), lines.begin() + 4, lines.end());
  scratch.File("gr.prf", one);
  EXPECT_EQ(Read(file).message, "ERROR: " + (scratch.path() / "p.pai").string() +
                                    ", line 4: the number of distances of pair type 1 cannot be read");
}

TEST(Prf_Other_Layouts, GrProfileOfThePdfProgramAgainstASplitOfItsLines) {
  // The PDF program's profile of the bundled nickel job, every point against the file.
  Scratch scratch("gr_sorbanel");
  fs::copy_file(fs::path(ZV_EXAMPLES_DIR) / "sorbanel" / "nickel.qkd", scratch.path() / "nickel.qkd");
  // The program runs inside the scratch folder, so the profile, the list of pairs and the log end
  // up there and vanish from the bundled examples' view. The quotes keep paths with blanks whole.
  const std::string command = "cd '" + scratch.path().string() + "' && '" + SORBANEL_EXE + "' nickel.qkd calcp > log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string prf = (scratch.path() / "nickel.prf").string();
  const Read_Result r = Read(prf);
  ASSERT_FALSE(r.err) << r.message;
  const std::vector<std::string> lines = zv_test::Read_Lines(prf);
  std::size_t first = 0;
  while (first < lines.size() && lines[first].find("NPOINTS") == std::string::npos) ++first;
  // The points start three lines after the NPOINTS line. If that line was not found, the index is
  // now past the end and the next check stops the test.
  first += 3;
  ASSERT_LT(first, lines.size());
  // Everything from there to the end of the file must be a point; a point dropped by the reader
  // shows up here before the values are compared.
  ASSERT_EQ(static_cast<std::size_t>(r.pat.npts), lines.size() - first);
  for (std::size_t i = 0; i + first < lines.size(); ++i) {
    const std::vector<double> v = Numbers(lines[i + first]);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(r.pat.x[i], v[0], 1e-5);
    // Intensities are stored times 1000 as floats, so the tolerance has a fixed and a relative
    // part: for 5000 it is 0.001 + 0.005.
    EXPECT_NEAR(r.pat.y[i], 1000.0 * v[1], 1e-3 + 1e-6 * std::fabs(1000.0 * v[1]));
    EXPECT_NEAR(r.pat.sigma[i], 1000.0 * v[2], 1e-3 + 1e-6 * std::fabs(1000.0 * v[2]));
    EXPECT_NEAR(r.pat.ycalc[i], 1000.0 * v[3], 1e-3 + 1e-6 * std::fabs(1000.0 * v[3]));
  }
  EXPECT_EQ(r.pat.scat_var, "Distance");
  // The marks are the distances of the pairs file, in its order: the second column of the
  // lines that follow a "#   Num" heading.
  std::vector<double> distances;
  bool in_block = false;
  for (const std::string& l : zv_test::Read_Lines(scratch.path() / "nickel_pairs.lst")) {
    // This heading begins with "#" too, so it must be tested before the general "#" line below,
    // which closes the block.
    if (l.rfind("#   Num", 0) == 0) {
      in_block = true;
      continue;
    }
    if (l.rfind("#", 0) == 0) {
      in_block = false;
      continue;
    }
    // A line in a block with fewer than two numbers makes at() throw, which fails the test instead
    // of reading past the end.
    if (in_block) distances.push_back(Numbers(l).at(1));
  }
  // Without this check two empty lists would agree and the comparison would prove nothing.
  ASSERT_FALSE(distances.empty());
  ASSERT_EQ(static_cast<std::size_t>(r.info.n_reflections), distances.size());
  for (std::size_t i = 0; i < distances.size(); ++i) EXPECT_NEAR(r.info.refl_position[i], distances[i], 1e-5) << i;
  EXPECT_EQ(r.info.n_phases, 1);
}

// The temperature of the title: a word there that begins as a number but is none refuses the
// file at its first line; another word is no temperature.
TEST(Prf_Layouts, TemperatureOfTheTitle) {
  Scratch scratch("prf_temperature");
  std::vector<std::string> lines = zv_test::Read_Lines(Data("layout_a.prf"));
  // The second text is the expected reason; an empty one means that the file must be read.
  const std::pair<const char*, const char*> cases[] = {{"295.5x", "the temperature 295.5x is not a number"},
                                                       {"29.9.5", "the temperature 29.9.5 is not a number"},
                                                       {"unknown", ""},
                                                       {"", ""}};
  for (const auto& [temperature, said] : cases) {
    lines[0] = std::string("Title: two phases  TEMP: ") + temperature;
    const std::string file = scratch.File("t.prf", lines);
    const Read_Result r = Read(file);
    EXPECT_EQ(r.err, std::string(said).size() > 0) << temperature << ": " << r.message;
    if (r.err) {
      EXPECT_EQ(r.message, "ERROR: " + file + ", line 1: " + said);
    } else {
      // A word that does not begin as a number, or none at all, leaves the temperature at 0.
      EXPECT_EQ(r.pat.tsamp, 0.0f) << temperature;
    }
  }
}

// Every number of the hand-made files of each layout, damaged ("0.5x", "0.9.5", "abc"), is
// refused naming the file and the line, or is a number the reader does not take: no
// damaged point ends the points early.
TEST(Prf_Other_Layouts, EveryNumberIsReadWholeOrTheFileIsRefusedAtItsLine) {
  Scratch scratch("prf_damaged");
  // The G(r) profile names its pairs files without a folder, so they must lie beside the copy
  // under test; otherwise it would be read without marks.
  for (const char* pairs : {"gr_pairs_1.pai", "gr_pairs_2.pai"}) fs::copy_file(Data(pairs), scratch.path() / pairs);
  for (const char* name : {"layout_a.prf", "layout_b.prf", "layout_c.prf", "earlier_layout.prf", "intensities.prf",
                           "gr_two_phases.prf"}) {
    std::ifstream in(Data(name));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string file = (scratch.path() / name).string();
    EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                  file, text, "^\\s*(Pairs|Legend_|#|3111$)", 0,
                  [&](const std::string& t) {
                    // The text is written over the scratch copy before each read, and the stream
                    // closes within the statement; the data files stay as they are.
                    std::ofstream(file, std::ios::binary) << t;
                    const Read_Result r = Read(file);
                    damaged_numbers_test::Reading_Type d{r.err, r.message, ""};
                    // All that was read is put into one text, so that a number silently changed by
                    // the reader shows as a difference. Counts come first, so a point list cut
                    // short is seen as well.
                    std::ostringstream out;
                    out << r.pat.tsamp << ' ' << r.pat.npts << ' ' << r.info.n_excluded << '\n';
                    for (const std::vector<float>* column : {&r.pat.x, &r.pat.y, &r.pat.ycalc, &r.pat.sigma, &r.pat.bgr,
                                                             &r.info.refl_position, &r.info.kvectors}) {
                      for (float v : *column) out << v << ' ';
                      // The line end keeps the columns apart, so a value moving from one column to
                      // the next changes the text.
                      out << '\n';
                    }
                    for (int32_t k = 0; k < r.info.n_excluded; ++k)
                      out << r.info.excl_min[static_cast<std::size_t>(k)] << ' '
                          << r.info.excl_max[static_cast<std::size_t>(k)] << '\n';
                    for (const std::string& label : r.info.refl_label) out << label << '\n';
                    d.Result = out.str();
                    return d;
                  }),
              10)
        << name;
  }
}

}  // namespace
