// group_info.cpp
// Screens on one space group typed by the user: its complete report, its Laue class and
// point group, and its full list of operators.
#include <iostream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/denvaro/space_groups/space_group_input.hpp"
#include "programs/denvaro/space_groups/space_groups_menu.hpp"

namespace dv {

using namespace orvl;

namespace {

// Three screens follow one pattern: draw the title, get a group from Ask_Space_Group, return on
// Leave, redraw on Again and otherwise report. The information and Laue screens then loop for
// another group until the user leaves, while the operator list handles one group and returns. The
// first two write to the screen and the log; the operator list goes to the one output the user
// picks.
constexpr std::string_view Group_Prompt = " Space Group (HM/Hall/Num): ";

// The header and the row of the comparison of tabulated and calculated classes.
std::vector<std::string> Laue_Table(const Space_Group_Type& group, const std::string& laue, const std::string& point) {
  // The left half shows the classes stored in the group, the right half the calculated ones passed
  // in. The blanks keep the row under its headings: 6 + 5 + 10 characters put the second field in
  // column 22, and 5 + 13 more put the third in column 40.
  return {" ",
          " ",
          "             Table                       Calculated",
          "    Laue Group   Point Group       Laue Group   Point Group",
          "   =========================================================",
          std::string(6, ' ') + Pad_Text(group.Laue_Class, 5) + std::string(10, ' ') + Pad_Text(group.Point_Group, 5) +
              std::string(13, ' ') + Pad_Text(laue, 5) + std::string(10, ' ') + Pad_Text(point, 5)};
}

// The operator table: two operators a line, the odd one in columns 1-39, the even one from
// column 40. A text too long for its field pushes the second one to the right.
std::vector<std::string> Operator_Lines(const Space_Group_Type& group) {
  std::vector<std::string> lines;
  for (int32_t i = 1; i <= group.Multiplicity; ++i) {
    const Sym_Op_Type& op = group.Sym_Ops[Slot(i)];
    std::string text;
    Sym_Op_To_Text(op.Rotation, op.Translation, text, 40);
    const std::string entry = Fortran_Write("(a,i3,a)", " => SYMM(", i, "): ") + Trim_Text(text);
    if (i % 2 == 1) {
      // The fixed part of an entry takes 15 characters, so a text of up to 23 is padded to 39 and
      // the next entry starts in column 40. A text of 24 fills all 39; the single blank added then
      // keeps the entries apart, and the next one starts in column 41.
      lines.push_back(entry.size() < 39 ? Pad_Text(entry, 39) : entry + " ");
    } else {
      // Numbering starts at 1, so an odd operator has always opened the line that this one
      // completes.
      lines.back() += entry;
    }
  }
  // With an odd multiplicity the last line holds one operator; it is filled to 80 columns like the
  // others, and longer lines stay whole.
  for (auto& line : lines)
    if (line.size() < 80) line = Pad_Text(line, 80);
  return lines;
}

}  // namespace

void Menu_Spgr_Info(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
            "     Space Groups Information (Complete information on the Screen)",
            "   ==================================================================", " ", " "});
    Space_Group_Type group;
    const Group_Answer got = Ask_Space_Group(calc, Group_Prompt, 20, group);
    if (got == Group_Answer::Leave) return;
    if (got == Group_Answer::Again) continue;
    Write_SpaceGroup_Info(group, Std_Output_Unit, true);
    // The log unit is used only while the log is open.
    if (calc.Log_Open) Write_SpaceGroup_Info(group, calc.Log_Unit, true);
    Screen(" ");
    Wait(calc);
  }
}

void Menu_Spgr_Laue_Class(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Determination of the Laue class and Point Group ",
            " ======================================================="});
    // The title is logged before the group is asked, so a refused group leaves a title without a
    // table in the log, and the next pass logs it again.
    Log(calc, {" ", "     Determination of the Laue class and Point Group ",
               " ======================================================="});
    Screen({" ", " "});
    Space_Group_Type group;
    const Group_Answer got = Ask_Space_Group(calc, Group_Prompt, 20, group);
    if (got == Group_Answer::Leave) return;
    if (got == Group_Answer::Again) continue;
    std::string laue, point;
    Laue_And_Point_Group(group, laue, point);
    const auto table = Laue_Table(group, laue, point);
    for (const auto& line : table) Screen(line);
    Log(calc, " ");
    for (const auto& line : table) Log(calc, line);
    Log(calc, " ");
    // The result of the wait is not needed: the loop condition tests Input_Ended.
    Wait(calc);
  }
}

void Menu_Spgr_Operators_List(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "              GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
            "     List of the full list of Symmetry Operators (File/Screen) ",
            " ==================================================================", " ", " "});
    Space_Group_Type group;
    const Group_Answer got = Ask_Space_Group(calc, Group_Prompt, 20, group);
    if (got == Group_Answer::Leave) return;
    if (got == Group_Answer::Again) continue;
    Screen(" ");
    std::string answer;
    if (!Ask(calc, " Output on Screen or File ([S]/F)? ", 20, answer)) return;
    Upper_Case_In_Place(answer);
    // Only the first letter counts, so "file" selects F after the conversion to upper case. An
    // empty answer takes the default S, and testing for it first avoids reading a character that
    // is not there.
    const char choice = answer.empty() ? 'S' : answer[0];
    int unit = Std_Output_Unit;
    if (choice == 'F') {
      // This comes before the unit is opened, because opening with Replace would already discard
      // an existing symoper.dat.
      if (Output_Refused(calc, "symoper.dat")) return;
      unit = Find_Free_Unit_Number();
      // A negative unit means that none is free; the test comes first so that no opening is tried
      // with it.
      if (unit < 0 || Open_Unit(unit, "symoper.dat", Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) {
        calc.Write_Failed = true;
        Show_Error(calc, " => The file symoper.dat cannot be created: " + Fortran_Io_Message());
        return;
      }
    }
    std::vector<std::string> lines{
        " Full list of Symmetry Operators for space group: " + Trim_Text(group.HM_Symbol),
        " ============================================================",
        Fortran_Write("(a,i4)", " General Multiplicity: ", group.Multiplicity), ""};
    for (auto& l : Operator_Lines(group)) lines.push_back(std::move(l));
    for (const auto& line : lines) {
      if (choice == 'S' || choice == 'F') {
        Write_Record(unit, line);
      } else {
        std::cerr << line << '\n';
      }
    }
    if (choice == 'F') {
      // Buffered output may reach the disk only on closing, so a failure can first show up here
      // and is recorded in Write_Failed like a failed opening.
      if (Close_Unit(unit) != Iostat_OK) {
        calc.Write_Failed = true;
        Show_Error(calc, " => " + Fortran_Io_Message());
      }
      return;
    }
    Wait(calc);
    return;
  }
}

}  // namespace dv
