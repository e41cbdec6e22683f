// fourier_run.cpp
// Command line, job files, banner, closing messages and the order of the run steps of
// the Fourier-map program.
#include "programs/fourier/fourier_run.hpp"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "library/formats/visual_export.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/fourier/fourier_instructions.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_lines.hpp"
#include "programs/fourier/fourier_steps.hpp"

namespace fr {
namespace {

constexpr int32_t Console = 6;

void Line(int32_t unit, const std::string& text) { (void)orvl::Write_Record(unit, text); }

std::string Border() { return " !" + std::string(75, '*') + "!"; }

/// "Date: dd/mm/yyyy" from column 1 and "Time: hh:mm:ss" from column 50, 63 columns.
std::string Date_Time_Text() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char date[32], time[32];
  std::strftime(date, sizeof date, "Date: %d/%m/%Y", &t);
  std::strftime(time, sizeof time, "Time: %H:%M:%S", &t);
  std::string s = orvl::Pad_Text(date, 49) + time;
  return orvl::Pad_Text(s, 63);
}

double Cpu_Seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

/// Reads one answer, whole (a name cut short would be another file); false at the end of the
/// input or for a blank answer.
bool Prompt(std::istream& in, const char* text, std::string& answer) {
  orvl::Write_Partial(Console, text);
  std::cout.flush();
  if (!orvl::Get_Answer_Line(in, answer)) return false;
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  answer = orvl::Trim_Text(answer);
  const auto p = answer.find_first_not_of(' ');
  answer = p == std::string::npos ? std::string() : answer.substr(p);
  return !answer.empty();
}

/// True when the base name of a path holds a ".".
bool Has_Extension(const std::string& name) {
  const auto slash = name.find_last_of("/\\");
  return name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

void Derive_Names(Fourier_Job& job, const std::string& output) {
  if (!Has_Extension(job.input_file)) job.input_file += ".inp";
  job.code = Derived_Name(job.input_file, "");
  if (output.empty())
    job.output_file = job.code + ".fout";
  else
    job.output_file = Has_Extension(output) ? output : output + ".fout";
  job.peaks_file = job.code + ".pks";
  job.bin_file = job.code + ".bin";
  job.refl_file = job.code + ".fou";
}

void Close(int32_t& unit) {
  if (unit >= 0 && orvl::Unit_Is_Connected(unit)) (void)orvl::Close_Unit(unit);
  unit = -1;
}

/// The files the run reads: its instructions and the data files they name.
std::vector<std::string> Read_Files(const Fourier_Job& job) {
  std::vector<std::string> names{job.input_file};
  if (job.file_state == 1 || job.file_state == 3) names.push_back(job.refl_file);
  if (job.file_state == 2 || job.file_state == 3) names.push_back(job.atom_file);
  if (job.use_mem) names.push_back(job.mem_file);
  return names;
}

/// Fails the run when a file it will write after its listing cannot take an output (a FIFO
/// that no program reads, a folder): looked at once the instructions and data are read,
/// before the first of them is written, so that the files of an earlier run stay in place
/// (none of them is then written). An output that is one of the files read (`File fou
/// pyrite.pks`, the reflections that the peak list would replace; `fourier pyrite pyrite.fou`)
/// fails the run with nothing written: its listing is dropped too, the console says why.
/// False when the run fails so.
bool Check_Result_Files(Fourier_Job& job, orvl::Output_Holds_Type& holds) {
  std::vector<std::string> names;
  if (job.has_scan) names.push_back(job.peaks_file);
  if (job.write_bin) names.push_back(job.bin_file);
  if (!orvl::Trim_Text(job.code).empty()) {
    names.push_back(orvl::VTS_File_Name(job.code));
    names.push_back(orvl::Grid_Map_File_Name(job.code, "P"));
    if (job.has_cell && job.has_spgr && job.atoms.Atom_Count > 0) names.push_back(orvl::PDB_File_Name(job.code));
  }
  std::vector<std::string> written = names;
  written.push_back(job.output_file);
  if (const std::string refused = orvl::Input_Output_Refusal(written, Read_Files(job)); !refused.empty()) {
    if (job.output_unit >= 0) (void)orvl::Close_Unit(job.output_unit, true);
    job.output_unit = -1;
    return Step_Fail(job, refused);
  }
  std::string refused;
  return orvl::Check_Output_Files(names, {}, holds, refused) || Step_Fail(job, refused);
}

/// The grid and structure files of the library, each only when it has a name and
/// content: the map files with a map, the structure file with a cell, a group and atoms.
/// The map's values move to the grid written: the map is released after these files. A file
/// that could not be written fails the run, saying which and why; the others are still
/// written.
void Write_Library_Files(Fourier_Job& job) {
  if (orvl::Trim_Text(job.code).empty()) return;
  const auto written = [&job](const auto& write) {
    if (!write()) (void)Step_Fail(job, orvl::Trim_Text(orvl::Visual_Export_Error_Text()));
  };
  if (job.rho.Size() > 0) {
    orvl::Grid_3D_Type<float> g;
    g.Nx = job.rho.Extent[0];
    g.Ny = job.rho.Extent[1];
    g.Nz = job.rho.Extent[2];
    g.Values = std::move(job.rho.Values);
    written([&] {
      return orvl::Write_VTS_Grid(g, job.cell, job.x_range[0], job.x_range[1], job.y_range[0], job.y_range[1],
                                  job.z_range[0], job.z_range[1], job.code);
    });
    written([&] { return orvl::Write_Grid_Map(g, job.cell, job.title, job.code, "P"); });
  }
  if (job.has_cell && job.has_spgr && job.atoms.Atom_Count > 0)
    written([&] { return orvl::Write_PDB_File(job.cell, job.spg, job.atoms, job.code); });
}

}  // namespace

void Get_Command_Line(Fourier_Job& job, const std::vector<std::string>& args, std::istream& in) {
  job.ierr = 0;
  std::string input, output;
  if (args.empty()) {
    Write_Fourier_Banner(job, Console);
    if (!Prompt(in, " Input Data File (.inp): ", input) || !Prompt(in, " Output Data File (.out): ", output)) {
      job.ierr = -1;
      return;
    }
  } else if (args.size() <= 2) {
    if (const std::string refusal = orvl::Input_Output_Names_Refusal(args, "fourier"); !refusal.empty()) {
      orvl::Error_Message_Stop(refusal, Console);
      job.ierr = -1;
      return;
    }
    input = args[0];
    if (args.size() == 2) output = args[1];
  } else {
    orvl::Error_Message_Stop("Wrong arguments in command line", Console);
    job.ierr = -1;
    return;
  }
  // A blank first argument names no instruction file: the run cannot start.
  if (input.find_first_not_of(' ') == std::string::npos) {
    orvl::Error_Message_Stop("No name of the Input Control File", Console);
    job.ierr = -1;
    return;
  }
  job.input_file = input;
  Derive_Names(job, output);
}

void Open_Job_Files(Fourier_Job& job) {
  job.ierr = 0;
  if (const std::string problem = orvl::Input_File_Problem(job.input_file); !problem.empty()) {
    orvl::Error_Message_Stop(problem == orvl::Missing_Input_Text
                                 ? std::string("Input Control File does not exist")
                                 : "Input Control File " + orvl::Trim_Text(job.input_file) + ": " + problem,
                             Console);
    job.ierr = -1;
    return;
  }
  job.input_unit = orvl::Find_Free_Unit_Number();
  const int opened = orvl::Open_Unit(job.input_unit, job.input_file, orvl::Unit_Status::Old, orvl::Unit_Action::Read);
  if (opened != orvl::Iostat_OK) {
    orvl::Error_Message_Stop(
        orvl::Open_Failure_Text(opened, "Opening the Input Control File: " + orvl::Trim_Text(job.input_file)), Console);
    job.input_unit = -1;
    job.ierr = -1;
    return;
  }
  // A listing named as the instructions (`fourier pyrite pyrite.inp`) would replace them.
  if (const std::string refused = orvl::Input_Output_Refusal({job.output_file}, {job.input_file}); !refused.empty()) {
    orvl::Error_Message_Stop(refused, Console);
    job.ierr = -1;
    return;
  }
  job.output_unit = orvl::Find_Free_Unit_Number();
  // The outputs of a run replace those of the last as new files (see file_replacement.hpp):
  // emptying them in place made the run wait for the file system to write the last
  // run's out first, a third of the time of a small map.
  if (job.output_unit < 0 || orvl::Open_Unit(job.output_unit, job.output_file, orvl::Unit_Status::Replace,
                                             orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    // The reason of the opener names the file; without one the file is named here.
    const std::string why = job.output_unit < 0 ? std::string() : orvl::Trim_Text(orvl::Fortran_Io_Message());
    orvl::Error_Message_Stop("Opening the Output File" + (why.empty() ? " " + orvl::Trim_Text(job.output_file) : ": " + why),
                             Console);
    job.output_unit = -1;
    job.ierr = -1;
    return;
  }
  Write_Fourier_Banner(job, job.output_unit);
}

void Write_Fourier_Banner(const Fourier_Job&, int32_t unit) {
  Line(unit, Border());
  Line(unit, std::string(" !****  FOURIER MAPS CALCULATION PROGRAM ") + Version_Text + "****!");
  Line(unit, " !****" + std::string(51, ' ') + "Release:  " + Release + " ****!");
  Line(unit, " !****" + std::string(67, ' ') + "****!");
  Line(unit, " !****  " + Date_Time_Text() + "  ****!");
  Line(unit, Border());
  Line(unit, " ");
}

void Write_End_Of_Run(const Fourier_Job& job, int32_t unit) {
  if (job.ierr != 0) Write_Fourier_Banner(job, unit);
  Line(unit, " ");
  (void)orvl::Unit_Write(unit, "(7X,A,F8.2,A)", "Cpu Time: ", static_cast<float>(job.cpu_end - job.cpu_start), " secs");
  Line(unit, " ");
  Line(unit, job.ierr != 0 ? "       Fourier Program finished in Error" : "       Fourier Program finished OK");
  Line(unit, " ");
  Line(unit, Border());
  Line(unit, " !****  " + orvl::Pad_Text(job.title_box.substr(0, std::min<std::size_t>(job.title_box.size(), 63)), 63) +
                 "  ****!");
  Line(unit, " !****  " + Date_Time_Text() + "  ****!");
  Line(unit, " !****" + std::string(67, ' ') + "****!");
  Line(unit, Border());
}

bool Close_Job_Files(Fourier_Job& job) {
  Close(job.input_unit);
  Close(job.refl_unit);
  Close(job.atom_unit);
  const int32_t listing = job.output_unit;
  job.output_unit = -1;
  if (listing < 0 || !orvl::Unit_Is_Connected(listing) || orvl::Close_Unit(listing) == orvl::Iostat_OK) return true;
  (void)orvl::Write_Record(Console, " => Message Error: " + orvl::Fortran_Io_Message());
  return false;
}

int Run_Fourier(const std::vector<std::string>& args, std::istream& in) {
  Fourier_Job job;
  Init_Fourier_Job(job);
  job.cpu_start = Cpu_Seconds();
  Get_Command_Line(job, args, in);
  if (job.ierr != 0) return 1;
  bool outputs_refused = false;
  // The FIFOs among the results are held for this run alone, let go when it ends.
  orvl::Output_Holds_Type holds;
  for (int step = 1; step <= 7 && job.ierr == 0; ++step) {
    switch (step) {
      case 1: Open_Job_Files(job); break;
      case 2: Read_Fourier_Instructions(job); break;
      case 3:
        Read_Fourier_Data(job);
        if (job.ierr == 0) outputs_refused = !Check_Result_Files(job, holds);
        break;
      case 4: job.use_mem ? Read_Mem_Map(job) : Calc_Fourier_Map(job); break;
      case 5: if (job.has_scan) Search_Map_Peaks(job); break;
      case 6: Write_Fourier_Listing(job, job.output_unit); break;
      default: if (job.write_bin) Write_Binary_Map(job); break;
    }
  }
  if (!outputs_refused) Write_Library_Files(job);
  job.rho = orvl::Map_Array_Type();
  job.peaks = orvl::Real_Matrix_Type();
  job.cpu_end = Cpu_Seconds();
  // Without a listing the closing messages go to the console.
  Write_End_Of_Run(job, job.output_unit >= 0 ? job.output_unit : Console);
  const bool failed = job.ierr != 0;
  const bool listed = Close_Job_Files(job);
  return failed || !listed ? 1 : 0;
}

}  // namespace fr
