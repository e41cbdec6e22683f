// setup_test_support.hpp
// Helpers of the run set-up tests: the listing (unit 7), the summary (unit 8) and the
// message unit caught in files, and the messages of a run that stops on a fatal error.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace ks::test {

/// A path in the test's temporary folder that neither the other tests of this suite, which
/// run at the same time, nor the tests of other checkouts or other users share (the files
/// another user's run left in a shared temporary folder cannot be replaced).
inline std::string Temp_Path(const std::string& name) {
  static const std::string tag = std::to_string(std::hash<std::string>{}(ORVL_SOURCE_DIR) % 1000000007u) + "_" +
                                 std::to_string(::geteuid());
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string owner = test ? std::string(test->test_suite_name()) + "." + test->name() + "_" : "";
  std::replace(owner.begin(), owner.end(), '/', '.');  // parameterised names hold slashes
  return ::testing::TempDir() + "ks_setup_" + tag + "_" + owner + name;
}

/// Units 7, 8 and a message unit connected to files of the test's temporary folder while
/// the object lives, the message unit of the run's message writers (the test's run record
/// unless told otherwise) switched to it; Lines() closes them and gives what was written.
class Caught_Output {
 public:
  static constexpr int Message_Unit = 34;
  explicit Caught_Output(const std::string& tag, Messages_Type& messages = Test_Run().Messages)
      : messages_(messages),
        out_(Temp_Path(tag + ".out")),
        sum_(Temp_Path(tag + ".sum")),
        msg_(Temp_Path(tag + ".msg")) {
    orvl::Open_Unit(7, out_, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    orvl::Open_Unit(8, sum_, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    orvl::Open_Unit(Message_Unit, msg_, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    saved_ = messages_.MESSAGE_UNIT;
    messages_.MESSAGE_UNIT = Message_Unit;
  }
  ~Caught_Output() { Close(); }
  void Close() {
    if (closed_) return;
    closed_ = true;
    orvl::Close_Unit(7);
    orvl::Close_Unit(8);
    orvl::Close_Unit(Message_Unit);
    messages_.MESSAGE_UNIT = saved_;
  }
  const std::string& Message_File() const { return msg_; }

  static std::vector<std::string> Read(const std::string& path) {
    std::vector<std::string> lines;
    orvl::Read_Text_File(path, lines);
    return lines;
  }

 private:
  std::vector<std::string> Read_Closed(const std::string& path) {
    Close();
    return Read(path);
  }
  Messages_Type& messages_;
  std::string out_, sum_, msg_;
  int saved_ = 6;
  bool closed_ = false;
  friend std::vector<std::string> Listing_Of(Caught_Output&);
  friend std::vector<std::string> Summary_Of(Caught_Output&);
  friend std::vector<std::string> Messages_Of(Caught_Output&);
};

inline std::vector<std::string> Listing_Of(Caught_Output& c) { return c.Read_Closed(c.out_); }
inline std::vector<std::string> Summary_Of(Caught_Output& c) { return c.Read_Closed(c.sum_); }
inline std::vector<std::string> Messages_Of(Caught_Output& c) { return c.Read_Closed(c.msg_); }

/// Number of lines that contain `text`.
inline long Count_Containing(const std::vector<std::string>& lines, const std::string& text) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

/// Runs `run`, which must stop the run with a failure status, and returns what it wrote to
/// the message unit, `unit` for the call, on its way.
template <class F>
std::string Messages_Of_Stopped_Run(int unit, F&& run) {
  const Stop_Type stop = Stop_With_Messages(std::forward<F>(run), unit);
  EXPECT_TRUE(stop.Stopped) << "the run went on";
  EXPECT_NE(stop.Status, 0);
  return stop.Messages;
}

/// Writes `text` to the file `path` (replaced).
inline void Write_File(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace ks::test
