// Fuzz target of the plotting program's reader of its preferences file: the bytes are the
// file. A failed read must say why; a file read without an error must be written back as
// a page that reads again to the same page.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/files/preferences_file.hpp"
#include "programs/zorvek/shell/configuration.hpp"
#include "fuzz/fuzz_scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz_preferences.set");
  if (!orvl_fuzz::Write_Input(path, data, size)) return 0;
  zv::Config_Type c;
  zv::Preferences_Type p;
  bool err = false;
  std::string message;
  zv::Read_Preferences(path, c, p, err, message);
  if (err) {
    std::remove(path.c_str());
    if (message.empty()) __builtin_trap();
    return 0;
  }
  const std::string page = zv::Preferences_Text(c, p);
  zv::Write_Preferences(path, c, p, err, message);
  if (err) __builtin_trap();
  zv::Config_Type c2;
  zv::Preferences_Type p2;
  zv::Read_Preferences(path, c2, p2, err, message);
  std::remove(path.c_str());
  if (err || zv::Preferences_Text(c2, p2) != page) __builtin_trap();
  return 0;
}
