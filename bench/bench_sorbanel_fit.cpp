// The Jacobian of the PDF program's G(r) model: one evaluation with its analytic
// derivatives (peaks x refined quantities touching each peak), beside its peer, the n + 1
// value-only evaluations of a forward-difference Jacobian of the same n parameters.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "library/keywords/refinement_keywords.hpp"
#include "library/text/file_units.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace {

using namespace sorbanel;

/// Stdout to /dev/null while alive (the reader's and the set-up's messages).
class Quiet {
 public:
  Quiet() : copy_(::dup(1)) {
    std::fflush(stdout);
    std::freopen("/dev/null", "w", stdout);
  }
  ~Quiet() {
    std::fflush(stdout);
    ::dup2(copy_, 1);
    ::close(copy_);
  }

 private:
  int copy_;
};

/// Nickel as three sites of P 4/m m m on an n x n x n super-cell, G(r) from 1 to 12 A, with
/// the scale, damping, broadening, correlated motion, cell and displacements refined.
Sorbanel_Model_Type Model(int n) {
  const std::string code = "/tmp/bench_sorbanel_fit_" + std::to_string(::getpid());
  {
    std::ofstream out(code + ".qkd");
    out << "PATTERN_\nPDF_RANGE 1.0 0.01 12.0\nDAMP 0.02\nBROAD 0.01\nGVARY scalef qdamp qbroad\n"
           "PHASE_ 1\nCELL 3.524 3.524 3.524 90 90 90\nSPGR P 4/m m m\nATOM Ni1 Ni 0 0 0 0.45 1\n"
           "ATOM Ni2 Ni 0.5 0.5 0 0.45 1\nATOM Ni3 Ni 0.5 0 0.5 0.45 1\nDELTAS 0.2 0.5\n"
           "SUPCEL "
        << n << ' ' << n << ' ' << n << " N\nGVARY delta1 delta2\nGVARY cell\nVARY biso Ni1 Ni2 Ni3\n";
  }
  Sorbanel_Model_Type m;
  Quiet quiet;
  m.Listing = orvl::Std_Output_Unit;
  Read_PDF_Input(m, code);
  std::remove((code + ".qkd").c_str());
  Set_Pair_Tables(m);
  PDF_Pattern_Type& p = m.Patterns[0];
  Allocate_PDF_Pattern(p);
  for (int k = 0; k < p.Npts; ++k) p.R[static_cast<std::size_t>(k)] = p.Rmin + p.Dr * static_cast<float>(k);
  Init_PDF_Refinement(m, std::nullopt);
  return m;
}

void BM_Analytic_Jacobian(benchmark::State& state) {
  Sorbanel_Model_Type m = Model(static_cast<int>(state.range(0)));
  orvl::Real_Matrix_Type j(m.Patterns[0].Npts, orvl::Refinable_Count);
  for (auto _ : state) {
    std::fill(j.Elements.begin(), j.Elements.end(), 0.0f);
    Calc_Model_Gr(m, &j);
    benchmark::DoNotOptimize(j.Elements.data());
  }
  state.counters["columns"] = orvl::Refinable_Count;
  state.counters["gaussians"] = m.N_Gaussians;
}

/// The peer: the model at the parameters and at each parameter moved by a step.
void BM_Difference_Jacobian(benchmark::State& state) {
  Sorbanel_Model_Type m = Model(static_cast<int>(state.range(0)));
  const int32_t n = orvl::Refinable_Count, rows = m.Patterns[0].Npts;
  orvl::Real_Matrix_Type j(rows, n);
  std::vector<float> base(static_cast<std::size_t>(rows));
  for (auto _ : state) {
    Calc_Model_Gr(m);
    std::copy(m.Patterns[0].Gcalc.begin(), m.Patterns[0].Gcalc.begin() + rows, base.begin());
    for (int32_t c = 0; c < n; ++c) {
      float& v = orvl::Refinable_Values[static_cast<std::size_t>(c)];
      const float keep = v, h = 1.0e-3f * std::max(std::fabs(v), 1.0f);
      v = keep + h;
      Set_PDF_Model_From_Vector(m, "v");
      Calc_Model_Gr(m);
      for (int32_t k = 0; k < rows; ++k) j(k, c) = (m.Patterns[0].Gcalc[static_cast<std::size_t>(k)] - base[static_cast<std::size_t>(k)]) / h;
      v = keep;
    }
    Set_PDF_Model_From_Vector(m, "v");
    benchmark::DoNotOptimize(j.Elements.data());
  }
  state.counters["columns"] = n;
  state.counters["gaussians"] = m.N_Gaussians;
}

BENCHMARK(BM_Analytic_Jacobian)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Difference_Jacobian)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
