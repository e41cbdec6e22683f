// irf_files.cpp
// The editor's own writer and reader of instrumental resolution files: the fixed layout in
// which the template writes a file, and the lenient reading of such files back into the
// template's values (keywords in any case and order, comment lines, keyword-less number
// lines for the table points and the U, V, W rows).
#include <algorithm>
#include <fstream>
#include <span>

#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/shape_choices.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "library/text/text_lines.hpp"

namespace pelquin {

namespace {

// Kinds -1 and 1 to 3 take the constant-wavelength layout, kind 4 the table and kinds 5 and 6 time
// of flight. Kind 0 and other values match no layout and get only the title and JOBT lines.
bool Constant_Wavelength(std::int32_t kind) { return kind == -1 || (kind >= 1 && kind <= 3); }
bool Time_Of_Flight(std::int32_t kind) { return kind == 5 || kind == 6; }

// One format covers the whole array, so it must hold an edit descriptor for each of the N values,
// as "(3F12.4)" does for three.
template <std::size_t N>
std::string Fields(const char* format, const std::array<float, N>& v) {
  return orvl::Fortran_Write(format, v);
}

// The heading must begin with '!', because the reader skips such a line and would otherwise try it
// as a keyword or a row of numbers.
void Block(std::vector<std::string>& out, const char* comment, std::string data) {
  out.emplace_back(comment);
  out.push_back(std::move(data));
}

void Constant_Wavelength_Lines(const Irf_Template_Type& t, std::vector<std::string>& out) {
  using K = Irf_Key;
  if (t.Switch(K::PROF))
    Block(out, "!      Profile      Shape_1     Shape_2     Shape_3",
          "PROF " + orvl::Fortran_Write("(I6)", t.Profile) + "   " + Fields("(3F12.4)", t.Shape));
  if (t.Switch(K::WAVE)) Block(out, "!         Lambda_1    Lambda_2    Ratio", "WAVE " + Fields("(3F12.4)", t.Wave));
  // The heading goes out even when Geometry_Word has no word for the geometry; only the GEOM line
  // itself is left out then.
  if (t.Switch(K::GEOM)) {
    out.emplace_back("!   Geometry Type");
    if (const char* word = Geometry_Word(t.Geometry)) {
      std::string line = std::string("GEOM ") + word;
      // With a four-letter word the value starts after "GEOM ", the word and one blank, that is
      // from column 11, where the reader looks for the value of SYNC and TRMF.
      if (Geometry_With_Value(t.Geometry)) line += " " + orvl::Fortran_Write("(F12.4)", t.Geometry_Value);
      out.push_back(line);
    }
  }
  if (t.Switch(K::THRG)) Block(out, "!         Th_min       Step        Th_max", "THRG " + Fields("(3F12.4)", t.Range));
  if (t.Switch(K::CTHM))
    Block(out, "!       Cos(TwoThetaMonochromator)^2", "CTHM " + orvl::Fortran_Write("(F12.4)", t.Cthm));
  if (t.Switch(K::RKK)) Block(out, "!     Polarization factor", "RKK " + orvl::Fortran_Write("(F12.4)", t.Rkk));
  if (t.Switch(K::ASYM)) Block(out, "!         S_L         S_D", "ASYM " + Fields("(2F12.4)", t.Asym));
  // These rows carry no keyword. The reader knows them by their six numbers, so all six are
  // written even for kind -1, whose heading names five.
  if (t.Switch(K::UVW)) {
    out.emplace_back(t.Kind == -1 ? "!    U-inst      V-inst      W-inst      Eta-inst   X-inst"
                                  : "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst");
    // The clamp writes at least one row when the switch is on, even with Uvw_Lines at 0, and keeps
    // the index inside Uvw.
    for (std::int32_t r = 0; r < std::clamp(t.Uvw_Lines, 1, Irf_Uvw_Rows); ++r)
      out.push_back(Fields("(6F12.5)", t.Uvw[static_cast<std::size_t>(r)]));
  }
}

void Table_Lines(const Irf_Template_Type& t, std::vector<std::string>& out) {
  out.emplace_back("!   Points");
  out.push_back(orvl::Fortran_Write("(I4)", t.Points));
  out.emplace_back("!     2-Theta     Gaussian-HW   Lorentzian-HW");
  // The clamp keeps the index inside Table, and a negative Points writes no rows.
  for (std::int32_t i = 0; i < std::clamp(t.Points, 0, Irf_Table_Points); ++i) {
    const auto& p = t.Table[static_cast<std::size_t>(i)];
    // Three numbers on a line are what marks a table point for the reader, just as a single number
    // marks the count written above.
    out.push_back(orvl::Fortran_Write("(F15.4,2F15.6)", p[0], p[1], p[2]));
  }
}

void Time_Of_Flight_Lines(const Irf_Template_Type& t, std::vector<std::string>& out) {
  using K = Irf_Key;
  if (t.Switch(K::TWOTH)) Block(out, "!     TwoThetaBank", "TWOTH " + orvl::Fortran_Write("(F14.5)", t.Twoth));
  if (t.Switch(K::TOFRG))
    Block(out, "!         Tof_min       Step        Tof_max", "TOFRG " + Fields("(3F12.4)", t.Range));
  // Kind 5 writes both coefficients and kind 6 only the first; the reader asks for the same number
  // by kind, so the two must change together.
  if (t.Switch(K::D2TOF)) {
    if (t.Kind == 5)
      Block(out, "!      Dtt1_i         Dtt2_i", "D2TOF " + Fields("(2F14.5)", t.D2tof));
    else
      Block(out, "!      Dtt1_i", "D2TOF " + orvl::Fortran_Write("(F14.5)", t.D2tof[0]));
  }
  if (t.Switch(K::SIGMA))
    Block(out, "!      Sig2_i        Sig1_i        Sig0_i", "SIGMA " + Fields("(3F14.5)", t.Sigma));
  if (t.Switch(K::GAMMA))
    Block(out, "!      Gamma2_i      Gamma1_i      Gamma0_i", "GAMMA " + Fields("(3F14.5)", t.Gamma));
  if (t.Switch(K::D2TOT))
    Block(out, "!      Dtt1t_i       Dtt2t_i       Xcross_i      Wcross_i", "D2TOT " + Fields("(4F14.5)", t.D2tot));
  if (t.Switch(K::ALFBE))
    Block(out, "!      Alpha0_i      Beta0_i       Alfa1_i       Beta1_i", "ALFBE " + Fields("(4F14.5)", t.Alfbe));
  if (t.Switch(K::ALFBT))
    Block(out, "!      Alpha0t_i     Beta0t_i      Alfa1t_i      Beta1t_i", "ALFBT " + Fields("(4F14.5)", t.Alfbt));
}

// ---- reading ----

/// The sixteen keywords of the reader, in the order they are compared, with the column
/// (from 1) their values start at.
struct Keyword_Row {
  const char* Word;  ///< 5 characters, blank-padded
  Irf_Key Key;
  std::size_t Column;
};
// Each Column is the keyword's length plus one: 4 for RKK, 5 for JOBT, 6 for D2TOF. UVW has no
// entry because its rows are recognised by their count of numbers.
constexpr Keyword_Row Keywords[] = {
    {"JOBT ", Irf_Key::JOBT, 5},   {"PROF ", Irf_Key::PROF, 5},   {"THRG ", Irf_Key::THRG, 5},
    {"WAVE ", Irf_Key::WAVE, 5},   {"GEOM ", Irf_Key::GEOM, 5},   {"CTHM ", Irf_Key::CTHM, 5},
    {"RKK  ", Irf_Key::RKK, 4},    {"ASYM ", Irf_Key::ASYM, 5},   {"D2TOF", Irf_Key::D2TOF, 6},
    {"TWOTH", Irf_Key::TWOTH, 6},  {"TOFRG", Irf_Key::TOFRG, 6},  {"D2TOT", Irf_Key::D2TOT, 6},
    {"SIGMA", Irf_Key::SIGMA, 6},  {"GAMMA", Irf_Key::GAMMA, 6},  {"ALFBE", Irf_Key::ALFBE, 6},
    {"ALFBT", Irf_Key::ALFBT, 6}};

/// The keyword of a left-adjusted line: its first five characters cut before the first
/// blank among them, upper-cased and padded to five.
std::string Keyword_Of(const std::string& line) {
  std::string k = line.substr(0, 5);
  const auto blank = k.find(' ');
  if (blank != std::string::npos) k.resize(blank);
  return orvl::Pad_Text(orvl::Upper_Case(k), 5);
}

// The test is needed because substr throws when its start lies past the end. A bare keyword such
// as "WAVE" read from column 5 gives an empty string.
std::string From_Column(const std::string& line, std::size_t column) {
  return column - 1 < line.size() ? line.substr(column - 1) : std::string();
}

/// The first `count` values of `text` into `to`; false, `to` unchanged, when they do not
/// read, with a word among them that is a damaged number ("0.5x", "0.5.3", "1.5 abc") put
/// in `bad`.
template <std::size_t N>
bool Read_Reals(const std::string& text, std::array<float, N>& to, std::string& bad, std::size_t count = N) {
  // Values go into a local array first, so a line that fails halfway does not leave `to` partly
  // overwritten. `count` must not exceed N; elements of `to` beyond it keep their values.
  std::array<float, N> v{};
  if (orvl::List_Read(text, std::span<float>(v.data(), count)) != orvl::Iostat_OK) {
    bad = orvl::First_Damaged_Value_Word(text, count);
    return false;
  }
  std::copy_n(v.begin(), count, to.begin());
  return true;
}

bool Read_Real(const std::string& text, float& to, std::string& bad) {
  std::array<float, 1> v{};
  if (!Read_Reals(text, v, bad)) return false;
  to = v[0];
  return true;
}

/// The first word of `text`, its first four characters kept, left-adjusted and upper-cased.
bool Read_Word(const std::string& text, std::string& word) {
  std::string w;
  if (orvl::List_Read(text, w) != orvl::Iostat_OK) return false;
  // Cutting to four characters lets longer spellings match: "Neutron" becomes "NEUT" and "Bragg"
  // becomes "BRAG". The words compared below must therefore have at most four letters.
  word = orvl::Upper_Case(orvl::Strip_Text(w).substr(0, 4));
  return true;
}

Irf_Job Job_Of_Word(const std::string& w) {
  if (w == "XR") return Irf_Job::XR;
  // XR must match exactly, while XRC matches as a prefix, so a fourth character kept by Read_Word
  // does not matter.
  if (w.rfind("XRC", 0) == 0) return Irf_Job::XRC;
  if (w == "NEUT") return Irf_Job::NEUT;
  if (w == "NEUC") return Irf_Job::NEUC;
  if (w == "TOF") return Irf_Job::TOF;
  if (w == "TOFC") return Irf_Job::TOFC;
  return Irf_Job::None;
}

Irf_Geometry Geometry_Of_Word(const std::string& w) {
  if (w == "BRAG") return Irf_Geometry::BRAG;
  if (w == "DEBY") return Irf_Geometry::DEBY;
  if (w == "SYNC") return Irf_Geometry::SYNC;
  if (w.rfind("PSD", 0) == 0) return Irf_Geometry::PSD;
  if (w == "TRMB") return Irf_Geometry::TRMB;
  if (w == "TRMF") return Irf_Geometry::TRMF;
  return Irf_Geometry::None;
}

/// One keyword line; its switch is set only when every value it wants was read. Returns the
/// damaged number among its values; empty when there is none.
std::string Read_Keyword_Line(const Keyword_Row& k, const std::string& line, Irf_Template_Type& t) {
  const std::string rest = From_Column(line, k.Column);
  bool ok = false;
  std::string bad;
  switch (k.Key) {
    case Irf_Key::JOBT: {
      std::string w;
      ok = Read_Word(rest, w);
      // An unknown word leaves t.Job as it was, yet the switch is still set, since a word was
      // read.
      if (ok && Job_Of_Word(w) != Irf_Job::None) t.Job = Job_Of_Word(w);
      break;
    }
    case Irf_Key::PROF: {
      std::int32_t profile = 0;
      std::array<float, 3> shape{};
      // The profile is an integer and the shapes are reals, so Read_Reals does not fit; the 4
      // below counts all of them together.
      ok = orvl::List_Read(rest, profile, shape[0], shape[1], shape[2]) == orvl::Iostat_OK;
      if (ok) t.Profile = profile, t.Shape = shape;
      else bad = orvl::First_Damaged_Value_Word(rest, 4);
      break;
    }
    case Irf_Key::THRG: ok = Read_Reals(rest, t.Range, bad); break;
    case Irf_Key::WAVE: ok = Read_Reals(rest, t.Wave, bad); break;
    case Irf_Key::GEOM: {
      std::string w;
      ok = Read_Word(rest, w);
      if (!ok) break;
      if (const Irf_Geometry g = Geometry_Of_Word(w); g != Irf_Geometry::None) t.Geometry = g;
      // The value of these geometries follows the word; a missing one leaves it as it was.
      if (w == "SYNC" || w == "TRMF") Read_Real(From_Column(line, 11), t.Geometry_Value, bad);
      else if (w.rfind("PSD", 0) == 0) Read_Real(From_Column(line, 10), t.Geometry_Value, bad);
      break;
    }
    case Irf_Key::CTHM: ok = Read_Real(rest, t.Cthm, bad); break;
    case Irf_Key::RKK: ok = Read_Real(rest, t.Rkk, bad); break;
    case Irf_Key::ASYM: ok = Read_Reals(rest, t.Asym, bad); break;
    // The number of values depends on t.Kind, which must be set before any line is read. For kind
    // 6 a second number on the line is not stored.
    case Irf_Key::D2TOF: ok = Read_Reals(rest, t.D2tof, bad, t.Kind == 5 ? 2 : 1); break;
    case Irf_Key::TWOTH: ok = Read_Real(rest, t.Twoth, bad); break;
    // THRG and TOFRG share t.Range, so if a file holds both, the later line wins.
    case Irf_Key::TOFRG: ok = Read_Reals(rest, t.Range, bad); break;
    case Irf_Key::D2TOT: ok = Read_Reals(rest, t.D2tot, bad); break;
    case Irf_Key::SIGMA: ok = Read_Reals(rest, t.Sigma, bad); break;
    case Irf_Key::GAMMA: ok = Read_Reals(rest, t.Gamma, bad); break;
    case Irf_Key::ALFBE: ok = Read_Reals(rest, t.Alfbe, bad); break;
    case Irf_Key::ALFBT: ok = Read_Reals(rest, t.Alfbt, bad); break;
    // No table entry leads here; the case only completes the switch, and Read_Number_Line sets the
    // UVW switch.
    case Irf_Key::UVW: break;
  }
  if (ok) t.Switch(k.Key) = true;
  return bad;
}

std::string Line_Of(const std::string& file, std::size_t index) {
  return "Error reading IRF File! " + file + ", line " + std::to_string(index + 1) + ": ";
}

/// A keyword-less line: a count, a table point or a U, V, W row by how many numbers it has;
/// a row of numbers with one damaged is refused (`row` is the last line of numbers).
bool Read_Number_Line(const std::string& line, const std::string& file, std::size_t index, Irf_Template_Type& t,
                      std::int32_t& points_read, std::string& row, std::string& failure) {
  std::vector<float> v;
  std::vector<std::int32_t> iv;
  std::int32_t n = 0;
  orvl::GETNUM(line, v, iv, n);
  if (orvl::Text_Error()) {
    if (const std::string word = orvl::Damaged_Row_Word(line, row, orvl::Between_Rows::Key_Lines); !word.empty()) {
      failure = Line_Of(file, index) + orvl::Not_A_Number_Text({}, word);
      return false;
    }
    // A line that is not a clean row ends the run, so the next one is not judged against numbers
    // from before it.
    row.clear();
  } else {
    row = line;
  }
  if (n == 1) {
    // Both ends are allowed: 0 and Irf_Table_Points pass, while -1 is refused.
    if (iv[0] < 0 || iv[0] > Irf_Table_Points) {
      failure = Line_Of(file, index) + "the table holds 0 to " + std::to_string(Irf_Table_Points) + " points, not " +
                std::to_string(iv[0]);
      return false;
    }
    t.Points = iv[0];
  } else if (n == 3) {
    // The test comes before the store because points_read is the index of the next free place; at
    // Irf_Table_Points the table is full.
    if (points_read == Irf_Table_Points) {
      failure = Line_Of(file, index) + "more than " + std::to_string(Irf_Table_Points) + " points of the table";
      return false;
    }
    t.Table[static_cast<std::size_t>(points_read++)] = {v[0], v[1], v[2]};
  } else if (n == 6) {
    if (t.Uvw_Lines == Irf_Uvw_Rows) {
      failure = Line_Of(file, index) + "more than two U, V, W rows";
      return false;
    }
    std::copy_n(v.begin(), 6, t.Uvw[static_cast<std::size_t>(t.Uvw_Lines++)].begin());
    // With no keyword line for these rows, this is where their switch is turned on, and without it
    // the writer would leave them out.
    t.Switch(Irf_Key::UVW) = true;
  }
  return true;
}

}  // namespace

// An entry with no row in the shape list gives 0 instead of a profile number.
std::int32_t Irf_Profile_Of_Entry(std::int32_t entry) {
  const ks::Peak_Shape_Row* row = Shape_At_Resolution_Entry(entry);
  return row != nullptr ? ks::Code_Number(row->Shape) : 0;
}

std::int32_t Irf_Entry_Of_Profile(std::int32_t profile) { return Resolution_Entry_Of_Shape(ks::Shape_Of(profile)); }

std::vector<std::string> Irf_Template_Lines(const Irf_Template_Type& t) {
  std::vector<std::string> out;
  std::string title = orvl::Trim_Text(t.Title.substr(0, 150));
  // The tag is looked for after the cut to 150 characters, so one lying beyond that is added
  // again. Title "LaB6" with kind 3 becomes "LaB6 ireso    3", the number being four wide.
  if (title.find("ireso") == std::string::npos) title += " ireso " + orvl::Fortran_Write("(I4)", t.Kind);
  out.push_back(title);
  if (t.Kind != 4 && t.Switch(Irf_Key::JOBT)) {
    out.emplace_back("!       JOBT");
    if (const char* word = Job_Word(t.Job)) out.push_back(std::string("JOBT ") + word);
  }
  if (Constant_Wavelength(t.Kind)) Constant_Wavelength_Lines(t, out);
  else if (t.Kind == 4) Table_Lines(t, out);
  else if (Time_Of_Flight(t.Kind)) Time_Of_Flight_Lines(t, out);
  return out;
}

// `t` is reset before anything is read, so nothing from an earlier file survives. On failure it
// holds what was read before the refused line, and callers should use it only when true is
// returned. The kind comes from the caller and is not taken from the title.
bool Read_Irf_Template_Lines(const std::vector<std::string>& lines, std::int32_t kind, const std::string& file,
                             Irf_Template_Type& t, std::string& failure) {
  t = Irf_Template_Type{};
  t.Kind = kind;
  if (lines.empty()) {
    failure = "Error reading IRF File! " + file + " has no lines";
    return false;
  }
  // The first line is the title whatever it contains, even if it starts with '!' or a keyword,
  // which is why the loop starts at 1.
  t.Title = orvl::Strip_Text(lines[0].substr(0, 150));
  std::int32_t points_read = 0;
  std::string row;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Stripping comes first so that the keyword columns count from the first character of the
    // text; an indented line reads like one at the margin.
    const std::string line = orvl::Strip_Text(lines[i]);
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    const std::string key = Keyword_Of(line);
    const auto k = std::find_if(std::begin(Keywords), std::end(Keywords),
                                [&](const Keyword_Row& r) { return key == r.Word; });
    if (k == std::end(Keywords)) {
      if (!Read_Number_Line(line, file, i, t, points_read, row, failure)) return false;
    } else if (const std::string bad = Read_Keyword_Line(*k, line, t); !bad.empty()) {
      failure = Line_Of(file, i) + orvl::Not_A_Number_Text(orvl::Trim_Text(k->Word), bad);
      return false;
    }
  }
  return true;
}

// `t` is left untouched when the file cannot be opened or read, since it is reset only once the
// lines are handed on.
bool Read_Irf_Template_File(const std::string& path, std::int32_t kind, Irf_Template_Type& t, std::string& failure) {
  orvl::Input_File_Stream in(path);
  if (!in) {
    failure = "Error reading IRF File! " + orvl::Unread_File_Text(path, path + " cannot be opened");
    return false;
  }
  std::vector<std::string> lines;
  std::string line;
  while (orvl::Get_Text_Line(in, line)) {
    // A file with CR LF line ends can leave the CR on each line, where it would stick to the last
    // word or number.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  // The loop ends alike at the end of the file and at a read error. This test tells them apart, so
  // a partly read file is not taken for a whole one.
  if (in.bad()) {
    failure = "Error reading IRF File! " + path + " cannot be read";
    return false;
  }
  return Read_Irf_Template_Lines(lines, kind, path, t, failure);
}

}  // namespace pelquin
