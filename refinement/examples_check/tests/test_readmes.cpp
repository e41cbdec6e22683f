// The READMEs and the conventions page cite only what the tree holds: every relative link, and
// every path in backticks that starts at a folder of the tree, names a file or folder that
// is there (at the project's root or beside the page). Paths with a placeholder (<code>, $VAR,
// *) and the build tree are names of a run, not of the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Every README.md of the tree (the build trees and hidden folders aside) and docs/.
std::vector<fs::path> Pages(const fs::path& root) {
  std::vector<fs::path> pages;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == "build" || name.front() == '.')) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && (name == "README.md" || it->path().parent_path().filename() == "docs"))
      pages.push_back(it->path());
  }
  return pages;
}

TEST(Readmes, CiteOnlyFilesOfTheTree) {
  const fs::path root = ORVL_SOURCE_DIR;
  const std::vector<fs::path> pages = Pages(root);
  ASSERT_GT(pages.size(), 30u);
  const std::regex link(R"(\]\(([^)#\s]+)(#[^)]*)?\))"), tick(R"(`([^`\s]+)`)"), placeholder(R"([<>*$=|{}\[\]])");
  const std::set<std::string> tops = {"library", "refinement", "programs", "kit",   "examples",  "tools",
                                      "cmake",   "docs",       "fuzz",     "bench", "Databases", ".ci"};
  bool conventions_linked = false;
  for (const fs::path& page : pages) {
    const std::string text = Read(page);
    const fs::path here = page.parent_path();
    const auto there = [&](const std::string& t) { return fs::exists(root / t) || fs::exists(here / t); };
    for (auto m = std::sregex_iterator(text.begin(), text.end(), link); m != std::sregex_iterator(); ++m) {
      const std::string target = (*m)[1];
      if (target.find("://") != std::string::npos) continue;
      EXPECT_TRUE(fs::exists(here / target)) << page << " links " << target;
      conventions_linked = conventions_linked ||
                           (fs::exists(here / target) && fs::equivalent(here / target, root / "docs" / "conventions.md"));
    }
    for (auto m = std::sregex_iterator(text.begin(), text.end(), tick); m != std::sregex_iterator(); ++m) {
      const std::string t = (*m)[1];
      const std::string first = t.substr(0, t.find('/'));
      if (t.find('/') == std::string::npos || (!tops.count(first) && first != ".." && first != ".")) continue;
      if (std::regex_search(t, placeholder)) continue;
      EXPECT_TRUE(there(t)) << page << " cites " << t;
    }
    EXPECT_EQ(text.find("DESIGN.md"), std::string::npos) << page << " cites a page the tree does not hold";
  }
  EXPECT_TRUE(conventions_linked) << "no README links docs/conventions.md";
}

// The examples' README: each refinement folder of its table holds a README.md, and a
// true_values.json but for the two searches and the plotting program's folder, as it says.
TEST(Readmes, EveryRefinementExampleHoldsWhatTheExamplesPageSays) {
  const fs::path examples = fs::path(ORVL_SOURCE_DIR) / "examples";
  const std::string text = Read(examples / "README.md");
  const std::regex row(R"(\n\| `([a-z0-9_]+)` \|)");
  int folders = 0;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), row); m != std::sregex_iterator(); ++m) {
    const std::string name = (*m)[1];
    ++folders;
    EXPECT_TRUE(fs::exists(examples / name / "README.md")) << name;
    const bool without = name == "zorvek" || name.find("montecarlo_search") != std::string::npos ||
                         name.find("simulated_annealing") != std::string::npos;
    EXPECT_EQ(fs::exists(examples / name / "true_values.json"), !without) << name;
  }
  EXPECT_EQ(folders, 13);
}

}  // namespace
