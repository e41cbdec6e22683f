// outside_programs.cpp
// Command lines of the programs, editors, documents and web pages started from the
// plotting program. Every program gets its arguments as a list, never through a shell,
// so a name with blanks stays one argument.
#include "programs/zorvek/shell/outside_programs.hpp"

#include <filesystem>

#include "kit/processes.hpp"
#include "kit/program_messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/qkd_for_pdf.hpp"
#include "programs/zorvek/shell/refinement_runs.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

bool Is_File(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

/// The words of a command text of the preferences (a program with its options).
std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  if (!kit::Split_Command(orvl::Trim_Text(command), words)) words.clear();
  return words;
}

std::vector<std::string> With(std::vector<std::string> words, const std::string& argument) {
  if (!orvl::Trim_Text(argument).empty()) words.push_back(orvl::Trim_Text(argument));
  return words;
}

/// A file chosen with a selector that opens on a blank name; blank when cancelled.
std::string Choose(const std::string& title, const std::string& filter) {
  const std::vector<std::string> chosen = kit::Ask_File({kit::File_Mode::Open, title, filter, "", false});
  return chosen.empty() ? std::string() : orvl::Trim_Text(chosen.front());
}

/// Starts the suite program `exe`, with `argument` when it is not blank.
void Start_Suite_Program(const Config_Type& c, const std::string& exe, const std::string& argument = "") {
  Start_Program(With({Suite_Program(c, exe)}, argument), false);
}

/// A console program of the suite in the window of the console prefix.
void Start_Console_Program(const Config_Type& c, const std::string& exe, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = Words(c.Console_Prefix);
  words.push_back(Suite_Program(c, exe));
  words.insert(words.end(), arguments.begin(), arguments.end());
  Start_Program(words, false);
}

/// Copies `file` to "ito_inp.dat" in the current folder, the only name ITO15 reads: one there
/// that this window did not write is replaced only when the user agrees.
bool Copy_To_Ito_Input(Zorvek_Type& z, const std::string& file) {
  if (!kit::May_Write_File(z.Written, "ito_inp.dat", kit::Written_Name::Program, "ITO15 input file")) return false;
  if (kit::Copy_File(file, "ito_inp.dat")) return true;
  Error_Message("Unable to copy " + file + " to ito_inp.dat: " + kit::Kit_Error_Text());
  return false;
}

/// The PDF run that loads its profile: calculation mode, the run, then the profile shown.
void Run_PDF(Zorvek_Type& z, std::string qkdfile) {
  Set_Mode_calculation(z);
  bool err = true;
  Run_PDF_Calculation(z, qkdfile, err);
  Show_Run_Profile(z, err);
}

/// A viewer command on a help document of the suite; a document that is not there is
/// said by name rather than handed to the viewer.
void Show_Document(const Config_Type& c, const std::string& viewer, const std::string& name) {
  const std::string document = Help_Document(c, name);
  if (!Is_File(document)) {
    Error_Message("The document " + document + " was not found");
    return;
  }
  Start_Program(With(Words(viewer), document), false);
}

struct Peaks_Run_Type {
  int32_t command;
  const char* format;
  const char* title;
  const char* question;
};

constexpr Peaks_Run_Type Peaks_Runs[] = {
    {Cmd_Peaks_DicVol, "DicvolFormat", "Running DICVOL06", "Do you want to run DICVOL06?"},
    {Cmd_Peaks_Ito, "ItoFormat", "Running ITO15", "Do you want to run ITO15?"},
    {Cmd_Peaks_Dunvarel, "dunvarelFormat", "Running Dunvarel", "Do you want to run Dunvarel?"},
    {Cmd_Peaks_Treor, "TreorFormat", "Running TREOR90", "Do you want to run TREOR90?"},
};

/// Saves the peak list in the format of an indexing program and offers to run it.
void Save_Peaks_And_Run(Zorvek_Type& z, const Peaks_Run_Type& run) {
  const Config_Type& c = z.Config;
  bool err = true;
  std::string errmess, peaks;
  Save_Peaks_File(z, run.format, err, errmess, peaks);
  if (err) {
    Show_Refusal(errmess);
    return;
  }
  if (kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, run.question, run.title) !=
      kit::Box_Answer::Yes)
    return;
  peaks = orvl::Trim_Text(peaks);
  switch (run.command) {
    case Cmd_Peaks_DicVol: Start_Program({orvl::Trim_Text(c.Exe_DicVol), peaks}, true); break;
    case Cmd_Peaks_Ito:
      if (Copy_To_Ito_Input(z, peaks)) Start_Program({orvl::Trim_Text(c.Exe_Ito), "ito_inp.dat"}, true);
      break;
    case Cmd_Peaks_Dunvarel: Start_Console_Program(c, c.Exe_PropVector, {peaks}); break;
    case Cmd_Peaks_Treor: Start_Program({orvl::Trim_Text(c.Exe_Treor), peaks}, true); break;
    default: break;
  }
}

}  // namespace

std::string Control_File_Companion(const Config_Type& c, const std::string& ext) {
  const std::string pcr = orvl::Trim_Text(c.LastPCR_File);
  const std::size_t dot = pcr.rfind('.');
  if (pcr.empty() || dot == std::string::npos) return {};
  const std::string companion = pcr.substr(0, dot) + ext;
  return Is_File(companion) ? companion : std::string();
}

std::string Help_Document(const Config_Type& c, const std::string& name) {
  return orvl::Trim_Text(c.Kestrane_Dir) + c.DirSep + "Docs" + c.DirSep + name;
}

bool Start_Program(const std::vector<std::string>& words, bool wait, const std::string& folder) {
  kit::Run_Request request;
  request.Arguments = words;
  request.Wait = wait;
  request.Folder = folder;
  // A program waited for that ends badly is said with the reason it gave.
  request.Keep_Output = wait;
  const kit::Run_Result run = kit::Run_Program(request);
  if (!run.Started || (wait && !run.Message.empty())) {
    const std::string said = kit::Child_Reason(run);
    Error_Message(run.Message + (said.empty() ? "" : ":\n" + said));
  }
  return run.Started;
}

void Open_Text_Editor(Zorvek_Type& z, const std::string& file_text) {
  const std::string file = orvl::Trim_Text(file_text);
  if (z.Plot.Prefs.Internal_Editor) {
    kit::Window_Layout layout;
    layout.Title = "Zorvek text editor";
    layout.Width = 600;
    layout.Height = 400;
    const int32_t window = kit::Open_Child_Window(layout);
    if (window < 0) {
      Error_Message(kit::Kit_Error_Text());
      return;
    }
    if (!kit::Make_Text_Pane(window, file)) {
      Error_Message("Unable to open " + file + " in the text editor: " + kit::Kit_Error_Text());
      kit::Close_Window(window);
      return;
    }
    z.Editor_Windows.emplace_back(window, file);
    kit::Select_Window(window);
    return;
  }
  Start_Program(With(Words(z.Config.Editor_Exe), file), false);
}

bool Outside_Program_Command(Zorvek_Type& z, int32_t command) {
  const Config_Type& c = z.Config;
  for (const Peaks_Run_Type& run : Peaks_Runs)
    if (run.command == command) {
      Save_Peaks_And_Run(z, run);
      return true;
    }
  switch (command) {
    case Cmd_Terminal: Start_Program(Words(c.Terminal_Exe), false); return true;
    case Cmd_Explorer: Start_Program(Words(c.Explorer_Exe), false); return true;
    case Cmd_Run_Pelquin: Start_Suite_Program(c, c.Exe_ControlEditor, c.LastPCR_File); return true;
    case Cmd_Run_GValdrin: Start_Suite_Program(c, c.Exe_BondValence, Control_File_Companion(c, ".qkd")); return true;
    case Cmd_Run_Tessivar: Start_Suite_Program(c, c.Exe_Irreps); return true;
    case Cmd_Run_Mirandel: Start_Suite_Program(c, c.Exe_FourierFront, Control_File_Companion(c, ".inp")); return true;
    case Cmd_Run_Vantorel:
      Start_Suite_Program(c, c.Exe_StructureViewer, Control_File_Companion(c, "1.vtl"));
      return true;
    case Cmd_Run_DicVol:
      if (const std::string f = Choose("Run DICVOL06 program", "Select DICVOL06 file (*.dic)|*.dic;*.dic04;*.dic06|");
          !f.empty())
        Start_Suite_Program(c, c.Exe_DicVol, f);
      return true;
    case Cmd_Run_Treor:
      if (const std::string f = Choose("Run TREOR90 program", "Select TREOR90 file (*.inp)|*.inp|"); !f.empty())
        Start_Suite_Program(c, c.Exe_Treor, f);
      return true;
    case Cmd_Run_Ito:
      if (const std::string f = Choose("Run ITO15 program", "Select ITO15 file (*.ito)|*.ito|");
          !f.empty() && Copy_To_Ito_Input(z, f))
        Start_Suite_Program(c, c.Exe_Ito, "ito_inp.dat");
      return true;
    case Cmd_Run_Dunvarel:
      if (const std::string f = Choose("Run Dunvarel program", "Select Dunvarel file (*.sat)|*.sat;*.qkd|"); !f.empty())
        Start_Console_Program(c, c.Exe_PropVector, {f});
      return true;
    case Cmd_Run_Obtaris:
      if (const std::string f = Choose("Run Obtaris program", "Select Obtaris file (*.inp)|*.inp|"); !f.empty())
        Start_Console_Program(c, c.Exe_Retrieval, {"-fil", f});
      return true;
    case Cmd_Run_Sorbacalc:
      if (const std::string f = Choose("Run Sorbacalc program", "Select a QKD file (*.qkd)|*.qkd|"); !f.empty())
        Run_PDF(z, f);
      return true;
    case Cmd_Prepare_QKD: {
      std::string qkdfile;
      bool run_now = false;
      QKD_For_PDF_Dialog(z, qkdfile, run_now);
      if (run_now) Run_PDF(z, qkdfile);
      return true;
    }
    case Cmd_Text_Editor: Open_Text_Editor(z, ""); return true;
    case Cmd_Edit_Pcr: Open_Text_Editor(z, c.LastPCR_File); return true;
    case Cmd_Edit_Pik:
      if (const std::string f = Choose("Select PIK/NEW file to open", "Edit PIK/NEW File (*.pik,*.new)|*.pik;*.new|");
          !f.empty())
        Open_Text_Editor(z, f);
      return true;
    case Cmd_Guide_Ascii: Show_Document(c, c.Editor_Exe, "kestrane.ins"); return true;
    case Cmd_Manual_Pdf: Show_Document(c, c.PDFViewer_Exe, "Kestrane_Manual.pdf"); return true;
    case Cmd_Manual_Html: Show_Document(c, c.Browser_Exe, "ks_frame.htm"); return true;
    case Cmd_Vantorel_Guide: Show_Document(c, c.PDFViewer_Exe, "Manual_Vantorel.pdf"); return true;
    case Cmd_Zorvek_News: Show_Document(c, c.Editor_Exe, "zorvek-2006_news.txt"); return true;
    case Cmd_KS_News_Text: Show_Document(c, c.Editor_Exe, "ks2k.inf"); return true;
    case Cmd_KS_News_Html: Show_Document(c, c.Browser_Exe, "Kestrane_News.htm"); return true;
    case Cmd_Web_Site: Start_Program(With(Words(c.Browser_Exe), c.Prog_WebPage), false); return true;
    case Cmd_Download_Zorvek:
    case Cmd_Download_Suite: Start_Program(With(Words(c.Browser_Exe), c.Prog_DownloadPage), false); return true;
    default: return false;
  }
}

}  // namespace zv
