// dynamic_cell.cpp
// The dynamic change of the unit cell: a modeless dialog whose trackbars move the six
// parameters of the first cell while the view follows at once. Only the parameters that
// the crystal system leaves free move; the tied ones follow. A "Fine" box narrows the
// reach of a trackbar around the value reached so far; the space group can be changed
// in the dialog too.
#include <cmath>

#include "kit/dialogs.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"
#include "kit/program_messages.hpp"

namespace rivelo {
namespace {

void Put_Percent_Labels(std::size_t p, const std::string& percent) {
  kit::Put_Text(Dynamic_Left_Labels[p], "-" + percent);
  kit::Put_Text(Dynamic_Right_Labels[p], "+" + percent);
}

void Put_Cell_Value(std::size_t p, float value) {
  kit::Put_Real(Dynamic_Edit_Fields[p], value, p < 3 ? "F12.4" : "F10.3");
}

/// After a change of the dialog: the 3-D view follows the cell; the flat view is built
/// again on the new cell.
void Follow(Rivelo_Type& r) {
  if (r.Display.Mode_3D) Draw_3D_View(r);
  else if (r.Display.Mode_2D) Rebuild_Plane_View(r);
}

}  // namespace

void Set_Dynamic_Cell_Fields(Rivelo_Type& r) {
  Dynamic_Cell_Type& dc = r.Dynamic;
  kit::Select_Dialog(Dialog_Dynamic_Cell);
  kit::Put_Text(Field_Dynamic_Group, orvl::Strip_Text(r.Model.SpG.HM_Symbol.substr(0, 20)));
  dc.Crystal_System_Text = orvl::Strip_Text(r.Model.SpG.Crystal_System.substr(0, 20));
  const std::array<bool, 6> free = orvl::Free_Cell_Parameters(dc.Crystal_System_Text);
  for (std::size_t p = 0; p < 6; ++p) {
    kit::Set_Field_State(Dynamic_Edit_Fields[p], free[p] ? kit::Field_State::Enabled : kit::Field_State::Read_Only);
    kit::Set_Field_State(Dynamic_Trackbars[p], free[p] ? kit::Field_State::Enabled : kit::Field_State::Disabled);
    kit::Set_Field_State(Dynamic_Fine_Boxes[p], free[p] ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  }
  orvl::Impose_Cell_Constraints(dc.Crystal_System_Text, dc.Cell_Now);
}

void Open_Dynamic_Cell_Dialog(Rivelo_Type& r) {
  Dynamic_Cell_Type& dc = r.Dynamic;
  const orvl::Cell_Type& cell = r.Model.Cells[0];
  if (kit::Dialog_Loaded(Dialog_Dynamic_Cell)) kit::Unload_Dialog(Dialog_Dynamic_Cell);
  if (!kit::Load_Dialog(Dialog_Dynamic_Cell)) return;
  kit::Select_Dialog(Dialog_Dynamic_Cell);
  for (std::size_t p = 0; p < 6; ++p) {
    Put_Percent_Labels(p, "100%");
    kit::Put_Check(Dynamic_Fine_Boxes[p], false);
    kit::Put_Integer(Dynamic_Trackbars[p], 0);
    dc.Step_Divisor[p] = 100.0f;
  }
  dc.Crystal_System_Text = orvl::Strip_Text(r.Model.SpG.Crystal_System.substr(0, 12));
  for (std::size_t p = 0; p < 6; ++p) {
    dc.Cell_Now[p] = p < 3 ? cell.Cell_Len[p] : cell.Cell_Ang[p - 3];
    Put_Cell_Value(p, dc.Cell_Now[p]);
  }
  dc.Cell_Base = dc.Cell_Now;
  for (std::size_t p = 0; p < 6; ++p) {
    kit::Set_Field_State(Dynamic_Trackbars[p], kit::Field_State::Disabled);
    kit::Set_Field_State(Dynamic_Fine_Boxes[p], kit::Field_State::Disabled);
  }
  Set_Dynamic_Cell_Fields(r);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Show_Dialog(Dialog_Dynamic_Cell, kit::Show_Mode::Modeless);
}

void Apply_Dynamic_Cell(Rivelo_Type& r, int32_t& status, std::string& message) {
  Viewer_Model_Type& m = r.Model;
  Dynamic_Cell_Type& dc = r.Dynamic;
  status = -1;
  message.clear();
  kit::Select_Dialog(Dialog_Dynamic_Cell);
  const std::string symbol = orvl::Strip_Text(kit::Get_Text(Field_Dynamic_Group).substr(0, 80));
  const orvl::Space_Group_Type kept = m.SpG;
  if (!symbol.empty() && symbol != orvl::Strip_Text(m.SpG.HM_Symbol)) {
    orvl::Set_SpaceGroup(symbol, m.SpG);
    if (orvl::Symmetry_Error()) {
      kit::Error_Message(orvl::Strip_Text(orvl::Symmetry_Error_Text().substr(0, orvl::Symmetry_Error_Text_Length)));
      m.SpG = kept;
    }
  }
  dc.Crystal_System_Text = orvl::Strip_Text(m.SpG.Crystal_System.substr(0, 20));
  for (std::size_t p = 0; p < 6; ++p) {
    float v = dc.Cell_Now[p];
    if (kit::Get_Real(Dynamic_Edit_Fields[p], v) && std::isfinite(v)) dc.Cell_Now[p] = v;
  }
  orvl::Impose_Cell_Constraints(dc.Crystal_System_Text, dc.Cell_Now);
  const std::array<float, 6>& c = dc.Cell_Now;
  const orvl::Cell_Type previous = m.Cells[0];
  orvl::Set_Cell_Metrics({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, m.Cells[0]);
  if (orvl::Cell_Error()) {
    // Angles that close no cell: the cell stays as it was.
    message = orvl::Strip_Text(orvl::Cell_Error_Text().substr(0, orvl::Cell_Error_Text_Length));
    kit::Error_Message(message);
    m.Cells[0] = previous;
    return;
  }
  m.N_Cells = std::max(m.N_Cells, 1);
  Build_Cell_Axes(m);
  // The view keeps its orientation: the new axes are turned as the old ones were.
  const Mat3& o = r.Display.Orientation_Matrix;
  for (std::size_t j = 1; j <= 3; ++j) {
    m.Cell_Axes_View[j] = orvl::Multiply(o, m.Cell_Axes_View[j]);
    m.Cell_Axes[j] = m.Cell_Axes_View[j];
  }
  m.Cell_Axes[0] = m.Cell_Axes_View[0];
  Show_Cell_In_Status(m.Cells[0]);
  status = 0;
}

void Dynamic_Trackbar_Moved(Rivelo_Type& r, std::size_t p) {
  Dynamic_Cell_Type& dc = r.Dynamic;
  kit::Select_Dialog(Dialog_Dynamic_Cell);
  if (orvl::Free_Cell_Parameters(dc.Crystal_System_Text)[p]) {
    int32_t t = 0;
    kit::Get_Integer(Dynamic_Trackbars[p], t);
    t = std::clamp(t, -50, 50);
    dc.Cell_Now[p] = dc.Cell_Base[p] * (1.0f + static_cast<float>(t) / dc.Step_Divisor[p]);
    Put_Cell_Value(p, dc.Cell_Now[p]);
    if (p == 0) {
      const int32_t s = orvl::Crystal_System_Index(dc.Crystal_System_Text);
      // b follows a in the tetragonal, trigonal and hexagonal systems, b and c in the cubic.
      std::vector<std::size_t> tied;
      if (s >= 3 && s <= 5) tied = {1};
      if (s == 6) tied = {1, 2};
      for (const std::size_t q : tied) {
        dc.Cell_Now[q] = dc.Cell_Now[0];
        Put_Cell_Value(q, dc.Cell_Now[q]);
        kit::Put_Integer(Dynamic_Trackbars[q], t);
      }
    }
  }
  int32_t status = 0;
  std::string message;
  Apply_Dynamic_Cell(r, status, message);
  Follow(r);
}

void Dynamic_Fine_Switched(Rivelo_Type& r, std::size_t p) {
  Dynamic_Cell_Type& dc = r.Dynamic;
  kit::Select_Dialog(Dialog_Dynamic_Cell);
  dc.Cell_Base[p] = dc.Cell_Now[p];
  kit::Put_Integer(Dynamic_Trackbars[p], 0);
  const bool length = p < 3;
  if (kit::Get_Check(Dynamic_Fine_Boxes[p])) {
    dc.Step_Divisor[p] = length ? 1000.0f : 200.0f;
    Put_Percent_Labels(p, length ? "10%" : "20%");
  } else {
    dc.Step_Divisor[p] = 100.0f;
    Put_Percent_Labels(p, "100%");
  }
  Follow(r);
}

void Dynamic_Space_Group_Changed(Rivelo_Type& r) {
  int32_t status = 0;
  std::string message;
  Apply_Dynamic_Cell(r, status, message);
  Set_Dynamic_Cell_Fields(r);
  Follow(r);
}

}  // namespace rivelo
