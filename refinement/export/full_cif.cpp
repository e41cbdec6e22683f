// full_cif.cpp
// WRITE_FULL_CIF: the CIF file of a pattern in the form of a submission template for a
// structure report. It fills the structural items of every phase, the scattering factors
// and, for powder data, the measured range and the reliability indices; every other item
// holds "?" for the author.
#include <algorithm>
#include <array>
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/agreement_items.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/export/cif_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {

using namespace cif_export;

namespace {

/// Scattering types of the pattern that already have a row in the file.
using Type_Marks = std::array<bool, N_SPE + 1>;

// Writes the banner and opens the global data block. The items of the following sections up to the
// first phase belong to this block, so the data line must come before them.
void Header(Cif_File_Type& f) {
  const std::string hashes(78, '#');
  f.Line(hashes);
  f.Line("###      Kestrane-generated CIF output file  (version: May 2019)           ###");
  f.Line("###      Template of CIF submission form for structure report              ###");
  f.Line(hashes);
  f.Blank();
  // Each of these lines starts with "#" or is blank, so a CIF reader skips them; added text needs
  // the same sign.
  f.Lines({"# This file has been generated using Kestrane.2k taking one example of ",
           "# structure report provided by Acta Cryst. It is given as a 'template' with ",
           "# filled structural items. Many other items are left unfilled and it is the  ",
           "# responsibility of the user to properly fill or suppress them. In principle ",
           "# all question marks '?' should be replaced by the appropriate text or ",
           "# numerical value depending on the kind of CIF item. ",
           "# Please refer to the CIF core dictionary, cif_core.dic, published by the IUCr (www.iucr.org).",
           " ", "# Please notify any error or suggestion to: ", "#     the maintainers of Kestrane.",
           "# Improvements will be progressively added as needed.", " "});
  f.Rule();
  f.Line(" data_global");
  f.Rule();
  f.Blank();
}

// Has no input from the model: the items are placeholders, and the notes are written as text
// fields because they may run over several lines.
void Processing_Summary(Cif_File_Type& f) {
  f.Line("# PROCESSING SUMMARY (IUCr Office Use Only)");
  f.Blank();
  f.Q38("_journal_data_validation_number");
  f.Blank();
  for (std::string_view n : {"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
                             "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
                             "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
                             "_journal_coeditor_code"})
    f.Q38(n);
  f.Text_Field("_journal_coeditor_notes");
  f.Q38("_journal_techeditor_code");
  f.Text_Field("_journal_techeditor_notes");
  for (std::string_view n : {"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume",
                             "_journal_issue", "_journal_page_first", "_journal_page_last", "_journal_paper_category",
                             "_journal_suppl_publ_number", "_journal_suppl_publ_pages"})
    f.Q38(n);
  f.Blank();
  f.Rule();
  f.Blank();
}

void Submission_Details(Cif_File_Type& f) {
  f.Line("# 1. SUBMISSION DETAILS");
  f.Blank();
  f.Line("_publ_contact_author_name            ?  # Name of author for correspondence");
  // An item whose value is a multi-line text has no value on its own line. The field opens with
  // ";" in the first column of the next line and ends with ";" in the first column of a line after
  // it.
  f.Line("_publ_contact_author_address            # Address of author for correspondence");
  f.Lines({"; ?", ";"});
  f.Q38("_publ_contact_author_email");
  f.Q38("_publ_contact_author_fax");
  f.Q38("_publ_contact_author_phone");
  f.Blank();
  f.Text_Field("_publ_contact_letter");
  f.Blank();
  f.Q38("_publ_requested_journal");
  f.Q38("_publ_requested_coeditor_name");
  f.Line("_publ_requested_category             ?   # Acta C: one of CI/CM/CO/FI/FM/FO");
  f.Blank();
  f.Blank();
}

// Declares the profile indices that are outside the standard. The names must stay equal to those
// that Powder_Refinement writes, or the values there would have no definition. The table is
// written for single-crystal data too.
void Extra_Items(Cif_File_Type& f) {
  f.Line("# Definition of non standard CIF items (Reliability indices used in KESTRANE) ");
  f.Blank();
  // The loop has three columns, so a row needs three values. The names stand in quotes because a
  // bare word starting with an underscore would be read as a new data name.
  f.Lines({"loop_ ", "_publ_manuscript_incl_extra_item", "_publ_manuscript_incl_extra_info",
           "_publ_manuscript_incl_extra_defn",
           "#      Name                               Explanation                 Standard?",
           "#     ------                              -----------                 ---------",
           " '_pd_proc_ls_prof_cR_factor'    'Prof. R-factor CORRECTED for background'   no",
           " '_pd_proc_ls_prof_cwR_factor'   'wProf.R-factor CORRECTED for background'   no",
           " '_pd_proc_ls_prof_cwR_expected' 'wProf.Expected CORRECTED for background'   no",
           " '_pd_proc_ls_prof_chi2'         'Chi-square for all considered points'      no",
           " '_pd_proc_ls_prof_echi2'        'Chi-2 for points with Bragg contribution'  no"});
  f.Rule();
  f.Blank();
}

/// The title inside a text field, split into lines that fit.
void Title_Lines(Model_Type& model, Cif_File_Type& f) {
  // The padding makes substr(4) valid for a title shorter than four characters, where it would
  // throw an exception otherwise.
  const std::string title = orvl::Pad_Text(model.RUN_ITEMS.Title, 150);
  const bool drop = model.NPATTERNS > 1 || title.compare(0, 4, "COMM") == 0;
  // The leading ";" opens the text field, so it must stay the first character of the first line.
  // The closing ";" comes from Title_And_Text.
  std::string text = "; '" + orvl::Trim_Text(drop ? title.substr(4) : title) + "'";
  // Inside the text field no line may begin with ";", which would end the field.
  while (text.size() > Max_Cif_Line) {
    // Looks for the last blank at or before the limit, so that a line ends between words when it
    // can.
    std::size_t cut = text.rfind(' ', Max_Cif_Line);
    // Without a usable blank the line is cut at the limit itself. Positions below 3 are refused:
    // the blank at 1 belongs to the opening "; '", and a continued piece begins with the blank it
    // was cut at, so a cut at 0 would leave the text unchanged and the loop endless.
    if (cut == std::string::npos || cut < 3) cut = Max_Cif_Line;
    while (cut > 3 && text[cut] == ';') --cut;
    f.Line(text.substr(0, cut));
    // The rest starts with the character at the cut, so nothing of the title is lost: "aaa bbb"
    // cut at 3 continues as " bbb".
    text = text.substr(cut);
  }
  f.Line(text);
}

// Writes sections 3 and 4. Title_Lines leaves its text field open, and the first line written
// after it closes the field.
void Title_And_Text(Model_Type& model, Cif_File_Type& f) {
  f.Lines({"# 3. TITLE AND AUTHOR LIST", " ", "_publ_section_title"});
  Title_Lines(model, f);
  // Has to follow Title_Lines directly, since anything put between them would become part of the
  // title.
  f.Lines({";", "_publ_section_title_footnote", ";", ";", " ",
           "# The loop structure below should contain the names and addresses of all ",
           "# authors, in the required order of publication. Repeat as necessary.", " ", "loop_",
           "    _publ_author_name", "    _publ_author_footnote", "    _publ_author_address",
           "?                                   #<--'Last name, first name' ", "; ?", ";", "; ?", ";", " "});
  f.Rule();
  f.Blank();
  f.Lines({"# 4. TEXT", " ", "_publ_section_synopsis", ";  ?", ";", "_publ_section_abstract", "; ?", ";          "});
  f.Text_Field("_publ_section_comment");
  f.Lines({"_publ_section_exptl_prep      # Details of the preparation of the sample(s)",
           "                              # should be given here. ", "; ?", ";"});
  for (std::string_view n : {"_publ_section_exptl_refinement", "_publ_section_references",
                             "_publ_section_figure_captions", "_publ_section_acknowledgements"})
    f.Text_Field(n);
  f.Blank();
  f.Rule();
  f.Blank();
  f.Rule();
  // Ends the part that is common to all phases; the data blocks of the phases follow.
  f.Lines({"# If more than one structure is reported, the remaining sections should be ",
           "# completed per structure. For each data set, replace the '?' in the",
           "# data_? line below by a unique identifier."});
}

/// The atom-type loop of phase i: one row per scattering type not listed before in the file.
void Atom_Types(Model_Type& model, Structure_Factors_State_Type& sf, Cif_File_Type& f, std::int32_t i, std::int32_t p, Type_Marks& marks) {
  // Works in two passes: first the new types are collected, then the loop is written. The heading
  // can therefore be left out when there is nothing to list.
  const Species_Slots_Type& slots = sf.SPECIES_SLOTS(p);
  const std::int32_t first = Atoms_Before(model, i) + 1;
  // For first = 11 and five atoms the range is 11 to 15. A count of zero or less puts last before
  // first, so the atom loop does not run.
  const std::int32_t last = std::min(first + std::max(model.NATM(i), 0) - 1, NATS);
  std::vector<std::int32_t> types;
  for (std::int32_t g = first; g <= last; ++g) {
    // The scattering type of the atom in this pattern, counted from 1. Numbers outside 1 to N_SPE
    // are passed over, as they have no place in the marks or the slots.
    const std::int32_t t = model.Atom_Pattern_Items(g, 1, p).I;
    if (t < 1 || t > N_SPE || marks[static_cast<std::size_t>(t)]) continue;
    // The marks outlive this call. A type found in phases 1 and 2 is listed with phase 1, and
    // phase 2 gives no loop at all if it brings no other type.
    marks[static_cast<std::size_t>(t)] = true;
    types.push_back(t);
  }
  if (types.empty()) return;  // a loop without rows is not valid CIF
  // Decides both the headings and the rows, so the two tests of this flag must keep the same
  // number of columns.
  const bool xray = Is_X_Ray_Or_Electron_Job(model.Phase_Pattern_Data(i, p).Items.Jtyp);
  f.Line("loop_");
  f.Line("    _atom_type_symbol               ");
  if (xray) {
    // Twelve names follow the symbol, which makes thirteen columns. Adding or moving one requires
    // the same change in the values below.
    f.Lines({"    _atom_type_scat_Cromer_Mann_a1 ", "    _atom_type_scat_Cromer_Mann_b1 ",
             "    _atom_type_scat_Cromer_Mann_a2 ", "    _atom_type_scat_Cromer_Mann_b2 ",
             "    _atom_type_scat_Cromer_Mann_a3 ", "    _atom_type_scat_Cromer_Mann_b3 ",
             "    _atom_type_scat_Cromer_Mann_a4 ", "    _atom_type_scat_Cromer_Mann_b4 ",
             "    _atom_type_scat_Cromer_Mann_c ", "    _atom_type_scat_dispersion_real ",
             "    _atom_type_scat_dispersion_imag ", "    _atom_type_scat_source          "});
  } else {
    f.Lines({"    _atom_type_scat_length_neutron      ", "    _atom_type_scat_source          "});
  }
  // Rows come in the order in which the types first appear among the atoms of the phase.
  for (std::int32_t t : types) {
    // Brings the symbol to exactly four characters, the width of the A4 field.
    const std::string name = orvl::Pad_Text(slots.FF_SYMBOL[static_cast<std::size_t>(t - 1)], 4).substr(0, 4);
    const auto& c = slots.Coef(t);
    if (xray) {
      // One loop row spread over three lines, which CIF allows because it counts values and not
      // lines: the symbol and six coefficients, then three coefficients with the two dispersion
      // terms, then the source, thirteen in all.
      f.Line(orvl::Fortran_Write("(A4,6F10.5)", name, c[0], c[1], c[2], c[3], c[4], c[5]));
      f.Line(orvl::Fortran_Write("(4X,5F10.5)", c[6], c[7], c[8], slots.Fp(t), slots.Fpp(t)));
      // The underscores join the reference into one value; with blanks and no quotes it would
      // count as several and shift the columns.
      f.Line(" International_Tables_for_Crystallography_Vol.C(1991)_Tables_6.1.1.4_and_6.1.1.5");
    } else {
      // The three values match the symbol, length and source columns. The scattering length is
      // taken from Fp, the slot that holds the real dispersion term for X-rays.
      f.Line(orvl::Fortran_Write("(A4,F10.5,A)", name, slots.Fp(t), " V.F._Sears_Neutron_News_3_26_(1992)"));
    }
  }
}

// The formula and name items are placeholders; the atom-type loop is the part drawn from the
// model. The marks pass through unchanged in role, so phases must be handled in file order.
void Chemical_Section(Model_Type& model, Structure_Factors_State_Type& structure_factors, Cif_File_Type& f,
                      std::int32_t i, std::int32_t p, Type_Marks& marks) {
  f.Lines({"# 5. CHEMICAL DATA", " "});
  f.Text_Field("_chemical_name_systematic");
  for (std::string_view n : {"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
                             "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
                             "_chemical_formula_weight", "_chemical_melting_point"})
    f.Q35(n);
  f.Lines({"_chemical_compound_source         ?       # for minerals and ",
           "                                          # natural products", " "});
  Atom_Types(model, structure_factors, f, i, p, marks);
  f.Blank();
  f.Rule();
  f.Blank();
}

// Fixed text without model values. The words behind "#" are guidance for the author, and the
// column of the question marks is for reading only, since CIF separates values by any blanks.
void Powder_Specimen(Cif_File_Type& f) {
  f.Lines({"# The next three fields give the specimen dimensions in mm.  The equatorial",
           "# plane contains the incident and diffracted beam.", " ",
           "_pd_spec_size_axial               ?       # perpendicular to ",
           "                                          # equatorial plane",
           "_pd_spec_size_equat               ?       # parallel to ",
           "                                          # scattering vector",
           "                                          # in transmission",
           "_pd_spec_size_thick               ?       # parallel to ",
           "                                          # scattering vector",
           "                                          # in reflection", " ",
           "# The next five fields are character fields that describe the specimen.", " ",
           "_pd_spec_mounting                         # This field should be",
           "                                          # used to give details of the ",
           "                                          # container.", "; ?", ";",
           "_pd_spec_mount_mode               ?       # options are 'reflection'",
           "                                          # or 'transmission'",
           "_pd_spec_shape                    ?       # options are 'cylinder' ",
           "                                          # 'flat_sheet' or 'irregular'"});
  f.Q35("_pd_char_particle_morphology");
  f.Lines({"_pd_char_colour                   ?       # use ICDD colour descriptions", " ",
           "# The following three fields describe the preparation of the specimen.",
           "# The cooling rate is in K/min.  The pressure at which the sample was ",
           "# prepared is in kPa.  The temperature of preparation is in K.        ", " "});
  for (std::string_view n : {"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"}) f.Q35(n);
}

// Symmetry and cell come from the model in both cases. After them the powder form describes the
// specimen, and the other form describes the cell measurement and the crystal.
void Crystal_Section(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, Cif_File_Type& f, std::int32_t i,
                     std::int32_t p, bool powder) {
  f.Line(powder ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA");
  f.Blank();
  Write_Symmetry_And_Cell(model, cycle_setup, f, i, p);
  if (!powder) {
    for (std::string_view n : {"_cell_measurement_reflns_used", "_cell_measurement_theta_min",
                               "_cell_measurement_theta_max"})
      f.Q38(n);
    f.Blank();
    for (std::string_view n : {"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
                               "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
                               "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas",
                               "_exptl_crystal_density_method", "_exptl_crystal_F_000"})
      f.Q38(n);
  } else {
    Powder_Specimen(f);
  }
  // From here on the items are written for powder and single crystal alike.
  f.Lines({" ", "# The next four fields are normally only needed for transmission experiments.", " "});
  for (std::string_view n : {"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type",
                             "_exptl_absorpt_process_details", "_exptl_absorpt_correction_T_min",
                             "_exptl_absorpt_correction_T_max"})
    f.Q38(n);
  f.Blank();
  f.Rule();
  f.Blank();
}

/// The diffraction-source lines of phase i in pattern p.
void Source_Lines(const Model_Type& model, Cif_File_Type& f, std::int32_t i, std::int32_t p) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  const Data_Job jtyp = model.Phase_Pattern_Data(i, p).Items.Jtyp;
  // Formed once ahead of the branches. Those for synchrotron, electrons and constant-wavelength
  // neutrons write it; the time-of-flight branch does not, as no single wavelength applies there.
  const std::string wavelength = orvl::Fortran_Write("(A,F12.5)", "_diffrn_radiation_wavelength      ", it.Lambda1);
  // The first test is true for electrons as well, so the second is needed to keep them for their
  // own branch.
  if (Is_X_Ray_Or_Electron_Job(jtyp) && !Is_Electron_Job(jtyp)) {
    if (it.Ilo != Pattern_Geometry::Synchrotron) {
      f.Lines({"_diffrn_source              ? # Put here: 'rotating-anode X-ray tube' or similar ",
               "_diffrn_radiation_type     'X-ray' ",
               "_diffrn_source_target       ? # Put here the chemical symbol of the anode"});
    } else {
      // The radiation type is left unknown: an opening quote without its closing one
      // would make the file unreadable.
      f.Lines({"_diffrn_source          'Synchrotron' ",
               "_diffrn_radiation_type  ?  # Put here the name of the beam-line and site "});
      f.Line(wavelength);
    }
  } else if (Is_Electron_Job(jtyp)) {
    f.Lines({"_diffrn_source                   'Electron Microscope' ",
             "_diffrn_radiation_type           'Electrons' "});
    f.Line(wavelength);
    f.Line("_diffrn_source_type  ?  # Put here the type of electron microscope and site");
  } else if (it.Uni == X_Unit::Time_Of_Flight) {
    // X-rays and electrons are dealt with above, so the unit of the pattern's axis now separates
    // the two kinds of neutron source.
    f.Lines({"_diffrn_source           'spallation source'",
             "_diffrn_source_target     ?  # Put here the type of target ",
             "_diffrn_radiation_type   'TOF Neutron Diffraction' ",
             "_diffrn_source_type       ?  # Put here the diffractometer and site "});
  } else {
    f.Lines({"_diffrn_source           'nuclear reactor' ",
             "_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' "});
    f.Line(wavelength);
    f.Line("_diffrn_source_type      ?  # Put here the diffractometer and site");
  }
}

// Joins a key and a number without the blanks of the fixed-width format: 10 in F12.5 is formatted
// as "    10.00000" and follows the key as "10.00000". The spacing in the file comes from the
// blanks at the end of the key.
std::string Left(std::string_view key, std::string_view format, float value) {
  return std::string(key) + orvl::Trim_Text(orvl::Adjust_Left(orvl::Fortran_Write(format, value)));
}

// Reports the pattern as measured. The limits are the stored ones, while Powder_Refinement gives
// the range after the zero shift.
void Powder_Measurement(const Model_Type& model, Cif_File_Type& f, std::int32_t p) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  f.Lines({"_pd_meas_scan_method      ?   # options are 'step', 'cont',", "                              # 'tof', 'fixed' or",
           "                              # 'disp' (= dispersive)", "_pd_meas_special_details", ";  ?", ";", " ",
           "#  The following four items give details of the measured (not processed)",
           "#  powder pattern.  Angles are in degrees.", " "});
  f.Line("_pd_meas_number_of_points         " + orvl::Trim_Text(orvl::Adjust_Left(orvl::Fortran_Write("(I6)", it.NPTS))));
  f.Line(Left("_pd_meas_2theta_range_min         ", "(F12.5)", it.Thmin));
  f.Line(Left("_pd_meas_2theta_range_max         ", "(F12.5)", it.Thmax));
  // The increment has one decimal more than the limits, as a small step loses more by rounding.
  f.Line(Left("_pd_meas_2theta_range_inc         ", "(F12.6)", it.Step));
  // The remaining items describe flight paths and a fixed detector angle, which have meaning for
  // time of flight alone.
  if (it.Uni != X_Unit::Time_Of_Flight) return;
  f.Lines({" ", "# The following three items are used for time-of-flight measurements only.", " "});
  // Two items split the flight path at the specimen: source to specimen, then specimen to
  // detector.
  f.Line(Distance_Item("src", Specimen));
  f.Line(Distance_Item(Specimen, "detc"));
  f.Line(Left("_pd_meas_2theta_fixed             ", "(F10.4)", it.Bank_Angle));
}

// Mixes results of different scope: the profile indices belong to the pattern, the R factor and
// the reflection count to the phase in that pattern, and the parameter count to the whole run.
void Powder_Refinement(Model_Type& model, Reflections_Type& reflections, Cycle_State_Type& cycle, Cif_File_Type& f, std::int32_t i, std::int32_t p) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  const Agreement_Type& a = model.Pattern_Data_Set(p).Agreement;
  // The two helpers fix the number formats, F12.4 for real values and I12 for counts. They add no
  // separator, so a key should end with blanks to keep it apart from a number that fills its
  // field.
  const auto value = [&](std::string_view key, float v) { f.Line(orvl::Fortran_Write("(A,F12.4)", key, v)); };
  const auto count = [&](std::string_view key, std::int32_t n) { f.Line(orvl::Fortran_Write("(A,I12)", key, n)); };
  f.Lines({" ", "# Use the next field to give any special details about the fitting of the", "# powder pattern.", " "});
  f.Text_Field("_pd_proc_ls_special_details");
  f.Lines({" ", "# The next three items are given as text.", " "});
  f.Q35("_pd_proc_ls_profile_function");
  f.Q35("_pd_proc_ls_background_function");
  f.Text_Field("_pd_proc_ls_pref_orient_corr");
  f.Lines({" ", "#  The following profile R-factors are NOT CORRECTED for background",
           "#  The sum is extended to all non-excluded points.", "#  These are the current CIF standard", " "});
  value("_pd_proc_ls_prof_R_factor          ", a.All.Rp);
  value("_pd_proc_ls_prof_wR_factor         ", a.All.Rwp);
  value("_pd_proc_ls_prof_wR_expected       ", a.Rexp_All);
  f.Lines({" ", "#  The following profile R-factors are CORRECTED for background",
           "#  The sum is extended to all non-excluded points.",
           "#  These items are not in the current CIF standard, but are defined above", " "});
  // The background-corrected indices come from the Conv members, while the standard ones above use
  // the plain members. Swapping them would give valid CIF with wrong meaning.
  value("_pd_proc_ls_prof_cR_factor          ", a.All.RpConv);
  value("_pd_proc_ls_prof_cwR_factor         ", a.All.RwpConv);
  value("_pd_proc_ls_prof_cwR_expected       ", a.RexpConv_All);
  f.Lines({" ", "#  The following items are not in the CIF standard, but are defined above", " "});
  // These names, like the corrected ones above, are defined in the loop that Extra_Items writes.
  value("_pd_proc_ls_prof_chi2           ", a.Chi2_All);
  value("_pd_proc_ls_prof_echi2          ", a.Chi2_Bragg);
  f.Lines({" ", "#  Items related to LS refinement", " "});
  value("_refine_ls_R_I_factor           ", cycle.RBRAGG_CURRENT(i, p));
  count("_refine_ls_number_reflns          ", reflections.NREF(i, p));
  // The same number appears in the block of each phase, because it is not divided among the
  // phases.
  count("_refine_ls_number_parameters      ", model.NPAR_REFINED);
  const auto& ph = model.Phase_Data_Set(i).Items;
  // Distance and angle restraints of the phase are added together: 4 and 3 give 7.
  count("_refine_ls_number_restraints      ", ph.Dis + ph.Ang);
  // Tested against Two_Theta itself and not against "not time of flight", so an axis in another
  // unit gets none of these items.
  if (it.Uni == X_Unit::Two_Theta) {
    const float zero = model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value;
    f.Lines({" ", "# The following four items apply to angular dispersive measurements.",
             "# 2theta minimum, maximum and increment (in degrees) are for the ",
             "# intensities used in the refinement.", " "});
    // The zero shift is taken off both limits: 10.00 with a shift of 0.05 gives 9.95. The
    // increment below needs no such change, since a shift moves both ends equally.
    value("_pd_proc_2theta_range_min          ", it.Thmin - zero);
    value("_pd_proc_2theta_range_max          ", it.Thmax - zero);
    f.Line(orvl::Fortran_Write("(A,F12.6)", "_pd_proc_2theta_range_inc          ", it.Step));
    f.Line(orvl::Fortran_Write("(A,F12.6)", "_pd_proc_wavelength                ", it.Lambda1));
  }
  f.Lines({" ", "_pd_block_diffractogram_id        ?  # The id used for the block containing",
           "                                     # the powder pattern profile (section 11)", " ",
           "# Give appropriate details in the next two text fields.", " "});
  f.Q35("_pd_proc_info_excluded_regions");
  f.Q35("_pd_proc_info_data_reduction");
}

// Stands in for Powder_Measurement when the data are not a powder profile; it takes nothing from
// the model.
void Single_Crystal_Data(Cif_File_Type& f) {
  f.Blank();
  for (std::string_view n : {"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
                             "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max", "_diffrn_reflns_theta_full",
                             "_diffrn_measured_fraction_theta_max", "_diffrn_measured_fraction_theta_full",
                             "_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
                             "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
                             "_diffrn_reflns_reduction_process"})
    f.Q38(n);
  f.Blank();
  for (std::string_view n : {"_diffrn_standards_number", "_diffrn_standards_interval_count",
                             "_diffrn_standards_interval_time", "_diffrn_standards_decay_%"})
    f.Q38(n);
  // One row of three placeholders for three columns, so the loop stays valid until the author
  // fills it.
  f.Lines({"loop_", "    _diffrn_standard_refln_index_h", "    _diffrn_standard_refln_index_k",
           "    _diffrn_standard_refln_index_l", "?   ?   ?"});
}

// Stands in for Powder_Refinement. All its items are placeholders, including the R factors and
// counts that the powder form fills with results.
void Single_Crystal_Refinement(Cif_File_Type& f) {
  f.Blank();
  for (std::string_view n : {"_reflns_number_total", "_reflns_number_gt", "_reflns_threshold_expression"}) f.Q38(n);
  f.Blank();
  for (std::string_view n :
       {"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
        "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt", "_refine_ls_wR_factor_all",
        "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all", "_refine_ls_goodness_of_fit_ref",
        "_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns",
        "_refine_ls_number_parameters", "_refine_ls_number_restraints", "_refine_ls_number_constraints",
        "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme", "_refine_ls_weighting_details",
        "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean", "_refine_diff_density_max", "_refine_diff_density_min",
        "_refine_ls_extinction_method", "_refine_ls_extinction_coef", "_refine_ls_abs_structure_details",
        "_refine_ls_abs_structure_Flack", "_refine_ls_abs_structure_Rogers"})
    f.Q38(n);
}

// Writes sections 7 and 8. The powder flag is tested at four places, and it must be the same flag
// that Crystal_Section received, or the block would mix powder and single-crystal items.
void Experimental_Section(Model_Type& model, Reflections_Type& reflections, Cycle_State_Type& cycle, Cif_File_Type& f,
                          std::int32_t i, std::int32_t p, bool powder) {
  f.Lines({"# 7. EXPERIMENTAL DATA", " "});
  f.Text_Field("_exptl_special_details");
  if (powder) {
    f.Lines({" ", "# The following item is used to identify the equipment used to record ",
             "# the powder pattern when the diffractogram was measured at a laboratory ",
             "# other than the authors' home institution, e.g. when neutron or synchrotron", "# radiation is used.",
             " "});
    f.Text_Field("_pd_instr_location");
    f.Lines({"_pd_calibration_special_details           # description of the method used",
             "                                          # to calibrate the instrument", "; ?", ";"});
  }
  f.Blank();
  f.Q38("_diffrn_ambient_temperature");
  // The source depends on the job of this phase in the pattern, and so can differ from one phase
  // block to the next.
  Source_Lines(model, f, i, p);
  f.Blank();
  f.Q38("_diffrn_radiation_monochromator");
  f.Q38("_diffrn_measurement_device_type");
  f.Q38("_diffrn_measurement_method");
  f.Line("_diffrn_detector_area_resol_mean     ? ");
  f.Q38("_diffrn_detector");
  f.Line("_diffrn_detector_type                ? # make or model of detector");
  if (powder)
    Powder_Measurement(model, f, p);
  else
    Single_Crystal_Data(f);
  f.Blank();
  f.Rule();
  f.Blank();
  f.Lines({"# 8. REFINEMENT DATA", " "});
  f.Text_Field("_refine_special_details");
  if (powder)
    Powder_Refinement(model, reflections, cycle, f, i, p);
  else
    Single_Crystal_Refinement(f);
  f.Lines({" ", "# The following items are used to identify the programs used.", " "});
  f.Q38("_computing_data_collection");
  // Cell refinement and data reduction are given as separate program items for data that are not a
  // powder profile.
  if (!powder) {
    f.Q38("_computing_cell_refinement");
    // The quotes are needed because the value contains a blank; the one-word program name further
    // down does without them.
    f.Line("_computing_data_reduction            'SORVANE (ORVL-v.1)'");
  }
  f.Q38("_computing_structure_solution");
  f.Line("_computing_structure_refinement      KESTRANE");
  f.Q38("_computing_molecular_graphics");
  f.Q38("_computing_publication_material");
}

// Completes the atom section with a note and adds section 10, five loops with one placeholder row
// each. In all of them the number of question marks equals the number of names, a balance that any
// added column must keep.
void Geometry_Section(Cif_File_Type& f) {
  f.Lines({" ", "# Note: if the displacement parameters were refined anisotropically",
           "# the U matrices should be given as for single-crystal studies.", " "});
  f.Rule();
  f.Lines({" ", "# 10. DISTANCES AND ANGLES / MOLECULAR GEOMETRY ", " "});
  f.Q38("_geom_special_details");
  f.Blank();
  // Six names and six placeholders; a CIF reader deals the values out to the columns in this
  // order.
  f.Lines({"loop_", "    _geom_bond_atom_site_label_1  ", "    _geom_bond_atom_site_label_2  ",
           "    _geom_bond_site_symmetry_1    ", "    _geom_bond_site_symmetry_2    ",
           "    _geom_bond_distance           ", "    _geom_bond_publ_flag          ", "    ?   ?   ?   ?   ?   ?",
           " "});
  f.Lines({"loop_", "    _geom_contact_atom_site_label_1 ", "    _geom_contact_atom_site_label_2 ",
           "    _geom_contact_distance          ", "    _geom_contact_site_symmetry_1   ",
           "    _geom_contact_site_symmetry_2   ", "    _geom_contact_publ_flag         ",
           "    ?   ?   ?   ?   ?   ?", " "});
  f.Lines({"loop_", "_geom_angle_atom_site_label_1 ", "_geom_angle_atom_site_label_2 ",
           "_geom_angle_atom_site_label_3 ", "_geom_angle_site_symmetry_1   ", "_geom_angle_site_symmetry_2   ",
           "_geom_angle_site_symmetry_3   ", "_geom_angle                   ", "_geom_angle_publ_flag         ",
           "?   ?   ?   ?   ?   ?   ?   ?", " "});
  f.Lines({"loop_", "_geom_torsion_atom_site_label_1 ", "_geom_torsion_atom_site_label_2 ",
           "_geom_torsion_atom_site_label_3 ", "_geom_torsion_atom_site_label_4 ",
           "_geom_torsion_site_symmetry_1   ", "_geom_torsion_site_symmetry_2   ",
           "_geom_torsion_site_symmetry_3   ", "_geom_torsion_site_symmetry_4   ",
           "_geom_torsion                   ", "_geom_torsion_publ_flag         ",
           "?   ?   ?   ?   ?   ?   ?   ?   ?   ?", " "});
  // The widest of the loops: three labels, three symmetry codes, three distances, an angle and a
  // flag make eleven values in the row.
  f.Lines({"loop_", "_geom_hbond_atom_site_label_D ", "_geom_hbond_atom_site_label_H ",
           "_geom_hbond_atom_site_label_A ", "_geom_hbond_site_symmetry_D   ", "_geom_hbond_site_symmetry_H   ",
           "_geom_hbond_site_symmetry_A   ", "_geom_hbond_distance_DH       ", "_geom_hbond_distance_HA       ",
           "_geom_hbond_distance_DA       ", "_geom_hbond_angle_DHA         ", "_geom_hbond_publ_flag         ",
           "?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?", " "});
  f.Rule();
  f.Blank();
  f.Rule();
  // Written at the end of each phase block, so with several phases the note also stands between
  // them.
  f.Lines({"# Additional structures (last six sections and associated data_? identifiers) ",
           "# may be added at this point.                                                 "});
  f.Rule();
}

/// Sections 5 to 10 of phase i.
void Phase_Cif_Block(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                     const Codes_State_Type& codes, const Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Structure_Factors_State_Type& structure_factors,
                     Cif_File_Type& f, std::int32_t i, std::int32_t p, bool powder, Type_Marks& marks) {
  // Only the first phase follows the global block directly; a repeated "data_global"
  // would give the file two blocks of one name, which CIF forbids.
  f.Blank();
  // Each phase gets its own data line, and the items written after it belong to that block until
  // the next such line.
  f.Line(Data_Line(model, i));
  f.Blank();
  f.Rule();
  f.Blank();
  // The shared marks are used in this section alone. The sections follow their printed numbers, 5
  // to 10.
  Chemical_Section(model, structure_factors, f, i, p, marks);
  Crystal_Section(model, cycle_setup, f, i, p, powder);
  Experimental_Section(model, reflections, cycle, f, i, p, powder);
  f.Blank();
  f.Rule();
  f.Lines({" ", "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS", " "});
  // The atom loops need the refinement codes and the least-squares work in addition to the model;
  // no other section of the block receives them.
  Write_Atom_Loops(model, codes, lsq, f, i, p, {.Add_Overall_B = true, .Mode_Sigmas = true});
  Geometry_Section(f);
}

}  // namespace

// Writes the common part once and then one block per phase, all for a single pattern. The file
// object passes through every step, so the order of the calls is the order of the text.
void WRITE_FULL_CIF(Run_Type& run, std::string_view name, std::int32_t n_phases, std::int32_t pattern) {
  Cif_File_Type f = Open_Cif_File(run, std::string(name), false);
  // Without an open file there is nothing to write or to close, so the call ends before any
  // section.
  if (!f.Ok) return;
  // A pattern number out of range is moved to the nearest valid one: 0 becomes 1, and a number
  // above NPATT becomes NPATT.
  const std::int32_t p = std::clamp(pattern, 1, NPATT);
  // Both conditions are needed: a profile job whose pattern holds integrated data has no measured
  // profile to describe, and takes the single-crystal form.
  const bool powder = run.Model.RUN_ITEMS.Cry == Run_Job::Profile && !run.Model.INTEGRATED_DATA(p);
  // Starts with all marks false and is created outside the phase loop, which is what keeps a
  // scattering type from being listed twice in the file.
  Type_Marks marks{};
  Header(f);
  Processing_Summary(f);
  Submission_Details(f);
  Extra_Items(f);
  Title_And_Text(run.Model, f);
  // A request for more phases than NPHT is cut to that limit; with zero or fewer, the file has the
  // common part and the closing lines but no phase block.
  for (std::int32_t i = 1; i <= std::min(n_phases, NPHT); ++i)
    Phase_Cif_Block(run.Model, run.Reflections, run.Cycle_Setup, run.Codes, run.Lsq, run.Cycle, run.Structure_Factors, f, i, p,
                    powder, marks);
  f.Blank();
  // Comes after the last phase block and before the close, so it appears once, whatever the number
  // of phases.
  Write_Character_Set_Lines(f);
  Close_Cif_File(run.Messages, run.Export, f);
}

}  // namespace ks
