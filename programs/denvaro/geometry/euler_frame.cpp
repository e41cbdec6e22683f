// euler_frame.cpp
// A new orthonormal frame u, v, w from the Euler angles Chi, Phi, Theta (the columns of
// Rz(Phi) Ry(Theta) Rz(Chi)), and the angles a direct and a reciprocal direction make with it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/denvaro/geometry/geometry_menu.hpp"

namespace dv {

using namespace orvl;

namespace {

// Leave covers both an empty answer and the end of the input; the menu below returns on it at
// once, so a typing error must not be reported this way.
enum class Read { Ok, Leave };

// Reads three components for the prompt until they read and are not all zero.
Read Ask_Components(Calculator_Type& calc, std::string_view prompt, std::array<double, 3>& v) {
  // A misread line or an all-zero triple waits for the user and asks again. The caller uses v only
  // after Ok, because a refused triple may still be in it.
  while (!calc.Input_Ended) {
    std::string line;
    if (!Ask(calc, prompt, 80, line) || line.empty()) return Read::Leave;
    if (!Line_Values(line, Fortran_Targets(std::span<double>(v)))) {
      Screen(" -> Error in the components ... retry!");
    } else if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0) {
      // The angles come from a division by the vector's length, so a zero direction would give
      // 0/0.
      Screen(" -> The direction [0 0 0] has no angles ... retry!");
    } else {
      return Read::Ok;
    }
    if (!Wait(calc)) return Read::Leave;
  }
  return Read::Leave;
}

std::string Components(const Cell_Vector& v) { return Fortran_Write("(3f10.5)", v[0], v[1], v[2]); }

// The heading shows h as typed, while the arithmetic uses hc, the same direction in Cartesian
// components. The frame vectors have unit length, so dividing the dot product by the length of hc
// alone gives the cosine.
std::vector<std::string> Angle_Lines(const std::array<Cell_Vector, 3>& frame, const Cell_Vector& h,
                                     const Cell_Vector& hc, bool reciprocal) {
  const float len = std::sqrt(hc[0] * hc[0] + hc[1] * hc[1] + hc[2] * hc[2]);
  std::vector<std::string> lines{" => The angles of the direction [" + Components(h) +
                                 (reciprocal ? "]* with vectors u,v & w are:" : "] with vectors u,v & w are:")};
  static constexpr std::string_view names[] = {"    Angle(u,h) =", "    Angle(v,h) =", "    Angle(w,h) ="};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& e = frame[k];
    // Rounding can push the quotient just past 1 or -1, where the arc cosine has no value; the
    // clamp turns such a case into 0 or 180 degrees.
    const float c = std::clamp((e[0] * hc[0] + e[1] * hc[1] + e[2] * hc[2]) / len, -1.0f, 1.0f);
    const float angle = Acos_Deg_sp(c);
    // The second number is 180 minus the angle, that is the angle with the reversed axis: 30 is
    // printed with 150.
    lines.push_back(std::string(names[k]) + Fortran_Write("(f10.5)", angle) + " Complementary:" +
                    Fortran_Write("(f10.5)", 180.0f - angle));
  }
  return lines;
}

}  // namespace

// One pass reads the three angles, shows the frame, then asks for one direct and one reciprocal
// direction. An empty answer to any of these prompts leaves the whole screen, not just the pass.
void Menu_Geom_Euler_Frame(Calculator_Type& calc) {
  const std::vector<std::string_view> heading{"           Enter Euler angles to get new Cartesian system u,v,w",
                                              "    Calculate the angles of u,v,w with a direct and a reciprocal directions",
                                              "    ======================================================================="};
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", heading[0], heading[1], heading[2], " ", " "});
    // The directions are carried to Cartesian components by the cell: without one there are none.
    if (Refuse_Without_Cell(calc)) return;
    std::string line;
    if (!Ask(calc, " => Enter the Angles Chi, Phi, Theta (<cr> for exit): ", 80, line) || line.empty()) return;
    std::array<double, 3> angles{};
    if (!Line_Values(line, Fortran_Targets(std::span<double>(angles)))) {
      Screen(" -> Error in the angles ... retry!");
      if (!Wait(calc)) return;
      continue;
    }
    // The heading reaches the log only after the angles have been read, so a misread line leaves
    // no trace there.
    Log(calc, {" ", heading[0], heading[1], heading[2], " "});
    const float chi = static_cast<float>(angles[0]), phi = static_cast<float>(angles[1]),
                theta = static_cast<float>(angles[2]);
    const float cc = Cos_Deg_sp(chi), sc = Sin_Deg_sp(chi), cp = Cos_Deg_sp(phi), sp = Sin_Deg_sp(phi),
                ct = Cos_Deg_sp(theta), st = Sin_Deg_sp(theta);
    // With Chi = Phi = 0 and Theta = 90 this gives u = (0, 0, -1), v = (0, 1, 0) and w = (1, 0,
    // 0). The three stay orthonormal only if the signs of all nine terms are kept together.
    const std::array<Cell_Vector, 3> frame{Cell_Vector{cp * ct * cc - sp * sc, sp * ct * cc + cp * sc, -st * cc},
                                           Cell_Vector{-cp * ct * sc - sp * cc, cp * cc - sp * ct * sc, st * sc},
                                           Cell_Vector{cp * st, sp * st, ct}};
    const std::vector<std::string> frame_lines{" => The unit vectors of the reference system <u,v,w>,",
                                               "    given in the Standard Cartesian system, are:",
                                               " => u =(" + Components(frame[0]) + ")", " => v =(" + Components(frame[1]) + ")",
                                               " => w =(" + Components(frame[2]) + ")"};
    for (const auto& l : frame_lines) Screen(l);
    for (const auto& l : frame_lines) Log(calc, l);
    for (const bool reciprocal : {false, true}) {
      std::array<double, 3> h{};
      if (Ask_Components(calc,
                         reciprocal ? " => Enter the components of a reciprocal space vector (<cr> for exit): "
                                    : " => Enter the components of a direct space vector (<cr> for exit): ",
                         h) == Read::Leave)
        return;
      const Cell_Vector hv{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
      // The frame is given in Cartesian components, so the direction must be converted through the
      // cell before any dot product; "R" or "D" tells which kind of components hv holds.
      std::vector<std::string> lines = Angle_Lines(frame, hv, Cart_Vector(reciprocal ? "R" : "D", hv, calc.Current_Cell), reciprocal);
      if (reciprocal) lines.push_back(" ");
      for (const auto& l : lines) Screen(l);
      for (const auto& l : lines) Log(calc, l);
    }
    if (!Wait(calc)) return;
  }
}

}  // namespace dv
