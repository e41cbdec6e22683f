// large_control_file.hpp
// The control file that the reader and writer benchmarks share: one pattern in the
// single-pattern layout and 16 phases holding 830 atoms in all.
#pragma once
#include <sstream>
#include <string>

namespace bench_data {

/// A single-pattern control file with 16 phases holding 830 atoms in all.
inline std::string Large_Control_File() {
  std::ostringstream f;
  f << "Sixteen phases, 830 atoms\n"
       "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
       "   0   5  16   6   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1\n"
       "   0   0   1   0   1   0   4   0   0   1   0   0   0   0   0   0   0\n"
       " 1.540560 1.544390  0.50000   60.000 10.0000  0.7998  0.0000   50.00    0.0000  0.0000\n"
       " 10  0.20  1.00  1.00  1.00  1.00     10.0000   0.050000   120.0000   0.000   0.000\n";
  for (int k = 0; k < 6; ++k) f << "  " << 10 + 20 * k << ".0  200.0  0.0\n";
  f << "  0 !Number of refined parameters\n -0.0200   0.0  0.0000  0.0  0.0000  0.0 0.000000  0.00   0\n";
  for (int p = 1; p <= 16; ++p) {
    const int nat = p <= 14 ? 52 : 51;
    f << "Phase " << p << "\n   " << nat << "   0   0 0.0 0.0 1.0   0   0   0   0   0  100.0   0   0   0\n"
      << "P n m a\n";
    for (int a = 1; a <= nat; ++a)
      f << "O" << a << "  O  0.1000 0.2000 0.3000 0.5000 1.0000 0 0 2 0\n"
        << "   0.00 0.00 0.00 0.00 0.00\n   0.001 0.002 0.003 0.0 0.0 0.0\n   0.0 0.0 0.0 0.0 0.0 0.0\n";
    f << "  1.0 0.0 0.0 0.0 0.0 0.0 0\n  11.0 0.0 0.0 0.0 0.0 0.0\n"
         "  0.1 -0.2 0.3 0.0 0.0 0.0 0.0 0\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
         "  5.0 6.0 7.0 90.0 90.0 90.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n"
         "  0.0 0.0 0.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n";
  }
  return f.str();
}

}  // namespace bench_data
