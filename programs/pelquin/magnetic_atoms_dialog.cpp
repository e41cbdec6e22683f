// magnetic_atoms_dialog.cpp
// The atoms of a magnetic phase (Jbt 1 or -1): per atom its label, species, magnetic
// rotation set and propagation vector, position, B and occupancy; its magnetic vector (real
// and imaginary Cartesian or spherical components) and magnetic phase; and its betas. A
// phase described by basis functions (Isy = -2) shows the nine coefficients C1 to C9 and the
// magnetic phase in the third grid instead, and no magnetic grid.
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

using namespace magnetic_atoms_fields;
constexpr const char* Format = "(f10.5)";

/// The columns and slots of each grid: the atom grid's five pairs, the magnetic grid's seven
/// and the coefficient grid's ten (basis functions) or three (betas).
const std::vector<std::int32_t> Atom_Columns = Odd_Columns(5, 13);
const std::vector<std::int32_t> Atom_Slots = Slot_Range(AS::X, 5);
const std::vector<std::int32_t> Magnetic_Columns = Odd_Columns(1, 13);
const std::vector<std::int32_t> Magnetic_Slots = Slot_Range(AS::Moment_1, 7);
const std::vector<std::int32_t> Basis_Columns = Odd_Columns(1, 19);
const std::vector<std::int32_t> Basis_Slots = {6, 7, 8, 9, 10, 11, 13, 14, 15, AS::MagPh};
const std::vector<std::int32_t> Beta_Columns = {1, 3, 5};
const std::vector<std::int32_t> Beta_Slots = {AS::Beta11, AS::Beta22, AS::Beta33};

bool Basis(const ks::Phase_Data_Type& d) { return d.Items.Isy == ks::Symmetry_Input::Basis_Functions; }

/// The grids for n atoms: disabled with none; the magnetic grid stays off for basis functions.
void Size_Grids(std::int32_t n, bool basis) {
  if (n <= 0) {
    for (std::int32_t g : {Id_Atoms, Id_Moments, Id_Other}) Set_Enabled(g, false);
    return;
  }
  for (std::int32_t g : {Id_Atoms, Id_Moments, Id_Other}) {
    if (g == Id_Moments && basis) continue;
    Set_Enabled(g, true);
    kit::Set_Grid_Rows(g, n);
    Label_Atom_Rows(g, n);
  }
}

void Layout(const ks::Phase_Data_Type& d) {
  if (Basis(d)) {
    Set_Enabled(Id_Moments, false);
    kit::Put_Text(Id_Other_Label, "Basis Functions Coefficients");
    kit::Put_Text(Id_Magnetic_Label, " ");
    return;
  }
  if (d.Items.Jbt == ks::Phase_Kind::Magnetic_Spherical) {
    static constexpr const char* spherical[] = {"Re[M]", "Re[Phi]", "Re[Thet]", "Im[M]", "Im[Phi]", "Im[The]"};
    for (std::int32_t k = 0; k < 6; ++k) kit::Set_Column_Label(Id_Moments, 2 * k + 1, spherical[k]);
  }
  static constexpr const char* betas[] = {"B11", "B22", "B33"};
  for (std::int32_t k = 0; k < 3; ++k) kit::Set_Column_Label(Id_Other, 2 * k + 1, betas[k]);
  for (std::int32_t c = 7; c <= 20; ++c) {
    kit::Set_Column_Label(Id_Other, c, "");
    kit::Set_Column_State(Id_Other, c, kit::Field_State::Read_Only);
  }
}

void Fill(const Pelquin_Type& e, const std::vector<Atom_Record_Type>& atoms, bool basis) {
  for (std::int32_t i = 1; i <= static_cast<std::int32_t>(atoms.size()); ++i) {
    const Atom_Record_Type& a = atoms[static_cast<std::size_t>(i - 1)];
    kit::Put_Cell_Text(Id_Atoms, 1, i, a.Data.Label);
    kit::Put_Cell_Text(Id_Atoms, 2, i, a.Data.Typ);
    kit::Put_Cell_Integer(Id_Atoms, 3, i, a.Data.Items.Mag);
    kit::Put_Cell_Integer(Id_Atoms, 4, i, a.Data.Items.Vek);
    Put_Slots(e, Id_Atoms, Atom_Columns, i, Atom_Slots, a);
    if (basis) {
      Put_Slots(e, Id_Other, Basis_Columns, i, Basis_Slots, a);
    } else {
      Put_Slots(e, Id_Moments, Magnetic_Columns, i, Magnetic_Slots, a);
      Put_Slots(e, Id_Other, Beta_Columns, i, Beta_Slots, a);
    }
  }
}

/// Rows 1..n of the grids into the atoms of the phase; false with the message when a cell of
/// an enabled grid cannot be read.
bool Read_Rows(std::int32_t n, bool basis, std::vector<Atom_Record_Type>& atoms) {
  const bool magnetic = kit::Get_Field_State(Id_Moments) == kit::Field_State::Enabled;
  const bool other = kit::Get_Field_State(Id_Other) == kit::Field_State::Enabled;
  atoms.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 1; i <= n; ++i) {
    Atom_Record_Type& a = atoms[static_cast<std::size_t>(i - 1)];
    a.Data.Items.N_t = 1;
    bool ok = Read_Text_Cell(Id_Atoms, 1, i, 6, a.Data.Label);
    ok = Read_Text_Cell(Id_Atoms, 2, i, 4, a.Data.Typ) && ok;
    ok = Read_Integer_Cell(Id_Atoms, 3, i, a.Data.Items.Mag) && ok;
    ok = Read_Integer_Cell(Id_Atoms, 4, i, a.Data.Items.Vek) && ok;
    ok = Read_Slots(Id_Atoms, Atom_Columns, i, Atom_Slots, a) && ok;
    if (magnetic && !basis) ok = Read_Slots(Id_Moments, Magnetic_Columns, i, Magnetic_Slots, a) && ok;
    if (other) ok = Read_Slots(Id_Other, basis ? Basis_Columns : Beta_Columns, i, basis ? Basis_Slots : Beta_Slots, a) && ok;
    if (!ok) {
      kit::Clear_Kit_Error();
      kit::Error_Message("Some Cells are undefined");
      return false;
    }
  }
  return true;
}

}  // namespace

void Dialog_RefPhaAtm2(Pelquin_Type& e, std::int32_t p) {
  ks::Model_Type& model = e.Run->Model;
  const ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
  const bool basis = Basis(d);
  std::vector<Atom_Record_Type> atoms = Phase_Atom_Records(model, p);
  kit::Load_Dialog(Dialog_Magnetic_Atoms);
  kit::Set_Dialog_Title(Dialog_Magnetic_Atoms, "Atoms Information: Phase " + Number_Field(p, 2));
  Set_Atom_Count_Field(Id_Count, model, p);
  const std::int32_t n = static_cast<std::int32_t>(atoms.size());
  kit::Put_Integer(Id_Count, n);
  Size_Grids(n, basis);
  if (n > 0) Layout(d);
  Fill(e, atoms, basis);
  kit::Show_Dialog(Dialog_Magnetic_Atoms, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  std::int32_t rows = n;
  for (bool open = true; open && Next_Message_Of(Dialog_Magnetic_Atoms, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      // The boxes of the atom grid follow its two integer columns.
      if ((m.Value == Id_Atoms && m.Column > 4) || m.Value == Id_Moments || m.Value == Id_Other)
        Grid_Refine_Click(e, m, m.Value, 2, Format);
      if (m.Value == Id_Count) {
        rows = Held_Count(Id_Count, Atom_Limit(model, p), rows);
        Size_Grids(rows, basis);
        if (rows > 0) Layout(d);
      }
      continue;
    }
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    switch (m.Value) {
      case Id_Refine_Positions: Mark_Free_Positions(e, p, Id_Atoms, 5, rows, Format); break;
      case Id_Refine_Biso: Mark_Cells(Id_Atoms, {11}, rows, Status_Refined, Format); break;
      case Id_Fix_All:
        Mark_Cells(Id_Atoms, Atom_Columns, rows, Status_Fixed, Format);
        Mark_Cells(Id_Moments, Magnetic_Columns, rows, Status_Fixed, Format);
        Mark_Cells(Id_Other, basis ? Basis_Columns : Beta_Columns, rows, Status_Fixed, Format);
        break;
      case Id_Help: Show_Help_Page(e, "dialog_refphaatm2.htm"); break;
      case kit::Id_Cancel: open = false; break;
      case kit::Id_Ok: {
        // Atoms the grids do not show keep what the model holds for them.
        std::vector<Atom_Record_Type> edited = Phase_Atom_Records(model, p);
        if (Read_Rows(rows, basis, edited) && Store_Phase_Atom_Records(model, p, edited)) {
          Tie_Site_Positions(model, p);
          open = false;
        }
        break;
      }
      default: break;
    }
  }
  kit::Unload_Dialog(Dialog_Magnetic_Atoms);
}

}  // namespace pelquin
