// mode_atoms_dialog.cpp
// A structure described by symmetry modes (|Jbt| = 6): the atoms of the reference structure
// with their positions, isotropic or anisotropic displacements or form-factor coefficients;
// the polarisation vectors of the displacive modes; and the mode amplitudes with their
// switches. The magnetic basis vectors, the occupational functions and the amplitudes of
// those modes are not shown and are kept; the amplitudes that follow the displacive ones
// move with a change of their number. OK checks what the control-file reader asks of the
// blocks (each vector names one of the modes, a phase has no more vectors than the phase
// before it) before anything is stored.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/phase_atoms.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace AS = ks::Atom_Slot;
namespace PS = ks::Phase_Slot;

using namespace mode_atoms_fields;
constexpr std::int32_t Col_B = 9, Col_Kind = 13, Col_Species = 14;
// Positions in the option list of column Col_Kind. The numbers also index the table in Kind_Of, so
// a changed order has to be made in both places.
constexpr std::int32_t Option_Iso = 1, Option_Aniso = 2, Option_Form = 3, Option_Iso_To_Aniso = 4;
constexpr const char* Format = "(f10.5)";
constexpr const char* Mode_Format = "(f11.6)";
// Amplitude k lives in slot PS::Further + k, so k = Max_Amplitudes lands exactly on slot MPAR. The
// displacive, magnetic and occupational amplitudes of a phase share this room.
constexpr std::int32_t Max_Amplitudes = ks::MPAR - PS::Further;

// Read_Slots gets these two lists together: the value columns of an atom row and the five slots
// from AS::X on that they fill. They have to agree in length and order.
const std::vector<std::int32_t> Atom_Columns = Odd_Columns(3, 11);
const std::vector<std::int32_t> Atom_Slots = Slot_Range(AS::X, 5);

// The option itself is the index: 1 gives 0, 2 gives 2, 3 gives 4 and 4 gives -2. There is no
// range check, so callers pass only what Row_Option returns; entry 0 is a filler, as
// Read_Atom_Rows skips option 0.
std::int32_t Kind_Of(std::int32_t option) {
  constexpr std::int32_t kinds[] = {0, 0, 2, 4, -2};
  return kinds[option];
}

std::string Row_Label(const char* what, std::int32_t i) { return std::string(what) + " #" + Number_Field(i, 3); }

// State of one open dialog. Atoms and Stored are taken at opening and do not follow later edits,
// while Rows is the number of atom rows in use now. First is the place of the phase's first atom
// in the list shared by all phases.
struct Modes_Run {
  std::int32_t Phase = 0, First = 1, Stored = 0, Rows = 0;
  bool Bvs = false;
  std::vector<Atom_Record_Type> Atoms;
  std::vector<std::int32_t> Layout;  ///< the options of the rows that have a row in the second grid
};

// An option outside 1 to 4 becomes 0, which means that the row gets no place in the second grid
// and that its kind is left alone on OK.
std::int32_t Row_Option(std::int32_t i) {
  const std::int32_t o = kit::Get_Cell_Option(Id_Atoms, Col_Kind, i);
  return o >= Option_Iso && o <= Option_Iso_To_Aniso ? o : 0;
}

// The order of the result is the order of the second grid's rows. Options 1, 2, 3, 4, 2 in the
// atom rows give {2, 3, 2}, so atom row 5 owns row 3 of the second grid.
std::vector<std::int32_t> Layout_Of(std::int32_t n) {
  std::vector<std::int32_t> l;
  for (std::int32_t i = 1; i <= n; ++i)
    if (Row_Option(i) == Option_Aniso || Row_Option(i) == Option_Form) l.push_back(Row_Option(i));
  return l;
}

/// The second grid for the options of rows 1..n, filled from the atoms the rows stand for.
void Lay_Out_Aniso(const Pelquin_Type& e, Modes_Run& run, std::int32_t n, bool at_opening) {
  run.Layout = Layout_Of(n);
  Atom_Counts_Type c;
  for (std::int32_t o : run.Layout) (o == Option_Form ? c.F : c.A) += 1;
  Set_Enabled(Id_Aniso, !run.Layout.empty());
  // With no row to show, the grid is only disabled; its old rows stay in it.
  if (run.Layout.empty()) return;
  kit::Set_Grid_Rows(Id_Aniso, static_cast<std::int32_t>(run.Layout.size()));
  Layout_Aniso_Grid(Id_Aniso, c, at_opening);
  std::int32_t row = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    // The row counter moves only for the options Layout_Of collects, which keeps both in step. A
    // row beyond Stored has no atom in the model and passes 0: with First = 11 and Stored = 3, row
    // 2 passes atom 12 and row 4 passes 0.
    const std::int32_t o = Row_Option(i);
    if (o == Option_Aniso || o == Option_Form)
      Fill_Aniso_Grid_Row(e, Id_Aniso, ++row, i, i <= run.Stored ? run.First + i - 1 : 0, o == Option_Form);
  }
}

void Follow_Options(const Pelquin_Type& e, Modes_Run& run) {
  for (std::int32_t i = 1; i <= run.Rows; ++i) Lock_B_Cell(Id_Atoms, i, Row_Option(i));
  // Laying out refills the second grid, so it is done only when the list of options differs. An
  // edit of a label or a coordinate leaves the grid as it is.
  if (Layout_Of(run.Rows) != run.Layout) Lay_Out_Aniso(e, run, run.Rows, false);
}

void Count_Changed(const Pelquin_Type& e, Modes_Run& run, const ks::Model_Type& model) {
  const std::int32_t n = Held_Count(Id_Count, Atom_Limit(model, run.Phase), run.Rows);
  if (n <= 0) {
    // The vectors and amplitudes do not depend on the atoms: their grids stay as they are.
    for (std::int32_t g : {Id_Aniso, Id_Atoms}) Set_Enabled(g, false);
    // With Rows at 0, OK reads no atom rows, whatever the disabled grids still hold.
    run.Rows = 0;
    return;
  }
  Grow_Atom_Rows(Id_Atoms, run.Rows, n, 12, Col_Kind);
  for (std::int32_t i = run.Rows + 1; i <= n; ++i)
    kit::Set_Cell_State(Id_Atoms, Col_Species, i, run.Bvs ? kit::Field_State::Enabled : kit::Field_State::Read_Only);
  // Rows changes only here because the steps above need the old count to find the added rows, and
  // Follow_Options below needs the new one.
  run.Rows = n;
  Follow_Options(e, run);
}

/// The number of polarisation vectors phase p may have: the control-file reader takes no
/// more in a phase than in the phase before it, and none after a phase of another model.
std::int32_t Vector_Limit(const ks::Model_Type& model, std::int32_t p) {
  // Phase 1 has no phase before it to be measured against and gets a fixed bound. For a later
  // phase a result of 0 means that Refusal accepts no count at all, since it also asks for at
  // least one vector.
  if (p <= 1) return 10000;
  const ks::Phase_Data_Type& before = model.Phase_Data_Set(p - 1);
  return ks::Model_Of(before.Items.Jbt) == ks::Phase_Kind::Symmetry_Modes ? static_cast<std::int32_t>(before.V_MODES.size())
                                                                            : 0;
}

// A count of 0 disables the grid without removing its rows, which is why Shown_Rows looks at the
// state before it trusts the row count.
void Size_Rows(std::int32_t grid, std::int32_t n, const char* what) {
  Set_Enabled(grid, n > 0);
  if (n <= 0) return;
  kit::Set_Grid_Rows(grid, n);
  for (std::int32_t i = 1; i <= n; ++i) kit::Set_Row_Label(grid, i, Row_Label(what, i));
}

/// Rows of a grid while it is enabled; 0 when disabled.
std::int32_t Shown_Rows(std::int32_t grid) {
  return kit::Get_Field_State(grid) == kit::Field_State::Enabled ? kit::Grid_Rows(grid) : 0;
}

void Put_Amplitude(const Pelquin_Type& e, std::int32_t r, const ks::Param_Slot_Type& slot) {
  Put_Slot(e, Id_Modes, 2, r, slot, Mode_Format);
}

/// What OK reads before it stores.
struct Modes_Edit {
  std::vector<Atom_Record_Type> Atoms;
  std::vector<ks::V_Mode_Line_Type> Vectors;
  std::vector<std::string> Names;
  // Names, Amplitudes and Flags run in parallel, one entry per mode row. Refusal and Store_Edit
  // take the number of modes from the size of this vector and index the other two with it.
  std::vector<ks::Param_Slot_Type> Amplitudes;
  std::vector<std::int32_t> Flags;
};

// Reads the first n atom rows and, for options 2 and 3, their rows in the second grid. Reading
// stops after the first row with a bad cell, and one message covers the failure.
bool Read_Atom_Rows(const Modes_Run& run, std::int32_t n, std::vector<Atom_Record_Type>& atoms) {
  // The records start from those taken at opening, so that what the grids do not show is kept. The
  // resize drops atoms from the end or adds empty records there.
  atoms = run.Atoms;
  atoms.resize(static_cast<std::size_t>(n));
  std::int32_t ar = 0;
  bool ok = true;
  for (std::int32_t i = 1; i <= n && ok; ++i) {
    Atom_Record_Type& a = atoms[static_cast<std::size_t>(i - 1)];
    ok = Read_Text_Cell(Id_Atoms, 1, i, 6, a.Data.Label);
    // The read stands before "&& ok" so that it is made even when an earlier cell of the row has
    // failed; the other order would skip it.
    ok = Read_Text_Cell(Id_Atoms, 2, i, 4, a.Data.Typ) && ok;
    const std::int32_t option = Row_Option(i);
    ok = Read_Slots(Id_Atoms, Atom_Columns, i, Atom_Slots, a) && ok;
    if (run.Bvs) ok = Read_Integer_Cell(Id_Atoms, Col_Species, i, a.Data.Items.Spc) && ok;
    // A kind the list does not offer stays as the model gives it.
    if (option != 0) a.Data.Items.N_t = Kind_Of(option);
    // The counter ar follows the order of Layout_Of: it advances for options 2 and 3 only, so each
    // atom finds its own row in the second grid.
    if (option == Option_Aniso) ok = Read_Slots(Id_Aniso, Odd_Columns(1, 11), ++ar, Slot_Range(AS::Beta11, 6), a) && ok;
    if (option == Option_Form)
      ok = Read_Slots(Id_Aniso, Odd_Columns(1, 27), ++ar, Slot_Range(AS::Form_Factor + 1, 14), a) && ok;
  }
  kit::Clear_Kit_Error();
  if (!ok) kit::Error_Message("Some cells are undefined (II)");
  return ok;
}

bool Read_Vector_Rows(std::int32_t n, std::vector<ks::V_Mode_Line_Type>& vectors) {
  bool ok = true;
  vectors.assign(static_cast<std::size_t>(n), {});
  for (std::int32_t v = 1; v <= n && ok; ++v) {
    ks::V_Mode_Line_Type& l = vectors[static_cast<std::size_t>(v - 1)];
    ok = Read_Integer_Cell(Id_Vectors, 1, v, l.Nm);
    ok = Read_Text_Cell(Id_Vectors, 2, v, 6, l.Atm) && ok;
    ok = Read_Text_Cell(Id_Vectors, 3, v, 12, l.Irrep) && ok;
    ok = Read_Cell(Id_Vectors, 4, v, l.Vx) && ok;
    ok = Read_Cell(Id_Vectors, 5, v, l.Vy) && ok;
    ok = Read_Cell(Id_Vectors, 6, v, l.Vz) && ok;
    ok = Read_Cell(Id_Vectors, 7, v, l.Coeff) && ok;
  }
  kit::Clear_Kit_Error();
  if (!ok) kit::Error_Message("Some cells are undefined (III)");
  return ok;
}

bool Read_Mode_Rows(const ks::Model_Type& model, std::int32_t p, std::int32_t n, Modes_Edit& edit) {
  bool ok = true;
  edit.Names.assign(static_cast<std::size_t>(n), "");
  edit.Amplitudes.assign(static_cast<std::size_t>(n), {});
  edit.Flags.assign(static_cast<std::size_t>(n), 0);
  for (std::int32_t r = 1; r <= n && ok; ++r) {
    const std::size_t k = static_cast<std::size_t>(r - 1);
    // The stored slot is the starting point, so that Read_Refinable changes an existing amplitude
    // instead of building a new one. Rows beyond N_Modes must not do this: with 3 displacive and 2
    // magnetic modes, slot 4 holds the first magnetic amplitude, not that of a new row 4.
    if (r <= model.Phase_Data_Set(p).Items.N_Modes) edit.Amplitudes[k] = model.PHASE_PARAMS(p, PS::Further + r, 1);
    ok = Read_Text_Cell(Id_Modes, 1, r, 14, edit.Names[k]);
    // The count field can be ahead of the grid. A row the grid does not have counts as a failed
    // read, and Read_Refinable is not called for it.
    ok = r <= kit::Grid_Rows(Id_Modes) && Read_Refinable(Id_Modes, 2, r, edit.Amplitudes[k]) && ok;
    ok = Read_Integer_Cell(Id_Modes, 4, r, edit.Flags[k]) && ok;
  }
  kit::Clear_Kit_Error();
  if (!ok) kit::Error_Message("Some cells are undefined (IV)");
  return ok;
}

/// What the control-file reader would refuse of the blocks, as one message; blank when none.
std::string Refusal(const ks::Model_Type& model, std::int32_t p, const Modes_Edit& edit) {
  const ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
  const std::int32_t nv = static_cast<std::int32_t>(edit.Vectors.size());
  const std::int32_t na = static_cast<std::int32_t>(edit.Amplitudes.size());
  if (nv < 1) return "A phase described by symmetry modes needs at least one polarisation vector";
  if (nv > Vector_Limit(model, p))
    return "Phase " + std::to_string(p) + " may have at most " + std::to_string(Vector_Limit(model, p)) +
           " polarisation vectors, as many as phase " + std::to_string(p - 1);
  // The rule between neighbours also binds the phase behind: if that one has 8 vectors, cutting
  // this one to 6 would leave it with more than its predecessor.
  if (p < model.NPHASE) {
    const ks::Phase_Data_Type& next = model.Phase_Data_Set(p + 1);
    if (ks::Model_Of(next.Items.Jbt) == ks::Phase_Kind::Symmetry_Modes &&
        static_cast<std::int32_t>(next.V_MODES.size()) > nv)
      return "Phase " + std::to_string(p) + " needs at least " + std::to_string(next.V_MODES.size()) +
             " polarisation vectors, as many as phase " + std::to_string(p + 1);
  }
  for (std::int32_t v = 1; v <= nv; ++v) {
    // Nm counts modes from 1. With 4 amplitudes the values 1 to 4 pass, and removing a mode row
    // makes a vector that still names it fail here.
    const std::int32_t nm = edit.Vectors[static_cast<std::size_t>(v - 1)].Nm;
    if (nm < 1 || nm > na)
      return "The polarisation vector of row " + std::to_string(v) + " names mode " + std::to_string(nm) +
             ": the modes are numbered 1 to " + std::to_string(na);
  }
  for (std::int32_t r = 1; r <= na; ++r) {
    const std::int32_t f = edit.Flags[static_cast<std::size_t>(r - 1)];
    // The first amplitude's switch takes -2 to 2, the others only -1 to 1.
    const std::int32_t limit = r == 1 ? 2 : 1;
    if (f < -limit || f > limit)
      return "The switch of the amplitude of row " + std::to_string(r) + " must lie between " + std::to_string(-limit) +
             " and " + std::to_string(limit);
  }
  // The amplitudes not shown take up slots too. This check keeps the writes of Store_Edit, which
  // go up to PS::Further + na + others, within MPAR.
  const std::int32_t others = d.Items.N_Mag_Modes + d.N_Occ_Modes;
  if (na + others > Max_Amplitudes)
    return "The amplitudes of a phase cannot exceed " + std::to_string(Max_Amplitudes);
  return "";
}

/// Stores the edit into phase p: atoms, vectors and amplitudes; the amplitudes of the other
/// kinds follow the displacive ones.
bool Store_Edit(ks::Model_Type& model, std::int32_t p, const Modes_Edit& edit) {
  // Atoms go first because this step can fail; the vectors and amplitudes are then still untouched
  // and the dialog stays open.
  if (!Store_Phase_Atom_Records(model, p, edit.Atoms)) return false;
  ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
  const std::int32_t na = static_cast<std::int32_t>(edit.Amplitudes.size());
  const std::int32_t old = std::max(d.Items.N_Modes, 0);
  const std::int32_t others = std::max(d.Items.N_Mag_Modes, 0) + std::max(d.N_Occ_Modes, 0);
  std::vector<ks::Param_Slot_Type> kept;
  std::vector<std::string> kept_names;
  // The other amplitudes are copied out before anything is written, as old and new places can
  // overlap. With old = 3, others = 2 and na = 5 they move from 4 and 5 to 6 and 7, while 4 and 5
  // receive new displacive amplitudes.
  for (std::int32_t k = old + 1; k <= old + others; ++k) {
    kept.push_back(model.PHASE_PARAMS(p, PS::Further + k, 1));
    // Further_Names counts from 0 and PHASE_PARAMS from 1, hence the "- 1" for the same amplitude.
    kept_names.push_back(d.Further_Names[static_cast<std::size_t>(PS::Further + k - 1)]);
  }
  for (std::int32_t k = 1; k <= na + others; ++k) {
    const bool mine = k <= na;
    const std::size_t j = static_cast<std::size_t>(mine ? k - 1 : k - na - 1);
    model.PHASE_PARAMS(p, PS::Further + k, 1) = mine ? edit.Amplitudes[j] : kept[j];
    d.Further_Names[static_cast<std::size_t>(PS::Further + k - 1)] = mine ? edit.Names[j] : kept_names[j];
  }
  // Slots that no amplitude uses any more start from nothing.
  for (std::int32_t k = na + others + 1; k <= old + others; ++k) {
    model.PHASE_PARAMS(p, PS::Further + k, 1) = {};
    d.Further_Names[static_cast<std::size_t>(PS::Further + k - 1)].clear();
  }
  d.V_MODES = edit.Vectors;
  // The list of switches only grows here, to 830 entries or to na if that is more; added entries
  // are 0.
  if (d.Amplitude_Flags.size() < static_cast<std::size_t>(std::max(na, 830))) d.Amplitude_Flags.resize(static_cast<std::size_t>(std::max(na, 830)), 0);
  for (std::int32_t k = 0; k < na; ++k) d.Amplitude_Flags[static_cast<std::size_t>(k)] = edit.Flags[static_cast<std::size_t>(k)];
  // Switches behind the last mode go back to 0, so that a mode added later does not inherit one
  // from a removed mode.
  for (std::size_t k = static_cast<std::size_t>(na); k < d.Amplitude_Flags.size(); ++k) d.Amplitude_Flags[k] = 0;
  d.Items.N_Modes = na;
  // Furth counts the amplitudes of all kinds, and Last_Slot is the slot of the last one. With na =
  // 5 and others = 2 they are 7 and PS::Further + 7.
  d.Items.Furth = na + others;
  d.Items.Last_Slot = PS::Further + d.Items.Furth;
  return true;
}

}  // namespace

// Fills the title, the three blocks and their count fields from the model. Each grid gets its rows
// before its cells are written. The returned counts are those of the atom rows, with S set to 0.
Atom_Counts_Type Load_Mode_Atoms_Grids(Pelquin_Type& e, std::int32_t p, std::int32_t first) {
  const ks::Model_Type& model = e.Run->Model;
  const ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
  kit::Set_Dialog_Title(Dialog_Mode_Atoms, "Atoms Information (Symmetry Modes): Phase " + Number_Field(p, 4));
  Set_Enabled(Id_Vectors, true);
  Set_Enabled(Id_Modes, true);
  // The reference atoms take the grids of an ordinary phase's atoms; their thermal kinds
  // have no harmonic shapes here.
  Atom_Counts_Type c = Load_Atom_Rows(e, Id_Atoms, Id_Aniso, p, first);
  c.S = 0;
  const std::int32_t nv = static_cast<std::int32_t>(d.V_MODES.size());
  kit::Put_Integer(Id_Vector_Count, nv);
  Size_Rows(Id_Vectors, nv, "Vector");
  for (std::int32_t v = 1; v <= nv; ++v) {
    const ks::V_Mode_Line_Type& l = d.V_MODES[static_cast<std::size_t>(v - 1)];
    kit::Put_Cell_Integer(Id_Vectors, 1, v, l.Nm);
    kit::Put_Cell_Text(Id_Vectors, 2, v, l.Atm);
    kit::Put_Cell_Text(Id_Vectors, 3, v, l.Irrep);
    const float values[] = {l.Vx, l.Vy, l.Vz, l.Coeff};
    for (std::int32_t k = 0; k < 4; ++k) kit::Put_Cell_Real(Id_Vectors, 4 + k, v, values[k], "F11.6");
  }
  // The stored count is held to the slots available, so that the loop below cannot run past the
  // phase's parameters.
  const std::int32_t na = std::clamp(d.Items.N_Modes, 0, Max_Amplitudes);
  kit::Put_Integer(Id_Mode_Count, na);
  Size_Rows(Id_Modes, na, "Mode");
  for (std::int32_t r = 1; r <= na; ++r) {
    kit::Put_Cell_Text(Id_Modes, 1, r, d.Further_Names[static_cast<std::size_t>(PS::Further + r - 1)]);
    Put_Amplitude(e, r, model.PHASE_PARAMS(p, PS::Further + r, 1));
    const std::size_t k = static_cast<std::size_t>(r - 1);
    // The list of switches may be shorter than the number of modes; a missing one is shown as 0.
    kit::Put_Cell_Integer(Id_Modes, 4, r, k < d.Amplitude_Flags.size() ? d.Amplitude_Flags[k] : 0);
  }
  return c;
}

void Dialog_RefPhaAtmModes(Pelquin_Type& e, std::int32_t p) {
  ks::Model_Type& model = e.Run->Model;
  Modes_Run run;
  run.Phase = p;
  run.First = First_Atom(model, p);
  run.Atoms = Phase_Atom_Records(model, p);
  run.Stored = run.Rows = model.NATM(p);
  run.Bvs = ks::Computes_Bond_Valences(model.Phase_Data_Set(p));
  kit::Load_Dialog(Dialog_Mode_Atoms);
  Set_Atom_Count_Field(Id_Count, model, p);
  kit::Set_Range(Id_Vector_Count, 0, Vector_Limit(model, p));
  Load_Mode_Atoms_Grids(e, p, run.First);
  // Taken only after the grids are filled, because Row_Option reads the cells. With an empty
  // Layout the first change in the atom grid could refill the second grid for nothing.
  run.Layout = Layout_Of(run.Rows);
  kit::Show_Dialog(Dialog_Mode_Atoms, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Mode_Atoms, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      // In the atom grid only the columns before Col_Kind hold refinable values; a change of kind
      // or species must not be taken for a click on a refinement mark.
      if ((m.Value == Id_Atoms && m.Column < Col_Kind) || m.Value == Id_Aniso) Grid_Refine_Click(e, m, m.Value, 2, Format);
      if (m.Value == Id_Modes) Grid_Refine_Click(e, m, Id_Modes, 3, Mode_Format);
      if (m.Value == Id_Count) Count_Changed(e, run, model);
      else if (m.Value == Id_Atoms) Follow_Options(e, run);
      if (m.Value == Id_Vector_Count) Size_Rows(Id_Vectors, Held_Count(Id_Vector_Count, Vector_Limit(model, p), Shown_Rows(Id_Vectors)), "Vector");
      if (m.Value == Id_Mode_Count) Size_Rows(Id_Modes, Held_Count(Id_Mode_Count, Max_Amplitudes, Shown_Rows(Id_Modes)), "Mode");
      continue;
    }
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    std::int32_t modes = 0;
    // An unreadable count becomes 0: the mode buttons then mark nothing, and OK reads no
    // amplitudes.
    if (!kit::Get_Integer(Id_Mode_Count, modes)) modes = 0;
    const std::int32_t aniso_rows = kit::Grid_Rows(Id_Aniso);
    switch (m.Value) {
      case Id_Refine_Biso:
        for (std::int32_t i = 1; i <= run.Rows; ++i) {
          const std::int32_t o = Row_Option(i);
          // Rows with option 2 or 3 are passed over, as their displacements or coefficients stand
          // in the second grid.
          if (o == Option_Iso || o == Option_Iso_To_Aniso) {
            float v = 0.0f;
            // A cell that cannot be read is left as it is, without a message; the error state is
            // cleared after the loop.
            if (Read_Cell(Id_Atoms, Col_B, i, v)) Grid_Put_Refinable(Id_Atoms, Col_B, i, v, Status_Refined, Format);
          }
        }
        kit::Clear_Kit_Error();
        break;
      case Id_Refine_Baniso: Mark_Cells(Id_Aniso, Odd_Columns(1, 27), aniso_rows, Status_Refined, Format); break;
      case Id_Fix_All:
        Mark_Cells(Id_Atoms, Atom_Columns, run.Rows, Status_Fixed, Format);
        Mark_Cells(Id_Aniso, Odd_Columns(1, 27), aniso_rows, Status_Fixed, Format);
        break;
      case Id_Refine_Modes: Mark_Cells(Id_Modes, {2}, modes, Status_Refined, Mode_Format); break;
      case Id_Fix_Modes: Mark_Cells(Id_Modes, {2}, modes, Status_Fixed, Mode_Format); break;
      case kit::Id_Cancel: open = false; break;
      case kit::Id_Ok: {
        Modes_Edit edit;
        std::int32_t nv = 0;
        if (!kit::Get_Integer(Id_Vector_Count, nv)) nv = 0;
        // The blocks are read in turn, and the first that fails has already shown its message.
        // Leaving the switch here keeps the dialog open with the entries as typed.
        if (!Read_Atom_Rows(run, std::min(run.Rows, Atom_Limit(model, p)), edit.Atoms) ||
            !Read_Vector_Rows(std::max(nv, 0), edit.Vectors) ||
            !Read_Mode_Rows(model, p, std::clamp(modes, 0, Max_Amplitudes), edit))
          break;
        if (const std::string refusal = Refusal(model, p, edit); !refusal.empty()) {
          kit::Error_Message(refusal);
          break;
        }
        // The dialog closes only when the edit was stored.
        if (Store_Edit(model, p, edit)) open = false;
        break;
      }
      default: break;
    }
  }
  kit::Unload_Dialog(Dialog_Mode_Atoms);
}

}  // namespace pelquin
