// rewritten_file.cpp
// Binary output files that replace their earlier versions by a new file of the same name.
#include "library/text/rewritten_file.hpp"

#include <filesystem>
#include <system_error>

namespace orvl {

void Remove_Earlier_File(const std::string& name) {
  // Only a regular file named directly is unlinked; a link is written through.
  std::error_code error;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(name, error)))
    std::filesystem::remove(name, error);
}

Rewritten_File::Rewritten_File(const std::string& name) {
  Remove_Earlier_File(name);
  out_.open(name, std::ios::binary | std::ios::out | std::ios::trunc);
}

Rewritten_File::~Rewritten_File() { (void)Close(); }

bool Rewritten_File::Close() {
  if (closed_) return true;
  closed_ = true;
  if (!out_.is_open()) return false;
  const bool written = out_.good();
  out_.close();
  return written && !out_.fail();
}

}  // namespace orvl
