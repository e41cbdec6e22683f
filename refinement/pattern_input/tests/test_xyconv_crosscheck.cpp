// Cross-check of the readers against xyconv (Debian's libxy-bin): the fixtures that xyconv
// also reads give the same points. Skipped when xyconv is not installed.
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "refinement/dims/model_kinds.hpp"
#include "refinement/pattern_input/tests/pattern_test_support.hpp"

extern char** environ;

namespace ks {
namespace {

using testing_support::Fixture_Text;
using testing_support::Pattern_Test;

/// The xyconv program on the search path, or "".
std::string Find_Xyconv() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  std::string d;
  while (std::getline(dirs, d, ':'))
    if (!d.empty() && ::access((d + "/xyconv").c_str(), X_OK) == 0) return d + "/xyconv";
  return {};
}

/// The data blocks that xyconv writes for `input` read as `type`: (x, y) rows per block.
using Block = std::vector<std::pair<double, double>>;
bool Run_Xyconv(const std::string& program, const std::string& type, const std::string& input,
                const std::string& output, std::vector<Block>& blocks) {
  std::vector<std::string> args = {program, "-s", "-t", type, input, output};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(output, lines)) return false;
  blocks.assign(1, {});
  for (const auto& l : lines) {
    if (l.rfind("### block", 0) == 0 && !blocks.back().empty()) blocks.emplace_back();
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    std::string xs, ys;
    s >> xs >> ys;
    const double x = std::strtod(xs.c_str(), nullptr);
    if (!std::isfinite(x)) continue;  // heading rows of a csv file
    blocks.back().push_back({x, std::strtod(ys.c_str(), nullptr)});
  }
  return true;
}

class Xyconv_Test : public Pattern_Test {
 protected:
  std::string xyconv;
  void SetUp() override {
    Pattern_Test::SetUp();
    xyconv = Find_Xyconv();
    if (xyconv.empty()) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  }

  /// Reads the fixture with our reader (layout `instr`) and with xyconv (`type`); our
  /// intensities must be `factor` times the sum of xyconv's blocks, point by point.
  void Compare(const std::string& fixture, const std::string& ext, std::int32_t instr, const std::string& type,
               float factor = 1.0f) {
    SCOPED_TRACE(fixture);
    It(1).Ins = static_cast<Data_Format>(instr);
    const std::string path = Data(1, Fixture_Text(fixture), ext, "cross");
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    std::vector<Block> blocks;
    ASSERT_TRUE(Run_Xyconv(xyconv, type, path, (dir / "out.xy").string(), blocks));
    ASSERT_EQ(static_cast<std::size_t>(It(1).NPTS), blocks[0].size());
    for (std::int32_t i = 1; i <= It(1).NPTS; ++i) {
      double sum = 0.0;
      for (const auto& b : blocks) sum += b.at(static_cast<std::size_t>(i - 1)).second;
      const double x = blocks[0][static_cast<std::size_t>(i - 1)].first;
      EXPECT_NEAR(run.Patterns.TXV(i, 1), x, 1e-4 * std::max(1.0, std::fabs(x))) << "point " << i;
      EXPECT_NEAR(run.Patterns.Y(i, 1), factor * sum, 1e-4 * std::max(1.0, std::fabs(sum))) << "point " << i;
    }
  }
};

TEST_F(Xyconv_Test, Uxd) {
  Compare("counts.uxd", ".uxd", 9, "uxd");
  // xyconv gives counts per second as they stand; we multiply them by the step time of 2.
  Compare("theta_cps.uxd", ".uxd", 9, "uxd", 2.0f);
}

TEST_F(Xyconv_Test, Udf) { Compare("scan.udf", ".udf", 13, "philips_udf"); }

TEST_F(Xyconv_Test, XrdmlScansSummed) { Compare("two_scans.xrdml", ".xrdml", 13, "xrdml"); }

TEST_F(Xyconv_Test, Csv) { Compare("scan.csv", ".csv", 13, "csv"); }

TEST_F(Xyconv_Test, XySigmaColumns) {
  Compare("xy_sigma.dat", ".dat", 10, "text");
  Compare("xy_two_columns.xy", ".xy", 10, "text");
}

// Comment lines and blank lines among the points, and heading counts that the data do not
// give or that the heading lacks (tools/patterns/make_trap_fixtures.py): the points xyconv
// reads.
TEST_F(Xyconv_Test, CommentsBlankLinesAndCounts) {
  Compare("trap_comment.uxd", ".uxd", 9, "uxd");
  Compare("trap_stepcnt.uxd", ".uxd", 9, "uxd");
  Compare("trap_count_above.uxd", ".uxd", 9, "uxd");
  Compare("trap_no_count.csv", ".csv", 13, "csv");
  Compare("trap_blank_line.csv", ".csv", 13, "csv");
  Compare("trap_comments_heading.xy", ".xy", 10, "text");
  // UDF counts outside fields of eight columns, the last one touching the closing "/".
  Compare("trap_free_columns.udf", ".udf", 13, "philips_udf");
}

}  // namespace
}  // namespace ks
