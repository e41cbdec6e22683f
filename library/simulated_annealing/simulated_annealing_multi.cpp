// simulated_annealing_multi.cpp
// The two multi-configuration drivers: up to SAnn_Max_Conf Metropolis chains under one
// temperature schedule, dropped when they stop accepting, stagnate or duplicate an earlier
// one; the second driver refines stagnant and good configurations by local optimisation.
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

// Runs several Metropolis chains through one temperature loop; both public drivers enter
// Run_MultiConf and differ only in a flag. At each temperature Cycles moves the live chains and
// gathers sums, a second pass turns the sums into means and sigmas in place, and a third reports,
// drops or refines chains before the steps are resized. The order matters, since Refine and
// Duplicate_Sums expect means where Cycles left sums. Multi_Work carries the tables between the
// passes, and Multi_Best keeps the cost and origin of the best point, while the point itself sits
// in st.best_conf.
constexpr std::size_t Slots = static_cast<std::size_t>(SAnn_Max_Par) * SAnn_Max_Conf;

/// Work arrays of one run of a multi-configuration driver (column j of a table is the
/// configuration j, at SAnn_Index).
struct Multi_Work {
  // The accepted point of each configuration; while a chain runs, st.value holds the trial point
  // beside it.
  std::vector<float> conf_x = std::vector<float>(Slots, 0.0f);
  std::vector<float> conf_f = std::vector<float>(SAnn_Max_Conf, 0.0f);
  std::vector<float> trial_f = std::vector<float>(SAnn_Max_Conf, 0.0f);
  // Set when a chain is dropped and not cleared again during the run.
  std::vector<bool> conf_dead = std::vector<bool>(SAnn_Max_Conf, false);
  std::vector<int32_t> conf_nacp = std::vector<int32_t>(Slots, 0);
  std::vector<int32_t> conf_nacc = std::vector<int32_t>(SAnn_Max_Conf, 0);
  // Changes meaning within a temperature: the sum of the accepted costs, then their mean, then the
  // refined cost if Refine runs.
  std::vector<float> conf_fsum = std::vector<float>(SAnn_Max_Conf, 0.0f);
  // Reused in the same way: sums of the accepted points, then their means, then the refined point.
  // conf_x2sum goes from sums of squares to sigmas.
  std::vector<float> conf_xsum = std::vector<float>(Slots, 0.0f);
  std::vector<float> conf_x2sum = std::vector<float>(Slots, 0.0f);
  // Adds up the mean costs of three temperatures, to be compared with the fourth.
  std::vector<float> conf_f3 = std::vector<float>(SAnn_Max_Conf, 0.0f);
  // Holds the parameter ranges during set-up and Corana's factor 2.0 from then on.
  std::vector<float> corana_c = std::vector<float>(SAnn_Max_Par, 0.0f);
};

// A view on the table, not a copy: writes through it change the table, and it covers SAnn_Max_Par
// slots, not just npar.
std::span<float> Column(std::vector<float>& table, int32_t j) {
  return std::span<float>(table).subspan(SAnn_Index(1, j), SAnn_Max_Par);
}

/// What the run keeps besides the work arrays.
struct Multi_Best {
  float cost_best = 0.0f;
  int32_t conf_best = 1;
  bool refined = false;  // best_conf comes from a local optimisation
};

void Report_Start(const SimAnn_Conditions_Type& c, const SimAnn_MStateV_Type& st, const Multi_Work& w,
                  int32_t unit) {
  SAnn_Start_Title(unit, " ---- MultiConfiguration Simulated Annealing to minimize General Cost Functions ----",
                   c.cost_function_name);
  for (int32_t j = 1; j <= st.nconf; ++j)
    SAnn_Write_Both(unit, Fortran_Write("(a,i2,a,g12.5)", " => Initial configuration cost(", j, "): ",
                                        w.conf_f[static_cast<std::size_t>(j - 1)]));
  SAnn_Write_Both(unit, " => Initial Best configuration state vector: ");
  for (int32_t i = 1; i <= st.npar; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    SAnn_Write_Both(unit, Fortran_Write("(i6,a,f16.5)", i, st.par_name[k], st.best_conf[k]));
  }
}

/// Refines configuration j from its mean values (conf_xsum) and makes it the best one when
/// it beats it.
void Refine(const SAnn_Cost_Funct& model, SimAnn_MStateV_Type& st, Multi_Work& w, Multi_Best& b, int32_t j,
            int32_t unit, const SAnn_Viewer& viewer, bool stagnant) {
  const auto jj = static_cast<std::size_t>(j - 1);
  // The search works inside conf_xsum through this view, so the refined point replaces the mean
  // there. The column must already hold means, or a starting point put there by the caller.
  std::span<float> x = Column(w.conf_xsum, j);
  SAnn_Local_Opt(model, st.npar, x, w.conf_fsum[jj], st.low_lim, st.high_lim, st.bcond);
  w.conf_dead[jj] = true;
  if (stagnant)
    SAnn_Write_Both(unit, Fortran_Write("(a,i3,a,f8.2)", " => Configuration #", j,
                                        " do not change anymore => dead in the algorithm after local optimization! "
                                        "Final cost: ",
                                        w.conf_fsum[jj]));
  else
    SAnn_Write_Both(unit, Fortran_Write("(a,i3,a,f8.2)", " => Configuration #", j,
                                        " dead, because it has been locally optimized (cost < Threshold). "
                                        "Final cost: ",
                                        w.conf_fsum[jj]));
  std::copy(x.begin(), x.end(), Column(st.value, j).begin());
  // conf_f has to follow as well, since Run_MultiConf copies it into st.cost at the next
  // temperature and would otherwise bring back the chain's old cost.
  st.cost[jj] = w.conf_f[jj] = w.conf_fsum[jj];
  if (w.conf_fsum[jj] < b.cost_best) {
    SAnn_Write_Both(unit, " => It becomes the best configuration for the moment!");
    b.cost_best = w.conf_fsum[jj];
    std::copy(x.begin(), x.end(), st.best_conf.begin());
    std::span<float> s = Column(w.conf_x2sum, j);
    // Copied now because conf_x2sum is cleared at the next temperature, while the final report
    // still needs these sigmas.
    std::copy(s.begin(), s.end(), st.sigma.begin());
    b.conf_best = j;
    b.refined = true;
    if (viewer) viewer(st.best_conf, b.cost_best);
  }
}

/// The Monte-Carlo cycles of one live configuration j at temperature t.
void Cycles(const SAnn_Cost_Funct& model, const SimAnn_Conditions_Type& c, SimAnn_MStateV_Type& st, Multi_Work& w,
            Multi_Best& b, int32_t j, float t, int64_t& n_eval, const SAnn_Viewer& viewer) {
  const auto jj = static_cast<std::size_t>(j - 1);
  std::span<float> value = Column(st.value, j);
  for (int32_t m = 1; m <= c.nm_cycl; ++m) {
    for (int32_t i = 1; i <= st.npar; ++i) {
      const auto p = static_cast<std::size_t>(i - 1);
      const std::size_t ij = SAnn_Index(i, j);
      if (st.code[p] == 0) continue;
      // The draws follow the order of configurations, cycles and parameters, so changing that
      // order changes the results for a given seed.
      value[p] = SAnn_Trial_Value(w.conf_x[ij], st.step[ij], st.low_lim[p], st.high_lim[p], st.bcond[p]);
      model(value, w.trial_f[jj]);
      ++n_eval;
      if (!SAnn_Accept(w.trial_f[jj] - w.conf_f[jj], t)) {
        // Undoes the rejected move, so that the next trial differs from conf_x in one parameter
        // only.
        value[p] = w.conf_x[ij];
        continue;
      }
      w.conf_f[jj] = w.trial_f[jj];
      w.conf_x[ij] = value[p];
      // The chains share one cost_best, and a chain can improve it during thermalisation too; the
      // counts below start after num_therm cycles.
      if (w.trial_f[jj] < b.cost_best) {
        b.cost_best = w.trial_f[jj];
        std::span<float> x = Column(w.conf_x, j);
        std::copy(x.begin(), x.end(), st.best_conf.begin());
        b.conf_best = j;
        // The new best point comes straight from a chain, so the label of an earlier refinement no
        // longer fits it.
        b.refined = false;
        if (viewer) viewer(st.best_conf, b.cost_best);
      }
      if (m > c.num_therm) {
        ++w.conf_nacp[ij];
        w.conf_fsum[jj] += w.trial_f[jj];
        ++w.conf_nacc[jj];
      }
    }
    if (m > c.num_therm)
      for (int32_t i = 1; i <= st.npar; ++i) {
        const std::size_t ij = SAnn_Index(i, j);
        // Added once per counted cycle, even when no move was accepted, so the divisor is the
        // number of cycles and not of acceptances.
        w.conf_xsum[ij] += w.conf_x[ij];
        w.conf_x2sum[ij] += w.conf_x[ij] * w.conf_x[ij];
      }
  }
}

/// Sums of the duplicate test over all slots: d1 = sum |mean_j - mean_k|, d2 = sum of sigmas.
/// A serial loop: over 1024 slots a thread team costs a hundred times the sum itself.
void Duplicate_Sums(const Multi_Work& w, int32_t j, int32_t k, float& d1, float& d2) {
  // Has to run after the statistics pass, when the two tables hold means and sigmas instead of
  // sums.
  const float* xj = &w.conf_xsum[SAnn_Index(1, j)];
  const float* xk = &w.conf_xsum[SAnn_Index(1, k)];
  const float* sj = &w.conf_x2sum[SAnn_Index(1, j)];
  const float* sk = &w.conf_x2sum[SAnn_Index(1, k)];
  float s1 = 0.0f, s2 = 0.0f;
  // Slots past npar stay zero in both tables and add nothing.
  for (int32_t i = 0; i < SAnn_Max_Par; ++i) {
    s1 += std::fabs(xj[i] - xk[i]);
    s2 += sj[i] + sk[i];
  }
  d1 = s1;
  d2 = s2;
}

void Report_Final(const SAnn_Cost_Funct& model, SimAnn_MStateV_Type& st, Multi_Work& w, Multi_Best& b,
                  bool with_opt, int32_t unit) {
  // Recomputes the cost from best_conf, so the printed cost and parameters belong together.
  model(st.best_conf, b.cost_best);
  // A best configuration refined by the local optimisation is labelled so.
  const std::string line =
      with_opt ? Fortran_Write("(a,f16.4,a,i2)",
                               b.refined ? " -> Best Solution Cost (after local optimization) = "
                                         : " -> Best Solution Cost (before eventual local optimization) = ",
                               b.cost_best, " :: from configuration: ", b.conf_best)
               : Fortran_Write("(a,f16.4,a)", " -> Best Solution Cost (before eventual local optimization)= ",
                               b.cost_best, " :: ");
  const std::span<const float> sigma =
      with_opt ? std::span<const float>(st.sigma) : std::span<const float>(Column(w.conf_x2sum, b.conf_best));
  SAnn_Final_Report(unit, line, st.npar, st.par_name, st.best_conf, sigma);
}

// The run ends after num_temps temperatures or once no chain is live, and the final report follows
// in both cases. If the check fails, the error text is printed and nothing is seeded or annealed.
void Run_MultiConf(const SAnn_Cost_Funct& model, SimAnn_Conditions_Type& c, SimAnn_MStateV_Type& st, int32_t unit,
                   std::optional<std::string_view> log_name, const SAnn_Viewer& viewer, bool with_opt) {
  Check_SimAnn_MStateV(c, st);
  if (SAnn_Error()) {
    Print_Message(SAnn_Error_Text());
    return;
  }
  const int32_t seed[1] = {c.seed};
  SAnn_Init_Seed(seed);
  const int32_t npar = st.npar, nconf = st.nconf;
  if (log_name) SAnn_Log_Header(*log_name, c.cost_function_name, npar, st.par_name);

  Multi_Work w;
  float range_sum = 0.0f;
  for (int32_t i = 1; i <= npar; ++i) {
    const auto p = static_cast<std::size_t>(i - 1);
    w.corana_c[p] = st.high_lim[p] - st.low_lim[p];
    range_sum += w.corana_c[p];
  }
  // Half the average range, which the stagnation test compares with the mean step. Ranges of 10
  // and 30 give 10; with nalgor other than 0 this becomes 40.
  float step_ref = 0.5f * (range_sum / static_cast<float>(npar));
  if (c.nalgor != 0)
    step_ref *= 4.0f;
  else
    for (int32_t j = 1; j <= nconf; ++j)
      for (int32_t i = 1; i <= npar; ++i) st.step[SAnn_Index(i, j)] = w.corana_c[static_cast<std::size_t>(i - 1)];
  std::fill(w.corana_c.begin(), w.corana_c.end(), 2.0f);

  for (int32_t j = 1; j <= nconf; ++j)
    for (int32_t i = 1; i <= npar; ++i) {
      const auto p = static_cast<std::size_t>(i - 1);
      // Reads best_conf as a starting point before the best of the new configurations overwrites
      // it further down. With initconfig 1 the configurations all start equal, and the chains part
      // only through their random moves.
      float x = st.best_conf[p];
      if (c.initconfig != 1 && st.code[p] == 1) x = st.low_lim[p] + SAnn_Random() * (st.high_lim[p] - st.low_lim[p]);
      st.value[SAnn_Index(i, j)] = w.conf_x[SAnn_Index(i, j)] = x;
    }
  Multi_Best b;
  for (int32_t j = 1; j <= nconf; ++j) {
    model(Column(w.conf_x, j), w.conf_f[static_cast<std::size_t>(j - 1)]);
    // The strict comparison keeps the lower number when two costs are equal.
    if (j == 1 || w.conf_f[static_cast<std::size_t>(j - 1)] < w.conf_f[static_cast<std::size_t>(b.conf_best - 1)])
      b.conf_best = j;
  }
  {
    std::span<float> x = Column(w.conf_x, b.conf_best);
    std::copy(x.begin(), x.end(), st.best_conf.begin());
    b.cost_best = w.conf_f[static_cast<std::size_t>(b.conf_best - 1)];
  }
  Report_Start(c, st, w, unit);

  const float n_cyc = static_cast<float>(c.nm_cycl - c.num_therm);
  // The base of the acceptance percentage: 10 parameters and 100 counted cycles make 1000 moves.
  const float n_mov = static_cast<float>(npar) * n_cyc;
  float t = c.T_ini / c.anneal;
  int64_t n_eval = 0;
  std::vector<float> pacc(SAnn_Max_Conf, 0.0f), mean_step(SAnn_Max_Conf, 0.0f);
  for (int32_t nt = 1; nt <= c.num_temps; ++nt) {
    t *= c.anneal;
    // The sums of dropped chains are cleared too, so from here on their columns hold zeros, not
    // their last means.
    std::fill(w.conf_nacc.begin(), w.conf_nacc.end(), 0);
    std::fill(w.conf_fsum.begin(), w.conf_fsum.end(), 0.0f);
    std::fill(w.conf_xsum.begin(), w.conf_xsum.end(), 0.0f);
    std::fill(w.conf_x2sum.begin(), w.conf_x2sum.end(), 0.0f);
    const std::string temp_line = Fortran_Write("(a,f9.5,a,i5,a,i8)", "  => New Temp:", t, "  NT: ", nt,
                                                "       Number of function evaluations:", n_eval);
    Print_Message(temp_line);
    Write_Record(unit, "");
    Write_Record(unit, temp_line);
    for (int32_t j = 1; j <= nconf; ++j)
      if (!w.conf_dead[static_cast<std::size_t>(j - 1)]) Cycles(model, c, st, w, b, j, t, n_eval, viewer);
    for (int32_t j = 1; j <= nconf; ++j) st.cost[static_cast<std::size_t>(j - 1)] = w.conf_f[static_cast<std::size_t>(j - 1)];
    // At temperatures 4, 8 and so on, conf_f3 holds the sum of the three preceding mean costs; 12,
    // 11 and 10 become 11.
    if (nt % 4 == 0)
      for (float& f3 : w.conf_f3) f3 /= 3.0f;

    // Statistics of the live configurations.
    for (int32_t j = 1; j <= nconf; ++j) {
      const auto jj = static_cast<std::size_t>(j - 1);
      if (w.conf_dead[jj]) continue;
      int32_t n = w.conf_nacc[jj];
      float mean_cost = 0.0f;
      // No acceptance after thermalisation counts as one at the current cost, which avoids a
      // division by zero and keeps the percentage at 100 / n_mov or more.
      if (n == 0) {
        n = w.conf_nacc[jj] = 1;
        mean_cost = w.conf_f[jj];
      } else {
        mean_cost = w.conf_fsum[jj] / static_cast<float>(n);
      }
      w.conf_fsum[jj] = mean_cost;
      pacc[jj] = 100.0f * static_cast<float>(n) / n_mov;
      for (int32_t i = 1; i <= npar; ++i) {
        const std::size_t ij = SAnn_Index(i, j);
        const float mean = w.conf_xsum[ij] / n_cyc;
        // Replaces the sum by the mean; the duplicate test, Refine and the convergence check below
        // rely on this.
        w.conf_xsum[ij] = mean;
        w.conf_x2sum[ij] = std::sqrt(std::fabs(w.conf_x2sum[ij] / n_cyc - mean * mean));
      }
      float s = 0.0f;
      // Covers the whole column while the divisor is npar, so steps past npar have to be zero for
      // a true mean.
      for (int32_t i = 1; i <= SAnn_Max_Par; ++i) s += st.step[SAnn_Index(i, j)];
      mean_step[jj] = s / static_cast<float>(npar);
      // Saves the sigmas of the live chain that gave the best point. A refined best point belongs
      // to a dropped chain, which this pass skips, so the sigmas saved by Refine stay.
      if (with_opt && j == b.conf_best) {
        std::span<float> sg = Column(w.conf_x2sum, j);
        std::copy(sg.begin(), sg.end(), st.sigma.begin());
      }
    }

    // Reports and the dropping tests.
    for (int32_t j = 1; j <= nconf; ++j) {
      const auto jj = static_cast<std::size_t>(j - 1);
      if (w.conf_dead[jj]) continue;
      const float mean_cost = w.conf_fsum[jj];
      SAnn_Write_Both(unit, Fortran_Write("(a,i4,a,f8.3,a,i2,a,f8.3,2(a,g14.7))", "     Conf:", j, "  (%Acc):",
                                          pacc[jj], "  <Step(", j, ")>:", mean_step[jj],
                                          "  <" + Trim_Text(c.cost_function_name) + ">:", mean_cost,
                                          "  -> Current Cost:", w.conf_f[jj]));
      Write_Record(unit, Fortran_Write("(a,i10)", "     Num-Cost-Evaluations: ", n_eval));
      // Both values are percentages. The pass goes on after the mark, so this chain is still
      // tested for stagnation and can still remove later duplicates.
      if (pacc[jj] <= c.accept) {
        w.conf_dead[jj] = true;
        SAnn_Write_Both(unit, Fortran_Write("(a,i3,a)", " => Configuration #", j,
                                            " converged => dead in the algorithm!"));
      }
      // Stagnant means that the mean cost lies within 0.2 of the average of the three temperatures
      // before and the mean step is below step_ref. An average of 11 and a mean of 10.9 pass the
      // first part.
      if (nt % 4 == 0 && std::fabs(w.conf_f3[jj] - mean_cost) < 0.2f && step_ref > mean_step[jj]) {
        if (with_opt) {
          Refine(model, st, w, b, j, unit, viewer, true);
        } else {
          w.conf_dead[jj] = true;
          SAnn_Write_Both(unit, Fortran_Write("(a,i3,a)", " => Configuration #", j,
                                              " do not change anymore => dead in the algorithm!"));
        }
      }
      // Only later configurations are compared, so of two equal ones the higher number is dropped.
      // Their means are ready because the statistics pass has finished for the live chains.
      for (int32_t k = j + 1; k <= nconf; ++k) {
        if (w.conf_dead[static_cast<std::size_t>(k - 1)]) continue;
        float d1 = 0.0f, d2 = 0.0f;
        Duplicate_Sums(w, j, k, d1, d2);
        // The distance must be below half the summed sigmas and also below 0.2: sigmas adding up
        // to 0.3 give a limit of 0.15. If the sigmas are all zero the limit is 0 and nothing is
        // dropped.
        if (std::fmin(0.2f, 0.5f * d2) > d1) {
          w.conf_dead[static_cast<std::size_t>(k - 1)] = true;
          SAnn_Write_Both(unit, Fortran_Write("(2(a,i3))", " => Configuration #", k,
                                              " dead, because it is equal to Configuration #", j));
        }
      }
      // conf_dead is tested again because the tests above may have dropped or refined this chain
      // in the same pass.
      if (with_opt && c.threshold > w.conf_fsum[jj] && !w.conf_dead[jj]) {
        SAnn_Write_Both(unit, Fortran_Write("(a,i3,a,f8.2)", " => Local Optimization of Configuration #", j,
                                            "   Average Cost: ", w.conf_fsum[jj]));
        // The refinement starts from the mean point, unless the chain's present cost is below its
        // mean cost; then the accepted point is the start.
        if (w.conf_fsum[jj] > w.conf_f[jj]) {
          w.conf_fsum[jj] = w.conf_f[jj];
          std::span<float> x = Column(w.conf_x, j);
          std::copy(x.begin(), x.end(), Column(w.conf_xsum, j).begin());
        }
        Refine(model, st, w, b, j, unit, viewer, false);
      }
    }
    if (log_name) {
      // Two values and up to 29 parameters fill the 31 fields that SAnn_Log_Record writes at most.
      std::vector<float> rec = {t, b.cost_best};
      for (int32_t i = 0; i < std::min(npar, 29); ++i) rec.push_back(st.best_conf[static_cast<std::size_t>(i)]);
      SAnn_Log_Record(*log_name, nt, rec);
    }
    // Looks at the first nconf flags only; the flags past nconf are never set and would keep the
    // run going.
    if (std::all_of(w.conf_dead.begin(), w.conf_dead.begin() + nconf, [](bool d) { return d; })) {
      SAnn_Write_Both(unit, " => Convergence reached, look the list of configurations");
      break;
    }
    // Other values of nalgor leave the steps as they were given.
    if (c.nalgor == 0 || c.nalgor == 1) {
      const float tol = c.accept * 0.01f;
      for (int32_t j = 1; j <= nconf; ++j) {
        if (w.conf_dead[static_cast<std::size_t>(j - 1)]) continue;
        bool converged = true;
        for (int32_t i = 1; i <= npar; ++i)
          if (st.step[SAnn_Index(i, j)] > std::fabs(w.conf_xsum[SAnn_Index(i, j)] * tol)) converged = false;
        if (converged) break;
        for (int32_t i = 1; i <= npar; ++i) {
          const auto p = static_cast<std::size_t>(i - 1);
          const std::size_t ij = SAnn_Index(i, j);
          // The ratio is accepted moves per counted cycle. A ratio of 0.9 multiplies the step by 1
          // + 2 * 0.3 / 0.4 = 2.5, a ratio of 0.2 halves it, and the result is capped at the
          // range.
          st.step[ij] = SAnn_Corana_Step(st.step[ij], static_cast<float>(w.conf_nacp[ij]) / n_cyc, w.corana_c[p],
                                         st.high_lim[p] - st.low_lim[p]);
        }
      }
    }
    // Cleared here because the step update above still needs the counts.
    std::fill(w.conf_nacp.begin(), w.conf_nacp.end(), 0);
    for (int32_t j = 1; j <= SAnn_Max_Conf; ++j) {
      const auto jj = static_cast<std::size_t>(j - 1);
      // Temperatures 1 to 3 are added up, 4 is compared and clears the sum, and 5 to 7 are added
      // up again. conf_fsum must hold means by now, not sums.
      if (nt % 4 == 0)
        w.conf_f3[jj] = 0.0f;
      else
        w.conf_f3[jj] += w.conf_fsum[jj];
    }
  }
  Report_Final(model, st, w, b, with_opt, unit);
}

}  // namespace

// Passes false, so stagnant chains are dropped without refinement and the threshold is not
// consulted.
void SimAnneal_MultiConf(const SAnn_Cost_Funct& model, SimAnn_Conditions_Type& c, SimAnn_MStateV_Type& st,
                         int32_t unit, std::optional<std::string_view> log_name, const SAnn_Viewer& viewer) {
  Run_MultiConf(model, c, st, unit, log_name, viewer, false);
}

// Passes true, so stagnant chains and those whose mean cost is under the threshold are refined
// before they are dropped, and st.sigma follows the best point.
void SAnn_Opt_MultiConf(const SAnn_Cost_Funct& model, SimAnn_Conditions_Type& c, SimAnn_MStateV_Type& st,
                        int32_t unit, std::optional<std::string_view> log_name, const SAnn_Viewer& viewer) {
  Run_MultiConf(model, c, st, unit, log_name, viewer, true);
}

}  // namespace orvl
