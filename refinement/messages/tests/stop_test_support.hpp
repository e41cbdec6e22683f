// stop_test_support.hpp
// Test helpers of the fatal stops: how a call ended (the status and lines of the fatal
// error it threw, or that it returned), with the messages it wrote on its way caught in a
// file of the test's temporary folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/messages.hpp"

namespace ks::test {

/// How a call ended: `Stopped` on a fatal error, with its status and lines; `Messages`
/// what the message unit received (Stop_With_Messages), each line ended by "\n".
struct Stop_Type {
  bool Stopped = false;
  int Status = 0;
  std::vector<std::string> Lines;
  std::string Messages;
};

/// Runs `body`, which is to stop the run.
template <class F>
Stop_Type Stop_Of(F&& body) {
  Stop_Type s;
  try {
    std::forward<F>(body)();
  } catch (const Fatal_Error& e) {
    s.Stopped = true;
    s.Status = e.Status;
    s.Lines = e.Lines;
  }
  return s;
}

/// Success when `body` stops the run with `status` and the last line of its error is
/// `line` (any line when `line` is empty).
template <class F>
::testing::AssertionResult Stops(F&& body, const std::string& line = {}, int status = 1) {
  const Stop_Type s = Stop_Of(std::forward<F>(body));
  if (!s.Stopped) return ::testing::AssertionFailure() << "the call returned";
  const std::string last = s.Lines.empty() ? std::string() : s.Lines.back();
  if (s.Status != status) return ::testing::AssertionFailure() << "status " << s.Status << ", \"" << last << '"';
  if (!line.empty() && last != line) return ::testing::AssertionFailure() << "stopped with \"" << last << '"';
  return ::testing::AssertionSuccess();
}

/// As Stop_Of, the messages written to a file on unit `unit` for the call (a fatal error
/// the call left unwritten is written, as the run driver writes it), after which the message
/// unit is put back.
template <class F>
Stop_Type Stop_With_Messages(F&& body, int unit = 34) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->name()) : std::string();
  std::replace(name.begin(), name.end(), '/', '.');  // parameterised names hold slashes
  const std::string path = ::testing::TempDir() + "ks_stop_" + std::to_string(::getpid()) + "_" + name + ".msg";
  orvl::Close_Unit(unit);
  orvl::Open_Unit(unit, path, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  Messages_Type& messages = Test_Run().Messages;
  const int saved = messages.MESSAGE_UNIT;
  messages.MESSAGE_UNIT = unit;
  // A stop that left its message to the run driver is written as the driver writes it.
  Stop_Type s = Stop_Of([&] {
    try {
      std::forward<F>(body)();
    } catch (Fatal_Error& e) {
      Write_Fatal_Error(messages, e);
      throw;
    }
  });
  messages.MESSAGE_UNIT = saved;
  orvl::Close_Unit(unit);
  std::vector<std::string> lines;
  orvl::Read_Text_File(path, lines);
  for (const std::string& l : lines) s.Messages += l + "\n";
  std::remove(path.c_str());
  return s;
}

}  // namespace ks::test
