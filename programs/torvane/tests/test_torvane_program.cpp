// The program end to end on its example: PbSO4 as a QKD file, as a CIF file and through a
// buffer file that names the CIF file with a backslash; the charges against pymatgen's
// BVAnalyzer, the files read back through the library's QKD reader, and the wait at the end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "library/formats/structure_files.hpp"
#include "library/text/fixed_text.hpp"

#include "library/text/tests/cif_number_forms.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "programs/brimsel/tests/brimsel_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace text_file_test;

/// BVAnalyzer's charges of PbSO4, per site label, from the pinned reference.
std::map<std::string, float> Pymatgen_PbSO4() {
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/bvanalyzer_reference.txt");
  std::map<std::string, float> out;
  std::string line;
  bool in = false;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string key, label, element;
    float q;
    s >> key;
    if (key == "STRUCTURE") in = line == "STRUCTURE pbso4";
    if (in && key == "SITE" && (s >> label >> element >> q)) out[label] = q;
  }
  return out;
}

class Torvane_Program : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("torvane_program_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::copy(TORVANE_EXAMPLES_DIR, dir, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir); }
  int Run(const std::string& args, const std::string& input = "") {
    std::ofstream(dir / "stdin.txt") << input;
    const std::string cmd = "cd '" + dir.string() + "' && '" TORVANE_EXE "' " + args + " < stdin.txt > screen.txt 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  /// The charges of the .fch report's closing list, by label.
  std::map<std::string, float> Fch_Charges(const fs::path& fch) {
    const std::string text = Read_File(fch);
    std::map<std::string, float> out;
    std::istringstream s(text.substr(text.find(" => Formal Charges: ")));
    std::string line;
    std::getline(s, line);
    while (std::getline(s, line)) {
      if (line.size() < 15 || line.substr(0, 4) != "    ") continue;
      out[orvl::Trim_Text(line.substr(4, 4))] = std::stof(line.substr(9));
    }
    return out;
  }
  /// Reads a written _fch.qkd file with the library's QKD reader and checks it against pymatgen.
  void Check_Fch_Qkd(const fs::path& file) {
    orvl::Cell_Type cell;
    orvl::Space_Group_Type group;
    orvl::Atom_Site_List_Type atoms;
    orvl::Readn_Set_Crystal_Structure(file.string(), cell, group, atoms, "QKD");
    ASSERT_FALSE(orvl::Formats_Error()) << orvl::Formats_Error_Text();
    EXPECT_EQ(group.Number, 62);
    EXPECT_NEAR(cell.Cell_Len[0], 8.4803f, 1e-4f);
    const auto reference = Pymatgen_PbSO4();
    ASSERT_EQ(atoms.Atoms.size(), reference.size());
    for (const auto& a : atoms.Atoms) EXPECT_EQ(a.Charge, reference.at(orvl::Trim_Text(a.Label))) << a.Label;
    const std::string text = Read_File(file);
    EXPECT_TRUE(Has(text, "\nBVEL    85   54   70 Pb+2     10.00    3.00\nPERCOLATION   3.5\n")) << text;
  }
};

TEST_F(Torvane_Program, QkdFileGivesTheChargesOfPymatgen) {
  ASSERT_EQ(Run("pbso4"), 0);
  const std::string screen = Read_File(dir / "screen.txt");
  EXPECT_TRUE(Has(screen, "====== TORVANE ======"));
  EXPECT_TRUE(Has(screen, "  => Treating the file: #     1  pbso4\n"));
  EXPECT_TRUE(Has(screen, "  Total number of treated files:     1"));
  EXPECT_FALSE(Has(screen, "press <cr>"));  // no extension: no wait
  const auto q = Fch_Charges(dir / "pbso4.fch");
  EXPECT_EQ(q.at("Pb"), 2.0f);
  EXPECT_EQ(q.at("S"), 6.0f);
  for (const char* o : {"O1", "O2", "O3"}) EXPECT_EQ(q.at(o), -2.0f);
  EXPECT_TRUE(Has(Read_File(dir / "pbso4.fch"), "====== FORMAL CHARGES ======"));
  Check_Fch_Qkd(dir / "pbso4_fch.qkd");
}

// Under a limit of the address space (ulimit -v) too small for the stacks of the threads the
// OpenMP run time offers (here 256 MB each, for a machine of any number of processors), the
// program takes the threads that fit and gives the same charges: the run time ended it with
// "Thread creation failed" at its first parallel region, without a word of the program's.
// A count of threads the environment names is lowered to those that fit as well.
TEST_F(Torvane_Program, RunsUnderALimitOfTheAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves far more address space than the limit";
#endif
  for (const char* threads : {"-u OMP_NUM_THREADS", "OMP_NUM_THREADS=64"}) {
    SCOPED_TRACE(threads);
    fs::remove(dir / "pbso4.fch");
    const std::string cmd = "cd '" + dir.string() + "' && ulimit -v 200000 && env " + threads + " OMP_STACKSIZE=256M '"
                            TORVANE_EXE "' pbso4 < /dev/null > screen.txt 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string screen = Read_File(dir / "screen.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    EXPECT_FALSE(Has(screen, "Thread creation failed")) << screen;
    const auto q = Fch_Charges(dir / "pbso4.fch");
    EXPECT_EQ(q.at("Pb"), 2.0f);
    EXPECT_EQ(q.at("S"), 6.0f);
  }
}

// Beryl's CIF file gives the operators of P 6/m c c with its origin moved by c/4: the
// _fch.qkd file names the tabulated group, with the atoms moved to its origin, and reads back.
TEST_F(Torvane_Program, ShiftedSettingsAreWrittenWithTheTabulatedSymbol) {
  fs::copy_file(fs::path(ORVL_TEST_DATA) / "beryl_shifted_origin.cif", dir / "beryl.cif");
  ASSERT_EQ(Run("beryl"), 0) << Read_File(dir / "screen.txt");
  EXPECT_TRUE(Has(Read_File(dir / "screen.txt"), "with another origin: the atoms are moved by (0,0, 1/4)"));
  const std::string qkd = Read_File(dir / "beryl_fch.qkd");
  EXPECT_TRUE(Has(qkd, "\nSpgr  P 6/m c c")) << qkd;
  EXPECT_FALSE(Has(qkd, "nknown")) << qkd;
  orvl::Cell_Type cell;
  orvl::Space_Group_Type group;
  orvl::Atom_Site_List_Type atoms;
  orvl::Readn_Set_Crystal_Structure((dir / "beryl_fch.qkd").string(), cell, group, atoms, "QKD");
  ASSERT_FALSE(orvl::Formats_Error()) << orvl::Formats_Error_Text();
  EXPECT_EQ(group.Number, 192);
  EXPECT_EQ(atoms.Atom_Count, 5);
  for (const auto& a : atoms.Atoms) EXPECT_GT(a.Occ, 0.0f) << a.Label;
}

TEST_F(Torvane_Program, CifFileWaitsAtTheEndUntilEndOfInput) {
  ASSERT_EQ(Run("cif/anglesite.cif softbvs"), 0);
  const std::string screen = Read_File(dir / "screen.txt");
  EXPECT_TRUE(Has(screen, "  => Treating the file: #     1  cif/anglesite.cif\n"));
  EXPECT_TRUE(Has(screen, " => Please, press <cr> to finish the program"));
  Check_Fch_Qkd(dir / "cif" / "anglesite_fch.qkd");
  EXPECT_TRUE(Has(Read_File(dir / "cif" / "anglesite_fch.qkd"), "\nSOFTBVS\n"));
}

TEST_F(Torvane_Program, EveryNumberOfTheCifInEveryLegalFormGivesTheSameFiles) {
  // The example with all its numbers (cell, sites, oxidation numbers) in one form of CIF at a
  // time writes the files of the plain one; each number of the structure written as a word
  // that is no number stops the run naming the file, the line and the word.
  const fs::path cif = dir / "cif" / "anglesite.cif";
  const std::string plain = Read_File(cif);
  ASSERT_EQ(Run("cif/anglesite.cif"), 0);
  const std::string fch = Read_File(dir / "cif" / "anglesite.fch"), qkd = Read_File(dir / "cif" / "anglesite_fch.qkd");
  for (const auto& form : cif_number_forms_test::Number_Forms()) {
    std::ofstream(cif, std::ios::binary) << cif_number_forms_test::Every_Number_In(plain, form);
    fs::remove(dir / "cif" / "anglesite.fch");
    fs::remove(dir / "cif" / "anglesite_fch.qkd");
    EXPECT_EQ(Run("cif/anglesite.cif"), 0) << form.Name << Read_File(dir / "screen.txt");
    EXPECT_EQ(Read_File(dir / "cif" / "anglesite.fch"), fch) << form.Name;
    EXPECT_EQ(Read_File(dir / "cif" / "anglesite_fch.qkd"), qkd) << form.Name;
  }
  const std::vector<std::string> lines = damaged_numbers_test::Lines_Of(plain);
  const auto& words = cif_number_forms_test::Damaged_Words();
  // The rows of the oxidation numbers are taken by their place: one whose word does not
  // begin as a number gives no charge (the core tests hold their refusals).
  const auto header = std::find(lines.begin(), lines.end(), "_atom_type_oxidation_number");
  ASSERT_NE(header, lines.end());
  const auto rows_from = static_cast<std::size_t>(header - lines.begin()) + 2;
  std::size_t k = 0;
  for (const auto& n : damaged_numbers_test::Numbers_Of(plain, "", 0)) {
    if (n.Line >= rows_from) continue;
    const auto& d = words[k++ % words.size()];
    std::ofstream(cif, std::ios::binary) << damaged_numbers_test::Text_With(lines, n, d.Written);
    EXPECT_EQ(Run("cif/anglesite.cif"), 1) << d.Written;
    const std::string screen = Read_File(dir / "screen.txt");
    for (const std::string& named : {std::string("anglesite.cif"), " line " + std::to_string(n.Line) + " ", d.Named})
      EXPECT_NE(screen.find(named), std::string::npos) << d.Written << " at line " << n.Line << ":\n" << screen;
  }
  EXPECT_GT(k, 30u);
}

TEST_F(Torvane_Program, BufferFileTreatsEveryLine) {
  ASSERT_EQ(Run("pbso4.buf"), 0);
  const std::string screen = Read_File(dir / "screen.txt");
  EXPECT_TRUE(Has(screen, "  => Treating the file: #     1  pbso4.qkd\n"));
  EXPECT_TRUE(Has(screen, "  => Treating the file: #     2  cif\\anglesite.cif\n"));
  EXPECT_TRUE(Has(screen, "  Total number of treated files:     2"));
  EXPECT_EQ(Read_File(dir / "qkd_buffer.buf"), "pbso4_fch.qkd\nanglesite_fch.qkd\n");
  // The name after the backslash: the files of the CIF go to the current folder.
  Check_Fch_Qkd(dir / "pbso4_fch.qkd");
  Check_Fch_Qkd(dir / "anglesite_fch.qkd");
  EXPECT_TRUE(fs::exists(dir / "anglesite.fch"));
}

TEST_F(Torvane_Program, ErrorsExitNonZero) {
  EXPECT_EQ(Run("absent.qkd"), 1);
  std::string screen = Read_File(dir / "screen.txt");
  EXPECT_TRUE(Has(screen, " File: absent.qkd (or .cif) doesn't exist!"));
  EXPECT_TRUE(Has(screen, " => Please, press <cr> to finish the program"));
  EXPECT_EQ(Run("", "\n"), 1);
  EXPECT_TRUE(Has(Read_File(dir / "screen.txt"), " => No file has been provided!"));
  EXPECT_EQ(Run("", "pbso4.qkd\n"), 0);  // a typed extension is taken off; no wait
  screen = Read_File(dir / "screen.txt");
  EXPECT_TRUE(Has(screen, " => Code of the file xx.qkd(cif) (give xx): "));
  EXPECT_FALSE(Has(screen, "press <cr>"));
}

TEST_F(Torvane_Program, StructuresOutsideTheLimitsAreRefusedAndKeepTheEarlierReport) {
  ASSERT_EQ(Run("pbso4"), 0);
  const std::string earlier = Read_File(dir / "pbso4.fch");
  // 5001 atoms of P 1 in a cell of a density of sodium chloride; a cell edge of -1 and of 1e308.
  std::string big = "TITLE many\nCELL 46.4 46.4 46.4 90 90 90\nSPGR P 1\n";
  for (int i = 0; i < 5001; ++i)
    big += "ATOM X" + std::to_string(i) + " " + (i % 2 ? "Cl" : "Na") + " " + std::to_string((i % 17) / 17.0) + " " +
           std::to_string((i % 19) / 19.0) + " " + std::to_string((i % 23) / 23.0) + " 0.5 1.0\n";
  struct Case {
    std::string text, message;
  };
  const std::string edited = Read_File(dir / "pbso4.qkd");
  auto cell = [&](const std::string& line) {
    std::string t = edited;
    t.replace(t.find("CELL 8.4803 5.3989 6.9597 90 90 90"), 34, line);
    return t;
  };
  const Case cases[] = {
      {big, "more than 5000 atoms, the most the charges are searched for: the atom X5000 at line 5004 is beyond"},
      {cell("CELL -1 5.3989 6.9597 90 90 90"), "cell edge a = -1 must be above 0 and at most 10000 angstrom at line 2 of pbso4.qkd"},
      {cell("CELL 8.4803 1e308 6.9597 90 90 90"), "cell edge b = inf must be above 0 and at most 10000 angstrom at line 2"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "pbso4.qkd") << c.text;
    EXPECT_EQ(Run("pbso4"), 1) << c.message;
    const std::string screen = Read_File(dir / "screen.txt");
    EXPECT_TRUE(Has(screen, c.message)) << screen;
    EXPECT_EQ(Read_File(dir / "pbso4.fch"), earlier);
  }
}

// A structure that cannot be treated, and a report that cannot be written (a full device, a
// full file system), end the run with status 1 and the reason, the .fch report of an earlier
// run as it was.
TEST_F(Torvane_Program, FailedRunsExitNonZeroAndKeepTheEarlierReport) {
  namespace of = output_fault_test;
  const std::string earlier = "earlier charges\n";
  struct Case {
    const char* What;
    const char* Qkd;  // pbso4.qkd replaced by this text, nullptr to keep the example
    bool Full_Device;
    const char* Screen;
  };
  const Case cases[] = {
      {"an empty structure file", "", false, "pbso4.qkd contains nothing"},
      {"a missing structure", "-", false, "pbso4.qkd (or .cif) doesn't exist!"},
      {"a full device", nullptr, true, " => Error writing file: pbso4.fch (No space left on device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(dir);
    fs::copy(TORVANE_EXAMPLES_DIR, dir, fs::copy_options::recursive);
    if (c.Qkd && std::string(c.Qkd) == "-") {
      fs::remove(dir / "pbso4.qkd");
      fs::remove(dir / "cif" / "pbso4.cif");
    } else if (c.Qkd) {
      std::ofstream(dir / "pbso4.qkd") << c.Qkd;
    }
    if (c.Full_Device) {
      if (!of::Link_To_Full_Device(dir / "pbso4.fch")) continue;
    } else {
      std::ofstream(dir / "pbso4.fch") << earlier;
    }
    std::set<std::string> before = of::Names_In(dir);
    before.insert({"screen.txt", "stdin.txt"});
    EXPECT_EQ(Run("pbso4"), 1);
    const std::string screen = Read_File(dir / "screen.txt");
    EXPECT_TRUE(Has(screen, c.Screen)) << screen;
    if (!c.Full_Device) {
      EXPECT_EQ(Read_File(dir / "pbso4.fch"), earlier);
    }
    EXPECT_EQ(of::Names_In(dir), before) << "no _fch.qkd file nor temporary file";
  }
}

TEST_F(Torvane_Program, AFullFileSystemEndsTheRunNamingTheReport) {
  namespace of = output_fault_test;
  const fs::path small = dir / "small";
  of::Small_File_System disk(small);
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
  fs::copy_file(dir / "pbso4.qkd", small / "pbso4.qkd");
  std::ofstream(small / "pbso4.fch") << "earlier charges\n";
  disk.Fill();
  EXPECT_EQ(of::Run_In(small, TORVANE_EXE, "pbso4", dir / "screen.txt"), 1);
  EXPECT_TRUE(Has(Read_File(dir / "screen.txt"), "(No space left on device)")) << Read_File(dir / "screen.txt");
  EXPECT_EQ(Read_File(small / "pbso4.fch"), "earlier charges\n");
  EXPECT_EQ(of::Names_In(small), (std::set<std::string>{"filler", "pbso4.fch", "pbso4.qkd"}));
}

TEST_F(Torvane_Program, AtomsThatCoincideAfterSymmetryAreNamed) {
  // MgTiO3 as libavogadro-data gives it, every position of the cell an atom of its own, in a
  // QKD file, which is read as it is written.
  std::ofstream(dir / "mgtio3.qkd") << "TITLE MgTiO3 with all its atoms\n"
                                       "CELL 5.54 5.54 5.54 54.39 54.39 54.39\nSPGR R -3\n"
                                       "ATOM Mg1 Mg  0.358  0.358  0.358 0.5 0.33333\n"
                                       "ATOM Mg2 Mg -0.358 -0.358 -0.358 0.5 0.33333\n"
                                       "ATOM Ti1 Ti  0.142  0.142  0.142 0.5 0.33333\n"
                                       "ATOM Ti2 Ti -0.142 -0.142 -0.142 0.5 0.33333\n"
                                       "ATOM O1 O  0.555 -0.055  0.250 0.5 1.0\n"
                                       "ATOM O2 O -0.555  0.055 -0.250 0.5 1.0\n"
                                       "ATOM O3 O -0.055  0.250  0.555 0.5 1.0\n"
                                       "ATOM O4 O  0.055 -0.250 -0.555 0.5 1.0\n"
                                       "ATOM O5 O  0.250  0.555 -0.055 0.5 1.0\n"
                                       "ATOM O6 O -0.250 -0.555  0.055 0.5 1.0\n";
  ASSERT_EQ(Run("mgtio3"), 0);
  const std::string screen = Read_File(dir / "screen.txt");
  EXPECT_TRUE(Has(screen, " => Warning! Atoms that coincide after symmetry, each counted in the charges: "
                          "Mg1, Mg2; Ti1, Ti2; O1, O2, O3, O4, O5, O6"))
      << screen;
  const std::string fch = Read_File(dir / "mgtio3.fch");
  EXPECT_TRUE(Has(fch, " => Warning! Atoms Ti1, Ti2 coincide after symmetry")) << fch;
}

TEST_F(Torvane_Program, AnOutsideFileThatListsEveryAtomOfTheCellIsReadOnceEach) {
  // The CIF file itself: the reader keeps one row of each atom and names those it drops.
  const fs::path cif = "/usr/share/avogadro2/crystals/titanates/MgTiO3.cif";
  std::error_code ec;
  if (!fs::exists(cif, ec)) GTEST_SKIP() << "libavogadro-data is not installed";
  fs::copy_file(cif, dir / "mgtio3.cif");
  ASSERT_EQ(Run("mgtio3"), 0);
  const std::string screen = Read_File(dir / "screen.txt");
  EXPECT_TRUE(Has(screen, " => Line 54: Mg2 stands on the image of Mg1 (line 53) by -x,-y,-z: the same atom, dropped"))
      << screen;
  EXPECT_TRUE(Has(screen, "O2, O3, O4, O5 and O6 stand on images of O1 (line 57)")) << screen;
  EXPECT_FALSE(Has(screen, "coincide after symmetry")) << screen;
  EXPECT_EQ(Fch_Charges(dir / "mgtio3.fch"), (std::map<std::string, float>{{"Mg1", 2.0f}, {"O1", -2.0f}, {"Ti1", 4.0f}}));
}

}  // namespace
