// atom_records_binary.cpp
// The byte-stream form of an atom list, as the map-input file of the density-map
// programs carries it: the count, then 599 bytes per atom, little-endian, field
// by field, with no record framing.
#include <algorithm>
#include <istream>
#include <new>
#include <ostream>

#include "library/atoms/atom_records.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {

namespace bs = byte_stream;

/// Counts up to this are allocated as read; larger ones grow with the atoms read.
constexpr int32_t Max_Unchecked_Atoms = 100000;

using bs::Field_Reader;
using bs::Field_Writer;

/// The 29 items of one atom in the order of the stream (Site_Letter is not stored);
/// `Atom` is const for the writer and not for the reader.
template <class IO, class Atom>
void Atom_Fields(IO& io, Atom& a) {
  io.Text(a.Label, Atom_Label_Length);
  io.Text(a.Chem_Symbol, Atom_Chem_Length);
  io.Text(a.Scat_Symbol, Atom_Scat_Length);
  io.Logical(a.Active);
  io.Int(a.Atomic_Z);
  io.Int(a.Mult);
  io.Reals(a.Pos);
  io.Reals(a.Pos_Sigma);
  io.Reals(a.Pos_Multiplier);
  io.Ints(a.Pos_Code);
  io.Real(a.Occ);
  io.Real(a.Occ_Sigma);
  io.Real(a.Occ_Multiplier);
  io.Int(a.Occ_Code);
  io.Real(a.Biso);
  io.Real(a.Biso_Sigma);
  io.Real(a.Biso_Multiplier);
  io.Int(a.Biso_Code);
  io.Text(a.Aniso_Kind, Atom_Aniso_Kind_Length);
  io.Text(a.Thermal_Kind, Atom_Thermal_Kind_Length);
  io.Reals(a.Aniso);
  io.Reals(a.Aniso_Sigma);
  io.Real(a.Ueq);
  io.Reals(a.Aniso_Multiplier);
  io.Ints(a.Aniso_Code);
  io.Real(a.Charge);
  io.Real(a.Moment);
  io.Ints(a.Link_Index);
  io.Int(a.Extra_Count);
  io.Reals(a.Extra);
  io.Reals(a.Extra_Multiplier);
  io.Ints(a.Extra_Code);
  io.Text(a.Info, Atom_Info_Length);
}

void Write_Atom(std::ostream& out, const Atom_Site_Type& a) {
  Field_Writer w(out);
  Atom_Fields(w, a);
}

bool Read_Atom(std::istream& in, Atom_Site_Type& a) {
  // The density-map programs read a logical word by its lowest bit.
  Field_Reader r(in, bs::Logical_Rule::Lowest_Bit);
  Atom_Fields(r, a);
  return r.Good();
}

/// Reads the list.Atom_Count atoms of a count too large to be taken on trust: the
/// records grow with the atoms actually read, so a corrupt count claims no more memory
/// than the stream holds, whether it can seek or not (a pipe). At a failed read the
/// list keeps the atoms read and the one cut short, and its count says so.
void Read_Atoms_As_They_Come(Atom_Site_List_Type& list, std::istream& in, bool& ok) {
  std::vector<Atom_Site_Type> atoms;
  try {
    for (int32_t i = 0; i < list.Atom_Count; ++i) {
      atoms.emplace_back();
      if (!Read_Atom(in, atoms.back())) {
        ok = false;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    list.Atoms.clear();
    list.Atom_Count = 0;
    ok = false;
    return;
  }
  list.Atoms.swap(atoms);
  list.Atom_Count = static_cast<int32_t>(list.Atoms.size());
}

}  // namespace

void Write_Binary_Atom_List(const Atom_Site_List_Type& list, std::ostream& out) {
  bs::Put_Int32(out, list.Atom_Count);
  if (list.Atom_Count <= 0) return;
  const std::size_t n = std::min(list.Atoms.size(), static_cast<std::size_t>(list.Atom_Count));
  for (std::size_t i = 0; i < n; ++i) Write_Atom(out, list.Atoms[i]);
  // A count larger than the records held is written with start-value records,
  // so that the reader finds as many atoms as the count announces.
  for (std::size_t i = n; i < static_cast<std::size_t>(list.Atom_Count); ++i) Write_Atom(out, Atom_Site_Type{});
}

void Read_Binary_Atom_List(Atom_Site_List_Type& list, std::istream& in, bool& ok) {
  ok = true;
  int32_t count = 0;
  if (!bs::Get_Int32(in, count)) {
    ok = false;
    return;
  }
  list.Atom_Count = count;
  if (count == 0) return;
  if (count < 0) {
    list.Atoms.clear();
    return;
  }
  if (count > Max_Unchecked_Atoms) {
    Read_Atoms_As_They_Come(list, in, ok);
    return;
  }
  try {
    std::vector<Atom_Site_Type> fresh(static_cast<std::size_t>(count));
    list.Atoms.swap(fresh);
  } catch (const std::bad_alloc&) {
    list.Atoms.clear();
    list.Atom_Count = 0;
    ok = false;
    return;
  }
  for (int32_t i = 0; i < list.Atom_Count; ++i) {
    if (!Read_Atom(in, list.Atoms[static_cast<std::size_t>(i)])) {
      ok = false;
      return;
    }
  }
}

}  // namespace orvl
