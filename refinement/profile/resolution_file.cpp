// resolution_file.cpp
// The reader and the listing of the instrumental resolution file, and the instrumental
// terms of each reflection.
#include "refinement/profile/resolution_file.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/profile/profile_listing.hpp"
#include "refinement/profile/profile_store.hpp"

namespace ks {

namespace {

// Only the beginning is compared, and case counts. A line shorter than the key just fails, because
// substr clamps its length. Where one keyword is the beginning of another, the longer one has to
// be tested first.
bool Starts(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

// The file being read, line by line, with the number of the last line for messages.
struct Irf_Lines {
  std::string File;
  // Counts the records read through Next. Read_IRF sets it to 1 after the title, so that the first
  // line after the title is number 2.
  int Line_No = 0;
  // Not owned. It must be set before Fail is called, which dereferences it; Read_IRF fills it in
  // when it builds the structure.
  Read_State_Type* Read = nullptr;  ///< the reader's state, which takes the errors
  // The next line, cut to 132 characters and shifted left; false at the end of the file.
  bool Next(std::string& line) {
    std::string raw;
    // Any status other than OK ends the reading, so a failed read looks the same to the callers as
    // the end of the file.
    if (orvl::Read_Record(IRF_UNIT, raw) != orvl::Iostat_OK) return false;
    ++Line_No;
    // The cut comes before the shift, so leading blanks count towards the 132 characters.
    raw = raw.substr(0, 132);
    const std::size_t b = raw.find_first_not_of(" \t");
    // A line of blanks gives an empty text and still returns true. Callers therefore test for
    // empty before they look at line[0].
    line = b == std::string::npos ? std::string() : raw.substr(b);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return true;
  }
  // Only records the error. The reading goes on unless the caller returns after it.
  void Fail(std::string_view what) const {
    Set_PCR_Error(*Read, std::string(what) + " (file " + File + ", line " + std::to_string(Line_No) + ")");
  }
};

// The blank- or comma-separated words of a text.
std::vector<std::string> Words(std::string_view text) {
  // Runs of separators count as one, so "1,,2" gives the two words 1 and 2 and no empty word
  // between them.
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '\t') ++j;
    if (j > i) w.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return w;
}

bool Number(const std::string& word, float& v) {
  // A word without a digit is refused before the list read sees it, so INF, NAN or a lone sign
  // counts as text and ends a row of numbers.
  if (word.find_first_of("0123456789") == std::string::npos) return false;
  return orvl::List_Read(word, v) == orvl::Iostat_OK;
}

// The numbers at the start of a text, up to the first word that is not one.
std::vector<float> Leading_Numbers(std::string_view text) {
  std::vector<float> v;
  for (const auto& w : Words(text)) {
    float x = 0.0f;
    // The rest of the line is dropped at the first word that is not a number, which allows a
    // remark after the values: "0.5 1.2 deg 3" gives 0.5 and 1.2.
    if (!Number(w, x)) break;
    v.push_back(x);
  }
  return v;
}

// Exactly n numbers after the keyword (more are ignored); false when fewer can be read.
bool Values(std::string_view line, std::size_t key_len, std::size_t n, std::vector<float>& v) {
  // The min keeps substr from throwing when the line is shorter than the key. All the leading
  // numbers stay in v, not just n of them, so a caller can look at v.size() for optional values.
  v = Leading_Numbers(line.substr(std::min(key_len, line.size())));
  return v.size() >= n;
}

// n points of k numbers in free format over as many lines as needed. Comment lines among
// them are skipped: the editor's template writes a column heading after the count.
bool Free_Points(Irf_Lines& in, std::int32_t n, std::size_t k, std::vector<float>& v) {
  v.clear();
  // The cast comes before the product, so the multiplication is done in size_t and not in 32 bits.
  const std::size_t want = static_cast<std::size_t>(n) * k;
  std::string line;
  while (v.size() < want) {
    if (!in.Next(line)) return false;
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    for (const auto& w : Words(line)) {
      // Line ends have no meaning here. For 3 points of 3 values, lines of four numbers are read
      // until nine are taken, and the last three of the third line are dropped unread. Text after
      // the last wanted number does no harm, while a bad word before it fails the whole table.
      if (v.size() == want) break;
      float x = 0.0f;
      if (!Number(w, x)) return false;
      v.push_back(x);
    }
  }
  return true;
}

// Stores points of k values into the table columns `cols` (column 0 is the abscissa).
bool Store_Points(Irf_Lines& in, Resolution_Data_Type& r, std::int32_t n, const std::vector<float>& v,
                  std::span<const int> cols) {
  // The values lie point after point in v: with k = 3, value c of point p is v[3p + c]. The list
  // cols says which table column each one goes to, and its first entry must be 0 because the order
  // check below reads column 0.
  const std::size_t k = cols.size();
  for (std::int32_t p = 0; p < n; ++p) {
    for (std::size_t c = 0; c < k; ++c) r.Table[static_cast<std::size_t>(cols[c])][p] = v[p * k + c];
    // Written as a negated "greater than" so that equal abscissae and NaN are refused too: 10, 20,
    // 20 fails at the third point. IRF_Interpolate relies on this order for its search and for a
    // divisor that is not zero.
    if (p > 0 && !(r.Table[0][p] > r.Table[0][p - 1])) {
      in.Fail(" => The abscissae of the resolution table must increase from point to point");
      return false;
    }
  }
  // Set only after all points have passed. After a failure N still has its former value, although
  // some of the columns are already overwritten.
  r.N = n;
  return true;
}

// A number read from the file as an integer (its integer part): beyond the range of one,
// the nearer end of it, NaN 0, so that any number in the file converts soundly.
std::int32_t Whole(float x) { return orvl::Saturated_Int32(x); }

// The point count `n` of a table from the number read for it, when it is within the arrays;
// an error naming the file when it is not.
bool Count_Fits(Irf_Lines& in, float count, std::int32_t& n) {
  // The fraction is cut off, so 12.7 counts as 12 and 0.5 becomes 0 and is refused.
  n = Whole(count);
  if (n >= 1 && n <= IRF_MAX_POINTS) return true;
  std::ostringstream read;
  // Beyond this size n may be the saturated end of the integer range rather than the number in the
  // file, so the number itself is printed: 5000000000 appears as 5e+09 and not as 2147483647.
  if (std::fabs(count) < 1.0e9f)
    read << n;
  else
    read << count;
  in.Fail(" => The resolution table must hold 1 to " + std::to_string(IRF_MAX_POINTS) + " points, not " + read.str());
  return false;
}

// Failure is known only from the error flag. The text is also written to the messages here, so a
// caller that gets false has only to return.
bool Open_Resolution_File(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t pat) {
  // Called only while the reader's error flag is clear: a set flag is this open's failure.
  OPEN_FILE_BY_CODE(model, read_state, main_state, Run_File_Code::Resolution, pat, 0);
  if (!read_state.PCR_Error) return true;
  WRITE_MESSAGE(messages, read_state.PCR_Error_Text);
  return false;
}

// Needs at least three numbers in v; both callers make sure of it with Values.
void Read_Wave(const std::vector<float>& v, Pattern_Settings_Type& s, Resolution_Data_Type& r) {
  s.Lambda1 = v[0];
  s.Lambda2 = v[1];
  s.Ratio = v[2];
  s.Weight1 = 1.0f;
  r.Has_Wave = true;
}

// Reads heading lines until one starts with a number, which is the point count, then takes the
// points and stops. What follows the table is left unread. A WAVE or S2ENRG line with too few
// numbers is passed over without an error.
void Read_Table_Grammar(Irf_Lines& in, Pattern_Settings_Type& s, Resolution_Data_Type& r) {
  std::string line;
  std::vector<float> v;
  while (in.Next(line)) {
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    if (Starts(line, "WAVE")) {
      if (Values(line, 4, 3, v)) Read_Wave(v, s, r);
      continue;
    }
    if (s.Res == Resolution_Kind::Tabulated && Starts(line, "S2ENRG")) {
      if (Values(line, 6, 3, v)) r.Dtt1_i = v[0], r.Dtt2_i = v[1], r.Zero_i = v[2];
      continue;
    }
    const auto n = Leading_Numbers(line);
    // Unlike the lists of the time-of-flight grammar, a count with a fraction is an error here:
    // 25.5 is refused and not cut to 25.
    if (n.empty() || n[0] != std::floor(n[0])) {
      in.Fail(" => The number of points of the resolution table cannot be read");
      return;
    }
    std::int32_t np = 0;
    if (!Count_Fits(in, n[0], np)) return;
    static constexpr int cols4[] = {0, 1, 2};
    static constexpr int cols8[] = {0, 1, 2, 3, 4};
    // The number of columns follows the resolution kind and not the file: three numbers a point
    // for Tabulated, five for the other kind. A file with another number of columns is still read
    // as one stream, so its values would shift from point to point until the order check or the
    // end of the file stops it.
    const std::span<const int> cols = s.Res == Resolution_Kind::Tabulated ? std::span<const int>(cols4) : std::span<const int>(cols8);
    if (!Free_Points(in, np, cols.size(), v)) {
      in.Fail(" => The points of the resolution table cannot be read");
      return;
    }
    // The result needs no test, since the function returns either way and Store_Points has already
    // set the error.
    Store_Points(in, r, np, v, cols);
    return;
  }
  in.Fail(" => The resolution table has no points");
}

// The tests run in order and a later match overrides an earlier one: "xrc" first becomes X_Rays
// through "xr", then X_Ray_Calculation on the last line. Capital NEUT and XR leave a calculation
// job of the same radiation as it is, while the small-letter words replace it. A word that matches
// nothing, such as "Neut", keeps the job.
void Read_Job_CW(const std::string& w, Pattern_Settings_Type& s) {
  if (Starts(w, "neuc") || Starts(w, "NEUC")) s.Job = Data_Job::Neutron_Calculation;
  if (Starts(w, "neut")) s.Job = Data_Job::Neutrons;
  if (Starts(w, "NEUT") && s.Job != Data_Job::Neutron_Calculation) s.Job = Data_Job::Neutrons;
  if (Starts(w, "xr")) s.Job = Data_Job::X_Rays;
  if (Starts(w, "XR") && s.Job != Data_Job::X_Ray_Calculation) s.Job = Data_Job::X_Rays;
  if (Starts(w, "xrc") || Starts(w, "XRC")) s.Job = Data_Job::X_Ray_Calculation;
}

void Read_Geometry(const std::string& line, Pattern_Settings_Type& s, Resolution_Data_Type& r) {
  // The caller has matched GEOM, so the line has at least four characters and substr cannot throw.
  const auto w = Words(line.substr(4));
  if (w.empty()) return;
  const std::string g = orvl::Lower_Case(w[0]);
  float value = 0.0f;
  // The size test must come first, as it guards w[1]. A missing or unreadable value leaves the
  // earlier setting in place.
  const bool has_value = w.size() > 1 && Number(w[1], value);
  if (Starts(g, "brag")) {
    s.Ilo = Pattern_Geometry::Bragg_Brentano;
  } else if (Starts(g, "deby")) {
    s.Ilo = Pattern_Geometry::Debye_Scherrer;
  } else if (Starts(g, "psd")) {
    s.Ilo = Pattern_Geometry::Flat_Plate_Psd;
    if (has_value) s.PSD = value;
  } else if (Starts(g, "trmb")) {
    s.Ilo = Pattern_Geometry::Transmission;
  } else if (Starts(g, "trmf")) {
    s.Ilo = Pattern_Geometry::Transmission_Psd;
    if (has_value) s.PSD = value;
  } else if (Starts(g, "sync")) {
    s.Ilo = Pattern_Geometry::Synchrotron;
    if (has_value) s.Rpolarz = value, r.Has_Polarisation = true;
  } else {
    // An unknown geometry is no error: the setting stays and Has_Geom remains false.
    return;
  }
  r.Has_Geom = true;
}

// Takes keyword lines in any order until a line matches none of them. That line must be the width
// line, so a misspelt keyword ends in the error about the widths. Reading stops after the widths,
// and keywords below them are not seen. A known keyword with too few numbers is skipped silently.
void Read_CW_Grammar(Model_Type& model, std::int32_t pat, Irf_Lines& in, Pattern_Settings_Type& s, Resolution_Data_Type& r) {
  std::string line;
  std::vector<float> v;
  // Widths_Eta has no sixth number. Its last place in Widths is then not written here.
  const std::size_t nw = s.Res == Resolution_Kind::Widths_Eta ? 5 : 6;
  while (in.Next(line)) {
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    if (Starts(line, "JOBT")) {
      const auto w = Words(line.substr(4));
      if (!w.empty()) Read_Job_CW(w[0], s);
    } else if (Starts(line, "WAVE")) {
      if (Values(line, 4, 3, v)) Read_Wave(v, s, r);
    } else if (Starts(line, "THRG") || Starts(line, "ENRG")) {
      if (Values(line, 4, 3, v)) s.Thmin = v[0], s.Step = v[1], s.Thmax = v[2], r.Has_Range = true;
    } else if (Starts(line, "S2ENRG")) {
      if (Values(line, 6, 3, v)) r.Dtt1_i = v[0], r.Dtt2_i = v[1], r.Zero_i = v[2];
    } else if (Starts(line, "TWOTH")) {
      if (Values(line, 5, 1, v)) r.TwoThetaBank = v[0];
    } else if (Starts(line, "CTHM")) {
      if (Values(line, 4, 1, v)) s.Cthm = v[0], r.Has_Cthm = true;
    } else if (Starts(line, "RKK")) {
      if (Values(line, 3, 1, v)) s.Rpolarz = v[0], r.Has_Polarisation = true;
    } else if (Starts(line, "GEOM")) {
      Read_Geometry(line, s, r);
    } else if (Starts(line, "PROF")) {
      // The shape values are needed only for a profile other than 7.
      if (!Values(line, 4, 1, v) || (v[0] != 7.0f && v.size() < 4)) continue;
      s.Npr = Shape_Of(Whole(v[0]));
      // Reading v[1] to v[3] is sound only if Shape_Of gives TCH_Pseudo_Voigt for 7, since the
      // test above lets a line with fewer than four numbers through for that code alone.
      if (s.Npr != Peak_Shape::TCH_Pseudo_Voigt) {
        // The same three shape values go to every phase, up to the NPHT limit.
        for (std::int32_t ph = 1; ph <= std::min(model.NPHASE, NPHT); ++ph) {
          model.PHASE_PARAMS(ph, Phase_Slot::Shape1, pat).Value = v[1];
          model.PHASE_PARAMS(ph, Phase_Slot::X, pat).Value = v[2];
          model.PHASE_PARAMS(ph, Phase_Slot::Y, pat).Value = v[3];
        }
      }
    } else if (Starts(line, "ASYM")) {
      if (!Values(line, 4, 2, v)) continue;
      // The two asymmetry constants are kept as a table of one point in columns 3 and 4.
      // Instr_Resolution reads them from there directly, without interpolation, when Has_Asym is
      // set.
      r.N = 1;
      r.Table[3][0] = v[0];
      r.Table[4][0] = v[1];
      r.Has_Asym = true;
    } else {
      // The width line of the first wavelength, then that of the second.
      v = Leading_Numbers(line);
      if (v.size() < nw) {
        in.Fail(" => The instrumental widths U V W X Y Z cannot be read from: " + line.substr(0, 60));
        return;
      }
      std::copy_n(v.begin(), nw, r.Widths[0].begin());
      // The second wavelength starts with the widths of the first and keeps them if the next line
      // is missing or too short.
      r.Widths[1] = r.Widths[0];
      // The very next line is taken, whatever it is. A comment or blank line between the two width
      // lines is not skipped and leaves the second set equal to the first.
      if (in.Next(line)) {
        v = Leading_Numbers(line);
        if (v.size() >= nw) std::copy_n(v.begin(), nw, r.Widths[1].begin());
      }
      return;
    }
  }
  in.Fail(" => The resolution file gives no instrumental widths U V W X Y Z");
}

// Ordered like Read_Job_CW: "tofc" also matches "tof", so the test for the calculation job has to
// come last.
void Read_Job_TOF(const std::string& w, Pattern_Settings_Type& s) {
  if (Starts(w, "tof")) s.Job = Data_Job::Neutrons_Tof;
  if (Starts(w, "TOF") && s.Job != Data_Job::Neutron_Tof_Calculation) s.Job = Data_Job::Neutrons_Tof;
  if (Starts(w, "tofc") || Starts(w, "TOFC")) s.Job = Data_Job::Neutron_Tof_Calculation;
}

// A long list: one point per line, `k` numbers each. False (error set) when a line fails.
bool Read_Long_List(Irf_Lines& in, Resolution_Data_Type& r, std::int32_t n, std::size_t k) {
  // Stricter than Free_Points: each line must begin with k numbers, so a comment or an empty line
  // inside the list is an error. Numbers after the k-th are ignored.
  std::string line;
  const std::string what = k == 6 ? " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift"
                                  : " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta";
  std::vector<float> v;
  for (std::int32_t p = 0; p < n; ++p) {
    if (!in.Next(line)) {
      in.Fail(what);
      return false;
    }
    const auto row = Leading_Numbers(line);
    if (row.size() < k) {
      in.Fail(what);
      return false;
    }
    v.insert(v.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(k));
  }
  static constexpr int cols6[] = {0, 1, 2, 3, 4, 5};
  // A list without shifts clears column 5, because List_TOF prints all six columns when both pairs
  // of parameters are tabulated.
  if (k == 5) {
    for (std::int32_t p = 0; p < n; ++p) r.Table[5][p] = 0.0f;
  }
  // The first k entries of cols6 serve both forms, the abscissa being the first number of each
  // line.
  return Store_Points(in, r, n, v, std::span<const int>(cols6, k));
}

// Keywords may come in any order up to END or the end of the file. Unknown lines are ignored and
// nothing is compulsory, in contrast to the other two grammars, which report missing data.
void Read_TOF_Grammar(Irf_Lines& in, Pattern_Settings_Type& s, Resolution_Data_Type& r) {
  std::string line;
  std::vector<float> v;
  while (in.Next(line)) {
    // END leaves the unit just after this section, which is where the next pattern goes on when it
    // names the same file.
    if (Starts(line, "END")) return;
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    if (Starts(line, "JOBT")) {
      const auto w = Words(line.substr(4));
      if (!w.empty()) Read_Job_TOF(w[0], s);
    } else if (Starts(line, "NPROF") || Starts(line, "PROF")) {
      if (Values(line, Starts(line, "NPROF") ? 5 : 4, 1, v)) s.Npr = Shape_Of(Whole(v[0]));
    } else if (Starts(line, "ZD2TOF")) {
      // The zero comes first on this line but last, and optional, on a D2TOF line, so the two
      // cannot share their indices. For the crossover kind two numbers are enough and Dtt2_i is
      // cleared.
      if (s.Res == Resolution_Kind::Tof_Dtt2 && Values(line, 6, 3, v)) r.Zero_i = v[0], r.Dtt1_i = v[1], r.Dtt2_i = v[2];
      if (s.Res == Resolution_Kind::Tof_Crossover && Values(line, 6, 2, v)) r.Zero_i = v[0], r.Dtt1_i = v[1], r.Dtt2_i = 0.0f;
    } else if (Starts(line, "D2TOF")) {
      if (s.Res == Resolution_Kind::Tof_Dtt2 && Values(line, 5, 2, v)) {
        r.Dtt1_i = v[0], r.Dtt2_i = v[1];
        if (v.size() >= 3) r.Zero_i = v[2];
      }
      if (s.Res == Resolution_Kind::Tof_Crossover && Values(line, 5, 1, v)) s.Npr = Peak_Shape::Back_To_Back_Crossover;
    } else if (Starts(line, "TOFRG")) {
      if (Values(line, 5, 3, v)) {
        s.Thmin = v[0], s.Step = v[1], s.Thmax = v[2];
        // The limits also go into r because List_TOF prints them from there.
        r.Range_First = v[0], r.Range_Last = v[2], r.Has_Range = true;
      }
    } else if (Starts(line, "D2TOT")) {
      if (Values(line, 5, 4, v)) r.Dtt1t_i = v[0], r.Dtt2t_i = v[1], r.xcross_i = v[2], r.wcross_i = v[3];
    } else if (Starts(line, "ZD2TOT")) {
      if (Values(line, 6, 5, v))
        r.Zerot_i = v[0], r.Dtt1t_i = v[1], r.Dtt2t_i = v[2], r.xcross_i = v[3], r.wcross_i = v[4];
    } else if (Starts(line, "TWOTH")) {
      if (Values(line, 5, 1, v)) r.TwoThetaBank = v[0];
    } else if (Starts(line, "SIGMA")) {
      if (Values(line, 5, 3, v)) r.Sig2_i = v[0], r.Sig1_i = v[1], r.Sig0_i = v[2];
    } else if (Starts(line, "GAMMA")) {
      if (Values(line, 5, 3, v)) r.Gamma2_i = v[0], r.Gamma1_i = v[1], r.Gamma0_i = v[2];
    } else if (Starts(line, "ALFBE")) {
      if (Values(line, 5, 4, v)) r.Alpha0_i = v[0], r.Beta0_i = v[1], r.Alpha1_i = v[2], r.Beta1_i = v[3];
    } else if (Starts(line, "ALFBT")) {
      if (Values(line, 5, 4, v)) r.Alpha0t_i = v[0], r.Beta0t_i = v[1], r.Alpha1t_i = v[2], r.Beta1t_i = v[3];
    } else if (Starts(line, "LIST_SIG_GAM_ALF_BET_SHIFT")) {
      // This keyword must be tested before LIST_SIG_GAM_ALF_BET, which is its beginning. Matched
      // by the shorter one, "LIST_SIG_GAM_ALF_BET_SHIFT 40" would leave "_SHIFT 40", whose first
      // word is no number, and the list would be skipped.
      if (!Values(line, 26, 1, v)) continue;
      std::int32_t n = 0;
      // A missing count only skips the line, but a count out of range or a bad row has set the
      // error, so the reading ends.
      if (!Count_Fits(in, v[0], n) || !Read_Long_List(in, r, n, 6)) return;
      r.Has_Sig_Gam = r.Has_Alf_Bet = r.Has_Shift = true;
    } else if (Starts(line, "LIST_SIG_GAM_ALF_BET")) {
      if (!Values(line, 20, 1, v)) continue;
      std::int32_t n = 0;
      if (!Count_Fits(in, v[0], n) || !Read_Long_List(in, r, n, 5)) return;
      r.Has_Sig_Gam = r.Has_Alf_Bet = true;
    } else if (Starts(line, "LISTALFBET") || Starts(line, "LIST_SHIFT") || Starts(line, "LISTSIGGAM")) {
      // All three keywords have ten characters, which is why one key length serves them.
      if (!Values(line, 10, 1, v)) continue;
      std::int32_t n = 0;
      if (!Count_Fits(in, v[0], n)) return;
      // The lists fill different value columns but share column 0 and N, so a later list replaces
      // the abscissae of an earlier one.
      static constexpr int alf[] = {0, 3, 4}, shift[] = {0, 5}, sig[] = {0, 1, 2};
      const std::span<const int> cols = Starts(line, "LISTALFBET")  ? std::span<const int>(alf)
                                        : Starts(line, "LIST_SHIFT") ? std::span<const int>(shift)
                                                                     : std::span<const int>(sig);
      if (!Free_Points(in, n, cols.size(), v)) continue;  // unreadable: the table is not present
      if (!Store_Points(in, r, n, v, cols)) return;
      (Starts(line, "LISTALFBET") ? r.Has_Alf_Bet : Starts(line, "LIST_SHIFT") ? r.Has_Shift : r.Has_Sig_Gam) = true;
    }
  }
}

}  // namespace

// Takes the resolution kind and the unit from s, which must be loaded beforehand, and writes what
// it finds into s and r. Errors are reported through the flag in read_state.
void Read_IRF(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
              Main_State_Type& main_state, std::int32_t pat, Pattern_Settings_Type& s, Resolution_Data_Type& r) {
  if (pat > NPATT || pat < 1) {
    Set_PCR_Error(read_state, "The external instrumental function can be given only for " + std::to_string(NPATT) +
                  " patterns!");
    return;
  }
  const std::string name = orvl::Trim_Text(model.Pattern_Data_Set(pat).Resolution_File);
  Irf_Lines in{name, 0, &read_state};
  // A file left open by the previous pattern is continued only when this pattern names it.
  const bool continuing = orvl::Unit_Is_Connected(IRF_UNIT) && orvl::Unit_Of_File(name) == IRF_UNIT;
  if (!continuing) {
    if (orvl::Unit_Is_Connected(IRF_UNIT)) orvl::Close_Unit(IRF_UNIT);
    if (!Open_Resolution_File(model, messages, read_state, main_state, pat)) return;
    std::string title;
    // The first record is always the title and is never searched for keywords. It is read only
    // when the file has just been opened, so a pattern that continues a file keeps the title
    // already in r.
    if (orvl::Read_Record(IRF_UNIT, title) != orvl::Iostat_OK) title.clear();
    in.Line_No = 1;
    r.Title = title.substr(0, 132);
  }
  // Only the flags are cleared. Coefficients, widths and the table keep their former contents
  // until a line of the file sets them.
  r.Has_Wave = r.Has_Polarisation = r.Has_Range = r.Has_Cthm = r.Has_Geom = false;
  r.Has_Asym = r.Has_Sig_Gam = r.Has_Alf_Bet = r.Has_Shift = false;
  // The tabulated kinds are tested first and have one grammar whatever the unit; the unit only
  // decides for the others.
  if (Has_Tabulated_Widths(s.Res)) {
    Read_Table_Grammar(in, s, r);
  } else if (s.Uni != X_Unit::Time_Of_Flight) {
    Read_CW_Grammar(model, pat, in, s, r);
  } else {
    Read_TOF_Grammar(in, s, r);
  }
  // The unit stays open, at its present position, only when the next pattern names the same file
  // and no error has occurred. The range tests stand before the look at pattern pat + 1, which
  // must not be reached for the last pattern.
  const bool keep = !read_state.PCR_Error && model.NPATTERNS >= 2 && pat < model.NPATTERNS && pat < NPATT &&
                    orvl::Trim_Text(model.Pattern_Data_Set(pat + 1).Resolution_File) == name;
  if (!keep) orvl::Close_Unit(IRF_UNIT);
  // Must follow the grammars, since a JOBT line may change the job and a CTHM line may have set
  // this value.
  if (Is_Neutron_Job(s.Job)) s.Cthm = 0.0f;
}

void READ_IRF(Model_Type& model, const Patterns_Type& patterns, Profile_Work_Type& profile_work,
              const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
              std::int32_t pat) {
  // Read_IRF makes the same test, but pat is already used to load the settings before that call.
  if (pat > NPATT || pat < 1) {
    Set_PCR_Error(read_state, "The external instrumental function can be given only for " + std::to_string(NPATT) +
                  " patterns!");
    return;
  }
  Pattern_Settings_Type s = Load_Pattern_Settings(model, patterns, profile_work, pat);
  Read_IRF(model, messages, read_state, main_state, pat, s, profile_work.RESOLUTION_DATA(pat));
  Store_Resolution_Settings(model, pat, s, profile_work.RESOLUTION_DATA(pat));
}

// Linear between points and constant outside them; an empty table gives 0. With points (10, 0.1)
// and (20, 0.3), x = 15 gives i = 0, f = 0.5 and 0.2, while x = 25 gives 0.3.
float IRF_Interpolate(const Resolution_Data_Type& r, std::int32_t col, float x) {
  const std::int32_t n = r.N;
  if (n <= 0) return 0.0f;
  const auto& xs = r.Table[0];
  const auto& ys = r.Table[static_cast<std::size_t>(col)];
  // NaN lies in no interval of the table (the search below would step past its last point).
  if (std::isnan(x)) return x;
  if (x < xs[0]) return ys[0];
  // Together with the test above, this ensures that the search finds a point inside the table, so
  // both i and i + 1 are valid. A table of one point always returns here or one line earlier.
  if (x >= xs[n - 1]) return ys[n - 1];
  const auto it = std::upper_bound(xs.begin(), xs.begin() + n, x);
  const std::int32_t i = static_cast<std::int32_t>(it - xs.begin()) - 1;  // xs[i] <= x < xs[i + 1]
  const float f = (x - xs[i]) / (xs[i + 1] - xs[i]);
  return ys[i] + f * (ys[i + 1] - ys[i]);
}

// Changes nothing in r, and the result depends only on the arguments. The kinds without
// constant-wavelength widths return w as it was constructed.
Instr_Widths_Type Instr_Resolution(const Resolution_Data_Type& r, Resolution_Kind res, std::int32_t k, float x, float s,
                                   float t, float c) {
  Instr_Widths_Type w;
  // Only k = 2 selects the second set of widths; any other value takes the first. The tabulated
  // kinds do not use k.
  const auto& p = r.Widths[k == 2 ? 1 : 0];
  const float u = p[0], v = p[1], ww = p[2], xx = p[3], yy = p[4], zz = p[5];
  switch (res) {
    case Resolution_Kind::Widths_Linear:
      w.GGI = u * s + v * t + ww;
      w.CCI = xx * t + yy / c + zz;
      break;
    case Resolution_Kind::Widths_Quadratic:
      w.GGI = u * s + v * t + ww;
      w.CCI = xx * x * x + yy * x + zz;
      break;
    case Resolution_Kind::Widths_Quadratic_Alt:
      w.GGI = u * x * x + v * x + ww;
      w.CCI = xx * x * x + yy * x + zz;
      break;
    case Resolution_Kind::Widths_Eta: {
      // A negative sum is raised to zero before the root, which would otherwise give NaN.
      const float h = std::sqrt(std::max(0.0f, u * s + v * t + ww));
      float hg = 0.0f, hl = 0.0f;
      // Here the fourth and fifth numbers give the mixing as xx + yy * x. The total width h and
      // that mixing are turned into a Gaussian width, squared for GGI, and a Lorentzian one.
      PV_TO_VOIGT_WIDTHS(h, xx + yy * x, hg, hl);
      w.GGI = hg * hg;
      w.CCI = hl;
      break;
    }
    case Resolution_Kind::Tabulated:
    case Resolution_Kind::Tabulated_Axial: {
      // The width is interpolated first and squared afterwards: halfway between 0.1 and 0.3 it is
      // 0.2, so GGI is 0.04 and not 0.05, the mean of the two squares.
      const float g = IRF_Interpolate(r, 1, x);
      w.GGI = g * g;
      w.CCI = IRF_Interpolate(r, 2, x);
      if (res == Resolution_Kind::Tabulated_Axial) {
        w.SL = IRF_Interpolate(r, 3, x);
        w.DL = IRF_Interpolate(r, 4, x);
        w.Has_SL_DL = true;
      }
      // Returns at once because columns 3 and 4 are true table columns here, not the two constants
      // that the Has_Asym branch below takes from the first row.
      return w;
    }
    case Resolution_Kind::None:
    case Resolution_Kind::Tof_Dtt2:
    case Resolution_Kind::Tof_Crossover: return w;
  }
  if (!Gives_Constant_Wavelength_Widths(res)) return w;
  if (r.Has_Asym) {
    w.SL = r.Table[3][0];
    w.DL = r.Table[4][0];
    w.Has_SL_DL = true;
  }
  return w;
}

void INSTR_RESOLUTION(const Model_Type& model, Profile_Work_Type& profile_work, std::int32_t pat, std::int32_t k,
                      std::int32_t i, float x, float s, float t, float c) {
  const Resolution_Kind res = model.Pattern_Data_Set(pat).Items.Res;
  // For the other kinds the arrays of reflection i are left as they are.
  if (!Gives_Constant_Wavelength_Widths(res)) return;
  const Instr_Widths_Type w = Instr_Resolution(profile_work.RESOLUTION_DATA(pat), res, k, x, s, t, c);
  profile_work.GGI(i, pat) = w.GGI;
  profile_work.CCI(i, pat) = w.CCI;
  // Without such values SL_I and DL_I are not cleared, so they keep what they held before.
  if (w.Has_SL_DL) {
    profile_work.SL_I(i, pat) = w.SL;
    profile_work.DL_I(i, pat) = w.DL;
  }
}

// Overwrites only the terms whose list was read, with d as the abscissa. Unlike the tabulated case
// of Instr_Resolution, the interpolated value goes into GGI without squaring.
void INSTR_LOOKUP(Profile_Work_Type& profile_work, std::int32_t pat, std::int32_t i, float d) {
  const Resolution_Data_Type& r = profile_work.RESOLUTION_DATA(pat);
  if (r.Has_Sig_Gam) {
    profile_work.GGI(i, pat) = IRF_Interpolate(r, 1, d);
    profile_work.CCI(i, pat) = IRF_Interpolate(r, 2, d);
  }
  if (r.Has_Alf_Bet) {
    profile_work.ALFI(i, pat) = IRF_Interpolate(r, 3, d);
    profile_work.BETI(i, pat) = IRF_Interpolate(r, 4, d);
  }
  // The shift shares SL_I with the asymmetry term that INSTR_RESOLUTION stores, so the meaning of
  // that array depends on the kind of pattern.
  if (r.Has_Shift) profile_work.SL_I(i, pat) = IRF_Interpolate(r, 5, d);
}

namespace {

void L(std::string_view text) { Write_Listing(text); }

template <class... A>
void Values_Line(const A&... v) {
  L(orvl::Fortran_Write("(6f14.5)", v...));
}

void List_Table(const Resolution_Data_Type& r, std::span<const int> cols) {
  for (std::int32_t p = 0; p < r.N; ++p) {
    std::vector<float> row;
    for (int c : cols) row.push_back(r.Table[static_cast<std::size_t>(c)][p]);
    // The format holds the abscissa and up to five values, which is the full width of the table; a
    // longer row would run on to a second line.
    L(orvl::Fortran_Write("(f16.5,5f15.6)", row));
  }
  L("");
}

void List_Energy_Calibration(const Resolution_Data_Type& r, std::string_view law) {
  L(" => The resolution function is for Energy Dispersive mode");
  L(orvl::Fortran_Write("(a,f14.6,a)", " =>    Zero-inst: ", r.Zero_i, " |"));
  // The text of the calibration law stands at the end of the middle line, between the bars that
  // close the other two.
  L(orvl::Fortran_Write("(a,f14.6,a)", " =>    StE1-inst: ", r.Dtt1_i, std::string(law)));
  L(orvl::Fortran_Write("(a,f14.6,a)", " =>    StE2-inst: ", r.Dtt2_i, " |"));
}

void List_Sig_Gamma(const Resolution_Data_Type& r) {
  L("        Sig2_i        Sig1_i        Sig0_i");
  Values_Line(r.Sig2_i, r.Sig1_i, r.Sig0_i);
  L("      Gamma2_i      Gamma1_i      Gamma0_i");
  Values_Line(r.Gamma2_i, r.Gamma1_i, r.Gamma0_i);
}

// Not only a listing: where tables replace the coefficients, it sets those coefficients to zero in
// r, which is why r is not const.
void List_TOF(const Pattern_Settings_Type& s, Resolution_Data_Type& r) {
  // The fourth number of the ALFBE line is stored in Beta1_i in either case; for this profile only
  // its heading changes, to Kappa_i.
  const bool kappa = s.Npr == Peak_Shape::Back_To_Back_Moderator;
  if (s.Res == Resolution_Kind::Tof_Dtt2) {
    L("        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i");
    Values_Line(r.Dtt1_i, r.Dtt2_i, r.TwoThetaBank, r.Zero_i);
    List_Sig_Gamma(r);
    if (s.Npr != Peak_Shape::TCH_Pseudo_Voigt) {
      if (!r.Has_Sig_Gam && !r.Has_Alf_Bet) {
        L(kappa ? "      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i"
                : "      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
        Values_Line(r.Alpha0_i, r.Beta0_i, r.Alpha1_i, r.Beta1_i);
      } else if (r.Has_Sig_Gam && !r.Has_Alf_Bet) {
        L("      Variation of Sigma and Gamma FWHM parameters with d-spacing:");
        L("          d-spacing          Sigma            Gamma");
        static constexpr int c[] = {0, 1, 2};
        List_Table(r, c);
        L("  The instrumental coefficients: sig_i and gamma_i have been put to zero! ");
        L("  The calculation of the instrumental Sigma and Gamma are done by interpolating the above  values for each reflection");
        // The values read were printed above by List_Sig_Gamma, so the zeroing must stay after
        // that call. Until this listing runs, r still holds the coefficients from the file.
        r.Sig2_i = r.Sig1_i = r.Sig0_i = r.Gamma2_i = r.Gamma1_i = r.Gamma0_i = 0.0f;
      } else if (!r.Has_Sig_Gam && r.Has_Alf_Bet) {
        L("      Variation of alpha and beta decay parameters with d-spacing:");
        L("          d-spacing          Alpha            Beta");
        static constexpr int c[] = {0, 3, 4};
        List_Table(r, c);
        L("  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put to zero! ");
        L("  The calculation of the instrumental Alpha and Beta are done by interpolating the above  values for each reflection");
        // Only the alpha and beta terms are cleared; sigma and gamma have no table in this branch
        // and keep their coefficients.
        r.Alpha0_i = r.Beta0_i = r.Alpha1_i = r.Beta1_i = 0.0f;
      } else {
        L("      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:");
        L("          d-spacing           Sigma          Gamma           Alpha           Beta       Shift(us)");
        static constexpr int c[] = {0, 1, 2, 3, 4, 5};
        List_Table(r, c);
        L("  The instrumental coefficients: sig_i,gamma_i, alpha_i and beta_i have been put to zero! ");
        L("  The calculation of the instrumental parameters are done by interpolating the above  values for each reflection");
        r.Sig2_i = r.Sig1_i = r.Sig0_i = r.Gamma2_i = r.Gamma1_i = r.Gamma0_i = 0.0f;
        r.Alpha0_i = r.Beta0_i = r.Alpha1_i = r.Beta1_i = 0.0f;
      }
    }
  } else if (s.Res == Resolution_Kind::Tof_Crossover) {
    L("        Dtt1_i  TwoThetaBank");
    Values_Line(r.Dtt1_i, r.TwoThetaBank);
    L("       Dtt1t_i       Dtt2t_i      xcross_i      wcross_i");
    Values_Line(r.Dtt1t_i, r.Dtt2t_i, r.xcross_i, r.wcross_i);
    List_Sig_Gamma(r);
    L(kappa ? "      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i"
            : "      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
    Values_Line(r.Alpha0_i, r.Beta0_i, r.Alpha1_i, r.Beta1_i);
    L("     Alpha0t_i      Beta0t_i     Alpha1t_i      Beta1t_i");
    Values_Line(r.Alpha0t_i, r.Beta0t_i, r.Alpha1t_i, r.Beta1t_i);
  }
  if (r.Has_Range)
    L(orvl::Fortran_Write("(a,f12.3,a,f12.3,a)", "  => Time of flight limited to the range: [", r.Range_First, " , ",
                          r.Range_Last, "] microseconds"));
}

// The Lorentzian law of an energy-dispersive pattern for its resolution type.
std::string Energy_Lorentz_Law(Resolution_Kind res) {
  // All kinds are named and there is no default, so a compiler that checks switches over
  // enumerations can point here when a kind is added. Those that break share the text after the
  // switch.
  switch (res) {
    case Resolution_Kind::Widths_Linear: return "    The X,Y,Z parameters correspond to HL = X * En + Y + Z";
    case Resolution_Kind::Widths_Quadratic:
    case Resolution_Kind::Widths_Quadratic_Alt:
      return "    The X,Y,Z parameters correspond to HL = X * En^2 + Y * En + Z";
    case Resolution_Kind::None:
    case Resolution_Kind::Widths_Eta:
    case Resolution_Kind::Tabulated:
    case Resolution_Kind::Tof_Dtt2:
    case Resolution_Kind::Tof_Crossover:
    case Resolution_Kind::Tabulated_Axial: break;
  }
  return "    The X,Y,Z parameters correspond to HL = X * En + Y  (Z is not used)";
}

}  // namespace

void List_IRF(const Model_Type& model, std::int32_t pat, const Pattern_Settings_Type& s, Resolution_Data_Type& r) {
  L(" => Instrumental Resolution read from file: " + orvl::Trim_Text(model.Pattern_Data_Set(pat).Resolution_File));
  L(" => Title of data: " + orvl::Trim_Text(r.Title));
  L(orvl::Fortran_Write("(a,i3,a,i3)", " => The resolution function is IRESOL:", Code_Number(s.Res), " for profile function #",
                        Code_Number(s.Npr)));
  L("    Input resolution parameters:");
  // The branches follow the same order as in Read_IRF, so each listing matches the grammar that
  // filled r.
  if (Has_Tabulated_Widths(s.Res)) {
    if (s.Uni == X_Unit::Energy) List_Energy_Calibration(r, "  > En(k)= Zero-inst + StE1-inst * S + StE2-inst * S^2");
    if (s.Res == Resolution_Kind::Tabulated_Axial) {
      L("   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)");
      static constexpr int c[] = {0, 1, 2, 3, 4};
      List_Table(r, c);
    } else {
      L("   2-Theta/Energy    Gaussian-HW   Lorentzian-HW");
      static constexpr int c[] = {0, 1, 2};
      List_Table(r, c);
    }
    return;
  }
  if (s.Uni == X_Unit::Time_Of_Flight) {
    List_TOF(s, r);
    return;
  }
  // No return here: the energy lines are additional, and the widths are still printed below.
  if (s.Uni == X_Unit::Energy) {
    List_Energy_Calibration(r, "  > En = Zero-inst + StE1_inst * S + StE2_inst * S^2");
    L("    The U,V,W parameters correspond to HG^2 = U * En^2 + V * En + W");
    L(Energy_Lorentz_Law(s.Res));
    if (s.Npr == Peak_Shape::TCH_Pseudo_Voigt) L("    Strains affect U and Sizes affect W in energy space");
  }
  L(s.Res == Resolution_Kind::Widths_Eta ? "   U-inst    V-inst     W-inst     Eta-inst    X-inst   "
                : "     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst");
  // Both sets are printed, five numbers for Widths_Eta and six otherwise, as Read_CW_Grammar reads
  // them. Two equal lines can mean that the file gave just one.
  for (const auto& w : r.Widths) L(orvl::Fortran_Write("(6f11.5)", std::span(w.data(), s.Res == Resolution_Kind::Widths_Eta ? 5 : 6)));
}

// The settings are loaded afresh and dropped afterwards, but the resolution data are passed by
// reference, so the zeroing done in List_TOF stays in profile_work.
void LIST_IRF(const Model_Type& model, const Patterns_Type& patterns, Profile_Work_Type& profile_work, std::int32_t pat) {
  List_IRF(model, pat, Load_Pattern_Settings(model, patterns, profile_work, pat), profile_work.RESOLUTION_DATA(pat));
}

}  // namespace ks
