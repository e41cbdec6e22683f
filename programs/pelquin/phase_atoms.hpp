// phase_atoms.hpp
// The atom dialogs of the phases whose atoms are more than positions and thermal factors:
// magnetic atoms, rigid blocks and free atoms, conical magnetic structures, combined nuclear
// and magnetic atoms, and structures described by symmetry modes. Each dialog reads every
// row of its grids on OK before it stores anything, so that a half-typed table never reaches
// the model, and never lets the atoms of all phases pass the model's list.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"

namespace pelquin {

inline constexpr std::int32_t Dialog_Magnetic_Atoms = 178, Dialog_Rigid_Atoms = 167, Dialog_Conical_Atoms = 183,
                              Dialog_Nuclear_Magnetic_Atoms = 185, Dialog_Mode_Atoms = 115;

/// The resources of these dialogs, added to those of the section dialogs.
std::vector<kit::Dialog_Resource> Phase_Atoms_Dialog_Resources();

/// Magnetic atoms of a phase with Jbt 1 or -1.
void Dialog_RefPhaAtm2(Pelquin_Type& e, std::int32_t p);
/// Free atoms and rigid blocks of a phase with |Jbt| = 4.
void Dialog_RefPhaAtm3(Pelquin_Type& e, std::int32_t p);
/// Atoms of a conical magnetic structure, |Jbt| = 5.
void Dialog_RefPhaAtm4(Pelquin_Type& e, std::int32_t p);
/// Nuclear and magnetic atoms of a phase with |Jbt| = 10.
void Dialog_RefPhaAtm5(Pelquin_Type& e, std::int32_t p);
/// Atoms, polarisation vectors and amplitudes of a symmetry-mode phase, |Jbt| = 6.
void Dialog_RefPhaAtmModes(Pelquin_Type& e, std::int32_t p);
/// Fills the four grids of the symmetry-mode dialog from phase `p` whose first atom is
/// `first`; the numbers of anisotropic and of form-factor atoms.
Atom_Counts_Type Load_Mode_Atoms_Grids(Pelquin_Type& e, std::int32_t p, std::int32_t first);

/// One atom of the model as a dialog rebuilds it: its record, every slot and its items per
/// pattern, so that what a dialog does not show goes with the atom.
struct Atom_Record_Type {
  ks::Atom_Data_Type Data;
  std::array<ks::Param_Slot_Type, ks::NAT_P> Slots{};
  std::array<std::array<ks::Value_4_Type, 2>, ks::NPATT> Pattern_Items{};
  ks::Shape_Record_Type Shape;  ///< the harmonics of an atom that holds a shape record
  ks::Multipole_Frame_Type Frame;  ///< the local frame of a multipolar atom that holds one
  bool Framed = false;             ///< Frame came from the model
  ks::Param_Slot_Type& Slot(std::int32_t k) { return Slots[static_cast<std::size_t>(k - 1)]; }
  const ks::Param_Slot_Type& Slot(std::int32_t k) const { return Slots[static_cast<std::size_t>(k - 1)]; }
};

/// The atoms of phase `p` in their order.
std::vector<Atom_Record_Type> Phase_Atom_Records(const ks::Model_Type& model, std::int32_t p);
/// Makes `atoms` the atoms of phase `p`, moving the later phases; the shape records of the
/// SASH atoms and the frame records of the multipolar atoms follow the atoms that hold them,
/// in the order of the whole list (the other phases' atoms keep theirs). False, with the
/// error box and nothing changed, when the list of all phases or a table of records would
/// pass its size.
bool Store_Phase_Atom_Records(ks::Model_Type& model, std::int32_t p, const std::vector<Atom_Record_Type>& atoms);
/// The yellow count field of a phase's atoms with the range the model's list allows.
void Set_Atom_Count_Field(std::int32_t field, const ks::Model_Type& model, std::int32_t p);
/// The value of a count field after a change, held to 0..`limit` (written back when held);
/// `current` when the field holds no integer.
std::int32_t Held_Count(std::int32_t field, std::int32_t limit, std::int32_t current);
/// Redraws the readable, enabled value cells of `columns` in rows 1..`rows` with `status`.
void Mark_Cells(std::int32_t grid, const std::vector<std::int32_t>& columns, std::int32_t rows,
                const std::string& status, const std::string& format);
/// Refine Positions: in rows 1..`rows` of `grid`, whose x, y and z stand in the value columns
/// `x_column`, + 2 and + 4, the coordinates that the site of each atom leaves free in the
/// group of phase `p` are marked refined, those it fixes fixed. Without a group to take the
/// site from (operators given one by one that do not build one), every coordinate is marked.
void Mark_Free_Positions(const Pelquin_Type& e, std::int32_t p, std::int32_t grid, std::int32_t x_column,
                         std::int32_t rows, const std::string& format);
/// After OK of an atom dialog: the coordinates that the site of an atom of phase `p` ties
/// together (x,x,z; x,2x,z), both refined by boxes just ticked (codes without a number), are
/// made one parameter with the multipliers of the site, as the refinement's site constraints
/// tie them.
void Tie_Site_Positions(ks::Model_Type& model, std::int32_t p);
/// Labels rows 1..n of `grid` "Atom #" and the row number.
void Label_Atom_Rows(std::int32_t grid, std::int32_t n);
/// The atom grid enabled with n rows, all labelled; the rows after `old` start blank in
/// columns 1..`blank` with the first thermal option in `kind_column`.
void Grow_Atom_Rows(std::int32_t grid, std::int32_t old, std::int32_t n, std::int32_t blank, std::int32_t kind_column);
/// The text of a cell without blanks, cut to `width`; false when blank.
bool Read_Text_Cell(std::int32_t grid, std::int32_t column, std::int32_t row, std::size_t width, std::string& text);
/// The integer of a cell; false when it holds none.
bool Read_Integer_Cell(std::int32_t grid, std::int32_t column, std::int32_t row, std::int32_t& value);
/// Value and refine box of the pairs at `columns` into `slots` of an atom; false when a value
/// cannot be read (the others are still read).
bool Read_Slots(std::int32_t grid, const std::vector<std::int32_t>& columns, std::int32_t row,
                const std::vector<std::int32_t>& slots, Atom_Record_Type& a);
/// Shows `slots` of an atom in the pairs at `columns`.
void Put_Slots(const Pelquin_Type& e, std::int32_t grid, const std::vector<std::int32_t>& columns, std::int32_t row,
               const std::vector<std::int32_t>& slots, const Atom_Record_Type& a);
/// Odd columns first, first + 2, ..., last.
std::vector<std::int32_t> Odd_Columns(std::int32_t first, std::int32_t last);
/// Slots first .. first + n - 1.
std::vector<std::int32_t> Slot_Range(std::int32_t first, std::int32_t n);

}  // namespace pelquin
