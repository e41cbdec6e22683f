// Fuzz target of the plotting program's reader of generic data files (.gdf): the bytes are
// the file. A file read without an error must give 1 to 40 curves whose points fit the rows
// of the data arrays (a pie chart at most 40 slices); a refused file must say why and leave
// the earlier curves as they were.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_scratch.hpp"
#include "programs/zorvek/engine/generic_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz_gdf.gdf");
  if (!orvl_fuzz::Write_Input(path, data, size)) return 0;
  std::vector<std::string> lines;
  std::string message;
  const bool read = zv::Read_Generic_Lines(path, lines, message);
  std::remove(path.c_str());
  if (!read) {
    if (message.empty()) __builtin_trap();
    return 0;
  }
  zv::Generic_Data_Type g;
  g.N_Plots = 1;
  g.Rows = 1;
  g.XData = g.YData = g.SData = {7.0f};
  g.Curve_Legend[0] = "before";
  const zv::Generic_Data_Type before = g;
  if (!zv::Parse_Generic_Data(g, lines, "fuzz.gdf", message)) {
    if (message.empty()) __builtin_trap();
    if (g.N_Plots != 1 || g.XData != before.XData || g.Curve_Legend[0] != "before") __builtin_trap();
    return 0;
  }
  if (g.N_Plots < 1 || g.N_Plots > zv::Max_Generic_Curves || g.Rows < 1) __builtin_trap();
  const std::size_t cells = static_cast<std::size_t>(g.Rows) * static_cast<std::size_t>(g.N_Plots);
  if (g.XData.size() != cells || g.YData.size() != cells || g.SData.size() != cells) __builtin_trap();
  for (int32_t i = 0; i < g.N_Plots; ++i)
    if (g.N_Points[static_cast<std::size_t>(i)] < 0 || g.N_Points[static_cast<std::size_t>(i)] > g.Rows) __builtin_trap();
  if (g.Plot_Type == "piech" && g.Rows > zv::Max_Generic_Curves) __builtin_trap();
  for (const std::string& l : g.Curve_Legend)
    if (l.size() > 40) __builtin_trap();
  return 0;
}
