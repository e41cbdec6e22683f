// Fuzz target: the satellite file of the propagation-vector search, its echo, the metric and
// parent reflections it leads to, and the search itself over the special vectors and the
// grid. The harness allows a grid of at most 4096 trial vectors and 5000 parents, so that an
// input runs in milliseconds; the program refuses grids beyond its own limit, and a
// wavelength or cell that made the search run without end would be a time-out here.
#include <sstream>

#include "fuzz/fuzz_input.hpp"
#include "programs/dunvarel/dunvarel.hpp"

namespace {

constexpr double Harness_Grid_Points = 4096.0;
constexpr int32_t Harness_Parents = 5000;

/// The trial vectors of the grid as the search walks it.
double Grid_Points(const dunvarel::Sat_Input_Type& in) {
  if (in.Commensurate_Only) return 0.0;
  double points = 1.0;
  for (std::size_t a = 0; a < 3; ++a) points *= in.K_Max[a] - in.K_Min[a] < 1e-6f ? 1.0 : in.K_Div[a] + 1.0;
  return points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  dunvarel::Dunvarel_Run_Type run;
  try {
    dunvarel::Read_Sat_Lines(run, orvl_fuzz::Lines_Of(data, size), "fuzz.sat");
    if (run.Input.K_Div[0] < 1 || run.Input.K_Div[1] < 1 || run.Input.K_Div[2] < 1) __builtin_trap();
    if (Grid_Points(run.Input) > static_cast<double>(dunvarel::Max_Grid_Points)) __builtin_trap();
    std::ostringstream kup, screen;
    dunvarel::Write_Sat_Echo(run, kup);
    dunvarel::Prepare_Parents(run, kup);
    if (run.M > dunvarel::Max_Parents) __builtin_trap();
    if (Grid_Points(run.Input) > Harness_Grid_Points || run.M > Harness_Parents) return 0;
    dunvarel::Search_Kvector(run, screen, kup);
    if (run.Best_Solutions.size() != static_cast<std::size_t>(run.Input.NSol)) __builtin_trap();
  } catch (const dunvarel::Dunvarel_Error&) {
  }
  return 0;
}
