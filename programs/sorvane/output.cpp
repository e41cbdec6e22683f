// output.cpp
// The .int file of a run in the layout its settings select (unmerged, powder simulation,
// plain, star of k, domain-averaged), its part of the .rej file, and the order of the stages
// that follow the listing head.
#include <cmath>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorvane/sorvane.hpp"

namespace sorvane {

namespace {

std::string Lambda_Line(const Sorvane_Run_Type& run, const char* tail) {
  return orvl::Fortran_Write("(f9.5,a)", run.Settings.Wave, tail);
}

void Title_Line(Sorvane_Run_Type& run) { Int_Line(run, orvl::Pad_Text(run.Settings.Title, Title_Length)); }

/// The layout-7 record format with a text item for the comment.
std::string Layout7_Format(const Sorvane_Run_Type& run) {
  std::string f = orvl::Trim_Text(run.Record_Format);
  // Takes off the closing parenthesis so that the text item goes inside the format: "(3i4,2f8.2)"
  // becomes "(3i4,2f8.2,a)". The callers ask for this string whatever the layout, so Record_Format
  // may be empty, and pop_back on an empty string is undefined.
  if (!f.empty()) f.pop_back();
  return (f + ",a)").substr(0, 50);
}

/// A value that is not finite does not fit any field: its field is filled with asterisks.
std::string Real_Field(float value, int width, int decimals) {
  if (!std::isfinite(value)) return std::string(width, '*');
  return orvl::Fortran_Write("(f" + std::to_string(width) + "." + std::to_string(decimals) + ")", value);
}

// Works straight from the store, one line per record in the order read, because layout 10 is
// neither sorted nor merged. Its changes to Intens and Sigma stay in the store.
void Write_Unmerged(Sorvane_Run_Type& run) {
  Reflection_Store_Type& st = run.Reflection_Store;
  Title_Line(run);
  Int_Line(run, "(3i4,2F14.4,i5,4f8.2)");
  Int_Line(run, Lambda_Line(run, "   0   1"));
  int32_t forbidden = 0;
  for (int32_t d = 0; d < st.N; ++d) {
    std::string comment(20, ' ');
    // A negative domain code becomes an intensity of -1 with sigma 1, and the code is then written
    // without its sign: a record with code -2 shows -1, 1 and 2.
    if (st.Domain_Code[d] < 0) {
      st.Intens[d] = -1.0f;
      st.Sigma[d] = 1.0f;
    }
    const int32_t code = std::abs(st.Domain_Code[d]);
    // An absent reflection is counted and listed in the .rej file, and its line still goes to the
    // .int file. The comment is cut to 20 characters, "  <-  Forbidden refl", the width of the
    // blank one.
    if (orvl::Is_Hkl_Absent(st.Ih[d], run.SpG)) {
      ++forbidden;
      comment = std::string("  <-  Forbidden reflection").substr(0, 20);
      Rej_Line(run, orvl::Fortran_Write("(3i4,2f12.3,i5,f8.2,a)", st.Ih[d], st.Intens[d], st.Sigma[d], code,
                                        st.Ang[d][0], comment));
    }
    Int_Line(run, orvl::Fortran_Write("(3i4,2f14.4,i5,4f8.2,a)", st.Ih[d], st.Intens[d], st.Sigma[d], code,
                                      st.Ang[d][0], 0.0f, 0.0f, 0.0f, comment));
  }
  const std::string lines[] = {
      "", orvl::Fortran_Write("(a,i10)", " => Number of reflections read               : ", st.N),
      orvl::Fortran_Write("(a,i10)", " => Number of rejected (absences) reflections: ", forbidden),
      " => No averaging/merging reflections for HKL_TYPE=10 (HKLF5 Shelx) "};
  for (const auto& l : lines) Screen_Line(run, l);
  for (const auto& l : lines) Out_Line(run, l);
}

void Write_Powder(Sorvane_Run_Type& run) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  Title_Line(run);
  Int_Line(run, "Intensities to be read from Kestrane JBT=-3, IRF=2");
  for (const Group_Type& g : run.Group_List) {
    // Ini counts from 1, so the first reflection of the group is at Ini - 1 in the store.
    const orvl::Hkl_Vector h = orvl::Hkl_To_Asu(Nearest_Indices(st.Hr[g.Ini - 1]), run.SpG);
    const int32_t m = orvl::Hkl_Multiplicity(h, run.SpG, run.Settings.Friedel_Law);
    // F is the square root of the merged intensity and its sigma is sigma(I) / (2F): 400 with
    // sigma 8 gives 20 and 0.2. A negative intensity makes both NaN and a zero one makes sf
    // non-finite, which Real_Field shows as asterisks.
    const float f = std::sqrt(g.Inten);
    const float sf = g.Sig * 0.5f / f;
    Int_Line(run, orvl::Fortran_Write("(3i4,i6)", h, m) + Real_Field(f, 14, 4) + Real_Field(sf, 14, 4));
  }
}

void Write_Plain(Sorvane_Run_Type& run) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  const int32_t layout = run.Settings.Hkl_T;
  const std::string format7 = Layout7_Format(run);
  if (layout == 8) {
    Title_Line(run);
    Int_Line(run, "(3i4,2f10.6,i5,f8.5,3f8.2,a)");
    Int_Line(run, "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat  Ext  read_strf");
    Int_Line(run, Lambda_Line(run, "    2       0      0.9400    0.9400    0      0       0"));
  } else if (layout != 7) {
    Title_Line(run);
    Int_Line(run, "(3i4,2F14.4,i5,4f8.2)");
    Int_Line(run, Lambda_Line(run, "   0   0"));
  }
  int32_t zero_vectors = 0;
  for (const Group_Type& g : run.Group_List) {
    const int32_t d = g.Ini - 1;
    const auto h = Nearest_Indices(st.Hr[d]);
    const std::string comment = Dubious_Text[g.Dubious];
    if (layout == 7) {
      Int_Line(run, orvl::Fortran_Write(format7, h, g.Inten, g.Sig, st.Cod[d], st.Lambda[d], st.Twotheta[d],
                                        st.Absorpt[d], st.Tbar[d], comment));
    } else if (layout == 8) {
      // Layout 8 stores its angles as two-theta, omega, nu, gamma, hence elements 3, 1, 2 for
      // gamma, omega, nu.
      const Vec3 q = Normal_Beam_Q(run.Settings.Wave, st.Ang[d][3], st.Ang[d][1], st.Ang[d][2]);
      const float q2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
      // A zero scattering vector has no direction: its q is written as 0.
      float factor = 0.0f;
      // The squared sine of the angle between q and the z axis: q = (0.3, 0, 0.4) gives 1 - 0.16 /
      // 0.25 = 0.36.
      if (q2 > 0.0f) factor = 1.0f - q[2] * q[2] / q2;
      else ++zero_vectors;
      // An f10.6 field has three characters before the point, so 1000 does not fit. The check
      // stops the run on such a value, and d lets the message name the input line.
      Check_Output_Field(run, "intensity", g.Inten, {10, 6}, d);
      Check_Output_Field(run, "sigma", g.Sig, {10, 6}, d);
      Int_Line(run, orvl::Fortran_Write("(3i4,2f10.6,i5,f8.5,3f8.2,a)", h, g.Inten, g.Sig, 1, factor, 0.0f, 0.0f,
                                        0.0f, comment));
    } else {
      const orvl::Hkl_Vector ha = orvl::Hkl_To_Asu(h, run.SpG);
      Int_Line(run, orvl::Fortran_Write("(3i4,2f14.4,i5,4f8.2,a)", ha, g.Inten, g.Sig, 1, st.Ang[d], comment));
    }
  }
  if (zero_vectors > 0)
    Screen_Line(run, orvl::Fortran_Write("(a,i8,a)", " => Warning:", zero_vectors,
                                         " reflection(s) with a zero scattering vector written with q = 0"));
}

void Kvector_Lines(Sorvane_Run_Type& run, int32_t count, const std::string& text, const std::vector<Vec3>& k) {
  Int_Line(run, orvl::Fortran_Write("(i6,a)", count, text));
  for (int32_t i = 0; i < count; ++i) Int_Line(run, orvl::Fortran_Write("(i4,3f10.4)", i + 1, k[i]));
}

void Write_Star(Sorvane_Run_Type& run) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  const int32_t layout = run.Settings.Hkl_T;
  const bool extended = run.Gk.Minus_K_Equivalent;
  const int32_t nk = run.Gk.Num_Star;
  if (layout != 7) {
    Title_Line(run);
    Int_Line(run, "(3i4,i5,2F14.4,i5,4f8.2)");
    Int_Line(run, Lambda_Line(run, layout == 8 ? "   2   0" : "   0   0"));
  }
  const Vec3 k = run.Settings.Kvec;
  // Without domain averaging each vector of the star is listed. With it, one k is enough when -k
  // is equivalent to k.
  if (!run.Settings.Domai) {
    Kvector_Lines(run, nk, "  ! Number of Propagation vectors (star_k)",
                  std::vector<Vec3>(run.Gk.Star_K.begin(), run.Gk.Star_K.begin() + nk));
  } else if (extended) {
    Kvector_Lines(run, 1, "  ! Number of Propagation vectors (Domain averaged for all k in the star)", {k});
  } else if (layout != 7) {
    Kvector_Lines(run, 2, "  ! Number of Propagation vectors (Domain averaged: only k,-k)",
                  {k, Vec3{-k[0], -k[1], -k[2]}});
  }
  if (run.Settings.Domai) {
    // With 8 arms and -k not equivalent, nsel is 4 and Domain_Average keeps arms 1 to 4 apart from
    // 5 to 8; otherwise the whole star is one set.
    const int32_t count = Domain_Average(run, extended ? nk : nk / 2);
    Screen_Line(run, orvl::Fortran_Write("(a,i6)", " => Number of domain-averaged reflections    : ", count));
    return;
  }
  const std::string format7 = Layout7_Format(run);
  for (const Group_Type& g : run.Group_List) {
    const int32_t f = g.Ini - 1;
    const std::string comment = Dubious_Text[g.Dubious];
    if (layout == 7)
      Int_Line(run, orvl::Fortran_Write(format7, g.Ihg, g.Star_Arm, g.Inten, g.Sig, st.Cod[f], st.Lambda[f],
                                        st.Twotheta[f], st.Absorpt[f], st.Tbar[f], comment));
    else
      Int_Line(run, orvl::Fortran_Write("(3i4,i5,2f14.4,i5,4f8.2,a)", g.Ihg, g.Star_Arm, g.Inten, g.Sig, 1, st.Ang[f],
                                        comment));
  }
}

}  // namespace

// Forms the scattering vector in the laboratory frame and turns it by omega about z. Lambda 1,
// gamma 90 and omega = nu = 0 give (1, -1, 0); gamma = nu = 0 gives the zero vector that
// Write_Plain counts. Lambda must not be zero.
Vec3 Normal_Beam_Q(float lambda, float gamma, float omega, float nu) {
  const float z1 = orvl::Sin_Deg_sp(gamma) * orvl::Cos_Deg_sp(nu) / lambda;
  const float z2 = (orvl::Cos_Deg_sp(gamma) * orvl::Cos_Deg_sp(nu) - 1.0f) / lambda;
  const float z3 = orvl::Sin_Deg_sp(nu) / lambda;
  const float co = orvl::Cos_Deg_sp(omega), so = orvl::Sin_Deg_sp(omega);
  return {co * z1 - so * z2, so * z1 + co * z2, z3};
}

int32_t Domain_Average(Sorvane_Run_Type& run, int32_t nsel) {
  const Reflection_Store_Type& st = run.Reflection_Store;
  auto& groups = run.Group_List;
  const int32_t ng = static_cast<int32_t>(groups.size());
  // The arm numbers in Group_List are replaced for good: 1 up to nsel, 2 above it, 0 for an arm
  // below 1.
  for (Group_Type& g : groups) g.Star_Arm = g.Star_Arm > nsel ? 2 : (g.Star_Arm >= 1 ? 1 : 0);
  std::vector<char> averaged(ng, 0);
  const std::string format7 = Layout7_Format(run);
  int32_t count = 0;
  for (int32_t d = 0; d < ng; ++d) {
    if (averaged[d]) continue;
    const Group_Type& gd = groups[d];
    double sum_i = gd.Inten, sum_s = gd.Sig, dev = 0.0;
    int32_t c = 1;
    for (int32_t i = d + 1; i < ng; ++i) {
      const Group_Type& gi = groups[i];
      // Stopping here relies on groups in ascending order of the key Ang[0]: once one is more than
      // 0.4 ahead, so are those after it.
      if (std::fabs(st.Ang[gd.Ini - 1][0] - st.Ang[gi.Ini - 1][0]) > 0.4f) break;
      if (gi.Ihg != gd.Ihg || gi.Star_Arm != gd.Star_Arm) continue;
      ++c;
      averaged[i] = 1;
      dev += std::fabs(gd.Inten - gi.Inten);
      sum_s += gi.Sig;
      sum_i += gi.Inten;
    }
    averaged[d] = 1;
    ++count;
    // nsel times the mean over the c groups found. With nsel 4 and intensities 10 and 14 this is
    // 48, and the deviation is 100 * 4 * 4 / 2 / 48 = 16.67 percent.
    const float inten = static_cast<float>(nsel * sum_i / c);
    const float sig = static_cast<float>(nsel * sum_s / c);
    const float deviation = static_cast<float>(100.0 * dev * nsel / c / inten);
    const int32_t f = gd.Ini - 1;
    const std::string comment = Dubious_Text[gd.Dubious];
    if (run.Settings.Hkl_T == 7)
      Int_Line(run, orvl::Fortran_Write(format7, gd.Ihg, gd.Star_Arm, inten, sig, st.Cod[f], st.Lambda[f],
                                        st.Twotheta[f], st.Absorpt[f], st.Tbar[f], comment));
    else
      Int_Line(run, orvl::Fortran_Write("(3i4,i5,2f14.4,i5,4f8.2,5x)", gd.Ihg, gd.Star_Arm, inten, sig, 1, st.Ang[f]) +
                        Real_Field(deviation, 8, 2) + orvl::Fortran_Write("(i5,a)", c, comment));
  }
  return count;
}

void Write_Reduced_Intensities(Sorvane_Run_Type& run) {
  const Run_Settings_Type& s = run.Settings;
  // The order of the tests sets the precedence: layout 10 has no groups and must come first, then
  // powder output wins over propagation vectors, and those over twinning.
  if (s.Hkl_T == 10)
    Write_Unmerged(run);
  else if (s.Powde)
    Write_Powder(run);
  else if (s.Kvec_Given)
    Write_Star(run);
  else if (s.Twin_Given)
    Write_Twin_Intensities(run);
  else
    Write_Plain(run);
}

// Symmetry is prepared before either path because the writers use run.SpG. Layout 10 leaves early,
// as its records are not merged.
void Run_Reduction(Sorvane_Run_Type& run) {
  Prepare_Symmetry(run);
  if (run.Settings.Hkl_T == 10) {
    Write_Reduced_Intensities(run);
    return;
  }
  Merge_Equivalents(run);
  Reduction_Statistics(run);
  Write_Reduced_Intensities(run);
  Write_Statistics(run);
}

}  // namespace sorvane
