// Fuzz target: the chemical formula parser of the PDF program sorbanel, with the capacity of
// the program (20 entries) or a small one chosen by the first byte.
#include <string>
#include <vector>

#include "programs/sorbanel/sorbanel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t capacity = (data[0] & 1) ? 20 : static_cast<std::size_t>(data[0] % 5);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> symbols(capacity);
  std::vector<float> counts(capacity);
  int32_t n = 0, d = 0;
  sorbanel::PARSE_FORMULA(text, symbols, counts, &n, &d);
  std::string plain = text;
  sorbanel::PARSE_PLAIN_FORMULA(plain, symbols, counts, n);
  return 0;
}
