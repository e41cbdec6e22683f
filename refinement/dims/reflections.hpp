// reflections.hpp
// The reflections of each pattern (Reflections_Type, a member of the run record): their
// codes, indices, multiplicities, structure factors, observed intensities and columns, the
// counts of each phase in each pattern, the special reflections and what the
// integrated-intensity files of the phases gave. Work arrays: created by
// ALLOCATE_WORK_ARRAYS (kestrane_params.hpp), R = MaxREFLX, N = NPATTERNS.
//
// Arrays are indexed with the numbers the program uses: patterns, phases and atoms from 1;
// Element_Offset (work_array.hpp) turns them into storage positions.
#pragma once
#include <array>
#include <complex>
#include <cstdint>

#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

/// The kind of data and the statistics of the observations of the integrated-intensity file
/// of one phase in one pattern (INT_FILE_DATA of the store).
struct Int_File_Data_Type {
  std::int32_t Itypdata = 0;  ///< 0 F^2 and sigma(F^2), 1 F and sigma(F) converted to F^2, 2 flipping ratios
  std::int32_t Nobserv = 0;
  std::int32_t Nobserv_Nuc = 0;
  std::int32_t Nobserv_Mag = 0;
  float SumF = 0.0f;  ///< sum sqrt(F^2); flipping ratios: sum |R - 1|
  float SumF_Nuc = 0.0f;
  float SumF_Mag = 0.0f;
  float SumF2 = 0.0f;  ///< sum F^2; flipping ratios: sum R
  float SumF2_Nuc = 0.0f;
  float SumF2_Mag = 0.0f;
  float SumF2w = 0.0f;  ///< sum (F^2/sigma)^2 (divided by Mean_Variance when Iwg = 1); flipping ratios: sum (R/sigma)^2
  float SumF2w_Nuc = 0.0f;
  float SumF2w_Mag = 0.0f;
  float Sum_Sigma2 = 0.0f;
  float Mean_Variance = 0.0f;  ///< Sum_Sigma2 / Nobserv
  float Sum_Flip_Dev = 0.0f;   ///< flipping ratios: sum |R - 1|
  float Sum_Flip_Dev_w = 0.0f; ///< flipping ratios: sum (|R - 1|/sigma)^2
  float Variance_Factor = 1.0f;  ///< multiplies the variances when Rmuc > 0.9 (used above 0.1)
};
/// The orientation matrix read with the data of a phase (PHASE_ORIENTATION of the store).
struct Phase_Orientation_Type {
  std::int32_t UB_mat = 0;                      ///< 1: the phase's file gave a UB matrix
  std::array<std::array<float, 3>, 3> UB{};     ///< UB[row - 1][column - 1]
};

/// Reflections per phase and pattern of the special-reflection table at least.
inline constexpr std::int32_t MIN_SPECIAL_REFLECTIONS = 200;

/// The reflections of each pattern: their codes, indices, multiplicities, structure factors,
/// observed intensities and columns, the counts of each phase in each pattern, the special
/// reflections and the integrated-intensity files read for them.
struct Reflections_Type {
  Work_Array<bool, 2> SPEC_REF{"SPEC_REF"};                  ///< (R, N)
  Work_Array<std::int32_t, 2> IREFS{"IREFS"};                ///< (R, N) packed reflection codes
  Work_Array<Fixed_Text<60>, 2> extraSXinfo{"extraSXinfo"};  ///< (R, N) rest of each single-crystal reflection line
  Work_Array<std::int32_t, 2> MLT{"MLT"};                    ///< (R, N)
  Work_Array<std::int32_t, 2> ICOD{"ICOD"};                  ///< (R, N)
  Work_Array<std::int32_t, 2> IHKL{"IHKL"};                  ///< (R, N)
  Work_Array<std::int8_t, 2> Code_ph{"Code_ph"};             ///< (R, NPATT)
  Work_Array<float, 2> FF{"FF"};                             ///< (R, N)
  Work_Array<float, 2> FHASEN{"FHASEN"};                     ///< (R, N)
  Work_Array<float, 2> ASFA{"ASFA"};                         ///< (R, N)
  Work_Array<float, 2> BSFA{"BSFA"};                         ///< (R, N)
  Work_Array<float, 2> FOBS{"FOBS"};                         ///< (R, N) observed integrated intensities
  Work_Array<float, 2> SIGM{"SIGM"};                         ///< (R, N) their standard deviations
  Work_Array<float, 2> CORR{"CORR"};                         ///< (R, N)
  Work_Array<float, 3> REFS{"REFS"};                         ///< (R, 6, N)
  Work_Array<std::complex<float>, 3> Mhv{"Mhv"};             ///< (3, R, N)

  /// Generated reflections of each phase in each pattern (phase, pattern): the segment of the
  /// phase in the pattern's reflection arrays, after those of the phases before it.
  Fixed_Table<std::int32_t, NPHT, NPATT> NREF{"NREF"};
  // Reflections of a phase read from the pattern's integrated-intensity file (phase, pattern;
  // they fill the reflection arrays from MaxREFLX down).
  Fixed_Table<std::int32_t, NPHT, NPATT> NREF_INT{"NREF_INT"};
  // Cycle results: the second reflection count of a phase with |Irf| = 4 in a pattern (phase,
  // pattern), listed in the summary in place of NREF.
  Fixed_Table<std::int32_t, NPHT, NPATT> NREF_SECOND{"NREF_SECOND"};

  /// Special reflections of the phases, (4, reflection, phase, pattern): h, k, l and the number
  /// of the propagation vector of a satellite (0 for a main reflection). Created on the first
  /// special reflection of the run with room for max(200, that count) reflections per phase
  /// and pattern, and never re-created.
  Work_Array<std::int32_t, 4> Special_Refl{"Special_Refl"};

  // Integrated-intensity files of the phases (the intensity-file reader of the pattern input,
  // read by the integrated-intensity calculation). Per phase and pattern: the kind of data of
  // the file and the statistics of its observations (F^2 >= n sigma, or |R - 1| >= n sigma for
  // flipping ratios; "Nuc" the fundamental reflections, "Mag" the satellites); per phase the
  // orientation matrix read with its data; per pattern the sin(theta) of a time-of-flight bank
  // and the switch that widens Thmin/Thmax to the sin(theta)/lambda range of the data; for the
  // run the switch of nuclear structure factors on flipping-ratio lines (the last file sets it;
  // the beam polarisations go to RUN_ITEMS.Polarp and Polarm).
  Fixed_Table<Int_File_Data_Type, NPHT, NPATT> INT_FILE_DATA{"INT_FILE_DATA"};       ///< (phase, pattern)
  Fixed_Table<Phase_Orientation_Type, NPHT> PHASE_ORIENTATION{"PHASE_ORIENTATION"};  ///< (phase)
  Fixed_Table<float, NPATT> BANK_SIN_THETA{"BANK_SIN_THETA"};                        ///< (pattern)
  Fixed_Table<bool, NPATT> COLLECT_STL_RANGE{"COLLECT_STL_RANGE"};                   ///< (pattern)
  std::int32_t NUCLEAR_SF = 0;

  // Reflections by Laue symmetry of a single-crystal simulation: the three integrated-intensity
  // factors of each phase in each pattern, 1.0 once the list is built (phase, pattern).
  Fixed_Table<std::array<float, 3>, NPHT, NPATT> LAUE_INT_FACTORS{"LAUE_INT_FACTORS"};
};

}  // namespace ks
