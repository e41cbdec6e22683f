// editor_state.cpp
// The summary of the open control file in the status bar, and the commands and buttons
// that the state of the editor enables.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

// Cmd_Pcr and Cmd_Out stand in View_Commands() too, so for these two the later of
// Enable_File_Commands and Enable_View_Commands decides whether they are grey.
constexpr std::array<std::int32_t, 9> File_Commands = {Cmd_Close, Cmd_Save, Cmd_Save_As, Cmd_Reload, Cmd_Print,
                                                       Cmd_Editor_Popup, Cmd_Pcr, Cmd_Out, Cmd_Run};
constexpr std::array<std::int32_t, 7> Section_Buttons = {Id_General, Id_Patterns, Id_Phases, Id_Refinement,
                                                         Id_Constraints, Id_Restraints, Id_Output};

}  // namespace

// Tool 1 has its own constant; the others are counted from 40143, so tool 2 gives 40145 and tool 3
// gives 40146.
std::int32_t Tool_Command(std::int32_t i) { return i == 1 ? Cmd_First_Tool : 40143 + i; }

// The run comes back without a call to Allocate_Model, which has to come before Default_Model or
// One_Phase_Model touches the data of pattern 1.
std::unique_ptr<ks::Run_Type> New_Editor_Run() {
  auto run = ks::New_Run();
  run->Read.CONSOLE_PROMPT = false;
  run->Messages.SEQ_MODE = 0;
  run->Model.SEQ_MULTI_PATTERN = false;
  ks::INIT_VALUES(run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq);
  // Both counts are zeroed after INIT_VALUES, so a new editor holds no pattern and no phase
  // whatever the defaults put there.
  run->Model.NPATTERNS = 0;
  run->Model.NPHASE = 0;
  return run;
}

void Allocate_Model(ks::Run_Type& run) {
  // Allocated parameter names mark a run that has its arrays; a second call returns here and
  // leaves limits and model as they are.
  if (run.Lsq.NAMPAR.Allocated()) return;
  // The limits are read first because the arrays below are sized from them.
  ks::READ_DIM_FILE(run.Limits, run.Messages);
  ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
}

void Default_Model(ks::Run_Type& run) {
  ks::INIT_VALUES(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.Pattern_Data_Set(1).Data_File.clear();
  run.Model.Pattern_Data_Set(1).Data_File_Ext.clear();
  // The reader refines every pattern that the file does not exclude; a pattern left out of
  // the refinement would drop every code of its slots when the model is numbered.
  run.Model.Pattern_Data_Set.For_Every([](ks::Pattern_Data_Type& d) { d.Items.PATTERN_REFINED = 1; });
  run.Model.NPATTERNS = 0;
  run.Model.NPHASE = 0;
  // With this layout set, Store_General writes the title with "COMM " in front.
  run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = true;
  run.Model.RUN_ITEMS.Pcr = 1;
  run.Model.CODES_SPLIT = false;
}

void One_Phase_Model(ks::Run_Type& run) {
  // Default_Model sets both counts to 0, so it must run before they become 1.
  Default_Model(run);
  run.Model.NPHASE = 1;
  run.Model.NPATTERNS = 1;
  // Phase 1 is tied to pattern 1 by this flag; the counts alone do not say which phase contributes
  // to which pattern.
  run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
}

std::unique_ptr<Pelquin_Type> New_Pelquin() {
  auto e = std::make_unique<Pelquin_Type>();
  e->Run = New_Editor_Run();
  return e;
}

const std::array<View_Command_Type, 16>& View_Commands() {
  // The table is static, so the returned reference stays valid for the whole run of the program.
  static constexpr std::array<View_Command_Type, 16> table = {{{"pcr", Cmd_Pcr},
                                                               {"dat", Cmd_Dat},
                                                               {"irf", Cmd_Irf},
                                                               {"shp", Cmd_Shp},
                                                               {"cor", Cmd_Cor},
                                                               {"mic", Cmd_Mic},
                                                               {"out", Cmd_Out},
                                                               {"sym", Cmd_Sym},
                                                               {"bac", Cmd_Bac},
                                                               {"sum", Cmd_Sum},
                                                               {"sub", Cmd_Sub},
                                                               {"hkl", Cmd_Hkl},
                                                               {"int", Cmd_Int},
                                                               {"atm", Cmd_Atm},
                                                               {"dis", Cmd_Dis},
                                                               {"inp", Cmd_Inp}}};
  return table;
}

std::array<std::string, 5> Status_Texts(const Pelquin_Type& e) {
  const std::string code = orvl::Trim_Text(e.State.Code);
  const kit::Date_Type now = kit::Current_Date();
  // The texts stand in the order of the status bar parts, text 0 for part 1. An empty code becomes
  // one blank. The date is padded with blanks and the time with zeros: 5 March at 9:05:07 gives "
  // 5/ 3/" before the year and "09:05:07".
  return {code.empty() ? std::string(" ") : code,
          orvl::Fortran_Write("(a,i2)", "Profiles: ", e.Run->Model.NPATTERNS),
          orvl::Fortran_Write("(a,i2)", "Phases: ", e.Run->Model.NPHASE),
          orvl::Fortran_Write("(i2,a,i2,a,i4)", now.Day, "/", now.Month, "/", now.Year),
          orvl::Fortran_Write("(i2.2,a,i2.2,a,i2.2)", now.Hour, ":", now.Minute, ":", now.Second)};
}

namespace {

/// Parts `first` to 5 of the status bar; the date and the time are its parts 4 and 5.
void Show_Status_Parts(const Pelquin_Type& e, std::int32_t first) {
  if (!kit::Window_Exists(kit::Main_Window)) return;
  kit::Select_Window(kit::Main_Window);
  const auto texts = Status_Texts(e);
  // Parts count from 1 and the array from 0, hence the index part - 1; a start at 4 writes texts 3
  // and 4.
  for (std::int32_t part = first; part <= 5; ++part)
    kit::Set_Status_Text(kit::Main_Window, part, texts[static_cast<std::size_t>(part - 1)]);
}

}  // namespace

void Show_Status_Bar(Pelquin_Type& e) { Show_Status_Parts(e, 1); }

// Starting at part 4 rewrites the date and the time and leaves the code and the two counts as they
// were last shown.
void Show_Clock(const Pelquin_Type& e) { Show_Status_Parts(e, 4); }

void Enable_File_Commands(bool on) {
  // Grey_Item takes the opposite sense, hence !on; a command that no menu holds at the moment is
  // passed over.
  for (std::int32_t c : File_Commands)
    if (kit::Item_Exists(c)) kit::Grey_Item(c, !on);
}

void Enable_Section_Buttons(bool on) {
  if (!kit::Dialog_Loaded(Dialog_Main)) return;
  // The field calls act on the selected dialog, so the main one is selected for the loop and the
  // caller's selection is put back afterwards, provided there was one and it is still loaded.
  const std::int32_t saved = kit::Selected_Dialog();
  kit::Select_Dialog(Dialog_Main);
  for (std::int32_t b : Section_Buttons) kit::Set_Field_State(b, on ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  if (saved != 0 && kit::Dialog_Loaded(saved)) kit::Select_Dialog(saved);
}

void Enable_View_Commands(Pelquin_Type& e) {
  const std::string code = orvl::Trim_Text(e.State.Code);
  for (const View_Command_Type& v : View_Commands()) {
    // The code is tested first because a blank one would leave the pattern "*.pcr", which matches
    // such files of any name. With the code "ab" the pattern is "ab*.pcr", so "ab1.pcr" enables
    // the command as well as "ab.pcr".
    const bool any = !code.empty() && !kit::List_Names(code + "*." + v.Ext).empty();
    if (kit::Item_Exists(v.Command)) kit::Grey_Item(v.Command, !any);
  }
}

}  // namespace pelquin
