// instrument_numors.cpp
// Numor records: initialisers, arrays of records, the detector image of a frame,
// and the header and information reports.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "library/instrument/instrument.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

// One blank and 75 dashes, 76 characters in all; Write_Title puts it above and below the title.
const std::string Dash_Line = " " + std::string(75, '-');

// Nearest integer, halves away from zero.
int32_t Nearest(float x) { return static_cast<int32_t>(std::lround(x)); }

// Frame tables of `frames` frames of `size` zeros, unallocated when either is not positive.
std::vector<std::vector<float>> Zero_Table(std::optional<int32_t> size, std::optional<int32_t> frames) {
  // An omitted size counts as zero, so the dereferences below are reached only when both values
  // are present and positive.
  if (size.value_or(0) <= 0 || frames.value_or(0) <= 0) return {};
  // The outer index is the frame and the inner one the cell, both from 0.
  return std::vector<std::vector<float>>(static_cast<std::size_t>(*frames),
                                         std::vector<float>(static_cast<std::size_t>(*size), 0.0f));
}

// Serves the powder and the single-crystal records alike, which works as long as both keep the
// same names for the size fields and the two tables.
template <class Numor>
void Init_Numor(Numor& numor, std::optional<int32_t> num_angles, std::optional<int32_t> num_pixels,
                std::optional<int32_t> num_frames) {
  // Assigning a fresh record first drops everything left from an earlier numor, tables included.
  // The sizes must be set after it, or they would be lost.
  numor = Numor{};
  // The sizes are stored as given even when no table results: 5 pixels with 0 frames leaves
  // Num_Pixels at 5 and Counts empty.
  numor.Num_Angles = num_angles.value_or(0);
  numor.Num_Pixels = num_pixels.value_or(0);
  numor.Num_Frames = num_frames.value_or(0);
  numor.Step_Params = Zero_Table(num_angles, num_frames);
  numor.Counts = Zero_Table(num_pixels, num_frames);
}

template <class Numor>
void Allocate_Numors(int32_t n, int32_t num_pixels, int32_t num_angles, int32_t num_frames,
                     std::vector<Numor>& numors) {
  // Records already in the vector are discarded, and a negative n gives an empty vector instead of
  // a huge size after the cast.
  numors.assign(static_cast<std::size_t>(std::max(n, 0)), Numor{});
  // Init_Numor takes the angles before the pixels, the reverse of this function's own parameters.
  // All are integers, so a swap would compile and exchange the widths of the two tables.
  for (Numor& r : numors) Init_Numor(r, num_angles, num_pixels, num_frames);
}

// Common body of both Get_Counts functions. The caller sizes the image beforehand, and its
// dimensions decide how the flat list of counts is folded. Every refusal sets the error state and
// leaves the image all zeros.
template <class T>
void Counts_Of_Frame(int32_t frame, const SXTAL_Numor_Type& numor, std::string_view instrument,
                     std::vector<std::vector<T>>& image) {
  // Clearing comes before any check, so no early return can leave the picture of a previous frame
  // behind.
  for (auto& row : image) std::fill(row.begin(), row.end(), T(0));
  std::string name = Trim_Text(instrument);
  std::transform(name.begin(), name.end(), name.begin(), [](char c) { return orvl::Lower_Char(c); });
  // The names fall into two groups: for these the cell order depends on the year in the header,
  // while for the group below the first index always runs fastest.
  const bool k6 = name == "k6" || name == "k23";
  const bool column = name == "k28_hb" || name == "k28" || name == "kv72" || name == "k27" || name == "1";
  // This name is in neither group, so it is tested first to get its own message instead of
  // "Unknown machine".
  if (name == "k28_vb") {
    Set_Instrument_Error("Can't read K28 Vertical Banana Detector data!");
    return;
  }
  if (!k6 && !column) {
    Set_Instrument_Error("Error in Get_Counts: Unknown machine!");
    return;
  }
  // The frame counts from 1 and is a position in Counts. After Read_Numor_K28 with frames 5 and 9
  // selected, Counts has two rows and frame 2 is the file's frame 9. Num_Frames still holds the
  // file's total, hence the second upper limit.
  if (frame < 1 || frame > numor.Num_Frames || static_cast<std::size_t>(frame) > numor.Counts.size()) {
    Set_Instrument_Error("Error in Get_Counts: frame " + std::to_string(frame) + " is not a frame of numor " +
                         std::to_string(numor.Numor));
    return;
  }
  const std::vector<float>& counts = numor.Counts[static_cast<std::size_t>(frame - 1)];
  const std::size_t ni = image.size();
  // image[0] exists only when there is at least one row. An image without cells passes the checks
  // below and nothing is copied.
  const std::size_t nj = ni == 0 ? 0 : image[0].size();
  // The usable cells are limited both by the row really stored and by Num_Pixels, with a negative
  // Num_Pixels taken as 0.
  const std::size_t available = std::min(counts.size(), static_cast<std::size_t>(std::max(numor.Num_Pixels, 0)));
  const bool rectangular = std::all_of(image.begin(), image.end(), [nj](const auto& r) { return r.size() == nj; });
  // The copy loop relies on both conditions: equal rows keep image[i][j] in range, and the product
  // keeps the highest index, ni * nj - 1, inside the counts. A smaller image is accepted and takes
  // only the first ni * nj counts.
  if (!rectangular || ni * nj > available) {
    Set_Instrument_Error("Error in Get_Counts: the image of " + std::to_string(ni) + " x " + std::to_string(nj) +
                         " pixels is larger than a frame of " + std::to_string(available) + " counts");
    return;
  }
  bool first_fastest = true;
  if (k6) {
    // Two-digit year at characters 22-23 of the header; blanks count as 0.
    int year = 0;
    // Positions 21 and 22 from zero are characters 22 and 23. "98" gives 98, " 5" gives 5, and a
    // header too short to reach them gives 0.
    for (std::size_t k = 21; k < 23; ++k) {
      const char c = k < numor.Header.size() ? numor.Header[k] : ' ';
      // isdigit is defined only for unsigned char values and EOF, hence the cast for characters
      // that may be negative.
      year = 10 * year + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0);
    }
    // Both limits are included. Years such as 99, 00 or 05, and a header without a year, give the
    // other order, with the second index fastest.
    first_fastest = year >= 71 && year <= 98;
  }
  for (std::size_t i = 0; i < ni; ++i)
    for (std::size_t j = 0; j < nj; ++j) {
      // In an image of 2 rows by 3 columns, cell [1][0] is counts[1] when the first index is
      // fastest and counts[3] otherwise.
      const float v = first_fastest ? counts[i + j * ni] : counts[j + i * nj];
      // An integer image drops the fraction for the k6 group and rounds for the others: 2.7
      // becomes 2 or 3. A float image takes the value unchanged.
      if constexpr (std::is_integral_v<T>)
        image[i][j] = k6 ? static_cast<T>(v) : Nearest(v);
      else
        image[i][j] = v;
    }
}

void Write_Title(int32_t unit, std::string_view what, int32_t numor, std::string_view instrument) {
  Write_Record(unit, Dash_Line);
  Unit_Write(unit, "(a,i6,a)", std::string(" ---  ") + std::string(what) + " about the NUMOR: ", numor,
             " of instrument " + Trim_Text(instrument));
  Write_Record(unit, Dash_Line);
  Write_Record(unit, " ");
}

// The first three conditions are temperatures; the last two are written by
// Write_Voltmeter_And_Field. The split lets the powder header report print the temperatures
// without the voltmeter.
void Write_Temperatures(int32_t unit, const std::array<float, 5>& c) {
  Unit_Write(unit, "(a,f14.3,a)", "    Temp-SETPNT: ", c[0], " Kelvin");
  Unit_Write(unit, "(a,f14.3,a)", "    Temp-REGUL.: ", c[1], " Kelvin");
  Unit_Write(unit, "(a,f14.3,a)", "    Temp-SAMPLE: ", c[2], " Kelvin");
}

void Write_Voltmeter_And_Field(int32_t unit, const std::array<float, 5>& c) {
  Unit_Write(unit, "(a,f14.3)", "      VOLTMETER: ", c[3]);
  Unit_Write(unit, "(a,f14.3)", " Magnetic Field: ", c[4]);
}

// The five values are all integers, so their order at the call is the only thing that ties them to
// their labels. The last record is the heading of the per-frame lines that the callers write next,
// so nothing should come between.
void Write_Sizes(int32_t unit, int32_t calc, int32_t principal, int32_t frames, int32_t angles, int32_t pixels) {
  Unit_Write(unit, "(a,i6)", "  Calc. angl. type: ", calc);
  Unit_Write(unit, "(a,i6)", "  Principal  angle: ", principal);
  Unit_Write(unit, "(a,i6)", "  Number of frames: ", frames);
  Unit_Write(unit, "(a,i6)", "  Number of angles: ", angles);
  Unit_Write(unit, "(a,i6)", "  Number of pixels: ", pixels);
  Write_Record(unit, " ");
  Write_Record(unit, "  Profile with all counts in detector: ");
}

// The position of a label is the index into the record's Angles, so the order here must follow
// that array.
constexpr std::array<const char*, 5> Angle_Labels{"      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ",
                                                  "    ANGLE_GAMMA: ", "      ANGLE_PSI: "};
// Indexed like Scans: start, step, width. The powder header report uses only the first two.
constexpr std::array<const char*, 3> Scan_Labels{"     SCAN_START: ", "     SCAN_STEP : ", "     SCAN_WIDTH: "};

// Unit of the scan of a single-crystal numor: reciprocal-lattice units for a phi scan
// as the file labels it, the current instrument's angle unit otherwise.
std::string Scan_Unit(const SXTAL_Numor_Type& numor) {
  // Read_Header cuts the scan type as an eight-character field, so "phi" arrives padded and would
  // not match untrimmed. The comparison is case-sensitive. Any other type depends on
  // Current_Instrument, which must already describe the right instrument when the report is
  // written.
  return Trim_Text(numor.Scan_Type) == "phi" ? " r.l.u." : " " + Pad_Text(Current_Instrument.angl_units, 4);
}

void Write_Orientation(int32_t unit, const Matrix_3<float>& ub) {
  Write_Record(unit, " ");
  Write_Record(unit, "       ORIENTATION MATRIX  UB");
  Write_Record(unit, " --------------------------------------");
  Write_Record(unit, " ");
  // One record per matrix row: two blanks and three fields of 12 characters, 38 in all.
  for (const auto& row : ub) Unit_Write(unit, "(2x,3f12.7)", row);
  Write_Record(unit, " ");
}

}  // namespace

void Init_Powder_Numor(Powder_Numor_Type& numor, std::optional<int32_t> num_angles, std::optional<int32_t> num_pixels,
                       std::optional<int32_t> num_frames) {
  Init_Numor(numor, num_angles, num_pixels, num_frames);
}

// Read_Numor_K28 calls this when the file name differs from the one in the record, then sizes the
// tables itself once the header has given the dimensions.
void Init_SXTAL_Numor(SXTAL_Numor_Type& numor, std::optional<int32_t> num_angles, std::optional<int32_t> num_pixels,
                      std::optional<int32_t> num_frames) {
  Init_Numor(numor, num_angles, num_pixels, num_frames);
}

void Allocate_Powder_Numors(int32_t n, int32_t num_pixels, int32_t num_angles, int32_t num_frames,
                            std::vector<Powder_Numor_Type>& numors) {
  Allocate_Numors(n, num_pixels, num_angles, num_frames, numors);
}

void Allocate_SXTAL_Numors(int32_t n, int32_t num_pixels, int32_t num_angles, int32_t num_frames,
                           std::vector<SXTAL_Numor_Type>& numors) {
  Allocate_Numors(n, num_pixels, num_angles, num_frames, numors);
}

// The element type of the image selects between the two overloads; they differ only in how a count
// is converted when stored.
void Get_Counts(int32_t frame, const SXTAL_Numor_Type& numor, std::string_view instrument,
                std::vector<std::vector<int32_t>>& image) {
  Counts_Of_Frame(frame, numor, instrument, image);
}

void Get_Counts(int32_t frame, const SXTAL_Numor_Type& numor, std::string_view instrument,
                std::vector<std::vector<float>>& image) {
  Counts_Of_Frame(frame, numor, instrument, image);
}

void Write_HeaderInfo_Powder_Numor(const Powder_Numor_Type& numor, std::optional<int32_t> unit_given) {
  // Without a unit the report goes to standard output; the other reports follow the same rule.
  const int32_t unit = unit_given.value_or(Std_Output_Unit);
  Write_Title(unit, "Header Information", numor.Numor, numor.Instrm);
  Write_Record(unit, "         HEADER: " + Trim_Text(numor.Header));
  Write_Record(unit, "          TITLE: " + Trim_Text(numor.Title));
  Write_Record(unit, "      INTRUMENT: " + Trim_Text(numor.Instrm));
  Write_Record(unit, "      SCAN_TYPE: " + Trim_Text(numor.Scan_Type));
  Unit_Write(unit, "(a,f14.3)", Scan_Labels[0], numor.Scans[0]);
  Unit_Write(unit, "(a,f14.3)", Scan_Labels[1], numor.Scans[1]);
  Unit_Write(unit, "(a,f14.3)", "      MONITOR: ", numor.Monitor);
  Unit_Write(unit, "(a,f14.3)", "    TIME(seg): ", numor.Time);
  Write_Temperatures(unit, numor.Conditions);
  // The field is written directly because Write_Voltmeter_And_Field would add the voltmeter line,
  // which this shorter report leaves out.
  Unit_Write(unit, "(a,f14.3)", " Magnetic Field: ", numor.Conditions[4]);
  Write_Record(unit, " ");
}

void Write_Powder_Numor_Info(const Powder_Numor_Type& numor, std::optional<int32_t> unit_given) {
  const int32_t unit = unit_given.value_or(Std_Output_Unit);
  Write_Title(unit, "Information", numor.Numor, numor.Instrm);
  // The text fields are written with whatever padding they carry, whereas the header report trims
  // them.
  Write_Record(unit, "         HEADER: " + numor.Header);
  Write_Record(unit, "          TITLE: " + numor.Title);
  Write_Record(unit, "      INTRUMENT: " + numor.Instrm);
  Write_Record(unit, "      SCAN_TYPE: " + numor.Scan_Type);
  for (std::size_t k = 0; k < 5; ++k) Unit_Write(unit, "(a,f14.3)", Angle_Labels[k], numor.Angles[k]);
  for (std::size_t k = 0; k < 3; ++k) Unit_Write(unit, "(a,f14.3)", Scan_Labels[k], numor.Scans[k]);
  Unit_Write(unit, "(a,f14.3)", "      MONITOR: ", numor.Monitor);
  Unit_Write(unit, "(a,f14.3)", "    TIME(min): ", numor.Time);
  Write_Temperatures(unit, numor.Conditions);
  Write_Voltmeter_And_Field(unit, numor.Conditions);
  Write_Record(unit, " ");
  Write_Sizes(unit, numor.Calc_Angle_Type, numor.Principal_Angle, numor.Num_Frames, numor.Num_Angles,
              numor.Num_Pixels);
  // Only the frames and cells the tables hold.
  const std::size_t frames = std::min(numor.Counts.size(), static_cast<std::size_t>(std::max(numor.Num_Frames, 0)));
  // Counts are rounded to the nearest integer and written ten to a record, so a frame of 25 cells
  // takes three lines. Each frame starts on a new line.
  for (std::size_t f = 0; f < frames; ++f) {
    const auto& c = numor.Counts[f];
    const std::size_t n = std::min(c.size(), static_cast<std::size_t>(std::max(numor.Num_Pixels, 0)));
    std::vector<int32_t> values(n);
    std::transform(c.begin(), c.begin() + n, values.begin(), Nearest);
    // A frame without cells writes nothing, not even a blank line.
    if (n > 0) Unit_Write(unit, "(10i8)", values);
  }
}

void Write_HeaderInfo_SXTAL_Numor(const SXTAL_Numor_Type& numor, std::optional<int32_t> unit_given) {
  const int32_t unit = unit_given.value_or(Std_Output_Unit);
  // One unit serves all three scan values, so for a phi scan start, step and width are all
  // labelled r.l.u.
  const std::string u = Scan_Unit(numor);
  Write_Title(unit, "Information", numor.Numor, numor.Instrm);
  Write_Record(unit, "         HEADER: " + Trim_Text(numor.Header));
  Write_Record(unit, "          TITLE: " + Trim_Text(numor.Title));
  Write_Record(unit, "      INTRUMENT: " + Trim_Text(numor.Instrm));
  Write_Record(unit, "      SCAN_TYPE: " + Trim_Text(numor.Scan_Type));
  Unit_Write(unit, "(a,3f8.3)", "      HKL(Min.): ", numor.HKL_Min);
  Unit_Write(unit, "(a,3f8.3)", "      HKL(Max.): ", numor.HKL_Max);
  for (std::size_t k = 0; k < 3; ++k) Unit_Write(unit, "(a,f14.3,a)", Scan_Labels[k], numor.Scans[k], u);
  Write_Temperatures(unit, numor.Conditions);
  Write_Voltmeter_And_Field(unit, numor.Conditions);
  Write_Orientation(unit, numor.UB);
}

void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& numor, std::optional<int32_t> unit_given) {
  const int32_t unit = unit_given.value_or(Std_Output_Unit);
  const std::string u = Scan_Unit(numor);
  // The motor angles always carry the instrument's angle unit, even when Scan_Unit gives r.l.u.
  // for the scan lines, which is why two unit strings are kept.
  const std::string angle_unit = " " + Pad_Text(Current_Instrument.angl_units, 4);
  Write_Title(unit, "Information", numor.Numor, numor.Instrm);
  Write_Record(unit, "         HEADER: " + numor.Header);
  Write_Record(unit, "          TITLE: " + Trim_Text(numor.Title));
  Write_Record(unit, "      INTRUMENT: " + numor.Instrm);
  Write_Record(unit, "      SCAN_TYPE: " + numor.Scan_Type);
  Unit_Write(unit, "(a,f8.3)", "  COUPLING_FACT: ", numor.Coupling_Factor);
  Unit_Write(unit, "(a,3f8.3)", "      HKL(Min.): ", numor.HKL_Min);
  Unit_Write(unit, "(a,3f8.3)", "      HKL(Max.): ", numor.HKL_Max);
  Unit_Write(unit, "(a,3f8.3)", "      DELTA-hkl: ", numor.Delta_HKL);
  for (std::size_t k = 0; k < 5; ++k) Unit_Write(unit, "(a,f14.3,a)", Angle_Labels[k], numor.Angles[k], angle_unit);
  for (std::size_t k = 0; k < 3; ++k) Unit_Write(unit, "(a,f14.3,a)", Scan_Labels[k], numor.Scans[k], u);
  Unit_Write(unit, "(a,f14.3)", "         PRESET: ", numor.Preset);
  Write_Temperatures(unit, numor.Conditions);
  Write_Voltmeter_And_Field(unit, numor.Conditions);
  Write_Orientation(unit, numor.UB);
  Write_Sizes(unit, numor.Calc_Angle_Type, numor.Principal_Angle, numor.Num_Frames, numor.Num_Angles,
              numor.Num_Pixels);
  // One line per frame: time, monitor, the first two motor positions, the counts and
  // the sum of the cells; values the tables do not hold are left out of the line.
  const std::size_t frames =
      std::min(numor.Step_Params.size(), static_cast<std::size_t>(std::max(numor.Num_Frames, 0)));
  for (std::size_t f = 0; f < frames; ++f) {
    const auto& p = numor.Step_Params[f];
    std::string line;
    // Index 2 is left out because Store_Frame puts the counts there; they follow as an integer
    // after these columns. Indices 3 and 4 are the first two angles, so a frame with a single
    // angle has four cells and its line is one column shorter.
    for (std::size_t k : {0u, 1u, 3u, 4u})
      if (k < p.size()) line += Fortran_Write("(f12.2)", p[k]);
    if (p.size() > 2) line += Fortran_Write("(i8)", Nearest(p[2]));
    // The two tables can differ in length: a record set up with angles but no pixels has step
    // parameters and no counts, and its lines then end without a sum.
    if (f < numor.Counts.size()) {
      // Adding in double keeps small counts from being lost: a float no longer holds every integer
      // above 16777216, so adding 1 there could change nothing. The total becomes a float only
      // once, for Nearest.
      double sum = 0.0;
      for (float c : numor.Counts[f]) sum += c;
      line += Fortran_Write("(i8)", Nearest(static_cast<float>(sum)));
    }
    Write_Record(unit, line);
  }
}

// Gives the reader key for an instrument name, or "" when the table has no such name.
std::string Numor_Reader_Key(std::string_view instrument_name) {
  // Built once, on the first call. The names must be in upper case, because only the argument is
  // converted before the comparison.
  static const std::array<std::pair<const char*, const char*>, 8> keys{{{"ABREL", "K3P"},
                                                                        {"BELSK", "K3R"},
                                                                        {"CADRO", "K5R"},
                                                                        {"ESKOR", "K8"},
                                                                        {"DOVEX", "K74"},
                                                                        {"FENLO", "K6"},
                                                                        {"GAVRO", "K23"},
                                                                        {"ISTREL", "K28"}}};
  const std::string upper = Upper_Case(Strip_Text(instrument_name));
  // The whole name has to match: "istrel" gives "K28", but "istrel2" finds nothing.
  for (const auto& [name, key] : keys)
    if (upper == name) return key;
  return {};
}

}  // namespace orvl
