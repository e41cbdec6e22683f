// shell.cpp
// halvero's window, message loop, the builds of a group from a symbol or from generators,
// the setting step and the command of each button.
#include <string>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/halvero/halvero.hpp"
#include "kit/program_messages.hpp"

namespace hv {

using namespace orvl;

namespace {

// These three lengths bound the text taken from the group field, from the generator field and for
// a single generator.
constexpr std::size_t Group_Text_Length = 40;
constexpr std::size_t Generator_Text_Length = 512;
constexpr std::size_t Generator_Length = 60;

// Padding gives the text its fixed length and trimming removes the trailing blanks, so a field of
// blanks comes back empty.
std::string Field_Text(int32_t field, std::size_t length) { return Trim_Text(Pad_Text(kit::Get_Text(field), length)); }

/// The group just built becomes the current one, in the typed setting.
void Keep_Built_Group(Halvero_Type& h) {
  // The copy must precede Setting_Step, which uses Work_Group again for the transformed group.
  // Built_Group stays in the setting it was built in.
  h.Built_Group = h.Work_Group;
  Setting_Step(h);
}

void Go_Command(Halvero_Type& h) {
  const std::string text = Field_Text(Group_Field, Group_Text_Length);
  // An empty field is no error: no message appears and the display stays as it is.
  if (text.empty()) return;
  // Built apart: a symbol the library refuses leaves the current group as it was.
  Set_SpaceGroup(text, h.Work_Group);
  if (Symmetry_Error()) {
    kit::Error_Message(Trim_Text(Symmetry_Error_Text()));
    return;
  }
  Keep_Built_Group(h);
}

// A successful build is kept. An empty field shows the group again in the typed setting, but only
// if no failed build came before it; a refused build changes nothing on display.
void Generators_Command(Halvero_Type& h) {
  if (Build_From_Generators(h)) {
    Keep_Built_Group(h);
  } else if (h.Generator_Count == 0 && !h.Generator_Build_Failed) {
    // A count of zero means that Build_From_Generators found the field empty, as it clears the
    // count before it reads the text.
    Setting_Step(h);
  }
}

}  // namespace

// Replaces the earlier generators altogether. Both "x,y,z;-x,y,-z" and the same text with a
// semicolon at its end give 2, because a blank rest after the last semicolon is not counted.
void Split_Generators(Halvero_Type& h, std::string_view text) {
  h.Generators.fill(std::string());
  h.Generator_Count = 0;
  std::string rest = Trim_Text(Adjust_Left(text));
  // Pieces beyond Max_Generators are dropped without a message, which also keeps the index inside
  // the array.
  while (h.Generator_Count < Max_Generators) {
    const std::size_t semicolon = rest.find(';');
    if (semicolon == std::string::npos) {
      if (Len_Trim(rest) > 0) h.Generators[static_cast<std::size_t>(h.Generator_Count++)] = Trim_Text(Pad_Text(rest, Generator_Length));
      return;
    }
    h.Generators[static_cast<std::size_t>(h.Generator_Count++)] = Trim_Text(Pad_Text(rest.substr(0, semicolon), Generator_Length));
    rest = rest.substr(semicolon + 1);
  }
}

bool Build_From_Generators(Halvero_Type& h) {
  // Clearing first leaves Generator_Count at 0 when the field is empty; Generators_Command relies
  // on that to tell an empty field from a refused build.
  Split_Generators(h, "");
  const std::string text = Field_Text(Generators_Field, Generator_Text_Length);
  if (text.empty()) {
    kit::Info_Message("You need introduce generators separed by \";\" !");
    return false;
  }
  Split_Generators(h, text);
  // The symbol is left blank, since the group comes from the generators. The result goes to
  // Work_Group, so a failure does not touch the group on display.
  Set_SpaceGroup(std::string(20, ' '), h.Work_Group, h.Generators, h.Generator_Count, "gen");
  if (Symmetry_Error()) {
    kit::Error_Message(Trim_Text(Symmetry_Error_Text()));
    // The flag stays set until a later build succeeds or the message loop starts anew, so an empty
    // field in between does not refresh the display.
    h.Generator_Build_Failed = true;
    return false;
  }
  h.Generator_Build_Failed = false;
  return true;
}

// Starts from Built_Group each time, so that repeating the step with the same setting gives the
// same group and does not transform it twice.
void Setting_Step(Halvero_Type& h) {
  kit::Select_Dialog(Main_Dialog);
  // This is also the fallback: if the setting text or the change of setting fails, the group is
  // shown as it was built.
  h.Group = h.Built_Group;
  const std::string setting = ql::Setting_From_Field();
  if (!ql::Is_Identity_Setting(setting)) {
    Get_Transformation_From_Text(setting, h.Setting_Matrix, h.Setting_Origin);
    if (Text_Error()) {
      kit::Error_Message(Trim_Text(Text_Error_Text()));
    } else {
      Setting_Change_NonConv(h.Setting_Matrix, h.Setting_Origin, h.Built_Group, h.Setting_Group);
      // The copy runs only after a successful change, and the test below catches a failure of
      // either step. Work_Group takes the result, so h.Group is replaced only by a complete one.
      if (!Symmetry_Error()) Copy_SpgN_To_Spg(h.Setting_Group, h.Work_Group);
      if (Symmetry_Error()) kit::Error_Message(Trim_Text(Symmetry_Error_Text()));
      else h.Group = h.Work_Group;
    }
  }
  Show_Space_Group(h);
}

void Symmetry_Dialog_Command(Halvero_Type& h, int32_t button) {
  kit::Select_Dialog(Main_Dialog);
  switch (button) {
    case Go_Button: Go_Command(h); break;
    case Generators_Button: Generators_Command(h); break;
    case Metrics_Button: ql::Metrics_Data_Command(h.Cell, h.Output, false); break;
    case Operators_Button: List_Space_Group_Operators(h); break;
    case Wyckoff_Button: List_Special_Wyckoff(h); break;
    case Extinctions_Button: List_Extinctions(h); break;
    // The returned bool is not needed here, as List_Site_Orbit has already shown its message.
    case Orbit_Button: List_Site_Orbit(h); break;
    default: break;
  }
}

// A field change counts only if both of its values name the same radio button; a change whose two
// values differ is passed over.
bool Radio_Clicked(const kit::Message_Type& m) {
  return m.Kind == kit::Message_Kind::Field_Changed && m.Value == m.Value2 &&
         (m.Value == Full_List_Radio || m.Value == Reduced_Set_Radio || m.Value == No_Centring_Radio);
}

bool Open_Halvero_Window(Halvero_Type&) {
  constexpr std::array<int32_t, 12> read_only = {Number_Field,       HM_Field,          Hall_Field,
                                                 General_Symbol_Field, Crystal_System_Field, Laue_Field,
                                                 Point_Group_Field,  Lattice_Field,     Reduced_Field,
                                                 Multiplicity_Field, Centrosymmetry_Field, ql::Output_Field};
  const std::array<std::pair<int32_t, std::string_view>, 2> texts = {
      {{ql::Setting_Field, "a,b,c ;  0,0,0"}, {ql::Orbit_Field, "Enter coordinates in this field"}}};
  // The fields exist only once the window is open, so the radio button is set after this. On
  // failure the caller shows the kit's error text.
  if (!ql::Open_Calculator_Window("Symmetry Calculator", read_only, texts)) return false;
  kit::Put_Radio(Full_List_Radio);
  return true;
}

void Run_Halvero(Halvero_Type& h) {
  h.Generator_Build_Failed = false;
  // Radio clicks reach the loop as field change messages, so their reporting has to be on before
  // the first wait.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind == kit::Message_Kind::Close_Request) break;
    // Buttons of the main dialog run their commands; a radio click only redraws the current group
    // and does not build it again.
    if (m.Kind == kit::Message_Kind::Push_Button && m.Window == Main_Dialog) Symmetry_Dialog_Command(h, m.Value);
    else if (Radio_Clicked(m)) Show_Space_Group(h);
  }
  kit::Close_Window(kit::Main_Window);
}

// The result serves as the program's exit status: 1 if the window could not be opened, 0 after a
// normal close.
int Halvero_Main(Halvero_Type& h) {
  if (!Open_Halvero_Window(h)) {
    kit::Error_Message(Trim_Text(kit::Kit_Error_Text()));
    return 1;
  }
  Run_Halvero(h);
  return 0;
}

}  // namespace hv
