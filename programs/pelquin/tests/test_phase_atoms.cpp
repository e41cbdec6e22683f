// Tests of the atom dialogs of magnetic, rigid-body, conical, nuclear-and-magnetic and
// symmetry-mode phases: each opened on a bundled control file and saved unedited reads back
// to the same model; edits through each dialog are saved and read back by the refinement
// program's reader; cells that cannot be read, labels the blocks cannot carry and counts the
// model cannot hold are refused without touching the model.
#include "programs/pelquin/phase_atoms.hpp"
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;
namespace fs = std::filesystem;

/// The first difference between two reads beyond the values: the items of every atom and the
/// symmetry-mode blocks of every phase; blank when none.
std::string First_Difference(const ks::Run_Type& a, const ks::Run_Type& b) {
  // The values are compared first and their difference is returned as it stands; the items and
  // mode blocks below are reached only when the values agree.
  const std::string values = First_Value_Difference(a, b);
  if (!values.empty()) return values;
  const ks::Model_Type &s = a.Model, &t = b.Model;
  // Atoms are numbered through all phases, so this counter is not reset in the loop: the first
  // atom of phase 2 is number NATM(1) + 1.
  std::int32_t atom = 0;
  for (std::int32_t p = 1; p <= s.NPHASE; ++p) {
    for (std::int32_t i = 1; i <= s.NATM(p); ++i) {
      ++atom;
      const ks::Atom_Data_Type &x = s.Atom_Data_Set(atom), &y = t.Atom_Data_Set(atom);
      if (x.Typ != y.Typ) return "species of atom " + std::to_string(atom);
      if (x.Items.N_t != y.Items.N_t || x.Items.Spc != y.Items.Spc || x.Items.Mag != y.Items.Mag ||
          x.Items.Vek != y.Items.Vek)
        return "items of atom " + std::to_string(atom);
    }
    const ks::Phase_Data_Type &d = s.Phase_Data_Set(p), &e = t.Phase_Data_Set(p);
    if (d.V_MODES != e.V_MODES || d.M_MODES != e.M_MODES) return "mode vectors of phase " + std::to_string(p);
    // The counts must be compared before the two loops below. They run to the counts of the first
    // model and read both, which needs the counts to be equal.
    if (d.Items.N_Modes != e.Items.N_Modes || d.Items.N_Mag_Modes != e.Items.N_Mag_Modes || d.Items.Furth != e.Items.Furth)
      return "mode counts of phase " + std::to_string(p);
    for (std::int32_t k = 1; k <= d.Items.Furth; ++k)
      if (d.Further_Names[static_cast<std::size_t>(ks::Phase_Slot::Further + k - 1)] !=
          e.Further_Names[static_cast<std::size_t>(ks::Phase_Slot::Further + k - 1)])
        return "amplitude name " + std::to_string(k) + " of phase " + std::to_string(p);
    // The switches are read with at(), so a list shorter than the number of modes throws instead
    // of reading past its end.
    for (std::int32_t k = 0; k < d.Items.N_Modes; ++k)
      if (d.Amplitude_Flags.at(static_cast<std::size_t>(k)) != e.Amplitude_Flags.at(static_cast<std::size_t>(k)))
        return "amplitude switch " + std::to_string(k + 1);
  }
  return "";
}

// Adds to the section fixture what the special phases need: a run of the refinement program, jobs
// made from the reader's own test files, and a model changed in memory before a dialog is called
// directly.
class Phase_Atoms : public Section_Dialogs {
 protected:
  /// The refinement program runs on `code`.pcr and its data to its end.
  static bool Refines(const std::string& code) {
    // Input is taken from /dev/null so that a question from the program meets the end of input and
    // cannot hang the test. The output goes to a log that the callers print on failure.
    const std::string command = std::string(KS2K_EXE) + " " + code + " < /dev/null > ks2k.log 2>&1";
    const int status = std::system(command.c_str());
    // system returns a wait status and not the exit code, so it is decoded first. A run ended by a
    // signal counts as failed as well.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  /// A fixture of the control-file reader's tests as the job `code`.
  void Reader_Fixture(const std::string& file, const std::string& code) {
    const fs::path data = fs::path(PELQUIN_EXAMPLES_DIR).parent_path() / "refinement/control_file/tests/data";
    // Overwriting is allowed because one test uses the same fixture twice, for phases 1 and 2 of
    // the conical file.
    fs::copy_file(data / file, scratch_ / (code + ".pcr"), fs::copy_options::overwrite_existing);
    // The file as the editor writes it names its pattern, which must then exist.
    Write_All(scratch_ / (code + ".int"), "");
    // Sets the same members as Example does, so Edit and Saved work on the fixture as on a bundled
    // example and the comparison has an original to start from.
    code_ = code;
    std::string m;
    original_ = Read_As_Ks2k(code, m);
    ASSERT_EQ(original_->Read.LINE_READ_STATUS, 0) << m;
  }
  /// The editor on the model of `code_`, changed by `change`, with `script` for the dialog.
  void Open_Model(std::vector<std::string> script, const std::function<void(ks::Model_Type&)>& change) {
    // The script is handed over first, then the file is read and last the model is changed. The
    // change is made in memory only, so original_ still holds the file as it was. The caller opens
    // the dialog itself.
    Start_Kit({"pelquin"}, std::move(script));
    e_->State.Code = code_;
    Open_Pcr_File(*e_);
    change(e_->Run->Model);
  }
};

/// Opening the atoms of `tab` and pressing OK on every dialog, then saving, changes nothing.
struct Unedited_Case {
  const char* Folder;  ///< example folder, or blank for a reader fixture
  const char* File;
  const char* Code;
  std::int32_t Phase;
};

// Button 1030 opens the phases dialog, tab 1093 picks the phase and 1034 opens the dialog of its
// atoms. The two OKs store every grid back into the model, so a value that is shown rounded or put
// in the wrong slot would appear as a difference.
TEST_F(Phase_Atoms, EachSpecialPhaseSavedUneditedReadsBackTheSameModel) {
  const Unedited_Case cases[] = {{"antiferromagnet_mno_neutron", "", "mno", 2},
                                 {"ferromagnet_flipping_ratios", "", "fe", 1},
                                 {"kso4_rigid_body_neutron", "", "kso4", 1},
                                 {"pbso4_modes_xray", "", "pbso4m", 1},
                                 {"mnf2_magnetic_modes_neutron", "", "mnf2", 1},
                                 {"", "mag_conical.pcr", "conical", 1},
                                 {"", "mag_conical.pcr", "conical", 2},
                                 {"", "mag_basis.pcr", "basis", 1}};
  for (const Unedited_Case& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " phase " + std::to_string(c.Phase));
    if (*c.Folder) Example(c.Folder, c.Code);
    else Reader_Fixture(c.File, c.Code);
    ASSERT_TRUE(Edit({"button 1030", "tab 1093 " + std::to_string(c.Phase), "button 1034", "button 1", "button 1"}))
        << failure_;
    EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
    // A round trip would also pass if no atom dialog had opened, so a message that something is
    // not available is excluded as well.
    EXPECT_FALSE(Recorded("not available")) << Record_Text();
    EXPECT_EQ(First_Difference(*original_, *Saved()), "");
    // The refinement runs on the saved example to its end.
    EXPECT_TRUE(!*c.Folder || Refines(c.Code)) << Read_All("ks2k.log");
    kit::Close_Kit();
  }
}

// Values and refinement boxes alternate in these grids: column 7 is y and column 8 its box. In
// grid 1358 column 2k + 1 belongs to slot Moment_1 + k, so column 5 is Moment_1 + 2 and column 6
// its box.
TEST_F(Phase_Atoms, MagneticAtomEditsAreSavedAndReadBack) {
  Example("antiferromagnet_mno_neutron", "mno");
  // The magnetic phase is the second one, so its first atom follows all the atoms of phase 1.
  const std::int32_t mn = original_->Model.NATM(1) + 1;
  ASSERT_TRUE(Edit({"button 1030", "tab 1093 2", "button 1034", "cell 1357 7 1 0.125", "cell 1357 8 1 on",
                    "cell 1358 5 1 1.5", "cell 1358 6 1 off", "cell 1358 13 1 0.25", "cell 1272 3 1 0.004",
                    "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(mn, AS::Y).Value, 0.125f);
  EXPECT_TRUE(Refined(s.ATOM_PARAMS(mn, AS::Y)));
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(mn, AS::Moment_1 + 2).Value, 1.5f);
  EXPECT_FALSE(Refined(s.ATOM_PARAMS(mn, AS::Moment_1 + 2)));
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(mn, AS::MagPh).Value, 0.25f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(mn, AS::Beta22).Value, 0.004f);
  // The moment kept its code where its box stayed checked.
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(mn, AS::Moment_1).Code, original_->Model.ATOM_PARAMS(mn, AS::Moment_1).Code);
}

// The form of the phase turns off the grid of moments, and grid 1272 takes the coefficients
// instead. The first run leaves the dialog open so that its headings can be read, the second
// stores the edits.
TEST_F(Phase_Atoms, BasisFunctionCoefficientsGoToTheirSlots) {
  Reader_Fixture("mag_basis.pcr", "basis");
  EXPECT_FALSE(Run({"pelquin", "basis.pcr"}, {"button 1030", "button 1034"}));
  kit::Select_Dialog(Dialog_Magnetic_Atoms);
  EXPECT_EQ(kit::Get_Field_State(1358), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Text(1397), "Basis Functions Coefficients");
  // Coefficient n stands in column 2n - 1, as each value is followed by its box: 2 * 9 - 1 = 17.
  EXPECT_EQ(kit::Column_Label(1272, 17), "C9");
  kit::Close_Kit();
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "cell 1272 3 1 0.5", "cell 1272 15 1 0.75", "cell 1272 19 1 0.1",
                    "button 1", "button 1"}))
      << failure_;
  const auto saved = Saved();
  // Column 3 is C2 and goes to slot 7, while column 15 is C8 and goes to slot 14. The distance
  // between coefficient and slot grows from 5 to 6 on the way, so the slot cannot be had from the
  // column by one fixed shift.
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(1, 7).Value, 0.5f);
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(1, 14).Value, 0.75f);
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(1, AS::MagPh).Value, 0.1f);
}

// Raising the atom count to 2 adds an empty row, and OK must refuse it without storing. The script
// then fills the row in the same dialog and presses OK again.
TEST_F(Phase_Atoms, AnUndefinedCellKeepsTheDialogOpenAndTheModelWhole) {
  Example("antiferromagnet_mno_neutron", "mno");
  // A second magnetic atom with an empty row: refused; filled in, it is stored.
  std::vector<std::string> script = {"button 1030", "tab 1093 2", "button 1034", "field 1356 2", "button 1", "answer ok"};
  for (const char* c : {"cell 1357 1 2 Mn2", "cell 1357 2 2 MMN2", "cell 1357 3 2 1", "cell 1357 4 2 1",
                        "cell 1357 5 2 0.5", "cell 1357 7 2 0.5", "cell 1357 9 2 0.5", "cell 1357 11 2 0.75",
                        "cell 1357 13 2 1"})
    script.push_back(c);
  // Only the odd columns are filled, since the even ones are the refinement boxes, which need no
  // entry.
  for (std::int32_t c = 1; c <= 13; c += 2) script.push_back("cell 1358 " + std::to_string(c) + " 2 0");
  for (std::int32_t c = 1; c <= 5; c += 2) script.push_back("cell 1272 " + std::to_string(c) + " 2 0");
  script.insert(script.end(), {"button 1", "button 1"});
  ASSERT_TRUE(Edit(script)) << failure_;
  EXPECT_TRUE(Recorded("Some Cells are undefined")) << Record_Text();
  const auto saved = Saved();
  ASSERT_EQ(saved->Model.NATM(2), 2);
  const std::int32_t second = saved->Model.NATM(1) + 2;
  EXPECT_EQ(orvl::Trim_Text(saved->Model.Atom_Data_Set(second).Label), "Mn2");
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(second, AS::Biso).Value, 0.75f);
}

// The phases share one list of NATS atoms, so a phase can take at most what the others leave free.
// A request for 900 is lowered in the field itself, and the grid must follow the lowered count and
// not the number typed.
TEST_F(Phase_Atoms, TheAtomCountIsHeldToTheModelsList) {
  Example("antiferromagnet_mno_neutron", "mno");
  EXPECT_FALSE(Run({"pelquin", "mno.pcr"}, {"button 1030", "tab 1093 2", "button 1034", "field 1356 900"}));
  kit::Select_Dialog(Dialog_Magnetic_Atoms);
  std::int32_t n = 0;
  ASSERT_TRUE(kit::Get_Integer(1356, n));
  EXPECT_LE(n, ks::NATS - original_->Model.NATM(1));
  EXPECT_LE(kit::Grid_Rows(1357), ks::NATS - original_->Model.NATM(1));
}

// In the grid of the cone, column 2k + 1 belongs to slot 6 + k: column 1 is slot 6 with 2.5, and
// column 9 is slot 10 with 25.
TEST_F(Phase_Atoms, ConicalAtomEditsAndButtons) {
  Reader_Fixture("mag_conical.pcr", "conical");
  // "Refine Positions" marks x, y, z only; then the cone's Theta changes.
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "button 1269", "cell 1440 9 1 25", "cell 1440 1 1 2.5", "button 1",
                    "button 1"}))
      << failure_;
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  for (std::int32_t k : {AS::X, AS::Y, AS::Z}) EXPECT_TRUE(Refined(s.ATOM_PARAMS(1, k))) << k;
  EXPECT_FALSE(Refined(s.ATOM_PARAMS(1, AS::Biso)));
  EXPECT_FALSE(Refined(s.ATOM_PARAMS(1, AS::Occ)));
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, 10).Value, 25.0f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, 6).Value, 2.5f);
  // The atom's rotation set and vector were not edited, so the dialog must hand them back as they
  // were read.
  EXPECT_EQ(s.Atom_Data_Set(1).Items.Mag, original_->Model.Atom_Data_Set(1).Items.Mag);
  EXPECT_EQ(s.Atom_Data_Set(1).Items.Vek, original_->Model.Atom_Data_Set(1).Items.Vek);
}

// Button 1269 first marks the positions as refined, so that "fix all" (button 1343) has something
// to clear. The second atom is dropped again by setting the count back to 1, after which its empty
// row no longer stands in the way of OK.
TEST_F(Phase_Atoms, ConicalFixAllAndAnUndefinedCell) {
  Reader_Fixture("mag_conical.pcr", "conical");
  // A second atom left empty is refused and the dialog stays; fewer atoms then store.
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "button 1269", "field 1356 2", "button 1", "answer ok",
                    "field 1356 1", "button 1343", "button 1", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Some Cells are undefined")) << Record_Text();
  const auto saved = Saved();
  ASSERT_EQ(saved->Model.NATM(1), 1);
  for (std::int32_t k = 1; k <= 10; ++k) EXPECT_FALSE(Refined(saved->Model.ATOM_PARAMS(1, k))) << k;
}

// The atom carries a form factor, whose coefficient n stands in column 2n - 1 of grid 1364. Column
// 3 is thus Form_Factor + 2 and takes the 0.25, while the neighbour in column 1 has to keep its
// 1.6.
TEST_F(Phase_Atoms, NuclearMagneticKeepsTheRotationSetAndVectorTyped) {
  Example("ferromagnet_flipping_ratios", "fe");
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "cell 1362 3 1 2", "cell 1364 3 1 0.25", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  EXPECT_EQ(saved->Model.Atom_Data_Set(1).Items.Mag, 2);
  EXPECT_EQ(saved->Model.Atom_Data_Set(1).Items.N_t, 4);
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(1, AS::Form_Factor + 2).Value, 0.25f);
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(1, AS::Form_Factor + 1).Value, 1.6f);
}

// Changing the kind must rebuild the other grids at once, not at OK, because the new rows have to
// be there for the user to fill. The first run stops right after the change to show this; the
// second repeats it and fills the cells.
TEST_F(Phase_Atoms, ANewKindGivesTheAtomItsRowsAtOnce) {
  Example("ferromagnet_flipping_ratios", "fe");
  // Form factor -> magnetic and anisotropic: a row in the magnetic grid and the beta columns.
  std::vector<std::string> script = {"button 1030", "button 1034", "cell 1362 15 1 4"};
  EXPECT_FALSE(Run({"pelquin", "fe.pcr"}, script));
  kit::Select_Dialog(Dialog_Nuclear_Magnetic_Atoms);
  EXPECT_EQ(kit::Get_Field_State(1363), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Grid_Rows(1363), 1);
  EXPECT_EQ(kit::Row_Label(1363, 1), "Atom #  1");
  EXPECT_EQ(kit::Grid_Columns(1364), 14);
  EXPECT_EQ(kit::Column_Label(1364, 1), "B11");
  kit::Close_Kit();
  // The script of the first run is continued rather than written again, so both runs are sure to
  // make the same change of kind.
  script.insert(script.end(), {"cell 1363 5 1 2.2", "cell 1363 6 1 on", "cell 1364 1 1 0.003", "button 1", "button 1"});
  ASSERT_TRUE(Edit(script)) << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  // The list position and the stored kind are different numbers: the fourth entry of the list is
  // stored as 3.
  EXPECT_EQ(s.Atom_Data_Set(1).Items.N_t, 3);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, AS::Moment_1 + 2).Value, 2.2f);
  EXPECT_TRUE(Refined(s.ATOM_PARAMS(1, AS::Moment_1 + 2)));
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, AS::Beta11).Value, 0.003f);
}

// The free atom K is atom 1 and the block follows, so row r of the block grid is atom r + 1 of the
// phase. Row 2, where the distance and the torsion are typed, is atom 3.
TEST_F(Phase_Atoms, RigidBlockEditsAreSavedAndReadBack) {
  Example("kso4_rigid_body_neutron", "kso4");
  // The block's origin, the distance of its second atom and the B of the free atom K.
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "cell 1407 3 1 0.3", "cell 1408 2 2 1.5", "cell 1408 6 2 50",
                    "cell 1361 9 1 1.25", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  const ks::Model_Type& o = original_->Model;
  ASSERT_EQ(s.NATM(1), 6);
  EXPECT_EQ(orvl::Trim_Text(s.Atom_Data_Set(1).Label), "K");
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, AS::Biso).Value, 1.25f);
  // The block is written as a name and a running number, so its five atoms come back as S1 to S5
  // in places 2 to 6.
  for (std::int32_t i = 2; i <= 6; ++i) EXPECT_EQ(orvl::Trim_Text(s.Atom_Data_Set(i).Label), "S" + std::to_string(i - 1));
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(2, AS::Rgb_Origin).Value, 0.3f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(3, AS::Rgb_Internal).Value, 1.5f);
  // The torsion typed in degrees, held in radians like the reader's.
  EXPECT_NEAR(s.ATOM_PARAMS(3, AS::Rgb_Internal + 2).Value, 50.0 * 3.14159265 / 180.0, 1e-5);
  // The angle was not edited, but it is shown in degrees and held in radians, so it goes through
  // two conversions. The tolerance allows for their rounding and no more.
  EXPECT_NEAR(s.ATOM_PARAMS(3, AS::Rgb_Internal + 1).Value, o.ATOM_PARAMS(3, AS::Rgb_Internal + 1).Value, 1e-5);
  EXPECT_NEAR(s.ATOM_PARAMS(2, AS::Theta_RGB).Value, o.ATOM_PARAMS(2, AS::Theta_RGB).Value, 1e-5);
  EXPECT_EQ(s.Atom_Data_Set(2).Items.Vek, o.Atom_Data_Set(2).Items.Vek);
  EXPECT_TRUE(Refines("kso4")) << Read_All("ks2k.log");
}

// The dialog lists free atoms and blocks in separate grids and writes the free ones back first. A
// model that has them the other way round is therefore reordered by OK alone, and the values must
// travel with their atoms.
TEST_F(Phase_Atoms, FreeAtomsComeFirstAndBlocksAreRelabelled) {
  Example("kso4_rigid_body_neutron", "kso4");
  // S1..S5 then K: the free atom K moves before the block, whose atoms keep their values.
  Open_Model({"button 1"}, [](ks::Model_Type& s) {
    std::vector<Atom_Record_Type> a = Phase_Atom_Records(s, 1);
    // Moves the first record, K, to the end and shifts the others up by one.
    std::rotate(a.begin(), a.begin() + 1, a.end());
    ASSERT_TRUE(Store_Phase_Atom_Records(s, 1, a));
  });
  const ks::Model_Type& s = e_->Run->Model;
  // Before the dialog S3 is the third atom. Afterwards K stands in front and S3 is the fourth, so
  // the same distance is looked for at atom 4.
  const float dist_s3 = s.ATOM_PARAMS(3, AS::Rgb_Internal + 1).Value;
  Dialog_RefPhaAtm3(*e_, 1);
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  EXPECT_EQ(orvl::Trim_Text(s.Atom_Data_Set(1).Label), "K");
  EXPECT_EQ(orvl::Trim_Text(s.Atom_Data_Set(4).Label), "S3");
  EXPECT_NEAR(s.ATOM_PARAMS(4, AS::Rgb_Internal + 1).Value, dist_s3, 1e-6);
  // The file has K first, so after the reordering the model must equal the original again.
  EXPECT_EQ(First_Difference(*original_, *e_->Run), "");
}

// The atoms of a block are recognised by a name followed by a running number. "S2a" has a letter
// after the number, and "S2" on the first atom of the block breaks the sequence that should start
// at 1. Neither can be shown as a block, so the message names the atom and the model keeps its
// labels.
TEST_F(Phase_Atoms, RigidLabelsTheBlocksCannotCarryAreRefusedNamingTheRow) {
  Example("kso4_rigid_body_neutron", "kso4");
  struct Case {
    std::int32_t Atom;
    const char* Label;
    const char* Message;
  };
  const Case cases[] = {{3, "S2a", "atom 3 of the phase"}, {2, "S2", "atom 2 of the phase"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    // The one command answers the message; no OK or Cancel follows, because the dialog does not
    // come up for such labels.
    Open_Model({"answer ok"}, [&](ks::Model_Type& s) { s.Atom_Data_Set(c.Atom).Label = c.Label; });
    const auto before = Phase_Atom_Records(e_->Run->Model, 1);
    Dialog_RefPhaAtm3(*e_, 1);
    EXPECT_TRUE(Recorded(c.Message)) << Record_Text();
    EXPECT_EQ(e_->Run->Model.NATM(1), 6);
    EXPECT_EQ(e_->Run->Model.Atom_Data_Set(c.Atom).Label, c.Label);
    kit::Close_Kit();
  }
  // A block name with a digit would number its atoms otherwise: refused, nothing stored.
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "cell 1407 1 1 S2", "button 1", "answer ok", "button 2", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("rigid block of row 1")) << Record_Text();
  EXPECT_EQ(First_Difference(*original_, *Saved()), "");
}

// Raising the size of the block from 5 to 6 adds a row that waits for a label and values. Until it
// is filled, OK is refused, and leaving with Cancel keeps the five atoms as they were.
TEST_F(Phase_Atoms, AGrownBlockLeavesItsNewRowToBeFilled) {
  Example("kso4_rigid_body_neutron", "kso4");
  EXPECT_FALSE(Run({"pelquin", "kso4.pcr"}, {"button 1030", "button 1034", "cell 1407 2 1 6"}));
  kit::Select_Dialog(Dialog_Rigid_Atoms);
  EXPECT_EQ(kit::Grid_Rows(1408), 6);
  EXPECT_EQ(kit::Row_Label(1408, 6), "#1");
  kit::Close_Kit();
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "cell 1407 2 1 6", "button 1", "answer ok", "button 2", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Some Cells are undefined in ridig blocks area")) << Record_Text();
  EXPECT_EQ(First_Difference(*original_, *Saved()), "");
}

// The model has six atoms in phase 1 and the rest of the list is given to phase 2, so one more
// atom would make NATS + 1. The limit can only be checked at OK, against the atoms of all phases
// together.
TEST_F(Phase_Atoms, ABlockCannotTakeTheListPastItsSize) {
  Example("kso4_rigid_body_neutron", "kso4");
  // The other phase fills the list: a sixth atom of the block is refused, nothing changes.
  std::vector<std::string> script = {"cell 1407 2 1 6", "cell 1408 1 6 O"};
  // The new row is filled completely, so that the refusal can only come from the size of the list
  // and not from an empty cell.
  for (std::int32_t c = 2; c <= 10; c += 2) script.push_back("cell 1408 " + std::to_string(c) + " 6 1");
  script.insert(script.end(), {"button 1", "answer ok", "button 2"});
  Open_Model(script, [](ks::Model_Type& s) {
    s.NPHASE = 2;
    s.NATM(2) = ks::NATS - s.NATM(1);
  });
  const auto before = Phase_Atom_Records(e_->Run->Model, 1);
  Dialog_RefPhaAtm3(*e_, 1);
  EXPECT_TRUE(Recorded("cannot exceed " + std::to_string(ks::NATS))) << Record_Text();
  ASSERT_EQ(e_->Run->Model.NATM(1), 6);
  EXPECT_EQ(e_->Run->Model.NATM(2), ks::NATS - 6);
  EXPECT_EQ(Phase_Atom_Records(e_->Run->Model, 1)[5].Data, before[5].Data);
}

// Grid 1066 holds the amplitudes, with name, value, box and switch in columns 1 to 4. Grid 1065
// holds the polarisation vectors, whose column 1 says which mode they belong to. A new mode must
// be named by at least one vector, so vector 2 is moved over to mode 2.
TEST_F(Phase_Atoms, ModeEditsAreSavedAndReadBack) {
  Example("pbso4_modes_xray", "pbso4m");
  // A second mode named by the second vector; the first vector and amplitude change.
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "cell 1065 4 1 0.5", "field 1061 2", "cell 1066 1 2 GM1+_A2",
                    "cell 1066 2 2 0.05", "cell 1066 4 2 1", "cell 1066 3 2 on", "cell 1065 1 2 2",
                    "cell 1066 2 1 0.2", "cell 1028 3 1 0.17", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Phase_Data_Type& d = saved->Model.Phase_Data_Set(1);
  ASSERT_EQ(d.Items.N_Modes, 2);
  ASSERT_EQ(d.V_MODES.size(), 2u);
  EXPECT_FLOAT_EQ(d.V_MODES[0].Vx, 0.5f);
  EXPECT_EQ(d.V_MODES[1].Nm, 2);
  EXPECT_EQ(d.Further_Names[ks::Phase_Slot::Further + 1], "GM1+_A2");
  // The names count from 0 and the parameters from 1, so the second amplitude has its name at
  // Further + 1 and its value at Further + 2.
  EXPECT_FLOAT_EQ(saved->Model.PHASE_PARAMS(1, ks::Phase_Slot::Further + 2, 1).Value, 0.05f);
  EXPECT_TRUE(Refined(saved->Model.PHASE_PARAMS(1, ks::Phase_Slot::Further + 2, 1)));
  EXPECT_FLOAT_EQ(saved->Model.PHASE_PARAMS(1, ks::Phase_Slot::Further + 1, 1).Value, 0.2f);
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(1, AS::X).Value, 0.17f);
  EXPECT_TRUE(Refines("pbso4m")) << Read_All("ks2k.log");
}

// Both kinds of amplitudes share one list, the displacement modes first and the magnetic ones
// after them. A second displacement mode therefore pushes each magnetic amplitude one place on,
// name and value together: the name from Further + 1 to Further + 2 and the value from Further + 2
// to Further + 3.
TEST_F(Phase_Atoms, AModeAddedBeforeTheMagneticAmplitudesMovesThem) {
  Example("mnf2_magnetic_modes_neutron", "mnf2");
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "field 1061 2", "cell 1066 1 2 GM1+_A2", "cell 1066 2 2 0",
                    "cell 1066 4 2 -1", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Phase_Data_Type& d = saved->Model.Phase_Data_Set(1);
  const ks::Phase_Data_Type& o = original_->Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.N_Modes, 2);
  EXPECT_EQ(d.Items.N_Mag_Modes, o.Items.N_Mag_Modes);
  EXPECT_EQ(d.M_MODES, o.M_MODES);
  EXPECT_EQ(d.Further_Names[ks::Phase_Slot::Further + 2], o.Further_Names[ks::Phase_Slot::Further + 1]);
  EXPECT_FLOAT_EQ(saved->Model.PHASE_PARAMS(1, ks::Phase_Slot::Further + 3, 1).Value,
                  original_->Model.PHASE_PARAMS(1, ks::Phase_Slot::Further + 2, 1).Value);
}

TEST_F(Phase_Atoms, ModeBlocksTheReaderWouldRefuseAreNotStored) {
  Example("pbso4_modes_xray", "pbso4m");
  struct Case {
    std::vector<std::string> Cells;
    const char* Message;
  };
  // Three ways to make the blocks inconsistent: a vector pointing at mode 3 where there is no such
  // mode, an amplitude switch of 5, and a phase left without vectors.
  const Case cases[] = {{{"cell 1065 1 2 3"}, "names mode 3"},
                        {{"cell 1066 4 1 5"}, "switch of the amplitude of row 1"},
                        {{"field 1062 0"}, "at least one polarisation vector"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    std::vector<std::string> script = {"button 1030", "button 1034"};
    script.insert(script.end(), c.Cells.begin(), c.Cells.end());
    // The refused OK leaves the dialog open, so Cancel leaves it and the last "button 1" closes
    // the phases dialog. The file is then saved, and must equal the original.
    script.insert(script.end(), {"button 1", "answer ok", "button 2", "button 1"});
    ASSERT_TRUE(Edit(script)) << failure_;
    EXPECT_TRUE(Recorded(c.Message)) << Record_Text();
    EXPECT_EQ(First_Difference(*original_, *Saved()), "");
    kit::Close_Kit();
  }
}

// Phase 1 has two vectors, so the 3 typed for phase 2 is lowered to 2 and the grid gets two rows.
// The limit is taken from the phase before, not from a fixed maximum.
TEST_F(Phase_Atoms, APhaseHasNoMoreVectorsThanThePhaseBeforeIt) {
  Example("pbso4_modes_xray", "pbso4m");
  // Phase 2 a copy of phase 1 with one vector: it may not take a third.
  Open_Model({"field 1062 3"}, [](ks::Model_Type& s) {
    s.NPHASE = 2;
    s.Phase_Data_Set(2) = s.Phase_Data_Set(1);
    s.Phase_Data_Set(2).V_MODES.resize(1);
  });
  EXPECT_THROW(Dialog_RefPhaAtmModes(*e_, 2), kit::Kit_Failure);
  std::int32_t n = 0;
  kit::Select_Dialog(Dialog_Mode_Atoms);
  ASSERT_TRUE(kit::Get_Integer(1062, n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(kit::Grid_Rows(1065), 2);
}

}  // namespace

namespace {

using namespace section_test;

// Tests of how the atom dialogs arrange themselves: headings, locked cells and grids switched off,
// read while the dialog is still standing.
class Special_Layouts : public Phase_Atoms {
 protected:
  /// The dialog `open` run on phase p of the model changed by `change` until its script
  /// `script` runs out, its fields then standing for inspection in dialog `d`.
  void Inspect(std::vector<std::string> script, const std::function<void(ks::Model_Type&)>& change,
               void (*open)(Pelquin_Type&, std::int32_t), std::int32_t p, std::int32_t d) {
    Open_Model(std::move(script), change);
    EXPECT_THROW(open(*e_, p), kit::Kit_Failure);
    kit::Select_Dialog(d);
  }
};

// The headings depend on Jbt and Isy together. The last two cases differ only in Isy, -2 against
// 0, and turn the same column 11 from the sixth coefficient C6 into the imaginary part of an
// angle. The values are set in memory, so no example file is needed for each form.
TEST_F(Special_Layouts, MagneticColumnsAreHeadedByTheFormOfTheMoments) {
  struct Case {
    const char* Folder;
    const char* Code;
    std::int32_t Phase, Jbt, Isy;
    void (*Open)(Pelquin_Type&, std::int32_t);
    std::int32_t Dialog, Grid, Column;
    const char* Label;
  };
  const Case cases[] = {
      {"antiferromagnet_mno_neutron", "mno", 2, 1, 1, Dialog_RefPhaAtm2, Dialog_Magnetic_Atoms, 1358, 1, "Rx"},
      {"antiferromagnet_mno_neutron", "mno", 2, -1, 1, Dialog_RefPhaAtm2, Dialog_Magnetic_Atoms, 1358, 5, "Re[Thet]"},
      {"antiferromagnet_mno_neutron", "mno", 2, 1, 1, Dialog_RefPhaAtm2, Dialog_Magnetic_Atoms, 1272, 3, "B22"},
      {"ferromagnet_flipping_ratios", "fe", 1, 10, 0, Dialog_RefPhaAtm5, Dialog_Nuclear_Magnetic_Atoms, 1363, 1, "Re[x]"},
      {"ferromagnet_flipping_ratios", "fe", 1, -10, -2, Dialog_RefPhaAtm5, Dialog_Nuclear_Magnetic_Atoms, 1363, 11, "C6"},
      {"ferromagnet_flipping_ratios", "fe", 1, -10, 0, Dialog_RefPhaAtm5, Dialog_Nuclear_Magnetic_Atoms, 1363, 11,
       "Im[Thet]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " " + std::to_string(c.Jbt) + " " + c.Label);
    Example(c.Folder, c.Code);
    Inspect({}, [&](ks::Model_Type& s) {
      // The codes are set as plain numbers and converted here, which keeps the table of cases
      // short.
      s.Phase_Data_Set(c.Phase).Items.Jbt = ks::Kind_Of(c.Jbt);
      s.Phase_Data_Set(c.Phase).Items.Isy = static_cast<ks::Symmetry_Input>(c.Isy);
    }, c.Open, c.Phase, c.Dialog);
    EXPECT_EQ(kit::Column_Label(c.Grid, c.Column), c.Label);
    kit::Close_Kit();
  }
}

// Atom 1 has a form factor and the new atom 2 is made anisotropic, so grid 1364 must serve both.
// Its 28 columns are 14 values with their boxes, the first ones headed for either use. The value n
// stands in column 2n - 1, so column 15 is F8, which the anisotropic atom does not have: it is
// locked in row 2 and open in row 1.
TEST_F(Special_Layouts, AnisotropicBesideFormFactorAtomsTakesTheMixedColumns) {
  Example("ferromagnet_flipping_ratios", "fe");
  Inspect({"field 1356 2", "cell 1362 15 2 3"}, [](ks::Model_Type&) {}, Dialog_RefPhaAtm5, 1,
          Dialog_Nuclear_Magnetic_Atoms);
  ASSERT_EQ(kit::Grid_Rows(1364), 2);
  EXPECT_EQ(kit::Grid_Columns(1364), 28);
  EXPECT_EQ(kit::Column_Label(1364, 1), "B11/F1");
  EXPECT_EQ(kit::Column_Label(1364, 15), "F8");
  EXPECT_EQ(kit::Row_Label(1364, 2), "Atom #  2");
  EXPECT_EQ(kit::Get_Cell_State(1364, 15, 2), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Cell_State(1364, 15, 1), kit::Field_State::Enabled);
  // Neither atom is of a magnetic kind, so the grid of moments has no rows to offer.
  EXPECT_EQ(kit::Get_Field_State(1363), kit::Field_State::Disabled);
}

// An anisotropic atom is described by its betas, so the isotropic B and its box are locked and the
// value is set to zero. Grid 1064 has rows only for atoms that need it, so its row 1 is labelled
// with the atom's own number, 2.
TEST_F(Special_Layouts, ModeAtomSwitchedToAnisotropicLocksItsB) {
  Example("pbso4_modes_xray", "pbso4m");
  Inspect({"cell 1028 13 2 2"}, [](ks::Model_Type&) {}, Dialog_RefPhaAtmModes, 1, Dialog_Mode_Atoms);
  EXPECT_EQ(kit::Get_Cell_State(1028, 9, 2), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Cell_State(1028, 10, 2), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Cell_Text(1028, 9, 2), "0.00000");
  ASSERT_EQ(kit::Get_Field_State(1064), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Grid_Rows(1064), 1);
  EXPECT_EQ(kit::Row_Label(1064, 1), "Atom #  2");
  // B23 is the sixth beta and stands in column 2 * 6 - 1 = 11. There is no seventh, so column 13
  // is locked.
  EXPECT_EQ(kit::Column_Label(1064, 11), "B23");
  EXPECT_EQ(kit::Get_Cell_State(1064, 13, 1), kit::Field_State::Read_Only);
}

TEST_F(Special_Layouts, AFormFactorModeAtomKeepsItsKind) {
  Example("pbso4_modes_xray", "pbso4m");
  auto form = [](ks::Model_Type& s) {
    s.Atom_Data_Set(3).Items.N_t = 4;
    // The last of the coefficients is given a value so that the test would notice if the dialog
    // carried only some of them. It stands in column 2 * 14 - 1 = 27.
    s.ATOM_PARAMS(3, AS::Form_Factor + 14).Value = 0.5f;
  };
  Inspect({}, form, Dialog_RefPhaAtmModes, 1, Dialog_Mode_Atoms);
  EXPECT_EQ(kit::Get_Cell_Option(1028, 13, 3), 3);
  EXPECT_EQ(kit::Row_Label(1064, 1), "Atom #  3");
  EXPECT_EQ(kit::Column_Label(1064, 27), "F14");
  kit::Close_Kit();
  // Inspect left its dialog without OK, so the model is opened again with the same change, this
  // time with an edit and an OK.
  Open_Model({"cell 1064 3 1 0.25", "button 1"}, form);
  Dialog_RefPhaAtmModes(*e_, 1);
  EXPECT_EQ(e_->Run->Model.Atom_Data_Set(3).Items.N_t, 4);
  EXPECT_FLOAT_EQ(e_->Run->Model.ATOM_PARAMS(3, AS::Form_Factor + 2).Value, 0.25f);
  EXPECT_FLOAT_EQ(e_->Run->Model.ATOM_PARAMS(3, AS::Form_Factor + 14).Value, 0.5f);
}

// A phase without atoms must still let the first free atoms be entered: field 1411 gives the
// number of rows, while the block grids stay switched off as there is no block.
TEST_F(Special_Layouts, RigidPhaseWithoutAtomsOrBlocks) {
  Example("kso4_rigid_body_neutron", "kso4");
  Inspect({"field 1411 2"}, [](ks::Model_Type& s) { ASSERT_TRUE(Resize_Phase_Atoms(s, 1, 0)); }, Dialog_RefPhaAtm3, 1,
          Dialog_Rigid_Atoms);
  EXPECT_EQ(kit::Get_Field_State(1361), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Grid_Rows(1361), 2);
  EXPECT_EQ(kit::Get_Field_State(1407), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Field_State(1408), kit::Field_State::Disabled);
  kit::Close_Kit();
  // Labels without a number: free atoms only.
  Inspect({}, [](ks::Model_Type& s) {
    // Without numbers nothing marks a block, so all six atoms go to the grid of free atoms in the
    // order of the model, "Ob" in row 4.
    const char* labels[] = {"K", "S", "Oa", "Ob", "Oc", "Od"};
    for (std::int32_t i = 1; i <= 6; ++i) s.Atom_Data_Set(i).Label = labels[i - 1];
  }, Dialog_RefPhaAtm3, 1, Dialog_Rigid_Atoms);
  EXPECT_EQ(kit::Grid_Rows(1361), 6);
  EXPECT_EQ(kit::Get_Cell_Text(1361, 1, 4), "Ob");
  EXPECT_EQ(kit::Get_Field_State(1409), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Field_State(1407), kit::Field_State::Disabled);
}

// The Z-matrix layout shows distances, angles and the three reference atoms N1 to N3, and has no
// columns for B and occupancy. Changing back and forth must not lose those two, so the script
// switches the box three times before OK.
TEST_F(Special_Layouts, ZMatrixLayoutKeepsBAndOccupancy) {
  Example("kso4_rigid_body_neutron", "kso4");
  Inspect({"check 1311 on"}, [](ks::Model_Type&) {}, Dialog_RefPhaAtm3, 1, Dialog_Rigid_Atoms);
  EXPECT_EQ(kit::Grid_Columns(1408), 10);
  EXPECT_EQ(kit::Column_Label(1408, 2), "Distance");
  EXPECT_EQ(kit::Column_Label(1408, 8), "N1");
  EXPECT_EQ(kit::Column_Label(1408, 10), "N3");
  kit::Close_Kit();
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "check 1311 on", "cell 1408 2 3 1.46", "check 1311 off",
                    "check 1311 on", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  // Row 3 of the block is atom 4 of the phase, since K comes first. The value was typed before the
  // layout was changed twice more and has to survive that too.
  EXPECT_FLOAT_EQ(saved->Model.ATOM_PARAMS(4, AS::Rgb_Internal).Value, 1.46f);
  // The one value edited on purpose is put back to the original, so that the comparison below
  // shows whether anything else has changed.
  saved->Model.ATOM_PARAMS(4, AS::Rgb_Internal) = original_->Model.ATOM_PARAMS(4, AS::Rgb_Internal);
  EXPECT_EQ(First_Difference(*original_, *saved), "");
}

TEST_F(Special_Layouts, FixAllOfTheRigidDialogFixesEveryValueShown) {
  Example("kso4_rigid_body_neutron", "kso4");
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "button 1343", "button 1", "button 1"})) << failure_;
  const auto saved = Saved();
  // Goes through the free atom and the atoms of the block alike. Rgb_Kind is passed over, and the
  // other slots up to 15 must carry no refinement code.
  for (std::int32_t i = 1; i <= 6; ++i)
    for (std::int32_t k = 1; k <= 15; ++k)
      EXPECT_TRUE(k == AS::Rgb_Kind || !Refined(saved->Model.ATOM_PARAMS(i, k))) << i << " " << k;
}

}  // namespace

namespace {

using namespace section_test;

// The species for bond valences can be edited only when the phase has the keyword "BVS" and Jdi is
// 3 or 4; one of the two alone is not enough. Each case is run twice, once to look at the cell and
// once to type in it.
TEST_F(Special_Layouts, BondValenceSpeciesOfModeAtomsOnlyUnderBvs) {
  struct Case {
    std::int32_t Jdi;
    const char* Keyword;
    bool Editable;
  };
  const Case cases[] = {{3, "BVS", true}, {4, "BVS", true}, {0, "BVS", false}, {3, "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Jdi) + " " + c.Keyword);
    Example("pbso4_modes_xray", "pbso4m");
    // Kept as one function because the same change is made for the inspection and again for the
    // edit.
    auto bvs = [&](ks::Model_Type& s) {
      s.Phase_Data_Set(1).Items.Jdi = ks::Phase_Geometry_Of(c.Jdi);
      s.Phase_Data_Set(1).Bond_Valence = c.Keyword;
      s.Atom_Data_Set(1).Items.Spc = 2;
    };
    Inspect({}, bvs, Dialog_RefPhaAtmModes, 1, Dialog_Mode_Atoms);
    EXPECT_EQ(kit::Get_Cell_State(1028, 14, 1) == kit::Field_State::Enabled, c.Editable);
    kit::Close_Kit();
    // The 5 is typed whether or not the cell is open. In a locked cell it must have no effect, so
    // the species stays at the 2 set above.
    Open_Model({"cell 1028 14 1 5", "button 1"}, bvs);
    Dialog_RefPhaAtmModes(*e_, 1);
    EXPECT_EQ(e_->Run->Model.Atom_Data_Set(1).Items.Spc, c.Editable ? 5 : 2);
    kit::Close_Kit();
  }
}

}  // namespace

namespace {

using namespace section_test;

// Spc of such an atom is the number of its record in a list shared by all phases. Dropping atom 5
// removes record 1, so record 2 moves down and the atom of phase 2 must be renumbered from 2 to 1.
// Otherwise it would point at a record that no longer exists.
TEST_F(Phase_Atoms, ADroppedSashAtomLeavesTheOtherPhasesTheirHarmonics) {
  Example("pbso4_modes_xray", "pbso4m");
  // O3 of phase 1 and the one atom of phase 2 are SASH atoms with harmonics A and B.
  Open_Model({"field 1356 4", "button 1"}, [](ks::Model_Type& s) {
    s.NPHASE = 2;
    s.Phase_Data_Set(2) = s.Phase_Data_Set(1);
    s.NATM(2) = 1;
    s.Atom_Data_Set(6) = s.Atom_Data_Set(5);
    for (std::int32_t atom : {5, 6}) {
      s.Atom_Data_Set(atom).Typ = "SASH";
      s.Atom_Data_Set(atom).Items.N_t = 4;
      // Atom 5 gets record 1 and atom 6 record 2.
      s.Atom_Data_Set(atom).Items.Spc = atom - 4;
    }
    for (std::int32_t k = 0; k < 2; ++k) {
      ks::Shape_Record_Type& r = s.RUN_ITEMS.Shapes[static_cast<std::size_t>(k)];
      r.Kind = "klj";
      r.N_Terms = 1;
      // The two records differ in their first index, 4 and 6, so the check can tell which of them
      // was kept.
      r.Index[0] = {4 + 2 * k, 1, 0};
    }
    s.RUN_ITEMS.N_Shapes = 2;
  });
  // A copy and not a reference, because the dialog moves this record to the first place and
  // shortens the list.
  const ks::Shape_Record_Type b = e_->Run->Model.RUN_ITEMS.Shapes[1];
  Dialog_RefPhaAtmModes(*e_, 1);
  const ks::Model_Type& s = e_->Run->Model;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  ASSERT_EQ(s.NATM(1), 4);
  EXPECT_EQ(s.RUN_ITEMS.N_Shapes, 1);
  EXPECT_EQ(s.RUN_ITEMS.Shapes[0], b);
  // The atom of phase 2 was number 6 and is number 5 now that phase 1 has four atoms. Its Spc
  // counts from 1, while Shape_Record_Of gives the index from 0.
  EXPECT_EQ(s.Atom_Data_Set(5).Items.Spc, 1);
  EXPECT_EQ(Shape_Record_Of(s, 5), 0);
}

}  // namespace

namespace {

using namespace section_test;

// The frames are shared between phases in the same way as the harmonics. Phase 1 goes from two
// atoms to one, so the frame of 20 degrees disappears, the one of 30 moves from place 3 to 2, and
// the atom of phase 2, now atom 2, must have its Spc lowered from 3 to 2.
TEST_F(Phase_Atoms, ADroppedMultipolarAtomLeavesTheOtherPhasesTheirFrames) {
  Example("ferromagnet_flipping_ratios", "fe");
  // Two d-orbital atoms in phase 1 and one in phase 2, with frames of angles 10, 20 and 30.
  Open_Model({"field 1356 1", "button 1"}, [](ks::Model_Type& s) {
    s.NPHASE = 2;
    s.Phase_Data_Set(2) = s.Phase_Data_Set(1);
    s.NATM(1) = 2;
    s.NATM(2) = 1;
    // Each atom is a copy of the first with a number and an angle of its own, so a frame can be
    // recognised by its angle after the list has moved.
    for (std::int32_t atom = 1; atom <= 3; ++atom) {
      s.Atom_Data_Set(atom) = s.Atom_Data_Set(1);
      s.Atom_Data_Set(atom).Typ = "DIPO";
      s.Atom_Data_Set(atom).Items.Spc = atom;
      s.RUN_ITEMS.Frames[static_cast<std::size_t>(atom - 1)].Angle = 10.0f * atom;
    }
    s.RUN_ITEMS.N_Frames = 3;
  });
  Dialog_RefPhaAtm5(*e_, 1);
  const ks::Model_Type& s = e_->Run->Model;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  ASSERT_EQ(s.NATM(1), 1);
  ASSERT_EQ(s.RUN_ITEMS.N_Frames, 2);
  EXPECT_FLOAT_EQ(s.RUN_ITEMS.Frames[0].Angle, 10.0f);
  EXPECT_FLOAT_EQ(s.RUN_ITEMS.Frames[1].Angle, 30.0f);
  EXPECT_EQ(s.Atom_Data_Set(2).Items.Spc, 2);
}

}  // namespace
