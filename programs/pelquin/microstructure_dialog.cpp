// microstructure_dialog.cpp
// The microstructural broadening of a phase in a pattern: its size/strain mode, the strain
// model with its parameters (three strain parameters, the Lorentzian mixing, an axial
// vector, additional or general strain parameters, or the quartic form of a Laue class)
// and the size model with its parameters (a platelet vector, broadening rules on
// reflections, spherical harmonics of a Laue class, or the generalized size parameters).
// OK stores group by group and stays open, with a message, at the first group it cannot
// read; a model code is written only with the parameters that make it whole.
#include <algorithm>
#include <array>
#include <cmath>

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
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace PS = ks::Phase_Slot;
using ks::Size_Strain;

using namespace microstructure_fields;
// Tab positions count from 1, so a 0 given to Strain_Tabs_Only or Size_Tabs_Only can stand for "no
// model tab".
constexpr std::int32_t Axial_Tab = 1, More_Tab = 2, Quartic_Tab = 3;
constexpr std::int32_t Platelet_Tab = 1, Rules_Tab = 2, Harmonics_Tab = 3, General_Size_Tab = 4;
// Caps the rows Store_Size reads. A rule in row n keeps its five integers in Size_Cond[n - 1] and
// its parameter in slot LorSiz - 1 + n, so row 1 uses LorSiz and row 9 uses LorSiz + 8.
constexpr std::int32_t Max_Size_Rules = 9;
constexpr const char* Value_Format = "(f14.5)";
constexpr const char* Click_Format = "(f12.5)";
constexpr const char* Mark_Format = "(f10.5)";

using SS = ks::Size_Strain;
constexpr std::int32_t Code(SS s) { return ks::Code_Number(s); }

/// The mode of each item of the mode list, and back.
constexpr std::array<std::int32_t, 5> Mode_Of_Item = {Code(SS::Models), Code(SS::Laue_Strain), Code(SS::Quadratic_Size),
                                                      Code(SS::Laue_Strain_Quadratic_Size),
                                                      Code(SS::Quadratic_Size_Cell_Strain)};
// Gives the item counted from 1, or 0 for a mode that is not in the list. Laue_Strain, second in
// the table, gives 2; a negative code matches no entry unless the table holds it.
std::int32_t Item_Of_Mode(std::int32_t str) {
  const auto it = std::find(Mode_Of_Item.begin(), Mode_Of_Item.end(), str);
  return it == Mode_Of_Item.end() ? 0 : static_cast<std::int32_t>(it - Mode_Of_Item.begin()) + 1;
}

// What one opening of the dialog has to remember between its events and OK. It lives in
// Dialog_RefPhaPatMicrostruct, and the handlers there refer to it.
struct Micro_Run {
  std::int32_t Phase = 0, Pattern = 0;
  /// The mode the phase opened with, and whether the strain and size model lists were
  /// changed: a special model that the lists show as "None" is kept while they are not.
  std::int32_t Opened_Str = 0;
  // Set in Field_Changed when the list itself sends a message, not while the fill routines choose
  // an item; Store_Strain and Store_Size read them at OK.
  bool Strain_List_Changed = false, Size_List_Changed = false;
};

// The result is a reference into the model, so whatever is read into it changes the model
// directly. Code that may still have to drop a value must work on a copy, as Store_Strain does for
// the three strain values.
ks::Param_Slot_Type& Slot(Pelquin_Type& e, const Micro_Run& r, std::int32_t slot) {
  return e.Run->Model.PHASE_PARAMS(r.Phase, slot, r.Pattern);
}

// Each parameter takes two columns, its value in the odd one and its refinement mark in the even
// one: the third parameter (k = 2) stands in columns 5 and 6. The page holding the grid must be
// selected by the caller.
void Put_Slots(Pelquin_Type& e, const Micro_Run& r, std::int32_t grid, std::int32_t first, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) Put_Slot(e, grid, 2 * k + 1, 1, Slot(e, r, first + k), Value_Format);
}

// The reading stands before "&& ok", so a bad cell does not keep the later ones from being read.
// The slots are handed over directly, so a false result does not mean that the model is unchanged.
bool Read_Slots(Pelquin_Type& e, const Micro_Run& r, std::int32_t grid, std::int32_t first, std::int32_t count) {
  bool ok = true;
  for (std::int32_t k = 0; k < count; ++k) ok = Read_Refinable(grid, 2 * k + 1, 1, Slot(e, r, first + k)) && ok;
  kit::Clear_Kit_Error();
  return ok;
}

/// The additional-parameter grid: the five parameters after the scale line (titled Str4 to
/// Str8) of the special models, or the twelve general strain parameters (Str1 to Str12).
void Lay_Out_More(bool special) {
  // This page stays selected on return; the callers fill or enable the grid right afterwards and
  // count on it.
  kit::Select_Dialog(Page_More_Strain);
  const std::int32_t n = special ? 5 : 12;
  kit::Set_Dialog_Title(Page_More_Strain, special ? "Additional Parameters" : "General Parameters");
  // Two columns for each parameter: 10 for a special model, 24 for the general one. Mark later
  // takes the width from the grid itself, because it varies.
  if (kit::Grid_Columns(Id_More) != 2 * n) kit::Set_Grid_Columns(Id_More, 2 * n);
  for (std::int32_t k = 1; k <= n; ++k) {
    kit::Set_Column_Kind(Id_More, 2 * k - 1, kit::Cell_Kind::Real);
    kit::Set_Column_Kind(Id_More, 2 * k, kit::Cell_Kind::Check);
    // The special titles are shifted by three, k = 1 giving Str4 and k = 5 giving Str8. The
    // general titles start at Str1, although both layouts are filled from slot PS::Str4 on, so a
    // title is not always the name of the slot.
    kit::Set_Column_Label(Id_More, 2 * k - 1, "Str" + std::to_string(special ? k + 3 : k));
    kit::Set_Column_Label(Id_More, 2 * k, "");
  }
}

// Leaves just the given tab enabled and brings it to the front. With 0 all three are disabled and
// the axial tab is the one in front. Page_Strain stays selected, so callers select the page they
// fill next.
void Strain_Tabs_Only(std::int32_t tab) {
  kit::Select_Dialog(Page_Strain);
  for (std::int32_t t = 1; t <= 3; ++t)
    kit::Set_Page_State(Id_Strain_Tabs, t, t == tab ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  kit::Put_Tab(Id_Strain_Tabs, tab == 0 ? Axial_Tab : tab);
}

// The fourth tab is set apart from the other three, because the generalized parameters depend on
// the mode and not on the size model: a platelet tab and the generalized tab can both be enabled.
void Size_Tabs_Only(std::int32_t tab, bool general) {
  kit::Select_Dialog(Page_Size);
  for (std::int32_t t = 1; t <= 3; ++t)
    kit::Set_Page_State(Id_Size_Tabs, t, t == tab ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  kit::Set_Page_State(Id_Size_Tabs, General_Size_Tab, general ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  kit::Put_Tab(Id_Size_Tabs, tab == 0 ? Platelet_Tab : tab);
}

// These three modes are items 3 to 5 of the mode list. Mode_Changed relies on that order with its
// test for item 3 or above, so a change of Mode_Of_Item must keep both in step.
bool General_Size_Mode(std::int32_t str) {
  return str == Code(SS::Laue_Strain_Quadratic_Size) || str == Code(SS::Quadratic_Size) ||
         str == Code(SS::Quadratic_Size_Cell_Strain);
}

/// The Str codes whose strain lines hold Str1 to Str3: the special models, the quadratic size
/// with the cell's strain, and the Laue strain without a Laue class.
bool Has_Strain_Values(std::int32_t str, std::int32_t model) {
  // With a Laue class the slots from Str1 on hold the quartic coefficients instead, which is why
  // Laue_Strain counts here only when the model number is 0.
  return str == Code(SS::Models) || str == Code(SS::Quadratic_Size_Cell_Strain) ||
         (str == Code(SS::Laue_Strain) && model == 0);
}

// Shows the strain part of the model. It first sets the page as for no strain model, then the
// branch for the mode opens the one tab that applies and fills its grid. Field states set here
// matter later, since Mark and Store_Strain look at them.
void Fill_Strain(Pelquin_Type& e, const Micro_Run& r) {
  const ks::Phase_Data_Type& d = e.Run->Model.Phase_Data_Set(r.Phase);
  const std::int32_t str = ks::Code_Number(d.Items.Str), model = ks::Strain_Model_Code(d.Items);
  const ks::Peak_Shape npr = ks::Phase_Npr(e.Run->Model.Phase_Pattern_Data(r.Phase, r.Pattern).Items.Npr,
                                           e.Run->Model.Pattern_Data_Set(r.Pattern).Items.Npr);
  kit::Select_Dialog(Page_Strain);
  if (Has_Strain_Values(str, model)) {
    for (std::int32_t k = 0; k < 3; ++k) Put_Slot(e, Id_Strain, 2 * k + 1, 1, Slot(e, r, PS::Str1 + k), "(f10.5)");
  } else {
    // The slots belong to another form of strain here, so the grid shows fixed zeros rather than,
    // say, quartic coefficients under the wrong titles.
    for (std::int32_t k = 0; k < 3; ++k) Grid_Put_Refinable(Id_Strain, 2 * k + 1, 1, 0.0f, Status_Fixed, "(f10.5)");
  }
  // The mixing parameter needs both a strain form that uses it and a peak shape whose file has a
  // line for it; the shape is worked out from the phase's and the pattern's own numbers.
  const bool mixing = (model != 0 || str == Code(SS::Laue_Strain) || str == Code(SS::Quadratic_Size_Cell_Strain)) &&
                      ks::Has_Strain_Mixing_Line(npr);
  if (mixing) Put_Slot(e, Id_Mixing, 1, 1, Slot(e, r, PS::Strain_Lorentzian), Value_Format);
  else Set_Enabled(Id_Mixing, false);
  // The starting state: no tab enabled and the first list item chosen. A special model that no
  // branch below recognises is left showing this.
  Strain_Tabs_Only(0);
  kit::Set_Page_State(Id_Strain_Tabs, Axial_Tab, kit::Field_State::Disabled);
  kit::Put_Option(Id_Strain_Model, 1);
  // A code given negative shows as its magnitude.
  const std::int32_t mode = std::abs(str);
  if (mode == Code(SS::Models)) {
    if (d.Items.Strain_Model == ks::Special_Strain::Uniaxial) {
      kit::Put_Option(Id_Strain_Model, 2);
      Strain_Tabs_Only(Axial_Tab);
      kit::Select_Dialog(Page_Axial);
      for (std::int32_t c = 0; c < 3; ++c) kit::Put_Cell_Real(Id_Axial, c + 1, 1, d.Items.Strain_Axis[static_cast<std::size_t>(c)], "(f8.4)");
    } else if (ks::Has_Additional_Strain(d.Items.Strain_Model)) {
      kit::Put_Option(Id_Strain_Model, 3);
      Strain_Tabs_Only(More_Tab);
      Lay_Out_More(true);
      Put_Slots(e, r, Id_More, PS::Str4, 5);
    } else {
      kit::Select_Dialog(Page_Axial);
      Set_Enabled(Id_Axial, false);
    }
  } else if (mode == Code(SS::Laue_Strain) && model == 0) {
    kit::Put_Option(Id_Strain_Model, 3);
    Strain_Tabs_Only(More_Tab);
    Lay_Out_More(false);
    Put_Slots(e, r, Id_More, PS::Str4, 12);
  } else if (mode == Code(SS::Laue_Strain)) {
    kit::Put_Option(Id_Strain_Model, 4);
    Strain_Tabs_Only(Quartic_Tab);
    kit::Select_Dialog(Page_Quartic);
    Set_Strain_Labels(model);
    // The number of coefficients follows from the labels of the Laue class, so the grid takes as
    // many slots as the class has names. A class without labels leaves the grid unfilled.
    if (const Laue_Labels_Type* row = Strain_Labels_Of(model))
      Put_Slots(e, r, Id_Strain_Quartic, PS::Str1, static_cast<std::int32_t>(row->Names.size()));
  } else if (mode == Code(SS::Quadratic_Size_Cell_Strain)) {
    kit::Put_Option(Id_Strain_Model, 3);
    Strain_Tabs_Only(More_Tab);
    kit::Set_Page_State(Id_Strain_Tabs, More_Tab, kit::Field_State::Disabled);
    Lay_Out_More(false);
    Put_Slots(e, r, Id_More, PS::Str4, 12);
  }
}

// Shows the size part of the model, in the same way as Fill_Strain: a neutral state first, then
// the tab of the size model. The generalized parameters are filled whenever the mode has them,
// whatever the size model.
void Fill_Size(Pelquin_Type& e, const Micro_Run& r) {
  const ks::Phase_Data_Type& d = e.Run->Model.Phase_Data_Set(r.Phase);
  const std::int32_t str = ks::Code_Number(d.Items.Str), model = ks::Code_Number(d.Items.Size_Model);
  const bool general = General_Size_Mode(str);
  Size_Tabs_Only(0, general);
  kit::Set_Page_State(Id_Size_Tabs, Platelet_Tab, kit::Field_State::Disabled);
  kit::Put_Option(Id_Size_Model, 1);
  if (general) {
    // In front only for the moment: a size model found below brings its own tab forward, and the
    // generalized one then stays enabled behind it.
    kit::Put_Tab(Id_Size_Tabs, General_Size_Tab);
    kit::Select_Dialog(Page_General_Size);
    Put_Slots(e, r, Id_General_Size, PS::LorSiz, 6);
  }
  kit::Select_Dialog(Page_Size);
  const ks::Size_Model_Form form = ks::Form_Of(d.Items.Size_Model);
  if (form == ks::Size_Model_Form::Axis) {
    kit::Put_Option(Id_Size_Model, 2);
    Size_Tabs_Only(Platelet_Tab, general);
    kit::Select_Dialog(Page_Platelet);
    for (std::int32_t c = 0; c < 3; ++c) kit::Put_Cell_Real(Id_Platelet, c + 1, 1, d.Items.Size_Axis[static_cast<std::size_t>(c)], Value_Format);
  } else if (form == ks::Size_Model_Form::Conditions) {
    kit::Put_Option(Id_Size_Model, 3);
    Size_Tabs_Only(Rules_Tab, general);
    kit::Select_Dialog(Page_Size_Rules);
    for (std::int32_t row = 1; row <= ks::Size_Condition_Count(d.Items.Size_Model); ++row) {
      const ks::Size_Condition_Type& c = d.Size_Cond[static_cast<std::size_t>(row - 1)];
      // The five numbers of a rule are kept as floats but edited in integer cells, so they are
      // rounded to the nearest: a stored 2.0 or 1.9999 shows as 2.
      for (std::int32_t k = 0; k < 5; ++k)
        kit::Put_Cell_Integer(Id_Rules, k + 1, row, static_cast<std::int64_t>(std::lround(c.N[static_cast<std::size_t>(k)])));
      Put_Slot(e, Id_Rules, 6, row, Slot(e, r, PS::LorSiz - 1 + row), Value_Format);
    }
  } else if (const Laue_Labels_Type* row = Harmonic_Labels_Of(model)) {
    kit::Put_Option(Id_Size_Model, 4);
    Size_Tabs_Only(Harmonics_Tab, general);
    kit::Select_Dialog(Page_Harmonics);
    Set_Harmonic_Labels(model);
    Put_Slots(e, r, Id_Size_Harmonics, PS::LorSiz, static_cast<std::int32_t>(row->Names.size()));
  } else if (!general) {
    kit::Select_Dialog(Page_Platelet);
    Set_Enabled(Id_Platelet, false);
  }
}

// ---- events ----

void Strain_Model_Changed() {
  // Follows a new choice in the strain model list by opening the matching tab and its fields.
  // Nothing is stored here; the model takes the values only at OK.
  kit::Select_Dialog(Page_Strain);
  const std::int32_t item = kit::Get_Option(Id_Strain_Model);
  if (item <= 1) {
    Strain_Tabs_Only(0);
    kit::Set_Page_State(Id_Strain_Tabs, Axial_Tab, kit::Field_State::Disabled);
    kit::Select_Dialog(Page_Axial);
    Set_Enabled(Id_Axial, false);
  } else if (item == 2) {
    Strain_Tabs_Only(Axial_Tab);
    kit::Select_Dialog(Page_Axial);
    Set_Enabled(Id_Axial, true);
  } else if (item == 3) {
    Strain_Tabs_Only(More_Tab);
    // The mode list is on the outer dialog, so that must be selected before its option is read.
    // Lay_Out_More then selects the page again for the line that enables the grid.
    kit::Select_Dialog(Dialog_Microstructure);
    // The clamp keeps the index inside the table even when no mode is chosen: option 0 becomes 1
    // and reads entry 0, the special models.
    const bool special = Mode_Of_Item[static_cast<std::size_t>(std::clamp(kit::Get_Option(Id_Mode), 1, 5) - 1)] == 0;
    Lay_Out_More(special);
    Set_Enabled(Id_More, true);
  } else {
    Strain_Tabs_Only(Quartic_Tab);
    kit::Select_Dialog(Page_Quartic);
    Set_Enabled(Id_Strain_Class, true);
    Set_Enabled(Id_Strain_Quartic, true);
    // The titles must follow the class now chosen, since it decides what each coefficient is
    // called and how many there are.
    Set_Strain_Labels(Strain_Code_Of_Item(kit::Get_Option(Id_Strain_Class)));
  }
}

// The counterpart of Strain_Model_Changed for the size model list. The mode is read first, from
// the outer dialog, because every branch must leave the generalized tab as the mode asks.
void Size_Model_Changed() {
  kit::Select_Dialog(Dialog_Microstructure);
  const bool general = General_Size_Mode(Mode_Of_Item[static_cast<std::size_t>(std::clamp(kit::Get_Option(Id_Mode), 1, 5) - 1)]);
  kit::Select_Dialog(Page_Size);
  const std::int32_t item = kit::Get_Option(Id_Size_Model);
  if (item <= 1) {
    Size_Tabs_Only(0, general);
    kit::Set_Page_State(Id_Size_Tabs, Platelet_Tab, kit::Field_State::Disabled);
    kit::Select_Dialog(Page_Platelet);
    Set_Enabled(Id_Platelet, false);
  } else if (item == 2) {
    Size_Tabs_Only(Platelet_Tab, general);
    kit::Select_Dialog(Page_Platelet);
    Set_Enabled(Id_Platelet, true);
  } else if (item == 3) {
    Size_Tabs_Only(Rules_Tab, general);
    kit::Select_Dialog(Page_Size_Rules);
    Set_Enabled(Id_Rules, true);
  } else {
    Size_Tabs_Only(Harmonics_Tab, general);
    kit::Select_Dialog(Page_Harmonics);
    Set_Enabled(Id_Size_Class, true);
    Set_Enabled(Id_Size_Harmonics, true);
    Set_Harmonic_Labels(Harmonic_Code_Of_Item(kit::Get_Option(Id_Size_Class)));
  }
}

// Touches only the tab of the generalized size parameters, which items 3 to 5 have; the front tab
// and the entered values stay as they are.
void Mode_Changed() {
  kit::Select_Dialog(Dialog_Microstructure);
  const std::int32_t item = kit::Get_Option(Id_Mode);
  kit::Select_Dialog(Page_Size);
  kit::Set_Page_State(Id_Size_Tabs, General_Size_Tab, item >= 3 ? kit::Field_State::Enabled : kit::Field_State::Disabled);
}

// Puts one refinement status on the parameters in view: the strain values, the mixing when
// enabled, and the grid of the tab in front on each of the two pages. Tabs lying behind are not
// touched, and the axial and platelet vectors have no parameters to mark.
void Mark(const std::string& status) {
  kit::Select_Dialog(Page_Strain);
  // The last value column is 5, since the three strain values stand in columns 1, 3 and 5.
  Mark_Columns(Id_Strain, 5, 1, status, Mark_Format);
  if (kit::Get_Field_State(Id_Mixing) == kit::Field_State::Enabled) Mark_Columns(Id_Mixing, 1, 1, status, Mark_Format);
  const std::int32_t strain_tab = kit::Get_Tab(Id_Strain_Tabs);
  if (strain_tab == More_Tab) {
    kit::Select_Dialog(Page_More_Strain);
    Mark_Columns(Id_More, kit::Grid_Columns(Id_More), 1, status, Mark_Format);
  } else if (strain_tab == Quartic_Tab) {
    kit::Select_Dialog(Page_Quartic);
    Mark_Columns(Id_Strain_Quartic, kit::Grid_Columns(Id_Strain_Quartic), 1, status, Mark_Format);
  }
  kit::Select_Dialog(Page_Size);
  const std::int32_t size_tab = kit::Get_Tab(Id_Size_Tabs);
  if (size_tab == Rules_Tab) {
    kit::Select_Dialog(Page_Size_Rules);
    // In the rules grid columns 1 to 5 are the integers of the rule, which cannot be refined; the
    // parameter is in column 6 of every row.
    Mark_Columns(Id_Rules, 6, kit::Grid_Rows(Id_Rules), status, Mark_Format, 6);
  } else if (size_tab == Harmonics_Tab) {
    kit::Select_Dialog(Page_Harmonics);
    Mark_Columns(Id_Size_Harmonics, kit::Grid_Columns(Id_Size_Harmonics), 1, status, Mark_Format);
  } else if (size_tab == General_Size_Tab) {
    kit::Select_Dialog(Page_General_Size);
    Mark_Columns(Id_General_Size, kit::Grid_Columns(Id_General_Size), 1, status, Mark_Format);
  }
  kit::Select_Dialog(Dialog_Microstructure);
}

// ---- OK ----

bool Fail(const char* message) {
  // The error left by the failed reading is cleared before the message, so that it cannot be taken
  // for a failure of a later call. The result is always false, which lets callers return it
  // directly, and the outer dialog is selected again for further editing.
  kit::Clear_Kit_Error();
  kit::Error_Message(message);
  kit::Select_Dialog(Dialog_Microstructure);
  return false;
}

bool Read_Vector(std::int32_t page, std::int32_t grid, std::array<float, 4>& v) {
  kit::Select_Dialog(page);
  // The three components are collected here first and copied only when all could be read, so a
  // half-typed vector never reaches the model. The fourth element of v is left as it was.
  std::array<float, 3> read{};
  for (std::int32_t c = 0; c < 3; ++c)
    if (!Read_Cell(grid, c + 1, 1, read[static_cast<std::size_t>(c)])) return false;
  std::copy(read.begin(), read.end(), v.begin());
  return true;
}

// Reads the strain pages into the model under the mode already stored by Store. The model number
// is set near the end, so a group that cannot be read leaves the old number in place.
bool Store_Strain(Pelquin_Type& e, const Micro_Run& r, std::int32_t str) {
  ks::Phase_Items_Type& it = e.Run->Model.Phase_Data_Set(r.Phase).Items;
  std::int32_t model = ks::Strain_Model_Code(it);  // the Strain-Model number of the file
  kit::Select_Dialog(Page_Strain);
  // Copies, because whether slots Str1 to Str3 belong to this grid is known only once the new
  // model number is settled. They are written back at the end or dropped.
  std::array<ks::Param_Slot_Type, 3> scratch{Slot(e, r, PS::Str1), Slot(e, r, PS::Str2), Slot(e, r, PS::Str3)};
  bool ok = true;
  for (std::int32_t k = 0; k < 3; ++k) ok = Read_Refinable(Id_Strain, 2 * k + 1, 1, scratch[static_cast<std::size_t>(k)]) && ok;
  if (!ok) return Fail("Undefine Values parameters");
  if (kit::Get_Field_State(Id_Mixing) == kit::Field_State::Enabled &&
      !Read_Refinable(Id_Mixing, 1, 1, Slot(e, r, PS::Strain_Lorentzian)))
    return Fail("Lorentzian Strain mixing is undefined");
  kit::Select_Dialog(Page_Strain);
  const std::int32_t item = kit::Get_Option(Id_Strain_Model);
  if (item == 2) {
    if (!Read_Vector(Page_Axial, Id_Axial, it.Strain_Axis)) return Fail("Axial vector is undefined");
    model = ks::Code_Number(ks::Special_Strain::Uniaxial);
  } else if (item == 3) {
    // A special model with additional parameters keeps its number; another becomes the first of them.
    if (str == Code(SS::Models))
      model = ks::Has_Additional_Strain(static_cast<ks::Special_Strain>(model)) ? model : ks::Code_Number(ks::Special_Strain::LaNi5);
    else
      model = 0;
    kit::Select_Dialog(Page_More_Strain);
    // The count must agree with the layout of Lay_Out_More: five parameters for a special model,
    // twelve for the general form.
    if (!Read_Slots(e, r, Id_More, PS::Str4, str == Code(SS::Models) ? 5 : 12)) return Fail("Additional Strain Parameters are undefined");
  } else if (item == 4) {
    kit::Select_Dialog(Page_Quartic);
    const std::int32_t code = Strain_Code_Of_Item(kit::Get_Option(Id_Strain_Class));
    const Laue_Labels_Type* row = Strain_Labels_Of(code);
    // A class item without labels gives no count of coefficients to read, so it is refused before
    // the model number changes.
    if (!row) return Fail("Broadening model was not completly fill");
    model = code;
    if (!Read_Slots(e, r, Id_Strain_Quartic, PS::Str1, static_cast<std::int32_t>(row->Names.size())))
      return Fail("Broadening model was not completly fill");
  } else if (r.Strain_List_Changed || str != Code(SS::Models) || r.Opened_Str != Code(SS::Models)) {
    // Choosing no model gives 0, except when the mode was and still is that of the special models
    // and the list was not touched: then a special number which the list cannot show is kept.
    model = 0;
  }
  ks::Set_Strain_Model(it, model);
  // Tested with the new number. For Laue_Strain with a class it is false, so the quartic
  // coefficients just read into the slots from Str1 on are not overwritten by the copies.
  if (Has_Strain_Values(str, model))
    for (std::int32_t k = 0; k < 3; ++k) Slot(e, r, PS::Str1 + k) = scratch[static_cast<std::size_t>(k)];
  return true;
}

// Reads the size pages into the model. It starts from the number now in the model, so an untouched
// list showing "None" keeps a model it cannot show.
bool Store_Size(Pelquin_Type& e, const Micro_Run& r, std::int32_t str) {
  ks::Phase_Data_Type& d = e.Run->Model.Phase_Data_Set(r.Phase);
  ks::Phase_Items_Type& it = d.Items;
  std::int32_t model = ks::Code_Number(it.Size_Model);  // the Size-Model number of the file
  kit::Select_Dialog(Page_Size);
  const std::int32_t item = kit::Get_Option(Id_Size_Model);
  if (item == 2) {
    if (!Read_Vector(Page_Platelet, Id_Platelet, it.Size_Axis)) return Fail("Platelets vector is undefined");
    // A needle (-1) stays a needle; another model becomes a platelet.
    model = ks::Code_Number(it.Size_Model == ks::Size_Broadening::Needle ? ks::Size_Broadening::Needle
                                                                          : ks::Size_Broadening::Platelet);
  } else if (item == 3) {
    kit::Select_Dialog(Page_Size_Rules);
    std::int32_t complete = 0;
    for (std::int32_t row = 1; row <= std::min(Max_Size_Rules, kit::Grid_Rows(Id_Rules)); ++row) {
      std::array<float, 5> n{};
      bool whole = true;
      for (std::int32_t k = 0; k < 5 && whole; ++k) {
        std::int64_t v = 0;
        // The loop condition ends the row at its first bad cell. Both the result and the kit's
        // error are checked, since either one makes the rule incomplete.
        whole = kit::Get_Cell_Integer(Id_Rules, k + 1, row, v) && !kit::Kit_Error();
        n[static_cast<std::size_t>(k)] = static_cast<float>(v);
      }
      float value = 0.0f;
      whole = whole && Read_Cell(Id_Rules, 6, row, value);
      // Reading ends at the first incomplete row, so rules must follow one another without a gap:
      // with rows 1, 2 and 4 filled, only the first two count.
      if (!whole) break;
      d.Size_Cond[static_cast<std::size_t>(row - 1)].N = n;
      // Read_Cell above only tested the value; this reading takes it into the model's slot for the
      // row, after the whole rule has proved complete.
      Read_Refinable(Id_Rules, 6, row, Slot(e, r, PS::LorSiz - 1 + row));
      complete = row;
    }
    kit::Clear_Kit_Error();
    // One rule would read back as a platelet: the rules are kept only from two on.
    if (complete < 2) return Fail("Incorrect number of rules");
    // The number of rules is filed as a negative model number, so four complete rules give -4.
    model = -complete;
  } else if (item == 4) {
    kit::Select_Dialog(Page_Harmonics);
    const std::int32_t code = Harmonic_Code_Of_Item(kit::Get_Option(Id_Size_Class));
    // An item that gives no class keeps the present number. The label lookup below then decides
    // whether that number is a harmonic model at all, and refuses it if not.
    if (code != 0) model = code;
    const Laue_Labels_Type* row = Harmonic_Labels_Of(model);
    if (!row || !Read_Slots(e, r, Id_Size_Harmonics, PS::LorSiz, static_cast<std::int32_t>(row->Names.size())))
      return Fail("Broadening Spherical Model are undefined");
  } else if (r.Size_List_Changed) {
    model = 0;
  }
  it.Size_Model = static_cast<ks::Size_Broadening>(model);
  if (General_Size_Mode(str)) {
    kit::Select_Dialog(Page_General_Size);
    if (!Read_Slots(e, r, Id_General_Size, PS::LorSiz, 6)) return Fail("Generalized Size Parameters undefined");
  }
  return true;
}

// Runs at OK. The mode goes in first, because the strain and size routines both need the resulting
// Str to know which parameters exist. What was stored before a group that fails stays stored.
bool Store(Pelquin_Type& e, const Micro_Run& r) {
  kit::Select_Dialog(Dialog_Microstructure);
  const std::int32_t item = kit::Get_Option(Id_Mode);
  ks::Phase_Items_Type& it = e.Run->Model.Phase_Data_Set(r.Phase).Items;
  // A new Str keeps the Strain-Model number the file gave, filed anew under it.
  if (item >= 1 && item <= 5) ks::Set_Size_Strain(it, static_cast<Size_Strain>(Mode_Of_Item[static_cast<std::size_t>(item - 1)]));
  const std::int32_t str = ks::Code_Number(it.Str);
  // The size part is not read when the strain part fails, so the user sees one message at a time.
  if (!Store_Strain(e, r, str) || !Store_Size(e, r, str)) return false;
  kit::Select_Dialog(Dialog_Microstructure);
  return true;
}

void Field_Changed(Pelquin_Type& e, Micro_Run& r, const kit::Message_Type& m) {
  // Fields are looked up in the selected dialog, so the page that sent the message must be
  // selected before any of its options is read.
  kit::Select_Dialog(m.Window);
  switch (m.Window) {
    case Dialog_Microstructure:
      if (m.Value == Id_Mode) Mode_Changed();
      break;
    case Page_Strain:
      if (m.Value == Id_Strain_Model) {
        // The flag is raised whatever item is chosen, even the same one again; from then on "None"
        // at OK really clears the model.
        r.Strain_List_Changed = true;
        Strain_Model_Changed();
      }
      else if (m.Value == Id_Strain || m.Value == Id_Mixing) Grid_Refine_Click(e, m, m.Value, 2, Click_Format);
      break;
    case Page_Quartic:
      if (m.Value == Id_Strain_Class) Set_Strain_Labels(Strain_Code_Of_Item(kit::Get_Option(Id_Strain_Class)));
      else Grid_Refine_Click(e, m, Id_Strain_Quartic, 2, Click_Format);
      break;
    case Page_Size:
      if (m.Value == Id_Size_Model) {
        r.Size_List_Changed = true;
        Size_Model_Changed();
      }
      break;
    case Page_Harmonics:
      if (m.Value == Id_Size_Class) Set_Harmonic_Labels(Harmonic_Code_Of_Item(kit::Get_Option(Id_Size_Class)));
      else Grid_Refine_Click(e, m, Id_Size_Harmonics, 2, Click_Format);
      break;
    case Page_More_Strain: Grid_Refine_Click(e, m, Id_More, 2, Click_Format); break;
    case Page_General_Size: Grid_Refine_Click(e, m, Id_General_Size, 2, Click_Format); break;
    // The refinement mark of a rule is in column 7, right after its parameter; in the other grids
    // the first mark is in column 2.
    case Page_Size_Rules: Grid_Refine_Click(e, m, Id_Rules, 7, Click_Format); break;
    default: break;
  }
  kit::Select_Dialog(Dialog_Microstructure);
}

}  // namespace

void Dialog_RefPhaPatMicrostruct(Pelquin_Type& e, std::int32_t phase, std::int32_t pattern) {
  Micro_Run r{phase, pattern};
  // Taken before anything can be edited, because Store overwrites Str before Store_Strain asks
  // which mode the dialog opened with.
  r.Opened_Str = ks::Code_Number(e.Run->Model.Phase_Data_Set(phase).Items.Str);
  kit::Load_Dialog(Dialog_Microstructure);
  kit::Set_Dialog_Title(Dialog_Microstructure, "Size / Strain Information: Phase " + Number_Field(phase, 4) +
                                                   " Pattern " + Number_Field(pattern, 2));
  // A mode outside the list gives 0, and then no item is chosen for it here.
  if (const std::int32_t item = Item_Of_Mode(ks::Code_Number(e.Run->Model.Phase_Data_Set(phase).Items.Str)))
    kit::Put_Option(Id_Mode, item);
  Fill_Strain(e, r);
  Fill_Size(e, r);
  kit::Select_Dialog(Dialog_Microstructure);
  Dialog_Handlers_Type h;
  // The handlers hold r by reference, so a list change noted by one is seen by the other at OK; r
  // must therefore live as long as the dialog is served.
  h.Field = [&](const kit::Message_Type& m) { Field_Changed(e, r, m); };
  h.Ok = [&] { return Store(e, r); };
  h.Mark = Mark;
  h.Help = "dialog_refphapatmicrostruct.htm";
  Serve_Dialog(e, Dialog_Microstructure, h);
}

}  // namespace pelquin
