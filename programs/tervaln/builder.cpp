// builder.cpp
// One run of the builder: the command line, the default model, the patterns, the phases,
// the resolution files and the control file. The control file is written only when every
// step succeeded, through a temporary file renamed over it, so a failed run leaves any
// control file of that name as it was.
#include "programs/tervaln/builder.hpp"

#include <memory>

#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/program_stop.hpp"
#include "programs/tervaln/builder_input.hpp"
#include "programs/tervaln/builder_model.hpp"
#include "programs/tervaln/command_line.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/writer/control_file_writer.hpp"

namespace tv {

namespace {

int Finished_In_Error(std::ostream& out, const Builder_Error_Type& error) {
  out << " => ERROR: " << orvl::Trim_Text(error.Text) << '\n';
  out << " => Program finished in error ...\n";
  return 1;
}

/// The output name of input-file mode without its ".pcr": the title source up to its last
/// "." ("_new" added for a control file, which must stay as it is).
std::string Input_Output_Code(const Builder_Input_Type& input) {
  const std::string& s = input.Title_Source;
  const auto dot = s.rfind('.');
  const std::string root = dot == std::string::npos ? s : s.substr(0, dot);
  return input.Kind == Phase_Source_Kind::Pcr ? root + "_new" : root;
}

}  // namespace

int Run_Builder(const std::vector<std::string>& args, std::ostream& out) {
  const Builder_Command_Type command = Read_Command_Line(args);
  if (!command.Message.empty()) {
    out << command.Message << '\n';
    return 1;
  }
  Builder_Error_Type error;
  std::vector<std::string> phase_files;
  if (command.Mode == Builder_Mode::Phase_List) {
    orvl::In_Step("reading the phase list " + command.First_Argument,
                  [&] { READ_PHASE_LIST(command.First_Argument, phase_files, out, error); });
    if (error.Flag) return Finished_In_Error(out, error);
  } else if (command.Mode == Builder_Mode::Cif) {
    phase_files = {command.First_Argument};
  }
  auto run = orvl::In_Step("making the run record", [] {
    auto made = ks::New_Run();
    ks::INIT_VALUES(made->Model, made->Patterns, made->Reflections, made->Profile_Work, made->Lsq);
    return made;
  });
  std::string code;
  std::string list_name = command.First_Argument;
  if (command.Mode == Builder_Mode::Input_File) {
    Builder_Input_Type input;
    orvl::In_Step("reading the input file " + command.Input_Name,
                  [&] { READ_BUILDER_INPUT(command.Input_Name, input, out, error); });
    if (error.Flag) return Finished_In_Error(out, error);
    Set_Input_Patterns(*run, input);
    Set_Title(run->Model, input.Title_Source);
    phase_files = input.Phase_Files;
    list_name = input.Title_Source;
    code = Input_Output_Code(input);
  } else {
    Set_Title(run->Model, phase_files.empty() ? std::string() : phase_files[0]);
    Set_Single_Pattern(*run, command.Root, command.Resolution_Number, command.Resolution_File);
    code = command.Root;
  }
  // A control file without a phase is refused by the refinement program's reader.
  if (phase_files.empty()) {
    error.Set("The phase list " + orvl::Trim_Text(list_name) + " names no phase file");
    return Finished_In_Error(out, error);
  }
  run->Model.JOB_CODE = code;
  run->Model.NPHASE = static_cast<std::int32_t>(phase_files.size());
  std::vector<Phase_Cell_Group_Type> phases(phase_files.size());
  for (std::int32_t n = 1; n <= run->Model.NPHASE; ++n) {
    const std::string& file = phase_files[static_cast<std::size_t>(n - 1)];
    orvl::In_Step("reading the structure file " + file,
                  [&] { EXTRACT_PHASE(*run, n, file, error, out, phases[static_cast<std::size_t>(n - 1)]); });
    if (error.Flag) return Finished_In_Error(out, error);
  }
  const bool profiles = orvl::In_Step("setting the profiles and the resolution", [&] {
    if (!Set_Profiles_And_Resolution(*run, out)) return false;
    Warn_Range_Beyond_Limits(*run, phases, out);
    Warn_Species_Beyond_Limit(*run, out);
    return true;
  });
  if (!profiles) return 1;
  run->Cycle.GLOBAL_CHI2 = 999999.0f;
  run->Read.PCR_Error = false;
  // A control file that is one of the files read (a phase file of a list named as the list's
  // own control file, a link to the CIF) is refused: writing it would lose what the run read.
  std::vector<std::string> inputs = phase_files;
  inputs.push_back(command.Mode == Builder_Mode::Input_File ? command.Input_Name : command.First_Argument);
  orvl::Output_Holds_Type holds;
  if (std::string refused; !orvl::Check_Output_Files({code + ".pcr"}, inputs, holds, refused)) {
    // Named whole: a name cut to the field of the error text would be another file.
    error.Flag = true;
    error.Text = refused;
    return Finished_In_Error(out, error);
  }
  orvl::In_Step("writing the control file " + code + ".pcr", [&] { ks::WRITE_PCR(*run); });
  if (run->Read.PCR_Error) {
    error.Set(orvl::Trim_Text(run->Read.PCR_Error_Text));
    return Finished_In_Error(out, error);
  }
  out << " => Program finished normally ...\n";
  return 0;
}

}  // namespace tv
