// Tests of the cell module: the record and its metrics in the four frames,
// conversions and their round trips, orthogonalisation derivatives, setting
// changes, Niggli reduction, two-fold axes and conventional cells, zone
// planes, the report and the binary record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/cell_parameters_range.hpp"
#include "library/text/file_units.hpp"

using namespace orvl;

namespace {

constexpr double Pi = 3.14159265358979323846;

// Set_Cell_Metrics reports trouble through the module's error state, not a return value, so a
// caller that cares must ask Cell_Error() before another cell is set. No sigmas are passed, and
// the empty default frame code ends up stored as "CA".
Cell_Type Make_Cell(float a, float b, float c, float al, float be, float ga, std::string_view frame = "") {
  Cell_Type cell;
  Set_Cell_Metrics({a, b, c}, {al, be, ga}, cell, frame);
  return cell;
}

// The result has to start at zero because the inner loop accumulates into it. Sums are in single
// precision, which is why the tests compare products within a tolerance and not exactly.
Cell_Matrix Mul(const Cell_Matrix& x, const Cell_Matrix& y) {
  Cell_Matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += x[i][k] * y[k][j];
  return r;
}

Cell_Matrix Tr(const Cell_Matrix& x) {
  Cell_Matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = x[j][i];
  return r;
}

// EXPECT is used instead of ASSERT so that one run reports all the elements that differ, with
// their indices. A NaN on either side fails, since no comparison with NaN holds.
void Expect_Matrix_Near(const Cell_Matrix& a, const Cell_Matrix& b, float tol, const std::string& what = "") {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << what << " (" << i << "," << j << ")";
}

const Cell_Matrix Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// A path that cannot be opened gives an empty vector, so callers check the number of lines before
// indexing. The newline that ends the last line does not produce an extra empty entry.
std::vector<std::string> Lines_Of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------
// Cell record
// ---------------------------------------------------------------------------
TEST(Cell_Record, CubicCellWithoutFrame) {
  Cell_Type c = Make_Cell(10, 10, 10, 90, 90, 90);
  EXPECT_FALSE(Cell_Error());
  EXPECT_EQ(c.CarType, "CA");
  // The default frame has z along c and y in the bc-plane. With right angles all three edges fall
  // on the Cartesian axes and the matrix is diagonal.
  Expect_Matrix_Near(c.Cr_Orth_cel, {{{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}}, 1e-5f);
  EXPECT_NEAR(c.Dir_Vol, 1000.0f, 1e-2f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.Rec_Len[i], 0.1f, 1e-7f);
    EXPECT_NEAR(c.Rec_Ang[i], 90.0f, 1e-4f);
  }
  Expect_Matrix_Near(c.BL_M, {{{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}}}, 1e-7f);
  // Make_Cell passes no sigmas, and the volume sigma must then be exactly zero, not merely small.
  EXPECT_EQ(c.Dir_Vol_Sig, 0.0f);
}

TEST(Cell_Record, ZeroAnglesAreRightAngles) {
  Cell_Type a = Make_Cell(3, 4, 5, 0, 0, 0);
  Cell_Type b = Make_Cell(3, 4, 5, 90, 90, 90);
  // The record stores 90, not the 0 that was given. Later readers of Cell_Ang therefore never meet
  // the shorthand, and the exact comparisons below require both inputs to give identical numbers.
  EXPECT_EQ(a.Cell_Ang, (Cell_Vector{90, 90, 90}));
  EXPECT_EQ(a.GD, b.GD);
  EXPECT_EQ(a.Cr_Orth_cel, b.Cr_Orth_cel);
  EXPECT_EQ(a.Dir_Vol, b.Dir_Vol);
}

// Cell parameters that readers refuse, with the parameter the fault names; cells on the
// edges of the range pass.
TEST(Cell_Record, ParametersOutsideThePhysicalRange) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  // The fault is stored as the beginning of the expected message, so a case can stop after the
  // parameter and its value, or run on to the limit that was broken.
  struct Case {
    Cell_Vector len, ang;
    const char* fault;  // empty: accepted
  };
  // The range is closed at 10000 angstrom and open at 0 for edges, while angles run from 0 up to
  // but not including 180. Three angles of 120 each pass their own limit but lie in one plane: 1 -
  // 3(0.25) + 2(-0.125) = 0, so the volume vanishes. Three of 60 give 1 - 0.75 + 0.25 = 0.5 and
  // pass.
  const Case cases[] = {
      {{5.4f, 5.4f, 5.4f}, {90, 90, 90}, ""},
      {{5.4f, 5.4f, 5.4f}, {0, 0, 0}, ""},  // angles of 0 stand for 90
      {{0.1f, 10000.0f, 1.0f}, {60, 60, 60}, ""},
      {{-1, 5.4f, 5.4f}, {90, 90, 90}, "cell edge a = -1 must be above 0 and at most 10000 angstrom"},
      {{5.4f, 0, 5.4f}, {90, 90, 90}, "cell edge b = 0 must be above 0"},
      {{5.4f, 5.4f, 1.0e30f}, {90, 90, 90}, "cell edge c = 1e+30 must be above 0"},
      {{inf, 5.4f, 5.4f}, {90, 90, 90}, "cell edge a = inf"},
      {{nan, 5.4f, 5.4f}, {90, 90, 90}, "cell edge a = nan"},
      {{5.4f, 5.4f, 5.4f}, {90, 180, 90}, "cell angle beta = 180 must be below 180 degrees"},
      {{5.4f, 5.4f, 5.4f}, {90, 90, nan}, "cell angle gamma = nan"},
      {{5.4f, 5.4f, 5.4f}, {-1, 90, 90}, "cell angle alpha = -1 must not be below 0 degrees"},
      {{5.4f, 5.4f, 5.4f}, {90, -1e-6f, 90}, "cell angle beta = -1e-06 must not be below 0 degrees"},
      {{5.4f, 5.4f, 5.4f}, {120, 120, 120}, "cell angles close no cell of positive volume"},
  };
  for (const Case& c : cases) {
    const std::string fault = Cell_Parameters_Fault(c.len, c.ang);
    // An accepted cell must return an empty string. For a refused one, rfind with start position 0
    // can match only at the beginning, so the check reads "starts with" and ignores the rest of
    // the message.
    if (*c.fault == '\0')
      EXPECT_EQ(fault, "") << c.len[0] << " " << c.ang[0];
    else
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << fault;
  }
}

// Codes are accepted in either case, and a single letter selects a whole frame: a gives AB, b
// gives BC, c gives CA. An unknown single letter or blanks fall back to CA silently, whereas an
// unknown pair such as XY falls back to CA and also raises the error.
TEST(Cell_Record, FrameCodes) {
  struct Case {
    const char* code;
    const char* stored;
    bool error;
  };
  for (const Case& k : {Case{"a", "AB", false}, Case{"A", "AB", false}, Case{"c", "CA", false},
                        Case{"b", "BC", false}, Case{"ba", "BA", false}, Case{"Q", "CA", false},
                        Case{"  ", "CA", false}, Case{"XY", "CA", true}}) {
    Cell_Type c = Make_Cell(5, 6, 7, 80, 95, 110, k.code);
    EXPECT_EQ(c.CarType, k.stored) << k.code;
    EXPECT_EQ(Cell_Error(), k.error) << k.code;
    if (k.error) {
      EXPECT_EQ(Cell_Error_Text(), "Invalid CarType in call to Get_Cryst_Orthog_Matrix. Reset to default");
    }
  }
}

TEST(Cell_Record, HexagonalCellInFrameAB) {
  Cell_Type c = Make_Cell(4, 4, 6, 90, 90, 120, "AB");
  // With x along a and y in the ab-plane, b is 4(cos 120, sin 120) = (-2, 3.4641) and fills the
  // second column. The volume is the product of the diagonal, 4 * 3.4641 * 6 = 83.138.
  Expect_Matrix_Near(c.Cr_Orth_cel, {{{4, -2, 0}, {0, 3.4641f, 0}, {0, 0, 6}}}, 1e-4f);
  EXPECT_NEAR(c.Dir_Vol, 83.138f, 1e-3f);
}

// An oblique cell with three different edges and angles is used because a swapped index or a
// transposed matrix would go unnoticed in a symmetric one.
TEST(Cell_Record, MetricInvariantsInEveryFrame) {
  for (const char* frame : {"CA", "AB", "BC", "BA"}) {
    Cell_Type c = Make_Cell(5.1f, 6.3f, 7.7f, 81.5f, 96.2f, 112.4f, frame);
    ASSERT_FALSE(Cell_Error()) << frame;
    // The columns of Cr_Orth_cel are a, b, c: their scalar products are GD.
    Expect_Matrix_Near(Mul(Tr(c.Cr_Orth_cel), c.Cr_Orth_cel), c.GD, 2e-4f, frame);
    // Orth_Cr_cel is the inverse of Cr_Orth_cel, GR the inverse of GD and BL_Minv the inverse of
    // BL_M. A change to one member of a pair has to be carried over to the other in every frame.
    Expect_Matrix_Near(Mul(c.Orth_Cr_cel, c.Cr_Orth_cel), Identity, 1e-6f, frame);
    Expect_Matrix_Near(Mul(c.GR, c.GD), Identity, 1e-5f, frame);
    Expect_Matrix_Near(Mul(c.BL_M, c.BL_Minv), Identity, 1e-6f, frame);
    EXPECT_NEAR(c.Rec_Vol * c.Dir_Vol, 1.0f, 1e-6f);
    // The Busing-Levy matrix is the same whatever the frame.
    Cell_Type ca = Make_Cell(5.1f, 6.3f, 7.7f, 81.5f, 96.2f, 112.4f);
    Expect_Matrix_Near(c.BL_M, ca.BL_M, 1e-6f, frame);
  }
}

TEST(Cell_Record, ReciprocalOfTheReciprocalCellIsTheDirectCell) {
  Cell_Type c = Make_Cell(5.1f, 6.3f, 7.7f, 81.5f, 96.2f, 112.4f);
  Cell_Type r;
  // The reciprocal lengths and angles go in as if they were a direct cell, so direct and
  // reciprocal fields swap roles. The tolerances follow the size of the values: GD holds numbers
  // up to 7.7^2 = 59, GR numbers of a few hundredths.
  Set_Cell_Metrics(c.Rec_Len, c.Rec_Ang, r);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(r.Rec_Len[i], c.Cell_Len[i], 1e-4f);
    EXPECT_NEAR(r.Rec_Ang[i], c.Cell_Ang[i], 1e-3f);
  }
  Expect_Matrix_Near(r.GD, c.GR, 1e-7f);
  Expect_Matrix_Near(r.GR, c.GD, 5e-3f);
  EXPECT_NEAR(r.Dir_Vol, c.Rec_Vol, 1e-8f);
}

TEST(Cell_Record, VolumeSigma) {
  Cell_Type c;
  Set_Cell_Metrics({5, 6, 7}, {90, 100, 90}, c, "", Cell_Vector{0.01f, 0.01f, 0.01f}, Cell_Vector{0, 0.1f, 0});
  // With alpha and gamma at 90 the volume is abc sin(beta), so its relative change with beta is
  // cot(beta) times the change in radians. Here that is 0.176 * 0.001745 = 0.00031, next to 0.002,
  // 0.00167 and 0.00143 from the edges. Added in quadrature they give 0.00299, or about 0.62 on a
  // volume of 206.8.
  const double cot = 1.0 / std::tan(100.0 * Pi / 180.0);
  const double rel = std::sqrt(std::pow(0.01 / 5, 2) + std::pow(0.01 / 6, 2) + std::pow(0.01 / 7, 2) +
                               std::pow(0.1 * Pi / 180 * cot, 2));
  EXPECT_NEAR(c.Dir_Vol_Sig, c.Dir_Vol * rel, 1e-4);
  EXPECT_EQ(c.Cell_Ang_Sig[1], 0.1f);
  // The sigma can be had in three ways: stored by Set_Cell_Metrics, computed from a filled record,
  // or computed from bare lengths and angles. All three must agree.
  EXPECT_FLOAT_EQ(Cell_Volume_Sigma(c), c.Dir_Vol_Sig);
  float v = 0, s = 0;
  Volume_And_Sigma(c.Cell_Len, c.Cell_Ang, c.Cell_Len_Sig, c.Cell_Ang_Sig, v, s);
  EXPECT_NEAR(s, c.Dir_Vol_Sig, 1e-4f);
  EXPECT_NEAR(v, c.Dir_Vol, 1e-3f);

  // Only one of the two sigma arrays: no sigmas at all.
  Cell_Type d;
  // Non-zero values are planted here so that the check below shows Set_Cell_Metrics resetting the
  // field instead of leaving it alone.
  d.Len_Aux = {1, 2, 3};
  // The angle sigmas are left out on purpose. Length sigmas on their own are dropped, so the
  // record never holds a volume sigma built from half of the errors.
  Set_Cell_Metrics({5, 6, 7}, {90, 100, 90}, d, "", Cell_Vector{0.01f, 0.01f, 0.01f});
  EXPECT_EQ(d.Cell_Len_Sig, (Cell_Vector{0, 0, 0}));
  EXPECT_EQ(d.Dir_Vol_Sig, 0.0f);
  EXPECT_EQ(d.Len_Aux, (Cell_Int_Vector{0, 0, 0}));
}

TEST(Cell_Record, VolumeSigmaFollowsGammaInAnObliqueCell) {
  // Only sigma(gamma) is given: the volume sigma is |dV/dgamma| sigma(gamma), the
  // derivative taken by central differences of the volume formula in double precision.
  const double a = 5, b = 6, c = 7, al = 80, be = 95, ga = 100, sigma_ga = 0.1;
  // Gamma is the one argument because it alone is varied. The other two angles are away from 90,
  // which keeps the cross term 2 cos(alpha) cos(beta) cos(gamma) alive; in a cell with right
  // angles a mistake in that term would not show.
  auto volume = [&](double gamma) {
    const double ca = std::cos(al * Pi / 180), cb = std::cos(be * Pi / 180), cg = std::cos(gamma * Pi / 180);
    return a * b * c * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  };
  // The step is in degrees and so is sigma_ga. The quotient is a derivative per degree and needs
  // no conversion to radians.
  const double h = 1e-3;
  const double expected = std::abs(volume(ga + h) - volume(ga - h)) / (2 * h) * sigma_ga;
  Cell_Type cell;
  Set_Cell_Metrics({5, 6, 7}, {80, 95, 100}, cell, "", Cell_Vector{0, 0, 0}, Cell_Vector{0, 0, 0.1f});
  EXPECT_NEAR(cell.Dir_Vol, volume(ga), 1e-3);
  EXPECT_NEAR(cell.Dir_Vol_Sig, expected, 1e-4 * expected);
  float v = 0, s = 0;
  Volume_And_Sigma({5, 6, 7}, {80, 95, 100}, {0, 0, 0}, {0, 0, 0.1f}, v, s);
  EXPECT_NEAR(s, expected, 1e-4 * expected);
}

TEST(Cell_Record, ZeroLengthIsABadCell) {
  Cell_Type c = Make_Cell(0, 5, 5, 90, 90, 90);
  EXPECT_TRUE(Cell_Error());
  EXPECT_EQ(Cell_Error_Text(), " Bad cell parameters ");
  // Clearing resets the flag and also the text, which becomes 150 blanks and not an empty string.
  // Code that wants to know whether there is an error should ask Cell_Error() and not test the
  // text for emptiness.
  Clear_Cell_Error();
  EXPECT_FALSE(Cell_Error());
  EXPECT_EQ(Cell_Error_Text(), std::string(150, ' '));
}

TEST(Cell_Record, AnglesThatFormNoCellAndNonNumbersAreBadCells) {
  // 10 + 10 < 170: D < 0, no real cell; the volume uses |D| and the
  // reciprocal angles saturate, but the frame has no real matrix.
  for (const char* frame : {"CA", "AB", "BC", "BA"}) {
    // For these angles D = 1 - 3(0.9698) - 1.9102, about -3.82. The error has to appear in all
    // four frames, since each builds its matrix differently.
    Cell_Type c = Make_Cell(5, 5, 5, 10, 10, 170, frame);
    EXPECT_TRUE(Cell_Error()) << frame;
    EXPECT_EQ(Cell_Error_Text(), " Bad cell parameters ") << frame;
    // The volume is still written as a positive number although the cell is refused, so a positive
    // Dir_Vol is no sign of a valid cell.
    EXPECT_GT(c.Dir_Vol, 0.0f) << frame;
  }
  // NaN fails every ordered comparison, so a test such as "length <= 0" would let it through. An
  // infinite angle has a NaN cosine and ends in the same state. The returned cells are dropped
  // because the error state is what matters here.
  Make_Cell(std::nanf(""), 5, 5, 90, 90, 90);
  EXPECT_TRUE(Cell_Error());
  Make_Cell(5, 5, 5, 90, INFINITY, 90);
  EXPECT_TRUE(Cell_Error());
}

TEST(Cell_Record, RecordFieldsMayBeTheInput) {
  Cell_Type c = Make_Cell(5.1f, 6.3f, 7.7f, 81.5f, 96.2f, 112.4f);
  // The copy is needed because the next call passes the record's own fields as input while
  // overwriting that record. If the routine cleared the record before it had read them, the
  // lengths would be lost. GD must stay bit for bit the same, as it does not depend on the frame.
  const Cell_Type before = c;
  Set_Cell_Metrics(c.Cell_Len, c.Cell_Ang, c, "AB");
  EXPECT_EQ(c.Cell_Len, before.Cell_Len);
  EXPECT_EQ(c.GD, before.GD);
  EXPECT_EQ(c.CarType, "AB");
}

// ---------------------------------------------------------------------------
// Free-standing routines
// ---------------------------------------------------------------------------
TEST(Cell_Routines, CartesianVectors) {
  Cell_Type cubic = Make_Cell(5, 5, 5, 90, 90, 90);
  // The code "r" takes the components as reciprocal ones: (1 0 0) of a cubic cell of 5 has length
  // 1/5 = 0.2.
  Cell_Vector r = Cart_Vector("r", {1, 0, 0}, cubic);
  EXPECT_NEAR(r[0], 0.2f, 1e-6f);
  EXPECT_NEAR(r[1], 0.0f, 1e-6f);
  EXPECT_NEAR(r[2], 0.0f, 1e-6f);
  // A zero vector has no direction. It comes back as zero instead of being divided by its zero
  // length, which would give NaN.
  EXPECT_EQ(Cart_Unit_Vector("r", {0, 0, 0}, cubic), (Cell_Vector{0, 0, 0}));
  // The mixed spelling "Bl" is not recognised and yields the zero vector, while "BL" below works.
  // A misspelt code therefore shows itself only by a null result.
  EXPECT_EQ(Cart_Vector("Bl", {1, 0, 0}, cubic), (Cell_Vector{0, 0, 0}));

  Cell_Type tri = Make_Cell(5.1f, 6.3f, 7.7f, 81.5f, 96.2f, 112.4f, "A");
  const Cell_Vector h{1, -2, 3};
  const Cell_Vector a = Cart_Vector("r", h, tri), b = Cart_Vector("BL", h, tri);
  // The squared length of a reciprocal vector is h GR h, or 1/d^2, and does not depend on the
  // Cartesian frame. Both the record's own frame and the Busing-Levy frame have to reproduce it,
  // although their components may differ.
  float inv_d2 = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inv_d2 += h[i] * tri.GR[i][j] * h[j];
  const auto len = [](const Cell_Vector& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  EXPECT_NEAR(len(a), std::sqrt(inv_d2), 1e-5f);
  EXPECT_NEAR(len(b), std::sqrt(inv_d2), 1e-5f);
  const Cell_Vector u = Cart_Unit_Vector("d", {1, 1, 1}, tri);
  EXPECT_NEAR(len(u), 1.0f, 1e-6f);
  // Direct components in the Busing-Levy frame: BL_M GD v.
  const Cell_Vector d = Cart_Vector("bld", {0, 0, 1}, tri);
  // The direct vector (0 0 1) is the c edge, so its length must be 7.7 whatever frame it is
  // expressed in.
  EXPECT_NEAR(len(d), 7.7f, 1e-4f);
}

TEST(Cell_Routines, RotationMatrices) {
  // A zero axis stands for z. The first column (0, 1, 0) shows the sense of rotation: 90 degrees
  // carries x onto y.
  Cell_Matrix z = Rotation_Matrix_Axis({0, 0, 0}, 90);
  Expect_Matrix_Near(z, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, 1e-6f);
  Cell_Type hex = Make_Cell(4, 4, 6, 90, 90, 120);
  // Given a cell, the axis is taken along the cell's own axes, otherwise as Cartesian. In this
  // hexagonal cell (1 1 0) lies 30 degrees from x, not 45. A half turn about an axis at angle t
  // from x has the first row (cos 2t, sin 2t), so the two results start with (0.5, 0.866) and (0,
  // 1).
  Cell_Matrix with_cell = Rotation_Matrix_Axis({1, 1, 0}, 180, &hex);
  Cell_Matrix without = Rotation_Matrix_Axis({1, 1, 0}, 180);
  EXPECT_GT(std::fabs(with_cell[0][0] - without[0][0]) + std::fabs(with_cell[0][1] - without[0][1]), 0.1f);
  // A rotation is orthogonal.
  Expect_Matrix_Near(Mul(with_cell, Tr(with_cell)), Identity, 1e-6f);
}

TEST(Cell_Routines, VolumesAndReciprocalCell) {
  // The sigma starts at 1 so that the exact zero expected below has to be written by the call.
  float v = 0, s = 1;
  Volume_And_Sigma({5, 6, 7}, {80, 95, 110}, {0, 0, 0}, {0, 0, 0}, v, s);
  EXPECT_EQ(s, 0.0f);
  EXPECT_FLOAT_EQ(v, Cell_Volume({5, 6, 7}, {80, 95, 110}));
  Cell_Vector rl{}, ra{};
  float vol = 0, rvol = 0;
  // In a hexagonal cell a* = 1/(a sin 120) = 1/3.4641 = 0.288675 and c* = 1/6, while gamma* is the
  // supplement of gamma, 60 degrees.
  Reciprocal_Cell({4, 4, 6}, {90, 90, 120}, rl, ra, vol, rvol);
  EXPECT_NEAR(rl[0], 0.288675f, 1e-6f);
  EXPECT_NEAR(rl[1], 0.288675f, 1e-6f);
  EXPECT_NEAR(rl[2], 0.166667f, 1e-6f);
  EXPECT_NEAR(ra[2], 60.0f, 1e-4f);
  EXPECT_NEAR(vol * rvol, 1.0f, 1e-6f);
  Cell_Type c = Make_Cell(5, 6, 7, 80, 95, 110);
  Expect_Matrix_Near(Direct_Metric({5, 6, 7}, {80, 95, 110}), c.GD, 1e-5f);
}

TEST(Cell_Routines, AlignMatrixColumns) {
  std::array<int32_t, 3> tags{10, 20, 30};
  // The first column has its largest element, -0.8, in row 2, so it moves to the second place and
  // changes sign. The second column, with 0.9 in row 1, moves to the first place. Afterwards the
  // dominant elements stand positive on the diagonal, and the tags follow their columns: 10 20 30
  // becomes 20 10 30.
  Cell_Matrix m{{{0.1f, 0.9f, 0.2f}, {-0.8f, 0.1f, 0.3f}, {0.1f, 0.2f, 0.7f}}};
  Align_Matrix_Columns(tags, m);
  EXPECT_EQ(tags, (std::array<int32_t, 3>{20, 10, 30}));
  Expect_Matrix_Near(m, {{{0.9f, -0.1f, 0.2f}, {0.1f, 0.8f, 0.3f}, {0.2f, -0.1f, 0.7f}}}, 1e-7f);
}

// ---------------------------------------------------------------------------
// Displacement parameters
// ---------------------------------------------------------------------------
TEST(Displacement_Parameters, CubicAndHexagonalValues) {
  Cell_Type cubic = Make_Cell(5, 5, 5, 90, 90, 90);
  // For diagonal terms beta = B a*^2 / 4, so B = 1 in a cubic cell of 5 gives 0.04 / 4 = 0.01.
  Tensor_Six beta = B_To_Beta({1, 1, 1, 0, 0, 0}, cubic);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(beta[i], 0.01f, 1e-8f);
  Tensor_Six b = Beta_To_B(beta, cubic);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], 1.0f, 1e-6f);
  EXPECT_NEAR(U_Equiv(cubic, {0.01f, 0.01f, 0.01f, 0, 0, 0}), 0.01f, 1e-8f);

  Cell_Type hex = Make_Cell(4, 4, 6, 90, 90, 120);
  // An isotropic B still has an off-diagonal beta where the reciprocal axes are oblique: 2 *
  // 0.08333 * cos(60) / 4 = 0.020833. The six terms are ordered 11, 22, 33, 12, 13, 23, so it
  // lands at index 3.
  Tensor_Six iso = Biso_To_Beta(2, hex);
  EXPECT_NEAR(iso[0], 0.041667f, 1e-6f);
  EXPECT_NEAR(iso[1], 0.041667f, 1e-6f);
  EXPECT_NEAR(iso[2], 0.013889f, 1e-6f);
  EXPECT_NEAR(iso[3], 0.020833f, 1e-6f);
  EXPECT_NEAR(iso[4], 0.0f, 1e-7f);
  EXPECT_NEAR(iso[5], 0.0f, 1e-7f);
}

TEST(Displacement_Parameters, RoundTripsOnATriclinicCell) {
  Cell_Type c = Make_Cell(5.1f, 6.3f, 7.7f, 81.5f, 96.2f, 112.4f);
  const Tensor_Six u{0.012f, 0.015f, 0.021f, -0.002f, 0.003f, 0.001f};
  const Tensor_Six b = U_To_B(u);
  const Tensor_Six beta = U_To_Beta(u, c);
  // The conversions are checked in a closed triangle: U to beta and back, U to B and back, and the
  // long way B, beta, B, U. A wrong factor in a single routine breaks at least one of these loops.
  const Tensor_Six u1 = Beta_To_U(beta, c), u2 = B_To_U(b), u3 = B_To_U(Beta_To_B(B_To_Beta(b, c), c));
  const Tensor_Six beta2 = B_To_Beta(b, c);
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(u1[k], u[k], 1e-8f) << k;
    EXPECT_NEAR(u2[k], u[k], 1e-8f) << k;
    EXPECT_NEAR(u3[k], u[k], 1e-8f) << k;
    EXPECT_NEAR(beta2[k], beta[k], 1e-7f) << k;
  }
  // An isotropic U (u times the normalised GR) has U_eq = u in any cell.
  const float uiso = 0.02f;
  const auto gr = c.GR;
  // Dividing by the diagonal terms turns GR into the cosines of the reciprocal angles.
  // Off-diagonal terms of an isotropic U are zero only if those angles are 90, so they must be
  // filled in for this triclinic cell.
  const auto n = [&](int i, int j) { return gr[i][j] / std::sqrt(gr[i][i] * gr[j][j]); };
  const Tensor_Six ui{uiso, uiso, uiso, uiso * n(0, 1), uiso * n(0, 2), uiso * n(1, 2)};
  EXPECT_NEAR(U_Equiv(c, ui), uiso, 1e-6f);
  // Biso turned into beta is the beta of U = Biso / 8 pi^2 isotropic.
  const Tensor_Six bi = Biso_To_Beta(8 * 3.14159265f * 3.14159265f * uiso, c);
  const Tensor_Six bu = U_To_Beta(ui, c);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(bi[k], bu[k], 1e-6f) << k;
}

// ---------------------------------------------------------------------------
// Orthogonalisation derivatives
// ---------------------------------------------------------------------------
TEST(Orth_Derivatives, RightAngledCellInFrameAB) {
  // In frame AB the second column is (b cos gamma, b sin gamma, 0). At gamma = 90 its derivatives
  // by gamma are -b = -4 and 0. The y component of c changes with alpha by -c = -5. Indices run as
  // row, column, parameter, with a, b, c at 0 to 2 and the angles at 3 to 5.
  Cell_Type c = Make_Cell(3, 4, 5, 90, 90, 90);
  Orth_Derivatives d{};
  Clear_Cell_Error();
  Get_Deriv_Orth_Cell(c, d, "A");
  EXPECT_FALSE(Cell_Error());
  EXPECT_EQ(d[0][0][0], 1.0f);
  EXPECT_NEAR(d[0][1][5], -4.0f, 1e-6f);
  EXPECT_NEAR(d[1][1][5], 0.0f, 1e-6f);
  EXPECT_NEAR(d[1][2][3], -5.0f, 1e-6f);
}

TEST(Orth_Derivatives, AgreeWithFiniteDifferencesInBothFrames) {
  const Cell_Vector len{5, 6, 7}, ang{80, 95, 110};
  // The cell is set in the default frame, yet derivatives are requested for both frames below. It
  // is the code passed to Get_Deriv_Orth_Cell that decides, not the CarType of the record.
  Cell_Type c = Make_Cell(len[0], len[1], len[2], ang[0], ang[1], ang[2]);
  for (const char* frame : {"CA", "AB"}) {
    Orth_Derivatives d{};
    Get_Deriv_Orth_Cell(c, d, frame);
    for (int k = 0; k < 6; ++k) {
      Cell_Vector l1 = len, l2 = len, a1 = ang, a2 = ang;
      // The step is a compromise for single precision: with a much smaller one the two matrices
      // would agree in nearly all their digits and the difference would be mostly rounding. The
      // tolerance of 2e-2 allows for what is left.
      const float h = 1e-2f;
      float scale = 1.0f;
      if (k < 3) {
        l1[k] += h;
        l2[k] -= h;
      } else {
        a1[k - 3] += h;
        a2[k - 3] -= h;
        // Angles are stepped in degrees but the derivatives are per radian, so the difference
        // quotient is multiplied by 180/pi, about 57.3.
        scale = static_cast<float>(180.0 / Pi);  // per radian
      }
      Cell_Matrix m1{}, m2{};
      Get_Cryst_Orthog_Matrix(l1, a1, m1, frame);
      Get_Cryst_Orthog_Matrix(l2, a2, m2, frame);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          EXPECT_NEAR(d[i][j][k], (m1[i][j] - m2[i][j]) / (2 * h) * scale, 2e-2f)
              << frame << " (" << i << "," << j << ") by " << k;
    }
  }
}

TEST(Orth_Derivatives, RefusedFrames) {
  Cell_Type c = Make_Cell(3, 4, 5, 90, 90, 90);
  for (const char* frame : {"b", "BC", "BA", "XY"}) {
    Orth_Derivatives d{};
    // A stray 7 is planted so that the comparison below proves the array is zeroed on refusal. A
    // caller that ignores the error gets zeros, not old values.
    d[0][0][0] = 7;
    Clear_Cell_Error();
    Get_Deriv_Orth_Cell(c, d, frame);
    EXPECT_TRUE(Cell_Error()) << frame;
    EXPECT_EQ(d, Orth_Derivatives{}) << frame;
    // Known frames without derivatives and unknown codes raise different messages. The texts are
    // compared character by character, including the double blank in the first one.
    EXPECT_EQ(Cell_Error_Text(), std::string(frame) == "XY" ? "Invalid CarType in call to Get_Deriv_Orth_Cell"
                                                            : "CarType not supported in  Get_Deriv_Orth_Cell");
  }
}

// ---------------------------------------------------------------------------
// Setting changes
// ---------------------------------------------------------------------------
TEST(Cell_Settings, PrimitiveCells) {
  Cell_Type f = Make_Cell(4, 4, 4, 90, 90, 90), p;
  Cell_Matrix m{};
  // The primitive vectors of an F lattice are half face diagonals: 4/sqrt(2) = 2.8284 long and 60
  // degrees apart. Four lattice points per cell leave a volume of 64/4 = 16.
  Get_Primitive_Cell("F", f, p, m);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(p.Cell_Len[i], 2.8284f, 1e-4f);
    EXPECT_NEAR(p.Cell_Ang[i], 60.0f, 1e-3f);
  }
  EXPECT_NEAR(p.Dir_Vol, 16.0f, 1e-3f);
  // For I, a and b are kept and the third vector is half the body diagonal, 4 sqrt(3)/2 = 3.4641.
  // It makes 54.7356 degrees with each cube edge, and the volume is halved to 32. The letter is
  // accepted in lower case.
  Get_Primitive_Cell("i", f, p, m);
  EXPECT_NEAR(p.Cell_Len[2], 3.4641f, 1e-4f);
  EXPECT_NEAR(p.Cell_Ang[0], 54.7356f, 1e-3f);
  EXPECT_NEAR(p.Cell_Ang[1], 54.7356f, 1e-3f);
  EXPECT_NEAR(p.Cell_Ang[2], 90.0f, 1e-3f);
  EXPECT_NEAR(p.Dir_Vol, 32.0f, 1e-3f);

  Cell_Type s;
  Set_Cell_Metrics({4, 5, 6}, {90, 95, 90}, s, "A", Cell_Vector{0.1f, 0.1f, 0.1f}, Cell_Vector{0, 0.2f, 0});
  // P and an unrecognised letter are treated alike: the cell is copied whole, with its frame and
  // sigmas, and the matrix is the identity. Since p still holds the previous result, the copy has
  // to overwrite all that is compared here.
  for (const char* letter : {"P", "x"}) {
    Get_Primitive_Cell(letter, s, p, m);
    EXPECT_EQ(p.CarType, "AB");
    EXPECT_EQ(p.Cell_Len_Sig, s.Cell_Len_Sig);
    EXPECT_EQ(p.Dir_Vol_Sig, s.Dir_Vol_Sig);
    EXPECT_EQ(m, Identity);
  }
}

TEST(Cell_Settings, ChangeOfSettingInBothConventions) {
  Cell_Type c = Make_Cell(3, 4, 5, 90, 100, 90), n1, n2;
  // The rows give a' = b, b' = a, c' = -c. The edges become 4, 3, 5, and the angle between a and
  // -c, now alpha, is 180 - 100 = 80. This matrix equals its own transpose, so it gives the same
  // cell in both conventions; the matrix s further down is the one that separates them.
  const Cell_Matrix m{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  Change_Setting_Cell(c, m, n1);
  Change_Setting_Cell(c, Tr(m), n2, "IT");
  const Cell_Vector len{4, 3, 5}, ang{80, 90, 90};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(n1.Cell_Len[i], len[i], 1e-5f);
    EXPECT_NEAR(n1.Cell_Ang[i], ang[i], 1e-3f);
    EXPECT_NEAR(n2.Cell_Len[i], len[i], 1e-5f);
    EXPECT_NEAR(n2.Cell_Ang[i], ang[i], 1e-3f);
  }
  EXPECT_EQ(n1.CarType, "CA");
  // "It" is neither spelling of the tables convention: a' = a + b by rows, a by columns.
  const Cell_Matrix s{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Read by rows the new edge is a + b, and as gamma is 90 its length is sqrt(9 + 16) = 5. Read by
  // columns the first edge stays a = 3. An unrecognised spelling falls back to rows.
  Cell_Type n3, n4;
  Change_Setting_Cell(c, s, n3, "It");
  Change_Setting_Cell(c, s, n4, "it");
  EXPECT_NEAR(n3.Cell_Len[0], 5.0f, 1e-5f);
  EXPECT_NEAR(n4.Cell_Len[0], 3.0f, 1e-5f);
}

TEST(Cell_Settings, SearchOfTheTransformation) {
  Cell_Type c = Make_Cell(3, 4, 5, 90, 90, 90);
  Cell_Matrix m{};
  bool found = false;
  Search_Cell_Transformation(c, {3, 4, 5, 90, 90, 90}, m, found);
  EXPECT_TRUE(found);
  // The identity would reproduce the cell just as well. The expected matrix fixes which of the
  // equivalent solutions the search returns, so a change in the order of its loops shows up here.
  // It has determinant +1, as does the next one.
  EXPECT_EQ(m, (Cell_Matrix{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  Search_Cell_Transformation(c, {4, 3, 5, 90, 90, 90}, m, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(m, (Cell_Matrix{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}));
  // No small combination of the axes gives an edge of 50. The flag is still true from the previous
  // call, so the routine has to set it to false itself.
  Search_Cell_Transformation(c, {3, 4, 50, 90, 90, 90}, m, found);
  EXPECT_FALSE(found);
}

TEST(Cell_Settings, StrainTensor) {
  const Cell_Matrix a{{{5, 0.1f, 0}, {0.2f, 6, 0.3f}, {0, 0.4f, 7}}};
  // Equal cells must show no strain in any of the four modes. The matrix is a general one with
  // off-diagonal terms, so that cancellation is tested beyond the diagonal.
  for (int mode = 1; mode <= 4; ++mode) {
    Cell_Matrix e{};
    Strain_Tensor(mode, a, a, e);
    Expect_Matrix_Near(e, Cell_Matrix{}, 1e-6f, "mode " + std::to_string(mode));
  }
  Cell_Matrix e{};
  // Mode 7 is not one of the four modes. The result is exactly 0.1 on the diagonal even though the
  // two cells are equal, so it must not be read as a strain.
  Strain_Tensor(7, a, a, e);
  EXPECT_EQ(e, (Cell_Matrix{{{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}}}));
  // A uniform expansion by 1 % gives strain 0.01 in the linear modes.
  Cell_Matrix b = a;
  for (auto& row : b)
    for (auto& x : row) x *= 1.01f;
  Strain_Tensor(4, a, b, e);
  Expect_Matrix_Near(e, {{{0.01f, 0, 0}, {0, 0.01f, 0}, {0, 0, 0.01f}}}, 1e-5f);
}

// ---------------------------------------------------------------------------
// Niggli reduction
// ---------------------------------------------------------------------------
namespace {

// Reduced parameters pinned from spglib's Niggli reduction.
struct Niggli_Case {
  // Both sets are ordered a, b, c, alpha, beta, gamma, with angles in degrees.
  std::array<float, 6> given;
  std::array<float, 6> reduced;
};

// Two rows can be checked by hand. For 6, 7, 8 with gamma = 60, b - a is shorter than b: sqrt(36 +
// 49 - 42) = 6.5574. In the first row the edges are already shortest, but with two right angles
// the third must not be acute, so 73.74 turns into 180 - 73.74 = 106.26.
const Niggli_Case Niggli_Cases[] = {
    {{2.5f, 2.5f, 4, 90, 90, 73.74f}, {2.5f, 2.5f, 4, 90, 90, 106.26f}},
    {{5, 6, 7, 95, 100, 105}, {5, 6, 7, 95, 100, 105}},
    {{2.8284f, 2.8284f, 2.8284f, 60, 60, 60}, {2.8284f, 2.8284f, 2.8284f, 60, 60, 60}},
    {{3, 5.196f, 2, 103.55f, 109.28f, 134.53f}, {2, 3, 3.0502f, 115.3151f, 93.9092f, 109.28f}},
    {{6, 7, 8, 80, 70, 60}, {6, 6.5574f, 8, 82.6704f, 70, 67.5891f}},
    {{6, 7, 8, 100, 110, 120}, {6, 6.5574f, 7.3971f, 110.338f, 91.8295f, 112.4109f}},
    {{3, 3, 10, 90, 90, 120}, {3, 3, 10, 90, 90, 120}},
    {{4, 10, 12, 30, 85, 88}, {4, 6.0128f, 10, 86.2591f, 88, 83.3446f}},
    {{10, 10, 10, 109.4712f, 109.4712f, 109.4712f}, {10, 10, 10, 109.4712f, 109.4712f, 109.4712f}},
    {{5, 5, 5, 120, 120, 89}, {5, 5, 5, 61.1481f, 60, 60}},
    {{2, 3, 4, 89.9999f, 90.0001f, 30}, {1.6148f, 2, 4, 90, 90, 111.738f}},
    {{5, 5.0001f, 5, 89.999f, 90.001f, 90}, {5, 5, 5.0001f, 90, 90, 90}},
    // Long, skewed bases of reduced cells (integer combinations up to 9).
    {{5, 33.9455f, 65.528f, 64.5708f, 54.8126f, 9.8303f}, {5, 6, 7, 95, 100, 105}},
    {{4, 29.4868f, 40.0843f, 83.3664f, 75.107f, 8.4769f}, {4, 4.5f, 9, 80, 85, 75}},
    {{6.7082f, 4.2426f, 9.4868f, 47.8696f, 64.8959f, 18.4349f}, {3, 3, 3, 90, 90, 90}},
};

// Lengths are compared relative to their size, within 0.2 percent, because the table holds rounded
// input. Angles use absolute limits in degrees.
void Expect_Reduced(const std::array<float, 6>& got, const std::array<float, 6>& want, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2e-3f * want[i]) << what << " length " << i;
  // Angles within 0.01 degree of 90 are ambiguous between 89.99 and 90.01.
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(got[i], want[i], std::fabs(want[i] - 90) < 0.01f ? 0.02f : 0.05f)
                                  << what << " angle " << i;
}

}  // namespace

TEST(Niggli, ReducedCellsOfATableOfLattices) {
  for (const Niggli_Case& k : Niggli_Cases) {
    std::array<float, 6> p = k.given;
    Cell_Type red;
    Cell_Matrix m{};
    Niggli_Form form{};
    // The parameters in p are replaced by the reduced ones, so k.given is kept for the checks that
    // follow. Form, cell and matrix are optional outputs passed by pointer.
    Niggli_Cell_From_Cell(p, &form, &red, &m);
    const std::string what = std::to_string(k.given[0]) + "," + std::to_string(k.given[3]);
    ASSERT_FALSE(Cell_Error()) << what << ": " << Cell_Error_Text();
    Expect_Reduced(p, k.reduced, what);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(red.Cell_Len[i], p[i]);
    // The matrix is unimodular and takes the given cell to the reduced one.
    Cell_Type given = Make_Cell(k.given[0], k.given[1], k.given[2], k.given[3], k.given[4], k.given[5]);
    // The rows of m are the reduced axes in terms of the given ones, so the metric transforms as m
    // G m^T. This ties the matrix to the reduced cell independently of the table.
    const Cell_Matrix g = Mul(Mul(m, given.GD), Tr(m));
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The elements are small whole numbers, which floats hold exactly, so the determinant can be
    // compared without a tolerance. A value of +1 means that volume and handedness are both kept.
    EXPECT_EQ(det, 1.0f) << what;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(g[i][j], red.GD[i][j], 2e-3f * red.GD[2][2]) << what;
    // The form is scaled by the longest squared edge: its first entry is a.a / c.c, so multiplying
    // by c.c must give a.a back.
    EXPECT_NEAR(form[0] * red.GD[2][2], red.GD[0][0], 1e-3f * red.GD[0][0]);
  }
}

TEST(Niggli, ReducedCellsComeBackUnchangedWithTheIdentity) {
  for (const auto& p0 : {std::array<float, 6>{5, 6, 7, 95, 100, 105}, std::array<float, 6>{2.8284f, 2.8284f, 2.8284f, 60, 60, 60}}) {
    // The routine takes its six parameters by reference and overwrites them, hence the local
    // copies. The originals in p0 serve as the expected values.
    float a = p0[0], b = p0[1], c = p0[2], al = p0[3], be = p0[4], ga = p0[5];
    Cell_Matrix m{};
    Niggli_Cell_From_Params(a, b, c, al, be, ga, nullptr, nullptr, &m);
    EXPECT_FALSE(Cell_Error());
    EXPECT_NEAR(a, p0[0], 1e-4f);
    EXPECT_NEAR(ga, p0[5], 1e-3f);
    // A cell that is already reduced must not be replaced by an equivalent setting, even where
    // several exist, as for the rhombohedral cell with three equal edges.
    EXPECT_EQ(m, Identity);
  }
}

TEST(Niggli, WrittenBackMatrixIsReduced) {
  Cell_Type c = Make_Cell(4, 10, 12, 30, 85, 88);
  // The first row holds the squared edges a.a, b.b, c.c and the second the products b.c, a.c, a.b.
  // That order follows alpha, beta, gamma, so the GD indices run 12, 02, 01.
  Niggli_Matrix n{{{c.GD[0][0], c.GD[1][1], c.GD[2][2]}, {c.GD[1][2], c.GD[0][2], c.GD[0][1]}}};
  Niggli_Cell_NiggliMat(n);
  // The slack scales with the metric, being 1e-3 of the geometric mean of the squared edges. Here
  // these reduce to about 16, 36.2 and 100, which gives roughly 0.04. The inequalities below say
  // that the edges ascend and that no product exceeds half the smaller square involved.
  const float eps = 1e-4f * std::cbrt(n[0][0] * n[0][1] * n[0][2]) * 10;
  EXPECT_LE(n[0][0], n[0][1] + eps);
  EXPECT_LE(n[0][1], n[0][2] + eps);
  EXPECT_LE(std::fabs(2 * n[1][0]), n[0][1] + eps);
  EXPECT_LE(std::fabs(2 * n[1][1]), n[0][0] + eps);
  EXPECT_LE(std::fabs(2 * n[1][2]), n[0][0] + eps);
}

TEST(Niggli, CellTypeVectorsAndRefusals) {
  Cell_Type c = Make_Cell(2.5f, 2.5f, 4, 90, 90, 73.74f), r;
  // With an output cell the input is left as it was; without one, as in the second call, the
  // reduced cell replaces the input itself.
  Niggli_Cell_Type(c, nullptr, &r);
  EXPECT_NEAR(r.Cell_Ang[2], 106.26f, 1e-2f);
  EXPECT_NEAR(c.Cell_Ang[2], 73.74f, 1e-3f);
  Niggli_Cell_Type(c);
  EXPECT_NEAR(c.Cell_Ang[2], 106.26f, 1e-2f);

  Cell_Type v;
  Cell_Matrix m{};
  // The second vector is 3a + (0, 4, 0), so taking away 3a leaves the right-angled cell 3, 4, 5.
  Niggli_Cell_From_Vectors({3, 0, 0}, {9, 4, 0}, {0, 0, 5}, nullptr, &v, &m);
  EXPECT_FALSE(Cell_Error());
  EXPECT_NEAR(v.Cell_Len[0], 3, 1e-5f);
  EXPECT_NEAR(v.Cell_Len[1], 4, 1e-5f);
  EXPECT_NEAR(v.Cell_Len[2], 5, 1e-5f);

  // The third vector is the sum of the other two, so the three span a plane and enclose no volume.
  Niggli_Cell_From_Vectors({1, 0, 0}, {0, 1, 0}, {1, 1, 0}, nullptr, &v);
  EXPECT_TRUE(Cell_Error());
  EXPECT_EQ(Cell_Error_Text(), " The three input vectors are nor linearly independent!");

  // Since alpha + beta equals gamma (60 + 60 = 120) the three axes are coplanar. The call is
  // refused and the parameters stay as given. One degree less closes a cell, and that call also
  // resets the error state without a separate clear.
  float a = 4, b = 5, cc = 6, al = 60, be = 60, ga = 120;
  Niggli_Cell_From_Params(a, b, cc, al, be, ga);
  EXPECT_TRUE(Cell_Error());
  EXPECT_EQ(Cell_Error_Text(), " The provided angles cannot set a unit cell!");
  EXPECT_EQ(ga, 120.0f);
  ga = 119;
  Niggli_Cell_From_Params(a, b, cc, al, be, ga);
  EXPECT_FALSE(Cell_Error()) << Cell_Error_Text();
}

TEST(Niggli, DegenerateBasisEndsWithoutOverflowOrSilentNonsense) {
  // One basis vector far longer along another: the multiples to subtract are
  // beyond what single precision can tell apart (at 1e10 beyond any integer).
  // The reduction ends, and either reports an error or gives a real cell.
  for (float skew : {1.0e5f, 1.0e10f}) {
    Cell_Type cell;
    Cell_Matrix m{};
    Clear_Cell_Error();
    Niggli_Cell_From_Vectors({1, 0, 0}, {skew, 1, 0}, {0, 0, 1}, nullptr, &cell, &m);
    // Either outcome is accepted, as long as it is declared. After an error the outputs are not
    // looked at; without one the cell must be finite with positive edges and the matrix must
    // consist of whole numbers.
    if (Cell_Error()) {
      EXPECT_TRUE(Cell_Error_Text() == " The limit of iterations in Niggli_Cell_NiggliMat has been reached!" ||
                  Cell_Error_Text() == " Bad cell parameters ")
          << skew << ": " << Cell_Error_Text();
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_GT(cell.Cell_Len[i], 0.0f) << skew;
      EXPECT_TRUE(std::isfinite(cell.Cell_Ang[i])) << skew;
    }
    for (const auto& row : m)
      for (float x : row) EXPECT_EQ(x, std::round(x)) << skew;
  }
}

TEST(Niggli, PassLimitIsReported) {
  // A metric that no lattice has (cosines beyond 1) never reduces.
  Niggli_Matrix n{{{1, 1, 1}, {-2, 1.5f, -3}}};
  Cell_Type cell;
  // The impossible volume here and the nines in the form are markers: if they survive the call,
  // nothing was written to the outputs.
  cell.Dir_Vol = -1;
  Niggli_Form form{9, 9, 9, 9, 9};
  Clear_Cell_Error();
  Niggli_Cell_NiggliMat(n, &form, &cell);
  EXPECT_TRUE(Cell_Error());
  EXPECT_EQ(Cell_Error_Text(), " The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
  EXPECT_EQ(cell.Dir_Vol, -1.0f);  // no cell and no form written
  EXPECT_EQ(form[0], 9.0f);
}

// ---------------------------------------------------------------------------
// Two-fold axes and conventional cells
// ---------------------------------------------------------------------------
namespace {

// The conventional cell of the two-fold axes of `cell`.
struct Conventional_Result {
  // The axes are kept next to the cell so that a test can check how many were found as well as
  // what was made of them.
  Twofold_Axes_Type axes;
  Cell_Type cell;
  Cell_Int_Matrix m{};
  std::string message;
  bool ok = false;
};

Conventional_Result Conventional(const Cell_Type& cell) {
  Conventional_Result r;
  // The axes must be found first, because the conventional cell is derived from them alone. The
  // tolerance of 3 degrees is stored with the axes as Ang_Tol.
  Search_Twofold_Axes(cell, 3, r.axes);
  Conv_Cell_From_Twofold(r.axes, r.cell, r.m, r.message, r.ok);
  return r;
}

}  // namespace

TEST(Twofold_Axes, PrimitiveCubic) {
  const Conventional_Result r = Conventional(Make_Cell(4, 4, 4, 90, 90, 90));
  // A cube has three two-fold directions along its edges, of length 4, and six along the face
  // diagonals, of length 4 sqrt(2) = 5.656854. The loops below rely on the axes being sorted by
  // length.
  ASSERT_EQ(r.axes.N_Axes, 9);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.axes.Axis_Len[i], 4.0f, 1e-5f);
  for (int i = 3; i < 9; ++i) EXPECT_NEAR(r.axes.Axis_Len[i], 5.656854f, 1e-4f);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Cubic, Primitive cell");
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.cell.Cell_Len[i], 4.0f, 1e-4f);
}

TEST(Twofold_Axes, FaceCentredCubicFromItsRhombohedralCell) {
  // This is the primitive cell of an F-centred cube, with edge 2.8284 * sqrt(2) = 4, so the search
  // has to recover the cube from 60 degree angles.
  const Conventional_Result r = Conventional(Make_Cell(2.8284f, 2.8284f, 2.8284f, 60, 60, 60));
  ASSERT_EQ(r.axes.N_Axes, 9);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Cubic, F-centred cell");
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(r.cell.Cell_Len[i], 4.0f, 1e-3f);
    EXPECT_NEAR(r.cell.Cell_Ang[i], 90.0f, 1e-2f);
  }
}

TEST(Twofold_Axes, BodyCentredTetragonalHexagonalOrthorhombicMonoclinic) {
  struct Case {
    const char* lattice;
    std::array<float, 6> conventional;
    // The number of two-fold axes identifies the lattice: 9 cubic, 7 hexagonal, 5 tetragonal, 3
    // orthorhombic or rhombohedral, 1 monoclinic. Where counts coincide, as for the last pair, the
    // lengths and directions of the axes have to decide.
    int axes;
    const char* message;
  };
  for (const Case& k : {Case{"I", {4, 4, 7, 90, 90, 90}, 5, "Tetragonal, I-centred cell"},
                        Case{"P", {3, 3, 5, 90, 90, 120}, 7, "Hexagonal, Primitive cell"},
                        Case{"C", {3, 4.5f, 6, 90, 90, 90}, 3, "Orthorhombic, C-centred cell"},
                        Case{"P", {3, 4.5f, 6, 90, 90, 90}, 3, "Orthorhombic, Primitive cell"},
                        Case{"P", {4, 5, 6, 90, 103, 90}, 1, "Monoclinic, primitive cell"},
                        Case{"C", {5, 6, 7, 90, 100, 90}, 1, "Monoclinic, C-centred cell"},
                        Case{"R", {3, 3, 8, 90, 90, 120}, 3, "Rhombohedral, obverse setting cell"},
                        Case{"I", {4, 4, 4, 90, 90, 90}, 9, "Cubic, I-centred cell"}}) {
    const auto& q = k.conventional;
    Cell_Type conv0 = Make_Cell(q[0], q[1], q[2], q[3], q[4], q[5]), prim;
    Cell_Matrix pm{};
    // The conventional cell is first reduced to a primitive one, so the centring has to be found
    // again from the lattice. Starting from the centred cell would treat it as primitive.
    Get_Primitive_Cell(k.lattice, conv0, prim, pm);
    const Conventional_Result r = Conventional(prim);
    EXPECT_EQ(r.axes.N_Axes, k.axes) << k.message;
    EXPECT_TRUE(r.ok) << k.message << ": " << r.message;
    EXPECT_EQ(r.message, k.message);
    // Volumes are compared instead of edges, because the axes may come back in another order or,
    // for a monoclinic cell, as another equivalent choice. A missed centring would still show, as
    // the volume would be off by a whole factor.
    EXPECT_NEAR(r.cell.Dir_Vol, conv0.Dir_Vol, 1e-2f) << k.message;
  }
}

TEST(Twofold_Axes, SearchStopsAtTwelveAxes) {
  // A wide tolerance lets more lattice directions pass than a lattice has axes.
  Cell_Type c = Make_Cell(4, 4, 4, 90, 90, 90);
  Twofold_Axes_Type ax;
  Search_Twofold_Axes(c, 40, ax);
  EXPECT_EQ(ax.N_Axes, 12);
  // The order by length must hold even when the list was cut off at its capacity of twelve.
  for (int i = 1; i < 12; ++i) EXPECT_LE(ax.Axis_Len[i - 1], ax.Axis_Len[i]);
  EXPECT_EQ(ax.Ang_Tol, 40.0f);
}

TEST(Twofold_Axes, TriclinicCellHasNone) {
  const Conventional_Result r = Conventional(Make_Cell(5, 6, 7, 80, 95, 110));
  EXPECT_EQ(r.axes.N_Axes, 0);
  EXPECT_EQ(r.axes.Ang_Tol, 3.0f);
  EXPECT_FALSE(r.ok);
  // Having no axes is reported through ok and the message, with the count padded by blanks. The
  // comparison is exact, so the padding matters.
  EXPECT_EQ(r.message, "Wrong number of two-fold axes!   0");
}

TEST(Twofold_Axes, CrystalFamily) {
  struct Case {
    std::array<float, 6> p;
    const char *family, *symbol, *system;
  };
  // Trigonal and hexagonal cells share the family Hexagonal and the symbol h, and differ in the
  // system. A single oblique angle counts as monoclinic when it is beta; the cell with alpha = 100
  // is classed as triclinic.
  for (const Case& k : {Case{{5, 5, 5, 90, 90, 90}, "Cubic", "c", "Cubic"},
                        Case{{4, 4, 4, 80, 80, 80}, "Hexagonal", "h", "Trigonal"},
                        Case{{4, 4, 6, 90, 90, 120}, "Hexagonal", "h", "Hexagonal"},
                        Case{{4, 5, 6, 90, 100, 90}, "Monoclinic", "m", "Monoclinic"},
                        Case{{4, 5, 6, 100, 90, 90}, "Triclinic", "a", "Triclinic"},
                        Case{{4, 4, 6, 90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
                        Case{{4, 5, 6, 90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"}}) {
    std::string f, s, y;
    Clear_Cell_Error();
    Get_Crystal_Family(k.p, f, s, y);
    EXPECT_FALSE(Cell_Error());
    EXPECT_EQ(f, k.family);
    EXPECT_EQ(s, k.symbol);
    EXPECT_EQ(y, k.system);
  }
  std::string f = "x", s = "x", y = "x";
  // Two equal angles of 80 with a third of 100 and unequal edges match none of the patterns. The
  // strings start as "x" to show that they are emptied on failure.
  Get_Crystal_Family({4, 5, 6, 80, 80, 100}, f, s, y);
  EXPECT_TRUE(Cell_Error());
  EXPECT_EQ(Cell_Error_Text(), " Error obtaining Crystal Familiy");
  EXPECT_TRUE(f.empty() && s.empty() && y.empty());
}

// ---------------------------------------------------------------------------
// Zone planes
// ---------------------------------------------------------------------------
TEST(Zone_Plane, BasesOfCubicZones) {
  Cell_Type c = Make_Cell(5, 5, 5, 90, 90, 90);
  Zone_Axis_Type z;
  bool ok = false;
  // The first argument is a limit on d-spacing. For (1 0 0) and (0 1 0) d is 5, well above 1, and
  // both satisfy hu + kv + lw = 0 for the axis [0 0 1].
  Zone_Plane_Basis(1.0f, {0, 0, 1}, c, z, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(z.Basis_1, (Cell_Int_Vector{1, 0, 0}));
  EXPECT_EQ(z.Basis_2, (Cell_Int_Vector{0, 1, 0}));
  Zone_Plane_Basis(1.0f, {1, 1, 1}, c, z, ok);
  EXPECT_TRUE(ok);
  // The indices of a vector in the zone [1 1 1] must add up to zero: -1 + 1 + 0 and 0 + 1 - 1. The
  // signs and the order of the pair are fixed here too.
  EXPECT_EQ(z.Basis_1, (Cell_Int_Vector{-1, 1, 0}));
  EXPECT_EQ(z.Basis_2, (Cell_Int_Vector{0, 1, -1}));
  EXPECT_EQ(z.Zone_Axis, (Cell_Int_Vector{1, 1, 1}));
  EXPECT_EQ(z.Layer_Num, 0);
  // Direct-space vectors of the plane (0 0 1) up to 6 angstrom.
  Zone_Plane_Basis(6.0f, {0, 0, -1}, c, z, ok, true);
  EXPECT_TRUE(ok);
  EXPECT_EQ(z.Basis_1, (Cell_Int_Vector{1, 0, 0}));
  EXPECT_EQ(z.Basis_2, (Cell_Int_Vector{0, 1, 0}));
  // A limit of d-spacing near zero lets every vector within the index bound
  // 3 max|u| qualify: the bound is that of the axis, not an overflowing rounding.
  for (float tiny : {1.0e-30f, 0.0f}) {
    Zone_Plane_Basis(tiny, {0, 0, 1}, c, z, ok);
    EXPECT_TRUE(ok) << tiny;
    EXPECT_EQ(z.Basis_1, (Cell_Int_Vector{1, 0, 0})) << tiny;
    EXPECT_EQ(z.Basis_2, (Cell_Int_Vector{0, 1, 0})) << tiny;
  }
  // An axis with components near the 32-bit limit is handled without overflow.
  Zone_Plane_Basis(1.0f, {2000000000, 0, 0}, c, z, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(z.Basis_1, (Cell_Int_Vector{0, 1, 0}));
  EXPECT_EQ(z.Basis_2, (Cell_Int_Vector{0, 0, 1}));
  // Limits too tight for two vectors, and the zero axis.
  Zone_Plane_Basis(4.0f, {0, 0, 1}, c, z, ok, true);
  EXPECT_FALSE(ok);
  Zone_Plane_Basis(1.0f, {0, 0, 0}, c, z, ok);
  EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------------------
// Report and binary record
// ---------------------------------------------------------------------------
TEST(Cell_Report, ListingOfACubicCell) {
  // The test name and process number in the file name keep test runs going on at the same time
  // from writing to one another's file.
  const std::string path = (std::filesystem::temp_directory_path() /
      ("orvl_cell_report_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
       std::to_string(::getpid()) + ".txt")).string();
  const int u = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(u, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_Cell_Info(Make_Cell(10, 10, 10, 90, 90, 90), u);
  // The unit has to be closed before the file is read back, so that buffered output has reached
  // it.
  Close_Unit(u);
  const auto lines = Lines_Of(path);
  std::filesystem::remove(path);
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "        Metric information:");
  EXPECT_EQ(lines[6], "         a =      10.0000      b =      10.0000      c =      10.0000");
  EXPECT_EQ(lines[7], "     alpha =       90.000   beta =       90.000  gamma =       90.000");
  EXPECT_EQ(lines[8], "                        Direct Cell Volume =    1000.0000");
  EXPECT_EQ(lines[14], "                    Reciprocal Cell Volume =   0.00100000");
  // Each row prints the direct metric on the left, here 10^2 = 100, and the reciprocal metric on
  // the right, 1/100 = 0.01.
  EXPECT_EQ(lines[19], "    100.0000      0.0000      0.0000          0.010000    0.000000    0.000000");
  EXPECT_EQ(lines[23], " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z = a*  ");
  // The left matrix takes three columns of 12 characters, so the right one starts at 36. The piece
  // from 24 to 36 is the last element of the left matrix, 1/10, the inverse of the 10 on the
  // right.
  EXPECT_EQ(lines[35].substr(36), "            0.0000      0.0000     10.0000");
  EXPECT_EQ(lines[35].substr(24, 12), "    0.100000");
}

TEST(Cell_Report, FrameLineOfEachCode) {
  struct Case {
    const char* code;
    const char* line;
  };
  for (const Case& k : {Case{"CA", " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z = a*  "},
                        Case{"AB", " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y = c*   "},
                        Case{"BC", " =>  Cartesian frame: y // b; x is in the ab-plane; z is x ^ y = c*   "},
                        Case{"BA", " =>  Cartesian frame: y // b; z is in the bc-plane; x is y ^ z = a*   "}}) {
    const std::string path = (std::filesystem::temp_directory_path() /
        ("orvl_cell_frame_" + std::string(k.code) + "_" + std::to_string(::getpid()) + ".txt")).string();
    const int u = Find_Free_Unit_Number();
    ASSERT_EQ(Open_Unit(u, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
    Write_Cell_Info(Make_Cell(5, 6, 7, 80, 95, 110, k.code), u);
    Close_Unit(u);
    const auto lines = Lines_Of(path);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 36u) << k.code;
    // The comparison includes the trailing blanks, which pad the frame lines to a common width.
    EXPECT_EQ(lines[23], k.line) << k.code;
  }
}

TEST(Cell_Report, BinaryRecordRoundTrip) {
  Cell_Type c;
  Set_Cell_Metrics({5.1f, 6.3f, 7.7f}, {81.5f, 96.2f, 112.4f}, c, "BA", Cell_Vector{0.01f, 0.02f, 0.03f},
                   Cell_Vector{0.1f, 0.2f, 0.3f});
  std::stringstream s;
  Write_Bin_Cell(c, s);
  // The record is 296 bytes of 4-byte numbers, 74 in all, followed by the two letters of the frame
  // code. This is why the code is looked for at offset 296.
  EXPECT_EQ(s.str().size(), Bin_Cell_Size);
  // Little-endian: the first bytes are those of a = 5.1f.
  const uint32_t bits = std::bit_cast<uint32_t>(5.1f);
  EXPECT_EQ(static_cast<unsigned char>(s.str()[0]), bits & 0xFF);
  EXPECT_EQ(s.str().substr(296), "BA");
  Cell_Type r;
  // The volume sigma is not part of the binary record. The marker 42 must survive the read, so a
  // caller who needs that sigma has to compute it again.
  r.Dir_Vol_Sig = 42;
  bool ok = false;
  Read_Bin_Cell(r, s, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.Cell_Len, c.Cell_Len);
  EXPECT_EQ(r.Cell_Ang_Sig, c.Cell_Ang_Sig);
  EXPECT_EQ(r.GR, c.GR);
  EXPECT_EQ(r.BL_Minv, c.BL_Minv);
  EXPECT_EQ(r.Rec_Vol, c.Rec_Vol);
  EXPECT_EQ(r.CarType, "BA");
  EXPECT_EQ(r.Dir_Vol_Sig, 42.0f);

  // Fewer than 298 bytes: ok false, the whole fields read keep their values.
  std::stringstream shortened(s.str().substr(0, 18));
  Cell_Type t;
  Read_Bin_Cell(t, shortened, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(t.Cell_Len, c.Cell_Len);
  EXPECT_EQ(t.Cell_Ang[0], c.Cell_Ang[0]);
  EXPECT_EQ(t.Cell_Ang[1], 0.0f);
}
