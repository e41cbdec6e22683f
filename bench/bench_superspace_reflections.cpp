// Main and satellite reflections of a (3+1)-dimensional magnetic superspace group out to
// sin(theta)/lambda = 1, with the nuclear and magnetic absence tests of every candidate,
// against the floor: the same index box and satellites enumerated with their
// sin(theta)/lambda and limits only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "refinement/superspace/superspace_groups.hpp"

namespace {

struct Setup {
  orvl::Cell_Type cell;
  ks::MODULATION_VECTORS_TYPE modulation;
  ks::SUPERSPACEGROUP_TYPE group;
  float smax = 1.0F;
};

const Setup& Phase() {
  static const Setup s = [] {
    Setup p;
    orvl::Set_Cell_Metrics({5.2F, 6.1F, 7.3F}, {90.0F, 90.0F, 90.0F}, p.cell);
    ks::Allocate_Modulation_Vectors(1, 2, p.modulation);
    p.modulation.Vectors(2, 0) = 0.2871F;
    p.modulation.Sintl_Max[0] = 1.0F;
    p.modulation.Q_Coeff(0, 0) = 1;
    p.modulation.Q_Coeff(0, 1) = 2;
    // Pmmm(00g)s00 with time inversion on the glide: magnetic type 3.
    ks::Group_Constructor_Str("-x1,-x2,-x3,-x4,1;-x1,x2,x3,x4+1/2,-1;x1,-x2,x3,x4,1", p.group);
    return p;
  }();
  return s;
}

void BM_Gen_SSG_Reflections(benchmark::State& state) {
  const Setup& p = Phase();
  std::int32_t n = 0;
  std::vector<ks::SREFLECT_TYPE> list;
  for (auto _ : state) {
    ks::Gen_SSG_Reflections(p.cell, p.smax, n, list, true, &p.modulation, false, &p.group, false);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["reflections"] = n;
  state.counters["magnetic_type"] = p.group.MagType;
}
BENCHMARK(BM_Gen_SSG_Reflections)->Unit(benchmark::kMillisecond);

// The floor: every index of the box and its satellites, their sin(theta)/lambda and limits.
void BM_Enumerate_Index_Box(benchmark::State& state) {
  const Setup& p = Phase();
  const auto bound = [&](int i) {
    return static_cast<std::int32_t>(std::lround(p.cell.Cell_Len[static_cast<std::size_t>(i)] * 2.0F * p.smax + 1.0F));
  };
  const std::int32_t hmax = bound(0), kmax = bound(1), lmax = bound(2);
  std::int64_t kept = 0;
  for (auto _ : state) {
    kept = 0;
    std::vector<std::int32_t> h(4, 0);
    for (std::int32_t a = -hmax; a <= hmax; ++a)
      for (std::int32_t b = -kmax; b <= kmax; ++b)
        for (std::int32_t c = -lmax; c <= lmax; ++c) {
          h = {a, b, c, 0};
          if (ks::SSG_Reflection_Sintl(h, p.cell) > p.smax) continue;
          ++kept;
          for (std::int32_t j = 0; j < p.modulation.Num_Q_Coeff; ++j)
            for (int sign : {-1, 1}) {
              h[3] = sign * p.modulation.Q_Coeff(0, j);
              if (ks::SSG_Reflection_Sintl(h, p.cell, 1, &p.modulation.Vectors) <= p.modulation.Sintl_Max[0]) ++kept;
            }
        }
    benchmark::DoNotOptimize(kept);
  }
  state.counters["candidates"] = static_cast<double>(kept);
}
BENCHMARK(BM_Enumerate_Index_Box)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
