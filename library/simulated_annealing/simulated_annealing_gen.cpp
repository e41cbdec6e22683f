// simulated_annealing_gen.cpp
// The conventional single-configuration driver, the local optimisation of a configuration
// and the annealing log file.
#include <algorithm>
#include <cmath>
#include <vector>

#include "library/simulated_annealing/simulated_annealing.hpp"
#include "library/simulated_annealing/simulated_annealing_internal.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

namespace {

// Anneals one configuration by moving its parameters one at a time, lowering the temperature by a
// constant factor and keeping the best point met. Simanneal_Gen checks the records, seeds the
// source, runs the cycles of each temperature and then uses their statistics to stop or to resize
// the steps. When the mean cost falls below the threshold, it hands the best point to
// SAnn_Local_Opt, a random-direction search that the multi-configuration drivers also call. The
// title, report and log helpers are shared with them too; the log header has to come before the
// records, because a record is appended to an existing file.
std::string Log_File(std::string_view log_name) { return Trim_Text(log_name) + ".anl"; }

// Call it straight after the unit call that failed, because the reason is taken from
// Fortran_Io_Message.
void Log_Failure(const std::string& file) {
  // The unit's own words follow: the file and the reason.
  Set_SAnn_Error(" => The annealing log file " + file + " cannot be written: " + Fortran_Io_Message());
}

/// Work arrays of one run of the conventional driver.
struct Gen_Work {
  std::vector<float> cur_x = std::vector<float>(SAnn_Max_Par, 0.0f);
  // Corana's factor, constant during the run. An acceptance ratio of 0.8 gives 1 + 2 * 0.2 / 0.4 =
  // 2, so the step doubles; a ratio of 0 divides it by 3.
  std::vector<float> step_fac = std::vector<float>(SAnn_Max_Par, 2.0f);
  // x_mean and x_sigma first collect sums over the counted cycles; the statistics then turn them
  // into means and sigmas in place.
  std::vector<float> x_mean = std::vector<float>(SAnn_Max_Par, 0.0f);
  std::vector<float> x_sigma = std::vector<float>(SAnn_Max_Par, 0.0f);
  std::vector<int32_t> nacp = std::vector<int32_t>(SAnn_Max_Par, 0);
};

void Report_Start(const SimAnn_Conditions_Type& c, const SimAnn_StateV_Type& st, float f, int32_t unit) {
  SAnn_Start_Title(unit, " ---- Simulated Annealing to minimize General Cost Functions ----", c.cost_function_name);
  SAnn_Write_Both(unit, Fortran_Write("(a,g16.6)", " => Initial configuration cost: ", f));
  SAnn_Write_Both(unit, " => Initial configuration state vector: ");
  for (int32_t i = 1; i <= st.npar; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    SAnn_Write_Both(unit, Fortran_Write("(i6,a,f16.5)", i, st.par_name[k], st.value[k]));
  }
}

void Report_Final(const SAnn_Cost_Funct& model, SimAnn_StateV_Type& st, const Gen_Work& w, bool optimised,
                  int32_t unit) {
  float cost = 0.0f;
  // Evaluates best_conf afresh, so the printed cost belongs to the printed parameters; the sigmas
  // beside them come from the last temperature.
  model(st.best_conf, cost);
  // The cost is evaluated after the local optimisation when there was one.
  const std::string label = optimised ? " -> Best Solution Cost (after local optimization)="
                                      : " -> Best Solution Cost (before eventual local optimization)=";
  SAnn_Final_Report(unit, Fortran_Write("(a,f16.4,a)", label, cost, " :: "), st.npar, st.par_name, st.best_conf,
                    w.x_sigma);
}

}  // namespace

void SAnn_Start_Title(int32_t unit, std::string_view title, const std::string& cost_name) {
  Write_Record(unit, "");
  Write_Record(unit, title);
  Write_Record(unit, "     Cost-function name:  " + Trim_Text(cost_name));
  Write_Record(unit, "");
  Print_Message("");
  Print_Message(title);
  Print_Message("");
}

void SAnn_Final_Report(int32_t unit, const std::string& cost_line, int32_t npar, std::span<const std::string> names,
                       std::span<const float> best, std::span<const float> sigma) {
  const std::string title =
      " => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):";
  Print_Message("");
  Print_Message(title);
  Write_Record(unit, "");
  Write_Record(unit, "     " + title);
  Write_Record(unit, "");
  Print_Message(cost_line);
  Write_Record(unit, "");
  Write_Record(unit, cost_line);
  Print_Message(" -> Configuration parameters :");
  Write_Record(unit, " -> Configuration parameters :");
  Write_Record(unit, "");
  for (int32_t i = 1; i <= npar; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    SAnn_Write_Both(unit, Fortran_Write("(i6,a,2f16.5)", i, "  " + names[k], best[k], sigma[k]));
  }
}

void SAnn_Log_Header(std::string_view log_name, const std::string& cost_name, int32_t npar,
                     std::span<const std::string> names) {
  const std::string file = Log_File(log_name);
  const int u = Find_Free_Unit_Number();
  if (u < 0 || Open_Unit(u, file, Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) {
    Log_Failure(file);
    return;
  }
  Write_Record(u, "! Simulated Anneling Run with cost function: " + Trim_Text(cost_name));
  std::string header = "! NT    Temp  <Cost-val>   %Accpt     <Step>     Cp   ";
  for (int32_t i = 0; i < std::min(npar, 26); ++i) header += "  " + names[static_cast<std::size_t>(i)];
  Write_Record(u, header);
  if (Close_Unit(u) != Iostat_OK) Log_Failure(file);
}

void SAnn_Log_Record(std::string_view log_name, int32_t nt, std::span<const float> values) {
  const std::string file = Log_File(log_name);
  const int u = Find_Free_Unit_Number();
  if (u < 0 || Open_Unit(u, file, Unit_Status::Old, Unit_Action::Write, Unit_Position::Append) != Iostat_OK) {
    Log_Failure(file);
    return;
  }
  std::string record = Fortran_Write("(i4)", nt);
  // The 31 fields hold five statistics and 26 means from Simanneal_Gen, or two values and 29
  // parameters from the multi-configuration drivers; further values are dropped.
  for (float v : values.first(std::min<std::size_t>(values.size(), 31))) record += Fortran_Write("(f10.4)", v);
  Write_Record(u, record);
  if (Close_Unit(u) != Iostat_OK) Log_Failure(file);
}

// Tries random unit directions forwards and, if that fails, backwards, and follows a success with
// a doubling step until the cost stops falling. The search ends when the step or the last relative
// gain is below 1e-5, or once more than 10000 trials have been made. With n below 1, x and f stay
// untouched.
void SAnn_Local_Opt(const SAnn_Cost_Funct& model, int32_t n, std::span<float> x, float& f,
                    std::span<const float> low, std::span<const float> high, std::span<const int32_t> bcond) {
  if (n < 1) return;
  const auto np = static_cast<std::size_t>(n);
  // Computes the cost at entry, so the caller's f is overwritten and need not be set.
  model(x, f);
  float h = 0.001f, rel = 1.0f;
  int32_t n_eval = 0, n_fail = 0;
  constexpr int32_t n_dir = 100;
  std::vector<float> dirs(np * n_dir), t(np);
  auto fill = [&] {
    for (float& d : dirs) d = SAnn_Random();
  };
  auto trial = [&](const float* d, float& ft) {
    // The trial point goes to t and x stays the best point so far, so a failed trial needs no
    // undoing.
    for (std::size_t i = 0; i < np; ++i) t[i] = SAnn_Bounded(x[i] + h * d[i], low[i], high[i], bcond[i]);
    model(t, ft);
    ++n_eval;
  };
  fill();
  int32_t j = 0;
  for (;;) {
    float* d = &dirs[static_cast<std::size_t>(j) * np];
    double s = 0.0;
    for (std::size_t i = 0; i < np; ++i) {
      // Shifts the deviates from [0, 1) to [-0.5, 0.5) so that both signs occur. This changes the
      // table itself, so a direction is used once and the table is refilled after n_dir of them.
      d[i] -= 0.5f;
      s += static_cast<double>(d[i]) * d[i];
    }
    // A zero vector has no direction and would divide by zero, so it is passed over.
    if (s > 0.0) {
      const auto norm = static_cast<float>(std::sqrt(s));
      for (std::size_t i = 0; i < np; ++i) d[i] /= norm;
      float ft = 0.0f;
      trial(d, ft);
      bool success = ft < f;
      if (!success) {
        if (n_eval > 10000) return;
        h = -h;
        trial(d, ft);
        success = ft < f;
      }
      if (success) {
        do {
          std::copy(t.begin(), t.end(), x.begin());
          rel = (f - ft) / std::fabs(ft);
          f = ft;
          h = 2.0f * h;
          trial(d, ft);
        } while (ft < f);
        if (n_eval > 10000) return;
        // The last doubling failed, so halving returns to the length that last succeeded: 0.001
        // and 0.002 succeed, 0.004 fails, and the search goes on with 0.002.
        h = std::fabs(h * 0.5f);
      } else {
        if (n_eval > 10000) return;
        // Every second failed direction halves the step, and a success in between does not clear
        // the count. Without any success h falls from 0.001 to about 7.8e-6 in seven halvings and
        // the search returns; rel starts at 1 so that it cannot end the search before a first
        // gain.
        if (++n_fail >= 2) {
          h *= 0.5f;
          if (rel < 1.0e-5f || std::fabs(h) < 1.0e-5f) return;
          n_fail = 0;
        }
      }
    }
    if (++j == n_dir) {
      fill();
      j = 0;
    }
  }
}

void Simanneal_Gen(const SAnn_Cost_Funct& model, SimAnn_Conditions_Type& c, SimAnn_StateV_Type& st, int32_t unit,
                   std::optional<std::string_view> log_name, const SAnn_Viewer& viewer) {
  Check_SimAnn_StateV(c, st);
  if (SAnn_Error()) {
    Print_Message(SAnn_Error_Text());
    return;
  }
  const int32_t seed[1] = {c.seed};
  SAnn_Init_Seed(seed);
  const int32_t npar = st.npar;
  const auto np = static_cast<std::size_t>(npar);
  if (log_name) SAnn_Log_Header(*log_name, c.cost_function_name, npar, st.par_name);

  Gen_Work w;
  // With nalgor 0 the caller's steps are replaced by the full ranges.
  if (c.nalgor == 0)
    for (std::size_t i = 0; i < np; ++i) st.step[i] = st.high_lim[i] - st.low_lim[i];
  for (std::size_t i = 0; i < np; ++i) {
    // A parameter whose code is not 1 starts from best_conf, as all do with initconfig 1. Code 0
    // also keeps it still during the cycles.
    if (c.initconfig == 1 || st.code[i] != 1)
      st.value[i] = st.best_conf[i];
    else
      st.value[i] = st.low_lim[i] + SAnn_Random() * (st.high_lim[i] - st.low_lim[i]);
  }
  // cur_x holds the accepted point and st.value the trial point; they agree between moves, so a
  // trial differs from the accepted point in one parameter.
  w.cur_x = st.value;
  float f = 0.0f;
  model(w.cur_x, f);
  float f_best = f;
  st.best_conf = w.cur_x;
  st.cost = f;
  Report_Start(c, st, f, unit);

  const float n_cyc = static_cast<float>(c.nm_cycl - c.num_therm);
  // Divided in advance because the loop multiplies by anneal first: 5.0 / 0.9 * 0.9 starts the run
  // at T_ini, up to rounding.
  float t = c.T_ini / c.anneal;
  int32_t nt = 1;
  int64_t n_eval = 0;
  bool optimised = false;
  for (;;) {
    t *= c.anneal;
    std::fill(w.x_mean.begin(), w.x_mean.end(), 0.0f);
    std::fill(w.x_sigma.begin(), w.x_sigma.end(), 0.0f);
    int32_t n_acc = 0;
    float sum_f = 0.0f, sum_df = 0.0f, sum_adf = 0.0f, sum_df2 = 0.0f, df_last = 0.0f;
    for (int32_t m = 1; m <= c.nm_cycl; ++m) {
      for (std::size_t i = 0; i < np; ++i) {
        if (st.code[i] == 0) continue;
        st.value[i] = SAnn_Trial_Value(w.cur_x[i], st.step[i], st.low_lim[i], st.high_lim[i], st.bcond[i]);
        float ft = 0.0f;
        model(st.value, ft);
        ++n_eval;
        const float df = ft - f;
        df_last = df;
        if (!SAnn_Accept(df, t)) {
          st.value[i] = w.cur_x[i];
          continue;
        }
        w.cur_x[i] = st.value[i];
        f = ft;
        // The best point is followed during thermalisation as well; only the statistics wait for
        // num_therm cycles.
        if (ft < f_best) {
          f_best = ft;
          st.best_conf = w.cur_x;
          st.cost = ft;
          if (viewer) viewer(st.best_conf, f_best);
        }
        if (m > c.num_therm) {
          ++n_acc;
          ++w.nacp[i];
          sum_f += ft;
          sum_df += df;
          sum_adf += std::fabs(df);
          sum_df2 += df * df;
        }
      }
      // Each counted cycle adds the accepted point once, moved or not, so a point weighs as much
      // as the time the chain stays there.
      if (m > c.num_therm)
        for (std::size_t i = 0; i < np; ++i) {
          w.x_mean[i] += w.cur_x[i];
          w.x_sigma[i] += w.cur_x[i] * w.cur_x[i];
        }
    }
    // Statistics of the temperature.
    if (n_acc == 0) {
      // Counts as one acceptance, with the last trial's change and the current cost, to avoid
      // dividing by zero. The acceptance therefore stays at 100 / (npar * n_cyc) or more: 0.1 for
      // 10 parameters and 100 counted cycles.
      n_acc = 1;
      sum_df = df_last;
      sum_adf = std::fabs(df_last);
      sum_df2 = df_last * df_last;
      sum_f = f;
    }
    const float mean_df = sum_df / static_cast<float>(n_acc);
    const float cp = (sum_df2 / static_cast<float>(n_acc) - mean_df * mean_df) / (t * t);
    const float acceptance = 100.0f * static_cast<float>(n_acc) / (static_cast<float>(npar) * n_cyc);
    const float mean_cost = sum_f / static_cast<float>(n_acc);
    const float mean_change = sum_adf / static_cast<float>(n_acc);
    for (std::size_t i = 0; i < np; ++i) {
      w.x_mean[i] /= n_cyc;
      // Rounding can make the difference slightly negative, hence the fabs before the root.
      w.x_sigma[i] = std::sqrt(std::fabs(w.x_sigma[i] / n_cyc - w.x_mean[i] * w.x_mean[i]));
    }
    float step_sum = 0.0f;
    // Runs over the whole table while the divisor is npar, so steps past npar have to be zero for
    // a true mean.
    for (float s : st.step) step_sum += s;
    const float mean_step = step_sum / static_cast<float>(npar);

    const std::string line =
        Fortran_Write("(a,i4,2(a,f8.3),a,f10.5,a,g14.7)", " => NT:", nt, " Temp:", t, " (%Acc):", acceptance,
                      "  <Step>:", mean_step, "  <" + Trim_Text(c.cost_function_name) + ">:", mean_cost);
    Print_Message(line);
    Write_Record(unit, "");
    Write_Record(unit, line);
    Write_Record(unit, Fortran_Write("(a,g14.7,a,g14.7,a,i10)", "    Cost-val:", mean_change, "     Cp:", cp,
                                     "     Num-Cost-Evaluations: ", n_eval));
    Write_Record(unit, " => Average value of parameters, sigmas and steps:");
    for (int32_t i = 1; i <= npar; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      Write_Record(unit, Fortran_Write("(i6,a,3f16.5)", i, st.par_name[k], w.x_mean[k], w.x_sigma[k], st.step[k]));
    }
    if (log_name) {
      std::vector<float> rec = {t, mean_cost, acceptance, mean_step, cp};
      for (std::size_t i = 0; i < std::min<std::size_t>(np, 26); ++i) rec.push_back(w.x_mean[i]);
      SAnn_Log_Record(*log_name, nt, rec);
    }

    // End of the run or the next temperature.
    if (c.threshold > mean_cost) {
      SAnn_Write_Both(unit, Fortran_Write("(a,f8.2,a,f8.2)",
                                          " => Local Optimization of the best configuration because <Cost> = ",
                                          mean_cost, " is less than threshold ", c.threshold));
      // The mean cost triggers this, but the search starts from the best point, and f_best is
      // replaced by the refined cost.
      SAnn_Local_Opt(model, npar, st.best_conf, f_best, st.low_lim, st.high_lim, st.bcond);
      SAnn_Write_Both(unit, Fortran_Write("(a,f8.2)", " => Final configuration locally optimized. Final cost: ",
                                          f_best));
      st.value = st.best_conf;
      f = f_best;
      st.cost = f_best;
      optimised = true;
      if (viewer) viewer(st.best_conf, f_best);
      break;
    }
    // Both sides are percentages: accept = 0.01 stands for 0.01 % of the moves.
    if (acceptance <= c.accept) break;
    if (c.nalgor == 0 || c.nalgor == 1) {
      bool converged = true;
      // Converged only if each step is at most accept percent of the size of its mean: 0.005 for a
      // mean of 50 and accept 0.01.
      for (std::size_t i = 0; i < np; ++i)
        if (st.step[i] > std::fabs(w.x_mean[i] * c.accept * 0.01f)) converged = false;
      if (converged) break;
      for (std::size_t i = 0; i < np; ++i)
        st.step[i] = SAnn_Corana_Step(st.step[i], static_cast<float>(w.nacp[i]) / n_cyc, w.step_fac[i],
                                      st.high_lim[i] - st.low_lim[i]);
    }
    // Cleared only after the step update has read the counts.
    std::fill(w.nacp.begin(), w.nacp.end(), 0);
    if (++nt > c.num_temps) break;
  }
  Report_Final(model, st, w, optimised, unit);
}

}  // namespace orvl
