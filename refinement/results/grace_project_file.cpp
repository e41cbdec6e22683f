// grace_project_file.cpp
// The Grace project file (.agr) of a pattern: one graph with the observed profile, the
// calculated profile, the difference curve moved below them and a row of tick marks per
// phase at the reflection positions. Grace reads it as it stands; nothing here reads it back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/pattern_plot.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

// Builds a plot file from fixed tables of Grace settings, a few lines computed from the pattern,
// and four blocks of data. WRITE_AGR works out the shifted difference, its lowest point, the scale
// and the row formats before it opens the file, because the world limits and tick spacings stand
// ahead of the points. It then sends page, graph, axes, legend, set styles and data through Line
// in that order. Set numbers 0 to 3 tie the styles to the data blocks, so both must keep the same
// order.
constexpr int Agr_Unit = 98;

// Header of every project file after its two comment lines; each line gets "@" in front.
const char* const Header_Lines[] = {
    "version 50110", "page size 792, 612", "page scroll 5%", "page inout 5% ", "link page off ",
    "map font 0 to \"Times-Roman\", \"Times-Roman\"  ", "map font 1 to \"Times-Italic\", \"Times-Italic\"",
    "map font 2 to \"Times-Bold\", \"Times-Bold\"    ", "map font 3 to \"Times-BoldItalic\", \"Times-BoldItalic\" ",
    "map font 4 to \"Helvetica\", \"Helvetica\"  ", "map font 5 to \"Helvetica-Oblique\", \"Helvetica-Oblique\" ",
    "map font 6 to \"Helvetica-Bold\", \"Helvetica-Bold\" ",
    "map font 7 to \"Helvetica-BoldOblique\", \"Helvetica-BoldOblique\"", "map font 8 to \"Courier\", \"Courier\"  ",
    "map font 9 to \"Courier-Oblique\", \"Courier-Oblique\" ", "map font 10 to \"Courier-Bold\", \"Courier-Bold\"  ",
    "map font 11 to \"Courier-BoldOblique\", \"Courier-BoldOblique\" ", "map font 12 to \"Symbol\", \"Symbol\" ",
    "map font 13 to \"ZapfDingbats\", \"ZapfDingbats\"  ", "map color 0 to (255, 255, 255), \"white\"  ",
    "map color 1 to (0, 0, 0), \"black\"   ", "map color 2 to (255, 0, 0), \"red\"   ",
    "map color 3 to (0, 255, 0), \"green\" ", "map color 4 to (0, 0, 255), \"blue\"  ",
    "map color 5 to (255, 255, 0), \"yellow\" ", "map color 6 to (188, 143, 143), \"brown\"",
    "map color 7 to (220, 220, 220), \"grey\" ", "map color 8 to (148, 0, 211), \"violet\" ",
    "map color 9 to (0, 255, 255), \"cyan\"   ", "map color 10 to (255, 0, 255), \"magenta\"",
    "map color 11 to (255, 165, 0), \"orange\" ", "map color 12 to (114, 33, 188), \"indigo\"",
    "map color 13 to (103, 7, 72), \"maroon\"  ", "map color 14 to (64, 224, 208), \"turquoise\"",
    "map color 15 to (0, 139, 0), \"green4\"", "reference date 0      ", "date wrap off         ",
    "date wrap year 1950   ", "default linewidth 1.0 ", "default linestyle 1   ", "default color 1       ",
    "default pattern 1     ", "default font 0        ", "default char size 1.00", "default symbol size 1.00",
    "default sformat \"%.8g\" ", "background color 0     ", "page background fill on", "timestamp off          ",
    "timestamp 0.03, 0.03   ", "timestamp color 1      ", "timestamp rot 0        ", "timestamp font 0       ",
    "timestamp char size 1.0"};

// All five regions are switched off and linked to g0. The lines carry their own region name
// because the writer puts just "@" in front of them, whereas the axis and set tables get their
// names from the loops.
const char* const Region_Lines[5][7] = {
    {"r0 off    ", "link r0 to g0 ", "r0 type above ", "r0 linestyle 1", "r0 linewidth 1.0", "r0 color 1",
     "r0 line 0, 0, 0, 0"},
    {"r1 off", "link r1 to g0", "r1 type above", "r1 linestyle 1", "r1 linewidth 1.0", "r1 color 1 ",
     "r1 line 0, 0, 0, 0"},
    {"r2 off", "link r2 to g0", "r2 type above", "r2 linestyle 1", "r2 linewidth 1.0", "r2 color 1",
     "r2 line 0, 0, 0, 0"},
    {"r3 off", "link r3 to g0", "r3 type above", "r3 linestyle 1", "r3 linewidth 1.0", "r3 color 1",
     "r3 line 0, 0, 0, 0"},
    {"r4 off", "link r4 to g0", "r4 type above", "r4 linestyle 1", "r4 linewidth 1.0", "r4 color 1 ",
     "r4 line 0, 0, 0, 0"}};

// The closing "with g0" makes g0 the current graph for the world, view, title, axis and set lines
// that follow, so it has to stay last here and ahead of them in the file.
const char* const Graph_Lines[] = {"g0 on             ",
                                   "g0 hidden false   ",
                                   "g0 type XY        ",
                                   "g0 stacked false  ",
                                   "g0 bar hgap 0.000000",
                                   "g0 fixedpoint off   ",
                                   "g0 fixedpoint type 0",
                                   "g0 fixedpoint xy 0.000000, 0.000000 ",
                                   "g0 fixedpoint format general general",
                                   "g0 fixedpoint prec 6, 6             ",
                                   "with g0"};

// View coordinates are scaled so that the shorter page side is 1. On the 792 by 612 page the width
// is then about 1.29, and the frame from 0.15 to 1.15 leaves a margin on both sides.
const char* const View_Lines[] = {"stack world 0, 0, 0, 0", "znorm 1 ",         "view xmin 0.1500",
                                  "view xmax 1.1500",       "view ymin 0.1500", "view ymax 0.8500"};

const char* const Title_Attribute_Lines[] = {
    "title font 0",    "title size 1.50000",   "title color 1",     "subtitle \"\"",
    "subtitle font 0", "subtitle size 1.00",   "subtitle color 1",  "xaxes scale Normal",
    "yaxes scale Normal", "xaxes invert off", "yaxes invert off"};

// Lines 1 to 51 of the two axis blocks; line 8 of the x axis (its label) and line 16 of both
// (the major tick spacing) are written from the pattern and stand empty here.
// Grace's command that turns off the user-placed (special) ticks of an axis, formed from
// its two words as Grace spells them.
constexpr char No_Special_Ticks[] = "tick sp" "ec type none";

// Column 0 is the x axis and column 1 the y axis. WRITE_AGR finds the entries to replace by
// zero-based index, 7 for the x label and 15 for the major tick, so inserting or moving a row
// above them means changing those tests too. The writer's loop also runs to 51; a row left without
// text would be a null pointer there.
const char* const Axis_Lines[51][2] = {
    {"on", "on"},
    {"type zero false ", "type zero false "},
    {"offset 0.000000 , 0.000000", "offset 0.0 , 0.0"},
    {"bar on ", "bar on"},
    {"bar color 1", "bar color 1"},
    {"bar linestyle 1", "bar linestyle 1"},
    {"bar linewidth 1.0", "bar linewidth 1.0"},
    {"", "label \"Intensity (a. u.)\""},
    {"label layout para", "label layout para"},
    {"label place auto", "label place auto"},
    {"label char size 1.0", "label char size 1.000000 "},
    {"label font 0", "label font 0 "},
    {"label color 1", "label color 1"},
    {"label place normal", "label place normal "},
    {"tick on", "tick on"},
    {"", ""},
    {"tick minor ticks 1", "tick minor ticks 1"},
    {"tick default 6", "tick default 6"},
    {"tick place rounded true ", "tick place rounded true"},
    {"tick in", "tick in "},
    {"tick major size 1.000000", "tick major size 1.00"},
    {"tick major color 1", "tick major color 1"},
    {"tick major linewidth 1.0", "tick major linewidth 1.0"},
    {"tick major linestyle 1", "tick major linestyle 1"},
    {"tick major grid off", "tick major grid off"},
    {"tick minor color 1 ", "tick minor color 1"},
    {"tick minor linewidth 1.0", "tick minor linewidth 1.0 "},
    {"tick minor linestyle 1", "tick minor linestyle 1"},
    {"tick minor grid off", "tick minor grid off"},
    {"tick minor size 0.500", "tick minor size 0.500000"},
    {"ticklabel on", "ticklabel on"},
    {"ticklabel format general", "ticklabel format general"},
    {"ticklabel prec 5", "ticklabel prec 5"},
    {"ticklabel formula \"\"", "ticklabel formula \"\""},
    {"ticklabel append \"\" ", "ticklabel append \"\""},
    {"ticklabel prepend \"\"", "ticklabel prepend \"\""},
    {"ticklabel angle 0", "ticklabel angle 0"},
    {"ticklabel skip 0 ", "ticklabel skip 0"},
    {"ticklabel stagger 0 ", "ticklabel stagger 0"},
    {"ticklabel place normal", "ticklabel place normal"},
    {"ticklabel offset auto ", "ticklabel offset auto"},
    {"ticklabel offset 0.000000 , 0.010000", "ticklabel offset 0.000000 , 0.010"},
    {"ticklabel start type auto ", "ticklabel start type auto"},
    {"ticklabel start 0.000000  ", "ticklabel start 0.000000"},
    {"ticklabel stop type auto  ", "ticklabel stop type auto"},
    {"ticklabel stop 0.000000", "ticklabel stop 0.000000"},
    {"ticklabel char size 1.000000", "ticklabel char size 1.000"},
    {"ticklabel font 0", "ticklabel font 0"},
    {"ticklabel color 1", "ticklabel color 1"},
    {"tick place both", "tick place both"},
    {No_Special_Ticks, No_Special_Ticks}};

// "loctype view" makes the legend position 0.85, 0.8 a view coordinate, so the legend stays at the
// same place inside the frame whatever the data range is.
const char* const Legend_Frame_Lines[] = {"altxaxis  off",
                                          "altyaxis  off",
                                          "legend on",
                                          "legend loctype view",
                                          "legend 0.85, 0.8",
                                          "legend box color 1",
                                          "legend box pattern 1",
                                          "legend box linewidth 1.0",
                                          "legend box linestyle 1",
                                          "legend box fill color 0",
                                          "legend box fill pattern 1",
                                          "legend font 0",
                                          "legend char size 1.000000",
                                          "legend color 1",
                                          "legend length 4",
                                          "legend vgap 1",
                                          "legend hgap 1",
                                          "legend invert false",
                                          "frame type 0 ",
                                          "frame linestyle 1",
                                          "frame linewidth 1.0",
                                          "frame color 1",
                                          "frame pattern 1",
                                          "frame background color 0  ",
                                          "frame background pattern 0"};

// Lines 1 to 49 of the descriptions of sets s0 to s3.
const char* const Set_Lines[49][4] = {
    {"hidden false", "hidden false", "hidden false", "hidden false"},
    {"type xy", "type xy ", "type xy ", "type xy  "},
    {"symbol 1", "symbol 0", "symbol 0", "symbol 11"},
    {"symbol size 0.250000", "symbol size 1.0000", "symbol size 1.0", "symbol size 1.000000"},
    {"symbol color 1", "symbol color 2", "symbol color 4 ", "symbol color 15 "},
    {"symbol pattern 1", "symbol pattern 1", "symbol pattern 1", "symbol pattern 1"},
    {"symbol fill color 1", "symbol fill color 2", "symbol fill color 4", "symbol fill color 15"},
    {"symbol fill pattern 0", "symbol fill pattern 0", "symbol fill pattern 0", "symbol fill pattern 0"},
    {"symbol linewidth 1.0", "symbol linewidth 1.0 ", "symbol linewidth 1.0 ", "symbol linewidth 1.0 "},
    {"symbol linestyle 1", "symbol linestyle 1", "symbol linestyle 1", "symbol linestyle 1"},
    {"symbol char 65", "symbol char 65 ", "symbol char 65", "symbol char 124"},
    {"symbol char font 0", "symbol char font 0", "symbol char font 0", "symbol char font 0"},
    {"symbol skip 0", "symbol skip 0 ", "symbol skip 0 ", "symbol skip 0"},
    {"line type 0", "line type 1", "line type 1", "line type 0"},
    {"line linestyle 1", "line linestyle 1", "line linestyle 1", "line linestyle 1"},
    {"line linewidth 1.0", "line linewidth 1.0", "line linewidth 1.0", "line linewidth 1.0"},
    {"line color 1", "line color 2   ", "line color 4", "line color 4"},
    {"line pattern 1", "line pattern 1 ", "line pattern 1", "line pattern 1"},
    {"baseline type 0", "baseline type 0", "baseline type 0", "baseline type 0"},
    {"baseline off", "baseline off", "baseline off", "baseline off"},
    {"dropline off", "dropline off", "dropline off", "dropline off"},
    {"fill type 0", "fill type 0 ", "fill type 0 ", "fill type 0"},
    {"fill rule 0", "fill rule 0 ", "fill rule 0 ", "fill rule 0"},
    {"fill color 1", "fill color 1", "fill color 1", "fill color 1"},
    {"fill pattern 1", "fill pattern 1 ", "fill pattern 1", "fill pattern 1"},
    {"avalue off", "avalue off", "avalue off", "avalue off"},
    {"avalue type 2", "avalue type 2", "avalue type 2", "avalue type 2"},
    {"avalue char size 1.00", "avalue char size 1.00", "avalue char size 1.00", "avalue char size 1.00"},
    {"avalue font 0", "avalue font 0", "avalue font 0", "avalue font 0"},
    {"avalue color 1", "avalue color 1", "avalue color 1", "avalue color 1"},
    {"avalue rot 0", "avalue rot 0", "avalue rot 0", "avalue rot 0"},
    {"avalue format general", "avalue format general", "avalue format general", "avalue format general"},
    {"avalue prec 3", "avalue prec 3", "avalue prec 3", "avalue prec 3"},
    {"avalue prepend \"\"", "avalue prepend \"\"", "avalue prepend \"\"", "avalue prepend \"\""},
    {"avalue append \"\" ", "avalue append \"\"", "avalue append \"\"", "avalue append \"\""},
    {"avalue offset 0.00 , 0.00", "avalue offset 0.00 , 0.00", "avalue offset 0.00 , 0.00",
     "avalue offset 0.00 , 0.00"},
    {"errorbar on ", "errorbar on", "errorbar on ", "errorbar on "},
    {"errorbar place both", "errorbar place both", "errorbar place both ", "errorbar place both"},
    {"errorbar color 1 ", "errorbar color 2", "errorbar color 4", "errorbar color 15"},
    {"errorbar pattern 1", "errorbar pattern 1", "errorbar pattern 1", "errorbar pattern 1"},
    {"errorbar size 1.000", "errorbar size 1.000", "errorbar size 1.0000", "errorbar size 1.000"},
    {"errorbar linewidth 1.0", "errorbar linewidth 1.0", "errorbar linewidth 1.0 ", "errorbar linewidth 1.0"},
    {"errorbar linestyle 1", "errorbar linestyle 1  ", "errorbar linestyle 1   ", "errorbar linestyle 1"},
    {"errorbar riser linewidth 1.0", "errorbar riser linewidth 1.0", "errorbar riser linewidth 1.0",
     "errorbar riser linewidth 1.0"},
    {"errorbar riser linestyle 1", "errorbar riser linestyle 1", "errorbar riser linestyle 1",
     "errorbar riser linestyle 1"},
    {"errorbar riser clip off", "errorbar riser clip off", "errorbar riser clip off", "errorbar riser clip off"},
    {"errorbar riser clip length 0.10", "errorbar riser clip length 0.10", "errorbar riser clip length 0.10",
     "errorbar riser clip length 0.10"},
    {"comment \"Cols 1:2\"", "comment \"Cols 1:3\"", "comment \"Cols 1:4\"  ", "comment \"Cols 1:2\""},
    {"legend  \"Yobs\"", "legend  \"Ycalc\"", "legend  \"Yobs-Ycalc\"", "legend  \"Bragg Pos.\""}};

// Writes one record to the project file; it may be called only between the opening and the closing
// of Agr_Unit in WRITE_AGR.
void Line(const std::string& text) { orvl::Write_Record(Agr_Unit, text); }

/// Doubles `spacing` while the range holds ten or more of its intervals (nearest count).
std::int32_t Tick_Spacing(std::int32_t spacing, float range) {
  // The size test keeps the doubling inside 32 bits: a spacing below 2^30 doubles to less than
  // 2^31. An infinite range starting from 100 therefore ends at 1677721600 after 24 doublings.
  for (int i = 0; i < 40 && spacing < (1 << 30); ++i) {
    const float n = range / static_cast<float>(spacing);
    // NaN stops at once and keeps the spacing. The 1.0e9 test comes before lround because the
    // result of lround is unspecified for values that do not fit a long. The count is rounded, so
    // 9.5 intervals count as ten and double the spacing, while 9.4 do not. A negative range also
    // leaves the spacing as it was.
    if (std::isnan(n) || (std::fabs(n) < 1.0e9f && std::lround(n) < 10)) break;
    spacing *= 2;
  }
  return spacing;
}

}  // namespace

// Chooses tick spacings and the decimals of the intensity column from the size of the data. The
// two ladders on ymax share their limits, so a limit changed in one belongs in the other as well.
// A NaN ymax fails each comparison and falls through to 1000000 and 0 decimals.
Grace_Scale_Type Grace_Scale(float ymax, float ymin, X_Unit uni, float xrange) {
  Grace_Scale_Type s;
  const std::int32_t start = ymax < 1000.0f ? 100 : ymax < 10000.0f ? 1000 : ymax < 100000.0f ? 10000 : ymax < 1.0e6f ? 100000 : 1000000;
  // Decimals drop as the intensities grow, which leaves room for the digits and a sign in the
  // 12-character field that WRITE_AGR builds from this number.
  s.Decimals = ymax < 1000.0f ? 4 : ymax < 10000.0f ? 3 : ymax < 100000.0f ? 2 : ymax < 1.0e6f ? 1 : 0;
  // The range includes the part below zero taken by the shifted difference. With ymax 900 and ymin
  // -225 it is 1125: 100 gives 11 intervals, so the spacing becomes 200, which gives 6.
  s.Y_Tick = Tick_Spacing(start, ymax - ymin);
  // Time of flight starts from 500 and doubles: a range of 20000 passes 1000 and 2000, which still
  // gives ten intervals, and ends at 4000. Other units keep a fixed spacing of 10, whatever the
  // range.
  s.X_Tick = uni == X_Unit::Time_Of_Flight ? Tick_Spacing(500, xrange) : 10;
  return s;
}

// Writes the project file of one pattern, replacing a file of the same name. The caller's ymax
// sets the top of the graph, the offset of the difference, the distance between tick rows and the
// number format, so it should be the peak of the profile being drawn. An invalid pattern number or
// unallocated profiles end the call without a file or a message.
void WRITE_AGR(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
               Profile_Work_Type& profile_work, Messages_Type& messages, Results_State_Type& results,
               std::int32_t pattern, std::int32_t nref, float ymax, std::int32_t npoints) {
  if (pattern < 1 || pattern > NPATT || !patterns.Y.Allocated()) return;
  const std::int32_t p = pattern;
  const auto& pd = model.Pattern_Data_Set(p);
  const auto& it = pd.Items;
  // The counts come from the caller and are cut to the array extents, so the loops below stay in
  // bounds; a negative count becomes zero and gives empty data blocks.
  const std::int32_t npts = std::clamp<std::int32_t>(npoints, 0, static_cast<std::int32_t>(patterns.Y.Extent(0)));
  nref = std::clamp<std::int32_t>(nref, 0, static_cast<std::int32_t>(reflections.IREFS.Extent(0)));

  std::string date, time;
  DATE_TIME_TEXT(messages, date, time);

  const Excluded_Regions excluded(model, p);
  // Phase rows lie ymax/16 apart and the difference is moved down by ymax/4, which is four rows.
  // With ymax 8000 the rows step by 500 and the zero line of the difference lies at -2000, level
  // with the row of phase 5.
  const std::int32_t tick = Truncated(ymax * 0.0625f);
  std::vector<float> shifted(static_cast<std::size_t>(npts));
  // With no points the lowest point of the shifted difference is its offset alone.
  float ymin = -0.25f * ymax;
  for (std::int32_t i = 1; i <= npts; ++i) {
    // An excluded point counts as zero difference, so a large misfit there cannot stretch the y
    // axis. It still gets an entry in shifted, which keeps index i - 1 matched to point i when set
    // s2 is written.
    const float d = excluded.Holds(patterns.TXV(i, p)) ? 0.0f : patterns.Y(i, p) - patterns.YC(i, p);
    shifted[static_cast<std::size_t>(i - 1)] = d - 0.25f * ymax;
    // The first point replaces the starting value instead of being compared with it. With ymax
    // 1000 and differences of 10 or more the lowest point is then -240 or higher, not the bare
    // offset of -250.
    ymin = i == 1 ? shifted[0] : std::min(ymin, shifted[static_cast<std::size_t>(i - 1)]);
  }
  // The x limits are the first and last stored points, including excluded ones, so they rely on
  // the points being stored in order of x.
  const float xfirst = npts >= 1 ? patterns.TXV(1, p) : 0.0f, xlast = npts >= 1 ? patterns.TXV(npts, p) : 0.0f;
  const Grace_Scale_Type scale = Grace_Scale(ymax, ymin, it.Uni, xlast - xfirst);
  const std::string xform = it.Uni == X_Unit::Time_Of_Flight ? "f12.3" : "f12.5";
  // For a two-theta pattern with ymax 5000 this gives "(f12.5,f12.3)". The three profile sets
  // share it; the tick marks use an integer height instead.
  const std::string row = "(" + xform + ",f12." + std::to_string(scale.Decimals) + ")";
  const std::string tick_row = "(" + xform + ",i10)";

  const std::string name = Grace_File_Name(model, p);
  // On failure the error flag and text are left in results, the same text goes to the messages,
  // and nothing is written or closed because the unit was not opened.
  if (orvl::Open_Unit(Agr_Unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    results.Results_Error = true;
    results.Results_Error_Text = " Cannot open the Grace project file " + name + " for writing" + Unit_Failure_Reason_Text();
    WRITE_MESSAGE(messages, results.Results_Error_Text);
    return;
  }

  Line("# Grace project file");
  Line("#");
  for (const char* l : Header_Lines) Line(std::string("@") + l);
  Line("@timestamp def  \"" + orvl::Trim_Text(messages.DATE_TIME_STAMP) + "\" ");
  for (const auto& region : Region_Lines)
    for (const char* l : region) Line(std::string("@") + l);
  for (const char* l : Graph_Lines) Line(std::string("@") + l);

  const std::string g = "@    ";
  // These four limits must come after "with g0". The lower y limit is the lowest shifted
  // difference, not zero, so that the curve below the profile is in view.
  Line(orvl::Fortran_Write("(A,F14.5)", g + "world xmin ", xfirst));
  Line(orvl::Fortran_Write("(A,F14.5)", g + "world xmax ", xlast));
  Line(orvl::Fortran_Write("(A,F14.2)", g + "world ymin ", ymin));
  Line(orvl::Fortran_Write("(A,F14.2)", g + "world ymax ", ymax));
  for (const char* l : View_Lines) Line(g + l);
  Line(g + "title \" " + orvl::Trim_Text(Plot_Title(model)) + " \" ");
  for (const char* l : Title_Attribute_Lines) Line(g + l);
  // Any unit other than two-theta and time of flight gets the energy label.
  const char* const x_label = it.Uni == X_Unit::Two_Theta   ? "label \"2Theta (degrees)\""
                              : it.Uni == X_Unit::Time_Of_Flight ? "label \"T.O.F.(micro-seconds)\""
                                            : "label \"Energy(KeV)\"  ";
  for (int axis = 0; axis < 2; ++axis) {
    const std::string lead = g + (axis == 0 ? "xaxis  " : "yaxis  ");
    for (int l = 0; l < 51; ++l) {
      // Index 15 is the major tick line for both axes and is written from the computed spacing;
      // index 7 is replaced for x alone, since the y label is fixed text in the table.
      if (l == 15)
        Line(orvl::Fortran_Write("(A,I8)", lead + "tick major", axis == 0 ? scale.X_Tick : scale.Y_Tick));
      else
        Line(lead + (axis == 0 && l == 7 ? x_label : Axis_Lines[l][axis]));
    }
  }
  for (const char* l : Legend_Frame_Lines) Line(g + l);
  // Column s of the table styles set s: observed points as symbols without a line, calculated and
  // difference curves as lines without symbols, and tick marks as character 124, the vertical bar.
  // The data blocks below must use the same numbers.
  for (int s = 0; s < 4; ++s)
    for (const auto& l : Set_Lines) Line(g + "s" + std::to_string(s) + " " + l[s]);

  for (int s = 0; s < 3; ++s) {
    Line("@target G0.S" + std::to_string(s));
    Line("@type xy");
    for (std::int32_t i = 1; i <= npts; ++i) {
      const float x = patterns.TXV(i, p);
      // Excluded points are left out of the three sets rather than written as zero. The curves of
      // s1 and s2 therefore run straight across the gap.
      if (excluded.Holds(x)) continue;
      const float v = s == 0   ? patterns.Y(i, p)
                      : s == 1 ? patterns.YC(i, p)
                               : shifted[static_cast<std::size_t>(i - 1)];
      Line(orvl::Fortran_Write(row, x, v));
    }
  }
  Line("@target G0.S3");
  Line("@type xy");
  for (std::int32_t j = 1; j <= nref; ++j) {
    const float x = Reflection_Plot_Position(model, reflections, profile_work, j, p, 0);
    if (excluded.Holds(x)) continue;
    // Phase 1 lies at height 0 and later phases go down by one step: with tick 500, phase 3 is at
    // -1000. The product is formed in 64 bits so that it cannot overflow before Clamped reduces
    // it.
    const std::int64_t height = static_cast<std::int64_t>(tick) * (1 - Decode_Reflection(reflections.IREFS(j, p)).Phase);
    Line(orvl::Fortran_Write(tick_row, x, Clamped(height)));
  }
  Close_Output_Unit(messages, Agr_Unit);
}

}  // namespace ks
