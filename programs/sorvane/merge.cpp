// merge.cpp
// The symmetry of a run (scale, echoes of the settings, space groups, group of k) and the
// merging of equivalent observations into independent reflections with their statistics;
// the candidates of each merge come from the observations sorted by class key.
#include <algorithm>
#include <array>
#include <cmath>
#include <istream>
#include <numeric>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/console_io.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorvane/sorvane.hpp"
#include "library/text/text_lines.hpp"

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
  if (orvl::Symmetry_Error() || group.Multiplicity < 1)
    throw Sorvane_Error(" => Error: the " + std::string(what) + " symbol \"" + symbol + "\" of " + where +
                        " cannot be interpreted: " + orvl::Trim_Text(orvl::Symmetry_Error_Text()));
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

/// The average of a group over its members (observation indices from 0, in ascending order).
void Average_Group(Sorvane_Run_Type& run, Group_Type& g, const std::vector<int32_t>& members, double weight_sum) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  double inten = 0.0, var = 0.0, sig2 = 0.0, sig_sum = 0.0;
  int32_t c = 0;
  for (int32_t j : members) {
    const double w = 1.0 / (double(st.Sigma[j]) * st.Sigma[j]) / weight_sum;
    inten += w * st.Intens[j];
  }
  g.Inten = static_cast<float>(inten);
  for (int32_t j : members) {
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

// ---------------------------------------------------------------------------------------
// Candidates of a group
// ---------------------------------------------------------------------------------------
// A group gathers the later observations within 0.2 degrees of its leader that are
// equivalent to it. Equivalent indices have one class key (the largest of their images
// under the rotations of the test): the candidates of a leader are read from the
// observations sorted by key, within its window, instead of testing every observation of
// the window. The key only narrows the candidates; the equivalence test decides as before.

using Class_Key = std::array<int64_t, 3>;

/// Indices beyond this size are not keyed: their products with the rotations must stay
/// exact in single precision, as the equivalence test forms them.
constexpr float Max_Keyed_Index = 1048576.0f;  // 2^20

orvl::Int_Matrix_3x3 Negated(const orvl::Int_Matrix_3x3& r) {
  orvl::Int_Matrix_3x3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = -r[i][j];
  return m;
}

orvl::Int_Matrix_3x3 Product(const orvl::Int_Matrix_3x3& a, const orvl::Int_Matrix_3x3& b) {
  orvl::Int_Matrix_3x3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

/// The rotations under which HklR_Equiv compares indices: the reduced operators, doubled in
/// a centric group, with their negatives under Friedel's law. Empty when they do not form a
/// group: keys of their images would then not be shared by equivalent indices.
std::vector<orvl::Int_Matrix_3x3> Equivalence_Rotations(const orvl::Space_Group_Type& g, bool friedel) {
  const std::size_t held = g.Sym_Ops.size();
  const std::size_t reduced = g.Num_Ops <= 0 ? 0 : std::min(static_cast<std::size_t>(g.Num_Ops), held);
  const std::size_t m = std::min(reduced * (g.Centric_Code != 1 ? 2 : 1), held);
  std::vector<orvl::Int_Matrix_3x3> set;
  const auto add = [&](const orvl::Int_Matrix_3x3& r) {
    if (std::find(set.begin(), set.end(), r) == set.end()) set.push_back(r);
  };
  for (std::size_t i = 0; i < m; ++i) {
    const orvl::Int_Matrix_3x3& r = g.Sym_Ops[i].Rotation;
    add(r);
    if (friedel) add(Negated(r));
  }
  for (const auto& r : set)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (std::abs(r[i][j]) > 2) return {};
  for (const auto& a : set)
    for (const auto& b : set)
      if (std::find(set.begin(), set.end(), Product(a, b)) == set.end()) return {};
  return set;
}

/// The class key of integral indices h: the lexicographically largest h.R.
Class_Key Key_Of(const std::array<int64_t, 3>& h, const std::vector<orvl::Int_Matrix_3x3>& rotations) {
  Class_Key best{};
  bool first = true;
  for (const auto& r : rotations) {
    Class_Key v{};
    for (int j = 0; j < 3; ++j) v[j] = h[0] * r[0][j] + h[1] * r[1][j] + h[2] * r[2][j];
    if (first || v > best) best = v;
    first = false;
  }
  return best;
}

/// The observations sorted by class key (ties in store order), and each one's place there.
struct Candidate_Order_Type {
  std::vector<Class_Key> Key;       // per observation
  std::vector<int32_t> Order;       // observation indices by (key, index)
  std::vector<int32_t> Place;       // per observation: its position in Order
};

/// Keys for the merge of the run: from the rounded indices without a propagation vector
/// (the leader's indices are rounded so); one key for all otherwise, which makes every
/// observation of the window a candidate.
Candidate_Order_Type Candidate_Order(const Sorvane_Run_Type& run) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  const int32_t n = st.N;
  Candidate_Order_Type c;
  c.Key.assign(static_cast<std::size_t>(n), Class_Key{});
  std::vector<orvl::Int_Matrix_3x3> rotations;
  if (!run.Settings.Kvec_Given) rotations = Equivalence_Rotations(run.SpG, run.Settings.Friedel_Law);
  bool keyed = !rotations.empty();
  for (int32_t i = 0; i < n && keyed; ++i) {
    const Vec3 h = Rounded(st.Hr[i]);
    std::array<int64_t, 3> ih{};
    for (int j = 0; j < 3 && keyed; ++j) {
      keyed = std::fabs(h[j]) < Max_Keyed_Index;  // false for a value that is not finite
      if (keyed) ih[j] = static_cast<int64_t>(h[j]);
    }
    if (keyed) c.Key[i] = Key_Of(ih, rotations);
  }
  if (!keyed) std::fill(c.Key.begin(), c.Key.end(), Class_Key{});
  c.Order.resize(static_cast<std::size_t>(n));
  std::iota(c.Order.begin(), c.Order.end(), 0);
  if (keyed)
    std::sort(c.Order.begin(), c.Order.end(), [&](int32_t a, int32_t b) {
      return c.Key[a] != c.Key[b] ? c.Key[a] < c.Key[b] : a < b;
    });
  c.Place.resize(static_cast<std::size_t>(n));
  for (int32_t p = 0; p < n; ++p) c.Place[c.Order[p]] = p;
  return c;
}

/// The end (exclusive) of the window of each leader: the first later observation more than
/// 0.2 degrees from it. Over a store ordered by ascending angle the ends only move forward
/// and are found in one pass; otherwise each is searched from its leader.
class Window_Ends {
 public:
  explicit Window_Ends(const Reflection_Store_Type& st) : st_(st) {
    ordered_ = true;
    for (int32_t i = 0; i < st.N && ordered_; ++i)
      ordered_ = !std::isnan(st.Ang[i][0]) && (i == 0 || !(st.Ang[i][0] < st.Ang[i - 1][0]));
  }
  int32_t End_Of(int32_t d) {
    int32_t k = ordered_ ? std::max(end_, d + 1) : d + 1;
    while (k < st_.N && !(std::fabs(st_.Ang[d][0] - st_.Ang[k][0]) > 0.2f)) ++k;
    end_ = k;
    return k;
  }

 private:
  const Reflection_Store_Type& st_;
  bool ordered_ = false;
  int32_t end_ = 0;
};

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
  // The listing and the rejection file write intensities and sigmas in f12.3, the .int file
  // in f14.4: a value beyond them stops the run at its line rather than come out as stars.
  for (int32_t i = 0; i < st.N; ++i) {
    Check_Output_Field(run, "intensity", st.Intens[i], Intensity_Field, i);
    Check_Output_Field(run, "sigma", st.Sigma[i], Intensity_Field, i);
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
    if (run.Console_In == nullptr || !orvl::Get_Answer_Line(*run.Console_In, line)) line.clear();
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
    if (run.Console_In != nullptr && orvl::Get_Answer_Line(*run.Console_In, answer)) {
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
  // The observation lines are formatted only for a listing that takes them.
  const bool listing = run.Out_Unit != 0;
  const Candidate_Order_Type candidates = Candidate_Order(run);
  Window_Ends window(st);
  std::vector<int32_t> members;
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
    members.assign(1, d);
    double weight_sum = 1.0 / (double(st.Sigma[d]) * st.Sigma[d]);
    if (listing) Out_Line(run, Observation_Line(run, d, hd, g.Star_Arm));
    const int32_t end = window.End_Of(d);
    const Class_Key& key = candidates.Key[d];
    for (int32_t p = candidates.Place[d] + 1; p < n && candidates.Key[candidates.Order[p]] == key; ++p) {
      const int32_t k = candidates.Order[p];
      if (k >= end) break;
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
      members.push_back(k);
      ++g.Neqv;
      weight_sum += 1.0 / (double(st.Sigma[k]) * st.Sigma[k]);
      g.Fin = k + 1;
      if (listing) Out_Line(run, Observation_Line(run, k, hg, arm));
    }
    Average_Group(run, g, members, weight_sum);
    if (listing) {
      Out_Line(run, Summary_Line(run, g, hd));
      Out_Line(run, "");
    }
    run.Group_List.push_back(g);
  }
  run.Figures.N_Groups = static_cast<int32_t>(run.Group_List.size());
}

void Reduction_Statistics(Sorvane_Run_Type& run) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  Reduction_Figures_Type& f = run.Figures;
  // The members of each group as the merge left them, in ascending order.
  const auto ng = run.Group_List.size();
  std::vector<int32_t> group_of_leader(static_cast<std::size_t>(st.N), -1);
  for (std::size_t gi = 0; gi < ng; ++gi) group_of_leader[run.Group_List[gi].Ini - 1] = static_cast<int32_t>(gi);
  std::vector<std::vector<int32_t>> members(ng);
  for (int32_t j = 0; j < st.N; ++j)
    if (run.Group_Of[j] != 0) members[group_of_leader[run.Group_Of[j] - 1]].push_back(j);
  double sum_i = 0.0, sum_abs = 0.0, num = 0.0, den = 0.0;
  f.N_With_Equivalents = 0;
  for (std::size_t gi = 0; gi < ng; ++gi) {
    const Group_Type& g = run.Group_List[gi];
    if (g.Neqv < 2) continue;
    double s_i = 0.0;
    for (int32_t j : members[gi]) s_i += 1.0 / (double(st.Sigma[j]) * st.Sigma[j]);
    const double gi_w = 1.0 / s_i;
    for (int32_t j : members[gi]) {
      const double dev = double(g.Inten) - st.Intens[j];
      const double s2 = double(st.Sigma[j]) * st.Sigma[j];
      ++f.N_With_Equivalents;
      sum_i += st.Intens[j];
      sum_abs += std::fabs(dev);
      num += gi_w * dev * dev / s2;
      den += gi_w * double(st.Intens[j]) * st.Intens[j] / s2;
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
