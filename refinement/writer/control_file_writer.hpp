// control_file_writer.hpp
// The control-file writer: writes the refined model held in the parameter store back as a
// control file (.pcr) in the layout that the control-file reader reads, so that runs chain.
// With Pcr = 1 the control file itself is replaced; with any other non-zero Pcr the model
// goes to <job code>.new beside it. The file is replaced whole (library/text/file_replacement:
// a temporary file renamed over it, a device written in place, a link to another user's
// file refused), so a failure never loses the file that was there. The control file that the
// run read is replaced only while it is the file read, as it was read (its bytes too, which a
// file system of whole seconds hides from the times), by an exchange of names that no save can
// slip into: a control file changed since (saved in place, or by a rename as editors save),
// read-only, or one that cannot be replaced (a link into a folder that may not be written,
// another user's file) is left as it is, the model goes to the .new file, and the run says
// why. Failures set the reader's error flag and text (read_state.hpp) and are reported through
// the message writer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/file_replacement.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Writes the whole control file of the current model (no arguments, no result). On a
/// failure the target file is left as it was and PCR_Error is set with the message. When
/// the model goes to the .new file in place of the control file (a value it cannot hold,
/// the control file changed during the run), the run's main state names both files and why.
void WRITE_PCR(Run_Type& run);

/// Who chose the layout of a single pattern: the refinement run writes the classical layout
/// only for a title that begins with "COMM"; the editor writes the layout its user sees.
enum class Pcr_Layout_Rule { Title_Comm, As_Set };
/// WRITE_PCR with the layout of a single pattern chosen by `rule`.
void WRITE_PCR(Run_Type& run, Pcr_Layout_Rule rule);
/// The same with what a test plants at the last moment of the replacement of the run's
/// control file (an editor's save, as late as one can land), and the way it takes.
void WRITE_PCR(Run_Type& run, Pcr_Layout_Rule rule, const orvl::Replacement_Seam_Type& seam);
/// The lines that WRITE_PCR by `rule` would write of the current model, without writing
/// them: a front compares them with those of the file to tell whether its model holds
/// edits not yet saved.
std::vector<std::string> Control_File_Lines(Run_Type& run, Pcr_Layout_Rule rule);

/// The rule of the final output that keeps the control file when the fit became worse:
/// true when |Cry| < 2, every pattern in use has Job -1, 0, 1 or 4, Pcr is not 2 already,
/// `final_chi2` is not below 1.2 times the reference Chi2 of the file read (a NaN counts as
/// not below) and the run is not in sequential mode. The caller then sets Pcr to 2.
bool Pcr_Goes_To_New_File(const Model_Type& model, const Messages_Type& messages, float final_chi2);

/// The three warning lines written when the model goes to the .new file.
std::vector<std::string> New_File_Warning_Lines();

/// The parameter limits of the cell parameters of every phase in every pattern in use
/// taken from the cell-limit table of the run set-up. Writes nothing.
void SET_CELL_LIMITS(const Limits_Type& limits, Model_Type& model, const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq);

/// The data-file name of a numbered series advanced to the next existing file of the series
/// ("run_007" to "run_009" when "run_009" + `extension` exists and "run_008" does not); the
/// name unchanged when the series has no further file or the name carries no number.
std::string Next_Sequence_Name(std::string_view name, std::string_view extension);

}  // namespace ks
