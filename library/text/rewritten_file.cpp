// rewritten_file.cpp
// The stream of an output file: a buffer that writes through the descriptor of a file
// replacement, which is finished when the stream is closed.
#include "library/text/rewritten_file.hpp"

#include <algorithm>
#include <cstring>

namespace orvl {

bool Rewritten_File::Buffer::Drain(std::string& error) {
  // A failed write abandons the replacement: the earlier file stays, and so does the failure.
  if (failure_.empty() && !Replacement_In_Progress(file_)) failure_ = "Error writing file: " + file_.Path;
  if (failure_.empty() && pptr() > pbase())
    (void)Write_Replacement(file_, std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())), failure_);
  setp(data_, data_ + sizeof data_);
  error = failure_;
  return failure_.empty();
}

Rewritten_File::Buffer::int_type Rewritten_File::Buffer::overflow(int_type c) {
  std::string error;
  if (!Drain(error)) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int Rewritten_File::Buffer::sync() {
  std::string error;
  return Drain(error) ? 0 : -1;
}

std::streamsize Rewritten_File::Buffer::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize done = 0; done < n;) {
    if (pptr() == epptr() && traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof())) return done;
    const std::streamsize room = epptr() - pptr(), take = std::min(room, n - done);
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(take));
    pbump(static_cast<int>(take));
    done += take;
  }
  return n;
}

Rewritten_File::Rewritten_File(const std::string& name, bool append)
    : buffer_(std::make_unique<Buffer>(file_)), out_(buffer_.get()) {
  const bool begun = append ? Begin_File_Append(name, file_, error_) : Begin_File_Replacement(name, file_, error_);
  if (!begun) out_.setstate(std::ios::badbit);
}

Rewritten_File::~Rewritten_File() { (void)Close(); }

bool Rewritten_File::Close() {
  if (closed_) return error_.empty();
  closed_ = true;
  if (!Replacement_In_Progress(file_)) {
    // Never begun (error_ says why), or a write that failed abandoned it: the buffer keeps
    // that write's message, with the file and the reason.
    std::string failed;
    if (error_.empty() && !buffer_->Drain(failed)) error_ = failed;
    if (error_.empty()) error_ = "Error opening file: " + file_.Path;
    return false;
  }
  std::string error;
  const bool written = buffer_->Drain(error) && !out_.bad();
  if (!written) {
    Abandon_File_Replacement(file_);
    error_ = error.empty() ? "Error writing file: " + file_.Path : error;
    return false;
  }
  if (!Finish_File_Replacement(file_, error_)) return false;
  error_.clear();
  return true;
}

void Rewritten_File::Abandon() {
  closed_ = true;
  Abandon_File_Replacement(file_);
}

}  // namespace orvl
