// thread_wait.cpp
// The start-up default of the OpenMP run time's wait policy (thread_wait.hpp).
#include "library/math/thread_wait.hpp"

#include <cstdlib>

namespace orvl {

namespace {

/// Whether the environment gives `name` a value (an empty one counts as none).
bool Has_Value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

// The first priority open to programs: this runs before the constructors of default priority,
// among them the statically linked run time's, which reads the environment once. C linkage
// gives the link option that keeps this object a plain name.
extern "C" __attribute__((constructor(101))) void Set_Default_Thread_Wait() {
  if (Has_Value("OMP_WAIT_POLICY") || Has_Value("GOMP_SPINCOUNT")) return;
  setenv("OMP_WAIT_POLICY", Default_Wait_Policy, 1);
}

}  // namespace orvl
