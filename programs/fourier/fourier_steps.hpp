// fourier_steps.hpp
// What the run steps of the Fourier-map program share: the failure of a step, written on
// the listing, and the reading of a line of a text file of the job.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "programs/fourier/fourier_job.hpp"

namespace fr {

/// Writes " => Message Error: " + `message` on the listing and sets job.ierr = -1;
/// returns false, so that a step can end with it.
bool Step_Fail(Fourier_Job& job, std::string_view message);

/// What is wrong with the coordinates and occupancy of an atom line (the first `n` of `v`,
/// at most four used): a value that is not finite, or one the listings cannot write (the
/// coordinates go to the distance table in f8.4, the occupancy to the atom table in f10.4);
/// empty when they can be used.
std::string Atom_Values_Fault(const std::vector<float>& v, int32_t n);

/// The columns of a layout in their order, by the names of the listing ("h k l A B Fobs").
std::string Layout_Text(const Reflection_Columns& c);

/// " (file <name>, line <n>)": where a refused value was read.
std::string Where(const std::string& file, int32_t line);

/// The next line of the open file `unit`, without its line end, of at most 80 characters
/// (a comment or a title is cut there); false at the end of the file and on a read error or
/// a line that no reader takes (`error` true, `problem` saying what the line holds: a NUL
/// byte, a decimal comma, more than 80 characters).
bool Next_Text_Line(int32_t unit, std::string& line, bool& error, std::string& problem);

}  // namespace fr
