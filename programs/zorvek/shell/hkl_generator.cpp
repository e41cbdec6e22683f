// hkl_generator.cpp
// The reflection generator's entries; the generator itself comes with a later build.
#include "programs/zorvek/shell/hkl_generator.hpp"

#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

void Read_HKLGen_Input(Zorvek_Type&, bool& err, std::string& errmess) {
  err = true;
  errmess = "The reflection generator (HKL Gen) is not available in this build";
}

}  // namespace zv
