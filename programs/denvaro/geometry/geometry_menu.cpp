// geometry_menu.cpp
// The Geometrical Calculations menu, the unit-cell menu and the zone axis of two planes.
#include "programs/denvaro/geometry/geometry_menu.hpp"

#include <array>
#include <string>

#include "library/metrics/cell_metrics.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace dv {

using namespace orvl;

namespace {
// Declared ahead because the two public overloads below call it, while its body stands in the
// later unnamed namespace, which is the same namespace within this source.
template <class T>
Indices_Answer Ask_Indices_Of(Calculator_Type& calc, std::string_view prompt, std::span<T> v);
}  // namespace

// Any status other than Iostat_OK counts as failure. Values go straight to the caller's variables
// through the targets, so those should be used only after true.
bool Line_Values(std::string_view line, std::span<const Fortran_Target> targets) {
  return List_Read_Targets(line, targets) == Iostat_OK;
}

Indices_Answer Ask_Indices(Calculator_Type& calc, std::string_view prompt, std::span<double> v) {
  return Ask_Indices_Of(calc, prompt, v);
}

Indices_Answer Ask_Indices(Calculator_Type& calc, std::string_view prompt, std::span<int32_t> v) {
  return Ask_Indices_Of(calc, prompt, v);
}

// Only a triple that was read is tested for zero. Leave and Again from Ask_Indices pass through
// unchanged, since that call has already shown its message and waited.
Indices_Answer Ask_Nonzero_Indices(Calculator_Type& calc, std::string_view prompt, Cell_Int_Vector& v,
                                   std::string_view zero_message) {
  const Indices_Answer got = Ask_Indices(calc, prompt, std::span<int32_t>(v));
  if (got != Indices_Answer::Read || v != Cell_Int_Vector{}) return got;
  Screen(zero_message);
  return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
}

// The value is stored before it is tested, so a refused number such as -2 remains in `value`; use
// it only after Read.
Indices_Answer Ask_Positive_Limit(Calculator_Type& calc, std::string_view prompt, std::string_view name,
                                  std::string_view error_message, float& value) {
  std::string line;
  if (!Ask(calc, prompt, 80, line) || line.empty()) return Indices_Answer::Leave;
  if (!Line_Values(line, Fortran_Targets(value))) {
    // The test is written as a negation so that nan, which fails every comparison, is refused
    // along with zero and negative numbers.
    Screen(error_message);
  } else if (!(value > 0.0f)) {
    Screen(" -> " + std::string(name) + " must be greater than zero ... retry!");
  } else {
    return Indices_Answer::Read;
  }
  return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
}

// An empty answer means leaving, not the default. An answer of 2.5 is kept, 0.5 is raised to 1.0,
// and an unreadable one becomes 1.0.
bool Ask_Angular_Tolerance(Calculator_Type& calc, float& tolerance) {
  std::string line;
  if (!Ask(calc, " => Angular tolerance in degrees (<cr> for exit): ", 80, line) || line.empty()) return false;
  if (!Line_Values(line, Fortran_Targets(tolerance))) tolerance = 1.0f;
  // Also a tolerance that is not a number (nan) becomes 1.0.
  if (!(tolerance >= 1.0f)) tolerance = 1.0f;
  return true;
}

// On false `angle` keeps its earlier value, because it is assigned only after the number has been
// read.
bool Ask_Edge_Angle(Calculator_Type& calc, int32_t k, int32_t next, float& angle) {
  std::array<double, 1> value{};
  if (!Ask_Numbers(calc, " => Enter the angle between edge: " + Fortran_Write("(i2)", k) + " and edge " +
                             Fortran_Write("(i2)", next) + ": ",
                   value))
    return false;
  angle = static_cast<float>(value[0]);
  return true;
}

void Cell_Screen_Passes(Calculator_Type& calc, std::initializer_list<std::string_view> heading,
                        const std::function<Indices_Answer()>& pass) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen(heading);
    // The cell is tested first, so `pass` can rely on a current cell. Read and Again both lead to
    // another pass; the difference between them matters only inside `pass`.
    if (Refuse_Without_Cell(calc) || pass() == Indices_Answer::Leave) return;
  }
}

// The meaning of `limit` follows `direct`: a greatest edge length for a face, a least d-spacing
// for a zone. That is why the search grows too large with a big n_max in one case and with a small
// dmin in the other.
Indices_Answer Plane_Vectors_Of(Calculator_Type& calc, const Cell_Int_Vector& indices, float limit, bool direct,
                                Zone_Axis_Type& zone, Plane_Vector_List& list, const std::function<void(bool)>& on_basis) {
  bool ok = false;
  Zone_Plane_Basis(limit, indices, calc.Current_Cell, zone, ok, direct);
  // The callback runs on failure too, and before the error message, so it must look at its
  // argument before using the basis in `zone`.
  on_basis(ok);
  if (!ok) {
    // The message stays on the screen until Enter: the next pass clears it.
    Screen(direct ? " => Problem in getting the basis in the direct plane perpendicular to [" + Indices_Text(indices, "(3i3)") +
                        "]*"
                  : " => Problem in getting the basis in the reciprocal plane perpendicular to [" +
                        Indices_Text(indices, "(3i3)") + "]");
  } else if (!Plane_Lattice_Vectors(zone.Basis_1, zone.Basis_2, limit, calc.Current_Cell, list, direct)) {
    Screen(direct ? " -> n_max is too large for the search of edges ... retry!"
                  : " -> dmin is too small for the search of planes ... retry!");
  } else {
    return Indices_Answer::Read;
  }
  return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
}

// The format has to take exactly three integers, as "(3i4)" does.
std::string Indices_Text(const Cell_Int_Vector& v, std::string_view format) {
  return Fortran_Write(format, v[0], v[1], v[2]);
}

// True tells the caller to leave its screen. The result of Wait can be dropped, because the caller
// returns whether or not the input has ended.
bool Refuse_Without_Cell(Calculator_Type& calc) {
  if (calc.Cell_Given) return false;
  Screen(" -> The unit cell must be given first !");
  Wait(calc);
  return true;
}

void Menu_Geometry(Calculator_Type& calc) {
  // A cell that was already given takes precedence, so coming back to this menu does not replace
  // it with the structure's cell. The copy also lets the other screens work without a visit to
  // option 1.
  if (calc.Structure_Read && !calc.Cell_Given) {
    calc.Current_Cell = calc.Structure_Cell;
    calc.Cell_Given = true;
  }
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "       Geometrical Calculations Menu ",
            "   ======================================", " ", " ", "  [0] Back...", "  ",
            "  [1] Enter unit cell parameters (or show current cell)", "  [2] Zone axis common to two planes",
            "  [3] Angle between two directions in direct space",
            "  [4] Angle between two directions in reciprocal space",
            "  [5] Angle between two directions one reciprocal space and the other in direct space",
            "  [6] Direction in direct space => unitary direction in reciprocal space",
            "  [7] Direction in reciprocal space => unitary direction in direct space",
            "  [8] Basis change matrix => get new unit cell parameters",
            "  [9] Zone axis: list of zone planes and angles,... special angles",
            " [10] Indexing edges of a trapezoidal plane",
            " [11] List of planes intersecting a given one at a particular Zone Axis",
            " [12] Get a new Cartesian system <u,v,w> entering Euler angles Chi, Phi, Theta", " "});
    std::string answer;
    // Two characters are needed for options 10 to 12. The answer is compared as text, and one that
    // matches no option simply draws the menu again.
    if (!Ask(calc, " OPTION: ", 2, answer) || answer.empty() || answer == "0") return;
    if (answer == "1") Menu_Geom_Cell(calc);
    if (answer == "2") Menu_Geom_Zone_Axis(calc);
    if (answer == "3") Menu_Geom_Angle_Direct(calc);
    if (answer == "4") Menu_Geom_Angle_Recip(calc);
    if (answer == "5") Menu_Geom_Angle_Recip_Direct(calc);
    if (answer == "6") Menu_Geom_Direct_To_Recip(calc);
    if (answer == "7") Menu_Geom_Recip_To_Direct(calc);
    if (answer == "8") Menu_Geom_Basis_Change(calc);
    if (answer == "9") Menu_Geom_Zone_Special_Angles(calc);
    if (answer == "10") Menu_Geom_Trapezoid_Edges(calc);
    if (answer == "11") Menu_Geom_Intersecting_Planes(calc);
    if (answer == "12") Menu_Geom_Euler_Frame(calc);
  }
}

// The current cell is replaced only after the frame choice, the six parameters and the check in
// Typed_Cell have all succeeded; an earlier failure leaves it as it was.
void Menu_Geom_Cell(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", " [0] Back...", " ", " [1] Enter unit cell parameters ",
            " [2] Show current Cell type", " "});
    std::string answer;
    if (!Ask(calc, " OPTION: ", 1, answer) || answer.empty() || answer == "0") return;
    if (answer == "1") {
      std::string frame;
      // Unlike the other prompts here, an empty answer does not leave the screen; it selects C on
      // the next line.
      if (!Ask(calc, " => Cartesian System choice (A-> x//a, C-> z//c), enter A or C: ", 1, frame)) return;
      // A, a and c are stored as typed, and everything else, an empty answer included, becomes
      // 'C'. The size test implied by the comparisons comes first, so frame[0] is read only when
      // there is a character.
      calc.Cartesian_Frame = (frame == "A" || frame == "a" || frame == "c") ? frame[0] : 'C';
      std::string line;
      if (!Ask(calc, " => Enter a,b,c,alpha,beta,gamma: ", 80, line) || line.empty()) return;
      std::array<double, 6> p{};
      if (!Line_Values(line, Fortran_Targets(std::span<double>(p)))) {
        Screen(" -> Error in the unit cell parameters ... retry!");
        if (!Wait(calc)) return;
        // Jumping to the next pass skips the wait at the bottom of the loop, which would ask for a
        // second Enter.
        continue;
      }
      const Cell_Vector lengths{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
      const Cell_Vector angles{static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5])};
      // An impossible cell is refused with the cell module's message; the cell before stays.
      Cell_Type cell;
      // Typed_Cell reports through its returned text: an empty string means the cell was accepted,
      // and otherwise the text is the message to show.
      if (const std::string refusal = Typed_Cell(lengths, angles, cell, std::string(1, calc.Cartesian_Frame));
          !refusal.empty()) {
        if (!Show_Error(calc, refusal)) return;
        continue;
      }
      calc.Current_Cell = cell;
      Write_Cell_Info(calc.Current_Cell, Std_Output_Unit);
      if (calc.Log_Open) Write_Cell_Info(calc.Current_Cell, calc.Log_Unit);
      // This flag is what Refuse_Without_Cell tests, so it opens the screens that need a cell. It
      // must follow the assignment of Current_Cell.
      calc.Cell_Given = true;
    } else if (answer == "2") {
      if (calc.Cell_Given) {
        Write_Cell_Info(calc.Current_Cell, Std_Output_Unit);
        if (calc.Log_Open) Write_Cell_Info(calc.Current_Cell, calc.Log_Unit);
      } else {
        Screen(" -> You have to provide first the cell parameters!");
      }
    }
    // Both options, and an answer that is neither, come here, so a cell listing stays on the
    // screen until the user goes on.
    Screen(" ");
    if (!Wait(calc)) return;
  }
}

namespace {

// The element type decides how the line is read: the int32_t version serves Miller and zone
// indices, the double version allows fractional components. The number of values expected is the
// size of the span.
template <class T>
Indices_Answer Ask_Indices_Of(Calculator_Type& calc, std::string_view prompt, std::span<T> v) {
  std::string line;
  if (!Ask(calc, prompt, 80, line) || line.empty()) return Indices_Answer::Leave;
  if (!Line_Values(line, Fortran_Targets(v))) {
    Screen(" -> Error in the indices ... retry!");
    return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
  }
  return Indices_Answer::Read;
}

// The indices are copied to `h` whatever the outcome, so callers must look at the answer before
// they use them.
Indices_Answer Ask_Plane(Calculator_Type& calc, std::string_view prompt, Int_Vector_3& h) {
  std::array<int32_t, 3> v{};
  const Indices_Answer got = Ask_Indices(calc, prompt, std::span<int32_t>(v));
  h = Int_Vector_3{v[0], v[1], v[2]};
  return got;
}

// Six blanks and three fields of four give 18 characters per triple, which keeps the three triples
// under their column titles.
std::string Six_Blanks_And(const Int_Vector_3& v) { return "      " + Indices_Text(v, "(3i4)"); }

}  // namespace

// The axis comes from integer arithmetic on the indices alone, so this is a screen that works
// without a current cell.
void Menu_Geom_Zone_Axis(Calculator_Type& calc) {
  constexpr std::string_view title = "          Zone axis common to two planes";
  constexpr std::string_view underline = "    ===========================================";
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "        GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", title, underline, " ", " "});
    Int_Vector_3 h1{}, h2{};
    Indices_Answer got =
        Ask_Plane(calc, " => Enter the indices (hkl) of the  first plane (3 integers or <cr> for exit): ", h1);
    if (got == Indices_Answer::Leave) return;
    if (got == Indices_Answer::Again) continue;
    got = Ask_Plane(calc, " => Enter the indices (hkl) of the second plane (3 integers or <cr> for exit): ", h2);
    if (got == Indices_Answer::Leave) return;
    // An error in the second plane starts the pass again, and the first plane has to be typed
    // again as well.
    if (got == Indices_Answer::Again) continue;
    Log(calc, {" ", title, underline, " "});
    // The cross product of the indices is the direction lying in both planes: (1 1 0) and (0 0 1)
    // give [1 -1 0]. Parallel planes give [0 0 0], and swapping the planes reverses the sign.
    const Int_Vector_3 axis = Cross_ProductI(h1, h2);
    const std::string lines[] = {"    (Indices) Plane1  (Indices) Plane2    [Zone Axis]   ",
                                 "     ==============    ==============     ============ ",
                                 Six_Blanks_And(h1) + Six_Blanks_And(h2) + Six_Blanks_And(axis)};
    for (const auto& l : lines) Screen(l);
    Log(calc, " ");
    for (const auto& l : lines) Log(calc, l);
    Log(calc, " ");
    if (!Wait(calc)) return;
  }
}

}  // namespace dv
