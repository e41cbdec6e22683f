// window.cpp
// The window of the powder-pattern calculator: dialog 102 read into the state and filled
// from it, the New command and the reactions to field changes, the menu commands, the
// start of the plotting program and the message loop.
#include <cmath>
#include <filesystem>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/path_names.hpp"
#include "programs/pardune/pardune.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"

namespace pd {

namespace {

namespace fs = std::filesystem;

constexpr std::array<int32_t, 5> State_Commands = {Cmd_Close, Cmd_Save, Cmd_Save_As, Cmd_Print, Cmd_Calculate};
constexpr std::array<int32_t, 18> Editable_Fields = {
    Id_Title, Id_Group, Id_Cell,    Id_Supercell_On, Id_Atom_Count, Id_Lambda, Id_Xrays, Id_Neutrons,
    Id_Fwhm,  Id_Range, Id_Background, Id_Ls,        Id_Gs,         Id_Work_Dir, Id_Browse, Id_Pattern_File,
    Id_Save_Atoms, Id_Save_Reflections};
constexpr int32_t Atom_Columns = 7;
/// The cell state that shows a row of the atom grid as unused.
constexpr kit::Field_State Unused_Cell = kit::Field_State::Read_Only;

void Set_Supercell_Fields(bool on) {
  const kit::Field_State s = on ? kit::Field_State::Enabled : kit::Field_State::Disabled;
  kit::Set_Field_State(Id_Distortion, s);
  kit::Set_Field_State(Id_Supercell, s);
  kit::Set_Field_State(Id_Save_Atoms, s);
}

/// Refusal of a group of fields: the box, Status 1; false.
bool Refuse(Pardune_Type& p, const std::string& text) {
  kit::Error_Message(text);
  p.Status = Status_Failed;
  return false;
}

bool Cell_Real(int32_t grid, int32_t column, float& value) {
  double v = 0.0;
  if (!kit::Get_Cell_Real(grid, column, 1, v) || !std::isfinite(v)) return false;
  value = static_cast<float>(v);
  return true;
}

bool Read_Fields(Pardune_Type& p) {
  Pattern_Conditions_Type& c = p.Conditions;
  kit::Clear_Kit_Error();
  c.Title = orvl::Trim_Text(orvl::Pad_Text(kit::Get_Text(Id_Title), Title_Length));
  const std::string symbol = orvl::Trim_Text(orvl::Adjust_Left(orvl::Pad_Text(kit::Get_Text(Id_Group), 40)));
  orvl::Set_SpaceGroup(symbol, p.SpG);
  if (orvl::Symmetry_Error() || symbol.empty())
    return Refuse(p,
                  "The space group \"" + symbol + "\" is not known: " + orvl::Trim_Text(orvl::Symmetry_Error_Text()));
  orvl::Cell_Vector len{}, ang{};
  for (int32_t i = 0; i < 3; ++i)
    if (!Cell_Real(Id_Cell, i + 1, len[static_cast<std::size_t>(i)]) ||
        !Cell_Real(Id_Cell, i + 4, ang[static_cast<std::size_t>(i)]) || len[static_cast<std::size_t>(i)] <= 0.0f)
      return Refuse(p, "Problems reading cell parameters!");
  orvl::Set_Cell_Metrics(len, ang, p.Cell);
  if (orvl::Cell_Error()) return Refuse(p, "Problems reading cell parameters!");
  p.Supercell_On = kit::Get_Check(Id_Supercell_On);
  if (p.Supercell_On) {
    if (!kit::Get_Real(Id_Distortion, p.Random_Distortion) || !std::isfinite(p.Random_Distortion) ||
        p.Random_Distortion < 0.0f)
      return Refuse(p, "Problem reading Random distortion parameter!");
    for (int32_t i = 0; i < 3; ++i) {
      int64_t n = 0;
      if (!kit::Get_Cell_Integer(Id_Supercell, i + 1, 1, n) || n < 1 || n > 200)
        return Refuse(p, "Problem reading the Morsavel dimensions!");
      p.Supercell[static_cast<std::size_t>(i)] = static_cast<int32_t>(n);
    }
  }
  int32_t n = 0;
  if (!kit::Get_Integer(Id_Atom_Count, n) || n <= 0) return Refuse(p, "No atoms was defined!");
  orvl::Allocate_Atom_List(n, p.Atoms);
  for (int32_t r = 1; r <= n; ++r) {
    orvl::Atom_Site_Type& a = p.Atoms.Atoms[static_cast<std::size_t>(r - 1)];
    a.Label = orvl::Trim_Text(orvl::Adjust_Left(kit::Get_Cell_Text(Id_Atom_Grid, 1, r))).substr(0, 20);
    a.Chem_Symbol = orvl::Trim_Text(orvl::Adjust_Left(kit::Get_Cell_Text(Id_Atom_Grid, 2, r))).substr(0, 2);
    a.Scat_Symbol = a.Chem_Symbol;
    std::array<double, 5> v{};
    bool ok = !a.Chem_Symbol.empty();
    for (int32_t k = 0; k < 5 && ok; ++k)
      ok = kit::Get_Cell_Real(Id_Atom_Grid, k + 3, r, v[static_cast<std::size_t>(k)]) &&
           std::isfinite(v[static_cast<std::size_t>(k)]);
    if (!ok) return Refuse(p, "Problem reading atoms parameters!");
    a.Pos = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    a.Biso = static_cast<float>(v[3]);
    a.Occ = static_cast<float>(v[4]);
  }
  if (!kit::Get_Real(Id_Lambda, c.Lambda)) return Refuse(p, "Problem reading wavelength value!");
  c.Job = kit::Get_Radio(Id_Xrays) == Id_Neutrons ? Job_Kind::Neutrons : Job_Kind::Xrays;
  if (!Cell_Real(Id_Fwhm, 1, c.U) || !Cell_Real(Id_Fwhm, 2, c.V) || !Cell_Real(Id_Fwhm, 3, c.W) ||
      !Cell_Real(Id_Fwhm, 4, c.X))
    return Refuse(p, "Problem reading UVW, X parameters!");
  if (!Cell_Real(Id_Range, 1, c.Thmin) || !Cell_Real(Id_Range, 2, c.Step) || !Cell_Real(Id_Range, 3, c.Thmax))
    return Refuse(p, "Problem reading Thmin, Step, Thmax parameters!");
  if (!kit::Get_Real(Id_Background, p.Background)) return Refuse(p, "Problem reading Background level!");
  if (!kit::Get_Real(Id_Ls, c.Ls) || !kit::Get_Real(Id_Gs, c.Gs))
    return Refuse(p, "Problem reading Lorentzian/Gaussian size parameter!");
  // Zero or negative widths, steps and wavelengths cannot be calculated: refused here,
  // naming the field, before anything is written.
  if (const std::string refused = Check_Conditions(c); !refused.empty()) return Refuse(p, refused);
  p.Sintl_Max = Sintl_Of(c.Thmax, c.Lambda);
  p.Work_Dir = orvl::Trim_Text(orvl::Adjust_Left(kit::Get_Text(Id_Work_Dir)));
  if (std::string reason; !p.Work_Dir.empty() && !kit::Change_Folder(p.Work_Dir, reason))
    return Refuse(p, "The work directory " + p.Work_Dir + " cannot be entered (" + reason + ")");
  p.Pattern_File = Pattern_File_Name(kit::Get_Text(Id_Pattern_File), orvl::Split_Path(p.Base_Name).name);
  if (p.Supercell_On) p.Save_Atoms = kit::Get_Check(Id_Save_Atoms);
  p.Save_Reflections = kit::Get_Check(Id_Save_Reflections);
  return true;
}

void Put_Row_State(int32_t row, kit::Field_State state) {
  for (int32_t col = 1; col <= Atom_Columns; ++col) kit::Set_Cell_State(Id_Atom_Grid, col, row, state);
}

/// Save: the dialog read and written to its input file; true when it was written.
bool Save_Command(Pardune_Type& p) {
  Read_Input_Dialog(p);
  if (p.Status != Status_Ready || !Write_Input_File(p)) return false;
  Note_Input_Saved(p);
  return true;
}

/// Whether the dialog may be dropped (Exit, the window's close, New, Open, Template): after
/// the question of a dialog with edits not saved, Yes saves them (false when that did not
/// happen), No drops them, Cancel keeps them.
bool May_Drop_Input(Pardune_Type& p) {
  const bool drop = kit::May_Close_Over_Edits(Unsaved_Edits(p), [&p] { return Save_Command(p); });
  // A save refused by a check of the dialog leaves its status: the window goes on.
  p.Status = Status_Ready;
  return drop;
}

/// Reads `name` (a .qkd or .cif file, or a name without its extension) into the dialog. A
/// file refused leaves the window with the input it showed, its names and its folder, so
/// that no later Save writes that input beside the refused file.
void Open_Input(Pardune_Type& p, const std::string& name) {
  // A name that gives no file is said as it was given, with its folder; a name without its
  // extension is one of a .cif or .qkd file, looked for by the reading.
  const std::string refused = orvl::Path_Extension(name).empty() ? orvl::Input_File_Refusal(name, "")
                                                                 : orvl::Input_File_Refusal(name);
  if (!refused.empty()) {
    kit::Error_Message(refused);
    p.Status = Status_Failed;
    return;
  }
  const Pardune_Type before = p;
  std::error_code ec;
  const fs::path absolute = fs::absolute(name, ec);
  p.Input_File = ec ? name : absolute.lexically_normal().string();
  const orvl::Path_Parts parts = orvl::Split_Path(p.Input_File);
  p.Base_Name = Base_Of(p.Input_File);
  Read_Input_File(p);
  if (p.Status != Status_Ready) {
    p = before;
    p.Status = Status_Failed;
    return;
  }
  // The file's folder becomes the working folder, where the pattern and the listing go.
  if (!parts.folder.empty()) kit::Change_Folder(parts.folder);
  Fill_Input_Dialog(p);
  Note_Input_Saved(p);
}

void Open_Command(Pardune_Type& p) {
  if (!May_Drop_Input(p)) return;
  // The selector starts in the current folder; its filter shows the .qkd and .cif files.
  const std::string start = kit::Current_Folder();
  const std::vector<std::string> chosen =
      kit::Ask_File({kit::File_Mode::Open, "Powder Pattern Calculation", "Powder Pattern Calculation File|*.qkd;*.cif|",
                     start, false});
  // A cancelled selection leaves the window as it was.
  if (chosen.empty()) return;
  Open_Input(p, chosen.front());
}

void Template_Command(Pardune_Type& p) {
  if (!May_Drop_Input(p)) return;
  const std::string before = p.Input_File;
  Write_Template_File(p);
  if (p.Status != Status_Ready || p.Input_File == before) return;
  Read_Input_File(p);
  Fill_Input_Dialog(p);
  Note_Input_Saved(p);
}

void Save_As_Command(Pardune_Type& p) {
  Read_Input_Dialog(p);
  if (p.Status != Status_Ready) return;
  // Cancelled or refused: the names stay as they were.
  if (Write_Input_File(p, true)) Note_Input_Saved(p);
}

/// Close: the dialog emptied and greyed, after the question of a dialog with edits not saved
/// (as Exit asks); nothing is written unless the user says Yes.
void Close_Command(Pardune_Type& p) {
  if (!May_Drop_Input(p)) return;
  New_Input(p);
  Set_Input_State(false);
  Note_Input_Saved(p);
}

void Calculate_Command(Pardune_Type& p) {
  Read_Input_Dialog(p);
  if (p.Status != Status_Ready) return;
  Calculate_Pattern(p);
  if (p.Status != Status_Ready) return;
  Start_Plotter(p);
}

/// Browse: the working folder from the folder selector.
void Browse(Pardune_Type& p) {
  const std::optional<std::string> folder =
      kit::Ask_Folder("Selecting Work Directory for Tirvosa", kit::Current_Folder());
  p.Work_Dir = folder ? *folder : kit::Current_Folder();
  kit::Select_Dialog(Dialog_Input);
  kit::Put_Text(Id_Work_Dir, p.Work_Dir);
}

/// The plotting program: the one set for the run, else "zorvek" as the suite's fronts find it.
std::string Plotter_Path(const Pardune_Type& p) {
  return p.Plotter.empty() ? kit::Program_Beside_Self("zorvek") : p.Plotter;
}

}  // namespace

void Set_Input_State(bool enabled) {
  for (int32_t c : State_Commands) kit::Grey_Item(c, !enabled);
  kit::Select_Dialog(Dialog_Input);
  const kit::Field_State s = enabled ? kit::Field_State::Enabled : kit::Field_State::Disabled;
  for (int32_t f : Editable_Fields) kit::Set_Field_State(f, s);
  kit::Set_Field_State(Id_Distortion, kit::Field_State::Disabled);
  kit::Set_Field_State(Id_Supercell, kit::Field_State::Disabled);
  kit::Set_Field_State(Id_Atom_Grid, kit::Field_State::Disabled);
}

void Read_Input_Dialog(Pardune_Type& p) {
  p.Status = Status_Ready;
  kit::Select_Dialog(Dialog_Input);
  Read_Fields(p);
}

void Fill_Input_Dialog(Pardune_Type& p) {
  Set_Input_State(true);
  const Pattern_Conditions_Type& c = p.Conditions;
  kit::Put_Text(Id_Title, c.Title);
  kit::Put_Text(Id_Group, orvl::Trim_Text(p.SpG.HM_Symbol));
  for (int32_t i = 0; i < 3; ++i) {
    kit::Put_Cell_Real(Id_Cell, i + 1, 1, p.Cell.Cell_Len[static_cast<std::size_t>(i)], "f14.5");
    kit::Put_Cell_Real(Id_Cell, i + 4, 1, p.Cell.Cell_Ang[static_cast<std::size_t>(i)], "f8.3");
  }
  kit::Put_Check(Id_Supercell_On, p.Supercell_On);
  Set_Supercell_Fields(p.Supercell_On);
  if (p.Supercell_On) {
    kit::Put_Real(Id_Distortion, p.Random_Distortion, "f10.2");
    for (int32_t i = 0; i < 3; ++i) kit::Put_Cell_Integer(Id_Supercell, i + 1, 1, p.Supercell[static_cast<std::size_t>(i)]);
  }
  const int32_t n = p.Atoms.Atom_Count;
  kit::Put_Integer(Id_Atom_Count, n);
  kit::Set_Grid_Rows(Id_Atom_Grid, std::max(5, n));
  kit::Set_Field_State(Id_Atom_Grid, n > 0 ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  for (int32_t i = 1; i <= n; ++i) {
    const orvl::Atom_Site_Type& a = p.Atoms.Atoms[static_cast<std::size_t>(i - 1)];
    Put_Row_State(i, kit::Field_State::Enabled);
    kit::Put_Cell_Text(Id_Atom_Grid, 1, i, a.Label);
    kit::Put_Cell_Text(Id_Atom_Grid, 2, i, a.Chem_Symbol);
    for (int32_t k = 0; k < 3; ++k) kit::Put_Cell_Real(Id_Atom_Grid, k + 3, i, a.Pos[static_cast<std::size_t>(k)], "f10.4");
    kit::Put_Cell_Real(Id_Atom_Grid, 6, i, a.Biso, "f12.4");
    kit::Put_Cell_Real(Id_Atom_Grid, 7, i, a.Occ, "f10.4");
  }
  if (n > 0)
    for (int32_t i = n + 1; i <= 5; ++i) Put_Row_State(i, Unused_Cell);
  kit::Put_Real(Id_Lambda, c.Lambda, "F12.5");
  kit::Put_Radio(c.Job == Job_Kind::Neutrons ? Id_Neutrons : Id_Xrays);
  kit::Put_Cell_Real(Id_Fwhm, 1, 1, c.U, "f10.5");
  kit::Put_Cell_Real(Id_Fwhm, 2, 1, c.V, "f10.5");
  kit::Put_Cell_Real(Id_Fwhm, 3, 1, c.W, "f10.5");
  kit::Put_Cell_Real(Id_Fwhm, 4, 1, c.X, "f10.5");
  kit::Put_Cell_Real(Id_Range, 1, 1, c.Thmin, "f12.2");
  kit::Put_Cell_Real(Id_Range, 2, 1, c.Step, "f12.4");
  kit::Put_Cell_Real(Id_Range, 3, 1, c.Thmax, "f12.2");
  kit::Put_Real(Id_Background, p.Background, "f12.3");
  kit::Put_Real(Id_Ls, c.Ls, "f12.3");
  kit::Put_Real(Id_Gs, c.Gs, "f12.3");
  p.Work_Dir = kit::Current_Folder();
  kit::Put_Text(Id_Work_Dir, p.Work_Dir);
  const std::string base = orvl::Split_Path(p.Base_Name).name;
  if (!orvl::Trim_Text(p.Pattern_File).empty())
    kit::Put_Text(Id_Pattern_File, orvl::Trim_Text(p.Pattern_File));
  else if (!orvl::Trim_Text(base).empty())
    kit::Put_Text(Id_Pattern_File, orvl::Trim_Text(base) + "_parvox.xy");
  kit::Put_Check(Id_Save_Atoms, p.Save_Atoms);
  kit::Put_Check(Id_Save_Reflections, p.Save_Reflections);
}

void Note_Input_Saved(Pardune_Type& p) { p.Saved_Contents = kit::Dialog_Contents(Dialog_Input, {Id_Work_Dir}); }

bool Unsaved_Edits(const Pardune_Type& p) {
  return kit::Dialog_Loaded(Dialog_Input) && kit::Dialog_Contents(Dialog_Input, {Id_Work_Dir}) != p.Saved_Contents;
}

void New_Input(Pardune_Type& p) {
  p.Input_File.clear();
  p.Base_Name.clear();
  p.Pattern_File.clear();
  Set_Start_Conditions(p);
  Set_Input_State(true);
  kit::Put_Text(Id_Title, "");
  kit::Put_Text(Id_Group, "");
  for (int32_t i = 1; i <= 6; ++i) kit::Put_Cell_Text(Id_Cell, i, 1, "");
  kit::Put_Check(Id_Supercell_On, false);
  for (int32_t i = 1; i <= 3; ++i) kit::Put_Cell_Integer(Id_Supercell, i, 1, 1);
  kit::Put_Text(Id_Distortion, "");
  kit::Put_Integer(Id_Atom_Count, 0);
  for (int32_t r = 1; r <= kit::Grid_Rows(Id_Atom_Grid); ++r)
    for (int32_t col = 1; col <= Atom_Columns; ++col) kit::Put_Cell_Text(Id_Atom_Grid, col, r, "");
  kit::Put_Text(Id_Lambda, "");
  kit::Put_Radio(Id_Xrays);
  for (int32_t i = 1; i <= 4; ++i) kit::Put_Cell_Text(Id_Fwhm, i, 1, "");
  for (int32_t i = 1; i <= 3; ++i) kit::Put_Cell_Text(Id_Range, i, 1, "");
  kit::Put_Text(Id_Background, "");
  kit::Put_Text(Id_Ls, "");
  kit::Put_Text(Id_Gs, "");
  p.Work_Dir = kit::Current_Folder();
  kit::Put_Text(Id_Work_Dir, p.Work_Dir);
  kit::Put_Text(Id_Pattern_File, "");
  kit::Put_Check(Id_Save_Atoms, false);
  kit::Put_Check(Id_Save_Reflections, false);
}

void Dialog_Field_Changed(Pardune_Type& p, int32_t left, int32_t entered) {
  if (left != entered) return;
  kit::Select_Dialog(Dialog_Input);
  if (left == Id_Supercell_On) {
    Set_Supercell_Fields(kit::Get_Check(Id_Supercell_On));
  } else if (left == Id_Atom_Count) {
    int32_t n = 0;
    if (!kit::Get_Integer(Id_Atom_Count, n) || n <= 0) {
      kit::Set_Field_State(Id_Atom_Grid, kit::Field_State::Disabled);
      return;
    }
    kit::Set_Field_State(Id_Atom_Grid, kit::Field_State::Enabled);
    kit::Set_Grid_Rows(Id_Atom_Grid, std::max(9, n));
    for (int32_t r = 1; r <= n; ++r) Put_Row_State(r, kit::Field_State::Enabled);
    for (int32_t r = n + 1; r <= 9; ++r) Put_Row_State(r, Unused_Cell);
  } else if (left == Id_Save_Atoms) {
    p.Save_Atoms = kit::Get_Check(Id_Save_Atoms);
  } else if (left == Id_Save_Reflections) {
    p.Save_Reflections = kit::Get_Check(Id_Save_Reflections);
  }
}

void Start_Plotter(Pardune_Type& p) {
  const std::string file = orvl::Trim_Text(p.Pattern_File);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    kit::Error_Message("Sorry, the file " + file + " was not found");
    return;
  }
  kit::Run_Request r;
  r.Arguments = {Plotter_Path(p), file};
  r.Wait = false;
  const kit::Run_Result result = kit::Run_Program(r);
  // The pattern is written: a plotting program that cannot be started is said, not failed.
  if (!result.Started) kit::Warning_Message("The plotting program zorvek cannot be started: " + result.Message);
  kit::Clear_Kit_Error();
}

void View_Results(Pardune_Type& p) {
  const std::string name = Listing_Name(p);
  std::error_code ec;
  if (!fs::is_regular_file(name, ec)) {
    kit::Info_Message("The file " + name + " does not exist!");
    return;
  }
  kit::Window_Layout layout;
  layout.Title = "Parvox Text Editor";
  layout.Width = 800;
  layout.Height = 600;
  if (!kit::Show_File_Until_Closed(name, layout))
    kit::Error_Message("The file " + name + " cannot be shown: " + kit::Kit_Error_Text());
}

void Menu_Command(Pardune_Type& p, int32_t command) {
  switch (command) {
    case Cmd_New:
      if (!May_Drop_Input(p)) break;
      New_Input(p);
      Note_Input_Saved(p);
      break;
    case Cmd_Template: Template_Command(p); break;
    case Cmd_Open: Open_Command(p); break;
    case Cmd_Close: Close_Command(p); break;
    case Cmd_Save: Save_Command(p); break;
    case Cmd_Save_As: Save_As_Command(p); break;
    case Cmd_Exit:
      if (May_Drop_Input(p)) p.Status = Status_Quit;
      break;
    case Cmd_Calculate: Calculate_Command(p); break;
    case Cmd_View_Results: View_Results(p); break;
    default: break;
  }
}

void Open_Pardune_Window(Pardune_Type& p) {
  p.Path_Separator = kit::Path_Separator();
  kit::Window_Layout layout;
  layout.Title = "Powder Pattern Calculator";
  layout.Width = 1150;
  layout.Height = 760;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  layout.Menu = Menu_Main;
  kit::Open_Main_Window(layout);
  kit::Attach_Toolbar(kit::Main_Window, Toolbar_Main);
  kit::Load_Dialog(Dialog_Input);
  kit::Set_Window_Content(kit::Main_Window, Dialog_Input);
}

void Pardune_Loop(Pardune_Type& p) {
  Set_Start_Conditions(p);
  p.Input_File.clear();
  p.Base_Name.clear();
  p.Pattern_File.clear();
  p.Work_Dir.clear();
  p.Status = Status_Ready;
  kit::Select_Dialog(Dialog_Input);
  kit::Put_Radio(Id_Xrays);
  Set_Input_State(false);
  Note_Input_Saved(p);
  // A file named on the command line is opened as Open opens it.
  if (kit::Argument_Count() >= 1 && !orvl::Strip_Text(kit::Argument(1)).empty()) {
    Open_Input(p, orvl::Strip_Text(kit::Argument(1)));
    p.Status = Status_Ready;
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind == kit::Message_Kind::Close_Request && m.Window == kit::Main_Window) {
      if (May_Drop_Input(p)) break;
      continue;
    }
    if (m.Kind == kit::Message_Kind::Command) {
      if (kit::Item_Exists(m.Value) && kit::Item_Greyed(m.Value)) continue;
      Menu_Command(p, m.Value);
      if (p.Status == Status_Quit) break;
      p.Status = Status_Ready;
    } else if (m.Kind == kit::Message_Kind::Push_Button && m.Value == Id_Browse) {
      Browse(p);
    } else if (m.Kind == kit::Message_Kind::Field_Changed) {
      Dialog_Field_Changed(p, m.Value, m.Value2);
    }
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
}

}  // namespace pd
