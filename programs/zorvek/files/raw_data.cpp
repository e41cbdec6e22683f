// raw_data.cpp
// One profile per detector of a raw data file of the second laboratory.
#include "programs/zorvek/files/raw_data.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_lines.hpp"

namespace zv {

namespace {

/// n numbers of a line in free format; false when the line does not hold them.
bool Read_Numbers(const std::string& line, int32_t n, std::vector<float>& v) {
  // The vector gets its n elements before the targets are made from it, because the line is read
  // through those targets into v. When the read fails, v can be left with zeros, so callers use it
  // only after a true result.
  v.assign(static_cast<std::size_t>(n), 0.0f);
  std::vector<orvl::Fortran_Target> t = orvl::Fortran_Targets(v);
  if (orvl::List_Read_Targets(line, t) != orvl::Iostat_OK) return false;
  // A number that parses but is infinite or not a number fails the whole line, so no such value
  // reaches a profile.
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

}  // namespace

// The later test wins: a text holding both marks gives 20. A name ending in ".ombrel" lacks the
// final "o" of the second mark and keeps 50.
int32_t Raw_Detector_Count(const std::string& file) {
  int32_t n = 50;
  if (file.find(".zekto") != std::string::npos) n = 70;
  if (file.find(".ombrelo") != std::string::npos) n = 20;
  return n;
}

void Read_Raw_Data_File(Profile_Store_Type& store, bool correct, const std::string& file, int32_t n, int32_t& count,
                        bool& failed, std::string& message, int32_t* kept) {
  // Every early return below leaves this true; it is cleared only after the last slot has been
  // filled.
  failed = true;
  if (kept) *kept = 0;
  const std::string name = orvl::Trim_Text(file);
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(name, ec)) {
    message = "ERROR 00: File not found: " + name;
    return;
  }
  orvl::Input_File_Stream in(name);
  if (!in) {
    message = orvl::Unread_File_Text(name, "Error open file " + name);
    return;
  }
  // Counts the lines taken by next, blank ones included, so that the text built by at names the
  // line as an editor shows it.
  int32_t number = 0;
  const auto at = [&](const std::string& what) { return "ERROR: " + name + ", line " + std::to_string(number) + ": " + what; };
  std::string line;
  const auto next = [&]() {
    if (!orvl::Get_Text_Line(in, line)) return false;
    ++number;
    return true;
  };
  static const char* const must[13] = {"",
                                       "ERROR: Reading line #1",
                                       "ERROR: Reading line #2: wavelength",
                                       nullptr,
                                       "ERROR: Reading line #4:",
                                       "ERROR: Reading line #5: detectors shift",
                                       "ERROR: Reading line #6: alpha1 divergency",
                                       "ERROR: Reading line #7: monitor value",
                                       "ERROR: Reading line #8: omega",
                                       "ERROR: Reading line #9: sample temperature",
                                       "ERROR: Reading line #10: sample owner",
                                       nullptr,
                                       "ERROR: Reading line #12: descriptors"};
  float lambda = 0.0f;
  std::vector<float> eff(static_cast<std::size_t>(n), 1.0f), shift(static_cast<std::size_t>(n), 0.0f);
  for (int32_t k = 1; k <= 12; ++k) {
    if (!next()) {
      ++number;
      message = must[k] ? std::string(must[k]) + " (" + name + ", line " + std::to_string(k) + ": the file ends)"
                        : at("the file ends within its header");
      return;
    }
    if (k == 2 && line.find("lambda :") != std::string::npos) {
      const std::string rest = line.substr(line.find(':') + 1);
      if (orvl::List_Read(rest, lambda) != orvl::Iostat_OK || !std::isfinite(lambda)) {
        message = at("the wavelength behind \"lambda :\" cannot be read");
        return;
      }
    }
    // Without correction the line is not judged and every efficiency stays 1. With it, a zero or
    // negative entry also becomes 1, so the division further down never meets zero.
    if (k == 4) {
      std::vector<float> v;
      // Efficiencies that the line does not hold are all taken as 1; a word among them that
      // is no number is refused.
      if (correct && Read_Numbers(line, n, v))
        for (int32_t d = 0; d < n; ++d) eff[static_cast<std::size_t>(d)] = v[static_cast<std::size_t>(d)] > 0.0f ? v[static_cast<std::size_t>(d)] : 1.0f;
      else if (const std::string word =
                   orvl::First_Non_Number_Word(line, orvl::Number_Rule::List_Directed, static_cast<std::size_t>(n))
                       .Word;
               correct && !word.empty()) {
        message = at(orvl::Not_A_Number_Text("the efficiency", word));
        return;
      }
    }
    if (k == 5 && !Read_Numbers(line, n, shift)) {
      message = at("the " + std::to_string(n) + " detector shifts cannot be read");
      return;
    }
  }
  // Every point is read before a slot is written.
  std::vector<float> angle;
  // One row per scan point, with detector d at index d - 1; the profiles are later cut out of it
  // column by column.
  std::vector<std::vector<float>> counts;
  std::vector<float> values;
  while (next()) {
    if (orvl::Len_Trim(line) == 0) continue;
    // The angle comes first, then one count per detector: 51 numbers for 50 detectors.
    if (!Read_Numbers(line, n + 1, values)) {
      message = at("the angle and the " + std::to_string(n) + " detector counts cannot be read");
      return;
    }
    angle.push_back(values[0]);
    counts.emplace_back(values.begin() + 1, values.end());
  }
  // With 12 slots free and 50 detectors, the first 12 are kept. A count already at or past the
  // maximum gives 0.
  const int32_t room = std::clamp(Max_Profiles - count, 0, n);
  if (room == 0) {
    message = "The maximum number of profiles has been attained!";
    return;
  }
  // The folder's last character is cut off for file_path. A folder of one character or none is not
  // split off, and the name is then kept whole.
  const orvl::Path_Parts parts = orvl::Split_Path(name);
  const bool has_folder = parts.folder.size() > 1;
  const std::string folder = has_folder ? parts.folder.substr(0, parts.folder.size() - 1) : std::string();
  const std::string base = has_folder ? parts.name : name;
  const std::size_t m = angle.size();
  for (int32_t d = 1; d <= room; ++d) {
    // Detectors and slots count from 1, the vectors from 0. count still has its entry value here,
    // so detector 1 goes to the slot after the last one held.
    const std::size_t di = static_cast<std::size_t>(d - 1);
    orvl::Diffraction_Pattern_Type& p = Slot_Pattern(store, count + d);
    Profile_Info_Type& info = Slot_Info(store, count + d);
    Clear_Profile_Pattern(p);
    Clear_Profile_Info(info);
    p.npts = static_cast<int32_t>(m);
    p.x.resize(m);
    p.y.resize(m);
    p.alloc_x = p.alloc_y = p.has_y = true;
    for (std::size_t i = 0; i < m; ++i) {
      // An angle of 10.0 with a shift of 0.5 is stored as 9.5, and 300 counts at an efficiency of
      // 1.5 become 200.
      p.x[i] = angle[i] - shift[di];
      p.y[i] = counts[i][di] / eff[di];
    }
    p.conv_const[0] = p.conv_const[1] = lambda;
    p.scat_var = "2theta";
    p.title = ("Detector No. " + orvl::Fortran_Write("(i6)", d) + " of " + base).substr(0, orvl::Pattern_Title_Length);
    // The bounds start inverted so that the first point sets all four. The negated maximum is used
    // because min() of a float is its smallest positive normal value.
    p.xmin = p.ymin = std::numeric_limits<float>::max();
    p.xmax = p.ymax = -std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < m; ++i) {
      p.xmin = std::min(p.xmin, p.x[i]);
      p.xmax = std::max(p.xmax, p.x[i]);
      p.ymin = std::min(p.ymin, p.y[i]);
      p.ymax = std::max(p.ymax, p.y[i]);
    }
    info.file_name = base;
    info.file_path = folder;
    info.kind = "RAW";
  }
  // The count moves only now, so a failed read leaves the caller's number of profiles as it was.
  count += room;
  if (kept) *kept = room;
  failed = false;
}

}  // namespace zv
