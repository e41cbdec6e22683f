// ed_file.cpp
// The electron-diffraction file: the camera constant, the indexing tolerances and the
// block of measured reciprocal planes (two basis lengths, their angle, the tilt of the
// plane and its centring), scaled by the camera constant and ordered by length.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/rivelo/viewer_internal.hpp"

namespace rivelo {

namespace {

constexpr float Rad_To_Deg = 57.29577951308232f;

/// The line as the reader looks at it: cut to 132, lower case, left-adjusted, trimmed.
std::string Prepared_Line(const std::string& raw) {
  return orvl::Trim_Text(orvl::Adjust_Left(orvl::Lower_Case(orvl::Pad_Text(raw, 132))));
}

/// Reads one value of a keyword line; a line cut short writes the message and keeps
/// `fallback`. Returns the word of a value that is no number ("1.0x", "1.0.0", "abc"),
/// which is refused.
template <class T>
std::string Read_Keyword_Value(Viewer_Model_Type& model, const std::string& line, const std::string& rest,
                               const char* keyword, T& value, T fallback) {
  if (std::string word = orvl::First_Non_Number_Word(rest, orvl::Number_Rule::List_Directed, 1).Word; !word.empty())
    return word;
  T v{};
  if (orvl::List_Read(rest, v) == orvl::Iostat_OK) {
    value = v;
    return {};
  }
  *model.Console << " => Error reading " << keyword << ", line-> " << line << '\n';
  value = fallback;
  return {};
}

/// The word of a line of the block of planes that holds numbers but is no plane: the first
/// three words (the lengths and their angle) and a fourth (the tilt, or the centring letter)
/// that is no number. Empty for a plane and for a line of words (a keyword).
std::string Plane_Line_Fault(const std::string& numbers) {
  std::vector<std::string> words;
  for (std::size_t at = numbers.find_first_not_of(" ,\t"); at != std::string::npos;
       at = numbers.find_first_not_of(" ,\t", at)) {
    const std::size_t end = std::min(numbers.find_first_of(" ,\t", at), numbers.size());
    words.push_back(numbers.substr(at, end - at));
    at = end;
  }
  const auto number = [](const std::string& w) {
    double v = 0.0;
    return orvl::List_Read(w, v) == orvl::Iostat_OK;
  };
  // A line whose words are none of them numbers is a keyword or a text, which ends the block.
  if (std::none_of(words.begin(), words.end(), number)) return {};
  for (std::size_t k = 0; k < std::min<std::size_t>(3, words.size()); ++k)
    if (!number(words[k])) return words[k];
  if (words.size() >= 4 && !number(words[3]) && words[3].size() != 1) return words[3];
  return {};
}

/// Reads plane line `line` as plane number `number`; false when it is not a plane.
/// `previous_ref` is the reference angle of the previous plane line of the block.
bool Read_Plane_Line(const std::string& line, int32_t number, float& previous_ref, ED_Plane& plane,
                     std::string& label) {
  const std::size_t bang = line.find('!');
  const std::string numbers = bang == std::string::npos ? line : line.substr(0, bang);
  float r1 = 0, r2 = 0, r3 = 0, r4 = 0;
  std::string letter;
  char centring = 'P';
  if (orvl::List_Read(numbers, r1, r2, r3, r4, orvl::Fixed(letter, 1)) == orvl::Iostat_OK) {
    centring = letter.empty() ? ' ' : letter[0];
  } else if (r1 = r2 = r3 = r4 = 0; orvl::List_Read(numbers, r1, r2, r3, r4) == orvl::Iostat_OK) {
    centring = 'P';
  } else if (r1 = r2 = r3 = 0; orvl::List_Read(numbers, r1, r2, r3) == orvl::Iostat_OK) {
    r4 = previous_ref + 10.0f;
  } else {
    return false;
  }
  previous_ref = r4;
  plane = ED_Plane{};
  switch (centring) {
    case 'P':
    case 'p':
      plane.U1 = r1;
      plane.U2 = r2;
      plane.Angle = r3;
      break;
    case 'C':
    case 'c':
      plane.U1 = 2.0f * r1;
      plane.U2 = std::sqrt(r1 * r1 + r2 * r2);
      plane.Angle = std::atan(r2 / r1) * Rad_To_Deg;
      centring = 'P';
      break;
    case 'L':
    case 'l':
      plane.U1 = 2.0f * r1;
      plane.U2 = r2;
      plane.Angle = r3;
      centring = 'P';
      break;
    default:
      // An unknown centring: the lengths stay zero and the plane gives no spots.
      break;
  }
  plane.Ref_Angle = r4;
  plane.Centring = centring;
  if (bang != std::string::npos)
    label = orvl::Pad_Text(orvl::Trim_Text(line.substr(bang + 1)), 80);
  else
    label = orvl::Pad_Text(orvl::Fortran_Write("(a,i3)", " Input plane number: ", number), 80);
  return true;
}

/// The planes sorted by increasing u1 module, and the first run of equal u1 by u2.
void Order_Planes(Viewer_Model_Type& model) {
  const int32_t n = model.N_ED_Planes;
  std::vector<float> u1(static_cast<std::size_t>(n)), u2(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) u1[static_cast<std::size_t>(i)] = model.ED_Planes[static_cast<std::size_t>(i)].U1;
  std::vector<int32_t> order;
  orvl::SORT(u1, n, order);
  int32_t run = n;
  if (n >= 2) {
    run = 1;
    while (run < n && std::fabs(u1[static_cast<std::size_t>(order[run] - 1)] -
                                u1[static_cast<std::size_t>(order[run - 1] - 1)]) < 1.0e-5f)
      ++run;
  }
  for (int32_t i = 0; i < run; ++i)
    u2[static_cast<std::size_t>(i)] = model.ED_Planes[static_cast<std::size_t>(order[i] - 1)].U2;
  std::vector<int32_t> in_run;
  orvl::SORT(u2, run, in_run);
  std::vector<int32_t> final_order(order.begin(), order.begin() + n);
  for (int32_t i = 0; i < run; ++i) final_order[static_cast<std::size_t>(i)] = order[in_run[i] - 1];
  const std::array<ED_Plane, Max_ED_Planes> old = model.ED_Planes;
  for (int32_t i = 0; i < n; ++i)
    model.ED_Planes[static_cast<std::size_t>(i)] = old[static_cast<std::size_t>(final_order[i] - 1)];
}

}  // namespace

std::string Read_ED_File(Viewer_Model_Type& model, int32_t unit, const std::string& file) {
  int32_t planes = 0;
  bool in_block = false;
  float previous_ref = -10.0f;
  model.N_ED_Planes = 0;
  std::string raw;
  int32_t number = 0;
  while (orvl::Read_Record(unit, raw) == orvl::Iostat_OK) {
    ++number;
    const std::string line = Prepared_Line(raw);
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    if (in_block) {
      if (const std::string word = Plane_Line_Fault(line.substr(0, line.find('!'))); !word.empty())
        return orvl::Not_A_Number_Text("The plane", word, number, orvl::Trim_Text(file));
      std::string label;
      ED_Plane plane;
      if (Read_Plane_Line(line, planes + 1, previous_ref, plane, label)) {
        model.ED_Planes[static_cast<std::size_t>(planes)] = plane;
        model.ED_Labels[static_cast<std::size_t>(planes)] = label;
        ++planes;
        model.N_ED_Planes = planes;
        if (planes == Max_ED_Planes) in_block = false;
      } else {
        // Not a plane: the line is dropped and the block ends.
        in_block = false;
      }
      continue;
    }
    const std::size_t blank = line.find(' ');
    const std::string keyword = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank);
    std::string bad;
    if (keyword == "max_unindexed") {
      bad = Read_Keyword_Value(model, line, rest, "max_unindexed", model.Max_Unindexed, 0);
    } else if (keyword == "camera_constant") {
      bad = Read_Keyword_Value(model, line, rest, "camera_constant", model.Camera_Constant, 1.0f);
    } else if (keyword == "angular_tolerance") {
      bad = Read_Keyword_Value(model, line, rest, "angular_tolerance", model.Ang_Tol, 3.0f);
    } else if (keyword == "reciprocal_length_tolerance") {
      bad = Read_Keyword_Value(model, line, rest, "reciprocal_length_tolerance", model.Rec_Tol, 0.002f);
    } else if (keyword == "reciprocal_bases") {
      in_block = true;
      planes = 0;
      model.N_ED_Planes = 0;
      previous_ref = -10.0f;
    } else if (keyword == "end_reciprocal_bases") {
      break;
    }
    if (!bad.empty()) return orvl::Not_A_Number_Text(keyword, bad, number, orvl::Trim_Text(file));
  }

  for (int32_t i = 0; i < model.N_ED_Planes; ++i) {
    ED_Plane& p = model.ED_Planes[static_cast<std::size_t>(i)];
    p.U1 *= model.Camera_Constant;
    p.U2 *= model.Camera_Constant;
  }
  Order_Planes(model);
  for (int32_t i = 0; i < model.N_ED_Planes; ++i) model.ED_Planes[static_cast<std::size_t>(i)].State = -1;
  return {};
}

}  // namespace rivelo
