// rational_groups.hpp
// Exact groups of any dimension: symmetry operators held as D x D augmented matrices of
// exact fractions with a time-inversion sign, read from and written as symbols
// (-x,y,z+1/2,t,-1; x1,x2,x3,x4+1/2,1; a+b,-a+b,c;1/2,0,0), closed into whole groups and
// reduced into centring translations, anti-translations, centre, anti-centre and the
// reduced operator set, with subgroups, cosets and multiplication tables. Superspace
// groups of modulated phases and the identification of groups in any setting build on it.
//
// Operators are compared exactly (same time inversion, equal fractions); no tolerance
// takes part. Translations of the operators of a group lie in [0, 1).
//
// The module state (error state, Max_Group_Order, Identity_Matrix) is each thread's own
// (thread_local), as the state of the rational arithmetic and of the mathematics module
// whose tolerance Init_Rational_Groups sets.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/rational/rational_arithmetic.hpp"

namespace ks {

using orvl::RATIONAL;
using orvl::Rational_Matrix_Type;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
/// One operator: time-inversion sign, sign of the determinant of the 3 x 3 rotation block,
/// and the D x D augmented matrix (rows/columns 0 .. D-2 the rotation, column D-1 the
/// translation, last row (0, ..., 0, 1)).
struct SYMM_OPER_TYPE {
  std::int32_t Time_Inv = 1;
  std::int32_t Rot_Det = 1;
  Rational_Matrix_Type Matrix;  // not allocated (0 x 0) until Allocate_Symm_Oper
};

/// A group of operators; operator 1 (index 0) is the identity in every group built here.
struct GROUP_TYPE {
  std::int32_t Multip = 0;
  std::int32_t Op_Dim = 0;
  std::vector<SYMM_OPER_TYPE> Op;
  std::vector<std::string> Op_Symb;  // symbols, at most 80 characters each
};

inline constexpr std::size_t Op_Symb_Length = 80;

/// A space, superspace or magnetic group of rational operators. A new record holds zeros,
/// a Lattice_Symbol of three zero bytes and empty texts and arrays; Init_Group gives the
/// initial values of the group builders.
struct SPG_TYPE : GROUP_TYPE {
  std::int32_t Space_Group_Number = 0;
  std::int32_t Shubnikov_Group_Number = 0;
  std::int32_t NumOps = 0;
  std::int32_t Centred = 0;       // 1 no centre, 2 centre at the origin, 0 centre elsewhere
  std::int32_t Anti_Centred = 0;  // the same coding for the anti-centre
  std::int32_t MagType = 0;       // 1 none, 2 grey, 3 time-inverted operators, 4 anti-translations
  std::int32_t Num_Lat = 0;
  std::int32_t Num_aLat = 0;
  std::string Lattice_Symbol = std::string(3, '\0');
  std::string Space_Group_Symbol;
  std::string Shubnikov_Group_Symbol;
  std::string Point_Group;
  std::string Laue_Class;
  std::string Magnetic_Lattice_Type = "  ";  // BNS lattice letter and subscript, set by the settings area
  std::string To_Standard_Space_Group;
  std::string To_Standard_Shubnikov_Group;
  std::string Generators_List;
  std::vector<RATIONAL> Centre_coord;
  std::vector<RATIONAL> Anti_Centre_coord;
  Rational_Matrix_Type Centring_Translations;  // (D-1) x Num_Lat
  Rational_Matrix_Type Anti_Translations;      // (D-1) x Num_aLat
};

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------
// Error state of the module: the text is cut or blank-padded to its 256 characters.
inline constexpr std::size_t Rational_Groups_Error_Text_Length = 256;
inline thread_local orvl::Error_Record_Type Rational_Groups_Error_Record{Rational_Groups_Error_Text_Length,
                                                                          orvl::Error_Text_Rule::Pad};
inline bool Rational_Groups_Error() { return Rational_Groups_Error_Record.Flag; }
inline const std::string& Rational_Groups_Error_Text() { return Rational_Groups_Error_Record.Text; }
inline void Set_Rational_Groups_Error(std::string_view message) { Rational_Groups_Error_Record.Set(message); }
inline void Clear_Rational_Groups_Error() { Rational_Groups_Error_Record.Clear(); }
/// Largest group order that the group constructors prepare room for.
inline constexpr std::int32_t Default_Max_Group_Order = 2048;
inline thread_local std::int32_t Max_Group_Order = Default_Max_Group_Order;
/// The identity of the order last requested by Allocate_Rational_Work_Matrix or an allocation.
inline thread_local Rational_Matrix_Type Identity_Matrix;


// ---------------------------------------------------------------------------
// Records and elementary operations
// ---------------------------------------------------------------------------
void Allocate_Rational_Work_Matrix(std::int32_t n);
/// op becomes the D x D identity with Time_Inv = Rot_Det = +1 (Identity_Matrix left at order D).
void Allocate_Symm_Oper(std::int32_t d, SYMM_OPER_TYPE& op);
/// ops becomes n identities of dimension D.
void Allocate_Operators(std::int32_t d, std::int32_t n, std::vector<SYMM_OPER_TYPE>& ops);
/// Op (identities) and Op_Symb (blank texts) of g for multip operators of dimension D.
void Allocate_Group(std::int32_t d, std::int32_t multip, GROUP_TYPE& g);

/// Multip and Op_Dim to 0; nothing else.
void Init_Group(GROUP_TYPE& g);
/// Multip and Op_Dim to 0 and every count and text of the record to its initial value.
void Init_Group(SPG_TYPE& g);
/// An extension of SPG_TYPE (a superspace group record) has only Multip and Op_Dim reset.
template <class G>
  requires(std::derived_from<G, SPG_TYPE> && !std::same_as<G, SPG_TYPE>)
void Init_Group(G& g) {
  Init_Group(static_cast<GROUP_TYPE&>(g));
}

/// Clears the error state, sets Max_Group_Order when given, and the single-precision
/// tolerance of the mathematics module (0.001 when absent).
void Init_Rational_Groups(std::optional<std::int32_t> order_limit = std::nullopt,
                          std::optional<float> tolerance = std::nullopt);

/// Same time inversion and equal matrices (Rot_Det is not compared).
bool Equal_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b);
/// a*b (b applied first), translations brought into [0, 1).
SYMM_OPER_TYPE Multiply_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b);
/// Stable insertion sort of the first n operators in descending key: Time_Inv when key
/// is "tim", otherwise Rot_Det.
void Sort_Oper(std::int32_t n, std::vector<SYMM_OPER_TYPE>& ops, std::string_view key);
/// Identity rotation block and no time inversion: the identity or a pure translation.
bool Is_Translation_Oper(const SYMM_OPER_TYPE& op);
/// Minus-identity rotation block and no time inversion: a centre of symmetry.
bool Is_Inversion_Oper(const SYMM_OPER_TYPE& op);
/// Brings the translation column into [0, 1) exactly.
void Reduce_Translations(Rational_Matrix_Type& m);
/// v integral, or v minus one of the first n columns of t integral.
bool Is_Rational_Lattice_Vector(const std::vector<RATIONAL>& v, const Rational_Matrix_Type& t, std::int32_t n);

// ---------------------------------------------------------------------------
// Symbols
// ---------------------------------------------------------------------------
/// Largest number of axes of a symbol (x ... r, x1 ... x10, a ... j): D is at most 11.
inline constexpr std::int32_t Max_Symbol_Axes = 10;
/// Most ";" separators of a generator text and most commas of one symbol.
inline constexpr std::int32_t Max_Symbol_Separators = 192;

/// Reads the operator or transformation symbol into mat (D x D, D from its size) and the
/// time-inversion value; clears the error state on entry and sets it on failure.
void Get_Mat_From_Symb_Op(std::string_view symb, Rational_Matrix_Type& mat, std::int32_t* time = nullptr);
inline void Get_Mat_From_Symb_Op(std::string_view symb, Rational_Matrix_Type& mat, std::int32_t& time) {
  Get_Mat_From_Symb_Op(symb, mat, &time);
}
/// The symbol of mat in the letters of `letters` ("xyz" style by default, "x1x2x3" the
/// numbered style, "abc" a change of setting), with the time item when time is given.
std::string Get_Symb_From_Rational_Mat(const Rational_Matrix_Type& mat, std::string_view letters = "xyz",
                                       std::optional<std::int32_t> time = std::nullopt);
/// The symbol of op with its time item, at most 80 characters.
std::string Get_Symb_From_Oper(const SYMM_OPER_TYPE& op, std::string_view letters = "xyz");
/// The operator of a symbol, its dimension from its commas; errors left in Rational_Groups_Error().
SYMM_OPER_TYPE Symm_Oper_From_Symb(std::string_view symb);
/// Exact determinant by expansion in minors (0/1 for an empty matrix).
RATIONAL Rational_Det_Expansion(const Rational_Matrix_Type& m);
/// Operator dimension of a symbol: commas + 1 when the last item is an integer (a time
/// item), commas + 2 otherwise; 0 for a symbol without a comma.
std::int32_t Get_Dimension_From_Symb_Op(std::string_view symbol);

// ---------------------------------------------------------------------------
// Generator lists
// ---------------------------------------------------------------------------
/// Most generators that Check_Generators accepts.
inline constexpr std::int32_t Max_Generators = 4096;

/// Splits a ";"-separated generator text; d is the dimension of the first symbol. Every
/// symbol gets a time item when one of them has one. Clears the error state on entry and
/// sets it for a first symbol without a comma or too many separators.
void Get_Generators_From_Str(std::string_view gen_string, std::int32_t& d, std::int32_t& n_gen,
                             std::vector<std::string>& gen);
/// The accepted symbols of gen_in (empty entries, the identity and repetitions dropped),
/// whole and trimmed: a symbol is kept as it was read, however long; gen_out empty on failure.
void Check_Generators(const std::vector<std::string>& gen_in, std::vector<std::string>& gen_out);

// ---------------------------------------------------------------------------
// Closure, reduction and constructors
// ---------------------------------------------------------------------------
/// Closes ops (entries 0 .. n_gen-1 given, entry 0 the identity; its size is the largest
/// order) under composition; order is the number of operators found, table (when given)
/// the order x order multiplication table of operator numbers (from 1).
void Generate_Group_From_Gens(std::int32_t n_gen, std::vector<SYMM_OPER_TYPE>& ops, std::int32_t& order,
                              orvl::Int_Matrix_Type* table = nullptr);

/// Results of Reduce_Group_Table.
struct Group_Reduction_Type {
  std::int32_t Centred = 1;
  std::vector<RATIONAL> Centre_coord;
  std::int32_t Anti_Centred = 1;
  std::vector<RATIONAL> Anti_Centre_coord;
  std::int32_t NumOps = 0;
  std::int32_t Num_Lat = 0;
  std::int32_t Num_aLat = 0;
  Rational_Matrix_Type Latt;   // n x m, columns 0 .. Num_Lat-1 used
  Rational_Matrix_Type aLatt;  // n x m, columns 0 .. Num_aLat-1 used
  std::int32_t MagType = 1;
};

/// Brings the closed list of m operators into canonical order: reduced set, its products
/// with the centre, then with each centring translation, then (grey groups) with time
/// inversion; finds translations, centre, anti-centre and magnetic type.
void Reduce_Group_Table(std::int32_t m, std::vector<SYMM_OPER_TYPE>& ops, Group_Reduction_Type& r);

/// Builds grp from generator symbols separated by ";".
void Group_Constructor_Str_Core(std::string_view gen_string, SPG_TYPE& grp, std::string_view str_code);
/// Builds grp from an array of generator symbols.
void Group_Constructor_Gen_Core(const std::vector<std::string>& gens, SPG_TYPE& grp, std::string_view str_code);

/// Resets grp as Init_Group does for its own type, then builds it from a generator text.
template <class G>
  requires std::derived_from<G, SPG_TYPE>
void Group_Constructor_Str(std::string_view gen_string, G& grp, std::string_view str_code = "xyz") {
  Init_Group(grp);
  Group_Constructor_Str_Core(gen_string, grp, str_code);
}
/// Resets grp as Init_Group does for its own type, then builds it from generator symbols.
template <class G>
  requires std::derived_from<G, SPG_TYPE>
void Group_Constructor_Gen(const std::vector<std::string>& gens, G& grp, std::string_view str_code = "xyz") {
  Init_Group(grp);
  Group_Constructor_Gen_Core(gens, grp, str_code);
}

// ---------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------
/// Every field of g and its operator list, on unit (6 = standard output).
void Write_General_Group_Info(const SPG_TYPE& g, int unit = 6);

// ---------------------------------------------------------------------------
// Operator utilities
// ---------------------------------------------------------------------------
/// The matrix of op, one row per line, with its time inversion beside the middle row.
void Write_Oper_Matrix(const SYMM_OPER_TYPE& op, int unit = 6);
/// sums(c, j) = component c of the sum over the reduced operators of test vector j times
/// the 3 x 3 rotation block.
void Sum_Rotated_Test_Vectors(const SPG_TYPE& group, orvl::Real_Matrix_Type& sums);

// ---------------------------------------------------------------------------
// Multiplication tables, index sets and cosets
// ---------------------------------------------------------------------------
/// Most subgroups that Get_Cyclic_Subgroups lists.
inline constexpr std::int32_t Max_Cyclic_Subgroups = 4096;

/// t(i, j) = k (numbers from 1) when ops(i)*ops(j) = ops(k), 0 when the product is not listed.
void Get_Multiplication_Table(const std::vector<SYMM_OPER_TYPE>& ops, orvl::Int_Matrix_Type& t);
bool Equal_Int_Sets(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b);
bool Is_Int_Subset(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b);
/// Extends the first m elements of list (operator numbers from 1) to their closure under t.
void Close_Int_Set(std::int32_t m, std::vector<std::int32_t>& list, const orvl::Int_Matrix_Type& t,
                   std::int32_t& m_out);
/// Subgroups generated by one and by two elements: column c of sub (n x 4096) lists
/// subgroup c, order(c) its order; at most 4096 subgroups.
void Get_Cyclic_Subgroups(const orvl::Int_Matrix_Type& t, orvl::Int_Matrix_Type& sub, std::vector<std::int32_t>& order,
                          std::int32_t& n_sub);
/// Operator numbers (from 1) in g of one representative per coset of h other than h.
void Get_Coset_Representatives(const GROUP_TYPE& g, const GROUP_TYPE& h, std::vector<std::int32_t>& reps);

// ---------------------------------------------------------------------------
// Subgroups
// ---------------------------------------------------------------------------
/// Same multiplicity and every operator of a found in b.
bool Equal_Groups(const GROUP_TYPE& a, const GROUP_TYPE& b);
/// Subgroups generated by one or two reduced operators, then extended by the centre and
/// the centring translations; the size of subgroups is the most that are listed. With
/// index only those of that index are kept; member(k, i) tells whether operator k of g
/// is in subgroup i.
void Get_SubGroups(const SPG_TYPE& g, std::vector<SPG_TYPE>& subgroups, std::int32_t& n_sub,
                   std::optional<std::int32_t> index = std::nullopt, orvl::Logical_Matrix_Type* member = nullptr);
/// Subgroups built from triples, pairs and single generators of g's Generators_List, each
/// also extended by each centring translation.
void Get_SubGroups_From_Gens(const SPG_TYPE& g, std::vector<SPG_TYPE>& subgroups, std::int32_t& n_sub,
                             std::optional<std::int32_t> index = std::nullopt);

// ---------------------------------------------------------------------------
// LU decomposition
// ---------------------------------------------------------------------------
/// In-place LU factors of the square matrix a with partial pivoting; p the row order
/// (row numbers from 1). Returns false, with a and p as far as reached, when a pivot is
/// zero (the matrix is singular).
bool LU_Decomposition(orvl::Double_Matrix_Type& a, std::vector<std::int32_t>& p);

}  // namespace ks
