// kestrane_params.hpp
// The parameter store of the refinement program: the run-time limits read from the
// dimension file kestrane.dim, the fixed limits of the release, the work arrays
// sized by those limits and the number of patterns, the fixed per-pattern,
// per-phase and per-atom tables of the model, and the operations that size,
// re-size and copy them. The store is held by the run record as the records of its owners,
// each in its header (run_limits.hpp, model.hpp, patterns.hpp, reflections.hpp,
// laue_lists.hpp, profile_work.hpp, cycle_setup.hpp and lsq_work.hpp).
//
// Arrays are indexed with the numbers the program uses: patterns, phases and atoms
// from 1, `VALX` and `SVALX` from parameter 0; Element_Offset (work_array.hpp)
// turns them into storage positions.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

// ----------------------------------------------------------------------------
// Work arrays: created by ALLOCATE_WORK_ARRAYS in this order. P = MaxPARAM,
// R = MaxREFLX, M = MaxPOINT, O = MaxOVERL, N = NPATTERNS.
// ----------------------------------------------------------------------------

/// Calls f(name, array, extents, counted bytes, lower bound of the first index) for each
/// of the 54 work arrays, in the order of their creation, with the extents and the byte
/// count that the current limits and NPATTERNS give them (negative values count as 0).
template <class Li, class Mo, class Pa, class Re, class Pw, class Ls, class F>
void For_Each_Work_Array_Layout(Li& limits, Mo& model, Pa& patterns, Re& reflections, Pw& profile_work, Ls& lsq, F&& f) {
  const auto nn = [](std::int64_t v) { return v > 0 ? v : std::int64_t{0}; };
  const std::int64_t P = nn(limits.MaxPARAM), R = nn(limits.MaxREFLX), M = nn(limits.MaxPOINT), O = nn(limits.MaxOVERL);
  const std::int64_t N = nn(model.NPATTERNS), N2 = N > 2 ? N : 2;
  const std::int64_t P0 = nn(std::int64_t{limits.MaxPARAM} + 1);  // parameters 0..MaxPARAM
  // unit * a * b counted without overflow: a count beyond 64 bits saturates (its
  // allocation is refused all the same).
  const auto product = [](std::int64_t unit, std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(unit, a, &r) || __builtin_mul_overflow(r, b, &r))
      return std::numeric_limits<std::int64_t>::max();
    return r;
  };
  using S1 = std::array<std::int64_t, 1>;
  using S2 = std::array<std::int64_t, 2>;
  using S3 = std::array<std::int64_t, 3>;
  f("NAMPAR", lsq.NAMPAR, S1{P}, 20 * P, 1);
  f("ILI", lsq.ILI, S1{P}, 4 * P, 1);
  f("NUMPAR", lsq.NUMPAR, S1{P}, 4 * P, 1);
  f("JPOUT", lsq.JPOUT, S1{P}, 4 * P, 1);
  f("IANA", lsq.IANA, S1{P}, 4 * P, 1);
  f("SHF", lsq.SHF, S1{P}, 4 * P, 1);
  f("VLIM1", lsq.VLIM1, S1{P}, 4 * P, 1);
  f("VLIM2", lsq.VLIM2, S1{P}, 4 * P, 1);
  f("VL_Ch", lsq.VL_Ch, S1{P}, P, 1);
  f("DERIV", lsq.DERIV, S1{P}, 4 * P, 1);
  f("VX", lsq.VX, S1{P}, 4 * P, 1);
  f("DVX", lsq.DVX, S1{P}, 4 * P, 1);
  f("VALX", lsq.VALX, S1{P0}, 4 * P, 0);
  f("SVALX", lsq.SVALX, S1{P0}, 4 * P, 0);
  f("RJAC", lsq.RJAC, S2{P, P}, product(4, P, P), 1);
  f("TANN", profile_work.TANN, S1{O}, 4 * O, 1);
  f("TANN2", profile_work.TANN2, S1{O}, 4 * O, 1);
  f("HSS", profile_work.HSS, S1{O}, 4 * O, 1);
  f("DERSTO", lsq.DERSTO, S2{O, P}, product(4, O, P), 1);
  f("SOLUC", lsq.SOLUC, S2{P, NSOL}, 40 * P, 1);
  f("SPEC_REF", reflections.SPEC_REF, S2{R, N}, R * N, 1);
  f("IREFS", reflections.IREFS, S2{R, N}, 4 * R * N, 1);
  f("extraSXinfo", reflections.extraSXinfo, S2{R, N}, 60 * R * N, 1);
  f("WGHT", patterns.WGHT, S1{N}, 25 * N, 1);
  f("MLT", reflections.MLT, S2{R, N}, 4 * R * N, 1);
  f("ICOD", reflections.ICOD, S2{R, N}, 4 * R * N, 1);
  f("IHKL", reflections.IHKL, S2{R, N}, 4 * R * N, 1);
  f("Code_ph", reflections.Code_ph, S2{R, NPATT}, 80 * R, 1);
  for (auto [name, a] : {std::pair{"FF", &reflections.FF},
                         {"FHASEN", &reflections.FHASEN},
                         {"HALFL", &profile_work.HALFL},
                         {"HALFG", &profile_work.HALFG},
                         {"GAM", &profile_work.GAM},
                         {"GGI", &profile_work.GGI},
                         {"CCI", &profile_work.CCI},
                         {"ALFI", &profile_work.ALFI}})
    f(name, *a, S2{R, N}, 4 * R * N, 1);
  f("Aux_Arr", profile_work.Aux_Arr, S2{4, R}, 16 * R, 1);
  for (auto [name, a] : {std::pair{"BETI", &profile_work.BETI},
                         {"SL_I", &profile_work.SL_I},
                         {"DL_I", &profile_work.DL_I},
                         {"ASFA", &reflections.ASFA},
                         {"BSFA", &reflections.BSFA},
                         {"FOBS", &reflections.FOBS},
                         {"SIGM", &reflections.SIGM},
                         {"CORR", &reflections.CORR}})
    f(name, *a, S2{R, N}, 4 * R * N, 1);
  f("REFS", reflections.REFS, S3{R, Refl_Col::Count, N}, 4 * Refl_Col::Count * R * N, 1);
  f("Mhv", reflections.Mhv, S3{3, R, N}, 12 * R * N, 1);
  f("TXV", patterns.TXV, S2{M, N}, 4 * M * N, 1);
  f("Y", patterns.Y, S2{M, N}, 4 * M * N, 1);
  f("VAR", patterns.VAR, S2{M, N2}, 4 * M * N2, 1);
  f("YC", patterns.YC, S2{M, N}, 4 * M * N, 1);
  f("BK", patterns.BK, S2{M, N}, 4 * M * N, 1);
  f("KR", profile_work.KR, S2{M, N}, 8 * M * N, 1);
  f("IWW", patterns.IWW, S2{M, N}, 4 * M * N, 1);
}

/// Calls f(name, array) for each of the 54 work arrays, in the order of their creation.
template <class Li, class Mo, class Pa, class Re, class Pw, class Ls, class F>
void For_Each_Work_Array(Li& limits, Mo& model, Pa& patterns, Re& reflections, Pw& profile_work, Ls& lsq, F&& f) {
  For_Each_Work_Array_Layout(
      limits, model, patterns, reflections, profile_work, lsq, [&](std::string_view name, auto& a, const auto&, std::int64_t, std::int64_t) { f(name, a); });
}

/// The thirty work arrays that have one slot per pattern and follow the number of
/// patterns (INCREASE_PATTERNS, DECREASE_PATTERNS, COPY_PATTERN), in the order in
/// which those operations treat them.
template <class Pa, class Re, class Pw>
auto Pattern_Arrays(Pa& patterns, Re& reflections, Pw& profile_work) {
  return std::tie(reflections.SPEC_REF, reflections.IREFS, reflections.extraSXinfo, reflections.MLT, reflections.ICOD,
                  reflections.IHKL, reflections.FF, reflections.FHASEN, profile_work.HALFL, profile_work.HALFG,
                  profile_work.GAM, profile_work.GGI, profile_work.CCI, profile_work.ALFI, profile_work.BETI,
                  profile_work.SL_I, profile_work.DL_I, reflections.ASFA, reflections.BSFA, reflections.FOBS,
                  reflections.SIGM, reflections.CORR, reflections.REFS, patterns.TXV, patterns.Y, patterns.VAR,
                  patterns.YC, patterns.BK, profile_work.KR, patterns.IWW);
}

/// Calls f(array) for each of the thirty per-pattern work arrays.
template <class Pa, class Re, class Pw, class F>
void For_Each_Pattern_Array(Pa& patterns, Re& reflections, Pw& profile_work, F&& f) {
  std::apply([&](auto&... a) { (f(a), ...); }, Pattern_Arrays(patterns, reflections, profile_work));
}

/// True bytes of the work arrays that are allocated now.
std::int64_t Work_Storage_Bytes(const Limits_Type& limits, const Model_Type& model, const Patterns_Type& patterns,
                                const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                                const Lsq_Work_Type& lsq);

// ----------------------------------------------------------------------------
// Operations
// ----------------------------------------------------------------------------

/// The four limits that READ_DIM_FILE takes when no dimension file is used (MaxPARAM that of
/// the refinement program): a dimension file that holds less makes runs refuse what they
/// would take without it.
struct Dim_Limits_Type {
  std::int32_t MaxPOINT = 70000;
  std::int32_t MaxREFLX = 20000;
  std::int32_t MaxPARAM = Refinement_MaxPARAM;
  std::int32_t MaxOVERL = 2024;
};

/// The dimension file to read: the one in the working directory, else the one in the
/// installation directory (environment variable KESTRANE); nothing when neither exists.
std::optional<std::string> Dim_File_Path();

/// Sets MaxPOINT, MaxREFLX, MaxPARAM and MaxOVERL from kestrane.dim in the working
/// directory or in the installation directory (environment variable KESTRANE), or
/// takes the standard values, with warnings through WRITE_MESSAGE. Never stops.
void READ_DIM_FILE(Limits_Type& limits, const Messages_Type& messages);

/// The run-time limits, in the order of their lines in kestrane.dim.
enum class Dim_Limit { MaxPOINT, MaxREFLX, MaxPARAM, MaxOVERL };

/// The sentence that names a limit, its value and where to raise it: the line of the
/// dimension file in force, or of a kestrane.dim to make when there is none.
std::string Dim_Limit_Note(Dim_Limit limit, std::int32_t value);

/// The sentence that names the limit of chemical species (N_SPE of release_limits.hpp), its
/// value and where to raise it: no dimension file holds it, the build does.
std::string Species_Limit_Note();

/// Creates the 54 work arrays from the current limits and NPATTERNS, releasing any that
/// exist. Arrays beyond what the machine has end the run (ALLOCATION_FAILURE), and so does
/// memory that the process may not have (Memory_Ran_Out).
void ALLOCATE_WORK_ARRAYS(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                          Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq);

/// Releases every work array that exists.
void DEALLOCATE_WORK_ARRAYS(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                            Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq);

/// Reports that the work array `name` could not be created, with the bytes already
/// allocated: releases all work arrays and throws Fatal_Error (messages.hpp) with those
/// message lines and a non-zero status, not yet written (the run driver writes them and
/// closes every unit).
[[noreturn]] void ALLOCATION_FAILURE(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                                     Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq,
                                     std::string_view name, std::int64_t bytes);

/// Memory that the process may not have now for a work array of a size the machine holds
/// (a limit of its address space, `ulimit -v`, or memory that others took): releases every
/// work array and throws std::bad_alloc, so that the run driver says that memory ran out,
/// in which step and under which limit.
[[noreturn]] void Memory_Ran_Out(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                                 Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq);

/// Replaces Y by an array of shape (MaxPOINT, 2) for the simulated-annealing job.
void ALLOC_Y_SIMANNEAL(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                       Profile_Work_Type& profile_work, Lsq_Work_Type& lsq);

/// Removes slot p (1..NPATTERNS) from the thirty per-pattern work arrays; the slots
/// behind it move down. NPATTERNS is left to the caller. Returns false, with a
/// message and nothing changed, when it refuses or storage cannot be obtained.
bool DECREASE_PATTERNS(Limits_Type& limits, const Model_Type& model, Patterns_Type& patterns,
                       Reflections_Type& reflections, Profile_Work_Type& profile_work, const Lsq_Work_Type& lsq,
                       const Messages_Type& messages, std::int32_t p);

/// Appends one slot behind slot NPATTERNS to the thirty per-pattern work arrays.
/// NPATTERNS is left to the caller. Returns false, with a message and nothing
/// changed, when it refuses or storage cannot be obtained.
bool INCREASE_PATTERNS(Limits_Type& limits, const Model_Type& model, Patterns_Type& patterns,
                       Reflections_Type& reflections, Profile_Work_Type& profile_work, const Lsq_Work_Type& lsq,
                       const Messages_Type& messages);

/// Copies pattern s (1..NPATTERNS) into the new slot NPATTERNS + 1 of the fixed tables
/// and of the per-pattern work arrays. NPATTERNS is left to the caller. Returns false,
/// with a message, when the copy was refused or is incomplete.
bool COPY_PATTERN(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                  Profile_Work_Type& profile_work, const Lsq_Work_Type& lsq, const Messages_Type& messages,
                  std::int32_t s);

/// Copies phase n (1..NPHASE) into the new slot NPHASE + 1, its atoms after the last
/// atom of the model. NPHASE is left to the caller. Returns false, with a message and
/// nothing changed, when the copy was refused.
bool COPY_PHASE(Model_Type& model, const Messages_Type& messages, std::int32_t n);

}  // namespace ks
