// numor_reading_internal.hpp
// Helpers shared by the numor readers: the text of a numor file with its
// blocks located, the reading of one block by kind and occurrence, and the
// values of the block read last by position.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl::numor_detail {

using Signature = std::array<int32_t, Numor_Block_Kinds>;

// The text lines of a numor file with its blocks counted and located; false
// (error state set with `instrument`'s message) for a missing or empty file.
inline bool Load_Numor_Text(const std::string& file_name, std::string_view instrument, std::vector<std::string>& lines) {
  int32_t n = 0;
  Count_File_Lines(file_name, n);
  if (n >= 1) {
    Read_File_Lines(file_name, n, lines);
    if (Text_Error) {
      Init_Text_Error();
      n = 0;
    }
  }
  if (n < 1) {
    Set_Err_Instrm_Data(" Problems trying to read the Numor for " + std::string(instrument) + " Instrument in file " +
                        Trim_Text(file_name));
    return false;
  }
  lines.resize(static_cast<std::size_t>(n));
  Count_Numor_Blocks(lines, n);
  Locate_Numor_Blocks(lines, n);
  return true;
}

// Separator and last line of occurrence `i` of `kind`; {0, 0} when the file has none.
inline std::array<int32_t, 2> Block(int32_t kind, int32_t i) {
  const auto& table = Numor_Block_Lines[static_cast<std::size_t>(kind - 1)];
  if (i < 1 || static_cast<std::size_t>(i) > table.size()) return {0, 0};
  return table[static_cast<std::size_t>(i - 1)];
}

inline int32_t Read_R(const std::vector<std::string>& lines) {
  int32_t numor = 0, third = 0;
  const auto b = Block(Block_R, 1);
  Read_Block_R(lines, b[0], b[1], numor, third);
  return numor;
}

// The 80-character text of A#i and its character count.
inline int32_t Read_A(const std::vector<std::string>& lines, int32_t i, std::string& text) {
  int32_t chars = 0;
  const auto b = Block(Block_A, i);
  Read_Block_A(lines, b[0], b[1], chars, text);
  return chars;
}

inline void Read_F(const std::vector<std::string>& lines, int32_t i) {
  const auto b = Block(Block_F, i);
  Read_Block_F(lines, b[0], b[1]);
}

inline void Read_I(const std::vector<std::string>& lines, int32_t i) {
  const auto b = Block(Block_I, i);
  Read_Block_I(lines, b[0], b[1]);
}

// Value k (from 1) of the F or I block read last; 0 past its values.
inline float F(int32_t k) {
  return k >= 1 && static_cast<std::size_t>(k) <= Block_Real_Values.size()
             ? Block_Real_Values[static_cast<std::size_t>(k - 1)]
             : 0.0f;
}
inline int32_t I(int32_t k) {
  return k >= 1 && static_cast<std::size_t>(k) <= Block_Int_Values.size()
             ? Block_Int_Values[static_cast<std::size_t>(k - 1)]
             : 0;
}
inline int32_t Real_Count() { return static_cast<int32_t>(Block_Real_Values.size()); }
inline int32_t Int_Count() { return static_cast<int32_t>(Block_Int_Values.size()); }

inline std::string Six_Digits(int32_t numor) { return Fortran_Write("(i6.6)", numor); }

/// A compressed numor: a file name (after its last '/' or '\\') ending in ".Z".
inline bool Is_Compressed_Name(std::string_view file_name) {
  const Path_Parts parts = Split_Path(Trim_Text(file_name));
  return parts.name.size() >= 2 && parts.name.compare(parts.name.size() - 2, 2, ".Z") == 0;
}

/// The instrument, header, title texts of A 1 and A 2 (the title cut to `title_length`).
template <class Numor>
void Read_Header_Texts(const std::vector<std::string>& lines, Numor& numor, std::size_t title_length) {
  std::string text;
  if (Read_A(lines, 1, text) >= 1) {
    numor.Instrm = Pad_Text(text.substr(0, 4), 12);
    numor.Header = Pad_Text(text.substr(4, 10) + "   " + text.substr(14, 18), 32);
  }
  if (Read_A(lines, 2, text) >= 1) numor.Title = Pad_Text(Trim_Text(text), title_length);
}

}  // namespace orvl::numor_detail
