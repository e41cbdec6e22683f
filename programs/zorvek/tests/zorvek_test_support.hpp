// Helpers of the plotting program's tests: a scratch folder, files written from lines,
// and refinement runs of the bundled examples.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zv_test {

namespace fs = std::filesystem;

/// A folder of its own for one test, removed afterwards.
class Scratch {
 public:
  explicit Scratch(const std::string& tag) {
    path_ = fs::temp_directory_path() / ("zorvek_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string File(const std::string& name, const std::vector<std::string>& lines) const {
    const fs::path p = path_ / name;
    std::ofstream out(p);
    for (const std::string& l : lines) out << l << '\n';
    return p.string();
  }

 private:
  fs::path path_;
};

inline std::vector<std::string> Read_Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

/// Runs the refinement program on the control file `pcr` (with its data file) of the
/// examples folder `example`, in `folder`; returns the path of the profile file.
inline std::string Refine_Example(const fs::path& folder, const std::string& example, const std::string& pcr,
                                  const std::string& dat) {
  const fs::path from = fs::path(ZV_EXAMPLES_DIR) / example;
  fs::copy_file(from / pcr, folder / pcr, fs::copy_options::overwrite_existing);
  fs::copy_file(from / dat, folder / dat, fs::copy_options::overwrite_existing);
  const std::string job = fs::path(pcr).stem().string();
  const std::string command = "cd '" + folder.string() + "' && '" + KS2K_EXE + "' " + job + " > ks2k.log 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return (folder / (job + ".prf")).string();
}

/// The profile file of the bundled PbSO4 example with excluded regions, refined once per
/// test program; blank when the refinement program did not run.
inline const std::string& Bundled_Prf() {
  static Scratch scratch("bundled_prf");
  static const std::string prf = Refine_Example(scratch.path(), "zorvek", "pbso4_excluded.pcr", "pbso4.dat");
  return prf;
}

}  // namespace zv_test

#include <algorithm>
#include <optional>
#include <utility>

#include "kit/graphics.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv_test {

/// The kit started headless on `script` with the program's resources and its main window
/// open (width x height pixels; 0 the kit's default), and a run state configured for Linux;
/// on a screen of screen_width x screen_height where they are given.
inline void Start(zv::Zorvek_Type& z, std::vector<std::string> script, int32_t width = 0, int32_t height = 0,
                  int32_t screen_width = 0, int32_t screen_height = 0) {
  kit::Backend_Type backend = kit::Headless_Backend(std::move(script), "test.script");
  if (screen_width > 0) backend.Screen_Width = screen_width;
  if (screen_height > 0) backend.Screen_Height = screen_height;
  kit::Start_Kit(backend, {"zorvek"});
  kit::Use_Resources(zv::Zorvek_Resources());
  kit::Window_Layout layout;
  layout.Title = "zorvek test";
  layout.Menu = zv::Main_Menu;
  layout.Width = width;
  layout.Height = height;
  layout.Style |= kit::Style_Status_Bar;
  kit::Open_Main_Window(layout);
  z.Plot.Toolbars_Shown.clear();
  kit::Set_Status_Parts(kit::Main_Window, {3, 1, 1, 1, 2});
  std::string fault;
  zv::Configure_For_System(z.Config, "LINU", kit::Current_Folder(), fault);
  zv::Init_Plot_Colours(z.Plot.Prefs);
}

/// Command `number` of the main window's menu or toolbars, as the message loop hands it on.
inline void Command(zv::Zorvek_Type& z, int32_t number) {
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Command;
  m.Window = kit::Main_Window;
  m.Value = number;
  zv::Ihand_WinRoot(z, m);
}

/// Keeps the current folder and the variables HOME and KESTRANE, and puts them back.
class Environment_Guard {
 public:
  Environment_Guard() : folder_(fs::current_path()) {
    for (const char* v : {"KESTRANE", "HOME"}) {
      const char* old = std::getenv(v);
      saved_.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
    }
  }
  ~Environment_Guard() {
    std::error_code ec;
    fs::current_path(folder_, ec);
    for (const auto& [name, value] : saved_)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
  }
  const fs::path& Folder() const { return folder_; }

 private:
  fs::path folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// A folder of stub programs put first on PATH for the life of the guard.
class Path_Guard {
 public:
  explicit Path_Guard(const fs::path& bin) {
    const char* path = std::getenv("PATH");
    old_ = path ? path : "";
    fs::create_directories(bin);
    Prepend(bin);
  }
  ~Path_Guard() { ::setenv("PATH", old_.c_str(), 1); }
  /// Puts `folder` before the PATH the guard found.
  void Prepend(const fs::path& folder) const { ::setenv("PATH", (folder.string() + ":" + old_).c_str(), 1); }

 private:
  std::string old_;
};

/// Keeps a picture of `window` as `name` in the folder named by ZV_SCREENSHOTS, when set,
/// for a look at what the user sees.
inline void Screenshot(int32_t window, const std::string& name) {
  if (const char* folder = std::getenv("ZV_SCREENSHOTS")) kit::Save_Window_Png(window, std::string(folder) + "/" + name);
}

inline bool Recorded(const std::string& line) {
  const auto& r = kit::Headless_Record();
  return std::find(r.begin(), r.end(), line) != r.end();
}

/// The record as one text, a line each, for a failure to show.
inline std::string Record_Text() {
  std::string text;
  for (const std::string& l : kit::Headless_Record()) text += l + "\n";
  return text;
}

/// The recorded lines that begin with `prefix`.
inline std::vector<std::string> Recorded_With(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : kit::Headless_Record())
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

}  // namespace zv_test
