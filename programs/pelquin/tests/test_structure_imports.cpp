// Tests of the SHELX import against cctbx (tools/pelquin/shelx_reference.py: cell, group,
// atoms, occupancies with the free variables resolved, B or betas), and of the bound of the
// keyword import on the size of the model's atom list.
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "programs/pelquin/tests/editor_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace pelquin_test;
using namespace pelquin;

// A closing separator adds no empty part, but two in a row do: "a;b;" gives two parts and "a;;b"
// three. Empty text gives none.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string p; std::getline(in, p, sep);) parts.push_back(p);
  return parts;
}

class Shelx_Imports : public Editor_Test {};

// Each reference row is file|cell|group|atoms, the atoms parted by semicolons. The editor is
// started once before the loop, so the second fixture is imported into the editor that already
// took the first, and must still show only its own atoms.
TEST_F(Shelx_Imports, FixturesGiveTheCellGroupAtomsAndOccupanciesOfCctbx) {
  std::istringstream in(Read_All(fs::path(PELQUIN_DATA) / "shelx_reference.txt"));
  Start_Kit({"pelquin"}, {});
  std::int32_t files = 0;
  for (std::string row; std::getline(in, row);) {
    if (row.empty() || row[0] == '#') continue;
    const std::vector<std::string> parts = Split(row, '|');
    // A row with an empty atom field splits into three parts and stops here, before parts[3] is
    // read.
    ASSERT_EQ(parts.size(), 4u) << row;
    SCOPED_TRACE(parts[0]);
    ++files;
    fs::copy_file(fs::path(PELQUIN_DATA) / parts[0], parts[0], fs::copy_options::overwrite_existing);
    // READ_SHELX_FILE is handed only the editor, so State.Code has to be set from the row's file
    // before each call.
    e_->State.Code = Code_Of_Path(parts[0]);
    ASSERT_TRUE(READ_SHELX_FILE(*e_)) << Record_Text();
    const ks::Model_Type& model = e_->Run->Model;
    std::istringstream cell(parts[1]);
    for (std::size_t i = 0; i < 6; ++i) {
      // Starting from zero makes a row with fewer than six cell values fail the comparison instead
      // of reusing the previous number.
      double v = 0.0;
      cell >> v;
      EXPECT_NEAR(model.Phase_Pattern_Data(1, 1).Pattern_Cell[i], v, 1e-4) << i;
    }
    EXPECT_EQ(No_Blanks(orvl::Trim_Text(model.Phase_Data_Set(1).Space_Group_Symbol)), No_Blanks(parts[2]));
    const std::vector<std::string> atoms = Split(parts[3], ';');
    // The counts must agree before the loop, which indexes the row's atoms by the model's count:
    // model atom 1 is atoms[0].
    ASSERT_EQ(model.NATM(1), static_cast<std::int32_t>(atoms.size()));
    for (std::int32_t i = 1; i <= model.NATM(1); ++i) {
      std::istringstream a(atoms[static_cast<std::size_t>(i - 1)]);
      std::string label, kind;
      double x, y, z, occ;
      a >> label >> x >> y >> z >> occ >> kind;
      SCOPED_TRACE(label);
      EXPECT_EQ(orvl::Trim_Text(model.Atom_Data_Set(i).Label), label);
      EXPECT_NEAR(model.ATOM_PARAMS(i, ks::Atom_Slot::X).Value, x, 1e-5);
      EXPECT_NEAR(model.ATOM_PARAMS(i, ks::Atom_Slot::Y).Value, y, 1e-5);
      EXPECT_NEAR(model.ATOM_PARAMS(i, ks::Atom_Slot::Z).Value, z, 1e-5);
      EXPECT_NEAR(model.ATOM_PARAMS(i, ks::Atom_Slot::Occ).Value, occ, 2e-5);
      // The sixth word is either "aniso", followed by two betas, or the isotropic B itself, which
      // is why the other branch converts kind to a number.
      if (kind == "aniso") {
        double b11, b22;
        a >> b11 >> b22;
        EXPECT_EQ(model.Atom_Data_Set(i).Items.N_t, 2);
        EXPECT_NEAR(model.ATOM_PARAMS(i, ks::Atom_Slot::Beta11).Value, b11, 1e-6);
        EXPECT_NEAR(model.ATOM_PARAMS(i, ks::Atom_Slot::Beta22).Value, b22, 1e-6);
      } else {
        EXPECT_EQ(model.Atom_Data_Set(i).Items.N_t, 0);
        EXPECT_NEAR(model.ATOM_PARAMS(i, ks::Atom_Slot::Biso).Value, std::stod(kind), 2e-4);
      }
    }
  }
  // Without this count, a reference file holding no rows would pass with nothing compared.
  EXPECT_EQ(files, 2);
}

TEST_F(Shelx_Imports, KeywordFilePastTheAtomListIsRefusedAndTheModelKept) {
  std::string text = "title Too many\ncell 10 10 10 90 90 90\nspgr P 1\n";
  for (std::int32_t i = 1; i <= ks::NATS + 1; ++i) text += "atom C" + std::to_string(i) + " C 0.1 0.2 0.3\n";
  Write_All("many.txt", text);
  Write_All("few.txt", "title Few\ncell 5 5 5 90 90 90\nspgr P 1\natom O1 O 0 0 0\n");
  Start_Kit({"pelquin"}, {"answer ok"});
  // The small file goes in first so that the refused import has a known model to leave alone: one
  // atom and the title "Few" are looked for afterwards.
  ASSERT_TRUE(Import_Keyword_File(*e_, "few.txt"));
  EXPECT_FALSE(Import_Keyword_File(*e_, "many.txt"));
  EXPECT_TRUE(Recorded("has more than 830 atoms (line 834)")) << Record_Text();
  EXPECT_EQ(e_->Run->Model.NATM(1), 1);
  EXPECT_EQ(e_->Run->Model.RUN_ITEMS.Title.substr(0, 8), "COMM Few");
  // Exactly 830 atoms are taken.
  text.erase(text.rfind("atom"));
  // With its last atom line cut off, the same text now sits exactly on the limit.
  Write_All("full.txt", text);
  ASSERT_TRUE(Import_Keyword_File(*e_, "full.txt"));
  EXPECT_EQ(e_->Run->Model.NATM(1), ks::NATS);
}

TEST_F(Shelx_Imports, KeywordFileKeywordsAreReadOnlyWhereTheyOpenTheirLines) {
  // The title holds "cell" and "spgr": the cell and the group are those of their own lines.
  Write_All("salt.txt", "title rock salt cell and spgr of 1962\nspgr F m -3 m\ncell 5.64 5.64 5.64 90 90 90\n"
                        "atom Na1 NA 0 0 0\natom Cl1 CL 0.5 0.5 0.5\n");
  Start_Kit({"pelquin"}, {"answer ok"});
  ASSERT_TRUE(Import_Keyword_File(*e_, "salt.txt")) << Record_Text();
  EXPECT_EQ(e_->Run->Model.NATM(1), 2);
  // Fourteen characters cover "COMM " and "rock salt"; the rest of the title is not compared.
  EXPECT_EQ(e_->Run->Model.RUN_ITEMS.Title.substr(0, 14), "COMM rock salt");
}

}  // namespace
