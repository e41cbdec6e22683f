// magnetic_structure_files_qkd.cpp
// The magnetic block of QKD files: the lines from "mag_structure" to "end_mag" give a
// magnetic structure by its propagation vectors, operators with their magnetic operators
// or representations with their basis functions, magnetic atoms with their Fourier
// coefficients, susceptibilities and basis-function coefficients, magnetic S-domains,
// an applied field, or a Shubnikov symbol.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_structure_files.hpp"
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

// Lines are cut to this many characters after the left blanks are removed, so indentation does not
// use up the room.
constexpr std::size_t Line_Length = 132;
// Highest number of msym lines counted under one symm line when the arrays are sized.
constexpr int32_t Max_MSym_Lines = 8;
// The copy of one line of basis functions has at most 36 elements: a thread team costs
// more than the copy, so the loop runs in parallel only for far larger copies.
constexpr int32_t Min_Parallel_Copy = 4096;

/// Text of `line` from column `col` (from 1).
std::string From_Column(const std::string& line, std::size_t col) {
  // Callers pass the keyword length plus one, so "kvect 0 0 0.5" from column 6 gives " 0 0 0.5". A
  // line that ends before `col` gives an empty text instead of the exception substr would throw.
  return col - 1 < line.size() ? line.substr(col - 1) : std::string();
}

// A prefix test, not a whole-word one: "magdom" also accepts "magdomt". A new keyword must not
// begin with one that Read_Line tests earlier.
bool Starts(const std::string& line, std::string_view key) { return line.rfind(key, 0) == 0; }

std::string I3(int32_t n) { return Fortran_Write("(i3)", n); }

/// The real number after the last comma of an operator text (0 when there is none or it
/// does not read), and the text ready for Read_MSym_Op_Text: with a trailing number.
float Trailing_Number(std::string& text) {
  // "u,v,w,0.25" has three commas, so it gives 0.25 and stays as it is. "u,v,w" has two, so it
  // becomes "u,v,w,0" and gives 0. Callers that ignore the result still need the call for this
  // change to the text.
  text = Trim_Text(text);
  int32_t commas = 0;
  for (char c : text) commas += c == ',';
  if (commas < 3) {
    text += ",0";
    return 0.0f;
  }
  float value = 0.0f;
  if (List_Read(text.substr(text.rfind(',') + 1), value) != Iostat_OK) value = 0.0f;
  return value;
}

// Reads one magnetic block in three passes over the same lines. Find_Block fixes start_ and end_,
// Count_And_Allocate sizes the arrays from the number of symm, msym and matom lines, and Read_Line
// then handles each keyword, with Complete deriving what needs the whole block. The enabled flags
// carry the order rules from one line to the next. Failures go to the error state of the
// magnetic-symmetry module, and a false result stops the reading. An object serves one call of
// Read, since its counters are not reset.
class Qkd_Reader {
 public:
  // The lines, structure and atoms are held by reference and must outlive the reader. `domains`
  // and `cell` may be null: magdom lines are then ignored, and spherical components are not
  // converted.
  Qkd_Reader(const File_Lines_Type& lines, MagSymm_k_Type& s, Magnetic_Atom_Site_List_Type& atoms,
             Magnetic_Domain_Type* domains, const Cell_Type* cell)
      : file_(lines), s_(s), atoms_(atoms), domains_(domains), cell_(cell) {}

  void Read(int32_t& first, int32_t& last, Shubnikov_Group_Type* shubnikov);

 private:
  // The smaller of the declared count and the number of stored texts, so a count that is too large
  // cannot lead past the end of the vector.
  int32_t Count() const { return std::min(file_.Line_Count, static_cast<int32_t>(file_.Text_Lines.size())); }
  /// Line k (from 1) as stored, left-adjusted and cut to 132 characters.
  std::string Stored(int32_t k) const {
    // Numbers outside the file give an empty line, which callers treat like a blank one.
    if (k < 1 || k > Count()) return {};
    return Trim_Text(Cut(Adjust_Left(file_.Text_Lines[Slot(k)]), Line_Length));
  }
  // Used for keywords and numbers. Text whose case matters, such as atom labels and the Shubnikov
  // symbol, is taken from Stored instead.
  std::string Lower(int32_t k) const { return Lower_Case(Stored(k)); }
  // A blank line counts as a comment too, so neither kind ends a run of equal keywords.
  static bool Comment(const std::string& l) { return l.empty() || l[0] == '!' || l[0] == '#'; }

  /// The next line of a run of `key` after line k: its number, or 0 when the run ends.
  int32_t Next_In_Run(int32_t k, std::string_view key) const {
    for (int32_t j = k + 1; j < end_; ++j) {
      const std::string l = Lower(j);
      if (Comment(l)) continue;
      return Starts(l, key) ? j : 0;
    }
    return 0;
  }

  bool Find_Block(int32_t& first, int32_t& last);
  void Count_And_Allocate();
  /// False when reading stops at an error.
  bool Read_Line(int32_t& k);
  // The readers that take `k` by reference get the first line of a run and leave `k` at the last
  // line they used, so the loop in Read goes on behind the run.
  bool Read_Kvect(int32_t& k);
  bool Read_Domains(int32_t& k);
  bool Read_Domain_Line(const std::string& l, int32_t k);
  bool Read_Irreps(const std::string& l);
  bool Read_Icomp(int32_t& k);
  bool Read_Msym(int32_t& k);
  bool Read_Basis(int32_t& k);
  bool Read_Atom(int32_t k);
  bool Read_Skp(int32_t& k);
  bool Read_Chi(const std::string& l);
  bool Read_Bfcoef(int32_t& k);
  bool Read_Shubnikov(int32_t k);
  void Field_Induced();
  void Complete(Shubnikov_Group_Type* shubnikov);

  const File_Lines_Type& file_;
  // Filled step by step while reading, so after an error it holds what was read up to that point.
  MagSymm_k_Type& s_;
  Magnetic_Atom_Site_List_Type& atoms_;
  Magnetic_Domain_Type* domains_;
  const Cell_Type* cell_;
  // Receives the group of a shubnikov line. Complete copies it to the caller at the end of a
  // reading without a stop.
  Shubnikov_Group_Type work_;

  int32_t start_ = 0, end_ = 0;
  // n_symm_ is also the distance between an operator and its centric image in the operator arrays,
  // and n_msym_ is their second dimension.
  int32_t n_symm_ = 0, n_msym_ = 0;  // counted lines
  // These count what has really been read. n_population_ runs ahead of n_domains_ when domains are
  // chiral, because each of those takes two population labels.
  int32_t n_ops_ = 0, n_msym_read_ = 0, n_kvec_ = 0, n_atoms_ = 0, n_domains_ = 0, n_population_ = 0;
  // Number of skp or bfcoef lines of the current atom, set back to zero by Read_Atom.
  int32_t n_coeff_ = 0;
  // kvect and magdom start enabled and are switched off after their first run, so a later run in
  // the block is ignored. The others start disabled and wait for the line they depend on: symm,
  // irreps or matom.
  bool kvect_enabled_ = true, magdom_enabled_ = true, msym_enabled_ = false, basr_enabled_ = false;
  bool icomp_enabled_ = false, skp_enabled_ = false, bfcoef_enabled_ = false;
  bool shubnikov_given_ = false;
  // What stops the reading of each operator (a rotation without a determinant), said once
  // the block is read; empty for one that reads.
  std::vector<std::string> op_faults_;
};

// On entry `first` and `last` bound the search, with 0 for the start or end of the file. On return
// they are the lines of the two markers; the call fails when either marker is not found.
bool Qkd_Reader::Find_Block(int32_t& first, int32_t& last) {
  const int32_t from = first == 0 ? 1 : first;
  const int32_t to = last == 0 ? Count() : std::min(last, Count());
  first = 0;
  last = 0;
  if (from <= to) {
    for (int32_t k = from; k <= to; ++k) {
      const std::string raw = k <= Count() ? file_.Text_Lines[Slot(k)] : std::string();
      if (!raw.empty() && (raw[0] == '!' || raw[0] == '#')) continue;
      const std::string l = Lower(k);
      if (Starts(l, "mag_structure")) first = k;
      if (Starts(l, "end_mag")) {
        last = k;
        break;
      }
    }
  }
  start_ = first;
  end_ = last;
  if (first == 0 || last == 0) {
    Set_Magnetic_Symmetry_Error(" No magnetic phase found in file!");
    return false;
  }
  return true;
}

// Must run before the first Read_Line: the readers index into the arrays sized here and do not
// enlarge them.
void Qkd_Reader::Count_And_Allocate() {
  INIT_MAGSYMM_K_TYPE(s_);
  std::vector<int32_t> symm_lines;
  int32_t atoms = 0;
  for (int32_t k = start_; k <= end_; ++k) {
    const std::string l = Lower(k);
    if (Starts(l, "symm")) symm_lines.push_back(k);
    if (Starts(l, "matom")) ++atoms;
  }
  n_symm_ = static_cast<int32_t>(symm_lines.size());
  // The msym lines directly below a symm line are counted, and the first symm line with fewer than
  // eight of them settles the number for the whole block. If the first symm is followed by two
  // msym lines, n_msym_ is 2 and the loop ends there.
  for (int32_t k : symm_lines) {
    n_msym_ = 0;
    for (int32_t j = k + 1; j <= std::min(k + Max_MSym_Lines, end_) && Starts(Lower(j), "msym"); ++j) ++n_msym_;
    if (n_msym_ < Max_MSym_Lines) break;
  }
  if (n_symm_ >= 1) {
    // Twice the counted operators, because Complete writes the centric images into the second
    // half. Three symm lines give six places, and the image of operator 1 goes to place 4.
    const std::size_t room = static_cast<std::size_t>(2 * n_symm_);
    s_.Sym_Ops.assign(room, {});
    s_.Sym_Op_Texts.assign(room, {});
    op_faults_.assign(room, {});
    // Without msym lines the magnetic arrays keep no places, which is why later loops compare the
    // index with their size.
    if (n_msym_ >= 1) {
      s_.MSym_Ops.assign(room, std::vector<MSym_Op_Type>(static_cast<std::size_t>(n_msym_)));
      s_.MSym_Op_Texts.assign(room, std::vector<std::string>(static_cast<std::size_t>(n_msym_)));
    }
  }
  // One place for each matom line of the block. Read_Atom numbers the atoms in the same order and
  // relies on this count.
  Allocate_Magnetic_Atom_List(atoms, atoms_);
  if (domains_ != nullptr) *domains_ = Magnetic_Domain_Type{};
}

bool Qkd_Reader::Read_Kvect(int32_t& k) {
  for (int32_t j = k; j != 0; j = Next_In_Run(j, "kvect")) {
    k = j;
    if (n_kvec_ >= Max_Mag_Kvec) {
      Set_Magnetic_Symmetry_Error(" Too many propagation vectors, the maximum allowed is 12! ");
      return false;
    }
    Real_Vector_3& v = s_.Kvec[Slot(n_kvec_ + 1)];
    // The vector is written to the next free place but counted after it has been read, so n_kvec_
    // does not include a failed line.
    if (List_Read(From_Column(Lower(j), 6), v[0], v[1], v[2]) != Iostat_OK) {
      Set_Magnetic_Symmetry_Error(" Error reading propagation vectors");
      return false;
    }
    ++n_kvec_;
  }
  kvect_enabled_ = false;
  return true;
}

// Reads one domain: keyword, operator with an optional chirality number, a colon, then one or two
// populations. Needs domains_ to be non-null, which Read_Line checks.
bool Qkd_Reader::Read_Domain_Line(const std::string& l, int32_t k) {
  Magnetic_Domain_Type& d = *domains_;
  // The word may stand anywhere on the line, and one such line marks the whole set of domains as
  // twins.
  if (Contains(l, "twin")) d.Twin = true;
  if (n_domains_ >= Max_Mag_Domains) {
    Set_Magnetic_Symmetry_Error(" Too many magnetic S-domains, the maximum allowed is 24! ");
    return false;
  }
  const int32_t n = ++n_domains_;
  const int32_t c = ++n_population_;
  const std::size_t colon = l.find(':');
  const bool translated = Contains(l, "magdomt");
  // Index from 0 of the text behind the keyword and one separator: "magdom" has six letters and
  // "magdomt" seven. The colon may not come before this index, or the length passed to substr
  // would wrap around.
  const std::size_t from = translated ? 8 : 7;
  if (colon == std::string::npos || colon < from) {
    Set_Magnetic_Symmetry_Error(" Error reading magnetic S-domains");
    return false;
  }
  std::string text = l.substr(from, colon - from);
  float chirality = 0.0f;
  if (translated) {
    std::vector<int32_t> commas;
    int32_t count = 0;
    Get_Char_Positions(text, ',', commas, count);
    // In "x,y,z+1/2,1" the third comma has index 9: the chirality is the 1 behind it, and
    // "x,y,z+1/2" is left as the operator. With another number of commas the text is passed on
    // whole and the chirality stays 0.
    if (count == 3) {
      const std::size_t third = static_cast<std::size_t>(commas[2]) - 1;
      if (List_Read(text.substr(third + 1), chirality) != Iostat_OK) chirality = 0.0f;
      text = text.substr(0, third);
    }
    // A damaged operator would be read as another one: refused at its line.
    const Operator_Text_Reading_Type reading = Read_Operator_Text(text, true);
    if (!reading.Read()) {
      Set_Magnetic_Symmetry_Error(" Error reading magnetic S-domains: " +
                                  reading.Refusal + " at line " +
                                  std::to_string(k));
      return false;
    }
    d.Dom_Rot[Slot(n)] = reading.Op.Rotation;
    d.Dom_Trans[Slot(n)] = reading.Op.Translation;
    d.Translated = true;
  } else {
    // Here the number stays in the text, since Read_MSym_Op_Text expects one at the end. This form
    // has no translation, so zero is stored.
    chirality = Trailing_Number(text);
    int32_t number = 0;
    Read_MSym_Op_Text(text, d.Dom_Rot[Slot(n)], number);
    d.Dom_Trans[Slot(n)] = {0, 0, 0};
    d.Translated = false;
    if (Symmetry_Error()) {
      Set_Magnetic_Symmetry_Error(" Error reading magnetic S-domains");
      return false;
    }
  }
  // The flag belongs to the whole set, not to a domain, so each line overwrites it. It also
  // decides how many populations are read from this line.
  d.Chiral = chirality > 0.001f;
  auto label = [](int32_t k) { return "magdom" + Fortran_Write("(i2.2)", k); };
  auto& pop = d.Populations[Slot(n)];
  const std::string rest = l.substr(colon + 1);
  const int ios = d.Chiral ? List_Read(rest, pop[0], pop[1]) : List_Read(rest, pop[0]);
  if (ios != Iostat_OK) {
    Set_Magnetic_Symmetry_Error(" Error reading magnetic S-domains");
    return false;
  }
  d.Dom_Labels[Slot(n)][0] = label(c);
  // Labels number the populations, not the domains. A chiral first domain takes magdom01 and
  // magdom02, and the next domain starts at magdom03.
  if (d.Chiral) d.Dom_Labels[Slot(n)][1] = label(++n_population_);
  d.N_Domains = n;
  return true;
}

bool Qkd_Reader::Read_Domains(int32_t& k) {
  for (int32_t j = k; j != 0; j = Next_In_Run(j, "magdom")) {
    k = j;
    if (!Read_Domain_Line(Lower(j), j)) return false;
  }
  magdom_enabled_ = false;
  return true;
}

// Reads the number of representations, then the number of basis functions of each. "irreps 2 1 -2"
// means two representations with one and two functions; the minus sign says that the second also
// has imaginary parts.
bool Qkd_Reader::Read_Irreps(const std::string& l) {
  const std::string items = From_Column(l, 7);
  int32_t n = 0;
  if (List_Read(items, n) != Iostat_OK || n < 0 || n > Max_Mag_Irreps) {
    Set_Magnetic_Symmetry_Error(" Error reading number of irreducible representations");
    return false;
  }
  std::vector<int32_t> counts(static_cast<std::size_t>(n));
  // The list is read again from its start, as the first number had to be known to size `counts`.
  if (n > 0 && List_Read(items, n, counts) != Iostat_OK) {
    Set_Magnetic_Symmetry_Error(" Error reading number of basis functions of irreducible representations");
    return false;
  }
  for (int32_t r = 1; r <= n; ++r) {
    if (std::abs(counts[Slot(r)]) > Max_Mag_Basis) {
      Set_Magnetic_Symmetry_Error(" Error reading number of basis functions of irreducible representations");
      return false;
    }
    // The sign is kept because Read_Basis uses it to demand a basi line. Code that needs the
    // number of functions must take the absolute value.
    s_.N_Basis[Slot(r)] = counts[Slot(r)];
  }
  s_.N_Irreps = n;
  icomp_enabled_ = true;
  return true;
}

// The lines follow the order of the representations, one line for each. A surplus line ends the
// loop and is skipped, as are those after it, because icomp is then disabled.
bool Qkd_Reader::Read_Icomp(int32_t& k) {
  int32_t r = 0;
  for (int32_t j = k; j != 0; j = Next_In_Run(j, "icomp")) {
    k = j;
    if (++r > s_.N_Irreps) break;
    std::vector<int32_t> flags(static_cast<std::size_t>(std::abs(s_.N_Basis[Slot(r)])));
    if (!flags.empty() && List_Read(From_Column(Lower(j), 6), flags) != Iostat_OK) {
      Set_Magnetic_Symmetry_Error(
          " Error reading real/imaginary indicators of BF coeff. of irreducible representations");
      return false;
    }
    std::copy(flags.begin(), flags.end(), s_.Basis_Is_Imag[Slot(r)].begin());
  }
  icomp_enabled_ = false;
  return true;
}

// Stores the texts of the magnetic operators that belong to the last symm line. The parsing here
// serves as a check that can still name the line; its matrix is dropped, and Complete parses the
// stored text again.
bool Qkd_Reader::Read_Msym(int32_t& k) {
  int32_t j_op = 0;
  for (int32_t j = k; j != 0; j = Next_In_Run(j, "msym")) {
    k = j;
    // More lines than were counted for the block would run past the row sized in
    // Count_And_Allocate.
    if (++j_op > n_msym_ || Slot(n_ops_) >= s_.MSym_Op_Texts.size()) {
      Set_Magnetic_Symmetry_Error(" Too many magnetic operators for symmetry operator #" + I3(n_ops_));
      return false;
    }
    s_.MSym_Op_Texts[Slot(n_ops_)][Slot(j_op)] = Strip_Text(Cut(From_Column(Lower(j), 5), Mag_Op_Text_Length));
    std::string text = s_.MSym_Op_Texts[Slot(n_ops_)][Slot(j_op)];
    // Called for its effect on the text, which gets the trailing number if it has none. The phase
    // itself is taken in Complete.
    Trailing_Number(text);
    Int_Matrix_3x3 m{};
    int32_t number = 0;
    Read_MSym_Op_Text(text, m, number);
    if (Symmetry_Error()) {
      Set_Magnetic_Symmetry_Error(" Error reading symmetry: the magnetic operator " +
                                  Strip_Text(From_Column(Lower(j), 5)) + " cannot be read at line " +
                                  std::to_string(j));
      return false;
    }
  }
  // A symm line sets this count back to zero, so the last one read decides the number of magnetic
  // operators that Complete uses for all of them.
  n_msym_read_ = j_op;
  return true;
}

// Reads the basis functions of the current operator, one basr line for each representation in
// order. The irreps line must come earlier, as it gives the number of values to expect.
bool Qkd_Reader::Read_Basis(int32_t& k) {
  const int32_t n = n_ops_;
  int32_t r = 0;
  for (int32_t j = k; j != 0; j = Next_In_Run(j, "basr")) {
    k = j;
    ++r;
    if (r > s_.N_Irreps || n > Max_Mag_Basis_Ops) {
      Set_Magnetic_Symmetry_Error(" Error reading basis fuctions (BASR) of irrep " + I3(r) +
                                  " for symmetry operator # " + I3(n));
      return false;
    }
    const int32_t nb = std::abs(s_.N_Basis[Slot(r)]);
    // Three components for each function. The imaginary parts start at zero and stay so for a
    // representation with a positive count.
    std::vector<float> re(static_cast<std::size_t>(3 * nb), 0.0f), im(re.size(), 0.0f);
    if (nb > 0 && List_Read(From_Column(Lower(j), 5), re) != Iostat_OK) {
      Set_Magnetic_Symmetry_Error(" Error reading basis fuctions (BASR) of irrep " + I3(r) +
                                  " for symmetry operator # " + I3(n));
      return false;
    }
    // With a count of -2, the basr line gives six real parts and the next basi line six imaginary
    // parts. Comments may stand between the two, but no other keyword.
    if (s_.N_Basis[Slot(r)] < 0) {
      const int32_t b = Next_In_Run(j, "basi");
      if (b == 0) {
        Set_Magnetic_Symmetry_Error(" Lacking BASI keyword of irrep " + I3(r) + " for symmetry operator # " + I3(n));
        return false;
      }
      // Moves the loop past the basi line as well, so the search for the next basr starts behind
      // it.
      k = j = b;
      if (List_Read(From_Column(Lower(b), 5), im) != Iostat_OK) {
        Set_Magnetic_Symmetry_Error(" Error reading basis fuctions (BASI) of irrep " + I3(r) +
                                    " for symmetry operator # " + I3(n));
        return false;
      }
    }
    // The flat list runs through the components of one function before the next: element 7 is
    // component 1 of function 2, both counted from 0. Each element has its own target, so the
    // iterations are independent.
    Mag_Basis_Table& table = s_.Basis_Functions[Slot(r)];
    const int32_t count = 3 * nb;
#pragma omp parallel for schedule(static) if (count >= Min_Parallel_Copy)
    for (int32_t e = 0; e < count; ++e)
      table[Slot(n)][static_cast<std::size_t>(e / 3)][static_cast<std::size_t>(e % 3)] =
          std::complex<float>(re[static_cast<std::size_t>(e)], im[static_cast<std::size_t>(e)]);
  }
  return true;
}

bool Qkd_Reader::Read_Atom(int32_t k) {
  const int32_t a = ++n_atoms_;
  std::string label, form;
  Magnetic_Atom_Site_Type& atom = atoms_.Atoms[Slot(a)];
  Atom_Vector x{};
  float b = 0.0f, occ = 0.0f;
  // Read from the stored line, not the lower-case one, so the label keeps its capitals.
  if (List_Read(From_Column(Stored(k), 6), label, form, x[0], x[1], x[2], b, occ) != Iostat_OK) {
    Set_Magnetic_Symmetry_Error(" Error reading magnetic atom #" + Fortran_Write("(i4)", a));
    return false;
  }
  atom.Label = Cut(label, Magnetic_Label_Length);
  atom.Scat_Symbol = Cut(form, 4);
  atom.Pos = x;
  atom.Biso = b;
  atom.Occ = occ;
  // Opens the new atom for one run of skp and one of bfcoef lines. Before the first matom both are
  // closed, which keeps those readers from using atom number 0.
  skp_enabled_ = bfcoef_enabled_ = true;
  n_coeff_ = 0;
  return true;
}

// Each line gives an index, a tag, three real parts, three imaginary parts and a phase. In "skp 1
// 1 0 0 3.5 0 0 0 0.25" the real part is (0, 0, 3.5) and the phase 0.25.
bool Qkd_Reader::Read_Skp(int32_t& k) {
  Magnetic_Atom_Site_Type& atom = atoms_.Atoms[Slot(n_atoms_)];
  // The frame is looked up when the run starts, so a "spherical" line takes effect for the skp
  // lines that come after it.
  const bool spherical = Trim_Text(s_.Moment_Frame) == "Spherical_Frame";
  for (int32_t j = k; j != 0; j = Next_In_Run(j, "skp")) {
    k = j;
    if (++n_coeff_ > Max_Magnetic_Coef_Sets) {
      Set_Magnetic_Symmetry_Error(" Too many Fourier Coefficients, the maximum allowed is 12! ");
      return false;
    }
    int32_t index = 0, m = 0;
    Real_Vector_3 R{}, I{};
    float phase = 0.0f;
    if (List_Read(From_Column(Lower(j), 4), index, m, R[0], R[1], R[2], I[0], I[1], I[2], phase) != Iostat_OK ||
        index < 1 || index > Max_Magnetic_Coef_Sets) {
      Set_Magnetic_Symmetry_Error(" Error reading Fourier Coefficient #" + I3(n_coeff_));
      return false;
    }
    const std::size_t c = Slot(index);
    // The number of lines read so far; the place of the values comes from the index on the line
    // instead.
    atom.Coef_Count = n_coeff_;
    atom.Coef_Tag[c] = m;
    atom.Coef_Phase[c] = phase;
    // The spherical values are kept beside the converted ones, so Coef_Re and Coef_Im hold
    // components along the cell axes in either case.
    if (spherical && cell_ != nullptr) {
      atom.Coef_Re_Spherical[c] = R;
      atom.Coef_Im_Spherical[c] = I;
      auto crystal = [&](const Real_Vector_3& v) {
        Real_Vector_3 xyz{};
        // The last two components change places in the call, because the file gives the angles in
        // the other order. "D" asks for degrees.
        Spher_To_Cart(v[0], v[2], v[1], xyz, "D");
        Real_Vector_3 out{};
        for (std::size_t i = 0; i < 3; ++i) {
          float row = 0.0f;
          for (std::size_t j2 = 0; j2 < 3; ++j2) row += cell_->Orth_Cr_cel[i][j2] * xyz[j2];
          // Scaling by the cell length turns a fraction of the axis back into a length along it.
          // With a row element of 0.2 and an axis of 5, a Cartesian component 2 gives 0.4 and then
          // 2 again.
          out[i] = cell_->Cell_Len[i] * row;
        }
        return out;
      };
      R = crystal(R);
      I = crystal(I);
    }
    atom.Coef_Re[c] = R;
    atom.Coef_Im[c] = I;
  }
  skp_enabled_ = false;
  return true;
}

bool Qkd_Reader::Read_Chi(const std::string& l) {
  // Unlike skp and bfcoef, which are ignored without an atom, a chi line before the first matom is
  // an error.
  if (n_atoms_ < 1) {
    Set_Magnetic_Symmetry_Error(" Error reading Local Susceptibility Coefficient for atom #" + I3(n_atoms_));
    return false;
  }
  Magnetic_Atom_Site_Type& atom = atoms_.Atoms[Slot(n_atoms_)];
  std::array<float, 6> chi{};
  if (List_Read(From_Column(l, 4), chi) != Iostat_OK) {
    Set_Magnetic_Symmetry_Error(" Error reading Local Susceptibility Coefficient for atom #" + I3(n_atoms_));
    return false;
  }
  atom.Chi = chi;
  // Isotropic means three equal diagonal terms and vanishing off-diagonal ones, within 1.0e-5. The
  // values 0.1 0.1 0.1 0 0 0 give "isotr"; changing the third to 0.2 gives "aniso".
  const bool isotropic = std::fabs(chi[0] - chi[1]) < 1.0e-5f && std::fabs(chi[1] - chi[2]) < 1.0e-5f &&
                         std::fabs(chi[3]) + std::fabs(chi[4]) + std::fabs(chi[5]) < 1.0e-5f;
  atom.Chi_Kind = isotropic ? "isotr" : "aniso";
  return true;
}

bool Qkd_Reader::Read_Bfcoef(int32_t& k) {
  Magnetic_Atom_Site_Type& atom = atoms_.Atoms[Slot(n_atoms_)];
  for (int32_t j = k; j != 0; j = Next_In_Run(j, "bfcoef")) {
    k = j;
    if (++n_coeff_ > Max_Magnetic_Coef_Sets) {
      Set_Magnetic_Symmetry_Error(" Too many sets of Coefficients, the maximum allowed is 12! ");
      return false;
    }
    const std::string items = From_Column(Lower(j), 7);
    int32_t index = 0, r = 0;
    // The line is read twice: the representation number must be known and in range before the
    // number of coefficients can be. If representation 2 has two functions, "bfcoef 1 2 0.5 1.0
    // 0.25" gives the coefficients 0.5 and 1.0 and the phase 0.25.
    const bool head = List_Read(items, index, r) == Iostat_OK && index >= 1 && index <= Max_Magnetic_Coef_Sets &&
                      r >= 1 && r <= s_.N_Irreps;
    std::vector<float> c(head ? static_cast<std::size_t>(std::abs(s_.N_Basis[Slot(r)])) : 0);
    float phase = 0.0f;
    if (!head || List_Read(items, index, r, c, phase) != Iostat_OK) {
      Set_Magnetic_Symmetry_Error(" Error reading Coefficient of Basis Functions #" + I3(n_coeff_));
      return false;
    }
    atom.Coef_Count = n_coeff_;
    atom.Coef_Tag[Slot(index)] = r;
    std::copy(c.begin(), c.end(), atom.Basis_Coef[Slot(index)].begin());
    atom.Coef_Phase[Slot(index)] = phase;
  }
  bfcoef_enabled_ = false;
  return true;
}

bool Qkd_Reader::Read_Shubnikov(int32_t k) {
  // Taken from the stored line, so the case of the symbol is preserved.
  const std::string symbol = Field(From_Column(Stored(k), 10), 50);
  Set_Shubnikov_Group(symbol, work_, s_);
  if (Magnetic_Symmetry_Error()) return false;
  // From here on the symm, msym and basr lines of the block are ignored.
  shubnikov_given_ = true;
  return true;
}

// Chooses the reader by the keyword of line `k`. Unknown keywords, and known ones that are not
// enabled at this point, are passed over without an error.
bool Qkd_Reader::Read_Line(int32_t& k) {
  const std::string l = Lower(k);
  // Returns before the flags below are cleared, so a comment may stand between a symm line and its
  // msym or basr lines.
  if (Comment(l)) return true;
  // The magnetic operators and basis functions of an operator follow its symm line directly.
  const bool after_symm = msym_enabled_ || basr_enabled_;
  // Cleared for each keyword line and set again by symm alone. An operator therefore takes either
  // a run of msym or a run of basr, and a second run after the first is ignored.
  msym_enabled_ = basr_enabled_ = false;
  if (Starts(l, "magmod")) {
    std::string name;
    if (List_Read(From_Column(l, 8), name) != Iostat_OK) {
      Set_Magnetic_Symmetry_Error(" Error reading magnetic model name in magnetic phase");
      return false;
    }
    s_.Model_Name = Cut(Adjust_Left(Cut(name, 50)), 31);
  } else if (Starts(l, "mag_field")) {
    float strength = 0.0f;
    Atom_Vector direction{};
    if (List_Read(From_Column(l, 10), strength, direction) != Iostat_OK) {
      Set_Magnetic_Symmetry_Error(" Error reading magnetic field in magnetic phase");
      return false;
    }
    atoms_.Field_Strength = strength;
    atoms_.Field_Direction = direction;
    // A field above this strength makes Complete replace the operators of the block by those of
    // the space group.
    if (strength > 1.0e-4f) atoms_.Field_Applied = true;
  } else if (Starts(l, "lattice")) {
    std::string text;
    if (List_Read(From_Column(l, 9), text) != Iostat_OK || text.empty() || (text[0] == '-' && text.size() < 2)) {
      Set_Magnetic_Symmetry_Error(" Error reading lattice type in magnetic phase");
      return false;
    }
    // A leading minus marks a centrosymmetric lattice: "-i" gives code 2 and symbol "I", while "p"
    // gives code 1 and "P".
    const bool centric = text[0] == '-';
    s_.Centrosymmetry = centric ? 2 : 1;
    s_.Lattice_Symbol = Upper_Case(text.substr(centric ? 1 : 0, 1));
  } else if (Starts(l, "spherical")) {
    s_.Moment_Frame = "Spherical_Frame";
    // The error is recorded but reading goes on. Without a cell, Read_Skp stores the components as
    // they are given.
    if (cell_ == nullptr)
      Set_Magnetic_Symmetry_Error(
          " Cell argument is needed when Spherical components are used for Fourier Coefficients!");
  } else if (Starts(l, "magcent")) {
    s_.Mag_Centrosymmetry = 2;
  } else if (Starts(l, "kvect")) {
    if (kvect_enabled_) return Read_Kvect(k);
  } else if (Starts(l, "magdom")) {
    if (domains_ != nullptr && magdom_enabled_) return Read_Domains(k);
  } else if (Starts(l, "irreps")) {
    return Read_Irreps(l);
  } else if (Starts(l, "icomp")) {
    if (icomp_enabled_) return Read_Icomp(k);
  } else if (Starts(l, "shubnikov")) {
    return Read_Shubnikov(k);
  } else if (Starts(l, "symm")) {
    if (shubnikov_given_ || Slot(n_ops_ + 1) >= s_.Sym_Op_Texts.size()) return true;
    // A damaged operator would be read as another one: refused at its line.
    const Operator_Text_Reading_Type reading = Read_Operator_Text(From_Column(l, 5), true);
    // This kind of fault stops the reading at once. A text in reading.Error is kept in op_faults_
    // instead, and Complete reports it.
    if (!reading.Field.empty()) {
      Set_Magnetic_Symmetry_Error(" Error reading symmetry: SYMM: " + reading.Refusal + " at line " + std::to_string(k));
      return false;
    }
    ++n_ops_;
    s_.Sym_Op_Texts[Slot(n_ops_)] = Strip_Text(Cut(From_Column(l, 5), Mag_Op_Text_Length));
    s_.Sym_Ops[Slot(n_ops_)] = reading.Op;
    op_faults_[Slot(n_ops_)] = reading.Error;
    msym_enabled_ = basr_enabled_ = true;
    n_msym_read_ = 0;
    return true;
  } else if (Starts(l, "msym")) {
    if (!shubnikov_given_ && after_symm) return Read_Msym(k);
  } else if (Starts(l, "basr")) {
    if (!shubnikov_given_ && after_symm) return Read_Basis(k);
  } else if (Starts(l, "matom")) {
    return Read_Atom(k);
  } else if (Starts(l, "skp")) {
    if (skp_enabled_) return Read_Skp(k);
  } else if (Starts(l, "chi")) {
    return Read_Chi(l);
  } else if (Starts(l, "bfcoef")) {
    if (bfcoef_enabled_) return Read_Bfcoef(k);
  }
  return true;
}

// Takes the symmetry for a moment induced by a field from the first spaceg or spg line. It
// searches the whole file, since that line need not be in the magnetic block. If there is none,
// the operators read from the block stay.
void Qkd_Reader::Field_Induced() {
  for (int32_t k = 1; k <= Count(); ++k) {
    const std::string l = Lower(k);
    if (!Starts(l, "spaceg") && !Starts(l, "spg")) continue;
    const std::size_t blank = l.find(' ');
    Space_Group_Type g;
    Set_SpaceGroup(blank == std::string::npos ? std::string() : Strip_Text(l.substr(blank)), g);
    s_.Centrosymmetry = g.Centric_Code;
    s_.Mag_Centrosymmetry = 1;
    s_.Lattice_Symbol = Cut(Adjust_Left(g.HM_Symbol), 1);
    n_symm_ = std::min(g.Num_Ops, static_cast<int32_t>(g.Op_Texts.size()));
    // Room for the centric images as well, whatever the centrosymmetry code.
    const std::size_t room = static_cast<std::size_t>(2 * std::max(n_symm_, 0));
    // The arrays are sized afresh, which drops the operators and magnetic operators read from the
    // block.
    s_.Sym_Ops.assign(room, {});
    s_.Sym_Op_Texts.assign(room, {});
    op_faults_.assign(room, {});
    s_.MSym_Ops.assign(room, std::vector<MSym_Op_Type>(1));
    s_.MSym_Op_Texts.assign(room, std::vector<std::string>(1));
    for (int32_t i = 1; i <= n_symm_; ++i) {
      s_.Sym_Op_Texts[Slot(i)] = Cut(g.Op_Texts[Slot(i)], Mag_Op_Text_Length);
      // The operator as its text, cut to its field, writes it.
      const Operator_Text_Reading_Type reading = Read_Operator_Text(s_.Sym_Op_Texts[Slot(i)], true);
      s_.Sym_Ops[Slot(i)] = reading.Op;
      op_faults_[Slot(i)] = reading.Error;
      std::string t;
      // The translation is left out because it does not turn a moment, and ", 0.0" adds the phase
      // in the form Complete expects. Each operator gets exactly one magnetic operator.
      Sym_Op_To_Text(g.Sym_Ops[Slot(i)].Rotation, {0, 0, 0}, t);
      s_.MSym_Op_Texts[Slot(i)][0] = Trim_Text(Xyz_To_Moment_Text(t, false)) + ", 0.0";
    }
    n_ops_ = n_symm_;
    n_msym_read_ = 1;
    // Sets the count of propagation vectors to one and leaves the components in s_.Kvec untouched.
    n_kvec_ = 1;
    return;
  }
}

// Runs after the last line, as its steps need the final operators, atoms and lattice symbol. One
// matom, kvect or shubnikov line is enough to count as information.
void Qkd_Reader::Complete(Shubnikov_Group_Type* shubnikov) {
  if (n_atoms_ == 0 && n_kvec_ == 0 && !shubnikov_given_) {
    Set_Magnetic_Symmetry_Error(" No information on magnetic structure is really provided! ");
    return;
  }
  // Has to come before the counts are copied and the operators parsed, because it may replace
  // both.
  if (atoms_.Field_Applied) Field_Induced();

  Set_Magnetic_Form_Table();
  for (Magnetic_Atom_Site_Type& a : atoms_.Atoms) {
    const int32_t p = Magnetic_Form_Position(Pad_Text(Upper_Case(a.Scat_Symbol), 4));
    // A symbol that is not in the form-factor table leaves the link as it was, without an error.
    if (p > 0) a.Link_Index[0] = p;
  }

  s_.N_MSym = n_msym_read_;
  s_.N_Ops = n_ops_;
  s_.N_Kvec = n_kvec_;
  for (int32_t i = 1; i <= s_.N_Ops; ++i) {
    if (!op_faults_[Slot(i)].empty()) {
      Set_Magnetic_Symmetry_Error(" Error reading symmetry: " + Trim_Text(op_faults_[Slot(i)]));
      return;
    }
    // The size test covers a structure without magnetic operators, where the array is empty.
    for (int32_t j = 1; j <= s_.N_MSym && Slot(i) < s_.MSym_Ops.size(); ++j) {
      std::string text = s_.MSym_Op_Texts[Slot(i)][Slot(j)];
      MSym_Op_Type& m = s_.MSym_Ops[Slot(i)][Slot(j)];
      m.Phase = Trailing_Number(text);
      int32_t number = 0;
      Read_MSym_Op_Text(text, m.Rot, number);
      if (Symmetry_Error()) {
        Set_Magnetic_Symmetry_Error(" Error reading symmetry: " + Trim_Text(Symmetry_Error_Text()));
        return;
      }
    }
  }
  // Adds the image of each operator under inversion at the origin, n_symm_ places further on.
  // N_Ops is not raised; the images are accounted for in the multiplicity below.
  if (s_.Centrosymmetry == 2) {
    for (int32_t i = 1; i <= s_.N_Ops && Slot(n_symm_ + i) < s_.Sym_Ops.size(); ++i) {
      const Sym_Op_Type& op = s_.Sym_Ops[Slot(i)];
      Sym_Op_Type& image = s_.Sym_Ops[Slot(n_symm_ + i)];
      image.Rotation = Negated(op.Rotation);
      const Real_Vector_3& t = op.Translation;
      // Brings the negated translation back into one cell: (0, 0.25, 0.5) becomes (0, 0.75, 0.5).
      image.Translation = Reduce_Mod_One(Real_Vector_3{-t[0], -t[1], -t[2]});
      Sym_Op_To_Text(image.Rotation, image.Translation, s_.Sym_Op_Texts[Slot(n_symm_ + i)], Mag_Op_Text_Length);
      for (int32_t j = 1; j <= s_.N_MSym && Slot(n_symm_ + i) < s_.MSym_Ops.size(); ++j) {
        MSym_Op_Type m = s_.MSym_Ops[Slot(i)][Slot(j)];
        // With code 1 the image has its magnetic rotation and phase negated. After a magcent line
        // the code is 2 and the image takes both unchanged.
        if (s_.Mag_Centrosymmetry == 1) {
          m.Rot = Negated(m.Rot);
          m.Phase = -m.Phase;
        }
        s_.MSym_Ops[Slot(n_symm_ + i)][Slot(j)] = m;
      }
    }
  }

  s_.Lattice_Vectors = {};
  const float third = 1.0f / 3.0f;
  // A block without a lattice symbol is treated as primitive, and so is a letter not listed below.
  const char letter = s_.Lattice_Symbol.empty() ? 'P' : s_.Lattice_Symbol[0];
  std::vector<Real_Vector_3> centrings;
  switch (letter) {
    case 'A': centrings = {{0, 0.5f, 0.5f}}; break;
    case 'B': centrings = {{0.5f, 0, 0.5f}}; break;
    case 'C': centrings = {{0.5f, 0.5f, 0}}; break;
    case 'I': centrings = {{0.5f, 0.5f, 0.5f}}; break;
    case 'R': centrings = {{2 * third, third, third}, {third, 2 * third, 2 * third}}; break;
    case 'F': centrings = {{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}; break;
    default: break;
  }
  // The zero vector is counted too and keeps the first place, so the centrings are copied from the
  // second on. F has three centrings and gives 4.
  s_.N_Lattice_Vectors = static_cast<int32_t>(centrings.size()) + 1;
  std::copy(centrings.begin(), centrings.end(), s_.Lattice_Vectors.begin() + 1);
  // Four operators with an F lattice give 16, or 32 when centrosymmetric. A code other than 1 and
  // 2 leaves the multiplicity as it was.
  if (s_.Centrosymmetry == 1) s_.Multiplicity = s_.N_Ops * s_.N_Lattice_Vectors;
  else if (s_.Centrosymmetry == 2) s_.Multiplicity = 2 * s_.N_Ops * s_.N_Lattice_Vectors;

  // Passing a non-null pointer makes the group mandatory: without a shubnikov line the call ends
  // in an error, although the structure is already filled.
  if (shubnikov != nullptr) {
    if (shubnikov_given_) *shubnikov = work_;
    else Set_Magnetic_Symmetry_Error(" Shubnikov Group has not been provided ");
  }
}

void Qkd_Reader::Read(int32_t& first, int32_t& last, Shubnikov_Group_Type* shubnikov) {
  if (!Find_Block(first, last)) return;
  Count_And_Allocate();
  // The two marker lines are left out. Read_Line may move `k` forward over a whole run.
  for (int32_t k = start_ + 1; k < end_; ++k) {
    if (Stored(k).empty()) continue;
    // After the first error Complete is not run, so operators, counts and multiplicity are left
    // unfinished.
    if (!Read_Line(k)) return;
  }
  Complete(shubnikov);
}

}  // namespace

// Entry point for callers. There is no return value, so they must look at the magnetic-symmetry
// error state before using the results, which are reset even when no block is found.
void READN_SET_MAGNETIC_STRUCTURE_QKD(const File_Lines_Type& lines, int32_t& first, int32_t& last,
                                      MagSymm_k_Type& structure, Magnetic_Atom_Site_List_Type& atoms,
                                      Shubnikov_Group_Type* shubnikov, Magnetic_Domain_Type* domains,
                                      const Cell_Type* cell) {
  structure = MagSymm_k_Type{};
  atoms = Magnetic_Atom_Site_List_Type{};
  if (shubnikov != nullptr) *shubnikov = Shubnikov_Group_Type{};
  if (domains != nullptr) {
    // Reset to zeros; the reader gives the defaults once the block is found.
    *domains = Magnetic_Domain_Type{};
    domains->N_Domains = 0;
    domains->Dom_Rot[0] = {};
    domains->Populations[0] = {0, 0};
  }
  // An error left by an earlier call must go first, since Read_Shubnikov tests this state and
  // would stop on it.
  Clear_Magnetic_Symmetry_Error();
  Qkd_Reader reader(lines, structure, atoms, domains, cell);
  reader.Read(first, last, shubnikov);
}

}  // namespace orvl
