// Site-symmetry constraints of coordinates and displacement terms over every Wyckoff
// position of the settings table (3602 sites, the 230 groups in every tabulated setting):
// Get_Position_Codes_From_Stabilizer and Get_Beta_Codes_From_Stabilizer, each computing
// the stabilizer of its site. With Debian's libcctbx-dev the peer is cctbx's
// site_symmetry with its site_constraints() and adp_constraints() for the same sites.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/keywords/refinement_keywords.hpp"

#ifdef ORVL_HAVE_CCTBX
#include <cctbx/sgtbx/site_symmetry.h>
#include <cctbx/sgtbx/space_group.h>
#include <cctbx/uctbx.h>
#endif

namespace {

// Reads a table of sites once and times the derivation of constraints for all of them in each
// iteration. Sites keeps one space group per distinct Hall symbol, and each Site borrows its group
// from there; The_Sites holds the whole set until the program ends. When cctbx is built in,
// Cctbx_Sites converts the same list, in the same order, to that library's types, so both
// benchmarks report a rate over identical sites.
struct Site {
  std::string hall;
  orvl::Real_Vector_3 x{};
  const orvl::Space_Group_Type* group = nullptr;
};

// The sites point into the map, whose elements stay in place as others are inserted. A copy of
// this struct would still point into the map of the original.
struct Sites {
  std::map<std::string, orvl::Space_Group_Type> groups;
  std::vector<Site> sites;
  Sites() {
    std::ifstream f(std::string(ORVL_SOURCE_DIR) + "/refinement/codes/tests/data/site_constraints_reference.txt");
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      Site s;
      // Hall symbols contain blanks, so the symbol is taken as the whole rest of the line after
      // the separator, which every data line must have.
      s.hall = line.substr(line.find(" ; ") + 3);
      std::istringstream in(line);
      std::string row, letter, mult;
      in >> row >> letter >> mult >> s.x[0] >> s.x[1] >> s.x[2];
      auto it = groups.find(s.hall);
      if (it == groups.end()) {
        orvl::Space_Group_Type g;
        orvl::Set_SpaceGroup(s.hall, g, std::nullopt, std::nullopt, "HAL");
        it = groups.emplace(s.hall, g).first;
      }
      s.group = &it->second;
      sites.push_back(s);
    }
  }
};

const Sites& The_Sites() {
  static const Sites s;
  return s;
}

void BM_Position_And_Beta_Codes(benchmark::State& state) {
  const Sites& s = The_Sites();
  for (auto _ : state) {
    int32_t free = 0;
    for (const Site& site : s.sites) {
      int32_t n = 0;
      // Codes, multipliers and betas are set up anew for each site, so nothing a call stores in
      // them reaches the next one.
      orvl::Atom_Code_Vector codes{};
      orvl::Atom_Vector mult{1, 1, 1};
      orvl::Get_Position_Codes_From_Stabilizer(site.x, *site.group, n, codes, mult);
      std::array<int32_t, 6> bcodes{};
      std::array<float, 6> bmult{1, 1, 1, 1, 1, 1};
      std::array<float, 6> betas{0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f};
      // The counter goes back to zero so that the displacement codes do not continue from the
      // position codes.
      n = 0;
      orvl::Get_Beta_Codes_From_Stabilizer(site.x, betas, *site.group, n, bcodes, bmult);
      // Two sampled codes are summed only to keep the results in use; the sum is not a number of
      // free parameters.
      free += codes[0] + bcodes[5];
    }
    benchmark::DoNotOptimize(free);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.sites.size()));
}
BENCHMARK(BM_Position_And_Beta_Codes)->Unit(benchmark::kMillisecond);

#ifdef ORVL_HAVE_CCTBX
// Two pairs of parallel arrays: groups and cells share the group index, group_of and x the site
// index.
struct Cctbx_Sites {
  std::vector<cctbx::sgtbx::space_group> groups;
  std::vector<cctbx::uctbx::unit_cell> cells;
  std::vector<std::size_t> group_of;
  std::vector<cctbx::fractional<>> x;
  Cctbx_Sites() {
    std::map<std::string, std::size_t> index;
    const cctbx::uctbx::unit_cell cubic(scitbx::af::double6(10, 10, 10, 90, 90, 90));
    const cctbx::uctbx::unit_cell hexagonal(scitbx::af::double6(10, 10, 10, 90, 90, 120));
    for (const Site& s : The_Sites().sites) {
      auto it = index.find(s.hall);
      if (it == index.end()) {
        groups.emplace_back(s.hall);
        // Any group that does not accept the cubic metric gets the cell with the 120 degree angle.
        cells.push_back(groups.back().is_compatible_unit_cell(cubic) ? cubic : hexagonal);
        it = index.emplace(s.hall, groups.size() - 1).first;
      }
      group_of.push_back(it->second);
      x.emplace_back(s.x[0], s.x[1], s.x[2]);
    }
  }
};

void BM_Cctbx_Site_Symmetry(benchmark::State& state) {
  // Being static, the conversion runs once even when the benchmark library calls this function
  // repeatedly to settle its iteration count.
  static const Cctbx_Sites c;
  for (auto _ : state) {
    std::size_t free = 0;
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      const std::size_t g = c.group_of[i];
      cctbx::sgtbx::site_symmetry ss(c.cells[g], c.groups[g], c.x[i], 0.01, false);
      free += ss.site_constraints().n_independent_params() + ss.adp_constraints().n_independent_params();
    }
    benchmark::DoNotOptimize(free);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.x.size()));
}
BENCHMARK(BM_Cctbx_Site_Symmetry)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
