// kit/core/guard.cpp
// The error box at the top of a windowed program's loop.
#include "kit/guard.hpp"

#include <exception>

#include "kit/selectors.hpp"
#include "kit/system.hpp"

namespace kit {

bool Run_Guarded(const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const Kit_Failure&) {
    throw;
  } catch (const std::exception& e) {
    Message_Box(Box_Buttons::Ok, Box_Icon::Exclamation, e.what(), "Error Message");
  }
  return false;
}

}  // namespace kit
