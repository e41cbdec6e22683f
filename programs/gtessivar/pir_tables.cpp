// pir_tables.cpp
// Reader of PIR_data.txt and the operations on its irreps: constants of the matrix codes,
// unpacking, matrices of translations and of whole operators, the multiplication-table
// test, the compact symbols of the index, the rational helpers and the converter.
#include "programs/gtessivar/pir_tables.hpp"

#include <cmath>
#include <fstream>
#include <numeric>

#include "library/text/c_numbers.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/text_lines.hpp"

namespace gtessivar {
namespace {

// A matrix code is the 1-based position in this list: code 1 is 0.0, code 4 is 0.5, code 10 is
// 0.7071068. Pir_Code and Pir_Constant both go by this order. The values carry seven decimals, so
// products of matrices are exact only to about that precision.
constexpr std::array<double, Pir_Constants> Constant_Values = {
    0.0, 1.0, -1.0, 0.5, -0.5, 0.25, -0.25, 0.8660254, -0.8660254, 0.7071068, -0.7071068,
    0.4330127, -0.4330127, 0.6830127, -0.6830127, 0.1830127, -0.1830127};
// Wide enough for a table that prints 0.70711 for 0.7071068, and far below the smallest gap
// between two constants (about 0.024, from 0.6830127 to 0.7071068), so a value never matches two
// codes.
constexpr double Code_Tolerance = 1e-4;
// The position of a letter here is the index into Centring_Denominator, Primitive_Translations and
// To_Primitive; all four must keep the same order.
constexpr std::string_view Centrings = "PABCFIR";
constexpr std::array<int32_t, 7> Centring_Denominator = {1, 2, 2, 2, 2, 2, 3};
using Int3x3 = std::array<std::array<int32_t, 3>, 3>;
// Primitive translations (numerators over the denominator) and the rows that convert
// conventional to primitive coordinates.
constexpr std::array<Int3x3, 7> Primitive_Translations = {{
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{2, 0, 0}, {0, 1, -1}, {0, 1, 1}}},
    {{{1, 0, -1}, {0, 2, 0}, {1, 0, 1}}},
    {{{1, -1, 0}, {1, 1, 0}, {0, 0, 2}}},
    {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},
    {{{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}},
    {{{2, 1, 1}, {-1, 1, 1}, {-1, -2, 1}}},
}};
// A translation belongs to the lattice exactly when these rows turn it into whole numbers. For C,
// (1/2, 1/2, 0) gives (1, 0, 0) and is accepted, while (1/2, 0, 0) gives (1/2, -1/2, 0) and is
// not. A change here must stay in step with Primitive_Translations.
constexpr std::array<Int3x3, 7> To_Primitive = {{
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{1, 0, 0}, {0, 1, 1}, {0, -1, 1}}},
    {{{1, 0, 1}, {0, 1, 0}, {-1, 0, 1}}},
    {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}},
    {{{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}},
    {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},
    {{{1, 0, 1}, {-1, 1, 1}, {0, -1, 1}}},
}};

/// Values read list-directed from the lines of a file: each read begins on a new line,
/// takes as many values as it needs and drops the rest of its last line.
struct Value_Reader {
  orvl::Input_File_Stream In;
  std::string File;
  // Lines taken so far, headings included. When a read spans several lines, Where() names the last
  // one taken, which may come after the line of the bad value.
  int64_t Line = 0;
  /// The next `n` words (quoted texts one word without their quotes); false at the end.
  bool Words(std::size_t n, std::vector<std::string>& out) {
    // On success `out` holds exactly n words; at the end of the file it keeps the words found so
    // far and the result is false.
    out.clear();
    std::string text;
    while (out.size() < n) {
      if (!orvl::Get_Text_Line(In, text)) return false;
      ++Line;
      std::size_t i = 0;
      while (out.size() < n && i < text.size()) {
        const char c = text[i];
        // Commas count as blanks, so two in a row give no empty value. The carriage return is
        // skipped for files with CRLF line ends.
        if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
          ++i;
          continue;
        }
        if (c == '"' || c == '\'') {
          // A quoted text keeps its blanks and may be empty, and still counts as one word. Without
          // a closing quote it runs to the end of the line.
          const std::size_t e = text.find(c, i + 1);
          out.push_back(text.substr(i + 1, e == std::string::npos ? std::string::npos : e - i - 1));
          i = e == std::string::npos ? text.size() : e + 1;
          continue;
        }
        std::size_t e = i;
        while (e < text.size() && text[e] != ' ' && text[e] != ',' && text[e] != '\t' && text[e] != '\r') ++e;
        out.push_back(text.substr(i, e - i));
        i = e;
      }
    }
    return true;
  }
  std::string Where() const { return " (line " + std::to_string(Line) + " of " + File + ")"; }
};

// The whole word must be a decimal integer: "12" passes, "12a", "1.0" and an empty word fail.
bool To_Integer(const std::string& w, int64_t& v) {
  char* end = nullptr;
  v = std::strtoll(w.c_str(), &end, 10);
  return end != w.c_str() && *end == '\0';
}

bool To_Real(const std::string& w, double& v) { return orvl::Read_C_Real(w, v) && std::isfinite(v); }

// Irrep numbers start at 1. N_Ops of 0 marks a number without a record, and Pir_Data_Read sets
// N_Ops only once a record is complete.
bool Irrep_Loaded(const PIR_Table_Type& t, int32_t ir) {
  return ir >= 1 && ir <= static_cast<int32_t>(t.Irreps.size()) && t.Irreps[static_cast<std::size_t>(ir - 1)].N_Ops > 0;
}

// Zeros do not change the divisor, and a list of zeros gives 0, which Pir_Reduce_Integers takes as
// nothing to divide.
int64_t Gcd_Of(const int64_t* v, int32_t n) {
  int64_t g = 0;
  for (int32_t i = 0; i < n; ++i) g = std::gcd(g, v[i] < 0 ? -v[i] : v[i]);
  return g;
}

// The operator is stored as integers over the common denominator m[3][3], so a rotation entry of
// -2 over 2 becomes -1. A denominator of 0 gives a zero matrix in place of a division by zero.
Int3x3 Rotation_Of(const Op_Matrix& m) {
  Int3x3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[3][3] == 0 ? 0 : m[i][j] / m[3][3];
  return r;
}

// The translation is the last column over m[3][3], in lowest terms: (2, 0, 0) over 4 becomes (1,
// 0, 0, 2).
Rational_Translation Translation_Of(const Op_Matrix& m) {
  Rational_Translation t = {m[0][3], m[1][3], m[2][3], m[3][3]};
  Pir_Reduce_Integers(t.data(), 4);
  return t;
}

// Every element is overwritten, so a matrix left from an earlier call can be passed again,
// whatever its size was.
void Clear(Pir_Matrix& d, int32_t nr) {
  d.Nr = nr;
  d.A.assign(static_cast<std::size_t>(nr) * static_cast<std::size_t>(nr), 0.0);
}

}  // namespace

// Nothing is put between the two parts, so `directory` must already end with its separator.
std::string Pir_File_Name(const std::string& directory) { return orvl::Trim_Text(directory) + "PIR_data.txt"; }

// A code outside the list gives 0.0, the same as code 1, so the caller cannot tell the two apart.
double Pir_Constant(int32_t code) {
  return code >= 1 && code <= Pir_Constants ? Constant_Values[static_cast<std::size_t>(code - 1)] : 0.0;
}

// Returns 0 when no constant lies within the tolerance; 0.70711 gives code 10. Pir_Data_Read
// refuses a table with a value that has no code.
int32_t Pir_Code(double x) {
  for (int32_t c = 1; c <= Pir_Constants; ++c)
    if (std::fabs(Constant_Values[static_cast<std::size_t>(c - 1)] - x) < Code_Tolerance) return c;
  return 0;
}

// A record is nine header values, 16 numbers per arm, then for each operator 16 numbers, a
// translation of four numbers only when k has free parameters, and dim x dim matrix entries. The
// order of the reads below must follow this layout. After a failure no irrep counts as loaded.
bool Pir_Data_Read(PIR_Table_Type& t, const std::string& directory, std::string& message) {
  // One slot for each possible number, so a record is stored under its own number whatever its
  // place in the file, and gaps stay marked by N_Ops 0.
  t.Irreps.assign(static_cast<std::size_t>(Pir_Max_Irreps), PIR_Irrep_Type{});
  t.Op_Store.clear();
  t.Code_Store.clear();
  t.K_Store.clear();
  Value_Reader r;
  r.File = Pir_File_Name(directory);
  r.In.open(r.File);
  if (!r.In) {
    message = orvl::Unread_File_Text(r.File, "The tables of irreps " + r.File + " cannot be opened");
    return false;
  }
  // Empties the whole table, so that a caller who goes on after an error finds no half-read
  // irreps. It returns false so that call sites can return its result directly.
  const auto fail = [&](const std::string& what) {
    message = what + r.Where();
    t.Irreps.clear();
    t.Op_Store.clear();
    t.Code_Store.clear();
    t.K_Store.clear();
    return false;
  };
  std::string skip;
  // The three heading lines are skipped unread but still counted, which keeps the line numbers in
  // messages right.
  for (int i = 0; i < 3 && orvl::Get_Text_Line(r.In, skip); ++i) ++r.Line;
  std::vector<std::string> w;
  // Appends n small integers to a store. The capacity is tested before anything is read or
  // appended, and each value must fit the int8_t it is kept in.
  const auto bytes = [&](std::size_t n, std::vector<int8_t>& store, std::size_t capacity, const char* what) {
    if (store.size() + n > capacity)
      return fail(std::string("The ") + what + " store of the tables is full (" + std::to_string(capacity) + " entries)");
    if (!r.Words(n, w)) return fail(std::string("The file ends inside the ") + what + " entries");
    for (const std::string& s : w) {
      int64_t v = 0;
      if (!To_Integer(s, v) || v < -128 || v > 127)
        return fail(std::string("Bad ") + what + " entry \"" + s + "\" (integers from -128 to 127)");
      store.push_back(static_cast<int8_t>(v));
    }
    return true;
  };
  int32_t records = 0;
  // Fewer than nine remaining words, or text in one of the numeric header fields, ends the table
  // without an error; the records read up to there stay.
  while (r.Words(9, w)) {
    int64_t n = 0, g = 0, dim = 0, type = 0, star = 0, arms = 0, ops = 0;
    if (!To_Integer(w[0], n) || !To_Integer(w[1], g) || !To_Integer(w[4], dim) || !To_Integer(w[5], type) ||
        !To_Integer(w[6], star) || !To_Integer(w[7], arms) || !To_Integer(w[8], ops))
      break;  // no more records
    if (++records > Pir_Max_Irreps)
      return fail("More than " + std::to_string(Pir_Max_Irreps) + " irreps");
    if (n < 1 || n > Pir_Max_Irreps) return fail("Irrep number " + std::to_string(n) + " outside 1 to 10294");
    if (dim < 1 || dim > Pir_Max_Dim) return fail("Dimension " + std::to_string(dim) + " outside 1 to 48");
    if (ops < 1 || ops > Pir_Max_Ops) return fail(std::to_string(ops) + " operators: 1 to 48 are possible");
    if (arms < 1 || arms > Pir_Max_Dim) return fail(std::to_string(arms) + " arms: 1 to 48 are possible");
    PIR_Irrep_Type& ir = t.Irreps[static_cast<std::size_t>(n - 1)];
    // N_Ops is already positive when an earlier record had this number.
    if (ir.N_Ops > 0) return fail("Irrep " + std::to_string(n) + " is given twice");
    ir.Group_Number = static_cast<int32_t>(g);
    ir.Symbol = orvl::Pad_Text(w[2], 10);
    ir.Label = orvl::Pad_Text(w[3], 8);
    ir.Dim = static_cast<int32_t>(dim);
    ir.Type_Code = static_cast<int32_t>(type);
    ir.Star_Size = static_cast<int32_t>(star);
    ir.N_Arms = static_cast<int32_t>(arms);
    // The start positions are 1-based, as are those of the operators and matrices below; each
    // reader subtracts 1 before indexing.
    ir.K_Start = static_cast<int32_t>(t.K_Store.size()) + 1;
    if (!bytes(16 * static_cast<std::size_t>(arms), t.K_Store, Pir_K_Store, "k-vector")) return false;
    // This pointer holds only while K_Store does not grow, so it must not be used after the next
    // record appends its arms.
    const int8_t* k = &t.K_Store[static_cast<std::size_t>(ir.K_Start - 1)];
    for (int64_t a = 0; a < arms; ++a)
      if (k[16 * a + 3] == 0) return fail("The fixed part of arm " + std::to_string(a + 1) + " has denominator 0");
    // Each arm is four groups of three numerators and a denominator: the fixed vector, then the
    // coefficients of the three k parameters. k is fixed when the nine coefficient numerators of
    // the first arm are all zero; their denominators (elements 7, 11 and 15) play no part.
    ir.Fixed_K = true;
    for (int e : {4, 5, 6, 8, 9, 10, 12, 13, 14})
      if (k[e] != 0) ir.Fixed_K = false;
    for (int32_t u = 0; u < ops; ++u) {
      ir.Op_Start[static_cast<std::size_t>(u)] = static_cast<int32_t>(t.Op_Store.size()) + 1;
      if (!bytes(16, t.Op_Store, Pir_Op_Store, "operator")) return false;
      // The last of the 16 entries is m[3][3], the common denominator by which Rotation_Of
      // divides.
      if (t.Op_Store.back() <= 0) return fail("The operator's denominator must be positive");
      // The file has a translation here only when k has parameters. Reading one for a fixed k
      // would take the first line of the matrix instead.
      if (!ir.Fixed_K) {
        if (!r.Words(4, w)) return fail("The file ends inside a translation");
        for (int i = 0; i < 4; ++i)
          if (!To_Integer(w[static_cast<std::size_t>(i)], ir.Translation[static_cast<std::size_t>(u)][static_cast<std::size_t>(i)]) ||
              std::llabs(ir.Translation[static_cast<std::size_t>(u)][static_cast<std::size_t>(i)]) > 1000000)
            return fail("Bad translation entry \"" + w[static_cast<std::size_t>(i)] + "\"");
        if (ir.Translation[static_cast<std::size_t>(u)][3] == 0) return fail("A translation has denominator 0");
      }
      // The matrix may spread over many lines: Words continues until all dim x dim entries are
      // there, up to 48 x 48 = 2304.
      const std::size_t d2 = static_cast<std::size_t>(dim * dim);
      if (t.Code_Store.size() + d2 > Pir_Code_Store)
        return fail("The matrix-code store of the tables is full (" + std::to_string(Pir_Code_Store) + " entries)");
      ir.Code_Start[static_cast<std::size_t>(u)] = static_cast<int32_t>(t.Code_Store.size()) + 1;
      if (!r.Words(d2, w)) return fail("The file ends inside a matrix");
      for (const std::string& s : w) {
        double x = 0;
        // Each entry is kept as a one-byte code, not as a double. An unreadable word and a value
        // that is no listed constant both give 0 and are refused together.
        const int32_t c = To_Real(s, x) ? Pir_Code(x) : 0;
        if (c == 0) return fail("Error in pir_data_constant: value of x not found: \"" + s + "\"");
        t.Code_Store.push_back(static_cast<int8_t>(c));
      }
    }
    // Set last, because a positive N_Ops is what makes the irrep count as loaded.
    ir.N_Ops = static_cast<int32_t>(ops);
  }
  return true;
}

bool Pir_Unpack_Operator_Matrix(const PIR_Table_Type& t, int32_t ir, int32_t op, Op_Matrix& m, std::string& message) {
  if (!Irrep_Loaded(t, ir)) {
    message = "Error in pir_data_unpack_operatormatrix: invalid value of irnumber";
    return false;
  }
  const PIR_Irrep_Type& p = t.Irreps[static_cast<std::size_t>(ir - 1)];
  if (op < 1 || op > p.N_Ops) {
    message = "Error in pir_data_unpack_operatormatrix: invalid value of opnumber";
    return false;
  }
  // The 16 entries lie row by row, so e[7] becomes m[1][3], the second component of the
  // translation column.
  const int8_t* e = &t.Op_Store[static_cast<std::size_t>(p.Op_Start[static_cast<std::size_t>(op - 1)] - 1)];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = e[4 * i + j];
  return true;
}

// `d` becomes nr x nr with the irrep in its upper left corner and zeros elsewhere, so nr may
// exceed the dimension but not fall below it. `d` is left as it was when an argument is refused.
bool Pir_Unpack_Point_Matrix(const PIR_Table_Type& t, int32_t ir, int32_t op, Pir_Matrix& d, int32_t nr,
                             std::string& message) {
  const std::string head = "Error in irr_data_unpack_irmatrix_pointoperator: invalid value of ";
  if (!Irrep_Loaded(t, ir)) {
    message = head + "irnumber";
    return false;
  }
  const PIR_Irrep_Type& p = t.Irreps[static_cast<std::size_t>(ir - 1)];
  if (op < 1 || op > p.N_Ops) {
    message = head + "opnumber";
    return false;
  }
  if (nr < p.Dim) {
    message = head + "nr";
    return false;
  }
  Clear(d, nr);
  const int8_t* c = &t.Code_Store[static_cast<std::size_t>(p.Code_Start[static_cast<std::size_t>(op - 1)] - 1)];
  for (int32_t i = 0; i < p.Dim; ++i)
    for (int32_t j = 0; j < p.Dim; ++j) d(i, j) = Pir_Constant(c[i * p.Dim + j]);
  return true;
}

// The arm's k is its fixed part plus each parameter times its coefficients. With fixed part (0, 1,
// 0)/2, first coefficients (1, 0, 0)/1 and kparam[0] = 0.11 it is (0.11, 0.5, 0). Neither `ir` nor
// `arm` is checked: the irrep must be loaded and the arm lie in 1 to N_Arms.
std::array<double, 3> Pir_Arm_Vector(const PIR_Table_Type& t, int32_t ir, int32_t arm,
                                     const std::array<double, 3>& kparam, bool zero_denominator_is_one) {
  const PIR_Irrep_Type& p = t.Irreps[static_cast<std::size_t>(ir - 1)];
  const int8_t* e = &t.K_Store[static_cast<std::size_t>(p.K_Start - 1 + 16 * (arm - 1))];
  std::array<double, 3> k{};
  for (int i = 0; i < 3; ++i) k[static_cast<std::size_t>(i)] = static_cast<double>(e[i]) / e[3];
  if (p.Fixed_K && !zero_denominator_is_one) return k;
  for (int g = 1; g <= 3; ++g) {
    // A denominator of 0 marks a parameter that is left out, unless the caller asks for it to be
    // taken as 1.
    int32_t q = e[4 * g + 3];
    if (q == 0) {
      if (!zero_denominator_is_one) continue;
      q = 1;
    }
    for (int i = 0; i < 3; ++i)
      k[static_cast<std::size_t>(i)] += kparam[static_cast<std::size_t>(g - 1)] * e[4 * g + i] / q;
  }
  return k;
}

// The matrix has one P x P block per arm. With phi = 2 pi k.t, the block holds cos(phi) on its
// diagonal and sin(phi) between its two halves, which is the real form of the phase factor.
// Elements between different arms stay zero, as a translation does not mix arms.
bool Pir_Irmatrix_Translation(const PIR_Table_Type& t, int32_t ir, const std::array<double, 3>& kparam,
                              const Rational_Translation& tv, Pir_Matrix& d, int32_t nr, std::string& message) {
  const std::string head = "Error in pir_data_get_irmatrix_translation: invalid value of ";
  if (!Irrep_Loaded(t, ir)) {
    message = head + "irnumber";
    return false;
  }
  if (tv[3] == 0) {
    message = head + "tvector(4)";
    return false;
  }
  const PIR_Irrep_Type& p = t.Irreps[static_cast<std::size_t>(ir - 1)];
  if (nr < p.Dim) {
    message = head + "nr";
    return false;
  }
  Clear(d, nr);
  // P is the size of an arm's block and Q half of it: dimension 6 with 3 arms gives P = 2 and Q =
  // 1. With P = 1, Q is 0 and only the cosine is written.
  const int32_t P = p.Dim / p.N_Arms, Q = P / 2;
  for (int32_t a = 1; a <= p.N_Arms; ++a) {
    const int32_t Z = (a - 1) * P;
    const std::array<double, 3> k = Pir_Arm_Vector(t, ir, a, kparam, false);
    // k.t reduced to one turn first, so that half and whole turns give exact values.
    double kt = (k[0] * static_cast<double>(tv[0]) + k[1] * static_cast<double>(tv[1]) +
                 k[2] * static_cast<double>(tv[2])) / static_cast<double>(tv[3]);
    // floor brings negative values into 0 to 1 as well: -0.25 becomes 0.75.
    kt -= std::floor(kt);
    const double phi = 2.0 * M_PI * kt;
    const double c = kt == 0.5 ? -1.0 : (kt == 0.0 ? 1.0 : std::cos(phi));
    const double s = kt == 0.5 || kt == 0.0 ? 0.0 : std::sin(phi);
    for (int32_t i = 0; i < P; ++i) d(Z + i, Z + i) = c;
    if (std::fabs(s) > 1e-6)
      for (int32_t i = 0; i < Q; ++i) {
        // The sign convention matters to Pir_Complex_Transform, whose combinations of the two
        // halves rely on plus in the upper right and minus in the lower left.
        d(Z + i, Z + Q + i) = s;
        d(Z + Q + i, Z + i) = -s;
      }
  }
  return true;
}

// Finds the tabulated operator with the same rotation, takes what is left of the translation, and
// multiplies the matrix of that translation by the matrix of the tabulated operator. An operator
// differing from a tabulated one by a lattice vector therefore needs no entry of its own.
bool Pir_Irmatrix(const PIR_Table_Type& t, int32_t ir, const std::array<double, 3>& kparam, const Op_Matrix& op,
                  Pir_Matrix& d, int32_t nr, std::string& message) {
  if (!Irrep_Loaded(t, ir)) {
    message = "Error in pir_data_get_irmatrix_translation: invalid value of irnumber";
    return false;
  }
  const PIR_Irrep_Type& p = t.Irreps[static_cast<std::size_t>(ir - 1)];
  // The first character of the symbol is the centring letter. An empty symbol is looked up as a
  // blank, which is not in the list, and so ends in the error below.
  const std::size_t c = Centrings.find(p.Symbol.empty() ? ' ' : p.Symbol[0]);
  if (c == std::string::npos) {
    message = "Error in pir_data_get_irmatrix: centering type not found";
    return false;
  }
  if (op[3][3] == 0) {
    message = "Error in pir_data_get_irmatrix: operator not found";
    return false;
  }
  const Int3x3 rot = Rotation_Of(op);
  int32_t o = 0;
  Op_Matrix mo{};
  // The loop stops as soon as `o` is set, so `mo` still holds the matching operator afterwards;
  // its translation is needed below.
  for (int32_t u = 1; u <= p.N_Ops && o == 0; ++u) {
    if (!Pir_Unpack_Operator_Matrix(t, ir, u, mo, message)) return false;
    if (Rotation_Of(mo) == rot) o = u;
  }
  if (o == 0) {
    message = "Error in pir_data_get_irmatrix: operator not found";
    return false;
  }
  Rational_Translation delta = Pir_Subtract_Translations(Translation_Of(op), Translation_Of(mo));
  // In primitive coordinates a lattice vector reduces to a denominator of 1, or -1 when the
  // operator came with a negative one. Any other denominator means that the translation does not
  // belong to the space group.
  const Rational_Translation prim = Pir_Rotate_Translation(To_Primitive[c], delta);
  if (std::llabs(prim[3]) != 1) {
    message = "Error in pir_data_get_irmatrix: translational part of operator is invalid";
    return false;
  }
  // The extra translation stored for a k with parameters joins only after the lattice test, which
  // concerns just the difference between the two operators.
  if (!p.Fixed_K) delta = Pir_Add_Translations(delta, p.Translation[static_cast<std::size_t>(o - 1)]);
  if (p.Dim > Pir_Max_Dim) {
    message = "Error in pir_data_get_irmatrix_translation: invalid value of nr";
    return false;
  }
  Pir_Matrix tm, dp;
  if (!Pir_Irmatrix_Translation(t, ir, kparam, delta, tm, p.Dim, message)) return false;
  if (!Pir_Unpack_Point_Matrix(t, ir, o, dp, p.Dim, message)) return false;
  if (nr < p.Dim) {
    message = "Error in pir_data_get_irmatrix_translation: invalid value of nr";
    return false;
  }
  Clear(d, nr);
  for (int32_t i = 0; i < p.Dim; ++i)
    for (int32_t j = 0; j < p.Dim; ++j) {
      // The translation stands on the left, because the operator is the tabulated one followed by
      // the shift `delta`. Swapping the factors would give the matrix of another operator.
      double s = 0;
      for (int32_t l = 0; l < p.Dim; ++l) s += tm(i, l) * dp(l, j);
      d(i, j) = s;
    }
  return true;
}

// Checks D(g) D(h) = D(gh) for all ordered pairs of the tabulated operators and three primitive
// translations. With 48 operators that is 51 x 51 = 2601 pairs, each needing matrix products of
// the irrep's dimension.
bool Pir_Test_Multiplication_Table(const PIR_Table_Type& t, int32_t ir, std::string& message) {
  if (!Irrep_Loaded(t, ir)) {
    message = "Error in pir_data_unpack_operatormatrix: invalid value of irnumber";
    return false;
  }
  const PIR_Irrep_Type& p = t.Irreps[static_cast<std::size_t>(ir - 1)];
  const std::size_t c = Centrings.find(p.Symbol.empty() ? ' ' : p.Symbol[0]);
  if (c == std::string::npos) {
    message = "Error in pir_data_get_test_multiplication_table:centering type not found";
    return false;
  }
  // Unequal parameter values away from simple fractions, so that agreement does not come from a
  // special k. They have no effect on an irrep with fixed k.
  const std::array<double, 3> kp = {static_cast<double>(0.11f), static_cast<double>(0.12f),
                                    static_cast<double>(0.13f)};
  std::vector<Op_Matrix> ops(static_cast<std::size_t>(p.N_Ops));
  for (int32_t u = 1; u <= p.N_Ops; ++u)
    if (!Pir_Unpack_Operator_Matrix(t, ir, u, ops[static_cast<std::size_t>(u - 1)], message)) return false;
  const int32_t den = Centring_Denominator[c];
  for (int l = 0; l < 3; ++l) {
    Op_Matrix m{};
    // Builds the identity and a translation over one denominator. For C the first is diagonal 2
    // with last column (1, -1, 0), a shift of (1/2, -1/2, 0); the third has the common factor 2
    // and reduces to a whole step along the third axis.
    for (int i = 0; i < 4; ++i) m[i][i] = den;
    for (int i = 0; i < 3; ++i) m[i][3] = Primitive_Translations[c][l][i];
    std::array<int64_t, 16> v{};
    for (int i = 0; i < 16; ++i) v[i] = m[i / 4][i % 4];
    Pir_Reduce_Integers(v.data(), 16);
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = static_cast<int32_t>(v[i]);
    ops.push_back(m);
  }
  // The factors are computed once here; only the matrix of each product is worked out inside the
  // double loop.
  std::vector<Pir_Matrix> D(ops.size());
  for (std::size_t g = 0; g < ops.size(); ++g)
    if (!Pir_Irmatrix(t, ir, kp, ops[g], D[g], p.Dim, message)) return false;
  for (std::size_t g = 0; g < ops.size(); ++g)
    for (std::size_t h = 0; h < ops.size(); ++h) {
      Op_Matrix gh{};
      if (!Pir_Multiply_Operators(ops[g], ops[h], gh)) {
        message = "Error in pir_data_test_multiplication_table: an operator product does not fit";
        return false;
      }
      Pir_Matrix dgh;
      if (!Pir_Irmatrix(t, ir, kp, gh, dgh, p.Dim, message)) return false;
      for (int32_t i = 0; i < p.Dim; ++i)
        for (int32_t j = 0; j < p.Dim; ++j) {
          double s = 0;
          for (int32_t l = 0; l < p.Dim; ++l) s += D[g](i, l) * D[h](l, j);
          // The margin absorbs the rounding of the seven-decimal constants.
          if (std::fabs(s - dgh(i, j)) > 1e-6) {
            message = "Error in pir_data_test_multiplication_table: IR matrices do not have the same multiplication "
                      "table as the operators";
            return false;
          }
        }
    }
  return true;
}

// Builds `u` as a product of up to three steps: a swap of quarters, the mixing of the two halves
// of each arm's block, and a regrouping of the halves. `uh` is its conjugate transpose. Both are n
// x n, row by row, with n the dimension of the irrep.
bool Pir_Complex_Transform(const PIR_Table_Type& t, int32_t ir, std::vector<std::complex<double>>& u,
                           std::vector<std::complex<double>>& uh, std::string& message) {
  if (!Irrep_Loaded(t, ir)) {
    message = "Error in pir_data_get_complex_transform: invalid value of irnumber";
    return false;
  }
  using C = std::complex<double>;
  const PIR_Irrep_Type& p = t.Irreps[static_cast<std::size_t>(ir - 1)];
  const int32_t n = p.Dim, P = p.Dim / p.N_Arms, Q = P / 2;
  const auto at = [n](std::vector<C>& m, int32_t r, int32_t c) -> C& { return m[static_cast<std::size_t>(r * n + c)]; };
  const auto identity = [&] {
    std::vector<C> m(static_cast<std::size_t>(n * n));
    for (int32_t i = 0; i < n; ++i) at(m, i, i) = 1;
    return m;
  };
  // The result is collected in a new matrix, so an argument may also be the target of the
  // assignment, as in the regrouping step.
  const auto product = [&](std::vector<C>& a, std::vector<C>& b) {
    std::vector<C> c(static_cast<std::size_t>(n * n));
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j)
        for (int32_t l = 0; l < n; ++l) at(c, i, j) += at(a, i, l) * at(b, l, j);
    return c;
  };
  // With equal counts and type 1 the transform stays the identity. Type 1 with unequal counts
  // needs only the mixing, the other types also the regrouping, and unequal counts with another
  // type all three steps.
  const bool equal_counts = p.N_Arms == p.Star_Size;
  u = identity();
  if (!(equal_counts && p.Type_Code == 1)) {
    std::vector<C> u1 = identity();
    if (!equal_counts && p.Type_Code != 1) {
      // Swap the second and fourth quarters of each arm's block.
      const int32_t q4 = P / 4;
      // `u1` starts as the identity, so it must be emptied before the permutation is written; in
      // the other cases it stays the identity and drops out of the product.
      std::fill(u1.begin(), u1.end(), C(0));
      const std::array<int32_t, 4> to = {0, 3, 2, 1};
      for (int32_t a = 0; a < p.N_Arms; ++a)
        for (int32_t b = 0; b < 4; ++b)
          for (int32_t i = 0; i < q4; ++i) at(u1, a * P + b * q4 + i, a * P + to[static_cast<std::size_t>(b)] * q4 + i) = 1;
    }
    std::vector<C> sm(static_cast<std::size_t>(n * n));
    const double h = 1.0 / std::sqrt(2.0);
    for (int32_t a = 0; a < p.N_Arms; ++a)
      for (int32_t i = 0; i < Q; ++i) {
        const int32_t z = a * P;
        // Rows (1, -i) and (1, i) over the square root of 2 diagonalise the block of cosines and
        // sines from Pir_Irmatrix_Translation: without the quarter swap the first half gets the
        // phase exp(i phi), the second exp(-i phi).
        at(sm, z + i, z + i) = h;
        at(sm, z + i, z + Q + i) = C(0, -h);
        at(sm, z + Q + i, z + i) = h;
        at(sm, z + Q + i, z + Q + i) = C(0, h);
      }
    // The rightmost factor acts first, so the quarters are swapped before the halves are mixed.
    u = product(sm, u1);
    if (p.Type_Code != 1) {
      // Half-blocks 1, 3, 5, ... first, then 2, 4, 6, ...
      const int32_t halves = 2 * p.N_Arms;
      // With 3 arms there are 6 halves, taken in the order 0, 2, 4, 1, 3, 5 when counted from 0.
      // The first halves of all arms thus end up together, followed by the second halves.
      std::vector<C> s2(static_cast<std::size_t>(n * n));
      int32_t next = 0;
      for (int32_t start : {0, 1})
        for (int32_t old = start; old < halves; old += 2, ++next)
          for (int32_t i = 0; i < Q; ++i) at(s2, next * Q + i, old * Q + i) = 1;
      u = product(s2, u);
    }
  }
  uh.assign(static_cast<std::size_t>(n * n), C(0));
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) at(uh, i, j) = std::conj(at(u, j, i));
  return true;
}

// Lowest terms keep the numbers small and let a denominator of 1 be recognised. Signs stay as they
// are, also that of the denominator, and a list of zeros is unchanged.
void Pir_Reduce_Integers(int64_t* v, int32_t n) {
  const int64_t g = Gcd_Of(v, n);
  if (g > 1)
    for (int32_t i = 0; i < n; ++i) v[i] /= g;
}

// Cross-multiplies over the product of the denominators, then reduces: (1, 0, 0, 2) plus (0, 1, 0,
// 3) gives (3, 2, 0, 6).
Rational_Translation Pir_Add_Translations(const Rational_Translation& a, const Rational_Translation& b) {
  Rational_Translation c = {a[0] * b[3] + b[0] * a[3], a[1] * b[3] + b[1] * a[3], a[2] * b[3] + b[2] * a[3],
                            a[3] * b[3]};
  Pir_Reduce_Integers(c.data(), 4);
  return c;
}

// Only the numerators change sign; negating the denominator too would leave the value of `b`
// unchanged.
Rational_Translation Pir_Subtract_Translations(const Rational_Translation& a, const Rational_Translation& b) {
  return Pir_Add_Translations(a, {-b[0], -b[1], -b[2], b[3]});
}

Rational_Translation Pir_Rotate_Translation(const Int3x3& r, const Rational_Translation& v) {
  Rational_Translation w{};
  for (int i = 0; i < 3; ++i) w[static_cast<std::size_t>(i)] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
  w[3] = v[3];
  Pir_Reduce_Integers(w.data(), 4);
  return w;
}

// Products are summed in 64 bits and reduced before the range test, so two operators over 2, whose
// product is over 4, are not refused for a common factor. `c` is written only after the sums are
// complete and may be `a` or `b`; after a false result it may be partly filled.
bool Pir_Multiply_Operators(const Op_Matrix& a, const Op_Matrix& b, Op_Matrix& c) {
  std::array<int64_t, 16> v{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int l = 0; l < 4; ++l) v[static_cast<std::size_t>(4 * i + j)] += int64_t{a[i][l]} * b[l][j];
  Pir_Reduce_Integers(v.data(), 16);
  for (int i = 0; i < 16; ++i) {
    if (v[static_cast<std::size_t>(i)] > INT32_MAX || v[static_cast<std::size_t>(i)] < INT32_MIN) return false;
    c[i / 4][i % 4] = static_cast<int32_t>(v[static_cast<std::size_t>(i)]);
  }
  return true;
}

// Joins the words of a spaced symbol and marks screw axes: "P 21/c" becomes "P2_1/c", padded to 10
// characters. More than 15 blanks between the first and last character give false, with `symbol`
// untouched.
bool Pir_Compact_Symbol(const std::string& text, std::string& symbol) {
  const std::string s = orvl::Trim_Text(text);
  std::vector<std::string> words;
  std::size_t blanks = 0, start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    // The pass at i == s.size() closes the last word, which has no blank after it. Repeated blanks
    // produce no empty words, though each one counts towards the limit.
    if (i < s.size() && s[i] != ' ') continue;
    if (i < s.size()) ++blanks;
    if (i > start) words.push_back(s.substr(start, std::min<std::size_t>(6, i - start)));
    start = i + 1;
  }
  if (blanks > 15) return false;
  std::string joined;
  for (std::string w : words) {
    // Only the first pair of neighbouring digits from 1 to 6 in a word is split, and the word is
    // then cut to 6 characters again.
    for (std::size_t e = 0; e + 1 < w.size(); ++e) {
      const auto digit = [](char ch) { return ch >= '1' && ch <= '6'; };
      if (digit(w[e]) && digit(w[e + 1])) {
        w.insert(e + 1, "_");
        w.resize(std::min<std::size_t>(w.size(), 6));
        break;
      }
    }
    joined += w;
  }
  symbol = orvl::Pad_Text(joined.substr(0, std::min<std::size_t>(joined.size(), 10)), 10);
  return true;
}

// Writes the loaded irreps in the layout that Pir_Data_Read takes, in ascending number and not in
// the order they were read.
bool Pir_Write_Data2(const PIR_Table_Type& t, const std::string& path, std::string& message) {
  orvl::Rewritten_File out_file(path);
  std::ostream& out = out_file.Stream();
  if (!out_file.Is_Open()) {
    message = out_file.Error();
    return false;
  }
  out << "Physically Irreducible Representations of the 230 Crystallographic Space Groups\n"
      << "2011 Version\n"
      << "Published by the two authors of the tables, 2013\n";
  for (int32_t n = 1; n <= static_cast<int32_t>(t.Irreps.size()); ++n) {
    const PIR_Irrep_Type& p = t.Irreps[static_cast<std::size_t>(n - 1)];
    if (p.N_Ops == 0) continue;
    // The quotes make the reader take symbol and label as one word each, even when blank. The
    // width 24 just holds a full 10-character symbol, an 8-character label, four quotes and two
    // blanks.
    const std::string names = orvl::Pad_Text(" \"" + orvl::Trim_Text(p.Symbol) + "\" \"" + orvl::Trim_Text(p.Label) + "\"", 24);
    out << orvl::Fortran_Write("(i5,i4)", n, p.Group_Number) << names
        << orvl::Fortran_Write("(5i3)", p.Dim, p.Type_Code, p.Star_Size, p.N_Arms, p.N_Ops) << "\n";
    // Breaks after 24 numbers and after the last one: two arms give a line of 24 and one of 8.
    for (int32_t e = 0; e < 16 * p.N_Arms; ++e)
      out << orvl::Fortran_Write("(i3)", t.K_Store[static_cast<std::size_t>(p.K_Start - 1 + e)])
          << ((e + 1) % 24 == 0 || e + 1 == 16 * p.N_Arms ? "\n" : "");
    for (int32_t u = 0; u < p.N_Ops; ++u) {
      for (int e = 0; e < 16; ++e)
        out << orvl::Fortran_Write("(i4)", t.Op_Store[static_cast<std::size_t>(p.Op_Start[static_cast<std::size_t>(u)] - 1 + e)]);
      out << "\n";
      // Must use the same condition as the reader, or the next numbers would be taken for the
      // wrong thing.
      if (!p.Fixed_K) {
        for (int i = 0; i < 4; ++i)
          out << orvl::Fortran_Write("(i3)", static_cast<std::int64_t>(p.Translation[static_cast<std::size_t>(u)][static_cast<std::size_t>(i)]));
        out << "\n";
      }
      std::string line;
      const int8_t* c = &t.Code_Store[static_cast<std::size_t>(p.Code_Start[static_cast<std::size_t>(u)] - 1)];
      for (int32_t e = 0; e < p.Dim * p.Dim; ++e) {
        // The codes become numbers again. Five decimals suffice, since 0.7071068 written as
        // 0.70711 is still within the tolerance of its code when read.
        const double x = Pir_Constant(c[e]);
        std::string v;
        if (std::fabs(x) < Code_Tolerance) v = " 0";
        else if (std::fabs(x - 1) < Code_Tolerance) v = " 1";
        else if (std::fabs(x + 1) < Code_Tolerance) v = " -1";
        else v = " " + orvl::C_Real_Text(x, 'f', 5);
        // Lines hold at most 80 characters and break only between values; the reader joins them,
        // as it counts values and not lines.
        if (line.size() + v.size() > 80) {
          out << line << "\n";
          line.clear();
        }
        line += v;
      }
      out << line << "\n";
    }
  }
  // Success is reported only after closing, so that an error in completing the file reaches the
  // caller.
  if (!out_file.Close()) {
    message = out_file.Error();
    return false;
  }
  return true;
}

}  // namespace gtessivar
