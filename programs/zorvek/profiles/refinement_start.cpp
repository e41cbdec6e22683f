// refinement_start.cpp
// The starting values of a profile fit read from the control file of a refinement.
#include "programs/zorvek/profiles/refinement_start.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_lines.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"

namespace zv {

namespace {

/// The words of a comment line, without its "!".
std::vector<std::string> Comment_Words(const std::string& line) {
  const std::string text = orvl::Strip_Text(line);
  if (text.empty() || text[0] != '!') return {};
  std::istringstream in(text.substr(1));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool Starts_With(const std::vector<std::string>& words, std::initializer_list<const char*> first) {
  std::size_t i = 0;
  for (const char* w : first) {
    if (i >= words.size() || words[i] != w) return false;
    ++i;
  }
  return true;
}

struct Pcr_Lines {
  const std::vector<std::string>& lines;
  const std::string& name;
  std::string why;

  /// Index of the first comment line after `from` whose words begin with `first`; -1 if none.
  int32_t Heading(std::initializer_list<const char*> first, int32_t from = 0) const {
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < lines.size(); ++i)
      if (Starts_With(Comment_Words(lines[i]), first)) return static_cast<int32_t>(i);
    return -1;
  }
  /// Reads the first line after the heading that is not a comment into the targets.
  template <class... A>
  bool Values_After(int32_t heading, A&... targets) {
    if (heading < 0) return false;
    for (std::size_t i = static_cast<std::size_t>(heading) + 1; i < lines.size(); ++i) {
      const std::string text = orvl::Strip_Text(lines[i]);
      if (!text.empty() && text[0] == '!') continue;
      const bool ok = orvl::List_Read(text, targets...) == orvl::Iostat_OK && (std::isfinite(Value(targets)) && ...);
      if (!ok && why.empty()) why = name + ", line " + std::to_string(i + 1) + ": \"" + text + "\" does not read as numbers";
      return ok;
    }
    return false;
  }
  static double Value(float x) { return x; }
  static double Value(int32_t x) { return x; }
};

}  // namespace

std::string Control_File_Of_Profile(const std::string& prf) {
  std::filesystem::path p(orvl::Trim_Text(prf));
  if (p.empty()) return {};
  p.replace_extension(".pcr");
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec) ? p.string() : std::string();
}

bool Read_Refinement_Start(const std::string& pcr, Refinement_Start_Type& start, std::string& why) {
  start = Refinement_Start_Type{};
  why.clear();
  orvl::Input_File_Stream in(pcr);
  if (!in) {
    why = orvl::Unread_File_Text(pcr, "The control file " + pcr + " cannot be read");
    return false;
  }
  std::vector<std::string> lines;
  for (std::string line; orvl::Get_Text_Line(in, line);) lines.push_back(line);
  Pcr_Lines r{lines, pcr, {}};
  start.has_wave = r.Values_After(r.Heading({"Lambda1", "Lambda2", "Ratio"}), start.lambda1, start.lambda2, start.ratio) &&
                   start.lambda1 > 0.0f && start.lambda2 > 0.0f;
  // The first phase: its profile lines in the first pattern follow its "Data for PHASE" heading.
  int32_t phase = -1;
  for (std::size_t i = 0; i < lines.size() && phase < 0; ++i)
    if (lines[i].find("Data for PHASE") != std::string::npos) phase = static_cast<int32_t>(i);
  float x = 0.0f, y = 0.0f;
  start.has_widths = phase >= 0 && r.Values_After(r.Heading({"U", "V", "W"}, phase), start.u, start.v, start.w, x, y);
  int32_t job = 0, npr = 0, irf = 0;
  if (!r.Values_After(r.Heading({"Irf", "Npr"}, phase), irf, npr)) r.Values_After(r.Heading({"Job", "Npr"}), job, npr);
  float scale = 0.0f, shape1 = 0.0f;
  if (start.has_widths && ks::Shape_Of(npr) == ks::Peak_Shape::Pseudo_Voigt && r.Values_After(r.Heading({"Scale", "Shape1"}, phase), scale, shape1)) {
    start.has_eta = true;
    start.eta0 = shape1;
    start.eta_slope = x;
  }
  // A line under one of the headings that does not read as numbers is a damaged file, not
  // a value to pass over.
  if (r.why.empty() && !start.has_wave && !start.has_widths)
    r.why = "The control file " + pcr + " gives no wavelength nor profile lines";
  if (!r.why.empty()) {
    start = Refinement_Start_Type{};
    why = r.why;
    return false;
  }
  return true;
}

}  // namespace zv
