// The program end to end on its example, the SO4 group of anglesite with its frame points and
// cell: the rigid-body blocks of the .tpcr file, converted back by their own definition (the
// orientation Rz(phi) Ry(theta) Rz(chi), the centre X0 Y0 Z0 and the cell), give the input
// atoms again; and the runs that load nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/tests/output_fault_support.hpp"
#include "programs/brimsel/tests/brimsel_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace text_file_test;
using namespace std::string_literals;
using V3 = std::array<double, 3>;
using M3 = std::array<V3, 3>;
constexpr double Rad = M_PI / 180.0;

V3 Mul(const M3& m, const V3& v) {
  V3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i] += m[i][j] * v[j];
  return r;
}
M3 Mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
V3 Add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Scale(const V3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Cross(const V3& a, const V3& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
V3 Unit(const V3& a) { return Scale(a, 1.0 / std::sqrt(Dot(a, a))); }

M3 Rz(double t) { return {{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}}; }
M3 Ry(double t) { return {{{std::cos(t), 0, std::sin(t)}, {0, 1, 0}, {-std::sin(t), 0, std::cos(t)}}}; }

/// The orthorhombic cell of the example: Cartesian = diag(a, b, c) fractional.
const V3 Cell{8.4803, 5.3989, 6.9597};

struct Block_Atom {
  std::string label;
  V3 x{}, c{};
  std::array<int, 3> connect{};
};
struct Block {
  std::string title;
  std::vector<Block_Atom> atoms;
  V3 centre{};
  double phi = 0, theta = 0, chi = 0;
  int kind = -1;
};

double Field(const std::string& line, std::size_t from, std::size_t width) {
  return std::stod(line.substr(from - 1, width));
}

/// The blocks of the .tpcr file, read by their columns.
std::vector<Block> Read_Blocks(const std::vector<std::string>& lines, std::size_t n_atoms) {
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(" => ", 0) != 0 || (!Has(lines[i], "internal coordinates") && !Has(lines[i], "Z-matrix type:")))
      continue;
    Block b;
    b.title = lines[i];
    std::size_t at = i + 4;  // the empty line and the two comment lines
    for (std::size_t k = 0; k < n_atoms; ++k, at += 4) {
      const std::string& l1 = lines[at];
      const std::string& l3 = lines[at + 2];
      EXPECT_EQ(l1.size(), 86u) << l1;
      Block_Atom a;
      a.label = l1.substr(0, 4);
      a.x = {Field(l1, 12, 9), Field(l1, 21, 9), Field(l1, 30, 9)};
      a.c = {Field(l3, 3, 9), Field(l3, 12, 9), Field(l3, 21, 9)};
      if (k == 0) {
        b.theta = Field(l1, 66, 9);
        b.phi = Field(l1, 75, 9);
        b.centre = {Field(l3, 30, 9), Field(l3, 39, 9), Field(l3, 48, 9)};
        b.chi = Field(l3, 57, 9);
        b.kind = static_cast<int>(Field(l3, 81, 6));
      } else if (b.title.find("Z-matrix") != std::string::npos) {
        a.connect = {static_cast<int>(Field(l1, 65, 4)), static_cast<int>(Field(l1, 69, 4)),
                     static_cast<int>(Field(l1, 73, 4))};
      }
      b.atoms.push_back(a);
    }
    blocks.push_back(b);
  }
  return blocks;
}

/// Cartesian coordinates of a Z-matrix in its own frame: atom 1 at the origin, atom 2 on +X,
/// atom 3 in the XY plane on the side of +Y, every later atom by its distance, bond angle and
/// torsion (i-N1-N2-N3, with the sign of the molecule services: the opposite of IUPAC's).
std::vector<V3> Zmatrix_Cartesian(const std::vector<Block_Atom>& atoms) {
  std::vector<V3> p(atoms.size());
  for (std::size_t k = 1; k < atoms.size(); ++k) {
    const double d = atoms[k].c[0], angle = atoms[k].c[1] * Rad, torsion = atoms[k].c[2] * Rad;
    const V3& a = p[static_cast<std::size_t>(atoms[k].connect[0] - 1)];
    if (k == 1) {
      p[k] = {d, 0, 0};
      continue;
    }
    const V3& b = p[static_cast<std::size_t>(atoms[k].connect[1] - 1)];
    const V3 ab = Unit(Sub(b, a));
    if (k == 2) {
      const V3 y{0, 1, 0};
      const V3 perp = Unit(Sub(y, Scale(ab, Dot(y, ab))));
      p[k] = Add(a, Add(Scale(ab, d * std::cos(angle)), Scale(perp, d * std::sin(angle))));
      continue;
    }
    const V3& c = p[static_cast<std::size_t>(atoms[k].connect[2] - 1)];
    // The frame at a: ab towards b, n normal to the plane (c, b, a), m = ab x n in that plane.
    const V3 n = Unit(Cross(Sub(b, c), Sub(a, b)));
    const V3 m = Cross(ab, n);
    const V3 local{std::cos(angle), std::sin(angle) * std::cos(torsion), -std::sin(angle) * std::sin(torsion)};
    p[k] = Add(a, Scale(Add(Add(Scale(ab, local[0]), Scale(m, local[1])), Scale(n, local[2])), d));
  }
  return p;
}

class Brimsel_Program : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("brimsel_program_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(BRIMSEL_EXAMPLES_DIR) / "so4.qkd", dir / "so4.qkd");
  }
  void TearDown() override { fs::remove_all(dir); }
  int Run(const std::string& args, const std::string& input = "") {
    std::ofstream(dir / "stdin.txt") << input;
    const std::string cmd = "cd '" + dir.string() + "' && '" BRIMSEL_EXE "' " + args + " < stdin.txt > screen.txt 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(Brimsel_Program, BlocksConvertBackToTheInputAtoms) {
  ASSERT_EQ(Run("so4"), 0);
  const std::string screen = Read_File(dir / "screen.txt");
  EXPECT_TRUE(Has(screen, " => Number of molecules read:  1"));
  EXPECT_TRUE(Has(screen, "        Type of coordinates : F"));
  EXPECT_TRUE(Has(screen, " => Program finished ... see output file: so4.tpcr"));
  // The input atoms, from the example file.
  std::vector<V3> input;
  for (const std::string& l : Lines_Of(Read_File(dir / "so4.qkd"))) {
    std::istringstream s(l);
    std::string label, species;
    V3 x;
    if (l.rfind("S ", 0) == 0 || l.rfind("O", 0) == 0) {
      s >> label >> species >> x[0] >> x[1] >> x[2];
      input.push_back(x);
    }
  }
  ASSERT_EQ(input.size(), 5u);
  const auto blocks = Read_Blocks(Lines_Of(Read_File(dir / "so4.tpcr")), input.size());
  ASSERT_EQ(blocks.size(), 3u);
  // Each block: angstrom distance between its atoms put back in the crystal and the input.
  // The Cartesian block keeps 3 decimals of yc and zc, hence its larger tolerance.
  const std::array<double, 3> tolerance{1e-4, 1e-3, 1e-4};
  const std::array<int, 3> kinds{0, 1, 3};
  for (std::size_t b = 0; b < 3; ++b) {
    const Block& block = blocks[b];
    SCOPED_TRACE(block.title);
    EXPECT_EQ(block.kind, kinds[b]);
    const M3 e = Mul(Mul(Rz(block.phi * Rad), Ry(block.theta * Rad)), Rz(block.chi * Rad));
    std::vector<V3> internal;
    if (b == 0) {
      for (const auto& a : block.atoms) {
        const double r = a.c[0], t = a.c[1] * Rad, f = a.c[2] * Rad;
        internal.push_back({r * std::sin(t) * std::cos(f), r * std::sin(t) * std::sin(f), r * std::cos(t)});
      }
    } else if (b == 1) {
      for (const auto& a : block.atoms) internal.push_back(a.c);
    } else {
      internal = Zmatrix_Cartesian(block.atoms);
    }
    for (std::size_t k = 0; k < input.size(); ++k) {
      SCOPED_TRACE(block.atoms[k].label);
      const V3 placed = Add(Mul(e, internal[k]), {block.centre[0] * Cell[0], block.centre[1] * Cell[1],
                                                  block.centre[2] * Cell[2]});
      V3 diff{}, column{};
      for (int i = 0; i < 3; ++i) {
        diff[i] = placed[i] - input[k][i] * Cell[i];
        column[i] = (block.atoms[k].x[i] - input[k][i]) * Cell[i];
      }
      EXPECT_LE(std::sqrt(Dot(diff, diff)), tolerance[b]);
      EXPECT_LE(std::sqrt(Dot(column, column)), 1e-4);  // the x, y, z columns
    }
  }
}

// Any name a file may have is a job: a job of 200 letters, and one of 250 (whose output
// name has the 255 characters a name may have), read and write their own files, and leave a
// job named by their first 150 letters as it was.
TEST_F(Brimsel_Program, LongJobNamesAreTakenWhole) {
  for (const std::size_t length : {200u, 250u}) {
    SCOPED_TRACE(length);
    const std::string job(length, 'j'), cut(150, 'j');
    fs::copy_file(dir / "so4.qkd", dir / (job + ".qkd"), fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "so4.qkd", dir / (cut + ".qkd"), fs::copy_options::overwrite_existing);
    std::ofstream(dir / (cut + ".tpcr")) << "another job\n";
    ASSERT_EQ(Run(job), 0) << Read_File(dir / "screen.txt");
    EXPECT_TRUE(Has(Read_File(dir / (job + ".tpcr")), "PROGRAM BRIMSEL"));
    EXPECT_EQ(Read_File(dir / (cut + ".tpcr")), "another job\n");
    fs::remove(dir / (job + ".qkd"));
    EXPECT_EQ(Run(job), 1);
    EXPECT_TRUE(Has(Read_File(dir / "screen.txt"), job + ".qkd")) << Read_File(dir / "screen.txt");
    EXPECT_EQ(Read_File(dir / (cut + ".tpcr")), "another job\n");
  }
}

TEST_F(Brimsel_Program, RunsThatLoadNothing) {
  EXPECT_EQ(Run("a b c"), 1);
  EXPECT_TRUE(Has(Read_File(dir / "screen.txt"), " => No molecule is loaded!... program interrupted!"));
  EXPECT_FALSE(fs::exists(dir / "b.tpcr"));
  EXPECT_FALSE(fs::exists(dir / "a.tpcr"));
  EXPECT_EQ(Run("absent"), 1);
  EXPECT_TRUE(Has(Read_File(dir / "screen.txt"), "absent.qkd"));
  // The prompts end at the end of the input: a blank input name.
  EXPECT_EQ(Run(""), 1);
  const std::string screen = Read_File(dir / "screen.txt");
  EXPECT_TRUE(Has(screen, " =>  Input Data File (.qkd ): "));
  EXPECT_TRUE(Has(screen, " => No molecule is loaded!... program interrupted!"));
  // Names typed at the prompts.
  EXPECT_EQ(Run("", "so4\nresult.txt\n"), 0);
  EXPECT_TRUE(fs::exists(dir / "result.tpcr"));
}

// What ends a run before its output is complete leaves the output of an earlier run as it
// was: a run that loads nothing (three names, a missing input, an input without molecules,
// a first molecule that cannot be read). An output that cannot be written (a full device, a
// full file system) ends the run with status 1 naming it. A run without a cell converts the
// molecules but ends with status 1. A refused cell line, or a value that its field of the
// output cannot hold, ends the run with status 1 naming the line, and writes nothing.
TEST_F(Brimsel_Program, FailedAndRefusedRunsKeepTheEarlierOutput) {
  namespace of = output_fault_test;
  const std::string earlier = "earlier results\n";
  const std::string so4 = Read_File(fs::path(BRIMSEL_EXAMPLES_DIR) / "so4.qkd");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = so4;
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* What;
    std::string Input;  // so4.qkd ("" keeps the example; "-" removes it)
    bool Full_Device;
    int Status;
    const char* Screen;
    bool Kept;
  };
  const Case cases[] = {
      {"three names", "", false, 1, " => No molecule is loaded!... program interrupted!", true},
      {"a missing input", "-", false, 1, "so4.qkd", true},
      {"no molecule", "CELL 8 5 6 90 90 90\n", false, 1, " => No molecule is loaded!", true},
      {"a first molecule that cannot be read", "MOLEX 5 so4 F\n  0.0 zero\n", false, 1, " => No molecule is loaded!", true},
      {"a damaged atom line", replaced("-0.08580   0.25000", "-0.08580   0.2x5000"), false, 1,
       "  Error in read_molecule: Error reading the atom O1 of the molecule so4: 0.2x5000 is not a number\n"
       "  (file so4.qkd, line 7)",
       true},
      {"a NUL byte in an atom line", replaced("-0.08580   0.25000", "-0.08580   0.2\0005000"s), false, 1,
       " => The line cannot be read (file so4.qkd, line 7): it holds a NUL byte at column 25", true},
      {"a full device", "", true, 1, " => Error writing file: so4.tpcr (No space left on device)", false},
      {"no cell", "MOLE 3 zm Z\nC1 C 0 0 0\nC2 C 1.5 0 0 1 0 0\nC3 C 1.5 109.5 0 2 1 0\n", false, 1,
       " => No cell given! ... program interrupted!", false},
      {"a refused cell", replaced("CELL 8.4803", "CELL -8.4803"), false, 1,
       " => Cell line rejected (file so4.qkd, line 2): cell edge a = -8.4803 must be above 0", true},
      {"a cell of NaN", replaced("90.0000 90.0000 90.0000", "90.0000 NaN 90.0000"), false, 1,
       " => Cell line rejected (file so4.qkd, line 2): the number NaN is not finite", true},
      {"a coordinate of 2e9", replaced("0.05940   0.25000", "2e9   0.25000"), false, 1,
       " => file so4.qkd, line 6 (atom S of molecule so4): the fractional coordinate 2e+09 cannot be written", true},
      {"a connectivity of 2e9", replaced("0.58910  0 0 0", "0.58910  2000000000 0 0"), false, 1,
       " => file so4.qkd, line 7 (atom O1 of molecule so4): the connectivity 2000000000 cannot be written in its field of 4",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(BRIMSEL_EXAMPLES_DIR) / "so4.qkd", dir / "so4.qkd");
    if (c.Input == "-") fs::remove(dir / "so4.qkd");
    else if (!c.Input.empty()) std::ofstream(dir / "so4.qkd") << c.Input;
    if (c.Full_Device) {
      if (!of::Link_To_Full_Device(dir / "so4.tpcr")) continue;
    } else {
      std::ofstream(dir / "so4.tpcr") << earlier;
    }
    const std::set<std::string> before = of::Names_In(dir);
    EXPECT_EQ(of::Run_In(dir, BRIMSEL_EXE, std::string(c.What) == "three names" ? "so4 so4 so4" : "so4",
                         dir.parent_path() / (dir.filename().string() + ".screen")),
              c.Status);
    const std::string screen = Read_File(dir.parent_path() / (dir.filename().string() + ".screen"));
    EXPECT_TRUE(Has(screen, c.Screen)) << screen;
    EXPECT_EQ(of::Names_In(dir), before) << "no file left beside the output";
    if (c.Full_Device) {
      EXPECT_TRUE(fs::is_character_file(dir / "so4.tpcr.full-device"));
    } else if (c.Kept) {
      EXPECT_EQ(Read_File(dir / "so4.tpcr"), earlier);
    } else {
      EXPECT_TRUE(Has(Read_File(dir / "so4.tpcr"), "PROGRAM BRIMSEL")) << "the molecules are written";
    }
  }
  fs::remove(dir.parent_path() / (dir.filename().string() + ".screen"));
}

TEST_F(Brimsel_Program, AFullFileSystemEndsTheRunNamingTheOutput) {
  namespace of = output_fault_test;
  const fs::path small = dir / "small";
  of::Small_File_System disk(small);
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
  fs::copy_file(dir / "so4.qkd", small / "so4.qkd");
  std::ofstream(small / "so4.tpcr") << "earlier results\n";
  disk.Fill();
  EXPECT_EQ(of::Run_In(small, BRIMSEL_EXE, "so4", dir / "screen.txt"), 1);
  EXPECT_TRUE(Has(Read_File(dir / "screen.txt"), "so4.tpcr (No space left on device)")) << Read_File(dir / "screen.txt");
  EXPECT_EQ(Read_File(small / "so4.tpcr"), "earlier results\n");
  EXPECT_EQ(of::Names_In(small), (std::set<std::string>{"filler", "so4.qkd", "so4.tpcr"}));
}

}  // namespace
