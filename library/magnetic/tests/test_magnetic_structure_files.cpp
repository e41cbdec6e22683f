// Tests of the readers of magnetic structures: the magnetic block of QKD files and
// magnetic CIF files, with the round trip through the magnetic CIF writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_structure_files.hpp"
#include "library/formats/structure_files.hpp"
#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/magnetic/tests/magnetic_test_support.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"
#include "library/text/text_utilities.hpp"

using namespace orvl;

namespace {

using namespace orvl::magnetic_test;

// ---------------------------------------------------------------------------
// Magnetic block of QKD files
// ---------------------------------------------------------------------------
File_Lines_Type File_Of(const std::vector<std::string>& lines) {
  File_Lines_Type f;
  f.Line_Count = static_cast<int32_t>(lines.size());
  f.Text_Lines = lines;
  return f;
}

// Everything one call of the reader fills. `first` and `last` go in as the search range, where 0
// and 0 let the whole input be searched, and come out as the 1-based lines on which the magnetic
// block starts and ends.
struct Qkd_Result {
  MagSymm_k_Type s;
  Magnetic_Atom_Site_List_Type atoms;
  Shubnikov_Group_Type shubnikov;
  Magnetic_Domain_Type domains;
  int32_t first = 0, last = 0;
};

// The Shubnikov group and the domains are passed as null pointers unless the test asks for them.
// Asking for the Shubnikov group is a demand: a block without its line is then an error. The
// outcome of the read stays in the module's error state, which a test has to look at before its
// next read.
Qkd_Result Read_Qkd(const std::vector<std::string>& lines, bool with_shubnikov = false, bool with_domains = false,
                    const Cell_Type* cell = nullptr) {
  Qkd_Result r;
  const File_Lines_Type f = File_Of(lines);
  READN_SET_MAGNETIC_STRUCTURE_QKD(f, r.first, r.last, r.s, r.atoms, with_shubnikov ? &r.shubnikov : nullptr,
                                   with_domains ? &r.domains : nullptr, cell);
  return r;
}

const std::vector<std::string> Qkd_Example = {
    "Title  A magnetic structure",
    "Cell 5.0 5.0 10.0 90 90 90",
    "Spaceg P n m a",
    "  MAG_STRUCTURE",
    "magmod  Model-A",
    "lattice -C",
    "kvect 0.5 0.0 0.0",
    "! a comment inside the run",
    "kvect 0.0 0.5 0.0",
    "symm x,y,z",
    "msym u,v,w,0.0",
    "symm -x,y+1/2,-z",
    "msym -u,v,-w,0.5",
    "kvect 0.0 0.0 0.5",
    "matom Fe1 MFE3 0.1 0.2 0.3 0.5 1.0",
    "skp 1 1 1.0 0.0 0.0 0.0 0.0 0.0 0.0",
    "skp 2 1 0.0 2.0 0.0 0.0 0.0 1.0 0.25",
    "chi 1 1 1 0 0 0",
    "matom Mn2 mmn2 0.5 0.5 0.5 0.4 0.5",
    "chi 1 2 1 0 0 0",
    "end_mag",
    "end"};

TEST(MagneticQkd, ReadsTheBlock) {
  const auto r = Read_Qkd(Qkd_Example);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(r.first, 4);
  EXPECT_EQ(r.last, 21);
  const MagSymm_k_Type& s = r.s;
  // The model name comes back in lower case, while the atom label and the scattering symbol
  // further down keep the letters of the file, as Fe1, MFE3 and mmn2 show.
  EXPECT_EQ(s.Model_Name, "model-a");
  // The minus sign of "lattice -C" makes the structure centric, and the letter gives the centring:
  // the zero vector first, then (1/2,1/2,0).
  EXPECT_EQ(s.Centrosymmetry, 2);
  EXPECT_EQ(s.Lattice_Symbol, "C");
  EXPECT_EQ(s.N_Lattice_Vectors, 2);
  EXPECT_EQ(s.Lattice_Vectors[1], (Real_Vector_3{0.5f, 0.5f, 0}));
  // Only the first run of kvect lines counts.
  EXPECT_EQ(s.N_Kvec, 2);
  EXPECT_EQ(s.Kvec[1], (Real_Vector_3{0, 0.5f, 0}));
  ASSERT_EQ(s.N_Ops, 2);
  EXPECT_EQ(s.N_MSym, 1);
  // Two operators, times 2 for the centre, times 2 for the C lattice give 8. The operator list
  // holds the 2 x 2 = 4 without the centring copies, hence the different size on the next line.
  EXPECT_EQ(s.Multiplicity, 8);
  ASSERT_EQ(s.Sym_Ops.size(), 4u);
  EXPECT_EQ(s.Sym_Ops[1].Translation, (Real_Vector_3{0, 0.5f, 0}));
  EXPECT_EQ(s.MSym_Ops[1][0].Phase, 0.5f);
  // Centric images: rotation and translation negated, moments reversed (no magcent).
  EXPECT_EQ(s.Sym_Op_Texts[3], "x,-y+1/2,z");
  EXPECT_EQ(s.MSym_Ops[3][0].Phase, -0.5f);
  EXPECT_EQ(s.MSym_Ops[3][0].Rot, Scaled(s.MSym_Ops[1][0].Rot, -1));
  // The image's matrix and phase are computed, but it has no msym line of its own and so no text.
  EXPECT_TRUE(s.MSym_Op_Texts[3][0].empty());
  ASSERT_EQ(r.atoms.Atom_Count, 2);
  const auto& fe = r.atoms.Atoms[0];
  EXPECT_EQ(fe.Label, "Fe1");
  EXPECT_EQ(fe.Scat_Symbol, "MFE3");
  EXPECT_EQ(fe.Pos, (Atom_Vector{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(fe.Biso, 0.5f);
  // Two skp lines make two coefficients, kept in the order of the lines. On the second one the
  // first three values are the real part, (0,2,0), the next three the imaginary part, (0,0,1), and
  // the last one the phase, 0.25.
  EXPECT_EQ(fe.Coef_Count, 2);
  EXPECT_EQ(fe.Coef_Re[1], (Atom_Vector{0, 2, 0}));
  EXPECT_EQ(fe.Coef_Im[1], (Atom_Vector{0, 0, 1}));
  EXPECT_EQ(fe.Coef_Phase[1], 0.25f);
  // The kind follows from the six components: 1 1 1 0 0 0 is read as isotr, and 1 2 1 0 0 0 of the
  // second atom, whose diagonal is not uniform, as aniso.
  EXPECT_EQ(fe.Chi_Kind, "isotr");
  EXPECT_GT(fe.Link_Index[0], 0);  // MFE3 is a label of the form-factor table
  EXPECT_EQ(r.atoms.Atoms[1].Chi_Kind, "aniso");
  EXPECT_EQ(r.atoms.Atoms[1].Scat_Symbol, "mmn2");
  EXPECT_EQ(r.atoms.Atoms[1].Link_Index[0], fe.Link_Index[0] == 0 ? -1 : r.atoms.Atoms[1].Link_Index[0]);
  // The symbol of this atom is written in small letters and is still found in the form-factor
  // table.
  EXPECT_GT(r.atoms.Atoms[1].Link_Index[0], 0);
  EXPECT_FALSE(r.atoms.Field_Applied);
}

TEST(MagneticQkd, MissingBlockAndNothingInIt) {
  auto r = Read_Qkd({"mag_structure", "kvect 0 0 0"});
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " No magnetic phase found in file!");
  EXPECT_EQ(r.first, 1);
  EXPECT_EQ(r.last, 0);
  r = Read_Qkd({"# mag_structure", "end_mag"});
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " No magnetic phase found in file!");
  EXPECT_EQ(r.first, 0);
  EXPECT_EQ(r.last, 2);
  // A model name alone does not count as a magnetic structure, although the block is opened and
  // closed correctly.
  r = Read_Qkd({"mag_structure", "magmod x", "end_mag"});
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " No information on magnetic structure is really provided! ");
  // A search range that excludes the block.
  File_Lines_Type f = File_Of({"mag_structure", "kvect 0 0 0", "end_mag"});
  MagSymm_k_Type s;
  Magnetic_Atom_Site_List_Type atoms;
  int32_t first = 3, last = 2;
  READN_SET_MAGNETIC_STRUCTURE_QKD(f, first, last, s, atoms);
  EXPECT_TRUE(Magnetic_Symmetry_Error());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
}

TEST(MagneticQkd, RunsAndTheirContexts) {
  // What a line means depends on the one before it. The first symm line is followed by two msym
  // lines, which give it two magnetic operators; the second symm line is followed by kvect, which
  // breaks the link with the later msym line and, coming after the first run, is itself not
  // counted.
  const auto r = Read_Qkd({"mag_structure", "kvect 0 0 0", "magcent", "symm x,y,z", "msym u,v,w,0", "msym -u,-v,-w,0.5",
                           "symm -x,-y,z", "kvect 0.5 0.5 0.5", "msym u,v,w,0", "lattice P", "end_mag"});
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(r.s.Mag_Centrosymmetry, 2);
  EXPECT_EQ(r.s.N_Ops, 2);
  // The msym line after the second symm does not follow it directly: it is ignored.
  EXPECT_EQ(r.s.N_MSym, 0);
  EXPECT_TRUE(r.s.MSym_Op_Texts[1][0].empty());
  EXPECT_EQ(r.s.MSym_Op_Texts[0][1], "-u,-v,-w,0.5");
  EXPECT_EQ(r.s.N_Kvec, 1);
  // The two operators alone make up the multiplicity: the lattice is P, and magcent, which
  // concerns the moments, does not double it.
  EXPECT_EQ(r.s.Multiplicity, 2);
}

TEST(MagneticQkd, RepresentationsAndBasisFunctions) {
  // Two representations, with 3 and 2 basis functions. The minus sign of -3 says that the
  // functions of the first one are complex, so each of its basr lines is followed by a basi line
  // with the imaginary parts; the second one has basr lines only.
  const auto r = Read_Qkd({"mag_structure", "irreps 2 -3 2", "icomp 0 1 0", "icomp 1 1", "kvect 0.5 0 0",
                           "symm x,y,z", "basr 1 0 0  0 1 0  0 0 1", "basi 0 0 0  0 0 1  1 0 0", "basr 1 1 0  0 0 1",
                           "symm -x,-y,z", "basr -1 0 0  0 -1 0  0 0 1", "basi 0 0 0  0 0 0  0 0 0", "basr 1 1 0  0 0 -1",
                           "matom Ho1 JHO3 0 0 0 0.5 1", "bfcoef 1 1 1.0 2.0 3.0 0.1", "bfcoef 2 2 1.5 -1.5 0.0",
                           "end_mag"});
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  const auto& s = r.s;
  EXPECT_EQ(s.N_Irreps, 2);
  EXPECT_EQ(s.N_Basis[0], -3);
  EXPECT_EQ(s.N_Basis[1], 2);
  // Each representation has its own icomp line with one indicator for each basis function: 0 1 0
  // for the three of the first and 1 1 for the two of the second.
  EXPECT_EQ(s.Basis_Is_Imag[0][1], 1);
  EXPECT_EQ(s.Basis_Is_Imag[1][0], 1);
  // The indices are representation, operator, function and component, counted from 0. Function 2
  // of the first representation has the real part (0,1,0) and the imaginary part (0,0,1), so it is
  // (0,1,i): its y component is 1 and its z component is i.
  EXPECT_EQ(s.Basis_Functions[0][0][1][1], std::complex<float>(1, 0));
  EXPECT_EQ(s.Basis_Functions[0][0][1][2], std::complex<float>(0, 1));
  EXPECT_EQ(s.Basis_Functions[0][0][2][0], std::complex<float>(0, 1));
  EXPECT_EQ(s.Basis_Functions[1][0][1][2], std::complex<float>(1, 0));
  EXPECT_EQ(s.Basis_Functions[1][0][1][1], std::complex<float>(0, 0));
  EXPECT_EQ(s.Basis_Functions[0][1][0][0], std::complex<float>(-1, 0));
  EXPECT_EQ(s.Basis_Functions[1][1][1][2], std::complex<float>(-1, 0));
  const auto& a = r.atoms.Atoms[0];
  EXPECT_EQ(a.Coef_Count, 2);
  EXPECT_EQ(a.Coef_Tag[1], 2);
  // The number of coefficients on a bfcoef line follows the number of basis functions: three
  // values and then the phase 0.1 for the first representation, two values and the phase 0.0 for
  // the second.
  EXPECT_EQ(a.Basis_Coef[0][2], 3.0f);
  EXPECT_EQ(a.Coef_Phase[0], 0.1f);
  EXPECT_EQ(a.Coef_Phase[1], 0.0f);
}

TEST(MagneticQkd, LackingBasiLine) {
  // The -1 announces one complex function, so a basr line without its basi line is incomplete. The
  // message names the representation and the operator at which it was missed.
  const auto r = Read_Qkd({"mag_structure", "irreps 1 -1", "kvect 0 0 0", "symm x,y,z", "basr 1 0 0", "end_mag"});
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " Lacking BASI keyword of irrep   1 for symmetry operator #   1");
}

TEST(MagneticQkd, DomainsShubnikovAndField) {
  // The colon parts the operator of a domain from its populations, with or without a blank before
  // it, and two populations on a line stand for a pair of chiral domains. The word twin on one of
  // the lines is enough to set the flag of the whole list.
  auto r = Read_Qkd({"mag_structure", "kvect 0 0 0", "magdom u,v,w,1.0 : 0.6 0.4", "magdom -u,-v,-w,1.0: 0.3 0.7 twin",
                     "end_mag"},
                    false, true);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(r.domains.N_Domains, 2);
  EXPECT_TRUE(r.domains.Chiral);
  EXPECT_TRUE(r.domains.Twin);
  EXPECT_FALSE(r.domains.Translated);
  // The labels are numbered through, along the chiral pairs: the two of the first domain are 01
  // and 02, so the second domain begins at 03.
  EXPECT_EQ(r.domains.Dom_Labels[0][0], "magdom01");
  EXPECT_EQ(r.domains.Dom_Labels[0][1], "magdom02");
  EXPECT_EQ(r.domains.Dom_Labels[1][0], "magdom03");
  EXPECT_EQ(r.domains.Populations[1][1], 0.7f);
  EXPECT_EQ(r.domains.Dom_Rot[1], Scaled(I3, -1));
  // The keyword magdomt brings an operator with a translation. Here a single population is given,
  // so the domain is not chiral, and the 1/2 of the last term ends up in the translation of the
  // domain.
  r = Read_Qkd({"mag_structure", "kvect 0 0 0", "magdomt -x,y,-z+1/2 : 0.5", "end_mag"}, false, true);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_TRUE(r.domains.Translated);
  EXPECT_FALSE(r.domains.Chiral);
  EXPECT_EQ(r.domains.Dom_Trans[0], (Real_Vector_3{0, 0, 0.5f}));
  EXPECT_EQ(r.domains.Populations[0][0], 0.5f);
  r = Read_Qkd({"mag_structure", "kvect 0 0 0", "magdom u,v,w no colon", "end_mag"}, false, true);
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " Error reading magnetic S-domains");
  // The operator of a domain is read once, whole: a damaged term, which would read as
  // another operator, is refused naming its field and its line.
  for (const auto& [line, field] : std::vector<std::pair<std::string, std::string>>{
           {"magdomt -x,y+3/--1,-z : 0.5", "y+3/--1"}, {"magdomt -x,y,abc/2-z : 0.5", "abc/2-z"}}) {
    r = Read_Qkd({"mag_structure", "kvect 0 0 0", line, "end_mag"}, false, true);
    EXPECT_EQ(Magnetic_Symmetry_Error_Text(),
              " Error reading magnetic S-domains: the operator field " + field + " cannot be read at line 3")
        << line;
  }

  // A Shubnikov symbol resets what was read before it.
  r = Read_Qkd({"mag_structure", "magmod before", "lattice -I", "kvect 0.5 0 0", "Shubnikov P n' m a'",
                "symm x,y,z", "end_mag"},
               true);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  // The model name, the -I lattice and the vector (1/2,0,0) were read before the Shubnikov line
  // and are back at their defaults: an unnamed model, no centre and a single zero vector. The symm
  // line that comes after the symbol adds no operator either.
  EXPECT_EQ(r.s.Model_Name, "Unnamed Model");
  EXPECT_EQ(r.s.Centrosymmetry, 1);
  EXPECT_EQ(r.s.N_Kvec, 1);
  EXPECT_EQ(r.s.Kvec[0], (Real_Vector_3{0, 0, 0}));
  EXPECT_EQ(r.s.N_Ops, 0);
  EXPECT_EQ(r.shubnikov.Shubnikov_Symbol, "P n' m a'");
  // The number is that of the space group without its primes: P n' m a' belongs to P n m a, number
  // 62.
  EXPECT_EQ(r.shubnikov.Space_Group.Number, 62);
  r = Read_Qkd({"mag_structure", "kvect 0 0 0", "end_mag"}, true);
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " Shubnikov Group has not been provided ");

  // An applied field: the operators come from the file's space group.
  r = Read_Qkd({"spg P 21/c", "mag_structure", "mag_field 2.5 0 0 1", "matom Er1 JER3 0.1 0.2 0.3 0 1",
                "chi 1 1 1 0 0 0", "end_mag"});
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_TRUE(r.atoms.Field_Applied);
  EXPECT_EQ(r.atoms.Field_Strength, 2.5f);
  // P 21/c has two operators and a centre, 2 x 2 = 4. The second operator is a proper rotation
  // about b, so its moment part is the rotation itself, -u,v,-w, and the phase added to the text
  // is 0.0.
  EXPECT_EQ(r.s.N_Ops, 2);
  EXPECT_EQ(r.s.Centrosymmetry, 2);
  EXPECT_EQ(r.s.Multiplicity, 4);
  EXPECT_EQ(r.s.MSym_Op_Texts[1][0], "-u,v,-w, 0.0");
  EXPECT_EQ(r.s.N_MSym, 1);
  // So weak a field counts as none. The block therefore has to bring its own kvect line, since no
  // operators are taken from a space group.
  r = Read_Qkd({"mag_structure", "mag_field 1.0e-4 0 0 1", "kvect 0 0 0", "end_mag"});
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_FALSE(r.atoms.Field_Applied);
}

TEST(MagneticQkd, SphericalCoefficients) {
  // The coefficient is given as modulus 2, phi 0 and theta 90 degrees. To turn it into components
  // along the crystal axes the reader needs the cell, which the first read leaves out; the second
  // read passes one with right angles, so that the direction falls exactly on the x axis.
  const std::vector<std::string> lines = {"mag_structure", "spherical", "kvect 0 0 0", "symm x,y,z", "msym u,v,w,0",
                                          "matom Fe Fe3 0 0 0 0 1", "skp 1 1 2.0 0.0 90.0 0 0 0 0", "end_mag"};
  auto r = Read_Qkd(lines);
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(),
            " Cell argument is needed when Spherical components are used for Fourier Coefficients!");
  EXPECT_EQ(r.atoms.Atoms[0].Coef_Count, 1);  // reading went on
  Cell_Type cell;
  Set_Cell_Metrics({4, 5, 6}, {90, 90, 90}, cell);
  r = Read_Qkd(lines, false, false, &cell);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(r.s.Moment_Frame, "Spherical_Frame");
  // modulus 2 along theta = 90, phi = 0: the x axis, 2 Bohr magnetons = 0.5 of the 4 A axis.
  EXPECT_NEAR(r.atoms.Atoms[0].Coef_Re[0][0], 2.0f, 1e-5f);
  EXPECT_NEAR(r.atoms.Atoms[0].Coef_Re[0][2], 0.0f, 1e-5f);
  // The spherical values are kept beside the converted ones, in the order of the file: modulus,
  // phi, theta.
  EXPECT_EQ(r.atoms.Atoms[0].Coef_Re_Spherical[0], (Atom_Vector{2, 0, 90}));
}

TEST(MagneticQkd, ReadingErrors) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"magmod"}, " Error reading magnetic model name in magnetic phase"},
      {{"mag_field x"}, " Error reading magnetic field in magnetic phase"},
      {{"lattice"}, " Error reading lattice type in magnetic phase"},
      {{"kvect 0 x 0"}, " Error reading propagation vectors"},
      {{"irreps x"}, " Error reading number of irreducible representations"},
      {{"irreps 5 1 1 1 1 1"}, " Error reading number of irreducible representations"},
      {{"irreps 2 1"}, " Error reading number of basis functions of irreducible representations"},
      {{"irreps 1 2", "icomp 0 x"}, " Error reading real/imaginary indicators of BF coeff. of irreducible representations"},
      {{"irreps 1 1", "symm x,y,z", "basr 1 0"}, " Error reading basis fuctions (BASR) of irrep   1 for symmetry operator #   1"},
      {{"irreps 1 -1", "symm x,y,z", "basr 1 0 0", "basi 1"},
       " Error reading basis fuctions (BASI) of irrep   1 for symmetry operator #   1"},
      {{"matom Fe1 MFE3 0 0"}, " Error reading magnetic atom #   1"},
      {{"matom Fe1 MFE3 0 0 0 0 1", "skp 1 1 0 0"}, " Error reading Fourier Coefficient #  1"},
      {{"matom Fe1 MFE3 0 0 0 0 1", "skp 13 1 0 0 0 0 0 0 0"}, " Error reading Fourier Coefficient #  1"},
      {{"chi 1 1 1 0 0 0"}, " Error reading Local Susceptibility Coefficient for atom #  0"},
      {{"matom Fe1 MFE3 0 0 0 0 1", "chi 1 x"}, " Error reading Local Susceptibility Coefficient for atom #  1"},
      {{"irreps 1 1", "matom Fe1 MFE3 0 0 0 0 1", "bfcoef 1 2 1 0"}, " Error reading Coefficient of Basis Functions #  1"},
      {{"kvect 0 0 0", "symm x,y,q"}, " Error reading symmetry: "},
      {{"kvect 0 0 0", "symm x,y,z", "msym u,v,x,0"}, " Error reading symmetry: "},
      // A damaged operator or magnetic operator is refused at its line, naming it.
      {{"kvect 0 0 0", "symm -x,y+1/2,abc/2-z"},
       " Error reading symmetry: SYMM: the operator field abc/2-z cannot be read at line 3"},
      {{"kvect 0 0 0", "symm x+3/--1,y,z"}, " Error reading symmetry: SYMM: the operator field x+3/--1 cannot be read at line 3"},
      {{"kvect 0 0 0", "symm x,y,z", "msym --u,v,w,0"},
       " Error reading symmetry: the magnetic operator --u,v,w,0 cannot be read at line 4"},
      {{"kvect 0 0 0", "symm x,y,z", "msym u,v,w,0.5x"},
       " Error reading symmetry: the magnetic operator u,v,w,0.5x cannot be read at line 4"},
  };
  for (const auto& [body, message] : cases) {
    std::vector<std::string> lines{"mag_structure"};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("end_mag");
    Read_Qkd(lines);
    EXPECT_TRUE(Magnetic_Symmetry_Error()) << body.back();
    // The expected text is compared as the beginning of the message, so that a case may leave out
    // what follows it, and body.back() tells in the output which case has failed.
    EXPECT_EQ(Magnetic_Symmetry_Error_Text().substr(0, message.size()), message) << body.back();
  }
  // Thirteen Fourier coefficients for one atom.
  std::vector<std::string> many{"mag_structure", "kvect 0 0 0", "matom Fe1 MFE3 0 0 0 0 1"};
  // The thirteenth line repeats the number 1 on purpose. A line "skp 13" is refused for its
  // number, as in the table above, and the limit on how many coefficients an atom may have would
  // then not be reached.
  for (int k = 1; k <= 13; ++k) many.push_back("skp " + std::to_string(k <= 12 ? k : 1) + " 1 0 0 0 0 0 0 0");
  many.push_back("end_mag");
  Read_Qkd(many);
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " Too many Fourier Coefficients, the maximum allowed is 12! ");
  // Thirteen propagation vectors.
  std::vector<std::string> vectors{"mag_structure"};
  // There is no number to avoid here: thirteen equal vectors are enough, since they are counted
  // and not compared, and the limit is again 12.
  for (int k = 1; k <= 13; ++k) vectors.push_back("kvect 0 0 0");
  vectors.push_back("end_mag");
  Read_Qkd(vectors);
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " Too many propagation vectors, the maximum allowed is 12! ");
}

TEST(MagneticQkd, ReportOfAStructureRead) {
  const auto r = Read_Qkd(Qkd_Example);
  ASSERT_FALSE(Magnetic_Symmetry_Error());
  // The record is read, then written as a report. The example has a centre and no magcent line,
  // hence centric for the crystal and anti-centric for the moments. One centring vector is
  // announced, not two, because the zero vector is left out.
  const auto lines = Written([&](int32_t u) { Write_Magnetic_Structure(u, r.s, r.atoms); });
  EXPECT_LT(Find_Line(lines, " => The crystallographic structure is centric (-1 at origin) "), lines.size());
  EXPECT_LT(Find_Line(lines, " => The magnetic structure is anti-centric  "), lines.size());
  EXPECT_LT(Find_Line(lines, " => Centring vectors:  1"), lines.size());
  EXPECT_LT(Find_Line(lines, "    MSYMM( 2, 1): -u,v,-w,0.5"), lines.size());
  EXPECT_LT(Find_Line(lines, " =>  Atom Mn2       ( 2) :"), lines.size());
}

// ---------------------------------------------------------------------------
// Magnetic CIF files
// ---------------------------------------------------------------------------
std::string Data(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }

// The name depends on the test, the tag and the process, but not on the call. A second call with
// the same tag overwrites the first file, so a test has to finish with one before it writes the
// next. The stream closes when the function returns, before a reader opens the path.
std::string Write_File(const std::vector<std::string>& lines, const std::string& tag = "mcif") {
  const std::string path = Scratch(tag);
  std::ofstream f(path);
  for (const auto& l : lines) f << l << "\n";
  return path;
}

struct Mcif_Result {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_Site_List_Type atoms;
};

// Each read starts from fresh records, so nothing of an earlier file can show through. Success or
// failure is not part of the result: callers look at the module's error state right after the
// call.
Mcif_Result Read_Mcif(const std::string& path) {
  Mcif_Result r;
  Read_Magnetic_CIF_File(path, r.cell, r.g, r.atoms);
  return r;
}

/// Writes the records as a magnetic CIF file and reads it back.
Mcif_Result Round_Trip(const Cell_Type& cell, const Magnetic_Space_Group_Type& g,
                       const Magnetic_Atom_Site_List_Type& atoms, std::vector<std::string>* text = nullptr) {
  // The order counts: the unit is closed before the file is read, and the text is copied before
  // the file is removed. After the call the error state is that of the reader, so callers check it
  // before they use the result.
  const std::string path = Scratch("roundtrip");
  const int32_t unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_Magnetic_CIF_File(unit, cell, g, atoms);
  Close_Unit(unit);
  if (text != nullptr) *text = Read_Lines(path);
  Mcif_Result r = Read_Mcif(path);
  std::remove(path.c_str());
  return r;
}

// A set of keys lets two groups be compared whatever the order of their operators and whatever
// whole cells their translations contain. Repeated operators fall together in a set, so a test
// that must notice them has to check Multiplicity or use Expect_Magnetic_Group as well.
std::set<Op_Key> Operator_Set(const Magnetic_Space_Group_Type& g) {
  std::set<Op_Key> keys;
  for (std::size_t i = 0; i < g.Sym_Ops.size() && i < g.MSym_Ops.size(); ++i)
    keys.insert(Key_Of(g.Sym_Ops[i].Rotation, g.Sym_Ops[i].Translation, g.MSym_Ops[i].Phase));
  return keys;
}

TEST(MagneticCif, ReadsAFileOfTheDataBaseLayout) {
  const auto r = Read_Mcif(Data("lamno3_like.mcif"));
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  const auto& g = r.g;
  EXPECT_EQ(g.Parent_Symbol, "P n m a");
  EXPECT_EQ(g.Parent_Number, 62);
  EXPECT_EQ(g.BNS_Number, "62.448");
  EXPECT_EQ(g.BNS_Symbol, "Pn'ma'");
  EXPECT_EQ(g.Mag_Point_Group, "m'mm'");
  EXPECT_EQ(g.Trn_To_Standard, "a,b,c;0,0,0");
  EXPECT_EQ(g.Trn_To_Parent, "a,b,c;0,0,0");
  EXPECT_TRUE(g.Mag_Cell);
  EXPECT_TRUE(g.Mcif_Notation);
  EXPECT_FALSE(g.Standard_Setting);
  EXPECT_NEAR(r.cell.Cell_Len[0], 5.547f, 1e-5f);
  EXPECT_NEAR(r.cell.Cell_Len_Sig[0], 0.0003f, 1e-7f);
  EXPECT_NEAR(r.cell.Cell_Len[1], 7.822f, 1e-5f);
  // Four reduced operators, times 2 for the centre, on a primitive lattice give the 8.
  ASSERT_EQ(g.Multiplicity, 8);
  EXPECT_EQ(g.Group_Kind, 3);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.N_Reduced_Ops, 4);
  EXPECT_EQ(g.N_Lattice_Vectors, 1);
  Expect_Magnetic_Group(g, "Pn'ma' from the file");
  // The same group as the data base's.
  EXPECT_EQ(Operator_Set(g), Operator_Set(Database_Group("Pn'ma'")));
  ASSERT_EQ(r.atoms.Atom_Count, 3);
  const auto& mn = r.atoms.Atoms[0];
  EXPECT_EQ(mn.Label, "Mn1");
  EXPECT_EQ(mn.Chem_Symbol, "Mn");
  EXPECT_EQ(mn.Scat_Symbol, "Mn3+");
  EXPECT_EQ(mn.Mult, 4);
  // Occ is the site fraction, not the occupancy of the site: a full site of multiplicity 4 in a
  // group of 8 operators has 1 x 4 / 8 = 0.5.
  EXPECT_NEAR(mn.Occ, 0.5f, 1e-6f);
  EXPECT_EQ(mn.Aniso_Kind, "u_ij");
  EXPECT_NEAR(mn.Coef_Re[0][0], 3.87f, 1e-6f);
  EXPECT_NEAR(mn.Coef_Re_Sigma[0][0], 0.03f, 1e-6f);
  EXPECT_NEAR(mn.Coef_Re[0][2], -0.5f, 1e-6f);
  // Moment is not the size of the moment here. The reader leaves 99 on this atom and 0 on the next
  // one, and the components themselves are in Coef_Re.
  EXPECT_EQ(mn.Moment, 99.0f);
  EXPECT_GT(mn.Link_Index[0], 0);  // MMN3
  EXPECT_EQ(r.atoms.Atoms[1].Moment, 0.0f);
  EXPECT_EQ(r.atoms.Atoms[2].Chem_Symbol, "O");
}

TEST(MagneticCif, AnAtomJustOffASpecialPositionHasTheMultiplicityOfThatPosition) {
  // Mn 5e-6 off the centre of symmetry at (0,1/2,1/2) of P-1, without a multiplicity
  // column: its orbit is formed as the structural multiplicity routines form it, so it is
  // one position (as pymatgen and gemmi have it), not two sites of site fraction 1.
  std::map<std::string, std::pair<int32_t, int32_t>> reference;
  {
    // The reference holds a label and two multiplicities on each row, pymatgen's and then gemmi's.
    // Empty lines and lines that begin with # are passed over, and the size checked afterwards
    // keeps a short or unreadable table from letting the test pass.
    std::ifstream f(Data("atom_just_off_its_site_reference.txt"));
    ASSERT_TRUE(f.good());
    std::string label;
    int32_t pymatgen = 0, gemmi = 0;
    for (std::string line; std::getline(f, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream(line) >> label >> pymatgen >> gemmi;
      reference[label] = {pymatgen, gemmi};
    }
  }
  ASSERT_EQ(reference.size(), 2u);
  const float tolerance = Get_Tolerance_sp();
  const auto r = Read_Mcif(Data("atom_just_off_its_site.mcif"));
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(Get_Tolerance_sp(), tolerance);  // the caller's tolerance is left as it was
  ASSERT_EQ(r.g.Multiplicity, 2);
  Space_Group_Type structural;
  Set_SpaceGroup("P -1", structural);
  ASSERT_EQ(structural.Multiplicity, 2);
  ASSERT_EQ(r.atoms.Atom_Count, 2);
  for (const Magnetic_Atom_Site_Type& a : r.atoms.Atoms) {
    SCOPED_TRACE(a.Label);
    ASSERT_TRUE(reference.count(a.Label));
    // The same number is asked of the structural routine for P -1 and of the two reference
    // programs. Without a multiplicity column the reader has to find it from the orbit, and an
    // atom near the centre counted twice would have 2 in place of 1.
    EXPECT_EQ(a.Mult, Site_Multiplicity(a.Pos, structural));
    EXPECT_EQ(a.Mult, reference[a.Label].first);   // pymatgen
    EXPECT_EQ(a.Mult, reference[a.Label].second);  // gemmi
    // The general position of P -1 has multiplicity 2, so a full atom on the centre has the
    // fraction 1/2 and a full atom elsewhere has 1.
    EXPECT_NEAR(a.Occ, static_cast<float>(reference[a.Label].first) / 2.0f, 1e-6f);
    int32_t mult = 0;
    std::vector<Real_Vector_3> orbit;
    // The orbit is formed once more outside the reader, with the tolerance of the caller, and has
    // to give the multiplicity that the reader stored.
    Magnetic_Site_Orbit(a.Pos, r.g, mult, orbit);
    EXPECT_EQ(mult, a.Mult);
  }
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 1);
}

TEST(MagneticCif, SeparateOperatorsCentringVectorsAndConstraints) {
  const auto r = Read_Mcif(Data("centred_separate.mcif"));
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  const auto& g = r.g;
  EXPECT_TRUE(g.Standard_Setting);
  EXPECT_EQ(g.Parent_Symbol, "C 2/m");
  EXPECT_EQ(g.BNS_Symbol, "C2'/m'");
  // Two reduced operators, two lattice vectors and the centre: 2 x 2 x 2 = 8. The zero vector is
  // the first of the lattice vectors, so the C centring is at index 1.
  ASSERT_EQ(g.Multiplicity, 8);
  EXPECT_EQ(g.N_Lattice_Vectors, 2);
  EXPECT_EQ(g.Lattice_Vectors[1], (Real_Vector_3{0.5f, 0.5f, 0}));
  EXPECT_EQ(g.N_Reduced_Ops, 2);
  EXPECT_EQ(g.Centred, 2);
  Expect_Magnetic_Group(g, "C2'/m'");
  EXPECT_NEAR(r.cell.Cell_Ang[1], 105.5f, 1e-4f);
  EXPECT_NEAR(r.cell.Cell_Ang_Sig[1], 0.2f, 1e-6f);
  ASSERT_EQ(g.N_Kvec, 1);
  EXPECT_EQ(g.Kvec_Labels[0], "k1");
  EXPECT_EQ(g.Kvec[0], (Real_Vector_3{0, 0, 0.5f}));
  EXPECT_TRUE(g.Moment_Constraints);
  ASSERT_EQ(r.atoms.Atom_Count, 1);
  const auto& fe = r.atoms.Atoms[0];
  EXPECT_EQ(fe.Site_Letter, "e");
  EXPECT_EQ(fe.Mult, 4);
  EXPECT_NEAR(fe.Biso, 0.79f, 1e-6f);
  EXPECT_NEAR(fe.Biso_Sigma, 0.04f, 1e-6f);
  // B is 8 pi squared times U, and 8 pi squared is 78.956833, so 0.79 gives a U of about 0.0100.
  // The writer test further down meets this number again.
  EXPECT_NEAR(fe.Ueq, 0.79f / 78.956833f, 1e-7f);
  // A full site of multiplicity 4 in the group of 8.
  EXPECT_NEAR(fe.Occ, 0.5f, 1e-6f);
  EXPECT_EQ(fe.Coef_Re[0], (Atom_Vector{2.0f, 0.0f, 1.0f}));  // constrained to mx,0,mz
  EXPECT_EQ(fe.Info, "Fe1 mx,0,mz");
  EXPECT_EQ(fe.Scat_Symbol, "Fe3+");  // from the atom-type loop
  EXPECT_EQ(fe.Moment, 99.0f);
}

TEST(MagneticCif, ItemsValuesAndLoopsAsTheReaderSeesThem) {
  // The items here are written in less usual ways: capitals in a name, values without quotes,
  // names inside comments, an item given twice and a loop of unknown names at the end. The checks
  // below say which of them count.
  const auto path = Write_File({"data_x", "_Cell_Length_A 5.43", "_cell_length_b 5.43", "_cell_length_c 5.43",
                                "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90",
                                "# _cell_length_a 7.0", "! _parent_space_group.IT_number x",
                                "_magnetic_space_group_standard_setting yes",
                                "_parent_space_group.name_H-M P 1 21/c 1",
                                "_magnetic_space_group.transform_from_parent_Pp_abc '2a, b, c; 0, 0, 0'",
                                "loop_", "_space_group_symop_magn_operation.id",
                                "_space_group_symop_magn_operation.xyz", "1 x,y,z,+1", "2 -x,-y,-z,-1", "",
                                "_cell_length_c 9.0", "loop_", "_unknown_loop_item", "_another", "1 2"});
  const auto r = Read_Mcif(path);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_NEAR(r.cell.Cell_Len[0], 5.43f, 1e-6f);  // the comment is not an item
  EXPECT_NEAR(r.cell.Cell_Len[2], 9.0f, 1e-6f);   // a later line replaces the value
  EXPECT_FALSE(r.g.Standard_Setting);              // yes without apostrophes
  // The symbol has blanks and no quotes, and it does not come back whole: P 1 21/c 1 gives 1 21/c.
  // The transformation on the next line is quoted and is kept entire, apart from its blanks.
  EXPECT_EQ(r.g.Parent_Symbol, "1 21/c");
  EXPECT_EQ(r.g.Trn_From_Parent, "2a,b,c;0,0,0");
  EXPECT_EQ(r.g.Multiplicity, 2);
  // The second operator is the inversion with time reversal. Its moment part is det(-I) times -I,
  // which is I, and the time reversal turns that into -mx,-my,-mz. With a primed operator and no
  // anti-translation the group is of kind 3.
  EXPECT_EQ(r.g.MSym_Op_Texts[1], "-mx,-my,-mz");
  EXPECT_EQ(r.g.Group_Kind, 3);
  std::remove(path.c_str());
}

TEST(MagneticCif, FilesThatAreRefused) {
  // No body gives a full cell, so each message also shows that its check comes before the lack of
  // a cell could matter. Lines count from 1 at the first string. In the "Not a group" case
  // x+1/2,y,z after -x,-y,z is -x+1/2,-y,z, which the loop does not list; in the identity case
  // x+1,y,z is not taken for x,y,z.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"data_x", "_cell_length_a 5.43"}, " No symmetry operators have been provided in the MCIF file "},
      {{"data_x", "_cell_length_a 5.x", "_cell_length_b 1"}, " Error reading the magnetic unit cell parameter 'a' -> "},
      {{"_parent_space_group.IT_number P"}, " Error reading the number of the parent space group"},
      {{"loop_", "_space_group_magn_transforms.id", "_space_group_magn_transforms.transform"},
       " Error reading _space_group_magn_transforms in loop"},
      {{"loop_", "_magnetic_propagation_vector_seq_id", "_other"}, " Error reading the propagation vector loop"},
      {{"loop_", "_magnetic_atom_site_moment_symmetry_constraints_label", "_x"},
       " Error reading the magnetic_atom_site_moment_symmetry_constraints loop"},
      {{"loop_", "_magnetic_space_group_symop_id", "_x"}, " Error reading the _magnetic_space_group_symop_operation loop"},
      {{"loop_", "_space_group_symop_magn_operation.id", "_x"},
       " Error reading the _space_group_symop_magn_operation loop"},
      {{"loop_", "_space_group_symop.magn_id", "_x"}, " Error reading the _space_group_symop_magn_operation loop"},
      {{"loop_", "_space_group_symop_magn_id", "_x"}, " Error reading the _space_group_symop.magn_operation loop"},
      {{"loop_", "_space_group_symop.magn_centering_id", "_x"},
       " Error reading the _space_group_symop_magn_centering loop"},
      {{"loop_", "_space_group_symop_magn_centering.id", "_x"},
       " Error reading the _space_group_symop_magn_centering.xyz loop"},
      {{"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "Fe 0 0"},
       " Error reading the asymmetric unit of magnetic atoms"},
      {{"loop_", "_atom_site_moment_label", "_atom_site_moment_crystalaxis_x", "_x"},
       " Error reading the magnetic_atom_site_moment loop"},
      {{"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz", "1 x,y,z,one"},
       " Error reading the time inversion at line 4, MCIF file "},
      {{"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz", "1 x,y,w,+1"},
       " Error reading the symmetry operator: the operator field w cannot be read at line 4, MCIF file "},
      {{"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz", "1 x+1,y,z,+1"},
       "The identity operator is not provided in the mCIF file"},
      {{"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz", "1 x,y,z,+1",
        "2 x+1/2,y,z,+1", "3 -x,-y,z,+1"},
       " Not a group: x+1/2,y,z,+1 times -x,-y,z,+1 is missing from the loop of line 1, MCIF file "},
      {{"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz", "1 x,y,z,+1", "",
        "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "Fe 0 0 0", "",
        "loop_", "_atom_site_moment_label", "_atom_site_moment_crystalaxis_x", "_atom_site_moment_crystalaxis_y",
        "_atom_site_moment_crystalaxis_z", "Fe 1 2"},
       " Error reading magnetic moment #   1 -> 4-5 items expected: 'Label mx my mz' at line 18, MCIF file "},
      {{"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz", "1 x,y,z,+1", "",
        "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "Fe 0 0 x"},
       " Error reading the magnetic atom Fe: _atom_site_fract_z x is not a number at line 11, MCIF file "},
      // An occupancy or a displacement that is no number is refused, never read as the default.
      {{"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz", "1 x,y,z,+1", "",
        "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
        "_atom_site_occupancy", "Fe 0 0 0 0.5x"},
       " Error reading the magnetic atom Fe: _atom_site_occupancy 0.5x is not a number at line 12, MCIF file "},
      {{"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz", "1 x,y,z,+1", "",
        "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
        "_atom_site_B_iso_or_equiv", "Fe 0 0 0 0.4.1"},
       " Error reading the magnetic atom Fe: _atom_site_b_iso_or_equiv 0.4.1 is not a number at line 12, MCIF file "},
  };
  for (const auto& [lines, message] : cases) {
    const auto path = Write_File(lines);
    const auto r = Read_Mcif(path);
    EXPECT_TRUE(Magnetic_Symmetry_Error()) << message;
    // The messages go on with the name of the scratch file, which differs from run to run, so only
    // their beginning is compared.
    EXPECT_EQ(Magnetic_Symmetry_Error_Text().substr(0, message.size()), message);
    std::remove(path.c_str());
  }
  // More operators than a group can have, counting the centring copies.
  std::vector<std::string> many = {"loop_", "_space_group_symop_magn_operation.id",
                                   "_space_group_symop_magn_operation.xyz", "1 x,y,z,+1", "2 -x,-y,-z,+1", "",
                                   "loop_", "_space_group_symop_magn_centering.id",
                                   "_space_group_symop_magn_centering.xyz"};
  // With the 2 operators above, 1537 centring rows make 3074, just over the 3072 allowed, while
  // 1536 rows would make 3072. The rows are all the same translation, so the limit has to be
  // checked before repeated operators are looked for.
  for (int k = 1; k <= 1537; ++k) many.push_back(std::to_string(k) + " x+1/2,y,z,+1");
  const auto path = Write_File(many);
  Read_Mcif(path);
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " Too many symmetry operators in the MCIF file (at most 3072)");
  std::remove(path.c_str());
  // A file that cannot be opened is reported like one without operators, with the path at the end
  // of the message.
  Read_Mcif("/nonexistent/file.mcif");
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(),
            " No symmetry operators have been provided in the MCIF file /nonexistent/file.mcif");
}

TEST(MagneticCif, WrittenFileLayout) {
  auto r = Read_Mcif(Data("centred_separate.mcif"));
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  // The representations are set by hand to give the writer a loop to write. The lists run in
  // parallel, with N_Irreps entries each. The first small dimension is 0, which stands for
  // unknown: it is written as ? and has to come back as 0.
  r.g.N_Irreps = 2;
  r.g.Irrep_Id = {"mGM1+", "mGM2-"};
  r.g.Irrep_Dim = {1, 2};
  r.g.Small_Irrep_Dim = {0, 2};
  r.g.Irrep_Modes_Number = {0, 0};
  r.g.Irrep_Direction_Type = {"(a)", "(a,b)"};
  r.g.Irrep_Action = {"primary", "secondary"};
  std::vector<std::string> text;
  const auto back = Round_Trip(r.cell, r.g, r.atoms, &text);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  ASSERT_GE(text.size(), 40u);
  EXPECT_EQ(text[0], "#  --------------------------------------");
  EXPECT_EQ(text[1], "#  Magnetic CIF file generated by Oranvel");
  EXPECT_EQ(text[3].substr(0, 2), "# ");
  EXPECT_EQ(text[4].substr(0, 10), "#   Date: ");
  EXPECT_EQ(text[5], " ");
  EXPECT_EQ(text[6], "data_");
  const auto at = [&](const std::string& start) { return Find_Line(text, start); };
  EXPECT_LT(at("_magnetic_space_group_standard_setting  'yes'"), text.size());
  EXPECT_LT(at("_parent_space_group.name_H-M  \"C 2/m\""), text.size());
  EXPECT_LT(at("_parent_space_group.IT_number    0"), text.size());
  EXPECT_LT(at("_space_group.magn_name_BNS  \"C2'/m'\""), text.size());
  // The search returns the size of the text when nothing starts with the name, so this states that
  // no OG number is written.
  EXPECT_EQ(at("_space_group.magn_number_OG"), text.size());
  // The loop has five names, so its first row stands five lines below the first name. The numbers
  // of modes, 0 for both representations, have no column of their own.
  const std::size_t reps = at("_irrep_id");
  ASSERT_LT(reps, text.size());
  EXPECT_EQ(text[reps + 1], "_irrep_dimension");
  EXPECT_EQ(text[reps + 2], "_small_irrep_dimension");
  EXPECT_EQ(text[reps + 5], "mGM1+     1   ?   (a)  primary");
  EXPECT_EQ(text[reps + 6], "mGM2-     2   2   (a,b)  secondary");
  EXPECT_LT(at("_cell_angle_beta   105.5(2)"), text.size());
  EXPECT_LT(at("_cell_length_a     10.0000"), text.size());
  EXPECT_LT(at("k1  '0,0,1/2'"), text.size());
  EXPECT_LT(at("Fe1 mx,0,mz"), text.size());
  const std::size_t ops = at("_space_group_magn_symop_operation.id");
  ASSERT_LT(ops, text.size());
  EXPECT_EQ(text[ops + 3], "  1 x,y,z,+1 mx,my,mz");
  EXPECT_EQ(text[ops + 4].substr(0, 6), "  2 -x");
  const std::size_t atom = at("Fe1");
  // Rows of the constraint, atom and moment loops begin with Fe1, so the atom row is found as the
  // line after the last name of its loop. U is 0.79 / 78.956833 = 0.0100, its deviation 0.04 /
  // 78.956833 = 0.0005 is the (5), and the occupancy is 0.5 x 8 / 4 = 1.
  EXPECT_EQ(text[at("_atom_site_Wyckoff_label") + 1],
            "Fe1     Fe3+ 0.25000      0.25000      0.50000      0.0100(5)  1.00000      4 e");
  EXPECT_LT(atom, text.size());
  EXPECT_EQ(text[at("_atom_site_moment_crystalaxis_z") + 1], "Fe1      2.00000     0.00000     1.00000    ");
  // Read back: the same group, cell, atoms and moments.
  EXPECT_EQ(Operator_Set(back.g), Operator_Set(r.g));
  EXPECT_EQ(back.g.N_Irreps, 2);
  EXPECT_EQ(back.g.Irrep_Action[1], "secondary");
  EXPECT_EQ(back.g.Small_Irrep_Dim[1], 2);
  EXPECT_NEAR(back.cell.Cell_Ang[1], 105.5f, 1e-4f);
  EXPECT_NEAR(back.cell.Cell_Ang_Sig[1], 0.2f, 1e-6f);
  EXPECT_EQ(back.g.Kvec[0], r.g.Kvec[0]);
  ASSERT_EQ(back.atoms.Atom_Count, 1);
  EXPECT_EQ(back.atoms.Atoms[0].Coef_Re[0], r.atoms.Atoms[0].Coef_Re[0]);
  EXPECT_NEAR(back.atoms.Atoms[0].Occ, r.atoms.Atoms[0].Occ, 1e-6f);
  // The file holds U with four decimals: 0.0100 times 78.956833 is 0.7896 and not 0.79. The
  // tolerance has to allow for this rounding.
  EXPECT_NEAR(back.atoms.Atoms[0].Biso, r.atoms.Atoms[0].Biso, 1e-3f);
  EXPECT_EQ(back.g.Irrep_Direction_Type[0], "(a)");
  EXPECT_EQ(back.g.Small_Irrep_Dim[0], 0);
}

TEST(MagneticCif, RoundTripKeepsLongLabelsAndNegativeNumbers) {
  const auto db = Database_Group("Pn'ma'");
  Cell_Type cell;
  Set_Cell_Metrics({5.5f, 7.8f, 5.5f}, {90, 90, 90}, cell);
  Magnetic_Atom_Site_List_Type atoms;
  Allocate_Magnetic_Atom_List(2, atoms);
  // A label of nine characters followed by a negative coordinate tries the width of the columns:
  // the two must stay apart in the written row, or the reader would find one value too few.
  atoms.Atoms[0].Label = "Mn_long10";
  atoms.Atoms[0].Scat_Symbol = "MMN3";
  atoms.Atoms[0].Pos = {-0.125f, 0.25f, -0.5f};
  atoms.Atoms[0].Occ = 0.5f;
  atoms.Atoms[0].Mult = 4;
  atoms.Atoms[0].Moment = 99.0f;
  atoms.Atoms[0].Coef_Re[0] = {-3.5f, 0.0f, -1.25f};
  atoms.Atoms[0].Coef_Re_Sigma[0] = {0.05f, 0.0f, 0.0f};
  atoms.Atoms[1].Label = "O1";
  atoms.Atoms[1].Pos = {0.5f, 0.25f, 0.1f};
  atoms.Atoms[1].Mult = 0;  // found from the orbit when written
  atoms.Atoms[1].Occ = 0.5f;
  std::vector<std::string> text;
  const auto back = Round_Trip(cell, db, atoms, &text);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(Operator_Set(back.g), Operator_Set(db));
  EXPECT_EQ(back.g.BNS_Symbol, db.BNS_Symbol);
  EXPECT_EQ(back.g.BNS_Number, db.BNS_Number);
  EXPECT_EQ(back.g.OG_Symbol, db.OG_Symbol);
  EXPECT_TRUE(back.g.Standard_Setting);
  EXPECT_EQ(back.g.Parent_Symbol, db.Parent_Symbol);
  EXPECT_EQ(back.g.Parent_Number, db.Parent_Number);
  EXPECT_NEAR(back.cell.Cell_Len[1], 7.8f, 1e-5f);
  ASSERT_EQ(back.atoms.Atom_Count, 2);
  const auto& a = back.atoms.Atoms[0];
  EXPECT_EQ(a.Label, "Mn_long10");
  // Exact equality is possible because these numbers are short decimals which a float also holds
  // exactly. The deviation 0.05 is not such a number and is compared within a tolerance.
  EXPECT_EQ(a.Pos, atoms.Atoms[0].Pos);
  EXPECT_EQ(a.Coef_Re[0], atoms.Atoms[0].Coef_Re[0]);
  EXPECT_NEAR(a.Coef_Re_Sigma[0][0], 0.05f, 1e-6f);
  EXPECT_NEAR(a.Occ, 0.5f, 1e-6f);
  // The orbit gives 4: y = 1/4 lies on the mirror plane of this group, so two of the 8 operators
  // lead to each image. Together with the fraction 0.5 this is a full site. No moment was given
  // for this atom, so Moment comes back as 0.
  EXPECT_EQ(back.atoms.Atoms[1].Mult, 4);
  EXPECT_EQ(back.atoms.Atoms[1].Moment, 0.0f);
}

// ---------------------------------------------------------------------------
// Magnetic CIF files as other programs write them: the commensurate files of
// pymatgen's test files, what pymatgen reads from them, and forms of them that the
// CIF rules allow
// ---------------------------------------------------------------------------
std::string Pymatgen_File(const std::string& name) { return Data("pymatgen/" + name); }

// One atom as the reference table has it. The occupancy is that of the site, so a test has to
// multiply it by the multiplicity over the number of operators before it compares it with Occ.
struct Reference_Atom {
  std::string label, type;
  Real_Vector_3 pos{};
  float occupancy = 0;
  int32_t mult = 0;
  Real_Vector_3 moment{};
};

/// What pymatgen reads from one file (data/pymatgen/reference.txt).
struct Reference_File {
  // The operators are kept as keys in a set, since the order in which two programs list them says
  // nothing, and neither do whole cells in their translations. Atoms and vectors keep their order
  // and are compared one by one.
  std::string name;
  std::array<float, 6> cell{};
  std::string bns_number, point_group;
  std::vector<Real_Vector_3> kvecs;
  std::set<Op_Key> ops;
  std::vector<Reference_Atom> atoms;
};

// The table is a stream of words led by keywords, in which line ends do not matter except after a
// #. Each "file" word opens a new record and the other keywords fill the last one opened, so
// "file" has to come first: there is no record to fill before it.
std::vector<Reference_File> Pymatgen_Reference() {
  std::vector<Reference_File> files;
  std::ifstream in(Pymatgen_File("reference.txt"));
  std::string word;
  while (in >> word) {
    // A comment sign is recognised when it stands as a word of its own, with a blank after it; the
    // rest of its line is then dropped.
    if (word == "#") {
      std::getline(in, word);
      continue;
    }
    if (word == "file") {
      files.emplace_back();
      in >> files.back().name;
    } else if (word == "cell") {
      for (float& v : files.back().cell) in >> v;
    } else if (word == "group") {
      in >> files.back().bns_number >> files.back().point_group;
    } else if (word == "kvec") {
      // The kvec, ops and atoms parts start with their number of entries, which tells where the
      // part ends and the next keyword begins. The count has to match the entries exactly, or the
      // numbers left over would be taken for keywords.
      int n = 0;
      in >> n;
      files.back().kvecs.resize(static_cast<std::size_t>(n));
      for (auto& k : files.back().kvecs) in >> k[0] >> k[1] >> k[2];
    } else if (word == "ops") {
      int n = 0;
      in >> n;
      for (int i = 0; i < n; ++i) {
        // One operator is nine integers of the rotation, row by row, then three translations and
        // the time reversal. Key_Of turns the translations into 48ths and the reversal into +1 or
        // -1, as Operator_Set does for the group that the reader gives.
        Int_Matrix_3x3 r{};
        Real_Vector_3 t{};
        float s = 0;
        for (auto& row : r)
          for (auto& v : row) in >> v;
        in >> t[0] >> t[1] >> t[2] >> s;
        files.back().ops.insert(Key_Of(r, t, s));
      }
    } else if (word == "atoms") {
      int n = 0;
      in >> n;
      files.back().atoms.resize(static_cast<std::size_t>(n));
      for (auto& a : files.back().atoms)
        in >> a.label >> a.type >> a.pos[0] >> a.pos[1] >> a.pos[2] >> a.occupancy >> a.mult >> a.moment[0] >>
            a.moment[1] >> a.moment[2];
    }
  }
  return files;
}

void Expect_Near(const Real_Vector_3& a, const Real_Vector_3& b, float tolerance, const std::string& what) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << what << " component " << k + 1;
}

TEST(MagneticCifFromPymatgen, FilesReadAsPymatgenReadsThem) {
  const auto reference = Pymatgen_Reference();
  // Without this a reference file that is missing or cut short would leave the loop with little or
  // nothing to compare, and the test would pass.
  ASSERT_EQ(reference.size(), 5u);
  for (const Reference_File& f : reference) {
    const auto r = Read_Mcif(Pymatgen_File(f.name));
    ASSERT_FALSE(Magnetic_Symmetry_Error()) << f.name << ": " << Magnetic_Symmetry_Error_Text();
    // A warning would mean that the identity was taken for want of operators; these files have
    // their own.
    EXPECT_FALSE(Magnetic_Symmetry_Warning()) << f.name;
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(r.cell.Cell_Len[k], f.cell[k], 1e-4f) << f.name;
      EXPECT_NEAR(r.cell.Cell_Ang[k], f.cell[k + 3], 1e-4f) << f.name;
    }
    EXPECT_EQ(r.g.BNS_Number, f.bns_number) << f.name;
    EXPECT_EQ(r.g.Mag_Point_Group, f.point_group) << f.name;
    ASSERT_EQ(r.g.N_Kvec, static_cast<int32_t>(f.kvecs.size())) << f.name;
    for (std::size_t k = 0; k < f.kvecs.size(); ++k) Expect_Near(r.g.Kvec[k], f.kvecs[k], 1e-6f, f.name + " k");
    // The set on the next line hides repeated operators, so the plain count is compared with its
    // size first.
    EXPECT_EQ(r.g.Multiplicity, static_cast<int32_t>(f.ops.size())) << f.name;
    EXPECT_EQ(Operator_Set(r.g), f.ops) << f.name;
    Expect_Magnetic_Group(r.g, f.name);
    ASSERT_EQ(r.atoms.Atom_Count, static_cast<int32_t>(f.atoms.size())) << f.name;
    for (std::size_t i = 0; i < f.atoms.size(); ++i) {
      const Reference_Atom& e = f.atoms[i];
      const Magnetic_Atom_Site_Type& a = r.atoms.Atoms[i];
      const std::string what = f.name + " " + e.label;
      EXPECT_EQ(a.Label, e.label) << what;
      EXPECT_EQ(a.Chem_Symbol, e.type) << what;
      Expect_Near(a.Pos, e.pos, 1e-4f, what + " position");
      EXPECT_EQ(a.Mult, e.mult) << what;
      // From the occupancy of the site to the site fraction: a full site of multiplicity 4 in a
      // group of 8 operators is 1 x 4 / 8 = 0.5.
      EXPECT_NEAR(a.Occ, e.occupancy * static_cast<float>(e.mult) / static_cast<float>(r.g.Multiplicity), 1e-6f)
          << what;
      Expect_Near(a.Coef_Re[0], e.moment, 1e-5f, what + " moment");
    }
  }
}

TEST(MagneticCifFromPymatgen, PropagationVectorsAsWritten) {
  // The vectors of the two files that give them bare, without brackets.
  auto r = Read_Mcif(Pymatgen_File("magnetic.example.NiO.mcif"));
  ASSERT_EQ(r.g.N_Kvec, 1);
  EXPECT_EQ(r.g.Kvec_Labels[0], "k1");
  EXPECT_EQ(r.g.Kvec[0], (Real_Vector_3{0.5f, 0.5f, 0.5f}));
  r = Read_Mcif(Pymatgen_File("magnetic.disordered.example.CuMnO2.mcif"));
  ASSERT_EQ(r.g.N_Kvec, 1);
  EXPECT_EQ(r.g.Kvec[0], (Real_Vector_3{-0.5f, 0.5f, 0.0f}));
}

/// A file's lines cut into its loops (the "loop_" line, its names and its rows) and the
/// runs of other lines between them.
struct Segment {
  // For a loop, `lines` begins with the loop_ line, then has the names and then the rows. The
  // variants below rely on that order when they count the names from index 1.
  bool loop = false;
  std::vector<std::string> lines;
};

std::vector<Segment> Segments(const std::vector<std::string>& lines) {
  // Each line goes into exactly one segment, in order, so joining the segments again gives back
  // the same lines. The variants need this: apart from what they change on purpose, the file has
  // to stay as it was.
  std::vector<Segment> out;
  for (std::size_t i = 0; i < lines.size();) {
    const std::string l = Strip_Text(lines[i]);
    if (Lower_Case(l) != "loop_") {
      // Lines outside loops gather in one run, and a new run is opened at the start of the file or
      // after a loop.
      if (out.empty() || out.back().loop) out.push_back({false, {}});
      out.back().lines.push_back(lines[i++]);
      continue;
    }
    Segment s{true, {lines[i++]}};
    while (i < lines.size() && Strip_Text(lines[i]).starts_with('_')) s.lines.push_back(lines[i++]);
    // The rows end at an empty line, a data name, a comment, a text field or the next loop_. The
    // line that ends them is not consumed: the outer loop meets it again and puts it where it
    // belongs.
    for (; i < lines.size(); ++i) {
      const std::string row = Strip_Text(lines[i]);
      if (row.empty() || row.starts_with('_') || row.starts_with('#') || row.starts_with(';') ||
          Lower_Case(row) == "loop_")
        break;
      s.lines.push_back(lines[i]);
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<std::string> Joined(const std::vector<Segment>& segments) {
  std::vector<std::string> lines;
  for (const Segment& s : segments) lines.insert(lines.end(), s.lines.begin(), s.lines.end());
  return lines;
}

/// The values of a row with their quotes or brackets, as the file writes them.
std::vector<std::string> Raw_Values(const std::string& row) {
  // The quotes stay on the values, so a row put together again in another order is still valid.
  // Blanks separate the values, except inside quotes or brackets, which keep a symbol or a vector
  // such as [1/2 0 -1/2] in one piece.
  std::vector<std::string> values;
  for (std::size_t i = 0; i < row.size();) {
    if (row[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    // In CIF a quote closes a value only when a blank or the end of the line follows. In the row
    // 'a'b' c the second quote is followed by b and belongs to the text, so the values are 'a'b'
    // and c. Primed symbols depend on this.
    if (row[i] == '\'' || row[i] == '"') {
      while (j < row.size() && !(row[j] == row[i] && (j + 1 == row.size() || row[j + 1] == ' '))) ++j;
      ++j;
    } else if (row[i] == '[') {
      j = row.find(']', i) + 1;
    }
    while (j < row.size() && row[j] != ' ') ++j;
    values.push_back(row.substr(i, j - i));
    i = j;
  }
  return values;
}

/// The names of every loop and the values of its rows in reverse order (the label last,
/// the type symbol before it).
/// The lines with the names of the core dictionary's cell, atom-site and atom-type items in
/// the spelling of its current version (_cell.length_a, _atom_site.fract_x, _atom_type.symbol).
std::vector<std::string> Core_Names_Dotted(const std::vector<std::string>& lines) {
  // The names of the moment items and of the symmetry loops are not in this list and stay as they
  // are, so a changed file mixes both spellings.
  static const std::vector<std::string> heads = {
      "_cell_length_", "_cell_angle_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_",
      "_atom_site_occupancy", "_atom_site_U_iso", "_atom_site_B_iso", "_atom_site_symmetry_multiplicity",
      "_atom_site_Wyckoff", "_atom_type_symbol"};
  std::vector<std::string> out = lines;
  for (std::string& l : out) {
    const std::size_t at = l.find_first_not_of(' ');
    if (at == std::string::npos) continue;
    for (const std::string& h : heads) {
      // The name has to stand at the start of the line, after any blanks, and be spelled with
      // these same capitals. One line holds one name here, so the search stops at the first match.
      if (l.compare(at, h.size(), h) != 0) continue;
      // The category ends at the underscore after "_cell", "_atom_site" or "_atom_type".
      const std::size_t end = h.starts_with("_cell_") ? 5 : 10;
      // The index is that of the underscore after the category: 5 for _cell and 10 for _atom_site
      // and _atom_type, which are equally long. _cell_length_a becomes _cell.length_a, and the
      // second underscore stays.
      l[at + end] = '.';
      break;
    }
  }
  return out;
}

std::vector<std::string> Columns_Reversed(const std::vector<std::string>& lines) {
  auto segments = Segments(lines);
  for (Segment& s : segments) {
    if (!s.loop) continue;
    std::size_t names = 1;
    while (names < s.lines.size() && Strip_Text(s.lines[names]).starts_with('_')) ++names;
    // The loop_ line at index 0 keeps its place and the names from 1 up to `names` are turned
    // round. The rows below are turned in the same way, so each value stays under its own name.
    std::reverse(s.lines.begin() + 1, s.lines.begin() + static_cast<std::ptrdiff_t>(names));
    for (std::size_t r = names; r < s.lines.size(); ++r) {
      auto v = Raw_Values(s.lines[r]);
      // A row with more or fewer values than names would put values under wrong names once
      // reversed. The variant would then be another structure, and a failure of the reader could
      // not be told from a failure of this helper.
      EXPECT_EQ(v.size(), names - 1) << s.lines[r];
      std::reverse(v.begin(), v.end());
      std::string row;
      for (const auto& x : v) row += (row.empty() ? "" : " ") + x;
      s.lines[r] = row;
    }
  }
  return Joined(segments);
}

/// The rows of the centring loop turned by half their number: the identity row is no
/// longer the first one.
std::vector<std::string> Centrings_Turned(const std::vector<std::string>& lines) {
  auto segments = Segments(lines);
  for (Segment& s : segments) {
    // The loop is recognised by its first name. A loop that is not about centring, or that has no
    // names, is left alone.
    if (!s.loop || s.lines.size() < 2 || s.lines[1].find("magn_centering") == std::string::npos) continue;
    std::size_t names = 1;
    while (names < s.lines.size() && Strip_Text(s.lines[names]).starts_with('_')) ++names;
    const std::size_t rows = s.lines.size() - names;
    // Four rows 1 2 3 4 become 3 4 1 2, and two rows change places. A single row stays where it
    // is, since half of one is 0 in whole numbers.
    std::rotate(s.lines.begin() + static_cast<std::ptrdiff_t>(names),
                s.lines.begin() + static_cast<std::ptrdiff_t>(names + rows / 2), s.lines.end());
  }
  return Joined(segments);
}

/// The loops in reverse order, the other lines where they stand.
std::vector<std::string> Loops_Reversed(const std::vector<std::string>& lines) {
  // The loops are taken from the back of a copy and put into the places of the loops from the
  // front: A, B, C come out as C, B, A. The runs of other lines between them do not move.
  auto segments = Segments(lines);
  std::vector<Segment> loops;
  for (const Segment& s : segments)
    if (s.loop) loops.push_back(s);
  for (Segment& s : segments)
    if (s.loop) {
      s = loops.back();
      loops.pop_back();
    }
  return Joined(segments);
}

// Without blank lines a loop can end only at the next name, loop_, comment or text field, which is
// how some programs write their files.
std::vector<std::string> Without_Blank_Lines(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& l) { return Strip_Text(l).empty(); });
  return lines;
}

std::string Write_Variant(const std::vector<std::string>& lines, const std::string& end_of_line) {
  // Binary mode keeps the line ends exactly as passed. A text stream could turn a line feed into
  // two characters on some systems, and the two kinds of line end would no longer be what the test
  // says.
  const std::string path = Scratch("variant");
  std::ofstream f(path, std::ios::binary);
  for (const auto& l : lines) f << l << end_of_line;
  return path;
}

/// Two reads of one structure agree: group, cell, vectors, representations and atoms.
void Expect_Same_Structure(const Mcif_Result& a, const Mcif_Result& b, const std::string& what) {
  // Numbers are compared exactly, without a tolerance: both reads convert the same digits, so any
  // difference means that a value came from another place. The atoms are compared by index, which
  // holds because no variant changes the order of the rows in the atom loop.
  EXPECT_EQ(Operator_Set(a.g), Operator_Set(b.g)) << what;
  EXPECT_EQ(a.g.Multiplicity, b.g.Multiplicity) << what;
  EXPECT_EQ(a.g.N_Reduced_Ops, b.g.N_Reduced_Ops) << what;
  EXPECT_EQ(a.g.BNS_Symbol, b.g.BNS_Symbol) << what;
  EXPECT_EQ(a.g.Mag_Point_Group, b.g.Mag_Point_Group) << what;
  EXPECT_EQ(a.g.Trn_To_Standard, b.g.Trn_To_Standard) << what;
  EXPECT_EQ(a.cell.Cell_Len, b.cell.Cell_Len) << what;
  EXPECT_EQ(a.cell.Cell_Ang, b.cell.Cell_Ang) << what;
  EXPECT_EQ(a.g.Kvec, b.g.Kvec) << what;
  EXPECT_EQ(a.g.Kvec_Labels, b.g.Kvec_Labels) << what;
  EXPECT_EQ(a.g.Irrep_Id, b.g.Irrep_Id) << what;
  EXPECT_EQ(a.g.Irrep_Dim, b.g.Irrep_Dim) << what;
  EXPECT_EQ(a.g.Irrep_Action, b.g.Irrep_Action) << what;
  EXPECT_EQ(a.g.Moment_Constraints, b.g.Moment_Constraints) << what;
  ASSERT_EQ(a.atoms.Atom_Count, b.atoms.Atom_Count) << what;
  for (std::size_t i = 0; i < a.atoms.Atoms.size(); ++i) {
    const auto& x = a.atoms.Atoms[i];
    const auto& y = b.atoms.Atoms[i];
    const std::string atom = what + " " + x.Label;
    EXPECT_EQ(x.Label, y.Label) << atom;
    EXPECT_EQ(x.Chem_Symbol, y.Chem_Symbol) << atom;
    EXPECT_EQ(x.Scat_Symbol, y.Scat_Symbol) << atom;
    EXPECT_EQ(x.Pos, y.Pos) << atom;
    EXPECT_EQ(x.Pos_Sigma, y.Pos_Sigma) << atom;
    EXPECT_EQ(x.Occ, y.Occ) << atom;
    EXPECT_EQ(x.Mult, y.Mult) << atom;
    EXPECT_EQ(x.Biso, y.Biso) << atom;
    EXPECT_EQ(x.Site_Letter, y.Site_Letter) << atom;
    EXPECT_EQ(x.Coef_Re[0], y.Coef_Re[0]) << atom;
    EXPECT_EQ(x.Coef_Re_Sigma[0], y.Coef_Re_Sigma[0]) << atom;
    EXPECT_EQ(x.Moment, y.Moment) << atom;
    EXPECT_EQ(x.Info, y.Info) << atom;
    EXPECT_EQ(x.Link_Index[0], y.Link_Index[0]) << atom;
  }
}

TEST(MagneticCifFromPymatgen, EveryVariantReadsAsTheOriginal) {
  using Variant = std::vector<std::string> (*)(const std::vector<std::string>&);
  // Each entry is a plain function from lines to lines, so the lambdas among them capture nothing.
  // With two kinds of line end and five files the seven variants make 7 x 2 x 5 = 70 reads, each
  // compared with the one read of the untouched file.
  const std::vector<std::pair<std::string, Variant>> variants = {
      {"as written", [](const std::vector<std::string>& l) { return l; }},
      {"without blank lines", [](const std::vector<std::string>& l) { return Without_Blank_Lines(l); }},
      {"columns in reverse order", Columns_Reversed},
      {"identity moved within the centring loop", Centrings_Turned},
      {"loops in reverse order", Loops_Reversed},
      {"core names of the current dictionary", Core_Names_Dotted},
      {"all of these", [](const std::vector<std::string>& l) {
         // The blank lines are taken out last. The other steps cut the text into loops, and a
         // blank line may be what ends the rows of a loop, so it has to be there while they work.
         return Without_Blank_Lines(Loops_Reversed(Centrings_Turned(Columns_Reversed(l))));
       }}};
  for (const Reference_File& f : Pymatgen_Reference()) {
    const auto original = Read_Mcif(Pymatgen_File(f.name));
    ASSERT_FALSE(Magnetic_Symmetry_Error()) << f.name << ": " << Magnetic_Symmetry_Error_Text();
    const auto lines = Read_Lines(Pymatgen_File(f.name));
    for (const auto& [what, variant] : variants) {
      for (const std::string end_of_line : {"\n", "\r\n"}) {
        const std::string name = f.name + ", " + what + (end_of_line.size() == 2 ? ", CR LF" : "");
        const auto path = Write_Variant(variant(lines), end_of_line);
        const auto r = Read_Mcif(path);
        std::remove(path.c_str());
        ASSERT_FALSE(Magnetic_Symmetry_Error()) << name << ": " << Magnetic_Symmetry_Error_Text();
        Expect_Same_Structure(original, r, name);
      }
    }
  }
}

TEST(MagneticCifFromPymatgen, PymatgenOwnP1FileIsReadWithTheIdentity) {
  const auto r = Read_Mcif(Pymatgen_File("GdB4_written_by_pymatgen.mcif"));
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  // The file is accepted, but with a warning, because the identity is an assumption of the reader
  // and not something that the file states. Both the flag and the text are checked.
  EXPECT_TRUE(Magnetic_Symmetry_Warning());
  EXPECT_NE(Magnetic_Symmetry_Warning_Text().find("the identity x,y,z,+1 is taken"), std::string::npos)
      << Magnetic_Symmetry_Warning_Text();
  ASSERT_EQ(r.g.Multiplicity, 1);
  EXPECT_EQ(r.g.Sym_Ops[0].Rotation, I3);
  ASSERT_EQ(r.atoms.Atom_Count, 20);
  // Its atom loop gives the type symbol before the label; its loops follow one another
  // without blank lines.
  EXPECT_EQ(r.atoms.Atoms[0].Label, "Gd0");
  EXPECT_EQ(r.atoms.Atoms[0].Chem_Symbol, "Gd");
  EXPECT_EQ(r.atoms.Atoms[19].Label, "B19");
  // Its Gd sites are the orbit of Gd1 of the file pymatgen read, each with the moment
  // that the magnetic operators give it there.
  const auto source = Read_Mcif(Pymatgen_File("magnetic.ncl.example.GdB4.mcif"));
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  const auto& gd = source.atoms.Atoms[0];
  int32_t mult = 0;
  std::vector<Real_Vector_3> orbit, moments;
  // The operators of the source file carry the position and the moment of its first atom to the 4
  // images of the orbit. The file written in P1 has to hold the same positions and moments as
  // separate atoms.
  Magnetic_Atom_Orbit(gd.Pos, gd.Coef_Re[0], source.g, mult, orbit, moments);
  ASSERT_EQ(mult, 4);
  for (int32_t k = 0; k < mult; ++k) {
    // The two files may place an image in different cells, so both positions are reduced modulo
    // one and a whole-number difference counts as equal. The Gd atoms are the first four of the
    // list; the end of that range, not of the whole list, means "not found" below.
    const auto site = std::find_if(r.atoms.Atoms.begin(), r.atoms.Atoms.begin() + 4, [&](const auto& a) {
      return Is_Integral_Vector(Sub(Reduce_Mod_One(orbit[Slot(k + 1)]), Reduce_Mod_One(a.Pos)));
    });
    ASSERT_NE(site, r.atoms.Atoms.begin() + 4) << "image " << k + 1;
    Expect_Near(moments[Slot(k + 1)], site->Coef_Re[0], 1e-5f, site->Label);
  }
}

TEST(MagneticCifFromPymatgen, IncommensurateFileIsRefused) {
  const auto r = Read_Mcif(Pymatgen_File("magnetic.incommensurate.example.Cr.mcif"));
  EXPECT_TRUE(Magnetic_Symmetry_Error());
  // The part compared stops before the name of the file. The line given is that of the superspace
  // item in the file, and the empty atom list shows that the refusal comes before any atom is
  // stored.
  EXPECT_EQ(Trim_Text(Magnetic_Symmetry_Error_Text()).substr(0, 92),
            " Incommensurate magnetic structures are not read: superspace symmetry at line 72, MCIF file ");
  EXPECT_EQ(r.atoms.Atom_Count, 0);
}

/// The lines of a file with one operator loop and one atom, `body` inserted before the
/// atom loop.
std::vector<std::string> With_One_Atom(const std::vector<std::string>& body) {
  std::vector<std::string> lines = {"data_x", "_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 5",
                                    "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90"};
  lines.insert(lines.end(), body.begin(), body.end());
  for (const char* l : {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                        "Fe1 0.1 0.2 0.3"})
    lines.push_back(l);
  return lines;
}

const std::vector<std::string> Two_Operators = {"loop_", "_space_group_symop_magn_operation.id",
                                                "_space_group_symop_magn_operation.xyz", "1 x,y,z,+1",
                                                "2 -x,-y,-z,-1"};

// The first list is taken by value and extended, so shared constants such as Two_Operators stay
// unchanged.
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MagneticCif, PropagationVectorsInTheFormsFilesWrite) {
  // The same item with fractions or decimals, commas or blanks, brackets, quotes of both kinds,
  // and a comment behind it. Forms with blanks and no quotes hold more than two words on a row of
  // a two-column loop, and the reader has to join them into one vector.
  const std::vector<std::pair<std::string, Real_Vector_3>> cases = {
      {"k1 1/2,1/2,1/2", {0.5f, 0.5f, 0.5f}},     {"k1 -1/2,1/2,0", {-0.5f, 0.5f, 0}},
      {"k1 [1/2 0 -1/2]", {0.5f, 0, -0.5f}},      {"k1 [1/2,0,1/4]", {0.5f, 0, 0.25f}},
      {"k1 '0,0,1/2'", {0, 0, 0.5f}},             {"k1 \"1/3, 1/3, 0\"", {1.0f / 3, 1.0f / 3, 0}},
      {"k1 (0.5,0,0)", {0.5f, 0, 0}},             {"k1 1/2 1/2 0", {0.5f, 0.5f, 0}},
      {"k1   0,0,0   # at Gamma", {0, 0, 0}}};
  for (const auto& [row, k] : cases) {
    const auto path = Write_File(With_One_Atom(Plus(
        Two_Operators, {"loop_", "_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kxkykz", row})));
    const auto r = Read_Mcif(path);
    std::remove(path.c_str());
    ASSERT_FALSE(Magnetic_Symmetry_Error()) << row << ": " << Magnetic_Symmetry_Error_Text();
    ASSERT_EQ(r.g.N_Kvec, 1) << row;
    EXPECT_EQ(r.g.Kvec_Labels[0], "k1") << row;
    // The tolerance is there for 1/3, which has no exact value as a float.
    Expect_Near(r.g.Kvec[0], k, 1e-6f, row);
  }
  // A vector without its three components is refused.
  const auto path = Write_File(With_One_Atom(Plus(Two_Operators, {"loop_", "_magnetic_propagation_vector_seq_id",
                                                                   "_magnetic_propagation_vector_kxkykz", "k1 1/2,0"})));
  Read_Mcif(path);
  std::remove(path.c_str());
  EXPECT_TRUE(Trim_Text(Magnetic_Symmetry_Error_Text())
                  .starts_with(" Error reading the propagation vector at line 16, MCIF file " + path))
      << Magnetic_Symmetry_Error_Text();
  EXPECT_TRUE(Trim_Text(Magnetic_Symmetry_Error_Text()).ends_with(", in line: k1 1/2,0"))
      << Magnetic_Symmetry_Error_Text();
}

// A magnetic structure of one atom as gemmi writes it in its PreferPairs and Pdbx styles
// (tools/cif_styles/make_style_fixtures.py): every category of one row as pairs, each the
// one-row loop it is, read as the same file in loops.
TEST(MagneticCif, CategoriesGivenAsPairsAreTheirOneRowLoops) {
  const Mcif_Result loops = Read_Mcif(Data("cif_styles/magnetic_loops.mcif"));
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  ASSERT_EQ(loops.atoms.Atoms.size(), 1u);
  // The loop form is checked against fixed numbers first. The pair forms are compared with it
  // afterwards, and agreement would prove little if the moment had not been read in either.
  EXPECT_EQ(loops.atoms.Atoms[0].Coef_Re[0], (Real_Vector_3{1.5f, -2.0f, 0.5f}));
  for (const char* style : {"pairs", "pdbx"}) {
    SCOPED_TRACE(style);
    const Mcif_Result r = Read_Mcif(Data(std::string("cif_styles/magnetic_") + style + ".mcif"));
    ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
    // The operation is the file's own, not the identity taken for a file without one.
    EXPECT_FALSE(Magnetic_Symmetry_Warning());
    EXPECT_EQ(r.g.Multiplicity, loops.g.Multiplicity);
    EXPECT_EQ(Operator_Set(r.g), Operator_Set(loops.g));
    ASSERT_EQ(r.atoms.Atoms.size(), 1u);
    const Magnetic_Atom_Site_Type& a = r.atoms.Atoms[0];
    const Magnetic_Atom_Site_Type& b = loops.atoms.Atoms[0];
    EXPECT_EQ(a.Label, b.Label);
    EXPECT_EQ(a.Scat_Symbol, b.Scat_Symbol);
    EXPECT_EQ(a.Pos, b.Pos);
    EXPECT_EQ(a.Occ, b.Occ);
    EXPECT_EQ(a.Coef_Re[0], b.Coef_Re[0]);
    EXPECT_EQ(a.Moment, b.Moment);
  }
}

TEST(MagneticCif, CentringRowsAreAllRead) {
  const std::vector<std::string> header = {"loop_", "_space_group_symop_magn_centering.id",
                                           "_space_group_symop_magn_centering.xyz"};
  // The identity anywhere in the loop, or left out: the same C-centred group of 4.
  for (const auto& rows : std::vector<std::vector<std::string>>{{"1 x+1/2,y+1/2,z,+1", "2 x,y,z,+1"},
                                                                {"1 x+1/2,y+1/2,z,+1"}}) {
    const auto path = Write_File(With_One_Atom(Plus(Two_Operators, Plus(header, rows))));
    const auto r = Read_Mcif(path);
    std::remove(path.c_str());
    ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
    ASSERT_EQ(r.g.Multiplicity, 4);
    EXPECT_EQ(r.g.N_Lattice_Vectors, 2);
    EXPECT_EQ(r.g.Lattice_Vectors[1], (Real_Vector_3{0.5f, 0.5f, 0}));
    Expect_Magnetic_Group(r.g, rows.front());
    // The atom at (0.1,0.2,0.3) is in a general position, so its multiplicity is that of the
    // group.
    EXPECT_EQ(r.atoms.Atoms[0].Mult, 4);
  }
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"1 x,y,z,+1", "2 x,y,z,-1"},
       " Line 17: a zero centring translation other than the identity (loop of line 13), MCIF file "},
      {{"1 x,y,z,+1", "2 x+1,y,z,+1"},
       " Line 17: a zero centring translation other than the identity (loop of line 13), MCIF file "},
      {{"1 x,y,z,+1", "2 x+1/2,y+1/2,z,+1", "3 x+1/2,y+1/2,z,+1"}, " Operator "},
      {{"1 x,y,z,+1", "2 x+1/2,y,z,+1", "3 x,y+1/2,z,+1"}, " Not a group: "},
      {{"1 x,y,z,+1", "2 x+1/2,y,z,2"}, " Error reading the time inversion at line 17, MCIF file "},
      // A time reversal that is no whole number is none: once "1/2" read as +1.
      {{"1 x,y,z,+1", "2 x+1/2,y,z,1/2"}, " Error reading the time inversion at line 17, MCIF file "},
      {{"1 x,y,z,+1", "2 x+1/2,y,z,-1x"}, " Error reading the time inversion at line 17, MCIF file "},
  };
  for (const auto& [rows, message] : refused) {
    const auto path = Write_File(With_One_Atom(Plus(Two_Operators, Plus(header, rows))));
    Read_Mcif(path);
    EXPECT_TRUE(Magnetic_Symmetry_Error()) << rows.back();
    EXPECT_EQ(Magnetic_Symmetry_Error_Text().substr(0, message.size()), message);
    if (message.find("time inversion") == std::string::npos) {
      // The loops and the file are named (as far as the 150 characters of the message reach).
      EXPECT_NE(Magnetic_Symmetry_Error_Text().find("13"), std::string::npos) << Magnetic_Symmetry_Error_Text();
      EXPECT_NE(Magnetic_Symmetry_Error_Text().find(", MCIF file " + path.substr(0, 10)), std::string::npos)
          << Magnetic_Symmetry_Error_Text();
    }
    std::remove(path.c_str());
  }
}

TEST(MagneticCif, LoopsEndAtTheNextItemOrLoop) {
  // The comment and the empty line among the operator rows do not end the loop, while the cell
  // item after them does, without a blank line between. The text field between semicolons holds a
  // cell length and a loop_ that have to be taken as text.
  const auto path = Write_File(
      {"data_x", "loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz",
       "1 x,y,z,+1", "# a comment among the rows", "", "2 -x,-y,-z,-1", "_cell_length_a 9.0", "_cell_length_b 9.0",
       "_cell_length_c 9.0", "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90",
       "_exptl_crystal_magnetic_properties_details", ";", "_cell_length_a 7.0", "loop_", ";",
       "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
       "Fe1 0.1 0.2 0.3", "loop_", "_atom_site_moment_label", "_atom_site_moment_crystalaxis_x",
       "_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_z", "Fe1 1 2 3"});
  const auto r = Read_Mcif(path);
  std::remove(path.c_str());
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(r.g.Multiplicity, 2);
  EXPECT_NEAR(r.cell.Cell_Len[0], 9.0f, 1e-6f);  // not the line inside the text field
  ASSERT_EQ(r.atoms.Atom_Count, 1);
  EXPECT_EQ(r.atoms.Atoms[0].Coef_Re[0], (Atom_Vector{1, 2, 3}));
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 2);
  // A text field that is never closed.
  const auto open = Write_File({"data_x", "_exptl_crystal_magnetic_properties_details", ";", "NPD"});
  Read_Mcif(open);
  EXPECT_EQ(Trim_Text(Magnetic_Symmetry_Error_Text()),
            " Line 3 opens a text field that is never closed, MCIF file " + open);
  std::remove(open.c_str());
}

TEST(MagneticCif, ColumnsAreFoundByTheirNames) {
  // Operators in the separate form, columns in another order, without a centring loop.
  auto path = Write_File(With_One_Atom(
      {"loop_", "_magnetic_space_group_symop_operation_timereversal", "_magnetic_space_group_symop_operation_xyz",
       "_magnetic_space_group_symop_id", "1 x,y,z 1", "-1 -x,-y,-z 2", "", "loop_", "_atom_type_symbol",
       "_atom_type_oxidation_number", "Fe 3"}));
  auto r = Read_Mcif(path);
  std::remove(path.c_str());
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  ASSERT_EQ(r.g.Multiplicity, 2);
  EXPECT_EQ(r.g.MSym_Ops[1].Phase, -1.0f);
  // The loop has no moment column, so this text is computed: det(-I) times -I is I, and the time
  // reversal changes its sign.
  EXPECT_EQ(r.g.MSym_Op_Texts[1], "-mx,-my,-mz");
  EXPECT_EQ(r.atoms.Atoms[0].Scat_Symbol, "Fe");  // the oxidation-number loop gives no form factor
  // A loop without the items it needs, named in the message.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"loop_", "_atom_site_type_symbol", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_z",
        "Fe Fe1 0 0"},
       " Error reading the asymmetric unit of magnetic atoms: no _atom_site_fract_y (loop of line 1), MCIF file "},
      {{"loop_", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "0 0 0"},
       " Error reading the asymmetric unit of magnetic atoms: no _atom_site_label (loop of line 1), MCIF file "},
      {{"loop_", "_atom_site_moment_crystalaxis_z", "_atom_site_moment_label", "Fe1 0"},
       " Error reading the magnetic_atom_site_moment loop: no _atom_site_moment_crystalaxis_x, "
       "_atom_site_moment_crystalaxis_y (loop of line 1)"},
      {{"loop_", "_space_group_symop_magn_operation.mxmymz", "_space_group_symop_magn_operation.id", "mx,my,mz 1"},
       " Error reading the _space_group_symop_magn_operation loop: no _space_group_symop_magn_operation.xyz (loop of "
       "line 1), MCIF file "},
  };
  for (const auto& [lines, message] : refused) {
    path = Write_File(lines);
    Read_Mcif(path);
    EXPECT_EQ(Magnetic_Symmetry_Error_Text().substr(0, message.size()), message);
    std::remove(path.c_str());
  }
}

TEST(MagneticCif, FilesWithoutMagneticOperators) {
  // The identity, with a warning, where the file states no other symmetry.
  auto path = Write_File(With_One_Atom({"_symmetry_space_group_name_H-M 'P 1'", "loop_",
                                        "_symmetry_equiv_pos_site_id", "_symmetry_equiv_pos_as_xyz", "1 'x, y, z'"}));
  auto r = Read_Mcif(path);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(r.g.Multiplicity, 1);
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 1);
  EXPECT_TRUE(Magnetic_Symmetry_Warning());
  EXPECT_EQ(Magnetic_Symmetry_Warning_Text(),
            " => No magnetic symmetry operators in the MCIF file " + path + ": the identity x,y,z,+1 is taken");
  std::remove(path.c_str());
  // Refused where the file gives a symmetry of more than the identity.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"loop_", "_symmetry_equiv_pos_as_xyz", "'x, y, z'", "'-x, -y, -z'"},
       " No magnetic symmetry operators, while the symmetry loop of line 8 gives more than x,y,z, MCIF file "},
      {{"_space_group_magn.name_BNS \"P n' m a'\""},
       " No magnetic symmetry operators, while the group Pn'ma' is named, MCIF file "},
  };
  for (const auto& [lines, message] : refused) {
    path = Write_File(With_One_Atom(lines));
    Read_Mcif(path);
    EXPECT_EQ(Magnetic_Symmetry_Error_Text().substr(0, message.size()), message);
    // A refusal must not leave the warning of the identity behind, neither from this read nor from
    // the accepted one before it.
    EXPECT_FALSE(Magnetic_Symmetry_Warning());
    std::remove(path.c_str());
  }
}

/// Every group of the data base, written with a magnetic atom, reads back as the same
/// group with the same moment.
TEST(MagneticCif, EveryGroupOfTheDataBaseRoundTrips) {
  Use_Database();
  Cell_Type cell;
  // One cell serves every group, whatever its lattice: the test is about operators, symbols and
  // moments, and the cell is simply carried along.
  Set_Cell_Metrics({5, 6, 7}, {90, 100, 90}, cell);
  Magnetic_Atom_Site_List_Type atoms;
  Allocate_Magnetic_Atom_List(1, atoms);
  atoms.Atoms[0].Label = "Fe1";
  atoms.Atoms[0].Scat_Symbol = "Fe3+";
  // A position on no symmetry element, so the multiplicity of the atom is that of the group and
  // its moment has no component that symmetry forces to zero.
  atoms.Atoms[0].Pos = {0.1234f, 0.2345f, 0.3456f};
  atoms.Atoms[0].Occ = 1.0f;
  atoms.Atoms[0].Moment = 1.0f;
  atoms.Atoms[0].Coef_Re[0] = {1.5f, -2.0f, 0.5f};
  Magnetic_Space_Group_Type g;
  int32_t failures = 0;
  // HasFailure stays true for the rest of the test once something has failed, so from the first
  // failing group onwards each group counts. The loop ends after that one and four more, which
  // keeps a general fault from filling the output.
  for (int32_t n = 1; n <= Magnetic_Group_Count && failures < 5; ++n) {
    Set_Magnetic_Group_From_Database(std::to_string(n), "", g, std::nullopt, true, true);
    ASSERT_FALSE(Magnetic_Symmetry_Error());
    atoms.Atoms[0].Mult = g.Multiplicity;
    const auto back = Round_Trip(cell, g, atoms);
    const std::string what = std::to_string(n) + " " + g.BNS_Symbol;
    EXPECT_FALSE(Magnetic_Symmetry_Error()) << what << ": " << Magnetic_Symmetry_Error_Text();
    EXPECT_EQ(Operator_Set(back.g), Operator_Set(g)) << what;
    EXPECT_EQ(back.g.BNS_Symbol, g.BNS_Symbol) << what;
    if (back.atoms.Atom_Count == 1) {
      EXPECT_EQ(back.atoms.Atoms[0].Coef_Re[0], atoms.Atoms[0].Coef_Re[0]) << what;
    } else {
      ADD_FAILURE() << what << ": the atom was not read back";
    }
    if (::testing::Test::HasFailure()) ++failures;
  }
  // The data base is loaded once for the whole loop and given back here, after the last group.
  Free_Magnetic_Database();
}

/// A text of everything the magnetic reader gave: the cell, the group with its parent and
/// its representations, the propagation vectors and the atoms with their moments.
std::string Magnetic_Reading_Text(const Mcif_Result& r) {
  // The sweep over damaged numbers compares readings as plain texts: a value that changes shows as
  // a different text, and a value that is not used leaves the text as it was. Separators between
  // the parts keep numbers of different groups from running together.
  std::ostringstream out;
  for (int k = 0; k < 3; ++k) out << r.cell.Cell_Len[k] << " " << r.cell.Cell_Ang[k] << " ";
  const Magnetic_Space_Group_Type& g = r.g;
  out << "|" << g.Multiplicity << " " << g.Parent_Number << " " << g.BNS_Number << " " << g.N_Irreps;
  for (std::size_t k = 0; k < g.Irrep_Dim.size(); ++k)
    out << " " << g.Irrep_Dim[k] << " " << g.Small_Irrep_Dim[k] << " " << g.Irrep_Modes_Number[k];
  for (std::size_t k = 0; k < g.Sym_Ops.size(); ++k) {
    for (const auto& row : g.Sym_Ops[k].Rotation)
      for (const int32_t e : row) out << " " << e;
    for (const float t : g.Sym_Ops[k].Translation) out << " " << t;
    out << " " << g.MSym_Ops[k].Phase;
  }
  for (int32_t k = 0; k < g.N_Kvec; ++k) out << "|k " << g.Kvec[static_cast<std::size_t>(k)][0];
  for (const Magnetic_Atom_Site_Type& a : r.atoms.Atoms) {
    out << "|" << a.Label << " " << a.Mult << " " << a.Occ << " " << a.Biso;
    for (int k = 0; k < 3; ++k) out << " " << a.Pos[k] << " " << a.Coef_Re[0][k];
  }
  return out.str();
}

TEST(MagneticCif, EveryNumberOfAFileIsReadWholeOrRefusedAtItsLine) {
  // Each number of the file damaged in turn (the cell, the parent group's number, the
  // representations, the positions, occupancies, displacements and moments) is refused
  // naming the file and its line, or not read at all. The magnetic group's number is a
  // text of the file (its BNS label).
  // A short folder: the messages name the whole path within their 150 characters.
  const std::string folder = (std::filesystem::temp_directory_path() / ("mc_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  const std::string name = folder + "/sweep.mcif";
  // One read of the sweep: the text replaces the file, the file is read, and the error flag, the
  // message and the reading are returned together. The unnamed stream closes at the end of its own
  // statement, so the whole text is on disk before the reader opens it.
  const auto read = [&](const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
    const Mcif_Result r = Read_Mcif(name);
    return damaged_numbers_test::Reading_Type{Magnetic_Symmetry_Error(), Trim_Text(Magnetic_Symmetry_Error_Text()),
                                              Magnetic_Reading_Text(r)};
  };
  std::vector<std::string> texts;
  {
    // Binary mode hands the text on byte for byte, with the line ends of the file.
    std::ifstream in(Pymatgen_File("magnetic.example.NiO.mcif"), std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  {
    std::ifstream in(Data("lamno3_like.mcif"), std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The pattern names the items left out of the sweep, which hold the BNS number as a text. The
  // lower bound on the count makes sure that the sweep has really found the numbers of the file.
  for (const std::string& text : texts)
    EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                  "sweep.mcif", text, "^_(space_group.magn.number_bns|magnetic_space_group_bns_number)", 0, read),
              30);
  std::filesystem::remove_all(folder);
}

TEST(MagneticCif, CommentsTextFieldsAndTheLayoutsOfCifAreRead) {
  // The file of one atom and two operators, with one trap each: a data name in a comment or in
  // a text field (no item), a value on the next line or in a text field, two items on a line,
  // a comment after a value, a loop on one line. Each gives a = 5, the two operators and the
  // atom.
  const std::vector<std::string> plain = With_One_Atom(Two_Operators);
  // Puts the lines of `instead` in the place of each line equal to `line` and leaves the others.
  // The text has to match whole: if no line is equal, the plain file comes back and the case would
  // test nothing.
  const auto with = [&](const std::string& line, const std::vector<std::string>& instead) {
    std::vector<std::string> lines;
    for (const std::string& l : plain) {
      if (l == line) lines.insert(lines.end(), instead.begin(), instead.end());
      else lines.push_back(l);
    }
    return lines;
  };
  const std::string a = "_cell_length_a 5";
  std::vector<std::string> loop_lines = {"loop_ _space_group_symop_magn_operation.id _space_group_symop_magn_operation.xyz "
                                         "1 x,y,z,+1 2 -x,-y,-z,-1"};
  std::vector<std::string> on_one_line = plain;
  // The first loop_ of the plain file belongs to the operators, since the atom loop comes after
  // them. Its five lines are taken out, and the same words are put back as one line at the same
  // place, after the seven lines of the header.
  on_one_line.erase(std::find(on_one_line.begin(), on_one_line.end(), Two_Operators[0]),
                    std::find(on_one_line.begin(), on_one_line.end(), Two_Operators[0]) + 5);
  on_one_line.insert(on_one_line.begin() + 7, loop_lines[0]);
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"name in a comment", with(a, {"#_cell_length_a 99", a})},
      {"name in a text field", with(a, {"_publ_section_comment", ";", "_cell_length_a 99", ";", a})},
      {"value on the next line", with(a, {"_cell_length_a", "# the edge", "5"})},
      {"value in a text field", with(a, {"_cell_length_a", ";", "5", ";"})},
      {"two items on a line", with("_cell_length_b 5", {"_cell_length_b 5 _cell_length_c 5"})},
      {"comment after a value", with(a, {"_cell_length_a 5 # not 99"})},
      {"operators on one line", on_one_line},
  };
  for (const auto& [name, lines] : cases) {
    SCOPED_TRACE(name);
    const auto path = Write_File(lines);
    const auto r = Read_Mcif(path);
    std::remove(path.c_str());
    ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
    // The traps carry the value 99, so a name read from a comment or a text field would show up at
    // once as a wrong edge.
    EXPECT_FLOAT_EQ(r.cell.Cell_Len[0], 5.0f);
    EXPECT_FLOAT_EQ(r.cell.Cell_Len[2], 5.0f);
    EXPECT_EQ(r.g.Multiplicity, 2);
    ASSERT_EQ(r.atoms.Atoms.size(), 1u);
    Expect_Near(r.atoms.Atoms[0].Pos, {0.1f, 0.2f, 0.3f}, 1e-6f, name);
  }
}

}  // namespace
