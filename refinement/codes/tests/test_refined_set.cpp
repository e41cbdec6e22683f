// The set of the refined parameters built from the split code tables: the name, the slots
// (a parameter drives several slots through constraints) with their multipliers, and the
// box limits of every number; and the set emptied when the codes are numbered anew.
#include "refinement/codes/refined_set.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/codes/tests/code_store_fixture.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"

namespace ks {
namespace {

using Table = Refined_Slot_Type::Table;

/// One pattern and one phase with atoms Fe1 and O1: the zero point is parameter 1, the
/// scale parameter 2, and x of Fe1 and of O1 are tied in parameter 3 (x(O1) = -x(Fe1) / 2),
/// with box limits [0.1, 0.3].
class Refined_Set_Test : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  void SetUp() override {
    test::Allocate_Cleared_Code_Store(1);
    for (auto& a : run.Model.Atom_Data_Set.Elements) a = {};
    run.Model.NPHASE = 1;
    run.Model.NATM(1) = 2;
    run.Model.Atom_Data_Set(1).Label = "Fe1";
    run.Model.Atom_Data_Set(2).Label = "O1";
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    run.Model.RUN_ITEMS.Aut = false;
    run.Model.NPAR_REFINED = 3;
    Clear_Read_State(run.Read);
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1) = {0.01f, 11.0f, 0};
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1) = {2.0f, 21.0f, 0};
    run.Model.ATOM_PARAMS(1, Atom_Slot::X) = {0.2f, 31.0f, 0};
    run.Model.ATOM_PARAMS(2, Atom_Slot::X) = {0.25f, -30.5f, 0};
    run.Model.ATOM_PARAMS(2, Atom_Slot::Y) = {0.4f, 0.0f, 0};
    ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
    SET_PARAM_NAMES(run.Limits, run.Model, run.Lsq, 3);
    run.Model.RUN_ITEMS.Nre = 1;
    run.Lsq.NUMPAR(3) = 1;
    run.Lsq.VLIM1(3) = 0.1f;
    run.Lsq.VLIM2(3) = 0.3f;
  }
  void TearDown() override {
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Codes.REFINED_SET.Clear();
    run.Model.CODES_SPLIT = false;
    run.Model.NPHASE = 0;
    run.Model.RUN_ITEMS.Nre = 0;
  }
};

TEST_F(Refined_Set_Test, NamesSlotsMultipliersAndGuardsOfEveryNumber) {
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  const Refined_Set_Type& set = run.Codes.REFINED_SET;
  ASSERT_EQ(set.Count(), 3);
  struct Case {
    std::int32_t number;
    const char* name;
    std::vector<Refined_Slot_Type> slots;
    std::vector<float> multipliers;
    bool limited;
  } cases[] = {
      {1, "Zero_pat1", {{Table::Global, Global_Slot::Zero, 1, 0}}, {1.0f}, false},
      {2, "Scale_ph1_pat1", {{Table::Phase, 1, Phase_Slot::Scale, 1}}, {1.0f}, false},
      {3, "X_Fe1_ph1", {{Table::Atom, 1, Atom_Slot::X, 0}, {Table::Atom, 2, Atom_Slot::X, 0}}, {1.0f, -0.5f}, true},
  };
  for (const Case& c : cases) {
    const Refined_Parameter_Type* p = set.Parameter(c.number);
    ASSERT_NE(p, nullptr) << c.number;
    EXPECT_EQ(p->Number, c.number);
    EXPECT_EQ(p->Name, c.name) << c.number;
    EXPECT_EQ(set.Name(c.number), p->Name);
    EXPECT_EQ(p->Slots, c.slots) << c.number;
    for (std::size_t i = 0; i < c.slots.size() && i < p->Slots.size(); ++i)
      EXPECT_EQ(Refined_Multiplier(run.Model, p->Slots[i]), c.multipliers[i]) << c.number << " slot " << i;
    EXPECT_EQ(p->Guard.Limited, c.limited) << c.number;
    EXPECT_EQ(set.Limits(c.number) != nullptr, c.limited) << c.number;
  }
  EXPECT_EQ(set.Parameter(3)->Guard.Low, 0.1f);
  EXPECT_EQ(set.Parameter(3)->Guard.High, 0.3f);
  EXPECT_EQ(set.Parameter(0), nullptr);
  EXPECT_EQ(set.Parameter(4), nullptr);
  EXPECT_EQ(set.Name(4), "");
  // The slots are where the values live: a value written through the set is the table's.
  float& x = Refined_Value(run.Model, set.Parameter(3)->Slots[1]);
  EXPECT_EQ(x, 0.25f);
  x = 0.125f;
  EXPECT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::X).Value, 0.125f);
  EXPECT_EQ(Refined_Value(run.Model, set.Parameter(1)->Slots[0]), 0.01f);
}

TEST_F(Refined_Set_Test, EverySlotOfAParameterLooksUpItsNumberAndOthersNone) {
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  const Refined_Set_Type& set = run.Codes.REFINED_SET;
  for (const Refined_Parameter_Type& p : set.Parameters())
    for (const Refined_Slot_Type& where : p.Slots) EXPECT_EQ(set.Number_Of(where), p.Number);
  const Refined_Slot_Type unrefined[] = {{Table::Atom, 2, Atom_Slot::Y, 0},
                                         {Table::Atom, 1, Atom_Slot::Y, 0},
                                         {Table::Global, Global_Slot::Zero, 2, 0},
                                         {Table::Phase, 1, Phase_Slot::Scale, 2}};
  for (const Refined_Slot_Type& where : unrefined) EXPECT_EQ(set.Number_Of(where), 0);
  // Numbered anew, the slots carry nothing until the set is built again.
  RESTORE_CODES(run.Model);
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(set.Number_Of({Table::Atom, 1, Atom_Slot::X, 0}), 0);
}

TEST_F(Refined_Set_Test, MultipliersReadBackOnceTheCodesAreComposedAndTheSetEmptiedOnRenumbering) {
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  // A guard of the cycle halves a multiplier in its slot: the set reads the slot.
  run.Model.ATOM_PARAMS(2, Atom_Slot::X).Code *= 0.5f;
  const Refined_Parameter_Type& p = *run.Codes.REFINED_SET.Parameter(3);
  EXPECT_EQ(Refined_Multiplier(run.Model, p.Slots[1]), -0.25f);
  // The written control file composes the code words again; the multipliers stay.
  RESTORE_CODES(run.Model);
  EXPECT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::X).Code, -30.25f);
  EXPECT_EQ(Refined_Multiplier(run.Model, p.Slots[0]), 1.0f);
  EXPECT_EQ(Refined_Multiplier(run.Model, p.Slots[1]), -0.25f);
  EXPECT_EQ(run.Codes.REFINED_SET.Count(), 3);
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(run.Codes.REFINED_SET.Count(), 0);
}

TEST_F(Refined_Set_Test, EachSlotHasItsMultipliersShareOfTheParametersDeviation) {
  // x(O1) = x0 + m p beside x(Fe1): each slot has |m| times the deviation of p. SVALX holds
  // that of the slot the parameter is named after (the first with a positive multiplier),
  // whose own multiplier is divided out; so with the codes split and composed again.
  struct Case {
    float fe_code, o_code;    // code words of x(Fe1) and x(O1)
    float named_sigma;        // SVALX(3): the deviation of the slot named after, x(Fe1)
    float fe_sigma, o_sigma;  // the deviations of both slots
  } cases[] = {
      {31.0f, -30.5f, 0.004f, 0.004f, 0.002f},
      {30.5f, 31.0f, 0.002f, 0.002f, 0.004f},
      {30.5f, -32.0f, 0.002f, 0.002f, 0.008f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.o_code);
    run.Model.CODES_SPLIT = false;
    run.Model.ATOM_PARAMS(1, Atom_Slot::X) = {0.2f, c.fe_code, 0};
    run.Model.ATOM_PARAMS(2, Atom_Slot::X) = {0.25f, c.o_code, 0};
    ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    run.Lsq.SVALX(3) = c.named_sigma;
    for (const bool composed : {false, true}) {
      if (composed) RESTORE_CODES(run.Model);
      const Estimate_Type fe = Slot_Estimate(run.Model, run.Codes, run.Lsq, run.Model.ATOM_PARAMS(1, Atom_Slot::X));
      const Estimate_Type o = Slot_Estimate(run.Model, run.Codes, run.Lsq, run.Model.ATOM_PARAMS(2, Atom_Slot::X));
      EXPECT_FLOAT_EQ(fe.Value, 0.2f);
      EXPECT_FLOAT_EQ(o.Value, 0.25f);
      EXPECT_FLOAT_EQ(fe.Sigma, c.fe_sigma) << composed;
      EXPECT_FLOAT_EQ(o.Sigma, c.o_sigma) << composed;
      // A fixed slot has none.
      EXPECT_EQ(Slot_Estimate(run.Model, run.Codes, run.Lsq, run.Model.ATOM_PARAMS(2, Atom_Slot::Y)).Sigma, 0.0f);
    }
  }
  // Without the set of the refined parameters a slot takes |m| times SVALX.
  run.Codes.REFINED_SET.Clear();
  EXPECT_FLOAT_EQ(Carried_Sigma(run.Model, run.Codes, run.Lsq, 3, -0.5f), 0.001f);
  EXPECT_EQ(Carried_Sigma(run.Model, run.Codes, run.Lsq, 0, 1.0f), 0.0f);
}

TEST_F(Refined_Set_Test, MagneticDomainPopulationsAreSlotsOfTheirRecord) {
  Magdom_Record_Type& d = run.Model.MAGDOM_PARAMS(2);
  d = {};
  d.N_Domains = 2;
  d.Population[0] = {0.6f, 0.4f};
  d.Number[0][0] = 2.0f;  // tied to the scale factor
  d.Code[0][0] = 1.0f;
  run.Model.Phase_Data_Set(1).Items.Magdom_Set = 2;
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  const std::vector<Refined_Slot_Type> expect = {{Table::Phase, 1, Phase_Slot::Scale, 1}, {Table::Domain, 2, 0, 0}};
  EXPECT_EQ(run.Codes.REFINED_SET.Parameter(2)->Slots, expect);
  EXPECT_EQ(Refined_Value(run.Model, expect[1]), 0.6f);
  EXPECT_EQ(Refined_Multiplier(run.Model, expect[1]), 1.0f);
  run.Model.Phase_Data_Set(1).Items.Magdom_Set = 0;
  d = {};
}

}  // namespace
}  // namespace ks
