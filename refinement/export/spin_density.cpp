// spin_density.cpp
// GEN_FOURIER_DENSITY and its summation DO_FFT: the spin-density coefficients of a phase out
// to sin(theta)/lambda = 1 as the reflection file <job code>_dens.fou, and the density on a
// grid as the binary map <job code>_dens.pgrid.
#include "refinement/export/spin_density.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <exception>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

#include "library/formats/visual_export.hpp"
#include "library/numerics/fft.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/export/export_support.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/form_factors/flipr.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

// Degrees per radian, 180/pi; it turns the phase from SPIN_DENSITY_COEFF into the degrees kept in
// the request and written to the .fou file.
constexpr float Deg = 57.29578f;
constexpr double Two_Pi = 6.283185307179586;

/// True when a grid of `n` points, each taking `bytes_per_point` bytes, fits in the machine's
/// memory. A larger grid is refused before it is asked for: with memory overcommitted, or
/// under a checking allocator, asking for it need not fail cleanly.
bool Grid_Fits_In_Memory(const std::array<std::int32_t, 3>& n, std::size_t bytes_per_point) {
  // The product is kept in floating point so that large sizes cannot wrap around as an integer
  // product could. A negative size counts as zero.
  long double bytes = static_cast<long double>(bytes_per_point);
  for (const std::int32_t d : n) bytes *= static_cast<long double>(std::max(d, 0));
#if defined(__linux__)
  // This is the installed memory, not what is free at the moment. sysconf returns -1 for a value
  // it cannot give, and the test then falls back to the largest ptrdiff_t.
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) return bytes <= static_cast<long double>(pages) * static_cast<long double>(page);
#endif
  return bytes <= static_cast<long double>(std::numeric_limits<std::ptrdiff_t>::max());
}

/// Index i reduced into 0..n-1.
std::int32_t Cell_Index(std::int32_t i, std::int32_t n) {
  // The C++ remainder takes the sign of i, so negative indices need the shift below: with n = 64,
  // -1 gives -1 and then 63. n must not be zero.
  const std::int32_t r = i % n;
  return r < 0 ? r + n : r;
}

// Linear offset with the first index running fastest; negative indices wrap to the far end of
// their axis. On a 64x64x64 grid (1, 0, -1) becomes 1 + 64 * (0 + 64 * 63) = 258049. The sizes are
// widened before multiplying, so the product is not formed in 32 bits.
std::size_t Grid_Offset(const std::array<std::int32_t, 3>& n, std::int32_t h, std::int32_t k, std::int32_t l) {
  return static_cast<std::size_t>(Cell_Index(h, n[0])) +
         static_cast<std::size_t>(n[0]) *
             (static_cast<std::size_t>(Cell_Index(k, n[1])) +
              static_cast<std::size_t>(n[1]) * static_cast<std::size_t>(Cell_Index(l, n[2])));
}

}  // namespace

void SPIN_DENSITY_COEFF(Model_Type& model, const Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                        const Cycle_State_Type& cycle, Messages_Type& messages,
                        Structure_Factors_State_Type& structure_factors, Export_State_Type& export_state,
                        std::int32_t pattern, std::int32_t phase, std::int32_t nsym, std::int32_t nat,
                        std::int32_t atoms_before, std::int32_t cen, float h, float k, float l, float s2,
                        float& modulus, float& phase_rad, float& a, float& b) {
  // The outputs are cleared first, so a return on failure leaves four zeros rather than values
  // from an earlier reflection.
  modulus = phase_rad = a = b = 0.0f;
  if (phase >= 1 && phase <= NPHT && (nsym <= 0 || cen <= 0)) {
    // No magnetic symmetry line: the reduced set of the phase's space group.
    Crystal_Phase_Type symmetry;
    // One non-positive count replaces both, so the operator count and the centring flag come from
    // the same symmetry set. Both are by-value parameters, so the caller's phase data keep their
    // values.
    Set_Phase_Symmetry(symmetry, model.Phase_Data_Set(phase).Space_Group);
    nsym = symmetry.NSYM;
    cen = symmetry.Centric;
  }
  Flipr_Phase_Type ph;
  if (!Flipr_Phase_Of_Run(model, reflections, cycle_setup, cycle, messages, structure_factors, pattern, phase, nsym, nat, atoms_before, cen, ph)) {
    Export_Failure(messages, export_state, structure_factors.Structure_Factor_Error_Text);
    return;
  }
  const Model_Context_Type context{messages, structure_factors.SPECIES_SLOTS(pattern)};
  const std::complex<float> fm = Magnetic_Structure_Factor(context, ph, {h, k, l}, s2);
  a = fm.real();
  b = fm.imag();
  modulus = std::abs(fm);
  phase_rad = Magnetic_Phase(a, b, ph.Cen != 1);
}

// The edge is divided by the spacing and rounded to the nearest integer, raised to 2m + 1 if
// needed, then to the next power of two. Edge 10, spacing 0.2 and m = 20 give 50, which exceeds 40
// and becomes 64. The cap is applied last and wins over the other rules: edge 50 gives 250, then
// 256, and returns 128.
std::int32_t Density_Grid_Size(float edge, float spacing, std::int32_t m) {
  std::int32_t n = static_cast<std::int32_t>(edge / spacing + 0.5f);
  if (n <= 2 * m) n = 2 * m + 1;
  for (std::int32_t p = 64; p <= 4096; p *= 2)
    if (p >= n) {
      n = p;
      break;
    }
  return std::min(n, 128);
}

// Each coefficient is spread over its symmetry equivalents in a reciprocal-space grid, which is
// transformed in place; the scaled real part becomes the density. Failures are reported through
// export_state, which the caller must test before using the map.
void DO_FFT(const Model_Type& model, Messages_Type& messages, Export_State_Type& export_state,
            const Density_Request_Type& rq, orvl::Grid_3D_Type<float>& density) {
  const auto n = rq.N;
  // A grid that cannot be allocated gives no map: the error state keeps the .pgrid unwritten.
  try {
    // Both arrays are counted at once, 4 + 8 = 12 bytes a point with the usual 4-byte float, so
    // 128x128x128 needs about 25 million bytes. Throwing here sends a refusal down the same path
    // as a failed allocation.
    if (!Grid_Fits_In_Memory(n, sizeof(float) + sizeof(std::complex<float>))) throw std::bad_alloc();
    density = orvl::Grid_3D_Type<float>(n[0], n[1], n[2]);
  } catch (const std::exception&) {  // bad_alloc, or a size beyond any vector
    WRITE_MESSAGE(messages, " => Error Allocating memory for RHO array");
    Export_Failure(messages, export_state, " => Error Allocating memory for RHO array");
    return;
  }
  const std::size_t cells = density.Node_Count();
  std::vector<std::complex<float>> grid;
  try {
    grid.assign(cells, {});
  } catch (const std::exception&) {  // bad_alloc, or a size beyond any vector
    WRITE_MESSAGE(messages, " => Error Allocating memory for Re[RHO]");
    Export_Failure(messages, export_state, " => Error Allocating memory for Re[RHO]");
    return;
  }
  const auto& phd = model.Phase_Data_Set(rq.Phase);
  // A stored volume of zero means it is computed from the cell lengths and angles. If that is zero
  // too, the division below uses 1.
  const float volume = phd.Cell.Dir_Vol != 0.0f
                           ? phd.Cell.Dir_Vol
                           : orvl::Cell_Volume(phd.Cell.Cell_Len, phd.Cell.Cell_Ang);
  Export_Lines_Type info;
  const auto& ops = phd.Space_Group.Sym_Ops;
  // Bounded by both the stored operators and the multiplicity, so the loop cannot index past the
  // list; a negative multiplicity gives no operators.
  const std::size_t nops = std::min(ops.size(), static_cast<std::size_t>(std::max(phd.Space_Group.Multiplicity, 0)));
  for (const Spin_Coefficient_Type& r : rq.Reflections) {
    const std::complex<float> f = std::complex<float>(r.A, r.B) / (volume != 0.0f ? volume : 1.0f);
    for (std::size_t o = 0; o < nops; ++o) {
      const auto& R = ops[o].Rotation;
      const auto& t = ops[o].Translation;
      // The index is a row vector multiplied by the rotation, hence the sums run down the columns
      // of R. For the operator -y, x, z the reflection (1, 2, 3) becomes (2, -1, 3).
      std::int32_t h = r.H * R[0][0] + r.K * R[1][0] + r.L * R[2][0];
      std::int32_t k = r.H * R[0][1] + r.K * R[1][1] + r.L * R[2][1];
      std::int32_t l = r.H * R[0][2] + r.K * R[1][2] + r.L * R[2][2];
      // The translation shifts the phase by -2 pi h.t, taken with the original index and not the
      // rotated one. With t = (0, 0, 1/2), l = 1 reverses the sign of the coefficient and l = 2
      // leaves it unchanged.
      const double phi = -Two_Pi * (r.H * t[0] + r.K * t[1] + r.L * t[2]);
      std::complex<float> fp = f * std::complex<float>(static_cast<float>(std::cos(phi)), static_cast<float>(std::sin(phi)));
      // Logged before the sign change below, so the file shows the index as the operator produced
      // it. A and B are the undivided input; the last two columns are divided by the volume and
      // phase-shifted.
      info.Line("(3I4,1X,4F12.4)", h, k, l, r.A, r.B, fp.real(), fp.imag());
      // Brings the index into the half-space l > 0, or l = 0 with h > 0, or l = h = 0 with k >= 0.
      // Reversing an index conjugates its coefficient: (1, 0, -2) becomes (-1, 0, 2) with
      // conj(fp).
      if (l < 0 || (l == 0 && h < 0) || (l == 0 && h == 0 && k < 0)) {
        h = -h, k = -k, l = -l;
        fp = std::conj(fp);
      }
      // Assigned, not added: several operators can lead to the same index, and summing would count
      // that reflection more than once. Storing the conjugate at the opposite index gives the
      // symmetry of a real density, which is why only the real part is read after the transform.
      grid[Grid_Offset(n, h, k, l)] = fp;
      grid[Grid_Offset(n, -h, -k, -l)] = std::conj(fp);
    }
  }
  // Must be copied before HFFT, which overwrites the grid. Ten values go on a line and the last
  // line may be shorter: 262144 cells give 26214 full lines and one of 4.
  std::vector<float> real_parts(cells);
  for (std::size_t c = 0; c < cells; ++c) real_parts[c] = grid[c].real();
  for (std::size_t c = 0; c < cells; c += 10) {
    const std::size_t e = std::min(cells, c + 10);
    info.Line("(10G11.4)", std::vector<float>(real_parts.begin() + static_cast<std::ptrdiff_t>(c),
                                              real_parts.begin() + static_cast<std::ptrdiff_t>(e)));
  }
  const std::string name = Density_Fft_File_Name;
  const int unit = Open_Export_File(messages, export_state, name);
  if (unit < 0) return;
  if (!info.Write(messages, export_state, unit, name)) return;
  Close_Export_File(messages, export_state, unit, name);
  std::int32_t status = 0;
  orvl::HFFT(std::span<std::complex<float>>(grid), n, -1, status);
  if (status != 0) {
    Export_Failure(messages, export_state, " => The Fourier transform of the spin density failed (grid " + std::to_string(n[0]) + "x" +
                            std::to_string(n[1]) + "x" + std::to_string(n[2]) + ")");
    return;
  }
  const float scale = static_cast<float>(cells);
#pragma omp parallel for schedule(static)
  for (std::int32_t kz = 0; kz < n[2]; ++kz)
    for (std::int32_t jy = 0; jy < n[1]; ++jy)
      for (std::int32_t ix = 0; ix < n[0]; ++ix) {
        // The density shares the offset rule of the coefficient grid. Each pass writes a cell of
        // its own, so the parallel loop needs no locking.
        const std::size_t c = Grid_Offset(n, ix, jy, kz);
        density.Values[c] = grid[c].real() * scale;
      }
}

// Generates the reflections, evaluates their coefficients, writes the .fou file, then has DO_FFT
// build the density and writes it as a map. The order matters: the grid sizes depend on the
// largest indices found in the reflection loop. A pattern or phase out of range returns without a
// message.
void GEN_FOURIER_DENSITY(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                         const Cycle_Setup_Type& cycle_setup, const Cycle_State_Type& cycle, Messages_Type& messages,
                         Structure_Factors_State_Type& structure_factors, Export_State_Type& export_state,
                         Main_State_Type& main_state, std::int32_t pat, std::int32_t ph, std::int32_t atoms_before,
                         std::int32_t nat) {
  if (ph < 1 || ph > NPHT || pat < 1 || pat > NPATT) return;
  const auto& phd = model.Phase_Data_Set(ph);
  const std::string code = orvl::Trim_Text(CODEFIL(model, main_state, 0));
  const std::string fou_name = Density_Fourier_File_Name(model);
  // The list is sized in advance to the reflection limit, with at least one entry; ok reports
  // whether the generation stayed within it.
  std::vector<orvl::Hkl_Refl_Type> list(static_cast<std::size_t>(std::max(limits.MaxREFLX, 1)));
  std::int32_t count = 0;
  bool ok = true;
  orvl::Gen_Hkl_Arrays_Ext(phd.Cell, phd.Space_Group, true, 0.0f, 1.0f, "s", count, list, false, &ok);
  Density_Request_Type rq;
  rq.Phase = ph;
  Export_Lines_Type fou;
  if (ok) {
    std::array<std::int32_t, 3> m{};
    for (std::int32_t i = 0; i < std::clamp(count, 0, static_cast<std::int32_t>(list.size())); ++i) {
      const orvl::Hkl_Refl_Type& r = list[static_cast<std::size_t>(i)];
      Spin_Coefficient_Type c;
      c.H = r.H[0], c.K = r.H[1], c.L = r.H[2], c.S = r.S;
      float phase = 0.0f;
      SPIN_DENSITY_COEFF(model, reflections, cycle_setup, cycle, messages, structure_factors, export_state, pat, ph,
                         phd.Items.Nsym, nat, atoms_before, phd.Items.Cen, static_cast<float>(c.H),
                         static_cast<float>(c.K), static_cast<float>(c.L), c.S * c.S, c.Modulus, phase, c.A, c.B);
      // Leaves before the .fou file is opened, so a failed coefficient does not produce a partial
      // table.
      if (export_state.Export_Error) return;
      c.Phase = phase * Deg;
      // The modulus fills both of the first two real columns; the third is the phase in degrees.
      fou.Line("(3I4,3F12.4)", c.H, c.K, c.L, c.Modulus, c.Modulus, c.Phase);
      for (std::size_t a = 0; a < 3; ++a) m[a] = std::max(m[a], std::abs(r.H[a]));
      rq.Reflections.push_back(c);
    }
    const auto& nn = phd.Items.NN_Grid;
    float spacing = 0.2f;
    // The finest spacing among the axes with a positive division count is used for all three.
    // Edges 10, 8, 6 with counts 50, 20, 0 give 0.2 and 0.4, so 0.2 is taken. If no count is
    // positive, the default of 0.2 returns.
    if (nn[0] + nn[1] + nn[2] != 0) {
      spacing = 1.0e30f;
      for (std::size_t a = 0; a < 3; ++a)
        if (nn[a] > 0) spacing = std::min(spacing, phd.Cell.Cell_Len[a] / static_cast<float>(nn[a]));
      if (!(spacing < 1.0e30f)) spacing = 0.2f;
    }
    for (std::size_t a = 0; a < 3; ++a) rq.N[a] = Density_Grid_Size(phd.Cell.Cell_Len[a], spacing, m[a]);
  }
  // Reached also when the reflection list overflowed; the file is then written without any
  // reflection lines.
  const int unit = Open_Export_File(messages, export_state, fou_name);
  if (unit < 0) return;
  if (!fou.Write(messages, export_state, unit, fou_name)) return;
  Close_Export_File(messages, export_state, unit, fou_name);
  // Overflow is reported by messages only and does not set the export error state here; no map is
  // written.
  if (!ok) {
    WRITE_MESSAGE(messages, orvl::Fortran_Write("(A,I7)", " => Maximum number or reflections attained! Increase MaxREFLX above ",
                                      count));
    WRITE_MESSAGE(messages, " => Spin Density not calculated!");
    return;
  }
  orvl::Grid_3D_Type<float> density;
  DO_FFT(model, messages, export_state, rq, density);
  // DO_FFT can return with the density empty or still zero, so the error state decides whether the
  // map is written.
  if (export_state.Export_Error) return;
  if (!orvl::Write_Grid_Map(density, phd.Cell, "Spin Density Generated by Kestrane", Density_Map_Base(model), "P"))
    Export_Failure(messages, export_state, " => " + orvl::Trim_Text(orvl::Visual_Export_Error_Text()));
}

}  // namespace ks
