// listings.cpp
// halvero's displays of the current group: its general information, the operator grid
// and the setting with its centring vectors; and its listings: operators with their
// symmetry elements, special Wyckoff positions, reflection conditions and the orbit of
// an atom.
#include <algorithm>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/halvero/halvero.hpp"
#include "kit/program_messages.hpp"

namespace hv {

using namespace orvl;

namespace {

/// Rows the operator grid shows at least.
constexpr int32_t Grid_Rows_Shown = 6;
// Each coordinate text is brought to this fixed width before it goes into a column of the Wyckoff
// listing.
constexpr std::size_t Position_Text_Length = 40;
constexpr std::size_t Extinction_Line_Length = 132;

/// Text k (from 1) of a list, blank beyond it.
std::string Text_Or_Blank(const std::vector<std::string>& texts, int32_t k) {
  // The test k >= 1 comes first, so that Slot, which turns a number from 1 into an index from 0,
  // is not used on 0.
  return k >= 1 && Slot(k) < texts.size() ? texts[Slot(k)] : std::string();
}

// The grid has max(n, 6) rows. With n = 2 the rows 3 to 6 are blanked and made read-only, which
// also removes what a longer list left there; with n = 16 the second loop does not run.
void Fill_Operator_Grid(const Space_Group_Type& g, int32_t n) {
  kit::Set_Grid_Rows(Operator_Grid, std::max(n, Grid_Rows_Shown));
  for (int32_t i = 1; i <= n; ++i) {
    kit::Set_Row_Label(Operator_Grid, i, Fortran_Write("(i3)", i));
    // The row may be read-only from an earlier, shorter list, so its state is set again on each
    // fill.
    kit::Set_Cell_State(Operator_Grid, 1, i, kit::Field_State::Enabled);
    kit::Put_Cell_Text(Operator_Grid, 1, i, Trim_Text(Text_Or_Blank(g.Op_Texts, i)));
  }
  for (int32_t i = n + 1; i <= Grid_Rows_Shown; ++i) {
    kit::Set_Row_Label(Operator_Grid, i, " ");
    kit::Put_Cell_Text(Operator_Grid, 1, i, " ");
    kit::Set_Cell_State(Operator_Grid, 1, i, kit::Field_State::Read_Only);
  }
}

}  // namespace

// The operator grid and the operator listing both take their count from here, so they follow the
// same radio button. For C m c m the full list has 16 operators, the reduced set 4 and the list
// without centring 8.
int32_t Chosen_Operators(const Space_Group_Type& g) {
  kit::Select_Dialog(Main_Dialog);
  int32_t n = g.Multiplicity;
  switch (kit::Get_Radio(Full_List_Radio)) {
    case Reduced_Set_Radio: n = g.Num_Ops; break;
    // A code of 1 means that no inversion has to be added to the reduced set; with another code
    // the set counts twice, as 2 * 4 = 8 for C m c m.
    case No_Centring_Radio: n = g.Centric_Code == 1 ? g.Num_Ops : 2 * g.Num_Ops; break;
    default: break;
  }
  // The callers index Op_Texts up to this count, so it must not exceed the texts at hand.
  return std::clamp(n, 0, static_cast<int32_t>(g.Op_Texts.size()));
}

// Reads h.Group only and changes nothing in it, so it can be repeated for a radio click. It also
// replaces the listing in the output field, whatever command wrote it.
void Show_Space_Group(Halvero_Type& h) {
  const Space_Group_Type& g = h.Group;
  kit::Select_Dialog(Main_Dialog);
  kit::Put_Integer(Number_Field, g.Number);
  kit::Put_Text(HM_Field, Trim_Text(g.HM_Symbol));
  kit::Put_Text(Hall_Field, Trim_Text(g.Hall_Symbol));
  kit::Put_Text(General_Symbol_Field, Trim_Text(g.Generalized_Hall_Symbol));
  kit::Put_Text(Crystal_System_Field, Trim_Text(g.Crystal_System));
  kit::Put_Text(Laue_Field, Trim_Text(g.Laue_Class));
  kit::Put_Text(Point_Group_Field, Trim_Text(g.Point_Group));
  kit::Put_Text(Lattice_Field, Trim_Text(g.Lattice_Letter));
  kit::Put_Integer(Reduced_Field, g.Num_Ops);
  kit::Put_Integer(Multiplicity_Field, g.Multiplicity);
  kit::Put_Text(Centrosymmetry_Field, Trim_Text(g.Centrosymmetry));
  Fill_Operator_Grid(g, Chosen_Operators(g));

  // The second line end leaves an empty line between the setting and the vectors.
  ql::Start_Listing(h.Output, "Setting: " + Trim_Text(g.Setting_Type) + std::string(ql::Line_End) +
                                  std::string(ql::Line_End));
  // Vector 1 is the zero translation and is passed over, so the printed number is k - 1: a
  // C-centred group has Num_Lattice = 2 and prints one line, # 1 with (1/2,1/2,0).
  for (int32_t k = 2; k <= g.Num_Lattice && Slot(k) < g.Centring_Vectors.size(); ++k)
    ql::Append_Line(h.Output, ql::Vector_Line("   Lattice centring vector # ", k - 1, g.Centring_Vectors[Slot(k)]));
  ql::Show_Listing(h.Output);
}

void List_Space_Group_Operators(Halvero_Type& h) {
  const Space_Group_Type& g = h.Group;
  const int32_t n = Chosen_Operators(g);
  ql::Start_Listing(h.Output, "");
  for (int32_t i = 1; i <= n; ++i) {
    // No bounds test is needed here, since Chosen_Operators has limited n to the size of Op_Texts.
    const std::string& text = g.Op_Texts[Slot(i)];
    ql::Append_Operator_Line(h.Output, ql::Operator_Line(i, text, ql::Element_Symbol(text)));
  }
  ql::Show_Listing(h.Output);
}

void List_Special_Wyckoff(Halvero_Type& h) {
  const Wyckoff_Type& w = h.Group.Wyckoff.Read();
  ql::Start_Listing(h.Output, "");
  const int32_t orbits = std::clamp(w.Num_Orbits, 0, static_cast<int32_t>(w.Orbits.size()));
  // The title and the column heads are written only when there is an orbit to list; otherwise the
  // output field is shown empty.
  if (orbits > 0) {
    ql::Start_Listing(h.Output, "Special Wyckoff Positions for " + Trim_Text(h.Group.HM_Symbol) +
                                    std::string(ql::Line_End));
    ql::Append_Line(h.Output,
                    "    Multp    Site           Representative Coordinates (centring translations excluded)");
  }
  // Orbit 1 has the letter a, so counting down lists the highest letter first.
  for (int32_t k = orbits; k >= 1; --k) {
    const Wyck_Pos_Type& orbit = w.Orbits[Slot(k)];
    const int32_t points = std::clamp(orbit.Num_Points, 0, static_cast<int32_t>(orbit.Points.size()));
    // A number beyond the last point gives a blank text of full width, which fills up the last row
    // of an orbit.
    const auto point = [&orbit, points](int32_t p) {
      return Pad_Text(p <= points ? orbit.Points[Slot(p)] : std::string(), Position_Text_Length);
    };
    // The multiplicity and the letter stand on the first line of the orbit only.
    std::string site = Pad_Text(Fortran_Write("(i3)", orbit.Multiplicity) + static_cast<char>('a' + k - 1), 15);
    // Three points go on a row, rounded up: 4 points give (4 + 2) / 3 = 2 rows, the second with
    // point 4 and two blanks.
    for (int32_t j = 1; j <= (points + 2) / 3; ++j) {
      ql::Append_Line(h.Output, Fortran_Write("(a,a,t15,a,t30,a,t50,a,t70,a)", "    ", site.substr(0, 3),
                                              site.substr(3), point(3 * j - 2), point(3 * j - 1), point(3 * j)));
      // The blank text keeps its 15 characters because the next row cuts it at position 3 again.
      site = std::string(15, ' ');
    }
  }
  ql::Show_Listing(h.Output);
}

void List_Extinctions(Halvero_Type& h) {
  int32_t n = 0;
  std::vector<std::string> lines;
  Search_Extinctions(h.Group, n, lines, Extinction_Line_Length);
  ql::Start_Listing(h.Output, "");
  for (int32_t i = 1; i <= n && Slot(i) < lines.size(); ++i) ql::Append_Line(h.Output, lines[Slot(i)]);
  ql::Show_Listing(h.Output);
}

bool List_Site_Orbit(Halvero_Type& h) {
  kit::Select_Dialog(Main_Dialog);
  std::array<float, 3> x{};
  // The coordinates are read before the listing is started, so a bad text leaves the previous
  // listing in place.
  if (!ql::Read_Reals(Pad_Text(kit::Get_Text(ql::Orbit_Field), 90), x)) {
    kit::Error_Message("The coordinates in (x,y,z)-field are not correct!");
    return false;
  }
  int32_t n = 0;
  std::vector<Real_Vector_3> orbit;
  Site_Orbit(x, h.Group, n, orbit);
  // The count reported by Site_Orbit is held to Max_Orbit and to the vector's real size before it
  // is used as an index bound.
  n = std::min({n, Max_Orbit, static_cast<int32_t>(orbit.size())});
  // Title, underline and an empty line come first, so the points begin on the fourth line.
  ql::Start_Listing(h.Output, "  Equivalent positions of the atom provided in Orbit of an Atom" +
                                  std::string(ql::Line_End) + "  " + std::string(61, '=') +
                                  std::string(ql::Line_End) + std::string(ql::Line_End));
  for (int32_t i = 1; i <= n; ++i) {
    const Real_Vector_3& p = orbit[Slot(i)];
    // The number and the colon take five characters, so the coordinates start in column 6.
    ql::Append_Line(h.Output, Fortran_Write("(i3,a,3f10.6)", i, ": ", p[0], p[1], p[2]));
  }
  ql::Show_Listing(h.Output);
  return true;
}

}  // namespace hv
