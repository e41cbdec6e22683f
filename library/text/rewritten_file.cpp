// rewritten_file.cpp
// Binary output files written over their earlier versions and cut to their new length.
#include "library/text/rewritten_file.hpp"

#include <filesystem>
#include <system_error>

namespace orvl {

Rewritten_File::Rewritten_File(const std::string& name) : name_(name) {
  // Only a regular file is written over; anything else (a new name, a device) is opened
  // as usual.
  std::error_code error;
  if (std::filesystem::is_regular_file(name_, error))
    out_.open(name_, std::ios::binary | std::ios::in | std::ios::out);
  if (!out_.is_open()) {
    out_.clear();
    out_.open(name_, std::ios::binary | std::ios::out | std::ios::trunc);
  }
}

Rewritten_File::~Rewritten_File() { (void)Close(); }

bool Rewritten_File::Close() {
  if (closed_) return true;
  closed_ = true;
  if (!out_.is_open()) return false;
  const std::streamoff written = out_.good() ? static_cast<std::streamoff>(out_.tellp()) : -1;
  out_.close();
  const bool ok = !out_.fail() && written >= 0;
  std::error_code error;
  const auto length = std::filesystem::file_size(name_, error);
  const auto wanted = static_cast<std::uintmax_t>(ok ? written : 0);
  if (!error && length != wanted) std::filesystem::resize_file(name_, wanted, error);
  return ok && !error;
}

}  // namespace orvl
