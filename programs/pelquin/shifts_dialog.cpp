// shifts_dialog.cpp
// The hkl-dependent peak shifts of a phase in a pattern: whether the phase uses them, the
// three shift parameters, and the model of which reflections shift: a cosine or sine axis,
// rules n1 H + n2 K + n3 L = n4 N + n5 with a shift parameter each, or the quadratic and
// quartic terms of a Laue class.
#include <algorithm>
#include <array>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace PS = ks::Phase_Slot;

using namespace shifts_fields;
constexpr const char* Format = "(f12.5)";
constexpr std::int32_t Axis_Tab = 1, Rules_Tab = 2, General_Tab = 3;

/// Slot of parameter k (from 1) of a Laue class: quadratic terms from the first shift
/// coefficient, quartic terms from the first fourth-order slot.
std::int32_t General_Slot(const Laue_Labels_Type& row, std::int32_t k) {
  return k <= row.Quadratic ? PS::Shift_Coefficients - 1 + k : PS::Shift_Fourth_Order - 1 + (k - row.Quadratic);
}

/// The class whose titles an item of the class list shows: classes with the same terms
/// share one set of titles.
std::int32_t Title_Code(std::int32_t item) {
  if (item == 7 || item == 8) return 106;
  if (item >= 9 && item <= 13) return 108;
  if (item == 14 || item == 15) return 113;
  return Shift_Code_Of_Item(item);
}

struct Shifts_Run {
  std::int32_t Phase = 0, Pattern = 0;
};

void Enable_Page_Fields(std::int32_t tab, bool on) {
  if (tab == Axis_Tab) {
    kit::Select_Dialog(Page_Shift_Axis);
    Set_Enabled(Id_Axis, on);
  } else if (tab == Rules_Tab) {
    kit::Select_Dialog(Page_Shift_Rules);
    Set_Enabled(Id_Rules, on);
  } else if (tab == General_Tab) {
    kit::Select_Dialog(Page_Shift_General);
    Set_Enabled(Id_Shift_Class, on);
    Set_Enabled(Id_Shift_General, on);
  }
  kit::Select_Dialog(Dialog_Shifts);
}

void Enable_Shifts(bool on) {
  kit::Select_Dialog(Dialog_Shifts);
  Set_Enabled(Id_Shifts, on);
  Set_Enabled(Id_Pages, on);
  for (std::int32_t t = 1; t <= 3; ++t)
    kit::Set_Page_State(Id_Pages, t, on ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  Enable_Page_Fields(kit::Get_Tab(Id_Pages), on);
}

void Fill(Pelquin_Type& e, const Shifts_Run& r) {
  const ks::Model_Type& model = e.Run->Model;
  const ks::Phase_Data_Type& d = model.Phase_Data_Set(r.Phase);
  const ks::Shift_Model mods = d.Items.ModS;
  kit::Select_Dialog(Dialog_Shifts);
  if (d.Items.Sol == 0) {
    Set_Enabled(Id_Shifts, false);
    Set_Enabled(Id_Pages, false);
    for (std::int32_t t = 1; t <= 3; ++t) kit::Set_Page_State(Id_Pages, t, kit::Field_State::Disabled);
    Enable_Page_Fields(Axis_Tab, false);
    return;
  }
  kit::Put_Check(Id_In_Use, true);
  for (std::int32_t k = 0; k < 3; ++k) Put_Slot(e, Id_Shifts, 2 * k + 1, 1, model.PHASE_PARAMS(r.Phase, PS::Shift1 + k, r.Pattern), "(f10.5)");
  const ks::Shift_Model_Form form = ks::Form_Of(mods);
  if (form == ks::Shift_Model_Form::Axis) {
    kit::Put_Tab(Id_Pages, Axis_Tab);
    kit::Select_Dialog(Page_Shift_Axis);
    for (std::int32_t c = 0; c < 3; ++c) kit::Put_Cell_Real(Id_Axis, c + 1, 1, d.Items.Shift_Axis[static_cast<std::size_t>(c)], "(f8.4)");
  } else if (form == ks::Shift_Model_Form::Conditions && ks::Shift_Condition_Count(mods) <= ks::N_SHIFT_CONDITIONS) {
    kit::Put_Tab(Id_Pages, Rules_Tab);
    kit::Select_Dialog(Page_Shift_Rules);
    for (std::int32_t row = 1; row <= ks::Shift_Condition_Count(mods); ++row) {
      for (std::int32_t c = 0; c < 5; ++c)
        kit::Put_Cell_Integer(Id_Rules, c + 1, row, d.Shift_Cond[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c)]);
      Put_Slot(e, Id_Rules, 6, row, model.PHASE_PARAMS(r.Phase, PS::Shift_Coefficients - 1 + row, r.Pattern), Format);
    }
  } else if (const Laue_Labels_Type* row = Shift_Labels_Of(ks::Code_Number(mods))) {
    kit::Put_Tab(Id_Pages, General_Tab);
    kit::Select_Dialog(Page_Shift_General);
    kit::Put_Option(Id_Shift_Class, row->Item);
    Set_Shift_Labels(ks::Code_Number(mods));
    for (std::int32_t k = 1; k <= static_cast<std::int32_t>(row->Names.size()); ++k)
      Put_Slot(e, Id_Shift_General, 2 * k - 1, 1, model.PHASE_PARAMS(r.Phase, General_Slot(*row, k), r.Pattern), Format);
  } else {
    Set_Enabled(Id_Pages, false);
    kit::Put_Tab(Id_Pages, Axis_Tab);
    Enable_Page_Fields(Axis_Tab, false);
  }
  kit::Select_Dialog(Dialog_Shifts);
}

bool Fail(const char* message) {
  kit::Clear_Kit_Error();
  kit::Error_Message(message);
  kit::Select_Dialog(Dialog_Shifts);
  return false;
}

/// OK, stored as read; false, with the message shown, where a group cannot be read.
bool Store(Pelquin_Type& e, const Shifts_Run& r) {
  ks::Model_Type& model = e.Run->Model;
  ks::Phase_Data_Type& d = model.Phase_Data_Set(r.Phase);
  kit::Select_Dialog(Dialog_Shifts);
  d.Items.Sol = kit::Get_Check(Id_In_Use) ? 1 : 0;
  if (d.Items.Sol == 0) return true;
  // The switch is written on the phase's second control line, which the file holds only
  // with More set.
  d.Items.More = 1;
  bool ok = true;
  for (std::int32_t k = 0; k < 3; ++k)
    ok = Read_Refinable(Id_Shifts, 2 * k + 1, 1, model.PHASE_PARAMS(r.Phase, PS::Shift1 + k, r.Pattern)) && ok;
  if (!ok) return Fail("Some cells are undefined");
  const std::int32_t tab = kit::Get_Tab(Id_Pages);
  if (tab == Axis_Tab) {
    kit::Select_Dialog(Page_Shift_Axis);
    // A model the pages do not show (its tabs and axis left disabled) is kept as it is.
    if (kit::Get_Field_State(Id_Axis) != kit::Field_State::Enabled) return true;
    // The axis keeps the cosine or sine form it was read with; another model becomes a
    // sine axis.
    d.Items.ModS = d.Items.ModS == ks::Shift_Model::Cos_Axis ? ks::Shift_Model::Cos_Axis : ks::Shift_Model::Sin_Axis;
    for (std::int32_t c = 0; c < 3; ++c) ok = Read_Cell(Id_Axis, c + 1, 1, d.Items.Shift_Axis[static_cast<std::size_t>(c)]) && ok;
    if (!ok) return Fail("Some cells are undefined in axis vector");
  } else if (tab == Rules_Tab) {
    kit::Select_Dialog(Page_Shift_Rules);
    std::int32_t complete = 0;
    for (std::int32_t row = 1; row <= ks::N_SHIFT_CONDITIONS; ++row) {
      std::array<std::int32_t, 5> n{};
      bool whole = true;
      for (std::int32_t c = 0; c < 5 && whole; ++c) {
        std::int64_t v = 0;
        whole = kit::Get_Cell_Integer(Id_Rules, c + 1, row, v) && !kit::Kit_Error();
        n[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(v);
      }
      float value = 0.0f;
      whole = whole && Read_Cell(Id_Rules, 6, row, value);
      if (!whole) break;
      d.Shift_Cond[static_cast<std::size_t>(row - 1)] = n;
      Read_Refinable(Id_Rules, 6, row, model.PHASE_PARAMS(r.Phase, PS::Shift_Coefficients - 1 + row, r.Pattern));
      complete = row;
    }
    kit::Clear_Kit_Error();
    if (complete < 2) return Fail("Insufficient number of relations");
    d.Items.ModS = ks::Conditions_Shift_Model(complete);
  } else if (tab == General_Tab) {
    kit::Select_Dialog(Page_Shift_General);
    const std::int32_t code = Shift_Code_Of_Item(kit::Get_Option(Id_Shift_Class));
    const Laue_Labels_Type* row = Shift_Labels_Of(code);
    if (!row) return Fail("Some Cells are undefined");
    d.Items.ModS = ks::Shift_Model_Of(code);
    for (std::int32_t k = 1; k <= static_cast<std::int32_t>(row->Names.size()); ++k)
      ok = Read_Refinable(Id_Shift_General, 2 * k - 1, 1, model.PHASE_PARAMS(r.Phase, General_Slot(*row, k), r.Pattern)) && ok;
    // The dialog stays open so that the undefined cells can be filled in.
    if (!ok) return Fail("Some Cells are undefined");
  }
  kit::Clear_Kit_Error();
  return true;
}

void Mark(const std::string& status) {
  kit::Select_Dialog(Dialog_Shifts);
  if (kit::Get_Field_State(Id_Shifts) == kit::Field_State::Enabled) Mark_Columns(Id_Shifts, 5, 1, status, Format);
  if (!kit::Get_Check(Id_In_Use)) return;
  const std::int32_t tab = kit::Get_Tab(Id_Pages);
  if (tab == Rules_Tab) {
    kit::Select_Dialog(Page_Shift_Rules);
    Mark_Columns(Id_Rules, 6, ks::N_SHIFT_CONDITIONS, status, Format, 6);
  } else if (tab == General_Tab) {
    kit::Select_Dialog(Page_Shift_General);
    Mark_Columns(Id_Shift_General, kit::Grid_Columns(Id_Shift_General), 1, status, Format);
  }
  kit::Select_Dialog(Dialog_Shifts);
}

}  // namespace

void Dialog_RefPhaPatShifts(Pelquin_Type& e, std::int32_t phase, std::int32_t pattern) {
  Shifts_Run r{phase, pattern};
  kit::Load_Dialog(Dialog_Shifts);
  kit::Set_Dialog_Title(Dialog_Shifts,
                        "HKL Shifts: Phase " + Number_Field(phase, 4) + " Pattern " + Number_Field(pattern, 2));
  Fill(e, r);
  Dialog_Handlers_Type h;
  h.Field = [&](const kit::Message_Type& m) {
    kit::Select_Dialog(m.Window);
    if (m.Window == Dialog_Shifts && m.Value == Id_In_Use) Enable_Shifts(kit::Get_Check(Id_In_Use));
    else if (m.Window == Dialog_Shifts && m.Value == Id_Shifts) Grid_Refine_Click(e, m, Id_Shifts, 2, Format);
    else if (m.Window == Page_Shift_Rules && m.Value == Id_Rules) Grid_Refine_Click(e, m, Id_Rules, 7, Format);
    else if (m.Window == Page_Shift_General && m.Value == Id_Shift_General)
      Grid_Refine_Click(e, m, Id_Shift_General, 2, Format);
    else if (m.Window == Page_Shift_General && m.Value == Id_Shift_Class)
      Set_Shift_Labels(Title_Code(kit::Get_Option(Id_Shift_Class)));
  };
  h.Ok = [&] { return Store(e, r); };
  h.Mark = Mark;
  h.Help = "dialog_refphapatshifts.htm";
  Serve_Dialog(e, Dialog_Shifts, h);
}

}  // namespace pelquin
