// An operator text is read whole and once, by Read_Operator_Text, and the readers build their
// groups from the operators it returned. The readers of operator texts (structure files, the
// magnetic blocks of QKD and CIF files, the control file's magnetic blocks, the editor's and
// the other programs' files and the viewer files) are read for a call of Read_Sym_Op_Text
// and for a build of a group from texts (Set_SpaceGroup or Set_SpaceGroup_Kept given a list
// of texts); and every source outside library/symmetry is read for a call of
// Read_Sym_Op_Text, which is a fault naming its file but in the few sources listed below,
// each with its reason (a row whose source no longer calls it is a fault too, so that the
// list only shrinks).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The sources that read operator texts of files or of a user, each with what it reads.
struct Reader_Row {
  const char* File;
  const char* Reads;
};

const std::vector<Reader_Row>& Operator_Readers() {
  static const std::vector<Reader_Row> rows{
      {"library/formats/structure_files_cif_symmetry.cpp", "the operators of a CIF"},
      {"library/formats/structure_files_lines.cpp", "the SYMM lines of SHELX and QKD files"},
      {"library/magnetic/magnetic_structure_files_mcif.cpp", "the operators of a magnetic CIF"},
      {"library/magnetic/magnetic_structure_files_qkd.cpp", "the operators and domains of a magnetic QKD block"},
      {"library/magnetic/magnetic_symmetry_source.cpp", "the control file's magnetic-group block"},
      {"refinement/control_file/magnetic_symmetry.cpp", "the operators of a phase of the control file"},
      {"refinement/control_file/phase_header.cpp", "the operators of the magnetic domains of the control file"},
      {"programs/vantorel/viewer_file.cpp", "the SYMM, GENR and operator lines of a viewer file"},
      {"programs/tessivar/smb_input/smb_input.cpp", "the operators of a superspace block file"},
      {"programs/pelquin/symmetry_dialog.cpp", "the operators typed into the editor's symmetry grid"},
  };
  return rows;
}

/// The sources that build the groups of the readers, from the operators they read.
const std::vector<std::string>& Group_Builders() {
  static const std::vector<std::string> files{"programs/vantorel/frame.cpp"};
  return files;
}

struct Allowed_Row {
  const char* File;
  const char* Why;
};

/// The sources outside library/symmetry that still read a text with Read_Sym_Op_Text, each
/// with its reason: no text of a file or of a user is among them.
const std::vector<Allowed_Row>& Allowed_Readers() {
  static const std::vector<Allowed_Row> rows{
      {"library/keywords/refinement_keywords_site.cpp",
       "reads the location of a symmetry element that Symmetry_Symbol_From_Text wrote"},
      {"refinement/codes/site_constraints.cpp",
       "reads the location of a symmetry element that Symmetry_Symbol_From_Text wrote"},
      {"refinement/export/magnetic_viewer_block.cpp",
       "negates the operators of the symmetry lines the control-file reader kept, which it read"},
      {"programs/vantorel/magnetic.cpp",
       "places the sites from the operators of the viewer's magnetic store, which its reader read"},
      {"programs/denvaro/space_groups/wyckoff_check.cpp",
       "reads the position texts of the orbits that the group's builder derived"},
      {"programs/denvaro/space_groups/generators.cpp",
       "lists the generators of a group the calculator built from them (Set_SpaceGroup, which refuses a text that "
       "does not read), each with its symbol"},
  };
  return rows;
}

std::string Text_Of(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  // Comments are no calls: a line's text from "//" on is dropped.
  for (std::string line; std::getline(in, line);) text << line.substr(0, line.find("//")) << '\n';
  return text.str();
}

const std::regex& Sym_Op_Call() {
  static const std::regex r(R"(\bRead_Sym_Op_Text\s*\()");
  return r;
}

/// The builds of a group from texts in `text`: a call of Set_SpaceGroup or Set_SpaceGroup_Kept
/// whose third argument is a list of texts (a span or vector of strings, by its type or by a
/// name declared with one in the same source).
std::vector<std::string> Builds_From_Texts(const std::string& text) {
  std::vector<std::string> found;
  static const std::regex call(R"(\bSet_SpaceGroup(_Kept)?\s*\(([^;]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
    const std::string args = (*it)[2];
    // The third argument: after the second comma of the outer level, to the next one.
    std::vector<std::string> parts(1);
    int depth = 0;
    for (char c : args) {
      if (c == '(' || c == '<' || c == '{' || c == '[') ++depth;
      if (c == ')' || c == '>' || c == '}' || c == ']') {
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) {
        parts.emplace_back();
        continue;
      }
      parts.back() += c;
    }
    if (parts.size() < 3) continue;
    const std::string third = parts[2];
    bool texts = third.find("std::string") != std::string::npos || third.find("Op_Texts") != std::string::npos;
    std::smatch name;
    static const std::regex word(R"(^\s*\*?\s*(\w+)\s*$)");
    if (!texts && std::regex_match(third, name, word)) {
      const std::regex declared("(std::vector<std::string>|std::span<const std::string>)\\s*&?\\s*" + name[1].str() + "\\b");
      texts = std::regex_search(text, declared);
    }
    if (texts) found.push_back((*it)[0].str().substr(0, 80));
  }
  return found;
}

// The scan's own rules: the builds from texts and from operators, and a commented call.
TEST(Operator_Texts, TheScanTellsBuildsFromTextsFromBuildsFromOperators) {
  const std::string from_texts =
      "  const std::span<const std::string> list(*generators);\n"
      "  orvl::Set_SpaceGroup(symbol, g, list, static_cast<int32_t>(generators->size()), \"GEN\");\n"
      "  orvl::Set_SpaceGroup(s, d.Space_Group, std::span<const std::string>(b.texts), n);\n"
      "  Set_SpaceGroup(\"\", g, g2.Op_Texts, 4);\n";
  EXPECT_EQ(Builds_From_Texts(from_texts).size(), 3u);
  const std::string from_operators =
      "  std::vector<orvl::Sym_Op_Type> ops;\n"
      "  orvl::Set_SpaceGroup(symbol, g, std::span<const orvl::Sym_Op_Type>(*operators), \"FIX\");\n"
      "  return Set_SpaceGroup_Kept(\"\", group, ops.first(std::min<std::size_t>(ops.size(), 9)), mode);\n"
      "  Set_SpaceGroup(Trim_Text(hall), group, std::nullopt, std::nullopt, \"HAL\");\n"
      "  Set_SpaceGroup(symbol, g);\n";
  EXPECT_TRUE(Builds_From_Texts(from_operators).empty()) << ::testing::PrintToString(Builds_From_Texts(from_operators));
  EXPECT_TRUE(std::regex_search(std::string("  orvl::Read_Sym_Op_Text(text, 1, r, t);"), Sym_Op_Call()));
  std::ofstream("commented_call.cpp") << "int a;  // Read_Sym_Op_Text(text, 1, r, t)\n";
  EXPECT_FALSE(std::regex_search(Text_Of("commented_call.cpp"), Sym_Op_Call()));
  fs::remove("commented_call.cpp");
}

TEST(Operator_Texts, TheReadersReadEachTextOnceAndBuildTheirGroupsFromTheOperators) {
  const fs::path root = ORVL_SOURCE_DIR;
  std::vector<std::string> faults;
  for (const Reader_Row& row : Operator_Readers()) {
    const std::string text = Text_Of(root / row.File);
    if (text.empty()) {
      faults.push_back(std::string(row.File) + " is no more: the list of the readers is out of date");
      continue;
    }
    if (text.find("Read_Operator_Text(") == std::string::npos)
      faults.push_back(std::string(row.File) + " reads " + row.Reads + " without Read_Operator_Text");
    if (std::regex_search(text, Sym_Op_Call()))
      faults.push_back(std::string(row.File) + " reads " + row.Reads + " again with Read_Sym_Op_Text");
  }
  std::vector<std::string> builders = Group_Builders();
  for (const Reader_Row& row : Operator_Readers()) builders.push_back(row.File);
  for (const std::string& file : builders)
    for (const std::string& build : Builds_From_Texts(Text_Of(root / file)))
      faults.push_back(file + " builds a group from texts again: " + build);
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

TEST(Operator_Texts, NoSourceOutsideTheSymmetryReadsATextWithReadSymOpTextButThoseListed) {
  const fs::path root = ORVL_SOURCE_DIR;
  std::vector<std::string> calling;
  for (const char* top : {"library", "refinement", "programs", "kit"})
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      const std::string file = fs::relative(e.path(), root).generic_string();
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp") || file.find("/tests/") != std::string::npos ||
          file.rfind("library/symmetry/", 0) == 0)
        continue;
      if (std::regex_search(Text_Of(e.path()), Sym_Op_Call())) calling.push_back(file);
    }
  for (const std::string& file : calling) {
    bool allowed = false;
    for (const Allowed_Row& row : Allowed_Readers()) allowed = allowed || file == row.File;
    if (!allowed) ADD_FAILURE() << file << " reads an operator text with Read_Sym_Op_Text: read it once, whole, with "
                                           "Read_Operator_Text, and build from the operators it returns";
  }
  for (const Allowed_Row& row : Allowed_Readers())
    if (std::find(calling.begin(), calling.end(), row.File) == calling.end())
      ADD_FAILURE() << row.File << " no longer calls Read_Sym_Op_Text: its row goes from the list";
}

}  // namespace
