// general_dialog.cpp
// The general information of the control file (its title, the kind of job, the
// optimisation of the calculations) and, for a simulated-annealing job, the options of the
// annealing run. The model changes only on OK of each dialog.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

using namespace general_fields;
constexpr const char* Percentage_Text = "Percentage of accepted configurations for convergence:";
constexpr const char* Step_Text = "Lowest admissible average step for convergence:";
/// Coefficients whose real and imaginary parts can be switched: those the model holds.
constexpr std::int32_t Max_Switches =
    static_cast<std::int32_t>(std::tuple_size_v<decltype(ks::Run_Items_Type::Switch_Coefficients)>);

// The fallback is set again after a failed read, so that nothing the read may have left in v
// reaches the model. Store_Annealing passes the present value of the model, which an unreadable
// field therefore leaves unchanged.
std::int32_t Integer_Of(std::int32_t field, std::int32_t fallback) {
  std::int32_t v = fallback;
  if (!kit::Get_Integer(field, v)) v = fallback;
  return v;
}

float Real_Of(std::int32_t field, float fallback) {
  float v = fallback;
  if (!kit::Get_Real(field, v)) v = fallback;
  return v;
}

/// `count` rows of the switch grid labelled "Coefficient #i", ticked by the stored flags.
void Show_Switch_Rows(const ks::Run_Items_Type& r, std::int32_t count) {
  Set_Enabled(Id_Switch_Grid, count > 0);
  // With no coefficients the grid is only disabled; its rows and ticks stay as they were.
  if (count <= 0) return;
  kit::Set_Grid_Rows(Id_Switch_Grid, count);
  for (std::int32_t i = 1; i <= count; ++i) {
    kit::Set_Row_Label(Id_Switch_Grid, i, "Coefficient #" + std::to_string(i));
    kit::Put_Cell_Check(Id_Switch_Grid, 1, i, r.Switch_Coefficients[static_cast<std::size_t>(i - 1)] != 0);
  }
}

void Fill_Annealing(const ks::Run_Items_Type& r) {
  kit::Set_Field_Colour(Id_Switch_Count, -1, 0xFFFF00);
  // The dependent fields start disabled, and the code below enables them only where the model uses
  // them.
  Set_Enabled(Id_Swap_Every, false);
  Set_Enabled(Id_Switch_Grid, false);
  kit::Put_Text(Id_Accept_Label, Percentage_Text);
  // The option buttons are not in the order of NAlgor: 0 is option 2, 1 is option 3 and 2 is
  // option 1. Store_Annealing holds the inverse, so the two switches must change together. Another
  // value selects no option here.
  switch (r.NAlgor) {
    case 0:
      kit::Put_Option(Id_Algorithm, 2);
      kit::Put_Text(Id_Accept_Label, Step_Text);
      break;
    case 1:
      kit::Put_Option(Id_Algorithm, 3);
      kit::Put_Text(Id_Accept_Label, Step_Text);
      break;
    case 2: kit::Put_Option(Id_Algorithm, 1); break;
    default: break;
  }
  if (r.InitConf == 0) kit::Put_Option(Id_Initial, 2);
  else if (r.InitConf == 1) kit::Put_Option(Id_Initial, 1);
  // A swap interval of 0 stands for no swapping, so the box stays unticked and the interval field
  // disabled.
  if (r.ISwap != 0) {
    kit::Put_Check(Id_Swap, true);
    Set_Enabled(Id_Swap_Every, true);
    kit::Put_Integer(Id_Swap_Every, r.ISwap);
  }
  kit::Put_Integer(Id_Nsolu, r.Nsolu);
  kit::Put_Integer(Id_Num_Ref, r.Num_Ref);
  kit::Put_Check(Id_Nscalef, r.Nscalef != 0);
  kit::Put_Real(Id_T_ini, r.T_ini, "F8.3");
  kit::Put_Real(Id_Anneal, r.Anneal, "F8.3");
  kit::Put_Integer(Id_NumTemps, r.NumTemps);
  kit::Put_Integer(Id_NCyclM, r.NCyclM);
  kit::Put_Real(Id_Accept, r.Accept, "F8.3");
  kit::Put_Integer(Id_NumThCyc, r.NumThCyc);
  // A first seed below 1 is shown as 0.
  kit::Put_Integer(Id_Seed, r.Seed_Random[0] >= 1 ? r.Seed_Random[0] : 0);
  // The sign is dropped and the count held to the flags the model has: -3 shows 3 rows.
  const std::int32_t count = std::min(std::abs(r.Var_Real_Imag), Max_Switches);
  if (count != 0) {
    kit::Put_Integer(Id_Switch_Count, count);
    Show_Switch_Rows(r, count);
  }
}

void Store_Annealing(ks::Run_Items_Type& r) {
  // Without a chosen option NAlgor keeps its value, and so does InitConf below.
  switch (kit::Get_Option(Id_Algorithm)) {
    case 1: r.NAlgor = 2; break;
    case 2: r.NAlgor = 0; break;
    case 3: r.NAlgor = 1; break;
    default: break;
  }
  if (kit::Get_Option(Id_Initial) == 1) r.InitConf = 1;
  else if (kit::Get_Option(Id_Initial) == 2) r.InitConf = 0;
  // Unticking the box stores 0 whatever the interval field says; the interval is read only while
  // the box is ticked.
  r.ISwap = kit::Get_Check(Id_Swap) ? Integer_Of(Id_Swap_Every, r.ISwap) : 0;
  r.Num_Ref = Integer_Of(Id_Num_Ref, r.Num_Ref);
  r.Nscalef = kit::Get_Check(Id_Nscalef) ? 1 : 0;
  r.Nsolu = Integer_Of(Id_Nsolu, r.Nsolu);
  r.T_ini = Real_Of(Id_T_ini, r.T_ini);
  r.Anneal = Real_Of(Id_Anneal, r.Anneal);
  r.NumTemps = Integer_Of(Id_NumTemps, r.NumTemps);
  r.NCyclM = Integer_Of(Id_NCyclM, r.NCyclM);
  r.Accept = Real_Of(Id_Accept, r.Accept);
  r.NumThCyc = Integer_Of(Id_NumThCyc, r.NumThCyc);
  const std::int32_t seed = Integer_Of(Id_Seed, r.Seed_Random[0]);
  // A changed seed goes into every element of the array. An unchanged one writes nothing, so
  // elements that differ from the first survive an OK that did not touch the field.
  if (seed != r.Seed_Random[0]) r.Seed_Random.fill(seed);
  // The clamp keeps the loop inside Switch_Coefficients: a count of -2 becomes 0, and one above
  // Max_Switches becomes Max_Switches.
  const std::int32_t count = std::clamp(Integer_Of(Id_Switch_Count, 0), 0, Max_Switches);
  if (count != 0) {
    r.Var_Real_Imag = count;
    for (std::int32_t i = 1; i <= count; ++i)
      r.Switch_Coefficients[static_cast<std::size_t>(i - 1)] = kit::Get_Cell_Check(Id_Switch_Grid, 1, i) ? 1 : 0;
  }
}

// Runs its own message loop while the general dialog stays loaded beneath it. The reference r
// points into the model, but only Store_Annealing on OK writes through it; Cancel and the end of
// the messages leave the options alone.
void Annealing_Options(Pelquin_Type& e) {
  ks::Run_Items_Type& r = e.Run->Model.RUN_ITEMS;
  kit::Load_Dialog(Dialog_Annealing);
  Fill_Annealing(r);
  kit::Show_Dialog(Dialog_Annealing, kit::Show_Mode::Semi_Modeless);
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Annealing, m);) {
    if (m.Kind == kit::Message_Kind::Push_Button) {
      if (m.Value == kit::Id_Cancel) open = false;
      else if (m.Value == Id_Help) Show_Help_Page(e, "dialog_simann.htm");
      else if (m.Value == kit::Id_Ok) {
        Store_Annealing(r);
        open = false;
      }
    } else if (m.Kind == kit::Message_Kind::Field_Changed) {
      // These changes touch the dialog only: the interval field follows the box, the label follows
      // the algorithm and the grid follows the count.
      if (m.Value == Id_Swap) Set_Enabled(Id_Swap_Every, kit::Get_Check(Id_Swap));
      else if (m.Value == Id_Algorithm)
        kit::Put_Text(Id_Accept_Label, kit::Get_Option(Id_Algorithm) == 1 ? Percentage_Text : Step_Text);
      else if (m.Value == Id_Switch_Count)
        Show_Switch_Rows(r, std::clamp(Integer_Of(Id_Switch_Count, 0), 0, Max_Switches));
    }
  }
  kit::Unload_Dialog(Dialog_Annealing);
  // The general dialog must be selected again, since its loop goes on to read and set fields
  // without naming a dialog.
  kit::Select_Dialog(Dialog_General_Info);
}

void Fill_General(const ks::Run_Items_Type& r) {
  Set_Enabled(Id_Options, false);
  std::string title = orvl::Strip_Text(r.Title);
  // Takes off the prefix that Store_General puts on. "COMM Quartz" is edited as "Quartz" and
  // stored as "COMM Quartz" again; without this step each OK would add another "COMM".
  if (title.rfind("COMM", 0) == 0) title = orvl::Strip_Text(title.substr(4));
  kit::Put_Text(Id_Title, title.substr(0, 80));
  // Chosen before the switch so that a job without a button of its own still leaves one button of
  // the group set.
  kit::Put_Radio(Id_Profile_Job);
  switch (r.Cry) {
    case ks::Run_Job::Profile: kit::Put_Radio(Id_Profile_Job); break;
    case ks::Run_Job::Integrated: kit::Put_Radio(Id_Integrated_Job); break;
    case ks::Run_Job::Annealing:
      kit::Put_Radio(Id_Annealing_Job);
      Set_Enabled(Id_Options, true);
      break;
    case ks::Run_Job::Montecarlo: kit::Info_Message("Option not available in Pelquin"); break;
    case ks::Run_Job::Integrated_Negative:
    case ks::Run_Job::Grid_Search:
    case ks::Run_Job::Annealing_Negative:
    case ks::Run_Job::Single_Crystal:
    case ks::Run_Job::Single_Crystal_Negative: break;
  }
  kit::Put_Check(Id_Optimise, r.Opt);
}

void Store_General(ks::Run_Items_Type& r) {
  const std::string text = kit::Get_Text(Id_Title);
  r.Title = r.SINGLE_PATTERN_LAYOUT ? "COMM " + text : text;
  // Get_Radio is given the first button of the group and returns the chosen one; anything but the
  // other two jobs is stored as a profile job.
  switch (kit::Get_Radio(Id_Profile_Job)) {
    case Id_Integrated_Job: r.Cry = ks::Run_Job::Integrated; break;
    case Id_Annealing_Job: r.Cry = ks::Run_Job::Annealing; break;
    default: r.Cry = ks::Run_Job::Profile; break;
  }
  r.Opt = kit::Get_Check(Id_Optimise);
}

}  // namespace

// The fields are filled from the model once, before the dialog is shown, and go back to it only
// through Store_General on OK.
void Dialog_General(Pelquin_Type& e) {
  ks::Run_Items_Type& r = e.Run->Model.RUN_ITEMS;
  kit::Load_Dialog(Dialog_General_Info);
  Fill_General(r);
  kit::Show_Dialog(Dialog_General_Info, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_General_Info, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      // Runs for any changed field, so the options button follows the job chosen on screen, which
      // the model does not hold until OK.
      Set_Enabled(Id_Options, kit::Get_Radio(Id_Profile_Job) == Id_Annealing_Job);
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        case kit::Id_Cancel: open = false; break;
        case kit::Id_Ok:
          Store_General(r);
          open = false;
          break;
        case Id_Help: Show_Help_Page(e, "dialog_general.htm"); break;
        // The annealing options are stored by the OK of their own dialog, so a later Cancel here
        // does not take them back.
        case Id_Options: Annealing_Options(e); break;
        default: break;
      }
    }
  }
  kit::Unload_Dialog(Dialog_General_Info);
}

}  // namespace pelquin
