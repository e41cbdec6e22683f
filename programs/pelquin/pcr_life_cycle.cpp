// pcr_life_cycle.cpp
// How a control file enters the model and leaves it: New, Open, Reload, Close, Save, Save
// As, and the check after every event whether another program changed the file on disk.
// The model is read and written only by the refinement program's reader and writer. A
// control file is read into a model of its own: one that does not read is said and leaves
// the editor with the model it held, so that no later save can write a half-read model and
// no refused Open drops the model shown. Whatever drops or replaces a model with edits not
// saved asks first; a model without edits is not written again over its own file.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/path_names.hpp"
#include "library/text/program_stop.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/control_file/control_file.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/writer/control_file_writer.hpp"
#include "library/text/text_lines.hpp"

namespace pelquin {

namespace {

namespace fs = std::filesystem;

constexpr const char* Pcr_Filter = "Kestrane Input File|*.pcr|";
constexpr const char* Pcr_Title = "Kestrane Files (PCR)";
constexpr std::size_t Joined_Message_Length = 800;

/// The working folder changed for the time a control file is read, so that the files it
/// names (resolution files, data files) are found beside it, as the refinement program
/// finds them when it runs there.
class Folder_Of_Control_File {
 public:
  explicit Folder_Of_Control_File(const std::string& code) {
    std::error_code ec;
    saved_ = fs::current_path(ec);
    const fs::path folder = fs::path(code).parent_path();
    if (!folder.empty()) fs::current_path(folder, ec);
  }
  ~Folder_Of_Control_File() {
    std::error_code ec;
    if (!saved_.empty()) fs::current_path(saved_, ec);
  }
  Folder_Of_Control_File(const Folder_Of_Control_File&) = delete;
  Folder_Of_Control_File& operator=(const Folder_Of_Control_File&) = delete;

 private:
  fs::path saved_;
};

std::string Absolute_Code(const std::string& code) {
  std::error_code ec;
  const fs::path p = fs::absolute(fs::path(orvl::Trim_Text(code)), ec);
  return ec ? orvl::Trim_Text(code) : p.lexically_normal().string();
}

/// The model emptied: defaults, no pattern and no phase.
void Empty_Model(Pelquin_Type& e) { Default_Model(*e.Run); }

/// The length of the UTF-8 sequence that starts at `i` of `text`; 0 when none does there.
std::size_t Utf8_Length(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((byte(i + k) >> 6) != 0x2) return 0;
  return n;
}

/// `text` as a box may show it: a byte that no text holds (a control character, a broken
/// UTF-8 sequence: a line of a binary file quoted by the reader) shows as '?'.
std::string Shown_Text(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = Utf8_Length(text, i);
    if (n == 0 || (n == 1 && ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F))) {
      shown += '?';
      ++i;
    } else {
      shown.append(text, i, n);
      i += n;
    }
  }
  return shown;
}

/// The reader's message lines, trimmed and joined by carriage returns, at most 800 characters.
std::string Reader_Message(const ks::Read_State_Type& read_state) {
  std::string text;
  const auto& lines = read_state.LINE_READ_MESSAGES.Line;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\r';
    text += orvl::Strip_Text(lines[i]);
  }
  if (text.empty()) text = "The control file could not be read";
  return Shown_Text(orvl::Message_Within(text, Joined_Message_Length));
}

/// The code words of `run` composed again after a numbering (tables already composed are
/// left as they are).
void Compose_Codes(ks::Run_Type& run) {
  if (run.Model.CODES_SPLIT) ks::RESTORE_CODES(run.Model);
}

/// Numbers for the codes given as multipliers only, and the code words composed again. (The
/// dialogs take the signed background code from the count and the model the pattern keeps:
/// ks::Background_Code, ks::Set_Background_Code.)
void Post_Read_Conversion(ks::Run_Type& run) {
  ks::ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  Compose_Codes(run);
}

/// {code}.pcr read into a model of its own; null, with `failure` naming the file and saying
/// why, when it cannot be read.
std::unique_ptr<ks::Run_Type> Read_Model(const std::string& given_code, std::string& failure) {
  std::unique_ptr<ks::Run_Type> model_run = New_Editor_Run();
  ks::Run_Type& run = *model_run;
  const std::string code = Absolute_Code(given_code);
  const std::string file = code + ".pcr";
  if (std::string binary = orvl::Nul_Byte_File_Refusal(file, file); !binary.empty()) {
    failure = std::move(binary);
    return nullptr;
  }
  try {
    Folder_Of_Control_File in_folder(code);
    run.Model.JOB_CODE = code;
    // The reader sets every field to its default itself, once it knows the patterns.
    run.Model.NPATTERNS = 1;
    // A file of the one-pattern layout names no data file: its data file is named after it,
    // as when the refinement program runs on it alone, so that a save in the layout of
    // several patterns names it.
    run.Model.Pattern_Data_Set(1).Data_File = fs::path(code).filename().string();
    run.Model.Pattern_Data_Set(1).Data_File_Ext.clear();
    for (const char* ext : {".dat", ".int", ".csv"})
      if (run.Model.Pattern_Data_Set(1).Data_File_Ext.empty() && fs::exists(code + ext))
        run.Model.Pattern_Data_Set(1).Data_File_Ext = ext;
    run.Read.CONSOLE_PROMPT = false;
    ks::Clear_Read_State(run.Read);
    // Read only: a control file that may not be written is opened all the same (a save
    // then says why it cannot write it).
    if (const int ios = orvl::Open_Unit(1, file, orvl::Unit_Status::Old, orvl::Unit_Action::Read); ios != orvl::Iostat_OK) {
      failure = " => " + orvl::Open_Failure_Text(ios, "Error opening file: " + file);
    } else {
      ks::READ_CONTROL_FILE(run);
      orvl::Close_Unit(1);
      const std::string not_read = "The control file " + file + " could not be read:\r";
      if (run.Read.LINE_READ_STATUS != 0) {
        failure = not_read + Reader_Message(run.Read);
      } else if (run.Model.NPATTERNS > Editor_Patterns) {
        failure = "The control file " + file + " holds " + std::to_string(run.Model.NPATTERNS) +
                  " patterns: the editor handles at most " + std::to_string(Editor_Patterns);
      } else {
        Post_Read_Conversion(run);
        if (run.Read.LINE_READ_STATUS != 0) failure = not_read + Reader_Message(run.Read);
      }
    }
  } catch (const orvl::Program_Stop& stop) {
    failure = "The control file " + file + " could not be read: " + Shown_Text(orvl::Strip_Text(stop.what()));
  }
  if (orvl::Unit_Is_Connected(1)) orvl::Close_Unit(1);
  if (!failure.empty()) return nullptr;
  return model_run;
}

/// The save selector, in the folder of the model's control file with its name (for a model
/// with no file of its own, the name its code proposes: that of an imported structure), or in
/// the current folder for a model without a code; the chosen path or blank.
std::string Ask_Save_Name(const Pelquin_Type& e) {
  const std::string code = orvl::Trim_Text(e.State.Code);
  kit::File_Request request;
  request.Mode = kit::File_Mode::Save;
  request.Title = Pcr_Title;
  request.Filter = Pcr_Filter;
  request.Name = code.empty() ? Selector_Folder(e) : Absolute_Code(code) + ".pcr";
  request.Change_Folder = true;
  // The model's own control file, as it was read or written, is replaced with no question.
  const std::vector<std::string> chosen = kit::Ask_Model_File(request, e.State.Model_File_Stamp);
  return chosen.empty() ? std::string() : chosen.front();
}

void Take_Stamp(Pelquin_Type& e) {
  const std::string file = orvl::Trim_Text(e.State.Code) + ".pcr";
  e.State.PCR_DISK_STAMP = Disk_Stamp(file);
  e.State.Model_File_Stamp = kit::Stamp_Of_Written_Model_File(file);
}

/// Whether the model may be written to `path`: a control file changed on disk since the
/// model was read from it or written to it (by a run, by another program) is replaced only
/// when the user agrees.
bool May_Write_Over(const Pelquin_Type& e, const std::string& path) {
  const bool refined = e.State.PCR_RUN_STAMP.Stamp.Exists && kit::Stamp_Of_Model_File(path) == e.State.PCR_RUN_STAMP;
  return kit::May_Write_Over_Newer(path, e.State.Model_File_Stamp,
                                   refined ? "the run of Kestrane refined it, and the model shown holds the values "
                                             "before that run"
                                           : "");
}

/// Whether Save has nothing to write: the model holds no edits and its control file is as
/// it read or wrote it (a file changed since, by another program, is written over once the
/// user agrees).
bool Nothing_To_Save(Pelquin_Type& e, const std::string& path) {
  return e.State.PCR_OF_MODEL && e.State.PCR_DISK_STAMP[0] > 0 && Disk_Stamp(path) == e.State.PCR_DISK_STAMP &&
         !Unsaved_Edits(e);
}

}  // namespace

std::string Selector_Folder(const Pelquin_Type& e) {
  const std::string code = orvl::Trim_Text(e.State.Code);
  if (!code.empty()) return fs::path(Absolute_Code(code)).parent_path().string();
  return kit::Current_Folder();
}

std::string Code_Of_Path(const std::string& path) {
  const std::string p = orvl::Trim_Text(path);
  const auto dot = p.rfind('.');
  const auto sep = p.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return p;
  return p.substr(0, dot);
}

std::string Folder_Of_Path(const std::string& path, char separator) {
  const std::string p = orvl::Trim_Text(path);
  const auto sep = p.find_last_of(std::string("/\\") + separator);
  return sep == std::string::npos ? std::string() : p.substr(0, sep);
}

std::array<std::int32_t, 7> Disk_Stamp(const std::string& file) {
  std::array<std::int32_t, 7> stamp{};
  const std::int64_t size = kit::File_Size(file);
  const auto date = kit::File_Stamp(file);
  if (size < 0 || !date) return stamp;
  stamp = {static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX)), date->Year, date->Month, date->Day,
           date->Hour, date->Minute, date->Second};
  return stamp;
}

bool Stamp_Changed(const std::array<std::int32_t, 7>& stored, const std::array<std::int32_t, 7>& now) {
  if (now[0] < 1 || stored[0] < 1) return false;
  for (std::size_t i = 1; i < 7; ++i) {
    if (now[i] < stored[i]) return false;
    if (now[i] > stored[i]) return true;
  }
  return now[0] != stored[0];
}

void Number_Codes(Pelquin_Type& e) {
  ks::Run_Type& run = *e.Run;
  // A box ticked over a fixed value leaves a code 1 that must become a parameter of its own
  // when the file is written, also where the file numbers its codes itself: otherwise the
  // composed code would be 0 and the tick lost.
  const bool aut = run.Model.RUN_ITEMS.Aut;
  run.Model.RUN_ITEMS.Aut = true;
  ks::ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  run.Model.RUN_ITEMS.Aut = aut;
}

void COMPOSE_CODES(Pelquin_Type& e) {
  // The refinement program composes every table from its numbers and multipliers after a
  // numbering; composed tables are left as they are.
  Compose_Codes(*e.Run);
}

bool Number_Model(Pelquin_Type& e, std::string& failure) {
  ks::Run_Type& run = *e.Run;
  std::vector<std::int32_t> vectors;
  // The opposites of the vectors of the marked phases are made again from the vectors.
  for (std::int32_t ph = 1; ph <= run.Model.NPHASE; ++ph) {
    ks::Phase_Items_Type& it = run.Model.Phase_Data_Set(ph).Items;
    vectors.push_back(it.Nvk);
    if (it.Nvk_Marker != 0) it.Nvk /= 2;
  }
  try {
    ks::Clear_Read_State(run.Read);
    ks::SymmetryConstraints(run.Model, run.Messages, run.Read);
    if (run.Read.LINE_READ_STATUS == 0) Number_Codes(e);
    if (run.Read.LINE_READ_STATUS != 0) failure = Reader_Message(run.Read);
  } catch (const orvl::Program_Stop& stop) {
    failure = "The parameters could not be numbered: " + orvl::Strip_Text(stop.what());
  }
  if (failure.empty()) return true;
  // Refused before the vectors were doubled again: they stay as they were.
  for (std::size_t ph = 0; ph < vectors.size(); ++ph)
    run.Model.Phase_Data_Set(static_cast<std::int32_t>(ph) + 1).Items.Nvk = vectors[ph];
  return false;
}

bool Write_Model(Pelquin_Type& e, const std::string& path) {
  if (!May_Write_Over(e, path)) return false;
  ks::Run_Type& run = *e.Run;
  const std::string saved_code = run.Model.JOB_CODE;
  std::string failure;
  try {
    run.Model.RUN_ITEMS.Pcr = 1;
    if (Number_Model(e, failure)) {
      if (orvl::Unit_Is_Connected(1)) orvl::Close_Unit(1);
      run.Model.JOB_CODE = Code_Of_Path(path);
      const float chi2 = run.Model.RUN_ITEMS.PREVIOUS_CHI2;
      run.Cycle.GLOBAL_CHI2 = chi2 < 1.0e8f ? chi2 : 0.0f;
      // The layout the user sees in the output options (the classical one as read, or as
      // chosen there), whatever the title.
      ks::WRITE_PCR(run, ks::Pcr_Layout_Rule::As_Set);
      if (run.Read.PCR_Error) failure = orvl::Trim_Text(run.Read.PCR_Error_Text);
    }
  } catch (const orvl::Program_Stop& stop) {
    failure = "The control file " + path + " could not be written: " + orvl::Strip_Text(stop.what());
  }
  COMPOSE_CODES(e);
  run.Model.JOB_CODE = saved_code;
  // The model's own file, written, is the one the next write checks against.
  if (failure.empty() && Absolute_Code(Code_Of_Path(path)) == Absolute_Code(e.State.Code)) Take_Stamp(e);
  if (failure.empty()) return true;
  kit::Error_Message(failure);
  return false;
}

void New_Pcr_File(Pelquin_Type& e) {
  if (!May_Close_Editor(e)) return;
  ks::Run_Type& run = *e.Run;
  e.State.PCR_SAVED = false;
  e.State.PCR_IS_NEW = true;
  e.State.PCR_OF_MODEL = false;
  e.State.PCR_DISK_STAMP = {};
  e.State.Model_File_Stamp = {};
  e.State.Code.clear();
  Allocate_Model(run);
  Empty_Model(e);
  run.Model.RUN_ITEMS.Title = "COMM ";
  Note_Model_Saved(e);
  Enable_Section_Buttons(true);
  Enable_File_Commands(true);
  Show_Status_Bar(e);
  Show_Default_Picture();
}

bool Open_Pcr_File(Pelquin_Type& e, const std::string& given_code) {
  const std::string code = orvl::Trim_Text(given_code);
  if (code.empty()) return false;
  const std::string file = code + ".pcr";
  if (const std::string refused =
          orvl::Input_File_Refusal(file, "The required input file wasn't found: " + orvl::Shown_File_Name(file));
      !refused.empty()) {
    kit::Error_Message(refused);
    return false;
  }
  const std::array<std::int32_t, 7> stamp = Disk_Stamp(file);
  const kit::Model_File_Stamp_Type seen = kit::Stamp_Of_Model_File(file);
  // A control file that could not be looked at cannot be told changed later: it is not taken.
  if (const std::string unread = kit::Unstamped_File_Text(seen); !unread.empty()) {
    kit::Error_Message(unread);
    return false;
  }
  std::string failure;
  std::unique_ptr<ks::Run_Type> read = Read_Model(code, failure);
  if (!read) {
    kit::Error_Message(failure);
    return false;
  }
  e.Run = std::move(read);
  e.State.Code = code;
  e.State.PCR_SAVED = false;
  e.State.PCR_IS_NEW = false;
  e.State.PCR_OF_MODEL = true;
  e.State.PCR_DISK_STAMP = stamp;
  e.State.Model_File_Stamp = seen;
  Note_Model_Saved(e);
  Enable_Section_Buttons(true);
  Enable_File_Commands(true);
  Enable_View_Commands(e);
  Show_Status_Bar(e);
  Show_Code_Picture(e, true);
  return true;
}

void Open_Pcr_File(Pelquin_Type& e) {
  if (!e.State.Argument_Refusal.empty()) {
    kit::Error_Message(e.State.Argument_Refusal);
    e.State.Argument_Refusal.clear();
    e.State.Code.clear();
    Show_Status_Bar(e);
    return;
  }
  const std::string code = orvl::Trim_Text(e.State.Code);
  if (code.empty() || Open_Pcr_File(e, code)) return;
  // A code that names no file of the model (the command line's) goes with the file refused.
  if (!e.State.PCR_OF_MODEL) {
    e.State.Code.clear();
    Show_Status_Bar(e);
  }
}

void Select_And_Open_Pcr(Pelquin_Type& e) {
  if (!May_Close_Editor(e)) return;
  kit::File_Request request;
  request.Mode = kit::File_Mode::Open;
  request.Title = Pcr_Title;
  request.Filter = Pcr_Filter;
  request.Name = Selector_Folder(e);
  request.Change_Folder = true;
  const Model_Place_Type place = Model_Place(e);
  const std::vector<std::string> chosen = kit::Ask_File(request);
  if (chosen.empty()) return;
  e.State.Settings.LastDirectory = Folder_Of_Path(chosen.front(), e.State.Settings.Separator);
  if (!Open_Pcr_File(e, Code_Of_Path(chosen.front()))) Back_To_Place(e, place);
}

void Reload_Pcr_File(Pelquin_Type& e) {
  // A model with no file of its own has nothing to be read again from.
  const std::string code = orvl::Trim_Text(e.State.Code);
  if (code.empty() || !e.State.PCR_OF_MODEL || !May_Close_Editor(e)) return;
  Open_Pcr_File(e, code);
}

void Close_Pcr_File(Pelquin_Type& e) {
  if (!May_Close_Editor(e)) return;
  e.State.PCR_SAVED = false;
  e.State.PCR_OF_MODEL = false;
  e.State.PCR_DISK_STAMP = {};
  e.State.Model_File_Stamp = {};
  e.State.Code.clear();
  Empty_Model(e);
  Note_Model_Saved(e);
  Enable_Section_Buttons(false);
  Enable_File_Commands(false);
  Show_Status_Bar(e);
  Show_Default_Picture();
}

void Save_Pcr_File(Pelquin_Type& e) {
  // A model with no file of its own (new, imported, from the template) is saved under a name
  // the user gives; the selector asks before a file that exists is replaced.
  if (orvl::Trim_Text(e.State.Code).empty() || !e.State.PCR_OF_MODEL) {
    const std::string chosen = Ask_Save_Name(e);
    if (chosen.empty()) return;
    e.State.Settings.LastDirectory = Folder_Of_Path(chosen, e.State.Settings.Separator);
    e.State.Code = Code_Of_Path(chosen);
    e.State.PCR_OF_MODEL = true;
  }
  const std::string code = orvl::Trim_Text(e.State.Code);
  const std::string path = Absolute_Code(code) + ".pcr";
  if (Nothing_To_Save(e, path)) {
    e.State.PCR_SAVED = true;
    return;
  }
  if (!Write_Model(e, path)) return;
  e.State.PCR_SAVED = true;
  e.State.PCR_OF_MODEL = true;
  Note_Model_Saved(e);
  Take_Stamp(e);
  // A name just chosen shows in the status bar.
  Show_Status_Bar(e);
}

void Save_Pcr_File_As(Pelquin_Type& e) {
  const std::string chosen = Ask_Save_Name(e);
  // Cancelled, the model is written to its own file only: one without a file writes nothing.
  if (chosen.empty() && !e.State.PCR_OF_MODEL) return Show_Status_Bar(e);
  if (!chosen.empty()) {
    e.State.Settings.LastDirectory = Folder_Of_Path(chosen, e.State.Settings.Separator);
    e.State.Code = Code_Of_Path(chosen);
  }
  const std::string code = orvl::Trim_Text(e.State.Code);
  if (code.empty()) return Show_Status_Bar(e);
  const std::string path = Absolute_Code(code) + ".pcr";
  if (Write_Model(e, path)) {
    e.State.PCR_OF_MODEL = true;
    Note_Model_Saved(e);
    Take_Stamp(e);
  }
  Show_Status_Bar(e);
}

void Check_Pcr_Changed(Pelquin_Type& e) {
  // Only the model's own file is followed: a file of the name an import proposes is not its.
  const std::string code = orvl::Trim_Text(e.State.Code);
  if (code.empty() || !e.State.PCR_OF_MODEL) return;
  if (!Stamp_Changed(e.State.PCR_DISK_STAMP, Disk_Stamp(code + ".pcr"))) return;
  Reload_If_Asked(e, "The PCR File was modified by external program\r\nRe-load PCR File?");
}

void Reload_If_Asked(Pelquin_Type& e, const std::string& question) {
  const std::string code = orvl::Trim_Text(e.State.Code);
  if (code.empty()) return;
  const std::array<std::int32_t, 7> now = Disk_Stamp(code + ".pcr");
  // Edits not saved are kept unless the user lets them go (the kit's rule of a re-read).
  if (kit::May_Read_Again(Unsaved_Edits(e), code + ".pcr", question) && Open_Pcr_File(e, code)) return;
  if (now == e.State.PCR_DISK_STAMP) return;
  // The change is not asked about again; the model shown, no longer the file on disk, holds
  // what the file does not: Save writes it, Exit asks about it.
  e.State.PCR_DISK_STAMP = now;
  e.State.Saved_Lines = {"\n" + code + ".pcr was changed on disk"};
}

namespace {

/// The lines Save would write of the model, numbered as it stands; nothing for a model whose
/// work arrays were never allocated (no model was ever made). A model the writer refuses
/// gives a line that no file holds.
std::vector<std::string> Model_Lines(Pelquin_Type& e) {
  ks::Run_Type& run = *e.Run;
  if (!run.Lsq.NAMPAR.Allocated()) return {};
  try {
    return ks::Control_File_Lines(run, ks::Pcr_Layout_Rule::As_Set);
  } catch (const orvl::Program_Stop& stop) {
    return {"\n" + orvl::Strip_Text(stop.what())};
  }
}

}  // namespace

void Note_Model_Saved(Pelquin_Type& e) { e.State.Saved_Lines = Model_Lines(e); }

Model_Place_Type Model_Place(Pelquin_Type& e) {
  return {e.State.Code, e.State.PCR_OF_MODEL, kit::Current_Folder(), Model_Lines(e)};
}

void Back_To_Place(Pelquin_Type& e, const Model_Place_Type& place) {
  if (Model_Lines(e) != place.Lines) return;
  e.State.Code = place.Code;
  e.State.PCR_OF_MODEL = place.PCR_OF_MODEL;
  kit::Change_Folder(place.Folder);
  Show_Status_Bar(e);
}

bool Unsaved_Edits(Pelquin_Type& e) { return Model_Lines(e) != e.State.Saved_Lines; }

bool May_Close_Editor(Pelquin_Type& e) {
  return kit::May_Close_Over_Edits(Unsaved_Edits(e), [&e] {
    Save_Pcr_File(e);
    return !Unsaved_Edits(e);
  });
}

}  // namespace pelquin
