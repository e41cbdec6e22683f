// End to end: pbso4.pcr edited in the atoms, profile and constraints dialogs by the
// session of examples/pelquin, read by the refinement program's reader as typed, with the
// parameter numbers of its own numbering, and refined by ks2k to its end.
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

TEST_F(Section_Dialogs, EditedPbso4IsReadAsTypedAndRefinedToItsEnd) {
  Example("pbso4_xray", "pbso4");
  // The session of examples/pelquin: z of O3 and its code (fixed), the occupancy of O3, the
  // width V, and B of O2 made to share the number of B of O1; Save, Exit.
  std::vector<std::string> script;
  std::istringstream lines(Read_All(fs::path(PELQUIN_EXAMPLES_DIR) / "pelquin" / "edit_pbso4.script"));
  for (std::string line; std::getline(lines, line);) script.push_back(line);
  ASSERT_TRUE(Run({"pelquin", "pbso4.pcr"}, script))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(5, AS::Z).Value, 0.8150f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(5, AS::Z).Code, 0.0f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(5, AS::Occ).Value, 0.98f);
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::V, 1).Value, -0.0035f);
  // The refinement program's own numbering: B of O1 and O2 one parameter, every other
  // refined value a parameter of its own, 28 in all (30 before).
  Number_As_Ks2k(*saved);
  EXPECT_EQ(s.ATOM_PARAMS(3, AS::Biso).Number, s.ATOM_PARAMS(4, AS::Biso).Number);
  EXPECT_EQ(s.ATOM_PARAMS(5, AS::Z).Number, 0);
  EXPECT_EQ(s.NPAR_REFINED, 28);
  ks::Model_Type& o = original_->Model;
  o.ATOM_PARAMS(5, AS::Z) = {0.8150f, 0.0f, 0};
  o.ATOM_PARAMS(5, AS::Occ).Value = 0.98f;
  o.PHASE_PARAMS(1, PS::V, 1).Value = -0.0035f;
  EXPECT_EQ(First_Value_Difference(*original_, *Saved()), "");
  // The refinement runs on the edited file to its end.
  const std::string command = std::string(KS2K_EXE) + " pbso4 < /dev/null > ks2k.log 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read_All("ks2k.log");
  EXPECT_TRUE(fs::exists("pbso4.out"));
}

TEST_F(Section_Dialogs, ModifiedFactorOfAMemberIsItsMultiplier) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1457", "tab 1443 2", "button 1449", "option 1046 9", "button 1", "node 1448 1",
                    "button 1454", "option 1046 12", "field 1444 1.0", "button 1", "node 1448 2", "button 1453",
                    "field 1444 -0.5", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  auto saved = Saved();
  Number_As_Ks2k(*saved);
  const ks::Model_Type& s = saved->Model;
  EXPECT_EQ(s.ATOM_PARAMS(3, AS::Biso).Number, s.ATOM_PARAMS(4, AS::Biso).Number);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(4, AS::Biso).Code, -0.5f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(3, AS::Biso).Code, 1.0f);
}

}  // namespace
