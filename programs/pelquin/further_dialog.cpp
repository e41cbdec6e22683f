// further_dialog.cpp
// The further parameters of a phase as one pattern sees them: how many the phase has, the
// name of each (shared by every pattern), and this pattern's value and refine box.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace PS = ks::Phase_Slot;

using namespace further_fields;
constexpr std::int32_t Max_Further = 100;
constexpr std::size_t Further_Name_Length = 9;  // the name field of a further-parameter line
constexpr const char* Format = "(f10.4)";

std::string& Name_Of(ks::Phase_Data_Type& d, std::int32_t i) {
  return d.Further_Names[static_cast<std::size_t>(PS::Further + i - 1)];
}

void Set_Rows(std::int32_t rows) {
  kit::Set_Grid_Rows(Id_Parameters, rows);
  for (std::int32_t r = 1; r <= rows; ++r) kit::Set_Row_Label(Id_Parameters, r, "Parameter #" + std::to_string(r));
}

bool Store(Pelquin_Type& e, std::int32_t p, std::int32_t n) {
  ks::Model_Type& model = e.Run->Model;
  ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
  std::int32_t count = 0;
  if (!kit::Get_Integer(Id_Count, count)) count = d.Items.Furth;
  d.Items.Furth = std::clamp(count, 0, Max_Further);
  const std::int32_t rows = std::min(d.Items.Furth, kit::Grid_Rows(Id_Parameters));
  // The control file's line of a further parameter gives its name 9 characters: a longer
  // name would be written whole and not read back as it was.
  for (std::int32_t i = 1; i <= rows; ++i)
    if (orvl::Trim_Text(kit::Get_Cell_Text(Id_Parameters, 1, i)).size() > Further_Name_Length) {
      kit::Error_Message("The name of further parameter " + std::to_string(i) + " is longer than 9 characters");
      kit::Select_Dialog(Dialog_Further);
      return false;
    }
  bool ok = true;
  for (std::int32_t i = 1; i <= rows; ++i) {
    Name_Of(d, i) = orvl::Trim_Text(kit::Get_Cell_Text(Id_Parameters, 1, i));
    ok = Read_Refinable(Id_Parameters, 2, i, model.PHASE_PARAMS(p, PS::Further + i, n)) && ok;
  }
  kit::Clear_Kit_Error();
  if (!ok) {
    kit::Error_Message("Some fields are undefined");
    kit::Select_Dialog(Dialog_Further);
  }
  return ok;
}

}  // namespace

void Dialog_RefPhaPatFurther(Pelquin_Type& e, std::int32_t phase, std::int32_t pattern) {
  ks::Model_Type& model = e.Run->Model;
  ks::Phase_Data_Type& d = model.Phase_Data_Set(phase);
  // The control file holds further parameters for rigid-body phases only.
  if (ks::Model_Of(d.Items.Jbt) != ks::Phase_Kind::Rigid_Body) {
    kit::Info_Message("Further parameters are kept for rigid-body phases only");
    return;
  }
  kit::Load_Dialog(Dialog_Further);
  kit::Set_Dialog_Title(Dialog_Further,
                        "Futher Parameters: Phase " + Number_Field(phase, 4) + " Pattern " + Number_Field(pattern, 2));
  kit::Set_Field_Colour(Id_Count, -1, 0xFFFF00);
  kit::Set_Range(Id_Count, 0, Max_Further);
  const std::int32_t count = std::clamp(d.Items.Furth, 0, Max_Further);
  kit::Put_Integer(Id_Count, count);
  Set_Enabled(Id_Parameters, count > 0);
  Set_Rows(count);
  for (std::int32_t i = 1; i <= count; ++i) {
    kit::Put_Cell_Text(Id_Parameters, 1, i, Name_Of(d, i));
    Put_Slot(e, Id_Parameters, 2, i, model.PHASE_PARAMS(phase, PS::Further + i, pattern), Format);
  }
  Dialog_Handlers_Type h;
  h.Field = [&](const kit::Message_Type& m) {
    std::int32_t n = 0;
    if (m.Value == Id_Parameters) {
      Grid_Refine_Click(e, m, Id_Parameters, 3, Format);
    } else if (m.Value == Id_Count && kit::Get_Integer(Id_Count, n)) {
      n = std::clamp(n, 0, Max_Further);
      Set_Enabled(Id_Parameters, n > 0);
      if (n > 0) Set_Rows(n);
    }
  };
  h.Ok = [&] { return Store(e, phase, pattern); };
  h.Mark = [](const std::string& status) {
    std::int32_t n = 0;
    if (kit::Get_Integer(Id_Count, n))
      Mark_Columns(Id_Parameters, 2, std::min(n, kit::Grid_Rows(Id_Parameters)), status, Format, 2);
  };
  h.Help = "dialog_refphapatfurther.htm";
  Serve_Dialog(e, Dialog_Further, h);
}

}  // namespace pelquin
