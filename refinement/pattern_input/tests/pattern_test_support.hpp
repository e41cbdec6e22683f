// pattern_test_support.hpp
// A small parameter store and a temporary folder for the pattern-reader tests: data files
// written from texts (optionally with CR LF line ends, a byte-order mark or trailing blanks),
// the listing and the messages captured in files, and the check of a fatal stop.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "refinement/pattern_input/pattern_input.hpp"

namespace ks::testing_support {

namespace fs = std::filesystem;

/// How a text is turned into the bytes of a file written on another system.
enum class Variant { Plain, Crlf, Bom, Trailing_Blanks };

inline std::string Apply_Variant(const std::string& text, Variant v) {
  std::string out;
  if (v == Variant::Bom) out = "\xEF\xBB\xBF";
  for (char c : text) {
    if (c == '\n' && v == Variant::Crlf) out += '\r';
    if (c == '\n' && v == Variant::Trailing_Blanks) out += "   ";
    out += c;
  }
  return out;
}

inline std::string Fixture_Text(const std::string& name) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Pattern_Test : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();  ///< the run record the test sets up and reads back
  fs::path dir;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("ks_pattern_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    orvl::Close_All_Units();
    run.Limits.MaxPOINT = 3000;
    run.Model.NPATTERNS = 3;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    static const auto empty = std::make_unique<Pattern_Data_Type>();
    for (std::int32_t k = 1; k <= NPATT; ++k) run.Model.Pattern_Data_Set(k) = *empty;
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(0);
    run.Patterns.KEEP_OPEN = false;
    run.Pattern_Input.RALF_FLAG = false;
    run.Pattern_Input.DATT_INDEX = 1;
    ASSERT_EQ(orvl::Open_Unit(LISTING_UNIT, (dir / "run.out").string(), orvl::Unit_Status::Replace,
                              orvl::Unit_Action::Write),
              orvl::Iostat_OK);
  }

  void TearDown() override {
    orvl::Close_All_Units();
    run.Messages.MESSAGE_UNIT = 6;
    run.Patterns.KEEP_OPEN = false;
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Limits.MaxPOINT = 70000;
    run.Model.NPATTERNS = 1;
    fs::remove_all(dir);
  }

  /// Writes `text` as the data file `name` + `ext` and makes it the data file of pattern p.
  std::string Data(std::int32_t p, const std::string& text, const std::string& ext = ".dat",
                   const std::string& name = "data", Variant v = Variant::Plain) {
    const fs::path path = dir / (name + ext);
    std::ofstream(path, std::ios::binary) << Apply_Variant(text, v);
    run.Model.Pattern_Data_Set(p).Data_File = (dir / name).string();
    run.Model.Pattern_Data_Set(p).Data_File_Ext = ext;
    return path.string();
  }

  Pattern_Items_Type& It(std::int32_t p) { return run.Model.Pattern_Data_Set(p).Items; }

  std::vector<float> Ys(std::int32_t p) { return Column_Of(run.Patterns.Y, p); }
  std::vector<float> Vars(std::int32_t p) { return Column_Of(run.Patterns.VAR, p); }
  std::vector<float> Xs(std::int32_t p) { return Column_Of(run.Patterns.TXV, p); }
  std::vector<float> Column_Of(Work_Array<float, 2>& a, std::int32_t p) {
    std::vector<float> v;
    for (std::int32_t i = 1; i <= It(p).NPTS; ++i) v.push_back(a(i, p));
    return v;
  }

  /// The lines written to the listing so far.
  std::vector<std::string> Listing() {
    orvl::Flush_Unit(LISTING_UNIT);
    std::vector<std::string> lines;
    orvl::Read_Text_File((dir / "run.out").string(), lines);
    return lines;
  }
  bool Listing_Has(const std::string& text) {
    for (const auto& l : Listing())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  /// Runs `body`, which must stop the run with status 1; returns the message lines it wrote.
  std::vector<std::string> Stop_Messages(const std::function<void()>& body) {
    const test::Stop_Type stop = test::Stop_With_Messages(body);
    EXPECT_TRUE(stop.Stopped) << "the body returned: not a stop";
    EXPECT_EQ(stop.Status, 1);
    std::vector<std::string> lines;
    std::istringstream in(stop.Messages);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  /// Checks that `body` stops with a message that holds `text`, and a line that names the
  /// data file and `line` (0: no location asked for).
  void Expect_Stop(const std::function<void()>& body, const std::string& text, long line = 0) {
    const auto lines = Stop_Messages(body);
    ASSERT_FALSE(lines.empty()) << "no message";
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    EXPECT_NE(all.find(text), std::string::npos) << all;
    if (line != 0) {
      bool found = false;
      for (const auto& l : lines)
        found = found || (l.find("Data file: " + dir.string()) != std::string::npos &&
                          l.find("at line " + std::to_string(line)) != std::string::npos);
      EXPECT_TRUE(found) << "no location line for line " << line << ":\n" << all;
    }
  }
};

}  // namespace ks::testing_support
