// run_driver.cpp
// The run of the stacking-fault program, step by step.
#include "programs/stravel/stravel_run.hpp"

namespace stravel {

int Run_Stravel(Stravel_Run_Type&, const std::vector<std::string>&) {
  throw Stravel_Stop(" => The stacking-fault run is not available in this build");
}

}  // namespace stravel
