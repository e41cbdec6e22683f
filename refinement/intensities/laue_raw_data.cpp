// laue_raw_data.cpp
// The raw intensity files of a Laue pattern: title line, comment lines and one free-format
// reflection record per line (h, k, l, the propagation vector of a satellite, I, sigma, d,
// the obliquity angle beta, the wavelength and the values carried for other programs, and
// for a multiphase pattern the phase of the observation).
#include "refinement/intensities/laue_raw_data.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/reflections/hkl_utilities.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/intensities/intensity_file_statistics.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/reflection_order.hpp"

namespace ks {

namespace {

// Loads the observations of a Laue pattern into the reflection arrays, which it fills from index
// MaxREFLX downwards. READ_LAUE_INTENS checks the two numbers and builds a Laue_Reader, whose Run
// sets the counters, reads one file after another and then forms the statistics. Each record
// passes through parsing, checking and the d-spacing limit before it is stored and counted. The
// running count c_ ties the steps together, as it gives both the place of the next reflection and
// the limits of the phase's block. Unusable input ends the run instead of returning an error.
constexpr int Listing_Unit = 7;
// Longer lines are cut to this length before they are parsed, so values beyond column 200 are not
// seen.
constexpr std::size_t Record_Length = 200;

void Line(const std::string& text) {
  if (orvl::Unit_Is_Connected(Listing_Unit)) orvl::Write_Record(Listing_Unit, text);
}

[[noreturn]] void Stop(Messages_Type& messages, const std::string& text) { Fatal_Stop(messages, text); }

/// One reflection record as the file gives it.
struct Laue_Record_Type {
  // Nvk and Phase_Code are read only when the phase has propagation vectors or the pattern is
  // multiphase; otherwise they keep the 0 given here.
  orvl::Hkl_Vector H{};
  std::int32_t Nvk = 0;
  float I = 0.0f, Sigma = 0.0f, R3 = 0.0f, D = 0.0f, R5 = 0.0f, Beta = 0.0f, Lambda = 0.0f, R8 = 0.0f, R9 = 0.0f;
  float Phase_Code = 0.0f;
};

bool Blank_Or_Comment(const std::string& line) {
  // The comment sign counts only in the first column: an indented "! text" is taken as data.
  if (!line.empty() && (line[0] == '!' || line[0] == '#')) return true;
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

class Laue_Reader {
 public:
  // The references are bound to the tables here, so pattern and phase must be in range before
  // construction. The counters start at 0 and Set_Up adds to them, so an object serves for one
  // Run.
  Laue_Reader(Run_Type& run, std::int32_t pattern, std::int32_t phase)
      : run(run),
        p_(pattern),
        q_(phase),
        pd_(run.Model.Pattern_Data_Set(pattern)),
        pi_(pd_.Items),
        ph_(run.Model.Phase_Data_Set(phase)),
        pp_(run.Model.Phase_Pattern_Data(phase, pattern).Items),
        st_(run.Reflections.INT_FILE_DATA(phase, pattern)) {}

  void Run() {
    Set_Up();
    Line("");
    Line(" => Reading Laue (or monochromatic) raw intensity data:");
    if (pp_.Dmin_Nuc > 0.001f)
      Line(orvl::Fortran_Write("(a,f7.4,a)", " => Only reflections with d > dmin: ", pp_.Dmin_Nuc,
                               " Angstroms are considered"));
    // When an earlier phase has read the files, the loop is skipped and c_ stays equal to c0_.
    if (!run.Intensities.LAUE_FILES_READ(p_) && pi_.Laue_Sets >= 1) {
      const std::int32_t sets = std::min<std::int32_t>(pi_.Laue_Sets, static_cast<std::int32_t>(pd_.Laue_Files.size()));
      for (std::int32_t n = 1; n <= sets; ++n) Read_Set(n);
    }
    run.Reflections.NREF_INT(q_, p_) = c_;
    if (D_ + c_ > run.Limits.MaxREFLX || D_ + run.Limits.MaxPOINT + c_ - run.Limits.MaxREFLX < pi_.NPTS) Too_Many();
    // c_ includes the earlier phases, so a later phase that reads nothing passes: after 500
    // reflections of phase 1, phase 2 has c_ = 500 and its own count below becomes 0.
    if (c_ < 1) {
      WRITE_MESSAGE(run.Messages, " No reflection read: Probably the format given in the INT file is wrong");
      Stop(run.Messages, " Zero reflections!! ");
    }
    run.Intensities.LAUE_FILES_READ(p_) = true;
    // Replaces the running total by the phase's own count. Sums_Of_F takes its range from this
    // value, so the order of these lines matters.
    run.Reflections.NREF_INT(q_, p_) = c_ - c0_;
    Sums_Of_F();
    intensity_detail::Finish_Observation_Sums(st_, pi_.Iwg, ph_.Items.Nvk != 0);
    List_Statistics();
  }

 private:
  /// Counts of the earlier phases and the statistics of this one cleared.
  void Set_Up() {
    // c0_ counts the observations of the earlier phases, which lie above this block; D_ counts
    // their generated reflections, which take room at the other end.
    for (std::int32_t j = 1; j < q_; ++j) {
      c0_ += run.Reflections.NREF_INT(j, p_);
      D_ += run.Reflections.NREF(j, p_);
    }
    c_ = c0_;
    // The variance factor is the one statistic that outlives the reset: the agreement pass in
    // laue_rfactors.cpp sets it from Chi2.
    const float factor = st_.Variance_Factor;
    st_ = Int_File_Data_Type{};
    st_.Variance_Factor = factor;
    // The set numbers go to IWW, a point array: the reflection entries must exist there too.
    if (!run.Reflections.IREFS.Allocated() || !run.Patterns.IWW.Allocated() || p_ > run.Reflections.IREFS.Upper(1) ||
        run.Reflections.IREFS.Extent(0) < run.Limits.MaxREFLX || run.Patterns.IWW.Extent(0) < run.Limits.MaxREFLX ||
        (pi_.Multiphase == 1 && run.Reflections.Code_ph.Extent(0) < run.Limits.MaxREFLX))
      Stop(run.Messages, " => Laue intensities need MaxREFLX <= MaxPOINT (dimension file) and allocated reflection arrays");
  }

  [[noreturn]] void Stop_At_Line(const std::string& what) {
    const std::string where = " => Laue intensity file " + name_ + ", line " + std::to_string(line_no_) + ": " + what;
    Line(where);
    orvl::Close_Unit(unit_);
    Stop(run.Messages, where);
  }

  bool Next(std::string& line) {
    if (orvl::Read_Record(unit_, line) != orvl::Iostat_OK) return false;
    // Comment lines are counted as well, so the numbers in the messages match the file. The
    // carriage return of a Windows line ending is removed before the length is cut.
    ++line_no_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > Record_Length) line.resize(Record_Length);
    return true;
  }

  void Read_Set(std::int32_t n) {
    name_ = orvl::Trim_Text(pd_.Laue_Files[static_cast<std::size_t>(n - 1)]);
    line_no_ = 0;
    unit_ = orvl::Find_Free_Unit_Number();
    if (const int ios = orvl::Open_Unit(unit_, name_, orvl::Unit_Status::Old, orvl::Unit_Action::Read); ios != orvl::Iostat_OK)
      Stop(run.Messages, " => " + orvl::Open_Failure_Text(ios, "Error opening the Laue intensity file " + name_));
    std::string line;
    // The first line is taken as the title whatever it contains, so a file that starts directly
    // with data loses its first reflection.
    if (!Next(line)) Stop_At_Line("the file has no title line");
    WRITE_MESSAGE(run.Messages, " => Reading Laue intensities from file " + name_);
    while (Next(line)) {
      if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
      Laue_Record_Type r;
      if (!Read_Record(line, r)) {
        Warn_If_Data_Follow();
        break;
      }
      // Indices 0 0 0 with vector 0 end the set, and are tested before Check so that the rest of
      // such a line need not be valid. With a vector number above 0 the same indices are a
      // satellite and are kept.
      if (r.H[0] == 0 && r.H[1] == 0 && r.H[2] == 0 && r.Nvk == 0) break;
      Check(r);
      // Comes after Check, so a bad record ends the run even when its d-spacing would have left it
      // out.
      if (r.D < pp_.Dmin_Nuc) continue;
      Store(r, n);
    }
    orvl::Close_Unit(unit_);
  }

  bool Read_Record(const std::string& line, Laue_Record_Type& r) {
    // The targets must stand in the order of the columns. The vector number follows h, k, l and
    // the phase comes last, each present only under its condition; a wrong flag would shift or
    // shorten the record.
    std::vector<orvl::Fortran_Target> t = orvl::Fortran_Targets(r.H);
    if (ph_.Items.Nvk != 0) {
      const auto v = orvl::Fortran_Targets(r.Nvk);
      t.insert(t.end(), v.begin(), v.end());
    }
    const auto reals = orvl::Fortran_Targets(r.I, r.Sigma, r.R3, r.D, r.R5, r.Beta, r.Lambda, r.R8, r.R9);
    t.insert(t.end(), reals.begin(), reals.end());
    if (pi_.Multiphase == 1) {
      const auto v = orvl::Fortran_Targets(r.Phase_Code);
      t.insert(t.end(), v.begin(), v.end());
    }
    return orvl::List_Read_Targets(line, t) == orvl::Iostat_OK;
  }

  /// A line that is not a record ends the file; the records after it would be lost unseen.
  void Warn_If_Data_Follow() {
    // Kept apart because the search below advances line_no_.
    const long stop_line = line_no_;
    std::string rest;
    while (Next(rest))
      if (!Blank_Or_Comment(rest)) {
        const std::string text = " => Laue intensity file " + name_ + ": reading ended at line " +
                                 std::to_string(stop_line) + ", which is not a reflection record; the lines after it are not read";
        Line(text);
        WRITE_MESSAGE(run.Messages, text);
        return;
      }
  }

  /// Values that the stored code and the later calculations cannot hold end the run.
  void Check(const Laue_Record_Type& r) {
    for (std::int32_t v : r.H)
      if (v < -128 || v > 127) Stop_At_Line("Miller indices must lie between -128 and 127");
    if (r.Nvk < 0 || r.Nvk > ph_.Items.Nvk)
      Stop_At_Line("the propagation vector of a reflection must lie between 0 and " + std::to_string(ph_.Items.Nvk));
    for (float x : {r.I, r.Sigma, r.R3, r.D, r.R5, r.Beta, r.Lambda, r.R8, r.R9, r.Phase_Code})
      if (!std::isfinite(x)) Stop_At_Line("a value of the record is not a finite number");
    if (!(r.D > 0.0f)) Stop_At_Line("the d-spacing of a reflection must be positive");
    if (pi_.Multiphase == 1) {
      // Compared as read: a code beyond any integer has no integer to convert to.
      const float code = std::trunc(r.Phase_Code);
      // The fraction is dropped first: 1.9 counts as phase 1, while 0.9 becomes 0 and is refused.
      if (code < 1.0f || code > static_cast<float>(run.Model.NPHASE))
        Stop_At_Line("the phase of an observation must lie between 1 and " + std::to_string(run.Model.NPHASE));
    }
  }

  void Store(Laue_Record_Type& r, std::int32_t n) {
    // The reflections of the earlier phases' generated lists fill the arrays from the bottom:
    // a reflection that would reach them is refused before it is stored.
    if (D_ + c_ + 1 > run.Limits.MaxREFLX) Too_Many();
    ++c_;
    // With MaxREFLX = 1000 the first reflection goes to 1000 and the third to 998.
    const std::int32_t i = run.Limits.MaxREFLX - c_ + 1;
    // A sigma that is zero, negative or tiny becomes 2.0. The record itself is changed, so Count
    // sees the same value as the arrays.
    if (r.Sigma < 1.0e-8f) r.Sigma = 2.0f;
    run.Reflections.IREFS(i, p_) = Refl_Code(q_, r.H[0], r.H[1], r.H[2], 1);
    run.Reflections.FOBS(i, p_) = r.I;
    run.Reflections.SIGM(i, p_) = r.Sigma;
    run.Reflections.IHKL(i, p_) = r.Nvk;
    if (pi_.Multiphase == 1) run.Reflections.Code_ph(i, p_) = static_cast<std::int8_t>(std::trunc(r.Phase_Code));
    run.Reflections.ICOD(i, p_) = Use_Code(r, n);
    // A pattern with no incident-spectrum model has no wavelength range (the control file
    // gives none): the range test would exclude every reflection of monochromatic data.
    if (pi_.Inc_Spect != 0 && (r.Lambda < pi_.Lambda_min || r.Lambda > pi_.Lambda_max)) {
      run.Reflections.ICOD(i, p_) = 0;
      Line(orvl::Fortran_Write("(a,3i4,a,2(f12.2,a),i2,a,/,a,f8.5)", " -> Reflection: (", r.H, ") with intensity:",
                               r.I, "(", r.Sigma, ")  of set ", n, " is excluded",
                               "    because it is outside then considered wavelength range. Observed Lambda =",
                               r.Lambda));
    }
    run.Patterns.IWW(i, p_) = n;
    // sin(theta)/lambda follows from Bragg's law as 1/(2d): d = 2 gives 0.25. Check has already
    // refused a d that is not positive.
    run.Reflections.REFS(i, Refl_Col::Stl, p_) = 0.5f / r.D;
    run.Profile_Work.HALFG(i, p_) = r.R3;
    run.Profile_Work.HALFL(i, p_) = r.D;
    run.Profile_Work.ALFI(i, p_) = r.R5;
    run.Profile_Work.BETI(i, p_) = r.Beta;
    run.Reflections.REFS(i, Refl_Col::Wavelength, p_) = r.Lambda;
    run.Profile_Work.SL_I(i, p_) = r.R8;
    run.Profile_Work.DL_I(i, p_) = r.R9;
    // 1/sin^2(theta); a record without a wavelength (monochromatic data) has none.
    run.Reflections.REFS(i, Refl_Col::Inv_Sin2_Theta, p_) =
        r.Lambda > 0.0f ? 4.0f * (r.D / r.Lambda) * (r.D / r.Lambda) : 0.0f;
    // Count reads ICOD back, so it must come after both the absence test and the wavelength test.
    Count(i, r);
  }

  // Returns 1 for a usable reflection, -1 for one that the space group forbids but magnetism may
  // allow, and 0 for an excluded one. The excluded ones stay in the arrays and keep their place in
  // the count.
  std::int32_t Use_Code(const Laue_Record_Type& r, std::int32_t n) const {
    if (!Has_Group_Absences(ph_.Items.Jbt) || !orvl::Is_Hkl_Absent(r.H, ph_.Space_Group)) return 1;
    if (ph_.Items.Mag == 1 || ph_.Items.Ireps != 0) return -1;  // it may carry magnetic intensity
    Line(orvl::Fortran_Write("(a,3i4,a,2(f12.2,a),i2,a)", " -> Reflection: (", r.H, ") with intensity:", r.I, "(",
                             r.Sigma, ")  of set ", n, " is forbidden (excluded)"));
    return 0;
  }

  void Count(std::int32_t i, const Laue_Record_Type& r) {
    if (run.Reflections.ICOD(i, p_) == 0 || r.I < pp_.Rmub * r.Sigma) return;
    intensity_detail::Count_Observation(st_, r.I, r.Sigma, true, r.Nvk != 0);
  }

  /// Sum of sqrt(I) over the counted reflections of the phase's block.
  void Sums_Of_F() {
    const std::int32_t n = run.Reflections.NREF_INT(q_, p_);
    // The lowest index of the phase's block. With MaxREFLX = 1000, 100 earlier observations and
    // 200 of its own, c_ is 300 and the range is 701 to 900.
    const std::int32_t first = run.Limits.MaxREFLX - c_ + 1;
    for (std::int32_t i = first; i < first + n; ++i) {
      if (run.Reflections.ICOD(i, p_) == 0 || run.Reflections.FOBS(i, p_) < pp_.Rmub * run.Reflections.SIGM(i, p_)) continue;
      const float f = std::sqrt(std::max(run.Reflections.FOBS(i, p_), 0.0f));
      st_.SumF += f;
      (run.Reflections.IHKL(i, p_) == 0 ? st_.SumF_Nuc : st_.SumF_Mag) += f;
    }
  }

  [[noreturn]] void Too_Many() {
    Line(orvl::Fortran_Write("(a,i8)", " -> Too many reflections!!! More than :", run.Limits.MaxREFLX));
    WRITE_MESSAGE_NUM(run.Messages, " Too many reflections, more than :", run.Limits.MaxREFLX, 0.0f, 1);
    // No file name is set when the limit is found exceeded before a file has been opened in this
    // call.
    if (!name_.empty()) WRITE_MESSAGE(run.Messages, " Laue intensity file: " + name_ + ", line " + std::to_string(line_no_));
    Stop(run.Messages, " Too many reflections ");
  }

  void List_Statistics() {
    for (const std::string& l :
         intensity_detail::Observation_Statistics_Lines(st_, pp_.Rmub, run.Reflections.NREF_INT(q_, p_), pi_.Iwg, true))
      Line(l);
  }

  Run_Type& run;
  std::int32_t p_, q_;
  Pattern_Data_Type& pd_;
  const Pattern_Items_Type& pi_;
  const Phase_Data_Type& ph_;
  const Phase_Pattern_Items_Type& pp_;
  Int_File_Data_Type& st_;
  std::int32_t c0_ = 0, c_ = 0, D_ = 0;
  std::string name_;
  long line_no_ = 0;
  int unit_ = -1;
};

}  // namespace

void READ_LAUE_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t phase) {
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  Laue_Reader(run, pattern, phase).Run();
}

}  // namespace ks
