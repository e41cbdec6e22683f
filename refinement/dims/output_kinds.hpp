// output_kinds.hpp
// Outputs: the files of the run (Rpa) and the output flags of a pattern (Ipr, Ls2, Prf,
// Hkl, Fou, Ppl).
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/code_number.hpp"

namespace ks {

// ----------------------------------------------------------------------------
// Output files of the run (Rpa)
// ----------------------------------------------------------------------------

/// The files of the run that the output flag of the control file asks for (Rpa). A positive
/// code writes the keyword record file (.rpa); the negative ones the structure files (CIF and
/// VESTA) or the summary of a sequential run (.seq). Other codes keep their value: above 2 they
/// write the record file alone, below -5 they append to the sequential summary.
enum class Run_Output : std::int32_t {
  None = 0,                        ///< no file of its own
  Records = 1,                     ///< the keyword record file (.rpa)
  Saved_Reflections = 2,           ///< the record file and the list of reflections within limits (.sav)
  Structure_Files = -1,            ///< the CIF and VESTA files, named by the job code
  Summary = -2,                    ///< the sequential summary (.seq), appended to
  Summary_Fresh = -3,              ///< the same, started afresh by the first refinement of the process
  Summary_Structure_Files = -4,    ///< the summary appended to, and the CIF files named by the data files
  Summary_Structure_Files_Fresh = -5,  ///< the same with the summary started afresh
};

/// The output code as the control file gives it (the reader's and the tests' conversion).
constexpr Run_Output Output_Of(std::int32_t rpa) { return static_cast<Run_Output>(rpa); }

/// How the final structure files of a code are named.
enum class Structure_Files_Name : std::int32_t {
  None,       ///< no structure file
  Job_Code,   ///< {code}.cif, {code}_n.cif
  Data_File,  ///< {data}.cif, {data}_n.cif: one set per refinement of a sequence
};

/// How a code opens the sequential summary.
enum class Summary_Mode : std::int32_t {
  None,    ///< no summary
  Append,  ///< appended to, created when missing
  Fresh,   ///< replaced by the first refinement of the process, appended to by the later ones
};

/// Everything the run, the reader and the writer need of one output code.
struct Run_Output_Row {
  Run_Output Code;
  bool Records;            ///< the keyword record file (.rpa) is opened and written
  bool Saved_Reflections;  ///< the list of reflections within the pattern's limits (.sav)
  Structure_Files_Name Structure;  ///< the final CIF and VESTA files (phase angles kept)
  Summary_Mode Summary;    ///< the sequential summary (.seq)
  Run_Output Appending;    ///< the code once the summary exists: what the control file is written with
  Run_Output In_Sequence;  ///< the code a sequential run gives it
};

// clang-format off
/// One row per output code.
inline constexpr std::array<Run_Output_Row, 8> Run_Output_Rows{{
  // code                                      records sav    structure files                  summary
  {Run_Output::None,                          false, false, Structure_Files_Name::None,      Summary_Mode::None,
   Run_Output::None, Run_Output::Summary},
  {Run_Output::Records,                       true,  false, Structure_Files_Name::None,      Summary_Mode::None,
   Run_Output::Records, Run_Output::Records},
  {Run_Output::Saved_Reflections,             true,  true,  Structure_Files_Name::None,      Summary_Mode::None,
   Run_Output::Saved_Reflections, Run_Output::Saved_Reflections},
  {Run_Output::Structure_Files,               false, false, Structure_Files_Name::Job_Code,  Summary_Mode::None,
   Run_Output::Structure_Files, Run_Output::Summary_Structure_Files},
  {Run_Output::Summary,                       false, false, Structure_Files_Name::None,      Summary_Mode::Append,
   Run_Output::Summary, Run_Output::Summary},
  {Run_Output::Summary_Fresh,                 false, false, Structure_Files_Name::None,      Summary_Mode::Fresh,
   Run_Output::Summary, Run_Output::Summary_Fresh},
  {Run_Output::Summary_Structure_Files,       false, false, Structure_Files_Name::Data_File, Summary_Mode::Append,
   Run_Output::Summary_Structure_Files, Run_Output::Summary_Structure_Files},
  {Run_Output::Summary_Structure_Files_Fresh, false, false, Structure_Files_Name::Data_File, Summary_Mode::Fresh,
   Run_Output::Summary, Run_Output::Summary_Structure_Files_Fresh},
}};
// clang-format on

/// The row of a code that no row names: above the known codes the record file alone, below
/// them the sequential summary appended to. Such a code keeps its value everywhere.
constexpr Run_Output_Row Unknown_Output_Row(Run_Output o) {
  const bool above = static_cast<std::int32_t>(o) > 0;
  return {o, above, false, Structure_Files_Name::None, above ? Summary_Mode::None : Summary_Mode::Append, o, o};
}

/// The row of output code `o`.
constexpr Run_Output_Row Output_Row(Run_Output o) {
  for (const Run_Output_Row& r : Run_Output_Rows)
    if (r.Code == o) return r;
  return Unknown_Output_Row(o);
}

/// The keyword record file (.rpa) is opened and written: every positive code.
constexpr bool Writes_Record_File(Run_Output o) { return Output_Row(o).Records; }

/// The list of reflections within the limits of each pattern (.sav) is written (Rpa 2).
constexpr bool Writes_Saved_Reflections(Run_Output o) { return Output_Row(o).Saved_Reflections; }

/// The final structure files (CIF and VESTA) are written, and so the phase angles of the
/// reflections kept (Rpa -1, -4, -5).
constexpr bool Writes_Structure_Files(Run_Output o) {
  return Output_Row(o).Structure != Structure_Files_Name::None;
}

/// The structure files are named by the data files, one set per refinement (Rpa -4, -5).
constexpr bool Names_Structure_Files_By_Data(Run_Output o) {
  return Output_Row(o).Structure == Structure_Files_Name::Data_File;
}

/// The sequential summary (.seq) is written (Rpa below -1).
constexpr bool Writes_Sequential_Summary(Run_Output o) { return Output_Row(o).Summary != Summary_Mode::None; }

/// The sequential summary is started afresh (Rpa -3, -5).
constexpr bool Starts_Summary_Afresh(Run_Output o) { return Output_Row(o).Summary == Summary_Mode::Fresh; }

/// The code was given negative: the structure files or the sequential summary.
constexpr bool Is_Negative_Output(Run_Output o) { return Writes_Structure_Files(o) || Writes_Sequential_Summary(o); }

// ----------------------------------------------------------------------------
// Output flags of a pattern (Ipr, Ls2, Prf, Hkl, Fou)
// ----------------------------------------------------------------------------

/// What a pattern shows or writes while the cycles run (Ls2). Other codes keep their value
/// and ask for none of these.
enum class Cycle_Output : std::int32_t {
  None = 0,
  Corrected_Points = 1,    ///< the corrected data listed point by point
  Plot = 4,                ///< the pattern plotted after each cycle (a pseudo-pattern of intensities)
  Plot_Run_Control = -4,   ///< the same, and the windowed program reads its run-control file
  Viewer_Files = 5,        ///< the structure-viewer files written after each cycle
  Annealing_Frames = 6,    ///< the annealing's frames written to the .snl file
};

/// The pattern is plotted after each cycle (|Ls2| 4).
constexpr bool Plots_Each_Cycle(Cycle_Output o) { return o == Cycle_Output::Plot || o == Cycle_Output::Plot_Run_Control; }

/// The annealing writes its viewer file after each temperature (Ls2 4, 5).
constexpr bool Shows_Annealing_Viewer(Cycle_Output o) { return o == Cycle_Output::Plot || o == Cycle_Output::Viewer_Files; }

/// What the pattern writes of its observed and calculated intensities (Ipr). Other codes
/// keep their value; a negative one names no file, a positive one writes the phase files.
enum class Intensity_Output : std::int32_t {
  None = 0,                     ///< nothing
  Listing = 1,                  ///< observed and calculated intensities listed on the last cycle
  Phase_Files = 2,              ///< also a file of each phase's contribution (with the variance)
  Phase_Files_Background = 3,   ///< the same with the background added to the variance
  Profile_File_Job = -1,        ///< a profile-intensity (.spr) file named by the job code
  Profile_File_Named = -2,      ///< a profile-intensity (.spr) file named on its own line
};

/// The pattern's integrated intensities come from a profile-intensity (.spr) file (Ipr -1, -2).
constexpr bool Has_Profile_Intensity_File(Intensity_Output i) {
  switch (i) {
    case Intensity_Output::Profile_File_Job:
    case Intensity_Output::Profile_File_Named: return true;
    case Intensity_Output::None:
    case Intensity_Output::Listing:
    case Intensity_Output::Phase_Files:
    case Intensity_Output::Phase_Files_Background: return false;
  }
  return false;
}

/// The code was given negative (the .spr codes and the negative codes without a meaning):
/// the plots and pseudo-patterns of integrated intensities leave such a pattern bare.
constexpr bool Is_Negative_Intensity_Output(Intensity_Output i) { return Code_Number(i) < 0; }

/// The final output writes a file of each phase's contribution (Ipr 2, 3 and the codes above).
constexpr bool Writes_Phase_Files(Intensity_Output i) {
  switch (i) {
    case Intensity_Output::Phase_Files:
    case Intensity_Output::Phase_Files_Background: return true;
    case Intensity_Output::None:
    case Intensity_Output::Listing:
    case Intensity_Output::Profile_File_Job:
    case Intensity_Output::Profile_File_Named: return false;
  }
  return Code_Number(i) > Code_Number(Intensity_Output::Phase_Files_Background);
}

/// The plot file of a pattern (Prf). Other codes keep their value and write nothing.
enum class Profile_File : std::int32_t {
  None = 0,                 ///< no plot file
  Basic = 1,                ///< the .prf file of the basic layout
  Igor = 2,                 ///< a file for Igor
  Standard = 3,             ///< the .prf file of the plotting program
  Standard_Abscissae = -3,  ///< the same with the abscissa of every point (no constant step)
  Format_4 = 4,             ///< a plot file of layout 4
  Format_5 = 5,             ///< a plot file of layout 5
  Format_6 = 6,             ///< a plot file of layout 6
  Grace = 7,                ///< a Grace (.agr) file
};

/// A plot file is asked for (Prf not 0).
constexpr bool Writes_Profile_File(Profile_File f) { return f != Profile_File::None; }

/// A code that names a plot file (every enumerator but None).
constexpr bool Is_Known_Profile_File(Profile_File f) {
  switch (f) {
    case Profile_File::None: return false;
    case Profile_File::Basic:
    case Profile_File::Igor:
    case Profile_File::Standard:
    case Profile_File::Standard_Abscissae:
    case Profile_File::Format_4:
    case Profile_File::Format_5:
    case Profile_File::Format_6:
    case Profile_File::Grace: return true;
  }
  return false;
}

/// The .prf file of the plotting program, with or without the abscissae (Prf 3, -3).
constexpr bool Is_Standard_Profile_File(Profile_File f) {
  return f == Profile_File::Standard || f == Profile_File::Standard_Abscissae;
}

/// The reflection file of a pattern (Hkl). Other codes keep their value and write no record.
enum class Reflection_File : std::int32_t {
  None = 0,                     ///< no reflection file
  Intensities = 1,              ///< h, k, l, multiplicity, intensities (all reflections with observed data)
  Squared_Factors = 2,          ///< h, k, l, multiplicity, sin(theta)/lambda, FWHM, F2 and its sigma
  Squared_Factors_Short = -2,   ///< h, k, l, FWHM and F2
  Structure_Factors = 3,        ///< h, k, l, multiplicity, real and imaginary F, intensity, code
  Structure_Factors_Negative = -3,  ///< the same, code given negative
  Integrated_Input = 4,         ///< a file of integrated intensities to be read back
  Integrated_Input_Vectors = 5, ///< the same with the propagation vectors
  Domain_Contributions = 10,    ///< no .hkl file: the magnetic domains' contributions on cycle 1
};

/// The .hkl file is opened and written (Hkl neither 0 nor 10).
constexpr bool Writes_Hkl_File(Reflection_File f) {
  return f != Reflection_File::None && f != Reflection_File::Domain_Contributions;
}

/// What the Fourier reflection file of a pattern holds (Fou). A negative code takes the
/// observed moduli scaled to the calculated ones. Other codes keep their value and write no
/// record.
enum class Fourier_Output : std::int32_t {
  None = 0,                        ///< no Fourier file
  Coefficients = 1,                ///< h, k, l, Fc, phase, Fo, sigma (.fou)
  Coefficients_Negative = -1,      ///< the same with the scaled moduli
  Shelx = 2,                       ///< the SHELX reflection and instruction files
  Shelx_Negative = -2,             ///< the same with the scaled moduli
  Components = 3,                  ///< h, k, l, A, B, Fo, sin(theta)/lambda
  Components_Negative = -3,        ///< the same, code given negative
  Density = 4,                     ///< Fo, |F| and phase for the Fourier program's density
  Density_Negative = -4,           ///< the same, code given negative
  Merged = 5,                      ///< the Fourier file of merged equivalent reflections
  Merged_Negative = -5,            ///< the same, code given negative
  Maximum_Entropy = 6,             ///< the maximum-entropy data and preferences files
  Maximum_Entropy_Negative = -6,   ///< Fo, |F| and phase, as for Density
  Charge_Flipping = 7,             ///< the charge-flipping and EDMA inputs
  Charge_Flipping_Negative = -7,   ///< the same, code given negative
};

/// The kind of a Fourier file, whatever the sign of its code (|Fou|).
enum class Fourier_Form : std::int32_t { None, Coefficients, Shelx, Components, Density, Merged, Maximum_Entropy, Charge_Flipping, Other };

/// The kind of Fourier file a code asks for.
constexpr Fourier_Form Form_Of(Fourier_Output f) {
  switch (f) {
    case Fourier_Output::None: return Fourier_Form::None;
    case Fourier_Output::Coefficients:
    case Fourier_Output::Coefficients_Negative: return Fourier_Form::Coefficients;
    case Fourier_Output::Shelx:
    case Fourier_Output::Shelx_Negative: return Fourier_Form::Shelx;
    case Fourier_Output::Components:
    case Fourier_Output::Components_Negative: return Fourier_Form::Components;
    case Fourier_Output::Density:
    case Fourier_Output::Density_Negative: return Fourier_Form::Density;
    case Fourier_Output::Merged:
    case Fourier_Output::Merged_Negative: return Fourier_Form::Merged;
    case Fourier_Output::Maximum_Entropy:
    case Fourier_Output::Maximum_Entropy_Negative: return Fourier_Form::Maximum_Entropy;
    case Fourier_Output::Charge_Flipping:
    case Fourier_Output::Charge_Flipping_Negative: return Fourier_Form::Charge_Flipping;
  }
  return Fourier_Form::Other;
}

/// A Fourier file is asked for (Fou not 0): the phase angles are kept.
constexpr bool Writes_Fourier_File(Fourier_Output f) { return f != Fourier_Output::None; }

/// The code was given negative.
constexpr bool Is_Negative_Fourier(Fourier_Output f) { return Code_Number(f) < 0; }

/// What the final listing gives of each reflection (Ioc). Other codes keep their value: a
/// code above 2 lists as 2, a negative one as 1.
enum class Reflection_Output : std::int32_t {
  None = 0,               ///< no list of integrated intensities
  Integrated = 1,         ///< the integrated intensities of the reflections
  Second_Wavelength = 2,  ///< also the reflections of the second wavelength
};

/// The reflections of the second wavelength are listed too (Ioc 2 and the codes above).
constexpr bool Lists_Second_Wavelength(Reflection_Output o) {
  switch (o) {
    case Reflection_Output::Second_Wavelength: return true;
    case Reflection_Output::None:
    case Reflection_Output::Integrated: return false;
  }
  return Code_Number(o) > Code_Number(Reflection_Output::Second_Wavelength);
}

/// The analysis of the refinement at the end (Ana). Other codes keep their value: they ask
/// for the analysis without its set-up line.
enum class Refinement_Analysis : std::int32_t {
  None = 0,    ///< no analysis
  At_End = 1,  ///< the analysis of the refinement at the end
};

/// The role of a pattern in the anomalous-difference files (Anm). Other codes keep their
/// value and take no part.
enum class Anomalous_Pattern : std::int32_t {
  None = 0,                  ///< no anomalous-difference file
  Reference = -1,            ///< the reference the others are compared with
  Difference = 1,            ///< the anomalous difference pattern against the reference
  Simulated_Difference = 2,  ///< the simulated anomalous difference pattern against the reference
};

// ----------------------------------------------------------------------------
// Plot output of a pattern (Ppl)
// ----------------------------------------------------------------------------

/// The plot output of a pattern. Other codes keep their value and write nothing.
enum class Plot_Output : std::int32_t {
  None = 0,                        ///< no plot output
  Line_Printer = 1,                ///< line-printer plot
  Background_File = 2,             ///< the background in the .bac file
  Difference_File = 3,             ///< the difference curve in the .bac file
  Difference_Plus_Background = 4,  ///< the zero-corrected difference plus background in the .bac file
};

/// The plot outputs that write the .bac file.
constexpr bool Writes_Background_File(Plot_Output p) {
  return p == Plot_Output::Background_File || p == Plot_Output::Difference_File ||
         p == Plot_Output::Difference_Plus_Background;
}

}  // namespace ks
