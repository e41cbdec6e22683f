// kestrane_params.hpp
// The parameter store of the refinement program: the run-time limits read from the
// dimension file kestrane.dim, the fixed limits of the release, the work arrays
// sized by those limits and the number of patterns, the fixed per-pattern,
// per-phase and per-atom tables of the model, and the operations that size,
// re-size and copy them. The store is a member of the run record (Store_Type,
// dims_state.hpp, with the limits and the records of its tables).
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
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "refinement/dims/dims_state.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"

namespace ks {

// ----------------------------------------------------------------------------
// Work arrays: created by ALLOCATE_WORK_ARRAYS in this order. P = MaxPARAM,
// R = MaxREFLX, M = MaxPOINT, O = MaxOVERL, N = NPATTERNS.
// ----------------------------------------------------------------------------

/// Calls f(name, array, extents, counted bytes, lower bound of the first index) for each
/// of the 54 work arrays, in the order of their creation, with the extents and the byte
/// count that the current limits and NPATTERNS give them (negative values count as 0).
template <class S, class F>
void For_Each_Work_Array_Layout(S& store, F&& f) {
  const auto nn = [](std::int64_t v) { return v > 0 ? v : std::int64_t{0}; };
  const std::int64_t P = nn(store.MaxPARAM), R = nn(store.MaxREFLX), M = nn(store.MaxPOINT), O = nn(store.MaxOVERL);
  const std::int64_t N = nn(store.NPATTERNS), N2 = N > 2 ? N : 2;
  const std::int64_t P0 = nn(std::int64_t{store.MaxPARAM} + 1);  // parameters 0..MaxPARAM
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
  f("NAMPAR", store.NAMPAR, S1{P}, 20 * P, 1);
  f("ILI", store.ILI, S1{P}, 4 * P, 1);
  f("NUMPAR", store.NUMPAR, S1{P}, 4 * P, 1);
  f("JPOUT", store.JPOUT, S1{P}, 4 * P, 1);
  f("IANA", store.IANA, S1{P}, 4 * P, 1);
  f("SHF", store.SHF, S1{P}, 4 * P, 1);
  f("VLIM1", store.VLIM1, S1{P}, 4 * P, 1);
  f("VLIM2", store.VLIM2, S1{P}, 4 * P, 1);
  f("VL_Ch", store.VL_Ch, S1{P}, P, 1);
  f("DERIV", store.DERIV, S1{P}, 4 * P, 1);
  f("VX", store.VX, S1{P}, 4 * P, 1);
  f("DVX", store.DVX, S1{P}, 4 * P, 1);
  f("VALX", store.VALX, S1{P0}, 4 * P, 0);
  f("SVALX", store.SVALX, S1{P0}, 4 * P, 0);
  f("RJAC", store.RJAC, S2{P, P}, product(4, P, P), 1);
  f("TANN", store.TANN, S1{O}, 4 * O, 1);
  f("TANN2", store.TANN2, S1{O}, 4 * O, 1);
  f("HSS", store.HSS, S1{O}, 4 * O, 1);
  f("DERSTO", store.DERSTO, S2{O, P}, product(4, O, P), 1);
  f("SOLUC", store.SOLUC, S2{P, NSOL}, 40 * P, 1);
  f("SPEC_REF", store.SPEC_REF, S2{R, N}, R * N, 1);
  f("IREFS", store.IREFS, S2{R, N}, 4 * R * N, 1);
  f("extraSXinfo", store.extraSXinfo, S2{R, N}, 60 * R * N, 1);
  f("WGHT", store.WGHT, S1{N}, 25 * N, 1);
  f("MLT", store.MLT, S2{R, N}, 4 * R * N, 1);
  f("ICOD", store.ICOD, S2{R, N}, 4 * R * N, 1);
  f("IHKL", store.IHKL, S2{R, N}, 4 * R * N, 1);
  f("Code_ph", store.Code_ph, S2{R, NPATT}, 80 * R, 1);
  for (auto [name, a] : {std::pair{"FF", &store.FF},
                         {"FHASEN", &store.FHASEN},
                         {"HALFL", &store.HALFL},
                         {"HALFG", &store.HALFG},
                         {"GAM", &store.GAM},
                         {"GGI", &store.GGI},
                         {"CCI", &store.CCI},
                         {"ALFI", &store.ALFI}})
    f(name, *a, S2{R, N}, 4 * R * N, 1);
  f("Aux_Arr", store.Aux_Arr, S2{4, R}, 16 * R, 1);
  for (auto [name, a] : {std::pair{"BETI", &store.BETI},
                         {"SL_I", &store.SL_I},
                         {"DL_I", &store.DL_I},
                         {"ASFA", &store.ASFA},
                         {"BSFA", &store.BSFA},
                         {"FOBS", &store.FOBS},
                         {"SIGM", &store.SIGM},
                         {"CORR", &store.CORR}})
    f(name, *a, S2{R, N}, 4 * R * N, 1);
  f("REFS", store.REFS, S3{R, Refl_Col::Count, N}, 4 * Refl_Col::Count * R * N, 1);
  f("Mhv", store.Mhv, S3{3, R, N}, 12 * R * N, 1);
  f("TXV", store.TXV, S2{M, N}, 4 * M * N, 1);
  f("Y", store.Y, S2{M, N}, 4 * M * N, 1);
  f("VAR", store.VAR, S2{M, N2}, 4 * M * N2, 1);
  f("YC", store.YC, S2{M, N}, 4 * M * N, 1);
  f("BK", store.BK, S2{M, N}, 4 * M * N, 1);
  f("KR", store.KR, S2{M, N}, 8 * M * N, 1);
  f("IWW", store.IWW, S2{M, N}, 4 * M * N, 1);
}

/// Calls f(name, array) for each of the 54 work arrays, in the order of their creation.
template <class S, class F>
void For_Each_Work_Array(S& store, F&& f) {
  For_Each_Work_Array_Layout(
      store, [&](std::string_view name, auto& a, const auto&, std::int64_t, std::int64_t) { f(name, a); });
}

/// The thirty work arrays that have one slot per pattern and follow the number of
/// patterns (INCREASE_PATTERNS, DECREASE_PATTERNS, COPY_PATTERN), in the order in
/// which those operations treat them.
template <class S>
auto Pattern_Arrays(S& store) {
  return std::tie(store.SPEC_REF, store.IREFS, store.extraSXinfo, store.MLT, store.ICOD, store.IHKL, store.FF,
                  store.FHASEN, store.HALFL, store.HALFG, store.GAM, store.GGI, store.CCI, store.ALFI, store.BETI,
                  store.SL_I, store.DL_I, store.ASFA, store.BSFA, store.FOBS, store.SIGM, store.CORR, store.REFS,
                  store.TXV, store.Y, store.VAR, store.YC, store.BK, store.KR, store.IWW);
}

/// Calls f(array) for each of the thirty per-pattern work arrays.
template <class S, class F>
void For_Each_Pattern_Array(S& store, F&& f) {
  std::apply([&](auto&... a) { (f(a), ...); }, Pattern_Arrays(store));
}

/// True bytes of the work arrays that are allocated now.
std::int64_t Work_Storage_Bytes(const Store_Type& store);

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

/// Sets MaxPOINT, MaxREFLX, MaxPARAM and MaxOVERL from kestrane.dim in the working
/// directory or in the installation directory (environment variable KESTRANE), or
/// takes the standard values, with warnings through WRITE_MESSAGE. Never stops.
void READ_DIM_FILE(Run_Type& run);

/// The run-time limits, in the order of their lines in kestrane.dim.
enum class Dim_Limit { MaxPOINT, MaxREFLX, MaxPARAM, MaxOVERL };

/// The sentence that names a limit, its value and where to raise it: the line of the
/// dimension file in force, or of a kestrane.dim to make when there is none.
std::string Dim_Limit_Note(Dim_Limit limit, std::int32_t value);

/// Creates the 54 work arrays from the current limits and NPATTERNS, releasing any that
/// exist. An allocation failure ends the run (ALLOCATION_FAILURE).
void ALLOCATE_WORK_ARRAYS(Store_Type& store);

/// Releases every work array that exists.
void DEALLOCATE_WORK_ARRAYS(Store_Type& store);

/// Reports that the work array `name` could not be created, with the bytes already
/// allocated: releases all work arrays and throws Fatal_Error (messages.hpp) with those
/// message lines and a non-zero status, not yet written (the run driver writes them and
/// closes every unit).
[[noreturn]] void ALLOCATION_FAILURE(Store_Type& store, std::string_view name, std::int64_t bytes);

/// Replaces Y by an array of shape (MaxPOINT, 2) for the simulated-annealing job.
void ALLOC_Y_SIMANNEAL(Store_Type& store);

/// Removes slot p (1..NPATTERNS) from the thirty per-pattern work arrays; the slots
/// behind it move down. NPATTERNS is left to the caller. Returns false, with a
/// message and nothing changed, when it refuses or storage cannot be obtained.
bool DECREASE_PATTERNS(Run_Type& run, std::int32_t p);

/// Appends one slot behind slot NPATTERNS to the thirty per-pattern work arrays.
/// NPATTERNS is left to the caller. Returns false, with a message and nothing
/// changed, when it refuses or storage cannot be obtained.
bool INCREASE_PATTERNS(Run_Type& run);

/// Copies pattern s (1..NPATTERNS) into the new slot NPATTERNS + 1 of the fixed tables
/// and of the per-pattern work arrays. NPATTERNS is left to the caller. Returns false,
/// with a message, when the copy was refused or is incomplete.
bool COPY_PATTERN(Run_Type& run, std::int32_t s);

/// Copies phase n (1..NPHASE) into the new slot NPHASE + 1, its atoms after the last
/// atom of the model. NPHASE is left to the caller. Returns false, with a message and
/// nothing changed, when the copy was refused.
bool COPY_PHASE(Run_Type& run, std::int32_t n);

}  // namespace ks

namespace ks {
/// The lattice letter of a phase: that of its space group, else the first character of its
/// space-group symbol.
std::string Phase_Lattice_Letter(const Phase_Data_Type& d);
/// The propagation vector k (from 1) of a phase, from its value slots.
orvl::Real_Vector_3 Propagation_Vector(const Store_Type& store, std::int32_t phase, std::int32_t k);
}  // namespace ks

namespace ks {
/// The rotation of a signed reference index: sign(code) times reference rotation |code|
/// (1-24 cubic, 25-36 hexagonal); zero for a code outside the table.
orvl::Int_Matrix_3x3 Reference_Rotation(std::int32_t code);
/// Magnetic matrix k (1 to 8) of operator j (from 1) of the phase's operator block.
orvl::Int_Matrix_3x3 Magnetic_Matrix(const Phase_Data_Type& d, std::int32_t j, std::int32_t k);
/// Operator i (from 1) of the phase's operator table: its rotation and translation.
orvl::Sym_Op_Type Table_Operator(const Phase_Data_Type& d, std::int32_t i);
}  // namespace ks
