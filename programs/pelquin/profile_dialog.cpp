// profile_dialog.cpp
// The profile parameters of a phase in a pattern: scale and overall displacement, the cell,
// the widths and shape of the peaks, the widths of the second wavelength, the asymmetry (or,
// for time of flight, the exponential decay) and the preferred orientation, each value with
// its refine box. Which parameters show, under which titles, follows the data type of the
// pattern and the profile function of the phase: energy-dispersive patterns take the
// layout of constant wavelength throughout (titles, values, pages and help), the one their
// grids and slots share.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace PS = ks::Phase_Slot;

using namespace profile_fields;
// Twelve columns with six decimals; the width, shape, decay, axial and preferred-orientation grids
// share it, while the factors and the cell bring their own formats.
constexpr const char* Value_Format = "(f12.6)";
/// A click on a refine box writes its value again: in the format it is shown in, so that
/// no digit is lost by ticking a box.
constexpr const char* Click_Format = Value_Format;

/// One value column of a grid: its title and the slot it shows.
struct Column_Slot {
  std::string Title;
  std::int32_t Slot;
};
using Layout = std::vector<Column_Slot>;

/// What the data type and the profile function make of the dialog.
struct Profile_Layout {
  // Besides choosing the layout, this turns the second wavelength off, retitles the asymmetry page
  // and picks the help page.
  bool Tof = false;
  // The order of the entries is the order of the pairs on screen. An empty Asym_More or Axial
  // makes Fill disable that grid, and Store then reads nothing from it.
  Layout Fwhm, Shape, Asym, Asym_More, Axial;
  bool Shape_Titled = true;  ///< false: the template titles stay
};

/// The layout of a pattern's unit and a shape; what is the shape's own comes from its row.
Profile_Layout Layout_Of(ks::X_Unit unit, ks::Peak_Shape shape) {
  const ks::Peak_Shape_Row& row = ks::Shape_Row(shape);
  Profile_Layout l;
  l.Tof = unit == ks::X_Unit::Time_Of_Flight;
  if (l.Tof) {
    // Nine pairs, as in the split layout below, so either of them needs the 18-column form of the
    // width grid.
    l.Fwhm = {{"Sig_2", PS::Sig2}, {"Sig_1", PS::Sig1}, {"Sig_0", PS::Sig0}, {"Z1", PS::Z1},     {"Gam_2", PS::Gam2},
              {"Gam_1", PS::Gam1}, {"Gam_0", PS::Gam0}, {"LStr", PS::LStr}, {"LSiz", PS::LSiz}};
    l.Shape = {{"Extinc", PS::ExtTOF}};
    // The two absorption pairs follow Extinc, which puts their values in columns 3 and 5 of the
    // shape grid.
    if (row.Editor.Tof_Absorption) l.Shape.insert(l.Shape.end(), {{"Abs1", PS::TOF_Abs1}, {"Abs2", PS::TOF_Abs2}});
    // The fourth pair is one and the same slot under either title; only the label changes for
    // shapes with the moderator kappa.
    l.Asym = {{"Alph0", PS::Alph0}, {"Beta0", PS::Beta0}, {"Alph1", PS::Alph1}, {row.Moderator_Kappa ? "kappa" : "Beta1", PS::Beta1}};
    // Without thermal lines Asym_More stays empty, which is what disables the second decay grid.
    if (row.Thermal_Lines)
      l.Asym_More = {{"Alph0T", PS::Alph0t}, {"Beta0T", PS::Beta0t}, {"Alph1T", PS::Alph1t}, {"Beta1T", PS::Beta1t}};
  } else {
    // A split shape has a second set of U, V and W and two shape values in the width grid; other
    // shapes need four pairs only.
    if (row.Split)
      l.Fwhm = {{"Ul", PS::U},   {"Vl", PS::V},   {"Wl", PS::W},   {"IG", PS::GauSiz}, {"U_r", PS::Ur},
                {"V_r", PS::Vr}, {"W_r", PS::Wr}, {"Shp1", PS::Shp1}, {"Shp2", PS::Shp2}};
    else
      l.Fwhm = {{"U", PS::U}, {"V", PS::V}, {"W", PS::W}, {"IG", PS::GauSiz}};
    // Columns without a title are dropped and the later ones close up: titles "A", "" and "B" give
    // two entries, and B lands in grid column 3, not 5. Read_Layout uses the same list, so each
    // value still returns to its own slot.
    for (const ks::Shape_Editor_Column& c : row.Editor.Columns)
      if (!c.Title.empty()) l.Shape.push_back({std::string(c.Title), c.Slot});
    l.Shape_Titled = row.Editor.Titled;
    l.Asym = {{"Asym1", PS::Asy1}, {"Asym2", PS::Asy2}, {"Asym3", PS::Asy3}, {"Asym4", PS::Asy4}};
  }
  // Set for both data types, since it depends on the shape's row alone.
  if (row.Axial_Divergence) l.Axial = {{"S_L", PS::S_L}, {"D_L", PS::D_L}};
  return l;
}

/// Columns, titles and values of a grid of pairs; the columns beyond the layout are spare.
void Show_Layout(const Pelquin_Type& e, std::int32_t grid, const Layout& layout, std::int32_t phase,
                 std::int32_t pattern, bool titled = true) {
  const ks::Model_Type& model = e.Run->Model;
  for (std::size_t k = 0; k < layout.size(); ++k) {
    // A pair takes two columns, the value in the odd one and its refine box in the next: entry k =
    // 0 has its value in column 1, k = 2 in column 5.
    const std::int32_t c = 2 * static_cast<std::int32_t>(k) + 1;
    kit::Set_Column_Label(grid, c, layout[k].Title);
    Put_Slot(e, grid, c, 1, model.PHASE_PARAMS(phase, layout[k].Slot, pattern), Value_Format);
  }
  // With `titled` false the spare columns keep the labels and the state they have in the template;
  // the columns of the layout have been labelled above in either case.
  if (!titled) return;
  // Starts at the first column after the last pair: four pairs fill columns 1 to 8, so the spare
  // ones run from 9 to the width of the grid.
  for (std::int32_t c = 2 * static_cast<std::int32_t>(layout.size()) + 1; c <= kit::Grid_Columns(grid); ++c) {
    kit::Set_Column_Label(grid, c, " ");
    kit::Set_Cell_State(grid, c, 1, kit::Field_State::Read_Only);
  }
}

// The inverse of Show_Layout: it needs the same layout and the page selected beforehand, or values
// would go to the wrong slots. An empty layout reads nothing and returns true.
bool Read_Layout(Pelquin_Type& e, std::int32_t grid, const Layout& layout, std::int32_t phase, std::int32_t pattern) {
  bool ok = true;
  // The read stands before `&& ok`, so a bad field does not stop the later ones from being read;
  // the result is false if at least one failed.
  for (std::size_t k = 0; k < layout.size(); ++k)
    ok = Read_Refinable(grid, 2 * static_cast<std::int32_t>(k) + 1, 1, e.Run->Model.PHASE_PARAMS(phase, layout[k].Slot, pattern)) &&
         ok;
  return ok;
}

/// Rows 1..n of the axes grid editable but the Fraction box of row n; the others locked.
void Lock_Axes(std::int32_t n) {
  // With n = 2, row 1 is open in columns 1 to 7, row 2 in columns 1 to 6, and rows 3 to 5 are
  // locked. With n = 0 the whole grid is locked.
  for (std::int32_t r = 1; r <= 5; ++r)
    for (std::int32_t c = 1; c <= 7; ++c) Set_Cell_Enabled(Id_Axes, c, r, r <= n && !(r == n && c == 7));
}

// What one opening of the dialog works on. It is set once before Fill and passed unchanged to
// Store, so that both walk the same slots in the same columns.
struct Profile_Run {
  std::int32_t Phase = 0, Pattern = 0;
  Profile_Layout L;
};

// Copies the model into the controls, page by page. Grid and field calls act on the selected
// dialog, so each Select_Dialog must come before the fields of its page, and the last one returns
// to the main dialog.
void Fill(Pelquin_Type& e, const Profile_Run& run) {
  const ks::Model_Type& model = e.Run->Model;
  const std::int32_t p = run.Phase, n = run.Pattern;
  const ks::Phase_Pattern_Type& pp = model.Phase_Pattern_Data(p, n);
  const ks::Pattern_Items_Type& pat = model.Pattern_Data_Set(n).Items;
  kit::Select_Dialog(Dialog_Profile);
  Put_Slot(e, Id_Factors, 1, 1, model.PHASE_PARAMS(p, PS::Scale, n), "(g12.5)");
  Put_Slot(e, Id_Factors, 3, 1, model.PHASE_PARAMS(p, PS::Bov, n), "(g12.5)");
  // The cell shown is the phase's own copy for this pattern, Pattern_Cell; only the refine status
  // comes from the code of the parameter slot. The first three values get six decimals, the last
  // three get three.
  for (std::int32_t k = 0; k < 6; ++k)
    Grid_Put_Refinable(Id_Cell, 2 * k + 1, 1, pp.Pattern_Cell[static_cast<std::size_t>(k)],
                       Code_Status(*e.Run, model.PHASE_PARAMS(p, PS::Cell + k, n).Code), k < 3 ? "(f11.6)" : "(f11.3)");
  kit::Select_Dialog(Page_Fwhm);
  // Nine pairs (time of flight or split shape) need 18 columns, four pairs need 8. The width must
  // be set before Show_Layout, which blanks the spare columns up to the current grid width.
  const bool wide = run.L.Fwhm.size() > 4;
  kit::Set_Grid_Columns(Id_Fwhm, wide ? 18 : 8);
  Show_Layout(e, Id_Fwhm, run.L.Fwhm, p, n);
  Show_Layout(e, Id_Shape, run.L.Shape, p, n, run.L.Shape_Titled);
  // The second wavelength starts off and its grid disabled. Time of flight also locks the check
  // box; otherwise a Ratio_Sign of 1 turns both on.
  kit::Put_Check(Id_Second, false);
  Set_Enabled(Id_Second_Grid, false);
  if (run.L.Tof) {
    Set_Enabled(Id_Second, false);
  } else if (pat.Ratio_Sign == 1) {
    kit::Put_Check(Id_Second, true);
    Set_Enabled(Id_Second_Grid, true);
  }
  // Filled even when the grid is disabled, so ticking the box later shows the stored values
  // instead of blanks.
  for (std::int32_t k = 0; k < 3; ++k) Put_Slot(e, Id_Second_Grid, 2 * k + 1, 1, model.PHASE_PARAMS(p, PS::U2 + k, n), Value_Format);
  kit::Select_Dialog(Page_Asymmetry);
  if (run.L.Tof) kit::Set_Dialog_Title(Page_Asymmetry, "Exponential Decay Parameters");
  Show_Layout(e, Id_Asym, run.L.Asym, p, n);
  Set_Enabled(Id_Asym_More, !run.L.Asym_More.empty());
  if (!run.L.Asym_More.empty()) Show_Layout(e, Id_Asym_More, run.L.Asym_More, p, n);
  Set_Enabled(Id_Axial, !run.L.Axial.empty());
  if (!run.L.Axial.empty()) Show_Layout(e, Id_Axial, run.L.Axial, p, n);
  kit::Select_Dialog(Page_Orientation);
  kit::Set_Field_Colour(Id_Axes_Count, -1, 0xFFFF00);
  // Without a multi-axial model there is a single axis: the count is fixed at 1 and only the three
  // direction cells of row 1 can be edited.
  if (!ks::Is_Multi_Axial(pat.Nor)) {
    kit::Put_Integer(Id_Axes_Count, 1);
    Set_Enabled(Id_Axes_Count, false);
    Set_Enabled(Id_Steps, false);
    for (std::int32_t c = 0; c < 3; ++c) kit::Put_Cell_Real(Id_Axes, c + 1, 1, pp.PO_Axis[0][static_cast<std::size_t>(c)], "F12.6");
    for (std::int32_t r = 1; r <= 5; ++r)
      for (std::int32_t c = 1; c <= 7; ++c) Set_Cell_Enabled(Id_Axes, c, r, r == 1 && c <= 3);
  } else {
    // The clamp keeps the row loop inside PO_Axis, whatever count the model holds.
    const std::int32_t axes = std::clamp(pp.Items.naxes, 0, ks::N_PO_AXES);
    kit::Put_Integer(Id_Axes_Count, axes);
    if (pat.Nor == ks::Orientation_Model::Multi_Axial) Set_Enabled(Id_Steps, false);
    else kit::Put_Integer(Id_Steps, pp.Items.N_Int_steps);
    // Columns 1 to 3 hold the direction, 4 and 5 the first parameter with its box, 6 and 7 the
    // fraction with its box. Grid rows count from 1, PO_Axis from 0.
    for (std::int32_t r = 1; r <= axes; ++r) {
      for (std::int32_t c = 0; c < 3; ++c)
        kit::Put_Cell_Real(Id_Axes, c + 1, r, pp.PO_Axis[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)], "F12.6");
      Put_Slot(e, Id_Axes, 4, r, model.PHASE_PARAMS(p, PS::MD_r + 2 * r, n), Value_Format);
      Put_Slot(e, Id_Axes, 6, r, model.PHASE_PARAMS(p, PS::Fraction + 2 * r, n), Value_Format);
    }
    Lock_Axes(axes);
  }
  Put_Slot(e, Id_Pref, 1, 1, model.PHASE_PARAMS(p, PS::Pref1, n), Value_Format);
  Put_Slot(e, Id_Pref, 3, 1, model.PHASE_PARAMS(p, PS::Pref2, n), Value_Format);
  kit::Select_Dialog(Dialog_Profile);
}

/// OK: each group stored as it is read; false, with its message, at the first that fails.
bool Store(Pelquin_Type& e, const Profile_Run& run) {
  ks::Model_Type& model = e.Run->Model;
  const std::int32_t p = run.Phase, n = run.Pattern;
  ks::Phase_Pattern_Type& pp = model.Phase_Pattern_Data(p, n);
  ks::Pattern_Items_Type& pat = model.Pattern_Data_Set(n).Items;
  // Always returns false, so that `return fail(...)` reports the group, goes back to the main
  // dialog and keeps the window open. Groups read before the failure have already been written to
  // the model.
  auto fail = [](const char* message) {
    kit::Error_Message(message);
    kit::Select_Dialog(Dialog_Profile);
    return false;
  };
  kit::Select_Dialog(Dialog_Profile);
  kit::Clear_Kit_Error();
  bool ok = Read_Refinable(Id_Factors, 1, 1, model.PHASE_PARAMS(p, PS::Scale, n));
  ok = Read_Refinable(Id_Factors, 3, 1, model.PHASE_PARAMS(p, PS::Bov, n)) && ok;
  if (!ok) return fail("Undefine Scale or Overall Displacement parameters");
  // The slot is read first and its value then copied to Pattern_Cell. Without the copy, Fill would
  // show the old cell at the next opening.
  for (std::int32_t k = 0; k < 6; ++k) {
    ks::Param_Slot_Type& slot = model.PHASE_PARAMS(p, PS::Cell + k, n);
    ok = Read_Refinable(Id_Cell, 2 * k + 1, 1, slot) && ok;
    pp.Pattern_Cell[static_cast<std::size_t>(k)] = slot.Value;
  }
  if (!ok) return fail("Undefine Cell parameters");
  kit::Select_Dialog(Page_Fwhm);
  ok = Read_Layout(e, Id_Fwhm, run.L.Fwhm, p, n);
  ok = Read_Layout(e, Id_Shape, run.L.Shape, p, n) && ok;
  // Time of flight leaves Ratio_Sign as it was. For the other types the check box decides it, and
  // the three values are read only when it is ticked, so unticking keeps the stored ones.
  if (!run.L.Tof) {
    pat.Ratio_Sign = kit::Get_Check(Id_Second) ? 1 : 0;
    if (pat.Ratio_Sign == 1)
      for (std::int32_t k = 0; k < 3; ++k) ok = Read_Refinable(Id_Second_Grid, 2 * k + 1, 1, model.PHASE_PARAMS(p, PS::U2 + k, n)) && ok;
  }
  if (!ok) return fail("Some fields are undefined (1)");
  kit::Select_Dialog(Page_Asymmetry);
  ok = Read_Layout(e, Id_Asym, run.L.Asym, p, n);
  // These two layouts may be empty; Read_Layout then returns true, and a disabled grid cannot make
  // the page fail.
  ok = Read_Layout(e, Id_Asym_More, run.L.Asym_More, p, n) && ok;
  ok = Read_Layout(e, Id_Axial, run.L.Axial, p, n) && ok;
  if (!ok) return fail("Some fields are undefined (2)");
  kit::Select_Dialog(Page_Orientation);
  if (ks::Is_Multi_Axial(pat.Nor)) {
    // Starts from the stored count, which stays if the field cannot be read. The new count is
    // clamped before the loop uses it as an index into PO_Axis.
    std::int32_t axes = pp.Items.naxes;
    if (kit::Get_Integer(Id_Axes_Count, axes)) pp.Items.naxes = std::clamp(axes, 0, ks::N_PO_AXES);
    // The step count belongs to the Wright model alone; Fill disables its field for the plain
    // multi-axial one.
    if (pat.Nor == ks::Orientation_Model::Multi_Axial_Wright) kit::Get_Integer(Id_Steps, pp.Items.N_Int_steps);
    for (std::int32_t r = 1; r <= pp.Items.naxes; ++r) {
      for (std::int32_t c = 0; c < 3; ++c)
        ok = Read_Cell(Id_Axes, c + 1, r, pp.PO_Axis[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)]) && ok;
      ok = Read_Refinable(Id_Axes, 4, r, model.PHASE_PARAMS(p, PS::MD_r + 2 * r, n)) && ok;
      ok = Read_Refinable(Id_Axes, 6, r, model.PHASE_PARAMS(p, PS::Fraction + 2 * r, n)) && ok;
    }
  } else {
    // With a single axis only the direction is read; naxes and the other rows of PO_Axis are left
    // alone.
    for (std::int32_t c = 0; c < 3; ++c) ok = Read_Cell(Id_Axes, c + 1, 1, pp.PO_Axis[0][static_cast<std::size_t>(c)]) && ok;
  }
  ok = Read_Refinable(Id_Pref, 1, 1, model.PHASE_PARAMS(p, PS::Pref1, n)) && ok;
  ok = Read_Refinable(Id_Pref, 3, 1, model.PHASE_PARAMS(p, PS::Pref2, n)) && ok;
  if (!ok) return fail("Some fields are undefined (3)");
  kit::Select_Dialog(Dialog_Profile);
  return true;
}

// Sets the refine status of the factors, the cell and the grids of the page in front; the other
// pages are not touched. This changes the grids only, and the model follows when Store reads them.
void Mark_All(const std::string& status) {
  kit::Select_Dialog(Dialog_Profile);
  Mark_Columns(Id_Factors, 3, 1, status, "(g12.5)");
  Mark_Columns(Id_Cell, 11, 1, status, "(f11.6)");
  const std::int32_t page = kit::Get_Tab(Id_Pages);
  const std::vector<std::int32_t> grids = page == 1   ? std::vector<std::int32_t>{Id_Fwhm, Id_Shape, Id_Second_Grid}
                                          : page == 2 ? std::vector<std::int32_t>{Id_Axial, Id_Asym, Id_Asym_More}
                                                      : std::vector<std::int32_t>{Id_Pref};
  kit::Select_Dialog(page == 1 ? Page_Fwhm : page == 2 ? Page_Asymmetry : Page_Orientation);
  // Disabled grids are skipped: with the second wavelength unticked, its grid gets no marks. On
  // the orientation page the list holds only Id_Pref, so the axes grid keeps its boxes.
  for (std::int32_t g : grids)
    if (kit::Get_Field_State(g) == kit::Field_State::Enabled) Mark_Columns(g, kit::Grid_Columns(g), 1, status, Click_Format);
  kit::Select_Dialog(Dialog_Profile);
}

// Handles a field change on one of the three tab pages. The page must be selected first, because
// the grid and check box calls below refer to the selected dialog.
void Page_Message(Pelquin_Type& e, const kit::Message_Type& m) {
  kit::Select_Dialog(m.Window);
  if (m.Window == Page_Fwhm) {
    if (m.Value == Id_Second) Set_Enabled(Id_Second_Grid, kit::Get_Check(Id_Second));
    else Grid_Refine_Click(e, m, m.Value, 2, Click_Format);
  } else if (m.Window == Page_Asymmetry) {
    Grid_Refine_Click(e, m, m.Value, 2, Value_Format);
  } else if (m.Window == Page_Orientation) {
    if (m.Value == Id_Pref) {
      Grid_Refine_Click(e, m, Id_Pref, 2, Value_Format);
    } else if (m.Value == Id_Axes) {
      // The first three columns are plain direction values, so the boxes of this grid stand in
      // columns 5 and 7, not from column 2 on.
      Grid_Refine_Click(e, m, Id_Axes, 5, Value_Format);
      Grid_Refine_Click(e, m, Id_Axes, 7, Value_Format);
    } else if (m.Value == Id_Axes_Count) {
      std::int32_t n = 0;
      // Only the locks follow the typed count; the model gets it in Store. A field that cannot be
      // read leaves the locks as they are.
      if (kit::Get_Integer(Id_Axes_Count, n)) Lock_Axes(std::clamp(n, 0, ks::N_PO_AXES));
    }
  }
}

}  // namespace

// Fixes the layout, loads and fills the window, then handles its messages until Cancel, a
// successful OK or the end of the messages. Edits stay in the controls until OK.
void Dialog_RefPhaPatProfile(Pelquin_Type& e, std::int32_t phase, std::int32_t pattern) {
  const ks::Model_Type& model = e.Run->Model;
  Profile_Run run;
  run.Phase = phase;
  run.Pattern = pattern;
  // A phase that names no function of its own takes the pattern's, as the refinement does.
  const ks::Pattern_Items_Type& pat = model.Pattern_Data_Set(pattern).Items;
  run.L = Layout_Of(pat.Uni, ks::Phase_Npr(model.Phase_Pattern_Data(phase, pattern).Items.Npr, pat.Npr));
  kit::Load_Dialog(Dialog_Profile);
  kit::Set_Dialog_Title(Dialog_Profile,
                        "Profile Parameters: Phase " + Number_Field(phase, 4) + " Pattern " + Number_Field(pattern, 2));
  Fill(e, run);
  kit::Show_Dialog(Dialog_Profile, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Profile, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      if (m.Window == Dialog_Profile) {
        kit::Select_Dialog(Dialog_Profile);
        // From column 7 on the cell grid holds the angles: the fourth pair has its value in 2 * 3
        // + 1 = 7 and its box in 8. The split of formats agrees with the one in Fill.
        if (m.Value == Id_Factors) Grid_Refine_Click(e, m, Id_Factors, 2, "(g12.5)");
        else if (m.Value == Id_Cell) Grid_Refine_Click(e, m, Id_Cell, 2, m.Column >= 7 ? "(f11.3)" : "(f11.6)");
      } else {
        Page_Message(e, m);
      }
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      kit::Select_Dialog(Dialog_Profile);
      switch (m.Value) {
        case kit::Id_Cancel: open = false; break;
        // Store returns false after showing its message, so the window stays open and the user can
        // correct the field.
        case kit::Id_Ok: open = !Store(e, run); break;
        case Id_Refine_All: Mark_All(Status_Refined); break;
        case Id_Fix_All: Mark_All(Status_Fixed); break;
        case Id_Help:
          Show_Help_Page(e, run.L.Tof ? "dialog_refphapatprofiletof.htm" : "dialog_refphapatprofile.htm");
          break;
        default: break;
      }
    }
  }
  kit::Unload_Dialog(Dialog_Profile);
}

}  // namespace pelquin
