// prf_reader.cpp
// Profile files of the refinement program: first lines, kind of file, current layouts.
#include "programs/zorvek/files/prf_reader.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <type_traits>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_lines.hpp"

namespace zv {

namespace {

/// A failure of the reader: the message returned to the caller.
struct Prf_Failure {
  std::string message;
};

/// The most reflections a profile file may announce, all phases together: far beyond any
/// pattern's, and a table that still fits in memory. (Its seven columns hold no more points.)
constexpr int64_t Max_Prf_Reflections = 10000000;

/// Lines of the open file, counted, without their line ends.
class Line_Reader {
 public:
  // Keeps a reference, so the stream must outlive the reader.
  explicit Line_Reader(std::istream& in) : in_(in) {}
  bool Next(std::string& line) {
    if (!orvl::Get_Text_Line(in_, line)) return false;
    // Raised only once a line was got, so after a failed read at the end of the file Number()
    // still names the last line that exists.
    ++number_;
    return true;
  }
  int32_t Number() const { return number_; }

 private:
  std::istream& in_;
  int32_t number_ = 0;
};

/// Which columns the reflection lines of a phase use.
enum class Refl_Columns { Layout_A, Super_1, Super_2, Super_3 };

/// One reflection line as read, kept for the duration of the call.
struct Refl_Read {
  // As read from the line at first; Read_Current_Layout replaces it by the corrected position
  // before the record joins the list.
  float position = 0.0f;
  // The level at which the mark is drawn. Finish_Reflections finds the phase by comparing it with
  // the levels in mark_offset.
  int32_t offset = 0;
  std::array<int32_t, 6> hkl{};  // 3 + the largest number of modulation vectors
  // 0 for a plain reflection. Otherwise the number of a vector of the phase, counted from 1, or,
  // for a superspace phase and for a file without vectors, an index into the contribution names.
  int32_t kindex = 0;
  int32_t wave = 0;
  // Kept because the indices are checked in Finish_Reflections, after all lines were read, when
  // the reader's own line number no longer points at the reflection.
  int32_t line = 0;
};

/// Everything the layout reader keeps while it reads one file.
struct Prf_Context {
  std::string name;
  // Not owned: points at the Line_Reader local to Read_PRF_File, and must be set before a layout
  // reader runs.
  Line_Reader* lines = nullptr;
  int32_t n_phases = 0;
  bool tof = false;
  // The shift and the two coefficients of Prf_Position_Shift. With tof set, glb1 alone is
  // subtracted, and glb8 and glb9 go to conv_const instead.
  float glb1 = 0.0f, glb8 = 0.0f, glb9 = 0.0f;
  std::array<int32_t, Max_Phases> refl_count{};
  std::array<int32_t, Max_Phases> kvec_count{};
  // Starts as Layout_A, the enumerator of value 0; Read_Vectors changes it for superspace phases
  // with one to three vectors.
  std::array<Refl_Columns, Max_Phases> refl_format{};
  std::array<bool, Max_Phases> superspace{};
  // 64 bits, because a level may come near 1.0e12 and is multiplied by the phase number less one.
  std::array<int64_t, Max_Phases> mark_offset{};
};

// Read_PRF_File recognises this form, "ERROR: " with the file name, and leaves such a message as
// it is. With another wording here the place would be put in front a second time.
std::string At_Line(const Prf_Context& c, int32_t line) {
  return "ERROR: " + c.name + ", line " + std::to_string(line) + ": ";
}

// Points, reflections and excluded limits of the current layout all pass through here. They must
// share one correction, or marks and regions would move against the profile.
float Corrected(const Prf_Context& c, float v) {
  return c.tof ? v - c.glb1 : v - Prf_Position_Shift(v, c.glb1, c.glb8, c.glb9);
}

/// True when every value is a finite number: a field read as NaN or infinity counts as unreadable.
bool Finite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

/// Refuses a line of fixed columns whose first `words` words (all with the default) hold one
/// that is no number ("10.0000x", "100.9.0", "abc"): the fixed fields alone would read such
/// a word cut at its field, or its rest as the next field. The indices of a reflection in
/// parentheses, in fields that may run together ("(  2  0-10)"), are read by their integer
/// fields alone; the colon before a reflection's phase parts words.
void Refuse_Non_Number(const std::string& line, std::size_t words = std::string::npos) {
  std::string text = line;
  const std::size_t open = text.find('('), close = text.find(')', open);
  // The whole group in parentheses becomes one blank, so that indices run together as in "0-10"
  // are not taken for a damaged number. Without a closing parenthesis everything from the opening
  // one on is dropped from the check.
  if (open != std::string::npos) text.replace(open, close == std::string::npos ? std::string::npos : close + 1 - open, " ");
  std::replace(text.begin(), text.end(), ':', ' ');
  if (const std::string word = orvl::First_Non_Number_Word(text, orvl::Number_Rule::List_Directed, words).Word;
      !word.empty())
    throw Prf_Failure{orvl::Not_A_Number_Text({}, word)};
}

/// Number of places in the left-adjusted line where a non-blank follows a blank.
int32_t Words_After_First(const std::string& line) {
  // Counts the gaps, not the words: "1 1001 1.54" gives 2. An empty line gives 0.
  const std::string s = orvl::Strip_Text(line);
  int32_t n = 0;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] != ' ' && s[i - 1] == ' ') ++n;
  return n;
}

/// The width of the count of points that follows the three columns of the count of phases
/// on the second line of a profile file: 7, or as far as the count reaches beyond them (a
/// million points or more, given one more column so that the counts stay apart, or run
/// together with the count of phases by an older writer).
int32_t Point_Count_Width(const std::string& line) {
  // Starts behind the three columns of the phase count, skips blanks and goes to the end of the
  // next word. "  1   1001" ends at 10 and gives the usual 7; "  1 1000000" ends at 11 and gives
  // 8. A line shorter than three columns gives 7 too.
  std::size_t end = std::min<std::size_t>(3, line.size());
  while (end < line.size() && line[end] == ' ') ++end;
  while (end < line.size() && line[end] != ' ') ++end;
  return std::max<int32_t>(7, static_cast<int32_t>(end) - 3);
}

/// The format of the counts of phases and points that begin the second line, and `rest`.
std::string Counts_Format(const std::string& line, const std::string& rest) {
  // With a width of 7 and the rest "5f12.5" this is "(i3,i7,5f12.5)". The width must come from the
  // same line that is then read, since every later field starts where the count of points ends.
  return "(i3,i" + std::to_string(Point_Count_Width(line)) + "," + rest + ")";
}

/// A list-directed read of `targets` that may go on over further lines of the file.
bool List_Read_Lines(Prf_Context& c, std::vector<orvl::Fortran_Target>& targets) {
  std::string first;
  if (!c.lines->Next(first)) return false;
  // Lends the reader further lines through the same counter, so a list spread over several lines
  // keeps the line number right for messages.
  const orvl::Record_Source more = [&c](std::string& next) { return c.lines->Next(next); };
  return orvl::List_Read_Targets(first, targets, more) == orvl::Iostat_OK;
}

// Reads for each phase the count of reflections, then for each phase the count of vectors, then
// the count of excluded regions. For two phases "120 95 0 1 2" means 120 and 95 reflections, no
// vector and one vector, and two regions. More than eight phases come in two lists, phases 1 to 8
// first, with the regions at the end of the second.
void Read_Counts(Prf_Context& c, Profile_Info_Type& info) {
  const int32_t n = c.n_phases;
  auto read_part = [&](int32_t from, int32_t to, bool with_excluded) {
    std::vector<orvl::Fortran_Target> t;
    for (int32_t p = from; p <= to; ++p)
      t.push_back({orvl::Fortran_Target::Kind::Int32, &c.refl_count[static_cast<std::size_t>(p - 1)]});
    for (int32_t p = from; p <= to; ++p)
      t.push_back({orvl::Fortran_Target::Kind::Int32, &c.kvec_count[static_cast<std::size_t>(p - 1)]});
    // Stands behind the last list only; asking for it in the first of two lists would take a value
    // from the next line.
    if (with_excluded) t.push_back({orvl::Fortran_Target::Kind::Int32, &info.n_excluded});
    if (!List_Read_Lines(c, t)) throw Prf_Failure{"Error reading: ic, nvk"};
  };
  if (n <= 8) {
    read_part(1, n, true);
  } else {
    read_part(1, 8, false);
    read_part(9, n, true);
  }
  // 64 bits, since the counts of several phases together may pass the range of a 32-bit integer
  // before the limit is checked.
  int64_t total = 0;
  for (int32_t p = 1; p <= n; ++p) {
    const std::size_t i = static_cast<std::size_t>(p - 1);
    if (c.refl_count[i] < 0 || c.kvec_count[i] < 0)
      throw Prf_Failure{At_Line(c, c.lines->Number()) + "negative count of reflections or vectors of phase " +
                        std::to_string(p)};
    total += c.refl_count[i];
  }
  if (total > Max_Prf_Reflections)
    throw Prf_Failure{At_Line(c, c.lines->Number()) + std::to_string(total) + " reflections, at most " +
                      std::to_string(Max_Prf_Reflections) + " are read"};
  if (info.n_excluded < 0 || info.n_excluded > Max_Excluded)
    throw Prf_Failure{At_Line(c, c.lines->Number()) + std::to_string(info.n_excluded) +
                      " excluded regions, at most " + std::to_string(Max_Excluded) + " are allowed"};
}

// Takes one line per vector, phase after phase, so it depends on the counts from Read_Counts and
// must run before the excluded regions are read. It also settles which columns the reflection
// lines of each phase use.
void Read_Vectors(Prf_Context& c, Profile_Info_Type& info) {
  const int32_t n = c.n_phases;
  int32_t most = 0;
  int64_t total = 0;
  for (int32_t p = 0; p < n; ++p) {
    most = std::max(most, c.kvec_count[static_cast<std::size_t>(p)]);
    total += c.kvec_count[static_cast<std::size_t>(p)];
  }
  info.n_kvectors.assign(c.kvec_count.begin(), c.kvec_count.begin() + n);
  // Without vectors the file has no such lines, and reading one would swallow the first excluded
  // region or the column heading.
  if (total <= 0) {
    info.kvectors_max = 0;
    return;
  }
  // The vectors are read first and stored after, so that the table is as large as the
  // lines the file really holds.
  std::vector<std::array<float, 3>> read;
  for (int32_t p = 1; p <= n; ++p) {
    const std::size_t i = static_cast<std::size_t>(p - 1);
    for (int32_t j = 1; j <= c.kvec_count[i]; ++j) {
      std::string line;
      std::array<float, 3> v{};
      if (!c.lines->Next(line) || orvl::Fortran_Read(line, "(3f10.5)", v[0], v[1], v[2]) != orvl::Iostat_OK)
        throw Prf_Failure{"Error reading propagation vectors"};
      Refuse_Non_Number(line, 3);
      read.push_back(v);
      // The word behind column 30 of a vector line marks the whole phase; one such line among its
      // vectors is enough.
      if (orvl::Strip_Text(line.size() > 30 ? line.substr(30) : std::string()) == "superspace") c.superspace[i] = true;
    }
    if (c.superspace[i]) {
      // The number of vectors is also the number of additional indices on a reflection line: two
      // vectors give Super_2 and five indices in all. With more than three the phase keeps
      // Layout_A.
      const int32_t d = c.kvec_count[i];
      if (d == 1) c.refl_format[i] = Refl_Columns::Super_1;
      if (d == 2) c.refl_format[i] = Refl_Columns::Super_2;
      if (d == 3) c.refl_format[i] = Refl_Columns::Super_3;
    }
  }
  info.kvectors_max = most;
  // Every phase gets room for the largest number of vectors, so phases with fewer keep zeros in
  // their unused places. For two phases with one and three vectors the table holds 3 * 3 * 2 = 18
  // values.
  info.kvectors.assign(std::size_t{3} * static_cast<std::size_t>(most) * static_cast<std::size_t>(n), 0.0f);
  // Runs through the vectors in the order they were read; the loops below must therefore go by
  // phase and then by vector, as the reading loops do.
  std::size_t r = 0;
  for (int32_t p = 1; p <= n; ++p)
    for (int32_t j = 1; j <= c.kvec_count[static_cast<std::size_t>(p - 1)]; ++j, ++r)
      for (int32_t k = 1; k <= 3; ++k) Kvector(info, k, j, p) = read[r][static_cast<std::size_t>(k - 1)];
}

// Needs n_excluded already checked against Max_Excluded, because the limits go into tables of
// fixed size.
void Read_Excluded(Prf_Context& c, Profile_Info_Type& info) {
  for (int32_t j = 0; j < info.n_excluded; ++j) {
    std::string line;
    float lo = 0.0f, hi = 0.0f;
    if (!c.lines->Next(line) || orvl::Fortran_Read(line, "(2f14.5)", lo, hi) != orvl::Iostat_OK || !Finite({lo, hi}))
      throw Prf_Failure{"Error reading excluded regions"};
    Refuse_Non_Number(line, 2);
    // The limits are corrected like the points, since the search for the maximum compares them
    // with corrected x values.
    info.excl_min[static_cast<std::size_t>(j)] = Corrected(c, lo);
    info.excl_max[static_cast<std::size_t>(j)] = Corrected(c, hi);
  }
}

// Columns 1-12, 14-21, 23-30, 32-39 and 41-48. The fourth value, the difference, is read to keep
// the columns in step and then dropped. Values behind column 48 are left to Read_Refl_C.
bool Read_Point(const std::string& line, float& x, float& y, float& yc, float& b) {
  float diff = 0.0f;
  return orvl::Fortran_Read(line, "(f12.4,1x,f8.0,1x,f8.0,1x,f8.0,1x,f8.0)", x, y, yc, diff, b) == orvl::Iostat_OK &&
         Finite({x, y, yc, b});
}

bool Read_Refl_A(const std::string& line, Refl_Read& r) {
  // The position stands in columns 1-12; the offset follows in 50-57 after 37 skipped columns, the
  // indices in 60-68, then kindex and the wavelength number in 71-76.
  return orvl::Fortran_Read(line, "(f12.4,37x,i8,2x,3i3,2x,2i3)", r.position, r.offset, r.hkl[0], r.hkl[1], r.hkl[2],
                            r.kindex, r.wave) == orvl::Iostat_OK &&
         Finite({r.position});
}

/// The reflection half of a layout-C line, behind its point (columns 50 on).
bool Read_Refl_C(const std::string& line, Refl_Read& r) {
  // The same fields as in Read_Refl_A, but moved behind the 48 columns of the point and with a
  // single column between position and offset.
  return orvl::Fortran_Read(line, "(49x,f12.4,1x,i8,2x,3i3,2x,2i3)", r.position, r.offset, r.hkl[0], r.hkl[1],
                            r.hkl[2], r.kindex, r.wave) == orvl::Iostat_OK &&
         Finite({r.position});
}

bool Read_Refl_Super(const std::string& line, Refl_Read& r, int32_t d) {
  // The number of index fields grows with the additional indices: d = 2 gives
  // "(f12.4,i10,1x,5i4,1x,2i4)". The targets below must be pushed in just this order. hkl has six
  // places, so d must not exceed 3.
  const std::string f = "(f12.4,i10,1x," + std::to_string(3 + d) + "i4,1x,2i4)";
  std::vector<orvl::Fortran_Target> t{{orvl::Fortran_Target::Kind::Real_Single, &r.position},
                                      {orvl::Fortran_Target::Kind::Int32, &r.offset}};
  for (int32_t i = 0; i < 3 + d; ++i) t.push_back({orvl::Fortran_Target::Kind::Int32, &r.hkl[static_cast<std::size_t>(i)]});
  t.push_back({orvl::Fortran_Target::Kind::Int32, &r.kindex});
  t.push_back({orvl::Fortran_Target::Kind::Int32, &r.wave});
  return orvl::Fortran_Read_Targets(line, f, t) == orvl::Iostat_OK && Finite({r.position});
}

/// The phase behind the last ":" of a layout-B line (1 without one).
int32_t Phase_Behind_Colon(const Prf_Context& c, const std::string& line, int32_t number) {
  const std::size_t colon = line.rfind(':');
  if (colon == std::string::npos) return 1;
  int32_t p = 0;
  // The range is checked here because the caller uses the phase as an index into refl_format.
  if (orvl::List_Read(line.substr(colon + 1), p) != orvl::Iostat_OK || p < 1 || p > c.n_phases)
    throw Prf_Failure{At_Line(c, number) + "the phase behind \":\" is not a number from 1 to " +
                      std::to_string(c.n_phases)};
  return p;
}

std::string Hkl_Text(const Refl_Read& r, int32_t count) {
  std::string s;
  // Three columns for each index, so 1, 0, -2 gives "  1  0 -2".
  for (int32_t i = 0; i < count; ++i) s += orvl::Fortran_Write("(i3)", r.hkl[static_cast<std::size_t>(i)]);
  return s;
}

std::string Contribution(const Prf_Context& c, const Refl_Read& r) {
  // Checked before the value is used as an index into the table of names; the line number comes
  // from the record, since the reading is over by now.
  if (r.kindex < 0 || r.kindex > 2)
    throw Prf_Failure{At_Line(c, r.line) + "contribution index " + std::to_string(r.kindex) +
                      " is not 1 or 2"};
  return orvl::Trim_Text(Prf_Contribution_Names[static_cast<std::size_t>(r.kindex)]);
}

/// Phase, label and code of every reflection read, into the record.
void Finish_Reflections(Prf_Context& c, const std::vector<Refl_Read>& refl, orvl::Diffraction_Pattern_Type& pat,
                        Profile_Info_Type& info) {
  // The highest observed or calculated intensity sets the spacing of the mark levels, so the
  // points must be in the pattern before this runs. Points in excluded regions count here, unlike
  // in pat.ymax.
  float ymax0 = 0.0f;
  bool any = false;
  for (std::size_t i = 0; i < pat.y.size(); ++i) {
    const float m = std::max(pat.y[i], pat.ycalc[i]);
    ymax0 = any ? std::max(ymax0, m) : m;
    any = true;
  }
  // The level of a phase's marks; intensities beyond any offset a file can hold give no level.
  const double level = std::trunc(static_cast<double>(ymax0) * 0.0625);
  // One sixteenth of the maximum, cut to a whole number. With a maximum of 16000 the step is 1000
  // and the phases have the levels 0, -1000 and -2000. An infinite or huge level gives 0, since
  // converting it to an integer would be undefined.
  const int64_t step = std::isfinite(level) && std::fabs(level) < 1.0e12 ? static_cast<int64_t>(level) : 0;
  for (int32_t p = 1; p <= c.n_phases; ++p) c.mark_offset[static_cast<std::size_t>(p - 1)] = -(p - 1) * step;
  int64_t total_vectors = 0;
  for (int32_t p = 0; p < c.n_phases; ++p) total_vectors += c.kvec_count[static_cast<std::size_t>(p)];
  const std::size_t n = refl.size();
  // Taken from the reflections really read, not from the counts the file announces.
  info.n_reflections = static_cast<int32_t>(n);
  info.refl_code.assign(n, 0);
  info.refl_kindex.assign(n, 0);
  info.refl_phase.assign(n, 0);
  info.refl_position.assign(n, 0.0f);
  info.refl_label.assign(n, std::string());
  for (std::size_t i = 0; i < n; ++i) {
    const Refl_Read& r = refl[i];
    // The phase of a mark is the level of its offset; an offset of no level counts as phase 1.
    int32_t p = 1;
    // The first level that matches wins. With a step of 1000 an offset of -2000 gives phase 3;
    // with a step of 0 all levels are 0, and an offset of 0 gives phase 1.
    for (int32_t q = 1; q <= c.n_phases; ++q)
      if (c.mark_offset[static_cast<std::size_t>(q - 1)] == r.offset) {
        p = q;
        break;
      }
    const std::size_t pi = static_cast<std::size_t>(p - 1);
    // The phase field of the code has room for 1 to 8, so phases above 8 go in as negative
    // numbers: phase 9 becomes -1 and phase 16 becomes -8.
    const int32_t code = p <= 8 ? p : 8 - p;
    std::string label;
    const std::string ph = ") ph:" + orvl::Fortran_Write("(i2)", p);
    const std::string wl = orvl::Fortran_Write("(i2)", r.wave);
    // A plain reflection is settled first, so the branches below see nonzero values of kindex.
    if (r.kindex == 0) {
      label = " (" + Hkl_Text(r, 3) + ph + "  Lambda: " + wl;
    } else if (total_vectors > 0 && c.superspace[pi]) {
      // The label lists the additional indices as well, three plus one to three. With another
      // number of vectors the label stays empty.
      const int32_t d = c.kvec_count[pi];
      if (d >= 1 && d <= 3) label = " (" + Hkl_Text(r, 3 + d) + ph + ",  Lambda: " + wl + " -> " + Contribution(c, r);
    } else if (total_vectors > 0) {
      // kindex is about to choose a column of the vector table, which is valid only up to this
      // phase's own number of vectors.
      if (r.kindex > c.kvec_count[pi] || r.kindex < 0)
        throw Prf_Failure{At_Line(c, r.line) + "vector index " + std::to_string(r.kindex) + " of phase " +
                          std::to_string(p) + " is outside 1.." + std::to_string(c.kvec_count[pi])};
      std::string k;
      for (int32_t j = 1; j <= 3; ++j) k += orvl::Fortran_Write("(f7.4)", Kvector(info, j, r.kindex, p));
      label = " (" + Hkl_Text(r, 3) + ph + ", nvk[" + k + "]  Lambda: " + wl;
    } else {
      // No phase of the file has vectors, so kindex cannot name one and is read as a contribution.
      label = " (" + Hkl_Text(r, 3) + ph + " -> " + Contribution(c, r);
    }
    info.refl_position[i] = r.position;
    info.refl_phase[i] = p;
    info.refl_kindex[i] = r.kindex;
    info.refl_label[i] = label.substr(0, Refl_Label_Length);
    // The wavelength field of the code is given as 1 here; the number read from the file appears
    // in the label, where the branch above writes it.
    info.refl_code[i] = Prf_Reflection_Code(r.hkl[0], r.hkl[1], r.hkl[2], 1, code);
  }
}

// Keeps the four arrays at equal length, which the later loops over x, y and ycalc rely on. Only x
// is corrected.
void Push_Point(orvl::Diffraction_Pattern_Type& pat, const Prf_Context& c, float x, float y, float yc, float b) {
  pat.x.push_back(Corrected(c, x));
  pat.y.push_back(y);
  pat.ycalc.push_back(yc);
  pat.bgr.push_back(b);
}

// Goes through the file strictly in order: counts and constants, counts per phase, vectors,
// excluded regions, column heading, points and reflections. Each part tells how many lines the
// next ones take, so no step can be moved. The length of the heading then chooses among three
// arrangements of points and reflections.
void Read_Current_Layout(Prf_Context& c, const std::string& line2, orvl::Diffraction_Pattern_Type& pat,
                         Profile_Info_Type& info) {
  // Counts of phases and points run together (seven digits of points after an older
  // writer's three columns of phases) are two words all the same.
  const bool together = line2.size() > 3 && line2[2] != ' ' && line2[3] != ' ';
  const int32_t words = Words_After_First(line2) + (together ? 1 : 0);
  int32_t npts = 0, job = 0;
  float l1 = 0.0f, l2 = 0.0f;
  if (words == 7) {
    if (orvl::Fortran_Read(line2, Counts_Format(line2, "5f12.5"), c.n_phases, npts, l1, l2, c.glb1, c.glb8, c.glb9) !=
            orvl::Iostat_OK ||
        !Finite({l1, l2, c.glb1, c.glb8, c.glb9}))
      throw Prf_Failure{"Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ..."};
    Refuse_Non_Number(line2);
    // This form of the line has no mark for the kind of data, so a glb8 above 10 is taken as the
    // sign of time of flight. It must be known before the first call of Corrected.
    c.tof = c.glb8 > 10.0f;
  } else if (words == 8) {
    if (orvl::Fortran_Read(line2, Counts_Format(line2, "5f12.5,i5"), c.n_phases, npts, l1, l2, c.glb1, c.glb8, c.glb9, job) !=
            orvl::Iostat_OK ||
        !Finite({l1, l2, c.glb1, c.glb8, c.glb9}))
      throw Prf_Failure{"Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ..."};
    Refuse_Non_Number(line2);
    // The longer line says it outright in its last number, and the size of glb8 plays no part.
    c.tof = job == 1;
  } else {
    throw Prf_Failure{"Error in number of columns"};
  }
  // Checked before the first table is indexed by phase. Zero phases pass: a profile without
  // reflections is allowed.
  if (c.n_phases < 0 || c.n_phases > Max_Phases)
    throw Prf_Failure{At_Line(c, 2) + std::to_string(c.n_phases) + " phases, at most " + std::to_string(Max_Phases) +
                      " are allowed"};
  // Copied to the record only after the check, since the counts and vectors below are sized by it.
  info.n_phases = c.n_phases;
  if (c.tof) {
    pat.scat_var = "TOF";
    pat.conv_const[0] = c.glb8;
    pat.conv_const[1] = c.glb9;
  } else {
    // The X space and its menus name this variable "2theta".
    pat.scat_var = "2theta";
    pat.conv_const[0] = l1;
    pat.conv_const[1] = l2;
  }
  if (npts < 1) throw Prf_Failure{At_Line(c, 2) + "Format Special: npts <= 0"};
  Read_Counts(c, info);
  Read_Vectors(c, info);
  Read_Excluded(c, info);

  std::string heading;
  if (!c.lines->Next(heading)) throw Prf_Failure{"Error reading headings of columns"};
  // Length and texts are judged on the first 200 characters only.
  heading = heading.substr(0, 200);
  std::size_t length = orvl::Len_Trim(heading);
  if (heading.find("r.l.u.") != std::string::npos) {
    pat.scat_var = "r.l.u.";
    pat.legend_x = "Reciprocal Lattice Units (r.l.u.)";
    pat.legend_y = heading.find("Log") != std::string::npos ? "Log(Intensity)(arb. units)" : " Intensity (arb. units)";
    // The r.l.u. heading has a length of its own; setting 46 lets it pass the check below and
    // sends it to the branch with the points first and the reflections after them in the plain
    // columns.
    length = 46;
  }
  // 52 means a point and a reflection side by side on one line, 46 and 53 mean all points first
  // and the reflections behind them, and with 53 each reflection line may end in ":" and its
  // phase.
  if (length != 46 && length != 52 && length != 53)
    throw Prf_Failure{std::string("Error! Prf is not => Prf=+3 or Prf=-3!") + '\r' + "Line read: " +
                      orvl::Trim_Text(heading)};

  int64_t n_refl = 0;
  for (int32_t p = 0; p < c.n_phases; ++p) n_refl += c.refl_count[static_cast<std::size_t>(p)];
  // The announced count is used up to 100000 only; a false count in the file then costs no memory,
  // and longer profiles grow as their lines arrive.
  const std::size_t reserve = static_cast<std::size_t>(std::min(npts, 100000));
  pat.x.reserve(reserve);
  pat.y.reserve(reserve);
  pat.ycalc.reserve(reserve);
  pat.bgr.reserve(reserve);
  std::vector<Refl_Read> refl;
  std::string line;
  if (length == 52) {
    for (int32_t i = 1; i <= npts; ++i) {
      float x = 0, y = 0, yc = 0, b = 0;
      if (!c.lines->Next(line) || !Read_Point(line, x, y, yc, b))
        throw Prf_Failure{"Error reading profile for Prf=-3"};
      Refuse_Non_Number(line);
      Push_Point(pat, c, x, y, yc, b);
      if (i <= n_refl) {
        Refl_Read r;
        r.line = c.lines->Number();
        if (!Read_Refl_C(line, r)) throw Prf_Failure{"Error reading profile for Prf=-3"};
        // Corrected on the record before it is stored, as Finish_Reflections copies the position
        // unchanged.
        r.position = Corrected(c, r.position);
        refl.push_back(r);
      }
    }
  } else {
    for (int32_t i = 1; i <= npts; ++i) {
      float x = 0, y = 0, yc = 0, b = 0;
      if (!c.lines->Next(line) || !Read_Point(line, x, y, yc, b))
        throw Prf_Failure{"Error reading profile for Prf=+3"};
      Refuse_Non_Number(line);
      Push_Point(pat, c, x, y, yc, b);
    }
    for (int64_t i = 1; i <= n_refl; ++i) {
      Refl_Read r;
      const bool got = c.lines->Next(line);
      // Taken after the read, so it names the line the reflection stands on.
      r.line = c.lines->Number();
      bool ok = got;
      // The phase behind the colon serves to choose the columns only; the phase stored in the
      // record is found later from the offset.
      if (ok && length == 53) {
        const int32_t p = Phase_Behind_Colon(c, line, r.line);
        const Refl_Columns f = c.refl_format[static_cast<std::size_t>(p - 1)];
        ok = f == Refl_Columns::Layout_A ? Read_Refl_A(line, r)
                                         : Read_Refl_Super(line, r, f == Refl_Columns::Super_1   ? 1
                                                                    : f == Refl_Columns::Super_2 ? 2
                                                                                                 : 3);
      } else if (ok) {
        ok = Read_Refl_A(line, r);
      }
      if (!ok)
        throw Prf_Failure{length == 53 ? "Error reading reflections for Prf=+3 " : "Error reading reflections for Prf=+3"};
      Refuse_Non_Number(line);
      r.position = Corrected(c, r.position);
      refl.push_back(r);
    }
  }
  // The loops above either added npts points or threw, so the count agrees with the length of the
  // arrays.
  pat.npts = npts;
  pat.alloc_x = pat.alloc_y = pat.alloc_ycalc = pat.alloc_bgr = true;
  pat.has_y = pat.has_ycalc = pat.has_bgr = true;
  // Comes after the points, because the levels of the marks follow from the highest intensity.
  Finish_Reflections(c, refl, pat, info);
  // The first and last points are taken as the limits, which relies on the points standing in
  // rising order in the file.
  pat.xmin = pat.x.front();
  pat.xmax = pat.x.back();
  // The maximum starts at 0 and leaves out excluded points, whereas the minimum covers every
  // point.
  float ymax = 0.0f, ymin = 0.0f;
  for (std::size_t i = 0; i < pat.x.size(); ++i) {
    const float m = std::min(pat.y[i], pat.ycalc[i]);
    ymin = i == 0 ? m : std::min(ymin, m);
    bool excluded = false;
    for (int32_t j = 0; j < info.n_excluded; ++j)
      excluded = excluded || (info.excl_min[static_cast<std::size_t>(j)] <= pat.x[i] &&
                              pat.x[i] <= info.excl_max[static_cast<std::size_t>(j)]);
    // A point on the border of a region counts as excluded, since both comparisons include
    // equality.
    if (!excluded) ymax = std::max({ymax, pat.y[i], pat.ycalc[i]});
  }
  pat.ymax = ymax;
  pat.ymin = ymin;
}

// ---------------------------------------------------------------------------
// Profile-fitting result files (QVM)
// ---------------------------------------------------------------------------

/// The text behind the first ':' of a line, or nothing when it has none.
std::optional<std::string> Behind_Colon(const std::string& line, bool last = false) {
  const std::size_t colon = last ? line.rfind(':') : line.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return line.substr(colon + 1);
}

/// Allocation marks of the point arrays a reader filled.
void Mark_Points(orvl::Diffraction_Pattern_Type& pat, bool sigma) {
  // Everything follows the length of x. Arrays the layout did not fill are lengthened with zeros,
  // so each can be indexed like x; y is expected to have that length already.
  pat.npts = static_cast<int32_t>(pat.x.size());
  pat.bgr.resize(pat.x.size(), 0.0f);
  pat.ycalc.resize(pat.x.size(), 0.0f);
  // has_bgr is not set here, so a caller that wants its background used, even one of zeros, sets
  // it afterwards.
  pat.alloc_x = pat.alloc_y = pat.alloc_ycalc = pat.alloc_bgr = true;
  pat.has_y = pat.has_ycalc = true;
  if (sigma) {
    pat.sigma.resize(pat.x.size(), 0.0f);
    pat.alloc_sigma = pat.has_sigma = true;
  }
}

/// One phase and no vectors: what a reader of marks without phases leaves.
void Single_Phase_Marks(Profile_Info_Type& info, std::size_t n) {
  // The six values of a mark are sized together; a caller that adds marks must extend all the
  // lists alike.
  info.n_phases = 1;
  info.n_kvectors.assign(1, 0);
  info.kvectors_max = 0;
  info.n_reflections = static_cast<int32_t>(n);
  info.refl_code.assign(n, 0);
  info.refl_kindex.assign(n, 0);
  info.refl_phase.assign(n, 1);
  info.refl_position.assign(n, 0.0f);
  info.refl_label.assign(n, std::string());
}

/// The count behind the first ':' of a line, as a list-directed integer.
bool Count_Behind_Colon(const std::string& line, int32_t& n) {
  const auto rest = Behind_Colon(line);
  // A missing colon and an unreadable number both give false, so a caller that wants to tell them
  // apart looks for the colon first.
  return rest && orvl::List_Read(*rest, n) == orvl::Iostat_OK;
}

void Read_QVM_Layout(Prf_Context& c, orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info) {
  std::string line;
  if (!c.lines->Next(line)) throw Prf_Failure{"ERROR: Reading line 3 in QVM file"};
  const std::string prf_line = line.substr(0, 200);
  pat.scat_var = "2theta";  // the X space's name of the variable
  pat.legend_y = "Intensity (arb.units)";
  const std::string key = "Scattering Variable:";
  if (const std::size_t k = prf_line.find(key); k != std::string::npos)
    pat.scat_var = orvl::Strip_Text(prf_line.substr(k + key.size())).substr(0, orvl::Pattern_Kind_Length);
  if (orvl::Trim_Text(pat.scat_var) == "Distance") pat.legend_x = "Distance (Pixels)";

  if (!c.lines->Next(line)) throw Prf_Failure{"ERROR: Reading line 4 in QVM file containing npts"};
  if (line.find(':') == std::string::npos) throw Prf_Failure{"ERROR: Reading npts in QVM file, ':' is missing!"};
  int32_t npts = 0;
  if (!Count_Behind_Colon(line, npts)) throw Prf_Failure{"ERROR: Reading npts in QVM file"};
  if (npts < 1) throw Prf_Failure{"ERROR: npts = " + std::to_string(npts) + " in QVM file: no points to read"};
  if (!c.lines->Next(line)) throw Prf_Failure{"ERROR: Reading npeaks in QVM file, the file ends before it"};
  if (line.find(':') == std::string::npos) throw Prf_Failure{"ERROR: Reading npeaks in QVM file, ':' is missing!"};
  int32_t npeaks = 0;
  if (!Count_Behind_Colon(line, npeaks)) throw Prf_Failure{"ERROR: Reading npeaks in QVM file"};
  // Each peak stands on one of the first data lines: there are no more peaks than points.
  if (npeaks < 0 || npeaks > npts)
    throw Prf_Failure{"ERROR: Reading npeaks in QVM file: " + std::to_string(npeaks) + " peaks for " +
                      std::to_string(npts) + " points"};
  // The heading is read only to get past it; its text is not checked.
  if (!c.lines->Next(line)) throw Prf_Failure{"ERROR: Reading the column heading in QVM file"};

  // The file gives no wavelengths, so neutral values of 1 stand in.
  pat.conv_const[0] = pat.conv_const[1] = 1.0f;
  // The marks grow as their lines are read: a count in the file is no size to allocate.
  Single_Phase_Marks(info, 0);
  info.n_excluded = 0;
  const std::size_t reserve = static_cast<std::size_t>(std::min(npts, 100000));
  pat.x.reserve(reserve);
  pat.y.reserve(reserve);
  pat.ycalc.reserve(reserve);
  pat.bgr.reserve(reserve);
  for (int32_t i = 1; i <= npts; ++i) {
    float x = 0, y = 0, yc = 0, skip = 0, b = 0;
    const std::string failure = "ERROR: Reading numeric line #" + orvl::Fortran_Write("(i6)", i) + " in QVM file";
    if (!c.lines->Next(line)) throw Prf_Failure{failure};
    if (i > npeaks) {
      if (orvl::List_Read(line, x, y, yc, skip, b) != orvl::Iostat_OK || !Finite({x, y, yc, b}))
        throw Prf_Failure{failure};
    } else {
      const std::string text = line.substr(0, 200);
      float pos = 0, skip2 = 0, intensity = 0, fwhm = 0, eta = 0;
      if (orvl::List_Read(text, x, y, yc, skip, b, pos, skip2, intensity, fwhm, eta) != orvl::Iostat_OK ||
          !Finite({x, y, yc, b, pos}))
        throw Prf_Failure{failure};
      std::string label_text;
      // The label starts at the first parenthesis and is at most 60 characters long; without one
      // it stays blank and only intensity, width and eta are shown.
      if (const std::size_t open = text.find('('); open != std::string::npos) label_text = text.substr(open, 60);
      info.refl_position.push_back(pos);
      info.refl_label.push_back((" " + orvl::Trim_Text(label_text) + " Int.:" + orvl::Fortran_Write("(f10.1)", intensity) +
                                 " Fwhm:" + orvl::Fortran_Write("(f8.2)", fwhm) + " Eta:" +
                                 orvl::Fortran_Write("(f7.3)", eta))
                                    .substr(0, Refl_Label_Length));
      info.refl_code.push_back(0);
      info.refl_kindex.push_back(0);
      info.refl_phase.push_back(1);
    }
    pat.x.push_back(x);
    pat.y.push_back(y);
    pat.ycalc.push_back(yc);
    pat.bgr.push_back(b);
  }
  // Single_Phase_Marks set this to 0 before the marks were known, so it has to be set again.
  info.n_reflections = static_cast<int32_t>(info.refl_position.size());
  Mark_Points(pat, false);
  // The background was read from the file, and Mark_Points leaves this mark alone.
  pat.has_bgr = true;
  pat.xmin = pat.x.front();
  pat.xmax = pat.x.back();
  pat.ymax = std::max(*std::max_element(pat.y.begin(), pat.y.end()), *std::max_element(pat.ycalc.begin(), pat.ycalc.end()));
  pat.ymin = std::min(*std::min_element(pat.y.begin(), pat.y.end()), *std::min_element(pat.ycalc.begin(), pat.ycalc.end()));
}

// ---------------------------------------------------------------------------
// Earlier refinement profile layout ("3111")
// ---------------------------------------------------------------------------

/// `count` values of a fixed layout, `per_line` to a line, each read by `item` (a format
/// item such as "f7.0,1x"); the values go to `out` as they are read.
template <class T>
void Read_Fixed_Lines(Prf_Context& c, int64_t count, int32_t per_line, const std::string& item, std::vector<T>& out,
                      const std::string& failure) {
  // A count of 0 reads no line and leaves the list empty, as for a file without reflections.
  out.clear();
  out.reserve(static_cast<std::size_t>(std::min<int64_t>(count, 100000)));
  std::string line;
  for (int64_t done = 0; done < count;) {
    // The last line may be shorter: 20 values at 8 to a line are read as 8, 8 and 4, the last with
    // the format "(4(f7.0,1x))".
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(per_line, count - done));
    if (!c.lines->Next(line)) throw Prf_Failure{failure};
    std::vector<T> values(static_cast<std::size_t>(n));
    std::vector<orvl::Fortran_Target> t = orvl::Fortran_Targets(values);
    if (orvl::Fortran_Read_Targets(line, "(" + std::to_string(n) + "(" + item + "))", t) != orvl::Iostat_OK)
      throw Prf_Failure{failure};
    if constexpr (std::is_floating_point_v<T>)
      for (T v : values)
        if (!std::isfinite(v)) throw Prf_Failure{failure};
    // Values that run together in their fields are one word of digits: a number still.
    Refuse_Non_Number(line, static_cast<std::size_t>(n));
    // Added only after the whole line was accepted, so a refused line leaves no values behind.
    out.insert(out.end(), values.begin(), values.end());
    done += n;
  }
}

// The counts of this layout stand in fixed columns, not in a free list as in Read_Counts, and the
// number of excluded regions comes much later in the file.
void Read_3111_Counts(Prf_Context& c) {
  const int32_t n = c.n_phases;
  std::string line;
  const auto targets = [&c](int32_t from, int32_t to) {
    std::vector<orvl::Fortran_Target> t;
    for (int32_t p = from; p <= to; ++p)
      t.push_back({orvl::Fortran_Target::Kind::Int32, &c.refl_count[static_cast<std::size_t>(p - 1)]});
    for (int32_t p = from; p <= to; ++p)
      t.push_back({orvl::Fortran_Target::Kind::Int32, &c.kvec_count[static_cast<std::size_t>(p - 1)]});
    return t;
  };
  if (n <= 8) {
    const auto t = targets(1, n);
    // The fields are used up in order whatever they are meant for. With two phases the four values
    // all stand in columns of five, and the columns of three are reached only when there are more
    // than four phases.
    if (!c.lines->Next(line) || orvl::Fortran_Read_Targets(line, "(8i5,8i3)", t) != orvl::Iostat_OK)
      throw Prf_Failure{"ERROR: reading nphases <= 8"};
    Refuse_Non_Number(line, t.size());
  } else {
    const auto t1 = targets(1, 8);
    if (!c.lines->Next(line) || orvl::Fortran_Read_Targets(line, "(8i5,8i3)", t1) != orvl::Iostat_OK)
      throw Prf_Failure{"ERROR: reading nphases > 8 (Part 1)"};
    Refuse_Non_Number(line, t1.size());
    // Phases 9 and up have a line of their own with a format built for their number: 11 phases
    // give "(3i5,3i5,i5)".
    auto t2 = targets(9, n);
    // The last number on the line is read and dropped; Read_3111_Layout takes the count of
    // excluded regions from its own line.
    int32_t extra = 0;
    t2.push_back({orvl::Fortran_Target::Kind::Int32, &extra});
    const std::string m = std::to_string(n - 8);
    if (!c.lines->Next(line) ||
        orvl::Fortran_Read_Targets(line, "(" + m + "i5," + m + "i5,i5)", t2) != orvl::Iostat_OK)
      throw Prf_Failure{"ERROR: reading nphases > 8 (Part 2)"};
    Refuse_Non_Number(line, t2.size());
  }
  int64_t total = 0;
  for (int32_t p = 1; p <= n; ++p) {
    const std::size_t i = static_cast<std::size_t>(p - 1);
    if (c.refl_count[i] < 0 || c.kvec_count[i] < 0)
      throw Prf_Failure{"negative count of reflections or vectors of phase " + std::to_string(p)};
    total += c.refl_count[i];
  }
  if (total > Max_Prf_Reflections)
    throw Prf_Failure{std::to_string(total) + " reflections, at most " + std::to_string(Max_Prf_Reflections) +
                      " are read"};
}

// Here the intensities come as plain lists without x, and the reflections as packed codes,
// positions and vector indices in separate lists. The lists have no headings, so every count must
// be right before the next list is read.
void Read_3111_Layout(Prf_Context& c, orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info) {
  std::string line;
  // The upper limit stands before the lower one on the line. The fourth value, version, is read
  // but not used afterwards.
  float thmax = 0, thmin = 0, step = 0;
  int32_t version = 0;
  if (!c.lines->Next(line) || orvl::Fortran_Read(line, "(f8.3,f8.3,f8.5,i8)", thmax, thmin, step, version) != orvl::Iostat_OK ||
      !Finite({thmax, thmin, step}))
    throw Prf_Failure{"ERROR: thmax,thmin,ste,ivers"};
  Refuse_Non_Number(line, 4);
  int32_t npts = 0;
  float l1 = 0, l2 = 0;
  if (!c.lines->Next(line) ||
      orvl::Fortran_Read(line, Counts_Format(line, "5f10.5"), c.n_phases, npts, l1, l2, c.glb1, c.glb8, c.glb9) != orvl::Iostat_OK ||
      !Finite({l1, l2, c.glb1, c.glb8, c.glb9}))
    throw Prf_Failure{"ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9"};
  Refuse_Non_Number(line, 7);
  if (npts < 1) throw Prf_Failure{"ERROR: npts <= 0"};
  // The phase tables hold 16 phases.
  if (c.n_phases < 1 || c.n_phases > Max_Phases)
    throw Prf_Failure{"ERROR: " + std::to_string(c.n_phases) + " phases, from 1 to " + std::to_string(Max_Phases) +
                      " are read"};
  const int32_t n = c.n_phases;
  pat.conv_const[0] = l1;
  pat.conv_const[1] = l2;
  info.n_phases = n;
  Read_3111_Counts(c);
  int64_t n_refl = 0, n_vec = 0;
  for (int32_t p = 0; p < n; ++p) {
    n_refl += c.refl_count[static_cast<std::size_t>(p)];
    n_vec += c.kvec_count[static_cast<std::size_t>(p)];
  }
  // All observed values come first, then all calculated ones, eight to a line, each list starting
  // on a new line.
  Read_Fixed_Lines(c, npts, 8, "f7.0,1x", pat.y, "ERROR: reading Yobs values");
  Read_Fixed_Lines(c, npts, 8, "f7.0,1x", pat.ycalc, "ERROR: reading Ycalc values");
  std::vector<int32_t> codes;
  Read_Fixed_Lines(c, n_refl, 8, "i10", codes, "ERROR: loading reflection codes");
  std::vector<float> positions;
  Read_Fixed_Lines(c, n_refl, 10, "f8.3", positions, "ERROR: loading angular positions of reflections");
  if (!c.lines->Next(line) || orvl::Fortran_Read(line, "(i8)", info.n_excluded) != orvl::Iostat_OK)
    throw Prf_Failure{"ERROR: reading number of excluded regions"};
  Refuse_Non_Number(line, 1);
  if (info.n_excluded < 0 || info.n_excluded > Max_Excluded)
    throw Prf_Failure{"ERROR: " + std::to_string(info.n_excluded) + " excluded regions, at most " +
                      std::to_string(Max_Excluded) + " are allowed"};
  for (int32_t j = 0; j < info.n_excluded; ++j) {
    float lo = 0, hi = 0;
    if (!c.lines->Next(line) || orvl::Fortran_Read(line, "(2f8.2)", lo, hi) != orvl::Iostat_OK || !Finite({lo, hi}))
      throw Prf_Failure{"ERROR: reading excluded regions"};
    Refuse_Non_Number(line, 2);
    // The shift is applied directly, without the time-of-flight case of Corrected, because tof is
    // not set in this layout. The x values below are treated alike.
    info.excl_min[static_cast<std::size_t>(j)] = lo - Prf_Position_Shift(lo, c.glb1, c.glb8, c.glb9);
    info.excl_max[static_cast<std::size_t>(j)] = hi - Prf_Position_Shift(hi, c.glb1, c.glb8, c.glb9);
  }
  int32_t most = 0;
  for (int32_t p = 0; p < n; ++p) most = std::max(most, c.kvec_count[static_cast<std::size_t>(p)]);
  info.n_kvectors.assign(c.kvec_count.begin(), c.kvec_count.begin() + n);
  // Without vectors the file has no list of indices, and the zeros mark all reflections as plain
  // ones.
  std::vector<int32_t> kindex(static_cast<std::size_t>(n_refl), 0);
  if (n_vec > 0) {
    // The vectors are read before the table is made, so that it is no larger than the file.
    std::vector<std::array<float, 3>> read;
    for (int32_t p = 1; p <= n; ++p)
      for (int32_t j = 1; j <= c.kvec_count[static_cast<std::size_t>(p - 1)]; ++j) {
        std::array<float, 3> v{};
        if (!c.lines->Next(line) || orvl::Fortran_Read(line, "(3f10.5)", v[0], v[1], v[2]) != orvl::Iostat_OK)
          throw Prf_Failure{"ERROR: reading propagation vectors"};
        Refuse_Non_Number(line, 3);
        read.push_back(v);
      }
    info.kvectors_max = most;
    info.kvectors.assign(std::size_t{3} * static_cast<std::size_t>(most) * static_cast<std::size_t>(n), 0.0f);
    std::size_t r = 0;
    for (int32_t p = 1; p <= n; ++p)
      for (int32_t j = 1; j <= c.kvec_count[static_cast<std::size_t>(p - 1)]; ++j, ++r)
        for (int32_t k = 1; k <= 3; ++k) Kvector(info, k, j, p) = read[r][static_cast<std::size_t>(k - 1)];
    // Present only when some phase has vectors, and it covers the reflections of all phases, 24 to
    // a line.
    Read_Fixed_Lines(c, n_refl, 24, "i3", kindex, "ERROR: reading indices of propagation vectors");
  }
  const std::size_t nr = static_cast<std::size_t>(n_refl);
  info.n_reflections = static_cast<int32_t>(nr);
  info.refl_code = codes;
  info.refl_kindex = kindex;
  info.refl_phase.assign(nr, 0);
  info.refl_position = positions;
  info.refl_label.assign(nr, std::string());
  for (std::size_t r = 0; r < nr; ++r) {
    const int32_t code = codes[r];
    // The phase is what lies above the lower 27 bits: the code 159481986 divided by 134217728
    // gives 1.
    int32_t p = code / (1 << 27);
    // A negative quotient stands for a phase above 8: -1 gives 9 and -3 gives 11.
    if (p < 0) p = 8 - p;
    if (p < 1 || p > n)
      throw Prf_Failure{"ERROR: reflection " + std::to_string(r + 1) + " has the code " + std::to_string(code) +
                        " of phase " + std::to_string(p) + ", the file has " + std::to_string(n)};
    const int32_t ki = kindex[r];
    const int32_t nk = c.kvec_count[static_cast<std::size_t>(p - 1)];
    if (ki < 0 || ki > nk)
      throw Prf_Failure{"ERROR: reflection " + std::to_string(r + 1) + " of phase " + std::to_string(p) +
                        " has the vector index " + std::to_string(ki) + ", outside 0.." + std::to_string(nk)};
    // The code packs l, k and h (each + 128) into bytes, then the wavelength in 3 bits.
    const int32_t a = code < 0 ? -code : code;
    // The code 159481986 gives the lowest byte 130, the next 128 and the third 129, hence l = 2, k
    // = 0 and h = 1.
    const int32_t l = a % 256 - 128, k = (a / 256) % 256 - 128, h = (a / 65536) % 256 - 128;
    // For the same code the quotient is 9, and its lowest three bits give 1; the rest belongs to
    // the phase.
    const int32_t w = (a / (1 << 24)) % 8;
    std::string label = " (" + orvl::Fortran_Write("(3i3)", h, k, l) + ") ph:" + orvl::Fortran_Write("(i2)", p);
    if (ki == 0) {
      label += "  Lambda: " + orvl::Fortran_Write("(i2)", w);
    } else {
      std::string kv;
      for (int32_t j = 1; j <= 3; ++j) kv += orvl::Fortran_Write("(f7.4)", Kvector(info, j, ki, p));
      label += ", nvk[" + kv + "]    Lambda: " + orvl::Fortran_Write("(i2)", w);
    }
    info.refl_phase[r] = p;
    info.refl_label[r] = label.substr(0, Refl_Label_Length);
  }
  pat.x.resize(static_cast<std::size_t>(npts));
  for (int32_t i = 1; i <= npts; ++i) {
    // Each x is worked out from the start and not by adding steps, so rounding does not build up.
    // From 10.0 with a step of 0.02, point 51 lies at 11.0 before the shift.
    const float x = thmin + static_cast<float>(i - 1) * step;
    pat.x[static_cast<std::size_t>(i - 1)] = x - Prf_Position_Shift(x, c.glb1, c.glb8, c.glb9);
  }
  Mark_Points(pat, false);
  // The layout has no background; the zeros filled in by Mark_Points are declared as one.
  pat.has_bgr = true;
  // The limits are those of the first line, without the shift that the x values received.
  pat.xmin = thmin;
  pat.xmax = thmax;
  float ymax = 0.0f;
  for (std::size_t i = 0; i < pat.x.size(); ++i) {
    bool excluded = false;
    for (int32_t j = 0; j < info.n_excluded; ++j)
      excluded = excluded || (info.excl_min[static_cast<std::size_t>(j)] <= pat.x[i] &&
                              pat.x[i] <= info.excl_max[static_cast<std::size_t>(j)]);
    if (!excluded) ymax = std::max({ymax, pat.y[i], pat.ycalc[i]});
  }
  pat.ymax = ymax;
  pat.ymin = *std::min_element(pat.y.begin(), pat.y.end());
  // The file does not name its variable. A scattering angle cannot exceed 180 degrees, so a larger
  // first x is taken as time of flight.
  pat.scat_var = pat.x.front() > 180.0f ? "TOF" : "2theta";
}

// ---------------------------------------------------------------------------
// Integrated-intensity and G(r) files
// ---------------------------------------------------------------------------

bool Blank_Line(const std::string& line) { return orvl::Len_Trim(line) == 0; }

// Searches the whole array, since these files need not be sorted by x. The arrays must not be
// empty, as the result of each search is dereferenced; the callers refuse an empty pattern first.
// The minimum looks at the observed values alone.
void Finish_Extremes(orvl::Diffraction_Pattern_Type& pat) {
  pat.xmin = *std::min_element(pat.x.begin(), pat.x.end());
  pat.xmax = *std::max_element(pat.x.begin(), pat.x.end());
  pat.ymax = std::max(*std::max_element(pat.y.begin(), pat.y.end()), *std::max_element(pat.ycalc.begin(), pat.ycalc.end()));
  pat.ymin = *std::min_element(pat.y.begin(), pat.y.end());
}

// Each line is both a point and a reflection, so the number of marks equals the number of points.
// There is no count in the file: reading goes on to its end, and an unreadable line that is not
// blank refuses the whole file.
void Read_Intensity_Layout(Prf_Context& c, orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info) {
  std::string line;
  std::vector<std::array<int32_t, 3>> hkl;
  while (c.lines->Next(line)) {
    if (Blank_Line(line)) continue;  // a blank line holds no reflection
    float x = 0, y = 0, yc = 0, sig = 0, skip = 0;
    std::array<int32_t, 3> h{};
    if (orvl::List_Read(line, x, y, yc, sig, skip, h[0], h[1], h[2]) != orvl::Iostat_OK || !Finite({x, y, yc, sig}))
      throw Prf_Failure{"ERROR: reading the reflection line: sin(theta)/lambda, Gobs, Gcal, Sigma, DIF/Sigma, h, k, l"};
    pat.x.push_back(x);
    pat.y.push_back(y);
    pat.ycalc.push_back(yc);
    pat.sigma.push_back(sig);
    hkl.push_back(h);
  }
  if (pat.x.empty()) throw Prf_Failure{"ERROR: the integrated-intensity file holds no reflection line"};
  // The file's Sigma column is the standard deviation of Gobs.
  pat.sigma_is_variance = false;
  Mark_Points(pat, true);
  const std::size_t n = pat.x.size();
  Single_Phase_Marks(info, n);
  for (std::size_t r = 0; r < n; ++r) {
    const auto& [h, k, l] = hkl[r];
    // The mark sits at the x of its own point, here sin(theta)/lambda, and no position shift is
    // applied.
    info.refl_position[r] = pat.x[r];
    info.refl_label[r] = " (" + orvl::Fortran_Write("(3i3)", h, k, l) + ") ph:" + orvl::Fortran_Write("(i2)", 1);
    info.refl_code[r] = Prf_Reflection_Code(h, k, l, 1, 1);
  }
  Finish_Extremes(pat);
  pat.scat_var = "mono";
  // Replaces the "PRF" that Read_PRF_File set before the layout was known.
  info.kind = "MONO";
}

/// Marks of one pairs file: every distance of every pair type, as phase `phase`. A file
/// that cannot be opened gives none.
void Read_Pairs_File(const std::string& name, int32_t phase, Profile_Info_Type& info) {
  orvl::Input_File_Stream in(name);
  // A pairs file that is there but could not be read is no file without pairs.
  if (!in && orvl::Input_File_Problem(name).empty()) throw Prf_Failure{"ERROR: " + in.Fault()};
  if (!in) return;
  // A counter of its own, so that messages name the line in the pairs file and not the one in the
  // G(r) file.
  Line_Reader lines(in);
  const auto fail = [&](const std::string& what) {
    return Prf_Failure{"ERROR: " + name + ", line " + std::to_string(lines.Number()) + ": " + what};
  };
  std::string line;
  int32_t types = 0;
  // The first line is passed over; the second holds the number of pair types.
  if (!lines.Next(line) || !lines.Next(line) || !Count_Behind_Colon(line, types) || types < 0)
    throw fail("the number of pair types behind \":\" cannot be read");
  if (!lines.Next(line)) throw fail("the file ends before the counts of distances");
  std::vector<int32_t> counts;
  for (int32_t t = 1; t <= types; ++t) {
    int32_t n = 0;
    if (!lines.Next(line) || orvl::Fortran_Read(line, "(i8)", n) != orvl::Iostat_OK || n < 0)
      throw fail("the number of distances of pair type " + std::to_string(t) + " cannot be read");
    counts.push_back(n);
  }
  for (int32_t t = 1; t <= types; ++t) {
    std::string name_line;
    // Each block begins with three lines, of which the middle one names the pair.
    if (!lines.Next(line) || !lines.Next(name_line) || !lines.Next(line))
      throw fail("the file ends before the distances of pair type " + std::to_string(t));
    const std::string left = orvl::Strip_Text(name_line.substr(0, 60));
    // The first word of the name line, cut at 60 characters. Without a blank in it find gives npos
    // and the whole text is the name.
    const std::string pair = left.substr(0, left.find(' '));
    for (int32_t j = 1; j <= counts[static_cast<std::size_t>(t - 1)]; ++j) {
      int32_t num = 0, mult = 0;
      float d = 0, fwhm = 0;
      if (!lines.Next(line) || orvl::List_Read(line, num, d, fwhm, mult) != orvl::Iostat_OK || !Finite({d}))
        throw fail("distance " + std::to_string(j) + " of pair type " + std::to_string(t) + " cannot be read");
      // The limit holds for all pairs files together, since they add to the same lists.
      if (info.refl_position.size() >= static_cast<std::size_t>(Max_Prf_Reflections))
        throw fail("more than " + std::to_string(Max_Prf_Reflections) + " distances");
      info.refl_position.push_back(d);
      info.refl_phase.push_back(phase);
      // For distances the code is the number of the pair type, not indices packed by
      // Prf_Reflection_Code.
      info.refl_code.push_back(t);
      info.refl_kindex.push_back(0);
      info.refl_label.push_back((" d=" + orvl::Fortran_Write("(f8.4)", d) + " " + pair + " mult=" +
                                 orvl::Fortran_Write("(i4)", mult))
                                    .substr(0, Refl_Label_Length));
    }
  }
}

// The lines that name pairs files come first, then the number of points, two lines passed over,
// and the points. The pairs files are read last, each adding its distances as marks.
void Read_GR_Layout(Prf_Context& c, orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info) {
  std::string line;
  std::vector<std::string> pairs_files;
  for (;;) {
    if (!c.lines->Next(line)) throw Prf_Failure{"ERROR: the G(r) file ends before its number of points"};
    // The first line without the word "Pairs" ends the list and stays in `line`, because it is the
    // one with the number of points.
    if (line.find("Pairs") == std::string::npos) break;
    if (pairs_files.size() == static_cast<std::size_t>(Max_Phases))
      throw Prf_Failure{"ERROR: more than " + std::to_string(Max_Phases) + " pairs files are named"};
    pairs_files.push_back(orvl::Strip_Text(Behind_Colon(line, true).value_or("")));
  }
  int32_t npts = 0;
  if (line.find(':') == std::string::npos || !Count_Behind_Colon(line, npts))
    throw Prf_Failure{"ERROR: the number of points behind \":\" cannot be read"};
  if (npts < 1) throw Prf_Failure{"ERROR: npts = " + std::to_string(npts) + ": no points to read"};
  // The results are not looked at: if the file ends here, the loop below finds no point and the
  // file is refused there.
  c.lines->Next(line);
  c.lines->Next(line);
  pat.x.reserve(static_cast<std::size_t>(std::min(npts, 100000)));
  // A sample row for the comparison below, for the case that the very first row is damaged; later
  // the last good row takes its place.
  std::string row = "r g s gc";
  for (int32_t i = 1; i <= npts; ++i) {
    float r = 0, g = 0, s = 0, gc = 0;
    // The points end at the first line that holds none; a row of them with one word that is
    // no number is refused.
    if (!c.lines->Next(line)) break;
    if (orvl::List_Read(line, r, g, s, gc) != orvl::Iostat_OK || !Finite({r, g, s, gc})) {
      if (const std::string word = orvl::Damaged_Row_Word(line, row, orvl::Between_Rows::Text); !word.empty())
        throw Prf_Failure{orvl::Not_A_Number_Text({}, word)};
      break;
    }
    row = line;
    pat.x.push_back(r);
    // G(r) is scaled by 1000, its sigma and calculated value with it, so the three stay
    // comparable: 0.0123 becomes 12.3.
    pat.y.push_back(1000.0f * g);
    pat.sigma.push_back(1000.0f * s);
    pat.ycalc.push_back(1000.0f * gc);
  }
  if (pat.x.empty()) throw Prf_Failure{"ERROR: no point of G(r) could be read"};
  pat.sigma_is_variance = false;  // Sigma(Gobs) is a standard deviation
  Mark_Points(pat, true);
  info.n_kvectors.clear();
  const std::string folder = orvl::Split_Path(c.name).folder;
  for (std::size_t f = 0; f < pairs_files.size(); ++f) {
    const std::string& name = pairs_files[f];
    // An empty name is passed over but keeps its number, so the phases of the later files still
    // match their place in the list.
    if (name.empty()) continue;
    // A pairs file is named as the PDF program wrote it: relative to the G(r) file's folder.
    std::error_code ec;
    const bool relative = !std::filesystem::path(name).is_absolute();
    const std::string beside = folder + name;
    // A file beside the G(r) file is preferred; if there is none, the name is tried as it stands,
    // which for a relative name means the working folder.
    Read_Pairs_File(relative && std::filesystem::is_regular_file(beside, ec) ? beside : name,
                    static_cast<int32_t>(f + 1), info);
  }
  info.n_reflections = static_cast<int32_t>(info.refl_position.size());
  // Counts the files named, including any that gave no distances, because the phase of a mark is
  // its place in that list. Without a mark there is one phase.
  info.n_phases = info.n_reflections != 0 ? static_cast<int32_t>(pairs_files.size()) : 1;
  info.n_kvectors.assign(static_cast<std::size_t>(info.n_phases), 0);
  info.kvectors_max = 0;
  Finish_Extremes(pat);
  pat.scat_var = "Distance";
  info.kind = "PRF";
}

}  // namespace

// Half of x is taken as an angle in degrees. For x = 60 with zero 0.02, c1 0.1 and c2 0.04 the
// shift is 0.02 + 0.1 * 0.866 + 0.04 * 0.5 = 0.1266. The callers subtract it from the position
// read.
float Prf_Position_Shift(float x, float zero, float c1, float c2, bool zero_only) {
  if (zero_only) return zero;
  const float t = x * 0.5f;
  return zero + c1 * orvl::Cos_Deg_sp(t) + c2 * orvl::Sin_Deg_sp(t);
}

// Packs l, k and h, each raised by 128, into three bytes, then w from bit 24 and the phase from
// bit 27. For 1 0 2 with w = 1 and phase 1 this is 130 + 32768 + 8454144 + 16777216 + 134217728 =
// 159481986. Indices from -128 to 127 fit their byte; others would run into the next field.
int32_t Prf_Reflection_Code(int32_t h, int32_t k, int32_t l, int32_t w, int32_t phase) {
  const int64_t code = static_cast<int64_t>(l + 128) + 256LL * (k + 128) + 65536LL * (h + 128) +
                       (int64_t{1} << 24) * w + (int64_t{1} << 27) * phase;
  return static_cast<int32_t>(code);
}

void Read_PRF_File(const std::string& file_name, orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info,
                   bool& err, std::string& errmess) {
  pat = orvl::Diffraction_Pattern_Type{};
  info = Profile_Info_Type{};
  Clear_Profile_Pattern(pat);
  Clear_Profile_Info(info);
  // Stays true on each early return and is cleared only when a layout reader came back normally.
  err = true;
  const std::string name = orvl::Trim_Text(file_name);
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(name, ec)) {
    errmess = "ERROR 00: File not found: " + name;
    return;
  }
  orvl::Input_File_Stream in(name);
  if (!in) {
    errmess = orvl::Unread_File_Text(name, "Error open file: " + name);
    return;
  }
  // The folder is kept whole (also for a name given relative to the working folder), so that
  // the files written from the profile name where it was read.
  const orvl::Path_Parts parts = orvl::Split_Path(name);
  std::error_code absolute_error;
  const std::filesystem::path folder = std::filesystem::absolute(name, absolute_error).parent_path();
  info.file_name = parts.name.empty() ? name : parts.name;
  // Left empty when the absolute path cannot be found; the profile is read all the same.
  if (!absolute_error) info.file_path = folder.string();
  info.kind = "PRF";
  pat.filename = info.file_name;
  pat.instr = "PRF - profile file";
  Line_Reader lines(in);
  Prf_Context c;
  c.name = name;
  c.lines = &lines;
  try {
    std::string line;
    if (!lines.Next(line)) throw Prf_Failure{"ERROR: " + name + ": the file is empty"};
    // Refused by the first line alone, before its text could be taken for a title.
    if (line.compare(0, 4, "IGOR") == 0) throw Prf_Failure{"file type IGOR"};
    line = orvl::Strip_Text(line);
    if (line.compare(0, 6, "Title:") == 0) line = line.substr(6);
    pat.title = line.substr(0, orvl::Pattern_Title_Length);
    // A title such as "Sample TEMP: 300.0" sets the sample temperature to 300 and stays whole in
    // pat.title. Without the mark tsamp keeps its value from the clearing.
    if (const std::size_t t = line.find("TEMP:"); t != std::string::npos) {
      float temp = 0.0f;
      const std::string rest = line.substr(t + 5);
      pat.tsamp = orvl::List_Read(rest, temp) == orvl::Iostat_OK ? temp : 0.0f;
      // A title may say no temperature there; one that begins as a number but is none is
      // refused rather than taken for 0.
      if (const std::string word = orvl::First_Damaged_Value_Word(rest, 1); !word.empty())
        throw Prf_Failure{At_Line(c, 1) + orvl::Not_A_Number_Text("the temperature", word)};
    }
    std::string line2;
    if (!lines.Next(line2)) throw Prf_Failure{At_Line(c, 1) + "the file ends after its title"};
    const std::string ext = orvl::Path_Extension(name);
    const std::string head = line2.substr(0, 4);
    if (ext.compare(0, 4, ".qvm") == 0 || head == "qvmk")
      Read_QVM_Layout(c, pat, info);
    else if (head == "3111")
      Read_3111_Layout(c, pat, info);
    else if (head == " Sin")
      Read_Intensity_Layout(c, pat, info);
    else if (head == "# R ")
      Read_GR_Layout(c, pat, info);
    else
      Read_Current_Layout(c, line2, pat, info);
    err = false;
  } catch (const Prf_Failure& f) {
    // Every refusal names the file and, unless it said where already, the line read last
    // (a pairs file's refusal names that file and its line).
    const bool placed = f.message.compare(0, 7 + name.size(), "ERROR: " + name) == 0 ||
                        (f.message.compare(0, 7, "ERROR: ") == 0 && f.message.find(", line ") != std::string::npos);
    errmess = placed ? f.message : At_Line(c, lines.Number()) + f.message;
  }
}

}  // namespace zv
