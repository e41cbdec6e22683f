// The builder end to end: the default model it starts from, the control files of its three
// modes read back by the refinement program's reader, and the runs that fail without
// touching a control file already there.
#include "programs/tervaln/builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "library/text/file_units.hpp"
#include "programs/tervaln/builder_model.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Folder of the fixture files. Its path is fixed at compile time by the ORVL_TEST_DATA definition,
// so it stays valid after a test has changed the working directory only if that definition is an
// absolute path.
const fs::path Data = fs::path(ORVL_TEST_DATA);

// The whole file as text, read in binary mode so that line ends compare exactly as they were
// written. A file that cannot be opened gives an empty text rather than an error, so a comparison
// with known content fails instead of throwing.
std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a folder of its own and makes it the working directory, because the tests hand
// the builder bare names such as "nacl.cif" and look for "nacl.pcr" beside them. The working
// directory belongs to the whole process, so two of these tests cannot run at once in threads of
// one process.
class Builder : public ::testing::Test {
 protected:
  fs::path old_cwd, dir;
  void SetUp() override {
    old_cwd = fs::current_path();
    // The process id and the test name together keep test processes that run side by side out of
    // each other's folders.
    dir = fs::temp_directory_path() /
          ("tv_builder_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    // A test that ends early can leave a file unit open, so the units are closed first. The old
    // working directory is restored before the removal, since the process would otherwise stand in
    // a folder that is being deleted.
    orvl::Close_All_Units();
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
  void Copy(const std::string& name) { fs::copy_file(Data / name, dir / name, fs::copy_options::overwrite_existing); }
  // Runs the builder in-process and returns its status, 0 for success. The text in `messages` is
  // replaced at every call, so a test that builds several times searches the output of the latest
  // run.
  int Build(const std::vector<std::string>& args, std::string& messages) {
    std::ostringstream out;
    const int status = Run_Builder(args, out);
    messages = out.str();
    return status;
  }
  /// The control file `code`.pcr read back by the refinement program's reader.
  std::unique_ptr<ks::Run_Type> Read_Back(const std::string& code) {
    // The checks below are EXPECT and not ASSERT because an ASSERT macro returns without a value,
    // which a function returning a pointer cannot do. A read that fails is therefore reported, and
    // the partly filled run is still handed to the caller.
    auto run = ks::New_Run();
    run->Model.JOB_CODE = code;
    run->Read.CONSOLE_PROMPT = false;
    // The control file is opened on unit 1 before the reader is called, and the reader receives
    // only the run record. Closing the unit afterwards leaves the number free for the next read
    // back in the same test.
    EXPECT_EQ(orvl::Open_Unit(1, code + ".pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    ks::READ_CONTROL_FILE(*run);
    orvl::Close_Unit(1);
    EXPECT_EQ(run->Read.LINE_READ_STATUS, 0) << run->Read.PCR_Error_Text;
    EXPECT_FALSE(run->Read.PCR_Error) << run->Read.PCR_Error_Text;
    return run;
  }
};

// The value at one phase, slot and pattern. Indices count from 1 and the pattern comes last:
// Profile(run, 1, Scale, 2) is the scale of phase 1 in pattern 2.
float Profile(const ks::Run_Type& run, std::int32_t phase, std::int32_t slot, std::int32_t k) {
  return run.Model.PHASE_PARAMS(phase, slot, k).Value;
}

// A plain TEST without the fixture: the defaults are set in memory, and no file or working
// directory is involved.
TEST(Builder_Defaults, The_Seven_Pattern_Slots_Hold_The_Default_Values) {
  auto run = ks::New_Run();
  ks::INIT_VALUES(run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq);
  for (std::int32_t k = 1; k <= Max_Builder_Patterns; ++k) {
    const ks::Pattern_Items_Type& p = run->Model.Pattern_Data_Set(k).Items;
    EXPECT_EQ(p.Job, ks::Data_Job::X_Ray_Calculation) << k;
    EXPECT_EQ(p.Npr, ks::Shape_Of(7)) << k;
    EXPECT_EQ(p.Ioc, ks::Reflection_Output::Integrated) << k;
    EXPECT_EQ(p.Prf, ks::Profile_File::Basic) << k;
    EXPECT_EQ(p.Iabscor, 2) << k;
    EXPECT_FLOAT_EQ(p.Thmin, 1.0f) << k;
    EXPECT_FLOAT_EQ(p.Step, 0.02f) << k;
    EXPECT_FLOAT_EQ(p.Thmax, 150.0f) << k;
    EXPECT_FLOAT_EQ(p.Bkpos, 40.0f) << k;
    EXPECT_FLOAT_EQ(p.Wdt, 8.0f) << k;
    EXPECT_FLOAT_EQ(p.Cthm, 0.91f) << k;
    // Wavelengths and their weights are preset for pattern 1 alone; the later slots hold 0. A
    // build with more patterns therefore carries zero wavelengths into its control file, as the
    // test with two patterns shows.
    const bool first = k == 1;
    EXPECT_FLOAT_EQ(p.Lambda1, first ? 1.54056f : 0.0f) << k;
    EXPECT_FLOAT_EQ(p.Lambda2, first ? 1.54439f : 0.0f) << k;
    EXPECT_FLOAT_EQ(p.Lambda_Weight[0], first ? 1.0f : 0.0f) << k;
    EXPECT_FLOAT_EQ(p.Lambda_Weight[1], first ? 0.5f : 0.0f) << k;
    for (std::int32_t ph = 1; ph <= ks::NPHT; ++ph) {
      // Profile values are preset for just one pair, phase 1 in pattern 1. Other pairs must read
      // 0, so a default that leaks into a neighbouring phase or pattern is caught here.
      const bool one = first && ph == 1;
      EXPECT_FLOAT_EQ(Profile(*run, ph, ks::Phase_Slot::Scale, k), one ? 0.001f : 0.0f);
      EXPECT_FLOAT_EQ(Profile(*run, ph, ks::Phase_Slot::U, k), one ? 0.004133f : 0.0f);
      EXPECT_FLOAT_EQ(Profile(*run, ph, ks::Phase_Slot::V, k), one ? -0.007618f : 0.0f);
      EXPECT_FLOAT_EQ(Profile(*run, ph, ks::Phase_Slot::W, k), one ? 0.006255f : 0.0f);
      EXPECT_FLOAT_EQ(Profile(*run, ph, ks::Phase_Slot::X, k), one ? 0.018961f : 0.0f);
      EXPECT_EQ(ks::Code_Number(run->Model.Phase_Pattern_Data(ph, k).Items.Jtyp), one ? 2 : 0);
    }
  }
  EXPECT_EQ(run->Model.NPHASE, 1);
  EXPECT_EQ(run->Model.RUN_ITEMS.Pcr, 1);
  EXPECT_EQ(run->Model.RUN_ITEMS.NCY, 1);
  EXPECT_FLOAT_EQ(run->Model.RUN_ITEMS.Eps, 0.1f);
  EXPECT_FLOAT_EQ(run->Model.Phase_Data_Set(16).Items.Max_Amplitude, 2.0f);
  EXPECT_FLOAT_EQ(run->Model.Phase_Data_Set(16).Items.Max_dst, 2.5f);
}

TEST_F(Builder, Cif_File_Gives_A_Control_File_The_Reader_Takes) {
  Copy("nacl.cif");
  std::string messages;
  ASSERT_EQ(Build({"nacl.cif"}, messages), 0) << messages;
  EXPECT_NE(messages.find(" => Program finished normally ...\n"), std::string::npos);
  const std::string text = File_Text("nacl.pcr");
  // The first line is compared up to its line end, so the blanks that pad the title in the model
  // must not reach the control file.
  EXPECT_EQ(text.substr(0, text.find('\n')), "COMM  Phases extracted from file: nacl.cif");
  EXPECT_NE(text.find("! Current global Chi2 (Bragg contrib.) = "), std::string::npos);
  EXPECT_NE(text.find("DAT-file: nacl.dat"), std::string::npos);
  // The data file is made after the build, which shows that the builder writes the name nacl.dat
  // without needing the file to exist.
  std::ofstream("nacl.dat") << "data\n";
  auto run = Read_Back("nacl");
  const ks::Model_Type& model = run->Model;
  EXPECT_EQ(model.NPATTERNS, 1);
  EXPECT_EQ(model.NPHASE, 1);
  const ks::Pattern_Items_Type& p = model.Pattern_Data_Set(1).Items;
  // CIF mode replaces the calculation job of the default model with a refinement against X-ray
  // data.
  EXPECT_EQ(p.Job, ks::Data_Job::X_Rays);
  EXPECT_EQ(p.Res, ks::Resolution_Kind::None);
  EXPECT_EQ(p.Nba, 5);
  EXPECT_TRUE(ks::Is_Negative_Background(p.Bkg_Model));
  EXPECT_EQ(p.Ioc, ks::Reflection_Output::Integrated);
  EXPECT_FLOAT_EQ(p.Bkpos, 40.0f);
  EXPECT_FLOAT_EQ(p.Lambda1, 1.54056f);
  EXPECT_FLOAT_EQ(p.Lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(p.Lambda_Weight[1], 0.5f);
  // These three differ from the defaults of the model, 1, 150 and 8, so they show that the pattern
  // settings of the mode were applied over them. Values such as Bkpos and the wavelengths above
  // keep their defaults.
  EXPECT_FLOAT_EQ(p.Thmin, 11.0f);
  EXPECT_FLOAT_EQ(p.Thmax, 120.0f);
  EXPECT_FLOAT_EQ(p.Wdt, 15.0f);
  // The scale is set anew, 0.00001 against the default 0.001, while U, V, W and X come out equal
  // to the defaults.
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::Scale, 1), 0.00001f);
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::U, 1), 0.004133f);
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::V, 1), -0.007618f);
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::W, 1), 0.006255f);
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::X, 1), 0.018961f);
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::Pref1, 1), 1.0f);
  EXPECT_FLOAT_EQ(model.Phase_Pattern_Data(1, 1).Pattern_Cell[0], 5.6402f);
  EXPECT_FLOAT_EQ(model.Phase_Pattern_Data(1, 1).Pattern_Cell[5], 90.0f);
  EXPECT_EQ(model.Phase_Data_Set(1).Space_Group_Symbol.substr(0, 8), "F m -3 m");
  ASSERT_EQ(model.NATM(1), 2);
  EXPECT_EQ(model.Atom_Data_Set(1).Label, "Na1");
  EXPECT_EQ(model.Atom_Data_Set(2).Typ, "Cl");
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(2, ks::Atom_Slot::X).Value, 0.5f);
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(1, ks::Atom_Slot::Biso).Value, 0.8f);
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(2, ks::Atom_Slot::Biso).Value, 1.0f);  // 0 in the file
}

// The control file must be replaced only by a run that succeeds as a whole. The first phase of the
// list is good and the second fails, so the error comes after part of the model has been filled,
// and the old text must still be there.
TEST_F(Builder, Failed_Run_Keeps_The_Control_File_There) {
  Copy("nacl.cif");
  std::ofstream("nophase") << "no extension\n";
  std::ofstream("list.buf") << "nacl.cif\nnophase\n";
  std::ofstream("list.pcr") << "old control file\n";
  std::string messages;
  EXPECT_EQ(Build({"list.buf"}, messages), 1);
  EXPECT_NE(messages.find(" => ERROR: Impossible to detect the type of atoms data\n => Program finished in error ...\n"),
            std::string::npos)
      << messages;
  EXPECT_EQ(File_Text("list.pcr"), "old control file\n");
  // The output name would be missing.pcr, from the root of the argument. Nothing may be created
  // under it, and the message counts phases from 1.
  EXPECT_EQ(Build({"missing.cif"}, messages), 1);
  EXPECT_FALSE(fs::exists("missing.pcr"));
  EXPECT_NE(messages.find(" for phase # 1"), std::string::npos) << messages;
}

// Two failures at opposite ends of a run: a list that gives no phase to start from, and a complete
// model whose control file cannot be put in place.
TEST_F(Builder, Empty_Phase_List_And_Unwritable_Output_Are_Refused) {
  std::ofstream("none.buf") << "";
  std::string messages;
  EXPECT_EQ(Build({"none.buf"}, messages), 1);
  EXPECT_NE(messages.find(" => ERROR: The phase list none.buf names no phase file\n"), std::string::npos) << messages;
  EXPECT_FALSE(fs::exists("none.pcr"));
  // A folder where the control file should go: the run fails and the folder stays.
  Copy("nacl.cif");
  fs::create_directory("nacl.pcr");
  EXPECT_EQ(Build({"nacl.cif"}, messages), 1);
  EXPECT_NE(messages.find(" => ERROR: "), std::string::npos) << messages;
  EXPECT_TRUE(fs::is_directory("nacl.pcr"));
}

// Pins the limit from both sides: 0.005 itself is kept, 0.0049 becomes 1.0 and 0.0051 is kept. The
// tolerance of 1e-7 is far smaller than the step of 0.0001 between the three values, so they
// cannot be confused.
TEST_F(Builder, Isotropic_Factors_Below_The_Smallest_Become_One) {
  std::string cif = "data_p1\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n"
                    "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n"
                    "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                    "_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n"
                    "C1 C 0.1 0.1 0.1 0.005\nC2 C 0.2 0.2 0.2 0.0049\nC3 C 0.3 0.3 0.3 0.0051\n";
  std::ofstream("b.cif") << cif;
  std::string messages;
  ASSERT_EQ(Build({"b.cif"}, messages), 0) << messages;
  auto run = Read_Back("b");
  EXPECT_NEAR(run->Model.ATOM_PARAMS(1, ks::Atom_Slot::Biso).Value, 0.005f, 1e-7f);
  EXPECT_FLOAT_EQ(run->Model.ATOM_PARAMS(2, ks::Atom_Slot::Biso).Value, 1.0f);
  EXPECT_NEAR(run->Model.ATOM_PARAMS(3, ks::Atom_Slot::Biso).Value, 0.0051f, 1e-7f);
}

// The limit applies to the sum over the phases, not to one phase: 14 phases of 60 atoms make 840,
// above 830, although each phase alone is small.
TEST_F(Builder, Atoms_Beyond_The_Model_Are_Refused) {
  std::string cif = "data_p1\n_cell_length_a 10\n_cell_length_b 10\n_cell_length_c 10\n_cell_angle_alpha 90\n"
                    "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n"
                    "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                    "_atom_site_fract_z\n";
  // The x coordinates run from 0.10 to 0.69, so the 60 atoms have distinct labels and distinct
  // sites.
  for (int i = 0; i < 60; ++i) cif += "C" + std::to_string(i + 1) + " C 0." + std::to_string(10 + i) + " 0.1 0.2\n";
  std::ofstream("big.cif") << cif;
  std::string list;
  // Each entry is 8 characters with its line end, so the first 13 * 8 = 104 characters of the list
  // name 13 phases. These hold 13 * 60 = 780 atoms, which fit in 830.
  for (int i = 0; i < 14; ++i) list += "big.cif\n";
  std::ofstream("big.buf") << list;
  std::string messages;
  EXPECT_EQ(Build({"big.buf"}, messages), 1);
  EXPECT_NE(messages.find("exceed the 830 atoms of the model (840)"), std::string::npos) << messages;
  EXPECT_FALSE(fs::exists("big.pcr"));
  // 13 phases of 60 atoms fit.
  std::ofstream("fits.buf") << list.substr(0, 13 * 8);
  EXPECT_EQ(Build({"fits.buf"}, messages), 0) << messages;
  std::ofstream("fits.dat") << "data\n";
  auto run = Read_Back("fits");
  EXPECT_EQ(run->Model.NPHASE, 13);
  // The count of the last phase shows that the atoms were not cut short as the model filled up.
  EXPECT_EQ(run->Model.NATM(13), 60);
}

// The number after the file type on an IRF_FILE line is the job of the pattern, and the first
// number after the data file name is its format. The two patterns differ in both, so a value
// stored under the wrong pattern shows. Lines that begin with "!" are remarks between the entries.
TEST_F(Builder, Input_File_With_Two_Patterns) {
  Copy("nacl.cif");
  std::ofstream("nacl.tvpcr") << "nacl.cif\nNPATT 2\n!  IRF-Type    JobType\nIRF_FILE: 0 1\n"
                                 "!   Instrm     Integ. Int.\nDAT_FILE: neut.dat 0 0\nIRF_FILE: 0 0\n"
                                 "DAT_FILE: xray.dat 10 0\n";
  std::string messages;
  // The two arguments are joined into "tervaln -file nacl.tvpcr" before the option is looked for,
  // so the name is what follows "-file " in that text.
  ASSERT_EQ(Build({"-file", "nacl.tvpcr"}, messages), 0) << messages;
  std::ofstream("neut.dat") << "data\n";
  std::ofstream("xray.dat") << "data\n";
  // The second pattern keeps the wavelength of no pattern, 0, which the refinement program
  // refuses: its user gives it before the file is read.
  std::string pcr;
  {
    // The inner block closes this stream before the same file is opened again for writing.
    std::ifstream in("nacl.pcr");
    pcr.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The leading line end ties the match to the start of a line. Pattern 1 has its wavelengths set,
  // so the first match is the line of pattern 2.
  const std::string no_wavelength = "\n 0.000000 0.000000  0.00000";
  // This has to be an ASSERT: with no match, the replacement below would start at npos and throw.
  ASSERT_NE(pcr.find(no_wavelength), std::string::npos) << pcr;
  std::ofstream("nacl.pcr") << pcr.replace(pcr.find(no_wavelength), no_wavelength.size(), "\n 1.540560 1.540560  0.00000");
  auto run = Read_Back("nacl");
  const ks::Model_Type& model = run->Model;
  ASSERT_EQ(model.NPATTERNS, 2);
  EXPECT_EQ(ks::Code_Number(model.Pattern_Data_Set(1).Items.Job), 1);
  EXPECT_EQ(ks::Code_Number(model.Pattern_Data_Set(2).Items.Job), 0);
  EXPECT_EQ(model.Pattern_Data_Set(2).Items.Ins, ks::Data_Format::Xy_Sigma);
  // The starting values follow the job of each pattern. Job 1 takes scale 0.005 and U 0.014569,
  // while job 0 takes 0.00001 and 0.004133, the same as CIF mode gives.
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::Scale, 1), 0.005f);
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::U, 1), 0.014569f);
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::X, 1), 0.008718f);
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::Scale, 2), 0.00001f);
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::U, 2), 0.004133f);
  // The cell is stored per pattern as well as per phase, so the second pattern needs its own copy
  // from the structure file.
  EXPECT_FLOAT_EQ(model.Phase_Pattern_Data(1, 2).Pattern_Cell[0], 5.6402f);
}

TEST_F(Builder, Pattern_Without_Data_File_Is_A_Calculation_And_A_Control_File_Source_Stays) {
  Copy("nacl.cif");
  std::ofstream("calc.tvpcr") << "nacl.cif\nNPATT 1\nIRF_FILE: 0 0\nDAT_FILE: 10 0\n";
  std::string messages;
  ASSERT_EQ(Build({"-file", "calc.tvpcr"}, messages), 0) << messages;
  {
    auto run = Read_Back("nacl");
    // The entry asks for job 0, but a DAT_FILE line with numbers and no name turns the pattern
    // into a calculation, job 2.
    EXPECT_EQ(ks::Code_Number(run->Model.Pattern_Data_Set(1).Items.Job), 2);
    // Input-file mode sets its own wavelengths here: 1.540598 and 1.544426, not the 1.54056 and
    // 1.54439 of the default model.
    EXPECT_FLOAT_EQ(run->Model.Pattern_Data_Set(1).Items.Lambda1, 1.540598f);
    EXPECT_FLOAT_EQ(run->Model.Pattern_Data_Set(1).Items.Lambda2, 1.544426f);
  }
  // The control file just written as the phase source: x.pcr gives x_new.pcr.
  const std::string before = File_Text("nacl.pcr");
  std::ofstream("again.tvpcr") << "nacl.pcr\nNPATT 1\nIRF_FILE: 0 0\nDAT_FILE: 10 0\n";
  // The output takes its name from the phase file, not from again.tvpcr. Here that name would be
  // the source itself, so the result goes to nacl_new.pcr and the source must stay the same byte
  // for byte.
  ASSERT_EQ(Build({"-file", "again.tvpcr"}, messages), 0) << messages;
  EXPECT_EQ(File_Text("nacl.pcr"), before);
  auto run = Read_Back("nacl_new");
  EXPECT_EQ(run->Model.NATM(1), 2);
  EXPECT_FLOAT_EQ(run->Model.Phase_Pattern_Data(1, 1).Pattern_Cell[2], 5.6402f);
}

TEST_F(Builder, Range_Beyond_The_Reflection_Limit_Is_Warned_As_The_Refinement_Program_Stops) {
  // A P1 cell of 21 x 7 x 28 A (an SQS supercell of NaCl is that large) over the range of a
  // calculated Cu K-alpha pattern: more reflections, each line of the doublet counted, than
  // the standard MaxREFLX. The builder writes the control file and says so, with the limit
  // and where to raise it; the refinement program then stops on that limit.
  std::ofstream("big.cif") << "data_big\n_cell_length_a 21.0\n_cell_length_b 7.0\n_cell_length_c 28.0\n"
                              "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                              "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
                              "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                              "Na1 Na 0.0 0.0 0.0\nCl1 Cl 0.5 0.5 0.5\n";
  std::ofstream("big.tvpcr") << "big.cif\nNPATT 1\nIRF_FILE: 0 0\nDAT_FILE: 10 0\n";
  std::string messages;
  // The status is 0 although the range is too large: the excess is a warning and does not stop the
  // control file from being written.
  ASSERT_EQ(Build({"-file", "big.tvpcr"}, messages), 0) << messages;
  EXPECT_NE(messages.find(" => Warning: pattern 1: the range "), std::string::npos) << messages;
  EXPECT_NE(messages.find(" reflections (each line of the doublet counted), more than MaxREFLX = 20000\n"
                          " => The limit is MaxREFLX = 20000 (reflections of one pattern): raise it on line 2 of a "
                          "dimension file kestrane.dim in the working directory or in the folder named by KESTRANE\n"),
            std::string::npos)
      << messages;
  EXPECT_TRUE(fs::exists("big.pcr"));
  // Runs the refinement program on big.pcr through the shell. The quotes keep a program path with
  // blanks in one piece, and both output streams go to big.log, which each call overwrites. The
  // result is compared with 0 alone, because the other values of std::system depend on the
  // platform.
  const auto ks2k = [] { return std::system("'" KS2K_EXE "' big > big.log 2>&1"); };
  EXPECT_NE(ks2k(), 0);
  EXPECT_NE(File_Text("big.log").find(" Too many reflections"), std::string::npos) << File_Text("big.log");
  EXPECT_NE(File_Text("big.log").find(" => The limit is MaxREFLX = 20000"), std::string::npos) << File_Text("big.log");
  // With the limits raised by a dimension file here, no warning, and the program runs.
  std::ofstream("kestrane.dim") << "MaxPOINT  = 70000     ! Maximum number of data points per pattern\n"
                                   "MaxREFLX  = 100000    ! Maximum number of reflections\n"
                                   "MaxPARAM  = 800       ! Maximum number of free parameters\n"
                                   "MaxOVERL  = 20000     ! Maximum number of reflections contributing to a point\n";
  // The input is unchanged and only kestrane.dim is new, so the limits must be looked up again at
  // each build and not kept from the first one in this process.
  ASSERT_EQ(Build({"-file", "big.tvpcr"}, messages), 0) << messages;
  EXPECT_EQ(messages.find("Warning: pattern"), std::string::npos) << messages;
  EXPECT_EQ(ks2k(), 0) << File_Text("big.log");
  // A small cell over the same range is far within the limits.
  fs::remove("kestrane.dim");
  // The dimension file is gone again, so the standard limits are back in force and the silence
  // below is due to the small cell.
  Copy("nacl.cif");
  std::ofstream("calc.tvpcr") << "nacl.cif\nNPATT 1\nIRF_FILE: 0 0\nDAT_FILE: 10 0\n";
  ASSERT_EQ(Build({"-file", "calc.tvpcr"}, messages), 0) << messages;
  EXPECT_EQ(messages.find("Warning: pattern"), std::string::npos) << messages;
}

// The reference is read line by line. A "file" line gives a name, six cell values, the space-group
// number and the atom count, and starts a build; the "site" lines after it are checked against
// that build until the next "file" line.
TEST_F(Builder, Cif_Fixtures_Agree_With_Gemmi_And_Pymatgen) {
  // tools/builder_cifs/reference.py: cell, space-group number and sites as gemmi and
  // pymatgen read them, with the occupancy the control file gives (times multiplicity over
  // the order of the general position).
  std::ifstream reference(Data / "cif_reference.txt");
  ASSERT_TRUE(reference) << "cif_reference.txt";
  std::string line, file;
  // Declared outside the loop because a site line uses the run that an earlier file line read
  // back.
  std::unique_ptr<ks::Run_Type> run;
  std::int32_t files = 0, sites = 0;
  while (std::getline(reference, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "file") {
      std::array<float, 6> cell{};
      std::int32_t number = 0, count = 0;
      in >> file;
      for (auto& c : cell) in >> c;
      in >> number >> count;
      Copy(file);
      std::string messages;
      ASSERT_EQ(Build({file}, messages), 0) << messages;
      // Drops the four characters of ".cif" to get the root that names the control file.
      const std::string code = file.substr(0, file.size() - 4);
      std::ofstream(code + ".dat") << "data\n";
      run = Read_Back(code);
      ++files;
      for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(run->Model.Phase_Pattern_Data(1, 1).Pattern_Cell[i], cell[i], 1e-4) << file;
      EXPECT_EQ(run->Model.Phase_Data_Set(1).Space_Group.Number, number) << file;
      EXPECT_EQ(run->Model.NATM(1), count) << file;
    } else if (kind == "site") {
      // A site line that comes before any file line would otherwise dereference an empty pointer.
      ASSERT_TRUE(run);
      std::string label;
      // `occ` is read to step over its column; the value compared is `pcr_occ`. For a fully
      // occupied site of multiplicity 4 in a group with a general position of order 192, that
      // would be 4 / 192 = 0.020833.
      float x = 0, y = 0, z = 0, occ = 0, pcr_occ = 0;
      in >> label >> x >> y >> z >> occ >> pcr_occ;
      // Atoms count from 1, so 0 means that the label was not found. Sites are matched by label,
      // which leaves the order of the atoms in the control file free.
      std::int32_t row = 0;
      for (std::int32_t i = 1; i <= run->Model.NATM(1); ++i)
        if (run->Model.Atom_Data_Set(i).Label == label) row = i;
      ASSERT_NE(row, 0) << file << " " << label;
      ++sites;
      EXPECT_NEAR(run->Model.ATOM_PARAMS(row, ks::Atom_Slot::X).Value, x, 1e-5) << file << " " << label;
      EXPECT_NEAR(run->Model.ATOM_PARAMS(row, ks::Atom_Slot::Y).Value, y, 1e-5) << file << " " << label;
      EXPECT_NEAR(run->Model.ATOM_PARAMS(row, ks::Atom_Slot::Z).Value, z, 1e-5) << file << " " << label;
      EXPECT_NEAR(run->Model.ATOM_PARAMS(row, ks::Atom_Slot::Occ).Value, pcr_occ, 1e-5) << file << " " << label;
    }
  }
  // Without these totals, an empty or cut reference file would pass with nothing compared.
  EXPECT_EQ(files, 3);
  EXPECT_EQ(sites, 10);
}

TEST_F(Builder, Atom_Types_Labels_And_Thermal_Factors) {
  Copy("aniso_types.cif");
  std::string messages;
  ASSERT_EQ(Build({"aniso_types.cif"}, messages), 0) << messages;
  std::ofstream("aniso_types.dat") << "data\n";
  auto run = Read_Back("aniso_types");
  const ks::Model_Type& model = run->Model;
  ASSERT_EQ(model.NATM(1), 5);
  // Labels and types are checked apart because one does not simply repeat the other: Ow1 is of
  // type O, and Kr1 must not be taken for K.
  const char* labels[] = {"Fe1234", "Kr1", "K1", "Ow1", "Cu1"};
  const char* types[] = {"Fe", "Kr", "K", "O", "Cu"};
  for (std::int32_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(model.Atom_Data_Set(i).Label, labels[i - 1]);
    EXPECT_EQ(model.Atom_Data_Set(i).Typ, types[i - 1]);
  }
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(2, ks::Atom_Slot::Biso).Value, 0.7f);
  // The anisotropic atom: N_t 2, Biso 0 and its U_ij as betas, 2 pi^2 U_ii a*_i^2.
  EXPECT_EQ(model.Atom_Data_Set(5).Items.N_t, 2);
  EXPECT_FLOAT_EQ(model.ATOM_PARAMS(5, ks::Atom_Slot::Biso).Value, 0.0f);
  const double two_pi2 = 2.0 * M_PI * M_PI;
  // The divisors are the squared cell edges, 4, 5 and 6, since a* is 1/a in a cell with right
  // angles. For beta11 this gives 19.7392 * 0.01 / 16 = 0.012337. The three U values and edges all
  // differ, so swapped axes would show.
  EXPECT_NEAR(model.ATOM_PARAMS(5, ks::Atom_Slot::Beta11).Value, two_pi2 * 0.01 / 16.0, 1e-5);
  EXPECT_NEAR(model.ATOM_PARAMS(5, ks::Atom_Slot::Beta22).Value, two_pi2 * 0.02 / 25.0, 1e-5);
  EXPECT_NEAR(model.ATOM_PARAMS(5, ks::Atom_Slot::Beta33).Value, two_pi2 * 0.03 / 36.0, 1e-5);
}

TEST_F(Builder, Shelx_Res_And_Ins_Files_Are_Read_As_Shelx) {
  const fs::path ins = fs::path(ORVL_SOURCE_DIR) / "refinement/export/tests/data/pbso4.ins";
  // The same content goes in under both extensions, so the two phases must come out alike and any
  // difference would come from how the extension is handled.
  fs::copy_file(ins, dir / "pbso4.ins");
  fs::copy_file(ins, dir / "pbso4.res");
  std::ofstream("shelx.buf") << "pbso4.res\npbso4.ins\n";
  std::string messages;
  ASSERT_EQ(Build({"shelx.buf"}, messages), 0) << messages;
  std::ofstream("shelx.dat") << "data\n";
  auto run = Read_Back("shelx");
  ASSERT_EQ(run->Model.NPHASE, 2);
  for (std::int32_t ph = 1; ph <= 2; ++ph) {
    // Needed beside the comparison with phase 1, which would also hold if both phases had been
    // read without atoms.
    EXPECT_GT(run->Model.NATM(ph), 0) << ph;
    EXPECT_EQ(run->Model.NATM(ph), run->Model.NATM(1));
    EXPECT_FLOAT_EQ(run->Model.Phase_Pattern_Data(ph, 1).Pattern_Cell[0], 8.48f) << ph;
  }
}

TEST_F(Builder, Resolution_File_Of_The_Command_Line) {
  Copy("nacl.cif");
  std::ofstream("inst.irf") << "t\nWAVE 1.5 1.5 0\n3\n10 0.1 0.01\n20 0.2 0.02 30 0.3\n0.03\n";
  std::string messages;
  // The second argument is read as the resolution number, 4, and the third is the resolution file
  // for the single pattern.
  ASSERT_EQ(Build({"nacl.cif", "4", "inst.irf"}, messages), 0) << messages;
  std::ofstream("nacl.dat") << "data\n";
  auto run = Read_Back("nacl");
  EXPECT_EQ(run->Model.Pattern_Data_Set(1).Items.Res, ks::Resolution_Kind::Tabulated);
  // With a resolution file these four start at 0, where the same CIF without one gives U 0.004133
  // and X 0.018961.
  for (std::int32_t slot : {ks::Phase_Slot::U, ks::Phase_Slot::V, ks::Phase_Slot::W, ks::Phase_Slot::X})
    EXPECT_FLOAT_EQ(Profile(*run, 1, slot, 1), 0.0f) << slot;
  // A resolution file that cannot be read: the two error lines, and no control file.
  fs::remove("nacl.pcr");
  // The earlier control file was deleted first, so finding none afterwards proves that the failed
  // run wrote nothing.
  EXPECT_EQ(Build({"nacl.cif", "4", "missing.irf"}, messages), 1);
  EXPECT_NE(messages.find(" => Error found in reading IRF file: missing.irf\n   "), std::string::npos) << messages;
  EXPECT_FALSE(fs::exists("nacl.pcr"));
}

TEST_F(Builder, Pattern_Of_Integrated_Intensities) {
  Copy("nacl.cif");
  // The last number on the DAT_FILE line, 1 here and 0 in the other tests, marks the pattern as
  // integrated intensities.
  std::ofstream("int.tvpcr") << "nacl.cif\nNPATT 1\nIRF_FILE: 0 1\nDAT_FILE: cryst.int 0 1\n";
  std::string messages;
  ASSERT_EQ(Build({"-file", "int.tvpcr"}, messages), 0) << messages;
  std::ofstream("cryst.int") << "data\n";
  auto run = Read_Back("nacl");
  const ks::Model_Type& model = run->Model;
  ASSERT_EQ(model.NPATTERNS, 1);
  EXPECT_TRUE(model.INTEGRATED_DATA(1));
  // Such a pattern has no background points and no excluded regions, where a profile pattern from
  // a CIF gets 5 background points.
  EXPECT_EQ(model.Pattern_Data_Set(1).Items.Nba, 0);
  EXPECT_EQ(model.Pattern_Data_Set(1).Items.Nex, 0);
  EXPECT_EQ(ks::Code_Number(model.Phase_Pattern_Data(1, 1).Items.Irf), 4);
  EXPECT_FLOAT_EQ(Profile(*run, 1, ks::Phase_Slot::Scale, 1), 0.005f);
  // Pref1 must be 0 here, although CIF mode sets it to 1 for a profile pattern.
  for (std::int32_t slot : {ks::Phase_Slot::Bov, ks::Phase_Slot::Pref1, ks::Phase_Slot::Ext1})
    EXPECT_FLOAT_EQ(Profile(*run, 1, slot, 1), 0.0f) << slot;
}

}  // namespace
}  // namespace tv
