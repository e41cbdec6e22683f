// instrument.hpp
// The current diffractometer and crystal orientation, the data and temporary
// folders of the raw data files, and the error state of the instrument-data
// module.
//
// - Current_Instrument describes the diffractometer in use (detector, motors,
//   limits, geometry code); Current_Orientation holds the orientation matrix UB,
//   its inverse and the wavelength. Both are filled by Load_Default_Instrument
//   (a built-in four-circle or Laue instrument) or by the definition-file reader;
//   the orientation changes only through Update_Current_Instrm_UB.
// - Texts are fixed-length and blank-padded; a record never written holds blanks.
// - A failing routine sets Instrument_Error() and Instrument_Error_Text() and returns;
//   the caller tests the flag. Clear_Instrument_Error clears them.
// - Module state is per thread and lives for the whole run.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/patterns/diffraction_patterns.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
inline constexpr int32_t Max_Angular_Motors = 15;
inline constexpr int32_t Max_Displacement_Motors = 10;
inline constexpr int32_t Max_Time_Intervals = 10;

/// Identity of single precision.
inline constexpr Matrix_3<float> Identity_3x3_sp{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

/// N motor names of 12 blanks.
template <std::size_t N>
std::array<std::string, N> Blank_Names() {
  std::array<std::string, N> a;
  a.fill(std::string(12, ' '));
  return a;
}

/// One diffractometer. Texts are blank-padded to their lengths (info 80, name 12,
/// geom 15, bl_frame 6, dist_units 4, rot_order 3, angl_units 4, det_type 30,
/// motor names 12).
struct Diffractometer_Type {
  std::string info = std::string(80, ' ');
  std::string name = std::string(12, ' ');
  /// An instrument is a Laue instrument when geom holds "Laue" anywhere (case-sensitive).
  std::string geom = std::string(15, ' ');
  std::string bl_frame = std::string(6, ' ');
  std::string dist_units = std::string(4, ' ');
  std::string rot_order = std::string(3, ' ');
  std::string angl_units = std::string(4, ' ');
  std::string det_type = std::string(30, ' ');
  float dist_det = 0.0f;
  float wave = 0.0f;
  float wave_min = 0.0f;
  float wave_max = 0.0f;
  float vert_size = 0.0f;
  float horiz_size = 0.0f;
  float anode_gap = 0.0f;    // vertical pixel spacing
  float cathode_gap = 0.0f;  // horizontal pixel spacing
  int32_t num_vert_pixels = 0;
  int32_t num_horiz_pixels = 0;
  bool tilted = false;
  Matrix_3<float> tilt_matrix{};
  std::array<float, 2> gn_centre{};
  std::array<float, 3> tilt_angles{};
  int32_t geom_code = 0;
  int32_t ipsd = 0;
  /// Column j holds the components of the basis vector ej.
  Matrix_3<float> setting{};
  bool limits_given = false;
  std::array<float, 2> gamma_plus_limits{};
  std::array<float, 2> gamma_minus_limits{};
  std::array<float, 2> nu_limits{};
  float resol = 0.0f;
  std::array<float, 2> x_limits{};
  std::array<float, 2> z_limits{};
  int32_t num_ang = 0;
  std::array<std::string, Max_Angular_Motors> ang_names = Blank_Names<Max_Angular_Motors>();
  /// Per motor: minimum [i][0] and maximum [i][1].
  std::array<std::array<float, 2>, Max_Angular_Motors> ang_limits{};
  std::array<float, Max_Angular_Motors> ang_offsets{};
  std::array<float, Max_Angular_Motors> ang_velocity{};
  int32_t num_disp = 0;
  std::array<std::string, Max_Displacement_Motors> disp_names = Blank_Names<Max_Displacement_Motors>();
  std::array<std::array<float, 2>, Max_Displacement_Motors> disp_limits{};
  std::array<float, Max_Displacement_Motors> disp_offsets{};
  std::array<float, 3> det_offsets{};
  bool range_time_given = false;
  /// range_time[motor][interval][element]: up to ten intervals per angular motor.
  std::vector<std::array<std::array<float, 2>, Max_Time_Intervals>> range_time;
  /// alphas[horizontal pixel][vertical pixel]: efficiency of each detector pixel.
  std::vector<std::vector<float>> alphas;
  bool alphas_given = false;
  /// The efficiency file named by ALPHA_FILE (512 characters).
  std::string alpha_file = std::string(512, ' ');
  bool res_surface_given = false;
  int32_t res_num_cols = 0;
  int32_t res_num_rows = 0;
  /// res_surface[row][column].
  std::vector<std::vector<float>> res_surface;
};

/// The orientation of the crystal on the current instrument.
struct Orientation_Type {
  bool orient_set = false;
  float wave = 0.0f;
  Matrix_3<float> ub{};
  Matrix_3<float> ub_inv{};
  /// The matrix that premultiplied the UB given to Update_Current_Instrm_UB (identity when none).
  Matrix_3<float> setting_matrix{};
};

/// One raw data file (numor) of a powder instrument. Step_Params[f] holds the
/// values of frame f (counting time, monitor, total counts, then the angles);
/// Counts[f] the counts of every cell of frame f. An empty table is unallocated.
struct Powder_Numor_Type {
  int32_t Numor = 0;
  int32_t Principal_Angle = 0;
  int32_t Calc_Angle_Type = 0;
  std::string Header = std::string(32, ' ');
  std::string Instrm = std::string(12, ' ');
  std::string Title = std::string(32, ' ');
  std::string Scan_Type = std::string(8, ' ');
  std::array<float, 5> Angles{};  // phi, chi, omega, gamma, psi
  std::array<float, 3> Scans{};   // start, step, width
  float Monitor = 0.0f;
  float Time = 0.0f;
  float Wave = 0.0f;
  /// Set point, regulation and sample temperatures (K), voltmeter, magnetic field.
  std::array<float, 5> Conditions{};
  int32_t Num_Pixels = 0;
  int32_t Num_Frames = 0;
  int32_t Num_Angles = 0;
  std::array<int32_t, 11> Desc_Ints{};
  std::vector<std::vector<float>> Step_Params;
  std::vector<std::vector<float>> Counts;
};

/// One raw data file (numor) of a single-crystal instrument; tables as in
/// Powder_Numor_Type (a frame of a two-dimensional detector is one Counts[f]).
struct SXTAL_Numor_Type {
  std::string File_Name = std::string(512, ' ');
  int32_t Numor = 0;
  int32_t Principal_Angle = 0;
  int32_t Calc_Angle_Type = 0;
  std::string Header = std::string(32, ' ');
  std::string Instrm = std::string(12, ' ');
  std::string Title = std::string(60, ' ');
  std::string Scan_Type = std::string(8, ' ');
  std::array<float, 3> HKL_Min{};
  std::array<float, 3> HKL_Max{};
  std::array<float, 5> Angles{};
  Matrix_3<float> UB{};
  std::array<float, 3> Delta_HKL{};
  std::array<float, 3> Scans{};
  float Preset = 0.0f;
  float Wave = 0.0f;
  float Aux_Param = 0.0f;
  float Coupling_Factor = 0.0f;
  std::array<float, 5> Conditions{};
  int32_t Num_Pixels = 0;
  int32_t Num_Frames = 0;
  int32_t Num_Angles = 0;
  std::array<int32_t, 11> Desc_Ints{};
  int32_t Num_Header_Lines = 0;
  int32_t Num_Frame_Lines = 0;
  std::vector<int32_t> Selected_Frames;
  std::vector<std::vector<float>> Step_Params;
  std::vector<std::vector<float>> Counts;
};

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------
inline thread_local Diffractometer_Type Current_Instrument;
/// Set by Load_Default_Instrument and by the definition-file reader; nothing clears it.
inline thread_local bool Current_Instrument_Set = false;
inline thread_local Orientation_Type Current_Orientation;

// Error state of the module: the text is blank-padded to its 150 characters.
inline constexpr std::size_t Instrument_Error_Text_Length = 150;
inline thread_local Error_Record_Type Instrument_Error_Record{Instrument_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Instrument_Error() { return Instrument_Error_Record.Flag; }
inline const std::string& Instrument_Error_Text() { return Instrument_Error_Record.Text; }
inline void Set_Instrument_Error(std::string_view message) { Instrument_Error_Record.Set(message); }
inline void Clear_Instrument_Error() { Instrument_Error_Record.Clear(); }

/// Folder of the raw data files, ending with '/' once initialised.
inline thread_local std::string Data_Directory;
/// Temporary folder into which compressed data files are unpacked, ending with '/'.
inline thread_local std::string Temp_Directory;
inline thread_local bool Data_Directory_Exists = false;
inline thread_local bool Temp_Directory_Exists = false;

// ---------------------------------------------------------------------------
// Current instrument and orientation
// ---------------------------------------------------------------------------
/// True when geom holds "Laue" (case-sensitive, anywhere).
bool Is_Laue_Instrument(const Diffractometer_Type& instrument);

/// Puts Current_Instrument into the state a definition file is read from:
/// geometry "Eulerian_4C", frame "z-up", units "mm" and "deg", wavelengths 0.5,
/// limits of a standard detector, identity matrices, unit motor velocities. The
/// growable tables, the orientation and Current_Instrument_Set are left as they are.
void Reset_Current_Instrument();

/// Installs the built-in four-circle instrument (no kind) or, when `kind` is
/// passed whatever its content, the built-in Laue instrument with `wave_limits`
/// (minimum, maximum; 0.7 and 5.5 when absent), a default orientation matrix,
/// and sets Current_Instrument_Set.
void Load_Default_Instrument(std::optional<std::string_view> kind = std::nullopt,
                             std::optional<std::array<float, 2>> wave_limits = std::nullopt);

/// Stores an orientation: ub = M ub when the setting matrix M is given (M kept
/// as setting_matrix, identity otherwise), its inverse by cofactors (zero for a
/// singular matrix), the wavelength, and orient_set.
void Update_Current_Instrm_UB(float wave, const Matrix_3<float>& ub,
                              std::optional<Matrix_3<float>> setting = std::nullopt);

/// Writes the instrument and orientation on `unit` (the standard output when
/// absent): the listing, or with `file_form` the keyword lines of a definition file.
void Write_Current_Instrument(std::optional<int32_t> unit = std::nullopt, bool file_form = false);

// ---------------------------------------------------------------------------
// Numor records
// ---------------------------------------------------------------------------
/// Empties the record and stores the sizes (0 when absent); Step_Params
/// (num_angles rows) and Counts (num_pixels cells) of num_frames frames are
/// allocated as zeros when the frame count and the table's own size are positive.
void Init_Powder_Numor(Powder_Numor_Type& numor, std::optional<int32_t> num_angles = std::nullopt,
                       std::optional<int32_t> num_pixels = std::nullopt,
                       std::optional<int32_t> num_frames = std::nullopt);
void Init_SXTAL_Numor(SXTAL_Numor_Type& numor, std::optional<int32_t> num_angles = std::nullopt,
                      std::optional<int32_t> num_pixels = std::nullopt,
                      std::optional<int32_t> num_frames = std::nullopt);
/// Replaces `numors` by max(n, 0) records initialised with the three sizes.
void Allocate_Powder_Numors(int32_t n, int32_t num_pixels, int32_t num_angles, int32_t num_frames,
                            std::vector<Powder_Numor_Type>& numors);
void Allocate_SXTAL_Numors(int32_t n, int32_t num_pixels, int32_t num_angles, int32_t num_frames,
                           std::vector<SXTAL_Numor_Type>& numors);

/// The counts of frame `frame` (from 1) arranged as image[i][j], with the extents
/// the caller gave `image` (all rows of equal length), after the layout of the
/// instrument `instrument` (case and trailing blanks ignored). The integer form
/// truncates (K6, K23) or rounds the counts. Refuses an unknown or unreadable
/// instrument, a frame out of range, and an image larger than a frame, through
/// the error state; the image is then all zero.
void Get_Counts(int32_t frame, const SXTAL_Numor_Type& numor, std::string_view instrument,
                std::vector<std::vector<int32_t>>& image);
void Get_Counts(int32_t frame, const SXTAL_Numor_Type& numor, std::string_view instrument,
                std::vector<std::vector<float>>& image);

/// Short header of a powder numor on `unit` (standard output when absent).
void Write_HeaderInfo_Powder_Numor(const Powder_Numor_Type& numor, std::optional<int32_t> unit = std::nullopt);
/// Full report of a powder numor, with the counts of every frame, ten a line.
void Write_Powder_Numor_Info(const Powder_Numor_Type& numor, std::optional<int32_t> unit = std::nullopt);
/// Header of a single-crystal numor with its orientation matrix.
void Write_HeaderInfo_SXTAL_Numor(const SXTAL_Numor_Type& numor, std::optional<int32_t> unit = std::nullopt);
/// Full report of a single-crystal numor, one line per frame.
void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& numor, std::optional<int32_t> unit = std::nullopt);

// ---------------------------------------------------------------------------
// Data and temporary folders, error state
// ---------------------------------------------------------------------------
/// Data_Directory from VELDUINDATA, else $XDG_DATA_HOME/velduindata (XDG_DATA_HOME
/// defaulting to .local/share in the home folder), ending with '/'; and whether it exists.
void Init_Data_Directory();
/// Temp_Directory from TMPDIR, TEMP, TMP, else the system's temporary folder,
/// ending with '/'; and whether it exists.
void Init_Temp_Directory();
/// Init_Data_Directory, then Init_Temp_Directory.
void Init_Instrm_Data_Directories();


// ---------------------------------------------------------------------------
// Detector calibrations of the powder instruments
// ---------------------------------------------------------------------------
/// The calibration of a multidetector: the angular position of each detector
/// and, per point p and detector d, efficiency[p][d] and whether the point is
/// used, active[p][d]. A cleared record has no name, counts 0 and no tables.
struct Detector_Calibration_Type {
  std::string cal_instrument = std::string(12, ' ');
  int32_t num_detectors = 0;
  int32_t num_points = 0;
  std::vector<float> det_position;
  std::vector<std::vector<float>> efficiency;
  std::vector<std::vector<bool>> active;
};

/// The Dovex cells in increasing order of position (cell numbers from 1), left
/// by the last Dovex calibration read; the Dovex conversion reads it.
inline thread_local std::vector<int32_t> Dovex_Cell_Order;

/// Reads the calibration file of the instrument named (ABREL, CADRO, ESKOR or
/// DOVEX in any case, trailing blanks ignored). Clears the error state, sets it
/// for an unknown instrument or a file its reader refuses.
void Read_Calibration_File(const std::string& file_name, std::string_view instrument,
                           Detector_Calibration_Type& calibration);
/// Line 3: the 25 detector positions; line 4: their efficiencies (a negative
/// one makes the detector inactive).
void Read_Calibration_Abrel(const std::string& file_name, Detector_Calibration_Type& calibration);
/// 128 detectors of 128 cells: blocks after the lines holding "angles",
/// "zones" (active cell ranges of two detectors a line) and "efficiencies".
void Read_Calibration_Cadro(const std::string& file_name, Detector_Calibration_Type& calibration);
/// 9 detectors of 64 points: "angles" (index, position a line) and "effic"
/// (detector, point, efficiency a line) blocks; "#" lines and blank lines skipped.
void Read_Calibration_Eskor(const std::string& file_name, Detector_Calibration_Type& calibration);
/// The number of cells in parentheses on the first line, then the positions
/// and the efficiencies in free format; efficiencies are stored as their
/// reciprocals (0 or less: the cell is inactive), and Dovex_Cell_Order is set.
void Read_Calibration_Dovex(const std::string& file_name, Detector_Calibration_Type& calibration);


// ---------------------------------------------------------------------------
// Sectioned numors
// ---------------------------------------------------------------------------
/// One section of named parameters: names of 40 characters and their values
/// (count of each, except the counts section of a Dovex numor, which holds the
/// single name " N. of Counts" and all the counts).
template <class T>
struct Numor_Section_Type {
  int32_t count = 0;
  std::vector<std::string> names;
  std::vector<T> values;
};

/// A numor whose header is grouped into named sections.
struct Sectioned_Numor_Type {
  int32_t numor = 0;
  std::string instrument = std::string(12, ' ');
  std::string exp_name = std::string(10, ' ');
  std::string date = std::string(20, ' ');
  std::string title = std::string(80, ' ');
  Numor_Section_Type<std::string> sample_info;      // 1: values of 80 characters
  Numor_Section_Type<float> optics_reactor;         // 2: diffractometer optics and reactor
  Numor_Section_Type<float> monochromator_motors;   // 3
  Numor_Section_Type<float> diffractometer_motors;  // 4
  Numor_Section_Type<float> detector_das;           // 5: detector and acquisition system
  Numor_Section_Type<int32_t> acquisition_flags;    // 6
  Numor_Section_Type<float> acquisition_params;     // 7
  Numor_Section_Type<float> sample_status;          // 8
  Numor_Section_Type<int32_t> counts_info;          // 9
  Numor_Section_Type<float> further;                // 10: kept by the reader, not listed
};

/// The "#### Numor Information ####" block on `unit` (standard output when
/// absent): identity and sample information, then every section for Dovex,
/// the acquisition and counts sections for Belsk.
void Write_Numor_Information(const Sectioned_Numor_Type& numor, std::optional<int32_t> unit = std::nullopt);


// ---------------------------------------------------------------------------
// Lettered blocks of numor files
// ---------------------------------------------------------------------------
// A block starts at a separator line whose first ten characters are one
// letter ten times (R, A, S, F, I, J, V: kinds 1 to 7) and runs to the line
// before the next separator. Kinds R to J have a header line of ten I8
// fields; the header gives the number of text lines that follow it. Line
// numbers count from 1.

inline constexpr int32_t Numor_Block_Kinds = 7;
inline constexpr int32_t Block_R = 1, Block_A = 2, Block_S = 3, Block_F = 4, Block_I = 5, Block_J = 6, Block_V = 7;
/// Length of the kept text lines of a block.
inline constexpr std::size_t Numor_Line_Length = 80;

/// Separators of each kind in the text counted last (index: kind - 1).
inline thread_local std::array<int32_t, Numor_Block_Kinds> NBlocks_Numor{};
/// Numor_Block_Lines[kind - 1][occurrence - 1] = {separator line, last line}
/// (0 where none); every kind holds as many occurrences as the most frequent;
/// empty when the text has no separator.
inline thread_local std::array<std::vector<std::array<int32_t, 2>>, Numor_Block_Kinds> Numor_Block_Lines;
/// Text lines of the block read last (80 characters, no more than the text
/// holds) and the count its header announced.
inline thread_local std::vector<std::string> Block_Text_Lines;
inline thread_local int32_t NBlock_Text_Lines = 0;
/// Values of the F block read last and the count it announced.
inline thread_local std::vector<float> Block_Real_Values;
inline thread_local int32_t NBlock_Real_Values = 0;
/// Values of the I or J block read last and the count it announced.
inline thread_local std::vector<int32_t> Block_Int_Values;
inline thread_local int32_t NBlock_Int_Values = 0;

/// The block kind (1 to 7) of a separator line, 0 for any other line.
int32_t Numor_Block_Kind(std::string_view line);
/// Sets NBlocks_Numor from lines 1 to n.
void Count_Numor_Blocks(const std::vector<std::string>& lines, int32_t n);
/// Builds Numor_Block_Lines from NBlocks_Numor.
void Locate_Numor_Blocks(const std::vector<std::string>& lines, int32_t n);
/// The numor number and the third header value; the text lines.
void Read_Block_R(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t& numor,
                  int32_t& third);
/// The character count and the text of its data lines, each followed by a
/// line feed, cut to `text_length`.
void Read_Block_A(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t& num_chars,
                  std::string& text, std::size_t text_length = Numor_Line_Length);
/// Header values 1 to 4 and 6; the text lines.
void Read_Block_S(const std::vector<std::string>& lines, int32_t first, int32_t last, std::array<int32_t, 5>& values);
/// Block_Real_Values: five F16.8 values a line.
void Read_Block_F(const std::vector<std::string>& lines, int32_t first, int32_t last);
/// Block_Int_Values: ten I8 values a line.
void Read_Block_I(const std::vector<std::string>& lines, int32_t first, int32_t last);
/// Block_Int_Values: eight I10 values a line.
void Read_Block_J(const std::vector<std::string>& lines, int32_t first, int32_t last);
/// The lines after the separator up to and including `last` as text lines.
void Read_Block_V(const std::vector<std::string>& lines, int32_t first, int32_t last);


// ---------------------------------------------------------------------------
// Powder numor readers
// ---------------------------------------------------------------------------
/// True while a reader runs for a header-only request: it stops before the counts.
inline thread_local bool Header_Only_Mode = false;
/// The most cells (pixels times frames) a numor record takes from a file.
inline constexpr int64_t Max_Numor_Cells = int64_t{1} << 26;

/// The reader key of an instrument named as the users name it (Abrel K3P, Belsk K3R,
/// Cadro K5R, Eskor K8, Dovex K74, Fenlo K6, Gavro K23, Istrel K28; any case, blanks
/// around ignored); blank for a name without a reader.
std::string Numor_Reader_Key(std::string_view instrument_name);

/// Reads a powder numor with the reader of the instrument (K3P, K3R, K5R, K8,
/// K74: the first four characters of the name, any case); a blank file or
/// instrument name leaves the record reset. A compressed ".Z" file is refused.
/// With `header_only` the readers stop before the counts.
void Read_Powder_Numor(const std::string& file_name, std::string_view instrument, Powder_Numor_Type& numor,
                       bool header_only = false);
void Read_Numor_K3P(const std::string& file_name, Powder_Numor_Type& numor);
void Read_Numor_K3R(const std::string& file_name, Powder_Numor_Type& numor);
void Read_Numor_K5R(const std::string& file_name, Powder_Numor_Type& numor);
/// K8: nine banks of 64 cells, one frame a bank.
void Read_Numor_K8(const std::string& file_name, Powder_Numor_Type& numor);
/// K74: one frame of the cells of the J block over 160 degrees.
void Read_Numor_K74(const std::string& file_name, Powder_Numor_Type& numor);

/// Named values: Count entries, names of 40 characters.
template <class T>
struct Labelled_Set_Type {
  int32_t Count = 0;
  std::vector<std::string> Names;
  std::vector<T> Values;
};
using Labelled_Texts_Type = Labelled_Set_Type<std::string>;
using Labelled_Reals_Type = Labelled_Set_Type<float>;
using Labelled_Ints_Type = Labelled_Set_Type<int32_t>;

/// A K74 numor with every value of its F and J blocks named.
struct Labelled_Numor_Type {
  int32_t Numor = 0;
  std::string Instrument;  // 4 characters
  std::string Header_1;    // 10 characters
  std::string Header_2;    // 20 characters
  std::string Title;       // 80 characters
  Labelled_Texts_Type Experiment;
  Labelled_Reals_Type F_Block_1, F_Block_2, F_Block_3, F_Block_4;
  Labelled_Reals_Type Spare_Set_1;
  Labelled_Reals_Type F_Block_5, F_Block_6;
  Labelled_Ints_Type J_Block;
  Labelled_Reals_Type Spare_Set_2;
};

/// A K74 numor into the labelled record: the values of F#1 to F#6 with the
/// names their text lines give, the counts of J#1, and the experiment texts.
void Read_Labelled_Numor_K74(const std::string& file_name, Labelled_Numor_Type& numor);


// ---------------------------------------------------------------------------
// Numors summed into patterns
// ---------------------------------------------------------------------------
// Numor lists: positions 1 to n of `numors` (no more than it holds) take part
// where `active` is true. A numor whose monitor (or frame monitor, or time)
// would divide its counts by zero is left out with the error state naming it;
// the others are still summed.

/// The active numors of a position-sensitive detector summed cell by cell
/// (each count divided by its cell's efficiency with a calibration); all must
/// share the wavelength and start angle within 0.1.
void Adding_Numors_PSD_Numors(const std::vector<Powder_Numor_Type>& numors, int32_t n, const std::vector<bool>& active,
                              Powder_Numor_Type& sum, const Detector_Calibration_Type* calibration = nullptr);
/// Frame 1 of a numor as a pattern, one point per cell, variances equal to the
/// counts; normalised to the monitor `vnorm` (a counting time |vnorm| when
/// negative). With a calibration the abscissae may come from the cell
/// positions, or the cells in calibrated order (Dovex_Cell_Order).
void Numor_To_Diffpattern(const Powder_Numor_Type& numor, Diffraction_Pattern_Type& pat,
                          std::optional<float> vnorm = std::nullopt,
                          const Detector_Calibration_Type* calibration = nullptr, bool use_cal_positions = false,
                          bool use_cal_order = false);
/// The active numors as one pattern, summed by the method of the first one's
/// instrument (K3R, K74: cell by cell; K3P, K8: averaged splines of every curve
/// on a regular grid), its title ending with the numbers of the first and last.
void Adding_Numors_Diffpattern(const std::vector<Powder_Numor_Type>& numors, int32_t n,
                               const std::vector<bool>& active, Diffraction_Pattern_Type& pat,
                               std::optional<float> vnorm = std::nullopt, std::optional<int32_t> detector = std::nullopt,
                               const Detector_Calibration_Type* calibration = nullptr,
                               bool use_cal_positions = false, bool use_cal_order = false);
/// K8 numors: the splines of the 9 x 64 cells of every numor averaged on a
/// grid of 0.125 degrees; `detector` keeps one bank.
void ADDING_NUMORS_K8_DIFFPATTERN(const std::vector<Powder_Numor_Type>& numors, int32_t n,
                                  const std::vector<bool>& active, Diffraction_Pattern_Type& pat,
                                  std::optional<float> vnorm = std::nullopt,
                                  std::optional<int32_t> detector = std::nullopt,
                                  const Detector_Calibration_Type* calibration = nullptr);
/// K3P numors: the spline of every counter over the frames, averaged on the
/// grid of the first active numor's step.
void ADDING_NUMORS_K3P_DIFFPATTERN(const std::vector<Powder_Numor_Type>& numors, int32_t n,
                                   const std::vector<bool>& active, Diffraction_Pattern_Type& pat,
                                   std::optional<float> vnorm = std::nullopt,
                                   const Detector_Calibration_Type* calibration = nullptr);


// ---------------------------------------------------------------------------
// Numor files in the data tree
// ---------------------------------------------------------------------------
// The tree: Data_Directory, a cycle folder ("243": year 24, cycle 3), "data" or
// "data-1", the instrument folder (its name in lower case), for some
// instruments a sub-folder of the numor's second digit ("k74_1"), and the file
// named by the six-digit numor, possibly compressed as ".Z".

/// Folder of the numors of one instrument, ending with '/' once set.
inline thread_local std::string Instrm_Directory;
inline thread_local bool Instrm_Directory_Exists = false;
/// Folder of the instrument-geometry files, ending with '/' once set.
inline thread_local std::string Instrm_Geometry_Directory;
inline thread_local bool Instrm_Geometry_Directory_Exists = false;
/// The program and options that write a ".Z" file uncompressed to standard
/// output (the file is added as the last argument); "7z e -y -so" when blank.
inline thread_local std::string Uncompress_Command;
/// The cycle being tried by the search: two-digit year and cycle 1 to 7.
inline thread_local int32_t Cycle_Year = 0;
inline thread_local int32_t Cycle_Number = 0;
/// The numor file last extracted into Temp_Directory, removed by the reader
/// that reads it ("" when none is waiting).
inline thread_local std::string Extracted_Numor_File;

/// The path of numor `numor` of the instrument, tried in the cycle folder of
/// (year, cycle) when both are given, then "data", "data-1", then the cycles
/// from the current one back to 1973; a compressed file is extracted into
/// Temp_Directory and that path returned (`compressed_path` gets the ".Z"
/// path). A blank path when nothing is found; a failing extraction also sets
/// the error state.
void Locate_Numor_File(int32_t numor, std::string_view instrument, std::string& path,
                       std::optional<int32_t> year = std::nullopt, std::optional<int32_t> cycle = std::nullopt,
                       std::string* compressed_path = nullptr);
/// The next cycle folder back from the current one ("247", "246", ...);
/// restart true starts at the current year's cycle 7, false repeats the
/// current one. Blank once the search reaches 1972.
void Get_Cycle_Name(std::string& name, std::optional<bool> restart = std::nullopt);
/// Extracts the compressed numor `compressed` (a ".Z" file anywhere) into the existing
/// `folder` under its name without ".Z", with the locator's program; the path of the
/// extracted file, or "" with the error state set when the folder is missing or the
/// extraction fails. Remove_Extracted_Numor removes it once read.
std::string Extract_Numor_File(const std::string& compressed, const std::string& folder);
/// Sets Uncompress_Command.
void Set_Uncompress_Command(std::string_view command);
/// Data_Directory from `folder` (blank: the working folder); error state when it does not exist.
void Set_Data_Directory(std::string_view folder);
/// Instrm_Directory: the working folder when given, else the instrument's
/// folder of the cycle (year and cycle given) or of "data"; error state when
/// none is given or the folder does not exist.
void Set_Instrm_Directory(std::optional<std::string_view> working_folder = std::nullopt,
                          std::optional<std::string_view> instrument = std::nullopt,
                          std::optional<int32_t> year = std::nullopt, std::optional<int32_t> cycle = std::nullopt);
/// Instrm_Geometry_Directory (none given: the working folder); error state when it does not exist.
void Set_Instrm_Geometry_Directory(std::optional<std::string_view> folder = std::nullopt);
/// Removes `path` when it is the numor file last extracted (a reader calls it
/// once the file is read).
void Remove_Extracted_Numor(const std::string& path);
/// The cycle folder name of a year (two or four digits) and a cycle: "243" for (24, 3).
std::string Cycle_Text(int32_t year, int32_t cycle);


// ---------------------------------------------------------------------------
// Single-crystal numor readers
// ---------------------------------------------------------------------------
/// Reads a single-crystal numor with the reader of the instrument (K6, K23,
/// K27, K28, K28_HB: the whole name, any case); a blank file or instrument
/// name, a compressed ".Z" file or an unknown instrument leaves the record as
/// it was. `frames` chooses the frames of a K28 frame file.
void Read_SXTAL_Numor(const std::string& file_name, std::string_view instrument, SXTAL_Numor_Type& numor,
                      bool header_only = false, const std::vector<int32_t>* frames = nullptr);
void Read_Numor_K6(const std::string& file_name, SXTAL_Numor_Type& numor);
void Read_Numor_K23(const std::string& file_name, SXTAL_Numor_Type& numor);
void Read_Numor_K27(const std::string& file_name, SXTAL_Numor_Type& numor);
/// A K28 frame file: a header of blocks, then frames that each start with an
/// S separator line. Reads the header when the record holds another file, then
/// the selected frames (all when `frames` is absent; numbers outside 1 to
/// Num_Frames are dropped), column s of Step_Params and Counts holding frame
/// Selected_Frames[s].
void Read_Numor_K28(const std::string& file_name, SXTAL_Numor_Type& numor,
                    const std::vector<int32_t>* frames = nullptr);
/// The number of header lines of a frame file and the length in lines of its first frame.
void Count_Header_Frame_Lines(const std::string& file_name, int32_t& header_lines, int32_t& frame_lines);


// ---------------------------------------------------------------------------
// Current-instrument definition file
// ---------------------------------------------------------------------------
/// Fills Current_Instrument from the keyword lines of a definition file (the
/// form Write_Current_Instrument writes), stores its UBMAT (with SETTING) in
/// Current_Orientation and sets Current_Instrument_Set. On a bad line the
/// error state names the file and the item, and the orientation is unchanged;
/// the state is cleared on entry.
void Read_Current_Instrm(const std::string& file_name);
/// Writes the wavelength and UB into the definition file (kept first as
/// file_name + ".bak"), replacing its WAVE and UBMAT lines or adding them, and
/// stores the orientation. Needs a definition file read before.
void Update_Current_Instrm_File(const std::string& file_name, const Matrix_3<float>& ub, float wave);
/// The counts of frame `frame` (from 1) as image[h][v] of the current
/// instrument's detector, in orientation `code` (1, 2 as stored; 3 stored by
/// columns, horizontally reversed; 4 turned by 180 degrees), optionally
/// multiplied by the pixel efficiencies. Pixels the image or the frame lack are left alone.
void Get_Frame_Image(int32_t frame, int32_t code, const SXTAL_Numor_Type& numor,
                     std::vector<std::vector<float>>& image, bool efficiency = false);

}  // namespace orvl
