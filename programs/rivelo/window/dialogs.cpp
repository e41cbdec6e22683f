// dialogs.cpp
// The modal dialogs of rivelo's settings commands: resolution circles, the zone axis of
// a view direction, the space group, the resolution range and wavelength, the unit
// cells, the box of the 3-D view, the intensity levels and the indexing tolerances. Each
// fills its fields from the model, waits for the user and, after OK, stores what it
// reads; rebuilding the view is the caller's business.
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/grids.hpp"
#include "kit/selectors.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"
#include "kit/program_messages.hpp"

namespace rivelo {
namespace {



/// A kit colour (r + 256 g + 65536 b) as the 0xRRGGBB of fields and selectors, and back.
int32_t Field_Colour(int32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }
// Exchanging the red and blue bytes is its own inverse, so one function serves both directions:
// pure red is 0x0000FF in the kit and 0xFF0000 in a field, and a second exchange brings it back.
int32_t Kit_Colour(int32_t hex) { return Field_Colour(hex); }

/// Shows `dialog` modal; true when it was left with OK.
bool Run_Modal(int32_t dialog, const std::function<bool(const kit::Message_Type&)>& on_message = {}) {
  // Any other way of leaving the dialog yields false, and the callers then store nothing from the
  // fields.
  return kit::Show_Modal(dialog, on_message) == kit::Id_Ok;
}

void Read_Real(int32_t field, float& value) {
  // The read goes into a copy, so a failed read or a value that is not finite leaves `value` as it
  // was. Callers can therefore pass a member of the model directly.
  float v = value;
  if (kit::Get_Real(field, v) && std::isfinite(v)) value = v;
}

/// The numbers of a text: the reals and how many there are; 0 when a word is no number.
int32_t Numbers_Of(const std::string& text, std::vector<float>& reals, std::vector<int32_t>& ints) {
  int32_t n = 0;
  orvl::GETNUM(text, reals, ints, n);
  // Returning 0 on an error lets callers test for too few numbers and for bad text with one
  // comparison.
  return orvl::Text_Error() ? 0 : n;
}

std::string Cell_Text(const orvl::Cell_Type& c) {
  // The line takes 3 * 11 + 3 * 10 = 63 characters, which fits the 80 that Edit_Cells reads back.
  return orvl::Fortran_Write("(3f11.5,3f10.3)", c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2], c.Cell_Ang[0],
                             c.Cell_Ang[1], c.Cell_Ang[2]);
}

/// Six reals of a cell read from `text`; false when it does not hold six numbers.
bool Six_Reals(const std::string& text, std::array<float, 6>& v) {
  // The numbers are gathered in `w` and copied at the end, so `v` is untouched whenever the result
  // is false.
  std::array<float, 6> w{};
  if (orvl::List_Read(text, w[0], w[1], w[2], w[3], w[4], w[5]) != 0) return false;
  for (const float x : w)
    if (!std::isfinite(x)) return false;
  v = w;
  return true;
}

/// Builds `cell` from six values; on a rejection shows the cell module's message and
/// leaves `cell` at `fallback`.
bool Build_Cell(const std::array<float, 6>& v, orvl::Cell_Type& cell, const orvl::Cell_Type& fallback) {
  // Elements 0 to 2 are the lengths and 3 to 5 the angles. The error state is read directly after
  // the call, before anything else can change it.
  orvl::Set_Cell_Metrics({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell);
  if (!orvl::Cell_Error()) return true;
  kit::Error_Message(orvl::Strip_Text(orvl::Cell_Error_Text().substr(0, orvl::Cell_Error_Text_Length)));
  // The call above was given `cell` itself to fill, so after a rejection its content is replaced
  // as a whole.
  cell = fallback;
  return false;
}

}  // namespace

// Fields exist between Load_Dialog and Unload_Dialog, so filling, running and reading all happen
// between the two. Colour picks collect in `working` and reach the model only after OK; Cancel
// drops them.
void Edit_Resolution_Circles(Rivelo_Type& r) {
  Display_State_Type& d = r.Display;
  Viewer_Model_Type& m = r.Model;
  // The working colours of the two groups of five rows.
  std::array<int32_t, Max_Circles> working = d.Circle_Colour;
  const int32_t grid = Field_Circles_Grid;
  // Grid columns count from 1, the group from 0: the colour cell of the second group is column(1,
  // 4) = 9.
  auto column = [](int32_t group, int32_t c) { return 5 * group + c; };
  if (!kit::Load_Dialog(Dialog_Circles)) return;
  kit::Put_Real(Field_Circles_D_Min, m.D_Min);
  for (int32_t row = 1; row <= 5; ++row) {
    kit::Put_Cell_Text(grid, 1, row, orvl::Fortran_Write("(i2)", row));
    kit::Put_Cell_Text(grid, 6, row, orvl::Fortran_Write("(i2)", row + 5));
    // The number and colour cells of both groups are locked; only Use, D and Pick take input.
    for (const int32_t c : {1, 4, 6, 9}) kit::Set_Cell_State(grid, c, row, kit::Field_State::Read_Only);
  }
  for (int32_t i = 0; i < std::clamp(d.N_Circles, 0, Max_Circles); ++i) {
    // Circle i = 7 lands in group 1, row 3. The handler below inverts this with 5 * group + row -
    // 1 = 7.
    const int32_t group = i < 5 ? 0 : 1, row = i % 5 + 1;
    kit::Put_Cell_Check(grid, column(group, 2), row, true);
    kit::Put_Cell_Real(grid, column(group, 3), row, d.Circle_D[static_cast<std::size_t>(i)], "F8.2");
    kit::Set_Cell_Colour(grid, column(group, 4), row, -1, Field_Colour(d.Circle_Colour[static_cast<std::size_t>(i)]));
  }
  // The handler below lives on Field_Changed messages, so the report is switched on before the
  // dialog runs.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  const bool ok = Run_Modal(Dialog_Circles, [&](const kit::Message_Type& msg) {
    if (msg.Kind != kit::Message_Kind::Field_Changed || msg.Value != grid || msg.Value != msg.Value2) return false;
    if (msg.Column < 1 || msg.Column > 10 || msg.Row < 1 || msg.Row > 5) return false;
    const int32_t group = msg.Column > 5 ? 1 : 0;
    // Reduces the column to its place within the group: column 7 gives group 1 and c = 2, the Use
    // box.
    const int32_t c = msg.Column - 5 * group;
    const std::size_t circle = static_cast<std::size_t>(5 * group + msg.Row - 1);
    if (c == 2) {
      const bool used = kit::Get_Cell_Check(grid, msg.Column, msg.Row);
      // An unused row shows -1 in place of a colour, while `working` still holds the real one, so
      // ticking the row again brings it back.
      kit::Set_Cell_Colour(grid, column(group, 4), msg.Row, -1, used ? Field_Colour(working[circle]) : -1);
    } else if (c == 5 && kit::Get_Cell_Check(grid, msg.Column, msg.Row)) {
      // The box acts as a button: it is cleared at once, ready for the next pick. Should clearing
      // it report another change, the test above finds the box empty and nothing more happens.
      kit::Put_Cell_Check(grid, msg.Column, msg.Row, false);
      // Without a chosen colour the result is empty, and both the working colour and the cell stay
      // as they are.
      if (const std::optional<int32_t> chosen = kit::Ask_Colour(Field_Colour(working[circle]))) {
        working[circle] = Kit_Colour(*chosen);
        kit::Set_Cell_Colour(grid, column(group, 4), msg.Row, -1, *chosen);
      }
    }
    return false;
  });
  if (ok) {
    float d_min = m.D_Min;
    Read_Real(Field_Circles_D_Min, d_min);
    if (d_min > 0.0f) m.D_Min = d_min;
    else kit::Error_Message("The resolution d_min must be a positive number of angstroms");
    // The table is packed: the circles keep their order, rows not used leave no gap.
    d.N_Circles = 0;
    for (int32_t group = 0; group < 2; ++group)
      for (int32_t row = 1; row <= 5; ++row) {
        double value = 0.0;
        if (!kit::Get_Cell_Check(grid, column(group, 2), row)) continue;
        // A ticked row whose D cannot be read, is not finite or is negative is passed over before
        // N_Circles grows.
        if (!kit::Get_Cell_Real(grid, column(group, 3), row, value) || !std::isfinite(value) || value < 0.0) continue;
        const std::size_t at = static_cast<std::size_t>(d.N_Circles++);
        // The colour is looked up by the row it came from, not by the packed position. With
        // circles 0, 2 and 6 in use, the third entry takes working[6].
        d.Circle_Colour[at] = working[static_cast<std::size_t>(5 * group + row - 1)];
        d.Circle_D[at] = static_cast<float>(value);
      }
  }
  kit::Unload_Dialog(Dialog_Circles);
}

// `status` is 0 when a plane was found and 1 when the axis gave none. It stays -1 when the dialog
// did not load, was cancelled, or held fewer than three numbers.
void Ask_Zone_Axis(Rivelo_Type& r, int32_t& status) {
  Viewer_Model_Type& m = r.Model;
  status = -1;
  if (!kit::Load_Dialog(Dialog_Zone_Axis)) return;
  if (Run_Modal(Dialog_Zone_Axis)) {
    const std::string text = kit::Get_Text(Field_Zone_Axis).substr(0, 40);
    std::vector<float> reals;
    std::vector<int32_t> ints;
    // At least three numbers are needed before ints[0] to ints[2] may be read; further ones are
    // ignored. "1 1 0" gives the axis {1, 1, 0}.
    if (!orvl::Strip_Text(text).empty() && Numbers_Of(text, reals, ints) > 2) {
      const orvl::Cell_Int_Vector axis{ints[0], ints[1], ints[2]};
      bool found = false;
      orvl::Zone_Plane_Basis(m.D_Min, axis, m.Cells[0], m.View_Zone, found);
      if (found) {
        status = 0;
        m.Layer_Axis = 4;
      } else {
        status = 1;
      }
    }
  }
  kit::Unload_Dialog(Dialog_Zone_Axis);
}

void Change_Space_Group(Rivelo_Type& r, int32_t& status) {
  Viewer_Model_Type& m = r.Model;
  // Set_SpaceGroup writes straight into m.SpG, so the old group is copied first to be put back
  // after a rejected symbol.
  const orvl::Space_Group_Type kept = m.SpG;
  status = -1;
  if (!kit::Load_Dialog(Dialog_Space_Group)) return;
  kit::Put_Text(Field_Space_Group, orvl::Strip_Text(m.SpG.HM_Symbol.substr(0, 20)));
  if (Run_Modal(Dialog_Space_Group)) {
    // 0 reports that OK was pressed, even if the text is empty or the symbol is rejected; in both
    // cases the former group remains.
    status = 0;
    const std::string text = orvl::Strip_Text(kit::Get_Text(Field_Space_Group).substr(0, 30));
    if (!text.empty()) {
      orvl::Set_SpaceGroup(text, m.SpG);
      if (orvl::Symmetry_Error()) {
        kit::Error_Message(orvl::Strip_Text(orvl::Symmetry_Error_Text().substr(0, orvl::Symmetry_Error_Text_Length)));
        m.SpG = kept;
      }
    }
  }
  // Comes after a possible restore, so the status shows the group that is really in force.
  Show_Space_Group_In_Status(m.SpG);
  kit::Unload_Dialog(Dialog_Space_Group);
}

void Edit_Resolution_Range(Rivelo_Type& r, int32_t& status) {
  Viewer_Model_Type& m = r.Model;
  status = -1;
  if (!kit::Load_Dialog(Dialog_Resolution)) return;
  kit::Put_Real(Field_D_Min, m.D_Min);
  kit::Put_Real(Field_D_Max, m.D_Max);
  kit::Put_Real(Field_Wavelength, m.Lambda);
  // Kept to tell afterwards whether the resolution became finer.
  const float old_d_min = m.D_Min;
  if (Run_Modal(Dialog_Resolution)) {
    status = 0;
    // D_Min passes through a local because it must be positive to be stored; the other two go
    // directly into the model.
    float d_min = m.D_Min;
    Read_Real(Field_D_Min, d_min);
    Read_Real(Field_D_Max, m.D_Max);
    Read_Real(Field_Wavelength, m.Lambda);
    // A limit of no size would ask for a lattice without end.
    if (d_min > 0.0f) m.D_Min = d_min;
    else kit::Error_Message("D_Min must be a positive number of angstroms: it stays " +
                           orvl::Strip_Text(orvl::Fortran_Write("(f10.4)", m.D_Min)));
    // A smaller D_Min reaches further into reciprocal space, so the box is reset to fit: going
    // from 1.0 to 0.5 sets the limits to -2 and +2, replacing limits entered by hand. A larger or
    // equal D_Min leaves the box alone.
    if (m.D_Min < old_d_min) {
      for (std::size_t i = 0; i < 3; ++i) {
        m.XYZ_Limits[i] = -1.0f / m.D_Min;
        m.XYZ_Limits[i + 3] = 1.0f / m.D_Min;
      }
    }
  }
  kit::Unload_Dialog(Dialog_Resolution);
}

void Edit_Cells(Rivelo_Type& r, int32_t& status) {
  Viewer_Model_Type& m = r.Model;
  status = -1;
  if (!kit::Load_Dialog(Dialog_Unit_Cells)) return;
  kit::Put_Text(Field_Cell_1, Cell_Text(m.Cells[0]));
  // Only cells in use are shown; the other lines stay without text from here.
  if (m.N_Cells > 1) kit::Put_Text(Field_Cell_2, Cell_Text(m.Cells[1]));
  if (m.N_Cells > 2) kit::Put_Text(Field_Cell_3, Cell_Text(m.Cells[2]));
  kit::Put_Check(Field_Multiple_Cells, false);
  // Copied before any rebuilding, as the fallback that Build_Cell needs when it rejects the
  // values.
  const orvl::Cell_Type first = m.Cells[0];
  if (Run_Modal(Dialog_Unit_Cells)) {
    status = 0;
    const bool multiple = kit::Get_Check(Field_Multiple_Cells);
    const std::string text = kit::Get_Text(Field_Cell_1).substr(0, 80);
    if (!orvl::Strip_Text(text).empty()) {
      std::vector<float> v;
      std::vector<int32_t> iv;
      // This test comes first, so v[0] to v[5] exist when the next branch reads them.
      if (Numbers_Of(text, v, iv) < 6) {
        kit::Error_Message("6 real numbers should be given for the cell parameters");
      } else if (Build_Cell({v[0], v[1], v[2], v[3], v[4], v[5]}, m.Cells[0], first)) {
        m.N_Cells = std::max(m.N_Cells, 1);
      }
    }
    if (multiple) {
      // The third cell counts only beside a second one: the cells in use are 1..N_Cells.
      for (const auto& [field, k] : {std::pair{Field_Cell_2, 1}, std::pair{Field_Cell_3, 2}}) {
        const std::string more = kit::Get_Text(field).substr(0, 80);
        std::array<float, 6> v{};
        // A line that is empty or does not hold six numbers is skipped without a message. With one
        // cell in use, filling only the third line does nothing (1 < 2); filling both works, as
        // the second line is handled first and raises N_Cells to 2.
        if (orvl::Strip_Text(more).empty() || m.N_Cells < k || !Six_Reals(more, v)) continue;
        Build_Cell(v, m.Cells[static_cast<std::size_t>(k)], first);
        m.N_Cells = std::max(m.N_Cells, k + 1);
      }
    }
  }
  // The axes derive from the cells, so they are rebuilt only when all cells are settled. This also
  // runs after Cancel.
  Build_Cell_Axes(m);
  Show_Cell_In_Status(m.Cells[0]);
  kit::Unload_Dialog(Dialog_Unit_Cells);
}

void Edit_Xyz_Limits(Rivelo_Type& r, int32_t& status) {
  Viewer_Model_Type& m = r.Model;
  status = -1;
  if (!kit::Load_Dialog(Dialog_XYZ_Limits)) return;
  // The limits hold the three minima in elements 0 to 2 and the three maxima in 3 to 5; the
  // reading loop below uses the same layout.
  for (int32_t j = 0; j < 3; ++j) {
    kit::Put_Cell_Real(Field_XYZ_Grid, 1, j + 1, m.XYZ_Limits[static_cast<std::size_t>(j)], "F10.4");
    kit::Put_Cell_Real(Field_XYZ_Grid, 2, j + 1, m.XYZ_Limits[static_cast<std::size_t>(j + 3)], "F10.4");
  }
  kit::Put_Check(Field_XYZ_Default, false);
  if (Run_Modal(Dialog_XYZ_Limits)) {
    status = 0;
    // The ticked box wins over whatever the grid holds. With D_Min = 0.8 each axis runs from -1.25
    // to 1.25.
    if (kit::Get_Check(Field_XYZ_Default)) {
      for (std::size_t i = 0; i < 3; ++i) {
        m.XYZ_Limits[i] = -1.0f / m.D_Min;
        m.XYZ_Limits[i + 3] = 1.0f / m.D_Min;
      }
    } else {
      for (int32_t j = 0; j < 3; ++j)
        for (int32_t c = 1; c <= 2; ++c) {
          double v = 0.0;
          // Each limit is stored on its own, so one unreadable cell keeps its old value while the
          // others change.
          if (kit::Get_Cell_Real(Field_XYZ_Grid, c, j + 1, v) && std::isfinite(v))
            m.XYZ_Limits[static_cast<std::size_t>(j + 3 * (c - 1))] = static_cast<float>(v);
        }
    }
  }
  kit::Unload_Dialog(Dialog_XYZ_Limits);
}

// `status` becomes 0 with OK and stays -1 when the dialog is cancelled or does not load. Each
// level is read on its own, so one bad entry does not hold back the other.
void Edit_Intensity_Levels(Rivelo_Type& r, int32_t& status) {
  Viewer_Model_Type& m = r.Model;
  status = -1;
  if (!kit::Load_Dialog(Dialog_Levels)) return;
  kit::Put_Real(Field_Int_Min, m.Int_Min);
  kit::Put_Real(Field_Int_Max, m.Int_Max);
  if (Run_Modal(Dialog_Levels)) {
    status = 0;
    Read_Real(Field_Int_Min, m.Int_Min);
    Read_Real(Field_Int_Max, m.Int_Max);
  }
  kit::Unload_Dialog(Dialog_Levels);
}

// Follows the same scheme as the intensity levels: the tolerances are written into the model one
// by one after OK, and an unreadable entry keeps its former value.
void Edit_Tolerances(Rivelo_Type& r, int32_t& status) {
  Viewer_Model_Type& m = r.Model;
  status = -1;
  if (!kit::Load_Dialog(Dialog_Tolerances)) return;
  kit::Put_Real(Field_Ang_Tol, m.Ang_Tol);
  kit::Put_Real(Field_D_Tol, m.D_Tol);
  kit::Put_Real(Field_Rec_Tol, m.Rec_Tol);
  if (Run_Modal(Dialog_Tolerances)) {
    status = 0;
    Read_Real(Field_Ang_Tol, m.Ang_Tol);
    Read_Real(Field_D_Tol, m.D_Tol);
    Read_Real(Field_Rec_Tol, m.Rec_Tol);
  }
  kit::Unload_Dialog(Dialog_Tolerances);
}

}  // namespace rivelo
