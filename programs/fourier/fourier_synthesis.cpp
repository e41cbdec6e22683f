// fourier_synthesis.cpp
// The map of a Fourier job: the synthesis of the coefficients of the reflections,
// spread over their symmetry equivalents into a half-space of the transform array and
// transformed by FFT, or a maximum-entropy density read from its text file and
// completed over the cell by symmetry.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include <sys/mman.h>
#include <numbers>
#include <string>
#include <vector>

#include <omp.h>

#include "library/math/general_maths.hpp"
#include "library/math/parallel_team.hpp"
#include "library/numerics/fft.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "programs/fourier/fourier_run.hpp"
#include "programs/fourier/fourier_steps.hpp"

namespace fr {
namespace {

bool Fail(Fourier_Job& job, std::string_view message) { return Step_Fail(job, message); }

/// A pair of values of a function of one float, kept for the last arguments met by
/// their bits: the phases of a centric structure take two values, the products h.t of a
/// group's translations a few, and each pair of values costs a cosine and a sine.
class Float_Pairs {
 public:
  template <class F>
  std::array<float, 2> operator()(float x, const F& f) {
    const uint32_t key = std::bit_cast<uint32_t>(x);
    Entry& e = table_[(key * 2654435761u) >> (32 - Bits)];
    if (!e.used || e.key != key) e = {key, true, f(x)};
    return e.value;
  }

 private:
  static constexpr int Bits = 8;
  struct Entry {
    uint32_t key = 0;
    bool used = false;
    std::array<float, 2> value{};
  };
  std::array<Entry, std::size_t{1} << Bits> table_{};
};

/// The coefficient of one reflection for the synthesis kind, with the cosine and sine of
/// its phase from `phases`.
std::complex<float> Coefficient(const Fourier_Reflection& r, int32_t kind, Float_Pairs& phases) {
  switch (kind) {
    case Patterson_Fo: return {r.fobs * r.fobs, 0.0f};
    case Patterson_Fc: return {r.fcal * r.fcal, 0.0f};
    case Fourier_Fo:
    case Fourier_Fc:
    case Difference: break;
    default: return {r.a, r.b};
  }
  const auto [c, s] = phases(r.phase, [](float phase) {
    return std::array<float, 2>{orvl::Cos_Deg_sp(phase), orvl::Sin_Deg_sp(phase)};
  });
  switch (kind) {
    case Fourier_Fo: return {r.fobs * r.weight * c, r.fobs * r.weight * s};
    case Fourier_Fc: return {r.fcal * r.weight * c, r.fcal * r.weight * s};
    default: return {(r.fobs - r.fcal) * c, (r.fobs - r.fcal) * s};
  }
}

void Set_Synthesis_Frame(Fourier_Job& job) {
  job.x_range = job.y_range = job.z_range = {0.0f, 1.0f};
  job.step = {1.0f / static_cast<float>(job.nx), 1.0f / static_cast<float>(job.ny), 1.0f / static_cast<float>(job.nz)};
}

void Statistics(Fourier_Job& job) {
  orvl::Map_Statistics(job.rho, job.rho_max, job.rho_min, job.rho_mean, job.rho_sigma);
}

}  // namespace

namespace {

bool Power_Of_Two(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

/// The threads of the OpenMP regions of the calling thread set for the guard's lifetime,
/// and the count found on entry restored on every path out.
class Thread_Limit {
 public:
  explicit Thread_Limit(int threads) : saved_(omp_get_max_threads()) { omp_set_num_threads(threads); }
  ~Thread_Limit() { omp_set_num_threads(saved_); }
  Thread_Limit(const Thread_Limit&) = delete;
  Thread_Limit& operator=(const Thread_Limit&) = delete;

 private:
  int saved_;
};

/// The operators of the general position whose coefficient a reflection keeps: one that
/// a later operator of the same rotation, or of its negative, follows sets the element
/// that the later one sets again (a centring translation, the inversion), and is left out.
std::vector<int32_t> Operators_Kept(const orvl::Space_Group_Type& spg) {
  std::vector<int32_t> kept;
  const auto& ops = spg.Sym_Ops;
  const std::size_t count = std::min<std::size_t>(ops.size(), static_cast<std::size_t>(std::max(spg.Multiplicity, 0)));
  for (std::size_t m = 0; m < count; ++m) {
    bool later = false;
    for (std::size_t l = m + 1; l < count && !later; ++l) {
      bool same = true, opposite = true;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          same = same && ops[l].Rotation[i][j] == ops[m].Rotation[i][j];
          opposite = opposite && ops[l].Rotation[i][j] == -ops[m].Rotation[i][j];
        }
      later = same || opposite;
    }
    if (!later) kept.push_back(static_cast<int32_t>(m));
  }
  return kept;
}

/// The largest |index| along each axis that any operator makes of the reflections held.
std::array<int64_t, 3> Image_Reach(const Fourier_Job& job) {
  std::array<int64_t, 3> top{}, reach{};
  for (const Fourier_Reflection& r : job.refl) {
    top[0] = std::max<int64_t>(top[0], std::abs(r.h));
    top[1] = std::max<int64_t>(top[1], std::abs(r.k));
    top[2] = std::max<int64_t>(top[2], std::abs(r.l));
  }
  for (int32_t m = 0; m < job.spg.Multiplicity; ++m) {
    const orvl::Sym_Op_Type& op = job.spg.Sym_Ops[static_cast<std::size_t>(m)];
    for (int j = 0; j < 3; ++j) {
      int64_t bound = 0;
      for (int i = 0; i < 3; ++i) bound += top[i] * std::abs(op.Rotation[i][j]);
      reach[j] = std::max(reach[j], bound);
    }
  }
  return reach;
}

/// Whether no two distinct elements of the transform array can be images h and -h of one
/// another: every index any operator makes lies strictly within half the grid along its
/// axis.
bool Free_Of_Aliasing(const std::array<int64_t, 3>& reach, const std::array<int32_t, 3>& n) {
  for (int j = 0; j < 3; ++j)
    if (2 * reach[j] >= n[j]) return false;
  return true;
}

/// A kept operator: its rotation R[i][j] at r[3 i + j], and its translation.
struct Kept_Op {
  std::array<int32_t, 9> r{};
  std::array<float, 3> t{};
  bool shift = false;  // a translation not zero
};

/// Where the coefficients of a synthesis go: the grid, the half (first index to n0/2)
/// of the Hermitian array H when no two images of the reflections can fall on elements p
/// and -p (`direct`), else the whole transform array T, and the operators kept.
struct Spread_Setup {
  std::array<std::size_t, 3> n{}, mask{};
  std::size_t m1 = 0;           // n0 / 2 + 1
  bool direct = true, patterson = false;
  std::vector<Kept_Op> ops;
  float volume = 1.0f, factor = 1.0f;
};

/// Zeroed storage for the coefficients of a synthesis, mapped from the system, which
/// hands it out zeroed (no second pass of zeros over it), and in pages of 2 MB where the
/// system grants them: the images of one reflection fall all over the array, and in
/// pages of 4 KB nearly every one of them would miss the address-translation caches.
class Coefficient_Grid {
 public:
  Coefficient_Grid() = default;
  ~Coefficient_Grid() { Release(); }
  Coefficient_Grid(const Coefficient_Grid&) = delete;
  Coefficient_Grid& operator=(const Coefficient_Grid&) = delete;

  /// n zeros; std::bad_alloc where the system has no room.
  void Resize(std::size_t n) {
    Release();
    if (n == 0) return;
    constexpr std::size_t page = std::size_t{2} << 20;
    const std::size_t bytes = (n * sizeof(std::complex<float>) + page - 1) / page * page;
    // A page's length more, so that a run of whole pages of 2 MB lies within.
    void* p = mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p), aligned = (start + page - 1) / page * page;
    if (aligned > start) (void)munmap(p, aligned - start);
    (void)munmap(reinterpret_cast<void*>(aligned + bytes), start + page - aligned);
    (void)madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    data_ = reinterpret_cast<std::complex<float>*>(aligned);
    size_ = n;
    bytes_ = bytes;
  }
  /// Zeros again.
  void Clear() { std::fill(begin(), end(), std::complex<float>()); }
  std::complex<float>* data() { return data_; }
  std::complex<float>* begin() { return data_; }
  std::complex<float>* end() { return data_ + size_; }
  std::complex<float>& operator[](std::size_t i) { return data_[i]; }
  operator std::span<std::complex<float>>() { return {data_, size_}; }

 private:
  void Release() {
    if (data_ != nullptr) (void)munmap(data_, bytes_);
    data_ = nullptr;
    size_ = bytes_ = 0;
  }
  std::complex<float>* data_ = nullptr;
  std::size_t size_ = 0, bytes_ = 0;
};

bool Within_Limits(const Fourier_Job& job, const Fourier_Reflection& r) {
  return !(r.stl < job.smin || r.stl > job.smax || job.sig_cut * r.sigma > r.fobs);
}

/// The image h R of a reflection by a kept operator and its coefficient, with the phase
/// shift of the operator's translation.
struct Image {
  int32_t x = 0, y = 0, z = 0;
  float re = 0.0f, im = 0.0f;
};

/// exp(-2 pi i ht) in single precision.
std::array<float, 2> Phase_Shift(float ht) {
  const double theta = -2.0 * std::numbers::pi * static_cast<double>(ht);
  return {static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))};
}

/// The image by `op`, the phase shifts taken through `shifts`.
inline Image Image_Of(const Spread_Setup& s, int32_t h, int32_t k, int32_t l, float c_re, float c_im, const Kept_Op& op,
                      Float_Pairs& shifts) {
  Image e{h * op.r[0] + k * op.r[3] + l * op.r[6], h * op.r[1] + k * op.r[4] + l * op.r[7],
          h * op.r[2] + k * op.r[5] + l * op.r[8], c_re, c_im};
  // The Patterson function has the Laue symmetry of the group: |F|^2 takes no phase
  // shift from the translations.
  if (op.shift && !s.patterson) {
    const float ht =
        static_cast<float>(h) * op.t[0] + static_cast<float>(k) * op.t[1] + static_cast<float>(l) * op.t[2];
    if (ht != 0.0f) {
      const auto [c, sn] = shifts(ht, Phase_Shift);
      const std::complex<float> cp = std::complex<float>(e.re, e.im) * std::complex<float>(c, sn);
      e.re = cp.real();
      e.im = cp.imag();
    }
  }
  return e;
}

/// v, or -v where `negative` (its sign bit flipped, as -v is), without a branch.
inline float Negated_If(float v, bool negative) {
  return std::bit_cast<float>(std::bit_cast<uint32_t>(v) ^ (static_cast<uint32_t>(negative) << 31));
}

/// Gives `put` (p0, p1, p2, re, im) the elements that an image sets (not adds) into the
/// transform array, in the order in which they are set. The map is the real part of the
/// sum over the array T of the half-space images of T(p) exp(-2 pi i p.x), half the sum of
/// the Hermitian array H(q) = T(q) + conj T(-q), which the real transform takes from the
/// half of H whose first index runs to n0/2. Where no two images can fall on elements p
/// and -p (s.direct), H(p) is T(p) and H(-p) its conjugate, set straight into that half;
/// elsewhere the elements are those of T whole.
template <class Put>
inline void Put_Image(const Spread_Setup& s, const Image& e, Put&& put) {
  const std::array<std::size_t, 3>& mask = s.mask;
  if (!s.direct) {
    // Only the half-space is stored; a value outside it goes to its Friedel mate.
    const bool positive = (e.z > 0) | ((e.z == 0) & ((e.x > 0) | ((e.x == 0) & (e.y >= 0))));
    const int32_t sign = positive ? 1 : -1;
    put(static_cast<std::size_t>(sign * e.x) & mask[0], static_cast<std::size_t>(sign * e.y) & mask[1],
        static_cast<std::size_t>(sign * e.z) & mask[2], e.re, Negated_If(e.im, !positive));
    return;
  }
  if (e.x != 0) [[likely]] {
    // Exactly one of p and -p lies in the half: the one of positive first index, which
    // lies below n0/2. The choice is taken without branches: it follows the indices,
    // which no predictor foresees.
    const int32_t t = (e.x >> 31) | 1;
    put(static_cast<std::size_t>(t * e.x), static_cast<std::size_t>(t * e.y) & mask[1],
        static_cast<std::size_t>(t * e.z) & mask[2], e.re, Negated_If(e.im, e.x < 0));
    return;
  }
  // First index 0: both the half-space image p and -p lie in the half, or p is its own
  // mate.
  const bool positive = (e.z > 0) | ((e.z == 0) & (e.y >= 0));
  const int32_t sign = positive ? 1 : -1;
  const float im = Negated_If(e.im, !positive);
  const std::size_t p1 = static_cast<std::size_t>(sign * e.y) & mask[1],
                    p2 = static_cast<std::size_t>(sign * e.z) & mask[2],
                    q1 = static_cast<std::size_t>(-sign * e.y) & mask[1],
                    q2 = static_cast<std::size_t>(-sign * e.z) & mask[2];
  if (p1 == q1 && p2 == q2) {
    put(0, p1, p2, 2.0f * e.re, 0.0f);
  } else {
    put(0, p1, p2, e.re, im);
    put(0, q1, q2, e.re, -im);
  }
}

/// The coefficient of a reflection as it is spread: over the volume, times s.factor.
std::array<float, 2> Spread_Value(const Fourier_Reflection& r, const Spread_Setup& s) {
  return {r.coef_re / s.volume * s.factor, r.coef_im / s.volume * s.factor};
}

/// Sets into `target` (the half of H where s.direct, of `row` values a line, else T whole)
/// the coefficients of the reflections within the limits, times s.factor, in the order in
/// which they are set into the elements of the images h R, the last value set staying
/// (Put_Image).
void Set_Coefficients(const Fourier_Job& job, const Spread_Setup& s, std::size_t row, std::complex<float>* target) {
  const std::size_t n1 = s.n[1];
  const auto put = [&](std::size_t p0, std::size_t p1, std::size_t p2, float re, float im) {
    target[p0 + row * (p1 + n1 * p2)] = {re, im};
  };
  Float_Pairs shifts;
  for (const Fourier_Reflection& r : job.refl) {
    if (!Within_Limits(job, r)) continue;
    const auto [c_re, c_im] = Spread_Value(r, s);
    for (const Kept_Op& op : s.ops) Put_Image(s, Image_Of(s, r.h, r.k, r.l, c_re, c_im, op, shifts), put);
  }
}

int32_t Log2(std::size_t n) {
  int32_t b = 0;
  while ((std::size_t{1} << b) < n) ++b;
  return b;
}

/// The reflections of a block of Set_Half_Coefficients: their indices, in single
/// precision as well, and their coefficients as spread.
constexpr std::size_t Places_Block = 128;
struct Reflection_Block {
  alignas(32) std::array<float, Places_Block> h{}, k{}, l{};
  std::array<float, Places_Block> re{}, im{};
  std::array<int32_t, Places_Block> hi{}, ki{}, li{};
};

/// The place of an image that Set_Half_Coefficients sets as Set_Coefficients sets it.
constexpr uint32_t Image_Apart = 0xFFFFFFFFu;

/// The places in the half of H of the images of the first `count` reflections of `b` by
/// the rotation r, as many at a time as a vector Vf holds: p0 + (n0/2) (p1 + n1 p2) of the image of positive
/// first index, t (x, y, z) with t the sign of x, and the sign of its imaginary part in the
/// top bit; Image_Apart for a first index 0. shape: log2 (n0/2), log2 (n0/2 n1), the masks
/// of the second and third indices. The index products are taken in single precision,
/// exact: every partial sum lies within the reach of the images, below half the grid.
using V4f = float __attribute__((vector_size(16)));
using V4i = int32_t __attribute__((vector_size(16)));
using V8f = float __attribute__((vector_size(32)));
using V8i = int32_t __attribute__((vector_size(32)));

template <class Vf, class Vi>
[[gnu::always_inline]] inline void Image_Places_Of(const Reflection_Block& b, std::size_t count,
                                                   const std::array<int32_t, 9>& r, const std::array<int32_t, 4>& shape,
                                                   uint32_t* out) {
  constexpr std::size_t Lanes = sizeof(Vf) / sizeof(float);
  Vf rf[9];
  for (std::size_t i = 0; i < 9; ++i) rf[i] = Vf{} + static_cast<float>(r[i]);
  const Vi mask1 = Vi{} + shape[2], mask2 = Vi{} + shape[3];
  for (std::size_t j = 0; j < count; j += Lanes) {
    Vf h, k, l;
    std::memcpy(&h, &b.h[j], sizeof h);
    std::memcpy(&k, &b.k[j], sizeof k);
    std::memcpy(&l, &b.l[j], sizeof l);
    const Vi x = __builtin_convertvector(h * rf[0] + k * rf[3] + l * rf[6], Vi);
    const Vi y = __builtin_convertvector(h * rf[1] + k * rf[4] + l * rf[7], Vi);
    const Vi z = __builtin_convertvector(h * rf[2] + k * rf[5] + l * rf[8], Vi);
    const Vi t = x >> 31;
    const Vi place = ((x ^ t) - t) | ((((y ^ t) - t) & mask1) << shape[0]) | ((((z ^ t) - t) & mask2) << shape[1]) |
                     (t & static_cast<int32_t>(0x80000000u));
    const Vi v = (x == 0) ? static_cast<int32_t>(Image_Apart) : place;
    std::memcpy(out + j, &v, sizeof v);
  }
}

void Image_Places(const Reflection_Block& b, std::size_t count, const std::array<int32_t, 9>& r,
                  const std::array<int32_t, 4>& shape, uint32_t* out) {
  Image_Places_Of<V4f, V4i>(b, count, r, shape, out);
}

__attribute__((target("avx2"))) void Image_Places_Avx2(const Reflection_Block& b, std::size_t count,
                                                       const std::array<int32_t, 9>& r,
                                                       const std::array<int32_t, 4>& shape, uint32_t* out) {
  Image_Places_Of<V8f, V8i>(b, count, r, shape, out);
}

/// Set_Coefficients into the half of H of n0/2 values a line (s.direct), with the places
/// of the images made several reflections at a time (Image_Places): each image costs nine
/// products of indices, which the one multiplier of a core would take one by one. The
/// reflections go a block at a time, their images' places made operator by operator, then
/// set in the order of Set_Coefficients. Images of first index 0, and those of an operator
/// that shifts the phase, are set as Set_Coefficients sets them. False (nothing set) for
/// an array of 2^31 values or more.
///
/// Only the images whose third index lies in [low, high) are set, so that threads that
/// own runs of planes of the array can set them side by side: each element is set by one
/// thread, in the order of the whole, the last value set staying as on one thread.
bool Set_Half_Coefficients(const Fourier_Job& job, const Spread_Setup& s, std::complex<float>* target,
                           std::size_t low, std::size_t high) {
  const std::size_t m = s.n[0] / 2;
  if (m * s.n[1] * s.n[2] >= (std::size_t{1} << 31)) return false;
  const bool every_plane = low == 0 && high >= s.n[2];
  constexpr std::size_t Block = Places_Block;
  const std::size_t ops = s.ops.size();
  auto b = std::make_unique<Reflection_Block>();
  std::vector<uint32_t> at(Block * ops);
  std::vector<char> apart(ops);
  for (std::size_t o = 0; o < ops; ++o) apart[o] = s.ops[o].shift && !s.patterson;
  const std::array<int32_t, 4> shape{Log2(m), Log2(m) + Log2(s.n[1]), static_cast<int32_t>(s.mask[1]),
                                     static_cast<int32_t>(s.mask[2])};
  const bool wide = __builtin_cpu_supports("avx2");
  Float_Pairs shifts;
  const auto put = [&](std::size_t p0, std::size_t p1, std::size_t p2, float re, float im) {
    if (p2 >= low && p2 < high) target[p0 + m * (p1 + s.n[1] * p2)] = {re, im};
  };
  // The third index of a place, and the places of the planes owned.
  const int32_t plane_shift = shape[1];
  const uint32_t first_place = static_cast<uint32_t>(low << plane_shift),
                 end_place = static_cast<uint32_t>(std::min(high, s.n[2]) << plane_shift);
  const auto set_block = [&](std::size_t count) {
    for (std::size_t o = 0; o < ops; ++o) {
      uint32_t* const out = at.data() + o * Block;
      if (apart[o])
        std::fill(out, out + count, Image_Apart);
      else if (wide)
        Image_Places_Avx2(*b, count, s.ops[o].r, shape, out);
      else
        Image_Places(*b, count, s.ops[o].r, shape, out);
    }
    const uint32_t* const places = at.data();
    std::complex<float>* const half = target;
    for (std::size_t j = 0; j < count; ++j) {
      const float re = b->re[j], im = b->im[j];
      for (std::size_t o = 0; o < ops; ++o) {
        const uint32_t u = places[o * Block + j];
        if (u == Image_Apart) [[unlikely]] {
          Put_Image(s, Image_Of(s, b->hi[j], b->ki[j], b->li[j], re, im, s.ops[o], shifts), put);
          continue;
        }
        const uint32_t place = u & 0x7FFFFFFFu;
        if (!every_plane && (place < first_place || place >= end_place)) continue;
        half[place] = {re, Negated_If(im, (u >> 31) != 0)};
      }
    }
  };
  std::size_t count = 0;
  for (const Fourier_Reflection& r : job.refl) {
    if (!Within_Limits(job, r)) continue;
    const auto [c_re, c_im] = Spread_Value(r, s);
    b->h[count] = static_cast<float>(r.h);
    b->k[count] = static_cast<float>(r.k);
    b->l[count] = static_cast<float>(r.l);
    b->hi[count] = r.h;
    b->ki[count] = r.k;
    b->li[count] = r.l;
    b->re[count] = c_re;
    b->im[count] = c_im;
    if (++count == Block) {
      set_block(count);
      count = 0;
    }
  }
  if (count > 0) set_block(count);
  return true;
}

/// The work of one pass of the transform, in nanoseconds of one thread, that pays for one
/// thread of it: the passes are regions of a millisecond or two each, one after the other,
/// and on a loaded machine a 128^3 map made on 2 to 15 threads took 1.7 to 2.7 times as
/// long as on one (bench_fourier, BM_Calc_Fourier_Map_Threads); a 256^3 map's passes, of
/// some 30 ms, go on eight threads.
constexpr double Transform_Share_Ns = 4.0e6;

/// Time of setting one image into the half of H on one thread, in nanoseconds: a store to
/// a place no cache foresees, and its share of the places made (the 48 operators of
/// P m -3 m on a 128^3 grid: some 5 ns an image). What sizes the team of the spreading.
constexpr double Image_Ns = 5.0;

/// Set_Half_Coefficients over the whole array, on as many threads as its images pay for:
/// each thread sets the images that fall in its run of planes of the third index, its
/// runs the same whatever the threads, so that the array is the same on any number.
bool Spread_Half_Coefficients(const Fourier_Job& job, const Spread_Setup& s, std::complex<float>* target) {
  std::size_t images = 0;
  for (const Fourier_Reflection& r : job.refl) images += Within_Limits(job, r) ? s.ops.size() : 0;
  const int team = std::min(orvl::Team_For_Large_Work(Image_Ns * static_cast<double>(images), omp_get_max_threads()),
                            static_cast<int>(s.n[2]));
  if (team <= 1 || omp_in_parallel()) return Set_Half_Coefficients(job, s, target, 0, s.n[2]);
  std::atomic<bool> refused{false};
#pragma omp parallel num_threads(team)
  {
    const std::size_t t = static_cast<std::size_t>(omp_get_thread_num()),
                      threads = static_cast<std::size_t>(omp_get_num_threads());
    const std::size_t low = s.n[2] * t / threads, high = s.n[2] * (t + 1) / threads;
    try {
      if (!Set_Half_Coefficients(job, s, target, low, high)) refused = true;
    } catch (const std::bad_alloc&) {
      refused = true;
    }
  }
  return !refused;
}

}  // namespace

void Calc_Fourier_Map(Fourier_Job& job) {
  job.ierr = 0;
  job.nref_used = job.ncoef = job.nref_outside = job.nref_weak = 0;
  if (job.nx < 1 || job.ny < 1 || job.nz < 1) {
    Fail(job, "The grid of the map is not set");
    return;
  }
  const std::array<int32_t, 3> n{job.nx, job.ny, job.nz};
  const auto transform_failed = [&] {
    job.rho = orvl::Map_Array_Type();
    Fail(job, "The Fourier transform of the " + std::to_string(n[0]) + " x " + std::to_string(n[1]) + " x " +
                  std::to_string(n[2]) + " grid failed");
  };
  if (!Power_Of_Two(n[0]) || !Power_Of_Two(n[1]) || !Power_Of_Two(n[2]) || n[0] < 8 || n[1] < 8 || n[2] < 8)
    return transform_failed();
  Set_Synthesis_Frame(job);
  Float_Pairs phases;
  for (Fourier_Reflection& r : job.refl) {
    const std::complex<float> c = Coefficient(r, job.synth_type, phases);
    r.coef_re = c.real();
    r.coef_im = c.imag();
  }
  Spread_Setup s;
  for (int a = 0; a < 3; ++a) {
    s.n[a] = static_cast<std::size_t>(n[a]);
    s.mask[a] = s.n[a] - 1;
  }
  s.m1 = s.n[0] / 2 + 1;
  const std::array<int64_t, 3> reach = Image_Reach(job);
  s.direct = Free_Of_Aliasing(reach, n);
  for (const int32_t m : Operators_Kept(job.spg)) {
    const orvl::Sym_Op_Type& op = job.spg.Sym_Ops[static_cast<std::size_t>(m)];
    Kept_Op& k = s.ops.emplace_back();
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) k.r[static_cast<std::size_t>(3 * i + j)] = op.Rotation[i][j];
      k.t[static_cast<std::size_t>(i)] = op.Translation[i];
      k.shift = k.shift || op.Translation[i] != 0.0f;
    }
  }
  s.patterson = job.synth_type == Patterson_Fo || job.synth_type == Patterson_Fc;
  s.volume = job.cell.Dir_Vol;
  // The map is scale (H/2 + c0) of the transform of H: the factor goes into the
  // coefficients, and the constant into the coefficient of h = 0, which adds it to every
  // point, so that the transform gives the map itself.
  s.factor = 0.5f * job.scale;
  const std::size_t points = s.n[0] * s.n[1] * s.n[2];
  float c0 = 0.0f;
  for (const Fourier_Reflection& r : job.refl)
    if (Within_Limits(job, r)) {
      ++job.nref_used;
      job.ncoef += job.spg.Multiplicity;
      c0 = job.f000 / s.volume;
    } else if (r.stl < job.smin || r.stl > job.smax) {
      ++job.nref_outside;
    } else {
      ++job.nref_weak;
    }
  // The map of an earlier synthesis on another grid goes first. One on the same grid
  // keeps its storage for the new map.
  const bool same_grid = job.rho.Extent == n && job.rho.Values.size() == points;
  if (!same_grid) job.rho = orvl::Map_Array_Type();
  const auto allocate = [&](const auto& make, std::string_view what) {
    try {
      make();
      return true;
    } catch (const std::bad_alloc&) {
      job.rho = orvl::Map_Array_Type();
      Fail(job, what);
      return false;
    }
  };
  const auto allocate_map = [&] {
    return allocate(
        [&] {
          if (same_grid) return;
          job.rho.Extent = n;
          job.rho.Values.resize(points);
        },
        "Allocating memory for RHO array");
  };
  const float constant = job.scale * c0;
  Coefficient_Grid h;
  if (s.direct) {
    // No two images can fall on elements p and -p: the half of H is set and transformed in
    // the map's own storage. It holds no coefficient at k0 = n0/2, so that its lines of
    // n0/2 complex values are those of the map.
    if (!allocate_map()) return;
    auto* const half = reinterpret_cast<std::complex<float>*>(job.rho.Values.data());
    std::fill(job.rho.Values.begin(), job.rho.Values.end(), 0.0f);
    if (!Spread_Half_Coefficients(job, s, half)) Set_Coefficients(job, s, s.n[0] / 2, half);
    half[0] += constant;
  } else {
    // The array T whole, then the half of H from it, freed before the map is made.
    std::vector<std::complex<float>> t;
    if (!allocate(
            [&] {
              h.Resize(s.m1 * s.n[1] * s.n[2]);
              t.resize(points);
            },
            "Allocating memory for Re[RHO]"))
      return;
    Set_Coefficients(job, s, s.n[0], t.data());
    const std::size_t n0 = s.n[0], n1 = s.n[1], n2 = s.n[2];
    for (std::size_t p2 = 0; p2 < n2; ++p2)
      for (std::size_t p1 = 0; p1 < n1; ++p1) {
        const std::complex<float>* row = t.data() + n0 * (p1 + n1 * p2);
        const std::complex<float>* mate = t.data() + n0 * (((n1 - p1) & s.mask[1]) + n1 * ((n2 - p2) & s.mask[2]));
        std::complex<float>* out = h.data() + s.m1 * (p1 + n1 * p2);
        for (std::size_t p0 = 0; p0 < s.m1; ++p0) out[p0] = row[p0] + std::conj(mate[(n0 - p0) & s.mask[0]]);
      }
    std::vector<std::complex<float>>().swap(t);
    h[0] += constant;
    if (!allocate_map()) return;
  }
  int32_t status = 0;
  orvl::Map_Sums sums;
  {
    // The transform takes no more threads than its work pays for: each of its passes is a
    // parallel region of its own, of about 2 ns a value, and every pass waits for its
    // slowest thread, so that a thread takes Transform_Share_Ns of a pass. A map of a few
    // million points is made on the calling thread, where no other waits for it.
    const Thread_Limit limit(
        orvl::Team_For_Work(2.0 * static_cast<double>(points), omp_get_max_threads(), Transform_Share_Ns));
    // The statistics are summed as the transform makes the values.
    const auto add = [&](const float* v, std::size_t count) { sums.Add(v, count); };
    if (s.direct) {
      // No image reaches beyond half the grid: the coefficients lie within the reach of
      // the images, and the transform passes over the lines of zeros beyond.
      const std::array<int32_t, 3> within{static_cast<int32_t>(reach[0]), static_cast<int32_t>(reach[1]),
                                          static_cast<int32_t>(reach[2])};
      orvl::Hermitian_Grid_To_Real_In_Place(job.rho.Values, n, -1, status, within, add);
    } else {
      orvl::Hermitian_Grid_To_Real(h, n, -1, job.rho.Values, status, {n[0] / 2, n[1] / 2, n[2] / 2}, add);
    }
  }
  if (status != 0) return transform_failed();
  sums.Finish(job.rho, job.rho_max, job.rho_min, job.rho_mean, job.rho_sigma);
}

// ---------------------------------------------------------------------------
// Maximum-entropy density
// ---------------------------------------------------------------------------
namespace {

/// The text file of a maximum-entropy density, line by line with its line number.
struct Mem_Reader {
  Fourier_Job& job;
  int32_t unit = -1;
  int32_t number = 0;

  bool Line(std::string& line) {
    if (orvl::Read_Record(unit, line) != orvl::Iostat_OK) return false;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  /// The error at the line just read (`next`: at the line that could not be read).
  bool Fail_Here(const std::string& what, bool next = false) {
    return Fail(job, "Maximum Entropy Density file " + orvl::Trim_Text(job.mem_file) + ", line " +
                         std::to_string(number + (next ? 1 : 0)) + ": " + what);
  }
};

bool Read_Mem_Header(Mem_Reader& rd, std::array<int32_t, 3>& count, std::array<std::array<float, 2>, 3>& range,
                     std::array<std::array<float, 3>, 3>& m) {
  std::string line;
  if (!rd.Line(line)) return rd.Fail_Here("the title line is missing", true);
  if (!rd.Line(line)) return rd.Fail_Here("the numbers of points along the axes are missing", true);
  if (orvl::Fortran_Read(line, "(3I4)", count[0], count[1], count[2]) != orvl::Iostat_OK)
    return rd.Fail_Here("three integers of 4 columns expected (the points along the axes)");
  for (int32_t c : count)
    if (c < 1 || c > 4096) return rd.Fail_Here("the number of points along an axis must be 1 to 4096");
  for (int r = 0; r < 3; ++r) {
    auto& row = m[static_cast<std::size_t>(r)];
    auto& rg = range[static_cast<std::size_t>(r)];
    if (!rd.Line(line)) return rd.Fail_Here("an axis line (range and orientation row) is missing", true);
    if (orvl::Fortran_Read(line, "(2F6.3,2X,3F6.3)", rg[0], rg[1], row[0], row[1], row[2]) != orvl::Iostat_OK)
      return rd.Fail_Here("an axis line (range and orientation row) expected");
  }
  if (!rd.Line(line)) return rd.Fail_Here("the line before the values is missing", true);
  return true;
}

/// The values, eight 10-column fields a line, the first index fastest.
bool Read_Mem_Values(Mem_Reader& rd, std::size_t total, std::vector<float>& values) {
  values.clear();
  values.reserve(total);
  std::string line;
  while (values.size() < total) {
    if (!rd.Line(line))
      return rd.Fail_Here("too few density values (" + std::to_string(values.size()) + " of " + std::to_string(total) +
                              ")",
                          true);
    for (std::size_t p = 0; p < 80 && p < line.size() && values.size() < total; p += 10) {
      const std::string field = line.substr(p, 10);
      if (field.find_first_not_of(' ') == std::string::npos) break;
      float v = 0.0f;
      if (orvl::Fortran_Read(field, "(E10.3)", v) != orvl::Iostat_OK || !std::isfinite(v)) {
        const std::string shown = orvl::Trim_Text(field.substr(field.find_first_not_of(' ')));
        return rd.Fail_Here(orvl::Not_A_Number_Text("the density value", shown));
      }
      values.push_back(v);
    }
  }
  return true;
}

}  // namespace

void Read_Mem_Map(Fourier_Job& job) {
  job.ierr = 0;
  Mem_Reader rd{job};
  rd.unit = orvl::Find_Free_Unit_Number();
  if (const int opened = orvl::Open_Unit(rd.unit, job.mem_file, orvl::Unit_Status::Old, orvl::Unit_Action::Read);
      opened != orvl::Iostat_OK) {
    Fail(job, orvl::Open_Failure_Text(opened, "Opening the Maximum Entropy Density file: " + orvl::Trim_Text(job.mem_file)));
    return;
  }
  std::array<int32_t, 3> count{};
  std::array<std::array<float, 2>, 3> range{};
  std::array<std::array<float, 3>, 3> m{};
  std::vector<float> values;
  const bool ok = Read_Mem_Header(rd, count, range, m) &&
                  Read_Mem_Values(rd, static_cast<std::size_t>(count[0]) * count[1] * count[2], values);
  orvl::Close_Unit(rd.unit);
  if (!ok) return;
  // The crystal axis of each file axis: by the orientation matrix when it has one.
  std::array<int, 3> axis{0, 1, 2};
  float sum = 0.0f;
  for (const auto& row : m)
    for (float v : row) sum += std::fabs(v);
  if (sum > 1.5f)
    for (int r = 0; r < 3; ++r) {
      const auto& row = m[static_cast<std::size_t>(r)];
      axis[static_cast<std::size_t>(r)] = static_cast<int>(
          std::max_element(row.begin(), row.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
          row.begin());
    }
  if (!(axis[0] != axis[1] && axis[1] != axis[2] && axis[0] != axis[2])) {
    Fail(job, "Maximum Entropy Density file " + orvl::Trim_Text(job.mem_file) +
                  ": the orientation matrix does not map the file axes onto the crystal axes");
    return;
  }
  std::array<int32_t, 3> n{};
  std::array<std::array<float, 2>, 3> cr{};
  for (int r = 0; r < 3; ++r) {
    n[static_cast<std::size_t>(axis[r])] = count[static_cast<std::size_t>(r)];
    cr[static_cast<std::size_t>(axis[r])] = range[static_cast<std::size_t>(r)];
  }
  bool complete = false;
  for (const auto& rg : cr) complete = complete || rg[1] < 1.0f;
  std::array<int32_t, 3> f{1, 1, 1};
  if (complete)
    for (int a = 0; a < 3; ++a) {
      auto& rg = cr[static_cast<std::size_t>(a)];
      f[static_cast<std::size_t>(a)] = rg[1] > 0.0f ? std::max(1, static_cast<int32_t>(std::lround(1.0f / rg[1]))) : 1;
      rg[1] = 1.0f;
    }
  const std::array<int32_t, 3> g{f[0] * n[0], f[1] * n[1], f[2] * n[2]};
  job.rho = orvl::Map_Array_Type(g[0], g[1], g[2]);
  std::vector<uint8_t> mark(job.rho.Size(), 0);
  std::size_t p = 0;
  for (int32_t i3 = 1; i3 <= count[2]; ++i3)
    for (int32_t i2 = 1; i2 <= count[1]; ++i2)
      for (int32_t i1 = 1; i1 <= count[0]; ++i1, ++p) {
        std::array<int32_t, 3> idx{};
        idx[static_cast<std::size_t>(axis[0])] = i1;
        idx[static_cast<std::size_t>(axis[1])] = i2;
        idx[static_cast<std::size_t>(axis[2])] = i3;
        job.rho(idx[0], idx[1], idx[2]) = values[p];
        mark[job.rho.Offset(idx[0], idx[1], idx[2])] = 1;
      }
  job.step = {1.0f / static_cast<float>(g[0]), 1.0f / static_cast<float>(g[1]), 1.0f / static_cast<float>(g[2])};
  if (complete) {
    std::vector<orvl::Real_Vector_3> orbit;
    int32_t mult = 0;
    for (int32_t k = 1; k <= n[2]; ++k)
      for (int32_t j = 1; j <= n[1]; ++j)
        for (int32_t i = 1; i <= n[0]; ++i) {
          const orvl::Real_Vector_3 x{static_cast<float>(i - 1) * job.step[0], static_cast<float>(j - 1) * job.step[1],
                                      static_cast<float>(k - 1) * job.step[2]};
          orvl::Site_Orbit(x, job.spg, mult, orbit);
          for (std::size_t o = 1; o < orbit.size() && o < static_cast<std::size_t>(std::max(mult, 0)); ++o) {
            std::array<int32_t, 3> q{};
            bool inside = true;
            for (int a = 0; a < 3; ++a) {
              q[a] = static_cast<int32_t>(std::lround(orbit[o][a] / job.step[a])) + 1;
              inside = inside && q[a] >= 1 && q[a] <= g[a];
            }
            if (!inside || mark[job.rho.Offset(q[0], q[1], q[2])]) continue;
            job.rho(q[0], q[1], q[2]) = job.rho(i, j, k);
            mark[job.rho.Offset(q[0], q[1], q[2])] = 1;
          }
        }
  }
  job.nx = g[0];
  job.ny = g[1];
  job.nz = g[2];
  job.x_range = cr[0];
  job.y_range = cr[1];
  job.z_range = cr[2];
  Statistics(job);
}

}  // namespace fr
