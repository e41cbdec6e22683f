// Fuzz target: the observed-data readers of the structure optimiser. The first byte chooses
// the reader (single reflections in the free or .int layout, groups of overlapped
// reflections in either layout, the profile file); the rest is the file, written to a
// temporary file because the readers open their files by name.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "programs/tavrin/tavrin.hpp"
#include "fuzz/fuzz_scratch.hpp"

using namespace orvl;

namespace {

tavrin::Tavrin_Run_Type Structure() {
  tavrin::Tavrin_Run_Type run;
  Set_SpaceGroup("P n m a", run.SpG);
  Set_Cell_Metrics({11.2f, 3.99f, 4.33f}, {90.0f, 90.0f, 90.0f}, run.Cell);
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const std::string base = orvl_fuzz::Scratch_File("fuzz_tavrin_obs");
  const int choice = data[0] % 5;
  const char* ext[] = {".hkl", ".int", ".hkl", ".int", ".spr"};
  const std::string name = base + ext[choice];
  {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  tavrin::Tavrin_Run_Type run = Structure();
  if (choice < 2)
    tavrin::Read_Int_Reflections(run, name, true);
  else if (choice < 4)
    tavrin::Read_Int_Groups(run, name, true);
  else
    tavrin::Read_Profile_Obs(run, name);
  std::remove(name.c_str());
  return 0;
}
