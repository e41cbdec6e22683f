// console_capture.hpp
// Test helpers: names of scratch files, the standard output of a call as a
// text, and a text fed as the standard input for the duration of a call.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "library/text/file_units.hpp"

namespace orvl::test {

/// A scratch file named after the running test and the test process. A
/// death-test child re-runs the test body in a new process: it takes the pid
/// of the process that started it (passed on in the environment), so that
/// both sides name the same file.
inline std::filesystem::path Scratch_Path(const std::string& stem) {
  const char* inherited = std::getenv("ORVL_SCRATCH_PID");
  const std::string pid = inherited ? inherited : std::to_string(getpid());
  if (!inherited) setenv("ORVL_SCRATCH_PID", pid.c_str(), 0);
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return std::filesystem::current_path() / (stem + "_" + test + "_" + pid);
}

inline std::string Capture_Stdout(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  Flush_Unit(6);
  return testing::internal::GetCapturedStdout();
}

inline void With_Stdin(const std::string& input, const std::function<void()>& f) {
  const auto path = Scratch_Path("orvl_stdin");
  { std::ofstream(path) << input; }
  const int saved = dup(0);
  std::FILE* in = std::fopen(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  dup2(fileno(in), 0);
  std::fclose(in);
  clearerr(stdin);
  f();
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
  std::filesystem::remove(path);
}

}  // namespace orvl::test
