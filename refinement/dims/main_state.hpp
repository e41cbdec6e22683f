// main_state.hpp
// The run state of the main program and its services (refinement/main: the command line,
// the run driver and the job stages, the sequential mode, the run-file opener, the
// least-squares solution, the background and the per-point pass) as plain data, a member
// of the run record (run_record.hpp). The messages and the final output have records of
// their own. The routines stay in refinement/main.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/cycle_phase_times.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

/// The run state of the main program and its services.
/// The exit status of a run that ended normally but did not save its model: the fit got
/// worse, the control file was left as it was and the model went to the .new file. The
/// fronts that start the program tell it from a failure by it.
inline constexpr int Model_Not_Saved_Status = 3;

/// How near the normal matrix of a solution came to singular in its single-precision values
/// (normal_equations.hpp): a matrix the data cannot decide solves all the same, since its
/// rounding leaves every pivot some size, and its shifts and standard deviations then say
/// nothing of the parameters involved.
struct Singular_In_Effect_Type {
  /// Condition estimate of the matrix brought to unit diagonal (1 for a single parameter).
  double Condition = 0.0;
  /// The correlation of largest modulus and its two parameters (0 when fewer than two).
  double Correlation = 0.0;
  std::int32_t First = 0, Second = 0;
  /// The parameters the data cannot decide, in increasing order; empty when the matrix is
  /// resolved.
  std::vector<std::int32_t> Params;
};

struct Main_State_Type {
  // The command line (main_program.hpp).
  std::string cmd_line;   ///< the arguments joined into one line; blank when there were none
  bool LPROMPT = false;   ///< wait for <Enter> before the program ends
  /// The command line gave a third word other than "lprompt": the messages go to the log
  /// of the code (the row of the log in run_outputs.cpp names it).
  bool LOG_CODE = false;
  /// The data file named on the command line, as typed (blank when none). A control file
  /// of the multi-pattern layout names its data files itself: outside a sequential series
  /// this one must be its pattern 1's, or the run stops before it writes anything.
  std::string DATA_FILE_ARGUMENT;
  std::string ANSWER = "s";

  // The run driver (run_driver.hpp).
  /// The data files of patterns 1 to NPATTERNS as the run read them, without extension
  /// ([pattern - 1]): the control-file writer of a multi-pattern sequential series moves the
  /// stored names on to the next files of the series before the run's summaries are written.
  std::vector<std::string> RUN_DATA_FILES;
  /// Set by the final output when the control file was left as it was and the model went
  /// to the .new file (the fit got worse, the control file was changed during the run): the
  /// names of the two files and why ("the fit got worse, the control file job.pcr was not
  /// changed"); blank when the run saved its model where it was to go. The program's last
  /// line and exit status say so.
  std::string KEPT_CONTROL_FILE, MODEL_NEW_FILE, MODEL_NEW_REASON;
  /// Set by the final output of a refinement under restraints: the data Chi2 and the sum of
  /// the data and the restraints at the first and the last cycle, which the program's last
  /// line repeats; blank otherwise.
  std::string RESTRAINED_FIT_NOTE;
  /// The step of the run under way ("reading the control file", "cycle 3 of the refinement",
  /// ...): what a run that runs out of memory names.
  std::string RUN_STEP;
  /// The message on a file that the run writes again and again as it goes (a frame of the
  /// annealing viewer) once a write of it failed: the run writes it no more and goes on, and
  /// the run driver stops the run with this message when the job has ended, so that it ends
  /// as failed; blank while every write went well.
  std::string FOLLOWED_FILE_FAILURE;
  /// Said at the start of each run when a limit of the address space (ulimit -v) leaves room
  /// for fewer threads than the processors offer; blank otherwise.
  std::string THREAD_LIMIT_NOTE;

  // The job stages (job_stages.hpp).
  /// Set, with its text (120 characters), by the extinction correction of integrated
  /// intensities when it had to fix a correction to 1.0; the run driver repeats the text
  /// once at the end of the run.
  bool EXTINCTION_WARNING = false;
  std::string EXTINCTION_WARNING_TEXT;

  // The sequential mode (sequential_mode.hpp).
  /// Copies made after each run: the profile file, the per-phase reflection files, the
  /// per-phase .mic, strain and size files, and the per-phase distance files.
  bool SEQ_SAVE_PRF = false;
  bool SEQ_SAVE_HKL = false;
  bool SEQ_SAVE_MIC = false;
  bool SEQ_SAVE_DIS = false;
  /// Wait for <Enter> at the end of the series.
  bool SEQ_PAUSE = true;
  /// The "-temp" option was given: the run set-up is to read the sample temperature from the
  /// file TEMPERATURE_FILE_NAME.
  bool TEMPERATURE_FILE_FLAG = false;
  std::string TEMPERATURE_FILE_NAME;
  /// The data-file name before its number (256 characters).
  std::string DATA_CODE;

  // The run-file opener (run_files.hpp).
  std::int32_t CURRENT_UNIT = 0;      ///< unit of the last call
  std::string CURRENT_FILE_NAME;      ///< name the last call tried (or opened)
  bool MULTI_PATTERN_NAMING = false;  ///< set by code 1000: names carry the pattern suffix
  std::string PATTERN_SUFFIX;         ///< rebuilt by every call: "" or "_n"
  bool HKL_OUT_NAMING = false;        ///< the last code-6 call tried a fallback name
  /// What CODEFIL and DATA_FILE_EXT hand out for pattern 0 (none) and for numbers outside
  /// the table: blank, reset on every such call.
  std::string No_Name;
  std::string No_Ext;

  // The least-squares solution (normal_equations.hpp).
  /// Error state of the solution: cleared on entry by every routine that sets it.
  bool LSQ_Error = false;
  std::string LSQ_Error_Text;  ///< at most 150 characters
  /// Condition estimate of the last solution: norm of the equilibrated matrix times the
  /// norm of its inverse (1 for a single parameter).
  float COND_ESTIMATE = 0.0f;
  /// Parameter numbers met by the last solution that failed on a pivot: the parameter whose
  /// column had no pivot left, then those whose columns it depends on.
  std::vector<std::int32_t> LSQ_Singular_Params;
  /// How near singular the matrix of the last solution of the run came; cleared when the
  /// cycles start.
  Singular_In_Effect_Type LSQ_Singular_In_Effect;

  // The background (background.hpp).
  /// Per pattern, set when the cycle starts: the background is rebuilt every cycle (and
  /// points without reflections still get their per-point call); the background is a
  /// profile read from a file and scaled (Nba = 1 given positive).
  Fixed_Table<bool, NPATT> BKG_EACH_CYCLE{"BKG_EACH_CYCLE"};
  Fixed_Table<bool, NPATT> NBA_ONE_POSITIVE{"NBA_ONE_POSITIVE"};

  // The per-point pass (point_pass.hpp).
  /// Threads of the per-point pass: 0 (the default) all that the run time offers, each
  /// region of the pass on as many of them as its work pays for; -t: t threads for every
  /// region whatever its work (tests of small problems on many threads).
  int POINT_PASS_THREADS = 0;
  /// Where the cycle adds the time of its phases (cycle_phase_times.hpp); none in a run of
  /// the program.
  Cycle_Phase_Times_Type* PHASE_TIMES = nullptr;
};

}  // namespace ks
