// magnetic_crystal_runs.hpp
// What the tests that refine small magnetic single crystals share: the control file of one
// magnetic phase of Fe3+ atoms in a P 1 cell (5, 6, 7 angstrom) with its propagation vector,
// its magnetic-domain lines and its chiral fraction; the integrated-intensity file of its
// satellites; and the reference intensities that tools/intensities/make_magnetic_crystal_oracles.py
// sums from the moments laid out in a supercell.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/main/tests/fes2_runs.hpp"

namespace magnetic_crystal_runs {

/// One atom: position, the real and imaginary Fourier components along the cell axes with
/// the codes of the real ones, and the magnetic phase.
struct Atom_Spec {
  std::string Label;
  std::array<double, 3> X{}, R{}, I{};
  std::array<double, 3> R_Codes{};
  double Phase = 0.0;
};

/// The control file of one magnetic phase on single-crystal neutron data (Cry 1, Irf 4).
struct Crystal_Spec {
  std::string Title;
  int Cycles = 20;
  int Refined = 0;                    ///< the "Number of refined parameters"
  std::vector<std::string> Commands;  ///< e.g. the MAGDOM lines
  std::vector<Atom_Spec> Atoms;
  double Scale = 1.0, Scale_Code = 0.0;
  int Nvk = 1;  ///< as the phase line gives it (negative: k and -k)
  std::array<double, 3> K{};
  std::optional<std::array<double, 2>> Chiral;  ///< the chiral fraction and its code
};

inline std::string Fixed(const char* format, double v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

inline std::string Control_File(const Crystal_Spec& s) {
  std::ostringstream f;
  f << s.Title << "\n!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
    << "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0\n"
    << "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    << "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n"
    << "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
    << " " << s.Cycles << "  0.01  1.00  1.00  1.00  1.00      0.0000   0.100000    180.0000   0.000   0.000\n"
    << "   " << s.Refined << "    !Number of refined parameters\n"
    << "!-------------------------------------------------------------------------------\nFe3+ moments\n";
  if (!s.Commands.empty()) {
    f << "COMMANDS\n";
    for (const std::string& c : s.Commands) f << c << "\n";
    f << "END COMMANDS\n";
  }
  f << "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    << "   " << s.Atoms.size() << "   0   0 0.0 0.0 1.0   1   4   1   0   0         0.000   " << s.Nvk << "   0   1\n"
    << "!Jvi Jdi Hel Sol Mom Ter Brind RMua RMub RMuc Jtyp Nsp_Ref Ph_Shift N_Domains\n"
    << "   0   0   0   0   0   0  1.0  0.0  0.0  0.0    1    0    0    0\n"
    << "P 1                      <--Space group symbol\n!Nsym Cen Laue MagMat\n   1   1   1   1\n"
    << "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
    << "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
    << "   1   0   0   0   1   0   0   0   1   0.000000\n"
    << "!Atom   Typ  Mag Vek    X      Y      Z      Biso    Occ      Rx      Ry      Rz\n";
  for (const Atom_Spec& a : s.Atoms) {
    f << a.Label << std::string(7 - a.Label.size(), ' ') << "MFE3   1   0";
    for (double x : a.X) f << Fixed("%7.4f", x);
    f << "  0.0000 1.0000";
    for (double r : a.R) f << Fixed("%9.5f", r);
    f << "\n                      0.00   0.00   0.00    0.00   0.00 ";
    for (double c : a.R_Codes) f << Fixed("%9.2f", c);
    f << "\n!      Ix      Iy      Iz    beta11  beta22  beta33   MagPh\n ";
    for (double i : a.I) f << Fixed("%9.5f", i);
    f << "  0.0000  0.0000  0.0000" << Fixed("%8.4f", a.Phase) << "\n"
      << "     0.00    0.00    0.00    0.00    0.00    0.00    0.00\n";
  }
  f << "!-------> Profile Parameters for Pattern #  1\n!  Scale        Factor2   Factor3   Factor4   Factor5   Factor6   Nsf\n"
    << Fixed("%14.6f", s.Scale) << "   0.00000   0.00000   0.00000   0.00000   0.00000       0\n"
    << Fixed("%12.2f", s.Scale_Code) << "        0.00        0.00        0.00        0.00        0.00\n"
    << "!  Ext1      Ext2      Ext3      Ext4      Ext5      Ext6      Ext7    Ext-Model\n"
    << "    0.00000  0.00000   0.00000   0.00000   0.00000   0.00000   0.00000    0\n"
    << "      0.00       0.00       0.00       0.00       0.00       0.00       0.00\n"
    << "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
    << "   5.000000   6.000000   7.000000  90.000000  90.000000  90.000000\n"
    << "       0.00       0.00       0.00       0.00       0.00       0.00\n"
    << "!  Bov      Ext8      Ext9      Ext10     Ext11\n  0.00000  0.00000  0.00000  0.00000  0.00000\n"
    << "     0.00     0.00     0.00     0.00     0.00\n! Propagation vectors:\n";
  for (double k : s.K) f << Fixed("%12.7f", k);
  f << "          Propagation Vector  1\n    0.000000    0.000000    0.000000\n";
  if (s.Chiral) f << "! Chiral fraction + code\n" << Fixed("%14.5f", (*s.Chiral)[0]) << Fixed("%14.5f", (*s.Chiral)[1]) << "\n";
  return f.str();
}

/// One observation of the intensity file: indices, vector number, F^2 and sigma.
struct Observation_Type {
  std::array<int, 3> Hkl{};
  int Nvk = 1;
  double F2 = 0.0, Sigma = 0.0;
};

/// The intensity file job.int: wavelength 1 angstrom, the vectors k (and -k when `both`).
inline void Write_Intensities(const std::array<double, 3>& k, bool both, const std::vector<Observation_Type>& obs) {
  std::ofstream f("job.int");
  f << "Fe3+ moments\n(4i4,2f16.8,i4,3f8.4)\n  1.0000   0   0\n" << (both ? 2 : 1) << "\n1";
  for (double c : k) f << " " << c;
  if (both) f << "\n2 " << -k[0] << " " << -k[1] << " " << -k[2];
  f << "\n";
  char line[120];
  for (const Observation_Type& o : obs) {
    std::snprintf(line, sizeof line, "%4d%4d%4d%4d%16.8f%16.8f   1\n", o.Hkl[0], o.Hkl[1], o.Hkl[2], o.Nvk, o.F2, o.Sigma);
    f << line;
  }
}

/// The rows of numbers of an oracle file of tests/data/magnetic_crystals (comments skipped).
inline std::vector<std::vector<double>> Oracle(const std::string& name) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/magnetic_crystals/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::vector<double> row;
    for (double v = 0.0; w >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

/// The calculated F2 of the reflection lines of the listing ("h k l ivk cod F2obs F2cal ..."),
/// in their order.
inline std::vector<double> Listed_F2cal(const std::string& out) {
  std::vector<double> v;
  std::istringstream in(out);
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    if (line.find("h   k   l ivk   cod      F2obs         F2cal") != std::string::npos) {
      table = true;
      v.clear();
      continue;
    }
    if (!table) continue;
    std::istringstream w(line);
    int h = 0, k = 0, l = 0, ivk = 0, cod = 0;
    double fo = 0.0, fc = 0.0;
    if (!(w >> h >> k >> l >> ivk >> cod >> fo >> fc)) {
      table = false;
      continue;
    }
    v.push_back(fc);
  }
  return v;
}

}  // namespace magnetic_crystal_runs
