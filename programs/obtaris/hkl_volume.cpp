// hkl_volume.cpp
// The reciprocal-space volume of the single-crystal instruments with an area detector: every
// pixel of every frame mapped to hkl through the current orientation, its counts accumulated
// on a regular grid that the user chooses on the console, and the grid written to
// "Z_hkl_<first>_<last>.bin".
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <new>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/text/console_io.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/obtaris/hkl_volume.hpp"
#include "library/text/text_lines.hpp"

namespace obtaris {
namespace {

constexpr float Max_Volume_Bytes = 500000000.0f;
constexpr float Empty_Element = 0.001f;

std::ostream& Screen_Stream(Obtaris_Run_Type& run) { return run.Screen ? *run.Screen : std::cout; }
std::istream& Console_Stream(Obtaris_Run_Type& run) { return run.Console ? *run.Console : std::cin; }

/// What an answer of the console gave.
enum class Answer { Read, Unreadable, End };

/// Writes `prompt` without ending the line and reads the values of `targets` in list-directed
/// form, going on to further lines until each has one.
Answer Ask(Obtaris_Run_Type& run, const std::string& prompt, std::span<const orvl::Fortran_Target> targets) {
  Screen_Stream(run) << prompt << std::flush;
  std::istream& console = Console_Stream(run);
  std::string line;
  if (!orvl::Get_Answer_Line(console, line)) return Answer::End;
  const orvl::Record_Source more = [&console](std::string& next) { return orvl::Get_Answer_Line(console, next); };
  const int ios = orvl::List_Read_Targets(line, targets, more);
  if (ios == orvl::Iostat_OK) return Answer::Read;
  return ios == orvl::Iostat_End ? Answer::End : Answer::Unreadable;
}

/// hkl of pixel (p, s) of frame `frame` (from 1): p the vertical index, the fastest of the
/// frame's counts, s the horizontal one, both from 1. False when the numor lacks the frame.
bool Pixel_Hkl(int32_t p, int32_t s, int32_t frame, const orvl::SXTAL_Numor_Type& numor, std::array<float, 3>& hkl) {
  orvl::Geometry_Vector z1{};
  // The geometry takes the horizontal index first, counted from 0.
  orvl::Get_Z1_From_Numor_Pixel(s - 1, p - 1, frame, numor, z1);
  if (orvl::Diffractometer_Geometry_Error()) return false;
  const auto& inv = orvl::Current_Orientation.ub_inv;
  for (std::size_t i = 0; i < 3; ++i) hkl[i] = inv[i][0] * z1[0] + inv[i][1] * z1[1] + inv[i][2] * z1[2];
  return true;
}

/// True when every numor holds its frames with a full detector of counts.
bool Numors_Hold_Frames(const std::vector<orvl::SXTAL_Numor_Type>& numors, int32_t n, std::size_t pixels,
                        std::string& message) {
  for (std::size_t m = 0; m < static_cast<std::size_t>(n); ++m) {
    const orvl::SXTAL_Numor_Type& r = numors[m];
    bool ok = r.Num_Frames >= 1 && r.Counts.size() >= static_cast<std::size_t>(r.Num_Frames);
    for (std::size_t f = 0; ok && f < static_cast<std::size_t>(r.Num_Frames); ++f) ok = r.Counts[f].size() >= pixels;
    if (!ok) {
      message = " Numor " + orvl::Fortran_Write("(i6.6)", r.Numor) + " does not hold " + std::to_string(pixels) +
                " counts in each of its frames: no reciprocal volume";
      return false;
    }
  }
  return true;
}

std::string Frame_Message(const orvl::SXTAL_Numor_Type& r) {
  return orvl::Trim_Text(orvl::Diffractometer_Geometry_Error_Text()) + " (numor " +
         orvl::Fortran_Write("(i6.6)", r.Numor) + "): no reciprocal volume";
}

/// The hkl box of the headers widened to the corners of every numor's first and last frames.
bool Data_Box(Hkl_Volume_State_Type& v, const std::vector<orvl::SXTAL_Numor_Type>& numors, int32_t n, int32_t pv,
              int32_t ph, std::string& message) {
  v.hkl_low = numors[0].HKL_Min;
  v.hkl_high = numors[0].HKL_Max;
  for (std::size_t m = 0; m < static_cast<std::size_t>(n); ++m) {
    const orvl::SXTAL_Numor_Type& r = numors[m];
    for (int32_t p : {1, pv})
      for (int32_t s : {1, ph})
        for (int32_t f : {1, r.Num_Frames}) {
          std::array<float, 3> hkl{};
          if (!Pixel_Hkl(p, s, f, r, hkl)) {
            message = Frame_Message(r);
            return false;
          }
          for (std::size_t i = 0; i < 3; ++i) {
            v.hkl_low[i] = std::min(v.hkl_low[i], hkl[i]);
            v.hkl_high[i] = std::max(v.hkl_high[i], hkl[i]);
          }
        }
  }
  return true;
}

/// The box to sample, asked until it lies in the data box with every lower limit below the
/// upper one. False when the console input ends.
bool Ask_Box(Obtaris_Run_Type& run, Hkl_Volume_State_Type& v) {
  for (;;) {
    Screen_Line(run, " => HKL range, hmin=(" + orvl::Fortran_Write("(3f8.3)", v.hkl_low) + ")   hmax=(" +
                         orvl::Fortran_Write("(3f8.3)", v.hkl_high) + ")");
    std::array<float, 3> lo = v.hmin, hi = v.hmax;
    Answer a = Ask(run, " => Enter (h,k,l)min: ", orvl::Fortran_Targets(lo[0], lo[1], lo[2]));
    if (a == Answer::End) return false;
    if (a == Answer::Unreadable) continue;
    a = Ask(run, " => Enter (h,k,l)max: ", orvl::Fortran_Targets(hi[0], hi[1], hi[2]));
    if (a == Answer::End) return false;
    if (a == Answer::Unreadable) continue;
    v.hmin = lo;
    v.hmax = hi;
    bool outside = false, disordered = false;
    for (std::size_t i = 0; i < 3; ++i) {
      outside = outside || lo[i] < v.hkl_low[i] || lo[i] > v.hkl_high[i] || hi[i] < v.hkl_low[i] || hi[i] > v.hkl_high[i];
      disordered = disordered || lo[i] >= hi[i];
    }
    if (outside) {
      Screen_Line(run, " => Warning! given hmin,hmax out of range!");
      continue;
    }
    if (disordered) {
      Screen_Line(run, " => Warning! All hmin components have to be lower than hmax components!");
      continue;
    }
    return true;
  }
}

/// The divisions along h, k and l, asked until each is at least 1 and one volume holds no
/// more than 0.5 GB. False when the console input ends.
bool Ask_Divisions(Obtaris_Run_Type& run, Hkl_Volume_State_Type& v) {
  for (;;) {
    std::array<int32_t, 3> d = v.divisions;
    const Answer a = Ask(run, " => Enter the number of divisions for h,k and l: ", orvl::Fortran_Targets(d[0], d[1], d[2]));
    if (a == Answer::End) return false;
    if (a == Answer::Unreadable) continue;
    v.divisions = d;
    if (std::min({d[0], d[1], d[2]}) < 1) {
      Screen_Line(run, " => Warning! The number of divisions has to be at least 1 along h, k and l!");
      continue;
    }
    const auto elements = static_cast<float>(static_cast<double>(d[0]) * d[1] * d[2]);
    if (4.0f * elements > Max_Volume_Bytes) {
      Screen_Line(run, " => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ...");
      continue;
    }
    return true;
  }
}

/// The grid of counts: element (i, j, k) from 1, i fastest.
struct Hkl_Grid {
  std::array<int32_t, 3> n{};
  std::vector<float> I, H;
  std::size_t At(int32_t i, int32_t j, int32_t k) const {
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(n[0]) * (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(n[1]) * (k - 1));
  }
};

bool Accumulate(const Hkl_Volume_State_Type& v, const std::vector<orvl::SXTAL_Numor_Type>& numors, int32_t n,
                int32_t pv, int32_t ph, Hkl_Grid& g, std::string& message) {
  for (std::size_t m = 0; m < static_cast<std::size_t>(n); ++m) {
    const orvl::SXTAL_Numor_Type& r = numors[m];
    for (int32_t f = 1; f <= r.Num_Frames; ++f) {
      const std::vector<float>& counts = r.Counts[static_cast<std::size_t>(f - 1)];
      for (int32_t s = 1; s <= ph; ++s)
        for (int32_t p = 1; p <= pv; ++p) {
          const float c = static_cast<float>(orvl::Saturated_Int32(counts[static_cast<std::size_t>((s - 1) * pv + p - 1)]));
          std::array<float, 3> hkl{};
          if (!Pixel_Hkl(p, s, f, r, hkl)) {
            message = Frame_Message(r);
            return false;
          }
          std::array<int32_t, 3> index{};
          bool inside = true;
          for (std::size_t i = 0; i < 3; ++i) {
            index[i] = orvl::Nint((hkl[i] - v.hmin[i]) / v.step[i]);
            inside = inside && index[i] >= 1 && index[i] <= g.n[i];
          }
          if (!inside) continue;
          const std::size_t e = g.At(index[0], index[1], index[2]);
          g.H[e] += 1.0f;
          g.I[e] += c;
        }
    }
  }
  return true;
}

/// Mean counts per contributing pixel; interior empty elements take the mean of their six
/// neighbours (of the grid before any filling).
void Normalise_And_Fill(Hkl_Grid& g) {
  for (std::size_t e = 0; e < g.I.size(); ++e)
    if (g.H[e] != 0.0f) g.I[e] /= g.H[e];
  g.H = g.I;
  const auto& n = g.n;
  for (int32_t k = 2; k <= n[2] - 1; ++k)
    for (int32_t j = 2; j <= n[1] - 1; ++j)
      for (int32_t i = 2; i <= n[0] - 1; ++i) {
        if (g.H[g.At(i, j, k)] >= Empty_Element) continue;
        const float sum = g.H[g.At(i - 1, j, k)] + g.H[g.At(i + 1, j, k)] + g.H[g.At(i, j - 1, k)] +
                          g.H[g.At(i, j + 1, k)] + g.H[g.At(i, j, k - 1)] + g.H[g.At(i, j, k + 1)];
        g.I[g.At(i, j, k)] = sum / 6.0f;
      }
}

/// Writes the volume file `name`: "" when it reached the disk whole, else why not.
std::string Write_Volume(const std::string& name, const Hkl_Volume_State_Type& v, const Hkl_Grid& g) {
  namespace bs = orvl::byte_stream;
  orvl::Rewritten_File out_file(name);
  std::ostream& out = out_file.Stream();
  if (!out_file.Is_Open()) return out_file.Why();
  bs::Put_Text(out, "Z_HKL Binary File", 80);
  for (std::size_t i = 0; i < 3; ++i) bs::Put_Float(out, 100.0f * v.reciprocal_cell[i]);
  bs::Put_Float(out, v.reciprocal_cell[3]);
  bs::Put_Float(out, v.reciprocal_cell[4]);
  for (int32_t d : v.divisions) bs::Put_Int32(out, d);
  for (float x : g.I) bs::Put_Float(out, x);
  return out_file.Close() ? std::string() : out_file.Why();
}

}  // namespace

Detector_Pixels_Type Detector_Pixels() {
  return {orvl::PSD_Geometry.num_horiz, orvl::PSD_Geometry.num_vert};
}

std::string Hkl_Volume_File_Name(int32_t first, int32_t last) {
  return orvl::Trim_Text("Z_hkl_" + orvl::Fortran_Write("(i6.6,a,i6.6)", first, "_", last) + ".bin");
}

void Construct_HKL_Volume(Obtaris_Run_Type& run, std::vector<orvl::SXTAL_Numor_Type>& numors, int32_t n) {
  Hkl_Volume_State_Type& v = run.Hkl_Volume;
  n = std::min(n, static_cast<int32_t>(numors.size()));
  if (n < 1) {
    Error_Message(run, " No single-crystal numor was read: no reciprocal volume");
    return;
  }
  const Detector_Pixels_Type pixels = Detector_Pixels();
  const int32_t ph = pixels.horizontal, pv = pixels.vertical;
  std::string message;
  if (ph < 1 || pv < 1) {
    Error_Message(run, " The detector geometry has no pixels: no reciprocal volume");
    return;
  }
  if (!Numors_Hold_Frames(numors, n, static_cast<std::size_t>(ph) * static_cast<std::size_t>(pv), message)) {
    Error_Message(run, message);
    return;
  }

  std::array<float, 6> direct{}, reciprocal{};
  orvl::Write_UB_Matrix_Params(orvl::Current_Orientation.ub, std::nullopt, &direct, &reciprocal);
  v.direct_cell = direct;
  v.reciprocal_cell = reciprocal;
  Screen_Line(run, " => Cell parameters: " + orvl::Fortran_Write("(3f10.4,3f9.3)", direct));

  if (!Data_Box(v, numors, n, pv, ph, message)) {
    Error_Message(run, message);
    return;
  }
  if (!Ask_Box(run, v) || !Ask_Divisions(run, v)) {
    Screen_Line(run, "");
    Error_Message(run, " The console input ended before the box and the divisions were given: no reciprocal volume");
    return;
  }
  for (std::size_t i = 0; i < 3; ++i) v.step[i] = (v.hmax[i] - v.hmin[i]) / static_cast<float>(v.divisions[i]);
  Screen_Line(run, "    Number of divisions : " + orvl::Fortran_Write("(3i8)", v.divisions));
  Screen_Line(run, "        h-steps(r.l.u.) : " + orvl::Fortran_Write("(3f10.5)", v.step));
  Screen_Line(run, "      h-steps(1/angstr) : " + orvl::Fortran_Write("(3f10.5)", v.step[0] * v.reciprocal_cell[0],
                                                                        v.step[1] * v.reciprocal_cell[1],
                                                                        v.step[2] * v.reciprocal_cell[2]));

  Hkl_Grid g;
  g.n = v.divisions;
  try {
    const std::size_t size = static_cast<std::size_t>(g.n[0]) * static_cast<std::size_t>(g.n[1]) *
                             static_cast<std::size_t>(g.n[2]);
    g.I.assign(size, 0.0f);
    g.H.assign(size, 0.0f);
  } catch (const std::bad_alloc&) {
    Error_Message(run, " Not enough memory for the reciprocal volume: no file written");
    return;
  }
  if (!Accumulate(v, numors, n, pv, ph, g, message)) {
    Error_Message(run, message);
    return;
  }
  Normalise_And_Fill(g);
  const std::string name =
      Hkl_Volume_File_Name(numors[0].Numor, numors[static_cast<std::size_t>(n - 1)].Numor);
  if (const std::string why = Write_Volume(name, v, g); !why.empty()) {
    Error_Message(run, " Error writing the file: " + name + " (" + why + ")");
    return;
  }
  Screen_Line(run, " => Reciprocal volume written in file: " + name);
}

}  // namespace obtaris
