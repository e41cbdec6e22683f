// Fuzz target of the plotting program's reader of sequential-refinement summaries (.seq):
// the bytes are the file. A summary parsed without an error must name P + 5 quantities and
// give, with every quantity ticked, at most 40 curves of one finite point per block; a
// refused one must say why and keep no lists.
#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_scratch.hpp"
#include "programs/zorvek/engine/generic_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz_seq.seq");
  if (!orvl_fuzz::Write_Input(path, data, size)) return 0;
  std::vector<std::string> lines;
  std::string message;
  const bool read = zv::Read_Generic_Lines(path, lines, message);
  std::remove(path.c_str());
  if (!read) return 0;
  zv::Generic_Data_Type g;
  zv::Seq_Summary_Type q;
  if (!zv::Parse_Sequential_Summary(g, q, lines, "fuzz.seq", message)) {
    if (message.empty() || q.Parsed || !q.Names.empty()) __builtin_trap();
    return 0;
  }
  const std::size_t nq = static_cast<std::size_t>(q.NumPar) + 5;
  if (!q.Parsed || q.Names.size() != nq || q.Blocks.empty() || q.Seq_Y_Choice.size() != nq) __builtin_trap();
  std::fill(q.Seq_Y_Choice.begin(), q.Seq_Y_Choice.end(), true);
  q.Seq_X_Choice.back() = true;
  zv::Build_Sequential_Curves(g, q);
  if (g.N_Plots < 1 || g.N_Plots > zv::Max_Generic_Curves) __builtin_trap();
  if (g.Rows != static_cast<int32_t>(q.Blocks.size())) __builtin_trap();
  const std::size_t cells = static_cast<std::size_t>(g.Rows) * static_cast<std::size_t>(g.N_Plots);
  if (g.XData.size() != cells || g.YData.size() != cells || g.SData.size() != cells) __builtin_trap();
  for (std::size_t k = 0; k < cells; ++k)
    if (!std::isfinite(g.XData[k]) || !std::isfinite(g.YData[k]) || !std::isfinite(g.SData[k])) __builtin_trap();
  return 0;
}
