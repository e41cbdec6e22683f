// input_file_stream.hpp
// A file read whole and then read as a stream, in place of an std::ifstream: a reader takes
// its lines, words or fields from the stream as from the file's own, and a read of the file
// that fails (a disk or a network mount that gives "Input/output error") is known before
// anything of the file is taken, so that a reader never takes a file cut by a failed read
// for the whole file.
//
//   orvl::Input_File_Stream in(path);
//   if (!in) return Refuse(in.Fault());   // "Read error on file "x.dat": Input/output error"
//   for (std::string line; orvl::Get_Text_Line(in, line);) ...
#pragma once
#include <sstream>
#include <string>

namespace orvl {

/// The bytes of a file, read whole by Read_Whole_File (file_units.hpp), as a stream. A file
/// that cannot be opened or read whole gives a stream that is failed from the start, as an
/// std::ifstream that could not open its file, with Fault saying why.
class Input_File_Stream : public std::istringstream {
 public:
  Input_File_Stream() = default;
  explicit Input_File_Stream(const std::string& path);

  /// Reads `path` whole in place of what the stream held; failed, with Fault, when it
  /// cannot be (an open of a stream that was opened before starts it anew).
  void open(const std::string& path);
  /// True when the file was read whole.
  bool is_open() const { return fault_.empty() && opened_; }
  /// Drops what the stream holds: it reads nothing more.
  void close();

  /// "" when the file was read whole; else what stopped it, naming the file and the reason
  /// ("Cannot open file "<path>": it does not exist", "Read error on file "<path>":
  /// Input/output error").
  const std::string& Fault() const { return fault_; }

 private:
  std::string fault_;
  bool opened_ = false;
};

}  // namespace orvl
