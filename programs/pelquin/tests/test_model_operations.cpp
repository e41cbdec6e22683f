// Tests of deleting a pattern or a phase from the model: the file written after a deletion
// is the file of the model that never had that pattern or phase, and the refinement
// program's reader reads it; every item of a moved pattern or phase goes with it, and what
// a phase deletion vacates is back at the defaults.
#include "programs/pelquin/model/model_operations.hpp"
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

/// Distinct values of pattern `k` (1 to 3) in pattern slot `slot`, in items the writer
/// writes and in items it does not (which the deletion must move all the same).
void Mark_Pattern(ks::Run_Type& run, std::int32_t slot, std::int32_t k) {
  ks::Model_Type& model = run.Model;
  ks::Patterns_Type& patterns = run.Patterns;
  ks::Profile_Work_Type& profile_work = run.Profile_Work;
  ks::Pattern_Data_Type& d = model.Pattern_Data_Set(slot);
  d.Data_File = "pbso4_" + std::to_string(k);
  d.Data_File_Ext = ".dat";
  d.Items.W_PAT = 0.25f * static_cast<float>(k);
  d.Items.Thmin = 10.0f + static_cast<float>(k);
  d.Items.Lambda1 = 1.5f + 0.01f * static_cast<float>(k);
  d.Items.Anm = static_cast<ks::Anomalous_Pattern>(k);
  d.Items.Nex = 1;
  d.Excluded_Low[0] = 5.0f * static_cast<float>(k);
  d.Excluded_High[0] = 6.0f * static_cast<float>(k);
  d.Add_Profile_Codes[0] = "bkg" + std::to_string(k);
  profile_work.RESOLUTION_DATA(slot).Title = "resolution " + std::to_string(k);
  model.GLOBAL_PARAMS(ks::Global_Slot::Zero, slot).Value = 0.01f * static_cast<float>(k);
  model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, slot).Value = 1.0f + static_cast<float>(k);
  model.Phase_Pattern_Data(1, slot).Items.Ph_Shift = k;
  model.Phase_Pattern_Data(1, slot).Items.Brind = 0.5f * static_cast<float>(k);
  patterns.NPTS(slot) = 100 * k;
  run.Cycle.RBRAGG_CURRENT(1, slot) = 1.5f * static_cast<float>(k);
}

class Deletions : public Section_Dialogs {
 protected:
  /// The editor with `code`.pcr open and its windows standing.
  ks::Run_Type& Open(const std::string& code) {
    EXPECT_FALSE(Run({"pelquin", code + ".pcr"}, {}));
    return *e_->Run;
  }
  /// `count` patterns of pbso4, pattern j (from 1) marked as pattern `marks`[j - 1].
  void Patterns_Of(ks::Run_Type& run, const std::vector<std::int32_t>& marks) {
    for (std::size_t j = 1; j < marks.size(); ++j) {
      ASSERT_TRUE(ks::COPY_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1));
      ++run.Model.NPATTERNS;
    }
    run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = false;
    for (std::size_t j = 0; j < marks.size(); ++j) Mark_Pattern(run, static_cast<std::int32_t>(j + 1), marks[j]);
  }
};

TEST_F(Deletions, DeletingPatternTwoOfThreeWritesTheFileOfPatternsOneAndThree) {
  Copy_Example("pbso4_xray");
  ks::Run_Type& run = Open("pbso4");
  Patterns_Of(run, {1, 2, 3});
  const ks::Pattern_Data_Type third = run.Model.Pattern_Data_Set(3);
  DELETE_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, 2);
  run.Model.NPATTERNS = 2;
  // The items that the control file does not carry moved too.
  EXPECT_EQ(run.Model.Pattern_Data_Set(2), third);
  EXPECT_EQ(run.Model.Pattern_Data_Set(2).Items.Anm, static_cast<ks::Anomalous_Pattern>(3));
  EXPECT_EQ(run.Model.Pattern_Data_Set(2).Add_Profile_Codes[0], "bkg3");
  EXPECT_EQ(run.Profile_Work.RESOLUTION_DATA(2).Title, "resolution 3");
  EXPECT_EQ(run.Model.Phase_Pattern_Data(1, 2).Items.Ph_Shift, 3);
  EXPECT_EQ(run.Patterns.NPTS(2), 300);
  EXPECT_FLOAT_EQ(run.Cycle.RBRAGG_CURRENT(1, 2), 4.5f);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.Anm, ks::Anomalous_Pattern::Difference);
  EXPECT_EQ(run.Patterns.Y.Slot_Count(), 2);
  ASSERT_TRUE(Write_Model(*e_, "deleted.pcr"));

  // The same model made with two patterns only, marked as patterns 1 and 3.
  Copy_Example("pbso4_xray");
  auto other = New_Pelquin();
  std::swap(other, e_);
  ks::Run_Type& fresh = Open("pbso4");
  Patterns_Of(fresh, {1, 3});
  ASSERT_TRUE(Write_Model(*e_, "two.pcr"));
  EXPECT_EQ(Read_All("deleted.pcr"), Read_All("two.pcr"));
  for (const char* f : {"pbso4_1.dat", "pbso4_3.dat"}) fs::copy_file("pbso4.dat", f);
  std::string m;
  auto back = Read_As_Ks2k("deleted", m);
  EXPECT_EQ(back->Read.LINE_READ_STATUS, 0) << m << Read_All("deleted.pcr");
  EXPECT_EQ(back->Model.NPATTERNS, 2);
  EXPECT_EQ(back->Model.Pattern_Data_Set(2).Data_File, "pbso4_3");
}

TEST_F(Deletions, DeletingCorundumWritesTheFileOfSiliconAlone) {
  Copy_Example("corundum_silicon_neutron");
  // The file written by hand without corundum, under the same name in a folder of its own.
  fs::create_directory("hand");
  fs::copy_file(fs::path(PELQUIN_DATA) / "si_only.pcr", "hand/al2o3_si.pcr");
  fs::copy_file("al2o3_si.dat", "hand/al2o3_si.dat");
  ks::Run_Type& run = Open("al2o3_si");
  const ks::Phase_Data_Type silicon = run.Model.Phase_Data_Set(2);
  const ks::Atom_Data_Type si = run.Model.Atom_Data_Set(3);
  const ks::Param_Slot_Type si_b = run.Model.ATOM_PARAMS(3, AS::Biso);
  DELETE_PHASE(run.Model, run.Reflections, run.Laue, run.Cycle_Setup, run.Cycle, run.Messages, 1);
  run.Model.NPHASE = 1;
  EXPECT_EQ(run.Model.Phase_Data_Set(1), silicon);
  EXPECT_EQ(run.Model.NATM(1), 1);
  EXPECT_EQ(run.Model.Atom_Data_Set(1), si);
  EXPECT_EQ(run.Model.ATOM_PARAMS(1, AS::Biso), si_b);
  // What the deletion vacated is back at the defaults.
  EXPECT_EQ(run.Model.NATM(2), 0);
  EXPECT_EQ(orvl::Trim_Text(run.Model.Phase_Data_Set(2).Name), "");
  EXPECT_EQ(run.Model.Atom_Data_Set(2).Label, "");
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(3, AS::Biso).Value, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(2, PS::Scale, 1).Value, 0.0f);
  ASSERT_TRUE(Write_Model(*e_, "deleted.pcr"));

  auto other = New_Pelquin();
  std::swap(other, e_);
  fs::current_path(scratch_ / "hand");
  Open("al2o3_si");
  // Under the same name: the classical layout names the file in a comment.
  ASSERT_TRUE(Write_Model(*e_, "deleted.pcr"));
  fs::current_path(scratch_);
  EXPECT_EQ(Read_All("deleted.pcr"), Read_All("hand/deleted.pcr"));
  std::string m;
  auto back = Read_As_Ks2k("deleted", m);
  EXPECT_EQ(back->Read.LINE_READ_STATUS, 0) << m;
  EXPECT_EQ(back->Model.NPHASE, 1);
  EXPECT_EQ(orvl::Trim_Text(back->Model.Phase_Data_Set(1).Name), "Si");
}

TEST_F(Deletions, DeletingAMiddlePhaseClosesUpTheAtomsOfTheLaterOnes) {
  // Three phases of 3, 5 and 2 atoms: deleting phase 2 moves atoms 9 and 10 to 4 and 5.
  auto run = ks::New_Run();
  ks::Model_Type& model = run->Model;
  model.NPHASE = 3;
  const std::int32_t counts[] = {3, 5, 2};
  std::int32_t atom = 0;
  for (std::int32_t p = 1; p <= 3; ++p) {
    model.NATM(p) = counts[p - 1];
    model.Phase_Data_Set(p).Name = "phase " + std::to_string(p);
    model.Phase_Data_Set(p).Flag = p == 3;
    model.Phase_Data_Set(p).Items.Dis = p;
    for (std::int32_t k = 1; k <= 7; ++k) model.Phase_Pattern_Data(p, k).Items.Contribution = p == 3 ? 1 : 0;
    for (std::int32_t i = 0; i < counts[p - 1]; ++i) {
      ++atom;
      model.Atom_Data_Set(atom).Label = "A" + std::to_string(atom);
      model.ATOM_PARAMS(atom, AS::X).Value = static_cast<float>(atom);
      model.Atom_Pattern_Items(atom, 1, 1).I = atom;
    }
  }
  DELETE_PHASE(run->Model, run->Reflections, run->Laue, run->Cycle_Setup, run->Cycle, run->Messages, 2);
  EXPECT_EQ(model.NATM(1), 3);
  EXPECT_EQ(model.NATM(2), 2);
  EXPECT_EQ(model.NATM(3), 0);
  EXPECT_EQ(model.Phase_Data_Set(2).Name, "phase 3");
  EXPECT_TRUE(model.Phase_Data_Set(2).Flag);  // the space-group form flag goes with its phase
  EXPECT_EQ(model.Phase_Data_Set(2).Items.Dis, 3);
  EXPECT_FALSE(model.Phase_Data_Set(3).Flag);
  for (std::int32_t k = 1; k <= 7; ++k) EXPECT_EQ(model.Phase_Pattern_Data(2, k).Items.Contribution, 1) << k;
  const std::vector<std::string> labels = {"A1", "A2", "A3", "A9", "A10", "", "", "", "", ""};
  for (std::int32_t i = 1; i <= 10; ++i) {
    EXPECT_EQ(model.Atom_Data_Set(i).Label, labels[static_cast<std::size_t>(i - 1)]) << i;
    const float x = i <= 3 ? static_cast<float>(i) : i <= 5 ? static_cast<float>(i + 5) : 0.0f;
    EXPECT_FLOAT_EQ(model.ATOM_PARAMS(i, AS::X).Value, x) << i;
    EXPECT_EQ(model.Atom_Pattern_Items(i, 1, 1).I, static_cast<std::int32_t>(x)) << i;
  }
}

TEST_F(Deletions, DeletingAPhaseOfNoModelChangesNothing) {
  auto run = ks::New_Run();
  run->Model.NPHASE = 0;
  run->Model.NATM(1) = 4;
  DELETE_PHASE(run->Model, run->Reflections, run->Laue, run->Cycle_Setup, run->Cycle, run->Messages, 1);
  EXPECT_EQ(run->Model.NATM(1), 4);
}

}  // namespace
