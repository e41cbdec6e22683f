// pellmor.hpp
// The console program pellmor: full reports of the 1651 magnetic space groups of the
// magnetic-group data base, looked up by OG serial number, OG symbol or label, BNS symbol
// or label, optionally in a setting of the user's own; the groups of a space group's
// family and the OG-BNS transformations of the type-4 groups. The reports also go to
// "pellmor_results.txt" in the working folder.
//
// All questions are read from the standard input (unit 5) and everything is written to
// the standard output (unit 6); every prompt and pause ends the run cleanly at the end of
// the input.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/numerics/geometry_3d.hpp"

namespace pm {

inline constexpr const char* Results_File_Name = "pellmor_results.txt";
inline constexpr std::size_t Option_Length = 4;
inline constexpr std::size_t Answer_Length = 14;
inline constexpr std::size_t Setting_Length = 80;
/// The OG serial number of most groups differs from their position by at most this.
inline constexpr int32_t OG_Serial_Window = 180;

/// The menu state of one run.
struct Pellmor_State {
  std::string Option;                 // 4 characters: operator question, then each menu answer
  std::string Answer;                 // 14 characters: number, symbol or label
  std::string Setting_Text;           // 80 characters: new setting, then the direct-or-inverse answer
  int32_t Selected_Group = 0;         // position 1..1651 in the data base
  bool Found = false;
  orvl::Real_Matrix_3x3 Setting_Matrix{};
  orvl::Real_Vector_3 Setting_Origin{};
  bool Direct = true;
  bool Operator_Question_Asked = false;
  int Results_Unit = -1;
  bool Input_Ended = false;           // the standard input reached its end: the run closes
};

// Look-ups over the positions 1..1651 (the data base must be read): the position of the
// first group that matches, 0 when none does. Texts are compared exactly after trailing
// blanks are removed from both sides.
/// The group whose OG serial number is `n`: first among the positions Serial_Window_First(n)
/// to Serial_Window_Last(n), then among the others.
int32_t Find_By_OG_Serial(int32_t n);
int32_t Serial_Window_First(int32_t n);
int32_t Serial_Window_Last(int32_t n);
int32_t Find_By_OG_Symbol(std::string_view symbol);
/// The label is compared as rebuilt from the three OG numbers (e.g. 55.4.444).
int32_t Find_By_OG_Label(std::string_view label);
int32_t Find_By_BNS_Symbol(std::string_view symbol);
/// The label is compared as rebuilt from the two BNS numbers (e.g. 45.237).
int32_t Find_By_BNS_Label(std::string_view label);
std::string OG_Label_Text(int32_t position);
std::string BNS_Label_Text(int32_t position);

// Family listings.
/// The space-group number of an answer: the number read list-directed, or else the family
/// of the first group whose BNS symbol is the answer; none when it is neither.
std::optional<int32_t> Family_Of_Answer(std::string_view answer);
/// Positions of the groups of the family `space_group`, by the first OG number (`bns`
/// false) or the first BNS number (`bns` true), in position order.
std::vector<int32_t> Family_Members(int32_t space_group, bool bns);
/// The OG-BNS transformation of a type-4 group as its listings write it, cut to `length`.
std::string OG_BNS_Transformation_Text(int32_t position, std::size_t length);
/// The line of a group in a listing of groups: "  #" and `counter`, `number_label` and the
/// position, the BNS number and symbol, the OG number and symbol followed by `type_label`,
/// and the magnetic type.
std::string Group_Line(int32_t counter, int32_t position, std::string_view number_label, std::string_view type_label);
/// The listing line of a group in a family listing; `counter` is its number in the list.
std::string Family_Line(int32_t counter, int32_t position);
/// The line of a type-4 group in the OG-BNS transformation listing.
std::string Transformation_Line(int32_t position);

// The dialogue.
/// Writes `prompt` without a line end and reads one line into `text`, cut to `length`;
/// false (with the state's input ended) at the end of the input.
bool Ask(Pellmor_State& state, std::string_view prompt, std::size_t length, std::string& text);
/// Writes " " and waits for one line; false at the end of the input.
bool Pause(Pellmor_State& state);
/// Options 6 (`bns` false) and 7 (`bns` true): families until an empty answer.
void List_Family_OG(Pellmor_State& state, bool bns = false);
/// Option 8: the OG-BNS transformations of every type-4 group.
void List_OG_BNS_Transformations();

/// The whole run: reads the data base, answers the menu, writes the results file.
/// Returns the exit status: 0 after the exit option or the end of the input, 1 when the
/// data base cannot be read or the results file cannot be written.
int Run_Pellmor();

}  // namespace pm
