// magnetic_structure_files_mcif.cpp
// The reader of magnetic CIF files: a line-oriented reader of the items and loops of the
// magnetic CIF dictionary that describe a commensurate magnetic structure (group and its
// operators, parent group and transformations, cell, representations, propagation
// vectors, magnetic atoms with their moments, moment constraints and atom types).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/formats/magnetic_structure_files.hpp"
#include "library/formats/structure_files.hpp"
#include "library/magnetic/magnetic_symmetry.hpp"
// The helpers the magnetic-symmetry module shares among its sources, these readers included.
#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace magnetic_detail;

namespace {

// Both item lines and loop rows are cut to this many characters before they are split, so text
// further to the right never reaches a value.
constexpr std::size_t Line_Length = 132;
// The factor 8π² between the two isotropic displacement parameters, B = 8π²U. Atoms multiplies U
// by it and divides B by it.
constexpr float Eight_Pi2 = 78.956833f;
// Words sizes its buffer with this value and clamps the count to it, so callers can meet fewer
// words than they want but never more than this.
constexpr std::size_t Max_Row_Words = 15;
constexpr int32_t Max_Atom_Columns = 10;
/// The operators of a group in a magnetic cell eight times the conventional cell of the
/// largest groups, listed in full.
constexpr int32_t Max_Mcif_Operators = 3072;

/// The words of a row (a double-quoted group is one word); at most 15.
std::vector<std::string> Words(std::string_view row) {
  // The buffer has its full size before Split_Words fills it. The clamp then keeps the resize
  // within that buffer whatever count comes back, and an empty row gives an empty list that
  // callers must test by size.
  std::vector<std::string> w(Max_Row_Words);
  int32_t n = 0;
  Split_Words(row, w, n);
  w.resize(static_cast<std::size_t>(std::clamp(n, 0, static_cast<int32_t>(Max_Row_Words))));
  for (auto& x : w) x = Trim_Text(x);
  return w;
}

/// Q: a value in quotes or apostrophes loses its first and last non-blank characters.
std::string Unquoted(std::string v) {
  v = Trim_Text(Adjust_Left(v));
  // Only the opening character is tested; the closing one is dropped with it. 'P 4' becomes P 4, a
  // lone quote becomes an empty string, and a value without an opening quote stays as it is.
  if (!v.empty() && (v[0] == '"' || v[0] == '\'')) v = Trim_Text(Adjust_Left(v.size() >= 2 ? v.substr(1, v.size() - 2) : ""));
  return v;
}

/// B: every blank taken out (applied only to a value that is not empty).
std::string Without_Blanks(const std::string& v) { return v.empty() ? v : Trim_Text(Remove_Blanks(v)); }

// The line must already be left-adjusted, because a leading blank would give an empty word. A line
// without blanks is returned whole, as find then gives npos.
std::string Lower_Word(std::string_view line) { return Lower_Case(line.substr(0, line.find(' '))); }

/// One loop of the file, kept until the end of the scan.
struct Rows {
  std::vector<std::string> Lines;
  int32_t Count() const { return static_cast<int32_t>(Lines.size()); }
};

// Works in two stages. Scan stores simple items directly in the group and keeps the loops as raw
// rows; Read then interprets those rows in a fixed order, since atoms need the finished group and
// constraints need the moments. This makes the order of the loops in the file irrelevant. The
// cell, group and atom list are references to the caller's objects, so they must outlive the
// reader.
class Mcif_Reader {
 public:
  Mcif_Reader(const std::string& file_name, Cell_Type& cell, Magnetic_Space_Group_Type& g,
              Magnetic_Atom_Site_List_Type& atoms)
      : name_(file_name), cell_(cell), g_(g), atoms_(atoms) {}
  void Read();

 private:
  // Line numbers start at 1. A number outside the file gives an empty string, so looking ahead
  // with Has near the end of the file simply finds no match.
  std::string Line(int32_t k) const { return k >= 1 && k <= Count() ? lines_[Slot(k)] : std::string(); }
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  static bool Blank(const std::string& l) { return Len_Trim(l) == 0; }

  bool Scan();
  bool Item(const std::string& word, const std::string& value);
  bool Cell_Value(const std::string& value, int32_t i, const char* name);
  /// Rows from line k up to a blank line or the end; the next line to examine.
  int32_t Collect(int32_t k, Rows& rows) const;
  /// A loop whose first item is on line k; the next line to examine, 0 after a failure.
  int32_t Loop(int32_t k);
  bool Has(int32_t k, std::initializer_list<std::string_view> texts) const {
    const std::string l = Line(k);
    return std::any_of(texts.begin(), texts.end(), [&](std::string_view t) { return Contains(l, t); });
  }
  // Returning false lets a method record the message and leave in one statement. Loop, which
  // returns a line number, writes "Fail(...), 0" for the same purpose.
  bool Fail(const std::string& message) {
    Set_Err_MagSym(message);
    return false;
  }

  bool Operators();
  bool Separate_Operators();
  bool Combined_Operators();
  bool Read_Operator(const std::string& row, const std::string& text, Sym_Op_Type& op, int32_t& sign);
  void Representations();
  void Propagation_Vectors();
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

  // The order is a, b, c, alpha, beta, gamma, as numbered by the calls in Item. A parameter absent
  // from the file stays zero.
  std::array<float, 6> cell_values_{}, cell_sigmas_{};
  // ops1_ and ops2_ hold operator rows from different loop names; Combined_Operators takes ops2_
  // when it has rows and ops1_ otherwise.
  Rows ops1_, ops2_, centrings_, irreps_, kvecs_, types_, constraints_, atom_rows_, moments_;
  // These record which layout the headings announced, because the rows are interpreted only after
  // the scan, when the headings are no longer at hand.
  bool separate_form_ = false, kvec_vector_form_ = true, moment_symmform_ = false;
  // The position of a name here is the index of its word in each row of the loop.
  std::vector<std::string> atom_columns_, irrep_columns_;
};

int32_t Mcif_Reader::Collect(int32_t k, Rows& rows) const {
  // Rows are appended, so a loop kind that may appear twice accumulates unless Loop empties the
  // store first, as it does for operators, centrings, atoms and moments. The line returned is the
  // blank one that ended the rows, which Scan skips.
  for (; k <= Count() && !Blank(Line(k)); ++k) rows.Lines.push_back(Cut(Line(k), Line_Length));
  return k;
}

bool Mcif_Reader::Cell_Value(const std::string& value, int32_t i, const char* name) {
  std::vector<float> v, s;
  int32_t n = 0;
  Get_Values_With_Std(value, v, s, n);
  // Text_Error is a shared flag set by the call just above, so it has to be tested before another
  // text routine runs. The count is tested too, since v[0] and s[0] need at least one value.
  if (Text_Error || n < 1) {
    return Fail(std::string(" Error reading the magnetic unit cell parameter '") + name + "' -> " +
                Trim_Text(Text_Error_Message));
  }
  cell_values_[static_cast<std::size_t>(i)] = v[0];
  cell_sigmas_[static_cast<std::size_t>(i)] = s[0];
  return true;
}

// The word arrives in lower case from Scan, so the names listed here must be written in lower case
// to match. Each group of names gathers alternative spellings of one item.
bool Mcif_Reader::Item(const std::string& w, const std::string& value) {
  auto is = [&](std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return w == n; });
  };
  const std::string v = Cut(value, 50);
  if (is({"_magnetic_space_group_standard_setting", "_magnetic_space_group.standard_setting"})) {
    // The value is expected in quotes, so the answer starts at the second character: in 'yes' v[1]
    // is y. Any other answer leaves the flag as the initialisation set it.
    if (v.size() >= 2 && (v[1] == 'y' || v[1] == 'Y')) g_.Standard_Setting = true;
  } else if (is({"_parent_space_group.name_h-m", "_parent_space_group_name_h-m", "_parent_space_group.name_h-m_alt"})) {
    // The first and last characters are dropped without a test for quotes, and fewer than two
    // characters give an empty symbol. Blanks inside the symbol are kept here, unlike in the BNS
    // and OG names.
    const std::string t = Trim_Text(Adjust_Left(v));
    g_.Parent_Symbol = Cut(Trim_Text(Adjust_Left(t.size() >= 2 ? t.substr(1, t.size() - 2) : "")), 20);
  } else if (is({"_parent_space_group.it_number", "_parent_space_group_it_number"})) {
    int32_t n = 0;
    // A false return stops Scan, so a number that cannot be read ends the reading of the whole
    // file.
    if (List_Read(v, n) != Iostat_OK) return Fail(" Error reading the number of the parent space group");
    g_.Parent_Number = n;
  } else if (is({"_magnetic_space_group_bns_number", "_space_group.magn_number_bns", "_space_group_magn.number_bns"})) {
    g_.BNS_Number = Cut(Unquoted(v), 15);
  } else if (is({"_magnetic_space_group_bns_name", "_space_group_magn.name_bns", "_space_group.magn_name_bns"})) {
    // Quotes come off before the blanks are removed, and the cut comes last, so that neither
    // quotes nor blanks use up the 34 characters.
    g_.BNS_Symbol = Cut(Without_Blanks(Unquoted(v)), 34);
  } else if (is({"_magnetic_space_group_og_number", "_space_group_magn.number_og", "_space_group.magn_number_og"})) {
    g_.OG_Number = Cut(Unquoted(v), 15);
  } else if (is({"_magnetic_space_group_point_group", "_space_group_magn.point_group", "_space_group.magn_point_group"})) {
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
    // Length a alone decides whether Read sets the cell. The other five parameters are stored
    // either way but reach the cell only when this flag is set.
    g_.Mag_Cell = true;
    return Cell_Value(v, 0, "a");
  } else if (is({"_magnetic_cell_length_b", "_cell_length_b"})) {
    return Cell_Value(v, 1, "b");
  } else if (is({"_magnetic_cell_length_c", "_cell_length_c"})) {
    return Cell_Value(v, 2, "c");
  } else if (is({"_magnetic_cell_angle_alpha", "_cell_angle_alpha"})) {
    return Cell_Value(v, 3, "alpha");
  } else if (is({"_magnetic_cell_angle_beta", "_cell_angle_beta"})) {
    return Cell_Value(v, 4, "beta");
  } else if (is({"_magnetic_cell_angle_gamma", "_cell_angle_gamma"})) {
    return Cell_Value(v, 5, "gamma");
  }
  // Unknown items count as success, so items the reader does not use never stop the scan.
  return true;
}

int32_t Mcif_Reader::Loop(int32_t k) {
  const std::string first = Lower_Word(Trim_Text(Adjust_Left(Line(k))));
  // Checks a run of heading lines: each of the n lines starting at "from" must contain at least
  // one of the texts. Contains accepts a part of the line, so a common stem covers several column
  // names.
  auto all = [&](int32_t from, int32_t n, std::initializer_list<std::string_view> texts) {
    for (int32_t j = from; j < from + n; ++j)
      if (!Has(j, texts)) return false;
    return true;
  };
  if (first == "_space_group_magn_transforms.id") {
    // The zero returned after Fail is only a filler; Scan recognises the failure by Err_MagSym and
    // does not use the line number.
    if (!all(k + 1, 2, {"_space_group_magn_transforms"})) return Fail(" Error reading _space_group_magn_transforms in loop"), 0;
    int32_t j = k + 3;
    // At most two rows are examined, and a blank line or the end of the file stops sooner. The
    // transformation is the second word and is used only when the third begins with "BNS" in
    // capitals.
    for (int32_t r = 0; r < 2 && j <= Count() && !Blank(Line(j)); ++r, ++j) {
      const auto w = Words(Cut(Line(j), Line_Length));
      if (w.size() >= 3 && w[2].rfind("BNS", 0) == 0) g_.Trn_To_Standard = Cut(w[1], 20);
    }
    return j;
  }
  if (first == "_irrep_id") {
    irrep_columns_ = {"_irrep_id"};
    int32_t j = k + 1;
    // "_irrep_dimension" is a part of the two names of the small dimension: those first.
    static constexpr std::array<std::string_view, 7> names{"_small_irrep_dimension", "_irrep_small_dimension",
                                                           "_irrep_dimension",       "_irrep_direction_type",
                                                           "_irrep_action",          "_irrep_modes_number",
                                                           "_irrep_presence"};
    // The columns may come in any order, so their names are recorded as they appear. The first
    // line that matches no name is taken as the first data row.
    for (int32_t n = 0; n < 6 && j <= Count(); ++n, ++j) {
      const std::string l = Line(j);
      const auto hit = std::find_if(names.begin(), names.end(), [&](std::string_view t) { return Contains(l, t); });
      if (hit == names.end()) break;
      // Both spellings of the small dimension are stored under one name, so Representations has to
      // compare only that one.
      irrep_columns_.push_back(std::string(*hit == "_irrep_small_dimension" ? "_small_irrep_dimension" : *hit));
    }
    return Collect(j, irreps_);
  }
  if (first == "_magnetic_propagation_vector_seq_id") {
    int32_t j = k + 1;
    // With this heading the whole vector is one bracketed value. Otherwise three headings must
    // follow, one for each component, and the data begin after them.
    if (Has(j, {"_magnetic_propagation_vector_kxkykz"})) {
      kvec_vector_form_ = true;
      return Collect(j + 1, kvecs_);
    }
    if (!all(j, 3, {"_magnetic_propagation_vector"})) return Fail(" Error reading the propagation vector loop"), 0;
    kvec_vector_form_ = false;
    return Collect(j + 3, kvecs_);
  }
  if (first == "_atom_type_symbol") {
    if (!all(k + 1, 3, {"_atom_type_symbol"})) return Fail(" Error reading the _atom_type_symbol in loop"), 0;
    return Collect(k + 4, types_);
  }
  if (first == "_magnetic_atom_site_moment_symmetry_constraints_label") {
    if (!Has(k + 1, {"_atom_site_magnetic_moment_symmetry_constraints_mxmymz"}))
      return Fail(" Error reading the magnetic_atom_site_moment_symmetry_constraints loop"), 0;
    const int32_t next = Collect(k + 2, constraints_);
    g_.Moment_Constraints = true;
    return next;
  }
  if (first == "_magnetic_space_group_symop_id") {
    if (!all(k + 1, 3, {"_magnetic_space_group_symop_operation"}))
      return Fail(" Error reading the _magnetic_space_group_symop_operation loop"), 0;
    ops1_ = {};
    const int32_t next = Collect(k + 4, ops1_);
    // A provisional value: Separate_Operators and Combined_Operators both set the multiplicity
    // again from the rows they use.
    g_.Multiplicity = ops1_.Count();
    return next;
  }
  // The operator loop of this module's own writer ("_space_group_magn_symop_operation")
  // is read as the dictionary's, with its moment column.
  if (first == "_space_group_symop_magn_operation.id" || first == "_space_group_symop_magn.id" ||
      first == "_space_group_magn_symop_operation.id") {
    if (!Has(k + 1, {"_space_group_symop_magn_operation.xyz", "_space_group_magn_symop_operation.xyz"}))
      return Fail(" Error reading the _space_group_symop_magn_operation loop"), 0;
    int32_t j = k + 2;
    // The moment column is optional. When it is missing the rows have two words, and
    // Combined_Operators derives the moment part from the rotation and the time inversion.
    if (Has(j, {"_space_group_symop_magn_operation.mxmymz", "_space_group_magn_symop_operation.mxmymz"})) ++j;
    ops1_ = {};
    const int32_t next = Collect(j, ops1_);
    g_.Multiplicity = ops1_.Count();
    return next;
  }
  if (first == "_space_group_symop.magn_id") {
    if (!Has(k + 1, {".magn_operation", "_magn_operation"}))
      return Fail(" Error reading the _space_group_symop_magn_operation loop"), 0;
    const bool header = Has(k + 2, {"_space_group_symop.magn_operation_mxmymz", "_space_group_symop_magn_operation_mxmymz"});
    ops2_ = {};
    return Collect(header ? k + 3 : k + 2, ops2_);
  }
  if (first == "_space_group_symop_magn_id") {
    if (!Has(k + 1, {".magn_operation", "_magn_operation"}))
      return Fail(" Error reading the _space_group_symop.magn_operation loop"), 0;
    ops2_ = {};
    return Collect(k + 2, ops2_);
  }
  if (first == "_space_group_symop.magn_centering_id") {
    if (!Has(k + 1, {".magn_centering", "_magn_centering"}))
      return Fail(" Error reading the _space_group_symop_magn_centering loop"), 0;
    const bool header =
        Has(k + 2, {"_space_group_symop.magn_centering_mxmymz", "_space_group_symop_magn_centering_mxmymz"});
    // The missing moment heading makes Operators use Separate_Operators, but only if ops1_ also
    // has rows. With ops1_ empty the flag has no effect.
    if (!header) separate_form_ = true;
    centrings_ = {};
    return Collect(header ? k + 3 : k + 2, centrings_);
  }
  if (first == "_space_group_symop_magn_centering.id") {
    if (!Has(k + 1, {"_space_group_symop_magn_centering.xyz"}))
      return Fail(" Error reading the _space_group_symop_magn_centering.xyz loop"), 0;
    centrings_ = {};
    return Collect(k + 2, centrings_);
  }
  if (first == "_magnetic_atom_site_label" || first == "_atom_site_label") {
    atom_columns_.clear();
    // Starting at k rather than k + 1 makes the label column 0, so the recorded names line up with
    // the words of a row.
    int32_t j = k;
    for (; j <= Count(); ++j) {
      const std::string l = Trim_Text(Adjust_Left(Line(j)));
      // The headings end at the first line that does not begin with an underscore, and the data
      // rows start there.
      if (l.empty() || l[0] != '_') break;
      atom_columns_.push_back(Lower_Word(l));
    }
    auto column = [&](std::string_view name) { return std::find(atom_columns_.begin(), atom_columns_.end(), name); };
    const bool positions = column("_atom_site_fract_x") != atom_columns_.end() &&
                           column("_atom_site_fract_y") != atom_columns_.end() &&
                           column("_atom_site_fract_z") != atom_columns_.end();
    // The three coordinates are mandatory, while all other columns are optional and get defaults
    // in Atoms.
    if (!positions || static_cast<int32_t>(atom_columns_.size()) > Max_Atom_Columns)
      return Fail(" Error reading the asymmetric unit of magnetic atoms"), 0;
    atom_rows_ = {};
    return Collect(j, atom_rows_);
  }
  if (first == "_magnetic_atom_site_moment_label" || first == "_atom_site_moment_label" ||
      first == "_atom_site_moment.label") {
    if (!all(k + 1, 3, {"_atom_site_moment_crystalaxis", "_atom_site_moment.crystalaxis"}))
      return Fail(" Error reading the magnetic_atom_site_moment loop"), 0;
    int32_t j = k + 4;
    // The extra heading adds a fifth word to every row, and Moments uses this flag to know how
    // many words to demand.
    moment_symmform_ = Has(j, {"_atom_site_moment.symmform"});
    if (moment_symmform_) ++j;
    moments_ = {};
    return Collect(j, moments_);
  }
  // A loop of other items: its items are passed over one by one.
  return k;
}

bool Mcif_Reader::Scan() {
  // There is no increment in the header because a loop consumes many lines at once; each branch
  // has to move k forward itself.
  for (int32_t k = 1; k <= Count();) {
    const std::string raw = Line(k);
    // Blank is tested first, which guarantees that raw[0] exists. A comment mark counts only in
    // the first column.
    if (Blank(raw) || raw[0] == '!' || raw[0] == '#') {
      ++k;
      continue;
    }
    const std::string l = Trim_Text(Cut(Adjust_Left(raw), Line_Length));
    const std::size_t blank = l.find(' ');
    // Only the item name is lowered. The value keeps its case, which matters for symbols and
    // labels.
    const std::string word = Lower_Case(l.substr(0, blank));
    if (word == "loop_") {
      const int32_t next = Loop(k + 1);
      if (Err_MagSym) return false;
      k = std::max(next, k + 1);
      continue;
    }
    const std::string value = blank == std::string::npos ? std::string() : Trim_Text(Adjust_Left(l.substr(blank)));
    if (!Item(word, value)) return false;
    ++k;
  }
  return true;
}

bool Mcif_Reader::Read_Operator(const std::string& row, const std::string& text, Sym_Op_Type& op, int32_t& sign) {
  // The time inversion follows the last comma. "x+1/2,y,z,-1" is split into the operator
  // "x+1/2,y,z" and the sign -1.
  const std::size_t comma = text.rfind(',');
  if (comma == std::string::npos || List_Read(text.substr(comma + 1), sign) != Iostat_OK)
    return Fail(" Error reading the time inversion in line: " + Trim_Text(row));
  Read_Sym_Op_Text(text.substr(0, comma), 1, op.Rotation, op.Translation);
  if (Symmetry_Error) return Fail(" Error reading the symmetry operator in line: " + Trim_Text(row));
  return true;
}

/// The moment rotation of an mx,my,mz text.
bool Moment_Rotation_Of(const std::string& text, Int_Matrix_3x3& rot) {
  std::string t = text;
  // With the letter m gone the text reads as an ordinary operator: "-mx,my,-mz" becomes "-x,y,-z"
  // once the blanks are removed. The translation has no meaning for a moment and is discarded.
  std::replace(t.begin(), t.end(), 'm', ' ');
  Real_Vector_3 ignored{};
  Read_Sym_Op_Text(Trim_Text(Remove_Blanks(t)), 1, rot, ignored);
  return !Symmetry_Error;
}

// The reverse of Moment_Rotation_Of: the rotation is written as an x,y,z text with zero
// translation and then converted to moment notation. It supplies texts for operators whose moment
// part was computed rather than read.
std::string Mxmymz_Text(const Int_Matrix_3x3& rot) {
  std::string t;
  Sym_Op_To_Text(rot, {0, 0, 0}, t, Mag_Op_Text_Length);
  return Cut(Xyz_To_Moment_Text(t, true), Mag_Op_Text_Length);
}

// Each row is a complete operator with four words: identifier, x,y,z text, moment text and time
// inversion. The list is taken as it stands, and no centring is applied to it.
bool Mcif_Reader::Separate_Operators() {
  const std::size_t n = static_cast<std::size_t>(ops1_.Count());
  g_.Multiplicity = ops1_.Count();
  g_.Sym_Ops.assign(n, {});
  g_.MSym_Ops.assign(n, {});
  g_.Sym_Op_Texts.assign(n, {});
  g_.MSym_Op_Texts.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& row = ops1_.Lines[i];
    const auto w = Words(row);
    int32_t sign = 0;
    if (w.size() < 4 || List_Read(w[3], sign) != Iostat_OK)
      return Fail(" Error reading the time inversion in line: " + Trim_Text(row));
    g_.Sym_Op_Texts[i] = Cut(w[1], Mag_Op_Text_Length);
    g_.MSym_Op_Texts[i] = Cut(w[2], Mag_Op_Text_Length);
    g_.MSym_Ops[i].Phase = static_cast<float>(sign);
    Read_Sym_Op_Text(w[1], 1, g_.Sym_Ops[i].Rotation, g_.Sym_Ops[i].Translation);
    // The first test looks at the result of the call above. It must come before
    // Moment_Rotation_Of, which runs another read and then tests the same flag.
    if (Symmetry_Error || !Moment_Rotation_Of(w[2], g_.MSym_Ops[i].Rot))
      return Fail(" Error reading the symmetry operator in line: " + Trim_Text(row));
  }
  return true;
}

// Builds the full list in blocks of n operators. The first block comes straight from the rows, and
// each centring after the first adds a copy of it with a shifted translation and its own time
// inversion.
bool Mcif_Reader::Combined_Operators() {
  const Rows& rows = ops2_.Count() > 0 ? ops2_ : ops1_;
  const int32_t n = rows.Count();
  const int32_t nc = centrings_.Count();
  // The product is formed in 64 bits because the number of centring rows has no limit of its own
  // and 32 bits could overflow. 4 centrings with 768 operators give exactly 3072 and pass; 769
  // operators give 3076 and fail.
  if (static_cast<int64_t>(std::max(nc, 1)) * n > Max_Mcif_Operators)
    return Fail(" Too many symmetry operators in the MCIF file (at most " + std::to_string(Max_Mcif_Operators) + ")");
  g_.Multiplicity = nc == 0 ? n : nc * n;
  const std::size_t m = static_cast<std::size_t>(g_.Multiplicity);
  g_.Sym_Ops.assign(m, {});
  g_.MSym_Ops.assign(m, {});
  g_.Sym_Op_Texts.assign(m, {});
  g_.MSym_Op_Texts.assign(m, {});
  for (int32_t i = 0; i < n; ++i) {
    const std::string& row = rows.Lines[static_cast<std::size_t>(i)];
    const auto w = Words(row);
    if (w.size() < 2) return Fail(" Error reading the time inversion in line: " + Trim_Text(row));
    int32_t s = 0;
    Sym_Op_Type& op = g_.Sym_Ops[static_cast<std::size_t>(i)];
    if (!Read_Operator(row, w[1], op, s)) return false;
    // The stored text leaves out the time inversion, which is kept in Phase instead.
    g_.Sym_Op_Texts[static_cast<std::size_t>(i)] = Cut(w[1].substr(0, w[1].rfind(',')), Mag_Op_Text_Length);
    MSym_Op_Type& mo = g_.MSym_Ops[static_cast<std::size_t>(i)];
    mo.Phase = static_cast<float>(s);
    if (w.size() >= 3) {
      g_.MSym_Op_Texts[static_cast<std::size_t>(i)] = Cut(w[2], Mag_Op_Text_Length);
      // A moment text given in the file is taken as it is and is not compared with the rotation;
      // only without one is the moment rotation computed.
      if (!Moment_Rotation_Of(w[2], mo.Rot))
        return Fail(" Error reading the symmetry operator in line: " + Trim_Text(row));
    } else {
      mo.Rot = Moment_Rotation(op.Rotation, s);
      g_.MSym_Op_Texts[static_cast<std::size_t>(i)] = Mxmymz_Text(mo.Rot);
    }
  }
  int32_t next = n;
  // Starts at 2 because the first centring is taken to be the identity, which the first block
  // already represents; its row is not read. With n = 8 and nc = 2 the multiplicity is 16 and this
  // loop fills slots 8 to 15.
  for (int32_t k = 2; k <= nc; ++k) {
    const std::string& row = centrings_.Lines[Slot(k)];
    const auto w = Words(row);
    if (w.size() < 2) return Fail(" Error reading the time inversion in line: " + Trim_Text(row));
    Sym_Op_Type centring;
    int32_t c = 0;
    if (!Read_Operator(row, w[1], centring, c)) return false;
    for (int32_t j = 0; j < n; ++j, ++next) {
      const std::size_t a = static_cast<std::size_t>(j), b = static_cast<std::size_t>(next);
      Sym_Op_Type& op = g_.Sym_Ops[b];
      op.Rotation = g_.Sym_Ops[a].Rotation;
      // Only the translation and time inversion of the centring are used. The sum is reduced, so
      // 1/2 + 1/2 gives 0 instead of 1.
      op.Translation = Reduce_Mod_One(Add(g_.Sym_Ops[a].Translation, centring.Translation));
      // The centring's sign multiplies the moment rotation and the phase together, which keeps the
      // two consistent: with c = -1, an operator of phase -1 yields one of phase +1.
      g_.MSym_Ops[b].Rot = Scaled(g_.MSym_Ops[a].Rot, c);
      g_.MSym_Ops[b].Phase = static_cast<float>(c) * g_.MSym_Ops[a].Phase;
      Sym_Op_To_Text(op.Rotation, op.Translation, g_.Sym_Op_Texts[b], Mag_Op_Text_Length);
      g_.MSym_Op_Texts[b] = Mxmymz_Text(g_.MSym_Ops[b].Rot);
    }
  }
  return true;
}

bool Mcif_Reader::Operators() {
  if (ops1_.Count() == 0 && ops2_.Count() == 0)
    return Fail(" No symmetry operators have been provided in the MCIF file " + Trim_Text(name_));
  // Checked before either form is built, since both allocate four lists from these counts.
  if (ops1_.Count() > Max_Mcif_Operators || ops2_.Count() > Max_Mcif_Operators)
    return Fail(" Too many symmetry operators in the MCIF file (at most " + std::to_string(Max_Mcif_Operators) + ")");
  if (separate_form_ && ops1_.Count() > 0) return Separate_Operators();
  return Combined_Operators();
}

void Mcif_Reader::Representations() {
  const std::size_t n = static_cast<std::size_t>(irreps_.Count());
  g_.N_Irreps = irreps_.Count();
  g_.Irrep_Id.assign(n, {});
  g_.Irrep_Dim.assign(n, 0);
  g_.Small_Irrep_Dim.assign(n, 0);
  g_.Irrep_Modes_Number.assign(n, 0);
  g_.Irrep_Direction_Type.assign(n, {});
  g_.Irrep_Action.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    const auto w = Words(irreps_.Lines[i]);
    g_.Irrep_Id[i] = w.empty() ? std::string() : Cut(w[0], 15);
    // A question mark is the CIF sign for an unknown value. The count is set back to zero, and it
    // is this count, not the size of the lists, that says there are no representations.
    if (g_.Irrep_Id[i] == "?") {
      g_.N_Irreps = 0;
      return;
    }
    // Stops at the shorter of headings and words, so a short row leaves its remaining fields at
    // zero or empty. Unlike in the operators, an integer that cannot be read becomes 0 and is no
    // error.
    for (std::size_t c = 1; c < irrep_columns_.size() && c < w.size(); ++c) {
      const std::string& col = irrep_columns_[c];
      int32_t value = 0;
      auto integer = [&] { return List_Read(w[c], value) == Iostat_OK ? value : 0; };
      if (col == "_irrep_dimension") g_.Irrep_Dim[i] = integer();
      else if (col == "_small_irrep_dimension") g_.Small_Irrep_Dim[i] = integer();
      else if (col == "_irrep_modes_number") g_.Irrep_Modes_Number[i] = integer();
      else if (col == "_irrep_direction_type") g_.Irrep_Direction_Type[i] = Cut(w[c], 20);
      else if (col == "_irrep_action") g_.Irrep_Action[i] = Cut(w[c], 20);
    }
  }
}

void Mcif_Reader::Propagation_Vectors() {
  const std::size_t n = static_cast<std::size_t>(kvecs_.Count());
  g_.N_Kvec = kvecs_.Count();
  g_.Kvec_Labels.assign(n, {});
  g_.Kvec.assign(n, Real_Vector_3{});
  for (std::size_t i = 0; i < n; ++i) {
    std::string row = Trim_Text(Adjust_Left(kvecs_.Lines[i]));
    const std::size_t b = row.find(' ');
    g_.Kvec_Labels[i] = Cut(row.substr(0, b), 15);
    std::string rest = b == std::string::npos ? std::string() : Trim_Text(Adjust_Left(row.substr(b)));
    std::vector<std::string> parts;
    if (kvec_vector_form_) {
      // Removes the opening and closing brackets, whichever characters they are.
      rest = rest.size() >= 2 ? rest.substr(1, rest.size() - 2) : std::string();
      // Components separated by commas, or by blanks inside the brackets.
      if (rest.find(',') == std::string::npos) std::replace(rest.begin(), rest.end(), ' ', ',');
      std::string part;
      // The added comma closes the last component. Empty pieces are skipped, so several blanks
      // turned into commas do not create extra components.
      for (char c : rest + ",") {
        if (c == ',') {
          if (Len_Trim(part) > 0) parts.push_back(Strip_Text(part));
          part.clear();
        } else {
          part += c;
        }
      }
    } else {
      parts = Words(rest);
    }
    // Missing components become "0" and surplus ones are dropped, which makes the three accesses
    // below valid.
    parts.resize(3, "0");
    // Attaching an axis letter to each component allows fractions to be read as symbols: 1/2, 0, 0
    // becomes "1/2a,0b,0c", and the components are then the diagonal of the matrix.
    const std::string text = Trim_Text(Remove_Blanks(parts[0] + "a," + parts[1] + "b," + parts[2] + "c"));
    std::array<std::array<float, 3>, 3> m{};
    Get_Symbol_Matrix(text, m, {'a', 'b', 'c'});
    g_.Kvec[i] = {m[0][0], m[1][1], m[2][2]};
  }
}

/// Chemical symbol from a type symbol or a label: "Fe3+" and "FE1" give "Fe", "O12" gives "O".
std::string Chemical_Symbol(const std::string& word) {
  // At most two characters are used, and the second only if it is neither a digit nor a sign. The
  // case is normalised, which Atom_Types relies on when it compares symbols.
  if (word.empty()) return {};
  std::string s = Upper_Case(word.substr(0, 1));
  if (word.size() >= 2 && std::string_view("1234567890+-").find(word[1]) == std::string_view::npos)
    s += Lower_Case(word.substr(1, 1));
  return s;
}

bool Mcif_Reader::Atoms() {
  const int32_t na = atom_rows_.Count();
  // A file without atoms is valid. The list stays empty, and the later steps that go through it
  // find nothing to change.
  if (na == 0) return true;
  Allocate_Magnetic_Atom_List(na, atoms_);
  auto column = [&](std::string_view name) -> std::size_t {
    const auto it = std::find(atom_columns_.begin(), atom_columns_.end(), name);
    return it == atom_columns_.end() ? std::string::npos : static_cast<std::size_t>(it - atom_columns_.begin());
  };
  const std::size_t c_type = column("_atom_site_type_symbol"), c_x = column("_atom_site_fract_x"),
                    c_y = column("_atom_site_fract_y"), c_z = column("_atom_site_fract_z"),
                    c_u = column("_atom_site_u_iso_or_equiv"), c_b = column("_atom_site_b_iso_or_equiv"),
                    c_occ = column("_atom_site_occupancy"), c_mult = column("_atom_site_symmetry_multiplicity"),
                    c_wyck = column("_atom_site_wyckoff_label");
  for (int32_t i = 1; i <= na; ++i) {
    const std::string& row = atom_rows_.Lines[Slot(i)];
    const auto w = Words(row);
    Magnetic_Atom_Site_Type& a = atoms_.Atoms[Slot(i)];
    auto value = [&](std::size_t c, float& v, float& s) {
      // Returns false for a missing column, a short row or an unreadable number, and then leaves v
      // and s untouched. The caller decides whether that is an error, as for positions, or calls
      // for a default.
      if (c == std::string::npos || c >= w.size()) return false;
      std::vector<float> vv, ss;
      int32_t n = 0;
      Get_Values_With_Std(w[c], vv, ss, n);
      if (Text_Error || n < 1) return false;
      v = vv[0];
      s = ss[0];
      return true;
    };
    // Moments and Constraints cut their labels to the same length before comparing, so long labels
    // still match.
    a.Label = Cut(w.empty() ? std::string() : w[0], Magnetic_Label_Length);
    const bool typed = c_type != std::string::npos && c_type < w.size();
    a.Chem_Symbol = Chemical_Symbol(typed ? w[c_type] : a.Label);
    a.Scat_Symbol = typed ? Cut(w[c_type], 4) : a.Chem_Symbol;
    for (std::size_t k = 0; k < 3; ++k)
      if (!value(std::array<std::size_t, 3>{c_x, c_y, c_z}[k], a.Pos[k], a.Pos_Sigma[k]))
        return Fail(" Error reading the position of the magnetic atom in line: " + Trim_Text(row));
    float u = 0.0f, su = 0.0f;
    // U takes precedence over B, and whichever is found fills both fields: U = 0.01 gives a Biso
    // of about 0.79. With neither, all three values are zero.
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
    int32_t mult = 0;
    // A positive multiplicity from the file is trusted; otherwise it is counted from the orbit of
    // the position, which requires the group to be complete already.
    if (c_mult != std::string::npos && c_mult < w.size() && List_Read(w[c_mult], mult) == Iostat_OK && mult > 0) {
      a.Mult = mult;
    } else {
      int32_t orbit = 0;
      std::vector<Real_Vector_3> points;
      Magnetic_Site_Orbit(a.Pos, g_, orbit, points);
      a.Mult = orbit;
    }
    if (g_.Multiplicity > 0) {
      // The occupancy is stored scaled by the share of the general multiplicity: a full site of
      // multiplicity 4 in a group of 16 operators gets 0.25. The deviation is scaled alike.
      const float f = static_cast<float>(a.Mult) / static_cast<float>(g_.Multiplicity);
      a.Occ *= f;
      a.Occ_Sigma *= f;
    }
    if (c_wyck != std::string::npos && c_wyck < w.size()) a.Site_Letter = Cut(w[c_wyck], 1);
  }
  return true;
}

bool Mcif_Reader::Moments() {
  const std::size_t expected = moment_symmform_ ? 5 : 4;
  for (int32_t i = 1; i <= moments_.Count(); ++i) {
    const std::string& row = moments_.Lines[Slot(i)];
    const auto w = Words(row);
    // The count must be exact, which also ensures that w[k + 1] exists below. The symmetry form,
    // when present, is counted but not stored.
    if (w.size() != expected) {
      return Fail(" Error reading magnetic moment #" + Fortran_Write("(i4)", i) +
                  " -> 4-5 items expected in this line: 'Label mx my mz', read: " + Trim_Text(row));
    }
    Real_Vector_3 m{}, s{};
    for (std::size_t k = 0; k < 3; ++k) {
      std::vector<float> vv, ss;
      int32_t n = 0;
      Get_Values_With_Std(w[k + 1], vv, ss, n);
      if (Text_Error || n < 1)
        return Fail(" Error reading magnetic moment #" + Fortran_Write("(i4)", i) + " -> " + Trim_Text(row));
      m[k] = vv[0];
      s[k] = ss[0];
    }
    // There is no break, so every atom with this label receives the moment. A label that matches
    // no atom is passed over without an error.
    for (Magnetic_Atom_Site_Type& a : atoms_.Atoms) {
      if (a.Label != Cut(w[0], Magnetic_Label_Length)) continue;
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
  for (const std::string& row : constraints_.Lines) {
    const std::string l = Trim_Text(Adjust_Left(row));
    const std::size_t b = l.find(' ');
    const std::string label = Cut(l.substr(0, b), Magnetic_Label_Length);
    std::string c = b == std::string::npos ? std::string() : Trim_Text(Adjust_Left(l.substr(b)));
    // Constraints written with blanks are joined with commas to give the form the parser expects.
    if (c.find(',') == std::string::npos) {
      auto w = Words(c);
      w.resize(3);
      c = w[0] + "," + w[1] + "," + w[2];
    }
    std::replace(c.begin(), c.end(), 'm', ' ');
    std::array<std::array<float, 3>, 3> C{};
    // Row i of C expresses component i in terms of the three moment components. "mx,mx,0" gives
    // the rows (1,0,0), (1,0,0) and (0,0,0), so a moment (2,1,3) becomes (2,2,0).
    Get_Symbol_Matrix(Trim_Text(Remove_Blanks(c)), C, {'x', 'y', 'z'});
    for (Magnetic_Atom_Site_Type& a : atoms_.Atoms) {
      if (a.Label != label) continue;
      for (auto& v : a.Coef_Re) {
        // The copy is needed because each new component may depend on all three old ones, and v is
        // overwritten as the loop runs.
        const Real_Vector_3 old = v;
        for (std::size_t i = 0; i < 3; ++i) v[i] = C[i][0] * old[0] + C[i][1] * old[1] + C[i][2] * old[2];
      }
      a.Info = Cut(row, 40);
    }
  }
}

void Mcif_Reader::Atom_Types() {
  for (const std::string& row : types_.Lines) {
    const auto w = Words(row);
    if (w.size() < 2) continue;
    for (Magnetic_Atom_Site_Type& a : atoms_.Atoms) {
      // Chem_Symbol carries no charge, so a row starting with "Fe" applies to atoms whose type was
      // given as "Fe3+". The symbol in the second word replaces the one chosen in Atoms.
      if (a.Chem_Symbol != w[0]) continue;
      a.Scat_Symbol = Cut(w[1], 4);
      if (w[1] != ".") a.Moment = 99.0f;
    }
  }
}

void Mcif_Reader::Form_Factors() {
  // The table must be set up before positions in it are looked up.
  Set_Magnetic_Form_Table();
  for (Magnetic_Atom_Site_Type& a : atoms_.Atoms) {
    const int32_t p = Magnetic_Form_Position(Cut(Magnetic_Form_Label(a.Scat_Symbol), 4));
    // An atom whose symbol has no entry keeps its previous link.
    if (p > 0) a.Link_Index[0] = p;
  }
}

void Mcif_Reader::Read() {
  File_Lines_Type file;
  Load_File_Lines(name_, file);
  lines_ = std::move(file.Text_Lines);
  lines_.resize(static_cast<std::size_t>(std::clamp(file.Line_Count, 0, static_cast<int32_t>(lines_.size()))));
  // Word splitting throughout the reader looks for blanks only, so tabs are converted once here.
  for (auto& l : lines_) std::replace(l.begin(), l.end(), '\t', ' ');
  // Must come before Scan, which writes items straight into the group; a later initialisation
  // would erase them.
  Init_Magnetic_Space_Group(g_);
  if (!Scan()) return;
  // Without length a in the file, the caller's cell is left as it was passed in.
  if (g_.Mag_Cell) {
    Set_Cell_Metrics({cell_values_[0], cell_values_[1], cell_values_[2]},
                     {cell_values_[3], cell_values_[4], cell_values_[5]}, cell_);
    cell_.Cell_Len_Sig = {cell_sigmas_[0], cell_sigmas_[1], cell_sigmas_[2]};
    cell_.Cell_Ang_Sig = {cell_sigmas_[3], cell_sigmas_[4], cell_sigmas_[5]};
  }
  if (!Operators()) return;
  // Needs the operator list, and must precede Atoms, which uses the group for site orbits and
  // occupancy scaling.
  Complete_Magnetic_Group_From_Operators(g_);
  if (Err_MagSym) return;
  Representations();
  Propagation_Vectors();
  if (!Atoms() || !Moments()) return;
  // These last three steps depend on their order: constraints change the moments already assigned,
  // and the form factors are looked up with the scattering symbols that Atom_Types may have
  // replaced.
  Constraints();
  Atom_Types();
  Form_Factors();
}

}  // namespace

void Read_Magnetic_CIF_File(const std::string& file_name, Cell_Type& cell, Magnetic_Space_Group_Type& group,
                            Magnetic_Atom_Site_List_Type& atoms) {
  atoms = Magnetic_Atom_Site_List_Type{};
  group = Magnetic_Space_Group_Type{};
  // Clears any error left by an earlier call, because Scan tests this flag after each loop and
  // would otherwise stop at the first one. Callers learn of a failure from the same flag, and the
  // group and atoms may then be only partly filled.
  Init_Err_MagSym();
  Mcif_Reader reader(file_name, cell, group, atoms);
  reader.Read();
}

}  // namespace orvl
