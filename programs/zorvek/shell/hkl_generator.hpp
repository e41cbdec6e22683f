// hkl_generator.hpp
// The reflection generator of the main window: the reflections of a trial cell and space
// group in the present X space, shown as marks and tuned with sliders in window 156.
#pragma once
#include <string>

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_HKLGen = 156;

/// The input dialog of the generator (space group, wavelength or time-of-flight
/// constants); err true with "Cancelled" or a refusal in errmess.
void Read_HKLGen_Input(Zorvek_Type& z, bool& err, std::string& errmess);

}  // namespace zv
