// output_dialog.cpp
// The output options of the run: how the control file is updated, the classical layout of
// a single-pattern file, the symmetry-operator, parameter-summary and CIF files, and on
// three tab pages the general, per-pattern and per-phase output flags. The pages are
// served by page routines that fill, store and keep consistent their own controls; the
// dialog writes the model only on OK, in an order that lets later pages override the
// flags that earlier ones share.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

using namespace output_fields;
constexpr std::int32_t Tab_Reflections_List = 6, Tab_Overlapped = 2, Tab_Geometry = 3, Tab_Atoms_File = 4;
constexpr std::int32_t Title_Length = 150;

bool Some_Phase_Has_Atoms(const ks::Model_Type& model) {
  for (std::int32_t p = 1; p <= std::min(model.NPHASE, ks::NPHT); ++p)
    if (model.NATM(p) != 0) return true;
  return false;
}

bool Some_Phase_Matches_Profile(const ks::Model_Type& model) {
  for (std::int32_t p = 1; p <= std::min(model.NPHASE, ks::NPHT); ++p)
    if (model.Phase_Data_Set(p).Items.Jbt == ks::Phase_Kind::Profile_Matching_Fixed) return true;
  return false;
}

void Reflections_List_Page(bool summary_or_cif) {
  kit::Select_Dialog(Page_Output_Patterns);
  kit::Set_Page_State(Id_Pattern_Tabs, Tab_Reflections_List,
                      summary_or_cif ? kit::Field_State::Disabled : kit::Field_State::Enabled);
  kit::Select_Dialog(Dialog_Output);
}

void Fill(ks::Model_Type& model, Output_State_Type& state) {
  const ks::Run_Items_Type& r = model.RUN_ITEMS;
  kit::Select_Dialog(Dialog_Output);
  kit::Put_Option(Id_Pcr_Update, r.Pcr == 1 ? 1 : 2);
  if (model.NPATTERNS >= 2) Set_Enabled(Id_Classical, false);
  else kit::Put_Check(Id_Classical, r.SINGLE_PATTERN_LAYOUT);
  if (ks::Is_Negative_Output(r.Rpa)) kit::Put_Check(Id_Cif, true);
  else if (r.Rpa == ks::Run_Output::Records) kit::Put_Check(Id_Summary, true);
  kit::Put_Check(Id_Sym, r.Sym > 0);
  kit::Select_Dialog(Page_Output_General);
  OUTPUT_GENERAL_PAGE(model, "F");
  kit::Select_Dialog(Page_Output_Patterns);
  if (r.Rpa == ks::Run_Output::Records || r.Rpa == ks::Run_Output::Structure_Files) kit::Set_Page_State(Id_Pattern_Tabs, Tab_Reflections_List, kit::Field_State::Disabled);
  OUTPUT_PATTERN_PAGES(model, "F");
  kit::Select_Dialog(Page_Output_Phases);
  if (!Some_Phase_Has_Atoms(model)) {
    kit::Set_Page_State(Id_Phase_Tabs, Tab_Geometry, kit::Field_State::Disabled);
    kit::Set_Page_State(Id_Phase_Tabs, Tab_Atoms_File, kit::Field_State::Disabled);
  }
  if (!Some_Phase_Matches_Profile(model)) kit::Set_Page_State(Id_Phase_Tabs, Tab_Overlapped, kit::Field_State::Disabled);
  OUTPUT_PHASE_PAGES(model, state, "F");
  kit::Select_Dialog(Dialog_Output);
}

/// The classical single-pattern layout switched on or off, with the "COMM" at the start of
/// the title that the writer asks of it, or without the first "COMM" of the title, the text
/// before it and the character after it.
void Set_Classical_Layout(ks::Run_Items_Type& r, bool on) {
  r.SINGLE_PATTERN_LAYOUT = on;
  const std::string title = orvl::Pad_Text(r.Title, Title_Length);
  // The writer keeps the classical layout only for a title that begins with "COMM": one
  // that holds the letters further on gets them in front as well.
  if (on && title.rfind("COMM", 0) != 0) {
    r.Title = orvl::Pad_Text("COMM " + title, Title_Length);
  } else if (!on) {
    const auto at = title.find("COMM");
    if (at != std::string::npos)
      r.Title = orvl::Pad_Text(at + 5 < title.size() ? title.substr(at + 5) : std::string(), Title_Length);
  }
}

void Store(ks::Model_Type& model, Output_State_Type& state) {
  ks::Run_Items_Type& r = model.RUN_ITEMS;
  r.Rpa = ks::Run_Output::None;
  kit::Select_Dialog(Page_Output_General);
  OUTPUT_GENERAL_PAGE(model, "S");
  kit::Select_Dialog(Page_Output_Patterns);
  OUTPUT_PATTERN_PAGES(model, "S");
  kit::Select_Dialog(Page_Output_Phases);
  OUTPUT_PHASE_PAGES(model, state, "S");
  kit::Select_Dialog(Dialog_Output);
  r.Pcr = kit::Get_Option(Id_Pcr_Update) == 2 ? 2 : 1;
  Set_Classical_Layout(r, kit::Get_Check(Id_Classical));
  if (kit::Get_Check(Id_Summary)) r.Rpa = ks::Run_Output::Records;
  if (kit::Get_Check(Id_Cif)) r.Rpa = ks::Run_Output::Structure_Files;
  r.Sym = kit::Get_Check(Id_Sym) ? 1 : 0;
}

/// A field change of the dialog or of one of its pages.
void Field_Change(ks::Model_Type& model, Output_State_Type& state, const kit::Message_Type& m) {
  if (m.Value == m.Value2 && (m.Value == Id_Summary || m.Value == Id_Cif)) {
    kit::Select_Dialog(Dialog_Output);
    if (kit::Get_Check(m.Value)) kit::Put_Check(m.Value == Id_Summary ? Id_Cif : Id_Summary, false);
    Reflections_List_Page(kit::Get_Check(Id_Summary) || kit::Get_Check(Id_Cif));
  }
  const std::int32_t grid = m.Value;
  namespace P = output_pages_fields;
  const bool general = grid == P::Id_Listing || grid == P::Id_Simulated;
  const bool pattern = grid == P::Id_Background_File || grid == P::Id_Fourier || grid == P::Id_Reflections ||
                       grid == P::Id_Profile_File || grid == P::Id_Calculated || grid == P::Id_Reflection_List ||
                       grid == P::Id_Plot;
  const bool phase =
      grid == P::Id_Overlapped || grid == P::Id_Atoms_File || grid == P::Id_Drawing || grid == P::Id_Geometry;
  if (general || pattern || phase) {
    // The grid stands on the sub-page that the message comes from.
    kit::Select_Dialog(m.Window);
    if (general) OUTPUT_GENERAL_PAGE(model, "M", m);
    else if (pattern) OUTPUT_PATTERN_PAGES(model, "M", m);
    else OUTPUT_PHASE_PAGES(model, state, "M", m);
  }
  kit::Select_Dialog(Dialog_Output);
}

}  // namespace

void OUTPUT_OPTIONS_DIALOG(Pelquin_Type& e) {
  ks::Model_Type& model = e.Run->Model;
  Output_State_Type state;
  kit::Load_Dialog(Dialog_Output);
  Fill(model, state);
  kit::Show_Dialog(Dialog_Output, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Output, m);) {
    if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        case kit::Id_Ok:
          Store(model, state);
          open = false;
          break;
        case kit::Id_Cancel: open = false; break;
        case Id_Help: {
          Show_Help_Page(e, "dialog_output.htm");
          kit::Select_Dialog(Dialog_Output);
          const char* pages[] = {"dialog_outputgeneral.htm", "dialog_outputpattern.htm", "dialog_outputphase.htm"};
          const std::int32_t page = kit::Get_Tab(Id_Pages);
          if (page >= 1 && page <= 3) Show_Help_Page(e, pages[page - 1]);
          break;
        }
        default: break;
      }
    } else if (m.Kind == kit::Message_Kind::Field_Changed) {
      Field_Change(model, state, m);
    }
    if (open && kit::Dialog_Loaded(Dialog_Output)) kit::Select_Dialog(Dialog_Output);
  }
  kit::Unload_Dialog(Dialog_Output);
}

}  // namespace pelquin
