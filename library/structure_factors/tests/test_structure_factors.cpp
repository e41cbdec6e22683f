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
#include <map>
#include <random>
#include <sstream>

#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/structure_factors/structure_factors_internal.hpp"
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
  // The scattering factor is the usual sum of four terms a[i] * exp(-b[i] * s^2) plus c, with s =
  // sin(theta)/lambda. Fp and Fpp are the anomalous terms at the structure's wavelength, and
  // Length is the neutron scattering length.
  std::array<float, 4> a{}, b{};
  float c = 0, Fp = 0, Fpp = 0, Length = 0;
};

// One reflection with its expected complex structure factors for X-rays, neutrons and electrons.
// The electron value is held twice, because Fe_Gemmi comes from another program with other
// constants and is compared with a wider tolerance.
struct Reference_Reflection {
  Hkl_Vector H{};
  double S = 0;
  std::complex<double> Fx, Fn, Fe, Fe_Gemmi;
};

// Group_Kind tells how Group_Symbol is to be read: "hall" marks a Hall symbol, and another word
// leaves the choice to the default mode of Set_SpaceGroup.
struct Reference_Structure {
  std::string Name, Group_Kind, Group_Symbol;
  float Lambda = 0;
  std::vector<Reference_Species> Species;
  Atom_Site_List_Type Atoms;
  std::vector<Reference_Reflection> Reflections;
};

// The first word of each line selects the record. Every record other than "structure" is added to
// the last structure started, so a "structure" line must come before them. Lines with an unknown
// or empty first word are passed over.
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
      // A symbol such as "P 1 21 1" contains blanks, so the rest of the line is taken. std::ws
      // first removes the blank that separates it from the kind.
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
      // The record gives only some of the atom's fields, so the others must have their defaults
      // before the reading starts.
      Init_Atom(a);
      is >> a.Label >> a.Chem_Symbol >> a.Thermal_Kind >> a.Pos[0] >> a.Pos[1] >> a.Pos[2] >> a.Biso >> a.Occ;
      for (float& v : a.Aniso) is >> v;
      // The tables look species up by Scat_Symbol and the checks by Chem_Symbol. The reference
      // atoms carry no separate scattering symbol, so both are the same here.
      a.Scat_Symbol = a.Chem_Symbol;
      // The six anisotropic numbers are dimensionless betas, used with the indices directly.
      // Without this mark their kind would stay at the default of Init_Atom.
      if (a.Thermal_Kind == "aniso") a.Aniso_Kind = "beta";
      all.back().Atoms.Atoms.push_back(a);
      // The count is kept beside the vector and has to follow its size, since the loops over atoms
      // run to Atom_Count.
      all.back().Atoms.Atom_Count = static_cast<int32_t>(all.back().Atoms.Atoms.size());
    } else if (key == "refl") {
      Reference_Reflection r;
      // Four complex numbers as real and imaginary parts, in the order X-rays, neutrons,
      // electrons, electrons by gemmi.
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

// The file is read once, at the first call, and shared by the tests. It is handed out as const, so
// a test that changes atoms works on its own copy.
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

// Builds a fresh list with only the indices, s and a multiplicity of 1 filled in. The calculated
// fields keep the values of Init_Hkl_List, so each calculation starts from the same state.
Hkl_List_Type Reflections_Of(const Reference_Structure& s) {
  Hkl_List_Type list;
  Init_Hkl_List(list, static_cast<int32_t>(s.Reflections.size()));
  for (std::size_t i = 0; i < s.Reflections.size(); ++i) {
    list.Ref[i].H = s.Reflections[i].H;
    list.Ref[i].S = static_cast<float>(s.Reflections[i].S);
    list.Ref[i].Mult = 1;
  }
  return list;
}

/// |F| to `rel` relative and the phase to `deg` degrees, for every reflection above 1 %
/// of the strongest.
void Expect_Agrees(const Hkl_List_Type& list, const std::vector<std::complex<double>>& ref, double rel, double deg,
                   const std::string& what) {
  double fmax = 0;
  for (const auto& f : ref) fmax = std::max(fmax, std::abs(f));
  int checked = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    const double f = std::abs(ref[i]);
    // Near zero the phase is badly determined and a relative tolerance shrinks to nothing, so weak
    // reflections are left out. With a strongest |F| of 200, those below 2 are skipped.
    if (f < 0.01 * fmax) continue;
    ++checked;
    EXPECT_NEAR(list.Ref[i].Fc, f, rel * f) << what << " reflection " << i + 1;
    double dphi = list.Ref[i].Phase - std::arg(ref[i]) * 180.0 / M_PI;
    // Phases are equal modulo a full turn. A calculated 179.995 against a reference of -179.999
    // differs by 359.994, which the remainder brings to -0.006.
    dphi = std::remainder(dphi, 360.0);
    EXPECT_LT(std::fabs(dphi), deg) << what << " reflection " << i + 1;
  }
  // Guards against a comparison that passes because nearly every reflection was skipped.
  EXPECT_GT(checked, 10) << what;
}

// Other tests pick structures by position, so their order matters: [1] is centric with the
// inversion at the origin, [2] has its inversion elsewhere and [3] is acentric. The centric codes
// 2, 0 and 1 stand for these three cases.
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
  // Four lattice points per cell, so the first structure also exercises the lattice-centring
  // factor.
  EXPECT_EQ(Group_Of(ref[0]).Num_Lattice, 4);
}

TEST(StructureFactorsReference, LibraryTablesHoldTheCoefficientsOfTheReference) {
  for (const auto& s : Reference()) {
    StrFactor_Work_Type w;
    Build_Scattering_Tables(w, s.Atoms, "XRA", s.Lambda);
    ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
    for (int32_t j = 0; j < s.Atoms.Atom_Count; ++j) {
      // The iterator is dereferenced at once, so the element of every atom must have a species
      // record in the reference file.
      const auto& sp = *std::find_if(s.Species.begin(), s.Species.end(),
                                     [&](const Reference_Species& x) { return x.Element == s.Atoms.Atoms[j].Chem_Symbol; });
      // Species_Index holds numbers that count from 1, and Slot turns such a number into a vector
      // index. Coefficients and Z are kept per species, at i, while the anomalous terms are kept
      // per atom, at j.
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
    // The same workspace is rebuilt for neutrons. AFP then holds the scattering length of each
    // atom instead of the real anomalous term, so its meaning depends on the radiation last used.
    Build_Scattering_Tables(w, s.Atoms, "NUC");
    ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
    for (int32_t j = 0; j < s.Atoms.Atom_Count; ++j)
      for (const auto& sp : s.Species)
        if (sp.Element == s.Atoms.Atoms[j].Chem_Symbol) {
          EXPECT_FLOAT_EQ(w.AFP[j], sp.Length) << sp.Element;
        }
  }
}

// Each radiation gets its own workspace and list, so no table from one can help another. The X-ray
// case calls Init_Calc_StrFactors first, while the other two go straight to Structure_Factors and
// so check that it prepares the tables itself.
TEST(StructureFactorsReference, ListAgreesWithCctbxNumpyAndGemmi) {
  for (const auto& s : Reference()) {
    const Space_Group_Type g = Group_Of(s);
    std::vector<std::complex<double>> fx, fn, fe, fg;
    for (const auto& r : s.Reflections) {
      fx.push_back(r.Fx);
      fn.push_back(r.Fn);
      fe.push_back(r.Fe);
      fg.push_back(r.Fe_Gemmi);
    }
    {
      StrFactor_Work_Type w;
      Hkl_List_Type list = Reflections_Of(s);
      Init_Calc_StrFactors(w, list, s.Atoms, g, "XRA", s.Lambda);
      ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
      Structure_Factors(w, s.Atoms, g, list, "XRA", s.Lambda);
      // |F| has to agree within 1e-5 of itself and the phase within 0.01 degree, about the limit
      // of single precision after a sum over many atoms.
      Expect_Agrees(list, fx, 1e-5, 0.01, s.Name + " X-rays");
    }
    {
      StrFactor_Work_Type w;
      Hkl_List_Type list = Reflections_Of(s);
      Structure_Factors(w, s.Atoms, g, list, "NUC");
      ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
      Expect_Agrees(list, fn, 1e-5, 0.01, s.Name + " neutrons");
    }
    {
      StrFactor_Work_Type w;
      Hkl_List_Type list = Reflections_Of(s);
      Structure_Factors(w, s.Atoms, g, list, "ELE");
      ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
      Expect_Agrees(list, fe, 1e-5, 0.01, s.Name + " electrons");
      // gemmi's own coefficients and Bohr radius: a second opinion at 1e-4.
      Expect_Agrees(list, fg, 1e-4, 0.01, s.Name + " electrons (gemmi)");
    }
  }
}

TEST(StructureFactorsReference, InversionOffTheOriginSumsTheFullSet) {
  const Reference_Structure& s = Reference()[2];
  const Space_Group_Type g = Group_Of(s);
  ASSERT_EQ(g.Centric_Code, 0);
  // With the inversion at the origin, the sine parts of each inverted pair cancel and half the
  // operators are enough. Away from the origin they do not cancel, so the sum has to run over both
  // halves, which is twice Num_Ops.
  EXPECT_EQ(StrFactor_Operator_Count(g), 2 * g.Num_Ops);
  // The operators beyond the reduced set are the group's own inversion products.
  for (int32_t k = g.Num_Ops + 1; k <= 2 * g.Num_Ops; ++k) {
    const Sym_Op_Type op = StrFactor_Operator(g, k);
    EXPECT_EQ(op.Rotation, g.Sym_Ops[Slot(k)].Rotation);
    // Translations that differ by whole cells are the same operation. For example 0.75 against
    // -0.25 gives d = 1, which rounds to itself and passes, while a difference of 0.5 fails.
    for (std::size_t i = 0; i < 3; ++i) {
      const float d = op.Translation[i] - g.Sym_Ops[Slot(k)].Translation[i];
      EXPECT_NEAR(d, std::round(d), 1e-6f);
    }
  }
}

// ---------------------------------------------------------------------------
// Radiation codes
// ---------------------------------------------------------------------------
TEST(StructureFactorsCodes, NeutronCodeInAnySpellingWritesTheReflections) {
  const Reference_Structure& s = Reference()[1];
  const Space_Group_Type g = Group_Of(s);
  // The list calculated with "NUC" is the standard for the other spellings. They are compared
  // exactly, because they should lead to the same arithmetic and not merely to close values.
  StrFactor_Work_Type w0;
  Hkl_List_Type expected = Reflections_Of(s);
  Structure_Factors(w0, s.Atoms, g, expected, "NUC");
  for (const char* code : {"NEU", "neu", "nuc", "Neutrons"}) {
    StrFactor_Work_Type w;
    Hkl_List_Type list = Reflections_Of(s);
    Structure_Factors(w, s.Atoms, g, list, code);
    // The workspace stores the normalised code, not the spelling that was passed in.
    EXPECT_EQ(w.SF_Mode, "NUC") << code;
    const std::vector<int32_t> one{1};
    for (std::size_t i = 0; i < list.Ref.size(); ++i) {
      EXPECT_EQ(list.Ref[i].Fc, expected.Ref[i].Fc) << code;
      // The sum is positive only if Fc or A is nonzero, so a reflection that was left at zero
      // fails here even if the standard is zero too.
      EXPECT_GT(list.Ref[i].Fc + list.Ref[i].A * list.Ref[i].A, 0.0f) << code;
    }
    // No atom has moved, so the update must give the old value back. The impossible amplitude -1
    // shows that Modify_SF wrote the reflection under this spelling as well.
    list.Ref[0].Fc = -1.0f;
    Modify_SF(w, list, s.Atoms, g, one, 1, "co", code);
    EXPECT_EQ(list.Ref[0].Fc, expected.Ref[0].Fc) << code;
  }
  StrFactor_Work_Type wx;
  Hkl_List_Type lx = Reflections_Of(s), ly = Reflections_Of(s);
  Structure_Factors(wx, s.Atoms, g, lx, "xra", 1.5406f);
  StrFactor_Work_Type wy;
  // A missing code gives the same result as "xra", so X-rays are the default radiation.
  Structure_Factors(wy, s.Atoms, g, ly, std::nullopt, 1.5406f);
  EXPECT_EQ(lx.Ref[3].Fc, ly.Ref[3].Fc);
}

TEST(StructureFactorsCodes, CentricNeutronPhasesAreZeroOr180) {
  const Reference_Structure& s = Reference()[1];
  const Space_Group_Type g = Group_Of(s);
  StrFactor_Work_Type w;
  Hkl_List_Type list = Reflections_Of(s);
  Structure_Factors(w, s.Atoms, g, list, "NUC");
  for (const auto& r : list.Ref) {
    // With the inversion at the origin F is real. B must be exactly zero and the phase follows the
    // sign of A: A = -12.5 gives Fc = 12.5 and phase 180. Exact comparison is meant, as rounding
    // noise in B would disturb the phase.
    EXPECT_EQ(r.B, 0.0f);
    EXPECT_TRUE(r.Phase == 0.0f || r.Phase == 180.0f);
    EXPECT_EQ(r.Fc, std::fabs(r.A));
  }
}

TEST(StructureFactorsCodes, UnknownCodeBuildsNoTableAndLeavesTheReflections) {
  const Reference_Structure& s = Reference()[1];
  const Space_Group_Type g = Group_Of(s);
  StrFactor_Work_Type w;
  Hkl_List_Type list = Reflections_Of(s);
  // A value that the calculation would not produce for all reflections, so any write to the list
  // shows up.
  for (auto& r : list.Ref) r.Fc = 7.0f;
  Structure_Factors(w, s.Atoms, g, list, "MAG");
  // An unknown code is ignored without an error being set; callers cannot rely on the error flag
  // to notice it.
  EXPECT_FALSE(Structure_Factors_Error());
  for (const auto& r : list.Ref) EXPECT_EQ(r.Fc, 7.0f);
  for (float f : w.AF0) EXPECT_EQ(f, 0.0f);
}

TEST(StructureFactorsCodes, EmptyListsGiveEmptyTables) {
  const Reference_Structure& s = Reference()[3];
  const Space_Group_Type g = Group_Of(s);
  for (const char* code : {"XRA", "NUC", "ELE"}) {
    StrFactor_Work_Type w;
    // Without reflections there is nothing to tabulate. The tables must be empty and the call must
    // succeed for each radiation.
    Hkl_List_Type none;
    Structure_Factors(w, s.Atoms, g, none, code, s.Lambda);
    EXPECT_FALSE(Structure_Factors_Error()) << code;
    EXPECT_TRUE(w.AF0.empty() && w.TH.empty() && w.HR.empty());
    // Without atoms the reflections are still there, and the empty sum gives them amplitude 0 and
    // phase 0.
    Atom_Site_List_Type no_atoms;
    Hkl_List_Type list = Reflections_Of(s);
    StrFactor_Work_Type v;
    Structure_Factors(v, no_atoms, g, list, code, s.Lambda);
    EXPECT_FALSE(Structure_Factors_Error()) << code;
    EXPECT_TRUE(v.AF0.empty());
    EXPECT_EQ(list.Ref[0].Fc, 0.0f);
    EXPECT_EQ(list.Ref[0].Phase, 0.0f);
  }
}

// ---------------------------------------------------------------------------
// Electrons at s = 0
// ---------------------------------------------------------------------------
Atom_Site_List_Type Two_Atoms(const std::string& first, const std::string& second) {
  // Two fully occupied isotropic atoms at x = 0.1 and x = 0.4. The scattering symbol is kept as
  // given, charge included, which lets the tests pass ions or unknown species.
  Atom_Site_List_Type list;
  Allocate_Atom_List(2, list);
  const std::string names[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    Atom_Site_Type& a = list.Atoms[i];
    a.Label = "A" + std::to_string(i + 1);
    a.Scat_Symbol = names[i];
    // The element is the part before the first sign or digit: "O-2" gives "O". For "Si" the search
    // finds nothing and returns npos, so substr takes the whole name.
    a.Chem_Symbol = names[i].substr(0, names[i].find_first_of("+-0123456789"));
    a.Pos = {0.1f + 0.3f * static_cast<float>(i), 0.2f, 0.35f};
    a.Occ = 1.0f;
    a.Biso = 0.5f;
  }
  return list;
}

// The Mott-Bethe formula divides Z minus the X-ray factor by s^2, which is 0/0 at s = 0 for a
// neutral atom. Expanding the exponentials gives the X-ray factor as Z - s^2 * sum(a * b), so the
// limit is the constant times sum(a * b).
TEST(StructureFactorsElectrons, ZeroScatteringVectorGivesTheNeutralAtomLimit) {
  Space_Group_Type g;
  Set_SpaceGroup("P 1", g);
  Atom_Site_List_Type atoms = Two_Atoms("Si", "O");
  Hkl_List_Type list;
  // Reflection 1 keeps its initial zero indices and zero s, and so serves as 0 0 0.
  Init_Hkl_List(list, 2);
  list.Ref[1].H = {1, 0, 0};
  list.Ref[1].S = 0.1f;
  StrFactor_Work_Type w;
  Structure_Factors(w, atoms, g, list, "ELE");
  ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
  // The coefficient table has to be loaded before it is read directly and is freed afterwards. Its
  // labels are compared in lower case, padded to four characters.
  Set_Xray_Form_Table();
  float expected = 0.0f;
  for (const char* label : {"si  ", "o   "})
    for (const auto& x : Xray_Coeff_Table)
      if (Pad_Text(x.Label, 4) == label)
        for (std::size_t i = 0; i < 4; ++i) expected += Mott_Bethe_Constant * x.a[i] * x.b[i];
  Free_Xray_Form_Table();
  // At 0 0 0 all phase and thermal factors are 1 and both atoms are fully occupied. In P 1 the
  // amplitude is therefore the plain sum of the two limits.
  EXPECT_TRUE(std::isfinite(list.Ref[0].Fc));
  EXPECT_NEAR(list.Ref[0].Fc, expected, 1e-5f * expected);
  // The single-reflection routine gives the same limit.
  StrFactor_Work_Type t;
  Build_Scattering_Tables(t, atoms, "ELE");
  float sf2 = 0.0f;
  Single_hkl_StrFactor(t, 'S', 'E', {0, 0, 0}, 0.0f, atoms, g, sf2);
  EXPECT_FALSE(Structure_Factors_Error());
  // The single-reflection routine returns |F|^2, hence the square root before the comparison.
  EXPECT_NEAR(std::sqrt(sf2), expected, 1e-5f * expected);
}

// For an ion the numerator does not vanish at s = 0. O-2 has 10 electrons and Z = 8, so it is
// about -2 and the quotient grows without bound. An error is therefore asked for instead of an
// infinite or arbitrary amplitude.
TEST(StructureFactorsElectrons, IonAtZeroScatteringVectorIsReported) {
  Space_Group_Type g;
  Set_SpaceGroup("P 1", g);
  Atom_Site_List_Type atoms = Two_Atoms("Si", "O-2");
  Hkl_List_Type list;
  // This time the second reflection keeps its zero indices and zero s, and the message must name
  // it by its number counted from 1.
  Init_Hkl_List(list, 2);
  list.Ref[0].H = {1, 0, 0};
  list.Ref[0].S = 0.1f;
  StrFactor_Work_Type w;
  Alloc_StrFactor_Arrays(w, list, atoms, g, "ELE");
  EXPECT_TRUE(Structure_Factors_Error());
  EXPECT_NE(Structure_Factors_Error_Text().find("ion o-2 has no limit at s = 0 (reflection 2)"), std::string::npos)
      << Structure_Factors_Error_Text();
  // After the failure the workspace must not count as initialised, or a later calculation could
  // use tables that were not completed.
  EXPECT_FALSE(w.SF_Initialized);
  // Reading the message does not clear the error. The text is returned by reference to one string,
  // so its address stays the same from call to call.
  EXPECT_TRUE(Structure_Factors_Error());
  EXPECT_EQ(&Structure_Factors_Error_Text(), &Structure_Factors_Error_Text());
  StrFactor_Work_Type t;
  Build_Scattering_Tables(t, atoms, "ELE");
  // A nonzero start value shows that the routine sets the result to zero when it reports an error.
  float sf2 = 1.0f;
  Single_hkl_StrFactor(t, 'S', 'E', {0, 0, 0}, 0.0f, atoms, g, sf2);
  EXPECT_TRUE(Structure_Factors_Error());
  EXPECT_EQ(sf2, 0.0f);
  // Away from s = 0 the ion is fine.
  Single_hkl_StrFactor(t, 'S', 'E', {1, 0, 0}, 0.01f, atoms, g, sf2);
  // The earlier error is gone, so each call reports its own outcome only.
  EXPECT_FALSE(Structure_Factors_Error());
  EXPECT_GT(sf2, 0.0f);
}

// ---------------------------------------------------------------------------
// Quick update and threads
// ---------------------------------------------------------------------------
/// One random change of one atom: its number and the kind of Modify_SF it needs.
std::pair<int32_t, std::string> Random_Move(Atom_Site_List_Type& atoms, std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> pick(0, atoms.Atom_Count - 1);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // The vector index counts from 0, while Modify_SF takes atom numbers from 1, hence j + 1 in
  // every return.
  const int32_t j = pick(rng);
  Atom_Site_Type& a = atoms.Atoms[j];
  switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
    case 0:
      for (float& x : a.Pos) x += 0.05f * u(rng);
      // The kind comes back in upper or lower case depending on the branch, so the update is also
      // tested for ignoring case.
      return {j + 1, "CO"};
    case 1:
      // Occupancy and Biso are held at zero or above, because a long random walk could otherwise
      // take them to negative values.
      a.Occ = std::max(0.0f, a.Occ + 0.1f * u(rng));
      return {j + 1, "TH"};
    case 2:
      a.Biso = std::max(0.0f, a.Biso + 0.3f * u(rng));
      return {j + 1, "th"};
    default:
      // The anisotropic factor depends on the indices as each operator rotates them, so it belongs
      // to the sum over operators. Such a change is announced as "CO", like a move, and not as
      // "TH". The floor of 0.001 keeps the diagonal terms positive.
      if (a.Thermal_Kind == "aniso") {
        for (std::size_t m = 0; m < 3; ++m) a.Aniso[m] = std::max(0.001f, a.Aniso[m] + 0.002f * u(rng));
        return {j + 1, "CO"};
      }
      a.Pos[0] += 0.02f * u(rng);
      return {j + 1, "co"};
  }
}

// The moves accumulate: the workspace and list are carried through 25 updates, and after each one
// a calculation from scratch is made with the same atoms. An update that added differences to old
// sums would drift and fail, since the comparison is exact.
TEST(StructureFactorsModify, AnySingleAtomChangeEqualsAFullCalculation) {
  std::mt19937 rng(99);
  for (const auto& s : Reference())
    for (const char* code : {"XRA", "NUC", "ELE"}) {
      const Space_Group_Type g = Group_Of(s);
      Atom_Site_List_Type atoms = s.Atoms;
      StrFactor_Work_Type w;
      Hkl_List_Type list = Reflections_Of(s);
      Structure_Factors(w, atoms, g, list, code, s.Lambda);
      for (int move = 0; move < 25; ++move) {
        const auto [atom, kind] = Random_Move(atoms, rng);
        // Only the first entry counts, because the length passed below is 1. The trailing 0 is no
        // valid atom number and must not be looked at.
        const std::vector<int32_t> changed{atom, 0};
        Modify_SF(w, list, atoms, g, changed, 1, kind, code);
        ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
        // A new workspace and list keep the full calculation independent of anything the updates
        // have cached.
        StrFactor_Work_Type fresh;
        Hkl_List_Type full = Reflections_Of(s);
        Structure_Factors(fresh, atoms, g, full, code, s.Lambda);
        for (std::size_t i = 0; i < full.Ref.size(); ++i) {
          ASSERT_EQ(list.Ref[i].A, full.Ref[i].A) << s.Name << " " << code << " move " << move;
          ASSERT_EQ(list.Ref[i].B, full.Ref[i].B) << s.Name << " " << code << " move " << move;
          ASSERT_EQ(list.Ref[i].Fc, full.Ref[i].Fc);
          ASSERT_EQ(list.Ref[i].Phase, full.Ref[i].Phase);
        }
      }
    }
}

TEST(StructureFactorsModify, BadAtomNumberIsReportedAndChangesNothing) {
  const Reference_Structure& s = Reference()[3];
  const Space_Group_Type g = Group_Of(s);
  StrFactor_Work_Type w;
  Hkl_List_Type list = Reflections_Of(s);
  Structure_Factors(w, s.Atoms, g, list);
  const Hkl_List_Type before = list;
  // Atom 2 exists and 9 does not. One bad number makes the call fail, even though a good one
  // stands before it.
  const std::vector<int32_t> bad{2, 9};
  Modify_SF(w, list, s.Atoms, g, bad, 2);
  EXPECT_TRUE(Structure_Factors_Error());
  EXPECT_NE(Structure_Factors_Error_Text().find("Atom number 9"), std::string::npos);
  EXPECT_EQ(list.Ref[0].Fc, before.Ref[0].Fc);
  // A length beyond the array uses the entries there are.
  Modify_SF(w, list, s.Atoms, g, std::span<const int32_t>(bad.data(), 1), 5);
  EXPECT_FALSE(Structure_Factors_Error());
}

TEST(StructureFactorsThreads, ResultsDoNotDependOnTheNumberOfThreads) {
  const Reference_Structure& s = Reference()[3];
  const Space_Group_Type g = Group_Of(s);
  // A larger list than the reference: the reflections of a box, so that every thread has work.
  Hkl_List_Type base;
  // The list starts empty and grows by push_back, so NRef has to be set by hand once the box is
  // complete. The box has 13 * 13 * 7 = 1183 reflections.
  Init_Hkl_List(base, 0);
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = 0; l <= 6; ++l) {
        Hkl_Refl_Type r;
        r.H = {h, k, l};
        // This is s = 1/(2d) for a cell with right angles, the divisors being squared axes: 37.21
        // is 6.1 squared. For 1 0 0 it gives 0.5 / 6.1 = 0.082.
        r.S = 0.5f * std::sqrt(static_cast<float>(h * h) / 37.21f + static_cast<float>(k * k) / 59.29f +
                               static_cast<float>(l * l) / 86.49f);
        base.Ref.push_back(r);
      }
  base.NRef = static_cast<int32_t>(base.Ref.size());
  // The thread count is a setting of the whole process, so it is put back after the loop to leave
  // the later tests as they were.
  const int saved = omp_get_max_threads();
  std::vector<Hkl_List_Type> results;
  for (int threads : {1, 3, 8}) {
    omp_set_num_threads(threads);
    for (const char* code : {"XRA", "ELE", "NUC"}) {
      Atom_Site_List_Type atoms = s.Atoms;
      StrFactor_Work_Type w;
      Hkl_List_Type list = base;
      list.Ref[0].S = 0.0f;  // 0 0 0 carries the electron limit
      Structure_Factors(w, atoms, g, list, code, s.Lambda);
      // The list calculation is followed by one positional and one thermal update, so the stored
      // results depend on the parallel code of all three steps.
      atoms.Atoms[1].Pos[2] += 0.01f;
      const std::vector<int32_t> one{2};
      Modify_SF(w, list, atoms, g, one, 1, "CO", code);
      atoms.Atoms[0].Biso += 0.2f;
      const std::vector<int32_t> first{1};
      Modify_SF(w, list, atoms, g, first, 1, "TH", code);
      results.push_back(list);
    }
  }
  omp_set_num_threads(saved);
  // Results come in groups of three codes per thread count, and the first group is the run with
  // one thread. Entry 7, electrons with 8 threads, is compared with entry 1, electrons with 1
  // thread. Equality is exact, so sums must not be combined in an order that depends on the
  // threads.
  for (std::size_t i = 3; i < results.size(); ++i)
    for (std::size_t r = 0; r < base.Ref.size(); ++r) {
      ASSERT_EQ(results[i].Ref[r].A, results[i % 3].Ref[r].A) << i << " " << r;
      ASSERT_EQ(results[i].Ref[r].B, results[i % 3].Ref[r].B) << i << " " << r;
    }
}

// ---------------------------------------------------------------------------
// Single reflections
// ---------------------------------------------------------------------------
TEST(StructureFactorsSingle, SingleAndTableRoutinesGiveTheListValue) {
  for (const auto& s : Reference())
    for (const char* code : {"XRA", "NUC", "ELE"}) {
      const Space_Group_Type g = Group_Of(s);
      StrFactor_Work_Type w;
      Hkl_List_Type list = Reflections_Of(s);
      Structure_Factors(w, s.Atoms, g, list, code, s.Lambda);
      StrFactor_Work_Type t;
      // The wavelength matters only for the anomalous terms of X-rays, so the other two tables are
      // built without one.
      Build_Scattering_Tables(t, s.Atoms, code, std::string(code) == "XRA" ? std::optional<float>(s.Lambda) : std::nullopt);
      const char rad = code[0] == 'X' ? 'X' : code[0] == 'N' ? 'N' : 'E';
      for (std::size_t i = 0; i < list.Ref.size(); ++i) {
        const Hkl_Refl_Type& r = list.Ref[i];
        const float f2 = r.Fc * r.Fc;
        // Squaring doubles a relative error, hence 2e-5 here against 1e-5 for the parts of F. The
        // small constant covers reflections with almost zero intensity. For Fc = 100 the tolerance
        // is about 0.2.
        const float tol = 2e-5f * f2 + 1e-6f;
        float sf2 = 0;
        std::complex<float> f;
        // The routine takes s squared, not s. The empty braces mean that no derivatives are
        // wanted, and the last pointer asks for the complex F as well.
        Single_hkl_StrFactor(t, 'S', rad, r.H, r.S * r.S, s.Atoms, g, sf2, {}, &f);
        ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
        EXPECT_NEAR(sf2, f2, tol) << s.Name << " " << code << " " << i;
        EXPECT_NEAR(f.real(), r.A, 1e-5f * r.Fc + 1e-5f);
        EXPECT_NEAR(f.imag(), r.B, 1e-5f * r.Fc + 1e-5f);
        // The table routine reads the factors that the list calculation left in w, so it takes the
        // number of the reflection, counted from 1, in place of its indices. It works only with a
        // workspace filled for the same list.
        Table_hkl_StrFactor(w, 'S', rad, static_cast<int32_t>(i + 1), r.S * r.S, s.Atoms, g, sf2, {}, &f);
        ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
        EXPECT_NEAR(sf2, f2, tol) << s.Name << " " << code << " " << i;
      }
    }
}

TEST(StructureFactorsSingle, PowderModeAveragesFriedelMates) {
  const Reference_Structure& s = Reference()[3];  // acentric, anomalous scatterers
  const Space_Group_Type g = Group_Of(s);
  StrFactor_Work_Type t;
  Build_Scattering_Tables(t, s.Atoms, "XRA", s.Lambda);
  // The indices and their negatives form a Friedel pair. Their intensities are equal unless an
  // acentric structure has an imaginary anomalous term.
  const Hkl_Vector h{1, 2, 3}, mh{-1, -2, -3};
  const float s2 = 0.02f;
  float fp = 0, fm = 0, pw = 0;
  Single_hkl_StrFactor(t, 'S', 'X', h, s2, s.Atoms, g, fp);
  // The mode letter may be in lower case, here "s" and below "p".
  Single_hkl_StrFactor(t, 's', 'X', mh, s2, s.Atoms, g, fm);
  Single_hkl_StrFactor(t, 'p', 'X', h, s2, s.Atoms, g, pw);
  // Shows first that the pair really differs by more than rounding; otherwise the average below
  // would prove nothing.
  EXPECT_GT(std::fabs(fp - fm), 1e-3f * fp);
  // Powder lines contain both mates, so mode P gives the mean: intensities of 100 and 104 would
  // give 102.
  EXPECT_NEAR(pw, 0.5f * (fp + fm), 1e-5f * pw);
  // Without anomalous terms both modes agree.
  StrFactor_Work_Type plain;
  // No wavelength is given, so the anomalous terms stay zero and the two mates have equal
  // intensity.
  Build_Scattering_Tables(plain, s.Atoms, "XRA");
  Single_hkl_StrFactor(plain, 'S', 'X', h, s2, s.Atoms, g, fp);
  Single_hkl_StrFactor(plain, 'P', 'X', h, s2, s.Atoms, g, pw);
  EXPECT_NEAR(pw, fp, 1e-5f * fp);
  // An unknown radiation letter gives nothing.
  Single_hkl_StrFactor(plain, 'S', 'x', h, s2, s.Atoms, g, fp);
  EXPECT_EQ(fp, 0.0f);
}

/// Every parameter of every atom refined, codes 1, 2, ...; the multiplier of the
/// occupancy of the first atom negative.
int32_t Refine_Everything(Atom_Site_List_Type& atoms) {
  // Codes run without gaps through the atoms in the order position, occupancy, Biso, betas. An
  // isotropic atom uses 5 codes and an anisotropic one 11; the returned total is the length needed
  // for the derivative array.
  int32_t code = 0;
  for (auto& a : atoms.Atoms) {
    for (std::size_t i = 0; i < 3; ++i) {
      a.Pos_Code[i] = ++code;
      a.Pos_Multiplier[i] = 1.0f;
    }
    a.Occ_Code = ++code;
    a.Occ_Multiplier = 1.0f;
    a.Biso_Code = ++code;
    a.Biso_Multiplier = 1.0f;
    for (std::size_t m = 0; m < 6; ++m) {
      // Code 0 marks a parameter that is not refined, so the betas of an isotropic atom take no
      // place in the array.
      a.Aniso_Code[m] = a.Thermal_Kind == "aniso" ? ++code : 0;
      a.Aniso_Multiplier[m] = 1.0f;
    }
  }
  // One negative multiplier checks that its sign reaches the derivative. The value 0.5 differs
  // from 1 so that a scaling by the multiplier would be noticed too.
  atoms.Atoms[0].Occ_Multiplier = -0.5f;
  return code;
}

/// The parameter of refinement code c.
float& Parameter(Atom_Site_List_Type& atoms, int32_t c) {
  // Searches for the code and returns the value itself, not a copy, so that a test can shift it in
  // place. The reference holds only while the atom vector is not resized.
  for (auto& a : atoms.Atoms) {
    for (std::size_t i = 0; i < 3; ++i)
      if (a.Pos_Code[i] == c) return a.Pos[i];
    if (a.Occ_Code == c) return a.Occ;
    if (a.Biso_Code == c) return a.Biso;
    for (std::size_t m = 0; m < 6; ++m)
      if (a.Aniso_Code[m] == c) return a.Aniso[m];
  }
  // Reached only for a code that Refine_Everything did not give out, which would be a mistake in
  // the test itself.
  throw std::logic_error("no parameter");
}

TEST(StructureFactorsSingle, DerivativesAgreeWithCentralDifferences) {
  for (const auto& s : Reference())
    for (const char mode : {'S', 'P'})
      for (const char rad : {'X', 'N'}) {
        const Space_Group_Type g = Group_Of(s);
        Atom_Site_List_Type atoms = s.Atoms;
        const int32_t n = Refine_Everything(atoms);
        StrFactor_Work_Type t;
        Build_Scattering_Tables(t, atoms, rad == 'X' ? "XRA" : "NUC", s.Lambda);
        // Entry 2 is the third reflection, the one that the table routine is later asked for as
        // number 3.
        const Hkl_Vector h = s.Reflections[2].H;
        const float s2 = static_cast<float>(s.Reflections[2].S * s.Reflections[2].S);
        std::vector<float> deri(static_cast<std::size_t>(n), 0.0f);
        float sf2 = 0;
        Single_hkl_StrFactor(t, mode, rad, h, s2, atoms, g, sf2, deri);
        ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
        // The largest derivative sets the scale of the tolerance. A small one is the difference of
        // two nearly equal intensities in single precision, so its own size would be too strict a
        // measure.
        float scale = 0;
        for (float d : deri) scale = std::max(scale, std::fabs(d));
        for (int32_t c = 1; c <= n; ++c) {
          // The choice goes by magnitude, not by kind: any value below 0.1, such as a beta of
          // 0.004 or a coordinate of 0.05, gets the smaller step. A step of 1e-3 would be a
          // quarter of that beta and spoil the difference quotient. The first occupancy always
          // gets the larger step.
          const bool beta = c > 0 && std::fabs(Parameter(atoms, c)) < 0.1f && &Parameter(atoms, c) != &atoms.Atoms[0].Occ;
          const float step = beta ? 1e-4f : 1e-3f;
          float& p = Parameter(atoms, c);
          const float p0 = p;
          float up = 0, down = 0;
          p = p0 + step;
          Single_hkl_StrFactor(t, mode, rad, h, s2, atoms, g, up);
          p = p0 - step;
          Single_hkl_StrFactor(t, mode, rad, h, s2, atoms, g, down);
          // The old value is restored exactly from p0. Adding the step back could leave a rounding
          // error that would shift the base point of the later codes.
          p = p0;
          float numeric = (up - down) / (2.0f * step);
          // Only the sign of the multiplier enters the derivative, not its size. If the intensity
          // changes by 40 per unit of occupancy, the multiplier -0.5 gives -40 and not -20.
          if (c == atoms.Atoms[0].Occ_Code) numeric = -numeric;  // negative multiplier
          EXPECT_NEAR(deri[Slot(c)], numeric, 2e-3f * scale + 1e-3f * std::fabs(numeric))
              << s.Name << " " << mode << rad << " code " << c;
        }
        // Table routine: the same derivatives for the tabulated reflection.
        StrFactor_Work_Type w;
        Hkl_List_Type list = Reflections_Of(s);
        // The workspace is filled with the refined atoms after all of them are back at their
        // starting values, so both routines differentiate at the same point.
        Structure_Factors(w, atoms, g, list, rad == 'X' ? "XRA" : "NUC", s.Lambda);
        std::vector<float> deri_table(static_cast<std::size_t>(n), 0.0f);
        Table_hkl_StrFactor(w, mode, rad, 3, s2, atoms, g, sf2, deri_table);
        for (int32_t c = 1; c <= n; ++c)
          EXPECT_NEAR(deri_table[Slot(c)], deri[Slot(c)], 1e-4f * scale) << s.Name << " code " << c;
      }
}

TEST(StructureFactorsSingle, DerivativesAddOnlyAtRefinedCodes) {
  const Reference_Structure& s = Reference()[1];
  const Space_Group_Type g = Group_Of(s);
  Atom_Site_List_Type atoms = s.Atoms;
  // Only the x coordinate of the first atom is refined, with code 2; the two zeros leave y and z
  // fixed.
  atoms.Atoms[0].Pos_Code = {2, 0, 0};
  atoms.Atoms[0].Pos_Multiplier = {1.0f, 0.0f, 0.0f};
  StrFactor_Work_Type t;
  Build_Scattering_Tables(t, atoms, "XRA", s.Lambda);
  // The values 5 and 7 stand at codes that no parameter uses and must survive unchanged, while the
  // entry between them receives the derivative.
  std::vector<float> deri{5.0f, 0.0f, 7.0f};
  float sf2 = 0;
  Single_hkl_StrFactor(t, 'S', 'X', {1, 2, 1}, 0.05f, atoms, g, sf2, deri);
  EXPECT_EQ(deri[0], 5.0f);
  EXPECT_EQ(deri[2], 7.0f);
  EXPECT_NE(deri[1], 0.0f);
  // Code 4 lies beyond the three entries of the array. The routine has to report this instead of
  // writing past the end.
  atoms.Atoms[0].Pos_Code = {4, 0, 0};
  Single_hkl_StrFactor(t, 'S', 'X', {1, 2, 1}, 0.05f, atoms, g, sf2, deri);
  EXPECT_TRUE(Structure_Factors_Error());
}

TEST(StructureFactorsSingle, SpeciesRoutineGivesAllThreeRadiations) {
  for (const auto& s : Reference()) {
    const Space_Group_Type g = Group_Of(s);
    Atom_Site_List_Type atoms = s.Atoms;
    Species_Factors_Type sp;
    bool ok = false;
    std::string mess;
    // Takes the atoms as changeable because it stores the species number in each of them. It must
    // therefore run before Species_hkl_StrFactors, which receives the same atoms and the species
    // record.
    Set_Species_Form_Factors(atoms, sp, ok, mess, s.Lambda);
    ASSERT_TRUE(ok) << mess;
    for (std::size_t i = 0; i < s.Reflections.size(); i += 5) {
      const auto& r = s.Reflections[i];
      std::complex<float> fn, fx, fe;
      // This routine takes real-valued indices, so the integers of the reference are converted.
      const HklR_Vector h{static_cast<float>(r.H[0]), static_cast<float>(r.H[1]), static_cast<float>(r.H[2])};
      const float s2 = static_cast<float>(r.S * r.S);
      Species_hkl_StrFactors(h, s2, atoms, g, sp, fn, fx, fe);
      ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
      // The tolerance is relative with a small constant added, so that extinct reflections can
      // pass. For |F| = 50 it is 2e-5 * 50 + 1e-5 = 0.00101.
      const auto near = [](std::complex<float> a, std::complex<double> b, double scale) {
        return std::abs(std::complex<double>(a) - b) <= 2e-5 * scale + 1e-5;
      };
      EXPECT_TRUE(near(fx, r.Fx, std::abs(r.Fx))) << s.Name << " " << fx << " " << r.Fx;
      EXPECT_TRUE(near(fn, r.Fn, std::abs(r.Fn))) << s.Name << " " << fn << " " << r.Fn;
      // The routine returns the electron sum without the factor constant / s^2, which has to be
      // applied before the comparison. This needs a reflection with s above zero.
      const std::complex<float> fe_mb = fe * (Mott_Bethe_Constant / s2);
      EXPECT_TRUE(near(fe_mb, r.Fe, std::abs(r.Fe))) << s.Name << " " << fe_mb << " " << r.Fe;
    }
  }
}

// ---------------------------------------------------------------------------
// Scattering tables and their listings
// ---------------------------------------------------------------------------
/// The records a routine writes on a scratch unit.
std::vector<std::string> Unit_Output(const std::function<void(int32_t)>& write) { return atoms_test::Capture(write); }

// Compares without outer blanks, so indentation and trailing padding of a listing are not checked,
// but the spacing inside the line is.
bool Has_Line(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return Trim_Text(l) == Trim_Text(text); });
}

TEST(StructureFactorsTables, CosineAndSineOfPhasesInCycles) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-300.0, 300.0);
  // The multiples of an eighth cover every boundary where a reduction to one octant or quadrant
  // could choose the wrong sign. The values next to 0 and 1 test the ends of the cycle.
  std::vector<double> phases{0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0, -0.25, 1e-9, 0.999999999};
  for (int i = 0; i < 20000; ++i) phases.push_back(u(rng));
  for (const double t : phases) {
    float c = 0, s = 0;
    SF_Cos_Sin_Cycles(t, c, s);
    // Within the rounding to single precision (exact zeros where the phase is a whole quarter).
    EXPECT_NEAR(c, std::cos(Two_Pi_SF * t), 6e-8) << t;
    EXPECT_NEAR(s, std::sin(Two_Pi_SF * t), 6e-8) << t;
  }
  // Phases of absurd positions: whole cycles far beyond any integer type still give a
  // defined value (a phase of whole cycles, or half cycles, at these magnitudes).
  for (const double t : {3.2e22, -3.2e22, 1e300, 4503599627370496.5, -1.5e15 - 0.5}) {
    float c = 0, s = 0;
    SF_Cos_Sin_Cycles(t, c, s);
    // The whole cycles are removed before multiplying by two pi. Done the other way round, the
    // rounded product would be far from the true angle at this size.
    EXPECT_NEAR(c, std::cos(Two_Pi_SF * (t - std::floor(t))), 6e-8) << t;
    EXPECT_NEAR(s, 0.0f, 6e-8) << t;
  }
}

TEST(StructureFactorsTables, NearestAnodeWavelength) {
  EXPECT_EQ(Nearest_Anode_Index(1.5406f), 3);
  EXPECT_EQ(Nearest_Anode_Index(1.0f), 4);
  // The numbers run from the longest wavelength to the shortest. Halfway between two of them, here
  // at about 2.1131, the lower number is expected.
  EXPECT_EQ(Nearest_Anode_Index(0.5f * (2.28988f + 1.93631f)), 1);
  // Outside the tabulated range the nearest end is taken, 5 for very short and 1 for very long
  // wavelengths.
  EXPECT_EQ(Nearest_Anode_Index(0.1f), 5);
  EXPECT_EQ(Nearest_Anode_Index(3000.0f), 1);
}

TEST(StructureFactorsTables, XrayListingAndMissingSpecies) {
  Atom_Site_List_Type atoms = Two_Atoms("ZN", "O");
  Hkl_List_Type list;
  Init_Hkl_List(list, 1);
  list.Ref[0].S = 0.2f;
  StrFactor_Work_Type w;
  // The table routine is called directly here, so the test sizes the arrays itself: AF0 for two
  // atoms times one reflection, the anomalous terms for two atoms.
  w.AF0.assign(2, 0.0f);
  w.AFP.assign(2, 0.0f);
  w.AFPP.assign(2, 0.0f);
  const auto lines = Unit_Output([&](int u) { Create_Table_AF0_Xray(w, list, atoms, std::nullopt, u); });
  EXPECT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
  EXPECT_TRUE(Has_Line(lines, "  Missed lambda, anomalous dipersion corrections not applied"));
  EXPECT_TRUE(Has_Line(lines, "   Number of chemically different species:   2"));
  EXPECT_EQ(w.AFP[0], 0.0f);
  EXPECT_GT(w.AF0[0], w.AF0[1]);
  atoms.Atoms[1].Scat_Symbol = "Qq";
  // The value -1 shows below that no factors are written once a species is missing. AFP is filled
  // as the species are found, so zinc's term is already set when the unknown second species stops
  // the routine.
  w.AF0.assign(2, -1.0f);
  const auto failed = Unit_Output([&](int u) { Create_Table_AF0_Xray(w, list, atoms, 1.5406f, u); });
  EXPECT_TRUE(Structure_Factors_Error());
  // The message shows the symbol in lower case and padded to four characters, hence the extra
  // blanks after qq.
  EXPECT_EQ(Trim_Text(Structure_Factors_Error_Text()), "The Species qq   was not found");
  EXPECT_EQ(w.AF0[0], -1.0f);
  EXPECT_TRUE(Has_Line(failed, "   Number of chemically different species:   1"));
  EXPECT_NE(w.AFP[0], 0.0f);  // Zn at Cu K-alpha1
}

TEST(StructureFactorsTables, FermiLengthsAndTheirListing) {
  Atom_Site_List_Type atoms = Two_Atoms("Mn", "O");
  // The same element in another case must count as one species and give both atoms the same
  // length.
  atoms.Atoms[1].Chem_Symbol = "mn";
  StrFactor_Work_Type w;
  w.AFP.assign(2, 0.0f);
  const auto lines = Unit_Output([&](int u) { Create_Table_Fermi_Lengths(w, atoms, u); });
  EXPECT_FALSE(Structure_Factors_Error());
  EXPECT_EQ(w.AFP[0], w.AFP[1]);
  // Manganese is one of the few elements with a negative neutron scattering length, so the sign of
  // the table is checked as well.
  EXPECT_LT(w.AFP[0], 0.0f);
  EXPECT_TRUE(Has_Line(lines, "   Number of chemically different species:   1"));
  atoms.Atoms[0].Chem_Symbol = "Xq";
  Create_Table_Fermi_Lengths(w, atoms);
  EXPECT_TRUE(Structure_Factors_Error());
  EXPECT_EQ(Trim_Text(Structure_Factors_Error_Text()), "The Fermi Length of Species XQ   was not found");
}

TEST(StructureFactorsTables, StrFactorListLayout) {
  Hkl_List_Type list;
  Init_Hkl_List(list, 1);
  list.Ref[0].H = {1, -2, 3};
  list.Ref[0].Mult = 4;
  list.Ref[0].S = 0.25f;
  list.Ref[0].Fc = 10.0f;
  list.Ref[0].Phase = 90.0f;
  list.Ref[0].B = 10.0f;
  const auto lines = Unit_Output([&](int u) { Write_StrFactor_List(u, list, "nuc"); });
  // The lower-case code "nuc" must still select the heading for neutrons.
  EXPECT_TRUE(Has_Line(lines, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)"));
  // The fifth and sixth values are s = 0.25 and d = 1/(2s) = 2. A phase of 90 degrees goes with A
  // = 0 and B = 10, and the value 100 is Fc squared.
  EXPECT_EQ(lines.back(),
            "   1  -2   3    4       0.25000       2.00000      10.00000      90.00000       0.00000      10.00000"
            "       100.000       1");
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
  // The part before the underscore gives the kind of data in either case and the rest names the
  // species. The line "title" has no such keyword and is passed over.
  Read_Additional_Scattering(Lines_Of({"title", "b_Mn -0.40 0.01", "DELT_Mn 0.5 2.5",
                                       "xcoeff_O 1 2 3 4 5 6 7 8 0.5"}),
                             add, ok, mess);
  ASSERT_TRUE(ok) << mess;
  // Each line makes its own entry, even though two of them are for Mn. The length is therefore at
  // index 0, the anomalous terms at 1 and the X-ray coefficients at 2.
  ASSERT_EQ(add.Species_Count, 3);
  EXPECT_EQ(add.Species_Symbol[0], "Mn    ");
  EXPECT_FLOAT_EQ(add.Br[0], -0.40f);
  EXPECT_FLOAT_EQ(add.Bi[0], 0.01f);
  EXPECT_FLOAT_EQ(add.Dfpp[1], 2.5f);
  EXPECT_FLOAT_EQ(add.Xray_Coeffs[2].b[3], 8.0f);
  EXPECT_FLOAT_EQ(add.Xray_Coeffs[2].c, 0.5f);
  // The anomalous terms need two numbers. With only one the reading fails, and the message quotes
  // the whole line.
  Read_Additional_Scattering(Lines_Of({"DELT_Mn 0.5"}), add, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mess, "Error reading anomalous scattering terms on line containing: DELT_Mn 0.5");
  std::vector<std::string> many(20, "B_O 0.58 0");
  Read_Additional_Scattering(Lines_Of(many), add, ok, mess);
  EXPECT_TRUE(ok);
  // The count starts again at each reading, so the entries of earlier calls do not use up the
  // limit of 20. Repeated species are counted separately.
  EXPECT_EQ(add.Species_Count, 20);
  // Entry 21 is one too many and turns the result into a failure.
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
  // The second atom has been linked to species 2, counted from 1.
  EXPECT_EQ(atoms.Atoms[1].Link_Index[Species_Link], 2);
  EXPECT_EQ(atoms.Atoms[0].Atomic_Z, 25);
  EXPECT_LT(sp.Br[0], -0.3f);  // a length of 0.0 does not override the tabulated one
  // Real and imaginary lengths are treated separately: the zero real part is passed over, while
  // the imaginary part from the same line is used.
  EXPECT_FLOAT_EQ(sp.Bi[0], 0.02f);
  // The values supplied for oxygen replace the tabulated anomalous terms at this wavelength.
  EXPECT_FLOAT_EQ(sp.Dfp[1], 0.5f);
  EXPECT_FLOAT_EQ(sp.Dfpp[1], 0.7f);
  EXPECT_EQ(sp.Xray_Coeffs[1].Z, 8);
  EXPECT_TRUE(Has_Line(lines, "  WAVELENGTH:   1.540600 Angstroms"));
  // An ion that the table lacks is its neutral atom, with a warning; a symbol that names
  // no element is refused.
  atoms.Atoms[1].Scat_Symbol = "O-5";
  Set_Species_Form_Factors(atoms, sp, ok, mess);
  EXPECT_TRUE(ok) << mess;
  EXPECT_EQ(Structure_Factors_Warning_Text(),
            "The X-ray form factor of the ion O-5 is not tabulated: that of O is used");
  atoms.Atoms[1].Scat_Symbol = "Qz";
  Set_Species_Form_Factors(atoms, sp, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mess, "Error: X-ray scattering form factor coefficients not found for qz  ");
}

}  // namespace

namespace {

/// cctbx's |F| of the CIF files with ionic type symbols (tools/structure_factors/make_ionic_fixture.py).
struct Ionic_Reflection {
  // Only amplitudes are stored, so these comparisons do not cover phases. S is sin(theta)/lambda,
  // as in the other lists.
  HklR_Vector H{};
  float S = 0, Fx = 0, Fn = 0, Fe = 0;
};

std::map<std::string, std::vector<Ionic_Reflection>> Ionic_Reference() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/ionic/ionic_reference.txt");
  std::map<std::string, std::vector<Ionic_Reflection>> files;
  // Points to the list of the file being read. The elements of a std::map stay in place when
  // others are added, so the pointer remains valid. It is null until the first "file" line, which
  // must come before any reflection.
  std::vector<Ionic_Reflection>* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("file ", 0) == 0) {
      // Everything after the five characters "file " is the name, so it may contain blanks.
      current = &files[line.substr(5)];
      continue;
    }
    std::istringstream w(line);
    Ionic_Reflection r;
    w >> r.H[0] >> r.H[1] >> r.H[2] >> r.S >> r.Fx >> r.Fn >> r.Fe;
    current->push_back(r);
  }
  return files;
}

}  // namespace

// Quartz, corundum and Y2O3 as their CIF files give them, with ionic type symbols ("Si4+",
// "Al3+", "Y3+", "O2-"): the X-ray, neutron and electron structure factors are cctbx's.
TEST(IonicSpecies, CifFilesWithIonicTypeSymbolsGiveTheStructureFactorsOfCctbx) {
  const auto reference = Ionic_Reference();
  // The reader does not check whether the file could be opened. A missing file gives an empty map,
  // which is caught here instead of passing with no iteration.
  ASSERT_EQ(reference.size(), 3u);
  for (const auto& [name, reflections] : reference) {
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(std::string(ORVL_TEST_DATA) + "/ionic/" + name, cell, group, atoms, "CIF");
    ASSERT_FALSE(Formats_Error()) << name << Formats_Error_Text();
    // Makes sure that a charge really came through from the CIF file; with neutral symbols the
    // comparison would no longer test ions.
    ASSERT_NE(atoms.Atoms[0].Scat_Symbol.find_first_of("+-"), std::string::npos) << name;
    Species_Factors_Type sp;
    bool ok = false;
    std::string mess;
    // Called without a wavelength, so the factors contain no anomalous terms.
    Set_Species_Form_Factors(atoms, sp, ok, mess);
    ASSERT_TRUE(ok) << name << ": " << mess;
    // These ions are tabulated. A warning would mean that a neutral atom had been used in place of
    // one.
    EXPECT_FALSE(Structure_Factors_Warning()) << Structure_Factors_Warning_Text();
    for (const Ionic_Reflection& r : reflections) {
      std::complex<float> fn, fx, fe;
      const float s2 = r.S * r.S;
      Species_hkl_StrFactors(r.H, s2, atoms, group, sp, fn, fx, fe);
      ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
      // The tolerance is 0.2 per cent but never less than 0.002, so that nearly extinct
      // reflections do not need impossible accuracy. Neutron amplitudes are smaller and have the
      // lower floor of 0.0002.
      EXPECT_NEAR(std::abs(fx), r.Fx, 2e-3f * std::max(1.0f, r.Fx)) << name << " " << r.H[0] << r.H[1] << r.H[2];
      EXPECT_NEAR(std::abs(fn), r.Fn, 2e-3f * std::max(0.1f, r.Fn)) << name << " " << r.H[0] << r.H[1] << r.H[2];
      // The electron sum comes without the Mott-Bethe factor, so constant / s^2 is applied to its
      // amplitude here.
      EXPECT_NEAR(std::abs(fe) * Mott_Bethe_Constant / s2, r.Fe, 2e-3f * std::max(1.0f, r.Fe))
          << name << " " << r.H[0] << r.H[1] << r.H[2];
    }
    // The tables of the reflection lists find the ions too.
    StrFactor_Work_Type work;
    Build_Scattering_Tables(work, atoms, "XRA");
    EXPECT_FALSE(Structure_Factors_Error()) << name << ": " << Structure_Factors_Error_Text();
  }
}

/// cctbx's |F| of two CIF files whose species come from a label or a neutral type symbol
/// (tools/structure_factors/make_element_rules_fixture.py): per file the element of each site.
struct Species_File {
  std::vector<std::pair<std::string, std::string>> Sites;  // label, element
  std::vector<Ionic_Reflection> Reflections;
};

std::map<std::string, Species_File> Species_Reference() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/element_rules/element_rules_reference.txt");
  std::map<std::string, Species_File> files;
  Species_File* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string word;
    w >> word;
    if (word == "file") {
      w >> word;
      // A reference into the map stays valid as more files are added. "site" and reflection lines
      // go to this entry, so a "file" line has to come first.
      current = &files[word];
    } else if (word == "site") {
      std::string label, element;
      w >> label >> element;
      current->Sites.emplace_back(label, element);
    } else {
      Ionic_Reflection r;
      // The first word, already taken from the other stream, was the index h. The line is
      // therefore read again from its start.
      std::istringstream v(line);
      v >> r.H[0] >> r.H[1] >> r.H[2] >> r.S >> r.Fx >> r.Fn;
      current->Reflections.push_back(r);
    }
  }
  return files;
}

// Water named only by its label ("Wat5", as hemimorphite's file gives it) is oxygen, and the
// type symbols "Co0" and "As0" name the neutral atoms: the species every program of the suite
// takes (the control-file builder's), so that the X-ray and neutron structure factors are
// cctbx's for the oxygen, cobalt and arsenic of these files.
TEST(IonicSpecies, WaterLabelsAndNeutralTypeSymbolsAreTheElementsTheyStandFor) {
  const auto reference = Species_Reference();
  ASSERT_EQ(reference.size(), 2u);
  for (const auto& [name, file] : reference) {
    SCOPED_TRACE(name);
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(std::string(ORVL_TEST_DATA) + "/element_rules/" + name, cell, group, atoms, "CIF");
    ASSERT_FALSE(Formats_Error()) << Formats_Error_Text();
    // Sites are compared by position, so the reader must keep the order and number of the
    // reference file.
    ASSERT_EQ(atoms.Atoms.size(), file.Sites.size());
    for (std::size_t i = 0; i < atoms.Atoms.size(); ++i) {
      EXPECT_EQ(atoms.Atoms[i].Label, file.Sites[i].first);
      EXPECT_EQ(atoms.Atoms[i].Chem_Symbol, file.Sites[i].second) << atoms.Atoms[i].Label;
      // Species_Element must leave a symbol that is already an element as it is, so applying it
      // twice does no harm.
      EXPECT_EQ(Species_Element(atoms.Atoms[i].Chem_Symbol), atoms.Atoms[i].Chem_Symbol) << atoms.Atoms[i].Label;
    }
    Species_Factors_Type sp;
    bool ok = false;
    std::string mess;
    Set_Species_Form_Factors(atoms, sp, ok, mess);
    ASSERT_TRUE(ok) << mess;
    // A fixed number guards against a truncated reference file, which would otherwise pass with
    // fewer comparisons.
    ASSERT_EQ(file.Reflections.size(), 30u);
    for (const Ionic_Reflection& r : file.Reflections) {
      std::complex<float> fn, fx, fe;
      // The electron factor is calculated as well but not compared, because this reference holds
      // only X-ray and neutron amplitudes.
      Species_hkl_StrFactors(r.H, r.S * r.S, atoms, group, sp, fn, fx, fe);
      ASSERT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
      EXPECT_NEAR(std::abs(fx), r.Fx, 2e-3f * std::max(1.0f, r.Fx)) << r.H[0] << r.H[1] << r.H[2];
      EXPECT_NEAR(std::abs(fn), r.Fn, 2e-3f * std::max(0.1f, r.Fn)) << r.H[0] << r.H[1] << r.H[2];
    }
    StrFactor_Work_Type work;
    Build_Scattering_Tables(work, atoms, "XRA");
    EXPECT_FALSE(Structure_Factors_Error()) << Structure_Factors_Error_Text();
  }
}

TEST(IonicSpecies, SpeciesInEveryWrittenFormAndIonsTheTableLacks) {
  // The normalised form puts the sign before the digit and the element in its usual case. A sign
  // alone means a charge of 1 and a zero charge is dropped, so "O-" gives "O-1" and "Fe0+" gives
  // "Fe". Names that are not an element with a charge, such as "MFE3" or "C(11)", come back
  // unchanged.
  const std::pair<const char*, const char*> names[] = {
      {"Si4+", "Si+4"}, {"si+4", "Si+4"}, {"SI4+", "Si+4"}, {"O2-", "O-2"}, {"O-2", "O-2"}, {"O-", "O-1"},
      {"o1-", "O-1"},   {"Fe0+", "Fe"},   {" Fe ", "Fe"},   {"Cl", "Cl"},   {"Ob", "Ob"},   {"MFE3", "MFE3"},
      {"C(11)", "C(11)"}, {"Y3+", "Y+3"}};
  for (const auto& [written, normalised] : names) EXPECT_EQ(Normalised_Species(written), normalised) << written;
  // The charge is read from the normalised form, sign first; a symbol without a sign has charge 0.
  EXPECT_EQ(Species_Charge("O-2"), -2);
  EXPECT_EQ(Species_Charge("Si+4"), 4);
  EXPECT_EQ(Species_Charge("Fe"), 0);
  // An ion that the X-ray table lacks is taken as its neutral atom, with a warning.
  Atom_Site_List_Type atoms;
  Allocate_Atom_List(1, atoms);
  atoms.Atoms[0].Chem_Symbol = "Si";
  // Written as a CIF file would have it. The warning below names it as Si+2, so the symbol is
  // normalised before the search.
  atoms.Atoms[0].Scat_Symbol = "Si2+";
  atoms.Atoms[0].Occ = 1.0f;
  Species_Factors_Type sp;
  bool ok = false;
  std::string mess;
  Set_Species_Form_Factors(atoms, sp, ok, mess);
  ASSERT_TRUE(ok) << mess;
  EXPECT_TRUE(Structure_Factors_Warning());
  EXPECT_EQ(Structure_Factors_Warning_Text(),
            "The X-ray form factor of the ion Si+2 is not tabulated: that of Si is used");
  // The record carries the label of the neutral atom, which shows whose coefficients were taken.
  EXPECT_EQ(Pad_Text(sp.Xray_Coeffs[0].Label, 4), "si  ");
  // The neutron length belongs to the element, so it is found even though the X-ray table lacks
  // the ion.
  EXPECT_GT(std::fabs(sp.Br[0]), 0.1f);
}

}  // namespace orvl
