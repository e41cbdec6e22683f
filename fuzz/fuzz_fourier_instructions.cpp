// Fuzz target: the Fourier instruction file of the Fourier-map program, read from a
// scratch file of the fuzzer's bytes. A reading that succeeds stays within the job's
// model: at most 800 atoms, a synthesis kind 1 to 6, columns within the 15 words of a
// format line, distance limits in order, state codes 0 to 3; a failure is ierr = -1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "library/text/file_units.hpp"
#include "programs/fourier/fourier_instructions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string dir =
      (std::filesystem::temp_directory_path() / ("fuzz_fourier_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/job.inp";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fr::Fourier_Job job;
  fr::Init_Fourier_Job(job);
  job.input_unit = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Unit(job.input_unit, path, orvl::Unit_Status::Old, orvl::Unit_Action::Read) != orvl::Iostat_OK)
    return 0;
  job.output_unit = orvl::Find_Free_Unit_Number();
  (void)orvl::Open_Unit(job.output_unit, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
  fr::Read_Fourier_Instructions(job);
  for (int32_t* unit : {&job.input_unit, &job.output_unit, &job.refl_unit, &job.atom_unit})
    if (*unit >= 0 && orvl::Unit_Is_Connected(*unit)) orvl::Close_Unit(*unit);
  if (job.ierr != 0 && job.ierr != -1) __builtin_trap();
  if (job.atoms.Atom_Count > fr::Max_Atoms || job.atoms.Atom_Count != static_cast<int32_t>(job.atoms.Atoms.size()))
    __builtin_trap();
  if (job.ierr == 0) {
    if (job.synth_type < 1 || job.synth_type > 6) __builtin_trap();
    if (job.title.size() > 80) __builtin_trap();
    for (int32_t c : {job.col.h, job.col.k, job.col.l, job.col.fo, job.col.fc, job.col.sf, job.col.ph, job.col.a,
                      job.col.b})
      if (c < 0 || c > 15) __builtin_trap();
    if (job.dist_min > job.dist_max) __builtin_trap();
    if (job.file_state < 0 || job.file_state > 3 || job.list_state < 0 || job.list_state > 3) __builtin_trap();
  }
  return 0;
}
