// param_names.hpp
// Names of the refinable parameters and their parser. Every parameter number carried by a
// slot of the code tables gets a short readable name (Scale_ph1_pat1, X_Fe1_ph2,
// Bck_12_pat3) in NAMPAR, the name table of the store; the parser turns such a name back
// into the table, slot and phase, pattern, atom or vector it stands for. The routines keep
// their work texts in the module and are called from one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks {

/// Width of a name in NAMPAR and in PARAM_NAME_LIST.
inline constexpr std::size_t Param_Name_Length = 20;
inline constexpr std::size_t Param_List_Name_Length = 30;

/// The slot that parameter k stands for, k = 1 .. n at entry k - 1: the first slot of the
/// walk (atoms, propagation vectors and domains of each phase, then per pattern the profile
/// slots of every phase and the pattern's slots) that carries k with a positive multiplier,
/// the slot whose value the numbering takes for the parameter's; when only negative
/// multipliers carry k, the first slot that carries it; none when no slot carries k.
std::vector<std::optional<Refined_Slot_Type>> Naming_Slots(const Model_Type& model, std::int32_t n);

/// Writes NAMPAR(k) for every number k from 1 to n that some slot carries, with the name of
/// the slot that k stands for (Naming_Slots). Entries of numbers no slot carries are left as
/// they are.
void SET_PARAM_NAMES(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, std::int32_t n);

/// Name of slot `slot` of atom `atom` (row of the atom table) of phase `phase`, in a field
/// of `length` characters; blank for a slot without a name.
void ATOM_PARAM_NAME(const Model_Type& model, std::int32_t atom, std::int32_t slot, std::int32_t phase, std::string& name,
                     std::size_t length = Param_Name_Length);

/// Name of component `component` (1-3) of propagation vector `vector` of phase `phase`.
void PVK_PARAM_NAME(std::int32_t phase, std::int32_t vector, std::int32_t component, std::string& name,
                    std::size_t length = Param_Name_Length);

/// Name of the population of kind `kind` (1 domain, 2 chirality) of magnetic domain `domain`.
void MAGDOM_PARAM_NAME(std::int32_t phase, std::int32_t kind, std::int32_t domain, std::string& name,
                       std::size_t length = Param_Name_Length);

/// Name of PHASE_PARAMS slot (phase, slot, pattern).
void PROFILE_PARAM_NAME(const Model_Type& model, std::int32_t phase, std::int32_t slot, std::int32_t pattern,
                        std::string& name, std::size_t length = Param_Name_Length);

/// Name of GLOBAL_PARAMS slot (slot, pattern).
void PATTERN_PARAM_NAME(const Model_Type& model, std::int32_t slot, std::int32_t pattern, std::string& name,
                        std::size_t length = Param_Name_Length);

/// Sets `format` (12 characters) to the format that writes the numbers a and b in as many
/// digits as they have; unchanged when a is 0 or below.
void CHOOSE_PAIR_FORMAT(std::int32_t a, std::int32_t b, std::string& format);

// Param_Name_List_Type, the list of all names, is in codes_state.hpp with the rest of the
// run state of the codes.

/// Rebuilds PARAM_NAME_LIST; `count` is the number of names it holds.
void LIST_ALL_PARAM_NAMES(Model_Type& model, Codes_State_Type& codes, std::int32_t& count);

/// What a parameter name stands for. Kind: 1 GLOBAL_PARAMS slot, 2 ATOM_PARAMS slot,
/// 3 PHASE_PARAMS slot, 4 KVEC_PARAMS component (slot 1-3); 0 not recognised.
struct PARAM_REF {
  std::int32_t kind = 0;
  std::int32_t slot = 0;
  std::int32_t atom = 0;
  std::int32_t vector = 0;
  std::int32_t phase = 0;
  std::int32_t pattern = 0;
  bool operator==(const PARAM_REF&) const = default;
};

// Error state of the parser (Param_Name_Error, Param_Name_Error_Text, aliased above): set
// when a name carries a phase, pattern, vector or slot number outside its table (the name
// is then not recognised); cleared by every parse.

/// Decodes `name`. `status` is 0 when decoded, 1 when not recognised, otherwise the status
/// of the first number of the name that could not be read (the result is then not to be
/// used). A decoded result only holds numbers that lie within their tables.
void PARSE_PARAM_NAME(Model_Type& model, Codes_State_Type& codes, std::string_view name, PARAM_REF& result, std::int32_t& status);

}  // namespace ks
