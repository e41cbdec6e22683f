// utilities.cpp
// The program's own small routines: the stops, in-place text editing, case conversion
// outside quotes, word splitting with backslash escapes, numbers from and to texts,
// "name = value" lines, character tests, data lines, matching brackets and pair codes.
#include <cmath>
#include <limits>

#include "library/math/error_state.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

bool Is_Blank_Char(char c) { return c == ' ' || c == '\t'; }
bool Is_Control(char c) {
  // Without the unsigned cast, bytes from 128 up would be negative where char is signed and would
  // count as control characters. Tab is left out because it is treated as a blank.
  const auto u = static_cast<unsigned char>(c);
  return u < 32 && c != '\t';
}

/// Stores `result` in `text`: cut or blank-padded to `length`.
void Store(std::string& text, std::string result, std::size_t length) {
  // `result` is the function's own copy, so a caller may pass the same string for both arguments,
  // as Write_Named does. Characters beyond `length` are lost without notice.
  result.resize(length, ' ');
  text = std::move(result);
}

std::string Trimmed(std::string_view s) { return Trim_Text(s); }

}  // namespace

// ---------------------------------------------------------------------------
// Stops
// ---------------------------------------------------------------------------
void STOP_PROGRAM(std::string_view message) {
  // Stopping is done by throwing, so control does not return to the caller and local objects are
  // destroyed on the way out. The exception carries the finished message lines, starting with an
  // empty one.
  throw Sorbanel_Stop({"", " => " + Trimmed(message), " => Program terminated! "});
}

void STOP_PROGRAM(std::string_view message, std::string_view reason) {
  throw Sorbanel_Stop({"", " => " + Trimmed(message), " => " + Trimmed(reason), " => Program terminated! "});
}

void Abort_Program(std::string_view message) {
  throw Sorbanel_Stop({"", " => " + Trimmed(message), " => Sorbanel aborted! "});
}

void Wait_For_Enter() {
  Write_Record(Std_Output_Unit, "");
  Write_Record(Std_Output_Unit, " => Press <enter> to finish ");
  std::string line;
  // The status of the read is not looked at, so the end of the input lets the program go on just
  // as Enter does.
  Read_Record(Std_Input_Unit, line);
}

PDF_Pattern_Type& Pattern_Of(Sorbanel_Model_Type& model, int32_t p) {
  return Table_Entry(model.Patterns, p, "Patterns");
}
PDF_Phase_Type& Phase_Of(Sorbanel_Model_Type& model, int32_t q) { return Table_Entry(model.Phases, q, "Phases"); }
Pair_Table_Type& Pair_Table_Of(Sorbanel_Model_Type& model, int32_t p, int32_t q) {
  // The phase needs its own check because the flat index alone cannot reveal a bad one: with 3
  // phases, p = 1 and q = 4 would give entry 4, which belongs to p = 2 and q = 1.
  if (q < 1 || q > model.N_Phases) Stop_Outside_Table("Pair_Tables (phase)", q, static_cast<std::size_t>(model.N_Phases));
  return Table_Entry(model.Pair_Tables, static_cast<int64_t>(p - 1) * model.N_Phases + q, "Pair_Tables");
}

// Atoms count from 1 and the table is stored row by row: with 4 atoms, i = 2 and j = 3 read
// element 1*4 + 2 = 6. Both indices are checked separately, since a j that is too large would
// otherwise fall into the next row.
int32_t Pair_Table_Type::Index(int32_t i, int32_t j) const {
  if (i < 1 || i > N_Atoms) Stop_Outside_Table("Pair_Index", i, static_cast<std::size_t>(N_Atoms));
  if (j < 1 || j > N_Atoms) Stop_Outside_Table("Pair_Index", j, static_cast<std::size_t>(N_Atoms));
  return Pair_Index[static_cast<std::size_t>((i - 1) * N_Atoms + (j - 1))];
}

// ---------------------------------------------------------------------------
// Editing in place
// ---------------------------------------------------------------------------
void COMPACT_BLANKS(std::string& text) {
  const std::size_t length = text.size();
  std::string out;
  bool started = false;
  for (char c : std::string_view(text).substr(0, Len_Trim(text))) {
    if (!started && c == ' ') continue;
    started = true;
    if (Is_Blank_Char(c)) {
      // The test looks at the last character kept, not the last one read, so a dropped control
      // character between two blanks does not leave a double blank.
      if (out.empty() || out.back() != ' ') out += ' ';
    } else if (!Is_Control(c)) {
      out += c;
    }
  }
  Store(text, out, length);
}

void STRIP_BLANKS(std::string& text) {
  std::string out;
  for (char c : text)
    if (!Is_Blank_Char(c) && !Is_Control(c)) out += c;
  Store(text, out, text.size());
}

void KEEP_LETTERS(std::string& text) {
  std::string out;
  for (char c : text)
    if (IS_LETTER(c)) out += c;
  Store(text, out, text.size());
}

// A positive `n` moves the text to the right, a negative one to the left. Characters pushed over
// either end are lost and blanks fill the gap: "abcd" gives "  ab" for 2 and "bcd " for -1.
void SHIFT_TEXT(std::string& text, int32_t n) {
  const auto length = static_cast<int64_t>(text.size());
  if (n == 0) return;
  // Handling long shifts first keeps the start position in the left shift below within the text;
  // substr throws when it starts past the end.
  if (std::llabs(n) >= length) {
    text.assign(text.size(), ' ');
  } else if (n > 0) {
    Store(text, std::string(static_cast<std::size_t>(n), ' ') + text, text.size());
  } else {
    Store(text, text.substr(static_cast<std::size_t>(-n)), text.size());
  }
}

void INSERT_TEXT(std::string& text, std::string_view sub, int32_t pos) {
  const std::string s = Trimmed(sub);
  if (s.empty()) return;
  // `pos` counts from 1 and is clamped, so a position before the text inserts at the front. One
  // past the end appends, and the cut to the old length then removes the addition again.
  const std::size_t at = static_cast<std::size_t>(std::clamp<int64_t>(pos - 1, 0, static_cast<int64_t>(text.size())));
  Store(text, text.substr(0, at) + s + text.substr(at), text.size());
}

void DELETE_FIRST(std::string& text, std::string_view sub) {
  if (sub.empty()) return;
  const std::size_t at = text.find(sub);
  if (at == std::string::npos) return;
  // The search uses `sub` with its trailing blanks, but only its trimmed length is removed, so
  // blanks that took part in the match stay in the text.
  Store(text, text.substr(0, at) + text.substr(at + Len_Trim(sub)), text.size());
}

// Every pass starts again from the front, so matches formed by an earlier deletion go too:
// deleting "ab" from "aabb" leaves "ab" and then only blanks. The loop ends because each pass
// removes at least one non-blank character and adds nothing but blanks.
void DELETE_ALL(std::string& text, std::string_view sub) {
  if (Len_Trim(sub) == 0) return;  // a blank sub would never stop
  while (text.find(sub) != std::string::npos) DELETE_FIRST(text, sub);
}

void REMOVE_ESCAPES(std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // The character after a backslash is taken as it stands, so a double backslash gives one. A
      // single backslash at the very end is dropped.
      if (i + 1 < text.size()) out += text[++i];
    } else {
      out += text[i];
    }
  }
  Store(text, Adjust_Left(out), text.size());
}

namespace {
std::string Case_Outside_Quotes(std::string_view text, bool upper) {
  std::string out(text.substr(0, Len_Trim(text)));
  // Holds the quote character that opened the current quoted part, or 0 outside quotes. Only the
  // same character closes it, so an apostrophe within double quotes has no effect.
  char quote = 0;
  for (char& c : out) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (upper && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}
}  // namespace

std::string UPPER_OUTSIDE_QUOTES(std::string_view text) { return Case_Outside_Quotes(text, true); }
std::string LOWER_OUTSIDE_QUOTES(std::string_view text) { return Case_Outside_Quotes(text, false); }

// ---------------------------------------------------------------------------
// Words
// ---------------------------------------------------------------------------
void SPLIT_FIRST_WORD(std::string& text, std::string_view delimiters, std::string& word, std::string* separator) {
  // Takes the first word off the front of `text`, which keeps its length and holds the remainder
  // for the next call. A blank text returns early and leaves `word` as it was, so callers should
  // test for blanks first, as SPLIT_WORDS does.
  if (separator) separator->clear();
  COMPACT_BLANKS(text);
  const std::size_t length = text.size();
  const std::string t = Trimmed(text);
  if (t.empty()) return;
  word.clear();
  auto is_delim = [&](char c) { return delimiters.find(c) != std::string_view::npos; };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\\') {
      // The backslash stays in the word along with the character it protects, which therefore
      // cannot act as a delimiter. Removing it is left to the caller; SPLIT_WORDS does so with
      // REMOVE_ESCAPES.
      word += c;
      if (i + 1 < t.size()) word += t[++i];
      continue;
    }
    if (is_delim(c)) {
      std::size_t rest = i + 1;
      char sep = c;
      // A blank followed by another delimiter counts as one separator, and the second character is
      // reported. With " (" as delimiters, "a (b" gives "a", separator "(" and remainder "b", with
      // no empty word between.
      if (c == ' ' && rest < t.size() && is_delim(t[rest])) sep = t[rest++];
      if (separator) *separator = std::string(1, sep);
      Store(text, Adjust_Left(t.substr(rest)), length);
      return;
    }
    word += c;
  }
  text.assign(length, ' ');
}

void SPLIT_WORDS(std::string_view text, std::string_view delimiters, std::vector<std::string>& words, int32_t& count) {
  for (std::string& w : words) w.clear();
  count = 0;
  std::string copy = Trimmed(text);
  COMPACT_BLANKS(copy);
  // Each call consumes at least one character or blanks the text, so the loop ends. A delimiter at
  // the end adds no empty word, because only blanks are left after it.
  while (Len_Trim(copy) > 0) {
    if (static_cast<std::size_t>(count) >= words.size()) {
      // When words are left over, the count becomes -1, while the words already stored stay in the
      // vector. Callers must check the count before using them.
      count = -1;
      return;
    }
    std::string word;
    SPLIT_FIRST_WORD(copy, delimiters, word);
    REMOVE_ESCAPES(word);
    words[static_cast<std::size_t>(count)] = Trimmed(word);
    ++count;
  }
}

// ---------------------------------------------------------------------------
// Numbers from and to texts
// ---------------------------------------------------------------------------
namespace {
/// The pre-test and the free-form read of the number readers.
int32_t Read_Number(std::string_view text, double& x) {
  const std::string t = Trimmed(text);
  // A text containing an E must end in a digit, so an unfinished exponent such as "1.0E" is
  // refused with status 3 before the free-form read sees it.
  if ((t.find('E') != std::string::npos || t.find('e') != std::string::npos) &&
      (t.empty() || !IS_DIGIT(t.back())))
    return 3;
  if (t.empty()) return Iostat_Bad_Value;
  const int ios = List_Read(t, x);
  // Running out of input within the text is reported as a bad value, so that callers do not
  // mistake it for the end of a file.
  if (ios != Iostat_OK) return ios == Iostat_End ? Iostat_Bad_Value : ios;
  if (!std::isfinite(x)) return Iostat_Bad_Value;
  return 0;
}
}  // namespace

void TEXT_TO_REAL8(std::string_view text, double& value, int32_t& status) {
  double x = 0.0;
  status = Read_Number(text, x);
  if (status == 0) value = x;
}

void TEXT_TO_REAL4(std::string_view text, float& value, int32_t& status) {
  double x = 0.0;
  status = Read_Number(text, x);
  // The range is tested while the value is still a double, because converting one that is too
  // large to float is undefined. As in the other readers, `value` is written only when the status
  // is 0.
  if (status == 0 && std::fabs(x) > std::numeric_limits<float>::max()) status = 15;
  if (status == 0) value = static_cast<float>(x);
}

void TEXT_TO_INT8(std::string_view text, int64_t& value, int32_t& status) {
  double x = 0.0;
  status = Read_Number(text, x);
  // The literal, as a double, equals 2^63, one more than the largest int64_t, so equality must be
  // refused as well. Any double below it fits.
  if (status == 0 && std::fabs(x) >= 9.2233720368547758e18) status = 15;
  if (status == 0) value = static_cast<int64_t>(std::llround(x));
}

void TEXT_TO_INT4(std::string_view text, int32_t& value, int32_t& status) {
  double x = 0.0;
  status = Read_Number(text, x);
  if (status == 0 && std::fabs(x) > 2147483647.0) status = 15;
  // The range check has to come first, since the result of lround is unspecified when the value
  // does not fit. Halves go away from zero, so 2.5 gives 3.
  if (status == 0) value = static_cast<int32_t>(std::lround(x));
}

namespace {
template <class T>
void Number_To_Text(T value, std::string& text, std::string_view format) {
  // The format comes without parentheses, as in "F10.4", and gets them here. The leading blanks of
  // a right-justified number are then moved away from the front.
  text = Adjust_Left(Fortran_Write("(" + Trimmed(format) + ")", value));
}
template <class T>
void Write_Named(int32_t unit, std::string_view name, T value, std::string_view format, bool trim_zeros) {
  std::string t;
  Number_To_Text(value, t, format);
  Store(t, t, 32);
  t = Adjust_Left(t);
  // Trimming is for reals only: an integer has no decimal point, and 100 would be cut down to 1.
  if (trim_zeros) TRIM_TRAILING_ZEROS(t);
  Write_Record(unit, " " + Trimmed(name) + " = " + Trimmed(t));
}
}  // namespace

void REAL8_TO_TEXT(double value, std::string& text, std::string_view format) { Number_To_Text(value, text, format); }
void REAL4_TO_TEXT(float value, std::string& text, std::string_view format) { Number_To_Text(value, text, format); }
void INT8_TO_TEXT(int64_t value, std::string& text, std::string_view format) { Number_To_Text(value, text, format); }
void INT4_TO_TEXT(int32_t value, std::string& text, std::string_view format) { Number_To_Text(value, text, format); }
void WRITE_NAMED_REAL8(int32_t unit, std::string_view name, double value, std::string_view format) {
  Write_Named(unit, name, value, format, true);
}
void WRITE_NAMED_REAL4(int32_t unit, std::string_view name, float value, std::string_view format) {
  Write_Named(unit, name, value, format, true);
}
void WRITE_NAMED_INT8(int32_t unit, std::string_view name, int64_t value, std::string_view format) {
  Write_Named(unit, name, value, format, false);
}
void WRITE_NAMED_INT4(int32_t unit, std::string_view name, int32_t value, std::string_view format) {
  Write_Named(unit, name, value, format, false);
}

// Works on the part before the exponent and puts the exponent back afterwards: "1.500E+01" becomes
// "1.5" + "E+01". The text needs a decimal point, because zeros are removed from the end whether
// or not a point precedes them.
void TRIM_TRAILING_ZEROS(std::string& text) {
  std::string t = Trimmed(text);
  std::string exponent;
  const std::size_t e = t.find_first_of("eE");
  if (e != std::string::npos) {
    exponent = t.substr(e, 10);
    t = t.substr(0, e);
  }
  t = Trimmed(t);
  if (t.find_first_not_of('0') != std::string::npos) {
    std::size_t k = t.size();
    while (k > 1 && t[k - 1] == '0') --k;
    t = t.substr(0, k);
    // Removing the zeros of "2.000" leaves "2.", which gets one zero back to become "2.0"; "100."
    // becomes "100.0" in the same way.
    if (t.back() == '.') t += '0';
  }
  text = Trimmed(t) + exponent;
}

bool IS_LETTER(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IS_DIGIT(char c) { return c >= '0' && c <= '9'; }

std::string Pack_Text(std::string_view text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) > 32) out += c;
  return out;
}

void READ_DATA_LINE(int32_t unit, std::string& line, int32_t& status) {
  // Reads on past blank lines and comment lines until one holds data, with anything from the first
  // "!" cut off. A failed read, the end of the file included, ends the loop and hands its status
  // to the caller.
  for (;;) {
    status = Read_Record(unit, line);
    if (status != Iostat_OK) return;
    line = Adjust_Left(line);
    if (!line.empty() && line.front() == '!') continue;
    const std::size_t bang = line.find('!');
    if (bang != std::string::npos) line = line.substr(0, bang);
    if (Len_Trim(line) > 0) {
      status = 0;
      return;
    }
  }
}

void MATCHING_DELIMITER(std::string_view text, int32_t pos, int32_t& match) {
  const int32_t n = static_cast<int32_t>(Len_Trim(text));
  // A position outside the text returns silently, while the other failures write a message. In all
  // of them `match` keeps its old value, so callers should set it to something recognisable
  // beforehand.
  if (pos < 1 || pos > static_cast<int32_t>(text.size())) return;
  const char c = text[static_cast<std::size_t>(pos - 1)];
  static constexpr std::string_view open = "([{<", close = ")]}>";
  char partner = 0;
  int32_t step = 0;
  if (const std::size_t k = open.find(c); k != std::string_view::npos) {
    partner = close[k];
    step = 1;
  } else if (const std::size_t m = close.find(c); m != std::string_view::npos) {
    partner = open[m];
    step = -1;
  } else {
    Write_Record(Std_Output_Unit, std::string(1, c) + " is not a valid delimiter");
    return;
  }
  const std::string none = std::string(1, c) + " has no matching delimiter";
  int32_t i = pos + step;
  if (i < 1 || i > n) {
    Write_Record(Std_Output_Unit, none);
    return;
  }
  // Only the bracket at `pos` and its partner change the depth; other kinds are passed over, so in
  // "([)]" position 1 matches position 3. From a closing bracket the same loop runs backwards.
  for (int32_t depth = 1; i >= 1 && i <= n; i += step) {
    const char x = text[static_cast<std::size_t>(i - 1)];
    if (x == c) ++depth;
    if (x == partner && --depth == 0) {
      match = i;
      return;
    }
  }
  Write_Record(Std_Output_Unit, none);
}

// ---------------------------------------------------------------------------
// Pair codes
// ---------------------------------------------------------------------------
uint64_t Pack_Pair_Code(int32_t super_index, int32_t asym_index, int32_t translation, int32_t fourth) {
  // The fields take 10, 10, 20 and 14 bits from the lowest bit up, 54 in all: 5 and 7 in the first
  // two give 5 + 7*1024 = 7173. The mask keeps a field out of its neighbours but drops higher
  // bits, so 1024 in a 10-bit field becomes 0; callers must keep values non-negative and in range.
  auto field = [](int32_t v, int bits) { return static_cast<uint64_t>(static_cast<uint32_t>(v)) & ((1ull << bits) - 1); };
  return field(super_index, 10) | (field(asym_index, 10) << 10) | (field(translation, 20) << 20) |
         (field(fourth, 14) << 40);
}

void Pack_Pair_Codes(std::vector<uint64_t>& codes, std::span<const int32_t> super_index,
                     std::span<const int32_t> asym_index, std::span<const int32_t> translation,
                     std::span<const int32_t> fourth) {
  // The shortest column sets the number of codes; surplus entries of the longer ones are ignored.
  const std::size_t n = std::min({super_index.size(), asym_index.size(), translation.size(), fourth.size()});
  codes.resize(n);
  for (std::size_t i = 0; i < n; ++i) codes[i] = Pack_Pair_Code(super_index[i], asym_index[i], translation[i], fourth[i]);
}

void UNPACK_PAIR_CODE(uint64_t code, std::array<int32_t, 4>& fields) {
  // The shifts and masks must mirror the widths in Pack_Pair_Code, so a change to one needs the
  // same change in the other. The fields come back non-negative, as no sign is stored.
  fields = {static_cast<int32_t>(code & 0x3FFu), static_cast<int32_t>((code >> 10) & 0x3FFu),
            static_cast<int32_t>((code >> 20) & 0xFFFFFu), static_cast<int32_t>((code >> 40) & 0x3FFFu)};
}

void UNPACK_PAIR_CODES(std::span<const uint64_t> codes, std::vector<std::array<int32_t, 4>>& fields) {
  fields.resize(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) UNPACK_PAIR_CODE(codes[i], fields[i]);
}

}  // namespace sorbanel
