// basis_change.cpp
// The cell parameters of a new basis written in terms of the old one (2a+b,c,-b).
#include <array>
#include <cmath>
#include <string>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/denvaro/geometry/geometry_menu.hpp"

namespace dv {

using namespace orvl;

// Each pass reads one transformation, turns it into a 3x3 matrix, refuses it if it is unreadable
// or singular, and otherwise writes the matrix and the new cell to the screen and the log. A
// refused text returns to the question and leaves nothing in the log, because logging starts only
// after both tests.
void Menu_Geom_Basis_Change(Calculator_Type& calc) {
  constexpr std::string_view title = "     Basis change matrix => get new unit cell parameters";
  constexpr std::string_view underline = " ==========================================================";
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "        GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", title, underline, " ", " "});
    if (Refuse_Without_Cell(calc)) return;
    std::string text;
    if (!Ask(calc, " => Enter the transformation (<cr> for exit), e.g. 2a+b,c,-b: ", 80, text) || text.empty()) return;
    // Get_Symbol_Matrix is given the letters a, b and c in lower case, so an answer such as
    // "2A+B,C,-B" is brought to the same case first.
    text = Lower_Case(text);
    std::array<std::array<float, 3>, 3> m{};
    Get_Symbol_Matrix(text, m, {'a', 'b', 'c'});
    if (Text_Error()) {
      // Show_Error returns false when the input ends during its wait; the screen is then left
      // instead of asking again.
      if (!Show_Error(calc, " => " + Trim_Text(Text_Error_Text()))) return;
      continue;
    }
    // A text the reader takes but that gives fewer than three independent vectors (q,b)
    // has no cell: it is refused like an unreadable one.
    const double det = static_cast<double>(m[0][0]) * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       static_cast<double>(m[0][1]) * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       static_cast<double>(m[0][2]) * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The absolute value is tested, so a change of handedness is accepted: "b,a,c" has determinant
    // -1 and passes. "2a+b,c,-b" gives 2, a cell of twice the volume. "a,b,a+b" gives 0 and is
    // refused, before a cell is computed from a singular matrix.
    if (std::fabs(det) < 1.0e-5) {
      if (!Show_Error(calc, " => The transformation " + text + " does not give three independent basis vectors")) return;
      continue;
    }
    Log(calc, {" ", title, underline, " "});
    const std::string block[] = {" => Matrix corresponding to trasformation: " + text,
                                 "         " + Fortran_Write("(3f9.5)", m[0][0], m[0][1], m[0][2]),
                                 "         " + Fortran_Write("(3f9.5)", m[1][0], m[1][1], m[1][2]),
                                 "         " + Fortran_Write("(3f9.5)", m[2][0], m[2][1], m[2][2])};
    for (const auto& l : block) Log(calc, l);
    for (const auto& l : block) Screen(l);
    // Same elements in the same places; the copy only changes the array type to the one that
    // Change_Setting_Cell is given.
    Cell_Matrix matrix{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) matrix[i][j] = m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    // The result stays in this local cell and is not stored in calc, so the next transformation
    // again starts from the current cell and does not build on this one.
    Cell_Type new_cell;
    Change_Setting_Cell(calc.Current_Cell, matrix, new_cell);
    const std::string_view heading[] = {" ", " ============================", " => New metric information <=",
                                        " ============================"};
    for (auto l : heading) Screen(l);
    for (auto l : heading) Log(calc, l);
    Write_Cell_Info(new_cell, Std_Output_Unit);
    // Log tests Log_Open itself, but Write_Cell_Info is handed the unit number directly, so the
    // test has to be made here.
    if (calc.Log_Open) Write_Cell_Info(new_cell, calc.Log_Unit);
    Screen(" ");
    if (!Wait(calc)) return;
  }
}

}  // namespace dv
