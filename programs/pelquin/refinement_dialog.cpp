// refinement_dialog.cpp
// The refinement hub: the global refinement settings (cycles, convergence, relaxation
// factors, criterion, reordering of reflections), the weighting and point reduction of each
// pattern on its page, and the doors to the sub-dialogs of each pattern and phase. The
// propagation vectors of a phase and the micro-absorption of a pattern are edited here.
#include <algorithm>
#include <array>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/phase_atoms.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

using namespace refinement_fields;
// Bounds the count field, the rows shown and the vectors stored; with -k included, Nvk can
// therefore reach 100.
constexpr std::int32_t Max_Vectors = 50;
constexpr std::int32_t Yellow = 0xFFFF00;
constexpr const char* Undefined = "Some fields are undefined";
/// The convergence rules of the hub's list (Id_Criterion), in its order; the rule of the
/// excluded regions is its check box (Id_Bragg_Excluded).
constexpr std::array<ks::Convergence_Rule, 3> Criterion_Choices{ks::Convergence_Rule::None, ks::Convergence_Rule::Profile_Matching,
                                                                ks::Convergence_Rule::Stop_On_Divergence};

// Patterns and phases beyond what the hub has pages for are left out here. The loops and guards
// below use these two counts, not the model's own, since they index Pattern_Pages and Phase_Pages.
std::int32_t Patterns(const ks::Model_Type& model) { return std::min(model.NPATTERNS, Editor_Patterns); }
std::int32_t Hub_Phase_Count(const ks::Model_Type& model) { return std::min(model.NPHASE, Hub_Phases); }

void Not_Built(const std::string& dialog) { kit::Info_Message("The " + dialog + " dialog is not available in this build"); }

// MORE packs two switches: 1 for the micro-absorption, 2 for the background part, 3 for both, 0
// for neither.
bool Has_Microabsorption(const ks::Pattern_Items_Type& p) { return p.MORE == 1 || p.MORE == 3; }
void Set_Microabsorption(ks::Pattern_Items_Type& p, bool on) {
  // The background part is taken out before MORE is rewritten, so that it survives: 3 switched off
  // gives 2, and 2 switched on gives 3.
  const bool background = p.MORE == 2 || p.MORE == 3;
  p.MORE = (on ? 1 : 0) + (background ? 2 : 0);
}

// Labels every row again after a resize, so that added rows are numbered too. It works on the
// selected dialog.
void Vector_Rows(std::int32_t rows) {
  kit::Set_Grid_Rows(Id_Vector_Grid, rows);
  for (std::int32_t r = 1; r <= rows; ++r) kit::Set_Row_Label(Id_Vector_Grid, r, "Vec #" + std::to_string(r));
}

// Writes the grid to the model as it reads it and returns whether each cell could be read. The
// count and the marker are stored even when it returns false.
bool Store_Vectors(Pelquin_Type& e, std::int32_t p) {
  ks::Model_Type& model = e.Run->Model;
  ks::Phase_Items_Type& it = model.Phase_Data_Set(p).Items;
  std::int32_t count = 0;
  // A count that cannot be read is taken as 0, which stores a phase without vectors.
  if (!kit::Get_Integer(Id_Vector_Count, count)) count = 0;
  count = std::clamp(count, 0, Max_Vectors);
  it.Nvk = count;
  bool ok = true;
  kit::Clear_Kit_Error();
  // Vector v is row v and component c has its value in column 2 * c - 1, that is 1, 3 and 5, with
  // the refine boxes between. The read comes before `&& ok`, so one bad cell does not skip the
  // rest.
  for (std::int32_t v = 1; v <= count; ++v)
    for (std::int32_t c = 1; c <= 3; ++c) ok = Read_Refinable(Id_Vector_Grid, 2 * c - 1, v, model.KVEC_PARAMS(p, v, c)) && ok;
  // With -k included, Nvk counts both signs: 3 vectors typed give Nvk = 6 and marker 1.
  // Propagation_Vectors halves it again to show 3, so the two functions must change together.
  if (kit::Get_Check(Id_Minus_K)) {
    it.Nvk_Marker = 1;
    it.Nvk = 2 * count;
  } else {
    it.Nvk_Marker = 0;
  }
  if (!ok) kit::Error_Message(Undefined);
  return ok;
}

// Shows the vectors of a phase and runs the window until Cancel, the end of the messages or an OK
// that Store_Vectors accepts.
void Propagation_Vectors(Pelquin_Type& e, std::int32_t p) {
  ks::Model_Type& model = e.Run->Model;
  const ks::Phase_Items_Type& it = model.Phase_Data_Set(p).Items;
  kit::Load_Dialog(Dialog_Vectors);
  kit::Set_Field_Colour(Id_Vector_Count, -1, Yellow);
  kit::Set_Range(Id_Vector_Count, 0, Max_Vectors);
  kit::Set_Dialog_Title(Dialog_Vectors, "Propagation vectors: Phase " + Number_Field(p, 4));
  // Undoes the doubling made by Store_Vectors, then limits the count to the rows the editor
  // allows.
  const std::int32_t shown = std::min(it.Nvk_Marker != 0 ? it.Nvk / 2 : it.Nvk, Max_Vectors);
  kit::Put_Integer(Id_Vector_Count, shown);
  kit::Put_Check(Id_Minus_K, it.Nvk_Marker != 0);
  // With no vector there is nothing to edit or mirror, so the grid and the -k box are disabled; a
  // change of the count below applies the same rule.
  Set_Enabled(Id_Vector_Grid, shown > 0);
  Set_Enabled(Id_Minus_K, shown > 0);
  Vector_Rows(shown);
  for (std::int32_t v = 1; v <= shown; ++v)
    for (std::int32_t c = 1; c <= 3; ++c) Put_Slot(e, Id_Vector_Grid, 2 * c - 1, v, model.KVEC_PARAMS(p, v, c), "(f12.5)");
  kit::Show_Dialog(Dialog_Vectors, kit::Show_Mode::Semi_Modeless);
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Vectors, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      if (m.Value == Id_Vector_Grid) {
        Grid_Refine_Click(e, m, Id_Vector_Grid, 2, "(f12.5)");
      } else if (m.Value == Id_Vector_Count) {
        std::int32_t n = 0;
        // An unreadable count, such as a half-typed one, changes nothing; `continue` goes on to
        // the next message.
        if (!kit::Get_Integer(Id_Vector_Count, n)) continue;
        Set_Enabled(Id_Vector_Grid, n > 0);
        Set_Enabled(Id_Minus_K, n > 0);
        // For 0 the grid is only disabled and keeps its rows, so typing a number again resizes it
        // from there.
        if (n > 0) Vector_Rows(n);
      }
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      // Declared before the switch because a jump to a later case label may not pass over an
      // initialised variable in the same scope.
      std::int32_t n = 0;
      switch (m.Value) {
        case kit::Id_Cancel: open = false; break;
        case kit::Id_Ok: open = !Store_Vectors(e, p); break;
        case Id_Help: Show_Help_Page(e, "dialog_refphapropvec.htm"); break;
        case Id_Refine_All:
        case Id_Fix_All:
          // The typed count may differ from the rows the grid has, so marking stops at the
          // smaller. Column 5 is the value column of the third component.
          if (kit::Get_Integer(Id_Vector_Count, n))
            Mark_Columns(Id_Vector_Grid, 5, std::min(n, kit::Grid_Rows(Id_Vector_Grid)),
                         m.Value == Id_Refine_All ? Status_Refined : Status_Fixed, "(f12.5)");
          break;
        default: break;
      }
    }
  }
  kit::Unload_Dialog(Dialog_Vectors);
}

// Switching the correction off drops what was typed and leaves the stored coefficients alone.
// Switching it on sets the flag only after all three were read, so a failed read does not activate
// it.
bool Store_Microabsorption(ks::Model_Type& model, std::int32_t n) {
  ks::Pattern_Items_Type& it = model.Pattern_Data_Set(n).Items;
  if (!kit::Get_Check(Id_Micro_Active)) {
    Set_Microabsorption(it, false);
    return true;
  }
  kit::Clear_Kit_Error();
  bool ok = true;
  // The three coefficients are consecutive global slots from P0, shown in columns 1, 3 and 5.
  for (std::int32_t k = 0; k < 3; ++k)
    ok = Read_Refinable(Id_Micro_Grid, 2 * k + 1, 1, model.GLOBAL_PARAMS(ks::Global_Slot::P0 + k, n)) && ok;
  if (!ok) {
    kit::Error_Message(Undefined);
    return false;
  }
  Set_Microabsorption(it, true);
  return true;
}

// Edits the micro-absorption of pattern n. The check box opens and closes the grid; the flag in
// the model changes only on OK.
void Microabsorption(Pelquin_Type& e, std::int32_t n) {
  ks::Model_Type& model = e.Run->Model;
  kit::Load_Dialog(Dialog_Microabsorption);
  kit::Set_Dialog_Title(Dialog_Microabsorption, "Micro-absorption parameters: Pattern " + Number_Field(n, 2));
  kit::Set_Row_Label(Id_Micro_Grid, 1, "Coefficients");
  const bool active = Has_Microabsorption(model.Pattern_Data_Set(n).Items);
  kit::Put_Check(Id_Micro_Active, active);
  // The coefficients are filled in even while the correction is off, so that ticking the box shows
  // the stored ones.
  for (std::int32_t k = 0; k < 3; ++k)
    Put_Slot(e, Id_Micro_Grid, 2 * k + 1, 1, model.GLOBAL_PARAMS(ks::Global_Slot::P0 + k, n), "(f10.5)");
  Set_Enabled(Id_Micro_Grid, active);
  kit::Show_Dialog(Dialog_Microabsorption, kit::Show_Mode::Semi_Modeless);
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Microabsorption, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      if (m.Value == Id_Micro_Grid) Grid_Refine_Click(e, m, Id_Micro_Grid, 2, "(g12.5)");
      else if (m.Value == Id_Micro_Active) Set_Enabled(Id_Micro_Grid, kit::Get_Check(Id_Micro_Active));
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        case kit::Id_Cancel: open = false; break;
        case kit::Id_Ok: open = !Store_Microabsorption(model, n); break;
        case Id_Help: Show_Help_Page(e, "dialog_refpatmicroabs.htm"); break;
        case Id_Refine_All:
        case Id_Fix_All:
          // The buttons do nothing while the correction is unticked, since the grid is then
          // disabled.
          if (kit::Get_Field_State(Id_Micro_Grid) == kit::Field_State::Enabled)
            Mark_Columns(Id_Micro_Grid, 5, 1, m.Value == Id_Refine_All ? Status_Refined : Status_Fixed, "(f10.5)");
          break;
        default: break;
      }
    }
  }
  kit::Unload_Dialog(Dialog_Microabsorption);
}

// Fills the settings common to the run and locks the tabs without a pattern or phase behind them:
// with 2 patterns, tabs 3 to 7 are disabled. The pages themselves are filled by Show_Pattern_Page
// and Show_Phase_Page.
void Fill_Hub(const ks::Model_Type& model) {
  const ks::Run_Items_Type& r = model.RUN_ITEMS;
  for (std::int32_t n = Patterns(model) + 1; n <= 7; ++n)
    kit::Set_Page_State(Id_Pattern_Tabs, n, kit::Field_State::Disabled);
  for (std::int32_t p = Hub_Phase_Count(model) + 1; p <= Hub_Phases; ++p)
    kit::Set_Page_State(Id_Phase_Tabs, p, kit::Field_State::Disabled);
  kit::Put_Integer(Id_Cycles, r.NCY);
  kit::Put_Real(Id_Eps, r.Eps, "F5.2");
  kit::Put_Real(Id_R_at, r.R_at, "F5.2");
  kit::Put_Real(Id_R_an, r.R_an, "F5.2");
  kit::Put_Real(Id_R_pr, r.R_pr, "F5.2");
  kit::Put_Real(Id_R_gl, r.R_gl, "F5.2");
  // List options count from 1 and the array from 0: Profile_Matching is element 1 and so option 2.
  // Store_Hub reverses this, hence the order of the array must match the list in the dialog.
  if (const auto at = std::find(Criterion_Choices.begin(), Criterion_Choices.end(), r.Dum); at != Criterion_Choices.end()) {
    kit::Put_Option(Id_Criterion, static_cast<std::int32_t>(at - Criterion_Choices.begin()) + 1);
  } else if (r.Dum == ks::Convergence_Rule::Bragg_Excluded) {
    Set_Enabled(Id_Criterion, false);
    kit::Put_Check(Id_Bragg_Excluded, true);
  }
  if (r.Ias == 0) kit::Put_Radio(Id_First_Cycle);
  else if (r.Ias == 1) kit::Put_Radio(Id_Each_Cycle);
}

// Reads the common settings first, then the page of each pattern, and selects the hub again at the
// end. The hub must be the selected dialog on entry.
void Store_Hub(ks::Model_Type& model) {
  ks::Run_Items_Type& r = model.RUN_ITEMS;
  kit::Get_Integer(Id_Cycles, r.NCY);
  kit::Get_Real(Id_Eps, r.Eps);
  kit::Get_Real(Id_R_at, r.R_at);
  kit::Get_Real(Id_R_an, r.R_an);
  kit::Get_Real(Id_R_pr, r.R_pr);
  kit::Get_Real(Id_R_gl, r.R_gl);
  const std::int32_t reorder = kit::Get_Radio(Id_First_Cycle);
  // The radio's distance from the first one is the stored value: first cycle gives 0, each cycle
  // gives 1. This needs consecutive ids; a result of 0 from Get_Radio keeps Ias.
  if (reorder != 0) r.Ias = reorder - Id_First_Cycle;
  const std::int32_t criterion = kit::Get_Option(Id_Criterion);
  // The check box goes before the list, whatever option the locked list still shows. An option
  // outside 1 to 3 leaves the rule unchanged.
  if (kit::Get_Check(Id_Bragg_Excluded)) r.Dum = ks::Convergence_Rule::Bragg_Excluded;
  else if (criterion >= 1 && criterion <= static_cast<std::int32_t>(Criterion_Choices.size()))
    r.Dum = Criterion_Choices[static_cast<std::size_t>(criterion - 1)];
  kit::Clear_Kit_Error();
  for (std::int32_t n = 1; n <= Patterns(model); ++n) {
    kit::Select_Dialog(Pattern_Pages[n - 1]);
    ks::Pattern_Items_Type& it = model.Pattern_Data_Set(n).Items;
    kit::Get_Integer(Id_Reduction, it.Ste);
    // The scheme is the distance from the first weight radio, so the ids must follow the values of
    // Weight_Scheme. Show_Pattern_Page sets no radio for the Function scheme; with 0 returned
    // here, Iwg stays as it is.
    const std::int32_t w = kit::Get_Radio(Id_Least_Squares);
    if (w != 0) it.Iwg = static_cast<ks::Weight_Scheme>(w - Id_Least_Squares);
  }
  kit::Select_Dialog(Dialog_Refinement_Hub);
}

/// The pattern chosen on the page of phase `p`, or the hub's current one.
std::int32_t Chosen_Pattern(std::int32_t p, std::int32_t current) {
  // The radios stand on the phase's page, so that page is selected for the read and the hub again
  // afterwards. `p` must be at least 1, as it indexes Phase_Pages.
  kit::Select_Dialog(Phase_Pages[p - 1]);
  const std::int32_t radio = kit::Get_Radio(Id_Pattern_Radio + 1);
  kit::Select_Dialog(Dialog_Refinement_Hub);
  // Radio k has the id Id_Pattern_Radio + k, so the difference is the pattern number. When no
  // radio is chosen, `current` is returned.
  return radio > Id_Pattern_Radio ? radio - Id_Pattern_Radio : current;
}

/// The atoms dialogs of the other kinds of phase, built later; nullptr for the kinds
/// without atoms to edit.
const char* Other_Atoms_Dialog(ks::Phase_Kind kind) {
  struct Row {
    ks::Phase_Kind Kind;
    const char* Dialog;
  };
  constexpr Row rows[] = {{ks::Phase_Kind::Magnetic, "Magnetic atoms"},
                          {ks::Phase_Kind::Rigid_Body, "Rigid-body atoms"},
                          {ks::Phase_Kind::Conical, "Conical-structure atoms"},
                          {ks::Phase_Kind::Symmetry_Modes, "Symmetry-mode atoms"},
                          {ks::Phase_Kind::Crystal_Magnetic, "Nuclear and magnetic atoms"},
                          {ks::Phase_Kind::Modulated_Crystal_Magnetic, "Nuclear and magnetic atoms"}};
  for (const Row& r : rows)
    if (r.Kind == kind) return r.Dialog;
  return nullptr;
}

/// Opens the atoms dialog of a phase of model `kind` that has one of its own; false when
/// there is none.
/// The kinds of phase whose atoms no dialog of the editor shows: the modulated structures.
bool Has_Atoms_Without_Dialog(ks::Phase_Kind kind) {
  // Kept apart from Other_Atoms_Dialog because the answer differs: these phases are edited in the
  // control file, the others get the notice that a dialog is not available.
  return kind == ks::Phase_Kind::Modulated || kind == ks::Phase_Kind::Modulated_Spherical;
}

/// Tells the user where the atoms of phase `p` are edited, so that the button is not silent.
void Atoms_Without_Dialog(const ks::Model_Type& model, std::int32_t p) {
  const ks::Phase_Data_Type& phase = model.Phase_Data_Set(p);
  kit::Info_Message("Phase " + std::to_string(p) + " (Jbt = " + std::to_string(ks::Code_Number(phase.Items.Jbt)) +
                   ") is a modulated structure: its atoms and their modulation are not edited in a dialog of "
                   "this program.\r\n"
                   "Edit them in the control file (Editor > Input Control File (.PCR)).");
}

// Opens the dialog and returns true for the five kinds listed; false tells Phase_Button to look
// for a message instead. Crystal phases do not come here, as Phase_Button handles them first.
bool Phase_Atoms_Dialog(Pelquin_Type& e, ks::Phase_Kind kind, std::int32_t p) {
  using K = ks::Phase_Kind;
  if (kind == K::Magnetic) Dialog_RefPhaAtm2(e, p);
  else if (kind == K::Rigid_Body) Dialog_RefPhaAtm3(e, p);
  else if (kind == K::Conical) Dialog_RefPhaAtm4(e, p);
  else if (kind == K::Crystal_Magnetic) Dialog_RefPhaAtm5(e, p);
  else if (kind == K::Symmetry_Modes) Dialog_RefPhaAtmModes(e, p);
  else return false;
  return true;
}

// Opens the sub-dialog for a button on the page of pattern n. The range check comes before the
// model is asked for that pattern.
void Pattern_Button(Pelquin_Type& e, std::int32_t button, std::int32_t n) {
  if (n < 1 || n > Patterns(e.Run->Model)) return;
  const ks::Pattern_Items_Type& it = e.Run->Model.Pattern_Data_Set(n).Items;
  switch (button) {
    case Id_Background:
      // Fourier filtering has no background dialog here. Of the other models, those made of points
      // open the points dialog and the rest the parameter dialog.
      if (it.Bkg_Model == ks::Background_Model::Fourier_Filtering) return;
      if (ks::Has_Background_Points(it.Bkg_Model)) Dialog_RefPatBackPoints(e, n);
      else Dialog_RefPatBackground(e, n);
      break;
    case Id_Instrumental: Dialog_RefPatInstrum(e, n); break;
    case Id_Microabsorption: Microabsorption(e, n); break;
    default: break;
  }
}

// Opens the sub-dialog for a button on the page of hub.Phase, which the caller sets from the page
// the button stands on.
void Phase_Button(Pelquin_Type& e, std::int32_t button, Hub_State_Type& hub) {
  const std::int32_t p = hub.Phase;
  if (p < 1 || p > Hub_Phase_Count(e.Run->Model)) return;
  const ks::Model_Type& model = e.Run->Model;
  const ks::Phase_Kind kind = ks::Model_Of(model.Phase_Data_Set(p).Items.Jbt);
  // Atoms and vectors belong to the phase as a whole. The other buttons need a pattern as well, so
  // the page's radio is read now, and hub.Pattern keeps the choice.
  if (button != Id_Atoms && button != Id_Vectors) {
    hub.Pattern = Chosen_Pattern(p, hub.Pattern);
    // With no pattern chosen there is nothing to open; the dialogs below would be called with
    // pattern 0.
    if (hub.Pattern < 1) return;
  }
  switch (button) {
    case Id_Atoms:
      if (kind == ks::Phase_Kind::Crystal || kind == ks::Phase_Kind::Profile_Matching_Fixed)
        Dialog_RefPhaAtm1(e, p);
      else if (!Phase_Atoms_Dialog(e, kind, p)) {
        // Reached when no dialog took the kind. Modulated_Crystal_Magnetic, for example, is in
        // this table but not in Phase_Atoms_Dialog, so it gets the "not available" notice;
        // Modulated gets the hint to the control file.
        if (const char* other = Other_Atoms_Dialog(kind)) Not_Built(other);
        else if (Has_Atoms_Without_Dialog(kind)) Atoms_Without_Dialog(model, p);
      }
      break;
    case Id_Vectors: Propagation_Vectors(e, p); break;
    case Id_Profile:
      // A pattern given as a list of integrated intensities has no peak profile to edit, so the
      // same button opens the intensities dialog.
      if (ks::Is_Integrated_List(model.Phase_Pattern_Data(p, hub.Pattern).Items.Irf)) Dialog_RefPhaPatIntensities(e, p, hub.Pattern);
      else Dialog_RefPhaPatProfile(e, p, hub.Pattern);
      break;
    case Id_Microstructure: Dialog_RefPhaPatMicrostruct(e, p, hub.Pattern); break;
    case Id_Shifts: Dialog_RefPhaPatShifts(e, p, hub.Pattern); break;
    case Id_Further: Dialog_RefPhaPatFurther(e, p, hub.Pattern); break;
    default: break;
  }
}

}  // namespace

// Brings the page of pattern n to the front, fills it and disables what does not apply. It ends
// with the hub selected, as the message loop expects.
void Show_Pattern_Page(Pelquin_Type& e, std::int32_t n) {
  const ks::Model_Type& model = e.Run->Model;
  kit::Select_Dialog(Dialog_Refinement_Hub);
  // Without a pattern the first page is still shown, with its controls disabled. The return also
  // keeps n - 1 below from becoming a negative index.
  if (Patterns(model) < 1 || n < 1) {
    kit::Put_Tab(Id_Pattern_Tabs, 1);
    kit::Select_Dialog(Pattern_Pages[0]);
    for (std::int32_t f : {Id_Background, Id_Instrumental, Id_Microabsorption, Id_Reduction, Id_Least_Squares,
                           Id_Likelihood, Id_Unit_Weights})
      Set_Enabled(f, false);
    kit::Select_Dialog(Dialog_Refinement_Hub);
    return;
  }
  kit::Put_Tab(Id_Pattern_Tabs, n);
  kit::Select_Dialog(Pattern_Pages[n - 1]);
  const ks::Pattern_Items_Type& it = model.Pattern_Data_Set(n).Items;
  kit::Set_Range(Id_Reduction, 0, 1000);
  kit::Put_Integer(Id_Reduction, it.Ste);
  // The Function scheme has no radio on this page, so none is set.
  switch (it.Iwg) {
    case ks::Weight_Scheme::Variance: kit::Put_Radio(Id_Least_Squares); break;
    case ks::Weight_Scheme::Calculated: kit::Put_Radio(Id_Likelihood); break;
    case ks::Weight_Scheme::Unit: kit::Put_Radio(Id_Unit_Weights); break;
    case ks::Weight_Scheme::Function: break;
  }
  if (it.Bkg_Model == ks::Background_Model::Fourier_Filtering) Set_Enabled(Id_Background, false);
  // Jobs other than a profile refinement have no use for the three sub-dialogs, so their buttons
  // are locked while the weighting stays open.
  if (model.RUN_ITEMS.Cry != ks::Run_Job::Profile)
    for (std::int32_t f : {Id_Background, Id_Instrumental, Id_Microabsorption}) Set_Enabled(f, false);
  // The micro-absorption is offered only for X-ray data, measured or calculated, in Bragg-Brentano
  // geometry; both conditions must hold.
  const bool x_ray_job = it.Job == ks::Data_Job::X_Rays || it.Job == ks::Data_Job::X_Ray_Calculation;
  if (!x_ray_job || it.Ilo != ks::Pattern_Geometry::Bragg_Brentano) Set_Enabled(Id_Microabsorption, false);
  kit::Select_Dialog(Dialog_Refinement_Hub);
}

// Brings the page of phase p to the front, enables the radios of the patterns it contributes to
// and selects the first of them. Like the pattern page, it leaves the hub selected.
void Show_Phase_Page(Pelquin_Type& e, std::int32_t p) {
  const ks::Model_Type& model = e.Run->Model;
  const std::int32_t buttons[] = {Id_Atoms, Id_Vectors, Id_Profile, Id_Microstructure, Id_Shifts, Id_Further};
  kit::Select_Dialog(Dialog_Refinement_Hub);
  // The same treatment as for a missing pattern: page 1 appears with its buttons and radios
  // disabled, and p - 1 is not used as an index.
  if (Hub_Phase_Count(model) < 1 || p < 1) {
    kit::Put_Tab(Id_Phase_Tabs, 1);
    kit::Select_Dialog(Phase_Pages[0]);
    for (std::int32_t f : buttons) Set_Enabled(f, false);
    for (std::int32_t k = 1; k <= 7; ++k) Set_Enabled(Id_Pattern_Radio + k, false);
    kit::Select_Dialog(Dialog_Refinement_Hub);
    return;
  }
  kit::Put_Tab(Id_Phase_Tabs, p);
  kit::Select_Dialog(Phase_Pages[p - 1]);
  const std::int32_t patterns = Patterns(model);
  std::int32_t first = 0;
  for (std::int32_t k = 1; k <= 7; ++k) {
    // The test of k comes first, so Phase_Pattern_Data is not asked for a pattern beyond the hub's
    // count.
    const bool contributes = k <= patterns && model.Phase_Pattern_Data(p, k).Items.Contribution != 0;
    Set_Enabled(Id_Pattern_Radio + k, contributes);
    // Keeps the lowest contributing pattern: with contributions to 2 and 3, `first` ends as 2. It
    // stays 0 when there is none.
    if (contributes && first == 0) first = k;
  }
  const std::int32_t per_pattern[] = {Id_Profile, Id_Microstructure, Id_Shifts, Id_Further};
  // A phase that contributes to no pattern keeps its atoms and vectors buttons, which need none;
  // the four that do are disabled.
  if (first == 0) {
    for (std::int32_t f : per_pattern) Set_Enabled(f, false);
  } else {
    kit::Put_Radio(Id_Pattern_Radio + first);
    if (ks::Is_Integrated_List(model.Phase_Pattern_Data(p, first).Items.Irf)) {
      kit::Put_Text(Id_Profile, "Intensities");
      Set_Enabled(Id_Microstructure, false);
    }
  }
  // Both kinds of profile matching lock the atoms button, whatever patterns the phase contributes
  // to.
  const ks::Phase_Kind kind = ks::Model_Of(model.Phase_Data_Set(p).Items.Jbt);
  if (kind == ks::Phase_Kind::Profile_Matching_Fixed || kind == ks::Phase_Kind::Profile_Matching_Variable)
    Set_Enabled(Id_Atoms, false);
  kit::Select_Dialog(Dialog_Refinement_Hub);
}

// Runs the hub: fills the common settings and the first pages, then handles tabs, fields and
// buttons until it closes. `hub` remembers the current pattern and phase between messages.
void Dialog_Refinement(Pelquin_Type& e) {
  ks::Model_Type& model = e.Run->Model;
  kit::Load_Dialog(Dialog_Refinement_Hub);
  // One phase with one pattern must contribute to it. This has to come before Show_Phase_Page,
  // which would otherwise lock the pattern radio and the four buttons that depend on it.
  if (model.NPATTERNS == 1 && model.NPHASE == 1) model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
  Fill_Hub(model);
  Hub_State_Type hub;
  // A 0 stands for "none" and leads the two page functions to their disabled form.
  hub.Pattern = Patterns(model) >= 1 ? 1 : 0;
  hub.Phase = Hub_Phase_Count(model) >= 1 ? 1 : 0;
  Show_Pattern_Page(e, hub.Pattern);
  Show_Phase_Page(e, hub.Phase);
  kit::Show_Dialog(Dialog_Refinement_Hub, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Refinement_Hub, m);) {
    if (m.Kind == kit::Message_Kind::Tab_Changed) {
      if (m.Value == Id_Pattern_Tabs && m.Value2 >= 1 && m.Value2 <= Patterns(model)) {
        hub.Pattern = m.Value2;
        Show_Pattern_Page(e, hub.Pattern);
      } else if (m.Value == Id_Phase_Tabs && m.Value2 >= 1 && m.Value2 <= Hub_Phase_Count(model)) {
        hub.Phase = m.Value2;
        Show_Phase_Page(e, hub.Phase);
        // Show_Phase_Page has just set the radio to the phase's first contributing pattern, so the
        // current pattern is read again after it. The order of these two calls matters.
        hub.Pattern = Chosen_Pattern(hub.Phase, hub.Pattern);
      }
    } else if (m.Kind == kit::Message_Kind::Field_Changed && m.Value == Id_Bragg_Excluded) {
      // The rule of the excluded regions replaces the one in the list, so the list is locked while
      // its box is ticked.
      Set_Enabled(Id_Criterion, !kit::Get_Check(Id_Bragg_Excluded));
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      // A button acts on the pattern or phase of the page it stands on.
      const auto pattern_page = std::find(std::begin(Pattern_Pages), std::end(Pattern_Pages), m.Window);
      const auto phase_page = std::find(std::begin(Phase_Pages), std::end(Phase_Pages), m.Window);
      if (pattern_page != std::end(Pattern_Pages)) {
        Pattern_Button(e, m.Value, static_cast<std::int32_t>(pattern_page - std::begin(Pattern_Pages)) + 1);
      } else if (phase_page != std::end(Phase_Pages)) {
        hub.Phase = static_cast<std::int32_t>(phase_page - std::begin(Phase_Pages)) + 1;
        Phase_Button(e, m.Value, hub);
      } else {
        switch (m.Value) {
          case kit::Id_Cancel: open = false; break;
          case kit::Id_Ok:
            Store_Hub(model);
            open = false;
            break;
          case Id_Help: Show_Help_Page(e, "dialog_refinement.htm"); break;
          default: break;
        }
      }
      // A sub-dialog selects its own windows, so the hub is selected again before the next
      // message. The check for a loaded hub avoids selecting it when it is gone.
      if (open && kit::Dialog_Loaded(Dialog_Refinement_Hub)) kit::Select_Dialog(Dialog_Refinement_Hub);
    }
  }
  kit::Unload_Dialog(Dialog_Refinement_Hub);
}

}  // namespace pelquin
