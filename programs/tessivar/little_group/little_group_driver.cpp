// little_group_driver.cpp
// The little group of one propagation vector: the coset representatives that leave k
// invariant modulo the reciprocal lattice of the centred cell, the chain of generators
// (proper ones first, preferring diagonal, threefold and twofold rotations, then one improper
// one), the irreps of the chain, their listing and the table the rest of the program reads.
#include <cmath>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/tessivar/little_group/little_group_driver.hpp"

namespace tessivar {

namespace {

// Turns one k into a chain of groups and then into a table of irreps. Little_Group_Generators
// keeps the cosets that pass the k test, flags them, and greedily picks generators; Take_Generator
// appends the cosets of a pick to Gk and clears Free on the candidates now covered. Gen_Start
// records where each pick began, which is also the order of the group before it plus one.
// Little_Group_Driver needs the space group first, for the lattice symbol, then the chain, then
// the irreps, and finally copies the result out with phases changed from 24ths to turns.
struct Candidate_Flags {
  bool Diagonal = false, Threefold = false, Twofold = false, Free = false, Proper = false;
};

int32_t Trace(const Seitz_Matrix& s) { return s.M[0][0] + s.M[1][1] + s.M[2][2]; }

// Classifies by trace and determinant, which do not depend on the cell axes. Trace 0 takes both 3
// and -3, while trace -1 belongs to 2 and to -4, so the determinant is needed to keep only the
// twofold rotation.
Candidate_Flags Flags_Of(const Seitz_Matrix& s) {
  Candidate_Flags f;
  const int32_t t = Trace(s), d = Seitz_Determinant(s);
  f.Diagonal = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != j && s.M[i][j] != 0) f.Diagonal = false;
  f.Threefold = t == 0;
  f.Twofold = t == -1 && d == 1;
  f.Free = true;
  f.Proper = d > 0;
  return f;
}

/// The k test: kR - k is a reciprocal-lattice vector of the centred lattice.
bool Leaves_K_Invariant(const Seitz_Matrix& s, const std::array<float, 3>& K,
                        const std::string& lattice) {
  std::array<int32_t, 3> n{};
  for (int32_t j = 1; j <= 3; ++j) {
    const float d = static_cast<float>(s.Rot(1, j)) * K[0] + static_cast<float>(s.Rot(2, j)) * K[1] +
                    static_cast<float>(s.Rot(3, j)) * K[2] - K[j - 1];
    n[j - 1] = static_cast<int32_t>(std::lround(d));
    // A component that is not an integer within 0.0001 ends the test: k = 0.25 under the inversion
    // gives d = -0.5, which is 0.5 away from its rounded value.
    if (std::fabs(d - static_cast<float>(n[j - 1])) >= 0.0001f) return false;
  }
  // The centring letter is the second character of the symbol. A shorter symbol gives a blank,
  // which adds no condition.
  const char c = lattice.size() > 1 ? lattice[1] : ' ';
  auto even = [](int32_t v) { return v % 2 == 0; };
  // A centred cell has fewer reciprocal-lattice vectors than its primitive counterpart, so integer
  // components are not enough: each centring translation must also give an integer product with n.
  // For A, (0, 1/2, 1/2) requires n[1] + n[2] to be even.
  switch (c) {
    case 'A': return even(n[1] + n[2]);
    case 'B': return even(n[0] + n[2]);
    case 'C': return even(n[0] + n[1]);
    default: break;
  }
  if (orvl::Trim_Text(lattice) == "HR") return (-n[0] + n[1] + n[2]) % 3 == 0;
  // Two conditions are enough for F, since the third, n[0] + n[2] even, follows from them.
  if (c == 'F') return even(n[0] + n[1]) && even(n[1] + n[2]);
  if (c == 'I') return even(n[0] + n[1] + n[2]);
  return true;
}

// The candidates stay in coset order with the identity first; Gk holds the same rotations in the
// order of the chain. Inversion is a candidate number, 0 when there is none.
struct Chain_Type {
  Operator_List Candidates = Make_Operator_List("candidate list", 1, Max_Group_Ops);
  std::vector<Candidate_Flags> Flags;  // candidate n at Flags[n - 1]
  int32_t Ngk = 0;
  int32_t Inversion = 0;
  Operator_List Gk = Make_Operator_List("Gk list", 1, 50);
  Numbered_Table<int32_t, 1> Gen_Start{"Gen_Start", {0}, {Max_Group_Ops}};
  int32_t Ngen = 0, Ngen_Chosen = 0;
};

Candidate_Flags& Flag(Chain_Type& c, int32_t n) { return c.Flags.at(static_cast<std::size_t>(n - 1)); }

// On entry count is the next free position of Gk, and on return it is again the order plus one.
// Adding a twofold rotation to the bare identity moves it from 2 to 3 and records start 2.
void Take_Generator(Chain_Type& c, int32_t cand, int32_t& count) {
  ++c.Ngen;
  c.Gen_Start(c.Ngen) = count;
  const int32_t old = count;
  Add_Generator_Cosets(c.Gk, c.Candidates(cand), count, count);
  for (int32_t m = 2; m <= c.Ngk; ++m)
    for (int32_t e = old - 1; e <= count - 1; ++e)
      if (Op_Block_Equal(3, c.Candidates, m, c.Gk, e)) Flag(c, m).Free = false;
}

bool Criterion(const Candidate_Flags& f, int32_t which) {
  switch (which) {
    case 0: return f.Diagonal;
    case 1: return f.Threefold;
    case 2: return f.Twofold;
    default: return f.Free;
  }
}

void Little_Group_Generators(int32_t Lun, const std::array<float, 3>& K, const std::string& Label,
                             const std::string& lattice, int32_t Ncos, const Operator_List& Cosets,
                             Chain_Type& c) {
  c.Candidates(1) = Seitz_Identity();
  // The identity keeps Free false, and its entry keeps Flags in step with Candidates.
  c.Flags.assign(1, Candidate_Flags{});
  c.Flags[0].Diagonal = true;
  c.Flags[0].Proper = true;
  c.Ngk = 1;
  c.Inversion = 0;
  (void)orvl::Write_Record(Lun, " THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " +
                                    Label.substr(0, std::min<std::size_t>(2, Label.size())));
  (void)orvl::Write_Record(Lun, "");
  for (int32_t i = 2; i <= Ncos; ++i) {
    if (!Leaves_K_Invariant(Cosets(i), K, lattice)) continue;
    ++c.Ngk;
    c.Candidates(c.Ngk) = Cosets(i);
    c.Flags.push_back(Flags_Of(Cosets(i)));
    if (Trace(Cosets(i)) == -3 && Seitz_Determinant(Cosets(i)) == -1) c.Inversion = c.Ngk;
  }
  c.Gk.Clear();
  c.Gk(1) = Seitz_Identity();
  c.Gen_Start(0) = 1;
  int32_t count = 2;
  c.Ngen = 0;
  // The order of the passes shapes the chain, because the irreps engine accepts only steps of
  // index 2 or 3. For the rotations of a cube on its axes, two diagonal twofold rotations give
  // orders 2 and 4, a threefold one gives 12 and a further twofold one 24.
  for (int32_t which = 0; which < 4; ++which)
    for (int32_t m = 2; m <= c.Ngk; ++m) {
      const Candidate_Flags& f = Flag(c, m);
      // Free is read afresh for each candidate, since an earlier pick in the same pass may have
      // covered it.
      if (Criterion(f, which) && f.Free && f.Proper) Take_Generator(c, m, count);
    }
  // All proper candidates are covered by now, so a shortfall means improper ones. They make up
  // half of the group, and one of them completes it with a step of index 2. The inversion is
  // preferred when present.
  if (count - 1 != c.Ngk) {
    int32_t chosen = c.Inversion;
    for (int32_t which = 0; which < 4 && chosen == 0; ++which)
      for (int32_t m = 2; m <= c.Ngk && chosen == 0; ++m)
        if (Criterion(Flag(c, m), which) && Flag(c, m).Free) chosen = m;
    if (chosen != 0) Take_Generator(c, chosen, count);
  }
  // Taken before the placeholder below, so that 0 still tells Little_Group_Irreps that the group
  // is trivial, while the listing shows the identity as its one generator.
  c.Ngen_Chosen = c.Ngen;
  if (c.Ngen == 0) {
    c.Ngen = 1;
    c.Gen_Start(1) = 1;
  }
  if (c.Ngen > 1)
    (void)orvl::Unit_Write(Lun, "(A,A,I1,A)", " The little group can ", "be generated from the following ",
                           c.Ngen, " elements:-");
  else
    (void)orvl::Write_Record(Lun, " The little group can be generated from the following elements: ");
  (void)orvl::Write_Record(Lun, "");
  for (int32_t n = 1; n <= c.Ngen; ++n)
    (void)orvl::Unit_Write(Lun, "(A,I1,A,A)", "  => GENk(", n, "): ",
                           orvl::Trim_Text(Seitz_Text(c.Gk(c.Gen_Start(n)), 40)));
}

}  // namespace

// The matrix tables are large: 48 x 48 x 24 x 48 is about 2.65 million values in each of the two,
// so the record is better reused than copied.
Irreps_Table_Type::Irreps_Table_Type()
    : Op_Label("Op_Label", {1}, {Max_Group_Ops}),
      Op_Rot("Op_Rot", {1, 1, 1}, {3, 3, Max_Group_Ops}),
      Op_Trans("Op_Trans", {1, 1}, {3, Max_Group_Ops}),
      Op_Phase("Op_Phase", {1}, {Max_Group_Ops}),
      Dim_Ir("Dim_Ir", {1}, {Max_Table_Irreps}),
      Chi_Mod("Chi_Mod", {1, 1}, {Max_Table_Irreps, Max_Group_Ops}),
      Chi_Phase("Chi_Phase", {1, 1}, {Max_Table_Irreps, Max_Group_Ops}),
      Mat_Mod("Mat_Mod", {1, 1, 1, 1}, {Max_Table_Dim, Max_Table_Dim, Max_Table_Irreps, Max_Group_Ops}),
      Mat_Phase("Mat_Phase", {1, 1, 1, 1}, {Max_Table_Dim, Max_Table_Dim, Max_Table_Irreps, Max_Group_Ops}) {}

void Little_Group_Driver(int32_t Lun, const std::array<float, 3>& K, const std::string& Label,
                         const std::string& Spg_Text, bool Gen_Given,
                         const std::optional<std::string>& Spg_Symbol, orvl::Space_Group_Type& SpG,
                         Irreps_Table_Type& Table) {
  Little_Group_Work_Type w;  // zeroed, with the unit irrep of the trivial group
  Chain_Type c;
  (void)orvl::Write_Record(Lun, "  ");
  (void)orvl::Write_Record(Lun, "  ");
  int32_t ncos = 0;
  Operator_List cosets = Make_Operator_List("coset list", 1, Max_Group_Ops);
  Get_Coset_Representatives(Lun, Spg_Text, Gen_Given, Spg_Symbol, SpG, ncos, cosets);
  const std::string lattice_as_stored = orvl::Pad_Text(SpG.Lattice_Symbol, 2);
  (void)orvl::Write_Record(Lun, "  ");
  (void)orvl::Write_Record(Lun, " => The lattice symbol is " + lattice_as_stored);
  // The centring test compares capital letters; the listing above keeps the symbol as stored.
  const std::string lattice = orvl::Upper_Case(lattice_as_stored);
  (void)orvl::Write_Record(Lun, "  ");
  (void)orvl::Write_Record(Lun, "  ");
  (void)orvl::Write_Record(Lun, "  The conventional k-vector is");
  (void)orvl::Unit_Write(Lun, "(3(3X,F9.5))", K[0], K[1], K[2]);
  (void)orvl::Write_Record(Lun, "  ");
  Little_Group_Generators(Lun, K, Label, lattice, ncos, cosets, c);
  int32_t nops = 0, set = 1;
  Little_Group_Irreps(w, K, c.Gen_Start, c.Ngen, c.Ngk, c.Ngen_Chosen, c.Gk, nops, set);
  if (nops != c.Ngk)
    throw Tessivar_Error(" => The generators of the little group give " + std::to_string(nops) +
                         " operators instead of " + std::to_string(c.Ngk));
  (void)orvl::Write_Record(Lun, "");
  (void)orvl::Write_Record(Lun, " REPRESENTATIVE ELEMENTS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " +
                                    Label.substr(0, std::min<std::size_t>(2, Label.size())));
  (void)orvl::Write_Record(Lun, "");
  for (int32_t n = 1; n <= nops; ++n)
    (void)orvl::Unit_Write(Lun, "(A,I2,A,A)", "  Operator of Gk Number(", n, "): ",
                           orvl::Trim_Text(Seitz_Text(c.Gk(n), 40)));
  // The two sets swap roles at every step, so the final irreps may be in either one and must be
  // read through set.
  Table.Nirreps = w.Num_Irreps(set);
  Table.Nops = nops;
  for (int32_t l = 1; l <= Table.Nirreps; ++l) Table.Dim_Ir(l) = w.Irrep_Dim(l, set);
  for (int32_t n = 1; n <= nops; ++n) {
    // Element 1 is the identity, so this is the phase of the operator's own translation: k = (0.5,
    // 0, 0) with a translation of 12/24 along the first axis gives 6 and is stored as 0.25.
    Table.Op_Phase(n) = Phase_K_Dot_T(K, c.Gk, n, c.Gk, 1) / 24.0f;
    for (int32_t i = 1; i <= 3; ++i) {
      for (int32_t j = 1; j <= 3; ++j) Table.Op_Rot(i, j, n) = c.Gk(n).Rot(i, j);
      Table.Op_Trans(i, n) = static_cast<float>(c.Gk(n).Trans(i)) / 24.0f;
    }
    Table.Op_Label(n) = orvl::Fortran_Write("(A,I2,A)", "SYMM_K(", n, ")");
    for (int32_t l = 1; l <= Table.Nirreps; ++l) {
      Table.Chi_Mod(l, n) = w.Char_Mod(l, n, set);
      Table.Chi_Phase(l, n) = w.Char_Phase(l, n, set) / 24.0f;
      // The full engine block is copied whatever the dimension of the irrep. Only the leading
      // Dim_Ir(l) rows and columns belong to it, and entries beyond Nirreps, Nops or this block
      // keep what the caller's table held.
      for (int32_t i = 1; i <= Max_Set_Dim; ++i)
        for (int32_t j = 1; j <= Max_Set_Dim; ++j) {
          Table.Mat_Mod(i, j, l, n) = w.Irrep_Mod(i, j, l, n, set);
          Table.Mat_Phase(i, j, l, n) = w.Irrep_Phase(i, j, l, n, set) / 24.0f;
        }
    }
  }
}

}  // namespace tessivar
