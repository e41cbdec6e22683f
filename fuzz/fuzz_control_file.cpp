// Fuzz target: the refinement program's control-file reader on any bytes, and the
// numbering of the parameters of every model it reads. The input is written to a control
// file in a scratch folder and read through unit 1, as the run driver does; the store is
// sized by a small dimension file there, and the messages go to a discarded unit. The
// reader works in the scratch folder only while an input is read, so that the fuzzer's
// own paths (corpus folders, artifacts) may be relative to the folder it was started in.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/control_file_input.hpp"
#include "refinement/dims/run_record.hpp"
#include "fuzz/fuzz_scratch.hpp"

namespace {

namespace fs = std::filesystem;

fs::path Scratch_Folder;  // where each input is read
std::unique_ptr<ks::Run_Type> Run;  // the record every input is read into, as a run reads its files

void Prepare_Folder() {
  if (!Scratch_Folder.empty()) return;
  Scratch_Folder = orvl_fuzz::Scratch_Folder() / "ks_fuzz_pcr";
  fs::create_directories(Scratch_Folder);
}

}  // namespace

// A crash, a time-out or a leak is written while the scratch folder is the working folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  orvl_fuzz::Absolute_Artifact_Paths(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Prepare_Folder();
  const orvl_fuzz::Working_Folder here(Scratch_Folder);
  {
    std::ofstream out("fuzz.pcr", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (!Run) {
    Run = ks::New_Run();
    fuzz_input::Prepare_Control_File_Folder(Run->Messages, Run->Read);
  }
  fuzz_input::Read_Control_File_Input(*Run);
  return 0;
}
