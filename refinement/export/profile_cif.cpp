// profile_cif.cpp
// WRITE_PROFILE_CIF: one powder pattern, its calculated profile and its reflection list as
// a CIF data block. The file stays open; a later call for the same name in the run appends
// a further block.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/agreement_items.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/cif_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

using namespace cif_export;

namespace {

// Builds the block from top to bottom: heading, instrument form, radiation and agreement factors,
// range, points, reflections and closing lines. The entry function at the end picks the pattern
// and the block number, then hands one open file to a helper for each section, so the order of the
// calls is the order in the file. One zero value goes to the range, point and reflection helpers,
// so their limits rest on the same shift. The number of blocks started under each file name is
// kept in the run's export state and decides between starting and appending.
constexpr float Degrees_Per_Radian = 57.29578f;
constexpr std::size_t Template_Width = 92;
constexpr std::size_t Refinement_Width = 79;
constexpr std::size_t Row_Width = 132;

void Padded(Cif_File_Type& f, std::initializer_list<std::string_view> lines, std::size_t width) {
  // A text longer than the width keeps its own length, so a long template line is written whole
  // while the shorter ones are filled up to the width.
  for (std::string_view l : lines) f.Line(orvl::Pad_Text(l, std::max(width, l.size())));
}

/// Block n of a file (from 1): blocks after the first carry "_n" in their name and
/// identifier, since CIF forbids two blocks of one name in a file.
void Block_Head(Cif_File_Type& f, std::int32_t np, const std::string& code, std::int32_t n) {
  const std::string bar = "#" + std::string(46, '=');
  f.Blank();
  f.Line(bar);
  f.Line(orvl::Fortran_Write("(A,I3)", "# Powder diffraction pattern number ", np));
  f.Line(bar);
  f.Blank();
  // Pattern 0 or an empty code gives the general name. With code "abc" and n = 2 the lines read
  // data_abc_2 and _pd_block_id abc_2; without a code the block is data_profile_2 and its
  // identifier stays a question mark.
  const bool named = np != 0 && !code.empty();
  const std::string suffix = n > 1 ? "_" + std::to_string(n) : "";
  f.Line((named ? "data_" + code : std::string("data_profile")) + suffix);
  f.Blank();
  f.Line(named ? "_pd_block_id    " + code + suffix : std::string("_pd_block_id      ?"));
}

void Instrument_Template(Cif_File_Type& f) {
  // The question marks are CIF's sign for an unknown value, so the form can stay unfilled. A
  // semicolon at the start of a line opens or closes a text field; these lines must stay in pairs,
  // or the items that follow are read as text.
  Padded(f,
         {"#==============================================================================",
          "# 9. INSTRUMENT CHARACTERIZATION", "", "_exptl_special_details", "; ?", ";", "",
          "# if regions of the data are excluded, the reason(s) are supplied here:", "_pd_proc_info_excluded_regions",
          "; ?", ";", "", "# The following item is used to identify the equipment used to record",
          "# the powder pattern when the diffractogram was measured at a laboratory",
          "# other than the authors' home institution, e.g. when neutron or synchrotron", "# radiation is used.", "",
          "_pd_instr_location", "; ?", ";", "_pd_calibration_special_details           # description of the method used",
          "                                          # to calibrate the instrument", "; ?", ";", "",
          "_diffrn_ambient_temperature    ?", "_diffrn_source                 ?", "_diffrn_source_target          ?",
          "_diffrn_source_type            ?", "_diffrn_measurement_device_type ?", "_diffrn_detector               ?",
          "_diffrn_detector_type          ?  # make or model of detector", "",
          "_pd_meas_scan_method           ?  # options are 'step', 'cont',", "                                  # 'tof', 'fixed' or",
          "                                  # 'disp' (= dispersive)", "_pd_meas_special_details", ";  ?", ";", "",
          "# The following two items identify the program(s) used (if appropriate).",
          "_computing_data_collection        ?", "_computing_data_reduction         ?", "",
          "# Describe any processing performed on the data, prior to refinement.",
          "# For example: a manual Lp correction or a precomputed absorption correction",
          "_pd_proc_info_data_reduction      ?", "", "# The following item is used for angular dispersive measurements only.",
          "", "_diffrn_radiation_monochromator   ?", "", "# The following items are used to define the size of the instrument.",
          "# Not all distances are appropriate for all instrument types.", "", Distance_Item("src", "mono"),
          Distance_Item("mono", Specimen), Distance_Item("src", Specimen), Distance_Item(Specimen, "anal"),
          Distance_Item("anal", "detc"), Distance_Item(Specimen, "detc"), "",
          "# 10. Specimen size and mounting information", "",
          "# The next three fields give the specimen dimensions in mm.  The equatorial",
          "# plane contains the incident and diffracted beam.", "",
          "_pd_spec_size_axial               ?       # perpendicular to", "                                          # equatorial plane",
          "", "_pd_spec_size_equat               ?       # parallel to", "                                          # scattering vector",
          "                                          # in transmission", "",
          "_pd_spec_size_thick               ?       # parallel to", "                                          # scattering vector",
          "                                          # in reflection", "",
          "_pd_spec_mounting                         # This field should be",
          "                                          # used to give details of the",
          "                                          # container.", "; ?", ";", "",
          "_pd_spec_mount_mode               ?       # options are 'reflection'",
          "                                          # or 'transmission'", "",
          "_pd_spec_shape                    ?       # options are 'cylinder'",
          "                                          # 'flat_sheet' or 'irregular'", ""},
         Template_Width);
}

void Radiation_And_Statistics(const Model_Type& model, Cif_File_Type& f, std::int32_t np) {
  const auto& it = model.Pattern_Data_Set(np).Items;
  const Agreement_Type& a = model.Pattern_Data_Set(np).Agreement;
  f.Line("     ");
  // For neutrons and electrons the plain job and the calculation job share one probe line. A job
  // outside the three radiations writes no probe line at all.
  if (Is_X_Ray_Job(it.Job))
    f.Line("_diffrn_radiation_probe                x-rays ");
  else if (it.Job == Data_Job::Neutrons || it.Job == Data_Job::Neutron_Calculation)
    f.Line("_diffrn_radiation_probe                neutrons ");
  else if (it.Job == Data_Job::Electrons || it.Job == Data_Job::Electron_Calculation)
    f.Line("_diffrn_radiation_probe                electrons ");
  // The wavelength is tied to the two-theta abscissa; with another unit Lambda1 is not written.
  if (it.Uni == X_Unit::Two_Theta) f.Line(orvl::Fortran_Write("(A,F10.4)", "_diffrn_radiation_wavelength        ", it.Lambda1));
  // The name is filled to the given width before the number, so the values of one group start in
  // the same column.
  const auto value = [&](std::string_view name, std::size_t width, float v) {
    f.Line(orvl::Fortran_Write("(A,F12.4)", orvl::Pad_Text(name, width), v));
  };
  f.Lines({"     ", "#  The following profile R-factors are NOT CORRECTED for background",
           "#  The sum is extended to all non-excluded points.", "#  These are the current CIF standard", " "});
  value("_pd_proc_ls_prof_R_factor", 35, a.All.Rp);
  value("_pd_proc_ls_prof_wR_factor", 35, a.All.Rwp);
  value("_pd_proc_ls_prof_wR_expected", 35, a.Rexp_All);
  f.Lines({" ", "#  The following profile R-factors are CORRECTED for background",
           "#  The sum is extended to all non-excluded points.",
           "#  These items are not in the current CIF standard, but are defined above", " "});
  // The corrected group takes the Conv members and the group above it the plain ones. Both come
  // from the same agreement set, so a member moved between them would stand under the wrong
  // heading.
  value("_pd_proc_ls_prof_cR_factor", 36, a.All.RpConv);
  value("_pd_proc_ls_prof_cwR_factor", 36, a.All.RwpConv);
  value("_pd_proc_ls_prof_cwR_expected", 36, a.RexpConv_All);
  f.Lines({" ", "#  The following items are not in the CIF standard, but are defined above", " "});
  value("_pd_proc_ls_prof_chi2", 32, a.Chi2_All);
  value("_pd_proc_ls_prof_echi2", 32, a.Chi2_Bragg);
  // The last text here opens a CIF text field with its semicolon, and the first line of the next
  // call closes it. The absorption field is split over two calls in the same way, so a line put
  // between them becomes part of the field's text.
  f.Lines({"  ", "_pd_proc_ls_background_function   ", ";   Kestrane Background function number  "});
  Padded(f, {";", "", "_exptl_absorpt_process_details"}, Refinement_Width);
  f.Line(";   Kestrane Absorption/surface roughness correction    ");
  Padded(f,
         {" No correction is applied ?.", ";", "", "_pd_proc_ls_profile_function", ";", ";",
          "_pd_proc_ls_peak_cutoff 0.00500"},
         Refinement_Width);
  f.Line("_pd_calc_method  \"   Rietveld Refinement\" ");
  Padded(f, {""}, Refinement_Width);
}

/// The range items; for time of flight and energy the abscissa is named by the loop alone.
void Range_Items(const Model_Type& model, Cif_File_Type& f, std::int32_t np, float zero) {
  const auto& it = model.Pattern_Data_Set(np).Items;
  f.Line("#---- raw/calc data loop -----   ");
  if (it.Uni != X_Unit::Two_Theta) return;
  const auto item = [&](std::string_view name, float v) { f.Line(orvl::Fortran_Write("(A,F14.6)", name, v)); };
  item("_pd_meas_2theta_range_min ", it.Thmin);
  item("_pd_meas_2theta_range_max ", it.Thmax);
  item("_pd_meas_2theta_range_inc ", it.Step);
  // The processed range is the measured one less the zero: 10 to 120 with a zero of 0.05 gives
  // 9.95 to 119.95. The increment is the same in both groups, since a constant shift leaves the
  // spacing alone.
  item("_pd_proc_2theta_range_min ", it.Thmin - zero);
  item("_pd_proc_2theta_range_max ", it.Thmax - zero);
  item("_pd_proc_2theta_range_inc ", it.Step);
}

bool Excluded(Model_Type& model, std::int32_t np, float x) {
  const auto& d = model.Pattern_Data_Set(np);
  // A negative count means no regions, and a count above IEXCL is cut, so j stays below that
  // limit.
  const std::int32_t n = std::clamp(d.Items.Nex, 0, IEXCL);
  // Both ends belong to the region: 20 to 22 leaves out x = 20 and x = 22 as well.
  for (std::int32_t j = 0; j < n; ++j)
    if (d.Excluded_Low[static_cast<std::size_t>(j)] <= x && x <= d.Excluded_High[static_cast<std::size_t>(j)]) return true;
  return false;
}

void Point_Loop(Model_Type& model, const Patterns_Type& patterns, const Profile_Work_Type& profile_work, Cif_File_Type& f, std::int32_t np, float zero) {
  const auto& it = model.Pattern_Data_Set(np).Items;
  // The divisor for time of flight is the instrument's value plus the model's global parameter,
  // not either alone. With a sum of 5000, zero = 30 and zero_i = 20, the abscissa 10050 is written
  // as 2.0000.
  const float dtt1 = profile_work.RESOLUTION_DATA(np).Dtt1_i + model.GLOBAL_PARAMS(Global_Slot::Dtt1, np).Value;
  const float zero_i = profile_work.RESOLUTION_DATA(np).Zero_i;
  std::vector<std::string> rows;
  // The point count is held to the extent of the array, and an array not yet allocated gives 0, so
  // the loop below does not run.
  const std::int32_t points = patterns.TXV.Allocated()
                                  ? std::min<std::int32_t>(it.NPTS, static_cast<std::int32_t>(patterns.TXV.Extent(0)))
                                  : 0;
  for (std::int32_t i = 1; i <= points; ++i) {
    const float x = patterns.TXV(i, np);
    // The test takes the abscissa as stored, before the zero is taken off.
    if (Excluded(model, np, x)) continue;
    // The identifier is the index in the pattern, not a row number. With five points and the third
    // excluded, the rows carry 1, 2, 4 and 5.
    std::string row = orvl::Fortran_Write("(I6)", i);
    // A unit outside these three adds no abscissa, and the loop header below names none for it.
    // The two chains must change together, or the values no longer match the column names. The
    // energy is multiplied by 1000, so 12.5 is written as 12500.00.
    if (it.Uni == X_Unit::Two_Theta)
      row += orvl::Fortran_Write("(3X,F8.4)", x - zero);
    else if (it.Uni == X_Unit::Time_Of_Flight)
      row += orvl::Fortran_Write("(3X,F8.4)", (x - zero - zero_i) / dtt1);
    else if (it.Uni == X_Unit::Energy)
      row += orvl::Fortran_Write("(1X,F12.2)", (x - zero) * 1000.0f);
    // The text so far takes 17 characters, or 19 for energy, so filling to 20 leaves a blank
    // before the intensity and starts it in the same column for every unit.
    row = orvl::Pad_Text(row, 20);
    // The second argument is the standard deviation, the root of the variance; the absolute value
    // keeps the root real if a variance is negative. The text is cut to 30 characters and the
    // added blank keeps it apart from the next number.
    row += Value_Text(patterns.Y(i, np), std::sqrt(std::fabs(patterns.VAR(i, np)))).substr(0, 30) + " ";
    row += orvl::Fortran_Write("(2F18.4)", patterns.YC(i, np), patterns.BK(i, np));
    rows.push_back(orvl::Pad_Text(orvl::Trim_Text(row).substr(0, Row_Width), Row_Width));
  }
  f.Blank();
  // A loop without rows is not valid CIF: a pattern without points has the count alone.
  if (!rows.empty()) {
    f.Lines({"loop_", "_pd_proc_point_id"});
    if (it.Uni == X_Unit::Two_Theta) f.Line("_pd_proc_2theta_corrected   ");
    if (it.Uni == X_Unit::Time_Of_Flight) f.Line("_pd_proc_d_spacing ");
    if (it.Uni == X_Unit::Energy) f.Line("_pd_proc_energy_incident  ");
    // These names follow the order in which the row was put together: observed value with its
    // deviation, calculated profile, background.
    f.Lines({"_pd_proc_intensity_total", "_pd_calc_intensity_total", "_pd_proc_intensity_bkg_calc", " "});
    for (const std::string& r : rows) f.Line(r);
  }
  // Counts the rows written, so excluded points are not in it, and it is written even when it is
  // 0.
  f.Line(orvl::Fortran_Write("(A,I7)", "_pd_proc_number_of_points", static_cast<std::int32_t>(rows.size())));
  f.Blank();
}

/// h, k, l, wavelength component and phase of a packed reflection code.
struct Packed_Reflection {
  std::int32_t h, k, l, component, phase;
};
// From the lowest bits up, the code holds l, k and h in eight bits each, offset by 128, then three
// bits for the component, with the phase above them. 159481986 gives h = 1, k = 0, l = 2,
// component 1 and phase 1. A negative code gives the higher phases: the same number with a minus
// sign has q = -1 and so phase 9, with unchanged indices.
Packed_Reflection Unpack(std::int32_t code) {
  // Widened before the absolute value, because the lowest 32-bit integer has no positive
  // counterpart in 32 bits.
  const std::int64_t a = std::abs(static_cast<std::int64_t>(code));
  const std::int32_t q = code / (1 << 27);
  return {static_cast<std::int32_t>((a / 65536) % 256) - 128, static_cast<std::int32_t>((a / 256) % 256) - 128,
          static_cast<std::int32_t>(a % 256) - 128, static_cast<std::int32_t>((a >> 24) % 8), q >= 0 ? q : 8 - q};
}

void Reflection_Loop(Model_Type& model, const Reflections_Type& reflections, Cif_File_Type& f, std::int32_t np, float zero) {
  const auto& it = model.Pattern_Data_Set(np).Items;
  std::vector<std::string> rows;
  std::int32_t total = 0;
  // The reflections of all phases lie in one list, so the counts are added over every phase slot;
  // a negative count adds nothing.
  for (std::int32_t ph = 1; ph <= NPHT; ++ph) total += std::max(reflections.NREF(ph, np), 0);
  total = reflections.IREFS.Allocated()
              ? std::min<std::int32_t>(total, static_cast<std::int32_t>(reflections.IREFS.Extent(0)))
              : 0;
  for (std::int32_t k = 1; k <= total; ++k) {
    const Packed_Reflection r = Unpack(reflections.IREFS(k, np));
    // Only the first wavelength component is listed, so a reflection stored for a second one as
    // well does not get two rows.
    if (r.component != 1) continue;
    const float pos = reflections.REFS(k, Refl_Col::Position, np);
    // The stored position is without the zero, so the ends of the pattern are shifted by it before
    // the comparison.
    if (Excluded(model, np, pos) || pos < it.Thmin - zero || pos > it.Thmax - zero) continue;
    std::string row;
    const std::int32_t v = reflections.IHKL(k, np);
    // The clamped phase serves only as an index into the model; the row below shows the phase as
    // it was unpacked.
    const std::int32_t ph = std::clamp(r.phase, 1, NPHT);
    // Fractional indices need a phase that has vectors and a vector number from 1 to N_EQ;
    // otherwise the plain integers are written.
    if (v != 0 && model.Phase_Data_Set(ph).Items.Nvk > 0 && v >= 1 && v <= N_EQ) {
      // Adds the chosen vector to the indices: 1 0 0 with the vector 0.5 0 0 is written as 1.50
      // 0.00 0.00.
      row =
          orvl::Fortran_Write("(3F7.2)", r.h + model.KVEC_PARAMS(ph, v, 1).Value,
                              r.k + model.KVEC_PARAMS(ph, v, 2).Value, r.l + model.KVEC_PARAMS(ph, v, 3).Value);
    } else {
      row = orvl::Fortran_Write("(3I4)", r.h, r.k, r.l);
    }
    // Ten values in all with the three indices, in the order of the ten names below. The status is
    // "o" for every row, and the phase angle is turned from radians into degrees.
    row += orvl::Fortran_Write("(2I3,2X,A,2X,2F14.4,F8.2,F10.5)", reflections.MLT(k, np), r.phase, "o",
                               reflections.FOBS(k, np), reflections.FF(k, np), reflections.FHASEN(k, np) * Degrees_Per_Radian,
                               reflections.REFS(k, Refl_Col::D_Spacing, np));
    rows.push_back(row);
  }
  if (rows.empty()) return;  // a loop without rows is not valid CIF
  Padded(f,
         {"loop_", "      _refln_index_h", "      _refln_index_k", "      _refln_index_l", "      _refln_mult",
          "      _pd_refln_phase_id", "      _refln_observed_status", "      _refln_F_squared_meas",
          "      _refln_F_squared_calc", "      _refln_phase_calc", "      _refln_d_spacing"},
         31);
  for (const std::string& r : rows) f.Line(r);
}

void Closing_Lines(Cif_File_Type& f) {
  f.Blank();
  Write_Character_Set_Lines(f);
}

}  // namespace

void WRITE_PROFILE_CIF(Run_Type& run, std::string_view name, std::int32_t pattern) {
  const std::string file(name);
  // Looked up before the count is raised below, since the subscript there creates the entry and
  // the file would then seem to be started already.
  const auto started = run.Export.started.find(file);
  const bool append = started != run.Export.started.end();
  Cif_File_Type f = Open_Cif_File(run, file, append);
  if (!f.Ok) return;
  // Raised only after the file has opened, so a failed call uses up no block number. The first
  // call for a name gives 1 and no suffix, the second gives 2 and "_2".
  const std::int32_t block = ++run.Export.started[file];
  const std::int32_t np = std::clamp(pattern, 0, NPATT);
  // Pattern 0 keeps the general block name through np, while the data must come from a real slot:
  // pattern 0 gives np = 0 and slot = 1, an unnamed block with the data of pattern 1.
  const std::int32_t slot = std::max(np, 1);
  const std::string code = orvl::Trim_Text(CODEFIL(run.Model, run.Main, np));
  const float zero = run.Model.GLOBAL_PARAMS(Global_Slot::Zero, slot).Value;
  Block_Head(f, np, code, block);
  Instrument_Template(f);
  Radiation_And_Statistics(run.Model, f, slot);
  Range_Items(run.Model, f, slot, zero);
  Point_Loop(run.Model, run.Patterns, run.Profile_Work, f, slot, zero);
  Reflection_Loop(run.Model, run.Reflections, f, slot, zero);
  Closing_Lines(f);
  // The file stays open for the blocks of further patterns; what is written is on disk.
  Flush_Cif_File(run.Messages, run.Export, f);
}

}  // namespace ks
