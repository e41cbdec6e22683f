// Tests of the file openers: pattern files into the store, refinement profiles into the
// main window, buffer files, the recent-file list and the reopening of its entries.
#include <gtest/gtest.h>

#include <cstdio>

#include "kit/menus.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/xspace.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Recorded;
using zv_test::Scratch;

/// An x, y, sigma file of `n` points from `x0` by `step`.
std::vector<std::string> Xy_Lines(float x0, float step, int n) {
  // With x0 10, step 0.1 and 20 points, x runs from 10.0 to 11.9 and y from 100 to 119. Sigma is
  // 10.0 throughout, so the lines have three columns and no title line.
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i)
    lines.push_back(std::to_string(x0 + step * static_cast<float>(i)) + " " + std::to_string(100 + i) + " 10.0");
  return lines;
}

// Fixture with a scratch folder and a program state of its own for each test. SetUp does not start
// the program. Each test calls Begin itself, because the script often names files that must be
// written first.
class Files : public ::testing::Test {
 protected:
  // The script holds the user's answers to selectors, dialogs and message boxes in the order they
  // will be asked for, so a test that opens one more box needs one more entry. StartDir points at
  // the scratch folder, which is where the recent-file list "zorvek.mlf" is then read and written.
  void Begin(std::vector<std::string> script) {
    zv_test::Start(z, std::move(script));
    z.Config.StartDir = scratch.path().string();
    zv::Clear_All_Profiles(z);
    zv::Set_Mode_calculation(z);
  }
  void TearDown() override { kit::Close_Kit(); }
  // Slots are counted from 1, not from 0.
  std::string Slot_Name(int32_t k) { return zv::Slot_Info(z.Store, k).file_name; }
  Scratch scratch{"files"};
  zv::Zorvek_Type z;
};

TEST_F(Files, RecentListRules) {
  Begin({});
  z.Config.Recent_Files = {"/r/A", "/r/B", "/r/C", "/r/D", "/r/E"};
  // A new name goes to the front, the others move down one place, and the fifth, "/r/E", drops
  // out.
  zv::Add_Recent_File(z, "/r/F");
  EXPECT_EQ(z.Config.Recent_Files, (std::array<std::string, 5>{"/r/F", "/r/A", "/r/B", "/r/C", "/r/D"}));
  z.Config.Recent_Files = {"/r/A", "/r/B", "/r/C", "/r/D", "/r/E"};
  // A name already in the list changes places with the first entry instead of pushing the others
  // down: "/r/C" and "/r/A" swap, while "/r/B" stays second.
  zv::Add_Recent_File(z, "/r/C");
  EXPECT_EQ(z.Config.Recent_Files, (std::array<std::string, 5>{"/r/C", "/r/B", "/r/A", "/r/D", "/r/E"}));
  // The name that is already first stays there.
  zv::Add_Recent_File(z, "/r/C");
  EXPECT_EQ(z.Config.Recent_Files[0], "/r/C");
  // Case counts: "/r/c" is not taken for the "/r/C" that stands first.
  zv::Add_Recent_File(z, "/r/c");
  EXPECT_EQ(z.Config.Recent_Files[0], "/r/c");
  // A name relative to the current folder is stored as the file's full name, whole however
  // long: once a selector has moved the current folder, it still names the same file.
  const std::string relative = "../B/scan_01.xys";
  // The expected name is built from the working folder of the test run, with ".." already resolved
  // to its parent.
  const std::string full = (fs::current_path().parent_path() / "B" / "scan_01.xys").string();
  zv::Add_Recent_File(z, relative);
  EXPECT_EQ(z.Config.Recent_Files[0], full);
  // An absolute name is tidied too: "/r/../B/scan_01.xys" loses "/r/.." although no such file is
  // there.
  zv::Add_Recent_File(z, "/r/" + relative);
  EXPECT_EQ(z.Config.Recent_Files[0], "/B/scan_01.xys");
  // 3 + 230 + 12 = 245 characters, to show that a long name is not cut when it is added, nor
  // further down when it is read back from the list file.
  const std::string long_name = "/r/" + std::string(230, 'f') + "/scan_01.xys";
  zv::Add_Recent_File(z, long_name);
  EXPECT_EQ(z.Config.Recent_Files[0], long_name);
  // Three lines for five places. The blanks after "x.dat" must go, and the two places without a
  // line hold "-" after reading.
  scratch.File("zorvek.mlf", {"x.dat  ", "y.prf", "z.buf"});
  z.Config.Recent_Files.fill("-");
  zv::Read_Recent_Files(z);
  EXPECT_EQ(z.Config.Recent_Files, (std::array<std::string, 5>{"x.dat", "y.prf", "z.buf", "-", "-"}));
  // All five places are written, the unused ones as "-", so the file grows from three lines to
  // five.
  zv::Write_Recent_Files(z);
  EXPECT_EQ(zv_test::Read_Lines(scratch.path() / "zorvek.mlf"),
            (std::vector<std::string>{"x.dat", "y.prf", "z.buf", "-", "-"}));
  scratch.File("zorvek.mlf", {long_name});
  zv::Read_Recent_Files(z);
  EXPECT_EQ(z.Config.Recent_Files[0], long_name);
}

TEST_F(Files, SelectionIsReadLastNameFirst) {
  const std::string a = scratch.File("a.xy", Xy_Lines(10, 0.1f, 20));
  const std::string b = scratch.File("b.xy", Xy_Lines(11, 0.1f, 20));
  Begin({"file " + a + " " + b});
  // A blank name brings up the file selector, which takes its two files from the script. The names
  // are read from the last to the first, so b.xy gets slot 1 and a.xy slot 2.
  zv::Open_Pattern_Files(z, " ");
  ASSERT_EQ(z.Store.N_Profiles, 2);
  EXPECT_EQ(Slot_Name(1), "b.xy");
  EXPECT_EQ(Slot_Name(2), "a.xy");
  EXPECT_EQ(zv::Slot_Info(z.Store, 1).file_path, scratch.path().string());
  EXPECT_EQ(zv::Slot_Info(z.Store, 1).format_name, "XYSIGMA");
  EXPECT_EQ(zv::Slot_Info(z.Store, 1).kind, "DATA");
  EXPECT_TRUE(z.Store.Uniform_Profiles);
  EXPECT_EQ(z.Plot.xspace, "2theta");
  // a.xy was read last and therefore heads the recent list. The menu entry below must show the
  // same name, numbered from 1.
  EXPECT_EQ(z.Config.Recent_Files[0], a);
  EXPECT_EQ(kit::Item_Text(40038), "1. " + a);
  // A real name is opened directly, without a selector, and joins the profiles already in the
  // store.
  zv::Open_Pattern_Files(z, a);
  EXPECT_EQ(z.Store.N_Profiles, 3);
  EXPECT_FALSE(z.Store.Uniform_Profiles);
}

TEST_F(Files, LastExtensionDecidesTheFormatOfTheSelection) {
  const std::string a = scratch.File("a.xy", Xy_Lines(10, 0.1f, 20));
  const std::string b = scratch.File("b.dat", Xy_Lines(10, 0.1f, 20));
  // The last name ends in ".dat", an extension that does not settle the format, so the dialog
  // comes up and radio button 1010 picks XYSIGMA. That one choice serves the whole selection.
  Begin({"file " + a + " " + b, "radio 1010", "button 1"});
  zv::Open_Pattern_Files(z, " ");
  EXPECT_EQ(z.Store.N_Profiles, 2);
  // Slot 2 is a.xy, the first name of the selection.
  EXPECT_EQ(zv::Slot_Info(z.Store, 2).format_name, "XYSIGMA");
  EXPECT_EQ(z.Files.Input_Format_Code, 9);
}

TEST_F(Files, PlainXyFilesKeepTheirFirstPoint) {
  // 1,001 points and no other line, as x-y files of other programs are: the first line is a
  // point, not the title. A ".dat" is read as XYSIGMA when the format dialog says so.
  std::vector<std::string> two, three;
  for (int i = 0; i <= 1000; ++i) {
    char x[32];
    // Each x is computed from its index and written with four decimals, so no rounding error
    // builds up: the last one is 10.0 + 0.02 * 1000 = 30.0000, the xmax expected below.
    std::snprintf(x, sizeof x, "%.4f", 10.0 + 0.02 * i);
    two.push_back(std::string(x) + " " + std::to_string(100 + i % 7));
    three.push_back(std::string(x) + "\t" + std::to_string(100 + i % 7) + "\t10.0");
  }
  const std::string xy = scratch.File("two.xy", two), xye = scratch.File("three.xye", three),
                    dat = scratch.File("two.dat", two);
  // These answers are for the ".dat" alone; the ".xy" and ".xye" files before it are opened
  // without the format dialog.
  Begin({"radio 1010", "button 1"});
  for (const std::string& f : {xy, xye, dat}) zv::Open_Pattern_Files(z, f);
  ASSERT_EQ(z.Store.N_Profiles, 3);
  for (int32_t k = 1; k <= 3; ++k) {
    const orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z.Store, k);
    // Taking the first line for a title would leave 1000 points, starting at 10.02.
    EXPECT_EQ(p.npts, 1001) << Slot_Name(k);
    EXPECT_FLOAT_EQ(p.x[0], 10.0f) << Slot_Name(k);
    EXPECT_FLOAT_EQ(p.xmax, 30.0f) << Slot_Name(k);
    EXPECT_EQ(zv::Slot_Info(z.Store, k).format_name, "XYSIGMA") << Slot_Name(k);
  }
}

TEST_F(Files, BadPatternEndsTheCallAndRefusedOneIsDropped) {
  // Both points have x = 10.0, so xmin equals xmax and the pattern has no range to plot.
  const std::string flat = scratch.File("flat.xy", {"10.0 5 1", "10.0 6 1"});
  const std::string good = scratch.File("good.xy", Xy_Lines(10, 0.1f, 20));
  // x runs from 1000 to 1190. Nothing but the numbers tells that this is time of flight, while
  // good.xy, from 10 to 11.9, counts as 2theta.
  const std::string tof = scratch.File("tof.xy", Xy_Lines(1000, 10, 20));
  Begin({"answer ok", "answer ok"});
  zv::Open_Pattern_Files(z, flat);
  EXPECT_EQ(z.Store.N_Profiles, 0);
  // The file is named as the user finds it: with its folder, which is not the working one.
  EXPECT_TRUE(Recorded("box exclamation|Error Message|ERROR Opening file: " + flat + "\rxmin value >= xmax value -> ok"));
  zv::Open_Pattern_Files(z, good);
  zv::Open_Pattern_Files(z, tof);
  EXPECT_EQ(z.Store.N_Profiles, 1);
  EXPECT_TRUE(Recorded(
      "box exclamation|Error Message|Present space: 2theta, file in TOF,\rIt is not possible to merge different "
      "scattering variables -> ok"));
  EXPECT_EQ(z.Config.Recent_Files[0], good);  // a refused file does not enter the list
}

// A pattern file with a NUL byte is refused at its line, as every window refuses such a file,
// and no slot is taken.
TEST_F(Files, APatternFileWithANulByteIsRefusedAtItsLine) {
  // The length is given because a string made from the literal alone would end at its first NUL.
  // Ten characters also take in the literal's closing NUL, so the line has NULs at columns 7 and
  // 10, and the message names the first.
  const std::string bad = scratch.File("nul.xy", {"10.0 5 1", std::string("10.1 6\0 1", 10), "10.2 7 1"});
  Begin({"answer ok"});
  zv::Open_Pattern_Files(z, bad);
  EXPECT_EQ(z.Store.N_Profiles, 0);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Line 2 of " + bad +
                       " cannot be read: it holds a NUL byte at column 7, which no text holds -> ok"))
      << zv_test::Record_Text();
}

TEST_F(Files, MultiPatternFileKeepsWhatFitsAndSaysSo) {
  const std::string isis = scratch.File(
      "banks.dat", {"HRPD test run 12345", "Instrument: HRPD", "fac_y 1", "BANK 1 5 5 SLOG 1000 20000 0.002 0 FXYE",
                    "1000.0  10.0  1.0", "1002.0  12.0  1.5", "1004.0  14.0  2.0", "1006.0  16.0  2.5",
                    "1008.0  18.0  3.0", "BANK 2 3 3 SLOG 2000 20000 0.002 0 FXYE", "2000.0  5.0  0.5",
                    "2010.0  6.0  0.6", "2020.0  7.0  0.7"});
  Begin({"radio 1602", "button 1", "answer ok"});
  // Only the count is raised, the slots below stay empty. It leaves one free slot for the two
  // banks of the file.
  z.Store.N_Profiles = zv::Max_Profiles - 1;
  // The store now counts as filled, so the file must match the present space. Without this line
  // its TOF data could be refused as a different scattering variable before the limit is reached.
  z.Plot.xspace = "TOF";
  zv::Open_Pattern_Files(z, isis);
  EXPECT_EQ(z.Store.N_Profiles, zv::Max_Profiles);
  EXPECT_EQ(Slot_Name(zv::Max_Profiles), "banks.dat");
  EXPECT_EQ(zv::Slot_Info(z.Store, zv::Max_Profiles).format_name, "ISIS");
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|Error Message|The maximum number of profiles has been attained!\rOnly 1 "
                                   "of the 2 patterns of " + isis)
                .size(),
            1u);
}

// Adds a real refinement profile, made anew in the scratch folder for each test.
class Prf_Files : public Files {
 protected:
  // Runs before the test body, hence before Begin. A fatal failure here keeps the body from
  // running with an empty path.
  void SetUp() override {
    prf = zv_test::Refine_Example(scratch.path(), "pbso4_xray", "pbso4.pcr", "pbso4.dat");
    ASSERT_FALSE(prf.empty());
  }
  std::string prf;
};

TEST_F(Prf_Files, SecondProfileAsksBeforeItReplacesTheFirst) {
  // Same contents under another name, so that the slot's name tells which of the two files was
  // loaded.
  const std::string other = (scratch.path() / "copy.prf").string();
  fs::copy_file(prf, other);
  Begin({"answer no", "answer yes"});
  zv::Open_Prf_File(z, prf);
  zv::Plot_ReMake(z);
  ASSERT_EQ(z.Store.N_Profiles, 1);
  EXPECT_TRUE(z.Store.PRF_In_Main);
  EXPECT_EQ(z.Store.Main_PRF_Slot, 1);
  EXPECT_EQ(z.Plot.PlotMode, "single");
  EXPECT_EQ(z.Plot.xspace, "2theta");
  EXPECT_EQ(z.Plot.xlegend, "2theta (deg)");
  zv::Open_Prf_File(z, other);  // No: the store stays, the list moves
  EXPECT_EQ(z.Store.N_Profiles, 1);
  EXPECT_EQ(Slot_Name(1), "pbso4.prf");
  EXPECT_EQ(z.Config.Recent_Files[0], other);
  EXPECT_TRUE(Recorded("box exclamation|Warning|The main window contain a PRF profile:\r\rpbso4.prf\r\rDo you want "
                       "overwrite this profile? -> no"));
  zv::Open_Prf_File(z, other);  // Yes: slot 1 becomes the new file
  EXPECT_EQ(z.Store.N_Profiles, 1);
  EXPECT_EQ(Slot_Name(1), "copy.prf");
}

TEST_F(Prf_Files, SelectionsAndFailures) {
  Begin({"answer ok", "answer ok"});
  // A NUL separates the names of a multiple selection, so this stands for two files. The length 6
  // keeps the leading NUL in the string.
  zv::Open_Prf_File(z, prf + std::string("\0b.prf", 6));
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Trying to select more than one file! -> ok"));
  zv::Open_Prf_File(z, prf + std::string("\0\0", 2));  // two NULs at the end are cut off
  EXPECT_EQ(z.Store.N_Profiles, 1);
  zv::Open_Prf_File(z, (scratch.path() / "none.prf").string());
  EXPECT_TRUE(Recorded("box exclamation|Error Message|ERROR 00: File not found: " + (scratch.path() / "none.prf").string() +
                       " -> ok"));
  // Neither the double selection nor the missing file has entered the list.
  EXPECT_EQ(z.Config.Recent_Files[0], prf);
}

// A profile file whose path is longer than 250 characters (a selector gives paths of any
// length) is opened by its whole path, and named whole in its slot's folder.
TEST_F(Prf_Files, APathOfAnyLengthIsOpenedWhole) {
  fs::path deep = scratch.path();
  // Five folder names of 60 characters give 305 with their separators. Each name alone stays
  // within the 255 characters that common file systems allow.
  for (const char fill : {'p', 'q', 'r', 's', 't'}) deep /= std::string(60, fill);
  fs::create_directories(deep);
  const std::string far = (deep / "pbso4.prf").string();
  ASSERT_GT(far.size(), 300u);
  fs::copy_file(prf, far);
  Begin({"answer ok"});
  zv::Open_Prf_File(z, far);
  ASSERT_EQ(z.Store.N_Profiles, 1) << zv_test::Record_Text();
  EXPECT_EQ(Slot_Name(1), "pbso4.prf");
  EXPECT_EQ(zv::Slot_Info(z.Store, 1).file_path, deep.string());
}

TEST_F(Prf_Files, RecentEntriesOpenByTheirExtension) {
  Begin({"answer ok", "answer ok", "answer ok"});
  // "-" has no extension. "x.Prf" is unknown because case counts, and "x.xye" because this way of
  // opening does not take that extension, though the pattern opener does. Each name raises one
  // box, hence three answers.
  for (const char* name : {"-", "x.Prf", "x.xye"}) zv::Open_Recent_File(z, name);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Bad name: without extension -> ok"));
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|Error Message|Unknown file extension").size(), 2u);
  // Menu command 40068 opens the third place of the list, index 2. Once opened, the file moves to
  // the front.
  z.Config.Recent_Files[2] = prf;
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Command;
  m.Value = 40068;
  zv::Ihand_WinRoot(z, m);
  EXPECT_EQ(z.Store.N_Profiles, 1);
  EXPECT_EQ(z.Config.Recent_Files[0], prf);
  EXPECT_EQ(z.Plot.PlotMode, "single");
}

TEST_F(Files, BufferFileHeaderListAndItsOwnFolder) {
  const fs::path data = scratch.path() / "data";
  fs::create_directories(data);
  Scratch other("files_other");
  // The unnamed stream is destroyed at the end of the statement, which closes the file, so it is
  // complete before anything reads it.
  std::ofstream(data / "scan12.xy") << "10 1 1\n11 2 1\n12 3 1\n";
  std::ofstream(other.path() / "far.xy") << "10 1 1\n11 2 1\n12 3 1\n";
  const std::string buf = (data / "run.buf").string();
  // The list mixes a name relative to the buffer file's folder with a full path elsewhere. The
  // empty line ends it: never.xy does not exist and would raise an error if it were tried.
  std::ofstream(buf) << "! a comment\nTITLE from the title line\nCOMMENT  caption of the plot\nscan12.xy\n"
                     << (other.path() / "far.xy").string() << "\n\nnever.xy\n";
  Begin({"radio 1010", "button 1", "file " + (scratch.path() / "saved.buf").string()});
  zv::Open_Buffer_File(z, buf);
  ASSERT_EQ(z.Store.N_Profiles, 2);
  // COMMENT comes after TITLE and replaces it. Of the two blanks behind the keyword one is the
  // separator, and the other stays in the caption.
  EXPECT_EQ(z.Plot.Prefs.Title_Multi, " caption of the plot");
  EXPECT_EQ(Slot_Name(1), "scan12.xy");
  EXPECT_EQ(zv::Slot_Info(z.Store, 1).file_path, "");
  EXPECT_EQ(zv::Slot_Info(z.Store, 2).file_path, other.path().string());
  EXPECT_TRUE(z.Store.Uniform_Profiles);
  EXPECT_EQ(z.Config.Recent_Files[0], buf);
  // A profile of this kind is left out of the saved list, so only slot 1 is written.
  zv::Slot_Info(z.Store, 2).kind = "RIETV";
  zv::Save_Buffer_File(z);
  EXPECT_EQ(zv_test::Read_Lines(scratch.path() / "saved.buf"), std::vector<std::string>{"/scan12.xy"});
}

TEST_F(Files, BufferFileWithAnUnreadablePatternDropsOnlyItsOwnProfiles) {
  const std::string kept = scratch.File("kept.xy", Xy_Lines(10, 0.1f, 20));
  scratch.File("one.xy", Xy_Lines(10, 0.1f, 20));
  // The first entry loads, the second fails. The profile already taken from the list is then
  // dropped again, while kept.xy, loaded before the buffer file, stays in slot 1.
  const std::string buf = scratch.File("bad.buf", {"one.xy", "missing.xy", "one.xy"});
  Begin({"radio 1010", "button 1", "answer ok", "cancel"});
  zv::Open_Pattern_Files(z, kept);
  zv::Open_Buffer_File(z, buf);
  EXPECT_EQ(z.Store.N_Profiles, 1);
  EXPECT_EQ(Slot_Name(1), "kept.xy");
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|Error Message|ERROR Opening file: missing.xy").size(), 1u);
  zv::Open_Buffer_File(z, " ");  // the selector cancelled: nothing happens
  EXPECT_EQ(z.Store.N_Profiles, 1);
}

TEST(Buffer_List, CaptionsAndEnds) {
  Scratch s("buffer_list");
  // The later caption line wins, whichever keyword it has, and the empty line ends the list before
  // c.dat, which leaves two entries.
  const std::string buf = s.File("x.buf", {"# c", "COMMENT first", "TITLE second", "a.dat", "/abs/b.dat", "", "c.dat"});
  const zv::Buffer_List_Type list = zv::Read_Buffer_List(buf, '/');
  ASSERT_TRUE(list.ok);
  EXPECT_EQ(list.caption, "second");
  ASSERT_EQ(list.entries.size(), 2u);
  // A bare name is joined to the folder of the buffer file; an absolute path is kept as it is.
  EXPECT_EQ(list.entries[0].path, (s.path() / "a.dat").string());
  EXPECT_EQ(list.entries[1].path, "/abs/b.dat");
  EXPECT_EQ(list.entries[1].directory, "/abs");
  EXPECT_FALSE(zv::Read_Buffer_List((s.path() / "none.buf").string(), '/').ok);
}

TEST_F(Files, CalculatedColumnMakesARefinementPatternUpToTwentyProfiles) {
  std::vector<std::string> lines;
  // The fourth column is the calculated intensity. It is tiny but not zero, which is enough to
  // make the file a refinement pattern.
  for (int i = 0; i < 12; ++i) lines.push_back(std::to_string(10 + i) + " 100 10 0.0001");
  const std::string rietv = scratch.File("calc.xy", lines);
  Begin({});
  zv::Open_Pattern_Files(z, rietv);
  ASSERT_EQ(z.Store.N_Profiles, 1);
  EXPECT_EQ(zv::Slot_Info(z.Store, 1).kind, "RIETV");  // points 2..10 sum to 9e-4
  EXPECT_TRUE(zv::Slot_Flag(z.Store.Profile_Has_Calc, 1));
  // Only the count is changed, so the same file now lands in slot 21. Past twenty profiles its
  // calculated column no longer counts, and it is plain data.
  z.Store.N_Profiles = 20;
  zv::Open_Pattern_Files(z, rietv);
  EXPECT_EQ(zv::Slot_Info(z.Store, 21).kind, "DATA");
  EXPECT_FALSE(zv::Slot_Flag(z.Store.Profile_Has_Calc, 21));
}

TEST_F(Files, TimeOfFlightJoiningDSpaceMakesTheScatteringVariablesDiffer) {
  const std::string tth = scratch.File("tth.xy", Xy_Lines(10, 0.1f, 20));
  const std::string tof = scratch.File("tof.xy", Xy_Lines(2000, 10, 20));
  // The two fields answer the conversion dialog of the second file, with 5000 as dtt1 and 0 for
  // the other constant. The last answer closes the error box at the end of the test.
  Begin({"field 1316 5000", "field 1317 0", "button 1", "answer ok"});
  zv::Open_Pattern_Files(z, tth);
  zv::Plot_ReMake(z);
  EXPECT_FALSE(kit::Item_Greyed(40042));
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Command;
  m.Value = 40017;
  // Going from 2theta to d-space needs the wavelength, as d = lambda / (2 sin theta), so it must
  // be set before the command is sent.
  zv::Slot_Pattern(z.Store, 1).conv_const[0] = 1.5406f;  // the file gives no wavelength
  zv::Ihand_WinRoot(z, m);
  EXPECT_EQ(z.Plot.xspace, "d-space");
  zv::Open_Pattern_Files(z, tof);  // dtt1 0 in the file: dialog 134 asks for it
  ASSERT_EQ(z.Store.N_Profiles, 2);
  // The last x of the file is 2000 + 19 * 10 = 2190, and dividing by dtt1 gives d = 0.438.
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z.Store, 2).x.back(), 2190.0f / 5000.0f);
  zv::Plot_ReMake(z);
  // Both profiles are now shown in d-space, but one came from 2theta and the other from TOF, so
  // there is no common original space to return to.
  EXPECT_TRUE(z.Plot.diff_scat_var);
  EXPECT_TRUE(kit::Item_Greyed(40042));
  EXPECT_TRUE(kit::Item_Greyed(40043));
  // The command is sent although its menu item is grey, to show that the handler itself refuses it
  // and leaves the space unchanged.
  m.Value = 40042;
  zv::Ihand_WinRoot(z, m);
  EXPECT_EQ(z.Plot.xspace, "d-space");
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Profiles with diferent scat_var were loaded.\rUnable to "
                       "converter xspace to scar_var of origin. -> ok"));
}

}  // namespace
