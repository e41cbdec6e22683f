// builder_dialog.hpp
// The builder's input file made in dialog 104 and the builder started on it, and the
// buffer files (plain lists of file names) made in dialog 106.
#pragma once
#include <string>
#include <vector>

#include "programs/kestbar/toolbar_state.hpp"

namespace kb {

/// The builder input file of `phase_source`: its text up to its last "." and "tvpcr".
std::string Builder_Input_Name(const std::string& phase_source);
/// The lines of the builder input file of `form`.
std::vector<std::string> Builder_Input_Lines(const Builder_Form_Type& form);
/// Writes the builder input file of the form, beside its phase source: one that exists and
/// that the window did not write is replaced only when the user agrees. False (and a box) when
/// nothing was written: no phase source, a No, or a file that cannot be written.
bool Write_Builder_Input(Kestbar_Type& kb);
/// "tervaln -file {name}" in the console form, when the input file exists.
void Start_Builder(Kestbar_Type& kb);
/// The control file that the builder writes for `phase_source` (blank: none).
std::string Builder_Output_Name(const std::string& phase_source);
/// Dialog 104.
void Builder_Dialog(Kestbar_Type& kb);

/// The lines of a buffer file: the names in `folder` that match each of `patterns`, with
/// the folder in front when `full_path`.
std::vector<std::string> Buffer_Lines(const std::string& folder, const std::vector<std::string>& patterns,
                                      bool full_path, char separator);
/// Dialog 106.
void Buffer_File_Dialog(Kestbar_Type& kb);

}  // namespace kb
