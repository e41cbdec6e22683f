// simulated_annealing_internal.hpp
// The rules every driver applies in the same way: the boundary rule, the trial move, the
// Metropolis test, Corana's step update, the log file and the lines written twice.
#pragma once
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "library/simulated_annealing/simulated_annealing.hpp"

namespace orvl {

/// Writes `text` on the console (without its trailing blanks) and as a record of `unit`.
void SAnn_Write_Both(int32_t unit, std::string_view text);

/// The boundary rule of one value: clamped for bcond 0, shifted once by the range otherwise.
inline float SAnn_Bounded(float x, float low, float high, int32_t bcond) {
  if (bcond == 0) return std::fmin(high, std::fmax(low, x));
  if (x < low) x += high - low;
  if (x > high) x -= high - low;
  return x;
}

/// A trial value of the annealing moves: `x` moved by up to `step`; for hard limits a value
/// outside them is replaced by a uniform value inside, periodic limits shift it once.
inline float SAnn_Trial_Value(float x, float step, float low, float high, int32_t bcond) {
  float xt = x + (2.0f * SAnn_Random() - 1.0f) * step;
  if (bcond == 0) {
    if (xt < low || xt > high) xt = low + SAnn_Random() * (high - low);
    return xt;
  }
  if (xt < low) xt += high - low;
  if (xt > high) xt -= high - low;
  return xt;
}

/// Metropolis test of a cost change `df` at temperature `t`; a rise always draws a deviate.
inline bool SAnn_Accept(float df, float t) {
  if (df <= 0.0f) return true;
  const float a = df / t;
  const float p = a > 88.7228f ? 0.0f : std::exp(-a);
  return SAnn_Random() < p;
}

/// Corana's update of one step from the ratio of accepted moves, bounded by the range.
inline float SAnn_Corana_Step(float step, float ratio, float c, float range) {
  if (ratio > 0.6f)
    step = step * (1.0f + c * (ratio - 0.6f) / 0.4f);
  else if (ratio < 0.4f)
    step = step / (1.0f + c * (0.4f - ratio) / 0.4f);
  return std::fmin(step, range);
}

/// The opening title of a run: on the listing with the cost-function name, on the console alone.
void SAnn_Start_Title(int32_t unit, std::string_view title, const std::string& cost_name);
/// The final report: the title, the cost line, and each parameter with its best value and
/// its standard deviation over the last Monte-Carlo cycles.
void SAnn_Final_Report(int32_t unit, const std::string& cost_line, int32_t npar, std::span<const std::string> names,
                       std::span<const float> best, std::span<const float> sigma);

/// The log file ".anl": its two header records (replacing an old file) and one record
/// appended per temperature. A file that cannot be written raises the module's error
/// state and the run goes on without it.
void SAnn_Log_Header(std::string_view log_name, const std::string& cost_name, int32_t npar,
                     std::span<const std::string> names);
void SAnn_Log_Record(std::string_view log_name, int32_t nt, std::span<const float> values);

}  // namespace orvl
