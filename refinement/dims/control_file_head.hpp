// control_file_head.hpp
// What the head of a control file says before the file is read: whether its layout is the
// multi-pattern one, and the job of a single pattern. The refinement reads the title on the
// first line, passes over the comment lines ("!" first), and takes the next line as the
// layout line: "NPATT" there opens the multi-pattern layout, and any other line is the job
// line of a single pattern. The windowed fronts and the toolbar ask this head whether a
// run must be given a data file; they read it by the same rule as the run, so that a
// comment or a title that holds a keyword is never taken for it.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refinement/dims/pattern_kinds.hpp"

namespace ks {

/// The head of a control file, as far as its layout line.
struct Control_File_Head_Type {
  /// The file was read as far as a layout line; false for a file that could not be read, or
  /// that ends before one.
  bool Read = false;
  /// The layout line opens the multi-pattern layout ("NPATT").
  bool Multi_Pattern = false;
  /// The job of the single-pattern layout's job line, when its first field reads as an
  /// integer; none in the multi-pattern layout.
  std::optional<Data_Job> Job;
};

/// Whether `layout_line` (left-adjusted or not) opens the multi-pattern layout: it starts
/// with "NPATT" or "npatt", as the refinement reads it.
bool Opens_Multi_Pattern_Layout(std::string_view layout_line);

/// The head of the control file whose lines are `lines` (the title first).
Control_File_Head_Type Control_File_Head(const std::vector<std::string>& lines);

/// The head of the control file `path`; not read when the file cannot be.
Control_File_Head_Type Read_Control_File_Head(const std::string& path);

/// Whether a run of the control file of this head reads no data file named for it: the
/// multi-pattern layout names its own files, and a single pattern calculated from the model
/// alone (Job 2, -2, 3 or -3) reads none.
bool Names_Its_Data_Or_Reads_None(const Control_File_Head_Type& head);

}  // namespace ks
