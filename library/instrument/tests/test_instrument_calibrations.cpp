// Tests of the detector calibration readers of the powder instruments, on the
// fixtures of tests/data and on files written here with one fault each.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/instrument/instrument.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// ORVL_TEST_DATA must be defined by the build as a string literal naming the data directory; the
// slash is added here, so the macro needs no trailing one.
std::string Fixture(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }

// A scratch file with the given lines, removed when the test ends.
class Scratch_File {
 public:
  // The process id keeps parallel test processes apart and the counter keeps files of one process
  // apart, so a test can hold two scratch files at once. Bind the object to a named variable: a
  // temporary would delete its file at the end of the full expression.
  explicit Scratch_File(const std::vector<std::string>& lines)
      : path_(::testing::TempDir() + "orvl_calibration_" + std::to_string(::getpid()) + "_" + std::to_string(++count_) + ".dat") {
    // The stream is local to the constructor, so it is flushed and closed before a reader opens
    // the path.
    std::ofstream out(path_);
    for (const auto& l : lines) out << l << '\n';
  }
  ~Scratch_File() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  // Shared by all instances and incremented before use, so the first file of a process ends in _1.
  static inline int count_ = 0;
  std::string path_;
};

// Takes off the trailing padding of the error text but keeps its leading blank, which is why the
// expected messages below begin with one.
std::string Message() { return Trim_Text(Instrument_Error_Text()); }

// Builds one blank-separated line of n values in steps from first, with six decimals each.
// Numbers(2, 0.626f, 0.001f) gives " 0.626000 0.627000"; a step of 0 repeats the first value.
std::string Numbers(int n, float first, float step) {
  std::string s;
  // Each value is computed from its index instead of by repeated addition, so rounding does not
  // build up along a long line.
  for (int i = 0; i < n; ++i) s += " " + std::to_string(first + step * static_cast<float>(i));
  return s;
}

// A Cadro file: 128 positions six a line, 64 zone lines, and the efficiencies
// of the detectors given (22 lines each: 21 of six values, one of two).
std::vector<std::string> Cadro_Lines(int efficiency_detectors, std::string first_zone = " 1 100 150 256") {
  // The title and the keyword take indices 0 and 1, so the first line of positions is index 2. The
  // fault table edits lines by these indices and depends on this layout.
  std::vector<std::string> l{"Cadro calibration", "angles"};
  // The loop gives 21 full lines, and at i = 126 a last one of min(6, 2) = 2 values. Position i is
  // 5 + i, so the list runs from 5 to 132.
  for (int i = 0; i < 128; i += 6) l.push_back(Numbers(std::min(6, 128 - i), 5.0f + static_cast<float>(i), 1.0f));
  l.push_back("zones");
  l.push_back(first_zone);
  // Starts at 1 because first_zone is already the first of the 64 lines. One line covers two
  // detectors, which makes 128.
  for (int m = 1; m < 64; ++m) l.push_back(" 3 120 140 250");
  l.push_back("efficiencies");
  for (int d = 0; d < efficiency_detectors; ++d) {
    // Cell k gets 0.5 + 0.001 k for k up to 125; the short line after the loop adds cells 126 and
    // 127, with 0.626 and 0.627.
    for (int k = 0; k < 126; k += 6) l.push_back(Numbers(6, 0.5f + 0.001f * static_cast<float>(k), 0.001f));
    l.push_back(Numbers(2, 0.626f, 0.001f));
  }
  return l;
}

TEST(InstrumentCalibrations, AbrelFixture) {
  Detector_Calibration_Type c;
  Read_Calibration_File(Fixture("abrel_calibration.dat"), "abrel", c);
  ASSERT_FALSE(Instrument_Error()) << Message();
  // The name was passed in lower case; the record keeps it in capitals, padded to 12 characters.
  EXPECT_EQ(c.cal_instrument, Pad_Text("ABREL", 12));
  EXPECT_EQ(c.num_detectors, 25);
  EXPECT_EQ(c.num_points, 1);
  EXPECT_FLOAT_EQ(c.det_position[24], 70.0f);
  // Efficiencies and active flags are indexed by point first and detector second, both from 0:
  // this is detector 6 at its single point.
  EXPECT_FLOAT_EQ(c.efficiency[0][5], 0.95f);
  EXPECT_FALSE(c.active[0][6]);  // efficiency -1
  EXPECT_TRUE(c.active[0][7]);
}

TEST(InstrumentCalibrations, CadroZonesEfficienciesAndOrder) {
  const Scratch_File f(Cadro_Lines(2));
  Detector_Calibration_Type c;
  Read_Calibration_File(f.path(), "Cadro", c);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(c.num_detectors, 128);
  // The last position, 5 + 127, comes from the short line of two values, so the whole list was
  // read.
  EXPECT_FLOAT_EQ(c.det_position[127], 132.0f);
  // Zone 1 100 150 256: points 1-100 of detector 1, points 1-107 of detector 2.
  for (int p = 0; p < 128; ++p) {
    // The zone numbers run from 1 to 256 over a pair of detectors, the second one backwards.
    // Numbers 150 to 256 therefore land on points 257 - 150 = 107 down to 257 - 256 = 1 of
    // detector 2.
    EXPECT_EQ(c.active[p][0], p < 100) << p;
    EXPECT_EQ(c.active[p][1], p < 107) << p;
  }
  // Detector 1 in cell order, detector 2 the other way; detector 3 not given.
  EXPECT_FLOAT_EQ(c.efficiency[0][0], 0.5f);
  EXPECT_FLOAT_EQ(c.efficiency[127][0], 0.627f);
  EXPECT_FLOAT_EQ(c.efficiency[127][1], 0.5f);
  EXPECT_FLOAT_EQ(c.efficiency[0][1], 0.627f);
  // A detector without efficiencies in the file gets 1, so its counts would stay unscaled.
  EXPECT_FLOAT_EQ(c.efficiency[5][2], 1.0f);
  // The efficiencies keyword on the last line: no value, no error.
  const Scratch_File empty(Cadro_Lines(0));
  Read_Calibration_Cadro(empty.path(), c);
  EXPECT_FALSE(Instrument_Error()) << Message();
  EXPECT_FLOAT_EQ(c.efficiency[64][77], 1.0f);
}

TEST(InstrumentCalibrations, EskorFixture) {
  Detector_Calibration_Type c;
  Read_Calibration_File(Fixture("eskor_calibration.dat"), "ESKOR", c);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(c.num_detectors, 9);
  EXPECT_EQ(c.num_points, 64);
  EXPECT_FLOAT_EQ(c.det_position[2], 31.0f);  // past the blank and comment lines
  EXPECT_FLOAT_EQ(c.det_position[8], 97.0f);
  // Point 10 of detector 3. The file names the detector first and the point second, the reverse of
  // the index order here.
  EXPECT_FLOAT_EQ(c.efficiency[9][2], 0.95f);
  EXPECT_FLOAT_EQ(c.efficiency[63][8], 1.25f);
  EXPECT_FALSE(c.active[0][0]);
  EXPECT_TRUE(c.active[1][0]);
}

TEST(InstrumentCalibrations, DovexFixture) {
  Detector_Calibration_Type c;
  Read_Calibration_File(Fixture("dovex_calibration.dat"), "dOvEx", c);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(c.num_detectors, 3);
  EXPECT_EQ(c.num_points, 1);
  // A global beside the calibration record, holding cell numbers from 1. Each Dovex read replaces
  // it: three entries here, 1600 after the next read.
  EXPECT_EQ(Dovex_Cell_Order, (std::vector<int32_t>{2, 3, 1}));
  EXPECT_FLOAT_EQ(c.efficiency[0][0], 0.5f);  // 2.0 stored as its reciprocal
  EXPECT_FLOAT_EQ(c.efficiency[0][1], 0.0f);
  EXPECT_FALSE(c.active[0][1]);
  EXPECT_FLOAT_EQ(c.efficiency[0][2], 1.25f);
  // The cell count stands between the parentheses. All 1600 values of a list are on one line of
  // more than ten thousand characters, so a fixed line buffer in the reader would fail here.
  const Scratch_File many({"Dovex (1600) cells", Numbers(1600, 1.0f, 0.1f), Numbers(1600, 1.0f, 0.0f)});
  Read_Calibration_Dovex(many.path(), c);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(c.num_detectors, 1600);
  EXPECT_EQ(Dovex_Cell_Order.size(), 1600u);
}

// Every fault ends through the error state with its message; nothing is read past a limit.
TEST(InstrumentCalibrations, FaultTable) {
  std::vector<std::string> cadro_seven = Cadro_Lines(1);
  cadro_seven[2] += " 1.0";  // seven positions on a line
  std::vector<std::string> cadro_long = Cadro_Lines(1);
  // Six values are allowed on a line, so this case trips the limit on the total, 128 + 6, where
  // the one before trips the limit per line.
  cadro_long.insert(cadro_long.begin() + 3, " 1 2 3 4 5 6");  // 134 positions
  std::vector<std::string> cadro_block = Cadro_Lines(1);
  // Goes in before the short last line, so the 21 full lines are followed by another: 126 + 6 =
  // 132 values, already past 128.
  cadro_block.insert(cadro_block.end() - 1, Numbers(6, 1.0f, 0.0f));  // 132 cells for detector 1
  std::vector<std::string> abrel_short{"Abrel", "x", Numbers(25, 1.0f, 1.0f)};
  // The efficiency line is complete, so the missing 25th position is the sole fault.
  std::vector<std::string> abrel_24{"Abrel", "x", Numbers(24, 1.0f, 1.0f), Numbers(25, 1.0f, 0.0f)};
  // One string with line breaks inside it, which the scratch file writes out as eleven lines; the
  // record under test follows it.
  const std::string eskor_head = "angles\n 1 1\n 2 2\n 3 3\n 4 4\n 5 5\n 6 6\n 7 7\n 8 8\n 9 9\neffic";
  // The message is a beginning to match, since some readers add more text after it.
  struct Case {
    std::vector<std::string> lines;
    std::string instrument, message;
  };
  // The table pins the limits: zone numbers must be whole and within 1 to 256, Eskor detectors
  // within 1 to 9 and points within 1 to 64. A leading blank makes " Dovex" an unknown instrument,
  // and the message repeats the name as given.
  const std::vector<Case> cases{
      {abrel_24, "Abrel", " Problems reading Positions of Detectors for Abrel Instrument"},
      {abrel_short, "Abrel", " Problems reading Efficiency values for Detectors of Abrel Instrument"},
      {{}, "Abrel", " Problems reading Calibration File for Abrel Instrument"},
      {cadro_seven, "Cadro", " Problems reading Angles positions for Detectors in Cadro Instrument"},
      {cadro_long, "Cadro", " Problems reading Angles positions for Detectors in Cadro Instrument"},
      {cadro_block, "Cadro", " Problems reading Efficiencies values for Detectors in Cadro Instrument"},
      {Cadro_Lines(1, " 0 100 150 256"), "Cadro", " Problems reading active zones for Detectors in Cadro Instrument"},
      {Cadro_Lines(1, " 1 100 150 257"), "Cadro", " Problems reading active zones for Detectors in Cadro Instrument"},
      {Cadro_Lines(1, " 1 100.5 150 256"), "Cadro", " Problems reading active zones for Detectors in Cadro Instrument"},
      {{"angles", " 1 2"}, "Cadro", " Problems reading Zones values for Detectors in Cadro Instrument"},
      {{eskor_head, " 10 1 0.5"}, "Eskor", " Problems reading Efficiencies values for Detectors in Eskor Instrument"},
      {{eskor_head, " 1 65 0.5"}, "Eskor", " Problems reading Efficiencies values for Detectors in Eskor Instrument"},
      {{eskor_head, " 0 1 0.5"}, "Eskor", " Problems reading Efficiencies values for Detectors in Eskor Instrument"},
      {{eskor_head, " 1 1 0.5 7"}, "Eskor", " Problems reading Efficiencies values for Detectors in Eskor Instrument"},
      {{"angles", " 1 2 3"}, "Eskor", " Problems reading Angles positions for Detectors in Eskor Instrument"},
      {{"no keyword"}, "Eskor", " Problems reading Angles positions for Detectors in Eskor Instrument"},
      {{}, "Dovex", " Problem reading the number of points of the Dovex detector in calibration file: "},
      {{"Dovex (x) cells"}, "Dovex", " Problem reading the number of points of the Dovex detector in calibration file: "},
      {{"Dovex (-4) cells"}, "Dovex", " Problem reading the number of points of the Dovex detector in calibration file: "},
      {{"Dovex (4", "1 2 3 4"}, "Dovex", " Problem reading the number of points of the Dovex detector in calibration file: "},
      {{"Dovex (2000000000)", "1 2 3"}, "Dovex", " Problem reading cell positions of Dovex detector in calibration file: "},
      {{"Dovex (3)", "1 2 3", "0.5 x"}, "Dovex", " Problem reading efficiencies of Dovex detector in calibration file: "},
      {{"x"}, " Dovex", " Problems reading Calibration File for  Dovex Instrument"},
      {{"x"}, "Belsk", " Problems reading Calibration File for Belsk Instrument"}};
  for (const Case& k : cases) {
    const Scratch_File f(k.lines);
    if (k.lines.empty()) std::ofstream(f.path(), std::ios::trunc).flush();
    // A new record for each case, so the size checked below comes from this read alone.
    Detector_Calibration_Type c;
    Read_Calibration_File(f.path(), k.instrument, c);
    EXPECT_TRUE(Instrument_Error()) << k.message;
    // The Dovex beginnings end in a blank, which trimming would remove if nothing came after it,
    // so these cases also require further text behind the colon.
    EXPECT_EQ(Message().substr(0, k.message.size()), k.message);
    // Matters most for the Dovex file announcing 2000000000 cells with three values: the count
    // must not size the array before the values are found.
    EXPECT_LE(c.det_position.size(), 128u) << k.message;
  }
  Detector_Calibration_Type c;
  Read_Calibration_File("/no/such/file.cal", "Dovex", c);
  EXPECT_EQ(Message(), " Problems reading Calibration File: /no/such/file.cal, for Dovex Instrument (it does not exist)");
  EXPECT_EQ(c.num_detectors, 0);
  Read_Calibration_File(Fixture("dovex_calibration.dat"), "Dovex", c);  // a success clears the failure
  EXPECT_FALSE(Instrument_Error());
}

}  // namespace
}  // namespace orvl
