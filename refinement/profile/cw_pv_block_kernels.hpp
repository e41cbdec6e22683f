// cw_pv_block_kernels.hpp
// What the walk of a block's reflections (cw_pv_block.cpp) hands the kernels of one
// reflection's pairs, which are built twice: generic, and for AVX2 with FMA
// (cw_pv_block_avx2.cpp).
#pragma once
#include <cstdint>

#include "refinement/lsq/jacobian_block.hpp"
#include "refinement/profile/cw_profile.hpp"

namespace ks {

namespace cw_pv_detail {

/// The distinct chain factors of a pseudo-Voigt pair, by which every role's factor is one of
/// them (or 0): intensity, width, position, half the position (cell, propagation vector),
/// Fa/A, Fb/A, eta.
enum Factor : std::int32_t { One, Width, Position, Half_Position, Asym_A, Asym_B, Eta, Factor_Count };

/// What a pair reads of its reflection, formed once per reflection and block.
struct Reflection_Terms_Type {
  float Pos = 0.0f, Reach2 = 0.0f, H = 0.0f, Ih = 0.0f, Wdt2 = 0.0f;
  float Eta = 0.0f, Weight = 0.0f, Intensity = 0.0f, Mix = 0.0f;
  float Tn = 0.0f, Tn2 = 0.0f;    ///< tan(theta), tan(2 theta)
  float Itn = 0.0f, Itn2 = 0.0f;  ///< their inverses
  float A1 = 0.0f, A2 = 0.0f, A3 = 0.0f, A4 = 0.0f;
  const CW_Phase_Type* Ph = nullptr;
  std::int32_t R = 0;
  bool Asym = false;     ///< the reflection's asymmetry applies
  bool Factors = false;  ///< form the chain factors
};

/// The rows of a block as the kernels read them, padded to Block_Points rows (First 0).
struct Chunk_Rows_Type {
  alignas(32) float X[Block_Points];
  alignas(32) std::int32_t First[Block_Points];
  alignas(32) std::int32_t Last[Block_Points];
};

inline constexpr float K_Gauss = 0.93943727f, K_Lorentz = 0.63661975f;  // 2 sqrt(ln2/pi), 2/pi
/// The pseudo-Voigt's slope coefficients: -(1/PV) dPV/dx of its Lorentzian and Gaussian parts
/// over their values.
inline constexpr float Slope_Lorentz = 2.546479f, Slope_Gauss = 2.6046731f;
/// s: the factor of the width and position rows without the asymmetry that is common to the
/// reflection's pairs, the coefficient of e (of l^2 where eta is 1) in their sum.
inline float Width_Row_Base(float eta) { return eta == 1.0f ? Slope_Lorentz : (1.0f - eta) * Slope_Gauss; }

/// The scale of each factor row of a reflection (see Pair_Rows_Type), by its eta, 1/H
/// (Ih), Weight and asymmetry: with it the pairs kernels leave the factors common to a row
/// out of the row, and a column's weight of the reflection takes them (once per reflection).
/// With the asymmetry the position row holds half the position factor (scale 2). Without
/// it the width row and the position row are over s Ih^2 N (N = Ih Weight, s of
/// Width_Row_Base), the position row once more over 2, and eta's row over K_G N. The
/// intensity's row is c itself. Half the position factor has half the position's scale (the
/// AVX2 kernels read it on the position row).
inline void Row_Scales(float eta, float ih, float weight, bool asym, float (&scale)[Factor_Count]) {
  for (float& v : scale) v = 1.0f;
  if (asym) {
    scale[Position] = 2.0f;
    return;
  }
  const float n_w = ih * weight, s = Width_Row_Base(eta) * (ih * ih * n_w);
  scale[Width] = s, scale[Position] = 2.0f * s, scale[Half_Position] = s;
  scale[Eta] = K_Gauss * n_w;
}

/// What the pairs of one reflection give its rows: c times each factor over its row's scale
/// (Row_Scales; F[One] = c = omega Weight A, 0 where the reflection does not reach). The
/// rows of the asymmetry's factors are filled only where the reflection's asymmetry applies:
/// no term takes them otherwise. The AVX2 kernels leave the row of half the position factor
/// out: their column kernels read the position row instead.
struct alignas(64) Pair_Rows_Type {
  alignas(32) float F[Factor_Count][Block_Points];
  /// Unused: a cache line between records, so that the same rows of consecutive records of a
  /// batch fall on different sets of the first-level cache (records of whole 512-byte rows
  /// would put the rows of eight records on the same few sets).
  float Gap[16];
};

/// One column term of a reflection: column K += W times factor F's row of its pairs (W taking
/// the row's scale).
struct Column_Term_Type {
  float* Column = nullptr;
  float W = 0.0f;
  std::int32_t F = 0, K = 0;
};

/// The pairs of reflection t.R at rows lo .. hi (the rows that do not hold it get nothing):
/// adds Intensity c into yc and fills `out` at those rows (for the vector path, at the rows of
/// the groups of eight that hold lo .. hi), and writes the pair value omega A of row j (0
/// where it does not reach) at value[j - (lo & ~7)], where `value` is on a 32-byte boundary
/// with room up to row hi | 7. Returns the first reached row in `first` and the last in
/// `last` (first > last: none).
using Pairs_Fn = void (*)(const Reflection_Terms_Type& t, const Chunk_Rows_Type& rows, std::int32_t lo,
                          std::int32_t hi, float* yc, Pair_Rows_Type& out, float* value, std::int32_t& first,
                          std::int32_t& last);
/// Adds the column terms of a reflection at rows lo .. hi.
using Columns_Fn = void (*)(const Column_Term_Type* terms, std::int32_t n, const Pair_Rows_Type& f, std::int32_t lo,
                            std::int32_t hi);

/// Reflections whose column terms are added together, so that a column of the block is
/// loaded and stored once for all of them.
inline constexpr std::int32_t Batch_Size = 8;
/// Reflections of a dense batch (every reflection on every column of the batch): their factor
/// rows are kept until the columns are formed, a tile of the block held in registers over all
/// of them, so that the block is loaded and stored once per dense batch and each loaded
/// factor row serves several columns. Its rows (some 115 KB) stay in the second-level cache.
inline constexpr std::int32_t Dense_Batch_Size = 32;

/// The pairs of the reflections of a batch, in increasing reflection number: what the pairs
/// kernel filled for each (at the rows it writes for lo .. hi). A batch of column terms holds
/// at most Batch_Size of them, a dense batch at most Dense_Batch_Size.
struct Batch_Type {
  std::int32_t Count = 0;
  Pair_Rows_Type* Rows[Dense_Batch_Size] = {};
  std::int32_t Lo[Dense_Batch_Size] = {}, Hi[Dense_Batch_Size] = {};
};

/// One column of a batch: Column += W[q] times F[q] of each of the first N reflections that
/// act on it, in the batch's order (at most one term each).
struct Batch_Column_Type {
  float* Column = nullptr;
  std::int32_t N = 0;
  float W[Batch_Size] = {};
  std::int32_t Q[Batch_Size] = {};  ///< the reflection of the batch
  std::int32_t F[Batch_Size] = {};  ///< its chain factor
};

/// Adds the column terms of a batch at the rows of all its reflections, each element taking
/// the reflections' terms in their order, as one reflection after the other would (the
/// rows a reflection does not write count as 0): the columns by_k[order[0 .. n-1]]. The
/// factor rows of the batch outside what each reflection wrote are zeroed.
using Batch_Columns_Fn = void (*)(const Batch_Column_Type* by_k, const std::int32_t* order, std::int32_t n,
                                  Batch_Type& batch);

/// One column of a batch all of whose reflections take it, with their entries of it (0 adding
/// nothing): Column += row[q][K] times factor F's row of reflection q, for every q of the
/// batch (row[q] its weights: its derivative row, each entry times its factor's row scale).
struct Dense_Column_Type {
  float* Column = nullptr;
  std::int32_t K = 0, F = 0;
};

/// Adds the columns cols[0 .. n-1] of a batch whose reflections' derivative rows are
/// row[0 .. batch.Count - 1], as Batch_Columns_Fn adds its columns (each element taking the
/// reflections in batch order, the rows a reflection does not write counting as 0). The
/// factor rows the columns read are zeroed outside what each reflection wrote.
using Dense_Columns_Fn = void (*)(const Dense_Column_Type* cols, std::int32_t n, const float* const* row,
                                  Batch_Type& batch);

struct Kernels_Type {
  Pairs_Fn Pairs = nullptr;
  Columns_Fn Columns = nullptr;
  Batch_Columns_Fn Batch_Columns = nullptr;
  Dense_Columns_Fn Dense_Columns = nullptr;
};

/// The AVX2 kernels (none where they were not built). With `wide_tiles`, the columns of a
/// dense batch are formed in 512-bit registers where those were built and the processor
/// runs them at full speed (CW_PV_Avx512_Tiles_Available): the same sums, bit for bit.
Kernels_Type Avx2_Kernels(bool wide_tiles = true);

/// The widest tile of a dense batch's columns: six columns of one factor row.
inline constexpr int Tile_Columns = 6;

/// One tile of a dense batch: columns of one factor row (half the position factor's on the
/// position row).
struct Dense_Tile_Type {
  float* Col[Tile_Columns] = {};
  std::int32_t K[Tile_Columns] = {};  ///< the entry of each column's weight in the reflection's row
  std::int32_t C = 0, Row = 0;
};

/// Adds the columns of tile t at rows j0 .. j1 - 1 (multiples of eight, within one pass of
/// Avx512_Pass_Rows rows that starts on a multiple of sixteen): col[c][j] += w f[q][j] for
/// q = 0 .. count - 1 in turn, w the entry row[q][K[c]] and f[q][j] the tile's factor row of
/// reflection q.
using Tile_Pass_Fn = void (*)(const Dense_Tile_Type& t, const float* const* row, Pair_Rows_Type* const* f,
                              std::int32_t count, std::int32_t j0, std::int32_t j1);
/// Rows of a pass of the 512-bit tiles: four registers of sixteen.
inline constexpr std::int32_t Avx512_Pass_Rows = 64;
/// The tile pass in 512-bit registers (none where it was not built).
Tile_Pass_Fn Avx512_Tile_Pass();

}  // namespace cw_pv_detail

}  // namespace ks
