// pcr_lines.cpp
// The line layer of the control-file reader.
#include "refinement/control_file/pcr_lines.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "library/text/c_numbers.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks::pcr {

std::int32_t Line_Number() { return orvl::FindFMT_Line_Number; }

// The work has two stages: FindFMT fetches the line and builds a format from the template, then
// Fortran_Read_Targets converts the fields with that format. A failure of either stage, or a field
// that is not finite, returns false.
bool Read_Template_Targets(Read_State_Type& read, std::string_view field_template,
                           std::span<const orvl::Fortran_Target> targets, std::size_t format_length) {
  std::string line;
  std::string format;
  // The count is zeroed first so that the copying loop below takes over no messages left by an
  // earlier call.
  orvl::FindFMT_Message_Count = 0;
  orvl::FindFMT(PCR_UNIT, line, field_template, format, read.Debug_Unit, format_length);
  // The line is stored before any test because Content_Error quotes Current_Line and
  // Codes_Within_Limit searches it after a successful read.
  read.Current_Line = line;
  if (orvl::FindFMT_Error_Code == orvl::Iostat_End) {
    // A control file that ends before its blocks do is broken, not finished.
    read.LINE_READ_MESSAGES = {};
    Set_Read_Error(
        read, 100,
        " Unexpected end of the control file: a line of the form \"" + std::string(field_template) + "\" is missing");
    Set_Read_Error(read, 100,
                   " => The file ends after line: " + orvl::Fortran_Write("(i6)", Line_Number() - 1) + " !");
    return false;
  }
  if (orvl::FindFMT_Error_Code != 0) {
    read.LINE_READ_STATUS = orvl::FindFMT_Error_Code;
    read.LINE_READ_MESSAGES = {};
    // The loop stops at the count and at the size of the message array, so a count larger than the
    // array never indexes past its end.
    for (std::int32_t k = 0; k < orvl::FindFMT_Message_Count && k < orvl::FindFMT_Max_Messages; ++k)
      Set_Read_Error(read, orvl::FindFMT_Error_Code,
                     orvl::Trim_Text(orvl::FindFMT_Messages[static_cast<std::size_t>(k)]));
    // A failure for which the line reader left no text still gets one message line.
    if (read.LINE_READ_MESSAGES.Nlines == 0)
      Set_Read_Error(read, orvl::FindFMT_Error_Code, " Error reading the control file");
    return false;
  }
  if (orvl::Fortran_Read_Targets(line, format, targets) > 0) {
    Content_Error(read, " Error reading the fields of the line");
    return false;
  }
  return Finite_Fields(read, targets);
}

bool Finite_Fields(Read_State_Type& read, std::span<const orvl::Fortran_Target> targets) {
  // The result is 0 when every real is finite, otherwise the one-based position of the first bad
  // target, which is printed as the field number.
  const std::size_t k = orvl::First_Non_Finite_Target(targets);
  if (k == 0) return true;
  Content_Error(read, " Field " + std::to_string(k) + " of the line is not a finite number");
  return false;
}

bool Read_Whole_Line(Read_State_Type& read, std::string& line, bool echo) {
  // A failed read empties `line` and leaves both the line counter and Current_Line as they were.
  if (orvl::Read_Record(PCR_UNIT, line) != orvl::Iostat_OK) {
    line.clear();
    return false;
  }
  orvl::FindFMT_Count_Lines(1);
  // Tabs become blanks before the line is stored or echoed, because Codes_Within_Limit splits
  // Current_Line into words at blanks only.
  std::replace(line.begin(), line.end(), '\t', ' ');
  read.Current_Line = line;
  if (echo && read.Debug_Unit > 0) orvl::Write_Record(read.Debug_Unit, orvl::Trim_Text(line));
  return true;
}

bool Read_Data_Line(Read_State_Type& read, std::string& line, bool echo, bool skip_hash) {
  while (Read_Whole_Line(read, line, echo)) {
    // An empty line counts as data and is returned, so callers must expect it. Only `line` loses
    // its leading blanks; Current_Line keeps them.
    line = orvl::Adjust_Left(line);
    if (line.empty() || (line[0] != '!' && !(skip_hash && line[0] == '#'))) return true;
  }
  return false;
}

void Step_Back() {
  // The counter goes back only when the unit did, which keeps the line numbers in messages in step
  // with the file. Current_Line still holds the line stepped over.
  if (orvl::Backspace_Unit(PCR_UNIT) == orvl::Iostat_OK) orvl::FindFMT_Count_Lines(-1);
}

void Add_Message(Read_State_Type& read, std::string_view message) {
  // The status already set is passed on, so adding a line of text does not change the error code.
  Set_Read_Error(read, read.LINE_READ_STATUS, message);
}

void Content_Error(Read_State_Type& read, std::string_view message, std::int32_t status, bool name_line) {
  Set_Read_Error(read, status, message);
  if (!name_line) return;
  Set_Read_Error(read, status, " '" + orvl::Trim_Text(read.Current_Line) + "'");
  Set_Read_Error(read, status,
                 " => Please check your input file at line: " + orvl::Fortran_Write("(i6)", Line_Number()) + " !");
}

bool Refuse_Value(Read_State_Type& read, std::string_view field, double value, std::string_view rule) {
  Content_Error(read, " => " + std::string(field) + " = " + orvl::C_Real_Text(value, 'g', 6) + " " + std::string(rule));
  return false;
}

bool Codes_Within_Limit(const Limits_Type& limits, Read_State_Type& read, std::span<const float> codes) {
  for (const float c : codes) {
    // The parameter number is the code divided by 10. With MaxPARAM = 100 a code of 1009.0 gives
    // 100.9 and passes, while 1010.0 gives 101 and is refused. The sign plays no part. A NaN fails
    // the comparison and is skipped here; Finite_Fields deals with it when the line is read.
    if (!(std::fabs(c) / 10.0f >= static_cast<float>(limits.MaxPARAM) + 1.0f)) continue;
    // The code as the numbering writes it, in a wider form where two decimals in twelve
    // columns do not hold it.
    std::string text = orvl::Fortran_Write("(f12.2)", c);
    if (text.find('*') != std::string::npos) text = orvl::Fortran_Write("(1p,e12.4)", c);
    // The field of the line that holds the code: the first word that reads as it.
    std::int32_t field = 0, word = 0;
    // `b` is the start of a word and `e` the blank after it. For the code 5011.0 in "0.0 5011.0
    // 0.0" the second word matches and `field` becomes 2. The first equal word wins, and without a
    // match `field` stays 0 and no field number is added.
    for (std::size_t b = read.Current_Line.find_first_not_of(' '); b != std::string::npos && field == 0;) {
      const std::size_t e = read.Current_Line.find(' ', b);
      float v = 0.0f;
      ++word;
      if (orvl::List_Read(read.Current_Line.substr(b, e == std::string::npos ? std::string::npos : e - b), v) ==
              orvl::Iostat_OK &&
          v == c)
        field = word;
      b = e == std::string::npos ? e : read.Current_Line.find_first_not_of(' ', e);
    }
    if (field > 0) text += " (field " + std::to_string(field) + ")";
    Set_Read_Error(read, 100, "                        Error in a code: " + text);
    Content_Error(read, orvl::Fortran_Write("(a,i4)", "    The maximum number of parameters is: ", limits.MaxPARAM));
    return false;
  }
  return true;
}

std::string I3(std::int32_t n) { return orvl::Fortran_Write("(i3)", n); }
std::string I4(std::int32_t n) { return orvl::Fortran_Write("(i4)", n); }

std::string Lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = orvl::Lower_Char(c);
  return r;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = orvl::Upper_Char(c);
  return r;
}

std::optional<std::string> Find_File(std::string_view name) {
  const std::string given = orvl::Strip_Text(name);
  // A blank name ends here, before any look-up on disk.
  if (given.empty()) return std::nullopt;
  return Existing_File_Name(given);
}

std::string Missing_File_Message(std::string_view what, std::string_view name, std::int32_t k) {
  const std::string given(name);
  // An empty name is reported as a missing file without asking Input_File_Problem about it.
  const std::string problem = given.empty() ? std::string(orvl::Missing_Input_Text) : orvl::Input_File_Problem(given);
  return " " + std::string(what) + ": " + given +
         (problem == orvl::Missing_Input_Text ? std::string(" does not exist!") : " cannot be read: " + problem + "!") +
         " -> Pattern#" + I3(k);
}

std::optional<std::string> Hkl_Phase_Line(Read_State_Type& read, const std::string& name, std::int32_t number,
                                          std::string_view what) {
  constexpr std::int32_t unit = 15;
  const auto found = Find_File(name);
  // A name that was not found takes the status of a failed open, so both cases share the error
  // branch below.
  const int ios = found ? orvl::Open_Unit(unit, *found, orvl::Unit_Status::Old, orvl::Unit_Action::Read) : orvl::Iostat_Open;
  if (ios != orvl::Iostat_OK) {
    Content_Error(read, " => " + orvl::Open_Failure_Text(ios, "Error opening the file " + name + " when checking " + std::string(what)));
    return std::nullopt;
  }
  std::string line;
  bool found_phase = false;
  // The 10 skips the text "Phase No.:" itself. A heading with another number, or with no readable
  // number, is passed over and the search goes on to the end of the file.
  while (!found_phase && orvl::Read_Record(unit, line) == orvl::Iostat_OK) {
    const auto at = line.find("Phase No.:");
    std::int32_t n = 0;
    found_phase = at != std::string::npos && orvl::List_Read(line.substr(at + 10), n) == orvl::Iostat_OK && n == number;
  }
  const bool next = found_phase && orvl::Read_Record(unit, line) == orvl::Iostat_OK;
  // The unit is closed before the result is tested, so no way out after a successful open leaves
  // it open.
  orvl::Close_Unit(unit);
  if (!next) {
    Content_Error(read,
                  " => Error reading the phase number in the file " + name + " when checking " + std::string(what));
    return std::nullopt;
  }
  return line;
}

std::optional<std::int32_t> Number_After(std::string_view text, std::string_view keyword) {
  // Only the first occurrence of the keyword is tried; a later one is not looked at when no number
  // follows the first.
  const auto at = text.find(keyword);
  if (at == std::string_view::npos) return std::nullopt;
  std::int32_t n = 0;
  if (orvl::List_Read(text.substr(at + keyword.size()), n) != orvl::Iostat_OK) return std::nullopt;
  return n;
}

}  // namespace ks::pcr
