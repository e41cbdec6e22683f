// run_conditions.cpp
// The data-file lines, the conditions of each pattern with the descriptive texts of its
// model, the counts of a search job and the global linear restraints.
#include "refinement/setup/run_conditions.hpp"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "library/numerics/axial_divergence.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/background_setup.hpp"
#include "refinement/setup/run_listing_lines.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {

using Lines = std::initializer_list<std::string_view>;

// Empty strings are kept here and come out as blank lines, which the restraint and weighting texts
// use for spacing; the overload for Shape_Listing_Lines drops them instead.
void List(Lines lines) {
  for (std::string_view l : lines) Setup_List_Line(l);
}

/// Calculation kind, geometry and abscissa of a powder run; stops on an invalid job type.
void Calculation_Kind(Model_Type& model, Cycle_Setup_Type& cycle_setup, Messages_Type& messages, std::int32_t p) {
  // Job_Lines must have run for this pattern first: it resets the radiation flag to 0 and sets it
  // to 1 for measured X-rays, and this method only raises it for an X-ray calculation. In the
  // other order the flag of an X-ray calculation would be lost.
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  if (it.Job == Data_Job::X_Ray_Calculation) {
    Setup_List_Line(" => Pattern calculation, X-ray");
    cycle_setup.RADIATION_FLAG(p) = 1;
  }
  // The switch has no default, so a geometry that has no text here lists nothing and does not stop
  // the run.
  if (cycle_setup.RADIATION_FLAG(p) == 1) {
    switch (it.Ilo) {
      case Pattern_Geometry::Bragg_Brentano:
        Setup_Both_Lines("    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)");
        break;
      case Pattern_Geometry::No_Correction: Setup_Both_Lines("    Lorentz-Polarisation not applied: profile LP-corrected"); break;
      case Pattern_Geometry::Flat_Plate_Psd: Setup_Both_Lines("    Flat plate with PSD"); break;
      case Pattern_Geometry::Transmission: Setup_Both_Lines("    Transmission Geometry (Flat Sample)"); break;
      case Pattern_Geometry::Debye_Scherrer: Setup_Both_Lines("    Debye-Scherrer Geometry (X-rays)"); break;
      case Pattern_Geometry::Synchrotron: Setup_Both_Lines("    Synchrotron Debye-Scherrer Geometry"); break;
      case Pattern_Geometry::Transmission_Psd:
      case Pattern_Geometry::Multilayer:
      case Pattern_Geometry::Multilayer_Monochromator: break;
    }
  }
  switch (it.Uni) {
    case X_Unit::Time_Of_Flight: Setup_Both_Lines(" => Abcisa variable is T.O.F. in microsecs"); break;
    case X_Unit::Energy: Setup_Both_Lines(" => Abcisa variable is Energy in Kev"); break;
    case X_Unit::Q_Value: Setup_Both_Lines(" => Abcisa variable is Q in recipr. Angstr"); break;
    case X_Unit::S_Value: Setup_Both_Lines(" => Abcisa variable is S in recipr. Angstr"); break;
    case X_Unit::Two_Theta:
    case X_Unit::Laue: break;
  }
  if (it.Job == Data_Job::Neutron_Calculation || it.Job == Data_Job::Neutron_Tof_Calculation)
    Setup_List_Line(" => Pattern calculation, Neutrons");
  // The check comes last, so an abscissa line of a pattern with an unknown job is already in the
  // listing when the message is given.
  if (!Is_Known_Job(it.Job)) Setup_Stop(messages, " Invalid JOBTYP ");
}

void Preferred_Orientation(Orientation_Model nor) {
  switch (nor) {
    case Orientation_Model::Exponential: break;
    case Orientation_Model::March_Dollase: Setup_List_Line(" => March-Dollase model for preferred orientation"); break;
    case Orientation_Model::Multi_Axial: Setup_List_Line(" => Multi-axial March-Dollase model for preferred orientation"); break;
    case Orientation_Model::Multi_Axial_Wright:
      Setup_List_Line(" => Multi-axial March-Dollase-Wright model for preferred orientation");
      break;
  }
}

// Only lists the scheme; no weight is computed here. The same scheme code can mean different
// weights for profile data and for integrated intensities, so the texts are chosen by
// INTEGRATED_DATA as well.
void Weighting_Scheme(const Model_Type& model, const Patterns_Type& patterns, std::int32_t p) {
  const Weight_Scheme iwg = model.Pattern_Data_Set(p).Items.Iwg;
  const bool integrated = model.INTEGRATED_DATA(p);
  // When no weights array is allocated, the coefficients come from a default-constructed
  // Weighting_Type, so nothing indexes an unallocated array.
  const auto& w = patterns.WGHT.Allocated() ? patterns.WGHT(p).Coefficients : Weighting_Type{}.Coefficients;
  const float a = w[0], b = w[1], c = w[2], d = w[3], e = w[4], f = w[5];
  constexpr std::string_view conventional = " => Conventional weights: w=1.0/Variance(yobs)";
  if (iwg == Weight_Scheme::Calculated) {
    Setup_List_Line(integrated ? " => Same weights for all reflections will be applied, using average variance"
                               : " => Maximum Likelihood weighting scheme ( w=1/(calculated variance) )");
  } else if (iwg == Weight_Scheme::Unit) {
    Setup_List_Line(integrated ? " => Modified weights: w(H)=1.0/(Variance(GobsH)+0.2*(GobsH+2GcalH)/3)"
                               : " => Unit weights will be applied");
  } else if (iwg == Weight_Scheme::Function && !integrated) {
    // For profile data the formula has no c or e, so these are left out of the value line. With a
    // = 0.1, b = 0 and d = 0, a point with P = 100 has (0.1*100)^2 = 100 added to its variance,
    // which gives w = 1/(variance + 100) by the listed formula.
    List({" => SHELX-like weights: w = 1 / [ variance(yobs) + (a*P)^2 + b*P + d ]",
          "    with P = f*max(0,yobs)+(1-f)*ycal", "",
          "    User=gigen weighting coefficients:   a        b        d        f"});
    // The headings a, b, d and f stand nine columns apart, the width of f9.4; a change of the
    // format needs the same change in the heading line.
    Setup_List_Line(orvl::Fortran_Write("(a,4f9.4)", "    WGHT                            ", a, b, d, f));
  } else if (iwg == Weight_Scheme::Function) {
    List({" => SHELX-like weights: w = q / [ variance(Fo^2) + (a*P)^2 + b*P + d + e*sin(theta)/Lambda ]",
          "    with P = f*max(0,Fo^2)+(1-f)*Fc^2", "    q=exp[c*(sin(theta)/lambda)^2] if c is positive",
          "    q=1-exp[c*(sin(theta)/lambda)^2] if c is negative", "",
          "    User=gigen weighting coefficients:   a        b        c        d        e        f"});
    Setup_List_Line(orvl::Fortran_Write("(a,6f9.4)", "    WGHT                            ", a, b, c, d, e, f));
  } else {
    // Schemes other than the three above end here, so a new Weight_Scheme value would be listed as
    // conventional until it gets its own branch.
    Setup_List_Line(conventional);
  }
}

/// The background model; the Fourier-filtered background asks for the background file.
void List_Background_Model(Model_Type& model, std::int32_t p) {
  Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  const std::int32_t n = it.Nba;
  switch (it.Bkg_Model) {
    case Background_Model::Polynomial: Setup_List_Line(" => Background refined by polynomial function"); break;
    case Background_Model::Debye_Polynomial:
      Setup_List_Line(" => Background refined by Debye-like and Polynomial functions");
      break;
    case Background_Model::File: Setup_List_Line(" => Background read from file"); break;
    case Background_Model::Linear_Points:
      Setup_List_Line(orvl::Fortran_Write("(a,i4,a)", " => Background linearly interpolated between the ", n,
                                          " points given"));
      break;
    case Background_Model::Fourier_Filtering:
      Setup_List_Line(" => Background adjusted by Fourier filtering ");
      // This changes the model, not just the listing: the plot option given for the pattern is
      // overwritten. List_Plot_Output reads Ppl and then reports the *.bac file, so it has to run
      // after this method.
      it.Ppl = Plot_Output::Background_File;
      break;
    case Background_Model::Polynomial_12:
      Setup_List_Line(" => Background adjusted by 12-terms polynomial function ");
      break;
    case Background_Model::Cosine_Series:
      Setup_List_Line(" => Background adjusted by 12/18-terms cosine Fourier series ");
      break;
    case Background_Model::Chebychev:
      Setup_List_Line(" => Background adjusted by 24-terms Chebychev polynomials ");
      break;
    case Background_Model::Spline_Points:
      Setup_List_Line(orvl::Fortran_Write("(a,i4,a)", " => Background interpolated by cubic splines between the ",
                                          n, " points given"));
      break;
  }
}

/// The lines that describe the axial-divergence asymmetry of the TCH pseudo-Voigt profiles.
const Lines Axial_Divergence_Lines{
    "    This function is convoluted with asymmetry due to axial ",
    "    divergence as formulated by: ",
    "    B. van Laar and W.B. Yelon, J. Appl. Cryst. 17, 47-54 (1984)",
    "    and using the method of:",
    "    L.W. Finger, D.E. Cox and A.P. Jephcoat, J. Appl. Cryst. 27, 892-900 (1994)",
    "    The routine is adapted from the asymmetry function published in:",
    "    L.W. Finger, J. Appl. Cryst. 31, 111 (1998)"};

// Empty entries are skipped, so a shape with a short description leaves no blank lines.
void List(const Shape_Listing_Lines& lines) {
  for (std::string_view l : lines)
    if (!l.empty()) Setup_List_Line(l);
}

void Profile_Function(Model_Type& model, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  const Peak_Shape_Row& row = Shape_Row(it.Npr);
  // The time-of-flight text is used only when the row has one, judged by its first entry;
  // otherwise the pattern falls back to the general text. A Tof_Listing must therefore start with
  // a non-empty line to be seen.
  const bool tof = it.Uni == X_Unit::Time_Of_Flight && !row.Tof_Listing[0].empty();
  List(tof ? row.Tof_Listing : row.Listing);
  if (row.Listing_Axial_Lines && !tof) List(Axial_Divergence_Lines);
  // This is preparation inside a listing method, so the method cannot be dropped as mere output.
  // The test of GL_Tables_Set skips the work when the tables exist already, and the step depends
  // on Axial_Divergence, not on which texts were listed.
  if (row.Axial_Divergence && !orvl::GL_Tables_Set) orvl::Set_Gauss_Legendre_Tables();
}

/// The job line of the pattern (with its second line); sets the radiation flag.
void Job_Lines(Model_Type& model, Cycle_Setup_Type& cycle_setup, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  const bool powder = model.RUN_ITEMS.Cry == Run_Job::Profile && !model.INTEGRATED_DATA(p);
  // Cleared first, so that a value left from an earlier set-up cannot survive for neutrons or
  // electrons. An X-ray calculation also stays at 0 until Calculation_Kind, which only profile
  // runs reach.
  cycle_setup.RADIATION_FLAG(p) = 0;
  if (it.Job == Data_Job::X_Rays) {
    Setup_Both_Lines(powder ? " => Global Refinement of X-ray powder diffraction data"
                            : " => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)");
    cycle_setup.RADIATION_FLAG(p) = 1;
    if (it.Uni == X_Unit::Energy) Setup_Both_Lines(" => Energy Dispersive X-ray data");
  } else if (it.Job == Data_Job::Neutrons || it.Job == Data_Job::Neutrons_Tof) {
    Setup_Both_Lines(powder ? " => Global Refinement of neutron powder data "
                            : " => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) "
                              "data or Flipping Ratios");
    if (Is_Negative_Job(it.Job)) Setup_Both_Lines(" => Neutron Time-Of-Flight data");
  } else if (it.Job == Data_Job::Electrons || it.Job == Data_Job::Electron_Calculation) {
    // A profile run whose electron pattern holds integrated data meets neither condition below and
    // gets no refinement line.
    if (powder)
      Setup_Both_Lines(" => Global Refinement of Electron diffraction data ");
    else if (model.RUN_ITEMS.Cry != Run_Job::Profile)
      Setup_Both_Lines(" => Refinement/Calculation of Electron Diffraction integrated intensity data");
    if (Is_Negative_Job(it.Job)) Setup_Both_Lines(" => Calculation of Electron Diffraction structure factors");
  }
}

/// One global linear restraint as its name line and its formula line.
void Restraint_Lines(Limits_Type& limits, Lsq_Work_Type& lsq, const Linear_Restraint_Type& r) {
  // The count is held to 0 to 10 before it indexes the coefficient and parameter arrays, and the
  // name line prints this limited count, not the stored one.
  const std::int32_t n = std::clamp(r.Count, 0, 10);
  Setup_List_Line(orvl::Fortran_Write("(a,a,a,a,a,i3,a)", "    Restraint named: ", "\"", orvl::Trim_Text(r.Identifier),
                                      "\"", " with ", n, " coefficients"));
  // With no terms the formula stays empty and must skip the replacement of its last character:
  // size() - 1 would wrap round and replace would throw.
  std::string formula;
  // Each pass adds one term that ends in a plus sign. Coefficient 0.5 on parameter 3 gives 0.5000
  // * Par(  3) + and, if it is the last term, its plus becomes the arrow.
  for (std::int32_t j = 0; j < n; ++j) {
    const auto i = static_cast<std::size_t>(j);
    formula += orvl::Fortran_Write("(f8.4,a,i3,a)", r.Coefficient[i], " * Par(", r.Parameter[i], ") +");
  }
  // The last "+" and the blank after it become the arrow to the target.
  if (!formula.empty()) formula.replace(formula.size() - 1, 1, "->");
  // A target above 1.0e6 refers to another parameter: 1000012 gives m = 12, and the line shows
  // that parameter with its current value. A target of 1.0e6 or less is taken as a plain number.
  if (r.Value > 1.0e6f) {
    // A float just above 1.0e6 has steps of 0.0625, so the difference is rounded to the nearest
    // integer rather than truncated.
    const auto m = static_cast<std::int32_t>(std::lround(r.Value - 1.0e6f));
    // VALX is read only when it is allocated and m lies within 0 to MaxPARAM; otherwise 0.0 is
    // listed, with the parameter number still shown.
    const float value = lsq.VALX.Allocated() && m >= 0 && m <= limits.MaxPARAM ? lsq.VALX(m) : 0.0f;
    Setup_List_Line(orvl::Fortran_Write("(a,a,i4,a,f10.5,a,f10.5)", formula, " Par(", m, ") =", value, "+/-", r.Sigma));
  } else {
    Setup_List_Line(orvl::Fortran_Write("(a,f10.5,a,f10.5)", formula, r.Value, "+/-", r.Sigma));
  }
}

}  // namespace

// Works on a padded copy, so the stored title keeps its prefix. The comparison is case-sensitive
// and looks at the first four characters only.
std::string Run_Title(Model_Type& model) {
  std::string title = orvl::Pad_Text(model.RUN_ITEMS.Title, 150);
  if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
  return orvl::Trim_Text(title);
}

// Decided by the background model alone. The run-control listing uses it to leave out the table of
// points for these patterns.
bool Background_From_File(const Model_Type& model, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  return Model_Takes_Background_File(it.Bkg_Model);
}

void WRITE_DATA_FILE_LINES(const Model_Type& model) {
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
    const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
    // Name and extension are joined with nothing between them, so a dot appears only if one of the
    // two fields holds it.
    std::string line = " => DAT file code: " + orvl::Trim_Text(d.Data_File) + orvl::Trim_Text(d.Data_File_Ext);
    line += orvl::Fortran_Write("(a,f7.4)", " -> Relative contribution:", d.Items.W_PAT);
    Setup_Both_Lines(line);
  }
}

void WRITE_RUN_TITLE(Model_Type& model) { Setup_Write_Line(SETUP_SUMMARY_UNIT, " => Title:" + Run_Title(model)); }

// Must be called for a pattern before WRITE_RUN_CONTROL, which reads the radiation flag and the
// plot option that are set along the way.
void WRITE_RUN_CONDITIONS(Model_Type& model, const Patterns_Type& patterns, Cycle_Setup_Type& cycle_setup, Messages_Type& messages, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  Setup_Both_Lines(orvl::Fortran_Write("(a,i3)", " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:", p));
  Job_Lines(model, cycle_setup, p);
  if (it.Cor != Correction_File::None) Setup_Both_Lines(" => Intensities corrections in file *.cor");
  // Other jobs get only the job and correction lines. Their model texts are not listed here, and
  // the check of the job type is not made.
  if (model.RUN_ITEMS.Cry != Run_Job::Profile) return;
  Calculation_Kind(model, cycle_setup, messages, p);
  Setup_List_Line(" => Title:" + Run_Title(model));
  Setup_List_Line(orvl::Fortran_Write("(a,i4)", " => Number of phases: ", model.NPHASE));
  Setup_List_Line(orvl::Fortran_Write("(a,i4)", " => Number of excluded regions: ", it.Nex));
  // The sign of Nsc only says that tables are supplied instead of coefficients, so -3 is listed as
  // three.
  Setup_List_Line(orvl::Fortran_Write("(a,i4)", " => Number of scattering factors supplied: ", std::abs(it.Nsc)));
  Preferred_Orientation(it.Nor);
  Weighting_Scheme(model, patterns, p);
  // Integrated data skip the background and the peak shape, so their plot option is not replaced
  // and no quadrature tables are set on their account.
  if (model.INTEGRATED_DATA(p)) return;
  Setup_List_Line(" => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)");
  List_Background_Model(model, p);
  Setup_Both_Lines(orvl::Fortran_Write("(a,i2,a)", " => The ", Code_Number(it.Npr), "th default profile function was selected"));
  Profile_Function(model, p);
}

// Restraints are listed for whichever job has them, not for the two search jobs alone. A search
// over no parameters has nothing to vary and is stopped, after its count line has been written.
void WRITE_SEARCH_COUNTS(Limits_Type& limits, const Model_Type& model, Lsq_Work_Type& lsq, const Messages_Type& messages) {
  const Run_Items_Type& r = model.RUN_ITEMS;
  if (r.Cry == Run_Job::Montecarlo) {
    Setup_Both_Lines(orvl::Fortran_Write("(a,i3,a)", " => Montecarlo search for a number of ", r.Nre, " parameters"));
    if (r.Nre == 0) Setup_Stop(messages, "Montecarlo search for 0 parameters???");
  }
  if (r.NLI >= 1) {
    List({"", " ==>  GLOBAL LINEAR RESTRAINTS", ""});
    Setup_List_Line(orvl::Fortran_Write("(a,i2,a)", " =>  A set of ", r.NLI, " linear restraints have been provided:"));
    // The line above gives the count as stored, while the loop is held to the size of the array,
    // so a larger NLI cannot index past its end.
    const std::int32_t n = std::min<std::int32_t>(r.NLI, static_cast<std::int32_t>(r.Linear_Restraints.size()));
    for (std::int32_t j = 0; j < n; ++j) Restraint_Lines(limits, lsq, r.Linear_Restraints[static_cast<std::size_t>(j)]);
  }
  if (r.Cry == Run_Job::Annealing) {
    Setup_Both_Lines(orvl::Fortran_Write("(a,i3,a)", " => Simulated Annealing for a number of ", r.Nre, " parameters"));
    if (r.Nre == 0) Setup_Stop(messages, "Simulated Annealing for 0 parameters???");
  }
}

/// The plot-output option of pattern `p` (Ppl).
void List_Plot_Output(const Model_Type& model, std::int32_t p) {
  // Ppl may have been replaced by List_Background_Model, so the line can differ from the option
  // that was given. Difference_Plus_Background lists nothing, just like None.
  switch (model.Pattern_Data_Set(p).Items.Ppl) {
    case Plot_Output::Line_Printer: Setup_List_Line(" => Generate line printer plot"); break;
    case Plot_Output::Background_File: Setup_List_Line(" => Generate bacground file *.bac"); break;
    case Plot_Output::Difference_File: Setup_List_Line(" => Difference curve in file *.bac "); break;
    case Plot_Output::None:
    case Plot_Output::Difference_Plus_Background: break;
  }
}

}  // namespace ks
