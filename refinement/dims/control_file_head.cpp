// control_file_head.cpp
#include "refinement/dims/control_file_head.hpp"

#include <cstdint>

#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_lines.hpp"

namespace ks {

namespace {

/// The line without its leading blanks and tabs.
std::string_view Left_Adjusted(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  // An all-blank line gives an empty view; substr(npos) would throw std::out_of_range.
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

}  // namespace

bool Opens_Multi_Pattern_Layout(std::string_view layout_line) {
  // substr clamps to the line's length, so a short line just compares unequal. Only the prefix
  // counts: "  NPATT 3" matches, "Npatt" does not.
  const std::string_view key = Left_Adjusted(layout_line).substr(0, 5);
  return key == "NPATT" || key == "npatt";
}

Control_File_Head_Type Control_File_Head(const std::vector<std::string>& lines) {
  Control_File_Head_Type head;
  // Index 0 is the title; with no line after it, the head keeps its defaults and Read stays false.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = Left_Adjusted(lines[i]);
    // A blank line is not passed over: it counts as the layout line and ends the search.
    if (!line.empty() && line.front() == '!') continue;
    head.Read = true;
    head.Multi_Pattern = Opens_Multi_Pattern_Layout(line);
    std::int32_t job = 0;
    if (!head.Multi_Pattern && orvl::List_Read(line, job) == orvl::Iostat_OK)
      head.Job = static_cast<Data_Job>(job);
    break;
  }
  return head;
}

Control_File_Head_Type Read_Control_File_Head(const std::string& path) {
  // The file is read whole, or not at all: a head cut by a failed read is no head.
  orvl::Input_File_Stream in(path);
  if (!in.is_open()) return {};
  std::vector<std::string> lines;
  for (std::string line; orvl::Get_Text_Line(in, line);) lines.push_back(line);
  return Control_File_Head(lines);
}

bool Names_Its_Data_Or_Reads_None(const Control_File_Head_Type& head) {
  if (head.Multi_Pattern) return true;
  // Job is tested before it is dereferenced; a head without one, unread heads included, gives
  // false.
  return head.Job && Is_Calculation(*head.Job) && *head.Job != Data_Job::Electron_Calculation;
}

}  // namespace ks
