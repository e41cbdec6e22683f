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
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl::numor_detail {

/// The start of the message of a block value that is no number.
inline constexpr std::string_view Bad_Block_Value_Text = " A bad value in the Block ";

using Signature = std::array<int32_t, Numor_Block_Kinds>;

// The text lines of a numor file with its blocks counted and located; false
// (error state set with `instrument`'s message) for a missing or empty file.
inline bool Load_Numor_Text(const std::string& file_name, std::string_view instrument, std::vector<std::string>& lines) {
  const std::string name = Trim_Text(file_name);
  const std::string problems = " Problems trying to read the Numor for " + std::string(instrument) + " Instrument in file " + name;
  // A numor that is there but could not be read is named with the reason.
  if (!Read_Text_File(name, lines)) {
    Set_Instrument_Error(Unread_File_Text(name, problems));
    return false;
  }
  if (lines.empty()) {
    Set_Instrument_Error(problems);
    return false;
  }
  const auto n = static_cast<int32_t>(lines.size());
  // No line of a numor holds a NUL byte: one would cut the value or the text it stands in.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (const std::string problem = Text_Line_Problem(lines[i], 0, false); !problem.empty()) {
      Set_Instrument_Error(" Line " + std::to_string(i + 1) + " of the numor file " + Trim_Text(file_name) +
                           " cannot be read: " + problem);
      return false;
    }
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

// Each block routine clears the error state on entry, and a reader may go on past a block
// that is missing. A value of a block that is no number is kept as the failure of the
// reading through the blocks read after it, so that the reader's caller sees it.
template <class Read>
void Keeping_First_Failure(const Read& read) {
  const bool bad_value = Instrument_Error() && Instrument_Error_Text().starts_with(Bad_Block_Value_Text);
  const std::string message = Instrument_Error_Text();
  read();
  if (bad_value) Set_Instrument_Error(message);
}

inline int32_t Read_R(const std::vector<std::string>& lines) {
  int32_t numor = 0, third = 0;
  const auto b = Block(Block_R, 1);
  Keeping_First_Failure([&] { Read_Block_R(lines, b[0], b[1], numor, third); });
  return numor;
}

// The 80-character text of A#i and its character count.
inline int32_t Read_A(const std::vector<std::string>& lines, int32_t i, std::string& text) {
  int32_t chars = 0;
  const auto b = Block(Block_A, i);
  Keeping_First_Failure([&] { Read_Block_A(lines, b[0], b[1], chars, text); });
  return chars;
}

inline void Read_F(const std::vector<std::string>& lines, int32_t i) {
  const auto b = Block(Block_F, i);
  Keeping_First_Failure([&] { Read_Block_F(lines, b[0], b[1]); });
}

inline void Read_I(const std::vector<std::string>& lines, int32_t i) {
  const auto b = Block(Block_I, i);
  Keeping_First_Failure([&] { Read_Block_I(lines, b[0], b[1]); });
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

/// The first steps of a reader: the record reset, the file read with its
/// blocks located, and the instrument code sought in characters 1-4 of A 1
/// (upper-cased first with `upper`); false with the error state set.
template <class Numor>
bool Start_Reader(const std::string& file_name, std::string_view code, Numor& numor, std::vector<std::string>& lines,
                  std::string_view refusal, bool upper) {
  numor = Numor{};
  Clear_Instrument_Error();
  if (!Load_Numor_Text(file_name, code, lines)) return false;
  std::string text;
  Read_A(lines, 1, text);
  // A block whose header does not read is refused at its line, not as a numor of another kind.
  if (Instrument_Error()) return false;
  const std::string head = upper ? Upper_Case(text.substr(0, 4)) : text.substr(0, 4);
  if (head.find(code) != std::string::npos) return true;
  Set_Instrument_Error(refusal);
  return false;
}

/// The scan integers of I 1 (read last): principal angle, angles, frames,
/// angle calculation, pixels, the seven description integers.
template <class Numor>
void Take_Scan_Integers(Numor& numor) {
  numor.Principal_Angle = I(4);
  numor.Num_Angles = I(5);
  numor.Num_Frames = I(7);
  numor.Calc_Angle_Type = I(9);
  numor.Num_Pixels = I(24);
  for (int32_t k = 0; k < 7; ++k) numor.Desc_Ints[static_cast<std::size_t>(k)] = I(25 + k);
}

/// The real parameters of a single-crystal numor from F 1 (read last).
inline void Take_SXTAL_Reals(SXTAL_Numor_Type& numor) {
  numor.HKL_Min = {F(1), F(2), F(3)};
  for (int32_t k = 0; k < 5; ++k) numor.Angles[static_cast<std::size_t>(k)] = F(4 + k);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) numor.UB[r][c] = F(9 + 3 * r + c);
  numor.Wave = F(18);
  numor.HKL_Max = {F(22), F(23), F(24)};
  numor.Delta_HKL = {F(25), F(26), F(27)};
  numor.Aux_Param = F(30);
  numor.Scans = {F(36), F(37), F(38)};
  numor.Preset = F(39);
  numor.Coupling_Factor = F(43);
  for (int32_t k = 0; k < 5; ++k) numor.Conditions[static_cast<std::size_t>(k)] = F(46 + k);
}

/// Instrm and Header from the 80-character text of A 1.
template <class Numor>
void Take_Instrument_Header(const std::string& text, Numor& numor) {
  numor.Instrm = Pad_Text(text.substr(0, 4), 12);
  numor.Header = Pad_Text(text.substr(4, 10) + "   " + text.substr(14, 18), 32);
}

/// The instrument, header, title texts of A 1 and A 2 (the title cut to `title_length`).
template <class Numor>
void Read_Header_Texts(const std::vector<std::string>& lines, Numor& numor, std::size_t title_length) {
  std::string text;
  if (Read_A(lines, 1, text) >= 1) Take_Instrument_Header(text, numor);
  if (Read_A(lines, 2, text) >= 1) numor.Title = Pad_Text(Trim_Text(text), title_length);
}


}  // namespace orvl::numor_detail
