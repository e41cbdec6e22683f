// Cost of building space groups: by Hermann-Mauguin symbol, by number (through the
// Hall symbol of the table), from generators, and of recognising a group built from
// operators among the tabulated settings; site multiplicities, symmetry-element
// symbols and the binary form. With Debian's libcctbx-dev the construction of the
// same 612 tabulated settings by cctbx's sgtbx runs beside ours as the peer.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"

#ifdef ORVL_HAVE_CCTBX
#include <cctbx/sgtbx/space_group.h>
#include <cctbx/sgtbx/space_group_type.h>
#endif

namespace {

/// The Hall symbols of the 612 tabulated settings.
std::vector<std::string> Tabulated_Hall_Symbols() {
  if (orvl::Spgr_Info_Table.empty()) orvl::Set_Spgr_Info_Table();
  std::vector<std::string> symbols;
  for (int32_t row = 1; row <= orvl::Spgr_Info_Count; ++row)
    symbols.push_back(orvl::Trim_Text(orvl::Spgr_Info_Row(row).Hall_Symbol));
  return symbols;
}

// Every tabulated setting built from its Hall symbol: operators, texts, table data
// and Wyckoff positions.
void BM_Set_SpaceGroup_All_Settings(benchmark::State& state) {
  const std::vector<std::string> symbols = Tabulated_Hall_Symbols();
  orvl::Space_Group_Type g;
  for (auto _ : state) {
    for (const auto& s : symbols) orvl::Set_SpaceGroup(s, g, std::nullopt, std::nullopt, "HAL");
    benchmark::DoNotOptimize(g.Multiplicity);
  }
}
BENCHMARK(BM_Set_SpaceGroup_All_Settings)->Unit(benchmark::kMillisecond);

// The same on a new thread each time: what an earlier build kept per thread is not kept
// there (the Wyckoff orbits are kept for the process, the operators of the rows and the
// fraction texts per thread).
void BM_Set_SpaceGroup_All_Settings_First_Build(benchmark::State& state) {
  const std::vector<std::string> symbols = Tabulated_Hall_Symbols();
  for (auto _ : state) {
    std::thread([&] {
      orvl::Space_Group_Type g;
      for (const auto& s : symbols) orvl::Set_SpaceGroup(s, g, std::nullopt, std::nullopt, "HAL");
      benchmark::DoNotOptimize(g.Multiplicity);
    }).join();
  }
}
BENCHMARK(BM_Set_SpaceGroup_All_Settings_First_Build)->Unit(benchmark::kMillisecond);

#ifdef ORVL_HAVE_CCTBX
// The peer: cctbx's space-group construction from the same Hall symbols.
void BM_Cctbx_Space_Group_All_Settings(benchmark::State& state) {
  const std::vector<std::string> symbols = Tabulated_Hall_Symbols();
  for (auto _ : state) {
    std::size_t order = 0;
    for (const auto& s : symbols) order += cctbx::sgtbx::space_group(s).order_z();
    benchmark::DoNotOptimize(order);
  }
}
BENCHMARK(BM_Cctbx_Space_Group_All_Settings)->Unit(benchmark::kMillisecond);

// The peer's construction and typing (number and setting) of every setting.
void BM_Cctbx_Space_Group_Type_All_Settings(benchmark::State& state) {
  const std::vector<std::string> symbols = Tabulated_Hall_Symbols();
  for (auto _ : state) {
    int number = 0;
    for (const auto& s : symbols) number += cctbx::sgtbx::space_group_type(cctbx::sgtbx::space_group(s)).number();
    benchmark::DoNotOptimize(number);
  }
}
BENCHMARK(BM_Cctbx_Space_Group_Type_All_Settings)->Unit(benchmark::kMillisecond);
#endif

void BM_Set_SpaceGroup_Symbol(benchmark::State& state) {
  const std::vector<std::string> symbols = {"P 21/c", "P n m a", "I 41/a m d", "F d -3 m", "R -3 c", "P 63/m m c"};
  orvl::Space_Group_Type g;
  for (auto _ : state) {
    for (const auto& s : symbols) orvl::Set_SpaceGroup(s, g);
    benchmark::DoNotOptimize(g.Multiplicity);
  }
}
BENCHMARK(BM_Set_SpaceGroup_Symbol);

void BM_Set_SpaceGroup_All_Numbers(benchmark::State& state) {
  orvl::Space_Group_Type g;
  for (auto _ : state) {
    for (int n = 1; n <= 230; ++n) orvl::Set_SpaceGroup(std::to_string(n), g);
    benchmark::DoNotOptimize(g.Multiplicity);
  }
}
BENCHMARK(BM_Set_SpaceGroup_All_Numbers)->Unit(benchmark::kMillisecond);

void BM_Set_SpaceGroup_Generators(benchmark::State& state) {
  const std::vector<std::string> generators = {"-x,-y,z", "-y,x,z+1/4", "-x,y,-z", "-x+1/2,-y+1/2,-z+1/2",
                                               "x+1/2,y+1/2,z+1/2"};
  orvl::Space_Group_Type g;
  for (auto _ : state) {
    orvl::Set_SpaceGroup(" ", g, generators, static_cast<int32_t>(generators.size()), "GEN");
    benchmark::DoNotOptimize(g.Multiplicity);
  }
}
BENCHMARK(BM_Set_SpaceGroup_Generators);

// The operator texts of F d -3 m (origin choice 2), as a file lists them, each read once as
// the readers of files read it: the operator or the field that does not read.
void BM_Read_Operator_Text(benchmark::State& state) {
  orvl::Space_Group_Type g;
  orvl::Set_SpaceGroup("F d -3 m:2", g);
  std::vector<std::string> texts;
  for (const std::string& t : g.Op_Texts) texts.push_back(orvl::Trim_Text(t));
  int64_t read = 0;
  for (auto _ : state)
    for (const std::string& t : texts) read += orvl::Read_Operator_Text(t).Read();
  benchmark::DoNotOptimize(read);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_Read_Operator_Text);

void BM_Identify_Setting(benchmark::State& state) {
  orvl::Space_Group_Type built;
  orvl::Set_SpaceGroup("-F 4vw 2vw 3", built);
  for (auto _ : state) {
    orvl::Space_Group_Type g = built;
    orvl::Identify_Setting_From_Operators(g);
    benchmark::DoNotOptimize(g.Number);
  }
}
BENCHMARK(BM_Identify_Setting);

// Site multiplicities of every special position of F d -3 m (192 operators): the
// quadratic comparison of images that every atom list runs through.
void BM_Site_Multiplicity(benchmark::State& state) {
  orvl::Space_Group_Type g;
  orvl::Set_SpaceGroup("F d -3 m", g);
  const std::vector<orvl::Real_Vector_3> points = {
      {0.125f, 0.125f, 0.125f}, {0.5f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.3f}, {0.1f, 0.125f, 0.125f}, {0.1371f, 0.2713f, 0.0419f}};
  for (auto _ : state) {
    int32_t total = 0;
    for (const auto& x : points) total += orvl::Site_Multiplicity(x, g);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_Site_Multiplicity);

void BM_Symmetry_Symbols(benchmark::State& state) {
  orvl::Space_Group_Type g;
  orvl::Set_SpaceGroup("F d -3 m", g);
  std::string symbol;
  for (auto _ : state) {
    for (const auto& op : g.Sym_Ops) orvl::Symmetry_Symbol_Of_Op(op, symbol);
    benchmark::DoNotOptimize(symbol.data());
  }
}
BENCHMARK(BM_Symmetry_Symbols);

void BM_Binary_Round_Trip(benchmark::State& state) {
  orvl::Space_Group_Type g, r;
  orvl::Set_SpaceGroup("F d -3 m", g);
  bool ok = false;
  for (auto _ : state) {
    std::stringstream io;
    orvl::Write_Bin_SpaceGroup(g, io);
    orvl::Read_Bin_SpaceGroup(r, io, ok);
    benchmark::DoNotOptimize(r.Multiplicity);
  }
}
BENCHMARK(BM_Binary_Round_Trip);

}  // namespace

BENCHMARK_MAIN();
