// atom_records_cell.cpp
// Expansion of the atoms of an asymmetric unit to all their positions in the
// conventional or the primitive cell: as a new atom list, as per-atom position
// lists with a listing, and as a column table.
#include <algorithm>
#include <new>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/atom_records_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {

using atoms_detail::Held_Atoms;
using atoms_detail::Image_Label;

/// The image of `x` under operator `number` (from 1), reduced into the cell.
Atom_Vector Reduced_Image(const Space_Group_Type& group, int32_t number, const Atom_Vector& x) {
  // Slot turns the operator number, counted from 1, into a vector position, so the number must lie
  // between 1 and the size of Sym_Ops; the callers get their upper limit from Usable_Operators.
  return Reduce_Mod_One(Apply_Sym_Op(group.Sym_Ops[Slot(number)], x));
}

/// Operators that exist in the group record among the first `j`.
int32_t Usable_Operators(const Space_Group_Type& group, int32_t j) {
  // Keeps the operator loops inside Sym_Ops when the group announces more operators than it holds.
  // With no operators the result is 0, the loops starting at 2 do not run, and each atom listed
  // yields just its own position.
  return std::min(j, static_cast<int32_t>(group.Sym_Ops.size()));
}

void Write_Cell_Title(int32_t unit, bool conventional) {
  Write_Record(unit, "");
  if (conventional) {
    Write_Record(unit, "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ");
    Write_Record(unit, "     =============================================== ");
  } else {
    Write_Record(unit, "     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ");
    Write_Record(unit, "     =========================================== ");
  }
  Write_Record(unit, "");
}

/// One line of Write_Atoms_In_Cell: label, fractional and Cartesian coordinates.
void Write_Cell_Position(int32_t unit, const std::string& label, const Atom_Vector& x, const Cell_Type& cell) {
  // The three coordinates of x fill the first 3f10.5 and the product with the orthogonalising
  // matrix the second.
  Unit_Write(unit, "(3a,3f10.5,a,3f10.5)", "       ", Pad_Text(label, Atom_Label_Length), "  ", x, "  ",
             Multiply(cell.Cr_Orth_cel, x));
}

/// One line of Atoms_In_Cell_To_Columns: label, position, moment and charge.
void Write_Column_Position(int32_t unit, const std::string& label, const Atom_Vector& x, const Atom_Site_Type& a) {
  // The listing gives the label 5 characters, while the table row receives it whole. The group
  // 2(a,f6.3) is used once for the moment and once for the charge.
  Unit_Write(unit, "(a,a,a,3f10.5,2(a,f6.3))", "       ", Pad_Text(label, 5), "  ", x, "   M = ", a.Moment,
             " Q = ", a.Charge);
}

}  // namespace

// Works in a scratch list and fills the result at the end. The result must not be the source list,
// since it is emptied before the source is read.
void Expand_Atom_List_To_Cell(const Space_Group_Type& group, const Atom_Site_List_Type& atoms,
                              Atom_Site_List_Type& result, bool conventional) {
  result.Atom_Count = 0;
  Deallocate_Atom_List(result);
  const int32_t nop = Usable_Operators(group, atoms_detail::Cell_Operator_Count(group, conventional));
  const std::size_t n_atoms = Held_Atoms(atoms);

  std::vector<Atom_Site_Type> scratch;
  try {
    // Room for the worst case, one record per atom and operator: 3 atoms under 8 operators reserve
    // 24. At least one record per atom is counted because an atom gives its own record even
    // without operators. If memory is refused, the result stays empty with count 0.
    scratch.reserve(n_atoms * static_cast<std::size_t>(std::max(nop, 1)));
  } catch (const std::bad_alloc&) {
    return;
  }
  std::vector<Atom_Vector> kept;       // positions of the current atom
  // Runs parallel to kept: holder[m] is the index in scratch of the record at position kept[m].
  std::vector<std::size_t> holder;     // scratch record holding each kept position
  for (std::size_t i = 0; i < n_atoms; ++i) {
    const Atom_Site_Type& atom = atoms.Atoms[i];
    if (!atom.Active) continue;
    const Atom_Vector x0 = Reduce_Mod_One(atom.Pos);
    // The first record keeps the atom's label and multiplicity; only its position is reduced into
    // the cell.
    scratch.push_back(atom);
    scratch.back().Pos = x0;
    kept.assign(1, x0);
    holder.assign(1, scratch.size() - 1);
    // Operator 1 is taken as the identity, whose image x0 is already kept.
    for (int32_t j = 2; j <= nop; ++j) {
      const Atom_Vector x = Reduced_Image(group, j, x0);
      bool repeated = false;
      for (std::size_t m = 0; m < kept.size() && !repeated; ++m) {
        if (Equal_Real_Vectors_N(x, kept[m], 3)) {
          // An operator that lands on a kept position adds its occupancy there, and the loop stops
          // so that it counts once. With 8 operators, occupancy 0.25 and four distinct positions
          // hit twice each, every record ends at 0.5.
          scratch[holder[m]].Occ += atom.Occ;
          repeated = true;
        }
      }
      if (repeated) continue;
      kept.push_back(x);
      holder.push_back(scratch.size());
      // Copied from the source atom, not from the first scratch record, whose occupancy may
      // already have grown.
      Atom_Site_Type image = atom;
      image.Pos = x;
      image.Active = true;
      image.Mult = 1;
      // The position is counted after it was added, so the first new image gets number 2.
      image.Label = Image_Label(atom.Label, static_cast<int32_t>(kept.size()));
      scratch.push_back(std::move(image));
    }
  }
  Allocate_Atom_List(static_cast<int32_t>(scratch.size()), result);
  // If the allocation failed, the result holds no records and the minimum makes this copy nothing.
  std::copy_n(scratch.begin(), std::min(scratch.size(), result.Atoms.size()), result.Atoms.begin());
}

void Write_Atoms_In_Cell(const Space_Group_Type& group, const Cell_Type& cell, const Atom_Site_List_Type& atoms,
                         Cell_Atom_List_Type& result, std::optional<int32_t> unit) {
  const std::size_t n_atoms = Held_Atoms(atoms);
  // Inactive atoms get an entry too, so that Cell_Atoms[i] always belongs to atoms.Atoms[i].
  result.Cell_Atoms.assign(n_atoms, Cell_Atom_Type{});
  result.Atom_Count = static_cast<int32_t>(n_atoms);
  if (unit) {
    Write_Cell_Title(*unit, true);
  }
  const int32_t nop = Usable_Operators(group, group.Multiplicity);
  for (std::size_t i = 0; i < n_atoms; ++i) {
    const Atom_Site_Type& atom = atoms.Atoms[i];
    Cell_Atom_Type& element = result.Cell_Atoms[i];
    element.Chem_Symbol = atom.Chem_Symbol;
    const Atom_Vector x0 = Reduce_Mod_One(atom.Pos);
    if (unit) {
      Write_Record(*unit, "");
      Write_Record(*unit, " => Equivalent positions of atom: " + Pad_Text(atom.Label, Atom_Label_Length));
      Write_Record(*unit,
                   "                                    x         y         z          Xc        Yc        Zc");
    }
    // Here the atom's own position is numbered as image 1, unlike in Expand_Atom_List_To_Cell,
    // where it keeps the plain label.
    element.Image_Labels.assign(1, Image_Label(atom.Label, 1));
    element.Image_Positions.assign(1, x0);
    if (unit) Write_Cell_Position(*unit, element.Image_Labels.back(), x0, cell);
    for (int32_t j = 2; j <= nop; ++j) {
      const Atom_Vector x = Reduced_Image(group, j, x0);
      const bool repeated = std::any_of(element.Image_Positions.begin(), element.Image_Positions.end(),
                                        [&](const Atom_Vector& p) { return atoms_detail::Abs_Sum_Difference(x, p) < 0.002f; });
      // A repeated image is dropped without a trace; no occupancy is summed in this form.
      if (repeated) continue;
      element.Image_Positions.push_back(x);
      element.Image_Labels.push_back(Image_Label(atom.Label, static_cast<int32_t>(element.Image_Positions.size())));
      if (unit) Write_Cell_Position(*unit, element.Image_Labels.back(), x, cell);
    }
    element.Image_Count = static_cast<int32_t>(element.Image_Positions.size());
  }
  if (unit) {
    Write_Record(*unit, "");
    Write_Record(*unit, "");
  }
}

void Atoms_In_Cell_To_Columns(int32_t unit, bool listing, bool conventional, const Space_Group_Type& group,
                              Atom_Site_List_Type& atoms, Atom_Columns_Type& table) {
  if (listing) Write_Cell_Title(unit, conventional);
  const int32_t nop = Usable_Operators(group, atoms_detail::Cell_Operator_Count(group, conventional));
  // In the primitive cell, images that differ by a centring translation are one
  // position; in the conventional cell only whole translations make them one.
  const std::string lattice =
      conventional || group.Lattice_Letter.empty() ? std::string("P") : group.Lattice_Letter;
  const std::size_t n_atoms = Held_Atoms(atoms);

  int32_t c = 0;
  // Appends one row; c is the row number from 1 and runs on across all atoms. Vectors already long
  // enough keep their size, so entries past the final count may be left from earlier use.
  auto add_row = [&](const std::string& label, const Atom_Vector& x, const Atom_Site_Type& a) {
    ++c;
    if (static_cast<int32_t>(table.Labels.size()) < c) table.Labels.resize(static_cast<std::size_t>(c));
    if (static_cast<int32_t>(table.Charges.size()) < c) table.Charges.resize(static_cast<std::size_t>(c));
    if (static_cast<int32_t>(table.Moments.size()) < c) table.Moments.resize(static_cast<std::size_t>(c));
    atoms_detail::Ensure_Matrix(table.Positions, table.Positions.Rows > 0 ? table.Positions.Rows : 3, c);
    const std::size_t s = Slot(c);
    table.Labels[s] = label;
    for (int32_t r = 0; r < std::min(table.Positions.Rows, 3); ++r) table.Positions(r, c - 1) = x[r];
    table.Charges[s] = a.Charge;
    table.Moments[s] = a.Moment;
    if (listing) Write_Column_Position(unit, label, x, a);
  };

  std::vector<Atom_Vector> kept;
  for (std::size_t i = 0; i < n_atoms; ++i) {
    Atom_Site_Type& atom = atoms.Atoms[i];
    // The atom's own row keeps the position as given, unreduced. An image at 0.9 is still
    // recognised as the atom at -0.1, because the test below accepts a difference of whole
    // translations.
    const Atom_Vector x0 = atom.Pos;
    if (listing) {
      Write_Record(unit, "");
      Write_Record(unit, " => Equivalent positions of atom: " + Pad_Text(atom.Label, 5));
    }
    kept.assign(1, x0);
    add_row(Image_Label(atom.Label, 1), x0, atom);
    for (int32_t j = 2; j <= nop; ++j) {
      const Atom_Vector x = Reduced_Image(group, j, x0);
      const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const Atom_Vector& p) {
        return Is_Lattice_Vector(Sub(x, p), lattice);
      });
      if (repeated) continue;
      kept.push_back(x);
      add_row(Image_Label(atom.Label, static_cast<int32_t>(kept.size())), x, atom);
    }
    // Written back to the caller's atom: if 8 operators give 4 distinct positions, Mult becomes 4.
    // In the primitive cell, positions related by centring count once.
    atom.Mult = static_cast<int32_t>(kept.size());
  }
  if (listing) {
    Write_Record(unit, "");
    Write_Record(unit, "");
  }
  table.Count = c;
}

}  // namespace orvl
