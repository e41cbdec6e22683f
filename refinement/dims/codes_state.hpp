// codes_state.hpp
// The run state of the refinement codes (refinement/codes) as plain data, a member of the
// run record (run_record.hpp): the working cell of the cell constraints, the list of all
// parameter names, the set of the refined parameters and the error state of the name parser. The routines that work on it
// stay in refinement/codes.
#pragma once
#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "refinement/dims/model.hpp"
#include "refinement/dims/run_fwd.hpp"

namespace ks {

struct Run_Type;
struct Model_Type;

/// The working cell passed between the profile reader and SET_CELL_CODES: lengths and
/// angles, and the six coefficients of 1/d^2 (A, B, C, D, E, F) computed from them.
struct Working_Cell_Type {
  std::array<float, 3> Length{};
  std::array<float, 3> Angle{};
  std::array<float, 6> Coefficient{};
};

/// The names of every parameter the model could refine, refined or not. The list keeps
/// only where each run of names lies in the code tables and forms a name when it is asked
/// for, so a model of many phases and patterns costs no more than its count. Its routines
/// are in refinement/codes (param_names.cpp).
class Param_Name_List_Type {
 public:
  /// Names in the list.
  std::int32_t Count() const { return count_; }
  /// Name i (1 to Count()) in a field of 30 characters, formed from the code tables of the
  /// run's store; blanks outside the list.
  std::string Name(const Model_Type& model, std::int32_t i) const;
  /// Drops every entry.
  void Clear();

  /// One run of consecutive slots of one table, named by one naming routine.
  struct Name_Run_Type {
    enum class Table : std::int32_t { Global, Atom, Kvec, Profile } Kind = Table::Global;
    std::int32_t First = 0;  ///< first list index of the run
    std::int32_t Size = 0;   ///< names in the run
    std::int32_t A = 0;      ///< pattern (Global), atom row (Atom), phase (Kvec, Profile)
    std::int32_t B = 0;      ///< phase (Atom), pattern (Profile)
  };
  /// Appends a run of `size` names, cut so that the list holds at most `capacity` names.
  void Append(Name_Run_Type entry, std::int32_t capacity);

 private:
  std::vector<Name_Run_Type> runs_;
  std::int32_t count_ = 0;
};

/// Where one value of a refined parameter lives: a slot of one of the code tables, with
/// the indices of the slot in its table. The slot holds the value and, once the codes are
/// split, the multiplier by which the parameter's shift moves it.
struct Refined_Slot_Type {
  enum class Table : std::int32_t { Global, Phase, Kvec, Domain, Atom } Kind = Table::Global;
  /// Global: slot, pattern. Phase: phase, slot, pattern. Kvec: phase, vector, component.
  /// Domain: record, kind (0 domain, 1 chirality), domain (from 0). Atom: atom row, slot.
  std::int32_t A = 0;
  std::int32_t B = 0;
  std::int32_t C = 0;
  auto operator<=>(const Refined_Slot_Type&) const = default;
};

/// The box limits of a refined parameter (its line in the limits block of the control
/// file): in force while the run keeps limits; a shift that would carry the parameter
/// outside [Low, High] stops at the edge.
struct Range_Guard_Type {
  bool Limited = false;
  float Low = 0.0f;
  float High = 0.0f;
};

/// One refined parameter: its number, its name (of NAMPAR), every slot that
/// carries it, in the order of the numbering walk (a parameter drives several slots through
/// constraints), and its range guard. `Named` is the slot it stands for: the one it is named
/// after, whose value, shift and deviation are the parameter's in the listings.
struct Refined_Parameter_Type {
  std::int32_t Number = 0;
  std::string Name;
  std::vector<Refined_Slot_Type> Slots;
  Range_Guard_Type Guard;
  std::optional<Refined_Slot_Type> Named;
};

/// The refined parameters of the run, numbers 1 to Count(). Built by refinement/codes
/// (BUILD_REFINED_SET, refined_set.hpp) once the codes are split, the names given and the
/// limits read; emptied where the codes are composed again. The cycle takes from it the
/// parameter number of every slot it shifts (Number_Of) and the range guards of the shifts,
/// the listings the names and limits.
class Refined_Set_Type {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(parameters_.size()); }
  /// Parameter k, or none outside 1 .. Count().
  const Refined_Parameter_Type* Parameter(std::int32_t k) const {
    return k >= 1 && k <= Count() ? &parameters_[static_cast<std::size_t>(k - 1)] : nullptr;
  }
  /// The name of parameter k, blank outside the set.
  std::string Name(std::int32_t k) const {
    const Refined_Parameter_Type* p = Parameter(k);
    return p ? p->Name : std::string();
  }
  /// The guard of parameter k when it has box limits, otherwise none.
  const Range_Guard_Type* Limits(std::int32_t k) const {
    const Refined_Parameter_Type* p = Parameter(k);
    return p && p->Guard.Limited ? &p->Guard : nullptr;
  }
  const std::vector<Refined_Parameter_Type>& Parameters() const { return parameters_; }
  /// The parameter number that slot `where` carries, 0 when it carries none.
  std::int32_t Number_Of(const Refined_Slot_Type& where) const {
    const auto i = std::lower_bound(carriers_.begin(), carriers_.end(), where,
                                    [](const Carrier_Type& c, const Refined_Slot_Type& w) { return c.first < w; });
    return i != carriers_.end() && i->first == where ? i->second : 0;
  }
  /// Replaces the set (parameter k at index k - 1).
  void Assign(std::vector<Refined_Parameter_Type> parameters) { parameters_ = std::move(parameters); }
  /// Replaces the numbers of the carrying slots: every slot with a parameter number, also one
  /// beyond the refined count, with that number.
  void Assign_Carriers(std::vector<std::pair<Refined_Slot_Type, std::int32_t>> carriers) {
    std::sort(carriers.begin(), carriers.end());
    carriers_ = std::move(carriers);
  }
  void Clear() {
    parameters_.clear();
    carriers_.clear();
  }

 private:
  using Carrier_Type = std::pair<Refined_Slot_Type, std::int32_t>;
  std::vector<Refined_Parameter_Type> parameters_;
  std::vector<Carrier_Type> carriers_;  ///< sorted by slot
};

/// The run state of the refinement codes.
struct Codes_State_Type {
  /// The working cell passed between the profile reader and SET_CELL_CODES.
  Working_Cell_Type Working_Cell;

  Param_Name_List_Type PARAM_NAME_LIST;

  /// The refined parameters of the run.
  Refined_Set_Type REFINED_SET;
  /// Status of the last LIST_ALL_PARAM_NAMES: 0, or non-zero when its storage was refused.
  std::int32_t PARAM_NAME_LIST_STATUS = 0;

  /// Error state of the parser: set when a name carries a phase, pattern, vector or slot
  /// number outside its table (the name is then not recognised); cleared by every parse.
  bool Param_Name_Error = false;
  std::string Param_Name_Error_Text;
};

}  // namespace ks
