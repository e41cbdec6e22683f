// Runs ks2k on every bundled example of examples/ from its perturbed start: the refinement
// converges, its chi2 is that of Poisson counts, every refined parameter lands within three
// standard deviations of the value the pattern was generated with, and the control file the
// run writes reads back and refines again to the same result.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "library/formats/structure_files.hpp"
#include "library/text/fixed_text.hpp"
#include "listing_values.hpp"
#include "refinement/main/main_program.hpp"

namespace {

namespace fs = std::filesystem;
using examples_test::Final_Parameters;
using examples_test::Read;
using examples_test::Value;

struct Example {
  std::string Name, Job, Data;
  /// How far the final chi2 may lie from 1: Poisson counts of thousands of points give a
  /// narrow band, the few reflections of a single crystal a wider one.
  double Chi2_Band = 0.15;
};

const std::vector<Example>& Examples() {
  static const std::vector<Example> list = {
      {"pbso4_xray", "pbso4", "pbso4.dat"},
      {"corundum_silicon_neutron", "al2o3_si", "al2o3_si.dat"},
      {"spinel_tof_neutron", "spinel", "spinel.dat"},
      {"pyrite_single_crystal_neutron", "pyrite", "pyrite.int", 0.4},
      {"ferromagnet_flipping_ratios", "fe", "fe.int", 0.5},
      {"antiferromagnet_mno_neutron", "mno", "mno.dat"},
      {"kso4_rigid_body_neutron", "kso4", "kso4.dat"},
      {"modulated_moment_neutron", "fe8", "fe8.dat"},
      {"mnf2_magnetic_modes_neutron", "mnf2", "mnf2.dat"},
  };
  return list;
}

/// Runs the program on `job` in `dir`; its exit status.
int Run_Program(const fs::path& dir, const std::string& job) {
  const std::string cmd = "cd '" + dir.string() + "' && '" KS2K_EXE "' " + job + " > " + job + ".log 2>&1";
  return std::system(cmd.c_str());
}

/// The starting values of the refined parameters: name -> value.
std::map<std::string, double> Starting_Parameters(const std::string& out) {
  static const std::regex line(R"(->  Parameter number +\d+ +-> Symbolic Name: +(\S+) +(\S+))");
  std::map<std::string, double> m;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    m.emplace((*it)[1], std::stod((*it)[2]));
  return m;
}

/// The cycle at which convergence was reached, 0 if it was not.
int Convergence_Cycle(const std::string& out) {
  static const std::regex line(R"(=> CYCLE No\.: +(\d+)\s*\n\s*=>  Convergence reached at this CYCLE)");
  std::smatch m;
  return std::regex_search(out, m, line) ? std::stoi(m[1]) : 0;
}

/// Chi2 of the first R-factor line of the summary (all non-excluded points), or that of the
/// integrated intensities or flipping ratios of a single-crystal pattern.
double Summary_Chi2(const std::string& sum) {
  static const std::regex line(R"(=> Rp: .*Chi2: +(\S+))");
  static const std::regex intensities(R"(=> +Chi2\(Intens\): +(\S+))");
  static const std::regex ratios(R"(=> +Chi2\(I\+/I-\) += +\S+ += +(\S+))");
  std::smatch m;
  if (std::regex_search(sum, m, line) || std::regex_search(sum, m, intensities) || std::regex_search(sum, m, ratios))
    return std::stod(m[1]);
  return -1.0;
}

class EndToEnd : public testing::TestWithParam<Example> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("ks_end_to_end_" + std::to_string(::getpid()) + "_" + GetParam().Name);
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }
  /// A fresh folder holding the example's own files.
  fs::path Copy_Example(const std::string& folder) {
    const fs::path dir = root_ / folder;
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(fs::path(KS_EXAMPLES_DIR) / GetParam().Name))
      fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    return dir;
  }
  fs::path root_;
};

TEST_P(EndToEnd, RefinementReachesTheGeneratorsValuesAndRefinesAgainFromItsOwnControlFile) {
  const Example& ex = GetParam();
  // The true model, run once: its listing of starting values holds the generator's values
  // under the names of the refined parameters.
  const fs::path truth = Copy_Example("true");
  fs::copy_file(fs::path(ORVL_TEST_DATA) / (ex.Name + "_true.pcr"), truth / (ex.Job + ".pcr"),
                fs::copy_options::overwrite_existing);
  ASSERT_EQ(Run_Program(truth, ex.Job), 0) << Read(truth / (ex.Job + ".log"));
  const std::map<std::string, double> known = Starting_Parameters(Read(truth / (ex.Job + ".out")));
  ASSERT_FALSE(known.empty());

  const fs::path run = Copy_Example("run");
  const std::string start_pcr = Read(run / (ex.Job + ".pcr"));
  ASSERT_EQ(Run_Program(run, ex.Job), 0) << Read(run / (ex.Job + ".log"));
  const std::string out = Read(run / (ex.Job + ".out"));
  EXPECT_GT(Convergence_Cycle(out), 1) << "no convergence";
  // No example is a fit that its data cannot decide.
  EXPECT_EQ(out.find("singular in effect"), std::string::npos);
  EXPECT_EQ(Read(run / (ex.Job + ".log")).find("singular in effect"), std::string::npos);
  const double chi2 = Summary_Chi2(Read(run / (ex.Job + ".sum")));
  EXPECT_GT(chi2, 1.0 - ex.Chi2_Band);
  EXPECT_LT(chi2, 1.0 + ex.Chi2_Band);
  const std::map<std::string, double> start = Starting_Parameters(out);
  const std::map<std::string, Value> refined = Final_Parameters(out);
  ASSERT_EQ(refined.size(), known.size());
  int within = 0;
  for (const auto& [name, v] : refined) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(known.count(name));
    ASSERT_TRUE(start.count(name));
    EXPECT_GT(v.Sigma, 0.0);
    const bool ok = std::abs(v.V - known.at(name)) <= 3.0 * v.Sigma;
    within += ok;
    EXPECT_TRUE(ok) << "refined " << v.V << " +/- " << v.Sigma << ", true " << known.at(name) << ", start "
                    << start.at(name);
  }
  EXPECT_EQ(within, static_cast<int>(refined.size()));

  // The run rewrote its control file with the refined values; it refines again to the same
  // result in one cycle (a second one may follow to find the shifts below Eps sigma: the
  // file's fixed decimals round the smallest values, anisotropic betas by up to 0.3 sigma).
  const std::string written = Read(run / (ex.Job + ".pcr"));
  ASSERT_NE(written, start_pcr);
  const fs::path again = root_ / "again";
  fs::create_directories(again);
  fs::copy_file(run / (ex.Job + ".pcr"), again / (ex.Job + ".pcr"));
  fs::copy_file(run / ex.Data, again / ex.Data);
  ASSERT_EQ(Run_Program(again, ex.Job), 0) << Read(again / (ex.Job + ".log"));
  const std::string out2 = Read(again / (ex.Job + ".out"));
  EXPECT_GE(Convergence_Cycle(out2), 1) << "no convergence";
  EXPECT_LE(Convergence_Cycle(out2), 2);
  const std::map<std::string, Value> second = Final_Parameters(out2);
  ASSERT_EQ(second.size(), refined.size());
  for (const auto& [name, v] : refined) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(second.count(name));
    EXPECT_LE(std::abs(second.at(name).V - v.V), 0.5 * v.Sigma) << second.at(name).V << " vs " << v.V;
  }
  EXPECT_NEAR(Summary_Chi2(Read(again / (ex.Job + ".sum"))), chi2, 0.01);
}

/// A fresh folder of this process (named `prefix` and the process id) holding the files of
/// the bundled example `example`.
fs::path Private_Copy(const std::string& example, const std::string& prefix) {
  const fs::path dir = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(fs::path(KS_EXAMPLES_DIR) / example))
    fs::copy_file(e.path(), dir / e.path().filename());
  return dir;
}

TEST(SingleCrystalExample, RefinementReachesTheMinimumOfAnIndependentLeastSquaresFit) {
  // The minimum scipy found on the generator's own model of the same intensities (F^2 with
  // isotropic extinction): the program lands on it to a small fraction of each esd, and its
  // esds agree, so that the example's recovery of the true values is no accident of the start.
  const fs::path dir = Private_Copy("pyrite_single_crystal_neutron", "ks_single_crystal_fit_");
  ASSERT_EQ(Run_Program(dir, "pyrite"), 0) << Read(dir / "pyrite.log");
  const std::map<std::string, Value> refined = Final_Parameters(Read(dir / "pyrite.out"));
  std::istringstream fit(Read(fs::path(ORVL_TEST_DATA) / "pyrite_single_crystal_neutron_fit.txt"));
  std::string line;
  int compared = 0;
  while (std::getline(fit, line)) {
    std::istringstream in(line);
    std::string name;
    double v = 0.0, sigma = 0.0;
    if (line.empty() || line[0] == '#' || !(in >> name >> v >> sigma)) continue;
    SCOPED_TRACE(name);
    ASSERT_TRUE(refined.count(name));
    EXPECT_LE(std::abs(refined.at(name).V - v), 0.1 * sigma) << refined.at(name).V << " vs " << v;
    EXPECT_NEAR(refined.at(name).Sigma, sigma, 0.1 * sigma);
    ++compared;
  }
  EXPECT_EQ(compared, static_cast<int>(refined.size()));
  EXPECT_EQ(compared, 5);
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(RigidBodyExample, WritesTheOrtFileOfItsFreeAtomOnce) {
  const fs::path dir = Private_Copy("kso4_rigid_body_neutron", "ks_rigid_body_example_");
  ASSERT_EQ(Run_Program(dir, "kso4"), 0) << Read(dir / "kso4.log");
  EXPECT_EQ(Read(dir / "kso41.ort"), Read(fs::path(ORVL_TEST_DATA) / "kso4_rigid_body_neutron.ort"));
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(FlippingRatioExample, EndsNormallyWithItsMagneticCifFile) {
  // The ferromagnet without propagation vector: its magnetic CIF in P1 of the chemical cell,
  // with the refined model, control file and summary.
  const fs::path dir = Private_Copy("ferromagnet_flipping_ratios", "ks_flipping_ratio_example_");
  const std::string start = Read(dir / "fe.pcr");
  ASSERT_EQ(Run_Program(dir, "fe"), 0) << Read(dir / "fe.log");
  const std::string log = Read(dir / "fe.log");
  EXPECT_NE(log.find(" => END"), std::string::npos) << log;
  EXPECT_NE(Read(dir / "fe1.mcif").find("\nGM  '0,0,0'\n"), std::string::npos);
  EXPECT_NE(Read(dir / "fe.pcr"), start);
  EXPECT_NE(Read(dir / "fe.sum").find("Chi2(I+/I-)"), std::string::npos);
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(SymmetryModeExample, RecoversTheAmplitudeAndWritesTheDisplacedStructure) {
  // The phase is a parent structure plus one displacive mode whose amplitude starts from
  // half its true value: the refined amplitude lands within three standard deviations of
  // it, and the final structure file and the parent CIF read back with their positions.
  const fs::path dir = Private_Copy("pbso4_modes_xray", "ks_mode_example_");
  ASSERT_EQ(Run_Program(dir, "pbso4m"), 0) << Read(dir / "pbso4m.log");
  const std::string truth = Read(dir / "true_values.json");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(truth, m, std::regex(R"re("true": ([-0-9.]+))re")));
  const double true_amplitude = std::stod(m[1]);
  const std::string sum = Read(dir / "pbso4m.sum");
  ASSERT_TRUE(std::regex_search(sum, m, std::regex(R"(=> Amplitudes of symmetry modes  ==>\s*\n.*\n\s+GM1\+_A1\s+(\S+)\s+(\S+))")))
      << sum;
  const double a = std::stod(m[1]), sigma = std::stod(m[2]);
  EXPECT_GT(sigma, 0.0);
  EXPECT_LT(std::abs(a - true_amplitude), 3.0 * sigma) << a << " +- " << sigma << " vs " << true_amplitude;
  EXPECT_NEAR(Summary_Chi2(sum), 1.0, 0.15);

  // The final structure: the displaced positions of the generator.
  std::map<std::string, std::array<double, 3>> displaced, parent;
  std::string flat = truth;
  flat.erase(std::remove_if(flat.begin(), flat.end(), [](unsigned char c) { return std::isspace(c); }), flat.end());
  const std::regex site(R"re(\{"label":"(\w+)","xyz":\[([-0-9.e]+),([-0-9.e]+),([-0-9.e]+)\])re");
  const std::size_t split = flat.find("\"displaced\"");
  for (std::sregex_iterator it(flat.begin(), flat.end(), site), end; it != end; ++it) {
    auto& table = static_cast<std::size_t>(it->position()) > split ? displaced : parent;
    table[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
  }
  ASSERT_EQ(displaced.size(), 5u);
  const auto positions = [](const fs::path& file, const char* mode) {
    orvl::Cell_Type cell;
    orvl::Space_Group_Type group;
    orvl::Atom_Site_List_Type atoms;
    orvl::Readn_Set_Crystal_Structure(file.string(), cell, group, atoms, mode);
    EXPECT_FALSE(orvl::Formats_Error()) << file << ": " << orvl::Formats_Error_Text();
    EXPECT_EQ(orvl::Trim_Text(group.HM_Symbol), "P n m a") << file;
    std::map<std::string, std::array<double, 3>> out;
    for (std::int32_t i = 0; i < atoms.Atom_Count; ++i) {
      const auto& at = atoms.Atoms[static_cast<std::size_t>(i)];
      out[orvl::Trim_Text(at.Label)] = {at.Pos[0], at.Pos[1], at.Pos[2]};
    }
    return out;
  };
  const auto final_sites = positions(dir / "pbso4m_1.qkd", "QKD");
  const auto parent_sites = positions(dir / "pbso4m_parent.cif", "CIF");
  ASSERT_EQ(final_sites.size(), 5u);
  ASSERT_EQ(parent_sites.size(), 5u);
  for (const auto& [label, x] : displaced)
    for (std::size_t w = 0; w < 3; ++w) {
      EXPECT_NEAR(final_sites.at(label)[w], x[w], 3e-4) << label;
      EXPECT_NEAR(parent_sites.at(label)[w], parent.at(label)[w], 1e-5) << label;
    }
  // One viewer file per mode, with the arrows of its displacements.
  const std::string vtl = Read(dir / "pbso4m_1_mode_1.vtl");
  EXPECT_NE(vtl.find("arrow_disp"), std::string::npos) << vtl;
  EXPECT_NE(vtl.find("MATOM Pb"), std::string::npos) << vtl;
  // The control file keeps the parent positions and the refined amplitude.
  const std::string pcr = Read(dir / "pbso4m.pcr");
  EXPECT_NE(pcr.find("Pb     PB      0.16790"), std::string::npos) << pcr;
  EXPECT_NE(pcr.find("A_MODES"), std::string::npos);
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(SymmetryModeExample, TheBondValenceSwitchNamesTheIonsOfTheFinalStructure) {
  // With "BVS" on the distance line the final structure file names each atom by its ion
  // (cations first, then anions, by the atom's species index).
  const fs::path dir = Private_Copy("pbso4_modes_xray", "ks_mode_bvs_");
  std::string pcr = Read(dir / "pbso4m.pcr");
  const std::string header = "   5   0   0 0.0 0.0 1.0   6   0   0   0   0      1213.040    0   5   0\n";
  const std::size_t at = pcr.find(header);
  ASSERT_NE(at, std::string::npos);
  pcr.replace(at, header.size(),
              "   5   0   0 0.0 0.0 1.0   6   0   0   0   0      1213.040    0   5   1\n"
              "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
              "   0   3   0   0   0   0 1.0000  0.0000  0.0000  0.0000    0      0      0      0\n"
              "! Max_dst(dist) (angles)  Bond-Valence Calc.\n"
              "      3.0000    100.0000        BVS\n"
              "!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions\n"
              "       2           1                5.00\n"
              "PB+2 S+6\n"
              "O-2\n");
  for (const auto& [label, spc] : {std::pair<const char*, char>{"Pb     PB ", '1'}, {"S      S  ", '2'}, {"O1     O  ", '3'},
                                   {"O2     O  ", '3'}, {"O3     O  ", '3'}}) {
    const std::size_t line = pcr.find(label);
    ASSERT_NE(line, std::string::npos) << label;
    pcr[pcr.find('\n', line) - 1] = spc;
  }
  std::ofstream(dir / "pbso4m.pcr") << pcr;
  ASSERT_EQ(Run_Program(dir, "pbso4m"), 0) << Read(dir / "pbso4m.log");
  const std::string qkd = Read(dir / "pbso4m_1.qkd");
  for (const char* atom : {"Atom Pb     PB+2 ", "Atom S      S+6 ", "Atom O1     O-2 ", "Atom O3     O-2 "})
    EXPECT_NE(qkd.find(atom), std::string::npos) << atom << "\n" << qkd;
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(MagneticSymmetryModeExample, RecoversTheMomentAmplitudeAndListsTheMomentItGives) {
  // MnF2 as a phase of symmetry modes with a magnetic part (Jbt = -6): the amplitude of its
  // magnetic mode, the Mn moment in Bohr magnetons, starts from half its true value and
  // lands within three standard deviations of it; the moment listing gives the same moment
  // along c, and the final structure file reads back with the parent positions.
  const fs::path dir = Private_Copy("mnf2_magnetic_modes_neutron", "ks_magnetic_mode_example_");
  ASSERT_EQ(Run_Program(dir, "mnf2"), 0) << Read(dir / "mnf2.log");
  const std::string truth = Read(dir / "true_values.json");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(truth, m, std::regex(R"re("true": ([-0-9.]+))re")));
  const double true_amplitude = std::stod(m[1]);
  const std::string sum = Read(dir / "mnf2.sum");
  ASSERT_TRUE(std::regex_search(sum, m, std::regex(R"(=> Amplitudes of magnetic symmetry modes ==>\s*\n\s+mGM4\+_M1\s+(\S+)\s+(\S+))")))
      << sum;
  const double a = std::stod(m[1]), sigma = std::stod(m[2]);
  EXPECT_GT(sigma, 0.0);
  EXPECT_LT(std::abs(a - true_amplitude), 3.0 * sigma) << a << " +- " << sigma << " vs " << true_amplitude;
  EXPECT_NEAR(Summary_Chi2(sum), 1.0, 0.15);
  EXPECT_GT(Convergence_Cycle(Read(dir / "mnf2.out")), 1) << "no convergence";
  ASSERT_TRUE(std::regex_search(sum, m, std::regex(R"(\n Mn +(\S+) +(\S+) +(\S+) +(\S+) +(\S+) +(\S+) +(\S+) +(\S+)\n)"))) << sum;
  EXPECT_EQ(std::stod(m[1]), 0.0);
  EXPECT_EQ(std::stod(m[3]), 0.0);
  EXPECT_NEAR(std::stod(m[5]), a, 1e-4);
  EXPECT_NEAR(std::stod(m[7]), a, 1e-4);  // the modulus
  orvl::Cell_Type cell;
  orvl::Space_Group_Type group;
  orvl::Atom_Site_List_Type atoms;
  orvl::Readn_Set_Crystal_Structure((dir / "mnf2_1.qkd").string(), cell, group, atoms, "QKD");
  ASSERT_FALSE(orvl::Formats_Error()) << orvl::Formats_Error_Text();
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_NEAR(atoms.Atoms[1].Pos[0], 0.305, 1e-5);
  EXPECT_NEAR(atoms.Atoms[1].Pos[1], 0.305, 1e-5);
  if (!HasFailure()) fs::remove_all(dir);
}

/// The overall scale factor of phase 1 in a summary, with its standard deviation.
std::pair<double, double> Summary_Scale(const std::string& sum) {
  static const std::regex line(R"(=> overall scale factor : +(\S+) +(\S+))");
  std::smatch m;
  if (!std::regex_search(sum, m, line)) return {-1.0, -1.0};
  return {std::stod(m[1]), std::stod(m[2])};
}

/// `text` with `from` replaced by `to` (which must be there once).
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(MagneticSymmetryModeExample, TheScaleIsThatOfTheSameStructureAsACrystalAndMagneticPhase) {
  // The mode phase and the same MnF2 given as a crystal and magnetic phase (Jbt = 10, the Mn
  // moment along c on its atom line, refined from the same start) refine on the example's
  // pattern to the same scale and moment: both intensities are those of a cell. The scale
  // is the generator's within three standard deviations.
  const fs::path modes = Private_Copy("mnf2_magnetic_modes_neutron", "ks_mode_scale_");
  ASSERT_EQ(Run_Program(modes, "mnf2"), 0) << Read(modes / "mnf2.log");
  const fs::path crystal = Private_Copy("mnf2_magnetic_modes_neutron", "ks_mode_scale_jbt10_");
  std::string pcr = Read(crystal / "mnf2.pcr");
  pcr = Replaced(pcr, "1.0  -6   0   2", "1.0  10   0   2");
  const std::size_t from = pcr.find("! Polarisation Vectors"), to = pcr.find("!-------> Profile Parameters");
  ASSERT_LT(from, to);
  pcr.erase(from, to - from);
  pcr = Replaced(pcr,
                 "    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000 <-MagPar\n"
                 "       0.00      0.00      0.00",
                 "    0.00000   0.00000   2.30000   0.00000   0.00000   0.00000   0.00000 <-MagPar\n"
                 "       0.00      0.00     51.00");
  std::ofstream(crystal / "mnf2.pcr") << pcr;
  ASSERT_EQ(Run_Program(crystal, "mnf2"), 0) << Read(crystal / "mnf2.log");
  const auto [s_modes, e_modes] = Summary_Scale(Read(modes / "mnf2.sum"));
  const auto [s_crystal, e_crystal] = Summary_Scale(Read(crystal / "mnf2.sum"));
  ASSERT_GT(e_modes, 0.0);
  ASSERT_GT(e_crystal, 0.0);
  EXPECT_NEAR(s_modes, s_crystal, 1e-4 * s_crystal);
  EXPECT_NEAR(e_modes, e_crystal, 1e-3 * e_crystal);
  std::smatch m;
  const std::string truth = Read(modes / "true_values.json");
  ASSERT_TRUE(std::regex_search(truth, m, std::regex(R"re("scale": ([-0-9.]+))re")));
  EXPECT_LT(std::abs(s_modes - std::stod(m[1])), 3.0 * e_modes) << s_modes << " +- " << e_modes;
  // The moment of the crystal phase is the amplitude of the mode.
  // Mx, My, Mz and the modulus of the moment listing.
  const std::regex moment(R"(\n Mn +-?\d+\.\d{3}\( *\d+\) +-?\d+\.\d{3}\( *\d+\) +-?\d+\.\d{3}\( *\d+\) +(\d+\.\d{4})\()");
  const std::string sum6 = Read(modes / "mnf2.sum");
  ASSERT_TRUE(std::regex_search(sum6, m, std::regex(R"(mGM4\+_M1\s+(\S+))")));
  const double amplitude = std::stod(m[1]);
  const std::string sum10 = Read(crystal / "mnf2.sum");
  ASSERT_TRUE(std::regex_search(sum10, m, moment)) << sum10;
  EXPECT_NEAR(std::stod(m[1]), amplitude, 2e-3);
  if (!HasFailure()) {
    fs::remove_all(modes);
    fs::remove_all(crystal);
  }
}

/// The squared structure factors of the reflection table of phase `phase` in a listing, by
/// d-spacing (rounded to 1e-5 angstrom), with the parity of h + k + l.
std::map<long, std::pair<double, bool>> Phase_Structure_Factors(const std::string& out, int phase) {
  std::map<long, std::pair<double, bool>> f;
  const std::string head = "Phase No.:" + std::string(phase < 10 ? "   " : "  ") + std::to_string(phase);
  std::size_t at = out.find(head);
  if (at == std::string::npos) return f;
  std::istringstream in(out.substr(at));
  std::string line;
  std::getline(in, line);
  static const std::regex row(
      R"(^ +\d+ +\d+ +(-?\d+) +(-?\d+) +(-?\d+) +\d+ +\S+ +\S+ +\S+ +\S+ +\S+ +\S+ +(\S+) +(\S+) +\S+$)");
  bool started = false;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, row)) {
      started = true;
      const int parity = std::stoi(m[1]) + std::stoi(m[2]) + std::stoi(m[3]);
      f[std::lround(std::stod(m[5]) * 1e5)] = {std::stod(m[4]), parity % 2 == 0};
    } else if (started && line.find("-----") != std::string::npos) {
      break;
    }
  }
  return f;
}

TEST(MagneticSymmetryModeExample, AModePhaseAndTheSameStructureAsANuclearPhaseGiveOneScale) {
  // MnF2 as the mode phase of the example (moment 4.6) beside MnF2 as a nuclear phase in
  // P 4_2/m n m, at equal scales: the reflections without a magnetic part (h + k + l even)
  // have the same squared structure factor in both, so a mixture of the two refines to equal
  // scales and equal weight fractions.
  const fs::path dir = Private_Copy("mnf2_magnetic_modes_neutron", "ks_mode_beside_nuclear_");
  fs::copy_file(fs::path(ORVL_TEST_DATA) / "mnf2_modes_and_nuclear.pcr", dir / "mnf2.pcr",
                fs::copy_options::overwrite_existing);
  ASSERT_EQ(Run_Program(dir, "mnf2"), 0) << Read(dir / "mnf2.log");
  const std::string out = Read(dir / "mnf2.out");
  const auto modes = Phase_Structure_Factors(out, 1), nuclear = Phase_Structure_Factors(out, 2);
  ASSERT_GE(nuclear.size(), 15u) << out;
  int compared = 0;
  for (const auto& [d, v] : nuclear) {
    if (!v.second) continue;
    const auto it = modes.find(d);
    ASSERT_NE(it, modes.end()) << d;
    EXPECT_NEAR(it->second.first, v.first, 2e-4 * v.first + 2e-4) << "d = " << d * 1e-5;
    ++compared;
  }
  EXPECT_GE(compared, 10);
  const std::string sum = Read(dir / "mnf2.sum");
  std::vector<double> fractions;
  static const std::regex fraction(R"(Fract\(%\): +(\S+)\()");
  for (std::sregex_iterator it(sum.begin(), sum.end(), fraction), end; it != end; ++it)
    fractions.push_back(std::stod((*it)[1]));
  ASSERT_EQ(fractions.size(), 2u) << sum;
  EXPECT_EQ(fractions[0], fractions[1]);
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(MagneticSymmetryModeExample, ADivergenceEndsTheRunWithAFailureNamingTheRule) {
  // Started from a tenth of the example's start, the moment overshoots and chi2 passes 5000
  // times that of the first cycle; with Dum = 2 the first cycle whose chi2 does not decrease
  // stops the run. Either way the run ends with a failure status, the screen and both
  // listings name the rule that stopped it, and the control file is left as it was.
  struct Case {
    const char *from, *to, *rule;
  } cases[] = {
      {"mGM4+_M1            2.300000", "mGM4+_M1            0.230000",
       " => Strong divergence at cycle  2: Chi2 above 5000 times that of the first cycle; the refinement stops"},
      {"\n   1   5   1   0   0   0   0   0   0", "\n   1   5   1   0   0   0   0   2   0",
       " STOP because of divergence: Chi2 did not decrease at cycle  2 (Dum = 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const fs::path dir = Private_Copy("mnf2_magnetic_modes_neutron", "ks_mode_divergence_");
    const std::string pcr = Replaced(Read(dir / "mnf2.pcr"), c.from, c.to);
    std::ofstream(dir / "mnf2.pcr") << pcr;
    EXPECT_NE(Run_Program(dir, "mnf2"), 0);
    EXPECT_NE(Read(dir / "mnf2.log").find(c.rule), std::string::npos) << Read(dir / "mnf2.log");
    EXPECT_NE(Read(dir / "mnf2.out").find(c.rule), std::string::npos);
    EXPECT_NE(Read(dir / "mnf2.sum").find(c.rule), std::string::npos);
    EXPECT_EQ(Read(dir / "mnf2.pcr"), pcr);
    if (!HasFailure()) fs::remove_all(dir);
  }
}

TEST(MagneticSymmetryModeExample, TheViewerFileOfAModeDrawsTheMomentBuiltFromTheAmplitudes) {
  // With the switch 1 the displacive mode gets its viewer file with arrows: the moment of Mn
  // (from the magnetic amplitude, none on its atom line) along c, scaled to the largest.
  const fs::path dir = Private_Copy("mnf2_magnetic_modes_neutron", "ks_magnetic_mode_viewer_");
  std::string pcr = Read(dir / "mnf2.pcr");
  const std::size_t at = pcr.find("A_MODES    1        0");
  ASSERT_NE(at, std::string::npos);
  pcr.replace(at, std::string("A_MODES    1        0").size(), "A_MODES    1        1");
  std::ofstream(dir / "mnf2.pcr") << pcr;
  ASSERT_EQ(Run_Program(dir, "mnf2"), 0) << Read(dir / "mnf2.log");
  const std::string vtl = Read(dir / "mnf2_1_mode_1.vtl");
  EXPECT_NE(vtl.find("arrow_disp"), std::string::npos) << vtl;
  EXPECT_NE(vtl.find("SKP    1   2        0.00000   0.00000   1.00000  0.00000  0.00000  0.00000    0.00000"),
            std::string::npos)
      << vtl;
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(SymmetryModeExample, TheSwitchOfTheFirstAmplitudeChoosesTheViewerFiles) {
  // 1: a file per mode with arrows; -3 (every switch -1): no file; 2: a file and a VESTA
  // file per irreducible representation, with arrows.
  struct Case {
    const char* line;
    bool mode_file, arrows, irrep_files;
  } cases[] = {{"A_MODES    1        1", true, true, false},
               {"A_MODES    1   -3", false, false, false},
               {"A_MODES    1    2", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const fs::path dir = Private_Copy("pbso4_modes_xray", "ks_mode_switches_");
    std::string pcr = Read(dir / "pbso4m.pcr");
    const std::size_t at = pcr.find("A_MODES    1        1");
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at, std::string("A_MODES    1        1").size(), c.line);
    std::ofstream(dir / "pbso4m.pcr") << pcr;
    ASSERT_EQ(Run_Program(dir, "pbso4m"), 0) << Read(dir / "pbso4m.log");
    EXPECT_TRUE(fs::exists(dir / "pbso4m_1.qkd"));
    EXPECT_EQ(fs::exists(dir / "pbso4m_1_mode_1.vtl"), c.mode_file);
    EXPECT_EQ(fs::exists(dir / "pbso4m_1_Irrep_GM1+.vtl"), c.irrep_files);
    EXPECT_EQ(fs::exists(dir / "pbso4m_Irrep_GM1+.vesta"), c.irrep_files);
    const fs::path vtl = c.irrep_files ? dir / "pbso4m_1_Irrep_GM1+.vtl" : dir / "pbso4m_1_mode_1.vtl";
    if (fs::exists(vtl)) {
      EXPECT_EQ(Read(vtl).find("arrow_disp") != std::string::npos, c.arrows);
    }
    if (c.irrep_files) {
      EXPECT_NE(Read(dir / "pbso4m.sum").find("   => Global Amplitude of Representation GM1+ : "), std::string::npos);
    }
    if (!HasFailure()) fs::remove_all(dir);
  }
}

/// The words of a line, and a line made of words again (free format).
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}
std::string Line(const std::vector<std::string>& w) {
  std::string s;
  for (const std::string& x : w) s += std::string(x.size() < 4 ? 4 - x.size() : 1, ' ') + x;
  return s;
}

/// The control file with the optimisation switch Opt (the 18th number of the job line, the
/// third line) set to `opt`; with `tch` every phase takes the Thompson-Cox-Hastings shape
/// (Npr 7) and refines the Lorentzian Y (from 0.01) under the code of its Shape1.
std::string Edited(const std::string& pcr, int opt, bool tch) {
  std::istringstream in(pcr);
  std::string out, line, prev, shape1_code;
  int scale_line = -1, width_line = -1;
  for (int n = 1; std::getline(in, line); ++n) {
    std::vector<std::string> w = Words(line);
    if (n == 3 && w.size() >= 18) {
      w[17] = std::to_string(opt);
      if (tch) w[1] = "7";
      line = Line(w);
    } else if (tch && prev.rfind("!Nat Dis Ang", 0) == 0 && w.size() >= 14) {
      w[13] = "7";
      line = Line(w);
    } else if (tch && n == scale_line + 2 && w.size() >= 2) {
      shape1_code = w[1];
      w[1] = "0.00";
      line = Line(w);
    } else if (tch && (n == width_line + 1 || n == width_line + 2) && w.size() >= 5) {
      w[4] = n == width_line + 1 ? "0.010000" : shape1_code;
      line = Line(w);
    }
    if (line.rfind("!  Scale", 0) == 0) scale_line = n;
    if (line.rfind("!       U", 0) == 0) width_line = n;
    prev = line;
    out += line + "\n";
  }
  return out;
}

/// The examples of constant-wavelength patterns, whose calculation modes the optimisation
/// switch chooses.
const std::vector<Example>& Constant_Wavelength_Examples() {
  static const std::vector<Example> list = {
      {"pbso4_xray", "pbso4", "pbso4.dat"},
      {"corundum_silicon_neutron", "al2o3_si", "al2o3_si.dat"},
  };
  return list;
}

class CalculationModes : public EndToEnd {};

TEST_P(CalculationModes, OptimisedModesRefineToTheResultOfTheGeneralOne) {
  // Both examples have plain crystal phases of pseudo-Voigt shape (modes 5 for X-rays and 1
  // for neutrons); with the Thompson-Cox-Hastings shape they take the pseudo-Voigt modes.
  const Example& ex = GetParam();
  for (const bool tch : {false, true}) {
    SCOPED_TRACE(tch ? "Thompson-Cox-Hastings" : "pseudo-Voigt");
    std::map<std::string, Value> result[2];
    double chi2[2] = {0.0, 0.0};
    for (const int opt : {0, 1}) {
      const fs::path dir = Copy_Example(std::string(tch ? "tch" : "pv") + std::to_string(opt));
      const std::string pcr = Edited(Read(dir / (ex.Job + ".pcr")), opt, tch);
      std::ofstream(dir / (ex.Job + ".pcr")) << pcr;
      ASSERT_EQ(Run_Program(dir, ex.Job), 0) << Read(dir / (ex.Job + ".log"));
      const std::string out = Read(dir / (ex.Job + ".out"));
      if (opt == 1) {
        EXPECT_NE(out.find(std::string(" => Calculation mode for patter#:   1  ") + (tch ? "PV_" : "CM_")),
                  std::string::npos);
      }
      EXPECT_GT(Convergence_Cycle(out), 1) << "no convergence";
      result[opt] = Final_Parameters(out);
      chi2[opt] = Summary_Chi2(Read(dir / (ex.Job + ".sum")));
    }
    ASSERT_EQ(result[1].size(), result[0].size());
    ASSERT_FALSE(result[0].empty());
    for (const auto& [name, v] : result[0]) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(result[1].count(name));
      EXPECT_LE(std::abs(result[1].at(name).V - v.V), 0.1 * v.Sigma) << result[1].at(name).V << " vs " << v.V;
      EXPECT_NEAR(result[1].at(name).Sigma, v.Sigma, 0.01 * v.Sigma);
    }
    EXPECT_NEAR(chi2[1], chi2[0], 0.002 * chi2[0]);
  }
}

// ---------------------------------------------------------------------------
// Starts a user would make
// ---------------------------------------------------------------------------

/// One edit of a control file: the first `From` becomes `To`.
struct Edit {
  std::string From, To;
};

/// A refinement example and three starts moved from its own as a user's first edits move
/// it: a position by a thousandth or two, a scale by a tenth, a cell edge by 0.003 A, a
/// moment or an amplitude by a tenth or more.
struct Perturbed_Example {
  std::string Name, Job;
  std::vector<std::vector<Edit>> Starts;
};

void PrintTo(const Perturbed_Example& e, std::ostream* os) { *os << e.Name; }

const std::vector<Perturbed_Example>& Perturbed_Examples() {
  static const std::vector<Perturbed_Example> list = {
      {"pbso4_xray", "pbso4",
       {{{"Pb     PB      0.18190", "Pb     PB      0.18300"}},
        {{"O3     O       0.08710  0.02120", "O3     O       0.08710  0.01920"},
         {"       0.00075   0.40000", "       0.00085   0.40000"}},
        {{"   8.487089   5.401239   6.963175", "   8.490089   5.399239   6.963175"},
         {"S      S       0.05940", "S      S       0.06140"}}}},
      {"corundum_silicon_neutron", "al2o3_si",
       {{{"0.34616   0.0000  0.333333", "0.34730   0.0000  0.333333"}},
        {{"O      O       0.30024", "O      O       0.30200"}, {"          2.25   0.15000", "          2.50   0.15000"}},
        {{"   4.762056   4.762056  12.999395", "   4.764056   4.764056  12.995395"},
         {"         4.125   0.15000", "         4.400   0.15000"}}}},
      {"spinel_tof_neutron", "spinel",
       {{{"O      O       0.25850  0.25850  0.25850", "O      O       0.25950  0.25950  0.25950"}},
        {{"           7.2   0.00000", "           7.9   0.00000"}, {"0.12500   0.7500  0.041667", "0.12500   0.9500  0.041667"}},
        {{"   8.087142   8.087142   8.087142", "   8.090142   8.090142   8.090142"}}}},
      {"pyrite_single_crystal_neutron", "pyrite",
       {{{"0.38100  0.38100  0.38100", "0.38250  0.38250  0.38250"}},
        {{"      17.00000   0.00000", "      18.50000   0.00000"}},
        {{"    4.00000  0.00000", "    5.00000  0.00000"}, {"0.38100   0.8000", "0.38100   1.0000"}}}},
      {"ferromagnet_flipping_ratios", "fe",
       {{{"    1.60000   0.00000   0.00000", "    1.80000   0.00000   0.00000"}},
        {{"    1.60000   0.00000   0.00000", "    1.40000   0.10000   0.00000"}},
        {{"    1.60000   0.00000   0.00000", "    1.70000  -0.10000   0.00000"}}}},
      {"antiferromagnet_mno_neutron", "mno",
       {{{"   3.0000 -3.0000", "   3.3000 -3.3000"}},
        {{"0.9200  0.020833", "1.1000  0.020833"}, {"   3.0000 -3.0000", "   2.7000 -2.7000"}},
        {{"   0.450000  -0.450000   0.416000", "   0.500000  -0.450000   0.416000"}}}},
      {"kso4_rigid_body_neutron", "kso4",
       {{{"0.65870  0.41510  0.08050", "0.66070  0.41310  0.08050"}},
        {{"  0.27620  0.18060  0.69830", "  0.27820  0.18060  0.69630"}},
        {{"    15.000    0.000     1", "    18.000    0.000     1"}}}},
      {"modulated_moment_neutron", "fe8",
       {{{"0.00000 1.20000 0.40000 1.25000", "0.00000 1.40000 0.40000 1.25000"}},
        {{"0.00000 1.20000 0.40000 1.25000", "0.00000 1.20000 0.40000 1.05000"}},
        {{"0.00000 1.20000 0.40000 1.25000", "0.00000 1.00000 0.40000 1.45000"}}}},
      {"mnf2_magnetic_modes_neutron", "mnf2",
       {{{"      mGM4+_M1            2.300000", "      mGM4+_M1            2.600000"}},
        {{"      8.0000   0.10000", "      8.8000   0.10000"}},
        {{"      mGM4+_M1            2.300000", "      mGM4+_M1            2.000000"},
         {"      8.0000   0.10000", "      7.4000   0.10000"}}}},
      {"pbso4_modes_xray", "pbso4m",
       {{{"      GM1+_A1             0.100000", "      GM1+_A1             0.110000"}},
        {{"         0.001   0.35000", "        0.0011   0.35000"}},
        {{"      GM1+_A1             0.100000", "      GM1+_A1             0.090000"},
         {"  -0.0350   11.00", "  -0.0200   11.00"}}}},
      {"zorvek", "pbso4_excluded",
       {{{"Pb     PB      0.18794", "Pb     PB      0.18904"}},
        {{"O3     O       0.08111  0.02791", "O3     O       0.08111  0.02591"},
         {" 0.99987E-03   0.34258", " 0.11000E-02   0.34258"}},
        {{"   8.481985   5.398024   6.959004", "   8.484985   5.396024   6.959004"}}}},
  };
  return list;
}

class PerturbedStarts : public testing::TestWithParam<Perturbed_Example> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ks_perturbed_" + std::to_string(::getpid()) + "_" + GetParam().Name);
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }
  /// A fresh copy of the example with the edits of a start applied to its control file.
  fs::path Start(const std::string& folder, const std::vector<Edit>& edits) {
    const fs::path dir = root_ / folder;
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(fs::path(KS_EXAMPLES_DIR) / GetParam().Name))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    const fs::path pcr = dir / (GetParam().Job + ".pcr");
    std::string text = Read(pcr);
    for (const Edit& e : edits) {
      const std::size_t at = text.find(e.From);
      EXPECT_NE(at, std::string::npos) << "the control file holds no '" << e.From << "'";
      if (at != std::string::npos) text.replace(at, e.From.size(), e.To);
    }
    std::ofstream(pcr, std::ios::binary) << text;
    return dir;
  }
  fs::path root_;
};

TEST_P(PerturbedStarts, RefinementConvergesToTheMinimumOfTheExampleFromThreeStartsAUserMightMake) {
  const Perturbed_Example& ex = GetParam();
  const fs::path own = Start("own", {});
  ASSERT_EQ(Run_Program(own, ex.Job), 0) << Read(own / (ex.Job + ".log"));
  ASSERT_GE(Convergence_Cycle(Read(own / (ex.Job + ".out"))), 1) << "no convergence from the example's start";
  const double chi2 = Summary_Chi2(Read(own / (ex.Job + ".sum")));
  ASSERT_GT(chi2, 0.0);
  ASSERT_EQ(ex.Starts.size(), 3u);
  for (std::size_t k = 0; k < ex.Starts.size(); ++k) {
    SCOPED_TRACE("start " + std::to_string(k + 1));
    const fs::path dir = Start("start" + std::to_string(k + 1), ex.Starts[k]);
    ASSERT_EQ(Run_Program(dir, ex.Job), 0) << Read(dir / (ex.Job + ".log"));
    EXPECT_GE(Convergence_Cycle(Read(dir / (ex.Job + ".out"))), 1) << "no convergence";
    EXPECT_NEAR(Summary_Chi2(Read(dir / (ex.Job + ".sum"))), chi2, 0.02 * chi2);
  }
}

// A run whose fit ends far worse than it started leaves the control file as the user wrote
// it and writes the model to the .new file with its warnings, though the file gives no Chi2
// of its own (the first cycle's is the start); a run that improves rewrites the control
// file and writes no .new file.
TEST(WorseFit, GoesToTheNewFileAndLeavesTheControlFileAsItWas) {
  struct Case {
    const char* What;
    std::vector<Edit> Edits;
    bool Worse;
  };
  const std::vector<Case> cases = {
      {"the example's own start", {}, false},
      // Refined for three cycles, its Chi2 goes 308, 367, 684 (with twenty cycles the run
      // stops at the fourth on a strong divergence, and fails).
      {"a start a user moved a little, refined for three cycles",
       {{" 20  0.10  1.00", "  3  0.10  1.00"},
        {"   0.0000   11.00   0.0000", "  -0.0052   11.00   0.0000"},
        {"0.34616   0.0000  0.333333", "0.34706   0.0000  0.333333"},
        {"O      O       0.30024", "O      O       0.29954"},
        {"         4.125   0.15000", "        4.0219   0.15000"},
        {"   4.762056   4.762056  12.999395", "   4.760656   4.760656  12.998095"},
        {"0.12500   0.8500  0.041667", "0.12500   0.9900  0.041667"},
        {"   5.434159   5.434159   5.434159", "   5.435259   5.435259   5.435259"}},
       true},
  };
  const std::vector<std::string> warnings = {
      " W A R N I N G! ", " Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ",
      " Current parameters are saved in a file of extension NEW "};
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(cases[c].What);
    const fs::path dir = Private_Copy("corundum_silicon_neutron", "ks_worse_fit_" + std::to_string(c) + "_");
    std::string start = Read(dir / "al2o3_si.pcr");
    ASSERT_EQ(start.find("! Current global Chi2"), std::string::npos);
    for (const Edit& e : cases[c].Edits) {
      const std::size_t at = start.find(e.From);
      ASSERT_NE(at, std::string::npos) << e.From;
      start.replace(at, e.From.size(), e.To);
    }
    std::ofstream(dir / "al2o3_si.pcr", std::ios::binary) << start;
    const int status = Run_Program(dir, "al2o3_si");
    const std::string log = Read(dir / "al2o3_si.log");
    // The exit status tells a run that saved its model from one whose model went to .new,
    // and so does its last line.
    ASSERT_TRUE(WIFEXITED(status)) << log;
    ASSERT_EQ(WEXITSTATUS(status), cases[c].Worse ? ks::Model_Not_Saved_Status : 0) << log;
    std::string last = log.substr(0, log.find_last_not_of(" \n") + 1);
    last = last.substr(last.find_last_of('\n') + 1);
    EXPECT_EQ(last.find("the control file al2o3_si.pcr was not changed; the refined model is in al2o3_si.new") !=
                  std::string::npos,
              cases[c].Worse)
        << last;
    for (const std::string& w : warnings)
      EXPECT_EQ(log.find(orvl::Trim_Text(w)) != std::string::npos, cases[c].Worse) << w << "\n" << log;
    EXPECT_EQ(fs::exists(dir / "al2o3_si.new"), cases[c].Worse);
    const std::string pcr = Read(dir / "al2o3_si.pcr");
    if (cases[c].Worse) {
      EXPECT_EQ(pcr, start);
      // The .new file holds the model the run ended with, and its Chi2.
      const std::string written = Read(dir / "al2o3_si.new");
      EXPECT_NE(written.find("! Current global Chi2 (Bragg contrib.) ="), std::string::npos) << written;
      EXPECT_NE(written, start);
    } else {
      EXPECT_NE(pcr, start);
      EXPECT_NE(pcr.find("! Current global Chi2 (Bragg contrib.) ="), std::string::npos) << pcr;
    }
    if (!HasFailure()) fs::remove_all(dir);
  }
}

/// The first cycle's sums of a listing: "SumYdif SumYobs SumYcal SumwYobsSQ Residual", as printed.
std::vector<std::string> First_Cycle_Sums(const std::string& out) {
  static const std::regex sums(R"(=> +SumYdif +SumYobs +SumYcal +SumwYobsSQ +Residual +Condition\s*\n +(\S+) +(\S+) +(\S+) +(\S+) +(\S+))");
  std::smatch m;
  if (!std::regex_search(out, m, sums)) return {};
  return {m[1], m[2], m[3], m[4], m[5]};
}

/// Rwp of the first R-factor line of a summary, -1 when there is none.
double Summary_Rwp(const std::string& sum) {
  static const std::regex line(R"(=> Rp: +\S+ +Rwp: +(\S+))");
  std::smatch m;
  return std::regex_search(sum, m, line) ? std::stod(m[1]) : -1.0;
}

/// The PbSO4 example made a profile match (Jbt 2) that refines the shape, the widths and the
/// cell, its atoms kept (`keep_atoms`) or dropped, the scale as the Rietveld run starts it.
std::string Profile_Match(std::string pcr, bool keep_atoms) {
  pcr = Replaced(pcr, "      30    !Number of refined parameters", "      13    !Number of refined parameters");
  pcr = Replaced(pcr, "   5   0   0 0.0 0.0 1.0   0   0", keep_atoms ? "   5   0   0 0.0 0.0 1.0   2   0"
                                                                      : "   0   0   0 0.0 0.0 1.0   2   0");
  const std::size_t from = pcr.find("Pb     PB"), to = pcr.find("!-------> Profile Parameters");
  EXPECT_LT(from, to);
  if (keep_atoms) {
    // Each atom line is followed by its codes: no code of the match numbers an atom.
    std::istringstream in(pcr.substr(from, to - from));
    std::string block, line;
    for (int n = 0; std::getline(in, line); ++n)
      block += (n % 2 == 0 ? line : "                  0.00     0.00     0.00     0.00     0.00") + "\n";
    pcr.replace(from, to - from, block);
  } else {
    pcr.erase(from, to - from);
  }
  pcr = Replaced(pcr, "      221.00      261.00", "        0.00       61.00");
  pcr = Replaced(pcr, "     231.00     241.00     251.00     271.00", "      71.00      81.00      91.00     101.00");
  pcr = Replaced(pcr, "     281.00     291.00     301.00", "     111.00     121.00     131.00");
  return pcr;
}

TEST(ProfileMatchingExample, APhaseThatKeepsItsAtomsStartsFromTheRietveldIntensitiesAndReachesTheAtomFreeFit) {
  // The example's Rietveld run, and its profile match with the atoms kept and without them.
  // The match that keeps its atoms starts from the intensities of its structure: its first
  // cycle draws the very pattern of the Rietveld run's first cycle, and it ends where the
  // match without atoms, started from the counts, ends.
  const fs::path rietveld = Private_Copy("pbso4_xray", "ks_match_rietveld_");
  ASSERT_EQ(Run_Program(rietveld, "pbso4"), 0) << Read(rietveld / "pbso4.log");
  const std::string start = Read(fs::path(KS_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.pcr");
  const fs::path atoms = Private_Copy("pbso4_xray", "ks_match_atoms_");
  std::ofstream(atoms / "pbso4.pcr") << Profile_Match(start, true);
  ASSERT_EQ(Run_Program(atoms, "pbso4"), 0) << Read(atoms / "pbso4.log");
  const fs::path free = Private_Copy("pbso4_xray", "ks_match_free_");
  std::ofstream(free / "pbso4.pcr") << Profile_Match(start, false);
  ASSERT_EQ(Run_Program(free, "pbso4"), 0) << Read(free / "pbso4.log");
  const std::vector<std::string> first_rietveld = First_Cycle_Sums(Read(rietveld / "pbso4.out"));
  ASSERT_EQ(first_rietveld.size(), 5u);
  EXPECT_EQ(First_Cycle_Sums(Read(atoms / "pbso4.out")), first_rietveld);
  const double rwp_atoms = Summary_Rwp(Read(atoms / "pbso4.sum")), rwp_free = Summary_Rwp(Read(free / "pbso4.sum"));
  ASSERT_GT(rwp_free, 0.0);
  EXPECT_LT(rwp_free, 4.0);
  EXPECT_NEAR(rwp_atoms, rwp_free, 0.3);
  if (!HasFailure()) {
    fs::remove_all(rietveld);
    fs::remove_all(atoms);
    fs::remove_all(free);
  }
}

TEST(SingleCrystalExample, AFitItsDataCannotDecideEndsAsBeforeButSaysSoNamingTheParameters) {
  // Pyrite without extinction, its scale refined with the occupancies of both atoms: the
  // scale s and the occupancies o give the same intensities as s/c^2 and c o, whatever the
  // data. The run ends as it did (status 0, the control file rewritten), and the listing and
  // the screen name the three, whether the correlation matrix is printed (Mat 1) or not. With
  // one occupancy fixed the fit is decided and nothing is said.
  struct Case {
    const char* Name;
    const char* Fe_Codes;
    const char* Mat;
    bool Singular;
  };
  const Case cases[] = {{"both_occupancies", "31.00    61.00", "   0", true},
                        {"both_occupancies_mat1", "31.00    61.00", "   1", true},
                        {"one_occupancy", "31.00     0.00", "   0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path dir = Private_Copy("pyrite_single_crystal_neutron", std::string("ks_undecided_") + c.Name + "_");
    std::string pcr = Read(dir / "pyrite.pcr");
    pcr = Replaced(pcr, "   0   0   1   0   1   0", std::string("   0   0   1") + c.Mat + "   1   0");
    pcr = Replaced(pcr, "       5    !Number", c.Singular ? "       6    !Number" : "       5    !Number");
    pcr = Replaced(pcr, "31.00     0.00", c.Fe_Codes);
    pcr = Replaced(pcr, "21.00    41.00     0.00", "21.00    41.00    51.00");
    pcr = Replaced(pcr, "    4.00000  0.00000   0.00000   0.00000   0.00000   0.00000   0.00000    1\n     51.00",
                   "    0.00000  0.00000   0.00000   0.00000   0.00000   0.00000   0.00000    1\n      0.00");
    std::ofstream(dir / "pyrite.pcr") << pcr;
    ASSERT_EQ(Run_Program(dir, "pyrite"), 0) << Read(dir / "pyrite.log");
    EXPECT_NE(Read(dir / "pyrite.pcr"), pcr);
    const std::string log = Read(dir / "pyrite.log"), out = Read(dir / "pyrite.out");
    EXPECT_NE(log.find(" => END"), std::string::npos) << log;
    for (const std::string& text : {log, out}) {
      const std::size_t at = text.find(" => WARNING: the normal matrix is singular in effect");
      EXPECT_EQ(at != std::string::npos, c.Singular) << text;
      if (at != std::string::npos) {
        EXPECT_EQ(text.find(" ==> Parameters involved: Scale1 (1), Occ_S (5), Occ_Fe (6)", at), text.find('\n', at) + 1)
            << text.substr(at, 400);
      }
    }
    if (!HasFailure()) fs::remove_all(dir);
  }
}

/// The listing of a run of `job` in `dir` on the control file `pcr`, written first; empty,
/// with a failure, when the run fails.
std::string Refined_Listing(const fs::path& dir, const std::string& job, const std::string& pcr) {
  std::ofstream(dir / (job + ".pcr")) << pcr;
  const int status = Run_Program(dir, job);
  EXPECT_EQ(status, 0) << Read(dir / (job + ".log"));
  return status == 0 ? Read(dir / (job + ".out")) : std::string();
}

/// The refined parameters of a listing, once refined parameter `number` is found in its
/// set-up listing under `name` with the starting value `start`.
std::map<std::string, Value> Refined_From(const std::string& out, int number, const std::string& name, double start) {
  char head[64];
  std::snprintf(head, sizeof head, "Parameter number %4d   -> Symbolic Name: ", number);
  std::smatch m;
  EXPECT_TRUE(std::regex_search(out, m, std::regex(std::string(head) + R"((\S+) +(\S+))"))) << number;
  if (m.empty()) return {};
  EXPECT_EQ(m[1], name);
  EXPECT_NEAR(std::stod(m[2]), start, 1e-6);
  const std::map<std::string, Value> refined = Final_Parameters(out);
  EXPECT_TRUE(refined.count(name)) << name;
  return refined;
}

/// The replacements that make the spinel example refine 10 % inversion: Al on the Mg site
/// and Mg on the Al site, one occupancy parameter (14) carried by Mg1 (-1), Al2 (+1), Mg2 (+1)
/// and Al1 (-1), so that the composition stays.
const std::vector<std::pair<std::string, std::string>> Spinel_Exchange = {
    {"      13    !Number", "      14    !Number"},
    {"   3   0   0 0.0 0.0 1.0   0   0", "   5   0   0 0.0 0.0 1.0   0   0"},
    {"Mg     MG      0.12500  0.12500  0.12500   0.7500  0.041667   0   0   0    0\n"
     "                  0.00     0.00     0.00    61.00     0.00\n"
     "Al     AL      0.50000  0.50000  0.50000   0.6800  0.083333   0   0   0    0\n"
     "                  0.00     0.00     0.00    71.00     0.00\n",
     "Mg1    MG      0.12500  0.12500  0.12500   0.7500  0.037500   0   0   0    0\n"
     "                  0.00     0.00     0.00    61.00  -141.00\n"
     "Al2    AL      0.12500  0.12500  0.12500   0.7500  0.004167   0   0   0    0\n"
     "                  0.00     0.00     0.00    61.00   141.00\n"
     "Mg2    MG      0.50000  0.50000  0.50000   0.6800  0.004167   0   0   0    0\n"
     "                  0.00     0.00     0.00    71.00   141.00\n"
     "Al1    AL      0.50000  0.50000  0.50000   0.6800  0.079167   0   0   0    0\n"
     "                  0.00     0.00     0.00    71.00  -141.00\n"}};

TEST(SharedParameterExample, AnOccupancyExchangeIsNamedAfterTheAtomWhoseValueItCarries) {
  // The spinel example with 10 % inversion refined: Al on the Mg site and Mg on the Al site,
  // one occupancy parameter carried by Mg1 (-1), Al2 (+1), Mg2 (+1) and Al1 (-1), so that the
  // composition stays. The parameter is named after Al2, the first carrier with a positive
  // multiplier, and the value listed under that name is Al2's occupancy, not Mg1's; Mg1 and
  // Al2 still fill their site (1/24).
  const fs::path dir = Private_Copy("spinel_tof_neutron", "ks_shared_name_");
  std::string pcr = Read(dir / "spinel.pcr");
  for (const auto& [from, to] : Spinel_Exchange) pcr = Replaced(pcr, from, to);
  const std::string out = Refined_Listing(dir, "spinel", pcr);
  const std::map<std::string, Value> refined = Refined_From(out, 14, "Occ_Al2_ph1", 0.004167);
  ASSERT_TRUE(refined.count("Occ_Al2_ph1"));
  // The occupancy of each atom in the last atom listing of the .out (the 13th number).
  const auto occupancy = [&](const std::string& label) {
    double v = -1.0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string first;
      std::vector<double> x(13);
      if (!(words >> first) || first != label) continue;
      for (double& d : x) words >> d;
      if (words) v = x[12];
    }
    return v;
  };
  const double al2 = occupancy("Al2"), mg1 = occupancy("Mg1");
  ASSERT_GE(al2, 0.0);
  EXPECT_NEAR(refined.at("Occ_Al2_ph1").V, al2, 6e-6);
  EXPECT_NEAR(mg1 + al2, 1.0 / 24.0, 2e-5);
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(SharedParameterExample, AParameterOfANegativeMultiplierAloneListsTheValueOfItsSlot) {
  // The spinel example with the B of Mg coded -61: the parameter is the slot's value with the
  // sign turned, and it is listed, at the start and at the end, with the value of the slot it
  // is named after (0.75 at the start, the refined B of the atom list at the end), not 0(0).
  const fs::path dir = Private_Copy("spinel_tof_neutron", "ks_negative_carrier_");
  std::string pcr = Read(dir / "spinel.pcr");
  pcr = Replaced(pcr, "                  0.00     0.00     0.00    61.00     0.00",
                 "                  0.00     0.00     0.00   -61.00     0.00");
  const std::string out = Refined_Listing(dir, "spinel", pcr);
  const std::map<std::string, Value> refined = Refined_From(out, 6, "Biso_Mg_ph1", 0.75);
  ASSERT_TRUE(refined.count("Biso_Mg_ph1"));
  const std::string sum = Read(dir / "spinel.sum");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(sum, m, std::regex(R"(\n Mg +\S+ +\S+ +\S+ +\S+ +\S+ +\S+ +(\d+\.\d+)\( *(\d+)\))")));
  EXPECT_NEAR(refined.at("Biso_Mg_ph1").V, std::stod(m[1]), 5e-4);
  EXPECT_NEAR(refined.at("Biso_Mg_ph1").Sigma, std::stod(m[2]) * 1e-3, 5e-4);
  if (!HasFailure()) fs::remove_all(dir);
}

/// A number as a result file prints it, "0.0123(4)" or "1.403( 10)": its value, its deviation
/// (0 when it has none) and the unit of its last decimal, in which the deviation is given.
struct Printed_Type {
  double V = 0.0, Sigma = 0.0, Unit = 1.0;
};
std::optional<Printed_Type> Printed(const std::string& text) {
  static const std::regex number(R"(^(-?\d*)(?:\.(\d*))?(?:\(\s*(\d+)\))?$)");
  std::smatch m;
  if (!std::regex_match(text, m, number) || (m[1].length() == 0 && m[2].length() == 0)) return std::nullopt;
  const std::string whole = m[1].str() + "." + m[2].str();
  Printed_Type p;
  p.V = std::stod(whole == "-." ? "0" : whole);
  p.Unit = std::pow(10.0, -static_cast<double>(m[2].length()));
  if (m[3].matched) p.Sigma = std::stod(m[3]) * p.Unit;
  return p;
}

/// The files a run writes that give an atom's values with their deviations.
enum class Written { Full_Cif, Simple_Cif, Qkd, Mcif, Sum };
/// The values an atom's slot holds: a coordinate, B, the occupancy or a moment component.
enum class Held { X, Z, B, Occ, Rz };

/// The text of `what` of atom `label` in the file of kind `kind` (the first row of the atom).
std::string Field_Of(const std::string& file, Written kind, const std::string& label, Held what) {
  std::istringstream in(file);
  bool moments = false;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = Words(line);
    if (line.find("_atom_site_moment.crystalaxis_z") != std::string::npos) moments = true;
    if (w.empty()) continue;
    const auto at = [&](std::size_t k) { return k < w.size() ? w[k] : std::string(); };
    // An atom-site row: its ADP type in column k (the anisotropic rows have none).
    const auto site_row = [&](std::size_t k) { return w[0] == label && (at(k) == "Uiso" || at(k) == "Uani"); };
    switch (kind) {
      case Written::Full_Cif:
      case Written::Simple_Cif:
        // label, x, y, z, U, occupancy, ADP type
        if (site_row(6)) return at(what == Held::X ? 1 : what == Held::Z ? 3 : what == Held::B ? 4 : 5);
        break;
      case Written::Qkd:
        // Atom, label, species, x, y, z, B, occupancy
        if (w[0] == "Atom" && at(1) == label) return at(what == Held::X ? 3 : what == Held::Z ? 5 : what == Held::B ? 6 : 7);
        break;
      case Written::Mcif:
        // label, type, x, y, z, U, occupancy, ADP type; the moments: label, mx, my, mz
        if (what == Held::Rz && moments && w[0] == label && w.size() == 4) return w[3];
        if (what != Held::Rz && site_row(7)) return at(what == Held::X ? 2 : what == Held::Z ? 4 : what == Held::B ? 5 : 6);
        break;
      case Written::Sum: {
        // The atom table: the label, then x, y, z, B and the occupancy as "value( esd)".
        static const std::regex number(R"(-?\d*\.\d+\(\s*\d+\))");
        std::vector<std::string> n;
        for (std::sregex_iterator it(line.begin(), line.end(), number), end; it != end; ++it) n.push_back(it->str());
        if (w[0] == label && n.size() >= 5)
          return n[what == Held::X ? 0 : what == Held::Z ? 2 : what == Held::B ? 3 : 4];
        break;
      }
    }
  }
  return {};
}

/// A value that one refined parameter p carries: value = start + multiplier p, the
/// multiplier being that of the atom's slot, or the factor by which a mode amplitude moves a
/// coordinate. `Files` are those that write it; `Site` turns an occupancy into the site
/// occupancy of a CIF.
struct Carried_Type {
  std::string Label;
  Held What;
  double Start, Multiplier;
  std::vector<Written> Files;
  double Site = 1.0;
};
/// A refined parameter: its name in the listing, the start and multiplier of the slot it is
/// named after (whose value and deviation the listing gives), and the values it carries.
struct Shared_Type {
  std::string Name;
  double Start, Multiplier;
  std::vector<Carried_Type> Carried;
};
/// A run of an example whose control file `Prepare` rewrites and `Edits` changes (text
/// replacements), and a check of its own (`Also`) on the folder of the run and the listing's
/// refined parameters.
struct Shared_Run_Type {
  const char* What;
  std::string Example, Job;
  std::vector<std::pair<std::string, std::string>> Edits;
  std::vector<Shared_Type> Parameters;
  std::string (*Prepare)(std::string) = nullptr;
  void (*Also)(const fs::path&, const std::map<std::string, Value>&) = nullptr;
};

std::string File_Name(const std::string& job, Written kind) {
  switch (kind) {
    case Written::Full_Cif: return job + ".cif";
    case Written::Simple_Cif: return job + "_parent.cif";
    case Written::Qkd: return job + "_1.qkd";
    case Written::Mcif: return job + "1.mcif";
    case Written::Sum: return job + ".sum";
  }
  return {};
}

/// The output line of the examples' control files, with Rpa -1 (the CIF files) instead of 0.
std::pair<std::string, std::string> Cif_Files(const std::string& ins) {
  const std::string head = "   0   0   1   0   1   0   0   0   0   3" + ins;
  return {head + "   0   0   0   0   0   0", head + "  -1   0   0   0   0   0"};
}

/// `edits` and, first, the one that asks for the CIF files (`ins` as Cif_Files takes it).
std::vector<std::pair<std::string, std::string>> With_Cif_Files(std::vector<std::pair<std::string, std::string>> edits,
                                                                const std::string& ins) {
  edits.insert(edits.begin(), Cif_Files(ins));
  return edits;
}

/// The phase line of PbSO4 with a second line whose Jdi 3 asks for the QKD file and distances.
const std::pair<std::string, std::string> Pbso4_Qkd = {
    "   5   0   0 0.0 0.0 1.0   0   0   0   0   0      1213.040    0   5   0\n",
    "   5   0   0 0.0 0.0 1.0   0   0   0   0   0      1213.040    0   5   1\n"
    "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
    "   0   3   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0    0    0    0\n"
    "!Max_dst(dist) (angles)  Bond-Valence Calc.\n  3.2000  120.0000\n"};

/// MnF2 of the magnetic-mode example as a crystal and magnetic phase in its magnetic group
/// (Jbt 10), the Mn split into two halves whose moments along c share one parameter, their
/// start 4.0 and 2.5; the B of Mn1 and F share another.
std::string Mnf2_Halves(std::string pcr) {
  pcr = Replaced(pcr, "   2   0   0 0.0 0.0 1.0  -6   0   2", "   3   0   0 0.0 0.0 1.0  10   0   2");
  pcr = Replaced(pcr, "       5    !Number", "       6    !Number");
  const std::size_t from = pcr.find("Mn     MMN2"), to = pcr.find("!-------> Profile Parameters");
  EXPECT_LT(from, to);
  if (from >= to) return pcr;
  const std::string halves =
      "Mn1    MMN2      1  0   0.00000   0.00000   0.00000   0.40000   0.06250    1    0\n"
      "                          0.00      0.00      0.00     61.00      0.00\n"
      "    0.00000   0.00000   4.00000   0.00000   0.00000   0.00000   0.00000 <-MagPar\n"
      "       0.00      0.00     51.00      0.00      0.00      0.00      0.00\n"
      "Mn2    MMN2      1  0   0.00000   0.00000   0.00000   0.40000   0.06250    1    0\n"
      "                          0.00      0.00      0.00      0.00      0.00\n"
      "    0.00000   0.00000   2.50000   0.00000   0.00000   0.00000   0.00000 <-MagPar\n"
      "       0.00      0.00     50.50      0.00      0.00      0.00      0.00\n"
      "F      F         1  0   0.30500   0.30500   0.00000   0.60000   0.25000    0    0\n"
      "                          0.00      0.00      0.00     60.50      0.00\n";
  return pcr.replace(from, to - from, halves);
}

/// The global amplitude of the representation GM1+ of the mode example that
/// "a phase of symmetry modes" makes: from its two amplitudes A1 = 0.1 + p and A2 = 0.05 + p / 2,
/// each with its own value and deviation.
void Expect_Global_Amplitude(const fs::path& dir, const std::map<std::string, Value>& refined) {
  ASSERT_TRUE(refined.count("GM1+_A1_ph1_pat1"));
  const Value& a = refined.at("GM1+_A1_ph1_pat1");
  const double a1 = a.V, a2 = 0.05 + 0.5 * (a.V - 0.1), s1 = a.Sigma, s2 = 0.5 * a.Sigma;
  const double ar = std::hypot(a1, a2), sr = std::hypot(a1 * s1, a2 * s2) / ar;
  std::smatch g;
  const std::string sum = Read(dir / "pbso4m.sum");
  ASSERT_TRUE(std::regex_search(sum, g, std::regex(R"(=> Global Amplitude of Representation GM1\+ : (\S+))"))) << sum;
  const std::optional<Printed_Type> got = Printed(g[1]);
  ASSERT_TRUE(got) << g[1];
  EXPECT_NEAR(got->V, ar, 0.51 * got->Unit) << g[1];
  EXPECT_NEAR(got->Sigma, sr, 0.51 * got->Unit) << g[1];
}

TEST(SharedParameterExample, EveryFileWritesEachValueOfASharedParameterWithItsMultipliersShareOfTheDeviation) {
  // A parameter carried by several slots with multipliers m: each slot holds start + m p and
  // has the deviation |m| s(p). The listing gives the value and deviation of the slot the
  // parameter is named after (start_n + m_n p, |m_n| s(p)), from which the value and deviation
  // of every other slot follow; each file must write those, not the parameter's.
  const auto b = Written::Full_Cif, q = Written::Qkd, s = Written::Sum, c = Written::Simple_Cif, m = Written::Mcif;
  const std::vector<Shared_Run_Type> runs = {
      {"the B of O2 tied to that of O1 by one half",
       "pbso4_xray", "pbso4",
       {Cif_Files("  10"), Pbso4_Qkd,
        {"                151.00     0.00   161.00   171.00", "                151.00     0.00   161.00   140.50"},
        {"     281.00     291.00     301.00", "     281.00     291.00     171.00"},
        {"      30    !Number", "      29    !Number"}},
       {{"Biso_O1_ph1", 2.2, 1.0, {{"O1", Held::B, 2.2, 1.0, {b, q, s}}, {"O2", Held::B, 2.0, 0.5, {b, q, s}}}}}},
      {"a parameter named after the slot that carries it by one half",
       "pbso4_xray", "pbso4",
       {Cif_Files("  10"), Pbso4_Qkd,
        {"                121.00     0.00   131.00   141.00", "                121.00     0.00   131.00   140.50"},
        {"                151.00     0.00   161.00   171.00", "                151.00     0.00   161.00   141.00"},
        {"     281.00     291.00     301.00", "     281.00     291.00     171.00"},
        {"      30    !Number", "      29    !Number"}},
       {{"Biso_O1_ph1", 2.2, 0.5, {{"O1", Held::B, 2.2, 0.5, {b, q, s}}, {"O2", Held::B, 2.0, 1.0, {b, q, s}}}}}},
      {"a coordinate tied to another by one half",
       "pbso4_xray", "pbso4",
       {Cif_Files("  10"), Pbso4_Qkd,
        {"                151.00     0.00   161.00   171.00", "                120.50     0.00   161.00   171.00"},
        {"     281.00     291.00     301.00", "     281.00     291.00     151.00"},
        {"      30    !Number", "      29    !Number"}},
       {{"X_O1_ph1", 0.9142, 1.0, {{"O1", Held::X, 0.9142, 1.0, {b, q, s}}, {"O2", Held::X, 0.1875, 0.5, {b, q, s}}}}}},
      {"an occupancy exchange that keeps the composition",
       "spinel_tof_neutron", "spinel",
       With_Cif_Files(Spinel_Exchange, "  10"),
       // Site occupancies: the stored ones over m/M (1/24 and 1/12) and the occupancy scale
       // of the first site, (0.0375 + 0.004167) 24.
       {{"Occ_Al2_ph1", 0.004167, 1.0,
         {{"Mg1", Held::Occ, 0.0375, -1.0, {b, s}, 24.0 / 1.000008},
          {"Al2", Held::Occ, 0.004167, 1.0, {b, s}, 24.0 / 1.000008},
          {"Mg2", Held::Occ, 0.004167, 1.0, {b, s}, 12.0 / 1.000008},
          {"Al1", Held::Occ, 0.079167, -1.0, {b, s}, 12.0 / 1.000008}}}}},
      {"moments and B of a phase in a magnetic group",
       "mnf2_magnetic_modes_neutron", "mnf2",
       {Cif_Files("   0")},
       {{"Rz_Mn1_ph1", 4.0, 1.0, {{"Mn1", Held::Rz, 4.0, 1.0, {m}}, {"Mn2", Held::Rz, 2.5, 0.5, {m}}}},
        {"Biso_Mn1_ph1", 0.4, 1.0, {{"Mn1", Held::B, 0.4, 1.0, {m, b, s}}, {"F", Held::B, 0.6, 0.5, {m, b, s}}}}},
       Mnf2_Halves},
      {"a phase of symmetry modes: B and two amplitudes that share a parameter",
       "pbso4_modes_xray", "pbso4m",
       {Cif_Files("  10"),
        {"       7    !Number", "       8    !Number"},
        {"   1.8000  0.500000   0   0   0    0\n                  0.00     0.00     0.00     0.00",
         "   1.8000  0.500000   0   0   0    0\n                  0.00     0.00     0.00    81.00"},
        {"   1.6000  0.500000   0   0   0    0\n                  0.00     0.00     0.00     0.00",
         "   1.6000  0.500000   0   0   0    0\n                  0.00     0.00     0.00    80.50"},
        {"V_MODES    2\n", "V_MODES    3\n"},
        {"   1  O1      GM1+            0.000000  0.000000  1.000000    0.100000\n",
         "   1  O1      GM1+            0.000000  0.000000  1.000000    0.100000\n"
         "   2  S       GM1+            0.000000  0.000000  1.000000    0.100000\n"},
        {"A_MODES    1        1\n      GM1+_A1             0.100000     71.000000\n",
         "A_MODES    2       -2\n      GM1+_A1             0.100000     71.000000\n"
         "      GM1+_A2             0.050000     70.500000\n"}},
       // The final positions are the parent's plus 0.1 times the amplitude of their line: Pb x
       // and O1 z follow A1 = 0.1 + p, S z follows A2 = 0.05 + p / 2.
       {{"Biso_O1_ph1", 1.8, 1.0, {{"O1", Held::B, 1.8, 1.0, {c, q, b}}, {"O2", Held::B, 1.6, 0.5, {c, q, b}}}},
        {"GM1+_A1_ph1_pat1", 0.1, 1.0,
         {{"Pb", Held::X, 0.1679 + 0.01, 0.1, {q, b}},
          {"O1", Held::Z, 0.5751 + 0.01, 0.1, {q, b}},
          {"S", Held::Z, 0.6841 + 0.005, 0.05, {q, b}}}}},
       nullptr,
       Expect_Global_Amplitude},
  };
  for (const Shared_Run_Type& r : runs) {
    SCOPED_TRACE(r.What);
    const fs::path dir = Private_Copy(r.Example, "ks_shared_files_");
    std::string pcr = Read(dir / (r.Job + ".pcr"));
    if (r.Prepare) pcr = r.Prepare(pcr);
    for (const auto& [from, to] : r.Edits) pcr = Replaced(pcr, from, to);
    const std::string out = Refined_Listing(dir, r.Job, pcr);
    const std::map<std::string, Value> refined = Final_Parameters(out);
    for (const Shared_Type& p : r.Parameters) {
      SCOPED_TRACE(p.Name);
      ASSERT_TRUE(refined.count(p.Name)) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
      const Value& listed = refined.at(p.Name);
      // The parameter itself and its deviation, from the slot it is named after.
      const double shift = (listed.V - p.Start) / p.Multiplier, sigma = listed.Sigma / std::abs(p.Multiplier);
      for (const Carried_Type& v : p.Carried) {
        const double u = v.What == Held::B ? 1.0 / 78.95683520871486 : v.What == Held::Occ ? v.Site : 1.0;
        for (const Written kind : v.Files) {
          SCOPED_TRACE(v.Label + " in " + File_Name(r.Job, kind));
          const bool cif = kind == Written::Full_Cif || kind == Written::Simple_Cif || kind == Written::Mcif;
          const double f = cif ? u : 1.0;
          const std::string text = Field_Of(Read(dir / File_Name(r.Job, kind)), kind, v.Label, v.What);
          const std::optional<Printed_Type> got = Printed(text);
          ASSERT_TRUE(got) << "'" << text << "'";
          EXPECT_NEAR(got->V, f * (v.Start + v.Multiplier * shift), 0.51 * got->Unit) << text;
          // The summary's atom table cuts the deviation to whole units, the others round it.
          const double expected = f * std::abs(v.Multiplier) * sigma;
          if (kind == Written::Sum)
            EXPECT_NEAR(got->Sigma, expected - 0.5 * got->Unit, 0.51 * got->Unit) << text;
          else
            EXPECT_NEAR(got->Sigma, expected, 0.51 * got->Unit) << text;
        }
      }
    }
    if (r.Also) r.Also(dir, refined);
    if (!HasFailure()) fs::remove_all(dir);
  }
}

TEST(SharedParameterExample, TwoPhasesThatShareACellParameterListAndWriteEachItsOwnCell) {
  // The MnO example, whose nuclear and magnetic phases share the cell parameter (the
  // coefficient 1/a^2 of both cubic cells, multiplier 1), with the magnetic cell started
  // 0.0045 A longer: both coefficients move by the same p. The parameter is named after the
  // nuclear cell and lists its a; each phase's files write its own a, with the deviation of
  // its own cell: a = (1/a0^2 + p)^(-1/2), s(a) = a^3 s(p) / 2.
  const fs::path dir = Private_Copy("antiferromagnet_mno_neutron", "ks_shared_cell_");
  std::string pcr = Read(dir / "mno.pcr");
  const auto [from, to] = Cif_Files("   0");
  pcr = Replaced(pcr, from, to);
  const std::string nuclear = "   4.447467   4.447467   4.447467  90.000000  90.000000  90.000000";
  const std::size_t second = pcr.find(nuclear, pcr.find(nuclear) + 1);
  ASSERT_NE(second, std::string::npos);
  pcr.replace(second, nuclear.size(), "   4.452000   4.452000   4.452000  90.000000  90.000000  90.000000");
  const std::string out = Refined_Listing(dir, "mno", pcr);
  const std::map<std::string, Value> refined = Refined_From(out, 13, "Cell_A_ph1_pat1", 4.447467);
  ASSERT_TRUE(refined.count("Cell_A_ph1_pat1"));
  const Value& a1 = refined.at("Cell_A_ph1_pat1");
  const double p = 1.0 / (a1.V * a1.V) - 1.0 / (4.447467 * 4.447467), sp = 2.0 * a1.Sigma / std::pow(a1.V, 3);
  const double a2 = 1.0 / std::sqrt(1.0 / (4.452 * 4.452) + p), s2 = std::pow(a2, 3) * sp / 2.0;
  ASSERT_GT(a2 - a1.V, 0.004);
  // The summary's cell of each phase; the listed parameter is the nuclear one.
  const std::string sum = Read(dir / "mno.sum");
  static const std::regex cell(R"( => Cell parameters      :\n +(\S+) +(\S+)\n)");
  std::vector<std::pair<double, double>> listed;
  for (std::sregex_iterator it(sum.begin(), sum.end(), cell), end; it != end; ++it)
    listed.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  ASSERT_EQ(listed.size(), 2u) << sum;
  EXPECT_NEAR(listed[0].first, a1.V, 6e-6);
  EXPECT_NEAR(listed[1].first, a2, 6e-6);
  EXPECT_NEAR(listed[1].second, s2, 6e-6);
  // The CIF blocks of both phases, and the P1 magnetic CIF of the magnetic phase, whose cell
  // doubles a.
  std::vector<std::string> texts;
  for (const std::string& f : {std::string("mno.cif"), std::string("mno2.mcif")}) {
    const std::string t = Read(dir / f);
    static const std::regex length(R"(\n_cell_length_a +(\S+))");
    for (std::sregex_iterator it(t.begin(), t.end(), length), end; it != end; ++it) texts.push_back((*it)[1]);
  }
  ASSERT_EQ(texts.size(), 3u);
  const std::array<std::pair<double, double>, 3> expected{{{a1.V, a1.Sigma}, {a2, s2}, {2.0 * a2, 2.0 * s2}}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(texts[k]);
    const std::optional<Printed_Type> got = Printed(texts[k]);
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->V, expected[k].first, 0.51 * got->Unit);
    EXPECT_NEAR(got->Sigma, expected[k].second, 0.51 * got->Unit);
  }
  if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Examples, EndToEnd, testing::ValuesIn(Examples()),
                         [](const testing::TestParamInfo<Example>& i) { return i.param.Job; });
INSTANTIATE_TEST_SUITE_P(Examples, CalculationModes, testing::ValuesIn(Constant_Wavelength_Examples()),
                         [](const testing::TestParamInfo<Example>& i) { return i.param.Job; });

INSTANTIATE_TEST_SUITE_P(Examples, PerturbedStarts, testing::ValuesIn(Perturbed_Examples()),
                         [](const testing::TestParamInfo<Perturbed_Example>& i) { return i.param.Job; });

}  // namespace
