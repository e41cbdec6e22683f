// Helpers of the toolbar's tests: a scratch folder that is the current folder, the
// environment put back afterwards, stub programs on PATH that record what they were
// started with, and the kit started headless with the toolbar's window.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "programs/kestbar/resources.hpp"
#include "programs/kestbar/settings.hpp"
#include "programs/kestbar/toolbar.hpp"

namespace kb_test {

namespace fs = std::filesystem;

inline std::vector<std::string> Read_Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

inline void Write_Lines(const fs::path& p, const std::vector<std::string>& lines) {
  std::ofstream out(p);
  for (const std::string& l : lines) out << l << '\n';
}

/// A folder of its own for one test, the current folder while it lives; the current folder,
/// HOME, KESTRANE and PATH are put back afterwards. Stub programs go into bin/, first on PATH.
class Sandbox {
 public:
  explicit Sandbox(const std::string& tag) : folder_(fs::current_path()) {
    for (const char* v : {"KESTRANE", "HOME", "PATH"}) {
      const char* old = std::getenv(v);
      saved_.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
    }
    path_ = fs::temp_directory_path() / ("kestbar_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_ / "bin");
    fs::create_directories(path_ / "home");
    path_ = fs::canonical(path_);
    fs::current_path(path_);
    ::setenv("HOME", (path_ / "home").c_str(), 1);
    ::unsetenv("KESTRANE");
    ::setenv("PATH", ((path_ / "bin").string() + ":" + (old_path() ? *old_path() : "")).c_str(), 1);
  }
  ~Sandbox() {
    std::error_code ec;
    fs::current_path(folder_, ec);
    for (const auto& [name, value] : saved_)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path log() const { return path_ / "started.log"; }
  /// A program on PATH that appends "name|folder|argument|..." to started.log, after
  /// `before` (shell lines run first: a sleep, an exit status).
  void Stub(const std::string& name, const std::string& before = "") const {
    const fs::path exe = path_ / "bin" / name;
    // The line is made first and written with one write, so that programs started together
    // do not mix their lines.
    std::ofstream(exe) << "#!/bin/sh\n" << before << "\nline=$(printf '%s|%s' \"$(basename \"$0\")\" \"$(pwd)\"; for a in \"$@\"; "
                          "do printf '|%s' \"$a\"; done)\nprintf '%s\\n' \"$line\" >> '"
                       << log().string() << "'\n";
    fs::permissions(exe, fs::perms::owner_all);
  }
  /// The lines of started.log once `n` programs have written theirs (programs that are not
  /// waited for run beside the test); the log is emptied.
  std::vector<std::string> Started(std::size_t n) const {
    for (int i = 0; i < 1000 && Read_Lines(log()).size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines = Read_Lines(log());
    fs::remove(log());
    return lines;
  }
  /// A file of `lines` in the sandbox.
  std::string File(const std::string& name, const std::vector<std::string>& lines = {"x"}) const {
    Write_Lines(path_ / name, lines);
    return (path_ / name).string();
  }

 private:
  std::optional<std::string> old_path() const {
    for (const auto& [name, value] : saved_)
      if (name == std::string("PATH")) return value;
    return std::nullopt;
  }
  fs::path folder_;
  fs::path path_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// The kit started headless on `script` with the toolbar's resources, the settings of Linux
/// read (from HOME), the current file from `arguments`, and the main window open.
inline void Start(kb::Kestbar_Type& kb, std::vector<std::string> script, std::vector<std::string> arguments = {"kestbar"}) {
  kit::Start_Kit(kit::Headless_Backend(std::move(script), "test.script"), arguments);
  kit::Use_Resources(kb::Kestbar_Resources());
  kb::Read_Toolbar_Settings(kb);
  kb::Read_Command_Line(kb, arguments);
  kb::Open_Main_Window(kb);
}

inline bool Recorded(const std::string& line) {
  const auto& r = kit::Headless_Record();
  return std::find(r.begin(), r.end(), line) != r.end();
}

/// The recorded lines that begin with `prefix`.
inline std::vector<std::string> Recorded_With(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : kit::Headless_Record())
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

}  // namespace kb_test
