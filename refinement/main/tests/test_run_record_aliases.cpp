// The old names of the areas above the parameter store name the members of the legacy run
// record, so that converted and unconverted code see the same storage.
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/control_file/spr_file.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/intensity_output.hpp"
#include "refinement/intensities/laue_raw_data.hpp"
#include "refinement/main/background.hpp"
#include "refinement/main/final_output.hpp"
#include "refinement/main/main_program.hpp"
#include "refinement/main/normal_equations.hpp"
#include "refinement/main/point_pass.hpp"
#include "refinement/main/run_files.hpp"
#include "refinement/main/sequential_mode.hpp"
#include "refinement/pattern_input/pattern_input.hpp"
#include "refinement/profile/geometric_factor.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_listings.hpp"
#include "refinement/setup/reflection_lists.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"
#include "refinement/structure_factors/structure_factors.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {
namespace {

// Compares addresses, not contents: an old name bound to a separate object holding equal values
// would still fail, since a write through one name would then not be seen through the other.
TEST(Run_Record_Aliases, OldNamesOfEveryAreaNameTheLegacyRecord) {
  // Held by reference, because a copy of the record would have members at other addresses and
  // every pair below would differ.
  const Run_Type& run = Legacy_Run();
  // Each row puts the old name first and the record's member second. Pointers of type const void*
  // let members of unrelated types share one table, at the price that only the address is
  // compared, not the type.
  const std::vector<std::pair<const void*, const void*>> names{
      {&Working_Cell, &run.Codes.Working_Cell},
      {&PARAM_NAME_LIST, &run.Codes.PARAM_NAME_LIST},
      {&Param_Name_Error_Text, &run.Codes.Param_Name_Error_Text},
      {&CONSOLE_PROMPT, &run.Read.CONSOLE_PROMPT},
      {&pcr::Current_Line, &run.Read.Current_Line},
      {&PROFILE_INTENSITIES, &run.Read.PROFILE_INTENSITIES},
      {&TEMPERATURE_FILE_NAME, &run.Main.TEMPERATURE_FILE_NAME},
      {&ISIS_HEADING, &run.Pattern_Input.ISIS_HEADING},
      {&WORK_METRIC, &run.Setup.WORK_METRIC},
      {&FORM_FACTOR_RECORD_COUNTER, &run.Writer.FORM_FACTOR_RECORD_COUNTER},
  };
  // A mismatch does not stop the loop, so one run reports every broken name. The number printed is
  // the row's position counted from zero: "name 3" is CONSOLE_PROMPT, and a row inserted above it
  // shifts that number.
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(names[k].first, names[k].second) << "name " << k;
}

}  // namespace
}  // namespace ks
