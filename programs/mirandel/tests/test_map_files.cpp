// The map files of the front: the binary map files that the real fourier writes for its
// fixtures read back against the full Fourier sums of numpy and cctbx, files cut in every
// section, the map box, and the import of a MAP-format map of a gemmi density
// (tools/mirandel/make_map_format_reference.py) with its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "library/text/fixed_text.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"
#include "programs/fourier/fourier_binary.hpp"
#include "programs/mirandel/input_data.hpp"
#include "programs/mirandel/map_data.hpp"
#include "programs/mirandel/map_files.hpp"
#include "programs/mirandel/tests/mirandel_test_support.hpp"

namespace {

using namespace mv_test;

/// The reference maps of fourier's fixtures: rho_full of Fo at grid points (from 0).
struct Reference_Point {
  int32_t i, j, k;
  double fo;
};

std::vector<Reference_Point> Fourier_Reference(const std::string& name) {
  std::vector<Reference_Point> points;
  for (const std::string& l : File_Lines(std::string(MV_FOURIER_DATA) + "/" + name + "_maps.txt")) {
    std::istringstream w(l);
    std::string key;
    Reference_Point p{};
    if (w >> key && key == "POINT" && w >> p.i >> p.j >> p.k >> p.fo) points.push_back(p);
  }
  return points;
}

/// A fixture of fourier copied and run: the folder with its binary map file.
fs::path Run_Fixture(const std::string& name) {
  const fs::path dir = Scratch("fixture_" + name);
  for (const char* ext : {".inp", ".fou"})
    fs::copy_file(std::string(MV_FOURIER_DATA) + "/" + name + ext, dir / (name + ext));
  EXPECT_EQ(Run_Fourier_In(dir, name), 0) << name;
  return dir;
}

void Read_Bin(mv::Mirandel_Type& m, const fs::path& file, bool peaks = true) {
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  mv::Read_Map_File(m, in, peaks);
}

class Fourier_Fixture : public ::testing::TestWithParam<std::string> {};

// The map of each fixture is the half-space sum (rho_full + F000/V)/2 with F000 = 0: the
// front's grid holds numpy's and cctbx's values at the reference points.
TEST_P(Fourier_Fixture, BinaryMapReadsBackToTheFullFourierSums) {
  const std::string name = GetParam();
  const fs::path dir = Run_Fixture(name);
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  Read_Bin(m, dir / (name + ".bin"));
  ASSERT_FALSE(m.front.error_flag) << m.front.failure;
  EXPECT_EQ(m.input.nx, 32);
  EXPECT_EQ(m.input.ny, 32);
  EXPECT_EQ(m.input.nz, 32);
  EXPECT_EQ(m.map.release, "04.06");
  EXPECT_EQ(m.input.input_file, name + ".inp");
  EXPECT_EQ(m.input.refl_file, name + ".fou");
  EXPECT_EQ(m.input.synth_type, mv::Fobs_Synthesis);
  EXPECT_EQ(m.map.rho.Extent, (std::array<int32_t, 3>{32, 32, 32}));
  EXPECT_EQ(m.map.rho_box.Extent, (std::array<int32_t, 3>{33, 33, 33}));
  EXPECT_EQ(m.map.step, (std::array<float, 3>{1.0f / 32, 1.0f / 32, 1.0f / 32}));
  EXPECT_EQ(m.map.x_range, (std::array<float, 2>{0.0f, 1.0f}));
  const std::vector<Reference_Point> ref = Fourier_Reference(name);
  ASSERT_FALSE(ref.empty());
  double top = 0;
  for (const auto& p : ref) top = std::max(top, std::fabs(p.fo));
  for (const auto& p : ref)
    EXPECT_NEAR(m.map.rho(p.i + 1, p.j + 1, p.k + 1), 0.5 * p.fo, 2e-5 * top + 1e-5) << name << " " << p.i;
  // The box of the whole cell repeats the first plane at its far side.
  for (int32_t j = 1; j <= 33; j += 8)
    for (int32_t k = 1; k <= 33; k += 8) {
      EXPECT_EQ(m.map.rho_box(33, j, k), m.map.rho_box(1, j, k));
      EXPECT_EQ(m.map.rho_box(5, j, k), m.map.rho(5, j <= 32 ? j : 1, k <= 32 ? k : 1));
    }
  // Extremes of the box and the statistics of the file against the values themselves.
  double sum = 0, sum2 = 0;
  float lo = m.map.rho.Values[0], hi = lo;
  for (float v : m.map.rho.Values) {
    sum += v;
    sum2 += static_cast<double>(v) * v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const double n = static_cast<double>(m.map.rho.Values.size()), mean = sum / n;
  EXPECT_EQ(m.map.rho_min, lo);
  EXPECT_EQ(m.map.rho_max, hi);
  EXPECT_NEAR(m.map.rho_mean, mean, 1e-4 * (std::fabs(hi) + std::fabs(lo)));
  EXPECT_NEAR(m.map.rho_sigma, std::sqrt(sum2 / n - mean * mean), 1e-3 * m.map.rho_sigma);
  // With the peak search of the fixtures the map's atoms are followed by the peaks (the
  // peaks at no atom: the atoms themselves carry the numbers of theirs); the job made from
  // the map takes its atoms, never its peaks.
  EXPECT_EQ(m.input.npeaks_wanted, 10);
  int32_t peaks = 0;
  for (const auto& a : m.map.atoms.Atoms) peaks += a.Label.rfind("Pk_", 0) == 0;
  EXPECT_GT(peaks, 0);
  EXPECT_EQ(m.map.atoms.Atom_Count, 3 + peaks);
  EXPECT_EQ(m.input.atoms.Atom_Count, 3);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Fourier_Fixture, ::testing::Values("centric", "acentric", "centred"));

// A binary map file cut anywhere fails in the section it was cut in, with that section's
// message, and keeps the sections read before; cut after the map, only the peaks fail.
TEST(Binary_Map, FilesCutInEverySectionFailWithTheirMessage) {
  const fs::path dir = Run_Fixture("acentric");
  const std::string whole = File_Text(dir / "acentric.bin");
  const std::vector<std::string> order = {"(Title)",
                                          "Version of Fourier-Mirandel",
                                          "(Cell...)",
                                          "(Symmetry...)",
                                          "(Number of Atoms ...)",
                                          "(Files...)",
                                          "(Variables...)",
                                          "(Grid size of FFT...)",
                                          "",  // the statistics: the flag alone
                                          "(Density Map...)",
                                          "( Peaks data...)"};
  std::size_t last = 0;
  std::map<std::size_t, int> seen;
  // Every byte but in the long run of the density values.
  for (std::size_t cut = 0; cut < whole.size(); cut += cut > 4096 && cut + 1024 < whole.size() ? 97 : 1) {
    mv::Mirandel_Type m;
    mv::Reset_Input_Data(m);
    std::istringstream in(whole.substr(0, cut), std::ios::binary);
    mv::Read_Map_File(m, in, true);
    ASSERT_TRUE(m.front.error_flag) << "cut at " << cut;
    std::size_t section = order.size();
    for (std::size_t s = 0; s < order.size(); ++s)
      if (!order[s].empty() && m.front.failure.find(order[s]) != std::string::npos) section = s;
    if (m.front.failure.empty()) section = 8;
    // Cut in the statistics or the values, the map file still holds the grid read.
    if (section >= 8) {
      EXPECT_EQ(m.input.nx, 32) << cut;
    }
    ASSERT_LT(section, order.size()) << cut << ": " << m.front.failure;
    EXPECT_GE(section, last) << "cut at " << cut;
    last = section;
    ++seen[section];
    if (section >= 1) {
      EXPECT_EQ(m.input.title.substr(0, 8), "acentric");
    }
  }
  for (std::size_t s = 0; s < order.size(); ++s) EXPECT_GT(seen[s], 0) << "section " << s;
  mv::Mirandel_Type m;
  std::istringstream in(whole, std::ios::binary);
  mv::Read_Map_File(m, in, true);
  EXPECT_FALSE(m.front.error_flag) << m.front.failure;
}

// A grid that announces more values than the file holds is refused before anything is
// allocated for it.
TEST(Binary_Map, AGridLargerThanTheFileIsRefused) {
  fr::Fourier_Job job;
  job.title = "big";
  job.nx = job.ny = job.nz = 2;
  job.rho = orvl::Map_Array_Type(2, 2, 2, 1.0f);
  job.x_range = job.y_range = job.z_range = {0.0f, 1.0f};
  std::ostringstream out(std::ios::binary);
  fr::Write_Binary_Map_Sections(job, out);
  std::string bytes = out.str();
  // Before the 8 values: the statistics (8 bytes), the steps (12), the ranges (24), the
  // extremes (8) and the three counts.
  const std::size_t grid_at = bytes.size() - 8 * 4 - 8 - 12 - 24 - 8 - 12;
  // Counts whose product is large, and counts whose product overflows 64 bits.
  for (const std::array<int32_t, 3>& grid : {std::array<int32_t, 3>{1000000, 1000000, 1000000},
                                             std::array<int32_t, 3>{1 << 26, 1 << 26, 1 << 25}}) {
    for (std::size_t a = 0; a < 3; ++a) std::memcpy(&bytes[grid_at + 4 * a], &grid[a], 4);
    mv::Mirandel_Type m;
    std::istringstream in(bytes, std::ios::binary);
    mv::Read_Map_File(m, in, true);
    EXPECT_TRUE(m.front.error_flag);
    EXPECT_NE(m.front.failure.find("(Density Map...)"), std::string::npos) << m.front.failure;
    EXPECT_TRUE(m.map.rho.Values.empty());
  }
}

// ---------------------------------------------------------------------------
// The map box
// ---------------------------------------------------------------------------
mv::Mirandel_Type Ramp_Map(int32_t nx, int32_t ny, int32_t nz) {
  mv::Mirandel_Type m;
  m.input.nx = nx;
  m.input.ny = ny;
  m.input.nz = nz;
  m.input.cell.Cell_Ang = {90.0f, 90.0f, 90.0f};
  mv::Allocate_Map_Arrays(m);
  for (int32_t k = 1; k <= nz; ++k)
    for (int32_t j = 1; j <= ny; ++j)
      for (int32_t i = 1; i <= nx; ++i) m.map.rho(i, j, k) = static_cast<float>(i + 10 * j + 100 * k);
  m.map.x_range = m.map.y_range = m.map.z_range = {0.0f, 1.0f};
  m.map.step = {1.0f / nx, 1.0f / ny, 1.0f / nz};
  return m;
}

TEST(Map_Box, ShiftedBoxFallsOnGridPointsAndWraps) {
  mv::Mirandel_Type m = Ramp_Map(8, 4, 2);
  m.map.x_range = {0.5f, 1.5f};
  mv::Build_Map_Box(m);
  for (int32_t i = 1; i <= 9; ++i) {
    const int32_t source = ((i - 1 + 4) % 8) + 1;
    EXPECT_FLOAT_EQ(m.map.rho_box(i, 2, 1), m.map.rho(source, 2, 1)) << i;
  }
  EXPECT_EQ(m.map.rho_box(9, 3, 2), m.map.rho_box(1, 3, 2));
  // Halfway between grid points along b the value is the mean of the two.
  m.map.x_range = {0.0f, 1.0f};
  m.map.y_range = {0.125f, 1.125f};
  m.map.step = {1.0f / 8, 1.0f / 4, 1.0f / 2};
  mv::Build_Map_Box(m);
  EXPECT_FLOAT_EQ(m.map.rho_box(1, 1, 1), 0.5f * (m.map.rho(1, 1, 1) + m.map.rho(1, 2, 1)));
  EXPECT_FLOAT_EQ(m.map.rho_box(1, 4, 1), 0.5f * (m.map.rho(1, 4, 1) + m.map.rho(1, 1, 1)));
  EXPECT_EQ(m.map.rho_min, *std::min_element(m.map.rho_box.Values.begin(), m.map.rho_box.Values.end()));
}

TEST(Map_Box, MonoclinicCellMarksOnlyThePlaneOfCAndA) {
  mv::Mirandel_Type m = Ramp_Map(4, 4, 4);
  m.input.cell.Cell_Ang = {90.0f, 110.0f, 90.0f};
  mv::Build_Map_Box(m);
  EXPECT_EQ(m.map.oblique, (std::array<bool, 3>{false, false, true}));
  // Coordinates within 1e-4 of the cell edges are the edges themselves.
  m.map.x_range = {-0.00005f, 0.99995f};
  mv::Build_Map_Box(m);
  EXPECT_FLOAT_EQ(m.map.rho_box(1, 1, 1), m.map.rho(1, 1, 1));
  EXPECT_FLOAT_EQ(m.map.rho_box(5, 1, 1), m.map.rho(1, 1, 1));
}

// ---------------------------------------------------------------------------
// MAP-format maps
// ---------------------------------------------------------------------------
struct Gemmi_Reference {
  std::array<int32_t, 3> grid{};
  std::array<double, 4> stats{};  // max, min, mean, sigma
  std::vector<std::pair<std::array<int32_t, 3>, double>> points;
  std::array<int32_t, 3> maximum{};
};

Gemmi_Reference Read_Gemmi_Reference() {
  Gemmi_Reference r;
  for (const std::string& l : File_Lines(Data("gemmi_density_reference.txt"))) {
    std::istringstream w(l);
    std::string key;
    w >> key;
    if (key == "GRID") w >> r.grid[0] >> r.grid[1] >> r.grid[2];
    if (key == "STATISTICS") w >> r.stats[0] >> r.stats[1] >> r.stats[2] >> r.stats[3];
    if (key == "MAXIMUM") w >> r.maximum[0] >> r.maximum[1] >> r.maximum[2];
    if (key == "POINT") {
      std::array<int32_t, 3> p{};
      double v = 0;
      w >> p[0] >> p[1] >> p[2] >> v;
      r.points.emplace_back(p, v);
    }
  }
  return r;
}

/// Imports `map` (in `dir`) into `dir`/job.bin and reads that back as Open does.
void Import_And_Read(mv::Mirandel_Type& m, const fs::path& map) {
  mv::Reset_Input_Data(m);
  m.input.map_file = map.string();
  m.input.bin_file = mv::Binary_Name_Of(m.input.map_file);
  mv::Import_Map_File(m);
  if (m.front.error_flag) return;
  Read_Bin(m, m.input.bin_file, false);
}

TEST(Map_Format, GemmiDensityImportsToTheSameValues) {
  const fs::path dir = Scratch("gemmi");
  fs::copy_file(Data("gemmi_density.map"), dir / "gemmi.density.map");
  const Gemmi_Reference ref = Read_Gemmi_Reference();
  mv::Mirandel_Type m;
  m.input.synth_type = mv::Fcal_Patterson;
  m.input.f000 = 12.0f;
  Import_And_Read(m, dir / "gemmi.density.map");
  ASSERT_FALSE(m.front.error_flag) << m.front.failure;
  // The binary name keeps the dotted stem: the base name cut at its last ".".
  EXPECT_EQ(fs::path(m.input.bin_file).filename(), "gemmi.density.bin");
  EXPECT_TRUE(fs::exists(dir / "gemmi.density.bin"));
  EXPECT_EQ((std::array<int32_t, 3>{m.input.nx, m.input.ny, m.input.nz}), ref.grid);
  EXPECT_EQ(m.input.title, "Acentric S O C test structure (gemmi X-ray density)");
  EXPECT_EQ(m.input.synth_type, mv::Fobs_Synthesis);
  EXPECT_EQ(m.input.f000, 0.0f);
  EXPECT_EQ(m.input.scale, 1.0f);
  EXPECT_EQ(m.input.npeaks_wanted, 0);
  EXPECT_EQ(m.input.atoms.Atom_Count, 3);
  EXPECT_NEAR(m.input.cell.Cell_Len[1], 7.0f, 1e-5f);
  EXPECT_EQ(orvl::Trim_Text(m.map.space_group.HM_Symbol), "P 21 21 21");
  for (const auto& [p, v] : ref.points) EXPECT_FLOAT_EQ(m.map.rho(p[0], p[1], p[2]), static_cast<float>(v));
  EXPECT_FLOAT_EQ(m.map.rho_max, static_cast<float>(ref.stats[0]));
  EXPECT_FLOAT_EQ(m.map.rho_min, static_cast<float>(ref.stats[1]));
  EXPECT_NEAR(m.map.rho_mean, ref.stats[2], 1e-5 * ref.stats[0]);
  EXPECT_NEAR(m.map.rho_sigma, ref.stats[3], 1e-4 * ref.stats[3]);
  EXPECT_EQ(m.map.step, (std::array<float, 3>{1.0f / ref.grid[0], 1.0f / ref.grid[1], 1.0f / ref.grid[2]}));
  EXPECT_EQ(m.map.rho(ref.maximum[0], ref.maximum[1], ref.maximum[2]), m.map.rho_max);
}

// Every number of the example map, damaged ("0.5x", "0.9.5", "abc"), is refused naming the
// file and the line, or is a number the import does not take.
TEST(Map_Format, EveryNumberOfTheExampleIsReadWholeOrTheFileIsRefusedAtItsLine) {
  const fs::path dir = Scratch("damaged");
  std::ifstream in(fs::path(MV_EXAMPLES_DIR) / "mirandel" / "acentric_density.map");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = "acentric_density.map";
  EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                name, text, "^\\s*SPGR", 11,
                [&](const std::string& t) {
                  Write_Text(dir / name, t);
                  mv::Mirandel_Type m;
                  Import_And_Read(m, dir / name);
                  damaged_numbers_test::Reading_Type r{m.front.error_flag, m.front.failure, ""};
                  if (r.Refused) return r;
                  std::ostringstream out;
                  out << m.input.nx << ' ' << m.input.ny << ' ' << m.input.nz << '\n';
                  for (float c : m.input.cell.Cell_Len) out << c << ' ';
                  for (float c : m.input.cell.Cell_Ang) out << c << ' ';
                  for (int32_t a = 0; a < m.input.atoms.Atom_Count; ++a)
                    for (float x : m.input.atoms.Atoms[static_cast<std::size_t>(a)].Pos) out << x << ' ';
                  out << '\n';
                  for (int32_t k = 1; k <= m.input.nz; ++k)
                    for (int32_t j = 1; j <= m.input.ny; ++j)
                      for (int32_t i = 1; i <= m.input.nx; ++i) out << m.map.rho(i, j, k) << ' ';
                  r.Result = out.str();
                  return r;
                }),
            10);
}

// Eight values a line of a 4 x 4 x 2 map: the index along a runs fastest.
TEST(Map_Format, ValuesLandWithTheIndexAlongAFastest) {
  const fs::path dir = Scratch("order");
  std::string text = "any\nsmall map\nCELL 4 4 4 90 90 90\nSPGR P 1\n GRID 4 4 2 0 3 0 3 0 1\nDENSITY_MAP\n";
  for (int v = 1; v <= 32; ++v) text += std::to_string(v) + (v % 8 == 0 ? "\n" : ", ");
  Write_Text(dir / "small.map", text);
  mv::Mirandel_Type m;
  Import_And_Read(m, dir / "small.map");
  ASSERT_FALSE(m.front.error_flag) << m.front.failure;
  EXPECT_EQ(m.map.rho(1, 2, 1), 5.0f);
  EXPECT_EQ(m.map.rho(4, 4, 2), 32.0f);
  EXPECT_EQ(m.map.rho(2, 1, 2), 18.0f);
}

// The refusals of the import, each naming what it met.
TEST(Map_Format, MalformedFilesAreRefusedWithTheirMessage) {
  const std::string head = "any\ntitle\nCELL 4 4 4 90 90 90\nSPGR P 1\n";
  const std::string values = "1 2 3 4 5 6 7 8\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no grid line", head + "grid 2 2 2 0 1 0 1 0 1\nDENSITY_MAP\n" + values,
       "Opening the Ascii File in MAP format (Grid Dimensions): "},
      {"end before the grid", head + "! no grid\n", "Opening the Ascii File in MAP format (Grid Dimensions): "},
      {"short grid line", head + "GRID 2 2 2 0 1\nDENSITY_MAP\n" + values,
       "Opening the Ascii File in MAP format (Grid Dimensions): "},
      {"zero count", head + "GRID 2 0 2 0 1 0 1 0 1\nDENSITY_MAP\n" + values,
       "Opening the Ascii File in MAP format (Grid Dimensions): "},
      {"indented keyword", head + "GRID 2 2 2 0 1 0 1 0 1\n DENSITY_MAP\n" + values, "Keyword DENSITY_MAP not provided!"},
      {"too few values", head + "GRID 2 2 2 0 1 0 1 0 1\nDENSITY_MAP\n1 2 3\n",
       "Error reading the Ascii File in MAP format (data): "},
      {"not a number", head + "GRID 2 2 2 0 1 0 1 0 1\nDENSITY_MAP\n1 2 x 4 5 6 7 8\n",
       "Error reading the Ascii File in MAP format (data): "},
      {"second point", head + "GRID 2 2 2 0 1 0 1 0 1\nDENSITY_MAP\n1 2 3.9.0 4 5 6 7 8\n",
       "Error reading the Ascii File in MAP format (data): "},
      {"an infinity", head + "GRID 2 2 2 0 1 0 1 0 1\nDENSITY_MAP\n1 2 3 inf 5 6 7 8\n",
       "Error reading the Ascii File in MAP format (data): "},
      {"not a number at all", head + "GRID 2 2 2 0 1 0 1 0 1\nDENSITY_MAP\n1 2 3 4 nan 6 7 8\n",
       "Error reading the Ascii File in MAP format (data): "},
      {"huge grid", head + "GRID 100000 100000 100000 0 1 0 1 0 1\nDENSITY_MAP\n" + values,
       "Error reading the Ascii File in MAP format (data): "},
      {"grid past 64 bits", head + "GRID 67108864 67108864 33554432 0 1 0 1 0 1\nDENSITY_MAP\n" + values,
       "Error reading the Ascii File in MAP format (data): "},
  };
  for (const Case& c : cases) {
    const fs::path dir = Scratch("bad");
    Write_Text(dir / "bad.map", c.text);
    mv::Mirandel_Type m;
    Import_And_Read(m, dir / "bad.map");
    EXPECT_TRUE(m.front.error_flag) << c.what;
    EXPECT_EQ(m.front.failure.rfind(c.message, 0), 0u) << c.what << ": " << m.front.failure;
    EXPECT_NE(m.front.failure.find("bad.map"), std::string::npos) << c.what << ": " << m.front.failure;
    EXPECT_FALSE(fs::exists(dir / "bad.bin")) << c.what;
  }
  // The line of a grid line that does not read is named with it.
  const fs::path dir = Scratch("bad_line");
  Write_Text(dir / "bad.map", head + "GRID 2 2\nDENSITY_MAP\n" + values);
  mv::Mirandel_Type m;
  Import_And_Read(m, dir / "bad.map");
  EXPECT_NE(m.front.failure.find("line 5: GRID 2 2"), std::string::npos) << m.front.failure;
}

// The binary map of an import goes beside the text map under a name the program makes: one
// there that the window did not write (the map of a Fourier run) is replaced only after a
// question, and No (preselected: no kit answers here) imports nothing and says nothing more.
TEST(Map_Format, AnImportAsksBeforeItReplacesABinaryMapTheWindowDidNotWrite) {
  const fs::path dir = Scratch("asks");
  Write_Text(dir / "run.map", "any\nfirst\nCELL 4 4 4 90 90 90\nSPGR P 1\nGRID 1 1 2 0 0 0 0 0 1\nDENSITY_MAP\n9 -1\n");
  Write_Text(dir / "run.bin", "the map of a Fourier run\n");
  mv::Mirandel_Type m;
  ::testing::internal::CaptureStderr();
  Import_And_Read(m, dir / "run.map");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(m.front.error_flag);
  EXPECT_EQ(m.front.failure, "");
  EXPECT_EQ(File_Text(dir / "run.bin"), "the map of a Fourier run\n");
  EXPECT_NE(said.find("The binary map file " + (dir / "run.bin").string() + " exists already."), std::string::npos)
      << said;
}

// Values in the G14.5 columns of the library's bond-valence maps read, and a second import
// into the same binary name replaces the first.
TEST(Map_Format, ASecondImportReplacesTheBinaryFile) {
  const fs::path dir = Scratch("twice");
  std::string text = "any\nfirst\nCELL 4 4 4 90 90 90\nSPGR P 1\nGRID 2 2 2 0 1 0 1 0 1\nDENSITY_MAP\n"
                     "   1.0000       2.0000       3.0000       4.0000       5.0000       6.0000       7.0000   "
                     "    8.0000    \n";
  Write_Text(dir / "twice.map", text);
  mv::Mirandel_Type m;
  Import_And_Read(m, dir / "twice.map");
  ASSERT_FALSE(m.front.error_flag) << m.front.failure;
  EXPECT_EQ(m.map.rho_max, 8.0f);
  Write_Text(dir / "twice.map", "any\nsecond\nCELL 4 4 4 90 90 90\nSPGR P 1\nGRID 1 1 2 0 0 0 0 0 1\nDENSITY_MAP\n9 -1\n");
  Import_And_Read(m, dir / "twice.map");
  ASSERT_FALSE(m.front.error_flag) << m.front.failure;
  EXPECT_EQ(m.input.title, "second");
  EXPECT_EQ(m.map.rho.Extent, (std::array<int32_t, 3>{1, 1, 2}));
  EXPECT_EQ(m.map.rho_min, -1.0f);
}


// The binary map of an import never replaces the text map it is made from: a map named
// <stem>.bin, or whose <stem>.bin is a link to it or a hard link of it, is refused naming
// both, and keeps its text.
TEST(Map_Format, AnImportWhoseBinaryFileIsTheMapItselfIsRefused) {
  const std::string text = "any\ntitle\nCELL 4 4 4 90 90 90\nSPGR P 1\nGRID 1 1 2 0 0 0 0 0 1\nDENSITY_MAP\n9 -1\n";
  enum class Laid { Named_Bin, Symbolic_Link, Hard_Link };
  for (const Laid laid : {Laid::Named_Bin, Laid::Symbolic_Link, Laid::Hard_Link}) {
    SCOPED_TRACE(laid == Laid::Named_Bin ? "named .bin" : laid == Laid::Symbolic_Link ? "a link" : "a hard link");
    const fs::path dir = Scratch("itself");
    const fs::path map = dir / (laid == Laid::Named_Bin ? "self.bin" : "self.map");
    Write_Text(map, text);
    if (laid == Laid::Symbolic_Link) fs::create_symlink(map, dir / "self.bin");
    if (laid == Laid::Hard_Link) fs::create_hard_link(map, dir / "self.bin");
    mv::Mirandel_Type m;
    mv::Reset_Input_Data(m);
    m.input.map_file = map.string();
    m.input.bin_file = mv::Binary_Name_Of(m.input.map_file);
    mv::Import_Map_File(m);
    EXPECT_TRUE(m.front.error_flag);
    EXPECT_NE(m.front.failure.find("Refused to write file: " + (dir / "self.bin").string() + " (it is the input " + map.string()),
              std::string::npos)
        << m.front.failure;
    EXPECT_EQ(File_Text(map), text);
  }
}

}  // namespace
