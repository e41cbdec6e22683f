// profile_settings.hpp
// The control values of patterns and phases that the profile routines read, gathered
// in plain records: the computations take them as arguments, and their loaders
// (Load_Pattern_Settings, Load_Phase_Settings of profile_store.hpp) are the one place where
// they meet the parameter store.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

/// Control values of one pattern read by the profile.
struct Pattern_Settings_Type {
  Data_Job Job = Data_Job::X_Rays;      ///< 0, 2 X-rays; 1, 3 neutrons; negative time of flight
  Peak_Shape Npr = Peak_Shape::Gaussian;  ///< profile function of the pattern line
  Pattern_Geometry Ilo = Pattern_Geometry::Bragg_Brentano;  ///< geometry
  X_Unit Uni = X_Unit::Two_Theta;      ///< 0 2theta, 1 time of flight, 2 energy, 3 Q, 4 S
  Resolution_Kind Res = Resolution_Kind::None;  ///< resolution-function kind
  Data_Format Ins = Data_Format::Free;  ///< data-file layout (synchrotron: polarisation)
  Correction_File Cor = Correction_File::None;      ///< intensity-correction file: 1 table, 2 model
  std::int32_t Iabscor = 0;  ///< absorption model
  std::int32_t More = 0;     ///< extra-line switch (microabsorption when 1 or 3)
  Orientation_Model Nor = Orientation_Model::Exponential;  ///< preferred-orientation model
  Background_Model Bkg_Model = Background_Model::Polynomial;  ///< background model
  Weight_Scheme Iwg = Weight_Scheme::Variance;      ///< weighting scheme
  Cycle_Output Ls2 = Cycle_Output::None;
  std::int32_t Ls3 = 0;
  float Lambda1 = 1.5406f, Lambda2 = 1.5444f, Ratio = 0.0f;
  float Weight1 = 1.0f;      ///< weight of the first wavelength
  bool Lambda2_Widths = false;  ///< the second wavelength has its own U, V, W
  bool NEUTRON_LIKE = false;  ///< the pattern's Debye-Scherrer switch: SyCos multiplies cos 2theta, not cos theta
  float Cthm = 0.0f, Rpolarz = 0.0f, PSD = 0.0f, Sent0 = 0.0f, MuR = 0.0f, MuR2 = 0.0f;
  float Thmin = 0.0f, Step = 0.0f, Thmax = 0.0f;
  bool Equal_Step = true;
  float Wdt = 8.0f;          ///< peak range in FWHM
  float AsyLim = 0.0f;       ///< asymmetry applies at or below this position
  float Bkpos = 1.0f;        ///< origin of the polynomial background
  std::int32_t Nex = 0;
  std::array<std::array<float, 2>, IEXCL> Excluded{};  ///< lower, upper abscissa of each region
  bool Background_Derivatives = true;  ///< the background terms are refined
  bool Background_Points = false;      ///< background interpolated between points
  std::vector<float> Background_X;     ///< abscissae of the background points
  float Scale_K = 1.0f;      ///< constant of weighting scheme 1
  float Pattern_Weight = 1.0f;
  /// Intensity-correction table (Cor 1: points; Cor 2: model code and coefficients).
  std::int32_t Cor_Model = 0;
  std::vector<float> Cor_X, Cor_Y;
  // Time of flight and energy
  float Dtt1_Fix = 0.0f, Dtt2_Fix = 0.0f, Zero_Irf = 0.0f;
};

/// A condition line of the size or shift models: signs, the five numbers and nothing else.
struct Condition_Line_Type {
  std::array<std::int32_t, 3> Signs{};
  std::array<float, 5> N{};
};

/// Control values of one phase in one pattern read by the profile.
struct Phase_Settings_Type {
  bool Contributes = true;   ///< the phase is used in the pattern
  Peak_Shape Npr = Peak_Shape::Gaussian;  ///< shape of the phase in the pattern
  Phase_Kind Jbt = Phase_Kind::Crystal;
  Helix_Model Hel = Helix_Model::Plain;
  Symmetry_Input Isy = Symmetry_Input::Symbol;
  Size_Strain Str = Size_Strain::Models;
  Special_Strain Strain_Model = Special_Strain::None;  ///< Str 0: the special strain model
  Laue_Class Strain_Laue = Laue_Class::None;           ///< other Str: the Laue class of the strain
  Size_Broadening Size_Model = Size_Broadening::None;
  Shift_Model ModS = Shift_Model::None;
  Laue_Class Laue = Laue_Class::None;  ///< Laue class of the phase's group
  bool Own_Zero = false;     ///< the phase has its own zero shift
  bool Superspace = false;
  std::int32_t Extra_Indices = 0;  ///< d of a superspace phase
  std::int32_t NVK = 0;
  std::vector<std::array<float, 3>> Kvec;  ///< propagation vectors 1..NVK (entry 0 unused)
  orvl::Cell_Type Cell;
  std::array<float, 6> Cell_Par{};  ///< a, b, c, alpha, beta, gamma
  std::array<std::array<float, 3>, 3> Metric{};  ///< quadratic form of the reciprocal metric
  std::array<float, 3> Strain_Axis{}, Size_Axis{}, Shift_Axis{};
  std::int32_t Size_Lines = 0, Size_Zero_Lines = 0;
  std::array<Condition_Line_Type, 9> Size_Conditions{};
  std::int32_t Shift_Lines = 0, Shift_Zero_Lines = 0;
  std::array<Condition_Line_Type, 10> Shift_Conditions{};
  /// Axial Gaussian term: axis selector 1..3 (other: none) and the three axial values.
  std::int32_t Axial_Selector = 0;
  std::array<float, 3> Axial_Values{};
  // Preferred orientation
  std::int32_t Naxes = 0, N_Int_Steps = 0;
  std::array<std::array<float, 3>, 5> PO_Axes{};
  std::vector<std::array<std::array<std::int32_t, 3>, 3>> Rotations;  ///< rotation parts of the operators
  bool Explicit_Operators = false;  ///< the operators were given in the control file
  std::int32_t Centred = 1;  ///< 0 centric off the origin, 1 acentric, 2 centric at the origin
  std::int32_t Num_Ops = 1;  ///< operators of the reduced set
  float Volume = 0.0f;
  float RMua = 0.0f;
};

}  // namespace ks
