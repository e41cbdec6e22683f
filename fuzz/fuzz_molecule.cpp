// Fuzz target: MOLE/MOLEX blocks read one after the other from lines in memory.
#include "fuzz/fuzz_input.hpp"
#include "library/molecules/molecules.hpp"

using namespace orvl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = orvl_fuzz::Lines_Of(data, size);
  const auto n = static_cast<int32_t>(lines.size());
  int32_t index = 1;
  for (int k = 0; k < 16 && index <= n; ++k) {
    Molecule_Type molecule;
    const int32_t before = index;
    Read_Molecule_Lines(lines, index, n, molecule);
    if (index < before) __builtin_trap();  // the reader must never go back
    ++index;
  }
  return 0;
}
