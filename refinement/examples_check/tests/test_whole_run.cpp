// A routine of the refinement program takes the records of the run that it uses; only one
// that hands the run on, whole, to the routines it calls takes the run. The sources of
// refinement/ (their tests aside) are read for every routine defined with a run parameter,
// and each must pass that run on somewhere in its body: a routine that only reads and writes
// members of the run is a fault naming its file, line and the records it uses, but for the
// few that build a view of many records from the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The text with its comments, string literals and character literals blanked (newlines
/// kept, so that positions keep their lines).
std::string Code_Only(const std::string& text) {
  std::string out = text;
  enum class Mode { Code, Line_Comment, Block_Comment, String, Character } mode = Mode::Code;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = text[i], next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (mode) {
      case Mode::Code:
        if (c == '/' && next == '/') mode = Mode::Line_Comment;
        else if (c == '/' && next == '*') mode = Mode::Block_Comment;
        else if (c == '"') mode = Mode::String;
        else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))) mode = Mode::Character;
        else continue;
        out[i] = ' ';
        break;
      case Mode::Line_Comment:
        if (c == '\n') mode = Mode::Code;
        else out[i] = ' ';
        break;
      case Mode::Block_Comment:
        if (c == '*' && next == '/') {
          out[i] = out[i + 1] = ' ';
          ++i;
          mode = Mode::Code;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
      case Mode::String:
      case Mode::Character:
        if (c == '\\' && i + 1 < text.size()) {
          out[i] = out[i + 1] = ' ';
          ++i;
          break;
        }
        if ((mode == Mode::String && c == '"') || (mode == Mode::Character && c == '\'')) mode = Mode::Code;
        if (c != '\n') out[i] = ' ';
        break;
    }
  }
  return out;
}

/// The position of the bracket that closes the one opened at `open`, or npos.
std::size_t Closing(const std::string& code, std::size_t open) {
  const char o = code[open], c = o == '(' ? ')' : o == '[' ? ']' : '}';
  int depth = 0;
  for (std::size_t i = open; i < code.size(); ++i) {
    if (code[i] == o) ++depth;
    if (code[i] == c && --depth == 0) return i;
  }
  return std::string::npos;
}

/// The innermost bracket that is open at `at`, scanning back: '(', '[' or '{', or '\0'.
char Open_Bracket_Before(const std::string& code, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i-- > 0;) {
    const char c = code[i];
    if (c == ')' || c == ']' || c == '}') ++depth;
    if (c == '(' || c == '[' || c == '{') {
      if (depth == 0) return c;
      --depth;
    }
  }
  return '\0';
}

/// One routine that takes a run and hands it on nowhere.
struct Whole_Run_Fault {
  std::string Routine;
  int Line = 0;
  std::set<std::string> Records;  ///< the members of the run it uses
};

/// The routines defined in `text` with a parameter of the run record that never hand that
/// run on whole (as an argument, an initialiser or a return value); lambdas are read as
/// part of the routine they stand in, and a run captured by a lambda is not handed on.
std::vector<Whole_Run_Fault> Whole_Run_Faults(const std::string& text) {
  const std::string code = Code_Only(text);
  std::vector<Whole_Run_Fault> faults;
  static const std::regex parameter(R"(\bRun_Type\s*&\s*(\w+))");
  static const std::set<std::string> statements = {"if", "for", "while", "switch", "catch", "return"};
  for (std::sregex_iterator it(code.begin(), code.end(), parameter), end; it != end; ++it) {
    const auto at = static_cast<std::size_t>(it->position(0));
    // The parameter list it stands in, and the name before it: a routine, not a lambda.
    int depth = 0;
    std::size_t open = std::string::npos;
    for (std::size_t i = at; i-- > 0;) {
      const char c = code[i];
      if (c == ')') ++depth;
      if (c == '(' && depth-- == 0) {
        open = i;
        break;
      }
      if ((c == ';' || c == '{' || c == '}') && depth == 0) break;
    }
    if (open == std::string::npos) continue;
    std::size_t name_end = open;
    while (name_end > 0 && std::isspace(static_cast<unsigned char>(code[name_end - 1]))) --name_end;
    std::size_t name_begin = name_end;
    while (name_begin > 0 && (std::isalnum(static_cast<unsigned char>(code[name_begin - 1])) || code[name_begin - 1] == '_'))
      --name_begin;
    const std::string name = code.substr(name_begin, name_end - name_begin);
    if (name.empty() || statements.count(name)) continue;
    const std::size_t close = Closing(code, open);
    if (close == std::string::npos) continue;
    // A definition: the body follows the parameter list (after const, noexcept, override).
    static const std::regex head(R"(^\s*(const\s*)?(noexcept\s*)?(override\s*)?(->\s*[\w:<>&*\s]+?)?\s*\{)");
    std::smatch h;
    const std::string after = code.substr(close + 1, 300);
    if (!std::regex_search(after, h, head)) continue;
    const std::size_t body_open = close + static_cast<std::size_t>(h.length(0));
    const std::size_t body_close = Closing(code, body_open);
    if (body_close == std::string::npos) continue;
    const std::string var = (*it)[1];
    Whole_Run_Fault f;
    f.Routine = name;
    f.Line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    bool handed_on = false;
    const std::regex use("(^|[^\\w.>])(" + var + ")\\b");
    const std::string body = code.substr(0, body_close);
    for (std::sregex_iterator u(body.begin() + static_cast<std::ptrdiff_t>(body_open), body.end(), use), none; u != none; ++u) {
      const std::size_t pos = body_open + static_cast<std::size_t>(u->position(2));
      std::size_t next = pos + var.size();
      while (next < code.size() && std::isspace(static_cast<unsigned char>(code[next]))) ++next;
      if (code[next] == '.') {
        std::size_t m = next + 1, e = m;
        while (e < code.size() && (std::isalnum(static_cast<unsigned char>(code[e])) || code[e] == '_')) ++e;
        f.Records.insert(code.substr(m, e - m));
        continue;
      }
      if (Open_Bracket_Before(code, pos) == '[') continue;  // a lambda's capture
      handed_on = true;
    }
    if (!handed_on) faults.push_back(f);
  }
  return faults;
}

/// The routines that take the run to build from it a view of many of its records.
struct Allowed_Row {
  const char* File;
  const char* Routine;
  const char* Why;
};
const std::vector<Allowed_Row>& Allowed_Routines() {
  static const std::vector<Allowed_Row> rows = {
      {"refinement/dims/run_record.hpp", "Sf_Records_Of", "the records the structure factors use, each by reference"},
  };
  return rows;
}

// The scanner's own rules: the routines it must name, and those it must pass.
TEST(Layout, TheScanOfWholeRunsFindsARoutineThatOnlyUsesItsMembers) {
  const struct {
    const char* Text;
    std::vector<std::string> Faults;
  } cases[] = {
      {"void Listing(Run_Type& run) {\n  run.Main.NOTE = Note(run.Cycle);\n}\n", {"Listing:1 Cycle Main"}},
      {"float Weight(const Run_Type& run, std::int32_t p) {\n  return run.Model.W(p)\n      * run.Intensities.F;\n}\n",
       {"Weight:1 Intensities Model"}},
      {"void Record(Run_Type& r, int c) {\n  const auto f = [&r](int q) { return r.Cycle.X(q); };\n  f(c);\n}\n",
       {"Record:1 Cycle"}},
      {"void Pass(Run_Type& run, int p) {\n  Calc(run, p);\n  run.Lsq.N = 0;\n}\n", {}},
      {"void Pass(Run_Type& run) {\n  Other(run.Model, run);\n}\n", {}},
      {"Sf_Type View(Run_Type& run) {\n  return Sf_Type{run};\n}\n", {}},
      {"void Call(Run_Type& run) {\n  const auto f = [&run] { Step(run); };\n  f();\n}\n", {}},
      {"void Declared(Run_Type& run);\nvoid Other(int x) { x = 1; }\n", {}},
      {"void Lambda() {\n  auto f = [](Run_Type& run) { return run.Model.N; };\n}\n", {}},
      {"// void Commented(Run_Type& run) { run.Model.N = 1; }\nvoid Quoted() { Say(\"F(Run_Type& run) {\"); }\n", {}},
      {"void Loop(std::vector<Run_Type>& runs) {\n  for (Run_Type& run : runs) run.Model.N = 0;\n}\n", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> found;
    for (const Whole_Run_Fault& f : Whole_Run_Faults(c.Text)) {
      std::string s = f.Routine + ":" + std::to_string(f.Line);
      for (const std::string& r : f.Records) s += " " + r;
      found.push_back(s);
    }
    EXPECT_EQ(found, c.Faults) << c.Text;
  }
}

TEST(Layout, ARoutineOfTheRefinementTakesTheWholeRunOnlyToHandItOn) {
  const fs::path root = ORVL_SOURCE_DIR;
  std::size_t sources = 0;
  std::set<std::string> allowed_seen;
  std::vector<std::string> faults;
  for (auto it = fs::recursive_directory_iterator(root / "refinement"); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "tests") {
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
    ++sources;
    const std::string file = fs::relative(it->path(), root).string();
    std::ifstream in(it->path());
    std::stringstream text;
    text << in.rdbuf();
    for (const Whole_Run_Fault& f : Whole_Run_Faults(text.str())) {
      bool allowed = false;
      for (const Allowed_Row& row : Allowed_Routines())
        if (file == row.File && f.Routine == row.Routine) allowed = true;
      if (allowed) {
        allowed_seen.insert(f.Routine);
        continue;
      }
      std::string records;
      for (const std::string& r : f.Records) records += (records.empty() ? "" : ", ") + r;
      faults.push_back(file + ":" + std::to_string(f.Line) + ": " + f.Routine +
                       " takes the run and hands it on nowhere; let it take what it uses: " + records);
    }
  }
  EXPECT_GT(sources, 300u);
  for (const std::string& f : faults) ADD_FAILURE() << f;
  // Every allowed routine still stands as it is: a row that no longer matches goes.
  for (const Allowed_Row& row : Allowed_Routines()) EXPECT_TRUE(allowed_seen.count(row.Routine)) << row.Routine;
}

}  // namespace
