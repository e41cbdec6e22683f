// kit/core/system.cpp
// Starting and closing the kit, its error state, and the operating-system services.
#include "kit/system.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "kit/core/kit_state.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/file_units.hpp"
#include "library/text/text_utilities.hpp"

namespace fs = std::filesystem;

namespace kit {

namespace {
// The one kit of the process: the calls of the kit take no handle (one display, one
// message queue), like the error state that library modules keep in their headers.
std::unique_ptr<detail::Kit_Type> Running_Kit;

// Matches the whole name, not a part of it. For "abab" against "*b", the first b fits but leaves
// "ab" over, so the search returns to the star, lets it take one more character at a time, and
// ends on the last b.
bool Matches(std::string_view name, std::string_view pattern) {
  // Wildcards * (any run) and ?, with backtracking to the last star.
  std::size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing: p moves past it and n stays. Its place and the current
      // n are kept so that the match can come back.
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // The star swallows one more character and the pattern after it is tried afresh. Only the
      // last star needs this, as giving an earlier one more characters cannot help. The mark grows
      // each time, so the loop ends.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here; what is left of the pattern may only be stars, so "run" fits "run**"
  // but not "run?".
  return p == pattern.size();
}

// Gives local time. The C library counts years from 1900 and months from 0, so 126 and 2 become
// 2026 and 3. The reentrant call fills a local record instead of a shared one.
Date_Type To_Date(std::time_t t) {
  std::tm parts{};
  localtime_r(&t, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::string Two_Digits(int32_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

namespace detail {
// For calls that make no sense without a kit: it throws, where Kit_Or_Null lets the caller choose
// a fallback. The reference lasts until Close_Kit or the next Start_Kit.
Kit_Type& Kit() {
  if (!Running_Kit) throw Kit_Failure("the windowing kit is used before it was started");
  return *Running_Kit;
}
Kit_Type* Kit_Or_Null() { return Running_Kit.get(); }

std::string Lower(std::string text) {
  for (char& c : text) c = orvl::Lower_Char(c);
  return text;
}

// The backend hears of a change before the listeners, and these in the order they are stored.
// Callers change the model first, so that whoever is told can read the new state. Without a kit
// the call does nothing.
void Notify(Change_Kind kind, int32_t window, int32_t id, int32_t value, const std::string& text) {
  Kit_Type* kit = Kit_Or_Null();
  if (!kit) return;
  const Change_Type change{kind, window, id, value, text};
  if (kit->Backend.Changed) kit->Backend.Changed(change);
  for (const auto& listener : kit->Listeners) listener(change);
}
}  // namespace detail

bool Kit_Error() {
  const detail::Kit_Type* kit = detail::Kit_Or_Null();
  return kit && kit->Error.Set;
}

// With a kit running, the reference is to its live error text: it changes with the next set or
// clear and ends with the kit. Copy the text to keep it longer.
const std::string& Kit_Error_Text() {
  static const std::string not_started = "the windowing kit is not started";
  const detail::Kit_Type* kit = detail::Kit_Or_Null();
  return kit ? kit->Error.Text : not_started;
}

void Clear_Kit_Error() {
  if (detail::Kit_Type* kit = detail::Kit_Or_Null()) kit->Error = {};
}

// Keeps one error at a time, the latest. Without a running kit the text is dropped, so callers who
// need the reason must start the kit first.
void Set_Kit_Error(const std::string& text) {
  if (detail::Kit_Type* kit = detail::Kit_Or_Null()) kit->Error = {true, text};
}

const Model_Type* Shown_Model() {
  const detail::Kit_Type* kit = detail::Kit_Or_Null();
  return kit ? &kit->Model : nullptr;
}

// Null stands both for no kit and for an unknown window. The pointer leads into the model and
// lasts only as long as the record there does.
const Window_Record* Model_Window(int32_t window) {
  const Model_Type* model = Shown_Model();
  if (!model) return nullptr;
  const auto it = model->Windows.find(window);
  return it == model->Windows.end() ? nullptr : &it->second;
}

const Dialog_Record* Model_Dialog(int32_t dialog) {
  const Model_Type* model = Shown_Model();
  if (!model) return nullptr;
  const auto it = model->Dialogs.find(dialog);
  return it == model->Dialogs.end() ? nullptr : &it->second;
}

// Follows Owner upwards until it is 0 or the dialog is unknown: with 12 owned by 5 and 5 owned by
// 0, the answer for 12 is 5. An id that is not in the model is given back as it came.
int32_t Root_Dialog(int32_t dialog) {
  // Pages of pages are few levels deep; the bound guards a model in the middle of a change.
  for (int depth = 0; depth < 64; ++depth) {
    const Dialog_Record* d = Model_Dialog(dialog);
    if (!d || d->Owner == 0) return dialog;
    dialog = d->Owner;
  }
  return dialog;
}

int32_t Front_Dialog_Of(int32_t field) { return detail::Kit_Or_Null() ? detail::Event_Dialog(field) : 0; }

void Picture_Changed(int32_t window) { detail::Notify(Change_Kind::Picture, window, 0, 0, ""); }

void Listen_To_Changes(std::function<void(const Change_Type&)> listener) {
  detail::Kit().Listeners.push_back(std::move(listener));
}

const Backend_Type& Running_Backend() { return detail::Kit().Backend; }

// The first call for a name makes an empty record, which the layer can fill through the reference.
// Close_Kit releases the records, so the reference must not outlive the kit.
std::shared_ptr<void>& Layer_Record(const std::string& layer) { return detail::Kit().Layers[layer]; }

void Layer_Changed(const Change_Type& change) {
  detail::Notify(change.Kind, change.Window, change.Id, change.Value, change.Text);
}

// A running kit is closed first, with its notices and the release of its layers, before the new
// one takes its place. Error state, listeners and model start afresh.
void Start_Kit(Backend_Type backend, std::vector<std::string> arguments) {
  if (Running_Kit) Close_Kit();
  Running_Kit = std::make_unique<detail::Kit_Type>();
  Running_Kit->Backend = std::move(backend);
  Running_Kit->Arguments = std::move(arguments);
  // Taken once, now, because later calls of Change_Folder move the current folder while
  // Path_From_Start must still count from this one.
  Running_Kit->Start_Folder = Current_Folder();
}

void Close_Kit() {
  if (!Running_Kit) return;
  // Told while the kit still exists, since Notify does nothing without one, and before the layers
  // go, so that a listener can still use their records.
  if (Running_Kit->Model.Windows.count(Main_Window)) {
    detail::Notify(Change_Kind::Window_Closed, Main_Window, 0, 0, "");
  }
  // The layers let their records go while the kit (and its backend) still runs.
  std::map<std::string, std::shared_ptr<void>> layers;
  layers.swap(Running_Kit->Layers);
  layers.clear();
  Running_Kit.reset();
}

bool Kit_Started() { return Running_Kit != nullptr; }

int32_t Screen_Width() { return detail::Kit().Backend.Screen_Width; }
int32_t Screen_Height() { return detail::Kit().Backend.Screen_Height; }

std::string OS_Kind() { return "LINU"; }
std::string OS_Family() { return "UNIX"; }
char Path_Separator() { return static_cast<char>(fs::path::preferred_separator); }

// The program name at index 0 is not counted: three stored arguments give 2. An empty list gives
// 0, not -1.
int32_t Argument_Count() {
  const auto& args = detail::Kit().Arguments;
  return args.empty() ? 0 : static_cast<int32_t>(args.size()) - 1;
}

// Index 0 is the program name. An index out of range gives an empty text, the same as an argument
// that is empty.
std::string Argument(int32_t n) {
  const auto& args = detail::Kit().Arguments;
  if (n < 0 || n >= static_cast<int32_t>(args.size())) return "";
  return args[static_cast<std::size_t>(n)];
}

std::string Start_Folder() {
  const detail::Kit_Type* kit = detail::Kit_Or_Null();
  return kit ? kit->Start_Folder : Current_Folder();
}

// A blank name stays empty instead of becoming the start folder itself. Dots are resolved on the
// text alone, without reading the disk: from /w, "sub/../x.pcr" gives /w/x.pcr even if sub does
// not exist.
std::string Path_From_Start(const std::string& name) {
  if (name.find_first_not_of(' ') == std::string::npos) return "";
  const fs::path typed(name);
  const fs::path path = typed.is_absolute() ? typed : fs::path(Start_Folder()) / typed;
  return path.lexically_normal().string();
}

std::string Argument_Path(int32_t n) { return Path_From_Start(Argument(n)); }

// Counts from the current folder, unlike Path_From_Start. It has no value when that folder cannot
// be found, for example after its removal.
std::optional<std::string> Absolute_Normal_Path(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  return absolute.lexically_normal().string();
}

std::string Program_Name() {
  // Argument throws without a kit, so this test comes first and gives an empty name instead.
  if (!Kit_Started()) return "";
  return fs::path(Argument(0)).filename().string();
}

// An unset variable and one set to nothing both give an empty text.
std::string Environment_Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

std::string Current_Folder() {
  std::error_code ec;
  const fs::path p = fs::current_path(ec);
  return ec ? "" : p.string();
}

// A blank name succeeds and leaves the folder as it is. On failure the reason alone goes to the
// caller, and the full sentence with the folder's name goes to the error state.
bool Change_Folder(const std::string& folder, std::string& reason) {
  Clear_Kit_Error();
  reason.clear();
  if (folder.find_first_not_of(' ') == std::string::npos) return true;
  std::error_code ec;
  fs::current_path(folder, ec);
  if (ec) {
    reason = ec.message();
    Set_Kit_Error("cannot change to folder " + folder + ": " + reason);
  }
  return !ec;
}

bool Change_Folder(const std::string& folder) {
  std::string reason;
  return Change_Folder(folder, reason);
}

bool Folder_Exists(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder, ec);
}

bool Make_Folder(const std::string& folder) {
  Clear_Kit_Error();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The folder's presence decides, not the error code, so a folder that was there before counts as
  // success. The code only adds its reason to the message.
  if (Folder_Exists(folder)) return true;
  Set_Kit_Error("cannot create folder " + folder + (ec ? ": " + ec.message() : ""));
  return false;
}

// Wildcards work in the last part of the pattern only; the folder before it is taken literally. A
// folder that cannot be read gives an empty list and sets no error. Names come back without their
// folder.
std::vector<std::string> List_Names(const std::string& pattern, List_Kind kind) {
  const fs::path full(pattern);
  fs::path folder = full.parent_path();
  const std::string name_pattern = full.filename().string();
  if (folder.empty()) folder = ".";
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    const bool is_folder = it->is_directory(type_ec);
    // Whatever is not a folder counts as a file. A link is judged by its target, so a link to a
    // folder is listed among the folders.
    if ((kind == List_Kind::Folders) != is_folder) continue;
    const std::string name = it->path().filename().string();
    if (Matches(name, name_pattern)) names.push_back(name);
  }
  // The order of a directory is unspecified; sorting by character codes makes the result
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

bool Copy_File(const std::string& from, const std::string& to) {
  Clear_Kit_Error();
  std::error_code ec;
  // Tested before the target is opened, so a missing source or a folder leaves the target
  // untouched.
  if (!fs::is_regular_file(from, ec)) {
    Set_Kit_Error("cannot copy " + from + ": no such file");
    return false;
  }
  // Read whole first: a read that fails copies nothing of the file.
  std::string bytes;
  if (!orvl::Read_Whole_File(from, bytes)) {
    Set_Kit_Error("cannot copy " + from + ": " + orvl::Fortran_Io_Message());
    return false;
  }
  orvl::Rewritten_File out(to);
  out.Stream() << bytes;
  // Success is known only after closing, when the writing is finished; Error then holds the
  // reason.
  if (!out.Close()) {
    Set_Kit_Error("cannot copy " + from + " to " + to + ": " + out.Error());
    return false;
  }
  return true;
}

// The word in what only names the kind of file in the message. The error state is not cleared
// first, so an earlier error is still there after a successful write.
bool Write_File(const std::string& path, std::string_view bytes, const std::string& what) {
  orvl::Rewritten_File out(path);
  out.Stream() << bytes;
  if (out.Close()) return true;
  Set_Kit_Error("cannot write the " + what + " " + path + ": " + out.Error());
  return false;
}

bool Delete_File(const std::string& path) {
  Clear_Kit_Error();
  std::error_code ec;
  // A link is accepted even when its target is gone or is a folder, as the removal takes away the
  // link itself. Real folders are refused here because fs::remove would delete an empty one.
  if (!fs::is_regular_file(path, ec) && !fs::is_symlink(path, ec)) {
    Set_Kit_Error("cannot delete " + path + ": no such file");
    return false;
  }
  fs::remove(path, ec);
  if (ec) Set_Kit_Error("cannot delete " + path + ": " + ec.message());
  return !ec;
}

// -1 marks a size that cannot be read, which keeps it apart from the 0 of an empty file.
int64_t File_Size(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

Date_Type Current_Date() { return To_Date(std::time(nullptr)); }

std::optional<Date_Type> File_Stamp(const std::string& path) {
  std::error_code ec;
  const auto stamp = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // The file clock and the system clock differ by an offset that is read off both now.
  const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      stamp - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
  return To_Date(std::chrono::system_clock::to_time_t(system));
}

std::string Date_Text(const Date_Type& d) {
  return Two_Digits(d.Day) + "/" + Two_Digits(d.Month) + "/" + std::to_string(d.Year);
}

std::string Time_Text(const Date_Type& d) {
  return Two_Digits(d.Hour) + ":" + Two_Digits(d.Minute) + ":" + Two_Digits(d.Second);
}

File_Attributes_Type File_Attributes(const std::string& path) {
  File_Attributes_Type a;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  // The status follows links, so a link whose target is gone counts as not existing and gives the
  // default record.
  if (ec || !fs::exists(status)) return a;
  a.Exists = true;
  a.Folder = fs::is_directory(status);
  a.Readable = ::access(path.c_str(), R_OK) == 0;
  a.Writable = ::access(path.c_str(), W_OK) == 0;
  // On a folder the execute permission means the right to enter it, so folders are left out.
  a.Executable = !a.Folder && ::access(path.c_str(), X_OK) == 0;
  const std::string name = fs::path(path).filename().string();
  a.Hidden = !name.empty() && name[0] == '.' && name != "." && name != "..";
  return a;
}

void Set_Cursor(Cursor_Kind cursor) {
  detail::Kit_Type* kit = detail::Kit_Or_Null();
  // Setting the same cursor again tells nobody, which spares the backend repeated notices.
  if (!kit || kit->Model.Cursor == cursor) return;
  kit->Model.Cursor = cursor;
  // Indexed by the number of the cursor kind, so the order here must follow Cursor_Kind, and a new
  // kind needs a name here too.
  static constexpr const char* names[] = {"arrow", "cross", "busy"};
  detail::Notify(Change_Kind::Cursor, kit->Selected_Window, 0, static_cast<int32_t>(cursor),
                 names[static_cast<int>(cursor)]);
}

Cursor_Kind Current_Cursor() {
  const detail::Kit_Type* kit = detail::Kit_Or_Null();
  return kit ? kit->Model.Cursor : Cursor_Kind::Arrow;
}

}  // namespace kit
