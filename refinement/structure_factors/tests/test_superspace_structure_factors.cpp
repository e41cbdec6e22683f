// Structure factors of modulated phases: a commensurate approximant agrees with its
// supercell (nuclear intensities from python3-cctbx, magnetic ones from the interaction
// vector summed with numpy, tools/superspace_sf/approximant.py), every derivative agrees
// with central differences, and the selection rules of the harmonics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"
#include "refinement/structure_factors/superspace_structure_factors.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

struct Atom_Case {
  std::string Label;
  std::int32_t N_t = 0;
  std::int32_t Nuclear_Species = 0, Magnetic_Species = 0;
  std::vector<std::pair<std::int32_t, float>> Slots;  ///< (slot, value)
};

/// Phase 1 of pattern 1: a superspace phase with job code `jbt` of `generators`, one
/// modulation vector q = (0, 0, qz) with one harmonic, atoms `atoms` in a 5 x 6 x 4 A cell
/// (or the angles given), and the superspace reflections `refl` (h, k, l, m) as its list.
void Set_Up(Run_Type& run, std::int32_t jbt, const std::vector<std::string>& generators, float qz,
            const std::vector<Atom_Case>& atoms, const std::vector<std::array<std::int32_t, 4>>& refl,
            std::array<float, 3> angles = {90.0f, 90.0f, 90.0f}) {
  run.Limits.MaxREFLX = static_cast<std::int32_t>(refl.size()) + 2;
  run.Limits.MaxPOINT = 10;
  run.Limits.MaxPARAM = 200;
  run.Limits.MaxOVERL = 10;
  run.Model.NPATTERNS = 1;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.NPHASE = 1;
  run.Model.CODES_SPLIT = true;
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items.Jbt = Kind_Of(jbt);
  d.Items.Superspace = 1;
  std::vector<std::string> lines{"DIMD 1", "N_QC 1", "Q_COEFF", "  1"};
  for (const auto& g : generators) lines.push_back("GENR " + g);
  Clear_Superspace_Groups_Error();
  Set_SSG_From_Keywords("/nonexistent/Databases", lines, d.Superspace_Group.Group);
  ASSERT_FALSE(Superspace_Groups_Error()) << Superspace_Groups_Error_Text();
  d.Kvect_Info.Nk = 1;
  d.Kvect_Info.Nq = 1;
  d.Kvect_Info.Kv = {{0.0f, 0.0f, qz}};
  d.Kvect_Info.Q_Coeff = {1};
  orvl::Set_Cell_Metrics({5.0f, 6.0f, 4.0f}, angles, d.Cell, "A");
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {5.0f, 6.0f, 4.0f, angles[0], angles[1], angles[2]};
  Species_Slots_Type& sl = run.Structure_Factors.SPECIES_SLOTS(1);
  sl.NUM_SPECIES = 3;
  sl.Fp(1) = 9.45f;   // Fe, 1e-13 cm as python3-cctbx gives it
  sl.Fp(2) = 5.803f;  // O
  sl.Coef(3)[6] = 1.0f;  // a magnetic form factor of 1
  run.Model.NATM(1) = static_cast<std::int32_t>(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const auto a = static_cast<std::int32_t>(i + 1);
    run.Model.Atom_Data_Set(a).Label = atoms[i].Label;
    run.Model.Atom_Data_Set(a).Items.N_t = atoms[i].N_t;
    run.Model.Atom_Pattern_Items(a, 1, 1).I = atoms[i].Nuclear_Species;
    run.Model.Atom_Pattern_Items(a, 2, 1).I = atoms[i].Magnetic_Species;
    for (const auto& [slot, v] : atoms[i].Slots) run.Model.ATOM_PARAMS(a, slot).Value = v;
  }
  std::vector<SREFLECT_TYPE>& list = run.Superspace.List(1, 1);
  list.clear();
  for (std::size_t r = 0; r < refl.size(); ++r) {
    SREFLECT_TYPE s;
    s.Indices.assign(refl[r].begin(), refl[r].end());
    s.Multiplicity = 1;
    s.Scatter_Kind = 2;
    list.push_back(s);
    run.Reflections.IHKL(static_cast<std::int32_t>(r + 1), 1) = static_cast<std::int32_t>(r + 1);
  }
}

/// Real indices and s^2 of record r of phase 1 in the 5 x 6 x 4 orthogonal cell.
std::array<float, 3> Real_Indices(const Run_Type& run, std::int32_t r, float qz) {
  const SREFLECT_TYPE& s = *run.Superspace.Record(1, 1, r);
  return {static_cast<float>(s.Indices[0]), static_cast<float>(s.Indices[1]),
          static_cast<float>(s.Indices[2]) + qz * static_cast<float>(s.Indices[3])};
}
float S2(const std::array<float, 3>& h) {
  return 0.25f * (h[0] * h[0] / 25.0f + h[1] * h[1] / 36.0f + h[2] * h[2] / 16.0f);
}

struct Oracle_Row {
  std::array<std::int32_t, 4> H{};
  double Nuclear = 0.0, Magnetic = 0.0;
};

std::vector<Oracle_Row> Read_Oracle() {
  std::ifstream in(fs::path(ORVL_SOURCE_DIR) / "refinement/structure_factors/tests/data/superspace_approximant.txt");
  std::vector<Oracle_Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Oracle_Row r;
    s >> r.H[0] >> r.H[1] >> r.H[2] >> r.H[3] >> r.Nuclear >> r.Magnetic;
    rows.push_back(r);
  }
  return rows;
}

TEST(Superspace_Structure_Factor, TheApproximantAgreesWithItsSupercell) {
  Run_Type& run = test::Test_Run();
  const std::vector<Oracle_Row> oracle = Read_Oracle();
  ASSERT_EQ(oracle.size(), 374u);
  std::vector<std::array<std::int32_t, 4>> refl;
  for (const auto& o : oracle) refl.push_back(o.H);
  // The model of approximant.py: the displacement and occupation waves have no nuclear
  // satellites in the superspace model; at these amplitudes the supercell's are far below
  // the tolerance.
  const Atom_Case fe{"Fe", 1, 1, 3,
                     {{Atom_Slot::X, 0.1f}, {Atom_Slot::Y, 0.2f}, {Atom_Slot::Z, 0.3f}, {Atom_Slot::Occ, 1.0f},
                      {Atom_Slot::Moment_1, 0.3f}, {Atom_Slot::Moment_1 + 2, 0.2f},
                      {Atom_Slot::Moment_Harmonic + 2, 1.5f}, {Atom_Slot::Moment_Harmonic + 3, 0.4f},
                      {Atom_Slot::Moment_Harmonic + 4, 1.0f}, {Atom_Slot::Displacement_Harmonic + 1, 0.0002f}}};
  const Atom_Case o{"O", 0, 2, 0, {{Atom_Slot::X, 0.6f}, {Atom_Slot::Y, 0.7f}, {Atom_Slot::Z, 0.8f}, {Atom_Slot::Occ, 1.0f}}};
  Set_Up(run, 7, {"x1,x2,x3,x4,+1"}, 0.125f, {fe, o}, refl);
  Load_Superspace_Phase(run.Model, run.Superspace, 1, 1);
  double nmax = 0.0, mmax = 0.0;
  for (const auto& r : oracle) {
    nmax = std::max(nmax, r.Nuclear);
    mmax = std::max(mmax, r.Magnetic);
  }
  ASSERT_GT(mmax, 0.01);
  for (std::size_t i = 0; i < oracle.size(); ++i) {
    const auto r = static_cast<std::int32_t>(i + 1);
    const auto h = Real_Indices(run, r, 0.125f);
    const Superspace_Intensity_Type v = Superspace_Structure_Factor(run.Reflections, run.Structure_Factors, run.Superspace, 1, r, 1, h, S2(h), {});
    const auto& H = oracle[i].H;
    SCOPED_TRACE(::testing::Message() << H[0] << " " << H[1] << " " << H[2] << " " << H[3]);
    EXPECT_NEAR(v.Nuclear, oracle[i].Nuclear, 1.0e-3 * nmax);
    EXPECT_NEAR(v.Magnetic, oracle[i].Magnetic, 1.0e-3 * mmax);
  }
}

/// The total intensity of record r with the current store values, reloading the phase.
double Total(Run_Type& run, std::int32_t r, float qz) {
  Load_Superspace_Phase(run.Model, run.Superspace, 1, 1);
  const auto h = Real_Indices(run, r, qz);
  const Superspace_Intensity_Type v = Superspace_Structure_Factor(run.Reflections, run.Structure_Factors, run.Superspace, 1, r, 1, h, S2(h), {});
  return static_cast<double>(v.Nuclear) + v.Magnetic;
}

struct Derivative_Case {
  const char* Name;
  std::int32_t Jbt;
  std::vector<std::string> Generators;
  std::vector<std::int32_t> Slots;  ///< slots of atom 1 refined, parameters 1, 2, ...
  float Occ = 0.7f;                 ///< occupancy of atom 1
};

class Superspace_Derivatives : public ::testing::TestWithParam<Derivative_Case> {};

TEST_P(Superspace_Derivatives, AgreeWithCentralDifferences) {
  const Derivative_Case& c = GetParam();
  Run_Type& run = test::Test_Run();
  const float qz = 0.2871f;
  const bool spherical = c.Jbt < 0;
  std::vector<std::pair<std::int32_t, float>> slots{
      {Atom_Slot::X, 0.11f}, {Atom_Slot::Y, 0.23f}, {Atom_Slot::Z, 0.37f}, {Atom_Slot::Biso, 0.4f},
      {Atom_Slot::Occ, c.Occ},
      {Atom_Slot::Beta11, 0.004f}, {Atom_Slot::Beta11 + 1, 0.003f}, {Atom_Slot::Beta11 + 2, 0.005f},
      {Atom_Slot::Beta11 + 3, 0.001f}, {Atom_Slot::Beta11 + 4, -0.0005f}, {Atom_Slot::Beta11 + 5, 0.0008f}};
  if (spherical) {
    // Modulus, azimuth, polar angle of the constant moment and of the cosine and sine
    // amplitudes; the sine amplitude has modulus 0.
    for (auto [s, v] : std::vector<std::pair<std::int32_t, float>>{{6, 1.2f}, {7, 30.0f}, {8, 60.0f}, {21, 2.0f},
                                                                    {22, 40.0f}, {23, 70.0f}, {24, 0.0f}, {25, 10.0f},
                                                                    {26, 80.0f}})
      slots.push_back({s, v});
  } else {
    for (auto [s, v] : std::vector<std::pair<std::int32_t, float>>{{6, 0.5f}, {7, -0.3f}, {8, 0.8f}, {21, 1.1f},
                                                                    {22, 0.2f}, {23, -0.7f}, {24, 0.4f}, {25, 0.9f},
                                                                    {26, -0.2f}})
      slots.push_back({s, v});
  }
  const Atom_Case a{"Fe", 3, 1, 3, slots};
  const Atom_Case b{"O", 3, 2, 3, {{Atom_Slot::X, 0.61f}, {Atom_Slot::Y, 0.72f}, {Atom_Slot::Z, 0.13f},
                                    {Atom_Slot::Occ, 0.8f}, {6, 0.3f}, {21, 0.5f}, {26, 0.4f}}};
  const std::vector<std::array<std::int32_t, 4>> refl{{1, 2, 1, 0}, {2, 1, 3, 0}, {1, 2, 1, 1}, {1, -1, 2, -1}, {2, 0, 1, 1}};
  Set_Up(run, c.Jbt, c.Generators, qz, {a, b}, refl, {90.0f, 100.0f, 90.0f});
  run.Model.NPAR_REFINED = static_cast<std::int32_t>(c.Slots.size());
  for (std::size_t k = 0; k < c.Slots.size(); ++k) {
    Param_Slot_Type& p = run.Model.ATOM_PARAMS(1, c.Slots[k]);
    p.Number = static_cast<std::int32_t>(k + 1);
    p.Code = 1.0f;
  }
  // A parameter shared by the two atoms: x of atom 2 follows parameter 1 with multiplier 0.5.
  run.Model.ATOM_PARAMS(2, Atom_Slot::X).Number = 1;
  run.Model.ATOM_PARAMS(2, Atom_Slot::X).Code = 0.5f;
  for (std::int32_t r = 1; r <= static_cast<std::int32_t>(refl.size()); ++r) {
    Load_Superspace_Phase(run.Model, run.Superspace, 1, 1);
    std::vector<float> d(c.Slots.size(), 0.0f);
    const auto h = Real_Indices(run, r, qz);
    const Superspace_Intensity_Type at = Superspace_Structure_Factor(run.Reflections, run.Structure_Factors, run.Superspace, 1, r, 1, h, S2(h), d);
    const double total = static_cast<double>(at.Nuclear) + at.Magnetic;
    for (std::size_t k = 0; k < c.Slots.size(); ++k) {
      const std::int32_t slot = c.Slots[k];
      const bool angle = spherical && (slot == 7 || slot == 8 || (slot > 21 && slot % 3 != 0));
      const float step = angle ? 0.5f : 2.0e-3f;
      const auto move = [&](float by) {
        run.Model.ATOM_PARAMS(1, slot).Value += by;
        if (k == 0) run.Model.ATOM_PARAMS(2, Atom_Slot::X).Value += 0.5f * by;
      };
      move(step);
      const double up = Total(run, r, qz);
      move(-2.0f * step);
      const double down = Total(run, r, qz);
      move(step);
      const double numeric = (up - down) / (2.0 * step);
      EXPECT_NEAR(d[k], numeric, 5.0e-3 * std::max(std::fabs(numeric), total) + 1.0e-4)
          << "reflection " << r << " slot " << slot;
    }
  }
}

const std::vector<std::string> Cmmm_00g_s00{"x1+1/2,x2+1/2,x3,x4,+1", "-x1,-x2,-x3,-x4,+1", "-x1,x2,x3,x4+1/2,+1",
                                            "x1,-x2,x3,x4,+1"};
const std::vector<std::int32_t> All_Slots{1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26};

INSTANTIATE_TEST_SUITE_P(Cases, Superspace_Derivatives,
                         ::testing::Values(Derivative_Case{"components_p1", 7, {"x1,x2,x3,x4,+1"}, All_Slots},
                                           Derivative_Case{"components_cmmm", 7, Cmmm_00g_s00, All_Slots},
                                           Derivative_Case{"spherical_p1", -7, {"x1,x2,x3,x4,+1"}, All_Slots},
                                           Derivative_Case{"spherical_cmmm", -7, Cmmm_00g_s00, All_Slots},
                                           // The limits at occupancy 0 (and at the sine modulus 0).
                                           Derivative_Case{"zero_occupancy", -7, {"x1,x2,x3,x4,+1"}, All_Slots, 0.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Superspace_Structure_Factor, HarmonicsSelectTheirSatellites) {
  Run_Type& run = test::Test_Run();
  const Atom_Case fe{"Fe", 1, 1, 3,
                     {{Atom_Slot::X, 0.1f}, {Atom_Slot::Y, 0.2f}, {Atom_Slot::Z, 0.3f}, {Atom_Slot::Occ, 1.0f},
                      {Atom_Slot::Moment_Harmonic + 1, 2.0f}}};
  // A main reflection, the two first-order satellites and a second-order one (m = 2 is no
  // harmonic of the phase: it is treated as a main reflection).
  Set_Up(run, 7, {"x1,x2,x3,x4,+1"}, 0.25f, {fe}, {{0, 1, 1, 0}, {0, 1, 1, 1}, {0, 1, 1, -1}, {0, 1, 1, 2}});
  run.Superspace.List(1, 1)[0].Scatter_Kind = 0;  // a main reflection without magnetic scattering
  Load_Superspace_Phase(run.Model, run.Superspace, 1, 1);
  std::array<Superspace_Intensity_Type, 4> v;
  for (std::int32_t r = 1; r <= 4; ++r) {
    const auto h = Real_Indices(run, r, 0.25f);
    v[static_cast<std::size_t>(r - 1)] = Superspace_Structure_Factor(run.Reflections, run.Structure_Factors, run.Superspace, 1, r, 1, h, S2(h), {});
  }
  EXPECT_NEAR(v[0].Nuclear, 9.45f * 9.45f, 1.0e-3f);
  EXPECT_EQ(v[0].Magnetic, 0.0f);
  EXPECT_EQ(run.Reflections.Mhv(1, 1, 1), std::complex<float>{});
  // Satellites: no nuclear part; C = (2, 0, 0) along a, perpendicular to these Q, gives
  // K^2 |C/2|^2 at both.
  for (int s : {1, 2}) {
    EXPECT_EQ(v[static_cast<std::size_t>(s)].Nuclear, 0.0f);
    EXPECT_NEAR(v[static_cast<std::size_t>(s)].Magnetic, 0.2695420f * 0.2695420f, 1.0e-5f);
  }
  EXPECT_NEAR(v[3].Nuclear, 9.45f * 9.45f, 1.0e-3f);
  EXPECT_EQ(v[3].Magnetic, 0.0f);
}

TEST(Superspace_Structure_Factor, TheIntegratedIntensityEntryTakesTheMomentsOfEachPass) {
  Run_Type& run = test::Test_Run();
  const Atom_Case fe{"Fe", 1, 1, 3,
                     {{Atom_Slot::X, 0.1f}, {Atom_Slot::Y, 0.2f}, {Atom_Slot::Z, 0.3f}, {Atom_Slot::Occ, 1.0f},
                      {Atom_Slot::Moment_Harmonic + 1, 2.0f}}};
  Set_Up(run, 7, {"x1,x2,x3,x4,+1"}, 0.25f, {fe}, {{0, 1, 1, 1}, {0, 1, 2, 1}});
  const auto call = [&](std::int32_t r) {
    Sf_Reflection_Call_Type c;
    c.Pattern = 1;
    c.Reflection = r;
    c.Phase = 1;
    c.Nat = 1;
    c.H = Real_Indices(run, r, 0.25f);
    c.S2 = S2(c.H);
    float n = 0.0f, m = 0.0f;
    STFAC_SUPERSPACE(run.Model, run.Reflections, run.Lsq, run.Structure_Factors, run.Superspace, c, n, m);
    return m;
  };
  const float first = call(1);
  EXPECT_NEAR(first, 0.2695420f * 0.2695420f, 1.0e-5f);
  // The cycle moves the amplitude: the next pass, which starts again at reflection 1, sees it.
  run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_Harmonic + 1).Value = 4.0f;
  call(2);
  EXPECT_NEAR(call(1), 4.0f * first, 1.0e-5f);
}

}  // namespace
}  // namespace ks
