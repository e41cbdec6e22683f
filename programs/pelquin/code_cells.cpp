// code_cells.cpp
// Composing, splitting, classifying and counting code words, the value cells with their
// refine boxes, and the lists of names of refined parameters.
#include "programs/pelquin/code_cells.hpp"

#include <cctype>
#include <cmath>

#include "kit/grids.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

/// Calls f(code word) for every slot of the four code tables, in the order the constraints
/// dialog lists them: per phase the atom slots of its atoms and its propagation vectors,
/// then per pattern the phase-and-pattern slots of every phase and the pattern's slots.
template <class F>
void For_Each_Code(const ks::Model_Type& model, F&& f) {
  // Atoms are numbered through all phases, not anew in each: with 3 atoms in phase 1 and 2 in
  // phase 2, the second phase has atoms 4 and 5. The counter must therefore not be reset inside
  // the phase loop.
  std::int32_t atom = 0;
  for (std::int32_t p = 1; p <= model.NPHASE; ++p) {
    for (std::int32_t a = 1; a <= model.NATM(p); ++a) {
      ++atom;
      for (std::int32_t slot = 1; slot <= ks::NAT_P; ++slot) f(model.ATOM_PARAMS(atom, slot).Code);
    }
    // The number of vectors is held to N_EQ, the bound Build_Refined_Names uses too, so that both
    // go through the same slots.
    const std::int32_t nvk = std::min(model.Phase_Data_Set(p).Items.Nvk, ks::N_EQ);
    for (std::int32_t v = 1; v <= nvk; ++v)
      for (std::int32_t c = 1; c <= 3; ++c) f(model.KVEC_PARAMS(p, v, c).Code);
  }
  const std::int32_t patterns = std::min(model.NPATTERNS, ks::NPATT);
  for (std::int32_t k = 1; k <= patterns; ++k) {
    for (std::int32_t p = 1; p <= model.NPHASE; ++p)
      for (std::int32_t slot = 1; slot <= ks::MPAR; ++slot) f(model.PHASE_PARAMS(p, slot, k).Code);
    for (std::int32_t slot = 1; slot <= ks::NGL; ++slot) f(model.GLOBAL_PARAMS(slot, k).Code);
  }
}

// The parameter number alone; codes that differ only in multiplier count as the same parameter.
std::int32_t Number_Of(float code) {
  std::int32_t n = 0;
  float m = 0.0f;
  Split_Code(code, n, m);
  return n;
}

/// How many code words of the model carry parameter number n.
std::int32_t Carriers(const ks::Run_Type& run, std::int32_t n) {
  // Every call goes through all the code tables, so the cost of a status grows with the size of
  // the model. A code that is itself in the model is counted too.
  std::int32_t count = 0;
  For_Each_Code(run.Model, [&](float c) {
    if (Number_Of(c) == n) ++count;
  });
  return count;
}

/// "(f10.5)" as the kit writes formats: "F10.5".
std::string Kit_Format(const std::string& format) {
  std::string f;
  for (char c : format)
    if (c != '(' && c != ')' && c != ' ') f += orvl::Upper_Char(c);
  return f;
}

// Any text other than the shared and refined ones gets the colour of a fixed value.
std::int32_t Status_Colour(const std::string& status) {
  if (status == Status_Shared) return Colour_Shared;
  if (status == Status_Refined) return Colour_Refined;
  return Colour_Fixed;
}

// Brings a name to exactly Param_Name_Length characters: a short one is padded with blanks, a long
// one is cut.
std::string Fit(std::string name) {
  name.resize(ks::Param_Name_Length, ' ');
  return name;
}

}  // namespace

float Compose_Code(std::int32_t n, float m) { return ks::Compose_Code(n, m); }

// By the rule in the header, 21.0 splits into number 2 and multiplier 1, and -30.5 into number 3
// and multiplier -0.5.
void Split_Code(float code, std::int32_t& n, float& m) {
  const ks::Code_Split_Type s = ks::Split_Code(code);
  n = s.Number;
  m = s.Multiplier;
}

// The tests run from cheap to costly: codes near 0 and near 1 or -1 are settled without a walk
// through the model. A code of 1 is what a newly checked box gives, before it has a parameter
// number.
std::string Code_Status(const ks::Run_Type& run, float code) {
  if (std::fabs(code) <= 0.001f) return Status_Fixed;
  if (std::fabs(1.0f - std::fabs(code)) <= 0.001f) return Status_Refined;
  const std::int32_t n = Number_Of(code);
  // Number 0 means that no parameter is assigned, so codes with it are not counted as sharing one.
  if (n == 0) return Status_Refined;
  // The code itself is expected to be among the carriers, so sharing begins at two: 21.0 in one
  // slot is refined, and with 21.0 in a second slot both are shared.
  return Carriers(run, n) >= 2 ? Status_Shared : Status_Refined;
}

std::int32_t Count_Code_Sharers(const ks::Run_Type& run, float code) {
  const std::int32_t n = Number_Of(code);
  if (n == 0) return -1;
  // One is taken off for the code itself, which must therefore be a code of the model.
  return Carriers(run, n) - 1;
}

void Grid_Put_Refinable(std::int32_t grid, std::int32_t column, std::int32_t row, float value,
                        const std::string& status, const std::string& format) {
  kit::Set_Cell_Colour(grid, column, row, Status_Colour(status), -1);
  kit::Put_Cell_Real(grid, column, row, value, Kit_Format(format));
  // The box takes the next column, so the value can never stand in the last one. Any status but
  // fixed checks it.
  kit::Put_Cell_Check(grid, column + 1, row, status != Status_Fixed);
}

// `code` goes in as the present code and comes out changed only if the box disagrees with it:
// checked, 21.0 stays 21.0 and keeps its parameter number, while 0 becomes 1; unchecked, both
// become 0.
void Grid_Get_Code(std::int32_t grid, std::int32_t column, std::int32_t row, float& code) {
  if (!kit::Get_Cell_Check(grid, column, row)) code = 0.0f;
  else if (std::fabs(code) < 0.001f) code = 1.0f;
}

void Grid_Refine_Click(Pelquin_Type& e, const kit::Message_Type& message, std::int32_t grid, std::int32_t step,
                       const std::string& format) {
  if (message.Kind != kit::Message_Kind::Field_Changed || message.Value != grid || message.Value2 != grid) return;
  // Column 1 has no value to its left, and testing the step before the remainder avoids a division
  // by zero.
  if (message.Column < 2 || message.Row < 1 || step < 1 || message.Column % step != 0) return;
  const std::int32_t column = message.Column, row = message.Row;
  // The new code is just 1 or 0, so a clicked value turns to the refined or the fixed colour, even
  // if its stored code is shared.
  e.Cells.Click_Code = kit::Get_Cell_Check(grid, column, row) ? 1.0f : 0.0f;
  // An error left by an earlier call would otherwise make the test after the read fail for a good
  // value.
  kit::Clear_Kit_Error();
  double value = 0.0;
  if (!kit::Get_Cell_Real(grid, column - 1, row, value) || kit::Kit_Error()) return;
  e.Cells.Click_Value = static_cast<float>(value);
  Grid_Put_Refinable(grid, column - 1, row, e.Cells.Click_Value, Code_Status(*e.Run, e.Cells.Click_Code), format);
}

void Build_Refined_Names(Pelquin_Type& e, const std::string& kind) {
  // Only the first two letters count, in either case: "GL" and "global" both choose the pattern
  // parameters.
  const std::string k = orvl::Lower_Case(kind).substr(0, 2);
  const ks::Run_Type& run = *e.Run;
  const ks::Model_Type& model = run.Model;
  const std::int32_t patterns = std::min(model.NPATTERNS, ks::NPATT);
  std::vector<std::string> names;
  std::string name;
  // Only codes with a parameter number are listed; by the rule in the header, a code of 1 has
  // number 0 and is left out.
  auto refined = [](float code) { return Number_Of(code) != 0; };
  std::vector<std::string>* list = nullptr;
  std::int32_t* count = nullptr;
  if (k == "gl") {
    list = &e.Cells.Names_Gl, count = &e.Cells.Count_Gl;
    for (std::int32_t p = 1; p <= patterns; ++p)
      for (std::int32_t slot = 1; slot <= ks::NGL; ++slot)
        if (refined(model.GLOBAL_PARAMS(slot, p).Code)) {
          ks::PATTERN_PARAM_NAME(run.Model, slot, p, name);
          names.push_back(Fit(name));
        }
  } else if (k == "xl") {
    list = &e.Cells.Names_Xl, count = &e.Cells.Count_Xl;
    // Runs on through all phases, as in For_Each_Code, because ATOM_PARAMS is indexed by that
    // number.
    std::int32_t atom = 0;
    for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph)
      for (std::int32_t a = 1; a <= model.NATM(ph); ++a) {
        ++atom;
        // The list stops at Editor_Atom_Slots, whereas the counting of shared codes goes up to
        // NAT_P.
        for (std::int32_t slot = 1; slot <= Editor_Atom_Slots; ++slot)
          if (refined(model.ATOM_PARAMS(atom, slot).Code)) {
            ks::ATOM_PARAM_NAME(run.Model, atom, slot, ph, name);
            names.push_back(Fit(name));
          }
      }
  } else if (k == "pa") {
    list = &e.Cells.Names_Pa, count = &e.Cells.Count_Pa;
    for (std::int32_t p = 1; p <= patterns; ++p)
      for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph)
        for (std::int32_t slot = 1; slot <= ks::MPAR; ++slot)
          if (refined(model.PHASE_PARAMS(ph, slot, p).Code)) {
            ks::PROFILE_PARAM_NAME(run.Model, ph, slot, p, name);
            names.push_back(Fit(name));
          }
  } else if (k == "nv") {
    list = &e.Cells.Names_Nv, count = &e.Cells.Count_Nv;
    for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph)
      for (std::int32_t v = 1; v <= std::min(model.Phase_Data_Set(ph).Items.Nvk, ks::N_EQ); ++v)
        for (std::int32_t c = 1; c <= 3; ++c)
          if (refined(model.KVEC_PARAMS(ph, v, c).Code)) {
            ks::PVK_PARAM_NAME(ph, v, c, name);
            names.push_back(Fit(name));
          }
  } else {
    // An unknown kind changes neither a list nor a count.
    return;
  }
  *count = static_cast<std::int32_t>(names.size());
  if (*count == 0) return;
  *list = std::move(names);
}

void Free_Refined_Names(Pelquin_Type& e) {
  e.Cells.Names_Gl.clear();
  e.Cells.Names_Xl.clear();
  e.Cells.Names_Pa.clear();
  e.Cells.Names_Nv.clear();
}

}  // namespace pelquin
