// Identification of the 230 space groups given in random settings: Identify_Group (the
// chain of settings and the match against the standard Shubnikov groups, which holds the
// 230 groups as the magnetic groups without time inversion), Identify_Space_Group (the
// match against the standard space groups), and, when Debian's libsymspg-dev is at hand,
// spglib's C library identifying the same operator lists in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "library/metrics/magnetic_group_data.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/rational_groups/rational_groups.hpp"
#include "refinement/rational_groups/rational_groups_internal.hpp"

#ifdef ORVL_HAVE_SPGLIB
extern "C" {
#include <spglib.h>
}
#endif

namespace {

using ks::SPG_TYPE;

/// The first random setting of each of the 230 groups of the identification fixture.
struct Bench_Groups {
  std::vector<SPG_TYPE> Groups;
  std::vector<std::int32_t> Numbers;
  std::vector<std::string> Settings;  // change of basis from the standard setting
};

const Bench_Groups& Groups() {
  static const Bench_Groups groups = [] {
    Bench_Groups b;
    ks::Init_Rational_Groups(ks::Default_Max_Group_Order);
    std::ifstream in(std::string(ORVL_SOURCE_DIR) + "/refinement/settings/tests/data/identify_space_groups.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      const std::vector<std::string> r = ks::rational_groups_detail::Split_At(line, " | ");
      if (r.size() < 5 || r[1] != "1" || r[0].find_first_not_of("0123456789") != std::string::npos) continue;
      SPG_TYPE g;
      ks::Group_Constructor_Str(r[3], g);
      b.Groups.push_back(g);
      b.Numbers.push_back(std::stoi(r[4]));
      b.Settings.push_back(r[2]);
    }
    setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
    orvl::Read_Magnetic_Database();
    return b;
  }();
  return groups;
}

void Check_Count(benchmark::State& state, std::int32_t identified) {
  state.counters["groups"] = static_cast<double>(Groups().Groups.size());
  state.counters["identified"] = identified;
}

void BM_Identify_Group(benchmark::State& state) {
  const Bench_Groups& b = Groups();
  std::int32_t identified = 0;
  for (auto _ : state) {
    identified = 0;
    for (const SPG_TYPE& g0 : b.Groups) {
      SPG_TYPE g = g0;
      ks::Identify_Group(g);
      identified += ks::Standard_Settings_Error() ? 0 : 1;
      benchmark::DoNotOptimize(g.Shubnikov_Group_Number);
    }
  }
  Check_Count(state, identified);
}
BENCHMARK(BM_Identify_Group)->Unit(benchmark::kMillisecond);

void BM_Identify_Space_Group(benchmark::State& state) {
  const Bench_Groups& b = Groups();
  std::int32_t identified = 0;
  for (auto _ : state) {
    identified = 0;
    for (std::size_t k = 0; k < b.Groups.size(); ++k) {
      SPG_TYPE g = b.Groups[k];
      ks::Identify_Crystallographic_Point_Group(g);
      ks::Identify_Laue_Class(g);
      ks::Identify_Space_Group(g);
      identified += !ks::Standard_Settings_Error() && g.Space_Group_Number == b.Numbers[k] ? 1 : 0;
      benchmark::DoNotOptimize(g.Space_Group_Number);
    }
  }
  Check_Count(state, identified);
}
BENCHMARK(BM_Identify_Space_Group)->Unit(benchmark::kMillisecond);

#ifdef ORVL_HAVE_SPGLIB
/// Rows of a lattice of the metric of the crystal system of a number, carried into the
/// setting whose new basis vectors the change of basis gives.
std::array<std::array<double, 3>, 3> Lattice_Of(std::int32_t number, const std::string& setting) {
  double a = 1, b = 1.2, c = 1.4, al = 77, be = 83, ga = 97;
  if (number >= 143 && number <= 194) {
    b = 1, c = 1.6, al = be = 90, ga = 120;
  } else if (number >= 195) {
    b = c = 1, al = be = ga = 90;
  } else if (number >= 75) {
    b = 1, al = be = ga = 90;
  } else if (number >= 16) {
    al = be = ga = 90;
  } else if (number >= 3) {
    al = ga = 90, be = 103;
  }
  const double r = M_PI / 180;
  al *= r, be *= r, ga *= r;
  const double cx = c * std::cos(be), cy = c * (std::cos(al) - std::cos(be) * std::cos(ga)) / std::sin(ga);
  const double std_rows[3][3] = {{a, 0, 0},
                                 {b * std::cos(ga), b * std::sin(ga), 0},
                                 {cx, cy, std::sqrt(c * c - cx * cx - cy * cy)}};
  orvl::Rational_Matrix_Type m(4, 4);
  ks::Get_Mat_From_Symb_Op(setting, m);
  // Row i of the symbol's matrix is the i-th new basis vector in the standard basis.
  std::array<std::array<double, 3>, 3> rows{};
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t k = 0; k < 3; ++k)
      for (std::int32_t j = 0; j < 3; ++j)
        rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] += orvl::Rational_To_Double(m(i, j)) * std_rows[j][k];
  return rows;
}

struct Spglib_Input {
  std::vector<int> Rotations;  // 9 per operator
  std::vector<double> Translations;
  double Lattice[3][3];
};

void BM_Spglib_Spacegroup_Type(benchmark::State& state) {
  const Bench_Groups& b = Groups();
  std::vector<Spglib_Input> inputs(b.Groups.size());
  for (std::size_t k = 0; k < b.Groups.size(); ++k) {
    for (const ks::SYMM_OPER_TYPE& op : b.Groups[k].Op)
      for (std::int32_t i = 0; i < 3; ++i) {
        for (std::int32_t j = 0; j < 3; ++j) inputs[k].Rotations.push_back(static_cast<int>(op.Matrix(i, j).Numerator / op.Matrix(i, j).Denominator));
        inputs[k].Translations.push_back(orvl::Rational_To_Double(op.Matrix(i, 3)));
      }
    // spglib reads the lattice as columns of basis vectors.
    const auto rows = Lattice_Of(b.Numbers[k], b.Settings[k]);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) inputs[k].Lattice[j][i] = rows[i][j];
  }
  std::int32_t identified = 0;
  for (auto _ : state) {
    identified = 0;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      Spglib_Input& in = inputs[k];
      const auto n = static_cast<int>(in.Translations.size() / 3);
      const SpglibSpacegroupType t = spg_get_spacegroup_type_from_symmetry(
          reinterpret_cast<int(*)[3][3]>(in.Rotations.data()), reinterpret_cast<double(*)[3]>(in.Translations.data()), n,
          in.Lattice, 1e-5);
      identified += t.number == b.Numbers[k] ? 1 : 0;
      benchmark::DoNotOptimize(t.number);
    }
  }
  Check_Count(state, identified);
}
BENCHMARK(BM_Spglib_Spacegroup_Type)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
