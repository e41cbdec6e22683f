// intensities_state.hpp
// The run state of the integrated intensities (refinement/intensities) as plain data, a
// member of the run record (run_record.hpp): their error state, the switch of the second
// variants of the routines, the agreement values and weighted sums of the phases, the Laue
// files read, what the R-factors of single-crystal and Laue data keep between calls, the
// structure-factor routines the calculations call with the records those use and the
// scratch of the weighted domain calls. The routines stay in refinement/intensities.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

struct Cycle_Setup_Type;
struct Cycle_State_Type;
struct Limits_Type;
struct Lsq_Work_Type;
struct Magnetic_Domain_Call_Type;
struct Main_State_Type;
struct Messages_Type;
struct Model_Type;
struct Patterns_Type;
struct Profile_Work_Type;
struct Read_State_Type;
struct Reflections_Type;
struct Rigid_Bodies_State_Type;
struct Sf_Reflection_Call_Type;
struct Structure_Factors_State_Type;
struct Superspace_State_Type;

/// The records of the run that the structure-factor routines of one reflection read and
/// write, whatever the kind of its phase: what the integrated intensities hand each routine
/// of their table (Sf_Records_Of in run_record.hpp takes them from the run). Each routine
/// hands on to its area the records it uses.
struct Sf_Records_Type {
  const Limits_Type& Limits;
  Model_Type& Model;
  Patterns_Type& Patterns;
  Reflections_Type& Reflections;
  Profile_Work_Type& Profile_Work;
  const Cycle_Setup_Type& Cycle_Setup;
  Lsq_Work_Type& Lsq;
  Cycle_State_Type& Cycle;
  Messages_Type& Messages;
  Read_State_Type& Read;
  Structure_Factors_State_Type& Structure_Factors;
  Superspace_State_Type& Superspace;
  Rigid_Bodies_State_Type& Rigid_Bodies;
  Main_State_Type& Main;
};

using Plain_Routine = void (*)(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, float&);
using Magnetic_Routine = void (*)(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&, float&);
using Two_Part_Routine = void (*)(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&, float&,
                                  float&);

/// The structure-factor routines of the integrated intensities by the role they play (one
/// table, so that a test can put routines of its own in it). An empty entry stands for the
/// built-in routine (intensity_detail::Intensity_Routines fills it in).
struct Intensity_Routines_Type {
  Plain_Routine Cryst = nullptr;         ///< STFAC_CRYST on the store
  Magnetic_Routine Mag = nullptr;        ///< STFAC_MAG
  Magnetic_Routine Mag_Basis = nullptr;  ///< STFAC_MAG_BASIS
  Magnetic_Routine Mag_Helical = nullptr;
  Magnetic_Routine Mag_ND = nullptr;
  Magnetic_Routine Mag_Basis_ND = nullptr;
  Plain_Routine Mag_Conical = nullptr;
  Two_Part_Routine Mag_Modes = nullptr;
  Two_Part_Routine Cryst_Mag = nullptr;
  void (*Superspace)(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, float&, float&) = nullptr;
  Plain_Routine Modes = nullptr;
  Plain_Routine Modes_ND = nullptr;
  Plain_Routine Rbg = nullptr;
  Plain_Routine Update_Rbg = nullptr;
  Plain_Routine Flipr = nullptr;
};

/// The run state of the integrated intensities.
struct Intensities_State_Type {
  /// Error state of the integrated-intensity routines (text of at most 150 characters).
  bool Intensities_Error = false;
  std::string Intensities_Error_Text;

  /// The second variants of the calculation routines are used.
  bool ALT_INT_ROUTINES = false;

  /// (pattern, phase): the agreement value of an integrated-intensity phase that enters the
  /// global chi-square when |Irf| is 4.
  Fixed_Table<float, NPATT, NPHT> INT_PHASE_CHI2{"INT_PHASE_CHI2"};
  /// (pattern, phase): the weighted sum of squares sum w (Fobs^2 - Fcal^2)^2 over the
  /// observed reflections of that agreement value.
  Fixed_Table<float, NPATT, NPHT> INT_PHASE_WD2{"INT_PHASE_WD2"};

  /// The weighted sums of the observed values (all, fundamental, satellite reflections) of
  /// the last R-factor call of each phase and pattern, (phase, pattern).
  Fixed_Table<std::array<float, 3>, NPHT, NPATT> INT_WEIGHTED_FOBS2{"INT_WEIGHTED_FOBS2"};

  /// The files of pattern p have been read (set by READ_LAUE_INTENS, never cleared by the run).
  Fixed_Table<bool, NPATT> LAUE_FILES_READ{"LAUE_FILES_READ"};

  // State kept between calls of the R-factors of integrated intensities
  // (intensity_rfactors.cpp): the domain fractions f(0..24) of the last call, the largest
  // weighted difference of the last mode-0 call.
  std::array<float, 25> Domain_Fraction{};
  float Largest_D_Sigma = 0.0f;

  // The same of the Laue R-factors (laue_rfactors.cpp).
  float Largest_Dif_Sig = 0.0f;         ///< of the last statistics pass
  std::array<float, 25> Fractions{};    ///< domain fractions f(0..24) of the last call

  /// The structure-factor routines the calculations call (reflection_intensity.cpp).
  Intensity_Routines_Type Routines;

  /// The derivatives before one weighted call of a domain or chirality (reflection_intensity.cpp):
  /// scratch kept here so that its room is reused from reflection to reflection.
  std::vector<float> Derivatives_Before;
};

}  // namespace ks
