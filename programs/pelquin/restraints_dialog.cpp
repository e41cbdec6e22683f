// restraints_dialog.cpp
// The restraints of the model: the range limits of refined parameters (with the step and
// boundary flag of simulated annealing), the global linear restraints, and per phase the
// soft distance, angle and magnetic-moment restraints. A refined parameter is chosen by
// its name from the list of refined parameters and stored by its number. The phase pages
// show the phase that their spins choose; each phase's restraints are kept in the dialog
// while it is open and written to the model on OK.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

using namespace restraints_fields;
/// Tab positions of the phase pages.
constexpr std::int32_t Tab_Distances = 3, Tab_Angles = 4, Tab_Moments = 5;
// The usual upper end of the count spins for range limits, distances, angles and moments; the
// linear restraints use N_LINC instead. A model that already holds more gets a wider range from
// Count_Spin.
constexpr std::int32_t Count_Max = 100;
constexpr const char* Undefined = "There are some fields undefined";

/// The restraints of one phase while the dialog is open.
struct Phase_Restraints_Type {
  // The numbers of entries in use. A vector may be longer than its count, since Read_Phase lets it
  // grow but not shrink, but it must not be shorter: Store_Phases copies exactly this many entries
  // from it.
  std::int32_t Dis = 0, Ang = 0, Mom = 0;
  std::vector<ks::Soft_Distance_Type> Distances;
  std::vector<ks::Soft_Angle_Type> Angles;
  std::vector<ks::Soft_Moment_Type> Moments;
};

// List and Numbers run in parallel and must grow together. List cells count their entries from 1,
// so entry k of a cell is List[k - 1] with Numbers[k - 1]. A Phase of 0 means that the pages show
// no phase, and Read_Phase then has nothing to read.
struct Restraints_State_Type {
  std::vector<std::string> List;  ///< entry 1 blank, then the names of the refined parameters
  std::vector<std::int32_t> Numbers;  ///< the parameter number of each entry (0 for the blank)
  std::vector<Phase_Restraints_Type> Phases;  ///< by phase from 1 at [phase - 1]
  std::int32_t Phase = 0;                    ///< the phase the pages show
};

// Decides which third kind of restraint a phase has on its pages: moments when it is purely
// magnetic, angles otherwise. Fill_Phase and Read_Phase must both ask here, or a page left empty
// on filling would be read back as a count of 0.
bool Moments_Phase(const ks::Model_Type& model, std::int32_t p) {
  return ks::Is_Magnetic_Only(model.Phase_Data_Set(p).Items.Jbt);
}

/// A count spin in the editor's colours, its range kept wide enough for the stored count.
void Count_Spin(std::int32_t spin, std::int32_t count, std::int32_t max) {
  kit::Set_Field_Colour(spin, -1, Spin_Background);
  // With max = 100, a stored count of 150 widens the range to 150, provided NCONST is at least
  // that; a count of 20 leaves it at 100. Without the widening, a larger stored count would lie
  // outside the range and be refused on OK.
  kit::Set_Range(spin, 0, std::max(max, std::min(count, ks::NCONST)));
  kit::Put_Integer(spin, count);
}

// Prepares the rows before any values go in: row count, labels, then the list of names for the
// chosen columns. Every cell of those columns is set to entry 1, the blank, so a caller filling
// from the model must put its choices after this call.
void Relation_Rows(std::int32_t grid, std::int32_t n, const std::vector<std::string>& list,
                   const std::vector<std::int32_t>& list_columns) {
  kit::Set_Grid_Rows(grid, n);
  for (std::int32_t r = 1; r <= n; ++r) kit::Set_Row_Label(grid, r, Relation_Label(r));
  for (std::int32_t c : list_columns) {
    kit::Set_Column_Kind(grid, c, kit::Cell_Kind::List, list);
    for (std::int32_t r = 1; r <= n; ++r) kit::Put_Cell_Option(grid, c, r, 1);
  }
}

std::vector<std::int32_t> Variable_Columns() {
  std::vector<std::int32_t> c;
  // Gives columns 6, 8, ... 24, the variables of the ten terms. The coefficient of term k is in
  // the column before, 2k + 3, and columns 1 to 4 hold identifier, number of terms, value and
  // sigma.
  for (std::int32_t k = 1; k <= 10; ++k) c.push_back(2 * k + 4);
  return c;
}

/// The list entry of stored parameter `p`: the first entry whose code word carries that
/// number; failing that, by the name the store keeps for it: with one phase the first entry
/// that contains the name (the control file keeps names cut short), otherwise the first equal.
std::int32_t Stored_Entry(const ks::Model_Type& model, const ks::Lsq_Work_Type& lsq, const Restraints_State_Type& st, std::int32_t p) {
  if (p < 1) return 1;
  // The search skips the blank entry at index 0, which Open_State always puts there. When several
  // names carry the same number the first one is shown, which may not be the name once chosen but
  // is the same parameter. The result becomes a position from 1: index 3 gives entry 4.
  const auto at = std::find(st.Numbers.begin() + 1, st.Numbers.end(), p);
  if (at != st.Numbers.end()) return static_cast<std::int32_t>(at - st.Numbers.begin()) + 1;
  // The kept names can be consulted only once their array exists and reaches p; otherwise the
  // blank entry is shown.
  if (!lsq.NAMPAR.Allocated() || p > lsq.NAMPAR.Upper(0)) return 1;
  const std::string name = orvl::Trim_Text(lsq.NAMPAR(p).Text());
  if (name.empty()) return 1;
  const std::vector<std::string>& list = st.List;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const bool match = model.NPHASE == 1 ? list[i].find(name) != std::string::npos : orvl::Equal_Text(list[i], name);
    if (match) return static_cast<std::int32_t>(i) + 1;
  }
  return 1;
}

/// The parameter number that the code word named `name` carries; 0 when none.
std::int32_t Number_Of_Name(Pelquin_Type& e, const std::string& name) {
  const ks::Param_Slot_Type* slot = Slot_Of_Name(e, name);
  if (!slot) return 0;
  std::int32_t n = 0;
  float m = 0.0f;
  Split_Code(slot->Code, n, m);
  return n;
}

/// The parameter number of the variable chosen in a list cell; 0 when the entry is blank
/// or names no refined slot of the model.
std::int32_t Chosen_Parameter(Pelquin_Type& e, const std::vector<std::string>& list, std::int32_t grid,
                              std::int32_t column, std::int32_t row, std::string& name) {
  const std::int32_t entry = kit::Get_Cell_Option(grid, column, row);
  // Entry 1 is the blank and anything lower is no choice at all. In these cases name is left as
  // the caller passed it.
  if (entry < 2 || entry > static_cast<std::int32_t>(list.size())) return 0;
  name = orvl::Trim_Text(list[static_cast<std::size_t>(entry - 1)]);
  const std::int32_t n = Number_Of_Name(e, name);
  // Store_Relations uses the number as an index into the limit and name arrays, so a number past
  // MaxPARAM counts as no choice.
  return n >= 1 && n <= e.Run->Limits.MaxPARAM ? n : 0;
}

// Writes the three components into one cell, in 27 characters with four decimals or, when wide, in
// 33 with five. For (0.5, 0, -1) the narrow form is "   0.5000   0.0000  -1.0000". Distances use
// the narrow form and angles the wide one.
std::string Translation_Text(const std::array<float, 3>& t, bool wide) {
  return orvl::Fortran_Write(wide ? "(3F11.5)" : "(3F9.4)", t);
}

/// Three reals of a translation cell; a blank cell gives (0, 0, 0).
bool Read_Translation(std::int32_t grid, std::int32_t column, std::int32_t row, std::array<float, 3>& t) {
  const std::string text = orvl::Strip_Text(kit::Get_Cell_Text(grid, column, row).substr(0, 80));
  std::array<float, 3> v{};
  // The numbers go into v first, so a text that fails to read leaves t unchanged. An empty text
  // skips the reading and succeeds with the zeros that v starts with.
  if (!text.empty() && orvl::List_Read(text, v) != orvl::Iostat_OK) return false;
  t = v;
  return true;
}

// The text is stripped before it is cut to six characters, so blanks typed around a label do not
// use up its length. Filling cuts labels to the same six.
std::string Label_Cell(std::int32_t grid, std::int32_t column, std::int32_t row) {
  return orvl::Trim_Text(orvl::Strip_Text(kit::Get_Cell_Text(grid, column, row)).substr(0, 6));
}

// A rotation takes two neighbouring columns: the list entry for its number and a check box for its
// sign. For -3 the list shows entry 5 and the box is checked. A 0 selects entry 1, which
// Read_Rotation refuses, so the user has to choose one before OK succeeds.
void Put_Rotation(std::int32_t grid, std::int32_t column, std::int32_t row, std::int32_t rotation) {
  kit::Put_Cell_Option(grid, column, row, Rotation_Entry(rotation));
  kit::Put_Cell_Check(grid, column + 1, row, rotation < 0);
}

/// The rotation of a rotation cell and its "C" box; false for an entry that names none.
bool Read_Rotation(std::int32_t grid, std::int32_t column, std::int32_t row, std::int32_t& rotation) {
  const std::int32_t n = Rotation_Of_Entry(kit::Get_Cell_Option(grid, column, row));
  if (n == 0) return false;
  rotation = kit::Get_Cell_Check(grid, column + 1, row) ? -n : n;
  return true;
}

// ---- filling ----

void Fill_Relations(Pelquin_Type& e, const Restraints_State_Type& st) {
  const ks::Limits_Type& limits = e.Run->Limits;
  const ks::Model_Type& model = e.Run->Model;
  const ks::Lsq_Work_Type& lsq = e.Run->Lsq;
  const ks::Run_Items_Type& r = model.RUN_ITEMS;
  // The kit calls that follow address fields of the selected dialog, so the page must be selected
  // before its spin and grid are touched. The other filling and reading functions do the same.
  kit::Select_Dialog(Page_Limits);
  const std::int32_t nre = std::clamp(r.Nre, 0, limits.MaxPARAM);
  Count_Spin(Id_Relations, nre, std::min(Count_Max, limits.MaxPARAM));
  Set_Enabled(Id_Relation_Grid, nre > 0);
  if (nre == 0 || !lsq.ILI.Allocated()) return;
  Relation_Rows(Id_Relation_Grid, nre, st.List, {1});
  for (std::int32_t i = 1; i <= nre; ++i) {
    // ILI leads from the row to its parameter. The two limits are stored by parameter number, the
    // step and the boundary flag by row. If row 2 refers to parameter 7, its limits are VLIM1(7)
    // and VLIM2(7), but its step is DVX(2).
    const std::int32_t p = lsq.ILI(i);
    // A number outside the arrays must not be used as an index, so such a row shows the blank
    // entry and zero limits and has to be given a variable before the page can be stored.
    const bool known = p >= 1 && p <= limits.MaxPARAM;
    kit::Put_Cell_Option(Id_Relation_Grid, 1, i, known ? Stored_Entry(model, lsq, st, p) : 1);
    kit::Put_Cell_Real(Id_Relation_Grid, 2, i, known ? lsq.VLIM1(p) : 0.0f, "(f10.5)");
    kit::Put_Cell_Real(Id_Relation_Grid, 3, i, known ? lsq.VLIM2(p) : 0.0f, "(f10.5)");
    kit::Put_Cell_Real(Id_Relation_Grid, 4, i, lsq.DVX(i), "(f10.5)");
    kit::Put_Cell_Check(Id_Relation_Grid, 5, i, lsq.JPOUT(i) == 1);
  }
}

// Opens the first n coefficient and variable pairs of a row and locks the rest: for n = 3, columns
// 5 to 10 are open and 11 to 24 locked. Calling it again with another n corrects all ten pairs,
// whatever their state was.
void Term_States(std::int32_t row, std::int32_t n) {
  for (std::int32_t k = 1; k <= 10; ++k) {
    Set_Cell_Enabled(Id_Linear_Grid, 2 * k + 3, row, k <= n);
    Set_Cell_Enabled(Id_Linear_Grid, 2 * k + 4, row, k <= n);
  }
}

void Fill_Linear(Pelquin_Type& e, const Restraints_State_Type& st) {
  const ks::Model_Type& model = e.Run->Model;
  const ks::Lsq_Work_Type& lsq = e.Run->Lsq;
  const ks::Run_Items_Type& r = model.RUN_ITEMS;
  kit::Select_Dialog(Page_Linear);
  // The stored count is held within N_LINC before it is used to index the restraints, so a bad
  // count in the model cannot run past them.
  const std::int32_t nli = std::clamp(r.NLI, 0, ks::N_LINC);
  Count_Spin(Id_Linear, nli, ks::N_LINC);
  Set_Enabled(Id_Linear_Grid, nli > 0);
  if (nli == 0) return;
  // This sets all variable cells to the blank entry, so it has to come before the loop that puts
  // the stored variables.
  Relation_Rows(Id_Linear_Grid, nli, st.List, Variable_Columns());
  for (std::int32_t row = 1; row <= nli; ++row) {
    const ks::Linear_Restraint_Type& l = r.Linear_Restraints[static_cast<std::size_t>(row - 1)];
    const std::int32_t n = std::clamp(l.Count, 0, 10);
    kit::Put_Cell_Text(Id_Linear_Grid, 1, row, orvl::Trim_Text(l.Identifier.substr(0, 8)));
    kit::Put_Cell_Integer(Id_Linear_Grid, 2, row, n);
    kit::Put_Cell_Real(Id_Linear_Grid, 3, row, l.Value, "(f10.5)");
    kit::Put_Cell_Real(Id_Linear_Grid, 4, row, l.Sigma, "(f10.5)");
    Term_States(row, n);
    for (std::int32_t k = 1; k <= n; ++k) {
      kit::Put_Cell_Real(Id_Linear_Grid, 2 * k + 3, row, l.Coefficient[static_cast<std::size_t>(k - 1)], "(f10.5)");
      kit::Put_Cell_Option(Id_Linear_Grid, 2 * k + 4, row,
                           Stored_Entry(model, lsq, st, l.Parameter[static_cast<std::size_t>(k - 1)]));
    }
  }
}

// The three phase pages have a phase spin and a name field under the same identifiers, so the
// caller selects the page first. The upper end of the range is at least 1, which keeps it valid
// even for a model without phases.
void Phase_Header(const ks::Model_Type& model, std::int32_t p) {
  kit::Set_Field_Colour(Id_Phase, -1, Spin_Background);
  kit::Set_Range(Id_Phase, 1, std::max(model.NPHASE, 1));
  kit::Put_Integer(Id_Phase, p);
  kit::Put_Text(Id_Phase_Name, orvl::Trim_Text(model.Phase_Data_Set(p).Name));
  kit::Set_Field_Colour(Id_Phase_Name, 0x0000FF, -1);
}

/// Fills the phase pages with phase `p` of the dialog's copy, the page of its kind enabled.
void Fill_Phase(const ks::Model_Type& model, Restraints_State_Type& st, std::int32_t p) {
  // Read_Phase later writes the pages back to this phase. Edits on the pages must therefore be
  // read before this function is called for another phase, as Phase_Changed does; otherwise they
  // are overwritten by the new rows.
  st.Phase = p;
  const Phase_Restraints_Type& w = st.Phases[static_cast<std::size_t>(p - 1)];
  const bool moments = Moments_Phase(model, p);
  kit::Select_Dialog(Dialog_Restraints);
  kit::Set_Page_State(Id_Tabs, Tab_Distances, kit::Field_State::Enabled);
  kit::Set_Page_State(Id_Tabs, Tab_Angles, moments ? kit::Field_State::Disabled : kit::Field_State::Enabled);
  kit::Set_Page_State(Id_Tabs, Tab_Moments, moments ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  const std::int32_t shown = kit::Get_Tab(Id_Tabs);
  // If the tab now on top has just been disabled, the distances page comes forward instead, since
  // it is enabled for either kind of phase.
  if ((shown == Tab_Angles && moments) || (shown == Tab_Moments && !moments)) kit::Put_Tab(Id_Tabs, Tab_Distances);

  kit::Select_Dialog(Page_Distances);
  Phase_Header(model, p);
  Count_Spin(Id_Distances, w.Dis, Count_Max);
  Set_Enabled(Id_Distance_Grid, w.Dis > 0);
  kit::Set_Grid_Rows(Id_Distance_Grid, w.Dis);
  for (std::int32_t r = 1; r <= w.Dis; ++r) {
    const ks::Soft_Distance_Type& d = w.Distances[static_cast<std::size_t>(r - 1)];
    kit::Put_Cell_Text(Id_Distance_Grid, 1, r, orvl::Trim_Text(d.Label[0].substr(0, 6)));
    kit::Put_Cell_Text(Id_Distance_Grid, 2, r, orvl::Trim_Text(d.Label[1].substr(0, 6)));
    Put_Rotation(Id_Distance_Grid, 3, r, d.ITnum);
    kit::Put_Cell_Text(Id_Distance_Grid, 5, r, Translation_Text(d.Translation, false));
    kit::Put_Cell_Real(Id_Distance_Grid, 6, r, d.Distance, "(f8.4)");
    kit::Put_Cell_Real(Id_Distance_Grid, 7, r, d.Sigma, "(f8.4)");
  }

  // The page of the other kind is left empty: its restraints stay in the model as they are.
  kit::Select_Dialog(Page_Angles);
  Phase_Header(model, p);
  // The 0 is for display only. Read_Phase does not visit this page for a magnetic phase, so w.Ang
  // keeps its real count.
  const std::int32_t ang = moments ? 0 : w.Ang;
  Count_Spin(Id_Angles, ang, Count_Max);
  Set_Enabled(Id_Angle_Grid, ang > 0);
  kit::Set_Grid_Rows(Id_Angle_Grid, ang);
  for (std::int32_t r = 1; r <= ang; ++r) {
    const ks::Soft_Angle_Type& a = w.Angles[static_cast<std::size_t>(r - 1)];
    for (std::int32_t k = 0; k < 3; ++k)
      kit::Put_Cell_Text(Id_Angle_Grid, k + 1, r, orvl::Trim_Text(a.Label[static_cast<std::size_t>(k)].substr(0, 6)));
    // Each rotation occupies two columns, the second being its sign box, so the rotations start at
    // columns 4 and 6 and the translations follow at 8 and 9. Read_Phase must use the same
    // numbers.
    Put_Rotation(Id_Angle_Grid, 4, r, a.ITnum[0]);
    Put_Rotation(Id_Angle_Grid, 6, r, a.ITnum[1]);
    kit::Put_Cell_Text(Id_Angle_Grid, 8, r, Translation_Text(a.Translation[0], true));
    kit::Put_Cell_Text(Id_Angle_Grid, 9, r, Translation_Text(a.Translation[1], true));
    kit::Put_Cell_Real(Id_Angle_Grid, 10, r, a.Angle, "(f8.4)");
    kit::Put_Cell_Real(Id_Angle_Grid, 11, r, a.Sigma, "(f8.4)");
  }

  kit::Select_Dialog(Page_Moments);
  Phase_Header(model, p);
  const std::int32_t mom = moments ? w.Mom : 0;
  Count_Spin(Id_Moments, mom, Count_Max);
  Set_Enabled(Id_Moment_Grid, mom > 0);
  kit::Set_Grid_Rows(Id_Moment_Grid, mom);
  for (std::int32_t r = 1; r <= mom; ++r) {
    const ks::Soft_Moment_Type& m = w.Moments[static_cast<std::size_t>(r - 1)];
    kit::Put_Cell_Text(Id_Moment_Grid, 1, r, orvl::Trim_Text(m.Label.substr(0, 6)));
    kit::Put_Cell_Real(Id_Moment_Grid, 2, r, m.Moment, "(f8.5)");
    kit::Put_Cell_Real(Id_Moment_Grid, 3, r, m.Sigma, "(f8.5)");
  }
  // Leaves the frame selected rather than the last page, so that calls made next reach the dialog
  // with the tabs.
  kit::Select_Dialog(Dialog_Restraints);
}

// ---- reading back ----

/// One range-limiting relation as its row gives it.
struct Relation_Row {
  std::int32_t Parameter = 0;
  // The list name as chosen, carried along because Store_Relations saves it in NAMPAR beside the
  // number.
  std::string Name;
  float Low = 0.0f, High = 0.0f, Step = 0.0f;
  std::int32_t Bound = 0;
};

/// Reads page 294 into the model; a page with a row that does not read (no variable, an
/// empty value) is refused whole, so that the count and the rows stay together.
bool Store_Relations(Pelquin_Type& e, const Restraints_State_Type& st) {
  ks::Limits_Type& limits = e.Run->Limits;
  ks::Model_Type& model = e.Run->Model;
  ks::Lsq_Work_Type& lsq = e.Run->Lsq;
  kit::Select_Dialog(Page_Limits);
  std::int32_t n = 0;
  // A count outside the spin's range (the store's relations) is refused, not cut.
  if (!kit::Get_Integer(Id_Relations, n) || !lsq.ILI.Allocated()) {
    kit::Clear_Kit_Error();
    kit::Info_Message(Undefined);
    return false;
  }
  // The count is also held to the rows the grid really has, so no missing row is read.
  n = std::clamp(n, 0, std::min(limits.MaxPARAM, kit::Grid_Rows(Id_Relation_Grid)));
  kit::Clear_Kit_Error();
  // All rows are gathered here first. The model is written only after the last one has been read,
  // which is what lets a bad row leave it untouched.
  std::vector<Relation_Row> rows(static_cast<std::size_t>(n));
  bool ok = true;
  for (std::int32_t i = 1; i <= n && ok; ++i) {
    Relation_Row& r = rows[static_cast<std::size_t>(i - 1)];
    r.Parameter = Chosen_Parameter(e, st.List, Id_Relation_Grid, 1, i, r.Name);
    // The tests stop at the first failure, and the loop ends with that row. The parameter comes
    // first, since without one the limits would have nowhere to go.
    ok = r.Parameter != 0 && Read_Cell(Id_Relation_Grid, 2, i, r.Low) && Read_Cell(Id_Relation_Grid, 3, i, r.High) &&
         Read_Cell(Id_Relation_Grid, 4, i, r.Step);
    r.Bound = kit::Get_Cell_Check(Id_Relation_Grid, 5, i) ? 1 : 0;
  }
  // A cell that did not read may leave an error set in the kit; it is cleared so that later kit
  // calls do not find it.
  kit::Clear_Kit_Error();
  if (!ok) {
    kit::Info_Message(Undefined);
    return false;
  }
  model.RUN_ITEMS.Nre = n;
  for (std::int32_t i = 1; i <= n; ++i) {
    const Relation_Row& r = rows[static_cast<std::size_t>(i - 1)];
    // Limits are kept by parameter, so if two rows name parameter 7, both end up with the limits
    // of the later row, while each keeps its own step and flag.
    lsq.ILI(i) = r.Parameter;
    lsq.VLIM1(r.Parameter) = r.Low;
    lsq.VLIM2(r.Parameter) = r.High;
    lsq.DVX(i) = r.Step;
    lsq.JPOUT(i) = r.Bound;
    // The control file names the parameter of each limit, and the dialog finds it by name.
    lsq.NAMPAR(r.Parameter).Set(r.Name);
  }
  return true;
}

/// Reads page 296 into the model, refused whole as page 294.
bool Store_Linear(Pelquin_Type& e, const Restraints_State_Type& st) {
  ks::Run_Items_Type& r = e.Run->Model.RUN_ITEMS;
  kit::Select_Dialog(Page_Linear);
  std::int32_t n = 0;
  if (!kit::Get_Integer(Id_Linear, n)) {
    kit::Clear_Kit_Error();
    kit::Info_Message(Undefined);
    return false;
  }
  n = std::clamp(n, 0, std::min(ks::N_LINC, kit::Grid_Rows(Id_Linear_Grid)));
  kit::Clear_Kit_Error();
  std::vector<ks::Linear_Restraint_Type> rows(static_cast<std::size_t>(n));
  bool ok = true;
  for (std::int32_t row = 1; row <= n && ok; ++row) {
    ks::Linear_Restraint_Type& l = rows[static_cast<std::size_t>(row - 1)];
    l.Identifier = orvl::Trim_Text(orvl::Strip_Text(kit::Get_Cell_Text(Id_Linear_Grid, 1, row)).substr(0, 8));
    std::int64_t count = 0;
    // The count is checked as a 64-bit number before it is narrowed, so a very large entry is
    // refused instead of wrapping into the range 0 to 10.
    ok = kit::Get_Cell_Integer(Id_Linear_Grid, 2, row, count) && count >= 0 && count <= 10 &&
         Read_Cell(Id_Linear_Grid, 3, row, l.Value) && Read_Cell(Id_Linear_Grid, 4, row, l.Sigma);
    // The clamp keeps the count within the ten terms even in a row that has just failed.
    l.Count = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, 10));
    for (std::int32_t k = 1; k <= l.Count && ok; ++k) {
      std::string name;
      const std::size_t t = static_cast<std::size_t>(k - 1);
      l.Parameter[t] = Chosen_Parameter(e, st.List, Id_Linear_Grid, 2 * k + 4, row, name);
      // A term needs both its coefficient and a refined variable; a row that announces three terms
      // and fills two is refused.
      ok = Read_Cell(Id_Linear_Grid, 2 * k + 3, row, l.Coefficient[t]) && l.Parameter[t] != 0;
    }
  }
  kit::Clear_Kit_Error();
  if (!ok) {
    kit::Info_Message(Undefined);
    return false;
  }
  r.NLI = n;
  // Only the first n restraints are replaced. Entries behind them keep their old contents, but NLI
  // tells readers where the valid ones end.
  std::copy(rows.begin(), rows.end(), r.Linear_Restraints.begin());
  return true;
}

/// The count of a phase page; -1 when the spin holds no count within its range.
std::int32_t Spin_Count(std::int32_t spin, std::int32_t grid) {
  std::int32_t n = 0;
  const bool read = kit::Get_Integer(spin, n);
  kit::Clear_Kit_Error();
  // A spin of 5 over a grid of 3 rows gives 3. The page that holds the spin must already be
  // selected. The -1 keeps an unreadable spin apart from a valid count of 0, which removes all
  // restraints of that kind.
  return read ? std::clamp(n, 0, std::min(ks::NCONST, kit::Grid_Rows(grid))) : -1;
}

/// Reads the phase pages into the dialog's copy of the phase they show; false, with the
/// message shown, when a row does not read.
bool Read_Phase(const ks::Model_Type& model, Restraints_State_Type& st) {
  if (st.Phase < 1) return true;
  // Works on a copy that replaces the kept phase only in the last step, so any failure on the way
  // leaves the phase as it was before.
  Phase_Restraints_Type w = st.Phases[static_cast<std::size_t>(st.Phase - 1)];
  const bool moments = Moments_Phase(model, st.Phase);

  kit::Select_Dialog(Page_Distances);
  w.Dis = Spin_Count(Id_Distances, Id_Distance_Grid);
  if (w.Dis < 0) {
    kit::Info_Message(Undefined);
    return false;
  }
  // The vector grows when rows were added but is not cut when rows were removed: with 8 entries
  // and a count of 5 it stays at 8, and the last three are simply not stored.
  w.Distances.resize(static_cast<std::size_t>(std::max<std::int32_t>(w.Dis, static_cast<std::int32_t>(w.Distances.size()))));
  bool cells = true;
  for (std::int32_t r = 1; r <= w.Dis; ++r) {
    ks::Soft_Distance_Type& d = w.Distances[static_cast<std::size_t>(r - 1)];
    d.Label = {Label_Cell(Id_Distance_Grid, 1, r), Label_Cell(Id_Distance_Grid, 2, r)};
    // A bad rotation or translation ends the reading at once with its own message, while
    // unreadable reals are collected in cells and reported together after the rows.
    if (!Read_Rotation(Id_Distance_Grid, 3, r, d.ITnum)) {
      kit::Info_Message("Option no valid");
      return false;
    }
    if (!Read_Translation(Id_Distance_Grid, 5, r, d.Translation)) {
      kit::Info_Message("Three reals are expected");
      return false;
    }
    // Read_Cell stands before && so that it runs for every cell. The other way round, one failure
    // would skip the reading of all later cells.
    cells = Read_Cell(Id_Distance_Grid, 6, r, d.Distance) && cells;
    cells = Read_Cell(Id_Distance_Grid, 7, r, d.Sigma) && cells;
  }

  // For a magnetic phase the angles page shows nothing, so it is skipped and the angle count and
  // entries of the copy go through unchanged. The moments below are treated the same way for other
  // phases.
  if (!moments) {
    kit::Select_Dialog(Page_Angles);
    w.Ang = Spin_Count(Id_Angles, Id_Angle_Grid);
    if (w.Ang < 0) {
      kit::Info_Message(Undefined);
      return false;
    }
    w.Angles.resize(static_cast<std::size_t>(std::max<std::int32_t>(w.Ang, static_cast<std::int32_t>(w.Angles.size()))));
    for (std::int32_t r = 1; r <= w.Ang; ++r) {
      ks::Soft_Angle_Type& a = w.Angles[static_cast<std::size_t>(r - 1)];
      for (std::int32_t k = 0; k < 3; ++k) a.Label[static_cast<std::size_t>(k)] = Label_Cell(Id_Angle_Grid, k + 1, r);
      if (!Read_Rotation(Id_Angle_Grid, 4, r, a.ITnum[0]) || !Read_Rotation(Id_Angle_Grid, 6, r, a.ITnum[1])) {
        kit::Info_Message("Option no valid");
        return false;
      }
      if (!Read_Translation(Id_Angle_Grid, 8, r, a.Translation[0]) ||
          !Read_Translation(Id_Angle_Grid, 9, r, a.Translation[1])) {
        kit::Info_Message("Three reals are expected");
        return false;
      }
      cells = Read_Cell(Id_Angle_Grid, 10, r, a.Angle) && cells;
      cells = Read_Cell(Id_Angle_Grid, 11, r, a.Sigma) && cells;
    }
  }
  kit::Clear_Kit_Error();
  if (!cells) {
    kit::Info_Message(Undefined);
    return false;
  }

  if (moments) {
    kit::Select_Dialog(Page_Moments);
    w.Mom = Spin_Count(Id_Moments, Id_Moment_Grid);
    if (w.Mom < 0) {
      kit::Info_Message("Fields undefined");
      return false;
    }
    w.Moments.resize(static_cast<std::size_t>(std::max<std::int32_t>(w.Mom, static_cast<std::int32_t>(w.Moments.size()))));
    for (std::int32_t r = 1; r <= w.Mom; ++r) {
      ks::Soft_Moment_Type& m = w.Moments[static_cast<std::size_t>(r - 1)];
      m.Label = Label_Cell(Id_Moment_Grid, 1, r);
      cells = Read_Cell(Id_Moment_Grid, 2, r, m.Moment) && cells;
      cells = Read_Cell(Id_Moment_Grid, 3, r, m.Sigma) && cells;
    }
    kit::Clear_Kit_Error();
    if (!cells) {
      kit::Info_Message("Fields undefined");
      return false;
    }
  }
  // Reached only when every visited page has read; from here the dialog's copy holds what the
  // pages show.
  st.Phases[static_cast<std::size_t>(st.Phase - 1)] = std::move(w);
  return true;
}

// Writes every phase, including those not looked at, whose copies still equal what Open_State
// took. The counts are bounded by NCONST both there and in Spin_Count, and each vector has at
// least that many entries, so the copies stay within their source.
void Store_Phases(ks::Model_Type& model, const Restraints_State_Type& st) {
  for (std::int32_t p = 1; p <= static_cast<std::int32_t>(st.Phases.size()); ++p) {
    const Phase_Restraints_Type& w = st.Phases[static_cast<std::size_t>(p - 1)];
    ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
    d.Items.Dis = w.Dis;
    d.Items.Ang = w.Ang;
    d.Items.Mom = w.Mom;
    std::copy(w.Distances.begin(), w.Distances.begin() + w.Dis, d.Soft_Distance.begin());
    std::copy(w.Angles.begin(), w.Angles.begin() + w.Ang, d.Soft_Angle.begin());
    std::copy(w.Moments.begin(), w.Moments.begin() + w.Mom, d.Soft_Moment.begin());
  }
}

Restraints_State_Type Open_State(Pelquin_Type& e) {
  Restraints_State_Type st;
  // Fills the four name lists in e.Cells that are gathered below, so it must come first.
  // RESTRAINTS_DIALOG frees them again at its end; st.List keeps its own copies.
  for (const char* key : {"glb", "xl", "par", "nvk"}) Build_Refined_Names(e, key);
  st.List.push_back(std::string(ks::Param_Name_Length, ' '));
  const Code_Cells_Type& c = e.Cells;
  // The order global, Names_Xl, Names_Pa, Names_Nv fixes the position of each name in the list
  // cells, and with it which name is found first when several carry one number. The smaller of
  // count and size is used, so a count larger than its list does no harm.
  for (const auto& [names, count] : {std::pair{&c.Names_Gl, c.Count_Gl}, std::pair{&c.Names_Xl, c.Count_Xl},
                                     std::pair{&c.Names_Pa, c.Count_Pa}, std::pair{&c.Names_Nv, c.Count_Nv}})
    for (std::int32_t i = 0; i < std::min(count, static_cast<std::int32_t>(names->size())); ++i)
      st.List.push_back((*names)[static_cast<std::size_t>(i)]);
  st.Numbers.push_back(0);
  // Runs over the finished list so that each name has its number at the same index. A name without
  // a slot gets 0, which Stored_Entry cannot match because it looks only for numbers from 1.
  for (std::size_t i = 1; i < st.List.size(); ++i) st.Numbers.push_back(Number_Of_Name(e, st.List[i]));
  const ks::Model_Type& model = e.Run->Model;
  for (std::int32_t p = 1; p <= std::min(model.NPHASE, ks::NPHT); ++p) {
    const ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
    Phase_Restraints_Type w;
    // The counts are clamped before they are used to set the ends of the ranges copied below; a
    // negative or oversized count would otherwise give an invalid range.
    w.Dis = std::clamp(d.Items.Dis, 0, ks::NCONST);
    w.Ang = std::clamp(d.Items.Ang, 0, ks::NCONST);
    w.Mom = std::clamp(d.Items.Mom, 0, ks::NCONST);
    w.Distances.assign(d.Soft_Distance.begin(), d.Soft_Distance.begin() + w.Dis);
    w.Angles.assign(d.Soft_Angle.begin(), d.Soft_Angle.begin() + w.Ang);
    w.Moments.assign(d.Soft_Moment.begin(), d.Soft_Moment.begin() + w.Mom);
    st.Phases.push_back(std::move(w));
  }
  return st;
}

/// A count spin changed to `n`: its grid gets n rows, or is disabled for 0.
void Count_Changed(const Restraints_State_Type& st, std::int32_t spin, std::int32_t n) {
  struct Row {
    std::int32_t Spin, Grid;
  };
  // Pairs each count spin with its grid. A spin that is not in this table has no effect here.
  constexpr Row rows[] = {{Id_Relations, Id_Relation_Grid}, {Id_Linear, Id_Linear_Grid}, {Id_Distances, Id_Distance_Grid},
                          {Id_Angles, Id_Angle_Grid},       {Id_Moments, Id_Moment_Grid}};
  for (const Row& r : rows) {
    if (r.Spin != spin) continue;
    Set_Enabled(r.Grid, n > 0);
    // For 0 the grid is only disabled and its rows stay. They are not stored, because the reading
    // functions go by the spin's count, not by the number of rows.
    if (n <= 0) return;
    if (spin == Id_Relations) {
      Relation_Rows(r.Grid, n, st.List, {1});
    } else if (spin == Id_Linear) {
      // The old row count has to be taken before Relation_Rows changes it. Going from 2 rows to 4,
      // only rows 3 and 4 get all their terms locked, and they stay so until a number of
      // coefficients is typed; rows 1 and 2 keep their open terms.
      const std::int32_t before = kit::Grid_Rows(r.Grid);
      Relation_Rows(r.Grid, n, st.List, Variable_Columns());
      for (std::int32_t row = before + 1; row <= n; ++row) Term_States(row, 0);
    } else {
      kit::Set_Grid_Rows(r.Grid, n);
    }
  }
}

/// A new number of coefficients typed in a linear restraint opens or locks its terms.
void Coefficients_Changed(const kit::Message_Type& m) {
  // Reacts only to column 2, the number of coefficients; changes to other cells of the grid leave
  // the terms alone.
  if (m.Value != Id_Linear_Grid || m.Column != 2 || m.Row < 1) return;
  std::int64_t n = 0;
  // An entry that does not read, such as a cell just emptied, changes nothing. A number beyond the
  // range is held to it, so 12 opens all ten terms; Store_Linear still refuses the 12 itself.
  if (kit::Get_Cell_Integer(Id_Linear_Grid, 2, m.Row, n)) Term_States(m.Row, static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, 10)));
  kit::Clear_Kit_Error();
}

/// The phase spin of a phase page changed: the shown phase is kept and the chosen one shown;
/// a phase whose rows do not read stays shown.
void Phase_Changed(Pelquin_Type& e, Restraints_State_Type& st, std::int32_t page) {
  const ks::Model_Type& model = e.Run->Model;
  kit::Select_Dialog(page);
  std::int32_t p = 0;
  const bool chosen = kit::Get_Integer(Id_Phase, p) && p >= 1 && p <= static_cast<std::int32_t>(st.Phases.size());
  kit::Clear_Kit_Error();
  // Also ends the matter when the spin merely reports the phase already shown, for instance after
  // it was set by the program, so the pages are not read and filled again for nothing.
  if (!chosen || p == st.Phase) return;
  if (!Read_Phase(model, st)) {
    // Read_Phase may have left a different page selected. The page whose spin was turned is
    // selected again, so that this spin goes back to the phase still shown.
    kit::Select_Dialog(page);
    kit::Put_Integer(Id_Phase, st.Phase);
    return;
  }
  Fill_Phase(model, st, p);
}

// Stores the range limits, then the linear restraints, then the phases, and stops at the first
// that is refused; false keeps the dialog open. The phase on show must be read first, because its
// latest edits exist only in the grids, whereas the others were read when the user left them.
bool Store_All(Pelquin_Type& e, Restraints_State_Type& st) {
  if (!Store_Relations(e, st) || !Store_Linear(e, st)) return false;
  if (st.Phases.empty()) return true;
  if (!Read_Phase(e.Run->Model, st)) return false;
  Store_Phases(e.Run->Model, st);
  return true;
}

}  // namespace

// Numbers 1 to 24 are entries 3 to 26, and 25 to 36 are entries 28 to 39, so entries 1, 2 and 27
// name no rotation. For example, 24 gives 26, and -25 gives 28, its sign being shown by the check
// box. Any other number gives entry 1.
std::int32_t Rotation_Entry(std::int32_t rotation) {
  const std::int32_t n = rotation < 0 ? -rotation : rotation;
  if (n >= 1 && n <= 24) return n + 2;
  if (n >= 25 && n <= 36) return n + 3;
  return 1;
}

// The inverse of Rotation_Entry without the sign: entry 28 gives 25, while 27 gives 0, meaning no
// rotation. The two functions must change together, or stored rotations would come back as
// different ones.
std::int32_t Rotation_Of_Entry(std::int32_t entry) {
  if (entry >= 3 && entry <= 26) return entry - 2;
  if (entry >= 28 && entry <= 39) return entry - 3;
  return 0;
}

// The number is written two characters wide, so labels line up: "Relation # 7" above "Relation
// #12".
std::string Relation_Label(std::int32_t row) { return "Relation #" + orvl::Fortran_Write("(I2)", row); }

void RESTRAINTS_DIALOG(Pelquin_Type& e) {
  // The state must exist before the pages are filled, since their list cells take the names from
  // it.
  Restraints_State_Type st = Open_State(e);
  ks::Model_Type& model = e.Run->Model;
  kit::Load_Dialog(Dialog_Restraints);
  Fill_Relations(e, st);
  Fill_Linear(e, st);
  if (!st.Phases.empty()) {
    Fill_Phase(model, st, 1);
  } else {
    kit::Select_Dialog(Dialog_Restraints);
    // Without phases the three phase pages are locked and st.Phase stays 0, so the limits and
    // linear restraints can still be edited and stored.
    for (std::int32_t t : {Tab_Distances, Tab_Angles, Tab_Moments})
      kit::Set_Page_State(Id_Tabs, t, kit::Field_State::Disabled);
  }
  kit::Select_Dialog(Dialog_Restraints);
  kit::Show_Dialog(Dialog_Restraints, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Restraints, m);) {
    if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        // The dialog closes only when everything was stored; after a refusal it stays open for the
        // user to correct the row.
        case kit::Id_Ok: open = !Store_All(e, st); break;
        case kit::Id_Cancel: open = false; break;
        case Id_Help: Show_Help_Page(e, "dialog_restraints.htm"); break;
        default: break;
      }
    } else if (m.Kind == kit::Message_Kind::Field_Changed && m.Value == m.Value2) {
      // The phase spin has the same identifier on three pages, so the page that sent the message
      // is selected before any field is read.
      kit::Select_Dialog(m.Window);
      std::int32_t n = 0;
      if (m.Value == Id_Phase) {
        Phase_Changed(e, st, m.Window);
      } else if (m.Value == Id_Linear_Grid) {
        Coefficients_Changed(m);
      } else if (m.Value == Id_Relations || m.Value == Id_Linear || m.Value == Id_Distances || m.Value == Id_Angles ||
                 m.Value == Id_Moments) {
        // While the spin holds no valid number the grid keeps its rows; it follows once a readable
        // count is there.
        if (kit::Get_Integer(m.Value, n)) Count_Changed(st, m.Value, n);
        kit::Clear_Kit_Error();
      }
    }
    // The handlers may leave a page selected, so the frame is selected again before the next
    // message, provided it is still loaded.
    if (open && kit::Dialog_Loaded(Dialog_Restraints)) kit::Select_Dialog(Dialog_Restraints);
  }
  kit::Unload_Dialog(Dialog_Restraints);
  // Releases the name lists that Open_State had built, whether the dialog ended by OK, by Cancel
  // or because no more messages came.
  Free_Refined_Names(e);
}

}  // namespace pelquin
