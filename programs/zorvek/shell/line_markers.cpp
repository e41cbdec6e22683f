// line_markers.cpp
// Spectral-line menu commands and the wavelength dialog.
#include "programs/zorvek/shell/line_markers.hpp"

#include <cfloat>
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/menus.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// Switches the spectral-line markers on and off and runs the dialog that edits the wavelengths
// behind them. Spectral_Lines_Command changes the flags in z.Plot and keeps the menu's greying and
// check marks in step with them. The wavelengths live in conv_const of profile slot 1, at elements
// 0, 1 and 3. Enabling the markers looks at those three and opens the dialog when one is below
// 0.1. The dialog fills its row from the anode that Anode_Entry finds and writes the cells back to
// the slot on OK.
constexpr int32_t Line_Commands[4] = {Cmd_Line_Kalpha1, Cmd_Line_Kalpha2, Cmd_Line_Kbeta, Cmd_Line_Lalpha1};

// Returns a reference, so that the caller assigns straight to the flag. L-alpha1 is the default
// case, so pass one of the four line commands.
int32_t& Shown(Plot_State_Type& p, int32_t command) {
  switch (command) {
    case Cmd_Line_Kalpha1: return p.Show_Kalpha1;
    case Cmd_Line_Kalpha2: return p.Show_Kalpha2;
    case Cmd_Line_Kbeta: return p.Show_Kbeta;
    default: return p.Show_Lalpha1;
  }
}

/// The grid row: an anode's wavelengths, or empty cells for "User define"; L-alpha1 always.
void Fill_Row(int32_t entry) {
  if (entry >= 2 && entry <= 8) {
    // Entry 1 is "User define", so the table starts at entry 2: entry 4 gives index 2, which is
    // Cu.
    const Anode_Lines& a = Anode_Table[static_cast<std::size_t>(entry - 2)];
    kit::Put_Cell_Real(Lines_Grid, 1, 1, a.kalpha1, "F8.5");
    kit::Put_Cell_Real(Lines_Grid, 2, 1, a.kalpha2, "F8.5");
    kit::Put_Cell_Real(Lines_Grid, 3, 1, a.kbeta, "F8.5");
  } else {
    // The cells are blanked rather than zeroed, because OK skips a blank cell but refuses a zero.
    for (int32_t c = 1; c <= 3; ++c) kit::Put_Cell_Text(Lines_Grid, c, 1, "");
  }
  kit::Put_Cell_Real(Lines_Grid, 4, 1, W_Lalpha1, "F8.5");
}

}  // namespace

int32_t Anode_Entry(float kalpha1) {
  // The negated test also sends a NaN to "User define"; 0.05 itself goes there too.
  if (!(kalpha1 > 0.05f)) return 1;
  // For example 1.5406 is 0.00001 away from Cu at index 2, so entry 4 is returned.
  for (std::size_t i = 0; i < Anode_Table.size(); ++i)
    if (std::fabs(Anode_Table[i].kalpha1 - kalpha1) <= 0.01f) return static_cast<int32_t>(i) + 2;
  return 1;
}

kit::Dialog_Resource Spectral_Lines_Dialog() {
  kit::Dialog_Resource d{Dialog_Spectral_Lines, "Wavelengths for Spectral Lines", 420, 180, {}};
  kit::Field_Resource list = kit::Field(Lines_Anode, kit::Field_Kind::Combo, "Wavelength:");
  // The order must stay that of Anode_Table, one place later, since Fill_Row and Anode_Entry
  // convert between the two by position.
  list.Items = {"User define", "Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"};
  d.Fields.push_back(list);
  kit::Field_Resource grid = kit::Field(Lines_Grid, kit::Field_Kind::Grid, "");
  for (const char* label : {"K-alpha1", "K-alpha2", "K-beta", "L-alpha1 (W)"})
    grid.Columns.push_back(kit::Column(label, kit::Cell_Kind::Real, "F8.5"));
  grid.Rows = 1;
  d.Fields.push_back(grid);
  d.Fields.push_back(kit::Field(kit::Id_Ok, kit::Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(kit::Field(kit::Id_Cancel, kit::Field_Kind::Push_Button, "Cancel"));
  return d;
}

void Spectral_Lines_Settings(Zorvek_Type& z) {
  // With no profile loaded the wavelengths still go to slot 1, for the next profile to find.
  std::array<float, 5>& wave = Slot_Pattern(z.Store, 1).conv_const;
  kit::Load_Dialog(Dialog_Spectral_Lines);
  kit::Set_Cell_State(Lines_Grid, 4, 1, kit::Field_State::Read_Only);
  const int32_t entry = Anode_Entry(wave[0]);
  kit::Put_Option(Lines_Anode, entry);
  Fill_Row(entry);
  const auto on_message = [&](const kit::Message_Type& m) {
    if (m.Kind == kit::Message_Kind::Field_Changed && m.Value == Lines_Anode) {
      Fill_Row(kit::Get_Option(Lines_Anode));
      return false;
    }
    return false;
  };
  // The callback refills the row on a field change, so these reports are turned on for the dialog
  // and the earlier setting is put back afterwards.
  const bool reported = kit::Report_On(kit::Report_Kind::Field_Change);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  for (;;) {
    if (kit::Show_Modal(Dialog_Spectral_Lines, on_message) != kit::Id_Ok) break;
    // Each cell that holds an entry is stored at once; an empty cell keeps the value.
    bool undefined = false;
    // Maps grid columns to conv_const: column 3, K-beta, goes to element 3, and element 2 is left
    // untouched.
    const std::size_t slots[3] = {0, 1, 3};
    for (int32_t c = 1; c <= 3; ++c) {
      if (kit::Get_Cell_Text(Lines_Grid, c, 1).find_first_not_of(' ') == std::string::npos) continue;
      double v = 0.0;
      if (kit::Get_Cell_Real(Lines_Grid, c, 1, v) && std::isfinite(v))
        wave[slots[c - 1]] = static_cast<float>(v);
      else
        undefined = true;
    }
    if (undefined) {
      Error_Message("Some values were undefined");
      continue;
    }
    // Written as a negated "greater than", so that negative values are refused along with zeros.
    // The slot is tested, not the cells, so a blank cell over an unset wavelength is refused too.
    if (!(wave[0] > FLT_MIN && wave[1] > FLT_MIN && wave[3] > FLT_MIN)) {
      Error_Message("One or more values were zeros!");
      continue;
    }
    break;
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, reported);
  kit::Unload_Dialog(Dialog_Spectral_Lines);
}

bool Spectral_Lines_Command(Zorvek_Type& z, int32_t command) {
  Plot_State_Type& p = z.Plot;
  switch (command) {
    case Cmd_Lines_Enable: {
      p.SpectralLines_On = true;
      kit::Grey_Item(Cmd_Lines_Enable, true);
      kit::Grey_Item(Cmd_Lines_Disable, false);
      for (int32_t c : Line_Commands) kit::Grey_Item(c, false);
      const std::array<float, 5>& wave = Slot_Pattern(z.Store, 1).conv_const;
      if (wave[0] < 0.1f || wave[1] < 0.1f || wave[3] < 0.1f) Spectral_Lines_Settings(z);
      return true;
    }
    case Cmd_Lines_Disable:
      p.SpectralLines_On = false;
      kit::Grey_Item(Cmd_Lines_Enable, false);
      kit::Grey_Item(Cmd_Lines_Disable, true);
      for (int32_t c : Line_Commands) {
        kit::Check_Item(c, false);
        kit::Grey_Item(c, true);
      }
      p.Show_Kalpha1 = p.Show_Kalpha2 = p.Show_Kbeta = p.Show_Lalpha1 = 0;
      return true;
    case Cmd_Line_Kalpha1:
    case Cmd_Line_Kalpha2:
    case Cmd_Line_Kbeta:
    case Cmd_Line_Lalpha1: {
      // The new state comes from the menu's check mark: a checked item gives 1 - 1 = 0, and both
      // mark and flag are then set from it.
      const int32_t state = 1 - (kit::Item_Checked(command) ? 1 : 0);
      kit::Check_Item(command, state == 1);
      Shown(p, command) = state;
      return true;
    }
    case Cmd_Lines_Settings: Spectral_Lines_Settings(z); return true;
    default: return false;
  }
}

}  // namespace zv
