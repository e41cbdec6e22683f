// buffer_list.cpp
// Reading the header and the file lines of a buffer file.
#include "programs/zorvek/files/buffer_list.hpp"

#include <fstream>

#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_lines.hpp"

namespace zv {

Buffer_List_Type Read_Buffer_List(const std::string& buffer_file, char separator) {
  Buffer_List_Type list;
  orvl::Input_File_Stream in(buffer_file);
  if (!in) {
    list.error = orvl::Unread_File_Text(buffer_file, "Unable to read buffer file ");
    return list;
  }
  const orvl::Path_Parts own = orvl::Split_Path(buffer_file);
  // The folder comes with its closing separator, which is taken off here and put back where the
  // paths are joined.
  const std::string buffer_dir = own.folder.empty() ? std::string() : own.folder.substr(0, own.folder.size() - 1);
  std::string line;
  // Both loops share `line` and `have`: the header loop stops with the first file line still in
  // `line`, and the list loop starts with it before reading on.
  bool have = orvl::Get_Text_Line(in, line);
  // Header: comments and the caption lines, up to the first other line.
  while (have) {
    const std::string l = orvl::Strip_Text(line);
    if (l.empty()) {
      have = false;  // a blank line ends the header and the list
      break;
    }
    if (l[0] == '!' || l[0] == '#') {
    } else if (l.compare(0, 7, "COMMENT") == 0) {
      // The word and one separator are skipped, then at most 50 characters kept: "COMMENT Run 5"
      // gives "Run 5". A later caption line replaces an earlier one.
      list.caption = l.size() > 8 ? l.substr(8, 50) : std::string();
      list.has_caption = true;
    } else if (l.compare(0, 5, "TITLE") == 0) {
      list.caption = l.size() > 6 ? l.substr(6, 50) : std::string();
      list.has_caption = true;
    } else {
      break;
    }
    have = orvl::Get_Text_Line(in, line);
  }
  for (; have; have = orvl::Get_Text_Line(in, line)) {
    const std::string l = orvl::Trim_Text(line);
    if (orvl::Len_Trim(l) == 0) break;
    const orvl::Path_Parts parts = orvl::Split_Path(l);
    Buffer_Entry e;
    e.directory = parts.folder.empty() ? std::string() : orvl::Strip_Text(parts.folder.substr(0, parts.folder.size() - 1));
    e.name = orvl::Strip_Text(parts.name);
    // With the buffer file "/data/run.buf", the line "a.dat" gives "/data/a.dat", while
    // "sub/a.dat" is kept as written.
    e.path = e.directory.empty() ? (buffer_dir.empty() ? e.name : buffer_dir + separator + e.name) : orvl::Strip_Text(l);
    list.entries.push_back(std::move(e));
  }
  list.ok = true;
  return list;
}

}  // namespace zv
