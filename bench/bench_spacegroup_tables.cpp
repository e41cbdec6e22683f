// Cost of the space-group table fills and of the generator look-up: the
// space-group builder refills the information and Wyckoff tables at every build.
#include <benchmark/benchmark.h>

#include <string>

#include "library/tables/spacegroup_tables.hpp"

namespace {

void BM_Set_Spgr_Info_Table(benchmark::State& state) {
  orvl::Set_Spgr_Info_Table();
  for (auto _ : state) {
    orvl::Set_Spgr_Info_Table();
    benchmark::DoNotOptimize(orvl::Spgr_Info_Table.data());
  }
}
BENCHMARK(BM_Set_Spgr_Info_Table);

void BM_Set_Wyckoff_Table(benchmark::State& state) {
  orvl::Set_Wyckoff_Table();
  for (auto _ : state) {
    orvl::Set_Wyckoff_Table();
    benchmark::DoNotOptimize(orvl::Wyckoff_Info.data());
  }
}
BENCHMARK(BM_Set_Wyckoff_Table);

void BM_Generators_From_HM_Symbol(benchmark::State& state) {
  std::string generators(130, ' ');
  const std::string symbol = state.range(0) == 0 ? "I a -3 d            " : "230                 ";
  for (auto _ : state) {
    orvl::Generators_From_HM_Symbol(symbol, generators);
    benchmark::DoNotOptimize(generators.data());
  }
}
BENCHMARK(BM_Generators_From_HM_Symbol)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
