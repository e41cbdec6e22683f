// check.cpp
// The space-group check: which reflections can judge absences, which settings of the
// crystal system forbid none of the observed ones, and how the possible groups rank.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/grivane/grivane.hpp"

namespace gv {
namespace {

constexpr int32_t Minimum_Good = 5;
constexpr float Smallest_S = 0.01f;
constexpr float Distinct_S = 0.0001f;
// A powder ranking generates every reflection up to Max_Angle once per possible group; past
// this many a wavelength or an angle was mistyped, and the run would only exhaust memory.
constexpr double Largest_Generated_List = 2.0e6;

bool Cell_Rejected(const Check_Settings_Type& s, orvl::Cell_Type& cell) {
  const auto& p = s.Cell_Parameters;
  if (!(p[0] > 0.0f && p[1] > 0.0f && p[2] > 0.0f)) return true;
  orvl::Set_Cell_Metrics({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, cell);
  return orvl::Cell_Error() || !(cell.Dir_Vol > 0.0f) || !std::isfinite(cell.Dir_Vol);
}

float Largest_S(const Check_Settings_Type& s) { return orvl::Sin_Deg_sp(s.Max_Angle / 2.0f) / s.Wavelength; }

/// Number of distinct peak positions of `group` from s = 0.01 to s_max.
int32_t Peak_Count_Of(const orvl::Cell_Type& cell, const orvl::Space_Group_Type& group, float s_max) {
  int32_t size = std::max(orvl::Estimate_Num_Refl(s_max + 0.1f, cell.Dir_Vol, std::nullopt, group.Multiplicity), 16);
  std::vector<orvl::Hkl_Refl_Short_Type> reflections;
  int32_t m = 0;
  // The estimate holds every list of a sound cell; a list that fills it is made again larger.
  for (;;) {
    reflections.assign(static_cast<std::size_t>(size), {});
    bool complete = true;
    orvl::Gen_Hkl_Arrays(cell, group, true, Smallest_S, s_max, "s", m, reflections, false, &complete);
    if (complete || size > Largest_Generated_List) break;
    size *= 2;
  }
  int32_t peaks = 1;
  for (int32_t j = 1; j < m; ++j)
    if (reflections[static_cast<std::size_t>(j)].S - reflections[static_cast<std::size_t>(j - 1)].S >= Distinct_S)
      ++peaks;
  return peaks;
}

}  // namespace

std::string Powder_Ranking_Refusal(const Check_Settings_Type& settings) {
  if (!(settings.Wavelength > 0.0f))
    return "The powder ranking needs the wavelength: Lambda must be greater than 0";
  orvl::Cell_Type cell;
  if (Cell_Rejected(settings, cell))
    return "The powder ranking needs a sound cell: the cell parameters are rejected (" +
           orvl::Strip_Text(orvl::Cell_Error() ? orvl::Cell_Error_Text()
                                               : std::string("cell lengths must be positive")) +
           ")";
  const float s_max = Largest_S(settings);
  if (!(s_max > 0.0f) ||
      4.18879 * cell.Dir_Vol * 8.0 * std::pow(static_cast<double>(s_max), 3) > Largest_Generated_List)
    return "The powder ranking would generate too many reflections: check Lambda and the maximum angle";
  return {};
}

void Select_Good_Reflections(const Check_Settings_Type& settings, Check_Result_Type& check) {
  std::vector<Checker_Reflection_Type>& r = check.List.Ref;
  const std::size_t n = r.size();
  check.Good_Count = 0;
  for (Checker_Reflection_Type& x : r) x.Good = 0;
  if (settings.Powder_Data) {
    if (n >= 1) {
      r[0].Good = 1;
      check.Good_Count = 1;
    }
    // A peak is good when it is resolved from both neighbours; the last one has only one.
    for (std::size_t i = 1; n >= 3 && i + 1 < n; ++i) {
      const float d = settings.Fwhm_Factor * (r[i - 1].Fwhm + r[i].Fwhm + r[i + 1].Fwhm) / 3.0f;
      if (r[i].Two_Theta - d > r[i - 1].Two_Theta && r[i + 1].Two_Theta - d > r[i].Two_Theta) {
        r[i].Good = 1;
        ++check.Good_Count;
      }
    }
  } else {
    for (Checker_Reflection_Type& x : r) {
      if (x.Intensity > settings.Sigma_Factor * x.Sigma) {
        x.Good = 1;
        ++check.Good_Count;
      }
    }
  }
  check.Too_Few_Good = check.Good_Count < Minimum_Good;
}

std::string Too_Few_Good_Text(const Check_Settings_Type& settings) {
  const std::string reason = settings.Powder_Data
                                 ? "... diminish de value of DFW, now DFW= " + orvl::Fortran_Write("(f8.4)", settings.Fwhm_Factor)
                                 : std::string("Humm..., re-measure your crystal! ");
  return "Too few GOOD reflections! \r\n" + orvl::Trim_Text(reason);
}

void Build_Row_Group(int32_t row, orvl::Space_Group_Type& group) {
  // The whole Hall symbol: two of them ("P 32 2c (0 0 -1)") are 16 characters long.
  orvl::Set_SpaceGroup(orvl::Strip_Text(orvl::Spgr_Info_Row(row).Hall_Symbol), group, std::nullopt, std::nullopt,
                       "HAL");
}

void Test_Group_Rows(const Check_Settings_Type& settings, bool test_centred, Check_Result_Type& check,
                     orvl::Space_Group_Type& group) {
  if (orvl::Spgr_Info_Table.empty()) orvl::Set_Spgr_Info_Table();
  check.Possible.clear();
  check.Observed_Minimum = 0.01f * settings.Threshold_Percent * check.List.Max_Intensity;
  const float minimum = check.Observed_Minimum;
  for (int32_t row = check.System.First_Row; row <= check.System.Last_Row; ++row) {
    const orvl::Spgr_Setting_Type& entry = orvl::Spgr_Info_Row(row);
    // Of the settings of one space group only the first possible one is listed.
    if (std::any_of(check.Possible.begin(), check.Possible.end(),
                    [&](const Possible_Group_Type& p) { return orvl::Spgr_Info_Row(p.Row).Number == entry.Number; }))
      continue;
    if (orvl::Adjust_Left(entry.HM_Symbol)[0] != 'P' && !test_centred) continue;
    Build_Row_Group(row, group);
    if (orvl::Symmetry_Error()) continue;
    Possible_Group_Type p;
    p.Row = row;
    bool impossible = false;
    for (const Checker_Reflection_Type& r : check.List.Ref) {
      if (settings.Powder_Data && r.Good == 0) continue;
      if (!orvl::Is_Hkl_Absent(r.H, group)) continue;
      if (r.Good == 0 || r.Intensity < minimum) ++p.Absence_Count;
      if (r.Good == 1 && r.Intensity > minimum) {
        impossible = true;
        break;
      }
    }
    if (!impossible) check.Possible.push_back(p);
  }
}

void Rank_Possible_Groups(const Check_Settings_Type& settings, Check_Result_Type& check,
                          orvl::Space_Group_Type& group) {
  const int32_t n = static_cast<int32_t>(check.Possible.size());
  std::vector<int32_t> counts;
  if (settings.Powder_Data) {
    orvl::Cell_Type cell;
    Cell_Rejected(settings, cell);
    const float s_max = Largest_S(settings);
    int32_t largest = 0;
    for (Possible_Group_Type& p : check.Possible) {
      Build_Row_Group(p.Row, group);
      p.Peak_Count = Peak_Count_Of(cell, group, s_max);
      largest = std::max(largest, p.Peak_Count);
    }
    for (Possible_Group_Type& p : check.Possible) {
      p.Merit = static_cast<float>(largest) / static_cast<float>(p.Peak_Count);
      counts.push_back(p.Peak_Count);
    }
  } else {
    for (const Possible_Group_Type& p : check.Possible) counts.push_back(p.Absence_Count);
  }
  std::vector<int32_t> index;
  orvl::SORT_INT_INDEX(counts, n, index);
  check.Order.clear();
  // Powder: fewest peaks first; single crystal: most absences explained first.
  for (int32_t k = 0; k < n; ++k) {
    const int32_t from = settings.Powder_Data ? k : n - 1 - k;
    check.Order.push_back(index[static_cast<std::size_t>(from)] - 1);
  }
}

}  // namespace gv
