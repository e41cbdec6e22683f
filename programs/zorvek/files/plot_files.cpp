// plot_files.cpp
// Pattern, profile and buffer files into the profile store; the recent-file list.
#include "programs/zorvek/files/plot_files.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "kit/dialogs.hpp"
#include "kit/resources.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/path_names.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/files/preferences_file.hpp"
#include "programs/zorvek/files/prf_reader.hpp"
#include "library/text/text_lines.hpp"
#include "programs/zorvek/shell/xspace.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "library/text/text_utilities.hpp"

namespace zv {

namespace {

namespace fs = std::filesystem;
constexpr char CR = '\r';
// Both the length of the work array and the count handed to the reader, so changing it changes the
// two together.
constexpr int32_t Max_Patterns_Per_File = 7;

// The error-code overload does not throw: a folder, a missing file or a path that cannot be
// queried gives false.
bool File_Exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string Upper(std::string s) {
  for (char& c : s) c = orvl::Upper_Char(c);
  return s;
}

/// The code of the format chosen in dialog 104, or 0 when the user cancelled.
int32_t Ask_Format(Zorvek_Type& z) {
  kit::Load_Dialog(Dialog_Format);
  // Codes run from 1 while the button array starts at 0. Clamping the remembered code to 1..15
  // keeps the index below valid even when no format has been stored yet: 0 preselects the first
  // button.
  const int32_t code = std::clamp(z.Files.Input_Format_Code, 1, 15);
  kit::Put_Radio(Format_Buttons[static_cast<std::size_t>(code - 1)]);
  const int32_t result = kit::Show_Modal(Dialog_Format);
  int32_t chosen = 0;
  if (result != kit::Id_Cancel) {
    const int32_t button = kit::Get_Radio(Format_Buttons[0]);
    // The position of the pressed button gives the code, so the order of Format_Buttons must match
    // the format codes: a match at index 8 returns 9. The button has to be read before the dialog
    // is unloaded.
    for (std::size_t i = 0; i < Format_Buttons.size(); ++i)
      if (Format_Buttons[i] == button) chosen = static_cast<int32_t>(i + 1);
    // A button outside the table falls back to the preselected code, because 0 is reserved for a
    // cancelled dialog.
    if (chosen == 0) chosen = code;
  }
  kit::Unload_Dialog(Dialog_Format);
  return chosen;
}

/// The format that the extension of a pattern file decides; 0 asks the format dialog.
int32_t Format_By_Extension(const std::string& upper_extension) {
  // The comparison is exact, so the caller passes the extension in upper case and with its dot:
  // "scan.xye" arrives as ".XYE" and gives 9, whereas ".DAT" matches nothing and gives 0.
  const std::string& e = upper_extension;
  if (e == ".CSV" || e == ".UDF" || e == ".JCP" || e == ".XRDML") return 12;
  if (e == ".XY" || e == ".XYS" || e == ".XYE") return 9;
  if (e == ".UXD") return 8;
  if (e == ".SIM" || e == ".MDI") return 1;
  if (e == ".CIF") return 15;
  return 0;
}

// Needs a code of at least 1, since code - 1 is the index. Callers must therefore deal with the 0
// of Format_By_Extension and Ask_Format first.
std::string Format_Name(int32_t code) { return Input_Format_Names[static_cast<std::size_t>(code - 1)]; }

/// The three checks of a freshly read pattern; the message when one fails.
std::optional<std::string> Validate(const orvl::Diffraction_Pattern_Type& p, const std::string& name) {
  if (p.xmin >= p.xmax) return "ERROR Opening file: " + name + CR + "xmin value >= xmax value";
  // Must come before the next check, which reads the first element and the one at npts - 1.
  if (p.npts < 1 || p.x.empty()) return "ERROR in file: " + name + CR + "npts<1";
  // The last point is taken at the smaller of npts and the array length: with npts = 5 and 8
  // stored values, x[0] is compared with x[4]. A pattern of one point is refused here, as its
  // first and last x are the same.
  if (p.x.front() >= p.x[std::min(p.x.size(), static_cast<std::size_t>(p.npts)) - 1])
    return "ERROR Opening file: " + name + CR + "x(1)>=x(npts)";
  return std::nullopt;
}

/// The x-space check of slot k; false (with the message shown) when it is refused.
bool Admit_Slot(Zorvek_Type& z, int32_t k) {
  Profile_Store_Type& s = z.Store;
  // Starts as true, so the slot is admitted only if the flag reads false after the check. This
  // function leaves N_Profiles alone; on false the caller has to give the slot back.
  s.Load_Error = true;
  Check_XSpace_Compatibility(z, Slot_Pattern(s, k), Slot_Info(s, k), s.Load_Error, s.Load_Error_Text);
  if (!s.Load_Error) return true;
  Error_Message(orvl::Trim_Text(s.Load_Error_Text));
  return false;
}

// Run this before kind and format_name are filled in, because it clears the record first. File
// name and folder come from z.Files, which must already describe the file being read.
void Prepare_Data_Info(Zorvek_Type& z, int32_t k) {
  Profile_Info_Type& info = Slot_Info(z.Store, k);
  Clear_Profile_Info(info);
  info.file_name = orvl::Trim_Text(z.Files.Current_File_Name);
  info.file_path = orvl::Trim_Text(z.Files.Current_Directory);
}

// Expects Current_Directory without a closing separator, which Open_Pattern_Files cuts off:
// "/data" and "a.dat" give "/data/a.dat", and an empty folder gives "/a.dat" for a file in the
// root.
std::string Full_Name(const Zorvek_Type& z) {
  return orvl::Trim_Text(z.Files.Current_Directory) + z.Config.DirSep + orvl::Trim_Text(z.Files.Current_File_Name);
}

/// Reads one single-pattern file into the next slot; false ends the whole call.
bool Read_One_Pattern(Zorvek_Type& z, int32_t code) {
  Profile_Store_Type& s = z.Store;
  const std::string name = orvl::Shown_File_Name(Full_Name(z));
  // Raising the count claims the slot, and the refusals below lower it again, so what was read
  // stays beyond the count and is overwritten by the next load. The caller has already checked
  // that a slot is free.
  ++s.N_Profiles;
  const int32_t k = s.N_Profiles;
  orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(s, k);
  // A slot given back earlier may still hold data; starting from a fresh pattern keeps its arrays
  // and flags out of this one.
  pat = orvl::Diffraction_Pattern_Type{};
  orvl::Read_Pattern_File(Full_Name(z), pat, Format_Name(code));
  if (orvl::Patterns_Error()) {
    Error_Message("ERROR in file: " + name + CR + orvl::Trim_Text(orvl::Patterns_Error_Text()));
    --s.N_Profiles;
    return false;
  }
  if (const auto bad = Validate(pat, name)) {
    Error_Message(*bad);
    --s.N_Profiles;
    return false;
  }
  if (pat.alloc_x && static_cast<std::size_t>(pat.npts) != pat.x.size()) Copy_Slot_Arrays_To_Pattern(s, pat);
  Prepare_Data_Info(z, k);
  Profile_Info_Type& info = Slot_Info(s, k);
  // Adds up to nine calculated intensities, indexes 1 to 9, to tell a real calculated curve from
  // an array of zeros. Nine values of 0.01 sum to 0.09, well above the 1.0e-4 threshold, and make
  // the pattern "RIETV".
  float sum = 0.0f;
  if (pat.alloc_ycalc)
    for (std::size_t i = 1; i < 10 && i < pat.ycalc.size(); ++i) sum += pat.ycalc[i];
  // N_Profiles equals k here. Past slot 20 a pattern is stored as "DATA" even when it carries a
  // calculated curve.
  if (s.N_Profiles <= 20 && sum > 1.0e-4f) {
    info.kind = "RIETV";
    Slot_Flag(s.Profile_Has_Calc, k) = true;
    if (code == 15) Slot_Flag(s.Profile_Has_Bgr, k) = true;
  } else {
    info.kind = "DATA";
  }
  info.format_name = Format_Name(code);
  // A pattern refused for its x-space costs only its own slot. Returning true lets the remaining
  // files of the selection be read, unlike the read and validation failures above, which end the
  // call.
  if (!Admit_Slot(z, k)) {
    --s.N_Profiles;
    return true;
  }
  Add_Recent_File(z, Full_Name(z));
  Update_Recent_Files_Menu(z.Config);
  return true;
}

/// The banks of a multi-pattern file, one slot each, as long as slots are free.
void Read_Multi_Patterns(Zorvek_Type& z) {
  Profile_Store_Type& s = z.Store;
  const std::string name = orvl::Shown_File_Name(Full_Name(z));
  std::vector<orvl::Diffraction_Pattern_Type> work(Max_Patterns_Per_File);
  int32_t n = Max_Patterns_Per_File;
  orvl::Read_Multi_Pattern_File(Full_Name(z), work, n, "ISIS");
  if (orvl::Patterns_Error()) {
    Error_Message("ERROR in file: " + name + CR + orvl::Trim_Text(orvl::Patterns_Error_Text()));
    return;
  }
  // The reader may change n, and the loop uses it to index work, so it is held within the array's
  // length.
  n = std::clamp(n, 0, Max_Patterns_Per_File);
  int32_t kept = 0;
  for (int32_t p = 0; p < n; ++p) {
    // Tested for each bank because the caller has made sure of one free slot only, while a file
    // can bring seven. With 3 slots free and 5 acceptable banks, three are stored and the message
    // reads "Only 3 of the 5".
    if (s.N_Profiles >= Max_Profiles) {
      // The banks that find no free slot are not stored; the user is told how many.
      Error_Message("The maximum number of profiles has been attained!" + std::string(1, CR) + "Only " +
                    std::to_string(kept) + " of the " + std::to_string(n) + " patterns of " + name +
                    " have been kept");
      return;
    }
    ++s.N_Profiles;
    const int32_t k = s.N_Profiles;
    orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(s, k);
    pat = work[static_cast<std::size_t>(p)];
    if (const auto bad = Validate(pat, name)) {
      Error_Message(*bad);
      --s.N_Profiles;
      // A bad bank does not stop the others: its slot is given back and the next bank takes the
      // same k.
      continue;
    }
    if (pat.alloc_x && static_cast<std::size_t>(pat.npts) != pat.x.size()) Copy_Slot_Arrays_To_Pattern(s, pat);
    Prepare_Data_Info(z, k);
    Profile_Info_Type& info = Slot_Info(s, k);
    info.kind = "DATA";
    info.format_name = "ISIS";
    if (!Admit_Slot(z, k)) {
      --s.N_Profiles;
      continue;
    }
    ++kept;
    // Repeating this for further banks of the same file changes nothing, since Add_Recent_File
    // returns at once when the name already heads the list.
    Add_Recent_File(z, Full_Name(z));
    Update_Recent_Files_Menu(z.Config);
  }
}

/// The refinement-profile steps shared by Open_Prf_File and Open_Recent_File.
void Open_Prf_Steps(Zorvek_Type& z, const std::string& selection) {
  Profile_Store_Type& s = z.Store;
  std::string name = selection;
  // A selection may come with NUL characters after the name. If the trimmed length ends exactly
  // two characters past the start of the first NUL, say nul = 5 and last = 7, the first five
  // characters are kept. A NUL still present after that is taken as a separator between several
  // names.
  const std::size_t nul = name.find('\0');
  const std::size_t last = orvl::Len_Trim(name);
  if (nul != std::string::npos && last >= 1 && nul + 2 == last) name = name.substr(0, nul);
  if (name.find('\0') != std::string::npos) {
    Error_Message("Trying to select more than one file!");
    return;
  }
  z.Files.Prf_File_Name = orvl::Trim_Text(name);
  if (s.N_Profiles >= Max_Profiles) {
    Info_Message("The maximum number of profiles has been attained!");
    return;
  }
  if (const std::string refused =
          orvl::Nul_Byte_File_Refusal(z.Files.Prf_File_Name, orvl::Shown_File_Name(z.Files.Prf_File_Name));
      !refused.empty()) {
    Error_Message(refused);
    return;
  }
  // The slot is claimed after the refusals above, so those can return without restoring the count.
  // From here on a failure has to lower it.
  ++s.N_Profiles;
  const int32_t k = s.N_Profiles;
  s.Load_Error = true;
  Read_PRF_File(z.Files.Prf_File_Name, Slot_Pattern(s, k), Slot_Info(s, k), s.Load_Error, s.Load_Error_Text);
  if (s.Load_Error) {
    Error_Message(orvl::Message_Within(s.Load_Error_Text, 200));
    --s.N_Profiles;
    return;
  }
  const std::string prf = "PRF";
  Set_XSpace_Menus_From(z, Slot_Pattern(s, k).scat_var, Slot_Pattern(s, k), &prf);
  // One refinement profile is kept at a time, so the new one is read into a temporary slot first.
  // With 4 profiles and the old one in slot 2, it is read into slot 5; Yes copies 5 over 2, and
  // the count returns to 4.
  if (s.PRF_In_Main) {
    const int32_t m = s.Main_PRF_Slot;
    // Slots are numbered from 1, so 0 means that the flag and the recorded slot contradict each
    // other.
    if (m == 0) throw Zorvek_Fault("Fault /vkz_io_files/Open_Prf_File/37");
    const std::string text = ("The main window contain a PRF profile:" + std::string(2, CR) +
                              orvl::Trim_Text(Slot_Info(s, m).file_name) + std::string(2, CR) +
                              "Do you want overwrite this profile?");
    if (kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Exclamation, text, "Warning", 2) ==
        kit::Box_Answer::Yes) {
      Copy_Profile_Pattern(Slot_Pattern(s, k), Slot_Pattern(s, m));
      Copy_Profile_Info(Slot_Info(s, k), Slot_Info(s, m));
    }
    // Done for either answer: after Yes the data live in slot m, after No the new profile is
    // dropped.
    --s.N_Profiles;
  }
  Add_Recent_File(z, z.Files.Prf_File_Name);
  Update_Recent_Files_Menu(z.Config);
  s.PRF_In_Main = true;
}

}  // namespace

// Read_Recent_Files and Write_Recent_Files both take the path from here, so they work on the same
// file.
std::string Recent_Files_Path(const Zorvek_Type& z) {
  return orvl::Trim_Text(z.Config.StartDir) + z.Config.DirSep + orvl::Trim_Text(z.Config.RecentList_File);
}

void Add_Recent_File(Zorvek_Type& z, const std::string& name_text) {
  auto& list = z.Config.Recent_Files;
  // Each entry is the file's full name, kept whole: a name relative to the current folder,
  // or one cut short, would name another folder's file once a selector or a run has moved it.
  std::string name = orvl::Trim_Text(name_text);
  std::error_code ec;
  // Normalising makes different spellings of one path compare equal: "/data/run/../a.dat" becomes
  // "/data/a.dat". If the path cannot be made absolute, the name is kept as given.
  if (const std::filesystem::path full = std::filesystem::absolute(name, ec); !ec && !name.empty())
    name = full.lexically_normal().string();
  // Position of the name in the list counted from 1, with 0 meaning that it is not there.
  int32_t m = 0;
  for (int32_t i = 1; i <= N_Recent_Files; ++i)
    if (orvl::Trim_Text(list[static_cast<std::size_t>(i - 1)]) == name) m = i;
  if (m == 1) return;
  if (m == 0) {
    // Runs from the end so that an entry is copied before it is overwritten. The oldest position
    // falls off: in a list of three, A B C becomes D A B.
    for (std::size_t i = N_Recent_Files - 1; i > 0; --i) list[i] = list[i - 1];
  } else {
    // A known name changes places with the first entry and the rest stay put: opening C in A B C
    // gives C B A, not C A B.
    list[static_cast<std::size_t>(m - 1)] = list[0];
  }
  list[0] = name;
}

void Read_Recent_Files(Zorvek_Type& z) {
  orvl::Input_File_Stream in(Recent_Files_Path(z));
  // A list file that cannot be opened leaves the entries as they are, without a message. A short
  // file likewise leaves the entries past its end untouched.
  if (!in) return;
  for (std::size_t i = 0; i < N_Recent_Files; ++i) {
    std::string line;
    if (!orvl::Get_Text_Line(in, line)) break;
    z.Config.Recent_Files[i] = orvl::Trim_Text(line);
  }
}

void Write_Recent_Files(const Zorvek_Type& z) {
  std::vector<std::string> lines;
  // Empty entries are written too, as blank lines, so that entry i stands on line i when the list
  // is read back.
  for (const std::string& e : z.Config.Recent_Files) lines.push_back(orvl::Trim_Text(e));
  std::string why;
  if (!orvl::Replace_File(Recent_Files_Path(z), lines, why)) Error_Message("The list of recent files was not saved: " + why);
}

void Open_Pattern_Files(Zorvek_Type& z, const std::string& name) {
  Profile_Store_Type& s = z.Store;
  // Kept for the last statement, which has to know whether the store was empty before this call.
  const int32_t at_entry = s.N_Profiles;
  std::vector<std::string> names;
  if (orvl::Len_Trim(name) == 0) {
    names = kit::Ask_File({kit::File_Mode::Open_Many, "Select data files to open",
                           "Input Data File |*.dat;*.xy;*.xys;*.xye;*.gr;*.uxd;*.sub;*.udf;*.csv;*.xrdml;*.bac;*.gsa;"
                           "*.gss;*.sim;*.mdi;*.cif|",
                           "", false});
    if (names.empty()) return;
  } else {
    names.push_back(orvl::Trim_Text(name));
  }
  // One extension decides the format of the whole selection: that of the last name.
  int32_t code = Format_By_Extension(Upper(orvl::Path_Extension(names.back())));
  if (code == 0) {
    code = Ask_Format(z);
    if (code == 0) return;
  }
  // Remembered so that the format dialog preselects this code the next time it opens.
  z.Files.Input_Format_Code = code;
  // Goes backwards, so the name that decided the format is read first and takes the first free
  // slot: a selection of A, B, C is stored as C, B, A.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const orvl::Path_Parts parts = orvl::Split_Path(*it);
    // The folder part ends with a separator, which is cut off because Full_Name adds one. A bare
    // name has no folder part and is looked for in the current folder.
    z.Files.Current_Directory =
        parts.folder.empty() ? kit::Current_Folder() : parts.folder.substr(0, parts.folder.size() - 1);
    z.Files.Current_File_Name = parts.name;
    if (s.N_Profiles + 1 > Max_Profiles) {
      Error_Message("The maximum number of profiles has been attained!");
      // Leaves the loop rather than the function, so the closing steps still run for the profiles
      // already loaded.
      break;
    }
    // Every format read here is text: a file with a NUL byte is none of them.
    if (const std::string refused = orvl::Nul_Byte_File_Refusal(Full_Name(z), orvl::Shown_File_Name(Full_Name(z)));
        !refused.empty()) {
      Error_Message(refused);
      return;
    }
    if (code == 14) {
      Read_Multi_Patterns(z);
      continue;
    }
    if (!Read_One_Pattern(z, code)) return;
  }
  // Slots start at 1, and the count can still be 0 here when the patterns read were all refused.
  if (s.N_Profiles >= 1)
    orvl::Release_Pattern_Arrays(Slot_Pattern(s, s.N_Profiles), s.N_Profiles > 20 ? "DATA" : "RIETV");
  // True when an empty store received at least two profiles in this call: going from 0 to 3 sets
  // it, while 0 to 1 or 2 to 5 clears it.
  s.Uniform_Profiles = at_entry == 0 && s.N_Profiles > 1;
}

void Open_Prf_File(Zorvek_Type& z, const std::string& name) { Open_Prf_Steps(z, name); }

void Open_Buffer_File(Zorvek_Type& z, const std::string& name_text) {
  Profile_Store_Type& s = z.Store;
  const int32_t at_entry = s.N_Profiles;
  std::string name = orvl::Trim_Text(name_text);
  if (name.empty()) {
    const std::vector<std::string> chosen =
        kit::Ask_File({kit::File_Mode::Open, "Load Buffer Data File", "Buffer Data File (*.buf)|*.buf|", "", false});
    if (chosen.empty()) return;
    name = orvl::Trim_Text(chosen.front());
  }
  // Ok does not stop the call: it goes on with the missing name, and the result of
  // Read_Buffer_List then decides.
  if (!File_Exists(name) &&
      kit::Message_Box(kit::Box_Buttons::Ok_Cancel, kit::Box_Icon::Stop, "File doesn't exist...", "File doesn't exist",
                       2) != kit::Box_Answer::Ok)
    return;
  Add_Recent_File(z, name);
  Update_Recent_Files_Menu(z.Config);
  // Asked once and applied to all entries; unlike in Open_Pattern_Files, their extensions play no
  // part.
  const int32_t code = Ask_Format(z);
  if (code == 0) return;
  z.Files.Input_Format_Code = code;
  const Buffer_List_Type list = Read_Buffer_List(name, z.Config.DirSep);
  if (!list.ok) {
    Error_Message(list.error);
    return;
  }
  // A buffer without a caption leaves the present title alone.
  if (list.has_caption) z.Plot.Prefs.Title_Multi = list.caption;
  for (const Buffer_Entry& e : list.entries) {
    if (s.N_Profiles + 1 > Max_Profiles) {
      Error_Message("The maximum number of profiles has been attained!");
      return;
    }
    ++s.N_Profiles;
    const int32_t k = s.N_Profiles;
    orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(s, k);
    pat = orvl::Diffraction_Pattern_Type{};
    orvl::Read_Pattern_File(e.path, pat, Format_Name(code));
    if (orvl::Patterns_Error()) {
      Error_Message("ERROR Opening file: " + e.name + CR + orvl::Trim_Text(orvl::Patterns_Error_Text()));
      // The profiles this buffer brought are dropped; those loaded before it stay.
      s.N_Profiles = at_entry;
      // Leaving the loop instead of returning lets Uniform_Profiles be set again below; with the
      // count back at at_entry it becomes false.
      break;
    }
    // Keeps what follows the tag, the 4 being the length of "COMM": "run COMM sample 3" becomes
    // "sample 3". If the tag ends the title, c + 4 equals its length and substr gives an empty
    // string rather than throwing.
    if (const std::size_t c = pat.title.find("COMM"); c != std::string::npos)
      pat.title = orvl::Strip_Text(pat.title.substr(c + 4));
    orvl::Release_Pattern_Arrays(pat, "DATA");
    Profile_Info_Type& info = Slot_Info(s, k);
    Clear_Profile_Info(info);
    info.file_name = e.name;
    info.file_path = e.directory;
    info.kind = "DATA";
    // A refused entry gives its slot back and the next one reuses it.
    if (!Admit_Slot(z, k)) --s.N_Profiles;
  }
  s.Uniform_Profiles = at_entry == 0 && s.N_Profiles > 1;
}

void Save_Buffer_File(Zorvek_Type& z) {
  // The kit's save selector asks before a file that exists is replaced.
  const std::vector<std::string> chosen =
      kit::Ask_File({kit::File_Mode::Save, "Save Buffer Data File", "Buffer Data File (*.buf)|*.buf|", "", false});
  if (chosen.empty()) return;
  std::vector<std::string> lines;
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) {
    const Profile_Info_Type& info = Slot_Info(z.Store, k);
    // Profiles of another kind, such as "RIETV", are left out. The buffer holds paths and no
    // intensities, so loading it reads the data files again.
    if (orvl::Trim_Text(info.kind) == "DATA")
      lines.push_back(orvl::Trim_Text(info.file_path) + z.Config.DirSep + orvl::Trim_Text(info.file_name));
  }
  std::string why;
  if (!orvl::Replace_File(chosen.front(), lines, why)) Error_Message("Unable to write buffer file!\n" + why);
}

void Open_Recent_File(Zorvek_Type& z, const std::string& name_text) {
  const std::string name = orvl::Trim_Text(name_text);
  if (name.empty()) {
    Error_Message("Bad name: len_trim=0");
    return;
  }
  // The extension includes its dot, as the comparisons below show, and is cut to ten characters.
  const std::string ext = orvl::Path_Extension(name).substr(0, 10);
  if (ext.empty()) {
    Error_Message("Bad name: without extension");
    return;
  }
  // Compares case exactly, which is why the lists hold both spellings.
  auto is = [&ext](std::initializer_list<const char*> list) {
    for (const char* e : list)
      if (ext == e) return true;
    return false;
  };
  // The name is known to be non-empty here, so the functions called do not open their file
  // selector.
  if (is({".buf", ".BUF"}))
    Open_Buffer_File(z, name);
  else if (is({".dat", ".DAT", ".xy", ".xys", ".XY", ".XYS", ".bac", ".BAC", ".gss", ".GSS"}))
    Open_Pattern_Files(z, name);
  else if (is({".prf", ".PRF"}))
    Open_Prf_Steps(z, name);
  else
    Error_Message("Unknown file extension ");
}


void Read_Preferences_File(Zorvek_Type& z, const std::string& path, bool& err, std::string& errmess) {
  Read_Preferences(path, z.Config, z.Plot.Prefs, err, errmess);
}

// Any location other than "local" is treated as global. On Windows that is Kestrane_Dir, or
// Settings_Dir when the former is blank; elsewhere it is the folder ".kst" under HOME, for example
// "/home/user/.kst".
std::string Preferences_File_Path(const Config_Type& c, const std::string& location) {
  const std::string name = orvl::Trim_Text(c.setfilename);
  // "local" is the current folder on every system; "global" the settings folder.
  if (orvl::Trim_Text(location) == "local") return orvl::Trim_Text(kit::Current_Folder()) + c.DirSep + name;
  if (c.OpSystem == "WIND") {
    const std::string suite = orvl::Trim_Text(c.Kestrane_Dir);
    return (suite.empty() ? orvl::Trim_Text(c.Settings_Dir) : suite) + c.DirSep + name;
  }
  const std::string folder = orvl::Trim_Text(kit::Environment_Variable("HOME")) + c.DirSep + ".kst";
  // Asking for the path can therefore create the folder, so that a following write finds it in
  // place.
  if (!kit::Folder_Exists(folder)) kit::Make_Folder(folder);
  return folder + c.DirSep + name;
}

void Write_Preferences_File(Zorvek_Type& z, const std::string& location, bool& err, std::string& errmess) {
  Write_Preferences(Preferences_File_Path(z.Config, location), z.Config, z.Plot.Prefs, err, errmess);
}

}  // namespace zv
