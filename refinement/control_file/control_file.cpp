// control_file.cpp
// The driver of the control-file reader: title, comments, layout, job and output-flag
// lines, weighting, data and resolution files, cycle and range lines, then the pattern and
// phase blocks, the symmetry constraints and the plot range.
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/control_file_head.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "library/tables/spacegroup_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/control_file/pattern_blocks.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/resolution_file.hpp"

namespace ks {

namespace {

using namespace pcr;

// Returns a reference into the model, so an assignment through it changes the stored pattern. k
// counts from 1, as in the loops below; vectors and arrays sized by pattern are indexed with k -
// 1.
Pattern_Items_Type& Pat(Model_Type& model, std::int32_t k) { return model.Pattern_Data_Set(k).Items; }

/// Reads numbers list-directed from `text`; false when fewer than asked for could be read.
template <class T>
bool Read_List(std::string_view text, std::vector<T>& values) {
  // The size of the vector sets how many numbers are asked for, so callers size it first. After a
  // false result some elements may already be overwritten, which is why Read_Multi_Layout refills
  // the whole vector.
  auto t = orvl::Fortran_Targets(values);
  return orvl::List_Read_Targets(text, t) == orvl::Iostat_OK;
}

// Columns count from 1 and `to` is included: from 6 to 15 gives ten characters starting at index
// 5. A line that ends before `from` gives an empty text, and one that ends before `to` gives what
// there is.
std::string Columns(const std::string& line, std::size_t from, std::size_t to = std::string::npos) {
  if (line.size() < from) return {};
  return line.substr(from - 1, to == std::string::npos ? std::string::npos : to - from + 1);
}

/// Splits a data-file text at its first "." into name and extension (6 characters).
void Split_Name(const std::string& text, std::string& name, std::string& ext) {
  const std::string t = orvl::Strip_Text(text);
  const auto dot = t.find('.');
  if (dot == std::string::npos) {
    name = t;
    ext.clear();
  } else {
    name = t.substr(0, dot);
    // The dot stays with the extension and counts among the six characters, so name and extension
    // can be joined again as they stand: "yy.dat" gives "yy" and ".dat".
    ext = t.substr(dot, 6);
  }
}

/// Steps 2 and 3: the title and the leading comments. False when the title is missing, or the
/// debug listing its "print_pcr" asks for cannot be made.
bool Read_Title_And_Comments(Model_Type& model, Read_State_Type& read, std::string& layout_line) {
  std::string line;
  if (!Read_Whole_Line(read, line, false)) {
    Set_Read_Error(read, -2, "  Error reading the *.PCR at the first line");
    return false;
  }
  // The title is cut to 150 characters before the search below, so a "print_pcr" beyond that
  // column has no effect. The search ignores case.
  model.RUN_ITEMS.Title = line.substr(0, 150);
  if (Contains(Lower(model.RUN_ITEMS.Title), "print_pcr")) {
    read.DEBUG_PCR = true;
    if (orvl::Open_Unit(DEBUG_UNIT, "debug_PCR.lst", orvl::Unit_Status::Replace, orvl::Unit_Action::Readwrite) !=
        orvl::Iostat_OK) {
      Set_Read_Error(read, -2, " => Error opening file: debug_PCR.lst" + Unit_Failure_Reason_Text());
      return false;
    }
    // Set only once the file is open, because Close_Debug_Listing takes a unit above 0 as a
    // listing to close.
    read.Debug_Unit = DEBUG_UNIT;
    orvl::Write_Record(read.Debug_Unit, orvl::Trim_Text(model.RUN_ITEMS.Title));
  }
  static constexpr std::string_view chi2 = "! Current global Chi2 (Bragg contrib.) = ";
  // The loop has to read one line too far to know that the comments have ended. That line, shifted
  // left, goes back to the caller in layout_line; an empty line ends the comments too.
  while (Read_Whole_Line(read, line)) {
    line = orvl::Adjust_Left(line);
    if (line.empty() || line[0] != '!') {
      layout_line = line;
      return true;
    }
    if (const auto at = line.find(chi2); at != std::string::npos) {
      // The number is read into a local copy, so a chi2 line that cannot be read leaves both the
      // stored value and its flag alone. When several comments carry the text, the last readable
      // one counts.
      float v = model.RUN_ITEMS.PREVIOUS_CHI2;
      if (orvl::List_Read(line.substr(at + chi2.size()), v) == orvl::Iostat_OK) {
        model.RUN_ITEMS.PREVIOUS_CHI2 = v;
        model.RUN_ITEMS.PREVIOUS_CHI2_READ = true;
      }
    }
  }
  // An input that ends within the comments is not refused at this step: the caller gets an empty
  // layout line and true.
  layout_line.clear();
  return true;
}

/// Step 4, multi-pattern layout: the NPATT and W_PAT lines.
bool Read_Multi_Layout(Model_Type& model, Read_State_Type& read, const std::string& line) {
  std::int32_t n = 0;
  // The bounds are tested before n sizes the vectors below. Read_Cycle_Lines also relies on the
  // upper one, since it keeps its ranges in an array of NPATT rows indexed by pattern.
  if (orvl::List_Read(Columns(line, 6, 15), n) != orvl::Iostat_OK || n < 1 || n > NPATT) {
    Content_Error(
        read, orvl::Fortran_Write("(a,i0,a)", " The number of patterns must be 1 to ", NPATT, " on the NPATT line"));
    return false;
  }
  model.NPATTERNS = n;
  std::vector<std::int32_t> flags(static_cast<std::size_t>(n), 1);
  // The flags are taken all together or not at all: with three patterns and only "1 0" on the
  // line, the read fails and all three become 1, rather than keeping the 0 that was read.
  if (!Read_List(Columns(line, 15), flags)) std::fill(flags.begin(), flags.end(), 1);
  std::string wline;
  if (!Read_Whole_Line(read, wline)) {
    Content_Error(read, " The line of pattern weights (W_PAT) is missing after the NPATT line");
    return false;
  }
  std::vector<float> weights(static_cast<std::size_t>(n), 1.0f);
  // The numbers start at column 6, after the five characters of the W_PAT keyword. As with the
  // flags, a list that is too short gives every pattern the weight 1.
  if (!Read_List(Columns(orvl::Adjust_Left(wline), 6), weights)) std::fill(weights.begin(), weights.end(), 1.0f);
  // Prepare_Store divides the weights by their sum, so a single infinite or undefined weight would
  // spoil those of the other patterns as well.
  if (!Finite_Fields(read, orvl::Fortran_Targets(weights))) return false;
  for (std::int32_t k = 1; k <= n; ++k) {
    Pat(model, k).PATTERN_REFINED = flags[static_cast<std::size_t>(k - 1)];
    Pat(model, k).W_PAT = weights[static_cast<std::size_t>(k - 1)];
  }
  // Read_All starts with this switch set to true. The later steps choose their line formats by it,
  // so it is cleared only after both layout lines have been accepted.
  model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = false;
  return true;
}

/// Step 4, single-pattern layout: the data file from the command line or the console.
void Single_Layout_Data_File(Model_Type& model, Messages_Type& messages, const Read_State_Type& read_state) {
  // In this layout the line that ended the comments is already the job line. It is given back
  // before the early return below, so that Read_Job_Lines finds it whether or not a question is
  // asked.
  Step_Back();
  Pattern_Data_Type& d = model.Pattern_Data_Set(1);
  // The question is put only when prompting is on and no data file name has been given yet; a name
  // already stored is kept.
  if (!read_state.CONSOLE_PROMPT || !orvl::Strip_Text(d.Data_File).empty()) return;
  WRITE_MESSAGE(messages, "==> Give the name of data file (yy for yy.dat)  ");
  WRITE_MESSAGE(messages, "                           (yy.uxd, or yy.acq)  ");
  WRITE_MESSAGE(messages, "                 (<cr> =" + orvl::Trim_Text(model.JOB_CODE) + "): ");
  std::string answer;
  READ_LINE(messages, answer);
  // A blank answer takes the job code as the name and leaves the extension empty; any other answer
  // is split at its first dot.
  if (orvl::Strip_Text(answer).empty()) {
    d.Data_File = orvl::Trim_Text(model.JOB_CODE);
    d.Data_File_Ext.clear();
  } else {
    Split_Name(answer, d.Data_File, d.Data_File_Ext);
  }
}

/// Step 5: the store, the default values and the weights.
void Prepare_Store(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                   Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, const Messages_Type& messages) {
  // The order matters: the old arrays are released, the limits are read, and only then are the
  // arrays allocated and given their starting values. The flags and weights from Read_Multi_Layout
  // are used further down, so the initialisation must leave them as they are.
  DEALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  READ_DIM_FILE(limits, messages);
  ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  INIT_VALUES(model, patterns, reflections, profile_work, lsq);
  model.RUN_ITEMS.LSQ_Switch = 1;
  float sum = 0.0f;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
    if (Pat(model, k).PATTERN_REFINED != 0) {
      // A refined pattern with a weight below 0.0001, zero and negative ones included, counts as
      // weight 1. With weights 0 and 3 and both patterns refined, they become 1 and 3, the sum is
      // 4, and the results are 0.25 and 0.75.
      if (Pat(model, k).W_PAT < 1.0e-4f) Pat(model, k).W_PAT = 1.0f;
      sum += Pat(model, k).W_PAT;
    }
  // The weights of the refined patterns add up to 1 after this. Patterns that are not refined are
  // divided too, though they do not enter the sum. When no pattern is refined the sum is 0 and the
  // division is skipped.
  if (sum > 0.0f)
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) Pat(model, k).W_PAT /= sum;
}

/// The Debye-Scherrer switch of pattern k, the one that every part of the run reads.
void Set_Neutron_Like(Model_Type& model, std::int32_t k) { model.NEUTRON_LIKE(k) = Neutron_Like_Rule(Pat(model, k)); }

/// The job code of a pattern: -4 to 4 (the radiation, and a negative code for a calculation).
bool Job_Within_Range(Read_State_Type& read, const Pattern_Items_Type& p) {
  // The check follows directly on the read of each job line, so a refusal concerns the line just
  // read and not a later one.
  return Is_Known_Job(p.Job) || Refuse_Value(read, "Job", Code_Number(p.Job), "is not a job code (from -4 to 4)");
}

/// Step 6: the job lines.
bool Read_Job_Lines(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                    Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, Read_State_Type& read) {
  std::int32_t nph = 0, opt = 0, aut = 0;
  Run_Items_Type& r = model.RUN_ITEMS;
  if (r.SINGLE_PATTERN_LAYOUT) {
    Pattern_Items_Type& p = Pat(model, 1);
    // The targets stand in the order of the numbers on the line, with one format letter for each.
    // A field added, removed or moved has to change in both places, or every value after it lands
    // in the wrong variable.
    if (!Read_Fields(read, "iiiiiiiiiiiiiiiiiii", p.Job, p.Npr, nph, p.Nba, p.Nex, p.Nsc, p.Nor, r.Dum, p.Iwg, p.Ilo,
                     r.Ias, p.Res, p.Ste, r.Nre, r.Cry, p.Uni, p.Cor, opt, aut) ||
        !Job_Within_Range(read, p))
      return false;
    // Kept for the warning in Read_All about a count of 0 phases, which is given after more lines
    // may have been read.
    read.Phase_Count_Line = Line_Number();
    // Changing the job here also makes the Is_Integrated_Job branch at the end of this function
    // apply, which marks pattern 1 as integrated data.
    if (p.Uni == X_Unit::Laue && r.Cry == Run_Job::Profile) r.Cry = Run_Job::Integrated;
  } else {
    if (!Read_Fields(read, "iiiiiii", nph, r.Dum, r.Ias, r.Nre, r.Cry, opt, aut)) return false;
    read.Phase_Count_Line = Line_Number();
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
      Pattern_Items_Type& p = Pat(model, k);
      std::int32_t integrated = 0;
      if (!Read_Fields(read, "iiiiiiiiiiiiii", p.Job, p.Npr, p.Nba, p.Nex, p.Nsc, p.Nor, p.Iwg, p.Ilo, p.Res, p.Ste,
                       p.Uni, p.Cor, p.Anm, integrated) ||
          !Job_Within_Range(read, p))
        return false;
      // Read_Cycle_Lines expects no range line for a pattern marked here, so this flag decides how
      // many lines are read later.
      model.INTEGRATED_DATA(k) = integrated != 0;
    }
  }
  // A count of 0 passes on purpose: Read_All warns about it and Adjust_Modes_And_Resolution then
  // raises it to 1.
  if (nph < 0 || nph > NPHT) {
    Content_Error(read, orvl::Fortran_Write("(a,i0,a,i0)", " Number of phases: ", nph, " the maximum is ", NPHT));
    return false;
  }
  model.NPHASE = nph;
  // Only the value 1 turns these two switches on; 2 or -1 leaves them off like 0.
  r.Opt = opt == 1;
  r.Aut = aut == 1;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    // This is a first setting, from the job line alone. A pattern with a resolution file gets it
    // again once that file has been read.
    Set_Neutron_Like(model, k);
    // The sign of Nsc is no part of the count: with a limit of 10, both 10 and -10 would pass.
    // Adjust_Modes_And_Resolution later stores the absolute value as N_Scattering.
    if (std::abs(Pat(model, k).Nsc) > N_SCATTERING) {
      Content_Error(read, orvl::Fortran_Write("(a,i0,a,i0,a,i3)", " Number of additional scattering factors: ",
                                             Pat(model, k).Nsc, " the maximum is ", N_SCATTERING, " -> Pattern#", k));
      return false;
    }
  }
  if (Is_Integrated_Job(r.Cry)) {
    model.INTEGRATED_DATA(1) = true;
    if (r.Cry == Run_Job::Annealing) ALLOC_Y_SIMANNEAL(limits, model, patterns, reflections, profile_work, lsq);
  }
  return true;
}

/// Step 7: the WGHT lines of one pattern.
void Read_Weighting(Model_Type& model, Patterns_Type& patterns, Read_State_Type& read, std::int32_t k) {
  std::string line;
  // Several WGHT lines may follow one another, and each replaces the one before. The first data
  // line with another key belongs to the next step, so it is given back before returning.
  while (Read_Data_Line(read, line)) {
    const std::string key = line.substr(0, 4);
    if (key != "WGHT" && key != "Wght" && key != "wght") {
      Step_Back();
      return;
    }
    std::array<float, 6> c{};
    std::string word;
    Weighting_Type& w = patterns.WGHT(k);
    // The numbers and the word are read into locals and copied only when the whole read succeeds,
    // so a faulty line never leaves a mixture of its own values and the defaults.
    if (orvl::List_Read(Columns(line, 5), c, orvl::Fixed(word, 6)) == orvl::Iostat_OK) {
      w.Coefficients = c;
      w.Refine = orvl::Strip_Text(word) == "refine";
    } else {
      // The fallback depends on the layout: the first coefficient is 0.1 for a single pattern and
      // 0.2 for several. The last is 1/3 in both cases, and refinement is switched off.
      w.Coefficients = {model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT ? 0.1f : 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 3.0f};
      w.Refine = false;
    }
  }
}

/// Step 8: the data files of the multi-pattern layout.
bool Read_Data_Files(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state) {
  // Any of the pattern slots, at the cost of the slots in use.
  bool measured = false;
  // Negative job codes are below 2 as well, so they also ask for file lines. One such pattern is
  // enough: every pattern then has its line, whatever its own job. With none, no line is read and
  // DATA_FILES_NAMED stays false.
  model.Pattern_Data_Set.For_Every([&](const Pattern_Data_Type& d) { measured = measured || Code_Number(d.Items.Job) < 2; });
  if (!measured) return true;
  read_state.DATA_FILES_NAMED = !(messages.SEQ_MODE == 1 && !model.SEQ_MULTI_PATTERN);
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    Pattern_Data_Type& d = model.Pattern_Data_Set(k);
    std::string line;
    // The line is read even in a sequential run that does not use its name, because skipping it
    // would leave the following steps one line behind.
    if (!Read_Data_Line(read_state, line)) {
      Content_Error(read_state, " Error reading the name of the data file of pattern " + I3(k));
      return false;
    }
    if (messages.SEQ_MODE == 1 && !model.SEQ_MULTI_PATTERN) {
      // All patterns of such a run share the name held by pattern 1; for k = 1 this assigns the
      // name to itself.
      d.Data_File = model.Pattern_Data_Set(1).Data_File;
      d.Data_File_Ext = model.Pattern_Data_Set(1).Data_File_Ext;
    } else {
      Split_Name(line, d.Data_File, d.Data_File_Ext);
      if (d.Data_File_Ext.empty()) d.Data_File_Ext = Completed_Data_File_Extension(d.Data_File);
    }
    const std::string full = orvl::Trim_Text(d.Data_File) + orvl::Trim_Text(d.Data_File_Ext);
    const auto found = Find_File(full);
    if (!found) {
      Content_Error(read_state, Missing_File_Message("The data file", full, k));
      return false;
    }
    // Keep the name under which the file was found, so that the pattern reader opens it.
    const std::size_t ext = orvl::Trim_Text(d.Data_File_Ext).size();
    // The found name is cut by the length of the extension, not at a dot, so dots in a directory
    // name do no harm: with ".dat" the last four characters become the extension and the rest the
    // name.
    d.Data_File = found->substr(0, found->size() - ext);
    d.Data_File_Ext = found->substr(found->size() - ext);
  }
  return true;
}

/// Steps 9 to 12: counts, mode adjustments, resolution files and background limits.
bool Adjust_Modes_And_Resolution(Model_Type& model, const Patterns_Type& patterns, Profile_Work_Type& profile_work,
                                 const Messages_Type& messages, Read_State_Type& read_state,
                                 Main_State_Type& main_state) {
  Run_Items_Type& r = model.RUN_ITEMS;
  // Every pattern slot, at the cost of the slots in use.
  model.Pattern_Data_Set.For_Every([](Pattern_Data_Type& d) { d.Items.N_Scattering = std::abs(d.Items.Nsc); });
  // The space-group table is the same for every file: filled once for the thread.
  if (orvl::Spgr_Info_Table.empty()) orvl::Set_Spgr_Info_Table();
  if (r.Cry != Run_Job::Profile) {
    // Jobs other than a profile refinement work on one pattern without peak-shape choice,
    // background points or excluded regions. This must come before the loops below: with Res
    // cleared, no resolution file name is expected in the input.
    model.NPATTERNS = 1;
    model.Pattern_Data_Set.For_Every([](Pattern_Data_Type& d) {
      Pattern_Items_Type& p = d.Items;
      p.Npr = Peak_Shape::Gaussian;
      p.Nba = p.Nex = p.Ste = 0;
      p.Res = Resolution_Kind::None;
    });
    r.Dum = Convergence_Rule::None;
  } else if (Counts_Excluded_Peak_Range(r.Dum)) {
    model.Pattern_Data_Set.For_Every([](Pattern_Data_Type& d) { d.Items.Dum_Factor = 1.0f; });
  }
  // Read_All has to give its warning before this point, since afterwards a count of 0 can no
  // longer be told from a count of 1.
  if (model.NPHASE == 0) model.NPHASE = 1;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    // Only patterns that ask for a resolution file have a name line, in pattern order. All the
    // names are collected in this loop before the next one reads the files themselves.
    if (!Has_Resolution_File(Pat(model, k).Res)) continue;
    std::string line;
    if (!Read_Data_Line(read_state, line)) {
      Content_Error(read_state, " Error reading the name of resolution file of pattern " + I3(k));
      return false;
    }
    const auto found = Find_File(line);
    if (!found) {
      Content_Error(read_state, Missing_File_Message("The IRF file", orvl::Trim_Text(line), k));
      return false;
    }
    model.Pattern_Data_Set(k).Resolution_File = *found;
  }
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    Pattern_Items_Type& p = Pat(model, k);
    // The background code is set from Nba before the limit is tested, so the test below applies to
    // Nba as it stands after this call.
    Set_Background_Code(p, p.Nba);
    if (p.Nba > IBACP) {
      Content_Error(read_state, "         Number of backg. points/pattern:" + I4(p.Nba));
      Add_Message(read_state, " Maximum Number of backg. points/pattern:" + I4(IBACP));
      Add_Message(read_state, " Too many background points ");
      return false;
    }
    if (p.Nex > IEXCL || p.Nex < 0) {
      Content_Error(read_state, "          Number of excl. regions/pattern: " + I4(p.Nex));
      Add_Message(read_state, "  Maximum number of excl. regions/pattern: " + I4(IEXCL));
      Add_Message(read_state, " Too many excluded regions ");
      return false;
    }
    if (Has_Resolution_File(p.Res)) {
      READ_IRF(model, patterns, profile_work, messages, read_state, main_state, k);
      // READ_IRF returns nothing and reports failure through this flag. The text is passed on as a
      // read error, so that the caller stops as it does for any other step.
      if (read_state.PCR_Error) {
        Set_Read_Error(read_state, 100, orvl::Trim_Text(read_state.PCR_Error_Text));
        return false;
      }
      // The resolution file may give the pattern its own job and geometry.
      Set_Neutron_Like(model, k);
    }
  }
  return true;
}

/// Step 13: the output-flag lines and the .spr file names.
bool Read_Output_Flags(Model_Type& model, Read_State_Type& read) {
  Run_Items_Type& r = model.RUN_ITEMS;
  if (r.SINGLE_PATTERN_LAYOUT) {
    Pattern_Items_Type& p = Pat(model, 1);
    // Flags of the run (r) and of the pattern (p) are mixed on this one line. The other layout
    // splits them: one line for the run, then one for each pattern.
    if (!Read_Fields(read, "iiiiiiiiiiiiiiiii", p.Ipr, p.Ppl, p.Ioc, r.Mat, r.Pcr, p.Ls1, p.Ls2, p.Ls3, r.NLI, p.Prf,
                     p.Ins, r.Rpa, r.Sym, p.Hkl, p.Fou, r.Sho, p.Ana))
      return false;
  } else {
    if (!Read_Fields(read, "iiiiii", r.Mat, r.Pcr, r.NLI, r.Rpa, r.Sym, r.Sho)) return false;
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
      Pattern_Items_Type& p = Pat(model, k);
      if (!Read_Fields(read, "iiiiiiiiiii", p.Ipr, p.Ppl, p.Ioc, p.Ls1, p.Ls2, p.Ls3, p.Prf, p.Ins, p.Hkl, p.Fou, p.Ana))
        return false;
    }
  }
  if (r.NLI < 0 || r.NLI > N_LINC) {
    Content_Error(
        read, orvl::Fortran_Write("(a,i0,a,i0)", " Number of linear restraints: ", r.NLI, " the maximum is ", N_LINC));
    return false;
  }
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    Pattern_Items_Type& p = Pat(model, k);
    // A pattern with a resolution file cannot stay without reflection output: a request for none
    // becomes the integrated form. This runs before Adjust_Switches, which may set the value
    // again.
    if (Has_Resolution_File(p.Res) && p.Ioc == Reflection_Output::None) p.Ioc = Reflection_Output::Integrated;
    // These name lines come after the flag lines of all patterns, and only patterns with this
    // choice have one. The other choice takes the job code as the name and reads nothing.
    if (p.Ipr == Intensity_Output::Profile_File_Named) {
      std::string line;
      if (!Read_Data_Line(read, line)) {
        Content_Error(read, " Error reading the name of *.spr file of pattern " + I3(k));
        return false;
      }
      model.Pattern_Data_Set(k).SPR_File = orvl::Trim_Text(line);
    } else if (p.Ipr == Intensity_Output::Profile_File_Job) {
      model.Pattern_Data_Set(k).SPR_File = orvl::Strip_Text(model.JOB_CODE);
    }
  }
  return true;
}

/// Step 14: switch adjustments by job and mode.
void Adjust_Switches(Model_Type& model, const Messages_Type& messages, std::optional<std::int32_t> option) {
  Run_Items_Type& r = model.RUN_ITEMS;
  // Without the option the switches stay as read. With it, pattern 1 is made to plot only when no
  // pattern does so already.
  if (option && *option == 1) {
    bool any = false;
    // A pattern that asks for the plot with the polling of the run-control file (-4) keeps it.
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) any = any || Plots_Each_Cycle(Pat(model, k).Ls2);
    if (!any) Pat(model, 1).Ls2 = Cycle_Output::Plot;
  }
  // These settings overwrite what the flag lines asked for, so this function has to run after
  // Read_Output_Flags.
  if (!Is_Least_Squares(r.Cry)) {
    model.Pattern_Data_Set.For_Every([](Pattern_Data_Type& d) {
      Pattern_Items_Type& p = d.Items;
      p.Ppl = Plot_Output::None;
      p.Ls1 = p.Ls3 = 0;
      p.Ana = Refinement_Analysis::None;
      p.Hkl = Reflection_File::None;
      p.Ioc = Reflection_Output::Integrated;
    });
    r.Mat = Matrix_Output::None;
    r.Sho = 0;
    if (r.Cry == Run_Job::Single_Crystal) {
      model.NPHASE = 1;
      // The simulated data are calculated patterns of the same radiation.
      Data_Job& job = Pat(model, 1).Job;
      if (job == Data_Job::X_Rays)
        job = Data_Job::X_Ray_Calculation;
      else if (job == Data_Job::Neutrons)
        job = Data_Job::Neutron_Calculation;
      else if (job == Data_Job::Electrons)
        job = Data_Job::Electron_Calculation;
    }
  }
  // The sequential settings come last and win over those above: Sho, for instance, is set to 0 for
  // a job without least squares but ends as 1 in a sequential run.
  if (messages.SEQ_MODE == 1) {
    r.Rpa = Output_Row(r.Rpa).In_Sequence;
    r.Sym = 0;
    r.Mat = Matrix_Output::None;
    r.Pcr = r.Sho = 1;
    model.Pattern_Data_Set.For_Every([](Pattern_Data_Type& d) {
      Pattern_Items_Type& p = d.Items;
      p.Ppl = Plot_Output::None;
      p.Ls1 = p.Ls3 = 0;
      p.Ana = Refinement_Analysis::None;
      p.Ipr = Intensity_Output::None;
      p.Hkl = Reflection_File::None;
      p.Fou = Fourier_Output::None;
      p.Ioc = Reflection_Output::Integrated;
    });
  }
}

/// False, with the line refused, when the number of cycles is negative; 0 and 1 both run
/// one cycle.
bool Cycle_Count_Within_Range(Read_State_Type& read, std::int32_t ncy) {
  return ncy >= 0 || Refuse_Value(read, "NCY", ncy, "is not a number of cycles (0 or more)");
}

/// Step 16: the cycle and range lines.
bool Read_Cycle_Lines(Model_Type& model, const Profile_Work_Type& profile_work, Read_State_Type& read) {
  Run_Items_Type& r = model.RUN_ITEMS;
  // One row for each possible pattern, filled before anything is stored in the model, so both
  // layouts share the loop at the end of the function.
  std::array<std::array<float, 5>, NPATT> range{};
  if (r.SINGLE_PATTERN_LAYOUT) {
    auto& v = range[0];
    if (!Read_Fields(read, "iffffffffff", r.NCY, r.Eps, r.R_at, r.R_an, r.R_pr, r.R_gl, v[0], v[1], v[2], v[3], v[4]) ||
        !Cycle_Count_Within_Range(read, r.NCY))
      return false;
  } else {
    if (!Read_Fields(read, "ifffff", r.NCY, r.Eps, r.R_at, r.R_an, r.R_pr, r.R_gl) ||
        !Cycle_Count_Within_Range(read, r.NCY))
      return false;
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
      // The same test appears in the loop below. Both must agree, or a pattern without a range
      // line would have its limits overwritten with the zeros of its empty row.
      if (model.INTEGRATED_DATA(k)) continue;
      auto& v = range[static_cast<std::size_t>(k - 1)];
      if (!Read_Fields(read, "fffff", v[0], v[1], v[2], v[3], v[4])) return false;
    }
  }
  // Zero, negative and very small values all become 0.01: 0.0005 is replaced, while 0.002 is kept.
  if (r.Eps < 0.001f) r.Eps = 0.01f;
  if (r.NCY < 2) r.NCY = 1;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    Pattern_Items_Type& p = Pat(model, k);
    // In the single layout the range always stands on the cycle line, but it is not taken over for
    // Laue data, whose limits stay as they were.
    if (r.SINGLE_PATTERN_LAYOUT ? (k != 1 || p.Uni == X_Unit::Laue) : model.INTEGRATED_DATA(k)) continue;
    const auto& v = range[static_cast<std::size_t>(k - 1)];
    // The five pointers, the numbers in v and the flags in from_file share one index, so their
    // order must stay the same in all three.
    float* dst[5] = {&p.Thmin, &p.Step, &p.Thmax, &p.PSD, &p.Sent0};
    // A value the resolution file gave (its range line, the detector value of its GEOM line)
    // is kept when it is the larger; every other value is the line's, not a default's.
    const Resolution_Data_Type& irf = profile_work.RESOLUTION_DATA(k);
    const bool from_file[5] = {irf.Has_Range, irf.Has_Range, irf.Has_Range, irf.Has_Geom, false};
    // For example, if the resolution file gave a Thmin of 5 and a Thmax of 120 and the line says
    // 10 and 100, the pattern ends with 10 and 120. Without a range from the file, the line gives
    // 10 and 100.
    for (std::size_t i = 0; i < 5; ++i) *dst[i] = Has_Resolution_File(p.Res) && from_file[i] ? std::max(v[i], *dst[i]) : v[i];
  }
  return true;
}

/// Step 20: the plot range and the last switches; false, with the error at its line, when a
/// word of the range is no number (it would leave the range of pattern 1).
bool Read_Plot_Range(Model_Type& model, Read_State_Type& read) {
  Run_Items_Type& r = model.RUN_ITEMS;
  r.PLOT_PATTERN = 1;
  // The default plot range is the full range of pattern 1, so Read_Cycle_Lines must have run
  // before. It stands when the input has no plot line.
  Pat(model, 1).PLOT_XMIN = Pat(model, 1).Thmin;
  Pat(model, 1).PLOT_XMAX = Pat(model, 1).Thmax;
  std::string line;
  while (Read_Whole_Line(read, line)) {
    if (!Contains(line, "Pattern to plot")) continue;
    if (Read_Whole_Line(read, line)) {
      float x1 = 0.0f, x2 = 0.0f;
      std::int32_t p = 0;
      // A pattern number outside the file's patterns keeps the range of pattern 1.
      if (const std::string word = orvl::First_Non_Number_Word(line, orvl::Number_Rule::List_Directed, 3).Word;
          !word.empty()) {
        Content_Error(read, " => " + orvl::Not_A_Number_Text("The plot range", word));
        return false;
      }
      // All three values are needed. With fewer, or with pattern 3 in a file of two patterns,
      // nothing is stored and no error is raised.
      if (orvl::List_Read(line, x1, x2, p) == orvl::Iostat_OK && p >= 1 && p <= model.NPATTERNS) {
        Pat(model, p).PLOT_XMIN = x1;
        Pat(model, p).PLOT_XMAX = x2;
        r.PLOT_PATTERN = p;
      }
    }
    // Only the first "Pattern to plot" line counts, even when the line after it could not be used.
    break;
  }
  if (model.NPATTERNS == 1) {
    r.PLOT_PATTERN = 1;
    if (r.Cry == Run_Job::Profile) {
      bool irf4 = false;
      for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph)
        irf4 = irf4 || model.Phase_Pattern_Data(ph, 1).Items.Irf == Reflection_List::Integrated;
      if (irf4) Pat(model, 1).Ls2 = Cycle_Output::None;
    } else if (model.Phase_Pattern_Data(1, 1).Items.Irf == Reflection_List::Generated) {
      // Outside a profile refinement, phase 1 cannot keep a generated reflection list; it is
      // switched to integrated reflections.
      model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
    }
  }
  if (r.PLOT_PATTERN == 0) r.PLOT_PATTERN = 1;
  // By now PLOT_PATTERN is settled, so only the plotted pattern has its switch changed, and a
  // choice other than none is kept.
  if (Pat(model, r.PLOT_PATTERN).Ls2 == Cycle_Output::None) Pat(model, r.PLOT_PATTERN).Ls2 = Cycle_Output::Plot;
  return true;
}

/// "pattern 2", "patterns 1 and 2", "patterns 1, 2 and 3".
std::string Pattern_List(const std::vector<std::int32_t>& patterns) {
  // Meant for a list with at least one number; Codes_Not_Taken calls it only then. The last number
  // is joined by " and ", the ones between by commas.
  std::string text = patterns.size() == 1 ? "pattern " : "patterns ";
  for (std::size_t i = 0; i < patterns.size(); ++i)
    text += (i == 0 ? "" : i + 1 == patterns.size() ? " and " : ", ") + std::to_string(patterns[i]);
  return text;
}

/// The refined-parameter count that stands as read against the highest parameter number
/// of the codes: a count of 0 refines nothing (a warning, when codes number parameters);
/// any other count must be that number, the parameters being numbered 1 to the count.
bool Check_Refined_Count(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state) {
  if (!Refined_Count_As_Read(model)) return true;
  // The highest number is taken from the codes as they stand in the model, so all phase blocks
  // must have been read before this check.
  const std::int32_t highest = GET_CODE_MAX(model);
  const std::string at = orvl::Fortran_Write("(i6)", read_state.Refined_Count_Line);
  if (model.NPAR_REFINED == 0) {
    if (highest > 0)
      WRITE_MESSAGE(messages, orvl::Fortran_Write("(a,i0,a)", " => Warning: the number of refined parameters is 0 (line ",
                                        read_state.Refined_Count_Line,
                                        "): no parameter is refined, though the codes number parameters up to ") +
                    std::to_string(highest));
    return true;
  }
  // With codes up to 10, a count of 12 would leave parameters 11 and 12 without any code, and a
  // count of 8 would leave 9 and 10 out of the refinement. Both are refused, with a different
  // explanation.
  if (model.NPAR_REFINED == highest) return true;
  Content_Error(read_state,
                orvl::Fortran_Write("(a,i0,a,i0)", " The number of refined parameters, ", model.NPAR_REFINED,
                                    ", differs from the highest parameter number of the codes, ", highest),
                100, false);
  Add_Message(read_state, model.NPAR_REFINED > highest ? " Parameters above it would be holes in the normal matrix"
                                                    : " Parameters above the count would not be refined");
  const std::string skipped = Codes_Not_Taken(model);
  // Codes that were not read can only make the highest number too low, so this hint is given only
  // when the count is the larger of the two.
  if (model.NPAR_REFINED > highest && !skipped.empty())
    Add_Message(read_state, " No code is read of a phase in a pattern the phase does not contribute to: " + skipped);
  // The message names the line where the count was read; the reader itself has moved far beyond it
  // by now.
  Add_Message(read_state, " => Please check your input file at line: " + at + " !");
  return false;
}

void Close_Debug_Listing(const Messages_Type& messages, Read_State_Type& read) {
  if (read.Debug_Unit > 0) Close_Output_Unit(messages, read.Debug_Unit);
  // 0 means that no listing is open, so a second call does nothing.
  read.Debug_Unit = 0;
}

/// Steps 1 to 20, returning at the first error.
void Read_All(Run_Type& run, std::optional<std::int32_t> option) {
  // The values of an earlier read are put back first. One pattern in the single layout is the
  // starting point, and only an NPATT line changes it.
  run.Model.RUN_ITEMS.Aut = run.Model.RUN_ITEMS.Opt = false;
  run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = true;
  run.Model.RUN_ITEMS.PREVIOUS_CHI2 = 1.0e8f;
  run.Model.RUN_ITEMS.PREVIOUS_CHI2_READ = false;
  run.Model.NPATTERNS = 1;
  Pat(run.Model, 1).W_PAT = 1.0f;
  // Every slot, at the cost of the slots in use.
  run.Model.Pattern_Data_Set.For_Every([](Pattern_Data_Type& d) { d.Items.PATTERN_REFINED = 1; });
  run.Model.Phase_Data_Set.For_Every([](Phase_Data_Type& d) { d.Flag = false; });
  orvl::FindFMT_Reset(0);
  std::string layout;
  // The steps take lines from one input in turn, so their order is that of the file and cannot be
  // changed. A step that fails has already stored its error in run.Read, and nothing after it is
  // read.
  if (!Read_Title_And_Comments(run.Model, run.Read, layout)) return;
  if (Opens_Multi_Pattern_Layout(layout)) {
    if (!Read_Multi_Layout(run.Model, run.Read, layout)) return;
  } else {
    Single_Layout_Data_File(run.Model, run.Messages, run.Read);
  }
  // Prepare_Store reads the dimension file in between, so the position in the control file is
  // noted here and set again afterwards. It is taken after Single_Layout_Data_File has stepped
  // back, so the job line is read next.
  const std::int32_t lines = Line_Number();
  Prepare_Store(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages);
  orvl::FindFMT_Reset(lines);
  if (!Read_Job_Lines(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Read)) return;
  // A count of 0 phases is read as the one phase the file must then hold: said, not taken silently.
  if (run.Model.NPHASE == 0)
    WRITE_MESSAGE(run.Messages, orvl::Fortran_Write("(a,i0,a)", " => Warning: the number of phases (Nph) is 0 (line ",
                                                    run.Read.Phase_Count_Line, "): the one phase of the file is read"));
  // Only patterns whose job line chose the weighting function can have WGHT lines, and these come
  // directly after the job lines.
  for (std::int32_t k = 1; k <= run.Model.NPATTERNS; ++k)
    if (Pat(run.Model, k).Iwg == Weight_Scheme::Function) Read_Weighting(run.Model, run.Patterns, run.Read, k);
  if (!run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT && !Read_Data_Files(run.Model, run.Messages, run.Read)) return;
  if (!Adjust_Modes_And_Resolution(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main)) return;
  if (!Read_Output_Flags(run.Model, run.Read)) return;
  Adjust_Switches(run.Model, run.Messages, option);
  if (!Read_Instrument_Blocks(run.Limits, run.Model, run.Messages, run.Read)) return;
  if (!Read_Cycle_Lines(run.Model, run.Profile_Work, run.Read)) return;
  if (!Read_Background_And_Scattering(run.Limits, run.Model, run.Read)) return;
  READ_PATTERN_PHASE_BLOCKS(run);
  // The block reader returns nothing, so its failure shows only in this status; the same holds for
  // SymmetryConstraints below.
  if (run.Read.LINE_READ_STATUS != 0) return;
  // One superspace phase is enough to set the profile file of every pattern to the standard form,
  // whatever the output flags asked for.
  for (std::int32_t p = 1; p <= run.Model.NPHASE; ++p)
    if (run.Model.Phase_Data_Set(p).Items.Superspace)
      run.Model.Pattern_Data_Set.For_Every([](Pattern_Data_Type& d) { d.Items.Prf = Profile_File::Standard; });
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  if (run.Read.LINE_READ_STATUS != 0) return;
  // The count is checked after the symmetry constraints, against the codes as they then stand.
  if (!Check_Refined_Count(run.Model, run.Messages, run.Read)) return;
  if (!Read_Plot_Range(run.Model, run.Read)) return;
  Close_Debug_Listing(run.Messages, run.Read);
}

}  // namespace

std::string Completed_Data_File_Extension(std::string_view name) {
  // Only the .dat file is looked for. The answer .int does not mean that such a file exists;
  // Read_Data_Files searches for the full name and reports it when missing.
  return Find_File(orvl::Trim_Text(std::string(name)) + ".dat") ? ".dat" : ".int";
}

void READ_CONTROL_FILE(Run_Type& run, std::optional<std::int32_t> option) {
  // The function returns nothing, so a caller learns of a failure from run.Read. It is cleared
  // first, so that an error of an earlier file is not taken for one of this file.
  Clear_Read_State(run.Read);
  // Read_Data_Files may return without touching this flag, and the single layout does not call it
  // at all, so false has to be set here.
  run.Read.DATA_FILES_NAMED = false;
  run.Read.DEBUG_PCR = false;
  run.Read.Debug_Unit = 0;
  Read_All(run, option);
}

// Builds texts such as "phase 2 in patterns 1 and 3; phase 4 in pattern 2". A pattern is listed
// for a phase when the contribution of that phase to it is 0. The single layout gives an empty
// text.
std::string Codes_Not_Taken(const Model_Type& model) {
  if (model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT) return {};
  std::string text;
  for (std::int32_t k = 1; k <= Model_Phases(model); ++k) {
    std::vector<std::int32_t> patterns;
    for (std::int32_t p = 1; p <= Model_Patterns(model); ++p)
      if (model.Phase_Pattern_Data(k, p).Items.Contribution == 0) patterns.push_back(p);
    // An idle phase is reported even when its list of patterns is empty; the text is then "phase 2
    // and its atoms", followed by the reason, without the comma.
    const bool idle = model.Phase_Data_Set(k).Items.PHASE_IDLE != 0;
    if (patterns.empty() && !idle) continue;
    std::string item = "phase " + std::to_string(k);
    if (!patterns.empty()) item += " in " + Pattern_List(patterns);
    if (idle) item += std::string(patterns.empty() ? "" : ",") + " and its atoms (it contributes to no refined pattern)";
    text += (text.empty() ? "" : "; ") + item;
  }
  return text;
}

}  // namespace ks
