// Cost of the magnetic-symmetry routines that run in loops: groups built from a kept
// data base, setting changes of large groups, the completion of a group from its
// operators, the magnetic CIF reader, and the zeroing of the basis functions of a
// structure record with and without a thread team (which decides the size below which
// that loop stays on the calling thread).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <complex>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/magnetic/magnetic_structure_files.hpp"
#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "library/text/file_units.hpp"

namespace {

using namespace orvl;

/// The data base of the source tree (KESTRANE names the installation folder).
void Use_Database() {
  const auto root = std::filesystem::path(__FILE__).parent_path().parent_path();
  setenv("KESTRANE", root.string().c_str(), 1);
}

/// Every group of the data base in turn, the data base read once and kept.
void BM_Group_From_Kept_Database(benchmark::State& state) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  int32_t n = 0;
  for (auto _ : state) {
    n = n % Magnetic_Group_Count + 1;
    Set_Magnetic_Group_From_Database(std::to_string(n), "", g, std::nullopt, std::nullopt, true);
    benchmark::DoNotOptimize(g.Multiplicity);
  }
  Free_Magnetic_Database();
}
BENCHMARK(BM_Group_From_Kept_Database);

/// A doubled and a quadrupled cell of the largest groups (grey F m -3 m 1' and the last
/// group of the data base).
void BM_Setting_Change(benchmark::State& state) {
  Use_Database();
  Magnetic_Space_Group_Type ref, g;
  Set_Magnetic_Group_From_Database(state.range(0) == 0 ? "Fm-3m1'" : "1651", "", ref);
  const char* setting = state.range(1) == 2 ? "2a,b,c;0,0,0" : "2a,2b,c;1/4,0,0";
  for (auto _ : state) {
    Set_Magnetic_Space_Group(setting, ref, g);
    benchmark::DoNotOptimize(g.Multiplicity);
  }
  state.counters["operators"] = g.Multiplicity;
}
BENCHMARK(BM_Setting_Change)->Args({0, 2})->Args({0, 4})->Args({1, 4});

void BM_Complete_From_Operators(benchmark::State& state) {
  Use_Database();
  Magnetic_Space_Group_Type ref;
  Set_Magnetic_Group_From_Database("Fm-3m1'", "", ref, std::nullopt, true);
  for (auto _ : state) {
    Magnetic_Space_Group_Type g = ref;
    Complete_Magnetic_Group_From_Operators(g);
    benchmark::DoNotOptimize(g.N_Reduced_Ops);
  }
}
BENCHMARK(BM_Complete_From_Operators);

void BM_Read_Magnetic_CIF(benchmark::State& state) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Database("1651", "", g, std::nullopt, true);
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell);
  Magnetic_Atom_Site_List_Type atoms;
  Allocate_Magnetic_Atom_List(1, atoms);
  atoms.Atoms[0].Label = "Fe1";
  atoms.Atoms[0].Moment = 1.0f;
  const std::string path = "/tmp/bench_magnetic_" + std::to_string(getpid()) + ".mcif";
  const int32_t unit = Find_Free_Unit_Number();
  Open_Unit(unit, path, Unit_Status::Replace, Unit_Action::Write);
  Write_Magnetic_CIF_File(unit, cell, g, atoms);
  Close_Unit(unit);
  for (auto _ : state) {
    Read_Magnetic_CIF_File(path, cell, g, atoms);
    benchmark::DoNotOptimize(g.Multiplicity);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_Read_Magnetic_CIF);

/// The record's initialisation as it runs (the zeroing on the calling thread).
void BM_Init_MagSymm_k(benchmark::State& state) {
  static MagSymm_k_Type s;
  for (auto _ : state) {
    INIT_MAGSYMM_K_TYPE(s);
    benchmark::DoNotOptimize(s.Basis_Functions[0][0][0][0]);
  }
}
BENCHMARK(BM_Init_MagSymm_k);

/// The same zeroing always shared out by a thread team, for comparison.
void BM_Zeroing_With_Team(benchmark::State& state) {
  static MagSymm_k_Type s;
  std::complex<float>* data = s.Basis_Functions[0][0][0].data();
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(sizeof(s.Basis_Functions) / sizeof(std::complex<float>));
  for (auto _ : state) {
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t i = 0; i < n; ++i) data[i] = std::complex<float>(0.0f, 0.0f);
    benchmark::DoNotOptimize(data[0]);
  }
}
BENCHMARK(BM_Zeroing_With_Team);

}  // namespace

BENCHMARK_MAIN();
