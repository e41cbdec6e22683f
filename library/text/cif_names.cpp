// cif_names.cpp
// The keys of CIF data names.
#include "library/text/cif_names.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace orvl {

namespace {

/// The names of one item that the folding of the dot does not make one: the current name
/// and the older one, each as its key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> Renamed_Items = {{
    {"_diffrn_radiation_wavelength_value", "_diffrn_radiation_wavelength"},
}};

/// The categories of the older dictionaries' names that the suite reads as loops, with the
/// categories whose names begin the same way (a name belongs to the longest that begins it).
constexpr std::array<std::string_view, 44> Categories = {
    "_atom_site_",
    "_atom_site_aniso_",
    "_atom_site_fourier_wave_vector_",
    "_atom_site_moment_",
    "_atom_type_",
    "_atom_type_scat_",
    "_cell_",
    "_cell_measurement_",
    "_chemical_",
    "_chemical_formula_",
    "_diffrn_",
    "_diffrn_radiation_",
    "_diffrn_radiation_wavelength_",
    "_diffrn_refln_",
    "_diffrn_reflns_",
    "_exptl_crystal_",
    "_geom_angle_",
    "_geom_bond_",
    "_geom_torsion_",
    "_irrep_",
    "_magnetic_atom_site_moment_",
    "_magnetic_atom_site_moment_symmetry_constraints_",
    "_magnetic_propagation_vector_",
    "_magnetic_space_group_",
    "_magnetic_space_group_symop_",
    "_parent_space_group_",
    "_pd_calc_",
    "_pd_data_",
    "_pd_meas_",
    "_pd_peak_",
    "_pd_phase_",
    "_pd_proc_",
    "_publ_",
    "_refln_",
    "_reflns_",
    "_space_group_",
    "_space_group_magn_",
    "_space_group_magn_transforms_",
    "_space_group_symop_",
    "_space_group_symop_magn_centering_",
    "_space_group_symop_magn_operation_",
    "_symmetry_",
    "_symmetry_equiv_",
    "_atom_site_magnetic_moment_symmetry_constraints_",
};

std::string Folded(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(), CIF_Name_Char);
  return key;
}

}  // namespace

std::string CIF_Name_Key(std::string_view name) {
  std::string key = Folded(name);
  for (const auto& [current, older] : Renamed_Items)
    if (key == current) return std::string(older);
  return key;
}

bool Same_CIF_Name(std::string_view a, std::string_view b) {
  const auto same = [](std::string_view x, std::string_view y) {
    return x.size() == y.size() && CIF_Name_Begins(x, y);
  };
  if (same(a, b)) return true;
  // Names that differ beyond the dot are the same item only as a renamed one.
  return std::any_of(Renamed_Items.begin(), Renamed_Items.end(), [&](const auto& item) {
    return (same(a, item.first) && same(b, item.second)) || (same(a, item.second) && same(b, item.first));
  });
}

bool CIF_Name_Begins(std::string_view name, std::string_view head) {
  return name.size() >= head.size() && std::equal(head.begin(), head.end(), name.begin(), [](char x, char y) {
           return CIF_Name_Char(x) == CIF_Name_Char(y);
         });
}

std::string_view CIF_Category_Head(std::string_view name) {
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) return name.substr(0, dot + 1);
  std::string_view head = name;
  std::size_t longest = 0;
  for (std::string_view category : Categories)
    if (category.size() > longest && CIF_Name_Begins(name, category)) {
      longest = category.size();
      head = name.substr(0, longest);
    }
  return head;
}

bool Same_CIF_Category(std::string_view a, std::string_view b) { return In_CIF_Category(a, CIF_Category_Head(b)); }

bool In_CIF_Category(std::string_view name, std::string_view head) {
  const std::string_view own = CIF_Category_Head(name);
  return own.size() == head.size() && CIF_Name_Begins(own, head);
}

std::size_t CIF_Name_Place(std::string_view text, std::string_view name) {
  if (name.empty() || text.size() < name.size()) return std::string_view::npos;
  const std::size_t last = text.size() - name.size();
  for (std::size_t p = text.find(name[0]); p != std::string_view::npos && p <= last; p = text.find(name[0], p + 1))
    if (CIF_Name_Begins(text.substr(p + 1), name.substr(1))) return p;
  return std::string_view::npos;
}

}  // namespace orvl
