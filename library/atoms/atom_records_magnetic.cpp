// atom_records_magnetic.cpp
// Magnetic atom records and their lists with the applied field.
#include <algorithm>

#include "library/atoms/atom_records.hpp"

namespace orvl {

void Init_Magnetic_Atom(Magnetic_Atom_Site_Type& atom) { atom = Magnetic_Atom_Site_Type{}; }

void Allocate_Magnetic_Atom_List(int32_t n, Magnetic_Atom_Site_List_Type& list, std::optional<float> field_strength,
                                 std::optional<Atom_Vector> field_direction) {
  list.Atom_Count = n;
  list.Field_Applied = false;
  list.Field_Strength = 0.0f;
  list.Field_Direction = {0.0f, 0.0f, 1.0f};
  // A refused allocation ends the program (std::bad_alloc is not caught), as the
  // magnetic readers have no status to report it through.
  std::vector<Magnetic_Atom_Site_Type> fresh(static_cast<std::size_t>(std::max(n, 0)));
  list.Atoms.swap(fresh);
  if (field_strength) {
    list.Field_Applied = true;
    list.Field_Strength = *field_strength;
  }
  if (field_direction) list.Field_Direction = *field_direction;
}

void Deallocate_Magnetic_Atom_List(Magnetic_Atom_Site_List_Type& list) {
  list.Atoms.clear();
  list.Atoms.shrink_to_fit();
}

}  // namespace orvl
