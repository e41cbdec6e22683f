// Tests of the powder numor readers on the synthetic numors of tests/data
// (written by tools/instrument/make_numor_fixtures.py) and on variants of
// them with one fault each.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/instrument/instrument.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"

namespace orvl {
namespace {

// Reads small numor files of several powder instruments through Read_Powder_Numor and compares the
// filled record with the known contents, then repeats the reading on damaged copies. Fixture gives
// the path of a stored file; Fixture_Lines loads one so that a test can change single lines, and
// Variant writes the changed lines to a temporary file for the reader. One record is often reused
// over several reads, so values left from an earlier file would show up as failures. Refusals are
// checked by their exact text in the shared error message.
std::string Fixture(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }
// Leading blanks survive the trimming, so the expected texts below must keep theirs.
std::string Message() { return Trim_Text(Instrument_Error_Text()); }

// The index starts at zero, so lines[4] is the fifth line of the file. Variant puts the line ends
// back when writing.
std::vector<std::string> Fixture_Lines(const std::string& name) {
  std::vector<std::string> lines;
  EXPECT_TRUE(Read_Text_File(Fixture(name), lines));
  return lines;
}

// A copy of a fixture changed by the test, removed at the end.
class Variant {
 public:
  // The process id and a running number make the name unique between processes and within one. The
  // object owns its file: it has to outlive the reads that use path(), and it shouldn't be copied,
  // since the first destructor would remove the file under the other.
  explicit Variant(const std::vector<std::string>& lines, std::string suffix = ".dat")
      : path_(::testing::TempDir() + "orvl_numor_variant_" + std::to_string(::getpid()) + "_" + std::to_string(++count_) + suffix) {
    // The stream is closed at the end of the constructor, so the file is complete before a reader
    // opens it.
    std::ofstream out(path_);
    for (const auto& l : lines) out << l << '\n';
  }
  ~Variant() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  static inline int count_ = 0;
  std::string path_;
};

TEST(PowderNumors, K3PCounterBank) {
  Powder_Numor_Type n;
  // The name is accepted in lower case and with leading blanks.
  Read_Powder_Numor(Fixture("numor_k3p.dat"), "  k3p", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Numor, 12345);
  EXPECT_EQ(Trim_Text(n.Instrm), "K3P");
  EXPECT_EQ(Trim_Text(n.Header), "2024-03-12   extra field text");
  EXPECT_EQ(Trim_Text(n.Title), "K3P test title");
  EXPECT_EQ(Trim_Text(n.Scan_Type), "2theta");
  EXPECT_EQ(n.Principal_Angle, 1);
  EXPECT_EQ(n.Num_Angles, 2);
  EXPECT_EQ(n.Num_Frames, 3);
  EXPECT_EQ(n.Num_Pixels, 25);
  EXPECT_FLOAT_EQ(n.Wave, 2.52f);
  EXPECT_EQ(n.Conditions, (std::array<float, 5>{300.0f, 301.0f, 302.5f, 1.25f, 0.75f}));
  ASSERT_EQ(n.Step_Params.size(), 3u);
  EXPECT_EQ(n.Step_Params[2].size(), 4u);
  // Each row begins with time and monitor, followed by the angle values of that frame.
  EXPECT_FLOAT_EQ(n.Step_Params[2][0], 60.02f);
  EXPECT_FLOAT_EQ(n.Step_Params[2][1], 1002.0f);
  EXPECT_FLOAT_EQ(n.Step_Params[2][2], 5.2f);
  EXPECT_EQ(n.Step_Params[2][3], 0.0f);
  EXPECT_EQ(n.Counts[1][0], 101.0f);
  EXPECT_EQ(n.Counts[2][24], 225.0f);
  // Time adds up over the three frames, the last of which holds 60.02, whereas Monitor stays at
  // the size of a single frame.
  EXPECT_FLOAT_EQ(n.Time, 180.03f);
  EXPECT_FLOAT_EQ(n.Monitor, 1001.0f);
  // The same record is read again, so the empty tables below show that a header-only read also
  // drops the counts of the full read before it.
  Read_Powder_Numor(Fixture("numor_k3p.dat"), "K3P", n, true);  // the header only
  EXPECT_EQ(n.Numor, 12345);
  EXPECT_FLOAT_EQ(n.Wave, 2.52f);
  EXPECT_TRUE(n.Counts.empty());
  EXPECT_TRUE(n.Step_Params.empty());
  // The mode is a shared global; left on, it would turn later reads into header-only ones.
  EXPECT_FALSE(Header_Only_Mode);
}

TEST(PowderNumors, K3RLayouts) {
  Powder_Numor_Type n;
  Read_Powder_Numor(Fixture("numor_k3r_1.dat"), "K3R", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Numor, 102576);
  // Numor 102576 gets a step of 0.2 and the next fixture, 102577, gets 0.1, so the two stand on
  // either side of the change.
  EXPECT_FLOAT_EQ(n.Scans[1], 0.2f);
  EXPECT_FLOAT_EQ(n.Scans[0], 4.5f);
  EXPECT_EQ(n.Principal_Angle, 3);
  EXPECT_EQ(n.Calc_Angle_Type, 7);
  EXPECT_EQ(n.Num_Pixels, 10);
  EXPECT_EQ(n.Desc_Ints[0], 2500);
  EXPECT_EQ(n.Desc_Ints[6], 3100);
  ASSERT_EQ(n.Step_Params.size(), 1u);
  const std::vector<float> step{30.0f, 2500.0f, 777.0f, 12.0f, 24.0f, 0.0f};
  // The length has to match before the loop indexes the row, hence an assertion that stops the
  // test.
  ASSERT_EQ(n.Step_Params[0].size(), step.size());
  for (std::size_t k = 0; k < step.size(); ++k) EXPECT_FLOAT_EQ(n.Step_Params[0][k], step[k]) << k;
  EXPECT_FLOAT_EQ(n.Time, 30.0f);
  EXPECT_FLOAT_EQ(n.Monitor, 2500.0f);
  EXPECT_EQ(n.Counts[0].front(), 11.0f);
  EXPECT_EQ(n.Counts[0].back(), 20.0f);

  Read_Powder_Numor(Fixture("numor_k3r_2.dat"), "K3R", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_FLOAT_EQ(n.Scans[1], 0.1f);  // numor 102577
  EXPECT_EQ(n.Desc_Ints[0], 42);
  EXPECT_EQ(n.Num_Pixels, 8);
  EXPECT_FLOAT_EQ(n.Monitor, 4000.0f);
  EXPECT_FLOAT_EQ(n.Time, 90.0f);
  EXPECT_FLOAT_EQ(n.Scans[0], 12.5f);
  EXPECT_EQ(n.Conditions, (std::array<float, 5>{300.0f, 301.0f, 302.5f, 0.0f, 0.0f}));
  ASSERT_EQ(n.Counts.size(), 1u);
  EXPECT_EQ(n.Counts[0], (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The previous layout left one row here, so an empty table proves that the record was cleared
  // between reads.
  EXPECT_TRUE(n.Step_Params.empty());

  Read_Powder_Numor(Fixture("numor_k3r_3.dat"), "K3R", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_FLOAT_EQ(n.Monitor, 5000.0f);
  EXPECT_FLOAT_EQ(n.Time, 120.0f);
  EXPECT_FLOAT_EQ(n.Scans[0], 3.0f);
  EXPECT_FLOAT_EQ(n.Wave, 2.41f);
  EXPECT_EQ(n.Conditions[2], 12.0f);
  EXPECT_EQ(n.Num_Pixels, 7);
  // A count with a fraction shows that this layout is read as real numbers.
  EXPECT_EQ(n.Counts[0].back(), 7.5f);
}

TEST(PowderNumors, K5RFrames) {
  Powder_Numor_Type n;
  Read_Powder_Numor(Fixture("numor_k5r.dat"), "K5R", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Numor, 54321);
  EXPECT_EQ(Trim_Text(n.Instrm), "k5r");  // as written
  EXPECT_EQ(Trim_Text(n.Title), "K5R frames title");
  EXPECT_EQ(n.Scan_Type, "omega   ");
  EXPECT_EQ(n.Calc_Angle_Type, 1);
  EXPECT_EQ(n.Scans, (std::array<float, 3>{5.0f, 0.05f, 3.0f}));
  ASSERT_EQ(n.Step_Params.size(), 3u);
  EXPECT_EQ(n.Step_Params[1].size(), 5u);
  EXPECT_FLOAT_EQ(n.Step_Params[1][0], 2.001f);
  EXPECT_FLOAT_EQ(n.Step_Params[1][1], 510.0f);
  EXPECT_FLOAT_EQ(n.Step_Params[1][3], 10.1f);
  EXPECT_FLOAT_EQ(n.Step_Params[1][4], 20.0f);
  // The sum over the frames, of which frame 2 contributes 2.001.
  EXPECT_FLOAT_EQ(n.Time, 6.003f);
  EXPECT_FLOAT_EQ(n.Monitor, 510.0f);  // the mean of the frames
  EXPECT_EQ(n.Counts[2], (std::vector<float>{21, 22, 23, 24, 25, 26}));
  // For this instrument a header-only read keeps the step table at three rows but fills just the
  // first. Time and Monitor then come from that frame alone: 2.0 and 500, with no division by
  // three.
  Read_Powder_Numor(Fixture("numor_k5r.dat"), "K5R", n, true);
  ASSERT_EQ(n.Step_Params.size(), 3u);
  EXPECT_FLOAT_EQ(n.Step_Params[0][1], 500.0f);
  EXPECT_EQ(n.Step_Params[1][1], 0.0f);
  EXPECT_FLOAT_EQ(n.Time, 2.0f);
  EXPECT_FLOAT_EQ(n.Monitor, 500.0f);
}

TEST(PowderNumors, NamesAndInstruments) {
  Powder_Numor_Type n;
  // A nonzero number planted here shows that an empty file name resets the record, although it
  // raises no error.
  n.Numor = 5;
  Read_Powder_Numor("", "K3P", n);
  EXPECT_FALSE(Instrument_Error());
  EXPECT_EQ(n.Numor, 0);
  // A blank instrument name is likewise passed over without an error.
  Read_Powder_Numor(Fixture("numor_k3p.dat"), "  ", n);
  EXPECT_FALSE(Instrument_Error());
  Read_Powder_Numor(Fixture("numor_k3p.dat"), " Belsk", n);
  EXPECT_EQ(Message(), " Not Implemented for the Powder Instrument name:  Belsk");
  Read_Powder_Numor(Fixture("numor_k3p.dat"), "K3PX", n);  // a longer word is another instrument
  EXPECT_TRUE(Instrument_Error());
  // The first word decides, so text after a blank does no harm, while K3PX above is a different
  // word.
  Read_Powder_Numor(Fixture("numor_k3p.dat"), "K3P scan", n);
  EXPECT_FALSE(Instrument_Error()) << Message();
  // The refusal rests on the ending of the name: the test creates neither path, yet the message
  // speaks of compression and not of a failed opening. Both kinds of folder separator are covered.
  for (const std::string name : {"/data/012345.Z", "C:\\data\\012345.Z"}) {
    Read_Powder_Numor(name, "K3P", n);
    EXPECT_EQ(Message(), " Numor file is compressed. Please uncompress the numor before to use this routine") << name;
  }
  // A ".Z" inside a name or in a folder, and a lower-case ".z", are no compressed files.
  for (const std::string name : {"/data.Z/012345", "/data/01.Z2345", "/data/012345.z"}) {
    Read_Powder_Numor(name, "K3P", n);
    // These names get past the check of the ending and fail when the file is opened, which gives
    // the other message.
    EXPECT_EQ(Message(), " Problems trying to read the Numor for K3P Instrument in file " + name) << name;
  }
  Read_Powder_Numor(Fixture("numor_k3r_1.dat"), "K3P", n);  // another signature
  EXPECT_EQ(Message(), "This numor does not correspond with K3P Format");
  auto lines = Fixture_Lines("numor_k3p.dat");
  // Four characters are replaced by four, so the rest of the line keeps its columns.
  lines[4] = "K5P " + lines[4].substr(4);  // A#1 names another instrument
  const Variant other(lines);
  Read_Powder_Numor(other.path(), "K3P", n);
  EXPECT_EQ(Message(), "This numor does not correspond with K3P Format");
  // The numor number is set even though the file is refused for its instrument.
  EXPECT_EQ(n.Numor, 12345);
  Read_Powder_Numor(Fixture("numor_k3p.dat"), "K5R", n);
  EXPECT_EQ(Message(), "This numor does not correspond to K5R Format");
  Read_Powder_Numor(Fixture("numor_k3p.dat"), "K8", n);
  EXPECT_TRUE(Instrument_Error());
}

TEST(PowderNumors, TruncatedAndOversizedNumors) {
  auto k3p = Fixture_Lines("numor_k3p.dat");
  k3p.resize(k3p.size() - 2);  // the file cut inside its last block
  const Variant cut(k3p);
  Powder_Numor_Type n;
  Read_Powder_Numor(cut.path(), "K3P", n);
  EXPECT_EQ(Message(), " The numor text ends inside a Block I-Type: its values are incomplete");
  auto extra = Fixture_Lines("numor_k3p.dat");
  // Three frames hold 87 values, 29 each: the 25 cells and four more. The header is left alone, so
  // the announced 88 disagrees with it.
  extra[30] = "      88       0";  // I#2 announcing 88 values, one more than 3 frames hold
  // The additional value is really present, which aims the test at the check of the counts rather
  // than at the one for an incomplete block.
  extra.push_back("       1");
  const Variant wrong(extra);
  Read_Powder_Numor(wrong.path(), "K3P", n);
  EXPECT_EQ(Message(), "Counts problems in Numor format for K3P Instrument");
  // A header announcing more cells than any record takes.
  auto big = Fixture_Lines("numor_k3p.dat");
  for (std::size_t i = 0; i + 1 < big.size(); ++i)
    if (big[i].rfind("IIIIIIIIII", 0) == 0) {
      // The line after the marker holds the block's size, and the values follow ten to a line in
      // fields of eight characters. Line i + 4 thus starts at I21, and 24 blanks skip three fields
      // to reach I24.
      big[i + 4] = std::string(24, ' ') + "99999999";  // I24: the cells per frame
      break;
    }
  const Variant huge(big);
  Read_Powder_Numor(huge.path(), "K3P", n);
  EXPECT_TRUE(Instrument_Error());
  // The size has to be refused before the table is allocated.
  EXPECT_TRUE(n.Counts.empty());

  auto k5r = Fixture_Lines("numor_k5r.dat");
  // Frame 2's F block with four values instead of five.
  std::size_t f_blocks = 0;
  // The counter moves just on marker lines, because the second condition is evaluated after the
  // first holds. The first F block belongs to the header and the second to frame 1, so the third
  // is that of frame 2.
  for (std::size_t i = 0; i < k5r.size(); ++i)
    if (k5r[i].rfind("FFFFFFFFFF", 0) == 0 && ++f_blocks == 3) {
      k5r[i + 1] = "       4       0";
      // Four values of 16 characters make 64, so the text agrees with the reduced number; the
      // block is well formed but too short for a frame.
      k5r[i + 2] = k5r[i + 2].substr(0, 64);
      break;
    }
  const Variant frame(k5r);
  Read_Powder_Numor(frame.path(), "K5R", n);
  // The message pads the numor to six digits and counts frames from one.
  EXPECT_EQ(Message(), "Problem reading Time, Monitor, Counts, Angles parameters in Frame: 2 Numor:054321");
  const Variant empty(std::vector<std::string>{});
  // A file that opens but holds nothing is reported with the same text as one that can't be
  // opened.
  Read_Powder_Numor(empty.path(), "K5R", n);
  EXPECT_EQ(Message(), " Problems trying to read the Numor for K5R Instrument in file " + empty.path());
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST(PowderNumors, K8Banks) {
  Powder_Numor_Type n;
  Read_Powder_Numor(Fixture("numor_k8.dat"), "k8", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Numor, 777);
  EXPECT_EQ(Trim_Text(n.Instrm), "K8");  // upper-cased
  // The blank before the title is kept, and the text is padded to the field's 32 characters.
  EXPECT_EQ(n.Title, Pad_Text(" Vanadium rod", 32));
  EXPECT_EQ(n.Scan_Type, "2Theta  ");
  EXPECT_FLOAT_EQ(n.Monitor, 90000.0f);
  EXPECT_FLOAT_EQ(n.Time, 600.0f);
  EXPECT_FLOAT_EQ(n.Wave, 0.7f);
  EXPECT_FLOAT_EQ(n.Scans[0], 1.25f);
  EXPECT_EQ(n.Conditions, (std::array<float, 5>{295.0f, 292.5f, 293.0f, 0.0f, 0.0f}));
  ASSERT_EQ(n.Step_Params.size(), 9u);
  // The single set of values, beginning with time and monitor, goes to the first row; the rest of
  // its nine places stay zero.
  EXPECT_EQ(n.Step_Params[0], (std::vector<float>{600.0f, 90000.0f, 1.5f, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(n.Step_Params[1], std::vector<float>(9, 0.0f));  // nothing spills into frame 2
  ASSERT_EQ(n.Counts.size(), 9u);
  // The banks take the place of frames: bank 9, cell 64 holds 9 * 1000 + 64.
  EXPECT_EQ(n.Counts[8][63], 9064.0f);
  Read_Powder_Numor(Fixture("numor_k8.dat"), "K8", n, true);
  // The header-only read keeps the table at its size but zeroed, unlike the K3P reader, which
  // leaves it empty.
  EXPECT_EQ(n.Counts[8][63], 0.0f);
  EXPECT_FLOAT_EQ(n.Step_Params[0][2], 1.5f);
  // Eight banks only: banks 1 to 8 read, the ninth refused.
  auto lines = Fixture_Lines("numor_k8.dat");
  // One bank takes nine lines: the marker, the size and seven lines for 64 counts at ten a line.
  lines.resize(lines.size() - 9);
  const Variant eight(lines);
  Read_Powder_Numor(eight.path(), "K8", n);
  EXPECT_EQ(Message(), "Problem reading Counts for Detector 9 for K8 Instrument");
  // The banks read before the failure stay in the record, here bank 8, cell 1; the missing one
  // remains zero.
  EXPECT_EQ(n.Counts[7][0], 8001.0f);
  EXPECT_EQ(n.Counts[8][0], 0.0f);
  Read_Powder_Numor(Fixture("numor_k3p.dat"), "K8", n);
  EXPECT_EQ(Message(), "This numor does not correspond with K8 Format");
}

TEST(PowderNumors, K74Detector) {
  Powder_Numor_Type n;
  Read_Powder_Numor(Fixture("numor_k74.dat"), "K74", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Numor, 424242);
  EXPECT_EQ(Trim_Text(n.Instrm), "K74");
  EXPECT_EQ(Trim_Text(n.Header), "2024-03-18   high intensity");
  // Trailing blanks are trimmed but the leading one is part of the title.
  EXPECT_EQ(Trim_Text(n.Title), " Y-- X");
  EXPECT_EQ(n.Scan_Type, "2theta  ");
  EXPECT_FLOAT_EQ(n.Wave, 2.5f);
  EXPECT_FLOAT_EQ(n.Monitor, 123456.0f);
  EXPECT_FLOAT_EQ(n.Time, 300.0f);
  EXPECT_EQ(n.Conditions, (std::array<float, 5>{10.0f, 11.0f, 12.0f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(n.Scans[0], 4.0f);
  EXPECT_EQ(n.Num_Pixels, 1600);
  EXPECT_FLOAT_EQ(n.Scans[1], 0.1f);
  ASSERT_EQ(n.Counts.size(), 1u);
  EXPECT_EQ(n.Counts[0][1599], 1600.0f);
  EXPECT_TRUE(n.Step_Params.empty());
  Read_Powder_Numor(Fixture("numor_k74.dat"), "K74", n, true);
  EXPECT_TRUE(n.Counts.empty());
  // The pixel number and the step are set along with the counts, so a header-only read leaves them
  // at zero.
  EXPECT_EQ(n.Num_Pixels, 0);
  EXPECT_EQ(n.Scans[1], 0.0f);
  Read_Powder_Numor(Fixture("numor_k8.dat"), "K74", n);
  EXPECT_EQ(Message(), "This numor: " + Fixture("numor_k8.dat") + " does not correspond with K74 Format");
  Read_Powder_Numor("/no/such/numor", "K74", n);
  EXPECT_EQ(Message(), " Problems trying to read the numor for K74 Instrument in file /no/such/numor");
}

TEST(PowderNumors, LabelledK74) {
  Labelled_Numor_Type n;
  Read_Labelled_Numor_K74(Fixture("numor_k74.dat"), n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Numor, 424242);
  EXPECT_EQ(n.Instrument, "K74 ");
  EXPECT_EQ(n.Header_1, "2024-03-18");
  EXPECT_EQ(n.Header_2, Pad_Text("high intensity", 20));
  ASSERT_EQ(n.F_Block_1.Count, 7);
  EXPECT_EQ(Trim_Text(n.F_Block_1.Names[3]), "Lambda");
  EXPECT_EQ(Trim_Text(n.F_Block_1.Names[6]), "Seven");  // names past the seven values dropped
  EXPECT_FLOAT_EQ(n.F_Block_1.Values[3], 2.5f);
  EXPECT_EQ(Trim_Text(n.F_Block_2.Names[0]), "");  // no text lines: blank names
  EXPECT_EQ(n.F_Block_5.Count, 52);
  EXPECT_EQ(n.J_Block.Count, 1600);
  // One name serves the whole block of 1600 values, so Names and Count need not have the same
  // length.
  EXPECT_EQ(n.J_Block.Names, std::vector<std::string>{Pad_Text(" N. of Counts", 40)});
  EXPECT_EQ(n.Spare_Set_1.Count, 0);
  // The experiment text is longer than 80: entries between TABs, the last one kept.
  auto lines = Fixture_Lines("numor_k74.dat");
  // This line has just 63 characters. What counts is the length announced in lines[6], which is
  // still the one from the fixture.
  lines[7] = "Name: a powder\tLocal Contact: somebody\tExperimentalist: someone";
  // The remaining text lines are blanked, not removed, so that the blocks after them stay where
  // the announced length puts them.
  lines[8] = lines[9] = lines[10] = "";
  const Variant tabs(lines);
  Read_Labelled_Numor_K74(tabs.path(), n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  ASSERT_EQ(n.Experiment.Count, 3);
  EXPECT_EQ(Trim_Text(n.Experiment.Names[1]), "Local Contact");
  // The entry is split at its colon, and the blank after the colon stays in the value.
  EXPECT_EQ(n.Experiment.Values[1], " somebody");
  EXPECT_EQ(Trim_Text(n.Experiment.Values[2]), " someone");
  lines[6] = "      40       0";  // a short experiment text: four fixed names
  lines[7] = "Title of a short one";
  // A text of 40 characters fills one line, so the other three have to go; otherwise the next
  // block would not follow where the reader expects it.
  lines.erase(lines.begin() + 8, lines.begin() + 11);
  const Variant short_text(lines);
  Read_Labelled_Numor_K74(short_text.path(), n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Experiment.Count, 4);
  EXPECT_EQ(Trim_Text(n.Experiment.Names[2]), "Experimentalist");
  EXPECT_EQ(n.Title, "Title of a short one");
}

}  // namespace
}  // namespace orvl
