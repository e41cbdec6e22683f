// fourier_job.hpp
// The one job of the Fourier-map program: file names and texts, the flags of the
// instructions given, the crystal data, the synthesis settings, the reflections, the
// map and the peaks, and the error code of the run steps. The file names of a job all
// derive from the stem of its instruction file (File_Stem), which the windowed front
// shares.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/maps/maps_calculations.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace fr {

inline constexpr int32_t Max_Atoms = 800;
inline constexpr int32_t Max_Reflections = 100000;
/// The largest distance a List Dist command may ask for (angstrom).
inline constexpr float Max_List_Distance = 20.0f;
inline constexpr const char* Release = "04.06";
inline constexpr const char* Version_Text = "(Version: Windows XP/Vista/7)   ";  // 32 characters

/// One reflection of the reflection file, fields in the order of its record.
struct Fourier_Reflection {
  int32_t h = 0, k = 0, l = 0, mult = 0;
  float fobs = 0.0f, fcal = 0.0f, sigma = 0.0f, stl = 0.0f, weight = 1.0f, phase = 0.0f;
  float a = 0.0f, b = 0.0f, coef_re = 0.0f, coef_im = 0.0f;
};

/// Synthesis kinds.
enum Synthesis : int32_t { Fourier_Fo = 1, Fourier_Fc = 2, Difference = 3, Patterson_Fo = 4, Patterson_Fc = 5,
                           Fourier_AB = 6 };

/// Columns of the reflection file, from 1 (0: absent).
struct Reflection_Columns {
  int32_t h = 0, k = 0, l = 0, fo = 0, fc = 0, sf = 0, ph = 0, a = 0, b = 0;
  bool operator==(const Reflection_Columns&) const = default;
};

/// The layout a reflection file is read in without a Form instruction: h k l Fobs Fcal Phase.
inline constexpr Reflection_Columns Default_Reflection_Columns{1, 2, 3, 4, 5, 0, 6, 0, 0};

struct Fourier_Job {
  // File names and texts.
  std::string input_file, output_file, refl_file, atom_file, peaks_file, bin_file, mem_file, code;
  std::string title, title_box, spg_symbol;
  // Units of the open files (-1 when closed).
  int32_t input_unit = -1, output_unit = -1, refl_unit = -1, atom_unit = -1;
  // Flags of the instructions given.
  bool has_title = false, has_cell = false, has_spgr = false, has_grid = false, has_atoms = false, has_four = false,
       has_tran = false, has_refl_limits = false, has_scan = false, write_bin = false, has_form = false;
  int32_t form_line = 0;    // line of the Form instruction (0 without one)
  int32_t file_state = 0;   // 0 none, 1 reflection file, 2 atom file, 3 both
  int32_t list_state = 0;   // 0 nothing, 1 atoms, 2 distances, 3 both
  bool signed_fobs = false, list_sf = false, use_mem = false;
  // Crystal data.
  orvl::Cell_Type cell;
  orvl::Space_Group_Type spg;
  orvl::Atom_Site_List_Type atoms;
  // Synthesis data.
  int32_t synth_type = Fourier_Fo;
  std::vector<Fourier_Reflection> refl;    // nref records
  int32_t hmin = 0, hmax = 0, kmin = 0, kmax = 0, lmin = 0, lmax = 0;
  float smin = 0.0f, smax = 0.0f, sig_cut = 0.0f;
  bool smin_given = false, smax_given = false;
  Reflection_Columns col;
  int32_t nx = 0, ny = 0, nz = 0;
  int32_t nref_used = 0, ncoef = 0;
  // Reflections read but left out of the map: beyond the sin(theta)/lambda limits, and
  // within them but of Fobs below the sigma cut (below 0 without one).
  int32_t nref_outside = 0, nref_weak = 0;
  float f000 = 0.0f, scale = 1.0f;
  float rho_max = 0.0f, rho_min = 0.0f, rho_mean = 0.0f, rho_sigma = 0.0f;
  std::array<float, 2> x_range{}, y_range{}, z_range{};
  std::array<float, 3> step{};
  std::array<std::array<float, 3>, 3> u_matrix{};
  int32_t npeaks_wanted = 0, npeaks = 0;
  int32_t input_line = 0;                 // line of the instruction file read last
  int32_t scan_line = 0;                  // line of the Scan instruction
  float dist_min = 1.0f, dist_max = 2.5f, dist_third = 0.0f;
  orvl::Map_Array_Type rho;
  orvl::Real_Matrix_Type peaks;           // 5 rows, one column per peak
  double cpu_start = 0.0, cpu_end = 0.0;
  int32_t ierr = 0;
};

/// Initial values of the job; the atom list is emptied.
void Init_Fourier_Job(Fourier_Job& job);

/// The stem of a file name: its base name (folders dropped, either separator) cut at
/// its last "."; the whole base name when it holds none.
std::string File_Stem(std::string_view name);

/// The derived file names of an instruction file: the folder
/// of the instruction file followed by its stem and `extension` (".pks", ".bin", ...).
std::string Derived_Name(std::string_view input_file, std::string_view extension);

}  // namespace fr
