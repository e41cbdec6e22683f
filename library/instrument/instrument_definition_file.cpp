// instrument_definition_file.cpp
// The current-instrument definition file: reading its keyword lines into the
// current instrument and orientation, rewriting its wavelength and
// orientation matrix in place, and detector images of frames.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

constexpr std::size_t Definition_Line_Length = 120;

// Expects text whose leading blanks are already removed, since it looks only at the first
// character. An indented "  ! note" is recognised only after Adjust_Left. Empty lines count as
// comments too.
bool Comment(const std::string& left) { return Len_Trim(left) == 0 || left[0] == '!' || left[0] == '#'; }

// Commas are turned into blanks before splitting, so "1.0,2.0 3.0" gives three words and a doubled
// comma gives no empty word.
std::vector<std::string> Words(const std::string& text) {
  std::string t = text;
  std::replace(t.begin(), t.end(), ',', ' ');
  std::istringstream in(t);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

// Infinities and NaN are refused along with unreadable words, so they cannot get into the record
// through the number readers built on this.
bool Number(const std::string& word, float& x) { return List_Read(word, x) == Iostat_OK && std::isfinite(x); }

// The lines of the file read in order; records of numbers go on to the next
// line while they hold fewer numbers than wanted.
class Definition_Lines {
 public:
  // Takes over the lines of one file and keeps a single read position. The keyword loop and the
  // block readers share it, so a block that has been read is not seen again as keywords.
  explicit Definition_Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool Next(std::string& line) {
    if (next_ >= lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }
  /// n numbers from the following lines; false at the end or at a word that is no number.
  bool Numbers(std::size_t n, std::vector<float>& v) {
    // Starts on the next unread line and always uses whole lines: numbers left over on the last
    // one are dropped. For n = 4 and the lines "1 2 3" and "4 5 6", the result is 1 2 3 4 and
    // reading goes on after the second line. Empty lines add nothing, a comment line fails, and n
    // = 0 uses up no line.
    v.clear();
    std::string line;
    while (v.size() < n) {
      if (!Next(line)) return false;
      for (const auto& w : Words(line)) {
        if (v.size() == n) break;
        float x = 0.0f;
        if (!Number(w, x)) return false;
        v.push_back(x);
      }
    }
    return true;
  }
  /// A motor record: a name, then n numbers.
  bool Motor(std::size_t n, std::string& name, std::vector<float>& v) {
    std::string line;
    if (!Next(line)) return false;
    const auto w = Words(line);
    if (w.empty()) return false;
    name = w[0];
    v.clear();
    // Numbers are taken from the line of the name first, and words after the n-th are not looked
    // at, so a remark may follow them.
    for (std::size_t i = 1; i < w.size() && v.size() < n; ++i) {
      float x = 0.0f;
      if (!Number(w[i], x)) return false;
      v.push_back(x);
    }
    // A record may run on to further lines: with n = 4 and "Omega 1.0 49.0", the two missing
    // numbers are asked of Numbers, which starts on the following line.
    if (v.size() < n) {
      std::vector<float> rest;
      if (!Numbers(n - v.size(), rest)) return false;
      v.insert(v.end(), rest.begin(), rest.end());
    }
    return true;
  }
  /// The next line that is neither empty nor a comment.
  bool Next_Data(std::string& line) {
    // Skips as many empty and comment lines as there are. The line is handed back as it stands in
    // the file, with any leading blanks.
    while (Next(line))
      if (!Comment(Adjust_Left(line))) return true;
    return false;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// n numbers of the text after the keyword; false when fewer can be read.
bool Values(const std::string& rest, std::size_t n, std::vector<float>& v) {
  // Unlike Definition_Lines::Numbers this never goes on to another line. Words after the n-th
  // number are ignored, so "488.0 mm" is accepted for n = 1, but a word that is no number before
  // that point fails.
  v.clear();
  for (const auto& w : Words(rest)) {
    if (v.size() == n) break;
    float x = 0.0f;
    if (!Number(w, x)) return false;
    v.push_back(x);
  }
  return v.size() == n;
}

// An efficiency table of nv records of nh values into alphas[h][v].
bool Read_Alphas(Definition_Lines& in, int32_t nv, int32_t nh, Diffractometer_Type& d) {
  // Sizes the table before reading, with negative dimensions taken as zero. After a failure the
  // rows not reached therefore hold 0.
  d.alphas.assign(static_cast<std::size_t>(std::max(nh, 0)), std::vector<float>(static_cast<std::size_t>(std::max(nv, 0)), 0.0f));
  std::vector<float> row;
  for (int32_t v = 0; v < nv; ++v) {
    // Each record starts on a new line and may spread over several, so a row of 2560 values need
    // not fit on one.
    if (!in.Numbers(static_cast<std::size_t>(nh), row)) return false;
    for (int32_t h = 0; h < nh; ++h) d.alphas[static_cast<std::size_t>(h)][static_cast<std::size_t>(v)] = row[static_cast<std::size_t>(h)];
  }
  return true;
}

// The lines of a definition file, whole: the efficiency rows of a large
// detector run far past 120 characters, and cutting them would lose pixels.
std::vector<std::string> File_Lines(const std::string& name, bool& ok) {
  std::vector<std::string> lines;
  ok = Read_Text_File(name, lines);
  return lines;
}

}  // namespace

// Reads the keyword lines in file order into the shared records, and reports a failure through the
// instrument error, returning at once. A failure after the reset leaves the instrument filled up
// to that line, and Current_Instrument_Set as it was before the call.
void Read_Current_Instrm(const std::string& file_name) {
  Clear_Instrument_Error();
  const std::string name = Trim_Text(file_name);
  bool opened = false;
  Definition_Lines in(File_Lines(name, opened));
  if (!opened) {
    Set_Instrument_Error(Unread_File_Text(name, "Error opening the file: " + name));
    return;
  }
  // Done only once the file has been read, so a name that cannot be opened leaves the previous
  // instrument in place. Keywords absent from the file then keep the values set here.
  Reset_Current_Instrument();
  Diffractometer_Type& d = Current_Instrument;
  d.range_time_given = d.alphas_given = d.res_surface_given = false;
  d.alpha_file = std::string(512, ' ');
  // The efficiency table is taken as 32 by 32 until a DIM line gives other numbers. For any other
  // detector that line must therefore come before DET_ALPHAS or ALPHA_FILE.
  int32_t alpha_v = 32, alpha_h = 32, n_ang = 0, n_disp = 0;
  // Kept apart from the record because the orientation is stored only after the last line. WAVE
  // may thus stand before or after UBMAT.
  float orient_wave = d.wave;
  bool ub_read = false, setting_read = false, gamma_lim = false, nu_lim = false, x_lim = false, z_lim = false;
  Matrix_3<float> ub{};
  const auto fail = [&](std::string_view item) { Set_Instrument_Error("Error in file: " + name + std::string(item)); };
  std::string line;
  std::vector<float> v;
  while (in.Next(line)) {
    const std::string left = Adjust_Left(line);
    if (Comment(left)) continue;
    // The keyword ends at the first blank and is compared in upper case, so "wave 0.71" works. The
    // text after it keeps its case, which names and file paths need.
    const std::size_t blank = left.find(' ');
    std::string key = Upper_Case(left.substr(0, std::min(blank, left.size())));
    if (key.size() > 20) key.resize(20);
    const std::string rest = blank == std::string::npos ? std::string() : Trim_Text(Adjust_Left(left.substr(blank)));
    if (key == "INFO") {
      d.info = Pad_Text(rest, 80);
    } else if (key == "NAME") {
      d.name = Pad_Text(rest, 12);
    } else if (key == "GEOM") {
      // The code, then the name of up to 15 characters: the name is cut, not
      // the line, so that a written definition reads back whole.
      const auto w = Words(rest);
      int32_t code = 0;
      if (w.empty() || List_Read(w[0], code) != Iostat_OK) return fail(", reading the geometry code");
      d.geom_code = code;
      // Everything after the code is the name: "3  Laue" gives geom_code 3 and geom "Laue". A line
      // with the code alone leaves the name blank.
      d.geom = Pad_Text(Trim_Text(Adjust_Left(rest.substr(rest.find(w[0]) + w[0].size()))), 15);
    } else if (key == "BLFR") {
      d.bl_frame = Pad_Text(rest, 6);
    } else if (key == "DIST_UNITS") {
      d.dist_units = Pad_Text(rest, 4);
    } else if (key == "ANGL_UNITS") {
      d.angl_units = Pad_Text(rest, 4);
    } else if (key == "ROT_ORDER") {
      d.rot_order = Pad_Text(rest, 3);
    } else if (key == "DET_TYPE") {
      d.det_type = Pad_Text(rest, 30);
      // A line without the word "ipsd" gets type 2. Once the word is there, a readable number must
      // follow it. The word is matched in lower case only, since just the keyword was converted.
      d.ipsd = 2;
      const auto w = Words(rest);
      const auto at = std::find(w.begin(), w.end(), "ipsd");
      if (at != w.end()) {
        int32_t code = 0;
        if (at + 1 == w.end() || List_Read(*(at + 1), code) != Iostat_OK) return fail(", reading the type of detector (ipsd)");
        d.ipsd = code;
      }
    } else if (key == "DIST_DET") {
      if (!Values(rest, 1, v)) return fail(", reading the distance sample-detector");
      d.dist_det = v[0];
    } else if (key == "WAVE") {
      if (!Values(rest, 1, v)) return fail(", reading the wavelength");
      // A single wavelength also closes the band, setting both limits to the same value.
      d.wave = d.wave_min = d.wave_max = orient_wave = v[0];
    } else if (key == "WAVE_LIMITS" || key == "WAV_LIMITS") {
      if (!Values(rest, 2, v)) return fail(", reading the wavelength limits");
      d.wave_min = v[0];
      d.wave_max = v[1];
      orient_wave = (v[1] - v[0]) / 2.0f;
    } else if (key == "DIM_XZ" || key == "DIM_XY" || key == "DIM_XZP") {
      if (!Values(rest, 4, v)) return fail(", reading the dimensions of the detector");
      d.horiz_size = v[0];
      d.vert_size = v[1];
      // The pixel counts are read as real numbers like the sizes before them, so "256.0" is
      // accepted and a fraction is cut off.
      d.num_horiz_pixels = static_cast<int32_t>(v[2]);
      d.num_vert_pixels = static_cast<int32_t>(v[3]);
      alpha_v = d.num_vert_pixels;
      alpha_h = d.num_horiz_pixels;
    } else if (key == "GAPS_DET" || key == "GAPS_CA_AN") {
      if (!Values(rest, 2, v)) return fail(", reading the gaps between anodes and between cathodes");
      d.cathode_gap = v[0];
      d.anode_gap = v[1];
    } else if (key == "GN_CENTRE" || key == "GAMMA_NU_CENTRE") {
      if (!Values(rest, 2, v)) return fail(", reading Gamma and Nu of detector centre");
      d.gn_centre = {v[0], v[1]};
    } else if (key == "TILT_ANGLES") {
      if (!Values(rest, 3, v)) return fail(", reading the Tilt Angles");
      d.tilt_angles = {v[0], v[1], v[2]};
      // Angles within 0.0001 of zero count as no tilt. The flag is only ever raised here, having
      // been lowered by the reset.
      if (std::fabs(v[0]) > 0.0001f || std::fabs(v[1]) > 0.0001f || std::fabs(v[2]) > 0.0001f) d.tilted = true;
    } else if (key == "RESOL") {
      if (!Values(rest, 1, v)) return fail(", reading the resolution d_min value");
      d.resol = v[0];
    } else if (key == "GAM+_LIMITS" || key == "GAM-_LIMITS" || key == "NU_LIMITS" || key == "X_LIMITS" ||
               key == "Z_LIMITS") {
      const char* item = key == "GAM+_LIMITS"   ? ", reading the Gamma(positive) limits"
                         : key == "GAM-_LIMITS" ? ", reading the Gamma(negative) limits"
                         : key == "NU_LIMITS"   ? ", reading the Nu limits"
                         : key == "X_LIMITS"    ? ", reading the X limits"
                                                : ", reading the Z limits";
      if (!Values(rest, 2, v)) return fail(item);
      const std::array<float, 2> pair{v[0], v[1]};
      // Either gamma line, positive or negative, satisfies the gamma part of limits_given.
      if (key == "GAM+_LIMITS") d.gamma_plus_limits = pair, gamma_lim = true;
      else if (key == "GAM-_LIMITS") d.gamma_minus_limits = pair, gamma_lim = true;
      else if (key == "NU_LIMITS") d.nu_limits = pair, nu_lim = true;
      else if (key == "X_LIMITS") d.x_limits = pair, x_lim = true;
      else d.z_limits = pair, z_lim = true;
    } else if (key == "UBMAT") {
      // The nine numbers are taken from the lines after the keyword, row by row, usually three to
      // a line. Anything on the keyword line itself is ignored.
      if (!in.Numbers(9, v)) return fail(", reading the UB-matrix");
      for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) ub[r][c] = v[static_cast<std::size_t>(3 * r + c)];
      ub_read = true;
    } else if (key == "SETTING") {
      if (!Values(rest, 9, v)) return fail(", reading the setting vectors");
      // The nine numbers are three column vectors: the first three fill column 0, so the second
      // number goes to setting[1][0]. This differs from UBMAT, which is given by rows.
      for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) d.setting[i][j] = v[static_cast<std::size_t>(3 * j + i)];
      setting_read = true;
    } else if (key == "NUM_ANG" || key == "NUM_DISP") {
      int32_t n = 0;
      const auto w = Words(rest);
      if (!w.empty()) List_Read(w[0], n);
      const int32_t most = key == "NUM_ANG" ? Max_Angular_Motors : Max_Displacement_Motors;
      // The name and limit arrays have a fixed size, so a larger count is refused here, before the
      // motor records are stored by index.
      if (n > most) return fail(key == "NUM_ANG" ? ", more angular motors than 15" : ", more displacement motors than 10");
      (key == "NUM_ANG" ? d.num_ang : d.num_disp) = n;
      (key == "NUM_ANG" ? n_ang : n_disp) = n;
    } else if (key == "ANG_LIMITS" || key == "DISP_LIMITS") {
      const bool ang = key == "ANG_LIMITS";
      const int32_t n = ang ? n_ang : n_disp;
      // The count tells how many records follow, so NUM_ANG or NUM_DISP must come earlier in the
      // file.
      if (n == 0) return fail(ang ? ", Number of angular motors missing!" : ", Number of displacement motors missing!");
      std::string motor;
      for (int32_t k = 0; k < n; ++k) {
        // Angular motors carry a fourth number, the velocity, which displacement motors lack.
        // Records are stored in file order, and the motor's name plays no part in choosing the
        // slot.
        if (!in.Motor(ang ? 4 : 3, motor, v))
          return fail(ang ? ", reading the angular names, limits, offsets and velocities" : ", reading the displacement limits");
        const std::size_t i = static_cast<std::size_t>(k);
        if (ang) {
          d.ang_names[i] = Pad_Text(motor, 12);
          d.ang_limits[i] = {v[0], v[1]};
          d.ang_offsets[i] = v[2];
          d.ang_velocity[i] = v[3];
        } else {
          d.disp_names[i] = Pad_Text(motor, 12);
          d.disp_limits[i] = {v[0], v[1]};
          d.disp_offsets[i] = v[2];
        }
      }
    } else if (key == "DET_OFF" || key == "DISP_CENTRE") {
      if (!Values(rest, 3, v)) return fail(", reading the detector offsets");
      d.det_offsets = {v[0], v[1], v[2]};
    } else if (key == "RANGE_TIME") {
      if (n_ang == 0) return fail(", the number of angular motors is needed before giving range_time values");
      // One zeroed row for each motor. Intervals not given stay at zero, which is how
      // Filled_Intervals tells them from the given ones.
      d.range_time.assign(static_cast<std::size_t>(std::max(n_ang, 0)), {});
      for (int32_t k = 0; k < n_ang; ++k) {
        std::string motor_line;
        if (!in.Next_Data(motor_line)) return fail(", reading section of pairs range - time");
        const auto w = Words(motor_line);
        int32_t pairs = 0;
        // The line needs a name and a number of pairs, as in "Gamma 2". The upper bound keeps the
        // pair index inside the fixed row of intervals.
        if (w.size() < 2 || List_Read(w[1], pairs) != Iostat_OK || pairs < 0 || pairs > Max_Time_Intervals)
          return fail(", reading name of motor and number of pairs range - time");
        for (int32_t p = 0; p < pairs; ++p) {
          // Each pair begins on a line of its own, because Numbers drops what is left of a line
          // once it has its two values.
          if (!in.Numbers(2, v)) return fail(", reading pairs range - time for motor: " + Trim_Text(motor_line));
          d.range_time[static_cast<std::size_t>(k)][static_cast<std::size_t>(p)] = {v[0], v[1]};
        }
      }
      d.range_time_given = true;
    } else if (key == "ALPHA_FILE") {
      // The path starts after the ten characters of the keyword and runs to the end of the line,
      // so it may contain blanks. A relative path is resolved from the working directory of the
      // program, not from the place of the definition file.
      const std::string alpha = Trim_Text(Adjust_Left(left.size() > 10 ? left.substr(10) : std::string()));
      std::error_code ec;
      if (!std::filesystem::is_regular_file(alpha, ec)) {
        Set_Instrument_Error("Error the alpha file: " + alpha + ", does not exist!");
        return;
      }
      bool ok = false;
      // The table has its own reader, so the position in the definition file is not disturbed and
      // the next keyword follows as usual.
      Definition_Lines table(File_Lines(alpha, ok));
      if (!ok) {
        Set_Instrument_Error(Unread_File_Text(alpha, "Error opening the file: " + alpha));
        return;
      }
      if (!Read_Alphas(table, alpha_v, alpha_h, d)) {
        Set_Instrument_Error("Error in file: " + alpha + ", reading the efficiency of 2D-detector");
        return;
      }
      d.alpha_file = Pad_Text(alpha, 512);
      d.alphas_given = true;
    } else if (key == "DET_ALPHAS") {
      if (!Read_Alphas(in, alpha_v, alpha_h, d)) return fail(", reading the efficiency of 2D-detector");
      d.alphas_given = true;
    } else if (key == "RESOLUTION_SURFACE") {
      // The size is tested before any memory is reserved. The product is formed in floating point,
      // where it cannot overflow as an integer would: 5000 by 3000 gives 1.5e7 and is refused.
      if (!Values(rest, 2, v) || v[0] < 0 || v[1] < 0 || v[0] * v[1] > 1.0e7f)
        return fail(", reading the dimension of resolution surface of the 2D-detector");
      d.res_num_rows = static_cast<int32_t>(v[0]);
      d.res_num_cols = static_cast<int32_t>(v[1]);
      d.res_surface.assign(static_cast<std::size_t>(d.res_num_rows), {});
      for (auto& row : d.res_surface)
        if (!in.Numbers(static_cast<std::size_t>(d.res_num_cols), row)) return fail(", reading the resolution surface of 2D-detector");
      d.res_surface_given = true;
    }
  }
  // All four kinds of limits are needed. With only some of them in the file, the values read are
  // kept but the flag stays false.
  d.limits_given = gamma_lim && nu_lim && x_lim && z_lim;
  // Waits until the end so that SETTING and the wavelength may come after UBMAT. Without a UBMAT
  // block the orientation from before the call is left alone.
  if (ub_read) {
    if (setting_read) Update_Current_Instrm_UB(orient_wave, ub, d.setting);
    else Update_Current_Instrm_UB(orient_wave, ub);
  }
  Current_Instrument_Set = true;
}

void Update_Current_Instrm_File(const std::string& file_name, const Matrix_3<float>& ub, float wave) {
  const std::string name = Trim_Text(file_name);
  // The setting matrix of the current instrument is used further down, so an instrument must have
  // been read or loaded first.
  if (!Current_Instrument_Set) {
    Set_Instrument_Error(" Current Instrument not set! (call subroutine: Read_Current_Instrm) ");
    return;
  }
  bool ok = false;
  std::vector<std::string> lines = File_Lines(name, ok);
  if (!ok) {
    Set_Instrument_Error(Unread_File_Text(name, "Error opening the file: " + name));
    return;
  }
  if (lines.empty()) {
    Set_Instrument_Error("Error opening the file: " + name + " => ZERO lines found!");
    return;
  }
  {
    // The backup is made from the lines as read, before any is changed. If it cannot be written,
    // the function returns with both the file and the orientation untouched. The inner block ends
    // the life of the backup file object before the update goes on.
    orvl::Rewritten_File backup_file(name + ".bak");
    std::ostream& backup = backup_file.Stream();
    for (const auto& l : lines) backup << Pad_Text(l, Definition_Line_Length) << '\n';
    if (!backup_file.Close()) {
      Set_Instrument_Error("Error writing the backup file: " + name + ".bak (" + backup_file.Why() + ")");
      return;
    }
  }
  std::ptrdiff_t wave_line = -1, ub_line = -1;
  // Finds the first WAVE and the first UBMAT line and stops once it has both. The whole keyword is
  // compared, so WAVE_LIMITS is not mistaken for WAVE.
  for (std::size_t i = 0; i < lines.size() && (wave_line < 0 || ub_line < 0); ++i) {
    const std::string left = Adjust_Left(lines[i]);
    if (Comment(left)) continue;
    const std::string key = Upper_Case(left.substr(0, std::min(left.find(' '), left.size())));
    if (key == "WAVE" && wave_line < 0) wave_line = static_cast<std::ptrdiff_t>(i);
    if (key == "UBMAT" && ub_line < 0) ub_line = static_cast<std::ptrdiff_t>(i);
  }
  const std::string wave_text = Fortran_Write("(f10.5)", wave);
  if (wave_line >= 0) {
    const std::string left = Adjust_Left(lines[static_cast<std::size_t>(wave_line)]);
    // Keeps the keyword as written and replaces all that follows it, remarks included. For a
    // wavelength of 1.5418, "Wave 0.71 ! Mo" becomes "Wave" followed by 1.54180.
    lines[static_cast<std::size_t>(wave_line)] = left.substr(0, left.find(' ') + 1) + wave_text;
  } else {
    lines.push_back("WAVE " + wave_text);
  }
  std::vector<std::string> rows;
  for (const auto& r : ub) rows.push_back(Fortran_Write("(3f16.9)", r));
  if (ub_line >= 0) {
    // Puts one matrix row on each of the three lines directly below the keyword.
    for (std::size_t k = 0; k < 3; ++k)
      if (static_cast<std::size_t>(ub_line) + 1 + k < lines.size()) lines[static_cast<std::size_t>(ub_line) + 1 + k] = rows[k];
  } else {
    lines.push_back("UBMAT");
    lines.insert(lines.end(), rows.begin(), rows.end());
  }
  // The file receives ub as passed in, while the orientation in memory holds it multiplied by the
  // setting. This matches a later read, which applies SETTING to UBMAT itself.
  Update_Current_Instrm_UB(wave, ub, Current_Instrument.setting);
  // The new text replaces the old file only once it is written whole.
  std::vector<std::string> padded;
  padded.reserve(lines.size());
  for (const auto& l : lines) padded.push_back(Pad_Text(l, Definition_Line_Length));
  std::string why;
  if (!Replace_File(name, padded, why)) Set_Instrument_Error("Error updating the file: " + name + " (" + why + ")");
}

// Fills an image that the caller has already sized as image[h][v]. Nothing is resized or cleared,
// so pixels without a matching count keep the value they came with.
void Get_Frame_Image(int32_t frame, int32_t code, const SXTAL_Numor_Type& numor,
                     std::vector<std::vector<float>>& image, bool efficiency) {
  const int32_t nh = Current_Instrument.num_horiz_pixels, nv = Current_Instrument.num_vert_pixels;
  // Frames are numbered from 1. The test comes before the index frame - 1 is formed, and a number
  // out of range ends up with the empty list of counts.
  const bool frame_ok = frame >= 1 && static_cast<std::size_t>(frame) <= numor.Counts.size();
  const std::vector<float> none;
  const std::vector<float>& c = frame_ok ? numor.Counts[static_cast<std::size_t>(frame - 1)] : none;
  const auto count = [&](int64_t k) { return k >= 0 && static_cast<std::size_t>(k) < c.size(); };
  if (frame_ok && code >= 1 && code <= 4) {
    for (int32_t h = 0; h < nh && static_cast<std::size_t>(h) < image.size(); ++h)
      for (int32_t v = 0; v < nv && static_cast<std::size_t>(v) < image[static_cast<std::size_t>(h)].size(); ++v) {
        // The code gives the order in which counts were stored. With nh = 4 and nv = 3, pixel h =
        // 1, v = 2 is count 9 for codes 1 and 2, which run along h first. Code 3 runs along v with
        // h reversed, so h = 3, v = 0 is count 0 and h = 0, v = 2 is count 11. Code 4 reverses
        // both directions, so h = 0, v = 0 is count 11.
        int64_t k = 0;
        if (code <= 2) k = h + int64_t{v} * nh;
        else if (code == 3) k = v + int64_t{nh - 1 - h} * nv;
        else k = (nh - 1 - h) + int64_t{nv - 1 - v} * nh;
        // A frame with fewer counts than the detector has pixels fills only those pixels whose
        // index exists.
        if (count(k)) image[static_cast<std::size_t>(h)][static_cast<std::size_t>(v)] = c[static_cast<std::size_t>(k)];
      }
  }
  if (!efficiency) return;
  const auto& a = Current_Instrument.alphas;  // a[h][v], the pixels of image[h][v]
  // The factors apply to whatever the image holds now, even when the frame or the code was not
  // accepted above. Pixels beyond the efficiency table are left unscaled.
  for (std::size_t h = 0; h < image.size() && h < a.size(); ++h)
    for (std::size_t v = 0; v < image[h].size() && v < a[h].size(); ++v) image[h][v] *= a[h][v];
}

}  // namespace orvl
