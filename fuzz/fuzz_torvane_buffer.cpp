// Fuzz target of the formal-charges program torvane: the bytes are a buffer file, read line by
// line into the code, the extension and the output name of each structure it lists.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "library/text/file_units.hpp"
#include "programs/torvane/torvane.hpp"
#include "fuzz/fuzz_scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz_torvane.buf");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  torvane::Torvane_Run_Type run;
  run.Buffer_Unit = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Unit(run.Buffer_Unit, path, orvl::Unit_Status::Old, orvl::Unit_Action::Read) != orvl::Iostat_OK)
    return 0;
  long entries = 0;
  try {
    while (torvane::Next_Buffer_Entry(run)) {
      if (++entries > static_cast<long>(size) + 1) __builtin_trap();  // every entry takes a line
      if (run.Extension.size() > torvane::Extension_Length) __builtin_trap();
      if (run.Code.size() > size) __builtin_trap();  // a code is a part of its line
      if (!run.Code.empty() && run.Extension.empty()) __builtin_trap();  // a code only comes with its "."
      if (run.Output_Name.find('/') != std::string::npos || run.Output_Name.find('\\') != std::string::npos)
        __builtin_trap();
    }
  } catch (const orvl::Program_Stop&) {
    // A line that no reader takes (a NUL byte) is refused.
  }
  torvane::Close_Buffer_Files(run);
  std::remove(path.c_str());
  return 0;
}
