// shell.cpp
// mirandel's main window: start-up, the event loop and its commands, the run of fourier
// with its listing, printing, and the commands that decide where a job comes from (New,
// Open, the command line) and where it goes (Save).
#include <filesystem>
#include <fstream>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/fourier/fourier_job.hpp"
#include "programs/mirandel/input_data.hpp"
#include "programs/mirandel/instruction_files.hpp"
#include "programs/mirandel/map_files.hpp"
#include "programs/mirandel/mirandel.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr std::array<int32_t, 9> Edit_Commands = {Cmd_Title,    Cmd_Data_Files,        Cmd_Cell,
                                                  Cmd_Space_Group, Cmd_Atoms,          Cmd_List_Info,
                                                  Cmd_Fourier_Procedure, Cmd_Reflections, Cmd_Scan_Peaks};

void Enable(int32_t command, bool on) { kit::Grey_Item(command, !on); }

/// A popup of the menu with its entries.
void Enable_Popup(int32_t popup, bool on) {
  Enable(popup, on);
  if (popup == Cmd_Edit_Menu)
    for (int32_t c : Edit_Commands) Enable(c, on);
  if (popup == Cmd_Calculations_Menu) {
    // Fourier Program and Output Fourier keep states of their own inside the popup.
    if (!on) {
      Enable(Cmd_Fourier_Program, false);
      Enable(Cmd_Output_Fourier, false);
    }
  }
}

void Status(int32_t part, const std::string& text) { kit::Set_Status_Text(kit::Main_Window, part, text); }

void Show_File_In_Status(const std::string& name) { Status(2, "File: " + orvl::Trim_Text(name)); }

/// Shows the failure a reader or writer left, and blanks it.
void Show_Failure(Mirandel_Type& m) {
  if (!m.front.failure.empty()) kit::Error_Message(m.front.failure);
  m.front.failure.clear();
}

bool Is_File(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

/// The listing of fourier for the job: the stem of the instruction file with "fout",
/// then "out"; blank when neither exists.
std::string Listing_Of(const Mirandel_Type& m) {
  const std::string input = orvl::Trim_Text(m.input.input_file);
  for (const char* extension : {".fout", ".out"}) {
    const std::string name = input.empty() ? std::string(extension + 1) : With_Extension(input, extension);
    if (Is_File(name)) return name;
  }
  return "";
}

void Show_Listing(Mirandel_Type& m, const std::string& file) {
  if (m.front.viewer_window < 0 || !kit::Window_Exists(m.front.viewer_window)) {
    kit::Window_Layout layout;
    layout.Title = "View of calculations";
    layout.Width = 800;
    layout.Height = 600;
    m.front.viewer_window = kit::Open_Child_Window(layout);
  }
  if (m.front.viewer_window < 0 || !kit::Make_Text_Pane(m.front.viewer_window, file, true))
    kit::Error_Message("The listing " + file + " cannot be shown: " + kit::Kit_Error_Text());
}

/// The file kind of an extension ("inp", "bin", "asc", "map"); -1 for another one.
int32_t Kind_Of_Extension(const std::string& extension) {
  if (extension == "inp") return Instruction_File;
  if (extension == "bin") return Binary_Map;
  if (extension == "asc") return Ascii_Map;
  if (extension == "map") return Map_Format;
  return -1;
}

/// Why the file `path` cannot be opened as a job, or "": a name of no kind the front reads (by
/// its extension; ".inp" when it has none), or a text file that no job is read from (an
/// instruction file refused by Instruction_File_Refusal, a text map with a NUL byte). It is
/// looked at before the job shown is dropped, so that a file refused leaves it. A file that is
/// there but cannot be read is refused with the reason; a name where no file is is said by
/// its reader.
std::string Job_File_Refusal(const std::string& path) {
  std::string file = path;
  if (orvl::Path_Extension(orvl::Split_Path(file).name).empty()) file += ".inp";
  const std::string name = orvl::Shown_File_Name(file);
  const int32_t kind = Kind_Of_Extension(Kind_Of_Name(file));
  if (kind < 0) return "Input file type is unknown: " + name;
  std::vector<std::string> lines;
  if (kind == Binary_Map) return {};
  // A file that is there and cannot be read is refused with the reason of this read, which a
  // later read might not meet.
  if (!orvl::Read_Text_File(file, lines)) return orvl::Unread_File_Text(file, std::string());
  return kind == Instruction_File ? Instruction_File_Refusal(lines, name) : orvl::Nul_Byte_Refusal(lines, name);
}

/// Splits the name in `code` into the job's folder, code and file name, and takes the
/// kind of the file from the extension of its base name.
void Split_Name(Mirandel_Type& m) {
  Input_Data& d = m.input;
  std::string name = orvl::Trim_Text(d.code);
  const orvl::Path_Parts parts = orvl::Split_Path(name);
  if (!parts.folder.empty()) {
    d.work_dir = parts.folder.size() > 1 ? parts.folder.substr(0, parts.folder.size() - 1) : parts.folder;
    name = parts.name;
  }
  if (orvl::Path_Extension(name).empty()) {
    d.input_file = name + ".inp";
    d.code = name;
  } else {
    d.input_file = name;
    d.code = Base_Stem(name);
  }
  const std::string dir = orvl::Trim_Text(d.work_dir);
  const std::string looked_for = dir.empty() ? d.input_file : orvl::Join_Path(dir, d.input_file);
  // A folder named is said as named, before ".inp" makes it the name of a file not there.
  const std::string named = dir.empty() ? name : orvl::Join_Path(dir, name);
  if (const std::string refused =
          orvl::Argument_File_Refusal(named, looked_for, "Input Control File Not Found: " + looked_for);
      !refused.empty()) {
    kit::Error_Message(refused);
    d.input_file.clear();
    d.code.clear();
    d.work_dir = kit::Current_Folder();
    m.front.error_flag = true;
    return;
  }
  // The folder the file was found in is the job's folder, also when it is not the
  // current one.
  std::error_code ec;
  const fs::path found = fs::absolute(looked_for, ec);
  d.work_dir = ec ? kit::Current_Folder() : found.parent_path().string();
  const int32_t kind = Kind_Of_Extension(Kind_Of_Name(d.input_file));
  if (const std::string refused = Job_File_Refusal(looked_for); !refused.empty()) {
    kit::Error_Message(refused);
    d.input_file.clear();
    m.front.error_flag = true;
    return;
  }
  m.front.file_kind = kind;
  if (kind == Binary_Map) d.bin_file = d.input_file;
  if (kind == Ascii_Map || kind == Map_Format) d.map_file = d.input_file;
  if (kind != Instruction_File) d.input_file.clear();
}

/// The name of the file the job was opened from.
std::string Opened_Name(const Mirandel_Type& m) {
  switch (m.front.file_kind) {
    case Binary_Map: return m.input.bin_file;
    case Ascii_Map:
    case Map_Format: return m.input.map_file;
    default: return m.input.input_file;
  }
}

/// Reads the open binary map file and reports the first section that failed.
void Read_Binary_Map(Mirandel_Type& m, const std::string& file, bool peaks, bool keep_job = false) {
  orvl::Input_File_Stream in(file);
  if (!in) {
    kit::Error_Message(orvl::Unread_File_Text(file, "Error opening the binary file: " + file));
    m.front.error_flag = true;
    return;
  }
  m.map.oblique = {};
  Read_Map_File(m, in, peaks, keep_job);
  Show_Failure(m);
}

/// The map file of a job opened from a text map: converted (MAP format) or checked
/// (ASCII), then its binary map file of the same stem read.
void Read_Text_Map(Mirandel_Type& m) {
  m.input.bin_file = Binary_Name_Of(m.input.map_file);
  if (m.front.file_kind == Map_Format)
    Import_Map_File(m);
  else
    Check_Ascii_Map(m);
  Show_Failure(m);
  if (m.front.error_flag) return;
  Read_Binary_Map(m, m.input.bin_file, false);
}

/// The binary map file that fourier writes for the job: the one its "File bin" line names,
/// else the instruction file's folder and stem followed by ".bin".
std::string Job_Binary_File(const Input_Data& d) {
  if (!orvl::Trim_Text(d.bin_name).empty()) return orvl::Trim_Text(d.bin_name);
  std::string input = orvl::Trim_Text(d.input_file);
  if (orvl::Path_Extension(orvl::Split_Path(input).name).empty()) input += ".inp";
  return fr::Derived_Name(input, ".bin");
}

/// "<file>, line <n>: <text> cannot be read" for an instruction file read only up to it.
std::string Where_Reading_Stopped(const Input_Data& d) {
  const Values_Read_Type& read = d.values_read;
  return read.file + ", line " + std::to_string(read.stopped_line) + ": \"" + orvl::Strip_Text(read.stopped_text) +
         "\" cannot be read";
}

/// Reads the job's instruction file (in the current folder) into the job; an instruction
/// that stops the reading is shown with its file and line.
void Read_Job_File(Mirandel_Type& m) {
  Input_Data& d = m.input;
  m.front.Model_File_Stamp = kit::Stamp_Of_Model_File(d.input_file);
  orvl::Input_File_Stream in(d.input_file);
  // A job file that could not be read whole is not read in part, nor one that could not be
  // looked at to tell later whether it changed.
  const std::string unread = kit::Unstamped_File_Text(m.front.Model_File_Stamp);
  if (!in || !unread.empty()) {
    kit::Error_Message(!in || unread.empty() ? orvl::Unread_File_Text(d.input_file, "Error opening the input file: " + d.input_file)
                                             : unread);
    m.front.error_flag = true;
    return;
  }
  Read_Input_Data(m, in);
  Show_Failure(m);
  std::error_code ec;
  d.values_read.file = fs::absolute(d.input_file, ec).string();
  if (d.values_read.stopped_line > 0)
    kit::Error_Message(Where_Reading_Stopped(d) + ": the job holds the instructions before it");
}

/// Whether `file` is the instruction file the job was read from, which the reading did not
/// reach the end of: saving over it would lose the lines after the one it stopped at.
bool Overwrites_Unread_Lines(const Input_Data& d, const std::string& file) {
  const Values_Read_Type& read = d.values_read;
  if (read.stopped_line == 0 || read.file.empty()) return false;
  std::error_code ec;
  return fs::equivalent(file, read.file, ec);
}

void Edit_Command(Mirandel_Type& m, int32_t page) {
  m.front.cancelled = false;
  Input_Data_Dialog(m, page);
  if (m.front.cancelled || !m.front.modified) return;
  Enable(Cmd_Fourier_Program, true);
  Enable(Cmd_Save, true);
  Enable(Cmd_Print_File, true);
  if (page != Title_Page) Enable(Cmd_Plot, false);
}

/// The map view after a map was loaded; on Unix the start screen afterwards.
void Open_Map_View(Mirandel_Type& m) {
  Map_View(m);
  Draw_Start_Screen(m);
  m.front.failure.clear();
}

/// Whether the job shown may be dropped (Quit, New, Open): after the question of a job with
/// edits not saved, Yes saves them (false when the save did not happen), No drops them,
/// Cancel keeps them.
bool May_Drop_Job(Mirandel_Type& m) {
  return kit::May_Close_Over_Edits(m.front.modified, [&m] {
    Save_Input_Data(m);
    return !m.front.modified;
  });
}

/// Ends the program unless the job's edits are to be kept (false then: the window stays).
bool Quit(Mirandel_Type& m) {
  if (!May_Drop_Job(m)) return false;
  if (m.front.settings_changed) {
    kit::Question_Message("Do you want to save the present settings?");
    if (kit::Dialog_Result() == 1 && !Write_Settings(m, "MIRANDEL")) Show_Failure(m);
  }
  if (!Last_Directory(m, "w")) Show_Failure(m);
  m.front.failure.clear();
  kit::Close_Window(kit::Main_Window);
  return true;
}

/// fourier reads the instruction file: edits not saved in it are saved first (Yes), left out
/// of the run (No, said in the status bar) or keep the run from starting (Cancel).
bool Save_Before_Run(Mirandel_Type& m, bool& left_out) {
  Front_State& f = m.front;
  const std::string input = orvl::Trim_Text(m.input.input_file);
  const kit::Box_Answer answer = kit::Message_Box(
      kit::Box_Buttons::Yes_No_Cancel, kit::Box_Icon::Question,
      "The job has edits that are not saved in " + input + ", the file the Fourier Program reads. Save them first?",
      "Fourier Program");
  if (answer == kit::Box_Answer::Cancel) return false;
  left_out = answer == kit::Box_Answer::No;
  if (left_out) return true;
  Save_Input_Data(m);
  if (f.cancelled || f.error_flag) return false;
  f.modified = false;
  return true;
}

std::string Date_Text() {
  const kit::Date_Type d = kit::Current_Date();
  return orvl::Fortran_Write("(a,i2,a,i2,a,i4)", "Date: ", d.Day, "-", d.Month, "-", d.Year);
}

}  // namespace

std::string Fourier_Program() { return kit::Program_Beside_Self("fourier"); }

// ---------------------------------------------------------------------------
// Running fourier
// ---------------------------------------------------------------------------
void Run_Fourier(Mirandel_Type& m) {
  Front_State& f = m.front;
  f.run_ok = false;
  // A dialog cancelled or a file refused by an earlier command is no reason not to run: the
  // run says itself why it does not start.
  f.cancelled = f.error_flag = false;
  if (orvl::Trim_Text(m.input.input_file).empty()) {
    kit::Error_Message("The job has no instruction file for the Fourier Program: save it first (File / Save)");
    return;
  }
  bool edits_left_out = false;
  if (f.modified && !Save_Before_Run(m, edits_left_out)) return;
  const std::string input = orvl::Trim_Text(m.input.input_file);
  kit::Set_Cursor(kit::Cursor_Kind::Busy);
  Status(1, "Fourier Program is running...");
  if (kit::Load_Dialog(Running_Dialog)) {
    kit::Set_Field_Colour(Running_Label, 0xFF0000, -1);
    kit::Show_Dialog(Running_Dialog, kit::Show_Mode::Modeless);
  }
  kit::Run_Request request;
  request.Arguments = {f.fourier_program.empty() ? Fourier_Program() : f.fourier_program, input};
  request.Wait = true;
  // Its output is kept, for the box to say why a run failed (it goes where the program's own
  // output goes too).
  request.Keep_Output = true;
  const kit::Run_Result result = kit::Run_Program(request);
  if (kit::Dialog_Loaded(Running_Dialog)) kit::Unload_Dialog(Running_Dialog);
  Status(1, "");
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  const std::string listing = Listing_Of(m);
  f.listing_ready = !listing.empty();
  if (f.listing_ready) Enable(Cmd_Output_Fourier, true);
  if (!result.Started) {
    kit::Error_Message("Error executing Fourier Calculations: " + result.Message);
    f.error_flag = true;
  } else if (!result.Finished || result.Exit_Status != 0) {
    // The map of a failed run is missing or older than the job: it is not loaded. The box
    // says why, by the message the program ended on (its listing may be one it could not
    // write, an earlier run's).
    const std::string said = kit::Child_Reason(result);
    kit::Error_Message("Fourier Program finished in Error (exit status " + std::to_string(result.Exit_Status) +
                      "): " + (said.empty() ? std::string() : said + "\n") +
                      (listing.empty() ? result.Message : "see its listing " + listing));
    if (!listing.empty()) Show_Listing(m, listing);
  } else {
    f.run_ok = true;
    Enable(Cmd_Plot, true);
    f.cancelled = false;
  }
  if (edits_left_out) Status(1, "The Fourier Program ran on " + input + " as saved, without the edits");
  Show_File_In_Status(input);
}

void View_Fourier_Output(Mirandel_Type& m) {
  if (m.front.viewer_window == 0) m.front.viewer_window = -1;
  std::string file = Listing_Of(m);
  if (file.empty()) {
    const std::vector<std::string> names =
        kit::Ask_File({kit::File_Mode::Open, "Load Output Fourier File", "Fourier Output |*.out;*.fout|", "", true});
    if (names.empty()) return;
    file = names.front();
  }
  Show_Listing(m, file);
}

void Print_Files(Mirandel_Type& m) {
  const std::vector<std::string> names =
      kit::Ask_File({kit::File_Mode::Open, "Print Fourier Files", "Fourier files|*.inp;*.out;*.fout|", "", false});
  if (names.empty()) return;
  if (!kit::Load_Dialog(Print_Dialog)) return;
  kit::Put_Text(Print_File_Label, "Print " + names.front());
  const int32_t answer = kit::Show_Modal(Print_Dialog);
  kit::Select_Dialog(Print_Dialog);
  const std::string keep = orvl::Trim_Text(kit::Get_Text(Print_Keep_Field));
  kit::Unload_Dialog(Print_Dialog);
  if (answer != kit::Id_Ok) return;
  // A printout kept under the name the dialog shows replaces a file of that name that this
  // window did not write only when the user agrees.
  if (!keep.empty() && !kit::May_Write_File(m.front.Written, keep, kit::Written_Name::Typed, "printout")) return;
  if (!kit::Print_Text_File(names.front(), keep))
    kit::Error_Message("The file " + names.front() + " cannot be printed: " + kit::Kit_Error_Text());
  else
    Status(1, kit::Hardcopy_Message());
}

bool Load_Map(Mirandel_Type& m) {
  Input_Data& d = m.input;
  Front_State& f = m.front;
  switch (f.file_kind) {
    case Instruction_File:
      // After Fourier Program the map of that run is read; otherwise fourier runs first.
      if (!f.map_pending) {
        Run_Fourier(m);
        if (f.error_flag || !f.run_ok) return false;
      }
      f.map_pending = false;
      // fourier writes a binary map only for a job that asks for one: a map file there is
      // that of another run.
      if (!d.write_bin && d.values_read.from_file) {
        kit::Error_Message("The job asks fourier for no binary map file (File bin), so its run left no map to view: "
                           "check \"Binary file\" on the Data Files page, save the job and run it again");
        return false;
      }
      d.bin_file = Job_Binary_File(d);
      break;
    case Ascii_Map:
      d.bin_file = Binary_Name_Of(d.map_file);
      Check_Ascii_Map(m);
      break;
    case Map_Format:
      d.bin_file = Binary_Name_Of(d.map_file);
      Import_Map_File(m);
      break;
    default: break;
  }
  Show_Failure(m);
  if (f.error_flag) return false;
  Reset_Map_View(m);
  f.failure.clear();
  // The map of the job's own run leaves the job as it is: Save writes what the user edited.
  Read_Binary_Map(m, orvl::Trim_Text(d.bin_file), true, f.file_kind == Instruction_File);
  if (f.error_flag) return false;
  Enable(Cmd_Fourier_Program, f.file_kind != Instruction_File);
  Enable(Cmd_Plot, true);
  Enable_Popup(Cmd_Calculations_Menu, true);
  Enable_Popup(Cmd_Edit_Menu, true);
  Enable(Cmd_Save, true);
  Enable(Cmd_Print_File, true);
  return true;
}

// ---------------------------------------------------------------------------
// New, Open, open by name, Save
// ---------------------------------------------------------------------------
void Open_Named_File(Mirandel_Type& m) {
  m.front.error_flag = false;
  Split_Name(m);
  // The later steps (fourier, the binary map) find the file in its own folder.
  if (std::string reason; !m.front.error_flag && !kit::Change_Folder(orvl::Trim_Text(m.input.work_dir), reason)) {
    kit::Error_Message("Cannot change to the working directory " + m.input.work_dir + " (" + reason + ")");
    m.front.error_flag = true;
  }
}

void Open_Input_File(Mirandel_Type& m) {
  Input_Data& d = m.input;
  Front_State& f = m.front;
  f.cancelled = false;
  if (!May_Drop_Job(m)) {
    f.cancelled = true;
    return;
  }
  const std::string dir = orvl::Trim_Text(d.work_dir);
  const std::string folder = kit::Current_Folder();
  // The selector opens in the folder of the open job, else where the last file was chosen.
  const std::vector<std::string> names =
      kit::Ask_File({kit::File_Mode::Open, "Load Input File", "Fourier Input File|*.inp;*.bin;*.asc;*.map|",
                     dir.empty() ? std::string() : dir + f.path_sep, true});
  if (names.empty()) {
    d.work_dir.clear();
    f.cancelled = true;
    Draw_Start_Screen(m);
    f.failure.clear();
    return;
  }
  // A file refused leaves the job shown, and the folder it works in.
  kit::Change_Folder(folder);
  if (const std::string refused = Job_File_Refusal(names.front()); !refused.empty()) {
    kit::Error_Message(refused);
    f.error_flag = true;
    return;
  }
  Reset_Input_Data(m);
  Reset_Map_View(m);
  f.failure.clear();
  d.code = names.front();
  f.error_flag = false;
  Split_Name(m);
  if (!f.error_flag) {
    kit::Change_Folder(orvl::Trim_Text(d.work_dir));
    const std::string name = Opened_Name(m);
    orvl::Input_File_Stream probe(name);
    if (!probe) {
      constexpr std::array<const char*, 4> failures = {"Error opening the input file", "Error opening the binary file",
                                                       "Error opening the ASC file", "Error opening the MAP file"};
      kit::Error_Message(
          orvl::Unread_File_Text(name, std::string(failures[static_cast<std::size_t>(f.file_kind)]) + ": " + name));
      f.error_flag = true;
    }
  }
  Draw_Start_Screen(m);
  f.failure.clear();
  if (f.error_flag || f.cancelled) return;
  switch (f.file_kind) {
    case Instruction_File: {
      Read_Job_File(m);
      Enable(Cmd_Fourier_Program, true);
      Enable(Cmd_Plot, false);
      break;
    }
    case Binary_Map:
      Read_Binary_Map(m, d.bin_file, true);
      if (f.error_flag) return;
      Enable(Cmd_Fourier_Program, false);
      Enable(Cmd_Plot, true);
      break;
    default:
      Read_Text_Map(m);
      if (f.error_flag) return;
      Enable(Cmd_Fourier_Program, false);
      Enable(Cmd_Plot, true);
      break;
  }
  Show_File_In_Status(Opened_Name(m));
  Enable_Popup(Cmd_Edit_Menu, true);
  Enable(Cmd_Calculations_Menu, true);
}

void New_Job(Mirandel_Type& m) {
  Input_Data& d = m.input;
  m.front.cancelled = false;
  if (!May_Drop_Job(m)) {
    m.front.cancelled = true;
    return;
  }
  Input_Data_Dialog(m);
  Draw_Start_Screen(m);
  m.front.failure.clear();
  if (m.front.cancelled) return;
  // The new job is the user's from the start: nothing of a file opened before is kept out
  // of it or carried into it.
  Forget_File_Lines(d);
  if (std::string reason; !kit::Change_Folder(orvl::Trim_Text(d.work_dir), reason)) {
    kit::Error_Message("Cannot change to the working directory " + d.work_dir + " (" + reason + ")");
    m.front.error_flag = true;
    return;
  }
  d.input_file = With_Extension(orvl::Trim_Text(d.code), ".inp");
  m.front.file_kind = Instruction_File;
  Save_Input_Data(m);
  if (m.front.error_flag || m.front.cancelled) return;
  Show_File_In_Status(d.input_file);
  Enable_Popup(Cmd_Edit_Menu, true);
  Enable(Cmd_Calculations_Menu, true);
  Enable(Cmd_Fourier_Program, true);
}

void Save_Job(Mirandel_Type& m) { Save_Input_Data(m); }

void Save_Input_Data(Mirandel_Type& m) {
  Input_Data& d = m.input;
  Front_State& f = m.front;
  f.cancelled = false;
  std::string proposal = d.input_file;
  if (f.file_kind == Binary_Map) proposal = With_Extension(orvl::Trim_Text(d.bin_file), ".inp");
  if (f.file_kind == Ascii_Map || f.file_kind == Map_Format) proposal = With_Extension(orvl::Trim_Text(d.map_file), ".inp");
  // The job's own file, as it was read or saved, is replaced with no question.
  const std::vector<std::string> names = kit::Ask_Model_File(
      {kit::File_Mode::Save, "Save Input Data", "Fourier Input File|*.inp|", proposal, false}, f.Model_File_Stamp);
  // A save not made keeps the edits as edits: Quit and the Fourier Program still ask about them.
  if (names.empty()) {
    f.cancelled = true;
    return;
  }
  std::string file = names.front();
  if (orvl::Path_Extension(orvl::Split_Path(file).name).empty()) file += ".inp";
  if (Overwrites_Unread_Lines(d, file)) {
    kit::Question_Message(Where_Reading_Stopped(d) + ": saving the job over this file loses its lines from there on. "
                          "Save it all the same?");
    if (kit::Dialog_Result() != 1) {
      f.cancelled = true;
      return;
    }
  }
  // A map from a maximum-entropy density file needs no reflections.
  if (orvl::Trim_Text(d.refl_file).empty() && !Uses_Mem_Map(d)) {
    const std::vector<std::string> refl =
        kit::Ask_File({kit::File_Mode::Open, "Load Reflections File", "Fourier Reflections File|*.fou|", "", false});
    // Without a reflection file nothing is written: the job keeps its names.
    if (refl.empty()) {
      f.cancelled = true;
      return;
    }
    d.refl_file = refl.front();
    if (orvl::Path_Extension(orvl::Split_Path(d.refl_file).name).empty()) d.refl_file += ".fou";
  }
  if (!kit::May_Write_Over_Newer(file, f.Model_File_Stamp)) {
    f.cancelled = true;
    return;
  }
  d.input_file = file;
  std::string failure;
  if (!Write_Instruction_File(d, file, failure)) {
    kit::Error_Message(failure);
    f.error_flag = true;
    return;
  }
  f.Model_File_Stamp = kit::Stamp_Of_Written_Model_File(file);
  f.modified = false;
}

// ---------------------------------------------------------------------------
// Start-up and the loop
// ---------------------------------------------------------------------------
bool Start_Mirandel(Mirandel_Type& m) {
  Reset_Input_Data(m);
  kit::Window_Layout layout;
  layout.Title = "Mirandel Program";
  layout.Width = 900;
  layout.Height = 640;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  layout.Menu = Main_Menu;
  if (!kit::Open_Main_Window(layout)) return false;
  kit::Attach_Toolbar(kit::Main_Window, Main_Toolbar);
  kit::Set_Status_Parts(kit::Main_Window, {50, 30, 20});
  Enable_Popup(Cmd_Edit_Menu, false);
  Enable_Popup(Cmd_Calculations_Menu, false);
  for (int32_t c : {Cmd_Plot, Cmd_Save, Cmd_Fourier_Program, Cmd_Output_Fourier}) Enable(c, false);
  Status(3, Date_Text());
  Install_Level_Colours(m);
  Read_Settings(m);
  Reset_Map_View(m);
  Reset_Drawing_Area(m);
  m.front.failure.clear();
  kit::Set_Selector_Folder(kit::Current_Folder());
  const std::string argument = orvl::Trim_Text(kit::Argument(1));
  if (kit::Argument_Count() >= 1 && !argument.empty()) {
    m.input.code = argument;
    Open_Named_File(m);
    if (!m.front.error_flag) kit::Set_Selector_Folder(orvl::Trim_Text(m.input.work_dir));
    // An instruction file is the job, as when it is opened: the map of its run does not
    // replace it.
    if (!m.front.error_flag && m.front.file_kind == Instruction_File) Read_Job_File(m);
    if (!m.front.error_flag) {
      Show_File_In_Status(Opened_Name(m));
      if (Load_Map(m)) Open_Map_View(m);
    }
  } else {
    Last_Directory(m, "r");
  }
  Draw_Start_Screen(m);
  m.front.failure.clear();
  return true;
}

bool Mirandel_Command(Mirandel_Type& m, int32_t command) {
  Front_State& f = m.front;
  switch (command) {
    case Cmd_New: New_Job(m); break;
    case Cmd_Open:
      Open_Input_File(m);
      if (!f.error_flag && !f.cancelled && f.file_kind > Instruction_File) Open_Map_View(m);
      break;
    case Cmd_Save: Save_Job(m); break;
    case Cmd_Print_File: Print_Files(m); break;
    case Cmd_Exit:
    case Cmd_Quit:
      if (Quit(m)) return false;
      break;
    case Cmd_Title: Edit_Command(m, Title_Page); break;
    case Cmd_Data_Files: Edit_Command(m, Page_Files_Id); break;
    case Cmd_Cell: Edit_Command(m, Page_Cell_Id); break;
    case Cmd_Space_Group: Edit_Command(m, Page_Group_Id); break;
    case Cmd_Atoms: Edit_Command(m, Page_Atoms_Id); break;
    case Cmd_List_Info: Edit_Command(m, Page_Output_Id); break;
    case Cmd_Fourier_Procedure: Edit_Command(m, Page_Fourier_Id); break;
    case Cmd_Reflections: Edit_Command(m, Page_Reflections_Id); break;
    case Cmd_Scan_Peaks: Edit_Command(m, Page_Peaks_Id); break;
    case Cmd_Fourier_Program:
      Run_Fourier(m);
      if (f.run_ok) {
        f.map_pending = true;
        if (Load_Map(m)) Open_Map_View(m);
      }
      break;
    case Cmd_Output_Fourier: View_Fourier_Output(m); break;
    case Cmd_Plot: Open_Map_View(m); break;
    case Cmd_Help:
      if (!Show_Help(m)) Show_Failure(m);
      break;
    case Cmd_About: Show_About(m); break;
    default: break;
  }
  return true;
}

void Run_Mirandel(Mirandel_Type& m) {
  for (;;) {
    kit::Message_Type msg;
    kit::Wait_Message(msg);
    switch (msg.Kind) {
      case kit::Message_Kind::Command:
        if (!Mirandel_Command(m, msg.Value)) return;
        break;
      case kit::Message_Kind::Push_Button:
        if (msg.Value == Help_Button && !Open_Help_File(m)) Show_Failure(m);
        break;
      case kit::Message_Kind::Resize:
        if (msg.Window != kit::Main_Window) break;
        Reset_Drawing_Area(m);
        [[fallthrough]];
      case kit::Message_Kind::Expose:
        if (msg.Window != kit::Main_Window) break;
        kit::Select_Window(kit::Main_Window);
        Draw_Start_Screen(m);
        m.front.failure.clear();
        break;
      case kit::Message_Kind::Close_Request:
        if (msg.Window == kit::Main_Window) {
          if (Quit(m)) return;
          break;
        }
        if (msg.Window == m.front.viewer_window) {
          kit::Close_Window(msg.Window);
          m.front.viewer_window = -1;
        }
        break;
      default: break;
    }
  }
}

int32_t Mirandel_Main(Mirandel_Type& m) {
  if (!Start_Mirandel(m)) {
    kit::Error_Message("The main window cannot be opened: " + kit::Kit_Error_Text());
    return 1;
  }
  Run_Mirandel(m);
  return 0;
}

}  // namespace mv
