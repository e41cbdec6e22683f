// Fuzz target: the .red reader of the windowed front wsorvane, then the lines written back
// from what it read, read again.
#include "fuzz/fuzz_input.hpp"
#include "programs/wsorvane/wsorvane.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  wsorvane::Red_Instructions_Type red;
  std::string message;
  wsorvane::Read_Red_Lines(orvl_fuzz::Lines_Of(data, size), "fuzz.red", red, message);
  const std::vector<std::string> lines = wsorvane::Red_Lines(red, "fuzz");
  wsorvane::Red_Instructions_Type again;
  wsorvane::Read_Red_Lines(lines, "fuzz.red", again, message);
  return 0;
}
