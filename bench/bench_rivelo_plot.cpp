// One redraw of rivelo's flat plot: a net of about 1e3 points with 1e4 reflections as
// intensity discs, the net points found by their indices, against the comparison of
// every reflection with every net point, in the same run. And one drag step of the 3-D
// view of 1e4 spots (turn, depth order, discs into the bitmap, copy to the window), the
// depth order finished from the last one against a sort afresh at every step, with the
// order alone and the drawing alone beside them.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "kit/graphics.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "kit/messages.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

/// The kit started headless with a main window of 800 x 800 pixels, and an orthorhombic
/// cell of 10 x 11 x 12 angstrom down to `d_min`.
void Start_Crystal(rivelo::Viewer_Model_Type& m, float d_min) {
  kit::Start_Kit(kit::Headless_Backend({}, "bench"), {"bench"});
  kit::Window_Layout layout;
  layout.Width = 800;
  layout.Height = 800;
  kit::Open_Main_Window(layout);
  orvl::Set_Cell_Metrics({10.0f, 11.0f, 12.0f}, {90.0f, 90.0f, 90.0f}, m.Cells[0]);
  m.N_Cells = 1;
  m.D_Min = d_min;
}

struct Setup {
  std::unique_ptr<rivelo::Rivelo_Type> r = std::make_unique<rivelo::Rivelo_Type>();
  Setup() {
    rivelo::Viewer_Model_Type& m = r->Model;
    Start_Crystal(m, 0.57f);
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

struct Space_Setup {
  std::unique_ptr<rivelo::Rivelo_Type> r = std::make_unique<rivelo::Rivelo_Type>();
  Space_Setup() {
    rivelo::Viewer_Model_Type& m = r->Model;
    Start_Crystal(m, 0.5f);
    rivelo::Build_Cell_Axes(m);
    // 1e4 spots within the sphere of 1/d_min.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.9f, 1.9f);
    m.N_Spots = 10000;
    m.Spot_Val.resize(10000);
    m.Spot_Tag.assign(10000, true);
    for (auto& s : m.Spot_Val) s = {u(rng), u(rng), u(rng), static_cast<float>(rng() % 100), 1.0f};
    auto& d = r->Display;
    d.Mode_3D = true;
    d.Show_Observed = true;
    d.Mouse_Rotate_XY = true;
    rivelo::Fit_View(*r);
    rivelo::Recreate_Plot_Bitmap(*r);
    rivelo::Draw_3D_View(*r);
  }
  ~Space_Setup() { kit::Close_Kit(); }
};

/// Drag steps of 3 pixels right and 2 down, back and forth.
void Drag(benchmark::State& state, bool fresh_sort) {
  Space_Setup s;
  int32_t x = 400, y = 400, step = 0;
  s.r->Display.Drag_Pixel = {x, y};
  for (auto _ : state) {
    const int32_t sign = (step++ / 50) % 2 == 0 ? 1 : -1;
    x += 3 * sign;
    y += 2 * sign;
    if (fresh_sort) s.r->Display.Depth_Order.clear();
    rivelo::Drag_3D_Step(*s.r, x, y, x, -y, kit::State_Left);
  }
  state.counters["spots"] = s.r->Model.N_Spots;
}

/// The depth order alone after each turn of one drag step.
void Order(benchmark::State& state, bool fresh_sort) {
  Space_Setup s;
  auto& m = s.r->Model;
  std::vector<int32_t> order;
  rivelo::Order_By_Depth(m.Spot_Val, m.N_Spots, order);
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& p : m.Spot_Val) {
      const rivelo::Vec3 v = orvl::Rotate_About_Y(rivelo::Vec3{p[0], p[1], p[2]}, 0.7f);
      p = {v[0], v[1], v[2], p[3], p[4]};
    }
    if (fresh_sort) order.clear();
    state.ResumeTiming();
    rivelo::Order_By_Depth(m.Spot_Val, m.N_Spots, order);
  }
}

void BM_Drag_Step_Kept_Order(benchmark::State& state) { Drag(state, false); }
void BM_Drag_Step_Fresh_Sort(benchmark::State& state) { Drag(state, true); }
void BM_Depth_Order_Kept(benchmark::State& state) { Order(state, false); }
void BM_Depth_Order_Fresh(benchmark::State& state) { Order(state, true); }
/// The floor of a step: the picture drawn and copied with the order already known.
void BM_Drag_Draw_Only(benchmark::State& state) {
  Space_Setup s;
  for (auto _ : state) rivelo::Draw_3D_View(*s.r);
}
BENCHMARK(BM_Drag_Step_Kept_Order)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drag_Step_Fresh_Sort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drag_Draw_Only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Depth_Order_Kept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Depth_Order_Fresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
