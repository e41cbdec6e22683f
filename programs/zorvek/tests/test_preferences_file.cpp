// Tests of the preferences file: every value written "global" and "local" and read back,
// the older files without the refinement-program lines, the failure texts of truncated
// and damaged files, and the file read at start-up.
#include <gtest/gtest.h>

#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/files/preferences_file.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Read_Lines;
using zv_test::Scratch;

// Gives each test its own home and working folder, so the "global" and "local" files and all
// relative names land in the scratch folder. c_ and p_ are the values to be written; readings go
// into separate objects.
class Preferences_File : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("HOME", scratch_.path().c_str(), 1);
    fs::create_directories(scratch_.path() / "work");
    // Has to come before the configuration below, which is handed the current folder.
    fs::current_path(scratch_.path() / "work");
    std::string fault;
    zv::Configure_For_System(c_, "LINU", kit::Current_Folder(), fault);
    zv::Init_Plot_Colours(p_);
  }
  void TearDown() override { kit::Close_Kit(); }
  /// Every value of the file made different from its default.
  void Change_Everything() {
    // Neighbouring values differ wherever the type allows it, so a reader that swaps two fields of
    // a line is noticed. A new preference needs a line here, or the round trip compares only its
    // default.
    c_.MainWin_Width = 1024;
    c_.MainWin_Height = 700;
    c_.Blank_BackColour = zv::RGB(1, 2, 3);
    c_.Blank_TextColour = zv::RGB(4, 5, 6);
    c_.MainWin_Option = false;
    c_.Kestrane_Dir = "/opt/kestrane suite";
    c_.Editor_Exe = "vim -g";
    c_.Browser_Exe = "firefox-esr";
    c_.PDFViewer_Exe = "evince";
    c_.CIFViewer_Exe = "jmol";
    c_.PSViewer_Exe = "gv";
    c_.Compress_Exe = "7z a";
    c_.Exe_Refinement = "ks2k";
    c_.Console_Prefix = "konsole -e";
    p_.Save_Context = true;
    p_.Internal_Editor = false;
    int32_t v = 7;
    for (zv::Profile_Style_Type& s : p_.ProfileStyle) {
      // The values go in by position, line_colour first. Row i has v = 7 + i, and the remainders
      // keep the small fields in narrow ranges: the first row is {7, 2, 4, 8, 8, 2, false}.
      s = {v, v % 5, v % 4 + 1, v + 1, v % 9 + 1, v % 7 + 2, v % 2 == 0};
      ++v;
    }
    p_.Title_Single = "One scan";
    p_.Title_Multi = "Many scans";
    p_.Graph2D_BackColour = 11;
    p_.Graph2D_ForeColour = 12;
    for (std::size_t t = 0; t < 3; ++t) {
      p_.Text_Colour[t] = int32_t(100 + t);
      p_.Text_Position[t] = int32_t(2 + t);
      p_.Text_Font[t] = int32_t(3 + t);
      p_.Text_Style[t] = int32_t(4 + t);
      p_.Text_Size[t] = int32_t(30 + t);
    }
    p_.Legend_Position = 5;
    p_.Legend_Font = 2;
    p_.Legend_Style = 3;
    p_.Legend_Size = 14;
    for (std::size_t a = 0; a < 2; ++a) {
      p_.Scale_Colour[a] = int32_t(200 + a);
      p_.Scale_Format[a] = int32_t(1 + a);
      p_.Scale_Font[a] = int32_t(2 + a);
      p_.Scale_Style[a] = int32_t(3 + a);
      p_.Scale_Size[a] = int32_t(9 + a);
    }
    p_.Ycalc_Colour = 301;
    p_.Ycalc_LineStyle = 2;
    p_.Ycalc_LineWidth = 3;
    p_.Ycalc_Marker = 4;
    p_.Ycalc_MarkerSize = 6;
    p_.Ydiff_Colour = 302;
    p_.Ydiff_LineStyle = 1;
    p_.Ydiff_LineWidth = 2;
    p_.Ydiff_Marker = 3;
    p_.Ydiff_MarkerSize = 8;
    p_.Refl_Colour = 303;
    p_.Refl_LineWidth = 4;
    p_.Refl_LiveMode = true;
    p_.Excl_Colour = 304;
    p_.Excl_Show = false;
    p_.Excl_MatchFore = false;
    p_.Excl_IgnoreSides = true;
    p_.Hide_Negative = false;
    p_.Contour_Title = "Contour of the scan";
    p_.Contour_BackColour = 401;
    p_.Contour_ForeColour = 402;
    p_.Contour_MinZColour = 403;
    p_.Contour_MaxZColour = 404;
    p_.Contour_Type = 2;
    p_.Contour_NColours = 12;
    p_.Contour_Levels = 44;
    // Eight-digit values, different for each entry, test both the column width and the order of
    // the palette.
    for (std::size_t i = 0; i < p_.Contour_Palette.size(); ++i) p_.Contour_Palette[i] = int32_t(16777215 - i);
    p_.Graph3D_Title = "Stack";
    p_.Graph3D_BackColour = 501;
    p_.Surf_Title = "Surface";
    p_.Surf_BackColour = 601;
    p_.Surf_LatticeColour = 602;
    p_.Surf_MinZColour = 603;
    p_.Surf_MaxZColour = 604;
    p_.Surf_Type = 3;
    p_.QV_BackColour = 701;
    p_.QV_ForeColour = 702;
    p_.QV_HideExcl = false;
    p_.QV_ExclColour = 703;
  }
  /// A fresh configuration and default preferences, read from `path`.
  bool Read_Into_Fresh(const std::string& path, zv::Config_Type& c, zv::Preferences_Type& p, std::string& message) {
    // The defaults are set again on each call, so c and p may be reused: what the file does not
    // give shows its default and not the value of an earlier reading.
    std::string fault;
    zv::Configure_For_System(c, "LINU", kit::Current_Folder(), fault);
    zv::Init_Plot_Colours(p);
    // Starts as true, so a reader that never sets the flag counts as failed.
    bool err = true;
    zv::Read_Preferences(path, c, p, err, message);
    return !err;
  }
  void Write(const std::string& path) {
    bool err = true;
    std::string message;
    zv::Write_Preferences(path, c_, p_, err, message);
    // A fatal failure leaves only this helper; the calling test goes on.
    ASSERT_FALSE(err) << message;
  }
  // An empty list still creates the file, which makes "no line" a different case from "no file".
  void Write_Lines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    for (const std::string& l : lines) out << l << '\n';
  }

  // Declared first, so it exists before SetUp changes HOME and is destroyed after the scratch
  // folder and the other members.
  zv_test::Environment_Guard guard_;
  Scratch scratch_{"prefs"};
  zv::Config_Type c_;
  zv::Preferences_Type p_;
  zv::Zorvek_Type z_dummy_;
};

TEST_F(Preferences_File, GlobalAndLocalGiveBackEveryValue) {
  Change_Everything();
  zv_test::Start(z_dummy_, {});
  for (const char* location : {"global", "local"}) {
    const std::string path = zv::Preferences_File_Path(c_, location);
    Write(path);
    // New objects for each location, so nothing read from the global file can help the local one.
    zv::Config_Type c;
    zv::Preferences_Type p;
    std::string message;
    ASSERT_TRUE(Read_Into_Fresh(path, c, p, message)) << location << ": " << message;
    // The writer puts every value on the page: the same page means the same values.
    EXPECT_EQ(zv::Preferences_Text(c, p), zv::Preferences_Text(c_, p_)) << location;
    // Comparing pages cannot reveal a value that the writer leaves out, so some values are checked
    // directly. The folder name also shows that a blank inside a text survives.
    EXPECT_EQ(c.Kestrane_Dir, "/opt/kestrane suite");
    EXPECT_EQ(c.Console_Prefix, "konsole -e");
    EXPECT_EQ(p.Excl_Colour, 304);
    EXPECT_FALSE(p.Excl_Show);
    EXPECT_EQ(p.Contour_Palette[19], 16777215 - 19);
  }
  EXPECT_EQ(zv::Preferences_File_Path(c_, "global"), (scratch_.path() / ".kst" / "zorv050.set").string());
  EXPECT_EQ(zv::Preferences_File_Path(c_, "local"), kit::Current_Folder() + "/zorv050.set");
  // The relative name is the local file of the second pass, as the working folder has not changed.
  const std::vector<std::string> lines = Read_Lines("zorv050.set");
  ASSERT_EQ(lines.size(), 59u);
  EXPECT_EQ(lines[1], "Zorvek-2006 Version: 0.50 June 2013");
  // Columns of 5, 5, 10, 10 and 3 characters. RGB puts its first argument in the low byte: 1 + 2 *
  // 256 + 3 * 65536 = 197121, and 4, 5, 6 give 394500. Flags are written as T or F.
  EXPECT_EQ(lines[3], " 1024  700    197121    394500  F");
  // Texts are padded with blanks to a fixed width, 50 for this title and 200 for the environment
  // line below.
  EXPECT_EQ(lines[29].size(), 50u);
  EXPECT_EQ(lines[7].size(), 200u);
  EXPECT_EQ(lines[42], "       304  F  F  T  F");
}

TEST_F(Preferences_File, RefinementProgramLinesByPosition) {
  Change_Everything();
  Write("full.set");
  // Taken before the program name changes below, so the edited copies further down still hold
  // "ks2k".
  std::vector<std::string> lines = Read_Lines("full.set");
  zv::Config_Type c;
  zv::Preferences_Type p;
  std::string message;
  // Any name of the refinement program comes back, not only one that holds "ks2k".
  c_.Exe_Refinement = "myrefine";
  Write("other.set");
  ASSERT_TRUE(Read_Into_Fresh("other.set", c, p, message)) << message;
  EXPECT_EQ(c.Exe_Refinement, "myrefine");
  // An older file without both lines keeps both values.
  std::vector<std::string> old = lines;
  old.erase(old.begin() + 13, old.begin() + 15);
  Write_Lines("old.set", old);
  ASSERT_TRUE(Read_Into_Fresh("old.set", c, p, message)) << message;
  EXPECT_EQ(c.Exe_Refinement, "wks2k");
  EXPECT_EQ(c.Console_Prefix, "xterm -e");
  EXPECT_EQ(p.ProfileStyle[0].line_colour, 7);
  // A blank line 15 leaves the console prefix as it was.
  std::vector<std::string> blank = lines;
  blank[14] = "";
  Write_Lines("blank.set", blank);
  ASSERT_TRUE(Read_Into_Fresh("blank.set", c, p, message)) << message;
  EXPECT_EQ(c.Exe_Refinement, "ks2k");
  EXPECT_EQ(c.Console_Prefix, "xterm -e");
}

// The reader works by line position and stops at the first tested line it cannot read. The
// messages are compared letter for letter, so a text changed in the reader has to change here too.
// With 13 or 14 lines kept the file ends inside the environment section, which is an error and not
// the older layout.
TEST_F(Preferences_File, TruncatedFilesNameTheLineThatFailed) {
  Change_Everything();
  Write("full.set");
  const std::vector<std::string> lines = Read_Lines("full.set");
  // Lines present -> message of the first tested line that is missing.
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {0, "Error reading line 1 of header"},
      {1, "Error reading line 2 of header"},
      {2, "Error reading line 1 of main window preferences values"},
      {3, "Error reading main window preferences values"},
      {4, "Error reading title section environment"},
      {8, "Error reading enviroment preferences values"},
      {13, "Error reading enviroment preferences values"},
      {14, "Error reading enviroment preferences values"},
      {15, "Error reading title section profiles data"},
      {20, "Error reading setting of profiles data"},
      {28, "Error reading title section graphic 2D"},
      {30, "Error reading graphic 2D preferences values"},
      {42, "Error reading PRF preferences values"},
      {47, "Error reading graphic 2D contour preferences values"},
      {50, "Error reading graphic 3D preferences values"},
      {54, "Error reading graphic 3D Surface preferences values"},
      {58, "Error reading QuickView preferences values"},
  };
  for (const auto& [kept, expected] : cases) {
    // Iterator offsets are signed, hence the conversion of the count.
    Write_Lines("cut.set", std::vector<std::string>(lines.begin(), lines.begin() + long(kept)));
    zv::Config_Type c;
    zv::Preferences_Type p;
    std::string message;
    EXPECT_FALSE(Read_Into_Fresh("cut.set", c, p, message)) << kept;
    EXPECT_EQ(message, expected) << kept;
    if (kept == 30) {
      // What came before the failure was taken over.
      EXPECT_EQ(c.MainWin_Width, 1024);
      // The last of the twelve profile rows, 7 + 11 = 18. The reader does not undo anything on
      // failure, so a caller that sees an error holds a mix of file values and earlier ones.
      EXPECT_EQ(p.ProfileStyle[11].line_colour, 18);
      EXPECT_EQ(p.Title_Single, "One scan");
    }
  }
  std::vector<std::string> damaged = lines;
  // Index 19 is the fourth profile row, as the rows start at index 16. Text in place of numbers
  // gives the same message as a missing row.
  damaged[19] = "       abc";
  Write_Lines("damaged.set", damaged);
  zv::Config_Type c;
  zv::Preferences_Type p;
  std::string message;
  EXPECT_FALSE(Read_Into_Fresh("damaged.set", c, p, message));
  EXPECT_EQ(message, "Error reading setting of profiles data");
  // An untested line that does not read leaves its values and the reading goes on.
  damaged = lines;
  // The copy was renewed first, because the damaged profile row would have stopped the reading
  // before this line. Here the first text colour keeps its default, and the next line still gives
  // the second text its 101.
  damaged[32] = "not numbers";
  Write_Lines("damaged.set", damaged);
  ASSERT_TRUE(Read_Into_Fresh("damaged.set", c, p, message)) << message;
  EXPECT_EQ(p.Text_Colour[0], zv::RGB(128, 0, 64));
  EXPECT_EQ(p.Text_Colour[1], 101);
}

TEST_F(Preferences_File, MissingAndUnwritableFiles) {
  zv::Config_Type c;
  zv::Preferences_Type p;
  std::string message;
  EXPECT_FALSE(Read_Into_Fresh("absent.set", c, p, message));
  EXPECT_EQ(message, "Unable to read setting file");
  // A folder in place of a file gives the same message as an absent file.
  EXPECT_FALSE(Read_Into_Fresh(".", c, p, message));
  EXPECT_EQ(message, "Unable to read setting file");
  bool err = false;
  // The folder is not created by the writer. The message carries the path and the reason given by
  // the system on a second line.
  zv::Write_Preferences("no_such_folder/zorv050.set", c_, p_, err, message);
  EXPECT_TRUE(err);
  EXPECT_EQ(message,
            "Unable to write setting file\nError opening file: no_such_folder/zorv050.set (No such file or directory)");
  zv::Write_Preferences("", c_, p_, err, message);
  EXPECT_TRUE(err);
}

TEST_F(Preferences_File, StartUpTakesTheGlobalFile) {
  Change_Everything();
  c_.Kestrane_Dir.clear();
  // The folder must exist before Write, which does not create it.
  fs::create_directories(scratch_.path() / ".kst");
  Write((scratch_.path() / ".kst" / "zorv050.set").string());
  kit::Start_Kit(kit::Headless_Backend({}, "prefs.script"), {"zorvek"});
  kit::Use_Resources(zv::Zorvek_Resources());
  // A fresh state with no preferences set by the test, so the values checked below can only come
  // from the global file.
  zv::Zorvek_Type z;
  // The backend has an empty script, and the program is expected to leave through Kit_Failure. The
  // preferences have been taken over by then, and the kit stays open until TearDown, so the main
  // window can still be asked for its size.
  EXPECT_THROW(zv::Zorvek_Main(z, {"zorvek"}), kit::Kit_Failure);
  EXPECT_EQ(kit::Window_Width(kit::Main_Window), 1024);
  EXPECT_EQ(kit::Window_Height(kit::Main_Window), 700);
  EXPECT_EQ(z.Plot.Prefs.Title_Multi, "Many scans");
  EXPECT_EQ(z.Config.Editor_Exe, "vim -g");
}

}  // namespace
