// Crystal structure factors against python3-cctbx direct summation, their derivatives
// against finite differences, and the guards of the structure factor.
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/tests/run_fixture.hpp"

namespace ks {
namespace {

/// One structure of the cctbx table with its reflections.
struct Reference_Structure {
  std::string Name, Group, Radiation;
  // Each atom's Species[0] is a slot number within these Slots, so the two belong together and
  // must come from the same structure.
  Species_Slots_Type Slots;
  std::vector<Sf_Atom_Type> Atoms;
  struct Refl {
    // S2 is the s squared of exp(-b s^2) in the form factor. F_Plus and F_Minus are F(h) and
    // F(-h), which differ in size once an atom has f'' in a group without a centre.
    std::array<float, 3> H;
    float S2;
    std::complex<double> F_Plus, F_Minus;
    std::complex<double> Stored;  // F(h) of the atoms that are not listed, when the table has them
  };
  std::vector<Refl> Reflections;
};

// Reads a keyword file in which each line adds to the structure opened last. The order matters: a
// structure line comes first, species lines come before the atoms that use them, and a stored line
// follows its reflection. Other keywords are passed over.
std::vector<Reference_Structure> Read_Reference_Table(const std::string& file = "structure_factors_cctbx.txt") {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + file);
  EXPECT_TRUE(in.good());
  std::vector<Reference_Structure> table;
  std::map<std::string, std::int32_t> slot_of;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "structure") {
      table.emplace_back();
      w >> table.back().Name;
      // Slot numbers start again at 1 in each structure, so names from the previous one must not
      // be found.
      slot_of.clear();
    } else if (key == "group") {
      // Group symbols contain blanks, as in P 21 21 21, so the rest of the line is taken after the
      // leading blanks are skipped.
      std::getline(w >> std::ws, table.back().Group);
    } else if (key == "radiation") {
      w >> table.back().Radiation;
    } else if (key == "species") {
      auto& s = table.back().Slots;
      // Slots are numbered from 1 in file order. The nine form-factor coefficients and f', f'' are
      // read; f(0) and Z, which follow them in the slot, keep their defaults.
      const std::int32_t k = ++s.NUM_SPECIES;
      w >> s.Symbol(k);
      for (int i = 0; i < 9; ++i) w >> s.Coef(k)[static_cast<std::size_t>(i)];
      w >> s.Fp(k) >> s.Fpp(k);
      slot_of[s.Symbol(k)] = k;
    } else if (key == "atom") {
      Sf_Atom_Type a;
      std::string sp;
      w >> a.Label >> sp;
      a.Typ = sp;
      // The parameter slots in file order are x, y, z in 1 to 3, Biso in 4, occupancy in 5 and the
      // six beta terms in 13 to 18.
      for (std::int32_t q : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) w >> a.P(q);
      // A species name that has no species line in this structure throws here instead of giving
      // the atom a wrong slot.
      a.Species[0] = slot_of.at(sp);
      a.N_t = 2;
      table.back().Atoms.push_back(a);
    } else if (key == "refl") {
      Reference_Structure::Refl r;
      double fr, fi, mr, mi;
      w >> r.H[0] >> r.H[1] >> r.H[2] >> r.S2 >> fr >> fi >> mr >> mi;
      r.F_Plus = {fr, fi};
      r.F_Minus = {mr, mi};
      table.back().Reflections.push_back(r);
    } else if (key == "stored") {
      std::array<float, 3> h;
      double re, im;
      w >> h[0] >> h[1] >> h[2] >> re >> im;
      // The stored F belongs to the reflection read last. Its own indices are compared with that
      // reflection, so a misplaced line shows up.
      auto& r = table.back().Reflections.back();
      EXPECT_EQ(h, r.H);
      r.Stored = {re, im};
    }
  }
  return table;
}

/// A phase in a pattern as the run set-up describes it, from the group and the atoms.
struct Phase_Fixture {
  orvl::Space_Group_Type Group;
  Crystal_Phase_Type Phase;
  Phase_Fixture(const std::string& symbol, const Species_Slots_Type& slots, std::span<const Sf_Atom_Type> atoms) {
    // The prefix takes six characters with its blank. What follows is handed over as a Hall
    // symbol; other names go through the ordinary lookup.
    if (symbol.rfind("Hall: ", 0) == 0)
      orvl::Set_SpaceGroup(symbol.substr(6), Group, std::nullopt, std::nullopt, "HAL");
    else
      orvl::Set_SpaceGroup(symbol, Group);
    EXPECT_FALSE(orvl::Symmetry_Error()) << symbol;
    Set_Phase_Symmetry(Phase, Group);
    // The phase keeps a pointer to the slots and a view of the atoms. Both must outlive the
    // fixture, and values changed in them later are seen by the next evaluation without a new
    // set-up.
    Phase.Slots = &slots;
    Phase.Atoms = atoms;
  }
};

TEST(CrystalStructureFactor, AgreesWithCctbxDirectSummation) {
  const auto table = Read_Reference_Table();
  ASSERT_EQ(table.size(), 6u);
  int compared = 0, agreed = 0;
  Crystal_Sf_Work_Type work;
  for (const auto& st : table) {
    Phase_Fixture fx(st.Group, st.Slots, st.Atoms);
    double fmax = 0.0;
    // The largest |F| of the structure sets the scale below which a weak reflection is judged by
    // absolute instead of relative error.
    for (const auto& r : st.Reflections) fmax = std::max(fmax, std::abs(r.F_Plus));
    for (const auto& r : st.Reflections) {
      // Powder: the Friedel average; single crystal: |F(h)|^2.
      Sf_Reflection_Type refl;
      fx.Phase.Irf = Reflection_List::Generated;
      // With this output chosen the phase angle FHASEN is kept, and it is compared further down.
      fx.Phase.Fou = Fourier_Output::Coefficients;
      const float powder = Crystal_Structure_Factor(fx.Phase, r.H, r.S2, false, refl, {}, work);
      Sf_Reflection_Type refl_sc;
      fx.Phase.Irf = Reflection_List::Integrated;
      fx.Phase.INT_DATA_TYPE = Integrated_Data::Single_Crystal;
      const float single = Crystal_Structure_Factor(fx.Phase, r.H, r.S2, false, refl_sc, {}, work);
      // Resetting Irf is enough to return to the powder form: INT_DATA_TYPE stays at single
      // crystal from the first reflection on, and the generated list still gives the average.
      fx.Phase.Irf = Reflection_List::Generated;
      const std::complex<double> F(refl.ASFA, refl.BSFA);
      // The error allowed in F is 1e-4 of |F|, but never less than 1e-6 of the largest one. With
      // fmax = 100, a reflection of |F| = 0.01 is allowed 1e-4.
      const double tol = 1e-4 * std::max(std::abs(r.F_Plus), 1e-2 * fmax);
      const double avg = 0.5 * (std::norm(r.F_Plus) + std::norm(r.F_Minus));
      // A relative error of 1e-4 in F becomes about 2e-4 in its square, hence 2.5e-4 for the two
      // intensities. Their floor of 1e-4 fmax^2 is the square of the 1e-2 fmax used for F.
      const bool ok = std::abs(F - r.F_Plus) <= tol && std::abs(powder - avg) <= 2.5e-4 * std::max(avg, 1e-4 * fmax * fmax) &&
                      std::abs(single - std::norm(r.F_Plus)) <= 2.5e-4 * std::max(std::norm(r.F_Plus), 1e-4 * fmax * fmax);
      ++compared;
      if (ok) ++agreed;
      EXPECT_TRUE(ok) << st.Name << " h = " << r.H[0] << " " << r.H[1] << " " << r.H[2] << ": F " << F << " cctbx "
                      << r.F_Plus << ", powder " << powder << " vs " << avg << ", single " << single << " vs "
                      << std::norm(r.F_Plus);
      // The angle of a nearly vanishing F is decided by rounding, so it is compared for the
      // stronger reflections.
      if (std::abs(r.F_Plus) > 1e-3 * fmax) {
        double phi = std::atan2(r.F_Plus.imag(), r.F_Plus.real());
        // atan2 gives angles from -pi to pi, shifted here to 0 to 2 pi. The remainder below then
        // makes angles just under 2 pi and just above 0 count as neighbours.
        if (phi < 0) phi += 2 * M_PI;
        EXPECT_NEAR(std::remainder(refl.FHASEN - phi, 2 * M_PI), 0.0, 1e-3) << st.Name;
      }
    }
  }
  EXPECT_EQ(agreed, compared);
  std::printf("structure factors agreeing with cctbx: %d of %d reflections\n", agreed, compared);
}

/// Refines every position, Biso, Occ and beta slot of every atom, numbered in order.
std::int32_t Refine_All(std::vector<Sf_Atom_Type>& atoms) {
  // Numbers run on through the atoms, eleven for each: x of the first atom is 1, its beta11 is 6,
  // and x of the second atom is 12. The count returned is the length of the derivative vector and
  // the N_REFINED of the phase.
  std::int32_t n = 0;
  for (auto& a : atoms) {
    // With N_t = 2 the beta terms are refined too; an atom with N_t = 0 gets no derivative for
    // them.
    a.N_t = 2;
    for (std::int32_t q : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
      a.Code[static_cast<std::size_t>(q - 1)] = ++n;
      a.Mult[static_cast<std::size_t>(q - 1)] = 1.0f;
    }
  }
  return n;
}

/// Checks the derivatives that `evaluate(phase, h, s2, sf, deriv)` forms against central
/// differences of its own value, for every refined slot of every atom of every structure of the
/// table, in powder and single-crystal form, with every slot refined and the first atom's
/// occupancy refined from 0. `noise_of(phase)` is the rounding error of the single-precision
/// sums per unit of the largest |F|: it limits the difference quotient of |F|^2. Returns how
/// many derivatives were checked.
template <class Evaluate, class Noise>
int Check_Against_Differences(Evaluate evaluate, Noise noise_of) {
  // Kinds of parameter: step of the central difference.
  const std::map<std::int32_t, float> step = {{1, 2e-4f}, {2, 2e-4f}, {3, 2e-4f}, {4, 2e-2f}, {5, 2e-3f},
                                              {13, 2e-4f}, {14, 2e-4f}, {15, 2e-4f}, {16, 2e-4f}, {17, 2e-4f},
                                              {18, 2e-4f}};
  const auto table = Read_Reference_Table();
  int checked = 0;
  for (const auto& st : table) {
    for (const bool single_crystal : {false, true}) {
      // The atoms are copied because they are changed and shifted below, while the slots can be
      // used straight from the table.
      auto atoms = st.Atoms;
      atoms.front().P(5) = 0.0f;  // an atom whose occupancy is refined from 0
      const std::int32_t n = Refine_All(atoms);
      Phase_Fixture fx(st.Group, st.Slots, atoms);
      double fmax = 0.0;
      for (const auto& r : st.Reflections) fmax = std::max(fmax, std::abs(r.F_Plus));
      fx.Phase.N_REFINED = n;
      fx.Phase.Irf = single_crystal ? Reflection_List::Integrated : Reflection_List::Generated;
      // Every seventh reflection is enough, as each one costs two more evaluations for every
      // refined slot of every atom.
      for (std::size_t r = 0; r < st.Reflections.size(); r += 7) {
        const auto& refl = st.Reflections[r];
        std::vector<float> deriv(static_cast<std::size_t>(n), 0.0f);
        Sf_Reflection_Type sf;
        // This call supplies the analytic derivatives and the value that enters the noise
        // estimate. The shifted calls below pass an empty vector and give values alone.
        const float value = evaluate(fx.Phase, refl.H, refl.S2, sf, std::span<float>(deriv));
        for (std::size_t m = 0; m < atoms.size(); ++m) {
          for (const auto& [q, d] : step) {
            // The saved value is put back after the two shifts. Undoing them by arithmetic could
            // leave a rounding difference that carries over to the next slot.
            const float keep = atoms[m].P(q);
            Sf_Reflection_Type t;
            atoms[m].P(q) = keep + d;
            const float up = evaluate(fx.Phase, refl.H, refl.S2, t, std::span<float>{});
            atoms[m].P(q) = keep - d;
            const float down = evaluate(fx.Phase, refl.H, refl.S2, t, std::span<float>{});
            atoms[m].P(q) = keep;
            const double fd = (static_cast<double>(up) - down) / (2.0 * d);
            // The code is the number of the parameter counted from one, so one is taken off to
            // reach its place in the vector.
            const double an = deriv[static_cast<std::size_t>(atoms[m].Code[static_cast<std::size_t>(q - 1)] - 1)];
            // An error e in F changes |F|^2 by about 2|F|e, and the quotient divides by 2d, which
            // leaves |F|e/d. Adding 1 to |F| keeps an allowance for reflections near zero. With
            // fmax = 100, |F| = 50, d = 2e-4 and a noise of 2e-6 it is 51.
            const double noise = noise_of(fx.Phase) * fmax * (std::sqrt(std::max(0.0f, value)) + 1.0) / d;
            EXPECT_NEAR(an, fd, 2e-3 * std::abs(fd) + noise)
                << st.Name << (single_crystal ? " single crystal" : " powder") << " atom " << m + 1 << " slot " << q
                << " h " << refl.H[0] << " " << refl.H[1] << " " << refl.H[2];
            ++checked;
          }
        }
      }
    }
  }
  return checked;
}

TEST(CrystalStructureFactor, DerivativesAgreeWithFiniteDifferences) {
  Crystal_Sf_Work_Type work;
  const int checked = Check_Against_Differences(
      [&](Crystal_Phase_Type& phase, const std::array<float, 3>& h, float s2, Sf_Reflection_Type& sf,
          std::span<float> deriv) { return Crystal_Structure_Factor(phase, h, s2, false, sf, deriv, work); },
      [](const Crystal_Phase_Type&) { return 2e-6; });
  // The lower bound fails the test if the table came out empty and nothing was compared.
  EXPECT_GT(checked, 1000);
  std::printf("derivatives checked against finite differences: %d\n", checked);
}

/// One atom of a P 21 21 21 phase with a species slot whose form factor is a constant f.
struct One_Atom_Phase {
  // Fixture points at Slots and views Atoms of this same object, so an instance has to stay where
  // it was built.
  Species_Slots_Type Slots;
  std::vector<Sf_Atom_Type> Atoms;
  std::unique_ptr<Phase_Fixture> Fixture;
  explicit One_Atom_Phase(const std::string& group = "P 21 21 21", float fp = 0.0f, float fpp = 0.0f) {
    Slots.NUM_SPECIES = 1;
    Slots.Symbol(1) = "c   ";
    // C is the single non-zero term, so f is 6 at any s. Index 10 holds Z, which is needed for the
    // electron case. The atom has occupancy 1 and no displacement set, so each operator adds
    // exactly 6 times a phase factor.
    Slots.Coef(1)[8] = 6.0f;
    Slots.Coef(1)[10] = 6.0f;
    Slots.Fp(1) = fp;
    Slots.Fpp(1) = fpp;
    Sf_Atom_Type a;
    a.P(1) = 0.1f;
    a.P(2) = 0.2f;
    a.P(3) = 0.3f;
    a.P(5) = 1.0f;
    a.Species[0] = 1;
    a.N_t = 2;
    Atoms.push_back(a);
    Rebuild(group);
  }
  // Needed after a change of group or when Atoms may have moved its storage. It makes a new phase,
  // so settings such as N_REFINED, Irf or Fou are back at their defaults and must be set after it.
  void Rebuild(const std::string& group) { Fixture = std::make_unique<Phase_Fixture>(group, Slots, Atoms); }
  Crystal_Phase_Type& Phase() { return Fixture->Phase; }
  float Value(const std::array<float, 3>& h, float s2, Sf_Reflection_Type& r, std::span<float> deriv = {},
              bool no_anomalous = false) {
    // The work arrays are new for each call. What carries over from one call to the next is in the
    // phase and in r, whose ASFA and BSFA are input for some reflection lists.
    Crystal_Sf_Work_Type work;
    return Crystal_Structure_Factor(Phase(), h, s2, no_anomalous, r, deriv, work);
  }
};

TEST(CrystalStructureFactor, DerivativeModeLeavesTheValueAsItIs) {
  // Refined atoms are summed one by one, the others together: the value must not depend on it.
  const auto table = Read_Reference_Table();
  Crystal_Sf_Work_Type work;
  for (const auto& st : table) {
    auto atoms = st.Atoms;
    // Two slots of the second atom are refined, x and beta11. The other atoms carry no codes, so
    // the mixed case has both kinds of atom in one sum.
    atoms[1].Code[0] = 1;
    atoms[1].Code[12] = 2;
    Phase_Fixture fx(st.Group, st.Slots, atoms);
    for (const auto& r : st.Reflections) {
      Sf_Reflection_Type a, b;
      fx.Phase.N_REFINED = 0;
      const float plain = Crystal_Structure_Factor(fx.Phase, r.H, r.S2, false, a, {}, work);
      fx.Phase.N_REFINED = 2;
      std::vector<float> deriv(2, 0.0f);
      const float mixed = Crystal_Structure_Factor(fx.Phase, r.H, r.S2, false, b, deriv, work);
      // Equality is exact on purpose: switching derivatives on must not even change the rounding
      // of the sum.
      EXPECT_EQ(plain, mixed) << st.Name;
      EXPECT_EQ(a.ASFA, b.ASFA) << st.Name;
      EXPECT_EQ(a.BSFA, b.BSFA) << st.Name;
    }
  }
}

TEST(CrystalStructureFactor, CentricPhaseHasOnlyTheAnomalousImaginaryPart) {
  One_Atom_Phase p("P 21/c");
  Sf_Reflection_Type r;
  const float v = p.Value({1, 2, 3}, 0.1f, r);
  EXPECT_EQ(r.BSFA, 0.0f);
  EXPECT_FLOAT_EQ(v, r.ASFA * r.ASFA);
  // The phase points at these slots, so the new f'' takes effect without a rebuild.
  p.Slots.Fpp(1) = 2.0f;
  const float w = p.Value({1, 2, 3}, 0.1f, r);
  // In a centric phase A and B share one geometric sum and differ by their factors, 6 for A and 2
  // for B, so B is a third of A.
  EXPECT_FLOAT_EQ(r.BSFA, r.ASFA * 2.0f / 6.0f);
  EXPECT_NEAR(w, r.ASFA * r.ASFA + r.BSFA * r.BSFA, 1e-4 * w);
}

TEST(CrystalStructureFactor, OperatorRangeOfAnAtom) {
  One_Atom_Phase p("P 21 21 21");
  const std::array<float, 3> h{1, 2, 3};
  // The sum over operators 2 to 4 by hand: one term per operator.
  std::complex<double> expected;
  for (int j = 1; j < 4; ++j) {
    // Sym_Ops counts from zero, so j = 1 to 3 are the operators that the atom's range calls 2 to
    // 4.
    const auto& op = p.Fixture->Group.Sym_Ops[static_cast<std::size_t>(j)];
    double arg = 0;
    for (int k = 0; k < 3; ++k) {
      double hk = 0;
      for (int i = 0; i < 3; ++i) hk += h[static_cast<std::size_t>(i)] * op.Rotation[i][k];
      // The phase in turns is (hR)x + ht: the indices are turned by the rotation for the
      // coordinate term, while the translation takes them unturned.
      arg += hk * p.Atoms[0].Par[static_cast<std::size_t>(k)] + h[static_cast<std::size_t>(k)] * op.Translation[k];
    }
    expected += 6.0 * std::polar(1.0, 2 * M_PI * arg);
  }
  struct Case {
    std::int32_t In, Fin;
    bool same_as_2_to_4, empty;
  };
  // A reversed range sums nothing, and an end of 9 is held at the last operator, 4. For -3 to 0 no
  // value is compared; the call just has to return.
  const Case cases[] = {{2, 4, true, false}, {4, 2, false, true}, {2, 9, true, false}, {-3, 0, false, false}};
  for (const auto& c : cases) {
    p.Atoms[0].In = c.In;
    p.Atoms[0].Fin = c.Fin;
    Sf_Reflection_Type r;
    p.Value(h, 0.1f, r);
    if (c.same_as_2_to_4) {
      EXPECT_NEAR(r.ASFA, expected.real(), 1e-4) << c.In << " " << c.Fin;
      EXPECT_NEAR(r.BSFA, expected.imag(), 1e-4) << c.In << " " << c.Fin;
    }
    if (c.empty) {
      EXPECT_EQ(r.ASFA, 0.0f);
      EXPECT_EQ(r.BSFA, 0.0f);
    }
  }
  // In = 0 sums all operators: F(h) of the full group.
  p.Atoms[0].In = 0;
  p.Atoms[0].Fin = 4;
  Sf_Reflection_Type all;
  p.Value(h, 0.1f, all);
  p.Atoms[0].In = 1;
  Sf_Reflection_Type one_to_four;
  p.Value(h, 0.1f, one_to_four);
  // In = 0 and the explicit range 1 to 4 must give the identical A, not merely a close one.
  EXPECT_EQ(all.ASFA, one_to_four.ASFA);
}

TEST(CrystalStructureFactor, PhasesKeepTheirPrecisionAtHighIndices) {
  One_Atom_Phase p("P 21 21 21");
  p.Atoms[0].P(1) = 0.123457f;
  p.Atoms[0].P(2) = -0.654321f;
  p.Atoms[0].P(3) = 3.777777f;
  p.Rebuild("P 21 21 21");
  // Indices this large give phases of thousands of turns: 999 times 3.777777 is about 3774, where
  // neighbouring floats are 2.4e-4 turns or 1.5e-3 radians apart. An atom of f = 6 could then be
  // off by up to 9e-3, far more than the 4.8e-4 allowed.
  for (const std::array<float, 3> h : {std::array<float, 3>{211, 157, 97}, {-640, 3, 999}, {1, 2, 3}}) {
    std::complex<double> expected;
    for (int j = 0; j < 4; ++j) {
      const auto& op = p.Fixture->Group.Sym_Ops[static_cast<std::size_t>(j)];
      double arg = 0;
      for (int k = 0; k < 3; ++k) {
        double hk = 0;
        for (int i = 0; i < 3; ++i) hk += h[static_cast<std::size_t>(i)] * op.Rotation[i][k];
        // The reference starts from the same float coordinates, widened to double, so what remains
        // is the rounding inside the structure factor and not that of the input.
        arg += hk * static_cast<double>(p.Atoms[0].Par[static_cast<std::size_t>(k)]) +
               h[static_cast<std::size_t>(k)] * static_cast<double>(op.Translation[k]);
      }
      expected += 6.0 * std::polar(1.0, 2 * M_PI * arg);
    }
    Sf_Reflection_Type r;
    p.Value(h, 0.1f, r);
    // 24 is the largest possible |F|, four operators times f = 6.
    EXPECT_NEAR(r.ASFA, expected.real(), 2e-5 * 24) << h[0];
    EXPECT_NEAR(r.BSFA, expected.imag(), 2e-5 * 24) << h[0];
  }
}

TEST(CrystalStructureFactor, ScatteringFactorOfTheSlot) {
  One_Atom_Phase p("P -1");
  // At the origin both operators of P -1 have the phase factor 1, so A is twice the scattering
  // factor and the expected values can be written directly.
  p.Atoms[0].P(1) = p.Atoms[0].P(2) = p.Atoms[0].P(3) = 0.0f;
  p.Rebuild("P -1");
  Sf_Reflection_Type r;
  const float s2 = 0.04f;
  // Electrons: Mott-Bethe from the X-ray value, f' included.
  p.Slots.Fp(1) = 0.5f;
  p.Phase().Jtyp = ks::Data_Job::Electrons;
  p.Value({1, 0, 0}, s2, r);
  // Z is 6 and the X-ray value is 6 + 0.5, so the difference is -0.5 and A is 2 * 0.023934 *
  // (-0.5) / 0.04, about -0.598.
  EXPECT_FLOAT_EQ(r.ASFA, 2.0f * 0.023934f * (6.0f - 6.5f) / s2);
  p.Phase().Jtyp = ks::Data_Job::Electron_Calculation;
  p.Value({1, 0, 0}, s2, r);
  EXPECT_FLOAT_EQ(r.ASFA, 2.0f * 0.023934f * (6.0f - 6.5f) / s2);
  p.Phase().Jtyp = ks::Data_Job::X_Rays;
  // A table is used only for a leading user slot of a pattern with negative Nsc.
  p.Slots.Tab_N(1) = 2;
  p.Slots.Tab_X(1)[0] = 0.0f;
  p.Slots.Tab_X(1)[1] = 1000.0f;
  // The same coefficients have two readings. As a table they are the values 10 and 0 at x = 0 and
  // 1000; as an analytic form they are the pair A1 = 10, B1 = 0.
  p.Slots.Coef(1)[0] = 10.0f;
  p.Slots.Coef(1)[1] = 0.0f;
  struct Case {
    std::int32_t nsc, tab_n;
    float f;
  };
  // With s2 = 0.04 the abscissa is 400. The table then gives 10 * 0.6 + 0.5 = 6.5 and the analytic
  // form 10 + 6 + 0.5 = 16.5, so a wrong choice cannot go unnoticed.
  const float x = 2000.0f * std::sqrt(s2);
  const float analytic = 10.0f * std::exp(-0.0f * s2) + 6.0f + 0.5f;
  const Case cases[] = {{-1, 2, 10.0f * (1.0f - x / 1000.0f) + 0.5f}, {1, 2, analytic}, {-1, 0, analytic}};
  for (const auto& c : cases) {
    p.Phase().Nsc = c.nsc;
    p.Slots.Tab_N(1) = c.tab_n;
    p.Value({1, 0, 0}, s2, r);
    EXPECT_NEAR(r.ASFA, 2.0f * c.f, 1e-5) << c.nsc << " " << c.tab_n;
  }
  // No slot, or a slot number outside the table: f = 1.
  for (std::int32_t k : {0, -0, 31}) {
    p.Atoms[0].Species[0] = k;
    p.Value({1, 0, 0}, s2, r);
    EXPECT_FLOAT_EQ(r.ASFA, 2.0f);
  }
}

TEST(CrystalStructureFactor, WithoutAnomalousTermNoDerivatives) {
  One_Atom_Phase p("P 21 21 21", 0.0f, 3.0f);
  p.Atoms[0].Code[0] = 1;
  p.Rebuild("P 21 21 21");
  // Set after the rebuild, which would otherwise have put it back to its default.
  p.Phase().N_REFINED = 1;
  std::vector<float> deriv(1, 0.0f);
  Sf_Reflection_Type with, without;
  p.Value({1, 2, 3}, 0.1f, with, deriv);
  EXPECT_NE(deriv[0], 0.0f);
  // Cleared between the calls, so that a zero after the second one means that nothing was written.
  deriv[0] = 0.0f;
  p.Value({1, 2, 3}, 0.1f, without, deriv, true);
  EXPECT_EQ(deriv[0], 0.0f);
  // A phase whose slot has f'' = 0 is the reference: leaving out the anomalous term must give
  // exactly its A and B.
  One_Atom_Phase q("P 21 21 21");
  Sf_Reflection_Type plain;
  q.Value({1, 2, 3}, 0.1f, plain);
  EXPECT_EQ(without.ASFA, plain.ASFA);
  EXPECT_EQ(without.BSFA, plain.BSFA);
  // Derivative mode is off for global searches, fixed phases and runs without refined parameters.
  for (int kind = 0; kind < 3; ++kind) {
    // All three settings are written in each round, so exactly one condition at a time stands
    // against the derivatives.
    p.Phase().Cry = kind == 0 ? Run_Job::Montecarlo : Run_Job::Profile;
    p.Phase().PHASE_FIXED = kind == 1;
    p.Phase().N_REFINED = kind == 2 ? 0 : 1;
    deriv[0] = 0.0f;
    p.Value({1, 2, 3}, 0.1f, with, deriv);
    EXPECT_EQ(deriv[0], 0.0f) << kind;
  }
}

TEST(CrystalStructureFactor, StoredContributionIsAddedAndKept) {
  One_Atom_Phase p("P 21 21 21");
  Sf_Reflection_Type r;
  // The first call leaves A and B in r. With the list type changed below, the same r becomes the
  // input of the second call.
  p.Value({1, 2, 3}, 0.1f, r);
  const Sf_Reflection_Type first = r;
  p.Phase().Irf = Reflection_List::File_Structure_Factors;
  const float v = p.Value({1, 2, 3}, 0.1f, r);
  EXPECT_EQ(r.ASFA, first.ASFA);
  EXPECT_EQ(r.BSFA, first.BSFA);
  // The stored A and B of the same atom (no f''): F doubles.
  EXPECT_NEAR(v, 4.0f * (first.ASFA * first.ASFA + first.BSFA * first.BSFA), 1e-5f * v);
}

TEST(CrystalStructureFactor, StoredContributionIsAPlainStructureFactorBesideAnAnomalousAtom) {
  // One atom with f'' in P 1 and one reflection: F(h) = (f + i f'') e^{i phi} + F0 and
  // F(-h) = (f + i f'') e^{-i phi} + conj(F0), the stored F0 scattering without f''.
  One_Atom_Phase p("P 1", 0.0f, 2.0f);
  const std::array<float, 3> h{1, 2, 3};
  // P 1 has one operator, so the phase is 2 pi times hx + ky + lz with the coordinates 0.1, 0.2
  // and 0.3 of the atom.
  const double f = 6.0, fpp = 2.0, phi = 2.0 * M_PI * (0.1 * 1 + 0.2 * 2 + 0.3 * 3);
  const std::complex<double> atom(f, fpp), F0(3.0, -5.0), e(std::cos(phi), std::sin(phi));
  const std::complex<double> plus = atom * e + F0, minus = atom * std::conj(e) + std::conj(F0);
  Sf_Reflection_Type r;
  r.ASFA = static_cast<float>(F0.real());
  r.BSFA = static_cast<float>(F0.imag());
  p.Phase().Irf = Reflection_List::File_Structure_Factors;
  EXPECT_NEAR(p.Value(h, 0.1f, r), 0.5 * (std::norm(plus) + std::norm(minus)), 1e-4);
  EXPECT_EQ(r.ASFA, 3.0f);
  EXPECT_EQ(r.BSFA, -5.0f);
  // Single-crystal data: |F(h)|^2.
  p.Phase().Irf = Reflection_List::Integrated_Partial;
  EXPECT_NEAR(p.Value(h, 0.1f, r), std::norm(plus), 1e-4);
  // The fast structure factor adds the stored contribution alike.
  p.Phase().Irf = Reflection_List::File_Structure_Factors;
  Fast_Sf_Work_Type fast;
  EXPECT_NEAR(Fast_Crystal_Structure_Factor(p.Phase(), h, 0.1f, r, {}, fast), 0.5 * (std::norm(plus) + std::norm(minus)),
              1e-3);
}

TEST(CrystalStructureFactor, StoredContributionsAgreeWithCctbx) {
  // Phases with anomalous scatterers whose other atoms come as a stored A and B (the F of
  // the full group): the Friedel average and |F(h)|^2 of all atoms from cctbx.
  const auto table = Read_Reference_Table("stored_contributions_cctbx.txt");
  ASSERT_EQ(table.size(), 2u);
  Crystal_Sf_Work_Type work;
  Fast_Sf_Work_Type fast;
  int compared = 0;
  for (const auto& st : table) {
    Phase_Fixture fx(st.Group, st.Slots, st.Atoms);
    double fmax = 0.0;
    for (const auto& r : st.Reflections) fmax = std::max(fmax, std::abs(r.F_Plus));
    for (const auto& r : st.Reflections) {
      const double avg = 0.5 * (std::norm(r.F_Plus) + std::norm(r.F_Minus)), single = std::norm(r.F_Plus);
      const double floor = 1e-4 * fmax * fmax;
      // List type 3 is run in powder form alone, -4 in both forms. That makes three combinations
      // for each reflection.
      for (const std::int32_t irf : {3, -4}) {
        for (const bool one_crystal : {false, true}) {
          if (irf == 3 && one_crystal) continue;
          fx.Phase.Irf = static_cast<Reflection_List>(irf);
          fx.Phase.INT_DATA_TYPE = one_crystal ? Integrated_Data::Single_Crystal : Integrated_Data::Powder_Clusters;
          const double expected = one_crystal ? single : avg;
          Sf_Reflection_Type refl;
          // For these list types A and B are input, so they are loaded anew for each combination.
          // The general call must hand them back unchanged, because the fast call after it reads
          // the same record.
          refl.ASFA = static_cast<float>(r.Stored.real());
          refl.BSFA = static_cast<float>(r.Stored.imag());
          const float value = Crystal_Structure_Factor(fx.Phase, r.H, r.S2, false, refl, {}, work);
          EXPECT_NEAR(value, expected, 2.5e-4 * std::max(expected, floor))
              << st.Name << " Irf " << irf << (one_crystal ? " single crystal" : " powder") << " h " << r.H[0] << " "
              << r.H[1] << " " << r.H[2];
          EXPECT_EQ(refl.ASFA, static_cast<float>(r.Stored.real()));
          EXPECT_EQ(refl.BSFA, static_cast<float>(r.Stored.imag()));
          const float quick = Fast_Crystal_Structure_Factor(fx.Phase, r.H, r.S2, refl, {}, fast);
          EXPECT_NEAR(quick, expected, 2.5e-4 * std::max(expected, floor)) << st.Name << " fast, Irf " << irf;
          ++compared;
        }
      }
    }
  }
  // Two structures, three combinations and 40 reflections each give 240 comparisons, so a
  // shortened table fails here.
  EXPECT_EQ(compared, 2 * 3 * 40);
}

TEST(CrystalStructureFactor, SignOfTheMultiplierAndTheSlotsThatAreNotRefined) {
  One_Atom_Phase p("P 21 21 21");
  auto& a = p.Atoms[0];
  // A non-zero beta11 on an atom with N_t = 0: neither its presence nor its code may produce a
  // derivative.
  a.P(13) = 0.002f;
  a.Code[0] = 1;
  a.Mult[0] = -0.5f;   // negative: the sign flips, the size does not scale
  a.Code[1] = 2;
  a.Mult[1] = 0.0f;    // zero counts as +1
  a.Code[12] = 3;      // beta11 of an atom with N_t = 0: no derivative
  a.Code[6] = 4;       // slot 7: no derivative here
  a.N_t = 0;
  p.Rebuild("P 21 21 21");
  p.Phase().N_REFINED = 4;
  std::vector<float> d1(4, 0.0f), d2(4, 0.0f);
  Sf_Reflection_Type r;
  p.Value({1, 2, 3}, 0.1f, r, d1);
  a.Mult[0] = 1.0f;
  a.Mult[1] = 1.0f;
  p.Value({1, 2, 3}, 0.1f, r, d2);
  // Without this check two zero derivatives would satisfy the sign comparison that follows.
  EXPECT_NE(d2[0], 0.0f);
  EXPECT_EQ(d1[0], -d2[0]);
  EXPECT_EQ(d1[1], d2[1]);
  EXPECT_EQ(d1[2], 0.0f);
  EXPECT_EQ(d1[3], 0.0f);
  // Parameter numbers beyond the derivative vector are left out, not written past it.
  a.Code[0] = 9;
  std::vector<float> d3(4, 0.0f);
  p.Value({1, 2, 3}, 0.1f, r, d3);
  EXPECT_EQ(d3[0], 0.0f);
}

/// The store's work arrays for 50 reflections and 100 parameters, with `atoms` as phase
/// `phase` of pattern 1 after `offset` atoms of phase 1; `code` is every slot's code.
void Store_Phase(std::int32_t phase, std::int32_t offset, const Phase_Fixture& fx, const Species_Slots_Type& slots,
                 const std::vector<Sf_Atom_Type>& atoms, std::int32_t n_ref, float code) {
  // This is the shared run record. A caller has to release the work arrays and reset NPAR_REFINED
  // at its end, or the next test would start with them.
  ks::Run_Type& run = ks::test::Test_Run();
  // The limits are set before the allocation, which is given them as its sizes.
  run.Limits.MaxREFLX = 50;
  run.Limits.MaxPOINT = 10;
  run.Limits.MaxPARAM = 100;
  run.Limits.MaxOVERL = 10;
  run.Model.NPATTERNS = 1;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  // The atom count of phase 1 is what places phase 2 behind it; for phase 1 itself there is
  // nothing to skip.
  if (phase > 1) run.Model.NATM(1) = offset;
  run.Model.NATM(phase) = static_cast<std::int32_t>(atoms.size());
  auto& ph = run.Model.Phase_Data_Set(phase);
  ph.Space_Group = fx.Group;
  // Centring and the two scale factors are taken from the fixture's phase, so the store routine
  // and the core work with the same numbers.
  ph.Items.Multiplicity_1 = fx.Phase.Centric;
  ph.Items.Multiplicity_2 = fx.Phase.SF_FAC;
  ph.Items.Multiplicity_3 = fx.Phase.SF_FAC2;
  run.Structure_Factors.SPECIES_SLOTS(1) = slots;
  run.Model.NPAR_REFINED = n_ref;
  for (std::size_t m = 0; m < atoms.size(); ++m) {
    // Atom numbers in the store count from one across the phases: with an offset of 2 the first
    // atom of the phase is number 3.
    const std::int32_t a = offset + 1 + static_cast<std::int32_t>(m);
    for (std::int32_t q = 1; q <= NAT_P; ++q) {
      run.Model.ATOM_PARAMS(a, q).Value = atoms[m].P(q);
      run.Model.ATOM_PARAMS(a, q).Number = atoms[m].Code[static_cast<std::size_t>(q - 1)];
      // The sign of the code matters here: 11 corresponds to a multiplier of +1 in the core's
      // atoms and -11 to one of -1.
      run.Model.ATOM_PARAMS(a, q).Code = code;
    }
    run.Model.Atom_Data_Set(a).Items.N_t = 2;
    run.Model.Atom_Data_Set(a).Typ = atoms[m].Typ;
    run.Model.Atom_Pattern_Items(a, 1, 1).I = atoms[m].Species[0];
  }
}

TEST(CrystalStructureFactor, StoreRoutineComputesWhatTheCoreComputes) {
  ks::Run_Type& run = ks::test::Test_Run();
  const auto table = Read_Reference_Table();
  const auto& st = table.front();
  auto atoms = st.Atoms;
  const std::int32_t n_ref = Refine_All(atoms);
  Phase_Fixture fx(st.Group, st.Slots, atoms);
  // Phase 2 of the store, behind a phase 1 of two atoms, in pattern 1.
  Store_Phase(2, 2, fx, st.Slots, atoms, n_ref, 11.0f);
  // Both sides need the same number of refined parameters, here for the core and in Store_Phase
  // for the store.
  fx.Phase.N_REFINED = n_ref;
  Crystal_Sf_Work_Type work;
  for (std::int32_t r = 1; r <= 5; ++r) {
    const auto& refl = st.Reflections[static_cast<std::size_t>(r)];
    std::vector<float> deriv(static_cast<std::size_t>(run.Limits.MaxPARAM), 0.0f);
    Sf_Reflection_Type sf;
    const float expected = Crystal_Structure_Factor(fx.Phase, refl.H, refl.S2, false, sf, deriv, work);
    // Derivatives of the previous reflection are cleared, so an element the routine fails to write
    // cannot pass with an old value.
    for (auto& d : run.Lsq.DERIV.Elements()) d = 0.0f;
    // A squared structure factor is not negative, so -1 left in result would show that the routine
    // returned without setting it.
    float result = -1.0f;
    STFAC_CRYST(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, 1, r, 2, fx.Phase.NSYM, run.Model.NATM(2), 2, fx.Phase.Centric, refl.H, refl.S2, result);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(run.Reflections.ASFA(r, 1), sf.ASFA);
    EXPECT_EQ(run.Reflections.BSFA(r, 1), sf.BSFA);
    for (std::int32_t k = 1; k <= n_ref; ++k) EXPECT_EQ(run.Lsq.DERIV(k), deriv[static_cast<std::size_t>(k - 1)]) << k;
  }
  // Arguments outside the tables change nothing.
  float result = -1.0f;
  // Pattern 81 lies outside the pattern tables, and in the second call an offset of NATS leaves no
  // room for four more atoms. Both calls return with result 0.
  STFAC_CRYST(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, 81, 1, 2, 2, 4, 2, 2, {1, 0, 0}, 0.1f, result);
  EXPECT_EQ(result, 0.0f);
  STFAC_CRYST(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, 1, 1, 2, 2, 4, NATS, 2, {1, 0, 0}, 0.1f, result);
  EXPECT_EQ(result, 0.0f);
  // The record is shared, so the arrays and the parameter count are given back before the next
  // test sets its own.
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.NPAR_REFINED = 0;
}

TEST(FastCrystalStructureFactor, AgreesWithTheGeneralOneOnTheWholeTable) {
  const auto table = Read_Reference_Table();
  int compared = 0, agreed = 0;
  Crystal_Sf_Work_Type work;
  Fast_Sf_Work_Type fast_work;
  for (const auto& st : table) {
    Phase_Fixture fx(st.Group, st.Slots, st.Atoms);
    double fmax = 0.0;
    for (const auto& r : st.Reflections) fmax = std::max(fmax, std::abs(r.F_Plus));
    for (const auto& r : st.Reflections) {
      for (const std::int32_t irf : {0, 4}) {
        fx.Phase.Irf = static_cast<Reflection_List>(irf);
        fx.Phase.Fou = Fourier_Output::Coefficients;
        Sf_Reflection_Type general, fast;
        const float g = Crystal_Structure_Factor(fx.Phase, r.H, r.S2, false, general, {}, work);
        const float f = Fast_Crystal_Structure_Factor(fx.Phase, r.H, r.S2, fast, {}, fast_work);
        // Single-precision phase sums: an error of a few 1e-7 of the largest |F|.
        const double tol_f = 2e-6 * fmax;
        const double tol_q = 4e-6 * fmax * (std::sqrt(std::max(0.0f, g)) + fmax * 1e-3);
        // The fast and general results carry the factors SF_FAC in A and B and SF_FAC2 in the
        // square, so the allowed errors are scaled in the same way.
        const bool ok = std::abs(f - g) <= tol_q * fx.Phase.SF_FAC2 && std::abs(fast.ASFA - general.ASFA) <= tol_f * fx.Phase.SF_FAC &&
                        std::abs(fast.BSFA - general.BSFA) <= tol_f * fx.Phase.SF_FAC;
        ++compared;
        if (ok) ++agreed;
        EXPECT_TRUE(ok) << st.Name << " Irf " << irf << " h " << r.H[0] << " " << r.H[1] << " " << r.H[2] << ": " << f
                        << " vs " << g << ", A " << fast.ASFA << " vs " << general.ASFA << ", B " << fast.BSFA << " vs "
                        << general.BSFA;
        if (std::hypot(general.ASFA, general.BSFA) > 1e-3 * fmax * fx.Phase.SF_FAC) {
          EXPECT_NEAR(std::remainder(fast.FHASEN - general.FHASEN, 2 * M_PI), 0.0, 1e-3) << st.Name;
        }
      }
    }
  }
  EXPECT_EQ(agreed, compared);
  std::printf("fast structure factors agreeing with the general ones: %d of %d\n", agreed, compared);
}

TEST(FastCrystalStructureFactor, DerivativesAreThoseOfItsOwnValue) {
  // Exact derivatives of Q in both forms: against central differences of the fast value, taken
  // with no parameter refined.
  Fast_Sf_Work_Type work;
  const int checked = Check_Against_Differences(
      [&](Crystal_Phase_Type& phase, const std::array<float, 3>& h, float s2, Sf_Reflection_Type& sf,
          std::span<float> deriv) {
        // A non-empty vector marks the analytic call, made with the parameters refined. The
        // shifted calls below set N_REFINED to 0 for one evaluation and restore it, so that the
        // next analytic call finds it again.
        if (!deriv.empty()) return Fast_Crystal_Structure_Factor(phase, h, s2, sf, deriv, work);
        const std::int32_t n = phase.N_REFINED;
        phase.N_REFINED = 0;
        const float value = Fast_Crystal_Structure_Factor(phase, h, s2, sf, deriv, work);
        phase.N_REFINED = n;
        return value;
      },
      [](const Crystal_Phase_Type& phase) { return 4e-6 * phase.SF_FAC2; });
  EXPECT_GT(checked, 1000);
  std::printf("fast derivatives checked against finite differences: %d\n", checked);
}

TEST(FastCrystalStructureFactor, WhatItLeavesOutAndWhenItFormsDerivatives) {
  One_Atom_Phase p("P 21 21 21", 0.0f, 1.5f);
  auto& a = p.Atoms[0];
  a.Code[0] = 1;
  p.Rebuild("P 21 21 21");
  Fast_Sf_Work_Type work;
  Sf_Reflection_Type all, range;
  const std::array<float, 3> h{1, 2, 3};
  const float v_all = Fast_Crystal_Structure_Factor(p.Phase(), h, 0.1f, all, {}, work);
  // An operator range is not read: still summed over all operators.
  a.In = 2;
  a.Fin = 3;
  const float v_range = Fast_Crystal_Structure_Factor(p.Phase(), h, 0.1f, range, {}, work);
  EXPECT_EQ(v_all, v_range);
  EXPECT_EQ(all.ASFA, range.ASFA);
  // f'' always counts, as the general one takes it without the optional argument.
  Crystal_Sf_Work_Type general_work;
  // The range is taken off again, since the general structure factor does read it and would sum
  // two operators only.
  a.In = a.Fin = 0;
  Sf_Reflection_Type g;
  EXPECT_NEAR(v_all, Crystal_Structure_Factor(p.Phase(), h, 0.1f, false, g, {}, general_work), 1e-5f * v_all);
  // Derivatives with |Cry| = 3 and a fixed phase (the general one forms none), none with |Cry| = 2.
  p.Phase().N_REFINED = 1;
  // The phase stays fixed in all five rounds. That and |Cry| = 3 do not stop the derivatives here;
  // |Cry| = 2 does.
  p.Phase().PHASE_FIXED = true;
  for (const auto& [cry, expected] : std::vector<std::pair<std::int32_t, bool>>{{0, true}, {3, true}, {-3, true}, {2, false}, {-2, false}}) {
    p.Phase().Cry = static_cast<Run_Job>(cry);
    std::vector<float> d(1, 0.0f);
    Sf_Reflection_Type r;
    Fast_Crystal_Structure_Factor(p.Phase(), h, 0.1f, r, d, work);
    EXPECT_EQ(d[0] != 0.0f, expected) << cry;
  }
  // The phase angle is kept only with Fou; stored contributions are added and kept.
  Sf_Reflection_Type r;
  // 7 lies above 2 pi, so it cannot be mistaken for a computed angle if it is still there after
  // the call.
  r.FHASEN = 7.0f;
  p.Phase().Fou = Fourier_Output::None;
  p.Phase().Rpa = ks::Output_Of(-1);
  Fast_Crystal_Structure_Factor(p.Phase(), h, 0.1f, r, {}, work);
  EXPECT_EQ(r.FHASEN, 7.0f);
  // Stored contributions are added to the cosine and sine sums and kept: with the stored A
  // and B of the same atom (no f''), F doubles.
  One_Atom_Phase q("P 21 21 21");
  Sf_Reflection_Type stored;
  // This call fills A and B in stored; after the switch of the list type the next one adds them to
  // its own sums.
  const float once = Fast_Crystal_Structure_Factor(q.Phase(), h, 0.1f, stored, {}, work);
  const Sf_Reflection_Type first = stored;
  q.Phase().Irf = Reflection_List::File_Structure_Factors;
  const float twice = Fast_Crystal_Structure_Factor(q.Phase(), h, 0.1f, stored, {}, work);
  EXPECT_EQ(stored.ASFA, first.ASFA);
  EXPECT_EQ(stored.BSFA, first.BSFA);
  EXPECT_NEAR(twice, 4.0f * once, 1e-5f * twice);
}

TEST(FastCrystalStructureFactor, PhaseAngleOfAVanishingReflection) {
  // Two atoms that cancel: A = B = 0 gives the angle 0.
  One_Atom_Phase p("P 1");
  Sf_Atom_Type b = p.Atoms[0];
  // Half a cell along x changes the phase of h = (1, 0, 0) by pi, so the two equal atoms cancel.
  b.P(1) += 0.5f;
  p.Atoms.push_back(b);
  // push_back may have moved the atoms, which leaves the phase's view of them stale. The rebuild
  // renews it and must come before Fou is set.
  p.Rebuild("P 1");
  p.Phase().Fou = Fourier_Output::Coefficients;
  Fast_Sf_Work_Type work;
  Sf_Reflection_Type r;
  r.FHASEN = 7.0f;
  const float v = Fast_Crystal_Structure_Factor(p.Phase(), {1, 0, 0}, 0.1f, r, {}, work);
  EXPECT_LT(v, 1e-8f);
  // Rounding of the float coordinates can leave a tiny A in place of an exact zero, so pi is
  // accepted beside 0, but not the preset 7.
  EXPECT_TRUE(r.FHASEN == 0.0f || std::abs(r.FHASEN - static_cast<float>(M_PI)) < 1e-6f) << r.FHASEN;
  // A plain negative F: pi.
  p.Atoms.pop_back();
  // With x = 0.5 and h = 1 the phase factor is exp(i pi) = -1, so F is -6 with no imaginary part
  // to speak of.
  p.Atoms[0].P(1) = 0.5f;
  p.Atoms[0].P(2) = p.Atoms[0].P(3) = 0.0f;
  p.Rebuild("P 1");
  p.Phase().Fou = Fourier_Output::Coefficients;
  Fast_Crystal_Structure_Factor(p.Phase(), {1, 0, 0}, 0.1f, r, {}, work);
  EXPECT_NEAR(r.FHASEN, M_PI, 1e-5);
}

TEST(FastCrystalStructureFactor, StoreRoutineComputesWhatTheCoreComputes) {
  ks::Run_Type& run = ks::test::Test_Run();
  const auto table = Read_Reference_Table();
  const auto& st = table[1];
  auto atoms = st.Atoms;
  const std::int32_t n_ref = Refine_All(atoms);
  Phase_Fixture fx(st.Group, st.Slots, atoms);
  Store_Phase(1, 0, fx, st.Slots, atoms, n_ref, -11.0f);
  // Store_Phase wrote the code -11 for every slot. The core's atoms need the multiplier -1 to give
  // derivatives of the same sign, and the phase sees the change through its view.
  for (auto& a : atoms)
    for (auto& m : a.Mult) m = -1.0f;
  fx.Phase.N_REFINED = n_ref;
  Fast_Sf_Work_Type work;
  for (std::int32_t r = 1; r <= 5; ++r) {
    const auto& refl = st.Reflections[static_cast<std::size_t>(r)];
    std::vector<float> deriv(static_cast<std::size_t>(run.Limits.MaxPARAM), 0.0f);
    Sf_Reflection_Type sf;
    const float expected = Fast_Crystal_Structure_Factor(fx.Phase, refl.H, refl.S2, sf, deriv, work);
    for (auto& d : run.Lsq.DERIV.Elements()) d = 0.0f;
    float result = -1.0f;
    STFAC_CRYST_FAST(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, 1, r, 1, fx.Phase.NSYM, run.Model.NATM(1), 0, fx.Phase.Centric, refl.H, refl.S2, result);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(run.Reflections.ASFA(r, 1), sf.ASFA);
    EXPECT_EQ(run.Reflections.BSFA(r, 1), sf.BSFA);
    for (std::int32_t k = 1; k <= n_ref; ++k) EXPECT_EQ(run.Lsq.DERIV(k), deriv[static_cast<std::size_t>(k - 1)]) << k;
  }
  float result = -1.0f;
  STFAC_CRYST_FAST(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, 1, 1, 1, 2, 4, NATS, 2, {1, 0, 0}, 0.1f, result);
  EXPECT_EQ(result, 0.0f);
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.NPAR_REFINED = 0;
}

TEST(FormFactorTable, LinearInterpolationHeldConstantBeyondTheEnds) {
  Species_Slots_Type s;
  // Replaces the table in slot 2: abscissas go to Tab_X and values to Coef, the array that
  // otherwise holds the analytic coefficients. Points left from a longer table lie beyond Tab_N.
  const auto set = [&](std::vector<std::pair<float, float>> pts) {
    s.Tab_N(2) = static_cast<std::int32_t>(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
      s.Tab_X(2)[i] = pts[i].first;
      s.Coef(2)[i] = pts[i].second;
    }
  };
  struct Case {
    float x, f;
  };
  set({{0, 10}, {100, 6}, {200, 4}});
  // 150 lies halfway between 100 and 200 and gives the mean of 6 and 4. 250 and -5 lie outside and
  // take the end values 4 and 10.
  for (const Case c : {Case{150, 5}, Case{100, 6}, Case{250, 4}, Case{0, 10}, Case{-5, 10}, Case{200, 4}}) {
    float f = -1.0f;
    Interp_FF_Table(s, c.x, 2, f);
    EXPECT_FLOAT_EQ(f, c.f) << c.x;
  }
  set({{0, 1}, {100, 2}, {50, 3}, {200, 4}});
  float f = 0.0f;
  // The abscissas are out of order here. The first interval in stored order that encloses 75 is 0
  // to 100, which gives 1 + 0.75 = 1.75; the later points are not considered.
  Interp_FF_Table(s, 75.0f, 2, f);
  EXPECT_FLOAT_EQ(f, 1.75f);
  set({{30, 7}});
  Interp_FF_Table(s, 500.0f, 2, f);
  EXPECT_FLOAT_EQ(f, 7.0f);
  // Nothing to interpolate: the preset value stays.
  for (float x : {50.0f, std::nanf("")}) {
    set({});
    f = 1.0f;
    Interp_FF_Table(s, x, 2, f);
    EXPECT_EQ(f, 1.0f);
  }
  set({{0, 1}, {100, 2}});
  f = 1.5f;
  // NaN compares false with every abscissa, so it belongs to no interval and to neither end, and f
  // keeps 1.5 even though the table has points.
  Interp_FF_Table(s, std::nanf(""), 2, f);
  EXPECT_EQ(f, 1.5f);
  // Slot 31 is outside the 30 species slots; the call returns without touching f.
  Interp_FF_Table(s, 50.0f, 31, f);
  EXPECT_EQ(f, 1.5f);
}

}  // namespace
}  // namespace ks
