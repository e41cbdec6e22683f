// The G(r) calculation of the PDF program sorbanel: pair tables and super-cells, and one
// G(r) of nickel on super-cells of growing size (asymmetric atoms x super-cell atoms x
// translations pairs), beside the floor of the same number of bare Gaussian evaluations.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "library/text/file_units.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace {

using namespace sorbanel;

constexpr float Rmin = 1.0f, Dr = 0.01f, Rmax = 20.0f;

/// Nickel as three sites of P 4/m m m (three asymmetric atoms, four per cell) on an n x n x n super-cell.
Sorbanel_Model_Type Model(int n) {
  const std::string code = "/tmp/bench_sorbanel_" + std::to_string(::getpid());
  {
    std::ofstream out(code + ".qkd");
    out << "PATTERN_\nPDF_RANGE 1.0 0.01 20.0\nDAMP 0.02\nPHASE_ 1\nCELL 3.524 3.524 3.524 90 90 90\n"
           "SPGR P 4/m m m\nATOM Ni1 Ni 0 0 0 0.45 1\nATOM Ni2 Ni 0.5 0.5 0 0.45 1\nATOM Ni3 Ni 0.5 0 0.5 0.45 1\n"
           "SUPCEL "
        << n << ' ' << n << ' ' << n << " N\n";
  }
  Sorbanel_Model_Type m;
  m.Listing = orvl::Find_Free_Unit_Number();
  orvl::Open_Unit(m.Listing, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
  const int stdout_copy = ::dup(1);
  std::freopen("/dev/null", "w", stdout);
  Read_PDF_Input(m, code);
  Set_Pair_Tables(m);
  std::fflush(stdout);
  ::dup2(stdout_copy, 1);
  std::remove((code + ".qkd").c_str());
  PDF_Pattern_Type& p = m.Patterns[0];
  p.Rmin = Rmin;
  p.Dr = Dr;
  p.Rmax = Rmax;
  Allocate_PDF_Pattern(p, static_cast<int32_t>(std::lround((Rmax - Rmin) / Dr)) + 1);
  for (int k = 0; k < p.Npts; ++k) p.R[static_cast<std::size_t>(k)] = Rmin + Dr * static_cast<float>(k);
  return m;
}

void BM_Supercell_And_Pair_Tables(benchmark::State& state) {
  Sorbanel_Model_Type m = Model(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Generate_Supercell_Atoms(m, 1);
    Set_Pair_Tables(m);
    benchmark::DoNotOptimize(m.Supercell_Atoms[0].Atoms.data());
  }
  state.counters["super_atoms"] = m.Supercell_Atoms[0].Atom_Count;
}

void BM_Compute_PDF(benchmark::State& state) {
  Sorbanel_Model_Type m = Model(static_cast<int>(state.range(0)));
  const int stdout_copy = ::dup(1);
  std::freopen("/dev/null", "w", stdout);  // the CPU-time lines
  for (auto _ : state) {
    Compute_PDF(m, 1, 1, m.Patterns[0]);
    benchmark::DoNotOptimize(m.Patterns[0].Gcalc.data());
  }
  std::fflush(stdout);
  ::dup2(stdout_copy, 1);
  state.counters["pairs_bound"] = static_cast<double>(m.Phase_Atoms[0].Atom_Count) * m.Supercell_Atoms[0].Atom_Count *
                                  m.N_Translations;
  state.counters["gaussians"] = m.N_Gaussians;
}

/// The floor: as many Gaussians as the calculation lays, each over its +-2.15 FWHM window
/// of the grid, with nothing else done.
void BM_Bare_Gaussians(benchmark::State& state) {
  Sorbanel_Model_Type m = Model(static_cast<int>(state.range(0)));
  const int stdout_copy = ::dup(1);
  std::freopen("/dev/null", "w", stdout);
  Compute_PDF(m, 1, 1, m.Patterns[0]);
  std::fflush(stdout);
  ::dup2(stdout_copy, 1);
  const int32_t n_gauss = m.N_Gaussians;
  // The distances of the pairs the calculation recorded, from their codes; every atom has
  // the same Biso, so every peak the same width.
  std::vector<float> d;
  const orvl::Cell_Type& cell = m.Phase_Cell[0];
  const int32_t cells = m.Phases[0].Supercell[0];
  for (uint64_t code : m.Pairs_PDF.Codes) {
    std::array<int32_t, 4> f{};
    UNPACK_PAIR_CODE(code, f);
    const auto& xj = m.Supercell_Atoms[0].Atoms[static_cast<std::size_t>(f[0] - 1)].Pos;
    const auto& xi = m.Phase_Atoms[0].Atoms[static_cast<std::size_t>(f[1] - 1)].Pos;
    const auto& t = m.Lattice_Translations[static_cast<std::size_t>(f[2] - 1)];
    float y2 = 0.0f;
    for (int c = 0; c < 3; ++c) {
      const float dx = (t[c] + xj[c] - xi[c] / static_cast<float>(cells)) * cell.Cell_Len[c];
      y2 += dx * dx;
    }
    d.push_back(std::sqrt(y2));
  }
  const float fwhm = std::sqrt(2.0f * 0.45f * 0.0126651479f) * 2.35482f, a = 0.93943727f / fwhm,
              b = 2.77258873f / (fwhm * fwhm);
  const std::vector<float>& r = m.Patterns[0].R;
  std::vector<float> g(r.size(), 0.0f);
  const auto n = static_cast<int32_t>(r.size());
  for (auto _ : state) {
    for (float c : d) {
      const int32_t k1 = std::max(1, static_cast<int32_t>(std::lround((c - 2.15f * fwhm - Rmin) / Dr + 1.0f)));
      const int32_t k2 = std::min(n, static_cast<int32_t>(std::lround((c + 2.15f * fwhm - Rmin) / Dr + 1.0f)));
      for (int32_t k = k1; k <= k2; ++k) {
        const float x = r[static_cast<std::size_t>(k - 1)] - c;
        g[static_cast<std::size_t>(k - 1)] += a * std::exp(-b * x * x);
      }
    }
    benchmark::DoNotOptimize(g.data());
  }
  state.counters["gaussians"] = n_gauss;
}

}  // namespace

BENCHMARK(BM_Supercell_And_Pair_Tables)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Compute_PDF)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_Gaussians)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
