// cell_metrics.cpp
// The cell record and its metrics, the free-standing metric routines,
// conversions of displacement parameters and the derivatives of the
// orthogonalisation matrix.
#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/cell_parameters_range.hpp"

#include <cmath>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics_internal.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace cell_detail {

// Inverts Metric_Pattern: each diagonal element is a squared edge, and each off-diagonal one
// divided by its two edges is a cosine. Element [1][2] belongs to alpha, since alpha lies between
// b and c. The diagonal must be positive.
void Lengths_And_Angles_From_Metric(const Cell_Matrix& g, Cell_Vector& lengths, Cell_Vector& angles) {
  for (int i = 0; i < 3; ++i) lengths[i] = std::sqrt(g[i][i]);
  angles[0] = Acos_Deg_sp(g[1][2] / std::sqrt(g[1][1] * g[2][2]));
  angles[1] = Acos_Deg_sp(g[0][2] / std::sqrt(g[0][0] * g[2][2]));
  angles[2] = Acos_Deg_sp(g[0][1] / std::sqrt(g[0][0] * g[1][1]));
}

// The lengths come first because the angle lines divide by them, so no axis may be zero and
// `lengths` must not be one of the input vectors.
void Lengths_And_Angles_From_Vectors(const Cell_Vector& a, const Cell_Vector& b, const Cell_Vector& c,
                                     Cell_Vector& lengths, Cell_Vector& angles) {
  lengths = {Norm(a), Norm(b), Norm(c)};
  angles[0] = Acos_Deg_sp(Dot(b, c) / (lengths[1] * lengths[2]));
  angles[1] = Acos_Deg_sp(Dot(c, a) / (lengths[2] * lengths[0]));
  angles[2] = Acos_Deg_sp(Dot(a, b) / (lengths[0] * lengths[1]));
}

// Fixes the frame at "CA", which puts c along z.
void Set_Default_Cell(const Cell_Vector& lengths, const Cell_Vector& angles, Cell_Type& cell) {
  Set_Cell_Metrics(lengths, angles, cell, "CA");
}

std::string Trim_Text_Upper(std::string_view s) { return Upper_Case(Trim_Text(s)); }

}  // namespace cell_detail

using namespace cell_detail;

namespace {

// One threshold with two uses: an angle below it counts as not given and becomes 90, and sigmas
// whose magnitudes sum to less than it count as zero.
constexpr float Angle_Epsilon = Right_Angle_Below;

// Cosines and sines of the three angles.
struct Cell_Trig {
  float cA, cB, cG, sA, sB, sG;
  // Takes the angles as they stand, in degrees; replacing 0 by 90 is left to the caller.
  explicit Cell_Trig(const Cell_Vector& ang)
      : cA(Cos_Deg_sp(ang[0])), cB(Cos_Deg_sp(ang[1])), cG(Cos_Deg_sp(ang[2])),
        sA(Sin_Deg_sp(ang[0])), sB(Sin_Deg_sp(ang[1])), sG(Sin_Deg_sp(ang[2])) {}
  // Squared volume of a cell with unit edges. For 90, 90, 120 it is 1 - 0.25 = 0.75; zero or less
  // means that the angles close no cell.
  float D() const { return 1.0f - cA * cA - cB * cB - cG * cG + 2.0f * cA * cB * cG; }
  // The three reciprocal cosines divide by sines, so no angle may be 0 or 180. For 90, 90, 120 the
  // gamma* cosine is 0.5, which is 60 degrees.
  float Cos_Alpha_Star() const { return (cB * cG - cA) / (sB * sG); }
  float Cos_Beta_Star() const { return (cA * cG - cB) / (sA * sG); }
  float Cos_Gamma_Star() const { return (cA * cB - cG) / (sA * sB); }
};

// Takes the positive root, right for angles from 0 to 180. A cosine beyond 1 gives NaN, which
// Set_Cell_Metrics later finds with All_Finite.
float Sine_Of(float cosine) { return std::sqrt(1.0f - cosine * cosine); }

bool All_Finite(const Cell_Matrix& m) {
  for (const auto& row : m)
    for (float x : row)
      if (!std::isfinite(x)) return false;
  return true;
}

// The frame code as the cell routines settle it: upper case, one-letter codes
// expanded, blank taken as "CA". `invalid` reports a code of two or more
// letters that names no frame (then "CA").
std::string Normalised_Frame(std::string_view code, bool& invalid) {
  invalid = false;
  const std::string c = Trim_Text_Upper(code);
  if (c.empty()) return "CA";
  if (c.size() == 1) {
    if (c == "A") return "AB";
    if (c == "B") return "BC";
    // "C" ends here, and so does any other single letter, without being reported as invalid.
    return "CA";
  }
  if (c == "CA" || c == "AB" || c == "BC" || c == "BA") return c;
  invalid = true;
  return "CA";
}

// Fills `m` with the cell axes as columns in Cartesian coordinates and returns the frame actually
// used. In "CA" c lies along z and b in the yz plane; in "AB" a lies along x and b in the xy
// plane; in "BC" b lies along y and a in the xy plane; in "BA" b lies along y and c in the yz
// plane.
std::string Orthogonalisation(const Cell_Vector& len, const Cell_Vector& ang, Cell_Matrix& m, std::string_view code) {
  bool invalid = false;
  const std::string frame = Normalised_Frame(code, invalid);
  // An unknown code is reported but does not stop the work: the matrix is still built, in "CA".
  if (invalid) Set_Cell_Error("Invalid CarType in call to Get_Cryst_Orthog_Matrix. Reset to default");
  const Cell_Trig t(ang);
  const float a = len[0], b = len[1], c = len[2];
  // Each branch writes just its six elements, so the other three must be zero beforehand.
  m = Cell_Matrix{};
  if (frame == "CA") {
    // With a = 10 and angles 90, 90, 120, cgs is 0.5 and sgs 0.866, so the first column is (8.66,
    // -5, 0). Its product with b along y is -5b, as 10 b cos 120 demands.
    const float cgs = t.Cos_Gamma_Star(), sgs = Sine_Of(cgs);
    m[0][0] = a * t.sB * sgs;
    m[1][0] = -a * t.sB * cgs;
    m[2][0] = a * t.cB;
    m[1][1] = b * t.sA;
    m[2][1] = b * t.cA;
    m[2][2] = c;
  } else if (frame == "AB") {
    const float cas = t.Cos_Alpha_Star(), sas = Sine_Of(cas);
    m[0][0] = a;
    m[0][1] = b * t.cG;
    m[1][1] = b * t.sG;
    m[0][2] = c * t.cB;
    m[1][2] = -c * t.sB * cas;
    m[2][2] = c * t.sB * sas;
  } else if (frame == "BC") {
    const float cbs = t.Cos_Beta_Star(), sbs = Sine_Of(cbs);
    m[0][0] = a * t.sG;
    m[1][0] = a * t.cG;
    m[1][1] = b;
    m[0][2] = -c * t.sA * cbs;
    m[1][2] = c * t.cA;
    m[2][2] = c * t.sA * sbs;
  } else {  // "BA"
    const float cbs = t.Cos_Beta_Star(), sbs = Sine_Of(cbs);
    m[0][0] = a * t.sG * sbs;
    m[1][0] = a * t.cG;
    m[2][0] = -a * t.sG * cbs;
    m[1][1] = b;
    m[1][2] = c * t.cA;
    m[2][2] = c * t.sA;
  }
  return frame;
}

// Volume sigma by first-order propagation of the six sigmas through
// V = a b c sqrt(D).
float Volume_Sigma(const Cell_Vector& len, const Cell_Vector& ang, const Cell_Vector& lsig, const Cell_Vector& asig,
                   float volume) {
  // Magnitudes are summed so that sigmas of opposite sign cannot cancel and look like zero.
  const float sl = std::fabs(lsig[0]) + std::fabs(lsig[1]) + std::fabs(lsig[2]);
  const float sa = std::fabs(asig[0]) + std::fabs(asig[1]) + std::fabs(asig[2]);
  if (sl < Angle_Epsilon && sa < Angle_Epsilon) return 0.0f;
  float s = 0.0f;
  // Works with relative variances. Edges of 10 with sigmas of 0.01 at right angles give s = 3e-6,
  // hence a sigma of 1.73 on a volume of 1000.
  for (int i = 0; i < 3; ++i) s += (lsig[i] / len[i]) * (lsig[i] / len[i]);
  if (sa > Angle_Epsilon) {
    const Cell_Trig t(ang);
    const float d = t.D(), d2 = d * d;
    // The angular derivatives hold per radian, while the sigmas are given in degrees.
    const auto rad = [](float x) { return static_cast<float>(x * Deg_To_Rad); };
    const float sal = rad(asig[0]), sbe = rad(asig[1]), sga = rad(asig[2]);
    // From dV/V = dD/(2D): the alpha derivative of D is 2 sA (cA - cB cG), so the factor 2
    // cancels. With three right angles these terms vanish.
    s += sal * sal * t.sA * t.sA * (t.cA - t.cB * t.cG) * (t.cA - t.cB * t.cG) / d2 +
         sbe * sbe * t.sB * t.sB * (t.cB - t.cA * t.cG) * (t.cB - t.cA * t.cG) / d2 +
         sga * sga * t.sG * t.sG * (t.cG - t.cA * t.cB) * (t.cG - t.cA * t.cB) / d2;
  }
  return volume * std::sqrt(s);
}

// Steps 4 to 6 of the cell set-up: volume, reciprocal lengths and angles.
void Reciprocal_Parameters(const Cell_Vector& len, const Cell_Vector& ang, Cell_Vector& rlen, Cell_Vector& rang,
                           float& vol, float& rvol) {
  const Cell_Trig t(ang);
  // The absolute value keeps the root real when D is negative. Such angles show up in the
  // orthogonalisation matrix instead, where the sine of a reciprocal angle becomes NaN.
  vol = len[0] * len[1] * len[2] * std::sqrt(std::fabs(t.D()));
  rvol = 1.0f / vol;
  // a* = b c sin(alpha) / V, with no factor of 2 pi: a cube of edge 10 gives 100 / 1000 = 0.1.
  rlen[0] = len[1] * len[2] * t.sA / vol;
  rlen[1] = len[2] * len[0] * t.sB / vol;
  rlen[2] = len[0] * len[1] * t.sG / vol;
  rang[0] = Acos_Deg_sp(t.Cos_Alpha_Star());
  rang[1] = Acos_Deg_sp(t.Cos_Beta_Star());
  rang[2] = Acos_Deg_sp(t.Cos_Gamma_Star());
}

// Element (i, j) is the product of edges i and j and the cosine between them, so the same pattern
// serves the direct and the reciprocal cell. Edges of 10 at 120 degrees give -50.
Cell_Matrix Metric_Pattern(const Cell_Vector& len, float cos_alpha, float cos_beta, float cos_gamma) {
  const float a = len[0], b = len[1], c = len[2];
  return {{{a * a, a * b * cos_gamma, a * c * cos_beta},
           {a * b * cos_gamma, b * b, b * c * cos_alpha},
           {a * c * cos_beta, b * c * cos_alpha, c * c}}};
}

}  // namespace

// ---------------------------------------------------------------------------
// Cell record
// ---------------------------------------------------------------------------
void Get_Cryst_Orthog_Matrix(const Cell_Vector& lengths, const Cell_Vector& angles, Cell_Matrix& matrix,
                             std::string_view frame) {
  // Drops the returned frame name, so a caller learns of an unknown code through the cell error.
  // Angles of 0 are not turned into 90 here.
  Orthogonalisation(lengths, angles, matrix, frame);
}

// Fills the record in dependent steps: sigmas, corrected angles, reciprocal cell and volume,
// orthogonalisation matrix and its inverse, then metrics and BL_M. A bad cell ends the work midway
// with the cell error set, and fields of the later steps then keep their former values, so check
// the error before using the record.
void Set_Cell_Metrics(const Cell_Vector& lengths, const Cell_Vector& angles, Cell_Type& cell, std::string_view frame,
                      const std::optional<Cell_Vector>& length_sigmas, const std::optional<Cell_Vector>& angle_sigmas) {
  // The inputs may be the record's own fields: copy them first.
  const Cell_Vector len = lengths;
  Cell_Vector ang = angles;
  // Cleared before any step that can report, so an error found afterwards belongs to this call.
  Clear_Cell_Error();

  // Sigmas are accepted as a pair only: if either is missing, both are zeroed along with the
  // auxiliary fields, which otherwise stay as they were.
  if (length_sigmas && angle_sigmas) {
    cell.Cell_Len_Sig = *length_sigmas;
    cell.Cell_Ang_Sig = *angle_sigmas;
  } else {
    cell.Cell_Len_Sig = {};
    cell.Cell_Ang_Sig = {};
    cell.Len_Aux = {};
    cell.Ang_Aux = {};
  }
  // Angles (0, 0, 120) become (90, 90, 120). Negative values are replaced too, while NaN fails the
  // comparison and is left for the check on the matrix.
  for (float& x : ang)
    if (x < Angle_Epsilon) x = 90.0f;
  cell.Cell_Len = len;
  cell.Cell_Ang = ang;

  Reciprocal_Parameters(len, ang, cell.Rec_Len, cell.Rec_Ang, cell.Dir_Vol, cell.Rec_Vol);
  // Stores the frame used rather than the one asked for: "A" is kept as "AB". The choice of BL_M
  // below relies on this settled code.
  cell.CarType = Orthogonalisation(len, ang, cell.Cr_Orth_cel, frame);

  // A matrix with an element that is no number (angles that form no cell, a
  // length or angle given as NaN or infinity) has no inverse either.
  int32_t ifail = 0;
  Invert_Matrix_3x3(cell.Cr_Orth_cel, cell.Orth_Cr_cel, ifail);
  if (ifail != 0 || !All_Finite(cell.Cr_Orth_cel)) {
    Set_Cell_Error(" Bad cell parameters ");
    return;
  }

  // Needs the volume and the sigma fields set above.
  cell.Dir_Vol_Sig = Volume_Sigma(len, ang, cell.Cell_Len_Sig, cell.Cell_Ang_Sig, cell.Dir_Vol);

  const Cell_Trig t(ang);
  cell.GD = Metric_Pattern(len, t.cA, t.cB, t.cG);
  cell.GR = Metric_Pattern(cell.Rec_Len, Cos_Deg_sp(cell.Rec_Ang[0]), Cos_Deg_sp(cell.Rec_Ang[1]),
                           Cos_Deg_sp(cell.Rec_Ang[2]));

  // In "CA" a* already lies along x and b* in the xy plane, the setting BL_M uses, so its columns
  // are simply the rows of Orth_Cr_cel. The inverse of a transposed inverse is the transposed
  // original, which saves a second inversion.
  if (cell.CarType == "CA") {
    cell.BL_M = Transposed(cell.Orth_Cr_cel);
    cell.BL_Minv = Transposed(cell.Cr_Orth_cel);
  } else {
    const Cell_Vector& r = cell.Rec_Len;
    const float cgs = Cos_Deg_sp(cell.Rec_Ang[2]), sgs = Sin_Deg_sp(cell.Rec_Ang[2]);
    const float cbs = Cos_Deg_sp(cell.Rec_Ang[1]), sbs = Sin_Deg_sp(cell.Rec_Ang[1]);
    // In the other frames the same setting is built from the reciprocal cell: a* along x, b* in
    // the xy plane. With right angles it reduces to a diagonal of 1/a, 1/b, 1/c.
    cell.BL_M = {{{r[0], r[1] * cgs, r[2] * cbs}, {0.0f, r[1] * sgs, -r[2] * sbs * t.cA}, {0.0f, 0.0f, 1.0f / len[2]}}};
    Invert_Matrix_3x3(cell.BL_M, cell.BL_Minv, ifail);
    if (ifail != 0 || !All_Finite(cell.BL_M)) Set_Cell_Error(" Bad cell parameters ");
  }
}

// Returns the first fault as text, edges before angles, or an empty string for a usable cell.
// `parameter` may be null; it receives 0 to 2 for an edge and 3 to 5 for an angle, and is left
// alone when nothing is wrong.
std::string Cell_Parameters_Fault(const Cell_Vector& lengths, const Cell_Vector& angles, std::size_t* parameter) {
  static constexpr const char* Edge_Names[] = {"a", "b", "c"};
  static constexpr const char* Angle_Names[] = {"alpha", "beta", "gamma"};
  auto text = [](float x) { return C_Real_Text(x, 'g', 6); };
  for (std::size_t k = 0; k < 3; ++k) {
    const float x = lengths[k];
    // The finite test is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(x) || x <= 0.0f || x > Max_Cell_Edge) {
      if (parameter) *parameter = k;
      return std::string("cell edge ") + Edge_Names[k] + " = " + text(x) + " must be above 0 and at most " +
             text(Max_Cell_Edge) + " angstrom";
    }
  }
  // A copy, so that zeros can count as 90 in the volume test, as in Set_Cell_Metrics, without
  // changing the input.
  Cell_Vector ang = angles;
  for (std::size_t k = 0; k < 3; ++k) {
    const float x = ang[k];
    if (!std::isfinite(x) || x >= 180.0f) {
      if (parameter) *parameter = 3 + k;
      return std::string("cell angle ") + Angle_Names[k] + " = " + text(x) + " must be below 180 degrees";
    }
    // Only an angle of 0 stands for 90: a negative angle is no cell's.
    if (x < 0.0f) {
      if (parameter) *parameter = 3 + k;
      return std::string("cell angle ") + Angle_Names[k] + " = " + text(x) + " must not be below 0 degrees";
    }
    if (x < Angle_Epsilon) ang[k] = 90.0f;
  }
  // Angles that pass one by one may still not fit together: 60, 60, 150 give D = -0.68. The
  // negated comparison also rejects NaN. No single angle is to blame, so alpha's index stands for
  // all three.
  if (!(Cell_Trig(ang).D() > 0.0f)) {
    if (parameter) *parameter = 3;
    return "cell angles close no cell of positive volume";
  }
  return {};
}

// ---------------------------------------------------------------------------
// Free-standing metric routines
// ---------------------------------------------------------------------------
Cell_Vector Cart_Vector(std::string_view mode, const Cell_Vector& v, const Cell_Type& cell) {
  // "d" and "r" give the vector in the record's own frame, "bl" and "bld" in that of BL_M. GR
  // turns reciprocal components into direct ones and GD does the reverse, so each pair ends with
  // the same matrix. Any other mode, mixed case included, gives a zero vector.
  const std::string m = Trim_Text(mode);
  if (m == "d" || m == "D") return Multiply(cell.Cr_Orth_cel, v);
  if (m == "r" || m == "R") return Multiply(cell.Cr_Orth_cel, Multiply(cell.GR, v));
  if (m == "bl" || m == "BL") return Multiply(cell.BL_M, v);
  if (m == "bld" || m == "BLD") return Multiply(cell.BL_M, Multiply(cell.GD, v));
  return {};
}

Cell_Vector Cart_Unit_Vector(std::string_view mode, const Cell_Vector& v, const Cell_Type& cell) {
  Cell_Vector u = Cart_Vector(mode, v, cell);
  // A zero vector, from a zero input or an unknown mode, is returned as it is rather than divided
  // by 0.
  const float n = Norm(u);
  if (n > 0.0f)
    for (float& x : u) x /= n;
  return u;
}

Cell_Matrix Rotation_Matrix_Axis(const Cell_Vector& axis, float angle, const Cell_Type* cell) {
  // With a cell, the axis is given in components along the cell edges and must be made Cartesian
  // first; without one it is taken as Cartesian already.
  Cell_Vector u = cell ? Multiply(cell->Cr_Orth_cel, axis) : axis;
  const float n = Norm(u);
  // An axis too short to have a direction is replaced by z.
  if (n < 1.1754944e-38f)
    u = {0.0f, 0.0f, 1.0f};
  else
    for (float& x : u) x /= n;
  const float c = Cos_Deg_sp(angle), s = Sin_Deg_sp(angle), t = 1.0f - c;
  const float x = u[0], y = u[1], z = u[2];
  // Axis-angle formula, counter-clockwise for a positive angle: 90 degrees about z gives rows (0,
  // -1, 0), (1, 0, 0), (0, 0, 1), which takes x to y.
  return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
           {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
           {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

// The same matrix as the record's GD, but 0 does not stand for 90 here.
Cell_Matrix Direct_Metric(const Cell_Vector& lengths, const Cell_Vector& angles) {
  const Cell_Trig t(angles);
  return Metric_Pattern(lengths, t.cA, t.cB, t.cG);
}

// Edges 10, 10, 5 with angles 90, 90, 120 give 500 * 0.866 = 433. Angles that close no cell give
// NaN, as the root is taken of D itself.
float Cell_Volume(const Cell_Vector& lengths, const Cell_Vector& angles) {
  return lengths[0] * lengths[1] * lengths[2] * std::sqrt(Cell_Trig(angles).D());
}

// `rec_lengths` must not be the same vector as `lengths`, whose elements are still read after the
// first results are written.
void Reciprocal_Cell(const Cell_Vector& lengths, const Cell_Vector& angles, Cell_Vector& rec_lengths,
                     Cell_Vector& rec_angles, float& volume, float& rec_volume) {
  Reciprocal_Parameters(lengths, angles, rec_lengths, rec_angles, volume, rec_volume);
}

void Volume_And_Sigma(const Cell_Vector& lengths, const Cell_Vector& angles, const Cell_Vector& length_sigmas,
                      const Cell_Vector& angle_sigmas, float& volume, float& volume_sigma) {
  const Cell_Trig t(angles);
  const float a = lengths[0], b = lengths[1], c = lengths[2];
  const float root = std::sqrt(t.D());
  volume = a * b * c * root;
  const float sl = std::fabs(length_sigmas[0]) + std::fabs(length_sigmas[1]) + std::fabs(length_sigmas[2]);
  const float sa = std::fabs(angle_sigmas[0]) + std::fabs(angle_sigmas[1]) + std::fabs(angle_sigmas[2]);
  if (sl < Angle_Epsilon && sa < Angle_Epsilon) {
    volume_sigma = 0.0f;
    return;
  }
  const auto rad = [](float x) { return static_cast<float>(x * Deg_To_Rad); };
  // Each term is a sigma times the derivative of V by that parameter, in units of volume, where
  // Volume_Sigma adds relative terms. The angular terms divide by the root, so D must be positive.
  const float terms[6] = {
      length_sigmas[0] * b * c * root,
      length_sigmas[1] * a * c * root,
      length_sigmas[2] * a * b * root,
      (t.cA - t.cB * t.cG) * rad(angle_sigmas[0]) * a * b * c * t.sA / root,
      (t.cB - t.cA * t.cG) * rad(angle_sigmas[1]) * a * b * c * t.sB / root,
      (t.cG - t.cA * t.cB) * rad(angle_sigmas[2]) * a * b * c * t.sG / root,
  };
  float s = 0.0f;
  for (float x : terms) s += x * x;
  volume_sigma = std::sqrt(s);
}

// Reads the volume and sigmas stored in the record, so the cell must be set up first; the result
// is returned without updating Dir_Vol_Sig.
float Cell_Volume_Sigma(const Cell_Type& cell) {
  return Volume_Sigma(cell.Cell_Len, cell.Cell_Ang, cell.Cell_Len_Sig, cell.Cell_Ang_Sig, cell.Dir_Vol);
}

// Reorders the columns so that column j is the one with the largest magnitude in row j, and moves
// the tags along.
void Align_Matrix_Columns(std::array<int32_t, 3>& tags, Cell_Matrix& m) {
  // Copies are needed because later columns still read the original order after earlier ones are
  // overwritten.
  const Cell_Matrix c = m;
  const std::array<int32_t, 3> t = tags;
  for (int j = 0; j < 3; ++j) {
    const float a1 = std::fabs(c[j][0]), a2 = std::fabs(c[j][1]), a3 = std::fabs(c[j][2]);
    // The comparisons are strict, so a tie goes to the lower column.
    const int k = (a3 > a1 && a3 > a2) ? 2 : (a2 > a1 ? 1 : 0);
    // The whole column is negated to make its diagonal element non-negative. With row 0 = (0.1,
    // -0.9, 0.2), column 0 becomes minus the old column 1 and starts with 0.9; the tag carries no
    // sign.
    const float sign = c[j][k] < 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 3; ++i) m[i][j] = sign * c[i][k];
    tags[j] = t[k];
  }
}

// ---------------------------------------------------------------------------
// Displacement parameters
// ---------------------------------------------------------------------------
namespace {

// 8 pi squared, the ratio of B to U. It is four times Two_Pi2, which matches the division by 4 in
// B_To_Beta.
constexpr float Eight_Pi2 = 78.95683f;
constexpr float Two_Pi2 = 19.739208f;
// Axes (i, j) of the six tensor elements 11, 22, 33, 12, 13, 23.
constexpr int Tensor_Axes[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};

// a*_i a*_j of element k (the diagonal from GR).
float Rec_Product(const Cell_Type& cell, int k) {
  const int i = Tensor_Axes[k][0], j = Tensor_Axes[k][1];
  // Off the diagonal only the two lengths are multiplied. GR would bring in the cosine of the
  // reciprocal angle, which does not belong in this scaling.
  return i == j ? cell.GR[i][i] : cell.Rec_Len[i] * cell.Rec_Len[j];
}

}  // namespace

// With B11 = 2 and a* = 0.1, beta11 is 2 * 0.01 / 4 = 0.005. The cell must already hold its
// reciprocal lengths and GR.
Tensor_Six B_To_Beta(const Tensor_Six& b, const Cell_Type& cell) {
  Tensor_Six r{};
  for (int k = 0; k < 6; ++k) r[k] = b[k] * Rec_Product(cell, k) / 4.0f;
  return r;
}

// Divides by the reciprocal products, so these must not be zero.
Tensor_Six Beta_To_B(const Tensor_Six& beta, const Cell_Type& cell) {
  Tensor_Six r{};
  for (int k = 0; k < 6; ++k) r[k] = 4.0f * beta[k] / Rec_Product(cell, k);
  return r;
}

// U11 = 0.025 with a* = 0.1 gives 19.739 * 0.025 * 0.01 = 0.00493, the same as going through
// U_To_B and B_To_Beta.
Tensor_Six U_To_Beta(const Tensor_Six& u, const Cell_Type& cell) {
  Tensor_Six r{};
  for (int k = 0; k < 6; ++k) r[k] = Two_Pi2 * u[k] * Rec_Product(cell, k);
  return r;
}

Tensor_Six Beta_To_U(const Tensor_Six& beta, const Cell_Type& cell) {
  Tensor_Six r{};
  for (int k = 0; k < 6; ++k) r[k] = beta[k] / (Two_Pi2 * Rec_Product(cell, k));
  return r;
}

// U and B refer to the same axes, so one factor serves all six elements and no cell is needed.
Tensor_Six B_To_U(const Tensor_Six& b) {
  Tensor_Six r{};
  for (int k = 0; k < 6; ++k) r[k] = b[k] / Eight_Pi2;
  return r;
}

Tensor_Six U_To_B(const Tensor_Six& u) {
  Tensor_Six r{};
  for (int k = 0; k < 6; ++k) r[k] = Eight_Pi2 * u[k];
  return r;
}

Tensor_Six Biso_To_Beta(float biso, const Cell_Type& cell) {
  // (B/4) I transformed with the Cartesian reciprocal axes, the rows of Orth_Cr_cel.
  const Cell_Matrix& o = cell.Orth_Cr_cel;
  Tensor_Six r{};
  for (int k = 0; k < 6; ++k) {
    const int i = Tensor_Axes[k][0], j = Tensor_Axes[k][1];
    // The bracket is the scalar product of reciprocal axes i and j, so here the cosine does enter.
    // With a = b and gamma = 120, element 12 is half of element 11.
    r[k] = biso / 4.0f * (o[i][0] * o[j][0] + o[i][1] * o[j][1] + o[i][2] * o[j][2]);
  }
  return r;
}

// One third of the trace of the tensor in Cartesian axes. The mixed terms are doubled because the
// list holds each symmetric pair once. With right angles each edge times its reciprocal is 1, so
// 0.02, 0.03, 0.04 give the plain mean 0.03.
float U_Equiv(const Cell_Type& cell, const Tensor_Six& u) {
  const Cell_Vector& d = cell.Cell_Len;
  const Cell_Vector& r = cell.Rec_Len;
  const float cA = Cos_Deg_sp(cell.Cell_Ang[0]), cB = Cos_Deg_sp(cell.Cell_Ang[1]), cG = Cos_Deg_sp(cell.Cell_Ang[2]);
  const float s = u[0] * d[0] * d[0] * r[0] * r[0] + u[1] * d[1] * d[1] * r[1] * r[1] +
                  u[2] * d[2] * d[2] * r[2] * r[2] + 2.0f * u[3] * d[0] * d[1] * r[0] * r[1] * cG +
                  2.0f * u[4] * d[0] * d[2] * r[0] * r[2] * cB + 2.0f * u[5] * d[1] * d[2] * r[1] * r[2] * cA;
  return 0.33333334f * s;
}

// ---------------------------------------------------------------------------
// Derivatives of the orthogonalisation matrix
// ---------------------------------------------------------------------------
void Get_Deriv_Orth_Cell(const Cell_Type& cell, Orth_Derivatives& d, std::string_view frame) {
  // d[i][j][p] is the derivative of matrix element (i, j) by parameter p. Clearing first means
  // that a rejected frame leaves all zeros, besides the cell error.
  d = Orth_Derivatives{};
  const std::string c = Trim_Text_Upper(frame);
  std::string code;
  if (c.empty() || c == "C") {
    code = "CA";
  } else if (c == "A") {
    code = "AB";
  } else if (c.size() == 1) {
    code = c == "B" ? "B" : "CA";
  } else {
    // Unlike in Normalised_Frame, a longer unknown code is kept, so that it is rejected below
    // instead of becoming "CA".
    code = c;
  }
  if (code == "B" || code == "BC" || code == "BA") {
    Set_Cell_Error("CarType not supported in  Get_Deriv_Orth_Cell");
    return;
  }
  if (code != "AB" && code != "CA") {
    Set_Cell_Error("Invalid CarType in call to Get_Deriv_Orth_Cell");
    return;
  }
  const float a = cell.Cell_Len[0], b = cell.Cell_Len[1], cc = cell.Cell_Len[2];
  const Cell_Trig t(cell.Cell_Ang);
  // Last index of `d`: the three edges, then the three angles. Angular derivatives are per radian.
  enum { PA, PB, PC, PAL, PBE, PGA };
  if (code == "AB") {
    // C and E are the y and z components of c for unit length. The derivatives of E follow from E
    // squared = sB squared - C squared, hence the divisions by E, which must not be zero.
    const float C = (t.cA - t.cB * t.cG) / t.sG;
    const float E = std::sqrt(t.sB * t.sB - C * C);
    d[0][0][PA] = 1.0f;
    d[0][1][PB] = t.cG;
    d[1][1][PB] = t.sG;
    d[0][2][PC] = t.cB;
    d[1][2][PC] = C;
    d[2][2][PC] = E;
    d[1][2][PAL] = -cc * t.sA / t.sG;
    d[2][2][PAL] = cc * C * t.sA / (t.sG * E);
    d[0][2][PBE] = -cc * t.sB;
    d[1][2][PBE] = cc * t.sB * t.cG / t.sG;
    d[2][2][PBE] = cc * (t.sB * t.cB - C * t.sB * t.cG / t.sG) / E;
    d[0][1][PGA] = -b * t.sG;
    d[1][1][PGA] = b * t.cG;
    d[1][2][PGA] = cc * (t.cB - t.cA * t.cG) / (t.sG * t.sG);
    d[2][2][PGA] = -cc * C * (t.cB - t.cA * t.cG) / (t.sG * t.sG * E);
  } else {
    // P and Q are the y and x components of a for unit length, and play the parts of C and E
    // above.
    const float P = (t.cG - t.cA * t.cB) / t.sA;
    const float Q = std::sqrt(t.sB * t.sB - P * P);
    d[0][0][PA] = Q;
    d[1][0][PA] = P;
    d[2][0][PA] = t.cB;
    d[1][1][PB] = t.sA;
    d[2][1][PB] = t.cA;
    d[2][2][PC] = 1.0f;
    d[0][0][PAL] = -a * P * (t.cB - t.cA * t.cG) / (t.sA * t.sA * Q);
    d[1][0][PAL] = a * (t.cB - t.cA * t.cG) / (t.sA * t.sA);
    d[1][1][PAL] = b * t.cA;
    d[2][1][PAL] = -b * t.sA;
    d[0][0][PBE] = a * (t.sB * t.cB - P * t.cA * t.sB / t.sA) / Q;
    d[1][0][PBE] = a * t.cA * t.sB / t.sA;
    d[2][0][PBE] = -a * t.sB;
    // Check with a = 10 and angles 90, 90, 120: P = -0.5 and Q = 0.866 give -5, the derivative a
    // cos(gamma) of the element a sin(gamma).
    d[0][0][PGA] = a * P * t.sG / (t.sA * Q);
    d[1][0][PGA] = -a * t.sG / t.sA;
  }
}

}  // namespace orvl
