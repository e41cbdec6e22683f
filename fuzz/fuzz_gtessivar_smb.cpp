// Fuzz target: the .smb reader of the dialog of gtessivar, then the checks of what it read
// and the lines written back from it.
#include "fuzz/fuzz_input.hpp"
#include "programs/gtessivar/gtessivar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  gtessivar::Gui_State_Type state;
  std::string message;
  if (!gtessivar::Read_Smb_Lines(orvl_fuzz::Lines_Of(data, size), "fuzz.smb", state.Input, message)) return 0;
  (void)gtessivar::Input_Problems(state.Input);
  state.Input.Full_PIR = 0;
  state.Input.Extended_LG = 0;
  std::vector<std::string> screen;
  (void)gtessivar::Smb_Lines(state, screen);
  return 0;
}
