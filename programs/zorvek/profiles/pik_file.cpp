// pik_file.cpp
// Reader and writers of the peak files of the profile fitting. The reader takes every
// numeric line in free form; the writers lay the lines out in fixed fields.
#include "programs/zorvek/profiles/pik_file.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_lines.hpp"
#include "programs/zorvek/profiles/fit_output.hpp"

namespace zv {

namespace {

// The cut is made on the raw line before it is trimmed, so leading blanks count towards the
// length.
constexpr std::size_t Pik_Line_Length = 150;
// The reader tells the layouts apart by the word "Ang_init" on the line after the title. It must
// stay out of this heading and stay in CW_Header, or a written file is read back in the wrong
// layout.
constexpr const char* TOF_Header =
    "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ";
constexpr const char* CW_Header =
    "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent";
// One label for each global at the start of the parameter vector, in vector order. The reader
// stops after the value and its code, so the text behind them is for people.
constexpr const char* TOF_Global_Labels[6] = {" <= Global-Alpha &  Flag ", " <= Global-Beta  &       ",
                                              " <= Sig-2        &       ", " <= Sig-1        &       ",
                                              " <= Sig-0        &       ", " <= Eta          &       "};
// The order matches the reader's: first the ratio, then the two asymmetries, then the six values
// that go to Fit_Global_Values. Moving a label here without moving the parameter would mislabel a
// number.
constexpr const char* CW_Global_Labels[9] = {
    " <= Kalph2/Kalph1 ratio  &  Flag ", " <= Asymmetry-1(S_L)     &    '  ", " <= Asymmetry-2(D_L)     &    '  ",
    " <= Parameter  U         &    '  ", " <= Parameter  V         &    '  ", " <= Parameter  W         &    '  ",
    " <= Parameter  Z         &    '  ", " <= Parameter Eta0       &    '  ", " <= Parameter  X         &    '  "};

/// The file being read, with the number of its last physical line and the last line that
/// the line source delivered.
struct Pik_Reader {
  orvl::Input_File_Stream in;
  std::string name;
  // Counts comment lines too, so that the number in an error message is the one a text editor
  // shows.
  int32_t line_number = 0;
  // Quoted in the messages about bad parameters, because Read_Line_Values does not hand its line
  // back.
  std::string last;

  // Delivers the line as it stands, comments included. The layout heading needs this, since it
  // begins with "!" and Next would pass over it.
  bool Physical(std::string& line) {
    if (!orvl::Get_Text_Line(in, line)) return false;
    ++line_number;
    if (line.size() > Pik_Line_Length) line.resize(Pik_Line_Length);
    return true;
  }
  bool Next(std::string& line) {
    const int32_t before = line_number;
    const bool ok = Next_Pik_Line(in, line, line_number);
    // At the end of the file nothing new may have been read; `last` then keeps the earlier line
    // instead of taking the caller's untouched string.
    if (line_number > before) last = line;
    return ok;
  }
  /// `text`, then the file and the line it came from on a line of their own.
  std::string Where(const std::string& text) const {
    return text + '\r' + "File: " + name + ", line " + std::to_string(line_number);
  }
};

/// The next numeric line read into `targets`; false when there is none or a value is
/// missing or bad (values after the expected ones are ignored).
template <class... T>
bool Read_Line_Values(Pik_Reader& r, T&... targets) {
  // A blank line is delivered by Next and then fails in List_Read, so a gap in the middle of the
  // numbers is an error and is not skipped.
  std::string line;
  if (!r.Next(line)) return false;
  return orvl::List_Read(line, targets...) == orvl::Iostat_OK;
}

// Returns false so that a step can report and leave in one statement. `error` is set here and not
// cleared elsewhere in the reader, so the caller must pass it in as false.
bool Fail(Pik_Reader& r, bool& error, std::string& message, const std::string& text) {
  error = true;
  message = r.Where(text);
  return false;
}

/// The steps of the reader after the file is open; false on the first failure.
bool Read_Pik_Steps(Pik_Reader& r, Fit_Setup_Type& fit, Peak_Tables_Type& tables, bool& error, std::string& message) {
  // The steps follow the order of the lines in the file, and the layout found on the second line
  // decides how the later ones are read. Values go straight into `fit` and `tables`, so a failure
  // halfway leaves the earlier ones replaced.
  std::string line;
  if (!r.Next(line)) return Fail(r, error, message, "  => Error in pik input file at reading TITLE !");
  std::string header;
  // Must come directly after the title, while the heading is still the next physical line. If the
  // file ends here the heading is empty, the layout counts as time of flight, and the read of the
  // settings reports the failure.
  if (!r.Physical(header)) header.clear();
  const bool cw = header.find("Ang_init") != std::string::npos;
  orvl::LSQ_Control_Type& c = fit.Fit_Control;
  // Places for columns that the fit does not take from the file. They must still be read, as the
  // values are matched to the columns by position.
  int32_t skip1 = 0, skip2 = 0, constr = 0;
  if (!Read_Line_Values(r, fit.Fit_X_Init, fit.Fit_X_Fin, fit.Nbac, fit.Npeak, c.ncyc, skip1, fit.CW_Wave_Mode, skip2,
                        c.weighting, c.corrmax, constr, c.percent))
    return Fail(r, error, message, " => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc ! ");
  c.constr = constr != 0;
  // A limit of zero or less is replaced by 50, so a file written with 0 in that column gets a
  // usable value.
  if (c.corrmax < 1) c.corrmax = 50;
  const bool waves = cw ? Read_Line_Values(r, fit.CW_Lambda1, fit.CW_Lambda2) : Read_Line_Values(r, fit.D2TOF_Coeff);
  if (!waves) return Fail(r, error, message, " => Error at reading: Lambda1,Lambda2 or d2tof ! ");
  // The counts are tested before the loops below use them as bounds for the fixed tables.
  if (fit.Nbac > Max_Pik_Background) return Fail(r, error, message, " => Error: too many background parameters ! ");
  // Counts that no table can hold are refused before anything is stored under them.
  if (fit.Nbac < 0) return Fail(r, error, message, " => Error: negative number of background parameters ! ");
  if (fit.Npeak < 0 || fit.Npeak > Max_Peaks)
    return Fail(r, error, message,
                " => Error: " + std::to_string(fit.Npeak) + " peaks, from 0 to " + std::to_string(Max_Peaks) +
                    " can be fitted, in the pik file " + r.name);
  // These three lines exist in the constant-wavelength layout alone. With the six global lines
  // that follow they make up the 9 globals of CW_Layout, while a time-of-flight file has just the
  // six.
  if (cw) {
    if (!Read_Line_Values(r, fit.CW_Ka_Ratio, fit.CW_Ka_Ratio_Code))
      return Fail(r, error, message, " => Error at reading Ka2/Ka1 ratio: " + orvl::Trim_Text(r.last));
    for (std::size_t k = 0; k < 2; ++k)
      if (!Read_Line_Values(r, fit.CW_Asym[k], fit.CW_Asym_Codes[k]))
        return Fail(r, error, message, " => Error at reading asymmetry parameter: " + orvl::Trim_Text(r.last));
  }
  for (std::size_t k = 0; k < 6; ++k)
    if (!Read_Line_Values(r, fit.Fit_Global_Values[k], fit.Fit_Global_Codes[k]))
      return Fail(r, error, message, " => Error at reading global parameter: " + orvl::Trim_Text(r.last));
  for (int32_t i = 0; i < fit.Nbac; ++i) {
    // Abscissa and ordinate alternate in one array: point i = 2 uses elements 4 and 5.
    float& x = tables.Bgr_Points[static_cast<std::size_t>(2 * i)];
    float& y = tables.Bgr_Points[static_cast<std::size_t>(2 * i + 1)];
    if (!Read_Line_Values(r, x, y, fit.Bgr_Codes[static_cast<std::size_t>(i)]))
      return Fail(r, error, message, " => Error at reading background parameter: " + orvl::Trim_Text(r.last));
  }
  // Set after the loop, so a failure among the points leaves the old count in place.
  tables.N_Bgr_Points = fit.Nbac;
  if (fit.Nbac >= 1) {
    // The range is widened to take in the outer background points and is not narrowed: 10 to 80
    // with points from 9.5 to 75 becomes 9.5 to 80. Only the first and last points are looked at,
    // so the points are expected in ascending order.
    fit.Fit_X_Init = std::min(fit.Fit_X_Init, tables.Bgr_Points[0]);
    fit.Fit_X_Fin = std::max(fit.Fit_X_Fin, tables.Bgr_Points[static_cast<std::size_t>(2 * (fit.Nbac - 1))]);
  }
  for (int32_t j = 0; j < fit.Npeak; ++j) {
    Fit_Peak_Type& p = fit.Fit_Peaks[static_cast<std::size_t>(j)];
    auto& k = p.codes;
    // A constant-wavelength peak has four values and four codes, a time-of-flight peak six and
    // six. The two extra values stand between the width and the eta shift, so the codes after the
    // second refer to different parameters in the two layouts.
    const bool ok = cw ? Read_Line_Values(r, p.position, p.intensity, p.width, p.shift_eta, k[0], k[1], k[2], k[3])
                       : Read_Line_Values(r, p.position, p.intensity, p.width, p.aux1, p.aux2, p.shift_eta, k[0], k[1],
                                          k[2], k[3], k[4], k[5]);
    if (!ok) return Fail(r, error, message, " => Error at reading peak parameter: " + orvl::Trim_Text(r.last));
    p.use = 1;
  }
  tables.N_Peaks = fit.Npeak;
  return true;
}

// The error_code form returns false when the query itself fails, where the plain form would throw.
bool File_Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::string Line(std::string_view format, const auto&... values) { return orvl::Fortran_Write(format, values...); }

/// The settings line 3 of both layouts.
std::string Settings_Line(std::string_view format, const Fit_Setup_Type& fit, int32_t npeak) {
  const orvl::LSQ_Control_Type& c = fit.Fit_Control;
  // The format has an integer field for the percentage, so it is rounded first: 12.6 is written as
  // 13.
  const int32_t percent = static_cast<int32_t>(std::lround(c.percent));
  // The values must keep the order in which Read_Pik_Steps takes them, twelve in both layouts.
  return Line(format, fit.Fit_X_Init, fit.Fit_X_Fin, fit.Nbac, npeak, c.ncyc, 0, 0, 0, c.weighting, c.corrmax,
              c.constr ? 1 : 0, percent);
}

bool Write_Lines(const std::string& path, const std::vector<std::string>& lines, std::string& message) {
  std::string why;
  if (orvl::Replace_File(path, lines, why)) return true;
  message = "Unable to write the peak file " + path + ": " + why;
  return false;
}

// The vector is indexed from 0: globals first, then the background values, then the peaks one
// after another.
int32_t Vector_Code(const orvl::LSQ_Parameter_Vector_Type& v, int32_t i) { return v.code[static_cast<std::size_t>(i)]; }
float Vector_Value(const orvl::LSQ_Parameter_Vector_Type& v, int32_t i) { return v.value[static_cast<std::size_t>(i)]; }

/// What tells the two layouts apart: the headings, the formats and the parameters of the
/// vector before the background (globals) and per peak.
struct Pik_Layout {
  const char* header;
  const char* settings_format;
  // Must equal the number of entries in `labels` and the number of parameters that stand before
  // the background in the vector.
  int32_t globals;
  const char* const* labels;
  const char* global_format;
  const char* bgr_heading;
  const char* refl_heading;
  // The peak format must hold this many reals followed by as many integers, or a peak would not
  // fit on one record.
  int32_t per_peak;
  const char* peak_format;
  const char* chi2_format;
};

constexpr Pik_Layout TOF_Layout{TOF_Header,
                                "(2f15.4,10i6)",
                                6,
                                TOF_Global_Labels,
                                "(f14.4,4x,i2,5x,a)",
                                "!       TOF        Background   Flag ",
                                "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta    Shift-eta   Flags",
                                6,
                                "(6f14.4,2x,6i2)",
                                "(a,e14.6)"};
constexpr Pik_Layout CW_Layout{CW_Header,
                               "(2f10.4,13i6)",
                               9,
                               CW_Global_Labels,
                               "(f14.6,4x,i2,5x,a)",
                               "!     2Theta        Background   Flag ",
                               "!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags ",
                               4,
                               "(f14.6,f14.3,2f14.6,4i3)",
                               "(a,f14.6)"};

/// The lines of a peak file: the peaks are those of the parameter vector, the background
/// abscissae those of the background points; `line_4` holds the wavelengths or d to TOF.
std::vector<std::string> Peak_File_Lines(const Pik_Layout& l, const Fit_Setup_Type& fit, const Peak_Tables_Type& t,
                                         const std::string& title, const std::string& line_4, float chi2) {
  // Values and codes come from the parameter vector, so the file shows the state of the fit and
  // not the peak list in `fit.Fit_Peaks`.
  const orvl::LSQ_Parameter_Vector_Type& v = fit.Fit_Vector;
  const int32_t nbac = std::clamp(fit.Nbac, 0, Max_Bgr_Points);
  const int32_t first_peak = l.globals + nbac;
  // The number of peaks follows from the length of the vector. With 9 globals, 10 background
  // values and 31 parameters, first_peak is 19 and (31 - 19) / 4 gives 3 peaks. An incomplete last
  // group is dropped by the integer division, and a vector that is too short gives 0.
  const int32_t npeak = std::clamp((v.count - first_peak) / l.per_peak, 0, (orvl::LSQ_Capacity - first_peak) / l.per_peak);
  // The heading has to stay directly after the title, where the reader looks for it. Headings
  // further down begin with "!" and are passed over on reading.
  std::vector<std::string> out{orvl::Trim_Text(title), l.header, Settings_Line(l.settings_format, fit, npeak), line_4,
                               "!  Global Profile Parameters:"};
  for (int32_t k = 0; k < l.globals; ++k)
    out.push_back(Line(l.global_format, Vector_Value(v, k), Vector_Code(v, k), l.labels[k]));
  out.push_back("!  Background Parameters:");
  out.push_back(l.bgr_heading);
  // The abscissae are not refined parameters, so they come from the table, while the ordinates
  // come from the vector behind the globals.
  for (int32_t i = 0; i < nbac; ++i)
    out.push_back(Line("(2f14.4,i6)", t.Bgr_Points[static_cast<std::size_t>(2 * i)], Vector_Value(v, l.globals + i),
                       Vector_Code(v, l.globals + i)));
  out.push_back("!  Reflection Parameters:");
  out.push_back(l.refl_heading);
  for (int32_t k = 0; k < npeak; ++k) {
    // Start of peak k in the vector: with first_peak = 19 and four parameters per peak, peak k = 2
    // begins at 27.
    const auto at = static_cast<std::ptrdiff_t>(first_peak + l.per_peak * k);
    const std::vector<float> values(v.value.begin() + at, v.value.begin() + at + l.per_peak);
    const std::vector<int32_t> codes(v.code.begin() + at, v.code.begin() + at + l.per_peak);
    // The values and codes of one peak fill the format exactly once, so the first record is the
    // whole line.
    out.push_back(orvl::Fortran_Write_Records_Items(l.peak_format, orvl::Fortran_Items(values, codes)).front());
  }
  // The leading "!" makes this a comment for the reader, which does not take Chi2 back.
  out.push_back(Line(l.chi2_format, "!  Chi2 = ", chi2));
  return out;
}

}  // namespace

// The base name of the fit's files lives with the peak-file writer, which names its files
// by it, so that the writer stands alone (its fuzz target links it by itself).
std::string Fit_Base_Name(const std::string& file_name) {
  // Folder and earlier dots stay: "runs/scan.v2.dat" gives "runs/scan.v2".
  const std::string name = orvl::Trim_Text(file_name);
  // The extension is that of the file's own name, never a "." of a folder on its path.
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // A dot at the very start of the name is no extension either: "runs/.dat" comes back whole, as
  // does "run.1/data", where the dot belongs to the folder.
  if (dot == std::string::npos || dot <= start) return name;
  return name.substr(0, dot);
}

bool Next_Pik_Line(std::istream& in, std::string& line, int32_t& line_number) {
  std::string read;
  while (orvl::Get_Text_Line(in, read)) {
    ++line_number;
    if (read.size() > Pik_Line_Length) read.resize(Pik_Line_Length);
    // Stripping comes before the test for "!", so an indented comment is recognised too.
    line = orvl::Strip_Text(read);
    // A blank line is no comment: it is delivered (and then fails as a number line).
    if (line.empty() || line[0] != '!') return true;
  }
  return false;
}

void Read_PIK_File(Fit_Setup_Type& fit, Peak_Tables_Type& tables, const std::string& file_name, bool& error,
                   std::string& message) {
  Pik_Reader r;
  r.name = orvl::Trim_Text(file_name);
  std::error_code ec;
  // On some systems a folder can be opened as a stream and fails only on reading. Marking the
  // stream as failed sends that case through the same message as a missing file.
  if (!std::filesystem::is_regular_file(r.name, ec)) r.in.setstate(std::ios::failbit);
  else r.in.open(r.name);
  if (!r.in) {
    error = true;
    message = orvl::Unread_File_Text(r.name, "ERROR opening the file: " + r.name);
    return;
  }
  // The loaded mark is set after the last step has succeeded; a failed read does not clear an
  // earlier mark.
  if (Read_Pik_Steps(r, fit, tables, error, message)) fit.Pik_Loaded = true;
}

bool Write_TOF_Peak_File(const Fit_Setup_Type& fit, const Peak_Tables_Type& tables, const std::string& file_name,
                         const std::string& title, float chi2, std::string& written, std::string& message) {
  const std::string base = Fit_Base_Name(file_name);
  written = base + ".pik";
  // Write_Lines replaces an existing file, so this search is what protects earlier results. With
  // "a.pik" and "a_01.pik" present, k = 1 yields the taken name "a_01.pik", and k = 2 yields
  // "a_02.pik", where the loop ends.
  for (int32_t k = 1; File_Exists(written); ++k) {
    if (k > 99) {
      message = "The peak files " + base + ".pik and " + base + "_01.pik to " + base +
                "_99.pik exist already: none of them is overwritten";
      written.clear();
      return false;
    }
    written = base + "_" + Line("(i2.2)", k) + ".pik";
  }
  const std::string d2tof = Line("(f14.6,a)", fit.D2TOF_Coeff, "  <=  d to T.O.F. coefficient");
  return Write_Lines(written, Peak_File_Lines(TOF_Layout, fit, tables, title, d2tof, chi2), message);
}

std::string CW_Peak_File_Name(const Fit_Setup_Type& fit, const Peak_Tables_Type& tables, const std::string& file_name,
                              std::string& message) {
  const int32_t nbac = std::clamp(fit.Nbac, 0, Max_Bgr_Points);
  // Ten keeps one decimal of a degree in the name: a range of 10.05 to 120.5 gives "-0100-1205".
  // When the last background point is above 180 the ends are used unscaled, so 1500.7 gives
  // "1500". Without background points the factor is ten.
  const float f = nbac >= 1 && tables.Bgr_Points[static_cast<std::size_t>(2 * (nbac - 1))] > 180.0f ? 1.0f : 10.0f;
  const double ends[2] = {std::trunc(static_cast<double>(fit.Fit_X_Init * f)),
                          std::trunc(static_cast<double>(fit.Fit_X_Fin * f))};
  for (double e : ends)
    if (!(e >= 0.0 && e <= 9999.0)) {
      message = "The range " + Line("(f0.4)", fit.Fit_X_Init) + " to " + Line("(f0.4)", fit.Fit_X_Fin) +
                " does not fit the four digits of the peak file's name: no peak file written";
      return {};
    }
  return Fit_Base_Name(file_name) + "-" + Line("(i4.4)", static_cast<int32_t>(ends[0])) + "-" +
         Line("(i4.4)", static_cast<int32_t>(ends[1])) + ".pik";
}

bool Write_CW_Peak_File(const Fit_Setup_Type& fit, const Peak_Tables_Type& tables, const std::string& file_name,
                        const std::string& title, float chi2, std::string& written, std::string& message) {
  written = CW_Peak_File_Name(fit, tables, file_name, message);
  // The empty name is the failure signal, and `message` has been filled in by then.
  if (written.empty()) return false;
  const std::string waves = Line("(2f12.6,a)", fit.CW_Lambda1, fit.CW_Lambda2, "  <=  Lambda1 & Lambda2");
  return Write_Lines(written, Peak_File_Lines(CW_Layout, fit, tables, title, waves, chi2), message);
}

}  // namespace zv
