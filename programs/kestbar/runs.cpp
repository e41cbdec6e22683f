// runs.cpp
// The refinement run from the toolbar and the launch routines of its result files.
#include "programs/kestbar/runs.hpp"

#include <filesystem>
#include <fstream>

#include "kit/processes.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/kestbar/launching.hpp"
#include "programs/kestbar/toolbar.hpp"
#include "refinement/dims/control_file_head.hpp"
#include "kit/program_messages.hpp"
#include "library/text/text_lines.hpp"

namespace kb {

namespace {

namespace fs = std::filesystem;

// Extensions under which a run looks for a data file named like the control file. If one exists,
// Refinement_Run neither asks for data nor passes a data name.
constexpr const char* Data_Extensions[] = {".dat", ".xys", ".uxd", ".udf", ".csv", ".xrdml", ".int"};

std::string Code(const Kestbar_Type& kb) { return orvl::Trim_Text(kb.Current_File.code); }

/// A file's name from the root, as a run names what it refines.
std::string Whole_Path(const std::string& name) {
  // The error code keeps a failure from throwing; the name then comes back as given. The file need
  // not exist, as the path is tidied by its text alone: "../a/x.pcr" in /w/b becomes "/w/a/x.pcr".
  std::error_code ec;
  const fs::path path = fs::absolute(name, ec);
  return ec ? name : path.lexically_normal().string();
}

// Judges by the first letter alone: "wks2k" counts as windowed, "ks2k" and a blank name do not.
// The answer decides which arguments Refinement_Run passes.
bool Windowed_Build(const std::string& program) {
  const std::string p = orvl::Strip_Text(program);
  return !p.empty() && (p[0] == 'w' || p[0] == 'W');
}

/// Starts `program` (plain form) on the first existing candidate; without one, alone when
/// `interactive`, after `message` when there is one.
void Launch_On_First(Kestbar_Type& kb, const std::string& program, const std::vector<std::string>& candidates,
                     bool interactive, const std::string& message = "") {
  const std::string file = First_Existing(candidates);
  if (!file.empty()) {
    Launch_Program(kb, program, Launch_Return, {file});
    return;
  }
  // This test comes before the message, so a follow-up that finds no file ends silently and only a
  // user's own command gets the error box.
  if (!interactive) return;
  if (!message.empty()) kit::Error_Message(message);
  Launch_Program(kb, program, Launch_Return);
}

}  // namespace

// The order of the list is the order of preference: later names count only when all earlier ones
// are missing.
std::string First_Existing(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates)
    if (File_Exists(c)) return c;
  return {};
}

bool Control_File_Names_Data(const std::string& pcr) {
  return ks::Names_Its_Data_Or_Reads_None(ks::Read_Control_File_Head(pcr));
}

void Refinement_Run(Kestbar_Type& kb) {
  Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  // Set anew at each run. The leading blank is stripped before use, so the console build receives
  // "lprompt".
  kb.Tail_Argument = " lprompt";
  const std::string program = orvl::Strip_Text(s.refinement_program);
  const bool windowed = Windowed_Build(program);
  std::string code = Code(kb);
  if (code.empty()) {
    kit::Write_Scroll_Text(" => " + program + " is started without a control file: no current file is chosen");
    Launch_Program(kb, program, Launch_Return, {}, !windowed);
    Update_File_Type_Menus(kb);
    return;
  }
  const std::string pcr = Whole_Path(code + ".pcr");
  if (!File_Exists(code + ".pcr")) {
    // Forgets a code whose control file is gone, before the menus are updated. The local copy and
    // pcr keep the old name for the message.
    kb.Current_File.code.clear();
    kit::Write_Scroll_Text(" => " + program + " is started without a control file: " + pcr + " does not exist");
    Launch_Program(kb, program, Launch_Return);
    Update_File_Type_Menus(kb);
    return;
  }
  bool own_data = false;
  for (const char* e : Data_Extensions) own_data = own_data || File_Exists(code + e);
  std::string data;
  // The control file is read only when no data file lies beside it; the question to the user comes
  // last, when neither gives the data.
  if (!own_data && !Control_File_Names_Data(code + ".pcr")) {
    // The run stays in the folder of the control file: a data file of another folder is
    // given by its whole path.
    const std::string chosen = Choose_File(
        "Select data file", "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|", kb.Data_File, false);
    // Leaving the choice empty ends the command: no program is started and no follow-up runs.
    if (chosen.empty()) return;
    kb.Data_File = Whole_Path(chosen);
    std::error_code ec;
    const bool here = fs::path(kb.Data_File).parent_path() == fs::current_path(ec);
    // In /work, the choice /work/a.dat is passed as "a.dat" and /data/a.dat by its whole path. If
    // the current folder cannot be read, the comparison fails and the whole path is used.
    data = here ? fs::path(kb.Data_File).filename().string() : kb.Data_File;
  }
  kit::Write_Scroll_Text(" => " + program + " refines " + pcr + (data.empty() ? "" : ", with the data of " + Whole_Path(data)));
  // The console build takes its arguments by place, so without a data name the code is repeated to
  // keep the last one third: "abc", "abc", "lprompt". The windowed build gets a blank data name
  // instead.
  if (windowed)
    Launch_Program(kb, program, Launch_Wait, {code, data});
  else
    Launch_Program(kb, program, Launch_Wait, {code, data.empty() ? code : data, orvl::Strip_Text(kb.Tail_Argument)},
                   true);
  // Read again from kb after the run instead of using the local copy, so the follow-ups depend on
  // the code kb holds now.
  if (!Code(kb).empty()) {
    // Fourier goes first and is waited for, so its runs have ended before a plotter or viewer
    // opens. The others are called as not interactive and stay silent without a file.
    if (s.r_fourier) Launch_Fourier_Runs(kb);
    if (s.r_z2006) Launch_Plotter_2006(kb, false);
    if (s.r_win) Launch_Plotter(kb, false);
    if (s.r_vtl) Launch_Viewer(kb, false);
    if (s.r_vesta) Launch_Vesta(kb, false);
  }
  Update_File_Type_Menus(kb);
}

void Launch_Plotter(Kestbar_Type& kb, bool interactive) {
  const std::string c = Code(kb);
  Launch_On_First(kb, Plotter_Program, {c + ".prf", c + "_1.prf", c + ".dat"}, interactive,
                  "Sorry, good file for Zorvek not found!");
}

// For "abc_new" the list tries the names of that code first, then "abc.prf" and "abc_NP01.prf"
// from the part before "_new". For "abc" it ends with "abc_NP01.prf".
std::vector<std::string> Plotter_2006_Candidates(const std::string& c) {
  std::vector<std::string> names{c + ".prf", c + "_1.prf", c + ".dat", c + ".xys", c + ".xy", c + "1.prf"};
  const std::size_t at = c.find("_new");
  if (at != std::string::npos) {
    const std::string base = c.substr(0, at);
    names.push_back(base + ".prf");
    names.push_back(base + "_NP01.prf");
  } else {
    names.push_back(c + "_NP01.prf");
  }
  return names;
}

void Launch_Plotter_2006(Kestbar_Type& kb, bool interactive) {
  // The suite has one plotting program, which reads what the year build read.
  Launch_On_First(kb, Plotter_Program, Plotter_2006_Candidates(Code(kb)), interactive,
                  "Sorry, good file for Zorvek-2006 not found!");
}

void Launch_Viewer(Kestbar_Type& kb, bool interactive) {
  const std::string c = Code(kb);
  Launch_On_First(kb, "vantorel", {c + ".vtl", c + "1.vtl", c + ".qkd"}, interactive);
}

void Launch_Vesta(Kestbar_Type& kb, bool interactive) {
  const std::string c = Code(kb);
  const std::string vesta = orvl::Trim_Text(kb.Toolbar_Settings.vesta_program);
  // "abc_new" gives the base "abc". Without "_new" the base stays blank and base_cif false, so no
  // file named just ".cif" is looked for.
  const std::size_t at = c.find("_new");
  const std::string base = at == std::string::npos ? std::string() : c.substr(0, at);
  const bool base_cif = at != std::string::npos && File_Exists(base + ".cif");
  const bool vesta_file = at != std::string::npos ? File_Exists(base + ".vesta") : File_Exists(c + ".vesta");
  if (vesta_file) {
    Launch_Program(kb, vesta, Launch_Return, {(base_cif ? base : c) + ".vesta"});
    return;
  }
  // Reached only without a .vesta file. No message is passed, so a user's command with none of
  // these files starts the program alone without an error box.
  Launch_On_First(kb, vesta, {c + ".cif", c + ".pgrid", c + "1.mcif", c + "2.mcif", c + "3.mcif"}, interactive);
}

void Launch_Fourier_Runs(Kestbar_Type& kb) {
  const std::string c = Code(kb);
  // The unnumbered input takes precedence: when it exists, the numbered ones are not run.
  if (File_Exists(c + ".inp")) {
    Launch_Program(kb, "fourier", Launch_Wait_Hidden, {c + ".inp"});
    return;
  }
  for (int n = 1; n <= 9; ++n) {
    const std::string name = c + "_" + std::to_string(n) + ".inp";
    // A gap ends the series: with _1 and _3 present but no _2, only _1 is run.
    if (!File_Exists(name)) return;
    Launch_Program(kb, "fourier", Launch_Wait_Hidden, {name});
  }
}

void Launch_Dysnomia(Kestbar_Type& kb, const std::string& base_name, bool use_parameters) {
  const Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  const std::string base = orvl::Trim_Text(base_name);
  const std::string program = orvl::Strip_Text(s.dysnomia_program);
  if (program.empty()) return;
  std::vector<std::string> words{program};
  // Both files must exist, yet only the .prf is named on the command line. If a condition fails,
  // the program still starts, without a file.
  if (!base.empty() && use_parameters && File_Exists(base + ".prf") && File_Exists(base + ".mem"))
    words.push_back(base + ".prf");
  Start_Words(kit::Console_Words(Command_Words(s.os_code == "WIND" ? s.keep_prefix : s.prefix), words), Launch_Return);
}

}  // namespace kb
