// torvane in process: the arguments, the buffer lines, the oxidation numbers of CIF files, the
// species of the map and the _fch.qkd file, and the formal charges of oxides and salts read
// from QKD and CIF files against pymatgen's BVAnalyzer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/formats/structure_files.hpp"
#include "library/text/tests/cif_number_forms.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/torvane/torvane.hpp"
#include "programs/brimsel/tests/brimsel_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace text_file_test;
using namespace torvane;

class Torvane : public ::testing::Test {
 protected:
  fs::path dir;
  std::ostringstream screen;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("torvane_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Copy(const std::string& name) {
    fs::copy_file(fs::path(ORVL_TEST_DATA) / name, dir / name);
    return (dir / name).string();
  }
};

TEST(Torvane_Arguments, TokensAndExtensions) {
  struct Case {
    std::vector<std::string> args;
    std::string code, extension, species;
    bool buffer, softbvs, wait;
  };
  const std::vector<Case> cases = {
      {{"abc"}, "abc", "", "", false, false, false},
      {{"abc.qkd"}, "abc", ".qkd", "", false, false, true},
      {{"data/abc.cif"}, "data/abc", ".cif", "", false, false, true},
      {{"list.buf"}, "list.buf", "", "", true, false, true},
      {{"abc.qkd", "Na+1"}, "abc", ".qkd", "Na+1", false, false, true},
      {{"abc.qkd", "softbvs"}, "abc", ".qkd", "", false, true, true},
      {{"abc", "wait"}, "abc", "", "", false, false, false},
      {{"abc", "Li+1", "SoftBVS"}, "abc", "", "Li+1", false, true, false},
      {{"abc", "SOFTBV"}, "abc", "", "", false, false, false},
      {{"abc.QKD"}, "abc.QKD", "", "", false, false, false},  // the tests are on the argument as typed
      // A code is taken whole, however long (a path may be longer than a file name).
      {{std::string(300, 'd') + "/abc.qkd"}, std::string(300, 'd') + "/abc", ".qkd", "", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    Torvane_Run_Type run;
    Decode_Arguments(run, c.args);
    EXPECT_TRUE(run.File_Given);
    EXPECT_EQ(c.buffer ? run.Buffer_Name : run.Code, c.code);
    EXPECT_EQ(run.Extension, c.extension);
    EXPECT_EQ(run.Species_Argument, c.species);
    EXPECT_EQ(run.Buffer_Mode, c.buffer);
    EXPECT_EQ(run.SoftBVS, c.softbvs);
    EXPECT_EQ(run.Wait_At_End, c.wait);
  }
}

TEST(Torvane_Arguments, BufferLines) {
  struct Case {
    std::string line, code, extension, output;
  };
  const std::vector<Case> cases = {
      {"data\\abc.cif", "data\\abc", ".cif", "abc"},
      {"  data/sub/xyz.qkd  ", "data/sub/xyz", ".qkd", "xyz"},
      {"c:\\runs\\v1.2\\abc.qkd", "c:\\runs\\v1.2\\abc", ".qkd", "abc"},
      {"abc.longextension", "abc", ".longe", "abc"},
      {"noext", "", "", ""},
      {std::string(300, 'd') + "/abc.qkd", std::string(300, 'd') + "/abc", ".qkd", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Buffer_Entry_Type e = Split_Buffer_Line(c.line);
    EXPECT_EQ(e.Code, c.code);
    EXPECT_EQ(e.Extension, c.extension);
    EXPECT_EQ(e.Output_Name, c.output);
  }
  EXPECT_EQ(Native_Path("data\\abc"), "data/abc");
}

orvl::Atom_Site_Type Atom(const std::string& label, const std::string& symbol, float charge) {
  orvl::Atom_Site_Type a;
  a.Label = label;
  a.Chem_Symbol = symbol;
  a.Scat_Symbol = symbol;
  a.Charge = charge;
  return a;
}

orvl::Atom_Site_List_Type List(const std::vector<orvl::Atom_Site_Type>& atoms) {
  orvl::Atom_Site_List_Type l;
  l.Atoms = atoms;
  l.Atom_Count = static_cast<int32_t>(atoms.size());
  return l;
}

TEST(Torvane_Map, SpeciesChosenFromTheAtoms) {
  struct Case {
    std::vector<orvl::Atom_Site_Type> atoms;
    std::string species;
  };
  const std::vector<Case> cases = {
      {{Atom("Fe", "Fe", 2), Atom("Li", "Li", 1), Atom("Na", "Na", 1), Atom("O", "O", -2)}, "Li+1  "},
      {{Atom("Al", "Al", 3), Atom("Mg", "Mg", 2), Atom("Ca", "Ca", 2), Atom("O", "O", -2)}, "Mg+2  "},
      {{Atom("O", "O", -2), Atom("Cl", "Cl", -1)}, "O-2   "},  // nothing qualifies: the first atom
      {{Atom("H1", "H", 1), Atom("He", "He", 0)}, "H+1   "},
      {{Atom("Fe", "Fe", 2.5f), Atom("O", "O", -2)}, "Fe+3  "},  // halves away from zero
      {{Atom("S", "S", 6), Atom("Li", "Li", -1)}, "S+6   "},   // a negative Li is skipped
  };
  for (const Case& c : cases) EXPECT_EQ(Map_Species(List(c.atoms)), c.species);
}

TEST(Torvane_Map, FchQkdFile) {
  Torvane_Run_Type run;
  orvl::Set_Cell_Metrics({10.25f, 5.0f, 6.96f}, {90, 90, 90}, run.Cell);
  orvl::Set_SpaceGroup("P n m a", run.SpG);
  run.A = List({Atom("Pb", "Pb", 2), Atom("S", "S", 6), Atom("O1", "O", -2)});
  run.Species = "Pb+2  ";
  run.SoftBVS = true;
  const fs::path p = fs::temp_directory_path() / ("torvane_fch_" + std::to_string(::getpid()) + ".qkd");
  const int32_t u = orvl::Find_Free_Unit_Number();
  ASSERT_EQ(orvl::Open_Unit(u, p.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  Write_Fch_Qkd(run, u);
  orvl::Close_Unit(u);
  const std::string text = Read_File(p);
  fs::remove(p);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Title  QKD-file generated from by Torvane");
  EXPECT_TRUE(Has(text, "\n\n!   Valdrin instructions\nSOFTBVS\n!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values "
                        "within Emin+delta are counted for fractional volume estimation\n"));
  // 10.25 x 10 = 102.5 goes to 103; 69.6 to 70.
  EXPECT_TRUE(Has(text, "\nBVEL   103   50   70 Pb+2     10.00    3.00\nPERCOLATION   3.5\n"));
}

/// Set_Cif_Charges on a run of the atoms Pb, S, O1 and O2 (charges 9) with the lines `rows`:
/// what it says, and the charges of the four atoms.
std::pair<std::string, std::array<float, 4>> Charges_Of(const std::vector<std::string>& rows) {
  Torvane_Run_Type run;
  run.A = List({Atom("Pb", "Pb", 9), Atom("S", "S", 9), Atom("O1", "O", 9), Atom("O2", "O", 9)});
  run.Cif_Lines.Text_Lines = rows;
  run.Cif_Lines.Line_Count = static_cast<int32_t>(rows.size());
  const std::string said = Set_Cif_Charges(run);
  return {said, {run.A.Atoms[0].Charge, run.A.Atoms[1].Charge, run.A.Atoms[2].Charge, run.A.Atoms[3].Charge}};
}

TEST(Torvane_Cif, OxidationNumbersByPosition) {
  struct Case {
    std::vector<std::string> rows;
    std::array<float, 4> charges;  // of atoms Pb, S, O1, O2
  };
  const std::vector<Case> cases = {
      {{"loop_", "_atom_type_symbol", "_atom_type_oxidation_number", "Pb 2", "S 6", "O -2"}, {2, 6, -2, -2}},
      {{"loop_", "_atom_type_symbol", "  _atom_type_oxidation_number", "O -2", "S 6", "Pb 2"}, {-2, 6, 2, 2}},
      {{"loop_", "_atom_type_symbol", "_atom_type_oxidation_number", "Pb 2", "S"}, {2, 0, 0, 0}},
      {{"_atom_type_oxidation_number", "Pb 2"}, {2, 0, 0, 0}},  // rows past the end are not read
      // One atom type given as pairs (gemmi's PreferPairs and Pdbx styles): its one row, the
      // items after it no row of charges.
      {{"_atom_type_symbol Pb", "_atom_type_oxidation_number +2", "_atom_type_number_in_cell 4"}, {2, 0, 0, 0}},
      {{"#", "_atom_type.symbol Pb", "_atom_type.oxidation_number 2", "#", "_atom_site_label Pb1"}, {2, 0, 0, 0}},
      {{"loop_", "_atom_type_symbol"}, {9, 9, 9, 9}},          // no header: charges as read
  };
  for (const Case& c : cases) {
    const auto [said, charges] = Charges_Of(c.rows);
    EXPECT_EQ(said, "");
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(charges[k], c.charges[k]) << c.rows.back() << " " << k;
  }
  // A charge that begins as a number but is none is refused at its line, not taken for 0, in
  // quotes as bare, and so is one that is not finite; the unknown and the inapplicable of a
  // CIF are 0.
  const std::pair<const char*, const char*> damaged[] = {{"S 6x", "The oxidation number 6x is not a number at line 5"},
                                                         {"S 6.9.", "The oxidation number 6.9. is not a number at line 5"},
                                                         {"S -.5e", "The oxidation number -.5e is not a number at line 5"},
                                                         {"S '6x'", "The oxidation number 6x is not a number at line 5"},
                                                         {"S \"6.9.\"", "The oxidation number 6.9. is not a number at line 5"},
                                                         {"S nan", "The oxidation number nan is not a number at line 5"},
                                                         {"S 1e999", "The oxidation number 1e999 is not a number at line 5"},
                                                         {"S ?", ""},
                                                         {"S .", ""}};
  for (const auto& [row, said] : damaged)
    EXPECT_EQ(Charges_Of({"loop_", "_atom_type_symbol", "_atom_type_oxidation_number", "Pb 2", row, "O -2"}).first, said)
        << row;
}

TEST(Torvane_Cif, OxidationNumbersInTheLayoutsOfCif) {
  // A comment among the rows, the name in a text field or a comment before the loop, the loop
  // on one line or with its rows over the lines as CIF lets them stand: the rows of the loop,
  // by their place.
  const std::vector<std::vector<std::string>> files = {
      {"loop_", "_atom_type_symbol", "_atom_type_oxidation_number", "Pb 2", "# sulphur", "S 6", "O -2"},
      {"_publ_section_comment", ";", "_atom_type_oxidation_number", "Pb 4", ";", "loop_", "_atom_type_symbol",
       "_atom_type_oxidation_number", "Pb 2", "S 6", "O -2"},
      {"# _atom_type_oxidation_number", "loop_", "_atom_type_symbol", "_atom_type_oxidation_number", "Pb 2", "S 6",
       "O -2"},
      {"loop_ _atom_type_symbol _atom_type_oxidation_number Pb 2 S 6 O -2"},
      {"loop_", "_atom_type_symbol", "_atom_type_oxidation_number", "_atom_type_number_in_cell", "Pb 2 4 S 6", "4 O -2 16"},
      {"_atom_type_oxidation_number", "# lead", "Pb 2", "", "S 6"},
  };
  for (const auto& rows : files) {
    const auto [said, charges] = Charges_Of(rows);
    EXPECT_EQ(said, "") << rows[0];
    EXPECT_EQ(charges[0], 2.0f) << rows[0];
    EXPECT_EQ(charges[1], 6.0f) << rows[0];
  }
}

TEST(Torvane_Cif, OxidationNumbersInEveryLegalFormOfCif) {
  // Each form CIF gives a number reads as the plain number.
  for (const auto& form : cif_number_forms_test::Number_Forms()) {
    const auto [said, charges] = Charges_Of({"loop_", "_atom_type_symbol", "_atom_type_oxidation_number",
                                             "Pb " + form.Write("2"), "S " + form.Write("6.0"), "O " + form.Write("-2")});
    EXPECT_EQ(said, "") << form.Name;
    EXPECT_EQ(charges, (std::array<float, 4>{2, 6, -2, -2})) << form.Name;
  }
}

// ---------------------------------------------------------------------------------------------
// Formal charges against pymatgen
// ---------------------------------------------------------------------------------------------

struct Reference_Structure {
  std::string name;
  std::vector<std::pair<std::string, float>> sites;  // label, BVAnalyzer's mean over the orbit
  std::map<std::string, float> elements;             // element, mean over its sites in the cell
};

std::vector<Reference_Structure> Read_Reference() {
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/bvanalyzer_reference.txt");
  std::vector<Reference_Structure> out;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string key, a, b;
    float q = 0.0f;
    s >> key;
    if (key == "STRUCTURE") {
      out.emplace_back();
      s >> out.back().name;
    } else if (key == "SITE") {
      s >> a >> b >> q;
      out.back().sites.emplace_back(a, q);
    } else if (key == "ELEMENT") {
      s >> a >> q;
      out.back().elements[a] = q;
    }
  }
  return out;
}

TEST_F(Torvane, FormalChargesAgreeWithBVAnalyzer) {
  const auto refs = Read_Reference();
  ASSERT_EQ(refs.size(), 4u);
  for (const Reference_Structure& ref : refs) {
    for (const char* ext : {".qkd", ".cif"}) {
      SCOPED_TRACE(ref.name + ext);
      fs::remove_all(dir);
      fs::create_directories(dir);
      const std::string file = Copy(ref.name + ext);
      Torvane_Run_Type run;
      std::istringstream keyboard;
      Run_Torvane(run, {file}, screen, keyboard);
      ASSERT_EQ(run.A.Atoms.size(), ref.sites.size());
      std::map<std::string, double> sum, weight;
      for (std::size_t k = 0; k < ref.sites.size(); ++k) {
        const orvl::Atom_Site_Type& a = run.A.Atoms[k];
        EXPECT_EQ(orvl::Trim_Text(a.Label), ref.sites[k].first);
        sum[orvl::Trim_Text(a.Chem_Symbol)] += static_cast<double>(a.Charge) * a.Mult;
        weight[orvl::Trim_Text(a.Chem_Symbol)] += a.Mult;
        // Where BVAnalyzer gives the element one charge, every site of it has that charge.
        const float element = ref.elements.at(orvl::Trim_Text(a.Chem_Symbol));
        if (std::fabs(element - std::round(element)) < 1e-6f) {
          EXPECT_EQ(a.Charge, ref.sites[k].second);
        }
      }
      for (const auto& [element, q] : ref.elements)
        EXPECT_NEAR(sum[element] / weight[element], q, 1e-5) << element;
      // The _fch.qkd file reads back with the charges.
      orvl::Cell_Type cell;
      orvl::Space_Group_Type group;
      orvl::Atom_Site_List_Type atoms;
      orvl::Readn_Set_Crystal_Structure((dir / (ref.name + "_fch.qkd")).string(), cell, group, atoms, "QKD");
      ASSERT_FALSE(orvl::Formats_Error()) << orvl::Formats_Error_Text();
      ASSERT_EQ(atoms.Atoms.size(), run.A.Atoms.size());
      // The file keeps two decimals of a charge.
      for (std::size_t k = 0; k < atoms.Atoms.size(); ++k) EXPECT_NEAR(atoms.Atoms[k].Charge, run.A.Atoms[k].Charge, 0.005);
      EXPECT_EQ(group.Number, run.SpG.Number);
      const std::string fch = Read_File(dir / (ref.name + ".fch"));
      EXPECT_TRUE(Has(fch, " => Formal Charges: \n\n"));
    }
  }
}

TEST_F(Torvane, WaterNamedByItsLabelIsOxygen) {
  // Periclase with its oxygen named as mineral data bases name water oxygens: the label
  // "Wat1" and no type symbol. It is oxygen, as the control-file builder takes it, not an
  // element outside the tables: Mg +2, O -2.
  const std::string file = Copy("mgo_water_label.cif");
  Torvane_Run_Type run;
  std::istringstream keyboard;
  ASSERT_NO_THROW(Run_Torvane(run, {file}, screen, keyboard)) << screen.str();
  ASSERT_EQ(run.A.Atoms.size(), 2u);
  EXPECT_EQ(orvl::Trim_Text(run.A.Atoms[1].Label), "Wat1");
  EXPECT_EQ(orvl::Trim_Text(run.A.Atoms[1].Chem_Symbol), "O");
  EXPECT_NEAR(run.A.Atoms[0].Charge, 2.0f, 1e-5f);
  EXPECT_NEAR(run.A.Atoms[1].Charge, -2.0f, 1e-5f);
  EXPECT_TRUE(fs::exists(dir / "mgo_water_label.fch"));
}

TEST_F(Torvane, QkdPreferredWhateverTheExtension) {
  Copy("pbso4.qkd");
  std::ofstream(dir / "pbso4.cif") << "data_broken\n";
  Torvane_Run_Type run;
  std::istringstream keyboard;
  Run_Torvane(run, {(dir / "pbso4.cif").string()}, screen, keyboard);
  EXPECT_TRUE(Has(screen.str(), "  => Treating the file: #     1  " + (dir / "pbso4").string() + ".cif\n"));
  EXPECT_TRUE(fs::exists(dir / "pbso4_fch.qkd"));
}

TEST_F(Torvane, ErrorsNameTheFile) {
  struct Case {
    std::vector<std::string> args;
    std::string typed;
    std::string message;
    bool trailer;
  };
  std::ofstream(dir / "empty.cif") << "";
  std::ofstream(dir / "empty_qkd.qkd") << "";
  std::ofstream(dir / "empty_qkd.fch") << "earlier charges\n";
  const std::string d = dir.string();
  const std::vector<Case> cases = {
      {{d + "/missing"}, "", " File: " + d + "/missing.qkd (or .cif) doesn't exist!", false},
      {{d + "/nolist.buf"}, "", " => The buffer file " + d + "/nolist.buf cannot be opened", false},
      {{}, "\n", " => No file has been provided!", false},
      {{}, "", " => No file has been provided!", false},  // the end of the input
      {{d + "/empty.cif"}, "", "empty.cif contains nothing", false},
      // A QKD file that fails: the .fch file of an earlier run stays as it was.
      {{d + "/empty_qkd"}, "", "empty_qkd.qkd contains nothing", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Torvane_Run_Type run;
    std::istringstream keyboard(c.typed);
    try {
      Run_Torvane(run, c.args, screen, keyboard);
      FAIL();
    } catch (const orvl::Program_Stop& e) {
      EXPECT_TRUE(Has(e.what(), c.message)) << e.what();
      EXPECT_EQ(Has(e.what(), "\n\n => PROGRAM TORVANE finished in error!"), c.trailer) << e.what();
    }
  }
  // A structure that cannot be read leaves no report, and an earlier one as it was.
  EXPECT_FALSE(fs::exists(dir / "empty.fch"));
  EXPECT_EQ(Read_File(dir / "empty_qkd.fch"), "earlier charges\n");
}

TEST_F(Torvane, BufferModeEndsAtTheFirstError) {
  Copy("pbso4.qkd");
  Copy("lifepo4.cif");
  fs::create_directories(dir / "data");
  fs::copy_file(fs::path(ORVL_TEST_DATA) / "fe3o4.cif", dir / "data" / "fe3o4.cif");
  const std::string d = dir.string();
  std::ofstream(dir / "list.buf") << d << "/pbso4.qkd\n\n" << d << "\\data\\fe3o4.cif\r\n" << d << "/absent.cif\n"
                                  << d << "/lifepo4.cif\n";
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);  // the outputs of buffer mode go to the current folder
  Torvane_Run_Type run;
  std::istringstream keyboard;
  try {
    Run_Torvane(run, {d + "/list.buf"}, screen, keyboard);
    ADD_FAILURE();
  } catch (const orvl::Program_Stop& e) {
    EXPECT_TRUE(Has(e.what(), "absent.qkd (or .cif) doesn't exist! (buffer file " + d + "/list.buf, line 4)"))
        << e.what();
  }
  fs::current_path(cwd);
  EXPECT_EQ(run.Treated_Files, 2);
  for (const char* f : {"pbso4.fch", "pbso4_fch.qkd", "fe3o4.fch", "fe3o4_fch.qkd"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_FALSE(fs::exists(dir / "lifepo4.fch"));
  EXPECT_EQ(Read_File(dir / "qkd_buffer.buf"), "pbso4_fch.qkd\nfe3o4_fch.qkd\n");
}

}  // namespace
