// patterns_dialog.cpp
// The patterns dialog: the position in the list of patterns, the weight of each pattern,
// moving through the list, adding and deleting patterns, and the doors to the dialogs of the
// current pattern (data file and peak shape, background type, excluded regions, geometry and
// resolution file, user scattering sets). It edits the model in place: Cancel keeps what was
// added, deleted or stored by the sub-dialogs.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/model/model_operations.hpp"
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

using namespace patterns_fields;
constexpr std::int32_t Pattern_Group[] = {Id_Weight, Id_Data_File, Id_Background, Id_Excluded, Id_Geometry,
                                          Id_Scattering};

void Pattern_Group_Enabled(bool on) {
  for (std::int32_t f : Pattern_Group) Set_Enabled(f, on);
}

void Position(std::int32_t current, std::int32_t count) {
  kit::Put_Text(Id_Position, "Pattern: " + std::to_string(current) + "/" + std::to_string(count));
}

void Show_Weight(const ks::Model_Type& model, std::int32_t current) {
  if (current >= 1) kit::Put_Real(Id_Weight, model.Pattern_Data_Set(current).Items.W_PAT, "F6.4");
}

/// The weight field back into the current pattern (a field that holds no number, or one
/// outside 0 to 1, leaves the weight as it was).
void Store_Weight(ks::Model_Type& model, std::int32_t current) {
  float w = 0.0f;
  if (current >= 1 && kit::Get_Real(Id_Weight, w)) model.Pattern_Data_Set(current).Items.W_PAT = w;
  kit::Clear_Kit_Error();
}

void Sub_Dialog(Pelquin_Type& e, std::int32_t button, std::int32_t& current) {
  switch (button) {
    case Id_Data_File: Dialog_PatDataFile(e, current); break;
    case Id_Background: Dialog_PatBackground(e, current); break;
    case Id_Excluded: Dialog_PatExcludeReg(e, current); break;
    case Id_Geometry: Dialog_PatGeometry(e, current); break;
    case Id_Scattering: Dialog_PatScatterForm(e, current); break;
    default: return;
  }
  kit::Select_Dialog(Dialog_Patterns_Info);
}

}  // namespace

void Dialog_Patterns(Pelquin_Type& e) {
  ks::Run_Type& run = *e.Run;
  ks::Model_Type& model = run.Model;
  ks::Lsq_Work_Type& lsq = run.Lsq;
  kit::Load_Dialog(Dialog_Patterns_Info);
  kit::Set_Real_Range(Id_Weight, 0.0, 1.0);
  std::int32_t& count = model.NPATTERNS;
  std::int32_t current = count >= 1 ? 1 : 0;
  Position(current, count);
  if (count == 1) {
    if (model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT) Set_Enabled(Id_Weight, false);
    else Show_Weight(model, 1);
    Navigation_Buttons(false, false, true, false, false);
  } else if (count <= 0) {
    Navigation_Buttons(false, false, false, false, false);
    Pattern_Group_Enabled(false);
  } else {
    Show_Weight(model, 1);
    Navigation_Buttons(false, false, true, true, true);
  }
  if (model.RUN_ITEMS.Cry != ks::Run_Job::Profile) Set_Enabled(Id_Background, false);
  kit::Show_Dialog(Dialog_Patterns_Info, kit::Show_Mode::Semi_Modeless);
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Patterns_Info, m);) {
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    switch (m.Value) {
      case Id_List_First:
        Store_Weight(model, current);
        current = 1;
        Position(current, count);
        Show_Weight(model, current);
        Navigation_Buttons(false, false, true, true, true);
        break;
      case Id_List_Previous:
        Store_Weight(model, current);
        current = std::max(current - 1, 1);
        Position(current, count);
        Show_Weight(model, current);
        if (current == 1) Navigation_Buttons(false, false, true, true, true);
        else Navigation_Buttons(true, true, true, true, true);
        break;
      case Id_List_Next: {
        Store_Weight(model, current);
        current = current == 0 ? 1 : std::min(current + 1, count);
        Position(current, count);
        Show_Weight(model, current);
        const bool more = current != count;
        Navigation_Buttons(true, true, true, more, more);
        break;
      }
      case Id_List_Last:
        Store_Weight(model, current);
        current = count;
        Position(current, count);
        Show_Weight(model, current);
        Navigation_Buttons(true, true, true, false, false);
        break;
      case Id_List_Add:
        Store_Weight(model, current);
        if (count < Editor_Patterns) {
          // The per-pattern work arrays follow the count of patterns.
          if (lsq.NAMPAR.Allocated()) ks::INCREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages);
          ++count;
        }
        current = count;
        // A new pattern is refined, as the reader takes a pattern that the file does not
        // exclude; the first one takes every phase, as the layout of one pattern writes it.
        model.Pattern_Data_Set(current).Items.PATTERN_REFINED = 1;
        if (count == 1)
          for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph) model.Phase_Pattern_Data(ph, 1).Items.Contribution = 1;
        // Patterns beyond the first cannot be written in the layout of one pattern.
        if (count != 1) model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = false;
        Position(current, count);
        Set_Enabled(Id_Weight, true);
        model.Pattern_Data_Set(current).Items.W_PAT = 1.0f;
        Show_Weight(model, current);
        Navigation_Buttons(count != 1, count != 1, true, false, false);
        if (count == 1) Pattern_Group_Enabled(true);
        break;
      case Id_List_Delete:
        Store_Weight(model, current);
        if (current == count) {
          count = std::max(count - 1, 0);
          current = count;
        } else if (current >= 1) {
          DELETE_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, current);
          count = std::max(count - 1, 0);
        }
        Position(current, count);
        // The field shows the weight of the pattern now current: OK stores it back.
        Show_Weight(model, current);
        Buttons_After_Delete(current, count);
        if (count == 0) Pattern_Group_Enabled(false);
        break;
      case Id_Help: Show_Help_Page(e, "dialog_patterns.htm"); break;
      case kit::Id_Ok:
        Store_Weight(model, current);
        if (count != 1) model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = false;
        open = false;
        break;
      case kit::Id_Cancel: open = false; break;
      default:
        if (current >= 1) Sub_Dialog(e, m.Value, current);
        break;
    }
  }
  kit::Unload_Dialog(Dialog_Patterns_Info);
}

}  // namespace pelquin
