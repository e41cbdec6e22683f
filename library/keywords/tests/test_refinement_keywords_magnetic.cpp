// test_refinement_keywords_magnetic.cpp
// VARY, FIX and EQUAL lines of magnetic atoms and magnetic-domain populations, and the
// carry-back of the vector into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/tests/keywords_test_support.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

using keywords_test::Lines;
using keywords_test::Names;
using keywords_test::Message;
/// Empty vector of 60 entries.
void Fresh_Vector() {
  Refinable_Count = 0;
  Constraint_Count = 0;
  Allocate_Refinable_Vector(60);
  Clear_Refinement_Codes_Error();
}

/// Magnetic atoms with the given labels, set 1 addressed; real part of atom i is
/// (i, i + 0.1, i + 0.2), its spherical form (10 i, 20 i, 30 i), imaginary (-i, ...).
Magnetic_Atom_Site_List_Type Atoms(const std::vector<std::string>& labels, int32_t set = 1) {
  Magnetic_Atom_Site_List_Type list;
  Allocate_Magnetic_Atom_List(static_cast<int32_t>(labels.size()), list);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    Magnetic_Atom_Site_Type& a = list.Atoms[i];
    a.Label = Pad_Text(labels[i], Magnetic_Label_Length);
    a.Propagation_Index = set;
    const float v = static_cast<float>(i + 1);
    const std::size_t s = Slot(set);
    a.Coef_Re[s] = {v, v + 0.1f, v + 0.2f};
    a.Coef_Re_Spherical[s] = {10 * v, 20 * v, 30 * v};
    a.Coef_Im[s] = {-v, -v - 0.1f, -v - 0.2f};
    a.Coef_Im_Spherical[s] = {-10 * v, -20 * v, -30 * v};
    a.Coef_Phase[s] = 0.5f * v;
    for (std::size_t f = 0; f < 12; ++f) a.Basis_Coef[s][f] = 100.0f * v + static_cast<float>(f + 1);
  }
  return list;
}

/// Domains labelled as given (two labels per domain with chirality).
Magnetic_Domain_Type Domains(const std::vector<std::array<std::string, 2>>& labels, bool chiral) {
  Magnetic_Domain_Type d;
  d.N_Domains = static_cast<int32_t>(labels.size());
  d.Chiral = chiral;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    for (std::size_t p = 0; p < 2; ++p) d.Dom_Labels[i][p] = Pad_Text(labels[i][p], 10);
    d.Populations[i] = {0.1f * static_cast<float>(i + 1), 0.05f};
  }
  return d;
}

void Read(const std::vector<std::string>& lines, Magnetic_Atom_Site_List_Type& atoms, Magnetic_Domain_Type& d) {
  const File_Lines_Type f = Lines(lines);
  Read_Refinement_Codes_Magnetic(f, 1, f.Line_Count, atoms, d);
}

TEST(Magnetic_Codes, OptionWordsMakeGroupsWhateverTheirCase) {
  for (const std::string line : {"VARY Rxyz Mn1 Ixyz Mn2", "   vary rxyz mn1 ixyz mn2 ! comment", "  ", "! VARY"}) {
    Fresh_Vector();
    Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1", "Mn2"});
    Magnetic_Domain_Type d = Domains({{"Dom1", ""}}, false);
    Read({line}, atoms, d);
    ASSERT_FALSE(Refinement_Codes_Error()) << Message();
    if (Lower_Case(line).find("vary rxyz") == std::string::npos) {  // blank and comment lines
      EXPECT_EQ(Refinable_Count, 0) << line;
      continue;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"Rx_Mn1", "Ry_Mn1", "Rz_Mn1", "Ix_Mn2", "Iy_Mn2", "Iz_Mn2"}));
    EXPECT_FLOAT_EQ(Refinable_Values[1], 1.1f);
    EXPECT_FLOAT_EQ(Refinable_Values[5], -2.2f);
    EXPECT_EQ(Refinable_Owners[0], 1);
    EXPECT_EQ(Refinable_Owners[3], 2);
    EXPECT_EQ(atoms.Atoms[1].Coef_Im_Code[0], (Atom_Code_Vector{4, 5, 6}));
    EXPECT_EQ(atoms.Atoms[1].Coef_Im_Multiplier[0], (Atom_Vector{1.0f, 1.0f, 1.0f}));
  }
}

TEST(Magnetic_Codes, BareOptionWordFreesEveryAtom) {
  Fresh_Vector();
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1", "Mn2"});
  Magnetic_Domain_Type d = Domains({}, false);
  Read({"vary rxyz"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Rx_Mn1", "Ry_Mn1", "Rz_Mn1", "Rx_Mn2", "Ry_Mn2", "Rz_Mn2"}));
  for (int32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(Refinable_Bounds[Slot(k + 1)], (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Refinable_Conditions[Slot(k + 1)], 0);
  }
}

TEST(Magnetic_Codes, SphericalNameSharesTheCodeOfItsComponent) {
  Fresh_Vector();
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1"});
  Magnetic_Domain_Type d = Domains({}, false);
  Read({"VARY Rphi_Mn1 0 360 1", "VARY Ry_Mn1"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  ASSERT_EQ(Names(), (std::vector<std::string>{"Rphi_Mn1"}));
  EXPECT_FLOAT_EQ(Refinable_Values[0], 20.0f);  // the second spherical component
  EXPECT_EQ(Refinable_Bounds[0], (std::array<float, 3>{0.0f, 360.0f, 1.0f}));
  EXPECT_EQ(atoms.Atoms[0].Coef_Re_Code[0][1], 1);
}

TEST(Magnetic_Codes, CoefficientsAndTheirLimits) {
  Fresh_Vector();
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1"});
  Magnetic_Domain_Type d = Domains({}, false);
  Read({"VARY C9_Mn1 MagPh_Mn1"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"C9_Mn1", "MagPh_Mn1"}));
  EXPECT_FLOAT_EQ(Refinable_Values[0], 109.0f);
  EXPECT_EQ(atoms.Atoms[0].Basis_Coef_Code[0][8], 1);

  struct Case {
    std::string line, message;
  };
  for (const Case& c : std::vector<Case>{{"VARY C10_Mn1", "Option Not defined by this type of variables"},
                                         {"FIX C11_Mn1", ""},
                                         {"FIX C10_Mn1", "Option not defined for this type of variable"},
                                         {"VARY Mn1", "Option not defined"},
                                         {"VARY magd Mn1", ""},
                                         {"FIX Q_Mn1", "Code-name not found for Q_Mn1"},
                                         {"VARY rxyz MnCoFe1", " Atom label not found for MnCoFe1"},
                                         {"VARY rxyz 1 2 3 4 5", "Only numbers in 1 2 3 4 5"}}) {
    Magnetic_Atom_Site_List_Type more = Atoms({"Mn1", "MnCoFe1"});
    Read({c.line}, more, d);
    EXPECT_EQ(Refinement_Codes_Error(), !c.message.empty()) << c.line;
    EXPECT_EQ(Message(), Trim_Text(c.message)) << c.line;
  }
  EXPECT_EQ(Refinable_Count, 2);
}

TEST(Magnetic_Codes, FixRenumbersAtomsAndDomainPopulations) {
  Fresh_Vector();
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1", "Mn2"});
  Magnetic_Domain_Type d = Domains({{"pop_d1", ""}, {"pop_d2", ""}}, false);
  Read({"VARY magd pop_d1", "VARY mxyz Mn1", "VARY MagPh_Mn2", "VARY magd pop_d2"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  ASSERT_EQ(Refinable_Count, 9);
  EXPECT_EQ(d.Population_Codes[0][0], 1);
  EXPECT_EQ(d.Population_Codes[1][0], 9);
  Read({"FIX mxyz Mn1"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"pop_d1", "MagPh_Mn2", "pop_d2"}));
  EXPECT_EQ(atoms.Atoms[0].Coef_Re_Code[0], (Atom_Code_Vector{0, 0, 0}));
  EXPECT_EQ(atoms.Atoms[0].Coef_Im_Multiplier[0], (Atom_Vector{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(atoms.Atoms[1].Coef_Phase_Code[0], 2);
  // The population after the deleted entries follows its entry down.
  EXPECT_EQ(d.Population_Codes[0][0], 1);
  EXPECT_EQ(d.Population_Codes[1][0], 3);

  // Fixing a population lowers the codes of the atoms above it in the same way.
  Read({"FIX magd pop_d1"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"MagPh_Mn2", "pop_d2"}));
  EXPECT_EQ(atoms.Atoms[1].Coef_Phase_Code[0], 1);
  EXPECT_EQ(d.Population_Codes[1][0], 2);
  EXPECT_EQ(d.Population_Multipliers[0][0], 0.0f);
}

TEST(Magnetic_Codes, EqualTiesInTheAddressedSetAndKeepsTheFathersEntry) {
  Fresh_Vector();
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1", "Mn2"}, 3);
  Magnetic_Domain_Type d = Domains({}, false);
  Read({"VARY MagPh_Mn2 MagPh_Mn1", "EQUAL MagPh_Mn1 MagPh_Mn2 -1"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  // Mn2's own entry (1, below Mn1's 2) went; Mn1's entry became 1 and drives both.
  EXPECT_EQ(Names(), (std::vector<std::string>{"MagPh_Mn1"}));
  EXPECT_EQ(atoms.Atoms[0].Coef_Phase_Code[2], 1);
  EXPECT_EQ(atoms.Atoms[1].Coef_Phase_Code[2], 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Coef_Phase_Multiplier[2], -1.0f);
  EXPECT_EQ(Constraint_Count, 1);

  // Naming the father's own parameter again keeps its entry and takes the new factor.
  Read({"EQUAL MagPh_Mn1 MagPh_Mn2 MagPh_Mn1 2"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Refinable_Count, 1);
  EXPECT_EQ(atoms.Atoms[0].Coef_Phase_Code[2], 1);
  EXPECT_EQ(atoms.Atoms[1].Coef_Phase_Code[2], 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Coef_Phase_Multiplier[2], 1.0f);  // the father's multiplier
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Coef_Phase_Multiplier[2], 2.0f);
  EXPECT_EQ(Constraint_Count, 3);

  struct Case {
    std::string text, message;
  };
  for (const Case& c : std::vector<Case>{
           {"MagPh_Mn1", "EQUAL keyword needs two labels: MagPh_Mn1"},
           {"Mn1 MagPh_Mn2", "The name Mn1 does not fit any known code-name of Oranvel"},
           {"MagPh_Fe1 MagPh_Mn2", " Atom label not found for MagPh_Fe1 MagPh_Mn2"},
           {"Q_Mn1 MagPh_Mn2", "Code-name not found for parameter name: Q_Mn1"},
           {"C10_Mn1 MagPh_Mn2", "Incompatible Code-name for parameter name: C10_Mn1"},
           {"Rx_Mn1 MagPh_Mn2", "No refinable parameter was selected for Rx_Mn1"},
           {"MagPh_Mn1 Mn2", "No Oranvel code-name was found for Mn2"},
           {"MagPh_Mn1 Rx_Fe1", " Atom label not found for Rx_Fe1"},
           {"MagPh_Mn1 Q_Mn2", "Code-name not found for Q_Mn2"}}) {
    Read_Equal_Relation_Magnetic(c.text, atoms, &d);
    EXPECT_TRUE(Refinement_Codes_Error()) << c.text;
    EXPECT_EQ(Message(), c.message);
  }
}

TEST(Magnetic_Codes, PropagationIndexOutsideTheSetsIsRefusedNamingTheAtom) {
  for (int32_t set : {0, 13}) {
    Fresh_Vector();
    Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1"}, 1);
    atoms.Atoms[0].Propagation_Index = set;
    Magnetic_Domain_Type d = Domains({}, false);
    Read({"VARY rxyz Mn1"}, atoms, d);
    EXPECT_TRUE(Refinement_Codes_Error());
    EXPECT_EQ(Message(), "Propagation index " + std::to_string(set) + " of magnetic atom Mn1 is outside 1..12");
    EXPECT_EQ(Refinable_Count, 0);
    MagSymm_k_Type structure;
    atoms.Atoms[0].Coef_Re_Code[0][0] = 1;
    Set_Magnetic_From_Refinable_Vector(atoms, structure, d, "V");
    EXPECT_TRUE(Refinement_Codes_Error());
  }
}

TEST(Magnetic_Domains, GroupFreesLabelledPopulationsWithUnitBounds) {
  Fresh_Vector();
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1"});
  Magnetic_Domain_Type d = Domains({{"Dom1", "x"}, {"Dom2", "y"}}, false);
  Read({"VARY magd Dom1 0.3 0.4 Dom2"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  ASSERT_EQ(Names(), (std::vector<std::string>{"Dom1", "Dom2"}));
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(Refinable_Bounds[k], (std::array<float, 3>{0.0f, 1.0f, 0.01f}));
    EXPECT_EQ(Refinable_Conditions[k], 1);
    EXPECT_EQ(Refinable_Owners[k], 0);
  }
  EXPECT_FLOAT_EQ(Refinable_Values[1], 0.2f);

  // With chirality a label held by both populations frees both; "magd" alone frees none.
  Fresh_Vector();
  Magnetic_Domain_Type c = Domains({{"DomA", "DomA"}}, true);
  Read({"VARY magd", "VARY magd DomA"}, atoms, c);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(c.Population_Codes[0], (std::array<int32_t, 2>{1, 2}));
}

TEST(Magnetic_Domains, EqualFindsNamesByTheirLowerCaseD) {
  Fresh_Vector();
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1"});
  Magnetic_Domain_Type d = Domains({{"pop_d1", ""}, {"pop_d2", ""}, {"dom1", ""}}, false);
  Read({"VARY magd pop_d1 pop_d2", "EQUAL pop_d1 pop_d2 0.5"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"pop_d1"}));
  EXPECT_EQ(d.Population_Codes[1][0], 1);
  EXPECT_FLOAT_EQ(d.Population_Multipliers[1][0], 0.5f);
  EXPECT_EQ(Constraint_Count, 1);

  // The father named again keeps its entry and takes the factor.
  Read_Equal_Relation_Magnetic_Domains("pop_d1 pop_d1 1.0 pop_d2 0.5", d, &atoms);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"pop_d1"}));
  EXPECT_EQ(d.Population_Codes[0][0], 1);
  EXPECT_EQ(d.Population_Codes[1][0], 1);
  Read_Equal_Relation_Magnetic_Domains("Dom1 pop_d2", d, &atoms);
  EXPECT_EQ(Message(), "The name Dom1 does not fit any known code-name of Oranvel");
  // A related name with a "d" that matches no label is refused; the populations tied
  // before it stay tied.
  Read_Equal_Relation_Magnetic_Domains("pop_d1 dom1 pop_d7", d, &atoms);
  EXPECT_EQ(Message(), "Population label not found for pop_d7");
  EXPECT_EQ(d.Population_Codes[2][0], 1);
  EXPECT_EQ(d.Population_Codes[1][0], 1);
  Read_Equal_Relation_Magnetic_Domains("pop_d1 x1", d, &atoms);
  EXPECT_EQ(Message(), "No Oranvel code-name was found for x1");
  // A father that names no population fixes the others, with their factors.
  Read_Equal_Relation_Magnetic_Domains("dom9 pop_d2 0.25", d, &atoms);
  EXPECT_FALSE(Refinement_Codes_Error());
  EXPECT_EQ(d.Population_Codes[1][0], 0);
  EXPECT_FLOAT_EQ(d.Population_Multipliers[1][0], 0.25f);
}

TEST(Magnetic_Domains, MoreDomainsThanTheRecordHoldsAreRefused) {
  Fresh_Vector();
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1"});
  Magnetic_Domain_Type d = Domains({{"pop_d1", ""}}, false);
  d.N_Domains = 25;
  for (auto call : {+[](Magnetic_Domain_Type& x) { Get_Codes_Line_Magnetic_Domains(4, "var", "magd pop_d1", x); },
                    +[](Magnetic_Domain_Type& x) { Read_Equal_Relation_Magnetic_Domains("pop_d1 pop_d1", x); },
                    +[](Magnetic_Domain_Type& x) {
                      Set_Codes_Option_Magnetic_Domains(4, "var", 1, 1, {0, 1, 0.01f}, 1, x);
                    }}) {
    call(d);
    EXPECT_TRUE(Refinement_Codes_Error());
    EXPECT_EQ(Message(), "Number of magnetic domains 25 exceeds 24");
  }
  EXPECT_EQ(Refinable_Count, 0);
  d.N_Domains = 1;
  Set_Codes_Option_Magnetic_Domains(4, "var", 2, 1, {0, 1, 0.01f}, 1, d);
  EXPECT_EQ(Message(), "Number of domains no defined");
  Set_Codes_Option_Magnetic_Domains(2, "var", 1, 1, {0, 1, 0.01f}, 1, d);
  EXPECT_EQ(Message(), "Option not defined");
}

TEST(Magnetic_Codes, EqualAfterAMagdGroupGoesToTheDomains) {
  Fresh_Vector();
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1"});
  Magnetic_Domain_Type d = Domains({{"pop_d1", ""}, {"pop_d2", ""}}, false);
  // Before any group the EQUAL line is for the atoms: pop_d1 is no magnetic code-name.
  Read({"EQUAL pop_d1 pop_d2", "VARY magd pop_d1"}, atoms, d);
  EXPECT_EQ(d.Population_Codes[1][0], 0);
  Read({"VARY magd pop_d1", "EQUAL pop_d1 pop_d2"}, atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(d.Population_Codes[1][0], 1);
}

/// The hand-built table: codes and multipliers of three sites after a text of VARY, FIX
/// and EQUAL lines.
TEST(Magnetic_Codes, FreeComponentsOfAFewSitesAfterATextOfLines) {
  Fresh_Vector();
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Fe1", "Fe2", "Co1"}, 2);
  Magnetic_Domain_Type d = Domains({}, false);
  Read({"VARY mxyz Fe1 rxyz Co1",          // 1-6 Fe1, 7-9 Co1
        "FIX Iy_Fe1",                      // entry 5 goes: Iz_Fe1 5, Co1 6-8
        "EQUAL Rx_Fe1 Rx_Fe2 -1 Ry_Fe2",   // Rx_Fe2 and Ry_Fe2 follow Rx_Fe1 (-1, 1)
        "EQUAL Rz_Co1 Rz_Fe1 0.5",         // entry 3 goes: Ix, Iz_Fe1 3, 4, Co1 5-7, Rz_Fe1 7
        "VARY Iz_Fe2 MagPh_Co1"},          // 8, 9
       atoms, d);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  struct Row {
    std::size_t atom;
    Atom_Code_Vector re, im;
    Atom_Vector re_m, im_m;
    int32_t phase;
  };
  const std::vector<Row> table = {
      {0, {1, 2, 7}, {3, 0, 4}, {1, 1, 0.5f}, {1, 0, 1}, 0},
      {1, {1, 1, 0}, {0, 0, 8}, {-1, 1, 0}, {0, 0, 1}, 0},
      {2, {5, 6, 7}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 9},
  };
  EXPECT_EQ(Names(), (std::vector<std::string>{"Rx_Fe1", "Ry_Fe1", "Ix_Fe1", "Iz_Fe1", "Rx_Co1", "Ry_Co1", "Rz_Co1",
                                               "Iz_Fe2", "MagPh_Co1"}));
  for (const Row& r : table) {
    const Magnetic_Atom_Site_Type& a = atoms.Atoms[r.atom];
    EXPECT_EQ(a.Coef_Re_Code[1], r.re) << r.atom;
    EXPECT_EQ(a.Coef_Im_Code[1], r.im) << r.atom;
    EXPECT_EQ(a.Coef_Re_Multiplier[1], r.re_m) << r.atom;
    EXPECT_EQ(a.Coef_Im_Multiplier[1], r.im_m) << r.atom;
    EXPECT_EQ(a.Coef_Phase_Code[1], r.phase) << r.atom;
    EXPECT_EQ(a.Coef_Re_Code[0], (Atom_Code_Vector{0, 0, 0}));  // only the addressed set
  }
  EXPECT_EQ(Constraint_Count, 3);
}

TEST(Magnetic_From_Vector, FrameChoosesTheComponentsAndModesTheSigmas) {
  Fresh_Vector();
  Refinable_Count = 4;
  for (int32_t k = 1; k <= 4; ++k) {
    Refinable_Values[Slot(k)] = static_cast<float>(k);
    Refinable_Shifts[Slot(k)] = 0.1f * static_cast<float>(k);
    Refinable_Sigmas[Slot(k)] = 0.01f * static_cast<float>(k);
  }
  Magnetic_Atom_Site_List_Type atoms = Atoms({"Mn1"}, 2);
  Magnetic_Atom_Site_Type& a = atoms.Atoms[0];
  a.Coef_Re_Code[1][1] = 1;
  a.Coef_Re_Multiplier[1][1] = -1.0f;
  a.Coef_Phase_Code[1] = 2;
  a.Coef_Phase_Multiplier[1] = 1.0f;
  a.Basis_Coef_Code[1][11] = 3;
  a.Basis_Coef_Multiplier[1][11] = 2.0f;
  a.Coef_Re_Code[0][0] = 4;  // another set: not visited
  a.Coef_Re_Multiplier[0][0] = 1.0f;
  Magnetic_Domain_Type d = Domains({{"dA", "dB"}}, true);
  d.Population_Codes[0] = {0, 4};
  d.Population_Multipliers[0] = {0.0f, 0.5f};
  MagSymm_k_Type spherical;
  spherical.Moment_Frame = "Spherical_Frame";
  const Magnetic_Atom_Site_Type before = a;

  Set_Magnetic_From_Refinable_Vector(atoms, spherical, d);  // shifts
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_FLOAT_EQ(a.Coef_Re_Spherical[1][1], 20.0f - 0.1f);
  EXPECT_FLOAT_EQ(a.Coef_Re_Spherical_Sigma[1][1], -0.01f);
  EXPECT_EQ(a.Coef_Re[1], before.Coef_Re[1]);
  EXPECT_FLOAT_EQ(a.Coef_Phase[1], 0.5f + 0.2f);
  EXPECT_FLOAT_EQ(a.Basis_Coef[1][11], 112.0f + 0.6f);
  EXPECT_FLOAT_EQ(a.Basis_Coef_Sigma[1][11], 0.06f);
  EXPECT_EQ(a.Coef_Re[0], before.Coef_Re[0]);
  EXPECT_FLOAT_EQ(d.Populations[0][1], 0.05f + 0.2f);
  EXPECT_FLOAT_EQ(d.Population_Sigmas[0][1], 0.02f);

  // Crystal frame in value mode; then a mode that moves nothing keeps the moment sigmas
  // but writes those of the phase.
  MagSymm_k_Type crystal;
  Set_Magnetic_From_Refinable_Vector(atoms, crystal, d, "V");
  EXPECT_FLOAT_EQ(a.Coef_Re[1][1], -1.0f);
  EXPECT_FLOAT_EQ(a.Coef_Re_Sigma[1][1], -0.01f);
  EXPECT_FLOAT_EQ(d.Populations[0][1], 2.0f);
  a.Coef_Re_Sigma[1][1] = 9.0f;
  a.Coef_Phase_Sigma[1] = 9.0f;
  Set_Magnetic_From_Refinable_Vector(atoms, crystal, d, "x");
  EXPECT_FLOAT_EQ(a.Coef_Re_Sigma[1][1], 9.0f);
  EXPECT_FLOAT_EQ(a.Coef_Phase_Sigma[1], 0.02f);

  // Clearing leaves the vector and takes every code of atoms and domains.
  Clear_Refinement_Codes(atoms);
  Clear_Refinement_Codes(d);
  EXPECT_EQ(d.Population_Codes[0], (std::array<int32_t, 2>{0, 0}));
  EXPECT_EQ(d.Population_Multipliers[0], (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(Refinable_Count, 4);
}

}  // namespace
}  // namespace orvl
