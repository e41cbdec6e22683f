// instrument_calibrations.cpp
// Detector calibration files of the powder instruments Abrel, Cadro, Eskor and
// Dovex: positions, efficiencies and used points of every detector.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

// Reads a detector calibration file into one record: positions, efficiencies and active points,
// the two tables indexed by point and then detector. Read_Calibration_File picks the reader from
// the instrument name. Three readers load the file as a list of lines, while the Dovex reader
// takes records from an open unit. Each sizes the record with defaults first and then overwrites
// what the file supplies, so values the file may omit keep their default. Failures are reported
// through the shared instrument error state, not a return value, so callers must test that state
// before using the record.
constexpr std::size_t Calibration_Line_Length = 512;
constexpr int32_t Cadro_Detectors = 128;
constexpr int32_t Cadro_Points = 128;
constexpr std::size_t Max_Numbers_Per_Line = 6;  // Cadro and Eskor lines
constexpr int32_t Abrel_Detectors = 25;
constexpr int32_t Eskor_Detectors = 9;
constexpr int32_t Eskor_Points = 64;

void Clear_Calibration(Detector_Calibration_Type& c) { c = Detector_Calibration_Type{}; }

// The fixed sizes of an instrument, every point with efficiency 1.
void Size_Calibration(Detector_Calibration_Type& c, std::string_view name, int32_t detectors, int32_t points,
                      bool active) {
  c.cal_instrument = Pad_Text(name, 12);
  c.num_detectors = detectors;
  c.num_points = points;
  // The outer index is the point and the inner one the detector: Cadro gets 128 rows of 128, Eskor
  // 64 rows of 9 and Abrel a single row of 25.
  const auto d = static_cast<std::size_t>(detectors), p = static_cast<std::size_t>(points);
  c.det_position.assign(d, 0.0f);
  c.efficiency.assign(p, std::vector<float>(d, 1.0f));
  c.active.assign(p, std::vector<bool>(d, active));
}

// Empties the three tables but leaves the instrument name and both counts as they were, so after a
// failed read the counts do not tell the table lengths.
void Release_Tables(Detector_Calibration_Type& c) {
  c.det_position.clear();
  c.efficiency.clear();
  c.active.clear();
}

// Switches off points whose efficiency is below zero; the negative value itself stays in the
// table, and a zero leaves the point as it was. It has to run after the efficiencies are stored,
// and for Cadro after the zones, which would otherwise switch such points on again.
void Deactivate_Negative(Detector_Calibration_Type& c) {
  for (std::size_t p = 0; p < c.efficiency.size(); ++p)
    for (std::size_t d = 0; d < c.efficiency[p].size(); ++d)
      if (c.efficiency[p][d] < 0.0f) c.active[p][d] = false;
}

// The numbers of a line; false when a word is not a number.
bool Line_Numbers(std::string_view line, std::vector<float>& values, std::vector<int32_t>& ints, int32_t& count) {
  GETNUM(line, values, ints, count);
  // GETNUM reports a bad word through the text error state. The count is then zeroed, so numbers
  // parsed before the bad word are not taken for a valid line.
  if (Text_Error()) {
    count = 0;
    return false;
  }
  return true;
}

// The lines of a line-based calibration file, cut at 512; false for a missing or empty file.
bool Calibration_Lines(const std::string& file_name, std::vector<std::string>& lines) {
  int32_t n = 0;
  Count_File_Lines(file_name, n);
  if (n <= 0) return false;
  Read_File_Lines(file_name, n, lines);
  if (Text_Error()) return false;
  lines.resize(static_cast<std::size_t>(n));
  for (auto& l : lines)
    if (l.size() > Calibration_Line_Length) l.resize(Calibration_Line_Length);
  return true;
}

// The start of the line-based readers: the record and the error state cleared,
// the lines of the file read; false (error state set) for a missing or empty file.
bool Start_Line_Reader(const std::string& file_name, std::string_view instrument, Detector_Calibration_Type& c,
                       std::vector<std::string>& lines) {
  Clear_Calibration(c);
  Clear_Instrument_Error();
  if (Calibration_Lines(file_name, lines)) return true;
  Set_Instrument_Error(" Problems reading Calibration File for " + std::string(instrument) + " Instrument");
  return false;
}

// Index of the line after the first one that holds `keyword`; none when absent.
std::optional<std::size_t> Block_Start(const std::vector<std::string>& lines, std::string_view keyword) {
  // The match is case-sensitive, may fall anywhere in a line, and the first one wins. A keyword on
  // the last line gives an index equal to the number of lines; the callers' loops then do not run
  // and the defaults stay.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(keyword) != std::string::npos) return i + 1;
  return std::nullopt;
}

// Returns false in every case, so a step can set the error, drop the partly filled tables and stop
// in one return statement.
bool Fail_Cadro(Detector_Calibration_Type& c, std::string_view what) {
  Set_Instrument_Error(std::string(" Problems reading ") + std::string(what) + " for Detectors in Cadro Instrument");
  Release_Tables(c);
  return false;
}

bool Cadro_Angles(const std::vector<std::string>& lines, Detector_Calibration_Type& c) {
  const auto start = Block_Start(lines, "angles");
  if (!start) return Fail_Cadro(c, "Angles positions");
  std::vector<float> v;
  std::vector<int32_t> iv;
  std::size_t stored = 0;
  // Values must follow the keyword line directly, since a line without numbers is an error here.
  // Lines may hold one to six values: with 126 stored, a line of two completes the 128, while a
  // line of three is refused. If the text ends early, the remaining positions stay 0.
  for (std::size_t i = *start; i < lines.size() && stored < Cadro_Detectors; ++i) {
    int32_t n = 0;
    if (!Line_Numbers(lines[i], v, iv, n) || n <= 0) return Fail_Cadro(c, "Angles positions");
    const auto count = static_cast<std::size_t>(n);
    // A line of more than six values, or one carrying the count past 128, cannot be stored.
    if (count > Max_Numbers_Per_Line || stored + count > Cadro_Detectors) return Fail_Cadro(c, "Angles positions");
    std::copy_n(v.begin(), count, c.det_position.begin() + static_cast<std::ptrdiff_t>(stored));
    stored += count;
  }
  return true;
}

bool Cadro_Zones(const std::vector<std::string>& lines, Detector_Calibration_Type& c) {
  const auto start = Block_Start(lines, "zones");
  if (!start) return Fail_Cadro(c, "Zones values");
  std::vector<float> v;
  std::vector<int32_t> iv;
  // Line m of the block serves two neighbouring detectors, columns 2m and 2m+1, so 64 lines cover
  // all 128.
  for (std::size_t m = 0; m < Cadro_Detectors / 2 && *start + m < lines.size(); ++m) {
    int32_t n = 0;
    const bool read = Line_Numbers(lines[*start + m], v, iv, n);
    bool integral = read && n == 4;
    // The real and integer readings must agree, which refuses a bound such as 5.5.
    for (int32_t k = 0; integral && k < 4; ++k) integral = v[k] == static_cast<float>(iv[k]);
    if (!integral || iv[0] < 1 || iv[1] > 128 || iv[2] < 129 || iv[3] > 256) return Fail_Cadro(c, "active zones");
    for (int32_t p = iv[0]; p <= iv[1]; ++p) c.active[static_cast<std::size_t>(p - 1)][2 * m] = true;
    // The second pair of bounds lies in 129 to 256 and is mirrored onto cells 1 to 128. For a line
    // "5 120 140 250" the first detector gets cells 5 to 120 and the second gets 257-250=7 to
    // 257-140=117. The range test above keeps both loops inside the table.
    for (int32_t p = 257 - iv[3]; p <= 257 - iv[2]; ++p) c.active[static_cast<std::size_t>(p - 1)][2 * m + 1] = true;
  }
  return true;
}

bool Cadro_Efficiencies(const std::vector<std::string>& lines, Detector_Calibration_Type& c) {
  const auto start = Block_Start(lines, "efficiencies");
  if (!start) return Fail_Cadro(c, "Efficiencies values");
  std::vector<float> v, buffer;
  std::vector<int32_t> iv;
  std::size_t d = 0;
  for (std::size_t i = *start; i < lines.size() && d < Cadro_Detectors; ++i) {
    int32_t n = 0;
    if (!Line_Numbers(lines[i], v, iv, n) || (n != 6 && n != 2)) return Fail_Cadro(c, "Efficiencies values");
    // A detector holds 128 cells: a block running past them cannot be stored.
    if (buffer.size() + static_cast<std::size_t>(n) > Cadro_Points) return Fail_Cadro(c, "Efficiencies values");
    buffer.insert(buffer.end(), v.begin(), v.begin() + n);
    // A line of two values closes the block of a detector. A full block is 21 lines of six and one
    // of two, 21*6+2=128; values reach the table only at this closing line.
    if (n == 2) {
      // Odd detectors (from 1) run in cell order, even ones the other way; cells
      // the block gives no value keep their efficiency of 1.
      for (std::size_t k = 0; k < Cadro_Points; ++k) {
        // For the second detector (d=1), cell index 127 takes the first value and index 0 the
        // last. A short block of 8 values therefore fills indices 127 down to 120 there, but 0 to
        // 7 for the first detector.
        const std::size_t b = (d % 2 == 0) ? k : Cadro_Points - 1 - k;
        if (b < buffer.size()) c.efficiency[k][d] = buffer[b];
      }
      buffer.clear();
      ++d;
    }
  }
  return true;
}

bool Fail_Eskor(Detector_Calibration_Type& c, std::string_view what) {
  Set_Instrument_Error(std::string(" Problems reading ") + std::string(what) + " for Detectors in Eskor Instrument");
  Release_Tables(c);
  return false;
}

// A line of an Eskor block that carries values: not blank, no "#" comment.
bool Eskor_Value_Line(const std::string& line, std::string& text) {
  // Adjusting to the left first lets an indented "#" count as a comment. The length test must stay
  // ahead of text[0], which has no character to look at in an empty line. Callers parse this
  // shortened text, not the original line.
  text = Adjust_Left(line);
  if (text.size() > 80) text.resize(80);
  return Len_Trim(text) > 0 && text[0] != '#';
}

bool Eskor_Angles(const std::vector<std::string>& lines, Detector_Calibration_Type& c) {
  const auto start = Block_Start(lines, "angles");
  if (!start) return Fail_Eskor(c, "Angles positions");
  std::vector<float> v;
  std::vector<int32_t> iv;
  std::string text;
  std::size_t k = 0;
  for (std::size_t i = *start; i < lines.size() && k < Eskor_Detectors; ++i) {
    if (!Eskor_Value_Line(lines[i], text)) continue;
    int32_t n = 0;
    if (!Line_Numbers(text, v, iv, n) || n != 2) return Fail_Eskor(c, "Angles positions");
    // Detectors are filled in the order of the lines; the first number of the pair is required but
    // not used.
    c.det_position[k++] = v[1];
  }
  return true;
}

bool Eskor_Efficiencies(const std::vector<std::string>& lines, Detector_Calibration_Type& c) {
  const auto start = Block_Start(lines, "effic");
  if (!start) return Fail_Eskor(c, "Efficiencies values");
  std::vector<float> v;
  std::vector<int32_t> iv;
  std::string text;
  // This block has no end mark: each value line down to the end of the file must hold three
  // numbers, so the angles block has to come before it.
  for (std::size_t i = *start; i < lines.size(); ++i) {
    if (!Eskor_Value_Line(lines[i], text)) continue;
    int32_t n = 0;
    if (!Line_Numbers(text, v, iv, n) || n != 3) return Fail_Eskor(c, "Efficiencies values");
    const int32_t d = iv[0], p = iv[1];
    if (d < 1 || d > Eskor_Detectors || p < 1 || p > Eskor_Points) return Fail_Eskor(c, "Efficiencies values");
    // Entries may come in any order. A pair listed twice keeps the last value, and a pair not
    // listed keeps efficiency 1.
    c.efficiency[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)] = v[2];
  }
  return true;
}

// The next `n` free-format reals from the records of `unit`, a record at a
// time: what a record holds after the n-th value is not read.
bool Read_Free_Reals(int unit, std::size_t n, std::vector<float>& values) {
  // On failure the values read so far stay in the vector; Dovex_Body sizes its tables from them.
  values.clear();
  std::string line;
  // With n=3 and the records "1 2" and "3 4", the result is 1, 2, 3. The 4 is dropped and the next
  // call starts on a fresh record, so positions and efficiencies cannot share one.
  while (values.size() < n) {
    if (Read_Record(unit, line) != Iostat_OK) return false;
    // Separators become blanks, so two commas in a row count as one gap and not as an omitted
    // value.
    for (char& ch : line)
      if (ch == ',' || ch == '\t' || ch == '\r') ch = ' ';
    std::size_t pos = 0;
    while (values.size() < n) {
      const std::size_t b = line.find_first_not_of(' ', pos);
      if (b == std::string::npos) break;
      // For the last word find gives npos, the largest value, and the minimum turns it into the
      // end of the line.
      const std::size_t e = std::min(line.find(' ', b), line.size());
      float x = 0.0f;
      if (List_Read(std::string_view(line).substr(b, e - b), x) != Iostat_OK || !std::isfinite(x)) return false;
      values.push_back(x);
      pos = e;
    }
  }
  return true;
}

void Dovex_Body(int unit, const std::string& file_name, Detector_Calibration_Type& c) {
  const std::string name = Trim_Text(file_name);
  std::string first;
  int32_t cells = 0;
  bool counted = Read_Record(unit, first) == Iostat_OK;
  if (counted) {
    if (first.size() > 160) first.resize(160);
    const std::size_t open = first.find('(');
    // The count stands between the first "(" and the next ")", as 1600 in "cells (1600)"; without
    // a "(" the text is taken from the start of the record.
    const std::size_t from = open == std::string::npos ? 0 : open + 1;
    const std::size_t close = first.find(')', from);
    const std::string inside = close == std::string::npos ? std::string() : first.substr(from, close - from);
    counted = List_Read(inside, cells) == Iostat_OK && cells > 0;
  }
  if (!counted) {
    Set_Instrument_Error(" Problem reading the number of points of the Dovex detector in calibration file: " + name);
    return;
  }
  const auto n = static_cast<std::size_t>(cells);
  std::vector<float> positions, efficiencies;
  const bool positions_read = Read_Free_Reals(unit, n, positions);
  // The tables grow with what the file holds, so a count the file cannot fill
  // allocates no more than was read.
  Size_Calibration(c, "DOVEX", static_cast<int32_t>(positions.size()), 1, true);
  // Size_Calibration stored the number of positions read; the announced count replaces it. The two
  // differ only when reading the positions failed.
  c.num_detectors = cells;
  std::copy(positions.begin(), positions.end(), c.det_position.begin());
  if (!positions_read) {
    Set_Instrument_Error(" Problem reading cell positions of Dovex detector in calibration file: " + name);
    return;
  }
  Dovex_Cell_Order.assign(n, 0);
  if (!Read_Free_Reals(unit, n, efficiencies)) {
    Set_Instrument_Error(" Problem reading efficiencies of Dovex detector in calibration file: " + name);
    return;
  }
  // The order goes to the shared Dovex_Cell_Order. The efficiencies below are stored by their
  // place in the file, not through this order.
  SORT_REAL_INDEX(c.det_position, cells, Dovex_Cell_Order);
  for (std::size_t k = 0; k < n; ++k) {
    const float e = efficiencies[k];
    // The stored value is the reciprocal: 2 in the file becomes 0.5. Zero and negative values are
    // kept unchanged, which avoids a division by zero, and their cells are made inactive.
    c.efficiency[0][k] = e > 0.0f ? 1.0f / e : e;
    c.active[0][k] = e > 0.0f;
  }
}

}  // namespace

void Read_Calibration_Abrel(const std::string& file_name, Detector_Calibration_Type& c) {
  std::vector<std::string> lines;
  if (!Start_Line_Reader(file_name, "Abrel", c, lines)) return;
  Size_Calibration(c, "ABREL", Abrel_Detectors, 1, true);
  std::vector<float> v;
  std::vector<int32_t> iv;
  int32_t n = 0;
  // This format goes by line number, not keyword: the third line holds the 25 positions and the
  // fourth the 25 efficiencies. The size test comes first so that a short file is not indexed past
  // its end. A failure here leaves the tables at their defaults instead of releasing them.
  if (lines.size() < 3 || !Line_Numbers(lines[2], v, iv, n) || n != Abrel_Detectors) {
    Set_Instrument_Error(" Problems reading Positions of Detectors for Abrel Instrument");
    return;
  }
  std::copy_n(v.begin(), Abrel_Detectors, c.det_position.begin());
  if (lines.size() < 4 || !Line_Numbers(lines[3], v, iv, n) || n != Abrel_Detectors) {
    Set_Instrument_Error(" Problems reading Efficiency values for Detectors of Abrel Instrument");
    return;
  }
  std::copy_n(v.begin(), Abrel_Detectors, c.efficiency[0].begin());
  Deactivate_Negative(c);
}

void Read_Calibration_Cadro(const std::string& file_name, Detector_Calibration_Type& c) {
  std::vector<std::string> lines;
  if (!Start_Line_Reader(file_name, "Cadro", c, lines)) return;
  Size_Calibration(c, "CADRO", Cadro_Detectors, Cadro_Points, false);
  // A failing step releases the tables, so the chain must stop there: the next step would write
  // into empty vectors. All points start inactive and only the zones switch them on.
  if (!Cadro_Angles(lines, c) || !Cadro_Zones(lines, c) || !Cadro_Efficiencies(lines, c)) return;
  Deactivate_Negative(c);
}

void Read_Calibration_Eskor(const std::string& file_name, Detector_Calibration_Type& c) {
  std::vector<std::string> lines;
  if (!Start_Line_Reader(file_name, "Eskor", c, lines)) return;
  Size_Calibration(c, "ESKOR", Eskor_Detectors, Eskor_Points, true);
  if (!Eskor_Angles(lines, c) || !Eskor_Efficiencies(lines, c)) return;
  Deactivate_Negative(c);
}

void Read_Calibration_Dovex(const std::string& file_name, Detector_Calibration_Type& c) {
  Clear_Calibration(c);
  Clear_Instrument_Error();
  const int unit = Find_Free_Unit_Number();
  if (const int ios = Open_Unit(unit, Trim_Text(file_name), Unit_Status::Old, Unit_Action::Read); ios != Iostat_OK) {
    Set_Instrument_Error(
        Open_Failure_Text(ios, " Problems reading Calibration File: " + Trim_Text(file_name) + ", for Dovex Instrument"));
    return;
  }
  // The body has several early returns and never closes the unit; keeping it in its own function
  // means that the one close below serves each of them.
  Dovex_Body(unit, file_name, c);
  Close_Unit(unit);
}

void Read_Calibration_File(const std::string& file_name, std::string_view instrument,
                           Detector_Calibration_Type& calibration) {
  // Clearing before the name is tested leaves an empty record for an unknown instrument. The
  // comparison ignores case and surrounding padding that Trim_Text removes, so "cadro" selects the
  // Cadro reader.
  Clear_Calibration(calibration);
  Clear_Instrument_Error();
  const std::string name = Upper_Case(Trim_Text(instrument));
  if (name == "ABREL") {
    Read_Calibration_Abrel(file_name, calibration);
  } else if (name == "CADRO") {
    Read_Calibration_Cadro(file_name, calibration);
  } else if (name == "ESKOR") {
    Read_Calibration_Eskor(file_name, calibration);
  } else if (name == "DOVEX") {
    Read_Calibration_Dovex(file_name, calibration);
  } else {
    Set_Instrument_Error(" Problems reading Calibration File for " + Trim_Text(instrument) + " Instrument");
  }
}

}  // namespace orvl
