// commands.cpp
// The VARY and FIX command lines of a pattern, the block of a Laue pattern and the tests
// of atom labels.
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pattern_blocks.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/rigid_bodies/molecule_records.hpp"

namespace ks {

namespace {

using namespace pcr;

/// Looks for one command line holding `word`; a line without it is stepped back over.
void Read_Command(Read_State_Type& read, std::string_view word, std::string& text, std::int32_t& present) {
  std::string line;
  // With no further data line, the text and the flag keep what they held before.
  if (!Read_Data_Line(read, line, false)) return;
  if (Contains(line, word)) {
    // The text is cut to 512 characters, so anything a command names beyond that is lost.
    text = line.substr(0, 512);
    present = 1;
  } else {
    // The line belongs to the next reader, which is what makes both commands optional.
    Step_Back();
  }
}

// Returns a reference, so callers set the value or the code of a slot of pattern k directly
// through it.
Param_Slot_Type& G(Model_Type& model, std::int32_t slot, std::int32_t k) { return model.GLOBAL_PARAMS(slot, k); }

bool Read_Laue_Files(Model_Type& model, Read_State_Type& read, std::int32_t k) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  // The names are stored as they are read: a count beyond the lines of the file ends at
  // its end, with nothing allocated for names that are not there.
  d.Laue_Files.clear();
  // Any failure ends the reading at once; the names found before it stay in the list.
  for (std::int32_t n = 1; n <= d.Items.Laue_Sets; ++n) {
    std::string line;
    if (!Read_Data_Line(read, line, true, true)) {
      Content_Error(read, " Error reading the names of Laue reflections files of pattern " + I3(k));
      return false;
    }
    // The first 80 characters of the line count as the name. What gets stored is the result of the
    // file search, not the text as typed.
    const std::string name = orvl::Trim_Text(line.substr(0, 80));
    const auto found = Find_File(name);
    if (!found) {
      Content_Error(read, Missing_File_Message("The LAUE reflection file", name, k));
      return false;
    }
    d.Laue_Files.push_back(*found);
  }
  return true;
}

// Inc_Spect selects the layout: 1 is a wavelength range followed by coefficients, 2 the name of a
// histogram file, and from 3 on it is itself the number of points listed. Other values read
// nothing and succeed.
bool Read_Incident_Spectrum(const Limits_Type& limits, Model_Type& model, Read_State_Type& read, std::int32_t k) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  Pattern_Items_Type& p = d.Items;
  if (p.Inc_Spect == 1) {
    if (!Read_Fields(read, "fff", p.Lambda_min, p.Lambda_max, p.Lambda_norm)) return false;
    for (std::int32_t line = 0; line < 10; ++line) {
      std::array<float, 6> v{};
      if (!Read_Fields(read, "ffffff", v)) return false;
      for (std::int32_t j = 0; j < 6; ++j)
        G(model, Global_Slot::Laue_Spectrum + 1 + 6 * line + j, k).Value = v[static_cast<std::size_t>(j)];
    }
  } else if (p.Inc_Spect == 2) {
    std::string line;
    // Lines without the keyword are passed over until one has it; reaching the end of the file
    // first is an error.
    while (true) {
      if (!Read_Data_Line(read, line, true, true)) {
        Content_Error(read, " Error reading the name of Flux vs. wavelength histogram file of pattern " + I3(k));
        return false;
      }
      if (const auto at = line.find("W_HISTOGRAM"); at != std::string::npos) {
        // The name starts after the 11 characters of the keyword.
        const std::string name = orvl::Strip_Text(line.substr(at + 11));
        const auto found = Find_File(name);
        if (!found) {
          Content_Error(read, Missing_File_Message("The F(L) histogram file", name, k));
          return false;
        }
        d.Histogram_File = *found;
        break;
      }
    }
  } else if (p.Inc_Spect >= 3) {
    const std::int32_t n = p.Inc_Spect;
    // Point n is written both to a global slot and to the background positions, so the count must
    // fit both arrays before the loop starts. The message gives the smaller limit.
    if (n > NGL - Global_Slot::Laue_Spectrum || n > IBACP) {
      Content_Error(read, orvl::Fortran_Write("(a,i0,a,i0)", " Number of histogram points: ", n, " the maximum is ",
                                             std::min(NGL - Global_Slot::Laue_Spectrum, IBACP)));
      return false;
    }
    for (std::int32_t j = 1; j <= n; ++j) {
      Param_Slot_Type& s = G(model, Global_Slot::Laue_Spectrum + j, k);
      if (!Read_Fields(read, "fff", d.Background_Position[static_cast<std::size_t>(j)], s.Value, s.Code) ||
          !Codes_Within_Limit(limits, read, {s.Code}))
        return false;
    }
    // The range is taken from the first and last points as listed, without sorting, so the points
    // need to stand in rising wavelength.
    p.Lambda_min = d.Background_Position[1];
    p.Lambda_max = d.Background_Position[static_cast<std::size_t>(n)];
  }
  return true;
}

bool Read_Absorption_And_Efficiency(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t k) {
  Pattern_Items_Type& p = model.Pattern_Data_Set(k).Items;
  // Reads one line of n numbers into consecutive slots, as codes or as values. The limit on codes
  // is tested before anything is stored, so a rejected line leaves the slots as they were.
  auto read = [&](std::int32_t first, std::int32_t n, bool codes) {
    std::vector<float> v(static_cast<std::size_t>(n), 0.0f);
    if (!Read_Fields(read_state, std::string(static_cast<std::size_t>(n), 'f'), v) || (codes && !Codes_Within_Limit(limits, read_state, v)))
      return false;
    for (std::int32_t j = 0; j < n; ++j)
      (codes ? G(model, first + j, k).Code : G(model, first + j, k).Value) = v[static_cast<std::size_t>(j)];
    return true;
  };
  const std::int32_t absorption = Global_Slot::Laue_Absorption + 1, efficiency = Global_Slot::Laue_Efficiency + 1;
  if (p.Abs_Model == 1) {
    // The line of values comes first and the line of codes for the same slots second; swapping the
    // calls would mix the two up.
    if (!read(absorption, 4, false) || !read(absorption, 4, true)) return false;
    // The Chebychev coefficients of the horizontal and then of the vertical variable.
    for (std::int32_t line = 0; line < 4; ++line)
      if (!read(Global_Slot::Laue_Abs_Horizontal + 1 + 6 * line, 6, false)) return false;
  } else if (p.Abs_Model == 2) {
    if (!read(absorption, 6, false) || !read(absorption, 6, true)) return false;
  }
  // Twelve efficiency values on two lines of six. No codes are read for them here; refinement is
  // switched on by "eff_" in the VARY line.
  if (p.Det_Eff == 1 && (!read(efficiency, 6, false) || !read(efficiency + 6, 6, false))) return false;
  return true;
}

void Laue_Commands(Model_Type& model, std::int32_t k) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  // Sets a bare multiplier of 1 where the code is practically 0. A code already given in the file
  // is kept, with its parameter number and multiplier.
  auto refine = [&](std::int32_t s) {
    if (std::fabs(G(model, s, k).Code) < 0.001f) G(model, s, k).Code = 1.0f;
  };
  if (d.Items.Vary_Present) {
    if (const auto n = Number_After(d.Vary_Line, "eff_"))
      for (std::int32_t j = 1; j <= std::min(*n, 11); ++j) refine(Global_Slot::Laue_Efficiency + j);
    if (const auto n = Number_After(d.Vary_Line, "flux_"))
      for (std::int32_t j = 1; j <= std::min(*n, 360); ++j) refine(Global_Slot::Laue_Spectrum + j);
    if (const auto n = Number_After(d.Vary_Line, "abs_")) {
      // Unlike the two commands above, this one overwrites existing codes. "abs_3" sets the first
      // three coefficients of the horizontal and of the vertical variable to 1.
      const std::int32_t m = std::min(*n, 12);
      for (std::int32_t j = 1; j <= m; ++j) G(model, Global_Slot::Laue_Abs_Horizontal + j, k).Code = 1.0f;
      for (std::int32_t j = 1; j <= m; ++j) G(model, Global_Slot::Laue_Abs_Vertical + j, k).Code = 1.0f;
    }
    if (Contains(d.Vary_Line, "multiphase")) model.Pattern_Data_Set(k).Items.Multiphase = 1;
  }
  // FIX comes after VARY, so a coefficient named by both ends up fixed.
  if (d.Items.Fix_Present) {
    // FIX from coefficient n on: n and the coefficients after it are fixed.
    if (const auto n = Number_After(d.Fix_Line, "flux_"); n && *n <= 360)
      for (std::int32_t s = std::max(1, Global_Slot::Laue_Spectrum + *n); s <= NGL; ++s) G(model, s, k).Code = 0.0f;
    if (const auto n = Number_After(d.Fix_Line, "abs_"); n && *n <= 12) {
      // "abs_3" clears horizontal coefficient 3 and all slots up to and including
      // Laue_Abs_Vertical, which lies just before the first vertical coefficient. The lower bound
      // of 1 keeps a negative number from leaving the array.
      for (std::int32_t s = std::max(1, Global_Slot::Laue_Abs_Horizontal + *n); s <= Global_Slot::Laue_Abs_Vertical;
           ++s)
        G(model, s, k).Code = 0.0f;
      // The same for the vertical variable, ending at the slot just before the first spectrum
      // point, so the spectrum codes are untouched.
      for (std::int32_t s = std::max(1, Global_Slot::Laue_Abs_Vertical + *n); s <= Global_Slot::Laue_Spectrum; ++s)
        G(model, s, k).Code = 0.0f;
    }
  }
}

}  // namespace

// VARY is looked for first, so it has to stand before FIX in the file. After a leading FIX line, a
// following VARY line would be left to the next reader.
void READ_VARY_FIX(Model_Type& model, Read_State_Type& read_state, std::int32_t pattern) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(pattern);
  Read_Command(read_state, "VARY", d.Vary_Line, d.Items.Vary_Present);
  Read_Command(read_state, "FIX", d.Fix_Line, d.Items.Fix_Present);
}

void READ_LAUE_FILE_NAMES(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t pattern) {
  Pattern_Items_Type& p = model.Pattern_Data_Set(pattern).Items;
  float smin = 0, smax = 0, step = 0;
  if (!Read_Fields(read_state, "iiiifff", p.Laue_Sets, p.Inc_Spect, p.Abs_Model, p.Det_Eff, smin, smax, step)) return;
  if (p.Laue_Sets < 1) {
    Content_Error(read_state, " The number of Laue reflection files (Laue_Sets) must be at least 1 -> Pattern#" + I3(pattern));
    return;
  }
  p.Thmin = smin;
  p.Thmax = smax;
  // A zero, negative or tiny step is replaced by 0.01.
  p.Delta_SinTL = step <= 1.0e-6f ? 0.01f : step;
  if (!Read_Laue_Files(model, read_state, pattern)) return;
  READ_VARY_FIX(model, read_state, pattern);
  // Cleared first because a histogram file, or no spectrum at all, sets no range below; limits
  // from an earlier reading would otherwise remain.
  p.Lambda_min = p.Lambda_max = 0.0f;
  // The two blocks follow each other in the file, so the second is read only when the first has
  // succeeded.
  if (!Read_Incident_Spectrum(limits, model, read_state, pattern) || !Read_Absorption_And_Efficiency(limits, model, read_state, pattern)) return;
  // Last, because the blocks above read codes from the file and would overwrite what VARY and FIX
  // have set.
  Laue_Commands(model, pattern);
}

// The label tests are the rules of the rigid-body label split, which opens the groups.
bool HAS_INTEGER_SUFFIX(std::string_view text) { return Label_Opens_Group(orvl::Trim_Text(text)); }

// Blanks around the label are removed first, so a padded label gets the same answer as a bare one.
bool HAS_NO_DIGITS(std::string_view text) { return Label_Without_Digits(orvl::Trim_Text(text)); }

}  // namespace ks
