// model_items.hpp
// The named items of the refinement model: the single items of a pattern, of a phase,
// of a phase in a pattern and of an atom, each a record of named, typed 4-byte fields
// (so that copying a pattern or a phase still copies its slot whole), the run-wide job
// items, and the meaning of the slot numbers of the code tables GLOBAL_PARAMS,
// PHASE_PARAMS and ATOM_PARAMS. Slot numbers stay the numbers the program writes and
// lists (codes, parameter numbers): they are constants here, not positions.
//
// Integer switches that the control file writes as 0/1 (flags) are 4-byte integers too,
// so that every record keeps the size its static_assert states. A record's `Reserved`
// block is room for items of later subsystems: a new item takes words from it, so the
// size of the record and the place of every existing item stay as they are.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"

namespace ks {

// ----------------------------------------------------------------------------
// Single items of one pattern (107 words)
// ----------------------------------------------------------------------------

/// The single items of one pattern: its job items, output flags, range, weight, instrument
/// line and the results its resolution file gives. Reals are single precision.
struct Pattern_Items_Type {
  // Job line of the pattern
  Data_Job Job = Data_Job::X_Rays;       ///< kind of data and radiation (< 2 measured, 1 and 3 neutrons)
  Peak_Shape Npr = Peak_Shape::Gaussian;  ///< peak-shape function
  std::int32_t Nba = 0;       ///< magnitude of the background code: the points of the point models
  Background_Model Bkg_Model = Background_Model::Polynomial;  ///< the model the signed code names
  std::int32_t Nex = 0;       ///< excluded regions
  std::int32_t Nsc = 0;       ///< additional scattering-factor entries (sign selects the form)
  Orientation_Model Nor = Orientation_Model::Exponential;  ///< preferred-orientation function
  Weight_Scheme Iwg = Weight_Scheme::Variance;       ///< weighting scheme (3: WGHT lines follow)
  Pattern_Geometry Ilo = Pattern_Geometry::Bragg_Brentano;  ///< geometry: Lorentz-polarisation and absorption
  Resolution_Kind Res = Resolution_Kind::None;  ///< the resolution file and how it gives the widths
  std::int32_t Ste = 0;
  X_Unit Uni = X_Unit::Two_Theta;  ///< x unit: 0 degrees 2-theta, 1 time of flight, 2 energy, 10 Laue
  Correction_File Cor = Correction_File::None;
  Anomalous_Pattern Anm = Anomalous_Pattern::None;
  // Output-flag line of the pattern
  Intensity_Output Ipr = Intensity_Output::None;
  Plot_Output Ppl = Plot_Output::None;
  Reflection_Output Ioc = Reflection_Output::None;
  std::int32_t Ls1 = 0;
  Cycle_Output Ls2 = Cycle_Output::None;  ///< what the cycles show or write of the pattern
  std::int32_t Ls3 = 0;
  Profile_File Prf = Profile_File::None;
  Data_Format Ins = Data_Format::Free;  ///< layout of the data file
  Reflection_File Hkl = Reflection_File::None;
  Fourier_Output Fou = Fourier_Output::None;
  Refinement_Analysis Ana = Refinement_Analysis::None;
  // Range line (x unit of the pattern) and plot range
  float Thmin = 0.0f;  ///< also TOF-min, Emin; SinTheta/L(min) of a Laue pattern
  float Step = 0.0f;
  float Thmax = 0.0f;  ///< also TOF-max, Emax; SinTheta/L(max) of a Laue pattern
  float PSD = 0.0f;
  float Sent0 = 0.0f;
  float PLOT_XMIN = 0.0f;
  float PLOT_XMAX = 0.0f;
  // Layout lines
  std::int32_t PATTERN_REFINED = 0;  ///< 1 refined, 0 excluded
  float W_PAT = 0.0f;                ///< weight of the pattern in the global chi-square
  // Run set-up tables of the pattern
  float Data_Factor = 0.0f;      ///< pattern data factor of the profile routines
  float Dum_Factor = 0.0f;       ///< factor table set to 1.0 when Dum = 3 (Counts_Excluded_Peak_Range)
  float Setup_Value = 0.0f;      ///< value cleared before reading, read by the run set-up
  std::int32_t Setup_Int_1 = 0;  ///< integers of the run set-up: 1, 1 and 0 at the start
  std::int32_t Setup_Int_2 = 0;
  std::int32_t Setup_Int_3 = 0;
  // Instrument line
  float Lambda1 = 0.0f;
  float Lambda2 = 0.0f;
  std::array<float, 2> Lambda_Weight{};  ///< weights of Lambda1 and Lambda2; the second is "Ratio"
  std::int32_t Ratio_Sign = 0;           ///< 1: Ratio given negative (own half-widths of Lambda2)
  float Bkpos = 0.0f;
  float Wdt = 0.0f;
  float Cthm = 0.0f;
  std::array<float, 2> muR{};  ///< "muR" and "2nd-muR"
  std::int32_t Iabscor = 0;
  float AsyLim = 0.0f;
  float Rpolarz = 0.0f;
  std::int32_t MORE = 0;  ///< 1 micro-absorption line, 2 additional background profiles, 3 both
  float Bank_Angle = 0.0f;  ///< time-of-flight bank angle 2-theta in degrees
  float Dtt1_Total = 0.0f;  ///< SyCos of the file plus the resolution file's Dtt1
  float Dtt2_Total = 0.0f;
  float Dtt1t_Total = 0.0f;
  float Dtt2t_Total = 0.0f;
  float Fourier_Window = 0.0f;  ///< window of the Fourier-filtered background (Nba = -2)
  std::int32_t N_Add_Profiles = 0;  ///< additional background profiles, 0-10
  std::int32_t BKG_REFINED = 0;     ///< 1: a background height is refined
  std::int32_t N_Scattering = 0;    ///< working count of scattering-factor entries, |Nsc|
  // Results of the resolution file (READ_IRF)
  std::int32_t IRF_Lambda_Set = 0;   ///< 1: the file set Lambda1, Lambda2 and the ratio
  std::int32_t IRF_Cthm_Set = 0;     ///< 1: the file set Cthm
  std::int32_t IRF_Rpolarz_Set = 0;  ///< 1: the file set Rpolarz
  float IRF_Bank = 0.0f;             ///< time-of-flight bank value of the file
  float IRF_Dtt1 = 0.0f;
  float IRF_Dtt2 = 0.0f;
  float IRF_Dtt1t = 0.0f;
  float IRF_Dtt2t = 0.0f;
  // Refinement commands and Laue block
  std::int32_t Vary_Present = 0;  ///< 1: a VARY line was read (Pattern_Data_Type::Vary_Line)
  std::int32_t Fix_Present = 0;   ///< 1: a FIX line was read
  std::int32_t Laue_Sets = 0;
  std::int32_t Inc_Spect = 0;
  std::int32_t Abs_Model = 0;
  std::int32_t Det_Eff = 0;
  float Delta_SinTL = 0.0f;  ///< "Delta(SinT/Lamb)"
  float Lambda_min = 0.0f;
  float Lambda_max = 0.0f;
  float Lambda_norm = 0.0f;
  std::int32_t Multiphase = 0;  ///< 1: the VARY line contains "multiphase"
  // Measured data of the pattern, as its data file gives them
  std::int32_t NPTS = 0;        ///< points read into the point arrays
  std::int32_t CONST_STEP = 0;  ///< 1: point i lies at Thmin + (i - 1) Step; 0: only TXV holds it
  float VAR_RATIO = 0.0f;       ///< mean ratio of variance to intensity (1.0 for plain counts)
  float TSAMP = 0.0f;           ///< sample temperature
  std::int32_t NUMOR = 0;       ///< run number of the measurement
  float YMAX = 0.0f;            ///< largest observed intensity
  std::array<float, 2> TOFRG{};  ///< lower and upper abscissa kept by some readers (active above 1.0)
  // Run set-up of the pattern
  std::int32_t RAD_INDEX = 0;  ///< characteristic radiation 1 (Cr) to 5 (Mo and shorter) of the anomalous terms; 0 none
  std::array<std::int32_t, 16> Reserved{};
  bool operator==(const Pattern_Items_Type&) const = default;
};

/// The rule of a pattern's Debye-Scherrer switch, NEUTRON_LIKE of the model: neutrons (Job 1
/// or 3) and the geometries 3 and -2 shift their peaks by SyCos cos 2theta instead of cos
/// theta. The control-file reader sets the switch by it; the rest of the run reads the switch.
inline bool Neutron_Like_Rule(const Pattern_Items_Type& it) {
  return it.Job == Data_Job::Neutrons || it.Job == Data_Job::Neutron_Calculation || Is_Debye_Scherrer_Geometry(it.Ilo);
}

/// Keeps the signed background code of the job line as its magnitude and its model.
inline void Set_Background_Code(Pattern_Items_Type& it, std::int32_t nba) {
  it.Nba = nba < 0 ? (nba == INT32_MIN ? INT32_MAX : -nba) : nba;
  it.Bkg_Model = Background_Model_Of(nba);
}

/// The signed background code of the job line, as the files and listings give it.
inline std::int32_t Background_Code(const Pattern_Items_Type& it) {
  return Is_Negative_Background(it.Bkg_Model) ? -it.Nba : it.Nba;
}

/// The weight that multiplies the terms a profile pattern adds to the normal equations: its
/// share W_PAT of the global chi-square, 1 for a pattern given none.
inline float Profile_Equation_Weight(const Pattern_Items_Type& it) { return it.W_PAT != 0.0f ? it.W_PAT : 1.0f; }

/// The weight that multiplies the terms a pattern of integrated intensities adds to the
/// normal equations: its share W_PAT, but 1 in the passes of twinned crystals.
inline float Intensity_Equation_Weight(const Pattern_Items_Type& it, bool twinned) { return twinned ? 1.0f : it.W_PAT; }

static_assert(sizeof(Pattern_Items_Type) == 107 * 4 && std::is_trivially_copyable_v<Pattern_Items_Type>);

// ----------------------------------------------------------------------------
// Items of one phase in one pattern (20 words)
// ----------------------------------------------------------------------------

struct Phase_Pattern_Items_Type {
  std::int32_t Contribution = 0;  ///< 1: the phase contributes to the pattern
  Reflection_List Irf = Reflection_List::Generated;           ///< reflection-list switch (|Irf| = 4: integrated intensities)
  Peak_Shape Npr = Peak_Shape::Gaussian;  ///< peak-shape function of the phase in the pattern
  Data_Job Jtyp = Data_Job::X_Rays;  ///< radiation of the phase in the pattern, a job code of the pattern's line
  std::int32_t Nsp_Ref = 0;
  std::int32_t Ph_Shift = 0;
  float Brind = 0.0f;
  float Rmua = 0.0f;
  float Rmub = 0.0f;
  float Rmuc = 0.0f;
  std::int32_t Num_ScaleFact = 0;
  std::int32_t naxes = 0;
  std::int32_t N_Int_steps = 0;
  float Dmin_Nuc = 0.0f;  ///< user limit d_min of the generated reflections (active above 0.001 A)
  float Dmin_Mag = 0.0f;  ///< user limit d_min of the magnetic reflections (active above 0.001 A)
  /// Kind of the integrated intensities of the phase in the pattern: 0 single-crystal F^2,
  /// 1 F^2 from a powder or a twinned crystal, 2 powder intensities of peak clusters,
  /// -2 powder F^2 of peak clusters (time of flight).
  Integrated_Data INT_DATA_TYPE = Integrated_Data::Single_Crystal;
  // Run set-up of the phase in the pattern
  float Lambda = 0.0f;  ///< wavelength of the phase's integrated intensities in the pattern (0: not read)
  std::array<std::int32_t, 3> Reserved{};
  bool operator==(const Phase_Pattern_Items_Type&) const = default;
};
static_assert(sizeof(Phase_Pattern_Items_Type) == 20 * 4 &&
              std::is_trivially_copyable_v<Phase_Pattern_Items_Type>);

/// Number of preferred-orientation axes of a phase in a pattern.
inline constexpr std::int32_t N_PO_AXES = 5;

// ----------------------------------------------------------------------------
// Single items of one phase (97 words; the atom count is NATM)
// ----------------------------------------------------------------------------

struct Phase_Items_Type {
  // Control lines of the phase
  std::int32_t Dis = 0;  ///< soft distance constraints
  std::int32_t Ang = 0;  ///< soft angle constraints
  Phase_Kind Jbt = Phase_Kind::Crystal;  ///< job code of the phase
  Symmetry_Input Isy = Symmetry_Input::Symbol;  ///< symmetry-input code
  Size_Strain Str = Size_Strain::Models;
  std::int32_t Furth = 0;
  float ATZ = 0.0f;
  std::int32_t Nvk = 0;          ///< propagation vectors (stored positive)
  std::int32_t Nvk_Marker = 0;   ///< 1: Nvk read negative (marker "Y"), else 0 ("N")
  std::int32_t More = 0;
  Phase_Files Jvi = Phase_Files::None;  ///< files of the phase
  Phase_Geometry Jdi = Phase_Geometry::None;  ///< files of the atoms and distances
  Helix_Model Hel = Helix_Model::Plain;
  std::int32_t Sol = 0;
  std::int32_t Mom = 0;  ///< soft moment constraints
  std::int32_t Ter = 0;
  std::int32_t N_Domains = 0;
  // Distance and bond-valence lines
  float Max_dst = 0.0f;  ///< "Max_dst(dist)"
  float Max_ang = 0.0f;  ///< "(angles)"
  std::int32_t N_cations = 0;
  std::int32_t N_anions = 0;
  float Tolerance = 0.0f;  ///< "Tolerance(%)"
  // Commands and keywords
  std::int32_t N_Commands = 0;  ///< command lines stored in Phase_Data_Type::Commands
  std::int32_t Hkl_Phase = 0;   ///< phase number inside the phase's FILE_HKL files
  std::int32_t Content_Given = 0;  ///< -1: a CONTENT command was read
  std::array<std::int32_t, 3> NN_Grid{};
  std::int32_t Layer_Type = 0;  ///< 1, 2, 3 for LAYER_A, LAYER_B, LAYER_C
  std::int32_t Layer_Order = 0;  ///< order n of the stacking axis of a layered phase (LAYER_x n)
  std::int32_t MAG_MERGE = 0;  ///< -1 when the command is present
  std::int32_t EFF_MOMENT = 0;
  std::int32_t SAVE_MAG_STRF = 0;
  std::int32_t MAG_ONLY = 0;
  std::int32_t NUC_ONLY = 0;
  std::int32_t Magdom_Set = 0;  ///< magnetic-domain record 1-3, 0 none
  // Symmetry of the phase
  std::int32_t Magnetic_Group = 0;  ///< -1: the symmetry is a magnetic (or superspace) group
  std::int32_t Superspace = 0;      ///< 1: superspace phase
  std::int32_t Hall_Marker = 0;     ///< 1 Hall symbol, 0 Hermann-Mauguin, 2 not interpreted
  std::int32_t Mag = 0;             ///< 1: the remark field carries "Mag"
  std::int32_t N_Operators = 0;     ///< operators of the reduced set
  std::int32_t Multiplicity_1 = 0;  ///< max(1, Centred)
  float Multiplicity_2 = 0.0f;      ///< Centred times the centring translations
  std::int32_t Multiplicity_3 = 0;  ///< the square of that product
  std::int32_t N_Symmetry_Lines = 0;  ///< lines kept in Phase_Data_Type::Symmetry_Lines
  // Magnetic symmetry block "Nsym Cen Laue MagMat"
  std::int32_t Nsym = 0;
  std::int32_t Cen = 0;
  Laue_Class Laue = Laue_Class::None;  ///< the Laue class of the group
  std::int32_t Ireps = 0;  ///< "MagMat" in the other form of the line
  std::int32_t N_Bas = 0;
  // Models and profile slots
  // Strain-Model of the scale line: a special model when Str is 0, else a Laue class; the
  // field Str does not select stays None (Set_Strain_Model, Strain_Model_Code).
  Special_Strain Strain_Model = Special_Strain::None;
  Laue_Class Strain_Laue = Laue_Class::None;
  Size_Broadening Size_Model = Size_Broadening::None;  ///< Size-Model of the half-width line
  std::int32_t Ext_Model = 0;
  Shift_Model ModS = Shift_Model::None;  ///< hkl-dependent shift model
  std::int32_t Last_Slot = 0;  ///< last profile slot in use by fixed parameters (97 at the start)
  float Max_Amplitude = 0.0f;
  std::array<float, 4> Strain_Axis{};  ///< three components and the squared length
  std::array<float, 4> Size_Axis{};
  std::array<float, 4> Shift_Axis{};
  std::array<float, 3> Origin_Shift{};  ///< origin shift of the cell transformation
  // Marks of the code tables
  std::int32_t PHASE_IDLE = 0;       ///< 1: contributes to no refined pattern
  std::int32_t PHASE_FIXED = 0;      ///< 1: no structural parameter refined
  std::int32_t ATOM_LINE_LEVEL = 0;  ///< 0-3
  float Unit_Value = 0.0f;           ///< the item whose value is 1.0 in every slot
  // Size model lines
  std::int32_t N_Size_Uncond = 0;  ///< selective size conditions whose n1, n2 and n3 are all 0
  // Cell content of the run set-up: the occupancy scale of the first site, by which later
  // steps divide occupancies to turn them into chemical content.
  float Occ_Ref = 0.0f;
  // Profile listings of the run set-up: the shift conditions that hold for every
  // reflection, and the limits of symmetry-mode amplitudes (Max_Amplitude is the
  // structural limit A).
  std::int32_t N_ZERO_SHIFT_COND = 0;  ///< shift conditions whose n1, n2 and n3 are all 0
  std::int32_t Modes_Limited = 0;      ///< 1: structural amplitudes kept within [-A, A]
  std::int32_t N_Modes = 0;            ///< structural symmetry modes
  std::int32_t Mag_Modes_Limited = 0;  ///< 1: magnetic amplitudes kept within [-B, B]
  float Mag_Max_Amplitude = 0.0f;      ///< limit B of the magnetic amplitudes
  std::int32_t N_Mag_Modes = 0;        ///< magnetic symmetry modes
  std::array<std::int32_t, 12> Reserved{};
  bool operator==(const Phase_Items_Type&) const = default;
};
static_assert(sizeof(Phase_Items_Type) == 96 * 4 && std::is_trivially_copyable_v<Phase_Items_Type>);

/// A phase with a nuclear and a magnetic part adds its magnetic part to the fundamental
/// reflections when its magnetic structure has no propagation vector and is described by
/// representations (Ireps >= 1, Nvk = 0). A magnetic component at k = 0 beside other vectors
/// is given as a vector (0, 0, 0) of its own, whose reflections are satellites.
constexpr bool Magnetic_At_Fundamentals(const Phase_Items_Type& it) { return it.Ireps >= 1 && it.Nvk == 0; }

/// Strain-Model as the control file gives it, from the field that Str selects. `R` is a
/// record with Str, Strain_Model and Strain_Laue (the phase's items, the profile's settings).
template <class R>
constexpr std::int32_t Strain_Model_Code(const R& r) {
  return Selects_Special_Strain(r.Str) ? Code_Number(r.Strain_Model) : Code_Number(r.Strain_Laue);
}

/// Files Strain-Model `code` as the special model or the Laue class, as Str selects; the
/// other field is cleared.
template <class R>
constexpr void Set_Strain_Model(R& r, std::int32_t code) {
  const bool special = Selects_Special_Strain(r.Str);
  r.Strain_Model = static_cast<Special_Strain>(special ? code : 0);
  r.Strain_Laue = static_cast<Laue_Class>(special ? 0 : code);
}

/// Gives Str a new code and files Strain-Model anew under it.
template <class R>
constexpr void Set_Size_Strain(R& r, Size_Strain str) {
  const std::int32_t code = Strain_Model_Code(r);
  r.Str = str;
  Set_Strain_Model(r, code);
}

/// Strain-Model is not 0: a special model or a Laue class is given.
template <class R>
constexpr bool Has_Strain_Model(const R& r) {
  return r.Strain_Model != Special_Strain::None || r.Strain_Laue != Laue_Class::None;
}

/// A selective size condition of a phase: three sign integers (0 or the signs of h, 2k and
/// 3l that the condition asks for) and the five reals n1..n5 of n1 h + n2 k + n3 l = n n4 + n5.
struct Size_Condition_Type {
  std::array<std::int32_t, 3> Signs{};
  std::array<float, 5> N{};
  bool operator==(const Size_Condition_Type&) const = default;
};

/// Size conditions (9 used) and shift conditions of a phase.
inline constexpr std::int32_t N_SIZE_CONDITIONS = 10;
inline constexpr std::int32_t N_SHIFT_CONDITIONS = 10;

// ----------------------------------------------------------------------------
// Single items of one atom (9 words)
// ----------------------------------------------------------------------------

struct Atom_Items_Type {
  std::int32_t In = 0;
  std::int32_t Fin = 0;
  std::int32_t N_t = 0;  ///< thermal and form-factor description ("N_type")
  std::int32_t Spc = 0;  ///< species; shape or multipole-frame record of SASH and multipole atoms
  std::int32_t Mag = 0;  ///< magnetic-atom integer (rigid bodies: KIND; modulated: Max_Qcoeff)
  std::int32_t Vek = 0;  ///< propagation vector of a magnetic atom (rigid bodies: DEG)
  // Cycle results: the site multiplicity that the run set-up computes from the space group.
  std::int32_t Site_Mult = 0;
  // Run set-up: the covalent radius of the atom's element (1.4 when unknown).
  float Cov_Radius = 0.0f;
  std::array<std::int32_t, 1> Reserved{};
  bool operator==(const Atom_Items_Type&) const = default;
};
static_assert(sizeof(Atom_Items_Type) == 9 * 4 && std::is_trivially_copyable_v<Atom_Items_Type>);

// ----------------------------------------------------------------------------
// Soft constraints of a phase
// ----------------------------------------------------------------------------

struct Soft_Distance_Type {
  std::array<std::string, 2> Label;  ///< 6 characters each
  std::int32_t ITnum = 0;            ///< rotation applied to the second atom (negative: with inversion)
  std::array<float, 3> Translation{};
  float Distance = 0.0f;
  float Sigma = 0.0f;
  std::array<std::int32_t, 2> Atom{};  ///< rows of the atom table, 0 = not bound
  bool operator==(const Soft_Distance_Type&) const = default;
};

struct Soft_Angle_Type {
  std::array<std::string, 3> Label;  ///< 6 characters each
  std::array<std::int32_t, 2> ITnum{};
  std::array<std::array<float, 3>, 2> Translation{};
  float Angle = 0.0f;
  float Sigma = 0.0f;
  std::array<std::int32_t, 3> Atom{};
  bool operator==(const Soft_Angle_Type&) const = default;
};

struct Soft_Moment_Type {
  std::string Label;  ///< 6 characters
  float Moment = 0.0f;
  float Sigma = 0.0f;
  bool operator==(const Soft_Moment_Type&) const = default;
};

// ----------------------------------------------------------------------------
// Run-wide items of the model
// ----------------------------------------------------------------------------

/// One linear restraint: Value = sum of Coefficient(k) times parameter Parameter(k).
struct Linear_Restraint_Type {
  std::string Identifier;  ///< 14 characters
  std::int32_t Count = 0;  ///< terms, at most 10
  float Value = 0.0f;
  float Sigma = 0.0f;
  std::array<float, 10> Coefficient{};
  std::array<std::int32_t, 10> Parameter{};
  bool operator==(const Linear_Restraint_Type&) const = default;
};

/// One record of the shape table of SASH atoms.
struct Shape_Record_Type {
  std::string Kind;          ///< "ylmp" or "klj" (4 characters)
  std::int32_t N_Terms = 0;  ///< at most 12
  std::array<std::array<std::int32_t, 3>, 12> Index{};
  std::array<std::array<float, 3>, 3> Orientation{};
  bool operator==(const Shape_Record_Type&) const = default;
};
inline constexpr std::int32_t N_SHAPE_RECORDS = 50;
inline constexpr std::int32_t N_SHAPE_TERMS = 12;

/// The local frame and radial exponents of one atom with a multipolar or orbital form factor
/// (types MULT, DIPO, QUAD, HXAP, DISP): either a frame line of atom labels ("Ia Ip Atom1
/// Atom2 Atom3 Atom4") or an angle and an axis of rotation to the local orthogonal frame.
struct Multipole_Frame_Type {
  std::int32_t Flag = 0;    ///< -1: the frame is given by Frame_Line
  std::string Frame_Line;   ///< the frame line, trimmed (80 characters)
  std::array<std::int32_t, 6> Exponents{};  ///< ns1, ns2, n1, n2, n3, n4
  float Angle = 0.0f;
  std::array<float, 3> Axis{};
  bool operator==(const Multipole_Frame_Type&) const = default;
};
inline constexpr std::int32_t N_MULTIPOLE_FRAMES = 50;

/// The job and output items of the whole run, the search-job lines and the switches the
/// readers derive. Counts of patterns and phases are NPATTERNS and NPHASE.
struct Run_Items_Type {
  std::string Title;              ///< first line of the control file (150 characters)
  float PREVIOUS_CHI2 = 1.0e8f;   ///< "! Current global Chi2 (Bragg contrib.) = "
  bool PREVIOUS_CHI2_READ = false;  ///< the control file gave PREVIOUS_CHI2 on that line
  bool SINGLE_PATTERN_LAYOUT = true;
  // Global job line
  Convergence_Rule Dum = Convergence_Rule::None;
  std::int32_t Ias = 0;
  std::int32_t Nre = 0;  ///< parameters with limits
  Run_Job Cry = Run_Job::Profile;  ///< 0 profile, 1 integrated, 2 Monte-Carlo, 3 annealing, 4 single crystal
  bool Opt = false;
  bool Aut = false;  ///< automatic numbering of multiplier-only codes
  // Global output flags
  Matrix_Output Mat = Matrix_Output::None;
  std::int32_t Pcr = 0;
  std::int32_t NLI = 0;  ///< linear restraints
  Run_Output Rpa = Run_Output::None;
  std::int32_t Sym = 0;
  std::int32_t Sho = 0;
  // Cycle line
  std::int32_t NCY = 0;
  float Eps = 0.0f;
  float R_at = 0.0f;
  float R_an = 0.0f;
  float R_pr = 0.0f;
  float R_gl = 0.0f;
  std::int32_t PLOT_PATTERN = 1;
  // Run state
  std::int32_t Run_Error = 0;
  std::string Run_Error_Text;  ///< 512 characters
  std::int32_t LSQ_Switch = 0;  ///< switch of the least-squares cycle set to 1 before reading
  // Monte-Carlo (Cry = 2) and simulated-annealing (Cry = 3) lines
  std::int32_t NCyclM = 0;  ///< also "Nconfg"
  std::int32_t Nsolu = 0;
  std::int32_t Num_Ref = 0;
  std::int32_t Nscalef = 0;
  float T_ini = 0.0f;
  float Anneal = 0.0f;
  float Accept = 0.0f;
  bool Accept_Negative = false;
  std::int32_t NumTemps = 0;
  std::int32_t NumThCyc = 0;
  std::int32_t InitConf = 0;
  std::array<std::int32_t, 8> Seed_Random{};
  std::int32_t NAlgor = 0;
  std::int32_t ISwap = 0;
  std::int32_t Var_Real_Imag = 0;  ///< "Var-Real/Imag"
  std::array<std::int32_t, 12> Switch_Coefficients{};
  // Single-crystal calculation (Cry = 4)
  float SX_Lambda = 0.0f;
  Crystal_Calculation itypd = Crystal_Calculation::Squared_Structure_Factors;
  std::int32_t ipow = 0;
  float Polarp = 0.0f;
  float Polarm = 0.0f;
  std::int32_t UB_mat = 0;
  std::array<std::array<float, 3>, 3> UB_matrix{};
  // Flags the readers derive
  bool Domains_Present = false;
  bool Single_Crystal_Data = false;
  std::int32_t Distance_Calculation = 0;  ///< -1: some phase has soft constraints
  // Shared tables of the phase headers and atoms
  std::int32_t N_Content = 0;  ///< species of the CONTENT command
  std::array<std::string, 30> Content_Symbol;  ///< 2 characters each
  std::array<std::int32_t, 30> Content_Count{};
  std::int32_t N_Shapes = 0;  ///< shape records in use
  std::array<Shape_Record_Type, N_SHAPE_RECORDS> Shapes;
  std::int32_t N_Frames = 0;  ///< multipole-frame records in use, in reading order
  std::array<Multipole_Frame_Type, N_MULTIPOLE_FRAMES> Frames;
  std::array<Linear_Restraint_Type, 30> Linear_Restraints;
  // Comparison of whole run records (the control-file writer's read-back tests).
  bool operator==(const Run_Items_Type&) const = default;
};

// The run items (RUN_ITEMS), the job code and the module state of the code tables are
// members of the model (Model_Type, model.hpp).

// ----------------------------------------------------------------------------
// Slots of the code tables
// ----------------------------------------------------------------------------

/// Slots of GLOBAL_PARAMS (one pattern).
namespace Global_Slot {
inline constexpr std::int32_t Zero = 1;
inline constexpr std::int32_t SyCos = 2;  ///< constant wavelength
inline constexpr std::int32_t Dtt1 = 2;   ///< time of flight, energy
inline constexpr std::int32_t SySin = 3;
inline constexpr std::int32_t Dtt2 = 3;
inline constexpr std::int32_t Zerot = 4;  ///< time of flight with Npr = 10, slots 4-8
inline constexpr std::int32_t Dtt1t = 5;
inline constexpr std::int32_t Dtt2t = 6;
inline constexpr std::int32_t X_Cross = 7;
inline constexpr std::int32_t Width = 8;
inline constexpr std::int32_t Lambda = 9;  ///< time of flight: 2 sin(theta) of the bank
inline constexpr std::int32_t P0 = 10;     ///< micro-absorption
inline constexpr std::int32_t Cp = 11;
inline constexpr std::int32_t Tau = 12;
inline constexpr std::int32_t Ratio = 13;  ///< intensity ratio of the second wavelength
/// Background point k: slot Background_Point + k; background coefficient k: slot
/// Background_Point + k too (slots 14-37).
inline constexpr std::int32_t Background_Point = 13;
inline constexpr std::int32_t Background_First = 14;
/// Scale of additional background profile j (1-10): slot Add_Background + j.
inline constexpr std::int32_t Add_Background = 390;
/// Laue pattern (Uni = 10): detector-efficiency coefficient k (1-12) in slot
/// Laue_Efficiency + k; absorption-model coefficient k (four, or six for the pseudo-spherical
/// model) in Laue_Absorption + k; absorption Chebychev coefficient k (1-12) of the horizontal
/// variable in Laue_Abs_Horizontal + k and of the vertical one in Laue_Abs_Vertical + k;
/// incident-spectrum coefficient or histogram flux k (1-360) in Laue_Spectrum + k.
inline constexpr std::int32_t Laue_Efficiency = 0;
inline constexpr std::int32_t Laue_Absorption = 12;
inline constexpr std::int32_t Laue_Abs_Horizontal = 16;
inline constexpr std::int32_t Laue_Abs_Vertical = 28;
inline constexpr std::int32_t Laue_Spectrum = 40;
}  // namespace Global_Slot

// The slots of PHASE_PARAMS (namespace Phase_Slot) stand in refinement/dims/phase_slots.hpp.

/// Slots of ATOM_PARAMS (one atom).
namespace Atom_Slot {
inline constexpr std::int32_t X = 1;
inline constexpr std::int32_t Y = 2;
inline constexpr std::int32_t Z = 3;
inline constexpr std::int32_t Biso = 4;
inline constexpr std::int32_t Occ = 5;
inline constexpr std::int32_t Moment_1 = 6;  ///< first moment triple, slots 6-8 (Rx, Ry, Rz or their forms)
inline constexpr std::int32_t Moment_2 = 9;  ///< second triple, slots 9-11
inline constexpr std::int32_t MagPh = 12;
inline constexpr std::int32_t Beta11 = 13;  ///< beta11, beta22, beta33, beta12, beta13, beta23: 13-18
inline constexpr std::int32_t Beta22 = 14;
inline constexpr std::int32_t Beta33 = 15;
inline constexpr std::int32_t Beta12 = 16;
inline constexpr std::int32_t Beta13 = 17;
inline constexpr std::int32_t Beta23 = 18;
/// Form-factor parameter k (1-14): slot Form_Factor + k.
inline constexpr std::int32_t Form_Factor = 18;
// Particle shapes and oriented objects keep their parameters in the form-factor slots.
/// The six shape parameters, slots 19-24: R1, R2, R3 and Exc of an ellipsoid; Rint, Rext and
/// Height of a cylinder; XL1 to ZL2 of a parallelepiped; the radius R, then the amplitude P
/// (and for spheres the profile kind) of spheres and SASH shapes; f' and f'' of ANOM atoms.
inline constexpr std::int32_t Object_Shape = 19;
/// SASH shapes: coefficient i (0 on) of the shape's terms in slot Shape_Terms + i.
inline constexpr std::int32_t Shape_Terms = 21;
inline constexpr std::int32_t Object_Phi = 26;  ///< orientation angles Phi, Theta, Chi of an object
inline constexpr std::int32_t Object_Theta = 27;
inline constexpr std::int32_t Object_Chi = 28;
inline constexpr std::int32_t Object_Density = 29;  ///< the density shifts D.sh1-D.sh3, slots 29-31
// Rigid-body atoms (|Jbt| = 4): P1-P5 are X to Occ, then P6-P16.
inline constexpr std::int32_t Rgb_Kind = 6;  ///< P6: indicator of the kind of internal coordinates
inline constexpr std::int32_t Theta_RGB = 7;
inline constexpr std::int32_t Phi_RGB = 8;
/// P9-P11: (r, theta, phi), (xc, yc, zc), (rho, phi, zeta) or (distance, bond angle, torsion angle).
inline constexpr std::int32_t Rgb_Internal = 9;
inline constexpr std::int32_t Rgb_Origin = 12;  ///< P12-P14: X0, Y0, Z0
inline constexpr std::int32_t Chi_RGB = 15;
inline constexpr std::int32_t Rgb_Indicator = 16;  ///< P16
// Modulated atoms (|Jbt| = 7): the homogeneous moment in Moment_1 (slots 6-8), the betas in
// 13-18, moment harmonic j (1-4) in slots Moment_Harmonic + 6j - 5 to + 6j (21-44: Mcos x, y,
// z, Msin x, y, z) and displacement harmonic j in Displacement_Harmonic + 6j - 5 to + 6j
// (45-68: Ucos, Usin). The two kinds are kept apart so that four moment harmonics and the
// displacement harmonics of the same atom are all kept.
inline constexpr std::int32_t Moment_Harmonic = 20;
inline constexpr std::int32_t Displacement_Harmonic = 44;
inline constexpr std::int32_t Max_Harmonics = 4;

// The slots of the control-file lines of an atom, in the order of their fields: the reader
// and the writer of the control file take the lines from here.
inline constexpr std::array<std::int32_t, 5> Position_Line{X, Y, Z, Biso, Occ};
inline constexpr std::array<std::int32_t, 6> Beta_Line{Beta11, Beta22, Beta33, Beta12, Beta13, Beta23};
/// Magnetic atoms: the position line with the first moment triple, then the second triple,
/// slots 13-15 and MagPh.
inline constexpr std::array<std::int32_t, 8> Magnetic_Line{X, Y, Z, Biso, Occ, Moment_1, Moment_1 + 1, Moment_1 + 2};
inline constexpr std::array<std::int32_t, 7> Magnetic_Second_Line{Moment_2, Moment_2 + 1, Moment_2 + 2, Beta11,
                                                                  Beta22,   Beta33,       MagPh};
/// Rigid-body atoms: the parameters P1-P8 of the atom line and P9-P16 of the line after it.
inline constexpr std::array<std::int32_t, 8> Rigid_Body_Line{X, Y, Z, Biso, Occ, Rgb_Kind, Theta_RGB, Phi_RGB};
inline constexpr std::array<std::int32_t, 8> Rigid_Body_Second_Line{Rgb_Internal, Rgb_Internal + 1, Rgb_Internal + 2,
                                                                    Rgb_Origin,   Rgb_Origin + 1,   Rgb_Origin + 2,
                                                                    Chi_RGB,      Rgb_Indicator};
}  // namespace Atom_Slot

}  // namespace ks
