// control_file_writer.cpp
// WRITE_PCR: the choice of the output file, the preparation of the store, the sections in
// the reader's order, and the replacement of the target file through a temporary file.
#include "refinement/writer/control_file_writer.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {

namespace {

namespace fs = std::filesystem;

/// Step 4: signs back into the store, composed codes, the written Opt and Aut.
void Prepare_Store(Model_Type& model, std::int32_t& opt, std::int32_t& aut) {
  if (model.CODES_SPLIT) RESTORE_CODES(model);
  opt = model.RUN_ITEMS.Opt ? 1 : 0;
  aut = model.RUN_ITEMS.Aut ? 1 : 0;
  if (!model.RUN_ITEMS.Aut) return;
  for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph) {
    if (model.Phase_Data_Set(ph).Items.Jbt != Phase_Kind::Profile_Matching_Fixed) continue;
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
      if (model.Phase_Pattern_Data(ph, k).Items.Irf == Reflection_List::Generated) {
        aut = 0;
        model.NPAR_REFINED = 0;
      }
  }
}

/// A write that did not happen: the program's error state (code 100) and the message.
void Report_Failure(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state, const std::string& text) {
  Set_PCR_Error(read_state, text);
  model.RUN_ITEMS.Run_Error = 100;
  model.RUN_ITEMS.Run_Error_Text = orvl::Message_Within(text, 512);
  WRITE_MESSAGE(messages, text);
}

}  // namespace

std::string Not_Available_Text(std::string_view feature) {
  return " => " + std::string(feature) + " is not available in this build";
}

bool Pcr_Goes_To_New_File(const Model_Type& model, const Messages_Type& messages, float final_chi2) {
  const Run_Items_Type& r = model.RUN_ITEMS;
  if (!Is_Least_Squares(r.Cry) || r.Pcr == 2 || messages.SEQ_MODE == 1) return false;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    const Pattern_Items_Type& p = model.Pattern_Data_Set(k).Items;
    if (p.PATTERN_REFINED == 1 && p.Job != Data_Job::Neutrons_Tof && p.Job != Data_Job::X_Rays &&
        p.Job != Data_Job::Neutrons && p.Job != Data_Job::Electrons)
      return false;
  }
  return !(1.2f * r.PREVIOUS_CHI2 > final_chi2);
}

std::vector<std::string> New_File_Warning_Lines() {
  return {" W A R N I N G! ", " Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ",
          " Current parameters are saved in a file of extension NEW "};
}

void WRITE_PCR(Run_Type& run) { WRITE_PCR(run, Pcr_Layout_Rule::Title_Comm, {}); }

namespace {

/// The sections of the control file in the reader's order.
Pcr_Lines_Type Pcr_Lines(Run_Type& run, Pcr_Layout_Rule rule) {
  if (rule == Pcr_Layout_Rule::Title_Comm && run.Model.NPATTERNS == 1 && run.Model.RUN_ITEMS.Title.substr(0, 4) != "COMM")
    run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = false;
  Pcr_Lines_Type out;
  Write_Title_And_Job_Lines(run.Model, run.Patterns, run.Cycle, run.Messages, out);
  Write_Output_And_Instrument_Lines(run.Model, out);
  Write_Refinement_Control_Lines(run.Model, out);
  Write_Background_Points_And_Regions(run.Model, out);
  Write_Scattering_Factors(run.Model, out);
  out.Text("!");
  out.Write("(i8,a)", run.Model.NPAR_REFINED, "    !Number of refined parameters");
  Write_Pattern_Refinement_Lines(run.Model, run.Profile_Work, out);
  Write_Phases(run, out);
  WRITE_RUN_TRAILING_LINES(run.Limits, run.Model, run.Cycle_Setup, run.Lsq, out);
  return out;
}

}  // namespace

std::vector<std::string> Control_File_Lines(Run_Type& run, Pcr_Layout_Rule rule) { return Pcr_Lines(run, rule).Lines; }

namespace {

/// The model of a run with Pcr = 1 goes to `new_file` instead of its control file, for
/// `reason` (which names the control file): the listings say so, and the program's last line
/// and exit status.
void Model_Kept_In_New_File(const Messages_Type& messages, Main_State_Type& main_state, const std::string& control, const std::string& new_file,
                            const std::string& reason) {
  WRITE_MESSAGE(messages, " Current parameters not saved to the current PCR file " + control);
  WRITE_MESSAGE(messages, " Current parameters are saved in a file of extension NEW ");
  main_state.KEPT_CONTROL_FILE = control;
  main_state.MODEL_NEW_FILE = new_file;
  main_state.MODEL_NEW_REASON = reason;
}

/// True when `target` is the control file that the run reads on its unit: it is replaced only
/// while it is the file read, as it was read, and a file that cannot be replaced sends the
/// model to the .new file.
bool Is_Run_Control_File(const std::string& target) {
  return orvl::Unit_Is_Connected(Pcr_Unit) && orvl::Unit_File_Name(Pcr_Unit) == target;
}

/// The model of the run goes to `new_file`, the run's control file `target` left as it is on
/// the disk for `reason`; `said` are the lines of the warning. A .new file that is the
/// control file itself is no way out: the model is not written.
void Model_To_New_File(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                       Main_State_Type& main_state, const std::vector<std::string>& lines, const std::string& target,
                       const std::string& new_file, const std::vector<std::string>& said, const std::string& reason) {
  WRITE_MESSAGE(messages, " W A R N I N G! ");
  for (const std::string& line : said) WRITE_MESSAGE(messages, line);
  if (std::filesystem::path(target).lexically_normal() == std::filesystem::path(new_file).lexically_normal()) {
    Report_Failure(model, messages, read_state, " => The control file " + target + " " + reason + ": the refined model is not written");
    return;
  }
  std::string why;
  if (!orvl::Replace_File(new_file, lines, why)) {
    Report_Failure(model, messages, read_state, why);
    return;
  }
  Model_Kept_In_New_File(messages, main_state, target, new_file, "the control file " + target + " " + reason);
}

/// Replaces the run's control file `target` by `lines`, unless it may not be replaced or was
/// changed since the run read it: the model then goes to `new_file`.
void Replace_Run_Control_File(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                              Main_State_Type& main_state, const std::vector<std::string>& lines, const std::string& target,
                              const std::string& new_file, const orvl::Replacement_Seam_Type& seam) {
  const auto to_new_file = [&](const std::vector<std::string>& said, const std::string& reason) {
    Model_To_New_File(model, messages, read_state, main_state, lines, target, new_file, said, reason);
  };
  if (orvl::File_Is_Read_Only(target)) {
    to_new_file({" The control file " + target + " is read-only: it is not replaced"}, "is read-only and was not replaced");
    return;
  }
  std::string why;
  orvl::File_Replacement_Type file;
  orvl::Replacement_Outcome outcome = orvl::Replacement_Outcome::Failed;
  // The file that the replacement would take the place of, read to tell whether it is the
  // one the run read: a read that fails tells nothing, and the file stays.
  int unreadable = 0;
  const auto is_read = [&unreadable](int fd) { return orvl::Unit_File_Is(Pcr_Unit, fd, unreadable); };
  if (orvl::Begin_File_Replacement(target, file, why) && orvl::Write_Replacement(file, lines, why))
    outcome = orvl::Finish_Replacement_Of_File_Read(file, is_read, why, seam);
  if (outcome == orvl::Replacement_Outcome::Kept && (unreadable != 0 || file.Failure != 0)) {
    to_new_file({" The control file " + target + " could not be read to tell whether it changed during the run:",
                 " => " + (unreadable != 0 ? orvl::Read_Failure_Text(target, unreadable)
                                           : orvl::Unopened_File_Text(target, file.Failure))},
                "could not be read to tell whether it changed during the run, and was not replaced");
    return;
  }
  switch (outcome) {
    case orvl::Replacement_Outcome::Replaced: return;
    case orvl::Replacement_Outcome::Kept:
      to_new_file({" The control file " + target + " was changed during the run (saved again since the run read it)"},
                  "was changed during the run and was not replaced");
      return;
    case orvl::Replacement_Outcome::Failed:
      to_new_file({" The control file " + target + " cannot be replaced:", " => " + why}, "could not be replaced");
      return;
  }
}

}  // namespace

void WRITE_PCR(Run_Type& run, Pcr_Layout_Rule rule) { WRITE_PCR(run, rule, {}); }

void WRITE_PCR(Run_Type& run, Pcr_Layout_Rule rule, const orvl::Replacement_Seam_Type& seam) {
  // The file the model goes to: the control file itself for Pcr = 1, else <job code>.new;
  // none for Pcr = 0.
  const Output_Place_Type at{run.Model, run.Main, run.Messages};
  const std::optional<std::string> model_file = Output_Name(Run_File_Code::New_Control, at);
  if (!model_file) return;
  const std::string new_file = *model_file;
  const std::optional<std::string> control = Output_Name(Run_File_Code::Control, at);
  const std::string target = control.value_or(new_file);
  Pcr_Lines_Type out = Pcr_Lines(run, rule);
  if (!out.Fault.empty() || !out.Refusal.empty()) {
    Report_Failure(run.Model, run.Messages, run.Read, (out.Fault.empty() ? Not_Available_Text(out.Refusal) : " => " + out.Fault) + ": " + target +
                            " is not written");
    return;
  }
  // A signal caught while the lines were made: the run ends without replacing the file.
  if (Interrupt_Signal() != 0) return;
  // A number that the reader cannot take back (NaN, an infinity) would leave a control
  // file that the next run refuses: the control file stays as it is and the model goes to
  // the .new file.
  const bool control_file = control.has_value();
  std::string path = target;
  if (out.Unreadable_Line > 0) {
    WRITE_MESSAGE(run.Messages, " W A R N I N G! ");
    WRITE_MESSAGE(run.Messages, " A value of the model is not a number that the control file can hold: line" +
                  orvl::Fortran_Write("(i6)", out.Unreadable_Line) + " of " + new_file);
    if (control_file) {
      Model_Kept_In_New_File(run.Messages, run.Main, target, new_file,
                             "a value of the model is not a number that the control file can hold, the control file " +
                                 target + " was not changed");
      path = new_file;
    }
  }
  if (control_file && path == target && Is_Run_Control_File(target)) {
    Replace_Run_Control_File(run.Model, run.Messages, run.Read, run.Main, out.Lines, target, new_file, seam);
    return;
  }
  std::string why;
  if (!orvl::Replace_File(path, out.Lines, why)) Report_Failure(run.Model, run.Messages, run.Read, why);
}

// ---------------------------------------------------------------------------------------
// Title, comments and job lines (with the weighting and data-file lines of the layout)
// ---------------------------------------------------------------------------------------

namespace {

Pattern_Items_Type& Pat(Model_Type& model, std::int32_t k) { return model.Pattern_Data_Set(k).Items; }

void Write_Weighting(const Patterns_Type& patterns, Pcr_Lines_Type& out, std::int32_t k) {
  const Weighting_Type& w = patterns.WGHT(k);
  out.Write("(a,6f9.4,a)", "WGHT ", w.Coefficients, w.Refine ? "  refine" : "  fixed");
}

std::string Data_File_Line(Model_Type& model, const Messages_Type& messages, std::int32_t k) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  if (messages.SEQ_MODE == 1 && model.SEQ_MULTI_PATTERN)
    d.Data_File = Next_Sequence_Name(orvl::Trim_Text(d.Data_File), orvl::Trim_Text(d.Data_File_Ext));
  return orvl::Trim_Text(d.Data_File) + orvl::Trim_Text(d.Data_File_Ext);
}

}  // namespace

void Write_Title_And_Job_Lines(Model_Type& model, const Patterns_Type& patterns, const Cycle_State_Type& cycle,
                               const Messages_Type& messages, Pcr_Lines_Type& out) {
  Run_Items_Type& r = model.RUN_ITEMS;
  const bool single = r.SINGLE_PATTERN_LAYOUT;
  out.Trimmed(r.Title.substr(0, 150));
  if (cycle.GLOBAL_CHI2 > 0.0f)
    out.Write("(a,g14.4)", "! Current global Chi2 (Bragg contrib.) = ", cycle.GLOBAL_CHI2);
  if (single) {
    const Pattern_Data_Type& d = model.Pattern_Data_Set(1);
    out.Text("! Files => DAT-file: " + orvl::Trim_Text(d.Data_File) + orvl::Trim_Text(d.Data_File_Ext) +
             ",  PCR-file: " + orvl::Trim_Text(model.JOB_CODE));
  }
  std::int32_t opt = 0, aut = 0;
  Prepare_Store(model, opt, aut);
  if (single) {
    const Pattern_Items_Type& p = Pat(model, 1);
    out.Text("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
    out.Write("(19i4)", p.Job, p.Npr, model.NPHASE, Background_Code(p), p.Nex, p.Nsc, p.Nor, r.Dum, p.Iwg, p.Ilo, r.Ias, p.Res,
              p.Ste, r.Nre, r.Cry, p.Uni, p.Cor, opt, aut);
    if (p.Iwg == Weight_Scheme::Function) Write_Weighting(patterns, out, 1);
    return;
  }
  std::vector<std::int32_t> flags, ints;
  std::vector<float> weights;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    flags.push_back(Pat(model, k).PATTERN_REFINED);
    weights.push_back(Pat(model, k).W_PAT);
  }
  out.Text(orvl::Trim_Text(
               orvl::Pad_Text(out.Records("(a,i5,6x,90i2)", "NPATT  ", model.NPATTERNS, flags).front(), 256)) +
           " <- Flags for patterns (1:refined, 0: excluded)");
  out.Write("(a,90f6.3)", "W_PAT  ", weights);
  out.Text("!Nph Dum Ias Nre Cry Opt Aut");
  out.Write("(17i4)", model.NPHASE, r.Dum, r.Ias, r.Nre, r.Cry, opt, aut);
  out.Text("!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int");
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    const Pattern_Items_Type& p = Pat(model, k);
    out.Write("(14i4,a,i2)", p.Job, p.Npr, Background_Code(p), p.Nex, p.Nsc, p.Nor, p.Iwg, p.Ilo, p.Res, p.Ste, p.Uni, p.Cor, p.Anm,
              model.INTEGRATED_DATA(k) ? 1 : 0, "  !-> Patt#:", k);
  }
  out.Text("!");
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
    if (Pat(model, k).Iwg == Weight_Scheme::Function) Write_Weighting(patterns, out, k);
  bool measured = false;
  for (std::int32_t k = 1; k <= NPATT; ++k) measured = measured || Code_Number(Pat(model, k).Job) < 2;
  if (measured) {
    out.Text("!File names of data(patterns) files");
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) out.Text(Data_File_Line(model, messages, k));
  }
}

// ---------------------------------------------------------------------------------------
// Resolution files, output control and the instrument blocks
// ---------------------------------------------------------------------------------------

void Write_Output_And_Instrument_Lines(Model_Type& model, Pcr_Lines_Type& out) {
  const Run_Items_Type& r = model.RUN_ITEMS;
  out.Text("!");
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    if (!Has_Resolution_File(Pat(model, k).Res)) continue;
    out.Write("(a,i3)", "!  Resolution file for Pattern# ", k);
    out.Trimmed(model.Pattern_Data_Set(k).Resolution_File);
  }
  const Run_Output rpa = Output_Row(r.Rpa).Appending;
  if (r.SINGLE_PATTERN_LAYOUT) {
    const Pattern_Items_Type& p = Pat(model, 1);
    out.Text("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
    out.Write("(17I4)", p.Ipr, p.Ppl, p.Ioc, r.Mat, r.Pcr, p.Ls1, p.Ls2, p.Ls3, r.NLI, p.Prf, p.Ins, rpa, r.Sym, p.Hkl,
              p.Fou, r.Sho, p.Ana);
    if (p.Ipr == Intensity_Output::Profile_File_Named) {
      out.Text("!  File name (or filecode) of the *.spr file containing profile points information");
      out.Text(orvl::Pad_Text(model.Pattern_Data_Set(1).SPR_File, 512));
    }
  } else {
    out.Text("!Mat Pcr NLI Rpa Sym Sho");
    out.Write("(6i4)", r.Mat, r.Pcr, r.NLI, rpa, r.Sym, r.Sho);
    out.Text("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana");
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
      const Pattern_Items_Type& p = Pat(model, k);
      out.Write("(11i4,a,i2)", p.Ipr, p.Ppl, p.Ioc, p.Ls1, p.Ls2, p.Ls3, p.Prf, p.Ins, p.Hkl, p.Fou, p.Ana,
                "  !-> Patt#:", k);
    }
    // The reader takes the .spr names after the flag lines of all patterns.
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
      if (Pat(model, k).Ipr == Intensity_Output::Profile_File_Named) {
        out.Text("!  File name of the *.spr file containing profile points information");
        out.Text(orvl::Pad_Text(model.Pattern_Data_Set(k).SPR_File, 512));
      }
  }
  out.Text("!");
  Write_Pattern_Instrument_Blocks(model, out);
}

// ---------------------------------------------------------------------------------------
// Refinement control: cycles and the range of every pattern
// ---------------------------------------------------------------------------------------

void Write_Refinement_Control_Lines(Model_Type& model, Pcr_Lines_Type& out) {
  const Run_Items_Type& r = model.RUN_ITEMS;
  static constexpr std::string_view head = "!NCY  Eps  R_at  R_an  R_pr  R_gl";
  if (r.SINGLE_PATTERN_LAYOUT) {
    const Pattern_Items_Type& p = Pat(model, 1);
    if (p.Uni == X_Unit::Time_Of_Flight) {
      out.Text(std::string(head) + "    TOF-min      <Step>       TOF-max ");
      out.Write("(I3,1X,5(F5.2,1X),3f12.4)", r.NCY, r.Eps, r.R_at, r.R_an, r.R_pr, r.R_gl, p.Thmin, p.Step, p.Thmax);
    } else if (p.Uni == X_Unit::Laue) {
      out.Text(head);
      out.Write("(I3,1X,5(F5.2,1X),3f12.4)", r.NCY, r.Eps, r.R_at, r.R_an, r.R_pr, r.R_gl);
    } else if (p.Uni == X_Unit::Energy) {
      out.Text(std::string(head) + "      Emin       <Step>       Emax    ");
      out.Write("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4)", r.NCY, r.Eps, r.R_at, r.R_an, r.R_pr, r.R_gl, p.Thmin, p.Step,
                p.Thmax);
    } else {
      // Any other unit is a constant-wavelength range: the reader always reads this line.
      out.Text(std::string(head) + "     Thmin       Step       Thmax    PSD    Sent0");
      out.Write("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4,2F8.3)", r.NCY, r.Eps, r.R_at, r.R_an, r.R_pr, r.R_gl, p.Thmin,
                p.Step, p.Thmax, p.PSD, p.Sent0);
    }
  } else {
    out.Text(head);
    out.Write("(I3,1X,5(F5.2,1X))", r.NCY, r.Eps, r.R_at, r.R_an, r.R_pr, r.R_gl);
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
      if (model.INTEGRATED_DATA(k)) continue;
      const Pattern_Items_Type& p = Pat(model, k);
      if (p.Uni == X_Unit::Time_Of_Flight) {
        out.Write("(a,i2)", "!    TOF-min      <Step>       TOF-max  -> Patt#:", k);
        out.Write("(3F12.4)", p.Thmin, p.Step, p.Thmax);
      } else if (p.Uni == X_Unit::Energy) {
        out.Write("(a,i2)", "!      Emin      <Step>       Emax    -> Patt#:", k);
        out.Write("(F11.4,F11.6,F11.4)", p.Thmin, p.Step, p.Thmax);
      } else {
        out.Write("(a,i2)", "!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:", k);
        out.Write("(F11.4,F11.6,F11.4,2F8.3)", p.Thmin, p.Step, p.Thmax, p.PSD, p.Sent0);
      }
    }
  }
  out.Text("!");
}

// ---------------------------------------------------------------------------------------
// Names of a numbered series of data files (sequential mode over several patterns)
// ---------------------------------------------------------------------------------------

std::string Next_Sequence_Name(std::string_view name_in, std::string_view extension) {
  const std::string name = orvl::Trim_Text(name_in);
  const auto bar = name.rfind('_');
  if (bar == std::string::npos) return name;
  const auto dot = name.rfind('.');
  const std::size_t end = dot != std::string::npos && dot > bar ? dot : name.size();
  const std::size_t digits = end - bar - 1;
  // The number must be all digits; a count beyond 18 digits does not fit a 64-bit number.
  if (digits == 0 || digits > 18) return name;
  for (std::size_t i = bar + 1; i < end; ++i)
    if (name[i] < '0' || name[i] > '9') return name;
  const std::int64_t number = std::strtoll(name.substr(bar + 1, digits).c_str(), nullptr, 10);
  const std::string head = name.substr(0, bar + 1), tail = name.substr(end);
  // The next number of the series whose file exists: one pass over the folder instead of
  // one look-up per number, which could be 10^18 look-ups.
  const fs::path stem(head);
  const fs::path folder = stem.has_parent_path() ? stem.parent_path() : fs::path(".");
  const std::string prefix = stem.filename().string();
  const std::string suffix = tail + std::string(extension);
  std::int64_t best = -1;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), last; !ec && it != last; it.increment(ec)) {
    const std::string f = it->path().filename().string();
    if (f.size() != prefix.size() + digits + suffix.size() || f.compare(0, prefix.size(), prefix) != 0 ||
        f.compare(f.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string mid = f.substr(prefix.size(), digits);
    if (mid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::int64_t n = std::strtoll(mid.c_str(), nullptr, 10);
    if (n > number && (best < 0 || n < best)) best = n;
  }
  if (best < 0) return name;
  const std::string layout = orvl::Fortran_Write("(a,i0,a,i0,a)", "(a,i", digits, ".", digits, ")");
  return orvl::Fortran_Write(layout, head, best) + tail;
}

}  // namespace ks
