// Tests of the editor end to end, headless: "New from CIF" on examples/builder/nacl.cif and
// the CIF fixtures against gemmi and pymatgen (tools/pelquin/cif_reference.py), saved and
// read by the refinement program's reader; Run starting ks2k on pbso4.pcr and Yes to
// "Re-load PCR File?" reading the refined file back; the run in the control file's folder;
// the template for simple calculations; the files shown in the editor window.
#include <cmath>
#include <map>

#include "refinement/dims/main_state.hpp"
#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "library/text/fixed_text.hpp"
#include "kit/menus.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/tests/cif_number_forms.hpp"
#include "library/text/tests/failing_reads.hpp"
#include "programs/pelquin/tests/editor_test.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace pelquin_test;
using namespace pelquin;


struct Site_Reference {
  double x, y, z, occ;
};
struct Cif_Reference {
  std::array<double, 6> cell{};
  std::string group;
  std::map<std::string, Site_Reference> sites;
};

/// The rows of tests/data/cif_reference.txt by file name.
std::map<std::string, Cif_Reference> Cif_References() {
  std::map<std::string, Cif_Reference> refs;
  std::istringstream in(Read_All(fs::path(PELQUIN_DATA) / "cif_reference.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    std::stringstream ss(line);
    for (std::string p; std::getline(ss, p, '|');) parts.push_back(p);
    Cif_Reference r;
    std::istringstream cell(parts.at(1));
    for (double& v : r.cell) cell >> v;
    r.group = parts.at(2);
    std::stringstream sites(parts.at(3));
    for (std::string s; std::getline(sites, s, ';');) {
      std::istringstream w(s);
      std::string label;
      Site_Reference site{};
      w >> label >> site.x >> site.y >> site.z >> site.occ;
      r.sites[label] = site;
    }
    refs[parts[0]] = r;
  }
  return refs;
}

/// The structure of phase 1 of `run` against the reference of gemmi and pymatgen.
void Expect_Reference(const ks::Run_Type& run, const Cif_Reference& ref) {
  const auto& cell = run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell;
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(cell[i], ref.cell[i], 1e-4) << i;
  EXPECT_EQ(No_Blanks(orvl::Trim_Text(run.Model.Phase_Data_Set(1).Space_Group_Symbol)), No_Blanks(ref.group));
  ASSERT_EQ(run.Model.NATM(1), static_cast<std::int32_t>(ref.sites.size()));
  for (std::int32_t i = 1; i <= run.Model.NATM(1); ++i) {
    const std::string label = orvl::Trim_Text(run.Model.Atom_Data_Set(i).Label);
    ASSERT_TRUE(ref.sites.count(label)) << label;
    const Site_Reference& s = ref.sites.at(label);
    EXPECT_NEAR(run.Model.ATOM_PARAMS(i, ks::Atom_Slot::X).Value, s.x, 1e-4) << label;
    EXPECT_NEAR(run.Model.ATOM_PARAMS(i, ks::Atom_Slot::Y).Value, s.y, 1e-4) << label;
    EXPECT_NEAR(run.Model.ATOM_PARAMS(i, ks::Atom_Slot::Z).Value, s.z, 1e-4) << label;
    EXPECT_NEAR(run.Model.ATOM_PARAMS(i, ks::Atom_Slot::Occ).Value, s.occ, 2e-5) << label;
  }
}

class Imports : public Editor_Test {};

TEST_F(Imports, CifFixturesGiveTheCellGroupAndSitesOfGemmiAndPymatgen) {
  const auto refs = Cif_References();
  ASSERT_EQ(refs.size(), 3u);
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "builder" / "nacl.cif", "nacl.cif");
  for (const char* f : {"monoclinic_p21n.cif", "partial_occupancy.cif"}) fs::copy_file(fs::path(PELQUIN_DATA) / f, f);
  Start_Kit({"pelquin"}, {});
  for (const auto& [file, ref] : refs) {
    SCOPED_TRACE(file);
    e_->State.Code = Code_Of_Path(file);
    ASSERT_TRUE(READ_CIF_FILE(*e_)) << Record_Text();
    EXPECT_EQ(e_->Run->Model.NPATTERNS, 1);
    EXPECT_EQ(e_->Run->Model.NPHASE, 1);
    EXPECT_EQ(e_->Run->Model.Phase_Pattern_Data(1, 1).Items.Contribution, 1);
    Expect_Reference(*e_->Run, ref);
  }
  // The species of a CIF scattering symbol loses its charge.
  Write_All("ions.cif", "data_x\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n_cell_angle_alpha 90\n"
                        "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\n"
                        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                        "_atom_site_fract_z\nFe1 Fe3+ 0 0 0\nO1 O2- 0.5 0.5 0.5\n");
  e_->State.Code = "ions";
  ASSERT_TRUE(READ_CIF_FILE(*e_)) << Record_Text();
  EXPECT_EQ(e_->Run->Model.Atom_Data_Set(1).Typ, "Fe");
  EXPECT_EQ(e_->Run->Model.Atom_Data_Set(2).Typ, "O");
}

TEST_F(Imports, MissingEmptyAndBrokenSourcesKeepTheModel) {
  Start_Kit({"pelquin"}, {"answer ok", "answer ok", "answer ok"});
  e_->State.Code = "absent";
  EXPECT_FALSE(READ_CIF_FILE(*e_));
  EXPECT_EQ(e_->State.Code, "");
  Write_All("empty.cif", "");
  e_->State.Code = "empty";
  EXPECT_FALSE(READ_CIF_FILE(*e_));
  EXPECT_EQ(e_->State.Code, "empty");
  Write_All("broken.cif", "data_x\n_cell_length_a 4\n");
  e_->State.Code = "broken";
  EXPECT_FALSE(READ_CIF_FILE(*e_));
  EXPECT_EQ(e_->Run->Model.NPHASE, 0);
  EXPECT_TRUE(Recorded("The required input file wasn't found: absent.cif"));
  EXPECT_TRUE(Recorded("No lines could be read from empty.cif: it is empty"));
  EXPECT_TRUE(Recorded("The file broken.cif cannot be read as a CIF file: ")) << Record_Text();
}

// A source that is there but cannot be opened or read is said with the reason, never as a
// file that is empty; the model stays as it was.
TEST_F(Imports, ASourceThatCannotBeReadIsSaidWithItsReasonNeverAsEmpty) {
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "builder" / "nacl.cif", "nacl.cif");
  Start_Kit({"pelquin"}, {"answer ok", "answer ok", "answer ok"});
  const auto imported = [&](const std::function<bool()>& import) {
    return [&, import] {
      const bool read = import();
      return std::to_string(read) + "|" + std::to_string(e_->Run->Model.NPHASE) + "|" + Record_Text();
    };
  };
  const auto cif = [&] {
    e_->State.Code = "nacl";
    return READ_CIF_FILE(*e_);
  };
  const auto ascii = [&] { return READ_ASCII_FILE(*e_, "nacl.cif"); };
  for (const auto& import : std::vector<std::function<bool()>>{cif, ascii}) {
    const std::string opened = failing_reads::With_Failing_Opens(EACCES, imported(import));
    EXPECT_EQ(opened.substr(0, 4), "0|0|") << opened;
    EXPECT_NE(opened.find("No lines could be read from nacl.cif: Cannot open file \"nacl.cif\": Permission denied"),
              std::string::npos)
        << opened;
    const std::string read = failing_reads::With_Failing_Reads(imported(import));
    EXPECT_EQ(read.substr(0, 4), "0|0|") << read;
    EXPECT_NE(read.find("No lines could be read from nacl.cif: Read error on file \"nacl.cif\": Input/output error"),
              std::string::npos)
        << read;
    EXPECT_EQ(read.find("it is empty"), std::string::npos) << read;
  }
}

TEST_F(Imports, ShelxFileWithCentringWavelengthAndAnisotropicAtoms) {
  const std::string ins =
      "TITL ZnO test\nCELL 0.71073 7.12 9.83 5.41 90 97.35 90\nLATT 1\nSYMM -X, 1/2+Y, 1/2-Z\nSFAC Zn O\n"
      "FVAR 1.0\nZn1 1 0.1234 0.2345 0.3456 11.0 0.02\nO1 2 0.412 0.118 0.221 11.0 0.01 0.02 =\n    0.03 0 0 0\nEND\n";
  Write_All("zno.ins", ins);
  Write_All("zno.res", "TITL the result file is not read when an .ins stands beside it\n");
  Start_Kit({"pelquin"}, {});
  e_->State.Code = "zno";
  ASSERT_TRUE(READ_SHELX_FILE(*e_)) << Record_Text();
  const ks::Model_Type& model = e_->Run->Model;
  EXPECT_EQ(model.RUN_ITEMS.Title.substr(0, 16), "COMM ZnO test");
  EXPECT_EQ(No_Blanks(orvl::Trim_Text(model.Phase_Data_Set(1).Space_Group_Symbol)), "P121/c1");
  ASSERT_EQ(model.NATM(1), 2);
  EXPECT_EQ(model.Atom_Data_Set(1).Typ, "Zn");
  EXPECT_EQ(model.Atom_Data_Set(1).Items.N_t, 0);
  EXPECT_NEAR(model.ATOM_PARAMS(1, ks::Atom_Slot::Biso).Value, 78.956835 * 0.02, 1e-3);
  EXPECT_EQ(model.Atom_Data_Set(2).Items.N_t, 2);
  // beta11 = 2 pi^2 U11 a*^2, with a* = 1 / (a sin beta) in this monoclinic cell.
  const double astar = 1.0 / (7.12 * std::sin(97.35 * M_PI / 180.0));
  EXPECT_NEAR(model.ATOM_PARAMS(2, ks::Atom_Slot::Beta11).Value, 2.0 * M_PI * M_PI * 0.01 * astar * astar, 1e-6);
  EXPECT_NEAR(model.ATOM_PARAMS(2, ks::Atom_Slot::Beta22).Value, 2.0 * M_PI * M_PI * 0.02 / (9.83 * 9.83), 1e-6);
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(2, ks::Atom_Slot::Biso).Value, 0.0f);
  EXPECT_FLOAT_EQ(model.Pattern_Data_Set(1).Items.Lambda1, 0.71073f);
  EXPECT_FLOAT_EQ(model.Pattern_Data_Set(1).Items.Lambda2, 0.71073f);
  EXPECT_FLOAT_EQ(model.Pattern_Data_Set(1).Items.Lambda_Weight[1], 1.0f);
}

TEST_F(Imports, KeywordFileAtomsAndCell) {
  Write_All("kw.txt", "title Perovskite\ncell 3.9 3.9 3.9 90 90 90\nspgr P m -3 m\natom Sr1 Sr 0 0 0\n"
                      "atom Ti1 Ti 0.5 0.5 0.5 0.4\natom O1 O 0.5 0.5 0 0.7 0.75\natom Xx Xx 0.1 0.2\n");
  Write_All("bad.txt", "title Bad\ncell 3.9 3.9 3.9 90 90\n");
  Start_Kit({"pelquin"}, {"answer ok", "answer ok", "answer ok", "answer ok"});
  ASSERT_TRUE(READ_ASCII_FILE(*e_, "kw.txt")) << Record_Text();
  const ks::Model_Type& model = e_->Run->Model;
  EXPECT_EQ(model.RUN_ITEMS.Title.substr(0, 15), "COMM Perovskite");
  EXPECT_EQ(model.NATM(1), 3);
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(1, ks::Atom_Slot::Biso).Value, 1.0f);
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(2, ks::Atom_Slot::Biso).Value, 0.4f);
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(2, ks::Atom_Slot::Occ).Value, 1.0f);
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(3, ks::Atom_Slot::Occ).Value, 0.75f);
  EXPECT_EQ(orvl::Trim_Text(model.Phase_Data_Set(1).Space_Group_Symbol), "P m -3 m");
  EXPECT_FALSE(READ_ASCII_FILE(*e_, "bad.txt"));
  EXPECT_TRUE(Recorded("Cannot read Cell parameters!")) << Record_Text();
  EXPECT_EQ(model.NATM(1), 0);
  // A number of the cell or of an atom that is no number refuses the file at its line, and
  // the model stays as it was, instead of an atom without its occupancy or a cell refused
  // without its line.
  ASSERT_TRUE(READ_ASCII_FILE(*e_, "kw.txt")) << Record_Text();
  const std::pair<const char*, const char*> damaged[] = {{"90 90 90\n", "90 90 90x\n"},
                                                         {"0.4\n", "0.9.4\n"},
                                                         {"0.5 0.5 0 0.7", "0.5 0.5 abc 0.7"}};
  for (const auto& [word, written] : damaged) {
    std::string text = Read_All("kw.txt");
    text.replace(text.find(word), std::string(word).size(), written);
    Write_All("damaged.txt", text);
    EXPECT_FALSE(READ_ASCII_FILE(*e_, "damaged.txt")) << written;
    EXPECT_EQ(model.NATM(1), 3) << written;
  }
  EXPECT_TRUE(Recorded("The value 90x is not a number at line 2 of damaged.txt")) << Record_Text();
  EXPECT_TRUE(Recorded("The value 0.9.4 is not a number at line 5 of damaged.txt")) << Record_Text();
  EXPECT_TRUE(Recorded("The value abc is not a number at line 6 of damaged.txt")) << Record_Text();
}

TEST_F(Imports, NewFromCifOnTheBuilderExampleIsSavedAndReadByTheRefinementProgram) {
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "builder" / "nacl.cif", "nacl.cif");
  const std::string chosen = (scratch_ / "nacl.cif").string();
  // The model of an import has no control file of its own: Save asks for a name, offering
  // the control file beside the structure file.
  EXPECT_TRUE(Run({"pelquin"}, {"menu 40015", "file " + chosen, "button 1", "menu 40008",
                                "file " + (scratch_ / "nacl.pcr").string(), "menu 40005"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  EXPECT_TRUE(Recorded("selector Kestrane Files (PCR) offers " + (scratch_ / "nacl.pcr").string())) << Record_Text();
  EXPECT_TRUE(Recorded("status 0 2 Profiles:  1")) << Record_Text();
  EXPECT_TRUE(Recorded("menu 40008 enabled")) << Record_Text();
  ASSERT_TRUE(fs::exists("nacl.pcr")) << Record_Text();
  std::string m;
  const auto run = Read_As_Ks2k("nacl", m);
  ASSERT_EQ(run->Read.LINE_READ_STATUS, 0) << m << Read_All("nacl.pcr");
  Expect_Reference(*run, Cif_References().at("nacl.cif"));
  const ks::Pattern_Items_Type& p = run->Model.Pattern_Data_Set(1).Items;
  EXPECT_EQ(p.Job, ks::Data_Job::X_Ray_Calculation);
  EXPECT_EQ(p.Prf, ks::Profile_File::Standard);
}

// The builder's CIF file with all its numbers in one form of CIF at a time gives the control
// file of the plain one, byte for byte; each number written as a word that is no number is
// refused in a box that names the file, the line and the word.
TEST_F(Imports, NewFromCifReadsEveryNumberInEveryLegalFormOfCif) {
  const std::string plain = Read_All(fs::path(PELQUIN_EXAMPLES_DIR) / "builder" / "nacl.cif");
  const std::string chosen = (scratch_ / "nacl.cif").string(), pcr = (scratch_ / "nacl.pcr").string();
  const auto import = [&](const std::string& text) {
    Write_All("nacl.cif", text);
    fs::remove("nacl.pcr");
    EXPECT_TRUE(Run({"pelquin"}, {"menu 40015", "file " + chosen, "button 1", "menu 40008", "file " + pcr, "menu 40005"}))
        << failure_;
    EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
    kit::Close_Kit();
    return Read_All("nacl.pcr");
  };
  const std::string expected = import(plain);
  ASSERT_NE(expected.find("F m -3 m"), std::string::npos) << expected;
  for (const auto& form : cif_number_forms_test::Number_Forms())
    EXPECT_EQ(import(cif_number_forms_test::Every_Number_In(plain, form)), expected) << form.Name;
  const std::vector<std::string> lines = damaged_numbers_test::Lines_Of(plain);
  const auto& words = cif_number_forms_test::Damaged_Words();
  std::size_t k = 0;
  for (const auto& n : damaged_numbers_test::Numbers_Of(plain, "", 0)) {
    const auto& d = words[k++ % words.size()];
    Write_All("nacl.cif", damaged_numbers_test::Text_With(lines, n, d.Written));
    EXPECT_TRUE(Run({"pelquin"}, {"menu 40015", "file " + chosen, "answer ok", "menu 40005"})) << failure_;
    const auto& record = kit::Headless_Record();
    const auto refusal = std::find_if(record.begin(), record.end(), [&](const std::string& l) {
      return l.find("The file " + chosen + " cannot be read as a CIF file: ") != std::string::npos;
    });
    ASSERT_NE(refusal, record.end()) << d.Written << "\n" << Record_Text();
    for (const std::string& named : {" line " + std::to_string(n.Line) + " of " + chosen.substr(0, 16), d.Named})
      EXPECT_NE(refusal->find(named), std::string::npos) << d.Written << ": " << *refusal;
    kit::Close_Kit();
  }
}

// A control file of the name that an import proposes is replaced only when the user agrees
// in the save selector; the file the model was read from is saved without a question.
TEST_F(Imports, SavingAnImportOverAnExistingControlFileAsksFirst) {
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "builder" / "nacl.cif", "nacl.cif");
  const std::string chosen = (scratch_ / "nacl.cif").string();
  const std::string pcr = (scratch_ / "nacl.pcr").string();
  Write_All("nacl.pcr", "the control file of the user\n");
  // The import not saved, Exit asks about it.
  EXPECT_TRUE(Run({"pelquin"}, {"menu 40015", "file " + chosen, "button 1", "menu 40008", "file " + pcr, "answer no",
                                "menu 40005", "answer no"}))
      << failure_;
  EXPECT_TRUE(Recorded("box question|Kestrane Files (PCR)|" + pcr + " exists already. Replace it? -> no"))
      << Record_Text();
  EXPECT_EQ(Read_All("nacl.pcr"), "the control file of the user\n");
  kit::Close_Kit();
  EXPECT_TRUE(Run({"pelquin"},
                  {"menu 40015", "file " + chosen, "button 1", "menu 40008", "file " + pcr, "answer yes", "menu 40005"}))
      << failure_;
  std::string m;
  EXPECT_EQ(Read_As_Ks2k("nacl", m)->Read.LINE_READ_STATUS, 0) << m << Read_All("nacl.pcr");
  kit::Close_Kit();
  // Saved again once opened: no question.
  EXPECT_TRUE(Run({"pelquin", "nacl.pcr"}, {"menu 40008", "menu 40005"})) << failure_;
  EXPECT_FALSE(Recorded("exists already")) << Record_Text();
}

class Runs : public Editor_Test {
 protected:
  /// The example opened in the editor and refined by a stand-in for the refinement program,
  /// the shell script `script`, set as the editor's Kestrane.
  void Refine_Example_With(const std::string& script) {
    fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.pcr", "pbso4.pcr");
    fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.dat", "pbso4.dat");
    Write_All("fake_ks2k", script);
    fs::permissions("fake_ks2k", fs::perms::owner_all);
    Settings("  Kestrane = " + (scratch_ / "fake_ks2k").string() + "\n");
    Start_Kit({"pelquin"}, {"answer ok", "answer no"});
    Read_Settings_File(*e_);
    e_->State.Code = (scratch_ / "pbso4").string();
    Open_Pcr_File(*e_);
    Run_Refinement(*e_);
  }
};

TEST_F(Runs, RunStartsKs2kAndYesReadsTheRefinedFileBack) {
  Copy_Example("pbso4_xray");
  Settings(std::string("  Kestrane = ") + KS2K_EXE + "\n");
  std::string m;
  const auto before = Read_As_Ks2k("pbso4", m);
  const float scale_before = before->Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1).Value;
  EXPECT_TRUE(Run({"pelquin", "pbso4.pcr"}, {"menu 40013", "answer yes", "menu 40005"})) << failure_;
  EXPECT_TRUE(Recorded("Re-load PCR File?")) << Record_Text();
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  EXPECT_TRUE(fs::exists("pbso4.out"));
  EXPECT_TRUE(Recorded("menu 40025 enabled")) << Record_Text();
  const auto refined = Read_As_Ks2k("pbso4", m);
  ASSERT_EQ(refined->Read.LINE_READ_STATUS, 0) << m;
  const float scale_after = refined->Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1).Value;
  EXPECT_NE(scale_after, scale_before);
  EXPECT_FLOAT_EQ(e_->Run->Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1).Value, scale_after);
  // The change that ks2k made on disk is not asked about: the reload took its stamp.
  EXPECT_FALSE(Recorded("modified by external program")) << Record_Text();
}

TEST_F(Runs, TheRunStartsInTheFolderOfTheControlFileWithItsName) {
  fs::create_directories("sub dir");
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.pcr", "sub dir/my run.pcr");
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.dat", "sub dir/my run.dat");
  Write_All("fake_ks2k", "#!/bin/sh\npwd > \"" + (scratch_ / "where.txt").string() + "\"\nprintf '%s|' \"$@\" >> \"" +
                             (scratch_ / "where.txt").string() + "\"\n");
  fs::permissions("fake_ks2k", fs::perms::owner_all);
  Settings("  Kestrane = " + (scratch_ / "fake_ks2k").string() + "\n");
  const std::string code = (scratch_ / "sub dir" / "my run").string();
  Start_Kit({"pelquin"}, {"answer no"});
  Read_Settings_File(*e_);
  e_->State.Code = code;
  Open_Pcr_File(*e_);
  ASSERT_EQ(e_->State.Code, code) << Record_Text();
  const std::string original = Read_All("sub dir/my run.pcr");
  Run_Refinement(*e_);
  EXPECT_EQ(Read_All("where.txt"), (scratch_ / "sub dir").string() + "\nmy run|");
  // The model holds no edit: its file was not written again before the run.
  EXPECT_EQ(Read_All("sub dir/my run.pcr"), original);
}

// The run refines the file on disk: a model shown with edits not saved is saved first, with
// no question, so that the run always refines the model shown. A save that does not happen
// (the file read-only, the question over it answered No) says so and runs nothing.
TEST_F(Runs, ARunSavesTheEditsFirstWithoutAQuestion) {
  const std::string copy = (scratch_ / "what_ran.pcr").string();
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only file" : "writable file");
    Copy_Example("pbso4_xray");
    fs::remove(copy);
    if (read_only) fs::permissions("pbso4.pcr", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Write_All("fake_ks2k", "#!/bin/sh\ncp pbso4.pcr \"" + copy + "\"\n");
    fs::permissions("fake_ks2k", fs::perms::owner_all);
    Settings("  Kestrane = " + (scratch_ / "fake_ks2k").string() + "\n");
    std::vector<std::string> script = {"button 1002", "field 1023 Edited title", "button 1", "menu 40013"};
    // The question over the read-only file and what its No leaves; else Re-load PCR File?
    if (read_only) script.insert(script.end(), {"answer no", "answer ok"});
    else script.push_back("answer no");
    EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, script)) << failure_;
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    EXPECT_FALSE(Recorded("before the run")) << Record_Text();
    EXPECT_EQ(fs::exists(copy), !read_only) << Record_Text();
    if (!read_only) {
      fs::copy_file(copy, "ran.pcr", fs::copy_options::overwrite_existing);
      std::string m;
      EXPECT_EQ(orvl::Trim_Text(Read_As_Ks2k("ran", m)->Model.RUN_ITEMS.Title), "COMM Edited title") << m;
    } else {
      EXPECT_TRUE(Recorded("Nothing was written")) << Record_Text();
    }
    EXPECT_EQ(orvl::Trim_Text(e_->Run->Model.RUN_ITEMS.Title), "COMM Edited title");
    kit::Close_Kit();
    fs::permissions("pbso4.pcr", fs::perms::owner_write, fs::perm_options::add);
  }
}

// A reload declined after a run leaves the model shown with the values before the run: a save
// before the next run asks before it writes them over the refined file, saying that the run
// refined it. No writes nothing, says so and runs nothing; Yes writes the model and runs.
TEST_F(Runs, ASaveAfterADeclinedReloadAsksBeforeItWritesOverTheRefinedFile) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    Copy_Example("pbso4_xray");
    fs::remove("runs.txt");
    Write_All("fake_ks2k", "#!/bin/sh\necho run >> runs.txt\necho '! refined' >> pbso4.pcr\n");
    fs::permissions("fake_ks2k", fs::perms::owner_all);
    Settings("  Kestrane = " + (scratch_ / "fake_ks2k").string() + "\n");
    // The second run saves the edit first, with no question of its own but the one over the
    // refined file.
    std::vector<std::string> script = {"menu 40013", "answer no", "button 1002", "field 1023 After the run",
                                       "button 1", "menu 40013"};
    for (const char* line : replace ? std::vector<const char*>{"answer yes", "answer no"}
                                    : std::vector<const char*>{"answer no", "answer ok"})
      script.push_back(line);
    EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, script)) << failure_;
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    EXPECT_TRUE(Recorded("pbso4.pcr was changed on disk since the model shown was read or saved: the run of Kestrane "
                         "refined it, and the model shown holds the values before that run"))
        << Record_Text();
    const std::string file = Read_All("pbso4.pcr");
    const std::string original = Read_All(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.pcr");
    if (replace) {
      EXPECT_EQ(Read_All("runs.txt"), "run\nrun\n");
      EXPECT_NE(file.find("COMM After the run"), std::string::npos) << file;
    } else {
      EXPECT_TRUE(Recorded("Nothing was written")) << Record_Text();
      EXPECT_EQ(Read_All("runs.txt"), "run\n");
      EXPECT_EQ(file, original + "! refined\n");
      EXPECT_TRUE(Unsaved_Edits(*e_));
    }
    kit::Close_Kit();
  }
}

// The run's data-file selector, for a model whose control file has no data file beside it,
// offers the data file the model names; Cancel runs nothing.
TEST_F(Runs, TheDataFileSelectorOffersTheModelsDataFileAndCancelRunsNothing) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel);
    Copy_Example("pbso4_xray");
    fs::remove("pbnew.pcr");
    fs::remove("where.txt");
    Write_All("fake_ks2k", "#!/bin/sh\nprintf '%s|' \"$@\" > where.txt\n");
    fs::permissions("fake_ks2k", fs::perms::owner_all);
    Settings("  Kestrane = " + (scratch_ / "fake_ks2k").string() + "\n");
    std::vector<std::string> script = {"menu 40009", "file pbnew.pcr", "menu 40013"};
    if (cancel) {
      script.push_back("cancel");
    } else {
      for (const char* line : {"file pbso4.dat", "answer no"}) script.push_back(line);
    }
    EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, script)) << failure_;
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    EXPECT_TRUE(Recorded("selector Kestrane Files (DAT, INT, etc) offers " + (scratch_ / "pbso4.dat").string()))
        << Record_Text();
    EXPECT_EQ(fs::exists("where.txt"), !cancel);
    if (!cancel) {
      EXPECT_EQ(Read_All("where.txt"), "pbnew|pbso4|");
    }
    kit::Close_Kit();
  }
}

// A run that fails is said with the reason it ended on, not its exit status alone.
TEST_F(Runs, ARunThatFailsIsSaidWithItsReason) {
  Copy_Example("pbso4_xray");
  Write_All("fake_ks2k",
            "#!/bin/sh\necho ' => Reading control file *.PCR ...'\n"
            "echo ' => Strong divergence at cycle 16: Chi2 above 5000 times that of the first cycle'\n"
            "echo ' =>  Program interrupted'\nexit 1\n");
  fs::permissions("fake_ks2k", fs::perms::owner_all);
  Settings("  Kestrane = " + (scratch_ / "fake_ks2k").string() + "\n");
  EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"menu 40013", "answer ok", "answer no"})) << failure_;
  EXPECT_TRUE(Recorded("Strong divergence at cycle 16: Chi2 above 5000 times that of the first cycle")) << Record_Text();
  EXPECT_TRUE(Recorded("exit status 1")) << Record_Text();
}

// A run whose fit got worse ends with its own status: the editor says where the model went
// instead of reporting a failure.
TEST_F(Runs, ARunWhoseModelWentToTheNewFileSaysSoAndIsNoFailure) {
  Refine_Example_With("#!/bin/sh\nexit " + std::to_string(ks::Model_Not_Saved_Status) + "\n");
  EXPECT_TRUE(Recorded("pbso4.pcr was not changed; the refined model is in")) << Record_Text();
  EXPECT_TRUE(Recorded("pbso4.new")) << Record_Text();
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
}

// A model that went to the .new file for another reason than a worse fit (the control file was
// saved during the run) is said with the run's own reason.
TEST_F(Runs, ARunWhoseModelWentToTheNewFileSaysTheRunsOwnReason) {
  Refine_Example_With("#!/bin/sh\necho ' END : the control file pbso4.pcr was changed during the run and was not "
                      "replaced; the refined model is in pbso4.new'\nexit " +
                      std::to_string(ks::Model_Not_Saved_Status) + "\n");
  EXPECT_TRUE(Recorded("The control file pbso4.pcr was changed during the run and was not replaced; the refined model is in "
                       "pbso4.new"))
      << Record_Text();
  EXPECT_FALSE(Recorded("The fit got worse")) << Record_Text();
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
}

TEST_F(Runs, ArgumentsAndFilesShown) {
  const std::string folder = (scratch_ / "a b").string();
  fs::create_directories(folder);
  std::vector<std::string> args = Refinement_Arguments("ks2k -v", folder + "/my run", "", folder);
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[1], "-v");
  EXPECT_EQ(args[2], "my run");
  args = Refinement_Arguments("ks2k", folder + "/x", (scratch_ / "elsewhere" / "d").string(), folder);
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[2], (scratch_ / "elsewhere" / "d").string());
  // The exact name is shown before code_1.out, which sorts first.
  Write_All("code_1.out", "one");
  EXPECT_EQ(Code_File("code", "out"), "code_1.out");
  Write_All("code.out", "exact");
  EXPECT_EQ(Code_File("code", "out"), "code.out");
  EXPECT_EQ(Code_File("code", "sum"), "");
  EXPECT_EQ(Code_File("", "out"), "");
}

TEST_F(Runs, TheUnsavedModelInTheEditorWindowIsDeletedWhenItCloses) {
  Copy_Example("pbso4_xray");
  EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"menu 40037", "window 1", "close"})) << failure_;
  EXPECT_TRUE(Recorded("External Pelquin Text Editor")) << Record_Text();
  EXPECT_FALSE(fs::exists("Unsaved.pcr"));
  EXPECT_FALSE(e_->State.PCR_SAVED);
}

TEST_F(Runs, AMissingHelpPageIsSaidByName) {
  EXPECT_FALSE(Run({"pelquin"}, {"menu 40020", "answer ok"})) << failure_;
  EXPECT_TRUE(Recorded("The help page /pelquin_htman/index.htm was not found")) << Record_Text();
}

class Template : public Editor_Test {};

TEST_F(Template, DefaultsOnAnEmptyEditorMakeOnePatternAndOnePhase) {
  EXPECT_FALSE(Run({"pelquin"}, {"menu 40018", "button 1"})) << failure_;
  const ks::Model_Type& model = e_->Run->Model;
  EXPECT_EQ(model.NPATTERNS, 1);
  EXPECT_EQ(model.NPHASE, 1);
  EXPECT_EQ(model.Pattern_Data_Set(1).Items.Job, ks::Data_Job::X_Ray_Calculation);
  EXPECT_EQ(model.Pattern_Data_Set(1).Items.Ls2, ks::Cycle_Output::Plot);
  EXPECT_EQ(model.Pattern_Data_Set(1).Items.Prf, ks::Profile_File::Standard);
  EXPECT_EQ(model.RUN_ITEMS.Pcr, 1);
  EXPECT_EQ(model.RUN_ITEMS.Title.substr(0, 4), "COMM");
  EXPECT_TRUE(e_->State.PCR_IS_NEW);
  EXPECT_FALSE(kit::Item_Greyed(Cmd_Save));
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), "Profiles:  1");
}

TEST_F(Template, TimeOfFlightAndTheErrorsOfTheResolutionFile) {
  Write_All("five.irf", "Instrument of the test ireso 5\n");
  Write_All("empty.irf", "");
  EXPECT_FALSE(Run({"pelquin"}, {"menu 40018", "radio 1384", "radio 1450", "button 1", "answer ok",
                                 "field 1370 missing.irf", "button 1", "answer ok", "field 1370 empty.irf", "button 1",
                                 "answer ok", "radio 1245", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Instrumental Resolution File is neccesary...")) << Record_Text();
  EXPECT_TRUE(Recorded("The resolution file missing.irf cannot be read")) << Record_Text();
  EXPECT_TRUE(Recorded("The resolution file empty.irf is empty")) << Record_Text();
  EXPECT_EQ(e_->Run->Model.Pattern_Data_Set(1).Items.Job, ks::Data_Job::Neutron_Tof_Calculation);
  EXPECT_EQ(e_->Run->Model.Pattern_Data_Set(1).Items.Uni, ks::X_Unit::Time_Of_Flight);
  EXPECT_FALSE(kit::Dialog_Loaded(Dialog_Template));
}

TEST_F(Template, ResolutionKinds) {
  Write_All("a.irf", "TOF instrument  ireso 5\nmore\n");
  Write_All("b.irf", "ireso 5 6\n");
  Write_All("c.irf", "no kind here\n");
  std::string message;
  EXPECT_EQ(GET_IRESO("a.irf", message), 5);
  EXPECT_EQ(GET_IRESO("b.irf", message), 0);
  EXPECT_EQ(GET_IRESO("c.irf", message), 0);
  EXPECT_EQ(GET_IRESO("none.irf", message), -1);
  EXPECT_NE(message.find("none.irf"), std::string::npos);
  // A kind that is no number is refused at the title line, not taken for no kind.
  for (const char* kind : {"5x", "5.9.", "-.5e"}) {
    Write_All("d.irf", std::string("TOF instrument  ireso ") + kind + "\n");
    EXPECT_EQ(GET_IRESO("d.irf", message), -1) << kind;
    EXPECT_EQ(message, std::string("The resolution kind after ireso ") + kind + " is not a number at line 1 of d.irf");
  }
}

TEST_F(Template, CifImportShownInTheAtomPage) {
  fs::copy_file(fs::path(PELQUIN_DATA) / "monoclinic_p21n.cif", "mono.cif");
  EXPECT_FALSE(Run({"pelquin"}, {"menu 40015", "file " + (scratch_ / "mono.cif").string()})) << failure_;
  kit::Select_Dialog(Page_Atoms);
  EXPECT_EQ(kit::Get_Cell_Text(Id_Atom_Grid, 1, 1), "Zn1");
  EXPECT_EQ(kit::Get_Cell_Text(Id_Atom_Grid, 3, 1), "0.12340");
  kit::Select_Dialog(Page_Cell);
  EXPECT_EQ(kit::Get_Cell_Text(Id_Cell_Grid, 5, 1), "97.350");
  EXPECT_EQ(No_Blanks(kit::Get_Text(Id_Space_Group)), "P121/n1");
}

}  // namespace

namespace {

using namespace pelquin_test;
using namespace pelquin;

class Template_Cancel : public Editor_Test {};

// Cancel in the template after a structure was imported into it gives back the model that was
// open with its edits, its file, its status bar and its commands; Save then writes that
// model to its own file. Cancel with nothing imported, and OK, are as before.
TEST_F(Template_Cancel, GivesBackTheOpenModelWithItsEdits) {
  Copy_Example("pbso4_xray");
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "builder" / "nacl.cif", "nacl.cif");
  const std::string cif = (scratch_ / "nacl.cif").string();
  const std::string original = Read_All("pbso4.pcr");
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // from the main window back to it
  };
  const std::vector<Case> cases = {
      // Each asks first about the edit; No lets the command go on.
      {"Cif then Cancel", {"menu 40015", "answer no", "file " + cif, "button 2"}},
      {"Shelx chooser cancelled", {"menu 40017", "answer no", "cancel"}},
      {"template, Import CIF, Cancel", {"menu 40018", "answer no", "button 1452", "file " + cif, "button 2"}},
      {"template, Import CIF, closed", {"menu 40018", "answer no", "button 1452", "file " + cif, "close"}},
      {"template, Cancel", {"menu 40018", "answer no", "button 2"}},
      // OK refused for want of a resolution file, after the template had made its model.
      {"template, OK refused, Cancel",
       {"menu 40018", "answer no", "radio 1450", "button 1", "answer ok", "button 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write_All("pbso4.pcr", original);
    std::vector<std::string> script = {"button 1002", "field 1023 Anglesite, edited", "button 1"};
    script.insert(script.end(), c.steps.begin(), c.steps.end());
    script.emplace_back("menu 40008");
    EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, script)) << failure_ << Record_Text();
    EXPECT_NE(failure_.find("the script ended while the program waits for a message"), std::string::npos) << failure_;
    EXPECT_EQ(orvl::Trim_Text(e_->Run->Model.RUN_ITEMS.Title), "COMM Anglesite, edited");
    EXPECT_EQ(e_->Run->Model.NPHASE, 1);
    EXPECT_EQ(orvl::Trim_Text(e_->Run->Model.Phase_Data_Set(1).Space_Group_Symbol), "P n m a");
    EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), "pbso4");
    EXPECT_FALSE(kit::Item_Greyed(Cmd_Save));
    kit::Select_Dialog(Dialog_Main);
    EXPECT_EQ(kit::Get_Field_State(Id_Phases), kit::Field_State::Enabled);
    EXPECT_FALSE(fs::exists("nacl.pcr"));
    std::string m;
    const auto saved = Read_As_Ks2k("pbso4", m);
    ASSERT_EQ(saved->Read.LINE_READ_STATUS, 0) << m;
    EXPECT_EQ(orvl::Trim_Text(saved->Model.RUN_ITEMS.Title), "COMM Anglesite, edited");
    EXPECT_EQ(orvl::Trim_Text(saved->Model.Phase_Data_Set(1).Space_Group_Symbol), "P n m a");
    kit::Close_Kit();
  }
  // An editor with no file stays empty after a cancelled import.
  EXPECT_FALSE(Run({"pelquin"}, {"menu 40015", "file " + cif, "button 2"})) << failure_;
  EXPECT_EQ(e_->Run->Model.NPHASE, 0);
  EXPECT_EQ(e_->State.Code, "");
  EXPECT_TRUE(kit::Item_Greyed(Cmd_Save));
  kit::Select_Dialog(Dialog_Main);
  EXPECT_EQ(kit::Get_Field_State(Id_Phases), kit::Field_State::Disabled);
  kit::Close_Kit();
  // OK takes the imported model.
  EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"menu 40015", "file " + cif, "button 1"})) << failure_;
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), (scratch_ / "nacl").string());
  EXPECT_EQ(No_Blanks(orvl::Trim_Text(e_->Run->Model.Phase_Data_Set(1).Space_Group_Symbol)), "Fm-3m");
}

}  // namespace

namespace {

using namespace pelquin_test;
using namespace pelquin;

class Another_Model : public Editor_Test {
 protected:
  /// pbso4 of the example opened, its title edited, then `steps`; the editor left running.
  void Edit_Then(const std::vector<std::string>& steps) {
    std::vector<std::string> script = {"button 1002", "field 1023 Anglesite, edited", "button 1"};
    script.insert(script.end(), steps.begin(), steps.end());
    EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, script)) << failure_;
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
  }
};

// Every command that puts another model in the window asks first about the edit, before its
// selector: Cancel leaves the model, its file and the folder as they were, and nothing of
// the command happens.
TEST_F(Another_Model, EveryCommandThatPutsAnotherModelAsksFirstAndCancelKeepsTheEdit) {
  Copy_Example("pbso4_xray");
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "builder" / "nacl.cif", "nacl.cif");
  const std::string original = Read_All("pbso4.pcr");
  for (const char* command : {"menu 40015", "menu 40017", "menu 40018", "menu 40006", "menu 40007", "menu 40041",
                              "menu 40036"}) {
    SCOPED_TRACE(command);
    Edit_Then({command, "answer cancel"});
    EXPECT_TRUE(Recorded("box question|pelquin|Do you want to save the last modifications? -> cancel")) << Record_Text();
    EXPECT_FALSE(Recorded("selector ")) << Record_Text();
    EXPECT_FALSE(Recorded("dialog 213 shown")) << Record_Text();
    EXPECT_EQ(orvl::Trim_Text(e_->Run->Model.RUN_ITEMS.Title), "COMM Anglesite, edited");
    EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), "pbso4");
    EXPECT_TRUE(Unsaved_Edits(*e_));
    EXPECT_EQ(Read_All("pbso4.pcr"), original);
    kit::Close_Kit();
  }
}

// A model made from the template, or from an import, has no file of its own: the window names
// none (the template's) or the structure it came from, Save asks for a name, and the control
// file that was open is never written over by it.
TEST_F(Another_Model, AModelFromTheTemplateHasNoFileUntilSavedUnderAName) {
  Copy_Example("pbso4_xray");
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "builder" / "nacl.cif", "nacl.cif");
  const std::string original = Read_All("pbso4.pcr");
  const std::string made = (scratch_ / "made.pcr").string();
  // The template, its edits let go (No): the window shows no file; Save offers the folder.
  Edit_Then({"menu 40018", "answer no", "button 1", "menu 40008", "file " + made});
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), (scratch_ / "made").string());
  EXPECT_TRUE(Recorded("status 0 1  ")) << Record_Text();
  EXPECT_TRUE(Recorded("selector Kestrane Files (PCR) offers " + scratch_.string())) << Record_Text();
  EXPECT_EQ(Read_All("pbso4.pcr"), original);
  // The template's model, not the one it replaced.
  ASSERT_TRUE(fs::exists(made));
  EXPECT_EQ(Read_All(made).find("Anglesite"), std::string::npos) << Read_All(made);
  kit::Close_Kit();
  // An import: the window names the structure file, Save offers the control file beside it,
  // and a cancelled selector writes nothing, there nor over pbso4.pcr; Exit asks again.
  Edit_Then({"menu 40015", "answer no", "file " + (scratch_ / "nacl.cif").string(), "button 1", "menu 40008", "cancel",
             "menu 40009", "cancel", "menu 40005", "answer cancel"});
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), (scratch_ / "nacl").string());
  EXPECT_TRUE(Recorded("selector Kestrane Files (PCR) offers " + (scratch_ / "nacl.pcr").string())) << Record_Text();
  EXPECT_FALSE(fs::exists("nacl.pcr"));
  EXPECT_EQ(Read_All("pbso4.pcr"), original);
  // Nothing is followed on disk for it: a pbso4.pcr changed meanwhile is not offered.
  Write_All("nacl.pcr", "a file of the user's\n");
  Check_Pcr_Changed(*e_);
  EXPECT_EQ(Read_All("nacl.pcr"), "a file of the user's\n");
}

// An import whose file is refused opens no template, and says what is wrong with the file: a
// file of another kind chosen for a SHELX import, one that is not there, a CIF without cell.
TEST_F(Another_Model, ARefusedImportSaysWhyAndOpensNoTemplate) {
  Copy_Example("pbso4_xray");
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "builder" / "nacl.cif", "nacl.cif");
  Write_All("broken.cif", "data_x\n_cell_length_a 4\n");
  Write_All("notes.ins", "some notes\nof the user\n");
  struct Case {
    const char* command;
    std::string file;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"menu 40017", "nacl.cif", "The file " + (scratch_ / "nacl.cif").string() + " cannot be read as a SHELX file: it gives no cell"},
      {"menu 40017", "notes.ins", "The file " + (scratch_ / "notes.ins").string() + " cannot be read as a SHELX file"},
      {"menu 40017", "gone.ins", "The required input file wasn't found: " + (scratch_ / "gone.ins").string()},
      {"menu 40015", "broken.cif", "The file " + (scratch_ / "broken.cif").string() + " cannot be read as a CIF file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {c.command, "file " + (scratch_ / c.file).string(), "answer ok"}))
        << failure_;
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    EXPECT_TRUE(Recorded("box exclamation|Error Message|" + c.said)) << Record_Text();
    EXPECT_FALSE(Recorded("dialog 213 shown")) << Record_Text();
    EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), "pbso4");
    EXPECT_EQ(e_->Run->Model.NPHASE, 1);
    kit::Close_Kit();
  }
}

// The model shown in the editor window goes to a file of its own away from the user's files:
// a file Unsaved.pcr of the user's is neither replaced nor removed.
TEST_F(Another_Model, TheUnsavedModelShownLeavesAFileOfThatNameAlone) {
  Copy_Example("pbso4_xray");
  Write_All("Unsaved.pcr", "the user's own file\n");
  EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"menu 40037", "window 1", "close"})) << failure_;
  EXPECT_TRUE(Recorded("External Pelquin Text Editor")) << Record_Text();
  EXPECT_EQ(Read_All("Unsaved.pcr"), "the user's own file\n");
}

}  // namespace
