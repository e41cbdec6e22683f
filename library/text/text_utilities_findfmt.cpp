// text_utilities_findfmt.cpp
// The free-format line reader: FindFMT reads the next data line of a unit and
// derives, from a template of field kinds, the edit format that reads the line
// field by field; a malformed field is reported with its line and column.
#include <algorithm>
#include <array>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

// Texts of the error codes: the read error and the end of file first, then the codes
// 0 to 12 in order.
constexpr std::array<std::string_view, 15> FindFMT_Texts = {
    "FindFMT: data line FORTRAN read error nber:",
    "FindFMT: End of file !",
    "FindFMT: no error",
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
};

// Error codes set by the scanner.
constexpr int32_t Err_Empty_Template = 1;
constexpr int32_t Err_Integer_Found_Real = 3;
constexpr int32_t Err_Dot_Sign_Or_E = 4;
constexpr int32_t Err_Integer_Character = 5;
constexpr int32_t Err_Invalid_Field = 6;
constexpr int32_t Err_Numeric_Character = 7;
constexpr int32_t Err_Empty_Field = 8;
constexpr int32_t Err_Format_Length = 9;
constexpr int32_t Err_No_Separator = 10;
constexpr int32_t Err_Incomplete_Exponent = 11;
constexpr int32_t Err_Incomplete_Number = 12;

// Field codes of the template characters.
constexpr int32_t Code_Integer = -1;
constexpr int32_t Code_Real = -2;
constexpr int32_t Code_Invalid = 0;
constexpr int32_t Code_Text_Base = 48;  // a text field of width n has the code 48 + n

std::string Int_Text(std::string_view format, int32_t n) { return Fortran_Write(format, n); }

void Blank_FindFMT_Messages() {
  for (auto& m : FindFMT_Messages) m.assign(FindFMT_Message_Length, ' ');
  FindFMT_Message_Count = 0;
}

void Add_FindFMT_Message(std::string_view text) {
  // A full list keeps its first lines and takes the newest in its last one.
  const int32_t at = FindFMT_Message_Count < FindFMT_Max_Messages ? FindFMT_Message_Count++ : FindFMT_Max_Messages - 1;
  FindFMT_Messages[static_cast<std::size_t>(at)] = Pad_Text(text, FindFMT_Message_Length);
}

int32_t Decode_Field_Code(char c) {
  if (c == 'I') return Code_Integer;
  if (c == 'F') return Code_Real;
  if (c >= '1' && c <= '9') return Code_Text_Base + (c - '0');
  if (c >= 'A' && c <= 'E') return Code_Text_Base + 10 + (c - 'A');
  return Code_Invalid;
}

bool Is_Sign(char c) { return c == '+' || c == '-'; }
bool Is_Exponent_Letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

/// The line as the scanner sees it: positions from 1 up to its trimmed length L.
struct Line_Cursor {
  std::string& line;
  int32_t L;
  int32_t p = 0;  // position of the last character consumed
  char At(int32_t q) const { return line[static_cast<std::size_t>(q - 1)]; }
};

/// Scans an integer or real field after position p; on success p is its last character
/// and `width` the characters it took, blanks before the number included. On failure p is
/// the offending character and the error code is returned.
int32_t Scan_Numeric_Field(Line_Cursor& cur, bool real, int32_t& width) {
  const int32_t p0 = cur.p;
  int32_t q = p0;
  bool sign = false;
  // Blanks, tabs and a sign before the number. A tab before the number is a separator:
  // it becomes a blank in the line, so that the field reads as written.
  for (;;) {
    if (q + 1 > cur.L) {
      cur.p = q;
      if (sign) return Err_Incomplete_Number;
      width = q - p0;
      return 0;
    }
    const char c = cur.At(q + 1);
    if (c == ' ' || c == '\t') {
      if (sign) {
        cur.p = q + 1;
        return Err_Incomplete_Number;
      }
      if (c == '\t') cur.line[static_cast<std::size_t>(q)] = ' ';
      ++q;
    } else if (Is_Sign(c)) {
      if (sign) {
        cur.p = q + 1;
        return Err_Dot_Sign_Or_E;
      }
      sign = true;
      ++q;
    } else {
      break;
    }
  }

  // The first character of the number.
  ++q;
  cur.p = q;
  const char first = cur.At(q);
  if (p0 > 0 && q == p0 + 1) return Err_No_Separator;
  bool dot = false;
  if (first == '.') {
    if (!real) return Err_Integer_Found_Real;
    dot = true;
  } else if (Is_Exponent_Letter(first)) {
    return real ? Err_Incomplete_Exponent : Err_Integer_Character;
  } else if (!Is_Digit(first)) {
    return Err_Numeric_Character;
  }

  // The rest of the number, up to the end of the line, a blank or tab, or a sign that
  // starts the next field.
  for (;;) {
    if (q + 1 > cur.L) {
      cur.p = q;
      if (Is_Sign(cur.At(q))) return Err_Incomplete_Number;
      break;
    }
    const char prev = cur.At(q);
    const char c = cur.At(q + 1);
    cur.p = q + 1;
    if (c == ' ' || c == '\t') {
      if (Is_Sign(prev)) return Err_Incomplete_Number;
      break;
    }
    if (Is_Sign(c)) {
      if (Is_Sign(prev)) return Err_Dot_Sign_Or_E;
      if (!(real && Is_Exponent_Letter(prev))) break;
    } else if (c == '.') {
      if (!real) return Err_Integer_Found_Real;
      if (dot) return Err_Dot_Sign_Or_E;
      dot = true;
    } else if (Is_Exponent_Letter(c)) {
      if (Is_Sign(prev)) return Err_Incomplete_Exponent;
      if (prev == c) return Err_Dot_Sign_Or_E;
    } else if (!Is_Digit(c)) {
      return Err_Numeric_Character;
    }
    ++q;
  }
  cur.p = q;
  width = q - p0;
  return 0;
}

/// Scans a text field of at most `n` characters after position p: the blanks before it
/// (a separator first when it is not the first field) and the characters it takes.
int32_t Scan_Text_Field(Line_Cursor& cur, int32_t n, int32_t& blanks, int32_t& taken) {
  const int32_t p0 = cur.p;
  int32_t q = p0;
  blanks = 0;
  taken = 0;
  if (p0 > 0) {
    const char c = cur.At(q + 1);
    if (c != ' ' && c != '\t') {
      cur.p = q + 1;
      return Err_No_Separator;
    }
    ++q;
    blanks = 1;
  }
  while (q + 1 <= cur.L && cur.At(q + 1) == ' ') {
    ++q;
    ++blanks;
  }
  while (taken < n && q + 1 <= cur.L && cur.At(q + 1) != ' ' && cur.At(q + 1) != '\t') {
    ++q;
    ++taken;
  }
  cur.p = q;
  if (taken == 0) {
    cur.p = q + 1;
    return Err_Empty_Field;
  }
  return 0;
}

/// The format under construction: "(" and one descriptor and "," per field.
struct Format_Builder {
  std::string text = "(";
  std::size_t room;
  bool Append_Field_Descriptor(const std::string& descriptor) {
    if (text.size() + descriptor.size() + 1 > room) return false;
    text += descriptor;
    text += ',';
    return true;
  }
  std::string Unfinished() const { return text.size() > 1 ? text : std::string("()"); }
  std::string Finished() const {
    if (text.size() == 1) return "()";
    std::string f = text;
    f.back() = ')';
    return f;
  }
};

std::string Numeric_Descriptor(bool real, int32_t width) {
  return real ? "f" + std::to_string(width) + ".0" : "i" + std::to_string(width);
}

std::string Text_Descriptor(int32_t blanks, int32_t width) {
  std::string d = blanks > 0 ? "tr" + std::to_string(blanks) + ",a" : "a";
  return d + std::to_string(width);
}

void Report_Failure(int32_t code, std::string_view line, int32_t position, std::string_view reason = {}) {
  FindFMT_Error_Code = code;
  Build_FindFMT_Messages(line, position);
  if (!reason.empty()) Add_FindFMT_Message(" => " + std::string(reason));
  Add_FindFMT_Message(" => Please check your input file at line: " + Int_Text("(i6)", FindFMT_Line_Number) + " !");
}

/// Reads records of `unit` until one that is neither blank nor a comment; false when the
/// reading ended (end of file or read error, with the state set).
bool Read_Data_Line(int32_t unit, std::string& line, int32_t echo_unit) {
  for (;;) {
    std::string record;
    const int ios = Read_Record(unit, record);
    if (ios < 0) {
      FindFMT_Error_Code = -1;
      Add_FindFMT_Message(" => Non FATAL End of file !,  logical unit: " + Int_Text("(i4)", unit));
      return false;
    }
    if (ios != Iostat_OK) {
      // A read that failed is said with the file and the reason the system gives.
      Report_Failure(-(ios + 100), line, 0, ios == Iostat_System ? std::string_view(Fortran_Io_Message()) : std::string_view());
      return false;
    }
    line = Trim_Text(Adjust_Left(record));
    if (echo_unit > 0) Write_Record(echo_unit, line);
    if (line.empty() || line[0] == '!' || line[0] == '#') {
      ++FindFMT_Line_Number;
      continue;
    }
    return true;
  }
}

}  // namespace

void FindFMT_Reset(int32_t first_line) {
  FindFMT_Line_Number = first_line;
  Blank_FindFMT_Messages();
}

void FindFMT_Count_Lines(int32_t n_lines) { FindFMT_Line_Number += n_lines; }

void Build_FindFMT_Messages(std::string_view line, int32_t position) {
  const int32_t c = FindFMT_Error_Code;
  if (c == 0 || c == -1) return;
  Blank_FindFMT_Messages();

  if (c < -1)
    Add_FindFMT_Message(" " + std::string(FindFMT_Texts[0]) + Int_Text("(i4)", -100 - c));
  else if (c <= 12)
    Add_FindFMT_Message(" " + std::string(FindFMT_Texts[static_cast<std::size_t>(c + 2)]));
  else
    Add_FindFMT_Message(" FMT decode error number:" + Int_Text("(i2)", c));

  const std::size_t L = std::max<std::size_t>(Len_Trim(line), 1);
  const bool quoted = L <= 129;
  if (quoted)
    Add_FindFMT_Message(" '" + Pad_Text(line, L) + "'");
  else
    Add_FindFMT_Message(" " + std::string(line));

  // The pointer line is cut at the message length anyway.
  position = std::min<int32_t>(position, static_cast<int32_t>(FindFMT_Message_Length));
  std::string pointer;
  if (quoted) {
    if (position == 1)
      pointer = "  ^----";
    else if (position >= 2)
      pointer = " " + std::string(static_cast<std::size_t>(position), '-') + "^";
  } else if (position >= 1) {
    pointer = " " + std::string(static_cast<std::size_t>(position - 1), '-') + "^";
  }
  Add_FindFMT_Message(pointer);
}

void FindFMT(int32_t unit, std::string& line, std::string_view field_template, std::string& format,
             int32_t echo_unit, std::size_t format_length) {
  format = "()";
  FindFMT_Error_Code = 0;
  ++FindFMT_Line_Number;

  const std::string fields = Trim_Text(Upper_Case(field_template));
  if (fields.empty()) {
    Report_Failure(Err_Empty_Template, line, 0);
    return;
  }
  if (unit > 0 && !Read_Data_Line(unit, line, echo_unit)) return;

  Line_Cursor cur{line, static_cast<int32_t>(Len_Trim(line))};
  Format_Builder fmt{"(", format_length};
  // Fields after the one that took the last character of the line read as zero or
  // blank; a line without any character fails on its first field instead.
  bool scanned = false;
  for (char t : fields) {
    const int32_t code = Decode_Field_Code(t);
    if (code == Code_Invalid) {
      format = fmt.Unfinished();
      Report_Failure(Err_Invalid_Field, line, cur.p);
      return;
    }
    const bool numeric = code < 0;
    std::string descriptor;
    if (scanned && cur.p >= cur.L) {
      descriptor = numeric ? Numeric_Descriptor(code == Code_Real, 1) : Text_Descriptor(1, code - Code_Text_Base);
    } else if (numeric) {
      scanned = true;
      int32_t width = 0;
      const int32_t err = Scan_Numeric_Field(cur, code == Code_Real, width);
      if (err == 0 && width == 0) {
        FindFMT_Error_Code = Err_Empty_Field;
        format = fmt.Unfinished();
        return;
      }
      if (err != 0) {
        format = fmt.Unfinished();
        Report_Failure(err, line, cur.p);
        return;
      }
      descriptor = Numeric_Descriptor(code == Code_Real, width);
    } else {
      scanned = true;
      int32_t blanks = 0, taken = 0;
      const int32_t err = Scan_Text_Field(cur, code - Code_Text_Base, blanks, taken);
      if (err != 0) {
        format = fmt.Unfinished();
        Report_Failure(err, line, cur.p);
        return;
      }
      descriptor = Text_Descriptor(blanks, taken);
    }
    if (!fmt.Append_Field_Descriptor(descriptor)) {
      format = fmt.Unfinished();
      Report_Failure(Err_Format_Length, line, cur.p);
      return;
    }
  }
  format = fmt.Finished();
}

}  // namespace orvl
