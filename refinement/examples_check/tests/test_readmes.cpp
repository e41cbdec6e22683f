// The READMEs and the pages of docs/ cite only what the tree holds: every relative link, and
// every path in backticks that starts at a folder of the tree, names a file or folder that
// is there (at the project's root or beside the page). Paths with a placeholder (<code>, $VAR,
// *) and the build tree are names of a run, not of the tree. A link to a section names a
// heading of the page it links. The README indexes every page of docs/, and the examples'
// page every folder of examples/. And every shell block of every page runs as a newcomer
// pastes it into a shell, twice in the same folders, leaving the tree as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/examples_check/tests/page_shell.hpp"

namespace {

namespace fs = std::filesystem;

using page_shell::Read;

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

/// The text of the table of `text` whose heading row begins with `head`, up to its first blank line.
std::string Table_Of(const std::string& text, const std::string& head) {
  const std::size_t at = text.find("\n" + head);
  if (at == std::string::npos) return "";
  const std::size_t end = text.find("\n\n", at + 1);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

/// The folders named by the first column of the rows of `table` ("| `name` |").
std::vector<std::string> Folders_Of(const std::string& table) {
  const std::regex row(R"(\n\| `([a-z0-9_]+)` \|)");
  std::vector<std::string> names;
  for (auto m = std::sregex_iterator(table.begin(), table.end(), row); m != std::sregex_iterator(); ++m) names.push_back((*m)[1]);
  return names;
}

// The examples' README: each refinement folder of its table holds a README.md, and a
// true_values.json but for the two searches and the plotting program's folder, as it says.
TEST(Readmes, EveryRefinementExampleHoldsWhatTheExamplesPageSays) {
  const fs::path examples = fs::path(ORVL_SOURCE_DIR) / "examples";
  const std::string text = Table_Of(Read(examples / "README.md"), "| Folder | Data | Phases |");
  ASSERT_FALSE(text.empty()) << "the table of the refinement examples";
  int folders = 0;
  for (const std::string& name : Folders_Of(text)) {
    ++folders;
    EXPECT_TRUE(fs::exists(examples / name / "README.md")) << name;
    const bool without = name == "zorvek" || name.find("montecarlo_search") != std::string::npos ||
                         name.find("simulated_annealing") != std::string::npos;
    EXPECT_EQ(fs::exists(examples / name / "true_values.json"), !without) << name;
  }
  EXPECT_EQ(folders, 13);
}

// The examples' README lists every folder of examples/ once, in its table of the refinement
// examples or in that of the other programs' inputs, and lists no folder the tree lacks.
TEST(Readmes, TheExamplesPageListsEveryFolderOfTheExamples) {
  const fs::path examples = fs::path(ORVL_SOURCE_DIR) / "examples";
  const std::string text = Read(examples / "README.md");
  std::vector<std::string> listed = Folders_Of(Table_Of(text, "| Folder | Data | Phases |"));
  const std::vector<std::string> others = Folders_Of(Table_Of(text, "| Folder | Program | Inputs |"));
  ASSERT_FALSE(others.empty()) << "the table of the other programs' inputs";
  listed.insert(listed.end(), others.begin(), others.end());
  std::set<std::string> folders;
  for (const fs::directory_entry& e : fs::directory_iterator(examples))
    if (e.is_directory()) folders.insert(e.path().filename().string());
  const std::set<std::string> named(listed.begin(), listed.end());
  EXPECT_EQ(named.size(), listed.size()) << "a folder is listed twice";
  for (const std::string& f : folders) EXPECT_TRUE(named.count(f)) << "examples/README.md does not list " << f;
  for (const std::string& f : named) EXPECT_TRUE(folders.count(f)) << "examples/README.md lists " << f << ", which is no folder";
}

// The README is the index of the documentation: it links every page of docs/.
TEST(Readmes, TheReadmeIndexesEveryPageOfTheDocs) {
  const fs::path root = ORVL_SOURCE_DIR;
  const std::string text = Read(root / "README.md");
  int pages = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(root / "docs")) {
    if (!e.is_regular_file() || e.path().extension() != ".md") continue;
    ++pages;
    EXPECT_NE(text.find("](docs/" + e.path().filename().string() + ")"), std::string::npos)
        << "README.md does not link docs/" << e.path().filename().string();
  }
  EXPECT_GT(pages, 20);
}

/// The anchor of a heading as the pages' viewers make it: lower case, blanks as "-", and only
/// letters, digits, "-" and "_" kept.
std::string Anchor_Of(const std::string& heading) {
  std::string a;
  for (const char c : heading) {
    if (c == ' ') a += '-';
    else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
      a += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return a;
}

/// The anchors of the headings of the page `page` (outside its code blocks).
std::set<std::string> Anchors_Of(const fs::path& page) {
  std::set<std::string> anchors;
  std::istringstream in(Read(page));
  bool code = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) code = !code;
    if (code || line.empty() || line.front() != '#') continue;
    const std::size_t text = line.find_first_not_of('#');
    if (text != std::string::npos && line[text] == ' ') anchors.insert(Anchor_Of(line.substr(line.find_first_not_of(' ', text))));
  }
  return anchors;
}

TEST(Readmes, LinksToSectionsNameHeadingsOfTheirPage) {
  const std::regex link(R"(\]\(([^)#\s]*)#([^)\s]+)\))");
  int links = 0;
  for (const fs::path& page : Pages(ORVL_SOURCE_DIR)) {
    const std::string text = Read(page);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), link); m != std::sregex_iterator(); ++m) {
      const std::string target = (*m)[1];
      if (target.find("://") != std::string::npos) continue;
      const fs::path linked = target.empty() ? page : page.parent_path() / target;
      if (!fs::exists(linked)) continue;  // a link to a file the tree lacks fails CiteOnlyFilesOfTheTree
      ++links;
      EXPECT_TRUE(Anchors_Of(linked).count((*m)[2])) << page << " links to no section " << target << "#" << (*m)[2];
    }
  }
  EXPECT_GT(links, 20) << "the pages' links to each other's sections";
}

/// A shell block of a page: its lines, and where it starts.
struct Shell_Block_Type {
  fs::path Page;
  int Line = 0;
  std::vector<std::string> Lines;
  std::string Where() const { return Page.string() + ":" + std::to_string(Line); }
};

/// Every block fenced as "```sh" of `page`.
std::vector<Shell_Block_Type> Shell_Blocks(const fs::path& page) {
  std::vector<Shell_Block_Type> blocks;
  std::istringstream in(Read(page));
  int n = 0;
  Shell_Block_Type* open = nullptr;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (open) {
      if (line.rfind("```", 0) == 0) open = nullptr;
      else open->Lines.push_back(line);
    } else if (line == "```sh") {
      blocks.push_back({page, n, {}});
      open = &blocks.back();
    }
  }
  return blocks;
}

/// The names of the files and folders under `root`, the build tree aside.
std::set<std::string> Names_Under(const fs::path& root) {
  std::set<std::string> names;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "build") {
      it.disable_recursion_pending();
      continue;
    }
    names.insert(fs::relative(it->path(), root).string());
  }
  return names;
}

/// Runs `script` with /bin/sh in an environment of its own (HOME and TMPDIR of the test, the
/// system's PATH, no display), its input /dev/null and its output in `log`; the exit status.
int Run_Shell(const fs::path& script, const fs::path& log, const fs::path& home, const fs::path& tmp) {
  return page_shell::Run_Shell(script, {}, log,
                               {"HOME=" + home.string(), "TMPDIR=" + tmp.string(), "PATH=/usr/bin:/bin", "LANG=C"});
}

// Every shell block of every page (the READMEs and docs/), pasted into a shell as a newcomer
// pastes it, in a copy of the tree beside this build: once, then once more in the same
// folders, as a user runs a command again. Each block runs after the lines that put the
// programs on the PATH and name the suite's folder (the block of README.md that exports PATH), from the tree's root, each
// of its commands to succeed. Lines that open a window on a display are left out, and so are
// the blocks that build or test the tree itself. Run again, a block finds what it wrote the
// first time (its "mktemp -d" gives the folder of the first run again): its headless scripts
// answer what a second run asks. No block leaves a file in the tree.
TEST(Readmes, EveryShellBlockRunsAndRunsAgainInTheSameFolder) {
  const fs::path source = ORVL_SOURCE_DIR;
  const fs::path root = fs::temp_directory_path() / ("readme_blocks_" + std::to_string(::getpid()));
  const fs::path clone = root / "clone", home = root / "home", tmp = root / "tmp";
  fs::remove_all(root);
  for (const fs::path& d : {clone / "build", home, tmp}) fs::create_directories(d);
  for (const char* part : {"examples", "Databases", "docs", "programs/gtessivar/tests/data", "README.md"}) {
    fs::create_directories((clone / part).parent_path());
    fs::copy(source / part, clone / part, fs::copy_options::recursive);
  }
  fs::create_directory_symlink(ORVL_BUILD_DIR, clone / "build" / "release");
  const std::set<std::string> before = Names_Under(clone);

  std::vector<Shell_Block_Type> blocks;
  for (const fs::path& page : Pages(source))
    for (Shell_Block_Type& b : Shell_Blocks(page)) blocks.push_back(std::move(b));
  const std::vector<Shell_Block_Type> readme = Shell_Blocks(source / "README.md");
  const auto prelude = std::find_if(readme.begin(), readme.end(), [](const Shell_Block_Type& b) {
    return std::any_of(b.Lines.begin(), b.Lines.end(), [](const std::string& l) { return l.rfind("export PATH=", 0) == 0; });
  });
  ASSERT_NE(prelude, readme.end()) << "no block of README.md puts the programs on the PATH";
  const std::regex builds(R"(^(sh \.ci/|cmake |ctest ))"), display(R"(#.*\bon a display\b)");
  int run = 0;
  for (const Shell_Block_Type& b : blocks) {
    if (b.Lines.empty() || std::regex_search(b.Lines.front(), builds)) continue;
    ++run;
    const fs::path folders = root / ("folders_" + std::to_string(run)), count = root / ("count_" + std::to_string(run));
    for (const int pass : {1, 2}) {
      std::ostringstream script;
      script << "set -e\n";
      // The first run keeps the folders that the block makes; the second is given them again.
      if (pass == 1)
        script << "mktemp() { d=$(command mktemp \"$@\") && echo \"$d\" >> '" << folders.string() << "' && echo \"$d\"; }\n";
      else
        script << "mktemp() { n=$(( $(cat '" << count.string() << "' 2>/dev/null || echo 0) + 1 )); echo $n > '" << count.string()
               << "'; sed -n \"${n}p\" '" << folders.string() << "'; }\n";
      script << "cd '" << clone.string() << "'\n";
      for (const std::string& l : prelude->Lines) script << l << "\n";
      for (const std::string& l : b.Lines)
        if (!std::regex_search(l, display)) script << l << "\n";
      const fs::path file = root / ("block_" + std::to_string(run) + "_" + std::to_string(pass) + ".sh");
      const fs::path log = root / ("block_" + std::to_string(run) + "_" + std::to_string(pass) + ".log");
      std::ofstream(file) << script.str();
      const int status = Run_Shell(file, log, home, tmp);
      std::string said = Read(log);
      if (said.size() > 3000) said = "..." + said.substr(said.size() - 3000);
      EXPECT_EQ(status, 0) << b.Where() << (pass == 1 ? ", run first" : ", run again in the same folder") << ":\n"
                           << script.str() << "\nsaid:\n" << said;
    }
  }
  EXPECT_GT(run, 40);
  const std::set<std::string> after = Names_Under(clone);
  std::vector<std::string> added, removed;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
  for (const std::string& n : added) ADD_FAILURE() << "a block left " << n << " in the tree";
  for (const std::string& n : removed) ADD_FAILURE() << "a block removed " << n << " from the tree";
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
