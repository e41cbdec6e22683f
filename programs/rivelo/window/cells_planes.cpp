// cells_planes.cpp
// The two modeless dialogs that steer the 3-D view: the reciprocal cells (which cells
// show their lattice lines, which turn with the mouse, the index ranges of their lines)
// and the measured electron-diffraction planes (which are shown, their reference angles,
// and the cell search that indexes them).
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

namespace rivelo {
namespace {


// Fills two modeless dialogs from the viewer's state and copies the user's edits back into it.
// Opening a dialog writes the model and display values into its grids; a later field change reads
// the grid back, and the active view is then redrawn. The plane grid is also where the cell search
// writes its results. Grid rows and columns count from 1 and the arrays from 0, hence the many k -
// 1 and i + 1, and the counts are clamped so that no loop runs past an array.
int32_t Cells_In_Use(const Rivelo_Type& r) { return std::clamp(r.Model.N_Cells, 0, Max_Cells); }

/// Rebuilds the spots of the planes shown, turned as the view is.
void Rebuild_Plane_Spots(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  // Must come first: the next call places the spots with this matrix.
  Update_Rotation_Matrix(r);
  Make_ED_Spots(m, m.ED_Planes, m.N_ED_Planes, m.D_Min, r.Display.Rotation_Matrix);
}

}  // namespace

void Open_Cells_Dialog(Rivelo_Type& r) {
  const Display_State_Type& d = r.Display;
  // A dialog still open from before is dropped and loaded afresh, so its grids show the current
  // state.
  if (kit::Dialog_Loaded(Dialog_Cells_Settings)) kit::Unload_Dialog(Dialog_Cells_Settings);
  if (!kit::Load_Dialog(Dialog_Cells_Settings)) return;
  kit::Select_Dialog(Dialog_Cells_Settings);
  for (int32_t k = 1; k <= Cells_In_Use(r); ++k) {
    kit::Put_Cell_Check(Field_Show_Lattice_Grid, k, 1, d.Show_Cell_Lattice[static_cast<std::size_t>(k - 1)]);
    kit::Put_Cell_Check(Field_Move_Cell_Grid, k, 1, d.Move_Cell[static_cast<std::size_t>(k - 1)]);
  }
  // Range rows are filled for all Max_Cells cells, though only those of the cells in use are read
  // back.
  for (int32_t k = 1; k <= Max_Cells; ++k) {
    kit::Set_Row_Label(Field_Lattice_Range_Grid, 2 * k - 1, "Cell-" + std::to_string(k) + " (range) Min");
    kit::Set_Row_Label(Field_Lattice_Range_Grid, 2 * k, "Cell-" + std::to_string(k) + " (range) Max");
    const auto& range = d.Lattice_Range[static_cast<std::size_t>(k - 1)];
    for (int32_t axis = 1; axis <= 3; ++axis) {
      // Bounds lie in pairs, minimum then maximum, per axis: axis 2 gives at = 2, so range[2] goes
      // to the Min row and range[3] to the Max row.
      const std::size_t at = 2 * static_cast<std::size_t>(axis - 1);
      kit::Put_Cell_Integer(Field_Lattice_Range_Grid, axis, 2 * k - 1, range[at]);
      kit::Put_Cell_Integer(Field_Lattice_Range_Grid, axis, 2 * k, range[at + 1]);
    }
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Show_Dialog(Dialog_Cells_Settings, kit::Show_Mode::Modeless);
}

void Read_Lattice_Ranges(Rivelo_Type& r) {
  kit::Select_Dialog(Dialog_Cells_Settings);
  for (int32_t k = 1; k <= Cells_In_Use(r); ++k) {
    auto& range = r.Display.Lattice_Range[static_cast<std::size_t>(k - 1)];
    for (int32_t axis = 1; axis <= 3; ++axis)
      for (int32_t end = 0; end < 2; ++end) {
        int64_t v = 0;
        // The grid holds indices -25..25; anything else leaves the range as it was.
        if (!kit::Get_Cell_Integer(Field_Lattice_Range_Grid, axis, 2 * k - 1 + end, v) || v < -25 || v > 25) continue;
        // For cell 2, axis 3, end 1 the value comes from row 4 and lands in range[5], the maximum
        // of the third axis.
        range[2 * static_cast<std::size_t>(axis - 1) + static_cast<std::size_t>(end)] = static_cast<int32_t>(v);
      }
  }
}

void Cells_Dialog_Changed(Rivelo_Type& r, int32_t field) {
  Display_State_Type& d = r.Display;
  kit::Select_Dialog(Dialog_Cells_Settings);
  if (field == Field_Show_Lattice_Grid || field == Field_Move_Cell_Grid) {
    // Both grids share one layout, so the field picks the array and its whole column is copied.
    auto& flags = field == Field_Show_Lattice_Grid ? d.Show_Cell_Lattice : d.Move_Cell;
    for (int32_t k = 1; k <= Cells_In_Use(r); ++k)
      flags[static_cast<std::size_t>(k - 1)] = kit::Get_Cell_Check(field, k, 1);
  } else if (field == Field_Lattice_Range_Grid) {
    Read_Lattice_Ranges(r);
  }
  Redraw_Active_View(r);
}

void Open_Plane_Angles_Dialog(Rivelo_Type& r) {
  const Viewer_Model_Type& m = r.Model;
  if (kit::Dialog_Loaded(Dialog_Plane_Angles)) kit::Unload_Dialog(Dialog_Plane_Angles);
  if (!kit::Load_Dialog(Dialog_Plane_Angles)) return;
  kit::Select_Dialog(Dialog_Plane_Angles);
  for (int32_t row = 1; row <= Max_ED_Planes; ++row) kit::Set_Row_Label(Field_Planes_Grid, row, std::to_string(row));
  kit::Put_Check(Field_Check_All, false);
  kit::Put_Check(Field_Uncheck_Others, false);
  kit::Put_Integer(Field_Plane_Number, 1);
  for (int32_t i = 0; i < std::clamp(m.N_ED_Planes, 0, Max_ED_Planes); ++i) {
    const ED_Plane& p = m.ED_Planes[static_cast<std::size_t>(i)];
    const int32_t row = i + 1;
    kit::Put_Cell_Text(Field_Planes_Grid, 1, row, orvl::Strip_Text(m.ED_Labels[static_cast<std::size_t>(i)]));
    kit::Put_Cell_Text(Field_Planes_Grid, 2, row, orvl::Fortran_Write("(2f8.4,f8.2)", p.U1, p.U2, p.Angle));
    // Only the lowest bit counts: the -1 that Read_Plane_Angles stores for a shown plane has it
    // set, 0 does not.
    kit::Put_Cell_Check(Field_Planes_Grid, 3, row, (p.State & 1) != 0);
    kit::Put_Cell_Real(Field_Planes_Grid, 4, row, p.Ref_Angle, "F9.3");
  }
  // Leaves only the show check (3) and the reference angle (4) open to editing; columns 5 and 6
  // are filled by Calculate_Cell_Button.
  for (const int32_t c : {1, 2, 5, 6}) kit::Set_Column_State(Field_Planes_Grid, c, kit::Field_State::Read_Only);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Show_Dialog(Dialog_Plane_Angles, kit::Show_Mode::Modeless);
}

void Read_Plane_Angles(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  kit::Select_Dialog(Dialog_Plane_Angles);
  for (int32_t i = 0; i < std::clamp(m.N_ED_Planes, 0, Max_ED_Planes); ++i) {
    ED_Plane& p = m.ED_Planes[static_cast<std::size_t>(i)];
    const int32_t row = i + 1;
    // The angle is read only for checked planes, so one typed in an unchecked row reaches the
    // model once that row is checked.
    if (kit::Get_Cell_Check(Field_Planes_Grid, 3, row)) {
      p.State = -1;
      double angle = 0.0;
      // An unreadable or non-finite entry keeps the plane's previous angle.
      if (kit::Get_Cell_Real(Field_Planes_Grid, 4, row, angle) && std::isfinite(angle))
        p.Ref_Angle = static_cast<float>(angle);
    } else {
      p.State = 0;
    }
  }
  Rebuild_Plane_Spots(r);
}

void Plane_Angles_Dialog_Changed(Rivelo_Type& r, int32_t field) {
  const Viewer_Model_Type& m = r.Model;
  kit::Select_Dialog(Dialog_Plane_Angles);
  const int32_t n = std::clamp(m.N_ED_Planes, 0, Max_ED_Planes);
  // Acts only when the box becomes ticked; clearing it changes no row. Ticking either box clears
  // the other.
  if (field == Field_Check_All && kit::Get_Check(Field_Check_All)) {
    kit::Put_Check(Field_Uncheck_Others, false);
    for (int32_t row = 1; row <= n; ++row) kit::Put_Cell_Check(Field_Planes_Grid, 3, row, true);
  } else if (field == Field_Uncheck_Others && kit::Get_Check(Field_Uncheck_Others)) {
    kit::Put_Check(Field_Check_All, false);
    for (int32_t row = 1; row <= n; ++row) kit::Put_Cell_Check(Field_Planes_Grid, 3, row, false);
    int32_t keep = 1;
    kit::Get_Integer(Field_Plane_Number, keep);
    // Runs after all rows are cleared, so a plane number of 3 leaves only row 3 checked, and one
    // out of range leaves none.
    if (keep >= 1 && keep <= Max_ED_Planes) kit::Put_Cell_Check(Field_Planes_Grid, 3, keep, true);
  }
  // The grid is the source here: checks set above reach the model only through this read.
  Read_Plane_Angles(r);
  Redraw_Active_View(r);
}

void Calculate_Cell_Button(Rivelo_Type& r) {
  bool ok = false;
  const std::vector<Plane_Grid_Row> rows = Calculate_Cell_From_Planes(r.Model, ok);
  // A failed search leaves the status and the grid as they were.
  if (!ok) return;
  Show_Cell_In_Status(r.Model.Cells[0]);
  // The status shows the found cell even when the dialog is closed; only the grid needs it loaded.
  if (!kit::Dialog_Loaded(Dialog_Plane_Angles)) return;
  kit::Select_Dialog(Dialog_Plane_Angles);
  for (const Plane_Grid_Row& row : rows) {
    if (row.Plane < 1 || row.Plane > Max_ED_Planes) continue;
    kit::Put_Cell_Text(Field_Planes_Grid, 5, row.Plane, row.Basis_Text);
    kit::Put_Cell_Text(Field_Planes_Grid, 6, row.Plane, row.Zone_Text);
  }
}

}  // namespace rivelo
