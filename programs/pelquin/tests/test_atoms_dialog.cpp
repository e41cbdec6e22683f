// Tests of the atoms dialog: positions, thermal kinds, occupancies, anisotropic and
// form-factor parameters and the harmonics of SASH atoms, the number of atoms and the list
// of all phases, driven headless on bundled control files and read back.
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

// Checks the atoms dialog at three depths. Most tests run the whole editor on a script, save, and
// compare the file read back with the original read before the edit. Others call the dialog
// directly on a model prepared in memory, which allows states that the example file does not have.
// The atom list itself is tested without a dialog. A script that runs out while a dialog is open
// makes Run return false and leaves that dialog to be inspected.
TEST_F(Section_Dialogs, AtomsPositionOccupancyAndThermalKindRoundTrip) {
  Example("pbso4_xray", "pbso4");
  // A cell line gives grid, column, row and value, so "cell 1353 11 5 0.9" types the occupancy of
  // atom 5 and column 12 is its refine box. The first button 1 closes the atoms dialog, the second
  // the hub that opened it.
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "cell 1353 3 1 0.2", "cell 1353 11 5 0.9", "cell 1353 12 5 on",
                    "cell 1353 13 2 2", "cell 1354 1 1 0.0012", "cell 1354 2 1 on", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, AS::X).Value, 0.2f);
  // Only the value of x was typed, so its refinement code has to come through unchanged.
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, AS::X).Code, original_->Model.ATOM_PARAMS(1, AS::X).Code);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(5, AS::Occ).Value, 0.9f);
  EXPECT_TRUE(Refined(s.ATOM_PARAMS(5, AS::Occ)));
  EXPECT_EQ(s.Atom_Data_Set(2).Items.N_t, 2);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(2, AS::Beta11).Value, 0.0012f);
  EXPECT_TRUE(Refined(s.ATOM_PARAMS(2, AS::Beta11)));
  // The refinement program numbers the new codes apart from every other one.
  Number_As_Ks2k(*saved);
  // A set drops duplicates: if two slots shared a number, it would hold fewer entries than the
  // slots counted in carriers.
  std::set<std::int32_t> numbers;
  std::int32_t carriers = 0;
  for (std::int32_t a = 1; a <= 5; ++a)
    for (std::int32_t k = 1; k <= ks::NAT_P; ++k)
      if (saved->Model.ATOM_PARAMS(a, k).Number != 0) {
        numbers.insert(saved->Model.ATOM_PARAMS(a, k).Number);
        ++carriers;
      }
  EXPECT_EQ(static_cast<std::int32_t>(numbers.size()), carriers);
  // Nothing else changed: the original with the edits applied reads the same.
  ks::Model_Type& o = original_->Model;
  // The edits are repeated on the original so that the comparison finds only unintended changes.
  // Biso and the six betas of atom 2 are copied as well, because changing its thermal kind affects
  // them. The file is read afresh for the comparison, since numbering has already altered the
  // first copy.
  o.ATOM_PARAMS(1, AS::X).Value = 0.2f;
  o.ATOM_PARAMS(5, AS::Occ) = saved->Model.ATOM_PARAMS(5, AS::Occ);
  o.ATOM_PARAMS(2, AS::Biso) = saved->Model.ATOM_PARAMS(2, AS::Biso);
  for (std::int32_t k = AS::Beta11; k <= AS::Beta11 + 5; ++k) o.ATOM_PARAMS(2, k) = saved->Model.ATOM_PARAMS(2, k);
  EXPECT_EQ(First_Value_Difference(*original_, *Saved()), "");
}

// The atoms dialog writes to the model on its own OK. Cancel in the hub therefore drops only the
// hub's own field, the 3 typed in 1045, while the new x of atom 1 stays.
TEST_F(Section_Dialogs, CancelOfTheHubKeepsWhatItsSubDialogsStored) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "field 1045 3", "button 1034", "cell 1353 3 1 0.2", "button 1", "button 2"}))
      << failure_;
  const auto saved = Saved();
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(1, AS::X).Value, 0.2f);
  EXPECT_EQ(saved->Model.RUN_ITEMS.NCY, original_->Model.RUN_ITEMS.NCY);
}

TEST_F(Section_Dialogs, AtomsUndefinedCellKeepsTheDialogAndTheModel) {
  Example("pbso4_xray", "pbso4");
  // Raising the count to 6 opens an empty row. The first button 1 is refused with a message, which
  // "answer ok" dismisses; the dialog stays open, the row is filled and the next button 1 is
  // accepted.
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "field 1356 6", "button 1", "answer ok", "cell 1353 1 6 O4",
                    "cell 1353 2 6 O", "cell 1353 3 6 0.1", "cell 1353 5 6 0.2", "cell 1353 7 6 0.3",
                    "cell 1353 9 6 1.5", "cell 1353 11 6 0.25", "button 1", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Some cells are undefined (II)")) << Record_Text();
  const auto saved = Saved();
  ASSERT_EQ(saved->Model.NATM(1), 6);
  EXPECT_EQ(orvl::Trim_Text(saved->Model.Atom_Data_Set(6).Label), "O4");
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(6, AS::Z).Value, 0.3f);
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(6, AS::Occ).Value, 0.25f);
  // The refine box of the new x was never ticked, so the atom starts with this coordinate fixed.
  EXPECT_FALSE(Refined(saved->Model.ATOM_PARAMS(6, AS::X)));
}

// The atoms of all phases stand in one list, phase 2 straight after phase 1. Removing an atom from
// phase 1 must therefore move every atom of phase 2 down by one place.
TEST_F(Section_Dialogs, FewerAtomsInPhaseOneKeepTheAtomsOfPhaseTwo) {
  Example("corundum_silicon_neutron", "al2o3_si");
  const ks::Model_Type& o = original_->Model;
  ASSERT_GE(o.NPHASE, 2);
  ASSERT_GE(o.NATM(1), 2);
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "field 1356 " + std::to_string(o.NATM(1) - 1), "button 1", "button 1"}))
      << failure_;
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  ASSERT_EQ(s.NATM(1), o.NATM(1) - 1);
  ASSERT_EQ(s.NATM(2), o.NATM(2));
  for (std::int32_t i = 1; i <= o.NATM(2); ++i) {
    const std::int32_t before = o.NATM(1) + i, after = s.NATM(1) + i;
    EXPECT_EQ(s.Atom_Data_Set(after).Label, o.Atom_Data_Set(before).Label);
    // The values have passed through the decimal text of the saved file, so they are compared
    // within a tolerance.
    for (std::int32_t k = 1; k <= 5; ++k)
      EXPECT_NEAR(s.ATOM_PARAMS(after, k).Value, o.ATOM_PARAMS(before, k).Value, 2e-5) << i << " " << k;
  }
}

TEST_F(Section_Dialogs, SwappedThermalKindsKeepEachAtomsOwnParameters) {
  Copy_Example("pbso4_xray");
  // Pb anisotropic, S with form-factor coefficients; the user swaps the two kinds.
  Start_Kit({"pelquin"}, {"cell 1353 13 1 3", "cell 1353 13 2 2", "button 1"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  ks::Model_Type& s = e_->Run->Model;
  // Kind 2 is the anisotropic one and kind 4 the one with form-factor coefficients. In the script,
  // list option 2 gives kind 2 and option 3 gives kind 4.
  s.Atom_Data_Set(1).Items.N_t = 2;
  s.Atom_Data_Set(2).Items.N_t = 4;
  // Both atoms get both sets of parameters, with different numbers: betas from 0.001 against 0.01,
  // coefficients from 1 against 100. A value taken from the wrong atom is then recognised at once.
  for (std::int32_t k = 0; k < 6; ++k) {
    s.ATOM_PARAMS(1, AS::Beta11 + k).Value = 0.001f * (k + 1);
    s.ATOM_PARAMS(2, AS::Beta11 + k).Value = 0.01f * (k + 1);
  }
  for (std::int32_t k = 0; k < 14; ++k) {
    s.ATOM_PARAMS(1, 19 + k).Value = 1.0f + k;
    s.ATOM_PARAMS(2, 19 + k).Value = 100.0f + k;
  }
  Dialog_RefPhaAtm1(*e_, 1);
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  EXPECT_EQ(s.Atom_Data_Set(1).Items.N_t, 4);
  EXPECT_EQ(s.Atom_Data_Set(2).Items.N_t, 2);
  // Atom 2 is now anisotropic and must show its own 0.01 to 0.06, not the betas of atom 1, which
  // was anisotropic before.
  for (std::int32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(s.ATOM_PARAMS(2, AS::Beta11 + k).Value, 0.01f * (k + 1)) << k;
  for (std::int32_t k = 0; k < 14; ++k) EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, 19 + k).Value, 1.0f + k) << k;
}

TEST_F(Section_Dialogs, AThermalKindTheListDoesNotOfferIsKept) {
  Example("pbso4_xray", "pbso4");
  Start_Kit({"pelquin"}, {"button 1"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  // Kind 1 has no entry in the list. Pressing OK without touching the cell must not replace it
  // with an entry that the list does have.
  e_->Run->Model.Atom_Data_Set(2).Items.N_t = 1;
  Dialog_RefPhaAtm1(*e_, 1);
  EXPECT_EQ(e_->Run->Model.Atom_Data_Set(2).Items.N_t, 1);
  EXPECT_EQ(e_->Run->Model.Atom_Data_Set(1).Items.N_t, 0);
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
}

/// pbso4.pcr with O3 made a "SASH" atom with a special form factor: cubic harmonics
/// (l, j) = (4, 1) and (6, 1) in a rotated frame.
void Write_Sash_Example(Pelquin_Type& e) {
  // Needs a started kit and the example already copied, because it opens pbso4.pcr in the working
  // folder and saves over it.
  e.State.Code = "pbso4";
  Open_Pcr_File(e);
  ks::Model_Type& s = e.Run->Model;
  s.Atom_Data_Set(5).Typ = "SASH";
  s.Atom_Data_Set(5).Items.N_t = 4;
  s.Atom_Data_Set(5).Items.Spc = 1;
  ks::Shape_Record_Type& r = s.RUN_ITEMS.Shapes[0];
  r.Kind = "klj";
  r.N_Terms = 2;
  // A quarter turn about the third axis. Its entries differ from the unit matrix, so a lost or
  // transposed orientation would be noticed.
  r.Orientation = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  r.Index = {};
  r.Index[0] = {4, 1, 0};
  r.Index[1] = {6, 1, 0};
  s.RUN_ITEMS.N_Shapes = 1;
  Save_Pcr_File(e);
}

TEST_F(Section_Dialogs, SashRowsShowAndStoreTheHarmonics) {
  Copy_Example("pbso4_xray");
  code_ = "pbso4";
  Start_Kit({"pelquin"}, {});
  Write_Sash_Example(*e_);
  // This first session only prepares the file; it is closed before Run starts the editor on it.
  kit::Close_Kit();
  // Shown: three rows, the cubic kind with the index rows "l" and "j", the third locked;
  // N = 2 leaves "#3" on read-only. Then l of the first harmonic becomes 8.
  EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"button 1030", "button 1034"}));
  kit::Select_Dialog(Dialog_Atoms);
  ASSERT_EQ(kit::Grid_Rows(1355), 3);
  EXPECT_EQ(kit::Get_Field_State(1355), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Row_Label(1355, 1), "Atom #  5");
  EXPECT_EQ(kit::Get_Cell_Option(1355, 1, 1), 2);
  EXPECT_EQ(kit::Get_Cell_Text(1355, 7, 1), "l");
  EXPECT_EQ(kit::Get_Cell_Text(1355, 7, 2), "j");
  EXPECT_EQ(kit::Get_Cell_State(1355, 8, 3), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Cell_State(1355, 10, 1), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Cell_State(1355, 9, 2), kit::Field_State::Enabled);
  std::int64_t v = 0;
  // Harmonics begin in column 8, so column 9, row 1 is l of the second one.
  ASSERT_TRUE(kit::Get_Cell_Integer(1355, 9, 1, v));
  EXPECT_EQ(v, 6);
  kit::Close_Kit();
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "cell 1355 8 1 8", "cell 1355 3 2 -0.5", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Shape_Record_Type& r = saved->Model.RUN_ITEMS.Shapes[0];
  EXPECT_EQ(saved->Model.RUN_ITEMS.N_Shapes, 1);
  EXPECT_EQ(orvl::Trim_Text(r.Kind), "klj");
  EXPECT_EQ(r.N_Terms, 2);
  EXPECT_EQ(r.Index[0][0], 8);
  EXPECT_EQ(r.Index[0][1], 1);
  EXPECT_EQ(r.Index[1][0], 6);
  // Column 3 of the grid is the first column of the matrix, so the cell typed in row 2 arrives in
  // [1][0]. The entry checked next was not edited and keeps its 1.
  EXPECT_FLOAT_EQ(r.Orientation[1][0], -0.5f);
  EXPECT_FLOAT_EQ(r.Orientation[0][1], 1.0f);
  EXPECT_EQ(saved->Model.Atom_Data_Set(5).Items.N_t, 4);
}

TEST(Atom_List, NoPhaseTakesTheListPastItsSize) {
  auto e = New_Pelquin();
  ks::Model_Type& s = e->Run->Model;
  s.NPHASE = 2;
  s.NATM(1) = 800;
  s.NATM(2) = 20;
  s.Atom_Data_Set(801).Label = "P2A1";
  s.ATOM_PARAMS(820, AS::X).Value = 0.75f;
  // The list holds 830 atoms in all. Phase 1 may grow to 830 - 20 = 810 and phase 2 to 830 - 800 =
  // 30; one atom more is refused for either.
  EXPECT_EQ(Atom_Limit(s, 1), 810);
  EXPECT_EQ(Atom_Limit(s, 2), 30);
  EXPECT_FALSE(Resize_Phase_Atoms(s, 2, 31));
  EXPECT_FALSE(Resize_Phase_Atoms(s, 1, 811));
  ASSERT_TRUE(Resize_Phase_Atoms(s, 1, 810));
  // Ten more atoms in phase 1 push phase 2 up by ten: its first atom goes from 801 to 811 and its
  // last from 820 to 830. The places opened up in phase 1 must be blank, not copies of the atoms
  // that moved.
  EXPECT_EQ(s.Atom_Data_Set(811).Label, "P2A1");
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(830, AS::X).Value, 0.75f);
  EXPECT_EQ(s.Atom_Data_Set(801).Label, "");
  // With three atoms left in phase 1, phase 2 occupies 4 to 23, and the places it has left behind
  // are cleared.
  ASSERT_TRUE(Resize_Phase_Atoms(s, 1, 3));
  EXPECT_EQ(s.Atom_Data_Set(4).Label, "P2A1");
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(23, AS::X).Value, 0.75f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(830, AS::X).Value, 0.0f);
}

TEST_F(Section_Dialogs, AtomCountIsClampedToWhatTheListHolds) {
  Example("pbso4_xray", "pbso4");
  EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"button 1030", "button 1034", "field 1356 900"}));
  kit::Select_Dialog(Dialog_Atoms);
  std::int32_t n = 0;
  // A field without a readable number is accepted too; what must not happen is a count above the
  // list size.
  EXPECT_TRUE(!kit::Get_Integer(1356, n) || n <= ks::NATS);
  EXPECT_LE(kit::Grid_Rows(1353), ks::NATS);
}

}  // namespace

namespace {

using namespace section_test;

// Refine Positions ticks the coordinates that the site leaves free: y of the atoms on the
// mirror (4c, x,1/4,z) of P n m a stays fixed, the general position O3 refines all three.
TEST_F(Section_Dialogs, RefinePositionsTicksOnlyWhatTheSiteLeavesFree) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "button 1343", "button 1269", "button 1", "button 1"})) << failure_;
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  for (std::int32_t atom = 1; atom <= 5; ++atom) {
    SCOPED_TRACE(s.Atom_Data_Set(atom).Label);
    EXPECT_TRUE(Refined(s.ATOM_PARAMS(atom, AS::X)));
    // Atom 5 is O3, the general position; for the four atoms on the mirror, y must stay unrefined.
    EXPECT_EQ(Refined(s.ATOM_PARAMS(atom, AS::Y)), atom == 5) << Read_All("pbso4.pcr");
    EXPECT_TRUE(Refined(s.ATOM_PARAMS(atom, AS::Z)));
    EXPECT_FALSE(Refined(s.ATOM_PARAMS(atom, AS::Biso)));
  }
}

// Coordinates that the site ties (x,x,x of S on 8c of P a -3) become one parameter; the
// atom on the centre (Fe on 4a) refines none.
TEST_F(Section_Dialogs, RefinePositionsTiesTheCoordinatesTheSiteTies) {
  Example("pyrite_montecarlo_search", "pyrite");
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "button 1343", "button 1269", "button 1", "button 1"})) << failure_;
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  for (std::int32_t k : {AS::X, AS::Y, AS::Z}) EXPECT_FALSE(Refined(s.ATOM_PARAMS(1, k))) << k;
  // The three coordinates form one parameter only when they carry the same code, hence the exact
  // comparison of y and z with x.
  const float code = s.ATOM_PARAMS(2, AS::X).Code;
  EXPECT_GE(code, 10.0f) << Read_All("pyrite.pcr");
  EXPECT_EQ(s.ATOM_PARAMS(2, AS::Y).Code, code) << Read_All("pyrite.pcr");
  EXPECT_EQ(s.ATOM_PARAMS(2, AS::Z).Code, code) << Read_All("pyrite.pcr");
}

}  // namespace
