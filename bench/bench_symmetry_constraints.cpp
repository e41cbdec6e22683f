// Automatic symmetry constraints at the end of reading: 16 phases of 52 atoms (830 in
// all) in P n m a with "VARY xyz b" on their name lines, half of the atoms on the mirror,
// beside the floor of finding the site stabilizer of every atom, the work the site
// constraints cannot do without. Both restore the atom codes first.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/codes/site_constraints.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"

namespace {

struct Model {
  std::unique_ptr<ks::Run_Type> Run = ks::New_Run();  ///< the record the phases are built on
  std::vector<ks::Param_Slot_Type> atoms;             ///< ATOM_PARAMS as set up
  Model() {
    ks::Run_Type& run = *Run;
    run.Limits.MaxPOINT = run.Limits.MaxREFLX = run.Limits.MaxOVERL = 10;
    run.Limits.MaxPARAM = 20000;
    run.Model.NPATTERNS = 1;
    ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.RUN_ITEMS.Aut = true;
    run.Model.NPHASE = 16;
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    std::int32_t atom = 0;
    for (std::int32_t p = 1; p <= 16; ++p) {
      ks::Phase_Data_Type& d = run.Model.Phase_Data_Set(p);
      orvl::Set_SpaceGroup("P n m a", d.Space_Group);
      d.Items.Laue = ks::Laue_Class::Orthorhombic;
      d.Name = "Phase VARY xyz b";
      run.Codes.Working_Cell.Length = {8.48f, 5.398f, 6.958f};
      run.Codes.Working_Cell.Angle = {90.0f, 90.0f, 90.0f};
      ks::SET_CELL_CODES(run.Model, run.Messages, run.Codes, p, 1);
      const std::int32_t nat = p <= 14 ? 52 : 51;
      run.Model.NATM(p) = nat;
      for (std::int32_t a = 1; a <= nat; ++a) {
        ++atom;
        run.Model.Atom_Data_Set(atom).Label = "O" + std::to_string(a);
        run.Model.Atom_Data_Set(atom).Typ = "O";
        run.Model.Atom_Data_Set(atom).Items.N_t = a % 3 == 0 ? 2 : 0;
        const float x = 0.013f * static_cast<float>(a), z = 0.9f - 0.011f * static_cast<float>(a);
        const float y = a % 2 == 0 ? 0.25f : 0.03f + 0.007f * static_cast<float>(a);
        run.Model.ATOM_PARAMS(atom, ks::Atom_Slot::X) = {x, 0.0f, 0};
        run.Model.ATOM_PARAMS(atom, ks::Atom_Slot::Y) = {y, 0.0f, 0};
        run.Model.ATOM_PARAMS(atom, ks::Atom_Slot::Z) = {z, 0.0f, 0};
        run.Model.ATOM_PARAMS(atom, ks::Atom_Slot::Biso) = {0.5f, 0.0f, 0};
        for (std::int32_t s = 13; s <= 18; ++s) run.Model.ATOM_PARAMS(atom, s) = {s <= 15 ? 0.002f : 0.0f, 0.0f, 0};
      }
    }
    atoms.assign(run.Model.ATOM_PARAMS.Elements.begin(), run.Model.ATOM_PARAMS.Elements.end());
  }
  void Restore() const { std::copy(atoms.begin(), atoms.end(), Run->Model.ATOM_PARAMS.Elements.begin()); }
};

const Model& The_Model() {
  static const Model m;
  return m;
}

void BM_SymmetryConstraints_16_Phases_830_Atoms(benchmark::State& state) {
  const Model& m = The_Model();
  ks::Run_Type& run = *m.Run;
  for (auto _ : state) {
    m.Restore();
    ks::SymmetryConstraints(run.Model, run.Messages, run.Read);
    benchmark::DoNotOptimize(run.Model.Maximum_Lcode);
  }
  state.counters["atoms"] = 830;
}
BENCHMARK(BM_SymmetryConstraints_16_Phases_830_Atoms)->Unit(benchmark::kMillisecond);

// Floor: the site stabilizers of the same atoms.
void BM_Floor_Site_Stabilizers(benchmark::State& state) {
  const Model& m = The_Model();
  ks::Run_Type& run = *m.Run;
  for (auto _ : state) {
    m.Restore();
    std::int32_t order = 0;
    for (std::int32_t atom = 1; atom <= 830; ++atom) {
      const orvl::Real_Vector_3 x{run.Model.ATOM_PARAMS(atom, ks::Atom_Slot::X).Value,
                                  run.Model.ATOM_PARAMS(atom, ks::Atom_Slot::Y).Value,
                                  run.Model.ATOM_PARAMS(atom, ks::Atom_Slot::Z).Value};
      order += ks::Get_Site_Stabilizer(x, run.Model.Phase_Data_Set(1).Space_Group).Order;
    }
    benchmark::DoNotOptimize(order);
  }
  state.counters["atoms"] = 830;
}
BENCHMARK(BM_Floor_Site_Stabilizers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
