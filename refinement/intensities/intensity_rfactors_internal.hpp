// intensity_rfactors_internal.hpp
// What the R-factor routine of the integrated intensities shares with its writers: the
// call in hand, the slot that ends a group of reflections, and the steps of the reflection
// files and of the flipping-ratio listing that the routine calls in its final mode.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/export_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/intensities/intensity_output.hpp"
#include "refinement/messages/messages.hpp"

namespace ks::rfact {

/// One call of the R-factor routine.
struct Call_Type {
  std::int32_t Pattern = 1, Phase = 1, Mode = 0;
  Int_Range_Type Range;
  bool Flipping = false;  ///< Itypdata 2
  bool Ratio = false;     ///< flipping ratios of a crystal-and-magnetic phase, fitted as calculated
  Integrated_Data iPow = Integrated_Data::Single_Crystal;
  std::int32_t Nvk = 0;
  std::int32_t Mem_Unit = 0;  ///< unit of the maximum-entropy data set, 0 when none
  /// Entries of the sorted profile listing (observed group ends).
  struct Prf_Entry {
    std::array<std::int32_t, 4> Hkl_Ivk{};
    std::array<float, 5> Values{};  ///< sin(theta)/lambda, Fobs, Gsum, sigma, D/sigma
    std::string Text;
  };
  std::vector<Prf_Entry> Prf;
  bool Prf_Open = false;
};

/// The slot that ends a group of reflections (a cluster, or a single reflection).
struct Group_End_Type {
  std::int32_t First = 0;  ///< slot of the first member (the highest)
  std::int32_t Slot = 0;   ///< slot that ends the group
  std::array<std::int32_t, 3> H{};
  std::int32_t Ivk = 0;
  float Fobs = 0.0f, Sigma = 0.0f, Gsum = 0.0f, Stl = 0.0f;
  float D_Sigma = 0.0f;   ///< weighted difference
  bool Observed = false;
  std::string Marker;     ///< " Excl" or five blanks
};

/// The amplitude the Fourier output gave the reflection of a flipping-ratio group (Mag(Obs) =
/// its observed amplitude times cos(phase)) and its sigma; 0 when nothing was written.
struct Flip_Amplitude_Type {
  float Mag_Obs = 0.0f;
  float Sig_Mag = 0.0f;
};

/// The scale factor of a reflection code of the call's phase: with twin domains Scale times
/// the fraction of the domain, otherwise the scale factor of the code.
float Scale_Of_Code(const Model_Type& model, const Intensities_State_Type& intensities, const Call_Type& call, std::int32_t code);

// Reflection files of the final mode
/// Headings of the profile, Fourier and maximum-entropy files; false on an error state.
bool Reflection_Files_Open(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                           Messages_Type& messages, Read_State_Type& read_state,
                           const Structure_Factors_State_Type& structure_factors, Intensities_State_Type& intensities,
                           Export_State_Type& export_state, Main_State_Type& main_state, Call_Type& call);
/// Records of one group end in the Fourier and maximum-entropy files and its profile entry.
Flip_Amplitude_Type Reflection_Files_Group(Model_Type& model, Reflections_Type& reflections,
                                           const Profile_Work_Type& profile_work,
                                           const Intensities_State_Type& intensities, Call_Type& call,
                                           const Group_End_Type& g);
/// The sorted profile listing, the closing of the files and the merges after the last phase.
void Reflection_Files_Close(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                            const Messages_Type& messages, Intensities_State_Type& intensities,
                            const Main_State_Type& main_state, Call_Type& call);

// Flipping ratios
/// The listing heading of a flipping-ratio phase (and of the .hkl file when Hkl is 2).
void Flipping_Heading(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
                      const Call_Type& call);
/// The listing lines of the reflection of a flipping-ratio group.
void Flipping_Lines(const Model_Type& model, const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                    const Call_Type& call, const Group_End_Type& g, float d_flip, const Flip_Amplitude_Type& a);
/// The sums the flipping-ratio factors need beyond the common ones.
struct Flip_Sums_Type {
  double Sum_Abs_D = 0.0, Sum_wD2 = 0.0, Sum_w1R2 = 0.0;
  std::int32_t N_Eff = 0;
  float Chi2 = 0.0f;
  double R_Mag_Num = 0.0, R_Mag_Den = 0.0;
};
/// The agreement block of a flipping-ratio phase for modes 0 and 1.
void Flipping_Block(const Model_Type& model, const Reflections_Type& reflections, const Messages_Type& messages,
                    const Call_Type& call, const Flip_Sums_Type& s);

}  // namespace ks::rfact
