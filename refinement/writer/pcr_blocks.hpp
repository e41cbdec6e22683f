// pcr_blocks.hpp
// The pieces of the control-file writer shared by its sources: the lines of the file being
// built, the writing context of a phase, and the block writers that WRITE_PCR calls in file
// order. The whole file is built in memory first; a block that the model needs but that this
// build cannot write records a refusal, a value that has no form in the file a fault, and
// then no file is written at all.
#pragma once
#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/fortran_model_write.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/writer_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// The records of the control file being written, the first refusal met, and the first
/// line that holds a number the reader cannot take back. Numbers are written so that the
/// reader takes each as written: one too wide for its field, or touching the field before
/// it, goes in a wider field after a blank instead of asterisks (NaN and infinities have
/// no such form), and a small value whose layout would cut it to another value (an
/// occupancy of 1/48 as 0.02083) keeps the digits that give it back.
struct Pcr_Lines_Type {
  std::vector<std::string> Lines;
  std::string Refusal;  ///< the feature that could not be written; empty when none
  std::string Fault;    ///< what of the model cannot be written as it stands; empty when none
  std::int32_t Unreadable_Line = 0;  ///< line (from 1) of the first number that cannot be read back; 0 when none

  /// The records that `format` makes of the values (run-time formats included), to be
  /// appended next; a number without readable form marks the next line.
  template <class... A>
  std::vector<std::string> Records(std::string_view format, const A&... values) {
    auto items = orvl::Fortran_Items(Code_Number(values)...);
    return Records_Of_Items(format, items);
  }
  std::vector<std::string> Records_Of_Items(std::string_view format, std::span<const orvl::Fortran_Item> items) {
    int unreadable = 0;
    auto records = orvl::Fortran_Write_Model_Items(format, items, unreadable);
    if (unreadable > 0 && Unreadable_Line == 0) Unreadable_Line = static_cast<std::int32_t>(Lines.size()) + 1;
    return records;
  }
  /// Appends the records that `format` makes of the values.
  template <class... A>
  void Write(std::string_view format, const A&... values) {
    for (auto& r : Records(format, values...)) Lines.push_back(std::move(r));
  }
  /// Appends one record as it stands.
  void Text(std::string_view line) { Lines.emplace_back(line); }
  /// Appends the text without its trailing blanks.
  void Trimmed(std::string_view line) { Lines.push_back(orvl::Trim_Text(line)); }
  /// Records that `feature` is needed by the model but cannot be written here (first one kept).
  void Refuse(std::string_view feature) {
    if (Refusal.empty()) Refusal = std::string(feature);
  }
  /// Records that a value of the model has no form in the file (first one kept).
  void Reject(std::string_view why) {
    if (Fault.empty()) Fault = std::string(why);
  }
};

/// What the phase loop hands to the atom-list writers: the output, the phase, its atoms
/// (atom i is row Atom_Offset + i of the atom store), the atom being written, the factors of
/// x, y, z, Biso and Occ (a cell length for the stacking axis of a layered phase), and a
/// work text for run-time formats.
struct Phase_Writing_Context_Type {
  Pcr_Lines_Type* Unit = nullptr;
  std::int32_t Phase = 0;
  std::int32_t Nat = 0;
  std::int32_t Atom_Offset = 0;
  std::int32_t Atom_Counter = 0;
  std::array<float, 5> Factor{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  std::string Work;  ///< 256 characters
};

// Global and pattern sections, in file order.
void Write_Title_And_Job_Lines(Model_Type& model, const Patterns_Type& patterns, const Cycle_State_Type& cycle,
                               const Messages_Type& messages, Pcr_Lines_Type& out);
void Write_Output_And_Instrument_Lines(Model_Type& model, Pcr_Lines_Type& out);
void Write_Pattern_Instrument_Blocks(Model_Type& model, Pcr_Lines_Type& out);
void Write_Refinement_Control_Lines(Model_Type& model, Pcr_Lines_Type& out);
void Write_Background_Points_And_Regions(const Model_Type& model, Pcr_Lines_Type& out);
void Write_Scattering_Factors(const Model_Type& model, Pcr_Lines_Type& out);
void Write_Pattern_Refinement_Lines(Model_Type& model, const Profile_Work_Type& profile_work, Pcr_Lines_Type& out);

/// The number of propagation vectors of the phase as its phase line writes it (negative
/// when it was read negative).
std::int32_t Written_Nvk(const Model_Type& model, std::int32_t phase);

/// The phase loop: every phase with its header, atoms, profile blocks and own trailing lines.
void Write_Phases(Run_Type& run, Pcr_Lines_Type& out);
/// The profile block of a phase for one pattern (the integrated-intensity scale and
/// extinction lines in place of the profile head and widths where they apply).
void Write_Phase_Pattern_Block(Run_Type& run, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern);
/// The symmetry block of a phase after its space-group line: the operator counts and the
/// operators (each followed by its displacement matrices, then its magnetic ones, where the
/// phase has them), the symmetry lines, or the time-reversal list, as the phase gives them.
void Write_Symmetry_Block(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase);
/// The scale and extinction lines of an integrated-intensity phase in one pattern.
void Write_Integrated_Scale_Block(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern);

// Atom-list writers, chosen by the phase's Jbt.
void WRITE_ATOMS_CRYST(Model_Type& model, Writer_State_Type& writer, Phase_Writing_Context_Type& context);
void WRITE_ATOMS_MAG(Model_Type& model, Phase_Writing_Context_Type& context);
void WRITE_ATOMS_MAGFF(Model_Type& model, Writer_State_Type& writer, Phase_Writing_Context_Type& context);
/// The atoms of a rigid-body phase; angles held in radians are written in degrees.
void WRITE_ATOMS_RIGID(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Writer_State_Type& writer, Phase_Writing_Context_Type& context);
void WRITE_ATOMS_SUPERSPACE(const Model_Type& model, Phase_Writing_Context_Type& context);
/// The symmetry-mode blocks of a |Jbt| = 6 phase, after its atom list.
void WRITE_MODES(const Model_Type& model, Phase_Writing_Context_Type& context);
/// The record of the shape table of a SASH atom (the next one of the running counter).
void Write_Shape_Record(const Model_Type& model, Writer_State_Type& writer, Pcr_Lines_Type& out);

// Blocks of a phase in one pattern that follow its profile lines.
void WRITE_PEAK_SHIFTS(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern);
void WRITE_SIZE_STRAIN(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern);
void WRITE_PATTERN_TRAILING_LINES(Model_Type& model, const Reflections_Type& reflections, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern);
// Blocks of a phase after its pattern loop, and of the run after the last phase.
void WRITE_PHASE_TRAILING_LINES(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase);
void WRITE_RUN_TRAILING_LINES(const Limits_Type& limits, Model_Type& model, const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Pcr_Lines_Type& out);

/// The text of a refusal: "<feature> is not available in this build".
std::string Not_Available_Text(std::string_view feature);

}  // namespace ks
