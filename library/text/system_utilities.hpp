// system_utilities.hpp
// Whether a directory exists, and the date stamp the magnetic CIF writers put
// into their headers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace orvl {

/// True when the directory `name` (trailing blanks ignored, at most 512
/// characters, either separator) exists; false for a blank name or a failed inquiry.
bool Directory_Exists(std::string_view name);

/// Writes nothing (no unit, no text given).
void Write_Date_Time();
/// Writes an empty line, then " => Date: DD/MM/YYYY  Time: hh:mm:ss.sss" on `unit`.
void Write_Date_Time(int32_t unit);
/// `text` receives "#   Date: DD/MM/YYYY  Time: hh:mm:ss.sss" (40 characters),
/// blank-padded or cut to its length (the whole stamp when it is empty).
void Write_Date_Time(std::string& text);
void Write_Date_Time(int32_t unit, std::string& text);

}  // namespace orvl
