// magnetic_group_data.cpp
// Allocation of the magnetic space-group tables, the reader of the text data
// base magnetic_data.txt and the byte-stream copy magnetic_data.bin.
#include "library/metrics/magnetic_group_data.hpp"

#include "library/text/path_names.hpp"
#include "library/text/rewritten_file.hpp"

#include <cstdlib>
#include <filesystem>
#include <span>

#include "library/math/error_state.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

// Group number n sits in slot n - 1 of each group table.
constexpr std::size_t Group_Slots = static_cast<std::size_t>(Magnetic_Group_Count);

template <class T>
void Release(std::vector<T>& v) {
  // Swapping with an empty temporary gives the memory back at once; clear() would keep the
  // capacity.
  std::vector<T>().swap(v);
}

// Applies `f` to every table, so that allocation and release cannot miss one.
template <class F>
void For_Each_Group_Table(F&& f) {
  // The tables have different element types, so f must be generic. A group table added to the
  // module belongs in this list, or it stays unsized in Alloc_Magnetic_Database and unreleased in
  // Free_Magnetic_Database.
  f(BNS_Number_Parts); f(BNS_Number_Text); f(BNS_Symbol);
  f(OG_Number_Parts); f(OG_Number_Text); f(OG_Symbol);
  f(Magnetic_Type); f(BNS_OG_Matrix); f(BNS_OG_Origin); f(BNS_OG_Denominator);
  f(Operator_Count); f(BNS_Lattice_Count); f(OG_Lattice_Count); f(Wyckoff_Count);
  f(BNS_Op_Point); f(BNS_Op_Translation); f(BNS_Op_Denominator); f(BNS_Op_Time_Inversion);
  f(OG_Op_Point); f(OG_Op_Translation); f(OG_Op_Denominator); f(OG_Op_Time_Inversion);
  f(BNS_Lattice_Vector); f(BNS_Lattice_Denominator); f(OG_Lattice_Vector); f(OG_Lattice_Denominator);
  f(Wyckoff_Position_Count); f(Wyckoff_Multiplicity); f(Wyckoff_Letter);
  f(BNS_Wyckoff_Translation); f(BNS_Wyckoff_Denominator); f(BNS_Wyckoff_Matrix); f(BNS_Wyckoff_Mag_Matrix);
  f(OG_Wyckoff_Translation); f(OG_Wyckoff_Denominator); f(OG_Wyckoff_Matrix); f(OG_Wyckoff_Mag_Matrix);
}

// ---------------------------------------------------------------------------
// One description (BNS or OG) of a group: the tables that the two share and
// the tables of their own, as references into the module tables of group g.
// ---------------------------------------------------------------------------
struct Description_Ref {
  // The members are references, so even a const Description_Ref writes into the module tables.
  // They stay valid as long as the outer tables are neither resized nor released. Operator_Count,
  // Wyckoff_Count and the site tables are not here because both descriptions share them.
  std::vector<int32_t>& op_point;
  std::vector<Int_Vector_3>& op_translation;
  std::vector<int32_t>& op_denominator;
  std::vector<int32_t>& op_time_inversion;
  int32_t& lattice_count;
  std::vector<Int_Vector_3>& lattice_vector;
  std::vector<int32_t>& lattice_denominator;
  std::vector<std::vector<Int_Vector_3>>& wyckoff_translation;
  std::vector<std::vector<int32_t>>& wyckoff_denominator;
  std::vector<std::vector<Int_Matrix_3x3>>& wyckoff_matrix;
  std::vector<std::vector<Int_Matrix_3x3>>& wyckoff_mag_matrix;
};

// The initialisers are matched by position. Several members have the same type, so two swapped
// entries would compile and mix up tables.
Description_Ref BNS_Description(std::size_t g) {
  return {BNS_Op_Point[g],         BNS_Op_Translation[g],      BNS_Op_Denominator[g],
          BNS_Op_Time_Inversion[g], BNS_Lattice_Count[g],       BNS_Lattice_Vector[g],
          BNS_Lattice_Denominator[g], BNS_Wyckoff_Translation[g], BNS_Wyckoff_Denominator[g],
          BNS_Wyckoff_Matrix[g],   BNS_Wyckoff_Mag_Matrix[g]};
}

Description_Ref OG_Description(std::size_t g) {
  return {OG_Op_Point[g],         OG_Op_Translation[g],      OG_Op_Denominator[g],
          OG_Op_Time_Inversion[g], OG_Lattice_Count[g],       OG_Lattice_Vector[g],
          OG_Lattice_Denominator[g], OG_Wyckoff_Translation[g], OG_Wyckoff_Denominator[g],
          OG_Wyckoff_Matrix[g],   OG_Wyckoff_Mag_Matrix[g]};
}

// Nine values in column order to and from a matrix.
void Matrix_To_Columns(const Int_Matrix_3x3& m, int32_t* v) {
  // The column index runs in the outer loop: rows (1,2,3), (4,5,6), (7,8,9) become
  // 1,4,7,2,5,8,3,6,9.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) *v++ = m[i][j];
}
// Inverse of Matrix_To_Columns; the loop order of the two must agree, or matrices come back
// transposed.
void Columns_To_Matrix(const int32_t* v, Int_Matrix_3x3& m) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) m[i][j] = *v++;
}

// Records of an operator, a lattice translation and a Wyckoff position as flat
// lists of integers, in the order of the data base files.
constexpr std::size_t Op_Values = 6;
constexpr std::size_t Lattice_Values = 4;
// 3 translation components, 1 denominator and two matrices of 9 values: 3 + 1 + 9 + 9 = 22.
constexpr std::size_t Position_Values = 22;

// Slot 0 holds the point operator, 1 to 3 the translation, 4 the denominator and 5 the time
// inversion. Values_To_Op must keep the same layout, since the text reader, the byte writer and
// the byte reader all pass operators through this pair.
void Op_To_Values(const Description_Ref& d, std::size_t k, int32_t* v) {
  v[0] = d.op_point[k];
  for (int i = 0; i < 3; ++i) v[1 + i] = d.op_translation[k][i];
  v[4] = d.op_denominator[k];
  v[5] = d.op_time_inversion[k];
}
void Values_To_Op(const int32_t* v, const Description_Ref& d, std::size_t k) {
  d.op_point[k] = v[0];
  for (int i = 0; i < 3; ++i) d.op_translation[k][i] = v[1 + i];
  d.op_denominator[k] = v[4];
  d.op_time_inversion[k] = v[5];
}
void Lattice_To_Values(const Description_Ref& d, std::size_t k, int32_t* v) {
  for (int i = 0; i < 3; ++i) v[i] = d.lattice_vector[k][i];
  v[3] = d.lattice_denominator[k];
}
void Values_To_Lattice(const int32_t* v, const Description_Ref& d, std::size_t k) {
  for (int i = 0; i < 3; ++i) d.lattice_vector[k][i] = v[i];
  d.lattice_denominator[k] = v[3];
}
void Position_To_Values(const Description_Ref& d, std::size_t s, std::size_t p, int32_t* v) {
  for (int i = 0; i < 3; ++i) v[i] = d.wyckoff_translation[s][p][i];
  v[3] = d.wyckoff_denominator[s][p];
  // The offsets follow from the layout: the first matrix starts at 4, after 3 + 1 values, and the
  // second at 13, after 9 more.
  Matrix_To_Columns(d.wyckoff_matrix[s][p], v + 4);
  Matrix_To_Columns(d.wyckoff_mag_matrix[s][p], v + 13);
}
void Values_To_Position(const int32_t* v, const Description_Ref& d, std::size_t s, std::size_t p) {
  for (int i = 0; i < 3; ++i) d.wyckoff_translation[s][p][i] = v[i];
  d.wyckoff_denominator[s][p] = v[3];
  Columns_To_Matrix(v + 4, d.wyckoff_matrix[s][p]);
  Columns_To_Matrix(v + 13, d.wyckoff_mag_matrix[s][p]);
}

void Size_Operators(const Description_Ref& d, std::size_t n) {
  // resize keeps the entries that fit and value-initialises new ones, so a list can be refitted to
  // a changed count without losing its start.
  d.op_point.resize(n);
  d.op_translation.resize(n);
  d.op_denominator.resize(n);
  d.op_time_inversion.resize(n);
}
void Size_Lattice(const Description_Ref& d, std::size_t m) {
  d.lattice_vector.resize(m);
  d.lattice_denominator.resize(m);
}
void Size_Sites(std::size_t g, std::size_t w) {
  Wyckoff_Position_Count[g].resize(w);
  Wyckoff_Multiplicity[g].resize(w);
  // The blank is given to added entries; a letter already read stays.
  Wyckoff_Letter[g].resize(w, " ");
}
// Makes the outer lists, one entry per site; it has to run before Size_Positions, which indexes
// them by site.
void Size_Site_Positions(const Description_Ref& d, std::size_t w) {
  d.wyckoff_translation.resize(w);
  d.wyckoff_denominator.resize(w);
  d.wyckoff_matrix.resize(w);
  d.wyckoff_mag_matrix.resize(w);
}
void Size_Positions(const Description_Ref& d, std::size_t s, std::size_t q) {
  d.wyckoff_translation[s].resize(q);
  d.wyckoff_denominator[s].resize(q);
  d.wyckoff_matrix[s].resize(q);
  d.wyckoff_mag_matrix[s].resize(q);
}

// Every list of group g sized to the count that governs it, the counts first
// brought within their limits. The OG block of a type-4 group replaces the
// counts that the two descriptions share, and a reading may stop anywhere:
// afterwards no count may claim more entries than its lists hold, whichever
// description a caller reads.
void Fit_Group_Lists(std::size_t g) {
  const auto bounded = [](int32_t& n, int32_t limit) {
    // A bad count becomes 0 and not the limit, and the table entry itself is changed because n is
    // a reference. With a limit of 10, a count of 11 would give 0.
    if (n < 0 || n > limit) n = 0;
    return static_cast<std::size_t>(n);
  };
  const std::size_t n = bounded(Operator_Count[g], Max_Magnetic_Operators);
  const std::size_t w = bounded(Wyckoff_Count[g], Max_Wyckoff_Sites);
  // The site lists are sized before the loop over them, and the position counts are bounded before
  // fit uses them as sizes.
  Size_Sites(g, w);
  for (int32_t& q : Wyckoff_Position_Count[g]) bounded(q, Max_Wyckoff_Positions);
  const auto fit = [&](const Description_Ref& d) {
    Size_Operators(d, n);
    Size_Lattice(d, bounded(d.lattice_count, Max_Magnetic_Lattice));
    Size_Site_Positions(d, w);
    for (std::size_t s = 0; s < w; ++s) Size_Positions(d, s, static_cast<std::size_t>(Wyckoff_Position_Count[g][s]));
  };
  // Suppose a type-4 group reads 8 operators for BNS and then 4 for OG. Operator_Count ends at 4
  // and both descriptions are cut to 4 entries. If OG has the larger count, the BNS lists grow by
  // value-initialised entries.
  fit(BNS_Description(g));
  // The other types have no OG block, and their OG lists are left as they are.
  if (Magnetic_Type[g] == 4) fit(OG_Description(g));
}

// ---------------------------------------------------------------------------
// Text reader: reading steps over the records of a unit
// ---------------------------------------------------------------------------
class Step_Reader {
 public:
  // The unit must be open already; the reader neither opens nor closes it.
  Step_Reader(int unit, std::string path) : unit_(unit), path_(std::move(path)) {}

  /// One reading step: starts on the next line and takes the targets from it
  /// and from the following lines; a step without targets consumes one line.
  bool Step(std::span<const Fortran_Target> targets) {
    std::string line;
    int ios = Read_Record(unit_, line);
    if (ios == Iostat_OK) {
      // Continuation lines are counted too, so a message names the last line read.
      ++line_;
      if (targets.empty()) return true;
      // Hands further lines to List_Read_Targets when the first does not fill the targets. Any
      // failure here, end of file included, is passed on as false.
      Record_Source more = [this](std::string& l) {
        if (Read_Record(unit_, l) != Iostat_OK) return false;
        ++line_;
        return true;
      };
      ios = List_Read_Targets(line, targets, more);
    }
    if (ios == Iostat_OK) return true;
    // The end of the file is told apart from other failures, whose message also carries the text
    // of the input error.
    if (ios == Iostat_End)
      Set_Magnetic_Data_Error(" Unexpected end of the data base " + path_ + " after line " + std::to_string(line_) +
                              Where());
    else
      Set_Magnetic_Data_Error(" Error reading the data base " + path_ + " at line " + std::to_string(line_) + Where() +
                              ": " + Fortran_Io_Message());
    return false;
  }

  template <class... A>
  bool Values(A&&... targets) {
    auto t = Fortran_Targets(std::forward<A>(targets)...);
    return Step(t);
  }

  /// A count read in one step, checked against 0..limit.
  bool Count(int32_t& n, int32_t limit, const char* what) { return Values(n) && Check_Count(n, limit, what); }

  /// A count just read checked against 0..limit; a bad one is reset to 0.
  bool Check_Count(int32_t& n, int32_t limit, const char* what) { return Check_Range(n, 0, limit, what); }

  /// A value just read checked against lowest..highest; a bad one is reset to 0.
  bool Check_Range(int32_t& n, int32_t lowest, int32_t highest, const char* what) {
    if (n >= lowest && n <= highest) return true;
    // The message is made before n is reset, so it shows the offending value. After the reset, a
    // caller that stops leaves no oversized count in the tables.
    Set_Magnetic_Data_Error(" Error in the data base " + path_ + " at line " + std::to_string(line_) + Where() + ": " +
                            what + " " + std::to_string(n) + " outside " + std::to_string(lowest) + " to " +
                            std::to_string(highest));
    n = 0;
    return false;
  }

  // Group 0 stands for the point-operator section, where messages carry no group number.
  void Set_Group(int32_t g) { group_ = g; }

 private:
  std::string Where() const { return group_ > 0 ? " (group " + std::to_string(group_) + ")" : std::string(); }

  int unit_;
  std::string path_;
  long line_ = 0;
  int32_t group_ = 0;
};

// A step of `n` records of `width` values each: the values the tables hold are
// gathered first, so that items the step leaves unfilled keep them.
template <class Gather, class Scatter>
bool Read_Records(Step_Reader& in, std::size_t n, std::size_t width, Gather gather, Scatter scatter) {
  // Record k starts at value k * width: with a width of 6, record 2 takes values 12 to 17.
  std::vector<int32_t> values(n * width);
  for (std::size_t k = 0; k < n; ++k) gather(k, values.data() + k * width);
  auto targets = Fortran_Targets(values);
  // A failed step returns before the scatter, so the tables keep what they held.
  if (!in.Step(targets)) return false;
  for (std::size_t k = 0; k < n; ++k) scatter(values.data() + k * width, k);
  return true;
}

bool Read_Point_Operators(Step_Reader& in, std::vector<std::string>& symbol, std::vector<std::string>& xyz,
                          std::vector<Int_Matrix_3x3>& matrix, const char* numbering_error) {
  // The size of the symbol table sets how many operators are read, so the tables must have been
  // allocated.
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    int32_t n = 0;
    std::array<int32_t, 9> v{};
    // The current matrix is loaded first, so that items the step leaves unfilled keep their value.
    Matrix_To_Columns(matrix[i], v.data());
    if (!in.Values(n, Fixed(symbol[i], PointOp_Symbol_Length), Fixed(xyz[i], PointOp_Xyz_Length), v)) return false;
    Columns_To_Matrix(v.data(), matrix[i]);
    // The numbers in the file must run 1, 2, 3 and so on; a missing or repeated operator shows up
    // at once.
    if (n != static_cast<int32_t>(i + 1)) {
      Set_Magnetic_Data_Error(numbering_error);
      return false;
    }
  }
  return true;
}

// Items 4 to 9 of a group (operators, lattice translations, Wyckoff sites) of
// one description.
bool Read_Description(Step_Reader& in, std::size_t g, const Description_Ref& d) {
  // Each section follows the same order: count read and checked, lists sized, values stored.
  // Sizing before the check would let a bad count set the size, and storing before the sizing
  // would write outside the lists.
  if (!in.Count(Operator_Count[g], Max_Magnetic_Operators, "operator count")) return false;
  const auto n = static_cast<std::size_t>(Operator_Count[g]);
  Size_Operators(d, n);
  // All operators come from one step: 8 operators are 48 values, which may spread over several
  // lines.
  if (!Read_Records(
          in, n, Op_Values, [&](std::size_t k, int32_t* v) { Op_To_Values(d, k, v); },
          [&](const int32_t* v, std::size_t k) { Values_To_Op(v, d, k); }))
    return false;

  if (!in.Count(d.lattice_count, Max_Magnetic_Lattice, "lattice-translation count")) return false;
  const auto m = static_cast<std::size_t>(d.lattice_count);
  Size_Lattice(d, m);
  if (!Read_Records(
          in, m, Lattice_Values, [&](std::size_t k, int32_t* v) { Lattice_To_Values(d, k, v); },
          [&](const int32_t* v, std::size_t k) { Values_To_Lattice(v, d, k); }))
    return false;

  if (!in.Count(Wyckoff_Count[g], Max_Wyckoff_Sites, "Wyckoff-site count")) return false;
  const auto w = static_cast<std::size_t>(Wyckoff_Count[g]);
  // The site lists are shared, so the OG block of a type-4 group overwrites what the BNS block put
  // there.
  Size_Sites(g, w);
  Size_Site_Positions(d, w);
  for (std::size_t s = 0; s < w; ++s) {
    if (!in.Values(Wyckoff_Position_Count[g][s], Wyckoff_Multiplicity[g][s], Fixed(Wyckoff_Letter[g][s], 1)))
      return false;
    // A reference into the table, so Check_Count also resets the stored count when it is out of
    // range.
    int32_t& q = Wyckoff_Position_Count[g][s];
    if (!in.Check_Count(q, Max_Wyckoff_Positions, "position count")) return false;
    Size_Positions(d, s, static_cast<std::size_t>(q));
    for (std::size_t p = 0; p < static_cast<std::size_t>(q); ++p) {
      // Unlike the operators, each position is a step of its own and begins on a new line.
      if (!Read_Records(
              in, 1, Position_Values, [&](std::size_t, int32_t* v) { Position_To_Values(d, s, p, v); },
              [&](const int32_t* v, std::size_t) { Values_To_Position(v, d, s, p); }))
        return false;
    }
  }
  return true;
}

bool Read_Group(Step_Reader& in, std::size_t g) {
  // The order of the targets is the order of the items in the file: the BNS numbers, text and
  // symbol, then the same for OG.
  if (!in.Values(BNS_Number_Parts[g], Fixed(BNS_Number_Text[g], Magnetic_Number_Text_Length),
                 Fixed(BNS_Symbol[g], Magnetic_Symbol_Length), OG_Number_Parts[g],
                 Fixed(OG_Number_Text[g], Magnetic_Number_Text_Length), Fixed(OG_Symbol[g], Magnetic_Symbol_Length)))
    return false;
  // The type decides whether a transformation and an OG block follow, so it is checked before
  // either is read.
  if (!in.Values(Magnetic_Type[g]) || !in.Check_Range(Magnetic_Type[g], 1, 4, "magnetic group type")) return false;
  if (Magnetic_Type[g] == 4) {
    std::array<int32_t, 9> v{};
    Matrix_To_Columns(BNS_OG_Matrix[g], v.data());
    if (!in.Values(v, BNS_OG_Origin[g], BNS_OG_Denominator[g])) return false;
    Columns_To_Matrix(v.data(), BNS_OG_Matrix[g]);
  }
  if (!Read_Description(in, g, BNS_Description(g))) return false;
  // This second call replaces the shared operator and site counts; Fit_Group_Lists then brings
  // both descriptions into line with them.
  if (Magnetic_Type[g] == 4 && !Read_Description(in, g, OG_Description(g))) return false;
  return true;
}

std::string Magnetic_Database_Path(const std::string& kestrane) {
  // A folder typed with either separator names the same place.
  std::string folder = Trim_Text(kestrane);
#ifndef _WIN32
  // Outside Windows a backslash is an ordinary character of a file name, so a folder a\b would be
  // looked for as one name.
  for (char& c : folder)
    if (c == '\\') c = '/';
#endif
  return (std::filesystem::path(folder) / "Databases" / "magnetic_data.txt").string();
}

// Blank strings of full length and zero matrices fill the tables. Their sizes also tell the
// readers how many operators to expect.
void Point_Table_Slots() {
  PointOp_Symbol.assign(Max_PointOps, std::string(PointOp_Symbol_Length, ' '));
  PointOp_Xyz.assign(Max_PointOps, std::string(PointOp_Xyz_Length, ' '));
  PointOp_Matrix.assign(Max_PointOps, Int_Matrix_3x3{});
  Hex_PointOp_Symbol.assign(Max_Hex_PointOps, std::string(PointOp_Symbol_Length, ' '));
  Hex_PointOp_Xyz.assign(Max_Hex_PointOps, std::string(PointOp_Xyz_Length, ' '));
  Hex_PointOp_Matrix.assign(Max_Hex_PointOps, Int_Matrix_3x3{});
}

}  // namespace

// ---------------------------------------------------------------------------
// Allocation
// ---------------------------------------------------------------------------
void Alloc_Magnetic_Database() {
  if (Magnetic_Data_Allocated) return;
  Point_Table_Slots();
  // clear() before resize() makes each slot a fresh value instead of keeping an old entry.
  For_Each_Group_Table([](auto& t) {
    t.clear();
    t.resize(Group_Slots);
  });
  // resize left these strings empty; they are now filled with blanks to the fixed text length.
  for (auto* t : {&BNS_Number_Text, &OG_Number_Text}) t->assign(Group_Slots, std::string(Magnetic_Number_Text_Length, ' '));
  for (auto* t : {&BNS_Symbol, &OG_Symbol}) t->assign(Group_Slots, std::string(Magnetic_Symbol_Length, ' '));
  Magnetic_Data_Allocated = true;
}

void Free_Magnetic_Database() {
  if (!Magnetic_Data_Allocated) return;
  // After this the tables have no entries, so nothing may index them until they are allocated
  // again.
  Release(PointOp_Symbol); Release(PointOp_Xyz); Release(PointOp_Matrix);
  Release(Hex_PointOp_Symbol); Release(Hex_PointOp_Xyz); Release(Hex_PointOp_Matrix);
  For_Each_Group_Table([](auto& t) { Release(t); });
  Magnetic_Data_Allocated = false;
}

// ---------------------------------------------------------------------------
// Text data base
// ---------------------------------------------------------------------------
void Read_Magnetic_Database() {
  Clear_Magnetic_Data_Error();

  // getenv gives null for an undefined variable; that becomes an empty string and takes the same
  // path as a blank one. Longer values are cut to 512 characters.
  const char* env = std::getenv("KESTRANE");
  std::string kestrane = env ? std::string(env).substr(0, 512) : std::string();
  if (Len_Trim(kestrane) == 0) {
    Set_Magnetic_Data_Error(
        " => The KESTRANE environment variable is not defined! \r\n"
        "    This is needed for localizing the data base: magnetic_data.txt\r\n"
        "    that should be within the %KESTRANE%/Databases directory");
    return;
  }
  const std::string path = Magnetic_Database_Path(kestrane);

  int32_t unit = -1;
  Find_Free_Unit(unit);
  if (const int ios = Open_Unit(unit, path, Unit_Status::Old, Unit_Action::Read); ios != Iostat_OK) {
    Set_Magnetic_Data_Error(
        Open_Failure_Text(ios, "     Error opening the data base: " + path + " (" + Kestrane_Note() + ")"));
    return;
  }
  // Allocation waits until the file is open, so a failed opening leaves the tables as they were.
  Alloc_Magnetic_Database();
  Clear_Magnetic_Data_Error();

  Step_Reader in(unit, path);
  bool ok = Read_Point_Operators(in, PointOp_Symbol, PointOp_Xyz, PointOp_Matrix,
                                 "Error in numbering of nonhexagonal point operators") &&
            Read_Point_Operators(in, Hex_PointOp_Symbol, Hex_PointOp_Xyz, Hex_PointOp_Matrix,
                                 "Error in numbering of hexagonal point operators");
  for (std::size_t g = 0; ok && g < Group_Slots; ++g) {
    in.Set_Group(static_cast<int32_t>(g + 1));
    ok = Read_Group(in, g);
    // Runs for the failing group as well, because its counts and lists may have been left half
    // read.
    Fit_Group_Lists(g);
  }
  Close_Unit(unit);
  if (ok) {
    Clear_Magnetic_Data_Error();
  }
}

// ---------------------------------------------------------------------------
// Byte-stream copy
// ---------------------------------------------------------------------------
namespace {

using namespace byte_stream;

void Put_Values(std::ostream& out, const int32_t* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) Put_Int32(out, v[i]);
}

void Put_Point_Operators(std::ostream& out, const std::vector<std::string>& symbol,
                         const std::vector<std::string>& xyz, const std::vector<Int_Matrix_3x3>& matrix) {
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    Put_Int32(out, static_cast<int32_t>(i + 1));
    Put_Text(out, symbol[i], PointOp_Symbol_Length);
    Put_Text(out, xyz[i], PointOp_Xyz_Length);
    int32_t v[9];
    Matrix_To_Columns(matrix[i], v);
    Put_Values(out, v, 9);
  }
}

void Put_Description(std::ostream& out, std::size_t g, const Description_Ref& d) {
  // Sized for the longest record, a position of 22 values; operators use 6 of them and lattice
  // translations 4.
  int32_t v[Position_Values];
  // The count written is the smaller of the stated count and the list size, with negatives taken
  // as 0. The reader relies on exactly that many records following: a count of 8 over 6 entries
  // writes 6.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(Operator_Count[g], 0)),
                                              d.op_point.size());
  Put_Int32(out, static_cast<int32_t>(n));
  for (std::size_t k = 0; k < n; ++k) {
    Op_To_Values(d, k, v);
    Put_Values(out, v, Op_Values);
  }
  const std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(std::max(d.lattice_count, 0)),
                                              d.lattice_vector.size());
  Put_Int32(out, static_cast<int32_t>(m));
  for (std::size_t k = 0; k < m; ++k) {
    Lattice_To_Values(d, k, v);
    Put_Values(out, v, Lattice_Values);
  }
  // Three limits, because the loop indexes the shared site lists and those of this description.
  const std::size_t w = std::min({static_cast<std::size_t>(std::max(Wyckoff_Count[g], 0)),
                                  Wyckoff_Position_Count[g].size(), d.wyckoff_translation.size()});
  Put_Int32(out, static_cast<int32_t>(w));
  for (std::size_t s = 0; s < w; ++s) {
    const std::size_t q = std::min<std::size_t>(static_cast<std::size_t>(std::max(Wyckoff_Position_Count[g][s], 0)),
                                                d.wyckoff_translation[s].size());
    // Position count, multiplicity, letter: Get_Description reads them back in this order.
    Put_Int32(out, static_cast<int32_t>(q));
    Put_Int32(out, Wyckoff_Multiplicity[g][s]);
    Put_Text(out, Wyckoff_Letter[g][s], 1);
    for (std::size_t p = 0; p < q; ++p) {
      Position_To_Values(d, s, p, v);
      Put_Values(out, v, Position_Values);
    }
  }
}

// The reader of the byte stream: every value read is checked for presence,
// every count against its limit, before anything is stored past it.
class Bin_Reader {
 public:
  // Keeps a reference, so the stream must outlive the reader.
  explicit Bin_Reader(std::istream& in) : in_(in) {}

  // ok_ is latched: once a read has failed, later calls return false without touching the stream,
  // which lets callers chain reads with &&.
  bool Int(int32_t& v) { return ok_ = ok_ && Get_Int32(in_, v); }
  bool Ints(int32_t* v, std::size_t n) {
    for (std::size_t i = 0; i < n && ok_; ++i) Int(v[i]);
    return ok_;
  }
  bool Text(std::string& s, std::size_t n) { return ok_ = ok_ && Get_Text(in_, s, n); }
  bool Count(int32_t& n, int32_t limit, const char* what) { return Range(n, 0, limit, what); }
  /// A value read and checked against lowest..highest; a bad one is reset to 0.
  bool Range(int32_t& n, int32_t lowest, int32_t highest, const char* what) {
    // A missing value leaves error_ empty, whereas a value out of range fills it.
    // Read_Magnetic_Database_Bin tells the two apart by this.
    if (!Int(n)) return false;
    if (n < lowest || n > highest) {
      error_ = std::string(what) + " " + std::to_string(n) + " outside " + std::to_string(lowest) + " to " +
               std::to_string(highest);
      n = 0;
      return ok_ = false;
    }
    return true;
  }
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }

 private:
  std::istream& in_;
  bool ok_ = true;
  std::string error_;
};

bool Get_Point_Operators(Bin_Reader& in, std::vector<std::string>& symbol, std::vector<std::string>& xyz,
                         std::vector<Int_Matrix_3x3>& matrix) {
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    // The number n is read to keep the stream in step; its value is not used.
    int32_t n = 0, v[9];
    if (!(in.Int(n) && in.Text(symbol[i], PointOp_Symbol_Length) && in.Text(xyz[i], PointOp_Xyz_Length) &&
          in.Ints(v, 9)))
      return false;
    Columns_To_Matrix(v, matrix[i]);
  }
  return true;
}

// Mirrors Put_Description item by item; a change to one needs the same change in the other, since
// the stream has no markers by which to find its place again.
bool Get_Description(Bin_Reader& in, std::size_t g, const Description_Ref& d) {
  int32_t v[Position_Values];
  if (!in.Count(Operator_Count[g], Max_Magnetic_Operators, "operator count")) return false;
  Size_Operators(d, static_cast<std::size_t>(Operator_Count[g]));
  for (std::size_t k = 0; k < d.op_point.size(); ++k) {
    if (!in.Ints(v, Op_Values)) return false;
    Values_To_Op(v, d, k);
  }
  if (!in.Count(d.lattice_count, Max_Magnetic_Lattice, "lattice-translation count")) return false;
  Size_Lattice(d, static_cast<std::size_t>(d.lattice_count));
  for (std::size_t k = 0; k < d.lattice_vector.size(); ++k) {
    if (!in.Ints(v, Lattice_Values)) return false;
    Values_To_Lattice(v, d, k);
  }
  if (!in.Count(Wyckoff_Count[g], Max_Wyckoff_Sites, "Wyckoff-site count")) return false;
  const auto w = static_cast<std::size_t>(Wyckoff_Count[g]);
  Size_Sites(g, w);
  Size_Site_Positions(d, w);
  for (std::size_t s = 0; s < w; ++s) {
    if (!(in.Count(Wyckoff_Position_Count[g][s], Max_Wyckoff_Positions, "position count") &&
          in.Int(Wyckoff_Multiplicity[g][s]) && in.Text(Wyckoff_Letter[g][s], 1)))
      return false;
    Size_Positions(d, s, static_cast<std::size_t>(Wyckoff_Position_Count[g][s]));
    for (std::size_t p = 0; p < d.wyckoff_translation[s].size(); ++p) {
      if (!in.Ints(v, Position_Values)) return false;
      Values_To_Position(v, d, s, p);
    }
  }
  return true;
}

bool Get_Group(Bin_Reader& in, std::size_t g) {
  // Two parts for the BNS number and three for the OG number, matching the counts in
  // Write_Magnetic_Database_Bin.
  if (!(in.Ints(BNS_Number_Parts[g].data(), 2) && in.Text(BNS_Number_Text[g], Magnetic_Number_Text_Length) &&
        in.Text(BNS_Symbol[g], Magnetic_Symbol_Length) && in.Ints(OG_Number_Parts[g].data(), 3) &&
        in.Text(OG_Number_Text[g], Magnetic_Number_Text_Length) && in.Text(OG_Symbol[g], Magnetic_Symbol_Length) &&
        in.Range(Magnetic_Type[g], 1, 4, "magnetic group type")))
    return false;
  // Matrix, origin and denominator are in the stream for type 4 alone, as the writer puts them.
  if (Magnetic_Type[g] == 4) {
    int32_t v[9];
    if (!(in.Ints(v, 9) && in.Ints(BNS_OG_Origin[g].data(), 3) && in.Int(BNS_OG_Denominator[g]))) return false;
    Columns_To_Matrix(v, BNS_OG_Matrix[g]);
  }
  if (!Get_Description(in, g, BNS_Description(g))) return false;
  return Magnetic_Type[g] != 4 || Get_Description(in, g, OG_Description(g));
}

}  // namespace

void Write_Magnetic_Database_Bin() {
  Clear_Magnetic_Data_Error();
  // Checked before the file is opened, because the loops below index all group slots and the
  // tables have none before allocation.
  if (!Magnetic_Data_Allocated) {
    Set_Magnetic_Data_Error(" The magnetic data base is not allocated: nothing written to magnetic_data.bin");
    return;
  }
  orvl::Rewritten_File out_file(Magnetic_Database_Bin_Name);
  std::ostream& out = out_file.Stream();
  if (!out_file.Is_Open()) {
    Set_Magnetic_Data_Error(" Error opening for writing the data base: " + std::string(Magnetic_Database_Bin_Name) +
                            " (" + out_file.Why() + ")");
    return;
  }
  // No header goes first: the stream is the two point tables, then the groups in slot order, with
  // the table sizes known to the reader from its own allocation.
  Put_Point_Operators(out, PointOp_Symbol, PointOp_Xyz, PointOp_Matrix);
  Put_Point_Operators(out, Hex_PointOp_Symbol, Hex_PointOp_Xyz, Hex_PointOp_Matrix);
  for (std::size_t g = 0; g < Group_Slots; ++g) {
    int32_t v[9];
    Put_Values(out, BNS_Number_Parts[g].data(), 2);
    Put_Text(out, BNS_Number_Text[g], Magnetic_Number_Text_Length);
    Put_Text(out, BNS_Symbol[g], Magnetic_Symbol_Length);
    Put_Values(out, OG_Number_Parts[g].data(), 3);
    Put_Text(out, OG_Number_Text[g], Magnetic_Number_Text_Length);
    Put_Text(out, OG_Symbol[g], Magnetic_Symbol_Length);
    Put_Int32(out, Magnetic_Type[g]);
    if (Magnetic_Type[g] == 4) {
      Matrix_To_Columns(BNS_OG_Matrix[g], v);
      Put_Values(out, v, 9);
      Put_Values(out, BNS_OG_Origin[g].data(), 3);
      Put_Int32(out, BNS_OG_Denominator[g]);
    }
    // Both blocks carry the shared counts, since Get_Description reads a complete description each
    // time.
    Put_Description(out, g, BNS_Description(g));
    if (Magnetic_Type[g] == 4) Put_Description(out, g, OG_Description(g));
  }
  // The Put calls above are not checked one by one; the result of Close decides whether the copy
  // is reported as failed.
  if (!out_file.Close())
    Set_Magnetic_Data_Error(" Error writing the data base: " + std::string(Magnetic_Database_Bin_Name) + " (" +
                            out_file.Why() + ")");
}

void Read_Magnetic_Database_Bin() {
  Clear_Magnetic_Data_Error();
  // Unlike Read_Magnetic_Database, this reader does not allocate; the caller must have done so.
  if (!Magnetic_Data_Allocated) {
    Set_Magnetic_Data_Error(" The magnetic data base is not allocated: magnetic_data.bin not read");
    return;
  }
  Input_File_Stream file(std::string{Magnetic_Database_Bin_Name});
  if (!file) {
    Set_Magnetic_Data_Error(Unread_File_Text(std::string{Magnetic_Database_Bin_Name},
                                             "     Error opening the data base: " + std::string(Magnetic_Database_Bin_Name)));
    return;
  }
  Bin_Reader in(file);
  bool ok = Get_Point_Operators(in, PointOp_Symbol, PointOp_Xyz, PointOp_Matrix) &&
            Get_Point_Operators(in, Hex_PointOp_Symbol, Hex_PointOp_Xyz, Hex_PointOp_Matrix);
  // Declared outside the loop because the message below needs it. The ++g still runs after a
  // failing group, so g is then its one-based number: a failure in slot 4 leaves g = 5. It stays 0
  // when the point operators fail.
  std::size_t g = 0;
  for (; ok && g < Group_Slots; ++g) {
    ok = Get_Group(in, g);
    Fit_Group_Lists(g);
  }
  if (!ok) {
    std::string why = in.Error().empty() ? "the file ends too early" : in.Error();
    Set_Magnetic_Data_Error(" Error reading the data base " + std::string(Magnetic_Database_Bin_Name) +
                            (g > 0 ? " (group " + std::to_string(g) + ")" : std::string()) + ": " + why);
  }
}

}  // namespace orvl
