// One redraw of rivelo's flat plot: a net of about 1e3 points with 1e4 reflections as
// intensity discs, the net points found by their indices, against the comparison of
// every reflection with every net point, in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "kit/graphics.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

namespace {

struct Setup {
  std::unique_ptr<rivelo::Rivelo_Type> r = std::make_unique<rivelo::Rivelo_Type>();
  Setup() {
    kit::Start_Kit(kit::Headless_Backend({}, "bench"), {"bench"});
    kit::Window_Layout layout;
    layout.Width = 800;
    layout.Height = 800;
    kit::Open_Main_Window(layout);
    rivelo::Viewer_Model_Type& m = r->Model;
    orvl::Set_Cell_Metrics({10.0f, 11.0f, 12.0f}, {90.0f, 90.0f, 90.0f}, m.Cells[0]);
    m.N_Cells = 1;
    m.D_Min = 0.57f;
    m.View_Basis = {rivelo::Vec3{1, 0, 0}, rivelo::Vec3{0, 1, 0}};
    m.Layer_Axis = 3;
    rivelo::Build_Plane_Net(*r);
    // 1e4 reflections over ten layers, each layer the indices of the net.
    std::mt19937 rng(7);
    orvl::Init_Hkl_List(m.Refl_List, 10000);
    for (int32_t j = 0; j < 10000; ++j) {
      auto& rec = m.Refl_List.Ref[static_cast<std::size_t>(j)];
      const auto& p = m.Net_List.Ref[static_cast<std::size_t>(j) % m.Net_List.Ref.size()];
      rec.H = {p.H[0], p.H[1], j % 10};
      rec.Fo = static_cast<float>(rng() % 1000);
    }
    m.Refl_List.NRef = 10000;
    r->Display.Mode_2D = true;
    rivelo::Fit_View(*r);
  }
  ~Setup() { kit::Close_Kit(); }
};

void Redraw(benchmark::State& state, bool indexed) {
  Setup s;
  for (auto _ : state) {
    kit::Clear_Area(0);
    if (indexed) rivelo::Draw_Intensities(*s.r, 0);
    else rivelo::Draw_Intensities_Pairwise(*s.r, 0);
  }
  state.counters["net_points"] = s.r->Model.Net_List.NRef;
  state.counters["reflections"] = s.r->Model.Refl_List.NRef;
}

void BM_Redraw_Indexed(benchmark::State& state) { Redraw(state, true); }
void BM_Redraw_Pairwise(benchmark::State& state) { Redraw(state, false); }
BENCHMARK(BM_Redraw_Indexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw_Pairwise)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
