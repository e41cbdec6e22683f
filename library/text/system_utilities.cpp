// system_utilities.cpp
#include "library/text/system_utilities.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

namespace {

// The current local date as DD/MM/YYYY and time as hh:mm:ss.sss.
struct Date_Time_Texts {
  std::string date, time;
};

Date_Time_Texts Now() {
  // One clock reading gives both the seconds and the milliseconds, so the two belong to the same
  // instant.
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps the part within the second: 1700000000123 ms gives 123.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&t, &local);
  Date_Time_Texts r;
  // tm_mon counts from 0 and tm_year from 1900, so tm_mday 5, tm_mon 2 and tm_year 124 are written
  // 05/03/2024.
  r.date = Fortran_Write("(i2.2,a,i2.2,a,i4.4)", local.tm_mday, "/", local.tm_mon + 1, "/", local.tm_year + 1900);
  r.time = Fortran_Write("(i2.2,a,i2.2,a,i2.2,a,i3.3)", local.tm_hour, ":", local.tm_min, ":", local.tm_sec, ".",
                         static_cast<int>(ms));
  return r;
}

void Write_Stamp(int32_t unit, const Date_Time_Texts& dt) {
  Write_Record(unit, "");
  Write_Record(unit, " => Date: " + dt.date + "  Time: " + dt.time);
}

void Text_Stamp(std::string& text, const Date_Time_Texts& dt) {
  const std::string stamp = "#   Date: " + dt.date + "  Time: " + dt.time;
  // The old content counts only through its length, so a caller sets the width by sizing the
  // string beforehand.
  text = text.empty() ? stamp : Pad_Text(stamp, text.size());
}

}  // namespace

bool Directory_Exists(std::string_view name) {
  std::string path(name.substr(0, std::min<std::size_t>(Len_Trim(name), 512)));
  // Also stops an empty path here, since back() below needs at least one character.
  if (path.find_first_not_of(' ') == std::string::npos) return false;
  // A path typed by a user may use either separator; the inquiry is made
  // about the name ending in a separator, which only a directory satisfies.
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.back() != '/') path += '/';
  std::error_code ec;
  // With an error code passed, a failed inquiry is reported in ec instead of thrown.
  return std::filesystem::is_directory(path, ec) && !ec;
}

void Write_Date_Time() {}

void Write_Date_Time(int32_t unit) { Write_Stamp(unit, Now()); }

void Write_Date_Time(std::string& text) { Text_Stamp(text, Now()); }

void Write_Date_Time(int32_t unit, std::string& text) {
  // Read once, so that the unit and the text carry the same stamp to the millisecond.
  const Date_Time_Texts dt = Now();
  Write_Stamp(unit, dt);
  Text_Stamp(text, dt);
}

}  // namespace orvl
