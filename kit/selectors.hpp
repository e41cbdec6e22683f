// kit/selectors.hpp
// Our windowing kit: the common dialogs. File selectors (open one or many, save
// with a prompt before overwriting) with a filter "description|*.a;*.b|...", the folder
// and colour choosers, and message boxes with buttons, an icon and a default answer.
// Each sets Dialog_Result: 1 when the user chose, 2 when the user cancelled.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {

enum class File_Mode { Open, Open_Many, Save };

struct File_Request {
  File_Mode Mode = File_Mode::Open;
  std::string Title;
  std::string Filter;          ///< "Control files|*.pcr|All files|*|"
  std::string Name;            ///< proposed name (or folder to start in)
  bool Change_Folder = false;  ///< make the chosen file's folder the current folder (the names come back absolute)
  bool Ask_Replace = true;     ///< saving: ask before a chosen file that exists is replaced
  /// Saving: true for a chosen name that is the model's own file as the window read or wrote
  /// it, which is replaced with no question (kit::Ask_Model_File sets it); empty: every file
  /// that exists is asked about.
  std::function<bool(const std::string&)> Own_Unchanged_File = {};
};

/// One entry of a filter: its description and its patterns.
struct Filter_Entry {
  std::string Description;
  std::vector<std::string> Patterns;
};
/// Splits a filter text; false with the error state set for an odd number of parts.
bool Parse_Filter(const std::string& filter, std::vector<Filter_Entry>& entries);

/// The folder a file selector opens in when its request names no file nor folder (blank, the
/// default: the current folder). A program that remembers a folder between runs sets it; each
/// file chosen then moves it to that file's folder. Names keep resolving against the current
/// folder: this only says where the selector starts.
void Set_Selector_Folder(const std::string& folder);
std::string Selector_Folder();

/// Asks for a file; the chosen names (one, or several for Open_Many), empty when the user
/// cancelled. Save asks before a file that exists is replaced (not the model's own file that
/// Own_Unchanged_File names); No cancels.
std::vector<std::string> Ask_File(const File_Request& request);
/// Asks for a folder; empty when cancelled.
std::optional<std::string> Ask_Folder(const std::string& title, const std::string& start = "");

/// Asks for a colour (0xRRGGBB); empty when cancelled.
std::optional<int32_t> Ask_Colour(int32_t initial);

enum class Box_Buttons { Ok, Ok_Cancel, Yes_No, Yes_No_Cancel };
enum class Box_Icon { None, Information, Question, Exclamation, Stop };
/// Answers of a box, also left in Dialog_Result.
enum class Box_Answer : int32_t { Cancel = 0, Yes = 1, Ok = 1, No = 2 };

struct Box_Request {
  Box_Buttons Buttons = Box_Buttons::Ok;
  Box_Icon Icon = Box_Icon::None;
  std::string Text;
  std::string Title;
  int32_t Default_Button = 1;  ///< 1 the first button, 2 the second, 3 the third
};

/// Shows a modal box; returns the answer (also Dialog_Result).
Box_Answer Message_Box(const Box_Request& request);
Box_Answer Message_Box(Box_Buttons buttons, Box_Icon icon, const std::string& text,
                       const std::string& title, int32_t default_button = 1);

}  // namespace kit
