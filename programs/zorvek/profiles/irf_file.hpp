// irf_file.hpp
// The instrumental resolution file (".irf") as the fit dialogs read it: the keys that give
// starting values of the instrument parameters, and the lines of numbers (a table of three
// numbers a row, the six instrumental widths of the constant-wavelength fit).
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zv {

inline constexpr int32_t Max_IRF_Rows = 60;
inline constexpr int32_t Max_IRF_Six = 2;

/// What the last resolution file read gave; a mark is 1 when the file provided its key.
struct IRF_Data_Type {
  int32_t has_jobt = 0, has_prof = 0, has_geom = 0, has_thrg = 0, has_six = 0, has_wave = 0, has_cthm = 0,
          has_rkk = 0, has_asym = 0, has_tofrg = 0, has_sigma = 0, has_d2tot = 0, has_alfbe = 0, has_alfbt = 0,
          has_twoth = 0, has_d2tof = 0, has_gamma = 0;
  std::string title;         // 150, left-adjusted
  int32_t ireso = 0;         ///< resolution-table kind from the title line
  int32_t job = 0;           ///< JOBT: 1 XR, 2 XRC, 3 NEUT, 4 NEUC, 5 TOF, 6 TOFC
  int32_t profile = 0;       ///< PROF
  int32_t geometry = 0;      ///< GEOM: 1 BRAG, 2 DEBY, 3 SYNC, 4 PSD, 5 TRMB, 6 TRMF
  int32_t single_value = 0;  ///< the last line of exactly one number
  int32_t n_six = 0;         ///< six-number lines read
  float geom_value = 0.0f, cthm = 0.0f, rkk = 0.0f, twoth = 0.0f;
  std::array<float, 2> asym{}, d2tof{};
  std::array<float, 3> prof_values{}, range{}, wave{}, spare{}, sigma{}, gamma{};
  std::array<float, 4> d2tot{}, alfbe{}, alfbt{};
  std::array<std::array<float, 6>, Max_IRF_Six> six{};  ///< six[k][j]: value j of six-number line k
  std::array<std::array<float, 3>, Max_IRF_Rows> table{};
  int32_t n_rows = 0;        ///< rows of `table` in use
};

/// Reads the resolution file `file_name` (".irf" added when the name has no "."):
/// `status` 0 when it was read, 1 with `message` when it could not be opened, its first
/// line could not be read, or it holds more six-number lines or table rows than the record
/// keeps (the record is then reset).
void Read_IRF_File(IRF_Data_Type& irf, const std::string& file_name, int32_t& status, std::string& message);

}  // namespace zv
