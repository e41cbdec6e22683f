// The windowed programs given a file on their command line that they cannot take: each one
// started headless, as its executable starts, on a name where nothing is, on a folder, on an
// empty file, on its example's file made read-only (mode 444) and on its example's file by a
// path, from another folder and from the folder above. A name where nothing is and a folder
// are told in words that say so; an empty file gets the program's own message; the
// read-only file and the file named by a path open as from the example's own folder. The
// programs that take no file (halvero, quillon, the launcher) open their window whatever the
// argument.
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/backend.hpp"
#include "kit/headless.hpp"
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
      {"mirandel", "fourier", "pyrite.inp", Mirandel, "Input Control File Not Found: %", "Fourier Program finished in Error",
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
  Dangling_Elsewhere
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

/// Runs `p` in `folder` with the command line `arguments` until it waits for the user.
Shown_Type Run_Until_It_Waits(const Argued_Program_Type& p, const fs::path& folder, const Arguments_Type& arguments) {
  Shown_Type shown;
  fs::current_path(folder);
  kit::Backend_Type b = kit::Headless_Backend({}, "arguments");
  b.Next_Event = [&shown](bool wait) -> std::optional<kit::Event_Type> {
    if (!wait) return std::nullopt;
    const kit::Model_Type& model = *kit::Shown_Model();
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
  b.Ask_File = [&shown](const kit::File_Request& r) {
    shown.Boxes.push_back("selector|" + r.Title);
    return kit::File_Answer{};
  };
  b.Ask_Folder = [](const std::string&, const std::string&) { return std::optional<std::string>(); };
  kit::Start_Kit(b, arguments);
  try {
    (void)p.Main(arguments);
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
        Argument_Kind::Bare_Folder_Elsewhere, Argument_Kind::Dangling_Elsewhere}) {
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
    const Shown_Type shown = Run_Until_It_Waits(p, start, {p.Name, argument});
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

}  // namespace
