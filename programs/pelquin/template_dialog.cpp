// template_dialog.cpp
// The template for simple calculations: one pattern of one phase calculated with X-rays,
// neutrons or neutron time of flight, with default instrumental values or those of a
// resolution file, on a structure imported from a CIF, SHELX or keyword file. Two tab pages
// show the structure of phase 1 (cell and group; atoms).
#include <fstream>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/resolution_file.hpp"
#include "kit/program_messages.hpp"
#include "library/text/text_lines.hpp"

namespace pelquin {

namespace {

namespace PS = ks::Phase_Slot;

/// The instrumental profile slots that a resolution file supplies.
constexpr std::array<std::int32_t, 22> Instrumental_Slots = {
    PS::U,      PS::V,      PS::W,     PS::X,      PS::Y,      PS::GauSiz, PS::Alph0, PS::Beta0,
    PS::Alph1,  PS::Beta1,  PS::Strain_Lorentzian, PS::U2, PS::V2, PS::W2, PS::Ur,    PS::Vr,
    PS::Wr,     PS::Etar0,  PS::Alph0t, PS::Beta0t, PS::Alph1t, PS::Beta1t};

constexpr std::int32_t Spinner_Background = 0xFFFF00;

void Enabled(std::int32_t field, bool on) {
  kit::Set_Field_State(field, on ? kit::Field_State::Enabled : kit::Field_State::Disabled);
}

/// The dialog open: its flags while it runs.
struct Template_Run {
  bool Structure = false;
  bool Magnetic = false;
};

/// Page 252 after a change of the magnetic box or of the number of operators.
void Magnetic_Page(const kit::Message_Type& m, Template_Run& t) {
  kit::Select_Dialog(Page_Cell);
  kit::Set_Field_Colour(Id_Operators, -1, Spinner_Background);
  std::int32_t n = 0;
  if (m.Value == Id_Magnetic && m.Value2 == Id_Magnetic) {
    t.Magnetic = kit::Get_Check(Id_Magnetic);
    Enabled(Id_Operators, t.Magnetic);
    if (!t.Magnetic) {
      Enabled(Id_Operator_Grid, false);
    } else if (kit::Get_Integer(Id_Operators, n) && n > 0) {
      Enabled(Id_Operator_Grid, true);
      kit::Set_Grid_Rows(Id_Operator_Grid, n);
    }
  } else if (m.Value2 == Id_Operators) {
    if (!kit::Get_Integer(Id_Operators, n) || n <= 0) {
      Enabled(Id_Operator_Grid, false);
    } else {
      Enabled(Id_Operator_Grid, true);
      kit::Set_Grid_Rows(Id_Operator_Grid, n);
    }
  }
}

/// The name of a resolution file chosen with Browse (the selector opening in `folder`),
/// ".irf" added when it has no extension.
void Browse_Resolution_File(const std::string& folder) {
  kit::File_Request request;
  request.Name = folder;
  request.Mode = kit::File_Mode::Open;
  request.Title = "IRF Files";
  request.Filter = "Name of Intrumental Resolution File|*.irf|";
  const std::vector<std::string> chosen = kit::Ask_File(request);
  std::string name = chosen.empty() ? std::string() : orvl::Trim_Text(chosen.front());
  if (!name.empty() && name.find('.') == std::string::npos) name += ".irf";
  kit::Select_Dialog(Dialog_Template);
  kit::Put_Text(Id_Irf_Name, name);
}

/// The OK steps; false when the dialog stays open.
bool Store_Template(Pelquin_Type& e, const Template_Run& t) {
  if (!t.Structure) {
    // A model of the template's own: the one shown is set aside (Cancel gives it back), and
    // the new one has no name until it is saved under one.
    Set_Model_Aside(e);
    Allocate_Model(*e.Run);
    One_Phase_Model(*e.Run);
    if (orvl::Strip_Text(e.Run->Model.RUN_ITEMS.Title).empty()) e.Run->Model.RUN_ITEMS.Title = "COMM ";
    e.State.Code.clear();
  }
  ks::Run_Type& run = *e.Run;
  // Made from the template, the model has no control file of its own: Save asks for a name.
  e.State.PCR_IS_NEW = true;
  e.State.PCR_OF_MODEL = false;
  e.State.PCR_DISK_STAMP = {};
  e.State.Model_File_Stamp = {};
  ks::Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  d.Items.Ls2 = ks::Cycle_Output::Plot;
  kit::Select_Dialog(Dialog_Template);
  const std::int32_t kind = kit::Get_Radio(Id_Xray);
  if (kind == Id_Neutron) {
    d.Items.Job = ks::Data_Job::Neutron_Calculation;
  } else if (kind == Id_Tof) {
    d.Items.Job = ks::Data_Job::Neutron_Tof_Calculation;
    d.Items.Uni = ks::X_Unit::Time_Of_Flight;
  } else {
    d.Items.Job = ks::Data_Job::X_Ray_Calculation;
  }
  if (kit::Get_Radio(Id_Default_Res) != Id_Default_Res) {
    const std::string name = orvl::Strip_Text(kit::Get_Text(Id_Irf_Name));
    if (name.empty()) {
      kit::Error_Message("Instrumental Resolution File is neccesary...");
      return false;
    }
    std::string message;
    const std::int32_t res = GET_IRESO(name, message);
    if (res < 0) {
      kit::Error_Message(message);
      return false;
    }
    d.Resolution_File = name;
    d.Items.Res = static_cast<ks::Resolution_Kind>(res);
    if (ks::Has_Resolution_File(d.Items.Res)) {
      ks::Clear_Read_State(run.Read);
      ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
      if (run.Read.PCR_Error) {
        kit::Error_Message("The resolution file " + name + " cannot be read: " + orvl::Strip_Text(run.Read.PCR_Error_Text));
        return false;
      }
      for (std::int32_t slot : Instrumental_Slots) run.Model.PHASE_PARAMS(1, slot, 1).Value = 0.0f;
      if (d.Items.Res == ks::Resolution_Kind::Tof_Dtt2) run.Model.Phase_Pattern_Data(1, 1).Items.Npr = ks::Peak_Shape::Back_To_Back;
      if (d.Items.Res == ks::Resolution_Kind::Tof_Crossover) run.Model.Phase_Pattern_Data(1, 1).Items.Npr = ks::Peak_Shape::Back_To_Back_Crossover;
    }
  }
  d.Items.Prf = ks::Profile_File::Standard;
  return true;
}

}  // namespace

std::int32_t GET_IRESO(const std::string& name, std::string& message) {
  orvl::Input_File_Stream in(orvl::Trim_Text(name));
  if (!in) {
    message = orvl::Unread_File_Text(orvl::Trim_Text(name), "The resolution file " + orvl::Trim_Text(name) + " cannot be read");
    return -1;
  }
  std::string line;
  if (!orvl::Get_Text_Line(in, line)) {
    message = "The resolution file " + orvl::Trim_Text(name) + " is empty";
    return -1;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = line.substr(0, 150);
  const auto at = line.find("ireso");
  if (at == std::string::npos) return 0;
  std::string rest = line.substr(at);
  orvl::Cut_First_Word(rest);
  std::vector<float> values;
  std::vector<std::int32_t> ints;
  std::int32_t count = 0;
  orvl::GETNUM(rest, values, ints, count);
  // A kind that begins as a number but is none ("4x", "4.9.") is refused, not taken for none.
  std::int32_t left = 0;
  std::string first;
  orvl::Cut_First_Word(rest, left, first);
  if (const std::string word = orvl::First_Damaged_Value_Word(first, 1); !word.empty()) {
    message = orvl::Not_A_Number_Text("The resolution kind after ireso", word, 1, orvl::Trim_Text(name));
    return -1;
  }
  return count == 1 ? ints[0] : 0;
}

void SHOW_TEMPLATE_STRUCTURE(Pelquin_Type& e) {
  const ks::Run_Type& run = *e.Run;
  kit::Select_Dialog(Page_Cell);
  const auto& cell = run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell;
  for (std::int32_t c = 1; c <= 6; ++c)
    kit::Put_Cell_Real(Id_Cell_Grid, c, 1, cell[static_cast<std::size_t>(c - 1)], c <= 3 ? "F11.6" : "F11.3");
  kit::Put_Text(Id_Space_Group, orvl::Trim_Text(run.Model.Phase_Data_Set(1).Space_Group_Symbol).substr(0, 20));
  Enabled(Id_Operators, false);
  Enabled(Id_Operator_Grid, false);
  kit::Select_Dialog(Page_Atoms);
  const std::int32_t nat = run.Model.NPHASE >= 1 ? run.Model.NATM(1) : 0;
  const std::int32_t rows = std::min(nat, Template_Atom_Rows);
  kit::Set_Grid_Rows(Id_Atom_Grid, std::max(rows, 1));
  for (std::int32_t i = 1; i <= std::max(rows, 1); ++i) {
    kit::Set_Row_Label(Id_Atom_Grid, i, "Atom #" + std::to_string(i));
    if (i > rows) {
      for (std::int32_t c = 1; c <= 7; ++c) kit::Put_Cell_Text(Id_Atom_Grid, c, i, "");
      continue;
    }
    const ks::Atom_Data_Type& a = run.Model.Atom_Data_Set(i);
    kit::Put_Cell_Text(Id_Atom_Grid, 1, i, orvl::Trim_Text(a.Label).substr(0, 6));
    kit::Put_Cell_Text(Id_Atom_Grid, 2, i, orvl::Trim_Text(a.Typ).substr(0, 4));
    const std::int32_t slots[5] = {ks::Atom_Slot::X, ks::Atom_Slot::Y, ks::Atom_Slot::Z, ks::Atom_Slot::Biso,
                                   ks::Atom_Slot::Occ};
    for (std::int32_t c = 0; c < 5; ++c)
      kit::Put_Cell_Real(Id_Atom_Grid, 3 + c, i, run.Model.ATOM_PARAMS(i, slots[c]).Value, "F10.5");
  }
  // A phase of more atoms than the grid shows says so in the last row's label.
  if (nat > Template_Atom_Rows)
    kit::Set_Row_Label(Id_Atom_Grid, rows, "Atom #" + std::to_string(rows) + " of " + std::to_string(nat));
  Enabled(Id_Magnetic_Atom_Grid, false);
  kit::Select_Dialog(Dialog_Template);
}

bool SIMPLE_CALCULATION_TEMPLATE(Pelquin_Type& e, bool imported) {
  kit::Load_Dialog(Dialog_Template);
  kit::Show_Dialog(Dialog_Template, kit::Show_Mode::Semi_Modeless);
  kit::Select_Dialog(Page_Cell);
  kit::Set_Field_Colour(Id_Operators, -1, Spinner_Background);
  Enabled(Id_Operators, false);
  Enabled(Id_Operator_Grid, false);
  kit::Select_Dialog(Dialog_Template);
  kit::Put_Radio(Id_Xray);
  kit::Put_Radio(Id_Default_Res);
  Enabled(Id_Irf_Name, false);
  Enabled(Id_Browse, false);
  Template_Run t;
  if (imported) {
    SHOW_TEMPLATE_STRUCTURE(e);
    t.Structure = true;
  }
  const bool reported = kit::Report_On(kit::Report_Kind::Field_Change);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Message_Type m;
  bool stored = false;
  for (bool open = true; open;) {
    kit::Wait_Message(m);
    const std::int32_t owner = kit::Owner_Dialog(m.Window);
    if (m.Kind == kit::Message_Kind::Close_Request && m.Window == Dialog_Template) break;
    if (m.Kind == kit::Message_Kind::Push_Button && owner == Dialog_Template) {
      switch (m.Value) {
        case kit::Id_Cancel: open = false; break;
        case kit::Id_Ok:
          stored = Store_Template(e, t);
          open = !stored;
          break;
        case Id_Browse: Browse_Resolution_File(Selector_Folder(e)); break;
        case Id_Import_Shelx:
        case Id_Import_Cif:
        case Id_Import_Ascii:
        {
          const Import_Outcome outcome = m.Value == Id_Import_Shelx ? IMPORT_SHELX_FILE(e)
                                         : m.Value == Id_Import_Cif ? IMPORT_CIF_FILE(e)
                                                                    : IMPORT_ASCII_FILE(e);
          // Only a structure read is shown and taken; a file cancelled or refused changes
          // nothing of the template.
          if (outcome == Import_Outcome::Read) {
            SHOW_TEMPLATE_STRUCTURE(e);
            t.Structure = true;
          }
          break;
        }
        case Id_Help: Show_Help_Page(e, "dialog_template.htm"); break;
        default: break;
      }
    } else if (m.Kind == kit::Message_Kind::Field_Changed) {
      if (m.Window == Dialog_Template) {
        const bool defaults = kit::Get_Radio(Id_Default_Res) == Id_Default_Res;
        Enabled(Id_Irf_Name, !defaults);
        Enabled(Id_Browse, !defaults);
      } else if (m.Window == Page_Cell) {
        Magnetic_Page(m, t);
      } else if (m.Window == Page_Atoms) {
        kit::Select_Dialog(Page_Atoms);
        Enabled(Id_Magnetic_Atom_Grid, t.Magnetic);
      }
    }
    if (open && kit::Dialog_Loaded(Dialog_Template)) kit::Select_Dialog(Dialog_Template);
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, reported);
  kit::Unload_Dialog(Dialog_Template);
  return stored;
}

}  // namespace pelquin
