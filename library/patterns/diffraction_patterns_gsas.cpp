// diffraction_patterns_gsas.cpp
// One bank of a GSAS standard powder data file: the title, the BANK line with its bin
// type and coefficients, and the data records of the STD, ESD and ALT layouts. A bank whose
// records give fewer points than its BANK line counts, and a bank of another type, are
// refused: no point is made up for them.
#include <algorithm>
#include <array>
#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

struct Gsas_Bank {
  std::int32_t nchan = 0, nrec = 0;
  std::string bintyp, type = "STD";
  std::array<float, 4> bcoef{};
};

bool Is_Bank_Line(std::string_view line) { return line.compare(0, 4, "BANK") == 0; }

std::vector<std::string> Bank_Words(std::string_view line) {
  std::vector<std::string> words(40);
  std::int32_t n = 0;
  Split_Words(Line_Columns(line, 5, 80), words, n);
  words.resize(std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int32_t>(n, 0)), words.size()));
  return words;
}

std::int32_t Bank_Number(const std::vector<std::string>& words) {
  std::int32_t b = -1;
  if (words.empty() || List_Read(words[0], b) != Iostat_OK) return -1;
  return b;
}

Gsas_Bank Bank_Of(const std::vector<std::string>& words) {
  Gsas_Bank g;
  const auto number = [&](std::size_t k, auto& v) {
    if (k < words.size()) (void)List_Read(words[k], v);
  };
  number(1, g.nchan);
  number(2, g.nrec);
  if (words.size() > 3) g.bintyp = words[3].substr(0, 8);
  for (std::size_t k = 0; k < 4; ++k) number(4 + k, g.bcoef[k]);
  if (words.size() > 8) g.type = words[8].substr(0, 8);
  return g;
}

/// Reads the data records, `per_record` points of `fields` values each in `columns`
/// columns a point, until the points are read, a record is not one of numbers (stepped back
/// over, so that a following BANK line stays to be read), the file ends, or a record holds
/// fewer points than it should (cut short: its blank fields are no zeros of the file).
/// Returns the points read.
std::int32_t Read_Records(int unit, std::string_view format, std::int32_t npts, std::int32_t per_record,
                          std::size_t columns, const std::vector<float*>& fields, std::vector<std::int32_t>* counters) {
  std::string line;
  std::int32_t first = 0;
  for (; first < npts; first += per_record) {
    if (!Next_Line(unit, line, std::string::npos)) return first;
    const std::int32_t k = std::min(per_record, npts - first);
    std::vector<Fortran_Target> t;
    std::vector<std::int32_t> c(static_cast<std::size_t>(k), 0);
    std::vector<float> v(static_cast<std::size_t>(k) * fields.size(), 0.0f);
    for (std::int32_t j = 0; j < k; ++j) {
      if (counters) fortran_detail::Add(t, c[static_cast<std::size_t>(j)]);
      for (std::size_t col = 0; col < fields.size(); ++col) fortran_detail::Add(t, v[j * fields.size() + col]);
    }
    if (Fortran_Read_Targets(line, format, t) != Iostat_OK) {
      (void)Backspace_Unit(unit);
      return first;
    }
    const auto given = static_cast<std::int32_t>(std::min<std::size_t>((Len_Trim(line) + columns - 1) / columns,
                                                                       static_cast<std::size_t>(k)));
    for (std::int32_t j = 0; j < given; ++j) {
      if (counters) (*counters)[static_cast<std::size_t>(first + j)] = c[static_cast<std::size_t>(j)];
      for (std::size_t col = 0; col < fields.size(); ++col) fields[col][first + j] = v[j * fields.size() + col];
    }
    if (given < k) return first + given;
  }
  return npts;
}

/// False, with the error state set, when the records gave fewer points than the BANK line
/// at `bank_line` counts: the points the file does not give are no points of it.
bool All_Points_Given(int unit, std::int32_t got, std::int32_t nchan, long bank_line, std::string_view bank) {
  if (got >= nchan) return true;
  Set_Patterns_Error(" GSAS bank cut short: its records give " + std::to_string(got) + " of the " + std::to_string(nchan) +
                     " points of the BANK line at line " + std::to_string(bank_line) + " (" + Trim_Text(Trim_Text(bank).substr(0, 12)) +
                     " ...) of " + Unit_File_Name(unit));
  return false;
}

}  // namespace

void Read_Pattern_Gsas(int unit, Diffraction_Pattern_Type& pat, std::optional<std::string_view> tof_code) {
  Clear_Patterns_Error();
  Clear_Conditions(pat);
  const bool tof = tof_code.has_value();
  std::int32_t bank = 1;
  if (tof && Len_Trim(*tof_code) > 3) {
    std::int32_t b = 0;
    if (List_Read(tof_code->substr(3), b) == Iostat_OK) bank = b;
  }
  const float divisor = tof ? 1.0f : 100.0f;

  std::string line;
  bool found = false;
  for (std::int32_t k = 1; k <= 7 && Next_Line(unit, line, 80); ++k) {
    if (k == 1) pat.title = Trim_Text(line);
    if (Is_Bank_Line(line)) {
      found = true;
      break;
    }
  }
  if (!found) {
    Set_Patterns_Error(" => Error in the input GSAS-file: BANK not found!");
    return;
  }
  std::vector<std::string> words = Bank_Words(line);
  while (Bank_Number(words) != bank) {
    bool next = false;
    while (Next_Line(unit, line, 80))
      if ((next = Is_Bank_Line(line))) break;
    if (!next) {
      Set_Patterns_Error(Fortran_Write("(a,i2,a)", " Error in Intensity file, BANK number: ", bank, " not found!"));
      return;
    }
    words = Bank_Words(line);
  }
  const long bank_line = Unit_Record_Number(unit);
  const std::string bank_text = line;
  const Gsas_Bank g = Bank_Of(words);
  pat.npts = g.nchan;
  // A count far beyond what the file can hold is a damaged line (a bank that ends before its
  // count is refused once its records are read).
  if (g.nchan <= 0 || !Count_Fits_File(unit, g.nchan)) {
    Set_Patterns_Error(" Error in Intensity file, check your instr parameter!");
    return;
  }
  const std::string bintyp = Trim_Text(g.bintyp), type = Trim_Text(g.type);
  // A bank of another type (FXYE, FXY, ...) holds no records of these layouts.
  if (type != "STD" && type != "ESD" && type != "ALT") {
    Set_Patterns_Error(" GSAS bank of the type " + type + ", which is not read (only STD, ESD and ALT are): the BANK line at line " +
                       std::to_string(bank_line) + " of " + Unit_File_Name(unit));
    return;
  }
  Allocate_Diffraction_Pattern(pat, g.nchan);
  if (Patterns_Error()) return;
  const auto given = [&](std::int32_t got) {
    if (All_Points_Given(unit, got, g.nchan, bank_line, bank_text)) return true;
    pat.npts = 0;
    return false;
  };
  std::vector<std::int32_t> counters(static_cast<std::size_t>(g.nchan), 0);
  std::vector<float> sd(static_cast<std::size_t>(g.nchan), 0.0f);
  const auto grid_end = [&] { pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step; };
  if (type == "STD") {
    pat.const_step = true;
    if (bintyp != "CONST") {
      Set_Patterns_Error(" => Only BINTYP=CONST is allowed for STD data");
      return;
    }
    pat.xmin = g.bcoef[0] / divisor;
    pat.step = g.bcoef[1] / divisor;
    grid_end();
    if (tof) {
      if (!given(Read_Records(unit, "(10f8.0)", pat.npts, 10, 8, {pat.y.data()}, nullptr))) return;
      std::fill(counters.begin(), counters.end(), 1);
    } else {
      if (!given(Read_Records(unit, "(10(i2,f6.0))", pat.npts, 10, 8, {pat.y.data()}, &counters))) return;
    }
    for (std::size_t i = 0; i < counters.size(); ++i) {
      if (counters[i] == 0) counters[i] = 1;
      pat.sigma[i] = std::fabs(pat.y[i]) / static_cast<float>(counters[i]);
    }
    Fill_Grid(pat);
  } else if (type == "ESD") {
    if (bintyp != "CONST") {
      Set_Patterns_Error(" => Only BINTYP=CONST is allowed for ESD data");
      return;
    }
    pat.step = g.bcoef[1] / divisor;
    pat.xmin = g.bcoef[0] / divisor;
    pat.const_step = true;
    grid_end();
    if (!given(Read_Records(unit, "(10f8.0)", pat.npts, 5, 16, {pat.y.data(), sd.data()}, nullptr))) return;
    Fill_Grid(pat);
    for (std::size_t i = 0; i < sd.size(); ++i) pat.sigma[i] = sd[i] * sd[i];
  } else if (type == "ALT") {
    if (bintyp != "RALF" && bintyp != "CONST") {
      Set_Patterns_Error(" =>  Only BINTYP=RALF or CONST is allowed for ALT data");
      return;
    }
    pat.const_step = bintyp == "CONST";
    if (!given(Read_Records(unit, "(4(f8.0,f7.0,f5.0))", pat.npts, 4, 20, {pat.x.data(), pat.y.data(), sd.data()},
                            nullptr)))
      return;
    for (float& x : pat.x) x /= 32.0f;
    if (bintyp == "RALF") {
      for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(pat.npts); ++i) {
        const float d = pat.x[i + 1] - pat.x[i];
        pat.y[i] = 1000.0f * pat.y[i] / d;
        const float s = 1000.0f * sd[i] / d;
        pat.sigma[i] = s * s;
      }
      pat.npts -= 1;
      pat.xmin = g.bcoef[0] / 32.0f;
      pat.step = g.bcoef[1] / 32.0f;
    } else {
      for (std::size_t i = 0; i < sd.size(); ++i) pat.sigma[i] = sd[i] * sd[i];
      pat.xmin = g.bcoef[0];
      pat.step = g.bcoef[1];
    }
    pat.xmax = pat.npts >= 1 ? pat.x[static_cast<std::size_t>(pat.npts - 1)] : pat.xmin;
  }
  Set_Pattern_Y_Limits(pat);
}

}  // namespace orvl
