// kit/core/selectors.cpp
// File, folder and colour selectors and message boxes, through the backend.
#include "kit/selectors.hpp"

#include <filesystem>
#include <optional>
#include <utility>

#include "kit/core/kit_state.hpp"
#include "kit/dialogs.hpp"
#include "kit/system.hpp"

namespace kit {

namespace {
using detail::Kit;

// Stored in Dialog_Result by the selectors below. Message_Box stores the number of its Box_Answer
// there instead.
constexpr int32_t Chosen = 1;
constexpr int32_t Cancelled = 2;

// An empty part is kept between two bars but not after the last one: "a||b" gives "a", "", "b",
// while "a|b|" gives just "a" and "b". An empty text gives no parts.
std::vector<std::string> Split_Bars(const std::string& text, char bar) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == bar) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}
}  // namespace

// "Text|*.txt;*.dat|All|*" gives two entries, the first with two patterns. An empty filter gives
// no entries and succeeds. On failure the list is left empty and the error state holds the reason.
bool Parse_Filter(const std::string& filter, std::vector<Filter_Entry>& entries) {
  Clear_Kit_Error();
  entries.clear();
  const std::vector<std::string> parts = Split_Bars(filter, '|');
  if (parts.size() % 2 != 0) {
    Set_Kit_Error("filter \"" + filter + "\" does not pair each description with its patterns");
    return false;
  }
  for (std::size_t i = 0; i < parts.size(); i += 2) entries.push_back({parts[i], Split_Bars(parts[i + 1], ';')});
  return true;
}

void Set_Selector_Folder(const std::string& folder) { Kit().Selector_Folder = folder; }

std::string Selector_Folder() { return Kit().Selector_Folder; }

std::vector<std::string> Ask_File(const File_Request& request) {
  Clear_Kit_Error();
  detail::Kit_Type& kit = Kit();
  std::vector<Filter_Entry> entries;
  // The entries serve only as a check here, since the backend gets the request with its filter
  // text. A malformed filter counts as cancelled before any selector is shown, and the error text
  // stays for the caller.
  if (!Parse_Filter(request.Filter, entries)) {
    kit.Dialog_Result = Cancelled;
    return {};
  }
  File_Request asked = request;
  // Only the copy is changed: without a proposed name the selector is given the remembered folder.
  if (asked.Name.empty()) asked.Name = kit.Selector_Folder;
  std::vector<std::string> names = kit.Backend.Ask_File(asked);
  if (request.Mode != File_Mode::Open_Many && names.size() > 1) names.resize(1);
  // The question comes only for an existing file in a save that asks for it, and not when the
  // caller's own test says the file is its own and unchanged. Any answer but Yes drops the name,
  // so the steps below treat it as a cancelled selection.
  if (!names.empty() && request.Mode == File_Mode::Save && request.Ask_Replace && std::filesystem::exists(names.front()) &&
      !(request.Own_Unchanged_File && request.Own_Unchanged_File(names.front()))) {
    const Box_Answer answer = Message_Box(Box_Buttons::Yes_No, Box_Icon::Question,
                                          names.front() + " exists already. Replace it?", request.Title, 2);
    if (answer != Box_Answer::Yes) names.clear();
  }
  if (!names.empty() && request.Change_Folder) {
    // The names given back are absolute: a name relative to the folder left would name
    // another file once the chosen file's folder is current.
    for (std::string& name : names)
      if (std::optional<std::string> absolute = Absolute_Normal_Path(name)) name = std::move(*absolute);
    const std::filesystem::path folder = std::filesystem::path(names.front()).parent_path();
    if (!folder.empty()) Change_Folder(folder.string());
  }
  // An empty remembered folder stays empty; only one set before follows the choice. The name can
  // still be relative here when Change_Folder was not asked for, hence the absolute path.
  if (!names.empty() && !kit.Selector_Folder.empty()) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(names.front(), ec).parent_path();
    if (!ec && !folder.empty()) kit.Selector_Folder = folder.string();
  }
  // Comes last because the replace question stores its own answer in Dialog_Result, which must not
  // stand as the result of the selector.
  kit.Dialog_Result = names.empty() ? Cancelled : Chosen;
  return names;
}

std::optional<std::string> Ask_Folder(const std::string& title, const std::string& start) {
  detail::Kit_Type& kit = Kit();
  std::optional<std::string> folder = kit.Backend.Ask_Folder(title, start);
  kit.Dialog_Result = folder ? Chosen : Cancelled;
  return folder;
}

std::optional<int32_t> Ask_Colour(int32_t initial) {
  detail::Kit_Type& kit = Kit();
  std::optional<int32_t> colour = kit.Backend.Ask_Colour(initial);
  kit.Dialog_Result = colour ? Chosen : Cancelled;
  return colour;
}

Box_Answer Message_Box(const Box_Request& request) {
  detail::Kit_Type& kit = Kit();
  const Box_Answer answer = kit.Backend.Show_Box(request);
  kit.Dialog_Result = static_cast<int32_t>(answer);
  return answer;
}

Box_Answer Message_Box(Box_Buttons buttons, Box_Icon icon, const std::string& text, const std::string& title,
                       int32_t default_button) {
  return Message_Box(Box_Request{buttons, icon, text, title, default_button});
}

}  // namespace kit
