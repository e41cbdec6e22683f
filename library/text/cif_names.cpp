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

std::size_t CIF_Name_Place(std::string_view text, std::string_view name) {
  if (name.empty() || text.size() < name.size()) return std::string_view::npos;
  const std::size_t last = text.size() - name.size();
  for (std::size_t p = text.find(name[0]); p != std::string_view::npos && p <= last; p = text.find(name[0], p + 1))
    if (CIF_Name_Begins(text.substr(p + 1), name.substr(1))) return p;
  return std::string_view::npos;
}

}  // namespace orvl
