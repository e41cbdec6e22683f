// builder_input.cpp
// Readers of the builder input file and of the phase-file list.
#include "programs/tervaln/builder_input.hpp"

#include <algorithm>
#include <filesystem>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"

namespace tv {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t Line_Width = 256;

std::string Line_Text(const std::string& line) {
  std::string t = line.substr(0, Line_Width);
  if (!t.empty() && t.back() == '\r') t.pop_back();
  return orvl::Trim_Text(t);
}

std::string Left_Adjusted(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

bool Is_Comment(const std::string& adjusted) {
  return adjusted.empty() || adjusted[0] == '!' || adjusted[0] == '#';
}

bool File_Exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && fs::is_regular_file(name, ec);
}

std::string Three_Columns(std::int32_t n) { return orvl::Fortran_Write("(i3)", n); }

/// A resolution or data line after its keyword: an optional name and two integers. False
/// when the two integers cannot be read, with or without the name.
bool Read_Name_And_Numbers(const std::string& after_keyword, std::string& name, std::int32_t& first,
                           std::int32_t& second) {
  const std::string rest = Left_Adjusted(after_keyword);
  const auto blank = rest.find(' ');
  if (blank != std::string::npos && orvl::List_Read(rest.substr(blank + 1), first, second) == 0) {
    name = rest.substr(0, blank);
    return true;
  }
  if (orvl::List_Read(rest, first, second) == 0) {
    name.clear();
    return true;
  }
  return false;
}

/// The kind of a phase source from the text after the last "." of its base name, lower
/// case, cut to 4 characters; false for a kind the builder does not know.
bool Source_Kind(const std::string& source, Phase_Source_Kind& kind) {
  const std::string base = fs::path(source).filename().string();
  const auto dot = base.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string k = orvl::Lower_Case(base.substr(dot + 1, 4));
  if (k == "buf" || k == "buff") {
    kind = Phase_Source_Kind::Phase_List;
  } else if (k == "pcr") {
    kind = Phase_Source_Kind::Pcr;
  } else if (k == "qkd" || k == "cif" || k == "res") {
    kind = Phase_Source_Kind::Structure_File;
  } else {
    return false;
  }
  return true;
}

/// The data-file name split at the last "." of its base name into name and extension.
void Split_Data_File(const std::string& file, Pattern_Request_Type& p) {
  // A "." of a folder before the name is none of the name's.
  const std::size_t base_start = orvl::Split_Path(file).folder.size();
  const auto dot = file.rfind('.');
  if (dot == std::string::npos || dot < base_start) {
    p.Data_File = file;
    p.Data_File_Ext.clear();
    return;
  }
  p.Data_File = file.substr(0, dot);
  p.Data_File_Ext = file.substr(dot, 6);
}

std::string Where(const std::string& file, std::size_t line) {
  return " (line " + std::to_string(line) + " of " + file + ")";
}

}  // namespace

void READ_PHASE_LIST(const std::string& list_name, std::vector<std::string>& phase_files, std::ostream& out,
                     Builder_Error_Type& error) {
  phase_files.clear();
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(list_name, lines)) {
    error.Set(" " + orvl::Unread_File_Text(list_name, "Error opening the file: " + orvl::Trim_Text(list_name)));
    return;
  }
  for (const auto& raw : lines) {
    if (static_cast<std::int32_t>(phase_files.size()) == Max_Builder_Phases) break;
    const std::string name = Line_Text(raw);
    if (!File_Exists(name)) {
      error.Set(" The file: " + name + "  does not exist!");
      return;
    }
    phase_files.push_back(name);
    out << " => Phase #" << Three_Columns(static_cast<std::int32_t>(phase_files.size())) << "  file: " << name
        << '\n';
  }
  out << " => TOTAL number of phases: " << Three_Columns(static_cast<std::int32_t>(phase_files.size())) << '\n';
}

void READ_BUILDER_INPUT(const std::string& input_name, Builder_Input_Type& input, std::ostream& out,
                        Builder_Error_Type& error) {
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(input_name, lines)) {
    error.Set(" " + orvl::Unread_File_Text(input_name, "Error opening the file: " + orvl::Trim_Text(input_name)));
    return;
  }
  Read_Builder_Input_Lines(input_name, lines, input, out, error);
}

void Read_Builder_Input_Lines(const std::string& input_name, const std::vector<std::string>& lines,
                              Builder_Input_Type& input, std::ostream& out, Builder_Error_Type& error) {
  input = Builder_Input_Type{};
  if (lines.empty()) {
    error.Set("The builder input file " + input_name + " is empty");
    return;
  }
  // Line 1: the phase source.
  input.Title_Source = Line_Text(lines[0]);
  if (!Source_Kind(input.Title_Source, input.Kind)) {
    error.Set("Unknown kind of phase source: " + input.Title_Source + Where(input_name, 1));
    return;
  }
  if (input.Kind == Phase_Source_Kind::Phase_List) {
    READ_PHASE_LIST(input.Title_Source, input.Phase_Files, out, error);
    if (error.Flag) return;
  } else {
    input.Phase_Files = {input.Title_Source};
  }
  // Line 2: the number of patterns.
  if (lines.size() < 2) {
    error.Set("The builder input file " + input_name + " ends after line 1: the NPATT line is lacking");
    return;
  }
  const std::string second = Line_Text(lines[1]);
  const auto npatt = second.find("NPATT");
  if (npatt == std::string::npos) {
    error.Set("Error in the second line, the keyword NPATT is lacking!");
    return;
  }
  std::int32_t declared = 0;
  if (orvl::List_Read(second.substr(npatt + 5), declared) != 0 || declared < 1) {
    error.Set("Unreadable number of patterns after NPATT" + Where(input_name, 2));
    return;
  }
  if (declared > Max_Builder_Patterns) {
    error.Set("The builder builds at most 7 patterns, NPATT declares " + std::to_string(declared) +
              Where(input_name, 2));
    return;
  }
  input.Declared_Patterns = declared;
  input.Patterns.assign(static_cast<std::size_t>(declared), Pattern_Request_Type{});

  // The pattern lines: a resolution line (state A) and then a data line (state B).
  std::int32_t p = 0;
  bool want_data = false;
  std::vector<std::size_t> resolution_line(static_cast<std::size_t>(declared), 0);
  for (std::size_t k = 2; k < lines.size(); ++k) {
    const std::string line = Left_Adjusted(Line_Text(lines[k]));
    if (Is_Comment(line)) continue;
    if (!want_data) {
      want_data = true;
      const auto at = line.find("IRF_FILE:");
      if (at == std::string::npos) {
        if (p == 0 && line.find("DAT_FILE:") != std::string::npos) {
          error.Set("A data line before any resolution line" + Where(input_name, k + 1));
          return;
        }
        continue;
      }
      if (++p > declared) {
        p = declared;
        break;
      }
      Pattern_Request_Type& pat = input.Patterns[static_cast<std::size_t>(p - 1)];
      resolution_line[static_cast<std::size_t>(p - 1)] = k + 1;
      if (!Read_Name_And_Numbers(line.substr(at + 9), pat.Irf_File, pat.Res, pat.Job)) {
        error.Set("Error reading Res and Job for pattern #" + Three_Columns(p));
        return;
      }
      if (!pat.Irf_File.empty() && !File_Exists(pat.Irf_File)) {
        error.Set("Error: The IRF-file: " + pat.Irf_File + " does not exist!");
        return;
      }
    } else {
      want_data = false;
      const auto at = line.find("DAT_FILE:");
      if (at == std::string::npos) continue;
      // After a first line that is no resolution line: no pattern to take the data line.
      if (p == 0) {
        error.Set("A data line before any resolution line" + Where(input_name, k + 1));
        return;
      }
      Pattern_Request_Type& pat = input.Patterns[static_cast<std::size_t>(p - 1)];
      std::string name;
      std::int32_t flag = 0;
      if (!Read_Name_And_Numbers(line.substr(at + 9), name, pat.Ins, flag)) {
        error.Set("Error reading Instrm and Int for pattern #" + Three_Columns(p));
        return;
      }
      if (flag != 0) pat.Int = true;
      Split_Data_File(name, pat);
    }
  }
  input.Patterns.resize(static_cast<std::size_t>(p == 0 ? 1 : p));
  // The refinement program reads a data file for every pattern as soon as one pattern is
  // measured, so a calculated pattern cannot stand beside measured ones.
  const auto measured = [](const Pattern_Request_Type& q) { return !orvl::Trim_Text(q.Data_File).empty(); };
  if (std::any_of(input.Patterns.begin(), input.Patterns.end(), measured)) {
    for (std::size_t n = 0; n < input.Patterns.size(); ++n) {
      if (measured(input.Patterns[n])) continue;
      error.Set("Pattern #" + Three_Columns(static_cast<std::int32_t>(n + 1)) +
                " has no data file: calculated and measured patterns cannot be mixed" +
                Where(input_name, resolution_line[n]));
      return;
    }
  }
}

}  // namespace tv
