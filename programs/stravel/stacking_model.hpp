// stacking_model.hpp
// The stacking model of the stacking-fault program: the one record that the readers of
// the .svl input fill, that COPY_MODEL_TO_ENGINE hands to the layer-diffraction engine,
// that the refinement changes and that the writers write back; the refinement codes and
// the named list of refined quantities built from them; and the program's typed stop.
//
// Every table keeps the numbering of the input file (layer types, atoms, parameter
// numbers, sequence positions from 1) and is checked on every access: an index outside
// a table is a fatal error naming the table.
#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/optimisation/optimization_lsq.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/stravel/engine/layer_engine.hpp"

namespace stravel {

// ---------------------------------------------------------------------------
// Capacities of the model
// ---------------------------------------------------------------------------
inline constexpr int32_t Max_Global = 56;           // global refinable quantities
inline constexpr int32_t Max_Cheb = 24;             // Chebyshev background coefficients
inline constexpr int32_t Max_Bgr_Patterns = 15;     // background patterns
inline constexpr int32_t Max_Named = 300;           // named refined quantities
inline constexpr int32_t Max_Aver_Sequence = 32;    // average-cell sequence with its closing repeat
inline constexpr int32_t Max_Excluded = 100;        // excluded regions
inline constexpr int32_t Max_Svl_Line = 132;        // characters of an input line
inline constexpr int32_t N_Named_Globals = 17;      // fixed global names
inline constexpr int32_t Atom_Quantities = 5;       // x, y, z, Biso, Occ
inline constexpr int32_t Trans_Quantities = 10;     // alpha, x, y, z, FW11, FW22, FW33, FW12, FW13, FW23
inline constexpr int32_t Err_Svl_Mess_Length = 120;

/// Run modes and pattern kinds of the CALCULATION section.
enum Run_Mode : int32_t { SIMULATION_RUN = 0, LOCAL_OPTIMIZER_RUN = 3, LMA_RUN = 4 };
enum Pattern_Kind : int32_t { STREAK_PATTERN = 1, POWDER_PATTERN = 3, SADP_PATTERN = 4 };

/// The seventeen fixed names of the global table, in table order.
inline constexpr std::array<const char*, N_Named_Globals> Global_Names = {
    "Scale_Factor", "zero_shift", "sycos", "sysin", "U", "V", "W", "x", "Dg",
    "Dl", "cell_a", "cell_b", "cell_c", "cell_gamma", "diameter_a", "diameter_b", "num_layers"};

/// Positions of the named quantities in the global table (from 1).
enum Global_Entry : int32_t {
  G_SCALE = 1, G_ZERO, G_SYCOS, G_SYSIN, G_U, G_V, G_W, G_X, G_DG, G_DL,
  G_CELL_A, G_CELL_B, G_CELL_C, G_CELL_GAMMA, G_DIAMETER_A, G_DIAMETER_B, G_NUM_LAYERS
};

// ---------------------------------------------------------------------------
// The program's stop
// ---------------------------------------------------------------------------
/// A fatal stop of a run: the messages (already written where they belong or still to be
/// written by main), whether the closing prompt is due and the exit status. Only main
/// ends the run.
using Stravel_Stop = orvl::Program_Stop;

// ---------------------------------------------------------------------------
// Refinement codes
// ---------------------------------------------------------------------------
/// A code c split into its parameter number (integer part of |c|/10) and its multiplier
/// (|c| - 10 n with the sign of c).
struct Refinement_Code_Type {
  int16_t number = 0;
  float multiplier = 0.0f;
};
/// Splits one code read from a codes line.
Refinement_Code_Type Decompose_Code(float code);
/// The code written back for a parameter number and a multiplier (sign of the multiplier,
/// 10 |n| + |m|).
float Compose_Code(int32_t number, float multiplier);

/// The five refinable quantities of one atom (x, y, z, Biso, Occ).
using Atom_Quantity_Array = std::array<float, Atom_Quantities>;
using Atom_Number_Array = std::array<int16_t, Atom_Quantities>;
/// The ten refinable quantities of one transition (alpha, x, y, z, FW11, FW22, FW33,
/// FW12, FW13, FW23).
using Trans_Quantity_Array = std::array<float, Trans_Quantities>;
using Trans_Number_Array = std::array<int16_t, Trans_Quantities>;
using Vector3f = std::array<float, 3>;

// ---------------------------------------------------------------------------
// Refinement state
// ---------------------------------------------------------------------------
/// The program's side of a Levenberg-Marquardt fit: the groups of engine steps that the
/// refined quantities need, the evaluation counters and the last results.
struct Refinement_State_Type {
  int32_t ref_group_trans = 0, ref_group_cell = 0, ref_group_alpha = 0;
  int32_t ref_group_num = 0, ref_group_biso = 0, ref_group_struct = 0;
  int32_t ref_group_width = 0;  // fault parameters or layer widths: the engine's set-up classifies them
  int32_t n_evaluations = 0;
  float best_chi2 = 1.0e35f;
  int32_t n_improvements = -1;
  float chi2 = 0.0f;
  float rfac = 0.0f;
  int32_t n_points_used = 0;       // residuals of the last evaluation (excluded points left out)
  std::array<float, 16> phase_percent{};  // 1..15 background patterns, 16 the main phase (0-based 0..15)
  std::string message;             // closing message of LM_DIF (3000 characters)
  std::vector<float> previous;     // per parameter number (0-based p-1)
  std::vector<float> shift;        // per parameter number (0-based p-1)
  std::vector<float> trial;        // per named entry (0-based j-1)
  int64_t spectrum_calculations = 0;  // evaluations that recomputed the unbroadened spectrum
  int64_t points_after_first = 0;     // the engine's count of evaluated points after the first evaluation
};

// ---------------------------------------------------------------------------
// The stacking model
// ---------------------------------------------------------------------------
/// Program-wide state of one run's model, in the order of the input file's sections.
struct Stacking_Model_Type {
  // --- File image and reader status ------------------------------------------
  std::string svl_file;                   // name of the file read
  std::vector<std::string> svl_lines;     // the lines of the file, each cut to 132 characters
  int32_t svl_nlines = 0;
  std::array<int32_t, 8> section_line{};  // TITLE, INSTRUMENTAL, ..., EXPERIMENTAL (line numbers from 1)
  std::string svl_title;
  bool Err_Svl = false;
  std::string Err_Svl_Mess;  // at most 120 characters
  int32_t svl_line_read = 0;  // line of the file being read, named by the failure messages

  // --- Refinable tables ---------------------------------------------------------
  Table1<float> glb_value{"glb_value", 1, Max_Global};
  Table1<float> glb_code{"glb_code", 1, Max_Global};
  Table1<int16_t> glb_num{"glb_num", 1, Max_Global};
  int32_t n_global = N_Named_Globals;
  /// (atom, distinct layer)
  Table2<Atom_Quantity_Array> atom_value{"atom_value", Max_Layer_Atoms, Max_Layer_Types};
  Table2<Atom_Quantity_Array> atom_code{"atom_code", Max_Layer_Atoms, Max_Layer_Types};
  Table2<Atom_Number_Array> atom_num{"atom_num", Max_Layer_Atoms, Max_Layer_Types};
  /// (j, i): the transition from layer type i to layer type j
  Table2<Trans_Quantity_Array> trans_value{"trans_value", Max_Layer_Types, Max_Layer_Types};
  Table2<Trans_Quantity_Array> trans_code{"trans_code", Max_Layer_Types, Max_Layer_Types};
  Table2<Trans_Number_Array> trans_num{"trans_num", Max_Layer_Types, Max_Layer_Types};

  // --- INSTRUMENTAL -------------------------------------------------------------
  int32_t radiation_type = X_RAY;
  float lambda1 = 0.0f, lambda2 = 0.0f, ratio = 0.0f;
  float zero = 0.0f, sycos = 0.0f, sysin = 0.0f;
  bool corr_flag = false;
  int32_t broadening_type = 0;
  float u = 0.0f, v = 0.0f, w = 0.0f, x = 0.0f, Dg = 0.0f, Dl = 0.0f;
  bool trim_origin = false;

  // --- STRUCTURAL ---------------------------------------------------------------
  float cell_a = 0.0f, cell_b = 0.0f, cell_c = 0.0f;
  float cell_gamma = 0.0f;  // radians (the global table keeps degrees)
  std::string laue_symbol;
  int32_t laue_symmetry = 0;
  float symm_tolerance = 0.0f;
  int32_t n_layers = 0;
  bool finite_width = false;
  float diameter_a = 0.0f, diameter_b = 0.0f;
  std::string aver_spg_symbol;
  orvl::Space_Group_Type aver_spg;
  bool spgr_given = false;
  std::array<float, 3> aver_cellpar{}, aver_cellang{};
  orvl::Cell_Type aver_cell;
  bool avercell_given = false;
  int32_t n_aver_layers = 0;
  Table1<int32_t> aver_layer_seq{"aver_layer_seq", 1, Max_Aver_Sequence};
  bool calc_avercell = false;
  int32_t n_vtl_cmd = 0;
  std::vector<std::string> vtl_cmd;  // 0-based; command k is vtl_cmd[k-1], 180 characters
  bool vtl_seq = false;

  // --- LAYER --------------------------------------------------------------------
  Table1<char> layer_defined{"layer_defined", 1, Max_Layer_Types};
  Table1<int32_t> layer_equiv{"layer_equiv", 1, Max_Layer_Types};
  Table1<int32_t> layer_map{"layer_map", 1, Max_Layer_Types};
  int32_t n_distinct_layers = 0;
  int32_t n_layer_lines = 0;
  Table1<int32_t> layer_symmetry{"layer_symmetry", 1, Max_Layer_Types};
  Table2<std::string> atom_name{"atom_name", Max_Layer_Atoms, Max_Layer_Types, "    "};
  Table2<int32_t> atom_number{"atom_number", Max_Layer_Atoms, Max_Layer_Types};
  Table2<Vector3f> atom_pos{"atom_pos", Max_Layer_Atoms, Max_Layer_Types};
  Table2<float> atom_biso{"atom_biso", Max_Layer_Atoms, Max_Layer_Types};
  Table2<float> atom_occ{"atom_occ", Max_Layer_Atoms, Max_Layer_Types};
  Table1<int32_t> atoms_in_layer{"atoms_in_layer", 1, Max_Layer_Types};
  int32_t max_atoms_per_layer = Max_Layer_Atoms;

  // --- STACKING -----------------------------------------------------------------
  bool recursive_stacking = false, explicit_stacking = false, infinite_stacking = false;
  float num_layers = 0.0f;
  bool random_seq = false, semirandom_seq = false, specific_seq = false;
  bool sequence_to_generate = false;
  Table1<int32_t> explicit_seq{"explicit_seq", 1, Max_Sequence};
  int32_t n_seq_lines = 0, seq_start = 0, seq_end = 0, seq_layer_a = 0, seq_layer_b = 0;

  // --- TRANSITIONS (j, i): from layer type i to layer type j ---------------------
  Table2<float> trans_alpha{"trans_alpha", Max_Layer_Types, Max_Layer_Types};
  Table2<Vector3f> trans_vec{"trans_vec", Max_Layer_Types, Max_Layer_Types};
  Table2<float> trans_fw11{"trans_fw11", Max_Layer_Types, Max_Layer_Types};
  Table2<float> trans_fw22{"trans_fw22", Max_Layer_Types, Max_Layer_Types};
  Table2<float> trans_fw33{"trans_fw33", Max_Layer_Types, Max_Layer_Types};
  Table2<float> trans_fw12{"trans_fw12", Max_Layer_Types, Max_Layer_Types};
  Table2<float> trans_fw13{"trans_fw13", Max_Layer_Types, Max_Layer_Types};
  Table2<float> trans_fw23{"trans_fw23", Max_Layer_Types, Max_Layer_Types};
  std::array<bool, 10> table_given{};  // A, B, C, ALPHA, FW11, FW22, FW33, FW12, FW13, FW23

  // --- CALCULATION --------------------------------------------------------------
  int32_t run_mode = SIMULATION_RUN;
  int32_t pattern_type = 0;
  bool replace_files = false, unbroaden = false, logarithm = false;
  float Bckg_Level = 100.0f;
  float Scale_Factor = 0.0f;
  double th2_min = 0.0, th2_max = 0.0, d_theta = 0.0;
  float th2_min_deg = 0.0f, th2_max_deg = 0.0f, th2_step_deg = 0.0f;
  int32_t n_points = 0;
  int32_t adapt_quad = 0;
  int32_t n_streaks = 0;
  std::vector<int32_t> h_streak, k_streak;  // 0-based: streak i is element i-1
  std::vector<float> l0_streak, l1_streak;
  std::vector<double> dl_streak;
  std::vector<int32_t> streak_start;  // n_streaks + 1 point numbers (from 1)
  int32_t i_plane = 1, loglin = 0;
  double l_upper = 0.0, brightness = 0.0;
  orvl::LSQ_Control_Type lsq_control;  // maxfun is its ncyc; the BOXP option its constr flag
  float lsq_boxp = 0.0f;               // further real control, written as the BOXP value
  bool corrmax_read = false, tol_read = false, maxfun_read = false, nprint_read = false;
  struct Local_Optimizer_Type {
    std::string method;  // 20 characters
    int32_t mxfun = 0, iout = 0;
    float eps = 0.0f, acc = 0.0f;
    int32_t further = 0;
  } local_opt;

  // --- EXPERIMENTAL -------------------------------------------------------------
  std::string pattern_file, pattern_format;
  int32_t n_excluded = 0;
  Table1<float> excl_low{"excl_low", 1, Max_Excluded}, excl_high{"excl_high", 1, Max_Excluded};
  bool multi_streak = false;
  std::vector<std::string> streak_file;  // 0-based
  bool bgr_interp = false;
  std::string bgr_file, bgr_mode;
  bool bgr_cheb = false;
  int32_t n_cheb = 0;
  Table1<float> cheb_coeff{"cheb_coeff", 1, Max_Cheb};
  bool bgr_patt = false;
  int32_t n_bgr_patt = 0;
  Table1<std::string> bgr_patt_file{"bgr_patt_file", 1, Max_Bgr_Patterns};
  Table1<std::string> bgr_patt_hkl{"bgr_patt_hkl", 1, Max_Bgr_Patterns};
  Table1<float> bgr_patt_scale{"bgr_patt_scale", 1, Max_Bgr_Patterns};

  // --- Background patterns and their reflections (read after the measured pattern) --
  int32_t bgr_patt_points = 0;        // rows of bgr_patt_y
  std::vector<float> bgr_patt_y;      // (point i, pattern k) at (i-1) + (k-1) * bgr_patt_points
  std::vector<int32_t> bgr_nhkl;      // per pattern (0-based)
  std::vector<std::array<int32_t, 3>> bgr_hkl;  // (reflection j, pattern k) at (j-1) + (k-1) * bgr_hkl_rows
  std::vector<float> bgr_hkl_pos;              // same layout
  int32_t bgr_hkl_rows = 0;

  // --- Named list of refined quantities ------------------------------------------
  int32_t n_refined = 0;
  int32_t n_named = 0;
  std::vector<std::string> refined_name;  // 0-based: entry j is element j-1 (20 characters)
  std::vector<float> refined_value;
  std::vector<int32_t> refined_code;
  std::vector<float> refined_mult;
  std::vector<float> par_value;  // per parameter number (0-based p-1)

  // --- Refinement -----------------------------------------------------------------
  orvl::LSQ_Parameter_Vector_Type lsq_vector;  // the refinement vector with names and sigmas
  Refinement_State_Type refinement;

  // --- Helpers --------------------------------------------------------------------
  /// Background pattern k (from 1) at point i (from 1); checked.
  float& Bgr_Patt_Y(int32_t i, int32_t k);
};

// ---------------------------------------------------------------------------
// The .svl reader
// ---------------------------------------------------------------------------
/// (Re)creates and clears the arrays of the model.
void RESET_STACKING_MODEL(Stacking_Model_Type& model);
/// Loads, cuts and reads the whole file; ok true when every section was read.
void READ_SVL_FILE(Stacking_Model_Type& model, const std::string& filename, bool& ok);
/// The same from lines already in memory (the name serves the messages).
void READ_SVL_LINES(Stacking_Model_Type& model, const std::string& filename, const std::vector<std::string>& lines,
                    bool& ok);
/// Fills section_line; the line of EXPERIMENTAL when all eight headers were found, else 0.
int32_t FIND_SVL_SECTIONS(Stacking_Model_Type& model);
/// A real or a fraction p/q from a word; the text-utilities error state is cleared on entry
/// and raised on a failure.
void READ_REAL_OR_FRACTION(const std::string& text, float& value);
bool Read_Instrumental_Section(Stacking_Model_Type& model);
bool Read_Structural_Section(Stacking_Model_Type& model);
bool Read_Layer_Section(Stacking_Model_Type& model);
bool Read_Stacking_Section(Stacking_Model_Type& model);
bool Read_Transitions_Section(Stacking_Model_Type& model);
void Read_Calculation_Section(Stacking_Model_Type& model, bool& ok);
void Read_Experimental_Section(Stacking_Model_Type& model, bool& ok);
/// Decomposes every code of the three tables and numbers the automatic ones; returns
/// n_refined.
int32_t NUMBER_REFINEMENT_CODES(Stacking_Model_Type& model);

// ---------------------------------------------------------------------------
// Named list of refined quantities
// ---------------------------------------------------------------------------
/// Builds the named list and par_value from the three tables for n_refined parameters.
void NAME_REFINED_PARAMETERS(Stacking_Model_Type& model, int32_t n_refined);
/// Stores each value (one per named entry, in list order) in the model and in the
/// engine's copy of it, chosen by the entry's name.
void APPLY_PARAMETERS(Stacking_Model_Type& model, Layer_Engine_State& engine, const std::vector<float>& values);
/// The name of atom quantity q (0 x .. 4 Occ) of atom a in distinct layer l.
std::string Atom_Quantity_Name(int32_t q, int32_t a, int32_t l);
/// The name of transition quantity q (0 alpha .. 9 FW23) of the pair (i, j).
std::string Trans_Quantity_Name(int32_t q, int32_t i, int32_t j);

// ---------------------------------------------------------------------------
// The engine's copy
// ---------------------------------------------------------------------------
/// Copies the model into the engine's working data, field by field.
void COPY_MODEL_TO_ENGINE(const Stacking_Model_Type& model, Layer_Engine_State& engine);

}  // namespace stravel
