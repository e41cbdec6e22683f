// structure_files_cif_forms.cpp
// The fixed sections of the single-crystal and powder submission forms: every
// item holds the unknown value "?" or an empty text field for the author.
#include <string>

#include "library/formats/structure_files_cif_forms.hpp"

namespace orvl::cif_forms {

// Writes the banner and goes straight on into the "data_global" block, so a caller that uses it
// must not call Global_Block_Line as well, or the file would hold two blocks of one name. The
// three banner lines are all 78 characters wide, as is Cif_Rule. Nothing is returned to check: a
// line that cannot be written throws from inside Cif_Output.
void Form_Banner(const Cif_Output& out) {
  out.Line(std::string(78, '#'));
  out.Line("###    CIF submission form for molecular structure report (Acta Cryst. C)  ###");
  out.Line(std::string(78, '#'));
  Global_Block_Line(out);
}

// The items written after this belong to the global block until another "data_" line comes. The
// name matters to the reader: CIF_Data_Blocks passes over a block whose line begins with
// "data_global" when the file has any other block, so under another name these author items would
// be counted as a structure.
void Global_Block_Line(const Cif_Output& out) {
  out.Blank();
  out.Rule();
  out.Line("data_global");
  out.Rule();
  out.Blank();
}

// The items for the journal and the authors, which describe the paper and not one structure; they
// belong in the block that Global_Block_Line opens. Section numbers are literal text here and in
// the functions below, so a section put in between means editing the later headings by hand.
void Publication_Block(const Cif_Output& out) {
  out.Line("# PROCESSING SUMMARY (IUCr Office Use Only)");
  out.Blank();
  // Column 38 counts from 1: this name has 31 characters, so six blanks follow it and "?" comes
  // 38th. Lines written out by hand below keep to the same column.
  out.Placeholders(38, {"_journal_data_validation_number"});
  out.Blank();
  out.Placeholders(38, {"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
                        "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
                        "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
                        "_journal_coeditor_code"});
  out.Text_Field("_journal_coeditor_notes");
  out.Placeholders(38, {"_journal_techeditor_code"});
  out.Text_Field("_journal_techeditor_notes");
  out.Placeholders(38, {"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume",
                        "_journal_issue", "_journal_page_first", "_journal_page_last", "_journal_paper_category",
                        "_journal_suppl_publ_number", "_journal_suppl_publ_pages"});
  out.Blank();
  out.Rule();
  out.Blank();
  out.Line("# 1. SUBMISSION DETAILS");
  out.Blank();
  // Written by hand because Placeholders has no room for a remark after the value. The name has 25
  // characters and 12 blanks follow, which puts "?" in column 38 with its neighbours.
  out.Line("_publ_contact_author_name            ?   # Name of author for correspondence");
  // No "?" stands on this line because the value is the text field of the next two lines. A
  // semicolon opens or closes a text field only as the first character of its line, so those lines
  // must not be indented.
  out.Line("_publ_contact_author_address             # Address of author for correspondence");
  out.Line("; ?");
  out.Line(";");
  out.Placeholders(38, {"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"});
  out.Blank();
  out.Text_Field("_publ_contact_letter");
  out.Blank();
  out.Placeholders(38, {"_publ_requested_journal", "_publ_requested_coeditor_name"});
  out.Line("_publ_requested_category             ?   # Acta C: one of CI/CM/CO/FI/FM/FO");
  out.Line("#" + std::string(78, '='));
  out.Blank();
  out.Line("# 3. TITLE AND AUTHOR LIST");
  out.Blank();
  out.Text_Field("_publ_section_title");
  // The value is an empty text field, without the "?" that Text_Field would put in it.
  out.Line("_publ_section_title_footnote");
  out.Line(";");
  out.Line(";");
  out.Blank();
  out.Line("# The loop structure below should contain the names and addresses of all ");
  out.Line("# authors, in the required order of publication. Repeat as necessary.");
  out.Blank();
  // The loop has three names, so the lines after it must supply three values to make one whole
  // row: the "?" of the next line for the name, then two text fields for the footnote and the
  // address.
  out.Loop(4, 0, {"_publ_author_name", "_publ_author_footnote", "_publ_author_address"});
  // One "?" and 35 blanks put the remark in column 37. The blank before "#" is what makes it a
  // comment; joined to the "?" it would be read as part of the value. The quotes lie inside the
  // comment and open no string.
  out.Line("?" + std::string(35, ' ') + "#<--'Last name, first name' ");
  // Four lines, two text fields: "; ?" opens and ";" closes the footnote, then the same again for
  // the address. Dropping either pair would leave the row one value short.
  for (std::string_view l : {"; ?", ";", "; ?", ";"}) out.Line(l);
  out.Blank();
  out.Rule();
  out.Blank();
  out.Line("# 4. TEXT");
  out.Blank();
  out.Line("_publ_section_synopsis");
  out.Line(";  ?");
  out.Line(";");
  out.Line("_publ_section_abstract");
  out.Line("; ?");
  out.Line(";          ");
  out.Text_Field("_publ_section_comment");
  // The name takes 24 characters and six blanks, so its remark starts in column 31, and the 30
  // blanks of the second line bring its "#" there too. Comments may stand between a name and its
  // value, but they have to come before the opening semicolon: after it they would be text of the
  // field.
  out.Continued("_publ_section_exptl_prep      # Details of the preparation of the sample(s)", 30,
                {"# should be given here. "});
  out.Line("; ?");
  out.Line(";");
  for (std::string_view name : {"_publ_section_exptl_refinement", "_publ_section_references",
                                "_publ_section_figure_captions", "_publ_section_acknowledgements"})
    out.Text_Field(name);
  out.Blank();
  out.Rule();
  out.Blank();
  out.Rule();
  out.Line("# If more than one structure is reported, the remaining sections should be ");
  out.Line("# completed per structure. For each data set, replace the '?' in the");
  // The text speaks of a "data_?" line below, which this function does not write; it has to follow
  // from the caller before the sections of the structure. The mention here opens no block, since
  // the line begins with "#".
  out.Line("# data_? line below by a unique identifier.");
}

// Begins the sections that are filled in per structure, so it belongs after the "data_" line of
// that structure and not in the global block.
void Chemical_Block(const Cif_Output& out) {
  out.Blank();
  out.Rule();
  out.Blank();
  out.Line("# 5. CHEMICAL DATA");
  out.Blank();
  out.Text_Field("_chemical_name_systematic");
  out.Placeholders(35, {"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
                        "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
                        "_chemical_formula_weight", "_chemical_melting_point"});
  // The "?" stands in column 35 like those of the list above. Seven more blanks end at column 42,
  // so the 42 blanks of the second line set its "#" under the first, in column 43.
  out.Continued("_chemical_compound_source         ?       # for minerals and ", 42, {"# natural products"});
  out.Blank();
  out.Loop(4, 36, {"_atom_type_symbol", "_atom_type_description", "_atom_type_scat_dispersion_real",
                   "_atom_type_scat_dispersion_imag", "_atom_type_scat_source"});
  // A sixth name for the loop just opened, written apart because Loop cannot add a remark. It must
  // stay ahead of the row of values, which ends the list of names; the row has six "?" to match.
  out.Line("    _atom_type_scat_length_neutron       # include if applicable");
  out.Line("    ?    ?    ?    ?    ?      ?    ");
}

// Starts with neither a blank line nor a heading, so its items continue directly under whatever
// the caller wrote last.
void Crystal_Extras(const Cif_Output& out) {
  out.Placeholders(38, {"_cell_formula_units_Z", "_cell_measurement_temperature"});
  out.Text_Field("_cell_special_details");
}

// The specimen items of a single crystal; Powder_Specimen_Block holds those of a powder. Like
// Crystal_Extras it writes no heading of its own.
void Single_Crystal_Specimen_Block(const Cif_Output& out) {
  out.Placeholders(38, {"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"});
  out.Blank();
  out.Placeholders(38, {"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
                        "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
                        "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas",
                        "_exptl_crystal_density_method", "_exptl_crystal_F_000"});
}

// The remarks tell the author how many fields follow (three, five, then three), so an item added
// to or taken from a group means changing the number in its text too.
void Powder_Specimen_Block(const Cif_Output& out) {
  out.Line("# The next three fields give the specimen dimensions in mm.  The equatorial");
  out.Line("# plane contains the incident and diffracted beam.");
  out.Blank();
  out.Continued("_pd_spec_size_axial               ?       # perpendicular to ", 42, {"# equatorial plane"});
  // Two continuation texts give two further lines, each after 42 blanks, so the remark reads as
  // one column of three lines.
  out.Continued("_pd_spec_size_equat               ?       # parallel to ", 42,
                {"# scattering vector", "# in transmission"});
  out.Continued("_pd_spec_size_thick               ?       # parallel to ", 42,
                {"# scattering vector", "# in reflection"});
  out.Blank();
  out.Line("# The next five fields are character fields that describe the specimen.");
  out.Blank();
  // The name carries no "?" since its value is the text field after the remarks; a "?" here would
  // give the item two values.
  out.Continued("_pd_spec_mounting                         # This field should be", 42,
                {"# used to give details of the ", "# container."});
  out.Line("; ?");
  out.Line(";");
  out.Continued("_pd_spec_mount_mode               ?       # options are 'reflection'", 42, {"# or 'transmission'"});
  out.Continued("_pd_spec_shape                    ?       # options are 'cylinder' ", 42,
                {"# 'flat_sheet' or 'irregular'"});
  out.Placeholders(35, {"_pd_char_particle_morphology"});
  out.Line("_pd_char_colour                   ?       # use ICDD colour descriptions");
  out.Blank();
  out.Line("# The following three fields describe the preparation of the specimen.");
  out.Line("# The cooling rate is in K/min.  The pressure at which the sample was ");
  out.Line("# prepared is in kPa.  The temperature of preparation is in K.        ");
  out.Blank();
  out.Placeholders(35, {"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"});
}

// The heading of section 7 falls inside this function: the absorption items close the section
// before it, and whatever is called next lands under "EXPERIMENTAL DATA".
void Experiment_Block(const Cif_Output& out) {
  out.Blank();
  out.Line("# The next four fields are normally only needed for transmission experiments.");
  out.Blank();
  out.Placeholders(38, {"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type",
                        "_exptl_absorpt_process_details", "_exptl_absorpt_correction_T_min",
                        "_exptl_absorpt_correction_T_max"});
  out.Blank();
  out.Rule();
  out.Blank();
  out.Line("# 7. EXPERIMENTAL DATA");
  out.Blank();
  out.Text_Field("_exptl_special_details");
}

// Items of the powder forms that name the laboratory and the calibration. Both values are text
// fields, the second written by hand because a two-line remark stands between its name and its
// opening semicolon.
void Powder_Instrument_Block(const Cif_Output& out) {
  out.Blank();
  out.Line("# The following item is used to identify the equipment used to record ");
  out.Line("# the powder pattern when the diffractogram was measured at a laboratory ");
  out.Line("# other than the authors' home institution, e.g. when neutron or synchrotron");
  out.Line("# radiation is used.");
  out.Blank();
  out.Text_Field("_pd_instr_location");
  out.Continued("_pd_calibration_special_details           # description of the method used", 42,
                {"# to calibrate the instrument"});
  out.Line("; ?");
  out.Line(";");
}

// The list is broken up around the two detector lines that carry remarks, which keeps the items in
// their order on the form; both remarked lines still have "?" in column 38.
void Diffraction_Block(const Cif_Output& out) {
  out.Blank();
  out.Placeholders(38, {"_diffrn_ambient_temperature", "_diffrn_radiation_type", "_diffrn_radiation_wavelength",
                        "_diffrn_radiation_source", "_diffrn_source", "_diffrn_source_target",
                        "_diffrn_source_type"});
  out.Blank();
  out.Placeholders(38, {"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type",
                        "_diffrn_measurement_method"});
  out.Line("_diffrn_detector_area_resol_mean     ?   # Not in version 2.0.1");
  out.Placeholders(38, {"_diffrn_detector"});
  out.Line("_diffrn_detector_type                ?   # make or model of detector");
}

// This "?" stands in column 38, not 35 as in the lists further down, and three blanks follow it.
// The remark therefore starts in column 42, and its continuation lines take 41 blanks where other
// powder items take 42.
void Powder_Measurement_Block(const Cif_Output& out) {
  out.Continued("_pd_meas_scan_method                 ?   # options are 'step', 'cont',", 41,
                {"# 'tof', 'fixed' or", "# 'disp' (= dispersive)"});
  // Not a call of Text_Field, which would write one blank before the "?" where this form has two.
  out.Line("_pd_meas_special_details");
  out.Line(";  ?");
  out.Line(";");
  out.Blank();
  out.Line("#  The following four items give details of the measured (not processed)");
  out.Line("#  powder pattern.  Angles are in degrees.");
  out.Blank();
  out.Placeholders(35, {"_pd_meas_number_of_points", "_pd_meas_2theta_range_min", "_pd_meas_2theta_range_max",
                        "_pd_meas_2theta_range_inc"});
  out.Blank();
  out.Line("# The following three items are used for time-of-flight measurements only.");
  out.Blank();
  out.Placeholders(35, {"_pd_instr_dist_src/spec", "_pd_instr_dist_spec/detc", "_pd_meas_2theta_fixed"});
}

void Reflection_Statistics_Block(const Cif_Output& out) {
  out.Blank();
  // The longest name, "_diffrn_measured_fraction_theta_full", has 36 characters, which leaves a
  // single blank before column 38. A longer name would need a wider column to keep its value apart
  // from it.
  out.Placeholders(38, {"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
                        "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max", "_diffrn_reflns_theta_full",
                        "_diffrn_measured_fraction_theta_max", "_diffrn_measured_fraction_theta_full",
                        "_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
                        "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
                        "_diffrn_reflns_reduction_process"});
  out.Blank();
  out.Placeholders(38, {"_diffrn_standards_number", "_diffrn_standards_interval_count",
                        "_diffrn_standards_interval_time", "_diffrn_standards_decay_%"});
  // Three names and a row of three "?". The row ends at the next data name or keyword, so further
  // items can follow without a closing line.
  out.Loop(4, 0, {"_diffrn_standard_refln_index_h", "_diffrn_standard_refln_index_k", "_diffrn_standard_refln_index_l"});
  out.Line("?   ?   ?");
}

// Opens section 8, so it has to come before the refinement items, whether those of
// Powder_Refinement_Block, Reflection_Counts_Block or Refinement_Block, none of which writes this
// heading.
void Refinement_Heading(const Cif_Output& out) {
  out.Blank();
  out.Rule();
  out.Blank();
  out.Line("# 8. REFINEMENT DATA");
  out.Blank();
  out.Text_Field("_refine_special_details");
}

void Powder_Refinement_Block(const Cif_Output& out) {
  out.Blank();
  out.Line("# Use the next field to give any special details about the fitting of the");
  out.Line("# powder pattern.");
  out.Blank();
  out.Text_Field("_pd_proc_ls_special_details");
  out.Blank();
  out.Line("# The next three items are given as text.");
  out.Blank();
  out.Placeholders(35, {"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"});
  // The third of the "next three items" announced above; it gets a text field with room for
  // several lines, while the first two have a "?" on their own line.
  out.Text_Field("_pd_proc_ls_pref_orient_corr");
  out.Blank();
  out.Placeholders(35, {"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor", "_pd_proc_ls_prof_wR_expected"});
  out.Blank();
  out.Line("# The following four items apply to angular dispersive measurements.");
  out.Line("# 2theta minimum, maximum and increment (in degrees) are for the ");
  out.Line("# intensities used in the refinement.");
  out.Blank();
  out.Placeholders(35, {"_pd_proc_2theta_range_min", "_pd_proc_2theta_range_max", "_pd_proc_2theta_range_inc",
                        "_pd_proc_wavelength"});
  out.Blank();
  // Here two blanks follow the "?" of column 35, so the remark starts in column 38 and the
  // continuation takes 37 blanks. "Section 11" is literal text and must follow any renumbering of
  // the headings.
  out.Continued("_pd_block_diffractogram_id        ?  # The id used for the block containing", 37,
                {"# the powder pattern profile (section 11)."});
  out.Blank();
  out.Line("# Give appropriate details in the next two text fields.");
  out.Blank();
  out.Placeholders(35, {"_pd_proc_info_excluded_regions", "_pd_proc_info_data_reduction"});
}

void Reflection_Counts_Block(const Cif_Output& out) {
  out.Blank();
  out.Placeholders(38, {"_reflns_number_total", "_reflns_number_gt", "_reflns_threshold_expression"});
}

// Agreement factors, weighting, extinction and the programs used. A slash, as in
// "_refine_ls_shift/su_max", is an ordinary character of a data name and needs no quoting.
void Refinement_Block(const Cif_Output& out) {
  out.Blank();
  out.Placeholders(38, {"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
                        "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt",
                        "_refine_ls_wR_factor_all", "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all",
                        "_refine_ls_goodness_of_fit_ref", "_refine_ls_restrained_S_all",
                        "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns", "_refine_ls_number_parameters",
                        "_refine_ls_number_restraints", "_refine_ls_number_constraints",
                        "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme",
                        "_refine_ls_weighting_details", "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean",
                        "_refine_diff_density_max", "_refine_diff_density_min", "_refine_ls_extinction_method",
                        "_refine_ls_extinction_coef", "_refine_ls_abs_structure_details",
                        "_refine_ls_abs_structure_Flack", "_refine_ls_abs_structure_Rogers"});
  out.Blank();
  out.Line("# The following items are used to identify the programs used.");
  out.Blank();
  out.Placeholders(38, {"_computing_data_collection", "_computing_cell_refinement", "_computing_data_reduction",
                        "_computing_structure_solution", "_computing_structure_refinement",
                        "_computing_molecular_graphics", "_computing_publication_material"});
}

// Five loops, each with one row of "?" that must hold as many values as the loop has names: 6 for
// bonds, 6 for contacts, 8 for angles, 10 for torsions and 11 for hydrogen bonds. A name added to
// a loop needs another "?" in its row, or the file no longer parses.
void Geometry_Block(const Cif_Output& out) {
  out.Blank();
  out.Line("# Note: if the displacement parameters were refined anisotropically");
  out.Line("# the U matrices should be given as for single-crystal studies.");
  out.Blank();
  out.Rule();
  out.Blank();
  out.Line("# 10. MOLECULAR GEOMETRY");
  out.Blank();
  out.Placeholders(38, {"_geom_special_details"});
  out.Blank();
  // The pad counts the indent: the longest name has 28 characters, 32 with its four blanks, and
  // the line is filled to 34. The later loops have a pad one character wider than their longest
  // line.
  out.Loop(4, 34, {"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
                   "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"});
  out.Line("    ?   ?   ?   ?   ?   ?");
  out.Blank();
  out.Loop(4, 36, {"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
                   "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"});
  out.Line("    ?   ?   ?   ?   ?   ?");
  out.Blank();
  out.Loop(0, 30, {"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
                   "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3",
                   "_geom_angle", "_geom_angle_publ_flag"});
  out.Line("?   ?   ?   ?   ?   ?   ?   ?");
  out.Blank();
  out.Loop(0, 32, {"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2",
                   "_geom_torsion_atom_site_label_3", "_geom_torsion_atom_site_label_4",
                   "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2", "_geom_torsion_site_symmetry_3",
                   "_geom_torsion_site_symmetry_4", "_geom_torsion", "_geom_torsion_publ_flag"});
  out.Line("?   ?   ?   ?   ?   ?   ?   ?   ?   ?");
  out.Blank();
  out.Loop(0, 30, {"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
                   "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
                   "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA",
                   "_geom_hbond_angle_DHA", "_geom_hbond_publ_flag"});
  out.Line("?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?");
  out.Blank();
  out.Rule();
  out.Blank();
  out.Rule();
  out.Line("# Additional structures (last six sections and associated data_? identifiers) ");
  out.Line("# may be added at this point.                                                 ");
  out.Rule();
  out.Blank();
  // The form ends here with the character test, so a caller of Geometry_Block must not write those
  // lines again.
  Character_Set_Lines(out);
}

// Each line begins with "#", so a CIF reader takes all four as comments and they may stand after
// the last data item without adding to it.
void Character_Set_Lines(const Cif_Output& out) {
  out.Line("# The following lines are used to test the character set of files sent by     ");
  out.Line("# network email or other means. They are not part of the CIF data set.        ");
  out.Line("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ");
  // The backslashes before the quote and before the second backslash belong to the C++ literal;
  // the file gets one quote and one backslash. Quotes, semicolon and brackets have no CIF meaning
  // here, since they stand behind the "#".
  out.Line("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

}  // namespace orvl::cif_forms
