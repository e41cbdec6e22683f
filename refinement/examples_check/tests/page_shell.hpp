// page_shell.hpp
// How the tests of the documentation run what a page gives: a shell script under /bin/sh in
// an environment of its own, as a newcomer's shell holds it, and the text of a file.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace page_shell {

/// The whole text of the file `p` ("" when it cannot be read).
inline std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Runs `/bin/sh script arguments...` with the environment `settings` (NAME=value) and
/// nothing else of the test's but how a sanitized build reports (a sanitized tree runs its
/// programs with the options its tests run with); its input /dev/null, its output and errors
/// in `log`. The exit status: 128 + the signal of a run killed, -1 for one that did not start.
inline int Run_Shell(const std::filesystem::path& script, const std::vector<std::string>& arguments,
                     const std::filesystem::path& log, std::vector<std::string> settings) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) settings.push_back(std::string(name) + "=" + value);
  std::vector<char*> env;
  for (std::string& s : settings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> words = {"/bin/sh", script.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* in = std::freopen("/dev/null", "r", stdin);
    std::FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (!in || !out || ::dup2(::fileno(stdout), 2) < 0) ::_exit(126);
    ::execve("/bin/sh", argv.data(), env.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace page_shell
