// pik_file.hpp
// The peak files (".pik", also read as ".new") of the embedded profile fitting: the title,
// the fitted range and counts, the least-squares settings, the global profile parameters,
// the background points and the peaks of one fit, each value with its refinement code, in
// a constant-wavelength and a time-of-flight layout.
#pragma once
#include <cstdint>
#include <istream>
#include <string>

#include "programs/zorvek/profiles/profile_store.hpp"

namespace zv {

/// The reader's line source: the next line (up to 150 characters) left-adjusted, passing
/// over comment lines that begin with "!"; false at the end of the file. `line_number`
/// counts the lines read; at the end `line` is the last line read.
bool Next_Pik_Line(std::istream& in, std::string& line, int32_t& line_number);

/// Reads the peak file `file_name` into the fit set and the counts of the peak list and
/// the background points. On failure `error` is set and `message` says why (naming the
/// file and the line); what was read before stays.
void Read_PIK_File(Fit_Setup_Type& fit, Peak_Tables_Type& tables, const std::string& file_name, bool& error,
                   std::string& message);

/// Writes the peak file of a time-of-flight fit of the pattern file `file_name`, titled
/// `title`, from the fit set and its parameter vector: "base.pik", or the first free of
/// "base_01.pik" ... "base_99.pik". False with `message` when no name is free or the file
/// cannot be written; `written` is the name of the file.
bool Write_TOF_Peak_File(const Fit_Setup_Type& fit, const Peak_Tables_Type& tables, const std::string& file_name,
                         const std::string& title, float chi2, std::string& written, std::string& message);

/// The name of the peak file of a constant-wavelength fit (see Write_CW_Peak_File); "", with
/// `message`, when a range end does not fit its four digits.
std::string CW_Peak_File_Name(const Fit_Setup_Type& fit, const Peak_Tables_Type& tables, const std::string& file_name,
                              std::string& message);

/// Writes the peak file of a constant-wavelength fit, "base-XXXX-YYYY.pik" from the range
/// ends (times 10, or times 1 when the last background point lies above 180), replacing a
/// file of that name. False with `message` when a range end does not fit its four digits or
/// the file cannot be written.
bool Write_CW_Peak_File(const Fit_Setup_Type& fit, const Peak_Tables_Type& tables, const std::string& file_name,
                        const std::string& title, float chi2, std::string& written, std::string& message);

/// The largest number of background points a peak file may hold.
inline constexpr int32_t Max_Pik_Background = 120;

}  // namespace zv
