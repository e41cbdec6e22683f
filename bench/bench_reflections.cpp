// Cost of reflection generation for large cells at high resolution: the run
// set-up generator of the refinement program, the sorted generator, the
// magnetic generator, and the absence and multiplicity primitives that every
// candidate reflection goes through.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"

namespace {

using namespace orvl;

struct Phase {
  Cell_Type cell;
  Space_Group_Type group;
};

/// A large orthorhombic protein-like cell and a large cubic cell with many operators.
Phase Make_Phase(int64_t which) {
  Phase p;
  if (which == 0) {
    Set_Cell_Metrics({30.0f, 40.0f, 50.0f}, {90.0f, 90.0f, 90.0f}, p.cell);
    Set_SpaceGroup("P 21 21 21", p.group);
  } else {
    Set_Cell_Metrics({25.0f, 25.0f, 25.0f}, {90.0f, 90.0f, 90.0f}, p.cell);
    Set_SpaceGroup("F d -3 m", p.group);
  }
  return p;
}

/// sin(theta)/lambda limit of the runs: d = 0.7 angstrom.
constexpr float S_Max = 1.0f / (2.0f * 0.7f);

void BM_Gen_Hkl_Arrays_Ext_B(benchmark::State& state) {
  const Phase p = Make_Phase(state.range(0));
  std::vector<Hkl_Refl_Short_Type> reflex(2000000);
  int32_t n = 0;
  for (auto _ : state) {
    Gen_Hkl_Arrays_Ext_B(p.cell, p.group, true, 0.0f, S_Max, n, reflex);
    benchmark::DoNotOptimize(reflex.data());
  }
  state.counters["reflections"] = n;
}
BENCHMARK(BM_Gen_Hkl_Arrays_Ext_B)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Gen_Hkl_Arrays_Sorted(benchmark::State& state) {
  const Phase p = Make_Phase(state.range(0));
  std::vector<Hkl_Refl_Short_Type> reflex(2000000);
  int32_t n = 0;
  for (auto _ : state) {
    Gen_Hkl_Arrays(p.cell, p.group, true, 0.0f, S_Max, "s", n, reflex);
    benchmark::DoNotOptimize(reflex.data());
  }
  state.counters["reflections"] = n;
}
BENCHMARK(BM_Gen_Hkl_Arrays_Sorted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Gen_Mag_Reflections(benchmark::State& state) {
  Cell_Type cell;
  Set_Cell_Metrics({10.0f, 12.0f, 14.0f}, {90.0f, 90.0f, 90.0f}, cell);
  Space_Group_Type g;
  Set_SpaceGroup("P m m m", g);
  Magnetic_Space_Group_Type m;
  m.Group_Kind = 1;
  m.N_Reduced_Ops = g.Num_Ops;
  m.Multiplicity = g.Multiplicity;
  m.Sym_Ops = g.Sym_Ops;
  m.N_Lattice_Vectors = 1;
  m.Lattice_Vectors = {{0.0f, 0.0f, 0.0f}};
  for (const Sym_Op_Type& op : g.Sym_Ops) {
    MSym_Op_Type mo;
    mo.Rot = op.Rotation;
    mo.Phase = 1.0f;
    m.MSym_Ops.push_back(mo);
  }
  std::vector<Hkl_Refl_Short_Type> reflex;
  int32_t n = 0;
  for (auto _ : state) {
    Gen_Mag_Reflections(cell, m, 0.8f, n, reflex);
    benchmark::DoNotOptimize(reflex.data());
  }
  state.counters["reflections"] = n;
}
BENCHMARK(BM_Gen_Mag_Reflections)->Unit(benchmark::kMillisecond);

void BM_Absence_And_Multiplicity(benchmark::State& state) {
  const Phase p = Make_Phase(1);
  int64_t absent = 0, mult = 0;
  for (auto _ : state) {
    for (int32_t h = 0; h <= 20; ++h)
      for (int32_t k = 0; k <= 20; ++k)
        for (int32_t l = 0; l <= 20; ++l) {
          const Hkl_Vector v{h, k, l};
          absent += Is_Hkl_Absent(v, p.group);
          mult += Hkl_Multiplicity(v, p.group, true);
        }
    benchmark::DoNotOptimize(absent);
    benchmark::DoNotOptimize(mult);
  }
}
BENCHMARK(BM_Absence_And_Multiplicity)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
