// xspace.cpp
// Conversions between X spaces, the wavelength and dtt editors, the admission of a new
// pattern and the X space menu with its legends.
#include "programs/zorvek/shell/xspace.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/menus.hpp"
#include "kit/resources.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// Converts loaded profiles between 2theta, TOF, d, Q and s, and decides whether a new pattern may
// join those on the plot. Convert_Profile does one step for points, reflection marks and excluded
// regions. Longer ways are chains of such steps, mostly through d. Chains run on copies that
// replace the originals when the whole chain has worked, so a failure leaves the abscissae as they
// were. The instrument constants are checked, and asked for if needed, before a chain leaves
// 2theta or TOF. Plot.xspace, the menus and the legends are set after the data.
constexpr double Two_Pi = 6.283185307179586;
constexpr char CR = '\r';

// The names read source first, then target. D_Q and D_S also serve for the way back, since 2 pi /
// x and 1 / x are their own inverses: d = 2 gives s = 0.5, and 0.5 gives 2 again.
enum class Map_Kind { Two_Theta_D, D_Two_Theta, TOF_D, D_TOF, D_Q, D_S, S_Q, Q_S };

// True for the maps that fall as their argument rises. These turn an ascending abscissa into a
// descending one, so the points must be reversed and the limits of a region swapped.
bool Reverses(Map_Kind k) {
  return k == Map_Kind::Two_Theta_D || k == Map_Kind::D_Two_Theta || k == Map_Kind::D_Q || k == Map_Kind::D_S;
}

/// Excluded regions with a limit at or below zero have no place in d (2theta and TOF).
bool Needs_Positive_Limits(Map_Kind k) { return k == Map_Kind::Two_Theta_D || k == Map_Kind::TOF_D; }

/// The mapped value of v, or nullopt when it has no finite value.
std::optional<float> Map_Value(Map_Kind k, float v, const orvl::Diffraction_Pattern_Type& pat) {
  // The two constants of the pattern: the first is the wavelength for angles or dtt1 for TOF, the
  // second is used here as dtt2. They must be set before a conversion that needs them.
  const float c1 = pat.conv_const[0];
  const float c2 = pat.conv_const[1];
  float r = 0.0f;
  switch (k) {
    // Bragg's law with half the angle, in degrees. For a wavelength of 1.54 and 2theta = 60 the
    // sine is 0.5 and d = 1.54.
    case Map_Kind::Two_Theta_D: r = c1 / (2.0f * orvl::Sin_Deg_sp(v * 0.5f)); break;
    case Map_Kind::D_Two_Theta: r = 2.0f * orvl::Asin_Deg_sp(c1 / (2.0f * v)); break;
    case Map_Kind::TOF_D: {
      const std::optional<float> d = TOF_To_D(v, c1, c2);
      if (!d) return std::nullopt;
      r = *d;
      break;
    }
    // The forward relation dtt1 * d + dtt2 * d * d. With dtt1 = 1000, dtt2 = 10 and d = 2 it gives
    // 2040, which TOF_To_D turns back into 2.
    case Map_Kind::D_TOF: r = v * (c1 + c2 * v); break;
    case Map_Kind::D_Q: r = static_cast<float>(Two_Pi / static_cast<double>(v)); break;
    case Map_Kind::D_S: r = 1.0f / v; break;
    case Map_Kind::S_Q: r = static_cast<float>(Two_Pi * static_cast<double>(v)); break;
    case Map_Kind::Q_S: r = static_cast<float>(static_cast<double>(v) / Two_Pi); break;
  }
  // Catches the divisions by zero of the cases above, such as d = 0 on the way to Q or s. The
  // caller decides whether the value is dropped, replaced or refused.
  if (!std::isfinite(r)) return std::nullopt;
  return r;
}

void Set_Limits(orvl::Diffraction_Pattern_Type& pat) {
  // The start values lie beyond any finite abscissa, so the first point replaces them. The
  // negative of max is used because numeric_limits::min is the smallest positive float. For an
  // empty array the minimum stays above the maximum.
  constexpr float big = std::numeric_limits<float>::max();
  pat.xmin = big;
  pat.xmax = -big;
  for (float v : pat.x) {
    pat.xmin = std::min(pat.xmin, v);
    pat.xmax = std::max(pat.xmax, v);
  }
  pat.ymin = big;
  pat.ymax = -big;
  for (float v : pat.y) {
    pat.ymin = std::min(pat.ymin, v);
    pat.ymax = std::max(pat.ymax, v);
  }
}

std::string Region_Message(int32_t number, const Profile_Info_Type& info) {
  return "The excluded region No. " + orvl::Fortran_Write("(i3)", number) + " of" + CR +
         orvl::Trim_Text(info.file_name) + " contains an invalid value." + CR + "This excluded region will be deleted";
}

Conversion_Report Convert_Profile(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info, Map_Kind kind) {
  Conversion_Report report;
  // A negative npts is raised to 0 before the cast, as it would otherwise become a huge unsigned
  // count. The count also never exceeds the abscissae present.
  const std::size_t n = std::min(pat.x.size(), static_cast<std::size_t>(std::max(pat.npts, 0)));
  // Works on a copy: Map_Value and the error text need the old abscissae, and an early return must
  // leave pat as it was.
  std::vector<float> x(pat.x.begin(), pat.x.end());
  // Points: from the last to the first; an angle that is not positive takes the d of the
  // point after it, and a last point without any d refuses the whole profile.
  for (std::size_t i = n; i-- > 0;) {
    // Zero and negative angles are sorted out before the mapping, because the sine of a negative
    // angle gives a finite but meaningless negative d.
    const bool angle_bad = kind == Map_Kind::Two_Theta_D && pat.x[i] <= 0.0f;
    const std::optional<float> m = angle_bad ? std::nullopt : Map_Value(kind, pat.x[i], pat);
    if (m) {
      x[i] = *m;
    } else if (kind == Map_Kind::Two_Theta_D && i + 1 < n) {
      // The downward loop has already converted point i + 1, so a run of bad angles at the start
      // takes one common value. Angles -0.1, 0 and 0.1 all get the d of 0.1.
      x[i] = x[i + 1];
    } else {
      // Reached by the last point in 2theta, and by any point in the other conversions, where no
      // neighbour stands in. Neither pat nor info has been changed yet.
      report.ok = false;
      report.error = "The abscissa " + orvl::Trim_Text(orvl::Fortran_Write("(g14.6)", pat.x[i])) + " of point " +
                     std::to_string(i + 1) + " of " + orvl::Trim_Text(info.file_name) +
                     " has no value in the new X space";
      return report;
    }
  }
  // Reflection marks without a place in the new space are dropped with their labels.
  Profile_Info_Type out = info;
  // The five lists run in parallel and are rebuilt together, so that a dropped mark can't shift
  // the labels or codes of those after it.
  out.refl_code.clear();
  out.refl_kindex.clear();
  out.refl_phase.clear();
  out.refl_position.clear();
  out.refl_label.clear();
  for (std::size_t r = 0; r < info.refl_position.size(); ++r) {
    const float v = info.refl_position[r];
    const std::optional<float> m =
        kind == Map_Kind::Two_Theta_D && v <= 0.0f ? std::nullopt : Map_Value(kind, v, pat);
    if (!m) continue;
    out.refl_position.push_back(*m);
    // The optional lists may be shorter than the positions. Entries are then missing at the tail
    // only, and the ones present keep their place beside their mark.
    if (r < info.refl_code.size()) out.refl_code.push_back(info.refl_code[r]);
    if (r < info.refl_kindex.size()) out.refl_kindex.push_back(info.refl_kindex[r]);
    if (r < info.refl_phase.size()) out.refl_phase.push_back(info.refl_phase[r]);
    if (r < info.refl_label.size()) out.refl_label.push_back(info.refl_label[r]);
  }
  out.n_reflections = static_cast<int32_t>(out.refl_position.size());
  // Excluded regions, from the last to the first; an invalid one is deleted.
  const bool rev = Reverses(kind);
  // Region numbers count from 1. Going downwards, a deletion moves up only regions already
  // handled, so none is skipped and the number in the message is still the one the region had
  // before.
  for (int32_t j = std::min(out.n_excluded, Max_Excluded); j >= 1; --j) {
    const std::size_t e = static_cast<std::size_t>(j - 1);
    const float lo = out.excl_min[e];
    const float hi = out.excl_max[e];
    std::optional<float> mlo, mhi;
    // If a limit fails this test, both mapped values stay empty and the region falls through to
    // the deletion below.
    if (!Needs_Positive_Limits(kind) || (lo > 0.0f && hi > 0.0f)) {
      mlo = Map_Value(kind, lo, pat);
      mhi = Map_Value(kind, hi, pat);
    }
    if (mlo && mhi) {
      // A falling map swaps the roles of the limits: for a region from 20 to 30 degrees, the d of
      // 30 is the smaller one and becomes the new minimum.
      out.excl_min[e] = rev ? *mhi : *mlo;
      out.excl_max[e] = rev ? *mlo : *mhi;
      continue;
    }
    report.dropped_regions.push_back(Region_Message(j, out));
    // Closes the gap by moving later regions up one slot and then clears the slot left over. With
    // three regions and the second invalid, the third becomes number 2 and slot 3 is zeroed.
    for (int32_t k = j; k < out.n_excluded; ++k) {
      out.excl_min[static_cast<std::size_t>(k - 1)] = out.excl_min[static_cast<std::size_t>(k)];
      out.excl_max[static_cast<std::size_t>(k - 1)] = out.excl_max[static_cast<std::size_t>(k)];
    }
    out.excl_min[static_cast<std::size_t>(out.n_excluded - 1)] = 0.0f;
    out.excl_max[static_cast<std::size_t>(out.n_excluded - 1)] = 0.0f;
    --out.n_excluded;
  }
  // From here on nothing can refuse the profile, so the results are written back.
  pat.x = std::move(x);
  info = std::move(out);
  // Must follow the assignment of the new abscissae, so that x is turned round together with the
  // intensities. A chain from 2theta over d to Q reverses twice and ends in the original order.
  if (rev) Reverse_Pattern_Points(pat);
  Set_Limits(pat);
  return report;
}

/// One step of a conversion chain.
using Step = Conversion_Report (*)(orvl::Diffraction_Pattern_Type&, Profile_Info_Type&);

/// The steps of `chain` on one profile; false with the reason at the first that fails.
bool Apply_Chain(orvl::Diffraction_Pattern_Type& p, Profile_Info_Type& i, const std::vector<Step>& chain,
                 std::vector<std::string>& notes, std::string& errmess) {
  for (Step step : chain) {
    // The step works directly on p and i. After a failure these may be converted halfway, which is
    // why the callers pass copies and throw them away.
    Conversion_Report r = step(p, i);
    if (!r.ok) {
      errmess = r.error;
      return false;
    }
    notes.insert(notes.end(), r.dropped_regions.begin(), r.dropped_regions.end());
  }
  return true;
}

/// Runs `chain` on copies of profiles 1..N; only when every profile converts are the
/// copies kept, and then the dropped regions are reported one box each.
bool Run_Chain(Zorvek_Type& z, const std::vector<Step>& chain, std::string& errmess) {
  Profile_Store_Type& s = z.Store;
  // Collects the results of all profiles first. If the third of three fails, the first two are
  // still in their old space and the plot doesn't mix spaces.
  std::vector<orvl::Diffraction_Pattern_Type> pats;
  std::vector<Profile_Info_Type> infos;
  std::vector<std::string> notes;
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    orvl::Diffraction_Pattern_Type p = Slot_Pattern(s, k);
    Profile_Info_Type i = Slot_Info(s, k);
    if (!Apply_Chain(p, i, chain, notes, errmess)) return false;
    pats.push_back(std::move(p));
    infos.push_back(std::move(i));
  }
  // Slots count from 1 and the vectors from 0. With no profile loaded both loops are skipped and
  // the result is true.
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    Slot_Pattern(s, k) = std::move(pats[static_cast<std::size_t>(k - 1)]);
    Slot_Info(s, k) = std::move(infos[static_cast<std::size_t>(k - 1)]);
  }
  // Comes after the store has been updated, so a message about a deleted region is shown only when
  // the deletion has taken effect.
  for (const std::string& note : notes) Error_Message(note);
  return true;
}

/// The chain of one pattern, on a copy; the pattern changes only when every step works.
bool Run_Chain_One(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info, const std::vector<Step>& chain,
                   std::string& errmess) {
  orvl::Diffraction_Pattern_Type p = pat;
  Profile_Info_Type i = info;
  std::vector<std::string> notes;
  if (!Apply_Chain(p, i, chain, notes, errmess)) return false;
  pat = std::move(p);
  info = std::move(i);
  // As in Run_Chain, the messages wait until the pattern has been replaced. A chain that fails
  // shows none of them.
  for (const std::string& note : notes) Error_Message(note);
  return true;
}

/// The first instrument constant (lambda1 or dtt1) must be positive.
void Check_First_Constant(const orvl::Diffraction_Pattern_Type& pat, const std::string& what,
                          const std::string& file_name, bool& err, std::string& errmess) {
  // Written as a negated comparison so that a constant that is not a number is refused as well.
  // When the constant is good, errmess keeps whatever it held.
  err = !(pat.conv_const[0] > 0.0f);
  if (err) errmess = what + orvl::Trim_Text(file_name) + CR + "Operation cancelled.";
}

// --- Dialogs of the instrument constants --------------------------------------------

struct Constants_Dialog {
  int32_t dialog, grid;
  int32_t field1, field2;  // 0 when absent
  std::string format1, format2;
};

const Constants_Dialog& Lambda_Dialog() {
  // There is one entry field, for the first constant. The 0 for the second also keeps "set all"
  // from touching column 3 of the grid.
  static const Constants_Dialog d{Dialog_Convert_Lambda, Convert_Lambda_Grid, Convert_Lambda_Value, 0, "F12.4", ""};
  return d;
}

const Constants_Dialog& Dtt_Dialog() {
  static const Constants_Dialog d{Dialog_Convert_Dtt, Convert_Dtt_Grid, Convert_Dtt1, Convert_Dtt2, "F8.2", "F8.4"};
  return d;
}

/// Shows the grid of every profile's two constants; true after OK, with the grid's values
/// stored into elements 1 and 2 of every profile's constants.
bool Run_Constants_Dialog(Zorvek_Type& z, const Constants_Dialog& d) {
  Profile_Store_Type& s = z.Store;
  kit::Load_Dialog(d.dialog);
  // One row per loaded profile.
  kit::Set_Grid_Rows(d.grid, std::max(s.N_Profiles, 1));
  // Grid rows and profile slots use the same numbers from 1, so row k belongs to slot k here, in
  // the button handler and when the values are read back.
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(s, k);
    kit::Put_Cell_Text(d.grid, 1, k, orvl::Trim_Text(Slot_Info(s, k).file_name));
    kit::Put_Cell_Real(d.grid, 2, k, p.conv_const[0]);
    kit::Put_Cell_Real(d.grid, 3, k, p.conv_const[1]);
  }
  kit::Put_Real(d.field1, 0.0, d.format1);
  if (d.field2) kit::Put_Real(d.field2, 0.0, d.format2);
  const int32_t result = kit::Show_Modal(d.dialog, [&](const kit::Message_Type& m) {
    // The button copies the entry fields into the rows of the grid and changes no profile. The
    // profiles are written after OK, so cancelling also discards what the button did.
    if (m.Kind == kit::Message_Kind::Push_Button && m.Value == Convert_Set_All) {
      double v1 = 0.0, v2 = 0.0;
      kit::Get_Real(d.field1, v1);
      if (d.field2) kit::Get_Real(d.field2, v2);
      for (int32_t k = 1; k <= s.N_Profiles; ++k) {
        kit::Put_Cell_Real(d.grid, 2, k, v1);
        if (d.field2) kit::Put_Cell_Real(d.grid, 3, k, v2);
      }
    }
    return false;
  });
  const bool ok = result == kit::Id_Ok;
  if (ok)
    for (int32_t k = 1; k <= s.N_Profiles; ++k) {
      double v1 = 0.0, v2 = 0.0;
      // The cells have to be read before the dialog is unloaded. The values are stored without a
      // test, so the caller checks their sign.
      kit::Get_Cell_Real(d.grid, 2, k, v1);
      kit::Get_Cell_Real(d.grid, 3, k, v2);
      Slot_Pattern(s, k).conv_const[0] = static_cast<float>(v1);
      Slot_Pattern(s, k).conv_const[1] = static_cast<float>(v2);
    }
  kit::Unload_Dialog(d.dialog);
  return ok;
}

// Looks for a first constant at or below zero and opens the editor only if it finds one. The
// editor then shows all profiles, not just the bad ones.
void Check_All(Zorvek_Type& z, const Constants_Dialog& d, const std::string& invalid, bool& err,
               std::string& errmess) {
  Profile_Store_Type& s = z.Store;
  err = false;
  for (int32_t k = 1; k <= s.N_Profiles; ++k)
    if (Slot_Pattern(s, k).conv_const[0] <= 0.0f) {
      err = true;
      break;
    }
  if (!err) return;
  // Leaving the dialog without OK stops the conversion, and the constants stay as they were.
  if (!Run_Constants_Dialog(z, d)) {
    err = true;
    errmess = "Conversion of xspace cancelled";
    return;
  }
  // The heading is written before the second look, so errmess may hold text although err ends up
  // false. Callers must go by err. Each file that still has a bad constant adds its name on a line
  // of its own.
  errmess = invalid + CR;
  err = false;
  for (int32_t k = 1; k <= s.N_Profiles; ++k)
    if (Slot_Pattern(s, k).conv_const[0] <= 0.0f) {
      err = true;
      errmess += orvl::Trim_Text(Slot_Info(s, k).file_name) + CR;
    }
}

// The comparison is exact, including case and the full stops of "r.l.u.", so the callers trim the
// text first.
bool Is_General_Abscissa(const std::string& v) {
  for (const char* g : {"Lambda", "Energy", "Temperature", "Frequency", "Time", "Distance", "r.l.u."})
    if (v == g) return true;
  return false;
}

std::string Two_Lines(const std::string& a, const std::string& b) { return a + CR + b; }

/// Dialog 124 or 134: the constants of one pattern before it is converted.
bool Ask_Pattern_Constants(orvl::Diffraction_Pattern_Type& pat, const std::string& file_name, bool dtt) {
  const int32_t dialog = dtt ? Dialog_Set_Dtt : Dialog_Set_Lambda;
  // The dialog shows the constants the pattern came with, and the fields are read before it is
  // unloaded. A constant is replaced only when its field could be read.
  kit::Load_Dialog(dialog);
  kit::Put_Text(Set_File_Name, orvl::Trim_Text(file_name));
  kit::Set_Field_State(Set_File_Name, kit::Field_State::Read_Only);
  if (dtt) {
    kit::Put_Real(Set_Dtt1, pat.conv_const[0]);
    kit::Put_Real(Set_Dtt2, pat.conv_const[1]);
  } else {
    kit::Put_Real(Set_Lambda_Value, pat.conv_const[0]);
  }
  const int32_t result = kit::Show_Modal(dialog);
  double v1 = 0.0, v2 = 0.0;
  if (dtt) {
    if (kit::Get_Real(Set_Dtt1, v1)) pat.conv_const[0] = static_cast<float>(v1);
    if (kit::Get_Real(Set_Dtt2, v2)) pat.conv_const[1] = static_cast<float>(v2);
  } else if (kit::Get_Real(Set_Lambda_Value, v1)) {
    pat.conv_const[0] = static_cast<float>(v1);
  }
  kit::Unload_Dialog(dialog);
  return result == kit::Id_Ok;
}

/// The wavelength (dtt) step and the conversions of a pattern joining d, Q or s.
void Join_Reciprocal_Space(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info, bool tof,
                           const std::vector<Step>& chain, bool& err, std::string& errmess) {
  // Turns the two checks, which report through an error flag, into one yes or no for the kind of
  // file at hand. A failed check also leaves its text in errmess.
  auto check = [&]() {
    bool e = true;
    if (tof)
      Check_Dtt1_Positive(pat, info.file_name, e, errmess);
    else
      Check_Lambda_Positive(pat, info.file_name, e, errmess);
    return !e;
  };
  if (!check()) {
    // The user gets one chance to correct the constants. If they are still not positive, the
    // second check has set errmess and the function returns.
    if (!Ask_Pattern_Constants(pat, info.file_name, tof)) {
      errmess = "Load profile cancelled";
      return;
    }
    if (!check()) return;
  }
  // The caller enters with err set to true, and this is the one place that clears it. The other
  // ways out therefore count as refusals.
  if (Run_Chain_One(pat, info, chain, errmess)) err = false;
}

}  // namespace

std::optional<float> TOF_To_D(float t, float dtt1, float dtt2) {
  // With a negligible quadratic term the relation is a straight line. This test also avoids a
  // division by a vanishing c further down.
  if (std::fabs(dtt2) <= 1.0e-6f) return t / dtt1;
  // With u = dtt1 * d the relation becomes t = u + c * u * u. For dtt1 = 1000 and dtt2 = 10, c is
  // 1e-5. A c as small as 1e-6 is treated as a straight line too.
  const float c = dtt2 / (dtt1 * dtt1);
  if (std::fabs(c) <= 1.0e-6f) return t / dtt1;
  const float disc = 1.0f + 4.0f * c * t;
  // A negative value means that no real d belongs to this time, which can happen when dtt2 is
  // negative. The negated test also catches a value that is not a number.
  if (!(disc >= 0.0f)) return std::nullopt;
  const float sq = std::sqrt(disc);
  float rp = (-1.0f + sq) / (2.0f * c);
  float rm = (-1.0f - sq) / (2.0f * c);
  // The root of smaller magnitude from the product of the roots, -t/c, without cancellation.
  if (std::fabs(rp) >= std::fabs(rm))
    rm = (-t / c) / rp;
  else
    rp = (-t / c) / rm;
  // For t = 2040 and c = 1e-5 the square root is 1.04 and the roots are 2000 and -102000. The
  // positive one gives d = 2. If c is negative, both roots are positive for a positive t and rp is
  // the smaller, the one that tends to t as c vanishes.
  const float u = rp > 0.0f ? rp : rm;
  return u / dtt1;
}

void Reverse_Pattern_Points(orvl::Diffraction_Pattern_Type& pat) {
  const std::size_t n = static_cast<std::size_t>(std::max(pat.npts, 0));
  auto rev = [n](auto& v) {
    // Each array is reversed over the valid points only. One that is empty or shorter than npts is
    // limited to its own length, so the iterator can't run past its end.
    const std::size_t m = std::min(n, v.size());
    std::reverse(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m));
  };
  // Arrays with one entry per point must be turned round together, or an intensity would end up
  // beside the wrong abscissa. A new array of this kind has to be added to the list.
  rev(pat.x);
  rev(pat.y);
  rev(pat.sigma);
  rev(pat.ycalc);
  rev(pat.bgr);
  rev(pat.point_status);
  rev(pat.n_contrib);
}

// This and the wrappers after it fix the kind of map and share one signature, so that they can be
// stored as steps of a chain.
Conversion_Report Convert_2Theta_D(orvl::Diffraction_Pattern_Type& p, Profile_Info_Type& i) {
  return Convert_Profile(p, i, Map_Kind::Two_Theta_D);
}
Conversion_Report Convert_D_2Theta(orvl::Diffraction_Pattern_Type& p, Profile_Info_Type& i) {
  return Convert_Profile(p, i, Map_Kind::D_Two_Theta);
}
Conversion_Report Convert_TOF_D(orvl::Diffraction_Pattern_Type& p, Profile_Info_Type& i) {
  return Convert_Profile(p, i, Map_Kind::TOF_D);
}
Conversion_Report Convert_D_TOF(orvl::Diffraction_Pattern_Type& p, Profile_Info_Type& i) {
  return Convert_Profile(p, i, Map_Kind::D_TOF);
}
Conversion_Report Convert_D_Q(orvl::Diffraction_Pattern_Type& p, Profile_Info_Type& i) {
  return Convert_Profile(p, i, Map_Kind::D_Q);
}
Conversion_Report Convert_D_S(orvl::Diffraction_Pattern_Type& p, Profile_Info_Type& i) {
  return Convert_Profile(p, i, Map_Kind::D_S);
}
Conversion_Report Convert_S_Q(orvl::Diffraction_Pattern_Type& p, Profile_Info_Type& i) {
  return Convert_Profile(p, i, Map_Kind::S_Q);
}
Conversion_Report Convert_Q_S(orvl::Diffraction_Pattern_Type& p, Profile_Info_Type& i) {
  return Convert_Profile(p, i, Map_Kind::Q_S);
}

void Check_Lambda_All(Zorvek_Type& z, bool& err, std::string& errmess) {
  Check_All(z, Lambda_Dialog(), "Invalid value of wavelength found in:", err, errmess);
}

void Check_Dtt_All(Zorvek_Type& z, bool& err, std::string& errmess) {
  Check_All(z, Dtt_Dialog(), "Invalid values of ddt1/dtt2 found for:", err, errmess);
}

void Edit_Wavelengths(Zorvek_Type& z, bool& err) { err = !Run_Constants_Dialog(z, Lambda_Dialog()); }

void Edit_Dtt(Zorvek_Type& z, bool& err) { err = !Run_Constants_Dialog(z, Dtt_Dialog()); }

void Convert_XSpace(Zorvek_Type& z, const std::string& target_text, bool& err, std::string& errmess) {
  // Set first, so that each early return below reports a failure. Only the last line clears it.
  err = true;
  const std::string target = orvl::Trim_Text(target_text);
  const std::string present = orvl::Trim_Text(z.Plot.xspace);
  if (target == present) {
    errmess = "Same xspace...";
    return;
  }
  if ((target == "2theta" || target == "TOF") && z.Plot.diff_scat_var) {
    errmess = Two_Lines("Profiles with diferent scat_var were loaded.",
                        "Unable to converter xspace to scar_var of origin.");
    return;
  }
  const bool known = present == "2theta" || present == "TOF" || present == "d-space" || present == "q-space" ||
                     present == "s-space";
  // Filled with one or two steps, using d as the meeting point. From s to 2theta, for example, it
  // holds Convert_D_S and then Convert_D_2Theta.
  std::vector<Step> chain;
  bool check_lambda = false, check_dtt = false;
  if (target != "2theta" && target != "TOF" && target != "d-space" && target != "q-space" && target != "s-space") {
    errmess = "Unknown Xspace target";
    return;
  }
  if (present == "mono") {
    errmess = target == "s-space" ? "Conversion not posible" : "Conversion not possible";
    return;
  }
  if (!known) {
    errmess = (target == "q-space" ? "Zorvek in unknown xspace  : " : "Zorvek in unknown xspace : ") + present;
    return;
  }
  if (target == "2theta" || target == "TOF") {
    if (present == "TOF" && target == "2theta") {
      errmess = "Fault in Zorvek: Impossible to convert TOF -> 2theta";
      return;
    }
    if (present == "2theta" && target == "TOF") {
      errmess = "Fault in Zorvek: Impossible to convert 2theta -> TOF";
      return;
    }
    // These steps lead back to d, although their names read the other way, because the reciprocal
    // is its own inverse. Q = 3.1416 gives d = 2.
    if (present == "q-space") chain.push_back(Convert_D_Q);
    if (present == "s-space") chain.push_back(Convert_D_S);
    chain.push_back(target == "2theta" ? Convert_D_2Theta : Convert_D_TOF);
  } else {
    if (present == "2theta") {
      // The constants are checked only when the chain starts from 2theta or TOF. The opposite
      // direction uses them as they stand.
      check_lambda = true;
      chain.push_back(Convert_2Theta_D);
    } else if (present == "TOF") {
      check_dtt = true;
      chain.push_back(Convert_TOF_D);
    }
    if (target == "d-space") {
      if (present == "q-space") chain.push_back(Convert_D_Q);
      if (present == "s-space") chain.push_back(Convert_D_S);
    } else if (target == "q-space") {
      // Between s and Q there is a direct step, a factor of 2 pi, which doesn't reverse the
      // points. From d, or after the step to d above, the reciprocal is taken instead.
      chain.push_back(present == "s-space" ? Convert_S_Q : Convert_D_Q);
    } else {  // s-space
      chain.push_back(present == "q-space" ? Convert_Q_S : Convert_D_S);
    }
  }
  if (check_lambda || check_dtt) {
    bool e = false;
    // A message of its own is needed, as Check_All may leave text in it even when the constants
    // turn out to be good.
    std::string m;
    if (check_lambda)
      Check_Lambda_All(z, e, m);
    else
      Check_Dtt_All(z, e, m);
    if (e) {
      errmess = m;
      return;
    }
  }
  if (!Run_Chain(z, chain, errmess)) return;
  // Must come after the chain has succeeded: it stores the new space in Plot.xspace, which has to
  // agree with the abscissae in the store.
  Set_XSpace_Menus(z, target);
  err = false;
}

void Check_Lambda_Positive(const orvl::Diffraction_Pattern_Type& pat, const std::string& file_name, bool& err,
                           std::string& errmess) {
  Check_First_Constant(pat, "lambda<=0 - Value incorrect for ", file_name, err, errmess);
}

void Check_Dtt1_Positive(const orvl::Diffraction_Pattern_Type& pat, const std::string& file_name, bool& err,
                         std::string& errmess) {
  Check_First_Constant(pat, "vtt1 <= 0 - Value incorrect for ", file_name, err, errmess);
}

void Check_XSpace_Compatibility(Zorvek_Type& z, orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info,
                                bool& err, std::string& errmess) {
  // A refusal is the default. The cases below clear it through accept or, for a pattern that has
  // to be converted, through Join_Reciprocal_Space.
  err = true;
  const std::string v = orvl::Trim_Text(pat.scat_var);
  const std::string present = orvl::Trim_Text(z.Plot.xspace);
  auto accept = [&]() {
    err = false;
    errmess = "noerror";
  };
  const bool known_file = v == "2theta" || v == "TOF" || v == "mono" || Is_General_Abscissa(v);
  // With "----" no space has been chosen yet, so the incoming file decides it. No conversion is
  // needed, whatever the variable.
  if (present == "----") {
    if (v == "2theta" || v == "TOF" || v == "mono") {
      Set_XSpace_Menus(z, v);
      accept();
    } else if (Is_General_Abscissa(v)) {
      // The general variables take their axis legends from the pattern where it has any, while the
      // three cases above use the fixed ones.
      Set_XSpace_Menus_From(z, v, pat);
      accept();
    } else {
      errmess = "Unknown scattering variable: " + v;
    }
    return;
  }
  if (!known_file) {
    // Affects only the wording: the file is refused in both cases, and the message names either
    // its variable or the space of the program as the unknown one.
    const bool known_space = present == "2theta" || present == "TOF" || present == "mono" || present == "d-space" ||
                             present == "q-space" || present == "s-space" || Is_General_Abscissa(present);
    errmess = known_space ? "Unknown scattering variable: " + v : "Zorvek in unknown X-space ";
    return;
  }
  const std::string merge_vars = "It is not possible to merge different scattering variables";
  const std::string merge_spaces = "It is not possible to merge different x-spaces";
  const std::string no_conv = "conversion of xspace is not permitted";
  const bool general = Is_General_Abscissa(v);
  if (present == "2theta" || present == "TOF") {
    const bool tth = present == "2theta";
    // In 2theta and TOF a pattern is accepted only in the very same variable. The other branches
    // differ just in the text of the refusal.
    if (v == present) {
      accept();
    } else if (v == "2theta" || v == "TOF") {
      errmess = tth ? Two_Lines("Present space: 2theta, file in TOF,", merge_vars + " ")
                    : Two_Lines("Present space: TOF, file in 2theta,", merge_vars);
    } else if (v == "mono") {
      errmess = Two_Lines("Present Space: " + present + ", file type Integrated Intensity,", no_conv);
    } else {
      errmess = Two_Lines("Present Space: " + present + ", file type: General Abcisa,", merge_spaces);
    }
    return;
  }
  // No branch here accepts: once the plot is in "mono", a further pattern is refused, even one of
  // the same type.
  if (present == "mono") {
    if (v == "2theta" || v == "TOF")
      errmess = Two_Lines("Present space: Integrated Intensity, file in " + v + ",", no_conv);
    else if (v == "mono")
      errmess = Two_Lines("Present space: Integrated Intensity, file type Integrated Intensity,",
                          "only one profile of type Integrated Intensity can be plotted at same time");
    else
      errmess = Two_Lines("Present Space: Integrated Intensity, file type: General Abcisa,", merge_spaces);
    return;
  }
  if (present == "d-space" || present == "q-space" || present == "s-space") {
    if (v == "2theta" || v == "TOF") {
      const bool tof = v == "TOF";
      // In d, Q or s both 2theta and TOF files can join, since both can be brought to d. A TOF
      // file joining a plot in Q gets Convert_TOF_D and then Convert_D_Q.
      std::vector<Step> chain{tof ? Convert_TOF_D : Convert_2Theta_D};
      if (present == "q-space") chain.push_back(Convert_D_Q);
      if (present == "s-space") chain.push_back(Convert_D_S);
      Join_Reciprocal_Space(pat, info, tof, chain, err, errmess);
    } else if (v == "mono") {
      if (present == "d-space")
        errmess = Two_Lines("Present space: d-spacing, file type Integrated Intensity,",
                            "only a single Integrated Intensity type is allowed at the same time");
      else if (present == "q-space")
        errmess = Two_Lines("Present Space: q-space, file type Integrated Intensity ,",
                            "only one profile of type Integrated Intensity is allowed at same time");
      else
        errmess = Two_Lines("Present Space: s-space, file type Integrated Intensity,",
                            "only one Integrated Intensity pattern is allowed at the same time");
    } else {
      const std::string name = present == "d-space" ? "d-spacing" : present;
      errmess = Two_Lines("Present Space: " + name + ", file type: General Abcisa,", merge_spaces);
    }
    return;
  }
  if (Is_General_Abscissa(present)) {
    // General variables are never converted, so the names have to be equal.
    if (v == present) {
      accept();
      return;
    }
    std::string first;
    if (v == "2theta") first = "Present space: " + present + ", file in 2Theta,";
    else if (v == "TOF") first = "Present space: " + present + ", file in TOF,";
    else if (v == "mono") first = "Present Space: " + present + ", file type Integrated Intensity ";
    else if (general) first = "Present Space: " + present + ", file type General Abcisa ";
    errmess = Two_Lines(first, merge_spaces);
    return;
  }
  errmess = "Zorvek in unknown X-space ";
}

void Set_XSpace_Menus(Zorvek_Type& z, const std::string& space_text, const std::string* kind,
                      const std::string* x_text, const std::string* y_text) {
  Plot_State_Type& p = z.Plot;
  const std::string space = orvl::Trim_Text(space_text);
  // The name is stored before it is examined, so even a space with no case below becomes the
  // present one. It is cut to 20 characters.
  p.xspace = space.substr(0, 20);
  // All ticks and enabled entries are cleared first, and each case then switches on only what
  // applies to it. Nothing is left over from the space before.
  kit::Check_Item(40042, false);
  kit::Check_Item(40043, false);
  for (int32_t c : {40017, 40089, 40081}) {
    kit::Grey_Item(c, true);
    kit::Check_Item(c, false);
  }
  kit::Grey_Item(40087, true);
  kit::Grey_Item(40088, true);
  const std::string mu = "\xC2\xB5";        // UTF-8, as the kit draws texts
  const std::string angstrom = "\xC3\x85";
  const std::string intensity = "Intensity (arb. units)";
  auto enable = [](std::initializer_list<int32_t> commands) {
    for (int32_t c : commands) kit::Grey_Item(c, false);
  };
  std::string xl, yl;
  // Stays 0 for spaces without a menu entry of their own, such as "mono" and the general
  // variables, and then no item is ticked.
  int32_t tick = 0;
  bool reciprocal_row = true;  // the first six rows take no y text
  if (space == "2theta") {
    tick = 40042;
    enable({40087, 40017, 40089, 40081});
    xl = "2theta (deg)";
    yl = intensity;
  } else if (space == "TOF") {
    tick = 40043;
    enable({40088, 40017, 40089, 40081});
    xl = "TOF (" + mu + "sec)";
    yl = intensity;
  } else if (space == "mono") {
    xl = "sin(theta)/lambda";
    yl = "Fcalc. - Fobs.";
  } else if (space == "d-space" || space == "q-space" || space == "s-space") {
    tick = space == "d-space" ? 40017 : space == "q-space" ? 40089 : 40081;
    // The entry of the present space stays enabled along with the two others. Choosing it again is
    // answered by the "Same xspace" refusal in Convert_XSpace.
    enable({40017, 40089, 40081});
    xl = space == "d-space" ? "d-spacing (" + angstrom + ")"
         : space == "q-space" ? "Q (" + angstrom + "-1)"
                              : "s (" + angstrom + "-1)";
    yl = intensity;
  } else if (Is_General_Abscissa(space)) {
    reciprocal_row = false;
    xl = space == "Distance" ? "Distance(R) (Angstroms)" : space;
    if (space == "Lambda") yl = "F(Lambda)";
    else if (space == "Energy") yl = "F(Energy).";
    else if (space == "Frequency") yl = "F(Frequency)";
    else if (space == "Temperature") yl = "F(Temperature)";
    else if (space == "Time") yl = "F(time)";
    else if (space == "r.l.u.") yl = intensity;
    else yl = kind ? "G(R) x 1000" : "G(R)";
  } else {
    return;  // any other space: menus reset, legends unchanged
  }
  if (tick) kit::Check_Item(tick, true);
  // A given x text replaces the legend in each of the known spaces, while a given y text counts
  // for the general variables only.
  if (x_text) xl = orvl::Trim_Text(*x_text);
  if (y_text && !reciprocal_row) yl = orvl::Trim_Text(*y_text);
  p.xlegend = xl.substr(0, 40);
  p.ylegend = yl.substr(0, 40);
}

void Set_XSpace_Menus_From(Zorvek_Type& z, const std::string& space, const orvl::Diffraction_Pattern_Type& pat,
                           const std::string* kind) {
  const bool x = orvl::Len_Trim(pat.legend_x) > 0;
  const bool y = orvl::Len_Trim(pat.legend_y) > 0;
  // The pattern's y legend is used only together with an x legend. If it stands alone, both
  // default legends are taken.
  if (x && y)
    Set_XSpace_Menus(z, space, kind, &pat.legend_x, &pat.legend_y);
  else if (x)
    Set_XSpace_Menus(z, space, kind, &pat.legend_x);
  else
    Set_XSpace_Menus(z, space, kind);
}

}  // namespace zv
