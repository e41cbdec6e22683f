// The viewer's bond search over a box of 20000 atoms (10000 Si and 10000 O at random in a
// P 1 cell of 58.5 A, a CONN Si O rule of 1.4-1.8 A), against the floor of a bare loop over
// all pairs of the same atoms that only measures their distances in the same cell.
#include <benchmark/benchmark.h>

#include <random>

#include "programs/vantorel/vantorel.hpp"

namespace {

constexpr int Atoms = 20000;
constexpr float Edge = 58.5f;

struct Box_Of_Atoms {
  vt::Viewer_Type frame_owner;
  std::vector<vt::Atom_Object_Type> si, o;
  std::vector<vt::Vec3> all;
  Box_Of_Atoms() {
    vt::Set_Cell(frame_owner, {Edge, Edge, Edge}, {90, 90, 90});
    auto p1 = std::make_unique<orvl::Space_Group_Type>();
    orvl::Set_SpaceGroup("P 1", *p1);
    std::mt19937 rng(20000);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int k = 0; k < Atoms; ++k) {
      vt::Atom_Object_Type a;
      const vt::Vec3 x{u(rng), u(rng), u(rng)};
      vt::Fill_Atom_Object(k % 2 ? "O" : "Si", k % 2 ? "O" : "Si", x, 0.5f, 1.0f, {1, 1, 1, 1}, *p1, false, a);
      all.push_back(a.Positions[0]);
      (k % 2 ? o : si).push_back(std::move(a));
    }
  }
};

const Box_Of_Atoms& Box() {
  static const Box_Of_Atoms box;
  return box;
}

void BM_Viewer_Bond_Search(benchmark::State& state) {
  const Box_Of_Atoms& b = Box();
  std::size_t bonds = 0;
  for (auto _ : state) {
    std::vector<vt::Bond_Group_Type> groups;
    vt::Search_Bonds(b.frame_owner.Frame, b.si, b.o, 1.4f, 1.8f, groups, true, std::nullopt);
    bonds = 0;
    for (const auto& g : groups) bonds += g.Segments.size();
    benchmark::DoNotOptimize(groups.data());
  }
  state.counters["bonds"] = static_cast<double>(bonds);
}
BENCHMARK(BM_Viewer_Bond_Search)->Unit(benchmark::kMillisecond);

// Floor: every pair once, one distance each, no cell translations and nothing kept.
void BM_Floor_All_Pairs_Distances(benchmark::State& state) {
  const Box_Of_Atoms& b = Box();
  const std::array<float, 9>& m = b.frame_owner.Frame.View_Cell->M;
  std::size_t within = 0;
  for (auto _ : state) {
    within = 0;
    for (std::size_t i = 0; i < b.all.size(); ++i)
      for (std::size_t j = i + 1; j < b.all.size(); ++j) {
        const float dx = b.all[i][0] - b.all[j][0], dy = b.all[i][1] - b.all[j][1], dz = b.all[i][2] - b.all[j][2];
        const float x = m[0] * dx + m[3] * dy + m[6] * dz, y = m[4] * dy + m[7] * dz, z = m[8] * dz;
        const float d = std::sqrt(x * x + y * y + z * z);
        within += (d >= 1.4f && d <= 1.8f);
      }
    benchmark::DoNotOptimize(within);
  }
  state.counters["pairs_in_window"] = static_cast<double>(within);
}
BENCHMARK(BM_Floor_All_Pairs_Distances)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
