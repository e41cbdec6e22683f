// The positions that a magnetic phase takes from a displacive-mode phase linked to it by name.
#include <gtest/gtest.h>

#include <string>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/results/cycle_results.hpp"

namespace ks {
namespace {

TEST(ModeMoments, MagneticAtomsTakeThePositionsOfTheLinkedModePhase) {
  struct Case {
    const char* name;  // of the mode phase, phase 2
    bool linked;
  } cases[] = {{"Parent structure magph2", true},
               {"magph2 and more words", true},
               {"Parent structure magph20", false},
               {"Parent structure magph1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run_Type& run = test::Test_Run();
    run.Store.NPHASE = 3;
    run.Store.NATM(1) = 1;  // a phase of another kind before it
    run.Store.NATM(2) = 2;
    run.Store.NATM(3) = 2;
    run.Store.Phase_Data_Set(1).Items.Jbt = 0;
    Phase_Data_Type& modes = run.Store.Phase_Data_Set(2);
    modes.Items.Jbt = 6;
    modes.Name = c.name;
    modes.Items.N_Modes = modes.Items.Furth = 1;
    modes.V_MODES = {{1, "Fe1", "GM1", 0.5f, 1.0f, 0.0f, 0.0f}};
    run.Store.PHASE_PARAMS(2, Phase_Slot::Further + 1, 1).Value = 0.1f;
    const char* labels[] = {"Fe0", "Fe1", "O1", "Fe1", "O1"};
    for (std::int32_t a = 1; a <= 5; ++a) {
      run.Store.Atom_Data_Set(a).Label = labels[a - 1];
      for (std::int32_t w = 0; w < 3; ++w) run.Store.ATOM_PARAMS(a, Atom_Slot::X + w).Value = 0.1f * static_cast<float>(a + w);
    }
    run.Store.Atom_Data_Set(4).Items.N_t = 1;  // magnetic Fe1 of phase 3
    run.Store.Atom_Data_Set(5).Items.N_t = 0;  // O1 of phase 3 carries no moment
    LINK_MODE_POSITIONS(run, 3);
    // Fe1 of phase 2 at (0.2, 0.3, 0.4) moved by 0.1 x 0.5 along x.
    EXPECT_FLOAT_EQ(run.Store.ATOM_PARAMS(4, Atom_Slot::X).Value, c.linked ? 0.25f : 0.4f);
    EXPECT_FLOAT_EQ(run.Store.ATOM_PARAMS(4, Atom_Slot::Y).Value, c.linked ? 0.3f : 0.5f);
    EXPECT_FLOAT_EQ(run.Store.ATOM_PARAMS(5, Atom_Slot::X).Value, 0.5f);
  }
}

}  // namespace
}  // namespace ks
