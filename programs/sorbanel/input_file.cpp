// input_file.cpp
// The input file of the PDF program: pattern blocks and phase blocks of one QKD file read
// into the model, each phase completed with its formula, species, scattering powers,
// densities and super-cell, and listed.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "library/math/error_state.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

// Turns one .qkd file into a complete model, or reports where the reading failed. Read_PDF_Input
// loads the lines, rejects decimal commas, finds the blocks and sizes the model's records, then
// reads the patterns before the first phase, because a phase needs their number, radiation and
// longest range. Read_Phase then takes each phase through structure, occupancies, keywords,
// super-cell, listing, species and densities, in that order. One Reader travels through these
// steps, and its line_number must be current when a failure names a line. Faults return false
// through Fail or throw through Stop, and the model may then be partly filled.
constexpr std::size_t Key_Columns = 140;
/// The pair codes hold super-cell atom numbers in 10 bits.
constexpr int64_t Max_Supercell_Atoms = 1023;

void Screen(std::string_view text) { Write_Record(Std_Output_Unit, text); }

/// Reading of one file: its name and lines, the line being read, the listing unit.
struct Reader {
  // The model is held by reference: values go straight into the caller's record, including those
  // read before a failure.
  Sorbanel_Model_Type& model;
  std::string file;
  File_Lines_Type lines;
  int32_t line_number = 0;

  // n counts from 1, as line_number and the block ranges do.
  const std::string& Line(int32_t n) const { return lines.Text_Lines[Slot(n)]; }
  std::string Where() const { return "file " + file + ", line " + std::to_string(line_number); }
  void List(std::string_view text) const { Write_Record(model.Listing, text); }
  /// The reader's failure: error text of the formats module and the place in the file.
  bool Fail(const std::string& message, bool at_line = true) const {
    // The constant false lets a caller fail with a single return statement. Faults of a phase or
    // job as a whole pass at_line = false, because line_number then still holds the last line
    // read, which need not be the cause.
    Set_Formats_Error(message);
    model.Input_Error_Where = at_line ? Where() : "file " + file;
    return false;
  }
  /// A stop of the run that names the place.
  [[noreturn]] void Stop(const std::string& message) const {
    // Nothing in the reading steps catches this, so it leaves Read_PDF_Input as an exception and
    // not as a false return.
    throw Sorbanel_Stop({"", " => " + Trim_Text(message), " => In " + Where(), " => Program terminated! "});
  }
};

/// One line as the keyword search sees it.
struct Key_Line {
  std::string upper;  // left-adjusted, first 140 characters, upper-cased
  std::string raw;    // left-adjusted line as read
  std::string key;    // the keyword
  std::string numbers;  // upper-cased text after the keyword
  std::string text;     // the line as read after the keyword, left-adjusted
};

Key_Line Split_Line(const std::string& line, std::string_view block_prefix) {
  Key_Line k;
  k.raw = Adjust_Left(line);
  k.upper = Upper_Case(k.raw.substr(0, std::min(k.raw.size(), Key_Columns)));
  const std::size_t blank = k.upper.find(' ');
  k.key = k.upper.substr(0, blank);
  // The header keyword carries a number, so it is reduced to its prefix: PHASE_1 and PHASE_2 both
  // give the key PHASE_ and reach the same branch.
  if (!block_prefix.empty() && k.upper.compare(0, block_prefix.size(), block_prefix) == 0) k.key = block_prefix;
  // numbers comes from the upper-cased text and ends with its 140 columns, whereas text below
  // comes from the raw line. File names, titles and formulae must therefore be taken from text,
  // where their case is kept.
  k.numbers = blank == std::string::npos ? std::string() : Strip_Text(k.upper.substr(blank + 1));
  const std::size_t raw_blank = k.raw.find(' ');
  k.text = raw_blank == std::string::npos ? std::string() : Strip_Text(k.raw.substr(raw_blank + 1));
  return k;
}

/// The text cut before its first "!" or, when there is none, before its first "#".
std::string Cut_Comment(const std::string& text) {
  std::size_t p = text.find('!');
  if (p == std::string::npos) p = text.find('#');
  return Strip_Text(text.substr(0, p));
}

/// Free-format numbers of a text; false when they are not all there (the caller's default
/// then holds). A word among them (before a comment) that is no number stops the run at
/// its line: the value would be left at its default.
template <class... T>
bool Read_Free(const Reader& r, const Key_Line& k, const std::string& text, T&... values) {
  if (const std::string w = First_Non_Number_Word(Cut_Comment(text), Number_Rule::List_Directed, sizeof...(T)).Word;
      !w.empty())
    r.Stop(Not_A_Number_Text(k.key, w) + ". Line read as: " + Trim_Text(k.raw));
  // After a false return the values may already have been changed, for example to an infinity that
  // fails the finite test, so callers assign their defaults again instead of relying on the
  // initial ones.
  if (List_Read(text, values...) != Iostat_OK) return false;
  return (std::isfinite(static_cast<double>(values)) && ...);
}

/// Values with standard deviations; a bad number stops the run.
void Values_With_Std(const Reader& r, const Key_Line& k, std::vector<float>& v, std::vector<float>& s, int32_t& n) {
  v.assign(2, 0.0f);
  s.assign(2, 0.0f);
  n = 0;
  // A keyword with nothing after it yields zeros and n = 0, not the default that the model's
  // record had before.
  if (Trim_Text(k.numbers).empty()) return;  // no value: 0
  Get_Values_With_Std(k.numbers, v, s, n);
  if (Text_Error()) r.Stop(Trim_Text(Text_Error_Text()) + " Line read as: " + Trim_Text(k.raw));
  // A scale or damping of 1e308 is infinite in single precision: every G(r) point would be.
  for (std::size_t j = 0; j < std::min({static_cast<std::size_t>(std::max(n, 0)), v.size(), s.size()}); ++j)
    if (!std::isfinite(v[j]) || !std::isfinite(s[j]))
      r.Stop("A value is not finite (NaN or beyond 3.4e38). Line read as: " + Trim_Text(k.raw));
  // Both lists have at least two entries on return, whatever n is. DELTAS reads v[1] and sd[1]
  // without looking at n, and a missing second value then counts as 0.
  if (v.size() < 2) v.resize(2, 0.0f);
  if (s.size() < 2) s.resize(2, 0.0f);
}

void First_Value_With_Std(const Reader& r, const Key_Line& k, float& value, float& std_dev) {
  std::vector<float> v, s;
  int32_t n = 0;
  Values_With_Std(r, k, v, s, n);
  value = v[0];
  std_dev = s[0];
}

/// False, with the failure at its line, when a line of the file holds a number written with
/// a decimal comma, which the readers would take as two numbers. A title may say anything.
bool Numbers_Readable(Reader& r) {
  for (int32_t i = 1; i <= r.lines.Line_Count; ++i) {
    // Only the first five characters are tested, so leading blanks and lower case still mark a
    // title.
    const bool title = Upper_Case(Adjust_Left(r.Line(i)).substr(0, 5)) == "TITLE";
    if (const std::string problem = Text_Line_Problem(r.Line(i), 0, !title); !problem.empty()) {
      r.line_number = i;
      return r.Fail("The line cannot be read: " + problem);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Blocks
// ---------------------------------------------------------------------------
struct Blocks {
  std::vector<int32_t> pattern_start, phase_start;
};

bool Find_Blocks(Reader& r, Blocks& b) {
  for (int32_t i = 1; i <= r.lines.Line_Count; ++i) {
    // Kept current in the scan so that a failure on too many blocks points at the header that went
    // over the limit.
    r.line_number = i;
    const std::string u = Upper_Case(Adjust_Left(r.Line(i)).substr(0, Key_Columns));
    if (u.compare(0, 6, "PHASE_") == 0) {
      b.phase_start.push_back(i);
      if (static_cast<int32_t>(b.phase_start.size()) > Max_Phases) return r.Fail(" => Too many phases in this file ");
    } else if (u.compare(0, 8, "PATTERN_") == 0) {
      b.pattern_start.push_back(i);
      if (static_cast<int32_t>(b.pattern_start.size()) > Max_Patterns)
        return r.Fail(" => Too many patterns in this file ");
    }
  }
  if (b.pattern_start.empty()) b.pattern_start.push_back(1);
  if (b.phase_start.empty()) b.phase_start.push_back(1);
  return true;
}

/// First and last line of block k of the kind.
std::array<int32_t, 2> Block_Range(const Blocks& b, bool phase, std::size_t k, int32_t n_lines) {
  const std::vector<int32_t>& starts = phase ? b.phase_start : b.pattern_start;
  int32_t last = n_lines;
  if (k + 1 < starts.size()) {
    last = starts[k + 1] - 1;
  } else if (!phase && b.phase_start.front() > 1) {
    last = b.phase_start.front() - 1;
  }
  return {starts[k], last};
}

// ---------------------------------------------------------------------------
// Patterns
// ---------------------------------------------------------------------------
bool Read_Pattern_Block(Reader& r, int32_t p, std::array<int32_t, 2> range) {
  Sorbanel_Model_Type& model = r.model;
  PDF_Pattern_Type& pat = Pattern_Of(model, p);
  for (int32_t i = range[0]; i <= range[1]; ++i) {
    // Set before the keyword is looked at, since Fail and Stop in the branches below take their
    // place in the file from it. A line whose keyword matches no branch is ignored, and a keyword
    // given twice keeps the later value.
    r.line_number = i;
    const Key_Line k = Split_Line(r.Line(i), "PATTERN_");
    if (k.key == "PATTERN_") {
      const std::size_t blank = k.upper.find(' ');
      // A header without a number gives the weight 1. Weights are relative here; Read_PDF_Input
      // divides them by their sum once the phases are read.
      float w = 1.0f;
      if (blank == std::string::npos || !Read_Free(r, k, k.raw.substr(blank + 1), w)) w = 1.0f;
      pat.Weight = w;
    } else if (k.key == "TITLE") {
      pat.Title = k.text.substr(0, std::min<std::size_t>(k.text.size(), 180));
    } else if (k.key == "JOBTYPE" || k.key == "RADIATION") {
      const std::string word = k.text.substr(0, k.text.find(' '));
      // The first letter decides, so N, neutrons and Neutron are the same. A keyword without a
      // word gives a blank, which ends in the failure below.
      const char c = word.empty() ? ' ' : word.front();
      if (c == 'N' || c == 'n') {
        pat.Radiation = 1;
        Screen(" => Neutrons Job ....");
      } else if (c == 'X' || c == 'x') {
        pat.Radiation = 0;
        Screen(" => X-rays Job ....");
      } else {
        return r.Fail("Unknown radiation type: " + word.substr(0, std::min<std::size_t>(word.size(), 8)));
      }
    } else if (k.key == "PDFGETFILE") {
      pat.Datafile = Cut_Comment(k.text);
      if (pat.Datafile.empty()) pat.Datafile = "pdf_pattern.dat";
      r.List(" => Observed PDF patterns are taken from '" + pat.Datafile + "' file");
    } else if (k.key == "PDFFORMAT") {
      pat.Format = Cut_Comment(k.text);
      if (pat.Format.empty()) pat.Format = "pdfgui";
      r.List(" => PDF pattern format is '" + pat.Format + "'");
    } else if (k.key == "PDF_RANGE") {
      // The order on the line is start, step, end. The three stand or fall together: one unusable
      // value replaces them all.
      float rmin = 0.0f, dr = 0.0f, rmax = 0.0f;
      // A step that is not positive or an empty range cannot make a grid: the defaults.
      if (!Read_Free(r, k, k.text, rmin, dr, rmax) || dr <= 0.0f || rmax <= rmin) {
        rmin = 0.1f;
        dr = 0.01f;
        rmax = 20.0f;
      }
      pat.Rmin = rmin;
      pat.Dr = dr;
      pat.Rmax = rmax;
      // One is added because both ends are grid points, and the extra 0.02 keeps a quotient that
      // falls just short of a whole number from losing a point in the truncation. The defaults
      // give 19.9 / 0.01 + 1.02 = 1991.02, hence 1991 points.
      const double n = static_cast<double>(rmax - rmin) / dr + 1.02;
      // The test is made on the double, before the conversion: a value beyond the range of int32_t
      // has no defined result when cast.
      if (n > 1.0e7) return r.Fail("Too many points in the PDF_RANGE (at most 10000000)");
      pat.Npts = static_cast<int32_t>(n);
    } else if (k.key == "SCALE_FACTOR") {
      // Twelve characters with five decimals leave six digits before the point, so 999999 fits and
      // 1000000 does not. The failure text below gets a capital T in place of its first letter
      // because it opens the message.
      First_Value_With_Std(r, k, pat.Scalef, pat.Scalef_Std);
      // The refined job writes the scale in f12.5.
      if (const std::string overflow = Field_Overflow_Text("scale factor", pat.Scalef, {12, 5}); !overflow.empty())
        return r.Fail("T" + overflow.substr(1));
    } else if (k.key == "DAMP") {
      First_Value_With_Std(r, k, pat.Qdamp, pat.Qdamp_Std);
    } else if (k.key == "BROAD") {
      First_Value_With_Std(r, k, pat.Qbroad, pat.Qbroad_Std);
    } else if (k.key == "QMAX") {
      float q = 0.0f;
      if (!Read_Free(r, k, k.text, q)) q = 0.0f;
      pat.Qmax = q;
      // The value is stored in either case, but the cut-off is switched on only above 3: QMAX 25
      // turns it on, QMAX 3 or an unreadable value leaves it off.
      pat.Qmax_On = q > 3.0f;
    } else if (k.key == "MODIF") {
      pat.Modif_On = true;
      float a = 0.0f, b = 0.0f, c = 0.0f;
      // The keyword alone is enough to switch this on; fewer than three readable numbers bring in
      // all three defaults, never a mixture.
      pat.Modif = Read_Free(r, k, k.text, a, b, c) ? std::array<float, 3>{a, b, c} : std::array<float, 3>{0.95f, 10.0f, 0.0f};
    } else if (k.key == "PATT_NOACTIVE") {
      // The pattern keeps its record and its number. Its weight and its range still enter the sums
      // and limits formed in Read_PDF_Input.
      model.Pattern_Active[Slot(p)] = false;
    } else if (k.key == "GLOBAL_ITERATIONS") {
      int32_t n = 1;
      if (!Read_Free(r, k, k.text, n)) n = 1;
      // This belongs to the whole job although it stands in a pattern block, so the last such line
      // in any pattern block wins.
      model.Global_Iterations = n;
    } else if (k.key == "NO_WRITE_SIGMA") {
      model.No_Write_Sigma = true;
    } else if (k.key == "JUST_CALC") {
      model.Just_Calc = true;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Phases
// ---------------------------------------------------------------------------
bool Read_Phase_Keywords(Reader& r, int32_t q, std::array<int32_t, 2> range, float& volume_divisor) {
  Sorbanel_Model_Type& model = r.model;
  PDF_Phase_Type& ph = Phase_Of(model, q);
  const std::size_t s = Slot(q);
  for (int32_t i = range[0]; i <= range[1]; ++i) {
    r.line_number = i;
    const std::string adjusted = Adjust_Left(r.Line(i));
    if (!adjusted.empty() && adjusted.front() == '!') continue;
    const Key_Line k = Split_Line(r.Line(i), "PHASE_");
    if (k.key == "PHASE_") {
      const std::size_t blank = k.upper.find(' ');
      Key_Line values = k;
      values.numbers = blank == std::string::npos ? std::string() : k.upper.substr(blank + 1);
      // Without a number the concentration is 0, unlike the weight of a pattern, which falls back
      // to 1. The f5.2 of the listing has room for up to 99.99, and the value is listed as typed,
      // before the concentrations are divided by their sum.
      First_Value_With_Std(r, values, ph.Xfract, ph.Xfract_Std);
      // The listing writes the concentration in f5.2.
      if (const std::string overflow = Field_Overflow_Text("concentration of the phase", ph.Xfract, {5, 2});
          !overflow.empty())
        return r.Fail("T" + overflow.substr(1));
    } else if (k.key == "TITLE") {
      ph.Title = k.text.substr(0, std::min<std::size_t>(k.text.size(), 140));
    } else if (k.key == "SUPCEL") {
      int32_t na = 0, nb = 0, nc = 0;
      std::string w;
      if (const std::string bad = First_Non_Number_Word(Cut_Comment(k.text), Number_Rule::List_Directed, 3).Word;
          !bad.empty())
        r.Stop(Not_A_Number_Text(k.key, bad) + ". Line read as: " + Trim_Text(k.raw));
      // A line that cannot be read in full, or that has a factor below 1, is passed over and the
      // super-cell stays as it was.
      if (List_Read(k.numbers, na, nb, nc, w) != Iostat_OK || na < 1 || nb < 1 || nc < 1) continue;
      int64_t atoms = 0;
      // Mult is the number of equivalent atoms of a site, and a site without one still counts as
      // one atom. With a sum of 8, factors 5 5 5 give 1000 atoms and pass, while 6 6 6 give 1728
      // and are refused.
      for (const orvl::Atom_Site_Type& a : model.Phase_Atoms[s].Atoms) atoms += std::max(a.Mult, 1);
      atoms *= static_cast<int64_t>(na) * nb * nc;
      if (atoms > Max_Supercell_Atoms)
        return r.Fail("The super-cell would hold more than 1023 atoms: " + Trim_Text(k.raw));
      ph.Supercell = {na, nb, nc};
      Cell_Type& cell = model.Phase_Cell[s];
      // The copy keeps the lengths and angles of the old cell readable while Set_Cell_Metrics
      // fills the same record. From here on Phase_Cell describes the super-cell, so anything that
      // needs the unit cell must run earlier or divide.
      const Cell_Type old = cell;
      Set_Cell_Metrics({old.Cell_Len[0] * static_cast<float>(na), old.Cell_Len[1] * static_cast<float>(nb),
                        old.Cell_Len[2] * static_cast<float>(nc)},
                       old.Cell_Ang, cell);
      // Handed back so that Read_Phase can recover the volume of one unit cell: factors 2 2 2 give
      // a divisor of 8.
      volume_divisor = static_cast<float>(na) * static_cast<float>(nb) * static_cast<float>(nc);
      if (Upper_Case(w.substr(0, 1)) == "Y") {
        model.List_Supercell = true;
        Screen(" => The generated atoms will be written in output file");
      }
    } else if (k.key == "CHEM_FORM") {
      ph.Formula = Cut_Comment(k.text).substr(0, 140);
    } else if (k.key == "DNS") {
      // A negative density is the sign for Phase_Species to work out both densities from the
      // atoms. An unreadable value is treated the same way.
      float d = -1.0f;
      if (!Read_Free(r, k, k.text, d)) d = -1.0f;
      ph.Mass_Density = d;
    } else if (k.key == "RCUT") {
      float v = 0.0f;
      // Zero means that no cut was given; Phase_Species may then replace it by the longest range
      // of the patterns.
      if (!Read_Free(r, k, k.text, v)) v = 0.0f;
      ph.Rcut = v;
    } else if (k.key == "SRATIO") {
      float v = 1.0f;
      if (!Read_Free(r, k, k.text, v)) v = 1.0f;
      ph.Sratio = v;
    } else if (k.key == "DELTAS") {
      std::vector<float> v, sd;
      int32_t n = 0;
      Values_With_Std(r, k, v, sd, n);
      ph.Delta1 = v[0];
      ph.Delta1_Std = sd[0];
      ph.Delta2 = v[1];
      ph.Delta2_Std = sd[1];
    } else if (k.key == "SHARPF") {
      First_Value_With_Std(r, k, ph.Sharpf, ph.Sharpf_Std);
      // The presence of the keyword switches sharpening on for this phase, whatever its value, 0
      // included.
      model.Sharpen[s] = true;
    } else if (k.key == "MODEL_SHARPF") {
      std::vector<std::string> words(3);
      int32_t n = 0;
      Split_Words(k.numbers, words, n);
      if (n > 3) n = 3;  // further words only say "write the listing"
      const std::string model_word = n >= 1 ? words[0].substr(0, 10) : std::string();
      model.Sharp_Model[s] = model_word == "EXPONENT" || model_word == "FACTOR" ? model_word : "Factor";
      const std::string d = n >= 2 ? words[1] : std::string();
      // The codes 1 to 3 stand for the three known words and 4 for a missing or unknown one.
      // Create_Records leaves 0, so 0 means that the phase had no such line.
      model.Sharp_Distances[s] = d == "RESTR_DIST" ? 1 : d == "INTRA_DIST" ? 2 : d == "ALL_DIST" ? 3 : 4;
      if (n >= 3 && !Trim_Text(words[2]).empty()) model.Write_Sharp_Distances = true;
    } else if (k.key == "SPHSIZE" || k.key == "SPSIZE") {
      std::vector<float> v, sd;
      int32_t n = 0;
      Values_With_Std(r, k, v, sd, n);
      // The order n comes first and the size D second, so a single number cannot be told apart and
      // stops the run.
      if (n < 2) r.Stop("The instruction SPHSIZE should be given as: SPHSIZE  n  D Given as: " + k.upper);
      ph.Size = v[1];
      ph.Size_Std = sd[1];
      // The envelope sums n terms at every point: an order beyond 1000 is not a size distribution.
      if (v[0] >= 1000.0f) r.Stop("The order n of SPHSIZE must be below 1000: " + Trim_Text(k.raw));
      // Orders from 3 up are rounded to the nearest whole number, 3.6 becoming 4; anything lower
      // is replaced by 5.
      ph.Nsize = v[0] >= 3.0f ? static_cast<int32_t>(std::lround(v[0])) : 5;
    } else if (k.key == "PAIRFILE") {
      ph.Write_Pairs = true;
      ph.Pairfile = k.text.empty() ? std::string("pdf_pairs.dat") : k.text.substr(0, 140);
      Screen(" => Information on calculated pairs is in '" + ph.Pairfile + "' file");
    } else if (k.key == "RESTR_FILE") {
      model.Restraint_File[s] = Cut_Comment(k.text).substr(0, 512);
      // Naming a file switches both kinds of restraint back on, so NOREST_ANGL and NOREST_DIST
      // take effect only on lines after this one.
      model.No_Angle_Restraints[s] = false;
      model.No_Distance_Restraints[s] = false;
      if (model.Restraint_File[s].empty()) {
        model.Use_Restraints[s] = false;
        continue;
      }
      model.Use_Restraints[s] = true;
      Screen(" => Information on distance and angle restraints is in '" + model.Restraint_File[s] + "' file");
      if (!std::filesystem::exists(model.Restraint_File[s])) {
        model.Use_Restraints[s] = false;
        r.Stop("Restraint file: " + model.Restraint_File[s] + " Not Found!");
      }
      if (!Load_File_Lines(model.Restraint_File[s], model.Restraint_Lines[s])) {
        Screen(Trim_Text(Formats_Error_Text()));
        return r.Fail(Trim_Text(Formats_Error_Text()));
      }
      // A second Reader with the restraint file's own name and lines makes a failure point into
      // that file. It writes to the same model, so the error reaches the caller in the usual way.
      Reader restraints{model, model.Restraint_File[s], model.Restraint_Lines[s], 0};
      if (!Numbers_Readable(restraints)) return false;
    } else if (k.key == "NOREST_ANGL") {
      model.No_Angle_Restraints[s] = true;
    } else if (k.key == "NOREST_DIST") {
      model.No_Distance_Restraints[s] = true;
    } else if (k.key == "DEBUG") {
      ph.Debug_On = true;
      ph.Debugfile = k.text.substr(0, 140);
      // The unit is assigned only when a file name follows the keyword; a bare DEBUG sets the flag
      // alone.
      if (!ph.Debugfile.empty()) ph.Debug_Unit = 10;
    } else if (k.key == "VTL_CMD") {
      // A 16th command has no place: refused rather than written over the 15th.
      if (static_cast<int32_t>(model.VTL_Commands.size()) >= Max_VTL_Commands)
        return r.Fail("Too many VTL_CMD lines (at most 15)");
      // The commands are kept in one list for the job, so the limit holds for the phases together
      // and not for each.
      model.VTL_Commands.push_back(k.text.substr(0, std::min<std::size_t>(k.text.size(), 80)));
    }
  }
  return true;
}

void List_Phase(Reader& r, int32_t q) {
  Sorbanel_Model_Type& model = r.model;
  const std::size_t s = Slot(q);
  const PDF_Phase_Type& ph = model.Phases[s];
  r.List("");
  r.List(Fortran_Write("(a,i2,a)", " ==============> Phase ", q, " :"));
  r.List("");
  const std::string c = Fortran_Write("(a,f5.2)", " => Concentration of the phase '" + Trim_Text(ph.Title) + "' is ", ph.Xfract);
  r.List(c);
  Screen(c);
  Write_Cell_Info(model.Phase_Cell[s], model.Listing);
  Write_SpaceGroup_Info(model.Phase_SpG[s], model.Listing);
  Write_QKD_Atoms(model.Phase_Atoms[s], model.Listing);
  // The flag is shared by the phases and is not cleared between them: once one phase asks for the
  // list, the phases after it are listed too, while those before it have already been written.
  if (model.List_Supercell) {
    r.List(" => List of atom positions in the generated super-cell:");
    r.List("           Label       ScattFact          X           Y           Z         Biso         Occ         "
           "U(11)       U(22)       U(33)       U(12)       U(13)       U(23)");
    for (const orvl::Atom_Site_Type& a : model.Supercell_Atoms[s].Atoms)
      r.List(Fortran_Write("(4x,a,a,a,2x,4f12.6,7f12.5)", "Atom ", Pad_Text(a.Label, std::max<std::size_t>(20, a.Label.size())),
                           Pad_Text(a.Scat_Symbol, 4), a.Pos[0], a.Pos[1], a.Pos[2], a.Biso, a.Occ, a.Aniso[0], a.Aniso[1],
                           a.Aniso[2], a.Aniso[3], a.Aniso[4], a.Aniso[5]));
  }
}

/// Species of the formula, their scattering powers per pattern and the densities.
bool Phase_Species(Reader& r, int32_t q, float volume) {
  Sorbanel_Model_Type& model = r.model;
  const std::size_t s = Slot(q);
  PDF_Phase_Type& ph = model.Phases[s];
  const Atom_Site_List_Type& atoms = model.Phase_Atoms[s];
  const int32_t mult = std::max(model.Phase_SpG[s].Multiplicity, 1);
  // The content of the cell follows from the occupancies in the convention of the control
  // file (a full site has its multiplicity over the general one): a job written with
  // occupancies of 1 for full sites says so here, before anything is calculated.
  const std::string composition = Formula_From_Atoms(atoms, mult);
  const std::string implied =
      Fortran_Write("(a,i2,a)", " => Cell content of phase ", q, " from the occupancies (full site: m/M): ") + composition;
  Screen(implied);
  r.List(implied);
  if (!Trim_Text(ph.Formula).empty()) {
    Screen(" => The formula you've entered is: " + ph.Formula);
  } else {
    // The derived formula is stored in the phase and goes through the same parser as a typed one,
    // so both are checked alike.
    ph.Formula = composition;
    Screen(" => The calculated formula is: " + ph.Formula);
  }
  // The size given here is the limit that PARSE_FORMULA applies, and on success it returns lists
  // of this same size with blank entries after n_entries.
  std::vector<std::string> symbols(Formula_Capacity);
  std::vector<float> counts(Formula_Capacity);
  int32_t n_entries = 0, n_species = 0;
  const std::string message = PARSE_FORMULA(ph.Formula, symbols, counts, &n_entries, &n_species);
  if (!message.empty()) return r.Fail(message, false);
  float total = 0.0f;
  for (int32_t j = 0; j < n_entries; ++j) total += counts[static_cast<std::size_t>(j)];
  // The parser lets a count of 0 through, so a formula such as Fe0 is caught here, before total is
  // used as a divisor.
  if (n_entries < 1 || total <= 0.0f) return r.Fail("The formula holds no atoms: " + ph.Formula, false);

  std::vector<std::string> chem(static_cast<std::size_t>(n_entries));
  std::vector<int32_t> z(chem.size(), 0);
  for (std::size_t j = 0; j < chem.size(); ++j) {
    Get_Chem_Symbol(symbols[j], chem[j], z[j]);
    if (z[j] <= 0) return r.Fail("Unknown chemical element " + Trim_Text(symbols[j]) + " in the formula: " + ph.Formula, false);
  }
  ph.Mean_Scatt.assign(static_cast<std::size_t>(model.N_Patterns), 0.0f);
  for (int32_t p = 1; p <= model.N_Patterns; ++p) {
    const PDF_Pattern_Type& pat = model.Patterns[Slot(p)];
    // A width correction without a cut gets one at the longest range of all patterns: Delta2 = 2
    // and patterns up to 20 give Rcut = 20. Rmax_All must be final by now. The value belongs to
    // the phase, so one broadened pattern sets it for the others as well.
    if ((pat.Qbroad > 0.0f || ph.Delta1 > 0.0f || ph.Delta2 > 0.0f) && ph.Rcut <= 1.0e-4f) ph.Rcut = model.Rmax_All;
    float mean = 0.0f;
    // Each entry is weighted by its share of the atoms, so SiO2 takes one third of Si and two
    // thirds of O. Scattering lengths for neutrons can be negative, which is how a mixture of real
    // elements can come out at zero.
    for (std::size_t j = 0; j < chem.size(); ++j) mean += counts[j] / total * Scattering_Power(pat.Radiation, chem[j]);
    // G(r) is normalised by the mean scattering power: a phase that does not scatter has none.
    if (std::fabs(mean) < 1.0e-6f)
      return r.Fail("The mean scattering power of the phase is zero for pattern " + std::to_string(p), false);
    ph.Mean_Scatt[Slot(p)] = mean;
  }
  // Sites of the same element count once, as in n_species: atoms Fe, Fe and O make 2. It is the
  // numbers of species that are compared below, not their symbols.
  std::vector<std::string> atom_species;
  for (const orvl::Atom_Site_Type& a : atoms.Atoms) {
    const std::string sym = Pad_Text(a.Chem_Symbol, 2);
    if (std::find(atom_species.begin(), atom_species.end(), sym) == atom_species.end()) atom_species.push_back(sym);
  }
  if (static_cast<int32_t>(atom_species.size()) != n_species)
    return r.Fail("Error: There is a discrepancy in the number of different chemical species." +
                      Fortran_Write("(a,i2,a,i2,a)", "       I've found ", n_species, " in chemical formula and ",
                                    static_cast<int32_t>(atom_species.size()), " on the list in the qkd file."),
                  false);

  // A local copy is used for the message, so that ph.Mass_Density keeps its negative mark when the
  // density is derived.
  float mass_density = ph.Mass_Density;
  if (ph.Mass_Density < 0.0f) {
    Densities_From_Atoms(atoms, mult, volume, ph.Number_Density, mass_density);
  } else {
    float mean_mass = 0.0f;
    for (std::size_t j = 0; j < chem.size(); ++j) {
      float m = 0.0f;
      Get_Atomic_Mass(chem[j], m);
      mean_mass += counts[j] / total * m;
    }
    // The mean mass per atom turns the given mass density into atoms per volume: a density of 2
    // with a mean mass of 30 gives 2 * 6.0221 / 300 = 0.0401.
    ph.Number_Density = ph.Mass_Density * 6.0221f / (mean_mass * 10.0f);
  }
  Screen(Fortran_Write("(a,f9.6)", " => The Number Density of the compound is ", ph.Number_Density));
  Screen(Fortran_Write("(a,f9.6,a)", " => The Mass Density of the compound is ", mass_density, " g/cm^3"));
  return true;
}

bool Read_Phase(Reader& r, int32_t q, std::array<int32_t, 2> range) {
  Sorbanel_Model_Type& model = r.model;
  const std::size_t s = Slot(q);
  // Failures of the structure reader and of the checks after it are reported at the first line of
  // the block, since no single line is being followed yet.
  r.line_number = range[0];
  Readn_Set_Crystal_Structure(r.file, model.Phase_Cell[s], model.Phase_SpG[s], model.Phase_Atoms[s], "QKD", q,
                              nullptr, &r.lines);
  if (Formats_Error()) return r.Fail(Trim_Text(Formats_Error_Text()));
  if (model.Phase_Atoms[s].Atom_Count < 1 || model.Phase_SpG[s].Multiplicity < 1)
    return r.Fail("Phase " + std::to_string(q) + " has no space group or no atoms");
  // The atoms of the super-cell find their parents by label: labels must differ.
  const std::vector<orvl::Atom_Site_Type>& list = model.Phase_Atoms[s].Atoms;
  for (std::size_t a = 0; a < list.size(); ++a)
    for (std::size_t b = 0; b < a; ++b)
      if (Trim_Text(list[a].Label) == Trim_Text(list[b].Label))
        return r.Fail("Two atoms of phase " + std::to_string(q) + " have the label " + Trim_Text(list[a].Label) +
                      ": every atom needs a label of its own");
  const std::string occ = Normalise_Phase_Atoms(model.Phase_Atoms[s], model.Phase_Cell[s], model.Phase_SpG[s]);
  if (!occ.empty()) {
    // The message concerns the first atom, so the place is moved to the first ATOM line of this
    // block; without one it stays at the start of the block.
    for (int32_t i = range[0]; i <= range[1]; ++i)
      if (Upper_Case(Adjust_Left(r.Line(i))).compare(0, 4, "ATOM") == 0) {
        r.line_number = i;
        break;
      }
    return r.Fail(occ);
  }
  // Set before the keywords are read, so that a phase without SUPCEL is a super-cell of one unit
  // cell.
  model.Phases[s].Supercell = {1, 1, 1};
  float volume_divisor = 1.0f;
  if (!Read_Phase_Keywords(r, q, range, volume_divisor)) return false;

  // This has to follow the keywords, which set the super-cell factors, and come before the
  // listing, which may print the generated atoms.
  Generate_Supercell_Atoms(model, q);
  List_Phase(r, q);
  // Dir_Vol belongs to the enlarged cell if SUPCEL was given, while the occupancies describe one
  // unit cell; the division brings the two together for the densities.
  if (!Phase_Species(r, q, model.Phase_Cell[s].Dir_Vol / volume_divisor)) return false;

  const int32_t n = model.Phase_Atoms[s].Atom_Count;
  // Pairs are counted without regard to order and include each atom with itself: 3 atoms give 1-1,
  // 1-2, 1-3, 2-2, 2-3 and 3-3, which is 3 * 4 / 2 = 6.
  model.Phases[s].Npairs_Asym = n * (n + 1) / 2;
  if (model.Phase_SpG[s].Centric_Code == 1) {
    Screen("");
    Screen("    Warning! Acentric SPG, for refinement don't forget to fix the appropriate coordinates of one atom");
    Screen("");
  }
  return true;
}

void Create_Records(Sorbanel_Model_Type& model, int32_t n_patterns, int32_t n_phases) {
  model.N_Patterns = n_patterns;
  model.N_Phases = n_phases;
  // assign replaces the old records, so nothing from a file read earlier into the same model
  // survives in these lists.
  model.Patterns.assign(static_cast<std::size_t>(n_patterns), PDF_Pattern_Type{});
  model.Pattern_Active.assign(static_cast<std::size_t>(n_patterns), true);
  const auto np = static_cast<std::size_t>(n_phases);
  model.Phases.assign(np, PDF_Phase_Type{});
  model.Phase_Cell.assign(np, Cell_Type{});
  model.Phase_SpG.assign(np, Space_Group_Type{});
  model.Phase_Atoms.assign(np, Atom_Site_List_Type{});
  model.Supercell_Atoms.assign(np, Atom_Site_List_Type{});
  model.Supercell_Operator.assign(np, {});
  // The restraint and sharpening settings are sized by the fixed number of slots, not by the
  // number of phases in the file, so their size does not tell how many phases there are.
  const auto slots = static_cast<std::size_t>(Phase_Slots);
  model.Restraint_File.assign(slots, std::string());
  model.Restraint_Lines.assign(slots, File_Lines_Type{});
  model.Use_Restraints.assign(slots, false);
  model.No_Angle_Restraints.assign(slots, false);
  model.No_Distance_Restraints.assign(slots, false);
  model.Sharpen.assign(slots, false);
  model.Sharp_Model.assign(slots, std::string());
  model.Sharp_Distances.assign(slots, 0);
  model.N_Distance_Restraints.assign(slots, 0);
  model.N_Angle_Restraints.assign(slots, 0);
  model.VTL_Commands.clear();
}

}  // namespace

std::string Normalise_Phase_Atoms(Atom_Site_List_Type& atoms, const Cell_Type& cell, const Space_Group_Type& group) {
  for (orvl::Atom_Site_Type& a : atoms.Atoms) {
    if (a.Thermal_Kind == "isotr") {
      // Values up to 0.001 are treated like zero. The change is made before the conversion, so the
      // U values below follow the corrected Biso.
      if (a.Biso <= 0.001f) {
        Screen(" => Warning! Atom " + Trim_Text(a.Label) + " has a zero or negative Biso -> changed to Biso=0.1");
        a.Biso = 0.1f;
      }
      // The cell must still be the unit cell here, because beta values are relative to the cell
      // lengths and SUPCEL enlarges them later. Thermal_Kind stays "isotr"; only the tensor is
      // filled in.
      a.Aniso = Beta_To_U(Biso_To_Beta(a.Biso, cell), cell);
      a.Aniso_Kind = "u_ij";
    } else if (a.Thermal_Kind == "aniso" && a.Aniso_Kind != "u_ij") {
      if (a.Aniso_Kind == "beta") {
        a.Aniso = Beta_To_U(a.Aniso, cell);
        a.Aniso_Kind = "u_ij";
      } else if (a.Aniso_Kind == "b_ij") {
        a.Aniso = B_To_U(a.Aniso);
        a.Aniso_Kind = "u_ij";
      }
    }
  }
  // An empty list is not a fault at this point, but front() below needs at least one atom.
  if (atoms.Atoms.empty()) return {};
  const orvl::Atom_Site_Type& first = atoms.Atoms.front();
  // The occupancies are scaled to that of the first atom, which must therefore have one.
  if (!(first.Occ > 0.0f)) return "The first atom (" + Trim_Text(first.Label) + ") has no occupancy: its occupancy must be above 0";
  // One factor for all atoms brings the first to its multiplicity over the general one and keeps
  // the ratios between them. A first atom with Mult 4 in a group of 192 and occupancy 1 gives
  // 0.0208333; if its occupancy is 0.0208333 already, the factor is 1 and nothing changes.
  const float f = static_cast<float>(first.Mult) / static_cast<float>(std::max(group.Multiplicity, 1)) / first.Occ;
  for (orvl::Atom_Site_Type& a : atoms.Atoms) a.Occ *= f;
  return {};
}

std::string Formula_From_Atoms(const Atom_Site_List_Type& atoms, int32_t multiplicity) {
  std::vector<std::string> symbols;
  std::vector<float> weights;
  for (const orvl::Atom_Site_Type& a : atoms.Atoms) {
    const std::string sym = Pad_Text(a.Chem_Symbol, 2);
    // The occupancy is already the share of the general multiplicity, so the product is the number
    // of atoms in the cell: 192 * 0.0208333 is 4. This holds only after Normalise_Phase_Atoms.
    const float w = static_cast<float>(multiplicity) * a.Occ;
    const auto it = std::find(symbols.begin(), symbols.end(), sym);
    if (it == symbols.end()) {
      symbols.push_back(sym);
      weights.push_back(w);
    } else {
      weights[static_cast<std::size_t>(it - symbols.begin())] += w;
    }
  }
  // Elements follow in order of first appearance with three decimals and no separators, for
  // example Ce4.000O8.000. The parser needs no blanks, as a letter ends the number before it.
  std::string formula;
  for (std::size_t i = 0; i < symbols.size(); ++i)
    formula += Trim_Text(symbols[i]) + Strip_Text(Fortran_Write("(f10.3)", weights[i]));
  return formula;
}

void Densities_From_Atoms(const Atom_Site_List_Type& atoms, int32_t multiplicity, float volume, float& number_density,
                          float& mass_density) {
  float mass = 0.0f, count = 0.0f;
  for (const orvl::Atom_Site_Type& a : atoms.Atoms) {
    const float w = static_cast<float>(multiplicity) * a.Occ;
    float m = 0.0f;
    Get_Atomic_Mass(a.Chem_Symbol, m);
    mass += w * m;
    // count and mass both refer to the content of one unit cell, so volume must be that of one
    // unit cell too: 12 atoms in a volume of 160 give a number density of 0.075.
    count += w;
  }
  mass_density = mass * 1.66058f / volume;
  number_density = count / volume;
}

bool Read_PDF_Input(Sorbanel_Model_Type& model, const std::string& code, const std::string& kind) {
  (void)kind;
  // The error state outlives a call, and the test after loading looks at that state; an error left
  // from earlier work would otherwise end this reading at once.
  Clear_Formats_Error();
  model.Input_Error_Where.clear();
  model.Global_Iterations = 1;
  model.No_Write_Sigma = false;
  Reader r{model, Trim_Text(code) + ".qkd", {}, 0};
  model.Input_File = r.file;
  Load_File_Lines(r.file, r.lines);
  if (Formats_Error()) {
    model.Input_Error_Where = "file " + r.file;
    return false;
  }
  // Done before any number is interpreted: 0,5 would be taken as the two numbers 0 and 5.
  if (!Numbers_Readable(r)) return false;
  Blocks b;
  if (!Find_Blocks(r, b)) return false;
  const auto n_patterns = static_cast<int32_t>(b.pattern_start.size());
  const auto n_phases = static_cast<int32_t>(b.phase_start.size());
  Create_Records(model, n_patterns, n_phases);
  // The model keeps the text together with the line ranges of the blocks, which are valid for
  // exactly these lines; one must not be changed without the other.
  model.Job_Lines = r.lines;
  model.Pattern_Blocks.clear();
  model.Phase_Blocks.clear();
  for (int32_t p = 1; p <= n_patterns; ++p) model.Pattern_Blocks.push_back(Block_Range(b, false, Slot(p), r.lines.Line_Count));
  for (int32_t q = 1; q <= n_phases; ++q) model.Phase_Blocks.push_back(Block_Range(b, true, Slot(q), r.lines.Line_Count));

  const std::string from = " => Initial information taken from '" + Trim_Text(code) + ".qkd' file";
  const std::string pats = Fortran_Write("(a,i2)", " => Number of patterns found in file " + Trim_Text(code) + ".qkd :", n_patterns);
  const std::string phs = Fortran_Write("(a,i2)", " => Number of phases   found in file " + Trim_Text(code) + ".qkd :", n_phases);
  for (const std::string& t : {from, pats, phs}) {
    r.List(t);
    Screen(t);
  }

  for (int32_t p = 1; p <= n_patterns; ++p)
    if (!Read_Pattern_Block(r, p, Block_Range(b, false, Slot(p), r.lines.Line_Count))) return false;
  // Starting from 0 means that Rmin_All is never above 0, even when the patterns start later:
  // ranges 0.1 to 20 and 1 to 30 give 0 and 30.
  model.Rmin_All = 0.0f;
  model.Rmax_All = 0.0f;
  for (const PDF_Pattern_Type& pat : model.Patterns) {
    model.Rmin_All = std::min(model.Rmin_All, pat.Rmin);
    model.Rmax_All = std::max(model.Rmax_All, pat.Rmax);
  }

  for (int32_t q = 1; q <= n_phases; ++q)
    if (!Read_Phase(r, q, Block_Range(b, true, Slot(q), r.lines.Line_Count))) return false;

  float fractions = 0.0f, weights = 0.0f;
  for (const PDF_Phase_Type& ph : model.Phases) fractions += ph.Xfract;
  for (const PDF_Pattern_Type& pat : model.Patterns) weights += pat.Weight;
  // Written as a negated comparison so that a NaN is refused along with zero and negative sums,
  // all of which would spoil the divisions below.
  if (!(fractions > 0.0f)) return r.Fail("The concentrations of the phases add up to zero", false);
  if (!(weights > 0.0f)) return r.Fail("The weights of the patterns add up to zero", false);
  // Done last, since the sum is known only when all phases are read: concentrations 3 and 1 become
  // 0.75 and 0.25. Code that runs earlier, such as List_Phase, sees the values as typed.
  for (PDF_Phase_Type& ph : model.Phases) ph.Xfract /= fractions;
  for (PDF_Pattern_Type& pat : model.Patterns) pat.Weight /= weights;
  return true;
}

}  // namespace sorbanel
