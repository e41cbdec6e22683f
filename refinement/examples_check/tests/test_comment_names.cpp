// A comment names only what the code holds. Every source of the suite (library, refinement,
// programs, kit, benchmarks and fuzz targets, their tests included) is read for the names its
// comments give in the code's own forms: a name in backticks, a name of words joined by
// underscores in mixed case (Load_Pattern_Settings, Laue_Class_Texts) or in capitals
// (YCALC_CW, PHASE_PARAMS). Each must stand in the code of some source, as a name or within
// a text (a keyword of a file, a variable of the environment); one that stands nowhere is a
// routine, record or table that is not there, and a fault naming its file and line, but for
// the words of the outside formats and languages listed below.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Words of outside formats and languages that comments name and no code of the suite has.
struct Outside_Word_Row {
  const char* Prefix;  // the word, or the beginning of a family of words
  const char* Why;
};

const std::vector<Outside_Word_Row>& Outside_Words() {
  static const std::vector<Outside_Word_Row> rows{
      {"EMR_", "the records of the enhanced metafiles that the kit writes"},
      {"META_", "the records of the metafiles that the kit writes"},
      {"BLACK_PEN", "a stock object of the metafiles' drawing"},
      {"NULL_BRUSH", "a stock object of the metafiles' drawing"},
      {"SYSTEM_FONT", "a stock object of the metafiles' drawing"},
      {"DOT_PRODUCT", "the intrinsic of Fortran whose order of sums the products keep"},
      {"FLT_MAX", "the largest float of the C library"},
      {"Asym_Jacobian", "the name of a benchmark's case"},
  };
  return rows;
}

bool Is_Word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

/// The names of `text`: its runs of letters, digits and underscores that begin with no digit.
template <class F>
void For_Each_Name(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    if (!Is_Word(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && Is_Word(text[j])) ++j;
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) f(text.substr(i, j - i), i, j);
    i = j;
  }
}

/// A name of words joined by underscores, each word beginning with a capital: the mixed-case
/// form (Laue_Class_Texts, its words of two characters at least) or the capital one
/// (YCALC_CW_FAST, its first word of three).
bool Is_Joined_Name(std::string_view name) {
  if (name.find('_') == std::string_view::npos || name.front() == '_' || name.back() == '_') return false;
  std::vector<std::string_view> words;
  for (std::size_t from = 0;;) {
    const std::size_t bar = name.find('_', from);
    words.push_back(name.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  bool lower = false;
  for (std::string_view w : words) {
    if (w.empty() || !std::isupper(static_cast<unsigned char>(w.front()))) return false;
    for (char c : w) lower = lower || std::islower(static_cast<unsigned char>(c));
  }
  if (lower) {
    for (std::string_view w : words)
      if (w.size() < 2 || !std::islower(static_cast<unsigned char>(w[1]))) return false;
    return true;
  }
  return words.front().size() >= 3;
}

bool Outside(std::string_view name) {
  for (const Outside_Word_Row& row : Outside_Words())
    if (name.rfind(row.Prefix, 0) == 0) return true;
  return false;
}

struct Source_Names_Type {
  std::set<std::string> In_Code;  // every name of the code, texts included
  struct Named_Type {
    std::string Name, Where;
  };
  std::vector<Named_Type> In_Comments;
};

/// The names of a line's code (texts included) and those its comment gives in the forms above.
void Read_Line(const std::string& line, const std::string& where, Source_Names_Type& names) {
  // The comment starts at the first "//" that no text holds.
  std::size_t comment = std::string::npos;
  bool in_text = false;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == '\\' && in_text) {
      ++i;
      continue;
    }
    if (line[i] == '"') in_text = !in_text;
    if (!in_text && line[i] == '/' && line[i + 1] == '/') {
      comment = i;
      break;
    }
  }
  const std::string_view code = std::string_view(line).substr(0, comment);
  For_Each_Name(code, [&](std::string_view n, std::size_t, std::size_t) { names.In_Code.emplace(n); });
  if (comment == std::string::npos) return;
  const std::string_view text = std::string_view(line).substr(comment);
  For_Each_Name(text, [&](std::string_view n, std::size_t from, std::size_t to) {
    const bool quoted = from > 0 && text[from - 1] == '`' && to < text.size() && text[to] == '`';
    const bool joined = Is_Joined_Name(n);
    if ((quoted && (n.find('_') != std::string_view::npos || joined)) || joined)
      names.In_Comments.push_back({std::string(n), where});
  });
}

Source_Names_Type Read_Sources(const fs::path& root) {
  Source_Names_Type names;
  for (const char* top : {"library", "refinement", "programs", "kit", "bench", "fuzz"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".inc")) continue;
      const std::string file = fs::relative(e.path(), root).generic_string();
      // The list above names its words as texts: they are no code of the suite.
      if (file == "refinement/examples_check/tests/test_comment_names.cpp") continue;
      std::ifstream in(e.path());
      int number = 0;
      for (std::string line; std::getline(in, line);) Read_Line(line, file + ":" + std::to_string(++number), names);
    }
  }
  return names;
}

// The scan's own rules: the forms a comment's names are taken in, and a "//" inside a text.
TEST(Comment_Names, TheScanTakesTheNamesOfTheCodesForms) {
  for (const char* name : {"Laue_Class_Texts", "Load_Pattern_Settings", "YCALC_CW_FAST", "PHASE_PARAMS", "Output_Asked"})
    EXPECT_TRUE(Is_Joined_Name(name)) << name;
  for (const char* name : {"T_k", "A_i", "U_ij", "Biso", "x_y", "LAYER_x", "NATM", "_Type"})
    EXPECT_FALSE(Is_Joined_Name(name)) << name;
  Source_Names_Type names;
  Read_Line("  const char* url = \"http://example\";  // see `Read_Field` and T_k, YCALC_CW_FAST", "a.cpp:1", names);
  ASSERT_EQ(names.In_Comments.size(), 2u);
  EXPECT_EQ(names.In_Comments[0].Name, "Read_Field");
  EXPECT_EQ(names.In_Comments[1].Name, "YCALC_CW_FAST");
  EXPECT_EQ(names.In_Code.count("url"), 1u);
  EXPECT_EQ(names.In_Code.count("example"), 1u) << "a text's words are the code's";
}

TEST(Comment_Names, EveryNameACommentGivesIsInTheCode) {
  const Source_Names_Type names = Read_Sources(ORVL_SOURCE_DIR);
  ASSERT_GT(names.In_Code.size(), 10000u);
  std::set<std::string> used_outside;
  for (const auto& [name, where] : names.In_Comments) {
    if (names.In_Code.count(name) != 0) continue;
    if (Outside(name)) {
      used_outside.insert(name);
      continue;
    }
    ADD_FAILURE() << where << ": the comment names " << name << ", which no code of the suite has";
  }
  // A word of the list that every comment naming it finds in the code too goes from it.
  for (const Outside_Word_Row& row : Outside_Words()) {
    bool named = false;
    for (const std::string& n : used_outside) named = named || n.rfind(row.Prefix, 0) == 0;
    EXPECT_TRUE(named) << row.Prefix << " is no longer needed: its row goes from the list";
  }
}

}  // namespace
