// numors.cpp
// Numors as profiles, the numor-range and instrument dialogs, the retrieval program's
// input file, and the numor header viewer.
#include "programs/zorvek/files/numors.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/instrument/instrument.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/configuration.hpp"
#include "programs/zorvek/shell/xspace.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

namespace fs = std::filesystem;
using Field_Kind = kit::Field_Kind;
constexpr char CR = '\r';
constexpr int32_t Largest_Run_Number = 999999;  // the largest with a six-digit name

// The dialog's option numbers count from 1 in this order, and Numor_Range_Dialog turns them back
// into names by it.
const std::vector<std::string> Range_Instruments{"Belsk", "Dovex", "Cadro", "Eskor", "Abrel", "Tuvrin"};

// One group of the instrument dialog. names[t - 1] belongs to types[t - 1], but `names` may be the
// shorter: the last group has two types and one list, so an index has to be checked against
// `names`.
struct Instrument_Group_Type {
  std::string name;
  std::vector<std::string> types;
  std::vector<std::vector<std::string>> names;  // per type
};
const std::vector<Instrument_Group_Type>& Instrument_Groups() {
  static const std::vector<Instrument_Group_Type> groups{
      {"Diffraction (DIF)",
       {"Powder Diffractometers", "Single-crystal Diffractometers"},
       {{"Abrel", "Belsk", "Cadro", "Eskor", "Dovex", "Tuvrin"},
        {"Wendra", "Jaskor", "Fenlo", "Gavro", "Kalvo", "Istrel", "Kembra", "Xalvo", "Vorsk"}}},
      {"Large Scale Structures (LSS)",
       {"Large-scale structure Diffractometers", "Reflectometers"},
       {{"Morven", "Hulden", "Nuvra", "Trelvo"}, {"Sarvik", "Pelvor", "Rondel"}}},
      {"Time of Flight (TOF / HR)",
       {"Time of Flight Spectrometers", "High-resolution Spectometers"},
       {{"Kolvar", "Lindro", "Mestal", "Lusko", "Nordak"}, {"Poska", "Rasko", "Sindra", "Ulmen", "Varno"}}},
      {"Triple Axis (TAS)", {"Three-axis Spectrometers", " "}, {{"Havren", "Pardo", "Rulvo", "Telvo", "Quisk", "Ostrel"}}}};
  return groups;
}

/// A folder of its own for the numors extracted by one command, removed with it.
class Extraction_Folder {
 public:
  Extraction_Folder() {
    std::error_code ec;
    // mkdtemp writes the folder's final name over the six X, so the text has to end in them and be
    // writable. When there is no temporary directory or the folder cannot be made, path_ stays
    // blank, which the users of the class test.
    std::string pattern = (fs::temp_directory_path(ec) / "zorvek_numors_XXXXXX").string();
    if (!ec && ::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Extraction_Folder() {
    std::error_code ec;
    // The form with an error code is used because a destructor must not throw.
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  // A copy would remove the folder while the other object still uses it.
  Extraction_Folder(const Extraction_Folder&) = delete;
  Extraction_Folder& operator=(const Extraction_Folder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

/// The expanded copy of a compressed numor; blank (with the reason shown or in the error
/// state) when there is none. `skipped` says the numor is passed over, not failed.
std::string Expand_Compressed_Numor(const Extraction_Folder& folder, const std::string& path, bool& skipped) {
  // A missing folder is reported here and passes the numor over. A failed extraction returns blank
  // with `skipped` false, and the caller has to look at the instrument module's error state.
  skipped = false;
  if (folder.Path().empty()) {
    Info_Message("No temporary directory was found in your system");
    skipped = true;
    return {};
  }
  return orvl::Extract_Numor_File(path, folder.Path());
}

/// The name the instrument module's readers know the instrument by.
std::string Reader_Name(const std::string& instrument) {
  const std::string key = orvl::Numor_Reader_Key(instrument);
  return key.empty() ? orvl::Trim_Text(instrument) : key;
}

/// The numor at `path` read as a powder numor of `instrument`, extracted first when
/// compressed; the path that was read (blank when the numor is passed over). Failures
/// through the instrument module's error state.
std::string Read_Numor(const Extraction_Folder& folder, const std::string& path, const std::string& instrument,
                       orvl::Powder_Numor_Type& numor, bool& skipped) {
  skipped = false;
  std::string read = path;
  if (path.find(".Z") != std::string::npos) {
    read = Expand_Compressed_Numor(folder, path, skipped);
    if (read.empty()) return {};
  }
  orvl::Read_Powder_Numor(read, Reader_Name(instrument), numor);
  // The numor is in memory by now; the returned path serves as a name in messages and in the
  // profile, not for reading again.
  orvl::Remove_Extracted_Numor(read);
  return read;
}

// Dropped concerns one numor and lets Load_Numors go on with the next; Store_Full ends its loop.
enum class Added { Yes, Dropped, Store_Full };

/// Numor `numor` as the next profile; a pattern that fails a check or does not fit the X
/// space is dropped with its message.
Added Add_Numor_Profile(Zorvek_Type& z, const orvl::Powder_Numor_Type& numor, const std::string& path,
                        const std::string& file_name) {
  Profile_Store_Type& s = z.Store;
  if (s.N_Profiles >= Max_Profiles) {
    Info_Message("The maximum number of profiles has been attained!");
    return Added::Store_Full;
  }
  // The slot is counted at once and filled in place. Each refusal below goes through `drop`, which
  // sets the count back to n - 1, so the next numor takes the half-filled slot again.
  const int32_t n = ++s.N_Profiles;
  orvl::Diffraction_Pattern_Type& p = Slot_Pattern(s, n);
  Clear_Profile_Pattern(p);
  orvl::Adding_Numors_Diffpattern({numor}, 1, {true}, p);
  const auto drop = [&](const std::string& text) {
    Error_Message(text);
    s.N_Profiles = n - 1;
    return Added::Dropped;
  };
  // Written as a negated comparison, so that a NaN limit is refused as well as equal or reversed
  // ones.
  if (!(p.xmin < p.xmax)) return drop("ERROR Opening file: " + path + CR + "xmin value >= xmax value");
  if (p.npts < 1 || p.x.size() < 1) return drop("ERROR in file: " + path + CR + "npts<1");
  // The last point is the smaller of npts and the length of x, less one: npts 5 with 8 abscissae
  // looks at x[4]. Both are at least 1 here, so the unsigned subtraction cannot wrap.
  const std::size_t last = std::min(static_cast<std::size_t>(p.npts), p.x.size()) - 1;
  if (!(p.x[0] < p.x[last])) return drop("ERROR Opening file: " + path + CR + "x(1)>=x(npts)");
  if (static_cast<std::size_t>(p.npts) != p.x.size()) Copy_Slot_Arrays_To_Pattern(s, p);
  Profile_Info_Type& info = Slot_Info(s, n);
  Clear_Profile_Info(info);
  info.file_name = file_name;
  info.file_path.clear();
  info.kind = "DATA";
  info.format_name = numor.Instrm;
  info.refl_code.assign(1, 0);
  info.refl_phase.assign(1, 0);
  info.refl_position.assign(1, 0.0f);
  info.refl_label.assign(1, std::string());
  // Set beforehand, so the profile counts as refused unless the check clears the flag.
  s.Load_Error = true;
  Check_XSpace_Compatibility(z, p, info, s.Load_Error, s.Load_Error_Text);
  if (s.Load_Error) return drop(s.Load_Error_Text);
  // Only a numor that passed the checks gets here; a dropped one leaves the recent files and their
  // menu as they were.
  Add_Recent_File(z, orvl::Trim_Text(file_name));
  Update_Recent_Files_Menu(z.Config);
  return Added::Yes;
}

void End_Of_Load(Zorvek_Type& z) {
  Profile_Store_Type& s = z.Store;
  if (s.N_Profiles > 0) {
    // Only the last profile is handled, and the choice turns on the count: 20 profiles still give
    // "RIETV", 21 give "DATA". An empty store has no last slot, hence the test above.
    orvl::Diffraction_Pattern_Type& p = Slot_Pattern(s, s.N_Profiles);
    orvl::Release_Pattern_Arrays(p, s.N_Profiles > 20 ? "DATA" : "RIETV");
  }
  s.Uniform_Profiles = true;
}

/// Reads the numors at `paths` (file names `names`) in place of the profiles held.
void Load_Numors(Zorvek_Type& z, const std::string& instrument, const std::vector<std::string>& paths,
                 const std::vector<std::string>& names, bool name_is_read_path) {
  // One folder serves the whole list, and its destructor clears it on each way out, the early
  // return included.
  Extraction_Folder folder;
  orvl::Powder_Numor_Type numor;
  // The store is emptied before the first read, so the former profiles are gone even when that
  // read fails.
  z.Store.N_Profiles = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    bool skipped = false;
    const std::string read = Read_Numor(folder, paths[i], instrument, numor, skipped);
    // Tested ahead of the error state, since a numor passed over has already had its message.
    if (skipped) continue;
    if (orvl::Instrument_Error()) {
      Error_Message(orvl::Trim_Text(orvl::Instrument_Error_Text()));
      // A read that fails ends the command; the numors added before it stay in the store.
      return;
    }
    // `names` is used only when name_is_read_path is false, and then has to be as long as `paths`.
    if (Add_Numor_Profile(z, numor, read, name_is_read_path ? read : names[i]) == Added::Store_Full) break;
  }
  End_Of_Load(z);
}

/// The header block of one numor appended to `unit`: false when the command must end
/// (an instrument without a header reader, or a numor that cannot be read).
bool Write_Header(const Extraction_Folder& folder, const std::string& path, const std::string& instrument, int32_t unit,
                  bool& stop) {
  // `stop` tells the two kinds of false apart: it is set when a numor cannot be extracted or read,
  // and stays false when the instrument has no header reader. View_Numor_Header deletes its file
  // only in the first case.
  stop = false;
  std::string read = path;
  if (path.find(".Z") != std::string::npos) {
    bool skipped = false;
    read = Expand_Compressed_Numor(folder, path, skipped);
    if (skipped) return true;
    if (read.empty()) {
      Error_Message(orvl::Trim_Text(orvl::Instrument_Error_Text()));
      stop = true;
      return false;
    }
  }
  // Compared in capitals, so that a name taken from a folder such as "belsk" matches.
  const std::string key = orvl::Upper_Case(orvl::Trim_Text(instrument));
  bool ok = true;
  if (key == "BELSK" || key == "DOVEX" || key == "ESKOR" || key == "ABREL" || key == "CADRO") {
    orvl::Powder_Numor_Type numor;
    orvl::Read_Powder_Numor(read, Reader_Name(instrument), numor, true);
    if (!orvl::Instrument_Error()) orvl::Write_HeaderInfo_Powder_Numor(numor, unit);
  } else if (key == "FENLO" || key == "ISTREL") {
    orvl::SXTAL_Numor_Type numor;
    orvl::Read_SXTAL_Numor(read, Reader_Name(instrument), numor, true);
    if (!orvl::Instrument_Error()) orvl::Write_HeaderInfo_SXTAL_Numor(numor, unit);
  } else {
    Info_Message("Impossible to read Numor of Instrument " + orvl::Trim_Text(instrument));
    ok = false;
  }
  orvl::Remove_Extracted_Numor(read);
  if (ok && orvl::Instrument_Error()) {
    // The reader names the line; the numor read is named here.
    Error_Message(orvl::Trim_Text(path) + ": " + orvl::Trim_Text(orvl::Instrument_Error_Text()));
    stop = true;
    return false;
  }
  return ok;
}

/// The files chosen in the numor selector: their folder and names; empty after Cancel.
std::vector<std::string> Choose_Numors() {
  return kit::Ask_File({kit::File_Mode::Open_Many, "Select Numors to open", "Numor Data File |*.*;*.Z|", "", false});
}

/// The instrument of a selection: from its path, else chosen in the instrument dialog.
std::string Selection_Instrument(const std::vector<std::string>& chosen, char sep) {
  // A single file is examined by its whole path, several by the folder of the first, so they are
  // all taken to come from one instrument. `chosen` must not be empty.
  const std::string examined = chosen.size() == 1 ? chosen.front() : orvl::Split_Path(chosen.front()).folder;
  std::string instrument = Instrument_From_Path(examined, sep);
  if (orvl::Trim_Text(instrument).empty()) Select_Instrument_Dialog(instrument);
  return orvl::Trim_Text(instrument);
}

// Cuts at the last ".Z": "012345.Z" gives "012345", and a name without it comes back whole.
std::string Name_Without_Z(const std::string& name) {
  const std::size_t z = name.rfind(".Z");
  return z == std::string::npos ? name : name.substr(0, z);
}

}  // namespace

void Load_Numor_Files(Zorvek_Type& z, const std::string& instrument, const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  // names[i] has to stay in step with paths[i], as Load_Numors pairs them by index.
  for (const std::string& p : paths) names.push_back(Name_Without_Z(orvl::Split_Path(p).name));
  Load_Numors(z, instrument, paths, names, false);
}

std::string Instrument_From_Path(const std::string& path, char separator) {
  const std::string text = path.substr(0, orvl::Len_Trim(path));
  std::vector<std::size_t> pos;
  // Every separator counts, however deep the path.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == separator) pos.push_back(i);
  // The text between separator i and the next one, or the end of the path. What stands before the
  // first separator belongs to no component, and two separators in a row give a blank one.
  const auto component = [&](std::size_t i) {
    const std::size_t from = pos[i] + 1;
    const std::size_t to = i + 1 < pos.size() ? pos[i + 1] : text.size();
    return text.substr(from, to > from ? to - from : 0);
  };
  for (std::size_t i = 0; i < pos.size(); ++i) {
    const std::string comp = component(i);
    if (comp.empty()) continue;
    // Six characters are compared: "data-1" and "data-12" both match, whereas "data" has to be the
    // whole component, so "database" does not.
    const std::string c = comp.substr(0, 6);
    const std::string t = orvl::Trim_Text(c);
    int32_t number = 0;
    // A cycle is exactly three digits with a value above zero: "201" counts; "000", "+12" and
    // "2011" do not.
    const bool cycle = t.size() == 3 && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) &&
                       orvl::List_Read(t, number) == orvl::Iostat_OK && number > 0;
    if (t == "data" || c == "data-1" || cycle) {
      // The component that follows; none when this one is the last.
      if (i + 1 >= pos.size()) return {};
      // The first matching component decides, and the one after it is cut to eight characters:
      // "/users/201/belsk/012345" gives "belsk".
      return component(i + 1).substr(0, 8);
    }
  }
  return {};
}

std::string Retrieval_Command_Line(const Retrieval_Options_Type& o) {
  // With Belsk, folder /data, runs 12 to 15, monitor 10000 and the first button of each radio
  // group, the options are -ins Belsk, -dir "/data", -num 12 15 (the padding of the
  // eight-character field kept between the numbers), -nor 10000.00 and -fmt 1.
  std::string cmd = "-ins " + orvl::Trim_Text(o.instrument);
  cmd += " -dir \"" + orvl::Trim_Text(o.folder) + "\"";
  cmd += " -num " + orvl::Trim_Text(orvl::Strip_Text(orvl::Fortran_Write("(2i8)", o.first, o.last)));
  // A monitor of 99 or less leaves the option out altogether.
  if (o.monitor > 99.0f) cmd += " -nor " + orvl::Strip_Text(orvl::Fortran_Write("(f12.2)", o.monitor));
  cmd += o.format == 1 ? " -fmt 1" : " -fmt 2";
  if (o.code_file) cmd += " -cod \"" + orvl::Trim_Text(o.code_text) + "\"";
  if (o.temperature_names) cmd += " -lab T";
  // Summation 1 adds no option. The numbers 2 to 4 are positions in the list of radio buttons that
  // Numor_Range_Dialog gives to Radio_Position, so that order and these tests must agree.
  if (o.summation == 2) cmd += " -add N " + orvl::Strip_Text(orvl::Fortran_Write("(i4)", o.block_size));
  if (o.summation == 3) cmd += " -add";
  if (o.summation == 4) cmd += " -add T " + orvl::Strip_Text(orvl::Fortran_Write("(f8.3)", o.temperature_step));
  return cmd;
}

namespace {

/// The smallest and largest run numbers among the names of `folder` that read as numbers.
void Scan_Run_Numbers(const std::string& folder, int32_t& first, int32_t& last) {
  std::error_code ec;
  int32_t count = 0;
  // An error while listing ends the scan quietly, and so does the 90000th entry; names passed over
  // count towards that limit too.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && count < 90000; it.increment(ec), ++count) {
    const std::string name = it->path().filename().string().substr(0, 10);
    int32_t number = 0;
    // The character test comes first and refuses names such as "notes.txt"; "012345" reads as
    // 12345.
    if (name.find_first_not_of("0123456789 +-") != std::string::npos) continue;
    if (orvl::List_Read(name, number) != orvl::Iostat_OK) continue;
    // The range is only widened: the caller's starting values take part in it, and they stay as
    // they are when no name reads as a number.
    first = std::min(first, number);
    last = std::max(last, number);
  }
}

void Write_Retrieval_Input(Zorvek_Type& z, const Retrieval_Options_Type& o, const std::string& save_folder,
                           const std::string& name) {
  const std::string cmd = Retrieval_Command_Line(o);
  // Without a save folder the bare name is used, which the system resolves against the current
  // folder.
  const std::string file =
      orvl::Trim_Text(save_folder).empty() ? orvl::Trim_Text(name) : orvl::Join_Path(orvl::Trim_Text(save_folder), orvl::Trim_Text(name));
  // The name the dialog shows: a file of that name that this window did not write is replaced
  // only when the user agrees.
  if (!kit::May_Write_File(z.Written, file, kit::Written_Name::Typed, "input file for Obtaris")) return;
  orvl::Rewritten_File out(file);
  out.Stream() << cmd << '\n';
  // Success is reported only after Close, where a failed write shows up.
  if (!out.Close()) {
    Error_Message("The input file for Obtaris " + file + " cannot be written: " + out.Why());
    return;
  }
  const std::string shown = "Input File for Obtaris: " + orvl::Trim_Text(name) + " has been created " + CR;
  if (orvl::Trim_Text(save_folder).empty())
    Info_Message(shown + "The written command line is: " + CR + cmd);
  else
    Info_Message(shown + "The directory to store data files is: " + CR + orvl::Trim_Text(save_folder) + CR +
                 "The written command line is: " + CR + cmd);
}

int32_t Radio_Position(std::initializer_list<int32_t> group) {
  int32_t k = 1;
  // Get_Radio is asked through the first field of the group and gives the field that is set. For
  // Range_Each, Range_Blocks, Range_Single and Range_By_Temperature with Range_Single set, the
  // result is 3. An answer outside the list gives 1, the first choice. The list must hold at least
  // one field.
  const int32_t chosen = kit::Get_Radio(*group.begin());
  for (int32_t f : group) {
    if (f == chosen) return k;
    ++k;
  }
  return 1;
}

}  // namespace

void Numor_Range_Dialog(Zorvek_Type& z, Numor_Range_Type& range) {
  // Cleared first, so that a dialog that is cancelled or cannot be loaded leaves no instrument, by
  // which Open_Instrument_Numors knows that there is nothing to do.
  range = Numor_Range_Type{};
  std::string save_folder;
  if (!kit::Load_Dialog(Dialog_Numor_Range)) return;
  kit::Put_Items(Range_Instrument, Range_Instruments);
  kit::Put_Option(Range_Instrument, 1);
  kit::Put_Integer(Range_First, 0);
  kit::Put_Integer(Range_Last, 0);
  kit::Put_Text(Range_Input_Name, "obtaris.inp");
  kit::Put_Real(Range_Monitor, 10000.0, "F14.2");
  kit::Put_Real(Range_Temperature_Step, 0.5, "F8.3");
  kit::Put_Integer(Range_Block_Size, 0);
  // One button in each of the three radio groups is set, so Radio_Position finds a choice in them
  // from the start.
  for (int32_t f : {Range_Uncompressed, Range_Format_XYS, Range_Each}) kit::Put_Radio(f);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  const int32_t result = kit::Show_Modal(Dialog_Numor_Range, [&](const kit::Message_Type& m) {
    if (m.Window != Dialog_Numor_Range || m.Kind != kit::Message_Kind::Push_Button) return false;
    if (m.Value == Range_Browse) {
      const std::optional<std::string> chosen = kit::Ask_Folder("Select Data Directory", kit::Get_Text(Range_Folder));
      if (chosen) {
        kit::Change_Folder(*chosen);
        kit::Put_Text(Range_Folder, orvl::Trim_Text(*chosen));
        // The scan writes straight into `range`, but OK reads both fields again, so numbers typed
        // over the proposal win.
        Scan_Run_Numbers(*chosen, range.first, range.last);
        kit::Put_Integer(Range_First, range.first);
        kit::Put_Integer(Range_Last, range.last);
      }
      return false;
    }
    if (m.Value == Range_Browse_Save) {
      const std::optional<std::string> chosen =
          kit::Ask_Folder("Select Directory to store dat files and Obtaris input file", kit::Get_Text(Range_Save_Folder));
      if (chosen) {
        kit::Change_Folder(*chosen);
        save_folder = orvl::Trim_Text(*chosen);
        kit::Put_Text(Range_Save_Folder, save_folder);
      }
      return false;
    }
    return false;
  });
  const bool ok = result == kit::Id_Ok;
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  if (ok) {
    // Option numbers count from 1; one outside the list gives a blank instrument, which the caller
    // treats like Cancel.
    const int32_t choice = kit::Get_Option(Range_Instrument);
    const std::string instrument =
        choice >= 1 && choice <= static_cast<int32_t>(Range_Instruments.size()) ? Range_Instruments[static_cast<std::size_t>(choice - 1)] : "";
    range.folder = kit::Get_Text(Range_Folder);
    int32_t first = 0, last = 0;
    kit::Get_Integer(Range_First, first);
    kit::Get_Integer(Range_Last, last);
    range.first = first;
    range.last = last;
    if (last < first) {
      Info_Message("No Numors for allocating are present!!!");
      range.instrument = instrument;  // the store is emptied, nothing is read
    } else {
      range.instrument = instrument;
      range.compressed = Radio_Position({Range_Uncompressed, Range_Compressed}) == 2;
      if (kit::Get_Check(Range_Save_Only)) {
        range.save_only = true;
        // Saving only the input file implies writing it, so the box is set here, before the test
        // below reads it.
        kit::Put_Check(Range_Write_Input, true);
      }
      if (kit::Get_Check(Range_Write_Input)) {
        Retrieval_Options_Type o;
        o.instrument = instrument;
        o.folder = range.folder;
        o.first = first;
        o.last = last;
        kit::Get_Real(Range_Monitor, o.monitor);
        o.format = Radio_Position({Range_Format_XYS, Range_Format_Inst5});
        o.code_file = kit::Get_Check(Range_Code_File);
        o.code_text = kit::Get_Text(Range_Code_Text);
        o.temperature_names = kit::Get_Check(Range_Temperature_Names);
        o.summation = Radio_Position({Range_Each, Range_Blocks, Range_Single, Range_By_Temperature});
        kit::Get_Integer(Range_Block_Size, o.block_size);
        kit::Get_Real(Range_Temperature_Step, o.temperature_step);
        Write_Retrieval_Input(z, o, save_folder, kit::Get_Text(Range_Input_Name));
      }
    }
  }
  kit::Unload_Dialog(Dialog_Numor_Range);
}

void Select_Instrument_Dialog(std::string& name) {
  name.clear();
  if (!kit::Load_Dialog(Dialog_Instrument)) return;
  const auto& groups = Instrument_Groups();
  std::vector<std::string> group_names;
  for (const auto& g : groups) group_names.push_back(g.name);
  kit::Put_Items(Instrument_Group, group_names);
  kit::Put_Option(Instrument_Group, 1);
  // Fills the lists that depend on group g and type t, both counted from 1. With `types` the type
  // list is renewed too and set to its first entry. A type without a list of names leaves the name
  // list as it is.
  const auto fill = [&](int32_t g, int32_t t, bool types) {
    const Instrument_Group_Type& grp = groups[static_cast<std::size_t>(g - 1)];
    if (types) {
      kit::Put_Items(Instrument_Type, grp.types);
      kit::Put_Option(Instrument_Type, 1);
    }
    if (t >= 1 && t <= static_cast<int32_t>(grp.names.size())) {
      kit::Put_Items(Instrument_Name, grp.names[static_cast<std::size_t>(t - 1)]);
      kit::Put_Option(Instrument_Name, 1);
    }
  };
  fill(1, 1, true);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  const int32_t result = kit::Show_Modal(Dialog_Instrument, [&](const kit::Message_Type& m) {
    if (m.Window != Dialog_Instrument || m.Kind != kit::Message_Kind::Field_Changed) return false;
    const int32_t g = kit::Get_Option(Instrument_Group);
    if (g < 1 || g > static_cast<int32_t>(groups.size())) return false;
    // A new group starts at its first type, since the old type belonged to another list. A new
    // type renews only the names, so the type just chosen is kept.
    if (m.Value == Instrument_Group) fill(g, 1, true);
    if (m.Value == Instrument_Type) fill(g, kit::Get_Option(Instrument_Type), false);
    return false;
  });
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  if (result == kit::Id_Ok) {
    const std::vector<std::string> items = kit::Get_Items(Instrument_Name);
    const int32_t k = kit::Get_Option(Instrument_Name);
    if (k >= 1 && k <= static_cast<int32_t>(items.size())) name = items[static_cast<std::size_t>(k - 1)].substr(0, 8);
  }
  kit::Unload_Dialog(Dialog_Instrument);
}

void Open_Instrument_Numors(Zorvek_Type& z) {
  orvl::Init_Instrm_Data_Directories();
  Numor_Range_Type range;
  Numor_Range_Dialog(z, range);
  if (orvl::Trim_Text(range.instrument).empty() || range.save_only) return;
  // Only a range with runs in it is tested; an empty one goes on to clear the store further down.
  if (range.last >= range.first && range.last > Largest_Run_Number) {
    Error_Message("Run numbers above " + std::to_string(Largest_Run_Number) +
                  " have no six-digit numor name: no numor is read");
    return;
  }
  std::vector<std::string> paths, names;
  const std::string folder = orvl::Trim_Text(range.folder);
  for (int64_t run = range.first; run <= range.last; ++run) {
    // Run 1234 becomes "001234", or "001234.Z" when compressed. With `last` below `first` the loop
    // does not run and both lists stay empty.
    const std::string name = orvl::Fortran_Write("(i6.6)", static_cast<int32_t>(run)) + (range.compressed ? ".Z" : "");
    paths.push_back(folder.empty() ? name : folder + z.Config.DirSep + name);
    names.push_back(name);
  }
  if (paths.empty()) {
    z.Store.N_Profiles = 0;
    return;
  }
  Load_Numors(z, range.instrument, paths, names, true);
}

void Open_Numor_File(Zorvek_Type& z) {
  orvl::Init_Instrm_Data_Directories();
  const std::vector<std::string> chosen = Choose_Numors();
  if (chosen.empty()) return;
  const std::string instrument = Selection_Instrument(chosen, z.Config.DirSep);
  if (instrument.empty()) return;
  Load_Numor_Files(z, instrument, chosen);
}

void View_Numor_Header(Zorvek_Type& z) {
  orvl::Init_Instrm_Data_Directories();
  const std::vector<std::string> chosen = Choose_Numors();
  if (chosen.empty()) return;
  const std::string instrument = Selection_Instrument(chosen, z.Config.DirSep);
  if (instrument.empty()) return;
  // The headers are shown from a scratch file in a folder of the command's own, removed with
  // it: never beside the numors, where a file of that name may be the user's.
  Extraction_Folder folder;
  if (folder.Path().empty()) {
    Info_Message("No temporary directory was found in your system");
    return;
  }
  // The same folder takes the header file and the expanded copies of compressed numors, so one
  // destructor removes them all.
  const std::string header_file = (fs::path(folder.Path()) / "headerinfo.tmp").string();
  const int32_t unit = orvl::Find_Free_Unit_Number();
  // A negative unit means that none is free. The opening is then not tried, and the message gives
  // no system reason, as there is none.
  if (unit < 0 || orvl::Open_Unit(unit, header_file, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    Error_Message("The file " + header_file + " cannot be written" +
                  (unit < 0 ? std::string() : ": " + orvl::Fortran_Io_Message()));
    return;
  }
  bool stop = false;
  for (const std::string& path : chosen)
    if (!Write_Header(folder, path, instrument, unit, stop)) break;
  // A numor that could not be read ends the command; its file goes with it.
  if (orvl::Close_Unit(unit, stop) != orvl::Iostat_OK) {
    Error_Message("The file " + header_file + " cannot be written: " + orvl::Fortran_Io_Message());
    return;
  }
  if (stop) return;
  const int32_t viewer = kit::Open_Viewer(header_file);
  if (viewer >= 0) kit::Set_Window_Title(viewer, "Internal Viewer Window");
}

// The two dialog routines fill and read these fields by their numbers, so a field changed here has
// to be changed there too.
std::vector<kit::Dialog_Resource> Numor_Dialog_Resources() {
  std::vector<kit::Dialog_Resource> out;
  kit::Dialog_Resource ins{Dialog_Instrument, "Velduin Instrument", 420, 220, {}};
  ins.Fields.push_back(kit::Field(Instrument_Group, Field_Kind::Combo, "Group"));
  ins.Fields.push_back(kit::Field(Instrument_Type, Field_Kind::Combo, "Type"));
  ins.Fields.push_back(kit::Field(Instrument_Name, Field_Kind::Combo, "Name"));
  ins.Fields.push_back(kit::Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  ins.Fields.push_back(kit::Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  out.push_back(ins);

  kit::Dialog_Resource r{Dialog_Numor_Range, "Velduin 2-axes Diffractometer and Numors", 640, 620, {}};
  // `group` 0 puts the field straight into the dialog, another number inside the box of that
  // number. Boxes 1002 and 1003 lie within 1001 themselves, and each box is added ahead of its
  // fields.
  const auto add = [&r](int32_t id, Field_Kind kind, const char* caption, int32_t group = 0) {
    kit::Field_Resource f = kit::Field(id, kind, caption);
    r.Fields.push_back(group ? kit::Inside(group, f) : f);
    // The pointer leads into the vector and holds only until the next field is added, so the
    // callers that set Format use it at once.
    return &r.Fields.back();
  };
  add(Range_Instrument, Field_Kind::Combo, "Instrument Name:");
  add(Range_Folder, Field_Kind::Text, "Data Directory");
  add(Range_Browse, Field_Kind::Push_Button, ".Browse...");
  add(Range_First, Field_Kind::Integer, "Initial Numor");
  add(Range_Last, Field_Kind::Integer, "Final Numor");
  add(1004, Field_Kind::Group_Box, "Numors");
  add(Range_Uncompressed, Field_Kind::Radio, "Un-Compressed", 1004);
  add(Range_Compressed, Field_Kind::Radio, "Compressed", 1004);
  add(Range_Save_Only, Field_Kind::Check, "Save only the Obtaris file");
  add(1001, Field_Kind::Group_Box, "Items for running Obtaris for powder instruments");
  add(Range_Write_Input, Field_Kind::Check, "Save file to run Obtaris       File Name:", 1001);
  add(Range_Input_Name, Field_Kind::Text, "", 1001);
  add(Range_Save_Folder, Field_Kind::Text, "Directory for saving input file for Obtaris and data files", 1001);
  add(Range_Browse_Save, Field_Kind::Push_Button, ".Browse..", 1001);
  add(Range_Monitor, Field_Kind::Real, "Monitor for normalization in Obtaris", 1001)->Format = "F14.2";
  add(1002, Field_Kind::Group_Box, "Format of the data files", 1001);
  add(Range_Format_XYS, Field_Kind::Radio, "X,Y, Sigma", 1002);
  add(Range_Format_Inst5, Field_Kind::Radio, "Inst=5 Format", 1002);
  add(Range_Code_File, Field_Kind::Check, "Prepend a CodeFile to names     Codefile:", 1001);
  add(Range_Code_Text, Field_Kind::Text, "", 1001);
  add(Range_Temperature_Names, Field_Kind::Check, "Append the Temperature (in 0.01K) to the name of the files", 1001);
  add(1003, Field_Kind::Group_Box, "Summation", 1001);
  add(Range_Each, Field_Kind::Radio, "Save each Numor independently", 1003);
  add(Range_Blocks, Field_Kind::Radio, "Add blocks of N Numors", 1003);
  add(Range_Single, Field_Kind::Radio, "Add Numors into a single file", 1003);
  add(Range_By_Temperature, Field_Kind::Radio, "Adds Numors with temperatures within a range of +/- dT", 1003);
  add(Range_Block_Size, Field_Kind::Spin, "Number of numors in each block to be added:", 1001);
  add(Range_Temperature_Step, Field_Kind::Real, "Temperature interval to add numors (in K)", 1001)->Format = "F8.3";
  add(kit::Id_Ok, Field_Kind::Push_Button, "OK");
  add(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel");
  out.push_back(r);
  return out;
}

}  // namespace zv
