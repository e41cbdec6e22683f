// damaged_numbers_support.hpp
// What the tests use to damage the numbers of an input as a hand or a tool damages one: the
// numbers of a text, each written with a letter after it ("0.5x"), a second decimal point
// ("0.9.5") or as a word of letters ("abc"), and the check that a reader refuses each such
// text naming the file and the line, or does not read that number at all.
//
// The numbers: the words of a line (up to a "!" or "#" comment) written as decimal numbers,
// with or without a standard deviation in brackets; lines of words a program keeps as text
// (titles, names, space-group symbols) are left out. Every number of the lines of
// instructions, cell, atoms and headers is damaged; of the rows of data (a pattern, a list
// of reflections), which one reader reads alike, every number of the first 3 rows, of the
// last and of 4 rows evenly spread between them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace damaged_numbers_test {

inline std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// One number of an input: its line (from 1), where its word begins and the word.
struct Number_Place_Type {
  std::size_t Line = 0, Column = 0;
  std::string Word;
};

/// The numbers of the lines of `text` that are not comments or text (the lines that
/// `text_lines`, a regular expression, finds, beside titles and space-group symbols), its
/// rows of data from the line `data_from` on (from 1; 0 for none) sampled as the file
/// comment says.
inline std::vector<Number_Place_Type> Numbers_Of(const std::string& text, const std::string& text_lines,
                                                 std::size_t data_from) {
  static const std::regex number("[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eEdD][-+]?[0-9]+)?(\\([0-9]+\\))?");
  // Titles and space-group symbols are texts in every file.
  const std::regex words_only("^\\s*(titl|spgr|_symmetry_space_group_name|_space_group_name)" +
                                  (text_lines.empty() ? std::string() : "|" + text_lines),
                              std::regex::icase);
  std::vector<Number_Place_Type> numbers;
  std::vector<std::vector<Number_Place_Type>> rows;
  const std::vector<std::string> lines = Lines_Of(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (std::regex_search(line, words_only)) continue;
    const std::size_t end = std::min(line.find_first_of("!#"), line.size());
    std::vector<Number_Place_Type> found;
    for (std::size_t at = line.find_first_not_of(" \t\r"); at < end;) {
      const std::size_t stop = std::min(line.find_first_of(" \t\r", at), end);
      const std::string word = line.substr(at, stop - at);
      if (std::regex_match(word, number)) found.push_back({i + 1, at, word});
      at = line.find_first_not_of(" \t\r", stop);
    }
    if (found.empty()) continue;
    if (data_from == 0 || i + 1 < data_from)
      numbers.insert(numbers.end(), found.begin(), found.end());
    else
      rows.push_back(found);
  }
  constexpr std::size_t Head = 3, Spread = 4;
  const std::size_t step = rows.size() > Head + 1 ? std::max<std::size_t>(1, (rows.size() - Head - 1) / Spread) : 1;
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (k < Head || k + 1 == rows.size() || (k - Head) % step == step - 1)
      numbers.insert(numbers.end(), rows[k].begin(), rows[k].end());
  return numbers;
}

/// The word damaged: "x" a letter after it, "point" a second decimal point ("0.5" is
/// "0.9.5", "90" is "9.9.0"), "abc" a word of letters, "sign" its sign doubled ("-0.5" is
/// "--0.5", "0.5" is "--0.5"), "lone" a sign alone ("-"); "valid" is another number (its
/// first digit one up) that shows whether the reader reads the number at all.
inline std::string Damaged(const std::string& word, const std::string& kind) {
  if (kind == "x") return word + "x";
  if (kind == "abc") return "abc";
  if (kind == "sign") return (word[0] == '-' || word[0] == '+' ? std::string(1, word[0]) : std::string("--")) + word;
  if (kind == "lone") return "-";
  const std::size_t digit = word.find_first_of("0123456789");
  if (kind == "valid") {
    std::string w = word;
    w[digit] = w[digit] == '9' ? '1' : static_cast<char>(w[digit] + 1);
    return w;
  }
  const std::size_t point = word.find('.');
  if (point != std::string::npos) return word.substr(0, point + 1) + "9." + word.substr(point + 1);
  return word.substr(0, digit + 1) + ".9." + word.substr(digit + 1);
}

/// The three ways a number is damaged.
inline const std::vector<std::string>& Damage_Kinds() {
  static const std::vector<std::string> kinds = {"x", "point", "abc"};
  return kinds;
}

/// The three ways and the two of its sign, which a formatted read of a real field takes for
/// 0 ("--1" for -0, "-" for 0): for the readers of rows of intensities.
inline const std::vector<std::string>& Damage_Kinds_With_Signs() {
  static const std::vector<std::string> kinds = {"x", "point", "abc", "sign", "lone"};
  return kinds;
}

/// `lines` with the number at `n` written as `word`, as one text.
inline std::string Text_With(const std::vector<std::string>& lines, const Number_Place_Type& n, const std::string& word) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    text += (i + 1 == n.Line ? l.substr(0, n.Column) + word + l.substr(n.Column + n.Word.size()) : l) + "\n";
  }
  return text;
}

/// What a reader made of a text: whether it refused it, its message, and what it read (a
/// text that tells two readings apart).
struct Reading_Type {
  bool Refused = false;
  std::string Message;
  std::string Result;
};

/// Every number of `text` (the file `file`), damaged each way of `kinds` in turn, is refused by `read`
/// with a message that names the file and the line, or gives the reading of the undamaged
/// text; then the number is not read at all, which a reading with another valid value in its
/// place must show too. Returns the count of damaged readings.
inline int Expect_Every_Number_Read_Whole(const std::string& file, const std::string& text, const std::string& text_lines,
                                          std::size_t data_from,
                                          const std::function<Reading_Type(const std::string&)>& read,
                                          const std::vector<std::string>& kinds = Damage_Kinds()) {
  const Reading_Type undamaged = read(text);
  EXPECT_FALSE(undamaged.Refused) << file << ": " << undamaged.Message;
  if (undamaged.Refused) return 0;
  const std::vector<Number_Place_Type> numbers = Numbers_Of(text, text_lines, data_from);
  EXPECT_FALSE(numbers.empty()) << file;
  const std::vector<std::string> lines = Lines_Of(text);
  int readings = 0;
  for (const Number_Place_Type& n : numbers) {
    int read_at_all = -1;  // whether the reader reads the number: -1 not yet known
    for (const std::string& kind : kinds) {
      const std::string word = Damaged(n.Word, kind);
      SCOPED_TRACE(file + " line " + std::to_string(n.Line) + ": " + n.Word + " written " + word);
      const Reading_Type r = read(Text_With(lines, n, word));
      ++readings;
      if (r.Refused) {
        EXPECT_NE(r.Message.find(file), std::string::npos) << "names the file: " << r.Message;
        const std::regex line_named("line:?\\s*" + std::to_string(n.Line) + "\\b", std::regex::icase);
        EXPECT_TRUE(std::regex_search(r.Message, line_named)) << "names the line: " << r.Message;
        continue;
      }
      if (read_at_all < 0) read_at_all = read(Text_With(lines, n, Damaged(n.Word, "valid"))).Result == undamaged.Result ? 0 : 1;
      EXPECT_TRUE(read_at_all == 0 && r.Result == undamaged.Result)
          << (r.Result == undamaged.Result ? "read as the number it damaged" : "read as another number");
    }
  }
  return readings;
}

}  // namespace damaged_numbers_test
