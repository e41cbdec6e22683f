// The folders of library/ and refinement/ are build targets that link the folders whose
// headers they include: an include from one folder into another that includes it back would
// close a loop of links. The sources of every folder (their tests aside) are read for their
// includes of another folder, and the graph of folders must hold no cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Folder ("library/math") -> the folders its sources include, each with one source that does.
using Include_Graph = std::map<std::string, std::map<std::string, std::string>>;

Include_Graph Includes_Between_Folders(const fs::path& root) {
  Include_Graph graph;
  const std::regex include(R"(#include\s+"((library|refinement)/[^/"]+)/)");
  for (const char* top : {"library", "refinement"})
    for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path().filename() == "tests") {
        it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".inc")) continue;
      const fs::path rel = fs::relative(it->path(), root);
      const std::string folder = (*rel.begin()).string() + "/" + (*std::next(rel.begin())).string();
      std::ifstream in(it->path());
      for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, include) && m[1] != folder) graph[folder].emplace(m[1], rel.string());
      }
    }
  return graph;
}

TEST(Layout, NoIncludeLoopBetweenTheFoldersOfTheLibraryAndTheRefinementProgram) {
  const Include_Graph graph = Includes_Between_Folders(ORVL_SOURCE_DIR);
  ASSERT_GT(graph.size(), 30u);
  std::map<std::string, int> state;  // 1: on the path, 2: done
  std::vector<std::string> path;
  std::string loop;
  const std::function<void(const std::string&)> visit = [&](const std::string& folder) {
    state[folder] = 1;
    path.push_back(folder);
    if (const auto found = graph.find(folder); found != graph.end())
      for (const auto& [next, source] : found->second) {
        if (!loop.empty()) break;
        if (state[next] == 1) {
          for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at) loop += *at + " -> ";
          loop += next + " (" + source + ")";
        } else if (state[next] == 0) {
          visit(next);
        }
      }
    path.pop_back();
    state[folder] = 2;
  };
  for (const auto& [folder, includes] : graph)
    if (state[folder] == 0 && loop.empty()) visit(folder);
  EXPECT_TRUE(loop.empty()) << "the includes close a loop: " << loop;
}

}  // namespace
