// rigid_atoms_dialog.cpp
// The atoms of a rigid-body phase (|Jbt| = 4) as free atoms and rigid blocks. The blocks are
// carried by the labels alone: an atom numbered 1 after its name ("C1") opens a block named
// by the part before the number, atoms numbered 2 or more belong to the block opened last,
// and atoms without a number are free. A block row holds the origin and orientation its
// atoms share; each atom of a block has a row of internal coordinates. OK rebuilds the
// phase: the free atoms first, then the blocks with their atoms relabelled name + 1, 2, ...
// The dialog shows the angles in the unit of the control file (degrees when the atom's DEG
// says so) and hands them back to the model in its own.
#include <algorithm>
#include <optional>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/phase_atoms.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/rigid_bodies/molecule_records.hpp"
#include "refinement/rigid_bodies/rigid_body_angles.hpp"

namespace pelquin {

namespace {

namespace AS = ks::Atom_Slot;

using namespace rigid_atoms_fields;
constexpr const char* Format = "(f10.5)";
constexpr std::int32_t Plain_Columns = 11, Z_Matrix_Columns = 10;

const std::vector<std::int32_t> Free_Columns = Odd_Columns(3, 11);
const std::vector<std::int32_t> Free_Slots = Slot_Range(AS::X, 5);
/// Block rows: X0, Y0, Z0, THETA, PHI, CHI.
const std::vector<std::int32_t> Block_Columns = Odd_Columns(3, 13);
const std::vector<std::int32_t> Block_Slots = {AS::Rgb_Origin, AS::Rgb_Origin + 1, AS::Rgb_Origin + 2,
                                               AS::Theta_RGB,  AS::Phi_RGB,        AS::Chi_RGB};
/// Internal coordinates: dist, bond angle, torsion angle, then B and Occ.
const std::vector<std::int32_t> Internal_Columns = {2, 4, 6};
const std::vector<std::int32_t> Internal_Slots = Slot_Range(AS::Rgb_Internal, 3);
const std::vector<std::int32_t> Thermal_Columns = {8, 10};
const std::vector<std::int32_t> Thermal_Slots = {AS::Biso, AS::Occ};

enum class Role { Free, First, Member, Unreadable };

/// The role of a label in the blocks of its phase and the name of the block it opens. The
/// rules are those of the control-file reader, so that what the dialog writes reads back.
Role Role_Of(const std::string& label, std::string& name) {
  const std::string l = orvl::Trim_Text(label);
  if (ks::Label_Without_Digits(l)) return Role::Free;
  const std::optional<ks::Label_Split_Type> split = ks::Split_Atom_Label(l);
  if (!split) return Role::Unreadable;
  const std::size_t digit = l.find_first_of("0123456789");
  name = l.substr(0, digit);
  return split->Number == 1 ? Role::First : Role::Member;
}

/// The dialog's state: the atoms the rows of each grid came from (in the units of the
/// control file), so that what the grids do not show stays with its atom.
struct Rigid_Run {
  std::int32_t Phase = 0;
  std::vector<Atom_Record_Type> Free, Blocks, Members;
  bool Z_Matrix = false;
};

/// The values of the atom's angles as the control file gives them.
void To_File_Units(const ks::Model_Type& model, std::int32_t atom, Atom_Record_Type& a) {
  for (std::int32_t slot : ks::Rigid_Atom_Degree_Slots(model, atom))
    a.Slot(slot).Value = ks::Rigid_Body_Angle_In_Degrees(a.Slot(slot).Value);
}

/// Rows of the internal-coordinate grid for the counts of the block rows: as many as their
/// total, each labelled "#" and its block's number.
void Size_Internal(const std::vector<std::int32_t>& counts) {
  std::int32_t total = 0;
  for (std::int32_t c : counts) total += std::max(c, 0);
  Set_Enabled(Id_Internal, total > 0);
  if (total <= 0) return;
  kit::Set_Grid_Rows(Id_Internal, total);
  std::int32_t r = 0;
  for (std::size_t b = 0; b < counts.size(); ++b)
    for (std::int32_t k = 0; k < counts[b]; ++k) kit::Set_Row_Label(Id_Internal, ++r, "#" + std::to_string(b + 1));
}

/// The counts of the block rows 1..spin 1409 as the cells stand (0 where unreadable).
std::vector<std::int32_t> Block_Counts() {
  std::int32_t b = 0;
  if (!kit::Get_Integer(Id_Block_Count, b)) b = 0;
  std::vector<std::int32_t> counts(static_cast<std::size_t>(std::clamp(b, 0, kit::Grid_Rows(Id_Blocks))), 0);
  for (std::size_t k = 0; k < counts.size(); ++k)
    if (!Read_Integer_Cell(Id_Blocks, 2, static_cast<std::int32_t>(k + 1), counts[k]) || counts[k] < 0) counts[k] = 0;
  kit::Clear_Kit_Error();
  return counts;
}

void Label_Blocks(std::int32_t n) {
  for (std::int32_t b = 1; b <= n; ++b) kit::Set_Row_Label(Id_Blocks, b, "#" + std::to_string(b));
}

void Put_Thermal(const Pelquin_Type& e, const Rigid_Run& run) {
  const std::int32_t rows = std::min<std::int32_t>(kit::Grid_Rows(Id_Internal), static_cast<std::int32_t>(run.Members.size()));
  for (std::int32_t r = 1; r <= rows; ++r)
    Put_Slots(e, Id_Internal, Thermal_Columns, r, Thermal_Slots, run.Members[static_cast<std::size_t>(r - 1)]);
}

/// The columns of the internal-coordinate grid: eleven plain ones, or the first seven and
/// the three integers N1, N2, N3 of the Z-matrix form.
void Layout_Internal(const Pelquin_Type& e, Rigid_Run& run, bool z_matrix) {
  const std::int32_t columns = z_matrix ? Z_Matrix_Columns : Plain_Columns;
  if (kit::Grid_Columns(Id_Internal) == columns && run.Z_Matrix == z_matrix) return;
  run.Z_Matrix = z_matrix;
  kit::Set_Grid_Columns(Id_Internal, columns);
  static constexpr const char* plain[] = {"R", "Theta", "Phi", "B", "Occ"};
  for (std::int32_t c = 2; c <= columns; ++c) {
    const bool integer = z_matrix && c >= 8;
    kit::Set_Column_Kind(Id_Internal, c, integer ? kit::Cell_Kind::Integer
                                                 : c % 2 == 0 ? kit::Cell_Kind::Real : kit::Cell_Kind::Check);
    kit::Set_Column_Label(Id_Internal, c, c % 2 == 0 && !integer ? plain[c / 2 - 1] : "");
  }
  if (z_matrix) {
    static constexpr std::pair<std::int32_t, const char*> headers[] = {{2, "Distance"}, {4, "Angle"}, {6, "Torsion"},
                                                                       {8, "N1"},       {9, "N2"},    {10, "N3"}};
    for (const auto& [c, h] : headers) kit::Set_Column_Label(Id_Internal, c, h);
  } else {
    // Back from the Z-matrix form: B and Occ as the atoms hold them.
    Put_Thermal(e, run);
  }
}

bool Load(Pelquin_Type& e, Rigid_Run& run) {
  const ks::Model_Type& model = e.Run->Model;
  const std::int32_t p = run.Phase, first = First_Atom(model, p);
  std::vector<Atom_Record_Type> atoms = Phase_Atom_Records(model, p);
  if (atoms.empty()) {
    for (std::int32_t f : {Id_Free, Id_Blocks, Id_Internal, Id_Z_Matrix}) Set_Enabled(f, false);
    return true;
  }
  std::vector<std::string> names;
  std::vector<std::int32_t> counts;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    Atom_Record_Type& a = atoms[i];
    To_File_Units(model, first + static_cast<std::int32_t>(i), a);
    std::string name;
    const std::string row = " (atom " + std::to_string(i + 1) + " of the phase)";
    switch (Role_Of(a.Data.Label, name)) {
      case Role::Unreadable:
        kit::Error_Message("The label " + orvl::Trim_Text(a.Data.Label) + row +
                          " gives no number of a rigid-block atom after its name");
        return false;
      case Role::Free: run.Free.push_back(a); break;
      case Role::First:
        names.push_back(name);
        counts.push_back(1);
        run.Blocks.push_back(a);
        run.Members.push_back(a);
        break;
      case Role::Member:
        if (counts.empty()) {
          kit::Error_Message("The atom " + orvl::Trim_Text(a.Data.Label) + row +
                            " is numbered in a rigid block before the block's atom 1");
          return false;
        }
        // The reader gives the atoms of a block the internal-coordinate kind and angle unit
        // of its first atom.
        ++counts.back();
        run.Members.push_back(a);
        break;
    }
  }
  const std::int32_t f = static_cast<std::int32_t>(run.Free.size()), b = static_cast<std::int32_t>(names.size());
  kit::Put_Integer(Id_Free_Count, f);
  Set_Enabled(Id_Free, f > 0);
  if (f > 0) {
    kit::Set_Grid_Rows(Id_Free, f);
    Label_Atom_Rows(Id_Free, f);
    for (std::int32_t i = 1; i <= f; ++i) {
      const Atom_Record_Type& a = run.Free[static_cast<std::size_t>(i - 1)];
      kit::Put_Cell_Text(Id_Free, 1, i, orvl::Trim_Text(a.Data.Label));
      kit::Put_Cell_Text(Id_Free, 2, i, orvl::Trim_Text(a.Data.Typ));
      Put_Slots(e, Id_Free, Free_Columns, i, Free_Slots, a);
    }
  }
  kit::Put_Integer(Id_Block_Count, b);
  if (b == 0) {
    for (std::int32_t fld : {Id_Block_Count, Id_Blocks, Id_Z_Matrix, Id_Internal}) Set_Enabled(fld, false);
    return true;
  }
  kit::Set_Grid_Rows(Id_Blocks, b);
  Label_Blocks(b);
  for (std::int32_t k = 1; k <= b; ++k) {
    kit::Put_Cell_Text(Id_Blocks, 1, k, names[static_cast<std::size_t>(k - 1)]);
    kit::Put_Cell_Integer(Id_Blocks, 2, k, counts[static_cast<std::size_t>(k - 1)]);
    Put_Slots(e, Id_Blocks, Block_Columns, k, Block_Slots, run.Blocks[static_cast<std::size_t>(k - 1)]);
  }
  Size_Internal(counts);
  for (std::int32_t r = 1; r <= static_cast<std::int32_t>(run.Members.size()); ++r) {
    const Atom_Record_Type& a = run.Members[static_cast<std::size_t>(r - 1)];
    kit::Put_Cell_Text(Id_Internal, 1, r, orvl::Trim_Text(a.Data.Typ));
    Put_Slots(e, Id_Internal, Internal_Columns, r, Internal_Slots, a);
    Put_Slots(e, Id_Internal, Thermal_Columns, r, Thermal_Slots, a);
  }
  return true;
}

/// A new atom: a free one, or one of a block whose angles are given in degrees.
Atom_Record_Type New_Atom(bool in_block) {
  Atom_Record_Type a;
  a.Slot(AS::Occ).Value = 1.0f;
  if (in_block) a.Data.Items.Vek = 1;
  return a;
}

/// The free atoms and the blocks as the grids give them; false with the message of the area
/// that cannot be read, or of the row whose label or name the blocks cannot carry.
bool Read_Atoms(const Rigid_Run& run, std::vector<Atom_Record_Type>& atoms) {
  atoms.clear();
  std::int32_t f = 0, b = 0;
  if (!kit::Get_Integer(Id_Free_Count, f)) f = 0;
  if (kit::Get_Field_State(Id_Free) != kit::Field_State::Enabled) f = 0;
  for (std::int32_t i = 1; i <= f; ++i) {
    Atom_Record_Type a = i <= static_cast<std::int32_t>(run.Free.size()) ? run.Free[static_cast<std::size_t>(i - 1)]
                                                                          : New_Atom(false);
    bool ok = Read_Text_Cell(Id_Free, 1, i, 6, a.Data.Label);
    ok = Read_Text_Cell(Id_Free, 2, i, 4, a.Data.Typ) && ok;
    ok = Read_Slots(Id_Free, Free_Columns, i, Free_Slots, a) && ok;
    kit::Clear_Kit_Error();
    if (!ok) {
      kit::Error_Message("Some Cells are undefined in free atoms area");
      return false;
    }
    std::string name;
    if (Role_Of(a.Data.Label, name) != Role::Free) {
      kit::Error_Message("The free atom of row " + std::to_string(i) + " has the label " + a.Data.Label +
                        ", which numbers it as an atom of a rigid block");
      return false;
    }
    atoms.push_back(a);
  }
  if (!kit::Get_Integer(Id_Block_Count, b) || kit::Get_Field_State(Id_Blocks) != kit::Field_State::Enabled) b = 0;
  std::int32_t r = 0;
  for (std::int32_t k = 1; k <= b; ++k) {
    Atom_Record_Type block = k <= static_cast<std::int32_t>(run.Blocks.size())
                                 ? run.Blocks[static_cast<std::size_t>(k - 1)]
                                 : New_Atom(true);
    std::string name;
    std::int32_t n = 0;
    bool ok = Read_Text_Cell(Id_Blocks, 1, k, 3, name);
    ok = Read_Integer_Cell(Id_Blocks, 2, k, n) && n >= 0 && ok;
    ok = Read_Slots(Id_Blocks, Block_Columns, k, Block_Slots, block) && ok;
    // A name with a digit would number its atoms otherwise when read back.
    if (ok && name.find_first_of("0123456789") != std::string::npos) {
      kit::Error_Message("The rigid block of row " + std::to_string(k) + " has the name " + name +
                        ": a block's name must hold no digit");
      return false;
    }
    for (std::int32_t j = 1; ok && j <= n; ++j) {
      ++r;
      Atom_Record_Type a = r <= static_cast<std::int32_t>(run.Members.size()) ? run.Members[static_cast<std::size_t>(r - 1)]
                                                                              : block;
      a.Data.Label = name + std::to_string(j);
      ok = Read_Text_Cell(Id_Internal, 1, r, 4, a.Data.Typ) && ok;
      ok = Read_Slots(Id_Internal, Internal_Columns, r, Internal_Slots, a) && ok;
      // The Z-matrix form shows no B and Occ: the atom keeps its own.
      if (!run.Z_Matrix) ok = Read_Slots(Id_Internal, Thermal_Columns, r, Thermal_Slots, a) && ok;
      // The control file carries the origin and orientation on the block's first atom only.
      if (j == 1)
        for (std::int32_t slot : Block_Slots) a.Slot(slot) = block.Slot(slot);
      // Kind of internal coordinates and unit of the angles are the block's.
      a.Data.Items.Mag = block.Data.Items.Mag;
      a.Data.Items.Vek = block.Data.Items.Vek;
      atoms.push_back(a);
    }
    kit::Clear_Kit_Error();
    if (!ok) {
      kit::Error_Message("Some Cells are undefined in ridig blocks area");
      return false;
    }
  }
  return true;
}

/// Stores the atoms and turns the angles back into the model's unit.
bool Store_Atoms(ks::Model_Type& model, std::int32_t p, const std::vector<Atom_Record_Type>& atoms) {
  if (!Store_Phase_Atom_Records(model, p, atoms)) return false;
  const std::int32_t first = First_Atom(model, p);
  for (std::int32_t i = 0; i < model.NATM(p); ++i)
    for (std::int32_t slot : ks::Rigid_Atom_Degree_Slots(model, first + i)) {
      float& v = model.ATOM_PARAMS(first + i, slot).Value;
      v = ks::Rigid_Body_Angle_In_Radians(v);
    }
  return true;
}

void Blocks_Changed(Rigid_Run&) {
  std::int32_t b = 0;
  if (!kit::Get_Integer(Id_Block_Count, b) || b <= 0) {
    Set_Enabled(Id_Blocks, false);
    Set_Enabled(Id_Internal, false);
    return;
  }
  Set_Enabled(Id_Blocks, true);
  kit::Set_Grid_Rows(Id_Blocks, b);
  Label_Blocks(b);
  Size_Internal(Block_Counts());
}

}  // namespace

void Dialog_RefPhaAtm3(Pelquin_Type& e, std::int32_t p) {
  ks::Model_Type& model = e.Run->Model;
  Rigid_Run run;
  run.Phase = p;
  kit::Load_Dialog(Dialog_Rigid_Atoms);
  kit::Set_Dialog_Title(Dialog_Rigid_Atoms, "Atoms Information: Phase " + Number_Field(p, 2));
  Set_Atom_Count_Field(Id_Free_Count, model, p);
  Set_Atom_Count_Field(Id_Block_Count, model, p);
  if (!Load(e, run)) {
    kit::Unload_Dialog(Dialog_Rigid_Atoms);
    return;
  }
  kit::Show_Dialog(Dialog_Rigid_Atoms, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Rigid_Atoms, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      if (m.Value == Id_Free && m.Column > 3) Grid_Refine_Click(e, m, Id_Free, 2, Format);
      if (m.Value == Id_Blocks && m.Column > 3) Grid_Refine_Click(e, m, Id_Blocks, 2, Format);
      if (m.Value == Id_Internal && m.Column > 2 && m.Column <= 7 + (run.Z_Matrix ? 0 : 4))
        Grid_Refine_Click(e, m, Id_Internal, 2, Format);
      if (m.Value == Id_Blocks && m.Column == 2) Size_Internal(Block_Counts());
      if (m.Value == Id_Free_Count) {
        const std::int32_t shown = kit::Get_Field_State(Id_Free) == kit::Field_State::Enabled ? kit::Grid_Rows(Id_Free) : 0;
        const std::int32_t n = Held_Count(Id_Free_Count, Atom_Limit(model, p), shown);
        Set_Enabled(Id_Free, n > 0);
        if (n > 0) {
          kit::Set_Grid_Rows(Id_Free, n);
          Label_Atom_Rows(Id_Free, n);
        }
      }
      if (m.Value == Id_Block_Count) {
        Held_Count(Id_Block_Count, Atom_Limit(model, p),
                   kit::Get_Field_State(Id_Blocks) == kit::Field_State::Enabled ? kit::Grid_Rows(Id_Blocks) : 0);
        Blocks_Changed(run);
      }
      if (m.Value == Id_Z_Matrix) {
        Size_Internal(Block_Counts());
        if (kit::Get_Field_State(Id_Internal) == kit::Field_State::Enabled)
          Layout_Internal(e, run, kit::Get_Check(Id_Z_Matrix));
      }
      continue;
    }
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    std::int32_t free_rows = 0, blocks = 0;
    if (!kit::Get_Integer(Id_Free_Count, free_rows)) free_rows = 0;
    if (!kit::Get_Integer(Id_Block_Count, blocks)) blocks = 0;
    const std::int32_t internal = kit::Grid_Rows(Id_Internal);
    switch (m.Value) {
      case Id_Refine_Positions:
        Mark_Cells(Id_Free, {3, 5, 7}, free_rows, Status_Refined, Format);
        Mark_Cells(Id_Blocks, Block_Columns, blocks, Status_Refined, Format);
        Mark_Cells(Id_Internal, Internal_Columns, internal, Status_Refined, Format);
        break;
      case Id_Refine_Biso:
        Mark_Cells(Id_Free, {9}, free_rows, Status_Refined, Format);
        if (!run.Z_Matrix) Mark_Cells(Id_Internal, {8}, internal, Status_Refined, Format);
        break;
      case Id_Fix_All:
        Mark_Cells(Id_Free, Free_Columns, free_rows, Status_Fixed, Format);
        Mark_Cells(Id_Blocks, Block_Columns, blocks, Status_Fixed, Format);
        Mark_Cells(Id_Internal, run.Z_Matrix ? Internal_Columns : std::vector<std::int32_t>{2, 4, 6, 8, 10}, internal,
                   Status_Fixed, Format);
        break;
      case Id_Help: Show_Help_Page(e, "dialog_refphaatm3.htm"); break;
      case kit::Id_Cancel: open = false; break;
      case kit::Id_Ok: {
        std::vector<Atom_Record_Type> atoms;
        if (Read_Atoms(run, atoms) && Store_Atoms(model, p, atoms)) open = false;
        break;
      }
      default: break;
    }
  }
  kit::Unload_Dialog(Dialog_Rigid_Atoms);
}

}  // namespace pelquin
