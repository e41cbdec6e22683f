// intensities_dialog.cpp
// A phase that contributes integrated intensities to a pattern: its cell in that pattern,
// its six scale factors (the sixth in the slot after the preferred orientation) and its
// seven extinction parameters, the last two groups with their refine boxes.
#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace PS = ks::Phase_Slot;

using namespace intensities_fields;
constexpr const char* Format = "(g10.5)";
constexpr std::int32_t Scale_Slots[6] = {PS::Scale_Factors[0], PS::Scale_Factors[1], PS::Scale_Factors[2],
                                         PS::Scale_Factors[3], PS::Scale_Factors[4], PS::Scale_Factors[5]};

void Fill(Pelquin_Type& e, std::int32_t p, std::int32_t n) {
  const ks::Model_Type& model = e.Run->Model;
  const auto& cell = model.Phase_Pattern_Data(p, n).Pattern_Cell;
  for (std::int32_t k = 0; k < 6; ++k)
    kit::Put_Cell_Real(Id_Cell, k + 1, 1, cell[static_cast<std::size_t>(k)], k < 3 ? "(f10.5)" : "(f10.2)");
  for (std::int32_t k = 0; k < 6; ++k) Put_Slot(e, Id_Scales, 2 * k + 1, 1, model.PHASE_PARAMS(p, Scale_Slots[k], n), Format);
  for (std::int32_t k = 0; k < 7; ++k)
    Put_Slot(e, Id_Extinction, 2 * k + 1, 1, model.PHASE_PARAMS(p, PS::Extinction_Line[static_cast<std::size_t>(k)], n),
             Format);
}

/// OK: the cell, then the scales, then the extinction, each group stored once it is read
/// whole; the first group with an undefined cell keeps the dialog open.
bool Store(Pelquin_Type& e, std::int32_t p, std::int32_t n) {
  ks::Model_Type& model = e.Run->Model;
  auto fail = []() {
    kit::Clear_Kit_Error();
    kit::Error_Message("Some fields are undefined");
    kit::Select_Dialog(Dialog_Intensities);
    return false;
  };
  std::array<float, 6> cell{};
  for (std::int32_t k = 0; k < 6; ++k)
    if (!Read_Cell(Id_Cell, k + 1, 1, cell[static_cast<std::size_t>(k)])) return fail();
  model.Phase_Pattern_Data(p, n).Pattern_Cell = cell;
  for (std::int32_t k = 0; k < 6; ++k) model.PHASE_PARAMS(p, PS::Cell + k, n).Value = cell[static_cast<std::size_t>(k)];
  bool ok = true;
  for (std::int32_t k = 0; k < 6; ++k) ok = Read_Refinable(Id_Scales, 2 * k + 1, 1, model.PHASE_PARAMS(p, Scale_Slots[k], n)) && ok;
  if (!ok) return fail();
  for (std::int32_t k = 0; k < 7; ++k)
    ok = Read_Refinable(Id_Extinction, 2 * k + 1, 1, model.PHASE_PARAMS(p, PS::Extinction_Line[static_cast<std::size_t>(k)], n)) &&
         ok;
  if (!ok) return fail();
  kit::Clear_Kit_Error();
  return true;
}

}  // namespace

void Dialog_RefPhaPatIntensities(Pelquin_Type& e, std::int32_t phase, std::int32_t pattern) {
  kit::Load_Dialog(Dialog_Intensities);
  kit::Set_Dialog_Title(Dialog_Intensities, "Integrate Intensities: Phase " + Number_Field(phase, 4) + "  Pattern " +
                                                Number_Field(pattern, 2));
  Fill(e, phase, pattern);
  Dialog_Handlers_Type h;
  h.Field = [&](const kit::Message_Type& m) {
    if (m.Value == Id_Scales || m.Value == Id_Extinction) Grid_Refine_Click(e, m, m.Value, 2, Format);
  };
  h.Ok = [&] { return Store(e, phase, pattern); };
  h.Mark = [](const std::string& status) {
    Mark_Columns(Id_Scales, 11, 1, status, Format);
    Mark_Columns(Id_Extinction, 13, 1, status, Format);
  };
  h.Help = "dialog_refphapatintensities.htm";
  Serve_Dialog(e, Dialog_Intensities, h);
}

}  // namespace pelquin
