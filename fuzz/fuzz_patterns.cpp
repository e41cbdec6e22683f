// Fuzz target of the pattern readers of the library: the first byte chooses the reader, the
// other bytes are the file. A pattern read without an error must hold the points it claims,
// and is written in the XYDATA layout and read back.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/text/file_units.hpp"

namespace {

const std::string& Base_Name() {
  static const std::string base = "/tmp/fuzz_patterns_" + std::to_string(::getpid());
  return base;
}

void Read(int reader, int unit, orvl::Diffraction_Pattern_Type& pat) {
  std::string header;
  switch (reader) {
    case 0: orvl::Read_Pattern_Free(unit, pat); break;
    case 1: orvl::Read_Pattern_Free(unit, pat, ".MDI"); break;
    case 2: orvl::Read_Pattern_XYSigma(unit, pat, false, &header); break;
    case 3: orvl::Read_Pattern_XYSigma(unit, pat, true); break;
    case 4: orvl::Read_Pattern_Counter_Pairs(unit, pat); break;
    case 5: orvl::Read_Pattern_Old_Counter_Pairs(unit, pat); break;
    case 6: orvl::Read_Pattern_Nls(unit, pat); break;
    case 7: orvl::Read_Pattern_Gsas(unit, pat); break;
    case 8: orvl::Read_Pattern_Gsas(unit, pat, "TOF2"); break;
    case 9: orvl::Read_Pattern_Contrib_Pairs(unit, pat); break;
    case 10: orvl::Read_Pattern_Counts_Format(unit, pat); break;
    case 11: orvl::Read_Pattern_Dmc(unit, pat); break;
    default: orvl::Read_Pattern_Time_Variable(unit, pat); break;
  }
}

bool Read_File(int reader, const std::string& path, orvl::Diffraction_Pattern_Type& pat) {
  const int unit = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Unit(unit, path, orvl::Unit_Status::Old, orvl::Unit_Action::Read) != orvl::Iostat_OK) return false;
  Read(reader, unit, pat);
  orvl::Close_Unit(unit);
  return !orvl::Patterns_Error_Flag;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string path = Base_Name() + ".dat";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  orvl::Diffraction_Pattern_Type pat;
  if (!Read_File(data[0] % 13, path, pat)) return 0;
  if (orvl::Patterns_Error_Text.size() != orvl::Patterns_Error_Text_Length) __builtin_trap();
  const auto n = static_cast<std::size_t>(pat.npts > 0 ? pat.npts : 0);
  if (pat.x.size() < n || pat.y.size() < n || pat.sigma.size() < n) __builtin_trap();
  if (pat.npts < 1) return 0;
  const std::string out = Base_Name() + ".xy";
  orvl::Write_Pattern_XYDATA(out, pat);
  orvl::Diffraction_Pattern_Type back;
  if (!orvl::Patterns_Error_Flag) (void)Read_File(2, out, back);
  return 0;
}
