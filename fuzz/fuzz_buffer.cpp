// Fuzz target of the plotting program's reader of buffer files: the bytes are the file.
// What it lists must be non-blank file names, each with the path it is read from (a line of
// the file, whole, or a name of it in the buffer file's folder), and a caption of at most 50
// characters.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "programs/zorvek/files/buffer_list.hpp"
#include "fuzz/fuzz_scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz_buffer.buf");
  if (!orvl_fuzz::Write_Input(path, data, size)) return 0;
  const zv::Buffer_List_Type list = zv::Read_Buffer_List(path, '/');
  std::remove(path.c_str());
  if (!list.ok) return 0;
  if (list.caption.size() > 50) __builtin_trap();
  for (const zv::Buffer_Entry& e : list.entries)
    if (e.path.empty() || e.path.size() > size + path.size()) __builtin_trap();
  return 0;
}
