// counted_lines.hpp
// The lines of an input file of the run set-up read from its unit with their numbers, and
// the stop that names the file and the line read last.
#pragma once
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

struct Counted_Lines_Type {
  int Unit = 0;
  std::string Kind;  ///< what the file is, for the messages ("Reflections file")
  std::string Name;
  long Line_Number = 0;

  /// The next line without its line end; false at the end of the file.
  bool Next(std::string& line) {
    if (orvl::Read_Record(Unit, line) != orvl::Iostat_OK) return false;
    ++Line_Number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  /// The message line that names the file and the line read last.
  void Write_Location(const Messages_Type& messages) const {
    WRITE_MESSAGE(messages, " " + Kind + ": " + Name + ", at line " + std::to_string(Line_Number));
  }
  /// Names the file and its line, lists `text` and ends the run with it.
  [[noreturn]] void Stop_At_Line(Messages_Type& messages, const std::string& text) const {
    Write_Location(messages);
    Setup_List_Line(text);
    Setup_Stop(messages, text);
  }
};

}  // namespace ks
