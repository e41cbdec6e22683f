// sorbanel.hpp
// The PDF program sorbanel: G(r) of crystal phases on super-cells, compared with measured
// G(r). The model of a run (patterns, phases, super-cells, pair tables and the by-products
// of the calculation) is one Sorbanel_Model_Type record, created by the run and passed by
// reference to every routine.
//
// Some routines are known under two names; each is defined under the first and reached
// through the second as an alias:
//   Calc_Model_Gr              (Compute_Patterns_GR)
//   PDF_Cost_Function          (PDF_Model_Function)
//   Set_PDF_Model_From_Vector  (Vector_To_Model)
//   Init_PDF_Refinement        (Read_Refinement_Instructions)
//   STOP_PROGRAM               (Terminate_Program)
//   PARSE_FORMULA              (Parse_Formula)
//   WRITE_REFINED_QKD          (Write_Refined_QKD)
//   Generate_Supercell_Atoms   (Build_Supercell_Atoms)
//   Eval_Distance_Restraints   (Distance_Restraint_Residuals)
//   Eval_Angle_Restraints      (Angle_Restraint_Residuals)
//   Size_Distribution_Envelope (Particle_Size_Envelope)
//   Get_Time_Unit              (CPU_TIME_UNITS)
//   Lattice_Translations       (Get_Lattice_Translations)
//   PDF_Pattern_Type           (PDF_Pattern)
//   PDF_Phase_Type             (PDF_Phase)
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/program_stop.hpp"
#include "library/atoms/atom_records.hpp"
#include "library/formats/structure_files.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/optimisation/optimization_lsq.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace sorbanel {

using orvl::Atom_Site_List_Type;
using orvl::Cell_Type;
using orvl::File_Lines_Type;
using orvl::Space_Group_Type;

// ---------------------------------------------------------------------------
// Stops
// ---------------------------------------------------------------------------
/// The end of a run after a fatal error: the lines main writes on the console before it
/// waits for Enter, and the exit status.
/// (Finish_Prompt false for the silent end of an empty code.)
using Sorbanel_Stop = orvl::Program_Stop;

/// Ends the run: " => " + message, " => Program terminated! ".
[[noreturn]] void STOP_PROGRAM(std::string_view message);
/// The same for a file that cannot be opened: `message`, then the reason the opener gave.
[[noreturn]] void STOP_PROGRAM(std::string_view message, std::string_view reason);
[[noreturn]] inline void Terminate_Program(std::string_view message) { STOP_PROGRAM(message); }
/// Ends the run: " => " + message, " => Sorbanel aborted! ".
[[noreturn]] void Abort_Program(std::string_view message);
/// Writes an empty line and " => Press <enter> to finish " and reads one line of the
/// console; the end of the input ends the wait too.
void Wait_For_Enter();

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
inline constexpr int32_t Max_Patterns = 10;
inline constexpr int32_t Max_Phases = 20;
inline constexpr int32_t Phase_Slots = 21;
inline constexpr int32_t Max_VTL_Commands = 15;
inline constexpr int32_t Formula_Capacity = 20;

/// One observed G(r) pattern, fields in the order of their record.
struct PDF_Pattern_Type {
  std::string Title;      // 180 characters
  std::string Datafile;   // 140
  std::string Format;     // 140
  int32_t Npts = 0;
  int32_t Radiation = 0;  // 0 X-rays, 1 neutrons
  float Weight = 1.0f;
  std::array<float, 3> Modif = {0.95f, 10.0f, 0.0f};
  float Qbroad = 0.0f;
  float Qdamp = 0.0f;
  float Qbroad_Std = 0.0f;
  float Qdamp_Std = 0.0f;
  float Qmax = 0.0f;
  float Rmin = 0.0f;
  float Rmax = 0.0f;
  float Dr = 0.0f;
  float Gmin = 0.0f;
  float Gmax = 0.0f;
  float Scalef = 1.0f;
  float Scalef_Std = 0.0f;
  float Sum_Abs_Gobs = 0.0f;
  std::vector<float> R;
  std::vector<float> Gobs;
  std::vector<float> Gcalc;
  std::vector<float> Sigma;
  bool Qmax_On = false;
  bool Modif_On = false;
};
using PDF_Pattern = PDF_Pattern_Type;

/// The PDF model of one phase, fields in the order of their record.
struct PDF_Phase_Type {
  std::string Title;       // 140 characters
  std::string Pairfile;    // 140
  std::string Debugfile;   // 140
  std::string Formula;     // 140
  int32_t Npairs_Asym = 0;
  int32_t Debug_Unit = 6;
  int32_t Nsize = 0;
  std::array<int32_t, 3> Supercell = {1, 1, 1};
  float Xfract = 1.0f;
  float Xfract_Std = 0.0f;
  float Mass_Density = -1.0f;
  float Number_Density = 0.0f;
  std::vector<float> Mean_Scatt;  // one per pattern
  float Delta1 = 0.0f;
  float Delta2 = 0.0f;
  float Rcut = 0.0f;
  float Sratio = 1.0f;
  float Delta1_Std = 0.0f;
  float Delta2_Std = 0.0f;
  float Size = 0.0f;
  float Size_Std = 0.0f;
  float Sharpf = 1.0f;
  float Sharpf_Std = 0.0f;
  bool Write_Pairs = false;
  bool Debug_On = false;
};
using PDF_Phase = PDF_Phase_Type;

/// Pair types of the atoms of one phase for one pattern: n atoms, P = n(n+1)/2 types.
struct Pair_Table_Type {
  std::vector<std::string> Pair_Label;  // P texts
  std::vector<float> Pair_Weight;       // P
  std::vector<int32_t> Pair_Index;      // n x n, entry (i, j) at (i-1)*n + (j-1)
  std::vector<float> Pair_Work;         // 6 x P, type t at 6*(t-1)
  std::vector<float> Pair_Scatt;        // P x 2, type t at 2*(t-1)
  int32_t N_Atoms = 0;
  int32_t Index(int32_t i, int32_t j) const;
};

/// The distinct distances of one pair type.
struct Pair_Histogram_Type {
  int32_t Count = 0;
  int32_t Pair_Type = 0;
  std::vector<int32_t> Multiplicity;
  std::vector<uint64_t> Code;
  std::vector<float> Distance;
  std::vector<float> FWHM;
};

/// The pairs of the last calculation, sorted by distance, and their histograms.
struct Pairs_PDF_Type {
  int32_t N_Pair_Types = 0;
  std::vector<uint64_t> Codes;
  std::vector<Pair_Histogram_Type> Histograms;
};

/// One distance restraint of a phase (filled by the refinement instructions).
struct PDF_Distance_Restraint {
  float Obs = 0.0f, Calc = 0.0f, Sigma = 0.0f;
  std::array<int32_t, 2> P{};
  std::string Code;
};

/// The working values of the recalculation of G(r) from the pair histograms.
struct Histogram_Work_Type {
  int32_t N_Pair_Types = 0;
  std::vector<float> Type_Weight;   // per type
  std::vector<float> Type_Tensor;   // 6 per type: T11, T22, T33, T12, T13, T23
  float Delta1 = 0.0f, Delta2 = 0.0f, Rcut = 0.0f, Sratio = 1.0f, Rho0 = 0.0f;
  int32_t N_Atoms = 0;
  std::vector<orvl::Atom_Site_Type> First_Atoms;   // by bits 0-9 of a code (from 0)
  std::vector<orvl::Atom_Site_Type> Second_Atoms;  // by bits 10-19
  orvl::Cell_Matrix Cr_Orth_cel{};
  bool Timing = false;
};

/// The settings, grid and result of the sine transform of data to G(r).
struct FT_Module_Type {
  int32_t nr_grid = 0;
  std::vector<float> r_grid;
  std::vector<float> gr_ft;
  bool use_window = false;
  float win_depth = 0.95f;
  float win_width2 = 10.0f;
  float win_centre = 0.0f;
  bool qmax_on = false;
  float qmax_value = 0.0f;
};

/// Everything one run keeps.
struct Sorbanel_Model_Type {
  // Run texts and flags.
  std::string Code;         // job code
  std::string Input_File;   // code + ".qkd"
  std::string Keyword;      // second word of the command line
  std::string Output_Code;
  std::string Time_Unit = " seconds";
  bool Refinement = true;
  bool New_Flag = false;
  bool Observed = false;
  int32_t Listing = 1;  // unit of the listing
  std::string Input_Error_Where;  // file and line of the input reader's failure

  // Patterns.
  int32_t N_Patterns = 0;
  std::vector<PDF_Pattern_Type> Patterns;
  std::vector<bool> Pattern_Active;

  // Phases and their side tables.
  int32_t N_Phases = 0;
  std::vector<PDF_Phase_Type> Phases;
  std::vector<Cell_Type> Phase_Cell;
  std::vector<Space_Group_Type> Phase_SpG;
  std::vector<Atom_Site_List_Type> Phase_Atoms;
  std::vector<Atom_Site_List_Type> Supercell_Atoms;
  std::vector<std::vector<int32_t>> Supercell_Operator;  // per phase, per super-cell atom
  std::vector<std::string> Restraint_File;               // 21 slots
  std::vector<File_Lines_Type> Restraint_Lines;
  std::vector<bool> Use_Restraints, No_Angle_Restraints, No_Distance_Restraints;
  std::vector<bool> Sharpen;
  std::vector<std::string> Sharp_Model;
  std::vector<int32_t> Sharp_Distances;
  std::vector<int32_t> N_Distance_Restraints, N_Angle_Restraints;
  std::vector<PDF_Distance_Restraint> Distance_Restraints;  // one block per phase, in order

  // Run options.
  int32_t Global_Iterations = 1;
  bool No_Write_Sigma = false;
  bool Just_Calc = false;
  bool Write_Sharp_Distances = false;
  bool List_Supercell = false;
  std::vector<std::string> VTL_Commands;  // at most 15, 80 characters each
  float Rmin_All = 0.0f, Rmax_All = 0.0f;

  // Pair tables (pattern-major: entry (p, q) at (p-1)*N_Phases + (q-1)).
  std::vector<Pair_Table_Type> Pair_Tables;
  /// Per phase, super-cell atom o and asymmetric atom m at (o-1)*n_asym + (m-1).
  std::vector<std::vector<bool>> Sharp_Pair_Table;

  // By-products of the calculation.
  std::vector<std::array<float, 3>> Lattice_Translations;
  int32_t N_Translations = 0;
  int32_t N_Gaussians = 0;
  Pairs_PDF_Type Pairs_PDF;

  // The pattern and working values of the further numerics.
  PDF_Pattern_Type Module_Pattern;
  Histogram_Work_Type Histogram_Work;
  FT_Module_Type FT_Module;

  // The job file as read, and the first and last line (from 1) of each pattern and phase
  // block.
  File_Lines_Type Job_Lines;
  std::vector<std::array<int32_t, 2>> Pattern_Blocks, Phase_Blocks;

  // The fit: the non-atomic parameters (3 per pattern, 11 per phase), their free flags and
  // those of the atoms, the cosines and sines of the cell angles of each phase, the
  // conditions of the least squares, the best chi2 met in the whole run, the GVARY and
  // VARY lines of the job.
  orvl::NonAtomic_Parameter_List_Type NonAtomic_List;
  std::vector<bool> NonAtomic_Free;
  std::vector<std::vector<std::array<bool, 11>>> Atom_Free;
  std::vector<std::array<float, 3>> Angle_Cos, Angle_Sin;
  orvl::LSQ_Control_Type Lsq_Control;
  float Best_Chi2 = 1.0e35f;
  std::vector<std::string> Gvary_Lines, Vary_Lines;
  int32_t N_Observations = 0;
};

/// Entry k (from 1) of a per-pattern or per-phase table; outside it is a fatal error.
PDF_Pattern_Type& Pattern_Of(Sorbanel_Model_Type& model, int32_t p);
PDF_Phase_Type& Phase_Of(Sorbanel_Model_Type& model, int32_t q);
Pair_Table_Type& Pair_Table_Of(Sorbanel_Model_Type& model, int32_t p, int32_t q);

// ---------------------------------------------------------------------------
// Text, number and pair-code utilities
// ---------------------------------------------------------------------------
void COMPACT_BLANKS(std::string& text);
void STRIP_BLANKS(std::string& text);
void KEEP_LETTERS(std::string& text);
void SHIFT_TEXT(std::string& text, int32_t n);
void INSERT_TEXT(std::string& text, std::string_view sub, int32_t pos);
void DELETE_FIRST(std::string& text, std::string_view sub);
void DELETE_ALL(std::string& text, std::string_view sub);
void REMOVE_ESCAPES(std::string& text);
std::string UPPER_OUTSIDE_QUOTES(std::string_view text);
std::string LOWER_OUTSIDE_QUOTES(std::string_view text);
void SPLIT_FIRST_WORD(std::string& text, std::string_view delimiters, std::string& word,
                      std::string* separator = nullptr);
/// Splits into at most words.size() words (the capacity); more words are refused with
/// count = -1 and the words as far as they went.
void SPLIT_WORDS(std::string_view text, std::string_view delimiters, std::vector<std::string>& words,
                 int32_t& count);
void TEXT_TO_REAL8(std::string_view text, double& value, int32_t& status);
void TEXT_TO_REAL4(std::string_view text, float& value, int32_t& status);
void TEXT_TO_INT8(std::string_view text, int64_t& value, int32_t& status);
void TEXT_TO_INT4(std::string_view text, int32_t& value, int32_t& status);
void REAL8_TO_TEXT(double value, std::string& text, std::string_view format);
void REAL4_TO_TEXT(float value, std::string& text, std::string_view format);
void INT8_TO_TEXT(int64_t value, std::string& text, std::string_view format);
void INT4_TO_TEXT(int32_t value, std::string& text, std::string_view format);
void WRITE_NAMED_REAL8(int32_t unit, std::string_view name, double value, std::string_view format);
void WRITE_NAMED_REAL4(int32_t unit, std::string_view name, float value, std::string_view format);
void WRITE_NAMED_INT8(int32_t unit, std::string_view name, int64_t value, std::string_view format);
void WRITE_NAMED_INT4(int32_t unit, std::string_view name, int32_t value, std::string_view format);
void TRIM_TRAILING_ZEROS(std::string& text);
bool IS_LETTER(char c);
bool IS_DIGIT(char c);
void READ_DATA_LINE(int32_t unit, std::string& line, int32_t& status);
void MATCHING_DELIMITER(std::string_view text, int32_t pos, int32_t& match);
/// Left-adjusts, turns tabs into blanks, one blank per run, control characters dropped.
inline std::string Compact_Blanks(std::string text) { COMPACT_BLANKS(text); return text; }
/// Every character of code 32 or below removed.
std::string Pack_Text(std::string_view text);
inline bool Is_Letter(std::string_view text) { return !text.empty() && IS_LETTER(text.front()); }

uint64_t Pack_Pair_Code(int32_t super_index, int32_t asym_index, int32_t translation, int32_t fourth);
void Pack_Pair_Codes(std::vector<uint64_t>& codes, std::span<const int32_t> super_index,
                     std::span<const int32_t> asym_index, std::span<const int32_t> translation,
                     std::span<const int32_t> fourth);
void UNPACK_PAIR_CODE(uint64_t code, std::array<int32_t, 4>& fields);
void UNPACK_PAIR_CODES(std::span<const uint64_t> codes, std::vector<std::array<int32_t, 4>>& fields);

// ---------------------------------------------------------------------------
// Chemical formulae
// ---------------------------------------------------------------------------
/// Splits a formula into symbols and counts (capacity = symbols.size()). A formula it
/// cannot read (a bad number, letters after a multiplier, a leading number, an overlong
/// piece, too many entries) leaves the outputs unchanged and returns its message; an
/// empty text means success.
std::string PARSE_FORMULA(std::string_view formula, std::vector<std::string>& symbols, std::vector<float>& counts,
                          int32_t* n_entries = nullptr, int32_t* n_different = nullptr);
inline std::string Parse_Formula(std::string_view formula, std::vector<std::string>& symbols,
                                 std::vector<float>& counts, int32_t* n_entries = nullptr,
                                 int32_t* n_different = nullptr) {
  return PARSE_FORMULA(formula, symbols, counts, n_entries, n_different);
}
std::string PARSE_PLAIN_FORMULA(std::string& formula, std::vector<std::string>& symbols, std::vector<float>& counts,
                                int32_t& n_entries);

// ---------------------------------------------------------------------------
// Observed G(r) data
// ---------------------------------------------------------------------------
void Allocate_PDF_Pattern(PDF_Pattern_Type& pattern, std::optional<int32_t> n = std::nullopt);
void Deallocate_PDF_Pattern(PDF_Pattern_Type& pattern);
bool Read_PDFgui_File(PDF_Pattern_Type& pattern, float rmin, float rmax);
bool Read_XYSigma_File(PDF_Pattern_Type& pattern);
/// A table of numbers, row-major (rows x columns).
struct Data_Table_Type {
  int32_t Rows = 0, Columns = 0;
  std::vector<float> Values;
  float At(int32_t row, int32_t column) const;  // from 1
};
bool Read_Data_Columns(const std::string& file_name, Data_Table_Type& table, char separator = ' ',
                       char extra_comment = '\0');
/// The plain-column reading of the main program: the rows of the table from Rmin to Rmax.
bool Read_Ascii_Pattern(Sorbanel_Model_Type& model, int32_t p);

// ---------------------------------------------------------------------------
// Input file
// ---------------------------------------------------------------------------
/// Reads code + ".qkd" into the model; false with the formats module's error text set.
bool Read_PDF_Input(Sorbanel_Model_Type& model, const std::string& code, const std::string& kind = "QKD");
std::string Formula_From_Atoms(const Atom_Site_List_Type& atoms, int32_t multiplicity);
void Densities_From_Atoms(const Atom_Site_List_Type& atoms, int32_t multiplicity, float volume,
                          float& number_density, float& mass_density);
/// The displacement and occupancy set-up of a phase as read: Biso to U, tensors to U, the
/// occupancies relative to the first atom. A first atom without occupancy is refused
/// (message returned, empty on success).
std::string Normalise_Phase_Atoms(Atom_Site_List_Type& atoms, const Cell_Type& cell, const Space_Group_Type& group);

// ---------------------------------------------------------------------------
// Super-cells and pair tables
// ---------------------------------------------------------------------------
void Generate_Supercell_Atoms(Sorbanel_Model_Type& model, int32_t phase);
inline void Build_Supercell_Atoms(Sorbanel_Model_Type& model, int32_t phase) { Generate_Supercell_Atoms(model, phase); }
/// One atom of a unit cell, as the super-cell is built from it.
struct Cell_Atom_Type {
  std::string Label, Chem_Symbol, Scat_Symbol, Thermal_Kind;
  orvl::Atom_Vector Pos{};
  orvl::Tensor_Six U{};
  float Biso = 0.0f, Occ = 0.0f;
  int32_t Operator = 0;
};
void Supercell_From_Cell_List(Sorbanel_Model_Type& model, int32_t phase, std::span<const Cell_Atom_Type> cell_atoms);
void Set_Pair_Tables(Sorbanel_Model_Type& model);
std::vector<float> Outer_Product(std::span<const float> u, std::span<const float> v);
/// Scattering power of an atom: Z for X-rays (0), the neutron length for neutrons (1).
float Scattering_Power(int32_t radiation, std::string_view label);

// ---------------------------------------------------------------------------
// G(r)
// ---------------------------------------------------------------------------
void Lattice_Translations(const Cell_Type& cell, float rmin, float rmax, int32_t& count,
                          std::vector<std::array<float, 3>>& translations, float* dmax = nullptr);
inline void Get_Lattice_Translations(const Cell_Type& cell, float rmin, float rmax, int32_t& count,
                                     std::vector<std::array<float, 3>>& translations, float* dmax = nullptr) {
  Lattice_Translations(cell, rmin, rmax, count, translations, dmax);
}
void Compute_PDF(Sorbanel_Model_Type& model, int32_t pattern_index, int32_t phase_index, PDF_Pattern_Type& pattern);
void Get_Time_Unit(float seconds, float& factor, std::string& unit);
inline void CPU_TIME_UNITS(float seconds, float& factor, std::string& unit) { Get_Time_Unit(seconds, factor, unit); }
void Size_Distribution_Envelope(std::span<const float> r, float size, int32_t p, std::vector<float>& f,
                                std::vector<float>* dfdd = nullptr);
inline void Particle_Size_Envelope(std::span<const float> r, float size, int32_t p, std::vector<float>& f,
                                   std::vector<float>* dfdd = nullptr) {
  Size_Distribution_Envelope(r, size, p, f, dfdd);
}
/// The Qmax termination of a calculated curve on a grid of step dr.
void Qmax_Termination(std::vector<float>& g, float qmax, float dr);

void Update_PDF_From_Histograms(Sorbanel_Model_Type& model);
void Set_Pair_Type_Tensors(const Atom_Site_List_Type& atoms, const Cell_Type& cell, Pair_Table_Type& table);
void Calc_All_Gaussians(Sorbanel_Model_Type& model, const std::vector<std::vector<float>>& distance,
                        const std::vector<std::vector<float>>& fwhm, std::span<const float> type_weight,
                        const std::vector<std::vector<int32_t>>& multiplicity, std::span<const int32_t> count);
/// data: rows of (Q, f(Q), ...); the result replaces the module pattern's Gobs.
void Fourier_Transform_Data(Sorbanel_Model_Type& model, const std::vector<std::array<float, 2>>& data);
/// The sine transform of rows (Q, y(Q)) to G(r) on the transform's own grid (r_grid, nr_grid
/// values), with its own window settings; the result in gr_ft.
void FT_DATA_TO_GR(Sorbanel_Model_Type& model, const std::vector<std::array<float, 2>>& data);

// ---------------------------------------------------------------------------
// The model of the fit
// ---------------------------------------------------------------------------
/// Area-normalised Gaussians of full width h at the offsets x (result sized as x).
void GAUSS_FWHM(std::span<const float> x, float h, std::span<float> result);
std::vector<float> GAUSS_FWHM_ALLOC(std::span<const float> x, float h);

/// Gcalc of every pattern from every phase; with `jacobian` (rows: the points of all
/// patterns in pattern order, columns: refinement codes) the derivatives of Gcalc are added
/// to the columns of the coded parameters.
void Calc_Model_Gr(Sorbanel_Model_Type& model, orvl::Real_Matrix_Type* jacobian = nullptr);
inline void Compute_Patterns_GR(Sorbanel_Model_Type& model, orvl::Real_Matrix_Type* jacobian = nullptr) {
  Calc_Model_Gr(model, jacobian);
}
/// The earlier form of the model: no size envelope, no sharpening, a fixed margin of 0.5 A.
void Calc_Model_Gr_Plain(Sorbanel_Model_Type& model, orvl::Real_Matrix_Type* jacobian = nullptr);

/// Entry numbers (from 1) of the non-atomic list: k = 1..3 of pattern p, k = 1..11 of phase q.
inline constexpr int32_t Pattern_Entries = 3, Phase_Entries = 11;
enum Phase_Entry : int32_t {
  Entry_Xfract = 1, Entry_Delta1, Entry_Delta2, Entry_Cell_A, Entry_Cell_B, Entry_Cell_C, Entry_Cell_Alpha,
  Entry_Cell_Beta, Entry_Cell_Gamma, Entry_Size, Entry_Sharpf
};
enum Pattern_Entry : int32_t { Entry_Scalef = 1, Entry_Qdamp, Entry_Qbroad };
int32_t Pattern_Entry_Of(int32_t pattern, int32_t k);
int32_t Phase_Entry_Of(const Sorbanel_Model_Type& model, int32_t phase, int32_t k);
/// The unit cell of phase q (its cell divided by the super-cell multipliers).
Cell_Type Unit_Cell_Of(const Sorbanel_Model_Type& model, int32_t phase);

/// Carries the refinable vector into the model: mode "v" values, "s" (or none) shifts,
/// any other only the standard deviations.
void Set_PDF_Model_From_Vector(Sorbanel_Model_Type& model, std::optional<std::string_view> mode = std::nullopt);
inline void Vector_To_Model(Sorbanel_Model_Type& model, std::optional<std::string_view> mode = std::nullopt) {
  Set_PDF_Model_From_Vector(model, mode);
}
/// The crystal-system constraints on the cell entries of phase k.
void Constrain_Phase_Cell(Sorbanel_Model_Type& model, int32_t k);

/// Works out the free flags and, with a unit, lists every parameter with code and flag.
void List_All_Parameters(Sorbanel_Model_Type& model, std::optional<int32_t> unit = std::nullopt);

/// The model function of the fit (flag 1 residuals at x, 2 Jacobian at the model).
void PDF_Cost_Function(Sorbanel_Model_Type& model, int32_t m, int32_t n, std::span<const float> x,
                       std::span<float> fvec, orvl::Real_Matrix_Type& fjac, int32_t& flag);
inline void PDF_Model_Function(Sorbanel_Model_Type& model, int32_t m, int32_t n, std::span<const float> x,
                               std::span<float> fvec, orvl::Real_Matrix_Type& fjac, int32_t& flag) {
  PDF_Cost_Function(model, m, n, x, fvec, fjac, flag);
}
/// The number of observations of the fit: the points of all patterns and the restraints.
int32_t PDF_Observations(const Sorbanel_Model_Type& model);

/// The refinement set-up; true when a refinement was asked for. With `vary_lines` the VARY
/// lines are handed back.
bool Init_PDF_Refinement(Sorbanel_Model_Type& model, std::optional<int32_t> unit,
                         std::vector<std::string>* vary_lines = nullptr);
inline bool Read_Refinement_Instructions(Sorbanel_Model_Type& model, std::optional<int32_t> unit,
                                         std::vector<std::string>* vary_lines = nullptr) {
  return Init_PDF_Refinement(model, unit, vary_lines);
}
/// Steps 3 and 4 of the set-up for `count` entries: the angle tables and the non-atomic list.
void Init_NonAtomic_Parameters(Sorbanel_Model_Type& model, int32_t count);
/// Switches off the distance or angle restraints of phase q: its count and its entries go.
void Remove_Phase_Restraints(Sorbanel_Model_Type& model, int32_t phase, bool distances);

// ---------------------------------------------------------------------------
// Restraints
// ---------------------------------------------------------------------------
/// Distance restraints first..last (from 1) of the library's list, rows from `row` (from 1):
/// residuals (obs - calc) / sigma and their sum of squares, or (residuals absent) their
/// derivatives with respect to the refined coordinates in the Jacobian.
void Eval_Distance_Restraints(int32_t first, int32_t last, int32_t row, const Cell_Type& cell,
                              const Atom_Site_List_Type& atoms, const Space_Group_Type& group,
                              std::span<float>* residuals, float* sum, orvl::Real_Matrix_Type* jacobian);
void Eval_Angle_Restraints(int32_t first, int32_t last, int32_t row, const Cell_Type& cell,
                           const Atom_Site_List_Type& atoms, const Space_Group_Type& group,
                           std::span<float>* residuals, float* sum, orvl::Real_Matrix_Type* jacobian);
inline void Distance_Restraint_Residuals(int32_t first, int32_t last, int32_t row, const Cell_Type& cell,
                                         const Atom_Site_List_Type& atoms, const Space_Group_Type& group,
                                         std::span<float>* residuals, float* sum, orvl::Real_Matrix_Type* jacobian) {
  Eval_Distance_Restraints(first, last, row, cell, atoms, group, residuals, sum, jacobian);
}
inline void Angle_Restraint_Residuals(int32_t first, int32_t last, int32_t row, const Cell_Type& cell,
                                      const Atom_Site_List_Type& atoms, const Space_Group_Type& group,
                                      std::span<float>* residuals, float* sum, orvl::Real_Matrix_Type* jacobian) {
  Eval_Angle_Restraints(first, last, row, cell, atoms, group, residuals, sum, jacobian);
}
void Torsion_Restraints_Chi2(const Cell_Type& cell, const Atom_Site_List_Type& atoms, const Space_Group_Type& group,
                             float& sum);
void Angle_Fractional(const orvl::Atom_Vector& x1, const orvl::Atom_Vector& x0, const orvl::Atom_Vector& x2,
                      const orvl::Cell_Matrix& g, float& angle);

// ---------------------------------------------------------------------------
// The refined job file
// ---------------------------------------------------------------------------
void WRITE_REFINED_QKD(Sorbanel_Model_Type& model, const std::string& file_name, std::optional<float> chi2);
inline void Write_Refined_QKD(Sorbanel_Model_Type& model, const std::string& file_name, std::optional<float> chi2) {
  WRITE_REFINED_QKD(model, file_name, chi2);
}

// ---------------------------------------------------------------------------
// Output files
// ---------------------------------------------------------------------------
void Write_Pairs_File(Sorbanel_Model_Type& model, int32_t p, int32_t q, const std::string* file_name = nullptr);
void Write_Calculated_GR(const PDF_Pattern_Type& pattern, const std::string& file_name);
void Write_PDF_Prf(Sorbanel_Model_Type& model, const PDF_Pattern_Type& pattern, const std::string& base_name);
void Write_PDF_Vesta(Sorbanel_Model_Type& model);
void Write_Sharpened_Distances(Sorbanel_Model_Type& model, const std::string& output_code, bool listing);
void List_Intra_Distances(Sorbanel_Model_Type& model, int32_t phase, int32_t& count, std::vector<float>& distances,
                          std::vector<std::string>& label1, std::vector<std::string>& label2);

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------
void Write_Banner(std::optional<int32_t> unit = std::nullopt);
/// One run on the command-line words (without the program name). A stop throws Sorbanel_Stop.
void Run_Sorbanel(const std::vector<std::string>& args);

}  // namespace sorbanel
