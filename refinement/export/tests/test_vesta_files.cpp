// The VESTA files: the whole file of a run, the names of the imported structure and density
// by patterns, job and phase, the bonds, polyhedra and box taken from phase 1, the file of
// a symmetry-mode structure with its arrows, and a file that cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Writes VESTA files from a prepared run and reads them back line by line. SetUp makes a folder,
// points the job code at it and describes a run with one phase, one pattern and three atoms. Each
// test then changes only what its case needs, such as the names of data files or the remarks of
// atoms, and calls WRITE_VESTA or WRITE_MODES_VESTA. Lines and After pick out the records to
// compare. The structure and density are only named in the file, so neither has to exist here.
class VestaFiles : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();

  fs::path dir_;
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ks_vesta_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Clear_Export_Error(run.Export);
    // The job code with its folder, as a run started from elsewhere names it.
    CODEFIL(run.Model, run.Main, 0) = (dir_ / "abc").string();
    // The first four characters are a keyword that the title line of the file leaves out.
    run.Model.RUN_ITEMS.Title = "COMMSpinel at 300 K";
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(-1);
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
    run.Model.RUN_ITEMS.itypd = ks::Crystal_Calculation::Squared_Structure_Factors;
    run.Model.NPHASE = 1;
    run.Model.NPATTERNS = 1;
    run.Model.NATM(1) = 3;
  }
  void TearDown() override {
    // The folder of a failed test stays on disk so that its files can be looked at.
    if (!HasFailure()) fs::remove_all(dir_);
  }
  std::vector<std::string> Lines(const std::string& name) {
    // A file that is missing gives no lines, so a comparison with expected text fails instead of
    // stopping the program.
    std::ifstream in(dir_ / name);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  /// The line after `key` in the file.
  std::string After(const std::vector<std::string>& lines, const std::string& key) {
    // Stops one short of the end, so there is a following line to return. The first match counts;
    // a key that is absent or stands last gives the text below, which then shows up in the failure
    // message.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i] == key) return lines[i + 1];
    return "(no " + key + ")";
  }
};

TEST_F(VestaFiles, WholeFileOfARunWithOnePattern) {
  WRITE_VESTA(run.Model, run.Messages, run.Export, run.Main, 1);
  EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  // With no box or bonds asked for, the file gets a box from -0.1 to 1.1 along each axis, a bond
  // list with just its closing line of zeros, and polyhedra switched off.
  const std::vector<std::string> expected = {
      "#VESTA_FORMAT_VERSION 3.1.9",
      " ",
      " ",
      "CRYSTAL",
      "TITLE",
      "  Spinel at 300 K",
      " ",
      "IMPORT_STRUCTURE",
      "abc.cif",
      " ",
      "IMPORT_DENSITY 1",
      "+1.000000E+000 abc.pgrid",
      " ",
      "BOUND",
      "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ",
      "  0   0   0   0  0",
      "SBOND",
      "  0 0 0 0",
      " ",
      "STYLE",
      "MODEL   2  1  0",
      "SURFS   0  1  1",
      "SECTS  96  0",
      "POLYS  0",
  };
  EXPECT_EQ(Lines("abc.vesta"), expected);
}

// The file imports the CIF file that the final output writes for the current pattern
// (FINAL_CIF_NAME names it for both), and the density grid of the Fourier programs.
TEST_F(VestaFiles, ImportedFilesFollowPatternsJobAndPhase) {
  struct Case {
    const char* what;
    std::int32_t patterns, current, rpa, cry, itypd;
    bool magnetic;
    std::string file, structure, density;
  };
  // With several patterns the number is added to both imported names, except that integrated
  // intensities drop it from the structure and a spin density is always abc_dens. The codes -5 and
  // -4 take the structure's name from the data file of the current pattern, run7 or d2. A magnetic
  // phase puts its number before that of the pattern, as in abc3_2.mcif, and leaves the density
  // name alone.
  const std::vector<Case> cases = {
      {"one pattern", 1, 1, -1, 0, 0, false, "abc.vesta", "abc.cif", "abc.pgrid"},
      {"twelve patterns", 12, 12, -1, 0, 0, false, "abc.vesta", "abc_12.cif", "abc_12.pgrid"},
      {"spin density", 3, 2, -1, 0, 2, false, "abc.vesta", "abc_2.cif", "abc_dens.pgrid"},
      {"named by the data", 1, 1, -5, 0, 0, false, "abc.vesta", "run7.cif", "abc.pgrid"},
      {"named by the data, two patterns", 2, 2, -4, 0, 0, false, "abc.vesta", "d2_2.cif", "abc_2.pgrid"},
      {"integrated intensities", 2, 1, -1, 1, 0, false, "abc.vesta", "abc.cif", "abc_1.pgrid"},
      {"magnetic phase", 1, 1, -1, 0, 0, true, "abc3.vesta", "abc3.mcif", "abc.pgrid"},
      {"magnetic phase, two patterns", 2, 2, -1, 0, 0, true, "abc3.vesta", "abc3_2.mcif", "abc_2.pgrid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run.Model.NPATTERNS = c.patterns;
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(c.rpa);
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(c.cry);
    run.Model.RUN_ITEMS.itypd = static_cast<ks::Crystal_Calculation>(c.itypd);
    // Set for all rows, though only those named by the data use them. The other rows thus also
    // show that these names are ignored.
    CODEFIL(run.Model, run.Main, 1) = (dir_ / "run7").string();
    CODEFIL(run.Model, run.Main, 2) = (dir_ / "d2").string();
    if (c.magnetic)
      WRITE_VESTA(run.Model, run.Messages, run.Export, run.Main, c.current, "p", 3);
    else
      WRITE_VESTA(run.Model, run.Messages, run.Export, run.Main, c.current);
    EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
    const auto lines = Lines(c.file);
    EXPECT_EQ(After(lines, "IMPORT_STRUCTURE"), c.structure);
    EXPECT_EQ(After(lines, "IMPORT_DENSITY 1"), "+1.000000E+000 " + c.density);
    if (!c.magnetic) {
      // The name inside the file must match the one the final output uses, or the import would
      // point at nothing.
      EXPECT_EQ(fs::path(FINAL_CIF_NAME(run.Model, run.Main, c.current)).filename().string(), c.structure);
    }
    // Several cases write the same name. Deleting the file keeps a case whose write fails from
    // passing on the text of the one before.
    fs::remove(dir_ / c.file);
  }
}

TEST_F(VestaFiles, BondsPolyhedraAndBoxComeFromPhaseOne) {
  // The keyword is found in mixed case, and the box ends where the next keyword, MULTCELL, begins.
  // The limits are copied as typed.
  run.Model.Phase_Data_Set(1).Cell_Info = "#bOx -0.5 1.5 -0.5 1.5 0 1 MULTCELL 2 2 1";
  run.Model.Atom_Data_Set(1).Remark = "# conn Fe O 0.0 2.2";
  // No CONN here, so this atom adds no bond; it only switches the polyhedra on. The Mg remark
  // below therefore becomes bond 2, not 3.
  run.Model.Atom_Data_Set(2).Remark = "# COLOR RED POLY Fe";
  run.Model.Atom_Data_Set(3).Remark = "#CONN Mg";
  run.Model.NPHASE = 3;
  run.Model.NATM(2) = 1;
  // Phase 1 has three atoms, so row 4 of the store is the first atom of phase 2.
  run.Model.Atom_Data_Set(4).Remark = "#CONN Zn O 0 3";  // phase 2: no bond of the file
  // The file is written for phase 3, yet box, bonds and polyhedra must still come from phase 1.
  WRITE_VESTA(run.Model, run.Messages, run.Export, run.Main, 1, "p", 3);
  EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto lines = Lines("abc3.vesta");
  EXPECT_EQ(After(lines, "BOUND"), " -0.5 1.5 -0.5 1.5 0 1");
  // Each check uses the line found before it as its key, so the order of the bonds and the closing
  // zeros are tested as well.
  EXPECT_EQ(After(lines, "SBOND"), "  1  Fe  O  0.0 2.2    0  1  1  0  1");
  EXPECT_EQ(After(lines, "  1  Fe  O  0.0 2.2    0  1  1  0  1"), "  2  Mg    0  1  0  0  1");
  EXPECT_EQ(After(lines, "  2  Mg    0  1  0  0  1"), "  0 0 0 0");
  EXPECT_EQ(lines.back(), "POLYS  1");
}

// A text that asks for both bonds and polyhedra: the bond record ends where POLY begins.
TEST_F(VestaFiles, ConnAndPolyInOneText) {
  run.Model.Atom_Data_Set(1).Remark = "#CONN Ti O 1.7 2.1 POLY Ti";
  // Limits the search to this atom, so remarks that other tests left in rows 2 and 3 of the shared
  // store do not count.
  run.Model.NATM(1) = 1;
  WRITE_VESTA(run.Model, run.Messages, run.Export, run.Main, 1);
  const auto lines = Lines("abc.vesta");
  EXPECT_EQ(After(lines, "SBOND"), "  1  Ti  O  1.7 2.1    0  1  1  0  1");
  EXPECT_EQ(lines.back(), "POLYS  1");
}

TEST_F(VestaFiles, ModeStructureWithItsArrows) {
  run.Model.Phase_Data_Set(1).Cell_Info = "# BOX -0.2 1.2 -0.2 1.2 -0.2 1.2";
  // Fixed columns: the first 36 characters are the vector with its closing 0, and the next three
  // are the atom number. In the second text the number 123 fills its field and touches the 0, so
  // the line has to be cut by position and not at blanks.
  const std::vector<std::string> vectors = {"  1   0.10000   0.00000  -0.05000  0  2 ", "  2   0.00000   0.20000   0.00000  0123 "};
  const std::vector<std::string> styles = {"  1  0.500 255   0   0  0", "  2  0.250   0   0 255  1"};
  // The arguments after the lists are the number of arrows, their scale, which ends up in VECTS,
  // and a number added to the file name: abc_Irrep_2 becomes abc_Irrep_22. The imported parent
  // structure is named by the part before _Irrep.
  WRITE_MODES_VESTA(run.Model, run.Messages, run.Export, (dir_ / "abc_Irrep_2").string(), vectors, styles, 2, 1.5f, 2);
  EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const std::vector<std::string> expected = {
      "#VESTA_FORMAT_VERSION 3.1.9",
      " ",
      " ",
      "CRYSTAL",
      "TITLE",
      "  Symmetry Modes: " + (dir_ / "abc_Irrep_2").string(),
      " ",
      "IMPORT_STRUCTURE",
      "abc_parent.cif",
      " ",
      "BOUND",
      " -0.2 1.2 -0.2 1.2 -0.2 1.2",
      "  0   0   0   0  0",
      "SBOND",
      "  0 0 0 0",
      " ",
      "VECTR",
      "  1   0.10000   0.00000  -0.05000  0",
      "  2  0  0  0  0",
      "  0  0  0  0  0",
      "  2   0.00000   0.20000   0.00000  0",
      "123  0  0  0  0",
      "  0  0  0  0  0",
      "  0  0  0  0  0",
      " ",
      "VECTT",
      "  1  0.500 255   0   0  0",
      "  2  0.250   0   0 255  1",
      "  0  0  0  0  0",
      " ",
      "STYLE",
      "MODEL   2  1  0",
      "SURFS   0  1  1",
      "SECTS  96  0",
      "POLYS  0",
      "VECTS     1.50000",
  };
  EXPECT_EQ(Lines("abc_Irrep_22.vesta"), expected);
}

TEST_F(VestaFiles, ModeStructureWithoutArrows) {
  // With no arrows, both lists hold only their closing line of zeros. The last argument is left
  // out, so the file name gets no extra number.
  WRITE_MODES_VESTA(run.Model, run.Messages, run.Export, (dir_ / "abc_Irrep_1").string(), {}, {}, 0, -2.0f);
  const auto lines = Lines("abc_Irrep_1.vesta");
  EXPECT_EQ(After(lines, "VECTR"), "  0  0  0  0  0");
  EXPECT_EQ(After(lines, "VECTT"), "  0  0  0  0  0");
}

TEST_F(VestaFiles, AFileThatCannotBeWrittenIsNamed) {
  // The writer does not create the folder, so opening the file fails and the message must name it.
  CODEFIL(run.Model, run.Main, 0) = (dir_ / "no_such_folder" / "abc").string();
  WRITE_VESTA(run.Model, run.Messages, run.Export, run.Main, 1);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("abc.vesta"), std::string::npos) << run.Export.Export_Error_Text;
}

}  // namespace
}  // namespace ks
