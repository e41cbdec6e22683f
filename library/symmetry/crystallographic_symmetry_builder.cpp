// crystallographic_symmetry_builder.cpp
// The space-group builder: recognises a number, a Hermann-Mauguin or Hall symbol,
// generators or a complete list of operators, obtains the reduced operator set from
// the matching interpreter, completes it with the inversion and the centring
// translations, writes the operator texts, takes the tabulated data of the setting
// and derives the special Wyckoff positions. Also the groups built on top of it:
// intersections of groups and the small subgroups of a group.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace symmetry_detail {

void Fill_From_Settings_Row(Space_Group_Type& group, int32_t row) {
  const Spgr_Setting_Type& e = Spgr_Info_Row(row);
  group.Number = e.Number;
  group.HM_Symbol = Trim_Text(Pad_Text(e.HM_Symbol, 12));
  group.Hall_Symbol = Trim_Text(Pad_Text(e.Hall_Symbol, 16));
  Laue_Class_Symbol(e.Laue_Index, group.Laue_Class);
  Point_Group_Symbol(e.PG_Index, group.Point_Group);
  group.Setting_Choice = Trim_Text(Pad_Text(e.Setting_Code, 5));
  for (int i = 0; i < 3; ++i) {
    group.Asym_Unit[0][i] = static_cast<float>(e.ASU_Bounds[static_cast<std::size_t>(i)]) / 24.0f;
    group.Asym_Unit[1][i] = static_cast<float>(e.ASU_Bounds[static_cast<std::size_t>(i) + 3]) / 24.0f;
  }
}

std::string Lower_After_First(const std::string& symbol) {
  if (symbol.empty()) return symbol;
  const std::string s = Symbol_Of_Tables(symbol);
  return s.substr(0, 1) + Lower_Case(s.substr(1, 19)) + s.substr(std::min<std::size_t>(s.size(), 20));
}

}  // namespace symmetry_detail

namespace {

/// Room of the builder's operator work lists.
constexpr std::size_t Work_Room = 384;

/// Settings-table rows always built from their Hall symbols when named by their
/// Hermann-Mauguin symbols (P N M 21, P 21 N M, P M 21 N, B A M B, C 4 2 21, C -4 B 2, F -4 D 2).
constexpr int32_t Hall_Only_Rows[7] = {211, 213, 215, 375, 429, 457, 463};

bool Is_Hall_Only_Row(int32_t row) {
  return std::find(std::begin(Hall_Only_Rows), std::end(Hall_Only_Rows), row) != std::end(Hall_Only_Rows);
}

/// Outputs of an interpreter.
struct Interpretation {
  std::vector<Int_Matrix_3x3> rot = std::vector<Int_Matrix_3x3>(Work_Room);
  std::vector<Real_Vector_3> tra = std::vector<Real_Vector_3>(Work_Room);
  int32_t num_ops = 0;
  int32_t num_generators = 0;
  int32_t crystal_system = 0;
  int32_t centric_code = 1;
  int32_t lattice_index = 0;
  std::string lattice_symbol;
  Real_Vector_3 centre{0, 0, 0};
};

std::string HM_Key(int32_t row) { return Pad_Text(Spgr_Info_Row(row).HM_Symbol, 12); }

/// The first row (from 1) of a table whose field, blank-padded or cut to the width of the
/// key, is the key; 0 when none. The tables are constant once filled, and every build
/// looks its symbol up among hundreds of rows: the index is made once per table, anew when
/// the table is filled anew.
template <std::size_t Width>
class Field_Index {
 public:
  template <class Field_Of>
  int32_t Find(std::string_view key, const void* table, int32_t rows, Field_Of field_of) {
    if (key.size() != Width) return 0;
    if (table != table_ || rows != rows_) {
      first_.clear();
      for (int32_t row = 1; row <= rows; ++row) first_.emplace(Pad_Text(field_of(row), Width), row);
      table_ = table;
      rows_ = rows;
    }
    const auto it = first_.find(std::string(key));
    return it == first_.end() ? 0 : it->second;
  }

 private:
  const void* table_ = nullptr;
  int32_t rows_ = -1;
  std::unordered_map<std::string, int32_t> first_;  // emplace keeps the first row of a text
};

int32_t Row_Of_HM(const std::string& work) {
  thread_local Field_Index<12> index;
  const int32_t row = index.Find(Pad_Text(work, 12), Spgr_Info_Table.data(), Spgr_Info_Count,
                                 [](int32_t r) { return std::string_view(Spgr_Info_Row(r).HM_Symbol); });
  return row > 0 ? row : -1;
}

int32_t Row_Of_Hall(const std::string& work) {
  const std::string key = Pad_Text(work, 16);
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row)
    if (Field_Equals(Spgr_Info_Row(row).Hall_Symbol, key, true)) return row;
  return -1;
}

int32_t Row_Of_Number(int32_t n) {
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row)
    if (Spgr_Info_Row(row).Number == n) return row;
  return -1;
}

/// The row of number n for a choice read after a colon (`with_colon`): origin choice 2
/// is the row after an origin-choice-1 row.
int32_t Row_For_Choice(int32_t n, bool with_colon, int32_t choice) {
  int32_t row = Row_Of_Number(n);
  if (row <= 0) return row;
  const bool has_choices = HM_Key(row).find(':') != std::string::npos;
  // A choice moves to the next row only for a group with two origin choices.
  if (has_choices && (!with_colon || choice == 2 || choice == 0)) ++row;
  return std::min(row, Spgr_Info_Count);
}

/// The integer of a free-format read of the two characters after the first colon
/// (0 when unreadable); `work` is cut before the colon.
int32_t Cut_Choice(std::string& work) {
  const std::size_t colon = work.find(':');
  int32_t choice = 0;
  std::string two = work.substr(colon + 1, 2);
  if (List_Read(two, choice) != Iostat_OK) choice = 0;
  work = work.substr(0, colon);
  return choice;
}

/// The settings row that the suffix of a Hermann-Mauguin symbol names (`work` upper-cased
/// and left-adjusted, blanks anywhere): ":R" or ":H" the axes of a rhombohedral symbol, ":1"
/// the first origin choice of a group with two. -1 for any other text, and for ":1" after
/// a group with one origin: a number reads its own choice, the second origin and the
/// hexagonal axes are the rows without a suffix.
int32_t Row_Of_Setting_Suffix(const std::string& work) {
  const std::size_t colon = work.find(':');
  if (colon == std::string::npos || work.empty()) return -1;
  const std::string code = Trim_Text(Remove_Blanks(work.substr(colon + 1)));
  const bool axes = work[0] == 'R' && (code == "R" || code == "H");
  if (!axes && code != "1") return -1;
  const int32_t row = HM_Setting_Row(work);
  if (row > 0 && code == "1" && HM_Key(row).find(":1") == std::string::npos) return -1;
  return row;
}

/// The table fill of the builder: the symbol look-ups it makes must not hide an error
/// that the interpreter has just reported.
void Table_Fill(Space_Group_Type& group, int32_t row) {
  const Error_Kept_In_Scope kept(Symmetry_Error_Record);
  Fill_From_Settings_Row(group, row);
}

std::string Hall_Of_Row(int32_t row) { return Trim_Text(Pad_Text(Spgr_Info_Row(row).Hall_Symbol, 16)); }

/// A symbol followed by a change of basis in brackets, "P 42/n m c :2 (c+1/2,a,b-5/12)":
/// the symbol before the brackets and the text inside them; false when it carries none (no
/// bracket holding a comma).
bool Split_Basis_Change(const std::string& whole, std::string& base, std::string& change) {
  const std::size_t open = whole.find('(');
  if (open == std::string::npos || whole.find(',', open) == std::string::npos) return false;
  base = Trim_Text(whole.substr(0, open));
  const std::size_t close = whole.find(')', open);
  change = Trim_Text(whole.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
  return true;
}

/// The change of basis of a bracket as a Hall symbol writes it, the new coordinates of a
/// point x' = M x + v: "c+1/2,a,b-5/12" (the new axes and origin in the old ones, the
/// columns of P and p: M = P^-1, v = -P^-1 p) is "z+5/12,x-1/2,y", and "x,z,x-y" is itself.
/// Empty, with the reason in `refusal`, when it cannot be read, or when M is not of whole
/// numbers (new axes of whole numbers of determinant other than 1 or -1: a larger cell).
std::string Hall_Form_Of_Change(const std::string& change, std::string& refusal) {
  std::string text = Lower_Case(change);
  const bool axes = Change_Names_Axes(text);
  refusal = "cannot be read";
  if (axes && text.find_first_of("xyz") != std::string::npos) return {};
  if (axes)
    for (char& c : text)
      if (c >= 'a' && c <= 'c') c = static_cast<char>('x' + (c - 'a'));
  Int_Matrix_3x3 m{};
  Real_Vector_3 v{};
  Read_Sym_Op_Text(text, 1, m, v, false);
  const int32_t det = Determinant(m);
  const bool read = !Symmetry_Error() && det != 0;
  Clear_Symmetry_Error();
  if (!read) return {};
  if (axes && det != 1 && det != -1) {
    refusal = "takes a cell of a larger volume, which is not read";
    return {};
  }
  if (axes) {
    // Row i of the matrix read holds the new axis i in the old ones: P is its transpose,
    // and P^-1 = (A^-1)^T = adj(A)^T det(A).
    Int_Matrix_3x3 inverse{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int a = (i + 1) % 3, b = (i + 2) % 3, c = (j + 1) % 3, d = (j + 2) % 3;
        inverse[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) * det;  // cofactor (i, j) of A, times det
      }
    Real_Vector_3 shift{};
    for (int i = 0; i < 3; ++i) {
      double x = 0.0;
      for (int j = 0; j < 3; ++j) x -= inverse[i][j] * static_cast<double>(v[j]);
      shift[i] = static_cast<float>(x - std::floor(x + 1.0e-6));
    }
    m = inverse;
    v = shift;
  }
  std::string out;
  Sym_Op_To_Text(m, v, out);
  return Trim_Text(out);
}

/// The tabulated Hall symbol seen through a change of basis written as a Hall symbol writes
/// it ("z,y,-x"): a symbol that already moves its origin ("P 61 2 (0 0 -1)", the shift in
/// twelfths) takes the one change x' = M (x + v0) + v of both.
std::string Hall_Symbol_With_Change(const std::string& hall, const std::string& change) {
  const std::size_t open = hall.find('(');
  if (open == std::string::npos) return hall + " (" + change + ")";
  std::vector<float> values;
  std::vector<int32_t> integers;
  int32_t count = 0;
  GETNUM(hall.substr(open + 1, hall.find(')', open) - open - 1), values, integers, count);
  if (count != 3) return hall + " (" + change + ")";
  Int_Matrix_3x3 m{};
  Real_Vector_3 v{};
  Read_Sym_Op_Text(change, 1, m, v, false);
  if (Symmetry_Error()) {
    Clear_Symmetry_Error();
    return hall + " (" + change + ")";
  }
  Real_Vector_3 t{};
  for (std::size_t i = 0; i < 3; ++i) {
    double x = v[i];
    for (std::size_t j = 0; j < 3; ++j) x += m[i][j] * static_cast<double>(integers[j]) / 12.0;
    t[i] = static_cast<float>(x);
  }
  std::string out;
  Sym_Op_To_Text(m, t, out);
  return Trim_Text(hall.substr(0, open)) + " (" + Trim_Text(out) + ")";
}

bool Read_Operator_Texts(std::span<const std::string> texts, Interpretation& in) {
  if (in.rot.size() < texts.size()) {
    in.rot.resize(texts.size());
    in.tra.resize(texts.size());
  }
  for (std::size_t k = 0; k < texts.size(); ++k) {
    Read_Sym_Op_Text(texts[k], 1, in.rot[k], in.tra[k]);
    if (Symmetry_Error()) return false;
  }
  return true;
}

void Lattice_Fields(Space_Group_Type& g, const Interpretation& in) {
  g.Lattice_Letter = Trim_Text(Current_Lattice_Letter);
  g.Num_Lattice = std::clamp(Current_Num_Lattice, 0, Max_Centring_Vectors);
  g.Centring_Vectors.assign(Current_Centring_Vectors.begin(), Current_Centring_Vectors.begin() + g.Num_Lattice);
  g.Lattice_Symbol = in.lattice_symbol;
  if (in.lattice_index >= 1 && in.lattice_index <= 8) g.Bravais_Text = std::string(Bravais_Texts[Slot(in.lattice_index)]);
}

void Centre_Fields(Space_Group_Type& g, const Interpretation& in) {
  if (in.centric_code >= 0 && in.centric_code <= 2) g.Centrosymmetry = std::string(Centric_Texts[static_cast<std::size_t>(in.centric_code)]);
  g.Centric_Code = in.centric_code;
  g.Centre_Coord = in.centre;
  g.Num_Ops = in.num_ops;
}

void Common_Fields(Space_Group_Type& g, const Interpretation& in) {
  Centre_Fields(g, in);
  g.Num_Generators = std::max(in.num_generators, 0);
}

void Crystal_System_Field(Space_Group_Type& g, const Interpretation& in) {
  if (in.crystal_system >= 1 && in.crystal_system <= 7) g.Crystal_System = std::string(Crystal_System_Texts[Slot(in.crystal_system)]);
}

void Run_Hall(const std::string& symbol, Interpretation& in) {
  Operators_From_Hall_Symbol(in.crystal_system, in.centric_code, in.lattice_index, in.num_ops, in.rot, in.tra,
                             in.lattice_symbol, in.centre, in.num_generators, symbol);
}

void Run_Generators(Interpretation& in) {
  std::string letter;
  Operators_From_Generators(in.crystal_system, in.centric_code, in.lattice_index, in.num_ops, in.rot, in.tra,
                            in.lattice_symbol, in.centre, in.num_generators, letter);
}

/// Generators by number of the standard setting, for groups read by symbol.
int32_t Generators_Of_Number(int32_t n) {
  if (n <= 2) return 0;
  if (n <= 15) return 1;
  if (n <= 74) return 2;
  if (n <= 88) return 1;
  if (n <= 142) return 2;
  if (n <= 148) return 1;
  if (n <= 167) return 2;
  if (n <= 176) return 1;
  if (n <= 194) return 2;
  return 3;
}

/// The operators of the group from the reduced set: inversion products, then centring copies.
void Complete_Operators(Space_Group_Type& g, const Interpretation& in, bool fixed) {
  const std::size_t n = static_cast<std::size_t>(std::max(g.Num_Ops, 0));
  g.Sym_Ops.assign(static_cast<std::size_t>(std::max(g.Multiplicity, 0)), Sym_Op_Type{});
  for (std::size_t i = 0; i < n && i < g.Sym_Ops.size(); ++i) g.Sym_Ops[i] = {in.rot[i], in.tra[i]};
  if (!fixed) {
    std::size_t next = n;
    if (g.Centric_Code != 1) {
      for (std::size_t i = 0; i < n; ++i) {
        Real_Vector_3 t{};
        for (int c = 0; c < 3; ++c)
          t[c] = (g.Centric_Code == 0 ? 2.0f * g.Centre_Coord[c] : 0.0f) - in.tra[i][c];
        g.Sym_Ops[next++] = {Negated(in.rot[i]), Reduced(t)};
      }
    }
    const std::size_t m = next;
    for (int32_t j = 2; j <= g.Num_Lattice; ++j) {
      for (std::size_t i = 0; i < m; ++i) {
        Real_Vector_3 t{};
        for (int c = 0; c < 3; ++c) t[c] = g.Sym_Ops[i].Translation[c] + g.Centring_Vectors[Slot(j)][c];
        g.Sym_Ops[next++] = {g.Sym_Ops[i].Rotation, Reduced(t)};
      }
    }
  }
  g.Op_Texts.resize(g.Sym_Ops.size());
  for (std::size_t i = 0; i < g.Sym_Ops.size(); ++i)
    Sym_Op_To_Text(g.Sym_Ops[i].Rotation, g.Sym_Ops[i].Translation, g.Op_Texts[i]);
}

/// What the orbits of the Wyckoff positions read of a group.
struct Orbit_Inputs {
  int32_t record = 0;   // of the Wyckoff table
  Wyck_Info_Type row;   // the record as the build read it
  int32_t multiplicity = 0;
  int32_t num_lattice = 0;
  std::vector<Sym_Op_Type> ops;
  std::vector<Real_Vector_3> centring;
  bool operator==(const Orbit_Inputs& o) const {
    return record == o.record && multiplicity == o.multiplicity && num_lattice == o.num_lattice && ops == o.ops &&
           centring == o.centring && row.Num_Orbits == o.row.Num_Orbits && row.HM_Symb == o.row.HM_Symb &&
           row.Orbit_Text == o.row.Orbit_Text;
  }
};

/// The special positions of one Wyckoff record for one list of operators, kept once
/// derived: they depend on nothing else, and every build of a tabulated setting needs them.
struct Derived_Wyckoff {
  Orbit_Inputs inputs;
  int32_t num_orbits = 0;
  struct Orbit {
    int32_t multiplicity = 0;
    int32_t num_points = 0;
    Wyckoff_Point_Texts points;  // shared with the groups they are handed to
  };
  std::vector<Orbit> orbits;
};

/// The Wyckoff positions of record `in.record` of the Wyckoff table for these operators.
void Derive_Wyckoff_Positions(const Orbit_Inputs& in, Wyckoff_Type& out) {
  // The orbits are found from a record holding the operators.
  Space_Group_Type g;
  g.Multiplicity = in.multiplicity;
  g.Num_Lattice = in.num_lattice;
  g.Sym_Ops = in.ops;
  g.Centring_Vectors = in.centring;
  const Wyck_Info_Type& w = in.row;
  out.Num_Orbits = std::clamp(w.Num_Orbits, 0, Max_Wyckoff_Orbits);
  for (int32_t k = 1; k <= out.Num_Orbits; ++k) {
    Wyck_Pos_Type& pos = out.Orbits[Slot(k)];
    pos.Points.fill(std::string());
    pos.Num_Points = 0;
    pos.Multiplicity = 0;
    const std::string text = Strip_Text(w.Orbit_Text[Slot(k)]);
    if (text.empty()) continue;
    std::vector<std::string> points{text};
    Int_Matrix_3x3 m;
    Real_Vector_3 t;
    // A position such as "x,1/4,z" is a singular operator; the caller puts the error
    // state back.
    Read_Sym_Op_Text(text, 1, m, t);
    Position_Orbit_Keyed(g, m, t, points, pos.Points.size());
    pos.Num_Points = static_cast<int32_t>(points.size());
    std::move(points.begin(), points.end(), pos.Points.begin());
    pos.Multiplicity = g.Num_Lattice * pos.Num_Points;
  }
}

/// The Wyckoff positions derived so far, for the whole process: they are constant for
/// their inputs, so every thread reads what any thread derived.
struct Derived_Wyckoff_Store {
  std::shared_mutex lock;
  std::vector<Derived_Wyckoff> lists;
};

Derived_Wyckoff_Store& Derived_Wyckoff_Lists() {
  static Derived_Wyckoff_Store store;
  return store;
}

/// Copies the kept positions of these inputs into `out`; false when none are kept.
bool Kept_Wyckoff_Positions(const Orbit_Inputs& in, Wyckoff_Type& out) {
  Derived_Wyckoff_Store& store = Derived_Wyckoff_Lists();
  const std::shared_lock reading(store.lock);
  for (const Derived_Wyckoff& d : store.lists) {
    if (!(d.inputs == in)) continue;
    out.Num_Orbits = d.num_orbits;
    for (std::size_t k = 0; k < d.orbits.size(); ++k) {
      Wyck_Pos_Type& pos = out.Orbits[k];
      pos.Multiplicity = d.orbits[k].multiplicity;
      pos.Num_Points = d.orbits[k].num_points;
      pos.Points = d.orbits[k].points;
    }
    return true;
  }
  return false;
}

/// The kept positions of the inputs, or else derived and kept.
void Positions_Of_Inputs(const Orbit_Inputs& in, Wyckoff_Type& out) {
  if (Kept_Wyckoff_Positions(in, out)) return;
  Derive_Wyckoff_Positions(in, out);
  // Kept for about as many operator lists as there are tabulated settings.
  constexpr std::size_t Kept_Lists = 1024;
  Derived_Wyckoff d{in, out.Num_Orbits, {}};
  for (int32_t k = 0; k < out.Num_Orbits; ++k) {
    Wyck_Pos_Type& pos = out.Orbits[static_cast<std::size_t>(k)];
    // The texts as kept: these positions and every later one of these inputs share them.
    Wyckoff_Point_Texts kept = pos.Points;
    pos.Points = Wyckoff_Point_Texts(kept);
    d.orbits.push_back({pos.Multiplicity, pos.Num_Points, std::move(kept)});
  }
  Derived_Wyckoff_Store& store = Derived_Wyckoff_Lists();
  const std::unique_lock writing(store.lock);
  if (store.lists.size() >= Kept_Lists) return;
  // Another thread may have kept the same inputs meanwhile.
  for (const Derived_Wyckoff& e : store.lists)
    if (e.inputs == in) return;
  store.lists.push_back(std::move(d));
}

/// The settings row of each Wyckoff record (-1 where its key names none). The tables are
/// constant, so the list is made once for every thread.
const std::vector<int32_t>& Wyckoff_Record_Rows() {
  static const std::vector<int32_t> rows = [] {
    std::vector<int32_t> r;
    for (int32_t k = 1; k <= Wyckoff_Info_Count; ++k) r.push_back(HM_Setting_Row(Strip_Text(Wyckoff_Info_Row(k).HM_Symb)));
    return r;
  }();
  return rows;
}

/// The Wyckoff record of the tabulated setting whose Hall symbol is `hall`; 0 when none.
int32_t Wyckoff_Record_Of_Hall(const std::string& hall) {
  const std::string key = Upper_Case(Pad_Text(hall, 16));
  const std::vector<int32_t>& rows = Wyckoff_Record_Rows();
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (rows[k] > 0 && Field_Equals(Spgr_Info_Row(rows[k]).Hall_Symbol, key, true)) return static_cast<int32_t>(k) + 1;
  return 0;
}

/// The positions of a group's inputs, derived when first read, with the tolerance of the
/// build, in whatever thread reads them: that thread's error state and tolerance are put
/// back as they were.
class Positions_Derivation final : public Group_Wyckoff::Derivation {
 public:
  Positions_Derivation(Orbit_Inputs in, float tolerance) : in_(std::move(in)), tolerance_(tolerance) {}
  void Derive(Wyckoff_Type& out) const override {
    struct Kept_States {
      float tolerance = Maths_Tolerance_sp;
      Error_Record_Type error = Symmetry_Error_Record;
      ~Kept_States() {
        Maths_Tolerance_sp = tolerance;
        Symmetry_Error_Record = error;
      }
    } const kept;
    Maths_Tolerance_sp = tolerance_;
    Positions_Of_Inputs(in_, out);
  }
  bool Same(const Group_Wyckoff::Derivation& other) const override {
    const auto* o = dynamic_cast<const Positions_Derivation*>(&other);
    return o && o->tolerance_ == tolerance_ && o->in_ == in_;
  }

 private:
  Orbit_Inputs in_;
  float tolerance_;
};

/// The special positions of the group from the Wyckoff table: the record keyed by its
/// Hermann-Mauguin symbol, or else that of its setting. A group built from its number, its
/// Hall symbol or a full symbol ("P 1 21/c 1") is named in a spelling other than the key's.
/// The record is found now; the positions are derived when first read, with the
/// tolerance of this build, and leave the error state and the tolerance of the thread
/// that reads them as they were.
void Wyckoff_Positions(Space_Group_Type& g) {
  const std::string key = Upper_Case(Pad_Text(g.HM_Symbol, 12));
  thread_local Field_Index<12> index;
  int32_t record = index.Find(key, Wyckoff_Info.data(), Wyckoff_Info_Count,
                              [](int32_t k) { return std::string_view(Wyckoff_Info_Row(k).HM_Symb); });
  if (record == 0 && !Trim_Text(g.Hall_Symbol).empty()) record = Wyckoff_Record_Of_Hall(g.Hall_Symbol);
  if (record == 0) return;
  g.Wyckoff.Derive_When_Read(std::make_shared<const Positions_Derivation>(
      Orbit_Inputs{record, Wyckoff_Info_Row(record), g.Multiplicity, g.Num_Lattice, g.Sym_Ops, g.Centring_Vectors},
      Maths_Tolerance_sp));
}

}  // namespace

namespace symmetry_detail {

bool Reads_As_HM_Symbol(const std::string& text) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t j = std::min(text.find(' ', i), text.size());
    if (j == i) return false;  // two blanks in a row
    words.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  if (words.size() != 4 || text.find_first_of("(:") != std::string::npos) return false;
  if (std::count(words.begin() + 1, words.end(), std::string("1")) != 2) return false;
  // The interpreter's error is its answer, not the caller's: the state is put back.
  const Error_Record_Type kept = Symmetry_Error_Record;
  Clear_Symmetry_Error();
  Interpretation in;
  Get_SO_from_HMS(in.crystal_system, in.centric_code, in.lattice_index, in.num_ops, in.rot, in.tra, in.lattice_symbol,
                  text);
  const bool reads = !Symmetry_Error() && in.num_ops >= 1;
  Symmetry_Error_Record = kept;
  return reads;
}

bool Change_Names_Axes(std::string_view change) { return change.find_first_of("abcABC") != std::string_view::npos; }

Group_Reading Reading_Of_Mode(std::string_view mode) {
  const std::string code = Upper_Case(Pad_Text(Adjust_Left(mode), 3));
  if (code == "HMS") return Group_Reading::HM;
  if (code == "HAL") return Group_Reading::Hall;
  if (code == "ITC") return Group_Reading::IT_Generators;
  if (code == "GEN") return Group_Reading::Generators;
  if (code == "FIX") return Group_Reading::Operators;
  return Group_Reading::None;
}

}  // namespace symmetry_detail

namespace {

/// The reading of a symbol before it is recognised: no row, the working text and the
/// symbol as given.
Symbol_Reading_Type Start_Reading(std::string_view symbol, Group_Reading reading) {
  Symbol_Reading_Type r;
  r.reading = reading;
  r.work = Upper_Case(Pad_Text(Adjust_Left(symbol), 20));
  r.given = Trim_Text(Pad_Text(symbol, 20));
  return r;
}

/// A Hall symbol that no row holds is read whole: its change of origin may take it past
/// the 20 characters of the working text.
void Take_Whole_Hall_Symbol(std::string_view symbol, Symbol_Reading_Type& r) {
  const std::string whole = Trim_Text(Upper_Case(Adjust_Left(symbol)));
  if (r.row <= 0 && whole.find(':') == std::string::npos) r.work = whole;
}

/// The reading of a number of the International Tables (1 to 230) and of the origin
/// choice read after its colon (`colon`, `choice`): the Hall symbol of its settings row.
/// False, with the error state set, for another number.
bool Read_Number(int32_t n, bool colon, int32_t choice, Symbol_Reading_Type& r) {
  if (n < 1 || n > 230) {
    Set_Symmetry_Error(" Number of Space Group out of limits");
    return false;
  }
  r.row = Row_For_Choice(n, colon, choice);
  r.work = Hall_Of_Row(r.row);
  r.reading = Group_Reading::Hall;
  return true;
}

/// The reading of a symbol that is no number, by the first that holds of: a tabulated
/// Hermann-Mauguin symbol (the row its setting suffix names, `suffix_row`, or its own),
/// another spelling of one (then named as the table writes it), a tabulated Hall symbol, a
/// full Hermann-Mauguin symbol of no row (Reads_As_HM_Symbol), and else a Hall symbol, or
/// generators when they are given. False, with the error state naming the symbol, when it
/// is to be read as a Hall symbol and is none.
bool Read_Symbol(std::string_view symbol, int32_t suffix_row, bool generators_given, bool use_hall,
                 Symbol_Reading_Type& r) {
  r.row = suffix_row > 0 ? suffix_row : Row_Of_HM(r.work);
  if (r.row <= 0 && Row_Of_Hall(r.work) <= 0) {
    r.row = HM_Setting_Row(r.work);
    if (r.row > 0) r.given = Trim_Text(HM_Key(r.row)).substr(0, Trim_Text(HM_Key(r.row)).find(':'));
  }
  std::optional<Group_Reading> reading;
  if (r.row > 0) reading = Group_Reading::HM;
  // A row built from its Hall symbol, by choice or because its Hermann-Mauguin symbol
  // does not read as the table means it.
  if (r.row > 0 && (use_hall || Is_Hall_Only_Row(r.row))) {
    reading = Group_Reading::Hall;
    r.work = Hall_Of_Row(r.row);
  }
  if (r.row <= 0) {
    r.row = Row_Of_Hall(r.work);
    if (r.row > 0) reading = Group_Reading::Hall;
  }
  // A text that no row holds but that reads as a Hermann-Mauguin symbol ("C 1 1 2") is
  // that symbol: read as a Hall symbol it would name another group (C 2 1 1).
  if (r.row <= 0 && !generators_given && Reads_As_HM_Symbol(r.given)) reading = Group_Reading::HM;
  if (!reading) reading = generators_given ? Group_Reading::Generators : Group_Reading::Hall;
  r.reading = *reading;
  if (r.reading != Group_Reading::Hall) return true;
  Take_Whole_Hall_Symbol(symbol, r);
  if (r.row <= 0 && Len_Trim(r.work) > 0 && !Hall_Symbol_Syntax(r.work)) {
    // The symbol whole: a remark after it ("(origin choice 1)") is past the 20 characters
    // of the working text.
    Set_Symmetry_Error(" Unknown space-group symbol: " + Strip_Text(symbol));
    return false;
  }
  return true;
}

}  // namespace

namespace symmetry_detail {

bool Reading_Of_Symbol(std::string_view symbol, bool generators_given, bool use_hall, Symbol_Reading_Type& r) {
  r = Start_Reading(symbol, Group_Reading::None);
  const bool colon = r.work.find(':') != std::string::npos;
  const int32_t suffix_row = Row_Of_Setting_Suffix(r.work);
  const int32_t choice = colon ? Cut_Choice(r.work) : 0;
  std::vector<float> values;
  std::vector<int32_t> integers;
  int32_t count = 0;
  GETNUM(r.work, values, integers, count);
  if (count == 1) return Read_Number(integers[0], colon, choice, r);
  return Read_Symbol(symbol, suffix_row, generators_given, use_hall, r);
}

bool Reading_Of_Symbol_In_Mode(std::string_view symbol, Group_Reading reading, Symbol_Reading_Type& r) {
  r = Start_Reading(symbol, reading);
  switch (reading) {
    case Group_Reading::HM:
      r.row = Row_Of_HM(r.work);
      if (Is_Hall_Only_Row(r.row)) {
        r.reading = Group_Reading::Hall;
        r.work = Hall_Of_Row(r.row);
      }
      return true;
    case Group_Reading::IT_Generators: {
      const std::string saved = r.work;
      const int32_t choice = r.work.find(':') != std::string::npos ? Cut_Choice(r.work) : 0;
      int32_t n = 0;
      if (List_Read(r.work, n) != Iostat_OK) {
        // A symbol: the generators of its setting.
        r.work = saved;
        r.row = Row_Of_HM(r.work);
        return true;
      }
      if (n < 1 || n > 230) {
        Set_Symmetry_Error(" The number of the space group should be in the interval [1,230]");
        return false;
      }
      // The generators are those of the standard setting (origin choice 2) whatever the
      // choice, so the table fill is taken from that setting's row too.
      r.row = Row_For_Choice(n, false, choice);
      return true;
    }
    case Group_Reading::Hall:
      r.row = Row_Of_Hall(r.work);
      Take_Whole_Hall_Symbol(symbol, r);
      return true;
    case Group_Reading::Generators:
    case Group_Reading::Operators:
    case Group_Reading::None:
      return true;
  }
  return true;
}

}  // namespace symmetry_detail

namespace {

/// A tabulated Hermann-Mauguin symbol followed by a change of basis in brackets ("P 42/n
/// m c :2 (c+1/2,a,b-5/12)"): the group of its Hall symbol seen on the new axes, built in
/// `group` (or refused by name). False, with nothing done, for a symbol without a change
/// or one read otherwise: a symbol that is also a Hall symbol ("P 3", "I 4") is read so
/// when the Hall symbol is of another group and the change is written as a Hall symbol
/// writes it (x,y,z); a change of axes a,b,c is the Hermann-Mauguin symbol's.
bool Build_With_Basis_Change(std::string_view symbol, Space_Group_Type& group) {
  std::string base, change;
  if (!Split_Basis_Change(Trim_Text(Upper_Case(Adjust_Left(symbol))), base, change)) return false;
  const int32_t base_row = HM_Setting_Row(base);
  const int32_t hall_row = Row_Of_Hall(base);
  if (base_row <= 0 || !(hall_row <= 0 || hall_row == base_row || Change_Names_Axes(change))) return false;
  std::string refusal;
  const std::string hall_change = Hall_Form_Of_Change(change, refusal);
  const std::string named =
      " The change of basis (" + Lower_Case(change) + ") of " + Lower_After_First(Trim_Text(HM_Key(base_row))) + " ";
  if (hall_change.empty()) {
    Set_Symmetry_Error(named + refusal);
    return true;
  }
  Set_SpaceGroup(Hall_Symbol_With_Change(Hall_Of_Row(base_row), hall_change), group, std::nullopt, std::nullopt,
                 "HAL");
  // The Hall symbol refuses only a change whose new axes are not those of a cell of the
  // group's lattice: the symbol given is the one named.
  if (Symmetry_Error()) Set_Symmetry_Error(named + "is not one of a cell of its lattice");
  return true;
}

/// The operators a caller lists: texts still to be read, or operators read already.
struct Listed_Operators {
  std::span<const std::string> texts;
  std::span<const Sym_Op_Type> ops;
  bool read = false;  // given as operators
  std::size_t Size() const { return read ? ops.size() : texts.size(); }
};

/// The listed operators into the reduced set; false, with the error state set, for a text
/// that is no operator or a rotation without a determinant.
bool Take_Operators(const Listed_Operators& given, Interpretation& in) {
  if (!given.read) return Read_Operator_Texts(given.texts, in);
  if (in.rot.size() < given.ops.size()) {
    in.rot.resize(given.ops.size());
    in.tra.resize(given.ops.size());
  }
  Clear_Symmetry_Error();
  for (std::size_t k = 0; k < given.ops.size(); ++k) {
    in.rot[k] = given.ops[k].Rotation;
    in.tra[k] = given.ops[k].Translation;
    if (Determinant(in.rot[k]) == 0) {
      std::string text;
      Sym_Op_To_Text(in.rot[k], in.tra[k], text);
      Set_Symmetry_Error(" The above operator is wrong: " + Trim_Text(text));
      return false;
    }
  }
  return true;
}

/// True when every listed generator has an integral rotation of determinant +-1; false,
/// with the error state set, for the first that has not.
bool Integral_Generators(const Listed_Operators& given) {
  bool ok = false;
  if (!given.read) {
    for (const auto& text : given.texts) {
      Generator_Element_Symbol(text, ok);
      if (!ok) return false;
    }
    return true;
  }
  // A rotation read is integral: its determinant decides.
  for (const Sym_Op_Type& op : given.ops) {
    const int32_t det = Determinant(op.Rotation);
    if (det != 1 && det != -1) {
      Set_Symmetry_Error(
          "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
      return false;
    }
  }
  return true;
}

/// The operators of a complete list as they are given, the lattice letter the first
/// letter of `symbol` (Z when it is blank). False, with the error state set, without a
/// list or with a text that is no operator.
bool Build_From_Operators(std::string_view symbol, bool listed, const Listed_Operators& ops,
                          Space_Group_Type& group, Interpretation& in) {
  if (!listed) {
    Set_Symmetry_Error(" Generators should be provided if FIX option is Used");
    return false;
  }
  if (!Take_Operators(ops, in)) return false;
  const std::string first = Trim_Text(Adjust_Left(symbol));
  const std::string letter = first.empty() ? "Z" : first.substr(0, 1);
  in.num_ops = static_cast<int32_t>(ops.Size());
  std::string lattice_letter;
  Lattice_From_Operators(in.crystal_system, in.centric_code, in.lattice_index, in.num_ops, in.rot, in.tra,
                         in.lattice_symbol, in.centre, lattice_letter, letter);
  group.HM_Symbol = "unknown";
  group.Hall_Symbol = "unknown";
  group.Setting_Choice = "Fixed";
  Lattice_Fields(group, in);
  Centre_Fields(group, in);
  group.Num_Generators = std::max(in.num_ops - 1, 0);
  group.Setting_Type = "Non-Conventional (user-given operators)";
  return true;
}

/// The group generated by the listed generators. False, with the error state set, without
/// a list or with a generator that is no operator of an integral rotation of determinant
/// +-1.
bool Build_From_Generators(bool listed, const Listed_Operators& gens, Space_Group_Type& group, Interpretation& in) {
  if (!listed) {
    Set_Symmetry_Error(" Generators should be provided in GEN calling Set_SpaceGroup");
    return false;
  }
  if (!Integral_Generators(gens)) return false;
  if (!Take_Operators(gens, in)) return false;
  in.num_ops = static_cast<int32_t>(gens.Size());
  Run_Generators(in);
  group.HM_Symbol = "unknown";
  Crystal_System_Field(group, in);
  group.Setting_Type = "Non-Conventional (user-given operators)";
  Lattice_Fields(group, in);
  Common_Fields(group, in);
  return true;
}

/// The group of the Hall symbol of the reading, with the tabulated data of its row.
void Build_From_Hall(const Symbol_Reading_Type& r, Space_Group_Type& group, Interpretation& in) {
  Run_Hall(r.work, in);
  if (r.row > 0) Table_Fill(group, r.row);
  else group.Hall_Symbol = Trim_Text(r.work);
  Crystal_System_Field(group, in);
  group.Setting_Type = "Generated from Hall symbol";
  Lattice_Fields(group, in);
  Common_Fields(group, in);
}

/// The group of the Hermann-Mauguin symbol of the reading; a tabulated symbol with a
/// setting suffix ("F d -3 m:1") through the Hall symbol of its row.
void Build_From_HM(const Symbol_Reading_Type& r, Space_Group_Type& group, Interpretation& in) {
  const std::size_t colon = r.given.find(':');
  const bool hall_path = colon != std::string::npos && r.row > 0;
  if (hall_path) {
    Run_Hall(Hall_Of_Row(r.row), in);
    Table_Fill(group, r.row);
  } else {
    const std::string symbol = r.given.substr(0, colon);
    Get_SO_from_HMS(in.crystal_system, in.centric_code, in.lattice_index, in.num_ops, in.rot, in.tra,
                    in.lattice_symbol, symbol);
    if (r.row > 0) {
      Table_Fill(group, r.row);
    } else {
      group.HM_Symbol = r.given;
    }
  }
  Crystal_System_Field(group, in);
  if (hall_path) {
    group.Setting_Type = "Generated from Hall symbol";
    group.Num_Generators = std::max(in.num_generators, 0);
  } else {
    group.Setting_Type = "IT (Generated from Hermann-Mauguin symbol)";
    if (r.row > 0 && group.Number > 0) group.Num_Generators = Generators_Of_Number(group.Number);
  }
  Lattice_Fields(group, in);
  Centre_Fields(group, in);
}

/// The group generated by the generators of the International Tables of the number or
/// symbol of the reading. False, with the error state set, when the tables have none.
bool Build_From_IT_Generators(const Symbol_Reading_Type& r, Space_Group_Type& group, Interpretation& in) {
  std::string generators;
  Generators_From_HM_Symbol(Trim_Text(r.work), generators);
  if (Spacegroup_Tables_Error()) {
    Set_Symmetry_Error(" Problems in SpaceGroup: " + Trim_Text(r.work) +
                       " => the HM symbol or the number is incorrect ");
    return false;
  }
  const std::string list = Trim_Text(generators);
  std::vector<std::string> texts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t semicolon = list.find(';', from);
    const std::string piece = list.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from);
    texts.push_back(Pad_Text(Adjust_Left(piece), 20));
    if (semicolon == std::string::npos) break;
    from = semicolon + 1;
  }
  if (!Read_Operator_Texts(texts, in)) return false;
  in.num_ops = static_cast<int32_t>(texts.size());
  Run_Generators(in);
  if (r.row > 0) {
    Table_Fill(group, r.row);
    group.Setting_Type = "Generated from explicit IT generators";
  } else {
    group.HM_Symbol = r.given;
  }
  Crystal_System_Field(group, in);
  Lattice_Fields(group, in);
  Common_Fields(group, in);
  return true;
}

/// The reduced operator set of the reading, by its interpreter, and the fields it gives.
/// False when the interpreter refused (the error state set).
bool Build_Reduced_Set(const Symbol_Reading_Type& r, std::string_view symbol, bool listed,
                       const Listed_Operators& gens, Space_Group_Type& group, Interpretation& in) {
  switch (r.reading) {
    case Group_Reading::Operators:
      return Build_From_Operators(symbol, listed, gens, group, in);
    case Group_Reading::Generators:
      return Build_From_Generators(listed, gens, group, in);
    case Group_Reading::Hall:
      Build_From_Hall(r, group, in);
      return true;
    case Group_Reading::HM:
      Build_From_HM(r, group, in);
      return true;
    case Group_Reading::IT_Generators:
      return Build_From_IT_Generators(r, group, in);
    case Group_Reading::None:
      break;
  }
  Set_Symmetry_Error(" Problems in SpaceGroup");
  return false;
}

/// The record completed from the reduced set: multiplicity, the inversion and centring
/// copies of the operators and their texts, the Laue class and point group of a group of
/// no row, the centre's text, the setting of a group of generators and the Wyckoff
/// positions of a named one. An error of the interpreter stops it, with a text.
void Complete_Group(const Symbol_Reading_Type& r, const Interpretation& in, Space_Group_Type& group) {
  if (Symmetry_Error()) {
    if (Symmetry_Error_Record.Text_Is_Blank())
      Set_Symmetry_Error("Error in the provided symbol/number of the space group");
    return;
  }
  const bool fixed = r.reading == Group_Reading::Operators;
  group.Hexagonal_Axes = Has_Hexagonal_Rotations(group.Num_Ops, in.rot);
  Current_Hexagonal = group.Hexagonal_Axes;
  if (fixed) {
    group.Multiplicity = group.Num_Ops;
  } else {
    group.Multiplicity = group.Num_Ops * group.Num_Lattice * (group.Centric_Code == 1 ? 1 : 2);
  }
  Complete_Operators(group, in, fixed);
  if (r.row <= 0) Laue_And_Point_Group(group, group.Laue_Class, group.Point_Group);
  if (group.Centric_Code == 0) {
    std::string inversion;
    if (!fixed && static_cast<std::size_t>(group.Num_Ops) < group.Op_Texts.size()) {
      inversion = group.Op_Texts[static_cast<std::size_t>(group.Num_Ops)];
    } else {
      // A complete list: the inversion that fixed the centre (the last one listed).
      for (std::size_t i = 0; i < group.Sym_Ops.size(); ++i)
        if (Is_Minus_Identity(group.Sym_Ops[i].Rotation)) inversion = group.Op_Texts[i];
    }
    group.Centrosymmetry = Trim_Text(group.Centrosymmetry) + "  Gen(-1):" + inversion;
    group.Centrosymmetry = group.Centrosymmetry.substr(0, std::min<std::size_t>(group.Centrosymmetry.size(), 80));
  }
  if (r.reading == Group_Reading::Generators) Identify_Setting_From_Operators(group);
  if (!Trim_Text(group.HM_Symbol).empty()) {
    Wyckoff_Positions(group);
    group.HM_Symbol = Lower_After_First(group.HM_Symbol);
  }
}

}  // namespace

void Reset_Space_Group(Space_Group_Type& group) {
  // Every field has its default in the record, so the default-initialised record equals
  // the value-initialised one, without zeroing its 40 kB first.
  static_assert(std::is_nothrow_default_constructible_v<Space_Group_Type>);
  std::destroy_at(&group);
  ::new (static_cast<void*>(&group)) Space_Group_Type;
}

namespace {

/// The build of Set_SpaceGroup: `given` when a list is passed (`listed` when its count is
/// too), `gens` the operators it lists.
void Build_SpaceGroup(std::string_view Symbol, Space_Group_Type& Group, bool given, bool listed,
                      const Listed_Operators& gens, std::optional<std::string_view> Mode, bool Use_Hall) {
  // The texts are kept before the record is reset: they may be fields of it.
  const std::string symbol(Symbol);
  const std::optional<std::string> mode = Mode ? std::optional<std::string>(*Mode) : std::nullopt;
  Reset_Space_Group(Group);
  Clear_Symmetry_Error();
  Group.Asym_Unit[1] = {1.0f, 1.0f, 1.0f};
  // The tables are constant data: filled on first use, not on every call.
  if (Spgr_Info_Table.empty()) Set_Spgr_Info_Table();
  if (Wyckoff_Info.empty()) Set_Wyckoff_Table();

  Symbol_Reading_Type reading;
  if (mode) {
    if (!Reading_Of_Symbol_In_Mode(symbol, Reading_Of_Mode(*mode), reading)) return;
  } else {
    if (!given && Build_With_Basis_Change(symbol, Group)) return;
    if (!Reading_Of_Symbol(symbol, given, Use_Hall, reading)) return;
  }
  Interpretation in;
  if (!Build_Reduced_Set(reading, symbol, listed, gens, Group, in)) return;
  Complete_Group(reading, in, Group);
}

}  // namespace

void Set_SpaceGroup(std::string_view Symbol, Space_Group_Type& Group, std::optional<std::span<const std::string>> Gen_List,
                    std::optional<int32_t> Gen_Count, std::optional<std::string_view> Mode, bool Use_Hall) {
  const bool listed = Gen_List && Gen_Count;
  Listed_Operators gens;
  if (listed) gens.texts = Gen_List->first(std::min(static_cast<std::size_t>(std::max(*Gen_Count, 0)), Gen_List->size()));
  Build_SpaceGroup(Symbol, Group, Gen_List.has_value(), listed, gens, Mode, Use_Hall);
}

void Set_SpaceGroup(std::string_view Symbol, Space_Group_Type& Group, std::span<const Sym_Op_Type> Ops,
                    std::optional<std::string_view> Mode) {
  // The operators are kept before the record is reset: they may be its own.
  const std::vector<Sym_Op_Type> ops(Ops.begin(), Ops.end());
  Listed_Operators gens;
  gens.ops = ops;
  gens.read = true;
  Build_SpaceGroup(Symbol, Group, true, true, gens, Mode, false);
}

// ---------------------------------------------------------------------------
// Groups built on the builder
// ---------------------------------------------------------------------------
void Groups_Intersection(std::span<const Space_Group_Type> groups, Space_Group_Type& result) {
  result = Space_Group_Type{};
  if (groups.empty()) return;
  std::vector<int32_t> multiplicities;
  for (const auto& g : groups) multiplicities.push_back(g.Multiplicity);
  const std::size_t ref = Slot(Min_Location_Int(multiplicities));
  const Space_Group_Type& reference = groups[ref];
  std::vector<std::string> list{"x,y,z"};
  const auto contains = [](const Space_Group_Type& g, const std::string& text) {
    if (g.Multiplicity < 2) return false;
    for (std::size_t k = 1; k < g.Op_Texts.size() && k < static_cast<std::size_t>(g.Multiplicity); ++k)
      if (Equal_Text(Pad_Text(g.Op_Texts[k], 40), text)) return true;
    return false;
  };
  for (std::size_t i = 1; i < reference.Op_Texts.size() && i < static_cast<std::size_t>(reference.Multiplicity); ++i) {
    if (list.size() >= 192) break;
    const std::string candidate = Pad_Text(reference.Op_Texts[i], 40);
    bool common = true;
    for (std::size_t k = 0; k < groups.size() && common; ++k)
      if (k != ref && !contains(groups[k], candidate)) common = false;
    if (common) list.push_back(Trim_Text(candidate));
  }
  Set_SpaceGroup(" ", result, list, static_cast<int32_t>(list.size()), "GEN");
}

namespace {

void Subgroups_Common(const Space_Group_Type& g, std::vector<Space_Group_Type>& subgroups, int32_t& count,
                      std::vector<std::vector<bool>>* table) {
  for (auto& s : subgroups) s = Space_Group_Type{};
  count = 0;
  if (subgroups.empty()) return;
  // The operators of one centring block; a record that holds fewer (a complete list of
  // given operators is not expanded) offers only those it has.
  const int32_t m = std::min((g.Centric_Code == 1) ? g.Num_Ops : 2 * g.Num_Ops, static_cast<int32_t>(g.Op_Texts.size()));
  const auto text_of = [&](int32_t number) { return Trim_Text(Pad_Text(g.Op_Texts[Slot(number)], 40)); };
  std::vector<std::string> base;
  for (int32_t j = 2; j <= g.Num_Lattice; ++j) {
    const int32_t number = (j - 1) * m + 1;
    if (number <= static_cast<int32_t>(g.Op_Texts.size())) base.push_back(text_of(number));
  }
  std::size_t kept = 0;
  bool full = false;

  // Builds a candidate into the next free record; returns true when it is kept.
  const auto try_candidate = [&](const std::vector<std::string>& list, int operators) -> bool {
    if (kept >= subgroups.size()) {
      full = true;
      return false;
    }
    Space_Group_Type& s = subgroups[kept];
    Set_SpaceGroup(" ", s, list, static_cast<int32_t>(list.size()), "gen");
    if (operators >= 1 && s.Multiplicity == 0) return false;
    if (operators == 2 && (s.Num_Ops == 0 || m % s.Num_Ops != 0)) return false;
    for (std::size_t k = 0; k < kept; ++k)
      if (Equal_SpaceGroups(subgroups[k], s)) return false;
    Identify_Setting_From_Operators(s);
    ++kept;
    return true;
  };
  const auto with_inversion = [&](std::vector<std::string> list, int operators) {
    if (!try_candidate(list, operators) || full || g.Centric_Code == 1) return;
    if (g.Num_Ops + 1 <= static_cast<int32_t>(g.Op_Texts.size())) {
      list.push_back(text_of(g.Num_Ops + 1));
      try_candidate(list, operators);
    }
  };

  with_inversion(base, 0);
  for (int32_t i = 2; i <= m && !full; ++i) {
    std::vector<std::string> list = base;
    list.push_back(text_of(i));
    with_inversion(list, 1);
  }
  for (int32_t i = 2; i <= m && !full; ++i) {
    for (int32_t j = i + 1; j <= m && !full; ++j) {
      std::vector<std::string> list = base;
      list.push_back(text_of(i));
      list.push_back(text_of(j));
      with_inversion(list, 2);
    }
  }
  if (full) {
    count = static_cast<int32_t>(subgroups.size());
    return;
  }
  count = static_cast<int32_t>(kept);
  if (table == nullptr) return;
  table->assign(g.Op_Texts.size(), std::vector<bool>(kept, false));
  for (std::size_t s = 0; s < kept; ++s) {
    const auto& texts = subgroups[s].Op_Texts;
    std::size_t from = 0;
    for (std::size_t i = 0; i < g.Op_Texts.size(); ++i) {
      for (std::size_t q = from; q < texts.size(); ++q) {
        if (Equal_Text(texts[q], g.Op_Texts[i])) {
          (*table)[i][s] = true;
          from = q + 1;
          break;
        }
      }
    }
  }
}

}  // namespace

void Subgroups_Of_Group(const Space_Group_Type& g, std::vector<Space_Group_Type>& subgroups, int32_t& count) {
  Subgroups_Common(g, subgroups, count, nullptr);
}

void Subgroups_Of_Group(const Space_Group_Type& g, std::vector<Space_Group_Type>& subgroups, int32_t& count,
                        std::vector<std::vector<bool>>& table) {
  Subgroups_Common(g, subgroups, count, &table);
}

}  // namespace orvl
