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

}  // namespace ks
