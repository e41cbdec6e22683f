// instruction_file.cpp
// Start values of a check, the command argument, and the instruction file that presets
// the settings: four-letter keywords in columns 1-4, their values after them.
#include <algorithm>
#include <array>
#include <cctype>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/grivane/grivane.hpp"

namespace gv {
namespace {

bool Is_Separator(char c) { return c == '/' || c == '\\'; }

/// Columns `first` (from 1) to 256 of an instruction line, blank when the line is shorter.
std::string Columns_From(const std::string& line, std::size_t first) {
  return line.size() >= first ? line.substr(first - 1) : std::string();
}

/// The first character of the left-justified value, blank for an empty value.
std::string First_Letter(const std::string& value) {
  const std::string v = orvl::Strip_Text(value);
  return v.empty() ? std::string(" ") : v.substr(0, 1);
}

/// The keywords of an instruction file; its other lines are passed over.
constexpr std::array<std::string_view, 13> Keywords = {"TITL", "FILE", "SYST", "CENT", "THRE", "NSIG", "LAMB",
                                                       "WAVE", "ANGM", "DFWH", "HKL_", "CELL", "POWD"};

/// The keyword of an instruction line (columns 1-4 in capitals).
std::string Keyword_Of(const std::string& line) { return orvl::Upper_Case(orvl::Pad_Text(line, 4)); }

/// Why `lines` are no instruction file, naming `file_name` and the line; blank when they may
/// be one: a line that no reader takes (a NUL byte, which no text holds: a binary file; a
/// decimal comma in a line of numbers) is refused at its line, and a file of which no line
/// begins with a keyword (an empty file, a CIF) gives no instruction at all.
std::string Instruction_File_Fault(const std::vector<std::string>& lines, std::string_view file_name) {
  const std::string not_instructions = "The file " + std::string(file_name) + " is not an instruction file of grivane: ";
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string keyword = Keyword_Of(lines[n]);
    const bool text = keyword == "TITL" || keyword == "FILE";
    if (const std::string problem = orvl::Text_Line_Problem(lines[n], 0, !text); !problem.empty())
      return "Line " + std::to_string(n + 1) + " of " + std::string(file_name) + " cannot be read: " + problem;
  }
  for (const std::string& line : lines)
    if (std::find(Keywords.begin(), Keywords.end(), Keyword_Of(line)) != Keywords.end()) return "";
  if (lines.empty()) return not_instructions + "it is empty";
  std::string first = orvl::Trim_Text(lines.front().substr(0, std::min<std::size_t>(lines.front().size(), 60)));
  for (char& c : first)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return not_instructions + "none of its " + std::to_string(lines.size()) +
         " lines begins with a keyword (TITL, FILE, SYST, CELL, ...); its line 1 reads \"" + first + "\"";
}

/// The refusal of the line `text` whose `count` values `values` do not read: the word among
/// them that is no number, or the line when they are cut short.
std::string Number_Error(std::string_view keyword, std::size_t line, std::string_view file, std::string_view text,
                         std::string_view values, std::size_t count) {
  if (const std::string word = orvl::First_Non_Number_Word(values, orvl::Number_Rule::List_Directed, count).Word;
      !word.empty())
    return orvl::Not_A_Number_Text(keyword, word, static_cast<int64_t>(line), file);
  return "Cannot read the value of " + std::string(keyword) + " in line " + std::to_string(line) + " of " +
         std::string(file) + ": " + orvl::Trim_Text(text);
}

}  // namespace

std::optional<Crystal_System_Rows_Type> Rows_Of_System(std::string_view letter) {
  const std::string l = orvl::Strip_Text(letter);
  if (l.size() != 1) return std::nullopt;
  const char c = orvl::Upper_Char(l[0]);
  for (const Crystal_System_Rows_Type& s : Crystal_System_Rows)
    if (s.Letter == c) return s;
  return std::nullopt;
}

void Reset_Check_Settings(Grivane_Type& g) {
  g.Settings = Check_Settings_Type{};
  g.Test_Centred = true;
  g.Cif_Chosen = false;
}

std::string Bare_File_Name(std::string_view name) {
  const auto it = std::find_if(name.rbegin(), name.rend(), Is_Separator);
  return std::string(name.substr(static_cast<std::size_t>(name.rend() - it)));
}

Command_Line_Parts_Type Split_Command_Argument(std::string_view argument) {
  Command_Line_Parts_Type parts;
  const std::string arg = orvl::Trim_Text(argument);
  const std::string name = Bare_File_Name(arg);
  parts.Folder = arg.substr(0, arg.size() - name.size());
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) {
    parts.Code_Name = name.substr(0, dot);
    parts.Instruction_File = name;
  } else {
    parts.Code_Name = name;
    parts.Instruction_File = name + ".qkd";
  }
  return parts;
}

bool Read_Instruction_Lines(const std::vector<std::string>& lines, std::string_view file_name, Grivane_Type& g,
                            Checker_Message_Type& message) {
  Check_Settings_Type& s = g.Settings;
  if (const std::string fault = Instruction_File_Fault(lines, file_name); !fault.empty()) {
    message = {Message_Box_Kind::Error, fault};
    return false;
  }
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n].substr(0, std::min(lines[n].size(), Instruction_Line_Length));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string keyword = Keyword_Of(line);
    const std::string value5 = Columns_From(line, 5);
    const std::string value6 = Columns_From(line, 6);
    // A value that does not read leaves its setting as it was and ends the reading.
    const auto read_real = [&](float& target) {
      float v = 0.0f;
      if (orvl::List_Read(value5, v) != orvl::Iostat_OK) {
        message = {Message_Box_Kind::Error, Number_Error(keyword, n + 1, file_name, line, value5, 1)};
        return false;
      }
      target = v;
      return true;
    };
    bool ok = true;
    if (keyword == "TITL") {
      s.Title = orvl::Trim_Text(orvl::Pad_Text(orvl::Strip_Text(value6), Title_Length));
    } else if (keyword == "FILE") {
      s.Reflection_File = orvl::Strip_Text(value6);
    } else if (keyword == "SYST") {
      s.Crystal_System = First_Letter(value5);
    } else if (keyword == "CENT") {
      s.Centring_Answer = First_Letter(value5);
    } else if (keyword == "THRE") {
      ok = read_real(s.Threshold_Percent);
    } else if (keyword == "NSIG") {
      ok = read_real(s.Sigma_Factor);
    } else if (keyword == "LAMB" || keyword == "WAVE") {
      ok = read_real(s.Wavelength);
    } else if (keyword == "ANGM") {
      ok = read_real(s.Max_Angle);
    } else if (keyword == "DFWH") {
      ok = read_real(s.Fwhm_Factor);
    } else if (keyword == "HKL_") {
      int32_t v = 0;
      ok = orvl::List_Read(value6, v) == orvl::Iostat_OK;
      if (ok) s.Hkl_Format = v;
      else
        message = {Message_Box_Kind::Error, Number_Error(keyword, n + 1, file_name, line, value6, 1)};
    } else if (keyword == "CELL") {
      std::array<float, 6> cell{};
      ok = orvl::List_Read(value5, cell) == orvl::Iostat_OK;
      if (ok) s.Cell_Parameters = cell;
      else
        message = {Message_Box_Kind::Error, Number_Error(keyword, n + 1, file_name, line, value5, cell.size())};
    } else if (keyword == "POWD") {
      s.Powder_Data = true;
    }
    if (!ok) return false;
  }
  if (orvl::Strip_Text(s.Crystal_System).empty()) {
    message = {Message_Box_Kind::Stop, "Crystallographic system was undefined!"};
    return false;
  }
  s.Crystal_System = orvl::Upper_Case(s.Crystal_System);
  if (!Rows_Of_System(s.Crystal_System)) {
    message = {Message_Box_Kind::Stop, "Illegal crystal system: " + s.Crystal_System};
    return false;
  }
  if (orvl::Strip_Text(s.Centring_Answer).empty()) s.Centring_Answer = "Y";
  s.Centring_Answer = orvl::Upper_Case(s.Centring_Answer);
  if (s.Centring_Answer != "N") s.Centring_Answer = "Y";
  g.Test_Centred = s.Centring_Answer == "Y";
  s.Reflection_File = Bare_File_Name(s.Reflection_File);
  return true;
}

}  // namespace gv
