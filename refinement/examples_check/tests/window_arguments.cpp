// The windowed programs given a file on their command line that they cannot take: each one
// started headless, as its executable starts, on a name where nothing is, on a folder, on an
// empty file, on its example's file made read-only (mode 444) and on its example's file by a
// path, from another folder, from the folder above and by a path of over 300 characters. A
// name where nothing is and a folder are told in words that say so; an empty file gets the
// program's own message; the read-only file and the file named by a path open as from the
// example's own folder. The programs that take no file (halvero, quillon, the launcher) open
// their window whatever the argument.
//
// Each window that opens its model from a menu is given there, once its example is open, a
// file of each wrong kind from another folder (NUL bytes, bytes of every value, an empty
// file, its example cut short in a line, a file of another program): a box names the file
// with its folder, once, and the line, and the window keeps its model and its folder.
//
// What the program shows is looked at once it waits for the user's first action: every box
// it shows until then is answered as by Escape, and a file selector is cancelled.
// ARGUMENTS_STORY=1 prints what each run showed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kit/backend.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/windows.hpp"
#include "kit/program_messages.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/program_stop.hpp"
#include "refinement/examples_check/tests/windowed_mains.hpp"

namespace {

namespace fs = std::filesystem;
using windowed_mains::Arguments_Type;

/// One windowed program: the example folder it is started in (copied), the file of it that
/// the program takes ("": it takes none), what its main does once the kit has started, the
/// message for a name where nothing is ("%" stands for the name as typed), a text of the
/// message for an empty file ("": it opens the empty file), and a line of the record that
/// shows the example's file open.
struct Argued_Program_Type {
  const char* Name;
  std::string Example;
  std::string File;
  std::function<int(const Arguments_Type&)> Main;
  std::string Missing;
  std::string Empty;
  std::string Opened;
};

using namespace windowed_mains;

const std::vector<Argued_Program_Type>& Argued_Programs() {
  static const std::vector<Argued_Program_Type> programs{
      {"kestbar", "pyrite_single_crystal_neutron", "pyrite.pcr", Kestbar, "The file % does not exist", "", "pyrite"},
      {"pelquin", "pbso4_xray", "pbso4.pcr", Pelquin, "The required input file wasn't found: %",
       "Error reading the *.PCR at the first line", "Profiles:  1"},
      {"mirandel", "fourier", "pyrite.inp", Mirandel, "Input Control File Not Found: %",
       "holds no instruction of the Fourier Program",
       "FeS2 (pyrite)"},
      {"wsorvane", "sorvane", "pyrite.red", Wsorvane, "Cannot Found the Input Sorvane File! (%)",
       "is not an instruction file of sorvane", "Pyrite FeS2, X-ray intensities"},
      {"gtessivar", "tessivar", "pnma_4c_k0.smb", Gtessivar, "File not exists: %", "holds no instruction of tessivar",
       "Pnma, one atom on the 4c site"},
      {"pardune", "pardune", "pbso4.qkd", Pardune, "% does not exist", "contains nothing",
       "PbSO4 (anglesite), neutron powder pattern"},
      {"vantorel", "vantorel", "spinel_bonds.vtl", Vantorel, "%: the file cannot be opened", "the file is empty",
       "F d -3 m"},
      {"zorvek", "zorvek/scan", "scan_01.xys", Zorvek, "The file % does not exist", "Number of points negative or zero",
       "scan_01.xys"},
      {"rivelo", "rivelo", "monoclinic.qkd", Rivelo, "The file % does not exist", "contains nothing", "113.40"},
      // An empty control file is read for the run it starts at once, once a data file is
      // asked for.
      {"wks2k", "pbso4_xray", "pbso4.pcr", Wks2k, "! Error opening the % file !", "Error reading the *.PCR at the first line",
       "Reading intensity file of pattern  1  pbso4.dat"},
      {"grivane", "grivane", "pnma.qkd", Grivane, "Error opening the file: %",
       "is not an instruction file of grivane: it is empty", "Orthorhombic Pnma model"},
      {"halvero", "halvero", "", Halvero, "", "", "Symmetry Calculator"},
      {"quillon", "quillon", "", Quillon, "", "", "Magnetic Symmetry Calculator"},
      {"denvarin", "denvarin", "", Denvarin, "", "", "Programs for Crystallographic Calculations"},
  };
  return programs;
}

/// The kind of argument a run is given.
enum class Argument_Kind {
  Missing,
  Folder,
  Empty,
  Read_Only,
  Elsewhere,
  Below,
  Missing_Elsewhere,
  Folder_Elsewhere,
  Bare_Folder_Elsewhere,
  Dangling_Elsewhere,
  Deep
};

const char* Kind_Name(Argument_Kind k) {
  switch (k) {
    case Argument_Kind::Missing: return "a name where nothing is";
    case Argument_Kind::Folder: return "a folder";
    case Argument_Kind::Empty: return "an empty file";
    case Argument_Kind::Read_Only: return "a read-only file";
    case Argument_Kind::Elsewhere: return "a file in another folder";
    case Argument_Kind::Below: return "a file in a folder below";
    case Argument_Kind::Missing_Elsewhere: return "a name where nothing is, in another folder";
    case Argument_Kind::Folder_Elsewhere: return "a folder in another folder";
    case Argument_Kind::Bare_Folder_Elsewhere: return "a folder without an extension, in another folder";
    case Argument_Kind::Dangling_Elsewhere: return "a link that leads nowhere, in another folder";
    case Argument_Kind::Deep: return "a file by a path of over 300 characters";
  }
  return "";
}

/// What a run showed until the program waited for the user: its boxes ("TITLE|TEXT"), the
/// kit's record and the texts of the fields of its dialogs and of its text panes then.
struct Shown_Type {
  std::vector<std::string> Boxes;
  std::vector<std::string> Record;
  std::vector<std::string> Fields;
  std::string Failure;  ///< how the program failed, "" when it waited or ended as programs do
  /// The title of the main window and the texts of its status bar once it waits, and its
  /// current folder then.
  std::vector<std::string> Now;
  fs::path Folder;
  /// Whether the window shows `text` once it waits: in its title, its status bar, a field of a
  /// dialog or a text pane.
  bool Shows_Now(const std::string& text) const {
    const auto holds = [&](const std::string& t) { return t.find(text) != std::string::npos; };
    return std::any_of(Now.begin(), Now.end(), holds) || std::any_of(Fields.begin(), Fields.end(), holds);
  }
  bool Box_Holds(const std::string& text) const {
    return std::any_of(Boxes.begin(), Boxes.end(), [&](const std::string& b) { return b.find(text) != std::string::npos; });
  }
  /// Whether a window title, a status text, a menu entry's text (a recent file), a field or a
  /// text pane shows `text`.
  bool Shows(const std::string& text) const {
    const auto holds = [&](const std::string& t) { return t.find(text) != std::string::npos; };
    return std::any_of(Fields.begin(), Fields.end(), holds) ||
           std::any_of(Record.begin(), Record.end(), [&](const std::string& r) {
             return (r.rfind("title ", 0) == 0 || r.rfind("status ", 0) == 0 || r.find(" text ") != std::string::npos) &&
                    holds(r);
           });
  }
  std::string Story() const {
    std::string s;
    for (const std::string& b : Boxes) s += "    box " + b + "\n";
    for (const std::string& r : Record)
      if (r.rfind("menu ", 0) != 0 && r.rfind("cursor ", 0) != 0) s += "    " + r + "\n";
    for (const std::string& f : Fields) s += "    field " + f + "\n";
    if (!Failure.empty()) s += "    failed: " + Failure + "\n";
    return s;
  }
};

/// The program waits for the user's first action: the run is looked at there.
struct Waits_For_User {};

/// HOME, PATH and KESTRANE of a run, as a user's shell gives them: a home folder of its own,
/// the build's programs (the console programs a window starts at once, as fourier for a
/// Fourier job) and the suite's folder. This test program runs nothing else: they stay.
void Use_Environment(const fs::path& home) {
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("PATH", (std::string(ORVL_BIN_DIR) + ":/usr/bin:/bin").c_str(), 1);
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
}

/// Runs `main` in `folder` with the command line `arguments` until it waits for the user once
/// the events of `script` are given; its file selectors are answered by `files`, in turn
/// (cancelled when none is left).
Shown_Type Run_Until_It_Waits(const std::function<int(const Arguments_Type&)>& main, const fs::path& folder,
                              const Arguments_Type& arguments, const std::vector<std::string>& script = {},
                              const std::vector<std::string>& files = {}) {
  Shown_Type shown;
  fs::current_path(folder);
  kit::Backend_Type b = kit::Headless_Backend(script, "arguments");
  const auto scripted = b.Next_Event;
  b.Next_Event = [&shown, scripted](bool wait) -> std::optional<kit::Event_Type> {
    if (!wait) return std::nullopt;
    if (kit::Headless_Lines_Left() > 0) return scripted(wait);
    const kit::Model_Type& model = *kit::Shown_Model();
    shown.Folder = fs::current_path();
    shown.Now.push_back(kit::Window_Title(kit::Main_Window));
    for (int32_t part = 0; part <= 6; ++part) shown.Now.push_back(kit::Status_Text(kit::Main_Window, part));
    for (const auto& [id, dialog] : model.Dialogs)
      for (const auto& [field, f] : dialog.Fields)
        if (!orvl::Trim_Text(f.Text).empty()) shown.Fields.push_back(orvl::Trim_Text(f.Text));
    for (const auto& [id, window] : model.Windows)
      if (!window.Text.empty()) shown.Fields.push_back(window.Text);
    throw Waits_For_User{};
  };
  b.Busy_Events = [] { return std::vector<kit::Event_Type>{}; };
  b.Show_Box = [&shown](const kit::Box_Request& r) {
    shown.Boxes.push_back(r.Title + "|" + r.Text);
    switch (r.Buttons) {
      case kit::Box_Buttons::Ok: return kit::Box_Answer::Ok;
      case kit::Box_Buttons::Yes_No: return kit::Box_Answer::No;
      case kit::Box_Buttons::Ok_Cancel:
      case kit::Box_Buttons::Yes_No_Cancel: return kit::Box_Answer::Cancel;
    }
    return kit::Box_Answer::Cancel;
  };
  std::size_t answered = 0;
  b.Ask_File = [&shown, &files, &answered](const kit::File_Request& r) {
    shown.Boxes.push_back("selector|" + r.Title);
    if (answered == files.size()) return kit::File_Answer{};
    return kit::File_Answer{files[answered++]};
  };
  b.Ask_Folder = [](const std::string&, const std::string&) { return std::optional<std::string>(); };
  kit::Start_Kit(b, arguments);
  try {
    (void)main(arguments);
  } catch (const Waits_For_User&) {
  } catch (const kit::Window_Stop&) {
  } catch (const orvl::Program_Stop& stop) {
    // The program ends with its message and status, as it says it does.
    shown.Record.push_back(std::string("ended: ") + stop.what());
  } catch (const std::exception& e) {
    shown.Failure = e.what();
  }
  const std::vector<std::string>& record = kit::Headless_Record();
  shown.Record.insert(shown.Record.begin(), record.begin(), record.end());
  if (kit::Kit_Started()) kit::Close_Kit();
  (void)orvl::Close_All_Units();
  return shown;
}

/// `text` with each "%" replaced by `name`.
std::string With_Name(std::string text, const std::string& name) {
  for (std::size_t at = 0; (at = text.find('%', at)) != std::string::npos; at += name.size()) text.replace(at, 1, name);
  return text;
}

class Window_Arguments : public ::testing::TestWithParam<Argued_Program_Type> {};

void PrintTo(const Argued_Program_Type& p, std::ostream* os) { *os << p.Name; }

TEST_P(Window_Arguments, EachBadFileIsToldAndAGoodOneOpensFromAnyFolder) {
  const Argued_Program_Type& p = GetParam();
  const fs::path root = fs::temp_directory_path() / ("window_arguments_" + std::to_string(::getpid()) + "_" + p.Name);
  const std::string example_file = p.File.empty() ? "job.pcr" : p.File;
  const std::string ext = fs::path(example_file).extension().string();
  for (const Argument_Kind kind :
       {Argument_Kind::Missing, Argument_Kind::Folder, Argument_Kind::Empty, Argument_Kind::Read_Only,
        Argument_Kind::Elsewhere, Argument_Kind::Below, Argument_Kind::Missing_Elsewhere, Argument_Kind::Folder_Elsewhere,
        Argument_Kind::Bare_Folder_Elsewhere, Argument_Kind::Dangling_Elsewhere, Argument_Kind::Deep}) {
    SCOPED_TRACE(std::string(p.Name) + " on " + Kind_Name(kind));
    fs::remove_all(root);
    const fs::path work = root / "work", home = root / "home";
    fs::create_directories(home);
    fs::copy(fs::path(ORVL_SOURCE_DIR) / "examples" / p.Example, work, fs::copy_options::recursive);
    std::string argument;
    fs::path start = work;
    switch (kind) {
      case Argument_Kind::Missing: argument = "nofile" + ext; break;
      case Argument_Kind::Folder:
        argument = "folder" + ext;
        fs::create_directory(work / argument);
        break;
      case Argument_Kind::Empty:
        argument = "empty" + ext;
        std::ofstream(work / argument).close();
        break;
      case Argument_Kind::Read_Only:
        argument = example_file;
        if (!p.File.empty()) fs::permissions(work / argument, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
      case Argument_Kind::Elsewhere:
        start = root / "elsewhere";
        fs::create_directories(start);
        argument = "../work/" + example_file;
        break;
      case Argument_Kind::Below:
        start = root;
        argument = "work/" + example_file;
        break;
      case Argument_Kind::Deep: {
        // The example in a folder five folders of 60 characters down, named from the top: a
        // path cut at 150, 250 or 256 characters names a folder where nothing is.
        fs::path deep;
        for (const char fill : {'a', 'b', 'c', 'd', 'e'}) deep /= std::string(60, fill);
        fs::create_directories(root / deep);
        fs::rename(work, root / deep / "work");
        start = root;
        argument = (deep / "work" / example_file).string();
        break;
      }
      case Argument_Kind::Missing_Elsewhere:
      case Argument_Kind::Folder_Elsewhere:
      case Argument_Kind::Bare_Folder_Elsewhere:
      case Argument_Kind::Dangling_Elsewhere:
        // Each named with its folder, from a folder beside it.
        start = root / "elsewhere";
        fs::create_directories(start);
        if (kind == Argument_Kind::Missing_Elsewhere) argument = "../work/nofile" + ext;
        if (kind == Argument_Kind::Folder_Elsewhere) argument = "../work/folder" + ext;
        if (kind == Argument_Kind::Bare_Folder_Elsewhere) argument = "../work/adir";
        if (kind == Argument_Kind::Dangling_Elsewhere) {
          argument = "../work/dangling" + ext;
          fs::create_symlink("gone" + ext, work / ("dangling" + ext));
        }
        if (kind == Argument_Kind::Folder_Elsewhere || kind == Argument_Kind::Bare_Folder_Elsewhere)
          fs::create_directory(start / argument);
        break;
    }
    Use_Environment(home);
    const Shown_Type shown = Run_Until_It_Waits(p.Main, start, {p.Name, argument});
    fs::current_path(fs::temp_directory_path());
    if (std::getenv("ARGUMENTS_STORY")) std::cout << p.Name << " " << argument << ":\n" << shown.Story();
    EXPECT_EQ(shown.Failure, "") << shown.Story();
    const bool missing = kind == Argument_Kind::Missing || kind == Argument_Kind::Missing_Elsewhere;
    const bool folder = kind == Argument_Kind::Folder || kind == Argument_Kind::Folder_Elsewhere ||
                        kind == Argument_Kind::Bare_Folder_Elsewhere;
    const bool dangling = kind == Argument_Kind::Dangling_Elsewhere;
    const bool told = missing || folder || dangling || (kind == Argument_Kind::Empty && !p.Empty.empty());
    if (p.File.empty()) {
      EXPECT_FALSE(shown.Box_Holds("Error Message|")) << shown.Story();
      EXPECT_TRUE(shown.Shows(p.Opened)) << shown.Story();
    } else if (!told) {
      EXPECT_FALSE(shown.Box_Holds("Error Message|")) << shown.Story();
      EXPECT_TRUE(shown.Shows(kind == Argument_Kind::Empty ? "empty" : p.Opened)) << shown.Story();
    } else if (missing) {
      EXPECT_TRUE(shown.Box_Holds(With_Name(p.Missing, argument))) << shown.Story();
    } else if (folder) {
      EXPECT_TRUE(shown.Box_Holds(argument + " is a folder, not a file")) << shown.Story();
    } else if (dangling) {
      EXPECT_TRUE(shown.Box_Holds(argument + " is a symbolic link to gone" + ext + ", where nothing is"))
          << shown.Story();
    } else {
      EXPECT_TRUE(shown.Box_Holds(p.Empty)) << shown.Story();
    }
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowedProgram, Window_Arguments, ::testing::ValuesIn(Argued_Programs()),
                         [](const ::testing::TestParamInfo<Argued_Program_Type>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------------------------------
// Open with a file of each wrong kind
// ---------------------------------------------------------------------------------------

/// A windowed program that opens its model from a menu: the example folder and the model's
/// file in it, the command of Open, what its main does, and a text the window shows of the
/// model once it is open ("": none). Its example cut short right after the text `Cut_After`
/// (a line of numbers left incomplete) is refused at line `Cut_Line`; `Foreign`, a file of
/// another program of examples/, at line `Foreign_Line` (0: its refusal is of the whole file).
/// `Cut_Kept_In_Part`: the window keeps the instructions before the line it cannot read (the
/// box names the line), as mirandel's reader of a Fourier job does.
struct Opened_Program_Type {
  const char* Name;
  std::string Example;
  std::string File;
  int32_t Open;
  std::function<int(const Arguments_Type&)> Main;
  std::string Shown;
  std::string Cut_After;
  int32_t Cut_Line;
  std::string Foreign;
  int32_t Foreign_Line;
  bool Cut_Kept_In_Part = false;
};

const std::vector<Opened_Program_Type>& Opened_Programs() {
  static const std::vector<Opened_Program_Type> programs{
      {"pelquin", "pbso4_xray", "pbso4.pcr", 40007, Pelquin, "Profiles:  1", "Pb     PB      0.18190  0.25", 31,
       "pardune/nacl.cif", 2},
      {"mirandel", "fourier", "pyrite.inp", 40026, Mirandel, "File: pyrite.inp", "Atom  Fe       0.00000   0.00", 9,
       "pardune/nacl.cif", 0, true},
      {"gtessivar", "tessivar", "pnma_4c_k0.smb", 40006, Gtessivar, "Pnma, one atom on the 4c site", "KVEC 0.0 0.0", 3,
       "pardune/nacl.cif", 0},
      {"wsorvane", "sorvane", "pyrite.red", 40003, Wsorvane, "Pyrite FeS2, X-ray intensities", "CELL 5.417 5.417", 4,
       "pardune/nacl.cif", 1},
      {"pardune", "pardune", "pbso4.qkd", 40002, Pardune, "PbSO4 (anglesite), neutron powder pattern",
       "Atom Pb        Pb        0.1879", 11, "tessivar/pnma_4c_k0.smb", 0},
      {"vantorel", "vantorel", "spinel_bonds.vtl", 40003, Vantorel, "F d -3 m", "ATOM Al      Al      0.50000", 7,
       "pardune/nacl.cif", 1},
      {"rivelo", "rivelo", "monoclinic.qkd", 40007, Rivelo, "113.40", "Atom Fe1  Fe   0.1234", 4, "pardune/nacl.cif", 0},
      // A pattern file cut in its header holds no point: the refusal is of the whole file. The
      // plot shows the patterns in a picture: no text of the window names them.
      {"zorvek", "zorvek/scan", "scan_01.xys", 40014, Zorvek, "", "COND: X-ray", 0, "pardune/nacl.cif", 0},
  };
  return programs;
}

/// The wrong kinds of file that Open is given.
enum class Wrong_Kind { Nul_Bytes, Binary, Empty, Cut_Short, Foreign };

const char* Wrong_Kind_Name(Wrong_Kind k) {
  switch (k) {
    case Wrong_Kind::Nul_Bytes: return "NUL bytes before its third line";
    case Wrong_Kind::Binary: return "bytes of every value";
    case Wrong_Kind::Empty: return "an empty file";
    case Wrong_Kind::Cut_Short: return "the example cut short";
    case Wrong_Kind::Foreign: return "a file of another program";
  }
  return "";
}

std::string Bytes_Of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The files below `root` (the home folder apart) and their bytes.
std::map<std::string, std::string> Files_Below(const fs::path& root, const fs::path& home) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == home) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files[it->path().string()] = Bytes_Of(it->path());
  }
  return files;
}

class Window_Open_Wrong_Files : public ::testing::TestWithParam<Opened_Program_Type> {};

void PrintTo(const Opened_Program_Type& p, std::ostream* os) { *os << p.Name; }

// Each window opens its example, then is given a file of each wrong kind, from another folder,
// by its Open: a box names the file with its folder, once, and the line the reading stopped at;
// the window still shows its model and works in its folder; no file is written or changed.
TEST_P(Window_Open_Wrong_Files, EachIsRefusedNamingTheFileAndTheLineAndTheModelIsKept) {
  const Opened_Program_Type& p = GetParam();
  const fs::path root = fs::temp_directory_path() / ("window_open_wrong_" + std::to_string(::getpid()) + "_" + p.Name);
  const std::string ext = fs::path(p.File).extension().string();
  for (const Wrong_Kind kind :
       {Wrong_Kind::Nul_Bytes, Wrong_Kind::Binary, Wrong_Kind::Empty, Wrong_Kind::Cut_Short, Wrong_Kind::Foreign}) {
    SCOPED_TRACE(std::string(p.Name) + " given " + Wrong_Kind_Name(kind));
    fs::remove_all(root);
    const fs::path work = root / "work", other = root / "other folder \xc3\xa9", home = root / "home";
    fs::create_directories(home);
    fs::create_directories(other);
    fs::copy(fs::path(ORVL_SOURCE_DIR) / "examples" / p.Example, work, fs::copy_options::recursive);
    const std::string example = Bytes_Of(work / p.File);
    const fs::path bad = other / ("wrong" + ext);
    std::string bytes;
    int32_t line = 0;
    switch (kind) {
      case Wrong_Kind::Nul_Bytes: {
        std::size_t third = example.find('\n');
        third = example.find('\n', third + 1) + 1;
        bytes = example.substr(0, third) + std::string(64, '\0') + example.substr(third);
        line = 3;
        break;
      }
      case Wrong_Kind::Binary:
        for (int n = 0; n < 1024; ++n) bytes += static_cast<char>(n % 256);
        line = 1;
        break;
      case Wrong_Kind::Empty: break;
      case Wrong_Kind::Cut_Short: {
        const std::size_t at = example.find(p.Cut_After);
        ASSERT_NE(at, std::string::npos) << p.Cut_After;
        bytes = example.substr(0, at + p.Cut_After.size());
        line = p.Cut_Line;
        break;
      }
      case Wrong_Kind::Foreign:
        bytes = Bytes_Of(fs::path(ORVL_SOURCE_DIR) / "examples" / p.Foreign);
        line = p.Foreign_Line;
        break;
    }
    std::ofstream(bad, std::ios::binary) << bytes;
    const std::map<std::string, std::string> before = Files_Below(root, home);
    Use_Environment(home);
    const std::string open = "menu " + std::to_string(p.Open);
    const Shown_Type shown =
        Run_Until_It_Waits(p.Main, work, {p.Name}, {open, open}, {(work / p.File).string(), bad.string()});
    fs::current_path(fs::temp_directory_path());
    if (std::getenv("ARGUMENTS_STORY")) std::cout << p.Name << " " << Wrong_Kind_Name(kind) << ":\n" << shown.Story();
    EXPECT_EQ(shown.Failure, "") << shown.Story();
    // The boxes after the second selector: one names the file by its whole path, once.
    const auto second = std::find_if(
        std::find_if(shown.Boxes.begin(), shown.Boxes.end(), [](const std::string& b) { return b.starts_with("selector|"); }) + 1,
        shown.Boxes.end(), [](const std::string& b) { return b.starts_with("selector|"); });
    ASSERT_NE(second, shown.Boxes.end()) << shown.Story();
    const auto refusal = std::find_if(second + 1, shown.Boxes.end(),
                                      [&](const std::string& b) { return b.find(bad.string()) != std::string::npos; });
    ASSERT_NE(refusal, shown.Boxes.end()) << shown.Story();
    EXPECT_TRUE(refusal->starts_with("Error Message|")) << *refusal;
    const std::string text = refusal->substr(refusal->find('|') + 1);
    EXPECT_EQ(text.find(bad.filename().string()), text.rfind(bad.filename().string())) << "named twice: " << text;
    if (line > 0) {
      EXPECT_TRUE(std::regex_search(text, std::regex("[Ll]ine:? *" + std::to_string(line) + "\\b"))) << text;
    }
    // No byte of the file that is no text reaches the box.
    EXPECT_EQ(text.find('\0'), std::string::npos);
    if (!(kind == Wrong_Kind::Cut_Short && p.Cut_Kept_In_Part)) {
      if (!p.Shown.empty()) {
        EXPECT_TRUE(shown.Shows_Now(p.Shown)) << shown.Story();
      }
      EXPECT_EQ(shown.Folder, fs::canonical(work)) << shown.Story();
    }
    EXPECT_EQ(Files_Below(root, home), before) << shown.Story();
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowThatOpensAModel, Window_Open_Wrong_Files, ::testing::ValuesIn(Opened_Programs()),
                         [](const ::testing::TestParamInfo<Opened_Program_Type>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------------------------------
// A run of the child program that fails
// ---------------------------------------------------------------------------------------

/// A front that runs a console program on its model and waits for it: its example and the
/// file it is started on, the command of the run and the program it runs.
struct Running_Front_Type {
  const char* Name;
  std::string Example;
  std::string File;
  int32_t Run;
  std::string Child;
  std::function<int(const Arguments_Type&)> Main;
};

class Window_Failed_Run : public ::testing::TestWithParam<Running_Front_Type> {};

void PrintTo(const Running_Front_Type& f, std::ostream* os) { *os << f.Name; }

// The child program (a stand-in found first on the path) says why it stops and ends with
// status 1: the front's box after the run gives that reason in the child's own words.
TEST_P(Window_Failed_Run, TheBoxGivesTheChildsOwnReason) {
  const Running_Front_Type& f = GetParam();
  const fs::path root = fs::temp_directory_path() / ("window_failed_run_" + std::to_string(::getpid()) + "_" + f.Name);
  fs::remove_all(root);
  const fs::path work = root / "work", home = root / "home", bin = root / "bin";
  fs::create_directories(home);
  fs::create_directories(bin);
  fs::copy(fs::path(ORVL_SOURCE_DIR) / "examples" / f.Example, work, fs::copy_options::recursive);
  const fs::path child = bin / f.Child;
  std::ofstream(child) << "#!/bin/sh\necho \" => Working on $1\"\n"
                          "echo \" => Error in line 2 of the input: the reason of the child program\"\n"
                          "echo \" => The program stopped\"\nexit 1\n";
  fs::permissions(child, fs::perms::owner_all);
  Use_Environment(home);
  ::setenv("PATH", (bin.string() + ":" + ORVL_BIN_DIR + ":/usr/bin:/bin").c_str(), 1);
  const Shown_Type shown = Run_Until_It_Waits(f.Main, work, {f.Name, f.File}, {"menu " + std::to_string(f.Run)});
  fs::current_path(fs::temp_directory_path());
  if (std::getenv("ARGUMENTS_STORY")) std::cout << f.Name << ":\n" << shown.Story();
  EXPECT_EQ(shown.Failure, "") << shown.Story();
  EXPECT_TRUE(shown.Box_Holds("Error in line 2 of the input: the reason of the child program")) << shown.Story();
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(EveryFrontThatRunsAChild, Window_Failed_Run,
                         ::testing::Values(Running_Front_Type{"pelquin", "pbso4_xray", "pbso4.pcr", 40013, "ks2k", Pelquin},
                                           Running_Front_Type{"mirandel", "fourier", "pyrite.inp", 40005, "fourier",
                                                              Mirandel},
                                           Running_Front_Type{"gtessivar", "tessivar", "pnma_4c_k0.smb", 40002,
                                                              "tessivar", Gtessivar},
                                           Running_Front_Type{"wsorvane", "sorvane", "pyrite.red", 40008, "sorvane",
                                                              Wsorvane},
                                           Running_Front_Type{"kestbar", "pyrite_single_crystal_neutron", "pyrite.pcr",
                                                              40104, "wks2k", Kestbar}),
                         [](const ::testing::TestParamInfo<Running_Front_Type>& i) { return std::string(i.param.Name); });

}  // namespace
