// profile_arithmetic.cpp
// Sum, mean and difference of profiles, shifts and multipliers, efficiency correction.
#include "programs/zorvek/profiles/profile_arithmetic.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/messages.hpp"
#include "kit/selectors.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/rewritten_file.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "library/text/text_lines.hpp"
#include "programs/zorvek/shell/profile_operations.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

using Field_Kind = kit::Field_Kind;
// Line break inside the text of a message box.
constexpr char CR = '\r';
constexpr const char* Store_Full = "The maximum number of profiles has been attained!";

// The number of abscissae, which may differ from `npts`. The operations that combine profiles
// compare and loop over this length.
std::size_t Length_Of_X(const orvl::Diffraction_Pattern_Type& p) { return p.x.size(); }

/// Every abscissa the same, compared exactly (a NaN is never the same).
bool Same_Abscissae(const orvl::Diffraction_Pattern_Type& a, const orvl::Diffraction_Pattern_Type& b) {
  // The loop runs over the points of `a` and reads `b` at the same index, so the callers compare
  // the lengths first.
  for (std::size_t j = 0; j < a.x.size(); ++j)
    if (!(a.x[j] == b.x[j])) return false;
  return true;
}

/// The variance of point j, whichever way the pattern keeps its uncertainties.
float Variance_At(const orvl::Diffraction_Pattern_Type& p, std::size_t j) {
  // Combining works on variances because those add; a standard deviation of 3 is returned as 9.
  const float s = p.sigma[j];
  return p.sigma_is_variance ? s : s * s;
}
void Set_Variance(orvl::Diffraction_Pattern_Type& p, std::size_t j, float v) {
  // The inverse of Variance_At for the pattern's own convention. A negative variance is taken as
  // zero before the root, which would otherwise give NaN.
  p.sigma[j] = p.sigma_is_variance ? v : std::sqrt(std::max(v, 0.0f));
}
bool Has_Uncertainties(const orvl::Diffraction_Pattern_Type& p, std::size_t n) {
  // The flag alone is not enough: the array must also reach the last of the n points that will be
  // indexed.
  return p.sigma.size() >= n && p.has_sigma;
}

std::string Padded_Kind(const char* kind) { return orvl::Pad_Text(kind, 10); }

}  // namespace

// Kinds are stored padded with blanks, so they are trimmed before the comparison.
// Subtract_Profiles refuses these kinds itself; for sums the dialog filters them out, and
// Combine_Profiles does not test for them.
bool Refinement_Kind(const Profile_Info_Type& info) {
  const std::string k = orvl::Trim_Text(info.kind);
  return k == "PRF" || k == "MONO";
}

void Intensity_Range(orvl::Diffraction_Pattern_Type& pat) {
  // A negative `npts` counts as zero, and a count larger than the array is cut to the array.
  const std::size_t n = std::min(pat.y.size(), static_cast<std::size_t>(std::max(pat.npts, 0)));
  // Starting from the opposite extremes lets the first point set both limits. With no points the
  // limits stay inverted, the minimum above the maximum. A NaN intensity loses both comparisons
  // and is passed over.
  pat.ymin = std::numeric_limits<float>::max();
  pat.ymax = -std::numeric_limits<float>::max();
  for (std::size_t j = 0; j < n; ++j) {
    pat.ymin = std::min(pat.ymin, pat.y[j]);
    pat.ymax = std::max(pat.ymax, pat.y[j]);
  }
}

// Slots are numbered from 1, so after a success the copy is slot `N_Profiles`, which is where the
// callers look for it. A full store is left unchanged.
bool Append_Copy(Zorvek_Type& z, int32_t source, std::string& errmess) {
  Profile_Store_Type& s = z.Store;
  if (s.N_Profiles >= Max_Profiles) {
    errmess = Store_Full;
    return false;
  }
  const int32_t n = ++s.N_Profiles;
  Copy_Profile_Pattern(Slot_Pattern(s, source), Slot_Pattern(s, n));
  Copy_Profile_Info(Slot_Info(s, source), Slot_Info(s, n));
  return true;
}

bool Write_Efficiency_File(const std::string& path, const std::vector<Efficiency_Record_Type>& records,
                           std::string& errmess) {
  orvl::Rewritten_File out_file(path);
  std::ostream& out = out_file.Stream();
  if (!out_file.Is_Open()) {
    errmess = "ERROR: the efficiency file " + path + " cannot be created: " + out_file.Why();
    return false;
  }
  // Index, correction and efficiency stand in the order in which Correct_By_Efficiency_File reads
  // them.
  for (const Efficiency_Record_Type& r : records)
    out << orvl::Fortran_Write("(i5,2f14.5)", r.index, r.correction, r.efficiency) << '\n';
  // Data may still be buffered after the last record, so a full disk can show up at closing;
  // success is reported only after that.
  if (!out_file.Close()) {
    errmess = "ERROR: the efficiency file " + path + " could not be written whole: " + out_file.Why();
    return false;
  }
  return true;
}

void Combine_Profiles(Zorvek_Type& z, int32_t mode, const std::vector<int32_t>& chosen, bool& err,
                      std::string& errmess) {
  Profile_Store_Type& s = z.Store;
  // Set at the start and cleared on the last line, so that each early return counts as a failure
  // and just has to supply its text.
  err = true;
  if (chosen.empty()) {
    errmess = "ERROR: No profile selected to make sum/average";
    return;
  }
  if (chosen.size() == 1) {
    errmess = "ERROR: Only one profile selected to make sum/average";
    return;
  }
  // The first chosen profile is the reference: the result starts as its copy and takes its
  // abscissae. There is no interpolation, so the others must have exactly the same points.
  const int32_t r = chosen.front();
  const orvl::Diffraction_Pattern_Type& ref = Slot_Pattern(s, r);
  const std::size_t n = Length_Of_X(ref);
  // Lengths are compared before positions, because Same_Abscissae relies on equal lengths.
  for (std::size_t i = 1; i < chosen.size(); ++i)
    if (Length_Of_X(Slot_Pattern(s, chosen[i])) != n) {
      errmess = "ERROR: The X step size of selected profiles are not equal";
      return;
    }
  for (std::size_t i = 1; i < chosen.size(); ++i)
    if (!Same_Abscissae(ref, Slot_Pattern(s, chosen[i]))) {
      errmess = "ERROR: The points of selected profiles are at different positions ";
      return;
    }
  // Every intensity array must cover the common points.
  for (int32_t k : chosen)
    if (Slot_Pattern(s, k).y.size() < n) {
      errmess = "ERROR: profile " + std::to_string(k) + " has fewer intensities than points";
      return;
    }
  // The tests above come first, so a refused combination adds no profile to the store.
  if (!Append_Copy(z, r, errmess)) return;
  const int32_t nn = s.N_Profiles;
  orvl::Diffraction_Pattern_Type& out = Slot_Pattern(s, nn);
  // Uncertainties are combined when every profile has them: variances add.
  bool with_sigma = Has_Uncertainties(out, n);
  // One profile without uncertainties is enough to leave them out of the combination, since a
  // partial sum of variances would be too small.
  for (int32_t k : chosen) with_sigma = with_sigma && Has_Uncertainties(Slot_Pattern(s, k), n);
  std::vector<float> var(n, 0.0f);
  if (with_sigma)
    for (std::size_t j = 0; j < n; ++j) var[j] = Variance_At(out, j);
  // Begins at the second profile because the copy already holds the intensities and variances of
  // the first. A slot listed twice in `chosen` would be counted twice.
  for (std::size_t i = 1; i < chosen.size(); ++i) {
    const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(s, chosen[i]);
    for (std::size_t j = 0; j < n; ++j) {
      out.y[j] += p.y[j];
      if (with_sigma) var[j] += Variance_At(p, j);
    }
  }
  const float k = static_cast<float>(chosen.size());
  // Dividing the sum by k divides its variance by k squared. Three profiles with 10, 12 and 14
  // counts and equal variances sum to 36 with variance 36; the mean is 12 with variance 4, a
  // standard deviation of 2.
  if (mode != 0)
    for (std::size_t j = 0; j < n; ++j) {
      out.y[j] /= k;
      var[j] /= k * k;
    }
  // Written back at the end, so that the roots are taken once from the finished variance and not
  // at each addition.
  if (with_sigma)
    for (std::size_t j = 0; j < n; ++j) Set_Variance(out, j, var[j]);
  // The copy still carries the limits of the first profile.
  Intensity_Range(out);
  Profile_Info_Type& info = Slot_Info(s, nn);
  if (mode == 0) {
    info.kind = Padded_Kind("SUMM");
    out.title = orvl::Pad_Text("Summation of profiles ", orvl::Pattern_Title_Length);
    info.file_name = orvl::Pad_Text("<summation>", Info_Name_Length);
  } else {
    info.kind = Padded_Kind("AVER");
    out.title = orvl::Pad_Text("Average of profiles ", orvl::Pattern_Title_Length);
    info.file_name = orvl::Pad_Text("<Average>", Info_Name_Length);
  }
  err = false;
}

void Subtract_Profiles(Zorvek_Type& z, int32_t a, int32_t b, bool& err, std::string& errmess) {
  Profile_Store_Type& s = z.Store;
  err = true;
  // Tested first, before the points are looked at.
  if (Refinement_Kind(Slot_Info(s, a)) || Refinement_Kind(Slot_Info(s, b))) {
    errmess = "Difference operation in PRF file is not permitted";
    return;
  }
  const orvl::Diffraction_Pattern_Type& pa = Slot_Pattern(s, a);
  const orvl::Diffraction_Pattern_Type& pb = Slot_Pattern(s, b);
  const std::size_t n = Length_Of_X(pa);
  if (Length_Of_X(pb) != n || pa.y.size() < n || pb.y.size() < n) {
    errmess = "Size of selected profiles must be the same";
    return;
  }
  if (!Same_Abscissae(pa, pb)) {
    errmess = "X arrays of each profiles are diferents";
    return;
  }
  // The names are copied out before Append_Copy changes the store, as the title needs them
  // afterwards.
  const std::string name_a = orvl::Trim_Text(Slot_Info(s, a).file_name);
  const std::string name_b = orvl::Trim_Text(Slot_Info(s, b).file_name);
  if (!Append_Copy(z, a, errmess)) return;
  const int32_t nn = s.N_Profiles;
  orvl::Diffraction_Pattern_Type& out = Slot_Pattern(s, nn);
  // Looked up again after the append instead of relying on the reference taken before it.
  const orvl::Diffraction_Pattern_Type& pb2 = Slot_Pattern(s, b);
  const bool with_sigma = Has_Uncertainties(out, n) && Has_Uncertainties(pb2, n);
  // The result starts as a copy of `a`, so subtracting `b` in place completes it. Variances add in
  // a difference too: 50 counts minus 30, with variances 50 and 30, gives 20 with variance 80.
  for (std::size_t j = 0; j < n; ++j) {
    if (with_sigma) Set_Variance(out, j, Variance_At(out, j) + Variance_At(pb2, j));
    out.y[j] -= pb2.y[j];
  }
  Intensity_Range(out);
  Profile_Info_Type& info = Slot_Info(s, nn);
  info.kind = Padded_Kind("DIFF");
  // Two long file names can exceed the title's length, so the text is cut before it is padded.
  out.title = orvl::Pad_Text(("Difference of profiles: " + name_a + " - " + name_b).substr(0, orvl::Pattern_Title_Length),
                             orvl::Pattern_Title_Length);
  info.file_name = orvl::Pad_Text("<difference>", Info_Name_Length);
  err = false;
}

// Changes the profile itself and makes no copy, unlike the sum and the difference. Calls add up:
// two calls with shift 0.1 and factor 2 move the abscissae by 0.2 and multiply the intensities by
// 4.
void Shift_Multiply_Profile(Zorvek_Type& z, int32_t k, float shift, float factor) {
  orvl::Diffraction_Pattern_Type& p = Slot_Pattern(z.Store, k);
  for (float& x : p.x) x += shift;
  for (float& y : p.y) y *= factor;
  // A variance scales with the square of the factor and a standard deviation with its size: with
  // factor 3, a variance of 4 becomes 36 and a deviation of 2 becomes 6. The absolute value keeps
  // the deviation from turning negative.
  for (float& v : p.sigma) v *= p.sigma_is_variance ? factor * factor : std::fabs(factor);
  p.ymin *= factor;
  p.ymax *= factor;
  // Slots count from 1, the arrays of totals from 0.
  const std::size_t e = static_cast<std::size_t>(k - 1);
  // Shifts add and factors multiply, so that the totals describe the combined effect of the calls
  // on this profile. The Save button of the multiply dialog writes them out.
  z.Arith.Shift_Totals.at(e) += shift;
  z.Arith.Multiplier_Totals.at(e) *= factor;
}

void Correct_By_Efficiency_File(Zorvek_Type& z, const std::string& path, bool& err, std::string& errmess) {
  Profile_Store_Type& s = z.Store;
  err = true;
  int32_t m = 0;
  // The tables are made for the longest profile, so one file serves profiles of different lengths.
  for (int32_t k = 1; k <= s.N_Profiles; ++k) m = std::max(m, Slot_Pattern(s, k).npts);
  orvl::Input_File_Stream in(path);
  if (!in) {
    errmess = orvl::Unread_File_Text(path, "ERROR opening the file " + orvl::Trim_Text(path));
    return;
  }
  // Shift 0 and efficiency 1 change nothing, so points without a record keep their values. A file
  // may therefore list just some of the points.
  std::vector<float> a(static_cast<std::size_t>(m), 0.0f), e(static_cast<std::size_t>(m), 1.0f);
  std::string line;
  int32_t number = 0, records = 0;
  // Handed to Damaged_Row_Word as the row to compare with; after the first good record it holds
  // the last good row.
  std::string row = "k corr eff";
  // Records are read until the first that cannot be read, at most one per point; a record
  // with one word among its numbers that is no number is refused.
  while (records < m && orvl::Get_Text_Line(in, line)) {
    ++number;
    int32_t k = 0;
    float corr = 0.0f, eff = 0.0f;
    // Infinite and NaN values are turned away like unreadable ones, since they would spread into
    // the profiles.
    if (orvl::List_Read(line, k, corr, eff) != orvl::Iostat_OK || !std::isfinite(corr) || !std::isfinite(eff)) {
      if (const std::string word = orvl::Damaged_Row_Word(line, row, orvl::Between_Rows::Text); !word.empty()) {
        errmess = "ERROR: " + orvl::Not_A_Number_Text("The efficiency", word, number, orvl::Trim_Text(path));
        return;
      }
      // A line that cannot be read but has no damaged number among its words ends the table. The
      // records before it are still applied.
      break;
    }
    row = line;
    // The test protects the indexing below. Point 1 goes to element 0, and a second record for the
    // same point replaces the first.
    if (k < 1 || k > m) {
      errmess = "ERROR: " + orvl::Trim_Text(path) + ", line " + std::to_string(number) + ": point " +
                std::to_string(k) + " is outside the points 1.." + std::to_string(m) + " of the profiles";
      return;
    }
    a[static_cast<std::size_t>(k - 1)] = corr;
    e[static_cast<std::size_t>(k - 1)] = eff;
    ++records;
  }
  // Zero, negative and very small efficiencies become 1, which leaves the point uncorrected and
  // keeps the divisions below from blowing up. An efficiency of 0.0002 passes and multiplies the
  // intensity by 5000.
  for (float& v : e)
    if (v < 1.0e-4f) v = 1.0f;
  // The profiles are touched only after the file has been read, so a refused file leaves them as
  // they were. The same table is then applied to each stored profile.
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    orvl::Diffraction_Pattern_Type& p = Slot_Pattern(s, k);
    const std::size_t n = static_cast<std::size_t>(std::max(p.npts, 0));
    // Every array is checked on its own because its length may differ from `npts`. For an
    // efficiency of 0.5, an intensity of 100 with deviation 10 becomes 200 with deviation 20; kept
    // as a variance, 100 becomes 400.
    for (std::size_t j = 0; j < n; ++j) {
      if (j < p.x.size()) p.x[j] += a[j];
      if (j < p.y.size()) p.y[j] /= e[j];
      // The uncertainty follows the intensity it belongs to.
      if (j < p.sigma.size()) p.sigma[j] /= p.sigma_is_variance ? e[j] * e[j] : e[j];
    }
  }
  err = false;
}

// ---------------------------------------------------------------------------
// The dialogs
// ---------------------------------------------------------------------------

void Sum_Average_Profiles(Zorvek_Type& z, int32_t mode, bool& err, std::string& errmess) {
  Profile_Store_Type& s = z.Store;
  err = true;
  // The default outcome, which holds when the dialog cannot be loaded or the user leaves it with
  // Cancel.
  errmess = "Cancelled";
  if (!kit::Load_Dialog(Dialog_Sum_Average)) return;
  kit::Put_Text(Sum_Prompt, mode == 0 ? "Sum of profiles" : "Average of profiles");
  const int32_t n = s.N_Profiles;
  kit::Set_Grid_Rows(Sum_Grid, n);
  // Grid rows follow the slots one to one, so k serves as row and as slot number throughout this
  // dialog.
  for (int32_t k = 1; k <= n; ++k) {
    kit::Put_Cell_Text(Sum_Grid, 1, k, orvl::Trim_Text(Slot_Info(s, k).file_name));
    kit::Put_Cell_Text(Sum_Grid, 2, k, orvl::Trim_Text(Slot_Info(s, k).kind));
    kit::Put_Cell_Integer(Sum_Grid, 3, k, static_cast<int64_t>(Slot_Pattern(s, k).x.size()));
    kit::Put_Cell_Check(Sum_Grid, 4, k, false);
    // The tick box of a refinement profile is locked, so that the user sees it cannot take part.
    if (Refinement_Kind(Slot_Info(s, k))) kit::Set_Cell_State(Sum_Grid, 4, k, kit::Field_State::Read_Only);
  }
  kit::Show_Dialog(Dialog_Sum_Average, kit::Show_Mode::Semi_Modeless);
  for (;;) {
    const int32_t button = Wait_Dialog_Button(z, Dialog_Sum_Average);
    if (button == kit::Id_Cancel) break;
    if (button == Select_All_Button || button == Deselect_All_Button) {
      // Selecting skips the refinement profiles, whose boxes are locked against the user but not
      // against the program. Deselecting may clear each row.
      for (int32_t k = 1; k <= n; ++k)
        if (button == Deselect_All_Button || !Refinement_Kind(Slot_Info(s, k)))
          kit::Put_Cell_Check(Sum_Grid, 4, k, button == Select_All_Button);
      continue;
    }
    if (button != kit::Id_Ok) continue;
    std::vector<int32_t> chosen;
    // The kind is tested again here, because Combine_Profiles would accept these profiles. The
    // slots come out in ascending order, so the lowest ticked one is the reference.
    for (int32_t k = 1; k <= n; ++k)
      if (kit::Get_Cell_Check(Sum_Grid, 4, k) && !Refinement_Kind(Slot_Info(s, k))) chosen.push_back(k);
    Combine_Profiles(z, mode, chosen, err, errmess);
    // The dialog closes whether the combination worked or not; the caller shows `errmess`.
    break;
  }
  kit::Unload_Dialog(Dialog_Sum_Average);
}

void Difference_Profiles(Zorvek_Type& z, bool& err, std::string& errmess) {
  Profile_Store_Type& s = z.Store;
  err = true;
  errmess = "Cancelled";
  if (s.N_Profiles < 1 || !kit::Load_Dialog(Dialog_Difference)) return;
  std::vector<std::string> entries;
  // The number and ". " take 7 of the 20 characters, which leaves 13 for the file name. The number
  // keeps entries with the same shortened name apart.
  for (int32_t k = 1; k <= s.N_Profiles; ++k)
    entries.push_back((orvl::Fortran_Write("(i5)", k) + ". " + orvl::Trim_Text(Slot_Info(s, k).file_name)).substr(0, 20));
  for (int32_t list : {Difference_A, Difference_B}) {
    kit::Put_Items(list, entries);
    kit::Put_Option(list, 1);
  }
  const int32_t button = kit::Show_Modal(Dialog_Difference);
  // The choices are read while the dialog is still loaded.
  const int32_t a = kit::Get_Option(Difference_A), b = kit::Get_Option(Difference_B);
  kit::Unload_Dialog(Dialog_Difference);
  if (button != kit::Id_Ok) return;
  // A list without a valid choice ends like Cancel. Choosing the same profile twice is allowed and
  // gives a difference of zero.
  if (a < 1 || a > s.N_Profiles || b < 1 || b > s.N_Profiles) return;
  Subtract_Profiles(z, a, b, err, errmess);
}

namespace {

void Fill_Multiply_Grid(Zorvek_Type& z, int32_t n) {
  kit::Set_Grid_Rows(Multiply_Grid, n);
  for (int32_t k = 1; k <= n; ++k) {
    kit::Put_Cell_Text(Multiply_Grid, 1, k, orvl::Trim_Text(Slot_Info(z.Store, k).file_name));
    // No row is ticked, and shift 0 with factor 1 changes nothing, so an untouched row has no
    // effect even when it is ticked and applied.
    kit::Put_Cell_Check(Multiply_Grid, 2, k, false);
    kit::Put_Cell_Real(Multiply_Grid, 3, k, 0.0);
    kit::Put_Cell_Real(Multiply_Grid, 4, k, 1.0);
  }
}

// An empty, unreadable or non-finite cell yields the neutral `fallback`, so it cannot spoil a
// profile.
double Cell_Real(int32_t column, int32_t row, double fallback) {
  double v = fallback;
  return kit::Get_Cell_Real(Multiply_Grid, column, row, v) && std::isfinite(v) ? v : fallback;
}

/// Multipliers that bring every maximum to `v`; a profile whose maximum is zero (or not
/// a number) keeps its multiplier, and the refused rows are named.
void Normalize_Rows(Zorvek_Type& z, int32_t n, float v) {
  // Refused names are gathered and shown in one message after the loop, instead of one box per
  // profile.
  std::string refused;
  for (int32_t k = 1; k <= n; ++k) {
    const float ymax = Slot_Pattern(z.Store, k).ymax;
    // To bring a maximum of 250 to 1000 the multiplier is 4. Just the grid cell is changed here;
    // the data follow when the user presses Apply.
    const float m = v / ymax;
    if (ymax == 0.0f || !std::isfinite(m)) {
      refused += CR + orvl::Trim_Text(Slot_Info(z.Store, k).file_name);
      continue;
    }
    kit::Put_Cell_Real(Multiply_Grid, 4, k, m);
  }
  if (!refused.empty())
    Error_Message("The maximum of these profiles is zero: they cannot be normalised and keep their multipliers" + refused);
}

}  // namespace

void Multiply_Shift_Normalize(Zorvek_Type& z, bool& err, std::string& errmess) {
  err = false;
  if (!kit::Load_Dialog(Dialog_Multiply)) {
    err = true;
    errmess = "Cancelled";
    return;
  }
  const int32_t n = z.Store.N_Profiles;
  Fill_Multiply_Grid(z, n);
  kit::Put_Real(Multiply_Shift, 0.0, "F10.4");
  kit::Put_Real(Multiply_Factor, 1.0, "F10.4");
  kit::Put_Real(Multiply_Norm_Value, 0.0, "F10.4");
  kit::Show_Dialog(Dialog_Multiply, kit::Show_Mode::Semi_Modeless);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    // The dialog does not block the main window, so the plot has to be redrawn from this loop when
    // it is uncovered.
    if (m.Kind == kit::Message_Kind::Expose) {
      Plot_Draw_Mode(z);
      continue;
    }
    if (m.Window != Dialog_Multiply) continue;
    // Makes the grid and field calls that follow address this dialog. It is repeated below after
    // redrawing and after messages, which may leave another one selected.
    kit::Select_Dialog(Dialog_Multiply);
    // Closing the window by its frame is turned into a press of Close, so that there is one way
    // out for both.
    if (m.Kind == kit::Message_Kind::Close_Request) m = {kit::Message_Kind::Push_Button, Dialog_Multiply, Multiply_Close};
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    const int32_t button = m.Value;
    if (button == Multiply_Close || button == kit::Id_Cancel) {
      // "Cancelled" says how the window was left. Changes made by earlier presses of Apply stay in
      // the profiles.
      err = true;
      errmess = "Cancelled";
      break;
    }
    if (button == Select_All_Button || button == Deselect_All_Button) {
      for (int32_t k = 1; k <= n; ++k) kit::Put_Cell_Check(Multiply_Grid, 2, k, button == Select_All_Button);
    } else if (button == Multiply_Set_Shift || button == Multiply_Set_Factor) {
      // One value is copied to the whole column, ticked rows or not; the ticks matter at Apply.
      // The starting value is the neutral one, 0 for a shift and 1 for a factor.
      const bool shift = button == Multiply_Set_Shift;
      double v = shift ? 0.0 : 1.0;
      kit::Get_Real(shift ? Multiply_Shift : Multiply_Factor, v);
      for (int32_t k = 1; k <= n; ++k) kit::Put_Cell_Real(Multiply_Grid, shift ? 3 : 4, k, v);
    } else if (button == Multiply_Normalize) {
      float v = 0.0f;
      kit::Get_Real(Multiply_Norm_Value, v);
      Normalize_Rows(z, n, v);
      // Normalize_Rows may have shown a message box.
      kit::Select_Dialog(Dialog_Multiply);
    } else if (button == Multiply_Apply) {
      err = false;
      std::vector<int32_t> ticked;
      for (int32_t k = 1; k <= n; ++k)
        if (kit::Get_Cell_Check(Multiply_Grid, 2, k)) ticked.push_back(k);
      // Applying with nothing ticked ends the dialog with an error instead of waiting for a
      // choice.
      if (ticked.empty()) {
        err = true;
        errmess = "ERROR: No profile selected to multiply";
        break;
      }
      // Works on the data as they are now, and the cells are not reset. Pressing Apply twice with
      // a factor of 2 therefore multiplies by 4.
      for (int32_t k : ticked)
        Shift_Multiply_Profile(z, k, static_cast<float>(Cell_Real(3, k, 0.0)), static_cast<float>(Cell_Real(4, k, 1.0)));
      Plot_Draw_Mode(z);
      kit::Select_Dialog(Dialog_Multiply);
    } else if (button == Multiply_Save) {
      // Saves the totals of what has been applied, not the numbers standing in the grid.
      std::vector<Efficiency_Record_Type> records;
      for (int32_t c = 1; c <= n; ++c) {
        const std::size_t e = static_cast<std::size_t>(c - 1);
        records.push_back({c, z.Arith.Shift_Totals[e], 1.0f / z.Arith.Multiplier_Totals[e]});
      }
      std::string failure;
      // The efficiency file has a fixed name: one this window did not write is replaced only
      // when the user agrees.
      if (!kit::May_Write_File(z.Written, Efficiency_File_Name, kit::Written_Name::Program, "efficiency file")) {
        kit::Select_Dialog(Dialog_Multiply);
      } else if (!Write_Efficiency_File(Efficiency_File_Name, records, failure)) {
        Error_Message(failure);
        kit::Select_Dialog(Dialog_Multiply);
      }
    }
  }
  kit::Unload_Dialog(Dialog_Multiply);
}

void Apply_Efficiency_Correction(Zorvek_Type& z, bool& err, std::string& errmess) {
  err = true;
  int32_t m = 0;
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) m = std::max(m, Slot_Pattern(z.Store, k).npts);
  // Without points there is nothing to correct, so the user is not asked for a file first.
  if (z.Store.N_Profiles > 0 && m == 0) {
    errmess = "ERROR zero points in profiles!";
    return;
  }
  const std::vector<std::string> chosen =
      kit::Ask_File({kit::File_Mode::Open, "Select Eff files to open", "Input Efficiency File |*.eff;*.xy|", "", false});
  if (chosen.empty()) {
    errmess = "Cancelled";
    return;
  }
  Correct_By_Efficiency_File(z, chosen.front(), err, errmess);
}

// The order of the grid columns is a contract with the dialog code above, which addresses the
// cells by column number counted from 1.
std::vector<kit::Dialog_Resource> Arithmetic_Dialog_Resources() {
  const auto column = [](const char* label, kit::Cell_Kind kind, int32_t width, const char* format = "") {
    kit::Grid_Column_Resource c = kit::Column(label, kind, format);
    c.Width = width;
    return c;
  };
  const auto grid = [](int32_t id, std::vector<kit::Grid_Column_Resource> columns) {
    kit::Field_Resource g = kit::Field(id, Field_Kind::Grid);
    g.Columns = std::move(columns);
    return g;
  };
  const auto real = [](int32_t id, const char* caption) {
    kit::Field_Resource f = kit::Field(id, Field_Kind::Real, caption);
    f.Format = "F10.4";
    return f;
  };
  std::vector<kit::Dialog_Resource> out;
  kit::Dialog_Resource sum{Dialog_Sum_Average, "Summation/Average of profiles", 560, 420, {}};
  sum.Fields.push_back(kit::Field(Sum_Prompt, Field_Kind::Label, "Sum of profiles"));
  // Column 4 is the tick box that Sum_Average_Profiles reads and locks.
  sum.Fields.push_back(grid(Sum_Grid, {column("Filename", kit::Cell_Kind::Text, 30), column("Type", kit::Cell_Kind::Text, 8),
                                       column("Points", kit::Cell_Kind::Integer, 8), column("Sel.", kit::Cell_Kind::Check, 4)}));
  for (const auto& [id, caption] : {std::pair{Select_All_Button, "Selec. All"}, std::pair{Deselect_All_Button, "Deselec. All"},
                                    std::pair{kit::Id_Ok, "OK"}, std::pair{kit::Id_Cancel, "Cancel"}})
    sum.Fields.push_back(kit::Field(id, Field_Kind::Push_Button, caption));
  out.push_back(sum);

  kit::Dialog_Resource diff{Dialog_Difference, "Difference of profiles", 420, 200, {}};
  diff.Fields.push_back(kit::Field(Difference_A, Field_Kind::Combo, "Profile A"));
  diff.Fields.push_back(kit::Field(Difference_B, Field_Kind::Combo, "Profile B"));
  diff.Fields.push_back(kit::Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  diff.Fields.push_back(kit::Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  out.push_back(diff);

  kit::Dialog_Resource mult{Dialog_Multiply, "Multiply Y / Shift X", 640, 480, {}};
  mult.Fields.push_back(kit::Field(1001, Field_Kind::Group_Box, "Multiply-Y / Shift-X patterns by user given values"));
  // Columns 2, 3 and 4 are the tick, the shift and the multiplier, as Fill_Multiply_Grid and Apply
  // use them. The multiplier has six decimals here against four in the entry field, which suits
  // the computed factors of a normalisation.
  mult.Fields.push_back(kit::Inside(1001, grid(Multiply_Grid, {column("Filename", kit::Cell_Kind::Text, 30),
                                                               column("Sel.", kit::Cell_Kind::Check, 4),
                                                               column("X-Shift", kit::Cell_Kind::Real, 10, "F10.4"),
                                                               column("Y-Multiplier", kit::Cell_Kind::Real, 12, "F12.6")})));
  mult.Fields.push_back(real(Multiply_Shift, "X-Shift"));
  mult.Fields.push_back(real(Multiply_Factor, "Y-Multiplier"));
  mult.Fields.push_back(real(Multiply_Norm_Value, "Normalize maxima to"));
  for (const auto& [id, caption] :
       {std::pair{Select_All_Button, "Selec. All"}, std::pair{Deselect_All_Button, "Deselec. All"},
        std::pair{Multiply_Set_Shift, "Set X-Shift"}, std::pair{Multiply_Set_Factor, "Set Y-Multiplier"},
        std::pair{Multiply_Normalize, "Set Y-Multipliers to normalize maxima to the given value"},
        std::pair{Multiply_Apply, "Apply"}, std::pair{Multiply_Save, "Save Shifts/Mult"}, std::pair{Multiply_Close, "Close"}})
    mult.Fields.push_back(kit::Field(id, Field_Kind::Push_Button, caption));
  out.push_back(mult);
  return out;
}

}  // namespace zv
