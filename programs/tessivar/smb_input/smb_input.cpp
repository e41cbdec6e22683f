// smb_input.cpp
// tessivar's input file taken apart: the search for the block of listed representations,
// the block itself, and the keyword lines.
#include "programs/tessivar/smb_input/smb_input.hpp"

#include <cmath>
#include <sstream>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace tessivar {

namespace {

// Longest part of a line compared as a keyword. EXTENDED_LITTLE_GROUP, the longest one matched
// here, has 21 characters and must still fit.
constexpr std::size_t Keyword_Length = 25;
// Counted from 1 on the left-adjusted line: in "SPGR P 1" column 6 holds the P.
constexpr int32_t Value_Column = 6;

/// A line that cannot be taken: its message, thrown to Read_Smb_Input.
struct Line_Failure {
  std::string Message;
};

// Leaves the helper at once by a throw that Read_Smb_Input catches, so code after a call may rely
// on the condition just checked.
[[noreturn]] void Fail(const std::string& file, int32_t line, const std::string& what) {
  throw Line_Failure{Line_Error_Text(file, line, what)};
}

// Only a blank ends the keyword, not a tab or comma. Without a blank, find gives npos and the
// minimum falls back to Keyword_Length.
std::string Keyword_Of(const std::string& line) {
  const std::size_t blank = line.find(' ');
  return orvl::Upper_Case(line.substr(0, std::min(blank, Keyword_Length)));
}

bool Is_Comment(const std::string& line) { return !line.empty() && (line[0] == '!' || line[0] == '#'); }

/// The text from column `col` on (empty when the line is shorter).
std::string From_Column(const std::string& line, int32_t col) {
  return line.size() >= static_cast<std::size_t>(col) ? line.substr(static_cast<std::size_t>(col - 1)) : "";
}

// The bound of 1e6 keeps the later casts to int32_t in range: a count of 7.8e18 is refused here,
// before any cast.
bool Whole(double v) { return std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e6; }

// Exactly one number must come out, because Read_Reals also returns true for a text without words.
// On failure v keeps its old value.
bool To_Real(const std::string& w, float& v) {
  std::vector<double> one;
  if (!Read_Reals(w, one) || one.size() != 1) return false;
  v = static_cast<float>(one[0]);
  return true;
}

/// The text of a block line after its first ":".
std::string After_Colon(const std::string& line) {
  const std::size_t c = line.find(':');
  return c == std::string::npos ? line : line.substr(c + 1);
}

/// A component of k close to a simple fraction takes its exact value.
float Snap_Component(float x) {
  static constexpr std::array<float, 11> fractions = {1.0f / 2, 1.0f / 3, 2.0f / 3, 1.0f / 4, 3.0f / 4, 1.0f / 6,
                                                      5.0f / 6, 1.0f / 8, 3.0f / 8, 5.0f / 8, 7.0f / 8};
  for (float f : fractions)
    if (std::fabs(std::fabs(x) - f) < 0.001f) return std::copysign(f, x);
  return x;
}

// Takes the lines after the keyword strictly in turn, without skipping blank or comment lines. For
// each operator there is its text line, then for each representation an amplitude line, followed
// by a phase line if the dimension is negative. With "LITTLE_GROUP 2 2 1 -2" that is 1 + 1 + 2 = 4
// lines per operator, 8 in all.
void Read_Block(Smb_Input_Type& in, const std::string& file) {
  Smb_Block_Type& b = in.Block;
  const int32_t kl = b.Line;
  const std::string& head = in.Lines[static_cast<std::size_t>(kl - 1)];
  std::vector<double> v;
  const std::size_t blank = head.find(' ');
  // Any word after the keyword that is not a number makes Read_Reals fail, so the head line cannot
  // carry trailing text.
  if (blank == std::string::npos || !Read_Reals(head.substr(blank), v) || v.size() < 2 || !Whole(v[0]) ||
      !Whole(v[1]))
    Fail(file, kl, "the counts of operators and representations cannot be read");
  const int32_t nops = static_cast<int32_t>(v[0]), nirr = static_cast<int32_t>(v[1]);
  if (nops < 1 || nops > Max_Group_Operators)
    Fail(file, kl, std::to_string(nops) + " operators: between 1 and " + std::to_string(Max_Group_Operators) +
                       " are possible");
  if (nirr < 1 || nirr > Max_Irreps)
    Fail(file, kl, std::to_string(nirr) + " representations: between 1 and " + std::to_string(Max_Irreps) +
                       " are possible");
  // Numbers beyond the last dimension are ignored; too few are refused here, before the loop below
  // indexes v.
  if (static_cast<int32_t>(v.size()) < 2 + nirr) Fail(file, kl, "the dimensions of the representations are missing");
  for (int32_t j = 1; j <= nirr; ++j) {
    // The two counts fill v[0] and v[1], so the dimension of representation 1 is v[2].
    const double d = v[static_cast<std::size_t>(1 + j)];
    if (!Whole(d) || d == 0 || std::fabs(d) > Max_Irrep_Dim)
      Fail(file, kl, "the dimension of representation " + std::to_string(j) + " must be a whole number from 1 to " +
                         std::to_string(Max_Irrep_Dim) + " in size");
    b.Dims.push_back(static_cast<int32_t>(d));
  }
  // Number, from 1, of the last line taken, which is also the index, from 0, of the next one. From
  // ln = 3, next returns Lines[3], the fourth line, and leaves ln at 4 for messages about it.
  int32_t ln = kl;
  // The reference returned points into in.Lines, which must therefore not grow or shrink while the
  // block is read.
  auto next = [&](const char* what) -> const std::string& {
    if (ln >= static_cast<int32_t>(in.Lines.size()))
      Fail(file, ln, std::string("the block of representations ends before the ") + what);
    return in.Lines[static_cast<std::size_t>(ln++)];
  };
  // Must follow the call of next that fetched the line, since the number shown is the current ln.
  auto echo = [&](const std::string& line) {
    in.Echo.push_back(orvl::Fortran_Write("(i3,2x)", ln) + orvl::Trim_Text(line));
  };
  // All d x d numbers must stand on one line, and further ones are dropped. The caller passes the
  // size of the dimension without its sign.
  auto read_matrix = [&](const std::string& line, int32_t d) {
    std::vector<double> m;
    if (!Read_Reals(After_Colon(line), m) || static_cast<int32_t>(m.size()) < d * d)
      throw Line_Failure{" => Error reading " + orvl::Trim_Text(line) + "\n => (line " + std::to_string(ln) + " of " +
                         file + ": " + std::to_string(d * d) + " numbers expected)"};
    return std::vector<float>(m.begin(), m.begin() + d * d);
  };
  for (int32_t i = 1; i <= nops; ++i) {
    const std::string& op = next("operator lines");
    echo(op);
    Smb_Block_Operator_Type o;
    o.Text = orvl::Strip_Text(After_Colon(op));
    if (o.Text.size() > Operator_Text_Length)
      Fail(file, ln, "the operator text is longer than " + std::to_string(Operator_Text_Length) + " characters");
    // The operator is read once, whole: a damaged one would be read as another one.
    const orvl::Operator_Text_Reading_Type reading = orvl::Read_Operator_Text(o.Text, true);
    if (!reading.Read())
      Fail(file, ln, reading.Refusal);
    o.Rot = reading.Op.Rotation;
    o.Trans = reading.Op.Translation;
    // Modulus and Phase both gain one entry per representation, so that index j - 1 means the same
    // one in both.
    for (int32_t d : b.Dims) {
      o.Modulus.push_back(read_matrix(next("amplitude lines"), std::abs(d)));
      if (d < 0) {
        const std::string& ph = next("phase lines");
        echo(ph);
        o.Phase.push_back(read_matrix(ph, std::abs(d)));
      } else {
        // An empty matrix holds the place of a real representation; without it the phases of later
        // ones would move down by one.
        o.Phase.emplace_back();
      }
    }
    // Reached only when all matrices of the operator were read, so a failure leaves no half-filled
    // operator in the list.
    b.Operators.push_back(std::move(o));
  }
  b.Last_Line = ln;
}

Smb_Line_Type Kvec_Line(const std::string& file, int32_t ln, const std::string& line) {
  Smb_Line_Type k;
  // The numbers are read up to the first word that is not one; the label is the last two
  // characters of the line.
  std::vector<double> nums;
  for (const std::string& w : Input_Words(From_Column(line, Value_Column))) {
    std::vector<double> one;
    // Reading stops once three numbers are held, so a label that looks like a number is not taken
    // as a fourth component.
    if (nums.size() == 3 || !Read_Reals(w, one)) break;
    nums.insert(nums.end(), one.begin(), one.end());
  }
  if (nums.size() < 3) Fail(file, ln, "KVEC needs three components of k");
  // Snapping comes before the width check, so the value tested is the one that is kept.
  for (std::size_t j = 0; j < 3; ++j) k.Kvec[j] = Snap_Component(static_cast<float>(nums[j]));
  // The listing writes the components of k in F8.5 (and the phase factors of the operators
  // in F8.4): beyond them they would come out as asterisks.
  for (float c : k.Kvec)
    if (const std::string overflow = orvl::Field_Overflow_Text("component of k", c, Kvec_Field); !overflow.empty())
      Fail(file, ln, overflow);
  const std::string t = orvl::Trim_Text(line);
  k.Text = t.size() >= 2 ? t.substr(t.size() - 2) : orvl::Pad_Text(t, 2);
  return k;
}

// Word 0 is the keyword, as in "ATOM Cu1 CU 0.1 0.2 0.3"; words after the sixth are ignored. The
// caller sets Keyword and Line.
Smb_Line_Type Atom_Line(const std::string& file, int32_t ln, const std::string& line) {
  const std::vector<std::string> w = Input_Words(line);
  orvl::Real_Vector_3 x{};
  if (w.size() < 6 || !To_Real(w[3], x[0]) || !To_Real(w[4], x[1]) || !To_Real(w[5], x[2]))
    Fail(file, ln, "ATOM needs a label, a species and three coordinates");
  Smb_Line_Type a;
  a.Label = w[1].substr(0, Site_Label_Length);
  a.Species = w[2];
  a.Positions = {x};
  return a;
}

// Reads the sublattice lines below the keyword line without moving the caller's loop, which meets
// them again as ordinary lines.
Smb_Line_Type Subl_Line(const Smb_Input_Type& in, const std::string& file, int32_t ln, const std::string& line) {
  const std::vector<std::string> w = Input_Words(line);
  float count = 0;
  // "2.0" passes as 2, while 2.5 and 0 are refused. 1e39 already fails in To_Real, being infinite
  // in single precision.
  if (w.size() < 3 || !To_Real(w[2], count) || count != std::floor(count) || count < 1)
    Fail(file, ln, "SUBL needs a label and the number of sublattices");
  // The count is said as the file gives it: one beyond any integer has no integer to say.
  if (count > Max_Sublattices)
    Fail(file, ln, w[2] + " sublattices: at most " + std::to_string(Max_Sublattices) + " are possible");
  Smb_Line_Type s;
  s.Label = w[1].substr(0, Site_Label_Length);
  // The cast has to wait for both checks above, which leave a count from 1 to Max_Sublattices;
  // 1e30 would not fit an int32_t.
  const int32_t n = static_cast<int32_t>(count);
  for (int32_t i = 1; i <= n; ++i) {
    // Columns 1-4 of a sublattice line hold a tag.
    const std::size_t at = static_cast<std::size_t>(ln - 1 + i);
    orvl::Real_Vector_3 p{};
    bool ok = at < in.Lines.size();
    if (ok) {
      const std::string& l = in.Lines[at];
      // A line of four characters or fewer yields no words and so fails the count of three.
      const std::vector<std::string> c = Input_Words(l.size() > 4 ? l.substr(4) : "");
      ok = c.size() >= 3 && To_Real(c[0], p[0]) && To_Real(c[1], p[1]) && To_Real(c[2], p[2]);
    }
    // If the file ends early, the line named is the one just past its last.
    if (!ok)
      Fail(file, ln + i,
           at < in.Lines.size()
               ? "sublattice " + std::to_string(i) + " of site " + s.Label + " needs three coordinates from column 5"
               : "the file ends before sublattice " + std::to_string(i) + " of site " + s.Label);
    s.Positions.push_back(p);
  }
  return s;
}

// Goes through the whole file, including lines Read_Block has used; those pass unless their first
// word is one of the keywords below.
void Read_Keyword_Lines(Smb_Input_Type& in, const std::string& file) {
  const int32_t n = static_cast<int32_t>(in.Lines.size());
  for (int32_t i = 1; i <= n; ++i) {
    const std::string& line = in.Lines[static_cast<std::size_t>(i - 1)];
    if (Is_Comment(line)) continue;
    const std::string key = Keyword_Of(line);
    Smb_Line_Type l;
    if (key == "TITLE") {
      const std::size_t b = line.find(' ');
      l.Keyword = Smb_Keyword::Title;
      // A bare TITLE still gives an entry, with empty text.
      l.Text = b == std::string::npos ? "" : orvl::Strip_Text(line.substr(b)).substr(0, 132);
    } else if (key == "SHORT_OUTPUT") {
      l.Keyword = Smb_Keyword::Short_Output;
    } else if (key == "SPGR") {
      l.Keyword = Smb_Keyword::Spgr;
      // The 20 columns are cut before stripping, so leading blanks count towards them; GEN below
      // strips first and then cuts.
      l.Text = orvl::Strip_Text(From_Column(line, Value_Column).substr(0, 20));
    } else if (key == "GEN") {
      l.Keyword = Smb_Keyword::Gen;
      l.Text = orvl::Strip_Text(From_Column(line, Value_Column)).substr(0, 120);
    } else if (key == "KVEC") {
      // The helper returns a complete record that replaces l, so Keyword has to be set after the
      // call. The same holds for ATOM and SUBL.
      l = Kvec_Line(file, i, line);
      l.Keyword = Smb_Keyword::Kvec;
    } else if (key == "BASIR") {
      l.Keyword = Smb_Keyword::Basir;
      // The search is case-sensitive, unlike that of the keyword: "basir AXIAL" sets the flag,
      // "BASIR axial" does not.
      l.Axial = line.find("AXI") != std::string::npos;
      l.In_Cell = line.find("CEL") != std::string::npos;
    } else if (key == "ATOM") {
      l = Atom_Line(file, i, line);
      l.Keyword = Smb_Keyword::Atom;
    } else if (key == "SUBL") {
      l = Subl_Line(in, file, i, line);
      l.Keyword = Smb_Keyword::Subl;
    } else {
      // Other lines (those of the block and the sublattice lines of SUBL among them) pass.
      continue;
    }
    l.Line = i;
    in.Keyword_Lines.push_back(std::move(l));
  }
}

}  // namespace

std::string Line_Error_Text(const std::string& file, int32_t line, const std::string& what) {
  return " => Error in line " + std::to_string(line) + " of " + file + ": " + what;
}

// Separators in a row count as one: "0.5,,0.2" gives two words, with no empty word between them.
std::vector<std::string> Input_Words(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == ',' || c == '\t') c = ' ';
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A text without words gives true and an empty `out`, so callers check the count themselves. After
// a failure `out` holds the numbers before the bad word.
bool Read_Reals(const std::string& text, std::vector<double>& out) {
  out.clear();
  for (const std::string& w : Input_Words(text)) {
    double v = 0.0;
    // The values are kept in single precision: beyond it they would turn to Infinity and NaN.
    if (!orvl::Read_C_Real(w, v) || !std::isfinite(static_cast<float>(v))) return false;
    out.push_back(v);
  }
  return true;
}

// `lines` must not be the Lines of `in`, which is cleared first. All lines are stored before
// anything is interpreted, because the block and SUBL read ahead of their keyword line.
bool Read_Smb_Input(const std::vector<std::string>& lines, const std::string& file, Smb_Input_Type& in,
                    std::string& message) {
  in = Smb_Input_Type{};
  message.clear();
  in.Lines.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // Removed before trimming, so that blanks in front of the carriage return become trailing
    // ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = orvl::Trim_Text(orvl::Adjust_Left(line));
    // Upper-cased by Keyword_Of, so block keywords match in any case and are stored in capitals.
    const std::string key = Keyword_Of(line);
    // The last block keyword of the file gives the block.
    if (key == "LITTLE_GROUP" || key == "FULL_GROUP_IR" || key == "EXTENDED_LITTLE_GROUP") {
      in.Block.Keyword = key;
      in.Block.Line = static_cast<int32_t>(i + 1);
    }
    in.Lines.push_back(std::move(line));
  }
  try {
    // The block is read first, so its error is the one reported even when a keyword line above it
    // is also bad.
    if (!in.Block.Keyword.empty()) Read_Block(in, file);
    Read_Keyword_Lines(in, file);
  } catch (const Line_Failure& f) {
    message = f.Message;
    return false;
  }
  return true;
}

}  // namespace tessivar
