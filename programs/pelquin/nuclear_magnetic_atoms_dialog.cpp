// nuclear_magnetic_atoms_dialog.cpp
// The atoms of a phase with a nuclear and a magnetic structure (|Jbt| = 10): label, species,
// magnetic rotation set and propagation vector, position, B, occupancy, the kind of the
// atom and its species number in the atom grid; the magnetic vector and phase of the
// magnetic atoms in a second grid; the betas of the anisotropic atoms and the coefficients
// of the form-factor atoms in a third. Which atoms have rows in the second and third grids
// follows the kinds as they are chosen.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/phase_atoms.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace AS = ks::Atom_Slot;

using namespace nuclear_magnetic_atoms_fields;
constexpr std::int32_t Col_Kind = 15, Col_Species = 16;
constexpr const char* Format = "(f10.5)";
/// Kinds of an atom: isotropic, magnetic, anisotropic, magnetic and anisotropic, form
/// factor, and the last kind of the list (option n is kind n - 1).
constexpr std::int32_t Kind_Magnetic = 1, Kind_Aniso = 2, Kind_Magnetic_Aniso = 3, Kind_Form = 4, Last_Kind = 5;

const std::vector<std::int32_t> Atom_Columns = Odd_Columns(5, 13);
const std::vector<std::int32_t> Atom_Slots = Slot_Range(AS::X, 5);
const std::vector<std::int32_t> Magnetic_Columns = Odd_Columns(1, 13);
const std::vector<std::int32_t> Magnetic_Slots = Slot_Range(AS::Moment_1, 7);

bool Has_Magnetic_Row(std::int32_t kind) { return kind == Kind_Magnetic || kind == Kind_Magnetic_Aniso; }
bool Has_Aniso_Row(std::int32_t kind) { return kind == Kind_Aniso || kind == Kind_Magnetic_Aniso || kind == Kind_Form; }

struct Nuclear_Magnetic_Run {
  std::int32_t Phase = 0, First = 1, Stored = 0, Rows = 0;
  std::vector<Atom_Record_Type> Atoms;  ///< the phase's atoms as the model holds them
  std::vector<std::int32_t> Kinds;      ///< the kind of each row when the grids were laid out
};

/// The kind of row i: the option chosen, or the atom's own kind when the list has none for it.
std::int32_t Row_Kind(const Nuclear_Magnetic_Run& run, std::int32_t i) {
  const std::int32_t option = kit::Get_Cell_Option(Id_Atoms, Col_Kind, i);
  if (option >= 1 && option <= Last_Kind + 1) return option - 1;
  return i <= run.Stored ? run.Atoms[static_cast<std::size_t>(i - 1)].Data.Items.N_t : 0;
}

std::vector<std::int32_t> Row_Kinds(const Nuclear_Magnetic_Run& run, std::int32_t n) {
  std::vector<std::int32_t> kinds;
  for (std::int32_t i = 1; i <= n; ++i) kinds.push_back(Row_Kind(run, i));
  return kinds;
}

void Magnetic_Labels(const ks::Phase_Items_Type& it) {
  static constexpr const char* cartesian[] = {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]"};
  static constexpr const char* basis[] = {"C1", "C2", "C3", "C4", "C5", "C6"};
  static constexpr const char* spherical[] = {"Re[m]", "Re[Phi]", "Re[Thet]", "Im[m]", "Im[Phi]", "Im[Thet]"};
  const bool positive = ks::Is_Positive(it.Jbt);
  const char* const* labels = positive ? cartesian : it.Isy == ks::Symmetry_Input::Basis_Functions ? basis : spherical;
  for (std::int32_t k = 0; k < 6; ++k) kit::Set_Column_Label(Id_Moments, 2 * k + 1, labels[k]);
}

/// The second and third grids for the kinds of rows 1..n, filled from the atoms the rows
/// stand for (new atoms start from fixed zeros).
void Lay_Out(const Pelquin_Type& e, Nuclear_Magnetic_Run& run, std::int32_t n, bool at_opening) {
  run.Kinds = Row_Kinds(run, n);
  std::int32_t magnetic = 0, aniso = 0;
  Atom_Counts_Type c;
  for (std::int32_t k : run.Kinds) {
    if (Has_Magnetic_Row(k)) ++magnetic;
    if (Has_Aniso_Row(k)) {
      ++aniso;
      if (k == Kind_Form) ++c.F;
      else ++c.A;
    }
  }
  Set_Enabled(Id_Moments, magnetic > 0);
  Set_Enabled(Id_Aniso, aniso > 0);
  if (magnetic > 0) kit::Set_Grid_Rows(Id_Moments, magnetic);
  if (aniso > 0) {
    kit::Set_Grid_Rows(Id_Aniso, aniso);
    Layout_Aniso_Grid(Id_Aniso, c, at_opening);
  }
  const Atom_Record_Type fresh;
  std::int32_t mr = 0, ar = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t kind = run.Kinds[static_cast<std::size_t>(i - 1)];
    const Atom_Record_Type& a = i <= run.Stored ? run.Atoms[static_cast<std::size_t>(i - 1)] : fresh;
    if (Has_Magnetic_Row(kind)) {
      kit::Set_Row_Label(Id_Moments, ++mr, Atom_Row_Label(i));
      Put_Slots(e, Id_Moments, Magnetic_Columns, mr, Magnetic_Slots, a);
    }
    if (Has_Aniso_Row(kind))
      Fill_Aniso_Grid_Row(e, Id_Aniso, ++ar, i, i <= run.Stored ? run.First + i - 1 : 0, kind == Kind_Form);
  }
}

void Count_Changed(const Pelquin_Type& e, Nuclear_Magnetic_Run& run, const ks::Model_Type& model) {
  const std::int32_t n = Held_Count(Id_Count, Atom_Limit(model, run.Phase), run.Rows);
  if (n <= 0) {
    for (std::int32_t g : {Id_Atoms, Id_Moments, Id_Aniso}) Set_Enabled(g, false);
    run.Rows = 0;
    return;
  }
  Grow_Atom_Rows(Id_Atoms, run.Rows, n, 14, Col_Kind);
  run.Rows = n;
  Lay_Out(e, run, n, false);
}

bool Read_Rows(const Nuclear_Magnetic_Run& run, std::int32_t n, std::vector<Atom_Record_Type>& atoms) {
  atoms = run.Atoms;
  atoms.resize(static_cast<std::size_t>(n));
  std::int32_t mr = 0, ar = 0;
  bool ok = true;
  for (std::int32_t i = 1; i <= n && ok; ++i) {
    Atom_Record_Type& a = atoms[static_cast<std::size_t>(i - 1)];
    ok = Read_Text_Cell(Id_Atoms, 1, i, 6, a.Data.Label);
    ok = Read_Text_Cell(Id_Atoms, 2, i, 4, a.Data.Typ) && ok;
    // The rotation set and the propagation vector are stored as typed.
    ok = Read_Integer_Cell(Id_Atoms, 3, i, a.Data.Items.Mag) && ok;
    ok = Read_Integer_Cell(Id_Atoms, 4, i, a.Data.Items.Vek) && ok;
    ok = Read_Slots(Id_Atoms, Atom_Columns, i, Atom_Slots, a) && ok;
    ok = Read_Integer_Cell(Id_Atoms, Col_Species, i, a.Data.Items.Spc) && ok;
    const std::int32_t kind = Row_Kind(run, i);
    a.Data.Items.N_t = kind;
    if (Has_Magnetic_Row(kind)) ok = Read_Slots(Id_Moments, Magnetic_Columns, ++mr, Magnetic_Slots, a) && ok;
    if (Has_Aniso_Row(kind)) {
      const bool form = kind == Kind_Form;
      ok = Read_Slots(Id_Aniso, Odd_Columns(1, form ? 27 : 11), ++ar, Slot_Range(form ? AS::Form_Factor + 1 : AS::Beta11, form ? 14 : 6),
                      a) &&
           ok;
    }
  }
  kit::Clear_Kit_Error();
  if (!ok) kit::Error_Message("Some Cells are undefined");
  return ok;
}

}  // namespace

void Dialog_RefPhaAtm5(Pelquin_Type& e, std::int32_t p) {
  ks::Model_Type& model = e.Run->Model;
  Nuclear_Magnetic_Run run;
  run.Phase = p;
  run.First = First_Atom(model, p);
  run.Atoms = Phase_Atom_Records(model, p);
  run.Stored = run.Rows = static_cast<std::int32_t>(run.Atoms.size());
  kit::Load_Dialog(Dialog_Nuclear_Magnetic_Atoms);
  kit::Set_Dialog_Title(Dialog_Nuclear_Magnetic_Atoms, "Atoms Information: Phase " + Number_Field(p, 4));
  Set_Atom_Count_Field(Id_Count, model, p);
  Magnetic_Labels(model.Phase_Data_Set(p).Items);
  kit::Put_Integer(Id_Count, run.Rows);
  if (run.Rows == 0) {
    for (std::int32_t g : {Id_Atoms, Id_Moments, Id_Aniso}) Set_Enabled(g, false);
  } else {
    kit::Set_Grid_Rows(Id_Atoms, run.Rows);
    Label_Atom_Rows(Id_Atoms, run.Rows);
    for (std::int32_t i = 1; i <= run.Rows; ++i) {
      const Atom_Record_Type& a = run.Atoms[static_cast<std::size_t>(i - 1)];
      kit::Put_Cell_Text(Id_Atoms, 1, i, a.Data.Label);
      kit::Put_Cell_Text(Id_Atoms, 2, i, a.Data.Typ);
      kit::Put_Cell_Integer(Id_Atoms, 3, i, a.Data.Items.Mag);
      kit::Put_Cell_Integer(Id_Atoms, 4, i, a.Data.Items.Vek);
      Put_Slots(e, Id_Atoms, Atom_Columns, i, Atom_Slots, a);
      if (a.Data.Items.N_t >= 0 && a.Data.Items.N_t <= Last_Kind)
        kit::Put_Cell_Option(Id_Atoms, Col_Kind, i, a.Data.Items.N_t + 1);
      kit::Put_Cell_Integer(Id_Atoms, Col_Species, i, a.Data.Items.Spc);
    }
    Lay_Out(e, run, run.Rows, true);
  }
  kit::Show_Dialog(Dialog_Nuclear_Magnetic_Atoms, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Nuclear_Magnetic_Atoms, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      if (m.Value == Id_Moments || m.Value == Id_Aniso || (m.Value == Id_Atoms && m.Column > 4 && m.Column < Col_Kind))
        Grid_Refine_Click(e, m, m.Value, 2, Format);
      if (m.Value == Id_Count) Count_Changed(e, run, model);
      // A new kind gives the atom rows in the other grids (or takes them away) at once.
      if (m.Value == Id_Atoms && m.Column == Col_Kind && Row_Kinds(run, run.Rows) != run.Kinds)
        Lay_Out(e, run, run.Rows, false);
      continue;
    }
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    const std::int32_t magnetic_rows = kit::Grid_Rows(Id_Moments), aniso_rows = kit::Grid_Rows(Id_Aniso);
    switch (m.Value) {
      case Id_Refine_Positions: Mark_Free_Positions(e, p, Id_Atoms, 5, run.Rows, Format); break;
      case Id_Refine_Biso: Mark_Cells(Id_Atoms, {11}, run.Rows, Status_Refined, Format); break;
      case Id_Refine_Baniso: Mark_Cells(Id_Aniso, Odd_Columns(1, 27), aniso_rows, Status_Refined, Format); break;
      case Id_Fix_All:
        Mark_Cells(Id_Atoms, Atom_Columns, run.Rows, Status_Fixed, Format);
        Mark_Cells(Id_Moments, Magnetic_Columns, magnetic_rows, Status_Fixed, Format);
        Mark_Cells(Id_Aniso, Odd_Columns(1, 27), aniso_rows, Status_Fixed, Format);
        break;
      case Id_Help: Show_Help_Page(e, "dialog_refphaatm5.htm"); break;
      case kit::Id_Cancel: open = false; break;
      case kit::Id_Ok: {
        std::vector<Atom_Record_Type> atoms;
        if (Read_Rows(run, std::min(run.Rows, Atom_Limit(model, p)), atoms) && Store_Phase_Atom_Records(model, p, atoms)) {
          Tie_Site_Positions(model, p);
          open = false;
        }
        break;
      }
      default: break;
    }
  }
  kit::Unload_Dialog(Dialog_Nuclear_Magnetic_Atoms);
}

}  // namespace pelquin
