// magnetic_structure_files_mcif.cpp
// The reader of magnetic CIF files: a line-oriented reader of the items and loops of the
// magnetic CIF dictionary that describe a commensurate magnetic structure (group and its
// operators, parent group and transformations, cell, representations, propagation
// vectors, magnetic atoms with their moments, moment constraints and atom types).
// Items are read one a line. A loop's item names are the lines that follow its "loop_";
// its rows, one a line, run to the next item, loop or data block, whatever blank lines
// stand between them; its columns are found by their item names, in the file's order. A
// category given as items outside a loop is the loop of one row it is.
// The operators read, centring copies included, must form a group.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "library/magnetic/magnetic_structure_files.hpp"
#include "library/formats/structure_files.hpp"
#include "library/magnetic/magnetic_symmetry.hpp"
// The helpers the magnetic-symmetry module shares among its sources, these readers included.
#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/cif_names.hpp"
#include "library/text/cif_numbers.hpp"
#include "library/text/cif_tokens.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace magnetic_detail;

namespace {

constexpr std::size_t Line_Length = 132;
constexpr float Eight_Pi2 = 78.956833f;
/// The operators of a group in a magnetic cell eight times the conventional cell of the
/// largest groups, listed in full.
constexpr int32_t Max_Mcif_Operators = 3072;
/// Translations are told apart on a grid of 1/5040 of the cell, which holds the fractions
/// of every denominator up to 10 and of 12, 14, 15, 16, 18, 20, 21 and 24 exactly.
constexpr double Translation_Grid = 5040.0;

/// Q: a value in quotes or apostrophes loses its first and last non-blank characters.
std::string Unquoted(std::string v) {
  v = Trim_Text(Adjust_Left(v));
  if (!v.empty() && (v[0] == '"' || v[0] == '\'')) v = Trim_Text(Adjust_Left(v.size() >= 2 ? v.substr(1, v.size() - 2) : ""));
  return v;
}

/// B: every blank taken out (applied only to a value that is not empty).
std::string Without_Blanks(const std::string& v) { return v.empty() ? v : Trim_Text(Remove_Blanks(v)); }

/// The first word of a left-adjusted line, in lower case.
std::string Lower_Word(std::string_view line) { return Lower_Case(line.substr(0, line.find(' '))); }

/// A blank line, or a comment ("#", or "!" as the system's own files write them).
bool Passed_Over(std::string_view left_adjusted) {
  return left_adjusted.empty() || left_adjusted[0] == '#' || left_adjusted[0] == '!';
}

/// The first word of a line that starts an item, a loop or a data block, and so ends
/// the rows of a loop.
bool Ends_Rows(const std::string& word) {
  return word[0] == '_' || word == "loop_" || word == "stop_" || word.starts_with("data_") ||
         word.starts_with("save_") || word.starts_with("global_");
}

/// The values of a loop row as CIF separates them: blanks stand between values; a value
/// that begins with a quote runs to the same quote before a blank or the end of the line
/// and loses its quotes; a list in square brackets is one value; a "#" outside a value
/// begins a comment.
std::vector<std::string> Row_Values(std::string_view s) {
  std::vector<std::string> values;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    if (s[i] == '#') break;
    std::size_t j = i + 1;
    if (s[i] == '\'' || s[i] == '"') {
      while (j < n && !(s[j] == s[i] && (j + 1 == n || s[j + 1] == ' '))) ++j;
      values.emplace_back(s.substr(i + 1, std::min(j, n) - i - 1));
      i = j + 1;
      continue;
    }
    for (int32_t depth = s[i] == '[' ? 1 : 0; j < n && depth > 0; ++j) depth += s[j] == '[' ? 1 : s[j] == ']' ? -1 : 0;
    while (j < n && s[j] != ' ') ++j;
    values.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return values;
}

/// One row of a loop: its line, its text (left-adjusted and trimmed) and its values.
struct Loop_Row {
  int32_t Line = 0;
  std::string Text;
  std::vector<std::string> Values;
};

/// One loop of the file: the line of its "loop_" (0 for none), its item names in lower
/// case and its rows. Its columns are found by name in either spelling of the name.
struct Loop_Table {
  int32_t Line = 0;
  std::vector<std::string> Names;
  std::vector<Loop_Row> Rows;

  int32_t Count() const { return static_cast<int32_t>(Rows.size()); }
  /// Column (from 0) of the first name that `accept` takes; -1 when none does.
  template <class F>
  int32_t Find(F accept) const {
    for (std::size_t c = 0; c < Names.size(); ++c)
      if (accept(Names[c])) return static_cast<int32_t>(c);
    return -1;
  }
  /// Column of the first of its names that is one of `names`.
  template <class Names_List>
  int32_t Any_Column(const Names_List& names) const {
    return Find([&](const std::string& n) {
      return std::any_of(names.begin(), names.end(), [&](std::string_view m) { return Same_CIF_Name(n, m); });
    });
  }
  int32_t Column(std::string_view name) const {
    return Find([&](const std::string& n) { return Same_CIF_Name(n, name); });
  }
};

/// The value of a row in column c; empty when the column is absent or the row short.
std::string Value(const Loop_Row& row, int32_t c) {
  return c >= 0 && static_cast<std::size_t>(c) < row.Values.size() ? row.Values[static_cast<std::size_t>(c)]
                                                                   : std::string();
}

/// The columns of operator and centring loops, found by the end of their names in the
/// several spellings of the dictionary's versions.
int32_t Xyz_Column(const Loop_Table& t) {
  return t.Find([](const std::string& n) { return n.ends_with("xyz") && !n.ends_with("mxmymz"); });
}
int32_t Mxmymz_Column(const Loop_Table& t) {
  return t.Find([](const std::string& n) { return n.ends_with("mxmymz"); });
}
int32_t Time_Reversal_Column(const Loop_Table& t) {
  return t.Find([](const std::string& n) { return n.ends_with("timereversal"); });
}

/// Column of the moment component `axis` (0 to 2): "..._crystalaxis_x" or "..._mx".
int32_t Moment_Column(const Loop_Table& t, std::size_t axis) {
  static constexpr std::array<std::string_view, 3> heads{
      "_atom_site_moment_crystalaxis_", "_atom_site_moment.crystalaxis_", "_magnetic_atom_site_moment_crystalaxis_"};
  const std::string x(1, "xyz"[axis]);
  return t.Find([&](const std::string& n) {
    return std::any_of(heads.begin(), heads.end(), [&](std::string_view h) {
      return n.starts_with(h) && (n.substr(h.size()) == x || n.substr(h.size()) == "m" + x);
    });
  });
}

constexpr std::array<std::string_view, 2> Atom_Label_Names{"_atom_site_label", "_magnetic_atom_site_label"};
constexpr std::array<std::string_view, 3> Position_Names{"_atom_site_fract_x", "_atom_site_fract_y",
                                                         "_atom_site_fract_z"};
constexpr std::array<std::string_view, 3> Moment_Label_Names{"_atom_site_moment_label", "_atom_site_moment.label",
                                                             "_magnetic_atom_site_moment_label"};
constexpr std::array<std::string_view, 3> Plain_Operator_Names{
    "_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz", "_space_group_symop.operation_xyz"};

/// What a loop holds, found from any of its item names.
enum class Loop_Kind {
  Other, Superspace, Transforms, Irreps, Vectors, Atom_Types, Constraints,
  Operators_1,  // "_magnetic_space_group_symop_*" and "_space_group_symop_magn_operation.*" forms
  Operators_2,  // "_space_group_symop.magn_*" forms
  Centrings, Atoms, Moments, Plain_Operators
};

Loop_Kind Kind_Of_Name(const std::string& n) {
  auto starts = [&](std::initializer_list<std::string_view> heads) {
    return std::any_of(heads.begin(), heads.end(), [&](std::string_view h) { return n.starts_with(h); });
  };
  // Names of the core dictionary are known in either spelling; the magnetic ones by the
  // forms their dictionary's versions gave them, which tell its loops apart.
  auto is = [&](const auto& names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view m) { return Same_CIF_Name(n, m); });
  };
  if (Contains(n, "magn_ssg")) return Loop_Kind::Superspace;
  if (starts({"_space_group_magn_transforms."})) return Loop_Kind::Transforms;
  if (Same_CIF_Name(n, "_irrep_id")) return Loop_Kind::Irreps;
  if (starts({"_magnetic_propagation_vector"})) return Loop_Kind::Vectors;
  if (Same_CIF_Name(n, "_atom_type_symbol")) return Loop_Kind::Atom_Types;
  if (starts({"_magnetic_atom_site_moment_symmetry_constraints", "_atom_site_magnetic_moment_symmetry_constraints"}))
    return Loop_Kind::Constraints;
  if (starts({"_space_group_symop.magn_centering", "_space_group_symop_magn_centering"})) return Loop_Kind::Centrings;
  if (starts({"_magnetic_space_group_symop", "_space_group_symop_magn_operation.", "_space_group_symop_magn.",
              "_space_group_magn_symop_operation."}))
    return Loop_Kind::Operators_1;
  if (starts({"_space_group_symop.magn_", "_space_group_symop_magn_id", "_space_group_symop_magn_operation_"}))
    return Loop_Kind::Operators_2;
  if (is(Atom_Label_Names) || is(Position_Names)) return Loop_Kind::Atoms;
  if (is(Moment_Label_Names) || starts({"_atom_site_moment_crystalaxis", "_atom_site_moment.crystalaxis",
                                        "_magnetic_atom_site_moment_crystalaxis"}))
    return Loop_Kind::Moments;
  if (is(Plain_Operator_Names)) return Loop_Kind::Plain_Operators;
  return Loop_Kind::Other;
}

/// The kind of the loop: that of its first name of a known kind; a superspace name wins.
Loop_Kind Kind_Of(const Loop_Table& t) {
  Loop_Kind kind = Loop_Kind::Other;
  for (const std::string& n : t.Names) {
    const Loop_Kind k = Kind_Of_Name(n);
    if (k == Loop_Kind::Superspace) return k;
    if (kind == Loop_Kind::Other) kind = k;
  }
  return kind;
}

/// The operator and centring loops without their position column: the message, by the
/// head of the loop's names (any head for the last of a kind), and the column's name.
struct Operator_Form {
  Loop_Kind Kind;
  std::string_view Head, Message, Xyz;
};
constexpr std::array<Operator_Form, 6> Operator_Forms{{
    {Loop_Kind::Operators_1, "_magnetic_space_group_symop",
     " Error reading the _magnetic_space_group_symop_operation loop", "_magnetic_space_group_symop_operation_xyz"},
    {Loop_Kind::Operators_1, "", " Error reading the _space_group_symop_magn_operation loop",
     "_space_group_symop_magn_operation.xyz"},
    {Loop_Kind::Operators_2, "_space_group_symop.", " Error reading the _space_group_symop_magn_operation loop",
     "_space_group_symop.magn_operation_xyz"},
    {Loop_Kind::Operators_2, "", " Error reading the _space_group_symop.magn_operation loop",
     "_space_group_symop_magn_operation_xyz"},
    {Loop_Kind::Centrings, "_space_group_symop.", " Error reading the _space_group_symop_magn_centering loop",
     "_space_group_symop.magn_centering_xyz"},
    {Loop_Kind::Centrings, "", " Error reading the _space_group_symop_magn_centering.xyz loop",
     "_space_group_symop_magn_centering.xyz"},
}};

/// A centring translation (reduced to [0,1)) with its time-inversion sign.
struct Centring {
  Real_Vector_3 Translation{};
  int32_t Sign = 1;
};

/// An operator as the group test compares it: rotation, translation on the grid modulo
/// whole cells, and time-inversion sign.
struct Op_Key {
  Int_Matrix_3x3 Rotation{};
  std::array<int64_t, 3> Translation{};
  int32_t Sign = 1;
  auto operator<=>(const Op_Key&) const = default;
};

Op_Key Key_Of(const Int_Matrix_3x3& r, const std::array<double, 3>& t, int32_t sign) {
  Op_Key k{r, {}, sign > 0 ? 1 : -1};
  const auto grid = static_cast<int64_t>(Translation_Grid);
  for (std::size_t i = 0; i < 3; ++i) {
    const int64_t v = std::llround(t[i] * Translation_Grid) % grid;
    k.Translation[i] = v < 0 ? v + grid : v;
  }
  return k;
}

Op_Key Key_Of(const Sym_Op_Type& op, int32_t sign) {
  return Key_Of(op.Rotation, {op.Translation[0], op.Translation[1], op.Translation[2]}, sign);
}

/// The key of the product a b: (Ra Rb, Ra tb + ta), signs multiplied.
Op_Key Product(const Sym_Op_Type& a, int32_t sa, const Sym_Op_Type& b, int32_t sb) {
  Int_Matrix_3x3 r{};
  std::array<double, 3> t{};
  for (std::size_t i = 0; i < 3; ++i) {
    t[i] = a.Translation[i];
    for (std::size_t j = 0; j < 3; ++j) {
      t[i] += static_cast<double>(a.Rotation[i][j]) * b.Translation[j];
      for (std::size_t k = 0; k < 3; ++k) r[i][j] += a.Rotation[i][k] * b.Rotation[k][j];
    }
  }
  return Key_Of(r, t, sa * sb);
}

/// Why a CIF value is no number, as a refusal says it after the value: "?" and "." give none
/// where a number is needed.
std::string_view Why_No_Number(CIF_Number_Kind kind) {
  switch (kind) {
    case CIF_Number_Kind::Number: return {};
    case CIF_Number_Kind::Default: return " gives no number";
    case CIF_Number_Kind::Not_Finite: return " is not a finite number";
    case CIF_Number_Kind::Not_A_Number: return " is not a number";
  }
  return {};
}

/// The text of an operator with its sign, as a combined-form row writes it: "-x,y+1/2,z,-1".
std::string Operator_Text(const Sym_Op_Type& op, int32_t sign) {
  std::string t;
  Sym_Op_To_Text(op.Rotation, op.Translation, t, Mag_Op_Text_Length);
  return Trim_Text(t) + (sign > 0 ? ",+1" : ",-1");
}

class Mcif_Reader {
 public:
  Mcif_Reader(const std::string& file_name, Cell_Type& cell, Magnetic_Space_Group_Type& g,
              Magnetic_Atom_Site_List_Type& atoms)
      : name_(Trim_Text(file_name)), cell_(cell), g_(g), atoms_(atoms) {}
  void Read();

 private:
  std::string Line(int32_t k) const { return k >= 1 && k <= Count() ? lines_[Slot(k)] : std::string(); }
  /// Line k left-adjusted and trimmed.
  std::string Left(int32_t k) const { return Strip_Text(Line(k)); }
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  bool Fail(const std::string& message) {
    Set_Magnetic_Symmetry_Error(message);
    return false;
  }
  /// The end of the messages that point into the file.
  std::string In_File() const { return ", MCIF file " + name_; }
  /// " at line N" and the file.
  std::string At_Line(int32_t line) const { return " at line " + std::to_string(line) + In_File(); }
  /// The end of a message about a row: its line and the file, then its text, which a long
  /// message may cut.
  std::string At_Row(const Loop_Row& row) const { return At_Line(row.Line) + ", in line: " + row.Text; }
  /// Reads the operator text of `row` ("x,y+1/2,-z"); false, with the message naming the
  /// field that does not read, the line and the file, for a damaged one ("x+3/--1").
  bool Operator_Of_Row(const Loop_Row& row, std::string_view text, Sym_Op_Type& op);

  bool Scan();
  /// Adds an item outside loops to the one-row loop of its category (a category given as
  /// pairs is the one-row loop it is).
  void Add_Pair(const std::string& word, const std::string& value, int32_t line);
  /// Keeps the categories given as pairs whose kind no loop gave.
  bool Keep_Pairs();
  bool Item(const std::string& word, const std::string& value, int32_t line);
  bool Cell_Value(const std::string& value, int32_t i, const char* name, int32_t line);
  /// The number of column c of a row of `t`: its kind; for a number its value and standard
  /// deviation in v and s. A value that is given but is no number ("0.5x", "abc", "0.5.3",
  /// "nan") puts its item, its word and why it is none in `fault` unless it holds an earlier
  /// one; an empty value (no column, a short row), "?" and "." are the default.
  CIF_Number_Kind Row_Number(const Loop_Table& t, const Loop_Row& row, int32_t c, float& v, float& s,
                             std::string& fault) const;
  /// The line that closes the text field opened on line k; 0 after a failure.
  int32_t Text_Field_End(int32_t k);
  /// Reads the loop whose "loop_" is on line k; its last line, 0 after a failure.
  int32_t Loop(int32_t k);
  /// Keeps a loop read, by its kind, once its required items are found.
  bool Keep(Loop_Table&& t);
  bool Missing(const Loop_Table& t, const std::string& message, const std::vector<std::string_view>& names);

  bool Operators();
  bool Identity_Only();
  bool Centring_List(std::vector<Centring>& list);
  bool Separate_Operators(const Loop_Table& rows);
  bool Combined_Operators(const Loop_Table& rows, const std::vector<Centring>& centrings);
  bool Is_Group(const Loop_Table& rows, bool centred);
  bool Read_Operator(const Loop_Row& row, const std::string& text, Sym_Op_Type& op, int32_t& sign);
  bool Representations();
  bool Propagation_Vectors();
  bool Atoms();
  bool Moments();
  void Constraints();
  void Atom_Types();
  void Form_Factors();

  std::string name_;
  Cell_Type& cell_;
  Magnetic_Space_Group_Type& g_;
  Magnetic_Atom_Site_List_Type& atoms_;
  std::vector<std::string> lines_;

  std::array<float, 6> cell_values_{}, cell_sigmas_{};
  Loop_Table ops1_, ops2_, centrings_, irreps_, vectors_, types_, constraints_, atom_rows_, moments_;
  std::vector<Loop_Table> plain_operators_;
  std::vector<Loop_Table> pairs_;  // the items outside loops, a one-row loop a category
  std::vector<Loop_Kind> loop_kinds_;  // the kinds the loops of the file gave
  int32_t superspace_line_ = 0;  // the first line that gives a superspace group; 0 when none
};

bool Mcif_Reader::Cell_Value(const std::string& value, int32_t i, const char* name, int32_t line) {
  const CIF_Number_Type number = Read_CIF_Item_Number(value);
  if (!number.Is_Number()) {
    const std::string text = Trim_Text(value);
    return Fail(std::string(" Error reading the magnetic unit cell parameter '") + name + "' -> " +
                (text.empty() ? std::string("no value") : text + std::string(Why_No_Number(number.Kind))) +
                At_Line(line));
  }
  cell_values_[static_cast<std::size_t>(i)] = number.Value;
  cell_sigmas_[static_cast<std::size_t>(i)] = number.Sigma;
  return true;
}

CIF_Number_Kind Mcif_Reader::Row_Number(const Loop_Table& t, const Loop_Row& row, int32_t c, float& v, float& s,
                                        std::string& fault) const {
  const std::string word = Value(row, c);
  if (word.empty()) return CIF_Number_Kind::Default;
  const CIF_Number_Type number = Read_CIF_Number(word);
  if (number.Is_Number()) {
    v = number.Value;
    s = number.Sigma;
  } else if (number.Kind != CIF_Number_Kind::Default && fault.empty()) {
    fault = t.Names[static_cast<std::size_t>(c)] + " " + word + std::string(Why_No_Number(number.Kind));
  }
  return number.Kind;
}

bool Mcif_Reader::Item(const std::string& w, const std::string& value, int32_t line) {
  auto is = [&](std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return Same_CIF_Name(w, n); });
  };
  const std::string v = Cut(value, 50);
  if (is({"_magnetic_space_group_standard_setting", "_magnetic_space_group.standard_setting"})) {
    if (v.size() >= 2 && (v[1] == 'y' || v[1] == 'Y')) g_.Standard_Setting = true;
  } else if (is({"_parent_space_group.name_h-m", "_parent_space_group_name_h-m", "_parent_space_group.name_h-m_alt"})) {
    const std::string t = Trim_Text(Adjust_Left(v));
    g_.Parent_Symbol = Cut(Trim_Text(Adjust_Left(t.size() >= 2 ? t.substr(1, t.size() - 2) : "")), 20);
  } else if (is({"_parent_space_group.it_number", "_parent_space_group_it_number"})) {
    // The first value of the line, a whole number in any form of CIF ("62", "+62", '62').
    std::string_view first;
    std::size_t at = 0;
    const std::optional<int32_t> n = Next_CIF_Value(v, at, first) ? Read_CIF_Integer(first) : std::nullopt;
    if (!n)
      return Fail(" Error reading the number of the parent space group: " + std::string(first) +
                  " is not a whole number" + At_Line(line));
    g_.Parent_Number = *n;
  } else if (is({"_magnetic_space_group_bns_number", "_space_group.magn_number_bns", "_space_group_magn.number_bns"})) {
    g_.BNS_Number = Cut(Unquoted(v), 15);
  } else if (is({"_magnetic_space_group_bns_name", "_space_group_magn.name_bns", "_space_group.magn_name_bns"})) {
    g_.BNS_Symbol = Cut(Without_Blanks(Unquoted(v)), 34);
  } else if (is({"_magnetic_space_group_og_number", "_space_group_magn.number_og", "_space_group.magn_number_og"})) {
    g_.OG_Number = Cut(Unquoted(v), 15);
  } else if (is({"_magnetic_space_group_point_group", "_space_group_magn.point_group", "_space_group.magn_point_group",
                 "_space_group_magn.point_group_name"})) {
    g_.Mag_Point_Group = Cut(Without_Blanks(Unquoted(v)), 34);
  } else if (is({"_magnetic_space_group_og_name", "_space_group_magn.name_og", "_space_group.magn_name_og"})) {
    g_.OG_Symbol = Cut(Without_Blanks(Unquoted(v)), 34);
  } else if (is({"_magnetic_space_group.transform_from_parent_pp_abc",
                 "_magnetic_space_group_transform_from_parent_pp_abc", "_parent_space_group.child_transform_pp_abc"})) {
    g_.Trn_From_Parent = Cut(Without_Blanks(Unquoted(v)), 80);
  } else if (is({"_parent_space_group.transform_pp_abc"})) {
    g_.Trn_To_Parent = Cut(Without_Blanks(Unquoted(v)), 80);
  } else if (is({"_magnetic_space_group.transform_to_standard_pp_abc",
                 "_magnetic_space_group_transform_to_standard_pp_abc", "_space_group_magn.transform_bns_pp_abc"})) {
    g_.Trn_To_Standard = Cut(Without_Blanks(Unquoted(v)), 80);
  } else if (is({"_magnetic_cell_length_a", "_cell_length_a"})) {
    g_.Mag_Cell = true;
    return Cell_Value(v, 0, "a", line);
  } else if (is({"_magnetic_cell_length_b", "_cell_length_b"})) {
    return Cell_Value(v, 1, "b", line);
  } else if (is({"_magnetic_cell_length_c", "_cell_length_c"})) {
    return Cell_Value(v, 2, "c", line);
  } else if (is({"_magnetic_cell_angle_alpha", "_cell_angle_alpha"})) {
    return Cell_Value(v, 3, "alpha", line);
  } else if (is({"_magnetic_cell_angle_beta", "_cell_angle_beta"})) {
    return Cell_Value(v, 4, "beta", line);
  } else if (is({"_magnetic_cell_angle_gamma", "_cell_angle_gamma"})) {
    return Cell_Value(v, 5, "gamma", line);
  } else if (is({"_cell_modulation_dimension"})) {
    std::string_view first;
    std::size_t at = 0;
    const std::optional<int32_t> d = Next_CIF_Value(v, at, first) ? Read_CIF_Integer(first) : std::nullopt;
    if (d && *d > 0 && superspace_line_ == 0) superspace_line_ = line;
  }
  return true;
}

int32_t Mcif_Reader::Text_Field_End(int32_t k) {
  for (int32_t j = k + 1; j <= Count(); ++j)
    if (Line(j).starts_with(';')) return j;
  Fail(" Line " + std::to_string(k) + " opens a text field that is never closed" + In_File());
  return 0;
}

namespace {

/// Adds the values that follow the names of a loop on their line to the loop: as many rows
/// as the line holds when it holds all the loop's values of one row or more (a loop written
/// on one line), else one row. (A row on a line of its own stays one row whatever its count
/// of values: files write vectors unquoted, "k1 1/2 1/2 0".)
void Add_Rows_After_Names(Loop_Table& t, int32_t line, const std::string& text, std::vector<std::string>&& values) {
  const std::size_t n = t.Names.size();
  if (n == 0 || values.size() % n != 0) {
    t.Rows.push_back({line, text, std::move(values)});
    return;
  }
  for (std::size_t first = 0; first < values.size(); first += n)
    t.Rows.push_back({line, text, std::vector<std::string>(values.begin() + static_cast<std::ptrdiff_t>(first),
                                                           values.begin() + static_cast<std::ptrdiff_t>(first + n))});
}

}  // namespace

int32_t Mcif_Reader::Loop(int32_t k) {
  Loop_Table t;
  t.Line = k;
  // The names of a line from its word `from` on; the values that follow them on the line
  // are rows. True while the names may go on in the next line.
  auto add_names = [&](const std::string& line_text, std::size_t from, int32_t line) {
    std::vector<std::string> words = Row_Values(line_text);
    std::size_t i = from;
    for (; i < words.size() && words[i].starts_with('_'); ++i) t.Names.push_back(Lower_Case(words[i]));
    if (i >= words.size()) return true;
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i));
    Add_Rows_After_Names(t, line, line_text, std::move(words));
    return false;
  };
  bool names = add_names(Left(k), 1, k);
  int32_t j = k + 1;
  for (; names && j <= Count(); ++j) {
    const std::string l = Left(j);
    if (Passed_Over(l)) continue;
    if (l[0] != '_') break;
    names = add_names(l, 0, j);
  }
  for (; j <= Count(); ++j) {
    if (Line(j).starts_with(';')) {
      j = Text_Field_End(j);
      if (j == 0) return 0;
      continue;
    }
    const std::string l = Left(j);
    if (Passed_Over(l)) continue;
    if (Ends_Rows(Lower_Word(l))) break;
    t.Rows.push_back({j, l, Row_Values(l)});
  }
  return Keep(std::move(t)) ? j - 1 : 0;
}

bool Mcif_Reader::Missing(const Loop_Table& t, const std::string& message, const std::vector<std::string_view>& names) {
  std::string list;
  for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
  return Fail(message + ": no " + list + " (loop of line " + std::to_string(t.Line) + ")" + In_File());
}

bool Mcif_Reader::Keep(Loop_Table&& t) {
  auto any_name = [&](std::string_view head) {
    return t.Find([&](const std::string& n) { return n.starts_with(head); }) >= 0;
  };
  const Loop_Kind kind = Kind_Of(t);
  loop_kinds_.push_back(kind);
  switch (kind) {
    case Loop_Kind::Superspace:
      if (superspace_line_ == 0) superspace_line_ = t.Line;
      return true;
    case Loop_Kind::Transforms: {
      const int32_t c_abc = t.Column("_space_group_magn_transforms.pp_abc");
      const int32_t c_source = t.Column("_space_group_magn_transforms.source");
      if (c_abc < 0 || c_source < 0)
        return Missing(t, " Error reading _space_group_magn_transforms in loop",
                       {"_space_group_magn_transforms.pp_abc", "_space_group_magn_transforms.source"});
      for (const Loop_Row& r : t.Rows)
        if (Value(r, c_source).starts_with("BNS")) g_.Trn_To_Standard = Cut(Value(r, c_abc), 20);
      return true;
    }
    case Loop_Kind::Irreps: irreps_ = std::move(t); return true;
    case Loop_Kind::Vectors: {
      const bool columns = t.Find([](const std::string& n) { return n.ends_with("_kx"); }) >= 0 &&
                           t.Find([](const std::string& n) { return n.ends_with("_ky"); }) >= 0 &&
                           t.Find([](const std::string& n) { return n.ends_with("_kz"); }) >= 0;
      if (t.Column("_magnetic_propagation_vector_kxkykz") < 0 && !columns)
        return Missing(t, " Error reading the propagation vector loop", {"_magnetic_propagation_vector_kxkykz"});
      vectors_ = std::move(t);
      return true;
    }
    case Loop_Kind::Atom_Types: types_ = std::move(t); return true;
    case Loop_Kind::Constraints: {
      std::vector<std::string_view> absent;
      for (std::string_view n : {"_magnetic_atom_site_moment_symmetry_constraints_label",
                                 "_atom_site_magnetic_moment_symmetry_constraints_mxmymz"})
        if (t.Column(n) < 0) absent.push_back(n);
      if (!absent.empty())
        return Missing(t, " Error reading the magnetic_atom_site_moment_symmetry_constraints loop", absent);
      constraints_ = std::move(t);
      g_.Moment_Constraints = true;
      return true;
    }
    case Loop_Kind::Operators_1:
    case Loop_Kind::Operators_2:
    case Loop_Kind::Centrings: {
      if (Xyz_Column(t) < 0) {
        const auto form = std::find_if(Operator_Forms.begin(), Operator_Forms.end(), [&](const Operator_Form& f) {
          return f.Kind == kind && (f.Head.empty() || any_name(f.Head));
        });
        return Missing(t, std::string(form->Message), {form->Xyz});
      }
      (kind == Loop_Kind::Operators_1 ? ops1_ : kind == Loop_Kind::Operators_2 ? ops2_ : centrings_) = std::move(t);
      return true;
    }
    case Loop_Kind::Atoms: {
      std::vector<std::string_view> absent;
      if (t.Any_Column(Atom_Label_Names) < 0) absent.push_back(Atom_Label_Names[0]);
      for (std::string_view n : Position_Names)
        if (t.Column(n) < 0) absent.push_back(n);
      if (!absent.empty()) return Missing(t, " Error reading the asymmetric unit of magnetic atoms", absent);
      atom_rows_ = std::move(t);
      return true;
    }
    case Loop_Kind::Moments: {
      std::vector<std::string_view> absent;
      if (t.Any_Column(Moment_Label_Names) < 0) absent.push_back(Moment_Label_Names[0]);
      static constexpr std::array<std::string_view, 3> axes{
          "_atom_site_moment_crystalaxis_x", "_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_z"};
      for (std::size_t k = 0; k < 3; ++k)
        if (Moment_Column(t, k) < 0) absent.push_back(axes[k]);
      if (!absent.empty()) return Missing(t, " Error reading the magnetic_atom_site_moment loop", absent);
      moments_ = std::move(t);
      return true;
    }
    case Loop_Kind::Plain_Operators: plain_operators_.push_back(std::move(t)); return true;
    case Loop_Kind::Other: return true;
  }
  return true;
}

bool Mcif_Reader::Scan() {
  for (int32_t k = 1; k <= Count(); ++k) {
    const std::string raw = Line(k);
    if (raw.starts_with(';')) {
      k = Text_Field_End(k);
      if (k == 0) return false;
      continue;
    }
    const std::string l = Trim_Text(Cut(Adjust_Left(raw), Line_Length));
    if (Passed_Over(l)) continue;
    if (Lower_Word(l) == "loop_") {
      k = Loop(k);
      if (k == 0) return false;
      continue;
    }
    // The items of the line: a value runs to a comment or to the next name on the line.
    for (std::string_view rest = l; !rest.empty() && rest[0] == '_';) {
      int32_t line = k;
      const std::size_t blank = rest.find(' ');
      const std::string word = Lower_Case(rest.substr(0, blank));
      const std::string_view after = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
      const std::string_view text = CIF_Value_Text(after);
      std::string value(text);
      rest = text.empty() ? std::string_view()
                          : CIF_Line_Data(after.substr(static_cast<std::size_t>(text.data() + text.size() - after.data())));
      // CIF lets a value stand alone after its name, on a line of its own (comments between
      // them) or in a text field.
      int32_t next = k + 1;
      while (value.empty() && rest.empty() && next <= Count() && !Line(next).starts_with(';') &&
             Passed_Over(Trim_Text(Cut(Adjust_Left(Line(next)), Line_Length))))
        ++next;
      if (value.empty() && rest.empty() && next <= Count()) {
        if (Line(next).starts_with(';')) {
          const int32_t end = Text_Field_End(next);
          if (end == 0) return false;
          value = Trim_Text(Adjust_Left(Line(next).substr(1)));
          line = next;
          for (int32_t j = next + 1; value.empty() && j < end; ++j) {
            value = Trim_Text(Adjust_Left(Line(j)));
            line = j;
          }
          k = end;
        } else {
          const std::string text = Trim_Text(Cut(Adjust_Left(Line(next)), Line_Length));
          if (!CIF_Begins_Item(text)) {
            value = std::string(CIF_Value_Text(text));
            line = k = next;
          }
        }
      }
      Add_Pair(word, value, line);
      if (!Item(word, value, line)) return false;
    }
  }
  return Keep_Pairs();
}

void Mcif_Reader::Add_Pair(const std::string& word, const std::string& value, int32_t line) {
  auto t = std::find_if(pairs_.begin(), pairs_.end(),
                        [&](const Loop_Table& p) { return Same_CIF_Category(p.Names[0], word); });
  if (t == pairs_.end()) {
    t = pairs_.emplace(pairs_.end());
    t->Line = line;
    t->Rows.push_back({line, {}, {}});
  }
  if (t->Column(word) >= 0) return;
  // The value as a row gives it: without its quotes.
  const std::vector<std::string> values = Row_Values(value);
  t->Names.push_back(word);
  t->Rows[0].Values.push_back(values.size() == 1 ? values[0] : value);
  t->Rows[0].Text += (t->Rows[0].Text.empty() ? "" : " ") + word + " " + value;
}

bool Mcif_Reader::Keep_Pairs() {
  std::vector<Loop_Table> pairs = std::move(pairs_);
  const std::vector<Loop_Kind> given = loop_kinds_;
  for (Loop_Table& t : pairs) {
    const Loop_Kind kind = Kind_Of(t);
    if (kind == Loop_Kind::Other || std::find(given.begin(), given.end(), kind) != given.end()) continue;
    if (!Keep(std::move(t))) return false;
  }
  return true;
}

bool Mcif_Reader::Operator_Of_Row(const Loop_Row& row, std::string_view text, Sym_Op_Type& op) {
  const Operator_Text_Reading_Type reading = Read_Operator_Text(text, true);
  if (!reading.Field.empty()) return Fail(" Error reading the symmetry operator: " + reading.Refusal + At_Row(row));
  // The fields read, but the rotation has no determinant.
  if (!reading.Read()) return Fail(" Error reading the symmetry operator" + At_Row(row));
  op = reading.Op;
  return true;
}

bool Mcif_Reader::Read_Operator(const Loop_Row& row, const std::string& text, Sym_Op_Type& op, int32_t& sign) {
  const std::string t = Trim_Text(Remove_Blanks(text));
  const std::size_t comma = t.rfind(',');
  // The time reversal is a whole +1 or -1 ("1/2" or "+1x" is none).
  const std::optional<int32_t> reversal =
      comma == std::string::npos ? std::nullopt : Read_CIF_Integer(std::string_view(t).substr(comma + 1));
  if (!reversal || std::abs(*reversal) != 1) return Fail(" Error reading the time inversion" + At_Row(row));
  sign = *reversal;
  return Operator_Of_Row(row, t.substr(0, comma), op);
}

/// The moment rotation of an mx,my,mz text; false for a text that does not read as three
/// fields of moment components ("mx,my,mzz").
bool Moment_Rotation_Of(const std::string& text, Int_Matrix_3x3& rot) {
  std::string t = text;
  std::replace(t.begin(), t.end(), 'm', ' ');
  const Operator_Text_Reading_Type reading = Read_Operator_Text(Trim_Text(Remove_Blanks(t)), true);
  if (reading.Read()) rot = reading.Op.Rotation;
  return reading.Read();
}

std::string Mxmymz_Text(const Int_Matrix_3x3& rot) {
  std::string t;
  Sym_Op_To_Text(rot, {0, 0, 0}, t, Mag_Op_Text_Length);
  return Cut(Xyz_To_Moment_Text(t, true), Mag_Op_Text_Length);
}

/// The moment part of operator i: the row's mx,my,mz text when it gives one, else the
/// action det(R) x sign x R of the rotation. False when the text cannot be read.
bool Moment_Part(const std::string& text, Magnetic_Space_Group_Type& g, std::size_t i) {
  MSym_Op_Type& mo = g.MSym_Ops[i];
  if (text.empty()) {
    mo.Rot = Moment_Rotation(g.Sym_Ops[i].Rotation, static_cast<int32_t>(mo.Phase));
    g.MSym_Op_Texts[i] = Mxmymz_Text(mo.Rot);
    return true;
  }
  g.MSym_Op_Texts[i] = Cut(text, Mag_Op_Text_Length);
  return Moment_Rotation_Of(text, mo.Rot);
}

void Allocate_Operators(Magnetic_Space_Group_Type& g, std::size_t n) {
  g.Multiplicity = static_cast<int32_t>(n);
  g.Sym_Ops.assign(n, {});
  g.MSym_Ops.assign(n, {});
  g.Sym_Op_Texts.assign(n, {});
  g.MSym_Op_Texts.assign(n, {});
}

bool Mcif_Reader::Separate_Operators(const Loop_Table& rows) {
  const int32_t c_xyz = Xyz_Column(rows), c_m = Mxmymz_Column(rows), c_sign = Time_Reversal_Column(rows);
  Allocate_Operators(g_, rows.Rows.size());
  for (std::size_t i = 0; i < rows.Rows.size(); ++i) {
    const Loop_Row& row = rows.Rows[i];
    const std::optional<int32_t> reversal = Read_CIF_Integer(Value(row, c_sign));
    if (!reversal || std::abs(*reversal) != 1) return Fail(" Error reading the time inversion" + At_Row(row));
    const int32_t sign = *reversal;
    const std::string xyz = Trim_Text(Remove_Blanks(Value(row, c_xyz)));
    g_.Sym_Op_Texts[i] = Cut(xyz, Mag_Op_Text_Length);
    g_.MSym_Ops[i].Phase = static_cast<float>(sign);
    if (!Operator_Of_Row(row, xyz, g_.Sym_Ops[i])) return false;
    if (!Moment_Part(Value(row, c_m), g_, i))
      return Fail(" Error reading the moment operator " + Value(row, c_m) + At_Row(row));
  }
  return true;
}

bool Mcif_Reader::Centring_List(std::vector<Centring>& list) {
  list.assign(1, Centring{});
  const int32_t c_xyz = Xyz_Column(centrings_);
  bool identity = false;
  for (const Loop_Row& row : centrings_.Rows) {
    Sym_Op_Type op;
    int32_t sign = 0;
    if (!Read_Operator(row, Value(row, c_xyz), op, sign)) return false;
    if (!Is_Integral_Vector(op.Translation)) {
      list.push_back({Reduce_Mod_One(op.Translation), sign});
    } else if (sign == 1 && !identity) {
      identity = true;
    } else {
      return Fail(" Line " + std::to_string(row.Line) +
                  ": a zero centring translation other than the identity (loop of line " +
                  std::to_string(centrings_.Line) + ")" + In_File());
    }
  }
  return true;
}

bool Mcif_Reader::Combined_Operators(const Loop_Table& rows, const std::vector<Centring>& centrings) {
  const std::size_t n = rows.Rows.size();
  if (static_cast<int64_t>(centrings.size()) * static_cast<int64_t>(n) > Max_Mcif_Operators)
    return Fail(" Too many symmetry operators in the MCIF file (at most " + std::to_string(Max_Mcif_Operators) + ")");
  Allocate_Operators(g_, centrings.size() * n);
  const int32_t c_xyz = Xyz_Column(rows), c_m = Mxmymz_Column(rows);
  for (std::size_t i = 0; i < n; ++i) {
    const Loop_Row& row = rows.Rows[i];
    const std::string xyz = Trim_Text(Remove_Blanks(Value(row, c_xyz)));
    int32_t s = 0;
    if (!Read_Operator(row, xyz, g_.Sym_Ops[i], s)) return false;
    g_.Sym_Op_Texts[i] = Cut(xyz.substr(0, xyz.rfind(',')), Mag_Op_Text_Length);
    g_.MSym_Ops[i].Phase = static_cast<float>(s);
    if (!Moment_Part(Value(row, c_m), g_, i))
      return Fail(" Error reading the moment operator " + Value(row, c_m) + At_Row(row));
  }
  std::size_t next = n;
  for (std::size_t k = 1; k < centrings.size(); ++k) {
    const Centring& c = centrings[k];
    for (std::size_t j = 0; j < n; ++j, ++next) {
      Sym_Op_Type& op = g_.Sym_Ops[next];
      op.Rotation = g_.Sym_Ops[j].Rotation;
      op.Translation = Reduce_Mod_One(Add(g_.Sym_Ops[j].Translation, c.Translation));
      g_.MSym_Ops[next].Rot = Scaled(g_.MSym_Ops[j].Rot, c.Sign);
      g_.MSym_Ops[next].Phase = static_cast<float>(c.Sign) * g_.MSym_Ops[j].Phase;
      Sym_Op_To_Text(op.Rotation, op.Translation, g_.Sym_Op_Texts[next], Mag_Op_Text_Length);
      g_.MSym_Op_Texts[next] = Mxmymz_Text(g_.MSym_Ops[next].Rot);
    }
  }
  return true;
}

bool Mcif_Reader::Is_Group(const Loop_Table& rows, bool centred) {
  const std::size_t m = g_.Sym_Ops.size();
  auto sign = [&](std::size_t i) { return g_.MSym_Ops[i].Phase > 0.0f ? 1 : -1; };
  auto text = [&](std::size_t i) { return Operator_Text(g_.Sym_Ops[i], sign(i)); };
  const std::string ops = std::to_string(rows.Line), centring = std::to_string(centrings_.Line);
  std::string where = "the loop of line " + ops;
  if (rows.Line == 0) where = "the identity and the loop of line " + centring;
  else if (centred) where = "the loops of lines " + ops + " and " + centring;
  std::vector<std::pair<Op_Key, std::size_t>> keys(m);
  for (std::size_t i = 0; i < m; ++i) keys[i] = {Key_Of(g_.Sym_Ops[i], sign(i)), i};
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 1; i < m; ++i)
    if (keys[i].first == keys[i - 1].first)
      return Fail(" Operator " + text(keys[i].second) + " given twice by " + where + In_File());
  auto find = [&](const Op_Key& k) -> std::size_t {
    const auto it = std::lower_bound(keys.begin(), keys.end(), std::pair<Op_Key, std::size_t>{k, 0});
    return it != keys.end() && it->first == k ? it->second : m;
  };
  const std::size_t identity = find(Key_Of(Sym_Op_Type{Identity_3, {0, 0, 0}}, 1));
  // Without it the completion of the group reports what is missing.
  if (identity == m) return true;
  // The operators reached from the identity by products with generators taken among
  // them, each one that is not yet reached: every product must be an operator read, and
  // the operators reached are then all of them and a group. At most log2(m) generators.
  std::vector<bool> reached(m, false);
  std::vector<std::size_t> elements{identity}, generators, done;
  reached[identity] = true;
  for (std::size_t s = 0; s < m; ++s) {
    if (reached[s]) continue;
    generators.push_back(s);
    done.push_back(0);
    for (bool grown = true; grown;) {
      grown = false;
      for (std::size_t k = 0; k < generators.size(); ++k) {
        for (; done[k] < elements.size(); ++done[k]) {
          const std::size_t a = elements[done[k]], b = generators[k];
          const std::size_t p = find(Product(g_.Sym_Ops[a], sign(a), g_.Sym_Ops[b], sign(b)));
          if (p == m) {
            return Fail(" Not a group: " + text(a) + " times " + text(b) + " is missing from " + where + In_File());
          }
          if (!reached[p]) {
            reached[p] = true;
            elements.push_back(p);
            grown = true;
          }
        }
      }
    }
  }
  return true;
}

bool Mcif_Reader::Identity_Only() {
  if (atom_rows_.Count() == 0) return Fail(" No symmetry operators have been provided in the MCIF file " + name_);
  // The identity stands for the symmetry only where the file states no other.
  for (const Loop_Table& t : plain_operators_) {
    const int32_t c = t.Any_Column(Plain_Operator_Names);
    for (const Loop_Row& row : t.Rows) {
      Sym_Op_Type op;
      if (!Operator_Of_Row(row, Trim_Text(Remove_Blanks(Value(row, c))), op)) return false;
      if (op.Rotation != Identity_3 || !Is_Integral_Vector(op.Translation)) {
        return Fail(" No magnetic symmetry operators, while the symmetry loop of line " + std::to_string(t.Line) +
                    " gives more than x,y,z" + In_File());
      }
    }
  }
  const std::string number = Trim_Text(g_.BNS_Number), symbol = Trim_Text(g_.BNS_Symbol);
  if ((!number.empty() && number != "1.1") || (!symbol.empty() && symbol != "P1"))
    return Fail(" No magnetic symmetry operators, while the group " + (symbol.empty() ? number : symbol) +
                " is named" + In_File());
  ops1_.Names = {"_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz"};
  ops1_.Rows = {{0, "1 x,y,z,+1", {"1", "x,y,z,+1"}}};
  Set_Magnetic_Symmetry_Warning(" => No magnetic symmetry operators in the MCIF file " + name_ +
                                ": the identity x,y,z,+1 is taken");
  return true;
}

bool Mcif_Reader::Operators() {
  const Loop_Table* rows = ops2_.Count() > 0 ? &ops2_ : &ops1_;
  if (ops1_.Line == 0 && ops2_.Line == 0) {
    if (!Identity_Only()) return false;
  } else if (rows->Count() == 0) {
    return Fail(" No symmetry operators have been provided in the MCIF file " + name_);
  }
  if (rows->Count() > Max_Mcif_Operators)
    return Fail(" Too many symmetry operators in the MCIF file (at most " + std::to_string(Max_Mcif_Operators) + ")");
  // Operators in the separate form (position, moment and time inversion in columns of
  // their own) list the centred ones too.
  if (rows == &ops1_ && Time_Reversal_Column(ops1_) >= 0) return Separate_Operators(*rows) && Is_Group(*rows, false);
  std::vector<Centring> centrings;
  return Centring_List(centrings) && Combined_Operators(*rows, centrings) && Is_Group(*rows, centrings_.Line > 0);
}

bool Mcif_Reader::Representations() {
  const std::size_t n = irreps_.Rows.size();
  g_.N_Irreps = irreps_.Count();
  g_.Irrep_Id.assign(n, {});
  g_.Irrep_Dim.assign(n, 0);
  g_.Small_Irrep_Dim.assign(n, 0);
  g_.Irrep_Modes_Number.assign(n, 0);
  g_.Irrep_Direction_Type.assign(n, {});
  g_.Irrep_Action.assign(n, {});
  const int32_t c_id = irreps_.Column("_irrep_id"), c_dim = irreps_.Column("_irrep_dimension"),
                c_small = irreps_.Any_Column(std::array<std::string_view, 2>{"_small_irrep_dimension",
                                                                          "_irrep_small_dimension"}),
                c_modes = irreps_.Column("_irrep_modes_number"),
                c_direction = irreps_.Column("_irrep_direction_type"), c_action = irreps_.Column("_irrep_action");
  for (std::size_t i = 0; i < n; ++i) {
    const Loop_Row& row = irreps_.Rows[i];
    g_.Irrep_Id[i] = Cut(Value(row, c_id), 15);
    if (g_.Irrep_Id[i] == "?") {
      g_.N_Irreps = 0;
      return true;
    }
    // A count not given ("?", ".") is 0; one damaged ("8x") is refused, not read as 0.
    bool damaged = false;
    auto integer = [&](int32_t c) {
      const std::string word = Value(row, c);
      if (c < 0 || word.empty() || word == "?" || word == ".") return 0;
      const std::optional<int32_t> value = Read_CIF_Integer(word);
      damaged = damaged || !value;
      return value.value_or(0);
    };
    g_.Irrep_Dim[i] = integer(c_dim);
    g_.Small_Irrep_Dim[i] = integer(c_small);
    g_.Irrep_Modes_Number[i] = integer(c_modes);
    if (damaged) return Fail(" Error reading the dimensions of the irreducible representation" + At_Row(row));
    g_.Irrep_Direction_Type[i] = Cut(Value(row, c_direction), 20);
    g_.Irrep_Action[i] = Cut(Value(row, c_action), 20);
  }
  return true;
}

/// The three components of a propagation vector written as one value: in brackets or
/// quotes or bare, separated by commas, or by blanks when it holds no comma.
std::vector<std::string> Vector_Components(std::string v) {
  v = Strip_Text(v);
  const bool bracketed =
      v.size() >= 2 && ((v.front() == '[' && v.back() == ']') || (v.front() == '(' && v.back() == ')'));
  const bool quoted = v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front();
  if (bracketed || quoted) v = v.substr(1, v.size() - 2);
  if (v.find(',') == std::string::npos) std::replace(v.begin(), v.end(), ' ', ',');
  std::vector<std::string> parts;
  std::string part;
  for (char c : v + ",") {
    if (c != ',') {
      part += c;
      continue;
    }
    if (Len_Trim(part) > 0) parts.push_back(Strip_Text(part));
    part.clear();
  }
  return parts;
}

bool Mcif_Reader::Propagation_Vectors() {
  const std::size_t n = vectors_.Rows.size();
  g_.N_Kvec = vectors_.Count();
  g_.Kvec_Labels.assign(n, {});
  g_.Kvec.assign(n, Real_Vector_3{});
  const int32_t c_label = vectors_.Column("_magnetic_propagation_vector_seq_id");
  const int32_t c_vector = vectors_.Column("_magnetic_propagation_vector_kxkykz");
  std::array<int32_t, 3> c_axis{};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string tail = std::string("_k") + "xyz"[k];
    c_axis[k] = vectors_.Find([&](const std::string& name) { return name.ends_with(tail); });
  }
  const bool last = c_vector >= 0 && static_cast<std::size_t>(c_vector) + 1 == vectors_.Names.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Loop_Row& row = vectors_.Rows[i];
    g_.Kvec_Labels[i] = Cut(Value(row, c_label), 15);
    std::vector<std::string> parts;
    if (c_vector >= 0) {
      // A vector written bare with blanks is the rest of the row after its column.
      std::string v = Value(row, c_vector);
      for (std::size_t k = static_cast<std::size_t>(c_vector) + 1; last && k < row.Values.size(); ++k)
        v += " " + row.Values[k];
      parts = Vector_Components(v);
    } else {
      for (int32_t c : c_axis) parts.push_back(Value(row, c));
    }
    if (parts.size() != 3 || std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); }))
      return Fail(" Error reading the propagation vector" + At_Row(row));
    const std::string text = Trim_Text(Remove_Blanks(parts[0] + "a," + parts[1] + "b," + parts[2] + "c"));
    std::array<std::array<float, 3>, 3> m{};
    Get_Symbol_Matrix(text, m, {'a', 'b', 'c'});
    g_.Kvec[i] = {m[0][0], m[1][1], m[2][2]};
  }
  return true;
}

/// Chemical symbol from a type symbol or a label: "Fe3+" and "FE1" give "Fe", "O12" gives "O".
std::string Chemical_Symbol(const std::string& word) {
  if (word.empty()) return {};
  std::string s = Upper_Case(word.substr(0, 1));
  if (word.size() >= 2 && std::string_view("1234567890+-").find(word[1]) == std::string_view::npos)
    s += Lower_Case(word.substr(1, 1));
  return s;
}

bool Mcif_Reader::Atoms() {
  const int32_t na = atom_rows_.Count();
  if (na == 0) return true;
  Allocate_Magnetic_Atom_List(na, atoms_);
  const Loop_Table& t = atom_rows_;
  const int32_t c_label = t.Any_Column(Atom_Label_Names), c_type = t.Column("_atom_site_type_symbol"),
                c_u = t.Column("_atom_site_u_iso_or_equiv"), c_b = t.Column("_atom_site_b_iso_or_equiv"),
                c_occ = t.Column("_atom_site_occupancy"), c_mult = t.Column("_atom_site_symmetry_multiplicity"),
                c_wyck = t.Column("_atom_site_wyckoff_label");
  const std::array<int32_t, 3> c_pos{t.Column(Position_Names[0]), t.Column(Position_Names[1]),
                                     t.Column(Position_Names[2])};
  for (std::size_t i = 0; i < atom_rows_.Rows.size(); ++i) {
    const Loop_Row& row = atom_rows_.Rows[i];
    Magnetic_Atom_Site_Type& a = atoms_.Atoms[i];
    // A value that is given but is no number ("0.5x", "abc", "0.5.3"; "?" and "." are no
    // value) is refused below: it would give the default.
    std::string bad;
    auto value = [&](int32_t c, float& v, float& s) {
      return Row_Number(t, row, c, v, s, bad) == CIF_Number_Kind::Number;
    };
    a.Label = Cut(Value(row, c_label), Magnetic_Label_Length);
    const std::string type = Value(row, c_type);
    a.Chem_Symbol = Chemical_Symbol(type.empty() ? a.Label : type);
    a.Scat_Symbol = type.empty() ? a.Chem_Symbol : Cut(type, 4);
    const std::string atom = " Error reading the magnetic atom " + Trim_Text(a.Label) + ": ";
    for (std::size_t k = 0; k < 3; ++k)
      if (!value(c_pos[k], a.Pos[k], a.Pos_Sigma[k]))
        return Fail(atom + (bad.empty() ? std::string(Position_Names[k]) + " gives no position" : bad) +
                    At_Line(row.Line));
    float u = 0.0f, su = 0.0f;
    if (value(c_u, u, su)) {
      a.Biso = Eight_Pi2 * u;
      a.Biso_Sigma = Eight_Pi2 * su;
      a.Ueq = u;
    } else if (value(c_b, a.Biso, a.Biso_Sigma)) {
      a.Ueq = a.Biso / Eight_Pi2;
    } else {
      a.Biso = a.Biso_Sigma = a.Ueq = 0.0f;
    }
    a.Aniso_Kind = "u_ij";
    if (!value(c_occ, a.Occ, a.Occ_Sigma)) {
      a.Occ = 1.0f;
      a.Occ_Sigma = 0.0f;
    }
    if (!bad.empty()) return Fail(atom + bad + At_Line(row.Line));
    // A multiplicity that is no whole number ("?", "4.5") is the orbit's.
    if (const std::optional<int32_t> mult = Read_CIF_Integer(Value(row, c_mult)); mult && *mult > 0) {
      a.Mult = *mult;
    } else {
      int32_t orbit = 0;
      std::vector<Real_Vector_3> points;
      Magnetic_Site_Orbit(a.Pos, g_, orbit, points);
      a.Mult = orbit;
    }
    if (g_.Multiplicity > 0) {
      const float f = static_cast<float>(a.Mult) / static_cast<float>(g_.Multiplicity);
      a.Occ *= f;
      a.Occ_Sigma *= f;
    }
    const std::string letter = Value(row, c_wyck);
    if (!letter.empty()) a.Site_Letter = Cut(letter, 1);
  }
  return true;
}

bool Mcif_Reader::Moments() {
  const int32_t c_label = moments_.Any_Column(Moment_Label_Names);
  const std::array<int32_t, 3> c_axis{Moment_Column(moments_, 0), Moment_Column(moments_, 1),
                                      Moment_Column(moments_, 2)};
  for (std::size_t i = 0; i < moments_.Rows.size(); ++i) {
    const Loop_Row& row = moments_.Rows[i];
    const std::string number = Fortran_Write("(i4)", static_cast<int32_t>(i + 1));
    if (row.Values.size() != moments_.Names.size()) {
      return Fail(" Error reading magnetic moment #" + number + " -> 4-5 items expected: 'Label mx my mz'" + At_Row(row));
    }
    Real_Vector_3 m{}, s{};
    for (std::size_t k = 0; k < 3; ++k) {
      std::string fault;
      float v = 0.0f, sigma = 0.0f;
      const CIF_Number_Kind kind = Row_Number(moments_, row, c_axis[k], v, sigma, fault);
      // A moment component is needed: "?" and "." give none.
      if (kind == CIF_Number_Kind::Default)
        fault = moments_.Names[static_cast<std::size_t>(c_axis[k])] + " " + Value(row, c_axis[k]) +
                std::string(Why_No_Number(kind));
      if (kind != CIF_Number_Kind::Number)
        return Fail(" Error reading magnetic moment #" + number + " -> " + fault + At_Line(row.Line));
      m[k] = v;
      s[k] = sigma;
    }
    const std::string label = Cut(Value(row, c_label), Magnetic_Label_Length);
    for (Magnetic_Atom_Site_Type& a : atoms_.Atoms) {
      if (a.Label != label) continue;
      a.Coef_Re[0] = m;
      a.Coef_Re_Sigma[0] = s;
      a.Coef_Im[0] = {0, 0, 0};
      a.Coef_Im_Sigma[0] = {0, 0, 0};
      a.Moment = 99.0f;
    }
  }
  return true;
}

void Mcif_Reader::Constraints() {
  const int32_t c_label = constraints_.Column("_magnetic_atom_site_moment_symmetry_constraints_label");
  const int32_t c_form = constraints_.Column("_atom_site_magnetic_moment_symmetry_constraints_mxmymz");
  for (const Loop_Row& row : constraints_.Rows) {
    const std::string label = Cut(Value(row, c_label), Magnetic_Label_Length);
    // A constraint written without commas is its three components in columns.
    std::string written = Value(row, c_form), c = written;
    if (c.find(',') == std::string::npos) {
      std::array<std::string, 3> w{c, Value(row, c_form + 1), Value(row, c_form + 2)};
      written = Strip_Text(w[0] + " " + w[1] + " " + w[2]);
      c = w[0] + "," + w[1] + "," + w[2];
    }
    std::replace(c.begin(), c.end(), 'm', ' ');
    std::array<std::array<float, 3>, 3> C{};
    Get_Symbol_Matrix(Trim_Text(Remove_Blanks(c)), C, {'x', 'y', 'z'});
    for (Magnetic_Atom_Site_Type& a : atoms_.Atoms) {
      if (a.Label != label) continue;
      for (auto& v : a.Coef_Re) {
        const Real_Vector_3 old = v;
        for (std::size_t i = 0; i < 3; ++i) v[i] = C[i][0] * old[0] + C[i][1] * old[1] + C[i][2] * old[2];
      }
      // Label and constraint, in the order the writer puts them back.
      a.Info = Cut(Trim_Text(label) + " " + written, 40);
    }
  }
}

void Mcif_Reader::Atom_Types() {
  const int32_t c_symbol = types_.Column("_atom_type_symbol");
  // The form-factor symbol stands in a column named after the type symbol.
  const int32_t c_form = types_.Find([](const std::string& n) {
    return !Same_CIF_Name(n, "_atom_type_symbol") && CIF_Name_Begins(n, "_atom_type_symbol");
  });
  if (c_form < 0) return;
  for (const Loop_Row& row : types_.Rows) {
    const std::string symbol = Value(row, c_symbol), form = Value(row, c_form);
    if (form.empty()) continue;
    for (Magnetic_Atom_Site_Type& a : atoms_.Atoms) {
      if (a.Chem_Symbol != symbol) continue;
      a.Scat_Symbol = Cut(form, 4);
      if (form != ".") a.Moment = 99.0f;
    }
  }
}

void Mcif_Reader::Form_Factors() {
  Set_Magnetic_Form_Table();
  for (Magnetic_Atom_Site_Type& a : atoms_.Atoms) {
    const int32_t p = Magnetic_Form_Position(Cut(Magnetic_Form_Label(a.Scat_Symbol), 4));
    if (p > 0) a.Link_Index[0] = p;
  }
}

void Mcif_Reader::Read() {
  File_Lines_Type file;
  Load_File_Lines(name_, file);
  lines_ = std::move(file.Text_Lines);
  lines_.resize(static_cast<std::size_t>(std::clamp(file.Line_Count, 0, static_cast<int32_t>(lines_.size()))));
  for (auto& l : lines_) std::replace(l.begin(), l.end(), '\t', ' ');
  Init_Magnetic_Space_Group(g_);
  if (!Scan()) return;
  if (g_.Mag_Cell) {
    Set_Cell_Metrics({cell_values_[0], cell_values_[1], cell_values_[2]},
                     {cell_values_[3], cell_values_[4], cell_values_[5]}, cell_);
    cell_.Cell_Len_Sig = {cell_sigmas_[0], cell_sigmas_[1], cell_sigmas_[2]};
    cell_.Cell_Ang_Sig = {cell_sigmas_[3], cell_sigmas_[4], cell_sigmas_[5]};
  }
  if (superspace_line_ > 0) {
    Fail(" Incommensurate magnetic structures are not read: superspace symmetry at line " +
         std::to_string(superspace_line_) + In_File());
    return;
  }
  if (!Operators()) return;
  Complete_Magnetic_Group_From_Operators(g_);
  if (Magnetic_Symmetry_Error()) return;
  if (!Representations() || !Propagation_Vectors() || !Atoms() || !Moments()) return;
  Constraints();
  Atom_Types();
  Form_Factors();
}

}  // namespace

void Read_Magnetic_CIF_File(const std::string& file_name, Cell_Type& cell, Magnetic_Space_Group_Type& group,
                            Magnetic_Atom_Site_List_Type& atoms) {
  atoms = Magnetic_Atom_Site_List_Type{};
  group = Magnetic_Space_Group_Type{};
  Clear_Magnetic_Symmetry_Error();
  Clear_Magnetic_Symmetry_Warning();
  Mcif_Reader reader(file_name, cell, group, atoms);
  reader.Read();
}

}  // namespace orvl
