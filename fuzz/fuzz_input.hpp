// fuzz_input.hpp
// The fuzzer's bytes as the lines of a text file, as the unit layer reads them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/formats/structure_files.hpp"

namespace orvl_fuzz {

/// Lines split at line feeds, a carriage return before one removed.
inline std::vector<std::string> Lines_Of(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

/// The lines as a File_Lines_Type, which the entry points read in place of a file.
inline orvl::File_Lines_Type File_Lines_Of(const uint8_t* data, std::size_t size) {
  orvl::File_Lines_Type file;
  file.Text_Lines = Lines_Of(data, size);
  file.Line_Count = static_cast<int32_t>(file.Text_Lines.size());
  return file;
}

/// A phase number taken from the first byte (1 to 4 mostly, sometimes out of range).
inline int32_t Phase_Of(const uint8_t* data, std::size_t size) {
  if (size == 0) return 1;
  const int32_t b = data[0] % 8;
  return b < 6 ? b % 4 + 1 : (b == 6 ? 0 : 250);
}

/// A structure read from the fuzzer's bytes as a file of the given mode.
struct Structure_Read {
  orvl::File_Lines_Type file;
  orvl::Cell_Type cell;
  orvl::Space_Group_Type group;
  orvl::Atom_Site_List_Type atoms;
};

/// Reads the bytes as a structure file of `mode` (phase `phase`); false, with
/// nothing read, when they hold no line.
inline bool Read_Structure(const uint8_t* data, std::size_t size, std::string_view mode,
                           std::optional<int32_t> phase, Structure_Read& s) {
  s.file = File_Lines_Of(data, size);
  if (s.file.Line_Count == 0) return false;
  orvl::Readn_Set_Crystal_Structure("", s.cell, s.group, s.atoms, mode, phase, nullptr, &s.file);
  return true;
}

}  // namespace orvl_fuzz
