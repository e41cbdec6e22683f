// final_pattern_files.cpp
// Pattern-shaped files of the final output: the background, difference and zero-corrected
// difference file of a pattern (.bac), the simulated measurement with Poisson counting noise
// (.sim), and the rescaling of the calculated pattern by normalisation counts (Ins = -11).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/numerics/random_deviates.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/final_output/final_output_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

// Turns the stored arrays of one pattern into files, or rescales them from a file, through fixed
// unit numbers that each function opens and closes itself. The background writer reads the
// observed values Y and the calculated values YC and changes neither. The simulation overwrites Y
// with random counts, and the rescaling overwrites Y and VAR and multiplies YC, so whatever reads
// these arrays afterwards sees the new contents. Points are numbered from 1 and their number is
// capped at MaxPOINT. The integer layouts of both writers go through one helper.
constexpr int Bac_Unit = 12;
constexpr int Sim_Unit = 14;
constexpr int Data_Unit = 4;

/// Writes `values` with `layout` (ten or eight integers a record).
void Integer_Records(int unit, std::string_view layout, const std::vector<std::int32_t>& values) {
  // With no points no record is written, so the file then holds its header line alone. With
  // "(10I8)", 23 values fill two records of ten and one of three.
  if (!values.empty()) (void)orvl::Unit_Write(unit, layout, values);
}

// The padding to 150 characters guarantees that substr(4) has a valid start even for a title
// shorter than four characters. A leading "COMM" is dropped whichever way the flag is set; the
// flag only decides whether the result is trimmed.
std::string Title_Text(const Model_Type& model, bool trimmed_from_fifth) {
  std::string title = orvl::Pad_Text(model.RUN_ITEMS.Title, 150);
  if (title.compare(0, 4, "COMM") == 0) return trimmed_from_fifth ? orvl::Trim_Text(title.substr(4)) : title.substr(4);
  return trimmed_from_fifth ? orvl::Trim_Text(title) : title;
}

}  // namespace

void WRITE_BACKGROUND_FILE(const Limits_Type& limits, Model_Type& model, const Patterns_Type& patterns,
                           const Profile_Work_Type& profile_work, const Messages_Type& messages,
                           Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t pat) {
  const auto& it = model.Pattern_Data_Set(pat).Items;
  if (Open_Output(Run_File_Code::Background_File, {model, main_state, messages, pat}, read_state, main_state) !=
          Output_Open::Opened ||
      !orvl::Unit_Is_Connected(Bac_Unit))
    return;
  // The file of this pattern is written from its start.
  const std::string path = orvl::Unit_File_Name(Bac_Unit);
  // The path was taken from the unit beforehand because the reopening with Replace needs it once
  // the unit is closed. Replace discards whatever an earlier opening left in the file.
  orvl::Close_Unit(Bac_Unit);
  if (orvl::Open_Unit(Bac_Unit, path, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    main_state.CURRENT_FILE_NAME = path;
    OPEN_ERROR_MSG(read_state, main_state, Bac_Unit);
    return;
  }
  const std::int32_t n = std::min(it.NPTS, limits.MaxPOINT);
  // The zero shift is the sum of the model's zero parameter and the offset of the resolution data.
  // Every layout below subtracts it from the positions, so with a shift of 0.05 a point at 20.00
  // is written at 19.95.
  const float z = model.GLOBAL_PARAMS(Global_Slot::Zero, pat).Value + profile_work.RESOLUTION_DATA(pat).Zero_i;
  const std::string data = orvl::Pad_Text(CODEFIL(model, main_state, pat), 512), code = orvl::Pad_Text(CODEFIL(model, main_state, 0), 512);
  const bool constant = it.CONST_STEP == 1;
  // Calls f with the point numbers 1 to n and rounds each result to the nearest integer, as the
  // integer layouts need. The reserve clamps n at 0 because a negative count would become a huge
  // unsigned size.
  const auto values = [&](auto f) {
    std::vector<std::int32_t> v;
    v.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (std::int32_t i = 1; i <= n; ++i) v.push_back(orvl::Nint(f(i)));
    return v;
  };
  if (it.Ppl == Plot_Output::Background_File) {
    // With a constant step the start, step and end in the header fix every position, so only
    // intensities follow. Otherwise each record carries its own position.
    if (constant) {
      (void)orvl::Unit_Write(Bac_Unit, "(3F16.6,A,A)", it.Thmin - z, it.Step, it.Thmax - z, "  Background of: ", data);
      Integer_Records(Bac_Unit, "(10I8)", values([&](std::int32_t i) { return BACKGROUND_AT_POINT(model, patterns, i, pat); }));
    } else {
      (void)orvl::Unit_Write(Bac_Unit, "(A,A)", "!  Background of: ", data);
      for (std::int32_t i = 1; i <= n; ++i)
        (void)orvl::Unit_Write(Bac_Unit, "(2F14.4)", patterns.TXV(i, pat) - z, BACKGROUND_AT_POINT(model, patterns, i, pat));
    }
  } else if (it.Ppl == Plot_Output::Difference_File) {
    // YC is taken here as the calculated pattern without background, so both are subtracted: 120
    // observed, 20 background and 90 calculated give 10. The last layout leaves the background in
    // and would give 30 for the same point.
    const auto diff = [&](std::int32_t i) {
      return patterns.Y(i, pat) - BACKGROUND_AT_POINT(model, patterns, i, pat) - patterns.YC(i, pat);
    };
    if (constant) {
      (void)orvl::Unit_Write(Bac_Unit, "(3F16.6,A,A)", it.Thmin - z, it.Step, it.Thmax - z, "  Difference of: ", code);
      Integer_Records(Bac_Unit, "(10I8)", values(diff));
    } else {
      (void)orvl::Unit_Write(Bac_Unit, "(A,A)", "!  Difference pattern for : ", code);
      for (std::int32_t i = 1; i <= n; ++i)
        (void)orvl::Unit_Write(Bac_Unit, "(2F14.4)", patterns.TXV(i, pat) - z, diff(i));
    }
  } else {
    (void)orvl::Unit_Write(Bac_Unit, "(A)", "XYDATA");
    (void)orvl::Unit_Write(Bac_Unit, "(A,A)", "Zero-corrected difference pattern + background of:", code);
    (void)orvl::Unit_Write(Bac_Unit, "(A,F14.6)", "INTER   1.0  1.0  0", it.Step);
    (void)orvl::Unit_Write(Bac_Unit, "(A,F12.4)", "TEMP  ", it.TSAMP);
    (void)orvl::Unit_Write(Bac_Unit, "(A)", "2Theta/TOF/E(KeV)     Intensity         Sigma");
    (void)orvl::Unit_Write(Bac_Unit, "(A)", "---------------------------------------------");
    // The third column is the square root of the variance, so a variance of 400 gives 20. The
    // absolute value keeps a negative variance from producing a not-a-number.
    for (std::int32_t i = 1; i <= n; ++i)
      (void)orvl::Unit_Write(Bac_Unit, "(F17.4,2F14.2)", patterns.TXV(i, pat) - z,
                             patterns.Y(i, pat) - patterns.YC(i, pat), std::sqrt(std::fabs(patterns.VAR(i, pat))));
  }
  Close_Output_Unit(messages, Bac_Unit);
}

// On entry Y must hold the expected intensities, since each is the mean of its own random draw.
// The draws replace them in the store, and a second call would add noise to noisy values.
void WRITE_SIMULATED_PATTERN(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                             const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
                             std::int32_t pat) {
  const auto& it = model.Pattern_Data_Set(pat).Items;
  if (Open_Output(Run_File_Code::Simulated_Pattern, {model, main_state, messages, pat}, read_state, main_state) !=
          Output_Open::Opened ||
      !orvl::Unit_Is_Connected(Sim_Unit))
    return;
  static const std::array<std::int32_t, 8> seed{};  // first value 0: seeded from the clock
  // Seeding happens once, before the loop, so that the points draw successive numbers from one
  // sequence.
  SET_RANDOM_SEED(seed);
  const std::int32_t n = std::min(it.NPTS, limits.MaxPOINT);
  std::vector<std::int32_t> counts;
  counts.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t i = 1; i <= n; ++i) {
    // A mean that is not positive (or not a number) draws no counts.
    const float mean = patterns.Y(i, pat);
    patterns.Y(i, pat) = mean > 0.0f ? static_cast<float>(orvl::Random_Poisson(mean)) : 0.0f;
    counts.push_back(orvl::Nint(patterns.Y(i, pat)));
  }
  (void)orvl::Unit_Write(Sim_Unit, "(3F16.6,2X,A)", it.Thmin, it.Step, it.Thmax, Title_Text(model, true));
  Integer_Records(Sim_Unit, "(8I10)", counts);
  Close_Output_Unit(messages, Sim_Unit);
}

// When the file cannot be opened or yields no points, YC is left as it was. On success YC is
// scaled in place, so calling this twice for a pattern would apply the factors twice.
void Rescale_By_Normalisation(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                              Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t pat) {
  const std::string name = orvl::Trim_Text(CODEFIL(model, main_state, pat)) + ".dat";
  const auto found = Existing_File_Name(name);
  if (!found ||
      orvl::Open_Unit(Data_Unit, *found, orvl::Unit_Status::Old, orvl::Unit_Action::Read) != orvl::Iostat_OK) {
    // The opener's message follows, naming the file and the reason of a failed read.
    main_state.CURRENT_FILE_NAME = found ? *found : name;
    OPEN_ERROR_MSG(read_state, main_state, Data_Unit);
    return;
  }
  std::string line;
  bool ok = true;
  // The first four records are read only to be passed over; the fifth supplies start, step and
  // end.
  for (int k = 0; k < 4 && ok; ++k) ok = orvl::Read_Record(Data_Unit, line) == orvl::Iostat_OK;
  float start = 0.0f, step = 0.0f, end = 0.0f;
  if (ok) ok = orvl::Unit_List_Read(Data_Unit, start, step, end) == orvl::Iostat_OK;
  std::int32_t n = 0;
  if (ok && step != 0.0f) {
    // One is added because both ends are points, and the further half makes the truncation round
    // to nearest: 10 to 20 by 0.05 gives 200 + 1.5, hence 201 points. Clamping is done in double,
    // before the cast, because converting an out-of-range value to an integer is undefined.
    const double v = std::trunc(static_cast<double>((end - start) / step) + 1.5);
    n = static_cast<std::int32_t>(std::clamp(v, 0.0, static_cast<double>(limits.MaxPOINT)));
  }
  std::int32_t got = 0;
  // Five pairs a record: the normalisation count into VAR, the intensity into Y. A read error
  // ends the reading; what was read stays.
  while (got < n) {
    std::array<float, 10> v{};
    if (orvl::Unit_Read(Data_Unit, "(5(F6.0,F10.0))", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]) !=
        orvl::Iostat_OK)
      break;
    // The second condition stops inside a partly used last record: with n = 12 the third record
    // contributes two pairs.
    for (std::size_t k = 0; k < 5 && got < n; ++k) {
      ++got;
      patterns.VAR(got, pat) = v[2 * k];
      patterns.Y(got, pat) = v[2 * k + 1];
    }
  }
  orvl::Close_Unit(Data_Unit);
  // Tested only after the unit is closed, so a bad header or a zero step still releases it; it
  // also keeps the mean from dividing by zero.
  if (n < 1) return;
  double sum = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) sum += patterns.VAR(i, pat);
  const double mean = sum / n;
  if (mean == 0.0) return;  // no normalisation: nothing to scale by
  // VAR holds normalisation counts at this point, not variances. Dividing by their mean keeps the
  // average factor at 1: counts of 50, 100 and 150 scale YC by 0.5, 1 and 1.5.
  for (std::int32_t i = 1; i <= n; ++i) patterns.YC(i, pat) *= static_cast<float>(patterns.VAR(i, pat) / mean);
}

}  // namespace ks
