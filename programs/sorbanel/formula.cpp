// formula.cpp
// Chemical formulae of the phases: symbols and counts, with groups in parentheses and
// their multipliers. A formula that cannot be read is refused with a message, so that no
// wrong species list reaches the densities and the scattering powers.
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

namespace {

// Reads a chemical formula into two parallel lists, the element symbols in the order written and
// their counts, so that Ca3(PO4)2 becomes Ca 3, P 2, O 8. PARSE_FORMULA checks the parentheses,
// cuts the text at them and hands each element piece to Scan_Piece, while a piece that starts with
// a number multiplies the entries of the element piece before it. PARSE_PLAIN_FORMULA sends the
// whole text through the same scan. An empty string returned means success; any other text is the
// message, and the two lists are then left as they were.
constexpr std::size_t Piece_Length = 40;
constexpr std::size_t Count_Text_Length = 6;

/// A count or multiplier text as a positive number; false when it is not one (1.2.3).
bool Count_Value(const std::string& text, float& value) {
  if (text.empty() || std::count(text.begin(), text.end(), '.') > 1 || text == ".") return false;
  double x = 0.0;
  if (orvl::List_Read(text, x) != orvl::Iostat_OK || !std::isfinite(x)) return false;
  value = static_cast<float>(x);
  return true;
}

bool Is_Number_Char(char c) { return IS_DIGIT(c) || c == '.'; }

/// Scans one element piece into entries; the message of a piece it cannot read.
std::string Scan_Piece(std::string piece, std::size_t capacity, std::vector<std::string>& symbols,
                       std::vector<float>& counts, std::string_view formula) {
  // Counts stay text until the whole piece is scanned: each symbol starts with "1" and a number
  // that follows replaces the last text, so PO4 gives 1 and 4.
  std::vector<std::string> count_texts;
  piece = orvl::Trim_Text(piece);
  std::size_t k = 0;
  while (k < piece.size()) {
    const char c = piece[k];
    if (Is_Number_Char(c)) {
      std::size_t e = k;
      while (e < piece.size() && Is_Number_Char(piece[e])) ++e;
      if (symbols.empty()) return "A number before any element in the formula: " + std::string(formula);
      count_texts.back() = piece.substr(k, std::min(e - k, Count_Text_Length));
      k = e;
      continue;
    }
    // symbols already holds the entries of earlier pieces, so the limit is on the whole formula;
    // the copy into the caller's lists relies on it.
    if (symbols.size() >= capacity) return "Too many elements in the formula: " + std::string(formula);
    std::string symbol(1, c);
    // A lowercase letter belongs to the symbol before it: Co is one element, CO is C and then O.
    if (k + 1 < piece.size() && piece[k + 1] >= 'a' && piece[k + 1] <= 'z') symbol += piece[++k];
    if (!IS_LETTER(c)) return "Not an element symbol in the formula: " + std::string(formula);
    // Single letters are padded to two characters, the width of the blank entries that fill the
    // rest of the list.
    symbol.resize(2, ' ');
    symbols.push_back(symbol);
    count_texts.emplace_back("1");
    ++k;
  }
  for (const std::string& t : count_texts) {
    float v = 0.0f;
    if (!Count_Value(t, v)) return "Not a number: " + t + " in the formula: " + std::string(formula);
    counts.push_back(v);
  }
  return {};
}

}  // namespace

std::string PARSE_FORMULA(std::string_view formula, std::vector<std::string>& symbols, std::vector<float>& counts,
                          int32_t* n_entries, int32_t* n_different) {
  // The size of symbols on entry sets the greatest number of entries, so the caller must size it
  // first; the size of counts on entry is not used.
  const std::size_t capacity = symbols.size();
  const std::string text = orvl::Trim_Text(formula);
  // Groups are read one level deep: a group inside a group would be multiplied wrongly.
  int32_t depth = 0;
  for (char c : text) {
    depth += c == '(' ? 1 : (c == ')' ? -1 : 0);
    if (depth > 1) return "Nested groups are not read, write the formula without them: " + text;
    if (depth < 0) return "Unbalanced parentheses in the formula: " + text;
  }
  if (depth != 0) return "Unbalanced parentheses in the formula: " + text;
  std::vector<std::string> pieces(capacity);
  int32_t n_pieces = 0;
  SPLIT_WORDS(text, "()", pieces, n_pieces);
  if (n_pieces < 0)
    return orvl::Fortran_Write("(a,i3,a)", " Formula is too long! Limited to ", static_cast<int32_t>(capacity),
                               " elements");

  std::vector<std::string> sym;
  std::vector<float> cnt;
  std::size_t last = 0;
  for (int32_t p = 0; p < n_pieces; ++p) {
    const std::string piece = orvl::Trim_Text(pieces[static_cast<std::size_t>(p)]);
    if (piece.size() > Piece_Length) return "A piece longer than 40 characters in the formula: " + text;
    if (piece.empty()) continue;  // a leading "(" or an empty group multiplies by 1
    if (Is_Number_Char(piece.front())) {
      std::size_t e = 0;
      while (e < piece.size() && Is_Number_Char(piece[e])) ++e;
      // A multiplier must fill its piece: (OH)2Ca leaves the piece 2Ca after the parenthesis and
      // is refused.
      if (e < piece.size()) return "Elements after the multiplier " + piece.substr(0, e) + " in the formula: " + text;
      float m = 0.0f;
      if (!Count_Value(piece.substr(0, std::min(e, Count_Text_Length)), m))
        return "Not a number: " + piece + " in the formula: " + text;
      if (last == 0) return "A multiplier before any element in the formula: " + text;
      // For Ca3(PO4)2 last is 2 here, so P and O go from 1 and 4 to 2 and 8 while Ca keeps its 3.
      for (std::size_t i = sym.size() - last; i < sym.size(); ++i) cnt[i] *= m;
      continue;
    }
    const std::size_t before = sym.size();
    std::string message = Scan_Piece(piece, capacity, sym, cnt, text);
    if (!message.empty()) return message;
    last = sym.size() - before;
  }
  symbols.assign(capacity, "  ");
  counts.assign(capacity, 0.0f);
  std::copy(sym.begin(), sym.end(), symbols.begin());
  std::copy(cnt.begin(), cnt.end(), counts.begin());
  if (n_entries) *n_entries = static_cast<int32_t>(sym.size());
  if (n_different) {
    int32_t d = 0;
    // An entry counts at its first appearance: CH3CH2OH has six entries but three different
    // symbols.
    for (std::size_t i = 0; i < sym.size(); ++i)
      if (std::find(sym.begin(), sym.begin() + static_cast<std::ptrdiff_t>(i), sym[i]) ==
          sym.begin() + static_cast<std::ptrdiff_t>(i))
        ++d;
    *n_different = d;
  }
  return {};
}

std::string PARSE_PLAIN_FORMULA(std::string& formula, std::vector<std::string>& symbols, std::vector<float>& counts,
                                int32_t& n_entries) {
  const std::size_t capacity = symbols.size();
  const std::string text = orvl::Trim_Text(formula);
  // The caller's formula is blanked at its old length even when the scan then fails, so the text
  // has to be copied out first.
  formula.assign(formula.size(), ' ');
  std::vector<std::string> sym;
  std::vector<float> cnt;
  std::string message = Scan_Piece(text, capacity, sym, cnt, text);
  if (!message.empty()) return message;
  symbols.assign(capacity, "  ");
  counts.assign(capacity, 0.0f);
  std::copy(sym.begin(), sym.end(), symbols.begin());
  std::copy(cnt.begin(), cnt.end(), counts.begin());
  n_entries = static_cast<int32_t>(sym.size());
  return {};
}

}  // namespace sorbanel
