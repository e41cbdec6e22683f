// dimension_file.cpp
// Reading and rewriting kestrane.dim in place of its numbers.
#include "programs/kestbar/dimension_file.hpp"

#include <array>
#include <filesystem>
#include <fstream>

#include "kit/dialogs.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/input_file_stream.hpp"
#include "programs/kestbar/launching.hpp"
#include "programs/kestbar/resources.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"
#include "library/text/text_lines.hpp"

namespace kb {

namespace {

constexpr const char* Limit_Names[4] = {"MaxPOINT", "MaxREFLX", "MaxPARAM", "MaxOVERL"};

std::array<int32_t*, 4> Limits(Dimension_Values_Type& v) { return {&v.MaxPOINT, &v.MaxREFLX, &v.MaxPARAM, &v.MaxOVERL}; }

/// The first line from line 5 on that holds "shorten"; npos when none.
std::size_t Shorten_Line(const std::vector<std::string>& lines) {
  for (std::size_t k = 4; k < lines.size(); ++k)
    if (lines[k].find("shorten") != std::string::npos) return k;
  return std::string::npos;
}

/// Line `line` with `value` between its "=" and its "!" written free-format (the name of
/// `name` and an "=" put in front when the line has none).
std::string Free_Format(const std::string& line, const std::string& name, const std::string& value) {
  const std::size_t eq = line.find('=');
  const std::string head = eq == std::string::npos ? std::string(name) + "  =" : line.substr(0, eq + 1);
  const std::size_t bang = line.find('!', eq == std::string::npos ? 0 : eq);
  const std::string tail = bang == std::string::npos ? std::string("!") : line.substr(bang);
  return head + " " + value + " " + tail;
}

/// `line` with `value` written into the columns after its first "=", padded as needed.
std::string Put_After_Equals(std::string line, std::size_t eq, std::size_t width, const std::string& value) {
  if (line.size() < eq + 1 + width) line.resize(eq + 1 + width, ' ');
  line.replace(eq + 1, value.size(), value);
  return line;
}

}  // namespace

std::vector<std::string> Dimension_Template() {
  // The layout of the lines, with the default values written into it.
  return Write_Dimension_Lines(
      {"MaxPOINT  =           ! Maximum number of data points per pattern",
       "MaxREFLX  =           ! Maximum number of reflections",
       "MaxPARAM  =           ! Maximum number of free parameters",
       "MaxOVERL  =           ! Maximum number of reflections contributing to a point",
       "shorten   =  0.7      ! Control the size of the window corresponding to the wks2k program"},
      Dimension_Values_Type{});
}

std::string Limit_Below_Standard(const Dimension_Values_Type& values) {
  Dimension_Values_Type v = values, standard;
  const std::array<int32_t*, 4> chosen = Limits(v), least = Limits(standard);
  for (std::size_t k = 0; k < 4; ++k)
    if (*chosen[k] < *least[k])
      return std::string(Limit_Names[k]) + " must be at least " + std::to_string(*least[k]) +
             ", the value that the refinement program takes without the file: the file was not written";
  return {};
}

bool Read_Dimension_File(const std::string& file, std::vector<std::string>& lines, std::string& fault) {
  lines.clear();
  fault.clear();
  orvl::Input_File_Stream in(file);
  if (!in) {
    fault = orvl::Unread_File_Text(file, "");
    return fault.empty();
  }
  for (std::string line; orvl::Get_Text_Line(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

Dimension_Values_Type Read_Dimension_Lines(std::vector<std::string>& lines) {
  Dimension_Values_Type v;
  if (lines.size() < 4) {
    lines = Dimension_Template();
    return v;
  }
  const Dimension_Values_Type defaults;
  Dimension_Values_Type d = defaults;
  const std::array<int32_t*, 4> out = Limits(v), fallback = Limits(d);
  for (std::size_t k = 0; k < 4; ++k) {
    const std::string& line = lines[k];
    const std::size_t eq = line.find('='), bang = line.find('!');
    int32_t value = 0;
    const bool spans = eq != std::string::npos && (bang == std::string::npos || bang > eq);
    const std::string text = spans ? line.substr(eq + 1, bang == std::string::npos ? std::string::npos : bang - eq - 1) : "";
    *out[k] = spans && !orvl::Strip_Text(text).empty() && orvl::List_Read(text, value) == 0 ? value : *fallback[k];
  }
  const std::size_t s = Shorten_Line(lines);
  if (s != std::string::npos) {
    const std::size_t eq = lines[s].find('=');
    float value = 0.0f;
    if (eq != std::string::npos && orvl::List_Read(lines[s].substr(eq + 1), value) == 0) v.shorten = value;
  }
  return v;
}

std::vector<std::string> Write_Dimension_Lines(const std::vector<std::string>& input,
                                               const Dimension_Values_Type& values) {
  std::vector<std::string> lines = input;
  Dimension_Values_Type v = values;
  const std::array<int32_t*, 4> limits = Limits(v);
  for (std::size_t k = 0; k < 4 && k < lines.size(); ++k) {
    std::string& line = lines[k];
    const std::string number = orvl::Fortran_Write("(i7)", *limits[k]);
    const std::size_t eq = line.find('='), bang = line.find('!');
    const bool fits = eq != std::string::npos && bang != std::string::npos && bang > eq && bang - eq >= 9 &&
                      number.find('*') == std::string::npos;
    if (!fits) {
      line = Free_Format(line, Limit_Names[k], std::to_string(*limits[k]));
      continue;
    }
    // Columns after "=" up to two before "!" blanked; the number in the first seven.
    line.replace(eq + 1, bang - eq - 2, std::string(bang - eq - 2, ' '));
    line.replace(eq + 1, 7, number);
  }
  const std::size_t s = Shorten_Line(lines);
  if (s != std::string::npos) {
    std::string& line = lines[s];
    const std::string number = orvl::Fortran_Write("(f6.3)", v.shorten);
    const std::size_t eq = line.find('=');
    const std::size_t bang = eq == std::string::npos ? std::string::npos : line.find('!', eq);
    // The seven columns after "=" must not reach the comment.
    const bool fits = eq != std::string::npos && (bang == std::string::npos || bang - eq >= 8) &&
                      number.find('*') == std::string::npos;
    if (!fits)
      line = Free_Format(line, "shorten", orvl::Strip_Text(orvl::Fortran_Write("(f15.3)", v.shorten)));
    else
      line = Put_After_Equals(line, eq, 7, number + " ");
  }
  for (std::string& line : lines) line = orvl::Trim_Text(line);
  return lines;
}

std::string Dimension_File_Place(const Toolbar_Settings_Type& s) {
  const std::string file = orvl::Trim_Text(s.dim_file);
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(file, ec);
  const std::string shown = ec ? file : full.lexically_normal().string();
  if (orvl::Trim_Text(s.install_dir).empty()) return "File: " + shown + " (the working folder: KESTRANE is not set)";
  return "File: " + shown + " ($KESTRANE)";
}

bool Show_Dimension_Dialog(const Toolbar_Settings_Type& s, const Dimension_Values_Type& v) {
  if (!kit::Load_Dialog(Dimension_Dialog)) return false;
  kit::Put_Text(Dim_File, Dimension_File_Place(s));
  kit::Put_Integer(Dim_Max_Point, v.MaxPOINT);
  kit::Put_Integer(Dim_Max_Reflx, v.MaxREFLX);
  kit::Put_Integer(Dim_Max_Param, v.MaxPARAM);
  kit::Put_Integer(Dim_Max_Overl, v.MaxOVERL);
  kit::Put_Real(Dim_Shorten, v.shorten, "F6.3");
  kit::Show_Dialog(Dimension_Dialog, kit::Show_Mode::Semi_Modeless);
  return true;
}

void Dimension_File_Dialog(Kestbar_Type& kb) {
  const std::string file = orvl::Trim_Text(kb.Toolbar_Settings.dim_file);
  // The file as the dialog read it: OK asks before it writes over a file changed since.
  const kit::Model_File_Stamp_Type seen = kit::Stamp_Of_Model_File(file);
  std::vector<std::string> lines;
  // A file that is there but could not be read is not offered to be written over, nor one
  // that could not be looked at to tell later whether it changed.
  if (std::string fault; !Read_Dimension_File(file, lines, fault)) {
    kit::Error_Message(fault);
    return;
  }
  if (const std::string unread = kit::Unstamped_File_Text(seen); !unread.empty()) {
    kit::Error_Message(unread);
    return;
  }
  const Dimension_Values_Type v = Read_Dimension_Lines(lines);
  if (!Show_Dimension_Dialog(kb.Toolbar_Settings, v)) return;
  Serve_Dialog(Dimension_Dialog, [&](int32_t button) {
    if (button == kit::Id_Cancel) return true;
    if (button != kit::Id_Ok) return false;
    Dimension_Values_Type chosen = v;
    const std::array<std::pair<int32_t, int32_t*>, 4> fields{{{Dim_Max_Point, &chosen.MaxPOINT},
                                                               {Dim_Max_Reflx, &chosen.MaxREFLX},
                                                               {Dim_Max_Param, &chosen.MaxPARAM},
                                                               {Dim_Max_Overl, &chosen.MaxOVERL}}};
    bool read = true;
    for (const auto& [field, value] : fields) read = kit::Get_Integer(field, *value) && read;
    read = kit::Get_Real(Dim_Shorten, chosen.shorten) && read;
    if (!read) {
      kit::Error_Message("Each dimension must be a number: the file was not written");
      return false;
    }
    const std::string below = Limit_Below_Standard(chosen);
    if (!below.empty()) {
      kit::Error_Message(below);
      return false;
    }
    if (!kit::May_Write_Over_Newer(file, seen)) return false;
    std::string error;
    if (!orvl::Replace_File(file, Write_Dimension_Lines(lines, chosen), error)) {
      kit::Error_Message(error);
      return false;
    }
    return true;
  });
}

}  // namespace kb
