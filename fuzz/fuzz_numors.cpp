// Fuzz target of the numor readers: the first byte chooses the instrument (the
// powder readers K3P, K3R, K5R, K8, K74 and the single-crystal readers K6,
// K23, K27, K28), the other bytes are the numor file. A numor read without an
// error must hold the tables its sizes claim.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/instrument/instrument.hpp"
#include "fuzz/fuzz_scratch.hpp"

namespace {

const std::string& File_Name() {
  static const std::string name = orvl_fuzz::Scratch_File("fuzz_numors.dat");
  return name;
}

constexpr std::array<const char*, 9> Instruments{"K3P", "K3R", "K5R", "K8", "K74", "K6", "K23", "K27", "K28"};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::size_t choice = data[0] % Instruments.size();
  const bool header_only = (data[0] / Instruments.size()) % 4 == 3;
  if (std::FILE* f = std::fopen(File_Name().c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  if (choice < 5) {
    orvl::Powder_Numor_Type n;
    orvl::Read_Powder_Numor(File_Name(), Instruments[choice], n, header_only);
    if (!orvl::Instrument_Error())
      for (const auto& frame : n.Counts) Check(frame.size() <= static_cast<std::size_t>(std::max(n.Num_Pixels, 0)));
  } else {
    orvl::SXTAL_Numor_Type n;
    orvl::Read_SXTAL_Numor(File_Name(), Instruments[choice], n, header_only);
    if (!orvl::Instrument_Error()) {
      Check(n.Counts.size() == n.Step_Params.size());
      for (const auto& frame : n.Counts) Check(frame.size() == static_cast<std::size_t>(std::max(n.Num_Pixels, 0)));
    }
  }
  std::remove(File_Name().c_str());
  return 0;
}
