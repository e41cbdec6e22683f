// run_check.cpp
// The check as the Run command starts it: the reflection file is read, the groups tested
// and ranked, and the report appended to the Info Window and written to Code_Name.spg.
// A problem of the data is a message box; the window stays open.
#include <filesystem>

#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/grivane/checker_window.hpp"
#include "kit/program_messages.hpp"

namespace gv {
namespace {

namespace fs = std::filesystem;

void Show_Screen_Lines(const std::vector<std::string>& lines, std::size_t from, bool first) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    // The first line of a report opens the Info Window in its style when it is closed.
    if (first && i == from) kit::Write_Scroll_Text(lines[i], 1);
    else kit::Write_Scroll_Text(lines[i]);
  }
}

/// Puts the report file in place; a file that cannot be written is said in a box.
void Commit_Report(orvl::Replacing_Text_Type& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.Text << line << '\n';
  std::string error;
  if (!orvl::Commit_Replacing_Text(out, error)) kit::Error_Message(error);
}

}  // namespace

void Show_Checker_Message(const Checker_Message_Type& message) {
  switch (message.Kind) {
    case Message_Box_Kind::Error: kit::Error_Message(message.Text); break;
    case Message_Box_Kind::Warning: kit::Warning_Message(message.Text); break;
    case Message_Box_Kind::Information: kit::Info_Message(message.Text); break;
    case Message_Box_Kind::Stop: kit::Stop_Message(message.Text); break;
  }
}

void Test_Space_Groups(Grivane_Type& g) {
  Check_Settings_Type& s = g.Settings;
  Check_Result_Type& check = g.Check;
  check = Check_Result_Type{};
  if (!g.Cif_Chosen && orvl::Trim_Text(s.Reflection_File).find('.') == std::string::npos)
    s.Reflection_File = orvl::Trim_Text(s.Reflection_File) + ".hkl";
  const std::string file = orvl::Trim_Text(s.Reflection_File);
  std::error_code ec;
  std::vector<std::string> lines;
  if (!fs::is_regular_file(file, ec) || !Read_Text_Lines(file, lines)) {
    kit::Error_Message(orvl::Unread_File_Text(file, "Sorry, not found the reflection file " + file));
    return;
  }
  const std::optional<Crystal_System_Rows_Type> system = Rows_Of_System(s.Crystal_System);
  if (!system) {
    kit::Error_Message("No crystal system is chosen: no space group can be tested");
    return;
  }
  check.System = *system;
  if (s.Powder_Data) {
    const std::string refusal = Powder_Ranking_Refusal(s);
    if (!refusal.empty()) {
      kit::Error_Message(refusal);
      return;
    }
  }
  // The report replaces its file only when the check has written it: a check that ends
  // on a reading error keeps the last report.
  // A report named as the reflection file (through a link) would replace what the check reads.
  orvl::Output_Holds_Type holds;
  std::string error;
  if (!orvl::Check_Output_Files({Report_File_Name(s)}, {file}, holds, error)) {
    kit::Error_Message(error);
    return;
  }
  orvl::Replacing_Text_Type out;
  if (!orvl::Begin_Replacing_Text(Report_File_Name(s), out, error)) {
    kit::Error_Message(error);
    return;
  }
  const Reading_Outcome_Type read = Read_Reflection_Lines(lines, file, s, check.List);
  if (read.Failed) {
    kit::Error_Message(read.Message);
    return;
  }
  Report_Lines_Type report;
  Report_Head(s, check, report);
  for (const std::string& note : read.Notes) {
    report.Screen.push_back(note);
    report.File.push_back(note);
  }
  Show_Screen_Lines(report.Screen, 0, true);
  Select_Good_Reflections(s, check);
  const std::size_t n = check.List.Ref.size();
  const std::size_t listed = !s.Powder_Data ? n : (n >= 3 ? n - 1 : std::min<std::size_t>(n, 1));
  for (std::size_t i = 0; i < listed; ++i) report.File.push_back(Report_Reflection_Line(s, check.List.Ref[i]));
  if (check.Too_Few_Good) {
    // The list of reflections with their good flags shows why.
    Commit_Report(out, report.File);
    kit::Stop_Message(Too_Few_Good_Text(s));
    return;
  }
  Test_Group_Rows(s, g.Test_Centred, check, g.Group);
  Rank_Possible_Groups(s, check, g.Group);
  const std::size_t shown = report.Screen.size();
  Report_Groups(s, check, report);
  Show_Screen_Lines(report.Screen, shown, false);
  Commit_Report(out, report.File);
}

}  // namespace gv
