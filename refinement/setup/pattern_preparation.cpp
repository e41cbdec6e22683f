// pattern_preparation.cpp
// Preparation of the points of every pattern in the run set-up: the corrections file, the
// pattern header and global parameters, the points, their correction and the point check.
#include "refinement/setup/pattern_preparation.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/pattern_input/pattern_input.hpp"
#include "refinement/setup/background_setup.hpp"
#include "refinement/setup/laue_pattern_setup.hpp"
#include "refinement/setup/pattern_range.hpp"
#include "refinement/setup/sample_temperature.hpp"
#include "refinement/setup/setup_output.hpp"
#include "refinement/setup/variance_correction.hpp"

namespace ks {

namespace {

// The points of a pattern are prepared here, from its listing header to data ready for use.
// PREPARE_PATTERN_DATA hands Laue patterns to their own routine; for others it lists the global
// parameters and calls READ_PATTERN_POINTS, which reads observed points or generates calculated
// ones. READ_INTENSITY_CORRECTIONS fills the correction arrays of a pattern, and CORR_PROF uses
// them on the observed points, so the file must be read first. Fatal conditions stop the run,
// while PCR_Error makes the preparation return early.
constexpr int Listing = SETUP_LISTING_UNIT;
constexpr int Summary = SETUP_SUMMARY_UNIT;

void Line(int unit, const std::string& text) { Setup_Write_Line(unit, text); }

/// Ends the run on a fatal condition, after its line on the listing.
[[noreturn]] void Stop(Messages_Type& messages, const std::string& text) {
  Setup_List_Line(text);
  Setup_Stop(messages, text);
}

/// Stops on a bad record of the corrections file, naming the file and its line.
[[noreturn]] void Stop_In_Corrections(Messages_Type& messages, const std::string& what) {
  // Name and line number are taken from the unit before it is closed below.
  const std::string where = orvl::Unit_File_Name(CORRECTIONS_UNIT) + ", line " +
                            std::to_string(orvl::Unit_Record_Number(CORRECTIONS_UNIT));
  orvl::Close_Unit(CORRECTIONS_UNIT);
  Stop(messages, " => Intensity-corrections file " + where + ": " + what);
}

/// Reads `n` values into `v[0..n)` as one list that may run over several records.
void Read_Value_List(Messages_Type& messages, std::vector<float*> targets, const char* what) {
  // The targets are pointers, so one list can fill two arrays alternately. With no targets nothing
  // is read, and a model with zero coefficients therefore needs no further record.
  if (targets.empty()) return;
  std::vector<orvl::Fortran_Target> t;
  for (float* x : targets) t.push_back({orvl::Fortran_Target::Kind::Real_Single, x});
  const int status = orvl::Unit_List_Read_Targets(CORRECTIONS_UNIT, t);
  if (status == orvl::Iostat_End) Stop_In_Corrections(messages, std::string("the file ends before all ") + what + " are read");
  if (status != orvl::Iostat_OK) Stop_In_Corrections(messages, std::string("cannot read the ") + what);
  for (float* x : targets)
    if (!std::isfinite(*x)) Stop_In_Corrections(messages, std::string("the ") + what + " are not finite numbers");
}

/// Cor = 1: records of (x, factor) until the end of the file or NPRC of them.
void Read_Correction_Table(Model_Type& model, Messages_Type& messages, std::int32_t p) {
  NCOR(model, p) = 0;
  std::string line;
  // The count is tested first: once NPRC pairs are stored, no further record is read.
  while (NCOR(model, p) < NPRC && orvl::Read_Record(CORRECTIONS_UNIT, line) == orvl::Iostat_OK) {
    // A line with only blanks, tabs or a carriage return is skipped and does not count as a pair.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Both numbers must be on the record: a value that is missing is an error, not a zero.
    float x = std::numeric_limits<float>::quiet_NaN(), y = x;
    // A list read can leave a number unchanged when its field is empty; the NaN set beforehand
    // then remains and fails the finite test.
    if (orvl::List_Read(line, x, y) != orvl::Iostat_OK || !std::isfinite(x) || !std::isfinite(y))
      Stop_In_Corrections(messages, "a record needs two numbers");
    const std::size_t i = static_cast<std::size_t>(NCOR(model, p));
    COR_X(model, p)[i] = x;
    COR_Y(model, p)[i] = y;
    ++NCOR(model, p);
  }
}

/// Cor = 2: the mode line, then the coefficients (mode 1) or coefficient-deviation pairs (mode 2).
void Read_Correction_Model(Model_Type& model, Messages_Type& messages, std::int32_t p) {
  std::int32_t mode = 0, type = 0, n = 0;
  const int status = orvl::Unit_List_Read(CORRECTIONS_UNIT, mode, type, n);
  if (status != orvl::Iostat_OK) Stop_In_Corrections(messages, "cannot read the mode, type and number of coefficients");
  // Must come before the pointers are formed below, because the correction arrays hold NPRC
  // entries.
  if (n < 0 || n > NPRC) Stop_In_Corrections(messages, "the number of coefficients must lie between 0 and " + std::to_string(NPRC));
  // Three leading coefficients plus pairs always make an odd number: 3, 5 and 7 are accepted, 4 is
  // refused because its last amplitude would have no exponent.
  if (mode == 2 && type == 2 && (n < 3 || n % 2 == 0))
    Stop_In_Corrections(messages, "the exponential model needs 3 coefficients and then pairs of them (an odd number)");
  COR_MODE(model, p) = mode;
  COR_TYPE(model, p) = type;
  NCOR(model, p) = n;
  std::vector<float*> t;
  // Mode 1 fills COR_Y alone, and any mode other than 1 or 2 reads no values.
  if (mode == 1) {
    for (std::int32_t i = 0; i < n; ++i) t.push_back(&COR_Y(model, p)[static_cast<std::size_t>(i)]);
    Read_Value_List(messages, t, "coefficients");
  } else if (mode == 2) {
    for (std::int32_t i = 0; i < n; ++i) {
      // In mode 2 each coefficient is followed by its deviation, so n = 3 takes six numbers from
      // the file: the first, third and fifth go to COR_Y, the others to COR_X.
      t.push_back(&COR_Y(model, p)[static_cast<std::size_t>(i)]);
      t.push_back(&COR_X(model, p)[static_cast<std::size_t>(i)]);
    }
    Read_Value_List(messages, t, "coefficients and their deviations");
  }
}

/// Correction factor f and variance term g of the model at abscissa x.
struct Correction_Type {
  // The defaults mean no correction: division by 1 and no added variance. Both models below start
  // from zeros instead, because they build sums.
  double F = 1.0, G = 0.0;
};

Correction_Type Polynomial_Correction(std::span<const float> a, std::span<const float> s, double x) {
  Correction_Type c{0.0, 0.0};
  double xp = 1.0;
  for (std::size_t j = 0; j < a.size(); ++j) {
    c.F += a[j] * xp;
    c.G += static_cast<double>(s[j]) * s[j] * xp * xp;
    xp *= x;
  }
  return c;
}

// F is a[0] + a[1] * exp(-a[2] / x^2) / x^5 plus a[j] * exp(-a[j + 1] * x^2) for each further
// pair.
Correction_Type Exponential_Correction(std::span<const float> a, std::span<const float> s, double x) {
  Correction_Type c{0.0, 0.0};
  const std::size_t n = a.size();
  // F is still 0 here, so too few coefficients make CORR_PROF stop rather than leave the data
  // uncorrected without notice.
  if (n < 3) return c;
  const double x2 = x * x;
  // At x = 0 this gives no finite number; F is then not finite either, and CORR_PROF reports the
  // point.
  const double u = std::exp(-a[2] / x2) / (x2 * x2 * x);
  c.F = a[0] + a[1] * u;
  c.G = static_cast<double>(s[0]) * s[0] + u * u * (static_cast<double>(s[1]) * s[1] -
                                                    static_cast<double>(s[2]) * s[2] * a[1] * a[1] / x2);
  // Pairs (amplitude, exponent) after the first three; a pair without its exponent is not
  // used (the reader refuses such a file).
  for (std::size_t j = 3; j + 1 < n; j += 2) {
    const double e = std::exp(-x2 * a[j + 1]);
    c.F += a[j] * e;
    c.G += e * e * (static_cast<double>(s[j]) * s[j] - static_cast<double>(a[j]) * a[j] * x2);
  }
  return c;
}

}  // namespace

void READ_INTENSITY_CORRECTIONS(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t p) {
  const Correction_File cor = model.Pattern_Data_Set(p).Items.Cor;
  // Other settings of Cor use no corrections file, so nothing is opened and the correction arrays
  // stay as they are.
  if (cor != Correction_File::Table && cor != Correction_File::Model) return;
  OPEN_FILE_BY_CODE(model, read_state, main_state, Run_File_Code::Correction, p, 0);
  if (read_state.PCR_Error) Stop(messages, orvl::Trim_Text(read_state.PCR_Error_Text));
  if (cor == Correction_File::Table)
    Read_Correction_Table(model, messages, p);
  else
    Read_Correction_Model(model, messages, p);
  // The same unit serves every pattern, so it is released before the next corrections file is
  // opened.
  orvl::Close_Unit(CORRECTIONS_UNIT);
}

// Divides the intensities by the model factor and adjusts their variances in place, so a second
// call on the same points would correct them twice. Coefficients come from COR_Y and deviations
// from COR_X, as Read_Correction_Model stored them for mode 2. COR_MODE is not tested here; the
// caller does that.
void CORR_PROF(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, bool parallel) {
  const std::int32_t type = COR_TYPE(model, p);
  if (type != 1 && type != 2) return;
  // The clamp keeps both spans inside the NPRC entries of the arrays, and a negative count gives
  // empty spans.
  const std::size_t n = static_cast<std::size_t>(std::clamp(NCOR(model, p), 0, NPRC));
  const std::span<const float> a(COR_Y(model, p).data(), n), s(COR_X(model, p).data(), n);
  const std::int32_t npts = std::min(model.Pattern_Data_Set(p).Items.NPTS, limits.MaxPOINT);
  // The first point where the model vanishes (None: none); such a point cannot be corrected.
  constexpr std::int32_t None = std::numeric_limits<std::int32_t>::max();
  std::int32_t bad = None;
  // Corrects one point and touches no other, which is what allows the parallel loop. It returns
  // false, with the point unchanged, when the factor is zero or not finite.
  const auto correct = [&](std::int32_t i) {
    const double x = patterns.TXV(i, p);
    const Correction_Type c = type == 1 ? Polynomial_Correction(a, s, x) : Exponential_Correction(a, s, x);
    if (!(std::isfinite(c.F) && c.F != 0.0)) return false;
    const double y = patterns.Y(i, p);
    // g / y is the variance term of the model; a point with no counts takes none.
    const double gy = y != 0.0 ? c.G / y : 0.0;
    // The variance is divided by F squared because the intensity is divided by F: with F = 2 an
    // intensity of 100 becomes 50, and a variance of 100 becomes 25 before gy is added. The value
    // y was saved above, so gy rests on the uncorrected intensity.
    patterns.VAR(i, p) = static_cast<float>(patterns.VAR(i, p) / (c.F * c.F) + gy);
    patterns.Y(i, p) = static_cast<float>(y / c.F);
    return true;
  };
  // Only the exponential model, with its exponentials at each point, is run in parallel; the
  // polynomial stays serial even when parallel is set.
  if (type == 2 && parallel) {
    // An exception must not leave an OpenMP loop, so it is collected inside the loop and raised
    // again after it.
    orvl::Parallel_Loop_Errors errors;
#pragma omp parallel for schedule(static) reduction(min : bad)
    for (std::int32_t i = 1; i <= npts; ++i)
      errors.Run(i, [&] {
        if (!correct(i)) bad = std::min(bad, i);
      });
    Rethrow_Loop_Error(messages, errors);
  } else {
    // The loop goes on after a failed point, as the parallel one does. Both keep the smallest
    // index, so the point reported does not depend on the number of threads.
    for (std::int32_t i = 1; i <= npts; ++i)
      if (!correct(i)) bad = std::min(bad, i);
  }
  if (bad != None)
    Stop(messages, orvl::Fortran_Write("(a,i3,a,i7,a,f12.4)", " => The intensity correction of pattern", p,
                             " vanishes at point", bad, " at ", patterns.TXV(bad, p)));
}

namespace {

// Besides listing the parameters this changes the pattern: a refined wavelength replaces both
// Lambda1 and Lambda2. Code that needs the wavelength in use must run after it.
void Global_Parameters(Model_Type& model, const Read_State_Type& read, std::int32_t p) {
  Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  const Param_Slot_Type& zero = model.GLOBAL_PARAMS(Global_Slot::Zero, p);
  Line(Listing, " => Global parameters and codes ==>");
  Line(Listing, orvl::Fortran_Write("(a,2f10.4)", " => Zero-point: ", zero.Value, zero.Code));
  const Param_Slot_Type& lam = model.GLOBAL_PARAMS(Global_Slot::Lambda, p);
  // All three conditions are needed: a code above 0.5, a value above 0.01 and a two-theta
  // abscissa. Otherwise the wavelengths already in the pattern remain.
  if (lam.Code > 0.5f && lam.Value > 0.01f && it.Uni == X_Unit::Two_Theta) {
    it.Lambda1 = it.Lambda2 = lam.Value;
    Line(Summary, " => Wavelength is refined");
    Line(Listing, orvl::Fortran_Write("(a,f9.6,f8.2)", " => Refined Wavelength: ", lam.Value, lam.Code));
  }
  LIST_MICROABSORPTION(model, p);
  LIST_BACKGROUND_PARAMETERS(model, p);
  if (read.PCR_Error) return;
  // Dtt1 and Dtt2 of time-of-flight and energy patterns, the displacement terms SyCos and
  // SySin of the others.
  const Param_Slot_Type& g2 = model.GLOBAL_PARAMS(Global_Slot::SyCos, p);
  const Param_Slot_Type& g3 = model.GLOBAL_PARAMS(Global_Slot::SySin, p);
  if (it.Uni == X_Unit::Time_Of_Flight || it.Uni == X_Unit::Energy) {
    LIST_CONVERSION_COEFFICIENTS(model, p);
  } else if (model.NEUTRON_LIKE(p)) {
    Line(Listing, orvl::Fortran_Write("(a,2f8.2)", " => Perpendicular Displacement parameter and code: ", g2.Value, g2.Code));
    Line(Listing, orvl::Fortran_Write("(a,2f8.2)", " => Parallel      Displacement parameter and code: ", g3.Value, g3.Code));
  } else {
    Line(Listing, orvl::Fortran_Write("(a,2f8.2)", " => Displacement peak-shift parameter and code: ", g2.Value, g2.Code));
    Line(Listing, orvl::Fortran_Write("(a,2f8.2)", " => Transparency peak-shift parameter and code: ", g3.Value, g3.Code));
  }
}

// Puts both the limit and the count on the listing before the run ends, so that the user can see
// by how much the data exceed the arrays.
[[noreturn]] void Too_Many_Points(const Limits_Type& limits, Messages_Type& messages, std::int64_t npts) {
  Line(Listing, orvl::Fortran_Write("(a,i5,a)", " => Program can handle only", limits.MaxPOINT, " points"));
  Line(Listing, orvl::Fortran_Write("(5x,i5,a)", npts, " points were input"));
  WRITE_MESSAGE(messages, " Too many data points NPTS>MaxPOINT!");
  Fatal_Stop(messages, " Too many data points ");
}

// Jobs with measured data; READ_PATTERN_POINTS generates the points of any other job from its
// range.
bool Observed_Job(Data_Job job) {
  return job == Data_Job::X_Rays || job == Data_Job::Neutrons || job == Data_Job::Neutrons_Tof || job == Data_Job::Electrons;
}

void Observed_Points(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                     const Read_State_Type& read_state, Pattern_Input_State_Type& pattern_input,
                     const Main_State_Type& main_state, std::int32_t p) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  Pattern_Items_Type& it = d.Items;
  // The name is put together for the message only; READ_PATTERN_DATA is not given it.
  std::string name = orvl::Trim_Text(d.Data_File);
  if (!orvl::Trim_Text(d.Data_File_Ext).empty()) name += orvl::Trim_Text(d.Data_File_Ext);
  WRITE_MESSAGE(messages, orvl::Fortran_Write("(a,i2)", " => Reading intensity file of pattern ", p) + "  " + name);
  READ_PATTERN_DATA(limits, model, patterns, messages, pattern_input, p);
  // Applies the correction model here only for mode 2 with a known type. It must follow the
  // reading, which supplies the intensities, and precede the choice of weights below.
  if (it.Cor == Correction_File::Model && COR_MODE(model, p) == 2 &&
      (COR_TYPE(model, p) == 1 || COR_TYPE(model, p) == 2))
    CORR_PROF(limits, model, patterns, messages, p);
  // Points without a constant step cannot be rebuilt from a start and a step, so the basic profile
  // file is replaced by the kind with abscissae.
  if (it.CONST_STEP == 0 && it.Prf == Profile_File::Basic) it.Prf = Profile_File::Standard_Abscissae;
  // NPTS is compared with the limit only later, in READ_PATTERN_POINTS, so this loop needs its own
  // bound.
  const std::int32_t npts = std::min(it.NPTS, limits.MaxPOINT);
  // Unit weights overwrite the variances, including what CORR_PROF made of them, while the
  // corrected intensities remain.
  if (it.Iwg == Weight_Scheme::Unit)
    for (std::int32_t i = 1; i <= npts; ++i) patterns.VAR(i, p) = 1.0f;
  CORRECT_VARIANCES(limits, model, patterns, messages, main_state, p, it.NPTS);
  if (read_state.PCR_Error) return;
  if (it.Ste >= 2)
    Line(Listing, orvl::Fortran_Write("(a,i3)", " => The number of data points has been reduced by a factor of ", it.Ste));
  LIST_PATTERN_RANGE(model, p);
}

void Calculated_Points(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  // The 1.5 is one for the first point and a half for rounding, since the conversion to an integer
  // below cuts off the fraction. From 10 to 20 in steps of 0.5 this is 21.5, hence 21 points with
  // the last at 20. The half also keeps the last point when the division comes out slightly too
  // small.
  const double span = (static_cast<double>(it.Thmax) - it.Thmin) / it.Step + 1.5;
  // Written as a negation so that a step that is not a number is refused too. Equal limits give
  // 1.5 and are accepted as one point.
  if (!(it.Step > 0.0f) || !std::isfinite(span) || span < 1.0)
    Stop(messages, orvl::Fortran_Write("(a,i3,a)", " => The calculated pattern", p,
                             " needs a positive step and Thmax above Thmin (range line of the control file)"));
  // The count is tested before any point is stored: the arrays hold MaxPOINT points.
  if (span >= static_cast<double>(limits.MaxPOINT) + 1.0)
    Too_Many_Points(limits, messages, static_cast<std::int64_t>(std::min(span, 2.0e9)));
  // Here span is at least 1 and below MaxPOINT + 1, so the result lies between 1 and MaxPOINT.
  it.NPTS = static_cast<std::int32_t>(span);
  it.CONST_STEP = 1;
  // Each abscissa is computed from its index instead of by repeated addition, so rounding errors
  // do not build up along the pattern.
  for (std::int32_t i = 1; i <= it.NPTS; ++i) patterns.TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
}

}  // namespace

void READ_PATTERN_POINTS(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                         const Read_State_Type& read_state, Pattern_Input_State_Type& pattern_input,
                         const Main_State_Type& main_state, std::int32_t p) {
  Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  // Both branches leave the number of points and the step flag in the items of the pattern, where
  // the common end of this method picks them up.
  if (Observed_Job(it.Job))
    Observed_Points(limits, model, patterns, messages, read_state, pattern_input, main_state, p);
  else
    Calculated_Points(limits, model, patterns, messages, p);
  if (read_state.PCR_Error) return;
  // Needed for observed data; Calculated_Points has already tested its count.
  if (it.NPTS > limits.MaxPOINT) Too_Many_Points(limits, messages, it.NPTS);
  // The counts are copied to the pattern arrays only after the tests, so an error or an excess of
  // points leaves the earlier values there.
  patterns.NPTS(p) = it.NPTS;
  patterns.EQUAL_STEP(p) = it.CONST_STEP;
}

void PREPARE_PATTERN_DATA(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                          const Read_State_Type& read_state, Pattern_Input_State_Type& pattern_input,
                          const Main_State_Type& main_state, std::int32_t p) {
  Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  Line(Listing, "");
  Line(Listing, " =>--------------------------->");
  Line(Listing, orvl::Fortran_Write("(a,i3)", " =>------->  PATTERN number:", p));
  Line(Listing, " =>--------------------------->");
  // A Laue pattern is handled completely by its own routine: the global parameters, sample
  // temperature and Fourier check below are skipped.
  if (it.Uni == X_Unit::Laue) {
    LIST_LAUE_PATTERN(limits, model, patterns, messages, p);
    return;
  }
  // Comes before the points so that a refined wavelength is already in the pattern items when they
  // are read.
  Global_Parameters(model, read_state, p);
  if (read_state.PCR_Error) return;
  READ_PATTERN_POINTS(limits, model, patterns, messages, read_state, pattern_input, main_state, p);
  if (read_state.PCR_Error) return;
  if (main_state.TEMPERATURE_FILE_FLAG) READ_SAMPLE_TEMPERATURE(model, main_state, messages, p);
  // Placed after the points because only then is the number of points of the pattern known.
  if (it.Bkg_Model == Background_Model::Fourier_Filtering) CHECK_FOURIER_SIZE(limits, model, messages, p);
}

// Gives the first band, from long to short wavelengths, whose limit lies below lambda + 0.1; the
// tests must stay in falling order. For 1.5406 the sum 1.6406 fails the first two tests and passes
// the third, giving 3; for 0.7093 it is 0.8093, giving 4. Whatever passes no test gets 5.
std::int32_t Radiation_Index_Of(float lambda) {
  const float w = lambda + 0.1f;
  if (w > 2.28962f) return 1;
  if (w > 1.93597f) return 2;
  if (w > 1.54051f) return 3;
  if (w > 0.70926f) return 4;
  return 5;
}

// Patterns that are neither X-ray nor electron jobs keep index 0. The index follows Lambda1 as it
// stands at the call, so a refined wavelength counts only if Global_Parameters has stored it
// before.
void SET_RADIATION_INDICES(Model_Type& model) {
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
    Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
    it.RAD_INDEX = 0;
    if (Is_X_Ray_Job(it.Job) || it.Job == Data_Job::Electrons || it.Job == Data_Job::Electron_Calculation) it.RAD_INDEX = Radiation_Index_Of(it.Lambda1);
  }
}

}  // namespace ks
