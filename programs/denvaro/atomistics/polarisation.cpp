// polarisation.cpp
// The ionic dipole moment and polarisation of the current structure. Every atom is a point
// charge; the cell is symmetrized by expanding each atom to its orbit in the conventional
// cell and by adding, for an image on a face, an edge or a corner, its copies on the
// opposite faces with the charge shared among them. The dipole is the total positive
// charge times the vector between the centres of the positive and the negative sites.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/denvaro/atomistics/atomistics_menu.hpp"

namespace dv {

using namespace orvl;

namespace {

// Polarisation does the work of both menu entries. Once a structure with charges is there, it
// takes the orbit of each atom from Site_Orbit, lets Symmetrized_Points add the boundary copies,
// and sums the positions of positive and negative sites apart. After the last atom the sums become
// two centres; their difference times Total_Positive_Charge, which the reading screen has set,
// becomes a Cartesian dipole, a polarisation and its angles with the cell axes. The result lines
// go to the screen and, when it is open, to the log.
constexpr std::size_t Max_Points = 384;           // points of one atom: orbit and boundary copies
// A coordinate closer to 0 than this lies on a cell face. Only 0 is tested, not 1, so
// Symmetrized_Points counts on an orbit already reduced to the cell.
constexpr float Zero_Coordinate = 1.0e-5f;
// One electron is 1.602e-19 C and one square Angstrom 1e-16 cm^2, which gives 1.602e-3 C/cm^2, or
// 1602 uC/cm^2.
constexpr double Electron_Per_A2_In_uC_cm2 = 1602.1765;
constexpr double Electron_Angstrom_In_C_m = 1.6021766e-29;

struct Charged_Point {
  Cell_Vector X{};
  float Q = 0.0f;
};

// The orbit points with their shared charges, then the copies on the opposite faces.
std::vector<Charged_Point> Symmetrized_Points(const std::vector<Real_Vector_3>& orbit, float q) {
  std::vector<Charged_Point> points;
  std::vector<Charged_Point> copies;
  for (const auto& x : orbit) {
    std::array<bool, 3> zero{};
    int nz = 0;
    // The single = is meant: it stores the flag of the axis, used below to choose the shifts, and
    // counts it in the same step.
    for (int i = 0; i < 3; ++i) nz += (zero[i] = std::fabs(x[i]) < Zero_Coordinate) ? 1 : 0;
    // A point with nz zero coordinates appears 2^nz times in the closed cell, so the shares add up
    // to q again. A charge of 2 at (0,0,0) becomes eight points of 0.25.
    const float qeff = q / static_cast<float>(1 << nz);
    points.push_back({x, qeff});
    // Every non-empty choice of the zero coordinates moved by 1, in the order
    // single shifts (x, y, z), then pairs, then all three.
    static constexpr std::array<std::array<int, 3>, 7> shifts{
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}};
    for (const auto& s : shifts) {
      bool usable = true;
      // A shift is usable only when each axis it moves has a zero coordinate. For (0, 0, 0.5) the
      // shifts x, y and xy pass: three copies and the original, each with q/4.
      for (int i = 0; i < 3; ++i) usable = usable && (s[i] == 0 || zero[i]);
      if (!usable) continue;
      Cell_Vector c = x;
      for (int i = 0; i < 3; ++i) c[i] += static_cast<float>(s[i]);
      copies.push_back({c, qeff});
    }
  }
  // The copies come after all the orbit points, which is also the order in which they are printed.
  points.insert(points.end(), copies.begin(), copies.end());
  return points;
}

std::string Triple(const Cell_Vector& v, std::string_view format) { return Fortran_Write(format, v[0], v[1], v[2]); }

void Screen_Then_Log(const Calculator_Type& calc, const std::vector<std::string>& lines) {
  for (const auto& l : lines) Screen(l);
  for (const auto& l : lines) Log(calc, l);
}

void Polarisation(Calculator_Type& calc, std::string_view title, bool non_polar) {
  const std::string_view equals = " =======================================================================";
  Clear_Screen();
  Screen({" ", "               GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
          "                     Atomistic Calculations ", equals, title});
  if (non_polar) {
    Screen({" The non-polar structure should be given in the same spacegroup as the",
            " polar structure in order to calculate the displacement parameters in a",
            " straightforward way by calculating difference of coordinates.", "  "});
  } else {
    Screen(" ");
  }
  if (Refuse_Without_Structure(calc)) return;
  if (non_polar) {
    std::string ignored;
    if (!Ask(calc, " => Enter the name of the QKD file containing the non polar structure: ", Whole_Answer, ignored))
      return;
  }
  const Atom_Site_List_Type& atoms = calc.Structure_Atoms;
  const auto first = atoms.Atoms.begin();
  const auto last = first + std::max(atoms.Atom_Count, 0);
  // One atom without a charge is enough to stop. An empty atom list passes this test and ends at
  // the check for missing positive sites further down.
  if (std::any_of(first, last, [](const Atom_Site_Type& a) { return std::fabs(a.Charge) <= 0.001f; })) {
    Screen(" => Calculation of P impossible. No charges have been provided! ");
    Wait(calc);
    return;
  }
  Log(calc, {" ", "                     Atomistic Calculations ", equals, title, " "});

  Cell_Vector sum_pos{}, sum_neg{};
  int32_t n_pos = 0, n_neg = 0;
  for (auto it = first; it != last; ++it) {
    const Atom_Site_Type& atom = *it;
    int32_t mult = 0;
    std::vector<Real_Vector_3> orbit;
    Site_Orbit(atom.Pos, calc.Structure_SpG, mult, orbit);
    orbit.resize(static_cast<std::size_t>(std::max(mult, 0)));
    const std::vector<Charged_Point> points = Symmetrized_Points(orbit, atom.Charge);
    const std::string label = Trim_Text(atom.Label);
    // The calculation stops as a whole here, since leaving out some points would move the centre
    // of the charges.
    if (points.size() > Max_Points) {
      Screen_Then_Log(calc, {" => Atom " + label + " has " + std::to_string(points.size()) +
                                 " positions in the symmetrized cell, more than " + std::to_string(Max_Points) +
                                 ": the calculation is not done"});
      Wait(calc);
      return;
    }
    // Label and caption are cut or padded to 15 characters, so that the charges of all atoms stand
    // in one column.
    std::string head = (label + ",  Charge: ").substr(0, 15);
    head = Adjust_Right(Pad_Text(head, 15));
    Screen_Then_Log(calc, {" => Atom: " + head + Fortran_Write("(f8.2)", atom.Charge) +
                               "     Modified Multiplicity:" + Fortran_Write("(i3)", static_cast<int32_t>(points.size()))});
    Cell_Vector centre{};
    for (const auto& p : points) {
      Screen_Then_Log(calc, {" => (x,y,z): " + Triple(p.X, "(3f9.5)") + "  Qeff=" + Fortran_Write("(f9.5)", p.Q)});
      // Measured from the middle of the cell: the eight points of a corner atom have coordinates 0
      // and 1 equally often, so their average prints as 0.
      for (int i = 0; i < 3; ++i) centre[i] += p.X[i] - 0.5f;
      // The sites are counted without weights, so these are geometric centres and not centres of
      // charge. The else branch gets only negative charges: the test above left none within 0.001
      // of zero, and an eighth of that is still 0.000125, above the limit used here.
      if (p.Q > 1.0e-5f) {
        for (int i = 0; i < 3; ++i) sum_pos[i] += p.X[i];
        ++n_pos;
      } else {
        for (int i = 0; i < 3; ++i) sum_neg[i] += p.X[i];
        ++n_neg;
      }
    }
    for (int i = 0; i < 3; ++i) centre[i] /= static_cast<float>(points.size());
    Screen_Then_Log(calc, {"    Average of vector positions w.r.to (1/2,1/2,1/2): (" + Triple(centre, "(3f10.5)") + " )"});
  }
  // Both counts are divisors below, so each must be at least 1.
  if (n_pos == 0 || n_neg == 0) {
    Screen_Then_Log(calc, {" ", std::string(" => The cell has no ") + (n_pos == 0 ? "positive" : "negative") +
                                    " sites: the dipole moment is undefined"});
    Wait(calc);
    return;
  }
  Cell_Vector c_pos{}, c_neg{}, diff{}, d{};
  for (int i = 0; i < 3; ++i) {
    c_pos[i] = sum_pos[i] / static_cast<float>(n_pos);
    c_neg[i] = sum_neg[i] / static_cast<float>(n_neg);
    diff[i] = c_pos[i] - c_neg[i];
    // The dipole in fractional coordinates. The total charge comes from Menu_Atom_Read_Structure
    // and has to belong to the same atoms.
    d[i] = calc.Total_Positive_Charge * diff[i];
  }
  const Cell_Type& cell = calc.Structure_Cell;
  Cell_Vector p = Cart_Vector("D", d, cell);
  // Rounding noise is removed before the length is taken, so a structure whose centres coincide
  // gets a length of exactly 0 and no angles.
  for (auto& v : p)
    if (std::fabs(v) <= 1.0e-4f) v = 0.0f;
  const float p_len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  // An arbitrary direction that keeps e defined for a zero dipole; the polarisation is then 0 too,
  // and so is its vector.
  Cell_Vector e{0.0f, 0.0f, 1.0f};
  if (p_len > 1.0e-5f)
    for (int i = 0; i < 3; ++i) e[i] = p[i] / p_len;
  const Cell_Vector dc = Cart_Vector("D", diff, cell);
  const float distance = std::sqrt(dc[0] * dc[0] + dc[1] * dc[1] + dc[2] * dc[2]);
  const double dipole = Electron_Angstrom_In_C_m * p_len;
  // Dipole over cell volume: 1.6 electron.Angstrom in 64 cubic Angstrom is 0.025 electron per
  // square Angstrom, or 40.05 uC/cm^2.
  const float pol = static_cast<float>(Electron_Per_A2_In_uC_cm2 * p_len / cell.Dir_Vol);
  const Cell_Vector pol_vector{pol * e[0], pol * e[1], pol * e[2]};
  Screen_Then_Log(calc, {" ",
                         " => Geometric centre of Q+ (fract. coordinates)       :(" + Triple(c_pos, "(3f8.4)") + " )",
                         " => Geometric centre of Q- (fract. coordinates)       :(" + Triple(c_neg, "(3f8.4)") + " )",
                         " => Distance between  Q+  and  Q- (Angstrom)          : " + Fortran_Write("(f8.4)", distance),
                         " => Ionic Dipolar Moment/UnitCell  (Coulomb.Metre)    :  " + Fortran_Write("(e11.4)", dipole),
                         " => Ionic Dipolar Moment/UnitCell  (electron.Angstrom): " + Fortran_Write("(f8.4)", p_len),
                         " => Cartesian Dipolar Moment vector(electron.Angstrom):(" + Triple(p, "(3f8.4)") + " )",
                         " => Ionic Polarization/UnitVolume  (uCoulomb/cm^2)    : " + Fortran_Write("(f8.4)", pol),
                         " => Cartesian Polarization vector  (uCoulomb/cm^2)    :(" + Triple(pol_vector, "(3f8.4)") + " )"});
  // A zero vector has no direction; without this test Angle_Directions would show its message and
  // wait once for each axis.
  if (p_len > 1.0e-5f) {
    static constexpr std::string_view axis_names[] = {"a", "b", "c"};
    for (int k = 0; k < 3; ++k) {
      Cell_Vector unit{};
      unit[static_cast<std::size_t>(k)] = 1.0f;
      // The axis is made Cartesian like p, so the angle is right in an oblique cell as well.
      const float angle = Angle_Directions(calc, Cart_Vector("D", unit, cell), p);
      Screen_Then_Log(calc, {" => Angle of Polarisation vector with " + std::string(axis_names[k]) +
                             "-axis          :" + Fortran_Write("(f7.1)", angle) + " degrees"});
    }
  }
  Wait(calc);
}

}  // namespace

float Angle_Directions(Calculator_Type& calc, const Cell_Vector& u, const Cell_Vector& v) {
  const float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const float lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // The 0 returned here is also the angle of parallel vectors, so a caller that must tell them
  // apart has to test the lengths first.
  if (lu < 1.0e-5f || lv < 1.0e-5f) {
    Screen(" -> One of the directions is [0 0 0] ... retry!");
    Wait(calc);
    return 0.0f;
  }
  // Rounding can bring the cosine of parallel vectors just above 1, where the arc cosine is not
  // defined.
  const float c = std::clamp((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / lu / lv, -1.0f, 1.0f);
  return Acos_Deg_sp(c);
}

void Menu_Atom_Polarisation(Calculator_Type& calc) {
  Polarisation(calc, " Calculating the ionic polarisation of a single symmetrized unit cell...", false);
}

void Menu_Atom_Polarisation_NonPolar(Calculator_Type& calc) {
  Polarisation(calc, " Calculating Ionic polarisation with respect to a non-polar structure...", true);
}

}  // namespace dv
