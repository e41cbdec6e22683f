// pellmor.cpp
// The dialogue of pellmor: start-up, banner and menu, the look-ups of options 1 to 5,
// the report with its optional change of setting, the family listings and the results file.
#include "programs/pellmor/pellmor.hpp"

#include <cmath>
#include <optional>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace pm {

using namespace orvl;

namespace {

/// The ANSI sequence that moves the cursor home and clears the console.
constexpr const char* Clear_Screen = "\x1b[H\x1b[2J";

// Writes a whole record, so the line is ended; prompts go through Write_Partial instead, which
// keeps the answer on their line.
void Say(std::string_view line) { Write_Record(Std_Output_Unit, line); }

// Answers arrive padded to a fixed length, so a blank one still has characters and
// std::string::empty would not recognise it.
bool Empty(std::string_view text) { return Len_Trim(text) == 0; }

void Write_Banner() {
  for (const char* line : {
           " --------------------------------------------",
           " ----  MAGNETIC SPACE GROUPS INFORMATION ----",
           " --------------------------------------------",
           "  Program to get information about magnetic groups ",
           "  The program uses following database:  ",
           "  Magnetic Space Groups",
           "  compiled by the magnetic-group tables project of a university",
           "  department of physics and astronomy, June 2010",
           "  These data are based on data from:",
           "  an article on the types of magnetic space groups",
           "  in a crystallographic journal, 2001,",
           "  and a book on the mathematical theory",
           "  of symmetry in solids, 1972.",
           " ",
           "  Program written at a crystallography institute, November 2012",
           " ",
       })
    Say(line);
}

// The bracketed digits are the characters that Menu_Pass switches on, so a change here needs the
// same change there.
void Write_Menu() {
  for (const char* line : {
           " ",
           "     Main Menu ",
           " ======================",
           " ",
           " ",
           " [0] Exit",
           " ",
           " [1] Get Full Information from the OG serial number",
           " [2] Get Full Information from the OG symbol",
           " [3] Get Full Information from the OG full number label",
           " [4] Get Full Information from the BNS symbol",
           " [5] Get Full Information from the BNS full number label",
           " [6] List of Shubnikov groups from the family of a Space Group (OG)",
           " [7] List of Shubnikov groups from the family of a Space Group (BNS)",
           " [8] List of OG-BNS transformations for Type 4 groups",
           " ",
       })
    Say(line);
}

/// Asks for the answer of a look-up after an empty line; false at an empty answer or at
/// the end of the input.
bool Ask_Answer(Pellmor_State& state, std::string_view prompt) {
  Say("");
  // Ask must run first, because it fills the answer that is then tested. Both cases return false,
  // but only the end of the input sets Input_Ended, which is how Menu_Pass tells them apart.
  return Ask(state, prompt, Answer_Length, state.Answer) && !Empty(state.Answer);
}

// Found is set here alone and cleared at each pass of the menu, so Report uses Selected_Group only
// when the current look-up chose it.
void Select(Pellmor_State& state, int32_t position) {
  state.Selected_Group = position;
  state.Found = true;
}

void Look_Up_OG_Serial(Pellmor_State& state) {
  while (Ask_Answer(state, " => Enter the number of the Shubnikov group (OG serial number, 1 to 1651): ")) {
    int32_t n = 0;
    // An answer that is not a number ends the look-up with Found still clear, and Report then
    // writes its error line. A number out of range is asked for again instead.
    if (List_Read(state.Answer, n) != Iostat_OK) return;
    if (n < 1 || n > Magnetic_Group_Count) {
      Say(" => The number of the Shubnikov group should be between 1 and 1651!");
      continue;
    }
    if (const int32_t p = Find_By_OG_Serial(n); p != 0) return Select(state, p);
    Say(Fortran_Write("(a,i4,a,2i5)", " => The Shubnikov group number n_OG=", n, "    is outside the range: ",
                      Serial_Window_First(n), Serial_Window_Last(n)));
  }
}

/// Options 2 to 5: `find` maps the answer to a position; `refusal` is written around the
/// trimmed answer when it finds none.
template <typename Find>
void Look_Up_Text(Pellmor_State& state, std::string_view prompt, Find find, std::string_view before,
                  std::string_view after) {
  // Repeats until a group is found, the answer is empty or the input ends; only the first of these
  // sets Found.
  while (Ask_Answer(state, prompt)) {
    if (const int32_t p = find(state.Answer); p != 0) return Select(state, p);
    Say(std::string(before) + Trim_Text(state.Answer) + std::string(after));
  }
}

void Look_Up(Pellmor_State& state, char option) {
  switch (option) {
    case '1':
      return Look_Up_OG_Serial(state);
    case '2':
      return Look_Up_Text(state, " => Enter the symbol of the Shubnikov group (OG setting): ", Find_By_OG_Symbol,
                          " => The OG symbol: ", " is illegal! ");
    case '3':
      return Look_Up_Text(state, " => Enter the full label number of the group (OG setting, eg: 55.4.444): ",
                          Find_By_OG_Label, " => The OG number: ", " is not correct! ");
    case '4':
      return Look_Up_Text(state, " => Enter the symbol of the Shubnikov group (BNS setting): ", Find_By_BNS_Symbol,
                          " => The BNS symbol: ", " is illegal! ");
    // Stands for option 5: Menu_Pass calls this function for '1' to '5' only.
    default:
      return Look_Up_Text(state, " => Enter the full label number of the group (BNS setting, eg: 45.237): ",
                          Find_By_BNS_Label, " => The BNS number: ", " is not correct! ");
  }
}

/// The report in the setting the user types; returns when there is none or it is refused.
void Report_In_New_Setting(Pellmor_State& state, bool og) {
  const std::string prompt = og ? " => Enter a new OG setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): "
                                : " => Enter a new BNS setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): ";
  if (!Ask(state, prompt, Setting_Length, state.Setting_Text)) return;
  // Ten characters or fewer count as no setting, so a bare "a,b,c" ends the step silently. The
  // full form passes: "a,b,c;0,0,0" has 11 characters and the example in the prompt has 14.
  if (Len_Trim(state.Setting_Text) <= 10) return;
  Get_Transformation_From_Text(Trim_Text(Remove_Blanks(state.Setting_Text)), state.Setting_Matrix,
                               state.Setting_Origin);
  // A text that cannot be read leaves no matrix to report with.
  if (Text_Error()) {
    Say(" => " + Strip_Text(Text_Error_Text()));
    return;
  }
  // Rounding lets a determinant such as 0.99999, left by float arithmetic, pass as 1. Values such
  // as -1 or 2 are refused.
  if (std::lround(Determ_3x3R(state.Setting_Matrix)) != 1) {
    Say(" => The transformation matrix should have a determinant equal to ONE!");
    return;
  }
  // Setting_Text is used again for this answer, which is possible because the matrix and the
  // origin have already been taken from it.
  if (!Ask(state, " => Is this a direct transform (d) or the inverse (i)?: ", Setting_Length, state.Setting_Text))
    return;
  // An empty answer means direct. Otherwise only a small 'd' as the first character does; anything
  // else, "D" included, selects the inverse.
  state.Direct = Empty(state.Setting_Text) || state.Setting_Text[0] == 'd';
  const std::string desc = og ? "OG" : "BNS";
  // The report is written twice, first without a unit and then to the unit of the results file.
  // The other arguments of the two calls have to stay the same, or the file would differ from what
  // the user saw.
  write_magnetic_data(state.Selected_Group, std::nullopt, state.Setting_Matrix, state.Setting_Origin, state.Direct,
                      desc);
  write_magnetic_data(state.Selected_Group, state.Results_Unit, state.Setting_Matrix, state.Setting_Origin,
                      state.Direct, desc);
}

/// The report step of options 1 to 5 (and of an unknown option, whose found flag is clear).
void Report(Pellmor_State& state, char option) {
  if (!state.Found) {
    Say(" => Error in the previous command ...");
  } else {
    const int32_t family = OG_Number_Parts[Slot(state.Selected_Group)][0];
    // Space groups 143 to 194 are the trigonal and hexagonal ones. The flag is set before the
    // reports are written, and Menu_Pass clears it at the next pass so that it does not carry over
    // to another group.
    if (family >= 143 && family <= 194) Current_Hexagonal = true;
    write_magnetic_data(state.Selected_Group);
    write_magnetic_data(state.Selected_Group, state.Results_Unit);
    Say(" . . . ");
    Report_In_New_Setting(state, option == '2' || option == '3');
    // With the input at its end there is nobody to wait for, so the pause is left out.
    if (state.Input_Ended) return;
  }
  // The next pass clears the console, so without this pause the report or the error line would
  // vanish before it could be read.
  Pause(state);
}

/// One pass of the menu; false when the run ends.
bool Menu_Pass(Pellmor_State& state) {
  Write_Partial(Std_Output_Unit, Clear_Screen);
  Write_Banner();
  // The choice of operators is asked once in a run and holds for all later reports.
  if (!state.Operator_Question_Asked) {
    if (!Ask(state, " => Please entre the option: (1) use uvw-like operators (2) use mxmymz operators: ",
             Option_Length, state.Option))
      return false;
    // Any answer other than "2", an empty one included, selects the uvw-like operators.
    Use_Mxmymz_Operators = Trim_Text(state.Option) == "2";
    state.Operator_Question_Asked = true;
  }
  Write_Menu();
  // An empty option ends the run just as 0 does, and so does the end of the input.
  if (!Ask(state, " OPTION: ", Option_Length, state.Option) || Empty(state.Option)) return false;
  // Moving the text to the left first lets an option typed after a blank, such as " 3", count as
  // one character.
  const std::string option = Trim_Text(Adjust_Left(state.Option));
  Current_Hexagonal = false;
  state.Found = false;
  // A longer answer becomes '?' and reaches the default case, so "12" is refused instead of being
  // run as option 1.
  const char c = option.size() == 1 ? option[0] : '?';
  switch (c) {
    case '0':
      return false;
    case '1': case '2': case '3': case '4': case '5':
      Look_Up(state, c);
      // Leaves before Report when the answers have run out; an empty answer does go on to Report,
      // with Found clear.
      if (state.Input_Ended) return false;
      Report(state, c);
      break;
    case '6': case '7':
      // No pause is needed here: the listing keeps asking for another family and returns only at
      // an empty answer or the end of the input.
      List_Family_OG(state, c == '7');
      break;
    case '8':
      List_OG_BNS_Transformations();
      Pause(state);
      break;
    default:
      // Found was cleared above, so this writes the error line and pauses without touching
      // Selected_Group.
      Report(state, c);
      break;
  }
  // Catches an input that ended during a pause, a listing or the questions of Report.
  return !state.Input_Ended;
}

}  // namespace

// False means the end of the input or a failed read, never an empty line, which gives true and a
// blank text. In both cases `text` is replaced by one padded to `length`, so no earlier answer
// survives in it.
bool Ask(Pellmor_State& state, std::string_view prompt, std::size_t length, std::string& text) {
  Write_Partial(Std_Output_Unit, prompt);
  std::string line;
  if (Read_Answer_Record(line) != Iostat_OK) {
    // The prompt's line is ended, so that nothing written later joins it.
    Say("");
    // Nothing clears this flag again; each caller up to Menu_Pass uses it to unwind and end the
    // run.
    state.Input_Ended = true;
    text = Pad_Text("", length);
    return false;
  }
  text = Pad_Text(line, length);
  return true;
}

// The line typed goes to a local string, so the answers kept in the state are not overwritten.
// Callers may ignore the result, as Input_Ended records the end of the input.
bool Pause(Pellmor_State& state) {
  Say(" ");
  std::string line;
  return Ask(state, " Press <enter> to continue . . . ", Setting_Length, line);
}

// Serves options 6 and 7; `bns` selects the numbering by which the members are gathered, while the
// answer is interpreted the same way for both.
void List_Family_OG(Pellmor_State& state, bool bns) {
  while (true) {
    Say("");
    if (!Ask(state,
             " => Enter the symbol (or the number) of the crystallographic space group (eg: "
             "P2_12_12_1,P6_3/mmc,...): ",
             Answer_Length, state.Answer) ||
        Empty(state.Answer))
      return;
    const std::optional<int32_t> family = Family_Of_Answer(state.Answer);
    if (!family) {
      Say(" => The answer: " + Trim_Text(state.Answer) +
          " is neither a space-group number nor the BNS symbol of a group: nothing to list! ");
      continue;
    }
    // The count starts again for each family. A number that belongs to no family, such as 500,
    // writes no lines and the question comes back.
    int32_t counter = 0;
    for (const int32_t w : Family_Members(*family, bns)) {
      Say(Family_Line(++counter, w));
      if (Magnetic_Type[Slot(w)] == 4)
        Say("           OG-BNS transformation: " + OG_BNS_Transformation_Text(w, 30));
    }
  }
}

// The lines go to the console only, as those of the family listings do; nothing is added to the
// results file.
void List_OG_BNS_Transformations() {
  for (int32_t i = 1; i <= Magnetic_Group_Count; ++i)
    if (Magnetic_Type[Slot(i)] == 4) Say(Transformation_Line(i));
}

// Returns 0 after a normal session and 1 when the data base, the check of the files, or the
// opening or closing of the results file fails. The data base is read first, so a failure there
// leaves the results file untouched.
int Run_Pellmor() {
  Say(" ... Reading database ....");
  Read_Magnetic_Database();
  Pellmor_State state;
  if (Magnetic_Data_Error()) {
    Say(" ... Error reading the database ....");
    Say(Trim_Text(Magnetic_Data_Error_Text()));
    // Holds the console until the user has seen the message; the answer has no effect on the
    // return value.
    Ask(state, " ... Press <cr> to finish", Option_Length, state.Option);
    return 1;
  }
  Say(" ... done ....");
  // The answers come from the standard input: a file of them that is the results file
  // (`pellmor < pellmor_results.txt`) would be replaced by the session it drives.
  Output_Holds_Type holds;
  // This check has to come before the results file is opened for replacement. `holds` is declared
  // outside the condition and so lives until the function returns.
  if (std::string refused; !Check_Output_Files({Results_File_Name}, {Standard_Input_Name}, holds, refused)) {
    Say(" => " + refused);
    return 1;
  }
  state.Results_Unit = Find_Free_Unit_Number();
  // A negative number means that no unit is free; testing it first keeps the opening from being
  // tried with it.
  if (state.Results_Unit < 0 ||
      Open_Replacing_Unit(state.Results_Unit, Results_File_Name) != Iostat_OK) {
    Say(" => " + Trim_Text(Fortran_Io_Message()));
    return 1;
  }
  state.Found = false;
  // The whole session runs in the condition: each call is one pass of the menu, and the body stays
  // empty.
  while (Menu_Pass(state)) {
  }
  // A session that found nothing (its answers ended before a search) leaves the results
  // of an earlier one as they were.
  const bool found_any = Unit_Record_Number(state.Results_Unit) > 0;
  // The second argument drops the new file when no record was written to it, which is also the
  // case after a session of options 6 to 8 alone. The status is checked because a failure at this
  // point would mean that the results were not kept.
  if (Close_Unit(state.Results_Unit, !found_any) != Iostat_OK) {
    Say(" => " + Trim_Text(Fortran_Io_Message()));
    return 1;
  }
  return 0;
}

}  // namespace pm
