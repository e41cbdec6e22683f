// cw_pv_block.hpp
// The pseudo-Voigt profile of a block of consecutive points, reflection by reflection: each
// reflection of the block is walked over the points that hold it, eight at a time in vector
// registers where the processor has AVX2 and FMA, and gives each point what the general point
// routine (Deriv_CW) gives it for a phase of shape 5: its intensity, and with a Jacobian block
// the reflection's derivative row times the few distinct chain factors of the pair, and with a
// record of pair values the profile value of every pair it reaches.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "refinement/lsq/jacobian_block.hpp"
#include "refinement/profile/cw_profile.hpp"

namespace ks {

struct CW_PV_Terms_Type;

/// True when the pattern's points may be formed by CW_PV_Chunk: its point routine is the
/// general one (Deriv_CW: calculation modes other than 1, 5 and 10 and above) and every phase
/// that contributes to it has the pseudo-Voigt shape (5).
bool CW_PV_Chunk_Applies(const CW_Pattern_Type& p);

/// The profile of the consecutive points `jobs` (rows 0 .. m-1, m = jobs.size(); a job with
/// First 0 has no reflections), their reflections read from `ring` as Ycalc_CW left them.
/// Requires CW_PV_Chunk_Applies(p), m <= Block_Points and yc.size() >= m (else the run stops
/// with " => A block of points does not fit its Jacobian block"), and a ring that holds
/// every reflection of the jobs' ranges at once (the jobs lie in one block of the point walk).
/// - yc[j] += the intensity of row j: its reflections summed in increasing number, as
///   Deriv_CW sums them (yc zero on entry gives Deriv_CW's value to rounding).
/// - With `block` (given when the cycle refines; sized for p.NPar parameters, its rows
///   0 .. m-1 the jobs' points, without profile terms yet): column k of row j += the
///   derivative of row j's intensity with respect to refined parameter k through its
///   reflections' rows, as Deriv_CW forms it before the background terms; the columns that
///   get a term are marked (Column). block->Rows, the weights and residuals are left as
///   they are.
/// - With `pairs`: per reflection, in increasing number, a segment of the rows it reaches,
///   from the first to the last (0 at rows between that it does not reach), each value the
///   reflection's normalised profile times its asymmetry factor (CW_Reflection_Profile).
/// The AVX2 path or the generic one is chosen once, by the processor.
///
/// With `terms`, the column terms of a reflection whose slot holds them (CW_PV_Reflection_Terms)
/// are taken from there; the others are formed for the block. The block comes out the same.
void CW_PV_Chunk(const CW_Pattern_Type& p, const Slot_Ring_Type& ring, std::span<const Point_Job_Type> jobs,
                 std::span<float> yc, Jacobian_Block_Type* block, Pair_Values_Type* pairs,
                 const CW_PV_Terms_Type* terms = nullptr);

/// The column terms of the reflections of a ring: what each reflection's derivative row adds
/// to the Jacobian of a block, column K plus W times chain factor F of its pairs. They depend
/// on the reflection alone, so the reflection pass forms them once (CW_PV_Reflection_Terms)
/// for every block of points that the reflection reaches. Slot s holds the Count[s] terms of
/// reflection R[s] (Count -1: too many for the slot, formed by the blocks themselves, or
/// none needed: a reflection without an individual set, whose row the blocks take whole).
struct CW_PV_Terms_Type {
  struct Term_Type {
    std::int32_t K;
    float W;
    std::int32_t F;
  };
  std::int32_t Room = 0;  ///< terms a slot holds
  std::vector<std::int32_t> R, Count;
  std::vector<std::uint8_t> Distinct;  ///< per slot: every column at most once
  /// Slot s at [s Room, s Room + Count[s]); left unset until a reflection's terms are formed.
  std::unique_ptr<Term_Type[]> Terms;
  std::size_t Terms_Size = 0;  ///< terms Terms holds room for
  /// Per slot of a reflection without an individual set (Count -1), Mask_Words words: bit e
  /// set where the entry of candidate e of its phase is not 0 and its role has a factor with
  /// the reflection's asymmetry on or off, the columns its row acts on. Valid where
  /// Masked[s] is 1.
  std::int32_t Mask_Words = 0;
  std::vector<std::uint64_t> Mask;
  std::vector<std::uint8_t> Masked;
  /// Per such slot, at [s Width, (s + 1) Width) of the ring's row width, valid where Masked[s]
  /// is 1: the reflection's derivative row with each candidate's entry times the scale of its
  /// factor's row, the weights its columns take.
  std::vector<float> Weights;
  /// The candidates of each phase (entry 0 unused): the refined parameters whose role has a
  /// chain factor, with that factor with and without the asymmetry.
  struct Phase_Type {
    std::size_t N = 0;
    std::vector<std::int32_t> K;
    std::vector<std::int8_t> Asym, Plain;
  };
  std::vector<Phase_Type> Phases;
};

/// Sizes `terms` for the slots of `ring` and the phases of pattern p, no slot holding terms.
void Size_CW_PV_Terms(const CW_Pattern_Type& p, const Slot_Ring_Type& ring, CW_PV_Terms_Type& terms);
/// Forms the column terms of reflection r, which Ycalc_CW has just placed in `ring`, into its
/// slot of `terms`. Reflections of different slots may be formed at the same time.
void CW_PV_Reflection_Terms(const CW_Pattern_Type& p, const Slot_Ring_Type& ring, std::int32_t r,
                            CW_PV_Terms_Type& terms);

/// The paths of CW_PV_Chunk: the generic one (any processor) and the AVX2 + FMA one.
enum class CW_PV_Path : std::uint8_t { Generic, Avx2 };
/// True when the AVX2 path was built and the processor runs it.
bool CW_PV_Avx2_Available();
/// True when, besides, the AVX2 path forms the columns of its dense batches in 512-bit
/// registers: they were built, and the processor has AVX-512 of the generations that run it
/// without lowering their clock for the whole core (those with its VBMI2 instructions).
bool CW_PV_Avx512_Tiles_Available();
/// CW_PV_Chunk by the given path (the AVX2 one only where CW_PV_Avx2_Available()).
void CW_PV_Chunk_By(CW_PV_Path path, const CW_Pattern_Type& p, const Slot_Ring_Type& ring,
                    std::span<const Point_Job_Type> jobs, std::span<float> yc, Jacobian_Block_Type* block,
                    Pair_Values_Type* pairs, const CW_PV_Terms_Type* terms = nullptr);

}  // namespace ks
