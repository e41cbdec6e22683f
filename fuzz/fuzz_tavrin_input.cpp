// Fuzz target: the instructions of the structure optimiser's input file, read for a small
// ionic structure: cost-function lines (OPTI, COORDINATION, DMAX, TOL, RADI, WAVE), anti-bump
// relations (DAMIN) and the SIM_ANN block, then the checks of the annealing conditions on a
// state vector.
#include "fuzz/fuzz_input.hpp"
#include "library/simulated_annealing/simulated_annealing.hpp"
#include "programs/tavrin/tavrin.hpp"

using namespace orvl;

namespace {

tavrin::Tavrin_Run_Type Structure() {
  tavrin::Tavrin_Run_Type run;
  Set_SpaceGroup("P -1", run.SpG);
  Set_Cell_Metrics({5.1f, 6.2f, 7.3f}, {80.0f, 95.0f, 100.0f}, run.Cell);
  const std::vector<std::tuple<std::string, std::string, Atom_Vector, float>> atoms = {
      {"Si1", "Si", {0.1f, 0.2f, 0.3f}, 4.0f}, {"O1", "O", {0.3f, 0.25f, 0.35f}, -2.0f},
      {"O2", "O", {0.05f, 0.45f, 0.2f}, -2.0f}};
  for (const auto& [label, symbol, pos, charge] : atoms) {
    Atom_Site_Type a;
    a.Label = label;
    a.Chem_Symbol = symbol;
    a.Scat_Symbol = symbol;
    a.Pos = pos;
    a.Occ = 1.0f;
    a.Mult = 2;
    a.Charge = charge;
    run.Atm.Atoms.push_back(a);
  }
  run.Atm.Atom_Count = static_cast<int32_t>(run.Atm.Atoms.size());
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const File_Lines_Type lines = orvl_fuzz::File_Lines_Of(data, size);
  tavrin::Tavrin_Run_Type run = Structure();
  tavrin::Readn_Set_CostFunctPars(run, lines);
  SimAnn_Conditions_Type c;
  Read_SimAnn_Cond(lines.Text_Lines, c);
  SimAnn_StateV_Type st;
  const std::vector<int32_t> bcond = {0, 1};
  const std::vector<float> limits = {0.0f, 1.0f, 0.1f, -1.0f, 1.0f, 0.2f}, values = {0.5f, 0.0f};
  const std::vector<std::string> names = {"x", ""};
  Set_SimAnn_StateV(2, bcond, limits, names, values, st);
  Check_SimAnn_StateV(c, st);
  SimAnn_MStateV_Type ms;
  Set_SimAnn_MStateV(2, c.num_conf, bcond, limits, names, values, ms);
  if (!SAnn_Error()) Check_SimAnn_MStateV(c, ms);
  return 0;
}
