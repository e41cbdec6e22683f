// atoms_dialog.cpp
// The atoms of an ordinary phase: label, species, position, isotropic B and occupancy
// with their refine boxes, the kind of thermal factor and the bond-valence species; the
// anisotropic or form-factor parameters of the atoms that have them in a second grid, and
// the harmonic description of the "SASH" atoms with a special form factor in a third.
// OK reads every row first and stores nothing while a cell cannot be read, so that a half
// typed table never reaches the model; a change of the number of atoms moves the atoms of
// the later phases with it.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/phase_atoms.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace AS = ks::Atom_Slot;

using namespace atoms_fields;
// Values and refine boxes alternate: x, y, z, B and occupancy sit in columns 3, 5, 7, 9 and 11,
// with the box of each one column to its right.
constexpr std::int32_t Col_Label = 1, Col_Species = 2, Col_X = 3, Col_B = 9, Col_Occ = 11, Col_Thermal = 13,
                       Col_Bvs = 14;
// These numbers are the positions in the list of the thermal column; 0 stands for a factor the
// list does not offer.
constexpr std::int32_t Option_Iso = 1, Option_Aniso = 2, Option_Form = 3, Option_Iso_To_Aniso = 4;
// Parameter slots count from 1. The six betas take slots 13 to 18, and the fourteen form
// coefficients follow directly in 19 to 32.
constexpr std::int32_t First_Beta = 13, First_Form = 19, Form_Coefficients = 14;
constexpr const char* Format = "(f10.5)";
constexpr const char* Shape_Format = "(f8.4)";
constexpr const char* Sash = "SASH";

// Turns the stored thermal code into a list position. A code outside the four gives 0, which
// leaves the list cell unset on loading and makes Read_Rows keep the stored code.
std::int32_t Option_Of(std::int32_t n_t) {
  switch (n_t) {
    case 0: return Option_Iso;
    case 2: return Option_Aniso;
    case -2: return Option_Iso_To_Aniso;
    case 4: return Option_Form;
    default: return 0;
  }
}

// The comparison ignores surrounding blanks, so a padded species name still matches; case does
// matter.
bool Is_Sash(const std::string& species) { return orvl::Strip_Text(species) == Sash; }

/// The dialog's bookkeeping while it is open.
struct Atoms_Run {
  std::int32_t Phase = 0;
  std::int32_t First = 1;  ///< first atom of the phase in the model's list
  // Follows the size of the grid as the count is edited, but keeps its last positive value while
  // the count is zero.
  std::int32_t Rows = 0;   ///< rows of the atoms grid
  // Fixed at opening. Follow_Options uses it to tell rows that have an atom in the model from rows
  // added since.
  std::int32_t Stored = 0;  ///< atoms the phase holds in the model
  // Counts for which the lower grids were last sized; Follow_Options compares S with it to see
  // whether the third grid must change.
  Atom_Counts_Type Counts;
  /// The thermal option of each atom that has a row in the second grid, in order.
  std::vector<std::int32_t> Layout;
};

/// The three rows of a "SASH" atom in the special form-factor grid, from `r`.
void Fill_Shape_Rows(std::int32_t r1, std::int32_t number, const ks::Shape_Record_Type& r) {
  const bool cubic = orvl::Strip_Text(r.Kind) == "klj";
  const std::int32_t option = orvl::Strip_Text(r.Kind) == "ylmp" ? 1 : cubic ? 2 : 0;
  // The grid has twelve index columns, 8 to 19, so a term count outside 0 to 12 is brought into
  // that range before it is used as a bound.
  const std::int32_t n = std::clamp(r.N_Terms, 0, 12);
  kit::Set_Row_Label(Id_Shapes, r1, Atom_Row_Label(number));
  for (std::int32_t j = 0; j < 3; ++j) {
    const std::int32_t row = r1 + j;
    // An unknown kind leaves the list cell unset, and Read_Shape_Rows then keeps the kind the
    // record already has.
    if (option != 0) kit::Put_Cell_Option(Id_Shapes, 1, row, option);
    for (std::int32_t c = 0; c < 3; ++c)
      kit::Put_Cell_Real(Id_Shapes, 3 + c, row, r.Orientation[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)],
                         "F8.4");
    // The number of terms belongs to the whole atom, so it stands in the first of the three rows
    // only; the kind works the same way.
    if (j == 0) kit::Put_Cell_Integer(Id_Shapes, 6, row, n);
    if (j > 0) {
      for (std::int32_t c : {1, 2, 6}) kit::Set_Cell_State(Id_Shapes, c, row, kit::Field_State::Read_Only);
    }
    // The "klj" kind needs two indices per term, so its third row carries orientation values but
    // no indices.
    const bool locked = j == 2 && cubic;
    kit::Put_Cell_Text(Id_Shapes, 7, row, locked ? "" : j == 0 ? "l" : cubic ? "j" : "m");
    kit::Set_Cell_State(Id_Shapes, 7, row, kit::Field_State::Read_Only);
    for (std::int32_t c = 1; c <= 12; ++c) {
      // With four terms, columns 8 to 11 are filled and open and columns 12 to 19 are locked.
      const bool used = c <= n && !locked;
      if (used) kit::Put_Cell_Integer(Id_Shapes, 7 + c, row, r.Index[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(j)]);
      kit::Set_Cell_State(Id_Shapes, 7 + c, row, used ? kit::Field_State::Enabled : kit::Field_State::Read_Only);
    }
  }
}

/// The option of row `i` of the atoms grid.
std::int32_t Row_Option(std::int32_t i) { return kit::Get_Cell_Option(Id_Atoms, Col_Thermal, i); }

/// The counts over rows 1..n of the atoms grid, as the thermal options stand.
Atom_Counts_Type Count_Rows(std::int32_t n) {
  // S is a subset of F: A + F gives the rows of the second grid and 3 * S those of the third. The
  // cells are read, not the model, so edits not yet stored count too.
  Atom_Counts_Type c;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t option = Row_Option(i);
    if (option == Option_Aniso) ++c.A;
    if (option == Option_Form) {
      ++c.F;
      if (Is_Sash(kit::Get_Cell_Text(Id_Atoms, Col_Species, i))) ++c.S;
    }
  }
  return c;
}

/// The options of the rows 1..n that have a row in the second grid, in order.
std::vector<std::int32_t> Layout_Of_Rows(std::int32_t n) {
  // The order matters as well as the number: an anisotropic atom before a form-factor atom gives
  // {2, 3}, the reverse {3, 2}, although the counts are equal.
  std::vector<std::int32_t> layout;
  for (std::int32_t i = 1; i <= n; ++i)
    if (Row_Option(i) == Option_Aniso || Row_Option(i) == Option_Form) layout.push_back(Row_Option(i));
  return layout;
}

/// Labels of the "SASH" rows of the third grid and the locks of their second and third rows.
void Relabel_Shape_Rows(std::int32_t n) {
  std::int32_t r1 = 1;
  for (std::int32_t i = 1; i <= n; ++i) {
    // Skipped atoms own no rows in the third grid, so r1 moves on by three only for a match.
    // Read_Rows walks the grid in the same way, and the two must agree.
    if (Row_Option(i) != Option_Form || !Is_Sash(kit::Get_Cell_Text(Id_Atoms, Col_Species, i))) continue;
    kit::Set_Row_Label(Id_Shapes, r1, Atom_Row_Label(i));
    for (std::int32_t j = 1; j <= 2; ++j)
      for (std::int32_t c : {1, 2, 3, 6}) kit::Set_Cell_State(Id_Shapes, c, r1 + j, kit::Field_State::Read_Only);
    r1 += 3;
  }
}

/// After a change of the atoms grid: the B cells by option, the counts, and the second and
/// third grids laid out again when what their rows stand for changes. (The second grid is
/// rebuilt whenever the options of its atoms change, not only their number: a row that
/// stood for another atom, or for parameters of the other kind, would be read into the
/// wrong atom.)
void Follow_Options(const Pelquin_Type& e, Atoms_Run& run) {
  std::int32_t n = 0;
  // While the count field cannot be read, for instance when it is empty, the last known number of
  // rows is used.
  if (!kit::Get_Integer(Id_Count, n)) n = run.Rows;
  // The count may be ahead of the grid, and rows that do not exist must not be read.
  n = std::min(n, kit::Grid_Rows(Id_Atoms));
  for (std::int32_t i = 1; i <= n; ++i) Lock_B_Cell(Id_Atoms, i, Row_Option(i));
  const Atom_Counts_Type c = Count_Rows(n);
  const std::vector<std::int32_t> layout = Layout_Of_Rows(n);
  if (layout != run.Layout) {
    run.Layout = layout;
    Set_Enabled(Id_Aniso, c.A + c.F > 0);
    if (c.A + c.F > 0) {
      kit::Set_Grid_Rows(Id_Aniso, c.A + c.F);
      // The columns must be laid out before the rows are filled, because the filling locks cells
      // up to the last column of the grid.
      Layout_Aniso_Grid(Id_Aniso, c, false);
      std::int32_t row = 0;
      for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t option = Row_Option(i);
        if (option != Option_Aniso && option != Option_Form) continue;
        // Rows past the stored atoms have nothing in the model yet; atom 0 makes
        // Fill_Aniso_Grid_Row start them from zeros.
        const std::int32_t atom = i <= run.Stored ? run.First + i - 1 : 0;
        Fill_Aniso_Grid_Row(e, Id_Aniso, ++row, i, atom, option == Option_Form);
      }
    }
  }
  if (c.S != run.Counts.S) {
    Set_Enabled(Id_Shapes, c.S > 0);
    if (c.S > 0) {
      kit::Set_Grid_Rows(Id_Shapes, 3 * c.S);
      Relabel_Shape_Rows(n);
    }
  }
  run.Counts = c;
}

// Follows an edit of the number of atoms: limits it, resizes the three grids and refreshes the
// bookkeeping. The model is not touched before OK.
void Count_Changed(Atoms_Run& run, const ks::Model_Type& model) {
  std::int32_t n = 0;
  // An unreadable number, such as a field just emptied, leaves the grids as they are until a
  // number is typed.
  if (!kit::Get_Integer(Id_Count, n)) return;
  const std::int32_t limit = Atom_Limit(model, run.Phase);
  if (n > limit) {
    n = limit;
    kit::Put_Integer(Id_Count, n);
  }
  // The grids are only disabled and run.Rows is kept, so the rows are still there if a positive
  // number follows. OK in this state reads no rows and stores an empty phase.
  if (n <= 0) {
    for (std::int32_t f : {Id_Aniso, Id_Shapes, Id_Atoms}) Set_Enabled(f, false);
    return;
  }
  // New rows start with blank cells and an isotropic factor. Their empty label and species make
  // Read_Rows refuse the table until they are typed in.
  if (n > run.Rows) {
    kit::Set_Grid_Rows(Id_Atoms, n);
    for (std::int32_t i = run.Rows + 1; i <= n; ++i) {
      for (std::int32_t c = 1; c <= 12; ++c) kit::Put_Cell_Text(Id_Atoms, c, i, "");
      kit::Put_Cell_Option(Id_Atoms, Col_Thermal, i, Option_Iso);
      kit::Set_Row_Label(Id_Atoms, i, Atom_Row_Label(i));
    }
  } else {
    // Shrinking drops rows from the end, so the remaining rows keep their numbers and their atoms.
    kit::Set_Grid_Rows(Id_Atoms, n);
  }
  run.Rows = n;
  Set_Enabled(Id_Atoms, true);
  kit::Set_Column_State(Id_Atoms, Col_Bvs, kit::Field_State::Read_Only);
  // Counted after the resize, so that dropped rows no longer claim rows in the second and third
  // grids.
  const Atom_Counts_Type c = Count_Rows(n);
  Set_Enabled(Id_Aniso, c.A + c.F > 0);
  if (c.A + c.F > 0) kit::Set_Grid_Rows(Id_Aniso, c.A + c.F);
  Set_Enabled(Id_Shapes, c.S > 0);
  if (c.S > 0) kit::Set_Grid_Rows(Id_Shapes, 3 * c.S);
  run.Counts = c;
  // Only rows at the end come or go, and new ones are isotropic, so the surviving rows of the
  // second grid still stand for the same atoms. Recording the layout here spares Follow_Options a
  // needless rebuild.
  run.Layout = Layout_Of_Rows(n);
}

/// One atom as the grids give it.
struct Atom_Row {
  // Starts as a copy of the stored atom where there is one, so that items without a cell in the
  // dialog survive OK.
  ks::Atom_Data_Type Data;
  std::array<ks::Param_Slot_Type, ks::NAT_P> Slots{};
  std::int32_t Option = 0;
  bool Shape_Shown = false;
  // Carried along even for atoms without rows in the third grid; Store_Rows hands it on with the
  // atom.
  ks::Shape_Record_Type Shape;
};

// Reads the three rows of one atom over the record in r. A cell that fails turns the result false,
// but the reading goes on; what is not read keeps its earlier value.
bool Read_Shape_Rows(std::int32_t r1, ks::Shape_Record_Type& r) {
  bool ok = true;
  const std::int32_t option = kit::Get_Cell_Option(Id_Shapes, 1, r1);
  if (option == 1) r.Kind = "ylmp";
  else if (option == 2) r.Kind = "klj ";
  std::int64_t n = 0;
  ok = kit::Get_Cell_Integer(Id_Shapes, 6, r1, n) && ok;
  // The clamp keeps the column loop below inside the twelve index columns and the index table.
  r.N_Terms = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, 12));
  // Taken from the record and not from the list cell, so it also holds when no option is chosen
  // and the earlier kind stays.
  const bool spherical = orvl::Strip_Text(r.Kind) == "ylmp";
  for (std::int32_t j = 0; j < 3; ++j) {
    for (std::int32_t c = 0; c < 3; ++c)
      ok = Read_Cell(Id_Shapes, 3 + c, r1 + j, r.Orientation[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)]) &&
           ok;
    // Only "ylmp" uses a third index. For the other kind Fill_Shape_Rows leaves these cells empty
    // and locked, and reading them would fail the whole table.
    if (j == 2 && !spherical) continue;
    for (std::int32_t c = 1; c <= r.N_Terms; ++c) {
      std::int64_t v = 0;
      const bool read = kit::Get_Cell_Integer(Id_Shapes, 7 + c, r1 + j, v);
      ok = read && ok;
      if (read) r.Index[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(j)] = static_cast<std::int32_t>(v);
    }
  }
  return ok;
}

/// Reads every row; false with the message when a cell cannot be read.
bool Read_Rows(const Pelquin_Type& e, const Atoms_Run& run, std::int32_t n, std::vector<Atom_Row>& rows) {
  const ks::Model_Type& model = e.Run->Model;
  const bool bvs = ks::Computes_Bond_Valences(model.Phase_Data_Set(run.Phase));
  // Running positions in the lower grids, moved on only by atoms that own rows there. With options
  // anisotropic, isotropic and form factor "SASH", atom 1 reads row 1, atom 3 reads row 2 and
  // shape rows 1 to 3.
  std::int32_t aniso_row = 0, shape_row = 1;
  rows.assign(static_cast<std::size_t>(n), Atom_Row{});
  for (std::int32_t i = 1; i <= n; ++i) {
    Atom_Row& a = rows[static_cast<std::size_t>(i - 1)];
    const std::int32_t atom = run.First + i - 1;
    // The model still holds the old number of atoms here. A row beyond it would fall on an atom of
    // a later phase, so it starts from defaults instead.
    if (i <= model.NATM(run.Phase)) {
      a.Data = model.Atom_Data_Set(atom);
      for (std::int32_t k = 1; k <= ks::NAT_P; ++k) a.Slots[static_cast<std::size_t>(k - 1)] = model.ATOM_PARAMS(atom, k);
      const std::int32_t record = Shape_Record_Of(model, atom);
      if (record >= 0) a.Shape = model.RUN_ITEMS.Shapes[static_cast<std::size_t>(record)];
    }
    // An atom without a shape record gets a usable start: the "ylmp" kind and the unit matrix as
    // orientation.
    if (a.Shape.Kind.empty()) {
      a.Shape.Kind = "ylmp";
      for (std::size_t d = 0; d < 3; ++d) a.Shape.Orientation[d][d] = 1.0f;
    }
    kit::Clear_Kit_Error();
    bool ok = true;
    // Label and species are cut to six and four characters after the blanks are stripped; either
    // one empty makes the row unreadable.
    a.Data.Label = orvl::Strip_Text(kit::Get_Cell_Text(Id_Atoms, Col_Label, i)).substr(0, 6);
    a.Data.Typ = orvl::Strip_Text(kit::Get_Cell_Text(Id_Atoms, Col_Species, i)).substr(0, 4);
    ok = !a.Data.Label.empty() && !a.Data.Typ.empty();
    // The read stands before "&& ok", so the remaining cells are still read after a failure.
    for (std::int32_t k = 0; k < 5; ++k)
      ok = Read_Refinable(Id_Atoms, Col_X + 2 * k, i, a.Slots[static_cast<std::size_t>(k)]) && ok;
    // The bond-valence code is required only when the phase computes bond valences, and "SASH"
    // atoms are exempt.
    if (bvs && !Is_Sash(a.Data.Typ)) {
      std::int64_t spc = 0;
      if (kit::Get_Cell_Integer(Id_Atoms, Col_Bvs, i, spc)) a.Data.Items.Spc = static_cast<std::int32_t>(spc);
      else ok = false;
    }
    a.Option = Row_Option(i);
    // A kind of thermal factor the list does not offer stays as the file gave it.
    if (a.Option != 0) a.Data.Items.N_t = 0;
    if (a.Option == Option_Aniso || a.Option == Option_Form) {
      // Must advance for both kinds, in the order of the atoms grid, because that is how the
      // second grid was filled.
      ++aniso_row;
      const bool form = a.Option == Option_Form;
      a.Data.Items.N_t = form ? 4 : 2;
      // The slot number is turned into an array index below: the first beta, slot 13, is element
      // 12, and the first form coefficient is element 18.
      const std::int32_t first = form ? First_Form : First_Beta;
      for (std::int32_t k = 0; k < (form ? Form_Coefficients : 6); ++k)
        ok = Read_Refinable(Id_Aniso, 2 * k + 1, aniso_row, a.Slots[static_cast<std::size_t>(first + k - 1)]) && ok;
      if (form && Is_Sash(a.Data.Typ)) {
        a.Shape_Shown = true;
        if (!Read_Shape_Rows(shape_row, a.Shape)) {
          kit::Error_Message("Some cells are undefined (III)");
          return false;
        }
        shape_row += 3;
      }
    } else if (a.Option == Option_Iso_To_Aniso) {
      a.Data.Items.N_t = -2;
    }
    // The first bad row ends the reading with one message. Nothing has been stored yet, so the
    // model stays as it was.
    if (!ok) {
      kit::Error_Message("Some cells are undefined (II)");
      return false;
    }
  }
  return true;
}

/// Stores the rows into phase p with the shape records of its SASH atoms.
bool Store_Rows(Pelquin_Type& e, const Atoms_Run& run, const std::vector<Atom_Row>& rows) {
  ks::Model_Type& model = e.Run->Model;
  // The phase's present records are the base, so parts of a record other than the three set below
  // are kept. The resize drops records from the end or adds default ones.
  std::vector<Atom_Record_Type> atoms = Phase_Atom_Records(model, run.Phase);
  atoms.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    atoms[i].Data = rows[i].Data;
    atoms[i].Slots = rows[i].Slots;
    atoms[i].Shape = rows[i].Shape;
  }
  // The result goes back to the OK branch, which keeps the dialog open when storing fails.
  return Store_Phase_Atom_Records(model, run.Phase, atoms);
}

// Writes the values of the given columns back with a new refine status. An empty list of options
// means no filter; otherwise only rows whose thermal option is listed are changed.
void Mark_Atom_Columns(const std::vector<std::int32_t>& columns, std::int32_t n, const std::string& status,
                       const std::vector<std::int32_t>& options) {
  for (std::int32_t i = 1; i <= n; ++i) {
    if (!options.empty() && std::find(options.begin(), options.end(), Row_Option(i)) == options.end()) continue;
    for (std::int32_t c : columns) {
      float v = 0.0f;
      kit::Clear_Kit_Error();
      // Locked cells are passed over, such as the B of an anisotropic atom, and so are cells that
      // hold no readable number.
      if (kit::Get_Cell_State(Id_Atoms, c, i) == kit::Field_State::Enabled && Read_Cell(Id_Atoms, c, i, v))
        Grid_Put_Refinable(Id_Atoms, c, i, v, status, Format);
    }
  }
  // A blank cell met on the way may have left an error behind, which must not be taken for a
  // failure of the next read.
  kit::Clear_Kit_Error();
}

void Mark_Aniso_Rows(std::int32_t n, const std::string& status) {
  // When no atom needs the second grid it is merely disabled and may still show old rows, which
  // must not be marked.
  if (kit::Get_Field_State(Id_Aniso) != kit::Field_State::Enabled) return;
  std::int32_t row = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t option = Row_Option(i);
    if (option != Option_Aniso && option != Option_Form) continue;
    // Stops when the atoms grid asks for more rows than the second grid has.
    if (++row > kit::Grid_Rows(Id_Aniso)) break;
    // Odd columns hold values and even ones their refine boxes, hence the step of two.
    for (std::int32_t c = 1; c <= kit::Grid_Columns(Id_Aniso); c += 2) {
      float v = 0.0f;
      kit::Clear_Kit_Error();
      if (kit::Get_Cell_State(Id_Aniso, c, row) == kit::Field_State::Enabled && Read_Cell(Id_Aniso, c, row, v))
        Grid_Put_Refinable(Id_Aniso, c, row, v, status, Format);
    }
  }
  kit::Clear_Kit_Error();
}

}  // namespace

// The sign of the thermal code is ignored, and code 5 counts as well as 4, although Option_Of
// knows only 4.
bool Holds_Shape(const ks::Atom_Data_Type& a) {
  return Is_Sash(a.Typ) && (std::abs(a.Items.N_t) == 4 || std::abs(a.Items.N_t) == 5);
}

// Shape records are stored in atom order without an atom number, so the place is found by counting
// the atoms with a shape up to this one. If atoms 2 and 5 have one, atom 5 gives index 1. An atom
// without a shape, or one beyond the stored records, gives -1.
std::int32_t Shape_Record_Of(const ks::Model_Type& model, std::int32_t atom) {
  std::int32_t k = 0;
  for (std::int32_t i = 1; i <= atom; ++i)
    if (Holds_Shape(model.Atom_Data_Set(i))) ++k;
  return Holds_Shape(model.Atom_Data_Set(atom)) && k <= model.RUN_ITEMS.N_Shapes ? k - 1 : -1;
}

std::string Atom_Row_Label(std::int32_t i) { return "Atom #" + Number_Field(i, 3); }

void Layout_Aniso_Grid(std::int32_t grid, const Atom_Counts_Type& c, bool at_opening) {
  // One form-factor atom is enough to widen the grid to 28 columns, fourteen values with their
  // boxes; otherwise 14 columns are used.
  const std::int32_t columns = c.F > 0 ? 2 * Form_Coefficients : 14;
  if (kit::Grid_Columns(grid) != columns) kit::Set_Grid_Columns(grid, columns);
  for (std::int32_t k = 1; k <= columns; ++k) {
    kit::Set_Column_Kind(grid, k, k % 2 == 1 ? kit::Cell_Kind::Real : kit::Cell_Kind::Check);
    kit::Set_Column_State(grid, k, kit::Field_State::Enabled);
  }
  // The order must match slots 13 to 18, since Fill_Aniso_Grid_Row puts the slots into the columns
  // in sequence.
  static constexpr const char* betas[] = {"B11", "B22", "B33", "B12", "B13", "B23"};
  for (std::int32_t j = 1; j <= columns / 2; ++j) {
    std::string title;
    // With both kinds present the first six columns serve both and are titled like "B11/F1", while
    // the seventh is plain "F7".
    if (c.F == 0) title = j <= 6 ? betas[j - 1] : " ";
    else if (c.A > 0) title = j <= 6 ? std::string(betas[j - 1]) + "/F" + std::to_string(j) : "F" + std::to_string(j);
    else title = at_opening ? "F" + std::to_string(j) : "F" + Number_Field(j, 2);
    kit::Set_Column_Label(grid, 2 * j - 1, title);
    kit::Set_Column_Label(grid, 2 * j, "");
  }
  // Six betas fill only columns 1 to 12, so the last pair is closed.
  if (c.F == 0)
    for (std::int32_t k = 13; k <= 14; ++k) kit::Set_Column_State(grid, k, kit::Field_State::Read_Only);
}

void Fill_Aniso_Grid_Row(const Pelquin_Type& e, std::int32_t grid, std::int32_t row, std::int32_t number,
                         std::int32_t atom, bool form) {
  const ks::Model_Type& model = e.Run->Model;
  kit::Set_Row_Label(grid, row, Atom_Row_Label(number));
  const std::int32_t first = form ? First_Form : First_Beta;
  const std::int32_t values = form ? Form_Coefficients : 6;
  // A new atom (0) starts from fixed zeros.
  for (std::int32_t k = 0; k < values; ++k)
    Put_Slot(e, grid, 2 * k + 1, row, atom > 0 ? model.ATOM_PARAMS(atom, first + k) : ks::Param_Slot_Type{}, Format);
  // In a wide grid an anisotropic row uses columns 1 to 12; columns 13 to 28 are emptied and
  // locked so that nothing can be typed where Read_Rows does not look.
  for (std::int32_t k = 2 * values + 1; k <= kit::Grid_Columns(grid); ++k) {
    kit::Put_Cell_Text(grid, k, row, "");
    kit::Set_Cell_State(grid, k, row, kit::Field_State::Read_Only);
  }
}

// Betas replace B, so an anisotropic atom gets a zero B without refinement, locked against typing.
// Both isotropic options open the cells again; form-factor and unlisted kinds leave them as they
// are.
void Lock_B_Cell(std::int32_t grid, std::int32_t i, std::int32_t option) {
  if (option == Option_Aniso) {
    kit::Put_Cell_Real(grid, Col_B, i, 0.0, "F10.5");
    kit::Put_Cell_Check(grid, Col_B + 1, i, false);
    kit::Set_Cell_State(grid, Col_B, i, kit::Field_State::Read_Only);
    kit::Set_Cell_State(grid, Col_B + 1, i, kit::Field_State::Read_Only);
  } else if (option == Option_Iso || option == Option_Iso_To_Aniso) {
    kit::Set_Cell_State(grid, Col_B, i, kit::Field_State::Enabled);
    kit::Set_Cell_State(grid, Col_B + 1, i, kit::Field_State::Enabled);
  }
}

// The phases share one list of NATS atoms. If the other phases hold 30 and 12, this one may have
// NATS - 42; the result does not fall below zero.
std::int32_t Atom_Limit(const ks::Model_Type& model, std::int32_t p) {
  std::int32_t others = 0;
  for (std::int32_t k = 1; k <= model.NPHASE; ++k)
    if (k != p) others += model.NATM(k);
  return std::max(0, ks::NATS - others);
}

// Changes the number of atoms of one phase by shifting the atoms of the later phases. A negative
// number or one above the limit is refused before anything is changed.
bool Resize_Phase_Atoms(ks::Model_Type& model, std::int32_t p, std::int32_t n) {
  const std::int32_t old = model.NATM(p);
  if (n < 0 || n > Atom_Limit(model, p)) return false;
  if (n == old) return true;
  std::int32_t total = 0;
  for (std::int32_t k = 1; k <= model.NPHASE; ++k) total += model.NATM(k);
  // If the phase has atoms 1 to 3 and later phases 4 to 6, this is 4. Growing by two moves 6 to 8,
  // 5 to 7 and 4 to 6, then clears 4 and 5.
  const std::int32_t first_later = First_Atom(model, p) + old;
  const std::int32_t delta = n - old;
  auto move = [&](std::int32_t from, std::int32_t to) {
    model.Atom_Data_Set(to) = model.Atom_Data_Set(from);
    for (std::int32_t q = 1; q <= ks::NAT_P; ++q) model.ATOM_PARAMS(to, q) = model.ATOM_PARAMS(from, q);
    for (std::int32_t k = 1; k <= ks::NPATT; ++k)
      for (std::int32_t j = 1; j <= 2; ++j) model.Atom_Pattern_Items(to, j, k) = model.Atom_Pattern_Items(from, j, k);
  };
  auto clear = [&](std::int32_t atom) {
    model.Atom_Data_Set(atom) = ks::Atom_Data_Type{};
    for (std::int32_t q = 1; q <= ks::NAT_P; ++q) model.ATOM_PARAMS(atom, q) = ks::Param_Slot_Type{};
    for (std::int32_t k = 1; k <= ks::NPATT; ++k)
      for (std::int32_t j = 1; j <= 2; ++j) model.Atom_Pattern_Items(atom, j, k) = ks::Value_4_Type{};
  };
  if (delta > 0) {
    // Runs from the end because source and target overlap: starting with 4 to 6 would overwrite
    // atom 6 before it had moved.
    for (std::int32_t a = total; a >= first_later; --a) move(a, a + delta);
    for (std::int32_t a = first_later; a < first_later + delta; ++a) clear(a);
  } else {
    // When shrinking, the order is reversed for the same reason. With one atom fewer, 4 goes to 3,
    // 5 to 4 and 6 to 5, and the vacated atom 6 is cleared.
    for (std::int32_t a = first_later; a <= total; ++a) move(a, a + delta);
    for (std::int32_t a = total + delta + 1; a <= total; ++a) clear(a);
  }
  model.NATM(p) = n;
  return true;
}

Atom_Counts_Type Load_Atom_Rows(Pelquin_Type& e, std::int32_t atoms, std::int32_t aniso, std::int32_t p,
                                std::int32_t first) {
  const ks::Model_Type& model = e.Run->Model;
  const ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
  Atom_Counts_Type c;
  // Disabled first and enabled again below only if some atom needs it, so the early return for an
  // empty phase leaves it closed.
  Set_Enabled(aniso, false);
  const std::int32_t n = model.NATM(p);
  kit::Put_Integer(Id_Count, n);
  if (n <= 0) {
    Set_Enabled(atoms, false);
    return c;
  }
  kit::Set_Grid_Rows(atoms, n);
  // The whole column is locked first; single cells are opened in the loop when the phase computes
  // bond valences.
  kit::Set_Column_State(atoms, Col_Bvs, kit::Field_State::Read_Only);
  const bool bvs = ks::Computes_Bond_Valences(d);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t atom = first + i - 1;
    const ks::Atom_Data_Type& a = model.Atom_Data_Set(atom);
    kit::Set_Row_Label(atoms, i, Atom_Row_Label(i));
    kit::Put_Cell_Text(atoms, Col_Label, i, orvl::Trim_Text(a.Label));
    kit::Put_Cell_Text(atoms, Col_Species, i, orvl::Trim_Text(a.Typ));
    for (std::int32_t k = 0; k < 5; ++k) Put_Slot(e, atoms, Col_X + 2 * k, i, model.ATOM_PARAMS(atom, AS::X + k), Format);
    const std::int32_t option = Option_Of(a.Items.N_t);
    if (option != 0) kit::Put_Cell_Option(atoms, Col_Thermal, i, option);
    Lock_B_Cell(atoms, i, option);
    if (option == Option_Aniso) ++c.A;
    if (option == Option_Form) {
      ++c.F;
      if (Is_Sash(a.Typ)) ++c.S;
    }
    if (bvs) {
      kit::Set_Cell_State(atoms, Col_Bvs, i, kit::Field_State::Enabled);
      kit::Put_Cell_Integer(atoms, Col_Bvs, i, a.Items.Spc);
    }
  }
  if (c.A + c.F > 0) {
    Set_Enabled(aniso, true);
    kit::Set_Grid_Rows(aniso, c.A + c.F);
    // Needs the complete counts, since titles and width depend on which kinds occur; that is why
    // the second grid is filled in a second pass over the atoms.
    Layout_Aniso_Grid(aniso, c, true);
    std::int32_t row = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
      const std::int32_t option = Option_Of(model.Atom_Data_Set(first + i - 1).Items.N_t);
      if (option == Option_Aniso || option == Option_Form)
        Fill_Aniso_Grid_Row(e, aniso, ++row, i, first + i - 1, option == Option_Form);
    }
  }
  return c;
}

Atom_Counts_Type Load_Atoms_Grids(Pelquin_Type& e, std::int32_t p, std::int32_t first) {
  const ks::Model_Type& model = e.Run->Model;
  Set_Enabled(Id_Shapes, false);
  const Atom_Counts_Type c = Load_Atom_Rows(e, Id_Atoms, Id_Aniso, p, first);
  const std::int32_t n = model.NATM(p);
  if (c.S > 0) {
    Set_Enabled(Id_Shapes, true);
    kit::Set_Grid_Rows(Id_Shapes, 3 * c.S);
    std::int32_t r1 = 1;
    for (std::int32_t i = 1; i <= n; ++i) {
      const std::int32_t atom = first + i - 1;
      const ks::Atom_Data_Type& a = model.Atom_Data_Set(atom);
      // The same condition by which c.S was counted, so the rows filled here match the 3 * c.S
      // rows just set.
      if (Option_Of(a.Items.N_t) != Option_Form || !Is_Sash(a.Typ)) continue;
      const std::int32_t record = Shape_Record_Of(model, atom);
      // An atom without a stored record is shown from a default one.
      Fill_Shape_Rows(r1, i, record >= 0 ? model.RUN_ITEMS.Shapes[static_cast<std::size_t>(record)] : ks::Shape_Record_Type{});
      r1 += 3;
    }
  }
  return c;
}

void Dialog_RefPhaAtm1(Pelquin_Type& e, std::int32_t p) {
  ks::Model_Type& model = e.Run->Model;
  Atoms_Run run;
  run.Phase = p;
  run.First = First_Atom(model, p);
  kit::Load_Dialog(Dialog_Atoms);
  kit::Set_Dialog_Title(Dialog_Atoms, "Atoms Information: Phase " + Number_Field(p, 2));
  kit::Set_Field_Colour(Id_Count, -1, 0xFFFF00);
  // No phase takes the list of the model past its size.
  kit::Set_Range(Id_Count, 0, std::min(Atom_Limit(model, p), ks::NATS));
  run.Counts = Load_Atoms_Grids(e, p, run.First);
  run.Rows = run.Stored = model.NATM(p);
  // Read back from the loaded grid, so that the first change of a cell does not look like a change
  // of layout.
  if (run.Rows > 0) run.Layout = Layout_Of_Rows(run.Rows);
  kit::Show_Dialog(Dialog_Atoms, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Atoms, m);) {
    // Taken anew for every message, because Count_Changed may have altered the number of rows.
    std::int32_t n = run.Rows;
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      // The click on a refine box is handled before Follow_Options, which may lay out the second
      // grid again.
      if (m.Value == Id_Atoms || m.Value == Id_Aniso) Grid_Refine_Click(e, m, m.Value, 2, Format);
      if (m.Value == Id_Count) Count_Changed(run, model);
      else if (m.Value == Id_Atoms) Follow_Options(e, run);
      continue;
    }
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    switch (m.Value) {
      case Id_Refine_Positions: Mark_Free_Positions(e, p, Id_Atoms, Col_X, n, Format); break;
      // Limited to the two options with a usable B; the B of a form-factor atom is left alone.
      case Id_Refine_Biso: Mark_Atom_Columns({Col_B}, n, Status_Refined, {Option_Iso, Option_Iso_To_Aniso}); break;
      case Id_Refine_Baniso: Mark_Aniso_Rows(n, Status_Refined); break;
      case Id_Fix_All:
        Mark_Atom_Columns({3, 5, 7, 9, 11}, n, Status_Fixed, {});
        Mark_Aniso_Rows(n, Status_Fixed);
        break;
      case Id_Help: Show_Help_Page(e, "dialog_refphaatm1.htm"); break;
      case kit::Id_Cancel: open = false; break;
      case kit::Id_Ok: {
        std::int32_t count = 0;
        if (!kit::Get_Integer(Id_Count, count)) count = run.Rows;
        // Rows beyond the grid have no cells to read, so the count is held to run.Rows as well as
        // to the limit. Neither bound is negative, as the clamp requires.
        count = std::clamp(count, 0, std::min(run.Rows, Atom_Limit(model, p)));
        std::vector<Atom_Row> rows;
        // Storing is tried only after every row was read. If either step fails the dialog stays
        // open with the typed cells for correction.
        if (Read_Rows(e, run, count, rows) && Store_Rows(e, run, rows)) {
          // Works on the model, so it has to follow the storing of the new atoms.
          Tie_Site_Positions(model, p);
          open = false;
        }
        break;
      }
      default: break;
    }
  }
  kit::Unload_Dialog(Dialog_Atoms);
}

}  // namespace pelquin
