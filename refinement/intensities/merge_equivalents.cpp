// merge_equivalents.cpp
// Merging of equivalent reflections after the cycles: the Fourier file of a pattern and the
// observed intensities of a magnetic phase are sorted by sin(theta)/lambda, grouped into
// reflections equivalent under the phase's space group, averaged with weights 1/sigma^2 and
// listed with the internal agreement of the groups.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/intensity_output.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {

/// One reflection of the working list. Calc is Fcalc (Fourier file) or Icalc (magnetic merge).
struct Merge_Entry {
  // Miller indices as read or unpacked. They serve for output, while grouping goes through the
  // real indices computed from H and Ivk together.
  std::array<std::int32_t, 3> H{};
  // Stays 0 in the Fourier merge, whose records carry no such column; the magnetic merge fills it
  // from IHKL.
  std::int32_t Ivk = 0;
  float Calc = 0.0f;
  float Phase = 0.0f;
  float Obs = 0.0f;
  float Sigma = 0.0f;
  // The only sort key of the working list. Grouping does not compare it: two entries join through
  // their symmetry key, not through equal Stl.
  float Stl = 0.0f;
  // Filled only by the magnetic merge, where it selects the scale factor behind Calc and is copied
  // to the output records.
  std::int32_t Cod = 0;
};

/// A unique reflection: its members as positions (from 1) of the sorted list.
struct Unique_Type {
  // Ascending and not empty once Group has stored the first member; Ini and Fin rely on both.
  // Positions need not be consecutive: members 3 and 5 give Ini 3, Fin 5 and NEqv 2, so do not
  // loop from Ini to Fin to visit a group.
  std::vector<std::int32_t> Members;
  float Mean = 0.0f;
  float Sigma = 0.0f;
  std::int32_t Ini() const { return Members.front(); }
  std::int32_t Fin() const { return Members.back(); }
  std::int32_t NEqv() const { return static_cast<std::int32_t>(Members.size()); }
};

// The two R values are percentages taken over groups of two or more members. Equivalent counts all
// members of such groups, the first one included, whereas Average_Sigma covers all unique
// reflections, single ones too.
struct Merge_Statistics {
  std::int32_t Equivalent = 0;
  float R_Internal = 0.0f;
  float R_Weighted = 0.0f;
  float Average_Sigma = 0.0f;
};

/// Reflections equivalent under the group share this key: the largest of the images of the
/// real indices, on a grid of 1e-3.
using Symmetry_Key = std::array<long long, 3>;

// Since the largest image is the same whichever member of the orbit one starts from, comparing
// keys replaces testing pairs of reflections. With friedel set, (1,0,0) and (-1,0,0) both give
// (1000,0,0), because arrays compare element by element from the left.
Symmetry_Key Key_Of(const orvl::HklR_Vector& h, const orvl::Space_Group_Type& group, bool friedel) {
  const auto grid = [](const orvl::HklR_Vector& v) {
    // Rounding to integers makes the key exact to compare although the indices are floating point:
    // 0.3333 and 0.33331 both become 333. llround rounds halves away from zero, so a reflection
    // and its negative land on opposite grid points.
    return Symmetry_Key{std::llround(v[0] * 1000.0), std::llround(v[1] * 1000.0), std::llround(v[2] * 1000.0)};
  };
  Symmetry_Key best = grid(h);
  // Without operators the key is the reflection's own grid point, and the Friedel mate is not
  // folded in either.
  if (group.Num_Ops < 1) return best;
  std::int32_t n = 0;
  std::vector<orvl::HklR_Vector> images;
  orvl::HklR_Equiv_List(h, group, friedel, n, images);
  // The count is capped by the size of the returned vector, so a larger n cannot index past its
  // end.
  for (std::int32_t i = 0; i < std::min<std::int32_t>(n, static_cast<std::int32_t>(images.size())); ++i)
    best = std::max(best, grid(images[static_cast<std::size_t>(i)]));
  // Adds the mate of h itself, so the pair shares a key even if the image list lacks it; a
  // repeated image does no harm to a maximum.
  if (friedel) best = std::max(best, grid({-h[0], -h[1], -h[2]}));
  return best;
}

/// The list in ascending sin(theta)/lambda (index sort of the library).
void Sort_By_Stl(std::vector<Merge_Entry>& list) {
  // Must run before Group, because the member positions kept in Unique_Type refer to the sorted
  // order.
  const auto n = static_cast<std::int32_t>(list.size());
  if (n < 2) return;
  std::vector<float> keys(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) keys[i] = list[i].Stl;
  std::vector<std::int32_t> index;
  orvl::SORT(keys, n, index);
  std::vector<Merge_Entry> sorted;
  sorted.reserve(list.size());
  // The index from SORT counts from 1, hence the -1. Whole entries are copied in that order, so
  // all the columns of a reflection stay together.
  for (std::int32_t i = 0; i < n; ++i) sorted.push_back(list[static_cast<std::size_t>(index[static_cast<std::size_t>(i)] - 1)]);
  list = std::move(sorted);
}

/// Sigmas enter as weights 1/sigma^2: a zero sigma would make every weight of its group infinite.
float Weight_Sigma(float s) { return std::max(std::fabs(s), 1.0e-6f); }

/// Weighted mean of the members and its sigma: the larger of the mean sigma of the members
/// (their sum over NEqv - 1) and the root of the weighted mean square deviation.
void Average(Unique_Type& u, const std::vector<Merge_Entry>& list) {
  const auto& first = list[static_cast<std::size_t>(u.Ini() - 1)];
  // A single reflection keeps its observed value and sigma unchanged, without the floor that
  // Weight_Sigma applies.
  if (u.NEqv() == 1) {
    u.Mean = first.Obs;
    u.Sigma = first.Sigma;
    return;
  }
  // Worked case: Obs 100 and 110, both with sigma 2. The weights are 0.25 each, so s is 0.5 and
  // the mean 105; chi is 25 with root 5, and spread is (2+2)/1 = 4. The stored sigma is 5, the
  // scatter being larger than the sigma term.
  double s = 0.0, mean = 0.0, chi = 0.0, spread = 0.0;
  // The sum of weights needs its own pass, since each term of the mean below is already divided by
  // it.
  for (std::int32_t m : u.Members) s += 1.0 / std::pow(Weight_Sigma(list[static_cast<std::size_t>(m - 1)].Sigma), 2);
  for (std::int32_t m : u.Members) {
    const auto& e = list[static_cast<std::size_t>(m - 1)];
    mean += e.Obs / std::pow(Weight_Sigma(e.Sigma), 2) / s;
    spread += e.Sigma;
  }
  // Deviations are taken from the finished mean, so this pass cannot be joined with the previous
  // one.
  for (std::int32_t m : u.Members) {
    const auto& e = list[static_cast<std::size_t>(m - 1)];
    chi += (mean - e.Obs) * (mean - e.Obs) / std::pow(Weight_Sigma(e.Sigma), 2) / s;
  }
  spread /= std::max(1, u.NEqv() - 1);
  u.Mean = static_cast<float>(mean);
  u.Sigma = static_cast<float>(std::max(spread, std::sqrt(chi)));
}

// Uses the Mean and Sigma that Average has stored, so the groups must be complete, and list must
// be the same sorted list that their positions refer to. With one group of Obs 100 and 110, sigma
// 2 each and mean 105, R_Internal is 100*10/210 = 4.76, and R_Weighted, from b = 25 and c = 11050,
// is also 4.76.
Merge_Statistics Statistics(const std::vector<Unique_Type>& uniques, const std::vector<Merge_Entry>& list) {
  Merge_Statistics st;
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0, sigmas = 0.0;
  for (const auto& u : uniques) {
    sigmas += u.Sigma;
    // A single reflection equals its own mean and would only enlarge the denominators, making the
    // agreement look better than it is; it counts for the average sigma alone.
    if (u.NEqv() < 2) continue;
    double su = 0.0;
    // Dividing by the weight sum of the group gives each group a total weight of 1 in b and c, so
    // that a group with small sigmas or many members does not dominate the weighted R.
    for (std::int32_t m : u.Members) su += 1.0 / std::pow(Weight_Sigma(list[static_cast<std::size_t>(m - 1)].Sigma), 2);
    for (std::int32_t m : u.Members) {
      const auto& e = list[static_cast<std::size_t>(m - 1)];
      const double dm = u.Mean - e.Obs, sg = Weight_Sigma(e.Sigma);
      a += std::fabs(dm);
      b += dm * dm / (sg * sg) / su;
      c += (e.Obs / sg) * (e.Obs / sg) / su;
      d += e.Obs;
      ++st.Equivalent;
    }
  }
  // The floor of 1 keeps the quotient finite when no group has two members, in which case both R
  // values come out as 0.
  st.R_Internal = static_cast<float>(100.0 * a / std::max(1.0, d));
  st.R_Weighted = static_cast<float>(100.0 * std::sqrt(b / std::max(1.0, c)));
  st.Average_Sigma = uniques.empty() ? 0.0f : static_cast<float>(sigmas / static_cast<double>(uniques.size()));
  return st;
}

// Writes to the unit shared by both merges, so it belongs between Open_Listing and the
// Close_Output_Unit at the end of each merge. The write status is discarded.
template <class... A>
void Listing(std::string_view format, const A&... v) {
  (void)orvl::Unit_Write(Merge_Listing_Unit, format, v...);
}

/// What distinguishes the two merges in the shared grouping and listing.
struct Merge_Kind {
  // When false, Calc plays no part in grouping, and the first member's value stands for the group.
  bool Magnetic = false;  ///< the magnetic merge: ivk column when Vectors, calculated intensities must agree
  bool Vectors = false;   ///< the phase has propagation vectors
};

void Member_Line(const Merge_Kind& kind, std::int32_t pos, const Merge_Entry& e) {
  // The blanks cover the three I6 columns NEqv, Ini and Fin of the summary line, so the
  // intensities of the members stand above their mean. A change of those widths in Group has to be
  // repeated here.
  const std::string blanks(18, ' ');
  if (kind.Vectors)
    Listing("(I5,3I4,I3,A,2F12.3,12X,F10.4)", pos, e.H[0], e.H[1], e.H[2], e.Ivk, blanks, e.Obs, e.Sigma, e.Stl);
  else
    Listing("(I5,3I4,A,2F12.3,12X,F10.4)", pos, e.H[0], e.H[1], e.H[2], blanks, e.Obs, e.Sigma, e.Stl);
}

/// The calculated intensities of two members of one magnetic group agree (relative to the
/// intensity beyond 1, so that rounding of strong reflections does not split a group).
bool Same_Calc(float a, float b) { return std::fabs(a - b) < 1.0e-4f * std::max(1.0f, std::fabs(a)); }

/// Step E: groups of equivalent reflections in sorted order, their member and summary lines.
std::vector<Unique_Type> Group(Model_Type& model, const std::vector<Merge_Entry>& list, const Merge_Kind& kind,
                               const orvl::Space_Group_Type& group, bool friedel, std::int32_t phase) {
  // Positions are appended in ascending order, so each list under a key is ascending too, and so
  // are the members drawn from it.
  std::map<Symmetry_Key, std::vector<std::int32_t>> by_key;
  std::vector<Symmetry_Key> keys(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& e = list[i];
    keys[i] = Key_Of(Real_Indices(model, phase, e.H, e.Ivk), group, friedel);
    by_key[keys[i]].push_back(static_cast<std::int32_t>(i + 1));
  }
  // Indexed by position from 1, with element 0 unused. Zero means not yet in a group; otherwise it
  // holds the position of the group's first member, which is what keeps a reflection from being
  // used twice.
  std::vector<std::int32_t> owner(list.size() + 1, 0);
  std::vector<Unique_Type> uniques;
  for (std::int32_t i = 1; i <= static_cast<std::int32_t>(list.size()); ++i) {
    if (owner[static_cast<std::size_t>(i)] != 0) continue;
    const auto& first = list[static_cast<std::size_t>(i - 1)];
    Unique_Type u;
    u.Members.push_back(i);
    owner[static_cast<std::size_t>(i)] = i;
    Member_Line(kind, i, first);
    for (std::int32_t j : by_key[keys[static_cast<std::size_t>(i - 1)]]) {
      if (j <= i || owner[static_cast<std::size_t>(j)] != 0) continue;
      const auto& e = list[static_cast<std::size_t>(j - 1)];
      // Each candidate is compared with the first member, not with the last one added, so small
      // differences cannot add up along a group. A rejected one keeps owner 0 and starts, or
      // joins, a later group with the same key.
      if (kind.Magnetic && !Same_Calc(first.Calc, e.Calc)) continue;
      owner[static_cast<std::size_t>(j)] = i;
      u.Members.push_back(j);
      Member_Line(kind, j, e);
    }
    // The summary line below prints Mean and Sigma, so averaging has to come first.
    Average(u, list);
    if (kind.Vectors)
      Listing("(A,3I4,I3,3I6,2F12.3,/)", "   =>", first.H[0], first.H[1], first.H[2], first.Ivk, u.NEqv(), u.Ini(),
              u.Fin(), u.Mean, u.Sigma);
    else
      Listing("(A,3I4,3I6,2F12.3,/)", "   =>", first.H[0], first.H[1], first.H[2], u.NEqv(), u.Ini(), u.Fin(), u.Mean,
              u.Sigma);
    uniques.push_back(std::move(u));
  }
  return uniques;
}

void Listing_Head(std::string_view column_header) {
  Listing("(/,A)", "    DETAILED TREATMENT OF REFLECTIONS");
  Listing("(A,/)", "    =================================");
  Listing("(A)", column_header);
}

void Final_List_Head(std::string_view column_header) {
  Listing("(/,A)", "  FINAL LIST OF UNIQUE REFLECTIONS");
  Listing("(A,/)", "  ================================");
  Listing("(A)", column_header);
}

void Count_Lines(std::size_t n, std::size_t unique, const Merge_Statistics& st) {
  Listing("(/,A,I6)", " => Number of reflections read               : ", static_cast<std::int32_t>(n));
  Listing("(A,I6)", " => Number of valid independent   reflections: ", static_cast<std::int32_t>(unique));
  Listing("(A,I6)", " => Number of equivalent          reflections: ", st.Equivalent);
  Listing("(A,F6.2)", " => R-internal for equivalent reflections (%): ", st.R_Internal);
  Listing("(A,F6.2)", " => R-weighted for equivalent reflections (%): ", st.R_Weighted);
  Listing("(A,F6.2)", " => Average sigfob  equivalent reflections   : ", st.Average_Sigma);
}

bool Open_Listing(Intensities_State_Type& intensities, const std::string& name) {
  if (orvl::Open_Unit(Merge_Listing_Unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) ==
      orvl::Iostat_OK)
    return true;
  intensities.Intensities_Error = true;
  intensities.Intensities_Error_Text = " Error opening the merge listing: " + name + Unit_Failure_Reason_Text();
  return false;
}

/// Friedel mates count as equivalent unless the first pattern is an X-ray pattern of Job 0.
bool Friedel_Choice(const Model_Type& model) { return model.Pattern_Data_Set(1).Items.Job != Data_Job::X_Rays; }

/// Steps A.2 and A.3: the records of the Fourier file; false, with the error state set, on a
/// record that does not read.
bool Read_Fourier_Records(Intensities_State_Type& intensities, std::int32_t unit, std::vector<Merge_Entry>& list) {
  // The name is taken for the error text. The rewind is needed since the unit may stand anywhere
  // in the file when the merge is called.
  const std::string name = orvl::Unit_File_Name(unit);
  (void)orvl::Rewind_Unit(unit);
  std::string line;
  for (long number = 1; orvl::Read_Record(unit, line) == orvl::Iostat_OK; ++number) {
    Merge_Entry e;
    if (orvl::Fortran_Read(line, "(3I4,5F14.6)", e.H[0], e.H[1], e.H[2], e.Calc, e.Phase, e.Obs, e.Sigma, e.Stl) !=
        orvl::Iostat_OK) {
      intensities.Intensities_Error = true;
      intensities.Intensities_Error_Text =
          " Unreadable reflection record in " + name + ", line " + std::to_string(number);
      return false;
    }
    list.push_back(e);
  }
  return true;
}

}  // namespace

// Replaces the content of the Fourier file on unit by one record for each unique reflection. All
// records are in memory and the listing is open before the first write, so an unreadable record or
// a listing that does not open leaves the file's content as it was.
void MERGE_FOU_EQUIVALENTS(Model_Type& model, const Messages_Type& messages, Intensities_State_Type& intensities, std::int32_t unit, std::int32_t phase) {
  Clear_Intensities_Error(intensities);
  std::vector<Merge_Entry> list;
  if (!Read_Fourier_Records(intensities, unit, list)) return;
  Sort_By_Stl(list);
  const auto& ph = model.Phase_Data_Set(phase);
  if (!Open_Listing(intensities, Merged_Coefficients_File_Name(model))) return;
  Listing("(A,/)", " DATA REDUCTION FILE ");
  orvl::Write_SpaceGroup_Info(ph.Space_Group, Merge_Listing_Unit, true);
  orvl::Write_Cell_Info(ph.Cell, Merge_Listing_Unit);
  Listing_Head("  No    h   k   l  NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda");
  const Merge_Kind kind{};
  // Group also writes the detailed part of the listing, which is why it runs after Listing_Head
  // and before Final_List_Head.
  const auto uniques = Group(model, list, kind, ph.Space_Group, Friedel_Choice(model), phase);
  const Merge_Statistics st = Statistics(uniques, list);
  Final_List_Head("   h   k   l       Fobs        SigmaFobs       Fcalc       Phase   Sin(Theta)/Lambda");
  (void)orvl::Rewind_Unit(unit);
  // The groups come in order of their first members, so the output keeps ascending
  // sin(theta)/lambda. The record differs in layout from the one read: mean observed value, Calc,
  // then Phase, without sigma and Stl.
  for (const auto& u : uniques) {
    const auto& m = list[static_cast<std::size_t>(u.Ini() - 1)];
    (void)orvl::Unit_Write(unit, "(3I4,2F14.8,F12.4)", m.H[0], m.H[1], m.H[2], u.Mean, m.Calc, m.Phase);
    Listing("(3I4,5F14.8)", m.H[0], m.H[1], m.H[2], u.Mean, u.Sigma, m.Calc, m.Phase, m.Stl);
  }
  // Buffered records must reach the disk before the file is resized by name below.
  Flush_Output_Unit(messages, unit);
  // An empty source leaves an empty file: the rewind alone does not end it.
  if (uniques.empty()) {
    std::error_code ec;
    std::filesystem::resize_file(orvl::Unit_File_Name(unit), 0, ec);
  }
  Count_Lines(list.size(), uniques.size(), st);
  Close_Output_Unit(messages, Merge_Listing_Unit);
}

void MERGE_MAG_EQUIVALENTS(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                           const Messages_Type& messages, Intensities_State_Type& intensities, std::int32_t pattern,
                           std::int32_t phase, float& rf) {
  Clear_Intensities_Error(intensities);
  // The unit may still be connected to another intensity file; flushing and closing it first
  // completes that file before the unit is given the merged one.
  if (orvl::Unit_Is_Connected(Int_File_Unit)) {
    Flush_Output_Unit(messages, Int_File_Unit);
    Close_Output_Unit(messages, Int_File_Unit);
  }
  const auto& ph = model.Phase_Data_Set(phase);
  const Merge_Kind kind{true, std::clamp(ph.Items.Nvk, 0, N_EQ) > 0};
  const std::string merged = Merged_Intensity_File_Name(model, phase, pattern);
  if (orvl::Open_Unit(Int_File_Unit, merged, orvl::Unit_Status::Replace, orvl::Unit_Action::Write,
                      orvl::Unit_Position::Rewind) != orvl::Iostat_OK) {
    intensities.Intensities_Error = true;
    intensities.Intensities_Error_Text = " Error opening the merged intensity file: " + merged + Unit_Failure_Reason_Text();
    return;
  }
  // The format text stored in the header describes the records written at the end of this
  // function, so both have to change together.
  Write_Int_File_Header(model, reflections, pattern, phase,
                        kind.Vectors ? "(4i4,2f13.4,i3,f8.2,f8.4,3f8.2)" : "(3i4,2f13.4,i3,4f8.4)");
  const Int_Range_Type range = Int_Reflection_Range(limits, model, reflections, pattern, phase);
  std::vector<Merge_Entry> list;
  // An empty range leaves the list empty; the headings and zero counts are still written and rf
  // becomes 0.
  for (std::int32_t r = range.Last; r >= range.First; --r) {
    Merge_Entry e;
    e.H = Unpacked_Hkl(reflections.IREFS(r, pattern));
    e.Ivk = reflections.IHKL(r, pattern);
    e.Cod = reflections.ICOD(r, pattern);
    const std::int32_t slot = Scale_Factor_Slot(e.Cod);
    // Slot 0 means that no scale factor applies. Calc is then 0, and the reflection is still
    // averaged and listed but falls below the threshold for the intensity file.
    const float s = slot == 0 ? 0.0f : model.PHASE_PARAMS(phase, slot, pattern).Value;
    e.Calc = reflections.FF(r, pattern) * s * reflections.CORR(r, pattern);
    e.Obs = reflections.FOBS(r, pattern);
    e.Sigma = reflections.SIGM(r, pattern);
    e.Stl = reflections.REFS(r, Refl_Col::Stl, pattern);
    list.push_back(e);
  }
  Sort_By_Stl(list);
  if (!Open_Listing(intensities, Merged_Listing_File_Name(model, phase, pattern))) return;
  Listing("(A,/)", " DATA REDUCTION FILE ");
  Listing_Head(kind.Vectors ? "  No    h   k   l  ivk NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda"
                            : "  No    h   k   l   NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda");
  const auto uniques = Group(model, list, kind, ph.Space_Group, Friedel_Choice(model), phase);
  const Merge_Statistics st = Statistics(uniques, list);
  Final_List_Head(kind.Vectors
                      ? "   h   k   l ivk        Fobs     SigmaFobs cod    Fcalc    SinT/L     h1      h2      h3"
                      : "   h   k   l     Fobs        SigmaFobs cod      Fcalc     Sin(Theta)/Lambda");
  double sum_obs = 0.0, sum_diff = 0.0;
  for (const auto& u : uniques) {
    const auto& m = list[static_cast<std::size_t>(u.Ini() - 1)];
    // The sums run over all unique reflections, including those left out of the intensity file.
    // Means 100 and 50 against Calc 90 and 55 give 15/150, an rf of 10 percent.
    sum_obs += u.Mean;
    sum_diff += std::fabs(u.Mean - m.Calc);
    if (kind.Vectors) {
      const auto hr = Real_Indices(model, phase, m.H, m.Ivk);
      Listing("(4I4,2F13.4,I3,2F10.4,3F8.2)", m.H[0], m.H[1], m.H[2], m.Ivk, u.Mean, u.Sigma, m.Cod, m.Calc, m.Stl,
              hr[0], hr[1], hr[2]);
      // Reflections with practically no calculated intensity appear in the listing only.
      if (m.Calc > 0.01f)
        (void)orvl::Unit_Write(Int_File_Unit, "(4I4,2F13.4,I3,F8.2,F8.4,3F8.2)", m.H[0], m.H[1], m.H[2], m.Ivk,
                               u.Mean, u.Sigma, m.Cod, m.Calc, m.Stl, hr[0], hr[1], hr[2]);
    } else {
      Listing("(3I4,2F13.4,I3,4F8.4)", m.H[0], m.H[1], m.H[2], u.Mean, u.Sigma, m.Cod, m.Calc, m.Stl);
      if (m.Calc > 0.01f)
        (void)orvl::Unit_Write(Int_File_Unit, "(3I4,2F13.4,I3,4F8.4)", m.H[0], m.H[1], m.H[2], u.Mean, u.Sigma, m.Cod,
                               m.Calc, m.Stl);
    }
  }
  // The lower bound on the denominator covers an empty list as well as a zero or negative sum of
  // observed intensities. rf is assigned only here, so an early return leaves the caller's value
  // and the error state tells the difference.
  rf = static_cast<float>(100.0 * sum_diff / (sum_obs <= 1.0e-4 ? 1.0e-4 : sum_obs));
  Count_Lines(list.size(), uniques.size(), st);
  Listing("(A,F6.2)", " => RF-factor (obs-calc) after averaging     : ", rf);
  Close_Output_Unit(messages, Merge_Listing_Unit);
}

}  // namespace ks
