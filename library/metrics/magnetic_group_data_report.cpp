// magnetic_group_data_report.cpp
// Listings of one entry of the magnetic space-group data base: the report in
// the standard or a non-standard setting, and the unformatted and labelled
// listings of an entry.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {

using Real_Matrix = Matrix_3<float>;

// These widths set the padding of item texts and the size passed for the matching records of the
// unformatted listing, so changing one changes that record layout too. The report and the labelled
// listing trim the texts again before laying them out.
constexpr std::size_t Op_Text_Length = 30;
constexpr std::size_t Position_Text_Length = 35;

// ---------------------------------------------------------------------------
// Items of an entry as texts
// ---------------------------------------------------------------------------
Real_Vector_3 Fraction(const Int_Vector_3& v, int32_t den) {
  // A zero denominator counts as 1, so an entry left zeroed gives the zero vector instead of NaN.
  // Numerators 1, 2, 0 over 3 give about 0.333, 0.667, 0.
  const float d = den == 0 ? 1.0f : static_cast<float>(den);
  return {static_cast<float>(v[0]) / d, static_cast<float>(v[1]) / d, static_cast<float>(v[2]) / d};
}

/// Whether the entry's operators use the hexagonal point-operator table is the
/// caller's choice, through the symmetry module's hexagonal flag.
std::string Operator_Text(int32_t point, int32_t time_inversion, const Real_Vector_3& t) {
  std::string text;
  Point_Op_Text(point, time_inversion, t, text);
  return Pad_Text(text, Op_Text_Length);
}

// Padded to the operators' width, so lattice and operator records of the unformatted listing have
// the same length.
std::string Lattice_Text(const Real_Vector_3& v) {
  std::string text;
  Vector_Fraction_Text(v, text);
  return Pad_Text(text, Op_Text_Length);
}

// `w` is the position matrix and `m` the moment matrix. Both have the same type, so exchanged
// arguments compile and give a wrong text.
std::string Position_Text(const Int_Matrix_3x3& w, const Int_Matrix_3x3& m, const Real_Vector_3& t, bool mx_form) {
  std::string text;
  MagSym_Op_To_Text(w, m, t, text, mx_form);
  return Pad_Text(text, Position_Text_Length);
}

// Trimmed rather than padded, so the length varies with the transformation; a caller that stores
// the text as a record has to pass its actual size.
std::string Transform_Text(const Int_Matrix_3x3& m, const Real_Vector_3& origin) {
  std::string text;
  Setting_Transform_Text(m, origin, text, true);
  return Trim_Text(text);
}

/// "BNS:" + number + " " + symbol, and " OG:" likewise, as 34-character labels.
std::string BNS_Label(std::size_t g) {
  // The widest content is 4 + 12 + 1 + 14 = 31 characters, counting the symbol at its table width,
  // which leaves at least three blanks before whatever follows the label.
  return Pad_Text("BNS:" + Pad_Text(BNS_Number_Text[g], 12) + " " + Trim_Text(BNS_Symbol[g]), 34);
}
std::string OG_Label(std::size_t g) {
  return Pad_Text(" OG:" + Pad_Text(OG_Number_Text[g], 12) + " " + Trim_Text(OG_Symbol[g]), 34);
}

// One description (BNS or OG) of an entry, read only, with every count bounded
// by the lists the tables hold.
struct Description_View {
  // References into the tables, not copies: a view must not outlive the tables or be used after
  // they are resized or released. Only `lattice_count` is held by value. The operator, site and
  // position counts are read from the shared tables, which is why those methods need the group
  // index `g`.
  const std::vector<int32_t>& point;
  const std::vector<Int_Vector_3>& translation;
  const std::vector<int32_t>& denominator;
  const std::vector<int32_t>& time_inversion;
  int32_t lattice_count;
  const std::vector<Int_Vector_3>& lattice;
  const std::vector<int32_t>& lattice_denominator;
  const std::vector<std::vector<Int_Vector_3>>& w_translation;
  const std::vector<std::vector<int32_t>>& w_denominator;
  const std::vector<std::vector<Int_Matrix_3x3>>& w_matrix;
  const std::vector<std::vector<Int_Matrix_3x3>>& w_mag_matrix;

  std::size_t Operators(std::size_t g) const {
    // Clamping at 0 comes before the cast because a negative count would become a huge unsigned
    // number. Taking the smallest list size keeps every index k below the result valid in all four
    // lists: a count of 96 with lists of 48 gives 48.
    return std::min({static_cast<std::size_t>(std::max(Operator_Count[g], 0)), point.size(), translation.size(),
                     denominator.size(), time_inversion.size()});
  }
  std::size_t Lattice() const {
    return std::min({static_cast<std::size_t>(std::max(lattice_count, 0)), lattice.size(), lattice_denominator.size()});
  }
  std::size_t Sites(std::size_t g) const {
    // The size of Wyckoff_Position_Count[g] takes part in the minimum because Positions indexes
    // that list by the same site number.
    return std::min({static_cast<std::size_t>(std::max(Wyckoff_Count[g], 0)), Wyckoff_Position_Count[g].size(),
                     w_translation.size(), w_matrix.size(), w_mag_matrix.size(), w_denominator.size()});
  }
  std::size_t Positions(std::size_t g, std::size_t s) const {
    // Requires s < Sites(g); the outer lists are indexed here without a further check.
    return std::min({static_cast<std::size_t>(std::max(Wyckoff_Position_Count[g][s], 0)), w_translation[s].size(),
                     w_denominator[s].size(), w_matrix[s].size(), w_mag_matrix[s].size()});
  }
  std::string Op(std::size_t k) const {
    return Operator_Text(point[k], time_inversion[k], Fraction(translation[k], denominator[k]));
  }
  Real_Vector_3 Lattice_Vector(std::size_t k) const { return Fraction(lattice[k], lattice_denominator[k]); }
  Real_Vector_3 Constant(std::size_t s, std::size_t p) const {
    return Fraction(w_translation[s][p], w_denominator[s][p]);
  }
};

Description_View BNS_View(std::size_t g) {
  // The initialisers follow the declaration order of the members. Neighbours of the same type,
  // such as denominator and time inversion or position and moment matrix, could be exchanged
  // without a compile error.
  return {BNS_Op_Point[g],         BNS_Op_Translation[g],   BNS_Op_Denominator[g],     BNS_Op_Time_Inversion[g],
          BNS_Lattice_Count[g],    BNS_Lattice_Vector[g],   BNS_Lattice_Denominator[g], BNS_Wyckoff_Translation[g],
          BNS_Wyckoff_Denominator[g], BNS_Wyckoff_Matrix[g], BNS_Wyckoff_Mag_Matrix[g]};
}

Description_View OG_View(std::size_t g) {
  // Same member order as in BNS_View. Used for type-4 entries only, since the OG lists are filled
  // for those alone.
  return {OG_Op_Point[g],         OG_Op_Translation[g],   OG_Op_Denominator[g],     OG_Op_Time_Inversion[g],
          OG_Lattice_Count[g],    OG_Lattice_Vector[g],   OG_Lattice_Denominator[g], OG_Wyckoff_Translation[g],
          OG_Wyckoff_Denominator[g], OG_Wyckoff_Matrix[g], OG_Wyckoff_Mag_Matrix[g]};
}

// ---------------------------------------------------------------------------
// Setting change of the Wyckoff positions
// ---------------------------------------------------------------------------
Int_Matrix_3x3 Nearest_Integers(const Real_Matrix& a) {
  // Rounding matters after a float inversion: an element computed as 0.9999999 has to become 1,
  // where a plain cast would give 0.
  Int_Matrix_3x3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = Nint(a[i][j]);
  return m;
}

/// The transformation to a new setting: P, its origin, Q = (P^t)^-1 and the sense.
struct Setting {
  // All three matrices must be filled before Transform is called. Pt is the transpose of P and Q
  // the inverse of Pt, so Pt and Q undo each other.
  Real_Matrix P, Pt, Q;
  Real_Vector_3 origin;
  bool direct;

  void Transform(const Int_Matrix_3x3& w, const Int_Matrix_3x3& m, const Real_Vector_3& t, Int_Matrix_3x3& w1,
                 Int_Matrix_3x3& m1, Real_Vector_3& t1) const {
    // Since Pt and Q are mutual inverses, left * W * right is a change of basis, and exchanging
    // the two reverses its sense. With P = diag(2,1,1) and `direct` true, Q = diag(0.5,1,1):
    // element (1,2) of value 2 becomes 0.5 * 2 * 1 = 1, while element (2,1) of value 1 becomes 2.
    const Real_Matrix& left = direct ? Q : Pt;
    const Real_Matrix& right = direct ? Pt : Q;
    // The float products are rounded back to integers because the text routines and the tables
    // work with integer matrices. The result is exact only if the new setting leaves the elements
    // integral.
    w1 = Nearest_Integers(Multiply(Multiply(left, Matrix_Cast<float>(w)), right));
    m1 = Nearest_Integers(Multiply(Multiply(left, Matrix_Cast<float>(m)), right));
    // (I - W') p, with the integer W'.
    Real_Vector_3 shift{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) shift[i] += ((i == j ? 1.0f : 0.0f) - static_cast<float>(w1[i][j])) * origin[j];
    Real_Vector_3 u{};
    for (int i = 0; i < 3; ++i) u[i] = direct ? t[i] - shift[i] : t[i] + shift[i];
    t1 = Multiply(direct ? Q : Pt, u);
  }
};

// ---------------------------------------------------------------------------
// The report's layout: continued lines of items and their closing
// ---------------------------------------------------------------------------
class Report_Writer {
 public:
  explicit Report_Writer(int unit) : unit_(unit) {}

  /// An item that continues the current line.
  void Item(const std::string& text) {
    // No line end is written here; `open_` remembers that a later record still has to supply it.
    Write_Partial(unit_, text);
    open_ = true;
  }
  /// A whole line (closing a continued one first is the caller's business).
  void Line(const std::string& text) {
    Write_Record(unit_, text);
    open_ = false;
  }
  /// The two characters "  " and a line end: closes a continued line, or stands alone.
  void Blank() { Line_End("  "); }
  /// Closes a continued line, or writes an empty line.
  void End() { Line_End(""); }
  void Close_Open_Line() {
    // Writes nothing when the line is already closed, unlike End, which would then add an empty
    // line.
    if (open_) End();
  }
  void Heading(std::size_t width, const std::string& title) {
    // Ends a line left open by the items before the heading; if none is open, this gives an empty
    // line above the rule.
    End();
    // Three blanks, width - 4 dashes and one blank make exactly `width` characters: 39 gives 35
    // dashes. `width` must be at least 4, because the subtraction is unsigned and would wrap
    // round.
    const std::string rule = "   " + std::string(width - 4, '-') + " ";
    Line(rule);
    Line(title);
    Line(rule);
    Line("");
  }
  /// Items `per_line` to a line, a blank line after every full line.
  void Items(const std::vector<std::string>& items, int per_line) {
    // A last line that is not full stays open: ten items at four to a line close after the 4th and
    // 8th and leave two on a continued line. The caller must therefore follow with Blank, End,
    // Heading or Close_Open_Line.
    for (std::size_t i = 0; i < items.size(); ++i) {
      Item(items[i]);
      if ((i + 1) % static_cast<std::size_t>(per_line) == 0) Blank();
    }
  }
  int Unit() const { return unit_; }

 private:
  void Line_End(const std::string& text) {
    // After an item this record supplies the missing line end; on a closed line it stands as a
    // line of its own. Either way the line is closed afterwards.
    Write_Record(unit_, text);
    open_ = false;
  }
  int unit_;
  bool open_ = false;
};

// Always counted from 1 for the reader, while k counts from 0. The head takes nine characters for
// numbers up to 999.
std::string Item_Head(std::size_t k) { return Fortran_Write("(a,i3,a)", "   #", static_cast<int32_t>(k + 1), ": "); }

void Write_Operators(Report_Writer& out, std::size_t g, const Description_View& d) {
  // Operators are set four to a line on the screen and on a unit alike; only lattice translations
  // and positions change their layout with the destination.
  std::vector<std::string> items;
  for (std::size_t k = 0; k < d.Operators(g); ++k)
    items.push_back(Item_Head(k) + Fortran_Write("(a25)", Trim_Text(d.Op(k))));
  out.Items(items, 4);
}

void Write_Lattice(Report_Writer& out, const Description_View& d, bool to_unit) {
  std::vector<std::string> items;
  for (std::size_t k = 0; k < d.Lattice(); ++k) {
    const Real_Vector_3 v = d.Lattice_Vector(k);
    const std::string text = Item_Head(k) + Fortran_Write("(a20)", Trim_Text(Lattice_Text(v)));
    // On a unit each translation gets its own line, with the decimal components after the
    // fractions; the screen layout omits the decimals and sets four to a line.
    if (to_unit)
      out.Line(text + Fortran_Write("(4x,3f8.4)", v[0], v[1], v[2]));
    else
      items.push_back(text);
  }
  if (!to_unit) out.Items(items, 4);
}

void Write_Sites(Report_Writer& out, std::size_t g, const Description_View& d, const Setting* setting, bool og,
                 bool to_unit) {
  // The module-wide switch affects this report only; the unformatted and labelled listings ask for
  // the default notation.
  const bool mx = Use_Mxmymz_Operators;
  for (std::size_t s = 0; s < d.Sites(g); ++s) {
    // Also closes the line that the previous site's positions may have left open, so the site
    // header starts on a new line.
    out.Blank();
    out.Line(Fortran_Write("(a,i3,a,2i4,a)", "   Wyckoff site #", static_cast<int32_t>(s + 1), ": ",
                           Wyckoff_Position_Count[g][s], Wyckoff_Multiplicity[g][s],
                           s < Wyckoff_Letter[g].size() ? Wyckoff_Letter[g][s] : std::string(" ")));
    std::vector<std::string> items;
    for (std::size_t p = 0; p < d.Positions(g, s); ++p) {
      // Working copies: the setting change below replaces them, and the tables stay as read.
      Int_Matrix_3x3 w = d.w_matrix[s][p], m = d.w_mag_matrix[s][p];
      Real_Vector_3 t = d.Constant(s, p);
      if (setting) {
        Int_Matrix_3x3 w1{}, m1{};
        Real_Vector_3 t1{};
        setting->Transform(w, m, t, w1, m1, t1);
        w = w1;
        m = m1;
        // BNS constants are brought back by whole cells, so 1.25 becomes 0.25. OG constants keep
        // their integer part: in the OG description of a type-4 group a whole-cell translation may
        // carry time inversion, and dropping it would change the sense of the moment.
        t = og ? t1 : Reduce_Mod_One(t1);
      }
      const std::string text = Position_Text(w, m, t, mx);
      if (!to_unit)
        items.push_back(Item_Head(p) + Fortran_Write("(a35)", Trim_Text(text)));
      else if (og)
        out.Line(Item_Head(p) + Fortran_Write("(a35)", Trim_Text(text)));
      else
        out.Line(Item_Head(p) + Trim_Text(text));
    }
    // Three to a line, as a position item is 9 + 35 = 44 characters wide. The last line may stay
    // open for the next site or the caller to close.
    if (!to_unit) out.Items(items, 3);
  }
}

}  // namespace

// Builds the optional setting first, then writes the header, the BNS or common part and, for type
// 4, the OG part. Without a setting, operators and lattice translations of every description are
// listed; with one, only the Wyckoff positions of the chosen description are, in the new setting.
void write_magnetic_data(int32_t num, std::optional<int> lun, const std::optional<std::array<std::array<float, 3>, 3>>& P,
                         const std::optional<std::array<float, 3>>& origin, std::optional<bool> direct,
                         const std::optional<std::string>& desc) {
  // Tested before any table is indexed; an unallocated data base or a number outside 1 to 1651
  // returns silently, without output and without setting the error state.
  if (!Magnetic_Data_Allocated || num < 1 || num > Magnetic_Group_Count) return;
  const std::size_t g = Slot(num);
  const bool type4 = Magnetic_Type[g] == 4;
  // Entries of types 1 to 3 have a single description, so `desc` is ignored for them. Padding to
  // three characters turns "OG" into "OG ", the form compared below. Any other text, lower case
  // included, matches neither, and no Wyckoff positions are listed.
  const std::string choice = type4 ? Pad_Text(desc.value_or("BNS"), 3) : std::string("BNS");
  const bool bns = choice == "BNS", og = choice == "OG ";
  const bool to_unit = lun.has_value();

  std::optional<Setting> setting;
  std::string setting_text;
  // Both P and origin are needed; if just one is given, the report is in the standard setting.
  if (P && origin) {
    Setting s{};
    s.P = *P;
    s.Pt = Transposed(s.P);
    s.origin = *origin;
    s.direct = direct.value_or(true);
    int32_t ifail = 0;
    // Inverts the transpose, not P itself, because Transform works with Pt and its inverse. A
    // singular P ends the report here, before anything has gone to the caller's unit; the message
    // goes to the standard output.
    Invert_Matrix_3x3(s.Pt, s.Q, ifail);
    if (ifail != 0) {
      Write_Record(Std_Output_Unit, " => Inversion Matrix Failed in: write_magnetic_data!");
      return;
    }
    // The inverse case takes its matrix from Transposed(Q): Q is the inverse of the transpose of
    // P, so its transpose is the inverse of P.
    if (s.direct)
      setting_text = Transform_Text(Nearest_Integers(s.P), s.origin);
    else
      setting_text = Transform_Text(Nearest_Integers(Transposed(s.Q)),
                                    Real_Vector_3{-s.origin[0], -s.origin[1], -s.origin[2]});
    setting = s;
  }
  // Null stands for the standard setting. The pointer refers to the local optional, which must not
  // be reassigned while the report is being written.
  const Setting* st = setting ? &*setting : nullptr;

  Report_Writer out(lun.value_or(Std_Output_Unit));
  const Description_View b = BNS_View(g);
  out.Line(" ");
  out.Line("");
  out.Line(Fortran_Write("(a,i4)", " Group Ordering Number (BNS): ", num));
  out.Line(Fortran_Write("(a,i4)", "         Magnetic Group type: ", Magnetic_Type[g]));
  out.Line("      Magnetic Group Symbols: " + BNS_Label(g) + OG_Label(g));
  const std::string transformed = "   The operators are transformed from the standard setting to: ";
  if (st && bns) {
    out.Heading(63, type4 ? "   Belov-Neronova-Smirnova Description in non-standard setting "
                          : "   Common BNS/OG Description in non-standard setting ");
    out.Line(transformed + setting_text);
  }
  // Operators and lattice translations are listed in the standard setting only.
  if (!st) {
    if (type4) {
      out.Line("       OG-BNS transformation: " +
               Transform_Text(BNS_OG_Matrix[g], Fraction(BNS_OG_Origin[g], BNS_OG_Denominator[g])));
      out.Heading(39, "   Belov-Neronova-Smirnova Description ");
      out.Line(Fortran_Write("(a,i3)", "   Number of BNS operators: ", Operator_Count[g]));
    } else {
      out.Heading(29, "   Common BNS-OG Description ");
      out.Line(Fortran_Write("(a,i3)", "   Number of operators: ", Operator_Count[g]));
    }
    Write_Operators(out, g, b);
    out.Blank();
    out.Line(Fortran_Write("(a,i3)", type4 ? "  Number of BNS lattice translations: " : "  Number of lattice translations: ",
                           BNS_Lattice_Count[g]));
    Write_Lattice(out, b, to_unit);
  }
  // For a type-4 entry with "OG" chosen, the BNS operators may have been listed above, but the BNS
  // positions are left out.
  if (bns) {
    out.Blank();
    out.Line(Fortran_Write("(a,i3)", type4 ? "  Number of BNS Wyckoff positions: " : "  Number of Wyckoff positions: ",
                           Wyckoff_Count[g]));
    Write_Sites(out, g, b, st, false, to_unit);
  }
  if (!type4) {
    // Nothing may be left on a continued line for the caller's next write.
    out.Close_Open_Line();
    return;
  }
  const Description_View o = OG_View(g);
  if (!st) {
    out.Heading(35, "   Opechowski-Guccione Description ");
    out.Line(Fortran_Write("(a,i3)", "   Number of OG operators: ", Operator_Count[g]));
    Write_Operators(out, g, o);
    out.Blank();
    out.Line(Fortran_Write("(a,i3)", "  Number of OG lattice translations: ", OG_Lattice_Count[g]));
    Write_Lattice(out, o, to_unit);
  } else if (og) {
    out.Heading(61, "   Opechowski-Guccione Description in a non-standard setting ");
    out.Line(transformed + setting_text);
  }
  // Under the default choice a type-4 report ends with the OG operators and translations, without
  // OG positions.
  if (og) {
    out.Blank();
    out.Line(Fortran_Write("(a,i3)", "  Number of OG Wyckoff positions: ", Wyckoff_Count[g]));
    Write_Sites(out, g, o, st, true, to_unit);
  }
  // Closes a line the last items may have left open, so the caller's next write starts on a new
  // one.
  out.Blank();
}

// ---------------------------------------------------------------------------
// Unformatted and labelled listings of one entry
// ---------------------------------------------------------------------------
namespace {

// One unformatted sequential record: its length before and after the bytes.
class Record_Writer {
 public:
  // Values collect in `body_` until End, since the length that precedes a record is known only
  // when the record is complete. Int and Text return the writer so that one record can be built in
  // a single chained expression.
  explicit Record_Writer(std::ostream& out) : out_(out) {}
  Record_Writer& Int(int32_t v) {
    byte_stream::Put_Int32(body_, v);
    return *this;
  }
  Record_Writer& Text(const std::string& s, std::size_t n) {
    byte_stream::Put_Text(body_, s, n);
    return *this;
  }
  void End() {
    // One Int gives a 4-byte body, hence 12 bytes on the stream: 4, the value, 4. A record with
    // two numbers and a letter has 9 bytes of body and 17 in all.
    const std::string bytes = body_.str();
    const auto n = static_cast<int32_t>(bytes.size());
    byte_stream::Put_Int32(out_, n);
    out_.write(bytes.data(), n);
    byte_stream::Put_Int32(out_, n);
    // Without this reset the next record would begin with the bytes of this one.
    body_.str("");
  }

 private:
  std::ostream& out_;
  std::ostringstream body_;
};

// The items of one description as the listings write them.
struct Entry_Items {
  std::vector<std::string> operators, lattice;
  std::vector<std::vector<std::string>> positions;
};

// Turns a whole description into texts before anything is written, so the unformatted and the
// labelled listing share the same items and bounds. The texts come padded; the labelled listing
// trims them.
Entry_Items Items_Of(std::size_t g, const Description_View& d) {
  Entry_Items e;
  for (std::size_t k = 0; k < d.Operators(g); ++k) e.operators.push_back(d.Op(k));
  for (std::size_t k = 0; k < d.Lattice(); ++k) e.lattice.push_back(Lattice_Text(d.Lattice_Vector(k)));
  for (std::size_t s = 0; s < d.Sites(g); ++s) {
    // Added even for a site without positions, so that the index in `positions` remains the site
    // number and matches the count, multiplicity and letter lists.
    e.positions.emplace_back();
    for (std::size_t p = 0; p < d.Positions(g, s); ++p)
      e.positions.back().push_back(Position_Text(d.w_matrix[s][p], d.w_mag_matrix[s][p], d.Constant(s, p), false));
  }
  return e;
}

// A site without a stored letter gets a blank, which keeps the one-character field in place.
std::string Letter(std::size_t g, std::size_t s) { return s < Wyckoff_Letter[g].size() ? Wyckoff_Letter[g][s] : " "; }

}  // namespace

void Write_Magnetic_Entry_Bin(int32_t num, std::ostream& lun) {
  if (!Magnetic_Data_Allocated || num < 1 || num > Magnetic_Group_Count) return;
  const std::size_t g = Slot(num);
  const bool type4 = Magnetic_Type[g] == 4;
  Record_Writer r(lun);
  r.Int(num).End();
  r.Int(Magnetic_Type[g]).End();
  r.Text(BNS_Label(g), 34).End();
  r.Text(OG_Label(g), 34).End();
  if (type4) {
    const std::string t = Transform_Text(BNS_OG_Matrix[g], Fraction(BNS_OG_Origin[g], BNS_OG_Denominator[g]));
    // The only record here whose length depends on its content; a reader has to take it from the
    // frame. It is present for type 4 alone, so the type record written earlier tells whether to
    // expect it.
    r.Text(t, t.size()).End();
  }
  // Writes one description in a fixed order: each count in a record of its own, followed by its
  // items, one per record. A reader needs the counts to know where the next group of records
  // starts.
  const auto part = [&](const Description_View& d, int32_t lattice_count) {
    const Entry_Items e = Items_Of(g, d);
    r.Int(Operator_Count[g]).End();
    for (const auto& t : e.operators) r.Text(t, Op_Text_Length).End();
    r.Int(lattice_count).End();
    for (const auto& t : e.lattice) r.Text(t, Op_Text_Length).End();
    r.Int(Wyckoff_Count[g]).End();
    for (std::size_t s = 0; s < e.positions.size(); ++s) {
      r.Int(Wyckoff_Position_Count[g][s]).Int(Wyckoff_Multiplicity[g][s]).Text(Letter(g, s), 1).End();
      for (const auto& t : e.positions[s]) r.Text(t, Position_Text_Length).End();
    }
  };
  part(BNS_View(g), BNS_Lattice_Count[g]);
  if (type4) part(OG_View(g), OG_Lattice_Count[g]);
}

void Write_Magnetic_Entry_Text(int32_t num, int lun) {
  if (!Magnetic_Data_Allocated || num < 1 || num > Magnetic_Group_Count) return;
  const std::size_t g = Slot(num);
  const bool type4 = Magnetic_Type[g] == 4;
  Write_Record(lun, Fortran_Write("(a,i5)", "Group Number:", num) + " " + Trim_Text(BNS_Label(g)) + " " +
                        Trim_Text(OG_Label(g)));
  Write_Record(lun, Fortran_Write("(a,i5)", "Group Type:", Magnetic_Type[g]));
  if (type4)
    Write_Record(lun, Transform_Text(BNS_OG_Matrix[g], Fraction(BNS_OG_Origin[g], BNS_OG_Denominator[g])));
  // Same order as the unformatted listing, with the headings passed in so that the OG part can be
  // told from the BNS part. Blanks that pad the items are trimmed, one item to a line.
  const auto part = [&](const Description_View& d, int32_t lattice_count, const char* ops, const char* lat,
                        const char* sites) {
    const Entry_Items e = Items_Of(g, d);
    Write_Record(lun, Fortran_Write("(a,i4)", ops, Operator_Count[g]));
    for (const auto& t : e.operators) Write_Record(lun, Trim_Text(t));
    Write_Record(lun, Fortran_Write("(a,i4)", lat, lattice_count));
    for (const auto& t : e.lattice) Write_Record(lun, Trim_Text(t));
    Write_Record(lun, Fortran_Write("(a,i4)", sites, Wyckoff_Count[g]));
    for (std::size_t s = 0; s < e.positions.size(); ++s) {
      Write_Record(lun, Fortran_Write("(a,i3,a,2i4,a)", "Wyckoff site #", static_cast<int32_t>(s + 1), ": ",
                                      Wyckoff_Position_Count[g][s], Wyckoff_Multiplicity[g][s], Letter(g, s)));
      for (const auto& t : e.positions[s]) Write_Record(lun, Trim_Text(t));
    }
  };
  part(BNS_View(g), BNS_Lattice_Count[g], "# Operators:", "# Lattice vectors:", "# Wyckoff sites:");
  // Types 1 to 3 end after the first part, whose headings name no description because it serves
  // both.
  if (type4) part(OG_View(g), OG_Lattice_Count[g], "# Operators (OG) :", "# Lattice vectors (OG):", "# Wyckoff sites (OG):");
}

}  // namespace orvl
