// Cost of reflection generation for large cells at high resolution: the run
// set-up generator of the refinement program, the sorted generator, the
// magnetic generator, and the absence and multiplicity primitives that every
// candidate reflection goes through. With Debian's libcctbx-dev, cctbx's list of the
// unique reflections of the same cells runs beside them as the peer.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/fixed_text.hpp"

#ifdef ORVL_HAVE_CCTBX
#include <cctbx/miller/index_generator.h>
#include <cctbx/sgtbx/space_group_type.h>
#include <cctbx/uctbx.h>
#endif

namespace {

using namespace orvl;

struct Phase {
  Cell_Type cell;
  Space_Group_Type group;
};

/// The cells of the runs: a large orthorhombic protein-like cell, a large cubic cell with
/// many operators, a larger cubic F cell (192 operators), and one cell of each of the
/// other crystal systems.
struct Case {
  std::array<float, 3> edges;
  std::array<float, 3> angles;
  const char* symbol;
};
constexpr Case Cases[] = {{{30.0f, 40.0f, 50.0f}, {90.0f, 90.0f, 90.0f}, "P 21 21 21"},
                          {{25.0f, 25.0f, 25.0f}, {90.0f, 90.0f, 90.0f}, "F d -3 m"},
                          {{40.0f, 40.0f, 40.0f}, {90.0f, 90.0f, 90.0f}, "F m -3 m"},
                          {{7.0f, 8.0f, 9.0f}, {80.0f, 95.0f, 105.0f}, "P -1"},
                          {{20.0f, 24.0f, 28.0f}, {90.0f, 105.0f, 90.0f}, "P 1 21/c 1"},
                          {{25.0f, 25.0f, 40.0f}, {90.0f, 90.0f, 90.0f}, "I 41/a m d"},
                          {{25.0f, 25.0f, 40.0f}, {90.0f, 90.0f, 120.0f}, "R -3 c"},
                          {{25.0f, 25.0f, 30.0f}, {90.0f, 90.0f, 120.0f}, "P 63/m m c"}};

Phase Make_Phase(int64_t which) {
  const Case& c = Cases[which];
  Phase p;
  Set_Cell_Metrics({c.edges[0], c.edges[1], c.edges[2]}, {c.angles[0], c.angles[1], c.angles[2]}, p.cell);
  Set_SpaceGroup(c.symbol, p.group);
  return p;
}

/// d-spacing and sin(theta)/lambda limit of the runs: d = 0.7 angstrom.
constexpr float D_Min = 0.7f;
constexpr float S_Max = 1.0f / (2.0f * D_Min);

/// A caller's array of the size of the list: the generators clear the whole array first.
std::vector<Hkl_Refl_Short_Type> Fitted_Array(const Phase& p) {
  std::vector<Hkl_Refl_Short_Type> reflex(2000000);
  int32_t n = 0;
  Gen_Hkl_Arrays_Ext_B(p.cell, p.group, true, 0.0f, S_Max, n, reflex);
  reflex.resize(static_cast<std::size_t>(n) + 1);
  return reflex;
}

void BM_Gen_Hkl_Arrays_Ext_B(benchmark::State& state) {
  const Phase p = Make_Phase(state.range(0));
  std::vector<Hkl_Refl_Short_Type> reflex = Fitted_Array(p);
  int32_t n = 0;
  for (auto _ : state) {
    Gen_Hkl_Arrays_Ext_B(p.cell, p.group, true, 0.0f, S_Max, n, reflex);
    benchmark::DoNotOptimize(reflex.data());
  }
  state.counters["reflections"] = n;
}
BENCHMARK(BM_Gen_Hkl_Arrays_Ext_B)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void BM_Gen_Hkl_Arrays_Sorted(benchmark::State& state) {
  const Phase p = Make_Phase(state.range(0));
  std::vector<Hkl_Refl_Short_Type> reflex = Fitted_Array(p);
  int32_t n = 0;
  for (auto _ : state) {
    Gen_Hkl_Arrays(p.cell, p.group, true, 0.0f, S_Max, "s", n, reflex);
    benchmark::DoNotOptimize(reflex.data());
  }
  state.counters["reflections"] = n;
}
BENCHMARK(BM_Gen_Hkl_Arrays_Sorted)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

#ifdef ORVL_HAVE_CCTBX
// The peer: cctbx's unique reflections of the same cell and group (miller.build_set
// does this) with their multiplicities.
void BM_Cctbx_Unique_Reflections(benchmark::State& state) {
  const Case& c = Cases[state.range(0)];
  const cctbx::uctbx::unit_cell cell(
      scitbx::af::double6(c.edges[0], c.edges[1], c.edges[2], c.angles[0], c.angles[1], c.angles[2]));
  const cctbx::sgtbx::space_group_type type(std::string("Hall: ") + Trim_Text(Make_Phase(state.range(0)).group.Hall_Symbol));
  std::size_t n = 0;
  for (auto _ : state) {
    const scitbx::af::shared<cctbx::miller::index<>> indices =
        cctbx::miller::index_generator(cell, type, false, D_Min).to_array();
    scitbx::af::shared<int> mult(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i)
      mult[i] = type.group().multiplicity(indices[i], false);
    n = indices.size();
    benchmark::DoNotOptimize(mult.begin());
  }
  state.counters["reflections"] = static_cast<double>(n);
}
BENCHMARK(BM_Cctbx_Unique_Reflections)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
#endif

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
