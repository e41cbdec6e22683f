// What the kind of a phase decides of the intensity of a reflection is written once, in
// reflection_intensity.cpp: which kinds have an intensity and by which routines, how the
// magnetic domains and the two chiralities are summed, and (by Magnetic_At_Fundamentals of
// model_items.hpp) when a nuclear-and-magnetic phase adds its magnetic part at the
// fundamental reflections. The refinement, the Laue pass, the simulation and the search costs
// call that one routine. The sources of the refinement program (tests aside) are read for a
// second copy of one of these decisions, which is a fault naming its file and line, and every
// source for the switches that stood for them and that no reader set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// A decision, how a copy of it reads, and the sources that hold it.
struct Decision_Row {
  const char* What;
  std::regex Copy;
  std::vector<std::string> Allowed;  // paths from the top of the tree
};

const std::vector<Decision_Row>& Decisions() {
  static const std::vector<Decision_Row> rows{
      {"the structure-factor routines of the intensities chosen by kind", std::regex(R"(\bIntensity_Routines\s*\()"),
       {"refinement/intensities/reflection_intensity.cpp", "refinement/intensities/reflection_intensity_internal.hpp"}},
      {"a magnetic structure factor of the opposite chirality asked for", std::regex(R"(\bOpposite_Chirality\s*=\s*true)"),
       {"refinement/intensities/reflection_intensity.cpp"}},
      {"the magnetic part of the fundamental reflections decided by Ireps and Nvk",
       std::regex(R"(\bIreps\b.*\bNvk\b|\bNvk\b.*\bIreps\b)"), {"refinement/dims/model_items.hpp"}},
  };
  return rows;
}

std::vector<fs::path> Sources(const fs::path& top, bool with_tests) {
  std::vector<fs::path> files;
  for (const char* area : {"refinement", "library", "programs", "kit", "fuzz", "bench", "tools"}) {
    if (!fs::exists(top / area)) continue;
    for (const auto& e : fs::recursive_directory_iterator(top / area)) {
      const fs::path& p = e.path();
      if (!e.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".hpp")) continue;
      if (!with_tests && p.string().find("/tests/") != std::string::npos) continue;
      files.push_back(p);
    }
  }
  return files;
}

TEST(KindDecisions, EachDecisionOfTheIntensityByKindStandsOnce) {
  const fs::path top = ORVL_SOURCE_DIR;
  int scanned = 0;
  for (const fs::path& p : Sources(top, false)) {
    const std::string rel = fs::relative(p, top).generic_string();
    if (rel.rfind("refinement/", 0) != 0) continue;
    ++scanned;
    std::ifstream in(p);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      const std::string code = line.substr(0, line.find("//"));
      for (const Decision_Row& d : Decisions()) {
        if (!std::regex_search(code, d.Copy)) continue;
        bool allowed = false;
        for (const std::string& a : d.Allowed) allowed = allowed || a == rel;
        EXPECT_TRUE(allowed) << rel << ":" << n << ": a second copy of " << d.What << ": " << line;
      }
    }
  }
  EXPECT_GT(scanned, 100);
}

TEST(KindDecisions, NoSourceNamesTheSwitchesNoReaderSet) {
  // The chirality switch is what the reader reads (Phase_Data_Type::Chiral and its chiral
  // fractions); a k = 0 switch beside Ireps and Nvk has no line of the control file.
  const fs::path top = ORVL_SOURCE_DIR;
  const std::regex gone(R"(\b(CHIRALITY_SWITCH|K0_MAGNETIC|CHIR_SWITCH|MAG_LINE_FLAG)\b)");
  const std::string self = "refinement/intensities/tests/test_kind_decisions.cpp";
  for (const fs::path& p : Sources(top, true)) {
    const std::string rel = fs::relative(p, top).generic_string();
    if (rel == self) continue;
    std::ifstream in(p);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      EXPECT_FALSE(std::regex_search(line, gone)) << rel << ":" << n << ": " << line;
  }
}

}  // namespace
