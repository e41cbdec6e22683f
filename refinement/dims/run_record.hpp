// run_record.hpp
// The run record: the whole state of one refinement run, one sub-record per area (and the
// records of the parameter store and the cycle state of refinement/dims). The members keep
// the names the areas gave their state (run.Lsq.VALX, run.Cycle.CURRENT_CYCLE, run.Messages.MESSAGE_UNIT),
// so that a search for a name still finds it. The record holds some 40 MB of fixed tables:
// it lives on the heap (New_Run), never on the stack.
//
// The sub-record types are plain data: those of the areas below the parameter store (the
// messages, the control-file reader's state) in the areas' own headers, the records of the
// parameter store each in its header of this area (run_limits.hpp, model.hpp, patterns.hpp,
// ...), all others in the state headers of this area (<area>_state.hpp). The routines that
// work on them stay in their areas. Only a routine that hands the run on to several areas
// takes the run: the file that reaches into the run includes this header, a header that only
// declares such routines includes run_fwd.hpp, and every other file includes the headers of
// the records it uses.
#pragma once
#include <memory>

#include "library/text/file_units.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/final_output_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_state.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/setup_state.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/superspace_state.hpp"
#include "refinement/dims/writer_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// The whole state of one refinement run.
struct Run_Type {
  Limits_Type Limits;                              ///< the run-time limits (refinement/dims)
  Model_Type Model;                                ///< the model: phases, atoms, their parameters and codes
  Patterns_Type Patterns;                          ///< the patterns: observed, calculated, background
  Reflections_Type Reflections;                    ///< the reflections of each pattern
  Laue_Lists_Type Laue;                            ///< the Laue patterns' unique and correction lists
  Profile_Work_Type Profile_Work;                  ///< the profile's work arrays
  Cycle_Setup_Type Cycle_Setup;                    ///< what the run set-up leaves for the cycles
  Lsq_Work_Type Lsq;                               ///< the least-squares workspace
  Cycle_State_Type Cycle;                          ///< what the least-squares cycle leaves for the run
  Messages_Type Messages;                          ///< the message writers (messages/messages.hpp)
  Read_State_Type Read;                            ///< the control-file reader (dims/read_state.hpp)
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
  Rigid_Bodies_State_Type Rigid_Bodies;            ///< the rigid bodies
  Superspace_State_Type Superspace;                ///< the modulated phases' reflections and moment tables
  orvl::Unit_Table_Type Units;                     ///< the run's numbered file units (bound by KS2K_MAIN)
};

/// A new run record, every member at its initial value (run_record.cpp).
std::unique_ptr<Run_Type> New_Run();

/// The records of `run` that the structure-factor routines of a reflection use.
inline Sf_Records_Type Sf_Records_Of(Run_Type& run) {
  return {run.Limits, run.Model,       run.Patterns, run.Reflections,       run.Profile_Work, run.Cycle_Setup,  run.Lsq,
          run.Cycle,  run.Messages,    run.Read,     run.Structure_Factors, run.Superspace,   run.Rigid_Bodies, run.Main};
}

}  // namespace ks
