// The Fourier-map program end to end: its maps of three small structures against the
// full Fourier sums of numpy, cctbx and gemmi (through the relation of its half-space
// sum), the binary map file read back section by section, the peaks at the atoms, and
// the command line, the instruction reader, the reflection reader and the grid choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library/text/tests/output_fault_support.hpp"
#include "library/atoms/atom_records.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/byte_stream.hpp"
#include "programs/fourier/fourier_grid.hpp"
#include "programs/fourier/fourier_job.hpp"
#include "programs/fourier/fourier_run.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace fs = std::filesystem;

namespace fr {
namespace {

std::string Data(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }

/// A scratch folder of its own for each run.
fs::path Scratch(const std::string& name) {
  const fs::path p = scratch_root::Scratch_Root() / ("fourier_" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

/// Runs the program in `dir` with `args`, standard input from /dev/null; its exit status.
int Run_Fourier_In(const fs::path& dir, const std::vector<std::string>& args, std::string* console = nullptr) {
  std::string cmd = "cd '" + dir.string() + "' && '" + std::string(FOURIER_EXE) + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " < /dev/null > console.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  if (console) {
    std::ifstream in(dir / "console.txt");
    std::stringstream s;
    s << in.rdbuf();
    *console = s.str();
  }
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

/// Copies a case and writes its instruction file with `four` replaced.
fs::path Prepare(const std::string& name, const std::string& four, const std::string& extra = "") {
  const fs::path dir = Scratch(name);
  fs::copy_file(Data(name + ".fou"), dir / (name + ".fou"));
  std::ofstream out(dir / (name + ".inp"));
  for (const std::string& l : Lines(Data(name + ".inp"))) out << (l.rfind("FOUR", 0) == 0 ? four : l) << "\n";
  out << extra;
  return dir;
}

// ---------------------------------------------------------------------------
// The binary map file, read back section by section
// ---------------------------------------------------------------------------
struct Binary_Map {
  std::string Title, Release;
  orvl::Cell_Type Cell;
  orvl::Space_Group_Type Group;
  orvl::Atom_Site_List_Type Atoms, Peaks;
  std::array<std::string, 4> Files;
  std::array<int32_t, 9> Columns{};
  int32_t List_State = 0, Synth = 0, Npeaks = 0, Nx = 0, Ny = 0, Nz = 0;
  std::array<float, 3> Dist{};
  float F000 = 0, Scale = 0, Smin = 0, Smax = 0, Sig = 0, Rho_Min = 0, Rho_Max = 0, Mean = 0, Sigma = 0;
  std::array<float, 6> Ranges{};
  std::array<float, 3> Step{};
  std::vector<float> Rho;
  bool At_End = false;
};

Binary_Map Read_Binary(const fs::path& p) {
  namespace bs = orvl::byte_stream;
  std::ifstream in(p, std::ios::binary);
  Binary_Map b;
  bool ok = bs::Get_Text(in, b.Title, 80) && bs::Get_Text(in, b.Release, 5);
  EXPECT_TRUE(ok);
  orvl::Read_Bin_Cell(b.Cell, in, ok);
  EXPECT_TRUE(ok) << "cell";
  orvl::Read_Bin_SpaceGroup(b.Group, in, ok);
  EXPECT_TRUE(ok) << "group";
  orvl::Read_Binary_Atom_List(b.Atoms, in, ok);
  EXPECT_TRUE(ok) << "atoms";
  for (auto& f : b.Files) ok = ok && bs::Get_Text(in, f, 150);
  for (auto& c : b.Columns) ok = ok && bs::Get_Int32(in, c);
  ok = ok && bs::Get_Int32(in, b.List_State);
  for (auto& d : b.Dist) ok = ok && bs::Get_Float(in, d);
  ok = ok && bs::Get_Float(in, b.F000) && bs::Get_Float(in, b.Scale) && bs::Get_Int32(in, b.Synth) &&
       bs::Get_Float(in, b.Smin) && bs::Get_Float(in, b.Smax) && bs::Get_Float(in, b.Sig) &&
       bs::Get_Int32(in, b.Npeaks);
  ok = ok && bs::Get_Int32(in, b.Nx) && bs::Get_Int32(in, b.Ny) && bs::Get_Int32(in, b.Nz) &&
       bs::Get_Float(in, b.Rho_Min) && bs::Get_Float(in, b.Rho_Max);
  for (auto& r : b.Ranges) ok = ok && bs::Get_Float(in, r);
  for (auto& s : b.Step) ok = ok && bs::Get_Float(in, s);
  ok = ok && bs::Get_Float(in, b.Mean) && bs::Get_Float(in, b.Sigma);
  EXPECT_TRUE(ok) << "files, variables, grid, statistics";
  b.Rho.resize(static_cast<std::size_t>(b.Nx) * b.Ny * b.Nz);
  for (auto& v : b.Rho) ok = ok && bs::Get_Float(in, v);
  EXPECT_TRUE(ok) << "map";
  if (b.Npeaks > 0) {
    orvl::Read_Binary_Atom_List(b.Peaks, in, ok);
    EXPECT_TRUE(ok) << "peaks";
  }
  in.peek();
  b.At_End = in.eof();
  return b;
}

struct Reference {
  double Volume = 0;
  int32_t Reflections = 0;
  std::vector<std::pair<std::string, orvl::Real_Vector_3>> Sites;
  struct Point {
    int32_t i, j, k;
    std::array<double, 5> rho;
  };
  std::vector<Point> Points;
};

Reference Read_Reference(const std::string& name) {
  Reference r;
  for (const std::string& l : Lines(Data(name + "_maps.txt"))) {
    std::istringstream w(l);
    std::string key;
    w >> key;
    if (key == "VOLUME") w >> r.Volume;
    if (key == "REFLECTIONS") w >> r.Reflections;
    if (key == "SITE") {
      std::string label;
      orvl::Real_Vector_3 x;
      w >> label >> x[0] >> x[1] >> x[2];
      r.Sites.emplace_back(label, x);
    }
    if (key == "POINT") {
      Reference::Point p{};
      w >> p.i >> p.j >> p.k;
      for (double& v : p.rho) w >> v;
      r.Points.push_back(p);
    }
  }
  return r;
}

struct Synthesis_Case {
  const char* Four;
  int32_t Type;
  int Column;  // of the reference maps
};

const std::vector<Synthesis_Case> Syntheses{{"FOUR FOBS", 1, 0}, {"FOUR FCAL", 2, 1}, {"FOUR DIFF", 3, 2},
                                            {"FOUR PATT FOSQ", 4, 3}, {"FOUR PATT FCSQ", 5, 4}};

class Fourier_Maps : public ::testing::TestWithParam<std::string> {};

/// Runs every synthesis of the job `name` and compares its maps with the reference maps of `ref_name`.
void Expect_Maps_Of_Reference(const std::string& name, const std::string& ref_name) {
  const Reference ref = Read_Reference(ref_name);
  for (const Synthesis_Case& s : Syntheses) {
    const fs::path dir = Prepare(name, s.Four);
    ASSERT_EQ(Run_Fourier_In(dir, {name}), 0) << name << " " << s.Four;
    const Binary_Map b = Read_Binary(dir / (name + ".bin"));
    EXPECT_TRUE(b.At_End);
    EXPECT_EQ(b.Synth, s.Type);
    ASSERT_EQ(b.Nx, 32);
    ASSERT_EQ(b.Rho.size(), 32u * 32u * 32u);
    double top = 0;
    for (const auto& p : ref.Points) top = std::max(top, std::fabs(p.rho[static_cast<std::size_t>(s.Column)]));
    for (const auto& p : ref.Points) {
      // Each stored half-space element counts once: the map is (rho_full + F000/V)/2,
      // F000 = 0 here.
      const double want = 0.5 * p.rho[static_cast<std::size_t>(s.Column)];
      const float got = b.Rho[static_cast<std::size_t>(p.i + 32 * (p.j + 32 * p.k))];
      EXPECT_NEAR(got, want, 2e-5 * top + 1e-5) << name << " " << s.Four << " at " << p.i << " " << p.j << " " << p.k;
    }
  }
}

TEST_P(Fourier_Maps, AgreeWithTheFullFourierSums) { Expect_Maps_Of_Reference(GetParam(), GetParam()); }

// The layout h k l A B Fo of the refinement program: the phases come from A and B, also
// for the reflections of phase +-90 degrees, whose A is 0 (55 of the 221 in P 21 21 21).
TEST(Fourier_Maps_AB, PhasesOfReflectionsWithAZeroComeFromB) {
  int32_t a_zero = 0;
  for (const std::string& l : Lines(Data("acentric_ab.fou"))) {
    std::istringstream w(l);
    int h, k, ll;
    double a, b;
    if (w >> h >> k >> ll >> a >> b && a == 0.0 && b != 0.0) ++a_zero;
  }
  EXPECT_EQ(a_zero, 55);
  Expect_Maps_Of_Reference("acentric_ab", "acentric");
}

TEST_P(Fourier_Maps, BinaryFileAndPeaks) {
  const std::string name = GetParam();
  const Reference ref = Read_Reference(name);
  const fs::path dir = Prepare(name, "FOUR FCAL");
  ASSERT_EQ(Run_Fourier_In(dir, {name}), 0);
  for (const char* ext : {".fout", ".bin", ".pks", ".vts", ".pdb", ".pgrid"})
    EXPECT_TRUE(fs::exists(dir / (name + ext))) << ext;
  const Binary_Map b = Read_Binary(dir / (name + ".bin"));
  EXPECT_EQ(b.Title.substr(0, name.size()), name);
  EXPECT_EQ(b.Release, "04.06");
  EXPECT_NEAR(b.Cell.Dir_Vol, ref.Volume, 1e-3 * ref.Volume);
  EXPECT_EQ(b.Atoms.Atom_Count, static_cast<int32_t>(ref.Sites.size()));
  EXPECT_EQ(orvl::Trim_Text(b.Files[0]), name + ".inp");
  EXPECT_EQ(orvl::Trim_Text(b.Files[1]), name + ".bin");
  EXPECT_EQ(orvl::Trim_Text(b.Files[2]), name + ".fou");
  EXPECT_EQ(b.Files[3], std::string(150, ' '));
  EXPECT_EQ(b.Columns, (std::array<int32_t, 9>{1, 2, 3, 4, 5, 0, 6, 0, 0}));
  EXPECT_EQ(b.List_State, 2);
  EXPECT_EQ(b.Dist, (std::array<float, 3>{1.0f, 3.0f, 0.0f}));
  EXPECT_EQ(b.Scale, 1.0f);
  EXPECT_EQ(b.Npeaks, 10);
  EXPECT_EQ(b.Ranges, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(b.Step[0], 1.0f / 32.0f);
  float mx = b.Rho[0], mn = b.Rho[0];
  for (float v : b.Rho) {
    mx = std::max(mx, v);
    mn = std::min(mn, v);
  }
  EXPECT_EQ(b.Rho_Max, mx);
  EXPECT_EQ(b.Rho_Min, mn);
  EXPECT_TRUE(b.At_End);
  // The three highest peaks of the calculated map are the three atoms.
  const auto pks = Lines(dir / (name + ".pks"));
  ASSERT_GE(pks.size(), 7u);
  EXPECT_EQ(pks[0], "       Number of Peaks =    10");
  for (int p = 0; p < 3; ++p) {
    std::istringstream w(pks[static_cast<std::size_t>(4 + p)]);
    std::string label;
    orvl::Real_Vector_3 x;
    float occ, dens;
    w >> label >> x[0] >> x[1] >> x[2] >> occ >> dens;
    float best = 1e9f;
    for (const auto& [lab, site] : ref.Sites)
      for (int32_t m = 0; m < b.Group.Multiplicity; ++m) {
        orvl::Real_Vector_3 y = orvl::Apply_Sym_Op(b.Group.Sym_Ops[static_cast<std::size_t>(m)], site);
        for (int c = 0; c < 3; ++c) y[c] -= std::round(y[c] - x[c]);
        best = std::min(best, orvl::Distance_Fractional(y, x, b.Cell));
      }
    EXPECT_LT(best, 0.15f) << name << " " << label;
  }
  // The atoms and peaks: every atom is marked with its peak's number.
  EXPECT_GE(b.Peaks.Atom_Count, b.Atoms.Atom_Count);
  for (int32_t a = 0; a < b.Atoms.Atom_Count; ++a)
    EXPECT_NE(orvl::Trim_Text(b.Peaks.Atoms[static_cast<std::size_t>(a)].Chem_Symbol), "**");
  const auto listing = Lines(dir / (name + ".fout"));
  EXPECT_EQ(listing[listing.size() - 7], "       Fourier Program finished OK");
  EXPECT_TRUE(Contains(listing, "       Reflections used: " + std::string(8 - std::to_string(ref.Reflections).size(), ' ') +
                                    std::to_string(ref.Reflections)));
  EXPECT_TRUE(Contains(listing, "     List of Distance/Angles (Atoms - Peaks)"));
}

// A second run in the folder of a first makes each output a new file of its name: a
// reader that holds a file of the first run keeps its bytes (so the run did not empty it
// in place, which made it wait for the file system to write the first run's files out),
// and the new file holds the second run's output whole. An output named by a link is
// written through the link.
TEST_P(Fourier_Maps, OutputsOfAnEarlierRunAreReplacedByNewFiles) {
  const std::string name = GetParam();
  const fs::path dir = Prepare(name, "FOUR FCAL");
  const std::vector<std::string> exts{".fout", ".bin", ".pks", ".vts", ".pdb", ".pgrid"};
  for (const std::string& ext : exts) std::ofstream(dir / (name + ext)) << "earlier " << ext << "\n";
  const fs::path elsewhere = dir / "kept_listing.txt";
  std::ofstream(elsewhere) << "earlier listing\n";
  fs::remove(dir / (name + ".fout"));
  fs::create_symlink(elsewhere.filename(), dir / (name + ".fout"));
  std::vector<std::ifstream> readers;
  for (const std::string& ext : exts) readers.emplace_back(dir / (name + ext));
  ASSERT_EQ(Run_Fourier_In(dir, {name}), 0);
  for (std::size_t e = 0; e < exts.size(); ++e) {
    if (exts[e] == ".fout") continue;
    std::string held;
    std::getline(readers[e], held);
    EXPECT_EQ(held, "earlier " + exts[e]) << exts[e];
    EXPECT_GT(fs::file_size(dir / (name + exts[e])), 40u) << exts[e];
  }
  EXPECT_TRUE(fs::is_symlink(dir / (name + ".fout")));
  const auto listing = Lines(elsewhere);
  ASSERT_GE(listing.size(), 7u);
  EXPECT_EQ(listing[listing.size() - 7], "       Fourier Program finished OK");
}

INSTANTIATE_TEST_SUITE_P(Structures, Fourier_Maps, ::testing::Values("centric", "acentric", "centred"));

// ---------------------------------------------------------------------------
// Command line and file names
// ---------------------------------------------------------------------------
TEST(Fourier_Command_Line, NamesComeFromTheStemOfTheBaseName) {
  EXPECT_EQ(File_Stem("dir.x/job.inp"), "job");
  EXPECT_EQ(File_Stem("dir.x\\job.v2.inp"), "job.v2");
  EXPECT_EQ(File_Stem("job"), "job");
  EXPECT_EQ(Derived_Name("dir.x/job.inp", ".pks"), "dir.x/job.pks");
  const fs::path dir = Scratch("names");
  fs::create_directories(dir / "dir.x");
  fs::copy_file(Data("acentric.fou"), dir / "dir.x" / "acentric.fou");
  std::ofstream(dir / "dir.x" / "job.inp") << "TITL names\nCELL 6 7 8 90 90 90\nSPGR P 21 21 21\nFOUR FCAL\n"
                                              "FILE FOU dir.x/acentric.fou\nSCAN 3\n";
  ASSERT_EQ(Run_Fourier_In(dir, {"dir.x/job"}), 0);
  for (const char* f : {"dir.x/job.fout", "dir.x/job.pks", "dir.x/job.vts", "dir.x/job.pgrid"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  // Without atoms there is no structure file, and without "file bin" no map file.
  EXPECT_FALSE(fs::exists(dir / "dir.x/job.pdb"));
  EXPECT_FALSE(fs::exists(dir / "dir.x/job.bin"));
  ASSERT_EQ(Run_Fourier_In(dir, {"dir.x/job.inp", "out"}), 0);
  EXPECT_TRUE(fs::exists(dir / "out.fout"));
  ASSERT_EQ(Run_Fourier_In(dir, {"dir.x/job.inp", "out.txt"}), 0);
  EXPECT_TRUE(fs::exists(dir / "out.txt"));
}

TEST(Fourier_Command_Line, FailuresEndWithANonZeroStatus) {
  const fs::path dir = Scratch("failures");
  std::string console;
  EXPECT_NE(Run_Fourier_In(dir, {"a", "b", "c"}, &console), 0);
  EXPECT_NE(console.find("Wrong arguments in command line"), std::string::npos);
  EXPECT_NE(Run_Fourier_In(dir, {"missing"}, &console), 0);
  EXPECT_NE(console.find("Input Control File does not exist"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "missing.fout"));
  // Both prompts end the run at the end of the input.
  EXPECT_NE(Run_Fourier_In(dir, {}, &console), 0);
  EXPECT_NE(console.find("Input Data File (.inp): "), std::string::npos);
  // An error of a later step: the listing closes with the banner and the error line, and
  // no map file is written without a map.
  std::ofstream(dir / "bad.inp") << "TITL bad\nCELL 5.4 5.4 5.4 90 90\n";
  EXPECT_NE(Run_Fourier_In(dir, {"bad"}), 0);
  const auto listing = Lines(dir / "bad.fout");
  EXPECT_TRUE(Contains(listing, " => Message Error: Cell Parameters in Input File"));
  EXPECT_EQ(listing[listing.size() - 7], "       Fourier Program finished in Error");
  EXPECT_FALSE(fs::exists(dir / "bad.vts"));
  EXPECT_FALSE(fs::exists(dir / "bad.pgrid"));
  // The console says it too.
  EXPECT_NE(Run_Fourier_In(dir, {"bad"}, &console), 0);
  EXPECT_NE(console.find(" => Message Error: Cell Parameters in Input File"), std::string::npos) << console;
  // A listing that cannot be opened is named, with the reason.
  EXPECT_NE(Run_Fourier_In(dir, {"bad", "none/bad"}, &console), 0);
  EXPECT_NE(console.find(" => Message Error: Opening the Output File: Cannot open file \"none/bad.fout\": No such file"),
            std::string::npos)
      << console;
}

// ---------------------------------------------------------------------------
// Instruction file
// ---------------------------------------------------------------------------
/// The error line of the listing of a run of `text` (with the acentric reflections).
std::string Instruction_Error(const std::string& text) {
  const fs::path dir = Scratch("instructions");
  fs::copy_file(Data("acentric.fou"), dir / "acentric.fou");
  std::ofstream(dir / "job.inp") << text;
  Run_Fourier_In(dir, {"job"});
  for (const std::string& l : Lines(dir / "job.fout"))
    if (l.rfind(" => Message Error: ", 0) == 0) return l.substr(19);
  return "";
}

TEST(Fourier_Instructions, ErrorsOfTheLines) {
  const std::string head = "CELL 6 7 8 90 90 90\nSPGR P 21 21 21\n";
  struct Case {
    std::string text, error;
  };
  const std::vector<Case> cases{
      {"CELL 5.4 5.4 5.4 90 90\n", "Cell Parameters in Input File (file job.inp, line 1)"},
      // Numbers outside their range, named with their line.
      {"CELL -1 5.4 5.4 90 90 90\n",
       "Cell Parameters in Input File: cell edge a = -1 must be above 0 and at most 10000 angstrom (file job.inp, line 1)"},
      {"\nCELL 5.4 5.4 1e308 90 90 90\n", "Cell Parameters in Input File: cell edge c = inf must be above 0 and at most "
                                          "10000 angstrom (file job.inp, line 2)"},
      {head + "FOUR FCAL\nFILE FOU acentric.fou\nGRID 32 32 32\nSCAN 2000000000\n",
       "Scan asks for 2000000000 peaks, more than the 32768 points of the map (file job.inp, line 6)"},
      {"F000 1 2 3\n", "F000 Parameters in Input File (file job.inp, line 1)"},
      {head + "ATOM 12 0 0 0\n", "Name of the atom not found (file job.inp, line 3)"},
      {head + "ATOM Fe1 0 0\n", "Coordinates of the atom are wrong (file job.inp, line 3)"},
      {head + "ATOM Fe1 0 1e308 0\n", "Coordinates of the atom are wrong: a value is not a finite number (file job.inp, line 3)"},
      {head + "FOUR PATT\n", "Patterson type wrong (file job.inp, line 3)"},
      {head + "FOUR XXXX\n", "Fourier Synthesis Type Wrong (file job.inp, line 3)"},
      {head + "FOUR FOBS MEM dens.txt\n", "File with Maximum Entropy Density doesn't exist! (file job.inp, line 3)"},
      {head + "TRAN MATR 1 0\n", "In U transformation matrix (file job.inp, line 3)"},
      {head + "TRAN MATR 1 0 0\n0 1\n0 0 1\n", "Invalid format for transformation U matrix (file job.inp, line 4)"},
      {head + "TRAN MATR\n1 0 0\n", "Reading the Matrix... (file job.inp, line 4)"},
      {head + "REFL SRAN 0.5\n", "You must write the values for (Smax-Smin) range (file job.inp, line 3)"},
      {head + "REFL SMAX\n", "Write the value for Smax (file job.inp, line 3)"},
      {head + "REFL SMIN 1 2\n", "Write the value for Smin (file job.inp, line 3)"},
      {head + "REFL SIGM\n", "Write the value for Sigma (file job.inp, line 3)"},
      {head + "REFL XXXX 1\n", "In reflections limits (file job.inp, line 3)"},
      {head + "GRID 64 64\n", "In Grid values (file job.inp, line 3)"},
      {head + "FORM h k l fobs sigma\n", "In the format instructions (file job.inp, line 3)"},
      {head + "FORM h k l x\n", "In the format instructions (file job.inp, line 3)"},
      {head + "FORM\n", "You are using an incorrect format for reading data... (file job.inp, line 3)"},
      {head + "FILE XXX name\n", "In File command... (file job.inp, line 3)"},
      {head + "FILE FOU\n", "File command without the name of the HKL - F's Data File (file job.inp, line 3)"},
      {head + "FILE ATOM\n", "File command without the name of the ATM Data File (file job.inp, line 3)"},
      {head + "FILE FOU nothing.fou\n", "Opening the HKL - F's Data File: nothing.fou (file job.inp, line 3)"},
      {head + "ATOM O1 0 0 0\nFILE ATOM x.atm\n", "Atom command incompatible with atoms file (file job.inp, line 4)"},
      {head + "SCAN\n", "You need indicate the number of peaks to found... (file job.inp, line 3)"},
      {head + "LIST XXXX\n", "In List command... (file job.inp, line 3)"},
      {head + "LIST DIST 2\n", "In List Dist values (file job.inp, line 3)"},
      {head + "LIST DIST 0.6 1e308\n",
       "The number 1e308 of the list command is not finite (NaN or beyond 3.4e38) (file job.inp, line 3)"},
      {head + "REFL SMAX nan\n", "The number nan of the refl command is not finite (NaN or beyond 3.4e38) (file job.inp, line 3)"},
      {head + "GRID 32 inf 32\n", "The number inf of the grid command is not finite (NaN or beyond 3.4e38) (file job.inp, line 3)"},
      {"F000 nan\n", "The number nan of the f000 command is not finite (NaN or beyond 3.4e38) (file job.inp, line 1)"},
      {head + "CEL 1 2 3\n", "Unknown command name: cel (file job.inp, line 3)"},
      {head + "FOUR FCAL\nFILE FOU acentric.fou\nSCAN 0\n", "Number of peaks to found is zero"},
      {head + "FOUR FCAL\nFILE FOU acentric.fou\nSCAN -3\n", "Number of peaks to found is negative"},
      {head + "FOUR FCAL\n", "You must provide a Reflections File"},
      {"SPGR P 1\nFOUR FCAL\n", "You must provide cell parameters"},
      {head + "FILE FOU acentric.fou\n", "You need give the type of Fourier synthesis"},
      {head + "FOUR FCAL\nFILE FOU acentric.fou\nGRID 4194304 32 32\n",
       "The grid of 4194304 points along an axis is beyond the 2^20 points of the Fourier transform"},
  };
  for (const Case& c : cases) EXPECT_EQ(Instruction_Error(c.text), c.error) << c.text;
  // An "end" line stops the reading before the bad line.
  EXPECT_EQ(Instruction_Error(head + "FOUR FCAL\nFILE FOU acentric.fou\nEND\nCEL 1\n"), "");
}

// A comment after the space-group symbol, and comment lines indented with TABs or with blanks
// and TABs, are read as the comments after the numbers of an instruction are: the run gives
// the map and binary file of the job without them.
TEST(Fourier_Instructions, CommentsAfterTheSymbolAndIndentedWithTabsAreSkipped) {
  const fs::path plain = Prepare("acentric", "FOUR FOBS");
  ASSERT_EQ(Run_Fourier_In(plain, {"acentric"}), 0);
  const struct {
    std::string spgr, comment;
  } cases[] = {
      {"Spgr  P 21 21 21   ! number 19", "\t! indented with a TAB"},
      {"SPGR P 21 21 21! no blank before it", " \t \t! blanks and TABs"},
      {"SPGR P 21 21 21 ! a comment longer than the symbol's twelve characters", "\t\t!"},
      {"\tSPGR P 21 21 21", "   ! indented with blanks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spgr + " / " + c.comment);
    const fs::path dir = Scratch("comments");
    fs::copy_file(Data("acentric.fou"), dir / "acentric.fou");
    {
      std::ofstream out(dir / "acentric.inp");
      for (const std::string& l : Lines(Data("acentric.inp")))
        out << (l.rfind("SPGR", 0) == 0 ? c.spgr + "\n" + c.comment : l) << "\n";
    }
    const int status = Run_Fourier_In(dir, {"acentric"});
    EXPECT_EQ(status, 0) << Instruction_Error(c.spgr + "\n" + c.comment + "\n");
    if (status != 0) continue;
    const Binary_Map want = Read_Binary(plain / "acentric.bin"), got = Read_Binary(dir / "acentric.bin");
    EXPECT_EQ(got.Group.HM_Symbol, want.Group.HM_Symbol);
    EXPECT_EQ(got.Rho, want.Rho);
    EXPECT_EQ(got.Peaks.Atom_Count, want.Peaks.Atom_Count);
  }
  // A cubic symbol with its number in a comment builds its group.
  const fs::path dir = Scratch("cubic");
  fs::copy_file(Data("acentric.fou"), dir / "acentric.fou");
  std::ofstream(dir / "c.inp") << "CELL 6 6 6 90 90 90\nSpgr  P a -3   ! number 205\n\t! the reflections\n"
                                  "FOUR FCAL\nFILE FOU acentric.fou\nFILE BIN\n";
  ASSERT_EQ(Run_Fourier_In(dir, {"c"}), 0);
  const Binary_Map cubic = Read_Binary(dir / "c.bin");
  EXPECT_EQ(orvl::Trim_Text(cubic.Group.HM_Symbol), "P a -3");
  EXPECT_EQ(cubic.Group.Multiplicity, 24);
}

TEST(Fourier_Instructions, RefusedRunsKeepTheEarlierPeaksAndRefuseNonFiniteReflections) {
  const fs::path dir = Scratch("refused");
  fs::copy_file(Data("acentric.fou"), dir / "acentric.fou");
  std::ofstream(dir / "job.pks") << "earlier peaks\n";
  std::ofstream(dir / "job.inp") << "CELL 6 7 8 90 90 90\nSPGR P 21 21 21\nFOUR FCAL\nFILE FOU acentric.fou\n"
                                    "SCAN 2000000000\n";
  EXPECT_NE(Run_Fourier_In(dir, {"job"}), 0);
  EXPECT_EQ(Lines(dir / "job.pks"), std::vector<std::string>{"earlier peaks"});
  // A reflection of a NaN, an infinity or a value beyond single precision is refused with
  // its line, not dropped as a header; a value within it is read.
  std::ofstream(dir / "n.inp") << "CELL 5 5 5 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU n.fou\nFORM h k l fo sf fc\n";
  for (const char* word : {"nan", "NaN", "Inf", "-Infinity", "1e39", "-2.5E+45"}) {
    std::ofstream(dir / "n.fou") << "1 0 0 10.0 1.0 9.0\n0 1 0 " << word << " 1.0 4.0\n";
    EXPECT_NE(Run_Fourier_In(dir, {"n"}), 0) << word;
    EXPECT_TRUE(Contains(Lines(dir / "n.fout"),
                         " => Message Error: A value of the reflection is not a finite number (file n.fou, line 2)"))
        << word;
  }
  std::ofstream(dir / "n.fou") << "1 0 0 10.0 1.0 9.0\n0 1 0 12345678.5 1.0 4.0\n";
  EXPECT_EQ(Run_Fourier_In(dir, {"n"}), 0);
  // A line of fewer numbers among the reflections is refused with its line, not skipped as a
  // heading: a heading comes before the reflections.
  std::ofstream(dir / "n.fou") << "h k l fo sf fc\n1 0 0 10.0 1.0 9.0\n0 1 0\n0 0 1 5.0 1.0 4.0\n";
  EXPECT_NE(Run_Fourier_In(dir, {"n"}), 0);
  EXPECT_TRUE(Contains(Lines(dir / "n.fout"), " => Message Error: In the Reflections File: the line holds 3 numbers, "
                                              "fewer than the 5 of a reflection (file n.fou, line 3)"));
  // An index beyond the reach of any grid is refused with its line (2 h overflowed in the
  // choice of the grid).
  std::ofstream(dir / "n.fou") << "1 0 0 10.0 1.0 9.0\n2147483647 1 0 5.0 1.0 4.0\n";
  EXPECT_NE(Run_Fourier_In(dir, {"n"}), 0);
  EXPECT_TRUE(Contains(Lines(dir / "n.fout"), " => Message Error: An index of the reflection is beyond +-524288, the "
                                              "reach of the largest grid (file n.fou, line 2)"));
}

// Finite values that the listing cannot write in their fields, and distance lists that would
// not end, are refused naming file and line: status 1, no "****" in the listing, and the
// peaks of an earlier run kept.
TEST(Fourier_Instructions, ValuesBeyondTheirFieldsAreRefusedWithTheirLine) {
  const fs::path dir = Scratch("fields");
  const std::string head = "CELL 5 5 5 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU r.fou\nFORM h k l fo sf fc\n";
  const std::string good = "1 0 0 10.0 1.0 9.0\n0 1 0 5.0 1.0 4.0\n";
  const struct {
    std::string inp, fou, atm, error;
  } cases[] = {
      {head + "ATOM Fe 0.1 2e9 0.3 1.0\n", good, "",
       "Coordinates of the atom are wrong: the coordinate 2e+09 cannot be written in its field of 8 columns with 4 "
       "decimals (file r.inp, line 6)"},
      {head + "ATOM Fe 0.1 0.2 0.3 2e9\n", good, "",
       "Coordinates of the atom are wrong: the occupancy 2e+09 cannot be written in its field of 10 columns with 4"},
      {head + "FILE ATOM r.atm\n", good, "Fe 0.1 0.2 0.3\nS 0.1 -1000 0.3\n",
       "In coordinates of the atom: the coordinate -1000 cannot be written in its field of 8 columns with 4 decimals "
       "(file r.atm, line 2)"},
      {head + "FILE ATOM r.atm\n", good, "Fe 0.1 0.2 0.3\nS 0.1 0.2 0.3 1e30\n",
       "In coordinates of the atom: the occupancy 1e+30 cannot be written in its field of 10 columns with 4 decimals "
       "(file r.atm, line 2)"},
      {head, "1 0 0 10.0 1.0 9.0\n0 1 0 2e9 1.0 4.0\n", "",
       "In the Reflections File: the observed structure factor 2e+09 cannot be written in its field of 14 columns "
       "with 5 decimals (file r.fou, line 2)"},
      {head, "1 0 0 10.0 1.0 -2e9\n", "", "the calculated structure factor -2e+09 cannot be written"},
      {head, "1 0 0 10.0 1.0 9.0\n0 -1000 0 5.0 1.0 4.0\n", "",
       "In the Reflections File: the index -1000 cannot be written in its field of 4 columns (file r.fou, line 2)"},
      {"F000 2e9\n" + head, good, "", "F000 Parameters in Input File: the F000 2e+09 cannot be written in its field of 10"},
      {head + "LIST DIST 0.6 1e6\n", good, "", "In List Dist values: the distances must be at most 20 angstrom (file r.inp, line 6)"},
      {head + "LIST DIST 0.6 2.6 21\n", good, "", "In List Dist values: the distances must be at most 20 angstrom"},
      // Densities beyond f12.3: a tiny cell and huge structure factors.
      {"CELL 1 1 1 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU r.fou\nFORM h k l fo sf fc\n",
       "1 0 0 9e7 1.0 9e7\n0 1 0 9e7 1.0 9e7\n", "",
       "The map of the reflections of r.fou cannot be listed: the maximum density"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inp + c.fou);
    std::ofstream(dir / "r.inp") << c.inp;
    std::ofstream(dir / "r.fou") << c.fou;
    if (!c.atm.empty()) std::ofstream(dir / "r.atm") << c.atm;
    std::ofstream(dir / "r.pks") << "earlier peaks\n";
    EXPECT_EQ(Run_Fourier_In(dir, {"r"}), 1);
    const std::vector<std::string> listing = Lines(dir / "r.fout");
    EXPECT_TRUE(Contains(listing, c.error)) << c.error;
    for (const std::string& l : listing)
      EXPECT_TRUE(l.find("****") == std::string::npos || l.find(" !") == 0) << l;
    EXPECT_EQ(Lines(dir / "r.pks"), std::vector<std::string>{"earlier peaks"});
  }
  // Values within their fields and a list of 20 angstrom are taken.
  std::ofstream(dir / "r.inp") << head << "ATOM Fe 0.1 -99.5 999.9 99999\nLIST DIST 0.6 20\n";
  std::ofstream(dir / "r.fou") << good;
  EXPECT_EQ(Run_Fourier_In(dir, {"r"}), 0);
}

TEST(Fourier_Instructions, ReflectionFileColumnsAndLimits) {
  const fs::path dir = Scratch("columns");
  std::ofstream(dir / "r.fou") << "title one\ntitle two\n  h k l Fo sig Fc\n# skipped\n"
                                  "1 0 0 10.0 1.0 9.0 1 2\n0 1 0 -5.0 1.0 4.0 1 2\n0 0 1 8.0 1.0 7.0 1 2\n"
                                  "0 0 0 1 1 1 1 1\n2 0 0 99 1 99 1 1\n";
  std::ofstream(dir / "r.inp") << "CELL 5 5 5 90 90 90\nSPGR P 1\nFOUR FOBS MSF SFLIST\nFILE FOU r.fou\n"
                                  "FORM h k l fo sf fc\nREFL SMIN 0.15\nFILE BIN\n";
  ASSERT_EQ(Run_Fourier_In(dir, {"r"}), 0);
  const auto listing = Lines(dir / "r.fout");
  // Three header lines are skipped; 0 0 0 ends the list; signed Fo: phase 180, |Fo|.
  EXPECT_TRUE(Contains(listing, "        1   0   0         10.00000      10.00000         0.000         0.10000"));
  EXPECT_TRUE(Contains(listing, "        0   1   0          5.00000       5.00000       180.000         0.10000"));
  EXPECT_FALSE(Contains(listing, "        2   0   0"));
  // A lower limit alone leaves the upper one at the largest sin(theta)/lambda.
  const Binary_Map b = Read_Binary(dir / "r.bin");
  EXPECT_EQ(b.Smin, 0.15f);
  EXPECT_EQ(b.Smax, 0.1f);
  EXPECT_EQ(b.Columns, (std::array<int32_t, 9>{1, 2, 3, 4, 6, 5, 0, 0, 0}));
  // A column beyond the numbers of a line is refused with the file and line.
  std::ofstream(dir / "s.fou") << "1 0 0 10.0 1.0\n";
  std::ofstream(dir / "s.inp") << "CELL 5 5 5 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU s.fou\nFORM h k l fo sf fc\n";
  EXPECT_NE(Run_Fourier_In(dir, {"s"}), 0);
  EXPECT_TRUE(Contains(Lines(dir / "s.fout"),
                       " => Message Error: The format names a column beyond the numbers of the line (file s.fou, line 1)"));
}

// A reflection file longer than the program takes is read up to its limit: the run goes on
// with those, and says so on the console as well as in the listing, naming where it stopped.
TEST(Fourier_Instructions, ReflectionsBeyondTheLimitAreNamedOnTheConsole) {
  const fs::path dir = Scratch("many");
  {
    std::ofstream out(dir / "m.fou");
    for (int32_t i = 0; i < Max_Reflections + 2; ++i) out << "1 0 0 10.0 1.0 9.0\n";
  }
  std::ofstream(dir / "m.inp") << "CELL 5 5 5 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU m.fou\nFORM h k l fo sf fc\n";
  std::string console;
  EXPECT_EQ(Run_Fourier_In(dir, {"m"}, &console), 0) << console;
  const std::string more = "You have more than " + std::to_string(Max_Reflections) + " reflections";
  EXPECT_TRUE(Contains(Lines(dir / "m.fout"), more));
  EXPECT_NE(console.find(more + ": those from line " + std::to_string(Max_Reflections + 1) + " of m.fou on are not used"),
            std::string::npos)
      << console;
}

/// Reflection (h, k, l) of `cell` with Fo = Fc and a phase drawn from `u`.
Fourier_Reflection Random_Reflection(int32_t h, int32_t k, int32_t l, const orvl::Cell_Type& cell, std::mt19937& rng,
                                     std::uniform_real_distribution<float>& u) {
  Fourier_Reflection r;
  r.h = h;
  r.k = k;
  r.l = l;
  r.fobs = r.fcal = 10.0f * u(rng);
  r.phase = 360.0f * u(rng);
  r.stl = orvl::Hkl_Sinth_Lambda({h, k, l}, cell);
  return r;
}

// ---------------------------------------------------------------------------
// The synthesis against its definition
// ---------------------------------------------------------------------------
/// The map by its definition: every reflection within the limits and every operator in
/// turn set (not add) its coefficient, or the conjugate at the Friedel mate, into a
/// half-space element of the full array, and each map point is the real part of the
/// direct sum over the elements set, plus F000 / V, times the scale.
std::vector<double> Map_By_Definition(const Fourier_Job& job) {
  const std::array<int32_t, 3> n{job.nx, job.ny, job.nz};
  std::map<std::array<int32_t, 3>, std::complex<double>> t;
  double c0 = 0.0;
  const bool patterson = job.synth_type == Patterson_Fo || job.synth_type == Patterson_Fc;
  for (const Fourier_Reflection& r : job.refl) {
    if (r.stl < job.smin || r.stl > job.smax || job.sig_cut * r.sigma > r.fobs) continue;
    c0 = job.f000 / job.cell.Dir_Vol;
    const std::complex<double> c(r.coef_re / job.cell.Dir_Vol, r.coef_im / job.cell.Dir_Vol);
    for (int32_t m = 0; m < job.spg.Multiplicity; ++m) {
      const orvl::Sym_Op_Type& op = job.spg.Sym_Ops[static_cast<std::size_t>(m)];
      std::array<int32_t, 3> hp{};
      for (int j = 0; j < 3; ++j) hp[j] = r.h * op.Rotation[0][j] + r.k * op.Rotation[1][j] + r.l * op.Rotation[2][j];
      const double ht = r.h * op.Translation[0] + r.k * op.Translation[1] + r.l * op.Translation[2];
      const std::complex<double> cp = patterson ? c : c * std::polar(1.0, -2.0 * std::numbers::pi * ht);
      const bool positive = hp[2] > 0 || (hp[2] == 0 && (hp[0] > 0 || (hp[0] == 0 && hp[1] >= 0)));
      std::array<int32_t, 3> p{};
      for (int j = 0; j < 3; ++j) p[j] = (((positive ? hp[j] : -hp[j]) % n[j]) + n[j]) % n[j];
      t[p] = positive ? cp : std::conj(cp);
    }
  }
  std::vector<double> rho;
  for (int32_t k = 0; k < n[2]; ++k)
    for (int32_t j = 0; j < n[1]; ++j)
      for (int32_t i = 0; i < n[0]; ++i) {
        double sum = 0.0;
        for (const auto& [p, v] : t) {
          const double a = -2.0 * std::numbers::pi *
                           (static_cast<double>(p[0]) * i / n[0] + static_cast<double>(p[1]) * j / n[1] +
                            static_cast<double>(p[2]) * k / n[2]);
          sum += (v * std::polar(1.0, a)).real();
        }
        rho.push_back(job.scale * (sum + c0));
      }
  return rho;
}

// Random coefficients whose phases do not follow the group's symmetry, so that which
// operator sets an element last shows, with reflections of every sign, outside the
// limits and of negative Fo, on grids of unequal sides and for every synthesis kind.
TEST(Fourier_Synthesis, MapsAreTheHalfSpaceSumsOfTheCoefficientsSetLast) {
  struct Case {
    const char* group;
    std::array<int32_t, 3> grid;
    int32_t kind;
  };
  const std::vector<Case> cases{{"P 1", {8, 16, 8}, Fourier_Fo},        {"P 1 21/c 1", {16, 8, 32}, Fourier_Fc},
                                {"P 21 21 21", {8, 8, 16}, Difference}, {"C 1 2/c 1", {16, 16, 8}, Patterson_Fo},
                                {"P 63/m m c", {16, 16, 16}, Fourier_AB}, {"F d -3 m", {8, 8, 8}, Patterson_Fc},
                                // Images beyond half the grid: elements h and -h both set.
                                {"P 6/m m m", {8, 8, 8}, Fourier_Fo},   {"P 1", {8, 8, 8}, Fourier_Fc}};
  for (const Case& cs : cases) {
    Fourier_Job job;
    Init_Fourier_Job(job);
    const bool hexagonal = std::string(cs.group).find("6") != std::string::npos;
    orvl::Set_Cell_Metrics({7.0f, hexagonal ? 7.0f : 8.0f, 9.0f}, {90.0f, hexagonal ? 90.0f : 100.0f,
                           hexagonal ? 120.0f : 90.0f}, job.cell);
    if (std::string(cs.group) == "F d -3 m") orvl::Set_Cell_Metrics({8, 8, 8}, {90, 90, 90}, job.cell);
    orvl::Set_SpaceGroup(cs.group, job.spg);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> idx(cs.grid[0] == 8 ? -4 : -3, cs.grid[0] == 8 ? 4 : 3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int32_t i = 0; i < 40; ++i) {
      Fourier_Reflection r;
      r.h = idx(rng);
      r.k = idx(rng);
      r.l = idx(rng);
      if (r.h == 0 && r.k == 0 && r.l == 0) continue;
      r.fobs = 10.0f * u(rng) - (i % 9 == 0 ? 12.0f : 0.0f);
      r.fcal = 10.0f * u(rng);
      r.phase = 360.0f * u(rng);
      r.a = u(rng) - 0.5f;
      r.b = u(rng) - 0.5f;
      r.stl = orvl::Hkl_Sinth_Lambda({r.h, r.k, r.l}, job.cell);
      job.refl.push_back(r);
    }
    job.smin = 0.05f;
    job.smax = 0.4f;
    job.f000 = 25.0f;
    job.scale = 1.5f;
    job.synth_type = cs.kind;
    job.nx = cs.grid[0];
    job.ny = cs.grid[1];
    job.nz = cs.grid[2];
    Calc_Fourier_Map(job);
    ASSERT_EQ(job.ierr, 0) << cs.group;
    const std::vector<double> want = Map_By_Definition(job);
    ASSERT_EQ(job.rho.Values.size(), want.size());
    double top = 0.0;
    for (double v : want) top = std::max(top, std::fabs(v));
    for (std::size_t p = 0; p < want.size(); ++p)
      ASSERT_NEAR(job.rho.Values[p], want[p], 2e-6 * top) << cs.group << " at " << p;
    EXPECT_GT(job.nref_used, 0);
    EXPECT_EQ(job.ncoef, job.nref_used * job.spg.Multiplicity) << cs.group;
  }
}

// A job synthesised again keeps the storage of its earlier map where the grid is the
// same: the new map and its statistics must be those of a fresh job, whatever the earlier
// values were (NaN here), and a map of another grid must give way to the new one.
TEST(Fourier_Synthesis, SynthesisAgainOnAJobGivesTheMapOfAFreshJob) {
  Fourier_Job fresh;
  Init_Fourier_Job(fresh);
  orvl::Set_Cell_Metrics({7.0f, 8.0f, 9.0f}, {90.0f, 100.0f, 90.0f}, fresh.cell);
  orvl::Set_SpaceGroup("P 1 21/c 1", fresh.spg);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int32_t h = -3; h <= 3; ++h)
    for (int32_t k = 0; k <= 3; ++k)
      for (int32_t l = 0; l <= 3; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        fresh.refl.push_back(Random_Reflection(h, k, l, fresh.cell, rng, u));
      }
  fresh.smin = 0.0f;
  fresh.smax = 10.0f;
  fresh.nx = fresh.ny = 16;
  fresh.nz = 8;
  Fourier_Job again = fresh;
  Calc_Fourier_Map(fresh);
  ASSERT_EQ(fresh.ierr, 0);
  const auto same_map = [&](const Fourier_Job& job, const char* what) {
    ASSERT_EQ(job.ierr, 0) << what;
    ASSERT_EQ(job.rho.Extent, fresh.rho.Extent) << what;
    ASSERT_EQ(std::memcmp(job.rho.Values.data(), fresh.rho.Values.data(), fresh.rho.Values.size() * sizeof(float)), 0)
        << what;
    const std::array<float, 4> got{job.rho_max, job.rho_min, job.rho_mean, job.rho_sigma};
    const std::array<float, 4> want{fresh.rho_max, fresh.rho_min, fresh.rho_mean, fresh.rho_sigma};
    EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof got), 0) << what;
  };
  // An earlier map of another kind on the same grid, then overwritten with NaN.
  again.synth_type = Patterson_Fo;
  Calc_Fourier_Map(again);
  ASSERT_EQ(again.ierr, 0);
  std::fill(again.rho.Values.begin(), again.rho.Values.end(), std::numeric_limits<float>::quiet_NaN());
  again.synth_type = fresh.synth_type;
  Calc_Fourier_Map(again);
  same_map(again, "same grid");
  // An earlier map of another grid.
  again.nz = 16;
  Calc_Fourier_Map(again);
  ASSERT_EQ(again.ierr, 0);
  ASSERT_EQ(again.rho.Values.size(), std::size_t{16 * 16 * 16});
  again.nz = 8;
  Calc_Fourier_Map(again);
  same_map(again, "another grid");
  // Fresh storage is not zeroed before the transform writes it: a fresh job made where a
  // block of NaN of the map's size was just freed (the allocator hands the block out
  // again) must still give the same map.
  for (int round = 0; round < 3; ++round) {
    Fourier_Job other = fresh;
    other.rho = orvl::Map_Array_Type();
    {
      std::vector<std::vector<float>> junk(4);
      for (std::vector<float>& j : junk) {
        j.assign(fresh.rho.Values.size(), std::numeric_limits<float>::quiet_NaN());
        asm volatile("" : : "r"(j.data()) : "memory");
      }
    }
    Calc_Fourier_Map(other);
    same_map(other, "fresh storage over freed NaN");
  }
}

// A large map goes on several threads: the coefficients spread by runs of planes, the
// scaling and the maximum scan of the peak search. The map, its statistics
// and its peaks must be the same bit for bit on one thread and on several, with
// reflections listed twice (an equivalent of another index, set later, must stay) and
// phases that do not follow the group's symmetry, so that the order in which the images
// are set shows.
TEST(Fourier_Synthesis, LargeMapsAreTheSameOnAnyNumberOfThreads) {
  struct Result {
    std::vector<float> map;
    std::array<float, 4> statistics{};
    std::vector<float> peaks;
  };
  const auto make = [](const char* group, int threads) {
    Fourier_Job job;
    Init_Fourier_Job(job);
    orvl::Set_Cell_Metrics({20.0f, 20.0f, 20.0f}, {90.0f, 90.0f, 90.0f}, job.cell);
    orvl::Set_SpaceGroup(group, job.spg);
    const bool cubic = std::string(group) != "P 1";
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // The cubic map on a grid of 256^3, whose 4 million images are spread on several
    // threads; the other on one of 128^3, whose search is.
    const int32_t reach = cubic ? 100 : 36, side = cubic ? 256 : 128;
    for (int32_t h = cubic ? 0 : -reach; h <= reach; ++h)
      for (int32_t k = cubic ? 0 : -reach; k <= (cubic ? h : reach); k += cubic ? 1 : 3)
        for (int32_t l = 0; l <= (cubic ? k : reach); l += cubic ? 1 : 3) {
          if (h == 0 && k == 0 && l == 0) continue;
          const Fourier_Reflection r = Random_Reflection(h, k, l, job.cell, rng, u);
          job.refl.push_back(r);
          if (job.refl.size() % 7 == 0) {
            // An equivalent index with another value, later in the list.
            Fourier_Reflection e = r;
            std::swap(e.h, e.k);
            e.fobs = e.fcal = 10.0f * u(rng);
            e.phase = 360.0f * u(rng);
            job.refl.push_back(e);
          }
        }
    job.smin = 0.0f;
    job.smax = 10.0f;
    job.f000 = 30.0f;
    job.nx = job.ny = job.nz = side;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    Calc_Fourier_Map(job);
    Result out;
    if (job.ierr == 0) {
      out.map.assign(job.rho.Values.begin(), job.rho.Values.end());
      out.statistics = {job.rho_max, job.rho_min, job.rho_mean, job.rho_sigma};
      int32_t n = 30;
      orvl::Real_Matrix_Type peaks(4, n);
      orvl::SEARCH_PEAKS(job.rho, job.spg, job.cell, n, peaks, true);
      out.peaks.assign(peaks.Elements.begin(), peaks.Elements.begin() + 4 * n);
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(job.ierr, 0) << group;
    return out;
  };
  for (const char* group : {"P m -3 m", "P 1"}) {
    const Result one = make(group, 1);
    ASSERT_GE(one.map.size(), std::size_t{128 * 128 * 128}) << group;
    ASSERT_FALSE(one.peaks.empty()) << group;
    for (const int threads : {2, 5, 15}) {
      SCOPED_TRACE(std::string(group) + " on " + std::to_string(threads) + " threads");
      const Result many = make(group, threads);
      ASSERT_EQ(many.map.size(), one.map.size());
      EXPECT_EQ(std::memcmp(many.map.data(), one.map.data(), one.map.size() * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(many.statistics.data(), one.statistics.data(), sizeof one.statistics), 0);
      ASSERT_EQ(many.peaks.size(), one.peaks.size());
      EXPECT_EQ(std::memcmp(many.peaks.data(), one.peaks.data(), one.peaks.size() * sizeof(float)), 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Grid choice
// ---------------------------------------------------------------------------
TEST(Fourier_Grid, TableOfCellsAndIndexRanges) {
  struct Case {
    float a;
    int32_t h;
    bool given;
    int32_t n;
    int32_t want;
    bool message;
  };
  const std::vector<Case> cases{{10.2f, 12, false, 0, 64, false}, {10.2f, 30, false, 0, 64, false},
                                {10.2f, 40, false, 0, 128, false}, {10.2f, 10, true, 16, 64, true},
                                {10.2f, 3, true, 30, 32, false},  {10.2f, 3, true, 50, 64, false},
                                {1.0f, 0, false, 0, 8, false}};
  for (const Case& c : cases) {
    std::array<int32_t, 3> grid{c.n, c.n, c.n};
    std::string message;
    ASSERT_TRUE(Choose_Grid({c.a, c.a, c.a}, {c.h, c.h, c.h}, c.given, grid, message));
    EXPECT_EQ(grid[0], c.want) << c.a << " " << c.h << " " << c.n;
    EXPECT_EQ(message.empty(), !c.message);
  }
  std::array<int32_t, 3> grid{30, 40, 50};
  std::string message;
  ASSERT_TRUE(Choose_Grid({10, 10, 10}, {2, 2, 2}, true, grid, message));
  EXPECT_EQ(grid, (std::array<int32_t, 3>{32, 64, 64}));
  grid = {(1 << 20) + 1, 8, 8};
  EXPECT_FALSE(Choose_Grid({10, 10, 10}, {2, 2, 2}, true, grid, message));
}

}  // namespace
}  // namespace fr

namespace fr {
namespace {

// ---------------------------------------------------------------------------
// Maximum-entropy densities and failing writes
// ---------------------------------------------------------------------------
/// A density file of 4 x 4 x 4 points over 0..0.5 along a (value 100 i + 10 j + k).
std::string Mem_File(int32_t values, const std::string& bad = "") {
  std::string s = "density of a test\n   4   4   4\n 0.000 0.500   1.000 0.000 0.000\n"
                  " 0.000 1.000   0.000 1.000 0.000\n 0.000 1.000   0.000 0.000 1.000\nvalues\n";
  int32_t n = 0;
  for (int32_t k = 1; k <= 4; ++k)
    for (int32_t j = 1; j <= 4; ++j)
      for (int32_t i = 1; i <= 4; ++i) {
        if (n == values) break;
        char field[16];
        std::snprintf(field, sizeof field, "%10.3E", 100.0 * i + 10.0 * j + k);
        s += (n == 5 && !bad.empty()) ? bad : std::string(field);
        if (++n % 8 == 0) s += "\n";
      }
  return s + "\n";
}

TEST(Fourier_Mem_Map, ReadAndCompletedBySymmetry) {
  const fs::path dir = Scratch("mem");
  std::ofstream(dir / "dens.txt") << Mem_File(64);
  std::ofstream(dir / "m.inp") << "CELL 5 5 5 90 90 90\nSPGR P -1\nFOUR FOBS MEM dens.txt\nFILE BIN\n";
  ASSERT_EQ(Run_Fourier_In(dir, {"m"}), 0);
  const Binary_Map b = Read_Binary(dir / "m.bin");
  ASSERT_EQ(b.Nx, 8);
  ASSERT_EQ(b.Ny, 4);
  ASSERT_EQ(b.Nz, 4);
  EXPECT_EQ(b.Ranges, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(b.Step[0], 0.125f);
  const auto at = [&](int32_t i, int32_t j, int32_t k) { return b.Rho[static_cast<std::size_t>((i - 1) + 8 * ((j - 1) + 4 * (k - 1)))]; };
  EXPECT_FLOAT_EQ(at(2, 3, 4), 234.0f);
  // (1/8, 2/4, 3/4) read; its inverse (7/8, 2/4, 1/4) lies in the half not read.
  EXPECT_FLOAT_EQ(at(8, 3, 2), at(2, 3, 4));
  EXPECT_TRUE(b.At_End);
}

TEST(Fourier_Mem_Map, FilesNotAsLaidOutFailWithTheirLine) {
  const fs::path dir = Scratch("mem_bad");
  std::ofstream(dir / "m.inp") << "CELL 5 5 5 90 90 90\nSPGR P -1\nFOUR FOBS MEM dens.txt\n";
  std::ofstream(dir / "dens.txt") << Mem_File(64, "   abc    ");
  EXPECT_NE(Run_Fourier_In(dir, {"m"}), 0);
  EXPECT_TRUE(Contains(Lines(dir / "m.fout"), "Maximum Entropy Density file dens.txt, line 7: the density value abc "
                                              "is not a number"));
  std::ofstream(dir / "dens.txt") << Mem_File(60);
  EXPECT_NE(Run_Fourier_In(dir, {"m"}), 0);
  EXPECT_TRUE(Contains(Lines(dir / "m.fout"), "too few density values (60 of 64)"));
  std::ofstream(dir / "dens.txt") << "title\n   4   x   4\n";
  EXPECT_NE(Run_Fourier_In(dir, {"m"}), 0);
  EXPECT_TRUE(Contains(Lines(dir / "m.fout"), "Maximum Entropy Density file dens.txt, line 2: three integers"));
}

TEST(Fourier_Binary_Map, AFailingWriteIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const fs::path dir = Prepare("acentric", "FOUR FCAL", "FILE BIN full.bin\n");
  fs::create_symlink("/dev/full", dir / "full.bin");
  EXPECT_NE(Run_Fourier_In(dir, {"acentric"}), 0);
  EXPECT_TRUE(Contains(Lines(dir / "acentric.fout"), " => Message Error: Writing the Binary File: full.bin (No space left on device)"));
}

}  // namespace
}  // namespace fr

namespace fr {
namespace {

TEST(Fourier_Example, PyriteFromTheRefinementsReflectionFile) {
  const fs::path dir = Scratch("example");
  for (const char* f : {"pyrite.inp", "pyrite.fou"})
    fs::copy_file(fs::path(FOURIER_EXAMPLES_DIR) / "fourier" / f, dir / f);
  ASSERT_EQ(Run_Fourier_In(dir, {"pyrite"}), 0);
  for (const char* ext : {".fout", ".bin", ".pks", ".vts", ".pdb", ".pgrid"})
    EXPECT_TRUE(fs::exists(dir / (std::string("pyrite") + ext))) << ext;
  const auto pks = Lines(dir / "pyrite.pks");
  ASSERT_GE(pks.size(), 6u);
  EXPECT_EQ(pks[4].substr(0, 41), "       Pk_1    0.0000    0.0000    0.0000");
  std::istringstream w(pks[5]);
  std::string label;
  float x, y, z;
  w >> label >> x >> y >> z;
  EXPECT_NEAR(x, 0.3845f, 0.02f);
  EXPECT_NEAR(y, 0.3845f, 0.02f);
  EXPECT_NEAR(z, 0.3845f, 0.02f);
}


// Without its Form line the pyrite example is read in the default layout h k l Fobs Fcal
// Phase, which takes its column A for Fobs: the run says the layout it took on the console
// and in the listing, and counts the reflections of negative "Fobs" that the map leaves out.
// A layout that gives no amplitude the synthesis takes, given or the default, is refused.
TEST(Fourier_Example, TheDefaultLayoutIsSaidItsDropsCountedAndALayoutWithoutAmplitudesRefused) {
  const fs::path dir = Scratch("layout");
  fs::copy_file(fs::path(FOURIER_EXAMPLES_DIR) / "fourier" / "pyrite.fou", dir / "pyrite.fou");
  std::vector<std::string> lines;
  {
    std::ifstream in(fs::path(FOURIER_EXAMPLES_DIR) / "fourier" / "pyrite.inp");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  const auto form = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Form", 0) == 0; });
  ASSERT_NE(form, lines.end());
  const auto form_line = std::to_string(form - lines.begin() + 1);
  const auto write = [&](const std::string& name, const std::string& form_text, const std::string& synthesis) {
    std::ofstream out(dir / name);
    for (const std::string& l : lines) {
      if (l.rfind("Form", 0) == 0) out << form_text << "\n";
      else if (l.rfind("Fourier", 0) == 0) out << synthesis << "\n";
      else out << l << "\n";
    }
  };
  write("given.inp", *form, "Fourier Fobs");
  ASSERT_EQ(Run_Fourier_In(dir, {"given"}), 0);
  auto listing = Lines(dir / "given.fout");
  EXPECT_TRUE(Contains(listing, "       Reflections used:       79 of 79 read"));
  EXPECT_TRUE(Contains(listing, "       Reflection columns: h k l A B Fobs"));
  EXPECT_FALSE(Contains(listing, "Not used:"));

  write("default.inp", "", "Fourier Fobs");
  std::string console;
  ASSERT_EQ(Run_Fourier_In(dir, {"default"}, &console), 0) << console;
  EXPECT_NE(console.find(" => No Form instruction in default.inp: the reflections of pyrite.fou are read in the default "
                         "layout h k l Fobs Fcal Phase"),
            std::string::npos)
      << console;
  listing = Lines(dir / "default.fout");
  EXPECT_TRUE(Contains(listing, "       Reflections used:       52 of 79 read"));
  EXPECT_TRUE(Contains(listing, "       Not used:               27 of Fobs below 0.000 x Sigma"));
  EXPECT_TRUE(Contains(listing, "       Reflection columns: h k l Fobs Fcal Phase (the default layout)"));

  write("bare.inp", "Form h k l", "Fourier Fobs");
  EXPECT_NE(Run_Fourier_In(dir, {"bare"}), 0);
  EXPECT_TRUE(Contains(Lines(dir / "bare.fout"),
                       " => Message Error: The columns h k l of the reflections give no Fobs, which the synthesis takes: "
                       "its map would be zero (file bare.inp, line " + form_line + ")"));
  write("ab.inp", "", "Fourier aabb");
  EXPECT_NE(Run_Fourier_In(dir, {"ab"}), 0);
  EXPECT_TRUE(Contains(Lines(dir / "ab.fout"),
                       " => Message Error: The default columns (no Form instruction) h k l Fobs Fcal Phase of the "
                       "reflections give no A or B, which the synthesis takes: its map would be zero (file ab.inp)"));
  // Fcal taken from A and B: a layout without a column of Fcal is no refusal of an Fcal map.
  write("fc.inp", "Form h k l A B", "Fourier Fcal");
  EXPECT_EQ(Run_Fourier_In(dir, {"fc"}), 0);
}
// A disk that fills while the map files are written (a limit on the size of a file: the map
// of viewers takes 525 kB, the other results below 200 kB): the run fails naming the file and
// the reason on the console and in its listing, keeps the earlier file and writes the others.
TEST(Fourier_Example, AMapFileThatCannotBeWrittenFailsTheRunAndKeepsTheEarlierFile) {
  namespace of = output_fault_test;
  const fs::path dir = Scratch("map_full");
  for (const char* f : {"pyrite.inp", "pyrite.fou"})
    fs::copy_file(fs::path(FOURIER_EXAMPLES_DIR) / "fourier" / f, dir / f);
  std::ofstream(dir / "pyrite.vts") << "earlier map\n";
  const of::Limited_Run_Type run = of::Run_With_File_Limit(dir, FOURIER_EXE, "pyrite", 200000);
  EXPECT_EQ(run.Status, 1) << run.Screen;
  const std::string said = " => Message Error: Error writing the file: pyrite.vts (File too large)";
  EXPECT_NE(run.Screen.find(said), std::string::npos) << run.Screen;
  EXPECT_TRUE(Contains(Lines(dir / "pyrite.fout"), said));
  EXPECT_TRUE(Contains(Lines(dir / "pyrite.fout"), "Fourier Program finished in Error"));
  EXPECT_EQ(of::File_Text(dir / "pyrite.vts"), "earlier map\n");
  for (const char* ext : {".pgrid", ".pdb", ".bin", ".pks"})
    EXPECT_GT(fs::file_size(dir / (std::string("pyrite") + ext)), 400u) << ext;
  for (const std::string& n : of::Names_In(dir)) EXPECT_FALSE(of::Is_Temporary_Name(n)) << n;
}

TEST(Fourier_Listing, AListingThatCannotBeWrittenFailsTheRun) {
  namespace of = output_fault_test;
  const fs::path dir = Prepare("acentric", "FOUR FCAL");
  if (!of::Link_To_Full_Device(dir / "acentric.fout")) GTEST_SKIP() << "no device node can be made here";
  std::string console;
  EXPECT_EQ(Run_Fourier_In(dir, {"acentric"}, &console), 1);
  EXPECT_NE(console.find(" => Message Error: Write error on file \"acentric.fout\": No space left on device"), std::string::npos) << console;
}
}  // namespace
}  // namespace fr
