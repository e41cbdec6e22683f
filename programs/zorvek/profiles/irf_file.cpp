// irf_file.cpp
// The fit dialogs' reader of resolution files: key lines read from their fixed column in
// free form, every other line read as a line of numbers.
#include "programs/zorvek/profiles/irf_file.hpp"

#include <filesystem>
#include <fstream>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/text_lines.hpp"

namespace zv {

namespace {

constexpr std::size_t IRF_Line_Length = 150;

/// The text of `line` from column `column` (from 1) on.
std::string From_Column(const std::string& line, std::size_t column) {
  return line.size() >= column ? line.substr(column - 1) : std::string();
}

/// All `targets` read in free form from column `column`; values read before a failure stay.
/// A damaged number among them ("0.5x", "0.5.3", "1.5 abc") is put in `bad`.
template <class... T>
bool Values(const std::string& line, std::size_t column, std::string& bad, T&... targets) {
  const std::string text = From_Column(line, column);
  const std::vector<orvl::Fortran_Target> t = orvl::Fortran_Targets(targets...);
  if (orvl::List_Read_Targets(text, t) == orvl::Iostat_OK) return true;
  bad = orvl::First_Damaged_Value_Word(text, t.size());
  return false;
}


/// The first word of `text`, upper-cased; blank when there is none.
std::string First_Word(const std::string& text) {
  std::string rest = orvl::Strip_Text(text), word;
  int32_t left = 0;
  orvl::Cut_First_Word(rest, left, word);
  return orvl::Upper_Case(orvl::Trim_Text(word));
}

void Read_Jobt(IRF_Data_Type& irf, const std::string& line) {
  const std::string w = First_Word(From_Column(line, 5)) + "    ";
  const int32_t before = irf.job;
  int32_t job = 0;
  if (w.compare(0, 3, "XR ") == 0) job = 1;
  if (w.compare(0, 3, "XRC") == 0) job = 2;
  if (w.compare(0, 4, "NEUT") == 0) job = 3;
  if (w.compare(0, 4, "NEUC") == 0) job = 4;
  if (w.compare(0, 4, "TOF ") == 0) job = 5;
  if (w.compare(0, 4, "TOFC") == 0) job = 6;
  if (job != 0) irf.job = job;
  if (job != 0 || before != 0) irf.has_jobt = 1;
}

void Read_Geom(IRF_Data_Type& irf, const std::string& line, std::string& bad) {
  const std::string word = First_Word(From_Column(line, 5));
  if (word.empty()) return;
  const std::string w = word + "    ";
  if (w.compare(0, 4, "BRAG") == 0) irf.geometry = 1;
  else if (w.compare(0, 4, "DEBY") == 0) irf.geometry = 2;
  else if (w.compare(0, 4, "SYNC") == 0) irf.geometry = 3;
  else if (w.compare(0, 3, "PSD") == 0) irf.geometry = 4;
  else if (w.compare(0, 4, "TRMB") == 0) irf.geometry = 5;
  else if (w.compare(0, 4, "TRMF") == 0) irf.geometry = 6;
  if (irf.geometry == 3 || irf.geometry == 5) Values(line, 11, bad, irf.geom_value);
  else if (irf.geometry == 4) Values(line, 10, bad, irf.geom_value);
  irf.has_geom = 1;
}

/// A line without a key: one number, a table row of three, or six instrumental widths; a
/// line of words (another key) is passed over. False with `message` when the record has no
/// room left for the line, or when it is a row of numbers with one damaged (`row` is the
/// last line of numbers).
bool Read_Number_Line(IRF_Data_Type& irf, const std::string& line, std::string& row, std::string& message) {
  std::vector<float> r(10, 0.0f);
  std::vector<int32_t> i(10, 0);
  int32_t n = 0;
  orvl::GETNUM(line, r, i, n);
  if (orvl::Text_Error()) {
    if (const std::string word = orvl::Damaged_Row_Word(line, row, orvl::Between_Rows::Key_Lines); !word.empty()) {
      message = orvl::Not_A_Number_Text({}, word);
      return false;
    }
    row.clear();
    return true;
  }
  row = line;
  if (n == 1) irf.single_value = i[0];
  if (n == 3) {
    if (irf.n_rows >= Max_IRF_Rows) {
      message = "more than " + std::to_string(Max_IRF_Rows) + " rows of three numbers";
      return false;
    }
    auto& row = irf.table[static_cast<std::size_t>(irf.n_rows++)];
    for (std::size_t j = 0; j < 3; ++j) row[j] = r[j];
  }
  if (n == 6) {
    if (irf.n_six >= Max_IRF_Six) {
      message = "more than " + std::to_string(Max_IRF_Six) + " lines of six numbers";
      return false;
    }
    auto& six = irf.six[static_cast<std::size_t>(irf.n_six++)];
    for (std::size_t j = 0; j < 6; ++j) six[j] = r[j];
    irf.has_six = 1;
  }
  return true;
}

/// One line after the title; false with `message` when it is refused. `row` is the last line
/// of numbers without a key.
bool Read_IRF_Line(IRF_Data_Type& irf, std::string line, std::string& row, std::string& message) {
  line = orvl::Strip_Text(line);
  if (line.empty() || line[0] == '!' || line[0] == '#') return true;
  std::string key = line.substr(0, 5);
  key = orvl::Upper_Case(key.substr(0, key.find(' ')));
  std::string bad;
  const auto mark = [](int32_t& m, bool ok) {
    if (ok) m = 1;
  };
  if (key == "JOBT") Read_Jobt(irf, line);
  else if (key == "PROF") mark(irf.has_prof, Values(line, 5, bad, irf.profile, irf.prof_values));
  else if (key == "THRG") mark(irf.has_thrg, Values(line, 5, bad, irf.range));
  else if (key == "WAVE") mark(irf.has_wave, Values(line, 5, bad, irf.wave));
  else if (key == "GEOM") Read_Geom(irf, line, bad);
  else if (key == "CTHM") mark(irf.has_cthm, Values(line, 5, bad, irf.cthm));
  else if (key == "RKK") mark(irf.has_rkk, Values(line, 4, bad, irf.rkk));
  else if (key == "ASYM") mark(irf.has_asym, Values(line, 5, bad, irf.asym));
  else if (key == "D2TOF")
    mark(irf.has_d2tof, irf.ireso == 6 ? Values(line, 6, bad, irf.d2tof) : Values(line, 6, bad, irf.d2tof[0]));
  else if (key == "TWOTH") mark(irf.has_twoth, Values(line, 6, bad, irf.twoth));
  else if (key == "TOFRG") mark(irf.has_tofrg, Values(line, 6, bad, irf.range));
  else if (key == "D2TOT") mark(irf.has_d2tot, Values(line, 6, bad, irf.d2tot));
  else if (key == "SIGMA") mark(irf.has_sigma, Values(line, 6, bad, irf.sigma));
  else if (key == "GAMMA") mark(irf.has_gamma, Values(line, 6, bad, irf.gamma));
  else if (key == "ALFBE") mark(irf.has_alfbe, Values(line, 6, bad, irf.alfbe));
  else if (key == "ALFBT") mark(irf.has_alfbt, Values(line, 6, bad, irf.alfbt));
  else return Read_Number_Line(irf, line, row, message);
  // A key whose values are cut short keeps no mark; one with a word that is no number is
  // refused.
  if (!bad.empty()) {
    message = orvl::Not_A_Number_Text(key, bad);
    return false;
  }
  return true;
}

/// The resolution-table kind that follows the word "ireso" of the title line; false with
/// `message` when the word after it begins as a number but is none ("6x", "6.9.").
bool Read_Ireso(IRF_Data_Type& irf, const std::string& line, std::string& message) {
  const std::size_t at = line.find("ireso");
  if (at == std::string::npos) return true;
  std::string rest = line.substr(at);
  orvl::Cut_First_Word(rest);
  std::vector<float> r(10, 0.0f);
  std::vector<int32_t> i(10, 0);
  int32_t n = 0;
  orvl::GETNUM(rest, r, i, n);
  if (!orvl::Text_Error() && n == 1) irf.ireso = i[0];
  int32_t left = 0;
  std::string first;
  orvl::Cut_First_Word(rest, left, first);
  if (const std::string word = orvl::First_Damaged_Value_Word(first, 1); !word.empty()) {
    message = orvl::Not_A_Number_Text("ireso", word);
    return false;
  }
  return true;
}

}  // namespace

void Read_IRF_File(IRF_Data_Type& irf, const std::string& file_name, int32_t& status, std::string& message) {
  irf = IRF_Data_Type{};
  status = 0;
  message.clear();
  const std::string name = orvl::Trim_Text(file_name);
  const std::string path = name.find('.') != std::string::npos ? name : name + ".irf";
  orvl::Input_File_Stream in;
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) in.open(path);
  if (!in.is_open()) {
    status = 1;
    message = in.Fault().empty() ? "Error when openning the IRF File: " + name + ".irf" : in.Fault();
    return;
  }
  std::string line;
  if (!orvl::Get_Text_Line(in, line)) {
    status = 1;
    message = "Error reading IRF File: " + name + ".irf";
    return;
  }
  if (line.size() > IRF_Line_Length) line.resize(IRF_Line_Length);
  irf.title = orvl::Strip_Text(line);
  std::string row;
  for (int32_t number = 1;; ++number) {
    std::string why;
    const bool read = number == 1 ? Read_Ireso(irf, line, why) : Read_IRF_Line(irf, line, row, why);
    if (!read) {
      irf = IRF_Data_Type{};
      status = 1;
      message = "Error reading IRF File: " + path + ", line " + std::to_string(number) + ": " + why;
      return;
    }
    if (!orvl::Get_Text_Line(in, line)) return;
    if (line.size() > IRF_Line_Length) line.resize(IRF_Line_Length);
  }
}

}  // namespace zv
