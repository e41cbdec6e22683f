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

TEST(Run_Record_Aliases, OldNamesOfEveryAreaNameTheLegacyRecord) {
  const Run_Type& run = Legacy_Run();
  const std::vector<std::pair<const void*, const void*>> names{
      {&Export_Error, &run.Export.Export_Error},
      {&Intensities_Error, &run.Intensities.Intensities_Error},
      {&INT_WEIGHTED_FOBS2, &run.Intensities.INT_WEIGHTED_FOBS2},
      {&LAUE_FILES_READ, &run.Intensities.LAUE_FILES_READ},
      {&BKG_EACH_CYCLE, &run.Main.BKG_EACH_CYCLE},
      {&FINAL_RBRAGG, &run.Final_Output.FINAL_RBRAGG},
      {&LAST_WEIGHT_FRACTIONS, &run.Final_Output.LAST_WEIGHT_FRACTIONS},
      {&LPROMPT, &run.Main.LPROMPT},
      {&LSQ_Singular_Params, &run.Main.LSQ_Singular_Params},
      {&POINT_PASS_THREADS, &run.Main.POINT_PASS_THREADS},
      {&CURRENT_FILE_NAME, &run.Main.CURRENT_FILE_NAME},
      {&SEQ_PAUSE, &run.Main.SEQ_PAUSE},
      {&CYL_ABS_K, &run.Profile.CYL_ABS_K},
      {&Results_Error, &run.Results.Results_Error},
      {&PROFILE_KVECTORS, &run.Results.PROFILE_KVECTORS},
      {&Structure_Factor_Error, &run.Structure_Factors.Structure_Factor_Error},
      {&SPECIES_SLOTS, &run.Structure_Factors.SPECIES_SLOTS},
  };
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(names[k].first, names[k].second) << "name " << k;
}

}  // namespace
}  // namespace ks
