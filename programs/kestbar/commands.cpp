// commands.cpp
// Dispatch of the toolbar's commands: the file-type items, the program items with their
// code rule, the outside programs, the working directory, help and news, tools and exit.
#include "programs/kestbar/commands.hpp"

#include "kit/menus.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/kestbar/builder_dialog.hpp"
#include "programs/kestbar/dimension_file.hpp"
#include "programs/kestbar/launching.hpp"
#include "programs/kestbar/runs.hpp"
#include "programs/kestbar/settings.hpp"
#include "programs/kestbar/toolbar.hpp"
#include "kit/program_messages.hpp"

namespace kb {

namespace {

// Turns a command number into an action. Toolbar_Command offers the number to the file-type,
// program and help tables in turn and then to a switch for the remaining commands; the first
// handler that knows it ends the search. Many launches depend on the current file's code, the name
// without extension: Code_File looks for that code with each allowed extension, and a program
// starts alone when nothing is found. State is shared through kb, so commands that change the
// current file or folder also update the menus, and some save the settings.
std::string Code(const Kestbar_Type& kb) { return orvl::Trim_Text(kb.Current_File.code); }

/// Starts `program` on the first existing file of the code rule (and `suffix`), or alone.
void Code_Rule_Launch(Kestbar_Type& kb, const std::string& program, bool console,
                      const std::array<const char*, 3>& extensions, const std::string& suffix = "") {
  // Empty both when no current file is chosen and when none of its companions exists; either way
  // the program still starts, only without arguments.
  const std::string file = Code_File(kb, extensions);
  if (file.empty())
    Launch_Program(kb, program, Launch_Return, {}, console);
  else
    Launch_Program(kb, program, Launch_Return, {file, suffix}, console);
}

// True means that the number belongs to this table, not that the program started; the caller uses
// it to stop searching.
bool Program_Item_Command(Kestbar_Type& kb, int32_t id) {
  for (const Program_Item& p : Program_Items) {
    if (p.id != id) continue;
    Code_Rule_Launch(kb, p.program, p.form == Launch_Form::Console, p.extensions, p.suffix);
    if (p.refresh) Update_File_Type_Menus(kb);
    return true;
  }
  return false;
}

bool File_Type_Command(Kestbar_Type& kb, int32_t id) {
  for (const File_Type_Item& f : File_Type_Items)
    if (f.id == id) {
      // The number counts as handled even if the user chooses no file.
      Select_File_Of_Type(kb, f.filter);
      return true;
    }
  return false;
}

bool Help_Command(Kestbar_Type& kb, int32_t id) {
  const Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  for (const Help_Item& h : Help_Items) {
    if (h.id != id) continue;
    const std::string file = Help_Item_File(s, h);
    switch (h.kind) {
      case Help_Kind::Text:
      case Help_Kind::News: Edit_Text_File(kb, file); break;
      // For Web items the text is a full address, not a path on disk.
      case Help_Kind::Web: Open_In_Browser(kb, file); break;
      case Help_Kind::Help_File:
      case Help_Kind::Pdf:
      case Help_Kind::Html:
        if (s.os_code == "MACO")
          Open_Document(file);
        else
          Help_Display(kb, file);
        break;
    }
    return true;
  }
  return false;
}

void Select_Working_Directory(Kestbar_Type& kb) {
  Current_File_Type& f = kb.Current_File;
  // Taken before the change so that the real folders can be compared afterwards. Choosing the same
  // folder again, or a change that fails, then keeps the current file.
  const std::string before = kit::Current_Folder();
  const std::optional<std::string> chosen = kit::Ask_Folder("", orvl::Trim_Text(f.working_directory));
  if (chosen && kit::Change_Folder(*chosen)) f.working_directory = orvl::Trim_Text(*chosen);
  std::string& wd = f.working_directory;
  wd = orvl::Trim_Text(wd);
  // Runs even when the question was cancelled, so the stored directory ends in a separator either
  // way: "/data" becomes "/data/". File_Manager and the buffer dialog read this same value.
  if (wd.empty() || wd.back() != kb.Toolbar_Settings.separator) wd += kb.Toolbar_Settings.separator;
  if (!chosen) return;
  // The current file lies in the folder it was chosen in: in another folder its name would
  // stand for a file of the same name there, which every command would take in its place.
  if (kit::Current_Folder() != before) {
    Clear_Current_File(kb);
    f.file_name.clear();
  }
  Update_File_Type_Menus(kb);
  Show_Working_Directory(kb);
  Write_Toolbar_Settings(kb, "");
}

void Zorvek_Command(Kestbar_Type& kb) {
  if (Code(kb).empty())
    Launch_Program(kb, Plotter_Program, Launch_Return);
  else
    Launch_Plotter(kb, true);
}

void Pelquin_2_Command(Kestbar_Type& kb) {
  const Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  // The name is joined straight onto install_dir, which therefore has to end in a separator.
  const std::string exe = orvl::Trim_Text(s.install_dir) + (s.os_code == "WIND" ? "npelquin.exe" : "npelquin");
  if (orvl::Trim_Text(s.install_dir).empty() || !File_Exists(exe)) {
    kit::Info_Message("Sorry, this version of Pelquin is not implemented yet!");
    return;
  }
  Code_Rule_Launch(kb, "npelquin", false, {".pcr"});
}

/// Whether the settings name the outside program `name`; when they do not, a box says so,
/// as for a program that cannot be found.
bool Outside_Program_Set(const std::string& program, const std::string& name) {
  // A setting of blanks alone counts as not set.
  if (!orvl::Strip_Text(program).empty()) return true;
  kit::Error_Message("cannot start " + name + ": no " + name + " program is set; choose it in Settings");
  return false;
}

void Dysnomia_Command(Kestbar_Type& kb) {
  if (!Outside_Program_Set(kb.Toolbar_Settings.dysnomia_program, "Dysnomia")) return;
  const std::string code = Code(kb);
  if (code.empty()) {
    Launch_Program(kb, kb.Toolbar_Settings.dysnomia_program, Launch_Return, {}, true);
    return;
  }
  // The first base whose .mem file exists decides, and the loop returns after it: when both exist,
  // _dys is used and _dys_01 is not offered. A No still launches Dysnomia, but without a base
  // name.
  for (const char* base : {"_dys", "_dys_01"}) {
    if (!File_Exists(code + base + ".mem")) continue;
    const std::string question = std::string("Do you want to use parameters in *") + base + ".prf file?";
    if (kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, question, "Run Dysnomia") ==
        kit::Box_Answer::Yes)
      Launch_Dysnomia(kb, code + base, true);
    else
      Launch_Dysnomia(kb, "", false);
    return;
  }
  // The refinement writes the data set of phase 1 with Fou = 6 or -6 in its control file.
  kit::Error_Message("cannot start Dysnomia on " + code + ": neither " + code + "_dys.mem nor " + code +
                     "_dys_01.mem exists (the refinement writes " + code + "_dys_01.mem when Fou is 6 or -6)");
}

void Tervaln_Command(Kestbar_Type& kb) {
  // A buffer file is preferred: with si.buf and si.cif present, tervaln gets si.buf. With neither,
  // or without a current file, the builder dialog opens instead.
  const std::string file = Code_File(kb, {".buf", ".cif"});
  if (file.empty())
    Builder_Dialog(kb);
  else
    Launch_Program(kb, "tervaln", Launch_Return, {file}, true);
  Update_File_Type_Menus(kb);
}

void Edit_Results(Kestbar_Type& kb) {
  const std::string code = Code(kb);
  if (code.empty()) return;
  // For the code "si" the filter is "si*.*", which also admits names that merely begin with the
  // code, such as "si_new.pcr".
  const std::string chosen = Choose_File("Select Results Files", "Results Files|" + code + "*.*|", "", true);
  if (!chosen.empty()) Edit_Text_File(kb, chosen);
}

void File_Manager(Kestbar_Type& kb) {
  // The setting may hold a command with arguments; it is split into words and the working
  // directory is added as the last one. An empty setting starts nothing.
  std::vector<std::string> words = Program_Words(kb.Toolbar_Settings.file_manager);
  if (words.empty()) return;
  words.push_back(orvl::Trim_Text(kb.Current_File.working_directory));
  Start_Words(words, Launch_Return);
}

/// Commands that the tables do not hold; false when `id` is none of them.
bool Single_Command(Kestbar_Type& kb, int32_t id) {
  Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  const bool windows = s.os_code == "WIND";
  switch (id) {
    case Cmd_Text_Editor: Edit_Text_File(kb, kb.Current_File.file_name); break;
    case Cmd_Search_Files:
      Select_Suite_File(kb);
      Write_Toolbar_Settings(kb, "");
      break;
    case Cmd_Select_Folder: Select_Working_Directory(kb); break;
    case Cmd_Clear_File:
      Clear_Current_File(kb);
      Update_File_Type_Menus(kb);
      break;
    case Cmd_Settings: Settings_Dialog(kb); break;
    case Cmd_Dimensions: Dimension_File_Dialog(kb); break;
    case Cmd_Run_Script: Run_Script_Dialog(kb); break;
    case Cmd_About: About_Dialog(); break;
    // Only raises the flag; nothing is closed at this point.
    case Cmd_Exit: kb.Exit_Request = true; break;
    case Cmd_Dicvol:
      // Windows runs a separately named program without a console; the other systems run the plain
      // name in one.
      Code_Rule_Launch(kb, windows ? "wdicvol06" : "dicvol06", !windows, {".dic"});
      Update_File_Type_Menus(kb);
      break;
    case Cmd_Treor:
      Code_Rule_Launch(kb, windows ? "wtreor90" : "treor90", !windows, {".inp"});
      Update_File_Type_Menus(kb);
      break;
    case Cmd_Kestrane: Refinement_Run(kb); break;
    case Cmd_Zorvek: Zorvek_Command(kb); break;
    case Cmd_Zorvek_2006:
      if (Code(kb).empty()) Launch_Program(kb, Plotter_Program, Launch_Return);
      else Launch_Plotter_2006(kb, true);
      break;
    case Cmd_Vantorel:
      if (Code(kb).empty()) Launch_Program(kb, "vantorel", Launch_Return);
      else Launch_Viewer(kb, true);
      break;
    case Cmd_Vesta:
      // Leaving the switch here still returns true, as the command was recognised and the user has
      // already seen the box.
      if (!Outside_Program_Set(s.vesta_program, "VESTA")) break;
      if (Code(kb).empty()) Launch_Program(kb, s.vesta_program, Launch_Return);
      else Launch_Vesta(kb, true);
      break;
    case Cmd_Pelquin_2: Pelquin_2_Command(kb); break;
    case Cmd_Dysnomia: Dysnomia_Command(kb); break;
    case Cmd_Tervaln: Tervaln_Command(kb); break;
    case Cmd_Buffer_File: Buffer_File_Dialog(kb); break;
    case Cmd_Terminal: Start_Words(Program_Words(s.terminal_program), Launch_Return); break;
    case Cmd_File_Manager: File_Manager(kb); break;
    case Cmd_Edit_Results: Edit_Results(kb); break;
    default:
      // The position in Cmd_Tools is the index of the tool in the settings. With tool_count 2,
      // number 40112 (k = 1) starts the second tool, and 40114 (k = 2) shows the text for an
      // undefined one.
      for (std::size_t k = 0; k < Cmd_Tools.size(); ++k)
        if (id == Cmd_Tools[k]) {
          if (static_cast<int32_t>(k) < s.tool_count) Launch_Program(kb, s.tools[k].command, Launch_Return);
          else kit::Info_Message(Undefined_Tool_Text(k));
          return true;
        }
      return false;
  }
  return true;
}

}  // namespace

// With code "si" and extensions .buf and .cif, si.cif is returned only if si.buf does not exist.
// Null entries from a partly filled array are passed over.
std::string Code_File(const Kestbar_Type& kb, const std::array<const char*, 3>& extensions) {
  const std::string code = Code(kb);
  if (code.empty()) return {};
  for (const char* e : extensions)
    if (e && File_Exists(code + e)) return code + e;
  return {};
}

// The folders are joined to the file name without adding a separator, so the settings must hold
// them with one at the end.
std::string Help_Item_File(const Toolbar_Settings_Type& s, const Help_Item& item) {
  const std::string sep(1, s.separator);
  const std::string install = orvl::Trim_Text(s.install_dir);
  const std::string help = orvl::Trim_Text(s.help_dir), docs = orvl::Trim_Text(s.docs_dir);
  // Settled before the switch because the system chooses the extension: "tessivar" becomes
  // tessivar.html on Linux and on a Mac, and tessivar.chm otherwise.
  if (item.kind == Help_Kind::Help_File) {
    if (s.os_code == "LINU") return (item.folder == Help_Folder::Docs ? docs : help) + item.file + ".html";
    return help + item.file + (s.os_code == "MACO" ? ".html" : ".chm");
  }
  switch (item.folder) {
    case Help_Folder::Docs: return docs + item.file;
    case Help_Folder::Install: return install + item.file;
    case Help_Folder::Help: return help + item.file;
    case Help_Folder::Ombrevar: return install + "Html" + sep + "Ombrevar" + sep + item.file;
    case Help_Folder::Pelquin_Manual: {
      // The installation directory is help_dir without its last folder.
      const std::string above = help.empty() ? help : help.substr(0, help.size() - 1);
      // The closing separator was cut off first, so this finds the one before the last folder:
      // "/opt/ks/help/" becomes "/opt/ks/help", and the part kept is "/opt/ks/". An empty
      // help_dir, or one without a parent, gives an empty lead.
      const std::size_t at = above.find_last_of(s.separator);
      const std::string lead = at == std::string::npos ? std::string() : above.substr(0, at + 1);
      return lead + "pelquin_htman" + sep + item.file;
    }
    case Help_Folder::Suite_Site: return std::string(Suite_Web_Site) + item.file;
    case Help_Folder::Calculator_Site: return std::string(Calculator_Web_Site) + item.file;
  }
  return {};
}

// The tables come before the switch, so a number present in both is served by its table. A number
// in range that nobody knows is ignored without a message.
void Toolbar_Command(Kestbar_Type& kb, int32_t id) {
  if (id < First_Command || id > Last_Command) return;
  if (File_Type_Command(kb, id) || Program_Item_Command(kb, id) || Help_Command(kb, id)) return;
  Single_Command(kb, id);
}

}  // namespace kb
