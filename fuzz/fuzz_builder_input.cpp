// Fuzz target: the builder input file of tervaln, read from memory. What it accepts must
// stay within the builder's model: 1 to 7 patterns, at most 16 phase files, extensions of at
// most 6 characters; a refusal has an error text of at most 180 characters.
#include <sstream>

#include "fuzz/fuzz_input.hpp"
#include "programs/tervaln/builder_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = orvl_fuzz::Lines_Of(data, size);
  tv::Builder_Input_Type input;
  tv::Builder_Error_Type error;
  std::ostringstream out;
  tv::Read_Builder_Input_Lines("fuzz.tvpcr", lines, input, out, error);
  if (error.Flag) {
    if (error.Text.size() > tv::Error_Text_Width) __builtin_trap();
    return 0;
  }
  if (input.Patterns.empty() || input.Patterns.size() > static_cast<std::size_t>(tv::Max_Builder_Patterns))
    __builtin_trap();
  if (input.Phase_Files.size() > static_cast<std::size_t>(tv::Max_Builder_Phases)) __builtin_trap();
  for (const auto& p : input.Patterns)
    if (p.Data_File_Ext.size() > 6) __builtin_trap();
  return 0;
}
