// diffraction_patterns.hpp
// The one record of a measured or calculated one-dimensional diffraction pattern, its
// allocation and release, the readers of the plain-text pattern layouts (free format,
// XY-sigma with "XYDATA" and G(r), counter banks, NLS, GSAS, multidetector pairs, counts,
// DMC/HRPT and variable counting time), the writers of the free, counts and "XYDATA"
// layouts, backgrounds, and the analysis of peak widths, merging and noisy points.
//
// The readers take a file unit (library/text/file_units) connected to the file and
// positioned at its start. Every routine that can fail clears the module's error state on
// entry, sets it on failure and returns normally; the caller tests Patterns_Error().
// All arithmetic is single precision, as the files are.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"

namespace orvl {

/// One pattern: texts, scalars, flags and seven point arrays of one element per point.
/// The arrays are 0-based: point i (from 1) is element i - 1. Texts are kept without
/// trailing blanks and cut to their lengths (given beside them) where they are stored.
struct Diffraction_Pattern_Type {
  std::string title;       // 180
  std::string probe_kind;  // 20
  std::string scat_var;    // 20
  std::string legend_x;    // 40
  std::string legend_y;    // 40
  std::string instr;       // 20
  std::string filename;    // 512
  std::string filepath;    // 512
  float xmin = 0.0f;
  float xmax = 0.0f;
  float ymin = 0.0f;
  float ymax = 0.0f;
  float scale = 0.0f;
  float monitor = 0.0f;
  float norm_monitor = 0.0f;
  float count_time = 0.0f;
  float step = 0.0f;
  float tsamp = 0.0f;
  float tset = 0.0f;
  std::int32_t npts = 0;
  bool const_step = false;
  bool has_y = false;
  bool has_ycalc = false;
  bool has_bgr = false;
  bool has_sigma = false;
  bool sigma_is_variance = true;
  bool alloc_x = false;
  bool alloc_y = false;
  bool alloc_ycalc = false;
  bool alloc_bgr = false;
  bool alloc_sigma = false;
  bool alloc_status = false;
  std::array<float, 5> conv_const{};
  std::vector<float> x;
  std::vector<float> y;
  std::vector<float> sigma;  ///< variances while sigma_is_variance, else standard deviations
  std::vector<std::int32_t> point_status;
  std::vector<float> ycalc;
  std::vector<float> bgr;
  std::vector<std::int32_t> n_contrib;
};

inline constexpr std::size_t Pattern_Title_Length = 180;
inline constexpr std::size_t Pattern_Kind_Length = 20;
inline constexpr std::size_t Pattern_Legend_Length = 40;

// Error state of the module: cleared on entry by the routines that set it, set on failure;
// the text is blank-padded to 150 characters.
inline constexpr std::size_t Patterns_Error_Text_Length = 150;
inline thread_local Error_Record_Type Patterns_Error_Record{Patterns_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Patterns_Error() { return Patterns_Error_Record.Flag; }
inline const std::string& Patterns_Error_Text() { return Patterns_Error_Record.Text; }
inline void Set_Patterns_Error(std::string_view message) { Patterns_Error_Record.Set(message); }
inline void Clear_Patterns_Error() { Patterns_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// Record
// ---------------------------------------------------------------------------
/// Allocates every point array with `npts` points (stored in the record first when
/// given): zeros, point_status 1, every has_ and alloc_ flag true. Refuses a count of 0
/// or less (error state set, the record unchanged); does not clear the error state, and
/// returns whether the arrays were allocated.
bool Allocate_Diffraction_Pattern(Diffraction_Pattern_Type& pat, std::optional<std::int32_t> npts = std::nullopt);
/// Frees the arrays a mode names ("DATA", "DATAS", "RIETV", "GRAPH", in any case); any
/// other mode frees nothing. x, y and n_contrib are never freed here.
void Release_Pattern_Arrays(Diffraction_Pattern_Type& pat, std::string_view mode);
/// ymin and ymax over points 1..npts (the largest float and its negative without points).
void Set_Pattern_Y_Limits(Diffraction_Pattern_Type& pat);

// ---------------------------------------------------------------------------
// Line-level helpers of the pattern layouts
// ---------------------------------------------------------------------------
/// True when the first character of `line` is "!" or "#".
bool Is_Pattern_Comment(std::string_view line);
/// Columns a to b (from 1) of `line`, as far as the line reaches.
std::string Line_Columns(std::string_view line, std::size_t a, std::size_t b);
/// The first number read in free format after the first `key` of `line`; nullopt when the
/// key is absent or no number follows it.
std::optional<float> Number_After_Key(std::string_view line, std::string_view key);
/// The text of `line` that starts `skip` characters after the end of the first `key`
/// (0: right after it), left-adjusted and cut to `length`; nullopt without the key.
std::optional<std::string> Text_After_Key(std::string_view line, std::string_view key, std::size_t skip,
                                          std::size_t length);

// ---------------------------------------------------------------------------
// Readers: `unit` is connected to the file and positioned at its start
// ---------------------------------------------------------------------------
/// Comment lines, up to seven descriptive lines, a range line "start step end [title]"
/// (or a one-bank "BANK" line), then the intensities in free format. `extension` is the
/// upper-case file-name extension; ".MDI" selects the layout of a title and a range line
/// whose words 1, 2 and 6 are start, step and end.
void Read_Pattern_Free(int unit, Diffraction_Pattern_Type& pat, std::string_view extension = "");
/// Lines of x, y, [sigma, [ycalc]]: a free-header file, an "XYDATA" file (five header
/// lines, "INTER" scaling and re-sampling, "TEMP") or, with `gr_file`, a G(r) file whose
/// header ends at "#L r(A)". `header`, when given, receives the header lines read, each
/// without trailing blanks and followed by a NUL.
void Read_Pattern_XYSigma(int unit, Diffraction_Pattern_Type& pat, bool gr_file = false,
                          std::string* header = nullptr);
/// Counter-bank layout: title, step, start, monitors, then ten (counters, counts) pairs a
/// line up to the line whose first count is -1000.
void Read_Pattern_Counter_Pairs(int unit, Diffraction_Pattern_Type& pat);
/// The older counter-bank layout: a range line, then (counters, counts) pairs.
void Read_Pattern_Old_Counter_Pairs(int unit, Diffraction_Pattern_Type& pat);
/// NLS layout: title, "!" comments, a range line, blocks of ten intensities and ten
/// standard deviations.
void Read_Pattern_Nls(int unit, Diffraction_Pattern_Type& pat);
/// One bank of a GSAS powder data file (STD, ESD and ALT records). Without `tof_code`
/// constant wavelength, bank 1; "TOF" time of flight, bank 1; "TOF<n>" bank n.
void Read_Pattern_Gsas(int unit, Diffraction_Pattern_Type& pat, std::optional<std::string_view> tof_code = std::nullopt);
/// Multidetector pairs layout (fixed columns; ten (contributions, intensity) pairs a line).
void Read_Pattern_Contrib_Pairs(int unit, Diffraction_Pattern_Type& pat);
/// Counts layout (the one Write_Pattern_Counts_Format writes).
void Read_Pattern_Counts_Format(int unit, Diffraction_Pattern_Type& pat);
/// DMC/HRPT layout: title, a skipped line, a range line, intensities and optional
/// standard deviations ten a line.
void Read_Pattern_Dmc(int unit, Diffraction_Pattern_Type& pat);
/// Variable-counting-time layout: title, three skipped lines, a range line, then five
/// (time, counts) pairs a line; the counts are normalised to the mean time.
void Read_Pattern_Time_Variable(int unit, Diffraction_Pattern_Type& pat);
/// Powder profile of a CIF file (the powder-diffraction data names): the first loop holds
/// the points, its names ended by a blank line; the free chi-square of the observed against
/// the calculated profile is appended to the title. `sigma` gets standard deviations.
void Read_Pattern_Cif(int unit, Diffraction_Pattern_Type& pat);
/// The first scan of a Socabim UXD file: header keywords, then a _COUNTS, _CPS,
/// _2THETACOUNTS or _2THETACPS block; the abscissae come from the start and the step.
void Read_Pattern_Uxd(int unit, Diffraction_Pattern_Type& pat);
/// PANalytical CSV export: labeled header lines up to "[Scan points]", a line of column
/// titles, then (angle, intensity) lines.
void Read_Pattern_Csv(int unit, Diffraction_Pattern_Type& pat);
/// PANalytical JCAMP-DX export: the title, labeled lines ("## NPOINTS=" before
/// "## XYDATA= X++<Y..Y>"), lines of an abscissa and five intensities, "## END=".
void Read_Pattern_Jcamp(int unit, Diffraction_Pattern_Type& pat);
/// PANalytical UDF export: the title, labeled lines up to "RawScan", then eight
/// intensities a line on the grid of the angle range and the step.
void Read_Pattern_Udf(int unit, Diffraction_Pattern_Type& pat);
/// The intensities of a UDF file that follow its "RawScan" line on `unit`: numbers
/// separated by commas, in any columns, the last one closed by "/". At most `npts` are read
/// into `y` (the values beyond them are not kept); the reading ends at the "/" (`closed`)
/// or at the end of the file, so that `y` may hold fewer. `lines` receives the lines read.
/// Returns "" or, for a field that is no number, what the line at `lines` should hold.
std::string Read_Udf_Intensities(int unit, std::int32_t npts, std::vector<float>& y, std::size_t& lines, bool& closed);
/// A data line of a JCAMP-DX "XYDATA= X++<Y..Y>" block: an abscissa, then one or more
/// intensities, numbers as written separated by blanks or commas (no implied decimals, any
/// number of intensities). False for a line that is not so.
bool Read_Jcamp_Data_Line(std::string_view line, float& x, std::vector<float>& y);
/// PANalytical XRDML: the wavelengths, the 2theta range and the intensities (or counts)
/// of every scan of the first measurement (Read_Xrdml_Measurement); the scans are summed.
void Read_Pattern_Xrdml(int unit, Diffraction_Pattern_Type& pat);

/// What the first measurement of an XRDML document gives.
struct Xrdml_Measurement_Type {
  float kalpha1 = 0.0f;                       ///< Angstrom (read when asked for)
  std::optional<float> kalpha2, kbeta, ratio;  ///< where the instrument gives them
  float start = 0.0f, end = 0.0f;             ///< 2theta of the first and the last point (deg)
  /// The intensities of every scan ("intensities" elements, else "counts") summed point by
  /// point, as many points as the first scan has.
  std::vector<float> counts;
  std::string scan_element;   ///< "intensities" or "counts"
  long scan_line = 0;         ///< line of the first scan's element
  std::optional<float> temperature;  ///< the first of the nonAmbientValues, when a number
  /// Set when the text was refused as no XRDML document at all: not XML, an entity
  /// declaration, or another root element than <xrdMeasurements>.
  bool not_xrdml = false;
};
/// Parses the XRDML document of the remaining records of `unit` as XML (any layout of its
/// elements, namespace prefixes, no kBeta); the wavelengths are read and needed only when
/// `wavelengths` is set. The document is refused at its first entity declaration, before
/// anything is expanded. Returns "" on success, else why the document was refused:
/// "line <n>: expected <what>", "line <n>: not XML: <parser message>" or "line <n>: not an
/// XRDML document: <why>".
std::string Read_Xrdml_Measurement(int unit, bool wavelengths, Xrdml_Measurement_Type& m);

/// The banks of an ISIS multi-bank file, one a record: on entry `n_patterns` is the
/// capacity of `patterns` to use, on return the number of banks read.
void Read_Pattern_Isis(int unit, std::span<Diffraction_Pattern_Type> patterns, std::int32_t& n_patterns);

// ---------------------------------------------------------------------------
// Reading a pattern file in one call
// ---------------------------------------------------------------------------
// The mode of the last call (upper case, 12 characters; "DEFAULT" without a mode), the
// time-of-flight code passed to the GSAS reader ("TOF" and one character) and the
// extension of the last file read by extension. Kept between calls like the error state:
// a "GSASTOF<n>" mode sets the code that later "GSASTOF" calls keep using.
inline thread_local std::string Pattern_Mode_Text = "DEFAULT";
inline thread_local std::string Pattern_Tof_Code = "TOF ";
inline thread_local std::string Pattern_File_Extension;

/// Opens `filename`, records its name and folder in `pat` ("./" without a folder), reads
/// it with the reader that `mode` names (any case; the free format without a mode or for
/// an unknown one; "PANALYTICAL" by the extension .CSV, .UDF, .JCP or .XRDML), labels the
/// pattern (probe_kind, scat_var, legends, instr, const_step) and closes the file.
/// `header` receives the header lines of an XY-sigma file. With `standard_deviations` the
/// variances in sigma are returned as standard deviations.
void Read_Pattern_File(const std::string& filename, Diffraction_Pattern_Type& pat,
                       std::optional<std::string_view> mode = std::nullopt, std::string* header = nullptr,
                       bool standard_deviations = false);
/// Opens `filename`, records its name and folder in every record of `patterns` and, in
/// mode "ISIS", reads its banks (`n_patterns` as for Read_Pattern_Isis) and labels every
/// record as time-of-flight data. "XYSIGMA", "GSAS" and no mode read nothing.
void Read_Multi_Pattern_File(const std::string& filename, std::span<Diffraction_Pattern_Type> patterns,
                             std::int32_t& n_patterns, std::optional<std::string_view> mode = std::nullopt);

// ---------------------------------------------------------------------------
// Writers: `excluded` (point i excluded when element i - 1 is true) must cover the points;
// xmin and xmax restrict the points written
// ---------------------------------------------------------------------------
/// Free layout; excluded interior points get the mean of their kept neighbours in `pat`.
void Write_Pattern_Free_Format(const std::string& filename, Diffraction_Pattern_Type& pat,
                               const std::vector<bool>* excluded = nullptr, std::optional<float> xmin = std::nullopt,
                               std::optional<float> xmax = std::nullopt);
/// Counts layout, with a block of standard deviations when `with_sigma`; excluded
/// interior points as in the free layout.
void Write_Pattern_Counts_Format(const std::string& filename, Diffraction_Pattern_Type& pat,
                                 const std::vector<bool>* excluded = nullptr, std::optional<float> xmin = std::nullopt,
                                 std::optional<float> xmax = std::nullopt, bool with_sigma = false);
/// "XYDATA" layout; excluded points are left out and listed.
void Write_Pattern_XYDATA(const std::string& filename, const Diffraction_Pattern_Type& pat,
                          const std::vector<bool>* excluded = nullptr, std::optional<float> xmin = std::nullopt,
                          std::optional<float> xmax = std::nullopt);

// ---------------------------------------------------------------------------
// Background
// ---------------------------------------------------------------------------
/// bgr(i) = sum of c(k) t^(k-1), t = x(i)/origin - 1, over the first n coefficients (a
/// fresh bgr of npts points; a parallel loop over the points).
void SET_BACKGROUND_POLY(Diffraction_Pattern_Type& pat, float origin, std::span<const float> coefficients,
                         std::int32_t n);
/// Linear interpolation between the n points (p(k), v(k)) into the existing bgr; a point
/// (xmax, v(n)) is appended to both vectors when p(n) is at most xmax.
void Set_Background_Interpolated(Diffraction_Pattern_Type& pat, std::vector<float>& v, std::vector<float>& p,
                                 std::int32_t n);
/// Reads a background file of polynomial coefficients (mode "POL", origin 50) or points
/// (mode "INT"); only the first three characters of the mode count, in any case.
void READ_BACKGROUND_FILE(const std::string& filename, std::string_view mode, Diffraction_Pattern_Type& pat);
/// Peak stripping between the limits (xmin and xmax of the pattern when omitted): each
/// iteration replaces every point by the mean of its 2w neighbours when that is lower.
void Estimate_Background_In_Range(Diffraction_Pattern_Type& pat, std::int32_t iterations, std::int32_t half_width,
                                  std::optional<float> lower = std::nullopt,
                                  std::optional<float> upper = std::nullopt);

// ---------------------------------------------------------------------------
// Analysis
// ---------------------------------------------------------------------------
/// Full width at half maximum of the peak at x0 of height h over background b, searched
/// within r on each side (half an abscissa unit when omitted); -1 on failure.
float Estimate_Peak_FWHM(const Diffraction_Pattern_Type& pat, float x0, float h, float b,
                         std::optional<float> r = std::nullopt);
/// One pattern on the common grid of the first n patterns, each spline-interpolated and
/// scaled to `norm` (the largest ymax when omitted), averaged. Nothing when a pattern is
/// inactive.
void Merge_Patterns_On_Grid(std::span<const Diffraction_Pattern_Type> patterns, std::int32_t n,
                            const std::vector<bool>& active, Diffraction_Pattern_Type& merged,
                            std::optional<float> norm = std::nullopt);
/// Replaces isolated oscillating points by the mean of their neighbours; `count` of them.
/// With `report`, lists them in "NoisyPoints.inf" in the working folder.
void Remove_Noisy_Points(Diffraction_Pattern_Type& pat, std::int32_t& count, bool report = false);

}  // namespace orvl
