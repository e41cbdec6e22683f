// text_utilities_numbers.cpp
// Numbers in text: the GETNUM scanner, value(std) words read and written, the
// fixed-width text of a real and the record width of a numeric edit format.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/text_utilities_internal.hpp"

namespace orvl {

using text_internal::Index;
using text_internal::Integer_Power;
using text_internal::Sub_Text;

namespace {

constexpr std::string_view Getnum_Bad_Character = "The variable cannot be computed as a number in GETNUM ";
constexpr std::string_view Getnum_Bad_Digits = "Limits of digit variable exceeded in GETNUM";
constexpr std::string_view Illegal_Numeric_Format =
    "Illegal format string passed to subroutine:  NumCol_from_NumFmt";

/// The largest n for which 10^n is finite in single precision.
constexpr int32_t Largest_Float_Power = 38;

/// Zeroes every element the caller's array has.
template <class T>
void Zero_All(std::vector<T>& v) {
  std::fill(v.begin(), v.end(), T{});
}

/// Stores `x` as the element with the number `number` (from 1), growing the array.
template <class T>
void Store_At(std::vector<T>& v, int32_t number, T x) {
  std::size_t i = text_internal::Index_Of_Number(number);
  if (v.size() <= i) v.resize(i + 1, T{});
  v[i] = x;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

struct Scanned_Number {
  float real = 0.0f;
  int32_t integer = 0;
};

/// The exponents of the tabled powers of ten.
constexpr int32_t Lowest_Tabled_Power = -50, Highest_Tabled_Power = 40;

/// 10^p in single precision as std::pow gives it, for the tabled exponents (the digits of
/// every number read ask for one), indexed by p - Lowest_Tabled_Power. Made on first use,
/// so that readers run by static initialisers find it made.
const std::array<float, Highest_Tabled_Power - Lowest_Tabled_Power + 1>& Tabled_Powers_Of_Ten() {
  static const std::array<float, Highest_Tabled_Power - Lowest_Tabled_Power + 1> table = [] {
    std::array<float, Highest_Tabled_Power - Lowest_Tabled_Power + 1> t{};
    for (int32_t q = Lowest_Tabled_Power; q <= Highest_Tabled_Power; ++q)
      t[static_cast<std::size_t>(q - Lowest_Tabled_Power)] = std::pow(10.0f, static_cast<float>(q));
    return t;
  }();
  return table;
}

/// 10^p in single precision as std::pow gives it.
float Power_Of_Ten(int32_t p) {
  if (p < Lowest_Tabled_Power || p > Highest_Tabled_Power) return std::pow(10.0f, static_cast<float>(p));
  return Tabled_Powers_Of_Ten()[static_cast<std::size_t>(p - Lowest_Tabled_Power)];
}

/// The characters of a GETNUM word: what each may be.
enum class Number_Character : uint8_t { Other, Digit, Minus, Point, Exponent };

constexpr std::array<Number_Character, 256> Number_Characters = [] {
  std::array<Number_Character, 256> t{};
  for (char c = '0'; c <= '9'; ++c) t[static_cast<unsigned char>(c)] = Number_Character::Digit;
  t[static_cast<unsigned char>('-')] = Number_Character::Minus;
  t[static_cast<unsigned char>('.')] = Number_Character::Point;
  t[static_cast<unsigned char>('E')] = Number_Character::Exponent;
  t[static_cast<unsigned char>('e')] = Number_Character::Exponent;
  return t;
}();

/// The digits of a mantissa summed, each times its power of ten from `p` down (points
/// skipped without a step), in the order they stand; the integer part takes the digits
/// of the non-negative powers and stops growing at the limit of a 4-byte integer (left
/// alone without `With_Integer`, for a reader that asks for the real only). False at a
/// minus sign. `power` gives 10^p.
template <bool With_Integer, class Power>
bool Sum_Digits(const char* c, const char* end, int32_t p, Power power, float& real, int64_t& integer) {
  for (; c != end; ++c) {
    if (*c == '.') continue;
    if (*c == '-') return false;
    const int32_t d = *c - '0';
    real += static_cast<float>(d) * power(p);
    if constexpr (With_Integer)
      if (p >= 0) integer = std::min<int64_t>(10 * integer + d, std::numeric_limits<int32_t>::max());
    --p;
  }
  return true;
}

/// The digits of c..end summed as Sum_Digits sums them, the powers from the table when it
/// holds them all (the first digit stands for 10^p).
template <bool With_Integer = true>
bool Sum_Mantissa(const char* c, const char* end, int32_t p, float& real, int64_t& integer) {
  // The powers the digits ask for lie in p - (end - c) .. p.
  const bool tabled = p <= Highest_Tabled_Power && p - static_cast<int32_t>(end - c) >= Lowest_Tabled_Power;
  if (!tabled) return Sum_Digits<With_Integer>(c, end, p, Power_Of_Ten, real, integer);
  const float* table = Tabled_Powers_Of_Ten().data();
  return Sum_Digits<With_Integer>(
      c, end, p, [table](int32_t q) { return table[q - Lowest_Tabled_Power]; }, real, integer);
}

/// How a word of GETNUM failed, by the message it sets.
enum class Scan_Fault : uint8_t { None, Bad_Character, Bad_Digits };

/// One word of GETNUM as a number, letters taken as upper case, and what keeps it from
/// being one. A number is one mantissa of digits with at most one point and at least one
/// digit, after an optional minus, and an optional exponent: an "E" and digits, after an
/// optional minus. A second point, a mantissa of no digit ("-", ".", "E5") and an "E" with
/// no digit after it are no number: "1.2.3" is not 1.23, nor is "E" 0.
Scan_Fault Scan_Getnum_Word(std::string_view word, Scanned_Number& out) {
  // One pass checks the characters and finds the first exponent letter and the first
  // point before it.
  const std::size_t size = word.size();
  std::size_t e_at = size, dot_at = size;
  bool digit = false;
  for (std::size_t i = 0; i < size; ++i) {
    const Number_Character k = Number_Characters[static_cast<unsigned char>(word[i])];
    if (k == Number_Character::Digit) {
      digit = digit || e_at == size;
    } else if (k == Number_Character::Minus) {
      continue;
    } else if (k == Number_Character::Point) {
      if (e_at == size && dot_at != size) return Scan_Fault::Bad_Character;
      if (e_at == size) dot_at = i;
    } else if (k == Number_Character::Exponent) {
      if (e_at == size) e_at = i;
    } else {
      return Scan_Fault::Bad_Character;
    }
  }
  if (!digit) return Scan_Fault::Bad_Character;
  // The mantissa runs to the exponent letter; its digits start after a leading minus,
  // and the first of them stands for 10^p.
  const bool negative = word[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  const std::size_t m_len = e_at;
  const int32_t p = static_cast<int32_t>(dot_at < size ? dot_at : m_len) - static_cast<int32_t>(first) - 1;

  float real = 0.0f;
  int64_t integer = 0;
  if (!Sum_Mantissa(word.data() + std::min(first, m_len), word.data() + m_len, p, real, integer))
    return Scan_Fault::Bad_Digits;

  int32_t exponent = 0;
  if (e_at < size) {
    std::string_view rest = word.substr(e_at + 1);
    const bool negative_exponent = !rest.empty() && rest[0] == '-';
    if (negative_exponent) rest.remove_prefix(1);
    if (rest.empty()) return Scan_Fault::Bad_Digits;
    for (char c : rest) {
      if (!Is_Digit(c)) return Scan_Fault::Bad_Digits;
      // Beyond a few hundred the power is infinite or zero anyway.
      exponent = std::min(10 * exponent + (c - '0'), 100000);
    }
    if (negative_exponent) exponent = -exponent;
  }

  if (negative) real = -real;
  if (exponent == 0) {
    // 10^0 is 1, and a product by 1 changes nothing.
    out.real = real;
  } else {
    // 10^n overflows single precision from n = 39 on, though the number may not (12345e-42
    // is 1.2345e-38): such a power is applied 10^38 at a time first, until the value is 0 or
    // infinite or the power left is in range.
    const float step = Integer_Power(10.0f, Largest_Float_Power);
    int32_t left = std::abs(exponent);
    while (left > Largest_Float_Power && real != 0.0f && std::isfinite(real)) {
      real = exponent < 0 ? real * (1.0f / step) : real * step;
      left -= Largest_Float_Power;
    }
    const float power = Integer_Power(10.0f, left);
    out.real = exponent < 0 ? real * (1.0f / power) : real * power;
  }
  out.integer = static_cast<int32_t>(negative ? -integer : integer);
  return Scan_Fault::None;
}

/// The places (from 1) of the "(" and the ")" of a value(std) word ("1.234(5)"), 0 and 0 when
/// it has none; false when they are not one pair that closes the word: "1.234(5)x" is no
/// value(std).
bool Deviation_Brackets(std::string_view word, int32_t& open, int32_t& close) {
  open = Index(word, "(");
  close = Index(word, ")");
  return (open == 0) == (close == 0) && close >= open &&
         (close == 0 || static_cast<std::size_t>(close) == Len_Trim(word));
}

/// The word scanned as a number; false, with the error state set by its fault, when it is none.
bool Scan_Word_Or_Fail(std::string_view word, Scanned_Number& out) {
  switch (Scan_Getnum_Word(word, out)) {
    case Scan_Fault::None: return true;
    case Scan_Fault::Bad_Character: Set_Text_Error(Getnum_Bad_Character); return false;
    case Scan_Fault::Bad_Digits: Set_Text_Error(Getnum_Bad_Digits); return false;
  }
  return false;
}

std::string Format_Of(char letter, int32_t width, int32_t decimals) {
  return std::string("(") + letter + std::to_string(width) + "." + std::to_string(decimals) + ")";
}

}  // namespace

float text_internal::Integer_Power(float x, int32_t n) {
  uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  float y = (m % 2) ? x : 1.0f;
  while (m >>= 1) {
    x = x * x;
    if (m % 2) y = y * x;
  }
  return n < 0 ? 1.0f / y : y;
}

float text_internal::Mantissa_Value(std::string_view mantissa, int32_t p) {
  float real = 0.0f;
  int64_t integer = 0;
  Sum_Mantissa<false>(mantissa.data(), mantissa.data() + mantissa.size(), p, real, integer);
  return real;
}

void GETNUM(std::string_view line, std::vector<float>& vet, std::vector<int32_t>& ivet, int32_t& iv) {
  Clear_Text_Error();
  iv = 0;
  Zero_All(vet);
  Zero_All(ivet);
  // The words are the runs of characters between blanks, taken where they stand.
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at == line.size()) return;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ') ++end;
    const std::string_view word = line.substr(at, end - at);
    at = end;
    Scanned_Number x;
    if (!Scan_Word_Or_Fail(word, x)) return;
    ++iv;
    Store_At(vet, iv, x.real);
    Store_At(ivet, iv, x.integer);
  }
}

bool Read_One_Getnum_Number(std::string_view line, float& value) {
  // Mostly a single word, read as such; a line with a blank is read by its words as
  // GETNUM reads them (the error of a later word included).
  Clear_Text_Error();
  if (line.empty()) return false;
  Scanned_Number x;
  if (line.find(' ') == std::string_view::npos) {
    if (!Scan_Word_Or_Fail(line, x)) return false;
    value = x.real;
    return true;
  }
  thread_local std::vector<float> reals;
  thread_local std::vector<int32_t> integers;
  int32_t n = 0;
  GETNUM(line, reals, integers, n);
  if (Text_Error() || n != 1) return false;
  value = reals[0];
  return true;
}

void Get_Values_With_Std(std::string_view line, std::vector<float>& vet1, std::vector<float>& vet2,
                         int32_t& iv) {
  Zero_All(vet1);
  Zero_All(vet2);
  iv = 0;
  Clear_Text_Error();
  if (Len_Trim(line) == 0) {
    Set_Text_Error("Blank line");
    return;
  }
  // A "!" ends the data; without one a "#" does.
  std::size_t cut = line.find('!');
  if (cut == std::string_view::npos) cut = line.find('#');
  std::string work = Adjust_Left(line.substr(0, cut));

  while (Len_Trim(work) > 0) {
    std::string word;
    int32_t remaining = 0;
    Cut_First_Word(work, remaining, word);
    int32_t a = 0, b = 0;
    if (!Deviation_Brackets(word, a, b)) {
      Set_Text_Error("Wrong format using Standard values");
      return;
    }
    // The value is the whole word, or the text before "(".
    const std::string_view value_text = a == 0 ? std::string_view(word) : Sub_Text(word, 1, a - 1);
    float value = 0.0f;
    if (!Read_One_Getnum_Number(value_text, value)) {
      Set_Text_Error("Bad format");
      return;
    }
    ++iv;
    Store_At(vet1, iv, value);
    Store_At(vet2, iv, 0.0f);
    if (a == 0) continue;
    float s = 0.0f;
    if (!Read_One_Getnum_Number(Sub_Text(word, a + 1, b - 1), s)) {
      Set_Text_Error("Bad format");
      return;
    }
    // The deviation counts in units of the value's last written digit.
    const int32_t dot = Index(value_text, ".");
    if (dot > 0) s = s / Integer_Power(10.0f, a - dot - 1);
    Store_At(vet2, iv, s);
  }
}

bool text_internal::Getnum_Word(std::string_view word) {
  Scanned_Number x;
  return Scan_Getnum_Word(word, x) == Scan_Fault::None;
}

bool text_internal::Value_Std_Word(std::string_view word) {
  int32_t a = 0, b = 0;
  if (!Deviation_Brackets(word, a, b)) return false;
  if (a == 0) return Getnum_Word(word);
  return Getnum_Word(Sub_Text(word, 1, a - 1)) && Getnum_Word(Sub_Text(word, a + 1, b - 1));
}

std::string Real_To_Text(float value, int32_t width) {
  std::string text(40, ' ');
  const int32_t w = std::clamp(width, 0, 40);
  if (w == 0) return text;
  std::string field;
  if (std::isnan(value) || std::isinf(value)) {
    const std::string_view word = std::isnan(value) ? "NaN" : "INF";
    field = w >= 3 ? std::string(static_cast<std::size_t>(w - 3), ' ') + std::string(word)
                   : std::string(static_cast<std::size_t>(w), '*');
  } else {
    float e = value + 0.001f;
    const bool non_negative = e > 0.0f;
    const int32_t sign_column = non_negative ? 0 : 1;
    const float threshold = static_cast<float>(std::pow(10.0, w - 1 - sign_column) - 1.0);
    if (!non_negative) e = std::fabs(e);
    if (e > threshold) {
      int32_t d = w - 6 - sign_column;
      if (d < 0) d = 1;
      field = Fortran_Write(Format_Of('e', w, d), value);
    } else {
      int32_t k = 2;
      do {
        e = e / 10.0f;
        ++k;
      } while (e > 1.0f);
      field = Fortran_Write(Format_Of('f', w, std::max(0, w - k - sign_column)), value);
    }
  }
  text.replace(0, static_cast<std::size_t>(w), Pad_Text(field, static_cast<std::size_t>(w)));
  return text;
}

void SetNum_Std(float value, float std_dev, std::string& text, std::size_t text_length) {
  text.clear();
  if (std_dev < 0.0f) {
    Set_Text_Error("A negative standard deviation was passed on SetNum_Std procedure!");
    return;
  }
  std::string t;
  // A deviation that is not a finite number is written as no deviation at all.
  if (!std::isfinite(std_dev) || std::fabs(std_dev) < 1.0e-7f) {
    t = Strip_Text(Real_To_Text(value, 8));
  } else {
    int32_t n = 0;
    float y = std_dev;
    while (y < 2.0f) {
      y *= 10.0f;
      ++n;
    }
    const double rounded = std::round(static_cast<double>(y));
    const std::string digits =
        std::to_string(static_cast<int64_t>(std::min(rounded, static_cast<double>(std::numeric_limits<int64_t>::max() / 2))));

    const int32_t L = static_cast<int32_t>(Strip_Text(Fortran_Write("(g14.7)", value)).size());
    const int32_t w = (L - n < 6) ? n + 6 : L;
    std::string v = Strip_Text(Fortran_Write(Format_Of('f', w, n), value));
    // A value too wide for that field (such as 1234567 with one decimal) would come out as
    // asterisks and lose its digits; it gets a field wide enough for any single real.
    if (v.find('*') != std::string::npos) v = Strip_Text(Fortran_Write(Format_Of('f', n + 48, n), value));
    if (!v.empty() && v.back() == '.') v.pop_back();
    v = v.substr(0, text_length);

    const int64_t room = static_cast<int64_t>(text_length) - static_cast<int64_t>(v.size() + 1) - 1;
    if (static_cast<int64_t>(digits.size()) <= room) {
      t = v + "(" + digits + ")";
    } else {
      if (!v.empty()) v.pop_back();
      t = v + "(" + digits.substr(0, static_cast<std::size_t>(std::max<int64_t>(room, 0))) + ")";
    }
    t = Trim_Text(Remove_Blanks(t));
  }
  if (t.empty() || t[0] != '-') t = " " + t;
  text = t.substr(0, text_length);
}

void NumCol_from_NumFmt(std::string_view format, int32_t& n_col) {
  n_col = 0;
  const std::string f = Trim_Text(Remove_Blanks(Upper_Case(Adjust_Left(format))));
  const std::string_view body = f.size() >= 2 ? std::string_view(f).substr(1, f.size() - 2) : std::string_view();

  int64_t total = 0;  // wide enough for any product of two 4-byte counts
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = body.find(',', from);
    std::string field(body.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    field = field.substr(0, 10);
    field = field.substr(0, field.find('.'));

    const std::size_t at = field.find_first_of("FIGEX");
    if (at == std::string::npos) {
      n_col = 0;
      Set_Text_Error(Illegal_Numeric_Format);
      return;
    }
    const char letter = field[at];
    field[at] = ' ';
    int32_t repeat = 0, width = 0;
    if (at == 0 || letter == 'X') {
      // 'F10' is one field of 10 columns, '2X' two columns.
      if (List_Read(field, width) == Iostat_OK) total += width;
    } else {
      if (List_Read(field, repeat, width) == Iostat_OK) total += static_cast<int64_t>(repeat) * width;
    }
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  n_col = static_cast<int32_t>(std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  if (n_col == 0) Set_Text_Error(Illegal_Numeric_Format);
}

}  // namespace orvl
