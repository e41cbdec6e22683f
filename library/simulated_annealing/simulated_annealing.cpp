// simulated_annealing.cpp
// What every driver of the annealing engine shares: the conditions and their reader, the
// state vectors with their set-up and checks, the boundary rule, the seeding, the listings.
#include "library/simulated_annealing/simulated_annealing.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "library/numerics/random_deviates.hpp"
#include "library/simulated_annealing/simulated_annealing_internal.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

/// Columns `first` to `last` (from 1) of `line`, as far as it goes.
std::string Columns(const std::string& line, std::size_t first, std::size_t last) {
  // Without this test `substr` would throw for a line that ends well before `first`. A 9-character
  // line asked for columns 10 to 80 gives an empty text, while a 12-character one gives its
  // columns 10 to 12, since `substr` stops at the end by itself.
  if (line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}

std::string Too_Many_Parameters() {
  return Fortran_Write("(a,i4,a)", " => Too many parameters! Simulated Anneling module limited to ", SAnn_Max_Par,
                       " parameters");
}

/// The name of a set-up: cut or padded to 15 characters, then right-adjusted.
std::string Stored_Name(const std::string& name) { return Adjust_Right(Pad_Text(name, SAnn_Name_Length)); }

/// The checks shared by both state vectors, on npar, the cycles and the names and codes.
void Check_Common(SimAnn_Conditions_Type& c, int32_t npar, std::vector<std::string>& names,
                  std::vector<int32_t>& code, const std::vector<float>& low, const std::vector<float>& high) {
  // The refusals down to `nm_cycl` come before any change, so after one of them the conditions,
  // names and codes are as the caller gave them.
  if (npar == 0) {
    Set_SAnn_Error(" Zero parameters for the vector state: PROVIDE a number > 0 for variable: NPAR");
    return;
  }
  if (npar < 0) {
    Set_SAnn_Error(" Negative number of parameters for the vector state: PROVIDE a number > 0 for variable: NPAR");
    return;
  }
  if (c.nm_cycl < 2) {
    Set_SAnn_Error(" Too small value for the number of MCcycles/Temp : PROVIDE a number > 1 for variable: NM_CYCL");
    return;
  }
  // From here values out of range are replaced rather than refused: the conditions passed in are
  // edited, and the caller gets no notice of it.
  if (c.num_temps < 1) c.num_temps = 1;
  if (c.num_therm < 0) c.num_therm = 0;
  if (c.initconfig < 0) c.initconfig = 0;
  if (c.nalgor < 0) c.nalgor = 0;
  // Wipes any error still pending from the reader or the set-up, so callers have to test
  // `SAnn_Error` after those steps and before the check.
  Clear_SAnn_Error();
  if (c.anneal <= 0.001f) c.anneal = 0.9f;
  if (c.T_ini <= 0.0f) c.T_ini = 5.0f;
  if (c.accept <= 0.0f) c.accept = 0.01f;
  if (Len_Trim(c.cost_function_name) == 0) c.cost_function_name = "Unnamed Cost_function";
  // The drivers divide their statistics by the number of counted cycles.
  if (c.num_therm >= c.nm_cycl) {
    // With `nm_cycl` 20, a `num_therm` of 20 is refused and 19 passes, leaving one counted cycle.
    // A negative `num_therm` has already become 0 and cannot end here. The return skips the loop
    // below, so names and codes stay untouched.
    Set_SAnn_Error(" Too many thermalization cycles: PROVIDE a number smaller than NM_CYCL for variable: NUM_THERM");
    return;
  }
  for (int32_t i = 1; i <= npar; ++i) {
    std::string& name = names[static_cast<std::size_t>(i - 1)];
    // A name of blanks only counts as missing; the third parameter then becomes `Par_3`, padded to
    // the stored length.
    if (Len_Trim(name) == 0) name = Pad_Text("Par_" + std::to_string(i), SAnn_Name_Length);
    // Equal limits, such as 1.5 and 1.5, force the code to 0 whatever the caller passed. The
    // limits are floats, whose neighbours near 1 lie about 1e-7 apart, so at ordinary sizes only
    // identical limits meet this test.
    if (std::fabs(low[static_cast<std::size_t>(i - 1)] - high[static_cast<std::size_t>(i - 1)]) < 1.0e-12f)
      code[static_cast<std::size_t>(i - 1)] = 0;
  }
}

/// A value of the line `n` (from 0) that may be left out: read into `value`, or left as it
/// is when the line ends before it; false, with the error raised naming the instruction,
/// the word and the line, when the word there is no number.
template <class T>
bool Optional_Value(const std::string& text, std::size_t n, std::string_view key, T& value) {
  // The end of the text counts as success here, which is what makes the value optional. The
  // mandatory lines, TEMPARM and ALGOR_T, call `List_Read` directly and accept nothing but
  // `Iostat_OK`.
  const int ios = List_Read(text, value);
  if (ios == Iostat_OK || ios == Iostat_End) return true;
  Set_SAnn_Error(" => " + Not_A_Number_Text(key, First_Non_Number_Word(text, Number_Rule::List_Directed, 1).Word,
                                            static_cast<int64_t>(n + 1)));
  return false;
}

std::string Configurations_Message() {
  return Fortran_Write("(a,i2,a)", " Wrong number of configurations: PROVIDE a number from 1 to ", SAnn_Max_Conf,
                       " for variable: NUM_CONF");
}

}  // namespace

void SAnn_Write_Both(int32_t unit, std::string_view text) {
  Print_Message(text);
  Write_Record(unit, text);
}

// The conditions are reset first, so keywords that do not appear keep the defaults of the type,
// and nothing from an earlier reading survives. Errors are only set here, not cleared: an error
// pending on entry is still there after a good reading.
void Read_SimAnn_Cond(const std::vector<std::string>& lines, SimAnn_Conditions_Type& c) {
  c = SimAnn_Conditions_Type{};
  // The line count serves as the "not found" mark, since no line has that index.
  std::size_t start = lines.size();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // This opening word must stand in column 1 in capitals; the keywords after it are compared in
    // upper case and may be written in any case.
    if (lines[n].compare(0, 7, "SIM_ANN") == 0) {
      start = n;
      break;
    }
  }
  if (start == lines.size()) {
    Set_SAnn_Error(" => No Simulated Annealing conditions in input file ");
    return;
  }
  bool temparm = false, algor = false;
  // No closing keyword is looked for: the scan runs to the last line, skips words it does not
  // know, and a repeated keyword overrides the earlier one.
  for (std::size_t n = start + 1; n < lines.size(); ++n) {
    const std::string upper = Columns(Upper_Case(lines[n]), 1, 80);
    const std::string key = upper.substr(0, 7);
    if (key == "COSTNAM") {
      // The name is cut from the original line to keep its case, up to a `!` or the last non-blank
      // character. In `CostNam My fit ! note` the `!` has index 15, so 8 characters from index 7
      // are taken and trimmed to `My fit`. A bare keyword gives an empty name, which the checks
      // later replace.
      std::size_t bang = upper.find('!');
      std::size_t last = bang != std::string::npos ? bang : Len_Trim(lines[n]);
      std::string name = last > 7 ? lines[n].substr(7, last - 7) : std::string();
      c.cost_function_name = Trim_Text(Pad_Text(Adjust_Left(name), SAnn_Cost_Name_Length));
    } else if (key == "THRESHO") {
      // A value left out is the default; one that is no number is refused.
      float t = 25.0f;
      // Returning, rather than breaking, skips the tests after the loop, whose messages would
      // otherwise replace the one that names the bad word and its line.
      if (!Optional_Value(Columns(lines[n], 10, 80), n, "THRESHO", t)) return;
      c.threshold = t;
    } else if (key == "TEMPARM") {
      float t_ini = 0.0f, anneal = 0.0f;
      int32_t num_temps = 0;
      // The values go to locals first, so a line that fails halfway leaves the conditions
      // unchanged. The break ends the scan, and the flag, if still false, raises the error after
      // the loop.
      if (List_Read(Columns(upper, 8, 80), t_ini, anneal, num_temps) != Iostat_OK) break;
      c.T_ini = t_ini;
      c.anneal = anneal;
      c.num_temps = num_temps;
      temparm = true;
    } else if (key == "ALGOR_T") {
      int32_t nalgor = 0, num_conf = 0, nm_cycl = 0, num_therm = 0;
      float accept = 0.0f;
      // All five values must be present; a shorter line is an error, not a request for defaults.
      if (List_Read(Columns(upper, 8, 80), nalgor, num_conf, nm_cycl, num_therm, accept) != Iostat_OK) break;
      c.nalgor = nalgor;
      c.num_conf = num_conf;
      c.nm_cycl = nm_cycl;
      c.num_therm = num_therm;
      c.accept = accept;
      algor = true;
    } else if (key == "SEEDVAL") {
      int32_t seed = 0;
      // A keyword without a number stores 0, the value `SAnn_Init_Seed` takes as a request for the
      // clock.
      if (!Optional_Value(Columns(lines[n], 8, 80), n, "SEEDVAL", seed)) return;
      c.seed = seed;
    } else if (key == "INITCON") {
      // Only a word beginning with RAN leaves `initconfig` alone; any other word, or none, selects
      // the configuration as given.
      if (Adjust_Left(Columns(upper, 8, 80)).compare(0, 3, "RAN") != 0) c.initconfig = 1;
    }
  }
  // When both lines are missing, only the TemParM one is reported.
  if (!temparm)
    Set_SAnn_Error(" => Unable to set Simulated Annealing conditions (Error in line: TemParM T_ini anneal num_temps)");
  else if (!algor)
    Set_SAnn_Error(
        " => Unable to set Simulated Annealing conditions "
        "(Error in line: Algor_T  nalgor  num_conf  nm_cycl   num_therm  accept)");
}

// `limits` is a flat list of triples: low limit, high limit, step. The second parameter uses
// entries 3, 4 and 5, so the span needs 3 * npar entries and the others npar.
void Set_SimAnn_StateV(int32_t npar, std::span<const int32_t> bcond, std::span<const float> limits,
                       std::span<const std::string> names, std::span<const float> values, SimAnn_StateV_Type& st,
                       std::optional<std::span<const int32_t>> codes) {
  Clear_SAnn_Error();
  // Tested before `st` is reset, so a refusal leaves the old state vector intact. Zero or negative
  // counts pass here, skip the loop and are refused by the check.
  if (npar > SAnn_Max_Par) {
    Set_SAnn_Error(Too_Many_Parameters());
    return;
  }
  st = SimAnn_StateV_Type{};
  st.npar = npar;
  for (int32_t i = 0; i < npar; ++i) {
    const auto k = static_cast<std::size_t>(i);
    st.code[k] = 1;
    st.bcond[k] = bcond[k];
    st.value[k] = values[k];
    st.low_lim[k] = limits[3 * k];
    st.high_lim[k] = limits[3 * k + 1];
    st.step[k] = limits[3 * k + 2];
    st.best_conf[k] = values[k];
    st.par_name[k] = Stored_Name(names[k]);
    if (codes) st.code[k] = (*codes)[k];
  }
}

void Set_SimAnn_MStateV(int32_t npar, int32_t nconf, std::span<const int32_t> bcond, std::span<const float> limits,
                        std::span<const std::string> names, std::span<const float> values, SimAnn_MStateV_Type& st,
                        std::optional<std::span<const int32_t>> codes) {
  Clear_SAnn_Error();
  if (npar > SAnn_Max_Par) {
    Set_SAnn_Error(Too_Many_Parameters());
    return;
  }
  // The per-configuration tables hold SAnn_Max_Conf configurations.
  if (nconf < 1 || nconf > SAnn_Max_Conf) {
    Set_SAnn_Error(Configurations_Message());
    return;
  }
  st = SimAnn_MStateV_Type{};
  st.npar = npar;
  st.nconf = nconf;
  for (int32_t i = 1; i <= npar; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    st.code[k] = codes ? (*codes)[k] : 1;
    st.bcond[k] = bcond[k];
    st.low_lim[k] = limits[3 * k];
    st.high_lim[k] = limits[3 * k + 1];
    st.best_conf[k] = values[k];
    st.par_name[k] = Stored_Name(names[k]);
    for (int32_t j = 1; j <= nconf; ++j) {
      // Every configuration starts from the same value and step. `SAnn_Index` is called with both
      // numbers counted from 1, whereas `k` counts from 0.
      st.value[SAnn_Index(i, j)] = values[k];
      st.step[SAnn_Index(i, j)] = limits[3 * k + 2];
    }
  }
}

void Check_SimAnn_StateV(SimAnn_Conditions_Type& c, SimAnn_StateV_Type& st) {
  Check_Common(c, st.npar, st.par_name, st.code, st.low_lim, st.high_lim);
}

void Check_SimAnn_MStateV(SimAnn_Conditions_Type& c, SimAnn_MStateV_Type& st) {
  Check_Common(c, st.npar, st.par_name, st.code, st.low_lim, st.high_lim);
  // `Check_Common` reports only through the error state; without this test a second message could
  // replace the first.
  if (SAnn_Error()) return;
  if (st.nconf < 1 || st.nconf > SAnn_Max_Conf || c.num_conf > SAnn_Max_Conf) Set_SAnn_Error(Configurations_Message());
}

void SAnn_Apply_Bounds(int32_t n, std::span<float> x, std::span<const float> low, std::span<const float> high,
                       std::span<const int32_t> bcond) {
  for (int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    x[k] = SAnn_Bounded(x[k], low[k], high[k], bcond[k]);
  }
}

void SAnn_Init_Seed(std::span<const int32_t> seeds) {
  // Only the first seed is looked at; an empty span acts like 0.
  int32_t seed = seeds.empty() ? 0 : seeds[0];
  if (seed == 0) {
    const auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The tick count is split into its low 31 bits, which keeps the first word non-negative, and
    // the bits above: 2^31 + 5 ticks give 5 and 1.
    const int32_t clock_seed[2] = {static_cast<int32_t>(ticks & 0x7fffffff), static_cast<int32_t>(ticks >> 31)};
    Put_Random_Seed(clock_seed);
  } else {
    // The fixed second word makes a given seed produce the same pair in every run.
    const int32_t given[2] = {seed, 0};
    Put_Random_Seed(given);
  }
}

float SAnn_Random() { return Random_Uniform(); }

// Prints the conditions as they stand, so the values put in by the checks appear only if those ran
// before.
void Write_SimAnn_Cond(int32_t unit, const SimAnn_Conditions_Type& c) {
  auto w = [unit](std::string_view s) { Write_Record(unit, s); };
  w("");
  w("     ====================================");
  w("     =  SIMULATED ANNEALING CONDITIONS  =");
  w("     ====================================");
  w("");
  w(" =>               Cost Function name: " + Trim_Text(c.cost_function_name));
  w(Fortran_Write("(a,f8.3)", " =>              Initial Temperature: ", c.T_ini));
  w(Fortran_Write("(a,f8.3)", " =>                 Annealing Factor: ", c.anneal));
  w(Fortran_Write("(a,i4)", " =>   Maximum number of Temperatures: ", c.num_temps));
  w(c.nalgor == 0 || c.nalgor == 1 ? " => Corana's variable step algorithm  " : " => Const. step conventional algorithm ");
  w(Fortran_Write("(a,i4)", " =>  Number of Montecarlo cycles/Temp: ", c.nm_cycl));
  w(Fortran_Write("(a,i4)", " =>   Number of thermalization cycles: ", c.num_therm));
  if (c.num_conf > 1) {
    w(Fortran_Write("(a,i8)", " => Number of paralell configurations: ", c.num_conf));
    w(Fortran_Write("(a,f8.3)", " =>   Cost threshold for good configs: ", c.threshold));
  } else {
    w(" => Conventional SAnn single configuration ");
  }
  if (c.seed == 0)
    w(" => Random Seed selected from system clock ");
  else
    w(Fortran_Write("(a,i8)", " =>     Initial Seed selected by user: ", c.seed));
  w(c.initconfig == 0 ? " =>    Initial random configuration " : " =>    Initial configuration as given  ");
}

void Write_SimAnn_StateV(int32_t unit, const SimAnn_StateV_Type& st, std::string_view title) {
  Write_Record(unit, "");
  Write_Record(unit, "     =================================================");
  Write_Record(unit, "     => SIMULATED ANNEALING STATE VECTOR: " + Trim_Text(title));
  Write_Record(unit, "     =================================================");
  Write_Record(unit, "");
  Write_Record(unit, "   Num    Name       Value     Low_lim    High_Lim    BCond      Step    Code   BestConf");
  for (int32_t i = 1; i <= st.npar; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    // Names are stored right-adjusted in 15 characters, so without `Adjust_Left` the 8-character
    // field would show only blanks for `scale`. The group `2(i7,f12.5)` takes an integer and a
    // real twice, which fixes the order: boundary, step, code, best value.
    Write_Record(unit, Fortran_Write("(i6,3x,a8,3f12.5,2(i7,f12.5))", i, Adjust_Left(st.par_name[k]), st.value[k],
                                     st.low_lim[k], st.high_lim[k], st.bcond[k], st.step[k], st.code[k],
                                     st.best_conf[k]));
  }
}

void Write_SimAnn_MStateV(int32_t unit, const SimAnn_MStateV_Type& st, std::string_view title, bool with_costs) {
  Write_Record(unit, "");
  Write_Record(unit, "     =========================================================");
  Write_Record(unit, "     => SIMULATED ANNEALING MULTI-STATE VECTOR: " + Trim_Text(title));
  Write_Record(unit, "     =========================================================");
  Write_Record(unit, "");
  // Keeps the loops inside the per-configuration tables even when the vector was not checked; a
  // count below 1 lists no configurations.
  const int32_t nconf = std::clamp(st.nconf, 0, SAnn_Max_Conf);
  std::string header = "   Num           Name     Low_lim    High_Lim  BCond Code    BestConf";
  // Each heading is 22 characters plus a 2-digit number, 24 in all, matching the two 12-wide
  // fields written per configuration below.
  for (int32_t k = 1; k <= nconf; ++k) header += Fortran_Write("(a,i2)", "      Value&Step Conf#", k);
  Write_Record(unit, header);
  for (int32_t i = 1; i <= st.npar; ++i) {
    const auto p = static_cast<std::size_t>(i - 1);
    std::string line = Fortran_Write("(i6,3x,a12,2f12.5,2i6,f12.5)", i, Adjust_Left(st.par_name[p]), st.low_lim[p],
                                     st.high_lim[p], st.bcond[p], st.code[p], st.best_conf[p]);
    for (int32_t k = 1; k <= nconf; ++k)
      line += Fortran_Write("(2f12.5)", st.value[SAnn_Index(i, k)], st.step[SAnn_Index(i, k)]);
    Write_Record(unit, line);
  }
  if (!with_costs) return;
  Write_Record(unit, "");
  Write_Record(unit, "  ==> Cost Function values of the different configurations");
  Write_Record(unit, "");
  std::string line;
  for (int32_t k = 1; k <= nconf; ++k)
    line += Fortran_Write("(a,i2,a,f10.4)", "      Cost#", k, ":", st.cost[static_cast<std::size_t>(k - 1)]);
  Write_Record(unit, line);
}

}  // namespace orvl
