// crystallographic_symmetry.hpp
// Space-group symmetry: symmetry operators and the space-group record, their texts,
// the Hermann-Mauguin and Hall symbol interpreters, groups completed from generators
// or taken from complete operator lists, the tabulated setting of a group, Laue class
// and point group, rotation types, lattice centrings, the reference rotations of the
// cubic and hexagonal holohedries, and the builder Set_SpaceGroup that puts them
// together from a number, a symbol, generators or a full list of operators.
//
// Conventions:
// - Rotations are integer 3x3 matrices, element [row][column]; translations are
//   single-precision fractions of the cell edges.
// - Containers are 0-based; operator numbers, table rows and reference entries keep
//   their values from 1 and are turned into positions by Slot().
// - Texts are ordinary strings without trailing blanks, cut to the length of their
//   field where they are stored (Symmetry_Error_Text() at 150 characters, operator
//   texts at 50, ...). Symbols are compared in upper case.
// - Failing routines set Symmetry_Error() and Symmetry_Error_Text() and return normally.
// - Module state (error state, current lattice, Current_Hexagonal) is each thread's own
//   (thread_local). The Wyckoff positions of a group are derived when first read, and
//   kept for the whole process, behind a lock: they depend on their inputs only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"  // Int_Matrix_3x3, Real_Matrix_3x3, Real_Vector_3

namespace orvl {

/// Position in a 0-based container of the item numbered `number` from 1.
constexpr std::size_t Slot(int32_t number) { return static_cast<std::size_t>(number - 1); }

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

/// One symmetry operator x' = R x + t in fractions of the cell edges.
struct Sym_Op_Type {
  Int_Matrix_3x3 Rotation{};     // R[row][column]
  Real_Vector_3 Translation{};   // t
  bool operator==(const Sym_Op_Type&) const = default;
};

/// A value shared between copies of its owner until one of them is written to, for
/// records that are copied, compared and destroyed far more often than written. A value
/// once handed out for writing may still be written through: a copy of its owner copies
/// it at once, and an assignment over it writes in place while the owner holds it alone,
/// so that references handed out stay valid. `Owner` derives from this and gives
/// Own_Copy() (a value of its own, as it reads now) and Assign_In_Place(other) (false
/// when the value cannot be taken in place, which is then shared).
template <class Owner, class Value>
class Shared_Until_Written {
 public:
  Shared_Until_Written() = default;
  Shared_Until_Written(const Shared_Until_Written& other) : held_(other.Shared()) {}
  Shared_Until_Written(Shared_Until_Written&& other) noexcept
      : held_(std::move(other.held_)), written_(std::exchange(other.written_, false)) {}
  Shared_Until_Written& operator=(const Shared_Until_Written& other) {
    if (this == &other) return *this;
    if (written_ && held_ && held_.use_count() == 1 &&
        static_cast<Owner&>(*this).Assign_In_Place(static_cast<const Owner&>(other)))
      return *this;
    held_ = other.Shared();
    written_ = false;
    return *this;
  }
  Shared_Until_Written& operator=(Shared_Until_Written&& other) noexcept {
    if (this == &other) return *this;
    held_ = std::move(other.held_);
    written_ = std::exchange(other.written_, false);
    return *this;
  }

 protected:
  /// The value for a copy: this one, unless it was handed out for writing.
  std::shared_ptr<Value> Shared() const {
    if (held_ && written_) return static_cast<const Owner&>(*this).Own_Copy();
    return held_;
  }
  std::shared_ptr<Value> held_;
  bool written_ = false;  // held_ was handed out for writing
};

/// The 48 coordinate texts of an orbit's points, read and written as an array of 48
/// strings. The strings are made only when one is first written to: a record has room
/// for 26 orbits, nearly all of them empty, and every record is made, copied, compared
/// and destroyed as often as a structure file is read. A copy shares the texts of its
/// original until one of the two is written to.
class Wyckoff_Point_Texts
    : public Shared_Until_Written<Wyckoff_Point_Texts, std::array<std::string, 48>> {
 public:
  using Texts = std::array<std::string, 48>;
  using iterator = Texts::iterator;
  using const_iterator = Texts::const_iterator;

  static constexpr std::size_t size() { return std::tuple_size_v<Texts>; }
  const std::string& operator[](std::size_t k) const { return View()[k]; }
  std::string& operator[](std::size_t k) { return Held()[k]; }
  const_iterator begin() const { return View().begin(); }
  const_iterator end() const { return View().end(); }
  iterator begin() { return Held().begin(); }
  iterator end() { return Held().end(); }
  /// Every text set to `text`; to an empty one, the strings are given back.
  void fill(const std::string& text) {
    if (text.empty()) {
      held_.reset();
      written_ = false;
    } else {
      Held().fill(text);
    }
  }
  bool operator==(const Wyckoff_Point_Texts& other) const {
    return held_ == other.held_ || View() == other.View();
  }

 private:
  friend class Shared_Until_Written<Wyckoff_Point_Texts, Texts>;
  static const Texts& Empty() {
    static const Texts empty;
    return empty;
  }
  const Texts& View() const { return held_ ? *held_ : Empty(); }
  std::shared_ptr<Texts> Own_Copy() const { return std::make_shared<Texts>(*held_); }
  bool Assign_In_Place(const Wyckoff_Point_Texts& other) {
    if (!other.held_) return false;
    *held_ = *other.held_;
    return true;
  }
  /// The texts of this one alone, to be written to.
  Texts& Held() {
    if (!held_) held_ = std::make_shared<Texts>();
    else if (held_.use_count() > 1) held_ = std::make_shared<Texts>(*held_);
    written_ = true;
    return *held_;
  }
};

/// One special position: its orbit without centring translations.
struct Wyck_Pos_Type {
  int32_t Multiplicity = 0;                 // Num_Lattice x Num_Points
  int32_t Num_Points = 0;                   // 0..48
  std::string Representative;               // up to 40 characters (binary form only)
  Wyckoff_Point_Texts Points;               // coordinate triplets, up to 40 characters each
  bool operator==(const Wyck_Pos_Type&) const = default;
};

/// The special Wyckoff positions of a group, in the order of the Wyckoff table.
struct Wyckoff_Type {
  int32_t Num_Orbits = 0;                   // 0..26
  std::array<Wyck_Pos_Type, 26> Orbits;
  bool operator==(const Wyckoff_Type&) const = default;
};

/// What derives the Wyckoff positions of a group record (made by the builder).
class Wyckoff_Derivation {
 public:
  virtual ~Wyckoff_Derivation() = default;
  virtual void Derive(Wyckoff_Type& out) const = 0;
  /// True when `other` derives the same positions for certain.
  virtual bool Same(const Wyckoff_Derivation& other) const = 0;
};

/// The positions a Group_Wyckoff holds, with what derives them.
struct Group_Wyckoff_Slot {
  std::once_flag once;
  std::shared_ptr<const Wyckoff_Derivation> derive;  // none once the positions are written to
  Wyckoff_Type value;
};

/// The Wyckoff positions of a group record, derived when they are first read: most
/// groups that are built (those of the structure files read, say) are never asked for
/// them, and their derivation costs more than the rest of the build. The derivation
/// depends on the operators and the settings the build saw, which it keeps; it leaves
/// the module state of the thread that reads as it was. Copies share the positions, and
/// any thread may read them (the derivation runs once). Positions handed out for
/// writing belong to their record alone: a copy of it copies them.
class Group_Wyckoff : public Shared_Until_Written<Group_Wyckoff, Group_Wyckoff_Slot> {
 public:
  using Derivation = Wyckoff_Derivation;

  /// The positions, derived first when they are still to be.
  const Wyckoff_Type& Read() const {
    if (!held_) return Empty();
    std::call_once(held_->once, [this] {
      if (held_->derive) held_->derive->Derive(held_->value);
    });
    return held_->value;
  }
  /// The positions of this record alone, to be written to (derived first).
  Wyckoff_Type& Write() {
    if (!held_ || held_.use_count() > 1) {
      held_ = Own_Copy();
    } else {
      Read();
      held_->derive = nullptr;  // the positions may now differ from the derivation's
    }
    written_ = true;
    return held_->value;
  }
  /// Positions that `derive` makes when they are first read.
  void Derive_When_Read(std::shared_ptr<const Derivation> derive) {
    held_ = std::make_shared<Group_Wyckoff_Slot>();
    held_->derive = std::move(derive);
    written_ = false;
  }
  /// Equal positions; two derivations known to be the same are not run to tell.
  bool operator==(const Group_Wyckoff& other) const {
    if (held_ == other.held_) return true;
    if (held_ && other.held_ && held_->derive && other.held_->derive && held_->derive->Same(*other.held_->derive))
      return true;
    return Read() == other.Read();
  }

 private:
  friend class Shared_Until_Written<Group_Wyckoff, Group_Wyckoff_Slot>;
  static const Wyckoff_Type& Empty() {
    static const Wyckoff_Type empty;
    return empty;
  }
  /// A slot of its own holding the positions as they read now.
  std::shared_ptr<Group_Wyckoff_Slot> Own_Copy() const {
    auto own = std::make_shared<Group_Wyckoff_Slot>();
    own->value = Read();
    std::call_once(own->once, [] {});
    return own;
  }
  bool Assign_In_Place(const Group_Wyckoff& other) {
    held_->value = other.Read();
    return true;
  }
};

/// A space group with all its operators (fields in the order of the record).
struct Space_Group_Type {
  int32_t Number = 0;                       // 1..230; 0 when not tabulated
  std::string HM_Symbol;                    // 20 characters
  std::string Hall_Symbol;                  // 16
  std::string Generalized_Hall_Symbol;      // 90
  std::string Crystal_System;               // 12
  std::string Laue_Class;                   // 5
  std::string Point_Group;                  // 5
  std::string Setting_Choice;               // 5
  std::string Setting_Type;                 // 90
  bool Hexagonal_Axes = false;
  std::string Lattice_Letter;               // 1
  std::string Lattice_Symbol;               // 2
  int32_t Num_Lattice = 0;                  // centring translations, the zero one included
  std::vector<Real_Vector_3> Centring_Vectors;  // Num_Lattice columns, the first (0,0,0)
  std::string Bravais_Text;                 // 51
  std::string Centrosymmetry;               // 80
  int32_t Centric_Code = 0;                 // 0 centric off origin, 1 acentric, 2 centric at origin
  Real_Vector_3 Centre_Coord{};
  int32_t Num_Ops = 0;                      // reduced set: no inversion, no centring
  int32_t Multiplicity = 0;                 // entries of Sym_Ops
  int32_t Num_Generators = 0;
  std::vector<Sym_Op_Type> Sym_Ops;         // operator k at Sym_Ops[Slot(k)]
  std::vector<std::string> Op_Texts;        // one text (50 characters) per operator
  Group_Wyckoff Wyckoff;                    // read with Wyckoff.Read()
  std::array<Real_Vector_3, 2> Asym_Unit{}; // [0] lower limits of x,y,z, [1] upper limits
  bool operator==(const Space_Group_Type&) const = default;
};

/// A symmetry operator with a real rotation (a group in a non-conventional basis).
struct NonConv_Sym_Op_Type {
  Real_Matrix_3x3 Rotation{};   // [row][column]
  Real_Vector_3 Translation{};
};

/// A space group in any basis: the fields of Space_Group_Type without Hexagonal_Axes,
/// Wyckoff and Asym_Unit, with real rotations.
struct NonConv_Space_Group_Type {
  int32_t Number = 0;
  std::string HM_Symbol;                    // 20 characters
  std::string Hall_Symbol;                  // 16
  std::string Generalized_Hall_Symbol;      // 90
  std::string Crystal_System;               // 12
  std::string Laue_Class;                   // 5
  std::string Point_Group;                  // 5
  std::string Setting_Choice;               // 5
  std::string Setting_Type;                 // 90
  std::string Lattice_Letter;               // 1
  std::string Lattice_Symbol;               // 2
  int32_t Num_Lattice = 1;
  std::vector<Real_Vector_3> Centring_Vectors;
  std::string Bravais_Text;                 // 51
  std::string Centrosymmetry;               // 80
  int32_t Centric_Code = 0;
  Real_Vector_3 Centre_Coord{};
  int32_t Num_Ops = 0;
  int32_t Multiplicity = 0;
  int32_t Num_Generators = 0;
  std::vector<NonConv_Sym_Op_Type> Sym_Ops;
  std::vector<std::string> Op_Texts;        // 50 characters each
};

/// A counted list of 3- or 4-component vectors (Allocate_Vector_List).
struct Vector_List_Type {
  int32_t Count = 0;
  int32_t Tag = 0;                          // second integer of the record, 0 after allocation
  Real_Matrix_Type Vectors;                 // 3 (or 4) rows, Count columns
};

/// One generator of a Hall symbol being derived from operators.
struct Hall_Generator {
  int32_t Order = 0;                        // signed rotation type; -1 inversion, 1 identity
  char Axis = ' ';                          // x, y, z, ', ", * or blank
  char Principal_Axis = ' ';                // x, y, z for the primed axes, else blank
  std::string Translation_Symbols;          // up to 3 characters
};

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------
// The error text holds at most 150 characters, trailing blanks dropped; blank when there
// is no error.
inline constexpr std::size_t Symmetry_Error_Text_Length = 150;
inline thread_local Error_Record_Type Symmetry_Error_Record{Symmetry_Error_Text_Length, Error_Text_Rule::Trim};
inline bool Symmetry_Error() { return Symmetry_Error_Record.Flag; }
inline const std::string& Symmetry_Error_Text() { return Symmetry_Error_Record.Text; }
inline void Set_Symmetry_Error(std::string_view message) { Symmetry_Error_Record.Set(message); }
inline void Clear_Symmetry_Error() { Symmetry_Error_Record.Clear(); }

/// Hexagonal_Axes of the last group built by Set_SpaceGroup.
inline thread_local bool Current_Hexagonal = false;

/// Room of the current lattice and of the lists of pure translations.
inline constexpr int32_t Max_Centring_Vectors = 192;
// The current lattice, set by the interpreters and copied into every group built.
inline thread_local std::string Current_Lattice_Letter;  // P, A, B, C, I, R, F or Z
inline thread_local int32_t Current_Lattice_Index = 0;   // 1 P .. 8 Z
inline thread_local int32_t Current_Num_Lattice = 0;
inline thread_local std::array<Real_Vector_3, Max_Centring_Vectors> Current_Centring_Vectors{};

// Fixed tolerances of the module (independent of the mathematics tolerance).
inline constexpr float Symmetry_Tolerance = 0.0002f;
inline constexpr float Centring_Tolerance = 0.0006f;

// ---------------------------------------------------------------------------
// Constant tables (entry k of a table numbered from 1 at [Slot(k)])
// ---------------------------------------------------------------------------
inline constexpr std::array<std::string_view, 7> Crystal_System_Texts = {
    "Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"};
/// Indexed by Centric_Code from 0.
inline constexpr std::array<std::string_view, 3> Centric_Texts = {
    "Centric (-1 not at origin)", "Acentric", "Centric (-1 at origin)"};
/// By lattice index 1 P .. 8 Z.
inline constexpr std::array<std::string_view, 8> Bravais_Texts = {
    "  P: { 000 }",
    "  A: { 000;  0  1/2 1/2 }+",
    "  B: { 000; 1/2  0  1/2 }+",
    "  C: { 000; 1/2 1/2  0  }+",
    "  I: { 000; 1/2 1/2 1/2 }+",
    "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+",
    "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+",
    "  Z: { 000;  Unconventional Z-centering vectors  }+"};
/// Lattice letters by lattice index.
inline constexpr std::string_view Lattice_Letters = "PABCIRFZ";
inline constexpr std::array<std::string_view, 16> Laue_Class_Texts = {
    "-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3",
    "-3m1", "-31m", "6/m", "6/mmm", "m-3", "m-3m", "m3", "m3m"};
inline constexpr std::array<std::string_view, 42> Point_Group_Texts = {
    "1",    "-1",   "2",    "m",    "2/m",  "222",  "mm2",   "m2m",  "2mm", "mmm", "4",
    "-4",   "4/m",  "422",  "4mm",  "-42m", "-4m2", "4/mmm", "3",    "-3",  "32",  "3m",
    "-3m",  "312",  "31m",  "-31m", "6",    "-6",   "6/m",   "622",  "6mm", "-62m", "-6m2",
    "6/mmm", "23",  "m-3",  "432",  "-43m", "m-3m", "m3",    "m3m",  "-3m1"};
/// The 48 operators of m-3m as texts, and their symbols.
extern const std::array<std::string_view, 48> Reference_Op_Texts;
extern const std::array<std::string_view, 48> Reference_Op_Symbols;

// Centring translations of the conventional lattices, the zero vector first.
inline constexpr std::array<Real_Vector_3, 2> Centring_Table_A = {{{0, 0, 0}, {0, 0.5f, 0.5f}}};
inline constexpr std::array<Real_Vector_3, 2> Centring_Table_B = {{{0, 0, 0}, {0.5f, 0, 0.5f}}};
inline constexpr std::array<Real_Vector_3, 2> Centring_Table_C = {{{0, 0, 0}, {0.5f, 0.5f, 0}}};
inline constexpr std::array<Real_Vector_3, 2> Centring_Table_I = {{{0, 0, 0}, {0.5f, 0.5f, 0.5f}}};
inline constexpr std::array<Real_Vector_3, 3> Centring_Table_R = {
    {{0, 0, 0}, {2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}}};
inline constexpr std::array<Real_Vector_3, 4> Centring_Table_F = {
    {{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}};

// Reference operations: entries 1-48 of m-3m, 49-72 of 6/mmm; entry 24+k (k <= 24) and
// 60+k (k <= 12) are the inversion times entries k and 48+k.
/// The 36 proper rotations: 1-24 those of entries 1-24, 25-36 those of entries 49-60.
extern const std::array<Int_Matrix_3x3, 36> Ref_Rotations;
extern const std::array<std::string_view, 48> Ref_Jones_Cubic;       // 10 characters
extern const std::array<std::string_view, 24> Ref_Jones_Hex;         // 14 characters
extern const std::array<std::string_view, 72> Ref_Element_Symbols;   // 14 characters
extern const std::array<std::string_view, 48> Ref_H_Labels_Cubic;    // 3 characters
extern const std::array<std::string_view, 24> Ref_H_Labels_Hex;      // 3 characters
extern const std::array<std::string_view, 72> Ref_Index_Texts;       // 2 characters
extern const std::array<std::string_view, 72> Ref_Magnetic_Symbols;  // 19 characters
extern const std::array<std::string_view, 72> Ref_Displacement_Symbols;  // 19 characters

// ---------------------------------------------------------------------------
// Operators and groups
// ---------------------------------------------------------------------------
/// R x + t, not reduced to the cell.
Real_Vector_3 Apply_Sym_Op(const Sym_Op_Type& op, const Real_Vector_3& x);
/// Component i of R x + t, in the precision of x: row i of Multiply's product, summed from
/// zero in the order of the columns, written out (the compiler leaves the generic loops
/// rolled, at three times the instructions), plus the translation.
template <class T>
inline T Operator_Image_Component(const Sym_Op_Type& op, const Vector_3<T>& x, std::size_t i) {
  const Int_Matrix_3x3& r = op.Rotation;
  T s = 0;
  s += static_cast<T>(r[i][0]) * x[0];
  s += static_cast<T>(r[i][1]) * x[1];
  s += static_cast<T>(r[i][2]) * x[2];
  return s + static_cast<T>(op.Translation[i]);
}
/// R x + t (Apply_Sym_Op), inline for the loops over the operators of a group.
template <class T>
inline Vector_3<T> Operator_Image(const Sym_Op_Type& op, const Vector_3<T>& x) {
  return {Operator_Image_Component(op, x, 0), Operator_Image_Component(op, x, 1), Operator_Image_Component(op, x, 2)};
}

/// Equal rotations and translations within 0.0002 per component (not reduced modulo 1).
bool Equal_Sym_Ops(const Sym_Op_Type& a, const Sym_Op_Type& b);
/// Equal rotations, translations differing by a lattice translation of `lattice`.
bool Equal_Sym_Ops_Mod_Lattice(const Sym_Op_Type& a, const Sym_Op_Type& b, std::string_view lattice);
/// A after B, translation not reduced.
Sym_Op_Type Product_Sym_Op(const Sym_Op_Type& a, const Sym_Op_Type& b);
/// A after B, the translation reduced to [0,1) unless `reduce` is false.
Sym_Op_Type Product_Sym_Op_Reduced(const Sym_Op_Type& a, const Sym_Op_Type& b, bool reduce = true);
/// False when `op` equals one of the first n entries of `list`.
bool Is_New_Sym_Op(const Sym_Op_Type& op, int32_t n, std::span<const Sym_Op_Type> list);
/// True when a rotation 2..n has a column 1 or 2 with more than one unit entry.
bool Has_Hexagonal_Rotations(int32_t n, std::span<const Int_Matrix_3x3> rotations);
/// True for exactly "x", "y", "z" in either case (trailing blanks ignored).
bool Is_Xyz_Letter(std::string_view text);
/// Same non-zero multiplicity and every operator text of `a` found in `b`.
bool Equal_SpaceGroups(const Space_Group_Type& a, const Space_Group_Type& b);
/// Releases a vector list and allocates it anew with n zero vectors of 3 (or 4) rows.
void Allocate_Vector_List(Vector_List_Type& list, int32_t n, bool four = false);

// ---------------------------------------------------------------------------
// Lattice centring
// ---------------------------------------------------------------------------
/// Sets the current lattice from a letter (P A B C I R F, the first non-blank, non-"-"
/// character of `symbol`) or, for Z/X, from the n user vectors.
void Lattice_Centring_Vectors(std::string_view symbol);
void Lattice_Centring_Vectors(std::string_view symbol, int32_t n, std::span<const Real_Vector_3> vectors);
/// Completes a list of centring translations and names its lattice letter.
void Lattice_Type_From_Centring(int32_t& n, std::vector<Real_Vector_3>& vectors, std::string& letter);
/// True when `t` is a lattice translation of the lattice `letter` (Z: the current lattice).
bool Is_Lattice_Vector(const Real_Vector_3& t, std::string_view letter);

// ---------------------------------------------------------------------------
// Rotation types, multiplication table, character tests
// ---------------------------------------------------------------------------
/// 1, 2, 3, 4, 6 proper; -1, -2, -3, -4, -6 improper; 0 for anything else.
int32_t Rotation_Type(const Int_Matrix_3x3& r);
/// Table[i-1][j-1] = number of the operator equal to operator i after operator j.
void Multiplication_Table(const Space_Group_Type& group, std::vector<std::vector<int32_t>>& table,
                          bool Primitive_Only = false);
bool Is_Digit_1_To_6(std::string_view text);
bool Is_Digit(std::string_view text);

// ---------------------------------------------------------------------------
// Operator texts
// ---------------------------------------------------------------------------
/// Reads an operator text ("-x+1/2,y,-z") from position `start` (from 1).
void Read_Sym_Op_Text(std::string_view text, int32_t start, Int_Matrix_3x3& rotation);
void Read_Sym_Op_Text(std::string_view text, int32_t start, Int_Matrix_3x3& rotation,
                      Real_Vector_3& translation, bool check_determinant = true);
/// An operator text read whole: its operator, or the fault that stops the reading.
struct Operator_Text_Reading_Type {
  Sym_Op_Type Op;           // zero when the text does not read
  std::string Field;        // the field that does not read as a coordinate of a triplet: a
                            // damaged term ("abc/2-z", "1x/2", "x+3/--1"), the text itself when
                            // a field is blank or missing, what follows the third field when
                            // there is more; empty when every field reads
  std::string Error;        // the error text Read_Sym_Op_Text gives it; empty when it reads
  std::string Refusal;      // what a reader says of it, naming the field: "the operator field
                            // abc/2-z cannot be read", "the operator x,y cannot be read" (a
                            // field cut to 40 characters, so that a message keeps room for its
                            // line and file); empty when it reads
  bool Read() const { return Error.empty(); }
};
/// Reads an operator text that is three fields and nothing more ("-x+1/2,y,-z"), by the
/// rules of Read_Sym_Op_Text, once, leaving the error state alone: the reader of a file
/// takes the operator or refuses the text with the reading's words. With `invertible` a
/// rotation without a determinant does not read either.
Operator_Text_Reading_Type Read_Operator_Text(std::string_view text, bool invertible = false);
/// Reads a magnetic-part text ("msym -u,v,-w, 1") into its matrix and trailing number.
void Read_MSym_Op_Text(std::string_view text, Int_Matrix_3x3& matrix, int32_t& number,
                       bool check_determinant = false);
/// The text of an operator with an integer rotation ("-x,y+1/2,-z+1/2"), cut to `length`.
void Sym_Op_To_Text(const Int_Matrix_3x3& rotation, const Real_Vector_3& translation, std::string& text,
                    std::size_t length = 50);
/// Operator number and lattice translation of a symmetry code "_n.abc".
void Read_Symmetry_Code(std::string_view code, int32_t& number, Real_Vector_3& translation);
/// The symmetry code "_n.abc" of an operator and a lattice translation (blank for _1).
void Write_Symmetry_Code(int32_t number, const Real_Vector_3& translation, std::string& code);
/// "( 1/2,0,-1/4)" style text of a vector.
void Vector_Fraction_Text(const Real_Vector_3& vector, std::string& text);
/// The orbit of a position text under the operators of the group without centring.
void Related_Op_Texts(const Space_Group_Type& group, std::string_view text, int32_t& count,
                      std::vector<std::string>& list);
/// Text of a real matrix and translation with fractional coefficients ("x/2+y/2,-x/2+y/2,z").
void Matrix_To_Xyz_Text(const Real_Matrix_3x3& matrix, const Real_Vector_3& translation, std::string& text,
                        std::size_t length = 40);

// ---------------------------------------------------------------------------
// Hermann-Mauguin symbols
// ---------------------------------------------------------------------------
using HM_Symbol_Matrix = std::array<std::array<char, 4>, 3>;  // [direction][position]
/// Syntax check of the symbol matrix of a Hermann-Mauguin symbol.
void Check_HM_Symbol(const HM_Symbol_Matrix& s);
/// Row of the settings table (from 1) of a Hermann-Mauguin symbol written in any of the
/// spellings people use: compact or with blanks ("Pm-3m", "P m -3 m"), full ("P 1 21/c 1",
/// "I 2/b 2/a 2/m"), subscripts as digits ("P 4_2/m n m"), the glide e ("C m c e"), any
/// case, with a setting suffix (":1", ":2", ":R", ":H"); -1 when it spells none.
int32_t HM_Setting_Row(std::string_view symbol);
/// The settings other than HM_Setting_Row's that a symbol with the double glide e names
/// and that hold other operators (another origin): "B b e b" names B b c b, which is taken,
/// and B b a b; empty for every other symbol.
std::vector<int32_t> Other_Double_Glide_Rows(std::string_view symbol);
/// Reduced operator list of a Hermann-Mauguin symbol.
void Get_SO_from_HMS(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index, int32_t& num_ops,
                     std::vector<Int_Matrix_3x3>& rotations, std::vector<Real_Vector_3>& translations,
                     std::string& lattice_symbol, std::string_view symbol);
/// Reduces the translations of the first n operators to [0,1).
void Reduce_Op_Translations(int32_t n, int32_t centre_flag, std::vector<Real_Vector_3>& translations);
void Reduce_Op_Translations(int32_t n, int32_t centre_flag, std::vector<Real_Vector_3>& translations,
                            int32_t& centre_code);

// ---------------------------------------------------------------------------
// Hall symbols, generators, complete lists
// ---------------------------------------------------------------------------
/// True when the text is written as a Hall symbol: a lattice letter (after an optional
/// minus sign), matrix symbols separated by single blanks and an optional change of basis
/// in brackets. It says nothing of whether the symbol builds a group.
bool Hall_Symbol_Syntax(std::string_view text);
/// Reduced operator list of a Hall symbol.
void Operators_From_Hall_Symbol(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                                int32_t& num_ops, std::vector<Int_Matrix_3x3>& rotations,
                                std::vector<Real_Vector_3>& translations, std::string& lattice_symbol,
                                Real_Vector_3& centre, int32_t& num_generators, std::string_view hall_symbol);
/// Completes the generators in the first num_ops entries to the reduced operator set.
void Operators_From_Generators(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                               int32_t& num_ops, std::vector<Int_Matrix_3x3>& rotations,
                               std::vector<Real_Vector_3>& translations, std::string& lattice_symbol,
                               Real_Vector_3& centre, int32_t& num_generators, std::string& lattice_letter);
void Operators_From_Generators(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                               int32_t& num_ops, std::vector<Int_Matrix_3x3>& rotations,
                               std::vector<Real_Vector_3>& translations, std::string& lattice_symbol,
                               Real_Vector_3& centre, int32_t& num_generators, std::string& lattice_letter,
                               int32_t& num_centring, std::vector<Real_Vector_3>& centring_vectors);
/// Lattice, centre and crystal system of a complete list of operators.
void Lattice_From_Operators(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                            int32_t num_ops, std::span<const Int_Matrix_3x3> rotations,
                            std::span<const Real_Vector_3> translations, std::string& lattice_symbol,
                            Real_Vector_3& centre, std::string& lattice_letter,
                            std::optional<std::string_view> given_letter = std::nullopt);
/// Recognises a group built from operators as a tabulated setting through its Hall symbol.
void Identify_Setting_From_Operators(Space_Group_Type& group);
void Identify_Setting_From_Operators(Space_Group_Type& group, std::string& Hall_Text,
                                     std::size_t length = 40);

/// The tabulated setting that a group becomes when only its origin is moved: the
/// settings-table row (from 1) and the shift s that takes each position x of the group's
/// setting to x + s in the row's. Row -1 when no tabulated setting differs from the group
/// by its origin alone (shifts of whole 24ths of the edges). The rows without a suffix
/// are preferred. The error state is left as it was.
struct Origin_Shift_Type {
  int32_t Row = -1;
  Real_Vector_3 Shift{};
};
Origin_Shift_Type Tabulated_Origin_Shift(const Space_Group_Type& group);

// ---------------------------------------------------------------------------
// Laue class and point group
// ---------------------------------------------------------------------------
void Laue_And_Point_Group(const Space_Group_Type& group, std::string& laue, std::string& point_group,
                          std::size_t length = 5);
void Laue_Class_Symbol(int32_t index, std::string& text);
void Point_Group_Symbol(int32_t index, std::string& text);
int32_t Laue_Class_Number(std::string_view symbol);
int32_t Point_Group_Number(std::string_view symbol);

// ---------------------------------------------------------------------------
// Axes of rhombohedral groups and their cells
// ---------------------------------------------------------------------------
/// True when the cell (a, b, c, alpha, beta, gamma) is given on rhombohedral axes:
/// a = b = c and alpha = beta = gamma, not 90 degrees (relative tolerance 1e-4).
bool Rhombohedral_Cell(const std::array<float, 6>& cell);
/// Why `group` and the cell of the same structure disagree on the axes of a rhombohedral
/// lattice: an R-centred group on hexagonal axes with a rhombohedral cell, or a group on
/// rhombohedral axes (Laue class "-3 R" or "-3m R", its threefold permuting the axes) with a
/// cell that has not a = b = c and alpha = beta = gamma. Empty when they agree, and for every
/// other group (a trigonal group of a hexagonal lattice in a cell whose a+b+c is its threefold
/// axis among them).
std::string Rhombohedral_Axes_Conflict(const Space_Group_Type& group, const std::array<float, 6>& cell);

// ---------------------------------------------------------------------------
// Generator checks and reference rotations
// ---------------------------------------------------------------------------
/// Checks that a generator text has an integral rotation of determinant +-1.
void Generator_Element_Symbol(std::string_view gen, bool& ok);
void Generator_Element_Symbol(std::string_view gen, bool& ok, std::string& symb);
/// Signed index of R among reference rotations ib..ie (1-24 cubic, 25-36 hexagonal).
void Rotation_Indices_In_Reference(const Int_Matrix_3x3& r, int32_t ib, int32_t ie, int32_t& ind);
void Rotation_Element_Symbol(const Int_Matrix_3x3& r, std::string& symb);
void Rotation_Reference_Symbol(const Int_Matrix_3x3& r, std::string& symb);
void Rotation_Magnetic_Symbol(const Int_Matrix_3x3& r, std::string& symb);
/// "{-x,-y, z|  0   0  1/2}" text of reference entry k with translation t; the used length.
int32_t Reference_Seitz_Text(int32_t k, const Real_Vector_3& t, std::string& text);
void Crystal_System_Of_Rotations(int32_t n, std::span<const Int_Matrix_3x3> rotations, int32_t& system,
                                 std::string& letter);
void Crystal_System_Of_Op_Texts(int32_t n, std::span<const std::string> texts, int32_t& system,
                                std::string& letter);
void Lattice_Letter_By_Table(int32_t n, std::span<const Real_Vector_3> vectors, std::string& letter);

// ---------------------------------------------------------------------------
// The builder
// ---------------------------------------------------------------------------
/// Puts `group` back to the default record (as `group = Space_Group_Type{}`) in place,
/// without building and moving a second record of some 40 kB.
void Reset_Space_Group(Space_Group_Type& group);
/// Builds `Group` from a number ("227", "227:1"), a Hermann-Mauguin symbol, a Hall symbol,
/// generators (mode "GEN") or a complete list of operators (mode "FIX"). `Mode` names the
/// kind of `Symbol` ("HMS", "ITC", "HAL", "GEN", "FIX"); `Use_Hall` builds a tabulated
/// Hermann-Mauguin symbol from the Hall symbol of its table entry.
void Set_SpaceGroup(std::string_view Symbol, Space_Group_Type& Group,
                    std::optional<std::span<const std::string>> Gen_List = std::nullopt,
                    std::optional<int32_t> Gen_Count = std::nullopt,
                    std::optional<std::string_view> Mode = std::nullopt, bool Use_Hall = false);
/// The same from operators already read, as from their texts: in mode "GEN" or "FIX", or
/// without a mode as the symbol and a list of texts would be read.
void Set_SpaceGroup(std::string_view Symbol, Space_Group_Type& Group, std::span<const Sym_Op_Type> Ops,
                    std::optional<std::string_view> Mode);
/// Set_SpaceGroup through the groups this thread keeps, for the readers of files, which name
/// the same few groups over and over: a group built without a fault is kept, and the same
/// arguments under the same tolerances hand it out again with the module state its build
/// left (the error state, the current lattice, Current_Hexagonal), which no build reads.
/// Returns the build's fault, the error state it left: the flag down when the group was
/// built.
Error_Record_Type Set_SpaceGroup_Kept(std::string_view Symbol, Space_Group_Type& Group,
                                      std::optional<std::span<const std::string>> Texts = std::nullopt,
                                      std::optional<std::string_view> Mode = std::nullopt);
Error_Record_Type Set_SpaceGroup_Kept(std::string_view Symbol, Space_Group_Type& Group,
                                      std::span<const Sym_Op_Type> Ops, std::string_view Mode);
/// Empties this thread's kept groups (a benchmark's cold start).
void Forget_Kept_SpaceGroups();
/// `to = from`, field by field, reusing the room of the texts and lists `to` holds.
void Copy_Space_Group(const Space_Group_Type& from, Space_Group_Type& to);
/// The group of the operators common to all groups of the list.
void Groups_Intersection(std::span<const Space_Group_Type> groups, Space_Group_Type& result);
/// Subgroups generated by the centring of G with none, one or two of its operators.
void Subgroups_Of_Group(const Space_Group_Type& g, std::vector<Space_Group_Type>& subgroups, int32_t& count);
void Subgroups_Of_Group(const Space_Group_Type& g, std::vector<Space_Group_Type>& subgroups, int32_t& count,
                        std::vector<std::vector<bool>>& table);

// ---------------------------------------------------------------------------
// Site symmetry
// ---------------------------------------------------------------------------
/// Tolerance of the multiplicity routines: two images of a site are one position when
/// they differ by a lattice translation within this much in each fractional coordinate.
inline constexpr float Site_Tolerance = 0.001f;

/// Number of positions equivalent to x in the conventional cell (matched within Site_Tolerance).
int32_t Site_Multiplicity(const Real_Vector_3& x, const Space_Group_Type& group);
/// Site multiplicity / Multiplicity (0 for a record without operators).
float Site_Occ_Factor(const Real_Vector_3& x, const Space_Group_Type& group);
/// The orbit of x: x itself first, then the reduced images in operator order. By default
/// every position of the conventional cell; with `Primitive` one per centring coset;
/// `Origin_Centred` moves coordinates >= 1/2 down by 1; `No_Reduction` keeps the images
/// as they come. `Op_Index`[k] is the number of the operator that gave point k+1.
void Site_Orbit(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& Mult, std::vector<Real_Vector_3>& Orbit,
                bool Primitive = false, bool Origin_Centred = false, bool No_Reduction = false);
void Site_Orbit(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& Mult, std::vector<Real_Vector_3>& Orbit,
                std::vector<int32_t>& Op_Index, bool Primitive = false, bool Origin_Centred = false,
                bool No_Reduction = false);
/// Operators (numbers, with the lattice translation in -1..1 each needs) that fix x;
/// entry 1 is the identity.
void Site_Stabilizer(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& Order,
                     std::vector<int32_t>& Stab_Ops, std::vector<Real_Vector_3>& Stab_Trans);
/// The orbit of x (one point per centring coset, every conventional position with
/// `Conventional`) and the number of the sub-orbit of each point under the operators
/// `Sub_Ops` (operator numbers, ending at the first 0).
void Site_Orbit_Ops(const Real_Vector_3& x, const Space_Group_Type& group, std::span<const int32_t> Sub_Ops,
                    int32_t& Mult, std::vector<Real_Vector_3>& Orbit, std::vector<int32_t>& Sub_Orbit,
                    bool Conventional = false, bool No_Reduction = false);
/// P, A, B, C, I, R or F from the standard centring vectors of a list; others ignored.
void Lattice_Letter_From_Vectors(int32_t n, std::span<const Real_Vector_3> vectors, std::string& letter);

/// Copies of one atom closer than this (A) are one atom on the special position between
/// them, when its occupancy would sum beyond one atom over them. It covers coordinates
/// written with three decimals in cells of up to about 50 A and refined values a few
/// thousandths of an angstrom off the site, and stays well below the split of a
/// disordered site: at 0.5 A (cctbx's limit), atoms 0.06-0.25 A off a special position,
/// general atoms for cctbx, would be merged. A larger departure is a position the file
/// states, kept as it is.
inline constexpr double Special_Position_Distance = 0.05;

/// What Settle_Near_Special_Position did to a site: the distance it moved (A) and the
/// shortest distance between its copies before (0 and 0 when it stayed).
struct Site_Settling_Type {
  double moved = 0.0;
  double copies_apart = 0.0;
};

/// The operators of a group but the identity in kinds, each kind told by one coordinate of
/// the move x' - x an operator makes: an operator's coordinate is the first whose row of the
/// rotation is not the identity's or whose translation is not a whole cell, and the operators
/// of a kind share that coordinate, that row and the translation modulo whole cells. The
/// coordinate of the move, worked out once for a kind by its first operator, rules out all
/// of its operators for a site away from the positions they keep (or, for a translation, for
/// every site). Made once per group by Settling_Kinds_Of.
struct Settling_Kinds_Type {
  /// Operators of a group, operator k at bit k - 1 (a group has at most 192).
  using Operator_Set = std::array<uint64_t, 4>;
  static constexpr int32_t Most_Operators = 256;

  /// The coordinate of the move that tells a kind, as its first operator makes it:
  /// Row . x + Translation, where Row is that row of the rotation less the identity's.
  struct Kind_Move {
    int32_t Coordinate = 0;  // 0 to 2
    std::array<double, 3> Row{};
    double Translation = 0.0;
  };

  int32_t Operators = 0;           // the operators of the group (its Multiplicity)
  std::vector<Kind_Move> Moves;    // the move of each kind
  std::vector<Operator_Set> Ops;   // the operators of each kind
  Operator_Set Alone{};            // the operators of no kind (the identity again), tested alone
};
Settling_Kinds_Type Settling_Kinds_Of(const Space_Group_Type& group);

/// Puts a site whose copies under the group stand closer than Special_Position_Distance
/// onto the special position they make (their mean), when its site occupancy `occupancy`
/// (1 for a full atom) times the number of positions the site and those copies hold
/// exceeds one atom (by more than the rounding of written occupancies): a split site,
/// written with a partial occupancy, keeps its place. A site already on a special position
/// (on a mirror, near an axis in it) moves to the one of higher symmetry. `cr_orth` is the
/// cell's crystal-to-Cartesian matrix (columns a, b, c in angstrom).
Site_Settling_Type Settle_Near_Special_Position(Real_Vector_3& position, float occupancy, const Space_Group_Type& group,
                                                const Real_Matrix_3x3& cr_orth);
/// The same with the kinds of the group's operators (Settling_Kinds_Of), made once for the
/// sites of a structure: a site far from every special position costs a test per kind.
Site_Settling_Type Settle_Near_Special_Position(Real_Vector_3& position, float occupancy, const Space_Group_Type& group,
                                                const Real_Matrix_3x3& cr_orth, const Settling_Kinds_Type& kinds);

// ---------------------------------------------------------------------------
// Symmetry-element symbols
// ---------------------------------------------------------------------------
/// The symmetry element of (R, t): "1", "t (1/2,1/2,0)", "-1 1/4,1/4,1/4", "2 (0,0,1/2) 0,0,z",
/// "-4+ 0,0,z; 0,0,0", "m x,y,1/4", "n (1/2,1/2,0) x,y,0"; blank for no crystallographic
/// rotation. Leaves the error state cleared.
void Symmetry_Symbol(const Int_Matrix_3x3& R, const Real_Vector_3& t, std::string& Symb);
void Symmetry_Symbol_Of_Op(const Sym_Op_Type& Op, std::string& Symb);
/// The same for an operator text; reading errors give a blank or partial symbol, not an error.
void Symmetry_Symbol_From_Text(std::string_view Text, std::string& Symb);
/// "0,0,z", "x,x+1/4,1/8", "x,2x,0": coordinate i is X[i] + TS[i] times the free
/// coordinate D[i] (1 x, 2 y, 3 z; 0 for a fixed coordinate).
void Location_Text(const Real_Vector_3& X, const Real_Vector_3& TS, const Int_Vector_3& D, std::string& Text);
/// Operators of the group matching the components of its Hermann-Mauguin symbol:
/// Indices[j] the operator number of component j+1 (0 when none), Texts[j] its text.
void HM_Component_Operators(const Space_Group_Type& Group, std::vector<std::string>& Texts,
                            std::vector<int32_t>& Indices, int32_t& Count);

// ---------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------
/// The report of a group on `unit`: symbols, classification, asymmetric unit, centre,
/// the reduced operator list; with `Full` the centring vectors, every operator with its
/// symmetry symbol and the Wyckoff positions.
void Write_SpaceGroup_Info(const Space_Group_Type& g, int32_t unit = 6, bool Full = false);
/// The special Wyckoff positions, the last in writing order first with the highest
/// letter; `Sort_By_Points` orders them by their number of points.
void Write_Wyckoff(const Wyckoff_Type& wyckoff, std::string_view hm_symbol, int32_t unit = 6,
                   bool Sort_By_Points = false);
/// Lines of 100 characters holding the items label + "nn): " + "(x,y,z)" for the vectors,
/// numbered from 1, two to a line (the layout of the centring vectors in the reports).
void Write_Vector_Columns(int32_t unit, std::string_view label, std::span<const Real_Vector_3> vectors);

// ---------------------------------------------------------------------------
// Changes of setting
// ---------------------------------------------------------------------------
/// "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,1/2)": the basis change given by M (rows the new
/// basis vectors; columns with a Convention beginning "it"/"IT") and the new origin.
void Setting_Change_Text(const Real_Matrix_3x3& M, const Real_Vector_3& Origin, std::string& Text,
                         std::optional<std::string_view> Convention = std::nullopt, std::size_t length = 180);
/// The inverse operator, rotation rounded to integers; "Inversion Matrix Failed" when singular.
void Inverse_Sym_Op(const Int_Matrix_3x3& R, const Real_Vector_3& T, Int_Matrix_3x3& R_Inv, Real_Vector_3& T_Inv);
/// The compact symbol of a lattice part and generators: "-F 4(0,0,1/4) 3", "P 2(0,0,1/2) -1(1/4,1/4,1/4)".
void Generalized_Hall_From_Generators(std::span<const std::string> Gens, int32_t NGen, std::string& Symbol);
/// The group in the basis of M and the origin `Origin` (old fractional coordinates): an
/// operator (R, t) becomes (P^-1 R P, P^-1 (t + R o - o)), with the centring of the new cell.
void Setting_Change_NonConv(const Real_Matrix_3x3& M, const Real_Vector_3& Origin, const Space_Group_Type& SpG,
                            NonConv_Space_Group_Type& SpGN, std::optional<std::string_view> Convention = std::nullopt);
/// Rewrites the operators of SpG from the tabulated convention `Convention_From` to
/// `Convention_To` (IT, ML, KO, BC, ZA); the operator read from the table and its inverse as texts.
void Tabulated_Setting_Change(std::string_view Convention_From, std::string_view Convention_To, Space_Group_Type& SpG,
                              std::string& Applied_Text, std::string& Inverse_Text);
/// The group of the operators of SpG compatible with the new basis, with integer
/// rotations, rebuilt from them as generators; `Lattice` names the centring of the new cell.
void similar_SG(const Real_Matrix_3x3& M, const Real_Vector_3& Origin, const Space_Group_Type& SpG,
                Space_Group_Type& SpG_New, std::optional<std::string_view> Convention = std::nullopt,
                std::optional<std::string_view> Lattice = std::nullopt);

// ---------------------------------------------------------------------------
// Binary form and copies
// ---------------------------------------------------------------------------
/// Writes the group field by field (little-endian, fixed widths) at the stream's position.
void Write_Bin_SpaceGroup(const Space_Group_Type& group, std::ostream& out);
/// Reads a group written by Write_Bin_SpaceGroup; ok false when the stream ended or held
/// counts beyond the record's room, the record then filled as far as it was read.
void Read_Bin_SpaceGroup(Space_Group_Type& group, std::istream& in, bool& ok);
/// The group with integer rotations of a group whose real rotations are all integral;
/// otherwise "No copy was possible for SpgN to Spg".
void Copy_SpgN_To_Spg(const NonConv_Space_Group_Type& SpgN, Space_Group_Type& Spg);

// ---------------------------------------------------------------------------
// Constraints on thermal parameters
// ---------------------------------------------------------------------------
/// Codes and multipliers of B11, B22, B33, B12, B13, B23 invariant under the rotation:
/// B_k = Multipliers[k] B_Codes[k] (code k with 1 free, with 0 zero).
void B_Constraints_From_Rotation(const Int_Matrix_3x3& rotation, std::array<int32_t, 6>& Codes,
                                 std::array<float, 6>& Multipliers);
void B_Constraints_From_Text(std::string_view text, std::array<int32_t, 6>& Codes, std::array<float, 6>& Multipliers);

/// Index (from 0) of a crystal-system text among Crystal_System_Texts, trailing and
/// leading blanks ignored; -1 for any other text.
int32_t Crystal_System_Index(std::string_view system);
/// Which of the cell parameters a, b, c, alpha, beta, gamma the crystal system leaves
/// free; none for a text that names no system.
std::array<bool, 6> Free_Cell_Parameters(std::string_view system);
/// The values the crystal system fixes put into the cell a, b, c, alpha, beta, gamma:
/// right angles, b (and in the cubic system c) equal to a, gamma 120 in the trigonal and
/// hexagonal systems. Triclinic cells and texts that name no system stay as they are.
void Impose_Cell_Constraints(std::string_view system, std::array<float, 6>& cell);

// ---------------------------------------------------------------------------
// Magnetic operator and setting texts
// ---------------------------------------------------------------------------
/// The 24 operators of 6/mmm in the numbering of the magnetic data base.
extern const std::array<std::string_view, 24> Hexagonal_Op_Symbols;
/// "(2z|0,0,1/2)", primed for Time_Inversion -1: operator Op_Number of the reference list
/// (Hexagonal_Op_Symbols when Current_Hexagonal, else Reference_Op_Symbols).
void Point_Op_Text(int32_t Op_Number, int32_t Time_Inversion, const Real_Vector_3& Translation, std::string& text);
/// "(x,-y,z+1/2;-u,v,-w)", or with Mx_Form "x,-y,z+1/2 -mx,my,-mz +1"; the sign is +1 when
/// M = det(R) R. Time_Reversal receives it as a number.
void MagSym_Op_To_Text(const Int_Matrix_3x3& R, const Int_Matrix_3x3& M, const Real_Vector_3& t, std::string& text,
                       bool Mx_Form = false);
void MagSym_Op_To_Text(const Int_Matrix_3x3& R, const Int_Matrix_3x3& M, const Real_Vector_3& t, std::string& text,
                       bool Mx_Form, int32_t& Time_Reversal);
/// "(0,0,1/2; a,b,c)", or with Matrix_First "(a,b,c; 0,0,1/2)".
void Setting_Transform_Text(const Int_Matrix_3x3& matrix, const Real_Vector_3& Origin, std::string& text,
                            bool Matrix_First = false);
/// The text of first after second, its translation reduced to [0,1) unless Reduce is false.
void Product_Op_Texts(std::string_view first, std::string_view second, std::string& product,
                      std::optional<bool> Reduce = std::nullopt);
/// One line (two with Second_Line) giving the operator in the reference notations: element
/// symbol, h-label, triplet, Seitz symbol; then the moment transformation and the phase.
void Write_Op_Notations(int32_t Unit, int32_t Number, const Int_Matrix_3x3& rotation, const Real_Vector_3& translation,
                        float Phase, bool Second_Line);

}  // namespace orvl
