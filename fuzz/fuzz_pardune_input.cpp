// Fuzz target of the powder-pattern calculator pardune: the bytes are its input file (the
// structure lines of a QKD file with the calculator's keywords), read as Open reads it and
// written back as Save writes it. No kit is started: a refusal is one line on the error
// stream.
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/fuzz_scratch.hpp"
#include "programs/pardune/pardune.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string in = orvl_fuzz::Scratch_File("fuzz_pardune.qkd");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  pd::Pardune_Type p;
  pd::Set_Start_Conditions(p);
  p.Input_File = in;
  p.Base_Name = pd::Base_Of(in);
  pd::Read_Input_File(p);
  if (p.Status == pd::Status_Ready) {
    const std::vector<std::string> lines = pd::Input_File_Lines(p);
    if (lines.size() < 9) __builtin_trap();
    (void)pd::Check_Conditions(p.Conditions);
  }
  std::remove(in.c_str());
  return 0;
}
