// line_range.hpp
// The lines first to last (numbers counted from 1) of a list of text lines, as
// the readers of the library take a block of a file: the range is clamped
// once, here, to the lines there are, so that no reader indexes past them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

/// The whole numbers from `first` up to, not including, `end`, for a range-for.
class Number_Sequence {
 public:
  class Iterator {
   public:
    explicit Iterator(int32_t n) : n_(n) {}
    int32_t operator*() const { return n_; }
    Iterator& operator++() {
      ++n_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return n_ != other.n_; }

   private:
    int32_t n_;
  };
  Number_Sequence(int32_t first, int32_t end) : first_(first), end_(std::max(first, end)) {}
  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(end_); }

 private:
  int32_t first_;
  int32_t end_;
};

class Line_Range {
 public:
  /// A range that begins before line 1 begins at 1; one that ends past the
  /// last line ends there; one that ends before it begins is empty.
  Line_Range(const std::vector<std::string>& lines, int64_t first, int64_t last)
      : lines_(&lines),
        first_(static_cast<int32_t>(std::clamp<int64_t>(first, 1, INT32_MAX))),
        last_(static_cast<int32_t>(
            std::clamp<int64_t>(last, 0, std::min<int64_t>(static_cast<int64_t>(lines.size()), INT32_MAX - 1)))) {}

  int32_t First() const { return first_; }
  /// The last line number of the range; below First() when the range is empty.
  int32_t Last() const { return last_; }
  bool Empty() const { return last_ < first_; }
  int32_t Count() const { return Empty() ? 0 : last_ - first_ + 1; }
  bool Contains(int64_t number) const { return number >= first_ && number <= last_; }

  /// Line `number` (counted from 1); an empty line outside the range.
  const std::string& operator[](int64_t number) const {
    static const std::string none;
    return Contains(number) ? (*lines_)[static_cast<std::size_t>(number - 1)] : none;
  }

  /// The line numbers of the range, first to last.
  Number_Sequence Numbers() const { return Number_Sequence(first_, last_ + 1); }

 private:
  const std::vector<std::string>* lines_;
  int32_t first_;
  int32_t last_;
};

}  // namespace orvl
