// merge.cpp
// The symmetry of a run (scale, echoes of the settings, space groups, group of k) and the
// merging of equivalent observations into independent reflections with their statistics.
#include <algorithm>
#include <cmath>
#include <istream>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorvane/sorvane.hpp"

namespace sorvane {

namespace {

void Both(Sorvane_Run_Type& run, const std::string& text) {
  Screen_Line(run, text);
  Out_Line(run, text);
}

/// The first arm m (from 1) of the star for which h - arm m is integral, 0 when none.
int32_t Arm_Of(const Sorvane_Run_Type& run, const Vec3& h) {
  for (int32_t m = 1; m <= run.Gk.Num_Star; ++m)
    if (Is_Integral(orvl::Sub(h, run.Gk.Star_K[m - 1]))) return m;
  return 0;
}

void Set_Group(Sorvane_Run_Type& run, const std::string& symbol, orvl::Space_Group_Type& group, const char* what) {
  const std::string where = run.Settings.File_Mode ? run.Settings.Control_File : std::string("the console");
  if (symbol.find_first_not_of(' ') == std::string::npos)
    throw Sorvane_Error(" => Error: no " + std::string(what) + " symbol given (" + where + ")");
  orvl::Set_SpaceGroup(symbol, group);
  if (orvl::Symmetry_Error || group.Multiplicity < 1)
    throw Sorvane_Error(" => Error: the " + std::string(what) + " symbol \"" + symbol + "\" of " + where +
                        " cannot be interpreted: " + orvl::Trim_Text(orvl::Symmetry_Error_Text));
}

std::string Observation_Line(const Sorvane_Run_Type& run, int32_t d, const Vec3& h, int32_t arm) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  if (run.Settings.Kvec_Given) {
    const Vec3 base = arm > 0 ? orvl::Sub(h, run.Gk.Star_K[arm - 1]) : h;
    return orvl::Fortran_Write("(i8,3f8.4,18x,2f12.3,3x,3i4,i5,i12,f10.4)", d + 1, h, st.Intens[d], st.Sigma[d],
                               Nearest_Indices(base), arm, st.Numor[d], st.Ang[d][0]);
  }
  if (run.Real_Index_Mode)
    return orvl::Fortran_Write("(i8,3f8.4,18x,2f12.3,i12,f10.4)", d + 1, h, st.Intens[d], st.Sigma[d], st.Numor[d],
                               st.Ang[d][0]);
  return orvl::Fortran_Write("(i8,3i4,18x,2f12.3,i12,f10.4)", d + 1, Nearest_Indices(h), st.Intens[d], st.Sigma[d],
                             st.Numor[d], st.Ang[d][0]);
}

std::string Summary_Line(const Sorvane_Run_Type& run, const Group_Type& g, const Vec3& h) {
  const std::string dub = Dubious_Text[g.Dubious];
  if (run.Settings.Kvec_Given || run.Real_Index_Mode)
    return orvl::Fortran_Write("(a,3f8.4,3i7,2f12.3,a)", "   =>", h, g.Neqv, g.Ini, g.Fin, g.Inten, g.Sig, dub);
  return orvl::Fortran_Write("(a,3i4,i4,2i7,2f12.3,a)", "   =>   ", Nearest_Indices(h), g.Neqv, g.Ini, g.Fin,
                             g.Inten, g.Sig, dub);
}

void Absence_Record(Sorvane_Run_Type& run, int32_t d, const Vec3& h) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  if (run.Real_Index_Mode)
    Rej_Line(run, orvl::Fortran_Write("(3f8.4,2f12.3,4f8.2,i12)", h, st.Intens[d], st.Sigma[d], st.Ang[d],
                                      st.Numor[d]));
  else
    Rej_Line(run, orvl::Fortran_Write("(3i4,2f12.3,4f8.2,i12)", Nearest_Indices(h), st.Intens[d], st.Sigma[d], st.Ang[d],
                                      st.Numor[d]));
}

void Merge_Heading(Sorvane_Run_Type& run) {
  Out_Line(run, "");
  if (run.Settings.Trans_Given) {
    Out_Line(run, "    DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN ABOVE");
    Out_Line(run, "    " + std::string(74, '='));
  } else {
    Out_Line(run, "    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION");
    Out_Line(run, "    " + std::string(69, '='));
  }
  Out_Line(run, "");
  if (run.Settings.Kvec_Given)
    Out_Line(run, "  No      hr      kr      lr     NEqv   Ini   Fin      <Inten>       Sigma      h   k   l   iv"
                  "       Numor    2Theta");
  else if (run.Real_Index_Mode)
    Out_Line(run, "  No      hr      kr      lr    NEqv   Ini   Fin     <Inten>      Sigma       Numor    2Theta");
  else
    Out_Line(run, "      No   h   k   l  NEqv   Ini   Fin     <Inten>       Sigma       Numor    2Theta");
}

/// The average of the group led by observation d (0-based) over its current members.
void Average_Group(Sorvane_Run_Type& run, Group_Type& g, int32_t d, double weight_sum) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  double inten = 0.0, var = 0.0, sig2 = 0.0, sig_sum = 0.0;
  int32_t c = 0;
  for (int32_t j = g.Ini - 1; j < g.Fin; ++j) {
    if (run.Group_Of[j] != d + 1) continue;
    const double w = 1.0 / (double(st.Sigma[j]) * st.Sigma[j]) / weight_sum;
    inten += w * st.Intens[j];
  }
  g.Inten = static_cast<float>(inten);
  for (int32_t j = g.Ini - 1; j < g.Fin; ++j) {
    if (run.Group_Of[j] != d + 1) continue;
    const double w = 1.0 / (double(st.Sigma[j]) * st.Sigma[j]) / weight_sum;
    const double dev = g.Inten - st.Intens[j];
    if (std::fabs(dev) / g.Inten > run.Settings.Warn) g.Dubious = 1;
    var += w * dev * dev;
    sig2 += double(st.Sigma[j]) * st.Sigma[j];
    sig_sum += st.Sigma[j];
    ++c;
  }
  g.Sig_Prop = static_cast<float>(std::sqrt(sig2) / c);
  g.Sig = run.Settings.Stati ? g.Sig_Prop : static_cast<float>(std::max(std::sqrt(var), sig_sum / c));
  run.Figures.Sum_Sig += g.Sig;
}

}  // namespace

void Prepare_Symmetry(Sorvane_Run_Type& run) {
  Run_Settings_Type& s = run.Settings;
  Reflection_Store_Type& st = run.Reflection_Store;
  Out_Line(run, orvl::Fortran_Write("(a,i6)", " => Number of reflections read: ", st.N));
  if (s.Scale_Given) {
    Out_Line(run, orvl::Fortran_Write("(a,f8.4,a)", " => A scale factor ", s.Scale,
                                      " has been applied to intensities and sigmas "));
    for (int32_t i = 0; i < st.N; ++i) {
      st.Intens[i] *= s.Scale;
      st.Sigma[i] *= s.Scale;
    }
  }
  if (run.Real_Index_Mode) Both(run, " => hkl indices will be treated as real numbers ");
  if (s.Kvec_Given) Out_Line(run, orvl::Fortran_Write("(a,3f8.4)", " => Input propagation vector: ", s.Kvec));
  if (s.Hkl_T != 10)
    Both(run, s.Stati ? " => Statistical errors are considered for sigmas of average intensisites (propagation error "
                        "formula)"
                      : " => Statistics is NOT considered for sigmas of average intensities: exp. variance weighted "
                        "with 1/sigmas^2");
  if (s.Trans_Given) {
    Out_Line(run, " => Input indices trasformed with matrix: ");
    const char* const left[] = {"         (Hnew)     (", "         (Knew)  =  (", "         (Lnew)     ("};
    const char* const right[] = {" )   (Hold)", " )   (Kold)", " )   (Lold)"};
    for (int i = 0; i < 3; ++i) Out_Line(run, orvl::Fortran_Write("(a,3f7.2,a)", left[i], s.Trans[i], right[i]));
    if (s.Kvec_Given) {
      s.Kvec = orvl::Multiply(s.Trans, s.Kvec);
      Out_Line(run, orvl::Fortran_Write("(a,3f8.4)", " => Transformed propagation vector: ", s.Kvec));
    }
  }
  if (!s.File_Mode) {
    if (run.Screen != nullptr) *run.Screen << " => Give the symbol (H-M,Hall,number) of the space group: " << std::flush;
    std::string line;
    if (run.Console_In == nullptr || !std::getline(*run.Console_In, line)) line.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    s.Spgr = orvl::Trim_Text(line.substr(0, std::min(line.size(), Spgr_Length)));
  }
  Out_Line(run, "");
  Out_Line(run, " => Input Space Group Symbol: " + orvl::Trim_Text(s.Spgr));
  Set_Group(run, s.Spgr, run.SpG, "space group");
  if (run.Out_Unit != 0) orvl::Write_SpaceGroup_Info(run.SpG, run.Out_Unit);
  if (s.Cell_Given && run.Out_Unit != 0) orvl::Write_Cell_Info(s.Cell, run.Out_Unit);
  if (s.Twin_Given) {
    Setup_Twin_Law(run);
    if (run.Twin_Block.Spg_Given) {
      Set_Group(run, run.Twin_Block.Domain_Group, run.SpG_Dom, "domain space group");
      Out_Line(run, "");
      Out_Line(run, "     SPACE GROUP FOR DOMAINS OF A TWINNED CRYSTAL: USED FOR SYSTEMATIC ABSENCES");
      Out_Line(run, "     " + std::string(74, '='));
      if (run.Out_Unit != 0) orvl::Write_SpaceGroup_Info(run.SpG_Dom, run.Out_Unit);
    }
  }
  if (run.SpG.Centric_Code == 1 && !s.File_Mode) {
    if (run.Screen != nullptr) *run.Screen << " => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): " << std::flush;
    std::string answer;
    if (run.Console_In != nullptr && std::getline(*run.Console_In, answer)) {
      const auto p = answer.find_first_not_of(' ');
      if (p != std::string::npos && (answer[p] == 'n' || answer[p] == 'N')) s.Friedel_Law = false;
    }
  }
  if (s.Kvec_Given) {
    orvl::Build_Group_k(s.Kvec, run.SpG, run.Gk);
    if (run.Out_Unit != 0) orvl::Write_Group_k(run.Gk, run.Out_Unit);
  }
}

void Merge_Equivalents(Sorvane_Run_Type& run) {
  const Run_Settings_Type& s = run.Settings;
  const Reflection_Store_Type& st = run.Reflection_Store;
  const int32_t n = st.N;
  run.Group_Of.assign(n, 0);
  run.Group_List.clear();
  run.Figures = Reduction_Figures_Type{};
  Merge_Heading(run);
  const int32_t step = std::max(100, n / 60);
  const bool extended = run.Gk.Minus_K_Equivalent;
  for (int32_t d = 0; d < n; ++d) {
    if ((d + 1) % step == 0) Screen_Line(run, orvl::Fortran_Write("(a,i10)", "=> Reflection:", d + 1));
    if (run.Group_Of[d] != 0) continue;
    Vec3 hd = st.Hr[d];
    Group_Type g;
    if (s.Kvec_Given) {
      g.Star_Arm = Arm_Of(run, hd);
      const Vec3 base = g.Star_Arm > 0 ? orvl::Sub(hd, run.Gk.Star_K[g.Star_Arm - 1]) : hd;
      for (int j = 0; j < 3; ++j)
        g.Ihg[j] = static_cast<int32_t>(g.Star_Arm > 0 && extended ? std::trunc(base[j]) : std::round(base[j]));
    } else {
      hd = Rounded(hd);
      if (orvl::Is_HklR_Absent(hd, run.SpG)) {
        ++run.Figures.N_Absent;
        Absence_Record(run, d, hd);
        continue;
      }
    }
    g.Ini = g.Fin = d + 1;
    g.Neqv = 1;
    run.Group_Of[d] = d + 1;
    double weight_sum = 1.0 / (double(st.Sigma[d]) * st.Sigma[d]);
    Out_Line(run, Observation_Line(run, d, hd, g.Star_Arm));
    for (int32_t k = d + 1; k < n; ++k) {
      if (std::fabs(st.Ang[d][0] - st.Ang[k][0]) > 0.2f) break;
      if (s.Hkl_T == 7 && std::fabs(st.Lambda[d] - st.Lambda[k]) > 0.1f) continue;
      const Vec3& hg = st.Hr[k];
      bool equivalent = false;
      int32_t arm = 0;
      if (s.Kvec_Given) {
        arm = Arm_Of(run, hg);
        if (arm != 0) {
          if (arm != g.Star_Arm) continue;
          equivalent = orvl::Equiv_Under_Group_k(hd, hg, run.Gk, s.Friedel_Law);
        } else {
          if (g.Star_Arm != 0) continue;
          equivalent = orvl::HklR_Equiv(hd, hg, run.SpG, s.Friedel_Law);
        }
      } else {
        equivalent = orvl::HklR_Equiv(hd, hg, run.SpG, s.Friedel_Law);
      }
      if (!equivalent) continue;
      run.Group_Of[k] = d + 1;
      ++g.Neqv;
      weight_sum += 1.0 / (double(st.Sigma[k]) * st.Sigma[k]);
      g.Fin = k + 1;
      Out_Line(run, Observation_Line(run, k, hg, arm));
    }
    Average_Group(run, g, d, weight_sum);
    Out_Line(run, Summary_Line(run, g, hd));
    Out_Line(run, "");
    run.Group_List.push_back(g);
  }
  run.Figures.N_Groups = static_cast<int32_t>(run.Group_List.size());
}

void Reduction_Statistics(Sorvane_Run_Type& run) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  Reduction_Figures_Type& f = run.Figures;
  double sum_i = 0.0, sum_abs = 0.0, num = 0.0, den = 0.0;
  f.N_With_Equivalents = 0;
  for (const Group_Type& g : run.Group_List) {
    if (g.Neqv < 2) continue;
    double s_i = 0.0;
    for (int32_t j = g.Ini - 1; j < g.Fin; ++j)
      if (run.Group_Of[j] == g.Ini) s_i += 1.0 / (double(st.Sigma[j]) * st.Sigma[j]);
    const double gi = 1.0 / s_i;
    for (int32_t j = g.Ini - 1; j < g.Fin; ++j) {
      if (run.Group_Of[j] != g.Ini) continue;
      const double dev = double(g.Inten) - st.Intens[j];
      const double s2 = double(st.Sigma[j]) * st.Sigma[j];
      ++f.N_With_Equivalents;
      sum_i += st.Intens[j];
      sum_abs += std::fabs(dev);
      num += gi * dev * dev / s2;
      den += gi * double(st.Intens[j]) * st.Intens[j] / s2;
    }
  }
  f.R_Internal = static_cast<float>(100.0 * sum_abs / std::max(sum_i, 1.0));
  f.R_Weighted = static_cast<float>(100.0 * std::sqrt(num / std::max(den, 1.0)));
  // Without a group the two averages have nothing to divide: they stay 0 and the block says so.
  f.Average_Intensity = f.N_Groups > 0 ? static_cast<float>(sum_i / f.N_Groups) : 0.0f;
  f.Average_Sigma = f.N_Groups > 0 ? static_cast<float>(f.Sum_Sig / f.N_Groups) : 0.0f;
}

void Write_Statistics(Sorvane_Run_Type& run) {
  const Reduction_Figures_Type& f = run.Figures;
  std::vector<std::string> lines = {
      "",
      orvl::Fortran_Write("(a,i10)", " => Number of reflections read               : ", run.Reflection_Store.N),
      orvl::Fortran_Write("(a,i10)", " => Number of valid independent   reflections: ", f.N_Groups),
      orvl::Fortran_Write("(a,i10)", " => Number of obs. with equival.  reflections: ", f.N_With_Equivalents),
      orvl::Fortran_Write("(a,i10)", " => Number of rejected (absences) reflections: ", f.N_Absent),
      orvl::Fortran_Write("(a,f10.2)", " => R-internal for equivalent reflections (%): ", f.R_Internal),
      orvl::Fortran_Write("(a,f10.2)", " => R-weighted for equivalent reflections (%): ", f.R_Weighted),
      orvl::Fortran_Write("(a,f10.2)", " => Average Intensity of reflections         : ", f.Average_Intensity),
      orvl::Fortran_Write("(a,f10.2)", " => Average sigma for equivalent reflections : ", f.Average_Sigma)};
  if (f.N_Groups == 0)
    lines.push_back(" => No independent reflection was formed: the averages are given as 0");
  for (const auto& l : lines) Out_Line(run, l);
  for (const auto& l : lines) Screen_Line(run, l);
  if (run.Settings.Twin_Given) {
    const std::string count =
        orvl::Fortran_Write("(a,i10)", " => Number of domain rejected reflections    : ", run.N_Domain_Rejected);
    const float average = run.N_Domain_Rejected > 0
                              ? static_cast<float>(run.Domain_Rejected_Sum / run.N_Domain_Rejected)
                              : 0.0f;
    const std::string mean = orvl::Fortran_Write("(a,f10.2)", " => Average intensity of domain rejected ref.: ", average);
    Out_Line(run, count);
    Screen_Line(run, count);
    Out_Line(run, mean);
    Screen_Line(run, mean);
  }
}

}  // namespace sorvane
