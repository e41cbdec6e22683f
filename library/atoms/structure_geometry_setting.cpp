// structure_geometry_setting.cpp
// A structure re-described in another cell and group: labelled point lists,
// their orbits under a group and their copies in a new cell, and the
// independent atoms of a new setting, supercell or subgroup.
#include <algorithm>
#include <cmath>
#include <new>

#include "library/atoms/atom_records_internal.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/atoms/structure_geometry_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

using atoms_detail::Abs_Sum_Difference;

// Moves points and atoms from one crystal cell into another and sorts the results into orbits of a
// symmetry group. Both transformations subtract the origin, multiply by the inverse matrix and
// reduce the result into one cell, adding translated copies and dropping those already found. The
// point-list routines work on a caller-owned list, which is allocated first, filled, and then
// given orbit numbers in its flags. The atom routine does the same from the stored images of each
// old atom, then keeps one representative per orbit, telling extra orbits apart by the letters
// below.
constexpr std::string_view Orbit_Letters = "abcdefghijklmnopqrstuvwxyz";

/// The orbit number (from 1) of each of the first n points under the group.
void Number_Orbits(const Space_Group_Type& group, std::span<const Atom_Vector> pos, std::vector<int32_t>& flag) {
  // One pass over the operators per unflagged point is enough: a group is closed, so its operators
  // reach the whole orbit directly from any member. Orbit numbers therefore rise in the order in
  // which the first members appear, which Atoms_To_New_Setting depends on. The flag vector must
  // already hold at least n entries.
  const std::size_t n = pos.size();
  std::fill(flag.begin(), flag.begin() + static_cast<long>(n), 0);
  // The centring letter goes into the comparison, so points that differ by a centring translation
  // share an orbit. A group without a letter is treated as primitive.
  const std::string lattice = group.Lattice_Letter.empty() ? std::string("P") : group.Lattice_Letter;
  const int32_t nop = std::min(group.Multiplicity, static_cast<int32_t>(group.Sym_Ops.size()));
  int32_t orbit = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (flag[i] != 0) continue;
    flag[i] = ++orbit;
    for (int32_t k = 1; k <= nop; ++k) {
      const Atom_Vector y = Reduce_Mod_One(Apply_Sym_Op(group.Sym_Ops[Slot(k)], pos[i]));
      for (std::size_t j = 0; j < n; ++j)
        if (flag[j] == 0 && Is_Lattice_Vector(Sub(pos[j], y), lattice)) flag[j] = orbit;
    }
  }
}

/// "label_n" of at most 20 characters: the label is shortened so that the number fits.
std::string Numbered_Label(std::string_view label, int32_t n) {
  const std::string number = "_" + std::to_string(n);
  // The number is kept whole and the label gives way: with a limit of 20, "_12" leaves room for 17
  // characters of label.
  const std::size_t room = Atom_Label_Length > number.size() ? Atom_Label_Length - number.size() : 0;
  return Trim_Text(Remove_Blanks(Trim_Text(label).substr(0, room) + number)).substr(0, Atom_Label_Length);
}

/// One line of the debug trace of a transformed position.
void Write_Debug_Position(int32_t unit, int32_t n, const std::string& name, const Atom_Vector& old_pos,
                          const Atom_Vector& new_pos) {
  Unit_Write(unit, "(i4,2(a,3f8.4),a)", n, "  Atom: " + Pad_Text(name, Atom_Label_Length) + " at (", old_pos,
             ") trasform to (", new_pos, ")");
}

/// The whole translations (i, j, k), 0 <= i <= n1 ..., without (0, 0, 0), k fastest.
std::vector<Atom_Vector> Cell_Translations(const Geometry_Matrix& mt) {
  // The upper bound for each index is the largest absolute element of that column, rounded, less
  // one, but at least 1. For diagonal elements 3, 1, 1 the bounds are 2, 1, 1, giving 3 * 2 * 2 -
  // 1 = 11 translations. Surplus ones do no harm, since New_Cell_Points drops repeated positions.
  std::array<int32_t, 3> n{};
  for (int c = 0; c < 3; ++c) {
    float largest = 0.0f;
    for (int i = 0; i < 3; ++i) largest = std::max(largest, std::fabs(mt[i][c]));
    n[c] = std::max(Nint(largest) - 1, 1);
  }
  std::vector<Atom_Vector> t;
  for (int32_t i = 0; i <= n[0]; ++i)
    for (int32_t j = 0; j <= n[1]; ++j)
      for (int32_t k = 0; k <= n[2]; ++k)
        if (i != 0 || j != 0 || k != 0)
          t.push_back({static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
  return t;
}

/// The positions of one old atom in the new cell: its images, then the copies the
/// larger cell needs (at most `nmax` points in all).
std::vector<Atom_Vector> New_Cell_Points(const Cell_Atom_Type& atom, const Geometry_Matrix& minv,
                                         const Atom_Vector& origin, const std::vector<Atom_Vector>& translations,
                                         std::size_t nmax, int32_t debug_unit, const std::string& name) {
  std::vector<Atom_Vector> points;
  const auto images = std::min<std::size_t>(static_cast<std::size_t>(std::max(atom.Image_Count, 0)),
                                            atom.Image_Positions.size());
  // Untranslated images go in first and without a duplicate test, so the first point returned
  // comes from the atom's first image. The caller takes that point as the atom's main
  // representative.
  for (std::size_t j = 0; j < images; ++j) {
    const Atom_Vector p = Multiply(minv, Sub(atom.Image_Positions[j], origin));
    if (debug_unit) Write_Debug_Position(debug_unit, static_cast<int32_t>(j + 1), name, atom.Image_Positions[j], p);
    points.push_back(Reduce_Mod_One(p));
  }
  // The list is empty when the new cell is no larger than the old one, and this loop then adds
  // nothing. The limit is tested here as well as inside, because the inner break leaves only the
  // loop over translations.
  for (std::size_t j = 0; j < images && points.size() < nmax; ++j) {
    for (const Atom_Vector& t : translations) {
      // The translation is added in the old cell, before the change of axes: a whole old
      // translation can be a fraction of the new cell. With the a axis doubled, a shift of 1
      // becomes 0.5 and gives a distinct point.
      const Atom_Vector y = Reduce_Mod_One(Multiply(minv, Add(Sub(t, origin), atom.Image_Positions[j])));
      const bool known = std::any_of(points.begin(), points.end(),
                                     [&](const Atom_Vector& x) { return Abs_Sum_Difference(y, x) < 0.002f; });
      if (known) continue;
      points.push_back(y);
      if (debug_unit) Write_Debug_Position(debug_unit, static_cast<int32_t>(points.size()), name,
                                           atom.Image_Positions[j], y);
      if (points.size() >= nmax) break;
    }
  }
  return points;
}

}  // namespace

// Status is 0 on success, 1 when n is below 1 (the list is then left untouched) and -1 when memory
// runs out.
void Allocate_Point_List(int32_t n, Point_List_Type& list, int32_t& status) {
  if (n < 1) {
    status = 1;
    return;
  }
  status = 0;
  try {
    // Only empty arrays are sized. One that already has elements keeps its length whatever n is,
    // so release the list first to obtain another size.
    if (list.Point_Label.empty()) list.Point_Label.resize(static_cast<std::size_t>(n));
    if (list.Point_Flag.empty()) list.Point_Flag.resize(static_cast<std::size_t>(n));
    if (list.Point_Pos.empty()) list.Point_Pos.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    status = -1;
  }
  // Clearing also runs after a failed allocation, on whatever lengths the arrays then have, so the
  // list ends with a count of 0 in that case too.
  std::fill(list.Point_Label.begin(), list.Point_Label.end(), std::string());
  std::fill(list.Point_Flag.begin(), list.Point_Flag.end(), 0);
  std::fill(list.Point_Pos.begin(), list.Point_Pos.end(), Atom_Vector{});
  list.Point_Count = 0;
}

// The count outlives the arrays, so it can exceed what the list holds. Set_Point_Orbits and
// Point_List_In_New_Cell limit it by the array sizes before using it.
void Deallocate_Point_List(Point_List_Type& list) {
  const int32_t count = list.Point_Count;
  list = Point_List_Type{};
  list.Point_Count = count;
}

void Set_Point_Orbits(const Space_Group_Type& group, Point_List_Type& list) {
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(list.Point_Count, 0)), list.Point_Pos.size(),
                                  list.Point_Flag.size()});
  // Flags beyond the counted points are cleared as well, so 0 marks an entry that belongs to no
  // orbit.
  std::fill(list.Point_Flag.begin(), list.Point_Flag.end(), 0);
  Number_Orbits(group, std::span<const Atom_Vector>(list.Point_Pos.data(), n), list.Point_Flag);
}

// A non-zero status from the inversion returns before the output list is touched. Results are
// gathered in local vectors and copied at the end, so the input and output may be the same list.
void Point_List_In_New_Cell(const Geometry_Matrix& M, const Atom_Vector& origin, const Point_List_Type& list_in,
                            Point_List_Type& list_out, int32_t& status) {
  Geometry_Matrix minv{};
  Invert_Matrix_3x3(M, minv, status);
  if (status != 0) return;
  // The translation range per column comes from the sums of all non-empty subsets of the matrix
  // rows, widened to include 0 and 1. For diagonal elements 2, 1, 1 the ranges are 0 to 2, 0 to 1
  // and 0 to 1.
  std::array<int32_t, 3> lo{}, hi{};
  for (int c = 0; c < 3; ++c) {
    float smallest = 0.0f, largest = 1.0f;
    for (int subset = 1; subset < 8; ++subset) {
      float s = 0.0f;
      for (int r = 0; r < 3; ++r)
        if (subset & (1 << r)) s += M[r][c];
      smallest = std::min(smallest, s);
      largest = std::max(largest, s);
    }
    lo[c] = Nint(smallest);
    hi[c] = Nint(largest);
  }
  const std::size_t n_in = std::min({static_cast<std::size_t>(std::max(list_in.Point_Count, 0)),
                                     list_in.Point_Pos.size(), list_in.Point_Label.size()});
  std::vector<Atom_Vector> out;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < n_in; ++i)
    for (int32_t t1 = lo[0]; t1 <= hi[0]; ++t1)
      for (int32_t t2 = lo[1]; t2 <= hi[1]; ++t2)
        for (int32_t t3 = lo[2]; t3 <= hi[2]; ++t3) {
          const Atom_Vector t = {static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
          const Atom_Vector y = Reduce_Mod_One(Multiply(minv, Sub(Add(t, list_in.Point_Pos[i]), origin)));
          // Comparison is modulo whole translations against points from all input entries, so an
          // input point equivalent to an earlier one adds nothing.
          const bool known =
              std::any_of(out.begin(), out.end(), [&](const Atom_Vector& p) { return Is_Lattice_Vector(Sub(p, y), "P"); });
          if (known) continue;
          out.push_back(y);
          // The suffix is the position in the whole output, not a count per input point: A giving
          // two points and B one yields A_1, A_2, B_3.
          labels.push_back(Numbered_Label(list_in.Point_Label[i], static_cast<int32_t>(out.size())));
        }
  // The caller's list grows when it is too small for the points found.
  if (list_out.Point_Pos.size() < out.size()) list_out.Point_Pos.resize(out.size());
  if (list_out.Point_Label.size() < out.size()) list_out.Point_Label.resize(out.size());
  // Only newly added flags are set to 0; existing ones keep their old values. Call
  // Set_Point_Orbits afterwards to get orbit numbers for the new points.
  if (list_out.Point_Flag.size() < out.size()) list_out.Point_Flag.resize(out.size(), 0);
  std::copy(out.begin(), out.end(), list_out.Point_Pos.begin());
  std::copy(labels.begin(), labels.end(), list_out.Point_Label.begin());
  list_out.Point_Count = static_cast<int32_t>(out.size());
}

void Atoms_To_New_Setting(const Space_Group_Type& group, const Cell_Atom_List_Type& atoms, const Geometry_Matrix& M,
                          const Atom_Vector& origin, Atom_Site_List_Type& new_atoms, std::string_view option,
                          bool debug) {
  // The output is emptied before anything can fail, so an error return does not leave atoms of an
  // earlier setting in it.
  new_atoms.Atom_Count = 0;
  Deallocate_Atom_List(new_atoms);
  Geometry_Matrix mt = M;
  // The option is a two-character field: only its first two characters count.
  const std::string_view it = option.substr(0, std::min<std::size_t>(option.size(), 2));
  // With "it" or "IT" the matrix is used as given; any other option, including the mixed case
  // "It", transposes it.
  if (it != "it" && it != "IT")
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) mt[i][j] = M[j][i];
  Geometry_Matrix minv{};
  int32_t ifail = 0;
  Invert_Matrix_3x3(mt, minv, ifail);
  if (ifail != 0) {
    Set_Structure_Geometry_Error("Inversion Matrix Failed on: Change_Setting_SG");
    return;
  }
  int32_t debug_unit = 0;
  if (debug) {
    debug_unit = Find_Free_Unit_Number();
    if (debug_unit < 0 || Open_Unit(debug_unit, "similar_debug.lis", Unit_Status::Replace, Unit_Action::Write) !=
                              Iostat_OK) {
      // A trace file that cannot be opened only turns tracing off; the calculation goes on, with 0
      // meaning no unit.
      debug_unit = 0;
    } else {
      Write_Record(debug_unit, "  Debugging SIMILAR calculations  ");
      Write_Record(debug_unit, "  ============================== ");
      Write_Record(debug_unit, "");
    }
  }
  auto close_debug = [&] {
    if (debug_unit) Close_Unit(debug_unit);
  };

  // The determinant is the ratio of new to old cell volume. Extra translations are needed only
  // above 1, and the small margin keeps rounding from making an equal volume look larger.
  const float det = std::fabs(Determ_3x3R(mt));
  const std::vector<Atom_Vector> translations = det > 1.0001f ? Cell_Translations(mt) : std::vector<Atom_Vector>{};
  const auto n_atoms = static_cast<int32_t>(std::min(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)),
                                                     atoms.Cell_Atoms.size()));
  int32_t m_max = 0;
  for (int32_t a = 0; a < n_atoms; ++a) m_max = std::max(m_max, atoms.Cell_Atoms[static_cast<std::size_t>(a)].Image_Count);
  // The limit is twice the number of points expected from the atom with most images: 4 images and
  // a doubled cell give 2 * 4 * 2 = 16.
  const int32_t nmax = Saturated_Int32(2.0f * static_cast<float>(m_max) * det);
  // An empty atom list, or atoms without images, also ends here with the error set. The product is
  // formed in 64 bits so that a large limit cannot overflow it.
  if (static_cast<int64_t>(n_atoms) * nmax < 1) {
    Set_Structure_Geometry_Error(Fortran_Write("(a,i8,a)", " Error allocating PL for ", nmax, " values"));
    close_debug();
    return;
  }

  struct Scratch_Atom {
    std::string label;
    Atom_Vector pos;
  };
  std::vector<Scratch_Atom> scratch;
  std::vector<int32_t> flags;
  for (int32_t a = 0; a < n_atoms; ++a) {
    const Cell_Atom_Type& atom = atoms.Cell_Atoms[static_cast<std::size_t>(a)];
    const std::string first = atom.Image_Labels.empty() ? std::string() : atom.Image_Labels.front();
    // The name is the part of the first image label before the underscore, so "Fe1_2" gives "Fe1";
    // without an underscore the whole label is kept.
    const std::string name = Trim_Text(first.substr(0, first.find('_')));
    const std::vector<Atom_Vector> points = New_Cell_Points(atom, minv, origin, translations,
                                                            static_cast<std::size_t>(nmax), debug_unit, name);
    if (points.empty()) continue;
    scratch.push_back({name, points.front()});
    flags.assign(points.size(), 0);
    Number_Orbits(group, points, flags);
    // The first point always has orbit 1 and is already stored, so c starts there. A flag above c
    // marks the first member of the next orbit: flags 1 1 2 1 3 2 select the third and fifth
    // points, labelled with "a" and "b" after the name.
    int32_t c = 1;
    std::size_t letter = 0;
    for (std::size_t k = 1; k < points.size(); ++k) {
      if (flags[k] <= c) continue;
      scratch.push_back({name + std::string(1, Orbit_Letters[letter]), points[k]});
      // Letters wrap round after "z", so beyond 26 extra orbits of one atom they repeat.
      letter = (letter + 1) % Orbit_Letters.size();
      ++c;
    }
  }
  int32_t status = 0;
  Allocate_Atom_List(static_cast<int32_t>(scratch.size()), new_atoms, &status);
  if (status != 0 && debug_unit)
    Unit_Write(debug_unit, "(a,i4,a)", "  Error on Allocate_Atom_List for ", static_cast<int32_t>(scratch.size()),
               " atoms");
  // The loop follows the length actually allocated, since a failed allocation is only reported in
  // the trace. It relies on that length not exceeding the number of scratch atoms.
  for (std::size_t m = 0; m < new_atoms.Atoms.size(); ++m) {
    Atom_Site_Type& at = new_atoms.Atoms[m];
    at.Pos = scratch[m].pos;
    at.Label = scratch[m].label.substr(0, Atom_Label_Length);
    int32_t mult = 0;
    std::vector<Real_Vector_3> orbit;
    Site_Orbit(at.Pos, group, mult, orbit, false, false, false);
    at.Mult = mult;
    // Occupancy is set from the site symmetry alone, as the fraction of the general multiplicity:
    // a site with 4 positions in a group of 8 gets 0.5. The old atom's occupancy is not carried
    // over.
    at.Occ = group.Multiplicity > 0 ? static_cast<float>(mult) / static_cast<float>(group.Multiplicity) : 0.0f;
  }
  close_debug();
}

}  // namespace orvl
