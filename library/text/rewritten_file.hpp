// rewritten_file.hpp
// An output file written as a stream (binary maps, pictures, exports): a C++ stream over the
// one rule of file_replacement.hpp. The bytes go to a temporary file beside the file they
// replace, which takes its place when the stream is closed whole and its bytes are on the
// disk; a reader that still holds
// the earlier file keeps its bytes, a run that stops half-way or a write that fails leaves
// the earlier file as it was, and a link, a device or a folder is treated as every output
// of the suite treats it. A file opened to be appended to grows in place.
#pragma once
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>

#include "library/text/file_replacement.hpp"

namespace orvl {

class Rewritten_File {
 public:
  /// Opens `name` to be written from its first byte (or with `append` to grow at its end);
  /// `Is_Open()` is then true, or false, with Error() naming the file, when it cannot or may
  /// not be written.
  explicit Rewritten_File(const std::string& name, bool append = false);
  /// Closes the file as Close() does.
  ~Rewritten_File();
  Rewritten_File(const Rewritten_File&) = delete;
  Rewritten_File& operator=(const Rewritten_File&) = delete;

  std::ostream& Stream() { return out_; }
  bool Is_Open() const { return Replacement_In_Progress(file_); }
  /// Puts the file in place; true when every write, the closing and the renaming succeeded.
  /// After a failure the earlier file is as it was and Error() names the file and the reason.
  bool Close();
  /// Drops what was written: the earlier file stays as it was.
  void Abandon();
  const std::string& Error() const { return error_; }
  /// Why the file could not be opened or written, as the system says it ("No space left on
  /// device"); "" when nothing failed, or when the write was refused (Error() says why).
  std::string Reason() const { return file_.Failure != 0 ? std::generic_category().message(file_.Failure) : ""; }
  /// Why, for a message that names the file itself: the system's reason (Reason()), or the
  /// output helper's words (Error()) when it refused the name; "" when nothing failed.
  std::string Why() const { return Reason().empty() ? Error() : Reason(); }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(File_Replacement_Type& file) : file_(file) { setp(data_, data_ + sizeof data_); }
    /// Writes out what is buffered; false, with `error`, once a write has failed.
    bool Drain(std::string& error);

   protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    File_Replacement_Type& file_;
    char data_[1 << 16];
    std::string failure_;
  };

  File_Replacement_Type file_;
  std::unique_ptr<Buffer> buffer_;
  std::ostream out_;
  bool closed_ = false;
  std::string error_;
};

}  // namespace orvl
