// Magnetic CIF files: the P1 expansion of propagation-vector phases over the magnetic cell
// and of a modulated phase over its supercell (tools/magnetic_cif/superspace_p1_expansion.py)
// against a numpy expansion (tools/magnetic_cif/p1_expansion.py), the file of a phase in a
// magnetic space group pinned line for line, and what gemmi and pymatgen read back from the
// pinned files (tools/magnetic_cif/read_back.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {
namespace {

std::string Unique_Name(const std::string& stem) {
  return stem + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid());
}

std::vector<std::string> Lines_Of(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

/// A site of a P1 file: position and moment.
struct Site {
  std::string Label;
  std::array<double, 6> V{};
};

/// The atom-site and moment rows of a P1 file, joined by label.
std::vector<Site> P1_Sites(const std::vector<std::string>& lines) {
  std::vector<Site> sites;
  std::map<std::string, std::size_t> at;
  int loop = 0;
  for (const auto& l : lines) {
    if (l == "_atom_site_occupancy") loop = 1;
    else if (l == "_atom_site_moment.crystalaxis_z") loop = 2;
    else if (l.empty() || l == "loop_") loop = loop == 0 ? 0 : (l.empty() ? 0 : loop);
    else if (loop == 1 && l[0] != '_') {
      std::istringstream w(l);
      Site s;
      std::string type;
      w >> s.Label >> type >> s.V[0] >> s.V[1] >> s.V[2];
      at[s.Label] = sites.size();
      sites.push_back(s);
    } else if (loop == 2 && l[0] != '_') {
      std::istringstream w(l);
      std::string label;
      std::array<double, 3> m{};
      w >> label >> m[0] >> m[1] >> m[2];
      if (at.count(label))
        for (std::size_t c = 0; c < 3; ++c) sites[at[label]].V[3 + c] = m[c];
    }
  }
  return sites;
}

/// The expected sites of each case of the numpy expansion, after "case <name>".
std::map<std::string, std::vector<std::array<double, 6>>> Expansion_Reference(
    const std::string& file = "p1_expansion_numpy.txt") {
  std::map<std::string, std::vector<std::array<double, 6>>> ref;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + file);
  std::string name;
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream w(l);
    std::string key;
    w >> key;
    if (key == "case") {
      w >> name;
      continue;
    }
    std::array<double, 6> v{};
    std::istringstream all(l);
    for (auto& x : v) all >> x;
    ref[name].push_back(v);
  }
  return ref;
}

/// Every expected site (position and moment) is written once.
template <class Sites>
void Expect_Each_Once(const Sites& sites, const std::vector<std::array<double, 6>>& expected, const std::string& name) {
  for (const auto& e : expected) {
    int found = 0;
    for (const auto& s : sites) {
      bool same = true;
      for (std::size_t q = 0; q < 6; ++q) same = same && std::fabs(s.V[q] - e[q]) < 2e-5;
      found += same;
    }
    EXPECT_EQ(found, 1) << name << " " << e[0] << " " << e[1] << " " << e[2] << " " << e[3] << " " << e[4] << " " << e[5];
  }
}

class MagneticCif : public testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / Unique_Name("ks_magnetic_cif_");
  void SetUp() override {
    std::filesystem::create_directories(Dir);
    run.Model.JOB_CODE = (Dir / "job").string();
    Clear_Export_Error(run.Export);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  /// Phase 1: symbol, cell, operators (rotation text, translation) with one magnetic matrix
  /// each, a propagation vector and atoms (label, species, position, Re, magnetic phase).
  struct Atom {
    std::string Label, Typ;
    std::array<float, 3> X, R;
  };
  void Phase(const std::string& symbol, const std::array<float, 6>& cell, const std::vector<std::string>& ops,
             const std::vector<std::string>& moments, const std::array<float, 3>& k, const std::vector<Atom>& atoms) {
    auto& pd = run.Model.Phase_Data_Set(1);
    pd = Phase_Data_Type{};
    pd.Name = "test phase";
    pd.Space_Group_Symbol = symbol;
    pd.Items.Jbt = Kind_Of(1);
    pd.Items.Isy = Symmetry_Input::Operators;
    pd.Items.Cen = 1;
    pd.Items.Ireps = 1;
    pd.Items.Nsym = static_cast<std::int32_t>(ops.size());
    pd.Items.Nvk = 1;
    for (std::size_t j = 0; j < ops.size(); ++j) {
      orvl::Int_Matrix_3x3 r{}, m{};
      orvl::Real_Vector_3 t{};
      orvl::Read_Sym_Op_Text(ops[j], 1, r, t);
      orvl::Read_Sym_Op_Text(moments[j], 1, m);
      std::int32_t ind = 0, mind = 0;
      orvl::Rotation_Indices_In_Reference(r, 1, 36, ind);
      orvl::Rotation_Indices_In_Reference(m, 1, 36, mind);
      pd.Operator_Items[0][j].I = ind;
      for (std::size_t c = 0; c < 3; ++c) pd.Operator_Vectors[j + N_EQ * c].R = static_cast<float>(t[c]);
      pd.Operator_Matrices[0][j][0].I = mind;
    }
    for (std::int32_t c = 1; c <= 3; ++c) run.Model.KVEC_PARAMS(1, 1, c).Value = k[static_cast<std::size_t>(c - 1)];
    for (std::int32_t c = 0; c < 6; ++c) run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + c, 1).Value = cell[static_cast<std::size_t>(c)];
    orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pd.Cell, "A");
    run.Model.NATM(1) = static_cast<std::int32_t>(atoms.size());
    for (std::size_t m = 0; m < atoms.size(); ++m) {
      const auto g = static_cast<std::int32_t>(m + 1);
      auto& a = run.Model.Atom_Data_Set(g);
      a = Atom_Data_Type{};
      a.Label = atoms[m].Label;
      a.Typ = atoms[m].Typ;
      a.Items.N_t = 1;
      a.Items.Mag = 1;
      a.Items.Vek = 1;
      for (std::int32_t q = 1; q <= 18; ++q) run.Model.ATOM_PARAMS(g, q).Value = 0.0f;
      for (std::int32_t c = 0; c < 3; ++c) {
        run.Model.ATOM_PARAMS(g, Atom_Slot::X + c).Value = atoms[m].X[static_cast<std::size_t>(c)];
        run.Model.ATOM_PARAMS(g, Atom_Slot::Moment_1 + c).Value = atoms[m].R[static_cast<std::size_t>(c)];
      }
    }
  }
};

TEST_F(MagneticCif, P1SitesAndMomentsAgreeWithANumpyExpansion) {
  const auto ref = Expansion_Reference();
  struct Case {
    std::string Name;
    std::function<void()> Build;
    std::size_t Sites;
  };
  const std::vector<Case> cases = {
      // MnO: face-centred, k = (1/2,1/2,1/2), the cell doubled along every axis.
      {"mno", [&] { Phase("F -1", {4.4448f, 4.4448f, 4.4448f, 90, 90, 90}, {"x,y,z"}, {"x,y,z"}, {0.5f, 0.5f, 0.5f},
                          {{"Mn", "MMN2", {0.0f, 0.0f, 0.0f}, {3.3f, -3.3f, 0.0f}}}); },
       32},
      // A monoclinic cell with a twofold screw whose magnetic matrix reverses x and z, an
      // atom off the origin and k = (1/2,0,1/2): images a magnetic cell apart are one site.
      {"p21", [&] {
         Phase("P 1 21 1", {5.0f, 6.0f, 7.0f, 90, 95, 90}, {"x,y,z", "-x,y+1/2,-z"}, {"x,y,z", "-x,y,-z"},
               {0.5f, 0.0f, 0.5f}, {{"Fe1", "MFE3", {0.1f, 0.2f, 0.3f}, {1.0f, 2.0f, 0.5f}},
                                    {"O1", "O", {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}});
       },
       16},
  };
  for (const auto& c : cases) {
    c.Build();
    GENERATE_P1_MCIF(run, 1, 0);
    ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
    const auto lines = Lines_Of(Dir / "job1.mcif");
    const auto sites = P1_Sites(lines);
    ASSERT_EQ(sites.size(), c.Sites) << c.Name;
    const auto& expected = ref.at(c.Name);
    ASSERT_EQ(expected.size(), c.Sites) << c.Name;
    Expect_Each_Once(sites, expected, c.Name);
  }
}

// A modulated phase: a general position of a superspace group whose twofold carries time
// inversion, an internal translation and a modulation vector it does not keep (q = (1/2, 0,
// 1/4) turned into (-1/2, 0, 1/4)); the supercell 2 x 1 x 4 holds each of the 32 sites once
// with the moment of tools/magnetic_cif/superspace_p1_expansion.py.
TEST_F(MagneticCif, SuperspaceSitesAndMomentsAgreeWithANumpyExpansion) {
  run.Limits.MaxREFLX = 4;
  run.Limits.MaxPOINT = 10;
  run.Limits.MaxPARAM = 200;
  run.Limits.MaxOVERL = 10;
  run.Model.NPATTERNS = 1;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.NPHASE = 1;
  auto& pd = run.Model.Phase_Data_Set(1);
  pd = Phase_Data_Type{};
  pd.Name = "modulated";
  pd.Space_Group_Symbol = "P 1";
  pd.Items.Jbt = Kind_Of(7);
  pd.Items.Superspace = 1;
  Clear_Superspace_Groups_Error();
  Set_SSG_From_Keywords("/nonexistent/Databases",
                        {"DIMD 1", "N_QC 1", "Q_COEFF", "  1", "GENR -x1,-x2,-x3,-x4,+1", "GENR -x1,-x2,x3,-x1+x4+1/2,-1"},
                        pd.Superspace_Group.Group);
  ASSERT_FALSE(Superspace_Groups_Error()) << Superspace_Groups_Error_Text();
  pd.Kvect_Info.Nk = 1;
  pd.Kvect_Info.Nq = 1;
  pd.Kvect_Info.Kv = {{0.5f, 0.0f, 0.25f}};
  pd.Kvect_Info.Q_Coeff = {1};
  const std::array<float, 6> cell{5.0f, 6.0f, 4.0f, 90.0f, 90.0f, 90.0f};
  for (std::int32_t c = 0; c < 6; ++c) run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + c, 1).Value = cell[static_cast<std::size_t>(c)];
  orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pd.Cell, "A");
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = cell;
  run.Model.NATM(1) = 1;
  auto& a = run.Model.Atom_Data_Set(1);
  a = Atom_Data_Type{};
  a.Label = "Fe1";
  a.Typ = "MFE3";
  a.Items.N_t = 1;
  for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(1, q).Value = 0.0f;
  const std::vector<std::pair<std::int32_t, float>> slots = {
      {Atom_Slot::X, 0.1f},           {Atom_Slot::Y, 0.2f},           {Atom_Slot::Z, 0.3f},
      {Atom_Slot::Occ, 1.0f},         {Atom_Slot::Moment_1, 0.3f},    {Atom_Slot::Moment_1 + 2, 0.2f},
      {Atom_Slot::Moment_Harmonic + 2, 1.5f}, {Atom_Slot::Moment_Harmonic + 3, 0.4f},
      {Atom_Slot::Moment_Harmonic + 4, 1.0f}};
  for (const auto& [slot, v] : slots) run.Model.ATOM_PARAMS(1, slot).Value = v;

  GENERATE_P1_MCIF(run, 1, 0, std::array<std::int32_t, 3>{2, 1, 4});
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto lines = Lines_Of(Dir / "job1.mcif");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Kv_1  '1/2,0,1/4'"), lines.end());
  const auto sites = P1_Sites(lines);
  const auto expected = Expansion_Reference("superspace_p1_numpy.txt").at("superspace");
  ASSERT_EQ(expected.size(), 32u);
  ASSERT_EQ(sites.size(), expected.size());
  Expect_Each_Once(sites, expected, "superspace");
}

TEST_F(MagneticCif, P1HeaderCellVectorsAndLabels) {
  Phase("F -1", {4.4448f, 4.4448f, 4.4448f, 90, 90, 90}, {"x,y,z"}, {"x,y,z"}, {0.5f, 0.5f, 0.5f},
        {{"Mn", "MMN2", {0.0f, 0.0f, 0.0f}, {3.3f, -3.3f, 0.0f}}});
  GENERATE_P1_MCIF(run, 1, 0);
  auto lines = Lines_Of(Dir / "job1.mcif");
  ASSERT_GT(lines.size(), 60u);
  EXPECT_EQ(lines[1], "#  Magnetic CIF file generated by Kestrane in P1");
  EXPECT_EQ(lines[6], "# MagCIF file for: test phase");
  EXPECT_EQ(lines[7].rfind("#   Date: ", 0), 0u);
  const auto has = [&](const std::string& l) {
    const bool found = std::find(lines.begin(), lines.end(), l) != lines.end();
    if (!found)
      for (const auto& x : lines) std::cout << x << "\n";
    return found;
  };
  EXPECT_TRUE(has("_parent_space_group.name_H-M  \"F -1\""));
  EXPECT_TRUE(has("_cell_length_a    8.88960"));
  EXPECT_TRUE(has("_cell_angle_gamma 90.0000"));
  EXPECT_TRUE(has("Kv_1  '1/2,1/2,1/2'"));
  // (A15, A6, 3F14.5, F8.4) and (A15, 3F14.5); labels numbered per atom.
  EXPECT_TRUE(has("Mn_1" + std::string(15, ' ') + "Mn       0.00000       0.00000       0.00000  1.0000"));
  EXPECT_TRUE(has("Mn_1" + std::string(11, ' ') + "       3.30000      -3.30000       0.00000"));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Mn_32 ", 0) == 0; }), 2);
  // A multiplier triple: the lengths scaled by it and only the sites inside the cell kept.
  GENERATE_P1_MCIF(run, 1, 0, std::array<std::int32_t, 3>{1, 1, 1});
  lines = Lines_Of(Dir / "job1.mcif");
  EXPECT_TRUE(has("_cell_length_a    4.44480"));
  EXPECT_EQ(P1_Sites(lines).size(), 4u);
  // No vector: the label GM and the chemical cell.
  run.Model.Phase_Data_Set(1).Items.Nvk = 0;
  GENERATE_P1_MCIF(run, 1, 0);
  lines = Lines_Of(Dir / "job1.mcif");
  EXPECT_TRUE(has("GM  '0,0,0'"));
  EXPECT_EQ(P1_Sites(lines).size(), 4u);
  // A job code in a folder whose name holds a blank: the file goes to that folder.
  std::filesystem::create_directories(Dir / "with blank");
  run.Model.JOB_CODE = (Dir / "with blank" / "job").string();
  GENERATE_P1_MCIF(run, 1, 0);
  EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  EXPECT_TRUE(std::filesystem::exists(Dir / "with blank" / "job1.mcif"));
  // A file that cannot be written is named.
  run.Model.JOB_CODE = (Dir / "missing" / "job").string();
  GENERATE_P1_MCIF(run, 1, 0);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("job1.mcif"), std::string::npos);
}

TEST_F(MagneticCif, MagneticGroupFileRulesForOperatorsCellAndOccupancy) {
  // Phase 1 in a magnetic group given by hand: x,y,z and -x,-y,-z', a translation (1/2,1/2,0)
  // and an anti-translation (0,0,1/2)' after them.
  const auto build = [&](std::int32_t centred, std::int32_t laue, float occupancy) {
    auto& pd = run.Model.Phase_Data_Set(1);
    pd = Phase_Data_Type{};
    pd.Items.Jbt = Kind_Of(10);
    pd.Items.Isy = Symmetry_Input::Magnetic_Group;
    pd.Items.Laue = static_cast<Laue_Class>(laue);
    pd.Space_Group.Multiplicity = 2;
    auto& g = pd.Magnetic_Group.Group;
    g.Sym_Op_Texts = {"x,y,z", "-x,-y,-z", "x+1/2,y+1/2,z", "x,y,z+1/2"};
    g.MSym_Ops.resize(4);
    g.Sym_Ops.resize(4);
    for (std::size_t i = 0; i < 4; ++i) {
      orvl::Real_Vector_3 t{};
      orvl::Read_Sym_Op_Text(g.Sym_Op_Texts[i], 1, g.Sym_Ops[i].Rotation, t);
      g.Sym_Ops[i].Translation = t;
      g.MSym_Ops[i].Phase = (i == 1 || i == 3) ? -1.0f : 1.0f;
    }
    g.N_Reduced_Ops = 1;
    g.Centred = centred;
    g.Multiplicity = 4;
    g.N_Lattice_Vectors = 2;
    g.N_Anti_Lattice_Vectors = 1;
    pd.Items.Occ_Ref = 1.0f;
    const std::array<float, 6> cell{4.0f, 4.1f, 6.0f, 90.0f, 90.0f, 120.0f};
    for (std::int32_t k = 0; k < 6; ++k) {
      run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + k, 1).Value = cell[static_cast<std::size_t>(k)];
      run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell[static_cast<std::size_t>(k)] = cell[static_cast<std::size_t>(k)];
    }
    run.Model.NATM(1) = 1;
    auto& a = run.Model.Atom_Data_Set(1);
    a = Atom_Data_Type{};
    a.Label = "Co";
    a.Typ = "MCO2";
    a.Items.N_t = 1;
    a.Items.Site_Mult = 2;
    run.Model.ATOM_PARAMS(1, Atom_Slot::Occ).Value = occupancy;
    run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1).Value = 2.5f;
    WRITE_MCIF(run, (Dir / "job1.mcif").string(), 1, 1);
    EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
    return Lines_Of(Dir / "job1.mcif");
  };
  const auto count = [](const std::vector<std::string>& lines, const std::string& l) {
    return std::count(lines.begin(), lines.end(), l);
  };
  struct Case {
    std::int32_t Centred, Laue;
    float Occupancy;
    std::vector<std::string> Present, Absent;
  };
  const std::vector<Case> cases = {
      {1, 2, 0.9995f,
       {"_cell_length_b    4.10000", " Co     Co 0.00000 0.00000 0.00000 0.00000 1.0 Uiso",
        "   2  x+1/2,y+1/2,z,+1", "   3  x,y,z+1/2,-1", " Co     2.50000 0.00000 0.00000"},
       {"   2  -x,-y,-z,-1"}},
      // A centre at the origin doubles the listed operators; hexagonal axes give b the text of a.
      {2, 10, 0.998f,
       {"   2  -x,-y,-z,-1", "_cell_length_b    4.00000", " Co     Co 0.00000 0.00000 0.00000 0.00000 0.99800 Uiso"},
       {}},
  };
  for (const auto& c : cases) {
    const auto lines = build(c.Centred, c.Laue, c.Occupancy);
    for (const auto& l : c.Present) EXPECT_EQ(count(lines, l), 1) << l;
    for (const auto& l : c.Absent) EXPECT_EQ(count(lines, l), 0) << l;
    // The identity opens the operations and the centring loop.
    EXPECT_EQ(count(lines, "   1  x,y,z,+1"), 2);
  }
  // Without translations or anti-translations there is no centring loop.
  auto& g = run.Model.Phase_Data_Set(1).Magnetic_Group.Group;
  g.N_Lattice_Vectors = 1;
  g.N_Anti_Lattice_Vectors = 0;
  WRITE_MCIF(run, (Dir / "job1.mcif").string(), 1, 1);
  const auto plain = Lines_Of(Dir / "job1.mcif");
  EXPECT_EQ(count(plain, "    _space_group_symop_magn_centering.xyz"), 0);
  EXPECT_EQ(count(plain, "   1  x,y,z,+1"), 1);
  // A file that cannot be written is named.
  WRITE_MCIF(run, (Dir / "missing" / "job1.mcif").string(), 1, 1);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("job1.mcif"), std::string::npos);
}

/// The magnetic-space-group file of each magnetic-group control file of the reader's tests,
/// pinned line for line in tests/data/mcif (KS_PIN_MCIF=1 writes them
/// again); the same folder holds what gemmi and pymatgen read from them.
TEST_F(MagneticCif, MagneticGroupFilesArePinnedAndReadBack) {
  const auto reader_data = std::filesystem::path(ORVL_SOURCE_DIR) / "refinement" / "control_file" / "tests" / "data";
  const auto pinned = std::filesystem::path(ORVL_TEST_DATA) / "mcif";
  const bool repin = std::getenv("KS_PIN_MCIF") != nullptr;
  for (const char* f : {"mag_shubnikov_group"}) {
    std::filesystem::copy_file(reader_data / (std::string(f) + ".pcr"), Dir / "job.pcr",
                               std::filesystem::copy_options::overwrite_existing);
    run.Read.CONSOLE_PROMPT = false;
    ASSERT_EQ(orvl::Open_Unit(1, (Dir / "job.pcr").string(), orvl::Unit_Status::Old, orvl::Unit_Action::Read),
              orvl::Iostat_OK);
    READ_CONTROL_FILE(run);
    orvl::Close_Unit(1);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << f;
    const std::array<float, 6> c = run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell;
    for (std::int32_t k = 0; k < 6; ++k) run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + k, 1).Value = c[static_cast<std::size_t>(k)];
    run.Results.MOM_AXES[0] = {{1.5f, 0.0f, -2.0f}};
    run.Results.SMOM_AXES[0] = {{0.02f, 0.00005f, 0.1f}};
    WRITE_MCIF(run, (Dir / "job1.mcif").string(), 1, 1);
    ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
    const auto got = Lines_Of(Dir / "job1.mcif");
    const auto name = pinned / (std::string(f) + ".mcif");
    if (repin) {
      std::ofstream out(name);
      for (const auto& l : got) out << l << "\n";
      continue;
    }
    EXPECT_EQ(got, Lines_Of(name)) << f;
  }
  // The P1 file of MnO, its date line aside.
  Phase("F -1", {4.4448f, 4.4448f, 4.4448f, 90, 90, 90}, {"x,y,z"}, {"x,y,z"}, {0.5f, 0.5f, 0.5f},
        {{"Mn", "MMN2", {0.0f, 0.0f, 0.0f}, {3.3f, -3.3f, 0.0f}}});
  GENERATE_P1_MCIF(run, 1, 0);
  auto p1 = Lines_Of(Dir / "job1.mcif");
  ASSERT_GT(p1.size(), 8u);
  p1[7] = "#   Date: (the date of the run)";
  if (repin) {
    std::ofstream out(pinned / "mno_p1.mcif");
    for (const auto& l : p1) out << l << "\n";
  } else {
    EXPECT_EQ(p1, Lines_Of(pinned / "mno_p1.mcif"));
  }
  // What the readers found in the pinned files: the operators and moments this writer put.
  const auto back = Lines_Of(pinned / "read_back.txt");
  ASSERT_FALSE(back.empty());
  const std::vector<std::string> expected = {
      "mag_shubnikov_group.mcif gemmi blocks 2 operations 2 centerings 3 moments 1",
      "mag_shubnikov_group.mcif pymatgen sites 6 operations 6 moment Mn 1.500 0.000 -2.000",
      "example_mno2.mcif gemmi blocks 1 operations 1 centerings 0 moments 32",
      "example_mno2.mcif pymatgen sites 32 operations 1 moment Mn 3.261 -3.261 0.000",
      "mno_p1.mcif gemmi blocks 1 operations 1 centerings 0 moments 32",
      "mno_p1.mcif pymatgen sites 32 operations 1 moment Mn 3.300 -3.300 0.000",
  };
  for (const auto& e : expected) EXPECT_NE(std::find(back.begin(), back.end(), e), back.end()) << e;
}

}  // namespace
}  // namespace ks
