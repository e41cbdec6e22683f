// reflection_files.cpp
// The reflection files of a check: the integrated intensities of a powder pattern, and
// single-crystal intensities in SHELX, free and CIF form; with the two CIF items that the
// preview reads. In a CIF, comments and text fields are no data: no item is looked for in
// them.
#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "library/text/cif_names.hpp"
#include "library/text/cif_numbers.hpp"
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

/// A reading that ends the check with `message`.
Reading_Outcome_Type Refusal(std::string message) {
  Reading_Outcome_Type outcome;
  outcome.Failed = true;
  outcome.Message = std::move(message);
  return outcome;
}

void Keep(Reflection_List_Type& list, const Checker_Reflection_Type& r) {
  list.Ref.push_back(r);
  list.Max_Intensity = std::max(list.Max_Intensity, r.Intensity);
}

Reading_Outcome_Type Read_Powder(const std::vector<std::string>& lines, std::string_view file_name,
                                 Check_Settings_Type& settings, Reflection_List_Type& list) {
  if (lines.empty())
    return Refusal("The file " + std::string(file_name) + " is empty: a title line is expected in line 1");
  settings.Title = orvl::Trim_Text(orvl::Pad_Text(lines[0], Title_Length));
  std::size_t next = 1;
  int32_t n = 0;
  if (!Read_From_Line(lines, next, n))
    return Refusal("Error reading the number of reflections in file " + std::string(file_name) + " (line " +
                      std::to_string(std::max<std::size_t>(next, 2)) + ")");
  if (n < 5) return Refusal(orvl::Trim_Text("The number of reflections read " + orvl::Fortran_Write("(i2)", n) +
                                           " is too low!"));
  std::string row = "h k l I sigma 2theta fwhm";
  for (int32_t i = 1; i <= n; ++i) {
    Checker_Reflection_Type r;
    const std::size_t at = next;
    if (!Read_From_Line(lines, next, r.H[0], r.H[1], r.H[2], r.Intensity, r.Sigma, r.Two_Theta, r.Fwhm)) {
      if (std::string fault = Damaged_Row(lines, at, row, file_name); !fault.empty()) return Refusal(fault);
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
      if (std::string fault = Damaged_Row(lines, i, row, file_name); !fault.empty()) return Refusal(fault);
      return {};
    }
    // A damaged word that the fixed columns still read ("1.64x" cut at its field) is no number.
    if (std::string fault = Damaged_Row(lines, i, row, file_name); !fault.empty()) return Refusal(fault);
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
      if (std::string fault = Damaged_Row(lines, at, row, file_name); !fault.empty()) return Refusal(fault);
      return {};
    }
    row = lines[at];
    Keep(list, r);
  }
}

// ---------------------------------------------------------------------------------------
// The reflection loop of a CIF
// ---------------------------------------------------------------------------------------
constexpr std::string_view Cif_Index_H = "_refln_index_h";
constexpr std::string_view Cif_Index_K = "_refln_index_k";
constexpr std::string_view Cif_Index_L = "_refln_index_l";
constexpr std::string_view Cif_Squared_Meas = "_refln_F_squared_meas";
constexpr std::array<std::string_view, 2> Cif_Cosine_Names = {"_refln_nonius_diffracted_cos_cstar",
                                                              "_nonius_refln_diffracted_cos_cstar"};

/// The reflection loop of the lines: the loop of the first data block that holds
/// "_refln_F_squared_sigma" (the one row of the items of one reflection given as pairs),
/// scanned into `w`; nullptr when none does.
const orvl::CIF_Loop* Reflection_Loop(const std::vector<std::string>& lines, orvl::CIF_Window& w) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  return orvl::Scan_To_Loop_With(views, Cif_Squared_Sigma, w);
}

/// True when the loop is of the direction-cosine form: two lines a reflection.
bool Direction_Cosine_Form(const orvl::CIF_Loop& loop) {
  return std::any_of(Cif_Cosine_Names.begin(), Cif_Cosine_Names.end(),
                     [&](std::string_view name) { return loop.Column(name) >= 0; });
}

/// The values of each reflection of the loop: a row of the loop, or in the direction-cosine
/// form the values of the two lines of the reflection, read as tokens over both. A last row
/// cut short is a row of the values it holds.
std::vector<std::span<const orvl::CIF_Token>> Reflection_Rows(const orvl::CIF_Loop& loop, bool two_lines) {
  std::vector<std::span<const orvl::CIF_Token>> rows;
  const std::span<const orvl::CIF_Token> values = loop.values;
  const std::size_t width = two_lines ? 0 : loop.names.size();
  for (std::size_t i = 0; i < values.size();) {
    std::size_t j = i;
    if (!two_lines) {
      j = std::min(i + width, values.size());
    } else {
      for (int32_t lines = 0; lines < 2 && j < values.size(); ++lines)
        for (const int32_t line = values[j].line; j < values.size() && values[j].line == line;) ++j;
    }
    rows.push_back(values.subspan(i, j - i));
    i = j;
  }
  return rows;
}

/// Reads one reflection from the values of its row by the columns h, k, l, F squared and
/// its sigma; `unknown` is true when F squared or its sigma is "?" or ".". The refusal of a
/// row that cannot be read, naming the word, the line and the file; empty when it reads.
std::string Read_Reflection_Row(std::span<const orvl::CIF_Token> row, const std::array<int32_t, 5>& column,
                                std::string_view file_name, Checker_Reflection_Type& r, bool& unknown) {
  unknown = false;
  for (std::size_t c = 0; c < column.size(); ++c) {
    if (static_cast<std::size_t>(column[c]) >= row.size())
      return "The reflection at line " + std::to_string(row.empty() ? 0 : row.front().line) + " of " +
             std::string(file_name) + " gives " + std::to_string(row.size()) + " values, fewer than the loop's names";
    const orvl::CIF_Token& value = row[static_cast<std::size_t>(column[c])];
    if (c < 3) {
      const std::optional<int32_t> index = orvl::Read_CIF_Integer(value.text);
      if (!index) return orvl::Not_A_Number_Text("The index", value.text, value.line, file_name);
      r.H[c] = *index;
      continue;
    }
    const orvl::CIF_Number_Type number = orvl::Read_CIF_Number(value.text);
    if (number.Kind == orvl::CIF_Number_Kind::Default) {
      unknown = true;
      continue;
    }
    if (!number.Is_Number())
      return orvl::Not_A_Number_Text(c == 3 ? "F squared" : "Its sigma", value.text, value.line, file_name);
    (c == 3 ? r.Intensity : r.Sigma) = number.Value;
  }
  return {};
}

/// A CIF file: the reflection loop read by its item names, as CIF lays it out (tokens, the
/// columns in any order, comments, text fields, further columns such as a status); a row
/// 0 0 0 ends the list. A file without the loop, a loop without the columns needed, and a
/// loop whose rows give no reflection are refused naming the file and the line.
Reading_Outcome_Type Read_Cif(const std::vector<std::string>& lines, std::string_view file_name,
                              Reflection_List_Type& list) {
  orvl::CIF_Window w;
  const orvl::CIF_Loop* loop = Reflection_Loop(lines, w);
  if (!loop)
    return Refusal("The file " + std::string(file_name) + " holds no reflection loop (no " +
                      std::string(Cif_Squared_Sigma) + "): no reflection is read");
  const std::string where = " (loop of line " + std::to_string(loop->line) + " of " + std::string(file_name) + ")";
  const std::array<std::string_view, 5> names = {Cif_Index_H, Cif_Index_K, Cif_Index_L, Cif_Squared_Meas,
                                                 Cif_Squared_Sigma};
  std::array<int32_t, 5> column{};
  for (std::size_t c = 0; c < names.size(); ++c) {
    column[c] = loop->Column(names[c]);
    if (column[c] < 0) return Refusal("The reflection loop gives no " + std::string(names[c]) + where);
  }
  if (w.open_text_field > 0)
    return Refusal("Line " + std::to_string(w.open_text_field) + " of " + std::string(file_name) +
                      " opens a text field that is never closed");
  const bool two_lines = Direction_Cosine_Form(*loop);
  if (!two_lines && loop->incomplete_row > 0)
    return Refusal("The reflection at line " + std::to_string(loop->incomplete_row) + " of " + std::string(file_name) +
                      " gives fewer values than the loop's names");
  Reading_Outcome_Type outcome;
  std::size_t unknown_rows = 0;
  int32_t first_unknown = 0;
  for (const std::span<const orvl::CIF_Token> row : Reflection_Rows(*loop, two_lines)) {
    Checker_Reflection_Type r;
    bool unknown = false;
    if (std::string fault = Read_Reflection_Row(row, column, file_name, r, unknown); !fault.empty())
      return Refusal(fault);
    if (r.H[0] == 0 && r.H[1] == 0 && r.H[2] == 0) break;
    if (two_lines && row.front().line == row.back().line)
      return Refusal("The reflection at line " + std::to_string(row.front().line) + " of " + std::string(file_name) +
                        " has no second line (the loop gives direction cosines: two lines a reflection)");
    if (unknown) {
      if (unknown_rows++ == 0) first_unknown = row.front().line;
      continue;
    }
    Keep(list, r);
  }
  if (unknown_rows > 0)
    outcome.Notes.push_back(" => " + std::to_string(unknown_rows) + " reflection" + (unknown_rows == 1 ? "" : "s") +
                            " of " + std::string(file_name) + " (the first at line " + std::to_string(first_unknown) +
                            ") give F squared or its sigma as ? or . and are left out");
  if (list.Ref.empty())
    return Refusal("The reflection loop gives no reflection" + where +
                      (loop->values.empty() ? ": it has no rows" : std::string()));
  return outcome;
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
  orvl::CIF_Window w;
  const orvl::CIF_Loop* loop = Reflection_Loop(lines, w);
  if (!loop) return place;
  place.Direction_Cosines = Direction_Cosine_Form(*loop);
  // The line after the loop's names: the line of its first value, or of the token after them.
  if (!loop->values.empty()) place.First_Data_Line = static_cast<std::size_t>(loop->values.front().line - 1);
  else if (!loop->names.empty()) place.First_Data_Line = static_cast<std::size_t>(loop->names.back().line);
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
