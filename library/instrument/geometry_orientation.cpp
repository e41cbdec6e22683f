// geometry_orientation.cpp
// Orientation matrices from two observed reflections (Busing-Levy), from two
// reflections of the equatorial plane or a reflection and a zone axis, and the
// cells and axes deduced from a UB matrix.
#include <cmath>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {
namespace {


// The scattering vector of a reflection of length dstar and Bragg angle theta
// measured in the equatorial plane at omega with chi = phi = 0.
Geometry_Vector Equatorial_Z1(float dstar, float theta, float omega) {
  Geometry_Matrix om;
  Phi_Matrix(omega, om);
  const Geometry_Vector z4{dstar * Cos_Deg_sp(theta), -dstar * Sin_Deg_sp(theta), 0.0f};
  return Multiply(Transposed(om), z4);
}

// Lengths, Bragg angles and mutual angle of two reflections; false when either
// lies beyond the Bragg limit of the wavelength (or has no length), since the
// arc sine would then stand at +-90 degrees and give a wrong orientation.
struct Reflection_Pair {
  float d1 = 0.0f, d2 = 0.0f, theta1 = 0.0f, theta2 = 0.0f, phi12 = 0.0f;
};
bool Pair_Geometry(float wave, const Cell_Type& cell, const Geometry_Vector& h1, const Geometry_Vector& h2,
                   Reflection_Pair& p, std::string& message) {
  p.d1 = std::sqrt(Dot(h1, Multiply(cell.GR, h1)));
  p.d2 = std::sqrt(Dot(h2, Multiply(cell.GR, h2)));
  for (const auto& [d, h] : {std::pair{p.d1, h1}, std::pair{p.d2, h2}}) {
    const float s = wave * d / 2.0f;
    if (!(s > 0.0f && s <= 1.0f)) {
      message = Fortran_Write("(a,3f8.3,a)", "The reflection: ", h[0], h[1], h[2],
                              " is beyond the Bragg limit, no UB-matrix can be calculated");
      return false;
    }
  }
  p.theta1 = Asin_Deg_sp(wave * p.d1 / 2.0f);
  p.theta2 = Asin_Deg_sp(wave * p.d2 / 2.0f);
  p.phi12 = Acos_Deg_sp(Dot(h1, Multiply(cell.GR, h2)) / (p.d1 * p.d2));
  return true;
}

// The metric G = M^T M of a UB matrix read as cell parameters.
std::array<float, 6> Cell_From_Metric(const Geometry_Matrix& g) {
  const float a = std::sqrt(g[0][0]), b = std::sqrt(g[1][1]), c = std::sqrt(g[2][2]);
  return {a, b, c, Acos_Deg_sp(g[1][2] / (b * c)), Acos_Deg_sp(g[2][0] / (c * a)), Acos_Deg_sp(g[0][1] / (a * b))};
}

// UB from the two reflections and their observed vectors; the caller's UB is
// replaced only on success.
void Store_UB(const Cell_Type& cell, const Geometry_Vector& h1, const Geometry_Vector& h2, const Geometry_Vector& z1,
              const Geometry_Vector& z2, Geometry_Matrix& ub, bool& ok, std::string& message) {
  Geometry_Matrix result;
  int32_t ierr = 0;
  Get_UB_From_Two_Frames(cell.BL_M, h1, h2, z1, z2, result, ierr);
  if (ierr != 0) {
    ok = false;
    message = "Error in the calculation of UB-matrix ";
    return;
  }
  ub = result;
}

}  // namespace

void Orthonormal_Frame(Geometry_Vector& p, Geometry_Vector& q, Geometry_Matrix& t, int32_t& ierr) {
  Normalize_Vector(p, ierr);
  if (ierr != 0) return;
  Geometry_Vector t3 = Cross(p, q);
  Normalize_Vector(t3, ierr);
  if (ierr != 0) return;
  Geometry_Vector t2 = Cross(t3, p);
  Normalize_Vector(t2, ierr);
  if (ierr != 0) {
    q = t2;
    return;
  }
  q = t2;
  for (int i = 0; i < 3; ++i) t[i] = {p[i], t2[i], t3[i]};
}

void Get_UB_From_Two_Frames(const Geometry_Matrix& b, const Geometry_Vector& h1, const Geometry_Vector& h2,
                            const Geometry_Vector& z1a, const Geometry_Vector& z1b, Geometry_Matrix& ub,
                            int32_t& ierr) {
  Geometry_Vector c1 = Multiply(b, h1), c2 = Multiply(b, h2);
  Geometry_Matrix tc{}, to{};
  Orthonormal_Frame(c1, c2, tc, ierr);
  if (ierr == 0) {
    Geometry_Vector o1 = z1a, o2 = z1b;
    Orthonormal_Frame(o1, o2, to, ierr);
  }
  if (ierr != 0) {
    ub = {};
    return;
  }
  ub = Multiply(Multiply(to, Transposed(tc)), b);
}

void Get_UB_From_Two_Reflections(float wave, const Cell_Type& cell, const Geometry_Vector& h1,
                                 const Geometry_Vector& h2, float omega, Geometry_Matrix& ub, bool& ok,
                                 std::string& message) {
  ok = true;
  message = " ";
  if (Real_Vectors_Collinear(h1, h2, 3)) {
    ok = false;
    message = "The two provided reflections are co-linear, no UB-matrix can be calculated";
    return;
  }
  Reflection_Pair p;
  if (!Pair_Geometry(wave, cell, h1, h2, p, message)) {
    ok = false;
    return;
  }
  const Geometry_Vector z2 = Equatorial_Z1(p.d2, p.theta2, omega);
  const Geometry_Vector z1 = Equatorial_Z1(p.d1, p.theta1, omega + p.phi12 + p.theta1 - p.theta2);
  Store_UB(cell, h1, h2, z1, z2, ub, ok, message);
}

void Get_UB_From_Reflection_Zone(float wave, const Cell_Type& cell, Zone_Axis_Type& zone, const Geometry_Vector& h,
                                 float omega, Geometry_Matrix& ub, bool& ok, std::string& message) {
  ok = true;
  message = " ";
  const Cell_Int_Vector& uvw = zone.Zone_Axis;
  const Geometry_Vector axis{static_cast<float>(uvw[0]), static_cast<float>(uvw[1]), static_cast<float>(uvw[2])};
  if (std::fabs(Dot(axis, h)) > 0.01f) {
    ok = false;
    message = Fortran_Write("(a,3f8.3,a,3f8.3)", "The given reflection: ", h[0], h[1], h[2], " is not perpendicular to: ",
                            axis[0], axis[1], axis[2]);
    return;
  }
  bool found = false;
  Zone_Plane_Basis(1.0f, uvw, cell, zone, found);
  if (!found) {
    ok = false;
    message = "Error in the calculation of reflection plane ";
    return;
  }
  const auto as_real = [](const Cell_Int_Vector& v) {
    return Geometry_Vector{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  };
  Geometry_Vector h2 = as_real(zone.Basis_1);
  if (Real_Vectors_Collinear(h2, h, 3)) h2 = as_real(zone.Basis_2);
  Reflection_Pair p;
  if (!Pair_Geometry(wave, cell, h, h2, p, message)) {
    ok = false;
    return;
  }
  const Geometry_Vector z1 = Equatorial_Z1(p.d1, p.theta1, omega);
  const Geometry_Vector z2 = Equatorial_Z1(p.d2, p.theta2, omega + p.phi12 - p.theta1 + p.theta2);
  Store_UB(cell, h, h2, z1, z2, ub, ok, message);
}

void Write_UB_Matrix_Params(const Geometry_Matrix& ub, std::optional<int32_t> unit, std::array<float, 6>* direct_cell,
                            std::array<float, 6>* reciprocal_cell) {
  const Geometry_Matrix gr = Multiply(Transposed(ub), ub);
  const std::array<float, 6> rcell = Cell_From_Metric(gr);
  const std::array<float, 6> dcell = Cell_From_Metric(Invert_3x3_Cofactor(gr));
  if (direct_cell) *direct_cell = dcell;
  if (reciprocal_cell) *reciprocal_cell = rcell;
  if (!unit) return;
  const int32_t u = *unit;
  // Adding zero turns the negative zeros of the cofactors into plain zeros.
  Geometry_Matrix inv = Invert_3x3_Cofactor(ub);
  for (auto& row : inv)
    for (float& x : row) x += 0.0f;
  Write_Record(u, "");
  Write_Record(u, " => Parameters deduced from the UB matrix ");
  Unit_Write(u, "(a,3f12.5,4x,3f9.4)", " => Direct     cell dimensions: ", dcell[0], dcell[1], dcell[2], dcell[3],
             dcell[4], dcell[5]);
  Unit_Write(u, "(a,3f12.8,4x,3f9.4)", " => Reciprocal cell dimensions: ", rcell[0], rcell[1], rcell[2], rcell[3],
             rcell[4], rcell[5]);
  Write_Record(u, "");
  Write_Record(u, " =>               UB-Matrix                                          Inverse of UB-Matrix ");
  Write_Record(u, "           A*            B*            C*                 X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)");
  static constexpr const char* Lab[3] = {"  X", "  Y", "  Z"};
  static constexpr const char* Hkl[3] = {"          H", "          K", "          L"};
  for (int i = 0; i < 3; ++i)
    Unit_Write(u, "(a,3f14.8,a,3f14.8)", Lab[i], ub[i][0], ub[i][1], ub[i][2], Hkl[i], inv[i][0], inv[i][1],
               inv[i][2]);
  // Angle between reciprocal axis j and laboratory axis i; a cosine above 1
  // is reported and its angle shown as 0.
  std::array<std::array<float, 3>, 3> angle{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float x = ub[i][j] / rcell[j];
      if (x > 1.0f)
        Unit_Write(u, "(a,3e12.4)", " Error x >1.0! Values of x,ub,acal: ", x, ub[i][j], dcell[i]);
      else
        angle[i][j] = Acos_Deg_sp(x);
    }
  Write_Record(u, "");
  Write_Record(u, "    With all diffractometer angles set to 0, the angles between the ");
  Write_Record(u, "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...");
  static constexpr const char* Rows[3] = {"    (A*-X  B*-X  C*-X)  (", "    (A*-Y  B*-Y  C*-Y)  (",
                                          "    (A*-Z  B*-Z  C*-Z)  ("};
  for (int i = 0; i < 3; ++i) Unit_Write(u, "(a,3f12.4,a)", Rows[i], angle[i][0], angle[i][1], angle[i][2], ")");
}

}  // namespace orvl
