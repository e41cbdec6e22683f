// preferences_file.hpp
// The plotting program's preferences file: after a header line and the identity texts,
// the main-window, environment and drawing preferences in a fixed order of lines under
// section titles. Reader and writer work on the configuration and the drawing
// preferences alone, so that they run without a window.
#pragma once
#include <string>

namespace zv {

struct Config_Type;
struct Preferences_Type;

/// Reads the preferences file `path` into `c` and `p`. err is true until the whole file
/// was read; errmess then names the first line that failed. Values read before a failure
/// stay.
void Read_Preferences(const std::string& path, Config_Type& c, Preferences_Type& p, bool& err, std::string& errmess);

/// Writes the preferences file `path`; err true with "Unable to write setting file" when
/// it cannot be written, an older file then stays as it was.
void Write_Preferences(const std::string& path, const Config_Type& c, const Preferences_Type& p, bool& err,
                       std::string& errmess);

/// The lines of a preferences file, without their line ends.
std::string Preferences_Text(const Config_Type& c, const Preferences_Type& p);

}  // namespace zv
