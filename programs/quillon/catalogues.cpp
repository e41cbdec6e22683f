// catalogues.cpp
// quillon's walks through the magnetic data base: the magnetic groups of a space-group
// family (OG or BNS numbering) and those of a crystal system and magnetic type.
#include <array>
#include <optional>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/pellmor/pellmor.hpp"
#include "programs/quillon/quillon.hpp"

namespace ql {

using namespace orvl;

namespace {

/// Data-base positions of each crystal system, first and last.
struct System_Range {
  std::string_view Name;
  int32_t First;
  int32_t Last;
};
constexpr std::array<System_Range, 7> Crystal_System_Ranges = {{{"Triclinic", 1, 7},
                                                                {"Monoclinic", 8, 98},
                                                                {"Orthorhombic", 99, 660},
                                                                {"Tetragonal", 661, 1230},
                                                                {"Trigonal", 1231, 1338},
                                                                {"Hexagonal", 1339, 1502},
                                                                {"Cubic", 1503, 1651}}};

std::string Heading(std::string_view title, std::size_t rule) {
  return std::string(Line_End) + std::string(title) + std::string(Line_End) + " " + std::string(rule, '=') +
         std::string(Line_End) + std::string(Line_End);
}

/// The group line, followed for a type-4 group by its OG-BNS transformation.
void Append_Group(Listing_Type& listing, int32_t counter, int32_t position, std::string_view number_label,
                  std::string_view type_label, std::size_t transformation_length) {
  Append_Line(listing, pm::Group_Line(counter, position, number_label, type_label));
  if (Magnetic_Type[Slot(position)] == 4)
    Append_Line(listing, "           OG-BNS transformation: " +
                             pm::OG_BNS_Transformation_Text(position, transformation_length));
}

/// The space group of a family text: a number as typed, or the family of the first group
/// whose symbol in the chosen numbering is the text.
std::optional<int32_t> Family_Number(std::string_view text, bool og) {
  int32_t number = 0;
  if (List_Read(text, number) == Iostat_OK) return number;
  const int32_t position = og ? pm::Find_By_OG_Symbol(text) : pm::Find_By_BNS_Symbol(text);
  if (position == 0) return std::nullopt;
  return og ? OG_Number_Parts[Slot(position)][0] : BNS_Number_Parts[Slot(position)][0];
}

}  // namespace

void List_Family_Groups(Quillon_Type& q, std::string_view text, bool og) {
  const std::string title = og ? " List of the OG Family of Magnetic Space Group: "
                               : " List of the BNS Family of Magnetic Space Group: ";
  Start_Listing(q.Output, Heading(title + Trim_Text(text), 56));
  if (const std::optional<int32_t> family = Family_Number(text, og)) {
    int32_t counter = 0;
    for (const int32_t w : pm::Family_Members(*family, !og))
      Append_Group(q.Output, ++counter, w, " -> Group Number: ", "    Type:", 60);
  }
  Show_Listing(q.Output);
}

void List_Groups_By_Type(Quillon_Type& q, int32_t system, int32_t type) {
  const System_Range& range = Crystal_System_Ranges[Slot(std::clamp(system, 1, 7))];
  const std::string name = Pad_Text(range.Name, 12);
  const std::string title =
      type == 1 ? " List of Magnetic Space Group of all types for Crystal System: " + name
                : " List of Magnetic Space Group of type: " + Fortran_Write("(i1)", type - 1) +
                      " for Crystal System: " + name;
  Start_Listing(q.Output, Heading(title, 71));
  int32_t counter = 0;
  for (int32_t w = range.First; w <= range.Last; ++w)
    if (type == 1 || Magnetic_Type[Slot(w)] == type - 1)
      Append_Group(q.Output, ++counter, w, " -> Number: ", "  Type:", 280);
  Show_Listing(q.Output);
}

}  // namespace ql
