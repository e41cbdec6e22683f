// Fuzz target of the pattern readers of the library: the first byte chooses the reader (or
// a mode of the one-call reader, with the extension it needs), the other bytes are the
// file. A pattern read without an error must hold the points it claims, and is written in
// the XYDATA layout and read back.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/text/file_units.hpp"
#include "fuzz/fuzz_scratch.hpp"

namespace {

const std::string& Base_Name() {
  static const std::string base = orvl_fuzz::Scratch_File("fuzz_patterns");
  return base;
}

void Read(int reader, int unit, orvl::Diffraction_Pattern_Type& pat) {
  std::string header;
  switch (reader) {
    case 0: orvl::Read_Pattern_Free(unit, pat); break;
    case 1: orvl::Read_Pattern_Free(unit, pat, ".MDI"); break;
    case 2: orvl::Read_Pattern_XYSigma(unit, pat, false, &header); break;
    case 3: orvl::Read_Pattern_XYSigma(unit, pat, true); break;
    case 4: orvl::Read_Pattern_Counter_Pairs(unit, pat); break;
    case 5: orvl::Read_Pattern_Old_Counter_Pairs(unit, pat); break;
    case 6: orvl::Read_Pattern_Nls(unit, pat); break;
    case 7: orvl::Read_Pattern_Gsas(unit, pat); break;
    case 8: orvl::Read_Pattern_Gsas(unit, pat, "TOF2"); break;
    case 9: orvl::Read_Pattern_Contrib_Pairs(unit, pat); break;
    case 10: orvl::Read_Pattern_Counts_Format(unit, pat); break;
    case 11: orvl::Read_Pattern_Dmc(unit, pat); break;
    case 12: orvl::Read_Pattern_Time_Variable(unit, pat); break;
    case 13: orvl::Read_Pattern_Cif(unit, pat); break;
    case 14: orvl::Read_Pattern_Uxd(unit, pat); break;
    case 15: orvl::Read_Pattern_Csv(unit, pat); break;
    case 16: orvl::Read_Pattern_Jcamp(unit, pat); break;
    case 17: orvl::Read_Pattern_Udf(unit, pat); break;
    default: orvl::Read_Pattern_Xrdml(unit, pat); break;
  }
}

constexpr int Unit_Readers = 19;

/// The modes of the one-call reader, each with the extension of the file it reads; a null
/// mode is the call without one, "ISIS" the multi-bank reader.
struct Mode_Case {
  const char* mode;
  const char* extension;
};
constexpr std::array<Mode_Case, 20> Modes{{{nullptr, ".dat"},       {nullptr, ".mdi"},       {"CIF", ".cif"},
                                           {"belsk", ".dat"},       {"NLS", ".dat"},         {"YARSK", ".dat"},
                                           {"CADRO", ".dat"},       {"OLDCADRO", ".dat"},    {"HRPT", ".dat"},
                                           {"SOCABIM", ".uxd"},     {"XYSIGMA", ".xys"},     {"XYSIGMA", ".gr"},
                                           {"GSAS", ".gsa"},        {"GSASTOF2", ".gsa"},    {"PANALYTICAL", ".csv"},
                                           {"PANALYTICAL", ".UDF"}, {"Panalytical", ".jcp"}, {"PANALYTICAL", ".xrdml"},
                                           {"TIMEVARIABLE", ".dat"}, {"ISIS", ".dat"}}};

bool Read_File(int reader, const std::string& path, orvl::Diffraction_Pattern_Type& pat) {
  const int unit = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Unit(unit, path, orvl::Unit_Status::Old, orvl::Unit_Action::Read) != orvl::Iostat_OK) return false;
  Read(reader, unit, pat);
  orvl::Close_Unit(unit);
  return !orvl::Patterns_Error();
}

/// Reads `path` through the one-call reader in mode `k`; true when it read without error.
bool Read_By_Mode(std::size_t k, bool deviations, const std::string& path, orvl::Diffraction_Pattern_Type& pat) {
  const Mode_Case& m = Modes[k];
  if (m.mode && std::string(m.mode) == "ISIS") {
    std::array<orvl::Diffraction_Pattern_Type, 4> banks;
    std::int32_t n = deviations ? 4 : 2;
    orvl::Read_Multi_Pattern_File(path, banks, n, m.mode);
    if (orvl::Patterns_Error()) return false;
    if (n < 1 || n > static_cast<std::int32_t>(banks.size())) __builtin_trap();
    for (std::int32_t b = 0; b < n; ++b) {
      const auto points = static_cast<std::size_t>(banks[b].npts > 0 ? banks[b].npts : 0);
      if (banks[b].x.size() < points || banks[b].y.size() < points || banks[b].sigma.size() < points) __builtin_trap();
    }
    pat = banks[0];
    return true;
  }
  std::string header;
  std::optional<std::string_view> mode;
  if (m.mode) mode = m.mode;
  orvl::Read_Pattern_File(path, pat, mode, &header, deviations);
  return !orvl::Patterns_Error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int choice = data[0] % (Unit_Readers + static_cast<int>(Modes.size()));
  const bool by_mode = choice >= Unit_Readers;
  const std::size_t k = by_mode ? static_cast<std::size_t>(choice - Unit_Readers) : 0;
  const std::string path = Base_Name() + (by_mode ? Modes[k].extension : ".dat");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  orvl::Diffraction_Pattern_Type pat;
  const bool read = by_mode ? Read_By_Mode(k, data[0] >= 128, path, pat) : Read_File(choice, path, pat);
  std::remove(path.c_str());
  if (!read) return 0;
  if (orvl::Patterns_Error_Text().size() != orvl::Patterns_Error_Text_Length) __builtin_trap();
  const auto n = static_cast<std::size_t>(pat.npts > 0 ? pat.npts : 0);
  if (pat.x.size() < n || pat.y.size() < n || pat.sigma.size() < n) __builtin_trap();
  if (pat.npts < 1) return 0;
  const std::string out = Base_Name() + ".xy";
  orvl::Write_Pattern_XYDATA(out, pat);
  orvl::Diffraction_Pattern_Type back;
  if (!orvl::Patterns_Error()) (void)Read_File(2, out, back);
  return 0;
}
