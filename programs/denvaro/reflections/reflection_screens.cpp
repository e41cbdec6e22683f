// reflection_screens.cpp
// The six reflection screens: each asks a space group (kept for the visit, but for the
// asymmetric-unit screen) and then answers questions on single reflections or writes a
// list of unique reflections to a file.
#include <algorithm>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/denvaro/reflections/reflections_menu.hpp"
#include "programs/denvaro/space_groups/space_group_input.hpp"

namespace dv {

using namespace orvl;

namespace {

constexpr std::string_view Arrow_Prompt = " => Space Group (HM/Hall/Num): ";

struct Refl_Screen {
  std::string_view Title;
  std::string_view Underline;
  std::string_view Calculator_Title = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";
  std::string_view Group_Prompt = Arrow_Prompt;
};

// One pass of the frame: clear, header, and the group when the visit has none yet.
// False when the screen is to be left.
enum class Pass { Go, Leave, Again };
Pass Begin_Pass(Calculator_Type& calc, const Refl_Screen& screen, Space_Group_Type& group, bool& have_group) {
  if (calc.Input_Ended) return Pass::Leave;
  Clear_Screen();
  Screen({" ", screen.Calculator_Title, " ", screen.Title, screen.Underline, " ", " "});
  if (have_group) return Pass::Go;
  Reset_Space_Group(group);
  switch (Ask_Space_Group(calc, screen.Group_Prompt, 20, group)) {
    case Group_Answer::Leave: return Pass::Leave;
    case Group_Answer::Again: return Pass::Again;
    case Group_Answer::Built: break;
  }
  have_group = true;
  return Pass::Go;
}

void Show_Group_Line(const Space_Group_Type& group) {
  Screen({" ", "  Space Group: " + Trim_Text(group.HM_Symbol)});
}

std::string Indices(const Hkl_Vector& h) { return Fortran_Write("(3i4)", h[0], h[1], h[2]); }

bool Is_Zero(const Hkl_Vector& h) { return Hkl_Equal(h, Hkl_Vector{0, 0, 0}); }

// A reflection and its phase as the equivalents screens list them.
struct Phased_Hkl {
  Hkl_Vector H{};
  float Phase = 0.0f;
};

// The distinct equivalents of h under the full operator list, the first phase found kept.
std::vector<Phased_Hkl> Equivalents(const Hkl_Vector& h, float phi, const Space_Group_Type& group) {
  std::vector<Phased_Hkl> list{{h, phi}};
  for (int32_t k = 2; k <= group.Multiplicity; ++k) {
    Phased_Hkl e;
    Hkl_Equiv_Phase(h, phi, group.Sym_Ops[Slot(k)], e.H, e.Phase);
    const bool known =
        std::any_of(list.begin(), list.end(), [&](const Phased_Hkl& p) { return Hkl_Equal(p.H, e.H); });
    if (!known) list.push_back(e);
  }
  return list;
}

std::string Phased_Text(const Phased_Hkl& e) { return Indices(e.H) + Fortran_Write("(f8.1)", e.Phase); }

// Reads a reflection and its phase; false when the screen is to be left (h = 0 0 0 or end of input).
bool Ask_Phased_Reflection(Calculator_Type& calc, Hkl_Vector& h, double& phi, int blank_lines) {
  if (!Ask_Values(calc, "  Reflection hkl and phase (0 0 0 0 for exit): ", Fortran_Targets(h, phi))) return false;
  for (int i = 0; i < blank_lines; ++i) Screen(" ");
  return !Is_Zero(h);
}

// Reads a reflection; false when the screen is to be left.
bool Ask_Reflection(Calculator_Type& calc, Hkl_Vector& h) {
  if (!Ask_Integers(calc, "  Reflection hkl (0 0 0 for exit): ", h)) return false;
  Screen(" ");
  return !Is_Zero(h);
}

// The visit of a screen on single reflections: the group once, then on every pass its
// line, the screen's own question and answer (false: leave) and a wait.
template <class Answer>
void Run_Reflection_Screen(Calculator_Type& calc, const Refl_Screen& screen, Answer answer) {
  Space_Group_Type group;
  bool have_group = false;
  for (;;) {
    const Pass pass = Begin_Pass(calc, screen, group, have_group);
    if (pass == Pass::Leave) return;
    if (pass == Pass::Again) continue;
    Show_Group_Line(group);
    if (!answer(group)) return;
    Screen(" ");
    if (!Wait(calc)) return;
  }
}

}  // namespace

void Menu_Refl_Asu(Calculator_Type& calc) {
  const Refl_Screen screen{"     Asymmetric Unit in Reciprocal Space", " ==========================================="};
  Space_Group_Type group;
  for (;;) {
    bool have_group = false;  // this screen asks the group on every pass
    const Pass pass = Begin_Pass(calc, screen, group, have_group);
    if (pass == Pass::Leave) return;
    if (pass == Pass::Again) continue;
    Write_Asu_Hkl_Text(group);
    Screen(" ");
    if (!Wait(calc)) return;
    for (;;) {
      std::string answer;
      Prompt(" Enter a reflection [3 integers] <cr> -> stops: ");
      if (!Read_Answer(calc, 20, answer)) return;
      if (Len_Trim(answer) == 0) break;
      Hkl_Vector h{};
      if (List_Read(answer, h) != Iostat_OK) continue;
      const Hkl_Vector k = Hkl_To_Asu(h, group);
      Screen(" Input reflection: " + Indices(h) + "   Equivalent reflection in A.U.: " + Indices(k));
    }
  }
}

void Menu_Refl_To_Asu(Calculator_Type& calc) {
  const Refl_Screen screen{"     Put Reflections in the Asymmetric Unit", " =============================================="};
  Run_Reflection_Screen(calc, screen, [&calc](const Space_Group_Type& group) {
    Hkl_Vector h{};
    double phi = 0.0;
    if (!Ask_Phased_Reflection(calc, h, phi, 2)) return false;
    for (const auto& e : Equivalents(h, static_cast<float>(phi), group)) {
      const Hkl_Vector r = Hkl_In_Asu(e.H, group);
      if (Is_Zero(r) || Hkl_Equal(r, Hkl_Vector{-e.H[0], -e.H[1], -e.H[2]})) continue;
      Screen(" Reflection in asymmetric unit: " + Phased_Text({r, e.Phase}));
    }
    return true;
  });
}

void Menu_Refl_Equivalents(Calculator_Type& calc) {
  const Refl_Screen screen{"     List of equivalent reflections ", " ======================================"};
  Run_Reflection_Screen(calc, screen, [&calc](const Space_Group_Type& group) {
    Hkl_Vector h{};
    double phi = 0.0;
    if (!Ask_Phased_Reflection(calc, h, phi, 1)) return false;
    const auto list = Equivalents(h, static_cast<float>(phi), group);
    int lines = 0;
    for (std::size_t i = 0; i < list.size(); i += 2) {
      std::string line = "     " + Phased_Text(list[i]);
      if (i + 1 < list.size()) line += std::string(10, ' ') + Phased_Text(list[i + 1]);
      Screen(line);
      if (++lines % 12 == 0) {
        Screen(" ");
        if (!Wait(calc)) return false;
        Screen(" ");
      }
    }
    return true;
  });
}

void Menu_Refl_Absences(Calculator_Type& calc) {
  const Refl_Screen screen{"     Systematic Absence of Reflections", "  ======================================="};
  Run_Reflection_Screen(calc, screen, [&calc](const Space_Group_Type& group) {
    Hkl_Vector h{};
    if (!Ask_Reflection(calc, h)) return false;
    Screen(Is_Hkl_Absent(h, group) ? " This reflexion IS a Systematic Absence"
                                   : " This reflexion IS NOT a Systematic Absence");
    return true;
  });
}

void Menu_Refl_Multiplicity(Calculator_Type& calc) {
  const Refl_Screen screen{"        Multiplicity of Reflections", "  ======================================",
                           "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " Space Group (HM/Hall/Num): "};
  Run_Reflection_Screen(calc, screen, [&calc](const Space_Group_Type& group) {
    Hkl_Vector h{};
    if (!Ask_Reflection(calc, h)) return false;
    Screen("      Multiplicity of reflection: " + Indices(h) +
           Fortran_Write("(a,i6)", " : ", Hkl_Multiplicity(h, group, true)));
    return true;
  });
}

namespace {

constexpr std::size_t Unique_List_Capacity = 10000;

// Asks the cell until the cell module accepts it; false at the end of the input.
bool Ask_Cell(Calculator_Type& calc, Cell_Type& cell) {
  for (;;) {
    std::array<double, 6> p{};
    if (!Ask_Numbers(calc, " Unit Cell Parameters ( a b c alpha beta gamma): ", p)) return false;
    const std::string refusal = Typed_Cell(Cell_Vector{float(p[0]), float(p[1]), float(p[2])},
                                           Cell_Vector{float(p[3]), float(p[4]), float(p[5])}, cell);
    if (refusal.empty()) return true;
    Screen(refusal);
  }
}

// The limits of sin(theta)/lambda that a list is made for: from 0 up to what a d-spacing
// of 0.1 angstrom gives, far beyond any diffraction experiment and within the columns of
// the file.
constexpr double Max_Sin_Theta_Lambda = 5.0;

// Asks the interval until it is one a list can be made for; false at the end of the input
// or when the user leaves (both limits 0).
bool Ask_Interval(Calculator_Type& calc, std::array<double, 2>& s) {
  for (;;) {
    if (!Ask_Numbers(calc, " INTERVAL in Sin_Theta/Lambda (0 0 for exit): ", s)) return false;
    if (s[0] < 0.00001 && s[1] < 0.00001) return false;
    if (s[0] >= 0.0 && s[1] >= 0.0 && s[0] <= Max_Sin_Theta_Lambda && s[1] <= Max_Sin_Theta_Lambda) return true;
    Screen(Fortran_Write("(a,f3.1,a)", " => The limits of sin(theta)/lambda must lie between 0 and ",
                         Max_Sin_Theta_Lambda, " 1/Ang ... retry!"));
    Screen(" ");
  }
}

// Writes the list file; false (with the reason in Fortran_Io_Message) when it cannot be written.
bool Write_Unique_List(const std::string& name, const Space_Group_Type& group, const Cell_Type& cell, double s1,
                       double s2, std::span<const Hkl_Refl_Short_Type> list) {
  const int unit = Find_Free_Unit_Number();
  if (unit < 0 || Open_Unit(unit, name, Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) return false;
  Write_Record(unit, "    LIST OF UNIQUE REFLECTIONS");
  Write_Record(unit, " ================================");
  Write_SpaceGroup_Info(group, unit);
  Write_Cell_Info(cell, unit);
  Write_Record(unit, "");
  Unit_Write(unit, "(a,2f8.4,a)", " => List of reflections within: ", s1, s2, " 1/Ang");
  Write_Record(unit, "");
  Write_Record(unit, "");
  Write_Record(unit, "   h   k   l    m     1/d         #");
  Write_Record(unit, "   ================================");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& r = list[i];
    Unit_Write(unit, "(3i4,i5,f10.5,i8)", r.H[0], r.H[1], r.H[2], r.Mult, r.S, static_cast<int32_t>(i + 1));
  }
  return Close_Unit(unit) == Iostat_OK;
}

}  // namespace

void Menu_Refl_Unique_List(Calculator_Type& calc) {
  const Refl_Screen screen{"     Output List of Unique Reflections to a file  ", "   ===============================================",
                           "         GENERAL CRYSTALLOGRAPHY CALCULATOR "};
  Space_Group_Type group;
  Cell_Type cell;
  bool have_group = false;
  bool have_cell = false;
  std::vector<Hkl_Refl_Short_Type> list;
  for (;;) {
    const Pass pass = Begin_Pass(calc, screen, group, have_group);
    if (pass == Pass::Leave) return;
    if (pass == Pass::Again) continue;
    if (!have_cell) {
      if (!Ask_Cell(calc, cell)) return;
      have_cell = true;
    }
    Screen(" ");
    std::array<double, 2> s{};
    if (!Ask_Interval(calc, s)) return;
    Screen(" ");
    if (list.empty()) list.resize(Unique_List_Capacity);
    int32_t n = 0;
    Gen_Hkl_Arrays(cell, group, true, float(s[0]), float(s[1]), "s", n, list);
    Screen(" ");
    std::string name;
    if (!Ask(calc, " Name of the output file: ", Whole_Answer, name)) return;
    if (name.empty()) {
      if (!Show_Error(calc, " => A file name is needed: the list was not written")) return;
      continue;
    }
    if (Output_Refused(calc, name)) {
      if (!Wait(calc)) return;
      continue;
    }
    const auto used = std::span<const Hkl_Refl_Short_Type>(list).first(static_cast<std::size_t>(std::max(n, 0)));
    if (!Write_Unique_List(name, group, cell, s[0], s[1], used)) {
      calc.Write_Failed = true;
      if (!Show_Error(calc, " => " + Fortran_Io_Message())) return;
    }
  }
}

}  // namespace dv
