// selected_area.cpp
// The selected-area diffraction pattern of a reciprocal-lattice plane that holds c*:
// one row of integrated intensities per rod of the plane, its scale to pixel values,
// and its image file of 256 x 256 unsigned pixels (16-bit big-endian or 8-bit).
#include <cmath>
#include <fstream>

#include "library/text/file_replacement.hpp"
#include "programs/stravel/engine/engine_internal.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

namespace {

/// The in-plane length squared of one row step of a view (0 for a view outside 1..4).
double View_Metric(const Layer_Engine_State& st, int32_t view) {
  switch (view) {
    case 1: return st.s_hh;
    case 2: return st.s_kk;
    // The steps (1, 1) and (1, -1) differ only in the sign of the cross term, so these cases must
    // stay matched to the rods chosen in Rod_Of_Row.
    case 3: return st.s_hh + st.s_kk + st.s_hk;
    case 4: return st.s_hh + st.s_kk - st.s_hk;
    default: return 0.0;
  }
}

// Row r = 3 stands for the rod (3, 0), (0, 3), (3, 3) or (3, -3) in views 1 to 4. Any other view
// falls into the last case, so GETSAD rejects it before calling this.
void Rod_Of_Row(int32_t view, int32_t r, int32_t& h, int32_t& k) {
  switch (view) {
    case 1: h = r; k = 0; break;
    case 2: h = 0; k = r; break;
    case 3: h = r; k = r; break;
    default: h = r; k = -r; break;
  }
}

}  // namespace

// Fills st.spectrum with S entries per rod, entry e of row r at r * S + e, the layout WRTSAD reads
// back. l_upper and hk_lim are changed for the caller, and WRTSAD needs the changed values. ok is
// set only at the end, so each early return reports failure.
void GETSAD(Layer_Engine_State& st, L_Integrator FN, int32_t view, double& l_upper, int32_t& hk_lim,
            const std::string& infile, bool& ok) {
  ok = false;
  const double lambda = st.wavelength;
  const double q = st.s_ll * l_upper * l_upper;
  if (q <= 0.0) {
    Say_Format(st, "(1x,a,g12.5)", "ERROR: Illegal value in GETSAD: 1/d**2 = ", q);
    return;
  }
  // 1/d**2 cannot exceed 4/lambda**2, where sin(theta) reaches 1. Solving s_ll * l**2 =
  // 4/lambda**2 gives the reduced bound, and 1e-10 keeps it just inside.
  if (q > 4.0 / (lambda * lambda)) {
    Say(st, " Upper bound exceeds 180 degrees!");
    l_upper = 2.0 / (lambda * std::sqrt(st.s_ll)) - 1e-10;
    Say_Format(st, "(1x,a,g12.5)", "Upper bound reduced to ", l_upper);
  }
  const double m = View_Metric(st, view);
  // Keeps the rows whose in-plane distance fits within the length of l_upper along c*. An illegal
  // view has metric 0 and leaves hk_lim alone; the caller's 0 then lets the row loop run once and
  // report it.
  if (m > 0.0) hk_lim = static_cast<int32_t>(l_upper * std::sqrt(st.s_ll / m));
  const double dl = l_upper / 128.0;
  // With the bound at 127.5 dl, the interval centres fall on whole multiples of dl: 0 to 127 with
  // mirror_l, -127 to 127 without.
  l_upper -= dl / 2.0;
  const int32_t S = st.mirror_l ? 128 : 256;
  st.sadp_row_length = S;
  const int32_t row_cap = Max_Spectrum / S - 1;  // 1561 or 780
  if ((int64_t(hk_lim) + 1) * S > Max_Spectrum) hk_lim = row_cap;
  const int64_t P = std::max<int64_t>(1, detail::Nint(l_upper / (20.0 * dl)));
  const std::string name = detail::First_Word(infile);
  int32_t count = 0, origin = 0;
  auto store = [&](double v, int32_t h, int32_t k, double l0) {
    if (count + 1 > Max_Spectrum) {
      Say_Format(st, "(1x,a,i3,a,i3,a,f10.5)", "ERROR in GETSAD: spectrum array overflow at h = ", h, ", k = ", k,
                 ", l = ", l0);
      return false;
    }
    st.spectrum(++count) = v;
    return true;
  };
  for (int32_t r = 0; r <= hk_lim; ++r) {
    if (view < 1 || view > 4) {
      Say_Format(st, "(1x,a,i3)", "ERROR: Illegal view value in GETSAD", view);
      return;
    }
    int32_t h, k;
    Rod_Of_Row(view, r, h, k);
    Say_Format(st, "(1x,a,i3,a,i3,10x,a)", "h = ", h, " k = ", k, "'" + name + "'");
    PREPARE_HK_TERMS(st, h, k);
    // A full row has only 255 intervals. This zero pads it to 256 entries, which keeps each row at
    // a multiple of S and puts l = 0 at entry 129.
    if (!st.mirror_l && !store(0.0, h, k, 0.0)) return;
    const int32_t intervals = st.mirror_l ? 128 : 255;
    for (int32_t j = 0; j < intervals; ++j) {
      const double l0 = st.mirror_l ? (j - 0.5) * dl : -l_upper + j * dl;
      const double l1 = l0 + dl;
      double v = 0.0;
      // The origin is not integrated; it holds 0 until a neighbour's value replaces it after the
      // loop. The last match is kept: entry 1 of a mirrored row, entry 129 of a full one.
      if (r == 0 && std::abs(l1) <= dl + 1e-10) {
        origin = count + 1;
      } else if (Q2_At(st, h, k, l1) <= 4.0 / (lambda * lambda)) {
        bool fine = true;
        v = FN(st, h, k, l0, l1, fine);
        if (!fine) {
          Say_Format(st, "(1x,a,i3,a,i3,a,f10.5)", "ERROR in GETSAD at h = ", h, ", k = ", k, ", l = ", l0);
          return;
        }
        if (st.radiation == X_RAY) v *= detail::Polarisation(detail::Theta_At(st, h, k, l0 + dl / 2.0));
      }
      // Intervals beyond the limiting sphere are stored as 0, because leaving one out would shift
      // all later entries.
      if (!store(v, h, k, l0)) return;
      if (j % P == 0) {
        if (st.loglin != 0)
          Say_Format(st, "(1x,a,f10.5,a,g12.5)", "l = ", l0, " intensity = ", v);
        else
          Say_Format(st, "(1x,a,f10.5,a,g12.5)", "l = ", l0, " log(intensity) = ", 1.0 + v > 0.0 ? std::log(1.0 + v) : 0.0);
      }
    }
  }
  if (count < 2) {
    Say_Format(st, "(1x,a,i3)", "Error in GETSAD: loop counter is too small. cnt = ", count);
    return;
  }
  if (origin >= 1) {
    const double above = origin + 1 <= count ? st.spectrum(origin + 1) : 0.0;
    const double below = origin - 1 >= 1 ? st.spectrum(origin - 1) : 0.0;
    // The factor 1.0001 lifts the origin just above its neighbour, so the strict comparisons of
    // the peak search can accept it.
    st.spectrum(origin) = 1.0001 * (st.mirror_l ? above : std::max(below, above));
  }
  if (st.loglin == 0)
    for (int32_t i = 1; i <= count; ++i) st.spectrum(i) = 1.0 + st.spectrum(i) > 0.0 ? std::log(1.0 + st.spectrum(i)) : 0.0;
  double p1 = 0.0, p2 = 0.0;
  // Keeps the two largest peaks. Equal ones fill both places: 500, 900, 900 ends with p1 = 900 and
  // p2 = 900.
  auto peak = [&](double v) {
    if (v > p1) {
      p2 = p1;
      p1 = v;
    } else if (v > p2) {
      p2 = v;
    }
  };
  for (int32_t r = 0; r <= hk_lim; ++r) {
    const int32_t base = r * S;
    for (int32_t j = 1; j <= S - 1; ++j) {
      const double v = st.spectrum(base + j);
      if (r == 0 && st.mirror_l && base + j == origin) {
        peak(v);
        continue;
      }
      // The entry before j = 1 belongs to the previous row, so it is not compared. Stopping at S -
      // 1 keeps the right neighbour inside the row.
      const bool left_ok = j == 1 || v > st.spectrum(base + j - 1);
      if (left_ok && v > st.spectrum(base + j + 1)) peak(v);
    }
  }
  // A linear pattern is scaled to its second peak, which lets a dominant first one saturate. With
  // a single peak p2 stays 0 and the scaling fails below.
  const double p = st.loglin != 0 ? p2 : p1;
  if (p <= 0.0) {
    Say_Format(st, "(1x,a,g12.5)", "ERROR in intensity scaling in GETSAD. 'SCALE FACTOR' = ", p);
    return;
  }
  // With brightness 1 a peak of height p becomes 254 in 8 bits; with brightness 2 it would be 508,
  // which WRTSAD clips to 255.
  st.sadp_scale = (st.sadp_max_value - 1) * st.brightness / p;
  ok = true;
}

void WRTSAD(Layer_Engine_State& st, const std::string& sadfile, std::ostream& file, int32_t view, double l_upper,
            int32_t hk_lim, bool& ok) {
  Say(st, " Writing SADP data to file '" + detail::First_Word(sadfile) + "'. . .");
  const double m = View_Metric(st, view);
  const double v = m > 0.0 ? 128.0 / l_upper * std::sqrt(m / st.s_ll) : 128.0 / l_upper;
  const int32_t S = st.sadp_row_length;
  const double cap = st.sadp_max_value;
  // Columns run from 1 to 256 and index 0 is unused. Rod 0 lies in column 129, and c <= 127 keeps
  // both halves within columns 2 to 256.
  std::vector<double> line(257, 0.0);
  auto pixel = [&](int64_t i) { return std::min(cap, st.spectrum(i) * st.sadp_scale); };
  auto write_line = [&]() {
    for (int32_t c = 1; c <= 256; ++c) {
      const auto value = static_cast<uint32_t>(std::max<int64_t>(0, detail::Nint(line[static_cast<size_t>(c)])));
      if (st.sadp_bit_depth == 16) {
        // Shifting puts the high byte first on any host: 300 is written as the bytes 1 and 44.
        file.put(static_cast<char>((value >> 8) & 0xff));
        file.put(static_cast<char>(value & 0xff));
      } else {
        file.put(static_cast<char>(value & 0xff));
      }
    }
    if (!file) {
      Say(st, " ERROR: problems writing to binary SADP file.");
      ok = false;
      return false;
    }
    return true;
  };
  auto build = [&](int32_t J, bool lower) {
    std::fill(line.begin(), line.end(), 0.0);
    for (int32_t r = 0; r <= hk_lim; ++r) {
      const int64_t c = detail::Nint(r * v);
      if (c > 127) continue;
      const double here = pixel(int64_t(r) * S + J + 1);
      line[static_cast<size_t>(129 + c)] = here;
      // Mirrored rows give both halves the same value. A full row is read from its other end for
      // the left half: J = 255 takes entry 256 on the right and entry 1 on the left.
      line[static_cast<size_t>(129 - c)] = (st.mirror_l || lower) ? here : pixel(int64_t(r) * S + S - J);
    }
  };
  for (int32_t J = S - 1; J >= 0; --J) {
    build(J, false);
    if (!write_line()) return;
  }
  if (st.mirror_l) {
    // The line J = 0 has already been written, so the lower half starts at 1.
    for (int32_t J = 1; J <= 127; ++J) {
      build(J, true);
      if (!write_line()) return;
    }
    const int32_t zeros = st.sadp_bit_depth == 16 ? 1024 : 256;
    for (int32_t z = 0; z < zeros; ++z) file.put('\0');
  }
  // Flushing brings out a failure of buffered writes here, before WRITE_SADP_FILE commits the
  // file.
  file.flush();
  if (!file) {
    Say(st, " ERROR: problems closing binary SADP file.");
    ok = false;
    return;
  }
  Say_Format(st, "(1x,i4,a,i4,a,i2,a)", 256, " x ", 256, " pixels: ", st.sadp_bit_depth, " bits deep.");
  Say(st, "  (Caution: Because of a compiler-dependent issue");
  Say(st, "   the true image width in pixels is found by");
  if (st.sadp_bit_depth == 16) {
    Say(st, "   dividing the file size in bytes by 512.");
    Say(st, "   The byte-order is big-endian.)");
  } else {
    Say(st, "   dividing the file size in bytes by 256.)");
  }
}

void WRITE_SADP_FILE(Layer_Engine_State& st, const std::string& infile, std::string& sadfile, bool& ok) {
  ok = true;
  sadfile = Sadp_File_Name(st.front.replace_files, st.front.file_stem, infile);
  const std::string path = detail::First_Word(sadfile);
  // The file replaces an earlier one only when it is written whole.
  orvl::Replacing_Text_Type sadp;
  std::string why;
  if (!orvl::Begin_Replacing_Text(path, sadp, why)) {
    Say(st, " ERROR: the SADP file '" + path + "' cannot be created: " + why);
    ok = false;
    return;
  }
  std::ostream& file = sadp.Text;
  Say(st, " ");
  // sadp_max_value must be set before GETSAD, which derives the scale from it, and before WRTSAD,
  // which clips at it.
  if (st.sadp_bit_depth == 16) {
    Say(st, " File will be saved in unsigned 16-bit format.");
    st.sadp_max_value = 32767;
  } else {
    Say(st, " File will be saved in unsigned 8-bit format.");
    st.sadp_max_value = 255;
  }
  int32_t hk_lim = 0;
  GETSAD(st, AGLQ16, st.i_plane, st.l_upper, hk_lim, infile, ok);
  if (ok) WRTSAD(st, sadfile, file, st.i_plane, st.l_upper, hk_lim, ok);
  if (ok && !orvl::Commit_Replacing_Text(sadp, why)) {
    Say(st, " ERROR: " + why);
    ok = false;
  }
}

// Blurs points 1 to n of line with a Gaussian of sigma points; element 0 is unused, so line needs
// n + 1 elements. Points outside the range count as zero, so intensity spread past the ends is
// lost.
void SMUDGE(Layer_Engine_State& st, std::vector<double>& line, int32_t n, double sigma, bool& ok) {
  if (sigma == 0.0) return;
  std::vector<double> t(static_cast<size_t>(n) + 1, 0.0);
  for (int32_t i = 1; i <= n; ++i) {
    // Clipping comes before the blur, so a saturated point spreads no more than the largest pixel
    // value.
    line[static_cast<size_t>(i)] = std::min<double>(st.sadp_max_value, line[static_cast<size_t>(i)]);
    t[static_cast<size_t>(i)] = line[static_cast<size_t>(i)];
    line[static_cast<size_t>(i)] = 0.0;
  }
  const int64_t K = std::min<int64_t>(detail::Nint(5.0 * sigma), n);
  const double c = 0.5 / (sigma * sigma);
  double N = 1.0;
  // N sums the truncated kernel over both sides so that the weights add up to 1; sigma = 1 gives K
  // = 5 and N of about 2.507.
  for (int64_t k = 1; k <= K; ++k) N += 2.0 * std::exp(-c * k * k);
  if (N == 0.0) {
    Say(st, "  => ERROR in SMUDGE: Zero normalization constant.");
    ok = false;
    return;
  }
  auto T = [&](int64_t i) { return (i >= 1 && i <= n) ? t[static_cast<size_t>(i)] : 0.0; };
  for (int64_t k = 0; k <= K; ++k) {
    double w = std::exp(-c * k * k) / N;
    // At k = 0 both T terms are the same point, so half the weight counts it once.
    if (k == 0) w *= 0.5;
    for (int32_t i = 1; i <= n; ++i) line[static_cast<size_t>(i)] += w * (T(i - k) + T(i + k));
  }
}

}  // namespace stravel
