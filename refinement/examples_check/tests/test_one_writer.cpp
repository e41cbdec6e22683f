// Every file that the library, the refinement program, the other programs and the kit write
// goes through the library's one writer (library/text: file_replacement, file_units and
// rewritten_file): a temporary beside the file, every write checked, a sync, a checked close,
// then the rename, so that a failed write keeps the earlier file and says why. Their sources
// (tests aside; bench/, fuzz/ and tools/ are no part of them) are read for every other way of
// writing a file: the C library's files and file streams, the system's writes, renames and
// temporary files, the opens that create or write, and cairo's and Qt's own file writers. Each
// one found is a fault naming its file and line, but in the writer itself, in the encoders of
// binary fields that write to the stream their caller gives them (a stream of the writer, or
// memory), and on a line that writes to the console or opens /dev/null.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// A way of writing a file other than the writer: its name, words one of which a line must
/// hold for the pattern to be tried (a cheap look before the regular expression), and the
/// pattern.
struct Write_Call_Row {
  const char* Name;
  std::vector<std::string> Words;
  std::regex Pattern;
};

const std::vector<Write_Call_Row>& Write_Calls() {
  static const std::vector<Write_Call_Row> rows{
      {"a C library file", {"fopen", "fdopen", "freopen", "tmpfile"}, std::regex(R"(\b(fopen|fdopen|freopen|tmpfile)\s*\()")},
      {"a file stream", {"fstream", "filebuf"}, std::regex(R"(\b(std::)?(basic_)?(o?fstream|filebuf)\b)")},
      {"a write of the system", {"write"}, std::regex(R"(::write\s*\(|\bpwrite\w*\s*\(|\bwritev\s*\()")},
      {"a write to a stream", {".write"}, std::regex(R"(\.write\s*\()")},
      {"a C stream's output", {"fwrite", "fputs", "fputc", "putc", "printf"},
       std::regex(R"(\b(fwrite|fputs|fputc|putc|fprintf|vfprintf)\s*\()")},
      {"a rename", {"rename"}, std::regex(R"(\brename(at2?)?\s*\(|\b(filesystem|fs)::rename\b)")},
      {"a copy", {"copy"}, std::regex(R"(\bcopy_file\s*\(|\b(filesystem|fs)::copy\s*\()")},
      {"a temporary file", {"mkstemp", "mkostemp", "tmpnam"}, std::regex(R"(\bmk(o)?stemps?\s*\(|\btmpnam\s*\()")},
      {"an open to write", {"creat", "O_"}, std::regex(R"(\bcreat\s*\(|\bO_(CREAT|WRONLY|RDWR|TRUNC|APPEND)\b)")},
      {"cairo's file writer", {"cairo_"},
       std::regex(R"(\bcairo_surface_write_to_png\s*\(|\bcairo_(pdf|ps|svg)_surface_create\s*\()")},
      // A picture saved to a device of memory (`.save(&buffer, ...)`) is no file.
      {"Qt's file writer", {"QFile", "QSaveFile", "QImageWriter", "QPdfWriter", "QTemporaryFile", ".save"},
       std::regex(R"(\b(QFile|QSaveFile|QImageWriter|QPdfWriter|QTemporaryFile)\b|\.save\s*\(\s*[^&\s)])")},
  };
  return rows;
}

/// The sources that write by themselves, each with its reason.
struct Allowed_Row {
  const char* File;
  const char* Why;
};

const std::vector<Allowed_Row>& Allowed_Files() {
  static const std::vector<Allowed_Row> rows{
      {"library/text/file_replacement.cpp", "the writer"},
      {"library/text/file_units.cpp", "the writer's numbered units"},
      {"library/text/rewritten_file.cpp", "the writer's streams"},
      {"library/text/byte_stream.hpp", "writes binary fields to the stream its caller gives"},
      {"library/metrics/cell_metrics_report.cpp", "writes the binary cell record to the stream its caller gives"},
      {"library/metrics/magnetic_group_data_report.cpp",
       "writes the binary records of a magnetic group to the stream its caller gives"},
  };
  return rows;
}

/// A line that writes to the console (the standard output or error stream, by the C library
/// or by the system's write of a signal handler) or opens /dev/null writes no file.
bool Console_Or_Nothing(std::string_view line) {
  for (std::string_view word : {"stdout", "stderr", "STDOUT_FILENO", "STDERR_FILENO", "\"/dev/null\""})
    if (line.find(word) != std::string_view::npos) return true;
  return false;
}

/// `line` without a comment after `//` (outside a string); "" for an include or a line of a
/// block comment.
std::string Code_Of(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line.compare(first, 8, "#include") == 0 || line.compare(first, 1, "*") == 0 ||
      line.compare(first, 2, "/*") == 0)
    return {};
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) quoted = !quoted;
    if (!quoted && line.compare(i, 2, "//") == 0) return line.substr(0, i);
  }
  return line;
}

/// The name of the way `line` writes a file by itself, or "" when it writes none.
std::string Write_Call_Of(const std::string& line) {
  const std::string code = Code_Of(line);
  if (code.empty() || Console_Or_Nothing(code)) return {};
  for (const Write_Call_Row& row : Write_Calls()) {
    bool worded = false;
    for (const std::string& w : row.Words) worded = worded || code.find(w) != std::string::npos;
    if (worded && std::regex_search(code, row.Pattern)) return row.Name;
  }
  return {};
}

bool Allowed(const std::string& file) {
  for (const Allowed_Row& row : Allowed_Files())
    if (file == row.File) return true;
  return false;
}

// The scanner's own rules, on lines of each kind: the ways of writing a file that it must
// find, and the lines that write none.
TEST(Layout, TheScanOfFileWritesFindsEveryOtherWayAndPassesWhatWritesNoFile) {
  const std::pair<const char*, const char*> found[] = {
      {"  std::FILE* f = std::fopen(name.c_str(), \"w\");", "a C library file"},
      {"  std::ofstream out(path);", "a file stream"},
      {"  std::fstream f(\"x.bin\", std::ios::in | std::ios::out);", "a file stream"},
      {"  const ssize_t n = ::write(fd, data, size);", "a write of the system"},
      {"  out.write(bytes.data(), n);", "a write to a stream"},
      {"  std::fprintf(log, \"%d\\n\", n);", "a C stream's output"},
      {"  if (::rename(from.c_str(), to.c_str()) != 0) return false;", "a rename"},
      {"  fs::rename(temporary, name, ec);", "a rename"},
      {"  std::filesystem::copy_file(a, b);", "a copy"},
      {"  const int fd = ::mkstemps(path.data(), 4);", "a temporary file"},
      {"  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);", "an open to write"},
      {"  cairo_surface_write_to_png(surface, path.c_str());", "cairo's file writer"},
      {"  cairo_surface_t* s = cairo_pdf_surface_create(name, w, h);", "cairo's file writer"},
      {"  QFile file(QString::fromStdString(path));", "Qt's file writer"},
      {"  if (!image.save(QString::fromStdString(path), \"PNG\")) {", "Qt's file writer"},
  };
  for (const auto& [line, call] : found) EXPECT_EQ(Write_Call_Of(line), call) << line;
  const char* passed[] = {
      "  std::fwrite(text.data(), 1, text.size(), stdout);",
      "  std::fprintf(stderr, \"%s\\n\", text.c_str());",
      "  (void)!::write(STDOUT_FILENO, text, sizeof text - 1);",
      "  posix_spawn_file_actions_addopen(&actions, 1, \"/dev/null\", O_WRONLY, 0);",
      "  std::ifstream in(path, std::ios::binary);",
      "#include <fstream>",
      "  // Written beside the file and renamed over it: rename(2) is atomic.",
      "  if (::mkdtemp(folder.data()) == nullptr) return;",
      "  cairo_surface_write_to_png_stream(s, Append_Bytes, &png);",
      "  s = cairo_pdf_surface_create_for_stream(Append_Bytes, &bytes, w, h);",
      "  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, \"PNG\")) {",
      "  orvl::Rewritten_File out(path);",
      "  Write_Record(unit, \"renamed\");",
  };
  for (const char* line : passed) EXPECT_EQ(Write_Call_Of(line), "") << line;
}

TEST(Layout, EveryFileIsWrittenThroughTheOneWriter) {
  const fs::path root = ORVL_SOURCE_DIR;
  std::size_t sources = 0;
  std::vector<std::string> faults;
  for (const char* top : {"library", "refinement", "programs", "kit"})
    for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path().filename() == "tests") {
        it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".inc")) continue;
      const std::string file = fs::relative(it->path(), root).generic_string();
      ++sources;
      if (Allowed(file)) continue;
      std::ifstream in(it->path());
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        if (const std::string call = Write_Call_Of(line); !call.empty())
          faults.push_back(file + ":" + std::to_string(number) + ": " + call + ": " + line);
      }
    }
  EXPECT_GT(sources, 1000u);
  std::string listed;
  for (const std::string& f : faults) listed += f + "\n";
  EXPECT_TRUE(faults.empty()) << "files written outside library/text's writer (file_replacement.hpp, file_units.hpp, "
                                 "rewritten_file.hpp, or the kit's Write_File):\n"
                              << listed;
  // Each file allowed is still in the tree: a name that went away would allow its successor.
  for (const Allowed_Row& row : Allowed_Files()) EXPECT_TRUE(fs::exists(root / row.File)) << row.File << ": " << row.Why;
}

}  // namespace
