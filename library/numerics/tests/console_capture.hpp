// console_capture.hpp
// Test helpers: the standard output of a call as a text, and a text fed as
// the standard input for the duration of a call.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "library/text/file_units.hpp"

namespace orvl::test {

inline std::string Capture_Stdout(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  Flush_Unit(6);
  return testing::internal::GetCapturedStdout();
}

inline void With_Stdin(const std::string& input, const std::function<void()>& f) {
  const auto path = std::filesystem::current_path() / ("orvl_stdin_" + std::to_string(getpid()));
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
