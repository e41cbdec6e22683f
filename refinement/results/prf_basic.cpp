// prf_basic.cpp
// The short profile file: the title line of the profile file, a few header records, then
// the observed and calculated profiles and the reflection list as blocks of numbers with a
// fixed count per line. Nothing is shifted or scaled; the abscissae follow from record 3.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {

namespace {

constexpr int Prf_Unit = 17;

/// Decimals of a profile value in seven columns, from the largest intensity.
std::int32_t Profile_Decimals(double ymax) {
  return ymax < 100.0 ? 4 : ymax < 1000.0 ? 3 : ymax < 10000.0 ? 2 : ymax < 100000.0 ? 1 : 0;
}

}  // namespace

std::string Profile_Block_Layout(double ymax) {
  return "(8(F7." + std::to_string(Profile_Decimals(ymax)) + ",1X))";
}

void WRITE_PRF_BASIC(Model_Type& model, const Patterns_Type& patterns, const Reflections_Type& reflections,
                     const Profile_Work_Type& profile_work, std::int32_t pattern, std::int32_t nkv, std::int32_t nref,
                     float zero, float ymax) {
  if (pattern < 1 || pattern > NPATT || !patterns.Y.Allocated() ||
      pattern > static_cast<std::int32_t>(patterns.Y.Extent(1)))
    return;
  const std::int32_t p = pattern;
  const auto& pd = model.Pattern_Data_Set(p);
  const auto& it = pd.Items;
  const std::int32_t npts = std::clamp<std::int32_t>(it.NPTS, 0, static_cast<std::int32_t>(patterns.Y.Extent(0)));
  nref = std::clamp<std::int32_t>(nref, 0, static_cast<std::int32_t>(reflections.IREFS.Extent(0)));

  Write_Profile_Title(model, Prf_Unit);
  orvl::Unit_Write(Prf_Unit, "(A,F9.4)", "3111   1.0000", zero);
  orvl::Unit_Write(Prf_Unit, "(2F8.3,F8.5,2I8)", it.Thmax, it.Thmin, it.Step, 8, Code_Number(it.Uni));
  const auto c = Conversion_Values(model, profile_work, p);
  orvl::Unit_Write(Prf_Unit, "(I3," + orvl::Apart_Integer_Descriptor(npts, 7) + ",5F10.5)", model.NPHASE, npts, it.Lambda1, it.Lambda2, c[0], c[1], c[2]);
  Write_Count_Lines(model, reflections, p, true, false);

  std::vector<float> yobs, ycal, pos;
  std::vector<std::int32_t> codes, hkl;
  for (std::int32_t i = 1; i <= npts; ++i) {
    yobs.push_back(patterns.Y(i, p));
    ycal.push_back(patterns.YC(i, p));
  }
  for (std::int32_t j = 1; j <= nref; ++j) {
    codes.push_back(reflections.IREFS(j, p));
    pos.push_back(reflections.REFS(j, Refl_Col::Position, p));
    hkl.push_back(reflections.IHKL(j, p));
  }
  const std::string block = Profile_Block_Layout(ymax);
  orvl::Unit_Write(Prf_Unit, block, yobs);
  orvl::Unit_Write(Prf_Unit, block, ycal);
  orvl::Unit_Write(Prf_Unit, "(8I10)", codes);
  orvl::Unit_Write(Prf_Unit, "(10F8.3)", pos);
  const std::int32_t nex = std::clamp(it.Nex, 0, IEXCL);
  orvl::Unit_Write(Prf_Unit, "(I8)", it.Nex);
  for (std::int32_t r = 0; r < nex; ++r) orvl::Unit_Write(Prf_Unit, "(2F8.2)", pd.Excluded_Low[r], pd.Excluded_High[r]);
  if (nkv == 0) return;
  Write_Vector_Lines(model, true);
  orvl::Unit_Write(Prf_Unit, "(24I3)", hkl);
}

}  // namespace ks
