// Tests of the numors as profiles (chosen files and run ranges, compressed ones among them),
// the retrieval program's input file, the numor header viewer, the raw data files of the
// second laboratory, and the scripted run from the numors to their smoothed sum.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/instrument/instrument.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/files/numors.hpp"
#include "programs/zorvek/files/raw_data.hpp"
#include "programs/zorvek/profiles/profile_arithmetic.hpp"
#include "programs/zorvek/profiles/smoothing.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/tests/mouse_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Recorded;

const fs::path Numor_Data = fs::path(ZV_EXAMPLES_DIR) / "obtaris" / "data";

std::vector<double> Reference(const std::string& key) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/profile_filters_reference.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string k;
    words >> k;
    if (k != key) continue;
    std::vector<double> v;
    for (double d; words >> d;) v.push_back(d);
    return v;
  }
  return {};
}

class Numors : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::current_path(scratch_.path());
    z_ = std::make_unique<zv::Zorvek_Type>();
  }
  void TearDown() override { kit::Close_Kit(); }
  void Begin(std::vector<std::string> script) {
    zv_test::Start(*z_, std::move(script));
    z_->Files.Numor_Dir = scratch_.path().string() + "/";
    z_->Files.Numor_Dir_Set = true;
  }
  orvl::Diffraction_Pattern_Type& Pat(int32_t k) { return zv::Slot_Pattern(z_->Store, k); }
  zv::Profile_Info_Type& Info(int32_t k) { return zv::Slot_Info(z_->Store, k); }
  zv::Zorvek_Type& z() { return *z_; }
  zv_test::Environment_Guard guard_;
  zv_test::Scratch scratch_{"numors"};
  std::unique_ptr<zv::Zorvek_Type> z_;
};

TEST(Numor_Names, InstrumentFromPath) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"D:\\runs\\data\\belsk\\012345", "belsk"}, {"D:\\archive\\103\\dovex", "dovex"},
      {"D:\\archive\\d1x\\012345", ""},          {"D:\\x\\data-1\\eskor\\001", "eskor"},
      {"D:\\x\\data-12\\eskor", "eskor"},             {"D:\\x\\000\\eskor", ""},
      {"D:\\x\\data", ""},                       {"D:\\\\data\\\\cadro", ""},
      {"D:\\x\\243\\abrelabcdef\\1", "abrelabc"}};
  for (const auto& [path, want] : cases) EXPECT_EQ(zv::Instrument_From_Path(path, '\\'), want) << path;
  EXPECT_EQ(zv::Instrument_From_Path("/home/u/data/belsk/001201", '/'), "belsk");
  // A path deeper than thirty folders still names its instrument.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "/level" + std::to_string(i);
  EXPECT_EQ(zv::Instrument_From_Path(deep + "/data/dovex/001201", '/'), "dovex");
}

TEST(Numor_Names, RetrievalCommandLines) {
  zv::Retrieval_Options_Type o;
  o.instrument = "Belsk";
  o.folder = "D:\\runs\\data\\belsk";
  o.first = 1201;
  o.last = 1203;
  EXPECT_EQ(zv::Retrieval_Command_Line(o), "-ins Belsk -dir \"D:\\runs\\data\\belsk\" -num 1201    1203 -nor 10000.00 -fmt 1");
  struct Case {
    float monitor;
    int32_t summation, format;
    bool code, temp;
    std::string tail;
  };
  const std::vector<Case> cases{{99.0f, 1, 1, false, false, "-num 1201    1203 -fmt 1"},
                                {99.01f, 1, 2, false, false, "-nor 99.01 -fmt 2"},
                                {0.0f, 2, 1, false, false, "-fmt 1 -add N 5"},
                                {0.0f, 3, 1, false, false, "-fmt 1 -add"},
                                {0.0f, 4, 1, true, true, "-fmt 1 -cod \"code\" -lab T -add T 0.500"}};
  for (const Case& c : cases) {
    o.monitor = c.monitor;
    o.summation = c.summation;
    o.format = c.format;
    o.code_file = c.code;
    o.code_text = "code";
    o.temperature_names = c.temp;
    o.block_size = 5;
    const std::string line = zv::Retrieval_Command_Line(o);
    EXPECT_EQ(line.substr(line.size() - c.tail.size()), c.tail) << line;
  }
  o.instrument = "Tuvrin";
  EXPECT_EQ(zv::Retrieval_Command_Line(o).substr(0, 11), "-ins Tuvrin");
}

TEST_F(Numors, RangeOfABelskFolderWithTheRetrievalInput) {
  const std::string folder = Numor_Data.string();
  Begin({"field 1659 " + folder, "field 1661 1001", "field 1662 1003", "check 1667 on", "button 1", "answer ok", "answer ok"});
  zv_test::Command(z(), zv::Cmd_Open_Instrument_Numors);
  ASSERT_EQ(z().Store.N_Profiles, 1) << ::testing::PrintToString(zv_test::Recorded_With("box"));
  // 001002 is only there compressed: the uncompressed range stops at it with the module's message.
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|Error Message|").size(), 1u);
  const std::vector<std::string> input = zv_test::Read_Lines(scratch_.path() / "obtaris.inp");
  ASSERT_EQ(input.size(), 1u);
  EXPECT_EQ(input[0], "-ins Belsk -dir \"" + folder + "\" -num 1001    1003 -nor 10000.00 -fmt 1");
  EXPECT_TRUE(Recorded("box information|Information Message|Input File for Obtaris: obtaris.inp has been created \rThe "
                       "written command line is: \r" + input[0] + " -> ok"));
  z_->Store.N_Profiles = 0;
  kit::Close_Kit();
  // The compressed range of 1005 alone; then a range beyond the six-digit names; then
  // the last below the first.
  Begin({"field 1659 " + folder, "field 1661 1005", "field 1662 1005", "radio 1021", "button 1",
         "field 1661 999999", "field 1662 1000000", "button 1", "answer ok",
         "field 1661 10", "field 1662 9", "button 1", "answer ok"});
  zv_test::Command(z(), zv::Cmd_Open_Instrument_Numors);
  ASSERT_EQ(z().Store.N_Profiles, 1) << ::testing::PrintToString(zv_test::Recorded_With("box"));
  EXPECT_TRUE(z().Store.Uniform_Profiles);
  // The path that was read is the expanded copy's, which is gone with its folder.
  const std::string read = orvl::Trim_Text(Info(1).file_name);
  EXPECT_EQ(fs::path(read).filename(), "001005");
  EXPECT_FALSE(fs::exists(read));
  EXPECT_FALSE(fs::exists(fs::path(read).parent_path()));
  EXPECT_EQ(z().Config.Recent_Files[0].substr(0, read.size()), read);
  zv_test::Command(z(), zv::Cmd_Open_Instrument_Numors);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Run numbers above 999999 have no six-digit numor name: no numor "
                       "is read -> ok"));
  EXPECT_EQ(z().Store.N_Profiles, 1);
  zv_test::Command(z(), zv::Cmd_Open_Instrument_Numors);
  EXPECT_TRUE(Recorded("box information|Information Message|No Numors for allocating are present!!! -> ok"));
  EXPECT_EQ(z().Store.N_Profiles, 0);
}

// The input file for obtaris goes to the name the dialog shows: one there that the window did
// not write is replaced only after a question, and No leaves it.
TEST_F(Numors, TheRetrievalInputIsAskedAboutBeforeItReplacesOneTheWindowDidNotWrite) {
  const fs::path out = scratch_.path() / "out";
  fs::create_directories(out);
  std::ofstream(out / "obtaris.inp") << "the user's\n";
  Begin({"field 1659 /data/belsk", "field 1661 1201", "field 1662 1203", "check 1680 on", "button 1678",
         "folder " + out.string(), "button 1", "answer no", "answer ok"});
  zv_test::Command(z(), zv::Cmd_Open_Instrument_Numors);
  EXPECT_EQ(zv_test::Read_Lines(out / "obtaris.inp"), std::vector<std::string>{"the user's"});
  EXPECT_TRUE(Recorded("box exclamation|zorvek|The input file for Obtaris " + (out / "obtaris.inp").string() +
                       " exists already.\r\nReplace it? -> no"));
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

TEST_F(Numors, SaveOnlyTheRetrievalInputInAFolderOfItsOwn) {
  const fs::path out = scratch_.path() / "out";
  fs::create_directories(out);
  Begin({"field 1659 /data/belsk", "field 1661 1201", "field 1662 1203", "check 1680 on", "radio 1682",
         "field 1671 5", "button 1678", "folder " + out.string(), "button 1", "answer ok"});
  zv::Slot_Info(z().Store, 1).file_name = "kept";
  z().Store.N_Profiles = 1;
  zv_test::Command(z(), zv::Cmd_Open_Instrument_Numors);
  EXPECT_EQ(z().Store.N_Profiles, 1);  // save-only reads no numor
  const std::string line = "-ins Belsk -dir \"/data/belsk\" -num 1201    1203 -nor 10000.00 -fmt 1 -add N 5";
  EXPECT_EQ(zv_test::Read_Lines(out / "obtaris.inp"), std::vector<std::string>{line});
  EXPECT_TRUE(Recorded("box information|Information Message|Input File for Obtaris: obtaris.inp has been created \rThe "
                       "directory to store data files is: \r" + out.string() + "\rThe written command line is: \r" + line +
                       " -> ok"));
}

TEST_F(Numors, ChosenFilesWithTheInstrumentDialogAndTuvrin) {
  const std::string a = (Numor_Data / "001001").string(), b = (Numor_Data / "001002.Z").string(),
                    c = (Numor_Data / "001003").string();
  // The folder ".../data" names no instrument after it: the dialog is asked, Belsk chosen.
  Begin({"file " + a + " " + b + " " + c, "option 1644 2", "button 1"});
  zv_test::Command(z(), zv::Cmd_Open_Numor);
  ASSERT_EQ(z().Store.N_Profiles, 3) << ::testing::PrintToString(zv_test::Recorded_With("box"));
  EXPECT_EQ(orvl::Trim_Text(Info(2).file_name), "001002");
  EXPECT_EQ(orvl::Trim_Text(Info(2).kind), "DATA");
  EXPECT_EQ(orvl::Trim_Text(Info(3).format_name).substr(0, 3), "K3R");
  // The counts of each numor against the script's own parse of the files.
  const std::vector<double> sum = Reference("numor_sum_1001_1003");
  ASSERT_EQ(static_cast<std::size_t>(Pat(1).npts), sum.size());
  for (std::size_t i = 0; i < sum.size(); ++i)
    EXPECT_DOUBLE_EQ(Pat(1).y[i] + Pat(2).y[i] + Pat(3).y[i], sum[i]) << i;
  kit::Close_Kit();
  // Tuvrin has no reader: the first numor fails and nothing is loaded.
  Begin({"file " + a + " " + c, "option 1644 6", "button 1", "answer ok"});
  zv_test::Command(z(), zv::Cmd_Open_Numor);
  EXPECT_EQ(z().Store.N_Profiles, 0);
  EXPECT_TRUE(Recorded("box exclamation|Error Message| Not Implemented for the Powder Instrument name: Tuvrin -> ok"))
      << ::testing::PrintToString(zv_test::Recorded_With("box"));
  kit::Close_Kit();
  // Cancel in the instrument dialog leaves the store as it was.
  Begin({"file " + a + " " + c, "button 2"});
  zv::Slot_Info(z().Store, 1).file_name = "kept";
  z().Store.N_Profiles = 1;
  zv_test::Command(z(), zv::Cmd_Open_Numor);
  EXPECT_EQ(z().Store.N_Profiles, 1);
}

TEST_F(Numors, HeaderViewerShowsTheBlocksAndLeavesNoFile) {
  const fs::path belsk = scratch_.path() / "data" / "belsk";
  fs::create_directories(belsk);
  for (const char* n : {"001001", "001002.Z", "001003"}) fs::copy_file(Numor_Data / n, belsk / n);
  // The headers go through a scratch file of a folder of the command's own: a file of that
  // name in the working folder is the user's, and stays.
  std::ofstream(scratch_.path() / "headerinfo.tmp") << "the user's\n";
  Begin({"file " + (belsk / "001001").string() + " " + (belsk / "001002.Z").string() + " " + (belsk / "001003").string()});
  zv::Slot_Info(z().Store, 1).file_name = "kept";
  z().Store.N_Profiles = 1;
  zv_test::Command(z(), zv::Cmd_View_Numor_Header);
  EXPECT_EQ(z().Store.N_Profiles, 1);
  EXPECT_EQ(zv_test::Read_Lines(scratch_.path() / "headerinfo.tmp"), std::vector<std::string>{"the user's"});
  fs::remove(scratch_.path() / "headerinfo.tmp");
  int32_t viewer = -1;
  for (int32_t w = 1; w < 64; ++w)
    if (kit::Window_Exists(w) && kit::Window_Title(w) == "Internal Viewer Window") viewer = w;
  ASSERT_GE(viewer, 0);
  const std::string text = kit::Window_Text(viewer);
  std::size_t blocks = 0;
  for (std::size_t p = text.find("Header Information about the NUMOR"); p != std::string::npos;
       p = text.find("Header Information about the NUMOR", p + 1))
    ++blocks;
  EXPECT_EQ(blocks, 3u) << text;
  EXPECT_LT(text.find("1001"), text.find("1003"));
  kit::Close_Kit();
  // A numor that cannot be read ends the command: its message, no viewer, no file left.
  std::ofstream(belsk / "000007") << "not a numor\n";
  Begin({"file " + (belsk / "000007").string(), "answer ok"});
  zv_test::Command(z(), zv::Cmd_View_Numor_Header);
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|Error Message|").size(), 1u);
  EXPECT_FALSE(fs::exists(scratch_.path() / "headerinfo.tmp"));
}

// ---- Raw data of the second laboratory --------------------------------------------------

TEST(Raw_Data, OmbrelFileOfFiftyDetectors) {
  zv::Profile_Store_Type store;
  bool failed = false;
  std::string message;
  int32_t count = 3;
  const std::string file = std::string(ORVL_TEST_DATA) + "/scan.ombrel";
  zv::Read_Raw_Data_File(store, true, file, zv::Raw_Detector_Count(file), count, failed, message);
  ASSERT_FALSE(failed) << message;
  ASSERT_EQ(count, 53);
  const orvl::Diffraction_Pattern_Type& d1 = zv::Slot_Pattern(store, 4);
  const orvl::Diffraction_Pattern_Type& d2 = zv::Slot_Pattern(store, 5);
  const orvl::Diffraction_Pattern_Type& d3 = zv::Slot_Pattern(store, 6);
  ASSERT_EQ(d1.npts, 3);
  EXPECT_EQ(orvl::Trim_Text(d1.title), "Detector No.      1 of scan.ombrel");
  EXPECT_EQ(orvl::Trim_Text(zv::Slot_Pattern(store, 53).title), "Detector No.     50 of scan.ombrel");
  EXPECT_FLOAT_EQ(d2.x[0], 9.75f);         // shift 0.25
  EXPECT_FLOAT_EQ(d2.y[1], 202.0f / 2.0f);  // efficiency 2
  EXPECT_FLOAT_EQ(d3.y[2], 303.0f);         // efficiency 0 taken as 1
  EXPECT_FLOAT_EQ(d1.conv_const[0], 1.225f);
  EXPECT_FLOAT_EQ(d1.xmax, 11.0f);
  EXPECT_FLOAT_EQ(d1.ymin, 101.0f);
  EXPECT_EQ(zv::Slot_Info(store, 4).kind, "RAW");
  EXPECT_EQ(zv::Slot_Info(store, 4).file_name, "scan.ombrel");
  EXPECT_EQ(zv::Slot_Info(store, 4).file_path, ORVL_TEST_DATA);
  // Without the correction the counts stay raw.
  count = 0;
  zv::Read_Raw_Data_File(store, false, file, 50, count, failed, message);
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(store, 2).y[1], 202.0f);
  EXPECT_EQ(zv::Raw_Detector_Count("a.zekto"), 70);
  EXPECT_EQ(zv::Raw_Detector_Count("a.ombrelo"), 20);
}

TEST(Raw_Data, RefusalsNameFileAndLineAndWriteNoSlot) {
  zv_test::Scratch scratch("raw_bad");
  const std::vector<std::string> good = zv_test::Read_Lines(std::string(ORVL_TEST_DATA) + "/scan.ombrelo");
  struct Case {
    std::size_t line;  // from 0; the file is cut there when the text is empty
    std::string text, message;
  };
  const std::vector<Case> cases{
      {6, "", "ERROR: Reading line #7: monitor value"},
      {1, "", "ERROR: Reading line #2: wavelength"},
      {1, "x lambda : one", "line 2: the wavelength behind \"lambda :\" cannot be read"},
      {4, "0.1 0.2", "line 5: the 20 detector shifts cannot be read"},
      {13, "10.5 1 2 3", "line 14: the angle and the 20 detector counts cannot be read"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = good;
    if (c.text.empty())
      lines.resize(c.line);
    else
      lines[c.line] = c.text;
    const std::string file = scratch.File("bad.ombrelo", lines);
    zv::Profile_Store_Type store;
    zv::Slot_Pattern(store, 1).title = "kept";
    bool failed = false;
    std::string message;
    int32_t count = 0;
    zv::Read_Raw_Data_File(store, false, file, 20, count, failed, message);
    EXPECT_TRUE(failed);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_EQ(count, 0);
    EXPECT_EQ(zv::Slot_Pattern(store, 1).title, "kept");
  }
  // Efficiencies are read for the correction alone: there, one that is no number is refused
  // rather than every efficiency taken as 1.
  for (const char* word : {"2.0x", "2.9.0", "abc"}) {
    std::vector<std::string> lines = good;
    lines[3].replace(lines[3].find("2.0"), 3, word);
    const std::string file = scratch.File("bad.ombrelo", lines);
    zv::Profile_Store_Type store;
    bool failed = false;
    std::string message;
    int32_t count = 0;
    zv::Read_Raw_Data_File(store, true, file, 20, count, failed, message);
    EXPECT_TRUE(failed) << word;
    EXPECT_EQ(message, "ERROR: " + file + ", line 4: the efficiency " + word + " is not a number");
    EXPECT_EQ(count, 0);
  }
  // A store that has room for some detectors keeps what fits.
  zv::Profile_Store_Type store;
  bool failed = true;
  std::string message;
  int32_t count = zv::Max_Profiles - 5, kept = 0;
  zv::Read_Raw_Data_File(store, false, std::string(ORVL_TEST_DATA) + "/scan.zekto", 70, count, failed, message, &kept);
  EXPECT_FALSE(failed);
  EXPECT_EQ(kept, 5);
  EXPECT_EQ(count, zv::Max_Profiles);
  zv::Read_Raw_Data_File(store, false, std::string(ORVL_TEST_DATA) + "/scan.zekto", 70, count, failed, message);
  EXPECT_TRUE(failed);
  EXPECT_EQ(message, "The maximum number of profiles has been attained!");
}

TEST_F(Numors, RawDataCommandAppendsAfterTheHeldProfiles) {
  const std::string file = std::string(ORVL_TEST_DATA) + "/scan.ombrelo";
  Begin({"file " + file, "radio 1525", "button 1", "file " + file, "button 1"});
  zv_test::Command(z(), zv::Cmd_Open_Raw_Data);
  zv_test::Command(z(), zv::Cmd_Open_Raw_Data);
  ASSERT_EQ(z().Store.N_Profiles, 40);
  EXPECT_TRUE(z().Files.Correct_Efficiency == false);
  EXPECT_FLOAT_EQ(Pat(2).y[0], 102.0f / 2.0f);  // the first file corrected
  EXPECT_FLOAT_EQ(Pat(22).y[0], 102.0f);        // the second not
  EXPECT_EQ(orvl::Trim_Text(Pat(21).title), "Detector No.      1 of scan.ombrelo");
}

// ---- End to end ---------------------------------------------------------------------------

TEST_F(Numors, ThreeNumorsSummedSmoothedAndSaved) {
  // Three numors of the bundled example, one compressed, in an instrument's folder: summed,
  // the numors deleted, the sum smoothed into a profile of its own, and the sum saved.
  const fs::path belsk = scratch_.path() / "data" / "belsk";
  fs::create_directories(belsk);
  for (const char* n : {"001001", "001002.Z", "001003"}) fs::copy_file(Numor_Data / n, belsk / n);
  const std::string files = (belsk / "001001").string() + " " + (belsk / "001002.Z").string() + " " +
                            (belsk / "001003").string();
  Begin({"file " + files,
         "button 1332", "button 1",                                          // summation of all
         "cell 1220 2 1 on", "cell 1220 2 2 on", "cell 1220 2 3 on", "button 1", "answer ok",  // delete the numors
         "check 1330 on", "button 1",                                        // smoothed into a new profile
         "option 1851 1", "button 1",                                        // of the two shown, the sum
         "button 1", "file " + (scratch_.path() / "sum.xys").string()});    // saved
  zv_test::Command(z(), zv::Cmd_Open_Numor);
  ASSERT_EQ(z().Store.N_Profiles, 3) << ::testing::PrintToString(zv_test::Recorded_With("box"));
  zv_test::Command(z(), zv::Cmd_Summation);
  zv_test::Command(z(), zv::Cmd_Delete_Profiles);
  ASSERT_EQ(z().Store.N_Profiles, 1);
  z().Plot.PlotMode = "multi";
  zv_test::Command(z(), zv::Cmd_Smooth_Polynomial);
  ASSERT_EQ(z().Store.N_Profiles, 2) << ::testing::PrintToString(kit::Headless_Record());
  EXPECT_EQ(z().Plot.PlotMode, "multi");
  zv_test::Command(z(), 40209);
  const std::vector<double> sum = Reference("numor_sum_1001_1003");
  const std::vector<std::string> saved = zv_test::Read_Lines(scratch_.path() / "sum.xys");
  ASSERT_EQ(saved.size(), 6 + sum.size());
  for (std::size_t i = 0; i < sum.size(); ++i) {
    double x = 0, y = 0, s = 0;
    std::istringstream(saved[6 + i]) >> x >> y >> s;
    EXPECT_DOUBLE_EQ(y, sum[i]) << i;
    EXPECT_NEAR(s, std::sqrt(sum[i]), 1e-4) << i;  // counting statistics of the summed counts
  }
  std::vector<float> smoothed(sum.begin(), sum.end());
  zv::Smooth_Savitzky_Golay_5(smoothed);
  ASSERT_EQ(Pat(2).y.size(), smoothed.size());
  for (std::size_t i = 0; i < smoothed.size(); ++i) EXPECT_NEAR(Pat(2).y[i], smoothed[i], 1e-3f) << i;
  zv_test::Screenshot(kit::Main_Window, "zorvek_numor_sum_smoothed.png");
}

TEST_F(Numors, ExampleScriptThroughTheProgram) {
  // examples/zorvek/numors.script played by the program itself on a copy of the numors.
  fs::copy(Numor_Data, scratch_.path() / "data");
  const std::string command = "cd '" + scratch_.path().string() + "' && HOME='" + scratch_.path().string() +
                              "' KIT_SCRIPT='" + ZV_EXAMPLES_DIR + "/zorvek/numors.script' '" + ZORVEK_EXE +
                              "' > zorvek.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << zv_test::Read_Lines(scratch_.path() / "zorvek.log").back();
  const std::vector<double> sum = Reference("numor_sum_1001_1003");
  const std::vector<std::string> saved = zv_test::Read_Lines(scratch_.path() / "numor_sum.xys");
  ASSERT_EQ(saved.size(), 6 + sum.size());
  for (std::size_t i = 0; i < sum.size(); ++i) {
    double x = 0, y = 0;
    std::istringstream(saved[6 + i]) >> x >> y;
    EXPECT_DOUBLE_EQ(y, sum[i]) << i;
  }
}

TEST_F(Numors, ExampleScriptsRunOneAfterTheOtherWithOneHome) {
  // As the README gives them, with the suite's settings: the mouse script in a copy of the
  // scan, then the numor script in another folder. The folder the first run leaves in
  // $HOME/.kst/zorvek.dir is where the file selectors open; the script's names are read
  // in the folder the second run is started in.
  const fs::path scan = scratch_.path() / "zorvek" / "scan", numors = scratch_.path() / "numors";
  const fs::path home = scratch_.path() / "home", suite = scratch_.path() / "suite";
  for (const fs::path& f : {scan, home, suite}) fs::create_directories(f);
  fs::copy_file(fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "scan" / "scan_01.xys", scan / "scan_01.xys");
  fs::copy_file(fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "mouse.script", scan.parent_path() / "mouse.script");
  fs::create_directories(numors);
  fs::copy(Numor_Data, numors / "data");
  const std::string settings = "HOME='" + home.string() + "' KESTRANE='" + suite.string() + "' ";
  const std::string first = "cd '" + scan.string() + "' && " + settings + "KIT_SCRIPT=../mouse.script '" + ZORVEK_EXE +
                            "' scan_01.xys > zorvek.log 2>&1";
  ASSERT_EQ(std::system(first.c_str()), 0) << zv_test::Read_Lines(scan / "zorvek.log").back();
  EXPECT_EQ(zv_test::Read_Lines(home / ".kst" / "zorvek.dir"), std::vector<std::string>{scan.string()});
  const std::string second = "cd '" + numors.string() + "' && " + settings + "KIT_SCRIPT='" + ZV_EXAMPLES_DIR +
                             "/zorvek/numors.script' '" + ZORVEK_EXE + "' > zorvek.log 2>&1";
  ASSERT_EQ(std::system(second.c_str()), 0) << zv_test::Read_Lines(numors / "zorvek.log").back();
  EXPECT_TRUE(fs::exists(numors / "numor_sum.xys"));
  EXPECT_FALSE(fs::exists(scan / "numor_sum.xys"));
}

}  // namespace
