// The folders of library/ and refinement/ are build targets that link the folders whose
// headers they include: an include from one folder into another that includes it back would
// close a loop of links. The sources of every folder (their tests aside) are read for their
// includes of another folder, and the graph of folders must hold no cycle; and each folder
// includes only folders that its target links, directly or through the targets it links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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

/// Folder -> the folders of the targets that its target links, directly or not, read from the
/// build's list of the library targets' links (a line each: target, folder, linked targets).
std::map<std::string, std::set<std::string>> Linked_Folders(const fs::path& links_file) {
  std::map<std::string, std::string> folder_of;
  std::map<std::string, std::vector<std::string>> links;  // by target
  std::ifstream in(links_file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string target, folder, linked;
    if (!std::getline(fields, target, '\t') || !std::getline(fields, folder, '\t')) continue;
    folder_of[target] = folder;
    std::getline(fields, linked);
    std::istringstream words(linked);
    for (std::string w; words >> w;) links[target].push_back(w);
  }
  std::map<std::string, std::set<std::string>> reach;
  for (const auto& [target, folder] : folder_of) {
    std::set<std::string> seen;
    std::vector<std::string> next = {target};
    while (!next.empty()) {
      const std::string t = next.back();
      next.pop_back();
      for (const std::string& l : links[t])
        if (folder_of.count(l) != 0 && seen.insert(l).second) next.push_back(l);
    }
    for (const std::string& l : seen) reach[folder].insert(folder_of[l]);
  }
  return reach;
}

TEST(Layout, EveryFolderOfTheLibraryAndTheRefinementProgramIncludesOnlyTheFoldersItLinks) {
  const auto reach = Linked_Folders(ORVL_LIBRARY_LINKS);
  ASSERT_GT(reach.size(), 30u) << "the build lists the links of its library targets in " << ORVL_LIBRARY_LINKS;
  std::vector<std::string> faults;
  for (const auto& [folder, includes] : Includes_Between_Folders(ORVL_SOURCE_DIR)) {
    const auto linked = reach.find(folder);
    if (linked == reach.end()) continue;  // a program's own folder, which links as it needs
    for (const auto& [included, source] : includes)
      if (linked->second.count(included) == 0) faults.push_back(source + " includes " + included + ", which " + folder + " does not link");
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

}  // namespace
