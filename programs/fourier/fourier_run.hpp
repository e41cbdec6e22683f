// fourier_run.hpp
// The run of the Fourier-map program: the command line, the job files, the banner and
// closing messages, the fixed order of the run steps and the grid and structure files
// written at the end.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "programs/fourier/fourier_job.hpp"

namespace fr {

/// File names from the arguments (program name excluded), or from two prompts on
/// `in` when there is none; job.ierr = -1 when no usable name was given.
void Get_Command_Line(Fourier_Job& job, const std::vector<std::string>& args, std::istream& in);

/// Opens the instruction file and the listing and writes the banner on it.
void Open_Job_Files(Fourier_Job& job);

/// The banner box on `unit` (6: the console).
void Write_Fourier_Banner(const Fourier_Job& job, int32_t unit);

/// The cpu time, the closing line and the closing box on `unit`.
void Write_End_Of_Run(const Fourier_Job& job, int32_t unit);

/// Closes every job file still open; false, said on the console, when the listing did not
/// all reach its file.
bool Close_Job_Files(Fourier_Job& job);

/// A whole run; returns the exit status: 0 when it ended without error.
int Run_Fourier(const std::vector<std::string>& args, std::istream& in);

// Run steps built in the other sources of the program.
void Read_Fourier_Data(Fourier_Job& job);
void Calc_Fourier_Map(Fourier_Job& job);
void Read_Mem_Map(Fourier_Job& job);
void Search_Map_Peaks(Fourier_Job& job);
void Write_Fourier_Listing(Fourier_Job& job, int32_t unit);
void Write_Binary_Map(Fourier_Job& job);

}  // namespace fr
