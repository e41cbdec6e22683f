// Tests of profile arithmetic and smoothing: the sum, mean and difference with their
// uncertainties, shifts and multipliers with the efficiency file they save, the efficiency
// correction, and both filters against the pinned values of scipy and numpy
// (tools/zorvek/profile_filters_reference.py).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "kit/dialogs.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/files/peak_export.hpp"
#include "programs/zorvek/profiles/profile_arithmetic.hpp"
#include "programs/zorvek/profiles/smoothing.hpp"
#include "programs/zorvek/tests/mouse_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Recorded;

/// The pinned reference values, by key.
const std::map<std::string, std::vector<double>>& Reference() {
  // The lambda fills the map once, on the first call. Later calls return the same static object,
  // so references into it stay good for the whole run.
  static const std::map<std::string, std::vector<double>> table = [] {
    std::map<std::string, std::vector<double>> t;
    // If the file cannot be opened, the read loop ends at once and the map stays empty. The first
    // lookup in Floats then throws std::out_of_range, which fails the test that asked.
    std::ifstream in(std::string(ORVL_TEST_DATA) + "/profile_filters_reference.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string key;
      words >> key;
      // Values are appended to their key, so a long array may be spread over several lines that
      // start with the same key. Reading a line stops at the first word that is not a number.
      for (double v; words >> v;) t[key].push_back(v);
    }
    return t;
  }();
  return table;
}

// at() throws on an unknown key, so a misspelt one cannot pass as an empty curve. The doubles are
// narrowed to float, the type the profiles hold.
std::vector<float> Floats(const std::string& key) {
  const auto& v = Reference().at(key);
  return std::vector<float>(v.begin(), v.end());
}

// Fixture with a fresh program state for each test. Load must run before a test touches a slot,
// and the accessors take slot numbers that count from 1.
class Arithmetic : public ::testing::Test {
 protected:
  void SetUp() override { z_ = std::make_unique<zv::Zorvek_Type>(); }
  // The framework calls TearDown even when a failed ASSERT has left the test body early, so the
  // kit is closed before the next test starts it again.
  void TearDown() override { kit::Close_Kit(); }
  /// Profiles on the abscissae 10, 11, ... with the given intensities and variances.
  void Load(std::vector<std::string> script, const std::vector<std::pair<std::vector<float>, std::vector<float>>>& p) {
    // The script is handed over before the profiles exist. The commands issued later use it up
    // line by line, so its order has to follow the order in which the dialogs and boxes appear.
    zv_test::Start(*z_, std::move(script));
    for (std::size_t k = 0; k < p.size(); ++k) {
      const std::vector<float>& y = p[k].first;
      // The callback turns an abscissa back into an index. The added half makes the cast round to
      // nearest: 12 gives 2.5 and so index 2, and 11.9999 still gives 2 where plain truncation
      // would give 1.
      zv_test::Make_Profile(*z_, static_cast<int32_t>(k + 1), 10.0f, 1.0f, static_cast<int32_t>(y.size()),
                            [&y](float x) { return y[static_cast<std::size_t>(x - 10.0f + 0.5f)]; });
      // These values count as variances unless a test clears sigma_is_variance, as the sum test
      // does further down.
      Pat(static_cast<int32_t>(k + 1)).sigma = p[k].second;
      Pat(static_cast<int32_t>(k + 1)).has_sigma = true;
    }
  }
  orvl::Diffraction_Pattern_Type& Pat(int32_t k) { return zv::Slot_Pattern(z_->Store, k); }
  zv::Profile_Info_Type& Info(int32_t k) { return zv::Slot_Info(z_->Store, k); }
  zv::Zorvek_Type& z() { return *z_; }
  std::unique_ptr<zv::Zorvek_Type> z_;
};

// A failed ASSERT returns from this helper alone, and the calling test goes on. The size check has
// to come first because the loop indexes both vectors by the length of the first.
void Expect_Near(const std::vector<float>& got, const std::vector<float>& want, float tol, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " point " << i + 1;
}

TEST_F(Arithmetic, SumAverageDifferenceAgainstTheReference) {
  // Builds the pair Load expects, intensities then variances, from numbered keys: hand(2) reads
  // hand_y2 and hand_v2.
  const auto hand = [](int i) { return std::pair{Floats("hand_y" + std::to_string(i)), Floats("hand_v" + std::to_string(i))}; };
  // Sum and average through their dialog: all three ticked.
  Load({"button 1332", "button 1", "cell 1331 4 1 on", "cell 1331 4 2 on", "cell 1331 4 3 on", "button 1"},
       {hand(1), hand(2), hand(3)});
  // The result goes into the next free slot, 4, and the three sources stay in slots 1 to 3.
  zv_test::Command(z(), zv::Cmd_Summation);
  ASSERT_EQ(z().Store.N_Profiles, 4);
  Expect_Near(Pat(4).y, Floats("sum_y"), 1e-5f, "sum");
  Expect_Near(Pat(4).sigma, Floats("sum_v"), 1e-5f, "sum variance");
  EXPECT_EQ(orvl::Trim_Text(Info(4).kind), "SUMM");
  EXPECT_EQ(orvl::Trim_Text(Info(4).file_name), "<summation>");
  EXPECT_EQ(orvl::Trim_Text(Pat(4).title), "Summation of profiles");
  // The extremes have to be those of the new intensities; values carried over from one of the
  // sources would fail here.
  EXPECT_FLOAT_EQ(Pat(4).ymin, 11.5f);
  EXPECT_FLOAT_EQ(Pat(4).ymax, 46.0f);
  EXPECT_EQ(Pat(4).x, Pat(1).x);
  // Slot 4 now holds the sum. The script ticks rows 1 to 3 one at a time, which keeps the sum out
  // of the average.
  zv_test::Command(z(), zv::Cmd_Average);
  ASSERT_EQ(z().Store.N_Profiles, 5);
  Expect_Near(Pat(5).y, Floats("average_y"), 1e-5f, "average");
  Expect_Near(Pat(5).sigma, Floats("average_v"), 1e-5f, "average variance");
  EXPECT_EQ(orvl::Trim_Text(Info(5).file_name), "<Average>");
  // Starting from true makes the ASSERT fail if the call forgets to clear the flag.
  bool err = true;
  std::string message;
  // The order of the slots matters: the first is the one subtracted from, so this is profile 2
  // minus profile 1, as the title checked below spells out.
  zv::Subtract_Profiles(z(), 2, 1, err, message);
  ASSERT_FALSE(err) << message;
  Expect_Near(Pat(6).y, Floats("difference_y"), 1e-5f, "difference");
  Expect_Near(Pat(6).sigma, Floats("difference_v"), 1e-5f, "difference variance");
  EXPECT_EQ(orvl::Trim_Text(Pat(6).title), "Difference of profiles: profile_2.xys - profile_1.xys");
  // Standard deviations combine as variances and stay standard deviations.
  Pat(1).sigma = {1, 2, 3, 4};
  // With the flag cleared the values have to be squared, added and rooted again. Point 1 has 1 and
  // 3, so 1 + 9 = 10 and the result is sqrt(10); point 2 has 2 and 4, so 4 + 16 = 20.
  Pat(1).sigma_is_variance = false;
  Pat(2).sigma = {3, 4, 1, 2};
  Pat(2).sigma_is_variance = false;
  // The second argument 0 asks for the sum; a mean of two would halve the deviations expected
  // below.
  zv::Combine_Profiles(z(), 0, {1, 2}, err, message);
  ASSERT_FALSE(err);
  Expect_Near(Pat(7).sigma, {std::sqrt(10.0f), std::sqrt(20.0f), std::sqrt(10.0f), std::sqrt(20.0f)}, 1e-5f, "sd");
  EXPECT_FALSE(Pat(7).sigma_is_variance);
}

/// The intensities (second column) of an XYDATA file written by Save as.
std::vector<float> Saved_Intensities(const fs::path& file) {
  std::vector<float> y;
  const std::vector<std::string> lines = zv_test::Read_Lines(file);
  // Data start at the seventh line, the first six being the header. A file with no more than six
  // lines gives an empty vector.
  for (std::size_t i = 6; i < lines.size(); ++i) {
    // The zeros matter for a line without two numbers: it still adds an entry of 0, so the damage
    // shows as a wrong value and the points after it keep their places.
    float x = 0, v = 0;
    std::istringstream(lines[i]) >> x >> v;
    y.push_back(v);
  }
  return y;
}

// With several profiles shown, Save as asks which one: the newest (here the sum the legend
// shows) is offered first, another may be picked, and Cancel writes nothing. A single
// profile shown is written without the question.
TEST_F(Arithmetic, SaveAsWritesTheProfileChosenOfThoseShownTheNewestFirst) {
  zv_test::Scratch scratch("save_which");
  const std::string sum = scratch.File("sum.xys", {}), first = scratch.File("first.xys", {}),
                    none = (scratch.path() / "none.xys").string();
  // Both files are removed before any saving, so whatever is read back below was written by Save
  // as.
  fs::remove(sum);
  fs::remove(first);
  // When the question is asked, a save takes two button lines and a file line. When one profile is
  // shown it takes a single button line, because the first dialog does not open.
  Load({"button 1332", "button 1",                                  // the sum of the three
        "button 1", "button 1", "file " + sum,                       // the offered profile: the sum
        "option 1851 1", "button 1", "button 1", "file " + first,    // the first profile picked
        "button 2",                                                  // cancelled: nothing
        "button 1", "file " + none},                                 // one shown: no question
       {{{1, 2, 3}, {}}, {{10, 20, 30}, {}}, {{100, 200, 300}, {}}});
  zv_test::Command(z(), zv::Cmd_Summation);
  ASSERT_EQ(z().Store.N_Profiles, 4);
  EXPECT_EQ(orvl::Trim_Text(Info(4).file_name), "<summation>");
  zv::Save_XYS_File(z());
  EXPECT_FALSE(kit::Dialog_Loaded(zv::Dialog_Save_Profile));
  // Point by point the sum is 1 + 10 + 100 = 111 and so on, so a wrongly chosen profile cannot be
  // mistaken for it.
  EXPECT_EQ(Saved_Intensities(sum), (std::vector<float>{111, 222, 333}));
  zv::Save_XYS_File(z());
  EXPECT_EQ(Saved_Intensities(first), (std::vector<float>{1, 2, 3}));
  zv::Save_XYS_File(z());
  // Cancel ends the command before a file is asked for. The last button and file lines of the
  // script are therefore still waiting for the final save.
  EXPECT_FALSE(fs::exists(none));
  // Hiding the three sources leaves the sum as the one profile shown, which is the condition for
  // saving without the question.
  for (int32_t k = 1; k <= 3; ++k) zv::Slot_Flag(z().Store.Profile_Shown, k) = false;
  zv::Save_XYS_File(z());
  EXPECT_EQ(Saved_Intensities(none), (std::vector<float>{111, 222, 333}));
  // Nothing may be left over: a question that was skipped would leave its answer unused in the
  // script.
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

TEST_F(Arithmetic, RefusalsOfTheCombiningCommands) {
  // Profile 3 is one point shorter than the others, which the cases below rely on.
  Load({}, {{{1, 2, 3}, {1, 1, 1}}, {{10, 20, 30}, {1, 1, 1}}, {{1, 2}, {1, 1}}});
  struct Case {
    std::vector<int32_t> chosen;
    std::string message;
  };
  const std::vector<Case> cases{{{}, "ERROR: No profile selected to make sum/average"},
                                {{2}, "ERROR: Only one profile selected to make sum/average"},
                                {{1, 3}, "ERROR: The X step size of selected profiles are not equal"}};
  for (const Case& c : cases) {
    // The flag starts as false here, the opposite of the expected outcome, so the refusal has to
    // set it.
    bool err = false;
    std::string message;
    zv::Combine_Profiles(z(), 0, c.chosen, err, message);
    EXPECT_TRUE(err);
    EXPECT_EQ(message, c.message);
  }
  // One float step at 12 is about 0.000001. Even that is refused, so abscissae are compared
  // exactly and without a tolerance.
  Pat(2).x[2] = std::nextafter(Pat(2).x[2], 100.0f);
  bool err = false;
  std::string message;
  zv::Combine_Profiles(z(), 1, {1, 2}, err, message);
  EXPECT_EQ(message, "ERROR: The points of selected profiles are at different positions ");
  zv::Subtract_Profiles(z(), 1, 2, err, message);
  EXPECT_EQ(message, "X arrays of each profiles are diferents");
  zv::Subtract_Profiles(z(), 1, 3, err, message);
  EXPECT_EQ(message, "Size of selected profiles must be the same");
  // Profiles 1 and 3 still differ in size, yet the message changes with the kind. The kind is
  // therefore tested before the size, and swapping the two checks would fail here.
  Info(3).kind = "MONO";
  zv::Subtract_Profiles(z(), 1, 3, err, message);
  EXPECT_EQ(message, "Difference operation in PRF file is not permitted");
  // None of the refused calls may have added a slot.
  EXPECT_EQ(z().Store.N_Profiles, 3);
  // A full store refuses the new profile and keeps every slot.
  z().Store.N_Profiles = zv::Max_Profiles;
  // Equal abscissae again, so the full store is the one reason left for a refusal.
  Pat(2).x = Pat(1).x;
  zv::Combine_Profiles(z(), 0, {1, 2}, err, message);
  EXPECT_TRUE(err);
  EXPECT_EQ(message, "The maximum number of profiles has been attained!");
  zv::Subtract_Profiles(z(), 1, 2, err, message);
  EXPECT_EQ(message, "The maximum number of profiles has been attained!");
  EXPECT_EQ(z().Store.N_Profiles, zv::Max_Profiles);
}

TEST_F(Arithmetic, DifferenceDialogAndCancel) {
  // The first dialog takes profile 2 as the one to subtract from, and "button 2" cancels the
  // second dialog.
  Load({"option 1226 2", "button 1", "button 2"}, {{{1, 2}, {1, 1}}, {{5, 7}, {1, 1}}});
  zv_test::Command(z(), zv::Cmd_Difference);
  ASSERT_EQ(z().Store.N_Profiles, 3);
  // 5 - 1 = 4 and 7 - 2 = 5.
  EXPECT_EQ(Pat(3).y, (std::vector<float>{4, 5}));
  zv_test::Command(z(), zv::Cmd_Difference);
  EXPECT_EQ(z().Store.N_Profiles, 3);
  // Cancelling is silent: it adds no profile and shows no box.
  EXPECT_TRUE(zv_test::Recorded_With("box").empty());
}

TEST_F(Arithmetic, MultiplyShiftNormalizeAndTheSavedTotals) {
  zv_test::Environment_Guard guard;
  zv_test::Scratch scratch("multiply");
  // The efficiency file has a fixed name and goes to the current folder, so the test has to move
  // into its scratch folder before the command runs.
  fs::current_path(scratch.path());
  // Row 1 is ticked with shift 0.5 and multiplier 2. Button 1532 applies, 1534 saves between the
  // two applications, 1665 normalises to the 100 in field 1666 and 1533 closes. No application
  // follows the normalising, so it leaves the intensities checked below alone.
  Load({"cell 1527 2 1 on", "cell 1527 3 1 0.5", "cell 1527 4 1 2", "button 1532", "button 1534", "button 1532",
        "field 1666 100", "button 1665", "answer ok", "button 1533"},
       {{{1, 4}, {1, 4}}, {{0, 0}, {1, 1}}});
  zv_test::Command(z(), zv::Cmd_Multiply);
  // Applied twice: x + 1, y times 4, variances times 16.
  EXPECT_FLOAT_EQ(Pat(1).x[0], 11.0f);
  EXPECT_EQ(Pat(1).y, (std::vector<float>{4, 16}));
  // Variances go with the square of the multiplier: the first application takes 1 to 4, the second
  // takes 4 to 16.
  EXPECT_EQ(Pat(1).sigma, (std::vector<float>{16, 64}));
  EXPECT_FLOAT_EQ(Pat(1).ymax, 16.0f);
  // The totals build up over the applications, shifts by adding (0.5 + 0.5 = 1) and multipliers by
  // multiplying (2 * 2 = 4). Entry 0 belongs to profile 1.
  EXPECT_FLOAT_EQ(z().Arith.Shift_Totals[0], 1.0f);
  EXPECT_FLOAT_EQ(z().Arith.Multiplier_Totals[0], 4.0f);
  // Saved after the first "Apply": shift 0.5, efficiency 1/2.
  const std::vector<std::string> eff = zv_test::Read_Lines(scratch.path() / zv::Efficiency_File_Name);
  ASSERT_EQ(eff.size(), 2u);
  // A record is a number in 5 columns and two values in 14 columns with 5 decimals. Here the
  // number is that of the profile, and the efficiency is the reciprocal of the multiplier.
  EXPECT_EQ(eff[0], "    1       0.50000       0.50000");
  // A profile that was never ticked still gets its record, with the neutral values 0 and 1.
  EXPECT_EQ(eff[1], "    2       0.00000       1.00000");
  // Normalising the zero maximum of profile 2 is refused for that row alone.
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The maximum of these profiles is zero: they cannot be normalised "
                       "and keep their multipliers\rprofile_2.xys -> ok"));
}

// "Save Shifts/Mult" writes the fixed name zorvek-2006.eff: one there that the window did not
// write is replaced only after a question, No leaves it; once written, it is replaced again
// without a question.
TEST_F(Arithmetic, TheEfficiencyFileIsAskedAboutBeforeItReplacesOneTheWindowDidNotWrite) {
  zv_test::Environment_Guard guard;
  zv_test::Scratch scratch("multiply_asks");
  fs::current_path(scratch.path());
  // The temporary stream is destroyed at the end of the statement, so the line is on disk before
  // the command looks for the file.
  std::ofstream(zv::Efficiency_File_Name) << "the user's\n";
  // The first save is answered with No, and "answer ok" closes the box that follows it. The second
  // save is answered with Yes, and the third has no answer prepared because none may be needed.
  Load({"button 1534", "answer no", "answer ok", "button 1534", "answer yes", "button 1534", "button 1533"},
       {{{1, 4}, {1, 4}}, {{0, 0}, {1, 1}}});
  zv_test::Command(z(), zv::Cmd_Multiply);
  // Two lines, one for each profile, have taken the place of the single line written above.
  EXPECT_EQ(zv_test::Read_Lines(zv::Efficiency_File_Name).size(), 2u);
  // Three saves may record two questions; a third one would make the lists differ.
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|zorvek|The efficiency file zorvek-2006.eff exists already."),
            (std::vector<std::string>{"box exclamation|zorvek|The efficiency file zorvek-2006.eff exists already.\r\n"
                                      "Replace it? -> no",
                                      "box exclamation|zorvek|The efficiency file zorvek-2006.eff exists already.\r\n"
                                      "Replace it? -> yes"}));
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

TEST_F(Arithmetic, EfficiencyCorrectionFromAFile) {
  zv_test::Scratch scratch("efficiency");
  // Point 2 gets a shift and an efficiency, point 3 an efficiency close to zero, and point 1 has
  // no record. The lone word on the last line does not keep the two records before it from being
  // applied.
  const std::string file = scratch.File("a.eff", {"    2       0.10000       0.50000", "3 0 0.00005", "x"});
  Load({"file " + file}, {{{1, 2, 3}, {1, 4, 9}}, {{10, 20, 30}, {1, 1, 1}}});
  zv_test::Command(z(), zv::Cmd_Efficiency);
  // The shift is added to the abscissa: 11 + 0.1.
  EXPECT_NEAR(Pat(1).x[1], 11.1f, 1e-5f);
  EXPECT_FLOAT_EQ(Pat(1).x[2], 12.0f);
  // Intensities are divided by the efficiency, so point 2 becomes 2 / 0.5 = 4. Point 3 keeps its
  // 3, because an efficiency as small as 0.00005 is not divided by.
  EXPECT_EQ(Pat(1).y, (std::vector<float>{1, 4, 3}));
  // The same records are applied to every profile: 20 / 0.5 = 40.
  EXPECT_EQ(Pat(2).y, (std::vector<float>{10, 40, 30}));
  // The variance is divided by the square of the efficiency: 4 / 0.25 = 16.
  EXPECT_EQ(Pat(1).sigma, (std::vector<float>{1, 16, 9}));
  // A record of a point no profile has is refused by file and line; nothing changes.
  const std::string bad = scratch.File("b.eff", {"1 0 2", "4 0 2"});
  bool err = false;
  std::string message;
  zv::Correct_By_Efficiency_File(z(), bad, err, message);
  EXPECT_TRUE(err);
  EXPECT_EQ(message, "ERROR: " + bad + ", line 2: point 4 is outside the points 1..3 of the profiles");
  // The first record of the file is valid and would have halved this value to 0.5. It still reads
  // 1, so the whole file is checked before anything is applied.
  EXPECT_FLOAT_EQ(Pat(1).y[0], 1.0f);
  // So is a record with a word that is no number, instead of ending the records there.
  const std::pair<const char*, const char*> damaged[] = {{"3 0 0.5x", "0.5x"}, {"3 0.9.0 0.5", "0.9.0"},
                                                         {"abc 0 0.5", "abc"}};
  for (const auto& [record, word] : damaged) {
    // A good record comes first again, so a correction applied halfway would show in the first
    // intensity.
    const std::string cut = scratch.File("c.eff", {"1 0 2", record});
    zv::Correct_By_Efficiency_File(z(), cut, err, message);
    EXPECT_TRUE(err) << record;
    // The whole word has to be a number: 0.5x is refused although it starts with one, and the
    // message quotes the word as it stands in the file.
    EXPECT_EQ(message, "ERROR: The efficiency " + std::string(word) + " is not a number at line 2 of " + cut);
    EXPECT_FLOAT_EQ(Pat(1).y[0], 1.0f);
  }
  zv::Correct_By_Efficiency_File(z(), scratch.path().string() + "/none.eff", err, message);
  EXPECT_EQ(message, "ERROR opening the file " + scratch.path().string() + "/none.eff");
}

TEST(Efficiency_File, WriteFailureIsReportedByName) {
  std::string message;
  // A missing folder makes the opening fail, and the system's own reason ends the message.
  EXPECT_FALSE(zv::Write_Efficiency_File("/nonexistent_folder/zorvek-2006.eff", {{1, 0.0f, 1.0f}}, message));
  EXPECT_EQ(message,
            "ERROR: the efficiency file /nonexistent_folder/zorvek-2006.eff cannot be created: No such file or directory");
  // This Linux device can be opened but refuses every write for lack of space, which tests the
  // second kind of failure. Where it does not exist the check is skipped.
  if (fs::exists("/dev/full")) {
    // At 33 characters and a line end, the records come to about 3.4 MB, so writing reaches the
    // device long before the file is closed.
    std::vector<zv::Efficiency_Record_Type> many(100000, {1, 0.0f, 1.0f});
    EXPECT_FALSE(zv::Write_Efficiency_File("/dev/full", many, message));
    EXPECT_EQ(message, "ERROR: the efficiency file /dev/full could not be written whole: No space left on device");
  }
}

// ---- Smoothing ----------------------------------------------------------------------------

TEST(Smoothing_Filters, FivePointFilterAgainstSavitzkyGolay) {
  // The number is the length of the curve and also part of the keys, as in input_40 and
  // savgol5_40.
  for (const char* n : {"40", "100"}) {
    std::vector<float> y = Floats(std::string("input_") + n);
    zv::Smooth_Savitzky_Golay_5(y);
    Expect_Near(y, Floats(std::string("savgol5_") + n), 2e-4f, std::string("savgol ") + n);
  }
  // The impulse response, and short sequences left alone.
  std::vector<float> spike(14, 0.0f);
  // The filter weights are -3, 12, 17, 12, -3 over 35, so a spike of 35 returns the weights
  // themselves as whole numbers and can be compared exactly.
  spike[9] = 35.0f;
  zv::Smooth_Savitzky_Golay_5(spike);
  EXPECT_EQ(spike, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, -3, 12, 17, 12, -3, 0, 0}));
  // Four points cannot fill the window of five, so the curve comes back as it was.
  std::vector<float> four{1, 5, 2, 8};
  zv::Smooth_Savitzky_Golay_5(four);
  EXPECT_EQ(four, (std::vector<float>{1, 5, 2, 8}));
}

TEST(Smoothing_Filters, FourierFilterAgainstNumpy) {
  for (const char* n : {"40", "100"})
    for (const char* p : {"5", "12"}) {
      std::vector<float> y = Floats(std::string("input_") + n);
      ASSERT_TRUE(zv::Fourier_Smooth_Curve(y, static_cast<int32_t>(y.size()), std::stof(p)));
      Expect_Near(y, Floats(std::string("fourier_") + n + "_p" + p), 2e-3f, std::string("fourier ") + n + " " + p);
      // The filter leaves both end points exactly equal to their neighbours, hence the comparison
      // without a tolerance.
      EXPECT_EQ(y[0], y[1]);
      EXPECT_EQ(y[y.size() - 1], y[y.size() - 2]);
    }
  // A single point counts as success and is left unchanged, although it has no neighbour.
  std::vector<float> one{7.0f};
  EXPECT_TRUE(zv::Fourier_Smooth_Curve(one, 1, 5.0f));
  EXPECT_EQ(one, std::vector<float>{7.0f});
}

TEST(Smoothing_Filters, RealTransformPackingAndInverse) {
  // Eight values: W(k) = sum w(j) exp(+2 pi i jk/8), packed; the inverse gives 4 w.
  std::vector<float> w{1, 2, 0, -1, 3, 0, 0, 1};
  std::vector<float> d = w;
  // The transform overwrites its input, so the original stays in w for the sums below.
  ASSERT_TRUE(zv::Real_FFT(d, 8, 1));
  std::complex<double> w1 = 0.0;
  double w0 = 0.0, w4 = 0.0;
  for (int j = 0; j < 8; ++j) {
    w0 += w[j];
    // For k = 4 the factor exp(pi i j) is just +1 or -1. With these values w0 is 6 and w4 is 2.
    w4 += w[j] * (j % 2 == 0 ? 1.0 : -1.0);
    w1 += static_cast<double>(w[j]) * std::exp(std::complex<double>(0.0, 2.0 * M_PI * j / 8.0));
  }
  EXPECT_NEAR(d[0], w0, 1e-5);
  // The terms for k = 0 and k = 4 are both real and share the first two places. From there on,
  // real and imaginary parts follow in pairs, starting with k = 1.
  EXPECT_NEAR(d[1], w4, 1e-5);
  EXPECT_NEAR(d[2], w1.real(), 1e-5);
  EXPECT_NEAR(d[3], w1.imag(), 1e-5);
  ASSERT_TRUE(zv::Real_FFT(d, 8, -1));
  // The inverse is not normalised: it returns the values times half the length, 8 / 2 = 4, so a
  // caller has to divide by that.
  for (int j = 0; j < 8; ++j) EXPECT_NEAR(d[j], 4.0f * w[j], 1e-4f);
}

TEST_F(Arithmetic, SmoothingCommandsOnTheStore) {
  const std::vector<float> y = Floats("input_40");
  // Polynomial into a new profile, then Fourier in place over all profiles, then a
  // window out of range.
  Load({"check 1330 on", "button 1", "radio 1021", "field 1282 5", "button 1", "answer ok", "field 1282 251", "button 1",
        "answer ok"},
       {{y, std::vector<float>(40, 1.0f)}, {y, std::vector<float>(40, 1.0f)}});
  // Smoothing is meant for measured data. Marking profile 2 as PRF makes the Fourier command pass
  // over it with a box.
  Info(2).kind = "PRF";
  z().Plot.PlotMode = "multi";
  zv_test::Command(z(), zv::Cmd_Smooth_Polynomial);
  ASSERT_EQ(z().Store.N_Profiles, 3);
  EXPECT_EQ(orvl::Trim_Text(Info(3).kind), "SMOO");
  EXPECT_EQ(orvl::Trim_Text(Info(3).file_name), "<smoothing>");
  Expect_Near(Pat(3).y, Floats("savgol5_40"), 2e-4f, "new smoothed profile");
  // With the result in a slot of its own, the source has to stay bit for bit as it was.
  EXPECT_EQ(Pat(1).y, y);
  zv_test::Command(z(), zv::Cmd_Smooth_Fourier);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Profile profile_2.xys\ris not of DATA type. It will be ignored -> ok"));
  // Smoothing in place changes profile 1, while profile 2, which was passed over, keeps its
  // values.
  Expect_Near(Pat(1).y, Floats("fourier_40_p5"), 2e-3f, "profile 1 in place");
  EXPECT_EQ(Pat(2).y, y);
  // A window of 251 is refused with a box, and the plot mode has to survive that.
  zv_test::Command(z(), zv::Cmd_Smooth_Fourier);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Incorrect value of parameter -> ok"));
  EXPECT_EQ(z().Plot.PlotMode, "multi");
}

TEST_F(Arithmetic, FourierEfficiencyFile) {
  zv_test::Environment_Guard guard;
  zv_test::Scratch scratch("fourier_eff");
  fs::current_path(scratch.path());
  std::vector<float> y = Floats("input_40");
  y[5] = -50.0f;  // smoothed to a value at or below zero: efficiency 1
  // Check 1330 puts the result into a new profile, which keeps the measured values in slot 1, and
  // check 1647 asks for the efficiency file as well.
  Load({"check 1330 on", "check 1647 on", "field 1282 12", "button 1"}, {{y, std::vector<float>(40, 1.0f)}});
  z().Plot.PlotMode = "multi";
  zv_test::Command(z(), zv::Cmd_Smooth_Fourier);
  ASSERT_EQ(z().Store.N_Profiles, 2);
  const std::vector<std::string> eff = zv_test::Read_Lines(scratch.path() / zv::Efficiency_File_Name);
  // Here the records are numbered by point, 40 of them, and not by profile as in the file of
  // shifts and multipliers.
  ASSERT_EQ(eff.size(), 40u);
  for (std::size_t i = 0; i < eff.size(); ++i) {
    int k = 0;
    float a = 0, e = 0;
    std::istringstream(eff[i]) >> k >> a >> e;
    EXPECT_EQ(k, static_cast<int>(i + 1));
    // Columns 6 to 19 hold the shift, which is zero throughout because smoothing moves no
    // abscissa.
    EXPECT_EQ(eff[i].substr(5, 14), "       0.00000");
    const float s = Pat(2).y[i];
    // The efficiency is the measured value over the smoothed one. Where the smoothed value is not
    // above zero, 1 is written and the division is avoided.
    EXPECT_NEAR(e, s > 0.0f ? y[i] / s : 1.0f, 1e-4f) << i;
  }
}

TEST_F(Arithmetic, ZonePeakSearch) {
  std::vector<float> y(60, 10.0f);
  // A bell of height 400 on a background of 10, centred on index 30. That is abscissa 10 + 30 = 40
  // with the maximum 410, the two numbers expected below.
  for (int i = 0; i < 60; ++i) y[static_cast<std::size_t>(i)] += 400.0f * std::exp(-std::pow((i - 30) / 2.0f, 2.0f));
  Load({}, {{y, std::vector<float>(60, 1.0f)}});
  bool err = true;
  std::string message;
  zv::Find_Peaks_In_Zone(z(), 1, 12.0f, 60.0f, err, message);
  ASSERT_FALSE(err) << message;
  ASSERT_EQ(z().Tables.N_Peaks, 1);
  // Position and height of a peak stand next to each other in one flat array.
  EXPECT_FLOAT_EQ(z().Tables.Peaks[0], 40.0f);
  EXPECT_FLOAT_EQ(z().Tables.Peaks[1], 410.0f);
  // The abscissae end at 69, so this zone lies wholly outside the profile.
  zv::Find_Peaks_In_Zone(z(), 1, 100.0f, 200.0f, err, message);
  EXPECT_EQ(message, "Zone of peak detection out of range");
  // From 20 to 25 there are six points, fewer than the ten the search asks for.
  zv::Find_Peaks_In_Zone(z(), 1, 20.0f, 25.0f, err, message);
  EXPECT_EQ(message, "Number of points < 10");
}

}  // namespace
