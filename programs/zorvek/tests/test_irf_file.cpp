// Tests of the fit dialogs' reader of resolution files: the keys, the lines of numbers,
// the kind from the title, and the refusals.
#include <gtest/gtest.h>

#include "programs/zorvek/profiles/irf_file.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

// Each test writes its own small resolution file into a scratch folder and reads it back through
// Read, which keeps the reader's message for the checks that follow.
class Irf_File : public ::testing::Test {
 protected:
  // Returns the data on a refusal too, so tests can check what a refused file leaves behind. The
  // status starts at -1, a value no test expects, so the reader has to set it.
  zv::IRF_Data_Type Read(const std::vector<std::string>& lines, int32_t expected_status = 0) {
    const std::string file = scratch_.File("r.irf", lines);
    zv::IRF_Data_Type irf;
    int32_t status = -1;
    message_.clear();
    zv::Read_IRF_File(irf, file, status, message_);
    EXPECT_EQ(status, expected_status) << message_;
    return irf;
  }
  zv_test::Scratch scratch_{"irf"};
  std::string message_;
};

TEST_F(Irf_File, TitleOnlyGivesNoMarks) {
  const zv::IRF_Data_Type irf = Read({"   Instrument D2B ireso   6  "});
  // Blanks around the title go, those inside it stay; the kind is the number after the word
  // "ireso".
  EXPECT_EQ(irf.title, "Instrument D2B ireso   6");
  EXPECT_EQ(irf.ireso, 6);
  // One sum checks four marks and the row count at once, which holds as long as none of them is
  // negative.
  EXPECT_EQ(irf.has_wave + irf.has_jobt + irf.has_six + irf.has_d2tof + irf.n_rows, 0);
}

TEST_F(Irf_File, KeysAndNumberLines) {
  const zv::IRF_Data_Type irf =
      Read({"Resolution ireso 6", "! comment", "   # another", "", "JOBT TOF", "Wave 1.5406, 1.5444 0.5", "GEOM SYNC 0.25",
            "CTHM 0.91", "RKK 0.5", "ASYM 0.02 0.03", "D2TOF 7000.5 -1.5", "THRG 10 0.05 120", "TOFRG 1000 5 20000",
            "SIGMA 1 2 3", "GAMMA 4 5 6", "ALFBE 0.1 0.2 0.3 0.4", "ALFBT 1 2 3 4", "D2TOT 1 2 3 4", "TWOTH 145",
            "PROF 7 0.1 0.2 0.3", "WAVELENGTH 1 2 3", "10 0.1 0.2", "20 0.3 0.4", "1 2 3 4 5 6", "6 5 4 3 2 1", "42",
            "1 2 3 4"});
  EXPECT_EQ(irf.job, 5);
  EXPECT_EQ(irf.has_jobt, 1);
  EXPECT_EQ(irf.has_wave, 1);
  // Also shows that keys match as whole words: the later "WAVELENGTH 1 2 3" would have put 2 here.
  // The comma after the first wavelength is taken as a separator.
  EXPECT_FLOAT_EQ(irf.wave[1], 1.5444f);
  EXPECT_EQ(irf.geometry, 3);
  EXPECT_FLOAT_EQ(irf.geom_value, 0.25f);
  EXPECT_FLOAT_EQ(irf.cthm, 0.91f);
  EXPECT_FLOAT_EQ(irf.rkk, 0.5f);
  EXPECT_FLOAT_EQ(irf.asym[1], 0.03f);
  // Kind 6 makes D2TOF carry two values.
  EXPECT_FLOAT_EQ(irf.d2tof[1], -1.5f);
  // THRG and TOFRG: the later one's values, both marks.
  EXPECT_EQ(irf.has_thrg + irf.has_tofrg, 2);
  EXPECT_FLOAT_EQ(irf.range[2], 20000.0f);
  EXPECT_FLOAT_EQ(irf.sigma[2], 3.0f);
  EXPECT_FLOAT_EQ(irf.gamma[0], 4.0f);
  EXPECT_FLOAT_EQ(irf.alfbe[3], 0.4f);
  EXPECT_FLOAT_EQ(irf.alfbt[1], 2.0f);
  EXPECT_FLOAT_EQ(irf.d2tot[2], 3.0f);
  EXPECT_FLOAT_EQ(irf.twoth, 145.0f);
  EXPECT_EQ(irf.profile, 7);
  EXPECT_FLOAT_EQ(irf.prof_values[2], 0.3f);
  // Lines without a key are sorted by how many numbers they hold: three make a table row, six go
  // to the lines of six, and one is the single value.
  EXPECT_EQ(irf.n_rows, 2);
  EXPECT_FLOAT_EQ(irf.table[1][0], 20.0f);
  EXPECT_EQ(irf.n_six, 2);
  EXPECT_EQ(irf.has_six, 1);
  EXPECT_FLOAT_EQ(irf.six[1][0], 6.0f);
  // The closing line of four numbers fits none of these kinds and leaves the 42 in place.
  EXPECT_EQ(irf.single_value, 42);
}

TEST_F(Irf_File, IncompleteKeysLeaveTheirMarks) {
  const zv::IRF_Data_Type irf = Read({"t", "WAVE 1.54", "JOBT XRAY", "GEOM", "D2TOF 7000 3", "PSD"});
  // A single wavelength is stored although the key is incomplete, so the mark and not the value
  // tells whether WAVE was given in full.
  EXPECT_FLOAT_EQ(irf.wave[0], 1.54f);
  EXPECT_EQ(irf.has_wave, 0);
  EXPECT_EQ(irf.job, 0);
  EXPECT_EQ(irf.has_jobt, 0);
  EXPECT_EQ(irf.has_geom, 0);
  EXPECT_FLOAT_EQ(irf.d2tof[0], 7000.0f);  // one value without kind 6
  EXPECT_FLOAT_EQ(irf.d2tof[1], 0.0f);
  EXPECT_EQ(irf.has_d2tof, 1);
  // An unknown word after JOBT changes nothing: the 2 from XRC and its mark outlast the later
  // "JOBT NONE".
  const zv::IRF_Data_Type psd = Read({"t", "JOBT XRC", "JOBT NONE", "GEOM PSD 0.7"});
  EXPECT_EQ(psd.job, 2);
  EXPECT_EQ(psd.has_jobt, 1);
  EXPECT_EQ(psd.geometry, 4);
  EXPECT_FLOAT_EQ(psd.geom_value, 0.7f);
}

TEST_F(Irf_File, RefusalsNameTheFile) {
  std::vector<std::string> lines{"t", "1 2 3 4 5 6", "1 2 3 4 5 6", "1 2 3 4 5 6"};
  const zv::IRF_Data_Type irf = Read(lines, 1);
  EXPECT_NE(message_.find("r.irf, line 4: more than 2 lines of six numbers"), std::string::npos) << message_;
  // Two lines had been accepted before the refusal, yet the count is 0: a refused file hands back
  // no partial data.
  EXPECT_EQ(irf.n_six, 0);
  lines = {"t"};
  for (int i = 0; i < 61; ++i) lines.push_back(std::to_string(i) + " 0.1 0.2");
  Read(lines, 1);
  EXPECT_NE(message_.find("line 62: more than 60 rows of three numbers"), std::string::npos) << message_;
  // Without its last row the file holds exactly 60, the largest number accepted.
  lines.pop_back();
  EXPECT_EQ(Read(lines).n_rows, 60);
  // An empty file lacks even the title, so it is refused without a line number.
  Read({}, 1);
  EXPECT_EQ(message_, "Error reading IRF File: " + (scratch_.path() / "r.irf").string() + ".irf");
  zv::IRF_Data_Type none;
  int32_t status = 0;
  // Calls the reader directly, because Read would create the file. The status starts at 0 here and
  // must turn to 1.
  zv::Read_IRF_File(none, (scratch_.path() / "missing").string(), status, message_);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(message_, "Error when openning the IRF File: " + (scratch_.path() / "missing").string() + ".irf");
}

// A number that is no number ("0.5x", "0.9.5", "abc") in a key's values, a row of numbers
// or the kind of the title is refused naming the line and the word; lines of words (keys
// the fit does not take, "END") are passed over as before.
TEST_F(Irf_File, NumbersThatAreNoNumbersAreRefusedNamingTheLineAndTheWord) {
  struct Case {
    std::vector<std::string> Lines;
    std::string Refusal;  // after "<file>, "; empty when taken
  };
  // What counts as a row depends on its first word: "20 abc 0.4" starts with a number and is
  // refused, while "END" is passed over. Keys again match whole, so "ZD2TOF" isn't read as D2TOF.
  const std::vector<Case> cases{
      {{"t", "WAVE 1.5406x 1.5444 0.5"}, "line 2: WAVE 1.5406x is not a number"},
      {{"t", "JOBT XR", "THRG 10 0.9.05 120"}, "line 3: THRG 0.9.05 is not a number"},
      {{"t", "GEOM SYNC 0.2.5"}, "line 2: GEOM 0.2.5 is not a number"},
      {{"t", "PROF 7x 0.1 0.2 0.3"}, "line 2: PROF 7x is not a number"},
      {{"t", "SIGMA 1 2 3", "GAMMA 4 abc 6"}, "line 3: GAMMA abc is not a number"},
      {{"t", "10 0.1 0.2", "20 0.3x 0.4"}, "line 3: 0.3x is not a number"},
      {{"t", "10 0.1 0.2", "20 abc 0.4"}, "line 3: abc is not a number"},
      {{"t", "1 2 3 4 5 6.9.0"}, "line 2: 6.9.0 is not a number"},
      {{"t", "4.2x"}, "line 2: 4.2x is not a number"},
      {{"Resolution ireso 6x"}, "line 1: ireso 6x is not a number"},
      {{"Resolution ireso 6", "NPROF 9", "ZD2TOF 9 8 7", "S2ENRG 1 2 3", "10 0.1 0.2", "END"}, ""},
      {{"t", "WAVELENGTH 1 2 3", "LIST_SIG_GAM_ALF_BET 2", "1 2 3 4 5", "TWOTHETA 90.0", "GEOM SYNC x"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lines.back());
    const zv::IRF_Data_Type irf = Read(c.Lines, c.Refusal.empty() ? 0 : 1);
    // For a file that is taken, the status checked inside Read is the whole test.
    if (c.Refusal.empty()) continue;
    EXPECT_EQ(message_, "Error reading IRF File: " + (scratch_.path() / "r.irf").string() + ", " + c.Refusal);
    // Some cases hold a good row such as "10 0.1 0.2" or a good SIGMA line ahead of the bad word;
    // those must be gone as well.
    EXPECT_EQ(irf.n_rows + irf.has_wave + irf.has_sigma, 0);
  }
}

}  // namespace
