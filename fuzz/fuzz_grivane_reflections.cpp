// Fuzz target: the reflection files of the space-group checker grivane. The first byte
// chooses the form (powder list, SHELX, free format or CIF); the rest is the file, whose
// reflections are then judged good or not as a check does.
#include <string>

#include "fuzz/fuzz_input.hpp"
#include "programs/grivane/grivane.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  gv::Check_Settings_Type settings;
  const int form = data[0] % 4;
  settings.Powder_Data = form == 0;
  settings.Hkl_Format = form == 0 ? 0 : form - 1;
  const std::vector<std::string> lines = orvl_fuzz::Lines_Of(data + 1, size - 1);
  gv::Check_Result_Type check;
  const gv::Reading_Outcome_Type read = gv::Read_Reflection_Lines(lines, "fuzz.hkl", settings, check.List);
  if (!read.Failed) gv::Select_Good_Reflections(settings, check);
  std::string value;
  gv::Read_CIF_Item(lines, "wave", value);
  gv::Read_CIF_Item(lines, "symmetry", value);
  return 0;
}
