// twin.cpp
// Twin laws: the listing and the domain matrices of the twin block, the indices of a
// reflection in every domain, the bisecting angles of a reciprocal vector, and the
// twin-law form of the .int file with its domain-rejected reflections.
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorvane/sorvane.hpp"

namespace sorvane {

namespace {

/// The explanation of each twin type and the width its lines are padded to.
struct Type_Text {
  // Counts the nine-space indent that Setup_Twin_Law puts before each line, not just the text
  // itself.
  std::size_t Width;
  std::vector<std::string> Lines;
};

// Indexed by the twin type minus one, so the order of the entries must follow types 1 to 4.
const Type_Text Type_Texts[4] = {
    {70,
     {"The domains contributing to an observation have indices",
      "obtained from the input (h,k,l) by multiplying the vector",
      "(hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}",
      "The domains contributing to each observation are those that",
      "give integer indices (hkl)n after applying the matrix P.", "The new indices are (hkl)n."}},
    {71,
     {"The input indices are given w.r.t. the super-lattice. It is",
      "supposed that a sub-lattice exist and the orientation of the",
      "superlattice could have different orientational domains.",
      "Each domain is entered as a matrix relating the superlattice", "direct cell to the parent sub-lattice."}},
    {75,
     {"The input indices correspond to the first domain. The orientation",
      "of the first domain with respect to a cartesian frame is given",
      "by the user as well as for the other domains.",
      "Each domain is given by the orientation in the Cartesian frame",
      "of each cell parameter a, b, c. Only the direction is needed."}},
    {81,
     {"The input indices correspond to the first domain. The orientation",
      "of the n-domain (n/=1) is obtained by a rotation matrix for which",
      "only the direction in the Busing-Levy cartesian frame attached to the",
      "crystal and the value of the angle are given. The program calculates",
      "the Cartesian vectors  z1(n)= U R(n) B h for h indices corresponding to",
      "all equivalent reflections plus those that have a close value of",
      "d-spacing. If |z1(n)-z1(1)| < delta the corresponding indices may", "contribute to the total intensity."}}};

Mat3 Identity() { return {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}}; }

Mat3 Transpose(const Mat3& m) {
  Mat3 t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
  return t;
}

void Matrix_Rows(Sorvane_Run_Type& run, const Mat3& m) {
  for (int i = 0; i < 3; ++i) Out_Line(run, orvl::Fortran_Write("(19x,3f10.5)", m[i]));
}

// Prints each domain matrix beside its inverse and keeps the inverse in Domain_Inverse, which
// Twin_Domain_Indices uses to bring rounded indices back to the first domain. It therefore has to
// run after the matrices have reached their final form.
void Final_Matrices(Sorvane_Run_Type& run) {
  Twin_Block_Type& tb = run.Twin_Block;
  Out_Line(run, " => Final direct and inverse matrices acting on (hkl): ");
  for (int32_t n = 0; n < tb.N_Domains; ++n) {
    tb.Domain_Inverse[n] = orvl::Invert_3x3_Cofactor(tb.Domain_Matrix[n]);
    Out_Line(run, orvl::Fortran_Write("(a,i3)", " => Matrices for domain Number: ", n + 1));
    for (int i = 0; i < 3; ++i)
      Out_Line(run, orvl::Fortran_Write("(9x,3f10.5,5x,3f10.5)", tb.Domain_Matrix[n][i], tb.Domain_Inverse[n][i]));
  }
}

}  // namespace

// Lists the block as it was entered, then converts Domain_Matrix in place into matrices that act
// on (hkl), and finally has them inverted. An incomplete block or a type outside 1 to 4 leaves
// everything untouched. Call it once for each block read: UB is also replaced by its product with
// Transformation, so a second call would apply that transformation again.
void Setup_Twin_Law(Sorvane_Run_Type& run) {
  Twin_Block_Type& tb = run.Twin_Block;
  if (!tb.Complete || tb.Type < 1 || tb.Type > 4) return;
  Out_Line(run, "");
  Out_Line(run, "    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS");
  Out_Line(run, "    ------------------------------------------");
  Out_Line(run, "");
  Out_Line(run, " => Name of the twin-law: " + orvl::Trim_Text(tb.Name));
  Out_Line(run, " => Type of the twin-law:  TWIN_typ=" + std::to_string(tb.Type) + " ");
  const Type_Text& text = Type_Texts[tb.Type - 1];
  for (std::size_t i = 0; i < text.Lines.size(); ++i) {
    // The last line of type 3 is one column wider than the lines before it: 76 instead of 75.
    const std::size_t width = tb.Type == 3 && i + 1 == text.Lines.size() ? 76 : text.Width;
    Out_Line(run, orvl::Pad_Text("         " + text.Lines[i], width));
  }
  if (tb.Type == 4) Out_Line(run, std::string(10, ' '));
  orvl::Set_Eps_Math3D(0.001f);
  Out_Line(run, orvl::Fortran_Write("(a,f6.3)", " => Epsilon for real/integer comparisons set to: ", 0.001f));
  Out_Line(run, orvl::Fortran_Write("(a,i3)", " => Number of matrices describing the twin-law: ", tb.N_Domains));
  if (tb.Type == 4) {
    // Starts at the second domain because the first is the reference: its axis, angle and rotation
    // aren't used, and case 4 below gives it the identity.
    for (int32_t n = 1; n < tb.N_Domains; ++n) {
      Out_Line(run, "");
      Out_Line(run, orvl::Fortran_Write("(a,i3)", " => Input axis and angle for domain Number: ", n + 1));
      Out_Line(run, orvl::Fortran_Write("(a,3f10.5,a,f10.5)", "            [uvw]=[", tb.Axis[n], "]   ang=",
                                        tb.Angle[n]));
      Out_Line(run, "    Rotation matrix: ");
      Matrix_Rows(run, tb.Rotation[n]);
    }
  } else {
    for (int32_t n = 0; n < tb.N_Domains; ++n) {
      Out_Line(run, orvl::Fortran_Write("(a,i3)", " => Input matrix for domain Number: ", n + 1));
      Matrix_Rows(run, tb.Domain_Matrix[n]);
    }
  }
  if (tb.Ub_Given) {
    Out_Line(run, "");
    Out_Line(run, "");
    Out_Line(run, " => Input UB-Matrix:   ");
    Matrix_Rows(run, tb.UB);
    if (tb.Trf_Given) {
      Out_Line(run, " => Transformation Matrix:   ");
      Matrix_Rows(run, tb.Transformation);
      tb.UB = orvl::Multiply(tb.UB, tb.Transformation);
      Out_Line(run, " => Transformed UB-Matrix:   ");
      Matrix_Rows(run, tb.UB);
    }
    // Inverted only after the optional transformation, so that the inverse belongs to the same
    // matrix that the angle calculation uses later.
    tb.UB_Inverse = orvl::Invert_3x3_Cofactor(tb.UB);
    Out_Line(run, " => Inverse of UB-Matrix:   ");
    Matrix_Rows(run, tb.UB_Inverse);
  }
  const Run_Settings_Type& s = run.Settings;
  switch (tb.Type) {
    // These matrices already act on (hkl) as entered.
    case 1: break;
    case 2: {
      // Taken before the loop because the loop overwrites Domain_Matrix[0] too. If M(n) takes
      // sub-lattice indices to those of domain n, then h(n) = M(n) M(1)^-1 h, and the first domain
      // ends as the identity to rounding. Example: with M(1) = diag(2,1,1) and M(2) having rows
      // (0,1,0), (2,0,0), (0,0,1), the product swaps h and k, so (2,1,0) becomes (1,2,0).
      const Mat3 first_inverse = orvl::Invert_3x3_Cofactor(tb.Domain_Matrix[0]);
      for (int32_t n = tb.N_Domains - 1; n >= 0; --n)
        tb.Domain_Matrix[n] = orvl::Multiply(tb.Domain_Matrix[n], first_inverse);
      break;
    }
    case 3: {
      if (!s.Cell_Given) {
        Screen_Line(run, " => Message Error: ");
        Screen_Line(run, " => Error: fow TWIN_typ=3, cell must be given!");
        return;
      }
      std::array<Mat3, Max_Domains> a{};
      for (int32_t n = 0; n < tb.N_Domains; ++n)
        for (int i = 0; i < 3; ++i) {
          // Only the direction of each entered row counts: it is scaled to the length of its cell
          // parameter. Row (1,1,0) with a length of 10 becomes (7.071,7.071,0). A null row stays
          // null instead of being divided by zero.
          const float length = orvl::Norm(tb.Domain_Matrix[n][i]);
          for (int j = 0; j < 3; ++j)
            a[n][i][j] = length > 0.0f ? tb.Domain_Matrix[n][i][j] / length * s.Cell.Cell_Len[i] : 0.0f;
        }
      // Depends on the first domain and the cell alone, so it is formed once and shared by every
      // domain. It ties the result to the input indices, which refer to domain 1.
      const Mat3 tail = orvl::Multiply(Transpose(a[0]), s.Cell.GR);
      for (int32_t n = 0; n < tb.N_Domains; ++n)
        tb.Domain_Matrix[n] =
            orvl::Multiply(orvl::Multiply(s.Cell.GD, Transpose(orvl::Invert_3x3_Cofactor(a[n]))), tail);
      break;
    }
    case 4: {
      // Domain n contributes with indices h_n when its rotated reciprocal vector U R(n) B h_n
      // meets the observed U B h: h_n = B^-1 R(n)^T B h, R(n) being orthogonal.
      if (!s.Cell_Given) {
        Screen_Line(run, " => Message Error: ");
        throw Sorvane_Error(" => Error: for TWIN_typ=4, cell must be given!");
      }
      const Mat3& b = s.Cell.BL_M;
      const Mat3& b_inverse = s.Cell.BL_Minv;
      // For a 180 degree rotation about z and a cubic cell, the product below is diag(-1,-1,1), so
      // (1,2,3) becomes (-1,-2,3) in that domain.
      tb.Domain_Matrix[0] = Identity();
      for (int32_t n = 1; n < tb.N_Domains; ++n)
        tb.Domain_Matrix[n] = orvl::Multiply(orvl::Multiply(b_inverse, Transpose(tb.Rotation[n])), b);
      break;
    }
  }
  Final_Matrices(run);
}

// Returns 2theta, theta, chi and phi in degrees, in that order, for h placed in the bisecting
// position. The length r of the vector gives sin(theta) = lambda r / 2: lambda = 1 and r = 1 give
// theta = 30 and 2theta = 60. Four zeros stand for "no angles", either for a null vector,
// silently, or for one out of reach, with a message.
std::array<float, 4> Bisecting_Angles_From_UB(Sorvane_Run_Type& run, const Mat3& ub, const Vec3& h, float lambda) {
  Vec3 z = orvl::Multiply(ub, h);
  const float r = orvl::Norm(z);
  // Must come before the division by r that normalises z.
  if (r < 0.00001f) return {0.0f, 0.0f, 0.0f, 0.0f};
  for (float& c : z) c /= r;
  const float s = lambda * r / 2.0f;
  // A sine above 1 has no Bragg angle, so this test has to precede the arcsine.
  if (s > 1.0f) {
    Screen_Line(run, " => Message Error: ");
    Screen_Line(run, " => Reciprocal vector outside resolution sphere!");
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  const float theta = orvl::Asin_Deg_sp(s);
  float phi = 0.0f, chi = 0.0f;
  orvl::Polar_Angle_sp(z[1], z[0], phi, true);
  orvl::Polar_Angle_sp(z[2], std::sqrt(z[0] * z[0] + z[1] * z[1]), chi, true);
  // Brings phi into -180 to 180: 270 becomes -90.
  if (phi > 180.0f) phi -= 360.0f;
  if (phi < -180.0f) phi += 360.0f;
  if (chi > 180.0f) chi -= 360.0f;
  if (chi < -180.0f) chi += 360.0f;
  // Moves the lowest part of the chi range to the top, so -170 becomes 190 and chi ends between
  // -160 and 200. Twin_Domain_Indices takes plain differences of angles, so the measured ones must
  // follow the same ranges.
  if (chi >= -180.0f && chi < -160.0f) chi += 360.0f;
  return {2.0f * theta, theta, chi, phi};
}

// Fills the indices of h in each domain and a code: 1 when the domain contributes, 0 when it
// doesn't, -1 when the space group forbids the reflection. Setup_Twin_Law must have run first, and
// the angles must come in the order that Bisecting_Angles_From_UB returns, since they are compared
// one by one.
void Twin_Domain_Indices(Sorvane_Run_Type& run, const Vec3& h, const std::array<float, 4>& angles,
                         Domain_Indices_Type& result) {
  const Twin_Block_Type& tb = run.Twin_Block;
  // The caller reuses one result for all groups, and the branch for types 2 to 4 writes no code
  // for a domain that fails, so old codes have to be cleared here.
  result = Domain_Indices_Type{};
  const int32_t n_domains = std::min(tb.N_Domains, Max_Domains);
  // The first domain is tested like the others. With P = diag(0.5,1,1), (2,1,0) gives (1,1,0) and
  // contributes, while (3,1,0) gives (1.5,1,0) and doesn't.
  if (tb.Type == 1) {
    for (int32_t n = 0; n < n_domains; ++n) {
      result.H[n] = orvl::Multiply(tb.Domain_Matrix[n], h);
      result.Code[n] = Is_Integral(result.H[n]) ? 1 : 0;
    }
  } else if (n_domains > 0) {
    // The input indices are those of the first domain in types 2 to 4, so it is accepted without a
    // test.
    result.H[0] = h;
    result.Code[0] = 1;
    for (int32_t n = n_domains - 1; n >= 1; --n) {
      result.H[n] = orvl::Multiply(tb.Domain_Matrix[n], h);
      if (Is_Integral(result.H[n])) {
        result.Code[n] = 1;
      } else if (tb.Ub_Given) {
        const Vec3& hn = result.H[n];
        // Second chance for indices that are not integral: (1.02,2,-0.98) is rounded to (1,2,-1),
        // taken back to the first domain and turned into angles. The domain contributes if all
        // four lie within 0.5 degrees of the measured ones. H keeps the unrounded values.
        const Vec3 nearest{std::round(hn[0]), std::round(hn[1]), std::round(hn[2])};
        const Vec3 back = orvl::Multiply(tb.Domain_Inverse[n], nearest);
        const auto calc = Bisecting_Angles_From_UB(run, tb.UB, back, tb.Lambda);
        bool close = true;
        for (int i = 0; i < 4; ++i) close = close && std::fabs(angles[i] - calc[i]) < 0.5f;
        if (close) result.Code[n] = 1;
      }
    }
  }
  if (!tb.Spg_Given) return;
  for (int32_t n = 0; n < n_domains; ++n)
    if (orvl::Is_HklR_Absent(result.H[n], run.SpG_Dom)) result.Code[n] = -1;
}

// Each group goes either to the .int file, with one line per contributing domain, or to the
// rejected list when no domain has code 1. The first reflection of the group supplies the indices
// and angles for the whole group.
void Write_Twin_Intensities(Sorvane_Run_Type& run) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  const Twin_Block_Type& tb = run.Twin_Block;
  const int32_t layout = run.Settings.Hkl_T;
  if (layout != 7) {
    Int_Line(run, orvl::Pad_Text(run.Settings.Title, Title_Length));
    Int_Line(run, layout == 8 ? "(3i4,2f10.6,i5,f8.5,3f8.2,a)" : "(3i4,2F14.4,i5,4f8.2)");
    Int_Line(run, orvl::Fortran_Write("(f9.5,a)", run.Settings.Wave, "   0   1"));
  }
  Screen_Line(run, "");
  Screen_Line(run, " => Indices have been transformed according to TWIN commands ");
  Out_Line(run, "");
  Out_Line(run, " => Indices have been transformed according to TWIN commands ");
  // Also controls the heading of the rejected list, which is written while this count is still
  // zero.
  run.N_Domain_Rejected = 0;
  run.Domain_Rejected_Sum = 0.0;
  const int32_t n_domains = std::min(tb.N_Domains, Max_Domains);
  Domain_Indices_Type dom;
  for (const Group_Type& g : run.Group_List) {
    // Ini counts from 1, the stored arrays from 0.
    const int32_t f = g.Ini - 1;
    Twin_Domain_Indices(run, st.Hr[f], st.Ang[f], dom);
    int32_t first = -1;
    for (int32_t n = 0; n < n_domains && first < 0; ++n)
      if (dom.Code[n] == 1) first = n;
    // The other contributing domains are written first, from the highest down, with intensity -1
    // and sigma 0; the lowest one follows with the measured values. Codes 1,0,1,1 give lines for
    // domains 4, 3 and then 1.
    for (int32_t n = n_domains - 1; n > first; --n)
      if (dom.Code[n] == 1)
        Int_Line(run, orvl::Fortran_Write("(3i4,2f14.4,i5)", Nearest_Indices(dom.H[n]), -1.0f, 0.0f, n + 1));
    if (first >= 0) {
      Int_Line(run, orvl::Fortran_Write("(3i4,2f14.4,i5,4f8.2,a)", Nearest_Indices(dom.H[first]), g.Inten, g.Sig, first + 1,
                                        st.Ang[f], std::string(Dubious_Text[g.Dubious])));
      continue;
    }
    if (run.N_Domain_Rejected == 0) {
      Rej_Line(run, "");
      Rej_Line(run, " => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:");
      Rej_Line(run, "");
    }
    // The {10, 2} matches the f10.2 fields of the line written below; change them together.
    Check_Output_Field(run, "intensity", g.Inten, {10, 2}, f);
    Check_Output_Field(run, "sigma", g.Sig, {10, 2}, f);
    ++run.N_Domain_Rejected;
    run.Domain_Rejected_Sum += g.Inten;
    Rej_Line(run, "");
    Rej_Line(run, orvl::Fortran_Write("(a,3f6.2,2f10.2,a)", " => Reflection:", st.Hr[f], g.Inten, g.Sig,
                                      " has been rejected for the present TWIN LAW"));
    for (int32_t n = 0; n < n_domains; ++n) {
      std::string line = orvl::Fortran_Write("(a,i3,a,3f6.2)", "                Domain:", n + 1, "    -> ", dom.H[n]);
      // No domain of a rejected reflection has code 1, so a code other than 0 can only be -1 here.
      if (dom.Code[n] != 0) line += " Forbidden in " + orvl::Trim_Text(tb.Domain_Group);
      Rej_Line(run, line);
    }
  }
}

}  // namespace sorvane
