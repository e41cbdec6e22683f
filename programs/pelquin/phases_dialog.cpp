// phases_dialog.cpp
// The phases dialog: moving through the phases, adding and deleting them, the name, kind of
// calculation and weight coefficient of each phase, and the doors to its contribution to
// the patterns and to its symmetry; and the contribution dialog, one page per pattern with
// the kind of data, peak shape, reflection list and the special intensity controls of the
// phase in that pattern.
#include <algorithm>
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/model/model_operations.hpp"
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "programs/pelquin/shape_choices.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

using namespace phases_fields;
// The fields that make sense only while there is a phase; they are switched together when the list
// becomes empty or gets its first phase.
constexpr std::int32_t Phase_Group[] = {Id_Contribution, Id_Symmetry, Id_Name, Id_Kind};
/// The kinds of calculation of the choice: item k (from 1) has the code Kind_Codes[k - 1].
constexpr std::int32_t Kind_Codes[] = {0, 1, -1, 2, -2, 3, -3, 4, 5, 10, -10, 15, -15};

// Inverse of the table, by a search from the front: code -2 is the fifth entry and gives item 5.
std::int32_t Kind_Item(ks::Phase_Kind jbt) {
  for (std::int32_t k = 1; k <= static_cast<std::int32_t>(std::size(Kind_Codes)); ++k)
    if (Kind_Codes[k - 1] == static_cast<std::int32_t>(jbt)) return k;
  // 0 is no item of the choice. Chosen_Kind takes a number outside 1 to 13 as nothing chosen and
  // keeps the stored code.
  return 0;
}

/// The code of the kind now chosen; `jbt` when none of the list is chosen (a kind the list
/// does not offer stays what it is).
std::int32_t Chosen_Kind(std::int32_t jbt) {
  // Items count from 1 and the table from 0: item 11 reads Kind_Codes[10], which is -10. The range
  // test must come before the lookup, as an item of 0 would read ahead of the table.
  const std::int32_t item = kit::Get_Option(Id_Kind);
  return item >= 1 && item <= static_cast<std::int32_t>(std::size(Kind_Codes)) ? Kind_Codes[item - 1] : jbt;
}

void Phase_Group_Enabled(bool on) {
  for (std::int32_t f : Phase_Group) Set_Enabled(f, on);
}

/// Name, kind and weight coefficient of phase `p` (kind item 1 for a phase just added).
void Show_Phase(const ks::Model_Type& model, std::int32_t p, bool added = false) {
  // The title is set before the test below, so that it reads "Phase 0" once the last phase is
  // gone; the other fields then stay as they were.
  kit::Set_Dialog_Title(Dialog_Phases_Info, "Phase Information: Phase " + std::to_string(p));
  if (p < 1) return;
  const ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
  kit::Put_Text(Id_Name, orvl::Trim_Text(d.Name));
  // For an added phase item 1, code 0, is shown whatever the slot holds in Jbt.
  kit::Put_Option(Id_Kind, added ? 1 : Kind_Item(d.Items.Jbt));
  // The radio pair is read here and not set, so callers must put it right before calling. While
  // Automatic is on the field shows 0 and is locked, even if the phase has another ATZ stored.
  if (kit::Get_Radio(Id_Automatic) == Id_Automatic) {
    kit::Put_Real(Id_Atz, 0.0, "F8.2");
    Set_Enabled(Id_Atz, false);
  } else {
    Set_Enabled(Id_Atz, true);
    kit::Put_Real(Id_Atz, d.Items.ATZ, "F8.2");
  }
}

/// Phase `p` just added. It contributes to every pattern (its contribution dialog can take it
/// out), as the layout of one pattern writes it, so that its atoms' ticks stay; in each
/// pattern it is calculated for the kind of data the pattern holds, as the reader takes a
/// file of that layout; a cell not given yet has right angles, which a run can use.
void Start_Added_Phase(ks::Model_Type& model, std::int32_t p) {
  // With no pattern the loop still runs once, for k = 1, so the cell angles of the first slot are
  // filled in; the test on NPATTERNS then skips the contribution and the kind of data.
  for (std::int32_t k = 1; k <= std::max(model.NPATTERNS, 1); ++k) {
    ks::Phase_Pattern_Type& pp = model.Phase_Pattern_Data(p, k);
    if (k <= model.NPATTERNS) {
      pp.Items.Contribution = 1;
      pp.Items.Jtyp = model.Pattern_Data_Set(k).Items.Job;
    }
    // Entries 3 to 5 of the cell are the angles. Just those that are exactly 0 are replaced:
    // angles 0, 0, 120 become 90, 90, 120, and the lengths in entries 0 to 2 are left alone.
    for (std::size_t angle = 3; angle < 6; ++angle)
      if (pp.Pattern_Cell[angle] == 0.0f) pp.Pattern_Cell[angle] = 90.0f;
  }
}

// Takes the fields on view into phase `p`. With an empty list `p` is 0 and there is nothing to
// store.
void Store_Phase(ks::Model_Type& model, std::int32_t p) {
  if (p < 1) return;
  ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
  // Trimmed first and cut afterwards, so leading blanks do not use up any of the 164 characters.
  d.Name = orvl::Trim_Text(kit::Get_Text(Id_Name)).substr(0, 164);
  d.Items.Jbt = static_cast<ks::Phase_Kind>(Chosen_Kind(static_cast<std::int32_t>(d.Items.Jbt)));
  // Automatic is kept as an ATZ of 0, with no flag of its own; Dialog_Phases recognises it on
  // opening by a value within 0.001 of zero.
  if (kit::Get_Radio(Id_Automatic) == Id_Automatic) d.Items.ATZ = 0.0f;
  else kit::Get_Real(Id_Atz, d.Items.ATZ);
  // Clears an error that reading the fields may have left in the kit, so that it is not taken for
  // one of a later call.
  kit::Clear_Kit_Error();
}

}  // namespace

// Works on the model itself: adding and deleting take effect at once, and the name, kind and ATZ
// are written by Store_Phase on Ok. Cancel leaves without that last step and does not take back an
// addition or a deletion.
void Dialog_Phases(Pelquin_Type& e) {
  ks::Run_Type& run = *e.Run;
  ks::Model_Type& model = run.Model;
  // A reference, so each change of `count` below is a change of the number of phases in the model.
  std::int32_t& count = model.NPHASE;
  kit::Load_Dialog(Dialog_Phases_Info);
  // Counted from 1; 0 means that there is no phase, and the calls that need one test for it.
  std::int32_t current = 0;
  if (count <= 0) {
    Navigation_Buttons(false, false, false, false, false);
    Set_Enabled(Id_List_Add, true);
    Phase_Group_Enabled(false);
    kit::Put_Radio(Id_By_User);
    kit::Put_Real(Id_Atz, 0.0, "F8.2");
    kit::Set_Dialog_Title(Dialog_Phases_Info, "Phase Information: Phase 0");
  } else {
    current = 1;
    Navigation_Buttons(false, false, true, count > 1, count > 1);
    // Must come before Show_Phase, which reads this radio to decide how to show ATZ. A stored
    // 0.0005 counts as Automatic, 0.25 as given by the user.
    kit::Put_Radio(std::fabs(model.Phase_Data_Set(1).Items.ATZ) <= 0.001f ? Id_Automatic : Id_By_User);
    Show_Phase(model, 1);
  }
  if (model.NPATTERNS <= 0) Set_Enabled(Id_Contribution, false);
  // A single phase with a single pattern has to contribute to it. This is set again on Ok, because
  // the contribution dialog can clear it in between.
  if (count == 1 && model.NPATTERNS == 1) model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
  kit::Show_Dialog(Dialog_Phases_Info, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  // Ends when a button sets `open` to false or when no further message comes for this dialog.
  for (bool open = true; open && Next_Message_Of(Dialog_Phases_Info, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      // Changes the field alone. The ATZ in the model stays until Ok, so going back to By_User can
      // show it again.
      if (m.Value == Id_Automatic) {
        kit::Put_Real(Id_Atz, 0.0, "F8.2");
        Set_Enabled(Id_Atz, false);
      } else if (m.Value == Id_By_User) {
        Set_Enabled(Id_Atz, true);
        if (current >= 1) kit::Put_Real(Id_Atz, model.Phase_Data_Set(current).Items.ATZ, "F8.2");
      }
      continue;
    }
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    switch (m.Value) {
      case Id_List_First:
        current = 1;
        Show_Phase(model, current);
        Navigation_Buttons(false, false, true, true, true);
        break;
      case Id_List_Previous:
        current = std::max(current - 1, 1);
        Show_Phase(model, current);
        if (current == 1) Navigation_Buttons(false, false, true, true, true);
        else Navigation_Buttons(true, true, true, true, true);
        break;
      case Id_List_Next:
        // Held at the last phase. With count 3, a step from 2 reaches 3, and the two buttons that
        // lead forward go off.
        current = std::min(current + 1, count);
        Show_Phase(model, current);
        Navigation_Buttons(true, true, true, current != count, current != count);
        break;
      case Id_List_Last:
        current = count;
        Show_Phase(model, current);
        Navigation_Buttons(true, true, true, false, false);
        break;
      case Id_List_Add: {
        // Taken before `count` changes; after the next line a list that has just become full looks
        // the same as one that was full already.
        const bool added = count < Editor_Phases;
        count = std::min(count + 1, Editor_Phases);
        current = count;
        if (added) {
          Start_Added_Phase(model, current);
          // Set before Show_Phase, which reads the radio. If the slot holds a larger ATZ the radio
          // stays as it was.
          if (std::fabs(model.Phase_Data_Set(current).Items.ATZ) <= 0.001f) kit::Put_Radio(Id_Automatic);
        }
        Show_Phase(model, current, true);
        Navigation_Buttons(current != 1, current != 1, true, false, false);
        // The group was off while the list was empty, so it needs switching on just for the first
        // phase.
        if (count == 1) Phase_Group_Enabled(true);
        break;
      }
      case Id_List_Delete:
        // The deletion also sets back what the phase leaves behind, so that a phase added
        // later in that slot starts from the defaults.
        if (current >= 1) DELETE_PHASE(run.Model, run.Reflections, run.Laue, run.Cycle_Setup, run.Cycle, run.Messages, current);
        // At the end of the list the view steps back with the count: 3 and 3 become 2 and 2, and 1
        // and 1 become 0 and 0. Elsewhere `current` keeps its number and just the count drops. The
        // limit at 0 covers Delete on an empty list.
        if (current == count) {
          count = std::max(count - 1, 0);
          current = count;
        } else if (current >= 1) {
          count = std::max(count - 1, 0);
        }
        Show_Phase(model, current);
        Buttons_After_Delete(current, count);
        if (count == 0) Phase_Group_Enabled(false);
        break;
      case Id_Contribution:
        if (current >= 1) Dialog_PhaPatContrib(e, current);
        break;
      case Id_Symmetry:
        if (current >= 1) {
          // The kind on the screen is not stored before Ok, so it is read from the choice and
          // handed over; the symmetry dialog then works for the kind the user sees.
          const std::int32_t jbt = Chosen_Kind(static_cast<std::int32_t>(model.Phase_Data_Set(current).Items.Jbt));
          Dialog_PhaSymmetry(e, current, static_cast<ks::Phase_Kind>(jbt));
        }
        break;
      case Id_Help: Show_Help_Page(e, "dialog_phases.htm"); break;
      case kit::Id_Ok:
        Store_Phase(model, current);
        if (count == 1 && model.NPATTERNS == 1) model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
        open = false;
        break;
      case kit::Id_Cancel: open = false; break;
      default: break;
    }
    // A dialog opened from the switch may have left another one selected. Field calls go to the
    // selected dialog, so this one is selected again before the next message.
    if (open) kit::Select_Dialog(Dialog_Phases_Info);
  }
  kit::Unload_Dialog(Dialog_Phases_Info);
}

// ---- contribution of a phase to the patterns ----

namespace {

// Runs parallel to Job_Codes: the radio at place k stands for the code at place k, so both must be
// changed together.
constexpr std::int32_t Job_Radios[] = {Id_Job_Xray,
                                       Id_Job_Neutron,
                                       Id_Job_Neutron_Tof,
                                       Id_Job_Xray_Calculation,
                                       Id_Job_Neutron_Calculation,
                                       Id_Job_Neutron_Tof_Calculation};
// In the order of Job_Radios; the third radio, neutron time of flight, has code -1 and the sixth,
// its calculation, -3.
constexpr std::int32_t Job_Codes[] = {0, 1, -1, 2, 3, -3};
// Code of item k of the reflection list choice at place k - 1; item 4, for example, has code 2.
constexpr std::int32_t List_Codes[] = {0, -1, 1, 2, 3, 4};
// The numerical item is looked up through the shape table instead of being written as a number, so
// it stays right if the shapes are reordered. Integrated_Item is the last place of List_Codes and
// must move with it.
constexpr std::int32_t Numerical_Item = Phase_Choice_Of_Shape(ks::Peak_Shape::Numerical), Integrated_Item = 6;
constexpr const char* Cluster_B = " Reflections on same cluster: Condition I";
constexpr const char* Cluster_C = " Reflections on same cluster: Condition II";
constexpr const char* Factor_B = "Factor for excluding reflections [ < Factor * Sigma(I)]: ";
constexpr const char* Factor_C = "Weights are divide by reduced Chi**2 of precedent cycle: ";

// Place of a value in a table, counted from 1, so that 0 can mean absent and the result can serve
// directly as a condition. The length comes from the array type, so a pointer will not do.
template <std::size_t N>
std::int32_t Index_Of(const std::int32_t (&codes)[N], std::int32_t code) {
  for (std::size_t k = 0; k < N; ++k)
    if (codes[k] == code) return static_cast<std::int32_t>(k) + 1;
  return 0;
}

bool Cluster_Phase(const ks::Phase_Items_Type& it) {
  return it.Jvi == ks::Phase_Files::Groups_Intensities && ks::Model_Of(it.Jbt) == ks::Phase_Kind::Profile_Matching_Fixed;
}

// For a phase that is not of this kind nothing is written and the labels keep the text they have.
void Cluster_Labels(const ks::Phase_Items_Type& it) {
  if (!Cluster_Phase(it)) return;
  kit::Put_Text(Id_Label_B, Cluster_B);
  kit::Put_Text(Id_Label_C, Cluster_C);
}

/// The labels of the last two special controls for the reflection list chosen.
void List_Labels(bool integrated, const ks::Phase_Items_Type& it) {
  if (!integrated) {
    Cluster_Labels(it);
    return;
  }
  kit::Put_Text(Id_Label_B, Factor_B);
  kit::Put_Text(Id_Label_C, Factor_C);
}

// Id_Contributes and Id_More are left out on purpose of the call: the first must stay usable to
// bring a page back. Switching on is coarse, so a caller then switches off again what the shape or
// the list does not allow.
void Page_Controls(bool on) {
  for (std::int32_t f : Job_Radios) Set_Enabled(f, on);
  for (std::int32_t f : {Id_Shape, Id_List, Id_Brindley, Id_Codefil, Id_Global, Id_Rmua, Id_Rmub, Id_Rmuc})
    Set_Enabled(f, on);
}

}  // namespace

// Fills the page that is selected at the moment. The pages share the same field ids, so the caller
// must have selected the dialog of pattern `k` first.
void PhaPatContrib_Put_Page(Pelquin_Type& e, std::int32_t p, std::int32_t k) {
  const ks::Model_Type& model = e.Run->Model;
  const ks::Phase_Items_Type& ph = model.Phase_Data_Set(p).Items;
  const ks::Phase_Pattern_Items_Type& it = model.Phase_Pattern_Data(p, k).Items;
  if (it.Contribution == 0) {
    Page_Controls(false);
    return;
  }
  kit::Put_Check(Id_Contributes, true);
  // A code that is not in the table gives 0 and leaves the radios alone.
  if (const std::int32_t j = Index_Of(Job_Codes, ks::Code_Number(it.Jtyp))) kit::Put_Radio(Job_Radios[j - 1]);
  // Both are switched off first and come back below for the numerical shape alone, so a shape
  // without an item leaves them off.
  Set_Enabled(Id_Codefil, false);
  Set_Enabled(Id_Global, false);
  if (const std::int32_t shape = Phase_Choice_Of_Shape(ks::Phase_Npr(it.Npr, model.Pattern_Data_Set(k).Items.Npr))) {
    kit::Put_Option(Id_Shape, shape);
    if (shape == Numerical_Item) {
      Set_Enabled(Id_Codefil, true);
      Set_Enabled(Id_Global, true);
    }
  }
  // The partial integrated list is shown as item 6 as well, so it is caught before the table is
  // searched.
  const std::int32_t item =
      it.Irf == ks::Reflection_List::Integrated_Partial ? Integrated_Item : Index_Of(List_Codes, ks::Code_Number(it.Irf));
  if (item != 0) kit::Put_Option(Id_List, item);
  // More belongs to the phase and not to the pattern, so the tick on one page also decides how the
  // pages of its other patterns are shown.
  if (ph.More == 0) {
    kit::Put_Check(Id_More, false);
    for (std::int32_t f : {Id_Brindley, Id_Rmua, Id_Rmub, Id_Rmuc}) Set_Enabled(f, false);
    return;
  }
  kit::Put_Check(Id_More, true);
  kit::Put_Real(Id_Brindley, it.Brind, "F7.3");
  if (ks::Is_Integrated_List(it.Irf)) {
    kit::Put_Real(Id_Rmua, it.Rmua, "F7.3");
  } else {
    Set_Enabled(Id_Rmua, false);
    Cluster_Labels(ph);
  }
  kit::Put_Real(Id_Rmub, it.Rmub, "F7.3");
  kit::Put_Real(Id_Rmuc, it.Rmuc, "F7.3");
}

// Counterpart of PhaPatContrib_Put_Page, with the same need for the right page to be selected. It
// writes straight into the model.
void PhaPatContrib_Get_Page(Pelquin_Type& e, std::int32_t p, std::int32_t k) {
  ks::Model_Type& model = e.Run->Model;
  ks::Phase_Items_Type& ph = model.Phase_Data_Set(p).Items;
  ks::Phase_Pattern_Items_Type& it = model.Phase_Pattern_Data(p, k).Items;
  // Just the contribution is cleared; the kind of data, shape and list of the pattern keep their
  // values for when the phase contributes again.
  if (!kit::Get_Check(Id_Contributes)) {
    it.Contribution = 0;
    return;
  }
  it.Contribution = 1;
  const std::int32_t job = kit::Get_Radio(Job_Radios[0]);
  // Two steps through the parallel tables: the chosen radio gives its place, and the place gives
  // the code. The fourth radio, the X-ray calculation, gives code 2.
  if (const std::int32_t j = Index_Of(Job_Radios, job)) it.Jtyp = static_cast<ks::Data_Job>(Job_Codes[j - 1]);
  // A choice without a row in the shape table gives a null pointer, and the stored shape then
  // stays.
  if (const ks::Peak_Shape_Row* row = Phase_Shape_At_Choice(kit::Get_Option(Id_Shape))) it.Npr = row->Shape;
  const std::int32_t list = kit::Get_Option(Id_List);
  if (list >= 1 && list <= 6) it.Irf = static_cast<ks::Reflection_List>(List_Codes[list - 1]);
  // Leaves before the four special values are read, so those in the model are kept.
  if (!kit::Get_Check(Id_More)) {
    ph.More = 0;
    return;
  }
  ph.More = 1;
  kit::Get_Real(Id_Brindley, it.Brind);
  // Tests the list stored a few lines above, hence the new choice; this has to stay after that
  // assignment.
  if (ks::Is_Integrated_List(it.Irf)) kit::Get_Real(Id_Rmua, it.Rmua);
  kit::Get_Real(Id_Rmub, it.Rmub);
  kit::Get_Real(Id_Rmuc, it.Rmuc);
  kit::Clear_Kit_Error();
}

void Dialog_PhaPatContrib(Pelquin_Type& e, std::int32_t& p) {
  const ks::Model_Type& model = e.Run->Model;
  if (p < 1 || p > model.NPHASE) return;
  // Limits the pages to what the editor can show, even if the model holds more patterns.
  const std::int32_t patterns = std::min(model.NPATTERNS, Editor_Patterns);
  const ks::Phase_Items_Type& ph = model.Phase_Data_Set(p).Items;
  kit::Load_Dialog(Dialog_Contribution);
  kit::Set_Dialog_Title(Dialog_Contribution, "Pattern Contribution Information for Phase " + Number_Field(p, 3));
  // The tab field has seven pages. With two patterns, pages 3 to 7 are disabled.
  for (std::int32_t k = patterns + 1; k <= 7; ++k)
    kit::Set_Page_State(Id_Contribution_Tabs, k, kit::Field_State::Disabled);
  std::int32_t page = 1;
  // Runs downwards so that the lowest contributing pattern is the last to be written: a phase in
  // patterns 2 and 4 opens on page 2. If it contributes to none, page 1 stays.
  for (std::int32_t k = patterns; k >= 1; --k)
    if (model.Phase_Pattern_Data(p, k).Items.Contribution != 0) page = k;
  kit::Put_Tab(Id_Contribution_Tabs, page);
  // The fields live in the page dialog and not in the frame, so the page is selected for filling
  // and the frame again for showing.
  kit::Select_Dialog(Contribution_Pages[page - 1]);
  PhaPatContrib_Put_Page(e, p, page);
  kit::Select_Dialog(Dialog_Contribution);
  kit::Show_Dialog(Dialog_Contribution, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Contribution, m);) {
    if (m.Kind == kit::Message_Kind::Tab_Changed && m.Value == Id_Contribution_Tabs) {
      // Passes over tabs without a pattern and a message for the page already on view, which would
      // otherwise be stored and filled again for nothing.
      if (m.Value2 < 1 || m.Value2 > patterns || m.Value2 == page) continue;
      kit::Select_Dialog(Contribution_Pages[page - 1]);
      // The old page is read while it is still selected and before `page` changes. As this goes
      // into the model at once, a later Cancel drops just the edits of the page then on view.
      PhaPatContrib_Get_Page(e, p, page);
      page = m.Value2;
      kit::Select_Dialog(Contribution_Pages[page - 1]);
      PhaPatContrib_Put_Page(e, p, page);
    } else if (m.Kind == kit::Message_Kind::Field_Changed) {
      // The states below are read from the page, so it must be selected before them; otherwise the
      // ids would be looked up in the frame.
      kit::Select_Dialog(Contribution_Pages[page - 1]);
      const bool numerical = kit::Get_Option(Id_Shape) == Numerical_Item;
      const bool integrated = kit::Get_Option(Id_List) == Integrated_Item;
      const bool more = kit::Get_Check(Id_More);
      switch (m.Value) {
        case Id_Contributes: {
          const bool on = kit::Get_Check(Id_Contributes);
          // Switches the whole page first; the lines after it then narrow this down to what the
          // shape and the list allow.
          Page_Controls(on);
          if (!on) break;
          Set_Enabled(Id_Codefil, numerical);
          Set_Enabled(Id_Global, numerical);
          Set_Enabled(Id_Rmua, integrated);
          List_Labels(integrated, ph);
          break;
        }
        case Id_Shape:
          Set_Enabled(Id_Codefil, numerical);
          Set_Enabled(Id_Global, numerical);
          break;
        case Id_List:
          // This factor needs both an integrated list and the special controls ticked, so either
          // one missing locks it.
          Set_Enabled(Id_Rmua, integrated && more);
          List_Labels(integrated, ph);
          break;
        case Id_More:
          if (!more) {
            kit::Info_Message("Disabling this option could be affect other options. See the manual");
            for (std::int32_t f : {Id_Brindley, Id_Rmua, Id_Rmub, Id_Rmuc}) Set_Enabled(f, false);
          } else {
            for (std::int32_t f : {Id_Brindley, Id_Rmub, Id_Rmuc}) Set_Enabled(f, true);
            // The other three depend on the tick alone; this one also on the list, so it is
            // handled apart.
            Set_Enabled(Id_Rmua, integrated);
          }
          break;
        default: break;
      }
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        case Id_Help: Show_Help_Page(e, "dialog_phapatcontrib.htm"); break;
        case kit::Id_Cancel: open = false; break;
        case kit::Id_Ok:
          // The buttons belong to the frame, which is the selected dialog here, so the page has to
          // be selected before its fields are read.
          kit::Select_Dialog(Contribution_Pages[page - 1]);
          PhaPatContrib_Get_Page(e, p, page);
          open = false;
          break;
        default: break;
      }
    }
    // Puts the selection back on the frame after work on a page; it is skipped on closing, when
    // the dialog is unloaded next.
    if (open) kit::Select_Dialog(Dialog_Contribution);
  }
  kit::Unload_Dialog(Dialog_Contribution);
}

}  // namespace pelquin
