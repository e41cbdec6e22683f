// input_file_stream.cpp
// A stream over the bytes of a file read whole.
#include "library/text/input_file_stream.hpp"

#include <utility>

#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

Input_File_Stream::Input_File_Stream(const std::string& path) { open(path); }

void Input_File_Stream::open(const std::string& path) {
  std::string bytes;
  opened_ = Read_Whole_File(path, bytes);
  fault_ = opened_ ? std::string() : Fortran_Io_Message();
  str(std::move(bytes));
  clear();
  if (!opened_) setstate(std::ios::failbit);
}

void Input_File_Stream::close() {
  str(std::string());
  opened_ = false;
  setstate(std::ios::eofbit);
}

}  // namespace orvl
