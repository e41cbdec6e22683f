// background.cpp
// The background of the profile patterns: flags, the background of each cycle, the
// background at a point and the Fourier-filtered background.
#include "refinement/main/background.hpp"

#include <algorithm>
#include <string>

#include "refinement/control_file/read_state.hpp"

namespace ks {
namespace {

// Evaluates the background of a pattern at one point from the BK table, either as stored or
// rescaled and shifted by four refined coefficients. The other entry points do no work: they set
// the control-file error through Refuse and return normally, so their callers must test that
// error.
void Refuse(std::string_view feature) {
  Set_PCR_Error(" => " + std::string(feature) + " is not available in this build");
}

float Coefficient(std::int32_t k, std::int32_t pat) {
  return GLOBAL_PARAMS(Global_Slot::Background_Point + k, pat).Value;
}

}  // namespace

void Set_Background_Flags(std::int32_t) { Refuse("The background of each cycle"); }

void Cycle_Background(std::int32_t) { Refuse("The background of each cycle"); }

float POINT_BACKGROUND(std::int32_t i, std::int32_t pat) {
  const Pattern_Items_Type& it = Pattern_Data_Set(pat).Items;
  if (!(it.Nba == 1 && it.BKG_SIGN != -1)) return BK(i, pat);
  const float b1 = Coefficient(1, pat), b2 = Coefficient(2, pat);
  const float b3 = Coefficient(3, pat), b4 = Coefficient(4, pat);
  const std::int32_t n = it.NPTS;
  if (n < 2) return BK(i, pat) * b1 + b2;
  const float x = (1.0f + b3) * TXV(i, pat) + b4;
  float h = 1.0f;
  if (it.CONST_STEP == 1) {
    if (it.Step != 0.0f) h = 1.0f + (x - it.Thmin) / it.Step;
  } else if (i >= 2) {
    const float span = TXV(i, pat) - it.Thmin;
    if (span != 0.0f) h = 1.0f + static_cast<float>(i - 1) * (x - it.Thmin) / span;
  }
  // h is a fractional 1-based position in BK: with Thmin 10, Step 0.5 and x 11.2 it is 3.4, so v
  // lies 0.4 of the way from BK(3) to BK(4). Clamping first keeps the integer conversion defined;
  // t then stays in 1..n-1 so that t + 1 exists, and positions beyond the ends extrapolate
  // linearly.
  std::int32_t t = static_cast<std::int32_t>(std::clamp(h, -1.0e9f, 1.0e9f));
  t = std::min(t, n - 1);
  if (t <= 0) t = 1;
  const float v = (BK(t + 1, pat) - BK(t, pat)) * (h - static_cast<float>(t)) + BK(t, pat);
  return v * b1 + b2;
}

void FOURIER_FILTER_BACKGROUND(std::int32_t, std::int32_t) { Refuse("The Fourier-filtered background"); }

}  // namespace ks
