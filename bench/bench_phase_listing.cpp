// Cost of the data section of a phase in the run set-up: the atom table with the site
// multiplicities, the cell content, density and ATZ of 200 atoms in F m -3 m (a quarter on
// special positions), with and without the site-symmetry blocks of the symmetry file
// (site point group, its operators and symbols, the complete orbit of every atom). With
// Debian's libcctbx-dev, cctbx's site symmetry (multiplicity and site point group) and the
// equivalent sites of the same 200 atoms run beside them as the peer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/setup/phase_listing.hpp"

#ifdef ORVL_HAVE_CCTBX
#include <cctbx/sgtbx/site_symmetry.h>
#include <cctbx/sgtbx/space_group_type.h>
#include <cctbx/sgtbx/sym_equiv_sites.h>
#include <cctbx/uctbx.h>
#endif

namespace {

constexpr int N_Atoms = 200;
constexpr float Edge = 8.0f;

// The generator starts from a fixed seed on each call, so the phase listing and the cctbx peer get
// the same 200 atoms.
std::vector<std::array<float, 3>> Positions() {
  std::vector<std::array<float, 3>> v;
  unsigned s = 12345u;
  auto next = [&s] {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed state would
    // overflow.
    s = s * 1103515245u + 12345u;
    // The lowest 8 bits are dropped because they repeat with short periods in a generator of this
    // kind. The result is a multiple of 0.0001 from 0 to 0.9999.
    return static_cast<float>((s >> 8) % 10000u) / 10000.0f;
  };
  for (int i = 0; i < N_Atoms; ++i) {
    // All three numbers are drawn for each atom, even where y and z go unused, so changing the
    // kind of one site does not shift the coordinates of the atoms after it.
    const float x = next(), y = next(), z = next();
    // Two of each eight atoms go to special positions, 50 of the 200; the other six keep three
    // independent coordinates.
    switch (i % 8) {
      case 0: v.push_back({x, x, x}); break;       // 32f, site 3m
      case 1: v.push_back({x, 0.0f, 0.0f}); break; // 24e, site 4mm
      default: v.push_back({x, y, z}); break;
    }
  }
  return v;
}

void Set_Up_Store(ks::Limits_Type& limits, ks::Model_Type& model, ks::Patterns_Type& patterns, ks::Reflections_Type& reflections, ks::Profile_Work_Type& profile_work, ks::Lsq_Work_Type& lsq) {
  // The work arrays are allocated only if this record does not have them yet. The limits and the
  // numbers of patterns and phases are set first, because the allocation is handed them.
  if (!patterns.BK.Allocated()) {
    limits.MaxREFLX = 100;
    limits.MaxPOINT = 100;
    model.NPATTERNS = 1;
    model.NPHASE = 1;
    ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
    orvl::Set_Chem_Info();
  }
  ks::Phase_Data_Type& pd = model.Phase_Data_Set(1);
  // The items are reset to their defaults before the phase is filled in, so no value of an earlier
  // set-up stays behind.
  pd.Items = ks::Phase_Items_Type{};
  pd.Space_Group_Symbol = "F m -3 m";
  orvl::Set_SpaceGroup("F m -3 m", pd.Space_Group);
  orvl::Set_Cell_Metrics({Edge, Edge, Edge}, {90.0f, 90.0f, 90.0f}, pd.Cell);
  model.NATM(1) = N_Atoms;
  const auto x = Positions();
  // Atoms and their parameters count from 1 and the vector from 0: atom 1 takes x[0], and its
  // coordinates go to parameters 1 to 3.
  for (int i = 1; i <= N_Atoms; ++i) {
    ks::Atom_Data_Type& d = model.Atom_Data_Set(i);
    // The atom is cleared before its label and type are set; clearing it afterwards would wipe
    // them.
    d = ks::Atom_Data_Type{};
    d.Label = "Fe" + std::to_string(i);
    d.Typ = "Fe";
    for (int k = 0; k < 3; ++k)
      model.ATOM_PARAMS(i, k + 1).Value = x[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k)];
    model.ATOM_PARAMS(i, ks::Atom_Slot::Occ).Value = 1.0f;
  }
}

void Run_Phase_Data(benchmark::State& state, bool sym_file) {
  // Each call builds its own run record, so the runs with and without the symmetry file share no
  // model data.
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Set_Up_Store(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  // The process number in the name keeps benchmark processes that run side by side off each
  // other's files.
  const std::string out =
      (std::filesystem::temp_directory_path() / ("ks_bench_phase_listing_" + std::to_string(::getpid()) + ".out")).string();
  const std::string sym = out + ".sym";
  // The units are opened before the timed loop and closed after it, so opening and closing files
  // is not part of the measured cost.
  orvl::Open_Unit(7, out, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  if (sym_file) orvl::Open_Unit(3, sym, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  // The flag follows the same condition as the opening of unit 3, so the symmetry output is asked
  // for only when its file is open.
  run.Model.RUN_ITEMS.Sym = sym_file ? 1 : 0;
  for (auto _ : state) {
    // ATZ is set back to zero before each pass, so that no pass starts with a value left by the
    // one before.
    run.Model.Phase_Data_Set(1).Items.ATZ = 0.0f;
    ks::LIST_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
    benchmark::DoNotOptimize(run.Model.Atom_Data_Set(1).Items.Site_Mult);
  }
  orvl::Close_Unit(7);
  orvl::Close_Unit(3);
  std::remove(out.c_str());
  // Without the symmetry file there is nothing to remove here; std::remove then just returns an
  // error code, which is ignored.
  std::remove(sym.c_str());
  run.Model.RUN_ITEMS.Sym = 0;
  state.counters["atoms"] = N_Atoms;
}

void BM_Phase_Data(benchmark::State& state) { Run_Phase_Data(state, false); }
BENCHMARK(BM_Phase_Data)->Unit(benchmark::kMillisecond);

void BM_Phase_Data_With_Site_Symmetry(benchmark::State& state) { Run_Phase_Data(state, true); }
BENCHMARK(BM_Phase_Data_With_Site_Symmetry)->Unit(benchmark::kMillisecond);

#ifdef ORVL_HAVE_CCTBX
void BM_Cctbx_Site_Symmetry(benchmark::State& state) {
  // The cell and the space group are built before the loop, so only the work for each atom is
  // timed.
  const cctbx::uctbx::unit_cell cell(scitbx::af::double6(Edge, Edge, Edge, 90, 90, 90));
  const cctbx::sgtbx::space_group group = cctbx::sgtbx::space_group_type("F m -3 m").group();
  const auto x = Positions();
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& p : x) {
      const cctbx::sgtbx::site_symmetry ss(cell, group, cctbx::fractional<>(p[0], p[1], p[2]), 0.01);
      const cctbx::sgtbx::sym_equiv_sites<> eq(ss);
      // The multiplicity and the two sizes are added up so that the results are used and the
      // compiler cannot drop the calls that give them.
      total += static_cast<std::size_t>(ss.multiplicity()) + eq.coordinates().size() +
               ss.matrices().size();
      benchmark::DoNotOptimize(ss.point_group_type());
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["atoms"] = N_Atoms;
}
BENCHMARK(BM_Cctbx_Site_Symmetry)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
