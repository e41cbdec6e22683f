// text_utilities_keywords.cpp
// Files loaded as arrays of lines, and the keyword readers that take the text,
// numbers or value(std) words following a keyword in a block of those lines.
#include <algorithm>
#include <filesystem>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_range.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/text_utilities_internal.hpp"

namespace orvl {


namespace {

// ----------------------------------------------------------------------------
// Keyword search
// ----------------------------------------------------------------------------
struct Keyword_Hit {
  bool found = false;
  int32_t line_number = 0;
  std::string rest;  // what follows the word that holds the keyword, left-adjusted
};

/// Where the lower-case `key` stands in the line left-adjusted, case aside: the first
/// place before the end of the line, the blanks that pad a fixed-length line letting a
/// keyword with trailing blanks match at its end. npos for a blank or comment line, or
/// when the key is not there. Reads the line in place.
std::size_t Keyword_Place(std::string_view raw, std::string_view key, char comment) {
  std::size_t lead = 0;
  while (lead < raw.size() && raw[lead] == ' ') ++lead;
  const std::string_view body = raw.substr(lead, Len_Trim(raw) > lead ? Len_Trim(raw) - lead : 0);
  if (body.empty() || body[0] == '!' || body[0] == comment) return std::string_view::npos;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Beyond the body the left-adjusted, padded line holds only blanks.
  const auto at = [&](std::size_t q) { return q < body.size() ? lower(body[q]) : ' '; };
  // The key begins with no blank, so it begins within the body.
  const char first = key[0];
  const char first_upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  for (std::size_t p = 0; p < body.size(); ++p) {
    // A key that begins with no letter ("_cell") is looked for at the speed of a character search.
    if (first == first_upper) {
      p = body.find(first, p);
      if (p == std::string_view::npos) break;
    } else if (body[p] != first && body[p] != first_upper) {
      continue;
    }
    std::size_t j = 1;
    while (j < key.size() && at(p + j) == key[j]) ++j;
    if (j == key.size()) return p;
  }
  return std::string_view::npos;
}

Keyword_Hit Find_Keyword(const std::vector<std::string>& lines, int32_t first, int32_t last,
                         std::string_view keyword, char comment) {
  Keyword_Hit hit;
  // The keyword is sought with the whole length it is given, trailing blanks included.
  const std::string key = Lower_Case(Adjust_Left(keyword));
  if (Len_Trim(key) == 0) return hit;
  const Line_Range range(lines, first, last);
  for (int32_t i : range.Numbers()) {
    const std::string& raw = range[i];
    const std::size_t at = Keyword_Place(raw, key, comment);
    if (at == std::string::npos) continue;
    const std::string line = Adjust_Left(raw);
    hit.found = true;
    hit.line_number = i;
    hit.rest = line.substr(at);
    Cut_First_Word(hit.rest);
    hit.rest = Trim_Text(hit.rest);
    return hit;
  }
  return hit;
}

/// Zeroes the count and every element of the two number arrays of a keyword reader.
template <class A, class B>
void Clear_Numbers(std::vector<A>& a, std::vector<B>& b, int32_t& count) {
  count = 0;
  std::fill(a.begin(), a.end(), A{});
  std::fill(b.begin(), b.end(), B{});
}

// ----------------------------------------------------------------------------
// Files of lines
// ----------------------------------------------------------------------------
constexpr std::size_t Count_Buffer_Length = 256;

/// The unit on which a file is read: the one it is connected to (rewound), or a free one
/// on which this routine opens it. Returns -1 when it cannot be read.
struct File_Reader {
  int32_t unit = -1;
  bool opened_here = false;
};

/// The file connected to a unit for reading (the unit it is on, rewound, or a free one); a
/// unit of -1 when it cannot be, `failed` then the message of a file there that could not
/// be read ("" for one that could not be opened).
File_Reader Connect_For_Reading(const std::string& filename, std::string& failed) {
  File_Reader r;
  failed.clear();
  int32_t unit = Unit_Of_File(filename);
  if (unit >= 0) {
    Rewind_Unit(unit);
    r.unit = unit;
    return r;
  }
  Find_Free_Unit(unit);
  if (unit < 0) return r;
  if (const int ios = Open_Unit(unit, filename, Unit_Status::Old, Unit_Action::Read, Unit_Position::Rewind);
      ios != Iostat_OK) {
    failed = Open_Failure_Text(ios, "");
    return r;
  }
  r.unit = unit;
  r.opened_here = true;
  return r;
}

bool File_Exists(const std::string& filename) {
  std::error_code ec;
  return std::filesystem::is_regular_file(filename, ec);
}

void Count_Lines(const std::string& filename, int32_t& n, const std::string_view* end_text) {
  Clear_Text_Error();
  n = 0;
  if (!File_Exists(filename)) return;
  std::string failed;
  const File_Reader f = Connect_For_Reading(filename, failed);
  if (f.unit < 0) {
    if (!failed.empty()) Set_Text_Error(failed);
    return;
  }
  const std::string end = end_text ? Upper_Case(Trim_Text(*end_text)) : std::string();
  std::string record;
  int ios = Iostat_OK;
  while ((ios = Read_Record(f.unit, record)) == Iostat_OK) {
    if (end_text) {
      record = Upper_Case(Adjust_Left(Pad_Text(record, Count_Buffer_Length)));
      if (record.compare(0, end.size(), end) == 0) break;
    }
    ++n;
  }
  // A read that failed ends no count: the file has more lines than were read.
  if (ios == Iostat_System) {
    n = 0;
    Set_Text_Error(Fortran_Io_Message());
  }
  if (f.opened_here)
    Close_Unit(f.unit);
  else
    Rewind_Unit(f.unit);
}

}  // namespace

void Count_File_Lines(const std::string& filename, int32_t& n) { Count_Lines(filename, n, nullptr); }

void Count_File_Lines(const std::string& filename, int32_t& n, std::string_view end_text) {
  Count_Lines(filename, n, &end_text);
}

void Read_File_Lines(const std::string& filename, int32_t n, std::vector<std::string>& lines) {
  Clear_Text_Error();
  const std::string name = Trim_Text(filename);
  if (const std::string problem = Input_File_Problem(filename); !problem.empty()) {
    Set_Text_Error(problem == Missing_Input_Text ? "The file" + name + " does not exist "
                                                 : "The file " + name + " cannot be read: " + problem);
    return;
  }
  std::string failed;
  const File_Reader f = Connect_For_Reading(filename, failed);
  if (f.unit < 0) {
    Set_Text_Error(!failed.empty() ? failed : "The file" + name + " cannot be opened for reading");
    return;
  }
  if (n > 0 && lines.size() < static_cast<std::size_t>(n)) lines.resize(static_cast<std::size_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    std::string& line = lines[text_internal::Index_Of_Number(i)];
    const int ios = Read_Record(f.unit, line);
    if (ios != Iostat_OK) {
      // Lines the file does not have stay blank.
      for (int32_t j = i; j <= n; ++j) lines[text_internal::Index_Of_Number(j)].clear();
      Set_Text_Error(ios == Iostat_End      ? "The file" + name + " ends after line " + std::to_string(i - 1)
                     : ios == Iostat_System ? Fortran_Io_Message()
                                            : "The file" + name + " cannot be read at line " + std::to_string(i));
      break;
    }
  }
  if (f.opened_here) Close_Unit(f.unit);
}

// ----------------------------------------------------------------------------
// Keyword readers
// ----------------------------------------------------------------------------
void Read_Keyword_Text(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                       std::string_view keyword, std::string& text, char comment) {
  text.clear();
  const Keyword_Hit hit = Find_Keyword(lines, first, last, keyword, comment);
  if (!hit.found) return;
  text = hit.rest;
  first = hit.line_number;
}

void Read_Keyword_Text_Values(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                              std::string_view keyword, std::string& text, char comment) {
  Read_Keyword_Text(lines, first, last, keyword, text, comment);
}

void Read_Keyword_Text_Values(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                              std::string_view keyword, std::string& text, std::vector<float>& vet,
                              std::vector<int32_t>& ivet, int32_t& iv, char comment) {
  text.clear();
  Clear_Numbers(vet, ivet, iv);
  const Keyword_Hit hit = Find_Keyword(lines, first, last, keyword, comment);
  if (!hit.found) return;
  text = hit.rest;
  first = hit.line_number;
  // The error state is left as GETNUM leaves it: a rest that begins with a word (a
  // title, a symbol) sets it, which callers that want the text ignore.
  if (!hit.rest.empty()) GETNUM(hit.rest, vet, ivet, iv);
  if (iv == 0) Clear_Numbers(vet, ivet, iv);
}

void Read_Keyword_Values(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                         std::string_view keyword, std::vector<float>& vet, std::vector<int32_t>& ivet,
                         int32_t& iv, char comment, std::string& text) {
  text.clear();
  Clear_Numbers(vet, ivet, iv);
  const Keyword_Hit hit = Find_Keyword(lines, first, last, keyword, comment);
  if (!hit.found) return;
  GETNUM(hit.rest, vet, ivet, iv);
  text = hit.rest;
  if (!Text_Error()) first = hit.line_number;
}

void Read_Keyword_Values(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                         std::string_view keyword, std::vector<float>& vet, std::vector<int32_t>& ivet,
                         int32_t& iv, char comment) {
  std::string text;
  Read_Keyword_Values(lines, first, last, keyword, vet, ivet, iv, comment, text);
}

int32_t Find_Keyword_Line(const std::vector<std::string>& lines, int32_t first, int32_t last,
                          std::string_view keyword, char comment) {
  return Find_Keyword(lines, first, last, keyword, comment).line_number;
}

void Read_Keyword_Values_Std(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                             std::string_view keyword, std::vector<float>& vet1, std::vector<float>& vet2,
                             int32_t& iv, char comment) {
  Clear_Numbers(vet1, vet2, iv);
  const Keyword_Hit hit = Find_Keyword(lines, first, last, keyword, comment);
  if (!hit.found) return;
  Get_Values_With_Std(hit.rest, vet1, vet2, iv);
  if (!Text_Error()) first = hit.line_number;
}

std::vector<std::string> Lines_Opened_By(const std::vector<std::string>& lines, std::string_view keyword) {
  const std::string key = Lower_Case(Strip_Text(keyword));
  std::vector<std::string> opened(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t lead = line.find_first_not_of(' ');
    if (lead == std::string_view::npos || line.size() - lead < key.size()) continue;
    if (Lower_Case(line.substr(lead, key.size())) == key) opened[i] = lines[i];
  }
  return opened;
}

}  // namespace orvl
