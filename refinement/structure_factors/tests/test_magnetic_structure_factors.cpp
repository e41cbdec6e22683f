// Magnetic structure factors: intensities against the independent reference of
// tools/magnetic_sf/magnetic_sf_oracle.py (data/magnetic_oracle.txt), every derivative
// against central differences, and the rules of the models (propagation-vector signs,
// halving, centre factor, vector selection, domains, zero scattering vector), and the merged
// lines of a phase's list of squared structure factors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/results/tests/results_test_support.hpp"
#include "refinement/structure_factors/magnetic_listings.hpp"
#include "refinement/structure_factors/magnetic_structure_factors.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {

using Key = std::tuple<std::string, int, int, int, int>;

/// The reference intensities by case, indices and vector number.
std::map<Key, double> Oracle() {
  // A missing or unreadable file leaves the map empty, which the reference test asserts against
  // before it compares anything. Each data line holds a name, h, k, l, the vector number and the
  // intensity, separated by blanks.
  std::map<Key, double> m;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/magnetic_oracle.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name;
    int h, k, l, n;
    double v;
    s >> name >> h >> k >> l >> n >> v;
    // A second line with the same key would replace the first.
    m[{name, h, k, l, n}] = v;
  }
  return m;
}

using Mat = std::array<std::array<float, 3>, 3>;
constexpr Mat Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

/// Species slots 1 MMN2 and 2 MFE3 with their <j0> coefficients.
const Species_Slots_Type& Slots() {
  // Built once on first use and kept for the whole run, so the address that Phase stores in Slots
  // stays valid in every copy of a phase. The form table must be set before the entries are looked
  // up by name.
  static const Species_Slots_Type s = [] {
    orvl::Set_Magnetic_Form_Table();
    Species_Slots_Type t;
    t.NUM_SPECIES = 2;
    const char* names[2] = {"MMN2", "MFE3"};
    for (int k = 1; k <= 2; ++k) {
      const auto& e = orvl::Magnetic_Form_Entry(orvl::Magnetic_Form, orvl::Magnetic_Form_Position(names[k - 1]));
      for (int i = 0; i < 7; ++i) t.Coef(k)[static_cast<std::size_t>(i)] = e.Coeff[static_cast<std::size_t>(i)];
      t.Symbol(k) = names[k - 1];
    }
    return t;
  }();
  return s;
}

orvl::Cell_Type Cell(float a, float b, float c, float al, float be, float ga) {
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics({a, b, c}, {al, be, ga}, cell);
  return cell;
}

/// A phase of model `model` on `cell` with the common fields filled.
Magnetic_Phase_Type Phase(Magnetic_Model model, std::int32_t jbt, const orvl::Cell_Type& cell) {
  Magnetic_Phase_Type mp;
  mp.Model = model;
  mp.Jbt = Kind_Of(jbt);
  mp.Slots = &Slots();
  mp.L = {cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2]};
  // The factor is pi/180. In single precision the cosine of 90 degrees comes out as a tiny number
  // and not as exact zero.
  for (int i = 0; i < 3; ++i) mp.Cos[static_cast<std::size_t>(i)] = std::cos(cell.Cell_Ang[i] * 0.017453292f);
  // Asks for derivatives in every phase built by hand. Tests that want the intensity alone pass an
  // empty derivative list instead.
  mp.Derivatives = true;
  return mp;
}

// Par counts from 0 while the slots of the tests count from 1, so slot s is Par[s - 1]. Slots 1 to
// 3 are the position, 4 is Biso, 5 is Occ, the moment starts at slot 6, and slot 12 is the
// magnetic phase in the models that use it. Values left out of the braces are zero.
Magnetic_Atom_Type Atom(std::array<float, 18> par, std::int32_t species) {
  Magnetic_Atom_Type a;
  a.Par = par;
  a.N_t = 1;
  a.Species = species;
  return a;
}

/// Operators of the monoclinic cases: the identity and (-x, y + 1/2, -z + 1/2) with the
/// magnetic matrix -u, v, -w and magnetic phase 1/4.
void Monoclinic_Operators(Magnetic_Phase_Type& mp) {
  mp.Nsym = 2;
  mp.MagMat = 1;
  mp.Rot = {Identity, Mat{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}};
  mp.Trans = {{0, 0, 0}, {0.0f, 0.5f, 0.5f}};
  // The magnetic matrix -u, v, -w is the same diagonal (-1, 1, -1) as the rotation of the second
  // operator, so the rotations are copied. A change to Rot after this line does not reach M.
  mp.M = mp.Rot;
  mp.M_Phase = {0.0f, 0.25f};
}

/// k = (0.13, 0, 0.27) and, as vector 2, its opposite in the second half of the list.
void Spiral_Vectors(Magnetic_Phase_Type& mp) {
  // Entry 0 of Kvec and K_Equiv is a filler, so that vector n is found at index n. With two
  // vectors and Minusk_Half set, the partner of vector 1 is 1 + 2/2 = 2, its opposite.
  mp.NVK = 2;
  mp.Minusk_Half = true;
  mp.K_Equiv = {1, 0, 0};
  mp.Kvec = {{0, 0, 0}, {0.13f, 0.0f, 0.27f}, {-0.13f, 0.0f, -0.27f}};
}

// H is g + k_n, or g alone when n is 0 or has no entry in Kvec. The size check matters for
// space-group phases, which pass n = 1 as a magnetic mark and fill no Kvec. For g = (1, 2, -1) and
// n = 1 the spiral vectors give H = (1.13, 2, -0.73).
Magnetic_Reflection_Type Reflection(const Magnetic_Phase_Type& mp, const orvl::Cell_Type& cell, std::array<int, 3> g,
                                    std::int32_t n) {
  Magnetic_Reflection_Type x;
  x.Hkl = g;
  x.N = n;
  for (int i = 0; i < 3; ++i)
    x.H[static_cast<std::size_t>(i)] = static_cast<float>(g[static_cast<std::size_t>(i)]) +
                                       (n > 0 && n < static_cast<int>(mp.Kvec.size()) ? mp.Kvec[static_cast<std::size_t>(n)][static_cast<std::size_t>(i)] : 0.0f);
  double s2 = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s2 += x.H[static_cast<std::size_t>(i)] * cell.GR[i][j] * x.H[static_cast<std::size_t>(j)];
  // H GR H is 1/d^2, and a quarter of it is (sin theta / lambda)^2. For the cubic cell of 4.4448
  // and H = (1/2, 1/2, 1/2) this is 0.75 / 19.756 / 4 = 0.00949.
  x.S2 = static_cast<float>(s2 / 4.0);
  return x;
}

// The empty third list asks for no derivatives, and the work space is new in each call, so nothing
// carries over from one call to the next.
float Intensity(const Magnetic_Phase_Type& mp, const Magnetic_Reflection_Type& x,
                const Magnetic_Domain_Call_Type& d = {}) {
  Crystal_Sf_Work_Type w;
  return Magnetic_Structure_Factor(mp, x, d, {}, w).Intensity;
}

/// The cases of the reference, built as the loader builds them from a control file.
struct Built_Case {
  Magnetic_Phase_Type Mp;
  // Kept beside the phase because its Orth_Cr_cel is needed again whenever a test changes moment
  // parameters and recomputes the moments.
  orvl::Cell_Type Cell;
};

// Cubic cell with k = (1/2, 1/2, 1/2). The Fourier variant gives the moment as components (3.3,
// -3.3, 0), the basis variant as 3.3 times the basis vector (1, -1, 0). Both describe one
// structure and can be held against the same reference lines.
Built_Case Mno(Magnetic_Model model) {
  Built_Case b{Phase(model, 1, Cell(4.4448f, 4.4448f, 4.4448f, 90, 90, 90)), Cell(4.4448f, 4.4448f, 4.4448f, 90, 90, 90)};
  Magnetic_Phase_Type& mp = b.Mp;
  mp.Nsym = 1;
  mp.MagMat = 1;
  mp.Rot = {Identity};
  mp.Trans = {{0, 0, 0}};
  mp.M = {Identity};
  mp.M_Phase = {0.0f};
  mp.NVK = 1;
  // k and -k differ by (1, 1, 1), a reciprocal lattice point of the F lattice, so vector 1 is
  // marked as equivalent to its opposite and its component is not halved.
  mp.K_Equiv = {1, 1};
  mp.Kvec = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
  mp.SF_FACTOR = 4.0f;  // the four translations of the F lattice
  // The intensity factor is the square of the structure factor's: 4 * 4 = 16. The two must be
  // changed together.
  mp.INT_FACTOR = 16;
  if (model == Magnetic_Model::Basis) {
    mp.Reps = 1;
    mp.N_Bas = 1;
    mp.Bas = {{std::complex<float>(1, 0), std::complex<float>(-1, 0), std::complex<float>(0, 0)}};
    mp.Atoms = {Atom({0, 0, 0, 0, 1, 3.3f}, 1)};
  } else {
    mp.Atoms = {Atom({0, 0, 0, 0, 1, 3.3f, -3.3f, 0}, 1)};
  }
  Set_Magnetic_Moments(mp, b.Cell.Orth_Cr_cel);
  return b;
}

Built_Case Spiral() {
  Built_Case b{Phase(Magnetic_Model::Fourier, 1, Cell(5.1f, 6.2f, 7.3f, 90, 100, 90)), Cell(5.1f, 6.2f, 7.3f, 90, 100, 90)};
  Monoclinic_Operators(b.Mp);
  Spiral_Vectors(b.Mp);
  b.Mp.Atoms = {Atom({0.1f, 0.2f, 0.3f, 0.5f, 0.9f, 2.0f, 0, 0, 0, 1.5f, 0, 0.1f}, 2)};
  Set_Magnetic_Moments(b.Mp, b.Cell.Orth_Cr_cel);
  return b;
}

// The atom's moment slots are the two amplitudes 2.5 and 1.8 (slots 6 and 7), then three angles in
// degrees (slots 8 to 10), with the magnetic phase 0.05 in slot 12. Hel picks the helix variant
// and is set before the moments are computed.
Built_Case Helix() {
  Built_Case b{Phase(Magnetic_Model::Helical, 1, Cell(5.1f, 6.2f, 7.3f, 90, 100, 90)), Cell(5.1f, 6.2f, 7.3f, 90, 100, 90)};
  b.Mp.Hel = Helix_Model::Multi_Helix;
  Monoclinic_Operators(b.Mp);
  Spiral_Vectors(b.Mp);
  b.Mp.Atoms = {Atom({0.15f, 0.05f, 0.4f, 0.3f, 1.0f, 2.5f, 1.8f, 20.0f, 40.0f, 60.0f, 0, 0.05f}, 2)};
  Set_Magnetic_Moments(b.Mp, b.Cell.Orth_Cr_cel);
  return b;
}

// Two atoms on a lattice with k along c. No operators are set here, so the second atom at (1/2,
// 1/2, 1/2) is written out instead of being generated.
Built_Case Conical() {
  Built_Case b{Phase(Magnetic_Model::Conical, 5, Cell(5.0f, 5.5f, 8.0f, 90, 90, 90)), Cell(5.0f, 5.5f, 8.0f, 90, 90, 90)};
  Magnetic_Phase_Type& mp = b.Mp;
  mp.NVK = 1;
  mp.K_Equiv = {1, 0};
  mp.Kvec = {{0, 0, 0}, {0.0f, 0.0f, 0.31f}};
  // Slots 9 and 10 of the first atom hold the angles phi = 30 and theta = 50 of the cone axis. The
  // second atom has zeros there, because the axis is taken from the first one. The atoms differ in
  // slot 8, 0.0 against 0.2.
  mp.Atoms = {Atom({0, 0, 0, 0, 1, 3.0f, 35.0f, 0.0f, 30.0f, 50.0f}, 2),
              Atom({0.5f, 0.5f, 0.5f, 0, 1, 3.0f, 35.0f, 0.2f, 0.0f, 0.0f}, 2)};
  Set_Magnetic_Moments(mp, b.Cell.Orth_Cr_cel);
  return b;
}

/// BNS 62.448 of the data base, its reduced operators as the loader takes them.
Built_Case Magnetic_Group(std::int32_t number) {
  // Set before the data base is read, and the last argument makes it replace any value already in
  // the environment.
  setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  orvl::Magnetic_Space_Group_Type g;
  orvl::Set_Magnetic_Group_From_Database(std::to_string(number), "", g);
  EXPECT_FALSE(orvl::Magnetic_Symmetry_Error()) << orvl::Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(orvl::Trim_Text(g.BNS_Number), "62.448");
  Built_Case b{Phase(Magnetic_Model::Crystal_Magnetic, 10, Cell(5.6f, 7.7f, 5.4f, 90, 90, 90)),
               Cell(5.6f, 7.7f, 5.4f, 90, 90, 90)};
  Magnetic_Phase_Type& mp = b.Mp;
  mp.Nsym = g.N_Reduced_Ops;
  // Centred can be 0, which counts as 1 here and in the factors below. Taken as it stands, a 0
  // would make both factors, and so the intensity, zero.
  mp.Cen = std::max(1, g.Centred);
  mp.MagMat = 1;
  for (std::int32_t s = 0; s < mp.Nsym; ++s) {
    Mat r{}, m{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        r[i][j] = static_cast<float>(g.Sym_Ops[static_cast<std::size_t>(s)].Rotation[i][j]);
        m[i][j] = static_cast<float>(g.MSym_Ops[static_cast<std::size_t>(s)].Rot[i][j]);
      }
    mp.Rot.push_back(r);
    mp.Trans.push_back(g.Sym_Ops[static_cast<std::size_t>(s)].Translation);
    mp.M.push_back(m);
    mp.M_Phase.push_back(0.0f);
  }
  const std::int32_t c = std::max(1, g.Centred);
  const std::int32_t t = g.N_Lattice_Vectors + g.N_Anti_Lattice_Vectors;
  // c counts the centre and t the lattice and anti-lattice translations, since the list holds the
  // reduced operators alone. With c = 2 and t = 2, for example, the structure factor is multiplied
  // by 4 and the intensity factor is 16.
  mp.SF_FACTOR = static_cast<float>(c * t);
  mp.INT_FACTOR = c * c * t * t;
  mp.Mag_Only = true;
  mp.Atoms = {Atom({0.1f, 0.13f, 0.3f, 0.2f, 1.0f, 1.5f, 0.0f, 2.0f}, 1)};
  Set_Magnetic_Moments(mp, b.Cell.Orth_Cr_cel);
  return b;
}

// Goes through the whole reference and compares the lines whose name matches exactly, so "group"
// does not pick up "group_uni". The allowed error is 1e-5 of the value plus 1e-9, and the second
// term is what lets an expected zero pass.
void Expect_Oracle(const Built_Case& b, const std::string& name, const std::map<Key, double>& oracle) {
  int n_cases = 0;
  for (const auto& [key, value] : oracle) {
    if (std::get<0>(key) != name) continue;
    ++n_cases;
    const std::array<int, 3> g{std::get<1>(key), std::get<2>(key), std::get<3>(key)};
    const std::int32_t n = std::get<4>(key);
    // Shubnikov phases mark the reflection magnetic with 1.
    const Magnetic_Reflection_Type x = Reflection(b.Mp, b.Cell, g, b.Mp.Model == Magnetic_Model::Crystal_Magnetic ? 1 : n);
    const double got = Intensity(b.Mp, x);
    // Extinct reflections are zero up to rounding.
    EXPECT_NEAR(got, value, 1e-5 * std::fabs(value) + 1e-9) << name << " " << g[0] << " " << g[1] << " " << g[2] << " n=" << n;
  }
  // At least five lines must have matched. Without this, a misspelt or absent case name would
  // compare nothing and still pass.
  EXPECT_GT(n_cases, 4) << name;
}

TEST(MagneticStructureFactors, AgreeWithTheIndependentReference) {
  const std::map<Key, double> oracle = Oracle();
  ASSERT_FALSE(oracle.empty());
  // MnO by Fourier components and by a basis function give the same intensities.
  Expect_Oracle(Mno(Magnetic_Model::Fourier), "mno", oracle);
  Expect_Oracle(Mno(Magnetic_Model::Basis), "mno", oracle);
  Expect_Oracle(Spiral(), "spiral", oracle);
  Expect_Oracle(Helix(), "helix", oracle);
  Expect_Oracle(Conical(), "conical", oracle);
  // The group_uni entry carries the number of the group in its h column. Starting from h = -1000,
  // lower_bound lands on that entry without the number being known beforehand.
  const auto uni = oracle.lower_bound({"group_uni", -1000, 0, 0, 0});
  ASSERT_NE(uni, oracle.end());
  Expect_Oracle(Magnetic_Group(std::get<1>(uni->first)), "group", oracle);
}

// ---------------------------------------------------------------------------
// Derivatives against central differences
// ---------------------------------------------------------------------------

/// The derivative of every refined slot of atom 0 against a central difference of the
/// intensity, each slot refined as parameter number slot with multiplier 1.
void Expect_Derivatives(Built_Case b, std::array<int, 3> g, std::int32_t n, std::initializer_list<int> slots,
                        const Magnetic_Domain_Call_Type& d = {}) {
  // Each slot gets its own number as parameter number, so the derivative of slot s is returned in
  // deriv[s - 1]. The phase is taken by value, and the caller's codes stay as they were.
  for (int slot : slots) {
    b.Mp.Atoms[0].Code[static_cast<std::size_t>(slot - 1)] = slot;
    b.Mp.Atoms[0].Mult[static_cast<std::size_t>(slot - 1)] = 1.0f;
  }
  const Magnetic_Reflection_Type x = Reflection(b.Mp, b.Cell, g, n);
  std::vector<float> deriv(20, 0.0f);
  Crystal_Sf_Work_Type w;
  Magnetic_Structure_Factor(b.Mp, x, d, deriv, w);
  for (int slot : slots) {
    // Positions, slot 12 and slot 8 of the conical model get 1e-3. That conical case must be
    // tested before the range 7 to 10, or it would take the 0.05 meant for slots that are mostly
    // angles in degrees. All others get 1e-2. A larger step loses less to rounding but adds a
    // truncation error that grows with its square.
    const float step = slot <= 3 || slot == 12 || (slot == 8 && b.Mp.Model == Magnetic_Model::Conical) ? 1e-3f
                       : (slot >= 7 && slot <= 10 && b.Mp.Model != Magnetic_Model::Fourier) ? 0.05f
                                                                                             : 1e-2f;
    double f[2];
    for (int sgn = 0; sgn < 2; ++sgn) {
      // Each side starts from a new copy of the unshifted case, so the two shifts do not add up.
      // The moments are then recomputed, since a shifted moment slot would otherwise have no
      // effect.
      Built_Case c = b;
      c.Mp.Atoms[0].Par[static_cast<std::size_t>(slot - 1)] += sgn == 0 ? step : -step;
      Set_Magnetic_Moments(c.Mp, c.Cell.Orth_Cr_cel);
      f[sgn] = Intensity(c.Mp, x, d);
    }
    // The rounding term of the tolerance grows as the step shrinks: for an intensity of 1000 and a
    // step of 1e-3 it is 5e-7 * 1000 / 1e-3 = 0.5.
    const double numeric = (f[0] - f[1]) / (2.0 * step);
    const double analytic = deriv[static_cast<std::size_t>(slot - 1)];
    // The intensities are single precision: their rounding bounds what the difference resolves.
    EXPECT_NEAR(analytic, numeric, 2e-3 * std::fabs(numeric) + 5e-7 * std::fabs(f[0]) / step + 1e-7)
        << "slot " << slot << " of model " << static_cast<int>(b.Mp.Model);
  }
}

TEST(MagneticStructureFactors, DerivativesOfEveryClassAgreeWithCentralDifferences) {
  // positions, Biso, Occ, the moment slots and the magnetic phase of each model
  Expect_Derivatives(Spiral(), {1, 2, -1}, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Expect_Derivatives(Spiral(), {2, -1, 1}, 2, {1, 2, 3, 6, 9, 12});
  Built_Case sph = Spiral();
  sph.Mp.Jbt = Kind_Of(-1);  // spherical components: modulus, phi, theta of R and I
  sph.Mp.Atoms[0].Par = {0.1f, 0.2f, 0.3f, 0.5f, 0.9f, 2.0f, 30.0f, 70.0f, 1.5f, 120.0f, 40.0f, 0.1f};
  // Spiral() computed the moments from the old components. Without this call the analytic
  // derivatives would belong to those, and the differences to the new spherical values.
  Set_Magnetic_Moments(sph.Mp, sph.Cell.Orth_Cr_cel);
  Expect_Derivatives(sph, {1, 2, -1}, 1, {6, 7, 8, 9, 10, 11});
  Expect_Derivatives(Helix(), {1, 2, -1}, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12});
  Built_Case basis = Mno(Magnetic_Model::Basis);
  // Moves the atom off the origin, where its phase factor would be exactly 1 and every sine term
  // would vanish from the derivatives.
  basis.Mp.Atoms[0].Par[0] = 0.03f;
  Expect_Derivatives(basis, {-1, -1, 1}, 1, {1, 2, 3, 4, 5, 6});
  // n = 0 tests the reflection without a propagation vector and leaves slot 8 out. The next call
  // takes vector 1 and includes it.
  Expect_Derivatives(Conical(), {1, 1, 2}, 0, {1, 2, 3, 4, 5, 6, 7, 9, 10});
  Expect_Derivatives(Conical(), {1, 1, 1}, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  Expect_Derivatives(Magnetic_Group(546), {1, 2, 1}, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  // with a domain whose translation moves the atom
  const std::array<std::array<std::int32_t, 3>, 3> rot{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  const std::array<float, 3> t{0.1f, 0.0f, 0.25f};
  // The call structure holds pointers to the matrix and the translation, so both must outlive it.
  Magnetic_Domain_Call_Type d;
  d.Rotation = &rot;
  d.Translation = &t;
  Expect_Derivatives(Spiral(), {1, 2, -1}, 1, {1, 2, 3, 6, 10}, d);
}

// ---------------------------------------------------------------------------
// Rules of the models
// ---------------------------------------------------------------------------

TEST(MagneticStructureFactors, ZeroScatteringVectorGivesNoIntensity) {
  for (Built_Case b : {Spiral(), Conical(), Helix()}) {
    // A scattering vector of length zero has no direction, and dividing by its length to project
    // the moment would give NaN. The result must be a plain zero for each of the three models.
    Magnetic_Reflection_Type x;
    x.N = 0;
    Crystal_Sf_Work_Type w;
    std::vector<float> deriv(20, 0.0f);
    const Magnetic_Result_Type r = Magnetic_Structure_Factor(b.Mp, x, {}, deriv, w);
    for (float v : deriv) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(r.Intensity, 0.0f);
    EXPECT_TRUE(std::isfinite(r.Intensity));
  }
}

TEST(MagneticStructureFactors, CentreFactorTwoKeepsTheRealPartOnly) {
  Built_Case b = Spiral();
  // The centre pairs every atom with its inverse. The two phase factors are complex conjugates and
  // their sum is real, so the imaginary part of each component has to be exactly zero.
  b.Mp.Cen = 2;
  const Magnetic_Reflection_Type x = Reflection(b.Mp, b.Cell, {1, 2, -1}, 1);
  Crystal_Sf_Work_Type w;
  const Magnetic_Result_Type r = Magnetic_Structure_Factor(b.Mp, x, {}, {}, w);
  for (const auto& c : r.Mhv) EXPECT_EQ(c.imag(), 0.0f);
  // The imaginary components have no effect.
  Built_Case c = b;
  // Par[9] is slot 10, the y component of the imaginary vector, raised here from 1.5 to 7.
  c.Mp.Atoms[0].Par[9] = 7.0f;
  Set_Magnetic_Moments(c.Mp, c.Cell.Orth_Cr_cel);
  EXPECT_FLOAT_EQ(Intensity(c.Mp, x), r.Intensity);
}

TEST(MagneticStructureFactors, VectorEquivalentToItsOppositeTakesTheWholeComponent) {
  Built_Case b = Spiral();
  const Magnetic_Reflection_Type x = Reflection(b.Mp, b.Cell, {1, 2, -1}, 1);
  const float half = Intensity(b.Mp, x);
  // Marked as equivalent to its opposite, the vector takes the whole Fourier component instead of
  // half of it. The structure factor doubles and the intensity becomes 2 * 2 = 4 times as large.
  b.Mp.K_Equiv[1] = 1;
  EXPECT_NEAR(Intensity(b.Mp, x), 4.0f * half, 1e-5f * half);
}

TEST(MagneticStructureFactors, AtomsTakePartByTheirPropagationVector) {
  Built_Case b = Spiral();
  b.Mp.NVK = 4;
  b.Mp.K_Equiv = {1, 0, 0, 0, 0};
  // Vectors 3 and 4 become copies of vector 1, so a zero intensity below comes from the selection
  // of atoms and not from a missing vector. K_Equiv needs NVK + 1 = 5 entries as well.
  b.Mp.Kvec.resize(5, b.Mp.Kvec[1]);
  // A positive intensity of the single atom means that it takes part in vector n. The lambda works
  // on a copy, so the cases do not affect each other.
  const auto with = [&](std::int32_t vek, bool half, std::int32_t n) {
    Built_Case c = b;
    c.Mp.Minusk_Half = half;
    c.Mp.Atoms[0].Vek = vek;
    return Intensity(c.Mp, Reflection(c.Mp, c.Cell, {1, 0, 0}, n)) > 0.0f;
  };
  EXPECT_TRUE(with(2, false, 2));
  EXPECT_FALSE(with(2, false, 3));
  EXPECT_TRUE(with(-1, false, 2));   // vector 1 and the next one
  EXPECT_FALSE(with(-1, false, 3));
  // With NVK = 4 the partner of vector 1 is 1 + 4/2 = 3 when the opposites fill the second half,
  // whereas without Minusk_Half it is vector 2.
  EXPECT_TRUE(with(-1, true, 3));    // vector 1 and vector 1 + NVK/2
  EXPECT_FALSE(with(-1, true, 2));
  // Vek = 0 ties the atom to no particular vector: it contributes even to the last one.
  EXPECT_TRUE(with(0, true, 4));
}

TEST(MagneticStructureFactors, MomentAlongTheScatteringVectorGivesNothing) {
  Built_Case b = Mno(Magnetic_Model::Fourier);
  b.Mp.Atoms[0].Par[5] = b.Mp.Atoms[0].Par[6] = b.Mp.Atoms[0].Par[7] = 2.0f;  // along (1,1,1)
  Set_Magnetic_Moments(b.Mp, b.Cell.Orth_Cr_cel);
  const Magnetic_Reflection_Type x = Reflection(b.Mp, b.Cell, {0, 0, 0}, 1);  // Q = (1/2,1/2,1/2)
  Crystal_Sf_Work_Type w;
  const Magnetic_Result_Type r = Magnetic_Structure_Factor(b.Mp, x, {}, {}, w);
  EXPECT_NEAR(r.Intensity, 0.0f, 1e-5f);
  // The structure factor itself is large, which shows that the zero intensity comes from the
  // projection perpendicular to Q and not from a missing moment. In a cubic cell the direction (1,
  // 1, 1) is the same in direct and reciprocal space.
  EXPECT_GT(std::abs(r.Mhv[0]), 1.0f);
}

TEST(MagneticStructureFactors, DomainMatrixActsOnMomentsOrOnTheReflection) {
  const Built_Case b = Spiral();
  const std::array<std::array<std::int32_t, 3>, 3> rot{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  Magnetic_Domain_Call_Type on_moments, on_h;
  on_moments.Rotation = on_h.Rotation = &rot;
  on_h.Mode = 'T';
  const Magnetic_Reflection_Type x = Reflection(b.Mp, b.Cell, {1, 2, -1}, 1);
  const float plain = Intensity(b.Mp, x);
  // The two-fold of the monoclinic cell leaves |M_perp|^2 of a moment rotated with it.
  EXPECT_NE(Intensity(b.Mp, x, on_h), plain);
  Magnetic_Reflection_Type turned = x;
  // The reflection is multiplied as a row vector from the left, H'_i = sum over j of H_j
  // rot[j][i]. Here (1.13, 2, -0.73) becomes (-1.13, 2, 0.73). S2 can stay, because the two-fold
  // along b keeps the length of H in this cell.
  for (int i = 0; i < 3; ++i) turned.H[static_cast<std::size_t>(i)] = x.H[0] * rot[0][i] + x.H[1] * rot[1][i] + x.H[2] * rot[2][i];
  EXPECT_FLOAT_EQ(Intensity(b.Mp, x, on_h), Intensity(b.Mp, turned));
  EXPECT_GT(Intensity(b.Mp, x, on_moments), 0.0f);
}

TEST(MagneticStructureFactors, ConeAxisAlongTheScatteringVector) {
  Built_Case b = Conical();
  // axis along c: phi = 0, theta = 0
  b.Mp.Atoms[0].Par[8] = b.Mp.Atoms[0].Par[9] = 0.0f;
  Set_Magnetic_Moments(b.Mp, b.Cell.Orth_Cr_cel);
  // At (0 0 2) the atoms at z = 0 and z = 1/2 scatter in phase, so the zero is not a cancellation
  // between them: the moment seen at n = 0 lies along the cone axis, which is parallel to Q.
  EXPECT_NEAR(Intensity(b.Mp, Reflection(b.Mp, b.Cell, {0, 0, 2}, 0)), 0.0f, 1e-6f);
  // The second atom's angles are not read.
  Built_Case c = b;
  c.Mp.Atoms[1].Par[8] = 77.0f;
  Set_Magnetic_Moments(c.Mp, c.Cell.Orth_Cr_cel);
  const Magnetic_Reflection_Type x = Reflection(b.Mp, b.Cell, {1, 1, 1}, 1);
  EXPECT_FLOAT_EQ(Intensity(c.Mp, x), Intensity(b.Mp, x));
}

TEST(MagneticStructureFactors, HelixFrameOfZeroAngles) {
  Built_Case b = Helix();
  b.Mp.Atoms[0].Par[7] = b.Mp.Atoms[0].Par[8] = b.Mp.Atoms[0].Par[9] = 0.0f;
  Set_Magnetic_Moments(b.Mp, b.Cell.Orth_Cr_cel);
  // R along Cartesian x (a* in this frame), I along Cartesian y (b).
  const auto& a = b.Mp.Atoms[0];
  EXPECT_NEAR(a.I[0], 0.0f, 1e-6f);
  EXPECT_NEAR(a.I[1], 1.8f, 1e-5f);
  EXPECT_NEAR(a.I[2], 0.0f, 1e-6f);
  // With beta = 100 the direction a* is not along a, so R also has a component along c and R[0] is
  // about 2.5 / sin(100) = 2.54. The test sets a lower bound only.
  EXPECT_GT(std::fabs(a.R[0]), 2.0f);
  EXPECT_NEAR(a.R[1], 0.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Phases gathered from the store
// ---------------------------------------------------------------------------

/// Phase 1 of the store: Jbt -10 in the magnetic space group BNS 62.448 with `n` atoms of
/// spherical moments, its cell 5.6 x 7.7 x 5.4 and a different cell in pattern 2.
class Store_Phase : public testing::Test {
 protected:
  // The run record is reached by reference and outlives a single test, so each test starts from a
  // fresh phase 1 and TearDown clears what was filled.
  void SetUp() override {
    setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
    run.Model.NPHASE = 1;
    run.Model.NPATTERNS = 2;
    Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
    pd = Phase_Data_Type{};
    pd.Items.Jbt = Kind_Of(-10);
    pd.Items.Isy = Symmetry_Input::Magnetic_Group;
    pd.Items.Magnetic_Group = -1;
    pd.Name = "Mn phase";
    orvl::Set_Magnetic_Group_From_Database("546", "", pd.Magnetic_Group.Group);
    const auto& g = pd.Magnetic_Group.Group;
    orvl::Set_Cell_Metrics({5.6f, 7.7f, 5.4f}, {90, 90, 90}, pd.Cell);
    const std::int32_t t = g.N_Lattice_Vectors + g.N_Anti_Lattice_Vectors;
    const std::int32_t c = std::max(1, g.Centred);
    pd.Items.Multiplicity_2 = static_cast<float>(c * t);
    pd.Items.Multiplicity_3 = c * c * t * t;
    run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {5.6f, 7.7f, 5.4f, 90, 90, 90};
    run.Model.Phase_Pattern_Data(1, 2).Pattern_Cell = {5.8f, 7.5f, 5.5f, 90, 90, 90};
    for (int p = 1; p <= 2; ++p) run.Structure_Factors.SPECIES_SLOTS(p) = Slots();
    // Zero means that the magnetic set-up of this cycle is still to be done. The next load of the
    // phase does it and sets the flag.
    run.Cycle.MAG_READY(1) = 0;
  }
  void TearDown() override {
    run.Model.Phase_Data_Set(1) = Phase_Data_Type{};
    for (std::int32_t a = 1; a <= atoms_; ++a)
      for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(a, q) = Param_Slot_Type{0.0f, 0.0f, 0};
    run.Model.NATM(1) = 0;
    run.Model.NPHASE = 0;
    run.Cycle.MAG_READY(1) = 0;
  }
  // Fills n atoms that differ in x by 0.01 and otherwise carry the same values, the moment being
  // 2.5 at phi 30 and theta 60. The count is kept for TearDown, so the parameters of those atoms
  // can be zeroed again.
  void Atoms(std::int32_t n) {
    atoms_ = n;
    run.Model.NATM(1) = n;
    for (std::int32_t a = 1; a <= n; ++a) {
      run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
      run.Model.Atom_Data_Set(a).Items.N_t = 1;
      run.Model.Atom_Data_Set(a).Label = "Mn" + std::to_string(a);
      const float v[8] = {0.1f + 0.01f * a, 0.13f, 0.3f, 0.2f, 1.0f, 2.5f, 30.0f, 60.0f};
      // A parameter slot holds the value, its code and the number of the refined parameter. The
      // number 0 means that the parameter is fixed.
      for (std::int32_t q = 1; q <= 8; ++q) run.Model.ATOM_PARAMS(a, q) = Param_Slot_Type{v[q - 1], 0.0f, 0};
      for (int p = 1; p <= 2; ++p) run.Model.Atom_Pattern_Items(a, 2, p).I = 1;
    }
  }
  Run_Type& run = test::Test_Run();
  std::int32_t atoms_ = 0;
};

TEST_F(Store_Phase, EachPatternUsesItsOwnCell) {
  Atoms(1);
  Magnetic_Phase_Type p1, p2;
  ASSERT_TRUE(Load_Magnetic_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, 1, 1, p1));
  ASSERT_TRUE(Load_Magnetic_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, 2, 1, p2));  // the flag of the cycle is set by now
  EXPECT_FLOAT_EQ(p1.L[0], 5.6f);
  EXPECT_FLOAT_EQ(p2.L[0], 5.8f);
  // The moment in cell units is the same: its components along the axes follow each cell.
  for (int i = 0; i < 3; ++i) {
    // R[i] / L[i] is the moment in cell units. Along a it is 1.875 / 5.6 = 0.3348, which makes
    // R[0] of pattern 2 equal to 0.3348 * 5.8 = 1.942. The angles 30 and 60 keep all three
    // components away from zero, as the inequality below requires.
    EXPECT_NEAR(p1.Atoms[0].R[i] / p1.L[i], p2.Atoms[0].R[i] / p2.L[i], 1e-6f) << i;
    EXPECT_NE(p1.Atoms[0].R[i], p2.Atoms[0].R[i]) << i;
  }
  // The same reflection has the intensity of its own cell: pattern 2 against a phase built by
  // hand on its cell.
  Built_Case b = Magnetic_Group(546);
  b.Mp.L = {5.8f, 7.5f, 5.5f};
  b.Mp.Jbt = Kind_Of(-10);
  b.Mp.Atoms[0].Par = p2.Atoms[0].Par;
  // The matrix is the one of the phase's cell while L already holds the lengths of pattern 2. This
  // combination keeps the moment in cell units the same for both patterns, so L has to be set
  // before the call.
  Set_Magnetic_Moments(b.Mp, run.Model.Phase_Data_Set(1).Cell.Orth_Cr_cel);
  const orvl::Cell_Type cell2 = Cell(5.8f, 7.5f, 5.5f, 90, 90, 90);
  const Magnetic_Reflection_Type x2 = Reflection(b.Mp, cell2, {1, 2, 1}, 1);
  EXPECT_FLOAT_EQ(Intensity(p2, x2), Intensity(b.Mp, x2));
  const Magnetic_Reflection_Type x1 = Reflection(b.Mp, run.Model.Phase_Data_Set(1).Cell, {1, 2, 1}, 1);
  EXPECT_NE(Intensity(p1, x1), Intensity(p2, x2));
}

TEST_F(Store_Phase, MomentOfZeroLengthKeepsItsDerivative) {
  Atoms(2);
  // A vector of length zero no longer tells its direction, so the derivative has to come from the
  // angles. The second atom is needed too: with one atom the intensity goes with the square of the
  // moment, and its slope at zero would be 0.
  run.Model.ATOM_PARAMS(1, 6) = Param_Slot_Type{0.0f, 11.0f, 1};  // a refined moment of length 0
  // With a refined parameter in the run the loader switches the derivatives on, which is asserted
  // after the load.
  run.Model.NPAR_REFINED = 1;
  Magnetic_Phase_Type mp;
  ASSERT_TRUE(Load_Magnetic_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, 1, 1, mp));
  ASSERT_TRUE(mp.Derivatives);
  const Magnetic_Reflection_Type x = Reflection(mp, run.Model.Phase_Data_Set(1).Cell, {1, 2, 1}, 1);
  std::vector<float> deriv(2, 0.0f);
  Crystal_Sf_Work_Type w;
  Magnetic_Structure_Factor(mp, x, {}, deriv, w);
  Magnetic_Phase_Type up = mp, down = mp;
  up.Atoms[0].Par[5] = 0.01f;
  down.Atoms[0].Par[5] = -0.01f;
  Set_Magnetic_Moments(up, run.Model.Phase_Data_Set(1).Cell.Orth_Cr_cel);
  Set_Magnetic_Moments(down, run.Model.Phase_Data_Set(1).Cell.Orth_Cr_cel);
  // The moments were moved by 0.01 to either side, hence the divisor 0.02.
  const double numeric = (Intensity(up, x) - Intensity(down, x)) / 0.02;
  // Makes sure that the slope is really different from zero, since a lost derivative would
  // otherwise agree with a zero difference.
  EXPECT_GT(std::fabs(numeric), 1e-3);
  EXPECT_NEAR(deriv[0], numeric, 1e-3 * std::fabs(numeric));
  run.Model.NPAR_REFINED = 0;
}

TEST_F(Store_Phase, RefinedMagneticPhasesAreFoldedOncePerCycle) {
  Atoms(2);
  Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
  pd.Items.Jbt = Kind_Of(1);  // Fourier components on the operators of the control file
  pd.Items.Isy = Symmetry_Input::Operators;
  pd.Items.Magnetic_Group = 0;
  pd.Items.Nsym = 1;
  pd.Items.Cen = 1;
  pd.Items.Ireps = 1;
  pd.Operator_Items[0][0].I = 1;
  pd.Operator_Matrices[0][0][0].I = 1;
  // The first phase is refined as parameter 1, the second is fixed. Folding takes off whole turns
  // towards zero and keeps the sign: 1.3 becomes 0.3, and later -2.25 becomes -0.25 and not 0.75.
  run.Model.ATOM_PARAMS(1, 12) = Param_Slot_Type{1.3f, 11.0f, 1};
  run.Model.ATOM_PARAMS(2, 12) = Param_Slot_Type{-1.3f, 0.0f, 0};
  Magnetic_Phase_Type mp;
  ASSERT_TRUE(Load_Magnetic_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, 1, 1, mp));
  EXPECT_NEAR(run.Model.ATOM_PARAMS(1, 12).Value, 0.3f, 1e-6f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, 12).Value, -1.3f);  // not refined: kept
  // Written while the flag of the cycle is set, so the next load must leave it alone. After the
  // flag is cleared, the same value is folded.
  run.Model.ATOM_PARAMS(1, 12).Value = -2.25f;
  ASSERT_TRUE(Load_Magnetic_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, 1, 1, mp));
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 12).Value, -2.25f);  // the cycle's set-up is done
  run.Cycle.MAG_READY(1) = 0;
  ASSERT_TRUE(Load_Magnetic_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, 1, 1, mp));
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 12).Value, -0.25f);
  EXPECT_TRUE(Check_Magnetic_Phases(run.Model, run.Read));
}

TEST_F(Store_Phase, SetUpRefusesWhatTheStructureFactorsCannotCompute) {
  Atoms(1);
  Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
  pd.Items.Jbt = Kind_Of(1);
  pd.Items.Isy = Symmetry_Input::Basis_Functions;
  pd.Items.Magnetic_Group = 0;
  pd.Items.Nsym = 1;
  // Ten basis functions are refused and the nine tried further down are accepted, which pins the
  // limit from both sides.
  pd.Items.N_Bas = 10;
  pd.Operator_Items[0][0].I = 1;
  run.Read.PCR_Error = false;
  EXPECT_FALSE(Check_Magnetic_Phases(run.Model, run.Read));
  EXPECT_NE(run.Read.PCR_Error_Text.find("Magnetic phase  1 (Mn phase)"), std::string::npos) << run.Read.PCR_Error_Text;
  EXPECT_NE(run.Read.PCR_Error_Text.find("N_Bas = 10"), std::string::npos) << run.Read.PCR_Error_Text;
  run.Read.PCR_Error = false;
  pd.Items.N_Bas = 9;
  EXPECT_TRUE(Check_Magnetic_Phases(run.Model, run.Read));
  // The number of basis functions is valid by now, so this refusal can come from the operator
  // alone.
  pd.Operator_Items[0][0].I = 2;  // -x,-y,z first
  EXPECT_FALSE(Check_Magnetic_Phases(run.Model, run.Read));
  EXPECT_NE(run.Read.PCR_Error_Text.find("first symmetry operator must be the identity"), std::string::npos);
  run.Read.PCR_Error = false;
  run.Read.PCR_Error_Text.clear();
}

TEST_F(Store_Phase, CentreWithTimeInversionDoublesTheOperators) {
  Atoms(1);
  Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
  pd.Items.Jbt = Kind_Of(10);  // nuclear and magnetic, operators of a space group with time reversal
  pd.Items.Isy = Symmetry_Input::Symbol;
  pd.Items.Magnetic_Group = 0;
  pd.Items.Nsym = 2;
  pd.Items.Cen = 2;
  pd.Items.Ireps = 1;
  pd.Operator_Items[0][0].I = 1;   // x, y, z
  pd.Operator_Items[0][1].I = 4;   // x, -y, -z
  // Gives the second operator a translation of 1/2, whose sign must change in the copy under the
  // centre.
  pd.Operator_Vectors[1].R = 0.5f;
  pd.Operator_Matrices[0][0][0].I = 1;
  pd.Operator_Matrices[0][1][0].I = -4;
  pd.Operator_Matrices[0][2][0].I = -1;  // the copies under the centre, as the reader stores them
  pd.Operator_Matrices[0][3][0].I = 4;
  // One entry for each of the two operators and a last one for the centre.
  pd.N_Time_Reversal = 3;
  pd.Time_Reversal[0] = pd.Time_Reversal[1] = 1;
  pd.Time_Reversal[2] = -1;  // the centre
  Magnetic_Phase_Type mp;
  ASSERT_TRUE(Load_Magnetic_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, 1, 1, mp));
  // The two operators and their two inverted copies are written out as four. Cen drops to 1
  // because the centre is now in the list and would otherwise count twice.
  EXPECT_EQ(mp.Nsym, 4);
  EXPECT_EQ(mp.Cen, 1);
  EXPECT_FLOAT_EQ(mp.V, 0.5f);
  EXPECT_FLOAT_EQ(mp.K, static_cast<float>(Magnetic_Constant));
  EXPECT_EQ(mp.Rot[2][0][0], -1.0f);  // the inverted identity
  EXPECT_EQ(mp.Rot[3][1][1], 1.0f);   // the inverted x, -y, -z
  // The inversion turns the translation 0.5 into -0.5, and the value is not brought back into the
  // range 0 to 1.
  EXPECT_FLOAT_EQ(mp.Trans[3][0], -0.5f);
  EXPECT_EQ(mp.M[2][0][0], -1.0f);
  // Without time inversion at the centre the list stays and the constant is halved.
  pd.Time_Reversal[2] = 1;
  // The ready flag is already set by the first load, yet the operators are gathered again from the
  // phase, so the change at the centre takes effect without clearing the flag.
  ASSERT_TRUE(Load_Magnetic_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, 1, 1, mp));
  EXPECT_EQ(mp.Nsym, 2);
  EXPECT_EQ(mp.Cen, 2);
  EXPECT_FLOAT_EQ(mp.K, static_cast<float>(Magnetic_Constant / 2.0));
}

TEST(MagneticListings, StructureFactorFileIsNamedAfterCodePhaseAndPattern) {
  EXPECT_EQ(Mstf_File_Name("run", 12, 3), "run_ph12_pat3.mstf");
  EXPECT_EQ(Mstf_File_Name("abc", 1, 2), "abc_ph1_pat2.mstf");
}

/// The list of squared structure factors of a phase given by its operators: (3 3 3) and
/// (5 1 1) of a cubic cell fall on one position with one F2 and are merged, (1 1 1) stands
/// alone.
class Hkl_List : public results_test::Store_Test {
 protected:
  // The base class goes first because the job code is built on its directory. With both naming
  // options off, the list of phase 1 is written to run1.hkl.
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.JOB_CODE = (dir_ / "run").string();
    run.Main.MULTI_PATTERN_NAMING = false;
    run.Main.HKL_OUT_NAMING = false;
    run.Read.PCR_Error = false;
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    // All three positions, 30 and twice 128.4, lie inside this range.
    it.Thmin = 10.0f;
    it.Thmax = 150.0f;
    Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
    pd.Items.Isy = Symmetry_Input::Operators;
    pd.Name = "Spinel";
    struct Refl {
      int h, k, l, mult;
      float position, d, calc, obs;
    };
    // 3*3 + 3*3 + 3*3 = 5*5 + 1 + 1 = 27, so in a cubic cell the last two share one d spacing.
    // Their observed values differ, 10.0 against 10.4, to show how the merged line averages them.
    const Refl r[] = {{1, 1, 1, 8, 30.0f, 4.6f, 50.0f, 48.0f},
                      {3, 3, 3, 8, 128.4f, 0.8554f, 9.941f, 10.0f},
                      {5, 1, 1, 24, 128.4f, 0.8554f, 9.941f, 10.4f}};
    run.Reflections.NREF(1, 1) = 3;
    for (int t = 1; t <= 3; ++t) {
      const Refl& x = r[t - 1];
      run.Reflections.IREFS(t, 1) = results_test::Pack(x.h, x.k, x.l, 1, 1);
      run.Reflections.MLT(t, 1) = x.mult;
      run.Reflections.REFS(t, Refl_Col::Position, 1) = x.position;
      run.Reflections.REFS(t, Refl_Col::D_Spacing, 1) = x.d;
      run.Reflections.FF(t, 1) = x.calc;
      run.Reflections.BSFA(t, 1) = x.obs;
    }
  }
};

TEST_F(Hkl_List, MergedLineCarriesTheSummedMultiplicityAndTheSquaredStructureFactorPerReflection) {
  WRITE_MSTF(run.Model, run.Reflections, run.Messages, run.Read, run.Main, 1, 3, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const std::vector<std::string> lines = results_test::Lines_Of(results_test::Read_File(dir_ / "run1.hkl"));
  // Three header lines, one line for (1 1 1) and one for the merged pair, which is listed under
  // the indices of its last member, (5 1 1).
  ASSERT_EQ(lines.size(), 5u);
  // RF2 over the reflections, each once: (2 + 0.059 + 0.459) / (48 + 10 + 10.4).
  EXPECT_NE(lines[1].find("RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} =   3.68"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[3], "   1   1   1    8        48.000        50.000     4.60000                    ");
  // Mult * F2 is the whole contribution of the two reflections: 32 * 9.941 = 8 * 9.941 + 24 * 9.941,
  // and the observed F2 is their mean by multiplicity, (8 * 10 + 24 * 10.4) / 32.
  EXPECT_EQ(lines[4], "   5   1   1   32        10.300         9.941     0.85540                    ");
}

TEST_F(Store_Phase, FourierCoefficientsOfEveryMagneticAtomAreKept) {
  // More magnetic atoms than the 48 entries a fixed table would hold.
  Atoms(60);
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(-1);
  // The process number in the name keeps test processes that run at the same time from writing to
  // one file.
  const std::string listing = ::testing::TempDir() + "/mag_fourier_" + std::to_string(::getpid()) + ".out";
  ASSERT_EQ(orvl::Open_Unit(7, listing, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  LIST_MAG_FOURIER_COEFF(run.Model, run.Codes, run.Lsq, run.Structure_Factors, 1, 1, 0);
  // Closed before the file is read back, so that all buffered output has reached it.
  orvl::Close_Unit(7);
  ASSERT_EQ(run.Structure_Factors.MOM_CRYST[1].size(), 60u);
  ASSERT_EQ(run.Structure_Factors.MOM_CRYST_SIG[1].size(), 60u);
  // 2.5 uB at phi 30, theta 60 along a, b, c of an orthogonal cell: 2.5 (sin60 cos30, sin60 sin30, cos60).
  EXPECT_NEAR(run.Structure_Factors.MOM_CRYST[1][59][0], 2.5f * 0.8660254f * 0.8660254f, 1e-4f);
  EXPECT_NEAR(run.Structure_Factors.MOM_CRYST[1][59][2], 1.25f, 1e-4f);
  std::ifstream in(listing);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(" => Crystallographic components of Fourier Coefficients of Magnetic Moments"), std::string::npos);
  EXPECT_NE(text.str().find("     Mn60      1.8750    1.0825    1.2500"), std::string::npos) << text.str();
  std::remove(listing.c_str());
}

}  // namespace
}  // namespace ks
