// byte_order_mark.hpp
// The UTF-8 byte-order mark that some editors (those of Windows above all) write at the start
// of a text file. Every reader of the suite's text files reads it as nothing, so that a file
// with a mark reads as the same file without it: the records of a unit (Read_Record, the
// first record of a file or of the standard input), Read_Text_File, and the readers of
// structure files that take a file whole.
#pragma once
#include <string_view>

namespace orvl {

inline constexpr std::string_view Byte_Order_Mark = "\xEF\xBB\xBF";

/// `text` (a file's text, or its first line) without a byte-order mark at its start.
inline std::string_view Without_Byte_Order_Mark(std::string_view text) {
  return text.starts_with(Byte_Order_Mark) ? text.substr(Byte_Order_Mark.size()) : text;
}

}  // namespace orvl
