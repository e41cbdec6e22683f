// red_file.cpp
// The instructions of one job as lines of a .red file: what New gives, the reader of the
// lines the front writes (and of files of the same form), and the writer.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <span>

#include "library/text/c_numbers.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/wsorvane/wsorvane.hpp"

namespace wsorvane {
namespace {

constexpr std::size_t Line_Length = 132;

std::string Left_Adjusted(const std::string& s) {
  const auto p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(p);
}

/// The text of a twin item as written after its name and the one blank that the writer puts
/// back, so that a load and save keeps the line as it was.
std::string Item_Text(const std::string& value) { return !value.empty() && value[0] == ' ' ? value.substr(1) : value; }

/// Columns `from` (from 1) to the end of `s`.
std::string From_Column(const std::string& s, std::size_t from) { return s.size() < from ? std::string() : s.substr(from - 1); }

std::string Cut(const std::string& s, std::size_t n) { return orvl::Trim_Text(s.substr(0, std::min(s.size(), n))); }

/// The words of `text` separated by blanks, tabs or commas.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

/// One word as a number in Fortran's forms: signs on the number and its exponent, and an
/// exponent letter E or D (the writer's "0.1200E+05" reads back).
bool Word_Number(const std::string& word, float& value) {
  std::string w = word;
  for (char& c : w) {
    if (c == 'd' || c == 'D') c = 'e';
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
      return false;
  }
  double v = 0.0;
  if (!orvl::Read_C_Real(w, v) || !std::isfinite(v) || std::abs(v) > 3.0e38) return false;
  value = static_cast<float>(v);
  return true;
}

/// Exactly `n` leading numbers into `out`; false (and `out` as far as it was read) otherwise.
template <std::size_t N>
bool Read_Numbers(const std::string& text, std::array<float, N>& out, std::size_t n = N) {
  const std::vector<float> v = Leading_Numbers(text, n);
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i];
  return v.size() == n;
}

bool Read_Integer(const std::string& text, int32_t& value) {
  const std::vector<float> v = Leading_Numbers(text, 1);
  if (v.size() != 1 || std::abs(v[0]) > 1.0e9f || v[0] != std::trunc(v[0])) return false;
  value = static_cast<int32_t>(v[0]);
  return true;
}

/// The text of a line from its first blank on, left-adjusted; nullopt-like "" with `found` false.
std::string After_First_Blank(const std::string& line, bool& found) {
  const auto p = line.find(' ');
  found = p != std::string::npos;
  return found ? Left_Adjusted(line.substr(p)) : std::string();
}

std::string Where(const std::string& file, std::size_t index) {
  return " (" + file + ", line " + std::to_string(index + 1) + ")";
}

std::string Matrix_Text(const Matrix_9& m) {
  return orvl::Trim_Text(orvl::Fortran_Write("(9f12.4)", m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]));
}

/// The twin-law block from lines[first] on; returns the index of its last line, or sets
/// `message` when it had to stop.
std::size_t Read_Twin_Lines(const std::vector<std::string>& lines, std::size_t first, const std::string& file,
                            Red_Instructions_Type& red, std::string& message) {
  red.N_Domains = 0;
  std::size_t i = first;
  const auto fail = [&](const std::string& text) {
    message = text + Where(file, i);
    return i;
  };
  for (; i < lines.size(); ++i) {
    const std::string line = Left_Adjusted(lines[i].substr(0, std::min(lines[i].size(), Line_Length)));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    // The value ends before a "!" comment.
    const std::string body = orvl::Trim_Text(line.substr(0, line.find('!')));
    const std::string key = orvl::Pad_Text(line, 8).substr(0, 8);
    const std::string value = From_Column(body, 9);
    const std::string item_error = "Error reading the TWIN law file, item: " + key;
    if (key == "TWIN_nam") {
      red.Twin_Name = Cut(Item_Text(From_Column(line, 9)), 80);
    } else if (key == "TWIN_typ") {
      int32_t type = 0;
      if (!Read_Integer(value, type)) return fail(item_error);
      if (type < 1 || type > Max_Twin_Type) return fail("Illegal TWIN_typ: It should be 1,2,3 or 4!");
      red.Twin_Type = type;
    } else if (key == "TWIN_trf") {
      red.Twin_Trf_Given = true;
      if (!Read_Numbers(value, red.Twin_Trf)) return fail(item_error);
    } else if (key == "TWIN_mat" || key == "TWIN_rot") {
      if (red.N_Domains >= Domain_Room(red.Twin_Type))
        return fail("More than " + std::to_string(Max_Twin_Domains) + " twin domains: the line " + key +
                    " is refused!");
      Twin_Domain_Type& d = red.Domains[static_cast<std::size_t>(red.N_Domains)];
      ++red.N_Domains;
      d = Twin_Domain_Type{};
      d.Rotation = key == "TWIN_rot";
      if (!d.Rotation) {
        if (!Read_Numbers(value, d.Matrix)) return fail(item_error);
      } else {
        std::array<float, 4> rot{};
        if (!Read_Numbers(value, rot)) return fail(item_error);
        d.Axis = {rot[0], rot[1], rot[2]};
        d.Angle = rot[3];
      }
    } else if (key == "TWIN_ubm") {
      red.Ub_Given = true;
      if (!Read_Numbers(value, red.Ub)) return fail(item_error);
    } else if (key == "TWIN_mac") {
      red.Diffractometer = Cut(Item_Text(value), 20);
    } else if (key == "TWIN_spg") {
      red.Twin_Spg_Given = true;
      red.Twin_Space_Group = Cut(Left_Adjusted(value), 40);
    } else if (key == "TWIN_end") {
      return i;
    }
  }
  return i;
}

}  // namespace

std::vector<float> Leading_Numbers(const std::string& text, std::size_t most) {
  std::vector<float> values;
  for (const std::string& w : Words(text)) {
    float v = 0.0f;
    if (values.size() == most || !Word_Number(w, v)) break;
    values.push_back(v);
  }
  return values;
}

int32_t Count_Numbers(const std::string& text, std::vector<float>& values) {
  values.clear();
  for (const std::string& w : Words(text)) {
    float v = 0.0f;
    if (!Word_Number(w, v)) return -1;
    values.push_back(v);
  }
  return static_cast<int32_t>(values.size());
}

void Reset_Instructions(Front_State_Type& state) {
  state.Red_Instructions = Red_Instructions_Type{};
  state.Code.clear();
  state.Instruction_File.clear();
  state.Model_File_Stamp = {};
}

bool Read_Red_Lines(const std::vector<std::string>& lines, const std::string& file, Red_Instructions_Type& red,
                    std::string& message) {
  message.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i].substr(0, std::min(lines[i].size(), Line_Length));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Left_Adjusted(line);
    if (line.empty() || line[0] == '!') continue;
    const std::string key = orvl::Upper_Case(orvl::Pad_Text(line, 5).substr(0, 5));
    const std::string from6 = From_Column(line, 6);
    const std::string from7 = From_Column(line, 7);
    bool found = false;
    // The numbers of an item are read in free form as far as they go: a word among them that
    // is no number, or a number beyond single precision, would leave the value at the default
    // or the line before's.
    const auto numbers_whole = [&](const std::string& text, std::size_t n) {
      const std::string word = orvl::First_Non_Number_Word(text, orvl::Number_Rule::List_Directed, n).Word;
      const std::string infinite = word.empty() ? orvl::First_Non_Finite_Word(text, n) : std::string();
      if (word.empty() && infinite.empty()) return true;
      message = word.empty() ? "Error reading the item " + orvl::Trim_Text(key) + ": " + infinite +
                                   " is not a finite number" + Where(file, i)
                             : orvl::Not_A_Number_Text(orvl::Trim_Text(key), word, static_cast<int64_t>(i + 1), file);
      return false;
    };
    const auto read_item = [&](const std::string& text, std::span<float> values) {
      if (!numbers_whole(text, values.size())) return false;
      // Fewer numbers than the item takes (a line cut short) are refused as sorvane refuses them.
      if (orvl::List_Read(text, values) == orvl::Iostat_OK) return true;
      message = "Error reading the values of keyword " + orvl::Trim_Text(key) + Where(file, i);
      return false;
    };
    if (key == "TITLE") {
      red.Title = Cut(Left_Adjusted(from6), 80);
    } else if (key == "INPFI" || key == "OUTFI") {
      const std::string name = orvl::Trim_Text(After_First_Blank(line, found));
      if (found) (key == "INPFI" ? red.Reflection_File : red.Output_Name) = name;
    } else if (key == "KVEC ") {
      if (!Read_Numbers(from6, red.Kvec)) {
        message = "Error reading the propagation vector!" + Where(file, i);
        return false;
      }
      red.Kvec_Given = true;
    } else if (key == "TRANS") {
      if (!read_item(After_First_Blank(line, found), red.Trans)) return false;
      red.Trans_Given = true;
    } else if (key == "SCALE") {
      std::array<float, 1> v{red.Scale};
      if (!read_item(from7, v)) return false;
      red.Scale = v[0];
      red.Scale_Given = true;
    } else if (key == "SPGR ") {
      red.Space_Group = Cut(Left_Adjusted(from6), 60);
    } else if (key == "EPSIL") {
      std::array<float, 1> v{red.Epsil};
      if (!read_item(from7, v)) return false;
      red.Epsil = v[0];
      red.Epsil_Given = true;
    } else if (key == "NFRDL") {
      red.Friedel_Law = false;
    } else if (key == "CELL ") {
      if (!read_item(from6, red.Cell)) return false;
      red.Cell_Given = true;
    } else if (key == "WAVE ") {
      std::array<float, 1> v{red.Wave};
      if (!read_item(from6, v)) return false;
      red.Wave = v[0];
      red.Wave_Given = true;
    } else if (key == "HKL_T") {
      int32_t code = red.Format_Code;
      if (!numbers_whole(from6, 1)) return false;
      if (Read_Integer(from6, code)) {
        // A code the form cannot show would be saved as another layout.
        if (code < 0 || code > Max_Format_Code) {
          message = "Illegal HKL_T: It should be 0 to 10!" + Where(file, i);
          return false;
        }
        red.Format_Code = code;
      }
    } else if (key == "WARN ") {
      std::array<float, 1> v{red.Warn};
      if (!read_item(from6, v)) return false;
      red.Warn = v[0];
      red.Warn_Given = true;
    } else if (key == "STATI") {
      red.Stati = true;
    } else if (key == "POWDE") {
      red.Powder_Output = true;
    } else if (key == "DOMAI") {
      red.Average_K_Domains = true;
    } else if (key == "TWIN ") {
      i = Read_Twin_Lines(lines, i + 1, file, red, message);
      if (!message.empty()) return false;
      red.Twin_Given = true;
    }
  }
  return true;
}

std::string Red_File_Fault(const std::vector<std::string>& lines, const std::string& file) {
  const std::string not_red = "The file " + file + " is not an instruction file of sorvane: ";
  constexpr std::array<const char*, 3> Heads = {"TITLE", "INPFI", "OUTFI"};
  // A line that sorvane refuses (a NUL byte, a decimal comma, a line too long) is refused
  // here at the same line; the first three lines are text.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string problem =
        i < Heads.size() ? orvl::Text_Line_Problem(line, 0, false) : orvl::Text_Line_Problem(line, Line_Length);
    if (!problem.empty()) return "Line " + std::to_string(i + 1) + " of " + file + " cannot be read: " + problem;
  }
  constexpr std::array<const char*, 3> Names = {"TITLE", "INPFIL", "OUTFIL"};
  for (std::size_t i = 0; i < std::min(Heads.size(), lines.size()); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string head = orvl::Upper_Case(orvl::Pad_Text(Left_Adjusted(line), 5).substr(0, 5));
    if (head == Heads[i]) continue;
    // The line as a box shows it: what no text holds as '?'.
    std::string shown = orvl::Trim_Text(line.substr(0, std::min<std::size_t>(line.size(), 60)));
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return not_red + "its line " + std::to_string(i + 1) + " is not the " + Names[i] + " line (" + shown + ")";
  }
  if (lines.size() < Heads.size())
    return not_red + "it holds " + std::to_string(lines.size()) +
           " lines, where the title, the reflection file (INPFIL) and the output code (OUTFIL) take the first three";
  return "";
}

std::vector<std::string> Red_Lines(const Red_Instructions_Type& red, const std::string& code) {
  using orvl::Fortran_Write;
  using orvl::Trim_Text;
  std::vector<std::string> out;
  out.push_back("TITLE " + Trim_Text(red.Title));
  out.push_back("INPFIL " + Trim_Text(red.Reflection_File));
  out.push_back("OUTFIL " + Trim_Text(code));
  const auto& c = red.Cell;
  if (red.Cell_Given)
    out.push_back("CELL " + Trim_Text(Fortran_Write("(3f12.6,3f12.4)", c[0], c[1], c[2], c[3], c[4], c[5])));
  if (!orvl::Strip_Text(red.Space_Group).empty()) out.push_back("SPGR " + Trim_Text(red.Space_Group));
  if (red.Wave_Given) out.push_back("WAVE " + Trim_Text(Fortran_Write("(f12.5)", red.Wave)));
  out.push_back("HKL_T " + Fortran_Write("(i4)", red.Format_Code));
  if (red.Trans_Given) out.push_back("TRANSF " + Matrix_Text(red.Trans));
  if (!red.Friedel_Law) out.push_back("NFRDL ");
  if (red.Scale_Given) out.push_back("SCALE " + Fortran_Write("(g12.4)", red.Scale));
  if (red.Powder_Output) out.push_back("POWDER ");
  if (red.Epsil_Given) out.push_back("EPSIL " + Fortran_Write("(f12.4)", red.Epsil));
  if (red.Stati) out.push_back("STATI ");
  if (red.Warn_Given) out.push_back("WARN " + Fortran_Write("(f12.4)", red.Warn));
  const auto& k = red.Kvec;
  if (red.Kvec_Given) out.push_back("KVEC " + Fortran_Write("(3f12.4)", k[0], k[1], k[2]));
  if (red.Average_K_Domains) out.push_back("DOMAIN ");
  if (!red.Twin_Given) return out;
  out.push_back("TWIN ");
  out.push_back("TWIN_nam " + Trim_Text(red.Twin_Name));
  out.push_back("TWIN_typ " + Fortran_Write("(i4)", red.Twin_Type));
  if (red.Twin_Trf_Given) out.push_back("TWIN_trf " + Matrix_Text(red.Twin_Trf));
  for (int32_t d = 0; d < std::clamp(red.N_Domains, 0, Max_Twin_Domains); ++d) {
    const Twin_Domain_Type& dom = red.Domains[static_cast<std::size_t>(d)];
    if (dom.Rotation)
      out.push_back("TWIN_rot " + Trim_Text(Fortran_Write("(4f12.4)", dom.Axis[0], dom.Axis[1], dom.Axis[2], dom.Angle)));
    else
      out.push_back("TWIN_mat " + Matrix_Text(dom.Matrix));
  }
  if (red.Ub_Given) out.push_back("TWIN_ubm " + Matrix_Text(red.Ub));
  out.push_back("TWIN_mac " + Trim_Text(red.Diffractometer));
  if (red.Twin_Spg_Given) out.push_back("TWIN_spg " + Trim_Text(red.Twin_Space_Group));
  out.push_back("TWIN_end ");
  return out;
}

}  // namespace wsorvane
