// error_state.hpp
// Errors of the library and the programs in one place. The error record of an area: its
// flag, its text, the length of the text and the area's rule for storing a message; every
// area keeps one (and one for its warnings, where it gives them) in its header, and reads,
// sets and clears it through four functions of its own, named after the area
// (`Cell_Error()`, `Cell_Error_Text()`, `Set_Cell_Error(text)`, `Clear_Cell_Error()`), so
// that a cleared text means the same everywhere: as many blanks as the text is long. The
// fatal error of a library routine that cannot go on, with the checked entry of a table.
// And the carrier of an exception out of a parallel loop.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "library/math/message_fit.hpp"

namespace orvl {

/// How an area stores a message in its text. A message longer than the length is fitted into
/// it by Message_Within, which keeps the file's name and the reason at its end.
enum class Error_Text_Rule {
  Pad,    // fitted to the length, then blank-padded to it: the text is a full fixed field
  Cut,    // fitted to the length
  Trim,   // fitted to the length, trailing blanks dropped
  Whole,  // kept whole, whatever its length
};

/// `message` as a text of `length` characters stores it under `rule`.
inline std::string Stored_Error_Text(std::string_view message, std::size_t length, Error_Text_Rule rule) {
  std::string s(rule == Error_Text_Rule::Whole ? std::string(message) : Message_Within(message, length));
  if (rule == Error_Text_Rule::Pad) s.resize(length, ' ');
  if (rule == Error_Text_Rule::Trim) s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

/// The error state of an area: the flag, the text, the text's length and the rule by
/// which the area stores a message in it. Blank, the text is `Length` blanks.
struct Error_Record_Type {
  bool Flag = false;
  std::string Text;
  std::size_t Length = 0;
  Error_Text_Rule Rule = Error_Text_Rule::Pad;

  Error_Record_Type() = default;
  Error_Record_Type(std::size_t length, Error_Text_Rule rule) : Text(length, ' '), Length(length), Rule(rule) {}

  /// Flag true, the message stored by the area's rule.
  void Set(std::string_view message) {
    Flag = true;
    Text = Stored_Error_Text(message, Length, Rule);
  }
  /// Flag true with a blank text.
  void Set_Flag_Only() {
    Flag = true;
    Text.assign(Length, ' ');
  }
  /// Flag false, the text blank.
  void Clear() {
    Flag = false;
    Text.assign(Length, ' ');
  }
  /// True when the text holds nothing but blanks (or nothing at all).
  bool Text_Is_Blank() const { return Text.find_first_not_of(' ') == std::string::npos; }
  bool operator==(const Error_Record_Type&) const = default;
};

/// Keeps an error reported before a scope: when the flag was set on entry, the
/// flag and the text of that moment are put back on leaving, whatever the
/// routines called in between set or cleared. A record without an error on
/// entry is left as those routines leave it.
class Error_Kept_In_Scope {
 public:
  explicit Error_Kept_In_Scope(Error_Record_Type& record)
      : record_(record), failed_(record.Flag), text_(record.Text) {}
  Error_Kept_In_Scope(const Error_Kept_In_Scope&) = delete;
  Error_Kept_In_Scope& operator=(const Error_Kept_In_Scope&) = delete;
  ~Error_Kept_In_Scope() {
    if (!failed_) return;
    record_.Flag = true;
    record_.Text = text_;
  }

 private:
  Error_Record_Type& record_;
  bool failed_;
  std::string text_;
};

/// The fatal error of a library routine that cannot go on, nor could its callers (its
/// storage cannot be had, its file cannot be written, an entry lies outside its table):
/// the routine has written its report where it always did, then throws this. The
/// program's top catches it and ends with `Status` (never 0); a windowed program shows
/// it and goes on.
struct Fatal_Library_Error : std::runtime_error {
  int Status = 1;
  Fatal_Library_Error(const std::string& message, int status)
      : std::runtime_error(message), Status(status != 0 ? status : 1) {}
};

/// Writes " => Entry <entry> outside the table <table> (entries 1 to <entries>)" on the
/// error stream and throws Fatal_Library_Error with it.
[[noreturn]] void Stop_Outside_Table(std::string_view table, std::int64_t entry, std::size_t entries);

/// Entry `n` (from 1) of `table`; an entry outside it is a fatal error naming the table.
template <class Table>
constexpr auto& Table_Entry(Table& table, std::int64_t n, std::string_view name) {
  const std::size_t size = std::size(table);
  if (n < 1 || static_cast<std::size_t>(n) > size) Stop_Outside_Table(name, n, size);
  return table[static_cast<std::size_t>(n - 1)];
}

/// Carries an exception out of a parallel loop, which it must not leave (the program
/// would end at once). Each iteration runs its body through Run. The exception of the
/// lowest iteration that threw is kept, so that what is reported does not depend on the
/// number of threads, and the iterations after it are skipped; Rethrow, after the loop,
/// throws it on the calling thread.
class Parallel_Loop_Errors {
 public:
  template <class Body>
  void Run(std::int64_t iteration, Body&& body) noexcept {
    if (iteration > first_.load(std::memory_order_relaxed)) return;
    try {
      std::forward<Body>(body)();
    } catch (...) {
      Keep(iteration, std::current_exception());
    }
  }
  /// True once an iteration has thrown.
  bool Failed() const noexcept { return first_.load() != None; }
  /// Throws the kept exception, if any (after the loop).
  void Rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  static constexpr std::int64_t None = std::numeric_limits<std::int64_t>::max();
  void Keep(std::int64_t iteration, std::exception_ptr error) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (iteration >= first_.load()) return;
    error_ = std::move(error);
    first_.store(iteration);
  }
  std::atomic<std::int64_t> first_{None};
  std::mutex mutex_;
  std::exception_ptr error_;
};

}  // namespace orvl
