// cadro_image.cpp
// The high-resolution powder instrument Cadro: 128 vertical tubes of 128 cells, 1.25 degrees
// apart, moved by small two-theta steps during a scan. The numors of one output file become
// one image on a common two-theta grid per cell of height ("cadro.bin"), and a band of
// central cells of it is integrated along the Debye-Scherrer cones into the pattern.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "library/math/general_maths.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/obtaris/cadro_image.hpp"

namespace obtaris {
namespace {

constexpr std::size_t Tubes = Cadro_Tubes, Cells = Cadro_Cells;
constexpr float Interpolation_Step = 0.1f;  // frame steps above it are interpolated
constexpr float Tube_Height = 300.0f;       // mm, cells from -150 to +150
constexpr float Sample_Distance = 1500.0f;  // mm

/// Row of the per-frame table holding the monitor, and the detector two-theta (from 0).
constexpr std::size_t Monitor_Row = 1, Angle_Row = 3;

std::size_t At(int32_t k) { return static_cast<std::size_t>(k - 1); }

bool Fail(const std::string& message) {
  orvl::Set_Instrument_Error(message);
  return false;
}

/// The positions (from 0) of the active numors among the first n records.
std::vector<std::size_t> Active_Numors(const std::vector<orvl::Powder_Numor_Type>& numors, int32_t n,
                                       const std::vector<bool>& active) {
  std::vector<std::size_t> list;
  const std::size_t count = std::min({static_cast<std::size_t>(std::max(n, 0)), numors.size(), active.size()});
  for (std::size_t i = 0; i < count; ++i)
    if (active[i]) list.push_back(i);
  return list;
}

/// True when the numor holds the 16384 cells and the angles of each of its frames.
bool Holds_Frames(const orvl::Powder_Numor_Type& m) {
  if (m.Num_Frames < 1) return false;
  const auto f = static_cast<std::size_t>(m.Num_Frames);
  if (m.Counts.size() < f || m.Step_Params.size() < f) return false;
  for (std::size_t k = 0; k < f; ++k)
    if (m.Counts[k].size() < static_cast<std::size_t>(Cadro_Cells_Per_Frame) || m.Step_Params[k].size() <= Angle_Row)
      return false;
  return true;
}

float Frame_Angle(const orvl::Powder_Numor_Type& m, std::size_t k) { return m.Step_Params[k][Angle_Row]; }
float Frame_Monitor(const orvl::Powder_Numor_Type& m, std::size_t k) { return m.Step_Params[k][Monitor_Row]; }

/// The run's efficiency table and cell mask for this call: 1 and all true, then the first
/// 128 cells of the first 128 tubes of the calibration. Active cells of zero efficiency
/// leave the mask (a count divided by them has no value); their number is returned.
int32_t Set_Cell_Tables(Obtaris_Run_Type& run, const orvl::Detector_Calibration_Type* calibration) {
  run.Cadro_Efficiency.assign(Cells, std::vector<float>(Tubes, 1.0f));
  run.Cadro_Mask.assign(Cells, std::vector<bool>(Tubes, true));
  int32_t zero = 0;
  if (!calibration) return zero;
  for (std::size_t c = 0; c < Cells; ++c)
    for (std::size_t t = 0; t < Tubes; ++t) {
      run.Cadro_Efficiency[c][t] = calibration->efficiency[c][t];
      run.Cadro_Mask[c][t] = calibration->active[c][t];
      if (run.Cadro_Mask[c][t] && run.Cadro_Efficiency[c][t] == 0.0f) {
        run.Cadro_Mask[c][t] = false;
        ++zero;
      }
    }
  return zero;
}

bool Calibration_Covers_Detector(const orvl::Detector_Calibration_Type& c) {
  if (c.det_position.size() < Tubes || c.efficiency.size() < Cells || c.active.size() < Cells) return false;
  for (std::size_t k = 0; k < Cells; ++k)
    if (c.efficiency[k].size() < Tubes || c.active[k].size() < Tubes) return false;
  return true;
}

/// The reference monitor: the normalisation value, else the monitor of the first frame of
/// the first active numor (its first frame with a monitor when that one has none).
float Reference_Monitor(const orvl::Powder_Numor_Type& first, std::optional<float> norm) {
  if (norm) return *norm;
  for (std::size_t k = 0; k < static_cast<std::size_t>(first.Num_Frames); ++k)
    if (Frame_Monitor(first, k) != 0.0f) return Frame_Monitor(first, k);
  return 0.0f;
}

/// The tube angles T(frame, tube) of one numor, the frame slowest.
std::vector<float> Tube_Angles(const orvl::Powder_Numor_Type& m, const orvl::Detector_Calibration_Type* calibration) {
  const auto frames = static_cast<std::size_t>(m.Num_Frames);
  std::vector<float> t(frames * Tubes);
  for (std::size_t k = 0; k < frames; ++k) {
    float* row = &t[k * Tubes];
    const float tth = Frame_Angle(m, k);
    if (calibration) {
      for (std::size_t d = 0; d < Tubes; ++d) row[d] = calibration->det_position[d] + tth;
    } else {
      row[0] = tth;
      for (std::size_t d = 1; d < Tubes; ++d) row[d] = row[d - 1] - Cadro_Tube_Spacing;
    }
  }
  return t;
}

/// Where the frames of one tube go on the grid: the grid point at or below each frame's
/// angle (0 when off the grid) and, for frame steps above 0.1 degree, the weight of this
/// frame against the previous one at that grid point.
struct Frame_Place {
  int32_t k = 0;
  bool interpolate = false;
  float weight = 0.0f;
};

void Place_Frames(const Cadro_Image_Type& image, const float* angles, std::size_t frames,
                  const std::vector<bool>& skipped, std::vector<Frame_Place>& place) {
  place.assign(frames, Frame_Place{});
  for (std::size_t j = 0; j < frames; ++j) {
    if (skipped[j]) continue;
    const float angle = angles[j * Tubes];
    const int32_t k = orvl::Locate_In_Sorted_All(image.x, angle);
    if (k < 1 || k > image.npts) continue;
    Frame_Place& p = place[j];
    p.k = k;
    const std::size_t j0 = j == 0 ? 0 : j - 1;
    const float d = angle - angles[j0 * Tubes];
    // A frame whose previous frame was left out keeps its own value.
    if (std::fabs(d) > Interpolation_Step && !skipped[j0]) {
      p.interpolate = true;
      p.weight = (image.x[At(k)] - angles[j0 * Tubes]) / d;
    }
  }
}

/// The counts of one numor, each normalised and divided by its cell's efficiency, put on the
/// grid. Tube by tube and frame by frame, the cells innermost: every cell of the image still
/// receives its contributions in the order of tubes and frames.
void Regrid_Numor(const Obtaris_Run_Type& run, const orvl::Powder_Numor_Type& m, const std::vector<float>& angles,
                  float m0, const std::vector<bool>& excluded_detector, Cadro_Image_Type& image) {
  const auto frames = static_cast<std::size_t>(m.Num_Frames);
  std::vector<bool> skipped(frames);
  std::vector<float> factor(frames, 0.0f);
  for (std::size_t j = 0; j < frames; ++j) {
    const float monitor = Frame_Monitor(m, j);
    skipped[j] = monitor == 0.0f;
    if (!skipped[j]) factor[j] = m0 / monitor;
  }
  std::vector<Frame_Place> place;
  std::array<float, Cells> eff{};
  std::array<std::size_t, Cells> cells{}, values{};  // the active cells of the tube, and where each is stored
  for (std::size_t t = 0; t < Tubes; ++t) {
    if (t < excluded_detector.size() && excluded_detector[t]) continue;
    Place_Frames(image, &angles[t], frames, skipped, place);
    std::size_t n_cells = 0;
    for (std::size_t c = 0; c < Cells; ++c) {
      if (!run.Cadro_Mask[c][t]) continue;
      cells[n_cells] = c;
      // Every second tube is stored from the other end.
      values[n_cells] = t * Cells + (t % 2 == 0 ? c : Cells - 1 - c);
      eff[n_cells] = run.Cadro_Efficiency[c][t];
      ++n_cells;
    }
    for (std::size_t j = 0; j < frames; ++j) {
      const Frame_Place& p = place[j];
      if (p.k == 0) continue;
      const float* now = m.Counts[j].data();
      float* g = &image.G[At(p.k) * Cells];
      if (p.interpolate) {
        const float* before = m.Counts[j - 1].data();
        for (std::size_t n = 0; n < n_cells; ++n) {
          const float v = now[values[n]] * factor[j] / eff[n];
          const float v0 = before[values[n]] * factor[j - 1] / eff[n];
          g[cells[n]] += v0 + p.weight * (v - v0);
        }
      } else {
        for (std::size_t n = 0; n < n_cells; ++n) g[cells[n]] += now[values[n]] * factor[j] / eff[n];
      }
      image.C[At(p.k)] += static_cast<int32_t>(n_cells);
    }
  }
}

/// Each grid point scaled to the number of active cells over its contributions.
void Scale_Image(Cadro_Image_Type& image) {
  const auto n_act = static_cast<float>(image.active_cells);
  for (int32_t k = 1; k <= image.npts; ++k) {
    const float s = n_act / static_cast<float>(std::max(image.C[At(k)], 1));
    for (std::size_t c = 0; c < Cells; ++c) {
      float& g = image.G[At(k) * Cells + c];
      g *= s;
      image.W[At(k) * Cells + c] = g * s;
    }
  }
}

}  // namespace

bool Build_Cadro_Image(Obtaris_Run_Type& run, const std::vector<orvl::Powder_Numor_Type>& numors, int32_t n,
                       const std::vector<bool>& active, const std::vector<bool>& excluded_detector,
                       std::optional<float> norm, const orvl::Detector_Calibration_Type* calibration,
                       Cadro_Image_Type& image) {
  image = Cadro_Image_Type{};
  if (n < 1) return Fail(" Number of Numors in the List is zero!");
  const std::vector<std::size_t> list = Active_Numors(numors, n, active);
  if (list.empty()) return Fail(" Number of active Numors in the List was zero!");
  for (std::size_t i : list)
    if (!Holds_Frames(numors[i]))
      return Fail(" Numor " + orvl::Fortran_Write("(i6.6)", numors[i].Numor) +
                  " does not hold 128 x 128 cells and the angles of each frame");
  if (calibration && !Calibration_Covers_Detector(*calibration))
    return Fail(" The calibration does not describe 128 tubes of 128 cells");

  image.zero_efficiency_cells = Set_Cell_Tables(run, calibration);
  const float m0 = Reference_Monitor(numors[list.front()], norm);

  // The whole scan of a numor must stay within one tube spacing.
  for (std::size_t i : list) {
    const orvl::Powder_Numor_Type& m = numors[i];
    float span = 0.0f;
    for (std::size_t k = 0; k + 1 < static_cast<std::size_t>(m.Num_Frames); ++k)
      span += std::fabs(Frame_Angle(m, k + 1) - Frame_Angle(m, k));
    if (span > Cadro_Tube_Spacing)
      return Fail(" The number of frames and step for each frame are incompatible with this routine!");
  }

  std::vector<std::vector<float>> angles;
  int32_t f_max = 0;
  bool first = true;
  for (std::size_t i : list) {
    angles.push_back(Tube_Angles(numors[i], calibration));
    f_max = std::max(f_max, numors[i].Num_Frames);
    for (float a : angles.back()) {
      if (first || a > image.theta_max) image.theta_max = a;
      first = false;
    }
  }

  image.npts = Cadro_Cells * f_max;
  const int32_t istep = orvl::Nint(image.theta_max * 1000.0f / static_cast<float>(image.npts - 1));
  if (istep < 1) return Fail(" The detector angles of the numors give no two-theta grid for the image");
  image.step = static_cast<float>(istep) * 0.001f;
  image.x.resize(At(image.npts) + 1);
  for (int32_t k = 1; k <= image.npts; ++k) image.x[At(k)] = static_cast<float>(50 + (k - 1) * istep) * 0.001f;

  image.G.assign(static_cast<std::size_t>(image.npts) * Cells, 0.0f);
  image.W.assign(image.G.size(), 0.0f);
  image.C.assign(static_cast<std::size_t>(image.npts), 0);
  for (std::size_t a = 0; a < list.size(); ++a) {
    const orvl::Powder_Numor_Type& m = numors[list[a]];
    for (std::size_t k = 0; k < static_cast<std::size_t>(m.Num_Frames); ++k)
      if (Frame_Monitor(m, k) == 0.0f) ++image.zero_monitor_frames;
    Regrid_Numor(run, m, angles[a], m0, excluded_detector, image);
  }
  for (const auto& row : run.Cadro_Mask) image.active_cells += static_cast<int32_t>(std::count(row.begin(), row.end(), true));
  Scale_Image(image);
  return true;
}

std::string Write_Cadro_Image(const Cadro_Image_Type& image, const std::string& path) {
  orvl::Rewritten_File out_file(path);
  std::ostream& out = out_file.Stream();
  if (!out_file.Is_Open()) return out_file.Why();
  orvl::byte_stream::Put_Int32(out, Cadro_Cells);
  orvl::byte_stream::Put_Int32(out, image.npts);
  for (float g : image.G) orvl::byte_stream::Put_Int32(out, orvl::Nint(g));
  return out_file.Close() ? std::string() : out_file.Why();
}

int32_t Cadro_Band_Half_Width(std::optional<float> percent) {
  return std::clamp(orvl::Nint(0.64f * percent.value_or(100.0f)), 1, Cadro_Cells / 2);
}

void Integrate_Cadro_Image(Obtaris_Run_Type& run, const Cadro_Image_Type& image, const orvl::Powder_Numor_Type& first,
                           std::optional<float> percent, orvl::Diffraction_Pattern_Type& pattern) {
  const int32_t npts = image.npts;
  orvl::Allocate_Diffraction_Pattern(pattern, npts);
  if (orvl::Patterns_Error()) return;
  pattern.title = orvl::Trim_Text(first.Title.substr(0, std::min<std::size_t>(first.Title.size(), 32)));
  pattern.probe_kind = "neutron";
  pattern.scat_var = "2theta";
  pattern.instr = "Cadro";
  pattern.xmin = image.x.front();
  // Every grid point is written: the last abscissa bounds the default output range.
  pattern.xmax = image.x.back();
  pattern.step = image.step;
  pattern.const_step = true;
  pattern.monitor = Frame_Monitor(first, 0);
  pattern.tsamp = first.Conditions[2];
  pattern.tset = first.Conditions[0];
  pattern.conv_const[0] = first.Wave;
  std::copy(image.x.begin(), image.x.end(), pattern.x.begin());

  const int32_t h = Cadro_Band_Half_Width(percent);
  std::array<float, Cadro_Cells> cg{};
  for (int32_t c = 1; c <= Cadro_Cells; ++c) {
    const float z = -0.5f * Tube_Height + static_cast<float>(c - 1) * Tube_Height / 127.0f;
    cg[At(c)] = std::cos(std::atan2(z, Sample_Distance));
  }
  run.Cadro_Cos_Gamma = cg;
  Screen_Line(run, " => Vertical Integration between cells: " + orvl::Fortran_Write("(2i4)", 65 - h, 64 + h));

  for (int32_t i = 1; i <= npts; ++i) {
    const float c2 = orvl::Cos_Deg_sp(image.x[At(i)]);
    for (int32_t c = 65 - h; c <= 64 + h; ++c) {
      const float cone = orvl::Acos_Deg_sp(cg[At(c)] * c2);
      const int32_t k = orvl::Nint((cone - Cadro_First_Angle) / image.step) + 1;
      if (k < 1 || k > npts) continue;
      pattern.y[At(k)] += image.G[At(i) * Cells + At(c)];
      pattern.sigma[At(k)] += image.W[At(i) * Cells + At(c)];
      ++pattern.n_contrib[At(k)];
    }
  }
  for (int32_t k = 1; k <= npts; ++k) {
    const auto n = static_cast<float>(std::max(pattern.n_contrib[At(k)], 1));
    pattern.y[At(k)] /= n;
    pattern.sigma[At(k)] /= n * n;
  }
  orvl::Set_Pattern_Y_Limits(pattern);
}

void Cadro_Vertical_Integration(Obtaris_Run_Type& run, const std::vector<orvl::Powder_Numor_Type>& numors,
                                int32_t n, const std::vector<bool>& active,
                                const std::vector<bool>& excluded_detector, orvl::Diffraction_Pattern_Type& pattern,
                                std::optional<float> norm, std::optional<float> percent,
                                const orvl::Detector_Calibration_Type* calibration) {
  pattern = orvl::Diffraction_Pattern_Type{};
  const float cpu = Cpu_Seconds();
  orvl::Clear_Instrument_Error();
  Cadro_Image_Type image;
  if (!Build_Cadro_Image(run, numors, n, active, excluded_detector, norm, calibration, image)) return;
  if (image.zero_monitor_frames > 0)
    Log_Line(run, " => Frames left out of the image for a zero monitor: " +
                      orvl::Fortran_Write("(i8)", image.zero_monitor_frames));
  if (image.zero_efficiency_cells > 0)
    Log_Line(run, " => Active cells left out of the image for a zero efficiency: " +
                      orvl::Fortran_Write("(i8)", image.zero_efficiency_cells));
  if (const std::string why = Write_Cadro_Image(image, Cadro_Image_File); !why.empty())
    Error_Message(run, std::string(" Error writing the image file: ") + Cadro_Image_File + " (" + why + ")");
  const std::vector<std::size_t> list = Active_Numors(numors, n, active);
  Integrate_Cadro_Image(run, image, numors[list.front()], percent, pattern);
  Screen_Line(run, " => CPU-time for calculating and writing image and diff-pat: " +
                       orvl::Fortran_Write("(f8.2)", Cpu_Seconds() - cpu) + " seconds");
}

}  // namespace obtaris
