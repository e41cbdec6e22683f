// sat_file.cpp
// The .sat file of dunvarel: keywords, observation lists and their conversion to d* and
// error windows, the checks that make a file usable, and the echo of the input.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "library/metrics/cell_parameters_range.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/dunvarel/dunvarel.hpp"

namespace dunvarel {
namespace {

constexpr float Deg_To_Rad = 0.017453292f;
constexpr float Half_Deg_To_Rad = 0.008726646f;
constexpr float Two_Pi = 6.2831855f;
constexpr float Max_Angular_Tolerance = 20.0f;

enum class List_Kind { Two_Theta, Dstar, Q, D, Tof };

/// Stops the run at `line` of `file`; `detail` (": 0.5x is not a number") follows the place.
[[noreturn]] void Refuse(const std::string& message, const std::string& file, std::size_t line,
                         const std::string& detail = {}) {
  throw Dunvarel_Error(message + " (file " + file + ", line " + std::to_string(line) + ")" + detail);
}

/// ": 0.5x is not a number" for the first of the first `count` words of `args` that is no
/// number, "" when none is: what a refusal of values that cannot be read adds.
std::string Non_Number_Text(const std::string& args, std::size_t count) {
  const std::string word = orvl::First_Non_Number_Word(args, orvl::Number_Rule::List_Directed, count).Word;
  return word.empty() ? std::string() : ": " + orvl::Not_A_Number_Text({}, word);
}

/// A value that may be left out, as the list-directed reader gives it: `value` read, or
/// untouched when the line ends before it; false when the word there is no number.
template <class... T>
bool Read_Optional(const std::string& args, T&... values) {
  const int ios = orvl::List_Read(args, values...);
  return ios == orvl::Iostat_OK || ios == orvl::Iostat_End;
}

/// The observed satellites of a list keyword at line `at` (from 0), converted with the mode in force.
void Read_List(Sat_Input_Type& in, List_Kind kind, const std::vector<std::string>& lines, std::size_t at,
               const std::string& args, const std::string& raw_args, const std::string& file,
               const std::string& count_message) {
  int32_t n = 0;
  if (orvl::List_Read(args, n) != orvl::Iostat_OK) Refuse(count_message, file, at + 1, Non_Number_Text(raw_args, 1));
  if (n < 1) Refuse(" => The number of observations must be at least 1", file, at + 1);
  if (n > Max_Observations)
    Refuse(" => Too many observations: " + std::to_string(n) + " (at most 80)", file, at + 1);
  if (at + static_cast<std::size_t>(n) >= lines.size())
    Refuse(" => The list of " + std::to_string(n) + " observations runs past the end of the file", file,
           at + 1);
  const bool tof_used = kind == List_Kind::Tof || (in.TOF && kind != List_Kind::Two_Theta);
  if (tof_used && in.Dtt1 == 0.0f)
    Refuse(" => Time-of-flight observations need a TOFTOL line with dtt1 > 0 before the list", file, at + 1);
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const std::size_t li = at + 1 + static_cast<std::size_t>(i);
    float& v = x[static_cast<std::size_t>(i)];
    if (orvl::List_Read(lines[li], v) != orvl::Iostat_OK)
      Refuse(" => The observation line does not begin with a number", file, li + 1,
             Non_Number_Text(lines[li].substr(0, lines[li].find('!')), 1));
    // The intensity and background after the position are not used, but a word there that
    // is no number is no observation line either.
    if (const std::string bad = Non_Number_Text(lines[li].substr(0, lines[li].find('!')), std::string::npos); !bad.empty())
      Refuse(" => The observation line holds a word that is no number", file, li + 1, bad);
    // A position of 0, below 0 or not a number has no d*: it would carry NaN into the search.
    if (!(v > 0.0f && std::isfinite(v)) || (kind == List_Kind::Two_Theta && !(v < 180.0f)))
      Refuse(" => The observation " + orvl::Short_Number_Text(v) + " is no satellite position: it must be above 0" +
                 (kind == List_Kind::Two_Theta ? " and below 180 degrees" : ""),
             file, li + 1);
  }
  const bool reversed = x.front() > x.back();
  if (reversed) std::reverse(x.begin(), x.end());
  in.N_Obs = n;
  in.Dstar_Obs.assign(x.size(), 0.0f);
  in.Pos_Obs.assign(x.size(), 0.0f);
  in.Dstar_Err.assign(x.size(), 0.0f);
  const float lam = in.Lambda, tau = in.Tolerance, dtt1 = in.Dtt1;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float v = x[i];
    float ds = 0.0f, pos = 0.0f, err = 0.0f;
    if (kind == List_Kind::Two_Theta) {
      ds = 2.0f * std::sin(v * Half_Deg_To_Rad) / lam;
      pos = v;
      err = tau * Deg_To_Rad * std::cos(v * Half_Deg_To_Rad) / lam;
    } else if (kind == List_Kind::Tof) {
      ds = dtt1 / v;
      pos = v;
      err = tau * dtt1 / (v * v);
    } else {
      ds = kind == List_Kind::Dstar ? v : kind == List_Kind::Q ? v / Two_Pi : 1.0f / v;
      if (in.CW) {
        pos = 2.0f * std::asin(lam * ds / 2.0f) / Deg_To_Rad;
        err = std::sqrt(4.0f - (lam * ds) * (lam * ds)) * tau * Half_Deg_To_Rad / lam;
        if (kind == List_Kind::D) err *= v;
      } else {
        pos = kind == List_Kind::D ? dtt1 * v : dtt1 / ds;
        err = kind == List_Kind::D ? tau / (dtt1 * v * v) : tau * ds * ds / dtt1;
      }
    }
    // A d* beyond 2/lambda has no Bragg angle at this wavelength.
    if (!std::isfinite(ds) || !std::isfinite(pos) || !std::isfinite(err))
      Refuse(" => The observation " + orvl::Short_Number_Text(v) + " gives no satellite position" +
                 (in.CW ? " at the wavelength " + orvl::Short_Number_Text(lam) : std::string()),
             file, at + 2 + (reversed ? x.size() - 1 - i : i));
    in.Dstar_Obs[i] = ds;
    in.Pos_Obs[i] = pos;
    in.Dstar_Err[i] = err;
  }
  in.List_Given = true;
}

/// The first value of CWTOL or TOFTOL is required; the tolerance falls back to the mode's default.
void Read_Mode(Sat_Input_Type& in, const std::string& args, const std::string& raw_args, bool tof,
               const std::string& file, std::size_t line) {
  float first = 0.0f;
  if (orvl::List_Read(args, first) != orvl::Iostat_OK)
    Refuse(tof ? " => Error reading the dtt1 value of TOFTOL" : " => Error reading the wavelength of CWTOL", file,
           line, Non_Number_Text(raw_args, 1));
  // The first value divides the conversions of the observations (a dtt1 of 0 is refused
  // by a time-of-flight list that needs it).
  const float limit = tof ? Max_Dtt1 : orvl::Max_Wavelength;
  if (!(tof ? first >= 0.0f : first > 0.0f) || !(first <= limit))
    Refuse(std::string(tof ? " => The dtt1 value of TOFTOL must not be below 0" : " => The wavelength of CWTOL must be above 0") +
               " and at most " + orvl::Short_Number_Text(limit) + ", not " + orvl::Short_Number_Text(first),
           file, line);
  // The tolerance may be left out, never written as a word that is no number.
  float tau = tof ? 20.0f : 0.3f;
  if (!Read_Optional(args, first, tau))
    Refuse(tof ? " => Error reading the tolerance of TOFTOL" : " => Error reading the tolerance of CWTOL", file,
           line, Non_Number_Text(raw_args, 2));
  if (!std::isfinite(tau) || tau < 0.0f) Refuse(" => The tolerance must be a number not below 0", file, line);
  // A wide angular tolerance takes nearly every vector of the grid as a solution and the
  // search then runs for minutes; a satellite is never placed to worse than a few degrees.
  // A time-of-flight tolerance is listed in f12.4.
  if (!tof && tau > Max_Angular_Tolerance)
    Refuse(" => The angular tolerance must be at most " + orvl::Short_Number_Text(Max_Angular_Tolerance) +
               " degrees 2theta, not " + orvl::Short_Number_Text(tau),
           file, line);
  if (const std::string overflow = orvl::Field_Overflow_Text("TOF tolerance", tau, {12, 4}); tof && !overflow.empty())
    Refuse(" => T" + overflow.substr(1), file, line);
  (tof ? in.Dtt1 : in.Lambda) = first;
  in.Tolerance = tau;
  in.TOF = tof;
  in.CW = !tof;
}

}  // namespace

void Read_Sat_Lines(Dunvarel_Run_Type& run, const std::vector<std::string>& file_lines, const std::string& file) {
  // The lines as the program holds them: 132 characters, without a carriage return. A line
  // whose data run past them, or that holds a NUL byte or a decimal comma, is refused.
  std::vector<std::string> lines(file_lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& l = lines[i];
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const bool title = orvl::Upper_Case(l.substr(std::min(l.find_first_not_of(' '), l.size()), 5)) == "TITLE";
    const std::string problem = title ? orvl::Text_Line_Problem(l, 0, false) : orvl::Text_Line_Problem(l, Line_Length);
    if (!problem.empty()) Refuse(" => The line cannot be read: " + problem, file, i + 1);
    if (l.size() > Line_Length) l.resize(Line_Length);
  }
  Sat_Input_Type& in = run.Input;
  in = Sat_Input_Type{};
  std::size_t k_div_line = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = orvl::Upper_Case(lines[i]);
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line.erase(0, first);
    const auto blank = line.find(' ');
    const std::string key = line.substr(0, std::min<std::size_t>(blank, 15));
    const std::string args = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    // The values as written, for the word a refusal names.
    const std::string raw_args = blank == std::string::npos ? std::string() : lines[i].substr(first + blank + 1);
    const std::size_t ln = i + 1;
    if (key == "TITLE") {
      in.Title = args;
    } else if (key == "SPGR") {
      const auto c = args.find_first_not_of(' ');
      const std::string codes = "PRFICAB";
      if (c != std::string::npos) {
        const auto p = codes.find(args[c]);
        if (p != std::string::npos) in.Lattice = static_cast<int32_t>(p) + 1;
      }
    } else if (key == "LONG-OUTPUT") {
      in.Long_Output = true, in.Short_Output = false;
    } else if (key == "NO-OUTPUT") {
      in.Long_Output = false, in.Short_Output = false;
    } else if (key == "SHORT-OUTPUT") {
      in.Long_Output = false, in.Short_Output = true;
    } else if (key == "NSOL") {
      int32_t n = 10;
      if (!Read_Optional(args, n)) Refuse(" => Error reading the number of solutions", file, ln, Non_Number_Text(raw_args, 1));
      in.NSol = n;
      if (in.NSol < 1 || in.NSol > Max_Solutions)
        Refuse(" => The number of solutions must be from 1 to 6000", file, ln);
    } else if (key == "K_COMMENSURATE") {
      in.Commensurate_Only = true;
    } else if (key == "CWTOL" || key == "TOFTOL") {
      Read_Mode(in, args, raw_args, key == "TOFTOL", file, ln);
    } else if (key == "CELL") {
      auto& c = in.Cell;
      if (orvl::List_Read(args, c[0], c[1], c[2], c[3], c[4], c[5]) != orvl::Iostat_OK)
        Refuse(" => Error reading the cell parameters", file, ln, Non_Number_Text(raw_args, 6));
      const std::string fault = orvl::Cell_Parameters_Fault({c[0], c[1], c[2]}, {c[3], c[4], c[5]});
      if (!fault.empty()) Refuse(" => The " + fault, file, ln);
      // As in every cell of the suite, an angle of 0 stands for 90: the metric of the search
      // takes the angles as they are.
      for (std::size_t k = 3; k < 6; ++k)
        if (c[k] < orvl::Right_Angle_Below) c[k] = 90.0f;
      in.Cell_Given = true;
    } else if (key == "HARMONIC") {
      if (orvl::List_Read(args, in.Harmonic) != orvl::Iostat_OK)
        Refuse(" => Error reading the HARMONIC value", file, ln, Non_Number_Text(raw_args, 1));
    } else if (key == "2THETA_LIST") {
      Read_List(in, List_Kind::Two_Theta, lines, i, args, raw_args, file,
                " => Error reading the number of observation in 2THETA_LIST");
    } else if (key == "D*_LIST") {
      Read_List(in, List_Kind::Dstar, lines, i, args, raw_args, file, " => Error reading the number of observation in D*_LIST");
    } else if (key == "Q_LIST") {
      Read_List(in, List_Kind::Q, lines, i, args, raw_args, file, " => Error reading the number of observation in Q_LIST");
    } else if (key == "D_LIST") {
      Read_List(in, List_Kind::D, lines, i, args, raw_args, file, " => Error reading the number of observation in D_LIST");
    } else if (key == "TOF_LIST") {
      Read_List(in, List_Kind::Tof, lines, i, args, raw_args, file, " => Error reading the number of observation in TOF_LIST");
    } else if (key == "K_RANGE") {
      if (orvl::List_Read(args, in.K_Min[0], in.K_Max[0], in.K_Min[1], in.K_Max[1], in.K_Min[2], in.K_Max[2]) !=
              orvl::Iostat_OK ||
          !std::all_of(in.K_Min.begin(), in.K_Min.end(), [](float x) { return std::isfinite(x); }) ||
          !std::all_of(in.K_Max.begin(), in.K_Max.end(), [](float x) { return std::isfinite(x); }))
        Refuse(" => Error reading the k-vectors range values", file, ln, Non_Number_Text(raw_args, 6));
      // Every k is equivalent to one within a unit of the reciprocal lattice: a wider range
      // only repeats the search (for minutes) and is listed in asterisks.
      for (std::size_t i = 0; i < 3; ++i)
        if (!(in.K_Min[i] >= -1.0f && in.K_Max[i] <= 1.0f))
          Refuse(" => The k-vectors range values must lie between -1 and 1, not " + orvl::Short_Number_Text(in.K_Min[i]) +
                     " to " + orvl::Short_Number_Text(in.K_Max[i]),
                 file, ln);
    } else if (key == "K_DIV") {
      auto& d = in.K_Div;
      if (orvl::List_Read(args, d[0], d[1], d[2]) != orvl::Iostat_OK || d[0] < 1 || d[1] < 1 || d[2] < 1)
        Refuse(" => Error reading number of divisions of k-vector ranges", file, ln, Non_Number_Text(raw_args, 3));
      k_div_line = ln;
    }
  }
  if (!in.Cell_Given) throw Dunvarel_Error(" => No unit cell parameters have been provided!");
  if (!in.List_Given) throw Dunvarel_Error(" => No list of satellite peak positions has been provided!");
  // The grid as the search walks it: an axis of no width is not divided.
  double points = 1.0;
  for (std::size_t a = 0; a < 3; ++a) points *= in.K_Max[a] - in.K_Min[a] < 1e-6f ? 1.0 : in.K_Div[a] + 1.0;
  if (!in.Commensurate_Only && points > static_cast<double>(Max_Grid_Points))
    Refuse(" => The divisions of K_DIV give " + orvl::Short_Number_Text(points) + " grid points, at most " +
               std::to_string(Max_Grid_Points) + " are searched",
           file, k_div_line);
  float sum = 0.0f;
  for (int32_t j = 0; j < in.N_Obs; ++j) sum += in.Dstar_Err[static_cast<std::size_t>(j)] / in.Dstar_Obs[static_cast<std::size_t>(j)];
  in.R_Expected = 100.0f * sum;
  in.Threshold = 2.0f * in.R_Expected;
}

void Read_Sat_File(Dunvarel_Run_Type& run, std::ostream& screen, std::ostream& kup) {
  // A FIFO or a device is refused at once, never waited on or read for ever.
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(run.Input_Name, lines)) {
    const std::string problem = orvl::Input_File_Problem(run.Input_Name);
    // A file that is there could not be opened or read: the reason names it.
    if (problem.empty()) throw Dunvarel_Error(" => " + orvl::Fortran_Io_Message());
    if (problem == orvl::Missing_Input_Text)
      throw Dunvarel_Error(" => Warning! ... File: " + run.Input_Name + ", not found! ");
    throw Dunvarel_Error(" => The file " + run.Input_Name + " cannot be read: " + problem);
  }
  if (lines.empty()) throw Dunvarel_Error(" => The file " + run.Input_Name + " contains nothing");
  Read_Sat_Lines(run, lines, run.Input_Name);
  Write_Sat_Echo(run, kup);
  screen << orvl::Fortran_Write("(a,f10.4)", " => The expected maximum R-factor for a solution is: ",
                                run.Input.R_Expected)
         << "\n\n => Writing partial results ...\n\n";
}

void Write_Sat_Echo(const Dunvarel_Run_Type& run, std::ostream& kup) {
  const Sat_Input_Type& in = run.Input;
  const std::string stars = "   *********************************************";
  std::string title = in.Title;
  title.resize(Title_Length, ' ');
  kup << "\n\n" << stars << "\n   *            PROGRAM DUNVAREL               *\n" << stars << "\n"
      << "   (ORVL suite: propagation-vector search, 2026)  \n\n => Title: " << title << "\n";
  kup << orvl::Fortran_Write("(a,i5)", " => NO. of observations:", in.N_Obs) << "\n";
  if (in.CW)
    kup << orvl::Fortran_Write("(a,f8.4)", " => Angular tolerance (degrees 2theta):", in.Tolerance) << "\n";
  else
    kup << orvl::Fortran_Write("(a,f12.4)", " => TOF tolerance (micro-seconds):", in.Tolerance) << "\n";
  const auto& c = in.Cell;
  kup << " => Cell parameters\n"
      << orvl::Fortran_Write("(a,f10.4,a,f10.4,a,f10.4)", "              a=", c[0], "    b=", c[1], "      c=", c[2])
      << "\n"
      << orvl::Fortran_Write("(a,f10.4,a,f10.4,a,f10.4)", "          alpha=", c[3], " beta=", c[4], "  gamma=", c[5])
      << "\n";
  if (in.CW)
    kup << orvl::Fortran_Write("(a,f8.5)", "     Wavelength=", in.Lambda) << "\n";
  else
    kup << orvl::Fortran_Write("(a,f12.3)", "     TOF = dtt1 * d,  dtt1=", in.Dtt1) << "\n";
  kup << "\n" << orvl::Fortran_Write("(a,i2)", " => Number of solutions to be retained: ", in.NSol) << "\n";
  kup << " => Input superstructure reflections:\n\n";
  kup << (in.CW ? "     2*Theta      Dstar      Error(Dstar)\n" : "             TOF       Dstar      Error(Dstar)\n");
  for (int32_t j = 0; j < in.N_Obs; ++j) {
    const auto u = static_cast<std::size_t>(j);
    kup << orvl::Fortran_Write(in.CW ? "(5x,f7.3,4x,f7.4,4x,f7.4,i5)" : "(5x,f12.3,4x,f7.4,4x,f7.4,i5)", in.Pos_Obs[u],
                               in.Dstar_Obs[u], in.Dstar_Err[u], j + 1)
        << "\n";
  }
  kup << "\n => The R_factor used below is defined as:\n"
      << "    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d\n"
      << orvl::Fortran_Write("(a,i3,a)", "    (where the sum is extended to", in.N_Obs, " terms)") << "\n"
      << orvl::Fortran_Write("(a,f10.4)", " => The expected maximum R-factor for a solution is: ", in.R_Expected)
      << "\n";
  static const char* const lattice_names[] = {" => Primitive lattice",   " => Rhombohedral lattice on hexagonal indices",
                                              " => F-Centered lattice",  " => I-Centered lattice",
                                              " => C-Centered lattice",  " => A-Centered lattice",
                                              " => B-Centered lattice"};
  kup << "\n"
      << orvl::Fortran_Write("(a,i2,a,i2)", " => Lattice = ", in.Lattice, " => Harmonic index = ", in.Harmonic) << "\n"
      << lattice_names[in.Lattice - 1] << "\n";
  if (!in.Commensurate_Only) {
    kup << "\n => Propagation vector to be searched between:\n";
    const char* heads[] = {"     (Kxmin, Kxmax) =  (", "     (Kymin, Kymax) =  (", "     (Kzmin, Kzmax) =  ("};
    for (int a = 0; a < 3; ++a)
      kup << orvl::Fortran_Write("(a,2f8.4,a)", heads[a], in.K_Min[static_cast<std::size_t>(a)],
                                 in.K_Max[static_cast<std::size_t>(a)], ")")
          << "\n";
    kup << "\n";
  }
  kup << "\n => Writing partial results ...\n\n";
}

}  // namespace dunvarel
