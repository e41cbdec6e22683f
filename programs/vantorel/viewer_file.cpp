// programs/vantorel/viewer_file.cpp
// Reader of structure-viewer files (.vtl) and of QKD files: keyword lines of cell, space
// group, box, view, atoms, bond rules, polyhedra and magnetic blocks. A keyword counts
// wherever its text stands in the upper-cased line; its numbers are read in free format
// from the characters that follow it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/vantorel/vantorel.hpp"
#include "library/text/text_lines.hpp"

namespace vt {
namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::size_t Line_Length = 256;
constexpr std::size_t Argument_Length = 132;
constexpr std::size_t Max_Words = 10;
constexpr std::size_t Word_Length = 50;
constexpr std::size_t Symbol_Length = 80;
constexpr std::size_t Max_Generators = 384;
constexpr std::size_t Max_Operators = 384;
constexpr std::size_t Max_Magnetic_Operators = 24;
constexpr std::size_t Max_K_Vectors = 24;
constexpr std::size_t Max_Fourier_Components = 24;

/// Free-format numbers of a text, up to `max`: the reading stops at the end or at the first
/// word that is not a number (a "/" ends it as well).
std::vector<float> Numbers(std::string_view text, std::size_t max) {
  std::vector<float> out;
  std::size_t i = 0;
  while (out.size() < max) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '\t') ++j;
    std::string word(text.substr(i, j - i));
    i = j;
    if (word == "/") break;
    for (char& c : word)
      if (c == 'd' || c == 'D') c = 'e';
    float value = 0.0f;
    // No hexadecimal, infinity or NaN, and nothing beyond the range of a real.
    if (!orvl::Read_C_Real(word, value) || word.find_first_of("xXnN") != npos || !std::isfinite(value)) break;
    out.push_back(value);
  }
  return out;
}

/// Free-format words (separated by blanks or commas; by blanks alone with `blanks_only`), up
/// to `max`.
std::vector<std::string> Words(std::string_view text, bool blanks_only = false, std::size_t max = Max_Words) {
  const auto separator = [&](char c) { return c == ' ' || c == '\t' || (!blanks_only && c == ','); };
  std::vector<std::string> out;
  std::size_t i = 0;
  while (out.size() < max) {
    while (i < text.size() && separator(text[i])) ++i;
    if (i >= text.size()) break;
    std::size_t j = i;
    while (j < text.size() && !separator(text[j])) ++j;
    out.emplace_back(text.substr(i, std::min(j - i, Word_Length)));
    i = j;
  }
  return out;
}

std::string Left_Adjusted(std::string s) {
  const std::size_t first = s.find_first_not_of(" \t");
  return first == npos ? std::string() : s.substr(first);
}

/// One reading: the lines, where it stands, and the working state that lives only as long.
/// The operator texts of the file's lines that begin with SYMM or GENR (the text after the
/// keyword, to a "!"), each read once by Read_Operator_Text, by line (from 0): the reader
/// builds its groups from these operators, and the check of the file refuses a line whose
/// text does not read.
class Operator_Lines {
 public:
  /// The reading of line `i`, `line` left-adjusted; none for a line of another keyword.
  const orvl::Operator_Text_Reading_Type* Of(std::size_t i, const std::string& line) {
    if (const auto found = read_.find(i); found != read_.end()) return &found->second;
    const std::vector<std::string> first = Words(line, true);
    if (first.empty()) return nullptr;
    const std::string key = orvl::Upper_Case(first[0]);
    if (key != "SYMM" && key != "GENR") return nullptr;
    const std::string rest = line.substr(std::min(line.size(), first[0].size()));
    return &read_.emplace(i, orvl::Read_Operator_Text(rest.substr(0, rest.find('!')))).first->second;
  }

 private:
  std::map<std::size_t, orvl::Operator_Text_Reading_Type> read_;
};

struct Reading {
  Reading(Viewer_Type& model, std::string file, std::vector<std::string> text, Quaternion* orientation)
      : v(model), name(std::move(file)), lines(std::move(text)), view(orientation) {}
  Viewer_Type& v;
  std::string name;
  std::vector<std::string> lines;
  Quaternion* view = nullptr;
  std::size_t at = 0;  // index of the current line

  std::string line, up;  // the current line, left-adjusted, and its upper-case copy
  float radius = 0.0f;
  bool radius_set = false;
  float scale = 1.0f;
  float last_dmax = 0.0f;
  bool group_given = false, genr_done = false, symm_done = false, in_block = false;
  bool op_list_allowed = false, spherical = false, skp_expected = false, msym_expected = true;
  bool magnetic_symmetry_set = false;
  bool centric = false, time_reversal = false, group_flag = false;
  int32_t atoms_counted = 0;
  std::size_t magnetic_operators = 0;  // of the current symmetry operator
  // The magnetic symmetry collected from the blocks, stored at the first MATOM line.
  std::string lattice;
  std::vector<Vec3> k_list;
  std::vector<std::string> sym_ops;
  std::vector<orvl::Sym_Op_Type> sym_op_values;  // the operators of sym_ops, as read
  std::vector<std::vector<std::string>> msym_ops;
  Operator_Lines operator_lines;
  // The magnetic atom being read: its MATOM line and the components of its SKP lines.
  struct Magnetic_Atom_Lines {
    std::string label, species, where;
    Vec3 position{};
    Envelope_Input_Type envelope;
    std::vector<Fourier_Component_Input_Type> components;
  } matom;
  Rgba envelope_colour{0.4f, 0.4f, 0.0f, 0.5f};
  orvl::Cell_Type cell;  // of the last CELL line: turns spherical components into axial ones
  bool cell_read = false;
  Vec3 xyz{};
  Vec3 lo{2.0f, 2.0f, 2.0f}, hi{-2.0f, -2.0f, -2.0f};

  bool Has(std::string_view keyword) const { return up.find(keyword) != npos; }
  /// The characters after the first occurrence of `keyword`, case as written.
  std::string After(std::string_view keyword, std::size_t length = Line_Length) const {
    const std::size_t p = up.find(keyword);
    if (p == npos) return {};
    return line.substr(std::min(line.size(), p + keyword.size()), length);
  }
  std::string Where() const { return name + ", line " + std::to_string(at + 1); }
  void Note(const std::string& text) { v.Reader_Messages.push_back(Where() + ": " + text); }
  /// Makes line `i` the current one; false past the end.
  bool Load(std::size_t i) {
    if (i >= lines.size()) return false;
    at = i;
    line = Left_Adjusted(lines[i].substr(0, Line_Length));
    up = orvl::Upper_Case(line);
    return true;
  }
};

Rgba Current_Colour(Reading& r) { return r.v.Reader_Colour; }

/// Hands the current line and each following line for which `holds` is true to `body`; the
/// reading is then left on the last line handed over, so that the main loop goes on with
/// the first line that did not hold (or ends with the file).
template <class Holds, class Body>
void Follow(Reading& r, const Holds& holds, const Body& body) {
  body();
  std::size_t next = r.at + 1;
  while (r.Load(next) && holds()) {
    body();
    ++next;
  }
  r.at = next - 1;
}

void Line_Flags(Reading& r, bool& hidden) {
  Viewer_Type& v = r.v;
  if (r.Has("MOLECULE")) v.Molecule_Mode = true;
  if (r.Has("U,V,W") || r.Has("MX,MY,MZ") || r.Has("SHUB")) r.op_list_allowed = true;
  if (r.Has("ARROW_DISP")) v.Glyphs.Arrow_Displacement = 0.0f;
  if (r.Has("SPHERICAL")) r.spherical = true;
  if (r.Has("GROUP")) r.group_flag = true;
  hidden = r.Has("NODISPLAY");
  if (r.Has("COLOR")) {
    const std::vector<float> c = Numbers(r.After("COLOR"), 4);
    for (std::size_t i = 0; i < c.size(); ++i) v.Reader_Colour[i] = c[i];
  }
  if (r.Has("RADIUS")) {
    const std::vector<float> c = Numbers(r.After("RADIUS"), 1);
    if (!c.empty()) r.radius = c[0], r.radius_set = true;
  }
  if (r.Has("SCALE") && r.in_block) {
    const std::vector<float> c = Numbers(r.After("SCALE"), 1);
    if (!c.empty()) r.scale = c[0];
  }
}

Quaternion Half_Turn(float angle, const Vec3& axis) {
  const float s = orvl::Sin_Deg_sp(angle / 2.0f);
  return {orvl::Cos_Deg_sp(angle / 2.0f), s * axis[0], s * axis[1], s * axis[2]};
}

void View_Keywords(Reading& r) {
  if (!r.view) return;
  Quaternion& q = *r.view;
  if (r.Has("VIEW")) {
    const std::vector<float> n = Numbers(r.After("VIEW"), 3);
    if (n.size() == 3) {
      const float len = Vector_Length({n[0], n[1], n[2]});
      if (len > 1e-5f) {
        const float theta = orvl::Acos_Deg_sp(n[2] / len);
        const Vec3 axis{-n[1] / len, n[0] / len, 0.0f};
        const float m = Vector_Length(axis);
        if (m > 1e-5f) q = Half_Turn(theta, {axis[0] / m, axis[1] / m, 0.0f});
      }
    }
  }
  if (r.Has("ROTXYZ")) {
    const std::vector<float> n = Numbers(r.After("ROTXYZ"), 3);
    if (n.size() == 3)
      q = Quat_Product(Quat_Product(Half_Turn(n[2], {0, 0, 1}), Half_Turn(n[1], {0, 1, 0})), Half_Turn(n[0], {1, 0, 0}));
  }
  if (r.Has("ROTAX")) {
    const std::vector<float> n = Numbers(r.After("ROTAX"), 4);
    if (n.size() == 4) q = Quat_From_Angle_Axis(n[0], {n[1], n[2], n[3]});
  }
  if (r.Has("SPHER")) {
    const std::vector<float> n = Numbers(r.After("SPHER"), 2);
    if (n.size() == 2) {
      const float st = orvl::Sin_Deg_sp(n[0]);
      const Vec3 axis{-st * orvl::Sin_Deg_sp(n[1]), st * orvl::Cos_Deg_sp(n[1]), 0.0f};
      const float m = Vector_Length(axis);
      if (m > 1e-5f) q = Half_Turn(n[0], {axis[0] / m, axis[1] / m, 0.0f});
    }
  }
}

/// The operator of `keyword` on the current line, read once: that of a line that begins with
/// the keyword as the check of the file reads it, else the text after the keyword. None, with
/// a note, when it does not read.
std::optional<orvl::Sym_Op_Type> Line_Operator(Reading& r, std::string_view keyword) {
  const orvl::Operator_Text_Reading_Type* reading = r.operator_lines.Of(r.at, r.line);
  std::optional<orvl::Operator_Text_Reading_Type> own;
  if (reading == nullptr || orvl::Upper_Case(Words(r.line, true).front()) != keyword) {
    own = orvl::Read_Operator_Text(orvl::Trim_Text(Left_Adjusted(r.After(keyword, Symbol_Length))));
    reading = &*own;
  }
  if (reading->Read()) return reading->Op;
  r.Note(std::string(keyword) + ": " + reading->Refusal + "; the line is not used");
  return std::nullopt;
}

/// The operators after `keyword` of this line and the following lines that hold it, read
/// once; leaves the reading on the first line without it. Operators beyond `capacity` are
/// refused.
std::vector<orvl::Sym_Op_Type> Collect_Operators(Reading& r, std::string_view keyword, std::size_t capacity,
                                                 const char* what) {
  std::vector<orvl::Sym_Op_Type> ops;
  Follow(r, [&] { return r.Has(keyword); }, [&] {
    if (ops.size() >= capacity) {
      r.Note("more than " + std::to_string(capacity) + " " + what + "; the line is not used");
    } else if (const std::optional<orvl::Sym_Op_Type> op = Line_Operator(r, keyword)) {
      ops.push_back(*op);
    }
  });
  return ops;
}

/// An ATOM (or MATOM) line: label, species and x, y, z; a coordinate that cannot be read
/// keeps its value of the line before. With `make_object` an atom object is added once z
/// was read; `count` counts it among the atoms of ATOM lines. Returns whether z was read.
bool Read_Atom_Line(Reading& r, const std::string& arguments, bool hidden, bool make_object, bool count) {
  const std::vector<std::string> w = Words(Blank_Parenthesised(arguments.substr(0, Argument_Length)));
  const std::string label = w.size() > 0 ? w[0].substr(0, 10) : std::string();
  const std::string species = w.size() > 1 ? w[1].substr(0, 2) : std::string();
  bool z_read = false;
  for (std::size_t k = 0; k < 3; ++k) {
    if (w.size() <= k + 2) continue;
    const std::vector<float> n = Numbers(w[k + 2], 1);
    if (n.empty()) continue;
    r.xyz[k] = n[0];
    if (k == 2) z_read = true;
  }
  if (!z_read || !make_object) return z_read;
  if (count) ++r.atoms_counted;
  for (int k = 0; k < 3; ++k) r.lo[k] = std::min(r.lo[k], r.xyz[k]), r.hi[k] = std::max(r.hi[k], r.xyz[k]);
  if (!r.Has("RADIUS")) r.radius = Species_Radius(orvl::Pad_Text(species, 2)), r.radius_set = true;
  Add_Atom(r.v, label, species, r.xyz, 0.5f, r.radius, hidden,
           r.Has("COLOR") ? std::optional<Rgba>(Current_Colour(r)) : std::nullopt);
  return true;
}

void Read_Bond_Line(Reading& r, std::string_view keyword, bool hidden) {
  const std::string arguments = r.After(keyword);
  const std::vector<std::string> w = Words(arguments);
  std::vector<float> d;
  if (w.size() >= 4) {
    d = Numbers(w[2], 1);
    const std::vector<float> d2 = Numbers(w[3], 1);
    if (!d.empty() && !d2.empty()) d.push_back(d2[0]);
  }
  if (d.size() == 2) r.last_dmax = d[1];
  const bool conn = keyword == "CONN";
  if (conn) r.v.Largest_Conn_Distance = std::max(r.v.Largest_Conn_Distance, r.last_dmax);
  if (d.size() != 2) return;
  const float radius = r.Has("RADIUS") && r.radius_set ? r.radius : 1.0f;
  const std::optional<Rgba> colour = r.Has("COLOR") ? std::optional<Rgba>(Current_Colour(r)) : std::nullopt;
  if (conn)
    Add_Conn_Rule(r.v, w[0].substr(0, 2), w[1].substr(0, 2), d[0], d[1], radius, hidden, colour);
  else
    Add_Bond_Rule(r.v, w[0].substr(0, 10), w[1].substr(0, 10), d[0], d[1], radius, hidden, colour);
}

void Read_Poly_Line(Reading& r, bool hidden) {
  const std::vector<std::string> w = Words(r.After("POLY"));
  if (w.empty()) return;
  Vec3 edge_colour{0.0f, 0.0f, 0.0f};
  if (r.Has("EDGECOL")) {
    const std::vector<float> c = Numbers(r.After("EDGECOL"), 3);
    for (std::size_t i = 0; i < c.size(); ++i) edge_colour[i] = c[i];
  }
  // Without a radius read so far the edges are one pixel wide.
  const float width = r.radius_set ? r.radius : 1.0f;
  const std::optional<Rgba> colour = r.Has("COLOR") ? std::optional<Rgba>(Current_Colour(r)) : std::nullopt;
  const std::string refusal = Add_Poly_Set(r.v, w[0].substr(0, 10), hidden, colour, r.Has("EDGE"), edge_colour, width);
  if (!refusal.empty()) r.Note(refusal);
}

void Read_Cell_Line(Reading& r, bool hidden) {
  Viewer_Type& v = r.v;
  const std::vector<float> n = Numbers(Blank_Parenthesised(r.After("CELL", Argument_Length)), 6);
  if (n.size() < 6) {
    Set_Cell(v, {10, 10, 10}, {90, 90, 90});
    return;
  }
  orvl::Set_Cell_Metrics({n[0], n[1], n[2]}, {n[3], n[4], n[5]}, r.cell);
  r.cell_read = !orvl::Cell_Error();
  Set_Cell(v, {n[0], n[1], n[2]}, {n[3], n[4], n[5]});
  if (!v.Frame.View_Cell) return;
  View_Cell_Type& c = *v.Frame.View_Cell;
  if (r.Has("COLOR")) c.Colour = Current_Colour(r);
  c.Hidden = hidden;
  c.Multiple = r.Has("MULTIPLE");
}

/// The magnetic operator of an operator line's third word; false (with a note) when it
/// cannot be made.
bool Magnetic_Operator_Of_Line(Reading& r, const orvl::Sym_Op_Type& symmetry, const std::string& word, std::string& out) {
  if (!r.time_reversal && word.find('u') != npos) {
    out = word + ",0.0";
    return true;
  }
  if (!r.time_reversal && word.find("mx") != npos) {
    std::string t;
    for (char c : word) {
      if (c == 'm') continue;
      t += c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
    }
    out = orvl::Remove_Blanks(t) + ",0.0";
    return true;
  }
  // Time-reversal form: +1 or -1 for each operator; the moment turns by det(R) t R.
  r.time_reversal = true;
  const std::vector<float> t = Numbers(word, 1);
  if (t.empty() || (t[0] != 1.0f && t[0] != -1.0f)) {
    r.Note("the time reversal of an operator must be 1 or -1; the line is not used");
    return false;
  }
  orvl::Int_Matrix_3x3 rot = symmetry.Rotation;
  const int32_t f = orvl::Determ_3x3I(rot) * static_cast<int32_t>(t[0]);
  for (auto& row : rot)
    for (int32_t& e : row) e *= f;
  std::string text;
  orvl::Sym_Op_To_Text(rot, {0.0f, 0.0f, 0.0f}, text, Symbol_Length);
  for (char& c : text) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
  out = orvl::Trim_Text(text) + ",0.0";
  return true;
}

// Operator lines of a magnetic block ("1 x,y,z u,v,w" ...), up to the line that holds MATOM
// as written, which the main loop reads again. Without nuclear atoms they make the group.
void Read_Operator_Lines(Reading& r) {
  r.magnetic_operators = 1;
  std::vector<orvl::Sym_Op_Type> ops;
  Follow(r, [&] { return r.line.find("MATOM") == npos; }, [&] {
    if (r.line.empty() || r.line[0] == '!' || r.line[0] == '#') return;
    std::string text = r.line;
    const std::size_t bang = text.find('!', 1);
    if (bang != npos) text = text.substr(0, bang);
    const std::vector<std::string> w = Words(orvl::Lower_Case(text), true);
    if (w.size() < 2) return;
    if (w.size() < 3) {
      r.Note("an operator line needs the operator of the moments after " + w[1] + "; the line is not used");
      return;
    }
    if (r.sym_ops.size() >= Max_Operators) {
      r.Note("more than " + std::to_string(Max_Operators) + " symmetry operators; the line is not used");
      return;
    }
    // A damaged operator would be read as another one.
    const orvl::Operator_Text_Reading_Type reading = orvl::Read_Operator_Text(w[1]);
    if (!reading.Read()) {
      r.Note(reading.Refusal + "; the line is not used");
      return;
    }
    std::string magnetic;
    if (!Magnetic_Operator_Of_Line(r, reading.Op, w[2], magnetic)) return;
    ops.push_back(reading.Op);
    r.sym_ops.push_back(w[1]);
    r.sym_op_values.push_back(reading.Op);
    r.msym_ops.push_back({magnetic});
  });
  if (r.atoms_counted == 0 && !ops.empty()) Set_Group_From_Symbol(r.v, "", &ops, true);
}

/// The three numbers after `keyword` as the next propagation vector. A line that starts with
/// its keyword and holds fewer is refused (Block_Line_Problem); on the other lines that hold
/// it, numbers that cannot be read are 0.
void Read_K_Line(Reading& r, std::string_view keyword) {
  if (r.k_list.size() >= Max_K_Vectors) {
    r.Note("more than " + std::to_string(Max_K_Vectors) + " propagation vectors; the line is not used");
    return;
  }
  const std::vector<float> n = Numbers(r.After(keyword), 3);
  Vec3 k{};
  for (std::size_t i = 0; i < n.size(); ++i) k[i] = n[i];
  r.k_list.push_back(k);
}

/// At the first MATOM line: a centric lattice adds (-R, -t) after every operator (R, t),
/// with the magnetic operators of the one it comes from; then the store is set.
void Store_Magnetic_Symmetry(Reading& r) {
  if (r.centric) {
    const std::size_t m = std::min(r.sym_ops.size(), r.sym_op_values.size());
    for (std::size_t i = 0; i < m; ++i) {
      orvl::Int_Matrix_3x3 rot = r.sym_op_values[i].Rotation;
      orvl::Real_Vector_3 t = r.sym_op_values[i].Translation;
      for (auto& row : rot)
        for (int32_t& e : row) e = -e;
      for (float& x : t) x = -x;
      std::string text;
      orvl::Sym_Op_To_Text(rot, t, text, Symbol_Length);
      r.sym_ops.push_back(orvl::Trim_Text(text));
      r.sym_op_values.push_back({rot, t});
      r.msym_ops.push_back(r.msym_ops[i]);
    }
  }
  Set_Magnetic_Symmetry(r.v, r.lattice, r.k_list, r.sym_ops, r.msym_ops, static_cast<int32_t>(r.magnetic_operators));
}

/// One SKP line: the numbers of its propagation vector and operator set, then the real
/// and imaginary parts and the phase; numbers missing at the end are 0.
void Read_Skp_Line(Reading& r, const std::string& arguments) {
  if (r.matom.components.size() >= Max_Fourier_Components) {
    r.Note("more than " + std::to_string(Max_Fourier_Components) + " Fourier components of one atom; the line is not used");
    return;
  }
  const std::vector<float> n = Numbers(arguments, 9);
  if (n.size() < 2 || n[0] != std::trunc(n[0]) || n[1] != std::trunc(n[1]) || std::abs(n[0]) > 1e6f ||
      std::abs(n[1]) > 1e6f) {
    r.Note("an SKP line begins with the numbers of its propagation vector and operator set; the line is not used");
    return;
  }
  std::array<float, 7> x{};
  for (std::size_t i = 2; i < n.size(); ++i) x[i - 2] = n[i];
  Fourier_Component_Input_Type& c = r.matom.components.emplace_back();
  c.K_Number = static_cast<int32_t>(n[0]);
  c.Set_Number = static_cast<int32_t>(n[1]);
  c.Real = {x[0], x[1], x[2]};
  c.Imaginary = {x[3], x[4], x[5]};
  c.Phase = x[6];
  c.Colour = Current_Colour(r);
  if (!r.spherical) return;
  // Modulus, azimuth and polar angle in degrees, turned into components along the axes.
  const auto axial = [&](const Vec3& s) {
    orvl::Real_Vector_3 cart{};
    orvl::Spher_To_Cart(s[0], s[2], s[1], cart, "D");
    if (!r.cell_read) return Vec3{cart[0], cart[1], cart[2]};
    Vec3 out{};
    for (std::size_t i = 0; i < 3; ++i)
      out[i] = r.cell.Cell_Len[i] * (r.cell.Orth_Cr_cel[i][0] * cart[0] + r.cell.Orth_Cr_cel[i][1] * cart[1] +
                                     r.cell.Orth_Cr_cel[i][2] * cart[2]);
    return out;
  };
  c.Real = axial(c.Real);
  c.Imaginary = axial(c.Imaginary);
}

void Read_Matom_Line(Reading& r, bool hidden) {
  if (!r.magnetic_symmetry_set) {
    Store_Magnetic_Symmetry(r);
    r.magnetic_symmetry_set = true;
  }
  const std::string arguments = r.After("MATOM");
  const std::vector<std::string> w = Words(Blank_Parenthesised(arguments.substr(0, Argument_Length)));
  if (!r.Has("COLOR"))
    r.v.Reader_Colour = Species_Colour(orvl::Pad_Text(w.size() > 1 ? w[1].substr(0, 2) : "", 2));
  // Atoms of MATOM lines are shown as atom objects only while no ATOM line came.
  if (!Read_Atom_Line(r, arguments, hidden, r.atoms_counted == 0, false)) return;
  r.skp_expected = true;
  Reading::Magnetic_Atom_Lines& m = r.matom;
  m = {};
  m.label = w.size() > 0 ? w[0].substr(0, 10) : std::string();
  m.species = w.size() > 1 ? w[1].substr(0, 2) : std::string();
  m.position = r.xyz;
  m.where = r.Where();
  m.envelope.Envelope = r.Has("ENVELOP");
  m.envelope.Edge = r.Has("EDGE");
  Rgba edge{0.0f, 0.0f, 0.0f, 1.0f};
  if (r.Has("EDGECOL")) {
    const std::vector<float> c = Numbers(r.After("EDGECOL"), 3);
    for (std::size_t i = 0; i < c.size(); ++i) edge[i] = c[i];
  }
  m.envelope.Edge_Colour = edge;
  if (r.Has("ENVELOPCOL")) {
    const std::vector<float> c = Numbers(r.After("ENVELOPCOL"), 4);
    for (std::size_t i = 0; i < c.size(); ++i) r.envelope_colour[i] = c[i];
    if (!c.empty()) m.envelope.Envelope_Colour = r.envelope_colour;
  }
}

void Read_Skp_Lines(Reading& r) {
  Read_Skp_Line(r, Blank_Parenthesised(r.After("SKP")));
  std::size_t next = r.at + 1;
  while (r.Load(next) && r.Has("SKP")) {
    if (r.Has("COLOR")) {
      const std::vector<float> c = Numbers(r.After("COLOR"), 4);
      for (std::size_t i = 0; i < c.size(); ++i) r.v.Reader_Colour[i] = c[i];
    }
    Read_Skp_Line(r, r.After("SKP"));
    ++next;
  }
  r.at = next - 1;
  Reading::Magnetic_Atom_Lines& m = r.matom;
  if (r.radius_set) m.envelope.Edge_Width = r.radius;
  const std::string refusal =
      Add_Magnetic_Atom(r.v, m.label, m.species, m.position, m.components, r.scale, false, r.group_flag, m.envelope);
  if (!refusal.empty()) r.v.Reader_Messages.push_back(m.where + ": " + refusal);
  r.group_flag = r.skp_expected = false;
  r.scale = 1.0f;
}

void Magnetic_Line(Reading& r, bool hidden) {
  if (r.Has("LATTICE")) {
    const std::string t = Left_Adjusted(r.After("LATTICE"));
    if (!t.empty() && t[0] == '-') {
      r.lattice = t.substr(1, 1);
      r.centric = true;
    } else {
      r.lattice = t.substr(0, 2);
    }
  }
  if (r.Has("MAGCENT")) r.centric = true;
  if (r.Has("K ") || r.Has("KVECT")) {
    const std::string_view follow = r.Has("K ") ? "K" : "KVECT";
    Follow(r, [&] { return r.Has(follow); }, [&] { Read_K_Line(r, follow); });
    return;
  }
  if (r.Has("SYMM")) {
    r.magnetic_operators = 0;
    if (r.sym_ops.size() < Max_Operators) {
      if (const std::optional<orvl::Sym_Op_Type> op = Line_Operator(r, "SYMM")) {
        r.sym_ops.push_back(orvl::Trim_Text(Left_Adjusted(r.After("SYMM", Symbol_Length))));
        r.sym_op_values.push_back(*op);
        r.msym_ops.emplace_back();
      }
    } else {
      r.Note("more than " + std::to_string(Max_Operators) + " symmetry operators; the line is not used");
    }
    r.msym_expected = true;
  }
  if (r.Has("MSYM") && r.msym_expected) {
    Follow(r, [&] { return r.Has("MSYM"); }, [&] {
      if (r.msym_ops.empty()) {
        r.Note("a magnetic operator before any SYMM line; the line is not used");
      } else if (r.msym_ops.back().size() >= Max_Magnetic_Operators) {
        r.Note("more than " + std::to_string(Max_Magnetic_Operators) +
               " magnetic operators of one symmetry operator; the line is not used");
      } else {
        r.msym_ops.back().push_back(orvl::Trim_Text(Left_Adjusted(r.After("MSYM", Symbol_Length))));
        r.magnetic_operators = r.msym_ops.back().size();
      }
    });
    r.msym_expected = false;
    return;
  }
  if (r.op_list_allowed && r.sym_ops.empty() && r.magnetic_operators == 0 && r.line.find("MATOM") == npos) {
    Read_Operator_Lines(r);
    return;
  }
  if (r.Has("MATOM")) {
    Read_Matom_Line(r, hidden);
    return;
  }
  if (r.Has("SKP") && r.skp_expected) Read_Skp_Lines(r);
}

void Object_Keywords(Reading& r, bool hidden) {
  Viewer_Type& v = r.v;
  if (r.Has("BKG")) {
    const std::vector<float> c = Numbers(r.After("BKG"), 4);
    for (std::size_t i = 0; i < c.size(); ++i) v.View.Background_Colour[i] = c[i];
  }
  if (r.Has("BOX")) {
    const std::vector<float> b = Numbers(r.After("BOX"), 6);
    if (b.size() == 6)
      Set_Box_Limits(v, b[0], b[1], b[2], b[3], b[4], b[5]);
    else
      Set_Default_Box(v);
  }
  if (r.Has("CELL")) Read_Cell_Line(r, hidden);
  if (r.Has("ATOM") && !r.in_block) Read_Atom_Line(r, r.After("ATOM"), hidden, true, true);
  if (r.Has("BOND")) Read_Bond_Line(r, "BOND", hidden);
  if (r.Has("POLY")) Read_Poly_Line(r, hidden);
  if (r.Has("CONN")) Read_Bond_Line(r, "CONN", hidden);
  // A block starts its operators afresh, and leaving it its propagation vectors too; what
  // the first MATOM line stored stays.
  if (r.Has("MAG_STRUCTURE") || (!r.line.empty() && r.line[0] == '{')) {
    r.in_block = true;
    r.sym_ops.clear();
    r.sym_op_values.clear();
    r.msym_ops.clear();
    r.magnetic_operators = 0;
  }
  if (r.Has("END_MAG_STRUCTURE") || (!r.line.empty() && r.line[0] == '}')) {
    r.in_block = false;
    r.k_list.clear();
    r.sym_ops.clear();
    r.sym_op_values.clear();
    r.msym_ops.clear();
    r.magnetic_operators = 0;
  }
  if (r.in_block) Magnetic_Line(r, hidden);
}

/// A control character other than a tab or a line end: the file is no text.
bool Is_Binary_Byte(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F; }

/// Why a keyword line that starts with its keyword cannot be used: its numbers are
/// garbled or missing (a cut line); empty when it can. Keywords met inside other words or
/// labels are left to the reader's own rules.
std::string Keyword_Line_Problem(const std::string& line, const orvl::Operator_Text_Reading_Type* operators) {
  const std::vector<std::string> first = Words(line, true);
  if (first.empty()) return {};
  const std::string key = orvl::Upper_Case(first[0]);
  const std::string rest = line.substr(std::min(line.size(), first[0].size()));
  const auto numbers = [](const std::vector<std::string>& w, std::size_t from, std::size_t to) {
    if (w.size() < to) return false;
    for (std::size_t i = from; i < to; ++i)
      if (Numbers(w[i], 1).empty()) return false;
    return true;
  };
  if (key == "CELL" && Numbers(Blank_Parenthesised(rest), 6).size() < 6)
    return "CELL needs six numbers: a b c alpha beta gamma";
  if (key == "BOX" && Numbers(rest, 6).size() < 6) return "BOX needs six numbers: xmin xmax ymin ymax zmin zmax";
  if ((key == "ATOM" || key == "MATOM") && !numbers(Words(Blank_Parenthesised(rest)), 2, 5))
    return key + " needs a label, a species and three coordinates";
  if ((key == "BOND" || key == "CONN") && !numbers(Words(rest), 2, 4))
    return key + " needs two names and two distances";
  // A damaged operator ("x,y+1/2,abc/2-z") would build another group, or none, without a
  // word.
  if ((key == "SYMM" || key == "GENR") && operators != nullptr && !operators->Read()) return key + ": " + operators->Refusal;
  if (key == "SKP" && Numbers(Blank_Parenthesised(rest), 9).size() < 9)
    return "SKP needs nine numbers: the propagation vector and operator set, the real and imaginary parts and the phase";
  if (key == "POLY" || key == "MATOM") {
    const std::size_t edge = orvl::Upper_Case(line).find("EDGECOL");
    if (edge != npos && Numbers(std::string_view(line).substr(edge + 7), 3).size() < 3)
      return "EDGECOL needs three numbers: the red, green and blue of the edges";
  }
  return {};
}

/// Why a line of a magnetic block that starts with its keyword cannot be used; empty when
/// it can.
std::string Block_Line_Problem(const std::string& line) {
  const std::vector<std::string> first = Words(line, true);
  if (first.empty()) return {};
  const std::string key = orvl::Upper_Case(first[0]);
  if ((key == "K" || key == "KVECT") && Numbers(std::string_view(line).substr(first[0].size()), 3).size() < 3)
    return key + " needs three numbers: the components of the propagation vector";
  // The phase after the last comma of a magnetic operator; an operator without one has none.
  if (key == "MSYM") {
    const std::string op = orvl::Trim_Text(line.substr(first[0].size()));
    const std::string phase = orvl::Trim_Text(op.substr(op.rfind(',') == npos ? op.size() : op.rfind(',') + 1));
    if (const std::string word = orvl::First_Damaged_Value_Word(phase, 1); !word.empty())
      return orvl::Not_A_Number_Text("MSYM: the phase", word);
    // The operator itself, with a phase 0 when it has none.
    int32_t commas = 0;
    for (const char c : op) commas += c == ',';
    orvl::Int_Matrix_3x3 m{};
    int32_t number = 0;
    orvl::Read_MSym_Op_Text(commas < 3 ? op + ",0" : op, m, number);
    if (orvl::Symmetry_Error()) return "MSYM: the magnetic operator " + orvl::Strip_Text(op) + " cannot be read";
  }
  return {};
}

/// What a refusal of a file that is no structure file says the viewer reads.
constexpr const char* Files_Read = "the viewer reads structure-viewer files (.vtl) and QKD files (.qkd)";

/// The keywords a line of a structure-viewer or QKD file that the viewer draws from begins
/// with (a title alone, which a pattern file may hold too, shows nothing).
bool Is_Viewer_Keyword(const std::string& word) {
  static const char* const keywords[] = {"CELL",  "SPACEG",  "SPGR",    "GENR",    "SYMM",          "BOX",
                                         "BKG",   "VIEW",    "ROTXYZ",  "ROTAX",   "SPHER",         "ATOM",
                                         "MATOM", "BOND",    "CONN",    "POLY",    "MOLECULE",      "LATTICE",
                                         "K",     "KVECT",   "SKP",     "MSYM",    "MAGCENT",       "{",
                                         "}",     "MAG_STRUCTURE", "END_MAG_STRUCTURE"};
  const std::string up = orvl::Upper_Case(word);
  return std::any_of(std::begin(keywords), std::end(keywords), [&](const char* k) { return up == k; });
}

/// A keyword that takes numbers wherever it stands in a line: how many it needs and how many
/// it takes at most. (EDGECOL, which takes exactly three, is checked with its keyword lines.)
struct Numeric_Keyword_Row {
  const char* Key;
  std::size_t Least, Most;
};
constexpr Numeric_Keyword_Row Numeric_Keywords[] = {
    {"COLOR", 3, 4}, {"BKG", 3, 4},  {"ENVELOPCOL", 3, 4}, {"RADIUS", 1, 1}, {"SCALE", 1, 1},
    {"VIEW", 3, 3},  {"ROTXYZ", 3, 3}, {"ROTAX", 4, 4},    {"SPHER", 2, 2}};

/// The words a line of the file holds beside its numbers: its keywords and their modifiers.
bool Is_Line_Word(const std::string& word) {
  static const char* const modifiers[] = {"COLOR",  "RADIUS",   "SCALE",     "EDGE",      "EDGECOL",
                                          "ENVELOP", "ENVELOPCOL", "NODISPLAY", "DISPLAY",   "MULTIPLE",
                                          "GROUP",  "SPHERICAL", "ARROW_DISP", "U,V,W",     "MX,MY,MZ", "SHUB"};
  const std::string up = orvl::Upper_Case(word);
  return Is_Viewer_Keyword(up) || std::any_of(std::begin(modifiers), std::end(modifiers), [&](const char* m) { return up == m; });
}

/// Why the numbers after a keyword that takes them within a line cannot be used: fewer than
/// it needs, or a word among them that is no number ("0.5x", "0.5.3", "abc") where a number
/// or another keyword of the line stands; empty when they can. A title holds words only.
std::string Numeric_Keyword_Problem(const std::string& line) {
  const std::vector<std::string> w = Words(line, true, line.size());
  if (w.empty() || orvl::Upper_Case(w[0]).rfind("TITL", 0) == 0) return {};
  for (std::size_t k = 0; k < w.size(); ++k) {
    const std::string up = orvl::Upper_Case(w[k]);
    const auto key = std::find_if(std::begin(Numeric_Keywords), std::end(Numeric_Keywords),
                                  [&](const Numeric_Keyword_Row& n) { return up == n.Key; });
    if (key == std::end(Numeric_Keywords)) continue;
    std::size_t count = 0;
    while (count < key->Most && k + 1 + count < w.size() && !Numbers(w[k + 1 + count], 1).empty()) ++count;
    const std::size_t next = k + 1 + count;
    const bool more = count < key->Most && next < w.size() && w[next] != "/" && w[next][0] != '!';
    if (more && !Is_Line_Word(w[next])) return orvl::Not_A_Number_Text(key->Key, w[next]);
    if (count < key->Least)
      return key->Key + std::string(" needs ") + std::to_string(key->Least) + " number" + (key->Least > 1 ? "s" : "");
  }
  return {};
}

/// A word that begins a line only in a CIF: a data block, a loop or a data name.
bool Is_Cif_Word(const std::string& word) {
  const std::string up = orvl::Upper_Case(word);
  return up.rfind("DATA_", 0) == 0 || up == "LOOP_" || up.front() == '_';
}

/// Why the file `name` cannot be shown, naming the line; empty when it can. `text` is the
/// file as read, `lines` its lines.
std::string File_Refusal(const std::string& name, const std::string& text, const std::vector<std::string>& lines,
                         Operator_Lines& operators) {
  const auto at = [&](std::size_t i, const std::string& what) {
    return name + ", line " + std::to_string(i + 1) + ": " + what;
  };
  if (std::string refused = orvl::Nul_Byte_Text_Refusal(text, name); !refused.empty()) return refused;
  const auto binary = std::find_if(text.begin(), text.end(), [](char c) { return Is_Binary_Byte(static_cast<unsigned char>(c)); });
  if (binary != text.end())
    return at(static_cast<std::size_t>(std::count(text.begin(), binary, '\n')), "the line holds bytes that are no text");
  if (std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return Left_Adjusted(l).empty(); }))
    return name + ": the file is empty";
  std::size_t block = npos, first = npos;
  bool keyword = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Left_Adjusted(lines[i].substr(0, Line_Length));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    // A CIF's data names hold the keywords (_cell_length_a, _atom_site_label): read as
    // viewer lines they would give a default cell and no atom.
    const std::string word = Words(line, true).front();
    if (Is_Cif_Word(word)) return at(i, "\"" + word + "\" is CIF, which the viewer does not read: " + Files_Read);
    if (first == npos) first = i;
    keyword = keyword || Is_Viewer_Keyword(word);
    if (const std::string problem = Keyword_Line_Problem(line, operators.Of(i, line)); !problem.empty())
      return at(i, problem);
    if (const std::string problem = Numeric_Keyword_Problem(line); !problem.empty()) return at(i, problem);
    if (block != npos)
      if (const std::string problem = Block_Line_Problem(line); !problem.empty()) return at(i, problem);
    const std::string up = orvl::Upper_Case(line);
    if (up.find("MAG_STRUCTURE") != npos || line[0] == '{') block = i;
    if (up.find("END_MAG_STRUCTURE") != npos || line[0] == '}') block = npos;
  }
  if (block != npos)
    return at(lines.size() - 1, "the file ends inside the magnetic block opened at line " + std::to_string(block + 1));
  if (!keyword && first != npos)
    return at(first, "\"" + Words(Left_Adjusted(lines[first].substr(0, Line_Length)), true).front() +
                         "\" is no keyword of a structure file, nor does any other line begin with one: " + Files_Read);
  return {};
}

void Start_Values(Viewer_Type& v) {
  v.Glyphs.Arrow_Displacement = -0.5f;
  v.Molecule_Mode = false;
  v.Largest_Conn_Distance = 1.9f;
  v.Reader_Messages.clear();
  v.Reader_Error.clear();
  Set_Group_P1(v);
}

void Reset_Model(Viewer_Type& v, Quaternion* view) {
  Set_Default_Box(v);
  Delete_All_Atoms(v);
  Delete_All_Bond_Rules(v);
  Delete_All_Magnetic_Atoms(v);
  Delete_All_Poly_Sets(v);
  Clear_Magnetic_Symmetry(v);
  if (view) *view = {1.0f, 0.0f, 0.0f, 0.0f};
}

std::vector<std::string> Split_Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string l;
  while (orvl::Get_Text_Line(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    for (char& c : l)
      if (c == '\t' || c == '\0') c = ' ';
    lines.push_back(std::move(l));
  }
  return lines;
}

void Read_Lines(Viewer_Type& v, const std::string& name, const std::string& text, Quaternion* view) {
  Reset_Model(v, view);
  Reading r(v, name, Split_Lines(text), view);
  for (std::size_t i = 0; r.Load(i); i = r.at + 1) {
    if (r.line.empty() || r.line[0] == '!' || r.line[0] == '#') continue;
    bool hidden = false;
    Line_Flags(r, hidden);
    View_Keywords(r);
    const bool spaceg = r.Has("SPACEG");
    if (spaceg || r.Has("SPGR")) {
      const std::string symbol = orvl::Trim_Text(Left_Adjusted(r.After(spaceg ? "SPACEG" : "SPGR", Symbol_Length)));
      Set_Group_From_Symbol(v, symbol);
      r.group_given = true;
    }
    if (r.Has("GENR") && !r.genr_done && !r.group_given) {
      const std::vector<orvl::Sym_Op_Type> gens = Collect_Operators(r, "GENR", Max_Generators, "generators");
      Set_Group_From_Symbol(v, "", &gens, false);
      r.genr_done = true;
      continue;
    }
    if (r.Has("SYMM") && !r.symm_done && !r.group_given && !r.in_block) {
      const std::vector<orvl::Sym_Op_Type> ops = Collect_Operators(r, "SYMM", Max_Operators, "symmetry operators");
      Set_Group_From_Symbol(v, "", &ops, true);
      r.symm_done = true;
      continue;
    }
    Object_Keywords(r, hidden);
  }
  if (v.Molecule_Mode) Set_Box_Limits(v, r.lo[0], r.hi[0], r.lo[1], r.hi[1], r.lo[2], r.hi[2]);
  v.Reader_Error = File_Refusal(name, text, r.lines, r.operator_lines);
}

}  // namespace

std::string Blank_Parenthesised(std::string text) {
  for (;;) {
    const std::size_t open = text.find('('), close = text.find(')');
    if (open == npos || close == npos || close < open) return text;
    for (std::size_t i = open; i <= close; ++i) text[i] = ' ';
  }
}

void Read_Viewer_File(Viewer_Type& v, const std::string& name, Quaternion* view, bool continuous) {
  Start_Values(v);
  const std::string path = orvl::Trim_Text(name);
  // A folder opens as a stream of nothing: it is said to be a folder, not an empty file. A
  // name where nothing is may be a file being rewritten, which the opening below waits for.
  if (const std::string refused = orvl::Input_File_Refusal(path, ""); !refused.empty()) {
    v.Reader_Error = refused;
    return;
  }
  // Read whole: a read that fails is told, never taken for the end of the file.
  std::string text;
  bool read = false;
  for (int attempt = 0; attempt < (continuous ? 10 : 1) && !read; ++attempt) read = orvl::Read_Whole_File(path, text);
  if (!read) {
    // A file that is there but could not be read is said with the reason; a link that leads
    // nowhere as what it is.
    if (orvl::Input_File_Problem(path).empty()) {
      v.Reader_Error = orvl::Fortran_Io_Message();
    } else {
      v.Reader_Error = orvl::Input_File_Refusal(path, path + ": the file cannot be opened");
      if (v.Reader_Error.empty()) v.Reader_Error = path + ": the file cannot be opened";
    }
    return;
  }
  Read_Lines(v, path, text, view);
}

void Read_Viewer_Text(Viewer_Type& v, const std::string& name, const std::string& text, Quaternion* view) {
  Start_Values(v);
  Read_Lines(v, name, text, view);
}

}  // namespace vt
