// Tests of the constraint trees and their dialog, against the refinement program's own
// parameter numbering on every bundled example and on a file of more than 1000 groups with
// a parameter shared by 60 code words; New, Add, Modify and Delete through the tree.
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

/// One carrier of a shared parameter: its name and its multiplier.
using Carriers = std::multiset<std::pair<std::string, float>>;

/// The groups of the dialog's lists, as sets of carriers (head and members), of every kind.
std::set<Carriers> Groups_Of(const Constraint_Lists_Type& lists) {
  std::set<Carriers> all;
  for (const auto& kind : lists.Groups)
    for (const Constraint_Node_Type& g : kind) {
      Carriers c;
      auto add = [&](const std::string& label) {
        const auto at = label.find("Factor:");
        c.insert({Label_Name(label), std::stof(label.substr(at + 7))});
      };
      add(g.Label);
      for (const std::string& l : g.Child_Labels) add(l);
      EXPECT_EQ(static_cast<std::int32_t>(g.Child_Labels.size()), g.Child_Count);
      all.insert(c);
    }
  return all;
}

/// The same from the refinement program's own numbering: the carriers of every number that
/// two or more slots of the four tables carry, named by its naming routines.
std::set<Carriers> Groups_As_Ks2k(ks::Run_Type& run) {
  Number_As_Ks2k(run);
  std::map<std::int32_t, Carriers> by_number;
  const ks::Model_Type& model = run.Model;
  auto add = [&](const ks::Param_Slot_Type& slot, const std::string& name) {
    if (slot.Number != 0)
      by_number[slot.Number].insert({orvl::Trim_Text(name), std::round(slot.Code * 1e4f) / 1e4f});
  };
  std::string name;
  std::int32_t atom = 0;
  for (std::int32_t p = 1; p <= model.NPHASE; ++p) {
    for (std::int32_t a = 1; a <= model.NATM(p); ++a) {
      ++atom;
      for (std::int32_t k = 1; k <= ks::NAT_P; ++k) {
        ks::ATOM_PARAM_NAME(run.Model, atom, k, p, name);
        add(model.ATOM_PARAMS(atom, k), name);
      }
    }
    for (std::int32_t v = 1; v <= model.Phase_Data_Set(p).Items.Nvk; ++v)
      for (std::int32_t c = 1; c <= 3; ++c) {
        ks::PVK_PARAM_NAME(p, v, c, name);
        add(model.KVEC_PARAMS(p, v, c), name);
      }
  }
  for (std::int32_t n = 1; n <= model.NPATTERNS; ++n) {
    for (std::int32_t p = 1; p <= model.NPHASE; ++p)
      for (std::int32_t k = 1; k <= ks::MPAR; ++k) {
        ks::PROFILE_PARAM_NAME(run.Model, p, k, n, name);
        add(model.PHASE_PARAMS(p, k, n), name);
      }
    for (std::int32_t k = 1; k <= ks::NGL; ++k) {
      ks::PATTERN_PARAM_NAME(run.Model, k, n, name);
      add(model.GLOBAL_PARAMS(k, n), name);
    }
  }
  std::set<Carriers> all;
  for (auto& [n, c] : by_number)
    if (c.size() >= 2) all.insert(c);
  return all;
}

/// The groups the editor builds for the file `code`.pcr of the current folder.
std::set<Carriers> Editor_Groups(Pelquin_Type& e, const std::string& code, Constraint_Lists_Type& lists) {
  e.State.Code = code;
  Open_Pcr_File(e);
  lists = Constraint_Lists_Type{};
  lists.Capacity = Number_Model_Parameters(e);
  for (const char* key : {"glb", "xl", "par", "nvk"}) Load_Constraint_Groups(e, lists, key);
  return Groups_Of(lists);
}

class Constraint_Groups : public Editor_Test, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(Constraint_Groups, SameSharersAndFactorsAsTheRefinementNumbering) {
  const auto [folder, code] = GetParam();
  Copy_Example(folder);
  Start_Kit({"pelquin"}, {});
  std::string m;
  auto ks_model = Read_As_Ks2k(code, m);
  ASSERT_EQ(ks_model->Read.LINE_READ_STATUS, 0) << m;
  Constraint_Lists_Type lists;
  const std::set<Carriers> editor = Editor_Groups(*e_, code, lists);
  EXPECT_EQ(editor, Groups_As_Ks2k(*ks_model));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Constraint_Groups,
    ::testing::Values(std::pair{"pbso4_xray", "pbso4"}, std::pair{"antiferromagnet_mno_neutron", "mno"},
                      std::pair{"corundum_silicon_neutron", "al2o3_si"}, std::pair{"ferromagnet_flipping_ratios", "fe"},
                      std::pair{"kso4_rigid_body_neutron", "kso4"}, std::pair{"mnf2_magnetic_modes_neutron", "mnf2"},
                      std::pair{"pbso4_modes_xray", "pbso4m"}, std::pair{"pyrite_simulated_annealing", "pyrite"},
                      std::pair{"spinel_tof_neutron", "spinel"}),
    [](const auto& i) { return std::string(i.param.first); });

TEST(Constraint_Keys, FirstTwoLettersInAnyCase) {
  EXPECT_EQ(Constraint_Kind("GLB"), Constraint_Kind("glb"));
  EXPECT_EQ(Constraint_Kind("par"), Constraint_Kind("pa"));
  EXPECT_EQ(Constraint_Kind("g"), -1);
  EXPECT_EQ(Constraint_Kind("zz"), -1);
  EXPECT_EQ(Head_Label("Biso_O1", -0.5f).find("Factor:"), 29u);
  EXPECT_EQ(Member_Label("Biso_O1", 1.0f).find("Factor:"), 27u);
  EXPECT_EQ(Label_Name(Head_Label("Biso_O1", 1.0f)), "Biso_O1");
  // The factor in its 12-character field, the sign inside it.
  EXPECT_NE(Head_Label("x", -0.5f).find("Factor:     -0.5000"), std::string::npos);
  EXPECT_NE(Member_Label("x", 1.0f).find("Factor:      1.0000"), std::string::npos);
}

/// A control file of PbSO4 with `atoms` atoms whose x and y share one number and z and B
/// another (two groups an atom), and whose first `shared` occupancies share one number.
std::string Many_Groups_File(std::int32_t atoms, std::int32_t shared) {
  const std::string pbso4 = Read_All(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.pcr");
  const auto head_end = pbso4.find("!Atom   Typ");
  const auto atoms_end = pbso4.find("!-------> Profile Parameters");
  std::string head = pbso4.substr(0, head_end);
  const auto count = head.find("    !Number of refined parameters");
  head.replace(count - 4, 4, orvl::Fortran_Write("(i4)", 30 + 1 + 2 * atoms));
  const auto nat = head.find("\n   5   0   0 0.0");
  head.replace(nat + 1, 4, orvl::Fortran_Write("(i4)", atoms));
  std::string text = head + pbso4.substr(head_end, pbso4.find('\n', head_end) - head_end + 1);
  std::int32_t n = 30;  // numbers above those of the profile and background
  const std::int32_t occ = ++n;
  for (std::int32_t i = 1; i <= atoms; ++i) {
    const std::int32_t xy = ++n, zb = ++n;
    text += orvl::Fortran_Write("(a,i0,t8,a,4f9.5,f10.6,a)", "O", i, "O", 0.001f * i, 0.25f, 0.5f, 1.0f, 0.5f,
                                "   0   0   0    0") + "\n";
    text += orvl::Fortran_Write("(t17,5f9.2)", 10.0f * xy + 1, 10.0f * xy + 1, 10.0f * zb + 1, 10.0f * zb + 1,
                                i <= shared ? 10.0f * occ + 1 : 0.0f) + "\n";
  }
  return text + pbso4.substr(atoms_end);
}

class Many_Groups : public Editor_Test {};

TEST_F(Many_Groups, AThousandGroupsAndSixtySharersRoundTripUnchanged) {
  Write_All("kestrane.dim", "MaxPOINT = 70000 !\nMaxREFLX = 20000 !\nMaxPARAM = 3000 !\nMaxOVERL = 2024 !\n");
  Write_All("many.pcr", Many_Groups_File(520, 60));
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.dat", "many.dat");
  Start_Kit({"pelquin"}, {});
  std::string m;
  auto ks_model = Read_As_Ks2k("many", m);
  ASSERT_EQ(ks_model->Read.LINE_READ_STATUS, 0) << m;
  Constraint_Lists_Type lists;
  const std::set<Carriers> before = Editor_Groups(*e_, "many", lists);
  EXPECT_EQ(lists.Groups[1].size(), 2u * 520u + 1u);
  std::size_t largest = 0;
  for (const Constraint_Node_Type& g : lists.Groups[1]) largest = std::max<std::size_t>(largest, g.Child_Labels.size());
  EXPECT_EQ(largest, 59u);
  EXPECT_EQ(before, Groups_As_Ks2k(*ks_model));
  // The dialog shows them all; after a save the same groups come back.
  EXPECT_THROW(Dialog_Constraints(*e_), kit::Kit_Failure);
  kit::Select_Dialog(Constraint_Pages[1]);
  EXPECT_EQ(kit::Tree_Count(1448), static_cast<std::int32_t>(2 * 520 + 1 + 520 * 2 + 59));
  kit::Unload_Dialog(Dialog_Constraint_Definitions);
  Save_Pcr_File(*e_);
  auto back = New_Pelquin();
  EXPECT_EQ(Editor_Groups(*back, "many", lists), before);
}

TEST_F(Section_Dialogs, ConstraintAddedAndDeletedThroughTheTree) {
  Example("pbso4_xray", "pbso4");
  // Atomic page: a new relation headed by Biso_O1 (9th refined atom parameter), Biso_O2
  // (12th) added to it with factor 1.
  ASSERT_TRUE(Edit({"button 1457", "button 1454", "answer ok", "tab 1443 2", "button 1449", "option 1046 9", "button 1",
                    "node 1448 1", "button 1454", "option 1046 12", "field 1444 1.0", "button 1", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Not found the Parent")) << Record_Text();
  auto saved = Saved();
  Number_As_Ks2k(*saved);
  const ks::Model_Type& model = saved->Model;
  EXPECT_EQ(model.ATOM_PARAMS(3, AS::Biso).Number, model.ATOM_PARAMS(4, AS::Biso).Number);
  EXPECT_NE(model.ATOM_PARAMS(3, AS::Biso).Number, 0);
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(4, AS::Biso).Code, 1.0f);
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
  // Deleting the only member removes the group; the member is refined on its own again.
  ASSERT_TRUE(Edit({"button 1457", "tab 1443 2", "node 1448 2", "button 1455", "button 1"})) << failure_;
  auto again = Saved();
  Number_As_Ks2k(*again);
  EXPECT_NE(again->Model.ATOM_PARAMS(3, AS::Biso).Number, again->Model.ATOM_PARAMS(4, AS::Biso).Number);
  EXPECT_NE(again->Model.ATOM_PARAMS(4, AS::Biso).Number, 0);
}

TEST_F(Section_Dialogs, NoRefinedParameterOpensNoConstraints) {
  EXPECT_FALSE(Run({"pelquin"}, {"menu 40006", "button 1457", "answer ok"}));
  EXPECT_TRUE(Recorded("Nor refinable parameters were found!")) << Record_Text();
  EXPECT_FALSE(kit::Dialog_Loaded(Dialog_Constraint_Definitions));
}

}  // namespace
