// irf_dialog.cpp
// The template dialog of instrumental resolution files: the user names a file, loads it,
// edits its values on the page of its resolution kind (constant wavelength, time of flight
// or a table of half widths) and saves it. Which controls are enabled follows the check
// boxes, the lists and the kind; the values live in the controls until "Save" collects
// them or "Load" replaces them.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "programs/pelquin/shape_choices.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"

namespace pelquin {

namespace {

using namespace irf_fields;
// Runs an editor for resolution files in which the controls hold the working values and
// Irf_Template_Type carries them to and from disk. Save collects the title, the kind and the page
// of that kind into a fresh template and writes its lines; Load reads a file into a template and
// shows it on the matching page. Field changes in between go to Kind_Changed or Page_Change, which
// adjust what is enabled and clear table cells that fall out of use. Kit calls act on the selected
// dialog or page, so the right one has to be selected before its controls are touched.
constexpr std::int32_t Table_Rows = Irf_Table_Points / 2;
/// The profile whose resolution file gives no shape parameters (its eta comes from the widths),
/// and its entry of the profile list.
constexpr ks::Peak_Shape Profile_Without_Shape = ks::Peak_Shape::TCH_Pseudo_Voigt;
// Derived from the profile and not written as a number, so that enabling the shape grid and
// collecting its values both follow the order of the profile list.
constexpr std::int32_t Entry_Without_Shape = Resolution_Entry_Of_Shape(Profile_Without_Shape);
constexpr const char* No_Name = "You need introduce the name of the IRF file";
// Shown when the chosen job does not fit the page: jobs 5 and 6 for constant wavelength, jobs 1 to
// 4 for time of flight.
constexpr const char* Incompatible = "JOBT and IRESO are incompatibles!";

/// One check box of a page: the keyword it switches and the controls of its values.
struct Switch_Row {
  Irf_Key Key;
  std::int32_t Box;
  // These are enabled and disabled together with the box. Controls with a further condition, such
  // as the shape grid, are corrected afterwards by the caller.
  std::vector<std::int32_t> Values;
};

// One table drives the enabling, the switches collected and the switches shown. A new row gets its
// box handled everywhere, but its values still need their own lines in Collect_Cw and Show_Cw.
const std::vector<Switch_Row>& Cw_Switches() {
  static const std::vector<Switch_Row> rows = {{Irf_Key::JOBT, Id_Jobt_Check, {Id_Job_List}},
                                               {Irf_Key::PROF, Id_Prof_Check, {Id_Profile_List, Id_Shape}},
                                               {Irf_Key::WAVE, Id_Wave_Check, {Id_Wave}},
                                               {Irf_Key::THRG, Id_Thrg_Check, {Id_Thrg}},
                                               {Irf_Key::GEOM, Id_Geom_Check, {Id_Geometry_List, Id_Geometry_Value}},
                                               {Irf_Key::CTHM, Id_Cthm_Check, {Id_Cthm}},
                                               {Irf_Key::RKK, Id_Rkk_Check, {Id_Rkk}},
                                               {Irf_Key::ASYM, Id_Asym_Check, {Id_Asym}},
                                               {Irf_Key::UVW, Id_Uvw_Check, {Id_Uvw}}};
  return rows;
}

// The job box and job list have the same identifiers as on the constant wavelength page, so the
// page has to be selected before these rows are used.
const std::vector<Switch_Row>& Tof_Switches() {
  static const std::vector<Switch_Row> rows = {
      {Irf_Key::JOBT, Id_Jobt_Check, {Id_Job_List}}, {Irf_Key::TWOTH, Id_Twoth_Check, {Id_Twoth}},
      {Irf_Key::TOFRG, Id_Tofrg_Check, {Id_Tofrg}},  {Irf_Key::D2TOF, Id_D2tof_Check, {Id_D2tof}},
      {Irf_Key::SIGMA, Id_Sigma_Check, {Id_Sigma}},  {Irf_Key::GAMMA, Id_Gamma_Check, {Id_Gamma}},
      {Irf_Key::D2TOT, Id_D2tot_Check, {Id_D2tot}},  {Irf_Key::ALFBE, Id_Alfbe_Check, {Id_Alfbe}},
      {Irf_Key::ALFBT, Id_Alfbt_Check, {Id_Alfbt}}};
  return rows;
}

bool Constant_Wavelength(std::int32_t kind) { return kind == -1 || (kind >= 1 && kind <= 3); }
bool Time_Of_Flight(std::int32_t kind) { return kind == 5 || kind == 6; }

/// A real field; 0 when it holds no number.
float Field_Real(std::int32_t field) {
  float v = 0.0f;
  // Clearing on both sides keeps an earlier error out of this read and an error of this read out
  // of the next one.
  kit::Clear_Kit_Error();
  if (!kit::Get_Real(field, v)) v = 0.0f;
  kit::Clear_Kit_Error();
  return v;
}

/// Cells 1..N of row `row` of `grid`; 0 for a cell without a number.
template <std::size_t N>
void Grid_Reals(std::int32_t grid, std::array<float, N>& to, std::size_t count = N, std::int32_t row = 1) {
  // Elements from count onwards keep what the caller had in them; Collect_Tof uses this to read
  // only part of an array.
  for (std::size_t c = 0; c < count; ++c) {
    float v = 0.0f;
    to[c] = Read_Cell(grid, static_cast<std::int32_t>(c) + 1, row, v) ? v : 0.0f;
  }
  kit::Clear_Kit_Error();
}

template <std::size_t N>
void Put_Grid_Reals(std::int32_t grid, const std::array<float, N>& v, std::size_t count = N, std::int32_t row = 1) {
  for (std::size_t c = 0; c < count; ++c) kit::Put_Cell_Real(grid, static_cast<std::int32_t>(c) + 1, row, v[c]);
}

void Clear_Grid(std::int32_t grid) {
  for (std::int32_t r = 1; r <= kit::Grid_Rows(grid); ++r)
    for (std::int32_t c = 1; c <= kit::Grid_Columns(grid); ++c) kit::Put_Cell_Text(grid, c, r, "");
}

void Enable_Values(const Switch_Row& row, bool on) {
  for (std::int32_t f : row.Values) Set_Enabled(f, on);
}

/// The page of a kind: 1 constant wavelength, 2 time of flight, 3 table; 0 none.
std::int32_t Page_Of_Kind(std::int32_t kind) {
  if (Constant_Wavelength(kind)) return 1;
  if (Time_Of_Flight(kind)) return 2;
  if (kind == 4) return 3;
  return 0;
}

/// Enables the page of `kind` alone and shows it; false (nothing changed) for a kind
/// without a page.
bool Show_Kind_Page(std::int32_t kind) {
  const std::int32_t page = Page_Of_Kind(kind);
  if (page == 0) return false;
  kit::Select_Dialog(Dialog_Irf_Template);
  for (std::int32_t p = 1; p <= 3; ++p)
    kit::Set_Page_State(Id_Tabs, p, p == page ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  // The page is brought forward only after it has been enabled, since the previous kind may have
  // left it disabled.
  kit::Put_Tab(Id_Tabs, page);
  return true;
}

/// The table grid for N points: rows 1..ceil(N/2) editable, the others cleared and locked.
void Table_Layout(std::int32_t n) {
  kit::Select_Dialog(Page_Irf_Table);
  // A count of 0 only locks the grid. Its cells keep their text, which Collect_Table does not read
  // because it stops at the count.
  if (n <= 0) {
    Set_Enabled(Id_Table, false);
    return;
  }
  Set_Enabled(Id_Table, true);
  // Two points share a row, so 5 points need (5 + 1) / 2 = 3 rows. The cap keeps a larger count
  // inside the grid.
  const std::int32_t rows = std::min((n + 1) / 2, Table_Rows);
  for (std::int32_t r = 1; r <= Table_Rows; ++r)
    for (std::int32_t c = 1; c <= 8; ++c) {
      // With 5 points, rows 1 and 2 are used in full and row 3 only in columns 1 to 4, where the
      // fifth point sits; its other half is cleared and locked. With 6 points all of row 3 is
      // used. Above Irf_Table_Points the last row counts as full whatever the parity.
      const bool used = r < rows || (r == rows && (c <= 4 || n % 2 == 0 || n > Irf_Table_Points));
      if (!used) kit::Put_Cell_Text(Id_Table, c, r, "");
      Set_Cell_Enabled(Id_Table, c, r, used);
    }
}

void Geometry_Value_State() {
  // The value is open only when the box is ticked and the geometry takes a value. The option is
  // clamped to 0..6 before the cast, as in Collect_Cw, so both judge the same geometry.
  const bool on = kit::Get_Check(Id_Geom_Check) &&
                  Geometry_With_Value(static_cast<Irf_Geometry>(std::clamp(kit::Get_Option(Id_Geometry_List), 0, 6)));
  Set_Enabled(Id_Geometry_Value, on);
}

/// A check box, list or spin of page `page` changed.
void Page_Change(std::int32_t page, std::int32_t field) {
  kit::Select_Dialog(page);
  if (page == Page_Irf_Table) {
    std::int32_t n = 0;
    // Only a readable count lays the table out again. While the field is blank the rows stay as
    // they were, so no values are cleared.
    if (field == Id_Points && kit::Get_Integer(Id_Points, n)) Table_Layout(n);
    kit::Clear_Kit_Error();
    return;
  }
  const auto& rows = page == Page_Irf_Cw ? Cw_Switches() : Tof_Switches();
  // Ticking a box enables every control of its row; the lines further down then lock those that
  // need more than the tick.
  for (const Switch_Row& r : rows)
    if (r.Box == field) Enable_Values(r, kit::Get_Check(field));
  if (page != Page_Irf_Cw) return;
  // The loop has just enabled the shape grid along with the profile list, so it is locked again
  // here if the listed profile has no shape parameters.
  if (field == Id_Prof_Check && kit::Get_Check(Id_Prof_Check))
    Set_Enabled(Id_Shape, kit::Get_Option(Id_Profile_List) != Entry_Without_Shape);
  if (field == Id_Profile_List) Set_Enabled(Id_Shape, kit::Get_Option(Id_Profile_List) != Entry_Without_Shape);
  if (field == Id_Geom_Check || field == Id_Geometry_List) {
    if (kit::Get_Check(Id_Geom_Check)) Set_Enabled(Id_Geometry_List, true);
    // Has to follow the loop, which would otherwise leave the value field open for a geometry that
    // takes no value.
    Geometry_Value_State();
  }
}

/// The U, V, W rows: row 1 always, row 2 unless its first cell holds no number.
void Collect_Uvw(Irf_Template_Type& t) {
  Grid_Reals(Id_Uvw, t.Uvw[0]);
  t.Uvw_Lines = 2;
  // Reading stops at the first cell without a number. If that is cell 1, there is one line only;
  // if it is cell 4, the second line still counts and its cells 4 to 6 keep the template's initial
  // values.
  for (std::int32_t c = 1; c <= 6; ++c) {
    float v = 0.0f;
    if (!Read_Cell(Id_Uvw, c, 2, v)) {
      if (c == 1) t.Uvw_Lines = 1;
      break;
    }
    t.Uvw[1][static_cast<std::size_t>(c - 1)] = v;
  }
  kit::Clear_Kit_Error();
}

bool Collect_Cw(Irf_Template_Type& t) {
  kit::Select_Dialog(Page_Irf_Cw);
  // All switches are taken first. A group whose box is off is not read, so numbers standing in its
  // controls do not enter the template.
  for (const Switch_Row& r : Cw_Switches()) t.Switch(r.Key) = kit::Get_Check(r.Box);
  using K = Irf_Key;
  if (t.Switch(K::JOBT)) {
    const std::int32_t c = kit::Get_Option(Id_Job_List);
    // Returning false makes SAVE_IRF_TEMPLATE stop before it considers the file.
    if (c == 5 || c == 6) {
      kit::Error_Message(Incompatible);
      return false;
    }
    // Jobs 1 to 4 are kept; an option outside the list's jobs, such as 0, becomes None.
    t.Job = c >= 1 && c <= 4 ? static_cast<Irf_Job>(c) : Irf_Job::None;
  }
  if (t.Switch(K::PROF)) {
    const std::int32_t entry = kit::Get_Option(Id_Profile_List);
    t.Profile = Irf_Profile_Of_Entry(entry);
    // The shape grid may still show numbers from a profile chosen before, and those must not be
    // collected for this one.
    if (entry != Entry_Without_Shape) Grid_Reals(Id_Shape, t.Shape);
  }
  if (t.Switch(K::THRG)) Grid_Reals(Id_Thrg, t.Range);
  if (t.Switch(K::WAVE)) Grid_Reals(Id_Wave, t.Wave);
  if (t.Switch(K::GEOM)) {
    t.Geometry = static_cast<Irf_Geometry>(std::clamp(kit::Get_Option(Id_Geometry_List), 0, 6));
    if (Geometry_With_Value(t.Geometry)) t.Geometry_Value = Field_Real(Id_Geometry_Value);
  }
  if (t.Switch(K::CTHM)) t.Cthm = Field_Real(Id_Cthm);
  if (t.Switch(K::RKK)) t.Rkk = Field_Real(Id_Rkk);
  if (t.Switch(K::ASYM)) Grid_Reals(Id_Asym, t.Asym);
  if (t.Switch(K::UVW)) Collect_Uvw(t);
  return true;
}

bool Collect_Tof(Irf_Template_Type& t) {
  kit::Select_Dialog(Page_Irf_Tof);
  for (const Switch_Row& r : Tof_Switches()) t.Switch(r.Key) = kit::Get_Check(r.Box);
  using K = Irf_Key;
  if (t.Switch(K::JOBT)) {
    const std::int32_t c = kit::Get_Option(Id_Job_List);
    // The mirror of the test in Collect_Cw: here jobs 1 to 4 are refused, 5 and 6 are kept and the
    // rest becomes None.
    if (c >= 1 && c <= 4) {
      kit::Error_Message(Incompatible);
      return false;
    }
    t.Job = c == 5 || c == 6 ? static_cast<Irf_Job>(c) : Irf_Job::None;
  }
  if (t.Switch(K::TWOTH)) t.Twoth = Field_Real(Id_Twoth);
  if (t.Switch(K::TOFRG)) Grid_Reals(Id_Tofrg, t.Range);
  // Kind 5 reads two coefficients and kind 6 only the first; the others keep the template's
  // initial values.
  if (t.Switch(K::D2TOF)) Grid_Reals(Id_D2tof, t.D2tof, t.Kind == 5 ? 2 : 1);
  if (t.Switch(K::SIGMA)) Grid_Reals(Id_Sigma, t.Sigma);
  if (t.Switch(K::GAMMA)) Grid_Reals(Id_Gamma, t.Gamma);
  if (t.Switch(K::D2TOT)) Grid_Reals(Id_D2tot, t.D2tot);
  if (t.Switch(K::ALFBE)) Grid_Reals(Id_Alfbe, t.Alfbe);
  if (t.Switch(K::ALFBT)) Grid_Reals(Id_Alfbt, t.Alfbt);
  return true;
}

bool Collect_Table(Irf_Template_Type& t) {
  kit::Select_Dialog(Page_Irf_Table);
  std::int32_t n = 0;
  kit::Clear_Kit_Error();
  if (!kit::Get_Integer(Id_Points, n)) {
    // A count outside the field's range is refused; a blank one is no table.
    if (!orvl::Strip_Text(kit::Get_Text(Id_Points)).empty()) {
      kit::Clear_Kit_Error();
      kit::Error_Message("The table of the resolution file holds 0 to " + std::to_string(Irf_Table_Points) +
                        " points");
      return false;
    }
    n = 0;
  }
  kit::Clear_Kit_Error();
  // A negative count is taken as no points, so the loop below does not run.
  t.Points = std::max(n, 0);
  for (std::int32_t i = 1; i <= t.Points; ++i) {
    // Odd points use the left half of a row and even points the right half, and each half starts
    // with the point number. Reading therefore begins one column later: point 5 is row 3, columns
    // 2 to 4, and point 6 is row 3, columns 6 to 8.
    const std::int32_t row = (i + 1) / 2, first = i % 2 == 1 ? 2 : 6;
    std::array<float, 3>& p = t.Table[static_cast<std::size_t>(i - 1)];
    for (std::int32_t k = 0; k < 3; ++k) {
      float v = 0.0f;
      p[static_cast<std::size_t>(k)] = Read_Cell(Id_Table, first + k, row, v) ? v : 0.0f;
    }
  }
  kit::Clear_Kit_Error();
  return true;
}

void Show_Switches(const std::vector<Switch_Row>& rows, const Irf_Template_Type& t) {
  for (const Switch_Row& r : rows) {
    kit::Put_Check(r.Box, t.Switch(r.Key));
    // The controls are set directly along with the box, without going through Page_Change.
    Enable_Values(r, t.Switch(r.Key));
  }
}

void Show_Cw(const Irf_Template_Type& t) {
  kit::Select_Dialog(Page_Irf_Cw);
  // Only groups that are switched on get written below, so without this the numbers of the
  // previous template would remain in the others.
  for (std::int32_t g : {Id_Thrg, Id_Shape, Id_Wave, Id_Asym, Id_Uvw}) Clear_Grid(g);
  for (std::int32_t f : {Id_Cthm, Id_Rkk}) kit::Put_Text(f, "");
  // Comes before the groups because it enables the shape grid together with the profile list, and
  // the profile may then lock it again.
  Show_Switches(Cw_Switches(), t);
  using K = Irf_Key;
  if (t.Switch(K::JOBT)) kit::Put_Option(Id_Job_List, static_cast<std::int32_t>(t.Job));
  if (t.Switch(K::PROF)) {
    kit::Put_Option(Id_Profile_List, Irf_Entry_Of_Profile(t.Profile));
    const bool shape = t.Profile != ks::Code_Number(Profile_Without_Shape);
    Set_Enabled(Id_Shape, shape);
    if (shape) Put_Grid_Reals(Id_Shape, t.Shape);
  }
  if (t.Switch(K::WAVE)) Put_Grid_Reals(Id_Wave, t.Wave);
  if (t.Switch(K::THRG)) Put_Grid_Reals(Id_Thrg, t.Range);
  if (t.Switch(K::GEOM)) {
    kit::Put_Option(Id_Geometry_List, static_cast<std::int32_t>(t.Geometry));
    kit::Put_Real(Id_Geometry_Value, t.Geometry_Value, "F10.4");
  }
  if (t.Switch(K::CTHM)) kit::Put_Real(Id_Cthm, t.Cthm, "F10.4");
  if (t.Switch(K::RKK)) kit::Put_Real(Id_Rkk, t.Rkk, "F10.4");
  if (t.Switch(K::ASYM)) Put_Grid_Reals(Id_Asym, t.Asym);
  // The cap holds the row index within the template's rows even if more lines were counted.
  if (t.Switch(K::UVW))
    for (std::int32_t r = 1; r <= std::min(t.Uvw_Lines, Irf_Uvw_Rows); ++r)
      Put_Grid_Reals(Id_Uvw, t.Uvw[static_cast<std::size_t>(r - 1)], 6, r);
}

void Show_Tof(const Irf_Template_Type& t) {
  kit::Select_Dialog(Page_Irf_Tof);
  for (std::int32_t g : {Id_Tofrg, Id_D2tof, Id_Sigma, Id_Gamma, Id_D2tot, Id_Alfbe, Id_Alfbt}) Clear_Grid(g);
  kit::Put_Text(Id_Twoth, "");
  Show_Switches(Tof_Switches(), t);
  using K = Irf_Key;
  if (t.Switch(K::JOBT)) kit::Put_Option(Id_Job_List, static_cast<std::int32_t>(t.Job));
  if (t.Switch(K::TWOTH)) kit::Put_Real(Id_Twoth, t.Twoth, "F10.4");
  if (t.Switch(K::TOFRG)) Put_Grid_Reals(Id_Tofrg, t.Range);
  if (t.Switch(K::D2TOF)) Put_Grid_Reals(Id_D2tof, t.D2tof);
  if (t.Switch(K::SIGMA)) Put_Grid_Reals(Id_Sigma, t.Sigma);
  if (t.Switch(K::GAMMA)) Put_Grid_Reals(Id_Gamma, t.Gamma);
  if (t.Switch(K::D2TOT)) Put_Grid_Reals(Id_D2tot, t.D2tot);
  if (t.Switch(K::ALFBE)) Put_Grid_Reals(Id_Alfbe, t.Alfbe);
  if (t.Switch(K::ALFBT)) Put_Grid_Reals(Id_Alfbt, t.Alfbt);
}

void Show_Table(const Irf_Template_Type& t) {
  kit::Select_Dialog(Page_Irf_Table);
  kit::Put_Integer(Id_Points, t.Points);
  // The rows of the points read become editable, as when the count is typed.
  Table_Layout(t.Points);
  for (std::int32_t i = 1; i <= std::min(t.Points, Irf_Table_Points); ++i) {
    // The same placement as in Collect_Table, but starting at the number column: point 4 goes to
    // row 2, with its number in column 5 and its values in columns 6 to 8.
    const std::int32_t row = (i + 1) / 2, first = i % 2 == 1 ? 1 : 5;
    kit::Put_Cell_Text(Id_Table, first, row, orvl::Fortran_Write("(I2)", i));
    for (std::int32_t k = 0; k < 3; ++k)
      kit::Put_Cell_Real(Id_Table, first + 1 + k, row, t.Table[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k)],
                         "F10.4");
  }
}

/// `folder`: where the selector opens.
void Browse(const std::string& folder) {
  kit::File_Request r;
  r.Name = folder;
  r.Filter = "Name of Instrumental Resolution File|*.irf|";
  r.Title = "Template Files for Kestrane";
  const std::vector<std::string> chosen = kit::Ask_File(r);
  // If the selector returns no file, the name stays empty and the name field is emptied too.
  std::string name = chosen.empty() ? std::string() : chosen.front();
  const auto dot = name.find_last_of('.');
  const auto sep = name.find_last_of("/\\");
  // The extension is dropped because Load and Save add ".irf" themselves. A dot counts only after
  // the last separator: "/data.v2/inst.irf" becomes "/data.v2/inst", while "/data.v2/inst" stays
  // whole.
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) name.resize(dot);
  kit::Select_Dialog(Dialog_Irf_Template);
  kit::Put_Text(Id_File, name);
}

void Load() {
  kit::Select_Dialog(Dialog_Irf_Template);
  const std::string name = orvl::Trim_Text(kit::Get_Text(Id_File));
  if (orvl::Strip_Text(name).empty()) {
    kit::Error_Message(No_Name);
    return;
  }
  std::string message;
  const std::int32_t kind = GET_IRESO(name + ".irf", message);
  // A negative result means failure here, so -1 is not taken as a constant wavelength kind the way
  // Page_Of_Kind takes it.
  if (kind < 0) {
    kit::Error_Message(message);
    return;
  }
  // The page is opened before the values are filled in. Kind 0 has no page, so the kind field and
  // the tabs are left alone at this point.
  if (kind != 0) {
    kit::Select_Dialog(Dialog_Irf_Template);
    kit::Put_Integer(Id_Kind, kind);
    Show_Kind_Page(kind);
  }
  LOAD_IRF_TEMPLATE(name, kind);
}

void Kind_Changed() {
  kit::Select_Dialog(Dialog_Irf_Template);
  std::int32_t kind = 0;
  // An unreadable field and a kind without a page, such as 0, end in the same message, and the
  // page shown before stays.
  if (!kit::Get_Integer(Id_Kind, kind) || !Show_Kind_Page(kind)) kit::Error_Message("Zero value is not permitted");
  kit::Clear_Kit_Error();
}

}  // namespace

bool Collect_Irf_Template(Irf_Template_Type& t) {
  // Starting afresh gives every group that is not collected its initial values, whatever the
  // caller's template held.
  t = Irf_Template_Type{};
  kit::Select_Dialog(Dialog_Irf_Template);
  // The title is padded to a fixed width here and trimmed again by Show_Irf_Template.
  t.Title = orvl::Pad_Text(kit::Get_Text(Id_Title), 150);
  kit::Clear_Kit_Error();
  if (!kit::Get_Integer(Id_Kind, t.Kind)) t.Kind = 0;
  kit::Clear_Kit_Error();
  if (Constant_Wavelength(t.Kind)) return Collect_Cw(t);
  if (Time_Of_Flight(t.Kind)) return Collect_Tof(t);
  if (t.Kind == 4) return Collect_Table(t);
  // A kind without a page still succeeds with just the title and the kind, so Save goes on to
  // write a file.
  return true;
}

void SAVE_IRF_TEMPLATE(kit::Written_Files_Type& written, const std::string& name) {
  Irf_Template_Type t;
  // Collecting comes first, so a refused job or point count ends here with its message already
  // shown and the file untouched.
  if (!Collect_Irf_Template(t)) return;
  // The name typed in the dialog, with the extension the program puts.
  const std::string file = orvl::Trim_Text(name) + ".irf";
  if (!kit::May_Write_File(written, file, kit::Written_Name::Typed, "resolution file")) return;
  std::string error;
  if (!orvl::Replace_File(file, Irf_Template_Lines(t), error)) kit::Error_Message(error);
}

void Show_Irf_Template(const Irf_Template_Type& t) {
  kit::Select_Dialog(Dialog_Irf_Template);
  kit::Put_Text(Id_Title, orvl::Trim_Text(t.Title));
  kit::Put_Integer(Id_Kind, t.Kind);
  if (Constant_Wavelength(t.Kind)) Show_Cw(t);
  else if (Time_Of_Flight(t.Kind)) Show_Tof(t);
  else if (t.Kind == 4) Show_Table(t);
  // The page functions leave their own page selected, so the main dialog is selected again for the
  // caller.
  kit::Select_Dialog(Dialog_Irf_Template);
}

void LOAD_IRF_TEMPLATE(const std::string& name, std::int32_t kind) {
  Irf_Template_Type t;
  std::string failure;
  // The page values are replaced only after a successful read; on failure the numbers already in
  // the controls stay.
  if (!Read_Irf_Template_File(orvl::Trim_Text(name) + ".irf", kind, t, failure)) {
    kit::Error_Message(failure);
    return;
  }
  Show_Irf_Template(t);
}

void IRF_TEMPLATE_DIALOG(Pelquin_Type& e) {
  kit::Load_Dialog(Dialog_Irf_Template);
  // Integer spins in the editor's colours.
  kit::Set_Field_Colour(Id_Kind, -1, Spin_Background);
  kit::Select_Dialog(Page_Irf_Table);
  kit::Set_Field_Colour(Id_Points, -1, Spin_Background);
  kit::Select_Dialog(Dialog_Irf_Template);
  // The dialog opens on the constant wavelength page, and the other two stay locked until a kind
  // selects them.
  kit::Set_Page_State(Id_Tabs, 2, kit::Field_State::Disabled);
  kit::Set_Page_State(Id_Tabs, 3, kit::Field_State::Disabled);
  kit::Put_Tab(Id_Tabs, 1);
  kit::Select_Dialog(Page_Irf_Cw);
  // The value controls start locked; ticking a box opens them through Page_Change, and loading a
  // file through Show_Switches.
  for (const Switch_Row& r : Cw_Switches()) Enable_Values(r, false);
  for (std::int32_t f : {Id_Geometry_Value, Id_Cthm, Id_Rkk}) kit::Put_Text(f, "0.0000");
  kit::Select_Dialog(Page_Irf_Tof);
  for (const Switch_Row& r : Tof_Switches()) Enable_Values(r, false);
  kit::Put_Text(Id_Twoth, "0.000");
  kit::Select_Dialog(Page_Irf_Table);
  kit::Put_Integer(Id_Points, 0);
  // Called directly so that the table starts locked, in step with the count of 0 just written.
  Table_Layout(0);
  kit::Select_Dialog(Dialog_Irf_Template);
  kit::Show_Dialog(Dialog_Irf_Template, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  // "Exit", Escape and the close request close the dialog (what it holds is written only by
  // Save); messages of other windows wait meanwhile.
  while (Next_Message_Of(Dialog_Irf_Template, m)) {
    if (m.Kind == kit::Message_Kind::Push_Button) {
      if (m.Value == Id_Exit) break;
      if (m.Value == Id_File_Browse) {
        Browse(Selector_Folder(e));
      } else if (m.Value == Id_Save) {
        const std::string name = kit::Get_Text(Id_File);
        if (orvl::Strip_Text(name).empty()) kit::Error_Message(No_Name);
        else SAVE_IRF_TEMPLATE(e.Written, name);
      } else if (m.Value == Id_Load) {
        Load();
      }
    } else if (m.Kind == kit::Message_Kind::Field_Changed && m.Value == m.Value2) {
      // Other fields of the main dialog, such as the title and the file name, need no action here
      // because they are read when Save or Load runs.
      if (m.Window == Dialog_Irf_Template && m.Value == Id_Kind) Kind_Changed();
      else if (m.Window == Page_Irf_Cw || m.Window == Page_Irf_Tof || m.Window == Page_Irf_Table)
        Page_Change(m.Window, m.Value);
    }
    // Handling a message can leave a page selected, while the button branches read fields of the
    // main dialog. The test skips the selection if the dialog is no longer loaded.
    if (kit::Dialog_Loaded(Dialog_Irf_Template)) kit::Select_Dialog(Dialog_Irf_Template);
  }
  // Reached both from Exit and when the message loop ends by itself.
  kit::Unload_Dialog(Dialog_Irf_Template);
}

}  // namespace pelquin
