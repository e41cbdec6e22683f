// molecules_internal.hpp
// What the sources of the molecules module share and callers do not see: the
// setter of the module's error state, the walk over the seventeen per-atom
// arrays, the check that they hold N_Atoms atoms, the delivery of a result into
// the molecule or an output record, and the bond search of the connectivity.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/molecules/molecules.hpp"

namespace orvl::molecules_detail {

/// Calls `f` on every per-atom array of `m`, in record order.
template <class M, class F>
void For_Each_Atom_Array(M& m, F&& f) {
  f(m.Atom_Name);
  f(m.Atom_Species);
  f(m.Atom_Z);
  f(m.Atom_Ptr);
  f(m.Atom_Coords);
  f(m.Atom_Coord_Codes);
  f(m.Atom_Coord_Refs);
  f(m.Atom_Biso);
  f(m.Atom_Biso_Code);
  f(m.Atom_Biso_Ref);
  f(m.Atom_Occ);
  f(m.Atom_Occ_Code);
  f(m.Atom_Occ_Ref);
  f(m.Atom_N_Neighb);
  f(m.Atom_Neighb);
  f(m.Atom_Neighb_Dist);
  f(m.Atom_Connect);
}

/// True when every per-atom array holds exactly N_Atoms entries (none when
/// N_Atoms is not positive): the record can be indexed by atom.
bool Atom_Arrays_Fit(const Molecule_Type& m);

/// The output record of a routine with an optional output: null when absent or
/// when it is the molecule itself (the result then replaces the molecule).
inline Molecule_Type* Output_Record(const Molecule_Type& molecule, Molecule_Type* new_molecule) {
  return new_molecule == &molecule ? nullptr : new_molecule;
}

/// Puts an optional output record into the empty default state.
inline void Empty_Output(Molecule_Type* new_molecule) {
  if (new_molecule) *new_molecule = Molecule_Type{};
}

/// The finished working record becomes the output record when there is one,
/// the molecule otherwise.
inline void Deliver(Molecule_Type& work, Molecule_Type& molecule, Molecule_Type* new_molecule) {
  if (new_molecule)
    *new_molecule = std::move(work);
  else
    molecule = std::move(work);
}

/// Lengths at or below this (angstrom) count as zero when a frame or an angle is built.
inline constexpr float Degenerate_Length = 1.0e-5f;

inline float Norm(const Mol_Vector& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
inline float Dot(const Mol_Vector& a, const Mol_Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Mol_Vector Minus(const Mol_Vector& a, const Mol_Vector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Mol_Vector Scaled(const Mol_Vector& v, float f) { return {v[0] / f, v[1] / f, v[2] / f}; }

/// The opening of a conversion: the output record (see Output_Record) emptied,
/// then the checks in their order: the kind (upper case only), the atom count,
/// the per-atom arrays. Messages are "Error in <routine>: " and the kind or the
/// atoms message. False with the error set.
bool Open_Conversion(const Molecule_Type& m, Molecule_Type*& new_molecule, std::string_view routine,
                     std::string_view kind, std::string_view kind_message,
                     std::string_view atoms_message = "No atoms are defined");

/// The numbers of a line of keyword input as GETNUM reads them; number k (from
/// 1) beyond the count reads as 0.
struct Line_Numbers {
  std::vector<float> real;
  std::vector<int32_t> integer;
  int32_t count = 0;
  float r(int32_t k) const { return k <= count ? real[static_cast<std::size_t>(k - 1)] : 0.0f; }
  int32_t i(int32_t k) const { return k <= count ? integer[static_cast<std::size_t>(k - 1)] : 0; }
};
Line_Numbers Read_Numbers(std::string_view text);

/// "n (label)" for atom n of m, as the messages name an atom.
std::string Atom_Reference(const Molecule_Type& m, int32_t n);

/// Bonds of a molecule found from its distances: the tables of the connectivity.
/// D(i,j) is the distance of a bonded pair (0 otherwise and on the diagonal);
/// B(i,j) is the lower index of a bonded pair, in both places. Both n x n,
/// row-major, atoms from 1. Per atom (entry 0 unused): whether it has a bond,
/// and whether it has one to an earlier atom.
struct Bond_Tables {
  int32_t n = 0;
  std::vector<float> D;
  std::vector<int32_t> B;
  std::vector<bool> Bonded, Bonded_Earlier;
  float Dist(int32_t i, int32_t j) const { return D[Cell(i, j)]; }
  int32_t Bond(int32_t i, int32_t j) const { return B[Cell(i, j)]; }
  std::size_t Cell(int32_t i, int32_t j) const {
    return static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1);
  }
};

/// Fills `t` for the Cartesian molecule `m`: a pair is bonded when its distance
/// lies in [dist_min, dist_max] and the two atoms are not both hydrogen.
void Search_Bonds(const Molecule_Type& m, float dist_min, float dist_max, Bond_Tables& t);

}  // namespace orvl::molecules_detail
