// fourier_job.cpp
// Initial values of the Fourier job and the names derived from its instruction file.
#include "programs/fourier/fourier_job.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "library/text/console_io.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/fourier/fourier_steps.hpp"

namespace fr {

// Assigning a fresh job also sets the unit numbers back to -1 without closing anything, so this
// belongs before any file is opened, as in Run_Fourier. The reserve has to follow the assignment,
// which would replace the list; it sets aside room and leaves the list empty.
void Init_Fourier_Job(Fourier_Job& job) {
  job = Fourier_Job{};
  job.output_file = "fourier.out";
  job.atoms.Atoms.reserve(Max_Atoms);
}

// Folders go first, so a "." in a folder name cannot cut the result: "run.1/pyrite.v2.inp" gives
// "pyrite.v2". A name whose only "." comes first, such as ".inp", gives an empty stem.
std::string File_Stem(std::string_view name) {
  std::string s(name);
  const auto slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  const auto dot = s.find_last_of('.');
  if (dot != std::string::npos) s.erase(dot);
  return s;
}

// The folder keeps its closing separator, so "maps/pyrite.inp" with ".pks" gives
// "maps/pyrite.pks"; an empty extension gives the bare "maps/pyrite".
std::string Derived_Name(std::string_view input_file, std::string_view extension) {
  const std::string s(input_file);
  const auto slash = s.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
  return folder + File_Stem(s) + std::string(extension);
}

// The result is false in every case, so that a caller can report and leave in one return; the -1
// in job.ierr is what ends the step loop of Run_Fourier.
bool Step_Fail(Fourier_Job& job, std::string_view message) {
  if (job.output_unit >= 0) orvl::Error_Message_Stop(message, job.output_unit);
  // The listing keeps the refusal; the console says it too, so that a run does not end
  // in silence for the user who started it (a run without its listing says it there alone).
  if (job.output_unit != orvl::Std_Output_Unit) orvl::Error_Message_Stop(message, orvl::Std_Output_Unit);
  job.ierr = -1;
  return false;
}

std::string Atom_Values_Fault(const std::vector<float>& v, int32_t n) {
  // At most four values are looked at, three coordinates and an occupancy: n = 7 with five values
  // stored checks 4, and a negative n checks none.
  const std::size_t used = std::min<std::size_t>(v.size(), static_cast<std::size_t>(std::clamp(n, 0, 4)));
  for (std::size_t k = 0; k < used; ++k) {
    // A value beyond single precision would be a position of Infinity in the map and the files.
    if (!std::isfinite(v[k])) return "a value is not a finite number";
    const std::string overflow = k < 3 ? orvl::Field_Overflow_Text("coordinate", v[k], {8, 4})
                                       : orvl::Field_Overflow_Text("occupancy", v[k], {10, 4});
    if (!overflow.empty()) return overflow;
  }
  return {};
}

// Names the columns in file order, leaving out the absent ones (0): the default layout gives "h k
// l Fobs Fcal Phase".
std::string Layout_Text(const Reflection_Columns& c) {
  const std::pair<int32_t, const char*> columns[] = {{c.h, "h"},     {c.k, "k"},     {c.l, "l"},
                                                     {c.fo, "Fobs"}, {c.fc, "Fcal"}, {c.sf, "Sigma"},
                                                     {c.ph, "Phase"}, {c.a, "A"},     {c.b, "B"}};
  std::vector<std::pair<int32_t, const char*>> given;
  for (const auto& column : columns)
    if (column.first > 0) given.push_back(column);
  // Being stable, the sort keeps the order of the table above for two names given the same column.
  std::stable_sort(given.begin(), given.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::string text;
  for (const auto& [number, name] : given) text += (text.empty() ? "" : " ") + std::string(name);
  return text;
}

std::string Where(const std::string& file, int32_t line) {
  return " (file " + orvl::Trim_Text(file) + ", line " + std::to_string(line) + ")";
}

// A false return has three meanings: the end of the file (error false), a failed read (error true,
// problem empty) and a refused line (error true, problem set). Callers need both outputs to tell
// them apart.
bool Next_Text_Line(int32_t unit, std::string& line, bool& error, std::string& problem) {
  constexpr std::size_t Line_Length = 80;
  error = false;
  problem.clear();
  const int ios = orvl::Read_Record(unit, line);
  if (ios == orvl::Iostat_End) return false;
  if (ios != orvl::Iostat_OK) {
    error = true;
    return false;
  }
  // A file with CR LF line ends leaves the CR on the record; it is dropped before the text and its
  // length are checked.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::size_t start = line.find_first_not_of(" \t");
  // Only the first four letters after the leading blanks count, in either case. A title is checked
  // with 0 in place of the 80-character limit, and the resize below cuts a longer one to 80.
  const bool title = start != std::string::npos && orvl::Lower_Case(line.substr(start, 4)) == "titl";
  problem = title ? orvl::Text_Line_Problem(line, 0, false) : orvl::Text_Line_Problem(line, Line_Length);
  if (!problem.empty()) {
    error = true;
    return false;
  }
  if (line.size() > Line_Length) line.resize(Line_Length);
  return true;
}

}  // namespace fr
