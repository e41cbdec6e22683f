// The folders of library/ and refinement/ are build targets that link the folders whose
// headers they include: an include from one folder into another that includes it back would
// close a loop of links. The sources of every folder (their tests aside) are read for their
// includes of another folder, and the graph of folders must hold no cycle; each source
// includes only the headers of its own target and of the targets its target links, directly
// or through the targets it links; and the library stands on no more floors than its design
// gives it.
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

/// Hands every source of library/ and refinement/ (their tests aside) to `f`, with its path
/// relative to `root`.
template <class F>
void For_Each_Source(const fs::path& root, F&& f) {
  for (const char* top : {"library", "refinement"})
    for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path().filename() == "tests") {
        it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".inc")) continue;
      f(it->path(), fs::relative(it->path(), root));
    }
}

Include_Graph Includes_Between_Folders(const fs::path& root) {
  Include_Graph graph;
  const std::regex include(R"(#include\s+"((library|refinement)/[^/"]+)/)");
  For_Each_Source(root, [&](const fs::path& path, const fs::path& rel) {
    const std::string folder = (*rel.begin()).string() + "/" + (*std::next(rel.begin())).string();
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, include) && m[1] != folder) graph[folder].emplace(m[1], rel.string());
    }
  });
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

/// The library targets of the build, read from its list of their links (a line each: target,
/// folder, linked targets, sources): each target's folder, its links, its sources (relative
/// to the source root) and the targets it reaches through its links.
struct Targets_Type {
  std::map<std::string, std::string> Folder;
  std::map<std::string, std::vector<std::string>> Links;
  std::map<std::string, std::set<std::string>> Sources;
  std::map<std::string, std::set<std::string>> Reach;
};

Targets_Type Read_Targets(const fs::path& links_file, const fs::path& root) {
  Targets_Type t;
  std::ifstream in(links_file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string target, folder, linked, sources;
    if (!std::getline(fields, target, '\t') || !std::getline(fields, folder, '\t')) continue;
    t.Folder[target] = folder;
    std::getline(fields, linked, '\t');
    std::getline(fields, sources);
    std::istringstream words(linked);
    for (std::string w; words >> w;) {
      if (!w.empty() && w.back() == ',') w.pop_back();
      t.Links[target].push_back(w);
    }
    std::istringstream files(sources);
    for (std::string w; files >> w;) {
      if (!w.empty() && w.back() == ',') w.pop_back();
      const fs::path path(w);
      t.Sources[target].insert((path.is_absolute() ? fs::relative(path, root) : path).generic_string());
    }
  }
  for (const auto& [target, folder] : t.Folder) {
    std::set<std::string>& seen = t.Reach[target];
    std::vector<std::string> next = {target};
    while (!next.empty()) {
      const std::string at = next.back();
      next.pop_back();
      for (const std::string& l : t.Links[at])
        if (t.Folder.count(l) != 0 && seen.insert(l).second) next.push_back(l);
    }
  }
  return t;
}

/// The targets that a file of a target's folder belongs to: the target that lists it among
/// its sources; for a header, the one whose sources are named after it ("x.hpp": x.cpp or
/// x_*.cpp), else every target of its folder.
std::set<std::string> Targets_Of(const Targets_Type& t, const std::string& file) {
  std::set<std::string> of;
  const std::string folder = fs::path(file).parent_path().generic_string();
  const std::string stem = fs::path(file).stem().string();
  for (const auto& [target, sources] : t.Sources) {
    if (t.Folder.at(target) != folder) continue;
    if (sources.count(file) != 0) return {target};
    for (const std::string& s : sources) {
      const std::string other = fs::path(s).stem().string();
      if (fs::path(s).parent_path().generic_string() == folder && (other == stem || other.rfind(stem + "_", 0) == 0))
        of.insert(target);
    }
  }
  if (!of.empty()) return of;
  for (const auto& [target, f] : t.Folder)
    if (f == folder) of.insert(target);
  return of;
}

// A folder may hold several targets (the magnetic symmetry and the readers of magnetic files
// above it): each source includes only the headers of its own target and of the targets that
// its target links, directly or through the targets it links.
TEST(Layout, EverySourceOfTheLibraryAndTheRefinementProgramIncludesOnlyTheTargetsItsTargetLinks) {
  const fs::path root = ORVL_SOURCE_DIR;
  const Targets_Type t = Read_Targets(ORVL_LIBRARY_LINKS, root);
  ASSERT_GT(t.Folder.size(), 30u) << "the build lists the links of its library targets in " << ORVL_LIBRARY_LINKS;
  ASSERT_TRUE(Targets_Of(t, "library/magnetic/magnetic_structure_files_qkd.cpp") ==
              std::set<std::string>{"orvl_magnetic_files"})
      << "the build lists the sources of its targets beside their links";
  const std::regex include(R"re(#include\s+"((library|refinement)/[^"]+)")re");
  std::vector<std::string> faults;
  For_Each_Source(root, [&](const fs::path& path, const fs::path& rel) {
    const std::string file = rel.generic_string();
    const std::set<std::string> mine = Targets_Of(t, file);
    if (mine.empty()) return;  // a program's own folder, which links as it needs
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::set<std::string> theirs = Targets_Of(t, m[1]);
      if (theirs.empty()) continue;
      // Allowed when some target of the source has, or reaches, some target of the header.
      bool linked = false;
      for (const std::string& a : mine)
        for (const std::string& b : theirs) linked = linked || a == b || t.Reach.at(a).count(b) != 0;
      if (!linked)
        faults.push_back(file + " includes " + m[1].str() + " of " + *theirs.begin() + ", which " + *mine.begin() +
                         " does not link");
    }
  });
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

/// The floors of the library: a target that links no other library target stands on the
/// first, every other one floor above the highest it links. A link that raises the library
/// by a floor (a layer that reaches another it does not use) is a decision of the design:
/// the number changes here with it.
constexpr int Library_Floors = 9;

TEST(Layout, TheLibraryHasItsFloors) {
  const Targets_Type t = Read_Targets(ORVL_LIBRARY_LINKS, ORVL_SOURCE_DIR);
  std::map<std::string, int> floor;
  std::map<std::string, std::string> below;  // the target a floor stands on
  const std::function<int(const std::string&)> floor_of = [&](const std::string& target) {
    if (const auto found = floor.find(target); found != floor.end()) return found->second;
    int f = 1;
    for (const std::string& l : t.Links.count(target) != 0 ? t.Links.at(target) : std::vector<std::string>{})
      if (t.Folder.count(l) != 0 && t.Folder.at(l).rfind("library/", 0) == 0 && floor_of(l) + 1 > f) {
        f = floor_of(l) + 1;
        below[target] = l;
      }
    return floor[target] = f;
  };
  std::string top;
  for (const auto& [target, folder] : t.Folder)
    if (folder.rfind("library/", 0) == 0 && (top.empty() || floor_of(target) > floor_of(top))) top = target;
  ASSERT_FALSE(top.empty());
  std::string chain = top;
  for (std::string at = top; below.count(at) != 0; at = below.at(at)) chain += " -> " + below.at(at);
  EXPECT_LE(floor_of(top), Library_Floors) << "the library stands on " << floor_of(top) << " floors: " << chain;
  // The reflections need the magnetic symmetry, not the readers of structure files.
  EXPECT_EQ(t.Reach.at("orvl_reflections").count("orvl_formats"), 0u) << "orvl_reflections links every structure reader";
}

}  // namespace
