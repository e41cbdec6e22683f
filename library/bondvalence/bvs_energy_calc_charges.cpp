// bvs_energy_calc_charges.cpp
// Formal charges of the atoms of a structure: the content of the cell and its
// distinct sites, the elements with their anion candidates, the first neighbours
// that tell anions from cations, the valence list of each element, the neutral
// combinations of valences (or mixed-valence candidates), their penalties and Ewald
// energies, and the charges of the best solutions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/atoms/structure_geometry.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/math/general_maths.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {
namespace {

/// A failure of the formal-charge search: its message ends the call.
struct Charges_Failure {
  std::string Message;
};

// One entry for each distinct chemical symbol, in order of first appearance.
// Elements_And_Candidates only creates the entry; Element_Valences fills it once the kinds are
// known. Its number elsewhere is its index plus one.
struct Element_Entry {
  std::string Symbol;            // 2 characters
  int32_t Z = 0;
  int32_t Kind = 1;              // +1 cation, -1 anion
  // Not empty once Element_Valences has run: an element without a reported valence of its sign
  // gets the single value 0.
  std::vector<int32_t> Val;      // candidate valences
  // Penalties stops its distance search at the first zero, so the values that matter must come
  // before any zero.
  std::array<int32_t, 8> Usual{};
};

/// The working data of one call.
struct Charges_Work {
  int32_t Lun = Std_Output_Unit;
  int32_t Ncell = 0;
  // Atom i owns Mult consecutive entries, placed after those of all earlier atoms. Loops that walk
  // this list keep a running entry counter instead of storing offsets.
  std::vector<Atom_Vector> Cell_Pos;       // cell entries, grouped by atom
  std::vector<int32_t> Cell_Site;          // site (from 1) of each entry
  std::vector<Atom_Vector> Site_Pos;
  // Sum of Occ over the entries that fall on the site; Energies divides by it to average the
  // charges of a shared site.
  std::vector<float> Site_Occ;
  std::vector<int32_t> Element_Of;         // per atom, from 1
  std::vector<int32_t> Candidate;          // per atom, 0 or -1
  std::vector<int32_t> Neighbour;          // per atom, from 1
  std::vector<int32_t> Kind;               // per atom
  std::vector<Element_Entry> Elements;
};

void Line(const Charges_Work& w, std::string_view text) { (void)Write_Record(w.Lun, text); }
template <class... A>
void Line(const Charges_Work& w, std::string_view format, const A&... args) {
  (void)Unit_Write(w.Lun, format, args...);
}
std::string Lab(const Atom_Site_Type& a) { return Pad_Text(a.Label, 20); }

// Takes slot and atomic number counted from 1 and shifts both to the indices from 0 of the table.
int32_t Reported(int32_t slot, int32_t z) { return Reported_Valences(slot - 1, z - 1); }

void Banner(const Charges_Work& w, const Space_Group_Type& spg) {
  Line(w, "(/,/,6(A,/))", "             ============================", "             ====== FORMAL CHARGES ======",
       "             ============================", "    ***********************************************",
       "    *  Formal charges from  *.qkd or *.cif files  *", "    ***********************************************");
  Line(w, "(A,/)", " ");
  Line(w, "(A,I3)", "    Space Group Number: ", spg.Number);
  Line(w, "(A,A,/)", "    Space Group Symbol: ", Pad_Text(spg.HM_Symbol, 20));
}

/// Steps 5 and 6: the positions of the cell and the distinct sites.
void Cell_Content(Charges_Work& w, const Space_Group_Type& spg, const Atom_Site_List_Type& a) {
  for (const auto& at : a.Atoms) {
    int32_t mult = 0;
    std::vector<Real_Vector_3> orbit;
    Site_Orbit(at.Pos, spg, mult, orbit);
    // The later loops walk Cell_Pos by the stored Mult, so a generated orbit of another length
    // would shift the entries of every following atom.
    if (mult != at.Mult) throw Charges_Failure{"Error in multiplicities. Check space group (or increase epsg)"};
    w.Ncell += at.Mult;
    for (int32_t k = 0; k < mult; ++k) w.Cell_Pos.push_back(orbit[static_cast<std::size_t>(k)]);
  }
  std::size_t entry = 0;
  for (const auto& at : a.Atoms)
    for (int32_t m = 0; m < at.Mult; ++m, ++entry) {
      const Atom_Vector& x = w.Cell_Pos[entry];
      int32_t site = 0;
      for (std::size_t s = 0; s < w.Site_Pos.size() && site == 0; ++s) {
        const Atom_Vector& y = w.Site_Pos[s];
        if (std::fabs(x[0] - y[0]) < 0.01f && std::fabs(x[1] - y[1]) < 0.01f && std::fabs(x[2] - y[2]) < 0.01f)
          site = static_cast<int32_t>(s + 1);
      }
      // A new site starts with zero occupancy, so the addition below serves both a new site and
      // one found earlier. Sites are numbered in order of first appearance.
      if (site == 0) {
        w.Site_Pos.push_back(x);
        w.Site_Occ.push_back(0.0f);
        site = static_cast<int32_t>(w.Site_Pos.size());
      }
      w.Cell_Site.push_back(site);
      w.Site_Occ[static_cast<std::size_t>(site - 1)] += at.Occ;
    }
}

/// Two fractional positions that differ by a lattice translation, within 0.01 per axis.
bool Same_Point(const Atom_Vector& x, const Atom_Vector& y) {
  // The nearest integer is removed from each difference. For 0.998 and 0.001 the difference 0.997
  // becomes -0.003, so the two positions match across the cell edge.
  for (std::size_t k = 0; k < 3; ++k) {
    const float d = x[k] - y[k];
    if (std::fabs(d - std::round(d)) >= 0.01f) return false;
  }
  return true;
}

/// Atoms of the list that fall on the same positions after symmetry and fill them more
/// than once (an atom listed twice, or every position of the cell listed as an atom): each
/// such group is named on the listing, and all of them in the warning of the call. The
/// charges count every atom of such a group.
void Coinciding_Atoms(const Charges_Work& w, const Space_Group_Type& spg, const Atom_Site_List_Type& a) {
  const std::size_t n = a.Atoms.size();
  // Group of each atom: the first atom of the list that it coincides with.
  std::vector<std::size_t> group(n);
  std::size_t first_entry = 0;
  // Only the first position of atom i is compared with the full orbits of the earlier atoms. That
  // is enough because two orbits of one space group either coincide or have no point in common.
  for (std::size_t i = 0; i < n; ++i) {
    group[i] = i;
    std::size_t entry = 0;
    for (std::size_t j = 0; j < i && group[i] == i; ++j) {
      // Both loops end at the first match, since group[i] then differs from i. Taking group[j]
      // rather than j joins chains: if atom 2 meets atom 1, and atom 1 already belongs to atom 0,
      // atom 2 goes to group 0 as well.
      for (int32_t m = 0; m < a.Atoms[j].Mult && group[i] == i; ++m)
        if (Same_Point(w.Cell_Pos[entry + static_cast<std::size_t>(m)], w.Cell_Pos[first_entry]))
          group[i] = group[j];
      entry += static_cast<std::size_t>(a.Atoms[j].Mult);
    }
    first_entry += static_cast<std::size_t>(a.Atoms[i].Mult);
  }
  // Occupancies are stored as fractions of the general position: an atom's share of its
  // site is Occ x (general multiplicity) / Mult. Atoms that share a site by halves (a mixed
  // site) fill it once.
  const auto general = static_cast<float>(std::max(spg.Multiplicity, 1));
  std::string summary;
  for (std::size_t g = 0; g < n; ++g) {
    std::string names;
    int32_t members = 0;
    float occ = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      if (group[i] != g) continue;
      ++members;
      names += (names.empty() ? "" : ", ") + Trim_Text(a.Atoms[i].Label);
      // With a general multiplicity of 8 and Mult 4, an atom that fills its site has Occ 0.5, and
      // 0.5 x 8 / 4 gives 1. Two such atoms give 2 and are reported; two with Occ 0.25 give 1 and
      // are not.
      if (a.Atoms[i].Mult > 0) occ += a.Atoms[i].Occ * general / static_cast<float>(a.Atoms[i].Mult);
    }
    // A group of one is an ordinary atom. The margin of 0.01 keeps rounding in the occupancies
    // from reporting a site that is filled exactly once.
    if (members < 2 || occ <= 1.01f) continue;
    Line(w, "(A,A,A,F6.2,A)", " => Warning! Atoms ", names, " coincide after symmetry: their sites hold", occ,
         " atoms each, and each atom counts in the charges");
    summary += (summary.empty() ? "" : "; ") + names;
  }
  if (summary.empty()) return;
  Line(w, "");
  Set_Charges_Warning(" => Warning! Atoms that coincide after symmetry, each counted in the charges: " + summary);
}

/// Step 7: the elements of the atoms and the anion candidates.
void Elements_And_Candidates(Charges_Work& w, Atom_Site_List_Type& a) {
  // The symbol and valence tables must be set before the loop below reads them through
  // Get_Chem_Symbol and Reported.
  Set_Chem_Info();
  Set_Reported_Valences();
  Set_Usual_Valences();
  const std::size_t n = a.Atoms.size();
  w.Element_Of.assign(n, 0);
  w.Candidate.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    auto& at = a.Atoms[i];
    // The symbol is both the input and an output of the next call, so the input is passed as a
    // separate string.
    const std::string copy = at.Chem_Symbol;
    Get_Chem_Symbol(copy, at.Chem_Symbol, at.Atomic_Z);
    // The atomic number less one is used as a table index from here on, so a value outside the
    // range has to end the call before the first lookup.
    if (at.Atomic_Z < 1 || at.Atomic_Z > N_Valence_Elements)
      throw Charges_Failure{" => Error! The element of atom " + Trim_Text(at.Label) +
                            " is not one of the 108 elements of the oxidation-state tables"};
    // Atoms of one element share the number given to the first of them. The comparison uses the
    // symbols returned by Get_Chem_Symbol, since all earlier atoms have already been through it.
    for (std::size_t j = 0; j < i && w.Element_Of[i] == 0; ++j)
      if (a.Atoms[j].Chem_Symbol == at.Chem_Symbol) w.Element_Of[i] = w.Element_Of[j];
    // One negative reported valence in any of the 11 slots is enough to make the atom an anion
    // candidate; the final kind is settled in Assign_Kinds.
    for (int32_t s = 1; s <= 11; ++s)
      if (Reported(s, at.Atomic_Z) < 0) w.Candidate[i] = -1;
    if (w.Element_Of[i] == 0) {
      w.Elements.emplace_back();
      w.Element_Of[i] = static_cast<int32_t>(w.Elements.size());
    }
  }
  Line(w, "(A,I2,/)", " => Number of elements found: ", static_cast<int32_t>(w.Elements.size()));
  Line(w, "(A,/)", " => Searching ions that can be anions....");
  for (const char* t : {"----------------", "Anion candidates", "----------------"}) Line(w, "(4X,A)", t);
  for (std::size_t i = 0; i < n; ++i) Line(w, "(4X,A4,9X,A)", Lab(a.Atoms[i]), w.Candidate[i] == -1 ? "YES" : " NO");
  Line(w, "(4X,A,/)", "----------------");
}

/// Step 10: the first neighbour of every atom.
void First_Neighbours(Charges_Work& w, const Space_Group_Type& spg, const Cell_Type& cell,
                      const Atom_Site_List_Type& a) {
  // The call leaves its neighbour table in Coordination_Info, which the loop below reads.
  Calc_Distances_And_Angles(4.0f, 0.0f, cell, spg, a);
  Line(w, "(A,/)", " => Computing first neighbor distance, needed to define cations and anions...");
  for (const char* t : {"-----------------------", "First neighbor distance", "-----------------------"})
    Line(w, "(4X,A)", t);
  const auto& ci = Coordination_Info;
  w.Neighbour.assign(a.Atoms.size(), 0);
  for (std::size_t i = 0; i < a.Atoms.size(); ++i) {
    float best = 1.0e8f;
    const auto col = static_cast<int32_t>(i);
    // An atom beyond the table's atom count gets no pass through this loop and ends in the error
    // below.
    for (int32_t j = 0; col < ci.Atom_Count && j < ci.Max_Neighbours; ++j) {
      const int32_t k = ci.Neighbour_Atom(j, col);
      // A zero atom number marks a slot without a neighbour. The strict comparison keeps the first
      // of several neighbours at the same distance.
      if (k != 0 && ci.Neighbour_Distance(j, col) < best) {
        best = ci.Neighbour_Distance(j, col);
        w.Neighbour[i] = k;
      }
    }
    // Assign_Kinds indexes atoms with this number less one, so a zero must not leave this
    // function.
    if (w.Neighbour[i] == 0)
      throw Charges_Failure{" => Error! Coordination for atom: " + Pad_Text(a.Atoms[i].Chem_Symbol, 2) +
                            " is zero. Increase Dmax!"};
    Line(w, "(4X,A4,2X,A4,7X,F6.3)", Lab(a.Atoms[i]), Lab(a.Atoms[static_cast<std::size_t>(w.Neighbour[i] - 1)]), best);
  }
  Line(w, "(4X,A,/)", "-----------------------");
}

/// Step 11: anions and cations, and the pairs of one kind.
void Assign_Kinds(Charges_Work& w, const Atom_Site_List_Type& a) {
  Set_Pauling_Electronegativity();
  const std::size_t n = a.Atoms.size();
  w.Kind.assign(n, 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (w.Candidate[i] == 0) continue;
    const auto nb = static_cast<std::size_t>(w.Neighbour[i] - 1);
    const double xn = Pauling_Electronegativity[static_cast<std::size_t>(a.Atoms[nb].Atomic_Z - 1)];
    const double xi = Pauling_Electronegativity[static_cast<std::size_t>(a.Atoms[i].Atomic_Z - 1)];
    // A candidate becomes an anion if its neighbour cannot be one, or is not more electronegative.
    // With O and S as candidates and first neighbours of each other, O (3.44) against S (2.58)
    // becomes the anion and S stays a cation. Two atoms of equal electronegativity both become
    // anions, which the pair check below rejects.
    if (w.Candidate[nb] == 0 || xn <= xi) w.Kind[i] = -1;
  }
  Line(w, "(A,/)", " => Anion / Cation assignment....");
  for (const char* t : {"----------------", "Anions / Cations", "----------------"}) Line(w, "(4X,A)", t);
  for (std::size_t i = 0; i < n; ++i) Line(w, "(4X,A4,6X,A)", Lab(a.Atoms[i]), w.Kind[i] == 1 ? "CATION" : " ANION");
  Line(w, "(4X,A,/)", "----------------");
  // Every offending pair is listed before the failure is thrown, so one run shows them all.
  bool pairs = false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto nb = static_cast<std::size_t>(w.Neighbour[i] - 1);
    if (w.Kind[i] != w.Kind[nb]) continue;
    pairs = true;
    Line(w, "(A)", " => Error! The pair " + Trim_Text(a.Atoms[i].Label) + "-" + Trim_Text(a.Atoms[nb].Label) +
                       (w.Kind[i] == 1 ? " is a CATION-CATION pair" : " is an ANION-ANION pair"));
  }
  if (pairs)
    throw Charges_Failure{
        " => Error in first-neighbor:  Cation-Cation or Anion-Anion first-neighbor pairs have been found"};
}

/// Steps 12 and 13: the element table, its check and the valences of each element.
void Element_Valences(Charges_Work& w, const Atom_Site_List_Type& a) {
  bool mixed = false;
  for (std::size_t k = 0; k < w.Elements.size(); ++k) {
    // The atom count serves as the mark for "no atom of this element seen yet". The first atom
    // found then sets symbol, atomic number and kind, and the others are compared with it.
    std::size_t first = a.Atoms.size();
    for (std::size_t i = 0; i < a.Atoms.size(); ++i) {
      if (w.Element_Of[i] != static_cast<int32_t>(k + 1)) continue;
      if (first == a.Atoms.size()) {
        first = i;
        auto& e = w.Elements[k];
        e.Symbol = Pad_Text(a.Atoms[i].Chem_Symbol, 2);
        e.Z = a.Atoms[i].Atomic_Z;
        e.Kind = w.Kind[i];
      } else if (w.Kind[i] != w.Kind[first]) {
        mixed = true;
        Line(w, "(2(A,I4),A)", " => Error! Atom ", static_cast<int32_t>(first + 1), " and Atom ",
             static_cast<int32_t>(i + 1), " must be both cations or anions");
      }
    }
  }
  if (mixed) throw Charges_Failure{" => Error in element:  Cations and anions found for an element"};
  for (auto& e : w.Elements) {
    // The reported list is read up to its first zero, and only the valences whose sign agrees with
    // the kind of the element are kept.
    for (int32_t s = 1; s <= 11 && Reported(s, e.Z) != 0; ++s) {
      const int32_t v = Reported(s, e.Z);
      if ((e.Kind == 1 && v > 0) || (e.Kind == -1 && v < 0)) e.Val.push_back(v);
    }
    // The single zero keeps the product of list lengths in Search_Charges from becoming zero and
    // gives Integer_Combinations a value to read.
    if (e.Val.empty()) e.Val.push_back(0);
    for (int32_t s = 0; s < 8; ++s) e.Usual[static_cast<std::size_t>(s)] = Usual_Valences(s, e.Z - 1);
  }
  Line(w, "(A,/)", " => Extracting valences from Oxidation States Table....");
  for (const char* t : {"----------------------------------------------", "Ion, Usual / (Reported) valences",
                        "----------------------------------------------"})
    Line(w, "(4X,A)", t);
  for (auto& e : w.Elements) {
    // Oxygen keeps only the first valence of its list, which also removes a factor from the number
    // of combinations. The list has at least one entry here, so the resize can only shorten it.
    if (e.Z == 8) e.Val.resize(1);
    std::string line = Fortran_Write("(4X,A4)", e.Symbol);
    for (int32_t v : e.Val) {
      const bool usual = std::find(e.Usual.begin(), e.Usual.end(), v) != e.Usual.end();
      // Each valence takes 6 columns: "   v " when usual, "  (v)" otherwise.
      line += usual ? Fortran_Write("(3X,I2)", v) + " " : Fortran_Write("(2X,A1,I2,A1)", "(", v, ")");
    }
    Line(w, line);
  }
  Line(w, "(4X,A,/)", "----------------------------------------------");
}

// ---------------------------------------------------------------------------
// Charge combinations and selection
// ---------------------------------------------------------------------------

/// Candidate solutions: the valence of every element (column-wise), with penalty,
/// number of unusual valences and energy.
struct Solutions {
  // Number of values per solution; it must be set before the first Add, because every offset into
  // S is computed from it.
  std::size_t NElem = 0;
  std::vector<float> S;          // NElem values per solution
  std::vector<int32_t> Pen, Unusual;
  std::vector<double> E;
  // With 3 elements and 12 stored values there are 4 solutions.
  std::size_t Count() const { return NElem == 0 ? Pen.size() : S.size() / NElem; }
  // Appends a copy of NElem values, with zero penalty and energy to be filled in later. The column
  // must not point into S of the same object, since the insertion may move that storage.
  void Add(const float* column) {
    S.insert(S.end(), column, column + NElem);
    Pen.push_back(0);
    Unusual.push_back(0);
    E.push_back(0.0);
  }
  float Value(std::size_t k, std::size_t s) const { return S[s * NElem + k]; }
  // Exchanges all four records together so that they keep describing the same solution. The two
  // indices must differ, because the swapped ranges may not overlap.
  void Swap(std::size_t s, std::size_t t) {
    std::swap_ranges(S.begin() + static_cast<std::ptrdiff_t>(s * NElem),
                     S.begin() + static_cast<std::ptrdiff_t>((s + 1) * NElem),
                     S.begin() + static_cast<std::ptrdiff_t>(t * NElem));
    std::swap(Pen[s], Pen[t]);
    std::swap(Unusual[s], Unusual[t]);
    std::swap(E[s], E[t]);
  }
};

// Decides which elements may take a balancing valence in Mixed_Valences and how many such elements
// Search_Charges allows for in its size limit. Both must use the same test for the limit to hold.
bool Transition_Or_Rare_Earth(int32_t z) {
  return (z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 57 && z <= 80) || z >= 89;
}

/// Sum over the atoms of valence x occupancy for the valences of one column.
float Charge_Sum(const Charges_Work& w, const Atom_Site_List_Type& a, const float* column, int32_t skip = 0) {
  // Occ is a fraction of the general position and so already contains the multiplicity of the
  // site; Mult must not enter the sum again. Element numbers start at 1, so the default skip of 0
  // leaves none out.
  float q = 0.0f;
  for (std::size_t i = 0; i < a.Atoms.size(); ++i)
    if (w.Element_Of[i] != skip) q += column[w.Element_Of[i] - 1] * a.Atoms[i].Occ;
  return q;
}

/// Step 2: every combination of one valence per element (the last element turning
/// fastest); the neutral ones become solutions. Returns the trial matrix.
std::vector<float> Integer_Combinations(const Charges_Work& w, const Atom_Site_List_Type& a, int64_t ncomb,
                                        Solutions& sol) {
  const std::size_t ne = w.Elements.size();
  // The matrix holds one column for each combination, so the caller has to limit ncomb before this
  // allocation.
  std::vector<float> t(ne * static_cast<std::size_t>(ncomb));
  std::vector<std::size_t> c(ne, 0);
  for (int64_t u = 0; u < ncomb; ++u) {
    float* col = t.data() + static_cast<std::size_t>(u) * ne;
    for (std::size_t k = 0; k < ne; ++k) col[k] = static_cast<float>(w.Elements[k].Val[c[k]]);
    // The sum is in floating point, hence a tolerance instead of a test for zero. Valence 4 with
    // Occ 0.125 and valence -2 with Occ 0.25 give 0.5 - 0.5, which is neutral.
    if (std::fabs(Charge_Sum(w, a, col)) < 0.0001f) sol.Add(col);
    // Works like an odometer: the last index advances, and one that passes its end returns to zero
    // and carries to the element before it. Lists of 2 and 3 valences run (0,0), (0,1), (0,2),
    // (1,0) and so on.
    for (std::size_t k = ne; k-- > 0;) {
      if (++c[k] < w.Elements[k].Val.size()) break;
      c[k] = 0;
    }
  }
  return t;
}

/// Step 3: one transition or rare-earth element at a time takes the valence that
/// balances the others.
void Mixed_Valences(const Charges_Work& w, const Atom_Site_List_Type& a, const std::vector<float>& t, int64_t ncomb,
                    Solutions& sol) {
  Line(w, "(A)", "    No solution found with integer valences ");
  Line(w, "(A)", "    Trying solutions with non-integer valences (mixed valence)");
  Line(w, "");
  const std::size_t ne = w.Elements.size();
  bool any = false;
  for (std::size_t k = 0; k < ne; ++k) {
    if (!Transition_Or_Rare_Earth(w.Elements[k].Z)) continue;
    // Set before the occupancy test, so that the two failures below tell a structure without such
    // an element from one whose elements of this type have no occupancy.
    any = true;
    float occ = 0.0f;
    for (std::size_t i = 0; i < a.Atoms.size(); ++i)
      if (w.Element_Of[i] == static_cast<int32_t>(k + 1)) occ += a.Atoms[i].Occ;
    if (occ == 0.0f) continue;  // no atom of the element carries charge: no candidate
    for (int64_t u = 0; u < ncomb; ++u) {
      // The column is copied because the trial matrix is used again for the next element. Columns
      // that differ only in the valence of element k become equal after the replacement, and each
      // of them is kept.
      std::vector<float> col(t.begin() + u * static_cast<int64_t>(ne), t.begin() + (u + 1) * static_cast<int64_t>(ne));
      // If the other elements sum to -0.5 and this one has a total occupancy of 0.1875, it
      // receives 0.5 / 0.1875 = 2.667.
      col[k] = -Charge_Sum(w, a, col.data(), static_cast<int32_t>(k + 1)) / occ;
      sol.Add(col.data());
    }
  }
  if (!any) throw Charges_Failure{" => No transition / earth-rare ion found. Unable to set charges"};
  if (sol.Count() == 0) throw Charges_Failure{" => No solution found. Unable to set charges"};
}

/// Step 4: penalty of every solution (in parallel; each iteration writes its own).
void Penalties(const Charges_Work& w, Solutions& sol) {
  const auto n = static_cast<int64_t>(sol.Count());
  const std::vector<Element_Entry>& el = w.Elements;
#pragma omp parallel for schedule(static)
  for (int64_t s = 0; s < n; ++s) {
    int32_t pen = 0, unusual = 0;
    for (std::size_t k = 0; k < el.size(); ++k) {
      const float v = sol.Value(k, static_cast<std::size_t>(s));
      const auto& u = el[k].Usual;
      // Exact comparison works here because small integers convert to float without error. A
      // fractional valence such as 2.667 matches none and counts as unusual.
      if (std::any_of(u.begin(), u.end(), [v](int32_t y) { return v == static_cast<float>(y); })) continue;
      ++unusual;
      // This value remains as the penalty if the element has no usual valence of its own sign.
      int32_t d = 100;
      for (int32_t y : u) {
        if (y == 0) break;
        if ((el[k].Kind == 1 && y > 0) || (el[k].Kind == -1 && y < 0))
          d = std::min(d, static_cast<int32_t>(std::fabs(v - static_cast<float>(y))));
      }
      pen += d;
    }
    sol.Pen[static_cast<std::size_t>(s)] = pen;
    sol.Unusual[static_cast<std::size_t>(s)] = unusual;
  }
}

/// Steps 7 and 9: neighbour exchanges while a later entry is strictly smaller.
template <class Less>
void Stable_Exchange_Sort(Solutions& sol, std::size_t first, std::size_t last, Less&& later_smaller) {
  // Passes repeat until one makes no exchange. The comparison must be strict: if it also accepted
  // equal entries, they would change places for ever. Equal entries keep their order.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t s = first; s + 1 < last; ++s)
      if (later_smaller(s, s + 1)) {
        sol.Swap(s, s + 1);
        swapped = true;
      }
  }
}

/// Step 8: the Ewald energy of each solution's site charges.
void Energies(const Charges_Work& w, const Cell_Type& cell, const Atom_Site_List_Type& a, Solutions& sol) {
  Line(w, "(A,/)", " => Computing energies...");
  Site_Charge_List sites;
  sites.Nsites = static_cast<int32_t>(w.Site_Pos.size());
  sites.Pos = w.Site_Pos;
  for (std::size_t s = 0; s < sol.Count(); ++s) {
    // Charges are accumulated with +=, so they start from zero for each solution; the positions
    // are the same for all and are set once.
    sites.Q.assign(w.Site_Pos.size(), 0.0f);
    std::size_t entry = 0;
    for (std::size_t i = 0; i < a.Atoms.size(); ++i)
      for (int32_t m = 0; m < a.Atoms[i].Mult; ++m, ++entry) {
        const auto site = static_cast<std::size_t>(w.Cell_Site[entry] - 1);
        // The site charge is the average weighted by occupancy. Valences 3 and 2, each with Occ
        // 0.25 on one site, give (0.75 + 0.5) / 0.5 = 2.5. A site with zero occupancy keeps charge
        // 0, which avoids the division.
        if (w.Site_Occ[site] != 0.0f)
          sites.Q[site] += a.Atoms[i].Occ * sol.Value(static_cast<std::size_t>(w.Element_Of[i] - 1), s) / w.Site_Occ[site];
      }
    Ewald_Energy(cell.Cr_Orth_cel, cell.Dir_Vol, sites, sol.E[s]);
  }
}

void Solution_Table(const Charges_Work& w, const Solutions& sol) {
  // The number of elements becomes a repeat count in the formats below; two elements give
  // "(2(5X,A4),A)".
  const std::string n = std::to_string(w.Elements.size());
  std::vector<std::string> symbols;
  for (const auto& e : w.Elements) symbols.push_back(e.Symbol);
  const std::string rule = "     " + std::string(9 * w.Elements.size(), '-') + "---------------------";
  Line(w, rule);
  Line(w, "(" + n + "(5X,A4),A)", symbols, "  Energy (eV/atom) Penalty");
  Line(w, rule);
  std::vector<float> row(w.Elements.size());
  for (std::size_t s = 0; s < sol.Count(); ++s) {
    for (std::size_t k = 0; k < row.size(); ++k) row[k] = sol.Value(k, s);
    Line(w, "(4X," + n + "(F5.2,4X),5X,F8.3,I9)", row, sol.E[s], sol.Pen[s]);
  }
  Line(w, rule);
  Line(w, "");
}

/// The search of charges after the valence lists are known.
void Search_Charges(const Charges_Work& w, const Cell_Type& cell, Atom_Site_List_Type& a) {
  Line(w, "(A,/)", " => Searching for combinations that fulfill the electroneutrality rule...");
  int64_t ncomb = 1;
  for (const auto& e : w.Elements) {
    ncomb *= static_cast<int64_t>(e.Val.size());
    // Leaving at the first excess keeps the product from growing on towards overflow; the exact
    // number is not needed to reject it.
    if (ncomb > Max_Charge_Combinations) break;
  }
  int64_t ntm = 0;
  for (const auto& e : w.Elements) ntm += Transition_Or_Rare_Earth(e.Z);
  // Mixed_Valences can add one column per combination for each transition or rare-earth element,
  // so the limit is applied to that product too, before anything is allocated. 200 combinations
  // with 3 such elements count as 600.
  if (ncomb > Max_Charge_Combinations || ncomb * std::max<int64_t>(ntm, 1) > Max_Charge_Combinations)
    throw Charges_Failure{" => Too many valence combinations (more than " + std::to_string(Max_Charge_Combinations) +
                          "). Unable to set charges"};
  Solutions sol;
  sol.NElem = w.Elements.size();
  const std::vector<float> t = Integer_Combinations(w, a, ncomb, sol);
  // Mixed_Valences either adds a solution or throws, so the minimum taken below has at least one
  // element to look at.
  if (sol.Count() == 0) Mixed_Valences(w, a, t, ncomb, sol);
  Penalties(w, sol);

  const int32_t min_pen = *std::min_element(sol.Pen.begin(), sol.Pen.end());
  // Counts solutions without unusual valences rather than those of penalty 0, since a truncated
  // distance can make the two differ.
  const auto nzero = static_cast<int32_t>(std::count(sol.Unusual.begin(), sol.Unusual.end(), 0));
  Line(w, "(4X,I10,A)", static_cast<int32_t>(sol.Count()), " solutions found");
  Line(w, "(4X,I10,A,/)", nzero, " solutions with usual formal charges (penalty = 0)");
  // Each remaining solution costs one Ewald sum, so a long list is cut to the lowest penalty
  // before the energies are computed.
  if (sol.Count() > 100) {
    Line(w, "(4X,A)", "number of solutions too large");
    Line(w, "(4X,A,/)", "work only with solutions with the minimum penalty");
    Solutions kept;
    kept.NElem = sol.NElem;
    for (std::size_t s = 0; s < sol.Count(); ++s)
      if (sol.Pen[s] == min_pen) {
        kept.Add(&sol.S[s * sol.NElem]);
        // Add stores zeros, so penalty and unusual count are copied afterwards. The energies have
        // not been computed yet and need no copy.
        kept.Pen.back() = sol.Pen[s];
        kept.Unusual.back() = sol.Unusual[s];
      }
    sol = std::move(kept);
  }
  // Sorting by penalty puts equal penalties next to each other, which the grouping below relies
  // on.
  Stable_Exchange_Sort(sol, 0, sol.Count(), [&sol](std::size_t s, std::size_t t) { return sol.Pen[t] < sol.Pen[s]; });
  Energies(w, cell, a, sol);
  // Orders each run of equal penalty by energy, so penalty has priority. Solution 0 ends as the
  // lowest energy among those of the lowest penalty.
  for (std::size_t first = 0; first < sol.Count();) {
    std::size_t last = first + 1;
    while (last < sol.Count() && sol.Pen[last] == sol.Pen[first]) ++last;
    Stable_Exchange_Sort(sol, first, last, [&sol](std::size_t s, std::size_t t) { return sol.E[t] < sol.E[s]; });
    first = last;
  }
  Solution_Table(w, sol);

  // Thanks to the two sorts, the solutions equivalent to the first stand directly after it, so a
  // count is enough to describe them as 0 to neq - 1.
  int32_t neq = 1;
  for (std::size_t s = 1; s < sol.Count(); ++s)
    if (sol.Pen[s] == sol.Pen[0] && std::fabs(sol.E[s] - sol.E[0]) < 0.001) ++neq;
  if (neq > 1) {
    Line(w, "(5X,I2,A)", neq, " equivalent solutions found.");
    Line(w, "(8X,A,/)", "final solution = average of equivalent solutions");
  }
  bool fractional = false;
  for (std::size_t i = 0; i < a.Atoms.size(); ++i) {
    const auto k = static_cast<std::size_t>(w.Element_Of[i] - 1);
    float q = 0.0f;
    // Two equivalent solutions that give an element 2 and 3 yield a charge of 2.5, which then sets
    // off the warning on non-integer valences.
    for (std::size_t s = 0; s < static_cast<std::size_t>(neq); ++s) q += sol.Value(k, s);
    a.Atoms[i].Charge = q / static_cast<float>(neq);
    const float aq = std::fabs(a.Atoms[i].Charge);
    fractional = fractional || std::fabs(aq - static_cast<float>(Nint(aq))) > 0.001f;
  }
  if (fractional) Line(w, "(A,/)", " => WARNING: Non-integer valences found");
}

/// Steps 5 to 14 of one call.
void Formal_Charges(Charges_Work& w, const Space_Group_Type& spg, const Cell_Type& cell, Atom_Site_List_Type& a) {
  // The order is fixed by the data: the coincidence check reads the cell entries, kinds need
  // candidates and neighbours, valence lists need the kinds, and the search needs the lists.
  Cell_Content(w, spg, a);
  Coinciding_Atoms(w, spg, a);
  Elements_And_Candidates(w, a);
  const bool element = w.Elements.size() == 1;
  // A single element, or no anion candidate, is a normal result with zero charges and no error.
  // Returning here also avoids the neighbour checks, which would reject a structure of one element
  // as a pair of one kind.
  if (element || std::none_of(w.Candidate.begin(), w.Candidate.end(), [](int32_t c) { return c != 0; })) {
    for (auto& at : a.Atoms) at.Charge = 0.0f;
    if (element) {
      Line(w, "(/,A)", " => This is an element. All charges are have been set to zero");
    } else {
      Line(w, "(/,A)", " => No anions candidates have been found");
      Line(w, "(4X,A)", "All charges have been set to zero");
    }
    return;
  }
  First_Neighbours(w, spg, cell, a);
  Assign_Kinds(w, a);
  Element_Valences(w, a);
  Search_Charges(w, cell, a);
}

}  // namespace

// Results go into the Charge of each atom; a Charges_Failure is turned into the stored error
// message and does not reach the caller. Error and warning are cleared first, so what is set
// afterwards belongs to this call.
void SET_TORVANE(const Space_Group_Type& spg, const Cell_Type& cell, Atom_Site_List_Type& a, std::optional<float> eps,
                 std::optional<int32_t> lun) {
  Clear_Charges_Error();
  Clear_Charges_Warning();
  Charges_Work w;
  w.Lun = lun.value_or(Std_Output_Unit);
  Banner(w, spg);
  // The tolerance is shared state outside this function. It is saved here and put back at the end,
  // both after success and after a Charges_Failure.
  const float saved = Get_Tolerance_sp();
  Set_Tolerance_sp(eps.value_or(0.01f));
  // The charges are written only by a search that succeeds.
  std::vector<float> charges;
  for (const auto& at : a.Atoms) charges.push_back(at.Charge);
  try {
    // The functions below loop over the records themselves, so a count that disagrees with them is
    // refused before any work.
    if (a.Atom_Count < 0 || static_cast<std::size_t>(a.Atom_Count) != a.Atoms.size())
      throw Charges_Failure{" => Error! The atom list holds fewer or more records than its atom count"};
    Formal_Charges(w, spg, cell, a);
  } catch (const Charges_Failure& f) {
    Set_Charges_Error(f.Message);
    // Only the charges are put back. Symbols and atomic numbers rewritten by
    // Elements_And_Candidates before the failure stay as they are.
    for (std::size_t i = 0; i < a.Atoms.size(); ++i) a.Atoms[i].Charge = charges[i];
  }
  Set_Tolerance_sp(saved);
}

}  // namespace orvl
