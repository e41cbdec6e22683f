// profile_file.cpp
// The pattern files of the run's end: the writer that each pattern's Prf selects, and the
// profile file .prf read back by the plotting program.
#include "refinement/results/profile_file.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/results/pattern_plot.hpp"

namespace ks {

namespace {

// Chooses and runs the pattern writers at the end of a run, and writes the standard profile file.
// WRITE_PATTERN_FILES reads the pattern's Prf and either calls a writer that opens its own files
// or opens the .prf unit, lets one writer fill it and closes it again. WRITE_PRF and the record
// helpers write to that unit without opening it, so they must run between those two steps.
// WRITE_PRF derives one scale from the largest intensity and uses it for the point columns and the
// tick levels. The title, count and vector helpers also serve the basic layout, and so their
// records must keep suiting both.
constexpr int Prf_Unit = 17;
constexpr const char* Tab = "\t";
// Degrees in a radian; angles are divided by it before cos and sin.
constexpr float Deg = 57.2958f;

/// Scaling of the intensity columns: factor s, scaled maximum m, decimals D, tick step u.
struct Scale_Type {
  // S multiplies the intensities, M is the largest intensity after scaling, D the decimals of an
  // F8 field and U the distance between the tick rows of successive phases.
  float S = 1.0f, M = 0.0f;
  std::int32_t D = 4, U = 0;
};

// An intensity below 1000000 keeps the factor 1; a larger one is divided by ten until it is below
// that. For ymax 8000 the result is S = 1, M = 8000, D = 2 and U = 500.
Scale_Type Scale_Of(float ymax) {
  Scale_Type r;
  r.M = ymax;
  // Bounded so that an infinite maximum cannot keep the loop going.
  for (int i = 0; i < 60 && r.M >= 1.0e6f; ++i) {
    r.S *= 0.1f;
    // Computed from ymax again instead of from the last M, so M stays the exact product of ymax
    // and the factor applied to the points.
    r.M = ymax * r.S;
  }
  // Each choice gives the maximum at most seven characters, as in 99.9999 or 9999.99, and leaves
  // one of the eight columns for a minus sign.
  r.D = r.M < 100.0f ? 4 : r.M < 1000.0f ? 3 : r.M < 10000.0f ? 2 : r.M < 100000.0f ? 1 : 0;
  const float u = r.M * 0.0625f;
  // The cast is made only for a value that fits; a not-a-number value fails the comparison as well
  // and gives a step of 0.
  r.U = std::fabs(u) < 2.0e9f ? static_cast<std::int32_t>(u) : 0;
  return r;
}

// For d = 2 this gives (f12.4,4(a,f8.2)): the abscissa, then four intensities, each with a tab
// before it.
std::string Point_Layout(std::int32_t d) { return "(f12.4,4(a,f8." + std::to_string(d) + "))"; }
std::string Combined_Layout(std::int32_t d) {
  return "(f12.4,4(a,f8." + std::to_string(d) + "),a,f12.4,a,i8,a,3i3,a,2i3)";
}

// Holds the upper end only; with no phases, the loops that run from 1 to this count do nothing.
std::int32_t Phases(Model_Type& model) { return std::min(model.NPHASE, NPHT); }

bool Superspace(Model_Type& model, std::int32_t k) { return model.Phase_Data_Set(k).Items.Superspace == 1; }

// Held within 0 and N_EQ because the result serves both as a written count and as the loop limit
// over the stored vectors.
std::int32_t Vectors_Of(Model_Type& model, std::int32_t k) {
  return std::clamp(model.Phase_Data_Set(k).Items.Nvk, 0, N_EQ);
}

float Global(Model_Type& model, std::int32_t slot, std::int32_t p) { return model.GLOBAL_PARAMS(slot, p).Value; }

/// Position of reflection j as the plot shows it: with the zero and displacement terms.
float Reflection_Position(Model_Type& model, const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                          std::int32_t j, std::int32_t p, std::int32_t q) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  const float pos = reflections.REFS(j, Refl_Col::Position, p), dsp = reflections.REFS(j, Refl_Col::D_Spacing, p);
  // Constant wavelength: the pattern's zero and displacement terms are added to those of phase q.
  // A q outside 1 to NPHT adds no phase terms, and its parameters are not read.
  if (it.Uni == X_Unit::Two_Theta) {
    const float c = model.NEUTRON_LIKE(p) ? std::cos(pos / Deg) : std::cos(pos / 2.0f / Deg);
    const auto ph = [&](std::int32_t slot) {
      return q >= 1 && q <= NPHT ? model.PHASE_PARAMS(q, slot, p).Value : 0.0f;
    };
    return pos + (Global(model, Global_Slot::Zero, p) + ph(Phase_Slot::Zero_ph)) +
           (Global(model, Global_Slot::SyCos, p) + ph(Phase_Slot::SyCos_ph)) * c +
           (Global(model, Global_Slot::SySin, p) + ph(Phase_Slot::SySin_ph)) * std::sin(pos / Deg);
  }
  // The crossover peak shape takes the stored position as it is. For other shapes both zeros and a
  // term in the square of the d spacing are added: Dtt2_Total = -2 and d = 1.5 give -4.5.
  if (it.Uni == X_Unit::Time_Of_Flight)
    return it.Npr == Peak_Shape::Back_To_Back_Crossover
               ? pos
               : pos + Global(model, Global_Slot::Zero, p) + profile_work.RESOLUTION_DATA(p).Zero_i +
                     it.Dtt2_Total * dsp * dsp;
  // The correction is divided by the square of the d spacing; a spacing of 0 drops the term
  // instead of dividing by zero.
  if (it.Uni == X_Unit::Energy) return pos + Global(model, Global_Slot::Zero, p) + (dsp != 0.0f ? it.Dtt2_Total / (dsp * dsp) : 0.0f);
  return pos;
}

// npts is the count already held within the arrays, so the number in this record agrees with the
// point lines that follow.
void Parameter_Line(Model_Type& model, const Profile_Work_Type& profile_work, std::int32_t p, std::int32_t npts) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  const auto c = Conversion_Values(model, profile_work, p);
  orvl::Unit_Write(Prf_Unit, "(I3," + orvl::Apart_Integer_Descriptor(npts, 7) + ",5F12.5,I5)", model.NPHASE, npts, it.Lambda1, it.Lambda2, c[0], c[1], c[2],
                   Code_Number(it.Uni));
}

}  // namespace

// Two-theta patterns give the three global parameters as they are. For other units the
// instrument's Zero_i is added to the zero, and the two coefficients are replaced by the pattern's
// totals.
std::array<float, 3> Conversion_Values(Model_Type& model, const Profile_Work_Type& profile_work, std::int32_t p) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  std::array<float, 3> c{Global(model, Global_Slot::Zero, p), Global(model, Global_Slot::Dtt1, p),
                         Global(model, Global_Slot::Dtt2, p)};
  if (it.Uni != X_Unit::Two_Theta) {
    c[0] += profile_work.RESOLUTION_DATA(p).Zero_i;
    c[1] = it.Dtt1_Total;
    c[2] = it.Dtt2_Total;
  }
  return c;
}

// A record holds the reflection counts of its phases, then their vector counts, and at the end the
// number of excluded regions if asked for. Above eight phases it is split: ten phases with
// with_nex give a record of 8 + 8 numbers and one of 2 + 2 + 1.
void Write_Count_Lines(Model_Type& model, const Reflections_Type& reflections, std::int32_t p, bool combined, bool with_nex) {
  const std::string w = combined ? "I5" : "I6";
  const std::int32_t nph = Phases(model);
  const auto write = [&](std::int32_t from, std::int32_t to, bool nex) {
    std::vector<std::int32_t> v;
    for (std::int32_t k = from; k <= to; ++k) v.push_back(reflections.NREF(k, p));
    for (std::int32_t k = from; k <= to; ++k) v.push_back(Vectors_Of(model, k));
    if (nex) v.push_back(model.Pattern_Data_Set(p).Items.Nex);
    // The repeat count is at least 1, since an empty list would otherwise build a descriptor with
    // a repeat of zero.
    orvl::Unit_Write(Prf_Unit, "(" + std::to_string(std::max<std::size_t>(v.size(), 1)) + w + ")", v);
  };
  if (nph <= 8) {
    write(1, nph, with_nex);
  } else {
    write(1, 8, false);
    write(9, nph, with_nex);
  }
}

// The lines run phase by phase with nothing that names the phase, so a reader needs the vector
// counts of Write_Count_Lines to assign them.
void Write_Vector_Lines(Model_Type& model, bool combined) {
  for (std::int32_t k = 1; k <= Phases(model); ++k)
    for (std::int32_t m = 1; m <= Vectors_Of(model, k); ++m) {
      const float a = model.KVEC_PARAMS(k, m, 1).Value, b = model.KVEC_PARAMS(k, m, 2).Value,
                  c = model.KVEC_PARAMS(k, m, 3).Value;
      if (combined)
        orvl::Unit_Write(Prf_Unit, "(3F10.5)", a, b, c);
      else
        orvl::Unit_Write(Prf_Unit, "(3F10.5,A)", a, b, c, m == 1 && Superspace(model, k) ? "   superspace" : "   ");
    }
}

namespace {

void Column_Titles(X_Unit uni, bool combined, bool superspace) {
  const char* first = uni == X_Unit::Two_Theta ? " 2Theta" : uni == X_Unit::Time_Of_Flight ? " T.O.F." : uni == X_Unit::Energy ? " Energy" : nullptr;
  // A unit without a title of its own gets no title record at all.
  if (!first) return;
  std::vector<std::string> labels{first, "Yobs", "Ycal", "Yobs-Ycal", "Backg"};
  if (combined)
    labels.insert(labels.end(), {"Bragg", "Posr", "(hkl)", "K"});
  else if (superspace)
    labels.insert(labels.end(), {"Posr", "(hkl...)", "Mag", "K"});
  else
    labels.insert(labels.end(), {"Posr", "(hkl)", "K"});
  std::string line;
  // The tab goes before each label but the first, so the line does not end in a tab.
  for (std::size_t i = 0; i < labels.size(); ++i) line += (i ? Tab : "") + labels[i];
  orvl::Write_Record(Prf_Unit, line);
}

struct Point_Values {
  float X, Yobs, Ycal, Diff, Backg;
};

// The difference is set to zero in an excluded region before it is lowered by a quarter of the
// scaled maximum, so such points lie on the shifted base line. With a maximum of 8000, 1200
// observed and 1000 calculated give 200 - 2000 = -1800, and an excluded point gives -2000. The
// background is lowered by a quarter of the scaled bmin.
Point_Values Point_Row(Model_Type& model, Patterns_Type& patterns, std::int32_t i, std::int32_t p, const Scale_Type& sc, float bmin) {
  const auto& pd = model.Pattern_Data_Set(p);
  const float x = patterns.TXV(i, p);
  float diff = (patterns.Y(i, p) - patterns.YC(i, p)) * sc.S;
  for (std::int32_t r = 0; r < std::min(pd.Items.Nex, IEXCL); ++r)
    if (pd.Excluded_Low[r] <= x && x <= pd.Excluded_High[r]) diff = 0.0f;
  return {x, patterns.Y(i, p) * sc.S, patterns.YC(i, p) * sc.S, diff - sc.M / 4.0f,
          POINT_BACKGROUND(model, patterns, i, p) * sc.S - bmin * sc.S / 4.0f};
}

}  // namespace

// Gives writers outside this unnamed namespace the same position rule, so that their reflection
// marks agree with those of the .prf file.
float Reflection_Plot_Position(Model_Type& model, const Reflections_Type& reflections,
                               const Profile_Work_Type& profile_work, std::int32_t j, std::int32_t p,
                               std::int32_t phase) {
  return Reflection_Position(model, reflections, profile_work, j, p, phase);
}

void Write_Profile_Title(Model_Type& model, std::int32_t unit) {
  std::string title = orvl::Pad_Text(model.RUN_ITEMS.Title, 150);
  if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
  // Phase 1 is read only if there is a phase; otherwise a default cell and a blank symbol keep the
  // record's form. The temperature comes from pattern 1, whichever pattern is being written.
  const auto& cell = model.NPHASE >= 1 ? model.Phase_Data_Set(1).Cell : orvl::Cell_Type{};
  const std::string sg =
      model.NPHASE >= 1 ? orvl::Pad_Text(model.Phase_Data_Set(1).Space_Group_Symbol, 20) : std::string(20, ' ');
  const std::string cell_text = orvl::Fortran_Write(
      "(A,3F10.5,3F10.4,A,F8.2)", "  CELL: ", cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2], cell.Cell_Ang[0],
      cell.Cell_Ang[1], cell.Cell_Ang[2], "   SPGR: " + sg + "   TEMP:  ", model.Pattern_Data_Set(1).Items.TSAMP);
  orvl::Write_Record(unit, orvl::Trim_Text(title) + "  " + orvl::Trim_Text(orvl::Pad_Text(cell_text, 200)));
}

void WRITE_PRF(Model_Type& model, Patterns_Type& patterns, const Reflections_Type& reflections,
               const Profile_Work_Type& profile_work, const Superspace_State_Type& superspace_record,
               std::int32_t pattern, std::int32_t nref, std::int32_t nkv, float bmin, float ymax) {
  if (pattern < 1 || pattern > NPATT || !patterns.Y.Allocated()) return;
  const std::int32_t p = pattern;
  // Not const, because the layout code may be changed below.
  auto& it = model.Pattern_Data_Set(p).Items;
  const std::int32_t npts = std::clamp<std::int32_t>(it.NPTS, 0, static_cast<std::int32_t>(patterns.Y.Extent(0)));
  nref = std::clamp<std::int32_t>(nref, 0, static_cast<std::int32_t>(reflections.IREFS.Extent(0)));
  const Scale_Type sc = Scale_Of(ymax);
  std::int32_t total = 0;
  for (std::int32_t k = 1; k <= NPHT; ++k) total += reflections.NREF(k, p);
  // The combined layout puts reflection i on the line of point i, so it needs at least as many
  // points as reflections. With 5000 reflections and 3000 points the pattern falls back to the
  // separate list. The change is stored in the model, so later readers of Prf see the new code.
  if (it.Prf == Profile_File::Standard_Abscissae && total > npts) it.Prf = Profile_File::Standard;
  if (!Is_Standard_Profile_File(it.Prf)) return;
  const bool combined = it.Prf == Profile_File::Standard_Abscissae;
  bool superspace = false;
  for (std::int32_t k = 1; k <= Phases(model); ++k) superspace = superspace || Superspace(model, k);

  Write_Profile_Title(model, Prf_Unit);
  Parameter_Line(model, profile_work, p, npts);
  Write_Count_Lines(model, reflections, p, combined, true);
  if (nkv != 0) Write_Vector_Lines(model, combined);
  const auto& pd = model.Pattern_Data_Set(p);
  for (std::int32_t r = 0; r < std::min(it.Nex, IEXCL); ++r)
    orvl::Unit_Write(Prf_Unit, "(2F14.5)", pd.Excluded_Low[r], pd.Excluded_High[r]);
  Column_Titles(it.Uni, combined, superspace && !combined);

  const std::string point = Point_Layout(sc.D);
  // With 3000 points and 200 reflections, 200 lines carry both and the other 2800 carry the point
  // alone. The separate layout has no shared lines.
  const std::int32_t rows = combined ? std::min(npts, nref) : 0;
  for (std::int32_t i = 1; i <= rows; ++i) {
    const Point_Values v = Point_Row(model, patterns, i, p, sc, bmin);
    const Reflection_Code_Type r = Decode_Reflection(reflections.IREFS(i, p));
    // Phase 1 has its ticks at 0 and each further phase lies U lower: with U = 500, phase 3 is at
    // -1000.
    orvl::Unit_Write(Prf_Unit, Combined_Layout(sc.D), v.X, Tab, v.Yobs, Tab, v.Ycal, Tab, v.Diff, Tab, v.Backg, Tab,
                     Reflection_Position(model, reflections, profile_work, i, p, r.Phase), Tab, -sc.U * (r.Phase - 1), "\t(", r.H, r.K, r.L, ")\t",
                     reflections.IHKL(i, p), r.Code);
  }
  for (std::int32_t i = rows + 1; i <= npts; ++i) {
    const Point_Values v = Point_Row(model, patterns, i, p, sc, bmin);
    orvl::Unit_Write(Prf_Unit, point, v.X, Tab, v.Yobs, Tab, v.Ycal, Tab, v.Diff, Tab, v.Backg);
  }
  // The combined layout has already written its reflections beside the points.
  if (combined) return;
  const std::string blank(8, ' ');
  for (std::int32_t j = 1; j <= nref; ++j) {
    const Reflection_Code_Type r = Decode_Reflection(reflections.IREFS(j, p));
    // The range test must come first, as the decoded phase number is used as an index into the
    // phase data.
    if (r.Phase >= 1 && r.Phase <= NPHT && Superspace(model, r.Phase)) {
      // The indices h, k, l, m1 .. md of the reflection's record and its magnetic code.
      const SREFLECT_TYPE* rec = superspace_record.Record(r.Phase, p, reflections.IHKL(j, p));
      const std::size_t n = rec ? rec->Indices.size() : 0;
      // A missing record counts as having no indices. Only four to six indices are accepted, and
      // any other reflection of a superspace phase gets no line.
      if (n < 4 || n > 6) continue;
      orvl::Unit_Write(Prf_Unit, "(f12.4,i10,a," + std::to_string(n) + "i4,a,2i4,a,i3)",
                       Reflection_Position(model, reflections, profile_work, j, p, r.Phase), -sc.U * (r.Phase - 1), "(", rec->Indices, ")",
                       rec->Scatter_Kind, r.Code, " :", r.Phase);
      continue;
    }
    // The position stands in the abscissa column and blanks fill the four intensity columns, so
    // the tick level falls under Posr.
    orvl::Unit_Write(Prf_Unit, "(F12.4,9A,I8,A,3I3,A,2I3)", Reflection_Position(model, reflections, profile_work, j, p, r.Phase), Tab, blank, Tab,
                     blank, Tab, blank, Tab, blank, Tab, -sc.U * (r.Phase - 1), "\t(", r.H, r.K, r.L, ")\t",
                     reflections.IHKL(j, p), r.Code);
  }
}

void WRITE_PATTERN_FILES(Run_Type& run, std::int32_t pattern, std::int32_t nkv, std::int32_t nref, float bmin,
                         float ymax) {
  if (run.Model.RUN_ITEMS.Cry != Run_Job::Profile || pattern < 1 || pattern > NPATT) return;
  const std::int32_t p = pattern;
  // A reference, so a layout code changed by WRITE_PRF is the one seen by the test after the
  // switch.
  const auto& it = run.Model.Pattern_Data_Set(p).Items;
  const Output_Place_Type at{run.Model, run.Main, run.Messages, p};
  // A run of a "seq" series writes its calculated pattern again here, on the scale of its
  // profile files.
  if (run.Messages.SEQ_MODE == 1) WRITE_CALC_XY(run.Model, run.Patterns, run.Messages, run.Results, run.Main, p, ymax);
  if (Output_Asked(Run_File_Code::Profile, at)) {
    // The layouts of their own write their files; the others (and codes without a layout)
    // open the .prf file, write the layout of 1, 2 or 3 in it and close it.
    const auto prf_file = [&](auto write) {
      // The unit is closed before the opener runs, so that a connection found afterwards comes
      // from this opening and not from an earlier file.
      Close_Output_Unit(run.Messages, Prf_Unit);
      (void)Open_Output(Run_File_Code::Profile, at, run.Read, run.Main);
      if (!orvl::Unit_Is_Connected(Prf_Unit)) return;  // the opener has set its error
      write();
      Close_Output_Unit(run.Messages, Prf_Unit);
    };
    // The layouts 4, 5 and 6 and the Grace file are called directly, while the basic, Igor and
    // standard ones are run inside prf_file.
    switch (it.Prf) {
      case Profile_File::Format_4: WRITE_PL_FORMAT4(run, p, nref, bmin, ymax); break;
      case Profile_File::Format_5: WRITE_PL_FORMAT5(run, p, nref, bmin, ymax); break;
      case Profile_File::Format_6: WRITE_PL_FORMAT6(run, p, nref, bmin, ymax); break;
      case Profile_File::Grace: WRITE_AGR(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Results, p, nref, ymax, it.NPTS); break;
      case Profile_File::Basic:
        prf_file([&] {
          WRITE_PRF_BASIC(run.Model, run.Patterns, run.Reflections, run.Profile_Work, p, nkv, nref,
                          Global(run.Model, Global_Slot::Zero, p), ymax);
        });
        break;
      case Profile_File::Igor: prf_file([&] { WRITE_IGOR(run.Model, run.Patterns, run.Reflections, run.Messages, p, nref, run.Model.NPHASE, it.NPTS); }); break;
      case Profile_File::Standard:
      case Profile_File::Standard_Abscissae:
        prf_file([&] {
          WRITE_PRF(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Superspace, p, nref, nkv, bmin,
                    ymax);
        });
        break;
      case Profile_File::None: break;
    }
    // A code without a layout still opens and closes the .prf file, but no record is written in
    // it.
    if (!Is_Known_Profile_File(it.Prf)) prf_file([] {});
  }
  // Stands outside the test for the profile output, so the listing can be printed without a
  // profile file.
  if (it.Ipr == Intensity_Output::Listing) WRITE_PATTERN_BLOCKS(run.Model, run.Patterns, p);
}

}  // namespace ks
