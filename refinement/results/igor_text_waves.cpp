// igor_text_waves.cpp
// The IGOR text-wave file of a pattern: waves of the points, of the tick marks of each phase
// and of the excluded regions, then the IGOR commands that draw them with a text box naming
// the run. Backslash sequences such as "\r" and "\Z14" are IGOR's own text escapes and are
// written as they stand.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/pattern_plot.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {

namespace {

// Writes the plot as IGOR waves followed by the commands that display them. WRITE_IGOR takes its
// vertical layout from Igor_Levels, sorts the reflections into one list per phase, and writes the
// waves before the "X" lines, since those commands refer to the waves by name. Wave names such as
// tik2 and Phase2 are put together again in each section and must agree. The unit has to be
// connected on entry and is closed at the end, so a second call needs it opened again.
constexpr int Igor_Unit = 17;

// A call with text alone picks this overload over the template, so the text is written as it
// stands and is not read as a format. The template relies on this too when it passes on its
// finished text.
void Line(const std::string& text) { orvl::Write_Record(Igor_Unit, text); }

template <class... A>
void Line(const std::string& format, const A&... args) {
  Line(orvl::Fortran_Write(format, args...));
}

/// Phase names for the text box: each cut to 30 characters, joined by IGOR line breaks, at most 240 characters.
std::string Names_Text(const Model_Type& model, std::int32_t nph) {
  std::string t;
  for (std::int32_t j = 1; j <= nph; ++j) {
    if (j > 1) t += "\\r";
    t += orvl::Trim_Text(model.Phase_Data_Set(j).Name).substr(0, 30);
  }
  // The limit applies to the joined text, with two characters for each break. Seven names of 30
  // characters take 222, which leaves room for a break and 16 characters of the eighth.
  return t.substr(0, 240);
}

}  // namespace

// Places everything below the zero line from the highest intensity d and highest difference b
// between Thmin and Thmax. With d 3000, b 150 and two phases, Step is 100 and Quarter 25. The tick
// rows span 0 to -100 and -125 to -225, Excluded_Level is -225, the foot of the last row, and
// Diff_Offset is -400, which puts the top of the difference at -250, one Quarter lower. Without
// observed data b keeps its starting value, and WRITE_IGOR does not use Diff_Offset.
Igor_Levels_Type Igor_Levels(const Model_Type& model, Patterns_Type& patterns, std::int32_t p, std::int32_t nph) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  const bool observed = Is_Measured(it.Job);
  const std::int32_t npts = std::clamp<std::int32_t>(it.NPTS, 0, static_cast<std::int32_t>(patterns.Y.Extent(0)));
  float d = 0.0f, b = -99999.0f;
  for (std::int32_t i = 1; i <= npts; ++i) {
    const float x = patterns.TXV(i, p);
    if (x < it.Thmin || x > it.Thmax) continue;
    d = std::max(d, patterns.YC(i, p));
    if (observed) {
      d = std::max(d, patterns.Y(i, p));
      b = std::max(b, patterns.Y(i, p) - patterns.YC(i, p));
    }
  }
  Igor_Levels_Type r;
  r.Step = Truncated(d / 30.0f);
  r.Quarter = r.Step / 4;
  const std::int64_t g = r.Step, q = r.Quarter;
  r.Diff_Offset = Truncated(-(b + static_cast<float>(nph * (g + q))));
  r.Excluded_Level = Clamped(-(nph * g + (nph - 1) * q));
  return r;
}

void WRITE_IGOR(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections, Messages_Type& messages,
                std::int32_t pattern, std::int32_t nref, std::int32_t nph, std::int32_t) {
  if (pattern < 1 || pattern > NPATT || !patterns.Y.Allocated() || !orvl::Unit_Is_Connected(Igor_Unit)) return;
  const std::int32_t p = pattern;
  const auto& pd = model.Pattern_Data_Set(p);
  const auto& it = pd.Items;
  const std::int32_t npts = std::clamp<std::int32_t>(it.NPTS, 0, static_cast<std::int32_t>(patterns.Y.Extent(0)));
  nref = std::clamp<std::int32_t>(nref, 0, static_cast<std::int32_t>(reflections.IREFS.Extent(0)));
  nph = std::clamp<std::int32_t>(nph, 0, NPHT);
  const bool observed = Is_Measured(it.Job), tof = Is_Negative_Job(it.Job);
  const std::string axis = tof ? "TOF" : "TwoTheta";

  std::string date8, time10;
  DATE_TIME_TEXT(messages, date8, time10);
  // Turns year-first text into day/month/year. The time keeps four characters from the seconds on,
  // so 123456.789 becomes 12:34:56.7. substr throws if the date has fewer than 6 characters or the
  // time fewer than 4.
  const std::string date = date8.substr(6, 2) + "/" + date8.substr(4, 2) + "/" + date8.substr(0, 4);
  const std::string time = time10.substr(0, 2) + ":" + time10.substr(2, 2) + ":" + time10.substr(4, 4);

  const Igor_Levels_Type lv = Igor_Levels(model, patterns, p, nph);
  const std::int64_t gq = static_cast<std::int64_t>(lv.Step) + lv.Quarter;
  const std::string names = Names_Text(model, nph);

  // Tick positions of each phase in reflection-list order; a reflection of a phase beyond
  // the run's phases has no wave to go to and is left out.
  std::vector<std::vector<float>> ticks(static_cast<std::size_t>(nph));
  const float zero = model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value;
  for (std::int32_t k = 1; k <= nref; ++k) {
    const std::int32_t ph = Decode_Reflection(reflections.IREFS(k, p)).Phase;
    if (ph >= 1 && ph <= nph)
      ticks[static_cast<std::size_t>(ph - 1)].push_back(reflections.REFS(k, Refl_Col::Position, p) + zero);
  }

  Line("IGOR");
  Line(observed ? "WAVES     " + axis + ",       Iobs,   Icalc,  Diff" : "WAVES     " + axis + ",       Icalc");
  Line("BEGIN");
  if (npts == 0) Line("");
  for (std::int32_t i = 1; i <= npts; ++i) {
    if (observed)
      Line("(F12.3,3F12.2)", patterns.TXV(i, p), patterns.Y(i, p), patterns.YC(i, p),
           patterns.Y(i, p) - patterns.YC(i, p));
    else
      Line("(F12.3,F12.2)", patterns.TXV(i, p), patterns.YC(i, p));
  }
  Line("END");
  for (std::int32_t j = 1; j <= nph; ++j) {
    const std::string n = std::to_string(j);
    Line("WAVES     Phase" + n + ", tik" + n);
    Line("BEGIN");
    const auto& list = ticks[static_cast<std::size_t>(j - 1)];
    if (list.empty()) Line("");
    // Ticks of all phases get the same height here; the rows are separated later by the offset
    // commands. Mode 1 draws each as a stick from zero to -Step.
    for (const float x : list) Line("(F12.3,1X,I10)", x, -lv.Step);
    Line("END");
  }
  const Excluded_Regions excluded(model, p);
  for (std::int32_t i = 1; i <= excluded.Count(); ++i) {
    const std::string n = std::to_string(i);
    Line("WAVES Excrg" + n + ", excl" + n);
    Line("BEGIN");
    // Two points at one level, cut to the plotted range, describe a region. Mode 7 below fills
    // from them up to zero, so the band covers the tick rows.
    Line("(F12.2,1X,I10)", std::max(it.Thmin, pd.Excluded_Low[i - 1]), lv.Excluded_Level);
    Line("(F12.2,1X,I10)", std::min(it.Thmax, pd.Excluded_High[i - 1]), lv.Excluded_Level);
    Line("END");
  }
  Line("X Silent 1");
  Line("X DefaultFont Times");
  if (observed) {
    Line("X Display Iobs, Icalc, Diff vs " + axis);
    Line("X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)");
    Line("(A,F8.2,A,F8.2)", "X SetAxis bottom ", it.Thmin, ", ", it.Thmax);
    Line("X Modify lsize(Iobs)=2");
    Line("(A,I7,A)", "X Modify offset(Diff)={0,", lv.Diff_Offset, "}");
  } else {
    Line("X Display Icalc vs " + axis);
  }
  Line("X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)");
  Line("X Modify mirror(left)=2, mirror(bottom)=2");
  Line("X Modify gfSize=12");
  for (std::int32_t i = 1; i <= excluded.Count(); ++i) {
    const std::string n = std::to_string(i);
    Line("X Append excl" + n + " vs Excrg" + n);
    Line("X Modify mode(excl" + n + ")=7, hbFill(excl" + n + ")=4");
    Line("X Modify rgb(excl" + n + ")=(6421,62320,64794)");
  }
  for (std::int32_t j = 1; j <= nph; ++j) {
    const std::string n = std::to_string(j);
    Line("X Append tik" + n + " vs Phase" + n);
    Line("X Modify mode(tik" + n + ")=1");
  }
  // Phase 1 stays at zero, so the offsets start with phase 2. They must use the same Step plus
  // Quarter as Igor_Levels: with 100 and 25, phase 3 moves by -250.
  for (std::int32_t j = 2; j <= nph; ++j)
    Line("(A,I6,A)", "X Modify offset(tik" + std::to_string(j) + ")={0,", Clamped(-(j - 1) * gq), "}");
  const std::string code = orvl::Trim_Text(model.JOB_CODE);
  std::string box;
  // Chi2 is given for observed data alone, as a calculated pattern has no fit to report. \Z09 and
  // \Z12 switch the font size around the date.
  if (observed)
    box = "Files: " + code + "\\rDate of fit: \\Z09 " + date + "/ " + time + "\\Z12\\r" + names + "\\rChi2 = " +
          orvl::Fortran_Write("(F7.2)", pd.Agreement.Chi2_All);
  else if (Randomises_Calculated_Patterns(model.RUN_ITEMS.Dum))
    box = "File:" + code + "\\rPattern calculation: \\Z09 " + date + "/ " + time +
          "\\Z12\\rRandomized with Poisson noise\\r" + names;
  else
    box = "File:" + code + "   \\rPattern calculation: \\Z09 " + date + "/ " + time + "\\Z12\\r" + names;
  Line("X TextBox /F=2/S=3/A=RT \"" + box + "\"");
  Line("X Label left \"\\Z14Intensity\"");
  Line(tof ? "X Label bottom \"\\Z14 TOF(in micro-seconds)\"" : "X Label bottom \"\\Z142-Theta (in degrees)\"");
  Line("X TileWindows/O=1/C");
  Line("X ShowInfo");
  Line("X | Title of data set: " + orvl::Trim_Text(Plot_Title(model)));
  Line("X | Date of run: " + date + " / " + time);
  Line("X Beep");
  Line("X Beep");
  Close_Output_Unit(messages, Igor_Unit);
}

}  // namespace ks
