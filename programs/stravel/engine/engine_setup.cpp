// engine_setup.cpp
// Preparation of a layer model for calculation: the reciprocal constants, the damping
// table, the classification and checks of the model (transitions, thermal factors,
// uncertainty factors, explicit sequences), the finite-width table, the symmetry
// sampling and the wedge of the reciprocal plane that a powder integration covers; the
// atom-overlap check, the scaling of the atom positions and the matrix power of the
// finite crystal.
#include <cmath>

#include "library/math/general_maths.hpp"
#include "programs/stravel/engine/engine_internal.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

// Fills the quadratic form q^2 = s_hh h^2 + s_kk k^2 + s_ll l^2 + s_hk h k that L_At_Theta
// inverts, for a c axis normal to a and b. The angle cell_gamma is in radians, and neither its
// sine nor a cell length may be zero. The r_ values are geometric means that scale the mixed
// uncertainty factors, so this must run before OPTIMZ.
void RECIP_CONSTANTS(Layer_Engine_State& st) {
  const double sg = std::sin(st.cell_gamma);
  st.s_hh = 1.0 / std::pow(st.cell_a * sg, 2);
  st.s_kk = 1.0 / std::pow(st.cell_b * sg, 2);
  st.s_ll = 1.0 / (st.cell_c * st.cell_c);
  st.s_hk = -2.0 * std::cos(st.cell_gamma) / (st.cell_a * st.cell_b * sg * sg);
  st.r_hk = std::sqrt(st.s_hh * st.s_kk);
  st.r_kl = std::sqrt(st.s_kk * st.s_ll);
  st.r_hl = std::sqrt(st.s_hh * st.s_ll);
}

void INIT_LAYER_TABLE(Layer_Engine_State& st) {
  for (int32_t i = 1; i <= st.n_layer_types; ++i)
    for (int32_t j = 1; j <= st.n_layer_types; ++j) st.damping(j, i) = 0.999;
}

// Works in place, so a second call would multiply by 2 pi again. CHK_ATOM_OVERLAP reads the same
// positions as cell fractions and therefore has to run before this. The loop goes over unique
// layers, so a layer shared by several types is scaled once.
void SCALE_LAYER_ATOMS(Layer_Engine_State& st) {
  for (int32_t g = 1; g <= st.n_unique_layers; ++g)
    for (int32_t k = 1; k <= st.n_atoms(g); ++k)
      for (double& c : st.atom_pos(k, g)) c *= st.TWO_PI;
}

// The added 1 brings negative fractions into range: -0.25 gives 0.75. A result within 1e-5 of 1
// becomes 0, so that 0.999999 and 0 count as the same position.
double FRACTION_MOD_ONE(double x) {
  double t = 1.0 + x - std::trunc(x);
  t -= std::trunc(t);
  return (1.0 - t < 1e-5) ? 0.0 : t;
}

// Splits the exponent, truncated to an integer, into bits for MATRIX_POWER: power_bits(1) is the
// lowest and power_top the highest one set. An exponent of 5 sets bits 1 and 3 and gives power_top
// 3; 0 leaves power_top 0, which yields the identity matrix.
bool BINPOW(Layer_Engine_State& st, float exponent) {
  const auto refuse = [&](int32_t found) {
    st.power_top = found;
    Say_Format(st, "(a,i8)", "  ERROR in BINPOW: Invalid exponent ", orvl::Saturated_Int32(exponent));
    // The largest accepted exponent is 1023, and OPTIMZ passes the layer count plus one, hence
    // 1022 layers.
    Say_Format(st, "(a,i8)", "  Maximum No. of layers allowed = ", 1022);
    Say_Format(st, "(a,i8)", "  Maximum supported by Orvenda is", 2047);
    return false;
  };
  // Only the exponents below 1024 have their ten bits; any other (a refined layer count gone
  // far, NaN) is refused before it is converted, which beyond the integers it cannot be.
  if (!(exponent > -1.0f && exponent < 1024.0f)) return refuse(0);
  int64_t N = static_cast<int64_t>(exponent);
  int32_t found = 0;
  for (int32_t k = 10; k >= 1; --k) {
    const int64_t p = int64_t{1} << (k - 1);
    // N is below 2p at the start of every step, because the range check keeps it under 1024 and
    // each bit found is subtracted. The quotient is then the bit itself.
    const int64_t q = N / p;
    if (q == 1) {
      st.power_bits(k) = 1;
      N -= p;
      if (found == 0) found = k;
    } else if (q == 0) {
      st.power_bits(k) = 0;
    } else {
      return refuse(found);
    }
  }
  st.power_top = found;
  return true;
}

// The limit applies to the sum of the deviations, not their average: 2.000 and 2.002 have mean
// 2.001 and deviation 0.002, just within 0.002001. Without allowed transitions, or with zeros
// alone, the mean is 0 and the test passes. The mean is written even when the test fails.
bool UNIFORM_C_TEST(Layer_Engine_State& st, const Table2<double>& C, double& mean) {
  const int32_t n = st.n_layer_types;
  double sum = 0.0;
  int32_t count = 0;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j)
      if (st.allowed_transition(j, i)) {
        sum += std::abs(C(j, i));
        ++count;
      }
  mean = count > 0 ? sum / count : 0.0;
  double dev = 0.0;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j)
      if (st.allowed_transition(j, i)) dev += std::abs(C(j, i) - mean);
  return std::abs(dev) <= std::abs(mean * 0.001);
}

namespace {

/// One row of the wedge table.
void Set_Wedge_Row(Layer_Engine_State& st, std::array<double, 2> start, std::array<double, 2> end,
                   double multiplicity, double l_factor, bool no_mirror) {
  // The start and end are (h, k) directions, not angles; Set_Wedge_Angles converts them
  // afterwards.
  st.wedge_start = start;
  st.wedge_end = end;
  st.wedge_multiplicity = multiplicity;
  st.wedge_l_factor = l_factor;
  st.no_vertical_mirror = no_mirror;
}

/// The three uncertainty-factor tests of one allowed transition i -> j; false after
/// reporting the first that fails.
bool Check_Uncertainty_Factors(Layer_Engine_State& st, int32_t i, int32_t j) {
  struct Test {
    double value;
    const char* name;
    const char* relative;
  };
  // As r_hk^2 equals s_hh s_kk, and likewise for the others, each test amounts to requiring that
  // the square of the mixed factor not exceed the product of its two diagonal factors. With C11 =
  // C22 = 0.01, a C12 of 0.02 fails, since 0.0004 exceeds 0.0001.
  const Test tests[] = {
      {st.C11(j, i) * st.C22(j, i) * st.s_hh * st.s_kk - std::pow(st.C12(j, i) * st.r_hk, 2), "C12",
       "        It is too large relative to C11 and C22"},
      {st.C22(j, i) * st.C33(j, i) * st.s_kk * st.s_ll - std::pow(st.C23(j, i) * st.r_kl, 2), "C23",
       "        It is too large relative to C22 and C33"},
      {st.C11(j, i) * st.C33(j, i) * st.s_hh * st.s_ll - std::pow(st.C13(j, i) * st.r_hl, 2), "C13",
       "        It is too large relative to C11 and C33"},
  };
  for (const Test& t : tests) {
    // Written as a passing test, so that a NaN falls through and is reported as a failure.
    if (t.value >= 0.0) continue;
    Say(st, std::string(" ERROR: Non-physical interlayer uncertainty factor ") + t.name);
    Say_Format(st, "(a,i2,a,i2)", "        for stacking from layer ", i, " to ", j);
    Say(st, t.relative);
    return false;
  }
  return true;
}

/// The explicit-sequence step of OPTIMZ: the one-type flag and the check that every
/// stacking of the sequence is allowed.
void Check_Explicit_Sequence(Layer_Engine_State& st, bool& ok) {
  // Cleared before the early returns, so the flag stays false for recursive stacking and for a
  // sequence of one layer, which has no pair to check.
  st.single_layer_sequence = false;
  if (!st.explicit_stacking) return;
  const int32_t N = detail::Layer_Count(st);
  if (N == 1) return;
  bool single = true;
  for (int32_t s = 2; s <= N; ++s) single = single && st.layer_sequence(s) == st.layer_sequence(1);
  st.single_layer_sequence = single;
  Say(st, " => Checking for conflicts in layer stackings . . .");
  for (int32_t s = 1; s <= N - 1; ++s) {
    const int32_t p = st.layer_sequence(s), q = st.layer_sequence(s + 1);
    // Transition tables take the destination layer first and the source second: (q, p) is q
    // stacked on p.
    if (st.allowed_transition(q, p)) continue;
    ok = false;
    const std::string line = orvl::Fortran_Write("(a,i2,a,i2)", " ERROR: Layer ", q, " cannot stack after layer ", p);
    Say(st, line);
    throw Engine_Stop_Of(line, true);
  }
}

void Fill_Width_Table(Layer_Engine_State& st) {
  // The step is 148/14/100, so entry 100 falls where the straight tail reaches zero.
  st.width_table_step = 0.10571428571428572;
  st.width_table(0) = 1.0;
  for (int32_t m = 1; m <= 100; ++m) {
    const double x = m * st.width_table_step;
    // The Lorentzian is followed to x = 7 and then replaced by its tangent there: both branches
    // give 0.02 with slope -0.0056, so the join is smooth and the profile ends at a finite x
    // instead of trailing on.
    const double value = x <= 7.0 ? 1.0 / (1.0 + x * x) : 0.0004 * (148.0 - 14.0 * x);
    st.width_table(m) = value;
    st.width_table(-m) = value;
  }
  st.width_hk_scale =
      std::sqrt(1.0 / std::pow(st.width_a * std::sin(st.cell_gamma), 2) + 1.0 / (st.width_b * st.width_b));
}

void Set_Wedge_Angles(Layer_Engine_State& st) {
  // These codes have equal start and end directions, which would give an empty wedge, so the full
  // circle is set directly.
  if (st.symmetry_code == 1 || st.symmetry_code == 11) {
    st.wedge_theta1 = -st.PI;
    st.wedge_theta2 = st.PI;
    return;
  }
  const double S = std::sqrt(st.s_hh * st.s_kk - st.s_hk * st.s_hk / 4.0);
  auto angle = [&](const std::array<double, 2>& d) {
    // The angle is measured from the h axis in the reciprocal plane, with both arguments carrying
    // the same positive factor, which atan2 ignores. For a cell angle of 120 degrees, s_hk equals
    // s_hh, and the direction (0, 1) comes out at 60 degrees.
    return std::atan2(d[1] * S, d[0] * st.s_hh + d[1] * st.s_hk / 2.0);
  };
  st.wedge_theta1 = angle(st.wedge_start);
  st.wedge_theta2 = angle(st.wedge_end);
}

}  // namespace

// Wedge times multiplicity makes up the full circle, for example 60 degrees times 6 for code 9 in
// a hexagonal cell. The l factor is 0.5 in the rows with a vertical mirror and 1 in the others. An
// unlisted code leaves the previous row in place.
void SET_WEDGE(Layer_Engine_State& st) {
  switch (st.symmetry_code) {
    case 1:
    case 11: Set_Wedge_Row(st, {1, 0}, {1, 0}, 1, 1, true); break;
    case 2: Set_Wedge_Row(st, {1, 0}, {-1, 0}, 2, 1, true); break;
    case 3:
      // Exactly one of the two mirrors must be present to choose the wedge's direction; both or
      // neither leads to the fallback.
      if (st.mirror_hl && !st.mirror_kl) {
        Set_Wedge_Row(st, {1, 0}, {-1, 0}, 2, 0.5, false);
      } else if (st.mirror_kl && !st.mirror_hl) {
        Set_Wedge_Row(st, {0, 1}, {0, -1}, 2, 0.5, false);
      } else {
        Say(st, " => Orvenda is confused about vertical mirrors.");
        Say(st, " => To be safe, symmetry is being set to -1");
        // Set_Wedge_Angles reads this code afterwards, and so covers the full circle.
        st.symmetry_code = 1;
        st.point_group = "-1          ";
        Set_Wedge_Row(st, {1, 0}, {1, 0}, 1, 1, true);
      }
      break;
    case 4: Set_Wedge_Row(st, {1, 0}, {0, 1}, 4, 0.5, false); break;
    case 5: Set_Wedge_Row(st, {1, 0}, {-1, 1}, 3, 1, true); break;
    case 6: Set_Wedge_Row(st, {1, 0}, {0, 1}, 6, 0.5, false); break;
    case 7: Set_Wedge_Row(st, {1, 0}, {0, 1}, 4, 1, true); break;
    case 8: Set_Wedge_Row(st, {1, 0}, {1, 1}, 8, 0.5, false); break;
    case 9: Set_Wedge_Row(st, {1, 0}, {0, 1}, 6, 1, true); break;
    case 10: Set_Wedge_Row(st, {1, 0}, {1, 1}, 12, 0.5, false); break;
    default: break;
  }
}

// The steps depend on their order: the transition flags come first because the later tests and
// averages use them, and the wedge comes last. The caller must pass ok as true, since it is set to
// true here only through BINPOW.
void OPTIMZ(Layer_Engine_State& st, bool& ok) {
  const int32_t n = st.n_layer_types;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) st.allowed_transition(j, i) = st.alpha(j, i) >= 1e-7;

  if (st.recursive_stacking && !st.infinite_thickness) {
    ok = BINPOW(st, st.l_cnt + 1.0f);
    if (!ok) {
      Say(st, " => ERROR returned by BINPOW to OPTIMZ");
      Say_Format(st, "(a,i6)", "    The argument passed was l_cnt+1 = ", detail::Layer_Count(st) + 1);
      return;
    }
  }

  for (int32_t i = 1; i <= n; ++i) {
    const int32_t g = st.unique_layer(i);
    const int32_t na = st.n_atoms(g);
    // An empty layer has no mean, and the division by na below must not be reached.
    if (na == 0) {
      st.single_B(g) = false;
      continue;
    }
    double mean = 0.0;
    for (int32_t k = 1; k <= na; ++k) mean += st.atom_B(k, g);
    mean /= na;
    double dev = 0.0;
    for (int32_t k = 1; k <= na; ++k) dev += std::abs(st.atom_B(k, g) - mean);
    // The deviation becomes relative to the mean, per atom: B values of 1.0 and 1.01 give about
    // 0.005 and fail the 0.001 limit. With a zero mean it stays an absolute sum.
    if (mean != 0.0) dev /= mean * na;
    st.single_B(g) = std::abs(dev) <= 0.001;
  }

  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j)
      if (st.allowed_transition(j, i) && !Check_Uncertainty_Factors(st, i, j)) {
        ok = false;
        return;
      }

  st.all_C_zero = true;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      // Forbidden transitions count here too, unlike in the uniformity test, which looks at
      // allowed ones only.
      const bool z = st.C11(j, i) == 0 && st.C22(j, i) == 0 && st.C33(j, i) == 0 && st.C12(j, i) == 0 &&
                     st.C13(j, i) == 0 && st.C23(j, i) == 0;
      st.zero_C(j, i) = z;
      st.all_C_zero = st.all_C_zero && z;
    }

  // This order, with C23 before C13, fixes the meaning of the indices of uniform_C_values. The
  // loop stops at the first factor that is not uniform, so the values form a complete set only
  // when uniform_C is true.
  const Table2<double>* factors[6] = {&st.C11, &st.C22, &st.C33, &st.C12, &st.C23, &st.C13};
  st.uniform_C = true;
  for (int32_t m = 0; m < 6 && st.uniform_C; ++m) st.uniform_C = UNIFORM_C_TEST(st, *factors[m], st.uniform_C_values[m]);

  st.all_centrosymmetric = true;
  for (int32_t g = 1; g <= st.n_unique_layers; ++g)
    st.all_centrosymmetric = st.all_centrosymmetric && st.layer_symmetry(g) == CENTROSYMMETRIC;

  double sum = 0.0;
  int32_t count = 0;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j)
      if (st.allowed_transition(j, i)) {
        sum += st.stack_vector(j, i)[2];
        ++count;
      }
  st.mean_Rz = count > 0 ? sum / count : 0.0;
  double dev = 0.0;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j)
      if (st.allowed_transition(j, i)) dev += std::abs(st.stack_vector(j, i)[2] - st.mean_Rz);
  // An absolute limit on the summed deviation, in the units of the stacking vectors: 0.5 and
  // 0.50004 pass with a sum of 0.00004.
  st.uniform_Rz = std::abs(dev) <= 0.0001;

  Check_Explicit_Sequence(st, ok);
  if (!ok) return;

  if (st.finite_width) Fill_Width_Table(st);

  st.n_trials = 25;
  st.max_deviation = 0.0;
  const double saved_wavelength = st.wavelength;
  bool thresh_ok = true;
  THRESH(st, thresh_ok);
  // Restored before the outcome is tested, so that a failed THRESH also returns with the
  // wavelength unchanged.
  st.wavelength = saved_wavelength;
  if (!thresh_ok) {
    ok = false;
    return;
  }
  if (st.symmetry_code == 11) Say(st, " => Axial integration only selected.");

  const int32_t c = st.symmetry_code;
  // SET_WEDGE may still turn code 3 into 1, but both give false, so the flag remains right.
  st.mirror_l = !(c == 1 || c == 3 || c == 5 || c == 6 || c == 11);
  SET_WEDGE(st);
  Set_Wedge_Angles(st);
}

// Expects positions as cell fractions and the transition flags already set by OPTIMZ. The returned
// count covers atom pairs only; layers that extend into each other are reported without being
// counted.
int32_t CHK_ATOM_OVERLAP(Layer_Engine_State& st) {
  Say(st, " => Checking for conflicts in atomic positions . . .");
  int32_t count = 0;
  for (int32_t g = 1; g <= st.n_layer_types; ++g) {
    if (g > st.n_unique_layers) continue;
    const int32_t N = st.n_atoms(g);
    std::vector<Vector3> p;
    p.reserve(static_cast<size_t>(2 * N));
    for (int32_t k = 1; k <= N; ++k) {
      const Vector3& a = st.atom_pos(k, g);
      // Only x and y are wrapped, since a layer repeats in its plane but not along z.
      p.push_back({FRACTION_MOD_ONE(a[0]), FRACTION_MOD_ONE(a[1]), a[2]});
    }
    const bool centro = st.layer_symmetry(g) == CENTROSYMMETRIC;
    if (centro)
      for (int32_t k = 1; k <= N; ++k) {
        const Vector3& a = st.atom_pos(k, g);
        p.push_back({FRACTION_MOD_ONE(-a[0]), FRACTION_MOD_ONE(-a[1]), -a[2]});
      }
    const int32_t M = centro ? 2 * N : N;
    // Entries beyond N are the inverted images, and l reaches the image of k itself. An atom on
    // the inversion centre is thus paired with itself: occupancy 0.5 adds up to 1 and passes,
    // while 1 adds up to 2 and is reported.
    for (int32_t k = 1; k <= N; ++k)
      for (int32_t l = k + 1; l <= M; ++l) {
        const Vector3& a = p[static_cast<size_t>(k - 1)];
        const Vector3& b = p[static_cast<size_t>(l - 1)];
        if (std::abs(a[0] - b[0]) * st.cell_a > 0.1 || std::abs(a[1] - b[1]) * st.cell_b > 0.1 ||
            std::abs(a[2] - b[2]) * st.cell_c > 0.1)
          continue;
        const int32_t ls = l > N ? l - N : l;
        const double occ = st.atom_occ(k, g) + st.atom_occ(ls, g);
        // Atoms may share a site as long as their occupancies together do not exceed one.
        if (occ - 1.0 <= 0.0001) continue;
        Say_Format(st, "(1x,a,a,a,a,i3,a,a,a,a,i3,a)", "WARNING: ", "Atom ", st.atom_name(ls, g), " (number ",
                   st.atom_number(ls, g), ")", " and atom ", st.atom_name(k, g), " (number ", st.atom_number(k, g),
                   ")");
        Say_Format(st, "(10x,a,1x,i2)", l > N ? "(inverted) are too close in layer" : "are too close in layer", g);
        Say_Format(st, "(1x,a,g12.5)", "Their combined occupancy is ", occ);
        if (++count > 100) {
          Say_Format(st, "(1x,a,i5)", " => WARNING: Number of errors exceeds ", 100);
          return count;
        }
      }
  }
  for (int32_t i = 1; i <= st.n_layer_types; ++i)
    for (int32_t j = 1; j <= st.n_layer_types; ++j) {
      if (i == j || !st.allowed_transition(j, i)) continue;
      // Height of the lowest atom of layer j, once stacked, above the highest atom of layer i.
      // With a z step of 1, a top of 0.7, a bottom of -0.35 and c = 5, the gap is -0.25 and a
      // warning follows.
      const double gap =
          (st.stack_vector(j, i)[2] - st.z_top(st.unique_layer(i)) + st.z_bottom(st.unique_layer(j))) * st.cell_c;
      if (gap <= -0.1)
        Say_Format(st, "(1x,a,a,i3,a,i3)", "WARNING: ", "Atoms from layer", j, " extend into layer", i);
    }
  if (count == 0) Say(st, " => No overlap of atoms has been detected");
  return count;
}

// Replaces A by A B. The copy keeps the old rows of A readable while it is overwritten; B is not
// copied, so it must be a different matrix.
void MATRIX_TIMES(Layer_Matrix& A, const Layer_Matrix& B, int32_t n) {
  std::array<Complex, Max_Layer_Types * Max_Layer_Types> copy;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) copy[static_cast<size_t>((i - 1) * n + j - 1)] = A(i, j);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      Complex s = 0.0;
      for (int32_t m = 1; m <= n; ++m) s += copy[static_cast<size_t>((i - 1) * n + m - 1)] * B(m, j);
      A(i, j) = s;
    }
}

// Nothing is copied here, so A and B must be distinct, or entries already overwritten would enter
// later sums.
void MATRIX_SQUARE(Layer_Matrix& A, const Layer_Matrix& B, int32_t n) {
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      Complex s = 0.0;
      for (int32_t m = 1; m <= n; ++m) s += B(i, m) * B(m, j);
      A(i, j) = s;
    }
}

// Raises T_saved to the exponent left by BINPOW, which must have succeeded first, by repeated
// squaring. For exponent 5 the result takes in T, then P is squared to T^2 and T^4, and the result
// takes in T^4.
void MATRIX_POWER(Layer_Engine_State& st, Layer_Matrix& result) {
  const int32_t n = st.n_layer_types;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) result(i, j) = i == j ? 1.0 : 0.0;
  // The work matrices of the record: nothing is allocated per point.
  Layer_Matrix& P = st.power_factor;
  Layer_Matrix& P2 = st.power_square;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) P(i, j) = st.T_saved(i, j);
  for (int32_t k = 1; k <= st.power_top - 1; ++k) {
    if (st.power_bits(k) == 1) MATRIX_TIMES(result, P, n);
    MATRIX_SQUARE(P2, P, n);
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= n; ++j) P(i, j) = P2(i, j);
  }
  // The top bit is handled outside the loop, which saves a squaring whose result would not be
  // used.
  if (st.power_top >= 1 && st.power_bits(st.power_top) == 1) MATRIX_TIMES(result, P, n);
}

}  // namespace stravel
