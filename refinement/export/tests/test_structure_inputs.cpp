// The SHELX instruction file, the Fourier-program template and the dimension report on small
// stores built here: lattice codes, symmetry lines, species and cell contents, occupancies
// and displacement parameters, the choices of the template, the failures of the opener.
// The SHELX fixtures are read by cctbx (tools/check_shelx_ins.py) with the cell, sites,
// occupancies and symmetry of the structures set up below.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/dimension_report.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Builds small structures in the run's store, has the writers turn them into files, and compares
// the text with stored fixtures or with single lines. Export_Test gives each test an empty working
// folder, and its Phase method fills phase 1 with group, cell, atoms and species the way the
// writers expect to find them. Ins then writes and reads back the SHELX file, while the Fourier
// tests call their writer directly and read job.inp. The store is shared by the tests, so settings
// are reset before each one. The last test needs no structure: it checks the lines of the
// dimension report from the limits alone.
const fs::path Data = fs::path(ORVL_SOURCE_DIR) / "refinement/export/tests/data";

// Reads in binary mode so that line ends are compared as written. A file that cannot be opened
// gives an empty string and not a failure.
std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Blank lines are kept, and the newline that ends the text adds no extra empty line.
std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> v;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// One atom as the tests write it down. The two names are borrowed pointers, so the strings behind
// them must live until Phase has copied them. The occupancy is in the store's units: site
// multiplicity over general multiplicity for a full site.
struct Atom {
  const char* label;
  const char* species;
  float x, y, z, b, occ;
  std::int32_t n_t = 0;
  std::array<float, 6> beta{};
};

// Sets up and cleans away one folder for each test and holds the helpers that fill the store.
class Export_Test : public ::testing::Test {
 protected:
  // A reference to the one shared run, so whatever a test changes stays changed until something
  // resets it.
  ks::Run_Type& run = ks::test::Test_Run();

  fs::path dir, old_cwd;
  void SetUp() override {
    old_cwd = fs::current_path();
    // The process number and the test name keep tests that run at the same time out of each
    // other's folders.
    dir = fs::temp_directory_path() / ("ks_sx_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The job code is the bare name "job", so the files land in the current folder, which must
    // therefore be this one.
    fs::current_path(dir);
    run.Model.JOB_CODE = "job";
    Clear_Read_State(run.Read);
    Clear_Export_Error(run.Export);
    run.Model.RUN_ITEMS = Run_Items_Type{};
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    run.Main.MULTI_PATTERN_NAMING = false;
    run.Model.Pattern_Data_Set(1).Items = Pattern_Items_Type{};
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;  // a refined pattern, whose files the run writes
    run.Model.Pattern_Data_Set(1).Items.Lambda1 = 1.5406f;
    run.Model.Phase_Pattern_Data(1, 1).Items = Phase_Pattern_Items_Type{};
    run.Structure_Factors.SPECIES_SLOTS(1) = Species_Slots_Type{};
  }
  void TearDown() override {
    // Leave the folder before deleting it. The next SetUp asks for the current folder, which has
    // to exist.
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
  /// Phase 1 with its group, cell and atoms; species numbered in the order they appear.
  static void Phase(const char* symbol, std::array<float, 6> cell, const std::vector<Atom>& atoms) {
    // Fetches the run itself, since a static method has no access to the fixture's member.
    ks::Run_Type& run = ks::test::Test_Run();
    Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
    d.Items = Phase_Items_Type{};
    d.Space_Group_Symbol = orvl::Pad_Text(symbol, 20);
    orvl::Set_SpaceGroup(symbol, d.Space_Group);
    // A failed assertion here returns from Phase only; the calling test goes on with a phase that
    // is partly filled.
    ASSERT_FALSE(orvl::Symmetry_Error()) << symbol;
    const orvl::Space_Group_Type& g = d.Space_Group;
    d.Items.Cen = std::max(g.Centric_Code, 1);
    // Operators without centring and inversion. Pnma has 8 / (1 x 2) = 4, and F m -3 m has 192 /
    // (4 x 2) = 24. Cen is at least 1, so the division is always defined.
    d.Items.Nsym = g.Multiplicity / (std::max(g.Num_Lattice, 1) * d.Items.Cen);
    orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, d.Cell);
    run.Model.NATM(1) = static_cast<std::int32_t>(atoms.size());
    Species_Slots_Type& slots = run.Structure_Factors.SPECIES_SLOTS(1);
    slots.NUM_SPECIES = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      const Atom& a = atoms[i];
      const auto row = static_cast<std::int32_t>(i + 1);
      run.Model.Atom_Data_Set(row).Label = a.label;
      run.Model.Atom_Data_Set(row).Items = Atom_Items_Type{};
      run.Model.Atom_Data_Set(row).Items.N_t = a.n_t;
      run.Model.Atom_Data_Set(row).Items.Site_Mult = orvl::Site_Multiplicity({a.x, a.y, a.z}, g);
      // Old values in the shared row must go first, because only eleven of the slots are filled
      // below.
      for (std::int32_t s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(row, s) = Param_Slot_Type{};
      const float values[] = {a.x, a.y, a.z, a.b, a.occ};
      for (std::int32_t s = 1; s <= 5; ++s) run.Model.ATOM_PARAMS(row, s).Value = values[s - 1];
      // The six anisotropic terms lie in consecutive slots from Beta11 on.
      for (std::int32_t s = 0; s < 6; ++s)
        run.Model.ATOM_PARAMS(row, Atom_Slot::Beta11 + s).Value = a.beta[static_cast<std::size_t>(s)];
      // Looks the species up by name and adds it when the search runs past the end. For PbSO4 this
      // gives PB 1, S 2 and O 3, and the three oxygen atoms share number 3. The stored symbols are
      // padded to four characters, hence the trim.
      std::int32_t k = 1;
      while (k <= slots.NUM_SPECIES && orvl::Trim_Text(slots.Symbol(k)) != a.species) ++k;
      if (k > slots.NUM_SPECIES) slots.Symbol(++slots.NUM_SPECIES) = orvl::Pad_Text(a.species, 4);
      // The link from atom to species, counted from 1. ShelxFailures sets it to 0 to make an atom
      // without a species.
      run.Model.Atom_Pattern_Items(row, 1, 1).I = k;
    }
  }
  // Four atoms sit on the mirror plane at y = 1/4, a site of multiplicity 4 out of 8, so 0.5 means
  // fully occupied. O3 is in the general position with 1.0, and is the one atom with anisotropic
  // terms.
  static void PbSO4() {
    Phase("P n m a", {8.4800f, 5.3980f, 6.9580f, 90.0f, 90.0f, 90.0f},
          {{"Pb", "PB", 0.1875f, 0.25f, 0.1671f, 1.30f, 0.5f},
           {"S", "S", 0.0654f, 0.25f, 0.6845f, 0.35f, 0.5f},
           {"O1", "O", 0.9076f, 0.25f, 0.5958f, 2.00f, 0.5f},
           {"O2", "O", 0.1936f, 0.25f, 0.5431f, 1.50f, 0.5f},
           {"O3", "O", 0.0812f, 0.0271f, 0.8090f, 1.30f, 1.0f, 2,
            {0.0040f, 0.0080f, 0.0050f, 0.0004f, -0.0003f, 0.0002f}}});
  }
  /// The SHELX file of pattern 1, which asks for it.
  static std::string Ins() {
    // Asks for the SHELX output, writes it and returns the text. Both error records are checked,
    // because a file that cannot be opened is reported in Read and a structure that cannot be
    // written in Export.
    ks::Run_Type& run = ks::test::Test_Run();
    run.Model.Pattern_Data_Set(1).Items.Fou = Fourier_Output::Shelx;
    WRITE_SHELX_INS(run.Model, run.Messages, run.Read, run.Structure_Factors, run.Export, run.Main, 1);
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
    return File_Text("job.ins");
  }
};

TEST_F(Export_Test, ShelxFileOfACentrosymmetricPrimitiveStructure) {
  run.Model.RUN_ITEMS.Title = "COMM  PbSO4 at room temperature";
  PbSO4();
  EXPECT_EQ(Ins(), File_Text(Data / "pbso4.ins"));
}

TEST_F(Export_Test, ShelxLatticeCodesAndSymmetryLines) {
  struct Case {
    const char* symbol;
    const char* latt;
    std::size_t symm;
  };
  // The number stands for the lattice (P 1, I 2, R 3, F 4, C 7), and a minus sign means no
  // inversion centre. The SYMM count is the operators without centring and inversion, less the
  // identity: F m -3 m has 24 and so 23 lines.
  const Case cases[] = {
      {"I -4", "LATT  -2", 3},    // non-centrosymmetric I: four operators, the identity left out
      {"C 1 2/m 1", "LATT   7", 1},
      {"P 1", "LATT  -1", 0},     // one operator: no SYMM line
      {"F m -3 m", "LATT   4", 23},
      {"R -3 m", "LATT   3", 5},
  };
  for (const Case& c : cases) {
    // One cell serves all the groups, since only the lattice code and the number of symmetry lines
    // are looked at.
    Phase(c.symbol, {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f}, {{"Si", "SI", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f}});
    const auto lines = Lines_Of(Ins());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], c.latt) << c.symbol;
    std::size_t symm = 0;
    for (const auto& l : lines) symm += l.rfind("SYMM ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(symm, c.symm) << c.symbol;
  }
}

TEST_F(Export_Test, ShelxFileOfANonCentrosymmetricBodyCentredStructure) {
  run.Model.RUN_ITEMS.Title = "CuFeS2";
  // The general multiplicity is 16, so the fourfold metal sites are full at 0.25 and the eightfold
  // sulfur site at 0.5.
  Phase("I -4 2 d", {5.289f, 5.289f, 10.423f, 90.0f, 90.0f, 90.0f},
        {{"Cu", "CU", 0.0f, 0.0f, 0.0f, 0.9f, 0.25f},
         {"Fe", "FE", 0.0f, 0.0f, 0.5f, 0.6f, 0.25f},
         {"S", "S", 0.2574f, 0.25f, 0.125f, 0.7f, 0.5f}});
  EXPECT_EQ(Ins(), File_Text(Data / "chalcopyrite.ins"));
}

TEST_F(Export_Test, ShelxTitleAndWavelength) {
  PbSO4();
  run.Model.RUN_ITEMS.Title = "PbSO4 X-rays";
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
  // For a list of integrated intensities, the wavelength of the phase in this pattern replaces the
  // 1.5406 that SetUp gave the pattern.
  run.Model.Phase_Pattern_Data(1, 1).Items.Lambda = 0.7107f;
  const auto lines = Lines_Of(Ins());
  EXPECT_EQ(lines[0], "TITL PbSO4 X-rays");
  EXPECT_EQ(lines[1].substr(0, 13), "CELL   0.7107");
}

TEST_F(Export_Test, ShelxSpeciesBeyondSixteenAndAZeroFirstOccupancy) {
  // Seventeen species: UNIT continues its line after sixteen contents.
  std::vector<Atom> atoms;
  const char* names[] = {"H", "HE", "LI", "BE", "B", "C", "N", "O", "F", "NE", "NA", "MG", "AL", "SI", "P", "S", "CL"};
  static std::vector<std::string> labels;
  labels.clear();
  // The names are all stored before the loop below takes pointers to them, because a growing
  // vector moves its strings and would leave the pointers dangling.
  for (int i = 0; i < 17; ++i) labels.push_back("A" + std::to_string(i + 1));
  for (int i = 0; i < 17; ++i)
    atoms.push_back({labels[static_cast<std::size_t>(i)].c_str(), names[i], 0.01f * static_cast<float>(i + 1), 0.3f,
                     0.4f, 1.0f, 1.0f});
  // With occupancy 0 this atom cannot serve as the reference for the others. It is written as
  // 10.00000 and counts 0 in UNIT, while A2 gets 11.00000: SHELX reads an added 10 as a fixed
  // parameter.
  atoms[0].occ = 0.0f;  // the next atom sets the occupancy scale
  Phase("P -1", {5.0f, 6.0f, 7.0f, 80.0f, 85.0f, 95.0f}, atoms);
  const std::string text = Ins();
  EXPECT_EQ(text, File_Text(Data / "many_elements.ins"));
  const auto lines = Lines_Of(text);
  EXPECT_EQ(lines[4], "SFAC  H  HE  LI  BE  B  C  N  O  F  NE  NA  MG  AL  SI  P  S  CL");
  // Each remaining species has one atom in the general position of P -1, so two in the cell. The
  // equals sign continues the record on the next line.
  EXPECT_EQ(lines[5], "UNIT    0   2   2   2   2   2   2   2   2   2   2   2   2   2   2   2 =");
  EXPECT_EQ(lines[6], "        2");
  EXPECT_EQ(lines[13].substr(0, 58), "A1      1      0.01000     0.30000     0.40000    10.00000");
  EXPECT_EQ(lines[14].substr(0, 58), "A2      2      0.02000     0.30000     0.40000    11.00000");
  // Species names of four characters fill the SFAC line at 80 characters.
  std::vector<std::string> species;
  for (int i = 0; i < 17; ++i) species.push_back("Q" + std::to_string(100 + i));  // four characters each
  for (int i = 0; i < 17; ++i) atoms[static_cast<std::size_t>(i)].species = species[static_cast<std::size_t>(i)].c_str();
  Phase("P -1", {5.0f, 6.0f, 7.0f, 80.0f, 85.0f, 95.0f}, atoms);
  const auto wide = Lines_Of(Ins());
  // Twelve names take 4 + 12 x 6 = 76 characters. A thirteenth would reach 82, so a second SFAC
  // record starts.
  EXPECT_EQ(wide[4], "SFAC  Q100  Q101  Q102  Q103  Q104  Q105  Q106  Q107  Q108  Q109  Q110  Q111");
  EXPECT_EQ(wide[5], "SFAC  Q112  Q113  Q114  Q115  Q116");
  for (const auto& l : wide) EXPECT_LE(l.size(), 80u) << l;
}

TEST_F(Export_Test, ShelxCentringWithoutALatticeCodeIsWrittenAsOperators) {
  // A group whose symbol names no lattice that SHELX numbers: the centred copies of the
  // operators are written out over a primitive lattice.
  Phase("C 1 2/m 1", {9.0f, 5.0f, 6.0f, 90.0f, 105.0f, 90.0f}, {{"Si", "SI", 0.1f, 0.0f, 0.3f, 0.5f, 0.5f}});
  // Only the symbol changes. The group keeps its C centring, which the writer can then no longer
  // express as a lattice number.
  run.Model.Phase_Data_Set(1).Space_Group_Symbol = orvl::Pad_Text("X 1 2/m 1", 20);
  const std::string text = Ins();
  EXPECT_EQ(text, File_Text(Data / "user_centring.ins"));
  const auto lines = Lines_Of(text);
  EXPECT_EQ(lines[3], "LATT   1");
  EXPECT_EQ(lines[4].substr(0, 19), "SYMM x+1/2,y+1/2,z ");
}

TEST_F(Export_Test, ShelxFailures) {
  PbSO4();
  run.Model.Pattern_Data_Set(1).Items.Fou = Fourier_Output::Shelx;
  // The second atom loses its species. The writer must notice this before it creates the file, so
  // no job.ins may appear.
  run.Model.Atom_Pattern_Items(2, 1, 1).I = 0;
  WRITE_SHELX_INS(run.Model, run.Messages, run.Read, run.Structure_Factors, run.Export, run.Main, 1);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("atom S has no scattering species"), std::string::npos)
      << run.Export.Export_Error_Text;
  EXPECT_FALSE(fs::exists("job.ins"));
  Clear_Export_Error(run.Export);
  run.Model.Atom_Pattern_Items(2, 1, 1).I = 2;
  // An ordinary file stands where a folder is needed, so opening blocker/job.ins fails whatever
  // rights the user has.
  std::ofstream("blocker") << "x\n";
  run.Model.JOB_CODE = "blocker/job";
  WRITE_SHELX_INS(run.Model, run.Messages, run.Read, run.Structure_Factors, run.Export, run.Main, 1);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_EQ(run.Read.PCR_Error_Text.rfind(" => Error opening file: blocker/job.ins", 0), 0u) << run.Read.PCR_Error_Text;
}

TEST_F(Export_Test, FourierTemplateOfPbSO4) {
  run.Model.RUN_ITEMS.Title = "COMMPbSO4";
  PbSO4();
  run.Model.Pattern_Data_Set(1).Items.Fou = Fourier_Output::Components;
  WRITE_FOURIER_TEMPLATE(run.Model, run.Messages, run.Read, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(File_Text("job.inp"), File_Text(Data / "pbso4.inp"));
}

TEST_F(Export_Test, FourierTemplateChoices) {
  struct Case {
    std::int32_t fou, jbt, itypd;
    const char* synthesis;
    const char* file;
    const char* form;  ///< empty: no Form line
  };
  // In these rows a negative code gives a difference map and a positive one an observed map, but
  // Jbt = 2 turns even -4 into a Patterson map. With itypd = 2, code 6 reads the .msf file, while
  // -6 stays with .fou and its phases. Code 5 has no Form line.
  const Case cases[] = {
      {3, 0, 0, "Fourier Fobs ", "File  fou job.fou", "Form    h k l   A  B  fo "},
      {-3, 0, 0, "Fourier Diff ", "File  fou job.fou", "Form    h k l   A  B  fo "},
      {-6, 0, 2, "Fourier Diff ", "File  fou job.fou", "Form    h k l fo fc phase"},
      {6, 0, 2, "Fourier Fobs msf", "File  fou job.msf", "Form    h k l  A  B"},
      {6, 0, 0, "Fourier AABB", "File  fou job.fou", "Form    h k l  A  B"},
      {4, 0, 0, "Fourier Fobs ", "File  fou job.fou", "Form    h k l fo fc phase"},
      {-4, 2, 0, "Fourier Patt FOSQ", "File  fou job.fou", "Form    h k l fo fc phase"},
      {5, 0, 0, "Fourier Fobs ", "File  fou job.fou", ""},
  };
  for (const Case& c : cases) {
    Phase("P 1", {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f}, {});
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(c.jbt);
    run.Model.Pattern_Data_Set(1).Items.Fou = static_cast<Fourier_Output>(c.fou);
    run.Model.RUN_ITEMS.itypd = static_cast<ks::Crystal_Calculation>(c.itypd);
    WRITE_FOURIER_TEMPLATE(run.Model, run.Messages, run.Read, run.Main, 1);
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    const auto lines = Lines_Of(File_Text("job.inp"));
    auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l); };
    EXPECT_NE(at(c.synthesis), lines.end()) << c.fou;
    EXPECT_NE(at(c.file), lines.end()) << c.fou;
    // The comment line about the format starts with blanks, so it is not mistaken for a Form line.
    const auto form = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("Form", 0) == 0; });
    if (*c.form == 0) {
      EXPECT_EQ(form, lines.end()) << c.fou;
      // Without a Form line, the heading of the format must be followed directly by the next
      // section.
      EXPECT_EQ(*(at("  ! List distances") - 1), "  ! Format of the Fourier-reflection file") << c.fou;
    } else {
      ASSERT_NE(form, lines.end()) << c.fou;
      EXPECT_EQ(*form, c.form) << c.fou;
    }
    EXPECT_NE(at("Scan   5"), lines.end());  // no atoms
    EXPECT_EQ(at("  ! Atoms in the asymmetric unit "), lines.end());
  }
}

TEST_F(Export_Test, FourierTemplateOfOnePatternOfSeveral) {
  Phase("P 1", {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f}, {});
  run.Model.NPATTERNS = 3;
  OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Pattern_Suffixes, 1, 1);
  // Pattern 2 starts as a copy of pattern 1, so it is refined too and has a wavelength; only the
  // output code differs.
  run.Model.Pattern_Data_Set(2).Items = run.Model.Pattern_Data_Set(1).Items;
  run.Model.Pattern_Data_Set(2).Items.Fou = Fourier_Output::Components;
  run.Model.Phase_Pattern_Data(1, 2).Items = Phase_Pattern_Items_Type{};
  WRITE_FOURIER_TEMPLATE(run.Model, run.Messages, run.Read, run.Main, 2);
  // Reset before the first assertion, which could leave the test early and pass the naming on to
  // the next one.
  run.Main.MULTI_PATTERN_NAMING = false;
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto lines = Lines_Of(File_Text("job_2.inp"));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "File  fou job_2.fou"), lines.end());
}

TEST_F(Export_Test, FourierOccupanciesInSiteUnits) {
  // Two atoms share the 4c site of Pnma with half of it each.
  Phase("P n m a", {8.48f, 5.398f, 6.958f, 90.0f, 90.0f, 90.0f},
        {{"Pb", "PB", 0.1875f, 0.25f, 0.1671f, 1.3f, 0.25f},
         {"Ba", "BA", 0.1875f, 0.25f, 0.1671f, 1.3f, 0.25f},
         {"O3", "O", 0.0812f, 0.0271f, 0.809f, 1.3f, 1.0f}});
  // The store gives a full 4c site 4/8 = 0.5, so 0.25 is half a site and must be printed as 0.25 /
  // 0.5 = 0.50000. O3 is in the general position and keeps its 1.0.
  run.Model.Pattern_Data_Set(1).Items.Fou = Fourier_Output::Components;
  WRITE_FOURIER_TEMPLATE(run.Model, run.Messages, run.Read, run.Main, 1);
  const auto lines = Lines_Of(File_Text("job.inp"));
  const auto first = std::find(lines.begin(), lines.end(), "  ! Atoms in the asymmetric unit ");
  ASSERT_NE(first, lines.end());
  EXPECT_EQ(*(first + 1), "Atom  Pb       0.18750   0.25000   0.16710   0.50000");
  EXPECT_EQ(*(first + 2), "Atom  Ba       0.18750   0.25000   0.16710   0.50000");
  EXPECT_EQ(*(first + 3), "Atom  O3       0.08120   0.02710   0.80900   1.00000");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Scan   5"), lines.end());
}

TEST_F(Export_Test, DimensionReport) {
  // Kept to be put back at the end, because the test overwrites the byte count twice.
  const std::int64_t bytes = run.Limits.ALLOCATED_BYTES;
  run.Limits.MaxPOINT = 70000;
  run.Limits.MaxREFLX = 20000;
  run.Limits.MaxPARAM = 800;
  run.Limits.MaxOVERL = 2024;
  run.Limits.ALLOCATED_BYTES = 123456789;
  auto lines = Dimension_Report_Lines(run.Limits);
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[2], " => Number of bytes for floating point variables: 4");
  EXPECT_EQ(lines[6], " => Total approximate array memory (dynamic + static): 123456789 bytes");
  EXPECT_EQ(lines[8], "    MaxPOINT=    70000 Max.num. of points(+int. Inten.)/diffraction pattern       ");
  // The report prints the value of MaxREFLX under the label MaxREFLT.
  EXPECT_EQ(lines[9].substr(0, 22), "    MaxREFLT=    20000");
  EXPECT_EQ(lines[11].substr(0, 22), "    MaxOVERL=     2024");
  EXPECT_EQ(lines[13], " ----------------------------------------------------------");
  EXPECT_EQ(lines[27], "    N_EQ    =      384 Max.num. of user-supplied symmetry operators/propagation vectors");
  EXPECT_EQ(lines[37], "    NSOL    =       10 Max.num. of solutions to be stored in Montecarlo searchs   ");
  // Ten digits do not fit the nine-character field, which then fills with asterisks as in Fortran
  // output. The 123456789 above is the widest count of this shape that fits.
  run.Limits.ALLOCATED_BYTES = 1000000000;
  lines = Dimension_Report_Lines(run.Limits);
  EXPECT_EQ(lines[6], " => Total approximate array memory (dynamic + static): ********* bytes");
  run.Limits.ALLOCATED_BYTES = bytes;
}

}  // namespace
}  // namespace ks
