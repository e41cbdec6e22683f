// settings.cpp
// What mirandel keeps between runs: the settings file mirandel.set (the view's background
// and foreground, the colour set, style and width of the 20 levels, on Unix the browser),
// the last working directory, and the default state of the map view.
#include <filesystem>
#include <fstream>
#include <vector>

#include "kit/graphics.hpp"
#include "kit/messages.hpp"
#include "kit/program_messages.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/mirandel/levels.hpp"
#include "programs/mirandel/mirandel.hpp"
#include "library/text/text_lines.hpp"

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t Browser_Length = 150;

bool Unix(const Mirandel_Type& m) { return m.front.os_tag != "WIND"; }

std::string Join(const std::string& folder, const std::string& name, char sep) {
  return folder.empty() ? name : folder + sep + name;
}

std::string Home() { return orvl::Trim_Text(orvl::Adjust_Left(kit::Environment_Variable("HOME"))); }

/// The folder of the settings file. Unix: ~/.kst. Windows: the installation folder
/// (KESTRANE), for reading and writing alike, so that saved settings are read back; the
/// current folder when it is not set.
std::string Settings_Folder(const Mirandel_Type& m) {
  if (Unix(m)) return Home().empty() ? std::string() : Join(Home(), ".kst", m.front.path_sep);
  return orvl::Trim_Text(m.front.install_dir);
}

std::string Settings_File(const Mirandel_Type& m) { return Join(Settings_Folder(m), "mirandel.set", m.front.path_sep); }

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

/// Lines of a settings block: comment lines ("!" after left adjustment) and blank lines
/// are passed over.
struct Settings_Reader {
  orvl::Input_File_Stream in;
  explicit Settings_Reader(const std::string& path) : in(path) {
    // A settings file that is there but could not be read: said, and the built-in settings serve.
    if (!in && orvl::Input_File_Problem(path).empty()) kit::Error_Message(in.Fault() + ": the built-in settings are used");
  }
  bool Raw(std::string& line) {
    if (!orvl::Get_Text_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  bool Next(std::string& line) {
    while (Raw(line)) {
      const std::string t = orvl::Adjust_Left(line);
      if (!t.empty() && t[0] != '!' && t[0] != ' ') return true;
    }
    return false;
  }
};

/// The numbers of a line; empty when it holds none or cannot be read.
std::vector<int32_t> Numbers(const std::string& line) {
  std::vector<float> v;
  std::vector<int32_t> iv;
  int32_t n = 0;
  orvl::GETNUM(line, v, iv, n);
  if (orvl::Text_Error() || n <= 0) return {};
  iv.resize(static_cast<std::size_t>(n));
  return iv;
}

bool Is_Colour(int32_t c) { return c >= 0 && c <= 0xFFFFFF; }

/// A line type 0 .. 4 and a width 1 .. 5.
bool Is_Style(int32_t type, int32_t width) { return type >= 0 && type <= 4 && width >= 1 && width <= 5; }

}  // namespace

bool Read_Settings(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  Front_State& f = m.front;
  f.install_dir = orvl::Trim_Text(orvl::Adjust_Left(kit::Environment_Variable("KESTRANE")));
  if (Unix(m) && Home().empty()) return true;
  const std::string file = Settings_File(m);
  if (!Exists(file)) return true;
  Settings_Reader r(file);
  if (!r.in) return true;
  std::string line;
  if (r.Next(line)) {
    const auto v = Numbers(line);
    // Numbers that are no colours leave the built-in ones.
    if (v.size() >= 2 && Is_Colour(v[0]) && Is_Colour(v[1])) g.background = v[0], g.foreground = v[1];
  }
  if (r.Next(line)) {
    const auto v = Numbers(line);
    if (v.size() == 1 && v[0] >= 1 && v[0] <= 3) g.colour_set = v[0];
  }
  for (std::size_t k = 0; k < 20; ++k) {
    if (!r.Raw(line)) break;
    const auto v = Numbers(line);
    if (g.colour_set == 3) {
      if (v.size() < 3 || !Is_Colour(v[0]) || !Is_Style(v[1], v[2])) break;
      g.user_colour[k] = {v[0] & 0xFF, (v[0] >> 8) & 0xFF, (v[0] >> 16) & 0xFF};
      g.level_style[k][1] = v[1], g.level_style[k][2] = v[2];
    } else {
      if (v.size() < 2 || !Is_Style(v[0], v[1])) break;
      g.level_style[k][1] = v[0], g.level_style[k][2] = v[1];
    }
  }
  if (g.colour_set == 3) g.user_colours_set = true;
  if (Unix(m)) {
    while (r.Next(line)) {
      const std::string t = orvl::Adjust_Left(line);
      if (t.rfind("Brow", 0) != 0) continue;
      const auto eq = t.find('=');
      if (eq != std::string::npos) f.browser = orvl::Trim_Text(orvl::Adjust_Left(t.substr(eq + 1)));
      break;
    }
  }
  kit::Define_Palette_Colour(0, g.background);
  kit::Define_Palette_Colour(120, g.foreground);
  Put_Level_Palette(g);
  if (Unix(m)) kit::Set_Help_Browser(f.browser);
  return true;
}

bool Write_Settings(Mirandel_Type& m, const std::string& variable) {
  const Graphics_Parameters& g = m.view;
  if (Unix(m) && Home().empty()) {
    m.front.failure = "The settings file cannot be written: HOME is not set";
    return false;
  }
  std::string folder = Settings_Folder(m);
  // On Windows the folder named by the variable is used only when the installation
  // folder is not set, so that the file written is the file read at the next start.
  if (!Unix(m) && folder.empty()) folder = orvl::Trim_Text(orvl::Adjust_Left(kit::Environment_Variable(variable)));
  if (!folder.empty() && !kit::Make_Folder(folder)) {
    m.front.failure = "The settings folder " + folder + " cannot be made: " + kit::Kit_Error_Text();
    return false;
  }
  const std::string file = Join(folder, "mirandel.set", m.front.path_sep);
  // Written beside the file and renamed over it, so that a failed write keeps the old one.
  {
    orvl::Rewritten_File out_file(file);
    std::ostream& out = out_file.Stream();
    out << "!---- Background /Foreground ----!\n";
    out << orvl::Fortran_Write("(2i20)", g.background, g.foreground) << '\n';
    out << "!---- Levels ----!\n";
    out << orvl::Fortran_Write("(i3)", g.colour_set) << '\n';
    for (std::size_t k = 0; k < 20; ++k) {
      const auto& s = g.level_style[k];
      if (g.colour_set == 3) {
        const auto& c = g.user_colour[k];
        out << orvl::Fortran_Write("(i15,2i5)", kit::Rgb(c[0], c[1], c[2]), s[1], s[2]) << '\n';
      } else {
        out << orvl::Fortran_Write("(2i5)", s[1], s[2]) << '\n';
      }
    }
    if (Unix(m)) {
      out << "!---- Browser for Linux version ----!\n";
      out << "  Browser = " << orvl::Pad_Text(m.front.browser, Browser_Length) << '\n';
      out << " \n";
    }
    if (!out_file.Close()) {
      m.front.failure = "The settings file " + file + " cannot be written: " + out_file.Why();
      return false;
    }
  }
  return true;
}

bool Last_Directory(Mirandel_Type& m, const std::string& mode) {
  const bool write = !mode.empty() && (mode[0] == 'w' || mode[0] == 'W');
  const char sep = m.front.path_sep;
  std::string dir_file, toolbar_file;
  if (Unix(m)) {
    const std::string home = Home();
    if (home.empty()) return true;
    dir_file = Join(home, ".mirandel_dir", sep);
    toolbar_file = Join(Join(home, ".kst", sep), "qtk.set", sep);
  } else {
    std::string folder = orvl::Trim_Text(m.front.install_dir);
    if (folder.empty()) folder = orvl::Trim_Text(orvl::Adjust_Left(kit::Environment_Variable("MIRANDEL")));
    if (folder.empty()) return true;
    dir_file = Join(folder, "mirandel.dir", sep);
    toolbar_file = Join(folder, "qtk.set", sep);
  }
  if (write) {
    // The folder of the last file chosen with a selector, or the one the run started from.
    const std::string chosen = kit::Selector_Folder();
    const std::string here = chosen.empty() ? kit::Current_Folder() : chosen;
    if (here.empty()) return true;
    orvl::Rewritten_File out(dir_file);
    out.Stream() << orvl::Trim_Text(here) << '\n';
    if (!out.Close()) {
      m.front.failure = "The last working folder was not saved: " + out.Error();
      return false;
    }
    return true;
  }
  // The folder read is where the file selectors open; names keep resolving against the
  // working folder.
  auto go_to = [&](const std::string& folder) {
    if (!folder.empty()) kit::Set_Selector_Folder(folder);
  };
  if (Exists(toolbar_file)) {
    Settings_Reader r(toolbar_file);
    for (std::string line; r.Raw(line);) {
      if (line.find("LastD") == std::string::npos) continue;
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string folder = orvl::Trim_Text(orvl::Adjust_Left(line.substr(eq + 1)));
      if (folder.empty()) continue;
      go_to(folder);
      break;
    }
    return true;
  }
  if (Exists(dir_file)) {
    Settings_Reader r(dir_file);
    std::string line;
    if (r.Raw(line)) go_to(orvl::Trim_Text(orvl::Adjust_Left(line)));
  }
  return true;
}

bool Reset_Map_View(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  g.view_mode = 1;
  g.section_dir = 1;
  g.layer_x = g.layer_y = g.layer_z = 1;
  g.sum_count = 1;
  g.n_levels = 20;
  g.iso_sigma = 1.5f;
  g.view_azimuth = -90.0f;
  g.view_elevation = 22.5f;
  g.sum_on = g.legends_on = g.pointer_on = g.atoms_on = g.peaks_on = g.plane_on = false;
  g.iso_keep_box = g.iso_has_atoms = false;
  m.map.oblique = {};
  g.levels_by_sigma = g.levels_set = false;
  g.plane_point_text = {};
  g.cell_atoms_built = false;
  return Reset_Drawing_Area(m);
}

bool Reset_Drawing_Area(Mirandel_Type&) {
  if (!kit::Draw_On_Window(kit::Main_Window)) return false;
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  return true;
}

}  // namespace mv
