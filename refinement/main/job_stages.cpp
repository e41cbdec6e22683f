// job_stages.cpp
// The job stages declared in job_stages.hpp that the run driver calls besides the cycle:
// the simulated annealing and the Monte-Carlo search are in
// refinement/global_search.
#include "refinement/main/job_stages.hpp"
