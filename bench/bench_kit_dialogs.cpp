// The kit on its Qt backend (offscreen): lines appended one by one to a text pane, each
// followed by the backend bringing the window up to date as a run's message lines are, and
// the clock stopped once the widget shows them all;
// and a round trip of a dialog of N fields, each field written by the program and followed
// by a wait, then all read back. The floors are appending the same lines to a std::string
// and writing the same texts into strings by field. Both must grow linearly: the backend shows only what changed since its last look.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"

namespace {

const std::string Line = "  => Cycle:   12  Chi2 =  2.345   R-factors:  4.12  5.67  3.21";

void Start(int32_t fields) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kit::Start_Kit(kit::Qt_Backend(), {"bench"});
  kit::Resources_Type r;
  kit::Dialog_Resource d{77, "Fields", 400, 300, {}};
  for (int32_t i = 0; i < fields; ++i)
    d.Fields.push_back(kit::Placed(kit::Field(1000 + i, kit::Field_Kind::Text, "Value"), i / 4 + 1, i % 4 + 1));
  d.Fields.push_back(kit::Field(kit::Id_Ok, kit::Field_Kind::Push_Button, "OK"));
  r.Dialogs.push_back(d);
  kit::Use_Resources(r);
  kit::Open_Main_Window({"Bench", 0, 0, 640, 480, kit::Style_Sizeable, 0});
}

void BM_String_Append(benchmark::State& state) {
  for (auto _ : state) {
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) text += Line + "\n";
    benchmark::DoNotOptimize(text.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_String_Append)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_Text_Pane_Append(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Start(0);
    kit::Make_Text_Pane(kit::Main_Window, "", true);
    kit::qt::Refresh();
    state.ResumeTiming();
    for (int64_t i = 0; i < state.range(0); ++i) {
      kit::Insert_Text(kit::Main_Window, kit::Text_Length(kit::Main_Window), Line + "\n");
      kit::Serve_Repaints();
    }
    // The lines not yet shown at the last look reach the widget too: the whole text is
    // in the pane when the clock stops.
    kit::qt::Refresh();
    state.PauseTiming();
    kit::Close_Kit();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Text_Pane_Append)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// The floor of the round trip: the same texts written into strings by field and read back.
void BM_String_Fields(benchmark::State& state) {
  const auto fields = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    std::map<int32_t, std::string> values;
    for (int32_t i = 0; i < fields; ++i) values[1000 + i] = "1.2345";
    std::size_t read = 0;
    for (int32_t i = 0; i < fields; ++i) read += values[1000 + i].size();
    benchmark::DoNotOptimize(read);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_String_Fields)->RangeMultiplier(2)->Range(50, 800)->Unit(benchmark::kMillisecond)->Complexity();

void BM_Dialog_Round_Trip(benchmark::State& state) {
  const auto fields = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Start(fields);
    kit::Load_Dialog(77);
    kit::Show_Dialog(77, kit::Show_Mode::Modeless);
    kit::qt::Refresh();
    state.ResumeTiming();
    kit::Message_Type m;
    for (int32_t i = 0; i < fields; ++i) {
      kit::Put_Text(1000 + i, "1.2345");
      kit::Peek_Message(m);
    }
    std::size_t read = 0;
    for (int32_t i = 0; i < fields; ++i) read += kit::Get_Text(1000 + i).size();
    benchmark::DoNotOptimize(read);
    kit::qt::Refresh();
    state.PauseTiming();
    kit::Close_Kit();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Dialog_Round_Trip)->RangeMultiplier(2)->Range(50, 800)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
