// cw_pv_block.hpp
// The pseudo-Voigt profile of a block of consecutive points, reflection by reflection: each
// reflection of the block is walked over the points that hold it, eight at a time in vector
// registers where the processor has AVX2 and FMA, and gives each point what the general point
// routine (Deriv_CW) gives it for a phase of shape 5: its intensity, and with a Jacobian block
// the reflection's derivative row times the few distinct chain factors of the pair, and with a
// record of pair values the profile value of every pair it reaches.
#pragma once
#include <cstdint>
#include <span>

#include "refinement/main/jacobian_block.hpp"
#include "refinement/profile/cw_profile.hpp"

namespace ks {

/// True when the pattern's points may be formed by CW_PV_Chunk: its point routine is the
/// general one (Deriv_CW: calculation modes other than 1, 5 and 10 and above) and every phase
/// that contributes to it has the pseudo-Voigt shape (5).
bool CW_PV_Chunk_Applies(const CW_Pattern_Type& p);

/// The profile of the consecutive points `jobs` (rows 0 .. m-1, m = jobs.size() <= Block_Points;
/// a job with First 0 has no reflections), their reflections read from `ring` as Ycalc_CW
/// left them. Requires CW_PV_Chunk_Applies(p) and yc.size() >= m.
/// - yc[j] += the intensity of row j: its reflections summed in increasing number, as
///   Deriv_CW sums them (yc zero on entry gives Deriv_CW's value to rounding).
/// - With `block` (sized for p.NPar parameters, rows 0 .. m-1 free of profile terms): column
///   k of row j += the derivative of row j's intensity with respect to refined parameter k
///   through its reflections' rows, as Deriv_CW forms it before the background terms; only
///   the columns that get a term are marked. block->Rows is left as it is.
/// - With `pairs`: per reflection a segment of the rows it reaches, from the first to the last
///   (values 0 at rows between that it does not reach), each value the reflection's normalised
///   profile times its asymmetry factor (CW_Reflection_Profile).
/// The vector path and the generic one are chosen once, by the processor.
void CW_PV_Chunk(const CW_Pattern_Type& p, const Slot_Ring_Type& ring, std::span<const Point_Job_Type> jobs,
                 std::span<float> yc, Jacobian_Block_Type* block, Pair_Values_Type* pairs);

/// The paths of CW_PV_Chunk: the generic one (any processor) and the AVX2 + FMA one.
enum class CW_PV_Path : std::uint8_t { Generic, Avx2 };
/// True when the AVX2 path was built and the processor runs it.
bool CW_PV_Avx2_Available();
/// CW_PV_Chunk by the given path (the AVX2 one only where CW_PV_Avx2_Available()).
void CW_PV_Chunk_By(CW_PV_Path path, const CW_Pattern_Type& p, const Slot_Ring_Type& ring,
                    std::span<const Point_Job_Type> jobs, std::span<float> yc, Jacobian_Block_Type* block,
                    Pair_Values_Type* pairs);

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

/// What the pairs of one reflection give its rows: c times each factor (F[One] = c =
/// omega Weight A, 0 where the reflection does not reach) and the pair value omega A.
struct Pair_Rows_Type {
  alignas(32) float F[Factor_Count][Block_Points];
  alignas(32) float Value[Block_Points];
};

/// One column term of a reflection: column K += W times factor F of the row.
struct Column_Term_Type {
  float* Column = nullptr;
  float W = 0.0f;
  std::int32_t F = 0, K = 0;
};

/// The pairs of reflection t.R at rows lo .. hi (the rows that do not hold it get nothing):
/// adds Intensity c into yc and fills `out` at those rows (for the vector path, at the rows of
/// the groups of eight that hold lo .. hi). Returns the first reached row in `first` and the
/// last in `last` (first > last: none).
using Pairs_Fn = void (*)(const Reflection_Terms_Type& t, const Chunk_Rows_Type& rows, std::int32_t lo,
                          std::int32_t hi, float* yc, Pair_Rows_Type& out, std::int32_t& first, std::int32_t& last);
/// Adds the column terms of a reflection at rows lo .. hi.
using Columns_Fn = void (*)(const Column_Term_Type* terms, std::int32_t n, const Pair_Rows_Type& f, std::int32_t lo,
                            std::int32_t hi);

struct Kernels_Type {
  Pairs_Fn Pairs = nullptr;
  Columns_Fn Columns = nullptr;
};

/// The AVX2 kernels (none where they were not built).
Kernels_Type Avx2_Kernels();

}  // namespace cw_pv_detail

}  // namespace ks
