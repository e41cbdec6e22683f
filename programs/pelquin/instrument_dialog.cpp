// instrument_dialog.cpp
// The instrumental parameters of a pattern with their refine boxes: the zero shift and the
// two further terms of the abscissa law, then the wavelength (2theta) or the bank angle
// (time of flight, energy), which is never refined; for time of flight over the
// epithermal-thermal crossover, the five crossover parameters as well.
#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace GS = ks::Global_Slot;

using namespace instrument_fields;
// Shows one pattern's instrumental parameters in two grids and writes the edited values and
// refinement codes back to the model. Run_Of condenses the pattern's settings once at the start,
// and layout, filling, marking and storing all branch on that one summary. Values sit in the odd
// columns of row 1, each with its refine box in the column to its right. OK goes through Store,
// which refuses while a cell cannot be read.
constexpr const char* Crossover_Format = "(f14.6)";
constexpr std::int32_t Main_Slots[3] = {GS::Zero, GS::SyCos, GS::SySin};

// The dialog handlers capture this summary by reference, so it has to stay alive for as long as
// they can be called.
struct Instrument_Run {
  std::int32_t Pattern = 0;
  ks::X_Unit Unit = ks::X_Unit::Two_Theta;
  bool Crossover = false;  ///< time of flight over the epithermal-thermal crossover
  bool Known = true;       ///< an abscissa the dialog lays out
  std::string Format;
};

Instrument_Run Run_Of(const ks::Pattern_Items_Type& it, std::int32_t n) {
  Instrument_Run r;
  r.Pattern = n;
  r.Unit = it.Uni;
  r.Crossover = it.Uni == ks::X_Unit::Time_Of_Flight && it.Npr == ks::Peak_Shape::Back_To_Back_Crossover;
  // For any other abscissa Fill writes nothing and Store accepts OK without touching the model.
  r.Known = it.Uni == ks::X_Unit::Two_Theta || ks::Is_Dispersive(it.Uni);
  // A value of 0.0123456 shows as 0.012346 in 2theta but as 0.0123 in the other units.
  r.Format = it.Uni == ks::X_Unit::Two_Theta ? "(f11.6)" : "(f10.4)";
  return r;
}

void Lay_Out(const Instrument_Run& r) {
  const bool flight = r.Unit == ks::X_Unit::Time_Of_Flight;
  // Done before the test of Known, so the crossover controls are also hidden for an abscissa that
  // is not laid out.
  kit::Set_Field_State(Id_Crossover_Box, r.Crossover ? kit::Field_State::Enabled : kit::Field_State::Hidden);
  kit::Set_Field_State(Id_Crossover, r.Crossover ? kit::Field_State::Enabled : kit::Field_State::Hidden);
  if (!r.Known) return;
  // The early return keeps the loaded column labels and leaves the box in column 8 alone, because
  // column 7 holds the wavelength slot here.
  if (r.Unit == ks::X_Unit::Two_Theta) {
    kit::Put_Text(Id_Law, "2_Theta");
    return;
  }
  if (flight && r.Crossover) {
    kit::Put_Text(Id_Law, "T.O.F. (TOF vs D_Spacing -> J. Tarvik)");
    kit::Set_Column_Label(Id_Main, 1, "Zero-epithermal");
    kit::Set_Column_Label(Id_Main, 3, "Dtt1-epithermal");
    kit::Set_Column_Label(Id_Main, 5, "Dtt2 (not used)");
  } else if (flight) {
    kit::Put_Text(Id_Law, "T.O.F. (TOF vs D_Spacing -> quadratic)");
    kit::Set_Column_Label(Id_Main, 1, "Zero");
    kit::Set_Column_Label(Id_Main, 3, "Dtt1");
    kit::Set_Column_Label(Id_Main, 5, "Dtt2");
  } else {
    kit::Put_Text(Id_Law, "Energy");
    kit::Set_Column_Label(Id_Main, 3, "Energy Pos.1");
    kit::Set_Column_Label(Id_Main, 5, "Energy Pos.2");
  }
  // Column 7 holds the bank angle for time of flight and energy. Its box is locked because Store
  // reads no code for it.
  kit::Set_Column_Label(Id_Main, 7, "2Theta(\xC2\xBA)");
  kit::Set_Cell_State(Id_Main, 8, 1, kit::Field_State::Read_Only);
}

void Fill(Pelquin_Type& e, const Instrument_Run& r) {
  if (!r.Known) return;
  const ks::Model_Type& model = e.Run->Model;
  // k = 0, 1, 2 gives columns 1, 3 and 5. Store and the labels of Lay_Out count on the same
  // columns.
  for (std::int32_t k = 0; k < 3; ++k)
    Put_Slot(e, Id_Main, 2 * k + 1, 1, model.GLOBAL_PARAMS(Main_Slots[k], r.Pattern), r.Format);
  if (r.Unit == ks::X_Unit::Two_Theta)
    Put_Slot(e, Id_Main, 7, 1, model.GLOBAL_PARAMS(GS::Lambda, r.Pattern), r.Format);
  else
    Grid_Put_Refinable(Id_Main, 7, 1, model.Pattern_Data_Set(r.Pattern).Items.Bank_Angle, Status_Fixed, r.Format);
  // The five slots are addressed as Zerot + k, so they have to stay consecutive; they fill columns
  // 1, 3, 5, 7 and 9.
  if (r.Crossover)
    for (std::int32_t k = 0; k < 5; ++k)
      Put_Slot(e, Id_Crossover, 2 * k + 1, 1, model.GLOBAL_PARAMS(GS::Zerot + k, r.Pattern), Crossover_Format);
}

bool Store(Pelquin_Type& e, const Instrument_Run& r) {
  if (!r.Known) return true;
  ks::Model_Type& model = e.Run->Model;
  kit::Clear_Kit_Error();
  bool ok = true;
  // The read stands to the left of && so that it still runs after an earlier cell has failed.
  for (std::int32_t k = 0; k < 3; ++k)
    ok = Read_Refinable(Id_Main, 2 * k + 1, 1, model.GLOBAL_PARAMS(Main_Slots[k], r.Pattern)) && ok;
  // The bank angle has no code: only its value is read.
  if (r.Unit == ks::X_Unit::Two_Theta)
    ok = Read_Refinable(Id_Main, 7, 1, model.GLOBAL_PARAMS(GS::Lambda, r.Pattern)) && ok;
  else
    ok = Read_Cell(Id_Main, 7, 1, model.Pattern_Data_Set(r.Pattern).Items.Bank_Angle) && ok;
  if (r.Crossover)
    for (std::int32_t k = 0; k < 5; ++k)
      ok = Read_Refinable(Id_Crossover, 2 * k + 1, 1, model.GLOBAL_PARAMS(GS::Zerot + k, r.Pattern)) && ok;
  kit::Clear_Kit_Error();
  if (!ok) {
    kit::Error_Message("Some fields are undefined");
    kit::Select_Dialog(Dialog_Instrument);
  }
  return ok;
}

// Values are taken from the grid and not from the model, so numbers typed but not yet stored
// survive the new status. A main column without a readable number is left as it is.
void Mark(const Instrument_Run& r, const std::string& status) {
  for (std::int32_t c = 1; c <= 7; c += 2) {
    float v = 0.0f;
    if (Read_Cell(Id_Main, c, 1, v)) Grid_Put_Refinable(Id_Main, c, 1, v, status, r.Format);
  }
  if (r.Crossover) Mark_Columns(Id_Crossover, 9, 1, status, Crossover_Format);
  kit::Clear_Kit_Error();
}

}  // namespace

void Dialog_RefPatInstrum(Pelquin_Type& e, std::int32_t n) {
  const Instrument_Run r = Run_Of(e.Run->Model.Pattern_Data_Set(n).Items, n);
  kit::Load_Dialog(Dialog_Instrument);
  kit::Set_Dialog_Title(Dialog_Instrument, "Instrumental Parameters Refinement: Pattern " + Number_Field(n, 2));
  Lay_Out(r);
  Fill(e, r);
  Dialog_Handlers_Type h;
  h.Field = [&](const kit::Message_Type& m) {
    if (m.Value == Id_Crossover) Grid_Refine_Click(e, m, Id_Crossover, 2, Crossover_Format);
    else if (m.Value == Id_Main) Grid_Refine_Click(e, m, Id_Main, 2, r.Format);
  };
  h.Ok = [&] { return Store(e, r); };
  h.Mark = [&](const std::string& status) { Mark(r, status); };
  h.Help = r.Unit == ks::X_Unit::Two_Theta ? "dialog_refpatinstrum.htm" : "dialog_refpatinstrum2.htm";
  Serve_Dialog(e, Dialog_Instrument, h);
}

}  // namespace pelquin
