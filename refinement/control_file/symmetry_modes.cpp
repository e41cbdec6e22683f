// symmetry_modes.cpp
// The symmetry-mode blocks of a phase with |Jbt| = 6, read right after its atoms: the
// polarisation vectors of the displacive modes, the basis vectors of the magnetic modes
// (Jbt = -6), the basis functions of the occupational modes, and the amplitudes of the three
// kinds, which become further parameters of the phase (profile slots 98 on of pattern 1).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks {

namespace {

using namespace pcr;

/// Switches of the structural amplitudes of a phase, and the amplitudes that fit its
/// profile slots after the fixed ones.
constexpr std::int32_t N_AMPLITUDE_FLAGS = 830;
constexpr std::int32_t MAX_AMPLITUDES = MPAR - Phase_Slot::Further;

/// Which list of mode records a count belongs to.
enum class Mode_List { Vectors, Magnetic, Scalar };

const std::vector<V_Mode_Line_Type>& Vector_List(const Phase_Data_Type& d, Mode_List l) {
  return l == Mode_List::Magnetic ? d.M_MODES : d.V_MODES;
}

std::size_t Count_Of(const Phase_Data_Type& d, Mode_List l) {
  return l == Mode_List::Scalar ? d.O_MODES.size() : Vector_List(d, l).size();
}

/// A phase after the first may not have more records of a kind than the phase before it
/// (the order of phases puts the largest lists first); a phase before it that is not a mode
/// phase has none.
bool Count_Allowed(const Model_Type& model, Read_State_Type& read, std::int32_t phase, Mode_List list, std::int32_t n) {
  if (phase <= 1) return true;
  const Phase_Data_Type& before = model.Phase_Data_Set(phase - 1);
  const std::size_t held =
      Model_Of(before.Items.Jbt) == Phase_Kind::Symmetry_Modes ? Count_Of(before, list) : std::size_t{0};
  if (static_cast<std::size_t>(n) <= held) return true;
  Content_Error(read, " Allocation problem: The first phase must have the highest number of modes! ");
  Add_Message(read, list == Mode_List::Scalar
                       ? " Change the order of phases in order to have N_scalar_modes(Phase-1) > N_scalar_modes(Phase-n) "
                       : " Change the order of phases in order to have N_vector_modes(Phase-1) > N_vector_modes(Phase-n) ");
  return false;
}

/// A record line that could not be read: the line reader's messages and the question.
bool Record_Missing(Read_State_Type& read, std::string_view question, std::int32_t k) {
  if (read.LINE_READ_STATUS == 0) read.LINE_READ_STATUS = 100;
  Add_Message(read, std::string(question) + std::to_string(k));
  return false;
}

/// The n records "Nm Atm Irrep Vx Vy Vz Coeff" of a vector list, with the line of each.
bool Read_Vector_Records(Read_State_Type& read, std::vector<V_Mode_Line_Type>& list, std::int32_t n,
                         std::vector<std::int32_t>& lines, std::string_view question) {
  // The records are taken as they are read: a count beyond the lines of the file ends at
  // the first missing one.
  list.clear();
  lines.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    V_Mode_Line_Type v;
    std::string atm, irrep;
    if (!Read_Fields(read, "i6cffff", v.Nm, orvl::Fixed(atm, 6), orvl::Fixed(irrep, 12), v.Vx, v.Vy, v.Vz, v.Coeff))
      return Record_Missing(read, question, i + 1);
    v.Atm = orvl::Trim_Text(atm);
    v.Irrep = orvl::Trim_Text(irrep);
    list.push_back(v);
    lines.push_back(Line_Number());
  }
  return true;
}

/// Steps 2 and 3: a count line "keyword n" and its vector records.
bool Read_Vector_Block(Model_Type& model, Read_State_Type& read_state, std::int32_t phase, Mode_List list, std::vector<std::int32_t>& lines) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  std::string keyword;
  std::int32_t n = 0;
  if (!Read_Fields(read_state, "8i", orvl::Fixed(keyword, 8), n)) return false;
  const bool magnetic = list == Mode_List::Magnetic;
  if (n < 1) {
    Content_Error(read_state, magnetic ? " Number of magnetic vector modes equal to ZERO ! "
                                : " Number of vector modes equal to ZERO ! ");
    return false;
  }
  if (!Count_Allowed(model, read_state, phase, list, n)) return false;
  return Read_Vector_Records(read_state, magnetic ? d.M_MODES : d.V_MODES, n, lines,
                             magnetic ? " Is the number of given magnetic polarisation vectors correct? Reading mag.vec. # "
                                      : " Is the number of given polarisation vectors correct? Reading pol.vec. # ");
}

/// The next line that is neither blank nor a "!" comment, left-adjusted and counted; false
/// at the end.
bool Next_Keyword_Line(Read_State_Type& read, std::string& line) {
  while (Read_Whole_Line(read, line)) {
    const std::size_t at = line.find_first_not_of(' ');
    line = at == std::string::npos ? std::string() : line.substr(at);
    if (!line.empty() && !line.starts_with("!")) return true;
  }
  return false;
}

/// The integer read list-directed from column `column` (1-based) of `line`.
bool Count_From_Column(const std::string& line, std::size_t column, std::int32_t& n) {
  std::int32_t v = 0;
  if (line.size() < column || orvl::List_Read(line.substr(column - 1), v) != 0) return false;
  n = v;
  return true;
}

/// Step 4: the optional block "O_MODES n" of scalar-mode functions.
bool Read_Scalar_Block(Model_Type& model, Read_State_Type& read_state, std::int32_t phase, std::vector<std::int32_t>& lines) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  std::string line;
  const bool got = Next_Keyword_Line(read_state, line);
  if (!got || !Contains(line, "O_MODES")) {
    d.O_MODES.clear();
    if (got) Step_Back();
    return true;
  }
  std::int32_t n = static_cast<std::int32_t>(d.O_MODES.size());
  if (!Count_From_Column(line, 8, n)) {
    Content_Error(read_state, " Error reading he number of scalar modes");
    Add_Message(read_state, std::to_string(n));
    return false;
  }
  if (n < 0) {
    Content_Error(read_state, " Number of scalar modes below ZERO ! ");
    return false;
  }
  if (n > 0 && !Count_Allowed(model, read_state, phase, Mode_List::Scalar, n)) return false;
  d.O_MODES.clear();
  lines.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    O_Mode_Line_Type o;
    std::string atm, irrep;
    if (!Read_Fields(read_state, "i6cf", o.Nm, orvl::Fixed(atm, 6), orvl::Fixed(irrep, 12), o.Coeff))
      return Record_Missing(read_state, " Is the number of given scalar modes correct? Reading scalar mode: # ", i + 1);
    o.Atm = orvl::Trim_Text(atm);
    o.Irrep = orvl::Trim_Text(irrep);
    d.O_MODES.push_back(o);
    lines.push_back(Line_Number());
  }
  return true;
}

/// Refuses the amplitude line when a number of it lies outside what a phase can hold.
bool Flag_Error(Read_State_Type& read, std::string_view what, std::int32_t value) {
  Content_Error(read, " " + std::string(what) + std::to_string(value));
  return false;
}

/// Step 5: "A_MODES N f ..." into the switches of the N structural amplitudes.
bool Read_Amplitude_Switches(Model_Type& model, Read_State_Type& read_state, std::int32_t phase, std::int32_t& n) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  std::string keyword;
  // Every switch the line holds, up to one per amplitude: a line written for more than 100
  // amplitudes reads back whole.
  std::array<std::int32_t, N_AMPLITUDE_FLAGS> read{};
  auto t = orvl::Fortran_Targets(orvl::Fixed(keyword, 8), n);
  for (std::int32_t& v : read) t.push_back({orvl::Fortran_Target::Kind::Int32, &v});
  if (!Read_Template_Targets(read_state, "8" + std::string(N_AMPLITUDE_FLAGS + 1, 'i'), t, 16 * (N_AMPLITUDE_FLAGS + 2)))
    return false;
  if (n < 0 || n > N_AMPLITUDE_FLAGS)
    return Flag_Error(read_state, "The number of amplitudes must lie between 0 and 830: ", n);
  std::vector<std::int32_t>& flag = d.Amplitude_Flags;
  flag.assign(N_AMPLITUDE_FLAGS, 0);
  const std::int32_t given = std::min(n, N_AMPLITUDE_FLAGS);
  for (std::int32_t k = 0; k < given; ++k) flag[static_cast<std::size_t>(k)] = read[static_cast<std::size_t>(k)];
  if (std::all_of(flag.begin(), flag.end(), [](std::int32_t v) { return v == 0; })) flag[0] = -3;
  const std::vector<std::int32_t> list = flag;
  const std::int32_t f = list[0];
  const auto set_all = [&](std::int32_t v) { std::fill_n(flag.begin(), n, v); };
  if (std::abs(f) < 3) {
    // Switches as given: 1 refine, 0 fix, -1 neither; the first may also be 2 or -2.
    for (std::int32_t k = 2; k <= given; ++k)
      if (std::abs(flag[static_cast<std::size_t>(k - 1)]) > 1)
        return Flag_Error(read_state, "A switch of the amplitudes must be 1, 0 or -1: ", flag[static_cast<std::size_t>(k - 1)]);
  } else if (f == n) {
    set_all(1);
  } else if (f == -n) {
    set_all(0);
  } else if (f == -3) {
    set_all(-1);
  } else if (f >= 3) {
    // f switch numbers follow f in the list
    if (f + 1 > given) return Flag_Error(read_state, "The list of switched amplitudes is longer than the values given: ", f);
    set_all(-1);
    for (std::int32_t k = 1; k <= f; ++k) {
      const std::int32_t v = list[static_cast<std::size_t>(k)];
      if (std::abs(v) > N_AMPLITUDE_FLAGS) return Flag_Error(read_state, "An amplitude number must not exceed 830: ", v);
      if (v >= 1) flag[static_cast<std::size_t>(v - 1)] = 1;
      if (v <= -1) flag[static_cast<std::size_t>(-v - 1)] = 0;
    }
  } else {
    set_all(-1);
  }
  d.Items.Furth = n;
  return true;
}

/// Steps 6 and 9: the optional "Max_Amplitude value" line (any case).
void Read_Max_Amplitude(Read_State_Type& read, std::int32_t& given, float& limit) {
  std::string line;
  if (!Read_Whole_Line(read, line)) {
    given = 0;
    return;
  }
  const std::string low = Lower(line.substr(0, std::min<std::size_t>(line.size(), 80)));
  const std::size_t at = low.find("max_amplitude");
  if (at == std::string::npos) {
    given = 0;
    Step_Back();
    return;
  }
  float v = 0.0f;
  limit = orvl::List_Read(low.substr(at + 13), v) == 0 ? v : 2.0f;
  given = 1;
}

/// Steps 7, 9 and 10: `count` amplitude lines "name value code" from amplitude `first` + 1
/// on; `refined` is set when one has a value and a code both above 0.001.
bool Read_Amplitudes(const Limits_Type& limits, Model_Type& model, Read_State_Type& read, std::int32_t phase, std::int32_t first, std::int32_t count,
                     std::string_view kind, bool* refined) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  for (std::int32_t k = first + 1; k <= first + count; ++k) {
    if (k > MAX_AMPLITUDES) {
      Content_Error(read, " Too many amplitudes ! Maximum number: " + std::to_string(MAX_AMPLITUDES));
      return false;
    }
    Param_Slot_Type& s = model.PHASE_PARAMS(phase, Phase_Slot::Further + k, 1);
    std::string name;
    if (!Read_Fields(read, "eff", orvl::Fixed(name, 14), s.Value, s.Code)) {
      if (read.LINE_READ_STATUS == 0) read.LINE_READ_STATUS = 100;
      Add_Message(read, " Is the number of given " + std::string(kind) + "amplitudes correct?");
      Add_Message(read, " Is the number of given " + std::string(kind) + "amplitudes correct? Reading amplitude # " +
                           std::to_string(k - first));
      return false;
    }
    if (!Codes_Within_Limit(limits, read, {s.Code})) return false;
    d.Further_Names[static_cast<std::size_t>(Phase_Slot::Further + k - 1)] = orvl::Trim_Text(name);
    if (refined && std::abs(s.Value) > 0.001f && std::abs(s.Code) > 0.001f) *refined = true;
  }
  d.Items.Last_Slot = Phase_Slot::Further + d.Items.Furth;
  return true;
}

/// Step 10: the optional block "OA_MODES n" of occupational amplitudes.
bool Read_Occupational_Amplitudes(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t phase, std::int32_t first) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  std::string line;
  if (!Next_Keyword_Line(read_state, line)) return true;
  if (!Contains(line, "OA_MODES")) {
    Step_Back();
    return true;
  }
  std::int32_t n = d.N_Occ_Modes;
  if (!Count_From_Column(line, 9, n)) {
    Content_Error(read_state, " Error reading he number of Amplitudes for scalar modes");
    Add_Message(read_state, std::to_string(n));
    return false;
  }
  if (n < 0) return Flag_Error(read_state, "The number of occupational amplitudes must not be negative: ", n);
  d.N_Occ_Modes = n;
  d.Items.Furth += n;
  d.Occ_Mode_Flag = false;
  return Read_Amplitudes(limits, model, read_state, phase, first, n, "occupational ", &d.Occ_Mode_Flag);
}

/// Every record names an amplitude of its kind: 1 to `count`.
template <class Records>
bool Records_Within(Read_State_Type& read, const Records& records, const std::vector<std::int32_t>& lines,
                    std::int32_t count, std::string_view kind) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::int32_t nm = records[i].Nm;
    if (nm >= 1 && nm <= count) continue;
    Content_Error(read,
                  orvl::Fortran_Write("(a,a,i0,a,i0,a,i0,a,i0)", " The amplitude number of ", std::string(kind), nm,
                                      " of record #", static_cast<std::int32_t>(i + 1), " (line ", lines[i],
                                      ") must lie between 1 and ", count),
                  100, false);
    return false;
  }
  return true;
}

}  // namespace

void READ_SYMMETRY_MODES(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Phase_Items_Type& it = d.Items;
  const bool magnetic = it.Jbt == Phase_Kind::Magnetic_Symmetry_Modes;
  d.M_MODES.clear();
  d.O_MODES.clear();
  d.N_Occ_Modes = 0;
  d.Mag_Mode_Flag = false;
  d.Occ_Mode_Flag = false;
  it.N_Modes = it.N_Mag_Modes = 0;
  std::vector<std::int32_t> v_lines, m_lines, o_lines;
  if (!Read_Vector_Block(model, read_state, phase, Mode_List::Vectors, v_lines)) return;
  if (magnetic && !Read_Vector_Block(model, read_state, phase, Mode_List::Magnetic, m_lines)) return;
  if (!Read_Scalar_Block(model, read_state, phase, o_lines)) return;
  std::int32_t n = 0;
  if (!Read_Amplitude_Switches(model, read_state, phase, n)) return;
  it.N_Modes = n;
  Read_Max_Amplitude(read_state, it.Modes_Limited, it.Max_Amplitude);
  if (!Read_Amplitudes(limits, model, read_state, phase, 0, n, "", nullptr)) return;
  std::int32_t m = 0;
  if (magnetic) {
    std::string keyword;
    if (!Read_Fields(read_state, "8i", orvl::Fixed(keyword, 8), m)) return;
    if (m < 0) return (void)Flag_Error(read_state, "The number of magnetic amplitudes must not be negative: ", m);
    it.N_Mag_Modes = m;
    it.Furth = n + m;
    Read_Max_Amplitude(read_state, it.Mag_Modes_Limited, it.Mag_Max_Amplitude);
    if (!Read_Amplitudes(limits, model, read_state, phase, n, m, "magnetic ", &d.Mag_Mode_Flag)) return;
  }
  if (!d.O_MODES.empty() && !Read_Occupational_Amplitudes(limits, model, read_state, phase, n + m)) return;
  if (!Records_Within(read_state, d.V_MODES, v_lines, n, "a polarisation vector ")) return;
  if (!Records_Within(read_state, d.M_MODES, m_lines, m, "a magnetic basis vector ")) return;
  if (!d.O_MODES.empty() && d.N_Occ_Modes > 0)
    (void)Records_Within(read_state, d.O_MODES, o_lines, d.N_Occ_Modes, "a scalar mode ");
}

}  // namespace ks
