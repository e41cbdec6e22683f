// Fuzz target: the Fourier instruction file of the Fourier-map program and the run it asks
// for. The bytes up to a line "----" are the instruction file, the rest the reflection file
// "fuzz.fou" of the target's scratch folder (its working folder while the input runs). A reading that succeeds
// stays within the job's model: at most 800 atoms, a synthesis kind 1 to 6, columns within
// the 15 words of a format line, distance limits in order, state codes 0 to 3; a failure is
// ierr = -1. A job read goes on to its reflections, the map and the peak search, for maps
// of at most 32768 points (the harness's cap: larger grids are valid but slow).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_scratch.hpp"
#include "library/text/file_units.hpp"
#include "programs/fourier/fourier_instructions.hpp"
#include "programs/fourier/fourier_run.hpp"
#include "refinement/dims/model_kinds.hpp"

namespace {

constexpr int64_t Harness_Map_Points = 32768;

void Close_Units(fr::Fourier_Job& job) {
  for (int32_t* unit : {&job.input_unit, &job.output_unit, &job.refl_unit, &job.atom_unit})
    if (*unit >= 0 && orvl::Unit_Is_Connected(*unit)) orvl::Close_Unit(*unit);
}

void Check_Instructions(const fr::Fourier_Job& job) {
  if (job.ierr != 0 && job.ierr != -1) __builtin_trap();
  if (job.atoms.Atom_Count > fr::Max_Atoms || job.atoms.Atom_Count != static_cast<int32_t>(job.atoms.Atoms.size()))
    __builtin_trap();
  if (job.ierr != 0) return;
  if (job.synth_type < 1 || job.synth_type > 6) __builtin_trap();
  if (job.title.size() > 80) __builtin_trap();
  for (int32_t c : {job.col.h, job.col.k, job.col.l, job.col.fo, job.col.fc, job.col.sf, job.col.ph, job.col.a, job.col.b})
    if (c < 0 || c > 15) __builtin_trap();
  if (job.dist_min > job.dist_max) __builtin_trap();
  if (job.file_state < 0 || job.file_state > 3 || job.list_state < 0 || job.list_state > 3) __builtin_trap();
}

/// The reflections, the map and the peaks of a job read, within the harness's cap.
void Run_Job(fr::Fourier_Job& job) {
  if (job.ierr != 0 || job.use_mem) return;
  fr::Read_Fourier_Data(job);
  if (job.ierr != 0) return;
  if (static_cast<int64_t>(job.nx) * job.ny * job.nz > Harness_Map_Points) return;
  fr::Calc_Fourier_Map(job);
  if (job.ierr != 0 || !job.has_scan) return;
  fr::Search_Map_Peaks(job);
  if (job.ierr == 0 && (job.npeaks < 0 || job.npeaks > job.npeaks_wanted)) __builtin_trap();
}

}  // namespace

// A crash or a time-out is written while the scratch folder is the working folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  orvl_fuzz::Absolute_Artifact_Paths(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    const std::string d = orvl_fuzz::Scratch_File("fuzz_fourier");
    std::filesystem::create_directories(d);
    return d;
  }();
  // The job's files are named relative to its folder; the fuzzer's corpus and artifacts are
  // named relative to the folder it started in, so that folder is back once the input is done.
  const orvl_fuzz::Working_Folder working(dir);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = text.find("\n----\n");
  std::ofstream(dir + "/job.inp", std::ios::binary | std::ios::trunc) << text.substr(0, cut);
  std::ofstream(dir + "/fuzz.fou", std::ios::binary | std::ios::trunc)
      << (cut == std::string::npos ? std::string() : text.substr(cut + 6));
  fr::Fourier_Job job;
  fr::Init_Fourier_Job(job);
  job.input_file = dir + "/job.inp";
  job.peaks_file = dir + "/job.pks";
  job.input_unit = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Unit(job.input_unit, job.input_file, orvl::Unit_Status::Old, orvl::Unit_Action::Read) != orvl::Iostat_OK)
    return 0;
  job.output_unit = orvl::Find_Free_Unit_Number();
  (void)orvl::Open_Unit(job.output_unit, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
  fr::Read_Fourier_Instructions(job);
  Check_Instructions(job);
  Run_Job(job);
  Close_Units(job);
  return 0;
}
