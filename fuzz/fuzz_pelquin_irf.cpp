// Fuzz target of the control-file editor's reader of resolution files (.irf): the first
// byte chooses the resolution kind (-1 to 6), the other bytes are the file. A file read
// holds at most 60 table points and two U, V, W rows; a refused one names the file. What
// was read is written again in the template's layout and read back: values too wide for
// their fixed fields (asterisks, or fields that touch) may make that text refused too, but
// never unsafely.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_scratch.hpp"
#include "programs/pelquin/option_dialogs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::string path = orvl_fuzz::Scratch_File("fuzz.irf");
  const std::int32_t kind = static_cast<std::int32_t>(data[0] % 8) - 1;
  if (!orvl_fuzz::Write_Input(path, data + 1, size - 1)) return 0;
  pelquin::Irf_Template_Type t;
  std::string failure;
  const bool read = pelquin::Read_Irf_Template_File(path, kind, t, failure);
  std::remove(path.c_str());
  if (!read) {
    if (failure.find(path) == std::string::npos) __builtin_trap();
    return 0;
  }
  if (t.Kind != kind || t.Points < 0 || t.Points > pelquin::Irf_Table_Points || t.Uvw_Lines < 0 ||
      t.Uvw_Lines > pelquin::Irf_Uvw_Rows || t.Switch(pelquin::Irf_Key::UVW) != (t.Uvw_Lines > 0) ||
      (t.Job != pelquin::Irf_Job::None && !pelquin::Job_Word(t.Job)) ||
      (t.Geometry != pelquin::Irf_Geometry::None && !pelquin::Geometry_Word(t.Geometry)) || t.Title.size() > 150)
    __builtin_trap();
  pelquin::Irf_Template_Type again;
  if (!pelquin::Read_Irf_Template_Lines(pelquin::Irf_Template_Lines(t), kind, "written", again, failure) &&
      failure.find("written") == std::string::npos)
    __builtin_trap();
  return 0;
}
