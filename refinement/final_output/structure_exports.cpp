// structure_exports.cpp
// PHASE_STRUCTURE_EXPORTS: what the final output writes of each phase after a refined
// pattern: the magnetic CIF files (P1 expansion or magnetic space group, with the VESTA
// file), the structure-plot or structure-viewer file, and the structure file with
// distances. Viewer files stay open on units 130 + phase until the phase loop ends, so that
// a magnetic phase can join the file of a lower-numbered partner.
#include <array>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/final_output/final_output_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/final_output/structure_exports.hpp"

namespace ks {
namespace {

constexpr std::int32_t Viewer_Unit_Base = 130;

std::int32_t First_Atom_Offset(const Model_Type& model, std::int32_t ph) {
  std::int32_t n = 0;
  for (std::int32_t k = 1; k < ph; ++k) n += std::max(model.NATM(k), 0);
  return n;
}

/// A writer that is not built yet refuses with "not available in this build": the viewer
/// or magnetic CIF file it would write is then missing, as the writer said, and the run
/// goes on.
bool Viewer_Writer_Missing(const Export_State_Type& export_state) {
  return export_state.Export_Error &&
         export_state.Export_Error_Text.find("not available in this build") != std::string::npos;
}

/// The structure-viewer file of phase ph: its own file on unit 130 + ph, or, for a magnetic
/// phase whose key "magph" + number is held by the name of a lower phase k, the open file of
/// phase k.
void Viewer_File(Run_Type& run, const Output_Place_Type& at) {
  const std::int32_t ph = at.Phase;
  const Phase_Kind kind = run.Model.Phase_Data_Set(ph).Items.Jbt;
  const std::int32_t b = First_Atom_Offset(run.Model, ph);
  std::int32_t mode = 0;
  if (Is_Magnetic_Only(kind)) {
    const std::string key = orvl::Pad_Text("magph" + std::to_string(ph), 80).substr(0, 7);
    for (std::int32_t k = 1; k < ph; ++k)
      if (orvl::Pad_Text(run.Model.Phase_Data_Set(k).Name, 164).find(key) != std::string::npos &&
          orvl::Unit_Is_Connected(Viewer_Unit_Base + k)) {
        WRITE_VTL(run, ph, b, Viewer_Unit_Base + k, k);
        if (Viewer_Writer_Missing(run.Export)) Clear_Export_Error(run.Export);
        return;
      }
    mode = -1;
  } else if (Model_Of(kind) == Phase_Kind::Crystal_Magnetic || kind == Phase_Kind::Magnetic_Symmetry_Modes) {
    mode = -10;
  }
  const std::optional<std::string> viewer = Output_Name(Run_File_Code::Phase_Viewer, at);
  if (!viewer) return;
  const std::string& name = *viewer;
  const int unit = Viewer_Unit_Base + ph;
  if (orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    run.Export.Export_Error = true;
    run.Export.Export_Error_Text = orvl::Message_Within(" Error opening the structure-viewer file: " + name + Unit_Failure_Reason_Text(), 150);
    WRITE_MESSAGE(run.Messages, run.Export.Export_Error_Text);
    return;
  }
  WRITE_VTL(run, ph, b, unit, mode);
  if (!Viewer_Writer_Missing(run.Export)) return;
  Clear_Export_Error(run.Export);
  orvl::Close_Unit(unit, true);
}

}  // namespace

std::optional<std::array<std::int32_t, 3>> Cell_Multipliers(std::string_view cell_info) {
  const std::string text = orvl::Upper_Case(orvl::Pad_Text(cell_info, 80));
  const std::size_t at = text.find("MULTCELL");
  if (at == std::string::npos) return std::nullopt;
  std::array<std::int32_t, 3> m{1, 1, 1};
  std::array<std::int32_t, 3> read{};
  if (orvl::List_Read(std::string_view(text).substr(at + 8), read[0], read[1], read[2]) == orvl::Iostat_OK) m = read;
  return m;
}

void PHASE_STRUCTURE_EXPORTS(Run_Type& run, std::int32_t pattern, std::int32_t ph) {
  const auto& d = run.Model.Phase_Data_Set(ph);
  const auto& it = d.Items;
  const std::int32_t b = First_Atom_Offset(run.Model, ph);
  const Output_Place_Type at{run.Model, run.Main, run.Messages, pattern, ph};
  if (const std::optional<std::string> mcif = Output_Name(Run_File_Code::Magnetic_Cif, at)) {
    if (it.Superspace == 1) {
      GENERATE_P1_MCIF(run, ph, b, Cell_Multipliers(d.Cell_Info).value_or(std::array<std::int32_t, 3>{1, 1, 1}));
    } else if (Output_Asked(Run_File_Code::Phase_Vesta, at)) {
      WRITE_VESTA(run.Model, run.Messages, run.Export, run.Main, pattern, "p", ph);
      if (run.Export.Export_Error) return;
      WRITE_MCIF(run, *mcif, ph, 1);
    } else {
      GENERATE_P1_MCIF(run, ph, b, Cell_Multipliers(d.Cell_Info));
    }
  }
  // A magnetic CIF writer that is not built yet has said so: the refined model stands, and
  // the phase's other files do not wait for the missing one.
  if (Viewer_Writer_Missing(run.Export)) Clear_Export_Error(run.Export);
  if (run.Export.Export_Error) return;
  WRITE_STRUCTURE_PLOT_FILE(run.Model, run.Messages, run.Read, run.Main, pattern, ph);
  Viewer_File(run, at);
  if (run.Export.Export_Error) return;
  WRITE_QKD_DISTANCES(run.Model, run.Codes, run.Cycle_Setup, run.Lsq, run.Messages, run.Export, run.Main, pattern, ph);
}

}  // namespace ks
