// Runs ks2k on the true model of each bundled example with nothing refined and the CIF
// output switched on, and compares the CIF files with what cctbx read from them and
// computed (tools/cif_check/check_cifs.py --pin): per phase the cell, the number of
// operators, every site with its occupancy, Uiso or U_ij, and the squared structure factor
// of every listed reflection (X-rays with anomalous terms for PbSO4, neutrons for corundum
// with silicon).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "layered_model.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace {

namespace fs = std::filesystem;
using examples_test::Layered_Along_C;
using examples_test::Text_Of;
using examples_test::Z_Fields;

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> w;
  for (std::string x; s >> x;) w.push_back(x);
  return w;
}

/// The value of a CIF number without its standard deviation.
double Number(const std::string& text) { return std::stod(text.substr(0, text.find('('))); }

/// One structure: cell, operator count, per site x y z occupancy Uiso (and U_ij).
struct Structure {
  std::vector<double> Cell;
  int Operators = 0;
  std::string Group;  ///< Hermann-Mauguin symbol
  std::map<std::string, std::vector<double>> Sites;
  std::map<std::string, std::vector<double>> Aniso;
};

struct Oracle {
  std::map<std::string, Structure> Blocks;
  std::map<std::tuple<int, int, int, int>, double> F2;  // h k l phase
};

Oracle Read_Oracle(const std::string& name) {
  Oracle o;
  Structure* b = nullptr;
  for (const std::string& l : Lines(fs::path(ORVL_TEST_DATA) / (name + "_cif_cctbx.txt"))) {
    const auto w = Words(l);
    if (w.empty() || w[0] == "#") continue;
    const auto values = [&](std::size_t from) {
      std::vector<double> v;
      for (std::size_t i = from; i < w.size(); ++i) v.push_back(std::stod(w[i]));
      return v;
    };
    if (w[0] == "block") {
      b = &o.Blocks[w[1]];
    } else if (w[0] == "cell") {
      b->Cell = values(1);
    } else if (w[0] == "operators") {
      b->Operators = std::stoi(w[1]);
    } else if (w[0] == "site") {
      b->Sites[w[1]] = values(2);
    } else if (w[0] == "aniso") {
      b->Aniso[w[1]] = values(2);
    } else if (w.size() == 5) {
      o.F2[{std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3])}] = std::stod(w[4]);
    }
  }
  return o;
}

/// The structures of a CIF file as its lines state them, by block name.
std::map<std::string, Structure> Read_Structures(const std::vector<std::string>& cif) {
  static const char* cell_keys[] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                    "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  std::map<std::string, Structure> m;
  Structure* b = nullptr;
  enum { None, Ops, Sites, Aniso } loop = None;
  for (const std::string& l : cif) {
    const auto w = Words(l);
    if (l.rfind("data_", 0) == 0) {
      b = &m[l.substr(5)];
      b->Cell.assign(6, 0.0);
      continue;
    }
    if (b == nullptr) continue;
    if (w.empty()) loop = None;
    for (int k = 0; k < 6; ++k) {
      if (w.size() == 2 && w[0] == cell_keys[k]) b->Cell[static_cast<std::size_t>(k)] = Number(w[1]);
    }
    if (w.size() >= 2 && w[0] == "_symmetry_space_group_name_H-M") {
      const std::size_t q = l.find('\''), e = l.rfind('\'');
      if (q != std::string::npos && e > q) b->Group = l.substr(q + 1, e - q - 1);
    }
    if (l.rfind("    _symmetry_equiv_pos_as_xyz", 0) == 0) loop = Ops;
    if (l == "    _atom_site_type_symbol") loop = Sites;
    if (l == "    _atom_site_aniso_type_symbol") loop = Aniso;
    if (loop == Ops && l[0] == '\'') ++b->Operators;
    if (loop == Sites && w.size() == 8)
      b->Sites[w[0]] = {Number(w[1]), Number(w[2]), Number(w[3]), Number(w[5]), w[6] == "Uani" ? -1.0 : Number(w[4])};
    if (loop == Aniso && w.size() == 8)
      b->Aniso[w[0]] = {Number(w[1]), Number(w[2]), Number(w[3]), Number(w[4]), Number(w[5]), Number(w[6])};
  }
  m.erase("global");
  return m;
}

void Expect_Near(const std::vector<double>& a, const std::vector<double>& b, double tol, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " " << i;
}

struct Example {
  std::string Name, Job, Data;
  std::size_t Reflections;
};

class ExampleCifs : public testing::TestWithParam<Example> {
 protected:
  void SetUp() override {
    const Example& ex = GetParam();
    dir_ = fs::temp_directory_path() / ("ks_example_cifs_" + std::to_string(::getpid()) + "_" + ex.Job);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(fs::path(KS_EXAMPLES_DIR) / ex.Name / ex.Data, dir_ / ex.Data);
    fs::copy_file(fs::path(ORVL_TEST_DATA) / (ex.Name + "_fixed_cif.pcr"), dir_ / (ex.Job + ".pcr"));
    const std::string cmd = "cd '" + dir_.string() + "' && '" KS2K_EXE "' " + ex.Job + " > run.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_P(ExampleCifs, StructureAndStructureFactorsAgreeWithCctbx) {
  const Example& ex = GetParam();
  const Oracle o = Read_Oracle(ex.Name);
  ASSERT_FALSE(o.Blocks.empty());
  ASSERT_EQ(o.F2.size(), ex.Reflections);

  const auto cif = Lines(dir_ / (ex.Job + ".cif"));
  for (const std::string& l : cif) EXPECT_LE(l.size(), 132u) << l;
  const auto ours = Read_Structures(cif);
  ASSERT_EQ(ours.size(), o.Blocks.size());
  for (const auto& [name, b] : o.Blocks) {
    ASSERT_EQ(ours.count(name), 1u) << name;
    const Structure& s = ours.at(name);
    Expect_Near(s.Cell, b.Cell, 1e-6, name + " cell");
    EXPECT_EQ(s.Operators, b.Operators) << name;
    ASSERT_EQ(s.Sites.size(), b.Sites.size()) << name;
    // cctbx takes 0.33333 as 1/3 and puts U_ij on the site symmetry: five decimals agree
    for (const auto& [label, v] : b.Sites) Expect_Near(s.Sites.at(label), v, 1e-5, name + " " + label);
    ASSERT_EQ(s.Aniso.size(), b.Aniso.size()) << name;
    for (const auto& [label, v] : b.Aniso) Expect_Near(s.Aniso.at(label), v, 1e-5, name + " U " + label);
  }

  std::size_t listed = 0;
  for (const std::string& l : Lines(dir_ / (ex.Data.substr(0, ex.Data.find('.')) + "_prof.cif"))) {
    EXPECT_LE(l.size(), 132u) << l;
    const auto w = Words(l);
    if (w.size() != 10 || w[5] != "o") continue;
    const auto it = o.F2.find({std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[4])});
    ASSERT_NE(it, o.F2.end()) << l;
    // F^2 is written with four decimals from single-precision sums.
    EXPECT_NEAR(std::stod(w[7]), it->second, 1e-3 * it->second + 0.01) << l;
    ++listed;
  }
  EXPECT_EQ(listed, ex.Reflections);
}

// ---------------------------------------------------------------------------
// The VESTA file of the run
// ---------------------------------------------------------------------------

/// What a VESTA file of the run says, read section by section as VESTA's format describes
/// them: each section opens with its keyword line; BOUND holds six limits and a line of
/// five zeros, SBOND one record per bond (number, two species, limits and five flags) up to
/// a line of four zeros, STYLE its MODEL, SURFS, SECTS and POLYS lines.
struct Vesta_File {
  std::vector<std::string> Sections;  ///< keywords in the order met
  std::string Title, Structure, Density;
  double Density_Scale = 0.0;
  std::vector<double> Bound;
  std::vector<std::vector<std::string>> Bonds;
  std::map<std::string, std::vector<int>> Style;
  std::vector<std::string> Errors;
};

bool Integer_Words(const std::vector<std::string>& w, std::size_t from, std::size_t n, std::vector<int>& out) {
  if (w.size() != from + n) return false;
  out.clear();
  for (std::size_t i = from; i < w.size(); ++i) {
    std::size_t used = 0;
    out.push_back(std::stoi(w[i], &used));
    if (used != w[i].size()) return false;
  }
  return true;
}

Vesta_File Read_Vesta(const std::vector<std::string>& lines) {
  Vesta_File v;
  const auto error = [&](std::size_t i, const std::string& what) {
    v.Errors.push_back("line " + std::to_string(i + 1) + ": " + what);
  };
  if (lines.empty() || lines[0].rfind("#VESTA_FORMAT_VERSION ", 0) != 0) error(0, "no format version");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto w = Words(lines[i]);
    if (w.empty()) continue;
    const std::string& key = w[0];
    const auto next = [&]() -> const std::string& {
      static const std::string none;
      if (i + 1 >= lines.size()) {
        error(i, key + " without its line");
        return none;
      }
      return lines[++i];
    };
    if (key == "CRYSTAL") {
      v.Sections.push_back(key);
    } else if (key == "TITLE") {
      v.Sections.push_back(key);
      v.Title = next();
    } else if (key == "IMPORT_STRUCTURE") {
      v.Sections.push_back(key);
      const auto f = Words(next());
      if (f.size() != 1) error(i, "one structure file expected");
      if (!f.empty()) v.Structure = f[0];
    } else if (key == "IMPORT_DENSITY") {
      v.Sections.push_back(key);
      const auto f = Words(next());
      if (w.size() != 2 || f.size() != 2) error(i, "density: scale and file expected");
      if (f.size() == 2) {
        v.Density_Scale = std::stod(f[0]);
        v.Density = f[1];
      }
    } else if (key == "BOUND") {
      v.Sections.push_back(key);
      for (const auto& x : Words(next())) v.Bound.push_back(std::stod(x));
      std::vector<int> zeros;
      if (v.Bound.size() != 6) error(i, "six bounds expected");
      if (!Integer_Words(Words(next()), 0, 5, zeros) || zeros != std::vector<int>(5, 0)) error(i, "BOUND not closed");
    } else if (key == "SBOND") {
      v.Sections.push_back(key);
      for (;;) {
        const auto b = Words(next());
        std::vector<int> flags;
        if (Integer_Words(b, 0, 4, flags) && flags == std::vector<int>(4, 0)) break;
        if (b.size() < 8 || !Integer_Words(b, b.size() - 5, 5, flags) ||
            std::stoi(b[0]) != static_cast<int>(v.Bonds.size()) + 1) {
          error(i, "bad bond record");
          break;
        }
        v.Bonds.push_back(b);
      }
    } else if (key == "STYLE") {
      v.Sections.push_back(key);
    } else if (key == "MODEL" || key == "SURFS" || key == "SECTS" || key == "POLYS") {
      if (v.Sections.empty() || v.Sections.back() != "STYLE") error(i, key + " outside STYLE");
      std::vector<int> values;
      const std::size_t n = key == "POLYS" ? 1 : key == "SECTS" ? 2 : 3;
      if (!Integer_Words(w, 1, n, values)) error(i, "bad " + key + " line");
      v.Style[key] = values;
    } else {
      error(i, "unknown section " + key);
    }
  }
  return v;
}

// The run's VESTA file follows the sections of the format in order and imports the CIF
// that the run wrote beside it: the structure it takes back is the refined one (cell,
// group, sites with their occupancies and displacements), as cctbx read it from the CIF.
TEST_P(ExampleCifs, VestaFileTakesBackTheRefinedStructure) {
  const Example& ex = GetParam();
  EXPECT_EQ(Text_Of(dir_ / "run.log").find("not available in this build"), std::string::npos) << Text_Of(dir_ / "run.log");
  const Vesta_File v = Read_Vesta(Lines(dir_ / (ex.Job + ".vesta")));
  EXPECT_TRUE(v.Errors.empty()) << v.Errors.front();
  EXPECT_EQ(v.Sections, (std::vector<std::string>{"CRYSTAL", "TITLE", "IMPORT_STRUCTURE", "IMPORT_DENSITY", "BOUND",
                                                  "SBOND", "STYLE"}));
  EXPECT_EQ(v.Structure, ex.Job + ".cif");
  EXPECT_EQ(v.Density, ex.Job + ".pgrid");
  EXPECT_EQ(v.Density_Scale, 1.0);
  EXPECT_EQ(v.Bound, (std::vector<double>{-0.1, 1.1, -0.1, 1.1, -0.1, 1.1}));
  EXPECT_TRUE(v.Bonds.empty());
  EXPECT_EQ(v.Style.at("POLYS"), std::vector<int>{0});

  const auto structures = Read_Structures(Lines(dir_ / v.Structure));
  const Oracle o = Read_Oracle(ex.Name);
  ASSERT_EQ(structures.size(), o.Blocks.size());
  for (const auto& [name, b] : o.Blocks) {
    ASSERT_EQ(structures.count(name), 1u) << name;
    const Structure& s = structures.at(name);
    Expect_Near(s.Cell, b.Cell, 1e-6, name + " cell");
    orvl::Space_Group_Type g;
    orvl::Set_SpaceGroup(s.Group, g);
    EXPECT_EQ(g.Multiplicity, b.Operators) << name << " " << s.Group;
    ASSERT_EQ(s.Sites.size(), b.Sites.size()) << name;
    for (const auto& [label, x] : b.Sites) Expect_Near(s.Sites.at(label), x, 1e-5, name + " " + label);
    for (const auto& [label, u] : b.Aniso) Expect_Near(s.Aniso.at(label), u, 1e-5, name + " U " + label);
  }
}

// A layered phase is read with its z in angstroms, computed with fractions of c and written
// back in angstroms: the control file rewritten twice keeps every z as it was given, and
// the CIF holds the fractions of the plain model.
TEST(LayeredPhase, RewrittenControlFileKeepsEveryCoordinate) {
  const fs::path dir = fs::temp_directory_path() / ("ks_layered_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(KS_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.dat", dir / "pbso4.dat");
  const std::string given = Layered_Along_C(Text_Of(fs::path(ORVL_TEST_DATA) / "pbso4_xray_fixed_cif.pcr"), 6.959);
  const auto z_given = Z_Fields(given);
  ASSERT_EQ(z_given.size(), 5u);
  EXPECT_EQ(z_given.at("Pb"), "  1.16215");
  std::ofstream(dir / "pbso4.pcr") << given;
  const std::string cmd = "cd '" + dir.string() + "' && '" KS2K_EXE "' pbso4 > run.log 2>&1";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Text_Of(dir / "run.log");
    EXPECT_EQ(Z_Fields(Text_Of(dir / "pbso4.pcr")), z_given);
    EXPECT_NE(Text_Of(dir / "pbso4.out")
                  .find("\n => Layered structure along c: z-coordinates in Angstroms trasformed to fractional \n"),
              std::string::npos);
    const auto ours = Read_Structures(Lines(dir / "pbso4.cif"));
    const Oracle o = Read_Oracle("pbso4_xray");
    ASSERT_EQ(ours.size(), o.Blocks.size());
    for (const auto& [name, b] : o.Blocks)
      for (const auto& [label, v] : b.Sites) Expect_Near(ours.at(name).Sites.at(label), v, 1e-5, name + " " + label);
  }
  if (!testing::Test::HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleCifs,
                         testing::Values(Example{"pbso4_xray", "pbso4", "pbso4.dat", 262},
                                         Example{"corundum_silicon_neutron", "al2o3_si", "al2o3_si.dat", 58}),
                         [](const testing::TestParamInfo<Example>& i) { return i.param.Job; });

}  // namespace
