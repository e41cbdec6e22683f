// simulated_annealing.hpp
// A general simulated-annealing engine: the caller hands in a cost procedure and a vector
// of bounded real parameters, and the engine minimises the cost over that vector, with one
// configuration (Simanneal_Gen), several configurations side by side (SimAnneal_MultiConf)
// or several configurations with local optimisation (SAnn_Opt_MultiConf).
//
// Conventions:
// - Reals are single precision. Parameter and configuration numbers count from 1 where
//   they are printed; the tables are 0-based: parameter i of configuration k of a
//   multi-state vector is [SAnn_Index(i, k)].
// - The cost procedure receives the whole table of SAnn_Max_Par values from the drivers
//   and exactly npar values from the local optimisation; only the first npar are
//   parameters.
// - A driver's work arrays belong to the call; the uniform random source is the one of
//   library/numerics (each thread's own), seeded by SAnn_Init_Seed at the start of each run.
// - The viewer hook, when given, is called with the best configuration and its cost each
//   time the best configuration improves (the structure optimiser rewrites its viewer file).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"

namespace orvl {

inline constexpr int32_t SAnn_Max_Par = 1024;
inline constexpr int32_t SAnn_Max_Conf = 30;
inline constexpr std::size_t SAnn_Name_Length = 15;
inline constexpr std::size_t SAnn_Cost_Name_Length = 60;

// Error state of the module: the set-up routines and the reader raise it, the checks clear
// it when their tests pass. A message is kept whole; the cleared text is 150 blanks.
inline constexpr std::size_t SAnn_Error_Text_Length = 150;
inline thread_local Error_Record_Type SAnn_Error_Record{SAnn_Error_Text_Length, Error_Text_Rule::Whole};
inline bool SAnn_Error() { return SAnn_Error_Record.Flag; }
inline const std::string& SAnn_Error_Text() { return SAnn_Error_Record.Text; }
inline void Set_SAnn_Error(std::string_view message) { SAnn_Error_Record.Set(message); }
inline void Clear_SAnn_Error() { SAnn_Error_Record.Clear(); }

/// The annealing conditions, with the defaults Read_SimAnn_Cond sets before it reads.
struct SimAnn_Conditions_Type {
  float T_ini = 5.0f;
  float anneal = 0.9f;
  float accept = 0.01f;
  float threshold = 0.0f;
  int32_t initconfig = 0;
  int32_t nalgor = 0;
  int32_t nm_cycl = 0;
  int32_t num_temps = 1;
  int32_t num_therm = 0;
  int32_t num_conf = 1;
  std::string cost_function_name = " Unnamed Cost Function";  // 60 characters when written
  int32_t seed = 0;
};

/// State vector of one configuration; the first npar slots are used.
struct SimAnn_StateV_Type {
  int32_t npar = 0;
  std::vector<int32_t> code = std::vector<int32_t>(SAnn_Max_Par, 1);
  std::vector<int32_t> bcond = std::vector<int32_t>(SAnn_Max_Par, 0);
  std::vector<float> value = std::vector<float>(SAnn_Max_Par, 0.0f);
  std::vector<float> step = std::vector<float>(SAnn_Max_Par, 0.0f);
  std::vector<float> low_lim = std::vector<float>(SAnn_Max_Par, 0.0f);
  std::vector<float> high_lim = std::vector<float>(SAnn_Max_Par, 0.0f);
  std::vector<float> best_conf = std::vector<float>(SAnn_Max_Par, 0.0f);
  float cost = 0.0f;
  std::vector<std::string> par_name = std::vector<std::string>(SAnn_Max_Par, std::string(SAnn_Name_Length, ' '));
};

/// Slot of parameter i (from 1) of configuration k (from 1) in the per-configuration tables.
inline std::size_t SAnn_Index(int32_t i, int32_t k) {
  return static_cast<std::size_t>(k - 1) * SAnn_Max_Par + static_cast<std::size_t>(i - 1);
}

/// Multi-state vector: up to SAnn_Max_Conf configurations annealed side by side.
struct SimAnn_MStateV_Type {
  int32_t npar = 0;
  int32_t nconf = 0;
  std::vector<int32_t> code = std::vector<int32_t>(SAnn_Max_Par, 1);
  std::vector<int32_t> bcond = std::vector<int32_t>(SAnn_Max_Par, 0);
  std::vector<float> value = std::vector<float>(SAnn_Max_Par * SAnn_Max_Conf, 0.0f);  // SAnn_Index
  std::vector<float> step = std::vector<float>(SAnn_Max_Par * SAnn_Max_Conf, 0.0f);   // SAnn_Index
  std::vector<float> cost = std::vector<float>(SAnn_Max_Conf, 0.0f);
  std::vector<float> low_lim = std::vector<float>(SAnn_Max_Par, 0.0f);
  std::vector<float> high_lim = std::vector<float>(SAnn_Max_Par, 0.0f);
  std::vector<float> best_conf = std::vector<float>(SAnn_Max_Par, 0.0f);
  std::vector<float> sigma = std::vector<float>(SAnn_Max_Par, 0.0f);
  std::vector<std::string> par_name = std::vector<std::string>(SAnn_Max_Par, std::string(SAnn_Name_Length, ' '));
};

/// The cost procedure: the trial vector (input only) and the cost (lower is better).
using SAnn_Cost_Funct = std::function<void(std::span<const float>, float&)>;
/// Called with the best configuration and its cost whenever it improves.
using SAnn_Viewer = std::function<void(std::span<const float>, float)>;

/// Sets the defaults, then reads the SIM_ANN block of `lines` (the lines of the input file).
void Read_SimAnn_Cond(const std::vector<std::string>& lines, SimAnn_Conditions_Type& c);

/// `limits` holds, for each parameter, lower limit, upper limit and step (3 x npar, the
/// three values of a parameter side by side).
void Set_SimAnn_StateV(int32_t npar, std::span<const int32_t> bcond, std::span<const float> limits,
                       std::span<const std::string> names, std::span<const float> values, SimAnn_StateV_Type& st,
                       std::optional<std::span<const int32_t>> codes = std::nullopt);
void Set_SimAnn_MStateV(int32_t npar, int32_t nconf, std::span<const int32_t> bcond, std::span<const float> limits,
                        std::span<const std::string> names, std::span<const float> values, SimAnn_MStateV_Type& st,
                        std::optional<std::span<const int32_t>> codes = std::nullopt);

/// Validate the records before a run and complete default values.
void Check_SimAnn_StateV(SimAnn_Conditions_Type& c, SimAnn_StateV_Type& st);
void Check_SimAnn_MStateV(SimAnn_Conditions_Type& c, SimAnn_MStateV_Type& st);

/// The boundary rule on the first n entries: clamped for bcond 0, shifted once by the range
/// otherwise (periodic).
void SAnn_Apply_Bounds(int32_t n, std::span<float> x, std::span<const float> low, std::span<const float> high,
                       std::span<const int32_t> bcond);

/// Seeds the random source: seed 0 from the clock, any other value reproducibly.
void SAnn_Init_Seed(std::span<const int32_t> seeds);
/// A deviate in [0, 1) of the engine's source.
float SAnn_Random();

void Write_SimAnn_Cond(int32_t unit, const SimAnn_Conditions_Type& c);
void Write_SimAnn_StateV(int32_t unit, const SimAnn_StateV_Type& st, std::string_view title);
void Write_SimAnn_MStateV(int32_t unit, const SimAnn_MStateV_Type& st, std::string_view title, bool with_costs = false);

/// Conventional single-configuration annealing. `log_name`: base name of the ".anl" log.
void Simanneal_Gen(const SAnn_Cost_Funct& model, SimAnn_Conditions_Type& c, SimAnn_StateV_Type& st, int32_t unit,
                   std::optional<std::string_view> log_name = std::nullopt, const SAnn_Viewer& viewer = {});

/// Derivative-free local search from x (n parameters); x and f receive the best point and
/// its cost.
void SAnn_Local_Opt(const SAnn_Cost_Funct& model, int32_t n, std::span<float> x, float& f,
                    std::span<const float> low, std::span<const float> high, std::span<const int32_t> bcond);

/// Multi-configuration annealing, without and with local optimisation of configurations.
void SimAnneal_MultiConf(const SAnn_Cost_Funct& model, SimAnn_Conditions_Type& c, SimAnn_MStateV_Type& st,
                         int32_t unit, std::optional<std::string_view> log_name = std::nullopt,
                         const SAnn_Viewer& viewer = {});
void SAnn_Opt_MultiConf(const SAnn_Cost_Funct& model, SimAnn_Conditions_Type& c, SimAnn_MStateV_Type& st,
                        int32_t unit, std::optional<std::string_view> log_name = std::nullopt,
                        const SAnn_Viewer& viewer = {});

}  // namespace orvl
