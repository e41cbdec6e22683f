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

namespace {

namespace fs = std::filesystem;

fs::path Start_Folder;    // where the fuzzer was started
fs::path Scratch_Folder;  // where each input is read
std::unique_ptr<ks::Run_Type> Run;  // the record every input is read into, as a run reads its files

void Prepare_Folder() {
  if (!Scratch_Folder.empty()) return;
  if (Start_Folder.empty()) Start_Folder = fs::current_path();
  Scratch_Folder = fuzz_input::Scratch_Root() / ("ks_fuzz_pcr_" + std::to_string(::getpid()));
  fs::create_directories(Scratch_Folder);
}

/// The scratch folder is the working folder while one lives.
struct In_Scratch_Folder {
  In_Scratch_Folder() { fs::current_path(Scratch_Folder); }
  ~In_Scratch_Folder() { fs::current_path(Start_Folder); }
  In_Scratch_Folder(const In_Scratch_Folder&) = delete;
  In_Scratch_Folder& operator=(const In_Scratch_Folder&) = delete;
};

/// A file name or path flag made absolute against the start folder.
std::string Absolute(std::string_view path) {
  return path.empty() || path.front() == '/' ? std::string(path) : (Start_Folder / path).string();
}

}  // namespace

// A crash, a time-out or a leak is written while the scratch folder is the working folder:
// the artifact paths are made absolute (in the start folder when none is given) first.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Start_Folder = fs::current_path();
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  bool prefix_given = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="})
      if (a.rfind(flag, 0) == 0) {
        const std::size_t n = std::strlen(flag);
        a = a.substr(0, n) + Absolute(std::string_view(a).substr(n));
        prefix_given = prefix_given || flag[1] == 'a';
      }
    args.push_back(a);
  }
  if (!prefix_given) args.push_back("-artifact_prefix=" + (Start_Folder / "").string());
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Prepare_Folder();
  const In_Scratch_Folder here;
  {
    std::ofstream out("fuzz.pcr", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (!Run) {
    Run = ks::New_Run();
    fuzz_input::Prepare_Control_File_Folder(*Run);
  }
  fuzz_input::Read_Control_File_Input(*Run);
  return 0;
}
