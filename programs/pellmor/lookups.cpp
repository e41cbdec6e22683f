// lookups.cpp
// The searches of the data base behind options 1 to 5 of pellmor.
#include <algorithm>
#include <optional>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pellmor/pellmor.hpp"

namespace pm {

using namespace orvl;

namespace {

/// The first position from `first` to `last` whose text `field` equals `wanted`.
template <typename Field>
int32_t First_Match(int32_t first, int32_t last, std::string_view wanted, Field field) {
  // The wanted text is trimmed once and each field as it is compared, so the padding that Ask adds
  // to an answer does not spoil a match. Otherwise the comparison is exact, upper and lower case
  // included.
  const std::string w = Trim_Text(wanted);
  for (int32_t n = first; n <= last; ++n)
    if (Trim_Text(field(n)) == w) return n;
  // Positions count from 1, which leaves 0 free to mean that nothing matched.
  return 0;
}

// Both tests come before any table is indexed up to Magnetic_Group_Count. When this is false the
// finders return 0 and Family_Members an empty list, which callers cannot tell from a search
// without a match.
bool Database_Ready() { return Magnetic_Data_Allocated && BNS_Symbol.size() >= Magnetic_Group_Count; }

}  // namespace

// The window is cut at the ends of the tables, so that each position in it can be passed to Slot:
// for n = 1 the first position is 1, however wide the window is.
int32_t Serial_Window_First(int32_t n) { return std::max(1, n - OG_Serial_Window); }
int32_t Serial_Window_Last(int32_t n) { return std::min(Magnetic_Group_Count, n + OG_Serial_Window); }

// Returns the position in the tables, not the serial number, since the two can differ. The serial
// number is the third part of the OG number; the positions around n are tried first.
int32_t Find_By_OG_Serial(int32_t n) {
  if (!Database_Ready()) return 0;
  const int32_t first = Serial_Window_First(n), last = Serial_Window_Last(n);
  for (int32_t p = first; p <= last; ++p)
    if (OG_Number_Parts[Slot(p)][2] == n) return p;
  // A few groups lie farther from their serial number (up to 272 positions): the rest of
  // the data base is searched too, so that every group can be found by its number.
  for (int32_t p = 1; p <= Magnetic_Group_Count; ++p)
    if ((p < first || p > last) && OG_Number_Parts[Slot(p)][2] == n) return p;
  return 0;
}

// The fixed widths leave blanks inside the label, which are then removed: 55, 4 and 444 give " 55.
// 4. 444" and then "55.4.444".
std::string OG_Label_Text(int32_t position) {
  const auto& o = OG_Number_Parts[Slot(position)];
  return Trim_Text(Remove_Blanks(Fortran_Write("(i3,a,i3,a,i4)", o[0], ".", o[1], ".", o[2])));
}

std::string BNS_Label_Text(int32_t position) {
  const auto& b = BNS_Number_Parts[Slot(position)];
  return Trim_Text(Remove_Blanks(Fortran_Write("(i3,a,i3)", b[0], ".", b[1])));
}

int32_t Find_By_OG_Symbol(std::string_view symbol) {
  if (!Database_Ready()) return 0;
  return First_Match(1, Magnetic_Group_Count, symbol, [](int32_t n) { return OG_Symbol[Slot(n)]; });
}

// The label of each position is built and compared as text, so an answer must be written the same
// way: "55.4.444" can match, "055.4.444" cannot.
int32_t Find_By_OG_Label(std::string_view label) {
  if (!Database_Ready()) return 0;
  return First_Match(1, Magnetic_Group_Count, label, OG_Label_Text);
}

int32_t Find_By_BNS_Symbol(std::string_view symbol) {
  if (!Database_Ready()) return 0;
  return First_Match(1, Magnetic_Group_Count, symbol, [](int32_t n) { return BNS_Symbol[Slot(n)]; });
}

int32_t Find_By_BNS_Label(std::string_view label) {
  if (!Database_Ready()) return 0;
  return First_Match(1, Magnetic_Group_Count, label, BNS_Label_Text);
}

// ---------------------------------------------------------------------------
// Families
// ---------------------------------------------------------------------------
std::optional<int32_t> Family_Of_Answer(std::string_view answer) {
  int32_t n = 0;
  // A number is tried first and taken as the family without a range check, so 500 is returned as
  // it stands and simply has no members. Only an answer that does not read as a number is looked
  // up as a symbol.
  if (List_Read(answer, n) == Iostat_OK) return n;
  const int32_t p = Find_By_BNS_Symbol(answer);
  if (p == 0) return std::nullopt;
  return BNS_Number_Parts[Slot(p)][0];
}

// Members come in ascending order of position; `bns` chooses which of the two numberings gives the
// family, as its first part.
std::vector<int32_t> Family_Members(int32_t space_group, bool bns) {
  std::vector<int32_t> members;
  if (!Database_Ready()) return members;
  for (int32_t w = 1; w <= Magnetic_Group_Count; ++w) {
    const int32_t family = bns ? BNS_Number_Parts[Slot(w)][0] : OG_Number_Parts[Slot(w)][0];
    if (family == space_group) members.push_back(w);
  }
  return members;
}

std::string OG_BNS_Transformation_Text(int32_t position, std::size_t length) {
  const std::size_t g = Slot(position);
  // A stored denominator of 0 is taken as 1, which avoids a division by zero. With a denominator
  // of 2, an origin stored as 1, 0, 1 becomes 0.5, 0, 0.5.
  const float d = BNS_OG_Denominator[g] == 0 ? 1.0f : static_cast<float>(BNS_OG_Denominator[g]);
  const Real_Vector_3 origin{static_cast<float>(BNS_OG_Origin[g][0]) / d, static_cast<float>(BNS_OG_Origin[g][1]) / d,
                             static_cast<float>(BNS_OG_Origin[g][2]) / d};
  std::string text;
  Setting_Transform_Text(BNS_OG_Matrix[g], origin, text);
  return Trim_Text(Pad_Text(text, length));
}

std::string Group_Line(int32_t counter, int32_t position, std::string_view number_label, std::string_view type_label) {
  const std::size_t g = Slot(position);
  const std::string bns = " BNS: " + Pad_Text(BNS_Number_Text[g], 12) + " " + Pad_Text(BNS_Symbol[g], 14);
  const std::string og = "  OG: " + Pad_Text(OG_Number_Text[g], 12) + " " + Pad_Text(OG_Symbol[g], 14) +
                         std::string(type_label);
  // The type label already ends the OG text, so that the type digit written by the closing i1
  // follows it directly.
  return Fortran_Write("(a,i4,a,i4,a,a,i1)", "  #", counter, number_label, position, bns, og, Magnetic_Type[g]);
}

std::string Family_Line(int32_t counter, int32_t position) {
  return Group_Line(counter, position, " -> Group Number: ", "     Magnetic Group type:");
}

std::string Transformation_Line(int32_t position) {
  const std::size_t g = Slot(position);
  // The prefix, number and blank take 6 + 12 + 1 = 19 of the 34 characters, leaving 15 for the
  // symbol; the OG half below leaves 17.
  const std::string left = Pad_Text("  BNS:" + Pad_Text(BNS_Number_Text[g], 12) + " " + Trim_Text(BNS_Symbol[g]), 34);
  const std::string right = Pad_Text(" OG:" + Pad_Text(OG_Number_Text[g], 12) + " " + Trim_Text(OG_Symbol[g]), 34);
  return Fortran_Write("(i5)", position) + left + right + "  " + OG_BNS_Transformation_Text(position, 50);
}

}  // namespace pm
