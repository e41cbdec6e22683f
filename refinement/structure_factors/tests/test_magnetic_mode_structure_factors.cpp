// Structure factors of magnetic symmetry-mode phases (Jbt = -6): the geometry built from
// the amplitudes and both intensities against the numpy reference of
// tools/magnetic_sf/magnetic_sf_oracle.py --modes (data/magnetic_modes_oracle.txt), every
// derivative (atom slots and amplitudes of the three kinds) against central differences,
// empty sites and moments of length 0, the parts a reflection's kind selects, and domains.
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/modes_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/magnetic_mode_structure_factors.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/structure_factors/mode_structure_factors.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"

namespace ks {
namespace {

struct Oracle_Type {
  struct Site {
    std::array<double, 3> X;
    double Occ;
    std::array<double, 3> M;
  };
  std::map<std::string, Site> Sites;
  struct Refl {
    std::array<float, 3> H;
    double Nuclear, Magnetic;
  };
  std::vector<Refl> Reflections;
  /// The group as a control file lists it (reduced operators, centring and anti-centring
  /// translations), when the reference gives it.
  std::vector<std::string> Operators, Centring, Anti_Centring;
};

Oracle_Type Read_Oracle(const std::string& name = "magnetic_modes_oracle.txt") {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in.good());
  Oracle_Type o;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "site") {
      std::string label;
      Oracle_Type::Site s{};
      w >> label >> s.X[0] >> s.X[1] >> s.X[2] >> s.Occ >> s.M[0] >> s.M[1] >> s.M[2];
      o.Sites[label] = s;
    } else if (key == "refl") {
      Oracle_Type::Refl r{};
      w >> r.H[0] >> r.H[1] >> r.H[2] >> r.Nuclear >> r.Magnetic;
      o.Reflections.push_back(r);
    } else if (key == "op") {
      orvl::Int_Matrix_3x3 r{};
      orvl::Real_Vector_3 t{};
      int tr = 0;
      for (auto& row : r)
        for (auto& v : row) w >> v;
      w >> t[0] >> t[1] >> t[2] >> tr;
      std::string text;
      orvl::Sym_Op_To_Text(r, t, text, 40);
      o.Operators.push_back("SYMM_" + std::to_string(o.Operators.size() + 1) + "  " + orvl::Trim_Text(text) +
                            (tr > 0 ? ",+1" : ",-1"));
    } else if (key == "cen" || key == "anti") {
      float x = 0, y = 0, z = 0;
      w >> x >> y >> z;
      (key == "cen" ? o.Centring : o.Anti_Centring).push_back(orvl::Fortran_Write("(3f10.6)", x, y, z));
    }
  }
  return o;
}

constexpr std::array<float, 3> Cell_Lengths{5.6f, 7.7f, 5.4f};

float S2_Of(const std::array<float, 3>& h) {
  float s = 0.0f;
  for (std::size_t i = 0; i < 3; ++i) s += (h[i] / Cell_Lengths[i]) * (h[i] / Cell_Lengths[i]);
  return 0.25f * s;
}

/// Phase 1 of the store: the fixture of the reference script (BNS 62.448, neutrons), Mn1
/// magnetic and anisotropic, O1 nuclear; two displacive, two magnetic and one occupational
/// amplitude.
class Magnetic_Mode_Test : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();

  void SetUp() override {
    setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
    Limits_Type& limits = run.Limits;
    Model_Type& model = run.Model;
    Patterns_Type& patterns = run.Patterns;
    Reflections_Type& reflections = run.Reflections;
    Profile_Work_Type& profile_work = run.Profile_Work;
    Lsq_Work_Type& lsq = run.Lsq;
    limits.MaxREFLX = 20;
    limits.MaxPOINT = 10;
    limits.MaxPARAM = 40;
    limits.MaxOVERL = 10;
    model.NPATTERNS = 1;
    model.NPHASE = 1;
    ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
    model.CODES_SPLIT = true;
    model.NPAR_REFINED = 0;
    Phase_Data_Type& pd = model.Phase_Data_Set(1);
    pd = Phase_Data_Type{};
    pd.Items.Jbt = Kind_Of(-6);
    pd.Items.Isy = Symmetry_Input::Magnetic_Group;
    pd.Items.Magnetic_Group = -1;
    Use_Group("546");
    orvl::Set_Cell_Metrics({5.6f, 7.7f, 5.4f}, {90, 90, 90}, pd.Cell);
    model.Phase_Pattern_Data(1, 1).Pattern_Cell = {5.6f, 7.7f, 5.4f, 90, 90, 90};
    model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::Neutrons;
    Species_Slots_Type sl;
    sl.NUM_SPECIES = 3;
    sl.Symbol(1) = "MN";
    sl.Fp(1) = -0.373f;
    sl.Symbol(2) = "O";
    sl.Fp(2) = 0.5803f;
    orvl::Set_Magnetic_Form_Table();
    const auto& e = orvl::Magnetic_Form_Entry(orvl::Magnetic_Form, orvl::Magnetic_Form_Position("MMN2"));
    for (std::size_t i = 0; i < 7; ++i) sl.Coef(3)[i] = e.Coeff[i];
    sl.Symbol(3) = "MMN2";
    run.Structure_Factors.SPECIES_SLOTS(1) = sl;
    model.NATM(1) = 2;
    Atom(1, "Mn1", 3, {0.10f, 0.13f, 0.30f, 0.3f, 0.9f, 0.5f, 0.0f, 0.0f}, {0.004f, 0.002f, 0.005f, 0.0005f, 0.0f, 0.0003f}, 1, 3);
    Atom(2, "O1", 0, {0.32f, 0.21f, 0.61f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f}, {}, 2, 0);
    pd.V_MODES = {{1, "Mn1", "GM1", 1.0f, 0.01f, 0.0f, 0.02f}, {2, "O1", "GM4", 0.5f, 0.0f, 0.0f, 0.03f},
                  {2, "Mn1", "GM4", 1.0f, 0.02f, 0.01f, 0.0f}};
    pd.M_MODES = {{1, "Mn1", "mGM1", 1.0f, 0.2f, 0.0f, 0.1f}, {2, "Mn1", "mGM2", 1.0f, 0.0f, 0.15f, 0.0f}};
    pd.O_MODES = {{1, "O1", -0.5f, "GM1"}, {1, "Mn1", 0.3f, "GM1"}};
    pd.Items.N_Modes = 2;
    pd.Items.N_Mag_Modes = 2;
    pd.N_Occ_Modes = 1;
    pd.Items.Furth = 5;
    const float amp[5] = {0.5f, -0.3f, 2.0f, 1.0f, 0.1f};
    for (std::int32_t k = 1; k <= 5; ++k) Amplitude(k).Value = amp[k - 1];
    reflections.IHKL(1, 1) = 2;
    run.Cycle.MODES_READY(1) = 0;
  }
  void TearDown() override {
    run.Model.Phase_Data_Set(1) = Phase_Data_Type{};
    for (std::int32_t a = 1; a <= Mode_Parallel_Atoms + 8; ++a) {
      run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
      for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(a, q) = Param_Slot_Type{0.0f, 0.0f, 0};
      for (std::int32_t k = 1; k <= 2; ++k) run.Model.Atom_Pattern_Items(a, k, 1).I = 0;
    }
    for (std::int32_t k = 1; k <= 5; ++k) Amplitude(k) = Param_Slot_Type{0.0f, 0.0f, 0};
    run.Model.NATM(1) = 0;
    run.Model.NPHASE = 0;
    run.Model.NPAR_REFINED = 0;
    run.Cycle.MODES_READY(1) = 0;
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  }
  void Atom(std::int32_t a, const char* label, std::int32_t nt, std::array<float, 8> v, std::array<float, 6> beta,
            std::int32_t species, std::int32_t mag_species) {
    run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
    run.Model.Atom_Data_Set(a).Label = label;
    run.Model.Atom_Data_Set(a).Items.N_t = nt;
    for (std::int32_t q = 1; q <= 8; ++q) run.Model.ATOM_PARAMS(a, q).Value = v[static_cast<std::size_t>(q - 1)];
    for (std::int32_t q = 0; q < 6; ++q) run.Model.ATOM_PARAMS(a, Atom_Slot::Beta11 + q).Value = beta[static_cast<std::size_t>(q)];
    run.Model.Atom_Pattern_Items(a, 1, 1).I = species;
    run.Model.Atom_Pattern_Items(a, 2, 1).I = mag_species;
  }
  Param_Slot_Type& Amplitude(std::int32_t k) { return run.Model.PHASE_PARAMS(1, Phase_Slot::Further + k, 1); }

  /// The multipliers of the centre, centring and anti-translations of the phase's group, as
  /// the control-file reader sets them.
  void Set_Multipliers() {
    Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
    const auto& g = pd.Magnetic_Group.Group;
    const std::int32_t t = g.N_Lattice_Vectors + g.N_Anti_Lattice_Vectors;
    const std::int32_t c = std::max(1, g.Centred);
    pd.Items.Multiplicity_2 = static_cast<float>(c * t);
    pd.Items.Multiplicity_3 = c * c * t * t;
  }
  /// The magnetic group of the phase: entry `position` of the data base.
  void Use_Group(const char* position) {
    orvl::Set_Magnetic_Group_From_Database(position, "", run.Model.Phase_Data_Set(1).Magnetic_Group.Group);
    ASSERT_FALSE(orvl::Magnetic_Symmetry_Error()) << orvl::Magnetic_Symmetry_Error_Text();
    Set_Multipliers();
  }
  /// The magnetic group of the phase from the block of a control file that lists it.
  void Use_Group(const Oracle_Type& o) {
    std::vector<std::string> lines = {"  X  number: 1.1   <--Magnetic Space Group (BNS symbol and number)",
                                      "Parent Space Group: P 1  IT_number:    1  <--Parent space group",
                                      "!  Nsym   Cen  N_Clat  N_Ant",
                                      orvl::Fortran_Write("(4i6)", static_cast<int>(o.Operators.size()), 1,
                                                          static_cast<int>(o.Centring.size()),
                                                          static_cast<int>(o.Anti_Centring.size()))};
    if (!o.Centring.empty()) lines.push_back("! Centring vectors");
    lines.insert(lines.end(), o.Centring.begin(), o.Centring.end());
    if (!o.Anti_Centring.empty()) lines.push_back("! Anti-Centring vectors");
    lines.insert(lines.end(), o.Anti_Centring.begin(), o.Anti_Centring.end());
    lines.insert(lines.end(), o.Operators.begin(), o.Operators.end());
    orvl::Clear_Magnetic_Symmetry_Error();
    orvl::Set_Magnetic_Group_From_Source(lines, 1, static_cast<std::int32_t>(lines.size()),
                                         run.Model.Phase_Data_Set(1).Magnetic_Group.Group, "pcr", true);
    ASSERT_FALSE(orvl::Magnetic_Symmetry_Error()) << orvl::Magnetic_Symmetry_Error_Text();
    Set_Multipliers();
  }
  /// Refines a quantity as parameter n with multiplier m (the code itself: the tables are split).
  static void Refine(Param_Slot_Type& s, std::int32_t n, float m) {
    s.Number = n;
    s.Code = m;
  }

  /// Both intensities of reflection h of kind n from the record gathered afresh (full
  /// multipliers), with their derivatives in `deriv` when it is not empty.
  Magnetic_Mode_Result_Type Compute(const std::array<float, 3>& h, std::int32_t kind, std::vector<float>& deriv,
                                    const Magnetic_Domain_Call_Type& d = {}) {
    Mode_Geometry_Type g;
    Build_Magnetic_Mode_Geometry(run.Model, 1, 0, 2, true, g);
    Magnetic_Mode_Phase_Type mp;
    Set_Magnetic_Mode_Phase(run.Model, run.Structure_Factors, 1, 1, 0, 2, g, !deriv.empty(), true, mp);
    Magnetic_Reflection_Type x;
    x.H = h;
    x.S2 = S2_Of(h);
    x.N = kind;
    std::fill(deriv.begin(), deriv.end(), 0.0f);
    return Magnetic_Mode_Structure_Factor(mp, x, d, deriv);
  }
  double Total(const std::array<float, 3>& h, std::int32_t kind, const Magnetic_Domain_Call_Type& d = {}) {
    std::vector<float> none;
    const Magnetic_Mode_Result_Type r = Compute(h, kind, none, d);
    return static_cast<double>(r.Nuclear) + r.Magnetic;
  }

  /// Every refined quantity (parameter number, the slot and its multiplier), for the
  /// central differences.
  struct Carrier {
    std::int32_t N;
    Param_Slot_Type* Slot;
  };
  std::vector<Carrier> Refine_All() {
    std::vector<Carrier> c;
    const float mult[5] = {1.0f, -0.5f, 0.7f, 1.0f, -1.0f};
    for (std::int32_t k = 1; k <= 5; ++k) {
      Refine(Amplitude(k), k, mult[k - 1]);
      c.push_back({k, &Amplitude(k)});
    }
    const auto atom = [&](std::int32_t a, std::int32_t q, std::int32_t n, float m) {
      Refine(run.Model.ATOM_PARAMS(a, q), n, m);
      c.push_back({n, &run.Model.ATOM_PARAMS(a, q)});
    };
    atom(1, Atom_Slot::Biso, 6, 1.0f);
    atom(2, Atom_Slot::X, 7, 1.0f);        // O1's x: to its own parameter, not to the modes
    atom(1, Atom_Slot::Beta11, 8, 1.0f);
    atom(1, Atom_Slot::Beta11 + 3, 9, 1.0f);  // beta12
    atom(2, Atom_Slot::Biso, 10, 0.5f);
    run.Model.NPAR_REFINED = 10;
    return c;
  }

  void Expect_Derivatives(const std::vector<Carrier>& carriers, const std::array<float, 3>& h, std::int32_t kind,
                          const Magnetic_Domain_Call_Type& d = {}) {
    std::vector<float> deriv(12, 0.0f);
    const Magnetic_Mode_Result_Type r = Compute(h, kind, deriv, d);
    const double I = static_cast<double>(r.Nuclear) + r.Magnetic;
    for (const Carrier& c : carriers) {
      const float v0 = c.Slot->Value, step = 1e-3f;
      c.Slot->Value = v0 + c.Slot->Code * step;
      const double up = Total(h, kind, d);
      c.Slot->Value = v0 - c.Slot->Code * step;
      const double down = Total(h, kind, d);
      c.Slot->Value = v0;
      const double numeric = (up - down) / (2.0 * step);
      EXPECT_NEAR(deriv[static_cast<std::size_t>(c.N - 1)], numeric, 3e-3 * std::fabs(numeric) + 2e-6 * I / step + 1e-6)
          << "parameter " << c.N << " at " << h[0] << " " << h[1] << " " << h[2] << " kind " << kind;
    }
  }
};

TEST_F(Magnetic_Mode_Test, IntensitiesAreThoseOfTheStructureBuiltFromTheAmplitudes) {
  const Oracle_Type o = Read_Oracle();
  ASSERT_EQ(o.Reflections.size(), 10u);
  Mode_Geometry_Type g;
  Build_Magnetic_Mode_Geometry(run.Model, 1, 0, 2, false, g);
  Magnetic_Mode_Phase_Type mp;
  Set_Magnetic_Mode_Phase(run.Model, run.Structure_Factors, 1, 1, 0, 2, g, false, false, mp);
  const char* labels[2] = {"Mn1", "O1"};
  for (std::size_t m = 0; m < 2; ++m) {
    const Oracle_Type::Site& s = o.Sites.at(labels[m]);
    for (std::size_t w = 0; w < 3; ++w) {
      EXPECT_NEAR(mp.Atoms[m].X[w], s.X[w], 2e-7) << labels[m];
      if (mp.Atoms[m].Magnetic) {
        EXPECT_NEAR(mp.Atoms[m].Mom[w], s.M[w], 2e-6) << labels[m];
      }
    }
    EXPECT_NEAR(mp.Atoms[m].Occ, s.Occ, 2e-7) << labels[m];
  }
  // The reference sums every operator of the group: the intensities of a cell, as those of
  // the routine; A and B are the sums over the reduced operators, INT_FACTOR times smaller.
  const float factor = static_cast<float>(run.Model.Phase_Data_Set(1).Items.Multiplicity_3);
  double nmax = 0.0, mmax = 0.0;
  for (const auto& r : o.Reflections) {
    nmax = std::max(nmax, r.Nuclear);
    mmax = std::max(mmax, r.Magnetic);
  }
  Sf_Reflection_Call_Type c;
  c.Pattern = c.Phase = c.Reflection = 1;
  c.Nat = 2;
  for (const auto& r : o.Reflections) {
    c.H = r.H;
    c.S2 = S2_Of(r.H);
    float n = -1.0f, m = -1.0f;
    STFAC_MAG_MODES(run.Model, run.Reflections, run.Lsq, run.Cycle, run.Structure_Factors, c, {}, n, m);
    EXPECT_NEAR(n, r.Nuclear, 2e-5 * nmax) << r.H[0] << " " << r.H[1] << " " << r.H[2];
    EXPECT_NEAR(m, r.Magnetic, 2e-5 * mmax) << r.H[0] << " " << r.H[1] << " " << r.H[2];
    // The stored vector and A, B are those of the same sums.
    double mhv = 0.0;
    for (std::int32_t i = 1; i <= 3; ++i) mhv += std::norm(run.Reflections.Mhv(i, 1, 1));
    if (r.Magnetic > 1e-3 * mmax) {
      EXPECT_GT(mhv, 0.0);
    }
    const double a = run.Reflections.ASFA(1, 1), b = run.Reflections.BSFA(1, 1);
    EXPECT_NEAR(factor * (a * a + b * b), n, 1e-5 * nmax);
  }
  EXPECT_EQ(run.Cycle.MODES_READY(1), 1);
}

TEST_F(Magnetic_Mode_Test, CentredGroupsGiveTheIntensitiesOfACell) {
  // The same structure in a C-centred group (INT_FACTOR 4) and in a C-centred group with two
  // anti-translations (INT_FACTOR 16), each listed as a control file lists it, against every
  // operator of the group summed by the reference. A reflection of the type-4 group is
  // nuclear or magnetic, as the tag the generator gives it.
  struct Case {
    const char* file;
    std::int32_t factor;
  } cases[] = {{"magnetic_modes_oracle_63.457.txt", 4}, {"magnetic_modes_oracle_63.466.txt", 16}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    const Oracle_Type o = Read_Oracle(k.file);
    ASSERT_GE(o.Reflections.size(), 7u);
    Use_Group(o);
    EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Multiplicity_3, k.factor);
    double top = 0.0;
    for (const auto& r : o.Reflections) top = std::max({top, r.Nuclear, r.Magnetic});
    std::vector<float> none;
    for (const auto& r : o.Reflections) {
      const std::int32_t kind = r.Nuclear < 1e-12 * top ? 1 : r.Magnetic < 1e-12 * top ? 0 : 2;
      const Magnetic_Mode_Result_Type res = Compute(r.H, kind, none);
      EXPECT_NEAR(res.Nuclear, r.Nuclear, 2e-5 * top) << r.H[0] << " " << r.H[1] << " " << r.H[2];
      EXPECT_NEAR(res.Magnetic, r.Magnetic, 2e-5 * top) << r.H[0] << " " << r.H[1] << " " << r.H[2];
    }
  }
}

TEST_F(Magnetic_Mode_Test, DerivativesOfEveryParameterAgreeWithCentralDifferences) {
  const std::vector<Carrier> carriers = Refine_All();
  for (const std::array<float, 3> h : {std::array<float, 3>{0, 1, 1}, {1, 2, 1}, {2, 1, 3}, {3, 2, 1}, {1, 1, 1}})
    Expect_Derivatives(carriers, h, 2);
  // The nuclear part alone and the magnetic part alone.
  Expect_Derivatives(carriers, {2, 1, 0}, 0);
  Expect_Derivatives(carriers, {0, 2, 1}, 1);
  // In a domain whose rotation and translation move the atoms, and in a twin domain.
  const std::array<std::array<std::int32_t, 3>, 3> rot{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  const std::array<float, 3> t{0.1f, 0.0f, 0.25f};
  Magnetic_Domain_Call_Type d;
  d.Rotation = &rot;
  d.Translation = &t;
  Expect_Derivatives(carriers, {1, 2, 1}, 2, d);
  d.Mode = 'T';
  d.Translation = nullptr;
  Expect_Derivatives(carriers, {1, 2, 1}, 2, d);
}

TEST_F(Magnetic_Mode_Test, OwnParametersOfASlotTakeItsDerivativeFromTheModes) {
  // Mn1's moment components and O1's occupancy refined as parameters of their own: each
  // takes the derivative of its slot, and the amplitudes that also move them receive
  // nothing through them.
  std::vector<Carrier> carriers;
  for (std::int32_t q = 6; q <= 8; ++q) {
    Refine(run.Model.ATOM_PARAMS(1, q), q - 5, 1.0f);
    carriers.push_back({q - 5, &run.Model.ATOM_PARAMS(1, q)});
  }
  Refine(run.Model.ATOM_PARAMS(2, Atom_Slot::Occ), 4, -0.5f);
  carriers.push_back({4, &run.Model.ATOM_PARAMS(2, Atom_Slot::Occ)});
  run.Model.NPAR_REFINED = 6;
  for (const std::array<float, 3> h : {std::array<float, 3>{0, 1, 1}, {1, 2, 1}, {2, 1, 3}}) Expect_Derivatives(carriers, h, 2);
  // The magnetic amplitude 1 moves Mn1's Mx and Mz, the occupational amplitude O1's
  // occupancy: with those slots refined on their own only Mn1's occupancy feeds amplitude 5.
  Refine(Amplitude(3), 5, 1.0f);
  Refine(Amplitude(5), 6, 1.0f);
  std::vector<float> with_own(7, 0.0f), without(7, 0.0f);
  Compute({1, 2, 1}, 2, with_own);
  for (std::int32_t q = 6; q <= 8; ++q) run.Model.ATOM_PARAMS(1, q).Number = 0;
  run.Model.ATOM_PARAMS(2, Atom_Slot::Occ).Number = 0;
  Compute({1, 2, 1}, 2, without);
  EXPECT_EQ(with_own[4], 0.0f);  // amplitude 3 reaches Mn1's moment only through slots 6 and 8
  EXPECT_NE(without[4], 0.0f);
  EXPECT_NE(with_own[5], without[5]);
  EXPECT_NE(with_own[5], 0.0f);
}

TEST_F(Magnetic_Mode_Test, EmptySiteAndMomentOfLengthZeroKeepTheirDerivatives) {
  // O1 carries a moment too, so that Mn1's moment has something to interfere with.
  Atom(2, "O1", 1, {0.32f, 0.21f, 0.61f, 0.5f, 1.0f, 1.0f, 0.5f, 0.0f}, {}, 2, 3);
  // Mn1: occupancy 0 (and no occupational mode), a moment of length 0 in spherical form.
  run.Model.ATOM_PARAMS(1, Atom_Slot::Occ).Value = 0.0f;
  Amplitude(5).Value = 0.0f;
  run.Model.ATOM_PARAMS(1, 6).Value = 0.0f;
  run.Model.ATOM_PARAMS(1, 7).Value = 30.0f;
  run.Model.ATOM_PARAMS(1, 8).Value = 60.0f;
  run.Model.ATOM_PARAMS(1, Atom_Slot::MagPh).Value = 2.0f;
  std::vector<Carrier> carriers;
  Refine(run.Model.ATOM_PARAMS(1, Atom_Slot::Occ), 1, 1.0f);
  carriers.push_back({1, &run.Model.ATOM_PARAMS(1, Atom_Slot::Occ)});
  Refine(run.Model.ATOM_PARAMS(1, 6), 2, 1.0f);
  carriers.push_back({2, &run.Model.ATOM_PARAMS(1, 6)});
  run.Model.NPAR_REFINED = 2;
  std::vector<float> deriv(2, 0.0f);
  bool modulus_moves = false;
  for (const std::array<float, 3> h : {std::array<float, 3>{0, 1, 1}, {1, 2, 1}, {0, 2, 1}, {2, 1, 3}}) {
    // (A spherical moment takes no magnetic mode.)
    Compute(h, 2, deriv);
    for (float v : deriv) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NE(deriv[0], 0.0f);
    Expect_Derivatives(carriers, h, 2);
  }
  // On an occupied site the modulus of 0 moves the magnetic intensity through its direction.
  run.Model.ATOM_PARAMS(1, Atom_Slot::Occ).Value = 0.9f;
  for (const std::array<float, 3> h : {std::array<float, 3>{0, 1, 1}, {1, 2, 1}, {0, 2, 1}, {2, 1, 3}}) {
    Compute(h, 2, deriv);
    modulus_moves = modulus_moves || deriv[1] != 0.0f;
    Expect_Derivatives(carriers, h, 2);
  }
  EXPECT_TRUE(modulus_moves);
}

TEST_F(Magnetic_Mode_Test, ReflectionKindChoosesThePartsAndTheTwinTransformsTheIndices) {
  std::vector<float> none;
  const std::array<float, 3> h{1, 2, 1};
  const Magnetic_Mode_Result_Type both = Compute(h, 2, none);
  const Magnetic_Mode_Result_Type nuc = Compute(h, 0, none);
  const Magnetic_Mode_Result_Type mag = Compute(h, 1, none);
  ASSERT_GT(both.Nuclear, 0.0f);
  ASSERT_GT(both.Magnetic, 0.0f);
  EXPECT_EQ(nuc.Nuclear, both.Nuclear);
  EXPECT_EQ(nuc.Magnetic, 0.0f);
  EXPECT_EQ(std::norm(nuc.Mhv[0]) + std::norm(nuc.Mhv[1]) + std::norm(nuc.Mhv[2]), 0.0f);
  EXPECT_FALSE(mag.Nuclear_Done);
  EXPECT_EQ(mag.Nuclear, 0.0f);
  EXPECT_EQ(mag.Magnetic, both.Magnetic);
  run.Model.Phase_Data_Set(1).Items.MAG_ONLY = 1;
  const Magnetic_Mode_Result_Type only = Compute(h, 2, none);
  EXPECT_EQ(only.Nuclear, 0.0f);
  EXPECT_EQ(only.Magnetic, both.Magnetic);
  run.Model.Phase_Data_Set(1).Items.MAG_ONLY = 0;
  // A twin domain takes the reflection h D: the same as that reflection outside a domain
  // (a rotation that keeps the length of h, so that s2 is the same).
  const std::array<std::array<std::int32_t, 3>, 3> rot{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  Magnetic_Domain_Call_Type d;
  d.Rotation = &rot;
  d.Mode = 'T';
  for (const std::array<float, 3> k : {std::array<float, 3>{2, 1, 3}, {1, 2, 1}, {3, 2, 1}}) {
    const Magnetic_Mode_Result_Type twin = Compute(k, 2, none, d);
    const Magnetic_Mode_Result_Type plain = Compute({-k[0], k[1], -k[2]}, 2, none);
    EXPECT_NEAR(twin.Nuclear, plain.Nuclear, 1e-5f * plain.Nuclear);
    EXPECT_NEAR(twin.Magnetic, plain.Magnetic, 1e-5f * plain.Magnetic);
  }
  // Zero amplitudes give the parent structure with the moments of the atom lines.
  for (std::int32_t k = 1; k <= 5; ++k) Amplitude(k).Value = 0.0f;
  Mode_Geometry_Type g;
  Build_Magnetic_Mode_Geometry(run.Model, 1, 0, 2, false, g);
  EXPECT_FLOAT_EQ(g.XYZ[0][0], 0.10f);
  EXPECT_FLOAT_EQ(g.OCC[1], 1.0f);
  EXPECT_FLOAT_EQ(g.MOM[0][0], 0.0f);
}

TEST_F(Magnetic_Mode_Test, GeometryOnTheStoreLastsUntilItsFlagIsCleared) {
  Sf_Reflection_Call_Type c;
  c.Pattern = c.Phase = c.Reflection = 1;
  c.Nat = 2;
  c.H = {1, 2, 1};
  c.S2 = S2_Of(c.H);
  float n0 = 0.0f, m0 = 0.0f, n = 0.0f, m = 0.0f;
  STFAC_MAG_MODES(run.Model, run.Reflections, run.Lsq, run.Cycle, run.Structure_Factors, c, {}, n0, m0);
  Amplitude(3).Value = 3.0f;
  STFAC_MAG_MODES(run.Model, run.Reflections, run.Lsq, run.Cycle, run.Structure_Factors, c, {}, n, m);
  EXPECT_EQ(m, m0);
  run.Cycle.MODES_READY(1) = 0;
  STFAC_MAG_MODES(run.Model, run.Reflections, run.Lsq, run.Cycle, run.Structure_Factors, c, {}, n, m);
  EXPECT_NE(m, m0);
  EXPECT_EQ(n, n0);  // a magnetic amplitude leaves the nuclear part as it was
  // The cycle's record gives the same intensities as the entry on the store.
  Magnetic_Mode_Phase_Type mp;
  Load_Cycle_Magnetic_Mode_Phase(run.Model, run.Cycle, run.Structure_Factors, 1, 1, 0, false, mp);
  Magnetic_Reflection_Type x;
  x.H = c.H;
  x.S2 = c.S2;
  x.N = 2;
  const Magnetic_Mode_Result_Type r = Magnetic_Mode_Structure_Factor(mp, x, {}, {});
  EXPECT_EQ(r.Nuclear, n);
  EXPECT_EQ(r.Magnetic, m);
}

TEST_F(Magnetic_Mode_Test, RoutineWithoutDerivativesKeepsGeometryOfItsOwnWithTheSameNumbers) {
  Refine_All();
  Sf_Reflection_Call_Type c;
  c.Pattern = c.Phase = c.Reflection = 1;
  c.Nat = 2;
  c.H = {2, 1, 3};
  c.S2 = S2_Of(c.H);
  float n = 0.0f, m = 0.0f, n_nd = 0.0f, m_nd = 0.0f;
  STFAC_MAG_MODES(run.Model, run.Reflections, run.Lsq, run.Cycle, run.Structure_Factors, c, {}, n, m);
  STFAC_MAG_MODES_ND(run.Model, run.Reflections, run.Lsq, run.Cycle, run.Structure_Factors, c, {}, n_nd, m_nd);
  EXPECT_EQ(n_nd, n);
  EXPECT_EQ(m_nd, m);
  // A cycle moves an amplitude and clears both flags; a routine that has built its own
  // geometry does not leave the other's stale.
  Amplitude(1).Value = 0.2f;
  Amplitude(4).Value = -1.5f;
  run.Cycle.MODES_READY(1) = run.Cycle.MODES_ND_READY(1) = 0;
  STFAC_MAG_MODES(run.Model, run.Reflections, run.Lsq, run.Cycle, run.Structure_Factors, c, {}, n, m);
  STFAC_MAG_MODES_ND(run.Model, run.Reflections, run.Lsq, run.Cycle, run.Structure_Factors, c, {}, n_nd, m_nd);
  EXPECT_EQ(n_nd, n);
  EXPECT_EQ(m_nd, m);
  // A phase large enough to build its geometry by atoms on all threads gets the numbers of
  // one thread.
  const std::int32_t nat = Mode_Parallel_Atoms + 8;
  for (std::int32_t a = 3; a <= nat; ++a)
    Atom(a, a % 2 ? "Mn1" : "O1", a % 2 ? 3 : 0, {0.01f * a, 0.13f, 0.30f, 0.3f, 0.9f, 0.5f, 0.1f, 0.0f}, {}, 1, a % 2 ? 3 : 0);
  run.Model.NATM(1) = nat;
  Mode_Geometry_Type one, many;
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  Build_Magnetic_Mode_Geometry(run.Model, 1, 0, nat, true, one);
  omp_set_num_threads(std::max(threads, 4));
  Build_Magnetic_Mode_Geometry(run.Model, 1, 0, nat, true, many);
  omp_set_num_threads(threads);
  ASSERT_EQ(one.XYZ.size(), static_cast<std::size_t>(nat));
  EXPECT_NE(one.MOM[static_cast<std::size_t>(nat - 2)][0], 0.0f);  // atom nat - 1 is an Mn1
  EXPECT_EQ(one.XYZ, many.XYZ);
  EXPECT_EQ(one.OCC, many.OCC);
  EXPECT_EQ(one.MOM, many.MOM);
  EXPECT_EQ(one.DPOS, many.DPOS);
  EXPECT_EQ(one.DOCC, many.DOCC);
  EXPECT_EQ(one.DMOM, many.DMOM);
}

}  // namespace
}  // namespace ks
