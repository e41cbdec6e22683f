// layer_engine.hpp
// The layer-diffraction engine of the stacking-fault program: the one record of the
// engine (the layer model, the atom-type tables, the derived tables and the work
// storage of the intensity routines) and every engine routine, each of which works on
// that record, passed by reference. The engine computes the diffracted intensity of a
// crystal of stacked, faulted layers at any reciprocal-space point, integrates it along
// rods, builds powder spectra with instrumental broadening, streak profiles and
// selected-area patterns, finds or checks the diffraction point group and echoes the
// model into the run's listing.
//
// Tables keep the numbering of the model (layer types, atoms and spectrum points from
// 1); their entries are reached through checked accessors, and an index outside a table
// is a fatal error naming the table.
#pragma once
#include <algorithm>
#include <array>
#include <complex>
#include <cstdint>
#include <iosfwd>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"

namespace stravel {

using Complex = std::complex<double>;

// ---------------------------------------------------------------------------
// Capacities and codes
// ---------------------------------------------------------------------------
inline constexpr int32_t Max_Layer_Types = 20;
inline constexpr int32_t Max_Layer_Atoms = 200;
inline constexpr int32_t Max_Atom_Types = 20;
inline constexpr int32_t Max_Sequence = 5000;
inline constexpr int32_t Max_Spectrum = 200001;

enum Radiation_Kind : int32_t { X_RAY = 0, NEUTRON = 1, ELECTRON = 2 };

/// The kinds of instrumental broadening, shared with the readers of the input.
enum Broadening_Kind : int32_t {
  NO_BROADENING = 0,
  GAUSSIAN_FWHM = 1,
  LORENTZIAN_FWHM = 2,
  PSEUDO_VOIGT = 3,
  GAUSSIAN_UVW = 4,
  LORENTZIAN_UVW = 5,
};

/// Symmetry of a fundamental layer.
enum Layer_Symmetry_Kind : int32_t { NONE = 0, CENTROSYMMETRIC = 1 };

/// Calculation kinds of the input.
enum Calculation_Kind : int32_t { STREAK_CALCULATION = 1, POWDER_CALCULATION = 3, SADP_CALCULATION = 4 };

/// A stop of the run raised by the engine: the message, already written on the console,
/// and whether the closing prompt is due before the program ends. Only `main` ends the run.
using Engine_Stop = orvl::Program_Stop;
/// The engine's stop of `message` (written already), with the closing prompt when `with_prompt`.
inline orvl::Program_Stop Engine_Stop_Of(const std::string& message, bool with_prompt) {
  return orvl::Written_Stop({message}, 1, with_prompt);
}

/// Throws the fatal error of an index outside an engine table.
[[noreturn]] void Stop_Outside_Engine_Table(const char* table, int64_t index, int64_t lo, int64_t hi);

/// A table indexed lo..hi (the model's own numbers), checked on every access.
template <class T>
class Table1 {
 public:
  Table1(const char* name, int32_t lo, int32_t hi, T value = T{})
      : name_(name), lo_(lo), data_(static_cast<size_t>(hi - lo + 1), value) {}
  T& operator()(int64_t i) {
    if (i < lo_ || i >= lo_ + static_cast<int64_t>(data_.size())) Stop(i);
    return data_[static_cast<size_t>(i - lo_)];
  }
  const T& operator()(int64_t i) const {
    if (i < lo_ || i >= lo_ + static_cast<int64_t>(data_.size())) Stop(i);
    return data_[static_cast<size_t>(i - lo_)];
  }
  void Fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
  int32_t Lo() const { return lo_; }
  int32_t Hi() const { return lo_ + static_cast<int32_t>(data_.size()) - 1; }
  T* Data() { return data_.data(); }

 private:
  [[noreturn]] void Stop(int64_t i) const { Stop_Outside_Engine_Table(name_, i, lo_, Hi()); }
  const char* name_;
  int32_t lo_;
  std::vector<T> data_;
};

/// A table indexed (i, j) from 1, stored by columns (the layout of the linear-algebra
/// routines), checked on every access.
template <class T>
class Table2 {
 public:
  Table2(const char* name, int32_t rows, int32_t cols, T value = T{})
      : name_(name), rows_(rows), cols_(cols), data_(static_cast<size_t>(rows * cols), value) {}
  T& operator()(int64_t i, int64_t j) { return data_[Index(i, j)]; }
  const T& operator()(int64_t i, int64_t j) const { return data_[Index(i, j)]; }
  void Fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
  int32_t Rows() const { return rows_; }
  T* Data() { return data_.data(); }

 private:
  size_t Index(int64_t i, int64_t j) const {
    if (i < 1 || i > rows_) Stop_Outside_Engine_Table(name_, i, 1, rows_);
    if (j < 1 || j > cols_) Stop_Outside_Engine_Table(name_, j, 1, cols_);
    return static_cast<size_t>((i - 1) + (j - 1) * rows_);
  }
  const char* name_;
  int32_t rows_, cols_;
  std::vector<T> data_;
};

using Vector3 = std::array<double, 3>;
using Layer_Matrix = Table2<Complex>;  // 20 x 20 complex
using Layer_Vector = Table1<Complex>;  // one complex value per layer type

/// An l-interval integrator: (state, h, k, l0, l1, ok) -> intensity integrated over l.
struct Layer_Engine_State;
using L_Integrator = double (*)(Layer_Engine_State&, int32_t, int32_t, double, double, bool&);

/// One streak of the front end's streak list.
struct Streak_Type {
  int32_t h_streak = 0, k_streak = 0;
  float l0_streak = 0.0f, l1_streak = 0.0f;
  double dl_streak = 0.0;
};

/// One reflection crossed by a rod of the powder spectrum.
struct Reflection_Type {
  int32_t h = 0, k = 0, l = 0;
  float two_theta = 0.0f;  // degrees
};

/// The front end's settings that the engine reads (filled by the front end).
struct Front_End_Settings {
  bool recompute_spectrum = false;  // structural parameters are refined (ref_group_struct)
  int32_t evaluation_count = 0;     // cost-function evaluations done so far (n_evaluations)
  bool replace_files = false;       // REPLACE_FILES
  std::string file_stem;            // the .out name of the run without ".out"
  bool unbroaden = false;           // UNBROADEN
  int32_t adapt_quad = 1;           // 1 selects the adaptive quadrature
  std::vector<Streak_Type> streaks;
  std::vector<int32_t> streak_start;  // p(1..n+1) as the front end builds it
  bool random_requested = false;      // the input asked for a RANDOM sequence
  bool semirandom_requested = false;  // ... for a SEMIRANDOM sequence
  // Calculation settings read by the input echo only.
  int32_t calculation_run = 0;  // 0 simulation, 3 local optimiser, 4 Levenberg-Marquardt
  std::string optimizer_name;
  int32_t mxfun = 0, iout = 0;
  float eps = 0.0f, acc = 0.0f;
  bool boxp = false;
  float boxp_value = 0.0f;
  int32_t corrmax = 0, maxfun = 0, nprint = 0;
  float tol = 0.0f;
  std::string data_file, data_format;
  std::vector<std::array<float, 2>> excluded_regions;
  float scale_factor = 0.0f, background_level = 0.0f;
};

/// The one record of the engine.
struct Layer_Engine_State {
  Layer_Engine_State();

  // Console streams (standard output and input unless a caller redirects them).
  std::ostream* console;
  std::istream* console_input;

  // Constants set by the front end at start.
  double PI = 3.141592653589793, TWO_PI = 6.283185307179586;
  double DEG2RAD = 0.017453292519943295, RAD2DEG = 57.29577951308232;

  // --- Model -------------------------------------------------------------
  std::string title;  // 132 characters when echoed
  int32_t radiation = X_RAY;
  double wavelength = 0.0, wavelength2 = 0.0, wavelength_ratio = 0.0;
  int32_t broadening = NO_BROADENING;
  double fwhm = 0.0;
  double U = 0.0, V = 0.0, W = 0.0;
  float x = 0.0f, Dg = 0.0f, Dl = 0.0f, pv_gamma = 0.0f;
  bool trim_origin = false;
  double cell_a = 0.0, cell_b = 0.0, cell_c = 0.0, cell_gamma = 0.0;
  bool finite_width = false;
  double width_a = 0.0, width_b = 0.0;
  std::string point_group = std::string(12, ' ');
  int32_t symmetry_code = 1;
  double symmetry_tolerance = 0.0;
  int32_t n_layer_types = 0, n_unique_layers = 0;
  Table1<int32_t> unique_layer{"unique_layer", 1, Max_Layer_Types};
  Table1<int32_t> n_atoms{"n_atoms", 1, Max_Layer_Types};
  Table1<int32_t> layer_symmetry{"layer_symmetry", 1, Max_Layer_Types};
  Table1<double> z_top{"z_top", 1, Max_Layer_Types}, z_bottom{"z_bottom", 1, Max_Layer_Types};
  Table2<std::string> atom_name{"atom_name", Max_Layer_Atoms, Max_Layer_Types, "    "};
  Table2<int32_t> atom_number{"atom_number", Max_Layer_Atoms, Max_Layer_Types};
  Table2<Vector3> atom_pos{"atom_pos", Max_Layer_Atoms, Max_Layer_Types};
  Table2<double> atom_B{"atom_B", Max_Layer_Atoms, Max_Layer_Types};
  Table2<double> atom_occ{"atom_occ", Max_Layer_Atoms, Max_Layer_Types};
  Table2<double> alpha{"alpha", Max_Layer_Types, Max_Layer_Types};
  Table2<Vector3> stack_vector{"stack_vector", Max_Layer_Types, Max_Layer_Types};
  Table2<double> C11{"C11", Max_Layer_Types, Max_Layer_Types}, C22{"C22", Max_Layer_Types, Max_Layer_Types},
      C33{"C33", Max_Layer_Types, Max_Layer_Types}, C12{"C12", Max_Layer_Types, Max_Layer_Types},
      C13{"C13", Max_Layer_Types, Max_Layer_Types}, C23{"C23", Max_Layer_Types, Max_Layer_Types};
  bool recursive_stacking = false, explicit_stacking = false, random_sequence = false;
  bool infinite_thickness = false;
  float l_cnt = 1.0f;
  Table1<int32_t> layer_sequence{"layer_sequence", 1, Max_Sequence};

  // --- Atom types (READ_SCATT_FILE) ---------------------------------------
  std::string scattering_file_path;  // for messages
  int32_t n_atom_types = 0;
  Table1<std::string> type_name{"type_name", 1, Max_Atom_Types, "    "};
  Table2<int32_t> atom_type{"atom_type", Max_Layer_Atoms, Max_Layer_Types};
  Table1<std::array<double, 9>> xray_coeff{"xray_coeff", 1, Max_Atom_Types};
  Table1<double> neutron_length{"neutron_length", 1, Max_Atom_Types};
  Table1<int32_t> electron_Z{"electron_Z", 1, Max_Atom_Types};

  // --- Derived fields -----------------------------------------------------
  double s_hh = 0, s_kk = 0, s_ll = 0, s_hk = 0, r_hk = 0, r_kl = 0, r_hl = 0;
  Table2<double> damping{"damping", Max_Layer_Types, Max_Layer_Types};
  Table1<double> existence_prob{"existence_prob", 1, Max_Layer_Types};
  Table2<char> allowed_transition{"allowed_transition", Max_Layer_Types, Max_Layer_Types};
  Table1<char> single_B{"single_B", 1, Max_Layer_Types};
  Table2<char> zero_C{"zero_C", Max_Layer_Types, Max_Layer_Types};
  bool all_C_zero = false, uniform_C = false;
  std::array<double, 6> uniform_C_values{};  // C11, C22, C33, C12, C23, C13
  bool all_centrosymmetric = false;
  double mean_Rz = 0.0;
  bool uniform_Rz = false, single_layer_sequence = false;
  Table1<int32_t> power_bits{"power_bits", 1, 10};
  int32_t power_top = 0;
  Table1<double> width_table{"width_table", -100, 100};
  double width_table_step = 0.10571428571428572, width_hk_scale = 0.0;
  std::array<double, 2> wedge_start{}, wedge_end{};
  double wedge_multiplicity = 1.0, wedge_l_factor = 1.0;
  bool no_vertical_mirror = true;
  double wedge_theta1 = 0.0, wedge_theta2 = 0.0;
  bool mirror_l = false;
  bool mirror_hl = false, mirror_kl = false, mirror_h_eq_k = false;
  // Symmetry sampling.
  int32_t n_trials = 0, h_max = 0, k_max = 0;
  double l_max = 0.0, sampling_th2_max = 0.0, threshold_intensity = 0.0, max_deviation = 0.0;

  // --- Calculation settings and results -----------------------------------
  int32_t calculation_kind = 0;
  double th2_min = 0.0, th2_max = 0.0, d_theta = 0.0;
  int32_t n_points = 0;
  Table1<double> spectrum{"spectrum", 1, Max_Spectrum};
  Table1<double> broadened_spectrum{"broadened_spectrum", 1, Max_Spectrum};  // brd_spectrum
  Table1<float> streak_angle{"streak_angle", 1, Max_Spectrum};
  std::vector<Reflection_Type> reflections;  // of the last powder spectrum
  int32_t i_plane = 1, loglin = 0;
  double l_upper = 0.0, brightness = 1.0;
  double sadp_scale = 0.0;
  int32_t sadp_max_value = 32767, sadp_row_length = 256, sadp_bit_depth = 16;

  Front_End_Settings front;

  // --- Work storage of the intensity routines ------------------------------
  Table2<double> hk_phase{"hk_phase", Max_Layer_Atoms, Max_Layer_Types};  // h x + k y per atom
  Layer_Matrix E{"E", Max_Layer_Types, Max_Layer_Types, Complex(1.0, 0.0)};
  Layer_Matrix T_hk{"T_hk", Max_Layer_Types, Max_Layer_Types};
  Layer_Matrix T{"T", Max_Layer_Types, Max_Layer_Types};
  Layer_Matrix T_saved{"T_saved", Max_Layer_Types, Max_Layer_Types};
  Layer_Matrix T_power{"T_power", Max_Layer_Types, Max_Layer_Types};
  Layer_Matrix power_factor{"power factor", Max_Layer_Types, Max_Layer_Types};
  Layer_Matrix power_square{"power square", Max_Layer_Types, Max_Layer_Types};
  Layer_Vector psi_work{"psi", 1, Max_Layer_Types};
  Layer_Vector f_work{"f", 1, Max_Layer_Types};
  Table2<Complex> sample_f{"sample form factors", Max_Layer_Types, 16};
  Table2<Complex> node_f{"node form factors", Max_Layer_Types, 16};
  double U_hk = 1.0;
  int64_t intensity_evaluations = 0;  // points evaluated by INTENS and INTEN2 (profiling)
  bool l_periodic = false;  // set by L_STEP
  double W_hk = 0.0;        // finite-width constant of the current rod
  double l_moment = 0.0;    // integral of I l dl over the interval of the last GLQ16 or AGLQ16
  // Generators: the sequence generator of GETLAY and the subtractive generator of the
  // symmetry tests.
  std::mt19937_64 sequence_rng;
  // Seed of the sequence generator, set once by the first GETLAY of a run: 0 draws one
  // from the clock (and keeps it here); a caller may set it beforehand to repeat a run.
  uint64_t sequence_seed = 0;
  bool sequence_seeded = false;
  std::array<double, 56> uniform_table{};
  int32_t uniform_inext = 0, uniform_inextp = 0;
  bool uniform_initialised = false;
};

// ---------------------------------------------------------------------------
// Text helper
// ---------------------------------------------------------------------------
/// Position of the first blank of `text` minus one (0 when it begins with a blank);
/// without a blank, the length of the text without trailing blanks.
int32_t WORD_LENGTH(const std::string& text);

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------
void RECIP_CONSTANTS(Layer_Engine_State& st);
void INIT_LAYER_TABLE(Layer_Engine_State& st);
/// Classifies and checks the model; ok false after an error it reports. A forbidden
/// stacking in an explicit sequence throws Engine_Stop with the closing prompt due.
void OPTIMZ(Layer_Engine_State& st, bool& ok);
bool BINPOW(Layer_Engine_State& st, float exponent);
bool UNIFORM_C_TEST(Layer_Engine_State& st, const Table2<double>& C, double& mean);
void SET_WEDGE(Layer_Engine_State& st);
int32_t CHK_ATOM_OVERLAP(Layer_Engine_State& st);
void SCALE_LAYER_ATOMS(Layer_Engine_State& st);
double FRACTION_MOD_ONE(double x);
/// A := A B over the leading n x n block.
void MATRIX_TIMES(Layer_Matrix& A, const Layer_Matrix& B, int32_t n);
/// A := B B over the leading n x n block.
void MATRIX_SQUARE(Layer_Matrix& A, const Layer_Matrix& B, int32_t n);
/// result := (saved stacking matrix)^(l_cnt + 1) through power_bits.
void MATRIX_POWER(Layer_Engine_State& st, Layer_Matrix& result);

// ---------------------------------------------------------------------------
// Stacking probabilities and sequences
// ---------------------------------------------------------------------------
bool GET_G(Layer_Engine_State& st);
bool GETLAY(Layer_Engine_State& st);
/// LU factors of the leading n x n block of A (Crout, implicit pivoting); false when n
/// exceeds the table or the matrix is singular.
bool LUDCMP(Table2<double>& A, Table1<int32_t>& index, int32_t n, std::vector<double>& scale);
void LU_BACK_SUBSTITUTE(const Table2<double>& A, const Table1<int32_t>& index, std::vector<double>& b, int32_t n);
bool RANDOM_TRANSITIONS(Layer_Engine_State& st);

// ---------------------------------------------------------------------------
// Scattering-factor data file
// ---------------------------------------------------------------------------
/// Collects the atom types of the model and reads their data from `file` (open at its
/// start); closes nothing (the caller owns the stream). The path serves the messages.
bool READ_SCATT_FILE(Layer_Engine_State& st, std::istream& file);
/// Lists the atom types offered by the file of `st.scattering_file_path`.
void ATOMS(Layer_Engine_State& st);
void NAME_WITH_EXTENSION(const std::string& in_name, std::string& out_name, const std::string& ext);
/// The path of data.sfc from the value of the installation variable.
std::string Scattering_File_Path(const std::string& installation);

// ---------------------------------------------------------------------------
// Form factors, stacking matrix, wave functions, intensities
// ---------------------------------------------------------------------------
void LAYER_FORM_FACTORS(Layer_Engine_State& st, Layer_Vector& f, double Q2, double l);
void PREPARE_HK_TERMS(Layer_Engine_State& st, int32_t h, int32_t k);
void BUILD_STACK_MATRIX(Layer_Engine_State& st, int32_t h, int32_t k, double l);
bool GET_S(Layer_Engine_State& st, const Layer_Vector& f, Layer_Vector& psi, int32_t h, int32_t k, double l);
bool GET_S2(Layer_Engine_State& st, const Layer_Vector& f, Layer_Vector& psi, int32_t h, int32_t k, double l);
double INTENS(Layer_Engine_State& st, const Layer_Vector& f, int32_t h, int32_t k, double l, bool& ok);
double INTEN2(Layer_Engine_State& st, const Layer_Vector& f, int32_t h, int32_t k, double l, bool& ok);
double PNTINT(Layer_Engine_State& st, int32_t h, int32_t k, double l, bool& ok);
/// 1/d^2 at (h, k, l).
double Q2_At(const Layer_Engine_State& st, int32_t h, int32_t k, double l);

// ---------------------------------------------------------------------------
// Integration along l
// ---------------------------------------------------------------------------
void APPR_F(Layer_Engine_State& st, Table2<Complex>& f, int32_t h, int32_t k, const double* ls,
            const double* lp, int32_t m, const int32_t* list, bool& ok);
Complex POLINT(Layer_Engine_State& st, const double* xa, const Complex* ya, int32_t n, double x, Complex& dy,
               bool& ok);
double GLQ16(Layer_Engine_State& st, int32_t h, int32_t k, double l0, double l1, bool& ok);
double AGLQ16(Layer_Engine_State& st, int32_t h, int32_t k, double l0, double l1, bool& ok);

// ---------------------------------------------------------------------------
// Powder spectrum and broadening
// ---------------------------------------------------------------------------
bool GETSPC(Layer_Engine_State& st, L_Integrator FN, const std::string& infile);
double L_STEP(Layer_Engine_State& st, bool& ok);
void RECORD_REFLECTION(Layer_Engine_State& st, int32_t h, int32_t k, double l);
void SPREAD_FINITE_WIDTH(Layer_Engine_State& st, int32_t h, int32_t k, double l_lo, double l_hi, double I,
                         int32_t bin, int32_t n);
/// Computes (or reuses) the spectrum and broadens it; an unknown broadening kind throws
/// Engine_Stop.
void GOSPEC(Layer_Engine_State& st, const std::string& infile, const std::string& outfile, bool& ok);
/// The kernels: false when they refuse their parameters (broadening_spectrum untouched).
bool GAUSSN(Layer_Engine_State& st, double& cutoff);
bool LORNZN(Layer_Engine_State& st, double& cutoff);
bool PV(Layer_Engine_State& st, double& cutoff);
/// The pseudo-Voigt broadening as the full sum over every pair of points (the reference
/// of PV, which sums the far Lorentzian tails by convolution).
bool PV_Direct_Sum(Layer_Engine_State& st, double& cutoff);
bool FIND_CUTOFF_ANGLE(Layer_Engine_State& st, double& cutoff);
void TCH_WIDTH_ETA(float HG, float HL, float& H, float& eta);

// ---------------------------------------------------------------------------
// Point-group symmetry
// ---------------------------------------------------------------------------
double UNIFORM_RANDOM(Layer_Engine_State& st, int32_t& seed);
bool TST_ROT(Layer_Engine_State& st, int32_t n, int32_t& seed, bool& ok);
bool TST_MIR(Layer_Engine_State& st, int32_t kind, int32_t& seed, bool& ok);
int32_t GET_SYM(Layer_Engine_State& st, bool& ok);
void CHK_SYM(Layer_Engine_State& st, bool& ok);
void THRESH(Layer_Engine_State& st, bool& ok);

// ---------------------------------------------------------------------------
// Output names, selected-area pattern, streaks
// ---------------------------------------------------------------------------
void MAKE_OUTPUT_NAME(const std::string& in_name, std::string& out_name, const std::string& ext, bool& ok,
                      bool replace = false);
/// The selected-area pattern file of a run on `infile`: the input's stem when existing files
/// are replaced, else the run's numbered stem, with ".sadp".
std::string Sadp_File_Name(bool replace_files, const std::string& file_stem, const std::string& infile);
void GETSAD(Layer_Engine_State& st, L_Integrator FN, int32_t view, double& l_upper, int32_t& hk_lim,
            const std::string& infile, bool& ok);
void WRITE_SADP_FILE(Layer_Engine_State& st, const std::string& infile, std::string& sadfile, bool& ok);
void WRTSAD(Layer_Engine_State& st, const std::string& sadfile, std::ostream& file, int32_t view, double l_upper,
            int32_t hk_lim, bool& ok);
void SMUDGE(Layer_Engine_State& st, std::vector<double>& line, int32_t n, double sigma, bool& ok);
void CALC_STREAK_PROFILE(Layer_Engine_State& st, const std::string& infile, const std::string& outfile, bool& ok);
void INTEGRATE_STREAKS(Layer_Engine_State& st, L_Integrator FN, const std::string& name, bool& ok);
void BROADEN_STREAKS(Layer_Engine_State& st, Table1<double>& dst, const Table1<double>& src,
                     const Table1<float>& angle, bool unbroaden, const std::array<double, 6>& par,
                     const std::vector<int32_t>& ranges, int32_t n);

// ---------------------------------------------------------------------------
// Reports and interactive services
// ---------------------------------------------------------------------------
void WRITE_PROGRAM_HEADER(std::ostream& out);
void WRITE_INPUT_ECHO(Layer_Engine_State& st, const std::string& infile, std::ostream& out, bool& ok);
void ASK_L_INTERVALS(Layer_Engine_State& st, bool& ok);
void INTEGRATE_L_INTERVAL(Layer_Engine_State& st, L_Integrator FN, bool& ok);
void POINT(Layer_Engine_State& st, bool& ok);
void HK_PHASE_TABLE(Layer_Engine_State& st, int32_t h, int32_t k);
void HK_STACK_MATRIX(Layer_Engine_State& st, int32_t h, int32_t k);
bool IS_SHARP_ROD(Layer_Engine_State& st, int32_t h, int32_t k, double step);
bool IS_INTEGER_RATIO(double& a, double b, bool& flag);
void WRITE_SPECTRUM_NOTICE(Layer_Engine_State& st, const std::string& name);

}  // namespace stravel
