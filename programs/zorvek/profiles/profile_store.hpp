// profile_store.hpp
// The plotting program's store of loaded profiles: numbered slots of a pattern and its
// plot record, the per-profile flags, the peak list and the background points of the
// analysed pattern, the fit peak table, and the operations that clear, copy, exchange,
// reorder and trim slots.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/optimisation/optimization_lsq.hpp"
#include "library/patterns/diffraction_patterns.hpp"

namespace zv {

/// An internal fault of the plotting program ("Fault: /vkz_.../routine/nn ..."), or a
/// slot index outside the store: thrown to the message loop, which shows it.
class Zorvek_Fault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int32_t Max_Profiles = 2000;
inline constexpr int32_t Max_Phases = 16;
inline constexpr int32_t Max_Excluded = 100;
inline constexpr std::size_t Info_Name_Length = 250;
inline constexpr std::size_t Refl_Label_Length = 80;

/// The plot record of one profile slot, beside its pattern. Arrays are empty when absent.
struct Profile_Info_Type {
  std::string file_name;    // without directory, whole (a made-up name is padded to 250)
  std::string file_path;    // directory without trailing separator, whole
  std::string kind;         // 10: "DATA", "RIETV", "PRF", "MONO", ...
  std::string format_name;  // 30
  int32_t n_phases = 0;
  int32_t n_reflections = 0;
  std::vector<int32_t> n_kvectors;  ///< per phase
  int32_t kvectors_max = 0;         ///< second extent of kvectors
  std::vector<float> kvectors;      ///< (3, kvectors_max, n_phases), first index fastest
  std::vector<int32_t> refl_code;
  std::vector<int32_t> refl_kindex;
  std::vector<int32_t> refl_phase;
  std::vector<float> refl_position;
  std::vector<std::string> refl_label;  // 80 each
  int32_t n_excluded = 0;
  std::array<float, Max_Excluded> excl_min{};
  std::array<float, Max_Excluded> excl_max{};
};

/// Component c (1-3) of vector j of phase p (both from 1).
float& Kvector(Profile_Info_Type& info, int32_t c, int32_t j, int32_t p);

/// Every slot of the store; slots 1..N_Profiles are in use.
struct Profile_Store_Type {
  std::vector<orvl::Diffraction_Pattern_Type> Profiles = std::vector<orvl::Diffraction_Pattern_Type>(Max_Profiles);
  std::vector<Profile_Info_Type> Profiles_Info = std::vector<Profile_Info_Type>(Max_Profiles);
  int32_t N_Profiles = 0;
  std::vector<bool> Profile_Shown = std::vector<bool>(Max_Profiles, true);
  std::vector<bool> Profile_Has_Calc = std::vector<bool>(Max_Profiles, false);
  std::vector<bool> Profile_Has_Bgr = std::vector<bool>(Max_Profiles, false);
  bool Uniform_Profiles = false;
  bool PRF_In_Main = false;
  int32_t Main_PRF_Slot = 0;
  bool Load_Error = false;
  std::string Load_Error_Text;  // 200
};

/// Slot k (from 1) of the store; a slot outside 1..Max_Profiles is a fault naming it.
orvl::Diffraction_Pattern_Type& Slot_Pattern(Profile_Store_Type& store, int32_t k);
Profile_Info_Type& Slot_Info(Profile_Store_Type& store, int32_t k);
/// Entry k (from 1) of a per-profile flag table.
std::vector<bool>::reference Slot_Flag(std::vector<bool>& table, int32_t k);

void Clear_Profile_Pattern(orvl::Diffraction_Pattern_Type& pat);
void Clear_Profile_Info(Profile_Info_Type& info);
void Copy_Profile_Pattern(const orvl::Diffraction_Pattern_Type& source, orvl::Diffraction_Pattern_Type& destination);
void Copy_Profile_Info(const Profile_Info_Type& source, Profile_Info_Type& destination);
void Swap_Profile_Pattern(orvl::Diffraction_Pattern_Type& a, orvl::Diffraction_Pattern_Type& b);
void Swap_Profile_Info(Profile_Info_Type& a, Profile_Info_Type& b);
/// Bubble sort of slots 1..N_Profiles and `keys` (one per slot) by the keys: order 1
/// ascending, 2 descending; the flag tables stay with the positions.
void Sort_Profiles(Profile_Store_Type& store, int32_t order, std::span<float> keys);
/// Gives x, y and ycalc of `pat` exactly npts elements, from the same arrays of slot
/// N_Profiles (the newest slot, which every caller passes).
void Copy_Slot_Arrays_To_Pattern(Profile_Store_Type& store, orvl::Diffraction_Pattern_Type& pat);

// ---------------------------------------------------------------------------
// Peak list and background points of the analysed pattern (slot 1)
// ---------------------------------------------------------------------------
inline constexpr int32_t Max_Peaks = 400;
inline constexpr int32_t Max_Bgr_Points = 400;

struct Peak_Tables_Type {
  int32_t N_Peaks = 0;
  std::array<float, 3 * Max_Peaks> Peaks{};          ///< position, intensity, background per entry
  int32_t N_Bgr_Points = 0;
  std::array<float, 2 * Max_Bgr_Points> Bgr_Points{};  ///< position, value per entry
};

/// A strided run of 32-bit values: element i (from 1) is data[(i - 1) * stride].
template <class T>
struct Strided {
  T* data = nullptr;
  std::ptrdiff_t stride = 1;
  T& operator()(int32_t i) const { return data[(i - 1) * stride]; }
};

/// Exchange sort of keys(1..n), ascending; the companions move with their keys. Equal
/// keys (and NaN) are never exchanged.
template <class B, class C = float>
void Sort_Points_With_Index(Strided<float> keys, Strided<B> companion, int32_t n,
                            Strided<C> second = Strided<C>{}) {
  for (int32_t i = 1; i < n; ++i)
    for (int32_t j = i + 1; j <= n; ++j)
      if (keys(i) > keys(j)) {
        std::swap(keys(i), keys(j));
        std::swap(companion(i), companion(j));
        if (second.data) std::swap(second(i), second(j));
      }
}

/// Sorts the peak list (positions, intensities and backgrounds together).
void Sort_Peaks(Peak_Tables_Type& tables);
/// Sorts the background points.
void Sort_Bgr_Points(Peak_Tables_Type& tables);

// ---------------------------------------------------------------------------
// Fit peak table of the embedded profile fitting
// ---------------------------------------------------------------------------
struct Fit_Peak_Type {
  std::string label;  // 10
  float position = 0.0f;
  float intensity = 0.0f;
  bool mark_a = false;    ///< the record is in use
  float aux1 = 0.0f;      ///< position of the half-width point
  float aux2 = 0.0f;      ///< height of the half-width point
  float width = 0.0f;
  float shift_eta = 0.0f;
  bool mark_b = false;    ///< the half-width point is set
  int32_t use = 1;
  std::array<int32_t, 6> codes{1, 1, 1, 0, 0, 0};
};

/// The fit parameter set shared by the constant-wavelength and time-of-flight fits, the
/// peak files and the detection of the fit peaks.
struct Fit_Setup_Type {
  std::array<Fit_Peak_Type, Max_Peaks> Fit_Peaks{};
  int32_t Npeak = 0;
  float Fit_X_Init = 0.0f, Fit_X_Fin = 0.0f, Fit_Y_Init = 0.0f, Fit_Y_Fin = 0.0f;
  int32_t Nbac = 0;  ///< background points of the fit
  /// Time of flight: Global-alpha, Global-beta, Sig-2, Sig-1, Sig-0, Global-eta;
  /// constant wavelength: U, V, W, Z, Eta0, X. Codes 0 fixed, 1 refined.
  std::array<float, 6> Fit_Global_Values{};
  std::array<int32_t, 6> Fit_Global_Codes{};
  float CW_Ka_Ratio = 0.0f;
  int32_t CW_Ka_Ratio_Code = 0;
  std::array<float, 2> CW_Asym{};  ///< S_L, D_L
  std::array<int32_t, 2> CW_Asym_Codes{};
  float CW_Lambda1 = 0.0f, CW_Lambda2 = 0.0f;
  int32_t CW_Wave_Mode = 0;
  float D2TOF_Coeff = 0.0f;                   ///< TOF = D2TOF_Coeff x d
  std::array<int32_t, Max_Bgr_Points> Bgr_Codes{};  ///< code of background point i
  bool Pik_Loaded = false;                    ///< a peak file has been read
  /// The least-squares records of the fits: the parameter vector, the points of the fitted
  /// range and the settings (cycles, weighting, correlation threshold, constraints).
  orvl::LSQ_Parameter_Vector_Type Fit_Vector;
  orvl::LSQ_Observations_Type Fit_Observations;
  orvl::LSQ_Control_Type Fit_Control;
  /// Ends of the fitting range chosen by the mouse: abscissa and background level.
  float Fit_Xmin = 0.0f, Fit_Bmin = 0.0f, Fit_Xmax = 0.0f, Fit_Bmax = 0.0f;
  bool Fit_MinSet = false, Fit_MaxSet = false;
  int32_t Dialog_Cycles = 30;
  bool Fit_Prepared = false;
  bool New_Fit_Peaks = false;  ///< the peak list was detected anew since the last dialog
  float CW_Lambda_Ratio = 1.0f;  ///< lambda2 / lambda1 of the constant-wavelength fit
  /// Switches of the fit dialogs: the resolution table, and three that are recorded for the
  /// user's choice but change nothing (the observed/calculated file goes with the individual
  /// peaks).
  bool Irf_Output = false, Ipc_Output = false, Plot_Peaks = false, Save_Calc = false;
  bool Fit_Done = false;          ///< a final listing has been written
  bool Fit_Result_Ready = false;  ///< a fit ended with results
  float Chi2 = 0.0f;              ///< of the last fit
};

/// Every fit peak reset, the fitted range and counters zeroed, 30 cycles.
void Reset_Fit_Setup(Fit_Setup_Type& fit);

}  // namespace zv
