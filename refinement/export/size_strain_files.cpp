// size_strain_files.cpp
// The size (.siz) and strain (.str) files of a phase: the apparent size and the maximum
// strain of the refined broadening models, with standard deviations propagated from those
// of the parameters, along every direction of a 1-degree grid of the upper hemisphere; and
// their 3-D diagrams (the closed surface r = value(theta, phi) filled on a 61^3 grid) as a
// binary map, a VTK structured grid and a grid map.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/formats/visual_export.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/export/micro_structure.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/broadening.hpp"
#include "refinement/profile/peak_shapes.hpp"

namespace ks {

namespace {

// Computes, for the directions of a hemisphere, the size or strain that follows from the
// broadening parameters, lists them as text and turns the table into 3-D maps. GEN_SIZEF and
// GEN_STRAINF run the same path: header lines, a scan over theta and phi that combines Gaussian
// and Lorentzian widths into one width and mixing value, then Scale_And_Draw. The text helpers
// write to the shared Micro_File_Unit, so Open_Text must succeed first and the unit is closed
// before the maps are made. The tables live in the export state and are scaled in place, so after
// a run they hold relative values.
constexpr float Sqrt_Pi_Ln2 = 2.1289341f;
// The slope follows from Breadth_Denominator: 1/2.1289341 - 1/3.14159265 = 0.46972 - 0.31831 =
// 0.15141. It has to change together with that function, since the deviations of size and strain
// both use it.
constexpr float Minus_dD_deta = 0.15140873f;  // -dD/d(eta)
// An odd count puts a grid point exactly at the centre of the cube, at index 30 counted from 0.
// The step 2/60 and the 1/60 in the binary map are written out by hand and depend on this value.
constexpr int Grid_N = 61;

/// D(eta) of the pseudo-Voigt integral breadth.
float Breadth_Denominator(float eta) { return eta / 3.14159265f + (1.0f - eta) / Sqrt_Pi_Ln2; }

/// A refinable quantity of the phase in the pattern: its value, deviation and name.
struct Quantity {
  // The zero defaults matter in GEN_STRAINF, where a Gaussian term that the x unit does not supply
  // stays at 0 +/- 0.
  float Value = 0.0f, Sigma = 0.0f;
  std::string Name = std::string(20, ' ');
};

// The value and deviation come from Slot_Estimate; the name is looked up by the parameter number
// and stays 20 blanks when that number has no entry in the name table.
Quantity Quantity_Of(const Limits_Type& limits, const Model_Type& model, const Codes_State_Type& codes,
                     const Lsq_Work_Type& lsq, std::int32_t ph, std::int32_t slot, std::int32_t p) {
  const auto& q = model.PHASE_PARAMS(ph, slot, p);
  Quantity r;
  const std::int32_t n = q.Number;
  const Estimate_Type e = Slot_Estimate(model, codes, lsq, q);
  r.Value = e.Value;
  r.Sigma = e.Sigma;
  // The order of the tests matters: the size of NAMPAR is asked for after it is known to be
  // allocated, and the entry is read after n is known to lie inside it.
  if (n >= 1 && n <= limits.MaxPARAM && lsq.NAMPAR.Allocated() &&
      n <= static_cast<std::int32_t>(lsq.NAMPAR.Size()))
    r.Name = orvl::Pad_Text(std::string(lsq.NAMPAR(n).View()), 20);
  return r;
}

// A parameter number of 0 marks a quantity that is not refined.
bool Refined(Model_Type& model, std::int32_t ph, std::int32_t slot, std::int32_t p) {
  return model.PHASE_PARAMS(ph, slot, p).Number != 0;
}

/// The metric coefficients as the quadratic form of the broadening models.
std::array<std::array<float, 3>, 3> Metric_Form(Model_Type& model, std::int32_t ph, std::int32_t p) {
  // Only the diagonal and upper triangle are filled, in the slot order 11, 22, 33, 23, 13, 12. The
  // lower triangle stays zero, so summing the form over all nine elements takes each cross
  // coefficient once.
  std::array<std::array<float, 3>, 3> m{};
  const auto v = [&](int s) { return model.PHASE_PARAMS(ph, Phase_Slot::Cell + s, p).Value; };
  m[0][0] = v(0), m[1][1] = v(1), m[2][2] = v(2), m[1][2] = v(3), m[0][2] = v(4), m[0][1] = v(5);
  return m;
}

/// Mc = GD x Orth_Cr_cel: the reciprocal-lattice components of a Cartesian direction.
orvl::Cell_Matrix Cartesian_To_Reciprocal(const Model_Type& model, std::int32_t ph) {
  const auto& c = model.Phase_Data_Set(ph).Cell;
  // The matrix must start at zero because the loops accumulate into it. The product applies
  // Orth_Cr_cel to a Cartesian vector first and GD second, so the factors cannot be swapped.
  orvl::Cell_Matrix m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += c.GD[i][k] * c.Orth_Cr_cel[k][j];
  return m;
}

// On failure the export error is set and reported, and the callers return at once, leaving their
// direction table as it was.
bool Open_Text(const Messages_Type& messages, Export_State_Type& export_state, const std::string& name) {
  if (orvl::Open_Unit(Micro_File_Unit, name, orvl::Unit_Status::Unknown, orvl::Unit_Action::Write) == orvl::Iostat_OK)
    return true;
  export_state.Export_Error = true;
  export_state.Export_Error_Text = orvl::Message_Within(" => Error opening file: " + name + Unit_Failure_Reason_Text(), 150);
  WRITE_MESSAGE(messages, export_state.Export_Error_Text);
  return false;
}

/// The direction of grid point (theta, phi) in degrees and its reciprocal components.
struct Direction {
  // U is a Cartesian vector of unit length; Hkl holds the same direction in real, generally
  // non-integer, reciprocal components, as the broadening models take it.
  std::array<float, 3> U{}, Hkl{};
};

Direction Direction_Of(float theta, float phi, const orvl::Cell_Matrix& mc) {
  Direction d;
  const float st = orvl::Sin_Deg_sp(theta), ct = orvl::Cos_Deg_sp(theta);
  // Theta is counted from the Cartesian z axis and phi from x towards y. Theta 90 and phi 0 give U
  // = (1, 0, 0), and Hkl is then the first column of mc.
  d.U = {st * orvl::Cos_Deg_sp(phi), st * orvl::Sin_Deg_sp(phi), ct};
  for (int i = 0; i < 3; ++i) d.Hkl[static_cast<std::size_t>(i)] = mc[i][0] * d.U[0] + mc[i][1] * d.U[1] + mc[i][2] * d.U[2];
  return d;
}

/// The header lines common to both files, from the cell to the anisotropic block title.
void Cell_Lines(const Model_Type& model, std::int32_t ph) {
  const int u = Micro_File_Unit;
  const auto& c = model.Phase_Data_Set(ph).Cell;
  (void)orvl::Write_Record(u, " => Unit cell parameters: ");
  (void)orvl::Unit_Write(u, "(6F10.4)", c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2], c.Cell_Ang[0], c.Cell_Ang[1],
                         c.Cell_Ang[2]);
}

void Isotropic_Line(const char* text, float value, float sigma) {
  (void)orvl::Unit_Write(Micro_File_Unit, "(A,F10.6,A,F10.6)", text, value, "   +/-", sigma);
}

/// The anisotropic parameters of slots first.. (count of them); their deviations returned.
std::vector<float> Anisotropic_Lines(const Limits_Type& limits, Model_Type& model, const Codes_State_Type& codes,
                                     const Lsq_Work_Type& lsq,
                                     std::int32_t ph, std::int32_t p, std::int32_t first, std::int32_t count) {
  // Entry i-1 belongs to slot first+i-1. The callers multiply this list term by term with the
  // model derivatives, so count must equal the length of their loops, 9 for size and 15 for
  // strain.
  std::vector<float> sigma;
  for (std::int32_t i = 1; i <= count; ++i) {
    const Quantity q = Quantity_Of(limits, model, codes, lsq, ph, first + i - 1, p);
    sigma.push_back(q.Sigma);
    (void)orvl::Unit_Write(Micro_File_Unit, "(A,I2,A,F12.6,A,F12.6,4X,A)", "             P(", i, ")  : ", q.Value,
                           "   +/-", q.Sigma, Refined(model, ph, first + i - 1, p) ? q.Name : std::string(20, ' '));
  }
  return sigma;
}

void Matrix_And_Column_Lines(const orvl::Cell_Matrix& mc, const char* columns) {
  const int u = Micro_File_Unit;
  (void)orvl::Write_Record(u, "");
  (void)orvl::Write_Record(u, "    Matrix converting Cartesian to Reciprocal components : ");
  for (int i = 0; i < 3; ++i) (void)orvl::Unit_Write(u, "(5X,3F14.6)", mc[i][0], mc[i][1], mc[i][2]);
  (void)orvl::Write_Record(u, "");
  (void)orvl::Write_Record(u, columns);
  (void)orvl::Write_Record(u, " " + std::string(92, '-'));
}

// The column order has to agree with the heading text that each caller gives to
// Matrix_And_Column_Lines: angles, value, deviation, reciprocal components, Cartesian components.
void Direction_Line(float theta, float phi, float value, float sigma, const Direction& d) {
  (void)orvl::Unit_Write(Micro_File_Unit, "(2F8.2,2F10.4,3F8.3,6X,3F9.5)", theta, phi, value, sigma, d.Hkl[0], d.Hkl[1],
                         d.Hkl[2], d.U[0], d.U[1], d.U[2]);
}

/// H, eta of the TCH combination and their variances from the deviations of the widths.
struct Combined {
  // Var_H and Var_Eta are squared deviations; the callers multiply them by squared derivatives and
  // take the root once at the end.
  float H = 0.0f, Eta = 0.0f, Var_H = 0.0f, Var_Eta = 0.0f;
};

Combined Combine(float hg, float hl, float s_hg, float s_hl) {
  Combined c;
  // Two vanishing widths return all zeros without calling the TCH routines. The size then falls
  // into the small-breadth case of GEN_SIZEF, and the strain becomes 0.
  if (std::fabs(hg) + std::fabs(hl) < 1.0e-6f) return c;
  TCH_FWHM_ETA(hg, hl, c.H, c.Eta);
  float dh_g = 0.0f, dh_l = 0.0f, de_g = 0.0f, de_l = 0.0f;
  TCH_DERIVATIVES(hg, hl, c.H, dh_g, dh_l, de_g, de_l);
  // First-order propagation with the two widths taken as independent. Derivatives 0.8 and 0.6 with
  // deviations 0.1 and 0.2 give 0.0064 + 0.0144 = 0.0208.
  c.Var_H = (dh_g * s_hg) * (dh_g * s_hg) + (dh_l * s_hl) * (dh_l * s_hl);
  c.Var_Eta = (de_g * s_hg) * (de_g * s_hg) + (de_l * s_hl) * (de_l * s_hl);
  return c;
}

/// The table scaled so that its largest value becomes 1/1.05 (when it is positive), then
/// its diagrams.
void Scale_And_Draw(const Model_Type& model, const Messages_Type& messages, Export_State_Type& export_state,
                    std::int32_t ph, Direction_Table_Type& t, float largest, const std::string& base,
                    const std::string& kind) {
  // Scaling keeps the surface inside the cube from -1 to 1 that the maps sample. With a largest
  // value of 210 the divisor is 220.5, so 210 becomes 0.952 and 105 becomes 0.476. A table whose
  // largest value is 0 is left alone, which avoids a division by zero.
  if (largest > 0.0f) {
    const float s = 1.05f * largest;
#pragma omp parallel for schedule(static)
    for (std::size_t i = 0; i < t.size(); ++i) t[i] /= s;
  }
  WRITE_DIAGRAM_MAPS(model, messages, export_state, ph, t, base, kind);
}

// Theta runs fastest, with 91 entries for each phi. The last entry, theta 90 and phi 360, is 90 +
// 91 * 360 = 32850, so a table needs 32851 elements. Filling and drawing must share this layout.
std::size_t Table_Index(int theta, int phi) { return static_cast<std::size_t>(theta) + 91u * static_cast<std::size_t>(phi); }

}  // namespace

// The Gaussian width is isotropic here and is computed once before the scan; direction enters
// through the Lorentzian width alone. Phase and pattern numbers out of range return before a file
// is opened.
void GEN_SIZEF(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
               const Codes_State_Type& codes, const Lsq_Work_Type& lsq, const Messages_Type& messages, Export_State_Type& export_state,
               std::int32_t phase, std::int32_t pattern, float size_limit) {
  const std::int32_t ph = phase, p = pattern;
  if (ph < 1 || ph > NPHT || p < 1 || p > NPATT) return;
  const std::string base = Size_Strain_File_Base(model, ph, true);
  if (!Open_Text(messages, export_state, base + ".siz")) return;
  const auto m = Metric_Form(model, ph, p);
  const orvl::Cell_Matrix mc = Cartesian_To_Reciprocal(model, ph);
  const Quantity ig = Quantity_Of(limits, model, codes, lsq, ph, Phase_Slot::GauSiz, p), y = Quantity_Of(limits, model, codes, lsq, ph, Phase_Slot::Y, p);
  // Dividing by the wavelength makes 1/beta a length in the unit of Lambda1.
  const float kappa = 0.0087266462f / model.Pattern_Data_Set(p).Items.Lambda1;
  const int u = Micro_File_Unit;
  (void)orvl::Write_Record(u, "  FILE containing size/correlation length (Angstroms) along any direction in space");
  (void)orvl::Write_Record(u, "  " + std::string(80, '-'));
  (void)orvl::Write_Record(u, "  ");
  Cell_Lines(model, ph);
  (void)orvl::Write_Record(u, " => Size parameters:  ");
  Isotropic_Line("        Isotropic   Gaussian size parameter: ", ig.Value, ig.Sigma);
  Isotropic_Line("        Isotropic Lorentzian size parameter: ", y.Value, y.Sigma);
  (void)orvl::Write_Record(u, "    Anisotropic size parameters  : ");
  const std::vector<float> sigma = Anisotropic_Lines(limits, model, codes, lsq, ph, p, Phase_Slot::LorSiz, 9);
  Matrix_And_Column_Lines(
      mc, "  Theta     Phi    Size       Sigma      h       k       l             Hc       Kc       Lc");
  // The Gaussian parameter is a squared width, and its absolute value keeps the root real when
  // refinement has driven it negative.
  const float hg = std::sqrt(std::fabs(ig.Value));
  // The deviation of a root is that of its argument divided by twice the root: 0.04 +/- 0.004
  // gives 0.2 +/- 0.01. The test avoids dividing by a zero width.
  const float s_hg = hg > 1.0e-9f ? ig.Sigma * 0.5f / hg : 0.0f;
  Direction_Table_Type& t = export_state.Size_Table;
  // last_f starts at 10 so that a negative broadening in the very first direction already has a
  // replacement.
  float largest = 0.0f, last_f = 10.0f;
  for (int it = 0; it <= 90; ++it)
    for (int ip = 0; ip <= 360; ++ip) {
      const float theta = static_cast<float>(it), phi = static_cast<float>(ip);
      const Direction d = Direction_Of(theta, phi, mc);
      Model_Derivs_Type der{};
      float f = 0.0f;
      SIZE_BROADENING(limits, model, reflections, p, 1, 1, d.Hkl[0], d.Hkl[1], d.Hkl[2], ph, f, 1.0f, m, &der);
      // A negative broadening takes the last non-negative one of the scan: 3, -1, 4 is used as 3,
      // 3, 4. The result thus depends on the scan order, and the two loops cannot be reordered or
      // run in parallel without changing it.
      if (f < 0.0f)
        f = last_f;
      else
        last_f = f;
      const float hl = y.Value + f;
      // The Lorentzian width is a sum, so its variance is that of Y plus one term per anisotropic
      // parameter; parameters with zero deviation drop out.
      float v = y.Sigma * y.Sigma;
      for (std::size_t i = 0; i < 9; ++i) v += (der[i] * sigma[i]) * (der[i] * sigma[i]);
      const Combined c = Combine(hg, hl, s_hg, std::sqrt(v));
      const float dd = Breadth_Denominator(c.Eta);
      // With Lambda1 1.54, H 0.1 and Eta 1, kappa is 0.0056667 and D is 0.31831, so beta is
      // 0.0017802 and the size about 562.
      const float beta = kappa * c.H / dd;
      // A breadth below 1e-5 would mean a size above 100000 or a division by zero, so it takes
      // this fixed large size with no deviation and goes on to the limit test.
      float size = 99999.0f, s_size = 0.0f;
      if (beta >= 1.0e-5f) {
        size = 1.0f / beta;
        // These are the magnitudes of the derivatives of size = D/(kappa H) with respect to H and
        // Eta; their signs do not matter because both are squared.
        const float a = dd / (kappa * c.H * c.H), b = Minus_dD_deta / (kappa * c.H);
        s_size = std::sqrt(c.Var_H * a * a + c.Var_Eta * b * b);
      }
      // A capped size gets the limit as its deviation too: with a limit of 5000, the fixed 99999
      // is listed as 5000 +/- 5000.
      if (size > size_limit) size = s_size = size_limit;
      Direction_Line(theta, phi, size, s_size, d);
      // The capped size is stored, so a direction with almost no broadening cannot shrink the rest
      // of the diagram to a point when the table is scaled.
      t[Table_Index(it, ip)] = size;
      largest = std::max(largest, size);
    }
  Close_Output_Unit(messages, u);
  Scale_And_Draw(model, messages, export_state, ph, t, largest, base, "size");
}

// Unlike in GEN_SIZEF, the anisotropic term feeds both widths, divided by the mixing parameter Xi,
// so both are recomputed for each direction.
void GEN_STRAINF(const Limits_Type& limits, Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                 const Messages_Type& messages,
                 Export_State_Type& export_state, std::int32_t phase, std::int32_t pattern) {
  const std::int32_t ph = phase, p = pattern;
  if (ph < 1 || ph > NPHT || p < 1 || p > NPATT) return;
  const std::string base = Size_Strain_File_Base(model, ph, false);
  if (!Open_Text(messages, export_state, base + ".str")) return;
  const auto m = Metric_Form(model, ph, p);
  const orvl::Cell_Matrix mc = Cartesian_To_Reciprocal(model, ph);
  const X_Unit uni = model.Pattern_Data_Set(p).Items.Uni;
  const Quantity z = Quantity_Of(limits, model, codes, lsq, ph, Phase_Slot::Strain_Lorentzian, p);
  Quantity ug, xl;
  // The factors c8 and c4 depend on the x unit. A unit that is neither two-theta nor time of
  // flight keeps both at 0, and the listed strains are then 0.
  float c8 = 0.0f, c4 = 0.0f;
  if (uni == X_Unit::Two_Theta) {
    ug = Quantity_Of(limits, model, codes, lsq, ph, Phase_Slot::U, p);
    xl = Quantity_Of(limits, model, codes, lsq, ph, Phase_Slot::X, p);
    c8 = 1.0f;
    c4 = 21.816616f;
  } else {
    if (uni == X_Unit::Time_Of_Flight) {
      ug = Quantity_Of(limits, model, codes, lsq, ph, Phase_Slot::V, p);  // the Gaussian strain coefficient of the time-of-flight profile
      c8 = 2.35482f;
      c4 = 1250.0f;
    }
    // The two Lorentzian strain coefficients of the time-of-flight profile.
    const Quantity l1 = Quantity_Of(limits, model, codes, lsq, ph, Phase_Slot::Vr, p), l2 = Quantity_Of(limits, model, codes, lsq, ph, Phase_Slot::Etar0, p);
    xl.Value = l1.Value + l2.Value;
    xl.Sigma = Refined(model, ph, Phase_Slot::Etar0, p) ? l2.Sigma : l1.Sigma;
  }
  const int u = Micro_File_Unit;
  (void)orvl::Write_Record(u, "  FILE containing strain along any direction in space");
  (void)orvl::Write_Record(u, "  " + std::string(51, '-'));
  (void)orvl::Write_Record(u, "  ");
  Cell_Lines(model, ph);
  (void)orvl::Write_Record(u, " => Strain parameters:  ");
  Isotropic_Line("        Isotropic   Gaussian strain: ", ug.Value, ug.Sigma);
  Isotropic_Line("        Isotropic Lorentzian strain: ", xl.Value, xl.Sigma);
  Isotropic_Line("    Anisotropic mixing parameter Xi: ", z.Value, z.Sigma);
  (void)orvl::Write_Record(u, "    Anisotropic strain parameters  : ");
  const std::vector<float> sigma = Anisotropic_Lines(limits, model, codes, lsq, ph, p, Phase_Slot::Str1, 15);
  Matrix_And_Column_Lines(
      mc, "  Theta     Phi    Strain      Sigma     h       k       l            Hc       Kc       Lc");
  // Xi = 1 puts the whole anisotropic width in the Lorentzian part and Xi = 0 in the Gaussian
  // part. With dst2 0.04 and Xi 0.3, the Lorentzian width gains 0.2 * 0.3 = 0.06 and the squared
  // Gaussian width 0.04 * 0.49 = 0.0196.
  const float zz = z.Value, w = 1.0f - zz;
  Direction_Table_Type& t = export_state.Strain_Table;
  float largest = 0.0f;
  for (int it = 0; it <= 90; ++it)
    for (int ip = 0; ip <= 360; ++ip) {
      const float theta = static_cast<float>(it), phi = static_cast<float>(ip);
      const Direction d = Direction_Of(theta, phi, mc);
      Model_Derivs_Type der{};
      float dst2 = 0.0f;
      STRAIN(limits, model, p, 1, d.Hkl[0], d.Hkl[1], d.Hkl[2], ph, dst2, 1.0f, m, &der);
      // STRAIN returns a squared width, so the root is taken before it joins the Lorentzian sum;
      // the absolute value keeps a negative result from giving NaN.
      const float hl = std::sqrt(std::fabs(dst2)) * zz + xl.Value;
      float var_dst = 0.0f;
      if (dst2 > 0.0f) {
        for (std::size_t i = 0; i < 15; ++i) var_dst += (der[i] * sigma[i]) * (der[i] * sigma[i]);
        // Turns the variance of dst2 into that of its root, var/(4 dst2): 0.0001 at dst2 0.04
        // becomes 0.000625. For dst2 of 0 or below the variance stays 0, which avoids the
        // division.
        var_dst *= 0.25f / dst2;
      }
      // Gaussian contributions add as squares, so Xi enters through w * w and the isotropic term
      // is added before the root.
      const float hg = std::sqrt(std::fabs(dst2 * w * w + ug.Value)) * c8;
      // The propagated deviation divides by hg, so a zero Gaussian width keeps a deviation of 0.
      float s_hg = 0.0f;
      if (hg > 0.0f)
        s_hg = std::sqrt(std::fabs((4.0f * dst2 * dst2 * z.Sigma * z.Sigma + var_dst * w * w) * w * w +
                                   ug.Sigma * ug.Sigma)) *
               (c8 / 2.0f) / hg;
      const float s_hl = std::sqrt(std::fabs(dst2 * z.Sigma * z.Sigma + xl.Sigma * xl.Sigma + var_dst * zz * zz));
      const Combined c = Combine(hg, hl, s_hg, s_hl);
      const float dd = Breadth_Denominator(c.Eta);
      const float strain = c4 * c.H / dd;
      // a and b are the derivatives of strain = c4 H / D with respect to H and Eta; b is positive
      // because D falls as Eta grows.
      const float a = c4 / dd, b = Minus_dD_deta * c4 * c.H / (dd * dd);
      const float s_strain = std::sqrt(a * a * c.Var_H + b * b * c.Var_Eta);
      Direction_Line(theta, phi, strain, s_strain, d);
      t[Table_Index(it, ip)] = strain;
      largest = std::max(largest, strain);
    }
  Close_Output_Unit(messages, u);
  Scale_And_Draw(model, messages, export_state, ph, t, largest, base, "strain");
}

// Expects a table already scaled to at most 1, since points beyond the cube are not sampled. The
// binary map is written first, and a failure there returns before the other two maps are started.
void WRITE_DIAGRAM_MAPS(const Model_Type& model, const Messages_Type& messages, Export_State_Type& export_state,
                        std::int32_t phase, const Direction_Table_Type& table, const std::string& base,
                        const std::string& kind) {
  orvl::Cell_Type cell;
  // The diagram is drawn in an artificial cubic cell with one dummy atom, not in the cell of the
  // phase, so the cube keeps equal axes whatever the lattice.
  orvl::Set_Cell_Metrics({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, cell, "A");
  orvl::Atom_Site_List_Type atoms;
  orvl::Allocate_Atom_List(1, atoms);
  atoms.Atoms[0].Label = "Fedum";
  atoms.Atoms[0].Chem_Symbol = "Fe";
  atoms.Atoms[0].Scat_Symbol = "Fe";
  // The padding matches the 80 characters written at the head of the binary map. A kind other than
  // "size" gets the strain title.
  const std::string title = orvl::Pad_Text(kind == "size" ? "Average-Size Diagram" : " Micro-Strain Diagram", 80);
  orvl::Grid_3D_Type<float> grid(Grid_N, Grid_N, Grid_N);
  for (int i = 0; i < Grid_N; ++i)
    for (int j = 0; j < Grid_N; ++j)
      for (int k = 0; k < Grid_N; ++k) {
        // Maps index 0 to -1, 30 to 0 and 60 to +1 on each axis.
        const orvl::Real_Vector_3 x = {-1.0f + static_cast<float>(i) * 2.0f / 60.0f,
                                       -1.0f + static_cast<float>(j) * 2.0f / 60.0f,
                                       -1.0f + static_cast<float>(k) * 2.0f / 60.0f};
        float r = 0.0f, th = 0.0f, ph = 0.0f;
        orvl::Cart_To_Spher(x, r, th, ph, "D");
        // The table stops at theta 90, so the lower half reads the upper one at the same phi:
        // theta 120 uses the entry for 60.
        if (th > 90.0f) th = 180.0f - th;
        // Brings negative angles into the 0 to 360 range of the table, so -90 becomes 270.
        if (ph < 0.0f) ph += 360.0f;
        const int it = std::clamp(static_cast<int>(std::lround(th)), 0, 90);
        const int ip = std::clamp(static_cast<int>(std::lround(ph)), 0, 360);
        // Points up to the surface get 20 and those outside 0, so a contour level between the two
        // draws the surface. For a table value of 0.952 along x, the point at 0.933 is filled and
        // the next, at 0.967, is empty. The grid counts from 1, hence the added ones.
        grid(i + 1, j + 1, k + 1) = r <= table[Table_Index(it, ip)] ? 20.0f : 0.0f;
      }
  const std::string bin = base + ".bin";
  orvl::Rewritten_File out_file(bin);
  std::ostream& out = out_file.Stream();
  // The stream is tested before the first byte is put into it.
  if (!out_file.Is_Open()) {
    export_state.Export_Error = true;
    export_state.Export_Error_Text = orvl::Message_Within(" => " + out_file.Error(), 150);
    WRITE_MESSAGE(messages, export_state.Export_Error_Text);
    return;
  }
  namespace bs = orvl::byte_stream;
  // The binary map has no field names: order, text lengths and number types are the format, so a
  // field moved, added or resized from here on shifts all that follows.
  bs::Put_Text(out, title, 80);
  bs::Put_Text(out, "04.06", 5);
  orvl::Write_Bin_Cell(cell, out);
  orvl::Write_Bin_SpaceGroup(model.Phase_Data_Set(phase).Space_Group, out);
  orvl::Write_Binary_Atom_List(atoms, out);
  for (int n = 0; n < 4; ++n) bs::Put_Text(out, "", 150);
  for (int n = 0; n < 10; ++n) bs::Put_Int32(out, 0);
  for (float v : {2.0f, 2.0f, 0.0f, 0.0f, 0.0f}) bs::Put_Float(out, v);
  bs::Put_Int32(out, 1);
  for (float v : {0.0f, 1.0f, 2.0f}) bs::Put_Float(out, v);
  bs::Put_Int32(out, 0);
  // These three counts announce the 61 * 61 * 61 = 226981 values written at the end and must agree
  // with those loops.
  for (int n = 0; n < 3; ++n) bs::Put_Int32(out, Grid_N);
  // The first two values are the two levels that the grid can hold, so they must follow a change
  // of the fill value 20.
  for (float v : {0.0f, 20.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}) bs::Put_Float(out, v);
  // 61 points over an edge of length 1 leave 60 steps.
  for (int n = 0; n < 3; ++n) bs::Put_Float(out, 1.0f / 60.0f);
  for (float v : {5.0f, 0.0f}) bs::Put_Float(out, v);
  // The last index varies fastest in the file.
  for (int i = 1; i <= Grid_N; ++i)
    for (int j = 1; j <= Grid_N; ++j)
      for (int k = 1; k <= Grid_N; ++k) bs::Put_Float(out, grid(i, j, k));
  // The result of closing is tested as well, so a failure reported at that stage also becomes an
  // export error.
  if (!out_file.Close()) {
    export_state.Export_Error = true;
    export_state.Export_Error_Text = orvl::Message_Within(" => " + out_file.Error(), 150);
    WRITE_MESSAGE(messages, export_state.Export_Error_Text);
    return;
  }
  // Both maps are attempted before either result is tested, so a failed VTK grid does not prevent
  // the grid map.
  const bool vts = orvl::Write_VTS_Grid(grid, cell, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, base);
  const bool map = orvl::Write_Grid_Map(grid, cell, orvl::Trim_Text(model.RUN_ITEMS.Title), base, "G");
  if (!vts || !map) {
    export_state.Export_Error = true;
    export_state.Export_Error_Text = orvl::Message_Within(orvl::Trim_Text(orvl::Visual_Export_Error_Text()), 150);
  }
}

}  // namespace ks
