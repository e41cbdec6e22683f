// Tests of the template model built from a CIF file: every atom of the expanded cell of a
// structure in a group other than P 1 (gemmi's CIF files, cctbx's expansion, pinned by
// tools/stravel_outputs), the cutting into layers and their stacking vectors, the
// defaults, the written template, and the refusal of files and values it cannot use.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "programs/stravel/engine/tests/data/references.inc"
#include "programs/stravel/output_writers.hpp"
#include "programs/stravel/tests/output_fixture.hpp"

namespace stravel_test {
namespace {

using Cif_Template = Output_Test;

struct Reference_Atom {
  std::string element;
  std::array<double, 3> x{};
};

/// The atoms of the expanded cell that cctbx gives for `code`.
std::vector<Reference_Atom> Expanded_Reference(const std::string& code) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/cif_template_reference.txt");
  std::string line;
  std::getline(in, line);
  std::string name;
  size_t n = 0;
  while (in >> name >> n) {
    std::vector<Reference_Atom> atoms(n);
    for (Reference_Atom& a : atoms) in >> a.element >> a.x[0] >> a.x[1] >> a.x[2];
    if (name == code) return atoms;
  }
  return {};
}

/// The cell position of every atom of the template: the origin of layer 1 at its lowest
/// atom as read (z of the first layer's origin taken from `z0`), each later origin moved
/// by the stacking vector from the layer before.
std::vector<Reference_Atom> Template_Atoms(const Stacking_Model_Type& m, const std::array<double, 3>& origin1) {
  std::vector<Reference_Atom> atoms;
  std::array<double, 3> origin = origin1;
  for (int32_t k = 1; k <= m.n_layers; ++k) {
    if (k > 1)
      for (size_t c = 0; c < 3; ++c) origin[c] += m.trans_vec(k, k - 1)[c];
    for (int32_t a = 1; a <= m.atoms_in_layer(k); ++a) {
      Reference_Atom r;
      r.element = orvl::Trim_Text(m.atom_name(a, k));
      for (size_t c = 0; c < 3; ++c) {
        const double v = origin[c] + m.atom_pos(a, k)[c];
        r.x[c] = v - std::floor(v + 1e-6);
      }
      atoms.push_back(r);
    }
  }
  return atoms;
}

void Expect_Same_Atoms(std::vector<Reference_Atom> got, std::vector<Reference_Atom> expected) {
  ASSERT_EQ(got.size(), expected.size());
  auto key = [](const Reference_Atom& a) { return std::make_tuple(std::round(a.x[2] * 1e4), std::round(a.x[0] * 1e4), std::round(a.x[1] * 1e4)); };
  auto by_position = [&](const Reference_Atom& a, const Reference_Atom& b) { return key(a) < key(b); };
  std::sort(got.begin(), got.end(), by_position);
  std::sort(expected.begin(), expected.end(), by_position);
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].element, expected[k].element) << k;
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[k].x[c], expected[k].x[c], 2e-5) << k << " " << c;
  }
}

TEST_F(Cif_Template, CutsEveryAtomOfTheExpandedCellIntoTheLayers) {
  struct Case {
    std::string code;
    int32_t n;
    float t;
    std::vector<int32_t> atoms_per_layer;
    std::array<double, 3> origin1;
  };
  const std::vector<Case> cases = {
      {"bi2te3", 3, 0.3333f, {5, 5, 5}, {0.0, 0.0, 0.0}},                 // R -3 m: 3 of 15 atoms listed
      {"mos2", 2, 0.5f, {3, 3}, {2.0 / 3.0, 1.0 / 3.0, 0.121}},           // P 63/m m c: 2 of 6 listed
  };
  for (const Case& c : cases) {
    BUILD_TEMPLATE_FROM_CIF(*run_, std::string(ORVL_TEST_DATA) + "/" + c.code + "_gemmi.cif", c.n, c.t);
    const Stacking_Model_Type& m = run_->model;
    ASSERT_EQ(m.n_layers, c.n);
    for (int32_t k = 1; k <= c.n; ++k) EXPECT_EQ(m.atoms_in_layer(k), c.atoms_per_layer[static_cast<size_t>(k - 1)]) << c.code;
    Expect_Same_Atoms(Template_Atoms(m, c.origin1), Expanded_Reference(c.code));
    // The unfaulted stacking goes once round the cell.
    double z = 0.0;
    for (int32_t k = 1; k <= c.n; ++k) {
      const int32_t next = k % c.n + 1;
      EXPECT_FLOAT_EQ(m.trans_alpha(next, k), 1.0f);
      z += m.trans_vec(next, k)[2];
    }
    EXPECT_NEAR(z, 1.0, 1e-6) << c.code;
  }
}

/// A P 1 CIF file of the given sites (symbol, x, y, z).
void Write_P1_Cif(const std::string& name, const std::vector<std::pair<std::string, std::array<float, 3>>>& sites,
                  bool with_cell = true) {
  std::ofstream out(name);
  out << "data_test\n";
  if (with_cell)
    out << "_cell_length_a 4.0\n_cell_length_b 5.0\n_cell_length_c 10.0\n_cell_angle_alpha 90\n"
           "_cell_angle_beta 90\n_cell_angle_gamma 120\n";
  out << "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
         "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n";
  int k = 0;
  for (const auto& [symbol, x] : sites)
    out << symbol << ++k << " " << symbol << " " << x[0] << " " << x[1] << " " << x[2] << " 0.5\n";
}

TEST_F(Cif_Template, StacksTheLayersFromTheirLowestAtoms) {
  Write_P1_Cif("cut.cif", {{"Fe", {0.05f, 0.0f, 0.1f}}, {"O", {0.25f, 0.0f, 0.3f}}, {"O", {0.5f, 0.5f, 0.5f}},
                           {"Fe", {0.5f, 0.0f, 0.6f}}, {"O", {0.0f, 0.0f, 0.9f}}});
  BUILD_TEMPLATE_FROM_CIF(*run_, "cut.cif", 2, 0.5f);
  const Stacking_Model_Type& m = run_->model;
  ASSERT_EQ(m.atoms_in_layer(1), 2);
  ASSERT_EQ(m.atoms_in_layer(2), 3);  // z = 0.5 belongs to the second layer
  EXPECT_EQ(m.atom_name(1, 1), "Fe  ");
  EXPECT_EQ(m.atom_number(2, 1), 2);
  EXPECT_FLOAT_EQ(m.atom_pos(1, 1)[2], 0.0f);                          // the origin atom
  EXPECT_NEAR(m.atom_pos(2, 1)[0], 0.20, 1e-6);  // 0.25 - 0.05
  EXPECT_FLOAT_EQ(m.atom_occ(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(m.atom_biso(2, 1), 0.0f);
  EXPECT_NEAR(m.trans_vec(2, 1)[2], 0.4, 1e-6);        // 0.5 - 0.1
  EXPECT_NEAR(m.trans_vec(1, 2)[2], 0.1 - 0.5 + 1.0, 1e-6);
  EXPECT_NEAR(m.trans_vec(1, 2)[0], 0.05 - 0.5, 1e-6);
  EXPECT_FLOAT_EQ(m.trans_alpha(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(m.cell_gamma, static_cast<float>(120.0 * std::acos(-1.0) / 180.0));

  // Thinner layers leave the atoms above n t out, and say so.
  BUILD_TEMPLATE_FROM_CIF(*run_, "cut.cif", 2, 0.25f);
  EXPECT_EQ(run_->model.atoms_in_layer(1), 1);
  EXPECT_EQ(run_->model.atoms_in_layer(2), 1);
  EXPECT_NE(console_.str().find("3 atoms of the cell lie above n*t"), std::string::npos);

  // One layer of all atoms stacks on itself one cell up.
  BUILD_TEMPLATE_FROM_CIF(*run_, "cut.cif", 1, 1.0f);
  EXPECT_EQ(run_->model.atoms_in_layer(1), 5);
  EXPECT_FLOAT_EQ(run_->model.trans_alpha(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(run_->model.trans_vec(1, 1)[2], 1.0f);
}

TEST_F(Cif_Template, WritesTheTemplateWithItsDefaults) {
  Write_P1_Cif("ab.cif", {{"Fe", {0.05f, 0.0f, 0.1f}}, {"O", {0.25f, 0.0f, 0.3f}}, {"Fe", {0.5f, 0.0f, 0.6f}}});
  BUILD_TEMPLATE_FROM_CIF(*run_, "ab.cif", 2, 0.5f);
  To_Engine();
  const std::vector<std::string> lines = Write_Svl("ab.svl");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Template from CIF file: ab.cif");
  for (const char* line : {" Radiation      X-RAY", " Wavelength      1.5406    1.5444    0.5000",
                           " Pseudo-Voigt       0.004133   -0.007618    0.006255    0.018961   50000.00   50000.00 TRIM",
                           " Cell      4.000000    5.000000   10.000000      120.00", " Symm  -1          ",
                           " NLAYERS   2", " Atom Fe          1   0.00000   0.00000   0.00000   0.00000   0.50000",
                           " Atom O           2   0.20000   0.00000   0.20000   0.00000   0.50000", " RECURSIVE",
                           " INFINITE", "LT     1.000000    0.450000    0.000000    0.500000", " TABLE A", " TABLE C",
                           " TABLE ALPHA", "  0.0000  1.0000", "POWDER   10.0000  120.0000    0.0100    ScaleF     1.0000       Bckg_Level   100.0000"})
    EXPECT_NE(Find(lines, line), -1) << line;
  EXPECT_EQ(Find(lines, " TABLE FW11"), -1);
  EXPECT_EQ(Find(lines, " EXPERIMENTAL"), -1);
}

TEST_F(Cif_Template, RefusesWhatItCannotUse) {
  Write_P1_Cif("ok.cif", {{"Fe", {0.0f, 0.0f, 0.1f}}});
  Write_P1_Cif("nocell.cif", {{"Fe", {0.0f, 0.0f, 0.1f}}}, false);
  Write_P1_Cif("noatoms.cif", {});
  std::vector<std::pair<std::string, std::array<float, 3>>> crowded;
  // Two hundred and one atoms of one layer, each on a site of its own.
  for (int k = 0; k < 201; ++k)
    crowded.push_back({"C", {0.05f * static_cast<float>(k % 20), 0.05f * static_cast<float>(k / 20), 0.1f}});
  Write_P1_Cif("crowded.cif", crowded);
  struct Case {
    std::string file;
    int32_t n;
    float t;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"ok.cif", 0, 0.5f, "the number of layer types n is missing or not positive"},
      {"ok.cif", 21, 0.05f, "n = 21 exceeds 20"},
      {"ok.cif", 2, 0.0f, "the layer thickness t is missing or not positive"},
      {"ok.cif", 2, 1.5f, "exceeds 1"},
      {"none.cif", 1, 1.0f, "none.cif: the file doesn't exist"},
      {"nocell.cif", 1, 1.0f, "the cell item _cell_length_a is missing"},
      {"noatoms.cif", 1, 1.0f, "the file holds no atom sites"},
      {"crowded.cif", 1, 1.0f, "layer 1 would hold more than 200 atoms"},
  };
  for (const Case& c : cases) {
    run_->output_error = false;
    BUILD_TEMPLATE_FROM_CIF(*run_, c.file, c.n, c.t);
    EXPECT_TRUE(run_->output_error) << c.file << " " << c.n << " " << c.t << ": no refusal";
    EXPECT_NE(run_->output_error_text.find(c.message), std::string::npos) << run_->output_error_text;
  }
  run_->output_error = false;
  BUILD_TEMPLATE_FROM_CIF(*run_, "ok.cif", 1, 1.0f);
  EXPECT_FALSE(run_->output_error) << run_->output_error_text;
}

/// Runs the program in the test's folder with `arguments`, its input at end of file; the
/// exit status and the console text.
int Run_Program(const std::string& arguments, std::string& console) {
  const std::string command = "KESTRANE='" + std::string(ORVL_SOURCE_DIR) + "' '" + STRAVEL_EXE + "' " + arguments +
                              " < /dev/null > console.txt 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in("console.txt");
  std::stringstream s;
  s << in.rdbuf();
  console = s.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Cif_Template, TheProgramTurnsTheMetalsCifFileIntoAModelWithItsPeaks) {
  // gemmi's CIF file of copper (F m -3 m, one listed site): its four atoms cut into two
  // (001) layers, whose simulated pattern must show the peaks pymatgen gives for copper.
  std::filesystem::copy_file(std::string(ORVL_TEST_DATA) + "/cu_gemmi.cif", "cu.cif");
  std::string console;
  ASSERT_EQ(Run_Program("cu.cif 2 0.5", console), 0) << console;
  EXPECT_NE(console.find(" => Stravel input file is written: cu.svl"), std::string::npos) << console;
  ASSERT_EQ(Run_Program("cu.svl", console), 0) << console;
  EXPECT_NE(console.find(" => STRAVEL ended normally...."), std::string::npos) << console;

  std::ifstream in("cu_1.dat");
  std::string first;
  std::getline(in, first);
  double start = 0, step = 0, end = 0;
  in >> start >> step >> end;
  std::vector<double> y;
  for (double v; in >> v;) y.push_back(v - 100.0);  // the template's background level
  ASSERT_EQ(y.size(), 11001u);
  // Each peak: the centre of its highest bin within 0.5 degrees (the K-alpha1 line) and the
  // area within 2.5 degrees (both lines of the doublet), relative to the strongest.
  std::vector<std::pair<double, double>> found;
  for (const auto& ref : Fcc_Peaks) {
    size_t best = 0;
    double area = 0;
    for (size_t i = 0; i < y.size(); ++i) {
      const double x = start + static_cast<double>(i) * step;
      if (std::abs(x - ref[0]) < 0.5 && (best == 0 || y[i] > y[best])) best = i;
      if (std::abs(x - ref[0]) < 2.5) area += y[i];
    }
    found.emplace_back(start + (static_cast<double>(best) + 0.5) * step, area);
  }
  for (size_t k = 0; k < found.size(); ++k) {
    EXPECT_NEAR(found[k].first, Fcc_Peaks[k][0], 0.03) << "peak at " << Fcc_Peaks[k][0];
    EXPECT_NEAR(found[k].second / found[0].second, Fcc_Peaks[k][1], 0.015) << "peak at " << Fcc_Peaks[k][0];
  }

  // A cutting the model cannot hold ends the run with a non-zero status and the reason.
  EXPECT_NE(Run_Program("cu.cif 25 0.04", console), 0);
  EXPECT_NE(console.find("n = 25 exceeds 20"), std::string::npos) << console;
}

}  // namespace
}  // namespace stravel_test
