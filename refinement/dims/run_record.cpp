// run_record.cpp
// Creation of the run record.
#include "refinement/dims/run_record.hpp"

namespace ks {

// Value-initialised: every member without an initialiser of its own starts at zero, as the
// namespace-scope variables that the record replaces did.
std::unique_ptr<Run_Type> New_Run() { return std::unique_ptr<Run_Type>(new Run_Type()); }

}  // namespace ks
