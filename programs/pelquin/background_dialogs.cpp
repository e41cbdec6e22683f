// background_dialogs.cpp
// The background of a pattern: as points (position, height) joined linearly, with
// refinable heights, or by cubic splines, typed or imported from a background file; or as
// the coefficients of a polynomial, a series or the transformed background file. The
// number of points is bounded by what the model holds per pattern, and the kind of
// interpolation by the fewest points it needs, so that the background code written back
// never names another model.
#include <algorithm>
#include <fstream>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "library/text/text_lines.hpp"

namespace pelquin {

namespace {

namespace GS = ks::Global_Slot;

using namespace background_fields;
constexpr const char* Point_Format = "(f12.3)";
constexpr const char* Undefined = "Some fields are undefined";
// Two points are the fewest that define a straight segment; Choose_Linear and Store_Points both
// refuse a smaller count.
constexpr std::int32_t Min_Linear_Points = 2;

std::string Too_Many_Points() {
  return "A pattern holds at most " + std::to_string(ks::IBACP) + " background points";
}
std::string Too_Few_Points(bool linear) {
  return "You need " + std::to_string(linear ? Min_Linear_Points : ks::Min_Spline_Points) + " points as minimum";
}

// State of one run of the points dialog, shared by its handlers. Linear holds the interpolation in
// force, which can differ for a moment from the radio button just clicked: the handlers compare
// the two to see whether a switch is wanted, and put the button back from it when the switch is
// refused.
struct Points_Run {
  std::int32_t Pattern = 0;
  bool Linear = true;
  std::int32_t Count = 0;  ///< rows of the grid
};

void Label_Rows(std::int32_t rows) {
  for (std::int32_t r = 1; r <= rows; ++r) kit::Set_Row_Label(Id_Points, r, Number_Field(r, 3));
}

// Changes the remembered count, the rows of the grid and their labels together, so that loops up
// to run.Count match the rows on screen.
void Set_Rows(Points_Run& run, std::int32_t rows) {
  run.Count = rows;
  kit::Set_Grid_Rows(Id_Points, rows);
  Label_Rows(rows);
}

/// The refine boxes and their buttons follow the interpolation: only linear heights refine.
void Show_Interpolation(bool linear) {
  // Column 3 holds the refine boxes; columns 1 and 2 hold position and height and stay editable
  // with either interpolation.
  kit::Set_Column_State(Id_Points, 3, linear ? kit::Field_State::Enabled : kit::Field_State::Read_Only);
  Set_Enabled(Id_Refine_All, linear);
  Set_Enabled(Id_Fix_All, linear);
  kit::Put_Radio(linear ? Id_Linear : Id_Cubic);
}

// Shows the points from the model, not from the dialog, so anything typed but not stored is
// overwritten. Points count from 1: point i has its position in Background_Position[i] and its
// height in the parameter slot Background_Point + i of the pattern.
void Fill_Points(Pelquin_Type& e, const Points_Run& run) {
  const ks::Model_Type& model = e.Run->Model;
  const ks::Pattern_Data_Type& d = model.Pattern_Data_Set(run.Pattern);
  for (std::int32_t i = 1; i <= run.Count; ++i) {
    kit::Put_Cell_Real(Id_Points, 1, i, d.Background_Position[static_cast<std::size_t>(i)], Point_Format);
    const ks::Param_Slot_Type& h = model.GLOBAL_PARAMS(GS::Background_Point + i, run.Pattern);
    // A linear height is written with its whole slot, so its refine code shows too; a spline
    // height is written as a plain number.
    if (run.Linear) Put_Slot(e, Id_Points, 2, i, h, Point_Format);
    else kit::Put_Cell_Real(Id_Points, 2, i, h.Value, Point_Format);
  }
}

/// A new count typed into the count field; beyond the model's points it is refused and the
/// field shows the rows again.
void Count_Changed(Points_Run& run) {
  std::int32_t n = 0;
  // A count field that cannot be read, for instance while it is empty, leaves the rows as they
  // are.
  if (!kit::Get_Integer(Id_Count, n)) return;
  if (n > ks::IBACP) {
    kit::Error_Message(Too_Many_Points());
    kit::Select_Dialog(Dialog_Background_Points);
    kit::Put_Integer(Id_Count, run.Count);
    return;
  }
  // A negative count gives no rows. A count below the minimum of the interpolation is accepted
  // here, because the user may still be typing; Store_Points refuses it on OK.
  Set_Rows(run, std::max(n, 0));
  if (!run.Linear) kit::Set_Column_State(Id_Points, 3, kit::Field_State::Read_Only);
}

// Switches from splines to linear interpolation. The count is tested before run.Linear changes, so
// a refusal can still restore the former radio button from it.
void Choose_Linear(Pelquin_Type& e, Points_Run& run) {
  if (run.Count < Min_Linear_Points) {
    kit::Error_Message(Too_Few_Points(true));
    kit::Select_Dialog(Dialog_Background_Points);
    kit::Put_Radio(run.Linear ? Id_Linear : Id_Cubic);
    return;
  }
  run.Linear = true;
  Show_Interpolation(true);
  for (std::int32_t r = 1; r <= run.Count; ++r) {
    float v = 0.0f;
    // A row whose height cannot be read keeps its cell as it is; the error this leaves in the kit
    // is cleared after the loop.
    if (!Read_Cell(Id_Points, 2, r, v)) continue;
    // Starting from 0 makes Grid_Get_Code answer from the box alone: 1 when checked, 0 when not.
    // The height is then coloured as refined or fixed, never as shared, whatever code the model
    // holds.
    e.Cells.Click_Code = 0.0f;
    Grid_Get_Code(Id_Points, 3, r, e.Cells.Click_Code);
    Grid_Put_Refinable(Id_Points, 2, r, v, Code_Status(*e.Run, e.Cells.Click_Code), Point_Format);
  }
  kit::Clear_Kit_Error();
}

// Switches from linear interpolation to splines, which need more points. Only the dialog changes;
// the sign of the background code follows in Store_Points.
void Choose_Cubic(Points_Run& run) {
  if (run.Count < ks::Min_Spline_Points) {
    kit::Error_Message(Too_Few_Points(false));
    kit::Select_Dialog(Dialog_Background_Points);
    kit::Put_Radio(run.Linear ? Id_Linear : Id_Cubic);
    return;
  }
  run.Linear = false;
  Show_Interpolation(false);
}

void Import_Points(Pelquin_Type& e, Points_Run& run) {
  kit::File_Request request;
  request.Title = "Importing Background File";
  request.Filter = "Background Input File|*.bgr|";
  request.Name = Selector_Folder(e);
  const std::vector<std::string> chosen = kit::Ask_File(request);
  kit::Select_Dialog(Dialog_Background_Points);
  // No choice or a blank name means that the file dialog was given up: points, count and
  // interpolation stay as they were.
  if (chosen.empty() || orvl::Trim_Text(chosen.front()).empty()) return;
  std::vector<Background_Point_Type> points;
  bool cubic = false;
  std::string message;
  // The limit passed here keeps the index k below within 1 to IBACP. The points are read into a
  // local list first, so a refused file leaves the model untouched.
  if (!Read_Background_File(chosen.front(), static_cast<std::size_t>(ks::IBACP), points, cubic, message)) {
    kit::Error_Message(message);
    kit::Select_Dialog(Dialog_Background_Points);
    return;
  }
  ks::Model_Type& model = e.Run->Model;
  ks::Pattern_Data_Type& d = model.Pattern_Data_Set(run.Pattern);
  // The list counts from 0 and the model from 1: the first point of the file goes to position 1
  // and to slot Background_Point + 1.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::int32_t k = static_cast<std::int32_t>(i) + 1;
    d.Background_Position[static_cast<std::size_t>(k)] = points[i].Position;
    ks::Param_Slot_Type& h = model.GLOBAL_PARAMS(GS::Background_Point + k, run.Pattern);
    h.Value = points[i].Height;
    h.Code = points[i].Code;
  }
  run.Linear = !cubic;
  const std::int32_t n = static_cast<std::int32_t>(points.size());
  kit::Put_Integer(Id_Count, n);
  // The rows must exist before Fill_Points writes into them, and Fill_Points takes its number of
  // points from the run.Count set here.
  Set_Rows(run, n);
  kit::Put_Radio(run.Linear ? Id_Linear : Id_Cubic);
  if (!run.Linear) Show_Interpolation(false);
  Fill_Points(e, run);
}

/// OK: positions, heights and (linear) their refine marks stored as they are read; the
/// background code only when every cell was read and the count suits the interpolation.
bool Store_Points(Pelquin_Type& e, Points_Run& run) {
  ks::Model_Type& model = e.Run->Model;
  ks::Pattern_Data_Type& d = model.Pattern_Data_Set(run.Pattern);
  std::int32_t count = 0;
  // When the count field cannot be read, the number of rows last set stands in for it.
  if (!kit::Get_Integer(Id_Count, count)) count = run.Count;
  const bool linear = kit::Get_Radio(Id_Linear) == Id_Linear;
  auto fail = [](const std::string& message) {
    kit::Error_Message(message);
    kit::Select_Dialog(Dialog_Background_Points);
    return false;
  };
  // Both count tests come before the loop, so a refused count stores no cell at all.
  if (count > ks::IBACP) return fail(Too_Many_Points());
  if (count < (linear ? Min_Linear_Points : ks::Min_Spline_Points)) return fail(Too_Few_Points(linear));
  // The count field may hold more than the grid has rows; only rows that exist are read.
  count = std::min(count, kit::Grid_Rows(Id_Points));
  bool ok = true;
  for (std::int32_t i = 1; i <= count; ++i) {
    // The read stands before "&& ok" so that it is still made after an earlier failure. With the
    // operands the other way round, the first bad cell would stop the storing of the cells after
    // it.
    ok = Read_Cell(Id_Points, 1, i, d.Background_Position[static_cast<std::size_t>(i)]) && ok;
    ks::Param_Slot_Type& h = model.GLOBAL_PARAMS(GS::Background_Point + i, run.Pattern);
    ok = Read_Cell(Id_Points, 2, i, h.Value) && ok;
    // Numbering is given again from the codes: a refined height starts from code 1.
    if (linear) h.Code = kit::Get_Cell_Check(Id_Points, 3, i) ? 1.0f : 0.0f;
  }
  kit::Clear_Kit_Error();
  if (!ok) return fail(Undefined);
  // The sign of the code carries the interpolation and its size the number of points: 12 linear
  // points are stored as 12, 12 spline points as -12. Dialog_RefPatBackPoints reads it back in the
  // same way.
  ks::Set_Background_Code(d.Items, linear ? count : -count);
  return true;
}

// Gives every readable height the same status, which sets its colour and its refine box. The
// heights are taken from the grid and written back to it, so values typed but not yet stored
// survive, and the model changes only on OK.
void Mark_Points(const Points_Run& run, const std::string& status) {
  for (std::int32_t r = 1; r <= std::min(run.Count, kit::Grid_Rows(Id_Points)); ++r) {
    float v = 0.0f;
    if (Read_Cell(Id_Points, 2, r, v)) Grid_Put_Refinable(Id_Points, 2, r, v, status, Point_Format);
  }
  kit::Clear_Kit_Error();
}

// ---- coefficients ----

constexpr const char* Coefficient_Format = "(g12.5)";

/// What a background model shows: its title, the group box text (nullptr keeps it), and
/// per grid the first coefficient (0: the grid is disabled) and how many it holds.
struct Coefficient_Layout {
  const char* Title;
  const char* Box;
  std::int32_t First[4];
  std::int32_t Count[4];
};

// Chooses which coefficients each of the four grids shows. A grid holds up to six, so
// Polynomial_12 fills two grids, with coefficients 1 to 6 and 7 to 12.
Coefficient_Layout Layout_Of(ks::Background_Model m) {
  using ks::Background_Model;
  switch (m) {
    case Background_Model::Chebychev:
      return {"24 Coefficients Chebychev polynomial background: ", "Background Polynomial", {1, 7, 13, 19}, {6, 6, 6, 6}};
    case Background_Model::Cosine_Series:
      return {"18 Coefficients Fourier-Cosine series background: ", "Background Polynomial", {1, 7, 13, 0}, {6, 6, 6, 0}};
    case Background_Model::Polynomial_12:
      return {"12 Coefficients Polynomial Background: ", "Background Polynomial", {1, 7, 0, 0}, {6, 6, 0, 0}};
    case Background_Model::Debye_Polynomial:
      // The order on screen differs from the order of the slots: the first two grids show
      // coefficients 13 to 18 and 19 to 24, the third shows 1 to 6.
      return {"Debye Polynomial (6 coeff + 6 dist. + 6 polyn. coeff.): ", nullptr, {13, 19, 1, 0}, {6, 6, 6, 0}};
    case Background_Model::Polynomial: return {"6 Coefficients Polynomial Background: ", " ", {1, 0, 0, 0}, {6, 0, 0, 0}};
    case Background_Model::File:
      return {"Background read from file and transformed by 4 coefficients expression: ", nullptr, {1, 0, 0, 0}, {4, 0, 0, 0}};
    case Background_Model::Linear_Points:
    case Background_Model::Fourier_Filtering:
    case Background_Model::Spline_Points: break;
  }
  // For the models without coefficients, all counts are 0, so every grid is disabled and the loops
  // that show and store coefficients do nothing. A model added to the enumeration without a case
  // above ends here too.
  return {"", nullptr, {0, 0, 0, 0}, {0, 0, 0, 0}};
}

// Coefficient j, counted from 1, of pattern n. These are the same slots that hold the heights of
// background points, so what a slot means depends on the background model of the pattern.
ks::Param_Slot_Type& Coefficient(ks::Model_Type& model, std::int32_t n, std::int32_t j) {
  return model.GLOBAL_PARAMS(GS::Background_Point + j, n);
}

// Writes the stored coefficients into the grids, each with its own status when `status` is null
// and otherwise all with the one given.
void Put_Coefficients(Pelquin_Type& e, std::int32_t n, const Coefficient_Layout& l, const std::string* status) {
  ks::Model_Type& model = e.Run->Model;
  for (std::int32_t g = 0; g < 4; ++g)
    for (std::int32_t k = 0; k < l.Count[g]; ++k) {
      const ks::Param_Slot_Type& c = Coefficient(model, n, l.First[g] + k);
      // Each grid has one row of pairs, a value and its refine box: coefficient k = 0 takes
      // columns 1 and 2, k = 5 takes columns 11 and 12.
      Grid_Put_Refinable(Coefficient_Grids[g], 2 * k + 1, 1, c.Value, status ? *status : Code_Status(*e.Run, c.Code),
                         Coefficient_Format);
    }
}

bool Store_Coefficients(Pelquin_Type& e, std::int32_t n, const Coefficient_Layout& l) {
  ks::Model_Type& model = e.Run->Model;
  kit::Clear_Kit_Error();
  bool ok = true;
  for (std::int32_t g = 0; g < 4; ++g)
    for (std::int32_t k = 0; k < l.Count[g]; ++k)
      ok = Read_Refinable(Coefficient_Grids[g], 2 * k + 1, 1, Coefficient(model, n, l.First[g] + k)) && ok;
  kit::Clear_Kit_Error();
  if (!ok) {
    kit::Error_Message(Undefined);
    kit::Select_Dialog(Dialog_Background_Coefficients);
  }
  return ok;
}

}  // namespace

// Each line of two or three numbers is a point: position, height and an optional code. Lines with
// another count of numbers, such as a single total, are passed over. On failure `points` is left
// empty and `message` says why.
bool Read_Background_File(const std::string& path, std::size_t limit, std::vector<Background_Point_Type>& points,
                          bool& cubic, std::string& message) {
  points.clear();
  cubic = false;
  orvl::Input_File_Stream in(path);
  if (!in) {
    message = orvl::Unread_File_Text(path, "Cannot open the background file " + path);
    return false;
  }
  std::string line;
  std::vector<float> v;
  std::vector<std::int32_t> iv;
  std::string row;  // the last line of numbers
  // The counter advances for skipped lines as well, so the line named in a message is the line of
  // the file.
  for (std::int32_t number = 1; orvl::Get_Text_Line(in, line); ++number) {
    // Files with CR LF line ends leave a carriage return at the end of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '!') continue;
    const std::string text = orvl::Trim_Text(std::string_view(line).substr(first));
    std::int32_t n = 0;
    orvl::GETNUM(text, v, iv, n);
    // A line of words is passed over; a point with a number damaged is refused.
    if (orvl::Text_Error()) {
      if (const std::string word = orvl::Damaged_Row_Word(text, row, orvl::Between_Rows::Key_Lines); !word.empty()) {
        message = orvl::Not_A_Number_Text("The background point", word, number, path);
        points.clear();
        return false;
      }
      continue;
    }
    row = text;
    if (n != 2 && n != 3) continue;
    // Tested before the point is added: a file with exactly `limit` points is accepted, and only a
    // further point is refused.
    if (points.size() == limit) {
      message = "The background file " + path + " holds more than " + std::to_string(limit) +
                " points (line " + std::to_string(number) + ")";
      points.clear();
      return false;
    }
    // "10.0 250.0" gives a point with code 0. "10.0 250.0 1" gives code 1, and one such line is
    // enough to mark the whole file as cubic.
    points.push_back({v[0], v[1], n == 3 ? v[2] : 0.0f});
    cubic = cubic || n == 3;
  }
  return true;
}

// Sets up the points dialog from the model, then hands its events to Serve_Dialog. The handlers
// hold `run`, a local of this call, by reference, so they must not be used after it returns.
void Dialog_RefPatBackPoints(Pelquin_Type& e, std::int32_t n) {
  const ks::Pattern_Items_Type& it = e.Run->Model.Pattern_Data_Set(n).Items;
  const std::int32_t code = ks::Background_Code(it);
  Points_Run run;
  run.Pattern = n;
  run.Linear = code > 0;
  kit::Load_Dialog(Dialog_Background_Points);
  kit::Set_Dialog_Title(Dialog_Background_Points,
                        std::string(code > 0 ? "Linear interpolation between a set of Background Points: "
                                             : "Interpolation by Cubic splines between a set of Background Points: ") +
                            "Pattern " + Number_Field(n, 2));
  kit::Set_Field_Colour(Id_Count, -1, 0xFFFF00);
  // A model beyond what a pattern holds shows the points it holds.
  const std::int32_t count = std::min(std::abs(code == INT32_MIN ? 0 : code), ks::IBACP);
  kit::Put_Integer(Id_Count, count);
  Set_Rows(run, count);
  Show_Interpolation(run.Linear);
  if (code == 0) {
    Set_Enabled(Id_Points, false);
    Set_Enabled(Id_Refine_All, false);
    Set_Enabled(Id_Fix_All, false);
  }
  Fill_Points(e, run);
  Dialog_Handlers_Type h;
  h.Field = [&](const kit::Message_Type& m) {
    // Step 3 makes column 3 the only one that reacts, with its height in column 2.
    if (m.Value == Id_Points) Grid_Refine_Click(e, m, Id_Points, 3, Point_Format);
    else if (m.Value == Id_Count) Count_Changed(run);
    else if (m.Value == Id_Linear && kit::Get_Radio(Id_Linear) == Id_Linear && !run.Linear) Choose_Linear(e, run);
    else if (m.Value == Id_Cubic && kit::Get_Radio(Id_Linear) == Id_Cubic && run.Linear) Choose_Cubic(run);
  };
  h.Ok = [&] { return Store_Points(e, run); };
  h.Mark = [&](const std::string& status) { Mark_Points(run, status); };
  h.Button = [&](std::int32_t button) {
    if (button == Id_Import) Import_Points(e, run);
  };
  h.Help = "dialog_refpatbackground.htm";
  Serve_Dialog(e, Dialog_Background_Points, h);
}

// Serves the models that are given by coefficients. The layout is chosen once, when the dialog
// opens, and showing, marking and storing all use it, so each value returns to the slot it came
// from.
void Dialog_RefPatBackground(Pelquin_Type& e, std::int32_t n) {
  const ks::Pattern_Items_Type& it = e.Run->Model.Pattern_Data_Set(n).Items;
  const Coefficient_Layout l = Layout_Of(it.Bkg_Model);
  kit::Load_Dialog(Dialog_Background_Coefficients);
  kit::Set_Dialog_Title(Dialog_Background_Coefficients, std::string(l.Title) + "Pattern " + Number_Field(n, 2));
  if (l.Box) kit::Put_Text(Id_Model_Box, l.Box);
  for (std::int32_t g = 0; g < 4; ++g) {
    kit::Set_Row_Label(Coefficient_Grids[g], 1, "Coefficients");
    Set_Enabled(Coefficient_Grids[g], l.First[g] != 0);
  }
  // The file model has four coefficients: the last pair of its grid is locked.
  for (std::int32_t c = 2 * l.Count[0] + 1; l.Count[0] > 0 && c <= 12; ++c)
    kit::Set_Cell_State(Coefficient_Grids[0], c, 1, kit::Field_State::Read_Only);
  Put_Coefficients(e, n, l, nullptr);
  Dialog_Handlers_Type h;
  h.Field = [&](const kit::Message_Type& m) {
    // Step 2: the refine boxes stand in the even columns, each to the right of its value.
    for (std::int32_t g : Coefficient_Grids)
      if (m.Value == g) Grid_Refine_Click(e, m, g, 2, Coefficient_Format);
  };
  h.Ok = [&] { return Store_Coefficients(e, n, l); };
  // Both marks show the stored values again, as the dialog opened with them.
  h.Mark = [&](const std::string& status) { Put_Coefficients(e, n, l, &status); };
  h.Help = "dialog_refpatbackground.htm";
  Serve_Dialog(e, Dialog_Background_Coefficients, h);
}

}  // namespace pelquin
