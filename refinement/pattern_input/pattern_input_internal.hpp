// pattern_input_internal.hpp
// Helpers shared by the layouts of the pattern readers: reading the data unit line by line
// (byte-order mark removed), fixed-column and free-format reads over as many lines as they
// need, the stops that name the file and its line, storing a point within MaxPOINT, and the
// listing and keyword-file lines.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input.hpp"

namespace ks::pattern_detail {

inline constexpr std::string_view Instr_Error_Text = " Error on Intensity file, check your instr parameter! ";

inline Pattern_Items_Type& Items(Model_Type& model, std::int32_t p) { return model.Pattern_Data_Set(p).Items; }

/// Reads the next line of the data unit; false at its end or on a read error.
bool Next_Line(std::string& line);
/// Steps the data unit back over the line read last.
void Back_One_Line();
/// Number of the data-file line read last.
long Line_Number();

/// Formatted read of the next record(s) of the data unit; the format is re-used on further
/// lines while targets remain. Returns the read status.
int Read_Records(std::string_view format, std::span<const orvl::Fortran_Target> targets);
/// List-directed read starting at the next line, going on to further lines as needed.
int Read_List(std::span<const orvl::Fortran_Target> targets);
template <class... A>
int Read_Fmt(std::string_view format, A&&... targets) {
  auto t = orvl::Fortran_Targets(std::forward<A>(targets)...);
  return Read_Records(format, t);
}

/// Writes the message line that names the data file and its line read last.
void Write_Location(const Messages_Type& messages);
/// Ends the run with `text` (Fatal_Stop), with no line of location.
[[noreturn]] void Stop(Messages_Type& messages, std::string_view text);
/// Writes the file and its line read last, then ends the run with `text`.
[[noreturn]] void Stop_In_File(Messages_Type& messages, std::string_view text);
/// The stop of the fixed-column and free-format layouts.
[[noreturn]] void Instr_Error(Messages_Type& messages);
/// Writes the file, its line and the error lines of the free-format line reader, then ends
/// the run with " Program interrupted".
[[noreturn]] void Stop_Line_Reader(Messages_Type& messages, std::string_view heading);
/// The "Too many points" stop for `n` points.
[[noreturn]] void Too_Many_Points(const Limits_Type& limits, Messages_Type& messages, std::int64_t n);
/// Stops with "Too many points" when `n` points do not fit the point arrays.
void Check_Points(const Limits_Type& limits, Messages_Type& messages, std::int64_t n);
/// Stores point n (from 1) of pattern p, refusing any n beyond MaxPOINT.
void Store_Point(const Limits_Type& limits, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int64_t n, float x, float y, float var);
/// What the point readers note of the points they keep, for one warning after the reading:
/// the points whose sigma is not above 0 (the first ones with their line and what they got).
struct Point_Notes_Type {
  struct Low_Sigma_Type {
    long line;
    float sigma, variance;
  };
  std::vector<Low_Sigma_Type> Low_Sigma;  ///< the first Max_Named of them
  std::vector<long> Point_Lines;          ///< the line of each point kept ([point - 1])
  std::int64_t Low_Sigma_Count = 0;
  static constexpr std::size_t Max_Named = 20;
  /// The points whose intensity (as scaled) was below 1e-5 and so became 1e-5 with the
  /// variance 1, those of them below 0, and the line of the first.
  std::int64_t Floored_Count = 0, Negative_Count = 0;
  long First_Floored_Line = 0;
};
/// One (x, y, sigma) line of the X-Y and ISIS layouts: dropped outside the TOFRG limits of
/// the pattern and when x, y and sigma are all 0; otherwise stored as point n + 1 with the
/// abscissa x_factor x, the intensity and sigma scaled by YFAC (a small intensity becomes
/// 1.0e-5 with variance 1.0, a small variance 1.0; one beyond what the sums of the fit can
/// hold, on either sign, ends the run at its line; one made 1e-5 is noted in `notes`). The
/// squared sigma is added to `sum_var`. Returns true when the point was kept (n then counts
/// it).
bool Keep_XYS_Point(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                    const Pattern_Input_State_Type& pattern_input, std::int32_t p, std::int64_t& n, float x, float y,
                    float s, float x_factor, double& sum_var, Point_Notes_Type& notes);
/// Number of points of a range: int((thmax - thmin)/step + add), refused (instr error)
/// when the step is not above 0, the end lies below the start or the result is not a
/// count, the cause said first; refused above MaxPOINT.
std::int32_t Points_Of_Range(const Limits_Type& limits, Messages_Type& messages, float thmin, float step, float thmax, float add);

/// Checks point n of pattern p, just kept from the line read last with the values x, y and
/// sigma s of that line: a value beyond the range of a real, an abscissa not above that of
/// the point before, or a time of flight not above 0 ends the run, naming the file, the line
/// and the field. A sigma not above 0 is noted.
void Check_Kept_Point(Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int64_t n, float x, float y, float s,
                      Point_Notes_Type& notes);
/// Warns of the points noted with a sigma not above 0, naming their lines and the variance
/// each got, when the file gives sigmas (`sum_var` not below 1e-5; without them every point
/// takes its intensity as variance).
void Warn_Low_Sigmas(const Messages_Type& messages, const Point_Notes_Type& notes, double sum_var);
/// Says once, on the screen and in the listing, how many points noted an intensity below
/// 1e-5 that became 1e-5 with the variance 1 (how many of them negative, and the first line).
void Warn_Floored_Points(const Messages_Type& messages, const Point_Notes_Type& notes);
/// An intensity as a reader read it (before a floor is put under small or negative counts)
/// beyond what the sums of the fit can hold on either sign ends the run: `where()` writes its
/// place first.
void Check_Intensity_Bound(Messages_Type& messages, float y, const std::function<void()>& where);
/// Check_Intensity_Bound for the intensities of points 1..n of pattern p as a layout read
/// them in blocks, each named by its point.
void Check_Read_Intensities(const Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int32_t n);
/// Points 1..n of pattern p whose intensities the sums of the fit cannot hold (see the
/// source) end the run: `where(i)` writes the place of point i first, its line of the file
/// where the layout knows it.
void Check_Summable_Points(const Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int32_t n,
                           const std::function<void(std::int32_t)>& where);
/// Check_Summable_Points with the line of each point the readers of one point a line noted.
void Check_Summable_Points(const Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int32_t n,
                           const Point_Notes_Type& notes);
/// The points 1..NPTS of pattern p read by a layout: a value that is not a number of the
/// range of a real or that the sums of the fit cannot hold, an abscissa not above that of
/// the point before, or a time of flight not above 0 ends the run, naming the file and the
/// point.
void Check_Points_Read(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p);
/// The name of the abscissa of pattern p in the messages ("2theta", "time of flight",
/// "energy").
std::string Abscissa_Name(Model_Type& model, std::int32_t p);

/// The extensions of the PANalytical files, in the order a data file named without one is
/// looked for: the layout of Ins 13 is the extension's.
inline constexpr const char* Panalytical_Extensions[] = {".csv", ".udf", ".jcp", ".xrdml"};
/// ".csv, .udf, .jcp or .xrdml".
std::string Panalytical_Extension_List();

/// Writes a line to the listing.
void Listing(std::string_view text);
/// Writes a line to the listing and as a message to the screen.
void Say(const Messages_Type& messages, std::string_view text);
template <class... A>
void Listing_Fmt(std::string_view format, const A&... args) {
  (void)orvl::Unit_Write(LISTING_UNIT, format, args...);
}
/// Writes the "DATT " line of pattern p to the keyword file when Rpa > 0.
void Write_DATT(Model_Type& model, std::int32_t p, std::int32_t index);

/// The first number after `key` in `line` read in free format into `value`; true when the
/// key is there and a number follows it. `value` is left as it was otherwise.
bool Number_After(std::string_view line, std::string_view key, float& value);
/// "TSAMP" rule: when the line holds the keyword, TSAMP is the number after it, or 0.
void Read_Tsamp(Model_Type& model, std::string_view line, std::int32_t p);

/// True when `text` begins with `key`.
inline bool Starts_With(std::string_view text, std::string_view key) { return text.substr(0, key.size()) == key; }
/// Columns a to b (from 1) of `text`, as far as the text reaches.
std::string Columns(std::string_view text, std::size_t a, std::size_t b);

/// Targets of the points first..first+n-1 of a per-point column of pattern p.
template <class T>
std::span<T> Column(Work_Array<T, 2>& a, std::int32_t p, std::int64_t first, std::int64_t n) {
  return {&a(first, p), static_cast<std::size_t>(n)};
}

/// Every VAR of the points 1..n not above 1.0e-5 becomes 1.0.
void Clamp_Variances(Patterns_Type& patterns, std::int32_t p, std::int64_t n);
/// VAR = Y and TXV = Thmin + (i - 1) Step for the points 1..NPTS, small variances made 1.0.
void Counts_On_Grid(Model_Type& model, Patterns_Type& patterns, std::int32_t p);

}  // namespace ks::pattern_detail

namespace ks::pattern_detail {
// Layouts read by the pattern-data reader itself, by INSTR.
void Read_Free_Format(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                      Pattern_Input_State_Type& pattern_input, std::int32_t p);  // 0
void Read_XY_Sigma(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                   Pattern_Input_State_Type& pattern_input, std::int32_t p);  // 10
void Read_Synchrotron(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                      const Pattern_Input_State_Type& pattern_input, std::int32_t p);  // 4
void Read_Synchrotron_Blocks(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                             Messages_Type& messages, const Pattern_Input_State_Type& pattern_input,
                             std::int32_t p);  // -4
void Read_Two_Axis(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                   const Pattern_Input_State_Type& pattern_input, std::int32_t p);  // 5
void Read_Intensity_Sigma_Blocks(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                                 Messages_Type& messages, const Pattern_Input_State_Type& pattern_input,
                                 std::int32_t p);  // 8
void Read_Variable_Time(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p);           // 11, -11
void Read_Numor_Abrel(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                      const Pattern_Input_State_Type& pattern_input, std::int32_t p);  // 1
void Read_Numor_Belsk(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                      Pattern_Input_State_Type& pattern_input, std::int32_t p);  // 2
void Read_Numor_Multidetector(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                              Messages_Type& messages, Pattern_Input_State_Type& pattern_input, std::int32_t p);  // 3
void Read_Numor_Summed(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                       const Pattern_Input_State_Type& pattern_input, std::int32_t p);  // 6
void Read_Numor_Triplets(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                         const Pattern_Input_State_Type& pattern_input, std::int32_t p);  // 7
void Read_ISIS_Banks(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                     Pattern_Input_State_Type& pattern_input, std::int32_t p);  // 14, -14
void Read_PANalytical(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p);             // 13
/// The csv and JCP layouts of the PANalytical family (also the stand-alone readers).
void Read_CSV_Layout(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p);
void Read_JCP_Layout(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p);
}  // namespace ks::pattern_detail

namespace ks::pattern_detail {
/// How the records of a bank ended: the groups read, and what stopped them before all
/// were read (the end of the file, a line that is no record, a record cut short).
struct Record_Groups_Type {
  enum class End_Kind { All_Read, End_Of_File, Other_Line, Short_Record };
  std::int64_t Groups = 0;
  End_Kind End = End_Kind::All_Read;
  long End_Line = 0;     ///< the line that ended them (the next to read for Other_Line)
  std::string End_Text;  ///< that line, for Other_Line
};
/// Reads records with `format` one at a time, each into the next `per_record` groups of
/// `group` targets of `columns` columns a group, until all targets are read, the file ends,
/// a record cannot be read (stepped back over, so that the next bank of the file begins at
/// it) or a record holds fewer groups than it should (the groups its columns reach are
/// kept). Targets after the groups read hold nothing of the file.
Record_Groups_Type Read_Record_Groups(std::string_view format, std::span<const orvl::Fortran_Target> targets,
                                      std::int64_t group, std::int64_t per_record, std::size_t columns);
/// Targets of the interleaved columns a(i), b(i) for the points first..first+n-1.
template <class A, class B>
std::vector<orvl::Fortran_Target> Pairs(A& a, B& b, std::int32_t p, std::int64_t first, std::int64_t n) {
  std::vector<orvl::Fortran_Target> t;
  t.reserve(static_cast<std::size_t>(2 * n));
  for (std::int64_t i = first; i < first + n; ++i) {
    orvl::fortran_detail::Add(t, a(i, p));
    orvl::fortran_detail::Add(t, b(i, p));
  }
  return t;
}
/// Nearest whole number of x, held within the range of a 32-bit integer.
std::int32_t Nint_Clamped(float x);
}  // namespace ks::pattern_detail
