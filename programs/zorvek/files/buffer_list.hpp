// buffer_list.hpp
// The list of pattern files a buffer file holds: the caption of its header and one file a
// line, those without a folder taken beside the buffer file.
#pragma once
#include <string>
#include <vector>

namespace zv {

/// A buffer file as read: the caption of its header and its pattern files.
struct Buffer_Entry {
  std::string directory;  ///< blank for a line without a folder
  std::string name;
  std::string path;       ///< where the file is read from
};
struct Buffer_List_Type {
  bool ok = false;
  std::string error;
  bool has_caption = false;
  std::string caption;  // 50
  std::vector<Buffer_Entry> entries;
};
/// Reads the header and the file lines of a buffer file; names without a folder are taken
/// beside the buffer file. `separator` is the path separator of the running system.
Buffer_List_Type Read_Buffer_List(const std::string& buffer_file, char separator);

}  // namespace zv
