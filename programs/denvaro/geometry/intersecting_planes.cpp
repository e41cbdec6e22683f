// intersecting_planes.cpp
// The lattice planes that meet a given plane along a given zone axis at an angle within a range.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/denvaro/geometry/geometry_menu.hpp"

namespace dv {

using namespace orvl;

namespace {

constexpr std::string_view Title = "    List of planes intersecting a given one at a particular Zone Axis";
constexpr std::string_view Subtitle = "   Forming an angle with the given plane within the interval [ang1,ang2]";
constexpr std::string_view Rule = "    =================================================================";

// The most (h k l) one search examines: a smaller dmin would keep the screen busy for hours.
constexpr double Max_Search_Box = 2.0e7;

float Length(const Cell_Vector& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Cell_Vector Reciprocal_Cartesian(const Cell_Int_Vector& h, const Cell_Type& cell) {
  return Cart_Vector("R", {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])}, cell);
}

// nint(length / dmin + 1), halves away from zero; a bound too large to search stays a large number.
int64_t Search_Bound(float length, float dmin) {
  const float x = length / dmin + 1.0f;
  return x < 1.0e6f ? std::llround(static_cast<double>(x)) : 1000000;
}

struct Request {
  Cell_Int_Vector Plane{}, Axis{};
  float Ang1 = 0.0f, Ang2 = 0.0f, Dmin = 0.0f;
};

Indices_Answer Ask_Request(Calculator_Type& calc, Request& r) {
  Indices_Answer got = Ask_Nonzero_Indices(calc, " => Enter the (hkl) indices of the     Plane (<cr> for exit): ",
                                           r.Plane, " -> The plane (0 0 0) does not exist ... retry!");
  if (got != Indices_Answer::Read) return got;
  got = Ask_Nonzero_Indices(calc, " => Enter the [uvw] indices of the Zone Axis (<cr> for exit): ", r.Axis,
                            " -> The zone axis [0 0 0] is no direction ... retry!");
  if (got != Indices_Answer::Read) return got;
  std::string line;
  if (!Ask(calc, " => Enter the angular range to consider (<cr> for exit): ", 80, line) || line.empty())
    return Indices_Answer::Leave;
  if (!Line_Values(line, Fortran_Targets(r.Ang1, r.Ang2))) {
    Screen(" -> Error in ang1-ang2 ... retry!");
    return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
  }
  return Ask_Positive_Limit(calc, " => Enter the minimum d-spacing of planes (<cr> for exit): ", "dmin",
                            " -> Error in dmin ... retry!", r.Dmin);
}

// Lists, on the screen and in the log, the planes of the search box that fit.
void List_Planes(Calculator_Type& calc, const Request& r, int64_t nb, int64_t nc) {
  const Cell_Vector p0 = Reciprocal_Cartesian(r.Plane, calc.Current_Cell);
  const float l0 = Length(p0);
  int32_t count = 0;
  for (int64_t h = 0; h <= nb; ++h)
    for (int64_t k = nb; k >= -nb; --k)
      for (int64_t l = nc; l >= -nc; --l) {
        const Cell_Int_Vector hkl{static_cast<int32_t>(h), static_cast<int32_t>(k), static_cast<int32_t>(l)};
        if (hkl == Cell_Int_Vector{} || !Is_Coprime_Vector(hkl)) continue;
        const Cell_Int_Vector z = Cross_ProductI(r.Plane, hkl);
        // A plane parallel to the given one meets it along no axis.
        if (z == Cell_Int_Vector{} || !Int_Vectors_Collinear(z, r.Axis, 3)) continue;
        const Cell_Vector p = Reciprocal_Cartesian(hkl, calc.Current_Cell);
        const float c = std::clamp((p0[0] * p[0] + p0[1] * p[1] + p0[2] * p[2]) / l0 / Length(p), -1.0f, 1.0f);
        const float angle = 180.0f - Acos_Deg_sp(c);
        if (!(r.Ang1 <= angle && angle <= r.Ang2)) continue;
        ++count;
        Screen_And_Log(calc, "    #" + Fortran_Write("(i5)", count) + "  (hkl):" + Indices_Text(hkl, "(3i4)") +
                                 "  Angle:" + Fortran_Write("(f9.3)", angle) + " degrees");
      }
}

}  // namespace

void Menu_Geom_Intersecting_Planes(Calculator_Type& calc) {
  // The angles and the search box come from the cell: without one there is nothing to search.
  Cell_Screen_Passes(
      calc, {" ", "                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", Title, Subtitle, Rule, " ", " "}, [&calc] {
        Request r;
        if (const Indices_Answer got = Ask_Request(calc, r); got != Indices_Answer::Read) return got;
        const int64_t nb = Search_Bound(calc.Current_Cell.Cell_Len[1], r.Dmin);
        const int64_t nc = Search_Bound(calc.Current_Cell.Cell_Len[2], r.Dmin);
        if (static_cast<double>(nb + 1) * static_cast<double>(2 * nb + 1) * static_cast<double>(2 * nc + 1) >
            Max_Search_Box) {
          Screen(" -> dmin is too small for the search of planes ... retry!");
        } else {
          const std::string heading = " => List of planes intersecting (" + Indices_Text(r.Plane, "(3i3)") +
                                      ") at the zone axis: [" + Indices_Text(r.Axis, "(3i3)") + "]";
          Log(calc, {" ", Title, Subtitle, Rule, " ", " ", heading});
          Screen({" ", heading});
          List_Planes(calc, r, nb, nc);
          Screen(" ");
        }
        return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
      });
}

}  // namespace dv
