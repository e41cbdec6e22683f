// listing_rule.hpp
// The rule by which the sweeps of failed writes (test_write_fault_sweep.cpp, window_walk.cpp)
// judge a listing, the record of a run, after a run whose write failed: as it was, or the
// text of the run without the failure up to a point, with a few lines of its own (what
// failed), never with a hole; and the texts of two runs made alike where they differ by
// design (the dates and times of the runs, the numbers of a search from a random start).
#pragma once
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace listing_rule {

/// The words of the lines that say when a run was made and how long it took.
inline constexpr const char* Timing_Words[] = {"Date", "Time", "time", "seconds", "minutes", "hours"};

/// `text` with every digit made alike.
inline std::string Without_Digits(std::string text) {
  for (char& c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) c = '#';
  return text;
}

/// `text` with every number made alike, its sign, its point, its exponent and the blanks
/// around it all one "#", and a line that is then the line before it dropped (a list of
/// rows of numbers as long as a search found it): two searches from random starts give the
/// same text.
inline std::string Numbers_Alike(const std::string& text) {
  std::string masked;
  const auto in_number = [](char c) { return c != '\0' && std::strchr("0123456789.+-eE \t", c) != nullptr; };
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    bool digit = false;
    for (; end < text.size() && text[end] != '\n' && in_number(text[end]); ++end)
      if (std::isdigit(static_cast<unsigned char>(text[end]))) digit = true;
    if (end == i) ++end;  // a character of no number
    if (digit) masked += '#';
    else masked.append(text, i, end - i);
    i = end;
  }
  std::string out, last;
  std::istringstream in(masked);
  for (std::string line; std::getline(in, line);) {
    if (!out.empty() && line == last) continue;
    out += line + '\n';
    last = line;
  }
  return out;
}

/// A text with the digits of its dates, times and processor times made alike: two runs
/// differ in them alone.
inline std::string Masked(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const bool timing = std::any_of(std::begin(Timing_Words), std::end(Timing_Words),
                                    [&](const char* w) { return line.find(w) != std::string::npos; });
    out += timing ? Without_Digits(line) : line;
    if (!in.eof()) out += '\n';
  }
  return out;
}

/// The lines of `text` that hold more than blanks.
inline std::vector<std::string> Text_Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
  return lines;
}

/// The last line of `text` that holds more than blanks.
inline std::string Last_Line(const std::string& text) {
  const std::vector<std::string> lines = Text_Lines_Of(text);
  return lines.empty() ? std::string() : lines.back();
}

/// The most lines a failed run's listing may hold that the unfailed run's does not: what
/// failed, and the closing lines of a run that failed.
inline constexpr std::size_t Listing_Lines_Of_Its_Own = 24;

/// The faults of a listing, `text` after the failed run: it must be what it was (`earlier`),
/// or the unfailed run's text (`whole`) in its order, without a line of it missing but at its
/// end, with a few lines of its own put in (what failed) or added; it may end at the failure
/// (a followed listing whose write failed ends where the disk refused it), but never as a
/// whole listing ends (its `whole_end` line, or its last) unless the whole text is there.
inline std::string Listing_Fault(const std::string& text, const std::string& earlier, const std::string& whole,
                          const std::string& whole_end) {
  if (text == earlier) return {};
  const std::vector<std::string> got = Text_Lines_Of(Masked(text)), want = Text_Lines_Of(Masked(whole));
  const std::string end = whole_end.empty() ? Masked(Last_Line(whole)) : whole_end;
  std::size_t matched = 0, own = 0, departs = 0;
  bool ends_whole = false;  // a line of its own says what the end of a whole listing says
  for (const std::string& line : got) {
    if (matched < want.size() && line == want[matched]) {
      ++matched;
      continue;
    }
    if (own++ == 0) departs = matched;
    ends_whole = ends_whole || (!end.empty() && line.find(end) != std::string::npos);
  }
  // The last line, cut where the disk refused it, is part of the unfailed run's.
  if (own > 0 && matched < want.size() && want[matched].starts_with(got.back())) --own;
  if (own > Listing_Lines_Of_Its_Own)
    return "departs from the unfailed run's text after its line " + std::to_string(departs) + " of " +
           std::to_string(want.size()) + " and holds " + std::to_string(own) + " lines of its own (a hole?)";
  if (matched < want.size() && ends_whole)
    return "ends as a whole listing does (\"" + end + "\") with lines " + std::to_string(matched + 1) + " to " +
           std::to_string(want.size()) + " of the unfailed run's text missing";
  return {};
}

}  // namespace listing_rule
