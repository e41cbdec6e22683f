// run_record.hpp
// The run record: the whole state of one refinement run, one sub-record per area (and the
// parameter store and the cycle state of refinement/dims). The members keep the names the
// areas gave their state (run.Store.VALX, run.Cycle.CURRENT_CYCLE, run.Messages.MESSAGE_UNIT),
// so that a search for a name still finds it. The record holds some 40 MB of fixed tables:
// it lives on the heap (New_Run), never on the stack.
//
// The sub-record types are plain data: those of the areas below the parameter store (the
// messages, the control-file reader's state) in the areas' own headers, all others in the
// state headers of this area (<area>_state.hpp). The routines that work on them stay in
// their areas.
#pragma once
#include <memory>

#include "library/text/file_units.hpp"
#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/dims_state.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/final_output_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/profile_state.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/dims/setup_state.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/writer_state.hpp"
#include "refinement/main/messages.hpp"

namespace ks {

/// The whole state of one refinement run.
struct Run_Type {
  Store_Type Store;                                ///< the parameter store (refinement/dims)
  Cycle_State_Type Cycle;                          ///< what the least-squares cycle leaves for the run
  Messages_Type Messages;                          ///< the message writers (main/messages.hpp)
  Read_State_Type Read;                            ///< the control-file reader (control_file/read_state.hpp)
  Codes_State_Type Codes;                          ///< the refinement codes
  Pattern_Input_State_Type Pattern_Input;          ///< the pattern readers
  Setup_State_Type Setup;                          ///< the run set-up
  Profile_State_Type Profile;                      ///< the profile
  Structure_Factors_State_Type Structure_Factors;  ///< the structure factors
  Results_State_Type Results;                      ///< the cycle results
  Writer_State_Type Writer;                        ///< the control-file writer
  Intensities_State_Type Intensities;              ///< the integrated intensities
  Export_State_Type Export;                        ///< the structure and result files
  Final_Output_State_Type Final_Output;            ///< the final output
  Main_State_Type Main;                            ///< the main program, run driver and their services
  orvl::Unit_Table_Type Units;                     ///< the run's numbered file units (bound by KS2K_MAIN)
};

/// A new run record, every member at its initial value (run_record.cpp).
std::unique_ptr<Run_Type> New_Run();

/// Transition: the one process-wide record whose members the old names of the areas not yet
/// converted alias. Created on the first call, from whichever translation unit initialises
/// an alias first, so that the order of their initialisation does not matter; never
/// destroyed, so that nothing that runs at exit finds it gone. Defined in legacy_run.cpp, a
/// target of its own below the message writers and the reader's state, whose aliases call it
/// too. Out of line, as New_Run is, so that the translation units that name the record do
/// not each compile its constructor. Removed once every area takes the record.
Run_Type& Legacy_Run();

// Transition: aliases of the legacy run record; removed once every area takes the record.
// The headers below the parameter store (messages.hpp, read_state.hpp) cannot name the
// record before it is complete: their aliases are here, and each of them includes this
// header after its own declarations. So are those of the two headers whose records the
// store is made of (model_items.hpp, agreement_items.hpp), which this header includes.

// main/messages.hpp
inline auto& MESSAGE_UNIT = Legacy_Run().Messages.MESSAGE_UNIT;
inline auto& SEQ_MODE = Legacy_Run().Messages.SEQ_MODE;
inline auto& SEQ_COUNT = Legacy_Run().Messages.SEQ_COUNT;
inline auto& SEQ_SAVE_XY = Legacy_Run().Messages.SEQ_SAVE_XY;
inline auto& DATE_TIME_STAMP = Legacy_Run().Messages.DATE_TIME_STAMP;
// The message writers without their record, for the areas that do not pass it yet.
inline void WRITE_MESSAGE(std::string_view text) { WRITE_MESSAGE(Legacy_Run().Messages, text); }
[[noreturn]] inline void Fatal_Stop(std::string_view text) { Fatal_Stop(Legacy_Run().Messages, text); }
inline void WRITE_MESSAGE_STOP(std::string_view text, int stop) {
  WRITE_MESSAGE_STOP(Legacy_Run().Messages, text, stop);
}
inline void Rethrow_Loop_Error(const orvl::Parallel_Loop_Errors& errors) {
  Rethrow_Loop_Error(Legacy_Run().Messages, errors);
}
inline int END_PROGRAM(std::string_view text) { return END_PROGRAM(Legacy_Run().Messages, text); }
inline void Close_Output_Unit(int unit) { Close_Output_Unit(Legacy_Run().Messages, unit); }
inline void Flush_Output_Unit(int unit) { Flush_Output_Unit(Legacy_Run().Messages, unit); }
inline void WRITE_MESSAGE_NUM(std::string_view text, std::int32_t i, float x, std::int32_t kind) {
  WRITE_MESSAGE_NUM(Legacy_Run().Messages, text, i, x, kind);
}
inline void WRITE_MESSAGE_NUM(std::string_view text, std::int32_t i, float x, std::int32_t kind,
                              std::string_view tail) {
  WRITE_MESSAGE_NUM(Legacy_Run().Messages, text, i, x, kind, tail);
}
inline void READ_LINE(std::string& text) { READ_LINE(Legacy_Run().Messages, text); }
inline void WRITE_PROMPT(std::string_view text) { WRITE_PROMPT(Legacy_Run().Messages, text); }
inline void WRITE_CPU_TIME(std::int32_t code) { WRITE_CPU_TIME(Legacy_Run().Messages, code); }
inline void DATE_TIME_TEXT(std::string& date, std::string& time) {
  DATE_TIME_TEXT(Legacy_Run().Messages, date, time);
}

// control_file/read_state.hpp
inline auto& LINE_READ_STATUS = Legacy_Run().Read.LINE_READ_STATUS;
inline auto& LINE_READ_MESSAGES = Legacy_Run().Read.LINE_READ_MESSAGES;
inline auto& PCR_Error = Legacy_Run().Read.PCR_Error;
inline auto& PCR_Error_Text = Legacy_Run().Read.PCR_Error_Text;
// (forwarding overloads for the callers in areas that do not pass the record yet)
inline void Clear_Read_State() { Clear_Read_State(Legacy_Run().Read); }
inline void Set_Read_Error(std::int32_t status, std::string_view line) {
  Set_Read_Error(Legacy_Run().Read, status, line);
}
inline void Set_PCR_Error(std::string_view text) { Set_PCR_Error(Legacy_Run().Read, text); }

// dims/model_items.hpp
inline auto& RUN_ITEMS = Legacy_Run().Store.RUN_ITEMS;
inline auto& JOB_CODE = Legacy_Run().Store.JOB_CODE;
inline auto& CODES_SPLIT = Legacy_Run().Store.CODES_SPLIT;
inline auto& NPAR_REFINED = Legacy_Run().Store.NPAR_REFINED;

// dims/agreement_items.hpp
inline auto& CYCLE_CONDITION_NUMBER = Legacy_Run().Store.CYCLE_CONDITION_NUMBER;

// Members of the main program's record that areas below it use: the extinction warning
// (set by the integrated intensities), the "-temp" option (read by the run set-up) and the
// data files of the run (read by the final output's sequential summary). Here, so that those
// areas need no header of the main program for them.
inline auto& EXTINCTION_WARNING = Legacy_Run().Main.EXTINCTION_WARNING;
inline auto& TEMPERATURE_FILE_NAME = Legacy_Run().Main.TEMPERATURE_FILE_NAME;
inline auto& RUN_DATA_FILES = Legacy_Run().Main.RUN_DATA_FILES;

}  // namespace ks
