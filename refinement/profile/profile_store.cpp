// profile_store.cpp
// The settings records of the patterns and phases. They hold the control values that
// the control-file reader and the run set-up give the profile, one record per pattern
// and per phase in a pattern.
#include "refinement/profile/profile_store.hpp"

#include <memory>

namespace ks {

namespace {

struct Settings_Tables {
  std::array<Pattern_Settings_Type, NPATT> Patterns;
  std::array<Phase_Settings_Type, NPHT * NPATT> Phases;
};

Settings_Tables& Tables() {
  static const std::unique_ptr<Settings_Tables> t = std::make_unique<Settings_Tables>();
  return *t;
}

}  // namespace

Pattern_Settings_Type& Pattern_Settings(std::int32_t pat) {
  return Tables().Patterns[static_cast<std::size_t>(Element_Offset<1>({pat}, {1}, {NPATT}))];
}

Phase_Settings_Type& Phase_Settings(std::int32_t ph, std::int32_t pat) {
  return Tables().Phases[Element_Offset<2>({ph, pat}, {1, 1}, {NPHT, NPATT})];
}

}  // namespace ks
