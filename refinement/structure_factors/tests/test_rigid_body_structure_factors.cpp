// Tests of the structure factors of rigid-body phases: the intensities of spherical,
// Cartesian (with TLS), cylindrical and Z-matrix groups against cctbx on the expanded atom
// lists (tools/rigid_bodies/structure_factors.py), the derivatives of every class of
// parameter against central differences, the intensity of trial structures against the
// full routine, and the .ort lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/structure_factors/rigid_body_structure_factors.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// The reference models are read from a text table into these records, written by the fixture into
// the shared run record as phase 1 of pattern 1, and turned into intensities one reflection at a
// time. Store_Model has to come before Intensity, because it also sets the symmetry counts that
// each calculation passes on. Tests then alter the stored run record directly, not the Model, and
// compute again, each time under a new cycle number so that the groups are placed from the current
// values.
struct Model_Atom {
  std::string Label, Typ;
  std::int32_t Kind = 0;
  std::array<float, 16> P{};
  std::array<float, 6> Beta{};
  bool Has_Beta = false;
};
struct Model_Refl {
  std::array<float, 3> H{};
  float S2 = 0.0f, I = 0.0f;
};
struct Model {
  std::string Name, Group;
  orvl::Cell_Vector Lengths{}, Angles{};
  std::vector<std::pair<std::string, float>> Species;
  std::vector<Model_Atom> Atoms;
  std::vector<std::array<float, 21>> Tls;
  std::vector<Model_Refl> Refl;
};

// Parses a file of keyword lines in which a model line opens a record and the lines after it add
// to the latest one. A beta line belongs to the atom line read last, so it has to follow that
// atom. The order of species and atom lines matters too: it becomes their 1-based numbering in
// Store_Model.
std::vector<Model> Read_Models() {
  std::ifstream in(fs::path(ORVL_TEST_DATA) / "rigid_body_reference.txt");
  std::vector<Model> models;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "model") {
      models.emplace_back();
      s >> models.back().Name;
    }
    // Lines ahead of the first model line are skipped, which also keeps back() below from being
    // called on an empty vector.
    if (models.empty()) continue;
    Model& m = models.back();
    if (key == "cell") {
      s >> m.Lengths[0] >> m.Lengths[1] >> m.Lengths[2] >> m.Angles[0] >> m.Angles[1] >> m.Angles[2];
    } else if (key == "group") {
      // The rest of the line is taken whole, since a space-group symbol can contain blanks that >>
      // would split at.
      std::getline(s >> std::ws, m.Group);
    } else if (key == "species") {
      std::pair<std::string, float> sp;
      s >> sp.first >> sp.second;
      m.Species.push_back(sp);
    } else if (key == "atom") {
      Model_Atom a;
      s >> a.Label >> a.Typ >> a.Kind;
      for (float& v : a.P) s >> v;
      m.Atoms.push_back(a);
    } else if (key == "beta") {
      for (float& v : m.Atoms.back().Beta) s >> v;
      m.Atoms.back().Has_Beta = true;
    } else if (key == "tls") {
      std::array<float, 21> t{};
      for (float& v : t) s >> v;
      m.Tls.push_back(t);
    } else if (key == "refl") {
      Model_Refl r;
      s >> r.H[0] >> r.H[1] >> r.H[2] >> r.S2 >> r.I;
      m.Refl.push_back(r);
    }
  }
  return models;
}

/// Each test in a folder of its own with its messages in a file there.
class Rigid_Body_Sf : public ::testing::Test {
 public:
  Run_Type& run = test::Test_Run();
  fs::path old_cwd, dir;
  std::int32_t nsym = 0, cen = 1;
  void SetUp() override {
    old_cwd = fs::current_path();
    dir = scratch_root::Scratch_Root() /
          ("ks_rbg_sf_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    orvl::Open_Unit(34, "messages.txt", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    run.Messages.MESSAGE_UNIT = 34;
  }
  void TearDown() override {
    // Units are closed before the folder is removed, as the message file lies in it; the working
    // directory is likewise moved out of the folder first.
    orvl::Close_All_Units();
    run.Messages.MESSAGE_UNIT = 6;
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }

  /// The model as phase 1 of pattern 1 of the run.
  void Store_Model(const Model& m) {
    Model_Type& model = run.Model;
    model.NPHASE = 1;
    model.NPATTERNS = 1;
    model.NATM(1) = static_cast<std::int32_t>(m.Atoms.size());
    Phase_Data_Type& ph = model.Phase_Data_Set(1);
    ph.Items.Jbt = Kind_Of(4);
    orvl::Set_SpaceGroup(m.Group, ph.Space_Group);
    orvl::Set_Cell_Metrics(m.Lengths, m.Angles, ph.Cell);
    // A temporary phase record, used to derive the operator count, the centring flag and the
    // multiplicity factors from the group; the latter two go into the phase items, the counts into
    // the fixture.
    Crystal_Phase_Type sym;
    Set_Phase_Symmetry(sym, ph.Space_Group);
    ph.Items.Multiplicity_2 = sym.SF_FAC;
    ph.Items.Multiplicity_3 = sym.SF_FAC2;
    nsym = sym.NSYM;
    cen = sym.Centric;
    Species_Slots_Type& slots = run.Structure_Factors.SPECIES_SLOTS(1);
    slots.NUM_SPECIES = static_cast<std::int32_t>(m.Species.size());
    std::map<std::string, std::int32_t> species;
    for (std::size_t k = 0; k < m.Species.size(); ++k) {
      const auto n = static_cast<std::int32_t>(k + 1);
      slots.Symbol(n) = m.Species[k].first;
      // With all the coefficients zero the form factor does not vary with angle, and the table's
      // value, stored as f', is the whole real scattering strength of the species.
      slots.Coef(n).fill(0.0f);
      slots.Fp(n) = m.Species[k].second;
      species[m.Species[k].first] = n;
    }
    for (std::size_t i = 0; i < m.Atoms.size(); ++i) {
      const Model_Atom& a = m.Atoms[i];
      const auto row = static_cast<std::int32_t>(i + 1);
      Atom_Data_Type& d = model.Atom_Data_Set(row);
      d.Label = a.Label;
      d.Typ = a.Typ;
      d.Items.Mag = a.Kind;
      d.Items.N_t = a.Has_Beta ? 2 : 0;
      // Clears the value, code and parameter number of every slot, because some tests store
      // several models in turn in the same run record and a row may still hold an earlier atom.
      for (std::int32_t q = 1; q <= NAT_P; ++q) model.ATOM_PARAMS(row, q) = {0.0f, 0.0f, 0};
      for (std::int32_t q = 1; q <= 16; ++q) model.ATOM_PARAMS(row, q).Value = a.P[static_cast<std::size_t>(q - 1)];
      // Slots 13 to 18 hold the betas of free atoms, the origin and angle of group atoms.
      if (a.Has_Beta)
        for (std::int32_t q = 0; q < 6; ++q)
          model.ATOM_PARAMS(row, Atom_Slot::Beta11 + q).Value = a.Beta[static_cast<std::size_t>(q)];
      // A type with no species line gets 0 from the map's default value, which is the index of an
      // atom without a species.
      model.Atom_Pattern_Items(row, 1, 1).I = species[a.Typ];
    }
    // Each TLS group takes a block of 21 consecutive slots after Phase_Slot::Further: value k = 3
    // of the second group (b = 1) goes to Further + 24.
    for (std::size_t b = 0; b < m.Tls.size(); ++b)
      for (std::int32_t k = 1; k <= 21; ++k)
        model.PHASE_PARAMS(1, Phase_Slot::Further + 21 * static_cast<std::int32_t>(b) + k, 1).Value =
            m.Tls[b][static_cast<std::size_t>(k - 1)];
    run.Cycle.CURRENT_CYCLE = 5;
  }

  /// Intensity of h with its derivatives, the groups placed afresh.
  float Intensity(const Model_Refl& r, std::vector<float>* deriv = nullptr) {
    // Without a new cycle number the groups could keep the positions of the previous call, and the
    // shifted parameters of the difference quotients would have no effect.
    ++run.Cycle.CURRENT_CYCLE;
    Rigid_Body_Phase_Type rec;
    Load_Rigid_Body_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, run.Main, run.Rigid_Bodies, 1, 1, nsym, cen, run.Model.NATM(1), 0, false, false, rec);
    Crystal_Sf_Work_Type work;
    Sf_Reflection_Type refl;
    // A null deriv becomes an empty span, which asks for the intensity alone. Otherwise the vector
    // needs one element per refined parameter.
    return Rigid_Body_Structure_Factor(rec, r.H, r.S2, refl, deriv ? std::span<float>(*deriv) : std::span<float>(), work);
  }
};

TEST_F(Rigid_Body_Sf, IntensitiesAgreeWithCctbxOnTheExpandedAtoms) {
  for (const Model& m : Read_Models()) {
    Store_Model(m);
    float top = 0.0f;
    // The strongest reference intensity sets the tolerance of reflections weaker than a thousandth
    // of it. With top = 1000, a reflection of 0.5 may differ by 0.1, while one of 50 may differ by
    // 0.005.
    for (const auto& r : m.Refl) top = std::max(top, r.I);
    for (const auto& r : m.Refl) {
      const float I = Intensity(r);
      // Relative 1e-4; reflections absent by symmetry within 1e-4 of the strongest.
      EXPECT_NEAR(I, r.I, 1.0e-4f * std::max(r.I, r.I < 1.0e-3f * top ? top : 0.0f))
          << m.Name << " " << r.H[0] << " " << r.H[1] << " " << r.H[2];
    }
  }
}

// In these models a digit in the label marks a group atom, so labels of free atoms must have none.
bool Is_Group_Atom(const Model_Atom& a) { return a.Label.find_first_of("0123456789") != std::string::npos; }

/// The refinable slots of an atom of a model, by its place in its group.
std::vector<std::int32_t> Refinable_Slots(const Model_Atom& a) {
  // For a free atom slots 13 to 18 are the six betas; for a group atom the same slots have another
  // meaning, hence the separate lists.
  if (!Is_Group_Atom(a)) return {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18};
  std::vector<std::int32_t> s{4, 5, 9, 10, 11};
  // The slots shared by a whole group are varied on its first atom, known by a two-character label
  // ending in 1. So S1 gives 11 slots, while S2 and S11 give the common five.
  if (a.Label.back() == '1' && a.Label.size() == 2) s.insert(s.end(), {7, 8, 12, 13, 14, 15});
  return s;
}

struct Fd_Case {
  const char* model;
  bool anomalous;       // an f'' on oxygen
  bool single_crystal;  // |F(h)|^2 rather than the Friedel mean
};

class Rigid_Body_Derivatives : public Rigid_Body_Sf, public ::testing::WithParamInterface<Fd_Case> {};

TEST_P(Rigid_Body_Derivatives, EveryParameterAgainstCentralDifferences) {
  const Fd_Case& c = GetParam();
  Model m;
  for (const Model& x : Read_Models())
    if (x.Name == c.model) m = x;
  // An unknown model name leaves m empty, and the test stops here.
  ASSERT_FALSE(m.Atoms.empty());
  Store_Model(m);
  // Species 2 is the second species line of the model. This has to follow Store_Model, which
  // assigns the species numbers.
  if (c.anomalous) run.Structure_Factors.SPECIES_SLOTS(1).Fpp(2) = 0.3f;
  if (c.single_crystal) run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
  // Every refinable slot a parameter of its own.
  struct Param {
    // False for a TLS value, which is found by its phase slot; its row is then 0 and serves the
    // failure message alone.
    bool atom;
    std::int32_t row, slot;
  };
  std::vector<Param> params;
  Model_Type& model_record = run.Model;
  for (std::size_t i = 0; i < m.Atoms.size(); ++i)
    for (std::int32_t q : Refinable_Slots(m.Atoms[i])) {
      params.push_back({true, static_cast<std::int32_t>(i + 1), q});
      // The size after push_back gives numbers from 1, so parameter n + 1 has its derivative in
      // deriv[n]. A Code of 1 lets that derivative be compared directly with the change in the
      // slot.
      model_record.ATOM_PARAMS(static_cast<std::int32_t>(i + 1), q).Number = static_cast<std::int32_t>(params.size());
      model_record.ATOM_PARAMS(static_cast<std::int32_t>(i + 1), q).Code = 1.0f;
    }
  for (std::size_t b = 0; b < m.Tls.size(); ++b)
    for (std::int32_t k = 1; k <= 21; ++k) {
      const std::int32_t slot = Phase_Slot::Further + 21 * static_cast<std::int32_t>(b) + k;
      params.push_back({false, 0, slot});
      model_record.PHASE_PARAMS(1, slot, 1).Number = static_cast<std::int32_t>(params.size());
      model_record.PHASE_PARAMS(1, slot, 1).Code = 1.0f;
    }
  model_record.NPAR_REFINED = static_cast<std::int32_t>(params.size());
  for (const Model_Refl& r : m.Refl) {
    std::vector<float> deriv(params.size(), 0.0f);
    const float I0 = Intensity(r, &deriv);
    // The tolerance below scales with I0, so for a nearly absent reflection it would shrink to
    // less than the rounding noise.
    if (I0 < 1.0e-3f) continue;
    for (std::size_t n = 0; n < params.size(); ++n) {
      const Param& p = params[n];
      // A reference into the run record, so that the next Intensity call sees each shifted value.
      float& v = p.atom ? model_record.ATOM_PARAMS(p.row, p.slot).Value : model_record.PHASE_PARAMS(1, p.slot, 1).Value;
      const float v0 = v;
      const bool beta = p.atom && !Is_Group_Atom(m.Atoms[static_cast<std::size_t>(p.row - 1)]) && p.slot >= 13;
      // Betas are small numbers and need a finer step. The second term of the tolerance allows for
      // rounding of single-precision intensities divided by the step: for I0 = 100 it is 0.3 at
      // 1e-3, 3 at 1e-4 and 15 at 2e-5.
      const float delta = beta ? 2.0e-5f : (p.atom ? 1.0e-3f : 1.0e-4f);
      v = v0 + delta;
      const float up = Intensity(r);
      v = v0 - delta;
      const float down = Intensity(r);
      // Restored from the saved value, not by adding delta back, so no rounding error builds up
      // over the parameters.
      v = v0;
      const float fd = (up - down) / (2.0f * delta);
      EXPECT_NEAR(deriv[n], fd, 2.0e-3f * std::fabs(fd) + 3.0e-6f * I0 / delta)
          << c.model << " hkl " << r.H[0] << r.H[1] << r.H[2] << " parameter " << n + 1 << (p.atom ? " atom " : " TLS ")
          << p.row << " slot " << p.slot << " I " << I0;
    }
  }
}

// The single-crystal cases all carry an f'' as well, since without one F(h) and F(-h) have equal
// magnitude and the Friedel mean would give the same result.
INSTANTIATE_TEST_SUITE_P(Cases, Rigid_Body_Derivatives,
                         ::testing::Values(Fd_Case{"spherical", false, false}, Fd_Case{"spherical", true, false},
                                           Fd_Case{"spherical", true, true}, Fd_Case{"cartesian_tls", false, false},
                                           Fd_Case{"cartesian_tls", true, true}, Fd_Case{"cylindrical", true, false},
                                           Fd_Case{"zmatrix", false, false}, Fd_Case{"zmatrix", true, true}));

TEST_F(Rigid_Body_Sf, TrialIntensitiesAreThoseWithoutDerivatives) {
  for (const Model& m : Read_Models()) {
    Store_Model(m);
    for (const Model_Refl& r : m.Refl) {
      Sf_Reflection_Call_Type c;
      c.Pattern = 1;
      c.Phase = 1;
      c.Nsym = nsym;
      c.Cen = cen;
      c.Nat = run.Model.NATM(1);
      c.H = r.H;
      c.S2 = r.S2;
      float full = -1.0f, trial = -1.0f;
      // The cycle advances before each of the two calls, so neither works on groups placed by the
      // other.
      ++run.Cycle.CURRENT_CYCLE;
      STFAC_RBG(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, run.Main, run.Rigid_Bodies, c, full);
      ++run.Cycle.CURRENT_CYCLE;
      UPDATE_RBG_ATOMS(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, run.Main, run.Rigid_Bodies, c, trial);
      // Atoms of TLS groups have no anisotropic factor in trial structures.
      if (m.Tls.empty()) {
        EXPECT_FLOAT_EQ(trial, full) << m.Name;
      } else if (r.I > 1.0e-3f) {
        // Leaving out the damping of the TLS motion raises the intensity. Nearly absent
        // reflections are passed over because rounding could decide their order.
        EXPECT_GT(trial, full) << m.Name;
      }
    }
  }
}

TEST_F(Rigid_Body_Sf, ElectronsAtZeroAngleAndAtomsWithoutSpecies) {
  Model m = Read_Models().front();
  Store_Model(m);
  Species_Slots_Type& slots = run.Structure_Factors.SPECIES_SLOTS(1);
  // Carbon's X-ray coefficients, the constant set so that f(0) = Z; for electrons the
  // Mott-Bethe factor at s2 -> 0 is then 0.023934 sum(a_i b_i).
  slots.Coef(1) = {};
  // Four pairs a, b come first, then the constant: 2.31 + 1.02 + 1.5886 + 0.865 + 0.2164 = 6, the
  // Z of carbon.
  const std::array<float, 11> c{2.31f, 20.8439f, 1.02f, 10.2075f, 1.5886f, 0.5687f, 0.865f, 51.6512f, 0.2164f, 6.0f, 6.0f};
  std::copy(c.begin(), c.end(), slots.Coef(1).begin());
  // Store_Model put the model's scattering strength here; left in place it would add to the X-ray
  // factor and spoil f(0) = Z.
  slots.Fp(1) = 0.0f;
  run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::Electrons;
  // One carbon at the origin, alone.
  run.Model.NATM(1) = 1;
  run.Model.Atom_Data_Set(1).Label = "Cx";
  for (std::int32_t q = 1; q <= 16; ++q) run.Model.ATOM_PARAMS(1, q).Value = 0.0f;
  run.Model.ATOM_PARAMS(1, Atom_Slot::Occ).Value = 1.0f;
  run.Model.Atom_Pattern_Items(1, 1, 1).I = 1;
  // Expanding the exponentials for small s2 turns (Z - f) / s2 into the sum of a times b, about
  // 104.14, so f0 is about 2.49. Direct evaluation at s2 = 0 would be 0 / 0.
  const double f0 = 0.023934 * (c[0] * c[1] + c[2] * c[3] + c[4] * c[5] + c[6] * c[7]);
  const float I0 = Intensity({{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f});
  EXPECT_TRUE(std::isfinite(I0));
  // At h = 0 every symmetry copy scatters in phase, so F is nsym times f0 and the intensity is its
  // square.
  EXPECT_NEAR(I0, static_cast<float>(f0 * f0 * nsym * nsym), 1.0e-3f * I0);
  // Near zero the factor tends to that limit.
  const float Ismall = Intensity({{0.0f, 0.0f, 0.0f}, 1.0e-5f, 0.0f});
  EXPECT_NEAR(Ismall, I0, 2.0e-3f * I0);
  // An atom without a species (an object slot of 0) scatters with f = 1 and no f''.
  run.Model.Atom_Pattern_Items(1, 1, 1).I = 0;
  EXPECT_NEAR(Intensity({{0.0f, 0.0f, 0.0f}, 0.1f, 0.0f}), static_cast<float>(nsym * nsym), 1.0e-4f);
}

TEST_F(Rigid_Body_Sf, OrtLinesOfTlsAndFreeAtoms) {
  Model m;
  for (const Model& x : Read_Models())
    if (x.Name == "cartesian_tls") m = x;
  Store_Model(m);
  Rigid_Body_Phase_Type rec;
  Load_Rigid_Body_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, run.Main, run.Rigid_Bodies, 1, 1, nsym, cen, run.Model.NATM(1), 0, false, false, rec);
  const std::vector<std::string> lines = Rigid_Body_Ort_Lines(rec);
  // Four atoms give an ATOM and a BETA line each, so the fourth atom starts at index 6.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].substr(0, 14), "ATOM      S  1");
  EXPECT_EQ(lines[1].substr(0, 15), "BETA      S  1 ");
  EXPECT_EQ(lines[6].substr(0, 14), "ATOM      O  4");
  // A BETA line is a 15-character head followed by six fields of width 8, 63 characters in all.
  EXPECT_EQ(lines[1].size(), 15u + 6u * 8u);
}

}  // namespace
}  // namespace ks
