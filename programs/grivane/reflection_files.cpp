// reflection_files.cpp
// The reflection files of a check: the integrated intensities of a powder pattern, and
// single-crystal intensities in SHELX, free and CIF form; with the two CIF items that the
// preview reads. In a CIF, comments and text fields are no data: no item is looked for in
// them.
#include <algorithm>

#include "library/text/cif_names.hpp"
#include "library/text/cif_tokens.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/grivane/grivane.hpp"

namespace gv {
namespace {

constexpr std::size_t Cif_Value_Length = 64;
constexpr std::string_view Cif_Squared_Sigma = "_refln_F_squared_sigma";
constexpr std::string_view Cif_Wavelength = "_diffrn_radiation_wavelength";
constexpr std::string_view Cif_Cell_Setting = "_symmetry_cell_setting";

/// Serves the lines of a file from `next` on to a list-directed read that goes on over
/// several lines; `next` ends past the last line the read took.
orvl::Record_Source Lines_From(const std::vector<std::string>& lines, std::size_t& next) {
  return [&lines, &next](std::string& record) {
    if (next >= lines.size()) return false;
    record = lines[next++];
    return true;
  };
}

/// List-directed read of `targets` starting on line `next`, which moves past the lines read.
template <class... A>
bool Read_From_Line(const std::vector<std::string>& lines, std::size_t& next, A&... targets) {
  if (next >= lines.size()) return false;
  const std::string& first = lines[next++];
  auto t = orvl::Fortran_Targets(targets...);
  return orvl::List_Read_Targets(first, t, Lines_From(lines, next)) == orvl::Iostat_OK;
}

/// The refusal of the row at lines[at] when it is a row of reflection numbers with one word
/// that is no number ("674.02x", "0.9.5", "abc"): as many words as `row`, a row read before
/// (or, for the first, a row of as many numbers), every other one a number. Empty for a line
/// that ends the list (a blank, a text, a row of another length).
std::string Damaged_Row(const std::vector<std::string>& lines, std::size_t at, std::string_view row,
                        std::string_view file_name) {
  if (at >= lines.size()) return {};
  const std::string word = orvl::Damaged_Row_Word(lines[at], row, orvl::Between_Rows::Text);
  if (word.empty()) return {};
  return orvl::Not_A_Number_Text("The reflection", word, static_cast<int64_t>(at + 1), file_name);
}

void Keep(Reflection_List_Type& list, const Checker_Reflection_Type& r) {
  list.Ref.push_back(r);
  list.Max_Intensity = std::max(list.Max_Intensity, r.Intensity);
}

Reading_Outcome_Type Read_Powder(const std::vector<std::string>& lines, std::string_view file_name,
                                 Check_Settings_Type& settings, Reflection_List_Type& list) {
  if (lines.empty())
    return {true, "The file " + std::string(file_name) + " is empty: a title line is expected in line 1"};
  settings.Title = orvl::Trim_Text(orvl::Pad_Text(lines[0], Title_Length));
  std::size_t next = 1;
  int32_t n = 0;
  if (!Read_From_Line(lines, next, n))
    return {true, "Error reading the number of reflections in file " + std::string(file_name) + " (line " +
                      std::to_string(std::max<std::size_t>(next, 2)) + ")"};
  if (n < 5) return {true, orvl::Trim_Text("The number of reflections read " + orvl::Fortran_Write("(i2)", n) +
                                           " is too low!")};
  std::string row = "h k l I sigma 2theta fwhm";
  for (int32_t i = 1; i <= n; ++i) {
    Checker_Reflection_Type r;
    const std::size_t at = next;
    if (!Read_From_Line(lines, next, r.H[0], r.H[1], r.H[2], r.Intensity, r.Sigma, r.Two_Theta, r.Fwhm)) {
      if (std::string fault = Damaged_Row(lines, at, row, file_name); !fault.empty()) return {true, fault};
      break;
    }
    row = lines[at];
    list.Max_Intensity = std::max(list.Max_Intensity, r.Intensity);
    if (r.Two_Theta > settings.Max_Angle + settings.Fwhm_Factor * r.Fwhm) break;
    list.Ref.push_back(r);
  }
  return {};
}

// A row of reflections that cannot be read ends the list, as the line after the last one
// does; a row with one damaged number among them is refused.
Reading_Outcome_Type Read_Shelx(const std::vector<std::string>& lines, std::string_view file_name,
                                Reflection_List_Type& list) {
  std::string row = "h k l I sigma";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Checker_Reflection_Type r;
    if (orvl::Fortran_Read_Whole(lines[i], "(3i4,2f8.2)", r.H[0], r.H[1], r.H[2], r.Intensity, r.Sigma) != orvl::Iostat_OK) {
      if (std::string fault = Damaged_Row(lines, i, row, file_name); !fault.empty()) return {true, fault};
      return {};
    }
    // A damaged word that the fixed columns still read ("1.64x" cut at its field) is no number.
    if (std::string fault = Damaged_Row(lines, i, row, file_name); !fault.empty()) return {true, fault};
    row = lines[i];
    Keep(list, r);
  }
  return {};
}

Reading_Outcome_Type Read_Free(const std::vector<std::string>& lines, std::string_view file_name,
                               Reflection_List_Type& list) {
  std::size_t next = 0;
  std::string row = "h k l I sigma";
  for (;;) {
    Checker_Reflection_Type r;
    const std::size_t at = next;
    if (!Read_From_Line(lines, next, r.H[0], r.H[1], r.H[2], r.Intensity, r.Sigma)) {
      if (std::string fault = Damaged_Row(lines, at, row, file_name); !fault.empty()) return {true, fault};
      return {};
    }
    row = lines[at];
    Keep(list, r);
  }
}

Reading_Outcome_Type Read_Cif(const std::vector<std::string>& lines, std::string_view file_name,
                              Reflection_List_Type& list) {
  const Cif_Reflections_Place_Type place = Locate_CIF_Reflections(lines);
  const std::string_view format = place.Direction_Cosines ? "(i4,2i5,2f9.5)" : "(i4,2i5,2f9.2)";
  const std::size_t step = place.Direction_Cosines ? 2 : 1;
  std::string row = "h k l I sigma";
  for (std::size_t i = place.First_Data_Line; i < lines.size(); i += step) {
    Checker_Reflection_Type r;
    if (orvl::Fortran_Read_Whole(lines[i], format, r.H[0], r.H[1], r.H[2], r.Intensity, r.Sigma) != orvl::Iostat_OK) {
      if (std::string fault = Damaged_Row(lines, i, row, file_name); !fault.empty()) return {true, fault};
      return {};
    }
    if (std::string fault = Damaged_Row(lines, i, row, file_name); !fault.empty()) return {true, fault};
    if (r.H[0] == 0 && r.H[1] == 0 && r.H[2] == 0) return {};
    // The second line of the direction-cosine form must be there.
    if (place.Direction_Cosines && i + 1 >= lines.size()) return {};
    row = lines[i];
    Keep(list, r);
  }
  return {};
}

/// The data of each line of a CIF as the item searches read them, left-adjusted: none for a
/// line of a text field, the line without its comment otherwise.
std::vector<std::string> Data_Lines(const std::vector<std::string>& lines) {
  std::vector<std::string> data(lines.size());
  orvl::CIF_Text_Fields fields;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (fields.Next(lines[i]) == orvl::CIF_Text_Fields::Kind::Data) data[i] = orvl::CIF_Line_Data(lines[i]);
  return data;
}

/// The value of the item whose name ends where `rest` begins, on data line `at`: what follows
/// on the line up to a further item, or alone on the next data line.
std::string_view Item_Value_Text(const std::vector<std::string>& data, std::size_t at, std::string_view rest) {
  const std::string_view value = orvl::CIF_Value_Text(rest);
  if (!value.empty()) return value;
  for (std::size_t j = at + 1; j < data.size(); ++j) {
    if (data[j].empty()) continue;
    return orvl::CIF_Begins_Item(data[j]) ? std::string_view() : orvl::CIF_Value_Text(data[j]);
  }
  return {};
}

/// A CIF value as the item readers take it: blank or "?" is no value; single quotes
/// around it are removed.
bool Cif_Value(std::string_view text, std::string& value) {
  std::string v = orvl::Strip_Text(orvl::Pad_Text(orvl::Adjust_Left(text), Cif_Value_Length));
  if (v.empty() || v[0] == '?') return false;
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
  value = v;
  return true;
}

/// The first word of a free-format value (blanks and commas separate words).
std::string First_Free_Word(std::string_view text) {
  const std::size_t b = text.find_first_not_of(" ,");
  if (b == std::string_view::npos) return {};
  const std::size_t e = text.find_first_of(" ,", b);
  return std::string(text.substr(b, std::min(e, text.size()) - b)).substr(0, Cif_Value_Length);
}

void Read_Cif_Wavelength(const std::vector<std::string>& lines, std::string& value) {
  value.clear();
  // The items as CIF lays them out: several on a line, a value on a later line or in a text
  // field, none in a comment or a text field.
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  orvl::CIF_Window w;
  orvl::Scan_CIF_Window(views, 1, static_cast<int32_t>(views.size()), w);
  for (std::size_t k = 0; k < w.items.size(); ++k)
    if (orvl::Same_CIF_Item(w.Item_Name(k), Cif_Wavelength)) {
      // A text field gives its first line that holds text.
      std::string_view text = w.Item_Value(k).text;
      text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
      if (!Cif_Value(text.substr(0, text.find_first_of("\r\n")), value)) value.clear();
      return;
    }
  // The item heads a column of a loop: its value is the loop's first row's.
  if (const orvl::CIF_Loop* loop = orvl::CIF_Loop_With(w, Cif_Wavelength); loop && loop->Rows() > 0)
    value = First_Free_Word(loop->Value(0, loop->Column(Cif_Wavelength)));
}

}  // namespace

bool Read_Text_Lines(const std::string& path, std::vector<std::string>& lines) {
  // As every text file of the suite is read: a byte-order mark before the first line (the
  // title of a powder file, the first keyword of an instruction file) is nothing.
  return orvl::Read_Text_File(path, lines);
}

Reading_Outcome_Type Read_Reflection_Lines(const std::vector<std::string>& lines, std::string_view file_name,
                                           Check_Settings_Type& settings, Reflection_List_Type& list) {
  list = Reflection_List_Type{};
  list.Ref.reserve(std::max<std::size_t>(lines.size() + 1, 100));
  if (settings.Powder_Data) return Read_Powder(lines, file_name, settings, list);
  switch (settings.Hkl_Format) {
    case 1: return Read_Free(lines, file_name, list);
    case 2: return Read_Cif(lines, file_name, list);
    default: return Read_Shelx(lines, file_name, list);
  }
}

Cif_Reflections_Place_Type Locate_CIF_Reflections(const std::vector<std::string>& lines) {
  Cif_Reflections_Place_Type place;
  place.First_Data_Line = lines.size();
  const std::vector<std::string> data = Data_Lines(lines);
  std::size_t i = 0;
  while (i < data.size() && !orvl::CIF_Name_Begins(data[i], Cif_Squared_Sigma)) ++i;
  if (i == lines.size()) return place;
  for (++i; i < lines.size() && !lines[i].empty() && lines[i][0] == '_'; ++i) {
    const std::string item = orvl::Trim_Text(orvl::Pad_Text(lines[i], 128));
    if (orvl::Same_CIF_Name(item, "_refln_nonius_diffracted_cos_cstar") ||
        orvl::Same_CIF_Name(item, "_nonius_refln_diffracted_cos_cstar"))
      place.Direction_Cosines = true;
  }
  place.First_Data_Line = i;
  return place;
}

void Read_CIF_Item(const std::vector<std::string>& lines, std::string_view kind, std::string& value) {
  const std::string k = orvl::Lower_Case(orvl::Strip_Text(kind));
  if (k == "wave") {
    Read_Cif_Wavelength(lines, value);
  } else if (k == "symmetry") {
    value.clear();
    const std::vector<std::string> data = Data_Lines(lines);
    for (std::size_t i = 0; i < data.size(); ++i) {
      if (!orvl::CIF_Name_Begins(data[i], Cif_Cell_Setting)) continue;
      if (!Cif_Value(Item_Value_Text(data, i, std::string_view(data[i]).substr(Cif_Cell_Setting.size())), value))
        value.clear();
      return;
    }
  }
}

bool Read_CIF_Item_Value(const std::vector<std::string>& lines, std::string_view item, std::string& value) {
  const std::string name = orvl::Strip_Text(item);
  const std::vector<std::string> data = Data_Lines(lines);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (name.empty() || !orvl::CIF_Name_Begins(data[i], name)) continue;
    return Cif_Value(Item_Value_Text(data, i, std::string_view(data[i]).substr(name.size())), value);
  }
  return false;
}

}  // namespace gv
