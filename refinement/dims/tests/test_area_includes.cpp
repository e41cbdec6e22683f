// Tests of the layout of the refinement's areas: a folder includes only folders below it, so
// that no area includes, through others, one that includes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The areas of refinement/ that each area's own files (not its tests) include.
std::map<std::string, std::set<std::string>> Area_Includes() {
  const std::string prefix = "#include \"refinement/";
  std::map<std::string, std::set<std::string>> graph;
  const fs::path root = fs::path(ORVL_SOURCE_DIR) / "refinement";
  for (const fs::directory_entry& area : fs::directory_iterator(root)) {
    if (!area.is_directory()) continue;
    const std::string name = area.path().filename().string();
    graph[name];
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(area.path())) {
      const std::string ext = file.path().extension().string();
      if (!file.is_regular_file() || (ext != ".hpp" && ext != ".cpp")) continue;
      if (file.path().string().find("/tests/") != std::string::npos) continue;
      std::ifstream in(file.path());
      for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string other = line.substr(prefix.size(), line.find('/', prefix.size()) - prefix.size());
        if (other != name) graph[name].insert(other);
      }
    }
  }
  return graph;
}

/// A chain of includes from `from` back to `to`, or empty when there is none.
std::vector<std::string> Chain(const std::map<std::string, std::set<std::string>>& graph, const std::string& from,
                               const std::string& to, std::set<std::string>& seen) {
  const auto it = graph.find(from);
  if (it == graph.end()) return {};
  for (const std::string& next : it->second) {
    if (next == to) return {from, next};
    if (!seen.insert(next).second) continue;
    std::vector<std::string> rest = Chain(graph, next, to, seen);
    if (!rest.empty()) {
      rest.insert(rest.begin(), from);
      return rest;
    }
  }
  return {};
}

TEST(AreaIncludes, NoAreaOfTheRefinementIncludesOneThatIncludesIt) {
  const std::map<std::string, std::set<std::string>> graph = Area_Includes();
  ASSERT_GT(graph.size(), 20u);
  ASSERT_TRUE(graph.count("dims") && graph.count("setup"));
  for (const auto& [area, included] : graph) {
    std::set<std::string> seen;
    const std::vector<std::string> chain = Chain(graph, area, area, seen);
    std::string text;
    for (const std::string& a : chain) text += (text.empty() ? "" : " -> ") + a;
    EXPECT_TRUE(chain.empty()) << "the includes run back up: " << text;
  }
}

}  // namespace
