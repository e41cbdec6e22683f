// input_dialog.cpp
// The Input Data dialog: a title above eight tab pages, each a routine of five actions
// (initialise, write the job into the fields, read them back, react to a changed field,
// react to its button), served by the dialog's own loop until OK succeeds or Cancel.
#include <algorithm>
#include <array>
#include <cctype>
#include <tuple>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/mirandel/instruction_files.hpp"
#include "programs/mirandel/mirandel.hpp"
#include "kit/program_messages.hpp"

namespace mv {

namespace {

using kit::Field_State;

// Runs the Input Data dialog: it fills the tab pages from the job or with starting values, serves
// their messages and reads them back on OK. Input_Data_Dialog owns the loop and reaches the pages
// through Run_Page, which selects the page and hands the action to its routine. The routines share
// the job in m.input and report a failed read through m.front.error_flag, which stops the reading
// and keeps the dialog open. The space-group table is set up whenever its page runs and freed
// after a read and when the dialog closes.
void State(int32_t field, bool enabled) { kit::Set_Field_State(field, enabled ? Field_State::Enabled : Field_State::Disabled); }

/// A page check that failed: the error box, and the flag the dialog tests.
void Page_Failure(Mirandel_Type& m, const std::string& message) {
  kit::Error_Message(message);
  // The flag is how a page tells of a failed read, as the page routines return nothing: Run_Pages
  // stops on it and Read_Dialog turns it into false.
  m.front.error_flag = true;
}

std::string Field_Text(int32_t field) { return orvl::Trim_Text(kit::Get_Text(field)); }

/// Shows `value` in a real field as the saved file would hold it: the page shows the job's
/// number as it is.
void Put_Real(int32_t field, float value, int decimals) { kit::Put_Text(field, Number_Text(value, decimals)); }

/// A real field of a page, with the decimals it shows its value with.
struct Real_Field {
  int32_t field;
  // Must hold the value the field was filled from when Get_Reals starts, as the shown text is
  // compared with it; the result goes to the same place.
  float* value;
  // Must be the number of decimals Write used for the field. With another number the texts differ
  // and an untouched field would count as changed.
  int decimals;
};

/// Reads real fields; false when one of them does not read. A field that still shows the
/// job's value keeps that value as it was: the kit reads a number by another rule than the
/// job's reader, and OK on a page the user did not change keeps every value as it was read.
bool Get_Reals(std::initializer_list<Real_Field> fields) {
  bool ok = true;
  for (const Real_Field& f : fields) {
    // Kept before the read, because Get_Real writes straight into the job's value.
    const float shown = *f.value;
    const bool same = orvl::Strip_Text(kit::Get_Text(f.field)) == Number_Text(shown, f.decimals);
    // The read stands to the left of "&& ok" so that the remaining fields are still read after one
    // has failed. The other way round, the first failure would skip them.
    ok = kit::Get_Real(f.field, *f.value) && ok;
    if (same) *f.value = shown;
  }
  return ok;
}

/// The folder a selector starts from: the job's folder and a separator, blank without one.
std::string Start_Folder(const Mirandel_Type& m, bool lone_separator) {
  const std::string dir = orvl::Trim_Text(m.input.work_dir);
  // Without a job folder, adding the separator would turn a blank into the root folder. The page
  // selectors pass false and so start from a blank folder.
  if (dir.empty()) return lone_separator ? std::string(1, m.front.path_sep) : std::string();
  return dir + m.front.path_sep;
}

// ---------------------------------------------------------------------------
// Data Files
// ---------------------------------------------------------------------------
void Page_Data_Files(Mirandel_Type& m, Page_Action action) {
  Input_Data& d = m.input;
  switch (action) {
    case Page_Action::Init:
      for (int32_t f : {Code_Field, Work_Dir_Field, Output_File_Field}) kit::Put_Text(f, "");
      kit::Put_Check(Binary_Check, false);
      break;
    case Page_Action::Write:
      kit::Put_Text(Code_Field, d.code);
      kit::Put_Check(Binary_Check, d.write_bin != 0);
      kit::Put_Text(Work_Dir_Field, d.work_dir);
      kit::Put_Text(Output_File_Field, d.output_file);
      break;
    case Page_Action::Read:
      d.code = Field_Text(Code_Field);
      d.work_dir = Field_Text(Work_Dir_Field);
      d.write_bin = kit::Get_Check(Binary_Check) ? 1 : 0;
      d.output_file = Field_Text(Output_File_Field);
      // The code is the one field this page insists on. The check comes after the fields have been
      // stored, so the job holds what was typed even when the page is refused.
      if (d.code.empty()) Page_Failure(m, "Some fields are undefined on Data File Dialog");
      break;
    case Page_Action::Button:
      if (const auto folder = kit::Ask_Folder("Working Directory", orvl::Trim_Text(d.work_dir))) {
        // The page is selected again after the folder selector, so that the text goes to this
        // page's field. A cancelled selector gives no folder and the field keeps its text.
        kit::Select_Dialog(Page_Files_Id);
        kit::Put_Text(Work_Dir_Field, *folder);
      }
      break;
    case Page_Action::Modify: break;
  }
}

// ---------------------------------------------------------------------------
// Cell Parameters
// ---------------------------------------------------------------------------
void Page_Cell(Mirandel_Type& m, Page_Action action) {
  orvl::Cell_Type& cell = m.input.cell;
  switch (action) {
    case Page_Action::Init:
      for (int32_t f : Cell_Fields) kit::Put_Text(f, "");
      m.input.has_cell = 0;
      break;
    case Page_Action::Write:
      for (int i = 0; i < 3; ++i) {
        // Lengths are shown with 4 decimals and angles with 3. The Read case passes the same
        // numbers to Get_Reals, so a change here has to be made there too.
        Put_Real(Cell_Fields[static_cast<std::size_t>(i)], cell.Cell_Len[static_cast<std::size_t>(i)], 4);
        Put_Real(Cell_Fields[static_cast<std::size_t>(i + 3)], cell.Cell_Ang[static_cast<std::size_t>(i)], 3);
      }
      break;
    case Page_Action::Read: {
      orvl::Cell_Vector len = cell.Cell_Len, ang = cell.Cell_Ang;
      const bool ok = Get_Reals({{Cell_Fields[0], &len[0], 4}, {Cell_Fields[1], &len[1], 4}, {Cell_Fields[2], &len[2], 4},
                                 {Cell_Fields[3], &ang[0], 3}, {Cell_Fields[4], &ang[1], 3}, {Cell_Fields[5], &ang[2], 3}});
      cell.Cell_Len = len;
      cell.Cell_Ang = ang;
      if (!ok) Page_Failure(m, "Some fields are undefined on Cell parameters");
      break;
    }
    case Page_Action::Modify:
    case Page_Action::Button: break;
  }
}

// ---------------------------------------------------------------------------
// Space Group
// ---------------------------------------------------------------------------
/// The first setting (from 1) whose number is `number`; 0 when none.
int32_t First_Setting_Of(int32_t number) {
  for (int32_t i = 1; i <= orvl::Spgr_Info_Count; ++i)
    if (orvl::Spgr_Info_Row(i).Number == number) return i;
  return 0;
}

// Rows count from 1, as do the options of the two lists, so an option number serves directly as a
// row number. Anything outside the table, the 0 of "none" included, gives 0.
int32_t Setting_Number(int32_t i) { return i >= 1 && i <= orvl::Spgr_Info_Count ? orvl::Spgr_Info_Row(i).Number : 0; }

// The range check lets callers pass the 0 of a failed search: it gives an empty symbol, which the
// Read case of the page takes for an undefined group.
std::string Setting_Symbol(int32_t i) {
  return i >= 1 && i <= orvl::Spgr_Info_Count ? orvl::Trim_Text(orvl::Spgr_Info_Row(i).HM_Symbol) : std::string();
}

/// The settings-table row of `symbol`, compared without blanks and case; 0 when none.
int32_t Setting_Of_Symbol(const std::string& symbol) {
  // Both sides are brought to one form before they are compared: "P 21/c" and "p21/C" both become
  // "P21/C". When several rows agree in that form, the first one is returned.
  const std::string wanted = orvl::Upper_Case(orvl::Remove_Blanks(orvl::Trim_Text(symbol)));
  // A blank symbol means that no group is given, so it must not be looked for among the rows.
  if (wanted.empty()) return 0;
  for (int32_t i = 1; i <= orvl::Spgr_Info_Count; ++i)
    if (orvl::Upper_Case(orvl::Remove_Blanks(Setting_Symbol(i))) == wanted) return i;
  return 0;
}

// Both lists are filled in table order, so option i of either one is row i of the table.
// Select_Setting, the Modify case and the Read case depend on this; sorting or filtering one list
// would pair symbols with the wrong rows.
void Fill_Group_Lists() {
  std::vector<std::string> hm, hall;
  for (int32_t i = 1; i <= orvl::Spgr_Info_Count; ++i) {
    hm.push_back(orvl::Trim_Text(orvl::Spgr_Info_Row(i).HM_Symbol));
    hall.push_back(orvl::Trim_Text(orvl::Spgr_Info_Row(i).Hall_Symbol));
  }
  kit::Put_Items(HM_List, hm);
  kit::Put_Items(Hall_List, hall);
}

// Moves both lists together so that they stay on the same row. A search that found nothing passes
// its 0 on to here.
void Select_Setting(int32_t i) {
  kit::Put_Option(HM_List, i);
  kit::Put_Option(Hall_List, i);
}

void Page_Space_Group(Mirandel_Type& m, Page_Action action, int32_t field) {
  Input_Data& d = m.input;
  // Done on entry for every action, since each may look up rows and Read frees the table at its
  // end. A second OK after a refused one would otherwise find no table.
  orvl::Set_Spgr_Info_Table();
  switch (action) {
    case Page_Action::Init:
      Fill_Group_Lists();
      kit::Put_Radio(Number_Radio);
      Select_Setting(0);
      State(HM_List, false);
      State(Hall_List, false);
      State(Number_Field, true);
      break;
    case Page_Action::Write: {
      Fill_Group_Lists();
      // The job holds a symbol, so the page opens with the Hermann-Mauguin list as the active
      // choice; the number and the Hall list follow it until another radio button is chosen.
      kit::Put_Radio(HM_Radio);
      State(Number_Field, false);
      State(Hall_List, false);
      State(HM_List, true);
      const int32_t found = Setting_Of_Symbol(d.spg_symbol);
      const std::string wanted = orvl::Trim_Text(d.spg_symbol);
      // Three outcomes: a symbol with a row selects it and shows its number, an unknown symbol
      // brings the error box, and a blank symbol passes without a message, as a job may not have a
      // group yet.
      if (found > 0) {
        kit::Put_Integer(Number_Field, Setting_Number(found));
        Select_Setting(found);
      } else if (!wanted.empty()) {
        kit::Error_Message("Space Group undetermined");
        kit::Select_Dialog(Page_Group_Id);
      }
      break;
    }
    case Page_Action::Modify:
      if (field == HM_List || field == Hall_List) {
        const int32_t i = kit::Get_Option(field);
        kit::Put_Integer(Number_Field, Setting_Number(i));
        // The other list is moved to the same option. Read takes the symbol from the
        // Hermann-Mauguin list even when the Hall list was used, so this step carries a Hall
        // choice into the job.
        kit::Put_Option(field == HM_List ? Hall_List : HM_List, i);
      } else if (field == Number_Field) {
        int32_t number = 0;
        // A number stands for its first setting in the table. A number that no row has gives 0,
        // and a text that does not read leaves the lists as they are.
        if (kit::Get_Integer(Number_Field, number)) Select_Setting(First_Setting_Of(number));
      } else if (field == Number_Radio || field == HM_Radio || field == Hall_Radio) {
        // Exactly one of the three inputs is open at a time, the one whose radio button was
        // chosen.
        State(Number_Field, field == Number_Radio);
        State(HM_List, field == HM_Radio);
        State(Hall_List, field == Hall_Radio);
      }
      break;
    case Page_Action::Read: {
      // A setting left as it was shown keeps the symbol as the job spells it.
      const std::string shown = d.spg_symbol;
      // Looked up from the copy before the job's symbol is cleared; the comparison further down
      // needs the row that was on show when the page opened.
      const int32_t shown_setting = Setting_Of_Symbol(shown);
      d.spg_symbol.clear();
      bool ok = true;
      const int32_t radio = kit::Get_Radio(Number_Radio);
      if (radio == Number_Radio) {
        int32_t number = 0;
        ok = kit::Get_Integer(Number_Field, number);
        // The number alone cannot tell the settings of a group apart, so this way of choosing
        // gives the first setting with that number.
        if (ok) d.spg_symbol = Setting_Symbol(First_Setting_Of(number));
      } else {
        // The Hall list is kept on the setting of the Hermann-Mauguin list.
        d.spg_symbol = Setting_Symbol(kit::Get_Option(HM_List));
      }
      // The lists give the table's spelling. If the job says "p21/c" and its row says "P 21/c", an
      // unchanged choice comes back as "P 21/c", equals the symbol of the row shown, and "p21/c"
      // is put back. A different choice keeps the table's spelling.
      if (ok && shown_setting > 0 && d.spg_symbol == Setting_Symbol(shown_setting)) d.spg_symbol = orvl::Trim_Text(shown);
      if (!ok || d.spg_symbol.empty()) {
        Page_Failure(m, "The SpaceGroup Information is undefined");
      } else {
        // Reached only with a symbol in hand, so a refused page leaves the space group of the map
        // as it was.
        orvl::Set_SpaceGroup(d.spg_symbol, m.map.space_group);
      }
      // Everything that looks up a row must come before this line. The symbols taken above are
      // strings of their own and outlive the table.
      orvl::Free_Spgr_Info_Table();
      break;
    }
    case Page_Action::Button: break;
  }
}

// ---------------------------------------------------------------------------
// Fourier Calculations
// ---------------------------------------------------------------------------
/// A grid with a count below 1 leaves the grid to fourier.
bool Automatic_Grid(const std::array<int32_t, 3>& grid) { return grid[0] < 1 || grid[1] < 1 || grid[2] < 1; }

void Grid_Fields_State(bool enabled) {
  for (int32_t f : Grid_Fields) State(f, enabled);
}

void Page_Fourier(Mirandel_Type& m, Page_Action action, int32_t field) {
  Input_Data& d = m.input;
  switch (action) {
    case Page_Action::Init:
      kit::Put_Option(Synthesis_List, Fobs_Synthesis);
      kit::Put_Real(F000_Field, 0.0, "F10.4");
      kit::Put_Real(Scale_Field, 1.0, "F10.4");
      kit::Put_Radio(Automatic_Radio);
      Grid_Fields_State(false);
      break;
    case Page_Action::Write: {
      // A kind outside 1 to 6 is shown as the nearest end: 0 as 1, 9 as 6. Read stores the option
      // shown, so OK then puts that number into the job.
      kit::Put_Option(Synthesis_List, std::clamp(d.synth_type, 1, 6));
      Put_Real(F000_Field, d.f000, 4);
      Put_Real(Scale_Field, d.scale, 4);
      // The job's own grid is asked for, not nx, ny and nz, because those hold the grid of the
      // loaded map while grid_of_map is set.
      const std::array<int32_t, 3> grid = Job_Grid(d);
      // One count below 1 is enough: 48 48 0 opens as automatic, with the count fields closed and
      // left unfilled.
      const bool automatic = Automatic_Grid(grid);
      kit::Put_Radio(automatic ? Automatic_Radio : User_Grid_Radio);
      Grid_Fields_State(!automatic);
      if (!automatic)
        for (std::size_t a = 0; a < 3; ++a) kit::Put_Integer(Grid_Fields[a], grid[a]);
      break;
    }
    case Page_Action::Read: {
      // Both grids are taken before the next line sets the counts to 0; the automatic branch below
      // puts one of them back.
      const std::array<int32_t, 3> map_grid{d.nx, d.ny, d.nz}, job_grid = Job_Grid(d);
      d.nx = d.ny = d.nz = 0;
      d.synth_type = kit::Get_Option(Synthesis_List);
      bool ok = Get_Reals({{F000_Field, &d.f000, 4}, {Scale_Field, &d.scale, 4}});
      if (kit::Get_Radio(Automatic_Radio) == User_Grid_Radio) {
        ok = kit::Get_Integer(Grid_Fields[0], d.nx) && ok;
        ok = kit::Get_Integer(Grid_Fields[1], d.ny) && ok;
        ok = kit::Get_Integer(Grid_Fields[2], d.nz) && ok;
        // Counts typed by the user are the job's own from here on, even if a loaded map had
        // supplied the earlier ones.
        d.grid_of_map = false;
      } else {
        // Automatic: a grid of the job that was automatic stays as it was (a grid line of
        // its file with a 0 in it too); a grid of the user's becomes automatic. The loaded
        // map keeps the grid fourier chose.
        const std::array<int32_t, 3> automatic = Automatic_Grid(job_grid) ? job_grid : std::array<int32_t, 3>{};
        // With a map of 48 48 60 loaded and a job grid of 0 0 0, job_grid stays 0 0 0 and nx, ny,
        // nz return to 48 48 60. Without a map's grid, the user's 40 40 40 becomes 0 0 0, while 40
        // 0 40 was already automatic and stays 40 0 40.
        if (d.grid_of_map) {
          d.job_grid = automatic;
          std::tie(d.nx, d.ny, d.nz) = std::tuple(map_grid[0], map_grid[1], map_grid[2]);
        } else {
          std::tie(d.nx, d.ny, d.nz) = std::tuple(automatic[0], automatic[1], automatic[2]);
        }
      }
      // An option below 1 is no choice in the list, so it fails the page just as an unreadable
      // number does.
      if (!ok || d.synth_type < 1) Page_Failure(m, "Some fields on Fourier FFT are undefined");
      break;
    }
    case Page_Action::Modify:
      if (field == Automatic_Radio) Grid_Fields_State(false);
      if (field == User_Grid_Radio) Grid_Fields_State(true);
      break;
    case Page_Action::Button: break;
  }
}

// ---------------------------------------------------------------------------
// Atoms List
// ---------------------------------------------------------------------------
void Atom_Controls(bool file, bool count, bool grid) {
  State(Atom_File_Field, file);
  // The button does nothing but fill the atom file field, so the two open and close together.
  State(Browse_Button, file);
  State(Atom_Count_Field, count);
  State(Atom_Grid, grid);
}

/// The grid for n atoms: at least 3 rows, rows 1 to n labelled and editable, the rows
/// after n read-only. A job of more atoms than the page offers grows it.
void Size_Atom_Grid(int32_t n) {
  // The range is widened before a count is put into the field, so that a job with more than
  // Grid_Atoms atoms can show its true number.
  kit::Set_Range(Atom_Count_Field, 0, std::max(Grid_Atoms, n));
  // One atom still gives 3 rows: row 1 is labelled "Atom 1" and can be edited, rows 2 and 3 have
  // no label and are read-only.
  const int32_t rows = std::max(n, 3);
  kit::Set_Grid_Rows(Atom_Grid, rows);
  for (int32_t row = 1; row <= rows; ++row) {
    kit::Set_Row_Label(Atom_Grid, row, row <= n ? "Atom " + std::to_string(row) : std::string());
    // The six columns are the label, the three coordinates, Occ and Biso, in the order Put_Atoms
    // and Get_Atoms use.
    for (int32_t column = 1; column <= 6; ++column)
      kit::Set_Cell_State(Atom_Grid, column, row, row <= n ? Field_State::Enabled : Field_State::Read_Only);
  }
}

void Put_Atoms(const orvl::Atom_Site_List_Type& atoms) {
  // The smaller of the stated count and the list's length, so that a count larger than the list
  // never indexes past its end.
  const int32_t n = std::min(atoms.Atom_Count, static_cast<int32_t>(atoms.Atoms.size()));
  for (int32_t row = 1; row <= n; ++row) {
    const orvl::Atom_Site_Type& a = atoms.Atoms[static_cast<std::size_t>(row - 1)];
    kit::Put_Cell_Text(Atom_Grid, 1, row, orvl::Trim_Text(a.Label.substr(0, std::min<std::size_t>(a.Label.size(), 20))));
    const std::array<float, 5> values = {a.Pos[0], a.Pos[1], a.Pos[2], a.Occ, a.Biso};
    // Column 1 holds the label, so value c goes to column c + 2: Pos[0] to column 2, Biso to
    // column 6. The 4 decimals must match those in Get_Atoms.
    for (std::size_t c = 0; c < 5; ++c) kit::Put_Cell_Text(Atom_Grid, static_cast<int32_t>(c) + 2, row, Number_Text(values[c], 4));
  }
}

/// Rows 1 to n of the grid into the atom list; false when a cell does not read.
bool Get_Atoms(int32_t n, orvl::Atom_Site_List_Type& atoms) {
  if (static_cast<int32_t>(atoms.Atoms.size()) < n) atoms.Atoms.resize(static_cast<std::size_t>(n));
  // The list becomes exactly n long: atoms after the nth are dropped and added ones start from
  // their defaults. Atoms that stay keep the members the grid does not show.
  atoms.Atoms.resize(static_cast<std::size_t>(n));
  atoms.Atom_Count = n;
  bool ok = true;
  for (int32_t row = 1; row <= n; ++row) {
    orvl::Atom_Site_Type& a = atoms.Atoms[static_cast<std::size_t>(row - 1)];
    a.Label = orvl::Trim_Text(kit::Get_Cell_Text(Atom_Grid, 1, row)).substr(0, 20);
    // The chemical symbol is worked out again from the label at every read, so it follows an
    // edited label. The result of the call is not tested: a label it cannot use does not fail the
    // page.
    orvl::Get_Chem_Symbol(a.Label, a.Chem_Symbol);
    // A cell that still shows the atom's value keeps it, as a real field does.
    const std::array<float*, 5> values = {&a.Pos[0], &a.Pos[1], &a.Pos[2], &a.Occ, &a.Biso};
    for (std::size_t c = 0; c < 5; ++c) {
      const int32_t column = static_cast<int32_t>(c) + 2;
      const bool same = orvl::Strip_Text(kit::Get_Cell_Text(Atom_Grid, column, row)) == Number_Text(*values[c], 4);
      // The cell is read into a double of its own, not into the atom, so the atom's float is
      // replaced only when the shown text has changed.
      double v = *values[c];
      ok = kit::Get_Cell_Real(Atom_Grid, column, row, v) && ok;
      if (!same) *values[c] = static_cast<float>(v);
    }
  }
  return ok;
}

void Page_Atoms(Mirandel_Type& m, Page_Action action, int32_t field) {
  Input_Data& d = m.input;
  switch (action) {
    case Page_Action::Init: Atom_Controls(false, false, false); break;
    case Page_Action::Write: {
      const int32_t n = d.atoms.Atom_Count;
      // The order of the tests decides what is shown: no atoms first, then a named atom file, and
      // the grid last. A job with 12 atoms and an atom file therefore shows the file name, not 12
      // rows.
      if (n <= 0) {
        kit::Put_Radio(No_Atoms_Radio);
        Atom_Controls(false, false, false);
      } else if (!orvl::Trim_Text(d.atom_file).empty()) {
        kit::Put_Radio(Atom_File_Radio);
        Atom_Controls(true, false, false);
        kit::Put_Text(Atom_File_Field, d.atom_file);
      } else {
        kit::Put_Radio(Atom_List_Radio);
        Atom_Controls(false, true, true);
        // The grid is sized before it is filled: this widens the range of the count field to admit
        // n and makes the rows that Put_Atoms writes to.
        Size_Atom_Grid(n);
        kit::Put_Integer(Atom_Count_Field, n);
        Put_Atoms(d.atoms);
      }
      break;
    }
    case Page_Action::Modify:
      if (field == No_Atoms_Radio) Atom_Controls(false, false, false);
      if (field == Atom_File_Radio) Atom_Controls(true, false, false);
      if (field == Atom_List_Radio) {
        // Starts at 0 so that a count field without a readable number leaves the grid closed.
        int32_t n = 0;
        kit::Get_Integer(Atom_Count_Field, n);
        Atom_Controls(false, true, n != 0);
      }
      if (field == Atom_Count_Field) {
        int32_t n = 0;
        kit::Get_Integer(Atom_Count_Field, n);
        State(Atom_Grid, n > 0);
        // A count of 0 only closes the grid and keeps its rows; the grid is resized for a positive
        // count alone.
        if (n > 0) Size_Atom_Grid(n);
      }
      break;
    case Page_Action::Button: {
      kit::File_Request request{kit::File_Mode::Open, "Load Atoms File", "Fourier Atoms File|*.atm|", Start_Folder(m, false),
                                true};
      const std::vector<std::string> names = kit::Ask_File(request);
      // Selected again whether or not a file was chosen, since later field calls are meant for
      // this page. With no name returned, the field keeps the earlier one.
      kit::Select_Dialog(Page_Atoms_Id);
      if (!names.empty()) kit::Put_Text(Atom_File_Field, names.front());
      break;
    }
    case Page_Action::Read: {
      bool ok = true;
      const int32_t radio = kit::Get_Radio(No_Atoms_Radio);
      if (radio == Atom_File_Radio) {
        d.atom_file = Field_Text(Atom_File_Field);
        // Only a missing name fails the page. Whether the file exists or can be read is not looked
        // at here.
        ok = !d.atom_file.empty();
      } else if (radio == Atom_List_Radio) {
        int32_t n = 0;
        ok = kit::Get_Integer(Atom_Count_Field, n);
        // An empty list is a valid answer: a readable count of 0 sets the job's count to 0 and the
        // page passes. Only an unreadable count or cell fails it.
        if (ok && n <= 0) d.atoms.Atom_Count = 0;
        if (ok && n > 0) ok = Get_Atoms(n, d.atoms);
        // Atoms typed in the grid are the job's atoms: an atom file named before would
        // take their place in the instruction file.
        if (ok) d.atom_file.clear();
      } else {
        d.has_atoms = 0;
      }
      if (!ok) Page_Failure(m, "Some fields on Atoms informations are undefined");
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Reflections
// ---------------------------------------------------------------------------
std::array<int32_t*, 9> Column_Numbers(Input_Data& d) {
  // The order is the contract with Column_Fields: entry i of both stands for the same quantity.
  // Write and Read pair them by index, so an entry added or moved in one must be added or moved in
  // the other.
  return {&d.col_h, &d.col_k, &d.col_l, &d.col_fo, &d.col_fc, &d.col_sf, &d.col_ph, &d.col_a, &d.col_b};
}

void Reflection_Fields_State(bool enabled) {
  for (int32_t f : Column_Fields) State(f, enabled);
  for (int32_t f : {S_Min_Field, S_Max_Field, Sigma_Field}) State(f, enabled);
}

void Page_Reflections(Mirandel_Type& m, Page_Action action) {
  Input_Data& d = m.input;
  switch (action) {
    case Page_Action::Init: {
      // The starting layout in the order of Column_Numbers: h, k and l in columns 1 to 3, fo, fc,
      // sf and ph in 4 to 7, and 0 for a and b.
      constexpr std::array<int32_t, 9> initial = {1, 2, 3, 4, 5, 6, 7, 0, 0};
      for (std::size_t i = 0; i < Column_Fields.size(); ++i) kit::Put_Integer(Column_Fields[i], initial[i]);
      for (int32_t f : {S_Min_Field, S_Max_Field, Sigma_Field}) kit::Put_Real(f, 0.0, "F10.3");
      Reflection_Fields_State(false);
      break;
    }
    case Page_Action::Write: {
      kit::Put_Text(Refl_File_Field, d.refl_file);
      Put_Real(S_Min_Field, d.smin, 3);
      Put_Real(S_Max_Field, d.smax, 3);
      Put_Real(Sigma_Field, d.sig_cut, 3);
      const auto columns = Column_Numbers(d);
      for (std::size_t i = 0; i < Column_Fields.size(); ++i) kit::Put_Integer(Column_Fields[i], *columns[i]);
      break;
    }
    case Page_Action::Button: {
      kit::File_Request request{kit::File_Mode::Open, "Load Reflections File", "Fourier Reflections File|*.fou|",
                                Start_Folder(m, false), true};
      const std::vector<std::string> names = kit::Ask_File(request);
      kit::Select_Dialog(Page_Reflections_Id);
      if (!names.empty()) {
        kit::Put_Text(Refl_File_Field, names.front());
        // Init closes the columns and limits; choosing a reflection file here opens them.
        Reflection_Fields_State(true);
      }
      break;
    }
    case Page_Action::Read: {
      d.refl_file = Field_Text(Refl_File_Field);
      // Leaves before the limits and columns are read, so without a file name they keep the job's
      // values and only this one error box appears.
      if (d.refl_file.empty()) return Page_Failure(m, "You need select a reflection file");
      bool ok = Get_Reals({{S_Min_Field, &d.smin, 3}, {S_Max_Field, &d.smax, 3}, {Sigma_Field, &d.sig_cut, 3}});
      const auto columns = Column_Numbers(d);
      for (std::size_t i = 0; i < Column_Fields.size(); ++i) ok = kit::Get_Integer(Column_Fields[i], *columns[i]) && ok;
      if (!ok) Page_Failure(m, "Some fields are undefined on Reflections Information");
      break;
    }
    case Page_Action::Modify: break;
  }
}

// ---------------------------------------------------------------------------
// Search Peaks
// ---------------------------------------------------------------------------
void Page_Peaks(Mirandel_Type& m, Page_Action action, int32_t field) {
  Input_Data& d = m.input;
  switch (action) {
    case Page_Action::Init: State(Peaks_Number_Field, false); break;
    case Page_Action::Write: {
      // A search the file asks for with no peak is a search all the same.
      const bool scan = d.has_scan != 0 || d.npeaks_wanted != 0;
      kit::Put_Check(Scan_Check, scan);
      State(Peaks_Number_Field, scan);
      if (scan) {
        kit::Put_Integer(Peaks_Number_Field, d.npeaks_wanted);
        // For show only: a job with the code "quartz" displays "quartz.pks", and Read takes
        // nothing back from this field.
        kit::Put_Text(Peaks_File_Field, orvl::Trim_Text(d.code) + ".pks");
      }
      break;
    }
    case Page_Action::Read: {
      // Set to 0 first, so that a job whose search is switched off does not keep an earlier count.
      // The Write case would take a count other than 0 for a search and tick the box again.
      d.npeaks_wanted = 0;
      d.has_scan = kit::Get_Check(Scan_Check) ? 1 : 0;
      if (d.has_scan && !kit::Get_Integer(Peaks_Number_Field, d.npeaks_wanted))
        Page_Failure(m, "Some fields are undefined on Peaks Dialog");
      break;
    }
    case Page_Action::Modify:
      if (field == Scan_Check) {
        const bool on = kit::Get_Check(Scan_Check);
        State(Peaks_Number_Field, on);
        kit::Put_Text(Peaks_File_Field, on ? "codefil.pks" : "");
      }
      break;
    case Page_Action::Button: break;
  }
}

// ---------------------------------------------------------------------------
// Output Information
// ---------------------------------------------------------------------------
void Distance_Fields_State(bool enabled) {
  for (int32_t f : {Dist_Min_Field, Dist_Max_Field, Angle_Max_Field}) State(f, enabled);
}

void Page_Output_Info(Mirandel_Type& m, Page_Action action, int32_t field) {
  Input_Data& d = m.input;
  switch (action) {
    case Page_Action::Init: Distance_Fields_State(false); break;
    case Page_Action::Write: {
      // list_mode adds 1 for the atom list and 2 for the geometry: 0 ticks neither box, 1 the
      // first, 2 the second and 3 both. Read builds the number up in the same way.
      const bool atoms = d.list_mode == 1 || d.list_mode == 3, geometry = d.list_mode == 2 || d.list_mode == 3;
      kit::Put_Check(List_Atoms_Check, atoms);
      kit::Put_Check(Geometry_Check, geometry);
      Distance_Fields_State(geometry);
      if (geometry) {
        Put_Real(Dist_Min_Field, d.dist_min, 3);
        Put_Real(Dist_Max_Field, d.dist_max, 3);
        Put_Real(Angle_Max_Field, d.dist_third, 3);
      }
      break;
    }
    case Page_Action::Read: {
      d.list_mode = kit::Get_Check(List_Atoms_Check) ? 1 : 0;
      if (kit::Get_Check(Geometry_Check)) {
        d.list_mode += 2;
        // The three limits are read only with the geometry box ticked; without it the job keeps
        // the ones it had, and blank closed fields cannot fail the page.
        if (!Get_Reals({{Dist_Min_Field, &d.dist_min, 3}, {Dist_Max_Field, &d.dist_max, 3}, {Angle_Max_Field, &d.dist_third, 3}}))
          Page_Failure(m, "Some fields are undefined on List Information");
      }
      break;
    }
    case Page_Action::Modify:
      if (field == Geometry_Check) Distance_Fields_State(kit::Get_Check(Geometry_Check));
      break;
    case Page_Action::Button: break;
  }
}

bool Is_Page(int32_t id) { return std::find(Page_Order.begin(), Page_Order.end(), id) != Page_Order.end(); }

/// The page the tab field shows.
int32_t Shown_Page() {
  // The tab field belongs to the outer dialog, so that one is selected to ask it. It stays
  // selected on return; Run_Page selects the page again before it touches a field.
  kit::Select_Dialog(Input_Dialog);
  const int32_t tab = kit::Get_Tab(Input_Tabs);
  // Tabs count from 1 and the array from 0, so tab 1 is Page_Order[0]. A tab out of range gives 0,
  // which fits no page in Run_Page.
  return tab >= 1 && tab <= static_cast<int32_t>(Page_Order.size()) ? Page_Order[static_cast<std::size_t>(tab - 1)] : 0;
}

/// Every page in order with `action`; for Read, stops at the first page that fails.
void Run_Pages(Mirandel_Type& m, Page_Action action) {
  for (int32_t page : Page_Order) {
    Run_Page(m, page, action);
    // Stopping here gives the user one error box at a time. Pages before the failing one have
    // already been stored in the job; those after it have not been read.
    if (action == Page_Action::Read && m.front.error_flag) return;
  }
}

/// OK: the title and every page read back; false (the dialog stays) when a page failed.
bool Read_Dialog(Mirandel_Type& m) {
  // A failure of an earlier command is not a failure of these pages.
  m.front.error_flag = false;
  kit::Select_Dialog(Input_Dialog);
  // Cut to length first and trimmed after, so that a cut falling just behind a blank leaves no
  // blank at the end.
  m.input.title = kit::Get_Text(Title_Field).substr(0, Title_Length);
  m.input.title = orvl::Trim_Text(m.input.title);
  Run_Pages(m, Page_Action::Read);
  if (!m.front.error_flag) return true;
  // The error box has already told the user, so the flag is cleared and does not pass for a
  // failure of a later command.
  m.front.error_flag = false;
  return false;
}

}  // namespace

Page_Action Page_Action_Of(const std::string& word) {
  // Only the first letter counts, in either case: "Write", "w" and "WR" all give Write. An empty
  // word becomes 'i', and any letter not listed gives Init as well.
  const char c = word.empty() ? 'i' : orvl::Lower_Char(word[0]);
  switch (c) {
    case 'w': return Page_Action::Write;
    case 'r': return Page_Action::Read;
    case 'm': return Page_Action::Modify;
    case 'b': return Page_Action::Button;
    default: return Page_Action::Init;
  }
}

void Run_Page(Mirandel_Type& m, int32_t page, Page_Action action, int32_t field) {
  // The page must be current before its routine runs, since the field calls name a field but no
  // dialog.
  kit::Select_Dialog(page);
  switch (page) {
    case Page_Files_Id: Page_Data_Files(m, action); break;
    case Page_Cell_Id: Page_Cell(m, action); break;
    case Page_Group_Id: Page_Space_Group(m, action, field); break;
    case Page_Fourier_Id: Page_Fourier(m, action, field); break;
    case Page_Atoms_Id: Page_Atoms(m, action, field); break;
    case Page_Reflections_Id: Page_Reflections(m, action); break;
    case Page_Peaks_Id: Page_Peaks(m, action, field); break;
    case Page_Output_Id: Page_Output_Info(m, action, field); break;
    default: break;
  }
}

// With a page given, the dialog edits the present job and opens on that page; without one, the
// pages start from their initial values. Only the first way touches m.front.modified: false at the
// start, true after OK. In both ways Cancel sets m.front.cancelled.
void Input_Data_Dialog(Mirandel_Type& m, std::optional<int32_t> page) {
  if (page) m.front.modified = false;
  if (!kit::Load_Dialog(Input_Dialog)) {
    kit::Error_Message("The Input Data dialog cannot be shown: " + kit::Kit_Error_Text());
    // A dialog that cannot be loaded counts as cancelled, so the caller does not take the job as
    // confirmed.
    m.front.cancelled = true;
    return;
  }
  // The pages are filled before the dialog is shown and before changed fields are reported, so
  // this filling is not mistaken for the user's typing.
  Run_Pages(m, page ? Page_Action::Write : Page_Action::Init);
  // Run_Pages leaves the last page selected, while the title and the tabs belong to the outer
  // dialog.
  kit::Select_Dialog(Input_Dialog);
  if (page) {
    // Opened from Title the field shows the job's title as well, so that OK keeps it.
    kit::Put_Text(Title_Field, m.input.title);
    const auto at = std::find(Page_Order.begin(), Page_Order.end(), *page);
    // A position in Page_Order plus 1 is the tab number, the reverse of Shown_Page. A page id not
    // in the order leaves the tab as it is.
    if (at != Page_Order.end()) kit::Put_Tab(Input_Tabs, static_cast<int32_t>(at - Page_Order.begin()) + 1);
  }
  kit::Show_Dialog(Input_Dialog, kit::Show_Mode::Semi_Modeless);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  bool done = false, cancelled = false;
  while (!done) {
    kit::Message_Type msg;
    kit::Wait_Message(msg);
    // Messages come from the outer dialog, as for OK and Cancel, or from one of the pages; both
    // belong to this loop.
    const bool ours = msg.Window == Input_Dialog || Is_Page(msg.Window);
    // This loop takes the program's messages while the dialog is up, so a repaint of the main
    // window has to be served here or the start screen would stay damaged.
    if (msg.Kind == kit::Message_Kind::Expose && msg.Window == kit::Main_Window) {
      Draw_Start_Screen(m);
      m.front.failure.clear();
    }
    if (!ours) continue;
    // A message from a page names its page itself; one from the outer dialog is taken to concern
    // the page the tab shows.
    const int32_t shown = Is_Page(msg.Window) ? msg.Window : Shown_Page();
    switch (msg.Kind) {
      case kit::Message_Kind::Push_Button:
        if (msg.Value == kit::Id_Cancel) {
          done = cancelled = true;
        } else if (msg.Value == kit::Id_Ok) {
          // A failed read leaves done false, so the dialog stays open with the typed texts and the
          // user can correct them.
          done = Read_Dialog(m);
        } else if ((msg.Value == Change_Dir_Button && shown == Page_Files_Id) ||
                   (msg.Value == Browse_Button && (shown == Page_Atoms_Id || shown == Page_Reflections_Id))) {
          // Browse_Button serves both the atoms and the reflections page, so the page shown
          // decides which file is asked for.
          Run_Page(m, shown, Page_Action::Button, msg.Value);
        }
        break;
      case kit::Message_Kind::Close_Request: done = cancelled = true; break;
      case kit::Message_Kind::Field_Changed:
        // The cell page is left out because it has nothing to do when a field changes.
        if (msg.Value == msg.Value2 && shown != Page_Cell_Id) Run_Page(m, shown, Page_Action::Modify, msg.Value);
        break;
      default: break;
    }
  }
  // From here on the steps are the same for OK and Cancel: the reports go off again, then the
  // dialog is hidden and unloaded.
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  kit::Hide_Dialog(Input_Dialog);
  kit::Unload_Dialog(Input_Dialog);
  // Needed after Cancel above all: filling the space-group page sets up the table, and only a read
  // of that page would have freed it.
  orvl::Free_Spgr_Info_Table();
  if (cancelled) {
    m.front.cancelled = true;
    return;
  }
  // Set only after a completed OK, so a caller that named a page can tell a confirmed edit from a
  // cancelled one. It says that OK was given, not that a value differs.
  if (page) m.front.modified = true;
}

}  // namespace mv
