// The set-up listings of magnetic phases: model banners, propagation vectors with their
// equivalence to their opposites, and the header of the domain-contributions file, each
// pinned line for line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/setup/phase_listing.hpp"
#include "refinement/setup/phase_listing_internal.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"

namespace ks {
namespace {

// Fills one magnetic phase in memory, calls the listing routines on it and compares the text they
// write with pinned text. The listing goes to run.out, the summary to run.sum through unit 8 and
// the domain header to job_mdom.hkl through unit 30. Calls within a test add to the same files, so
// the expected text follows the order of the calls. The last part instead reads whole control
// files, sends the listing of each phase to a fresh file on unit 7 and compares it with the block
// pinned for that fixture.
class Magnetic_Listing_Test : public testing_support::Setup_Test {
 protected:
  // The phase items are reset so that each test states the ones it depends on. The body-centred
  // lattice is the default here; tests that need another lattice overwrite the letter. Unit 8 is
  // closed before it is opened again on run.sum, which puts the summary in the folder of the test.
  void SetUp() override {
    Prepare(100, 100, 1);
    Open_Listing("run.out");
    orvl::Close_Unit(8);
    orvl::Open_Unit(8, (dir / "run.sum").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
    d.Items = Phase_Items_Type{};
    d.N_Time_Reversal = 0;
    d.Space_Group_Symbol = "I m m m";
    d.Space_Group.Lattice_Letter = "I";
  }
  // Sets vector k, counted from 1, of phase 1. All three components get the same refinement code,
  // so a code of 11 is listed three times in the row under its vector.
  void Vector(std::int32_t k, float x, float y, float z, float code = 0.0f) {
    run.Model.KVEC_PARAMS(1, k, 1).Value = x;
    run.Model.KVEC_PARAMS(1, k, 2).Value = y;
    run.Model.KVEC_PARAMS(1, k, 3).Value = z;
    for (std::int32_t c = 1; c <= 3; ++c) run.Model.KVEC_PARAMS(1, k, c).Code = code;
  }
};

TEST_F(Magnetic_Listing_Test, BannersOfEachModelInOrder) {
  // A reference into the model, so the changes made between the two calls below are seen by the
  // second one.
  Phase_Items_Type& it = run.Model.Phase_Data_Set(1).Items;
  it.Jbt = Kind_Of(-1);
  it.Hel = Helix_Model::Multi_Helix;
  phase_listing_detail::LIST_MAGNETIC_BANNERS(run.Model, 1);
  // The second call adds its lines after those of the first. Its share of run.out begins at the
  // modulated structure line, and the four lines on helix parameters must not come back once the
  // helix model has changed.
  it.Jbt = Kind_Of(-15);
  it.Hel = Helix_Model::Perpendicular;
  phase_listing_detail::LIST_MAGNETIC_BANNERS(run.Model, 1);
  EXPECT_EQ(Read("run.out"),
            " => Magnetic Structure Refinement (Spherical)\n"
            " => Multi Helical structure described in real space\n"
            "    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined simultaneously)\n"
            "    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}\n"
            "    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame (u,v,w)\n"
            "    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix\n"
            " => Modulated structure description\n"
            " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement\n"
            " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0\n"
            "    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )\n");
  // The summary is the shorter text: it adds the phase number to the model line and leaves out the
  // notes on parameters and angles as well as the modulated structure line.
  EXPECT_EQ(Read("run.sum"),
            " => Magnetic Structure Refinement (Spherical) for phase: 1\n"
            " => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase \n"
            " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement for phase: 1\n"
            " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0\n");
}

TEST_F(Magnetic_Listing_Test, ConicalBannerWithItsCommentsAndTimeReversal) {
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items.Jbt = Kind_Of(5);
  // SetUp leaves this count at 0; a nonzero count is what the time reversal line expected below
  // goes with.
  d.N_Time_Reversal = 2;
  phase_listing_detail::LIST_MAGNETIC_BANNERS(run.Model, 1);
  const std::string out = Read("run.out");
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // listing begins with the banner and that the comments follow directly.
  EXPECT_EQ(out.rfind(" => Magnetic model: conical spiral\n ==> Comments on Magnetic Refinement of phase:  1\n", 0), 0u)
      << out;
  EXPECT_NE(out.find("   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)\n   \n"
                     " => Time reversal operations used to describe magnetic symmetry\n"),
            std::string::npos)
      << out;
  // Neither the comments nor the time reversal line may reach the summary, since the whole file is
  // compared.
  EXPECT_EQ(Read("run.sum"), " => Magnetic model: conical spiral for phase: 1\n");
}

TEST_F(Magnetic_Listing_Test, VectorsOfABodyCentredLattice) {
  // 2k = (1,1,0) has an even index sum: equivalent; (1/2,1/2,1/2) and (1/2,0,0) are not.
  Phase_Items_Type& it = run.Model.Phase_Data_Set(1).Items;
  it.Nvk = 3;
  // The code 11 is given to the first vector alone, so a code row printed under the wrong vector
  // would be noticed.
  Vector(1, 0.5f, 0.5f, 0.0f, 11.0f);
  Vector(2, 0.5f, 0.5f, 0.5f);
  Vector(3, 0.5f, 0.0f, 0.0f);
  LIST_PROPAGATION_VECTORS(run.Model, 1);
  // IBZ counts from 0 while the vectors count from 1. A value of 1 says that k and -k are
  // equivalent. For the second vector 2k = (1,1,1) with the odd sum 3, and for the third 2k =
  // (1,0,0) with the sum 1, so both stay at 0.
  EXPECT_EQ(run.Model.Phase_Data_Set(1).IBZ[0], 1);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).IBZ[1], 0);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).IBZ[2], 0);
  // Every vector is listed twice: first with five decimals beside its IBZ flag and lattice, then,
  // after the count, with four decimals above its codes.
  EXPECT_EQ(Read("run.out"),
            " k-vector:   1 ->    0.50000   0.50000   0.00000       IBZ:  1  Lattice: I  <=I m m m             \n"
            " k-vector:   2 ->    0.50000   0.50000   0.50000       IBZ:  0  Lattice: I  <=I m m m             \n"
            " k-vector:   3 ->    0.50000   0.00000   0.00000       IBZ:  0  Lattice: I  <=I m m m             \n"
            "\n"
            " => Number of propagation vectors [K] =   3\n"
            " => Vector [K]:   1    0.5000    0.5000    0.0000\n"
            "          Code:   1     11.00     11.00     11.00\n"
            " => Vector [K]:   2    0.5000    0.5000    0.5000\n"
            "          Code:   2      0.00      0.00      0.00\n"
            " => Vector [K]:   3    0.5000    0.0000    0.0000\n"
            "          Code:   3      0.00      0.00      0.00\n");
}

TEST_F(Magnetic_Listing_Test, EquivalenceToTheOppositeAgreesWithTheReciprocalLattice) {
  // k and -k are equivalent when 2k is a vector of the reciprocal lattice of the centred
  // lattice (pinned with numpy by tools/magnetic_pcr).
  std::ifstream in(std::filesystem::path(ORVL_TEST_DATA) / "kvector_equivalence.txt");
  std::string letter;
  float x, y, z;
  std::int32_t expected;
  int n = 0;
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  // Each record holds a lattice letter, three components and the expected flag. The loop stops at
  // the first record that cannot be read, so the count after it is what reveals a missing or
  // damaged file.
  while (in >> letter >> x >> y >> z >> expected) {
    // The letter changes with the record while the symbol keeps the value from SetUp, so the flag
    // has to follow the letter.
    d.Space_Group.Lattice_Letter = letter;
    d.Items.Nvk = 1;
    Vector(1, x, y, z);
    LIST_PROPAGATION_VECTORS(run.Model, 1);
    EXPECT_EQ(d.IBZ[0], expected) << letter << " " << x << " " << y << " " << z;
    ++n;
  }
  EXPECT_EQ(n, 490);
}

// With three vectors the second half starts at vector 2. For a primitive lattice vector 2 has 2k =
// (1,0,0), a reciprocal lattice vector, so it repeats an earlier one and is marked as not used.
// Vector 3 has 2k = (2/3,0,0), which is not, and stays unmarked.
TEST_F(Magnetic_Listing_Test, CompletedListMarksTheRepeatedOpposites) {
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Space_Group_Symbol = "P 1";
  d.Space_Group.Lattice_Letter = "P";
  d.Items.Nvk = 3;  // an odd count: the second half starts at the middle vector
  d.Items.Nvk_Marker = 1;
  Vector(1, 0.5f, 0.0f, 0.0f);
  Vector(2, 0.5f, 0.0f, 0.0f);
  Vector(3, 1.0f / 3.0f, 0.0f, 0.0f);
  LIST_PROPAGATION_VECTORS(run.Model, 1);
  const std::string out = Read("run.out");
  // The line break right after the numbers of vector 1 is part of the check: this vector also
  // equals its opposite, but it lies in the first half and must carry no mark.
  EXPECT_NE(out.find("\n => The list of [K] vectors has been augmented with [-K]\n\n\n"
                     " => Number of propagation vectors [K]+[-K] =   3 -> The effective number may be lower if some Ks"
                     " are equivalent to -K\n"
                     " => Vector [K]:   1    0.5000    0.0000    0.0000\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" => Vector [K]:   2    0.5000    0.0000    0.0000 -> Not used (eq. to a previous k-vector)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" => Vector [K]:   3    0.3333    0.0000    0.0000\n"), std::string::npos) << out;
}

TEST_F(Magnetic_Listing_Test, DomainFileHeaderOneFileForThePhases) {
  run.Model.JOB_CODE = (dir / "job").string();
  Magdom_Record_Type& m = run.Model.MAGDOM_PARAMS(1);
  m = Magdom_Record_Type{};
  // Both domains need a rotation and a pair of populations, because the header prints a block for
  // each domain up to this count.
  m.N_Domains = 2;
  m.Chiral = true;
  m.Rotation[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  m.Rotation[1] = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  // Each domain has two populations, printed side by side. The second domain has them in reverse
  // order, so a mix-up of domain and chirality would change the text.
  m.Population[0] = {0.6f, 0.4f};
  m.Population[1] = {0.4f, 0.6f};
  // Only the first domain gets a code; the second must print zeros from the cleared record.
  m.Code[0] = {11.0f, 0.0f};
  // Links phase 1 to the domain record 1 filled above.
  run.Model.Phase_Data_Set(1).Items.Magdom_Set = 1;
  // Called twice on purpose: the second header must follow the first in the same file and not
  // replace it, as the comparison with two headers in a row shows.
  phase_listing_detail::WRITE_DOMAIN_FILE_HEADER(run.Model, run.Read, Magnetic_Domain_File_Name(run.Model), 1);
  phase_listing_detail::WRITE_DOMAIN_FILE_HEADER(run.Model, run.Read, Magnetic_Domain_File_Name(run.Model), 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  // Unit 30 is still open after the calls, so its buffered text has to be written out before the
  // file is read.
  orvl::Flush_Unit(30);
  const std::string header =
      " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase: 1\n"
      " => Calculations displayed only for the first cycle\n"
      "  => Chirality domains are included for this phase\n"
      "      Matrix of Magnetic Domain #: 1 -> Populations:       0.6000      0.4000  Codes:     11.0000      0.0000\n"
      "                       1   0   0\n"
      "                       0   1   0\n"
      "                       0   0   1\n"
      "      Matrix of Magnetic Domain #: 2 -> Populations:       0.4000      0.6000  Codes:      0.0000      0.0000\n"
      "                      -1   0   0\n"
      "                       0  -1   0\n"
      "                       0   0   1\n"
      "   \n"
      "  =====================================================================================\n"
      "  = h      k      l      F2mag      F2-for each domain + F2-for each chirality domain =\n"
      "  =====================================================================================\n"
      "                                     D: 1      D: 2     Ch: 1     Ch: 2\n";
  EXPECT_EQ(Read("job_mdom.hkl"), header + header);
  // A file that cannot be created is reported.
  orvl::Close_Unit(30);
  // The folder is not created, so the file cannot be opened. The failure comes back through
  // PCR_Error and a text that names the file.
  run.Model.JOB_CODE = (dir / "no_such_folder" / "job").string();
  phase_listing_detail::WRITE_DOMAIN_FILE_HEADER(run.Model, run.Read, Magnetic_Domain_File_Name(run.Model), 1);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("_mdom.hkl"), std::string::npos) << run.Read.PCR_Error_Text;
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

/// The listing of each magnetic fixture of the control-file reader, phase by phase: its
/// model in the pattern, its data and symmetry, its vectors and constraints. Pinned in
/// magnetic_listings.txt, one block per fixture after a line "== <fixture>".
class Fixture_Listing_Test : public testing_support::Setup_Test {};

// Reads one control file into the run and returns the listing of all its phases as text. The steps
// depend on their order: the file must be on unit 1 before the reader is called, and the phases
// can be listed only after it has filled the model.
std::string Fixture_Listing(Run_Type& run, const std::filesystem::path& dir, const std::string& name) {
  const auto reader_data = std::filesystem::path(ORVL_TEST_DATA) / ".." / ".." / ".." / "control_file" / "tests" / "data";
  // The copy always has the name job.pcr, so each fixture has to overwrite the one before it.
  std::filesystem::copy_file(reader_data / name, dir / "job.pcr", std::filesystem::copy_options::overwrite_existing);
  run.Model.JOB_CODE = (dir / "job").string();
  run.Read.CONSOLE_PROMPT = false;
  run.Model.Pattern_Data_Set(1).Data_File = "job";
  run.Model.Pattern_Data_Set(1).Data_File_Ext = ".dat";
  EXPECT_EQ(orvl::Open_Unit(1, (dir / "job.pcr").string(), orvl::Unit_Status::Old, orvl::Unit_Action::Read),
            orvl::Iostat_OK);
  READ_CONTROL_FILE(run);
  orvl::Close_Unit(1);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0) << name;
  // Unit 7 is moved to a new file after reading, so the returned text holds what the three calls
  // in the loop print and nothing from the reader.
  orvl::Close_Unit(7);
  orvl::Open_Unit(7, (dir / "listing.txt").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  for (std::int32_t k = 1; k <= run.Model.NPHASE; ++k) {
    WRITE_PHASE_IN_PATTERN(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Main, k, 1);
    WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, k);
    WRITE_PHASE_CONSTRAINTS(run.Model, k);
  }
  // Closing the unit completes the file on disk before it is read back.
  orvl::Close_Unit(7);
  std::ifstream in(dir / "listing.txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(Fixture_Listing_Test, ListingOfEachMagneticFixtureIsPinned) {
  // Prepared once for all fixtures: each control file is read into the run that the previous one
  // left behind.
  Prepare(100, 100, 1);
  std::ifstream pinned(std::filesystem::path(ORVL_TEST_DATA) / "magnetic_listings.txt");
  std::stringstream all;
  all << pinned.rdbuf();
  const std::string text = all.str();
  int n = 0;
  // KS_PIN_LISTINGS=<file> writes the listings there, to pin them again after a change that
  // is meant to alter them.
  const char* repin = std::getenv("KS_PIN_LISTINGS");
  std::ofstream out;
  // Binary mode keeps the line ends as plain newlines on every platform, which the search for
  // block headings relies on.
  if (repin != nullptr) out.open(repin, std::ios::binary);
  for (const char* f : {"mag_matrices.pcr", "mag_shubnikov_ops.pcr", "mag_basis.pcr", "mag_conical.pcr",
                        "mag_shubnikov_group.pcr", "mag_crystal_matrices.pcr", "mag_conical_forms.pcr",
                        "mag_spherical_conical_forms.pcr", "mag_group_symbols.pcr"}) {
    const std::string got = Fixture_Listing(run, dir, f);
    ++n;
    // In this mode nothing is compared; the listings are written and the test checks just the
    // number of fixtures.
    if (repin != nullptr) {
      out << "== " << f << "\n" << got;
      continue;
    }
    const std::string head = std::string("== ") + f + "\n";
    const auto at = text.find(head);
    ASSERT_NE(at, std::string::npos) << head << got;
    const auto from = at + head.size();
    // The block ends at the newline before the next heading, and the + 1 below keeps that newline.
    // With "== a", "X", "== b" on separate lines, the block starts at 5 and the newline is at 6,
    // so two characters are taken: X and its line end. The last block has no heading after it and
    // runs to the end of the text.
    const auto to = text.find("\n== ", from);
    EXPECT_EQ(text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from), got) << f;
  }
  EXPECT_EQ(n, 9);
}

}  // namespace
}  // namespace ks
