// structure_factors_fast.cpp
// The fast crystal structure factor of the optimised calculation modes: point atoms with
// analytic species slots only, summed operator by operator over all atoms of the phase at
// once (the loops over atoms vectorise), with two derivative sums per atom and slot.
#include <algorithm>
#include <cmath>

#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/structure_factors.hpp"
#include "refinement/structure_factors/structure_factors_phases.hpp"

namespace ks {
namespace {

using namespace sf_detail;

/// Blocks of the per-atom work buffer, each as long as the atom count.
enum Block : std::size_t {
  Hi_X = 0,          // 3 blocks: the position's multiple of 1/4096
  Lo_X = 3,          // 3 blocks: the rest
  Beta_1 = 6,        // 6 blocks: beta11 .. beta23
  T_Op = 12,         // anisotropic factor of the operator
  Cos_Op = 13,       // cos(phi) of the operator, then T cos(phi)
  Sin_Op = 14,       // sin(phi) of the operator, then T sin(phi)
  Sum_C = 15,        // Ac
  Sum_S = 16,        // As
  Pos_C = 17,        // 3 blocks: sum of h'_k T cos(phi)
  Pos_S = 20,        // 3 blocks: sum of h'_k T sin(phi)
  Beta_C = 23,       // 6 blocks: sum of (h'_k h'_l, doubled off the diagonal) T cos(phi)
  Beta_S = 29,       // 6 blocks: the same with sin(phi)
  Block_Count = 35,
};

bool Refined(const Sf_Atom_Type& at, std::int32_t q) { return at.Code[static_cast<std::size_t>(q - 1)] != 0; }

/// What the derivative mode needs summed: position sums, beta sums.
struct Wanted {
  bool Positions = false, Betas = false;
};

Wanted Wanted_Sums(const Crystal_Phase_Type& ph) {
  Wanted w;
  for (const auto& at : ph.Atoms) {
    for (std::int32_t q = Atom_Slot::X; q <= Atom_Slot::Z; ++q) w.Positions = w.Positions || Refined(at, q);
    if (at.N_t >= 2)
      for (std::int32_t q = Atom_Slot::Beta11; q <= Atom_Slot::Beta23; ++q) w.Betas = w.Betas || Refined(at, q);
  }
  return w;
}

/// Loads positions and betas of the atoms into the buffer and clears the sums; returns the
/// atoms with betas.
void Load_Atoms(const Crystal_Phase_Type& ph, std::size_t n, float* buf, std::vector<std::size_t>& aniso) {
  std::fill(buf + Sum_C * n, buf + Block_Count * n, 0.0f);
  aniso.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& at = ph.Atoms[i];
    const Split_Position x = Split_Of(at);
    bool any = false;
    for (std::size_t k = 0; k < 3; ++k) {
      buf[(Hi_X + k) * n + i] = x.Hi[k];
      buf[(Lo_X + k) * n + i] = x.Lo[k];
    }
    for (std::size_t k = 0; k < 6; ++k) {
      const float b = at.P(static_cast<std::int32_t>(13 + k));
      buf[(Beta_1 + k) * n + i] = b;
      any = any || b != 0.0f;
    }
    buf[T_Op * n + i] = 1.0f;
    if (any) aniso.push_back(i);
  }
}

/// The operator sums Ac and As of every atom and the derivative sums that are wanted. The
/// blocks of the buffer do not overlap, which the compiler cannot see by itself.
void Sum_Operators(const std::vector<Crystal_Sf_Work_Type::Operator>& ops, bool acentric,
                   Wanted want, std::size_t n, float* buf, const std::vector<std::size_t>& aniso) {
  const float *px = buf + Hi_X * n, *py = px + n, *pz = py + n;
  const float *qx = buf + Lo_X * n, *qy = qx + n, *qz = qy + n;
  float* T = buf + T_Op * n;
  float* c = buf + Cos_Op * n;
  float* s = buf + Sin_Op * n;
  float* ac = buf + Sum_C * n;
  float* as = buf + Sum_S * n;
  const bool sines = acentric || want.Positions;
  for (const auto& op : ops) {
    const float h1 = op.H[0], h2 = op.H[1], h3 = op.H[2], ht = static_cast<float>(op.HT);
    for (std::size_t i : aniso) {
      float e = 0.0f;
      for (std::size_t k = 0; k < 6; ++k) e += buf[(Beta_1 + k) * n + i] * op.P[k];
      T[i] = std::exp(-e);
    }
    if (sines) {
      #pragma GCC ivdep
      for (std::size_t i = 0; i < n; ++i)
        Cos_Sin_Turns(Phase_Turns(h1, h2, h3, ht, px[i], py[i], pz[i], qx[i], qy[i], qz[i]), c[i], s[i]);
      #pragma GCC ivdep
      for (std::size_t i = 0; i < n; ++i) {
        c[i] *= T[i];
        s[i] *= T[i];
        ac[i] += c[i];
      }
      if (acentric)
        #pragma GCC ivdep
        for (std::size_t i = 0; i < n; ++i) as[i] += s[i];
    } else {
      #pragma GCC ivdep
      for (std::size_t i = 0; i < n; ++i) {
        c[i] = T[i] * Cos_Turns(Phase_Turns(h1, h2, h3, ht, px[i], py[i], pz[i], qx[i], qy[i], qz[i]));
        ac[i] += c[i];
      }
    }
    if (want.Positions)
      for (std::size_t k = 0; k < 3; ++k) {
        float* wc = buf + (Pos_C + k) * n;
        float* ws = buf + (Pos_S + k) * n;
        const float hk = op.H[k];
        #pragma GCC ivdep
        for (std::size_t i = 0; i < n; ++i) {
          wc[i] += hk * c[i];
          ws[i] += hk * s[i];
        }
      }
    if (want.Betas)
      for (std::size_t k = 0; k < 6; ++k) {
        float* wc = buf + (Beta_C + k) * n;
        float* ws = buf + (Beta_S + k) * n;
        const float pk = op.P[k];
        #pragma GCC ivdep
        for (std::size_t i = 0; i < n; ++i) wc[i] += pk * c[i];
        if (acentric)
          #pragma GCC ivdep
          for (std::size_t i = 0; i < n; ++i) ws[i] += pk * s[i];
      }
  }
}

/// f and f'' of an atom's slot at the reflection, each slot's value computed once. A slot
/// outside the pattern's table scatters as f = 1 without f''.
void Atom_Factor(const Crystal_Phase_Type& ph, const Sf_Atom_Type& at, float s2, Fast_Sf_Work_Type& work, float& f,
                 float& fpp) {
  const std::int32_t k = at.Species[0];
  f = 1.0f;
  fpp = 0.0f;
  if (k < 1 || k > N_SPE || ph.Slots == nullptr) return;
  const auto i = static_cast<std::size_t>(k - 1);
  if (!work.Species_Done[i]) {
    work.Species_F[i] = Analytic_Factor(*ph.Slots, k, s2, ph.Jtyp);
    work.Species_Done[i] = true;
  }
  f = work.Species_F[i];
  fpp = ph.Slots->Fpp(k);
}

/// Phase angle of F = A + iB in [0, 2 pi), through the arcsine of B/|F|.
float Phase_Angle(float A, float B) {
  const float f2 = A * A + B * B;
  float sine = f2 >= 1.0e-5f ? B / std::sqrt(f2) : 0.0f;
  sine = std::clamp(sine, -1.0f, 1.0f);
  float angle = f2 >= 1.0e-7f ? std::asin(sine) : 0.0f;
  constexpr float Pi = 3.14159265f;
  if (A < 0.0f) angle = Pi - angle;
  if (angle < 0.0f) angle += 2.0f * Pi;
  return angle;
}

}  // namespace

float Fast_Crystal_Structure_Factor(const Crystal_Phase_Type& ph_in, const std::array<float, 3>& h, float s2,
                                    Sf_Reflection_Type& refl, std::span<float> deriv, Fast_Sf_Work_Type& work) {
  Crystal_Phase_Type ph = ph_in;
  ph.NSYM = std::clamp<std::int32_t>(ph.NSYM, 0, static_cast<std::int32_t>(ph.Ops.size()));
  const std::size_t n = ph.Atoms.size();
  const bool deriv_mode = ph.N_REFINED != 0 && !Is_Montecarlo(ph.Cry) && n >= 1;
  const bool acentric = ph.Centric != 2;
  const Wanted want = deriv_mode ? Wanted_Sums(ph) : Wanted{};
  work.Species_Done.fill(false);
  Prepare_Operators(ph, h, work.Op);
  work.Buffer.resize(Block_Count * n);
  float* buf = work.Buffer.data();
  Load_Atoms(ph, n, buf, work.Aniso);
  Sum_Operators(work.Op, acentric, want, n, buf, work.Aniso);

  // Phase sums: P1 = sum f_a Ac, P2 = sum u_a Ac, P3 = sum f_a As, P4 = sum u_a As.
  float P1 = 0.0f, P2 = 0.0f, P3 = 0.0f, P4 = 0.0f;
  const float* ac = buf + Sum_C * n;
  const float* as = buf + Sum_S * n;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& at = ph.Atoms[i];
    float f, fpp;
    Atom_Factor(ph, at, s2, work, f, fpp);
    const float w = at.P(Atom_Slot::Occ) * std::exp(-at.P(Atom_Slot::Biso) * s2);
    const float fa = f * w, ua = fpp * w;
    P1 += fa * ac[i];
    P2 += ua * ac[i];
    P3 += fa * as[i];
    P4 += ua * as[i];
  }
  if (ph.Irf == Reflection_List::File_Structure_Factors || ph.Irf == Reflection_List::Integrated_Partial) {
    P1 += refl.ASFA / ph.SF_FAC;
    P3 += refl.BSFA / ph.SF_FAC;
  }
  const float A = P1 - P4, B = P3 + P2;
  if (ph.Irf != Reflection_List::File_Structure_Factors && ph.Irf != Reflection_List::Integrated_Partial) {
    refl.ASFA = A * ph.SF_FAC;
    refl.BSFA = B * ph.SF_FAC;
  }
  float Q = P1 * P1 + P2 * P2 + P3 * P3 + P4 * P4;
  const bool single_crystal = Is_Integrated_List(ph.Irf) && Is_Separate_Reflections(ph.INT_DATA_TYPE);
  if (single_crystal) Q += 2.0f * (P3 * P2 - P4 * P1);
  if (Writes_Fourier_File(ph.Fou)) refl.FHASEN = Phase_Angle(A, B);
  if (!deriv_mode) return Q * static_cast<float>(ph.SF_FAC2);

  // dQ/dq = 2 (P1 dP1 + ... + P4 dP4), or 2 (A dA + B dB) for single-crystal data.
  const float scale = 2.0f * static_cast<float>(ph.SF_FAC2);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& at = ph.Atoms[i];
    float f, fpp;
    Atom_Factor(ph, at, s2, work, f, fpp);
    const float tiso = std::exp(-at.P(Atom_Slot::Biso) * s2);
    const float occ = at.P(Atom_Slot::Occ);
    const float fa = f * occ * tiso, ua = fpp * occ * tiso;
    const auto add = [&](std::int32_t q, float dac, float das, float fw, float uw) {
      const std::int32_t num = at.Code[static_cast<std::size_t>(q - 1)];
      if (num < 1 || static_cast<std::size_t>(num) > deriv.size()) return;
      const float d1 = fw * dac, d2 = uw * dac, d3 = fw * das, d4 = uw * das;
      const float g = single_crystal ? A * (d1 - d4) + B * (d3 + d2) : P1 * d1 + P2 * d2 + P3 * d3 + P4 * d4;
      const float mult = at.Mult[static_cast<std::size_t>(q - 1)];
      const float sigma = ph.Full_Multipliers ? mult : (mult < 0.0f ? -1.0f : 1.0f);
      deriv[static_cast<std::size_t>(num - 1)] += sigma * scale * g;
    };
    // Only cosines are summed for a centre at the origin: As and its derivatives stay 0.
    for (std::size_t k = 0; k < 3; ++k)
      add(static_cast<std::int32_t>(k + 1), -Two_Pi * buf[(Pos_S + k) * n + i],
          acentric ? Two_Pi * buf[(Pos_C + k) * n + i] : 0.0f, fa, ua);
    add(4, -s2 * ac[i], -s2 * as[i], fa, ua);
    // Through the atom's terms without its occupancy: finite at Occ = 0.
    add(5, ac[i], as[i], f * tiso, fpp * tiso);
    if (at.N_t < 2) continue;
    for (std::size_t k = 0; k < 6; ++k)
      add(static_cast<std::int32_t>(k + 13), -buf[(Beta_C + k) * n + i], -buf[(Beta_S + k) * n + i], fa, ua);
  }
  return Q * static_cast<float>(ph.SF_FAC2);
}

}  // namespace ks
