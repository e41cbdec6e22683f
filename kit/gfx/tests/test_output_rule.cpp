// The kit's writers of files (a file written whole, a copy, the picture exports, the
// window's picture) held to the same table of cases as every writer of the library: what
// lies at the output's name decides whether the write succeeds, and a failure names the
// file, leaves what was there and no temporary file beside it.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/gfx/tests/gfx_fixture.hpp"
#include "library/text/tests/output_rule_cases.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;
using namespace gfx_test;

/// A way the kit writes `path`; false on failure (the kit's error then says why).
struct Kit_Writer_Type {
  const char* What;
  std::function<bool(const std::string& path)> Write;
};

class Kit_Output_Rule_Test : public Gfx_Test, public oft::Rule_Folders_Type {
 protected:
  void SetUp() override {
    Gfx_Test::SetUp();
    Start();
    Draw_Scene();
  }
  void TearDown() override {
    unwritable.reset();
    small.reset();
    Gfx_Test::TearDown();
  }
  /// The bytes that `write` gives for a name where nothing is yet: what each case that
  /// succeeds must leave at the file.
  std::string Reference(const Kit_Writer_Type& w) {
    const std::string path = File("reference");
    fs::remove(path);
    EXPECT_TRUE(w.Write(path)) << w.What << ": " << kit::Kit_Error_Text();
    return Read_File(path);
  }
};

bool Exported(kit::Export_Format format, const std::string& path) {
  if (!kit::Open_Export(format, path, kit::Main_Window)) return false;
  Draw_Scene(false);
  return kit::Close_Hardcopy();
}

TEST_F(Kit_Output_Rule_Test, EveryWriterOfTheKitGivesTheSameAnswerForEachKindOfOutputName) {
  const std::string text = std::string(100000, 'k') + "\n";
  const std::string source = File("source");
  oft::Put_Text(source, text);
  const std::vector<Kit_Writer_Type> writers{
      {"Write_File", [&](const std::string& p) { return kit::Write_File(p, text); }},
      {"Copy_File", [&](const std::string& p) { return kit::Copy_File(source, p); }},
      {"a PNG export", [](const std::string& p) { return Exported(kit::Export_Format::PNG, p); }},
      {"a DXF export", [](const std::string& p) { return Exported(kit::Export_Format::DXF, p); }},
      {"a JPEG export", [](const std::string& p) { return Exported(kit::Export_Format::JPEG, p); }},
      {"a BMP export", [](const std::string& p) { return Exported(kit::Export_Format::BMP, p); }},
      {"the window's picture", [](const std::string& p) { return kit::Save_Window_Png(kit::Main_Window, p); }},
  };
  int runs = 0;
  for (const Kit_Writer_Type& w : writers) {
    const std::string bytes = Reference(w);
    ASSERT_FALSE(bytes.empty()) << w.What;
    for (const oft::Rule_Case_Type& c : oft::Rule_Cases()) {
      SCOPED_TRACE(std::string(c.What) + ", " + w.What);
      Reset_Folders(folder_ / "rule");
      const fs::path out = work / "picture.out";
      if (!c.Lay_Out(*this, out)) {
        small.reset();
        continue;
      }
      const std::set<std::string> here = oft::Names_In(work), there = oft::Names_In(elsewhere);
      const bool written = w.Write(out.string());
      Expect_Outcome(out, written, written ? "" : kit::Kit_Error_Text(), c.Succeeds, c.Message, here, there);
      c.Check(*this, out, bytes);
      ++runs;
      unwritable.reset();
      small.reset();
    }
  }
  EXPECT_GT(runs, 0);
}

}  // namespace
