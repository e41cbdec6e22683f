// instrument_current.cpp
// The current instrument and orientation: reset, the built-in instruments, the
// orientation setter, and the listing and definition-file forms of the record.
#include <algorithm>
#include <string>

#include "library/instrument/instrument.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// Default orientation matrix of the built-in instruments, by rows.
constexpr Matrix_3<float> Default_UB{{{-0.0989455f, 0.0045075f, -0.1588914f},
                                      {0.0671905f, -0.1487497f, -0.0460609f},
                                      {-0.1005396f, -0.0642365f, 0.0607861f}}};

// Number of the ten time intervals of motor i whose first element exceeds 1.0e-4.
int32_t Filled_Intervals(const Diffractometer_Type& d, std::size_t i) {
  // range_time may hold fewer rows than there are motors, or none at all before a table is read. A
  // motor without a row counts as having no intervals, so callers can loop over all motors without
  // testing the table first.
  if (i >= d.range_time.size()) return 0;
  // A pair counts by its first element alone, so {0.0, 5.0} is not counted while {10.0, 0.0} is.
  return static_cast<int32_t>(std::count_if(d.range_time[i].begin(), d.range_time[i].end(),
                                            [](const std::array<float, 2>& p) { return p[0] > 1.0e-4f; }));
}

// Motors that have both a name/limit slot and (for the intervals) a table row.
std::size_t Angular_Motors(const Diffractometer_Type& d) {
  // The clamp keeps every loop that uses this count inside the fixed-size name and limit arrays. A
  // num_ang of -1 gives 0 rather than a huge unsigned number, and one above Max_Angular_Motors
  // gives that maximum.
  return static_cast<std::size_t>(std::clamp(d.num_ang, 0, Max_Angular_Motors));
}

// Both output forms share this loop and differ only in the formats they pass. A motor without
// intervals still gets its name line with a count of 0, because Read_Current_Instrm expects one
// such line for each motor.
void Write_Range_Time(int32_t unit, const Diffractometer_Type& d, std::string_view name_format,
                      std::string_view pair_format) {
  for (std::size_t i = 0; i < Angular_Motors(d); ++i) {
    const int32_t n = Filled_Intervals(d, i);
    Unit_Write(unit, name_format, d.ang_names[i], n);
    // The first n pairs are written, so the filled intervals must stand at the front of the row,
    // which is where the reader puts them, starting from index 0.
    for (int32_t j = 0; j < n; ++j) Unit_Write(unit, pair_format, d.range_time[i][j]);
  }
}

void Write_Resolution_Surface(int32_t unit, const Diffractometer_Type& d) {
  Write_Record(unit, "");
  // The flag decides, not the size of the table: Reset_Current_Instrument clears the flag but
  // leaves the rows in place.
  if (!d.res_surface_given) {
    Write_Record(unit, " => No resolution surface has been provided");
    return;
  }
  Write_Record(unit, "RESOLUTION SURFACE OF THE INSTRUMENT: " + Trim_Text(d.name));
  // Only the rows and columns the table holds are written.
  const std::size_t rows = std::min<std::size_t>(std::max(d.res_num_rows, 0), d.res_surface.size());
  for (std::size_t r = 0; r < rows; ++r) {
    const auto& row = d.res_surface[r];
    // Each row is limited by its own length as well as by the declared number. With res_num_cols 8
    // and a row of 5 values, 5 are written, and an empty row writes no record.
    const std::size_t cols = std::min<std::size_t>(std::max(d.res_num_cols, 0), row.size());
    if (cols > 0) Unit_Write(unit, "(12x,20f10.4)", std::vector<float>(row.begin(), row.begin() + cols));
  }
}

// Flattens the matrix column by column, so element [1][0] comes second and [0][1] fourth. The
// SETTING keyword is read in the same order, with value 3*j+i going to setting[i][j], and the two
// must change together.
std::array<float, 9> Columns_Of(const Matrix_3<float>& m) {
  return {m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]};
}

// Prints the shared instrument and orientation records for a human reader and changes neither. The
// labels here are not the keywords of the definition file, so this text cannot be read back.
void Write_Listing(int32_t unit) {
  const Diffractometer_Type& d = Current_Instrument;
  const Orientation_Type& o = Current_Orientation;
  const bool laue = Is_Laue_Instrument(d);
  const std::string rule = " " + std::string(75, '-');
  const std::string units = " " + d.dist_units;
  Write_Record(unit, rule);
  Write_Record(unit, " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---");
  Write_Record(unit, rule);
  Write_Record(unit, " ");
  Write_Record(unit, "        INFO: " + d.info);
  Write_Record(unit, "        NAME: " + d.name);
  Write_Record(unit, "        GEOM: " + d.geom);
  Write_Record(unit, "    BL_FRAME: " + d.bl_frame);
  Write_Record(unit, "  DIST_UNITS: " + d.dist_units);
  Write_Record(unit, "  ANGL_UNITS: " + d.angl_units);
  Write_Record(unit, "    DET_TYPE: " + d.det_type);
  Unit_Write(unit, "(a,f8.3,a)", "  DIST_SDETR: ", d.dist_det, units);
  // A Laue instrument works with a band of wavelengths and shows its two limits here. Any other
  // geometry shows one wavelength instead, further down beside the UB matrix.
  if (laue) {
    Unit_Write(unit, "(a,f8.3,a)", "  LAMBDA_MIN: ", d.wave_min, " Angstroms");
    Unit_Write(unit, "(a,f8.3,a)", "  LAMBDA_MAX: ", d.wave_max, " Angstroms");
  }
  Unit_Write(unit, "(a,f8.3,a)", "  HORIZ_SIZE: ", d.horiz_size, units);
  Unit_Write(unit, "(a,f8.3,a)", "   VERT_SIZE: ", d.vert_size, units);
  Unit_Write(unit, "(a,f8.3,a)", "   ANODE_GAP: ", d.anode_gap, units);
  Unit_Write(unit, "(a,f8.3,a)", " CATHODE_GAP: ", d.cathode_gap, units);
  Unit_Write(unit, "(a,i5)", "  HORIZ_PXEL: ", d.num_horiz_pixels);
  Unit_Write(unit, "(a,i5)", "   VERT_PXEL: ", d.num_vert_pixels);
  Unit_Write(unit, "(a,2f9.3)", "   GN_CENTRE: ", d.gn_centre);
  // The count is printed as stored, while the loop below uses the clamped number, so the lines
  // that follow can be fewer than the count says.
  if (d.num_ang > 0) {
    Unit_Write(unit, "(a,i5)", "  NUMBER_ANG: ", d.num_ang);
    Write_Record(unit, "  Names of Angular Motors, Limits (Min-Max), Offsets and velocities (deg/s):   ");
    for (std::size_t i = 0; i < Angular_Motors(d); ++i)
      Unit_Write(unit, "(a,4f9.3)", "         " + d.ang_names[i], d.ang_limits[i], d.ang_offsets[i],
                 d.ang_velocity[i]);
  }
  if (d.num_disp > 0) {
    Unit_Write(unit, "(a,i5)", "  NUMBER_DISP: ", d.num_disp);
    Write_Record(unit, "  Names of Displacement Motors, Limits (Min-Max) and Offsets:   ");
    for (int32_t i = 0; i < std::min(d.num_disp, Max_Displacement_Motors); ++i)
      Unit_Write(unit, "(a,3f9.3)", "         " + d.disp_names[i], d.disp_limits[i], d.disp_offsets[i]);
  }
  Unit_Write(unit, "(a,3f8.2)", "  DET_OFFSET: ", d.det_offsets);
  // The three axis vectors are the columns of the setting matrix, not its rows.
  Unit_Write(unit, "(a,3f8.3)", "   e1_COMPNT: ", Column(d.setting, 0));
  Unit_Write(unit, "(a,3f8.3)", "   e2_COMPNT: ", Column(d.setting, 1));
  Unit_Write(unit, "(a,3f8.3)", "   e3_COMPNT: ", Column(d.setting, 2));
  // Until Update_Current_Instrm_UB has run there is no matrix and no inverse to show, so the whole
  // block is left out, including the wavelength.
  if (o.orient_set) {
    Write_Record(unit, " ");
    Write_Record(unit, "       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX");
    Write_Record(unit, rule);
    Write_Record(unit, " ");
    for (std::size_t k = 0; k < 3; ++k) Unit_Write(unit, "(2x,3f11.6,8x,3f11.5)", o.ub[k], o.ub_inv[k]);
    Write_Record(unit, " ");
    if (!laue) Unit_Write(unit, "(a,f8.4,a)", "  WAVELENGTH:", o.wave, " angstroms");
  }
  if (d.range_time_given) {
    Write_Record(unit, "RANGE_TIME:");
    Write_Range_Time(unit, d, "(12x,a,i4)", "(12x,2f10.4)");
  }
  Write_Resolution_Surface(unit, d);
}

// Writes keyword lines for Read_Current_Instrm, which takes them in sequence, so their order
// matters. DIM_XZP has to come before DET_ALPHAS, because it gives the table its size, and NUM_ANG
// and NUM_DISP before the motor and RANGE_TIME blocks, which are refused while the count is zero.
void Write_Definition_File(int32_t unit) {
  const Diffractometer_Type& d = Current_Instrument;
  const Orientation_Type& o = Current_Orientation;
  const bool laue = Is_Laue_Instrument(d);
  Write_Record(unit, "INFO " + d.info);
  Write_Record(unit, "NAME " + d.name);
  Unit_Write(unit, "(a,i3,a)", "GEOM ", d.geom_code, "  " + d.geom);
  Write_Record(unit, "BLFR " + d.bl_frame);
  Write_Record(unit, "ROT_ORDER " + d.rot_order);
  Write_Record(unit, "DIST_UNITS " + d.dist_units);
  Write_Record(unit, "ANGL_UNITS " + d.angl_units);
  // The reader finds the number by looking for the separate word "ipsd" and taking the word after
  // it, so the blanks around it are needed.
  Unit_Write(unit, "(a,i3)", "DET_TYPE " + Trim_Text(d.det_type) + " ipsd ", d.ipsd);
  Unit_Write(unit, "(a,f8.3)", "DIST_DET ", d.dist_det);
  if (laue) Unit_Write(unit, "(a,2f8.3)", "WAVE_LIMITS ", d.wave_min, d.wave_max);
  Unit_Write(unit, "(a,2f8.3,2i5)", "DIM_XZP     ", d.horiz_size, d.vert_size, d.num_horiz_pixels,
             d.num_vert_pixels);
  // The cathode gap goes first here, as the reader expects, although the listing prints the anode
  // gap first.
  Unit_Write(unit, "(a,2f8.4)", "GAPS_CA_AN  ", d.cathode_gap, d.anode_gap);
  // The wavelength comes from the orientation record, since Update_Current_Instrm_UB stores a new
  // one there and leaves the field of the instrument alone.
  Unit_Write(unit, "(a,f8.5)", "WAVE        ", o.wave);
  Unit_Write(unit, "(a,2f10.4)", "GN_CENTRE   ", d.gn_centre);
  Unit_Write(unit, "(a,3f8.5)", "TILT_ANGLES ", d.tilt_angles);
  Unit_Write(unit, "(a,f8.5)", "RESOL       ", d.resol);
  // Limits run to hundreds of degrees or millimetres: F10.4 holds them where F8.5 gave asterisks.
  if (d.limits_given) {
    // These lines belong together: the reader sets limits_given again only when it has met a gamma
    // line and the NU, X and Z lines.
    Unit_Write(unit, "(a,2f10.4)", "GAM+_LIMITS ", d.gamma_plus_limits);
    Unit_Write(unit, "(a,2f10.4)", "GAM-_LIMITS ", d.gamma_minus_limits);
    Unit_Write(unit, "(a,2f10.4)", "NU_LIMITS   ", d.nu_limits);
    Unit_Write(unit, "(a,2f10.4)", "X_LIMITS    ", d.x_limits);
    Unit_Write(unit, "(a,2f10.4)", "Z_LIMITS    ", d.z_limits);
  }
  if (!laue) {
    Write_Record(unit, "UBMAT");
    for (std::size_t k = 0; k < 3; ++k) Unit_Write(unit, "(3f14.9)", o.ub[k]);
  }
  Unit_Write(unit, "(a,9f6.1)", "SETTING  ", Columns_Of(d.setting));
  Unit_Write(unit, "(a,i4)", "NUM_ANG  ", d.num_ang);
  Unit_Write(unit, "(a,i4)", "NUM_DISP ", d.num_disp);
  Write_Record(unit, "ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)");
  // Each line carries a name and four numbers, in the order minimum, maximum, offset, velocity.
  // Definition_Lines::Motor reads them back by position.
  for (std::size_t i = 0; i < Angular_Motors(d); ++i)
    Unit_Write(unit, "(a,2f8.2,2f10.4)", "      " + d.ang_names[i], d.ang_limits[i], d.ang_offsets[i],
               d.ang_velocity[i]);
  if (d.range_time_given) {
    Write_Record(unit, "RANGE_TIME");
    Write_Range_Time(unit, d, "(a,i4)", "(2f10.4)");
  }
  if (d.num_disp > 0) {
    Write_Record(unit, "DISP_LIMITS");
    for (int32_t i = 0; i < std::min(d.num_disp, Max_Displacement_Motors); ++i)
      Unit_Write(unit, "(a,2f8.2,f10.4)", "      " + d.disp_names[i], d.disp_limits[i], d.disp_offsets[i]);
  }
  Write_Resolution_Surface(unit, d);
  Unit_Write(unit, "(a,3f10.4)", "DET_OFF ", d.det_offsets);
  const int32_t nh = d.num_horiz_pixels;
  const int32_t nv = d.num_vert_pixels;
  // The efficiency block is written only when the table holds every pixel.
  const bool alphas_complete =
      nh > 0 && nv > 0 && d.alphas.size() >= static_cast<std::size_t>(nh) &&
      std::all_of(d.alphas.begin(), d.alphas.begin() + nh,
                  [nv](const std::vector<float>& col) { return col.size() >= static_cast<std::size_t>(nv); });
  // Laue instruments and detectors with more than 512 pixels along either side get no efficiency
  // block.
  if (!laue && alphas_complete && nv <= 512 && nh <= 512) {
    Write_Record(unit, "DET_ALPHAS");
    // The repeat count puts a whole detector row in one record; 32 horizontal pixels give
    // "(32f8.4)".
    const std::string format = "(" + std::to_string(nh) + "f8.4)";
    std::vector<float> line(static_cast<std::size_t>(nh));
    for (int32_t v = 0; v < nv; ++v) {
      // The table is stored as alphas[h][v] but written one v at a time, so each record gathers
      // one element from every column. Read_Alphas undoes this transposition.
      for (int32_t h = 0; h < nh; ++h) line[h] = d.alphas[h][v];
      Unit_Write(unit, format, line);
    }
  }
}

}  // namespace

bool Is_Laue_Instrument(const Diffractometer_Type& instrument) {
  // Looks for the exact letters "Laue" anywhere in the geometry text, so "Laue" and "My Laue"
  // match but "LAUE" does not. The choice between a wavelength band and a single wavelength in the
  // output hangs on this text, not on geom_code.
  return instrument.geom.find("Laue") != std::string::npos;
}

// Puts the instrument record back to its starting values, with texts filled out to their fixed
// widths. The orientation record and Current_Instrument_Set are not touched, so a UB matrix set
// earlier survives a reset.
void Reset_Current_Instrument() {
  Diffractometer_Type& d = Current_Instrument;
  d.info = Pad_Text("Current_Instrument", 80);
  d.name = Pad_Text("", 12);
  d.geom = Pad_Text("Eulerian_4C", 15);
  d.bl_frame = Pad_Text("z-up", 6);
  d.dist_units = Pad_Text("mm", 4);
  d.rot_order = Pad_Text("xyz", 3);
  d.angl_units = Pad_Text("deg", 4);
  d.det_type = Pad_Text("", 30);
  d.dist_det = d.vert_size = d.horiz_size = d.anode_gap = d.cathode_gap = 0.0f;
  d.wave = d.wave_min = d.wave_max = 0.5f;
  d.num_vert_pixels = d.num_horiz_pixels = d.geom_code = d.ipsd = d.num_ang = d.num_disp = 0;
  // range_time and res_surface are not emptied here. Clearing their flags is what keeps the
  // writers from showing old rows.
  d.tilted = d.limits_given = d.range_time_given = d.alphas_given = d.res_surface_given = false;
  d.tilt_matrix = Identity_3x3_sp;
  d.setting = Identity_3x3_sp;
  d.gn_centre = {0.0f, 0.0f};
  d.tilt_angles = {0.0f, 0.0f, 0.0f};
  // The limits get usable values even though limits_given is false; the flag only records whether
  // a definition file supplied them.
  d.gamma_plus_limits = {0.0f, 140.0f};
  d.gamma_minus_limits = {0.0f, 0.0f};
  d.nu_limits = {-15.0f, 15.0f};
  d.resol = 0.5f;
  d.x_limits = {0.0f, 40.0f};
  d.z_limits = {0.0f, 40.0f};
  d.ang_names = Blank_Names<Max_Angular_Motors>();
  d.disp_names = Blank_Names<Max_Displacement_Motors>();
  d.ang_limits = {};
  d.ang_offsets = {};
  d.disp_limits = {};
  d.disp_offsets = {};
  d.det_offsets = {};
  d.ang_velocity.fill(1.0f);
}

void Load_Default_Instrument(std::optional<std::string_view> kind, std::optional<std::array<float, 2>> wave_limits) {
  Diffractometer_Type& d = Current_Instrument;
  // Only the presence of kind counts and its text is never examined: any value selects the Laue
  // instrument, and none selects the four-circle one.
  const bool laue = kind.has_value();
  d.ang_limits = {};
  d.disp_limits = {};
  d.disp_offsets = {};
  d.det_offsets = {};
  d.ang_names = Blank_Names<Max_Angular_Motors>();
  d.disp_names = Blank_Names<Max_Displacement_Motors>();
  d.setting = Identity_3x3_sp;
  d.info = Pad_Text(laue ? "Default Laue diffractrometer" : "Default 4-cercles diffractrometer", 80);
  d.name = Pad_Text(laue ? "LaueDiff" : "4C-Diff", 12);
  d.geom = Pad_Text(laue ? "Laue" : "4C-Diff High-Chi, Eulerian cradle", 15);
  d.geom_code = laue ? 3 : 2;
  d.dist_det = 488.0f;
  d.horiz_size = laue ? 256.0f : 64.0f;
  d.vert_size = laue ? 198.0f : 64.0f;
  d.anode_gap = d.cathode_gap = laue ? 0.0f : 2.0f;
  d.num_horiz_pixels = laue ? 2560 : 32;
  d.num_vert_pixels = laue ? 1980 : 32;
  if (laue) {
    // The caller's limits matter for the Laue instrument alone; without them the band is 0.7 to
    // 5.5. For the four-circle instrument wave_limits is ignored.
    const std::array<float, 2> band = wave_limits.value_or(std::array<float, 2>{0.7f, 5.5f});
    d.wave_min = band[0];
    d.wave_max = band[1];
  }
  d.ang_names[0] = Pad_Text(laue ? "Gamma" : "2Theta", 12);
  d.ang_limits[0] = {2.0f, laue ? 175.0f : 130.0f};
  d.angl_units = Pad_Text("deg", 4);
  d.bl_frame = Pad_Text("z-up", 6);
  d.dist_units = Pad_Text("mm", 4);
  d.det_type = Pad_Text("Flat_rect", 30);
  d.ipsd = 2;
  // Has to agree with the four motor names and limit pairs filled in here, because the writers
  // print exactly this many entries.
  d.num_ang = 4;
  d.num_disp = 0;
  d.ang_names[1] = Pad_Text("Omega", 12);
  d.ang_names[2] = Pad_Text("Chi", 12);
  d.ang_names[3] = Pad_Text("Phi", 12);
  d.ang_limits[1] = {1.0f, 49.0f};
  d.ang_limits[2] = {77.0f, 202.0f};
  d.ang_limits[3] = {-180.0f, 180.0f};
  // Needs the pixel counts set above, from which it takes its size. An efficiency of 1 for each
  // pixel leaves counts unchanged when Get_Frame_Image multiplies by it.
  d.alphas.assign(static_cast<std::size_t>(d.num_horiz_pixels),
                  std::vector<float>(static_cast<std::size_t>(d.num_vert_pixels), 1.0f));
  Update_Current_Instrm_UB(laue ? 2.0f : 0.71f, Default_UB);
  Current_Instrument_Set = true;
}

// Stores the orientation as a whole, so that matrix, inverse, wavelength and setting agree. A
// given setting multiplies ub from the left: with diag(1, 1, -1) the third row of ub changes sign.
// Without one, ub is kept as it is and the identity is recorded as its setting.
void Update_Current_Instrm_UB(float wave, const Matrix_3<float>& ub, std::optional<Matrix_3<float>> setting) {
  Orientation_Type& o = Current_Orientation;
  o.ub = setting ? Multiply(*setting, ub) : ub;
  o.setting_matrix = setting.value_or(Identity_3x3_sp);
  o.orient_set = true;
  o.wave = wave;
  // Inverts the stored product rather than the argument, so it must follow the assignment of o.ub.
  o.ub_inv = Invert_3x3_Cofactor(o.ub);
}

void Write_Current_Instrument(std::optional<int32_t> unit, bool file_form) {
  // Without a unit the text goes to standard output, in either form.
  const int32_t u = unit.value_or(Std_Output_Unit);
  if (file_form)
    Write_Definition_File(u);
  else
    Write_Listing(u);
}

}  // namespace orvl
