// text_lines.hpp
// One line of a text file as the plotting program reads its files: without its line
// end, whether the file was written with LF or CR LF.
#pragma once
#include <istream>
#include <string>

namespace zv {

/// The next line of `in` without its line end; false at the end of the file.
inline bool Read_Text_Line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace zv
