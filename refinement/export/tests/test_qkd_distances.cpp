// Tests of the QKD file with distances: the structure file of a phase line by line, its
// read-back and the distances of the .dis listing against cctbx pair tables (pinned by
// tools/qkd_distances/make_fixture.py), the switches Jdi, Rpa and BVS, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;
using results_test::Read_File;

// Checks the QKD export by building a small crystal phase in memory, running WRITE_QKD_DISTANCES
// on it and reading back what lands in the test directory. Phase fills the model with cell, symbol
// and sites, a test then adjusts single fields such as sigmas, ion names or output switches, and
// the writer's results are compared as exact lines or as parsed numbers. Distances go through two
// maps with the same label and neighbour order, one from a cctbx table and one from the listing.
// Model settings made before the call to Phase can be lost, because it replaces the phase record.
struct Site {
  std::string Label, Type;
  float X, Y, Z;
};

/// (structure, label, neighbour) -> the distinct distances cctbx gives.
std::map<std::string, std::vector<double>> Cctbx_Distances() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/qkd_distances_cctbx.txt");
  std::map<std::string, std::vector<double>> m;
  std::string name, a, b;
  double d = 0.0;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with # carry no data; the others hold structure, label,
    // neighbour and distance separated by blanks.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    s >> name >> a >> b >> d;
    // A pair with several distinct distances has one row per distance, so the values collect under
    // one key such as "rutile Ti O".
    m[name + " " + a + " " + b].push_back(d);
  }
  return m;
}

class Qkd_Distances : public results_test::Store_Test {
 protected:
  // The base fixture has to run first, since the base path set here is built from dir_. The path
  // has no extension: phase 1 then yields job_1.qkd, job_1.dis and so on. The 295 K set here
  // reappears in the PARVAL line of the listing.
  void SetUp() override {
    Store_Test::SetUp();
    Clear_Export_Error(run.Export);
    CODEFIL(run.Model, run.Main, 0) = (dir_ / "job").string();
    run.Model.Pattern_Data_Set(1).Items.TSAMP = 295.0f;
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(0);
  }
  // The tolerance belongs to the library and not to the run, so a changed value would otherwise
  // carry over into the next test.
  void TearDown() override { orvl::Reset_Tolerance_sp(); }
  /// Phase `ph` (the phases before it empty) with the sites, cell and symbol.
  void Phase(std::int32_t ph, const std::string& symbol, std::array<float, 6> cell, const std::vector<Site>& sites,
             std::int32_t jdi = 3, float dmax = 3.0f) {
    run.Model.NPHASE = ph;
    // With no atoms in the earlier phases, the atoms of phase ph start at global index 1, which
    // the numbering of the sites below relies on.
    for (std::int32_t k = 1; k < ph; ++k) run.Model.NATM(k) = 0;
    run.Model.NATM(ph) = static_cast<std::int32_t>(sites.size());
    auto& d = run.Model.Phase_Data_Set(ph);
    // Starts from a default record, so that a second call within one test inherits no ion names,
    // bond-valence switch or job type from the first.
    d = Phase_Data_Type{};
    d.Name = "Test phase";
    d.Space_Group_Symbol = symbol;
    d.Items.Jdi = Phase_Geometry_Of(jdi);
    d.Items.Max_dst = dmax;
    d.Items.Max_ang = 0.0f;
    d.Items.Tolerance = 20.0f;
    // The word "unknown" stays as the phase's symbol text while the operators are those of P 1.
    // This gives a phase with valid symmetry but no usable symbol.
    orvl::Set_SpaceGroup(symbol == "unknown" ? "P 1" : symbol, d.Space_Group);
    for (std::int32_t k = 0; k < 6; ++k) {
      // The cell is stored twice, as refinable parameters and as the cell of pattern 1, and both
      // copies must agree. The three slot members are value, code word and parameter number;
      // number 0 means the value is not refined.
      run.Model.PHASE_PARAMS(ph, Phase_Slot::Cell + k, 1) = Param_Slot_Type{cell[static_cast<std::size_t>(k)], 0.0f, 0};
      run.Model.Phase_Pattern_Data(ph, 1).Pattern_Cell[static_cast<std::size_t>(k)] = cell[static_cast<std::size_t>(k)];
    }
    for (std::size_t i = 0; i < sites.size(); ++i) {
      // Atoms count from 1 in the model and from 0 in the vector.
      const std::int32_t g = static_cast<std::int32_t>(i) + 1;
      run.Model.Atom_Data_Set(g).Label = sites[i].Label;
      run.Model.Atom_Data_Set(g).Typ = sites[i].Type;
      run.Model.ATOM_PARAMS(g, Atom_Slot::X) = {sites[i].X, 0.0f, 0};
      run.Model.ATOM_PARAMS(g, Atom_Slot::Y) = {sites[i].Y, 0.0f, 0};
      run.Model.ATOM_PARAMS(g, Atom_Slot::Z) = {sites[i].Z, 0.0f, 0};
      run.Model.ATOM_PARAMS(g, Atom_Slot::Biso) = {0.5f, 0.0f, 0};
      run.Model.ATOM_PARAMS(g, Atom_Slot::Occ) = {1.0f, 0.0f, 0};
    }
  }
  std::vector<std::string> File(const std::string& name) { return Lines_Of(Read_File(dir_ / name)); }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ / name); }
};

const std::vector<Site> Rutile{{"Ti", "TI", 0.0f, 0.0f, 0.0f}, {"O", "O", 0.3053f, 0.3053f, 0.0f}};
const std::vector<Site> PbSO4{{"Pb", "PB", 0.1879f, 0.25f, 0.1670f},
                              {"S", "S", 0.0654f, 0.25f, 0.6845f},
                              {"O1", "O", 0.9080f, 0.25f, 0.5953f},
                              {"O2", "O", 0.1935f, 0.25f, 0.5436f},
                              {"O3", "O", 0.0811f, 0.0272f, 0.8086f}};

TEST_F(Qkd_Distances, StructureFileOfARefinedPhase) {
  Phase(1, "P 42/m n m", {4.5937f, 4.5937f, 2.9587f, 90.0f, 90.0f, 90.0f}, Rutile);
  // x and y of O carry parameter 3 (code word 31.00), a parameter 1 (11.00).
  run.Model.ATOM_PARAMS(2, Atom_Slot::X) = {0.3053f, 31.0f, 3};
  // Both coordinates point to parameter 3, so the single sigma 0.0004 set below must appear on
  // each as 0.3053(4).
  run.Model.ATOM_PARAMS(2, Atom_Slot::Y) = {0.3053f, 31.0f, 3};
  run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_a, 1) = {4.5937f, 11.0f, 1};
  // The cell sigma is taken from its own table and not from SVALX: 0.00012 on 4.5937 prints as
  // 4.59370(12), while b, without a sigma, prints plain.
  run.Cycle_Setup.CELL_SIGMA(1, 1)[0] = 0.00012f;
  run.Lsq.SVALX(3) = 0.0004f;
  WRITE_QKD_DISTANCES(run.Model, run.Codes, run.Cycle_Setup, run.Lsq, run.Messages, run.Export, run.Main, 1, 1);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const std::vector<std::string> expected{
      "!",
      "Title  QKD-file generated from Kestrane for phase: Test phase",
      "!",
      "Cell    4.59370(12)  4.59370  2.95870  90.0000  90.0000  90.0000",
      "!",
      "SpGR  P 42/m n m",
      "!",
      "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]",
      "Atom Ti   TI     0.00000       0.00000       0.00000       0.50000       1.00000",
      "Atom O    O      0.3053(4)     0.3053(4)     0.00000       0.50000       1.00000",
      "!",
      "!   Valdrin instructions ",
      "DISTANCE ",
      "RESTRAINTS ",
      "DMAX   3.0000  0.0000",
      "TOL   20.0000",
  };
  EXPECT_EQ(File("job_1.qkd"), expected);
  const auto dis = File("job_1.dis");
  // The highest index read below is 13 + 16 + 1 = 30, so the listing needs at least 31 lines.
  ASSERT_GT(dis.size(), 30u);
  EXPECT_EQ(dis[3], "                      ====== PROGRAM VALDRIN ======");
  EXPECT_EQ(dis[11], " => Content of the Kestrane generated QKD file: ");
  EXPECT_EQ(dis[13], "         !");
  EXPECT_EQ(dis[16], "         Cell    4.59370(12)  4.59370  2.95870  90.0000  90.0000  90.0000");
  EXPECT_EQ(dis[13 + expected.size() + 1], " => PARVAL (Numfile/Temperature):         1   295.000");
  const std::string text = Read_File(dir_ / "job_1.dis");
  for (const char* part : {"Metric information:", "Information on Space Group:", "Atoms information:"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  const auto restraints = File("ORVL_Restraints_1.tpcr");
  ASSERT_FALSE(restraints.empty());
  EXPECT_EQ(restraints[0], " FILE with lines for soft distance and angle constraints (restraints).");
  // Rpa is 0 here, so no geometry CIF is written; the tests with -1 and -4 expect one.
  EXPECT_FALSE(Exists("job_1_dis.cif"));
  EXPECT_EQ(orvl::Get_Tolerance_sp(), 1.0e-5f);
}

/// The distances of a .dis listing, (label, neighbour) -> the distinct values listed: each
/// distance line reads "( A )-( B ): d(sigma) ...".
std::map<std::string, std::vector<double>> Listed_Distances(const std::string& text) {
  std::map<std::string, std::vector<double>> m;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) {
    // On a line without ")-(" the later searches start from npos. Their results are meaningless
    // but harmless, because the test below skips the line before any substring is taken.
    const auto join = line.find(")-(");
    // The name's closing bracket must be directly followed by the colon. A chain such as ( A )-( B
    // )-( C ): is skipped, since the first bracket closed after the join is followed by a dash.
    const auto open = line.rfind('(', join), close = line.find(')', join + 3), colon = line.find("):", join);
    if (join == std::string::npos || open == std::string::npos || close == std::string::npos || colon != close)
      continue;
    std::istringstream a(line.substr(open + 1, join - open - 1)), b(line.substr(join + 3, close - join - 3));
    std::string la, lb;
    a >> la;
    b >> lb;
    // Conversion starts after "):" and stops at the bracket of the sigma, so 1.9467(12) would give
    // 1.9467.
    const double d = std::stod(line.substr(close + 2));
    auto& v = m[la + " " + lb];
    // Repeats of one distance are merged within 2e-4, because the reference holds distinct values
    // only. The rutile Ti-O distances 1.9467 and 1.9834 stay apart.
    if (std::none_of(v.begin(), v.end(), [d](double x) { return std::fabs(x - d) < 2e-4; })) v.push_back(d);
  }
  return m;
}

TEST_F(Qkd_Distances, DistancesAgreeWithCctbx) {
  const auto reference = Cctbx_Distances();
  ASSERT_FALSE(reference.empty());
  struct Case {
    std::string name, symbol;
    std::array<float, 6> cell;
    std::vector<Site> sites;
    float dmax;
  };
  const std::vector<Case> cases{
      {"rutile", "P 42/m n m", {4.5937f, 4.5937f, 2.9587f, 90.0f, 90.0f, 90.0f}, Rutile, 3.0f},
      {"pbso4", "P n m a", {8.4782f, 5.3967f, 6.9581f, 90.0f, 90.0f, 90.0f}, PbSO4, 3.2f},
  };
  std::size_t agreed = 0, expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Phase(1, c.symbol, c.cell, c.sites, 3, c.dmax);
    WRITE_QKD_DISTANCES(run.Model, run.Codes, run.Cycle_Setup, run.Lsq, run.Messages, run.Export, run.Main, 1, 1);
    ASSERT_FALSE(run.Export.Export_Error);
    auto listed = Listed_Distances(Read_File(dir_ / "job_1.dis"));
    for (const auto& [key, ds] : reference) {
      // The blank after the name keeps one structure's name from matching a longer name that
      // begins with it.
      if (key.rfind(c.name + " ", 0) != 0) continue;
      // A pair absent from the listing gets an empty entry here, so its distances are reported as
      // failures below.
      auto& got = listed[key.substr(c.name.size() + 1)];
      for (double d : ds) {
        ++expected;
        // The listing rounds to its standard deviation: at least three decimals.
        const auto hit = std::find_if(got.begin(), got.end(), [d](double x) { return std::fabs(x - d) < 6e-4; });
        if (hit == got.end()) {
          ADD_FAILURE() << key << " " << d;
          continue;
        }
        ++agreed;
        // A listed value can satisfy one reference distance only. What remains afterwards is a
        // distance cctbx does not have, which the loop below reports.
        got.erase(hit);
      }
    }
    for (const auto& [pair, rest] : listed) EXPECT_TRUE(rest.empty()) << "listed but not by cctbx: " << pair;
  }
  EXPECT_EQ(agreed, expected);
  // The fixed total guards against a shortened table or a changed structure name, where agreed and
  // expected could still be equal.
  EXPECT_EQ(expected, 45u);  // 8 pairs of rutile and 37 of PbSO4
}


TEST_F(Qkd_Distances, DistancesOnlyWithIonNamesAndAnEmptyGeometryFile) {
  Phase(1, "P 42/m n m", {4.5937f, 4.5937f, 2.9587f, 90.0f, 90.0f, 90.0f}, Rutile, 4);
  auto& d = run.Model.Phase_Data_Set(1);
  d.Bond_Valence = "BVS";
  d.Items.N_cations = 1;
  d.Items.N_anions = 1;
  d.Cation_Names[0] = "TI+4";
  d.Anion_Names[0] = "O-2";
  // Spc counts through the cations and then the anions: 1 is TI+4 and 2 is O-2. These ion names
  // replace the atom types TI and O in the atom lines.
  run.Model.Atom_Data_Set(1).Items.Spc = 1;
  run.Model.Atom_Data_Set(2).Items.Spc = 2;
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(-1);
  // Occupancies as the control file gives them: multiplicity / general multiplicity.
  run.Model.ATOM_PARAMS(1, Atom_Slot::Occ).Value = 0.125f;
  run.Model.ATOM_PARAMS(2, Atom_Slot::Occ).Value = 0.25f;
  WRITE_QKD_DISTANCES(run.Model, run.Codes, run.Cycle_Setup, run.Lsq, run.Messages, run.Export, run.Main, 1, 1);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto q = File("job_1.qkd");
  // Two lines fewer than the 16 of the refined phase: DISTANCE and RESTRAINTS are absent with Jdi
  // = 4.
  ASSERT_EQ(q.size(), 14u);
  EXPECT_EQ(q[8], "Atom Ti   TI+4   0.00000       0.00000       0.00000       0.50000       0.12500");
  EXPECT_EQ(q[9], "Atom O    O-2    0.30530       0.30530       0.00000       0.50000       0.25000");
  EXPECT_EQ(q[11], "!   Valdrin instructions ");
  EXPECT_EQ(q[12], "DMAX   3.0000  0.0000");
  EXPECT_FALSE(Exists("ORVL_Restraints_1.tpcr"));
  ASSERT_TRUE(Exists("job_1_dis.cif"));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "job_1_dis.cif"), 0u);
  const std::string dis = Read_File(dir_ / "job_1.dis");
  EXPECT_NE(dis.find("Atoms information:"), std::string::npos);
  const auto bv = dis.find("BOND-VALENCE AND POLYHEDRA DISTORTIONS");
  // The position must be valid before it is used as a length, since npos would make the next check
  // search the whole listing.
  ASSERT_NE(bv, std::string::npos);
  EXPECT_EQ(dis.substr(0, bv).find(")-("), std::string::npos);  // Jdi = 4 lists no distances
  // The bond-valence sums of the ions, with their summary file beside the .dis file.
  EXPECT_NE(dis.find("{--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}"), std::string::npos);
  EXPECT_NE(dis.find("   Type  1: TI+4 with type  2: O-2  d0= 1.815    B0= 0.370"), std::string::npos);
  const auto sum = File("job_1_sum.bvs");
  ASSERT_EQ(sum.size(), 9u);
  EXPECT_EQ(sum[1], "  Title: Summary of Bond-Valence calculations for file: " + (dir_ / "job_1").string() + ".qkd");
  EXPECT_EQ(sum[3].substr(0, 12), "    Ti      ");
  // Ti: 4 x 1.9467 and 2 x 1.9834 angstrom with d0 1.815, B0 0.37 and full neighbours.
  EXPECT_EQ(sum[3].substr(0, 18), "    Ti        6.00");
  EXPECT_EQ(sum[4].substr(0, 18), "    O         3.00");
  // Sums exp((d0 - d)/B0) over the six bonds: 4 x 0.7005 + 2 x 0.6344 is about 4.07, close to the
  // charge of Ti.
  const float expected = 4.0f * std::exp((1.815f - 1.9467f) / 0.37f) + 2.0f * std::exp((1.815f - 1.9834f) / 0.37f);
  EXPECT_NEAR(std::stof(sum[3].substr(58, 12)), expected, 0.003f);
  // The cell holds twice as many O as Ti and both share the same bonds, so the sum per O is half,
  // about 2.04.
  EXPECT_NEAR(std::stof(sum[4].substr(58, 12)), expected / 2.0f, 0.003f);
  EXPECT_NE(dis.find(" =>  Old Global Instability Index"), std::string::npos);
}

TEST_F(Qkd_Distances, BondValenceFailureEndsTheListing) {
  Phase(1, "P 42/m n m", {4.5937f, 4.5937f, 2.9587f, 90.0f, 90.0f, 90.0f}, Rutile, 3);
  auto& d = run.Model.Phase_Data_Set(1);
  d.Bond_Valence = "BVS";
  d.Items.N_cations = 1;
  d.Items.N_anions = 1;
  // This ion has no bond-valence entry, which stops the calculation after the structure file was
  // written. The export itself still reports no error; the failure shows only in the last lines of
  // the listing.
  d.Cation_Names[0] = "FE+5";
  d.Anion_Names[0] = "O-2";
  run.Model.Atom_Data_Set(1).Items.Spc = 1;
  run.Model.Atom_Data_Set(2).Items.Spc = 2;
  WRITE_QKD_DISTANCES(run.Model, run.Codes, run.Cycle_Setup, run.Lsq, run.Messages, run.Export, run.Main, 1, 1);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto dis = File("job_1.dis");
  ASSERT_GE(dis.size(), 3u);
  EXPECT_EQ(dis[dis.size() - 3], " Cation not found on the internal list: FE+5");
  EXPECT_EQ(dis[dis.size() - 2], "");
  EXPECT_EQ(dis.back(), " => PROGRAM VALDRIN finished in error!");
  EXPECT_FALSE(Exists("job_1_sum.bvs"));
  // Jdi = 3 normally produces the restraints file, so its absence shows that the run ended early.
  EXPECT_FALSE(Exists("ORVL_Restraints_1.tpcr"));
}

TEST_F(Qkd_Distances, NamesLabelsSymmetryLinesAndPhasesWithoutAtoms) {
  Phase(12, "unknown", {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f},
        {{"Fe1abc", "FE3+", 0.1f, 0.2f, 0.3f}});
  run.Model.Atom_Data_Set(1).Label = "Fe1abc";
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(-4);
  WRITE_QKD_DISTANCES(run.Model, run.Codes, run.Cycle_Setup, run.Lsq, run.Messages, run.Export, run.Main, 1, 12);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto q = File("job_12.qkd");
  ASSERT_GE(q.size(), 9u);
  EXPECT_EQ(q[5], "Symm  x,y,z");
  EXPECT_EQ(q[6], "!");
  // The label column is five wide: Fe1abc is cut to Fe1ab and the type follows without a blank.
  EXPECT_EQ(q[8].substr(0, 18), "Atom Fe1abFE3+   0");
  EXPECT_TRUE(Exists("job_12.dis"));
  EXPECT_TRUE(Exists("ORVL_Restraints_12.tpcr"));
  EXPECT_TRUE(Exists("job_12_dis.cif"));

  Phase(2, "F m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, {});
  WRITE_QKD_DISTANCES(run.Model, run.Codes, run.Cycle_Setup, run.Lsq, run.Messages, run.Export, run.Main, 1, 2);
  const auto e = File("job_2.qkd");
  // Without atoms the heading, the two atom lines and their closing "!" drop out, leaving 16 - 4 =
  // 12 lines.
  ASSERT_EQ(e.size(), 12u);
  EXPECT_EQ(e[5], "SpGR  F m -3 m");
  EXPECT_EQ(e[6], "!");
  EXPECT_EQ(e[7], "!   Valdrin instructions ");
}

TEST_F(Qkd_Distances, AModePhaseWithoutItsStructureFileEndsInTheListing) {
  // The messages of this failure go to the output unit, so the test opens that unit on a file it
  // can read back.
  const auto out = dir_ / "run.out";
  ASSERT_EQ(orvl::Open_Unit(Out_Unit, out.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
            orvl::Iostat_OK);
  Phase(1, "P 42/m n m", {4.5937f, 4.5937f, 2.9587f, 90.0f, 90.0f, 90.0f}, Rutile);
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(6);  // its structure file comes from the mode writer
  WRITE_QKD_DISTANCES(run.Model, run.Codes, run.Cycle_Setup, run.Lsq, run.Messages, run.Export, run.Main, 1, 1);
  // Closing the unit completes the text on disk before it is read below.
  orvl::Close_Unit(Out_Unit);
  EXPECT_FALSE(run.Export.Export_Error);
  EXPECT_FALSE(Exists("job_1.qkd"));
  EXPECT_FALSE(Exists("job_1.dis"));
  const auto l = File("run.out");
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1].substr(0, 4), " => ");
  EXPECT_GT(l[1].size(), 5u);
  EXPECT_EQ(l[2], " => PROGRAM VALDRIN finished in error!");
  // The tolerance must be back at its usual value on the failing path too.
  EXPECT_EQ(orvl::Get_Tolerance_sp(), 1.0e-5f);
}

}  // namespace
}  // namespace ks
