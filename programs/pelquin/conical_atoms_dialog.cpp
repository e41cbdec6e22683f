// conical_atoms_dialog.cpp
// The atoms of a conical magnetic structure (|Jbt| = 5): label, species, position, B and
// occupancy in one grid, and in the other the five parameters of each atom's cone: the
// magnitude of its moment, Beta, its phase and the Phi and Theta of the cone's axis.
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
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace AS = ks::Atom_Slot;

using namespace conical_atoms_fields;
constexpr const char* Format = "(f10.5)";
const std::vector<std::int32_t> Atom_Columns = Odd_Columns(3, 11);
const std::vector<std::int32_t> Atom_Slots = Slot_Range(AS::X, 5);
const std::vector<std::int32_t> Cone_Columns = Odd_Columns(1, 9);
const std::vector<std::int32_t> Cone_Slots = Slot_Range(AS::Moment_1, 5);

void Size_Grids(std::int32_t n) {
  for (std::int32_t g : {Id_Atoms, Id_Cone}) {
    Set_Enabled(g, n > 0);
    if (n <= 0) continue;
    kit::Set_Grid_Rows(g, n);
    Label_Atom_Rows(g, n);
  }
}

/// A new atom of the phase: a magnetic atom of the first rotation set, on the first
/// propagation vector when the phase has one.
Atom_Record_Type New_Atom(const ks::Phase_Data_Type& d) {
  Atom_Record_Type a;
  a.Data.Items.N_t = 1;
  a.Data.Items.Mag = 1;
  a.Data.Items.Vek = std::min(d.Items.Nvk, 1);
  a.Slot(AS::Occ).Value = 1.0f;
  return a;
}

bool Read_Rows(std::int32_t n, const ks::Phase_Data_Type& d, std::vector<Atom_Record_Type>& atoms) {
  bool ok = true;
  atoms.resize(static_cast<std::size_t>(n), New_Atom(d));
  for (std::int32_t i = 1; i <= n; ++i) {
    Atom_Record_Type& a = atoms[static_cast<std::size_t>(i - 1)];
    ok = Read_Text_Cell(Id_Atoms, 1, i, 6, a.Data.Label) && ok;
    ok = Read_Text_Cell(Id_Atoms, 2, i, 4, a.Data.Typ) && ok;
    ok = Read_Slots(Id_Atoms, Atom_Columns, i, Atom_Slots, a) && ok;
    ok = Read_Slots(Id_Cone, Cone_Columns, i, Cone_Slots, a) && ok;
  }
  kit::Clear_Kit_Error();
  if (!ok) kit::Error_Message("Some Cells are undefined");
  return ok;
}

}  // namespace

void Dialog_RefPhaAtm4(Pelquin_Type& e, std::int32_t p) {
  ks::Model_Type& model = e.Run->Model;
  const std::vector<Atom_Record_Type> atoms = Phase_Atom_Records(model, p);
  const std::int32_t n = static_cast<std::int32_t>(atoms.size());
  kit::Load_Dialog(Dialog_Conical_Atoms);
  kit::Set_Dialog_Title(Dialog_Conical_Atoms, "Atoms Information: Phase " + Number_Field(p, 4));
  Set_Atom_Count_Field(Id_Count, model, p);
  kit::Put_Integer(Id_Count, n);
  Size_Grids(n);
  for (std::int32_t i = 1; i <= n; ++i) {
    const Atom_Record_Type& a = atoms[static_cast<std::size_t>(i - 1)];
    kit::Put_Cell_Text(Id_Atoms, 1, i, a.Data.Label);
    kit::Put_Cell_Text(Id_Atoms, 2, i, a.Data.Typ);
    Put_Slots(e, Id_Atoms, Atom_Columns, i, Atom_Slots, a);
    Put_Slots(e, Id_Cone, Cone_Columns, i, Cone_Slots, a);
  }
  kit::Show_Dialog(Dialog_Conical_Atoms, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  std::int32_t rows = n;
  for (bool open = true; open && Next_Message_Of(Dialog_Conical_Atoms, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      if (m.Value == Id_Atoms || m.Value == Id_Cone) Grid_Refine_Click(e, m, m.Value, 2, Format);
      if (m.Value == Id_Count) Size_Grids(rows = Held_Count(Id_Count, Atom_Limit(model, p), rows));
      continue;
    }
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    switch (m.Value) {
      case Id_Refine_Positions: Mark_Free_Positions(e, p, Id_Atoms, 3, rows, Format); break;
      case Id_Refine_Biso: Mark_Cells(Id_Atoms, {9}, rows, Status_Refined, Format); break;
      case Id_Fix_All:
        Mark_Cells(Id_Atoms, Atom_Columns, rows, Status_Fixed, Format);
        Mark_Cells(Id_Cone, Cone_Columns, rows, Status_Fixed, Format);
        break;
      case Id_Help: Show_Help_Page(e, "dialog_refphaatm4.htm"); break;
      case kit::Id_Cancel: open = false; break;
      case kit::Id_Ok: {
        // Nothing is stored while a cell cannot be read: the dialog stays open to mend it.
        std::vector<Atom_Record_Type> edited = Phase_Atom_Records(model, p);
        if (Read_Rows(rows, model.Phase_Data_Set(p), edited) && Store_Phase_Atom_Records(model, p, edited)) {
          Tie_Site_Positions(model, p);
          open = false;
        }
        break;
      }
      default: break;
    }
  }
  kit::Unload_Dialog(Dialog_Conical_Atoms);
}

}  // namespace pelquin
