// report.cpp
// The report of a check, line by line: a short form for the Info Window and the full form
// of the .spg file, which also lists every reflection with its good flag.
#include <algorithm>

#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/grivane/grivane.hpp"

namespace gv {
namespace {

// Composes the report of a check as two line lists, Screen and File, and leaves showing and
// writing them to the caller. Report_Head fills both first and ends File with the column headings,
// so that the caller can add one Report_Reflection_Line for a listed reflection right below them.
// Report_Groups then closes both lists, and it reads the good count, the possible groups and their
// order, so the group test and the ranking must come before it. Powder_Data picks the headings and
// the row formats in separate places, which have to stay in step.
const std::string Rule_75 = "   " + std::string(71, '-') + " ";
// 5 blanks and 69 dashes make 74 characters, the width of a line from Report_Group_Line.
const std::string Rule_74 = "     " + std::string(69, '-');

std::vector<std::string> Banner() {
  const std::vector<std::string> lines = {
      Rule_75,
      "     PROGRAM GRIVANE: attempt to select the possible space groups from",
      "                          an experimental Powder Diffraction Pattern",
      "                          or a single crystal list of structure factors",
      Rule_75,
      "     Version 0.01 by the suite's developers, based on Oranvel",
      Rule_75};
  // The texts differ in length; padding gives them the 75 characters of Rule_75 (3 + 71 + 1).
  std::vector<std::string> padded;
  for (const std::string& l : lines) padded.push_back(orvl::Pad_Text(l, 75));
  return padded;
}

std::vector<std::string> Condition_Lines(const Check_Settings_Type& s, const Check_Result_Type& check) {
  std::vector<std::string> lines = {
      "                Input hkl-file      : " + orvl::Trim_Text(s.Reflection_File),
      "                Crystal System      : " + orvl::Pad_Text(check.System.Name, 12),
      "                Check centred cells?: " + s.Centring_Answer};
  // The two powder lines stand before the threshold, so the block has 4 lines for a single crystal
  // and 6 for powder data.
  if (s.Powder_Data) {
    lines.push_back("                Maximum angle       : " + orvl::Fortran_Write("(f8.4)", s.Max_Angle));
    lines.push_back("                Number of FWHMs     : " + orvl::Fortran_Write("(f8.4)", s.Fwhm_Factor));
  }
  lines.push_back("                Threshold in %      : " + orvl::Fortran_Write("(f8.2)", s.Threshold_Percent));
  return lines;
}

// The lines are copied to the end of the list. The two arguments must be different vectors, since
// a vector may not insert a range of its own elements.
void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

/// The table's symbol with its first character as written and the rest in lower case,
/// in 12 characters.
std::string Listed_Symbol(const std::string& symbol) {
  // Left-adjusting comes first so that character 0 is the lattice letter. The padding also keeps
  // substr(1) in range for a blank symbol. "P N M A" becomes "P n m a" and 5 blanks.
  const std::string s = orvl::Pad_Text(orvl::Adjust_Left(symbol), 12);
  return s.substr(0, 1) + orvl::Lower_Case(s.substr(1));
}

}  // namespace

std::string Report_File_Name(const Check_Settings_Type& settings) {
  return orvl::Trim_Text(settings.Code_Name) + ".spg";
}

void Report_Head(const Check_Settings_Type& settings, const Check_Result_Type& check, Report_Lines_Type& report) {
  const std::vector<std::string> conditions = Condition_Lines(settings, check);
  const std::string title = " => Title of the hkl file: " + orvl::Trim_Text(settings.Title);
  std::vector<std::string>& screen = report.Screen;
  screen.push_back("    ");
  Append(screen, Banner());
  Append(screen, {"    ", "   Conditions: "});
  Append(screen, conditions);
  Append(screen, {"    ", title, "    "});
  std::vector<std::string>& file = report.File;
  Append(file, Banner());
  Append(file, {"    ", "   Conditions: "});
  Append(file, conditions);
  Append(file, {"    ", title, "", " => List of read reflections:", ""});
  // The headings are the last line of File here, directly above the reflection rows.
  file.push_back(settings.Powder_Data
                     ? "       h   k   l   Intensity       Sigma      2theta       FWHM  Good?"
                     : "       h   k   l   Intensity       Sigma    Goodness(1: good) ");
}

std::string Report_Reflection_Line(const Check_Settings_Type& settings, const Checker_Reflection_Type& r) {
  if (settings.Powder_Data)
    return orvl::Fortran_Write("(4x,3i4,4f12.4,i4)", r.H, r.Intensity, r.Sigma, r.Two_Theta, r.Fwhm, r.Good);
  return orvl::Fortran_Write("(4x,3i4,2f12.4,i4)", r.H, r.Intensity, r.Sigma, r.Good);
}

std::string Report_Group_Line(const Check_Settings_Type& settings, const Possible_Group_Type& p) {
  const orvl::Spgr_Setting_Type& row = orvl::Spgr_Info_Row(p.Row);
  // 12 + 10 + 15 = 37 characters; with i10, 19x and the last 8 columns the line has 74.
  const std::string symbols = Listed_Symbol(row.HM_Symbol) + std::string(10, ' ') +
                              orvl::Pad_Text(orvl::Adjust_Left(row.Hall_Symbol), 15);
  if (settings.Powder_Data) return orvl::Fortran_Write("(i10,19x,a,f8.2)", row.Number, symbols, p.Merit);
  return orvl::Fortran_Write("(i10,19x,a,i8)", row.Number, symbols, p.Absence_Count);
}

void Report_Groups(const Check_Settings_Type& settings, const Check_Result_Type& check, Report_Lines_Type& report) {
  // Both ends of the range belong to the system, hence the + 1: rows 10 to 12 would be 3 rows.
  const int32_t rows = check.System.Last_Row - check.System.First_Row + 1;
  // The fields have fixed widths: a good count of 100000 does not fit i5 and prints as *****.
  const std::vector<std::string> summary = {
      " => Number of good reflections  : " + orvl::Fortran_Write("(i5)", check.Good_Count),
      "    Maximum intensity           : " + orvl::Fortran_Write("(f12.4)", check.List.Max_Intensity),
      "    Minimum (for observed)      : " + orvl::Fortran_Write("(f12.4)", check.Observed_Minimum),
      "    Number of Space Group tested: " + orvl::Fortran_Write("(i3)", rows)};
  const std::string total = " => LIST OF POSSIBLE SPACE GROUPS, a total of " +
                            orvl::Fortran_Write("(i3)", static_cast<int32_t>(check.Possible.size())) +
                            " groups are possible";
  const std::vector<std::string> head = {
      Rule_74,
      settings.Powder_Data ? "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol         Merit "
                           : "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol       Absences",
      Rule_74};
  std::vector<std::string>& screen = report.Screen;
  screen.push_back("   ");
  Append(screen, summary);
  Append(screen, {"   ", "   ", total});
  Append(screen, head);
  std::vector<std::string>& file = report.File;
  file.push_back("");
  Append(file, summary);
  Append(file, {"", total});
  Append(file, head);
  // Order holds indices into Possible, best group first; Possible itself is not sorted. With an
  // empty Order the headings stand alone.
  for (const int32_t k : check.Order) {
    const std::string line = Report_Group_Line(settings, check.Possible[static_cast<std::size_t>(k)]);
    screen.push_back(orvl::Trim_Text(line));
    file.push_back(line);
  }
}

}  // namespace gv
