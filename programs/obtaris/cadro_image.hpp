// cadro_image.hpp
// The detector image of the high-resolution powder instrument: the numors of one output file
// put on a common two-theta grid for each of the 128 cells of height, normalised to monitor
// and efficiency, written to "cadro.bin" and integrated vertically into a pattern. The image
// is built and integrated in separate steps, so that the benchmark and the tests can reach them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/patterns/diffraction_patterns.hpp"
#include "programs/obtaris/obtaris.hpp"

namespace obtaris {

inline constexpr int32_t Cadro_Cells_Per_Frame = Cadro_Tubes * Cadro_Cells;  // 16384
inline constexpr float Cadro_Tube_Spacing = 1.25f;                           // degrees
inline constexpr float Cadro_First_Angle = 0.05f;                            // degrees, x(1)
inline constexpr const char* Cadro_Image_File = "cadro.bin";

/// The image of one call: grid x(1..npts), image G(cell, point) and its variance W, stored
/// with the cell fastest (element (point - 1)*128 + cell - 1), and the contributions C(point).
struct Cadro_Image_Type {
  int32_t npts = 0;
  float theta_max = 0.0f;  // the largest tube angle of the numors
  float step = 0.0f;       // grid step, degrees
  std::vector<float> x;
  std::vector<float> G;
  std::vector<float> W;
  std::vector<int32_t> C;
  int32_t active_cells = 0;           // n_act: true entries of the cell mask
  int32_t zero_monitor_frames = 0;    // frames left out for a zero monitor
  int32_t zero_efficiency_cells = 0;  // active cells left out for a zero efficiency
};

/// The image of the active numors: the efficiencies and cell mask of the run reset (1 and
/// all true) and taken from `calibration` when given, each count normalised to the reference
/// monitor (`norm`, else the first frame's monitor of the first active numor) and put on the
/// grid. False, with the instrument-data module's error state set, when the numors cannot
/// make an image (no active numor, a scan longer than one tube spacing, a numor that does
/// not hold 128 x 128 cells and the angles of its frames, no grid step).
bool Build_Cadro_Image(Obtaris_Run_Type& run, const std::vector<orvl::Powder_Numor_Type>& numors, int32_t n,
                       const std::vector<bool>& active, const std::vector<bool>& excluded_detector,
                       std::optional<float> norm, const orvl::Detector_Calibration_Type* calibration,
                       Cadro_Image_Type& image);

/// Writes the image to `path`: 128, npts, then the nearest integers of G, the cell fastest,
/// as little-endian 32-bit integers. "" when it reached the disk whole, else why not (the
/// earlier file is then as it was).
std::string Write_Cadro_Image(const Cadro_Image_Type& image, const std::string& path);

/// The half-width h of the band of central cells for a percentage of cells (100 when absent):
/// the band is cells 65 - h to 64 + h.
int32_t Cadro_Band_Half_Width(std::optional<float> percent);

/// The vertical integration of the band of cells into `pattern` (every grid point, the
/// header fields from `first`, the first active numor).
void Integrate_Cadro_Image(Obtaris_Run_Type& run, const Cadro_Image_Type& image, const orvl::Powder_Numor_Type& first,
                           std::optional<float> percent, orvl::Diffraction_Pattern_Type& pattern);

}  // namespace obtaris
