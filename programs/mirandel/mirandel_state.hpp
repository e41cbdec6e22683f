// mirandel_state.hpp
// The one Fourier job of the windowed front mirandel (its input data), the state flags
// that every command tests, and the map the front holds once it has read a binary map
// file. The whole state of a run is one Mirandel_Type, which every routine receives.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/window_commands.hpp"
#include "library/atoms/atom_records.hpp"
#include "library/maps/maps_calculations.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace mv {

// Widths of the fixed texts where they are stored, written or compared.
inline constexpr std::size_t Title_Length = 80;
inline constexpr std::size_t Name_Length = 150;
inline constexpr std::size_t Symbol_Length = 20;

/// Synthesis kinds of `synth_type`.
enum Synthesis : int32_t { Fobs_Synthesis = 1, Fcal_Synthesis = 2, Difference_Synthesis = 3, Fobs_Patterson = 4,
                           Fcal_Patterson = 5, AB_Synthesis = 6 };

/// What a job was opened from (`file_kind`).
enum File_Kind : int32_t { Instruction_File = 0, Binary_Map = 1, Ascii_Map = 2, Map_Format = 3 };

/// What the instruction file of a job gave where the reader puts a value of its own when
/// the file gives none, or where fourier reads a value in a form of its own: Save writes
/// such a value as the file gave it while the user keeps it, so that fourier reads the saved
/// job as it read the file. A job not read from an instruction file gave everything.
struct Values_Read_Type {
  bool from_file = false;        ///< the job was read from an instruction file
  bool title_line = true;        ///< the file had a title line
  bool title_bare = false;       ///< ... with no text after its keyword
  std::string title;             ///< the title the reader left
  int32_t dist_count = 3;        ///< numbers on the file's "List dist" line: 0, 2 or 3
  std::array<float, 3> dist{};   ///< dist_min, dist_max, dist_third as the reader left them
  /// The limits of "Reflec Smin", "Smax" (or "Srange") and "Sigma" lines, each given or
  /// not, and as the reader left them.
  bool smin_given = false, smax_given = false, sig_given = false;
  float smin = 0.0f, smax = 0.0f, sig_cut = 0.0f;
  bool grid_line = false;        ///< the file had a "Grid" line of three numbers ...
  std::array<int32_t, 3> grid{}; ///< ... these, whatever their values
  int32_t synth_type = 0;        ///< the synthesis the reader left
  /// The line (from 1) of an instruction that could not be read, where the reading
  /// stopped, and its text; 0 when the file was read to its end.
  int32_t stopped_line = 0;
  std::string stopped_text;
  /// The file the job was read from, as the front found it (set by the command that opened
  /// it); blank for a job not read from a file.
  std::string file;
};

/// The user's comments of one instruction of the job's file, which Save writes back with
/// the line it writes for that instruction; an instruction that the job no longer holds
/// takes its comments with it.
struct Comment_Lines_Type {
  /// The comment lines before it: from the instruction before it, or from the heading of
  /// the section it stands in when this front wrote the file.
  std::vector<std::string> before;
  /// A "!" that begins a word after the words that fourier reads of the instruction's own
  /// line, and the rest of that line.
  std::string tail;
  /// The comment lines after it, up to the heading of a section that this front wrote.
  std::vector<std::string> after;
};

/// The instructions that Save writes a line of its own for (two for a fobs synthesis
/// with its options and the synthesis that follows it, or for limits out of order): the
/// places of the user's comments.
enum class Comment_Place : int32_t { Title, Cell, Space_Group, Atom_File, Synthesis, Grid, F000, Limits, Sigma,
                                     Reflection_File, Binary_File, Columns, List_Atoms, List_Distances, Peaks, End };
inline constexpr std::size_t Comment_Places = static_cast<std::size_t>(Comment_Place::End) + 1;

/// The user's comments of the job's file, each with the instruction it stands with.
struct File_Comments_Type {
  std::array<Comment_Lines_Type, Comment_Places> places;
  std::vector<Comment_Lines_Type> atoms;  ///< by atom of the job's list
  /// The lines after the file's "End", which neither fourier nor this front reads.
  std::vector<std::string> after_end;
  Comment_Lines_Type& operator[](Comment_Place p) { return places[static_cast<std::size_t>(p)]; }
  const Comment_Lines_Type& operator[](Comment_Place p) const { return places[static_cast<std::size_t>(p)]; }
};

/// The Fourier job, fields in the order of its record. Texts are held trimmed; they are
/// cut to their widths where they are stored.
struct Input_Data {
  std::string title, work_dir, code, input_file, atom_file, refl_file, output_file, bin_file, map_file, spg_symbol;
  orvl::Cell_Type cell;
  orvl::Atom_Site_List_Type atoms;
  int32_t synth_type = 0;
  /// The words of a "Fourier fobs" line from its type word on, lower case as fourier reads
  /// them, with the options after it (msf, sflist, mem and its density file); blank for a
  /// job that did not come with such a line. fourier keeps these options when a later
  /// "Fourier" line names another synthesis, and so does the job.
  std::string fobs_words;
  int32_t nx = 0, ny = 0, nz = 0;
  /// nx, ny, nz are the grid of the map of the job's run (the views need it), which fourier
  /// chose: the job's own grid is `job_grid` (0 in any count: automatic).
  bool grid_of_map = false;
  std::array<int32_t, 3> job_grid{};
  float f000 = 0.0f, scale = 0.0f;
  float smin = 0.0f, smax = 0.0f, sig_cut = 0.0f;
  int32_t col_h = 0, col_k = 0, col_l = 0, col_fo = 0, col_fc = 0, col_sf = 0, col_ph = 0, col_a = 0, col_b = 0;
  std::array<std::array<float, 3>, 3> transform{};
  int32_t write_bin = 0;
  int32_t npeaks_wanted = 0;
  int32_t has_scan = 0;
  int32_t list_mode = 0;
  float dist_min = 0.0f, dist_max = 0.0f, dist_third = 0.0f;
  // Keyword flags of the instruction file.
  int32_t has_title = 0, has_cell = 0, has_spgr = 0, has_grid = 0, has_atoms = 0, has_four = 0, has_tran = 0,
          has_refl_limits = 0, file_state = 0, has_form = 0;
  /// The binary map file that the job's "File bin" line names (with ".bin" when the name
  /// has no "."), as fourier writes it; blank when the line names none, and fourier writes
  /// the code of the instruction file followed by ".bin".
  std::string bin_name;
  /// The instructions of the job's file that the job holds in no field of its own, as the
  /// file gave them: a transformation matrix with the lines of its rows, and lines this
  /// front does not read, with the user's comment lines among them. Save writes them back.
  std::vector<std::string> kept_lines;
  /// The user's comments of the other instructions of the job's file.
  File_Comments_Type comments;
  Values_Read_Type values_read;
};

/// The grid the job asks fourier for (0 in any count: automatic).
inline std::array<int32_t, 3> Job_Grid(const Input_Data& d) {
  return d.grid_of_map ? d.job_grid : std::array<int32_t, 3>{d.nx, d.ny, d.nz};
}

/// The state flags and names beside the job.
struct Front_State {
  int32_t file_kind = Instruction_File;
  bool error_flag = false;
  bool cancelled = false;
  bool modified = false;
  bool run_ok = false;
  bool settings_changed = false;
  int32_t viewer_window = -1;
  std::string os_tag;        // "WIND" or "UNIX"
  char path_sep = '/';
  std::string install_dir;   // KESTRANE at start-up
  std::string browser;
  /// The program started by Fourier Program: `fourier` beside this program, else by name.
  std::string fourier_program;
  /// Fourier Program ran and its map has not been loaded yet, so the loader need not
  /// run it again.
  bool map_pending = false;
  /// What the last failing reader or writer of a file reports (blank when it reported
  /// nothing); the commands show it in the error box and blank it.
  std::string failure;
  /// The listing of the last run of fourier exists, so Output Fourier can show it.
  bool listing_ready = false;
  /// The instruction file as the job was read from it or last saved to it: a save over it
  /// asks first when another program (another mirandel) changed it since.
  kit::Model_File_Stamp_Type Model_File_Stamp;
  /// The files the window wrote under names it made (a binary map beside a text map, a
  /// printout kept under the name the print dialog shows): written again without a question.
  kit::Written_Files_Type Written;
};

/// The map as the front holds it.
struct Map_Data {
  orvl::Map_Array_Type rho;      // nx x ny x nz, point (i, j, k) at ((i-1)/nx, ...)
  orvl::Map_Array_Type rho_box;  // (nx+1) x (ny+1) x (nz+1) over the map box
  std::array<float, 2> x_range{}, y_range{}, z_range{};
  std::array<float, 3> step{};
  float rho_min = 0.0f, rho_max = 0.0f;
  float rho_mean = 0.0f, rho_sigma = 0.0f;
  std::string release;
  orvl::Space_Group_Type space_group;
  /// The atoms of the loaded map, with the peaks that fourier found after them: what the
  /// views draw. The job's own atom list is not touched by loading a map.
  orvl::Atom_Site_List_Type atoms;
  /// XY, YZ, ZX: the plane of a and b, of b and c, of c and a is not rectangular.
  std::array<bool, 3> oblique{};
};

/// One entry of the extended atom list that the iso-surface view draws with its bonds.
struct Extended_Atom_Type {
  int32_t ext_atom = 0;                    // atom number in `atoms` (from 1)
  int32_t ext_bonded_count = 0;            // 0 .. 10
  std::array<int32_t, 10> ext_bonded{};    // entry numbers (from 1) in this list
  std::array<float, 3> ext_frac{};
  std::array<float, 3> ext_cart{};
};

/// One record of the iso-surface mesh: a position and its group code.
struct Mesh_Record_Type {
  std::array<float, 3> pos{};
  float group = 0.0f;
};

/// The state of the map view that outlives each visit to it.
struct Graphics_Parameters {
  int32_t view_mode = 1;
  int32_t section_dir = 1;
  int32_t layer_x = 1, layer_y = 1, layer_z = 1;
  bool sum_on = false;
  int32_t sum_count = 1;
  std::array<float, 2> sum_from{}, sum_to{};
  float sum_from_typed = 0.0f, sum_to_typed = 0.0f;
  bool sum_all = true, sum_positive = false, sum_negative = false;
  bool legends_on = false, pointer_on = false, atoms_on = false, peaks_on = false;
  bool plane_on = false;
  float plane_theta = 0.0f, plane_phi = 0.0f, plane_offset = 0.0f;
  std::array<float, 4> plane_box{};        // across from, to; up from, to (angstroms)
  std::array<float, 3> plane_normal{};
  std::array<std::string, 3> plane_point_text{};
  float plane_radius = 5.0f;
  // Section geometry of the current drawing.
  float sec_u_min = 0.0f, sec_v_min = 0.0f, sec_w_min = 0.0f;
  float step_u = 0.0f, step_v = 0.0f, step_w = 0.0f;
  float plot_x_min = 0.0f, plot_x_max = 0.0f, plot_y_min = 0.0f, plot_y_max = 0.0f;
  float half_step_x = 0.0f, half_step_y = 0.0f;
  /// The section grid S, s_nu across by s_nv up, S(i, j) at (i-1) + s_nu (j-1).
  int32_t s_nu = 0, s_nv = 0;
  std::vector<float> S;
  int32_t sec_n_u = 0, sec_n_v = 0;        // points across and up of a layer section
  float sec_u_max = 0.0f, sec_v_max = 0.0f, sec_w_max = 0.0f;
  std::array<std::array<float, 2>, 4> corner{};
  int32_t corner_orientation = 0;
  // Contour levels, colours and styles.
  int32_t n_levels = 20;
  float level_rho_min = 0.0f, level_rho_max = 0.0f, level_sigma_min = 0.0f, level_sigma_max = 0.0f;
  bool levels_by_sigma = false, levels_set = false;
  int32_t colour_set = 1;
  bool user_colours_set = false;
  std::array<std::array<int32_t, 3>, 20> user_colour{};
  /// Per level: palette entry, line type 0 .. 4, width 1 .. 5.
  std::array<std::array<int32_t, 3>, 20> level_style = [] {
    std::array<std::array<int32_t, 3>, 20> s{};
    for (int32_t k = 0; k < 20; ++k) s[static_cast<std::size_t>(k)] = {197 + k, 0, 1};
    return s;
  }();
  std::array<float, 20> level_value{};
  /// Drawing area (fractions of the window) and plot units of the last picture: x1, y1, x2, y2.
  std::array<double, 4> last_area{0, 0, 1, 1}, last_units{0, 0, 1, 1};
  float view_azimuth = -90.0f, view_elevation = 22.5f;
  int32_t background = 0, foreground = 0xFFFFFF;
  int32_t mouse_button = 0;
  double mouse_x = 0.0, mouse_y = 0.0;
  // Iso-surface view.
  float iso_sigma = 1.5f;
  /// Fractional box of the mesh (x from, to, y from, to, z from, to) set by the box dialog.
  std::array<float, 6> iso_box{};
  bool iso_keep_box = false, iso_has_atoms = false;
  std::array<float, 3> iso_centre{};
  std::array<std::array<float, 3>, 3> rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::vector<Mesh_Record_Type> mesh;
  int32_t mesh_count = 0;
  int32_t n_ext = 0;
  std::vector<Extended_Atom_Type> ext;
  /// The atoms of the job expanded to the conventional cell, built at the first drawing
  /// of atoms in a visit to the view.
  orvl::Atom_Site_List_Type cell_atoms;
  bool cell_atoms_built = false;
  /// Enabled state of the main-menu items the view greys, saved on entry.
  std::array<bool, 5> saved_menu_enabled{};

  float& S_At(int32_t i, int32_t j) {
    return S.at(static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(s_nu) * static_cast<std::size_t>(j - 1));
  }
  float S_At(int32_t i, int32_t j) const {
    return S.at(static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(s_nu) * static_cast<std::size_t>(j - 1));
  }
};

/// The whole state of one run of mirandel.
struct Mirandel_Type {
  Input_Data input;
  Front_State front;
  Map_Data map;
  Graphics_Parameters view;
};

/// The atoms the views draw: the loaded map's (its atoms, then its peaks), or the job's
/// while no map holds any.
inline const orvl::Atom_Site_List_Type& Drawn_Atoms(const Mirandel_Type& m) {
  return m.map.atoms.Atom_Count > 0 ? m.map.atoms : m.input.atoms;
}

}  // namespace mv
