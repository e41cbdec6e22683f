// Tests of the single-crystal numor readers on the synthetic numors of
// tests/data (tools/instrument/make_numor_fixtures.py) and variants of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/instrument/instrument.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"

namespace orvl {
namespace {

std::string Fixture(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }
std::string Message() { return Trim_Text(Instrument_Error_Text()); }

class Variant {
 public:
  explicit Variant(const std::vector<std::string>& lines)
      : path_(::testing::TempDir() + "orvl_sxtal_variant_" + std::to_string(::getpid()) + "_" + std::to_string(++count_) + ".dat") {
    std::ofstream out(path_);
    for (const auto& l : lines) out << l << '\n';
  }
  ~Variant() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  static inline int count_ = 0;
  std::string path_;
};

std::vector<std::string> Lines(const std::string& name) {
  std::vector<std::string> l;
  EXPECT_TRUE(Read_Text_File(Fixture(name), l));
  return l;
}

// Index of the header line of the k-th block of a letter (from 1).
std::size_t Header_Of(const std::vector<std::string>& l, char letter, int k) {
  for (std::size_t i = 0; i < l.size(); ++i)
    if (l[i].rfind(std::string(10, letter), 0) == 0 && --k == 0) return i + 1;
  return 0;
}

TEST(SxtalNumors, K6HeaderFramesAndQScan) {
  SXTAL_Numor_Type n;
  Read_SXTAL_Numor(Fixture("numor_k6.dat"), " k6", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Numor, 4711);
  EXPECT_EQ(Trim_Text(n.Instrm), "K6");
  EXPECT_EQ(Trim_Text(n.Header), "2024-03-19   single crystal");
  EXPECT_EQ(Trim_Text(n.Title), "Sxtal title");
  EXPECT_EQ(n.Scan_Type, "q-scan  ");  // frames of 7 values
  EXPECT_EQ(n.Principal_Angle, 3);
  EXPECT_EQ(n.Num_Angles, 4);
  EXPECT_EQ(n.Num_Frames, 2);
  EXPECT_EQ(n.Num_Pixels, 4);
  EXPECT_EQ(n.HKL_Min, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(n.Angles, (std::array<float, 5>{10, 20, 30, 40, 0}));
  EXPECT_FLOAT_EQ(n.UB[0][2], -0.03f);
  EXPECT_FLOAT_EQ(n.UB[2][1], -0.05f);
  EXPECT_FLOAT_EQ(n.Wave, 1.1f);
  EXPECT_EQ(n.HKL_Max, (std::array<float, 3>{1, 2, 5}));
  EXPECT_FLOAT_EQ(n.Delta_HKL[2], 0.1f);
  EXPECT_FLOAT_EQ(n.Aux_Param, 7.5f);
  EXPECT_EQ(n.Scans, (std::array<float, 3>{-1.0f, 0.05f, 2.0f}));
  EXPECT_EQ(n.Preset, 1000.0f);
  EXPECT_EQ(n.Coupling_Factor, 1.5f);
  EXPECT_EQ(n.Conditions[2], 302.5f);
  ASSERT_EQ(n.Step_Params.size(), 2u);
  EXPECT_FLOAT_EQ(n.Step_Params[1][0], 2.501f);  // time in seconds
  EXPECT_EQ(n.Step_Params[1][1], 4001.0f);
  EXPECT_EQ(n.Step_Params[1][2], 100.0f);
  EXPECT_FLOAT_EQ(n.Step_Params[1][6], 40.001f);
  EXPECT_EQ(n.Counts[1], (std::vector<float>{201, 202, 203, 204}));
  Read_SXTAL_Numor(Fixture("numor_k6.dat"), "K6", n, true);
  EXPECT_EQ(n.Numor, 4711);
  EXPECT_TRUE(n.Counts.empty());
  EXPECT_TRUE(n.Step_Params.empty());
  EXPECT_FALSE(Header_Only_Mode);
}

TEST(SxtalNumors, K23AndK27) {
  SXTAL_Numor_Type n;
  Read_SXTAL_Numor(Fixture("numor_k23.dat"), "K23", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Scan_Type, "phi     ");
  EXPECT_EQ(n.Step_Params[0].size(), 4u);
  EXPECT_FLOAT_EQ(n.Step_Params[0][3], 10.0f);
  Read_SXTAL_Numor(Fixture("numor_k27.dat"), "K27", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Scan_Type, "omega   ");  // K27 keeps the scan type of its title block
  EXPECT_FLOAT_EQ(n.Step_Params[1][5], 30.001f);
  // A point-detector numor is refused after its texts are read.
  auto l = Lines("numor_k23.dat");
  const std::size_t i1 = Header_Of(l, 'I', 1);
  l[i1 + 1] = l[i1 + 1].substr(0, 8) + "       1" + l[i1 + 1].substr(16);
  const Variant point(l);
  Read_SXTAL_Numor(point.path(), "K23", n);
  EXPECT_EQ(Message(), "This numor was made using Point detector in the K23 Instrument");
  EXPECT_EQ(n.Numor, 4711);
  EXPECT_EQ(n.Num_Pixels, 0);
  // A K27 frame of the wrong size.
  l = Lines("numor_k27.dat");
  const std::size_t f3 = Header_Of(l, 'F', 3);
  l[f3] = "       7       0";
  l[f3 + 2] = l[f3 + 2].substr(0, 16) + "      1.00000000";
  const Variant wrong(l);
  Read_SXTAL_Numor(wrong.path(), "K27", n);
  EXPECT_EQ(Message(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 2, Numor:004711");
}

TEST(SxtalNumors, RefusalsAndFrameFaults) {
  SXTAL_Numor_Type n;
  n.Numor = 99;
  Read_SXTAL_Numor("/data/004711.Z", "K22", n);
  EXPECT_EQ(Message(), " Numor file is compressed. Please uncompress the numor before to use this routine");
  EXPECT_EQ(n.Numor, 99);  // the record as it was
  Read_SXTAL_Numor(Fixture("numor_k6.dat"), "K22", n);
  EXPECT_EQ(Message(), " Not Implemented for the SXTAL Instrument name: K22");
  Read_SXTAL_Numor("", "K6", n);
  EXPECT_FALSE(Instrument_Error());
  EXPECT_EQ(n.Numor, 99);
  Read_SXTAL_Numor(Fixture("numor_k6.dat"), "K23", n);
  EXPECT_EQ(Message(), "This numor does not correspond with K23 Format");
  Read_SXTAL_Numor("/no/such/numor", "K27", n);
  EXPECT_EQ(Message(), " Problems trying to read the Numor for K27 Instrument in file /no/such/numor");
  Read_SXTAL_Numor(Fixture("numor_k6.dat"), "k28_hb", n);
  EXPECT_TRUE(Instrument_Error());
  // K6: a frame F block of three values stops; one without values goes on.
  auto l = Lines("numor_k6.dat");
  const std::size_t f2 = Header_Of(l, 'F', 2);
  l[f2] = "       3       0";
  const Variant three(l);
  Read_SXTAL_Numor(three.path(), "K6", n);
  EXPECT_EQ(Message(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:004711");
  l[f2] = "       0       0";
  const Variant none(l);
  Read_SXTAL_Numor(none.path(), "K6", n);
  EXPECT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Step_Params[0], std::vector<float>(7, 0.0f));
  EXPECT_EQ(n.Counts[0][0], 101.0f);
  // An I block with one count too few.
  l = Lines("numor_k6.dat");
  const std::size_t i3 = Header_Of(l, 'I', 3);
  l[i3] = "       3       0";
  const Variant counts(l);
  Read_SXTAL_Numor(counts.path(), "K6", n);
  EXPECT_EQ(Message(), "Problem reading Counts in the Frame: 2");
  EXPECT_EQ(n.Counts[0][3], 104.0f);  // the frames before stay read
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST(SxtalNumors, K28FrameFiles) {
  const std::string file = Fixture("numor_k28.dat");
  int32_t header = 0, frame = 0;
  Count_Header_Frame_Lines(file, header, frame);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(header, 26);
  EXPECT_EQ(frame, 8);
  SXTAL_Numor_Type n;
  Read_SXTAL_Numor(file, "K28", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Numor, 28001);
  EXPECT_EQ(Trim_Text(n.File_Name), file);
  EXPECT_EQ(n.Num_Header_Lines, 26);
  EXPECT_EQ(n.Scan_Type, "        ");  // no q-scan default here
  EXPECT_EQ(n.Selected_Frames, (std::vector<int32_t>{1, 2, 3, 4}));
  ASSERT_EQ(n.Counts.size(), 4u);
  EXPECT_EQ(n.Counts[3], (std::vector<float>{41, 42, 43, 44, 45, 46}));  // after the longer frame 3
  EXPECT_FLOAT_EQ(n.Step_Params[2][0], 3.0f);
  EXPECT_FLOAT_EQ(n.Step_Params[2][4], 20.003f);
  // Frames in any order, repeated, invalid numbers dropped; the header is not read again.
  n.Numor = -1;
  const std::vector<int32_t> pick{5, 4, 0, 2, 4};
  Read_Numor_K28(file, n, &pick);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Numor, -1);
  EXPECT_EQ(n.Selected_Frames, (std::vector<int32_t>{4, 2, 4}));
  EXPECT_EQ(n.Counts[0][0], 41.0f);
  EXPECT_EQ(n.Counts[1][0], 21.0f);
  EXPECT_EQ(n.Counts[2][0], 41.0f);
  const std::vector<int32_t> none{0, 11};
  Read_Numor_K28(file, n, &none);
  EXPECT_EQ(Message(), " Invalid frames selection.");
  EXPECT_TRUE(n.Selected_Frames.empty());
  Read_SXTAL_Numor(file, "K28_HB", n, true);  // same file, header only: nothing read
  EXPECT_FALSE(Instrument_Error());
  // Faults of the file.
  auto l = Lines("numor_k28.dat");
  const std::vector<std::string> no_header(l.begin() + 26, l.end());
  const Variant bare(no_header);
  SXTAL_Numor_Type m;
  Read_Numor_K28(bare.path(), m);
  EXPECT_EQ(Message(), " " + bare.path() + " has no header.");
  const std::vector<std::string> header_only(l.begin(), l.begin() + 27);
  const Variant no_frame(header_only);
  Read_Numor_K28(no_frame.path(), m);
  EXPECT_EQ(Message(), " " + no_frame.path() + " has no frame.");
  Read_Numor_K28("/no/such/frames", m);
  EXPECT_EQ(Message(), " The file /no/such/frames does not exist.");
  auto cut = l;
  cut.resize(26 + 8 + 8 + 3);  // the file ends inside frame 3's S block
  const Variant short_file(cut);
  Read_Numor_K28(short_file.path(), m);
  EXPECT_EQ(Message(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 3, Numor:028001");
  auto frameless = l;  // a header announcing no frame: nothing to read, no fault
  const std::size_t i1 = Header_Of(frameless, 'I', 1);
  frameless[i1 + 1] = frameless[i1 + 1].substr(0, 48) + "       0" + frameless[i1 + 1].substr(56);
  const Variant empty(frameless);
  Clear_Instrument_Error();
  Read_Numor_K28(empty.path(), m);
  EXPECT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(m.Num_Frames, 0);
  EXPECT_TRUE(m.Counts.empty());
  // A header announcing more frames than the file could hold is refused before any table
  // is sized (77,777,777 frames of 6 pixels took gigabytes).
  auto countless = l;
  countless[i1 + 1] = countless[i1 + 1].substr(0, 48) + "77777777" + countless[i1 + 1].substr(56);
  const Variant beyond(countless);
  SXTAL_Numor_Type big;
  Read_Numor_K28(beyond.path(), big);
  EXPECT_EQ(Message(), " The sizes of numor 028001 (pixels, frames) are not valid");
  EXPECT_TRUE(big.Counts.empty());
  auto other = l;
  other[4] = "K6  " + other[4].substr(4);
  const Variant k6(other);
  Read_Numor_K28(k6.path(), m);
  EXPECT_EQ(Message(), "This numor does not match with K28 Format");
}

}  // namespace
// Every number of the K6 numor and of zorvek's detector example, damaged ("0.5x", "0.9.5",
// "abc"), is refused naming the line (its callers name the file), or is a number the reader
// does not take.
TEST(SxtalNumors, EveryNumberIsReadWholeOrTheNumorIsRefusedAtItsLine) {
  // The frames of the example from its line 29 on, a sample of them.
  const std::pair<std::string, std::size_t> files[] = {{Fixture("numor_k6.dat"), 0},
                                                       {std::string(ORVL_SOURCE_DIR) + "/examples/zorvek/detector/000101", 29}};
  for (const auto& [file, frames] : files) {
    std::ifstream in(file);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string name = ::testing::TempDir() + "orvl_sxtal_damaged_" + std::to_string(::getpid()) + ".dat";
    EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                  name, whole.str(), "^\\s*(K6 |Synthetic)", frames,
                  [&](const std::string& t) {
                    std::ofstream(name) << t;
                    SXTAL_Numor_Type n;
                    Read_SXTAL_Numor(name, "K6", n);
                    damaged_numbers_test::Reading_Type r{Instrument_Error(), name + ": " + Message(), ""};
                    std::ostringstream out;
                    out << n.Numor << ' ' << n.Num_Frames << ' ' << n.Num_Pixels << ' ' << n.Preset << ' ' << n.Wave << '\n';
                    for (float v : n.Angles) out << v << ' ';
                    for (float v : n.Conditions) out << v << ' ';
                    for (float v : n.Scans) out << v << ' ';
                    for (const auto& row : n.UB)
                      for (float v : row) out << v << ' ';
                    for (int32_t v : n.Desc_Ints) out << v << ' ';
                    out << '\n';
                    for (const auto& frame : n.Step_Params) {
                      for (float v : frame) out << v << ' ';
                      out << '\n';
                    }
                    for (const auto& frame : n.Counts) {
                      for (float v : frame) out << v << ' ';
                      out << '\n';
                    }
                    r.Result = out.str();
                    return r;
                  }),
              10)
        << file;
    std::remove(name.c_str());
  }
}

}  // namespace orvl
