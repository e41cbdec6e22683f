// structure_geometry_listings.cpp
// Distance and angle listings around every atom of a list (with the
// coordination tables filled on the way), the plain distance listing, and the
// distances of an expanded cell with the distinct distances and the
// neighbouring matrix.
#include <algorithm>
#include <cmath>

#include "library/atoms/structure_geometry.hpp"
#include "library/atoms/structure_geometry_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

using geometry_detail::Calc_Columns;
using geometry_detail::Candidate;
using geometry_detail::Empty_Lines;
using geometry_detail::Overwrite;
using geometry_detail::Translation_Text;
using geometry_detail::Write_Angles_Header;
using geometry_detail::Write_Distances_Header;

/// Number of operators of the distance searches: the reduced set, doubled with the
/// inversion at the origin; bounded by the operators the record holds.
int32_t Listing_Operators(const Space_Group_Type& group) {
  // With Centric_Code 2 and Num_Ops 4 the count is 8, but a record holding six operators gives 6,
  // so the scans never index past Sym_Ops.
  const int32_t nop = group.Centric_Code == 2 ? 2 * group.Num_Ops : group.Num_Ops;
  return std::min(nop, static_cast<int32_t>(group.Sym_Ops.size()));
}

/// The centring vectors of the group, the zero vector first (it alone when none).
std::vector<Atom_Vector> Centrings(const Space_Group_Type& group) {
  // A negative Num_Lattice is raised to 0 before the cast, which would otherwise turn it into a
  // huge unsigned count; the vector's own size caps the rest.
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(group.Num_Lattice, 0)),
                                       group.Centring_Vectors.size());
  std::vector<Atom_Vector> c(group.Centring_Vectors.begin(), group.Centring_Vectors.begin() + static_cast<long>(n));
  // The scan needs the untranslated position even for a group without centring, so an empty list
  // becomes the single zero vector.
  if (c.empty()) c.push_back({0.0f, 0.0f, 0.0f});
  return c;
}

/// The operators combined with the inversion, two to an 80-column line (at most 12 lines).
void Write_Operator_Block(int32_t unit, const Space_Group_Type& group) {
  Write_Record(unit, " => Symmetry operators combined with inversion centre:");
  std::array<std::string, 12> lines;
  lines.fill(std::string(80, ' '));
  std::size_t current = 0;
  // The block covers numbers Num_Ops + 1 to 2 * Num_Ops, the second half that Listing_Operators
  // adds, cut short when fewer operator texts are held.
  const int32_t last = std::min(2 * group.Num_Ops, static_cast<int32_t>(group.Op_Texts.size()));
  for (int32_t n = group.Num_Ops + 1; n <= last; ++n) {
    const std::string text =
        " => SYMM(" + Fortran_Write("(i2)", n) + "): " + Trim_Text(group.Op_Texts[Slot(n)]);
    // Twelve lines take 24 operators; this stops the loop before current can index past the array.
    if (current >= lines.size()) break;
    // Odd numbers fill columns 1 to 34 and even ones columns 36 to 70, after which the next line
    // starts. With Num_Ops 4, numbers 5 and 6 share the first line and 7 and 8 the second.
    if (n % 2 == 1) {
      lines[current].replace(0, 34, Pad_Text(text, 34));
    } else {
      lines[current].replace(35, 35, Pad_Text(text, 35));
      ++current;
    }
  }
  // After an even last number, current already points to the next line, so one blank line closes
  // the block; the cap leaves it out when all 12 lines are filled.
  const std::size_t shown = std::min(current + 1, lines.size());
  for (std::size_t i = 0; i < shown; ++i) Write_Record(unit, lines[i]);
}

/// The angles at the central atom between every pair of neighbours up to dangl.
void Write_Angles(int32_t unit, float dangl, const Cell_Type& cell, const std::string& l0,
                  const std::vector<float>& dist, const std::vector<Atom_Vector>& pos,
                  const std::vector<std::string>& labels) {
  // dist, pos and labels run in parallel: the same index in all three describes one neighbour.
  // Starting s2 at s1 + 1 takes each pair once.
  const std::size_t count = dist.size();
  for (std::size_t s1 = 0; s1 < count; ++s1) {
    const float da = dist[s1];
    // Both distances serve as divisors below, so near-zero ones are skipped along with those
    // beyond dangl.
    if (da < 0.001f || da > dangl) continue;
    for (std::size_t s2 = s1 + 1; s2 < count; ++s2) {
      const float db = dist[s2];
      if (db < 0.001f || db > dangl) continue;
      const float dab = Mat_Vec_Modulus(cell.Cr_Orth_cel, Sub(pos[s2], pos[s1]));
      // Two neighbours on one place (images of different atoms) make no triangle.
      if (dab < 0.0001f) continue;
      // This is the cosine rule divided through by the sides. With da = 3, db = 4 and dab = 5 the
      // cosine is (0.75 + 1.3333 - 2.0833) / 2 = 0, so the angle at the centre is 90 degrees.
      const float a1 = Acos_Deg_sp(((da / db + db / da) - (dab * dab / da) / db) * 0.5f);
      // The angle at the second neighbour lies opposite da: for the sides 3, 4 and 5 its cosine is
      // 0.8, about 36.87 degrees.
      const float a2 = Acos_Deg_sp(((dab / db + db / dab) - (da * da / dab) / db) * 0.5f);
      // The angle at the first neighbour follows from the sum of 180 degrees, so the three values
      // printed always agree with each other; here it is about 53.13.
      const float a3 = 180.0f - a1 - a2;
      const std::string& l1 = labels[s1];
      const std::string& l2 = labels[s2];
      Empty_Lines(unit, 1);
      Write_Record(unit, Fortran_Write("(a,f8.4,a,f8.4,a,f8.4)", "     Atm-1   Atm-2   Atm-3            d12 =", da,
                                       "  d23 =", db, "   d13 =", dab));
      // The middle label of each line is the vertex: the centre for a1, the second neighbour for
      // a2, the first for a3.
      Write_Record(unit, Fortran_Write("(7a,f8.3)", "    (", l1, ")-(", l0, ")-(", l2, "):", a1));
      Write_Record(unit, Fortran_Write("(7a,f8.3)", "    (", l0, ")-(", l2, ")-(", l1, "):", a2));
      Write_Record(unit, Fortran_Write("(7a,f8.3)", "    (", l0, ")-(", l1, ")-(", l2, "):", a3));
      Write_Record(unit, Fortran_Write("(3a,3f8.4,3a,3f8.4)", "         (", l1, ") :", pos[s1], "  (", l2, ") :",
                                       pos[s2]));
    }
  }
}

}  // namespace

namespace geometry_detail {

namespace {
const std::string Dashes_67 = "    " + std::string(67, '-');
const std::string Dashes_55 = "   " + std::string(55, '-');
}  // namespace

// A count of zero or less writes nothing.
void Empty_Lines(int32_t unit, int n) {
  for (int i = 0; i < n; ++i) Write_Record(unit, "");
}

// The caller passes the column titles because the listings place their fields differently; the
// rest of the header is common to them.
void Write_Distances_Header(int32_t unit, float dmax, const std::string& label, const Atom_Vector& x0,
                            std::string_view columns) {
  Empty_Lines(unit, 2);
  Write_Record(unit, Dashes_67);
  Write_Record(unit, Fortran_Write("(a,f8.4,a,a,3f8.4)", "    Distances less than", dmax, "  to atom: ", label, x0));
  Write_Record(unit, Dashes_67);
  Empty_Lines(unit, 4);
  Write_Record(unit, columns);
  Empty_Lines(unit, 2);
}

void Write_Angles_Header(int32_t unit, const std::string& label, const Atom_Vector& x0) {
  Empty_Lines(unit, 2);
  Write_Record(unit, Dashes_55);
  Write_Record(unit, Fortran_Write("(a,a,3f8.4)", "   -  Angles around atom: ", label, x0));
  Write_Record(unit, Dashes_55);
  Empty_Lines(unit, 1);
}

// The fixed width of 40 keeps whatever follows the translation in a constant column, which the
// Overwrite calls of the listings rely on.
std::string Translation_Text(const Atom_Vector& t) {
  std::string text;
  Fraction_Vector_Text_OneDigit(t, text);
  return Pad_Text(text, 40);
}

// Columns count from 1 as in a Fortran format, so column must be at least 1, or the subtraction
// wraps around. A line that is too short grows with blanks first: 24 characters at column 66 need
// a length of 89.
void Overwrite(std::string& line, std::size_t column, std::string_view text) {
  if (line.size() < column - 1 + text.size()) line.resize(column - 1 + text.size(), ' ');
  line.replace(column - 1, text.size(), text);
}

}  // namespace geometry_detail

// Neighbours are gathered per atom in found and copied to the global Coordination_Info only at the
// end, when the longest list is known. A unit that is absent or below 1 turns the listing off
// while the tables are still filled.
void Calc_Distances_And_Angles(float dmax, float dangl, const Cell_Type& cell, const Space_Group_Type& group,
                               const Atom_Site_List_Type& atoms, std::optional<int32_t> unit) {
  const bool listing = unit && *unit >= 1;
  const int32_t lun = listing ? *unit : 0;
  Clear_Structure_Geometry_Error();
  // The tables hold as many slots as the atom with most neighbours needs, not the limit of
  // the search: a cell of thousands of atoms has a few dozen neighbours per atom, where the
  // limit grows with the atoms times the operators.
  const int32_t max_neighbours = geometry_detail::Coordination_Slot_Limit(atoms.Atom_Count, group.Multiplicity, dmax);
  // One neighbour waiting for the tables: the number of its atom, its distance from the centre and
  // the translation handed over by the scan.
  struct Found {
    int32_t atom;
    float d;
    Atom_Vector t;
  };
  std::vector<std::vector<Found>> found(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)));
  // A count is set only once its atom is finished, so after an overflow the failing atom and those
  // after it keep 0.
  std::vector<int32_t> counts(found.size(), 0);
  // Sizes the tables to the longest list and then copies every list, so it must run after the last
  // neighbour is stored. Both exits of the search call it.
  const auto tables = [&]() {
    std::size_t slots = 0;
    for (const auto& f : found) slots = std::max(slots, f.size());
    geometry_detail::Size_Coordination_Info(atoms.Atom_Count, static_cast<int32_t>(slots));
    Coordination_Info_Type& ci = Coordination_Info;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const auto col = static_cast<int32_t>(i);
      for (std::size_t s = 0; s < found[i].size(); ++s) {
        const auto slot = static_cast<int32_t>(s);
        ci.Neighbour_Distance(slot, col) = found[i][s].d;
        ci.Neighbour_Atom(slot, col) = found[i][s].atom;
        ci.Neighbour_Translation(slot, col) = found[i][s].t;
      }
      ci.Neighbour_Count[i] = counts[i];
    }
  };

  // The lambda turns the extent given by Make_Scan into a whole number with a margin: 1.2 becomes
  // Nint(3.7) = 4.
  auto scan = geometry_detail::Make_Scan(dmax, cell, [](float x) { return Nint(x + 2.5f); });
  // Listing_Operators counts only the reduced operators and their inversions, so the centring
  // vectors must be handed to the scan separately, or the centred images would be missed.
  scan.centrings = Centrings(group);
  const int32_t nop = Listing_Operators(group);
  if (group.Centric_Code == 2 && listing) {
    Empty_Lines(lun, 1);
    Write_Operator_Block(lun, group);
  }
  // The loops index both the atom list and found, so the smaller of the two sizes bounds them.
  const auto n = static_cast<int32_t>(std::min(atoms_detail::Held_Atoms(atoms), found.size()));
  const bool angles = dangl > 0.001f;
  std::vector<Atom_Vector> accepted;
  std::vector<float> dist;
  std::vector<Atom_Vector> pos;
  std::vector<std::string> labels;
  for (int32_t i = 1; i <= n; ++i) {
    const Atom_Site_Type& centre = atoms.Atoms[Slot(i)];
    const Atom_Vector x0 = centre.Pos;
    const std::string l0 = Pad_Text(centre.Label, 5);
    if (listing) {
      Write_Distances_Header(lun, dmax, l0, x0, Calc_Columns);
    }
    // Cleared for each centre but not for each k: neighbours that are images of different atoms
    // have to stand in the same lists to be paired in the angles.
    dist.clear();
    pos.clear();
    labels.clear();
    std::vector<Found>& mine = found[Slot(i)];
    bool failed = false;
    for (int32_t k = 1; k <= n && !failed; ++k) {
      const Atom_Site_Type& other = atoms.Atoms[Slot(k)];
      const std::string lk = Pad_Text(other.Label, 5);
      // Each operator j is applied to the position of atom k, and the callback judges every image
      // the scan offers. Only Abort makes the scan report failure, which also ends the loop over
      // k.
      failed = !geometry_detail::Scan_Images(
          scan, x0, nop, [&](int32_t j) { return Apply_Sym_Op(group.Sym_Ops[Slot(j)], other.Pos); }, accepted,
          [&](int32_t j, const Atom_Vector&, const Atom_Vector& tn, const Atom_Vector& x1) {
            const float d = Mat_Vec_Modulus(cell.Cr_Orth_cel, Sub(x1, x0));
            // The lower bound drops the central atom itself, which turns up at distance 0 when k
            // equals i, and any other atom on the same place.
            if (d > dmax || d < 0.001f) return Candidate::Rejected;
            // The room is tested before anything is stored: with a limit of 50, the 51st neighbour
            // aborts the scan and leaves the lists at 50.
            if (static_cast<int32_t>(dist.size()) + 1 > max_neighbours) return Candidate::Abort;
            mine.push_back({k, d, tn});
            dist.push_back(d);
            pos.push_back(x1);
            labels.push_back(lk);
            if (listing) {
              std::string line = Fortran_Write("(a,3i4,a,a,a,a,a,f9.4,3x,3f8.4,2x,a)", " ", i, k, j, "  (", l0, ")-(",
                                               lk, "):", d, x1, Translation_Text(tn));
              // The padded translation text starts at column 70 and runs on past column 85, so the
              // symbol is laid over its tail and 15 columns are left for the translation.
              Overwrite(line, 85, geometry_detail::Operator_Symbol(group, j));
              Write_Record(lun, line);
            }
            return Candidate::Accepted;
          });
    }
    if (failed) {
      // The neighbours found so far still reach the tables before the error is set; the entries of
      // the failing atom are copied, but its count stays 0.
      tables();
      Set_Structure_Geometry_Error(" => Too many distances around atom: " + l0);
      return;
    }
    counts[Slot(i)] = static_cast<int32_t>(dist.size());
    // Angles go only to the listing and are not kept in the tables, so without a unit they are not
    // computed.
    if (angles && listing) {
      Write_Angles_Header(lun, l0, x0);
      Write_Angles(lun, dangl, cell, l0, dist, pos, labels);
    }
  }
  tables();
}

// Only prints: no table is filled and no neighbour limit applies. The callback never returns
// Abort, which is why the result of the scan is not looked at.
void Write_Distances(int32_t unit, float dmax, const Cell_Type& cell, const Space_Group_Type& group,
                     const Atom_Site_List_Type& atoms) {
  auto scan = geometry_detail::Make_Scan(dmax, cell, [](float x) { return Nint(x + 1.0f); });
  scan.centrings = Centrings(group);
  const int32_t nop = Listing_Operators(group);
  if (group.Centric_Code == 2) Write_Operator_Block(unit, group);
  const auto n = static_cast<int32_t>(atoms_detail::Held_Atoms(atoms));
  std::vector<Atom_Vector> accepted;
  for (int32_t i = 1; i <= n; ++i) {
    const Atom_Site_Type& centre = atoms.Atoms[Slot(i)];
    const Atom_Vector x0 = centre.Pos;
    const std::string l0 = Pad_Text(centre.Label, 5);
    Write_Distances_Header(unit, dmax, l0, x0,
                           " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext");
    for (int32_t k = 1; k <= n; ++k) {
      const Atom_Site_Type& other = atoms.Atoms[Slot(k)];
      const std::string lk = Pad_Text(other.Label, 5);
      geometry_detail::Scan_Images(
          scan, x0, nop, [&](int32_t j) { return Apply_Sym_Op(group.Sym_Ops[Slot(j)], other.Pos); }, accepted,
          [&](int32_t j, const Atom_Vector&, const Atom_Vector& tn, const Atom_Vector& x1) {
            const float d = Mat_Vec_Modulus(cell.Cr_Orth_cel, Sub(x1, x0));
            if (d > dmax || d < 0.001f) return Candidate::Rejected;
            std::string line = Fortran_Write("(a,3i4,a,a,a,a,a,f10.4,2x,a)", " ", i, k, j, "   (", l0, ")-(", lk,
                                             "):", d, Translation_Text(tn));
            // The translation text fills columns 45 to 84, so the coordinates overlay its end and
            // lengthen the line to 89 columns.
            Overwrite(line, 66, Fortran_Write("(3f8.4)", x1));
            Write_Record(unit, line);
            return Candidate::Accepted;
          });
    }
  }
}

// Works on the atom list held in neighbours, so group serves only for its centring vectors and no
// operator is applied. A caller has to check the geometry error before using the counts, because
// an overflow leaves the search early.
void P1_dist(float dmax, const Cell_Type& cell, const Space_Group_Type& group, Atoms_Neighbours_Type& neighbours,
             std::optional<int32_t> unit) {
  const bool listing = unit && *unit >= 1;
  const int32_t lun = listing ? *unit : 0;
  Clear_Structure_Geometry_Error();
  const float ratio = dmax / 1.1f;
  // The limit grows with the cube of dmax: 3.3 gives a ratio of 3, then 0.74048 * 27 rounded to
  // 20, and three times that is 60. The saturating conversion keeps a very large dmax from
  // overflowing the integer.
  const int32_t limit =
      Saturated_Int32(3.0 * std::round(static_cast<double>(0.74048f * ratio * ratio * ratio)));
  auto scan = geometry_detail::Make_Scan(dmax, cell, [](float x) { return Nint(x + 3.0f); });
  scan.centrings = Centrings(group);

  Atoms_Neighbours_Type& nb = neighbours;
  // Only the atoms the record really holds take part, and no slot beyond its tables is written.
  const int32_t n = std::max(0, std::min({nb.Atom_Count, static_cast<int32_t>(nb.Atom_Labels.size()),
                                          static_cast<int32_t>(nb.Atom_Positions.size()),
                                          static_cast<int32_t>(nb.Neighbour_Count.size()),
                                          nb.Neighbour_Atom.Columns, nb.Neighbour_Distance.Columns,
                                          nb.Neighbour_Translation.Columns}));
  // The three tables may differ in their rows, and a neighbour is written to all of them, so the
  // shortest decides.
  const int32_t slots = std::min({nb.Neighbour_Atom.Rows, nb.Neighbour_Distance.Rows, nb.Neighbour_Translation.Rows});
  const std::size_t distinct_room = std::min(nb.Distinct_Distance.size(), nb.Distinct_Pair_Label.size());
  // The neighbouring matrix is only printed: it is kept when there is a listing.
  std::vector<int32_t> matrix(listing ? static_cast<std::size_t>(n) * static_cast<std::size_t>(n) : 0, 0);
  int32_t distinct = 0;
  std::vector<Atom_Vector> accepted;
  for (int32_t i = 1; i <= n; ++i) {
    const Atom_Vector x0 = nb.Atom_Positions[Slot(i)];
    const std::string li = Pad_Text(nb.Atom_Labels[Slot(i)], 6);
    if (listing) {
      Write_Distances_Header(lun, dmax, li, x0,
                             " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext");
    }
    int32_t count = 0;
    const int32_t col = i - 1;
    for (int32_t j = 1; j <= n; ++j) {
      const Atom_Vector xj = nb.Atom_Positions[Slot(j)];
      const std::string lj = Pad_Text(nb.Atom_Labels[Slot(j)], 6);
      // One operator is scanned and the lambda returns xj unchanged, so the images of atom j
      // differ only by centring and lattice translations.
      const bool ok = geometry_detail::Scan_Images(
          scan, x0, 1, [&](int32_t) { return xj; }, accepted,
          [&](int32_t, const Atom_Vector&, const Atom_Vector& tn, const Atom_Vector& x1) {
            const float d = Mat_Vec_Modulus(cell.Cr_Orth_cel, Sub(x1, x0));
            if (d > dmax || d < 0.001f) return Candidate::Rejected;
            if (listing) {
              std::string line = Fortran_Write("(a,2i4,a,a,a,a,a,f10.4,2x,a)", " ", i, j, "   (", li, ")-(", lj, "):",
                                               d, Translation_Text(tn));
              Overwrite(line, 62, Fortran_Write("(3f8.4)", x1));
              Write_Record(lun, line);
              // The matrix is stored row by row, centre first: with n = 4, the pair i = 2, j = 3
              // is element 6. It counts images, so one pair can reach more than 1.
              ++matrix[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1)];
            }
            ++count;
            // count already includes this neighbour, hence count - 1 as its slot below. With 20
            // slots the 21st aborts before the tables are touched, though its line is already in
            // the listing.
            if (count > limit || count > slots) return Candidate::Abort;
            nb.Neighbour_Atom(count - 1, col) = j;
            nb.Neighbour_Distance(count - 1, col) = d;
            nb.Neighbour_Translation(count - 1, col) = tn;
            bool known = false;
            // A distance is known when an earlier one lies within 0.001 and belongs to a matching
            // label pair. The stored pair is read as two halves of four characters; the min keeps
            // substr from throwing on a shorter text.
            for (int32_t e = 0; e < distinct && !known; ++e) {
              const std::string& pair = nb.Distinct_Pair_Label[static_cast<std::size_t>(e)];
              known = std::fabs(nb.Distinct_Distance[static_cast<std::size_t>(e)] - d) <= 0.001f &&
                      Labels_Match_Pair(li, lj, {Pad_Text(pair, 4), Pad_Text(pair.substr(std::min<std::size_t>(4, pair.size())), 4)});
            }
            // When the distinct tables are full, further distances are left out without an error,
            // while the neighbour itself is still accepted.
            if (!known && static_cast<std::size_t>(distinct) < distinct_room) {
              const auto stems = Label_Stem_Pair(li, lj);
              nb.Distinct_Distance[static_cast<std::size_t>(distinct)] = d;
              nb.Distinct_Pair_Label[static_cast<std::size_t>(distinct)] = stems[0] + stems[1];
              ++distinct;
            }
            return Candidate::Accepted;
          });
      if (!ok) {
        Set_Structure_Geometry_Error("Too many connected atoms! in sub. P1_dist");
        // Neighbour_Count of this atom and Distinct_Count are not updated on this path, and the
        // matrix is not printed.
        return;
      }
    }
    nb.Neighbour_Count[Slot(i)] = count;
  }
  nb.Distinct_Count = distinct;
  if (!listing) return;
  Empty_Lines(lun, 2);
  Write_Record(lun, " -------------------");
  Write_Record(lun, " Neighbouring matrix");
  Write_Record(lun, " -------------------");
  Empty_Lines(lun, 1);
  // Five blanks match the i3 row number and two blanks that open each row, so the numbers stand
  // above their columns.
  std::string head = "     ";
  for (int32_t k = 1; k <= n; ++k) head += Fortran_Write("(i3)", k);
  Write_Record(lun, head);
  Empty_Lines(lun, 1);
  for (int32_t j = 1; j <= n; ++j) {
    std::string row = Fortran_Write("(i3)", j) + "  ";
    // Row j holds, for each atom k, how many of its images lie within dmax of atom j.
    for (int32_t k = 1; k <= n; ++k)
      row += Fortran_Write("(i3)", matrix[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) +
                                          static_cast<std::size_t>(k - 1)]);
    Write_Record(lun, row);
  }
  Empty_Lines(lun, 1);
}

}  // namespace orvl
