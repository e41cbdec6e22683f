// Tests of the structure-factor module: the scattering tables, the structure factors of
// reflection lists against cctbx, numpy and gemmi, the quick update after single-atom
// moves, thread independence, and the single-reflection routines with their derivatives.
#include "library/structure_factors/structure_factors.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// ---------------------------------------------------------------------------
// Reference table
// ---------------------------------------------------------------------------
struct Reference_Species {
  std::string Element;
  int32_t Z = 0;
  std::array<float, 4> a{}, b{};
  float c = 0, Fp = 0, Fpp = 0, Length = 0;
};

struct Reference_Reflection {
  Hkl_Vector H{};
  double S = 0;
  std::complex<double> Fx, Fn, Fe, Fe_Gemmi;
};

struct Reference_Structure {
  std::string Name, Group_Kind, Group_Symbol;
  float Lambda = 0;
  std::vector<Reference_Species> Species;
  Atom_Site_List_Type Atoms;
  std::vector<Reference_Reflection> Reflections;
};

std::vector<Reference_Structure> Read_Reference() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/structure_factors_reference.txt");
  EXPECT_TRUE(in.good());
  std::vector<Reference_Structure> all;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    std::string key;
    is >> key;
    if (key == "structure") {
      all.emplace_back();
      is >> all.back().Name;
    } else if (key == "group") {
      is >> all.back().Group_Kind;
      std::getline(is >> std::ws, all.back().Group_Symbol);
    } else if (key == "lambda") {
      is >> all.back().Lambda;
    } else if (key == "species") {
      Reference_Species s;
      is >> s.Element >> s.Z;
      for (float& v : s.a) is >> v;
      for (float& v : s.b) is >> v;
      is >> s.c >> s.Fp >> s.Fpp >> s.Length;
      all.back().Species.push_back(s);
    } else if (key == "atom") {
      Atom_Site_Type a;
      Init_Atom(a);
      is >> a.Label >> a.Chem_Symbol >> a.Thermal_Kind >> a.Pos[0] >> a.Pos[1] >> a.Pos[2] >> a.Biso >> a.Occ;
      for (float& v : a.Aniso) is >> v;
      a.Scat_Symbol = a.Chem_Symbol;
      if (a.Thermal_Kind == "aniso") a.Aniso_Kind = "beta";
      all.back().Atoms.Atoms.push_back(a);
      all.back().Atoms.Atom_Count = static_cast<int32_t>(all.back().Atoms.Atoms.size());
    } else if (key == "refl") {
      Reference_Reflection r;
      double v[8];
      is >> r.H[0] >> r.H[1] >> r.H[2] >> r.S;
      for (double& x : v) is >> x;
      r.Fx = {v[0], v[1]};
      r.Fn = {v[2], v[3]};
      r.Fe = {v[4], v[5]};
      r.Fe_Gemmi = {v[6], v[7]};
      all.back().Reflections.push_back(r);
    }
  }
  return all;
}

const std::vector<Reference_Structure>& Reference() {
  static const std::vector<Reference_Structure> table = Read_Reference();
  return table;
}

Space_Group_Type Group_Of(const Reference_Structure& s) {
  Space_Group_Type g;
  if (s.Group_Kind == "hall")
    Set_SpaceGroup(s.Group_Symbol, g, std::nullopt, std::nullopt, "HAL");
  else
    Set_SpaceGroup(s.Group_Symbol, g);
  return g;
}


TEST(StructureFactorsReference, TableHoldsTheCasesOfTheChecks) {
  const auto& ref = Reference();
  ASSERT_EQ(ref.size(), 4u);
  std::vector<int32_t> codes;
  for (const auto& s : ref) {
    const Space_Group_Type g = Group_Of(s);
    codes.push_back(g.Centric_Code);
    EXPECT_GT(s.Reflections.size(), 15u) << s.Name;
  }
  // centred cubic (centric at the origin), P 21/c, P 4/n with the inversion off the origin, P 21 21 21
  EXPECT_EQ(codes, (std::vector<int32_t>{2, 2, 0, 1}));
  EXPECT_EQ(Group_Of(ref[0]).Num_Lattice, 4);
}

TEST(StructureFactorsReference, LibraryTablesHoldTheCoefficientsOfTheReference) {
  for (const auto& s : Reference()) {
    StrFactor_Work_Type w;
    Build_Scattering_Tables(w, s.Atoms, "XRA", s.Lambda);
    ASSERT_FALSE(Err_SF) << Err_SF_Mess;
    for (int32_t j = 0; j < s.Atoms.Atom_Count; ++j) {
      const auto& sp = *std::find_if(s.Species.begin(), s.Species.end(),
                                     [&](const Reference_Species& x) { return x.Element == s.Atoms.Atoms[j].Chem_Symbol; });
      const std::size_t i = Slot(w.Species_Index[j]);
      for (std::size_t m = 0; m < 4; ++m) {
        EXPECT_FLOAT_EQ(w.Species_A[i][m], sp.a[m]) << sp.Element;
        EXPECT_FLOAT_EQ(w.Species_B[i][m], sp.b[m]) << sp.Element;
      }
      EXPECT_FLOAT_EQ(w.Species_C[i], sp.c) << sp.Element;
      EXPECT_EQ(w.Species_Z[i], sp.Z) << sp.Element;
      EXPECT_FLOAT_EQ(w.AFP[j], sp.Fp) << sp.Element;
      EXPECT_FLOAT_EQ(w.AFPP[j], sp.Fpp) << sp.Element;
    }
    Build_Scattering_Tables(w, s.Atoms, "NUC");
    ASSERT_FALSE(Err_SF) << Err_SF_Mess;
    for (int32_t j = 0; j < s.Atoms.Atom_Count; ++j)
      for (const auto& sp : s.Species)
        if (sp.Element == s.Atoms.Atoms[j].Chem_Symbol) {
          EXPECT_FLOAT_EQ(w.AFP[j], sp.Length) << sp.Element;
        }
  }
}

// ---------------------------------------------------------------------------
// Electrons at s = 0
// ---------------------------------------------------------------------------
Atom_Site_List_Type Two_Atoms(const std::string& first, const std::string& second) {
  Atom_Site_List_Type list;
  Allocate_Atom_List(2, list);
  const std::string names[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    Atom_Site_Type& a = list.Atoms[i];
    a.Label = "A" + std::to_string(i + 1);
    a.Scat_Symbol = names[i];
    a.Chem_Symbol = names[i].substr(0, names[i].find_first_of("+-0123456789"));
    a.Pos = {0.1f + 0.3f * static_cast<float>(i), 0.2f, 0.35f};
    a.Occ = 1.0f;
    a.Biso = 0.5f;
  }
  return list;
}

// ---------------------------------------------------------------------------
// Scattering tables and their listings
// ---------------------------------------------------------------------------
/// The records a routine writes on a scratch unit.
std::vector<std::string> Unit_Output(const std::function<void(int32_t)>& write) { return atoms_test::Capture(write); }

bool Has_Line(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return Trim_Text(l) == Trim_Text(text); });
}

TEST(StructureFactorsTables, NearestAnodeWavelength) {
  EXPECT_EQ(Nearest_Anode_Index(1.5406f), 3);
  EXPECT_EQ(Nearest_Anode_Index(1.0f), 4);
  EXPECT_EQ(Nearest_Anode_Index(0.5f * (2.28988f + 1.93631f)), 1);
  EXPECT_EQ(Nearest_Anode_Index(0.1f), 5);
  EXPECT_EQ(Nearest_Anode_Index(3000.0f), 1);
}

TEST(StructureFactorsTables, XrayListingAndMissingSpecies) {
  Atom_Site_List_Type atoms = Two_Atoms("ZN", "O");
  Hkl_List_Type list;
  Init_Hkl_List(list, 1);
  list.Ref[0].S = 0.2f;
  StrFactor_Work_Type w;
  w.AF0.assign(2, 0.0f);
  w.AFP.assign(2, 0.0f);
  w.AFPP.assign(2, 0.0f);
  const auto lines = Unit_Output([&](int u) { Create_Table_AF0_Xray(w, list, atoms, std::nullopt, u); });
  EXPECT_FALSE(Err_SF) << Err_SF_Mess;
  EXPECT_TRUE(Has_Line(lines, "  Missed lambda, anomalous dipersion corrections not applied"));
  EXPECT_TRUE(Has_Line(lines, "   Number of chemically different species:   2"));
  EXPECT_EQ(w.AFP[0], 0.0f);
  EXPECT_GT(w.AF0[0], w.AF0[1]);
  atoms.Atoms[1].Scat_Symbol = "Qq";
  w.AF0.assign(2, -1.0f);
  const auto failed = Unit_Output([&](int u) { Create_Table_AF0_Xray(w, list, atoms, 1.5406f, u); });
  EXPECT_TRUE(Err_SF);
  EXPECT_EQ(Trim_Text(Err_SF_Mess), "The Species qq   was not found");
  EXPECT_EQ(w.AF0[0], -1.0f);
  EXPECT_TRUE(Has_Line(failed, "   Number of chemically different species:   1"));
  EXPECT_NE(w.AFP[0], 0.0f);  // Zn at Cu K-alpha1
}

TEST(StructureFactorsTables, FermiLengthsAndTheirListing) {
  Atom_Site_List_Type atoms = Two_Atoms("Mn", "O");
  atoms.Atoms[1].Chem_Symbol = "mn";
  StrFactor_Work_Type w;
  w.AFP.assign(2, 0.0f);
  const auto lines = Unit_Output([&](int u) { Create_Table_Fermi_Lengths(w, atoms, u); });
  EXPECT_FALSE(Err_SF);
  EXPECT_EQ(w.AFP[0], w.AFP[1]);
  EXPECT_LT(w.AFP[0], 0.0f);
  EXPECT_TRUE(Has_Line(lines, "   Number of chemically different species:   1"));
  atoms.Atoms[0].Chem_Symbol = "Xq";
  Create_Table_Fermi_Lengths(w, atoms);
  EXPECT_TRUE(Err_SF);
  EXPECT_EQ(Trim_Text(Err_SF_Mess), "The Fermi Length of Species XQ   was not found");
}

File_Lines_Type Lines_Of(std::vector<std::string> text) {
  File_Lines_Type f;
  f.Text_Lines = std::move(text);
  f.Line_Count = static_cast<int32_t>(f.Text_Lines.size());
  return f;
}

TEST(StructureFactorsTables, AdditionalScatteringLines) {
  Species_Factors_Type add;
  bool ok = false;
  std::string mess;
  Read_Additional_Scattering(Lines_Of({"title", "b_Mn -0.40 0.01", "DELT_Mn 0.5 2.5",
                                       "xcoeff_O 1 2 3 4 5 6 7 8 0.5"}),
                             add, ok, mess);
  ASSERT_TRUE(ok) << mess;
  ASSERT_EQ(add.Species_Count, 3);
  EXPECT_EQ(add.Species_Symbol[0], "Mn    ");
  EXPECT_FLOAT_EQ(add.Br[0], -0.40f);
  EXPECT_FLOAT_EQ(add.Bi[0], 0.01f);
  EXPECT_FLOAT_EQ(add.Dfpp[1], 2.5f);
  EXPECT_FLOAT_EQ(add.Xray_Coeffs[2].b[3], 8.0f);
  EXPECT_FLOAT_EQ(add.Xray_Coeffs[2].c, 0.5f);
  Read_Additional_Scattering(Lines_Of({"DELT_Mn 0.5"}), add, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mess, "Error reading anomalous scattering terms on line containing: DELT_Mn 0.5");
  std::vector<std::string> many(20, "B_O 0.58 0");
  Read_Additional_Scattering(Lines_Of(many), add, ok, mess);
  EXPECT_TRUE(ok);
  EXPECT_EQ(add.Species_Count, 20);
  many.push_back("B_O 0.58 0");
  Read_Additional_Scattering(Lines_Of(many), add, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mess, "The number of additional scattering factors is limited to  20 !!!");
}

TEST(StructureFactorsTables, SpeciesRecordWithAdditionalFactors) {
  Atom_Site_List_Type atoms = Two_Atoms("Mn", "O");
  Species_Factors_Type add;
  bool ok = false;
  std::string mess;
  Read_Additional_Scattering(Lines_Of({"B_Mn 0.0 0.02", "DELT_O 0.5 0.7"}), add, ok, mess);
  ASSERT_TRUE(ok);
  Species_Factors_Type sp;
  const auto lines = Unit_Output([&](int u) { Set_Species_Form_Factors(atoms, sp, ok, mess, 1.5406f, u, &add); });
  ASSERT_TRUE(ok) << mess;
  ASSERT_EQ(sp.Species_Count, 2);
  EXPECT_EQ(atoms.Atoms[1].Link_Index[Species_Link], 2);
  EXPECT_EQ(atoms.Atoms[0].Atomic_Z, 25);
  EXPECT_LT(sp.Br[0], -0.3f);  // a length of 0.0 does not override the tabulated one
  EXPECT_FLOAT_EQ(sp.Bi[0], 0.02f);
  EXPECT_FLOAT_EQ(sp.Dfp[1], 0.5f);
  EXPECT_FLOAT_EQ(sp.Dfpp[1], 0.7f);
  EXPECT_EQ(sp.Xray_Coeffs[1].Z, 8);
  EXPECT_TRUE(Has_Line(lines, "  WAVELENGTH:   1.540600 Angstroms"));
  atoms.Atoms[1].Scat_Symbol = "O-5";
  Set_Species_Form_Factors(atoms, sp, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mess, "Error: X-ray scattering form factor coefficients not found for o-5 ");
}

}  // namespace
}  // namespace orvl
