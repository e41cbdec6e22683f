// The program tervaln as a user runs it: on the bundled CIF file it writes a control file
// that ks2k reads, every run ends with the closing prompt also at the end of the input, and
// a failed run ends with a non-zero exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/math/matrix_3d.hpp"
#include "library/text/tests/cif_number_forms.hpp"

namespace {

namespace fs = std::filesystem;

std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Tervaln : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tv_program_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  /// Runs `program` with `args` in the scratch folder, input from /dev/null; the exit status.
  int Run(const std::string& program, const std::string& args, const std::string& screen) {
    const std::string cmd = "cd '" + dir.string() + "' && '" + program + "' " + args + " < /dev/null > '" +
                            (dir / screen).string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  /// Each symmetry text (items or a loop), in a tetragonal cell with one atom in the file
  /// `file`, is refused by the builder with the message paired with it.
  void Expect_Refusals(const std::string& file, std::span<const std::pair<std::string, std::string>> cases) {
    const std::string head = "data_s\n_cell_length_a 5.1\n_cell_length_b 5.1\n_cell_length_c 7.3\n"
                             "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
    const std::string atoms = "loop_\n_atom_site_label\n_atom_site_type_symbol\n"
                              "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nFe1 Fe 0.11 0.27 0.19\n";
    for (const auto& [symbol, message] : cases) {
      std::ofstream(dir / file) << head << symbol << "\n" << atoms;
      EXPECT_NE(Run(TERVALN_EXE, file, "tervaln.screen"), 0) << symbol;
      EXPECT_NE(File_Text(dir / "tervaln.screen").find(message), std::string::npos) << File_Text(dir / "tervaln.screen");
    }
  }
};

TEST_F(Tervaln, Every_Number_Of_The_Cif_In_Every_Legal_Form_Gives_The_Same_Control_File) {
  // The bundled file with all its numbers in one form of CIF at a time writes the control
  // file of the plain one, byte for byte; each number written as a word that is no number
  // stops the run with a message naming the file, the line and the word.
  const std::string plain = File_Text(fs::path(TV_EXAMPLES_DIR) / "builder/nacl.cif");
  std::ofstream(dir / "nacl.cif", std::ios::binary) << plain;
  ASSERT_EQ(Run(TERVALN_EXE, "nacl.cif", "tervaln.screen"), 0);
  const std::string expected = File_Text(dir / "nacl.pcr");
  for (const auto& form : cif_number_forms_test::Number_Forms()) {
    std::ofstream(dir / "nacl.cif", std::ios::binary) << cif_number_forms_test::Every_Number_In(plain, form);
    fs::remove(dir / "nacl.pcr");
    EXPECT_EQ(Run(TERVALN_EXE, "nacl.cif", "tervaln.screen"), 0) << form.Name << File_Text(dir / "tervaln.screen");
    EXPECT_EQ(File_Text(dir / "nacl.pcr"), expected) << form.Name;
  }
  const std::vector<std::string> lines = damaged_numbers_test::Lines_Of(plain);
  const auto& words = cif_number_forms_test::Damaged_Words();
  std::size_t k = 0;
  for (const auto& n : damaged_numbers_test::Numbers_Of(plain, "", 0)) {
    const auto& d = words[k++ % words.size()];
    std::ofstream(dir / "nacl.cif", std::ios::binary) << damaged_numbers_test::Text_With(lines, n, d.Written);
    EXPECT_NE(Run(TERVALN_EXE, "nacl.cif", "tervaln.screen"), 0) << d.Written;
    const std::string screen = File_Text(dir / "tervaln.screen");
    for (const std::string& named : {std::string("nacl.cif"), " line " + std::to_string(n.Line) + " ", d.Named})
      EXPECT_NE(screen.find(named), std::string::npos) << d.Written << " at line " << n.Line << ":\n" << screen;
  }
}

TEST_F(Tervaln, Bundled_Cif_Gives_A_Control_File_That_Ks2k_Reads) {
  fs::copy_file(fs::path(TV_EXAMPLES_DIR) / "builder/nacl.cif", dir / "nacl.cif");
  ASSERT_EQ(Run(TERVALN_EXE, "nacl.cif", "tervaln.screen"), 0);
  EXPECT_EQ(File_Text(dir / "tervaln.screen"),
            " => Program finished normally ...\n => Press <enter> to finish \n");
  ASSERT_TRUE(fs::exists(dir / "nacl.pcr"));
  // A data file that ks2k cannot read: the control file is read whole before that.
  std::ofstream(dir / "nacl.dat") << "\n";
  Run(KS2K_EXE, "nacl", "ks2k.screen");
  const std::string screen = File_Text(dir / "ks2k.screen");
  EXPECT_NE(screen.find(" => Reading intensity file of pattern  1"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Error reading the PCR file"), std::string::npos) << screen;
}

/// A control file of the builder made an X-ray simulation (Job 2) that writes the real and
/// imaginary parts of F of its reflections (Hkl 3).
/// The control file made a calculation of the pattern (Job 2, X-rays, or `job`) that writes
/// the structure factors of its reflections (Hkl 3).
void Make_Simulation(const fs::path& pcr, const std::string& job_code = "2") {
  std::istringstream in(File_Text(pcr));
  std::string text, line;
  bool job = false, output = false;
  while (std::getline(in, line)) {
    if (job || output) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string x; words >> x;) w.push_back(x);
      if (job) w[0] = job_code;
      if (output) w[13] = "3";
      line.clear();
      for (const auto& x : w) line += std::string(x.size() < 4 ? 4 - x.size() : 0, ' ') + x;
      job = output = false;
    }
    job = line.rfind("!Job ", 0) == 0;
    output = line.rfind("!Ipr ", 0) == 0;
    text += line + "\n";
  }
  std::ofstream(pcr) << text;
}

/// |F| of the reflections of a .hkl file of Hkl 3, by h k l.
std::map<std::vector<int>, double> Moduli(const fs::path& hkl) {
  std::map<std::vector<int>, double> f;
  std::istringstream in(File_Text(hkl));
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    int h = 0, k = 0, l = 0, m = 0;
    double a = 0, b = 0;
    if (w >> h >> k >> l >> m >> a >> b) f[{h, k, l}] = std::abs(std::complex<double>(a, b));
  }
  return f;
}

/// cctbx's |F| of each fixture (tools/builder_cifs/corpus_structure_factors.py --pin), or
/// the reason why the file is to be refused.
struct Pinned_File {
  std::string refused;
  std::map<std::vector<int>, double> f;
};

std::map<std::string, Pinned_File> Pinned(const fs::path& table) {
  std::map<std::string, Pinned_File> files;
  std::istringstream in(File_Text(table));
  Pinned_File* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("file ", 0) == 0) {
      current = &files[line.substr(5)];
    } else if (line.rfind("refused ", 0) == 0) {
      current->refused = line.substr(8);
    } else {
      std::istringstream w(line);
      int h = 0, k = 0, l = 0;
      double f = 0;
      w >> h >> k >> l >> f;
      current->f[{h, k, l}] = f;
    }
  }
  return files;
}

// Outside CIF files through the builder and ks2k give cctbx's structure factors of the same
// files: groups with two origins given with their choice, operators in a setting with another
// origin (moved to the tabulated one), labels that name no element alone. A file whose
// symbol contradicts its cell is refused, naming the file and the reason.
TEST_F(Tervaln, Outside_Cif_Files_Give_The_Structure_Factors_Of_Cctbx) {
  const fs::path data = fs::path(ORVL_TEST_DATA) / "outside_cifs";
  const auto pinned = Pinned(data / "cctbx_structure_factors.txt");
  ASSERT_GE(pinned.size(), 7u);
  for (const auto& [name, expected] : pinned) {
    const fs::path cif = dir / name;
    fs::copy_file(data / name, cif, fs::copy_options::overwrite_existing);
    const std::string root = cif.stem().string();
    const int status = Run(TERVALN_EXE, name, "tervaln.screen");
    const std::string screen = File_Text(dir / "tervaln.screen");
    if (!expected.refused.empty()) {
      EXPECT_NE(status, 0) << name;
      EXPECT_NE(screen.find(" => ERROR:"), std::string::npos) << screen;
      EXPECT_NE(screen.find(name), std::string::npos) << "the message names the file: " << screen;
      continue;
    }
    ASSERT_EQ(status, 0) << name << ": " << screen;
    EXPECT_EQ(screen.find("Unknown"), std::string::npos) << screen;
    Make_Simulation(dir / (root + ".pcr"));
    Run(KS2K_EXE, root, "ks2k.screen");
    const auto ours = Moduli(dir / (root + ".hkl"));
    ASSERT_EQ(ours.size(), expected.f.size()) << name << ": " << File_Text(dir / "ks2k.screen");
    double diff = 0, sum = 0;
    for (const auto& [hkl, f] : expected.f) {
      ASSERT_TRUE(ours.count(hkl)) << name;
      diff += std::fabs(ours.at(hkl) - f);
      sum += f;
    }
    EXPECT_LE(diff / sum, 0.001) << name;
  }
}

// The bca setting of C c c m is written with its symbol of the tables, B b m b, which
// other programs read, in the control file and in the listing of ks2k that reads it back.
TEST_F(Tervaln, The_Setting_B_b_m_b_Is_Written_With_Its_Symbol) {
  std::ofstream(dir / "bbmb.cif") << "data_bbmb\n"
                                     "_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n"
                                     "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                                     "_symmetry_space_group_name_H-M 'B b m b'\n"
                                     "loop_\n_atom_site_label\n_atom_site_type_symbol\n"
                                     "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                                     "Fe1 Fe 0.11 0.27 0.19\nO1 O 0.31 0.05 0.25\n";
  ASSERT_EQ(Run(TERVALN_EXE, "bbmb.cif", "tervaln.screen"), 0) << File_Text(dir / "tervaln.screen");
  const std::string pcr = File_Text(dir / "bbmb.pcr");
  EXPECT_NE(pcr.find("B b m b"), std::string::npos) << pcr;
  EXPECT_EQ(pcr.find("B a m b"), std::string::npos) << pcr;
  Make_Simulation(dir / "bbmb.pcr");
  Run(KS2K_EXE, "bbmb", "ks2k.screen");
  const std::string out = File_Text(dir / "bbmb.out");
  EXPECT_NE(out.find("B b m b"), std::string::npos) << File_Text(dir / "ks2k.screen") << out.substr(0, 3000);
  EXPECT_EQ(out.find("B a m b"), std::string::npos) << out.substr(0, 3000);
  EXPECT_FALSE(Moduli(dir / "bbmb.hkl").empty()) << File_Text(dir / "ks2k.screen");
}

// A Hall symbol with a change of origin, of 17 characters, gives the structure that its
// operators written out give (sgtbx's operators of the symbol): the same group, moved by
// the same shift to its tabulated origin.
TEST_F(Tervaln, A_Hall_Symbol_With_A_Change_Of_Origin_Gives_The_Structure_Of_Its_Operators) {
  const std::string head = "_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n"
                           "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
  const std::string atoms = "loop_\n_atom_site_label\n_atom_site_type_symbol\n"
                            "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                            "Fe1 Fe 0.11 0.27 0.19\nO1 O 0.31 0.05 0.42\n";
  std::ofstream(dir / "hall.cif") << "data_s\n" << head << "_symmetry_space_group_name_Hall '-P 2ac 2n (0 0 1)'\n"
                                  << atoms;
  std::ofstream(dir / "listed.cif") << "data_s\n" << head
                                    << "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x+1/2,-y,z+1/2'\n"
                                       "'x+1/2,-y+1/2,-z+2/3'\n'-x,y+1/2,-z+1/6'\n'-x,-y,-z+1/6'\n"
                                       "'x-1/2,y,-z-1/3'\n'-x-1/2,y-1/2,z-1/2'\n'x,-y-1/2,z'\n"
                                    << atoms;
  std::string pcr[2], screen[2];
  for (int k = 0; k < 2; ++k) {
    const std::string root = k == 0 ? "hall" : "listed";
    ASSERT_EQ(Run(TERVALN_EXE, root + ".cif", "tervaln.screen"), 0) << File_Text(dir / "tervaln.screen");
    screen[k] = File_Text(dir / "tervaln.screen");
    pcr[k] = File_Text(dir / (root + ".pcr"));
    // The lines that name the files aside, the control files are the same.
    for (std::size_t at = 0; (at = pcr[k].find(root, at)) != std::string::npos;) pcr[k].replace(at, root.size(), "S");
    for (std::size_t at = 0; (at = screen[k].find(root, at)) != std::string::npos;)
      screen[k].replace(at, root.size(), "S");
  }
  EXPECT_NE(screen[1].find("the atoms are moved by (0,0, 5/12) to its tabulated origin"), std::string::npos)
      << screen[1];
  EXPECT_EQ(screen[0], screen[1]);
  EXPECT_EQ(pcr[0], pcr[1]);
}

/// The cell of the CIF header line of a .hkl file ("CELL:  a b c alpha beta gamma") and its
/// reflections: h k l, multiplicity and |F|.
struct Hkl_File {
  std::array<double, 6> cell{};
  struct Reflection {
    std::array<int, 3> h{};
    int m = 0;
    double f = 0;
  };
  std::vector<Reflection> reflections;
};

Hkl_File Read_Hkl(const fs::path& hkl) {
  Hkl_File file;
  std::istringstream in(File_Text(hkl));
  for (std::string line; std::getline(in, line);) {
    if (const auto at = line.find("CELL:"); at != std::string::npos) {
      std::istringstream w(line.substr(at + 5));
      for (double& x : file.cell) w >> x;
      continue;
    }
    std::istringstream w(line);
    Hkl_File::Reflection r;
    double a = 0, b = 0;
    if (w >> r.h[0] >> r.h[1] >> r.h[2] >> r.m >> a >> b) {
      r.f = std::abs(std::complex<double>(a, b));
      file.reflections.push_back(r);
    }
  }
  return file;
}

/// d of h in the cell, and the cell's volume.
double D_Spacing(const std::array<double, 6>& c, const std::array<int, 3>& h, double& volume) {
  const double pi = std::acos(-1.0);
  const double ca = std::cos(c[3] * pi / 180), cb = std::cos(c[4] * pi / 180), cg = std::cos(c[5] * pi / 180);
  const orvl::Matrix_3<double> g = {{{c[0] * c[0], c[0] * c[1] * cg, c[0] * c[2] * cb},
                                      {c[0] * c[1] * cg, c[1] * c[1], c[1] * c[2] * ca},
                                      {c[0] * c[2] * cb, c[1] * c[2] * ca, c[2] * c[2]}}};
  volume = std::sqrt(orvl::Determinant(g));
  // 1/d^2 = h G^-1 h.
  bool singular = false;
  const orvl::Matrix_3<double> inverse = orvl::Inverse(g, singular);
  double s = 0;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s += h[i] * inverse[i][j] * h[j];
  return 1.0 / std::sqrt(s);
}

/// cctbx's powder shells of one structure (tools/other_cells/other_cells.py) and the files
/// that give it: d, reflections of the shell, sum of m |F/V|^2.
struct Shell {
  double d = 0;
  int reflections = 0;
  double intensity = 0;
};
struct Other_Cell_Structure {
  std::vector<std::string> files;
  std::vector<Shell> shells;
};

std::vector<Other_Cell_Structure> Other_Cell_Reference(const fs::path& table) {
  std::vector<Other_Cell_Structure> list;
  std::istringstream in(File_Text(table));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    if (line.rfind("structure ", 0) == 0) {
      std::string word;
      w >> word >> word;
      list.emplace_back();
      while (w >> word) list.back().files.push_back(word);
      continue;
    }
    Shell s;
    w >> s.d >> s.reflections >> s.intensity;
    list.back().shells.push_back(s);
  }
  return list;
}

/// How ks2k's reflections of a .hkl file agree with the powder shells of a structure, over
/// the d-spacings d_min..d_max: reflections at d-spacings of no shell, shells of another count
/// of reflections (the first of them named), and sum |difference| / sum of sum m |F/V|^2.
struct Shell_Agreement {
  int unmatched = 0;
  int wrong_counts = 0;
  std::string first_wrong;
  double r = 0;
  bool Agrees(double r_largest) const { return unmatched == 0 && wrong_counts == 0 && r <= r_largest; }
};

Shell_Agreement Agreement(const Hkl_File& hkl, const std::vector<Shell>& shells, double d_min, double d_max) {
  constexpr double Merge = 2.0e-4;
  Shell_Agreement a;
  std::vector<Shell> ours(shells.size());
  for (const auto& r : hkl.reflections) {
    double volume = 0;
    const double d = D_Spacing(hkl.cell, r.h, volume);
    if (d < d_min * (1 - Merge) || d > d_max * (1 + Merge)) continue;
    std::size_t k = 0;
    while (k < shells.size() && std::fabs(shells[k].d - d) > Merge * d) ++k;
    if (k == shells.size()) {
      ++a.unmatched;
      continue;
    }
    ours[k].reflections += r.m;
    ours[k].intensity += r.m * (r.f / volume) * (r.f / volume);
  }
  double difference = 0, sum = 0;
  for (std::size_t k = 0; k < ours.size(); ++k) {
    const Shell& s = shells[k];
    if (ours[k].reflections != s.reflections && a.wrong_counts++ == 0)
      a.first_wrong = "d = " + std::to_string(s.d) + ": " + std::to_string(ours[k].reflections) + " reflections, cctbx " +
                      std::to_string(s.reflections);
    difference += std::fabs(ours[k].intensity - s.intensity);
    sum += s.intensity;
  }
  a.r = sum > 0 ? difference / sum : 0;
  return a;
}

// Structures written in another cell than their group's conventional one, as pymatgen's
// writer gives them after a DFT run (NaCl in its primitive 60 degree cell, V3Te4 of C 2/m
// and an I 4/mcm structure in their primitive cells, bcc Fe as a 2x2x2 supercell), and the
// same structures in their conventional cells: the builder writes each in its group's
// tabulated setting, and its control file gives, through ks2k, cctbx's powder shells (every d-spacing: its reflections, from the multiplicities,
// and the sum of m |F/V|^2). So do the control files whose operators are listed in the
// primitive cell: ks2k keeps the cell that its operators keep, and takes multiplicities
// and absences from them.
TEST_F(Tervaln, Structures_In_Other_Cells_Give_The_Powder_Shells_Of_Cctbx) {
  const fs::path data = fs::path(ORVL_TEST_DATA) / "other_cells";
  const auto reference = Other_Cell_Reference(data / "other_cells_reference.txt");
  ASSERT_EQ(reference.size(), 4u);
  constexpr double D_Min = 0.9;
  for (const Other_Cell_Structure& structure : reference)
    for (const std::string& name : structure.files) {
      fs::copy_file(data / name, dir / name, fs::copy_options::overwrite_existing);
      const std::string root = fs::path(name).stem().string();
      if (fs::path(name).extension() == ".cif") {
        ASSERT_EQ(Run(TERVALN_EXE, name, "tervaln.screen"), 0) << name << ": " << File_Text(dir / "tervaln.screen");
        // The structure written in another cell is written in its group's tabulated
        // setting, which the builder says; the control file names the group.
        if (name.find("_given.") != std::string::npos) {
          const std::string screen = File_Text(dir / "tervaln.screen");
          EXPECT_TRUE(screen.find(" in another cell: the cell, the atoms and their displacement parameters are moved to "
                                  "its tabulated setting by ") != std::string::npos ||
                      screen.find(": the file gives a supercell; the structure is read in the tabulated setting of ") !=
                          std::string::npos)
              << screen;
          EXPECT_EQ(File_Text(dir / (root + ".pcr")).find("SYMM"), std::string::npos) << name;
        }
      }
      Make_Simulation(dir / (root + ".pcr"));
      fs::remove(dir / (root + ".hkl"));
      Run(KS2K_EXE, root, "ks2k.screen");
      const std::string listing = File_Text(dir / (root + ".out"));
      EXPECT_EQ(listing.find("contradicts the Laue class"), std::string::npos) << name;
      const Hkl_File hkl = Read_Hkl(dir / (root + ".hkl"));
      ASSERT_FALSE(hkl.reflections.empty()) << name << ": " << File_Text(dir / "ks2k.screen");
      const Shell_Agreement a = Agreement(hkl, structure.shells, D_Min, 1.0e9);
      EXPECT_EQ(a.unmatched, 0) << name << ": reflections at d-spacings that the structure has none";
      EXPECT_EQ(a.wrong_counts, 0) << name << ": " << a.first_wrong;
      EXPECT_LE(a.r, 2.0e-3) << name;
    }
}

// A supercell whose operators keep no smaller cell of a tabulated group (bcc Fe 2x2x2 with
// b stretched, which its cubic operators do not keep) is refused, naming the file, the
// pure translations and that the file gives a supercell.
TEST_F(Tervaln, A_Supercell_Of_No_Tabulated_Group_Is_Refused_With_Its_Translations) {
  std::string cif = File_Text(fs::path(ORVL_TEST_DATA) / "other_cells" / "fe_supercell_given.cif");
  const std::string b = "_cell_length_b   5.73200000";
  ASSERT_NE(cif.find(b), std::string::npos);
  cif.replace(cif.find(b), b.size(), "_cell_length_b   5.90000000");
  std::ofstream(dir / "stretched.cif") << cif;
  EXPECT_NE(Run(TERVALN_EXE, "stretched.cif", "tervaln.screen"), 0);
  EXPECT_NE(File_Text(dir / "tervaln.screen")
                .find(" => ERROR:  => The file gives a supercell, with the pure translations (3/4,1/4,1/4), "
                      "(1/2,1/2,1/2) and 13 more, of no tabulated group of a smaller cell for phase # 1 (stretched.cif)"),
            std::string::npos)
      << File_Text(dir / "tervaln.screen");
  EXPECT_FALSE(fs::exists(dir / "stretched.pcr"));
}

/// One case of tools/other_cells/other_settings.py: its kind and name, the lines of its file
/// (a CIF file; the control file of a listed case) and cctbx's powder shells.
struct Written_Case {
  std::string kind, name;
  std::string text;
  std::vector<Shell> shells;
};

std::vector<Written_Case> Written_Cases(const fs::path& table, const std::string& kind) {
  std::vector<Written_Case> cases;
  std::istringstream in(File_Text(table));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("case ", 0) != 0) continue;
    Written_Case c;
    std::istringstream head(line.substr(5));
    head >> c.kind;
    std::getline(head >> std::ws, c.name);
    std::string word;
    std::size_t n = 0;
    std::getline(in, line);
    std::istringstream(line) >> word >> n;
    for (std::size_t k = 0; k < n && std::getline(in, line); ++k) c.text += line + "\n";
    std::getline(in, line);
    std::istringstream(line) >> word >> n;
    for (std::size_t k = 0; k < n && std::getline(in, line); ++k) {
      Shell s;
      std::istringstream(line) >> s.d >> s.reflections >> s.intensity;
      c.shells.push_back(s);
    }
    if (c.kind == kind) cases.push_back(c);
  }
  return cases;
}

/// What the builder said of a case (its status and screen) and the listing and the
/// reflections of ks2k on the control file.
struct Written_Result {
  int status = 0;
  std::string screen, listing;
  Hkl_File hkl;
};

/// The d-spacings of the shells of other_settings.py.
constexpr double Written_D_Min = 1.4, Written_D_Max = 7.5;

class Written_Settings : public Tervaln {
 protected:
  /// The case through the builder (a CIF file) and ks2k (a neutron calculation).
  Written_Result Run_Case(const Written_Case& c) {
    Written_Result r;
    fs::remove(dir / "phase.pcr");
    fs::remove(dir / "phase.hkl");
    if (c.kind == "listed") {
      std::ofstream(dir / "phase.pcr") << c.text;
    } else {
      std::ofstream(dir / "phase.cif") << c.text;
      r.status = Run(TERVALN_EXE, "phase.cif", "tervaln.screen");
      r.screen = File_Text(dir / "tervaln.screen");
      if (r.status != 0) return r;
    }
    Make_Simulation(dir / "phase.pcr", "3");
    Run(KS2K_EXE, "phase", "ks2k.screen");
    r.listing = File_Text(dir / "phase.out");
    r.hkl = Read_Hkl(dir / "phase.hkl");
    return r;
  }

  /// Every case of the kind (`count` of them) gives cctbx's shells; `check` looks at what
  /// the builder said of each.
  void Expect_Cases(const std::string& kind, std::size_t count,
                    const std::function<void(const Written_Case&, const Written_Result&)>& check = {},
                    const std::string& table = "other_settings_reference.txt") {
    const auto cases = Written_Cases(fs::path(ORVL_TEST_DATA) / "other_cells" / table, kind);
    ASSERT_EQ(cases.size(), count) << kind;
    std::size_t agree = 0;
    for (const Written_Case& c : cases) {
      const Written_Result r = Run_Case(c);
      ASSERT_EQ(r.status, 0) << c.name << ": " << r.screen;
      EXPECT_EQ(r.screen.find("No tabulated symbol names the group"), std::string::npos) << c.name << ": " << r.screen;
      EXPECT_EQ(r.listing.find("contradicts the Laue class"), std::string::npos) << c.name;
      const Shell_Agreement a = Agreement(r.hkl, c.shells, Written_D_Min, Written_D_Max);
      if (a.Agrees(2.0e-3)) ++agree;
      else
        ADD_FAILURE() << c.name << ": " << a.unmatched << " reflections at d-spacings of no shell, " << a.wrong_counts
                      << " shells of other counts (" << a.first_wrong << "), R " << a.r << "\n" << r.screen;
      if (check) check(c, r);
    }
    EXPECT_EQ(agree, cases.size()) << kind;
  }
};

// The origin choice as ICSD writes it, a last word of the symbol: "F d -3 m S" is origin
// choice 1 (Si at 0,0,0 of the diamond structure), "F d -3 m Z" origin choice 2, for the 33
// settings with two origins. Each file gives cctbx's powder shells.
TEST_F(Written_Settings, Icsd_Origin_Choices_Give_The_Powder_Shells_Of_Cctbx) { Expect_Cases("icsd", 66); }

// A symbol that carries a change of basis in brackets, as cctbx writes a setting of a
// tabulated group ('P 42/n m c :2 (c+1/2,a,b-5/12)', 'P b a n :2 (x,z,x-y)', 'F m -3 m
// (a-1/12,b-1/12,c-1/4)', a centred group in a primitive cell 'F m -3 m (-x+y+z,x-y+z,
// x+y-z)'): the builder applies the change, and the structure is written in the tabulated
// setting of the group.
TEST_F(Written_Settings, Symbols_With_A_Change_Of_Basis_Give_The_Powder_Shells_Of_Cctbx) {
  Expect_Cases("bracket", 110, [](const Written_Case& c, const Written_Result& r) {
    EXPECT_NE(r.screen.find("those of"), std::string::npos) << c.name << ": " << r.screen;
  });
}

// The operators of I -4 m 2, I -4 c 2, P -6 2 m and P -6 2 c listed in each permutation of
// their axes, the origin moved: the builder names the group, which it finds on the axes
// the operators give it (-4m2 in a cell where they read -42m).
TEST_F(Written_Settings, Operators_In_Permuted_Cells_Give_The_Powder_Shells_Of_Cctbx) { Expect_Cases("permuted", 24); }

// The operators of groups in a skewed cell of the same volume, with coefficients 2 and more
// as cctbx writes them ("2*y-z+1/6,y+1/2,x"): the structure is moved to the tabulated
// setting of its group; a centring that reads as pure translations of no tabulated lattice
// in that cell is not called a supercell.
TEST_F(Written_Settings, Operators_In_Skewed_Cells_Give_The_Powder_Shells_Of_Cctbx) {
  Expect_Cases("skewed", 50, [](const Written_Case& c, const Written_Result& r) {
    EXPECT_EQ(r.screen.find("supercell"), std::string::npos) << c.name << ": " << r.screen;
  });
}

TEST_F(Written_Settings, Operators_Of_Supercells_Give_The_Powder_Shells_Of_Cctbx) {
  Expect_Cases("supercell", 8, [](const Written_Case& c, const Written_Result& r) {
    EXPECT_NE(r.screen.find(": the file gives a supercell; the structure is read in the tabulated setting of "),
              std::string::npos) << c.name << ": " << r.screen;
  });
}

// Rhombohedral groups in the reverse setting of hexagonal axes: the centring is that of
// the R lattice on other axes, not a supercell, and the change of axes reads as written.
TEST_F(Written_Settings, Reverse_Rhombohedral_Settings_Give_The_Powder_Shells_Of_Cctbx) {
  Expect_Cases("reverse", 7, [](const Written_Case& c, const Written_Result& r) {
    const std::size_t by = r.screen.find(" in another cell: the cell, the atoms and their displacement parameters are "
                                         "moved to its tabulated setting by a'=");
    ASSERT_NE(by, std::string::npos) << c.name << ": " << r.screen;
    EXPECT_EQ(r.screen.find("supercell"), std::string::npos) << c.name;
    // Each new axis is a sum of old ones, without a coefficient 0 ("b'=a+b0c").
    const std::string change = r.screen.substr(by, r.screen.find("-> Origin", by) - by);
    for (const char* zero : {"0a", "0b", "0c"}) EXPECT_EQ(change.find(zero), std::string::npos) << change;
  });
}

// Symbols with the double glide e: one that names two settings of other operators in
// origin choice 2 (B b e b: B b c b and B b a b) is read as cctbx reads it, in the first
// setting of the International Tables, and the builder says which it took.
TEST_F(Written_Settings, Double_Glide_Symbols_Give_The_Powder_Shells_Of_Cctbx) {
  Expect_Cases("glide", 26, [](const Written_Case& c, const Written_Result& r) {
    if (c.name == "B b e b") {
      EXPECT_NE(r.screen.find(" => The double glide e of 'B b e b' names B b c b and B b a b, of other origins: B b c b "
                              "is taken (phase.cif)"),
                std::string::npos) << r.screen;
    }
  });
}

// pymatgen's magnetic CIF of NiO, in the magnetic cell 2a,2b,2c of the parent F m -3 m:
// the structure's symmetry is that of its magnetic operators without time reversal, in its
// own cell, never the parent's symbol (given as name_H-M or name_H-M_alt) in that cell.
TEST_F(Written_Settings, A_Magnetic_Cif_Gives_The_Powder_Shells_Of_Its_Structure) {
  Expect_Cases("magnetic", 2, [](const Written_Case& c, const Written_Result& r) {
    EXPECT_NE(r.screen.find("the file gives a supercell"), std::string::npos) << c.name << ": " << r.screen;
  });
}

// Control files whose operators are listed in a cell with the fourfold axis along b or a
// (I -4 m 2, I -4 c 2: 5.6 9.5 5.6, as the builder wrote them before it found the group
// there): ks2k keeps the cell that the operators keep, though they keep a = b = c too.
TEST_F(Written_Settings, Listed_Operators_Keep_Their_Cell_With_The_Fourfold_Axis_Along_Any_Axis) {
  Expect_Cases("listed", 3, [](const Written_Case& c, const Written_Result& r) {
    EXPECT_GT(std::fabs(r.hkl.cell[0] - r.hkl.cell[1]) + std::fabs(r.hkl.cell[1] - r.hkl.cell[2]), 1.0) << c.name;
  });
}

/// The cases of tools/other_cells/outside_files.py.
constexpr const char* Outside_Files = "outside_files_reference.txt";

// Only a Hall symbol that is also a Hermann-Mauguin text of another group ('P 2' is P 1 1 2,
// the Hermann-Mauguin "P 2" P 1 2 1), under either Hall item, in a cell with gamma 109
// degrees: read as the Hall symbol, and the control file names that group.
TEST_F(Written_Settings, Hall_Symbols_That_Read_As_Other_Symbols_Give_The_Powder_Shells_Of_Cctbx) {
  Expect_Cases("hall", 10, [](const Written_Case& c, const Written_Result& r) {
    EXPECT_EQ(r.listing.find("contradicts"), std::string::npos) << c.name;
  }, Outside_Files);
}

// gemmi's names of the monoclinic settings with the twofold axis along c ('C 1 1 2',
// 'I 1 1 2'): read as gemmi writes them, never as the Hall symbol of another group.
TEST_F(Written_Settings, Gemmi_Setting_Names_Give_The_Powder_Shells_Of_Its_Operators) {
  Expect_Cases("gemmi", 5, {}, Outside_Files);
}

// An atom 0.0044 A off a mirror, fully occupied, is one atom on the mirror, and the builder
// says which atom moved and by how much; a split site written with occupancy 1/2 stays two
// half atoms.
TEST_F(Written_Settings, An_Atom_Just_Off_A_Mirror_Is_Put_On_It_And_A_Split_Site_Is_Kept) {
  Expect_Cases("site", 2, [](const Written_Case& c, const Written_Result& r) {
    const bool moved = r.screen.find("Si3 is moved") != std::string::npos;
    EXPECT_EQ(moved, c.name.find("split") == std::string::npos) << c.name << ": " << r.screen;
  }, Outside_Files);
}

// cctbx's symbols with a change of basis of groups whose Hermann-Mauguin symbol is also
// their Hall symbol ('P 3 (b-1/4,c-1/6,a)', 'I 4 (a+b,b,c)').
TEST_F(Written_Settings, Changes_Of_Basis_Of_Symbols_That_Are_Hall_Symbols_Give_The_Powder_Shells_Of_Cctbx) {
  Expect_Cases("changed", 5, {}, Outside_Files);
}

// The operators of centred groups with their translations written as decimals (0.3333,
// 0.6667), centrings as well as screw parts.
TEST_F(Written_Settings, Operators_With_Decimal_Translations_Give_The_Powder_Shells_Of_Cctbx) {
  Expect_Cases("decimal", 6, {}, Outside_Files);
}

/// The text with `from` replaced by `to` once.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Symbols whose change of basis cannot be applied (a larger cell; new axes that are not
// translations of the group, as a Hermann-Mauguin or a Hall symbol) are refused naming the
// change, the message whole to the file's name.
TEST_F(Tervaln, Changes_Of_Basis_That_Cannot_Be_Applied_Are_Refused_In_Whole_Messages) {
  const std::pair<std::string, std::string> cases[] = {
      {"_symmetry_space_group_name_H-M 'P 4/m m m (a-b,a+b,c)'",
       " => ERROR:  => No space group: The change of basis (a-b,a+b,c) of P 4/m m m takes a cell of a larger volume, "
       "which is not read for phase # 1 (changed.cif)\n"},
      {"_symmetry_space_group_name_H-M 'P 4/m m m (x+y,-x+y,z)'",
       " => ERROR:  => No space group: The change of basis (x+y,-x+y,z) of P 4/m m m is not one of a cell of its lattice "
       "for phase # 1 (changed.cif)\n"},
      {"_symmetry_space_group_name_Hall '-P 4 2 (x+y,-x+y,z)'",
       " => ERROR:  => No space group: The change of basis of the Hall symbol -P 4 2 (X+Y,-X+Y,Z) is not one of a cell of "
       "its lattice for phase # 1 (changed.cif)\n"},
  };
  Expect_Refusals("changed.cif", cases);
}

// Refusals name their reason and the symbol whole: a remark after a symbol takes it past
// 20 characters, and operators that close in 48ths but whose translations are not twelfths
// (249/997), even as rounded decimals, are refused for that.
TEST_F(Tervaln, Refusals_Of_Symbols_And_Operators_Name_The_Reason_And_The_Whole_Symbol) {
  const std::pair<std::string, std::string> cases[] = {
      {"_symmetry_space_group_name_H-M 'F d -3 m (origin choice 1)'",
       " => ERROR:  => No space group: the symbol 'F d -3 m (origin choice 1)' builds no group: Unknown space-group "
       "symbol: F d -3 m (origin choice 1) for phase # 1 (refused.cif)\n"},
      {"_symmetry_space_group_name_H-M 'P 21/b (unique axis c)'",
       " => ERROR:  => No space group: the symbol 'P 21/b (unique axis c)' builds no group: Unknown space-group symbol: "
       "P 21/b (unique axis c) for phase # 1 (refused.cif)\n"},
      {"loop_\n_space_group_symop_operation_xyz\n'x,y,z'\n'-y,x,z+249/997'\n'-x,-y,z+498/997'\n'y,-x,z+747/997'",
       " => ERROR:  => The translation of the operator -y,x,z+249/997 is not a multiple of 1/12: the operators are "
       "those of no tabulated group for phase # 1 (refused.cif)\n"},
  };
  Expect_Refusals("refused.cif", cases);
}

// Operators of a skewed cell (coefficients 2) that close, in a cell that does not keep them
// (one length 10 % off): refused with that reason, not as an operator that is wrong.
TEST_F(Tervaln, Closed_Operators_That_Their_Cell_Does_Not_Keep_Are_Refused_Saying_So) {
  const auto cases = Written_Cases(fs::path(ORVL_TEST_DATA) / "other_cells" / "other_settings_reference.txt", "skewed");
  const auto tetragonal = std::find_if(cases.begin(), cases.end(), [](const Written_Case& c) {
    return c.name.rfind("I -4 m 2 (", 0) == 0;
  });
  ASSERT_NE(tetragonal, cases.end());
  std::string cif = tetragonal->text;
  const std::size_t a = cif.find("_cell_length_a ");
  ASSERT_NE(a, std::string::npos);
  const std::size_t end = cif.find('\n', a);
  double length = 0;
  std::istringstream(cif.substr(a + 15, end - a - 15)) >> length;
  std::ostringstream stretched;
  stretched << "_cell_length_a " << 1.1 * length;
  cif.replace(a, end - a, stretched.str());
  ASSERT_NE(cif.find("2*"), std::string::npos);
  std::ofstream(dir / "stretched.cif") << cif;
  EXPECT_NE(Run(TERVALN_EXE, "stretched.cif", "tervaln.screen"), 0);
  EXPECT_NE(File_Text(dir / "tervaln.screen")
                .find(" => ERROR:  => The cell of the file does not keep its symmetry operators (R^T G R is not G): they "
                      "are no group of its structure for phase # 1 (stretched.cif)"),
            std::string::npos)
      << File_Text(dir / "tervaln.screen");
}

// A magnetic CIF file that gives its parent's symbol but no operators of its own: the
// parent's group is not that of the magnetic cell, and the block is refused.
TEST_F(Tervaln, A_Magnetic_Cif_Without_Its_Operators_Is_Refused) {
  const auto cases = Written_Cases(fs::path(ORVL_TEST_DATA) / "other_cells" / "other_settings_reference.txt", "magnetic");
  ASSERT_EQ(cases.size(), 2u);
  std::string text = cases[1].text;
  const std::size_t loops = text.find("loop_\n_space_group_symop.magn_id");
  const std::size_t atoms = text.find("loop_\n_atom_site_label");
  ASSERT_NE(loops, std::string::npos);
  ASSERT_NE(atoms, std::string::npos);
  text.erase(loops, atoms - loops);
  ASSERT_NE(text.find("_parent_space_group.name_H-M_alt 'F m -3 m'"), std::string::npos);
  std::ofstream(dir / "parent.mcif.cif") << text;
  EXPECT_NE(Run(TERVALN_EXE, "parent.mcif.cif", "tervaln.screen"), 0);
  EXPECT_NE(File_Text(dir / "tervaln.screen").find(" => No Space Group/No Symmetry information in this file"),
            std::string::npos)
      << File_Text(dir / "tervaln.screen");
  EXPECT_FALSE(fs::exists(dir / "parent.mcif.pcr"));
}

// ks2k refuses to refine the cell of a phase whose listed operators keep a cell that is not
// the conventional one (NaCl's 60 degree cell), in one whole line of its messages.
TEST_F(Tervaln, The_Refusal_To_Refine_A_Kept_Cell_Is_One_Whole_Line) {
  const std::string cell = "   4.025418   4.025418   4.025418  60.000000  60.000000  60.000000   \n";
  std::ofstream(dir / "kept.pcr") << Replaced(File_Text(fs::path(ORVL_TEST_DATA) / "other_cells" / "nacl_given.pcr"),
                                              cell + "    0.00000    0.00000",
                                              cell + "   11.00000    0.00000");
  EXPECT_NE(Run(KS2K_EXE, "kept", "ks2k.screen"), 0);
  EXPECT_NE(File_Text(dir / "kept.out")
                .find(" The cell of phase  1 cannot be refined: it is not the conventional cell of its group, whose Laue "
                      "class does not constrain it\n"),
            std::string::npos)
      << File_Text(dir / "kept.out");
}


// A cell that keeps its operators only within the precision of the symmetry search that
// wrote them (NaCl's primitive cell with b and alpha a little off, as a loose tolerance of
// pymatgen leaves them): the builder makes it keep them exactly and says so, and ks2k keeps
// such a cell of a control file rather than give it the shape of the Laue class.
TEST_F(Tervaln, Cells_That_Keep_Their_Operators_Within_The_Search_Precision_Are_Kept) {
  const fs::path data = fs::path(ORVL_TEST_DATA) / "other_cells";
  std::string cif = Replaced(File_Text(data / "nacl_given.cif"), "_cell_length_b   4.02541748", "_cell_length_b   4.03000000");
  cif = Replaced(cif, "_cell_angle_alpha   60.00000000", "_cell_angle_alpha   60.03000000");
  std::ofstream(dir / "loose.cif") << cif;
  ASSERT_EQ(Run(TERVALN_EXE, "loose.cif", "tervaln.screen"), 0) << File_Text(dir / "tervaln.screen");
  const std::string screen = File_Text(dir / "tervaln.screen");
  EXPECT_NE(screen.find("those of F m -3 m in another cell"), std::string::npos) << screen;
  EXPECT_NE(screen.find("; the cell is made to keep its operators exactly (it departed from them by "), std::string::npos)
      << screen;
  const std::string pcr = File_Text(dir / "loose.pcr");
  EXPECT_NE(pcr.find("F m -3 m"), std::string::npos) << pcr;
  EXPECT_NE(pcr.find("  90.000000  90.000000  90.000000"), std::string::npos) << pcr;

  std::string listed = File_Text(data / "nacl_given.pcr");
  listed = Replaced(listed, "   4.025418   4.025418   4.025418  60.000000  60.000000  60.000000",
                    "   4.025418   4.030000   4.025418  60.030000  60.000000  60.000000");
  std::ofstream(dir / "listed.pcr") << listed;
  Make_Simulation(dir / "listed.pcr");
  Run(KS2K_EXE, "listed", "ks2k.screen");
  EXPECT_EQ(File_Text(dir / "listed.out").find("contradicts the Laue class"), std::string::npos);
  const Hkl_File hkl = Read_Hkl(dir / "listed.hkl");
  ASSERT_FALSE(hkl.reflections.empty()) << File_Text(dir / "ks2k.screen");
  EXPECT_NEAR(hkl.cell[1], 4.03, 1e-4);
  EXPECT_NEAR(hkl.cell[3], 60.03, 1e-4);
  // The first reflection, 111 of the F cell, with the multiplicity of its operators.
  EXPECT_EQ(hkl.reflections[0].m, 8);
}

/// The CIF file of a twofold axis along [110] of a cell of lengths a, 5 and 6 and gamma 100.
std::string Diagonal_Twofold_Cif(const std::string& a) {
  return "data_diagonal\n"
         "_cell_length_a " + a + "\n_cell_length_b 5.0\n_cell_length_c 6.0\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 100\n"
         "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'y,x,-z'\n"
         "loop_\n_atom_site_label\n_atom_site_type_symbol\n"
         "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
         "Fe1 Fe 0.11 0.27 0.19\nO1 O 0.31 0.05 0.42\n";
}

// A group that no tabulated setting describes, even with its origin moved, and whose
// operators do not keep the cell (a twofold axis along [110] of a cell with a and b
// unequal), is written out as its operators, which ks2k builds: the reflections that the
// axis relates lie at other d-spacings, and stay apart.
TEST_F(Tervaln, Groups_Without_A_Tabulated_Setting_Are_Written_As_Their_Operators) {
  std::ofstream(dir / "diagonal.cif") << Diagonal_Twofold_Cif("5.3");
  ASSERT_EQ(Run(TERVALN_EXE, "diagonal.cif", "tervaln.screen"), 0) << File_Text(dir / "tervaln.screen");
  EXPECT_NE(File_Text(dir / "tervaln.screen").find("they are written out in the control file (diagonal.cif)"),
            std::string::npos);
  const std::string pcr = File_Text(dir / "diagonal.pcr");
  EXPECT_EQ(pcr.find("nknown"), std::string::npos) << pcr;
  EXPECT_NE(pcr.find("SYMM y,x,-z"), std::string::npos) << pcr;
  Make_Simulation(dir / "diagonal.pcr");
  Run(KS2K_EXE, "diagonal", "ks2k.screen");
  const auto f = Moduli(dir / "diagonal.hkl");
  ASSERT_FALSE(f.empty()) << File_Text(dir / "ks2k.screen");
  int apart = 0;
  for (const auto& entry : f) {
    const auto& h = entry.first;
    if (h[0] != h[1] && f.count({h[1], h[0], -h[2]})) ++apart;
  }
  EXPECT_GT(apart, 10);
}

// The same twofold axis in a cell that it keeps (a = b) is that of C 1 2 1 in another cell:
// the builder writes the structure in that setting and says so; the listing of the new cell
// holds one of each pair F(h k l), F(-h k -l) that the axis relates, and F(-h k l) apart.
TEST_F(Tervaln, A_Twofold_Axis_Along_A_Diagonal_Is_Written_In_Its_Centred_Cell) {
  std::ofstream(dir / "diagonal.cif") << Diagonal_Twofold_Cif("5.0");
  ASSERT_EQ(Run(TERVALN_EXE, "diagonal.cif", "tervaln.screen"), 0) << File_Text(dir / "tervaln.screen");
  const std::string screen = File_Text(dir / "tervaln.screen");
  EXPECT_NE(screen.find(" => The symmetry operators are those of C 1 2 1 in another cell: the cell, the atoms and "
                        "their displacement parameters are moved to its tabulated setting by "),
            std::string::npos)
      << screen;
  const std::string pcr = File_Text(dir / "diagonal.pcr");
  EXPECT_NE(pcr.find("C 1 2 1 "), std::string::npos) << pcr;
  EXPECT_EQ(pcr.find("SYMM"), std::string::npos) << pcr;
  Make_Simulation(dir / "diagonal.pcr");
  Run(KS2K_EXE, "diagonal", "ks2k.screen");
  const auto f = Moduli(dir / "diagonal.hkl");
  ASSERT_FALSE(f.empty()) << File_Text(dir / "ks2k.screen");
  int unrelated = 0;
  for (const auto& [h, modulus] : f) {
    EXPECT_EQ((h[0] + h[1]) % 2, 0) << "C centring: h + k even";
    if (h[0] != 0 || h[2] != 0) {
      EXPECT_EQ(f.count({-h[0], h[1], -h[2]}), 0u) << "one of each pair";
    }
    if (const auto other = f.find({-h[0], h[1], h[2]}); other != f.end() && h[2] != 0 && h[0] != 0)
      unrelated += std::fabs(modulus - other->second) > 1e-2 * modulus;
  }
  EXPECT_GT(unrelated, 10);
}

// A cell that contradicts its group (P -3 with gamma 90, as a CIF file of W2C gives it) takes
// the shape of the group's Laue class, and the listing says so.
TEST_F(Tervaln, A_Cell_That_Contradicts_Its_Group_Is_Reported_In_The_Listing) {
  std::ofstream(dir / "w2c.cif") << "data_w2c\n"
                                    "_cell_length_a 5.19\n_cell_length_b 5.19\n_cell_length_c 4.72\n"
                                    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                                    "_symmetry_space_group_name_H-M 'P -3'\n"
                                    "loop_\n_atom_site_label\n_atom_site_type_symbol\n"
                                    "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                                    "W1 W 0.333 0.667 0.25\nC1 C 0 0 0\n";
  ASSERT_EQ(Run(TERVALN_EXE, "w2c.cif", "tervaln.screen"), 0) << File_Text(dir / "tervaln.screen");
  Make_Simulation(dir / "w2c.pcr");
  Run(KS2K_EXE, "w2c", "ks2k.screen");
  const std::string out = File_Text(dir / "w2c.out");
  EXPECT_NE(out.find(" => Warning: the cell of phase  1 in pattern  1 contradicts the Laue class -3 of its group:"),
            std::string::npos)
      << out.substr(0, 3000);
  EXPECT_NE(out.find("    taken as    5.19000   5.19000   4.72000   90.000   90.000  120.000"), std::string::npos);
}

/// A cubic CIF block of group `group` whose atom loop holds `rows` (label, type, x, y, z).
std::string Cubic_Block(const std::string& name, const std::string& group, const std::string& rows) {
  return "data_" + name +
         "\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
         "_symmetry_space_group_name_H-M '" + group + "'\n"
         "loop_\n_atom_site_label\n_atom_site_type_symbol\n"
         "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n" + rows;
}

// A file of two structures, as ASE writes them: the builder builds the first and names the
// block it read and the one it left.
TEST_F(Tervaln, A_File_Of_Several_Structure_Blocks_Names_The_Block_Built_And_Those_Left) {
  std::ofstream(dir / "images.cif") << Cubic_Block("image0", "F m -3 m", "Na1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n")
                                    << Cubic_Block("image1", "P m -3 m", "Cs1 Cs 0 0 0\nCl1 Cl 0.5 0.5 0.5\n");
  ASSERT_EQ(Run(TERVALN_EXE, "images.cif", "tervaln.screen"), 0) << File_Text(dir / "tervaln.screen");
  EXPECT_NE(File_Text(dir / "tervaln.screen")
                .find(" => The file holds 2 structure blocks: data_image0 (line 1) is read; data_image1 (line 17) is "
                      "left (images.cif)\n"),
            std::string::npos)
      << File_Text(dir / "tervaln.screen");
  EXPECT_NE(File_Text(dir / "images.pcr").find("F m -3 m"), std::string::npos);
}

// A file cut after the names of its atom loop, and a row given twice, are refused at their
// lines, with no control file written.
TEST_F(Tervaln, A_File_Cut_After_Its_Atom_Loop_Names_Or_With_A_Row_Twice_Is_Refused) {
  const std::pair<std::string, std::string> cases[] = {
      {Cubic_Block("cut", "F m -3 m", ""), " => Line 9: the loop of _atom_site_label has no rows after its names (line 14)"},
      {Cubic_Block("twice", "F m -3 m", "Na1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\nCl1 Cl 0.5 0.5 0.5\n"),
       " => Lines 16 and 17: the atom Cl1 is given twice, on one site (0.5000,0.5000,0.5000)"},
  };
  for (const auto& [text, message] : cases) {
    fs::remove(dir / "bad.pcr");
    std::ofstream(dir / "bad.cif") << text;
    EXPECT_EQ(Run(TERVALN_EXE, "bad.cif", "tervaln.screen"), 1) << message;
    EXPECT_NE(File_Text(dir / "tervaln.screen").find(message), std::string::npos) << File_Text(dir / "tervaln.screen");
    EXPECT_FALSE(fs::exists(dir / "bad.pcr")) << message;
  }
}

/// A block of group `group` in a 5 x 6 x 7 A orthorhombic cell with the rows `rows` (label,
/// type, x, y, z, occupancy).
std::string Orthorhombic_Block(const std::string& group, const std::string& rows) {
  return "data_x\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
         "_symmetry_space_group_name_H-M '" + group + "'\n"
         "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n_atom_site_occupancy\n" + rows;
}

// One structure written as its asymmetric unit and as every atom of the cell gives one control
// file (but for the file names it holds): Cl 0.016 A off the mirror of P m m m, whose whole
// cell lists the eight copies of the atom as written, and a split site of P -1 whose two
// halves the whole cell lists with their images.
TEST_F(Tervaln, The_Asymmetric_Unit_And_The_Whole_Cell_Give_One_Control_File) {
  const std::pair<std::string, std::string> cases[] = {
      {Orthorhombic_Block("P m m m", "Cl1 Cl 0.15 0.2 0.002286 1\nNa1 Na 0 0 0.5 1\n"),
       Orthorhombic_Block("P m m m", "Cl1 Cl 0.15 0.2 0.002286 1\nCl1_2 Cl 0.15 0.8 0.997714 1\n"
                                     "Cl1_3 Cl 0.85 0.2 0.997714 1\nCl1_4 Cl 0.85 0.8 0.002286 1\n"
                                     "Cl1_5 Cl 0.85 0.8 0.997714 1\nCl1_6 Cl 0.85 0.2 0.002286 1\n"
                                     "Cl1_7 Cl 0.15 0.8 0.002286 1\nCl1_8 Cl 0.15 0.2 0.997714 1\n"
                                     "Na1 Na 0 0 0.5 1\n")},
      {Orthorhombic_Block("P -1", "Sr1 Sr 0.15 0.2 0.3 0.5\nSr1b Sr 0.15 0.2 0.3 0.5\nO1 O 0.4 0.1 0.7 1\n"),
       Orthorhombic_Block("P -1", "Sr1 Sr 0.15 0.2 0.3 0.5\nSr1_2 Sr 0.85 0.8 0.7 0.5\nSr1b Sr 0.15 0.2 0.3 0.5\n"
                                  "Sr1b_2 Sr 0.85 0.8 0.7 0.5\nO1 O 0.4 0.1 0.7 1\nO1_2 O 0.6 0.9 0.3 1\n")},
  };
  for (const auto& [unit, whole] : cases) {
    std::ofstream(dir / "unit.cif") << unit;
    std::ofstream(dir / "whole.cif") << whole;
    ASSERT_EQ(Run(TERVALN_EXE, "unit.cif", "unit.screen"), 0) << File_Text(dir / "unit.screen");
    ASSERT_EQ(Run(TERVALN_EXE, "whole.cif", "whole.screen"), 0) << File_Text(dir / "whole.screen");
    EXPECT_NE(File_Text(dir / "whole.screen").find("the same atom, dropped"), std::string::npos)
        << File_Text(dir / "whole.screen");
    std::string written = File_Text(dir / "whole.pcr");
    for (std::size_t at = written.find("whole"); at != std::string::npos; at = written.find("whole", at))
      written.replace(at, 5, "unit");
    EXPECT_EQ(written, File_Text(dir / "unit.pcr"));
  }
}

// A structure of more chemical species than ks2k takes: the builder writes its control file
// and says so, and ks2k's stop names the limit and where to raise it.
TEST_F(Tervaln, More_Chemical_Species_Than_Ks2k_Takes_Are_Said_By_The_Builder_And_The_Run) {
  const char* elements[] = {"H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P", "S",
                            "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga"};
  std::string rows;
  for (std::size_t k = 0; k < std::size(elements); ++k)
    rows += std::string(elements[k]) + "1 " + elements[k] + " " + std::to_string(0.03 * static_cast<double>(k)) + " " +
            std::to_string(0.017 * static_cast<double>(k)) + " 0.1\n";
  const std::string note = " => The limit is N_SPE = 30 (chemical species of one pattern, all phases together): no "
                           "dimension file holds it; raise it in refinement/dims/release_limits.hpp and build the suite again";
  std::ofstream(dir / "many.cif") << Cubic_Block("many", "P 1", rows);
  ASSERT_EQ(Run(TERVALN_EXE, "many.cif", "tervaln.screen"), 0) << File_Text(dir / "tervaln.screen");
  const std::string screen = File_Text(dir / "tervaln.screen");
  EXPECT_NE(screen.find(" => Warning: the atoms of the phases hold 31 chemical species, more than the 30 that ks2k takes: "
                        "its run will stop with \"Too many chemical species\"\n" + note + "\n"),
            std::string::npos)
      << screen;
  Make_Simulation(dir / "many.pcr");
  EXPECT_NE(Run(KS2K_EXE, "many", "ks2k.screen"), 0);
  const std::string run = File_Text(dir / "ks2k.screen");
  EXPECT_NE(run.find(note), std::string::npos) << run;
  EXPECT_NE(run.find("Too many chemical species"), std::string::npos) << run;
  // Thirty species say nothing.
  std::ofstream(dir / "thirty.cif") << Cubic_Block("thirty", "P 1", rows.substr(0, rows.rfind("Ga1")));
  ASSERT_EQ(Run(TERVALN_EXE, "thirty.cif", "tervaln.screen"), 0);
  EXPECT_EQ(File_Text(dir / "tervaln.screen").find("chemical species"), std::string::npos);
}

TEST_F(Tervaln, Failed_Runs_End_With_A_Non_Zero_Status) {
  EXPECT_EQ(Run(TERVALN_EXE, "", "none.screen"), 1);
  EXPECT_EQ(File_Text(dir / "none.screen"),
            " => The program should be invoked with the name of a CIF file or a buffer file!\n"
            " => Press <enter> to finish \n");
  EXPECT_EQ(Run(TERVALN_EXE, "-file nothing.tvpcr", "missing.screen"), 1);
  EXPECT_NE(File_Text(dir / "missing.screen").find(" => ERROR:  Error opening the file: nothing.tvpcr\n"),
            std::string::npos);
}

std::set<std::string> Names_In(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The control file the builder writes, nacl.pcr, as each kind of path: a plain file and
// nothing yet are replaced, a link that leads nowhere is replaced by the file, a link to the
// user's own file replaces that file and stays; a device and a FIFO are written in place
// (a full device fails the run naming the file), a folder is never written over, and a
// link to another user's file is refused. Nothing is left or made in either folder.
TEST_F(Tervaln, The_Control_File_Is_Replaced_Written_In_Place_Or_Refused_By_What_It_Is) {
  const fs::path there = dir / "elsewhere";
  struct Case {
    const char* What;
    std::function<bool()> Lay_Out;  // false: the case cannot be made here
    int Status;
    const char* Screen;             // part of the screen
    std::function<void()> Check;
  };
  const auto device = [&](const fs::path& p, unsigned minor) {
    if (::geteuid() != 0 || ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
    const int fd = ::open(p.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  const auto written = [&](const fs::path& p) { return File_Text(p).find("Phases extracted from file: nacl.cif") != std::string::npos; };
  const Case cases[] = {
      {"a plain file", [&] { std::ofstream(dir / "nacl.pcr") << "old\n"; return true; }, 0, "finished normally",
       [&] { EXPECT_TRUE(written(dir / "nacl.pcr")); }},
      {"nothing yet", [] { return true; }, 0, "finished normally", [&] { EXPECT_TRUE(written(dir / "nacl.pcr")); }},
      {"a link that leads nowhere",
       [&] {
         fs::create_symlink(there / "gone.pcr", dir / "nacl.pcr");
         return true;
       },
       0, "finished normally",
       [&] {
         EXPECT_FALSE(fs::is_symlink(dir / "nacl.pcr"));
         EXPECT_TRUE(written(dir / "nacl.pcr"));
       }},
      {"a link to the user's own file",
       [&] {
         std::ofstream(there / "own.pcr") << "old\n";
         fs::create_symlink(there / "own.pcr", dir / "nacl.pcr");
         return true;
       },
       0, "finished normally",
       [&] {
         EXPECT_TRUE(fs::is_symlink(dir / "nacl.pcr"));
         EXPECT_TRUE(written(there / "own.pcr"));
       }},
      {"a link to a full device",
       [&] {
         if (!device(there / "full", 7)) return false;
         fs::create_symlink(there / "full", dir / "nacl.pcr");
         return true;
       },
       1, "Error writing file: nacl.pcr (No space left on device)",
       [&] { EXPECT_TRUE(fs::is_character_file(there / "full")); }},
      {"a link to a folder",
       [&] {
         fs::create_directory(there / "folder");
         fs::create_symlink(there / "folder", dir / "nacl.pcr");
         return true;
       },
       1, "Error opening file: nacl.pcr (Is a directory)",
       [&] { EXPECT_TRUE(fs::is_empty(there / "folder")); }},
      {"a link to another user's file",
       [&] {
         std::ofstream(there / "theirs.pcr") << "theirs\n";
         if (::geteuid() != 0 || ::chown((there / "theirs.pcr").c_str(), 4321, 4321) != 0) return false;
         fs::create_symlink(there / "theirs.pcr", dir / "nacl.pcr");
         return true;
       },
       1, "Refused to write file: nacl.pcr (a link to ",
       [&] { EXPECT_EQ(File_Text(there / "theirs.pcr"), "theirs\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(dir);
    fs::create_directories(there);
    fs::copy_file(fs::path(TV_EXAMPLES_DIR) / "builder/nacl.cif", dir / "nacl.cif");
    if (!c.Lay_Out()) continue;
    std::set<std::string> here = Names_In(dir), elsewhere = Names_In(there);
    here.insert({"nacl.pcr", "tervaln.screen"});
    EXPECT_EQ(Run(TERVALN_EXE, "nacl.cif", "tervaln.screen"), c.Status);
    const std::string screen = File_Text(dir / "tervaln.screen");
    EXPECT_NE(screen.find(c.Screen), std::string::npos) << screen;
    EXPECT_EQ(Names_In(dir), here);
    EXPECT_EQ(Names_In(there), elsewhere);
    c.Check();
  }
}

TEST_F(Tervaln, A_Fifo_Takes_The_Control_File_In_Place) {
  fs::copy_file(fs::path(TV_EXAMPLES_DIR) / "builder/nacl.cif", dir / "nacl.cif");
  // A reader waits on the FIFO before the run, as a program that takes the output would.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  fs::create_symlink(dir / "pipe", dir / "nacl.pcr");
  const int status = Run(TERVALN_EXE, "nacl.cif", "tervaln.screen");
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  ::close(reader);
  EXPECT_EQ(status, 0) << File_Text(dir / "tervaln.screen");
  EXPECT_NE(got.find("Phases extracted from file: nacl.cif"), std::string::npos) << got;
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

}  // namespace
