// Tests of tessivar's input, sites and main program: the keyword grammar, the block of
// listed representations, the site table, and whole runs on small files in a private folder.
#include "programs/tessivar/tessivar.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "library/math/general_maths.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "programs/tessivar/tessivar_sites.hpp"

namespace tessivar {
namespace {

namespace fs = std::filesystem;

/// A private working folder for one test; the runs write their files there.
struct Work_Folder {
  // The process number keeps apart test programs running at the same time, the counter the folders
  // within one process.
  Work_Folder() : dir(fs::temp_directory_path() / ("tessivar_" + std::to_string(getpid()) + "_" + std::to_string(n++))) {
    fs::create_directories(dir);
    // The current folder belongs to the whole process, so the old one is noted before the move and
    // restored by the destructor.
    old = fs::current_path();
    fs::current_path(dir);
  }
  ~Work_Folder() {
    // The folder is left before it is removed, so the process is never standing in a deleted
    // folder.
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // The stream is a temporary and closes at the end of the statement, so the text is in the file
  // before a run reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // A file that cannot be opened gives an empty list, not an error; a later Has on it is then
  // false.
  std::vector<std::string> Read(const std::string& name) {
    std::vector<std::string> lines;
    std::ifstream in(dir / name);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  static inline int n = 0;
  fs::path dir, old;
};

// Looks for the text anywhere inside a line, so an expected text may be just the telling part of a
// longer record.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

/// Runs Process_Input on the lines with a scratch listing; returns the listing lines.
std::vector<std::string> Process(Tessivar_Run_Type& run, const std::vector<std::string>& lines) {
  Work_Folder wf;
  run.Input_File_Name = "test.smb";
  run.Lines = lines;
  run.Lun = orvl::Find_Free_Unit_Number();
  orvl::Open_Unit(run.Lun, (wf.dir / "l.qnr").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  try {
    Process_Input(run);
  } catch (...) {
    // The unit is closed on the failing path too, before the folder with its file is removed and
    // so that the unit does not stay open for the tests that follow.
    orvl::Close_Unit(run.Lun);
    throw;
  }
  // Closed before the read, so that the listing is complete on disk. The folder still exists then,
  // because the result is built before wf is destroyed.
  orvl::Close_Unit(run.Lun);
  return wf.Read("l.qnr");
}

// An empty result means the input was accepted. Exceptions of another type pass through and fail
// the test that called.
std::string What(const std::vector<std::string>& lines) {
  Tessivar_Run_Type run;
  try {
    Process(run, lines);
  } catch (const Tessivar_Error& e) {
    return e.what();
  }
  return "";
}

TEST(TessivarInput, KeywordsAndComputedIrreps) {
  Tessivar_Run_Type run;
  auto lst = Process(run, {"title  Test file", "! comment", "SPGR P n m a", "kvec 0.4999 0 -0.33333 X",
                           "basir axial", "BASIR AXIAL CEL", "ATOM Fe1 Fe 0.2 0.25 0.4", "SHORT_OUTPUT"});
  EXPECT_EQ(run.Title, "Test file");
  // The rounded components 0.4999 and -0.33333 of the input are expected as the exact fractions
  // 1/2 and -1/3.
  EXPECT_FLOAT_EQ(run.Kvec[0], 0.5f);
  EXPECT_FLOAT_EQ(run.Kvec[1], 0.0f);
  EXPECT_FLOAT_EQ(run.Kvec[2], -1.0f / 3.0f);
  EXPECT_EQ(run.BZ_Label, " X");
  EXPECT_EQ(run.Polar_Vectors, 0);
  // CEL on the second BASIR line gives option 0, which brings positions into the cell; the case
  // without it is checked in the next test.
  EXPECT_EQ(run.Cell_Option, 0);
  EXPECT_FALSE(run.Full_Output);
  EXPECT_TRUE(run.Generators_Known);
  EXPECT_EQ(run.Lattice_Letter, "P");
  EXPECT_EQ(run.N_Sites, 1);
  EXPECT_TRUE(Has(lst, " => Propagation vector:   0.5000  0.0000 -0.3333"));
  EXPECT_TRUE(Has(lst, " => The given space group P n m a is standard, IT generators will be used "));
}

TEST(TessivarInput, SiteTableOfA4cSite) {
  Tessivar_Run_Type run;
  Process(run, {"SPGR P n m a", "KVEC 0 0 0 GM", "ATOM Fe1234567 Fe 0.2 0.25 0.4"});
  ASSERT_EQ(run.N_Sites, 1);
  const Site_Type& s = run.Site_Table[0];
  // The site lies on the mirror plane at y = 1/4, so the eight operators of the group reach each
  // position twice and four sublattices remain.
  ASSERT_EQ(s.Site_N_Sublattices, 4);
  // Five characters of the label are kept. With an underscore and two digits, enough for 48
  // sublattices, that just fills the 8 columns.
  EXPECT_EQ(s.Sublattice_Label[0], "Fe123_1 ");
  EXPECT_EQ(s.Sublattice_Label[3], "Fe123_4 ");
  // Without CEL the positions are R x + t, not brought into the cell.
  EXPECT_FLOAT_EQ(s.Sublattice_Pos[1][1], -0.25f);
}

TEST(TessivarInput, SublatticesGivenAndChecked) {
  Tessivar_Run_Type run;
  Process(run, {"SPGR P -1", "KVEC 0 0 0 GM", "SUBL Cu 2", "At  0.1 0.2 0.3", "At  0.9 0.8 0.7"});
  EXPECT_TRUE(run.Sites_Ready);
  EXPECT_EQ(run.Site_Table[0].Site_N_Sublattices, 2);
  // The inversion centre takes the first atom to (-0.1,-0.2,-0.3). The stray x of 0.5 is 0.6 away
  // from that and 0.4 from the first atom itself, so neither operator of P -1 accounts for it.
  const std::string stray = What({"SPGR P -1", "KVEC 0 0 0 GM", "SUBL Cu 2", "At  0.1 0.2 0.3", "At  0.5 0.8 0.7"});
  // The two blanks before the 1 come from the I2 field in which the site number is written.
  EXPECT_NE(stray.find(" Fatal error: analysis for site  1"), std::string::npos) << stray;
  EXPECT_NE(stray.find("does not belong to the same sublattice"), std::string::npos);
}

TEST(TessivarInput, BadInputNamesFileAndLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  // A message is given as a fragment, long enough to tell which check fired and, where quoted,
  // which line it blames. The numbers after LITTLE_GROUP count the operators and the
  // representations and then give the dimensions, so 49, 25 and 49 in turn break one limit at a
  // time.
  const std::vector<Case> cases = {
      {{"SPGR P 1", "KVEC 0 zero 0"}, "line 2 of test.smb: KVEC needs three components"},
      {{"SPGR P 1", "KVEC 0 0 0", "SUBL Cu 49"}, "line 3 of test.smb: 49 sublattices: at most 48"},
      {{"SPGR P 1", "KVEC 0 0 0", "ATOM Cu Cu 0.1 x 0.3"}, "line 3 of test.smb: ATOM needs"},
      // Numbers beyond single precision would be coordinates and components of Infinity.
      {{"SPGR P 1", "KVEC 0 0 0", "ATOM Cu Cu 0.1 1e308 0.3"}, "line 3 of test.smb: ATOM needs"},
      {{"SPGR P 1", "KVEC 0.5 1e39 0"}, "line 2 of test.smb: KVEC needs three components"},
      {{"SPGR P 1", "KVEC 0.5 nan 0"}, "line 2 of test.smb: KVEC needs three components"},
      {{"KVEC 0 0 0"}, "No information on space group is given"},
      {{"SPGR P 1", "KVEC 0 0 0", "LITTLE_GROUP two 1 1"}, "line 3 of test.smb: the counts"},
      {{"SPGR P 1", "KVEC 0 0 0", "LITTLE_GROUP 49 1 1"}, "49 operators"},
      {{"SPGR P 1", "KVEC 0 0 0", "LITTLE_GROUP 1 25 1"}, "25 representations"},
      {{"SPGR P 1", "KVEC 0 0 0", "LITTLE_GROUP 1 1 49"}, "dimension of representation 1"},
      {{"SPGR P 1", "KVEC 0 0 0", "LITTLE_GROUP 1 1 1", "Op: x,y,z"}, "ends before the amplitude lines"},
      {{"SPGR P 1", "KVEC 0 0 0", "LITTLE_GROUP 1 1 1", "Op: x,y,z", "Mat: a"}, " => Error reading Mat: a"},
      {{"SPGR P 1", "KVEC 0 0 0", "LITTLE_GROUP 1 1 1", "SYMM q,r,s", "1"}, "line 4 of test.smb: the operator"},
      {{"SPGR Q 9 9", "KVEC 0 0 0"}, "Generators of the Space group: Q 9 9 not determined!"},
  };
  for (const Case& c : cases) {
    const std::string m = What(c.lines);
    // Input that is wrongly accepted fails here too: What then returns an empty text, in which no
    // fragment can be found.
    EXPECT_NE(m.find(c.message), std::string::npos) << c.lines.back() << "\n got: " << m;
  }
}

TEST(TessivarInput, BlockOfListedRepresentations) {
  // A body-centred group: once the block is read the lattice is taken as centred.
  std::string long_amplitudes = "Amp:";
  // These are the 256 elements of a 16 x 16 unit matrix row by row: element (r,c), counted from 0,
  // is number 16r + c, so the diagonal falls on multiples of 17. At ten characters each they make
  // 2560, plus the "Amp:" in front.
  for (int i = 0; i < 256; ++i) long_amplitudes += i % 17 == 0 ? "   1.00000" : "   0.00000";
  Tessivar_Run_Type run;
  // The counts stand for two operators and two representations of dimension 1. The minus sign on
  // the second dimension announces phases, so each operator has one line for the first
  // representation and two, amplitude and phase, for the second.
  auto lst = Process(run, {"SPGR I m m m", "KVEC 0 0 0 GM", "LITTLE_GROUP 2 2 1 -1",
                           "Op:   x + 1/2 , y + 1/2 , z + 1/2", "1", "1", "0",
                           "Op: -x,-y,-z", "-1", "1", "0.5", "BASIR"});
  EXPECT_TRUE(run.Irreps_From_Input);
  EXPECT_EQ(run.N_Group_Ops, 2);
  EXPECT_EQ(run.N_Irreps, 2);
  EXPECT_EQ(run.Irrep_Dim(2), 1);
  // The indices are row, column, representation and operator, so this is the amplitude -1 listed
  // under the second Op line.
  EXPECT_FLOAT_EQ(run.Irrep_Modulus(1, 1, 1, 2), -1.0f);
  EXPECT_FLOAT_EQ(run.Irrep_Phase(1, 1, 2, 2), 0.5f);
  // Read whole although longer than 20 characters, then rebuilt in standard form.
  EXPECT_EQ(run.Group_Op_Text(1), "x+1/2,y+1/2,z+1/2");
  EXPECT_EQ(run.Lattice_Letter, "I");
  EXPECT_TRUE(Has(lst, " => The representations of Gk are read from the input file "));
  EXPECT_TRUE(Has(lst, "    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS"));
  EXPECT_TRUE(Has(lst, "0.5"));

  // A 16-dimensional irrep needs amplitude lines of 2560 characters and more.
  Tessivar_Run_Type big;
  Process(big, {"SPGR P 1", "KVEC 0 0 0 GM", "LITTLE_GROUP 1 1 16", "Op: x,y,z", long_amplitudes});
  EXPECT_GE(long_amplitudes.size(), 2560u);
  EXPECT_FLOAT_EQ(big.Irrep_Modulus(16, 16, 1, 1), 1.0f);
  // The neighbour of the last diagonal element would hold the 1 if the long line were read one
  // value out of step.
  EXPECT_FLOAT_EQ(big.Irrep_Modulus(16, 15, 1, 1), 0.0f);
}

TEST(IrrepsReport, StandardFormPhaseConstantsAndCharacters) {
  // Phases 1/3, 1/4 and 5/6 met in this order are named a, i (consuming b) and -a.
  Tessivar_Run_Type run;
  // The phases are in turns: 0.833333 is 5/6 = 1/3 + 1/2, and the half turn only changes the sign,
  // which is why the third constant is the negative of the first.
  auto lst = Process(run, {"SPGR P 1", "KVEC 0 0 0 GM", "LITTLE_GROUP 3 1 -1", "Op: x,y,z", "1", "0.333333",
                           "Op: -x,-y,z+1/2", "1", "0.25", "Op: x,y,z-1/4", "1", "0.833333"});
  EXPECT_TRUE(Has(lst, "  Phase factor:  a = exp{2.pi.i. 0.33333} = (-0.50000, 0.86603)     Exponent(fraction 2pi) = 1/3"));
  EXPECT_TRUE(Has(lst, "  Phase factor:  i = exp{2.pi.i. 0.25000}"));
  EXPECT_TRUE(Has(lst, "  Phase factor: -a = exp{2.pi.i. 0.83333}"));
  EXPECT_TRUE(Has(lst, "{2_00z|00p}"));
  // The translation -1/4 is brought into the cell by adding 1, and the operator text follows it.
  EXPECT_FLOAT_EQ(run.Group_Op_Trans(3, 3), 0.75f);
  EXPECT_EQ(run.Group_Op_Text(3), "x,y,z+3/4");
  EXPECT_EQ(run.Group_Op_Det(2), 1);
  // For a one-dimensional representation the character is the matrix element itself: cos(120
  // degrees) = -0.5 for phase 1/3, and for phase 1/4 the imaginary part sin(90 degrees) = 1.
  EXPECT_NEAR(run.Irrep_Char_Re(1, 1), -0.5f, 1e-5f);
  EXPECT_NEAR(run.Irrep_Char_Im(1, 2), 1.0f, 1e-5f);

  // The lattice vector removed from a translation turns the matrices by k.L.
  Tessivar_Run_Type k;
  lst = Process(k, {"SPGR P 1", "KVEC 0 0 0.5 Z", "LITTLE_GROUP 2 1 1", "Op: x,y,z", "1", "Op: x,y,z+3/2", "1",
                    "SHORT_OUTPUT"});
  // The translation 3/2 becomes 1/2 by taking off L = 1 along c. With k = 0.5 that gives k.L =
  // 0.5, stored as phase -0.5, and half a turn makes the listed amplitude 1 into the character -1.
  EXPECT_FLOAT_EQ(k.Group_Op_Trans(3, 2), 0.5f);
  EXPECT_FLOAT_EQ(k.Group_Op_Phase(2), -0.5f);
  EXPECT_NEAR(k.Irrep_Char_Re(1, 2), -1.0f, 1e-5f);
  EXPECT_FALSE(Has(lst, " -> SYMM_K( 1):"));
  EXPECT_TRUE(Has(lst, "    Symmetry elements are reduced to the standard form (positive translations < 1) "));
}

std::vector<std::string> Example_Lines(const std::string& code) {
  std::vector<std::string> lines;
  std::ifstream in(fs::path(ORVL_SOURCE_DIR) / "examples" / "tessivar" / (code + ".smb"));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

/// Runs the input and the analysis of every site; returns the listing.
std::vector<std::string> Analyse(Tessivar_Run_Type& run, const std::vector<std::string>& lines,
                                 const std::function<void(Tessivar_Run_Type&, int32_t)>& per_site) {
  // Unlike Process, this lets a Tessivar_Error go straight to the test, since the inputs given
  // here are meant to succeed.
  Work_Folder wf;
  run.Input_File_Name = "test.smb";
  run.Lines = lines;
  run.Lun = orvl::Find_Free_Unit_Number();
  orvl::Open_Unit(run.Lun, (wf.dir / "l.qnr").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  Process_Input(run);
  // The order is that of the main program. The results of the site in hand are kept in run.Site,
  // which has no site index, so checks on a particular site belong in per_site, before the next
  // one is worked out.
  for (int32_t s = 1; s <= run.N_Sites; ++s) {
    Site_Representations(run, s);
    Decompose_Representations(run);
    per_site(run, s);
  }
  orvl::Close_Unit(run.Lun);
  return wf.Read("l.qnr");
}

TEST(SiteDecomposition, Pnma4cAtGammaMatchesTheMmmTable) {
  // tools/tessivar/pnma_4c_decomposition.py: characters of 2x, 2y, 2z and -1 of each irrep of
  // mmm, and its multiplicity in the magnetic representation of the 4c site.
  const std::vector<std::pair<std::array<int, 4>, int>> pinned = {
      {{1, 1, 1, 1}, 1},
      {{1, 1, 1, -1}, 2},
      {{1, -1, -1, 1}, 2},
      {{1, -1, -1, -1}, 1},
      {{-1, 1, -1, 1}, 1},
      {{-1, 1, -1, -1}, 2},
      {{-1, -1, 1, 1}, 2},
      {{-1, -1, 1, -1}, 1},
  };
  Tessivar_Run_Type run;
  Analyse(run, Example_Lines("pnma_4c_k0"), [&](Tessivar_Run_Type& r, int32_t) {
    // An ASSERT inside the lambda leaves just the lambda; the test function goes on after it.
    ASSERT_EQ(r.N_Irreps, 8);
    for (int32_t l = 1; l <= r.N_Irreps; ++l) {
      std::array<int, 4> signs{};
      for (int32_t g = 1; g <= r.N_Group_Ops; ++g) {
        // The diagonal of the rotation matrix is enough to recognise an operator of mmm, whose
        // matrices on these axes are all diagonal: (1,-1,-1) is the twofold axis along x.
        std::array<int, 3> d{r.Group_Op_Rot(1, 1, g), r.Group_Op_Rot(2, 2, g), r.Group_Op_Rot(3, 3, g)};
        const int chi = static_cast<int>(std::lround(r.Irrep_Char_Re(l, g)));
        if (d == std::array<int, 3>{1, -1, -1}) signs[0] = chi;
        if (d == std::array<int, 3>{-1, 1, -1}) signs[1] = chi;
        if (d == std::array<int, 3>{-1, -1, 1}) signs[2] = chi;
        if (d == std::array<int, 3>{-1, -1, -1}) signs[3] = chi;
      }
      // A representation is found by its characters and not by its number, so the test does not
      // depend on the order in which they are generated.
      const auto it = std::find_if(pinned.begin(), pinned.end(), [&](const auto& p) { return p.first == signs; });
      ASSERT_NE(it, pinned.end()) << "irrep " << l;
      // The eight pinned multiplicities add up to 12, three vector components for each of the four
      // sublattices.
      EXPECT_EQ(r.Site.N_nu(l), it->second) << "irrep " << l;
    }
  });
}

TEST(SiteDecomposition, MultiplicitiesTimesDimensionsCountThreePerSublattice) {
  struct Case {
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {Example_Lines("pnma_4c_k0")},
      {Example_Lines("pnma_4c_x")},
      {{"SPGR P n m a", "KVEC 0.5 0.5 0.5 R", "ATOM Mn Mn 0 0 0.5", "BASIR axial"}},
      {{"SPGR P 63/m m c", "KVEC 0.33333 0.33333 0 K", "BASIR AXIAL", "ATOM Co Co 0.33333 0.66667 0.25"}},
      {{"SPGR F m -3 m", "KVEC 1 0 0 X", "BASIR AXIAL", "ATOM Mn Mn 0 0 0"}},
      {{"SPGR I a -3 d", "KVEC 0 0 0 GM", "ATOM Fe Fe 0.125 0 0.25"}},
      {{"SPGR P 42/m n m", "KVEC 0.3 0 0 SM", "BASIR AXIAL", "ATOM Cr Cr 0 0 0"}},
  };
  for (const Case& c : cases) {
    Tessivar_Run_Type run;
    Analyse(run, c.lines, [&](Tessivar_Run_Type& r, int32_t s) {
      int sum = 0;
      // The representation on the vectors has three dimensions per sublattice, and its
      // decomposition has to use up all of them: 12 for four sublattices. This holds for polar and
      // axial vectors alike, so a case without BASIR serves as well.
      for (int32_t l = 1; l <= r.N_Irreps; ++l) sum += r.Site.N_nu(l) * r.Irrep_Dim(l);
      EXPECT_EQ(sum, 3 * r.Site_Table[static_cast<std::size_t>(s - 1)].Site_N_Sublattices) << c.lines[1];
      // The permutation part alone has one dimension per sublattice, hence the same sum without
      // the factor 3.
      int perm = 0;
      for (int32_t l = 1; l <= r.N_Irreps; ++l) perm += r.Site.N_nu_Perm(l) * r.Irrep_Dim(l);
      EXPECT_EQ(perm, r.Site_Table[static_cast<std::size_t>(s - 1)].Site_N_Sublattices) << c.lines[1];
    });
  }
}

/// The projector of irrep nu, (d / |G|) sum_g conj(chi(g)) O(g), applied to a function; O(g)
/// carries the vector of atom j to its image with V(g) and the phase exp(-2 pi i k.a).
std::vector<std::complex<double>> Apply_Projector(const Tessivar_Run_Type& r, int32_t nu,
                                                  const std::vector<std::complex<float>>& f, int32_t na) {
  // Worked in double precision directly from the characters, so it checks the single-precision
  // functions by a separate calculation.
  std::vector<std::complex<double>> out(f.size(), 0.0);
  for (int32_t g = 1; g <= r.N_Group_Ops; ++g) {
    const std::complex<double> chi(r.Irrep_Char_Re(nu, g), r.Irrep_Char_Im(nu, g));
    for (int32_t j = 1; j <= na; ++j) {
      // Atoms are numbered from 1 and have three consecutive components in f, so the y component
      // of atom 2 is at 3(2-1)+1 = 4. The function needs at least 3 na entries.
      const int32_t m = r.Site.Atom_Image(g, j);
      const double th = -2.0 * M_PI * r.Site.Phase_kT(g, j);
      const std::complex<double> ph(std::cos(th), std::sin(th));
      const auto& v = r.Site.Vector_Rep(g);
      for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 3; ++q)
          out[static_cast<std::size_t>(3 * (m - 1) + c)] +=
              std::conj(chi) * ph * static_cast<double>(v[c][q]) *
              std::complex<double>(f[static_cast<std::size_t>(3 * (j - 1) + q)]);
    }
  }
  // With this factor the operator is a true projector: a function that belongs to the
  // representation comes back unchanged, not merely in proportion.
  for (auto& z : out) z *= static_cast<double>(r.Irrep_Dim(nu)) / r.N_Group_Ops;
  return out;
}

TEST(BasisFunctions, CountsAndInvarianceUnderTheProjectors) {
  const std::vector<std::vector<std::string>> cases = {
      Example_Lines("pnma_4c_k0"),
      Example_Lines("pnma_4c_x"),
      {"SPGR P n m a", "KVEC 0.5 0.5 0.5 R", "ATOM Mn Mn 0 0 0.5", "BASIR axial"},
      {"SPGR P 63/m m c", "KVEC 0.33333 0.33333 0 K", "BASIR AXIAL", "ATOM Co Co 0.33333 0.66667 0.25"},
      {"SPGR P 42/m n m", "KVEC 0.3 0 0 SM", "BASIR AXIAL", "ATOM Cr Cr 0 0 0"},
      {"SPGR F m -3 m", "KVEC 1 0 0 X", "ATOM Mn Mn 0 0 0"},
  };
  for (const auto& lines : cases) {
    Tessivar_Run_Type run;
    Analyse(run, lines, [&](Tessivar_Run_Type& r, int32_t s) {
      const int32_t na = r.Site_Table[static_cast<std::size_t>(s - 1)].Site_N_Sublattices;
      for (int32_t nu = 1; nu <= r.N_Irreps; ++nu) {
        // A representation that the site does not contain has no basis functions to project.
        if (r.Site.N_nu(nu) == 0) continue;
        const Basis_Set_Type b = Projected_Basis(r, nu, na);
        // Multiplicity times dimension: a two-dimensional representation contained four times has
        // eight functions.
        EXPECT_EQ(b.Nbas, r.Site.N_nu(nu) * r.Irrep_Dim(nu)) << lines[1] << " irrep " << nu;
        for (const auto& f : b.Functions) {
          const auto p = Apply_Projector(r, nu, f, na);
          double err = 0, norm = 0;
          for (std::size_t c = 0; c < f.size(); ++c) {
            // The errors are summed over all components and compared with the size of the
            // function, so the limit does not depend on its scale.
            err += std::abs(p[c] - std::complex<double>(f[c]));
            norm += std::abs(f[c]);
          }
          // A function close to zero would come back from any projector almost unchanged and would
          // prove nothing.
          EXPECT_GT(norm, 0.5);
          EXPECT_LT(err, 1e-4 * norm) << lines[1] << " irrep " << nu;
        }
      }
    });
  }
}

TEST(BasisFunctions, ListingAndTheToleranceOfEachStage) {
  Tessivar_Run_Type run;
  // Analyse makes a second folder while this one is in use. That one is destroyed first and
  // returns the process to this folder, and the block file is opened by its full path.
  Work_Folder wf;
  // Analyse opens just the listing. Projecting the basis functions also writes to the block file,
  // so its unit must be open before the run.
  run.Block_Unit = orvl::Find_Free_Unit_Number();
  orvl::Open_Unit(run.Block_Unit, (wf.dir / "b.ks").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  // The tolerance is a global shared with the rest of the library, so a changed value left behind
  // would alter later calculations, those of the next site included.
  const float before = orvl::Maths_Tolerance_sp;
  auto lst = Analyse(run, Example_Lines("pnma_4c_x"), [&](Tessivar_Run_Type& r, int32_t s) {
    Project_Basis_Functions(r, s);
    EXPECT_FLOAT_EQ(orvl::Maths_Tolerance_sp, before) << "the basis-function stage restores the tolerance";
  });
  // The block file is closed before it is read below, so that all its records are on disk.
  orvl::Close_Unit(run.Block_Unit);
  EXPECT_TRUE(Has(lst, " => Basis functions of Representation IRrep( 1) of dimension  2 contained 4 times in GAMMA"));
  EXPECT_TRUE(Has(lst, " BsV( 8, 1: 4):Re "));
  EXPECT_FALSE(Has(lst, "Warning!"));
  const auto ks = wf.Read("b.ks");
  EXPECT_TRUE(Has(ks, "    Number of basis functions:  8"));
  EXPECT_TRUE(Has(ks, " -> Fe1_1   :   0.2000  0.2500  0.4000  : (x,y,z)"));
}

TEST(BlockLines, ExpressionsOfTheFourierCoefficients) {
  struct Vet { std::array<std::string, 3> e; std::string out; };
  // A factor is taken out of the brackets only if all non-zero components have it: r0 stays inside
  // in (u,r0.v,0) but comes out of (r0.u,-r0.v,0). Zero components do not prevent it.
  for (const Vet& c : {Vet{{" u", "r0.v", "0"}, "(u,r0.v,0)"}, Vet{{" r0.u", "-r0.v", "0"}, "r0.(u,-v,0)"},
                       Vet{{" r0.u-r0.w", "0", "r0.v"}, "r0.(u-w,0,v)"}, Vet{{" u", "0", "0"}, "(u,0,0)"}})
    EXPECT_EQ(Vector_Expression_Text(c.e), c.out);
  // These are the values of r0 and r1. The phase of r0 + i.r1 is atan(0.7/0.5) = 0.9505 radians,
  // or about 0.1513 of a turn.
  const std::vector<float> k = {0.5f, 0.7f};
  const std::string phase = orvl::Fortran_Write("(F10.7)", static_cast<float>(std::atan2(0.7, 0.5) / (2 * M_PI)));
  struct Sk { std::string re, im, out; };
  // When the imaginary vector is the real one reversed, the sign moves to i.r1 and into the
  // exponent. With one part empty there is nothing to combine, so no phase is written.
  for (const Sk& c : {Sk{"       Sk( 1): r0.(u,v,0)", "  + i  r1.(u,v,0)",
                         "Sk(1): (r0+i.r1).(u,v,0) = (u,v,0) . exp{ 2.pi.i." + phase + "}"},
                      Sk{"       Sk( 1): r0.(u,v,0)", "  + i  r1.(-u,-v,0)",
                         "Sk(1): (r0-i.r1).(u,v,0) = (u,v,0) . exp{-2.pi.i." + phase + "}"},
                      Sk{"       Sk( 2): ", "    i  (u,0,0)", "Sk(2): i.(u,0,0)"},
                      Sk{"       Sk( 1): (u,0,0)", "", "Sk(1): (u,0,0)"},
                      Sk{"       Sk( 1): ", "", "Sk(1): "}})
    EXPECT_EQ(Simplify_Sk_Line(c.re, c.im, k), c.out);
}

TEST(BlockLines, BlockFileOfTheExample) {
  Work_Folder wf;
  fs::copy_file(fs::path(TESSIVAR_EXAMPLES_DIR) / "pnma_4c_x.smb", wf.dir / "pnma_4c_x.smb");
  // The program is called inside this process and writes to the current folder, which is the one
  // made above.
  ASSERT_EQ(Tessivar_Main({"pnma_4c_x"}), 0);
  const auto ks = wf.Read("pnma_4c_x.ks");
  const auto start = std::find(ks.begin(), ks.end(), " ----- Block-of-lines for PCR start just below this line");
  ASSERT_NE(start, ks.end());
  // Guards the fixed offsets below, the last of which is start[8].
  ASSERT_GT(ks.end() - start, 8);
  EXPECT_EQ(start[1], "P -1                           <--Space group symbol for hkl generation");
  EXPECT_EQ(start[3], "     4     1     1    -1     8");
  EXPECT_EQ(start[5], "  0  0  0  0  0  0  0  0");
  EXPECT_EQ(orvl::Trim_Text(start[6]), "SYMM x,y,z");
  // Both lines have eight triplets of components, as many as there are basis functions; for this
  // atom the second line is zero throughout.
  EXPECT_EQ(start[7], "BASR   1  0  0   0  0  1   0  0  0   0  0  0   0  0  0   0  0  0   1  0  0   0  0  1");
  EXPECT_EQ(start[8], "BASI   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0");
  EXPECT_EQ(std::count(ks.begin(), ks.end(), " ----- End-of-block of lines for PCR "), 2);
  const auto qnr = wf.Read("pnma_4c_x.qnr");
  EXPECT_TRUE(Has(qnr, "       Sk(1): (u+a,0,v+b)"));
}

TEST(SiteDecomposition, ListingOfTheSite) {
  Tessivar_Run_Type run;
  // The callback does nothing, because the lines checked here are written by the two analysis
  // steps themselves.
  auto lst = Analyse(run, Example_Lines("pnma_4c_k0"), [](Tessivar_Run_Type&, int32_t) {});
  EXPECT_TRUE(Has(lst, "     CALCULATIONS FOR SITE : 1"));
  EXPECT_TRUE(Has(lst, " -> GAMMA(Magnetic):   1 Irep_k( 1) + "));
  EXPECT_TRUE(Has(lst, "    Representation Irep_k( 1) x Axial:"));
  EXPECT_TRUE(Has(lst, "       Phase:          +               +               +               +"));
  // Axial vectors: the inversion has Ch(V) = +3.
  for (int32_t g = 1; g <= run.N_Group_Ops; ++g) {
    // The inversion is the operator with all three diagonal elements -1. An axial vector also
    // takes the determinant, so -1 times -1 leaves the unit matrix with trace 3, where a polar
    // vector would give -3.
    if (run.Group_Op_Det(g) == -1 && run.Group_Op_Rot(1, 1, g) == -1 && run.Group_Op_Rot(2, 2, g) == -1 &&
        run.Group_Op_Rot(3, 3, g) == -1) {
      EXPECT_FLOAT_EQ(run.Site.Ch_V(g), 3.0f);
    }
  }
}

#ifdef TESSIVAR_EXE
// Returns the raw status of system(), in which the exit code sits above the low byte: enough for a
// test against 0, but to be shifted by 8 to get the code. Input comes from /dev/null, so a prompt
// meets the end of input instead of waiting, and screen.txt is overwritten by each run.
int Run_Program(const std::string& args) {
  return std::system((std::string(TESSIVAR_EXE) + " " + args + " > screen.txt 2>&1 < /dev/null").c_str());
}

TEST(TessivarProgram, RunsTheExamplesAndWritesListingAndBlockHead) {
  for (const std::string code : {"pnma_4c_k0", "pnma_4c_x"}) {
    Work_Folder wf;
    fs::copy_file(fs::path(TESSIVAR_EXAMPLES_DIR) / (code + ".smb"), wf.dir / (code + ".smb"));
    // The text from the exclamation mark on is cut from the code, so the files take their names
    // from the part before it.
    EXPECT_EQ(Run_Program(code + "!comment"), 0);
    const auto screen = wf.Read("screen.txt");
    EXPECT_TRUE(Has(screen, " => Normal End ... Results in file: " + code + ".qnr"));
    const auto ks = wf.Read(code + ".ks");
    // The head written before the calculation starts is six records long.
    ASSERT_GE(ks.size(), 6u);
    EXPECT_EQ(ks[1], "   Output of TESSIVAR for Kestrane");
    const auto qnr = wf.Read(code + ".qnr");
    EXPECT_TRUE(Has(qnr, " REPRESENTATIVE ELEMENTS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT"));
    EXPECT_TRUE(Has(qnr, " -> Fe1_4   :"));
  }
}

TEST(TessivarProgram, FileChoiceAndFailures) {
  Work_Folder wf;
  // A missing file stops before any output file is written.
  EXPECT_NE(Run_Program("nothing"), 0);
  EXPECT_TRUE(Has(wf.Read("screen.txt"), "  => Error opening the input file of code: nothing"));
  EXPECT_FALSE(fs::exists(wf.dir / "nothing.qnr"));
  // The QKD file is taken before the .smb file of the same code.
  wf.Write("abc.qkd", "SPGR P -1\nKVEC 0 0 0 GM\n");
  // This file has no KVEC and would end with a failure, so the success of the next run shows that
  // the other one was read.
  wf.Write("abc.smb", "SPGR P 1\n");
  EXPECT_EQ(Run_Program("abc"), 0);
  EXPECT_TRUE(Has(wf.Read("abc.qnr"), "no ATOM keywords given"));
  // A full name is opened as it is; no KVEC stops with its message.
  EXPECT_NE(Run_Program("abc.smb"), 0);
  // The extension is taken off to form the names of the outputs, so this run replaces the listing
  // of the run before.
  EXPECT_TRUE(Has(wf.Read("abc.qnr"), " => Calculation of IRreps omitted ... no KVEC keyword given! "));
  // No file code at the prompt (end of input).
  EXPECT_NE(Run_Program(""), 0);
  // A code is taken whole, however long, and a full stop of a folder is no extension.
  const std::string code(120, 'c');
  fs::copy_file(fs::path(TESSIVAR_EXAMPLES_DIR) / "pnma_4c_x.smb", wf.dir / (code + ".smb"));
  // A decoy: a code cut to 40 characters would find this file and leave a .ks of that name, which
  // is checked below.
  fs::copy_file(fs::path(TESSIVAR_EXAMPLES_DIR) / "pnma_4c_x.smb", wf.dir / (std::string(40, 'c') + ".smb"));
  EXPECT_EQ(Run_Program(code), 0);
  EXPECT_TRUE(fs::exists(wf.dir / (code + ".ks")));
  EXPECT_FALSE(fs::exists(wf.dir / (std::string(40, 'c') + ".ks")));
  fs::create_directories(wf.dir / "run.v2");
  fs::copy_file(fs::path(TESSIVAR_EXAMPLES_DIR) / "pnma_4c_x.smb", wf.dir / "run.v2" / "job.smb");
  // The outputs keep the folder of the code, so they are written next to the input and not in the
  // current folder.
  EXPECT_EQ(Run_Program("run.v2/job"), 0);
  EXPECT_TRUE(fs::exists(wf.dir / "run.v2" / "job.ks"));
}

// A run that stops or does not calculate what it was asked for ends with status 1 and
// leaves the block file (.ks) of an earlier run as it was; the listing tells why. A file
// that cannot be written (a full device, a full file system) ends the run with status 1
// naming it.
TEST(TessivarProgram, FailedRunsKeepTheEarlierBlockFile) {
  namespace of = output_fault_test;
  // The loop includes Max_Sites itself and so writes one atom more than the table holds.
  std::string many = "SPGR P n m a\nKVEC 0.5 0 0 X\n";
  for (int i = 0; i <= Max_Sites; ++i) many += "ATOM Fe" + std::to_string(i) + " Fe 0.1 0.25 0.4\n";
  struct Case {
    const char* What;
    std::string Input;
    const char* Full;  // the file linked to a full device, "" for none
    const char* Screen;
  };
  const Case cases[] = {
      {"no KVEC", "SPGR P n m a\nATOM Fe Fe 0.2 0.25 0.4\n", "", " => Calculation of IRreps omitted ... no KVEC keyword given! "},
      {"a bad keyword line", "SPGR P n m a\nKVEC 0.5 0 0 X\nATOM Fe Fe 0.2\n", "", "ATOM needs a label"},
      {"too many atoms", many, "", " => Calculation of basis functions omitted ... too many atoms given! "},
      // Values that the listing and the block file cannot write in their fields.
      {"a component of k beyond its field", "SPGR P n m a\nKVEC 0.5 2e9 0 X\nATOM Fe Fe 0.2 0.25 0.4\n", "",
       " => Error in line 2 of job.smb: the component of k 2e+09 cannot be written in its field of 8 columns with 5"},
      {"a negative component of k beyond its field", "SPGR P n m a\nKVEC -10 0 0 X\nATOM Fe Fe 0.2 0.25 0.4\n", "",
       "line 2 of job.smb: the component of k -10 cannot be written"},
      {"a coordinate beyond its field", "SPGR P n m a\nKVEC 0.5 0 0 X\nATOM Fe Fe 0.2 2e9 0.4\n", "",
       " => Error in line 3 of job.smb: the coordinate 2e+09 cannot be written in its field of 8 columns with 4 decimals"},
      {"a sublattice position beyond its field", "SPGR P -1\nKVEC 0 0 0 GM\nSUBL Cu 2\nAt  0.1 0.2 0.3\nAt 0.9 -1000 0.7\n",
       "", " => Error in line 3 of job.smb: the coordinate -1000 cannot be written"},
      {"a returning vector beyond its field", "SPGR P n m a\nKVEC 0.5 0 0 X\nATOM Fe Fe 0.2 -5.25 0.4\n", "",
       " => Error in line 3 of job.smb: the returning vector component -10 cannot be written in its field of 4 columns"},
      {"a full device for the blocks", "", "job.ks", " => Error writing file: job.ks (No space left on device)"},
      {"a full device for the listing", "", "job.qnr", " => Error writing file: job.qnr (No space left on device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Work_Folder wf;
    // An empty Input stands for the good example, so that in those cases nothing but the full
    // device can make the run fail.
    if (c.Input.empty())
      fs::copy_file(fs::path(TESSIVAR_EXAMPLES_DIR) / "pnma_4c_x.smb", wf.dir / "job.smb");
    else
      wf.Write("job.smb", c.Input);
    // Where no such link can be made the case is passed over, not failed.
    if (*c.Full && !of::Link_To_Full_Device(wf.dir / c.Full)) continue;
    // When job.ks is itself the link to the full device, earlier blocks cannot be put there.
    if (std::string(c.Full) != "job.ks") wf.Write("job.ks", "earlier blocks\n");
    std::set<std::string> before = of::Names_In(wf.dir);
    // Apart from the screen output and the listing no new name may appear, so a partly written
    // replacement file left in the folder would fail the comparison at the end.
    before.insert({"screen.txt", "job.qnr"});
    // The shift takes the exit code out of the raw status: exactly 1 is wanted, not just any
    // failure.
    EXPECT_EQ(Run_Program("job") >> 8, 1);
    EXPECT_TRUE(Has(wf.Read("screen.txt"), c.Screen));
    EXPECT_FALSE(Has(wf.Read("screen.txt"), "Normal End"));
    if (std::string(c.Full) != "job.ks") {
      EXPECT_EQ(wf.Read("job.ks"), std::vector<std::string>{"earlier blocks"});
    }
    // A listing sent to the full device cannot be read back, so its text is checked only in the
    // cases that have no such link.
    if (!*c.Full) {
      EXPECT_TRUE(Has(wf.Read("job.qnr"), c.Screen)) << "the listing tells why";
    }
    EXPECT_EQ(of::Names_In(wf.dir), before);
  }
}

TEST(TessivarProgram, AFullFileSystemEndsTheRunNamingTheFile) {
  namespace of = output_fault_test;
  Work_Folder wf;
  of::Small_File_System disk(wf.dir / "small");
  // Mounting needs rights that the machine running the tests may not give, so the test is skipped
  // there.
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
  fs::copy_file(fs::path(TESSIVAR_EXAMPLES_DIR) / "pnma_4c_x.smb", wf.dir / "small" / "job.smb");
  std::ofstream(wf.dir / "small" / "job.ks") << "earlier blocks\n";
  // Filled only after the input and the earlier blocks are in place, so that the run can read its
  // input but finds no space for its outputs.
  disk.Fill();
  // The screen output goes to the folder outside the small file system, where there is still space
  // for the message.
  EXPECT_EQ(of::Run_In(wf.dir / "small", TESSIVAR_EXE, "job", wf.dir / "screen.txt"), 1);
  EXPECT_TRUE(Has(wf.Read("screen.txt"), "(No space left on device)"));
  EXPECT_EQ(wf.Read("small/job.ks"), std::vector<std::string>{"earlier blocks"});
  // No job.qnr is among the names: a listing that could not be written whole is not left behind,
  // nor is any temporary file.
  EXPECT_EQ(of::Names_In(wf.dir / "small"), (std::set<std::string>{"filler", "job.ks", "job.smb"}));
}
#endif

}  // namespace
}  // namespace tessivar
