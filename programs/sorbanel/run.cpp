// run.cpp
// One run of the PDF program: the command line, the listing, the input file and the pair
// tables, the observed data or the calculation grid, the refinement or the calculation,
// the result files and the CPU time, in this order.
#include <cmath>
#include <ctime>
#include <filesystem>

#include "library/formats/structure_files.hpp"
#include "library/math/error_state.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/sorbanel/sorbanel.hpp"
#include "library/text/path_names.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

void Screen(std::string_view text) { Write_Record(Std_Output_Unit, text); }

float Cpu_Seconds() { return static_cast<float>(std::clock()) / static_cast<float>(CLOCKS_PER_SEC); }

/// The code of the job: the argument up to its last ".".
std::string Code_Of(const std::string& arg) {
  // An argument "ni.qkd" gives "ni", and one without a dot is taken whole, so the job may be named
  // with or without its extension.
  const std::size_t dot = arg.rfind('.');
  return Trim_Text(dot == std::string::npos ? arg : arg.substr(0, dot));
}

/// The input reader failed: its reason and place, then the abort.
[[noreturn]] void Abort_Reading(const Sorbanel_Model_Type& model) {
  // Collects the lines and throws them in a Sorbanel_Stop. The reader's message and the place are
  // added only when they are not empty, while the last two lines are always there.
  std::vector<std::string> lines = {""};
  // The library's messages may begin with the arrow already.
  const std::string message = Strip_Text(Formats_Error_Text());
  if (!message.empty()) lines.push_back(message.starts_with("=>") ? " " + message : " => " + message);
  if (!model.Input_Error_Where.empty()) lines.push_back(" => In " + model.Input_Error_Where);
  lines.push_back(" => Error reading the QKD file!");
  lines.push_back(" => Sorbanel aborted! ");
  throw Sorbanel_Stop(lines);
}

// Reads the patterns in order and stops the run at the first that fails. Observed is set only
// after the last one is read; Calculation_Outputs relies on it to leave the measured curve alone.
void Read_Observed_Data(Sorbanel_Model_Type& model) {
  for (int32_t i = 1; i <= model.N_Patterns; ++i) {
    PDF_Pattern_Type& pat = Pattern_Of(model, i);
    // A refinement needs the observed G(r) of every pattern: a job without its file name
    // says so, rather than failing to open a file of no name.
    if (Trim_Text(pat.Datafile).empty())
      STOP_PROGRAM("The job " + Trim_Text(model.Input_File) + " names no observed G(r) file for pattern " +
                   std::to_string(i) + ": give it with PDFGETFILE, or run 'sorbanel " + Trim_Text(model.Code) +
                   " calc' for a calculation");
    // Upper case makes the comparison blind to case. A format other than the two named here, a
    // blank one included, goes to the ascii reader.
    const std::string format = Upper_Case(Trim_Text(pat.Format));
    bool ok = false;
    if (format == "PDFGUI") {
      Screen(" => Reading the data G(r) (PDF_GUI format) file ");
      ok = Read_PDFgui_File(pat, pat.Rmin, pat.Rmax);
    } else if (format == "XYSIGMA") {
      Screen(" => Reading the data G(r) (XYSIGMA) file ");
      ok = Read_XYSigma_File(pat);
    } else {
      Screen(" => Reading the data G(r) (ascii format) file ");
      ok = Read_Ascii_Pattern(model, i);
    }
    // Shown before the result of the reading is tested, so the range appears on the screen even
    // when the file is then refused.
    Screen(Fortran_Write("(t2,a,2f8.3,a)", "=> Data is limited to range: ", pat.Rmin, pat.Rmax, " for refinement"));
    if (!ok) Abort_Program("Error reading the PDF experimental data file: " + Trim_Text(pat.Datafile));
  }
  model.Observed = true;
}

// Prepares pattern 1 for a run without measured data: limits, grid and file names. It replaces
// Read_Observed_Data on that path and must come before Calculation_Outputs, which computes on this
// grid and uses these names.
void Set_Calculation_Grid(Sorbanel_Model_Type& model) {
  model.Pattern_Active[0] = true;
  model.Observed = false;
  PDF_Pattern_Type& pat = Pattern_Of(model, 1);
  // Limits and step that are missing or too small get usable values: an upper limit below 1.01
  // becomes 20, the lower one is at least 0.1, and a step below 0.005 becomes 0.01.
  if (pat.Rmax < 1.01f) pat.Rmax = 20.0f;
  pat.Rmin = std::max(pat.Rmin, 0.1f);
  if (pat.Dr < 0.005f) pat.Dr = 0.01f;
  // Counted in double first, so that a huge range is refused before the number is turned into a
  // 32-bit integer. From 0.1 to 20 in steps of 0.01 there are 1990 intervals and 1991 points.
  const double n = std::nearbyint(static_cast<double>(pat.Rmax - pat.Rmin) / pat.Dr) + 1.0;
  // Written as a negation so that a NaN count is refused too.
  if (!(n >= 1.0) || n > 1.0e7)
    STOP_PROGRAM(Fortran_Write("(a,2f12.4,a,f10.5)", "No grid of r can be made from ", pat.Rmin, pat.Rmax, " in steps of ", pat.Dr));
  Allocate_PDF_Pattern(pat, static_cast<int32_t>(std::lround((pat.Rmax - pat.Rmin) / pat.Dr)) + 1);
  // Each point is computed from its index rather than from the point before, so rounding errors do
  // not build up along the grid.
  for (int32_t k = 1; k <= pat.Npts; ++k) pat.R[Slot(k)] = pat.Rmin + static_cast<float>(k - 1) * pat.Dr;
  // There is no data file on this path; the output code takes its place, and the calculated G(r)
  // is named after it.
  pat.Datafile = Trim_Text(model.Output_Code);
  PDF_Phase_Type& ph = Phase_Of(model, 1);
  ph.Write_Pairs = true;
  ph.Pairfile = Trim_Text(model.Output_Code) + "_pairs.lst";
}

bool Any(const std::vector<bool>& flags) {
  for (bool b : flags)
    if (b) return true;
  return false;
}

// The outputs of a run that made no fit: either a plain calculation or a refinement that found
// nothing to refine. Only pattern 1 and phase 1 are computed here.
void Calculation_Outputs(Sorbanel_Model_Type& model) {
  if (Any(model.Sharpen)) Write_Sharpened_Distances(model, model.Output_Code, model.Write_Sharp_Distances);
  PDF_Pattern_Type& pat = Pattern_Of(model, 1);
  Compute_PDF(model, 1, 1, pat);
  // Without measured data the calculated curve also stands as the observed one, so
  // Comparison_Files, which runs later, finds both filled. Data that were read are kept.
  if (!model.Observed) pat.Gobs = pat.Gcalc;
  const PDF_Phase_Type& ph = Phase_Of(model, 1);
  Screen(" => Writing pairs-file in " + Trim_Text(ph.Pairfile));
  Write_Pairs_File(model, 1, 1);
  // The file is written only when the keyword holds a "p", as "calcp" does; Run_Sorbanel accepts
  // that word because it looks for "calc" anywhere in it.
  if (model.Keyword.find('p') != std::string::npos) {
    const std::string data = Adjust_Left(pat.Datafile);
    const std::size_t dot = Trim_Text(data).rfind('.');
    // The extension is replaced: "ni.gr" gives "ni_cmp_gr.dat". Written_Files forms the same name
    // beforehand, so the two must be changed together.
    const std::string name = (dot == std::string::npos ? Trim_Text(data) : data.substr(0, dot)) + "_cmp_gr.dat";
    Screen(" => Writing calculated PDF in file: " + name);
    Write_Calculated_GR(pat, name);
  }
}

// The blank line, when asked for, goes before the text and to the listing only.
void Both(const Sorbanel_Model_Type& model, const std::string& line, bool blank_in_listing = false) {
  Screen(line);
  if (blank_in_listing) Write_Record(model.Listing, "");
  Write_Record(model.Listing, line);
}

// A pattern that is switched off counts for nothing here, because Restraint_Directives sets its
// number of points to 0; call this after it.
int32_t Points_Of_All(const Sorbanel_Model_Type& model) {
  int32_t n = 0;
  for (const PDF_Pattern_Type& p : model.Patterns) n += p.Npts;
  return n;
}

/// The restraints of the library's lists as the sharpening selection reads them.
void Copy_Distance_Restraints(Sorbanel_Model_Type& model) {
  model.Distance_Restraints.clear();
  // Bounded by both the count and the size of the list, so that a count larger than the list reads
  // nothing past its end.
  for (int32_t k = 1; k <= N_Distance_Restraints && Slot(k) < Distance_Restraints.size(); ++k) {
    const Distance_Restraint_Type& d = Distance_Restraints[Slot(k)];
    // The values are matched to the members by position, so their order matters.
    model.Distance_Restraints.push_back({d.Dobs, d.Dcalc, d.Sigma, d.Atoms, d.Sym_Code});
  }
  // A phase without restraints in use takes no block of the list.
  for (int32_t q = 1; q <= model.N_Phases; ++q)
    if (!model.Use_Restraints[Slot(q)]) model.N_Distance_Restraints[Slot(q)] = 0;
}

/// The directives that switch restraints off; false when nothing is left to fit.
void Restraint_Directives(Sorbanel_Model_Type& model) {
  // Setting the number of points to 0 is what takes the pattern out of the fit: the point total
  // and the test for active patterns in Refinement both read it.
  for (int32_t i = 1; i <= model.N_Patterns; ++i)
    if (!model.Pattern_Active[Slot(i)]) {
      Pattern_Of(model, i).Npts = 0;
      Both(model,
           Fortran_Write("(a,i2)",
                         " => Refinement of G(r) not applied because PATT_NOACTIVE directive has been found for pattern:", i),
           true);
    }
  if (Points_Of_All(model) == 0) Write_Record(model.Listing, " => Refinement to be performed ONLY on RESTRAINTS");
  for (int32_t q = 1; q <= model.N_Phases; ++q) {
    const std::size_t s = Slot(q);
    if (!model.Use_Restraints[s]) continue;
    // The last argument of Remove_Phase_Restraints chooses the kind: true for distances, false for
    // angles.
    if (model.No_Distance_Restraints[s]) {
      Remove_Phase_Restraints(model, q, true);
      Both(model,
           Fortran_Write("(a,i2)", " => Distance restraints not applied because NOREST_DIST directive has been found for phase:", q),
           true);
    }
    if (model.No_Angle_Restraints[s]) {
      Remove_Phase_Restraints(model, q, false);
      Both(model,
           Fortran_Write("(a,i2)", " => Angle restraints not applied because NOREST_ANGL directive has been found for phase:", q),
           true);
    }
    // The phase loses its restraints altogether only when both directives are given; with one of
    // them the other kind stays in use.
    if (model.No_Distance_Restraints[s] && model.No_Angle_Restraints[s]) {
      model.Use_Restraints[s] = false;
      Both(model,
           Fortran_Write("(a,i2)", " => No restraints are applied because NOREST_DIST+NOREST_ANGL directives have been found for phase:", q),
           true);
    }
  }
  // Last, so that the model's copy is taken from the lists after the removals above and with the
  // final state of Use_Restraints.
  Copy_Distance_Restraints(model);
}

/// The global iterations of the fit; returns the last chi2.
float Global_Iterations(Sorbanel_Model_Type& model, int32_t m) {
  // The first n entries of the refinable tables are the free parameters; the fit works on these
  // alone.
  const int32_t n = model.Lsq_Control.nfree_par;
  const int32_t points = Points_Of_All(model);
  // The large starting value lets the first chi2 count as an improvement, so a second pass can
  // follow.
  float previous = 1.0e9f, chi2 = 0.0f;
  std::vector<float> sigma(Refinable_Sigmas.size(), 0.0f);
  // Binds the model by reference, so what the cost function changes in it during the fit stays
  // changed afterwards.
  const LM_Der_Model function = [&model](int32_t mm, int32_t nn, std::span<const float> x, std::span<float> fvec,
                                         Real_Matrix_Type& fjac, int32_t& flag) {
    PDF_Cost_Function(model, mm, nn, x, fvec, fjac, flag);
  };
  for (int32_t k = 1;; ++k) {
    Screen(Fortran_Write("(2(a,i6),a,i4)", " => Applying Levenberg-Marquardt Fit procedure to", points, " G(r) points and ",
                         m - points, " restraints for GLOBAL ITERATION: ", k));
    Write_Record(model.Listing, "");
    Write_Record(model.Listing, Fortran_Write("(2(a,i6),a,i4)", " => Applying Levenberg-Marquardt Fit procedure to", points,
                                              " G(r) points and ", m - points, " restraints for GLOBAL ITERATION: ", k));
    Write_Record(model.Listing, "");
    std::string summary(256, ' ');
    // The fit works on a copy of the parameters. They are written back only on success, so after a
    // failed fit the table still holds the values from before that pass.
    std::vector<float> x(Refinable_Values.begin(), Refinable_Values.begin() + n);
    std::vector<float> sx(static_cast<std::size_t>(n), 0.0f);
    const bool fitted = LM_DERV(function, m, model.Lsq_Control, x, sx, chi2, true, summary);
    std::copy(sx.begin(), sx.end(), Refinable_Sigmas.begin());
    if (!fitted) {
      Both(model, " => " + Trim_Text(Optimization_LSQ_Error_Text()));
    } else {
      std::copy(x.begin(), x.end(), Refinable_Values.begin());
      // The model must follow the fitted vector before the next pass, which starts from these
      // values.
      Set_PDF_Model_From_Vector(model, "v");
    }
    Both(model, Fortran_Write("(a,g12.5,a,i10)", " -> Current Value of Chi2: ", chi2, "    Number of calculated Gaussians: ",
                              model.N_Gaussians));
    Both(model, " => " + Trim_Text(summary));
    const bool better = chi2 < previous;
    previous = chi2;
    // Ends at the first pass that does not lower chi2, or when the allowed number is reached: 5.0,
    // 4.2, 4.3 stops after the third and returns 4.3, the last value and not the lowest. A NaN
    // chi2 ends the loop as well, and at least one pass is made.
    if (!better || k >= model.Global_Iterations) break;
  }
  (void)sigma;
  return chi2;
}

/// Set-up, fit and listings of a refinement; false when it turned into a calculation.
bool Refinement(Sorbanel_Model_Type& model, float& chi2) {
  // The instructions come first because they decide whether there is anything to refine. A false
  // return sends Run_Sorbanel to Calculation_Outputs, while true leads to Refinement_Files, even
  // when the fit itself was skipped.
  const bool refine = Read_Refinement_Instructions(model, model.Listing);
  if (!refine) {
    model.Lsq_Control.nfree_par = 0;
    // VARY lines alone ask for no refinement: tell a user who wrote them what is missing.
    const std::string why =
        model.Vary_Lines.empty() ? "" : " (VARY lines refine only with a GVARY line or an LSQ_CONDITIONS block)";
    Screen(" => NO parameter to refine!" + why + ", putting refinement=.false.");
    Write_Record(model.Listing, "");
    Write_Record(model.Listing, " => NO parameter to refine!" + why +
                                    ", Just a calculation will be performed to compare with experiment ...");
    model.Refinement = false;
    // Set_Calculation_Grid does not run on this path, so the pairs file that Calculation_Outputs
    // writes is named here.
    PDF_Phase_Type& ph = Phase_Of(model, 1);
    ph.Write_Pairs = true;
    ph.Pairfile = Trim_Text(model.Output_Code) + "_pairs.lst";
    return false;
  }
  // Must come before the observations are counted, since it empties inactive patterns and removes
  // restraints.
  Restraint_Directives(model);
  const int32_t m = PDF_Observations(model);
  // What is left of the observations after the G(r) points: 2050 observations with 2000 points are
  // 50 restraints.
  const int32_t restraints = m - Points_Of_All(model);
  Screen(Fortran_Write("(a,i6)", " => Total number of restraints: ", restraints));
  const std::string free_line = Fortran_Write("(a,i4)", " => Total number of free parameters: ", model.Lsq_Control.nfree_par);
  Both(model, free_line, true);
  if (Any(model.Sharpen)) Write_Sharpened_Distances(model, model.Output_Code, model.Write_Sharp_Distances);
  // False when the fit rests on restraints alone; there is then no curve to calculate at the end.
  bool any_active = false;
  for (const PDF_Pattern_Type& p : model.Patterns) any_active = any_active || p.Npts > 0;
  // Both cases skip the fit and leave chi2 as the caller set it, but still calculate G(r) and
  // count as a refinement.
  if (model.Just_Calc || model.Lsq_Control.nfree_par == 0) {
    if (model.Just_Calc) {
      model.Lsq_Control.nfree_par = 0;
      Screen(" => Levenberg-Marquardt Fit not applied because the keyword JUST_CALC has been provided");
    } else {
      Screen(" => Levenberg-Marquardt Fit not applied because there are no free parameters");
    }
    if (any_active) Calc_Model_Gr(model);
    return true;
  }
  // The chi2 of the fit divides by m - n.
  if (m <= model.Lsq_Control.nfree_par)
    STOP_PROGRAM(Fortran_Write("(a,i6,a,i4,a)", "The fit has ", m, " observations for ", model.Lsq_Control.nfree_par,
                               " free parameters: it needs more observations than free parameters"));
  chi2 = Global_Iterations(model, m);
  // Write_Distance_Restraints is given atoms but no restraints, so the library's own list is cut
  // down to one phase at a time and the full list is kept aside in a copy.
  if (restraints > 0) {
    int32_t first = 0;
    const std::vector<Distance_Restraint_Type> all = Distance_Restraints;
    const int32_t total = N_Distance_Restraints;
    for (int32_t q = 1; q <= model.N_Phases; ++q) {
      // A phase without restraints in use has no block, so first does not move for it: with counts
      // 3, 0 and 2, the third phase starts at entry 3.
      const int32_t nd = model.Use_Restraints[Slot(q)] ? model.N_Distance_Restraints[Slot(q)] : 0;
      if (nd < 1) continue;
      // The table of one phase: its own block of the list, with its own atoms.
      Distance_Restraints.assign(all.begin() + first, all.begin() + first + nd);
      N_Distance_Restraints = nd;
      Write_Distance_Restraints(model.Phase_Atoms[Slot(q)], model.Listing);
      first += nd;
    }
    // The full list and its count go back together, so that later readers do not find only the
    // last phase's block.
    Distance_Restraints = all;
    N_Distance_Restraints = total;
  }
  const int32_t n = model.Lsq_Control.nfree_par;
  // The spans are cut to the first n entries because the tables may be longer than the number of
  // free parameters.
  Write_LM_Results_LSQ(chi2, model.Listing, model.Lsq_Control, std::span<const float>(Refinable_Values.data(), static_cast<std::size_t>(n)),
                       std::span<const float>(Refinable_Sigmas.data(), static_cast<std::size_t>(n)),
                       std::span<const std::string>(Refinable_Names.data(), static_cast<std::size_t>(n)));
  if (any_active) Calc_Model_Gr(model);
  return true;
}

/// The CIF and VESTA files of phase 1 and the refined job file.
void Refinement_Files(Sorbanel_Model_Type& model, float chi2) {
  const Cell_Type unit = Unit_Cell_Of(model, 1);
  Write_CIF_Submission_Form(Trim_Text(model.Output_Code) + ".cif", 2, Fortran_Write("(a,i2.2)", "phase_", 1), unit,
                            model.Phase_SpG[0], model.Phase_Atoms[0]);
  Write_PDF_Vesta(model);
  const std::string code = Trim_Text(model.Code);
  // A job "ni" gives "ni_new.qkd", whereas a job "ni_new" is written back under its own name, so
  // repeated refinements do not pile up suffixes.
  const std::string name = code.find("_new") != std::string::npos ? code + ".qkd" : code + "_new.qkd";
  // The listing of the fit already has its sigmas by now, so clearing them touches only what is
  // written from here on.
  std::fill(Refinable_Sigmas.begin(), Refinable_Sigmas.end(), 0.0f);
  WRITE_REFINED_QKD(model, name, chi2);
}

// Reports the phases whose size is at least 0.1. The first loop looks for one, so that no heading
// appears above an empty table.
void Nanocrystal_Report(Sorbanel_Model_Type& model) {
  bool any = false;
  for (const PDF_Phase_Type& ph : model.Phases) any = any || ph.Size > 0.1f;
  if (!any) return;
  const int32_t u = model.Listing;
  Write_Record(u, "");
  Write_Record(u, "");
  Write_Record(u, "   INFORMATION ABOUT SIZE OF NANOCRYSTALS FOR THE DIFFERENT PHASES");
  Write_Record(u, "   " + std::string(63, '='));
  for (int32_t j = 1; j <= model.N_Phases; ++j) {
    const PDF_Phase_Type& ph = Phase_Of(model, j);
    if (ph.Size < 0.1f) continue;
    // The average is the size times q, and the width is that average over the root of q. A size of
    // 20 with Nsize = 3 gives q = 4, an average of 80 and a width of 40. The standard deviations
    // are scaled by the same factors, with q taken as exact.
    const float q = static_cast<float>(ph.Nsize + 1);
    auto value = [](float v, float s) {
      std::string t;
      SetNum_Std(v, s, t);
      return Trim_Text(t);
    };
    Write_Record(u, Fortran_Write("(a,i3)", " => Phase number ", j));
    Write_Record(u, "         Refined  D-value: " + value(ph.Size, ph.Size_Std) + " Angstroms");
    Write_Record(u, "         Average diameter: " + value(ph.Size * q, ph.Size_Std * q) + " Angstroms");
    Write_Record(u, "    Width of distribution: " + value(ph.Size * q / std::sqrt(q), ph.Size_Std * q / std::sqrt(q)) +
                        " Angstroms");
    Write_Record(u, "");
    Write_Record(u, "");
  }
}

// A single pattern gets the plain output name; with several, the pattern number is added, as in
// "ni_NP02", so that they do not overwrite each other. Inactive patterns get no file.
void Comparison_Files(Sorbanel_Model_Type& model) {
  if (model.N_Patterns == 1) {
    if (model.Pattern_Active[0]) Write_PDF_Prf(model, Pattern_Of(model, 1), Trim_Text(model.Output_Code));
    return;
  }
  for (int32_t i = 1; i <= model.N_Patterns; ++i)
    if (model.Pattern_Active[Slot(i)])
      Write_PDF_Prf(model, Pattern_Of(model, i), Trim_Text(model.Output_Code) + Fortran_Write("(a,i2.2)", "_NP", i));
}

}  // namespace

// Without a unit the banner goes to the screen. Run_Sorbanel calls it twice, since the listing can
// be opened only after the job is known.
void Write_Banner(std::optional<int32_t> unit) {
  const int32_t u = unit.value_or(Std_Output_Unit);
  const std::string stars = "    " + std::string(70, '*');
  Write_Record(u, std::string(22, ' ') + "------ PROGRAM: Sorbanel  ------");
  Write_Record(u, std::string(22, ' ') + "   --- Version 0.1  (calculation of G(r)) ---");
  Write_Record(u, stars);
  Write_Record(u, "    *       Refinement of PDF patterns from *.QKD and *.GR  files        *");
  Write_Record(u, "    *              with Restraints on distances and angles               *");
  Write_Record(u, stars);
  Write_Record(u, std::string(22, ' ') + "   Written by the developers of the orvl library");
}

namespace {

/// The files the run reads: the job file, and for a fit the measured G(r) of each pattern.
std::vector<std::string> Read_Files(Sorbanel_Model_Type& model) {
  // Must be called after the job file is read, because the data file names come from it. A
  // calculation does not open them, so they are left out.
  std::vector<std::string> names{model.Input_File};
  if (model.Refinement)
    for (int32_t i = 1; i <= model.N_Patterns; ++i) names.push_back(Trim_Text(Pattern_Of(model, i).Datafile));
  return names;
}

/// Every file the run may write, by its name: the listing, the distances, the pairs (the
/// job's file, or the one of a calculation), the calculated G(r), the profile files and the
/// refined structure (but for a job of a refined model, which the run rewrites).
std::vector<std::string> Written_Files(Sorbanel_Model_Type& model) {
  // Foretells the names that the writers form later, so a new or renamed output has to be entered
  // here too, or it escapes the check. The list may hold names that this run will not write, such
  // as the numbered profile files of a job with one pattern.
  const std::string out = Trim_Text(model.Output_Code), code = Trim_Text(model.Code);
  std::vector<std::string> names{out + "_pdf.out", out + "_dist_sharp.out", out + "_pairs.lst", out + "_cmp_gr.dat"};
  if (model.N_Phases >= 1 && Phase_Of(model, 1).Write_Pairs) names.push_back(Trim_Text(Phase_Of(model, 1).Pairfile));
  if (model.N_Patterns >= 1) {
    const std::string data = Trim_Text(Adjust_Left(Pattern_Of(model, 1).Datafile));
    const std::size_t dot = data.rfind('.');
    names.push_back((dot == std::string::npos ? data : data.substr(0, dot)) + "_cmp_gr.dat");
  }
  names.push_back(out + ".prf");
  for (int32_t i = 1; i <= model.N_Patterns; ++i) names.push_back(out + Fortran_Write("(a,i2.2)", "_NP", i) + ".prf");
  for (const char* extension : {".cif", ".vesta"}) names.push_back(out + extension);
  // A job of a refined model (its code holds "_new") is itself refined again, as a control
  // file is: its file is no input the run must keep.
  if (code.find("_new") == std::string::npos) names.push_back(code + "_new.qkd");
  return names;
}

/// Stops the run, with nothing written, when a file it writes is one that it reads (an
/// observed G(r) named as the listing or the profile file, a link): the listing, not yet in
/// place, is dropped, the run's last listing staying as it was.
void Refuse_Inputs_Written(Sorbanel_Model_Type& model) {
  // An empty text means that no output coincides with an input. The call needs the input already
  // read, for the data names, and has to come before the listing is flushed.
  const std::string refused = Input_Output_Refusal(Written_Files(model), Read_Files(model));
  if (refused.empty()) return;
  (void)Close_Unit(model.Listing, true);
  STOP_PROGRAM(refused);
}

}  // namespace

// The order matters: the job name gives the listing, the input gives the data names, and these are
// checked before the main outputs are written. Data or grid then precede the calculation, and the
// reports follow it. Failures found on the way end the run early.
void Run_Sorbanel(const std::vector<std::string>& args) {
  const float start = Cpu_Seconds();
  Write_Banner();
  Sorbanel_Model_Type model;
  if (args.size() > 2) STOP_PROGRAM("You need 0, 1 (qkd file) or 2 (qkd file and 'calc' keyword) variables");
  if (args.empty()) {
    Write_Partial(Std_Output_Unit, " => Code of the file xx.qkd (give xx): ");
    std::string answer;
    Read_Answer_Record(answer);
    // An empty answer ends the run without any message lines.
    if (Trim_Text(answer).empty()) throw Sorbanel_Stop({}, 0, false);
    // Unlike an argument, the answer is not cut at a dot: the prompt asks for the code alone.
    model.Code = Strip_Text(answer);
  } else {
    if (const std::string refusal = Given_Name_Refusal(args[0], "The job name", "sorbanel", 1); !refusal.empty())
      STOP_PROGRAM(refusal);
    model.Code = Code_Of(args[0]);
  }
  model.Input_File = Trim_Text(model.Code) + ".qkd";
  if (!std::filesystem::exists(model.Input_File)) Abort_Program(" File: " + model.Input_File + " doesn't exist!");
  const std::size_t new_at = model.Code.find("_new");
  // Drops "_new" and whatever follows it, so a job "ni_new" writes its listing and result files
  // under "ni", as the job "ni" does.
  model.Output_Code = new_at == std::string::npos ? model.Code : model.Code.substr(0, new_at);

  // A listing that is the job file (through a link) would replace it.
  if (const std::string refused = Input_Output_Refusal({Trim_Text(model.Output_Code) + "_pdf.out"}, {model.Input_File});
      !refused.empty())
    STOP_PROGRAM(refused);
  // Opening replaces an existing file, which is why the comparison with the job file has to come
  // first.
  if (Open_Unit(model.Listing, Trim_Text(model.Output_Code) + "_pdf.out", Unit_Status::Replace, Unit_Action::Write) !=
      Iostat_OK)
    STOP_PROGRAM("Error opening the file: " + Trim_Text(model.Output_Code) +
                     "! Check if the file is opened in another process!",
                 Fortran_Io_Message());
  Write_Banner(model.Listing);

  if (args.size() == 2) {
    // The keyword is searched, not compared, so longer words holding "calc" or "new" pass. "calc"
    // is tried first and wins when both are present.
    model.Keyword = args[1];
    if (model.Keyword.find("calc") != std::string::npos)
      model.Refinement = false;
    else if (model.Keyword.find("new") != std::string::npos)
      model.New_Flag = true;
    else
      STOP_PROGRAM("ERROR! the keyword is wrong. Try again. ");
  }

  if (!Read_PDF_Input(model, model.Code, "QKD")) Abort_Reading(model);
  Refuse_Inputs_Written(model);
  // The listing is in place from here, before the long part of the run.
  Flush_Unit(model.Listing);
  Set_Pair_Tables(model);

  float chi2 = 0.0f;
  bool fitted = false;
  // A refinement needs measured data on their own grid, a calculation makes its grid; fitted stays
  // false for the latter.
  if (model.Refinement) {
    Read_Observed_Data(model);
    fitted = Refinement(model, chi2);
  } else {
    Set_Calculation_Grid(model);
  }
  // Also reached by a refinement without free parameters, whose observed data are then compared
  // with the calculated curve.
  if (!fitted) Calculation_Outputs(model);
  Nanocrystal_Report(model);
  // Only after the branches above, since the profile files need the curves calculated there.
  Comparison_Files(model);
  if (fitted) Refinement_Files(model, chi2);

  const float elapsed = Cpu_Seconds() - start;
  float factor = 1.0f;
  // Sets the factor and the unit together, so the time must be multiplied by the factor before it
  // is printed with that unit.
  Get_Time_Unit(elapsed, factor, model.Time_Unit);
  const std::string time = Fortran_Write("(a,f10.4,a)", " => CPU-time used for everything: ", elapsed * factor, model.Time_Unit);
  Screen(time);
  Write_Record(model.Listing, time);
  // With the "new" keyword the model is also saved under the first free number: if "ni000.qkd"
  // exists, "ni001.qkd" is tried next. No chi2 is passed to the writer here.
  if (model.New_Flag) {
    std::string name;
    for (int32_t k = 0; k <= 999; ++k) {
      name = Trim_Text(model.Code) + Fortran_Write("(i3.3)", k) + ".qkd";
      if (!std::filesystem::exists(name)) break;
    }
    WRITE_REFINED_QKD(model, name, std::nullopt);
  }
  Write_Record(model.Listing, " => Sorbanel Finished! ");
  // The result is tested because buffered text may fail to reach the disk only at this point; the
  // closing message appears on the screen only when the listing is complete.
  if (Close_Unit(model.Listing) != Iostat_OK) STOP_PROGRAM(Fortran_Io_Message());
  Screen(" => Sorbanel Finished! ");
}

}  // namespace sorbanel
