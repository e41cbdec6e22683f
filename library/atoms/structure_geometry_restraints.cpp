// structure_geometry_restraints.cpp
// Distances and angles with standard deviations around every atom, proposed as
// soft restraints: the coordination tables with all their fields, an optional
// listing, the restraints file (DFIX and AFIX lines to paste into a control
// file, symmetry repeats left out) and the geometry loops of a CIF.
#include <algorithm>
#include <cmath>

#include "library/atoms/structure_geometry.hpp"
#include "library/atoms/structure_geometry_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

using geometry_detail::Calc_Columns;
using geometry_detail::Candidate;
using geometry_detail::Empty_Lines;
using geometry_detail::Overwrite;
using geometry_detail::Translation_Text;
using geometry_detail::Write_Angles_Header;
using geometry_detail::Write_Distances_Header;

// Width to which the restraint, DFIX and AFIX texts are padded while they are built.
constexpr std::size_t Line_Length = 132;
// Applies to the distance restraints and the AFIX lines alike; past it, Store_Line overwrites the
// last entry instead of growing the list.
constexpr std::size_t Max_Restraints = 3500;
// Once this many bonds or angles are held, further ones are dropped, and the lines already stored
// stay as they are.
constexpr std::size_t Max_Bonds = 1500;
constexpr std::size_t Max_Angles = 6000;
constexpr double Degrees_Per_Radian = 57.29577951308232;

const std::string Cif_Rule = "#=============================================================================#";

/// A 6-character name of a label: one leading blank for 2 to 5 characters, two for one.
std::string Display_Name(std::string_view label) {
  // "O" becomes two blanks, O and three blanks; "Fe1" becomes a blank, Fe1 and two blanks. Six or
  // more characters are cut to six, so the listing columns keep their place.
  const std::string t = Trim_Text(label);
  if (t.size() == 1) return Pad_Text("  " + t, 6);
  if (t.size() <= 5) return Pad_Text(" " + t, 6);
  return t.substr(0, 6);
}

/// The value(sigma) text of 20 characters.
std::string Value_Text(float value, float sigma) {
  // The fixed 20 characters let callers cut a field of constant width, such as the first 12,
  // whatever the length of the number.
  std::string t;
  SetNum_Std(value, sigma, t, 20);
  return Pad_Text(t, 20);
}

// Trimmed because the code is joined directly to the end of an atom label in the DFIX and AFIX
// lines.
std::string Symmetry_Code(int32_t op, const Atom_Vector& t) {
  std::string code;
  Write_Symmetry_Code(op, t, code);
  return Trim_Text(code);
}

/// The CIF site code " nnn_klm" (operator, then the translation plus 5), 12 characters.
std::string Cif_Site_Code(int32_t op, const Atom_Vector& t) {
  // Operator 3 with translation (1, 0, -1) gives "3_654" after the leading blanks. Each shifted
  // component has a single digit, which covers translations from -5 to 4.
  return Pad_Text(Fortran_Write("(a,i3,a,3i1)", " ", op, "_", Nint(t[0] + 5.0f), Nint(t[1] + 5.0f), Nint(t[2] + 5.0f)),
                  12);
}

/// A list of at most `capacity` lines in which a full list keeps its last place for the newest line.
void Store_Line(std::vector<std::string>& list, std::string line, std::size_t capacity) {
  // The capacity must be at least 1, since a full list is changed through its last element. With
  // 3500 lines held, the next one replaces number 3500 and the size stays the same.
  if (list.size() < capacity) {
    list.push_back(std::move(line));
  } else {
    list.back() = std::move(line);
  }
}

/// One accepted neighbour of the central atom.
struct Neighbour_Slot {
  int32_t atom = 0;         // number of the atom it is an image of
  int32_t op = 0;           // operator number
  Atom_Vector x1{};         // its position
  Atom_Vector sigma{};      // the Pos_Sigma of its atom
  // The symmetry codes are formed from t together with the operator number, while the restraint
  // and help lines print full_t, which already contains the operator's own translation.
  Atom_Vector t{};          // its whole lattice translation
  Atom_Vector full_t{};     // t plus the operator's translation
  // Distance from the central atom and its standard deviation.
  float d = 0.0f;
  float sd = 0.0f;
  std::string name;         // display name
};

/// Everything one call works with.
struct Restraints_Run {
  // The three arguments are kept as references, so they must outlive the run.
  Restraints_Run(const Cell_Type& c, const Space_Group_Type& g, const Atom_Site_List_Type& a)
      : cell(c), group(g), atoms(a) {}
  const Cell_Type& cell;
  const Space_Group_Type& group;
  const Atom_Site_List_Type& atoms;
  float dmax = 0.0f;
  float dangl = 0.0f;
  // Distances beyond this get no restraint line, but they still enter the tables, the listing and
  // the CIF bonds.
  float restraint_dmax = 0.0f;
  // Smallest angle proposed as a restraint; the CIF angles have their own constant bound of 45
  // degrees.
  float min_angle = 45.0f;
  int32_t listing_unit = 0;   // 0: no listing
  int32_t restraints_unit = 0;
  int32_t cif_unit = 0;
  bool restraints = false;
  bool cif = false;
  Orth_Derivatives derm{};
  // Rotation number of each operator, at operator number minus 1. It is filled only when the
  // restraints file is open, so code that reads it must run under the restraints flag.
  std::vector<int32_t> itnum;
  // restraint_lines and dfix_lines go in step: the same index in both describes the same distance.
  // The lists are kept in memory because their totals are printed ahead of their lines.
  std::vector<std::string> restraint_lines, dfix_lines, afix_lines, bond_lines, angle_lines;
};

// ---------------------------------------------------------------------------
// Restraints file and CIF blocks
// ---------------------------------------------------------------------------
void Write_Restraints_Header(int32_t u) {
  Write_Record(u, " FILE with lines for soft distance and angle constraints (restraints).");
  Write_Record(u, " It is intended to help editing PCR files with restraints by pasting, ");
  Write_Record(u, " after correcting the values as wished, to the appropriate lines.  ");
  Write_Record(u, " Lines with repeated identical distances have been excluded because symmetry ");
  Write_Record(u, " already force a hard constraint.");
  Write_Record(u, " Accidental coincidences have also been excluded, check that in list of distances! ");
  Empty_Lines(u, 1);
  Write_Record(u, " Warning! ");
  Write_Record(u, " Symmetry constrained angles have not been eliminated,");
  Write_Record(u, " this has to be performed by hand!");
  Empty_Lines(u, 1);
}

// Runs after the last atom, when the lists are complete. The number of distance restraints is
// taken from restraint_lines for both headings, which holds because each such line has one DFIX
// line.
void Write_Restraints_Final(const Restraints_Run& r) {
  const int32_t u = r.restraints_unit;
  Empty_Lines(u, 1);
  Write_Record(u, Fortran_Write("(a,i5)", "=> Total number of independent distances: ",
                                static_cast<int32_t>(r.restraint_lines.size())));
  Write_Record(u, "   List of possible restraints: ");
  Empty_Lines(u, 1);
  Write_Record(u, " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA");
  for (const auto& l : r.restraint_lines) Write_Record(u, "  " + Trim_Text(l));
  Empty_Lines(u, 1);
  Write_Record(u, "   ========================================= ");
  Write_Record(u, "   List of possible restraints in QKD format ");
  Write_Record(u, "   ========================================= ");
  Empty_Lines(u, 2);
  Write_Record(u, Fortran_Write("(a,i5)", "=> Total number of independent distance restraints: ",
                                static_cast<int32_t>(r.restraint_lines.size())));
  for (const auto& l : r.dfix_lines) Write_Record(u, Trim_Text(l));
  Empty_Lines(u, 1);
  Write_Record(u, Fortran_Write("(a,i5)", "=> Total number of possible angle restraints: ",
                                static_cast<int32_t>(r.afix_lines.size())));
  for (const auto& l : r.afix_lines) Write_Record(u, Trim_Text(l));
}

// Written before the search starts, so the cell and symmetry part is in the output even when the
// search fails later.
void Write_Cif_Head(const Restraints_Run& r) {
  const int32_t u = r.cif_unit;
  const Space_Group_Type& g = r.group;
  Write_Record(u, " ");
  Write_Record(u, Cif_Rule);
  Write_Record(u, "#                      UNIT CELL INFORMATION                                  #");
  Write_Record(u, Cif_Rule);
  Write_Record(u, "_symmetry_cell_setting                " + Trim_Text(g.Crystal_System));
  Write_Record(u, "_symmetry_space_group_name_H-M       '" + Trim_Text(g.HM_Symbol) + "'");
  Write_Record(u, "_symmetry_space_group_name_Hall      '" + Trim_Text(g.Hall_Symbol) + "'");
  Write_Record(u, " ");
  Write_Record(u, "loop_");
  Write_Record(u, "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  // Multiplicity may exceed the operator texts held, so the smaller number bounds the loop.
  const int32_t m = std::min(g.Multiplicity, static_cast<int32_t>(g.Op_Texts.size()));
  for (int32_t j = 1; j <= m; ++j) Write_Record(u, "'" + Trim_Text(g.Op_Texts[Slot(j)]) + "'");
  Write_Record(u, " ");
  Write_Record(u, Cif_Rule);
  Write_Record(u, "#                       MOLECULAR GEOMETRY                                    #");
  Write_Record(u, Cif_Rule);
}

void Write_Cif_Loops(const Restraints_Run& r) {
  const int32_t u = r.cif_unit;
  // A CIF loop_ header must be followed by values, so an empty list writes no header at all. The
  // order of the items must match the order in which Add_Bond_Line joins its fields.
  if (!r.bond_lines.empty()) {
    for (const char* item : {"loop_", "   _geom_bond_atom_site_label_1", "   _geom_bond_atom_site_label_2",
                             "   _geom_bond_distance", "   _geom_bond_site_symmetry_2", "   _geom_bond_publ_flag"})
      Write_Record(u, item);
    for (const auto& l : r.bond_lines) Write_Record(u, Trim_Text(l));
  }
  if (!r.angle_lines.empty()) {
    Empty_Lines(u, 1);
    // The same rule ties these items to the fields of Add_Cif_Angle: three labels, the angle, the
    // codes of the first and third atom, and the flag.
    for (const char* item : {"loop_", "   _geom_angle_atom_site_label_1", "   _geom_angle_atom_site_label_2",
                             "   _geom_angle_atom_site_label_3", "   _geom_angle", "   _geom_angle_site_symmetry_1",
                             "   _geom_angle_site_symmetry_3", "   _geom_angle_publ_flag"})
      Write_Record(u, item);
    for (const auto& l : r.angle_lines) Write_Record(u, Trim_Text(l));
  }
}

// ---------------------------------------------------------------------------
// Distances
// ---------------------------------------------------------------------------
void Write_Distance_Line(const Restraints_Run& r, int32_t i, const std::string& n0, const Neighbour_Slot& s) {
  std::string line = Fortran_Write("(a,3i4,6a,3f8.4,2a)", " ", i, s.atom, s.op, "  (", n0, ")-(", s.name, "):",
                                   Value_Text(s.d, s.sd).substr(0, 12), s.x1, "  ", Translation_Text(s.t));
  // The padded translation text begins at column 72 and runs past 85, so the operator symbol
  // covers its tail and 13 columns remain for the translation.
  Overwrite(line, 85, geometry_detail::Operator_Symbol(r.group, s.op));
  Write_Record(r.listing_unit, line);
}

/// The restraint line of a distance, unless an equal distance of the same label
/// pair (either order) is stored already; with its DFIX line.
void Add_Distance_Restraint(Restraints_Run& r, const Atom_Site_Type& centre, const Atom_Site_Type& other,
                            const Neighbour_Slot& s) {
  // The fixed columns matter because the line is compared by position afterwards: labels at 1 to 4
  // and 7 to 10, distance and sigma from column 51. Padding to the full width keeps those
  // substrings within the text.
  const std::string line =
      Pad_Text(Fortran_Write("(a4,2x,a4,i5,3f10.5,5x,2f7.4)", Pad_Text(centre.Label, 4), Pad_Text(other.Label, 4),
                             r.itnum[Slot(s.op)], s.full_t, s.d, s.sd),
               Line_Length);
  // The tail starts at the distance, so the rotation number and translation do not take part in
  // the comparison.
  const std::string_view l1 = std::string_view(line).substr(0, 4), l2 = std::string_view(line).substr(6, 4),
                         tail = std::string_view(line).substr(50);
  // Equality is judged on the printed text: 1.95432 and 1.95434 both read 1.9543 and count as the
  // same distance if their printed sigmas agree too. Labels are compared on four characters, in
  // either order, so the bond found again from its other end is dropped.
  for (auto it = r.restraint_lines.rbegin(); it != r.restraint_lines.rend(); ++it) {
    const std::string_view c(*it);
    if (c.substr(50) != tail) continue;
    if ((c.substr(0, 4) == l1 && c.substr(6, 4) == l2) || (c.substr(0, 4) == l2 && c.substr(6, 4) == l1)) return;
  }
  Store_Line(r.restraint_lines, line, Max_Restraints);
  // The symmetry code is added after trimming so that it follows the second label without a blank.
  const std::string dfix = Trim_Text(Pad_Text(Fortran_Write("(a,2f9.5,4a)", "DFIX ", s.d, s.sd, "  ",
                                                            Trim_Text(centre.Label), "  ", Trim_Text(other.Label)),
                                              Line_Length)) +
                           Symmetry_Code(s.op, s.t);
  // The DFIX line takes the place of its restraint line.
  if (r.dfix_lines.size() < r.restraint_lines.size()) {
    // The restraint line was stored just before, so a shorter DFIX list means that a line was
    // appended there and one is due here too.
    r.dfix_lines.push_back(dfix);
  } else {
    // The restraint list was full and its last line was replaced, so the DFIX line at the same
    // index is replaced as well and the two lists stay paired.
    r.dfix_lines[r.restraint_lines.size() - 1] = dfix;
  }
}

void Add_Bond_Line(Restraints_Run& r, const Atom_Site_Type& centre, const Atom_Site_Type& other,
                   const Neighbour_Slot& s) {
  // The closing question mark is the CIF sign for an unknown value and fills the publication flag.
  r.bond_lines.push_back(Pad_Text(centre.Label, 4) + "  " + Pad_Text(other.Label, 4) + " " +
                         Value_Text(s.d, s.sd).substr(0, 12) + Trim_Text(Cif_Site_Code(s.op, s.t)) + " ?");
}

// ---------------------------------------------------------------------------
// Angles
// ---------------------------------------------------------------------------
/// The three angles of a triangle (centre, s1, s2) with their standard deviations.
struct Triangle {
  // Distance between the two neighbours, the side opposite the central atom, and its standard
  // deviation.
  float dab = 0.0f, sab = 0.0f;
  float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;     // at the centre, at s2, at s1
  float sa1 = 0.0f, sa2 = 0.0f, sa3 = 0.0f;
};

// The three side lengths are divisors, so they must not be zero; Angles_Of_Atom rejects such pairs
// before calling.
Triangle Solve_Triangle(const Neighbour_Slot& p, const Neighbour_Slot& q, float dab, float sab) {
  Triangle t;
  t.dab = dab;
  t.sab = sab;
  const float da = p.d, db = q.d, sa = p.sd, sb = q.sd;
  // Cosine rule divided through by the two sides that meet at the vertex: with p.d = 3, q.d = 4
  // and dab = 5 the cosine is 0, which gives 90 degrees.
  t.a1 = Acos_Deg_sp(((da / db + db / da) - dab * dab / da / db) * 0.5f);
  t.a2 = Acos_Deg_sp(((dab / db + db / dab) - da * da / dab / db) * 0.5f);
  t.a3 = 180.0f - t.a1 - t.a2;
  // Combines three error terms as the root of their squares and converts the result from radians
  // to degrees.
  auto deg = [](float x, float y, float z) {
    return static_cast<float>(Degrees_Per_Radian * std::sqrt(x * x + y * y + z * z));
  };
  // The sigma of the side opposite the angle is scaled by that side over the product of the other
  // two, whose own errors enter as relative ones. With all sides 2 and all sigmas 0.002 each term
  // is 0.001, and the result is about 0.099 degrees.
  t.sa1 = deg(sab * dab / da / db, sa / da, sb / db);
  t.sa2 = deg(sa * da / db / dab, sab / dab, sb / db);
  // a3 comes from the 180 degree sum, but its sigma is formed directly from the sides, with q.d as
  // the opposite one.
  t.sa3 = deg(sb * db / da / dab, sa / da, sab / dab);
  return t;
}

void Write_Angle_Lines(int32_t u, const std::string& n0, const Neighbour_Slot& p, const Neighbour_Slot& q,
                       const Triangle& t) {
  const std::string& n1 = p.name;
  const std::string& n2 = q.name;
  Empty_Lines(u, 1);
  // Each title and value is cut to 21 characters together, so the three distances stay in fixed
  // columns.
  Write_Record(u, "     Atm-1   Atm-2   Atm-3           " + (" d12 =" + Value_Text(p.d, p.sd)).substr(0, 21) +
                      ("  d23 =" + Value_Text(q.d, q.sd)).substr(0, 21) +
                      ("   d13 =" + Value_Text(t.dab, t.sab)).substr(0, 21));
  // The middle name is the vertex, so a1 stands at the centre, a2 at the second neighbour and a3
  // at the first.
  Write_Record(u, "    (" + n1 + ")-(" + n0 + ")-(" + n2 + "):" + Value_Text(t.a1, t.sa1).substr(0, 12));
  Write_Record(u, "    (" + n0 + ")-(" + n2 + ")-(" + n1 + "):" + Value_Text(t.a2, t.sa2).substr(0, 12));
  Write_Record(u, "    (" + n0 + ")-(" + n1 + ")-(" + n2 + "):" + Value_Text(t.a3, t.sa3).substr(0, 12));
  Write_Record(u, Fortran_Write("(3a,3f9.5,3a,3f9.5)", "         (", n1, ") :", p.x1, "  (", n2, ") :", q.x1));
}

/// One proposed angle restraint: the three atom fields of its help line, the
/// first neighbour named in it, and its AFIX line.
struct Angle_Candidate {
  std::array<std::string, 3> fields;
  // Both pointers refer to elements of the caller's slot list, which must not change while
  // candidates are in use.
  const Neighbour_Slot* first;
  const Neighbour_Slot* other;
  float angle;
  float sigma;
  std::string afix;
};

// True when the operator has rotation number 1 and no translation is left. The absolute values are
// summed so that (0.5, -0.5, 0) does not cancel to zero. Such a neighbour can be named without a
// symmetry code.
bool At_Own_Position(const Restraints_Run& r, const Neighbour_Slot& s) {
  return r.itnum[Slot(s.op)] == 1 &&
         std::fabs(s.full_t[0]) + std::fabs(s.full_t[1]) + std::fabs(s.full_t[2]) < 0.001f;
}

// The end is trimmed so that a symmetry code added by the caller joins the last label.
std::string Afix_Start(float angle, float sigma, const std::string& atoms_text) {
  return Trim_Text(Pad_Text(Fortran_Write("(a,2f9.3,a)", "AFIX ", angle, sigma, atoms_text), Line_Length));
}

// Builds up to four proposals from one triangle, with the vertex in the middle. The first atom of
// an AFIX line carries no symmetry code, so it has to be the centre or a neighbour at its own
// position.
std::vector<Angle_Candidate> Angle_Candidates(const Restraints_Run& r, const Atom_Site_Type& centre,
                                              const Neighbour_Slot& p, const Neighbour_Slot& q, const Triangle& t) {
  const std::string label = Trim_Text(centre.Label);
  const std::string label6 = Pad_Text(centre.Label, 6);
  const std::string n1 = Trim_Text(p.name), n2 = Trim_Text(q.name);
  const std::string c1 = Symmetry_Code(p.op, p.t), c2 = Symmetry_Code(q.op, q.t);
  std::vector<Angle_Candidate> out;
  // The angle at p: the centre comes first, and both neighbours can carry their codes.
  if (t.a3 >= r.min_angle)
    out.push_back({{label6, p.name, q.name}, &p, &q, t.a3, t.sa3,
                   Afix_Start(t.a3, t.sa3, "  " + label + " " + n1) + c1 + " " + n2 + c2});
  if (t.a2 >= r.min_angle)
    out.push_back({{label6, q.name, p.name}, &q, &p, t.a2, t.sa2,
                   Afix_Start(t.a2, t.sa2, "  " + label + " " + n2) + c2 + " " + n1 + c1});
  // The angle at the centre needs a neighbour as first atom, so it is proposed only if that
  // neighbour is unmoved. When both are, the same angle is given in both directions; when neither
  // is, no line is made for it.
  if (t.a1 >= r.min_angle && At_Own_Position(r, p))
    out.push_back({{Adjust_Left(p.name), label6, q.name}, &p, &q, t.a1, t.sa1,
                   Afix_Start(t.a1, t.sa1, " " + n1 + "  " + label) + " " + n2 + c2});
  if (t.a1 >= r.min_angle && At_Own_Position(r, q))
    out.push_back({{Adjust_Left(q.name), Pad_Text(" " + label.substr(0, 5), 6), p.name}, &q, &p, t.a1, t.sa1,
                   Afix_Start(t.a1, t.sa1, " " + n2 + "  " + label) + " " + n1 + c1});
  return out;
}

// Leaves out an AFIX line that repeats a stored one, unless unchecked is set.
void Store_Afix(std::vector<std::string>& list, const std::string& line, bool unchecked) {
  if (!unchecked) {
    const std::size_t u = line.find('_');
    // The key ends with the first underscore, or with the last non-blank character if there is
    // none. Two lines that agree in angle, sigma and names up to that underscore count as repeats
    // even if the text after it differs.
    const std::size_t p = u == std::string::npos ? Len_Trim(line) : u + 1;
    const std::string key = line.substr(0, p);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (Pad_Text(*it, p) == Pad_Text(key, p)) return;
  }
  Store_Line(list, line, Max_Restraints);
}

void Add_Angle_Restraints(Restraints_Run& r, const Atom_Site_Type& centre, const Neighbour_Slot& p,
                          const Neighbour_Slot& q, const Triangle& t) {
  // Read before the loop, since the first stored line makes the list non-empty. The candidates of
  // the first triangle to yield any are therefore all stored without being compared with one
  // another.
  const bool unchecked = r.afix_lines.empty();
  for (const Angle_Candidate& c : Angle_Candidates(r, centre, p, q, t)) {
    // The help line goes straight to the file for every candidate, including those whose AFIX line
    // Store_Afix then leaves out.
    Write_Record(r.restraints_unit,
                 Fortran_Write("(3(a6,1x),i3,i4,1x,3f8.4,1x,3f8.4,2f7.2)", c.fields[0], c.fields[1], c.fields[2],
                               r.itnum[Slot(c.first->op)], r.itnum[Slot(c.other->op)], c.first->full_t,
                               c.other->full_t, c.angle, c.sigma));
    Store_Afix(r.afix_lines, c.afix, unchecked);
  }
}

void Add_Cif_Angle(Restraints_Run& r, const std::string& n0, const Neighbour_Slot& p, const Neighbour_Slot& q,
                   const Triangle& t) {
  // Only the two outer atoms get a site code, in the order of the labels; the central atom is
  // taken where the atom list places it.
  r.angle_lines.push_back(p.name.substr(0, 4) + " " + n0.substr(0, 4) + " " + q.name +
                          Value_Text(t.a1, t.sa1).substr(0, 12) + " " + Trim_Text(Cif_Site_Code(p.op, p.t)) + " " +
                          Trim_Text(Cif_Site_Code(q.op, q.t)) + " ?");
}

// Expects the complete slot list of one atom, since a pair can join images of different atoms.
// Each pair is solved once and the triangle is shared by the listing, the restraints and the CIF.
void Angles_Of_Atom(Restraints_Run& r, const Atom_Site_Type& centre, const std::string& n0,
                    const std::vector<Neighbour_Slot>& slots) {
  if (r.restraints)
    Write_Record(r.restraints_unit,
                 "=> Help for possible angle restraints around atom " + Pad_Text(centre.Label, Atom_Label_Length));
  if (r.listing_unit) Write_Angles_Header(r.listing_unit, n0, centre.Pos);
  // The lower bound keeps near-zero distances out of the divisions in Solve_Triangle.
  auto in_range = [&](const Neighbour_Slot& s) { return s.d >= 0.001f && s.d <= r.dangl; };
  for (std::size_t s1 = 0; s1 < slots.size(); ++s1) {
    if (!in_range(slots[s1])) continue;
    for (std::size_t s2 = s1 + 1; s2 < slots.size(); ++s2) {
      if (!in_range(slots[s2])) continue;
      const Neighbour_Slot& p = slots[s1];
      const Neighbour_Slot& q = slots[s2];
      float dab = 0.0f, sab = 0.0f;
      // The two neighbour positions and their atoms' sigmas give the third side in the same way as
      // the distances from the centre.
      Distance_And_Sigma(r.cell, r.derm, p.x1, q.x1, p.sigma, q.sigma, dab, sab);
      // Two neighbours on one place form no triangle, and dab is a divisor in the angles that
      // follow.
      if (dab < 0.0001f) continue;
      const Triangle t = Solve_Triangle(p, q, dab, sab);
      if (r.listing_unit) Write_Angle_Lines(r.listing_unit, n0, p, q, t);
      if (r.restraints) Add_Angle_Restraints(r, centre, p, q, t);
      // The CIF takes only the angle at the centre, and only above a constant 45 degrees, whatever
      // min_angle is.
      if (r.cif && r.angle_lines.size() < Max_Angles && t.a1 > 45.0f) Add_Cif_Angle(r, n0, p, q, t);
    }
  }
}

// ---------------------------------------------------------------------------
// The search
// ---------------------------------------------------------------------------
/// The neighbours of atom i; false when they exceed the room of the tables.
bool Search_Atom(Restraints_Run& r, int32_t i, int32_t max_neighbours, const geometry_detail::Neighbour_Scan& scan,
                 std::vector<Neighbour_Slot>& slots, std::vector<Atom_Vector>& accepted) {
  // The tables are global and are written while the search goes on, so Allocate_Coordination_Info
  // must have sized them for max_neighbours beforehand.
  Coordination_Info_Type& ci = Coordination_Info;
  const Atom_Site_Type& centre = r.atoms.Atoms[Slot(i)];
  const Atom_Vector x0 = centre.Pos;
  const std::string n0 = Display_Name(centre.Label);
  if (r.listing_unit) Write_Distances_Header(r.listing_unit, r.dmax, n0, x0, Calc_Columns);
  slots.clear();
  const int32_t col = i - 1;
  const auto n = static_cast<int32_t>(atoms_detail::Held_Atoms(r.atoms));
  // The search goes over the operators of the full multiplicity, not the reduced set, which is why
  // the scan used here is given no centring vectors.
  const int32_t nop = std::min(r.group.Multiplicity, static_cast<int32_t>(r.group.Sym_Ops.size()));
  for (int32_t k = 1; k <= n; ++k) {
    const Atom_Site_Type& other = r.atoms.Atoms[Slot(k)];
    const std::string nk = Display_Name(other.Label);
    const bool ok = geometry_detail::Scan_Images(
        scan, x0, nop, [&](int32_t j) { return Apply_Sym_Op(r.group.Sym_Ops[Slot(j)], other.Pos); }, accepted,
        [&](int32_t j, const Atom_Vector& t, const Atom_Vector&, const Atom_Vector& x1) {
          // The distance alone first (as Distance_And_Sigma forms it): the sigma is
          // only worth propagating for the candidates that are kept.
          const float d_test = Norm(Multiply(r.cell.Cr_Orth_cel, Sub(x1, x0)));
          // The lower bound drops the central atom itself, found at distance 0 when k equals i.
          if (d_test > r.dmax || d_test < 0.001f) return Candidate::Rejected;
          float d = 0.0f, sd = 0.0f;
          Distance_And_Sigma(r.cell, r.derm, x0, x1, centre.Pos_Sigma, other.Pos_Sigma, d, sd);
          // Tested before any table is written: slots.size() is the index of the next slot, so it
          // must stay below max_neighbours.
          if (static_cast<int32_t>(slots.size()) >= max_neighbours) return Candidate::Abort;
          const auto slot = static_cast<int32_t>(slots.size());
          // The operator's translation is added to the lattice translation here, so later steps
          // can print the total shift without going back to the group.
          Neighbour_Slot s{k, j, x1, other.Pos_Sigma, t, Add(t, r.group.Sym_Ops[Slot(j)].Translation), d, sd, nk};
          ci.Neighbour_Distance(slot, col) = d;
          ci.Neighbour_Distance_Sigma(slot, col) = sd;
          ci.Neighbour_Atom(slot, col) = k;
          ci.Neighbour_Operator(slot, col) = j;
          ci.Neighbour_Translation(slot, col) = t;
          if (r.listing_unit) Write_Distance_Line(r, i, n0, s);
          // Distances are offered in the order they are found, so the first of several equal ones
          // is the one kept in the file.
          if (r.restraints && d <= r.restraint_dmax) Add_Distance_Restraint(r, centre, other, s);
          if (r.cif && r.bond_lines.size() < Max_Bonds) Add_Bond_Line(r, centre, other, s);
          // The move comes last because it empties the name of s, which the listing line above
          // still needs.
          slots.push_back(std::move(s));
          return Candidate::Accepted;
        });
    if (!ok) {
      // The count of this atom is not set on this path and its angles are not made, though the
      // slots already written stay in the tables.
      Set_Structure_Geometry_Error(" => Too many distances around atom: " + n0);
      return false;
    }
  }
  ci.Neighbour_Count[Slot(i)] = static_cast<int32_t>(slots.size());
  if (r.dangl > 0.001f) Angles_Of_Atom(r, centre, n0, slots);
  return true;
}

}  // namespace

// Prepares the shared run, opens the outputs asked for, searches atom by atom and then writes what
// needs complete lists. Each output is optional and independent of the others; the coordination
// tables are filled in every case.
void Write_Distance_Angle_Restraints(float dmax, float dangl, const Cell_Type& cell, const Space_Group_Type& group,
                                     const Atom_Site_List_Type& atoms, std::optional<int32_t> unit,
                                     std::optional<int32_t> restraints_unit, std::optional<int32_t> cif_unit,
                                     std::optional<std::string_view> file_name, std::optional<float> restraint_dmax,
                                     std::optional<float> min_angle) {
  Restraints_Run r(cell, group, atoms);
  r.dmax = dmax;
  r.dangl = dangl;
  // Without a separate limit, every distance within dmax can become a restraint.
  r.restraint_dmax = restraint_dmax.value_or(dmax);
  r.min_angle = min_angle.value_or(45.0f);
  r.listing_unit = unit && *unit >= 1 ? *unit : 0;
  Clear_Structure_Geometry_Error();

  int32_t max_neighbours = 0;
  // Also sets max_neighbours, the number of slots per atom that Search_Atom must not exceed.
  Allocate_Coordination_Info(atoms.Atom_Count, group.Multiplicity, dmax, max_neighbours);
  // The derivatives must belong to the Cartesian frame the cell's matrix is in.
  Get_Deriv_Orth_Cell(cell, r.derm, cell.CarType.empty() ? std::string_view("A") : std::string_view(cell.CarType));

  if (restraints_unit) {
    const std::string name = file_name ? Trim_Text(*file_name) : std::string("ORVL_Restraints.tpcr");
    // Replace means that an existing file of this name is overwritten. The restraints flag is set
    // only once the file is open, so after a failure none of the later steps writes to the unit.
    if (Open_Unit(*restraints_unit, name, Unit_Status::Replace, Unit_Action::Write) == Iostat_OK) {
      r.restraints = true;
      r.restraints_unit = *restraints_unit;
      Write_Restraints_Header(r.restraints_unit);
    } else {
      // A file that cannot be written is reported, not lost in silence; the tables,
      // the listing and the CIF block are made all the same.
      Set_Structure_Geometry_Error(" => " + Fortran_Io_Message());
    }
  }
  // Must be ready before the first atom is searched, because the restraint lines look up the
  // rotation number by operator. Hexagonal axes use the reference numbers 25 to 36, other axes 1
  // to 24.
  if (r.restraints) {
    r.itnum.assign(std::max<std::size_t>(group.Sym_Ops.size(), 1), 0);
    for (std::size_t j = 0; j < group.Sym_Ops.size(); ++j) {
      if (group.Hexagonal_Axes)
        Rotation_Indices_In_Reference(group.Sym_Ops[j].Rotation, 25, 36, r.itnum[j]);
      else
        Rotation_Indices_In_Reference(group.Sym_Ops[j].Rotation, 1, 24, r.itnum[j]);
    }
  }
  // The CIF unit is neither opened nor closed here, so the caller must have it ready for writing.
  if (cif_unit) {
    r.cif = true;
    r.cif_unit = *cif_unit;
    Write_Cif_Head(r);
  }

  const auto scan = geometry_detail::Make_Scan(dmax, cell, [](float x) { return Nint(x + 2.5f); });
  // The tables have one column per atom, so their atom count bounds the loop as well as the atoms
  // really held.
  const auto n = static_cast<int32_t>(std::min(atoms_detail::Held_Atoms(atoms),
                                               static_cast<std::size_t>(std::max(Coordination_Info.Atom_Count, 0))));
  std::vector<Neighbour_Slot> slots;
  std::vector<Atom_Vector> accepted;
  // Both lists are reused for every atom; reserving once avoids repeated growth during the search.
  slots.reserve(static_cast<std::size_t>(std::max(max_neighbours, 0)));
  accepted.reserve(static_cast<std::size_t>(std::max(max_neighbours, 0)) + 1);
  for (int32_t i = 1; i <= n; ++i) {
    // A failure ends the whole run: the closing lists of the restraints file and the CIF loops are
    // not written, and later atoms are not searched.
    if (!Search_Atom(r, i, max_neighbours, scan, slots, accepted)) {
      // What was written stays on disk; the unit stays open for the caller.
      if (r.restraints) Flush_Unit(r.restraints_unit);
      return;
    }
  }
  if (r.restraints) {
    Write_Restraints_Final(r);
    // Buffered output can still fail when the unit is closed, so that result is reported too.
    if (Close_Unit(r.restraints_unit) != Iostat_OK) Set_Structure_Geometry_Error(" => " + Fortran_Io_Message());
  }
  // Independent of the restraints file, so the loops are written even if that file could not be
  // opened or closed.
  if (r.cif) Write_Cif_Loops(r);
}

}  // namespace orvl
