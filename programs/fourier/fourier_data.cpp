// fourier_data.cpp
// The data of a Fourier job: the checks of the instructions a synthesis needs, the atom
// file, the reflection file written by the refinement program, the index and
// sin(theta)/lambda ranges and the choice of the power-of-two grid.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/console_io.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/fourier/fourier_grid.hpp"
#include "programs/fourier/fourier_run.hpp"
#include "programs/fourier/fourier_steps.hpp"

namespace fr {
namespace {

bool Fail(Fourier_Job& job, std::string_view message) { return Step_Fail(job, message); }

/// The next line of a data file: the text and its line number; false at the end.
bool Next_Line(int32_t unit, std::string& line, int32_t& number, bool& error, std::string& problem) {
  if (!Next_Text_Line(unit, line, error, problem)) return false;
  ++number;
  return true;
}

/// ": <problem>" for a line that no reader takes, "" for a read error.
std::string Problem_Text(const std::string& problem) { return problem.empty() ? std::string() : ": " + problem; }

bool Read_Atom_File(Fourier_Job& job) {
  job.atoms = orvl::Atom_Site_List_Type();
  std::string line;
  int32_t number = 0;
  bool error = false, ok = true;
  std::string problem;
  while (ok && Next_Line(job.atom_unit, line, number, error, problem)) {
    std::string rest = line, label;
    int32_t remaining = 0;
    orvl::Cut_First_Word(rest, remaining, label);
    std::vector<float> v;
    std::vector<int32_t> iv;
    int32_t n = 0;
    orvl::GETNUM(label, v, iv, n);
    if (n > 0) {
      ok = Fail(job, "Name of the atom not found" + Where(job.atom_file, number));
      break;
    }
    orvl::GETNUM(rest, v, iv, n);
    if (orvl::Text_Error()) {
      if (const std::string bad =
              orvl::First_Non_Number_Word(rest.substr(0, rest.find('!')), orvl::Number_Rule::Getnum).Word;
          !bad.empty()) {
        ok = Fail(job, orvl::Not_A_Number_Text("The coordinate of the atom " + orvl::Trim_Text(label), bad, number,
                                               orvl::Trim_Text(job.atom_file)));
        break;
      }
    }
    if (n < 3) {
      ok = Fail(job, "In coordinates of the atom" + Where(job.atom_file, number));
      break;
    }
    if (const std::string fault = Atom_Values_Fault(v, n); !fault.empty()) {
      ok = Fail(job, "In coordinates of the atom: " + fault + Where(job.atom_file, number));
      break;
    }
    if (job.atoms.Atom_Count >= Max_Atoms) {
      orvl::Info_Message("You have exceeded the maximum number of atoms", job.output_unit);
      continue;
    }
    orvl::Atom_Site_Type a;
    a.Label = label.substr(0, std::min<std::size_t>(label.size(), 10));
    orvl::Get_Chem_Symbol(a.Label, a.Chem_Symbol);
    a.Pos = {v[0], v[1], v[2]};
    a.Active = true;
    a.Occ = n == 4 ? v[3] : 0.0f;
    job.atoms.Atoms.push_back(a);
    job.atoms.Atom_Count = static_cast<int32_t>(job.atoms.Atoms.size());
  }
  if (error) ok = Fail(job, "Reading the Atom File..." + Problem_Text(problem) + Where(job.atom_file, number + 1));
  orvl::Close_Unit(job.atom_unit);
  job.atom_unit = -1;
  if (!ok) return false;
  job.has_atoms = true;
  for (orvl::Atom_Site_Type& a : job.atoms.Atoms) a.Mult = orvl::Site_Multiplicity(a.Pos, job.spg);
  return true;
}

/// True when a word of the line reads as a number that is not finite (NaN, an infinity):
/// the numbers of a line stop before such a word, which would drop its reflection unseen.
bool Holds_Non_Finite_Number(const std::string& line) {
  std::istringstream words(line);
  for (std::string w; words >> w;) {
    float x = 0.0f;
    if (orvl::List_Read(w, x) == orvl::Iostat_OK && !std::isfinite(x)) return true;
  }
  return false;
}

/// Whether a line whose first `n` words GETNUM read as `v` can hold a word that reads as a
/// non-finite number: only where it holds a letter of NaN or an infinity, a word GETNUM
/// did not read, or a value GETNUM read near the float's limit. Every other line is a
/// row of plain finite numbers, which needs no second reading.
bool May_Hold_Non_Finite_Number(const std::string& line, const std::vector<float>& v, int32_t n) {
  int32_t words = 0;
  bool in_word = false;
  for (const char c : line) {
    if (c == 'n' || c == 'N' || c == 'i' || c == 'I') return true;
    const bool blank = c == ' ';
    words += !blank && !in_word;
    in_word = !blank;
  }
  if (words != n) return true;
  for (int32_t w = 0; w < n; ++w)
    if (!(std::fabs(v[static_cast<std::size_t>(w)]) <= 1.0e37f)) return true;
  return false;
}

/// The word of a reflection line that GETNUM stopped at, when the line is a reflection
/// (it begins with a number, or all its words but that one, four at least, are numbers),
/// up to a "!" comment; "" for a line of only numbers and for a heading, whose words are
/// a text.
std::string Reflection_Non_Number(const std::string& line, int32_t n) {
  if (!orvl::Text_Error()) return {};
  const std::string data = line.substr(0, line.find('!'));
  const orvl::Non_Number_Word_Type bad = orvl::First_Non_Number_Word(data, orvl::Number_Rule::Getnum);
  if (bad.Place == 0 || n >= 1) return bad.Word;
  // The first word is no number: the line is a reflection when the rest are numbers.
  std::string rest = orvl::Adjust_Left(data);
  orvl::Cut_First_Word(rest);
  int32_t words = 0;
  std::istringstream in(rest);
  for (std::string word; in >> word;) ++words;
  return words >= 4 && orvl::First_Non_Number_Word(data.substr(data.find(bad.Word) + bad.Word.size()),
                                                   orvl::Number_Rule::Getnum)
                               .Place == 0
             ? bad.Word
             : std::string();
}

/// Value of column `c` (from 1) of a line's numbers; refuses a column beyond them.
bool Column(const std::vector<float>& v, int32_t n, int32_t c, float& value) {
  if (c == 0) {
    value = 0.0f;
    return true;
  }
  if (c > n) return false;
  value = v[static_cast<std::size_t>(c - 1)];
  return true;
}

/// The amplitudes the synthesis takes of which the layout gives none, as the refusal says
/// them; empty when it gives one (a layout without any makes a map of zeros).
std::string Amplitude_Missing(const Fourier_Job& job) {
  const Reflection_Columns& c = job.col;
  const bool fo = c.fo > 0, ab = c.a > 0 || c.b > 0, fc = c.fc > 0 || ab;
  switch (job.synth_type) {
    case Fourier_Fo:
    case Patterson_Fo: return fo ? "" : "Fobs";
    case Fourier_Fc:
    case Patterson_Fc: return fc ? "" : "Fcal, A or B";
    case Difference: return fo || fc ? "" : "Fobs, Fcal, A or B";
    default: return ab ? "" : "A or B";
  }
}

bool Read_Reflections(Fourier_Job& job) {
  if (!job.has_form) {
    job.col = Default_Reflection_Columns;
    // The layout taken is said, on the console as in the listing: the columns of another
    // file would be misread in it without a word.
    orvl::Info_Message("No Form instruction in " + orvl::Trim_Text(job.input_file) + ": the reflections of " +
                       orvl::Trim_Text(job.refl_file) + " are read in the default layout " + Layout_Text(job.col));
  }
  const Reflection_Columns& c = job.col;
  if (c.h == 0 || c.k == 0 || c.l == 0) {
    orvl::Close_Unit(job.refl_unit);
    job.refl_unit = -1;
    return Fail(job, "No defined HKL-index");
  }
  if (const std::string missing = Amplitude_Missing(job); !missing.empty()) {
    orvl::Close_Unit(job.refl_unit);
    job.refl_unit = -1;
    return Fail(job, std::string(job.has_form ? "The columns " : "The default columns (no Form instruction) ") +
                         Layout_Text(c) + " of the reflections give no " + missing +
                         ", which the synthesis takes: its map would be zero" +
                         (job.has_form ? Where(job.input_file, job.form_line) : " (file " + job.input_file + ")"));
  }
  std::string line;
  int32_t number = 0, counted = 0, headers = 0;
  bool error = false, ok = true;
  // The numbers of a line, kept from line to line: GETNUM zeroes them and grows them only
  // for a line of more numbers than any before.
  std::vector<float> v;
  std::vector<int32_t> iv;
  // Room for the reflections of the file, at one a line of 24 characters at least.
  std::error_code size_error;
  const auto bytes = std::filesystem::file_size(job.refl_file, size_error);
  if (!size_error)
    job.refl.reserve(std::min<std::size_t>(static_cast<std::size_t>(bytes / 24) + 1, Max_Reflections));
  std::string problem;
  while (Next_Line(job.refl_unit, line, number, error, problem)) {
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    ++counted;
    if (counted > 5 && line.find("Phase") != std::string::npos) break;
    int32_t n = 0;
    orvl::GETNUM(line, v, iv, n);
    if (May_Hold_Non_Finite_Number(line, v, n) && Holds_Non_Finite_Number(line)) {
      ok = Fail(job, "A value of the reflection is not a finite number" + Where(job.refl_file, number));
      break;
    }
    // A word of a reflection that is no number would end its numbers there, and the
    // reflection would be refused as short, or read without a column, or taken for a
    // heading.
    if (const std::string bad = Reflection_Non_Number(line, n); !bad.empty()) {
      ok = Fail(job, orvl::Not_A_Number_Text("The reflection", bad, number, orvl::Trim_Text(job.refl_file)));
      break;
    }
    // Up to three heading lines come before the reflections; a line of fewer numbers among
    // the reflections is refused rather than skipped.
    if (n < 5) {
      if (!job.refl.empty()) {
        ok = Fail(job, "In the Reflections File: the line holds " + std::to_string(n) +
                           " numbers, fewer than the 5 of a reflection" + Where(job.refl_file, number));
        break;
      }
      if (++headers > 3) {
        ok = Fail(job, "In the Reflections File..." + Where(job.refl_file, number));
        break;
      }
      continue;
    }
    Fourier_Reflection r;
    float h = 0, k = 0, l = 0;
    const bool columns = Column(v, n, c.h, h) && Column(v, n, c.k, k) && Column(v, n, c.l, l) &&
                         Column(v, n, c.fo, r.fobs) && Column(v, n, c.fc, r.fcal) && Column(v, n, c.sf, r.sigma) &&
                         Column(v, n, c.ph, r.phase) && Column(v, n, c.a, r.a) && Column(v, n, c.b, r.b);
    // A column of the format beyond the numbers of the line would leave a value unread.
    if (!columns) {
      ok = Fail(job, "The format names a column beyond the numbers of the line" + Where(job.refl_file, number));
      break;
    }
    // An index beyond half the largest grid has no place on any map (and 2 h would overflow).
    if (!(std::fabs(h) <= Max_Grid / 2 && std::fabs(k) <= Max_Grid / 2 && std::fabs(l) <= Max_Grid / 2)) {
      ok = Fail(job, "An index of the reflection is beyond +-" + std::to_string(Max_Grid / 2) +
                         ", the reach of the largest grid" + Where(job.refl_file, number));
      break;
    }
    r.h = static_cast<int32_t>(std::lround(h));
    r.k = static_cast<int32_t>(std::lround(k));
    r.l = static_cast<int32_t>(std::lround(l));
    if (c.h) r.h = iv[static_cast<std::size_t>(c.h - 1)];
    if (c.k) r.k = iv[static_cast<std::size_t>(c.k - 1)];
    if (c.l) r.l = iv[static_cast<std::size_t>(c.l - 1)];
    if (r.h == 0 && r.k == 0 && r.l == 0) break;
    if (c.fc == 0 && (r.a != 0.0f || r.b != 0.0f)) r.fcal = std::sqrt(r.a * r.a + r.b * r.b);
    // A reflection of phase +-90 degrees has A = 0: its phase still follows from B.
    if (c.ph == 0 && (r.a != 0.0f || r.b != 0.0f)) r.phase = orvl::Atan2_Deg_sp(r.b, r.a);
    if (job.signed_fobs) {
      r.phase = r.fobs >= 0.0f ? 0.0f : 180.0f;
      r.fobs = r.fcal = std::fabs(r.fobs);
      r.a = r.fobs * orvl::Cos_Deg_sp(r.phase);
      r.b = r.fobs * orvl::Sin_Deg_sp(r.phase);
    }
    // The indices are listed in i4, the structure factors in f14.5.
    std::string overflow;
    for (const int32_t index : {r.h, r.k, r.l})
      if (overflow.empty()) overflow = orvl::Integer_Field_Overflow_Text("index", index, 4);
    if (overflow.empty()) overflow = orvl::Field_Overflow_Text("observed structure factor", r.fobs, {14, 5});
    if (overflow.empty()) overflow = orvl::Field_Overflow_Text("calculated structure factor", r.fcal, {14, 5});
    if (!overflow.empty()) {
      ok = Fail(job, "In the Reflections File: " + overflow + Where(job.refl_file, number));
      break;
    }
    if (static_cast<int32_t>(job.refl.size()) >= Max_Reflections) {
      const std::string more = "You have more than " + std::to_string(Max_Reflections) + " reflections";
      orvl::Info_Message(more, job.output_unit);
      // The map is made of the first ones only: the console says so too, and where the file
      // stops being read.
      if (job.output_unit != orvl::Std_Output_Unit)
        orvl::Info_Message(more + ": those from line " + std::to_string(number) + " of " + job.refl_file +
                               " on are not used");
      break;
    }
    const orvl::Hkl_Vector hkl{r.h, r.k, r.l};
    r.mult = orvl::Hkl_Multiplicity(hkl, job.spg, false);
    r.stl = orvl::Hkl_Sinth_Lambda(hkl, job.cell);
    r.weight = 1.0f;
    r.phase = std::fmod(r.phase + 3600.0f, 360.0f);
    if (r.phase < 0.0f) r.phase += 360.0f;
    job.refl.push_back(r);
  }
  if (error) ok = Fail(job, "In the Reflections File" + Problem_Text(problem) + Where(job.refl_file, number + 1));
  orvl::Close_Unit(job.refl_unit);
  job.refl_unit = -1;
  return ok;
}

void Ranges(Fourier_Job& job) {
  job.hmax = job.kmax = job.lmax = std::numeric_limits<int32_t>::min();
  job.hmin = job.kmin = job.lmin = std::numeric_limits<int32_t>::max();
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  for (const Fourier_Reflection& r : job.refl) {
    job.hmax = std::max(job.hmax, r.h);
    job.hmin = std::min(job.hmin, r.h);
    job.kmax = std::max(job.kmax, r.k);
    job.kmin = std::min(job.kmin, r.k);
    job.lmax = std::max(job.lmax, r.l);
    job.lmin = std::min(job.lmin, r.l);
    lo = std::min(lo, r.stl);
    hi = std::max(hi, r.stl);
  }
  // A limit that was not given is no limit.
  job.smin = job.smin_given ? std::max(job.smin, lo) : lo;
  job.smax = job.smax_given ? std::min(job.smax, hi) : hi;
}

}  // namespace

void Read_Fourier_Data(Fourier_Job& job) {
  job.ierr = 0;
  if (!job.has_cell) {
    Fail(job, "You must provide cell parameters");
    return;
  }
  if (!job.has_spgr) {
    Fail(job, "You must provide the symbol of the Space Group");
    return;
  }
  if ((job.file_state == 2 || job.file_state == 3) && !Read_Atom_File(job)) return;
  for (orvl::Atom_Site_Type& a : job.atoms.Atoms) a.Occ = orvl::Site_Occ_Factor(a.Pos, job.spg);
  if (!job.has_four) {
    Fail(job, "You need give the type of Fourier synthesis");
    return;
  }
  if (job.use_mem) return;
  if (job.file_state != 1 && job.file_state != 3) {
    Fail(job, "You must provide a Reflections File");
    return;
  }
  if (!Read_Reflections(job)) return;
  Ranges(job);
  const std::array<int32_t, 3> bound{
      job.refl.empty() ? 0 : std::max(std::abs(job.hmin), job.hmax),
      job.refl.empty() ? 0 : std::max(std::abs(job.kmin), job.kmax),
      job.refl.empty() ? 0 : std::max(std::abs(job.lmin), job.lmax)};
  std::array<int32_t, 3> grid{job.nx, job.ny, job.nz};
  std::string message;
  if (!Choose_Grid(job.cell.Cell_Len, bound, job.has_grid, grid, message)) {
    Fail(job, message);
    return;
  }
  if (!message.empty()) orvl::Info_Message(message, job.output_unit);
  job.nx = grid[0];
  job.ny = grid[1];
  job.nz = grid[2];
}

}  // namespace fr
