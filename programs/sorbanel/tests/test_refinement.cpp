// The fit: the G(r) model against the single-pattern calculation, its Jacobian against
// central differences, the parameter vector into the model, the free flags, the restraint
// rows against hand-made geometry, the cost function's best model and the refined job file.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "library/keywords/refinement_keywords.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorbanel/tests/sorbanel_test_support.hpp"

namespace {

using namespace sorbanel;
using namespace sorbanel_test;

// The text ends with a newline, so a case can append DELTAS, SPSIZE, SUPCEL or GVARY lines and
// they still fall in this phase. In the cubic group one cell edge is free at most, which is why a
// later GVARY cell on nickel gives a single column.
const std::string Nickel =
    "PHASE_ 1\nTITLE Nickel\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\nATOM Ni Ni 0 0 0 0.45 1.0\n";

/// A triclinic phase with a centre of symmetry, an isotropic and an anisotropic atom.
const std::string Triclinic =
    "PHASE_ 1\nTITLE Triclinic\nCELL 4.1 4.5 5.0 85.0 95.0 100.0\nSPGR P -1\n"
    "ATOM A Cu 0.10 0.20 0.30 0.60 1.0\nATOM B O 0.40 0.62 0.81 0.50 0.8\n"
    "U_IJ 0.012 0.009 0.015 0.002 -0.001 0.003\n";

/// The grid of every pattern from its range, as a calculation lays it.
void Grids(Sorbanel_Model_Type& m) {
  // Each pattern is sized first, because R and Npts are used right after. Sigma takes its length
  // from R and so comes last.
  for (PDF_Pattern_Type& p : m.Patterns) {
    Allocate_PDF_Pattern(p);
    // Each r is computed from its index and not by adding Dr repeatedly, so rounding does not
    // build up along the grid: with Rmin 1.0 and Dr 0.01, point 700 is 1.0 + 700 * 0.01 = 8.0.
    for (int32_t k = 0; k < p.Npts; ++k) p.R[static_cast<std::size_t>(k)] = p.Rmin + static_cast<float>(k) * p.Dr;
    p.Sigma.assign(p.R.size(), 0.05f);
  }
}

// Fixture of the fit. The model m belongs to one test, but the refinable values, shifts, names and
// count are globals of orvl, filled by the set-up of the fit. Job() therefore has to run before
// Jacobian() or Difference(), and a test that changes a global value puts it back if it goes on
// using the model.
class Sorbanel_Fit : public Folder_Test {
 protected:
  // New for each test, as gtest builds a fixture per test. A test that loops over several jobs has
  // to assign an empty model itself before each one.
  Sorbanel_Model_Type m;
  /// Reads the job and sets up the fit without a listing.
  void Job(const std::string& text) {
    // A failed ASSERT here leaves Job() and not the calling test, which then goes on with a model
    // that was not set up. The first reported failure is the one to look at.
    ASSERT_TRUE(Read_Job("job", text, m));
    Set_Pair_Tables(m);
    Grids(m);
    // Wanted as soon as one phase is sharpened. It stands after the grids and before the set-up of
    // the fit, so the model is complete when its first G(r) is computed.
    if (std::any_of(m.Sharpen.begin(), m.Sharpen.end(), [](bool b) { return b; }))
      Write_Sharpened_Distances(m, (dir / "job").string(), false);
    // Fills the global refinable values and their count from the GVARY and VARY lines. The
    // Jacobian takes its number of columns from that count.
    Init_PDF_Refinement(m, std::nullopt);
  }
  // Rows are the points of all patterns one after another, columns the refinable values. With two
  // patterns of n1 and n2 points, point k of the second (from 0) is row n1 + k.
  orvl::Real_Matrix_Type Jacobian() {
    int32_t rows = 0;
    for (const PDF_Pattern_Type& p : m.Patterns) rows += p.Npts;
    orvl::Real_Matrix_Type j(rows, orvl::Refinable_Count);
    Calc_Model_Gr(m, &j);
    return j;
  }
  // Joins the curves in the order of the Jacobian's rows, so index k means the same point in both.
  // The first Npts values of each pattern are taken, whatever the length of Gcalc. The call also
  // overwrites Gcalc in the model.
  std::vector<float> All_Gcalc() {
    Calc_Model_Gr(m);
    std::vector<float> g;
    for (const PDF_Pattern_Type& p : m.Patterns) g.insert(g.end(), p.Gcalc.begin(), p.Gcalc.begin() + p.Npts);
    return g;
  }
  /// Central differences of G(r) with respect to refinable value c (from 1).
  std::vector<float> Difference(int32_t c, float h) {
    // The starting value is kept to be put back at the end. For v = 1.1 and h = 0.001 the model is
    // computed at 1.101 and 1.099 and the difference divided by 0.002.
    const float v = orvl::Refinable_Values[Slot(c)];
    orvl::Refinable_Values[Slot(c)] = v + h;
    // Mode "v" takes the vector as the new values. The call without it would add the stored shifts
    // instead.
    Set_PDF_Model_From_Vector(m, "v");
    const std::vector<float> up = All_Gcalc();
    orvl::Refinable_Values[Slot(c)] = v - h;
    Set_PDF_Model_From_Vector(m, "v");
    const std::vector<float> down = All_Gcalc();
    // Both the vector and the model built from it are restored. Without the second step the next
    // column would be differentiated at v - h of this one.
    orvl::Refinable_Values[Slot(c)] = v;
    Set_PDF_Model_From_Vector(m, "v");
    std::vector<float> d(up.size());
    for (std::size_t k = 0; k < d.size(); ++k) d[k] = (up[k] - down[k]) / (2.0f * h);
    return d;
  }
  // Columns are counted from 1 as in the names of the fit, the vectors from 0: column 1 is slot 0.
  // A column of 0 would wrap to a huge index.
  static std::size_t Slot(int32_t c) { return static_cast<std::size_t>(c - 1); }
};

// ---------------------------------------------------------------------------
// One model
// ---------------------------------------------------------------------------
TEST_F(Sorbanel_Fit, ModelAgreesWithTheCalculation) {
  struct Case {
    std::string name, pattern, phase;
  };
  // Each case switches on one group of features of the model (supercell, resolution and Q limit,
  // particle size, sharpening, narrowed near peaks, anisotropic atoms), so a failing case points
  // to the term at fault.
  const std::vector<Case> cases = {
      {"nickel", "PDF_RANGE 1.0 0.01 12.0\nDAMP 0.03\n", Nickel},
      {"supercell", "PDF_RANGE 1.0 0.01 8.0\n", Nickel + "SUPCEL 2 1 1 N\n"},
      {"broadened", "PDF_RANGE 1.5 0.02 15.0\nSCALE_FACTOR 1.2\nDAMP 0.02\nBROAD 0.01\nQMAX 25.0\n",
       Nickel + "DELTAS 0.5 0.3\n"},
      {"size", "PDF_RANGE 1.0 0.01 10.0\n", Nickel + "SPSIZE 6 30.0\n"},
      {"sharpened", "PDF_RANGE 1.0 0.01 10.0\n", Nickel + "SHARPF 0.7\nMODEL_SHARPF FACTOR ALL_DIST\n"},
      {"narrowed", "PDF_RANGE 1.0 0.01 10.0\n", Nickel + "RCUT 3.0\nSRATIO 0.5\n"},
      {"anisotropic", "PDF_RANGE 1.0 0.01 9.0\n", Triclinic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from an empty model, so no pattern, phase or count of the previous case remains. The
    // fit is not set up in this test: the model has to work without a Jacobian or a parameter
    // vector.
    m = Sorbanel_Model_Type{};
    ASSERT_TRUE(Read_Job("job", "PATTERN_\n" + c.pattern + c.phase, m));
    Set_Pair_Tables(m);
    Grids(m);
    if (m.Sharpen[0]) Write_Sharpened_Distances(m, (dir / "job").string(), false);
    PDF_Pattern_Type& p = m.Patterns[0];
    Compute_PDF(m, 1, 1, p);
    // A copy is needed, since Calc_Model_Gr writes its result into the same Gcalc.
    const std::vector<float> single = p.Gcalc;
    const int32_t gaussians = m.N_Gaussians;
    Calc_Model_Gr(m);
    // Both ways must add the same number of peaks. A pair lost at the edge of the range could stay
    // below the tolerance of the curve but would show here.
    EXPECT_EQ(m.N_Gaussians, gaussians);
    float big = 0.0f;
    for (float g : single) big = std::max(big, std::fabs(g));
    // The tolerance is relative to the largest |G| of the curve and not to each point, because
    // G(r) passes through zero, where a relative tolerance would shrink to nothing.
    for (std::size_t k = 0; k < single.size(); ++k) ASSERT_NEAR(p.Gcalc[k], single[k], 1e-5f * big) << k;
    // A second call on the same model has to give the same curve, which shows that the sums start
    // from zero and nothing is carried over from the call before.
    Calc_Model_Gr(m);
    for (std::size_t k = 0; k < single.size(); ++k) ASSERT_NEAR(p.Gcalc[k], single[k], 1e-5f * big) << k;
  }
}

TEST(Sorbanel_Gauss, NormalisedGaussian) {
  // With a full width of 1 the offset 0.5 lies at half height. The pairs of opposite sign check
  // the symmetry.
  const std::vector<float> x = {0.0f, 0.5f, -0.5f, 1.3f, -1.3f};
  const std::vector<float> g = GAUSS_FWHM_ALLOC(x, 1.0f);
  // The height of a Gaussian of unit area is 2 sqrt(ln 2 / pi) / FWHM, which is 0.939437 for a
  // width of 1.
  EXPECT_FLOAT_EQ(g[0], 0.93943727f);
  EXPECT_FLOAT_EQ(g[1], 0.5f * 0.93943727f);  // half height at half width
  EXPECT_FLOAT_EQ(g[1], g[2]);
  EXPECT_FLOAT_EQ(g[3], g[4]);
  // Unit area, and the same values from a strided copy of the offsets.
  const float h = 0.37f, step = 0.001f;
  std::vector<float> grid;
  // 6001 offsets from -3 to 3, with the centre at index 3000. For a width of 0.37 the ends lie
  // about 19 sigma out, so the area cut off does not matter.
  for (int k = -3000; k <= 3000; ++k) grid.push_back(step * static_cast<float>(k));
  const std::vector<float> p = GAUSS_FWHM_ALLOC(grid, h);
  // Summed in double, so that the rounding of some thousand additions does not use up the
  // tolerance of 1e-5.
  double area = 0.0;
  for (float v : p) area += v * step;
  EXPECT_NEAR(area, 1.0, 1e-5);
  // The full width at half maximum is 2 sqrt(2 ln 2) = 2.3548 sigma, so 0.37 gives a sigma of
  // about 0.157.
  const double sigma = h / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  for (std::size_t k = 0; k < grid.size(); k += 250)
    EXPECT_NEAR(p[k], std::exp(-0.5 * grid[k] * grid[k] / (sigma * sigma)) / (sigma * std::sqrt(2.0 * std::numbers::pi)),
                2e-6 * p[3000]);
  std::vector<float> every_other;
  for (std::size_t k = 0; k < grid.size(); k += 2) every_other.push_back(grid[k]);
  std::vector<float> out(every_other.size());
  GAUSS_FWHM(every_other, h, out);
  // Exact equality is meant: the value may depend on the offset and the width, but not on the
  // position in the array or on the length of the call.
  for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], p[2 * k]);
  EXPECT_TRUE(GAUSS_FWHM_ALLOC({}, 1.0f).empty());
}

// ---------------------------------------------------------------------------
// The Jacobian
// ---------------------------------------------------------------------------
/// Every column of the Jacobian against central differences of the model; `steps` holds
/// the step of each refinable value (cell angles in degrees).
void Check_Columns(Sorbanel_Fit& fit, const orvl::Real_Matrix_Type& j,
                   const std::function<std::vector<float>(int32_t, float)>& difference,
                   const std::vector<std::pair<std::string, float>>& steps) {
  // Has to come before the loop, which indexes steps by column. A job that frees one value more
  // would otherwise read past its end.
  ASSERT_EQ(static_cast<std::size_t>(orvl::Refinable_Count), steps.size());
  (void)fit;
  for (int32_t c = 1; c <= orvl::Refinable_Count; ++c) {
    const auto& [name, h] = steps[static_cast<std::size_t>(c - 1)];
    // The name ties each step to its column. If the order of the parameters changed, an angle
    // could be moved by the step of a coordinate and fail for a misleading reason.
    EXPECT_EQ(orvl::Trim_Text(orvl::Refinable_Names[static_cast<std::size_t>(c - 1)]), name);
    SCOPED_TRACE(name);
    const std::vector<float> d = difference(c, h);
    float big = 0.0f, worst = 0.0f;
    for (std::size_t k = 0; k < d.size(); ++k) {
      big = std::max(big, std::fabs(d[k]));
      worst = std::max(worst, std::fabs(j(static_cast<int32_t>(k), c - 1) - d[k]));
    }
    // A column without effect would pass the next check as 0 <= 0, so a parameter that changes
    // nothing is caught here.
    EXPECT_GT(big, 0.0f);
    // The largest error may be 1% of the column's largest derivative: where that is 50, a point
    // may be off by 0.5, also where the derivative itself is near zero.
    EXPECT_LE(worst, 0.01f * big) << "largest difference " << big;
  }
}

TEST_F(Sorbanel_Fit, JacobianOfOnePhaseAgainstDifferences) {
  // The phase has symmetry P -1, which binds none of the six cell values, so GVARY cell frees all
  // of them. Atom A is refined with an isotropic factor and atom B with its six anisotropic ones.
  Job("PATTERN_\nPDF_RANGE 1.0 0.01 8.0\nSCALE_FACTOR 1.1\nDAMP 0.03\nBROAD 0.02\nQMAX 30.0\n"
      "GVARY scalef qdamp qbroad\n" +
      Triclinic +
      "DELTAS 0.4 0.6\nSPSIZE 6 40.0\nSHARPF 0.8\nMODEL_SHARPF EXPONENT ALL_DIST\n"
      "GVARY delta1 delta2 size sharpf\nGVARY cell\nVARY xyz A B\nVARY biso A\nVARY occ B\nVARY bani B\n");
  // Taken before any value is moved, so the analytic derivatives belong to the point around which
  // the differences are formed.
  const orvl::Real_Matrix_Type j = Jacobian();
  // The 27 values in the order of the fit: pattern, phase, cell, then atoms. The steps follow the
  // size of each value. In single precision a much smaller step would drown in rounding, a much
  // larger one would add the curvature of the model.
  const std::vector<std::pair<std::string, float>> steps = {
      {"Scalef_01", 1e-3f},    {"Qdamp_01", 1e-3f},  {"Qbroad_01", 1e-3f}, {"delta1_01", 1e-2f},
      {"delta2_01", 1e-2f},    {"Size_01", 0.05f},   {"Sharpf_01", 1e-3f}, {"Cell-a_01", 1e-3f},
      {"Cell-b_01", 1e-3f},    {"Cell-c_01", 1e-3f}, {"Cell-alpha_01", 0.05f}, {"Cell-beta_01", 0.05f},
      {"Cell-gamma_01", 0.05f}, {"X_A", 2e-4f},      {"Y_A", 2e-4f},       {"Z_A", 2e-4f},
      {"X_B", 2e-4f},          {"Y_B", 2e-4f},       {"Z_B", 2e-4f},       {"B_A", 1e-3f},
      {"Occ_B", 1e-3f},        {"B11_B", 1e-4f},     {"B22_B", 1e-4f},     {"B33_B", 1e-4f},
      {"B12_B", 1e-4f},        {"B13_B", 1e-4f},     {"B23_B", 1e-4f}};
  Check_Columns(*this, j, [&](int32_t c, float h) { return Difference(c, h); }, steps);
  // The occupancy's multiplier is its refinement multiplier: the model leaves it alone.
  EXPECT_FLOAT_EQ(m.Phase_Atoms[0].Atoms[1].Occ_Multiplier, 1.0f);
}

TEST_F(Sorbanel_Fit, JacobianOfTwoPhasesAndTwoPatternsAgainstDifferences) {
  // The first line of the triclinic text, PHASE_ 1, is cut off and replaced by PHASE_ 0.4, so the
  // phase enters with another fraction while the rest of the block stays as it is.
  Job("PATTERN_ 0.6\nPDF_RANGE 1.5 0.01 7.0\nDAMP 0.02\nGVARY scalef qdamp\n"
      "PATTERN_ 0.4\nPDF_RANGE 2.0 0.02 9.0\nSCALE_FACTOR 0.8\nGVARY scalef\n" +
      Nickel + "GVARY xfract cell\n" + Triclinic.substr(Triclinic.find("\n") + 1).insert(0, "PHASE_ 0.4\n") +
      "GVARY cell\nVARY xyz B\n");
  ASSERT_EQ(m.N_Patterns, 2);
  ASSERT_EQ(m.N_Phases, 2);
  const orvl::Real_Matrix_Type j = Jacobian();
  // Nickel is cubic and gives one cell column, the triclinic phase six. There is an xfract for the
  // first phase but none for the last, whose fraction follows from the others.
  const std::vector<std::pair<std::string, float>> steps = {
      {"Scalef_01", 1e-3f},     {"Qdamp_01", 1e-3f},     {"Scalef_02", 1e-3f},     {"xfract_01", 1e-3f},
      {"Cell-a_01", 1e-3f},     {"Cell-a_02", 1e-3f},    {"Cell-b_02", 1e-3f},     {"Cell-c_02", 1e-3f},
      {"Cell-alpha_02", 0.05f}, {"Cell-beta_02", 0.05f}, {"Cell-gamma_02", 0.05f}, {"X_B", 2e-4f},
      {"Y_B", 2e-4f},           {"Z_B", 2e-4f}};
  Check_Columns(*this, j, [&](int32_t c, float h) { return Difference(c, h); }, steps);
  // The rows of the second pattern follow those of the first.
  const int32_t n1 = m.Patterns[0].Npts;
  // Column 2 (from 0) is Scalef_02 and row n1 - 1 the last point of the first pattern. The zero is
  // exact, since nothing may be added there.
  EXPECT_EQ(j(n1 - 1, 2), 0.0f);  // the second pattern's scale does not touch the first
  EXPECT_NE(j(n1 + 10, 2), 0.0f);
}

TEST_F(Sorbanel_Fit, EarlierModelAgreesAndOffsetsItsPatterns) {
  // Two patterns: the earlier form lays its rows pattern after pattern and takes the
  // entries of each pattern, as the fit's model does.
  Job("PATTERN_ 0.5\nPDF_RANGE 1.5 0.01 7.0\nDAMP 0.02\nGVARY scalef qdamp\n"
      "PATTERN_ 0.5\nPDF_RANGE 2.0 0.02 9.0\nSCALE_FACTOR 0.8\nBROAD 0.02\nGVARY scalef qbroad\n" +
      Nickel + "DELTAS 0.3 0.4\nGVARY delta1 delta2\nGVARY cell\n");
  // The matrix and the curve of the fit's model are taken first, because the earlier form writes
  // its own curve into the Gcalc of the same patterns.
  const orvl::Real_Matrix_Type j = Jacobian();
  const std::vector<float> g = All_Gcalc();
  const int32_t gaussians = m.N_Gaussians;
  int32_t rows = 0;
  for (const PDF_Pattern_Type& p : m.Patterns) rows += p.Npts;
  orvl::Real_Matrix_Type plain(rows, orvl::Refinable_Count);
  Calc_Model_Gr_Plain(m, &plain);
  EXPECT_EQ(m.N_Gaussians, gaussians);  // not written by the earlier form
  std::vector<float> gp;
  for (const PDF_Pattern_Type& p : m.Patterns) gp.insert(gp.end(), p.Gcalc.begin(), p.Gcalc.begin() + p.Npts);
  float big = 0.0f;
  for (float v : g) big = std::max(big, std::fabs(v));
  // Ten times wider than the tolerance used between the fit's model and the single-pattern
  // calculation, and again relative to the largest |G|.
  for (std::size_t k = 0; k < g.size(); ++k) ASSERT_NEAR(gp[k], g[k], 1e-4f * big) << k;
  for (int32_t c = 0; c < orvl::Refinable_Count; ++c) {
    float cbig = 0.0f;
    for (int32_t k = 0; k < rows; ++k) cbig = std::max(cbig, std::fabs(j(k, c)));
    // Stops a column of zeros from agreeing with another column of zeros.
    ASSERT_GT(cbig, 0.0f) << c;
    for (int32_t k = 0; k < rows; ++k) ASSERT_NEAR(plain(k, c), j(k, c), 1e-3f * cbig) << c << " " << k;
  }
}

// ---------------------------------------------------------------------------
// Vector to model, free flags
// ---------------------------------------------------------------------------
TEST_F(Sorbanel_Fit, VectorIntoTheModel) {
  // The hexagonal phase stands first with fraction 0.3 and its cell refined. Nickel stands last,
  // so its fraction is the one derived from the other, and its cell has no refinable value.
  Job("PATTERN_\nPDF_RANGE 1.5 0.02 6.0\nDAMP 0.03\nGVARY scalef qdamp\n"
      "PHASE_ 0.3\nTITLE Mg\nCELL 3.2 3.2 5.2 90 90 120\nSPGR P 63/m m c\nATOM Mg Mg 0.3333 0.6667 0.25 0.5 1.0\n"
      "GVARY cell\n" + Nickel);
  ASSERT_EQ(orvl::Refinable_Count, 4);  // scale, Qdamp, a and c of the hexagonal cell
  // Phase_Entry_Of numbers the entries from 1, hence the - 1. q is the phase, also from 1, and k
  // the kind of entry.
  auto entry = [&](int32_t q, int32_t k) -> orvl::NonAtomic_Parameter_Type& {
    return m.NonAtomic_List.Params[static_cast<std::size_t>(Phase_Entry_Of(m, q, k) - 1)];
  };
  entry(1, Entry_Cell_B).Value = 2.9f;  // not refined itself: the constraint sets it
  orvl::Refinable_Values[1] = -0.04f;   // a negative Qdamp
  orvl::Refinable_Values[2] = 3.25f;
  m.Phases[1].Xfract = 0.9f;            // the last fraction is recomputed, in value mode too
  // Kept from before the change. The atoms in the cell do not change, so density times volume must
  // stay constant: a going from 3.2 to 3.25 raises the volume by (3.25 / 3.2)^2 = 1.031 and lowers
  // the density by the same factor.
  const float rho = m.Phases[0].Number_Density, volume = m.Phase_Cell[0].Dir_Vol;
  Set_PDF_Model_From_Vector(m, "v");
  EXPECT_FLOAT_EQ(m.Patterns[0].Qdamp, 0.04f);
  EXPECT_FLOAT_EQ(m.NonAtomic_List.Params[1].Value, -0.04f);  // the list keeps the sign
  EXPECT_FLOAT_EQ(entry(1, Entry_Cell_B).Value, 3.25f);
  EXPECT_FLOAT_EQ(entry(1, Entry_Cell_Gamma).Value, 120.0f);
  EXPECT_FLOAT_EQ(m.Phase_Cell[0].Cell_Len[1], 3.25f);
  // The cosine of gamma = 120 degrees. The derived angle terms have to be refreshed together with
  // the cell lengths.
  EXPECT_NEAR(m.Angle_Cos[0][2], -0.5f, 1e-6f);
  EXPECT_NEAR(m.Phases[0].Number_Density * m.Phase_Cell[0].Dir_Vol, rho * volume, 1e-4f * rho * volume);
  // One minus the fraction of the first phase, 1 - 0.3 = 0.7, in place of the 0.9 written above.
  EXPECT_FLOAT_EQ(m.Phases[1].Xfract, 1.0f - m.Phases[0].Xfract);
  // The phase without refined cell keeps its cell.
  EXPECT_FLOAT_EQ(m.Phase_Cell[1].Cell_Len[0], 3.524f);
  // Shift mode adds the shifts.
  std::fill(orvl::Refinable_Shifts.begin(), orvl::Refinable_Shifts.end(), 0.0f);
  // The other shifts were set to zero, so just the scale moves, by 0.25 from the value the vector
  // holds.
  orvl::Refinable_Shifts[0] = 0.25f;
  const float scale = m.Patterns[0].Scalef;
  Set_PDF_Model_From_Vector(m);
  EXPECT_FLOAT_EQ(m.Patterns[0].Scalef, scale + 0.25f);
}

TEST_F(Sorbanel_Fit, CellConstraintsOfTheCrystalSystems) {
  struct Case {
    std::string cell, group;
    std::array<float, 6> after;  // a, b, c, alpha, beta, gamma after a = 4.1 and disturbed b, beta
  };
  // For each group, a = 4.1, b = 5.3 and beta = 97 are put in and the bound values must be
  // replaced. In P 63/m m c b becomes 4.1 and beta 90. In P 1 21/c 1 both are free and stay. With
  // rhombohedral axes the three angles follow alpha, so beta returns to 80.
  const std::vector<Case> cases = {
      {"4 4 6 90 90 120", "P 63/m m c", {4.1f, 4.1f, 6.0f, 90.0f, 90.0f, 120.0f}},
      {"4 4 4 80 80 80", "R -3 m", {4.1f, 4.1f, 4.1f, 80.0f, 80.0f, 80.0f}},  // rhombohedral axes
      {"4 4 4 90 90 90", "F m -3 m", {4.1f, 4.1f, 4.1f, 90.0f, 90.0f, 90.0f}},
      {"4 5 6 90 90 90", "P 4/m m m", {4.1f, 4.1f, 6.0f, 90.0f, 90.0f, 90.0f}},
      {"4 5 6 90 100 90", "P 1 21/c 1", {4.1f, 5.3f, 6.0f, 90.0f, 97.0f, 90.0f}},
      {"4 5 6 80 100 110", "P -1", {4.1f, 5.3f, 6.0f, 80.0f, 97.0f, 110.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    m = Sorbanel_Model_Type{};
    Job("PATTERN_\nPDF_RANGE 1.5 0.02 6.0\nPHASE_ 1\nCELL " + c.cell + "\nSPGR " + c.group +
        "\nATOM A Cu 0.1 0.2 0.3 0.5 1.0\n");
    auto v = [&](int32_t k) -> float& {
      return m.NonAtomic_List.Params[static_cast<std::size_t>(Phase_Entry_Of(m, 1, k) - 1)].Value;
    };
    v(Entry_Cell_A) = 4.1f;
    v(Entry_Cell_B) = 5.3f;
    v(Entry_Cell_Beta) = 97.0f;
    Constrain_Phase_Cell(m, 1);
    // The loop relies on the six cell entries being consecutive, in the order a, b, c, alpha,
    // beta, gamma.
    for (int32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(v(Entry_Cell_A + k), c.after[static_cast<std::size_t>(k)]) << k;
  }
}

TEST_F(Sorbanel_Fit, FreeFlags) {
  // No GVARY or VARY lines: the codes are set by hand below. Parameters with the same code in one
  // group share one refinable value, and the first of them counts as free.
  Job("PATTERN_\nPDF_RANGE 1.5 0.02 6.0\n"
      "PHASE_ 1\nCELL 5 5 5 90 90 90\nSPGR P 1\nATOM A Cu 0.1 0.2 0.3 0.5 1.0\nATOM B Cu 0.4 0.5 0.6 0.5 1.0\n"
      "ATOM C Cu 0.7 0.8 0.9 0.5 1.0\n");
  std::vector<orvl::NonAtomic_Parameter_Type>& list = m.NonAtomic_List.Params;
  list[0].Code = 1;  // the scale
  list[2].Code = 1;  // Qbroad shares it: not free
  std::vector<orvl::Atom_Site_Type>& a = m.Phase_Atoms[0].Atoms;
  a[0].Pos_Code[0] = 2;
  a[1].Pos_Code[0] = 2;
  a[2].Pos_Code[1] = 2;  // the x of two atoms and the y of a third: the first only is free
  a[0].Occ_Code = 3;
  a[1].Biso_Code = 3;  // another group: both free
  a[2].Aniso_Code[3] = 4;
  // Without a unit the call just works out the flags. It must follow the codes, as the flags are
  // derived from them.
  List_All_Parameters(m);
  EXPECT_TRUE(m.NonAtomic_Free[0]);
  EXPECT_FALSE(m.NonAtomic_Free[1]);  // no code
  EXPECT_FALSE(m.NonAtomic_Free[2]);
  // Eleven flags per atom: 0 is the occupancy, 1 the isotropic factor, 2 to 4 the coordinates and
  // 5 to 10 the anisotropic factors, so Aniso_Code[3] shows up at 5 + 3 = 8.
  const std::vector<std::array<bool, 11>>& f = m.Atom_Free[0];
  EXPECT_TRUE(f[0][2]);
  EXPECT_FALSE(f[1][2]);
  EXPECT_FALSE(f[2][3]);
  EXPECT_TRUE(f[0][0]);
  EXPECT_TRUE(f[1][1]);
  EXPECT_TRUE(f[2][8]);
  EXPECT_FALSE(f[1][0]);  // no code
  // The listing: a phase header and three lines per atom.
  const std::string name = (dir / "list.txt").string();
  ASSERT_EQ(orvl::Open_Unit(41, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  List_All_Parameters(m, 41);
  // Closed before the file is read back, so that the whole text has been written out.
  orvl::Close_Unit(41);
  const std::string text = Read_File(name);
  EXPECT_NE(text.find(" => PHASE #001"), std::string::npos);
  EXPECT_NE(text.find("    1   Scalef_01"), std::string::npos);
  EXPECT_NE(text.find(" => Model and type of Sharpening: "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Restraints
// ---------------------------------------------------------------------------
TEST_F(Sorbanel_Fit, RestraintRowsAgainstHandMadeGeometry) {
  // A triclinic cell has no right angles, so a wrong or missing cross term of the metric changes
  // each distance and angle. Two atoms with free coordinates give six columns.
  Job("PATTERN_\nPDF_RANGE 1.5 0.02 6.0\n" + Triclinic + "VARY xyz A B\n");
  const orvl::Cell_Type& cell = m.Phase_Cell[0];
  const orvl::Atom_Site_List_Type& atoms = m.Phase_Atoms[0];
  const orvl::Space_Group_Type& group = m.Phase_SpG[0];
  // The expected geometry goes through Cartesian coordinates in double precision, a different way
  // from the metric tensor that is passed to Angle_Fractional.
  auto cart = [&](const std::array<double, 3>& x) {
    std::array<double, 3> y{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) y[i] += cell.Cr_Orth_cel[i][j] * x[j];
    return y;
  };
  // B through the centre of symmetry and a translation along a: -x + (1, 0, 0).
  auto image_b = [&] {
    const orvl::Atom_Vector& b = atoms.Atoms[1].Pos;
    return std::array<double, 3>{1.0 - b[0], -b[1], -b[2]};
  };
  auto pos = [&](int i) {
    const orvl::Atom_Vector& p = atoms.Atoms[static_cast<std::size_t>(i)].Pos;
    return std::array<double, 3>{p[0], p[1], p[2]};
  };
  auto distance = [&](const std::array<double, 3>& x, const std::array<double, 3>& y) {
    const auto u = cart({y[0] - x[0], y[1] - x[1], y[2] - x[2]});
    return std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  };
  // The angle lies at x0, the middle argument, as in the restraints, where the second atom is the
  // corner.
  auto angle = [&](const std::array<double, 3>& x1, const std::array<double, 3>& x0, const std::array<double, 3>& x2) {
    const auto u = cart({x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]});
    const auto w = cart({x2[0] - x0[0], x2[1] - x0[1], x2[2] - x0[2]});
    const double c = (u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) /
                     std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * (w[0] * w[0] + w[1] * w[1] + w[2] * w[2]));
    return std::acos(c) * 180.0 / std::numbers::pi;
  };
  orvl::Distance_Restraints.assign(2, {});
  // Target, calculated value, sigma, the two atoms and the symmetry code of the second. In
  // "_2.655" the 2 is the operator and each digit minus 5 a translation: 6 - 5 = 1 along a, none
  // along b and c. A blank code leaves the atom where it is.
  orvl::Distance_Restraints[0] = {2.0f, 0.0f, 0.02f, {1, 2}, "_2.655"};
  orvl::Distance_Restraints[1] = {1.5f, 0.0f, 0.05f, {1, 2}, " "};
  orvl::Angle_Restraints.assign(1, {});
  // The corner is atom 2 through "_2.655", the image built by image_b. The third atom is atom 1
  // through "_1.556", one cell up along c.
  orvl::Angle_Restraints[0] = {100.0f, 0.0f, 0.5f, {1, 2, 1}, {"_2.655", "_1.556"}};
  std::vector<float> f(6, 0.0f);
  std::span<float> res(f);
  float sum = 0.0f;
  // Restraints 1 to 2 are written from row 2 on, that is into f[1] and f[2]. The last three
  // arguments choose the output: residuals, their sum of squares, and the Jacobian. A null pointer
  // leaves that one out.
  Eval_Distance_Restraints(1, 2, 2, cell, atoms, group, &res, &sum, nullptr);
  const double d1 = distance(pos(0), image_b()), d2 = distance(pos(0), pos(1));
  // A residual is (target - calculated) / sigma. With a sigma of 0.02 a distance too long by 0.01
  // gives -0.5.
  EXPECT_NEAR(f[1], (2.0 - d1) / 0.02, 2e-3);
  EXPECT_NEAR(f[2], (1.5 - d2) / 0.05, 2e-3);
  EXPECT_NEAR(sum, f[1] * f[1] + f[2] * f[2], 1e-3 * sum);
  EXPECT_EQ(f[0], 0.0f);  // rows from the first row given
  float asum = 0.0f;
  Eval_Angle_Restraints(1, 1, 4, cell, atoms, group, &res, &asum, nullptr);
  const std::array<double, 3> a_up = {pos(0)[0], pos(0)[1], pos(0)[2] + 1.0};
  const double theta = angle(pos(0), image_b(), a_up);
  EXPECT_NEAR(orvl::Angle_Restraints[0].Ang_Calc, theta, 2e-3);
  EXPECT_NEAR(f[3], (100.0 - theta) / 0.5, 5e-3);
  // A range that ends before it starts: nothing, and a sum of 0.
  Eval_Distance_Restraints(2, 1, 1, cell, atoms, group, &res, &sum, nullptr);
  EXPECT_EQ(sum, 0.0f);
  // The angle at x0 through the metric; coincident points give 0; no torsions give 0.
  float at = -1.0f;
  Angle_Fractional(atoms.Atoms[0].Pos, atoms.Atoms[1].Pos, {0.0f, 0.0f, 0.0f}, cell.GD, at);
  EXPECT_NEAR(at, angle(pos(0), pos(1), {0.0, 0.0, 0.0}), 2e-3);
  Angle_Fractional(atoms.Atoms[0].Pos, atoms.Atoms[0].Pos, atoms.Atoms[1].Pos, cell.GD, at);
  // Two equal points leave one arm of the angle without length. The result has to be 0 and not the
  // NaN of a division by zero.
  EXPECT_EQ(at, 0.0f);
  orvl::N_Torsion_Restraints = 0;
  // Starts at -1 so that the 0 expected below must have been written by the call.
  float torsions = -1.0f;
  Torsion_Restraints_Chi2(cell, atoms, group, torsions);
  EXPECT_EQ(torsions, 0.0f);

  // The Jacobian rows against differences of the residuals.
  ASSERT_EQ(orvl::Refinable_Count, 6);
  orvl::Real_Matrix_Type j(6, 6);
  Eval_Distance_Restraints(1, 2, 2, cell, atoms, group, nullptr, nullptr, &j);
  Eval_Angle_Restraints(1, 1, 4, cell, atoms, group, nullptr, nullptr, &j);
  for (int32_t c = 1; c <= 6; ++c) {
    const float h = 1e-4f, v = orvl::Refinable_Values[static_cast<std::size_t>(c - 1)];
    std::array<std::vector<float>, 2> r{std::vector<float>(6), std::vector<float>(6)};
    for (int side = 0; side < 2; ++side) {
      // Side 0 is the value raised by h, side 1 the value lowered by h. The whole model is rebuilt
      // from the vector, so the restraints see the moved atoms.
      orvl::Refinable_Values[static_cast<std::size_t>(c - 1)] = v + (side == 0 ? h : -h);
      Set_PDF_Model_From_Vector(m, "v");
      std::span<float> rs(r[static_cast<std::size_t>(side)]);
      Eval_Distance_Restraints(1, 2, 2, m.Phase_Cell[0], m.Phase_Atoms[0], group, &rs, nullptr, nullptr);
      Eval_Angle_Restraints(1, 1, 4, m.Phase_Cell[0], m.Phase_Atoms[0], group, &rs, nullptr, nullptr);
    }
    orvl::Refinable_Values[static_cast<std::size_t>(c - 1)] = v;
    // Back to the starting point before the next column. The derivatives in j belong to that
    // point.
    Set_PDF_Model_From_Vector(m, "v");
    for (int32_t row = 2; row <= 4; ++row) {
      const float fd = (r[0][static_cast<std::size_t>(row - 1)] - r[1][static_cast<std::size_t>(row - 1)]) / (2.0f * h);
      // The tolerance is 2% of the derivative but at least 0.2. Dividing by a sigma of 0.02 makes
      // derivatives of some hundred common, and those near zero carry the rounding of the
      // differences.
      EXPECT_NEAR(j(row - 1, c - 1), fd, 0.02f * std::max(std::fabs(fd), 10.0f)) << "row " << row << " column " << c;
    }
  }
}

TEST_F(Sorbanel_Fit, SwitchedOffRestraintsLeaveTheOtherPhasesTheirRows) {
  Job("PATTERN_\nPDF_RANGE 1.5 0.02 6.0\n" + Nickel + Nickel);
  m.Use_Restraints[0] = m.Use_Restraints[1] = true;
  // The restraints of all phases stand in one list, phase after phase: the first two belong to
  // phase 1, the next three to phase 2. With targets 1 to 5, removing phase 1 must leave 3, 4 and
  // 5.
  m.N_Distance_Restraints[0] = 2;
  m.N_Distance_Restraints[1] = 3;
  orvl::Distance_Restraints.assign(5, {});
  for (int k = 0; k < 5; ++k) orvl::Distance_Restraints[static_cast<std::size_t>(k)] = {1.0f + k, 0.0f, 0.1f, {1, 1}, "_1.655"};
  orvl::N_Distance_Restraints = 5;
  Remove_Phase_Restraints(m, 1, true);
  EXPECT_EQ(m.N_Distance_Restraints[0], 0);
  EXPECT_EQ(orvl::N_Distance_Restraints, 3);
  ASSERT_EQ(orvl::Distance_Restraints.size(), 3u);
  EXPECT_FLOAT_EQ(orvl::Distance_Restraints[0].Dobs, 3.0f);  // phase 2's own first restraint
  // Restraints count as observations after the points of the patterns, so the residual vector has
  // Npts + 3 entries.
  EXPECT_EQ(PDF_Observations(m), m.Patterns[0].Npts + 3);
  // Its rows: the residuals of its own restraints, with its own atoms.
  const int32_t n = m.Patterns[0].Npts;
  std::vector<float> f(static_cast<std::size_t>(n + 3), 0.0f);
  orvl::Real_Matrix_Type none;
  for (PDF_Pattern_Type& p : m.Patterns) p.Gobs.assign(p.R.size(), 0.0f);
  m.Lsq_Control.nfree_par = 0;
  int32_t flag = 1;
  PDF_Cost_Function(m, n + 3, 0, {}, f, none, flag);
  // Ni to its own image one cell along a is the edge, 3.524. The first remaining restraint gives
  // (3 - 3.524) / 0.1 = -5.24, the last (5 - 3.524) / 0.1 = 14.76.
  EXPECT_NEAR(f[static_cast<std::size_t>(n)], (3.0f - 3.524f) / 0.1f, 1e-3f);
  EXPECT_NEAR(f[static_cast<std::size_t>(n + 2)], (5.0f - 3.524f) / 0.1f, 1e-3f);
}

// ---------------------------------------------------------------------------
// The cost function
// ---------------------------------------------------------------------------
TEST_F(Sorbanel_Fit, CostFunctionKeepsTheBestModelOfTheRun) {
  Job("PATTERN_\nPDF_RANGE 1.5 0.02 8.0\nGVARY scalef\n" + Nickel);
  PDF_Pattern_Type& p = m.Patterns[0];
  Calc_Model_Gr(m);
  // The data are the model itself at scale 1, without noise, so the cost there is exactly 0 and
  // can be compared without a tolerance.
  p.Gobs = p.Gcalc;  // the minimum lies at scale 1
  for (float& s : p.Sigma) s = 0.05f;
  // The data were put in by hand, so the sum that goes with them has to be formed here as well.
  p.Sum_Abs_Gobs = 0.0f;
  for (float g : p.Gobs) p.Sum_Abs_Gobs += std::fabs(g);
  const int32_t mm = PDF_Observations(m);
  std::vector<float> f(static_cast<std::size_t>(mm));
  orvl::Real_Matrix_Type j(mm, 1);
  struct Step {
    float x;
    bool better;
  };
  // The cost falls to its minimum and rises after it; an equal cost is no improvement.
  const std::vector<Step> steps = {{0.8f, true}, {0.9f, true}, {1.0f, true}, {1.1f, false}, {1.0f, false}, {1.3f, false}};
  float best = m.Best_Chi2;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    const int32_t calls = m.Lsq_Control.func_calls;
    int32_t flag = 1;
    const std::vector<float> x = {s.x};
    PDF_Cost_Function(m, mm, 1, x, f, j, flag);
    EXPECT_EQ(flag, 1);
    // The counter of function calls advances when the cost improves, not at each evaluation.
    EXPECT_EQ(m.Lsq_Control.func_calls, calls + (s.better ? 1 : 0));
    EXPECT_LE(m.Best_Chi2, best);
    // After a step that is no better, the vector, the scale and the shift must be those of the
    // best model again: trying 1.1 after 1.0 leaves the scale at 1.0.
    if (!s.better) {
      EXPECT_EQ(m.Best_Chi2, best);
      EXPECT_FLOAT_EQ(orvl::Refinable_Values[0], 1.0f);
      EXPECT_FLOAT_EQ(p.Scalef, 1.0f);
      EXPECT_EQ(orvl::Refinable_Shifts[0], 0.0f);
    }
    // The residuals are those at x, whatever the model keeps.
    EXPECT_NEAR(f[100], (p.Gobs[100] - s.x * p.Gobs[100]) / 0.05f, 1e-3f * std::fabs(p.Gobs[100]) / 0.05f + 1e-4f);
    best = m.Best_Chi2;
  }
  EXPECT_EQ(best, 0.0f);  // reached at the minimum
  // The Jacobian: -dGcalc/dx / sigma; flag 0 does nothing.
  int32_t flag = 2;
  PDF_Cost_Function(m, mm, 1, {}, f, j, flag);
  EXPECT_NEAR(j(100, 0), -p.Gobs[100] / 0.05f, 1e-4f * std::fabs(p.Gobs[100]) / 0.05f);
  EXPECT_EQ(m.Lsq_Control.jac_calls, 1);
  // With flag 0 the x of 5.0 must neither reach the model nor count as a call.
  flag = 0;
  const std::vector<float> x = {5.0f};
  PDF_Cost_Function(m, mm, 1, x, f, j, flag);
  EXPECT_FLOAT_EQ(p.Scalef, 1.0f);
  EXPECT_EQ(m.Lsq_Control.jac_calls, 1);
}

// ---------------------------------------------------------------------------
// The set-up
// ---------------------------------------------------------------------------
TEST_F(Sorbanel_Fit, ConditionsOfTheFit) {
  struct Case {
    std::string block;
    bool box;
    float percent, tol;
    int32_t corrmax, evaluations;
  };
  // In the second case the last keyword starts at column 3, so the evaluations are 5 * (3 + 1) =
  // 20. In the third, maxfun 70 is above both that and maxcyc. There boxp 300 is stored as the
  // percentage but does not switch the box on. Keywords are read in either case.
  const std::vector<Case> cases = {
      {"", false, 0.0f, 1e-5f, 50, 5},
            // The evaluations are at least 5 (c + 1), c the column of the last keyword found.
      {"LSQ_CONDITIONS\n  boxp 10\n  corrmax 30\n  tol 1.0e-4\nEND\n", true, 10.0f, 1e-4f, 30, 20},
      {"LSQ_CONDITIONS\n  BOXP 300\n  maxcyc 40\n  maxfun 70\nend\n", false, 300.0f, 1e-5f, 50, 70},
      // A line whose "end" follows blanks does not end the block.
      {"LSQ_CONDITIONS\n   end\n  maxfun 90\nEND\n", false, 0.0f, 1e-5f, 50, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    m = Sorbanel_Model_Type{};
    ASSERT_TRUE(Read_Job("job", "PATTERN_\nPDF_RANGE 1.5 0.02 6.0\n" + Nickel + c.block, m));
    const bool refine = Init_PDF_Refinement(m, std::nullopt);
    EXPECT_EQ(refine, !c.block.empty());
    EXPECT_EQ(m.Lsq_Control.constr, c.box);
    EXPECT_FLOAT_EQ(m.Lsq_Control.percent, c.percent);
    EXPECT_FLOAT_EQ(m.Lsq_Control.tol, c.tol);
    EXPECT_EQ(m.Lsq_Control.corrmax, c.corrmax);
    EXPECT_EQ(m.Lsq_Control.ncyc, c.evaluations);
  }
  // VARY lines alone ask for no refinement; they are handed back.
  m = Sorbanel_Model_Type{};
  ASSERT_TRUE(Read_Job("job", "PATTERN_\nPDF_RANGE 1.5 0.02 6.0\n" + Nickel + "VARY biso Ni\n", m));
  std::vector<std::string> vary;
  // The lines come back in lower case through the last argument, so that the caller can tell the
  // user what was not used.
  EXPECT_FALSE(Init_PDF_Refinement(m, std::nullopt, &vary));
  ASSERT_EQ(vary.size(), 1u);
  EXPECT_EQ(vary[0], "vary biso ni");
}

// ---------------------------------------------------------------------------
// The refined job file
// ---------------------------------------------------------------------------
TEST_F(Sorbanel_Fit, RefinedJobFileReadsBackToTheSameFile) {
  // Mixes what the writer has to sort out: a comment before the first block, a # line inside the
  // pattern, a GVARY line naming values of both levels, and a keyword that belongs to no block.
  const std::string job =
      "! a comment that goes\nPATTERN_ 1.0\nTITLE First\nRADIATION neutrons\nMODIF 0.9 8.0 0.5\nPDF_RANGE 1.5 0.02 6.0\n"
      "SCALE_FACTOR 1.1\nDAMP 0.03\nNO_WRITE_SIGMA\n# kept in place\nGVARY scalef delta2\nUNKNOWN_WORD 3\n" +
      Triclinic + "DELTAS 0.4 0.6\nGVARY qdamp delta2\nVARY xyz A\n";
  ASSERT_TRUE(Read_Job("job", job, m));
  // Init_PDF_Refinement reports a refused job by an exception. It is caught so that its lines
  // appear in the test output as the reason of the failure.
  try {
    Init_PDF_Refinement(m, std::nullopt);
  } catch (const Sorbanel_Stop& s) {
    for (const std::string& l : s.Lines) ADD_FAILURE() << l;
    return;
  }
  const std::string first = (dir / "first.qkd").string(), second = (dir / "second.qkd").string();
  WRITE_REFINED_QKD(m, first, 2.5f);
  const std::string a = Read_File(first);
  Sorbanel_Model_Type again;
  // This model is not read through Read_Job, so its listing unit has to be set here. The file is
  // named without its ending .qkd.
  again.Listing = orvl::Std_Output_Unit;
  ASSERT_TRUE(Read_PDF_Input(again, (dir / "first").string()));
  EXPECT_EQ(again.Patterns[0].Radiation, 1);
  EXPECT_FLOAT_EQ(again.Patterns[0].Modif[0], 0.9f);
  Init_PDF_Refinement(again, std::nullopt);
  WRITE_REFINED_QKD(again, second, 2.5f);
  // Comparing the second file with the first shows that writing loses and adds nothing. The line
  // with the time of writing is left out, since it may differ between the two.
  const std::vector<std::string> la = Lines_Of(a), lb = Lines_Of(Read_File(second));
  ASSERT_EQ(la.size(), lb.size());
  for (std::size_t k = 0; k < la.size(); ++k) {
    if (la[k].rfind("! Created on", 0) != 0) {
      EXPECT_EQ(la[k], lb[k]) << k;
    }
  }
  // The pattern's configuration stays in its block; the anisotropic line is written once;
  // the GVARY line is split between the levels; a line of no block goes to the fit block.
  const std::size_t phases = a.find("! Phases info block"), fit = a.find("! Fit info block");
  EXPECT_LT(a.find("RADIATION neutrons"), phases);
  EXPECT_LT(a.find("MODIF 0.9 8.0 0.5"), phases);
  EXPECT_LT(a.find("# kept in place"), phases);
  EXPECT_EQ(a.find("a comment"), std::string::npos);
  EXPECT_NE(a.find("! => Current Chi2:   2.5000"), std::string::npos);
  EXPECT_NE(a.find("PATTERN_01    1.00"), std::string::npos);
  EXPECT_NE(a.find("SCALE_FACTOR      1.10000"), std::string::npos);  // without sigmas
  EXPECT_NE(a.find("\nNO_WRITE_SIGMA\n"), std::string::npos);
  EXPECT_NE(a.find("\ngvary scalef\n"), std::string::npos);
  EXPECT_NE(a.find("\ngvary delta2\n"), std::string::npos);
  EXPECT_GT(a.find("UNKNOWN_WORD 3"), fit);
  int u = 0;
  // Both spellings are counted together: the line as rewritten and the line as it stood in the
  // job. A total of 2 would mean that the old line was copied next to the new one.
  for (std::size_t at = a.find("U_ij"); at != std::string::npos; at = a.find("U_ij", at + 1)) ++u;
  for (std::size_t at = a.find("U_IJ"); at != std::string::npos; at = a.find("U_IJ", at + 1)) ++u;
  EXPECT_EQ(u, 1) << a;
}

// ---------------------------------------------------------------------------
// The sine transform of data
// ---------------------------------------------------------------------------
TEST(Sorbanel_Transform, DataToGrAgainstNumpy) {
  // Pinned by tools/sorbanel/pdf_oracle.py (print_sine_transforms): an analytic S(Q) on
  // Q = 0.05 .. 30, with and without the window (depth 0.95, width2 10, centre 0).
  std::vector<std::array<float, 2>> data;
  for (int k = 1; k <= 600; ++k) {
    const double q = 0.05 * k;
    data.push_back({static_cast<float>(q), static_cast<float>(std::exp(-0.02 * q * q) * std::sin(2.5 * q))});
  }
  const std::array<double, 4> plain = {-0.123544, 7.970541, -0.142231, -0.009606};
  const std::array<double, 4> window = {-0.123698, 6.882933, -0.144236, -0.009619};
  for (const bool with_window : {false, true}) {
    Sorbanel_Model_Type m;
    FT_Module_Type& ft = m.FT_Module;
    // The number of r values and both arrays are set by the caller. The transform finds gr_ft
    // already at its length.
    ft.nr_grid = 4;
    ft.r_grid = {1.0f, 2.5f, 4.0f, 7.5f};
    ft.gr_ft.assign(4, 0.0f);
    ft.use_window = with_window;
    FT_DATA_TO_GR(m, data);
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(ft.gr_ft[k], with_window ? window[k] : plain[k], 2e-4) << k << " " << with_window;
  }
}

TEST(Sorbanel_Transform, SmallCasesAndTheQmaxSwitch) {
  Sorbanel_Model_Type m;
  FT_Module_Type& ft = m.FT_Module;
  // y = 1 on Q = 0.1 .. 1.0 at r = 1: (2/pi) 0.1 sum Q sin Q; a point at Q = 0 adds nothing.
  std::vector<std::array<float, 2>> data;
  double expected = 0.0;
  for (int k = 1; k <= 10; ++k) {
    data.push_back({0.1f * static_cast<float>(k), 1.0f});
    // Accumulates step times Q sin(Q r) at r = 1, with the step of 0.1 already in the factor 0.1 *
    // k. Multiplying by 0.2 / pi brings in 2 / pi and the second 0.1.
    expected += 0.1 * k * std::sin(0.1 * k);
  }
  expected *= 0.2 / std::numbers::pi;
  ft.nr_grid = 1;
  ft.r_grid = {1.0f};
  ft.gr_ft = {0.0f};
  ft.qmax_on = true;
  ft.qmax_value = 0.05f;
  FT_DATA_TO_GR(m, data);
  EXPECT_NEAR(ft.gr_ft[0], expected, 1e-6);
  EXPECT_FLOAT_EQ(ft.qmax_value, 1.0f);  // below 0.1: the last Q
  // The limit itself is still accepted: 0.05 is replaced by the last Q, 0.1 stays.
  ft.qmax_value = 0.1f;
  FT_DATA_TO_GR(m, data);
  EXPECT_FLOAT_EQ(ft.qmax_value, 0.1f);
  // With the window on, the point at Q = 0 must not turn the sum into NaN.
  std::vector<std::array<float, 2>> from_zero = {{0.0f, 5.0f}, {0.1f, 1.0f}, {0.2f, 1.0f}};
  ft.use_window = true;
  FT_DATA_TO_GR(m, from_zero);
  EXPECT_TRUE(std::isfinite(ft.gr_ft[0]));
  ft.nr_grid = 0;
  ft.r_grid.clear();
  ft.gr_ft.clear();
  FT_DATA_TO_GR(m, data);  // no values, and no fault
  EXPECT_TRUE(ft.gr_ft.empty());
}

}  // namespace
