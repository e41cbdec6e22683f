// codes_state.hpp
// The run state of the refinement codes (refinement/codes) as plain data, a member of the
// run record (run_record.hpp): the working cell of the cell constraints, the list of all
// parameter names and the error state of the name parser. The routines that work on it
// stay in refinement/codes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ks {

struct Run_Type;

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
  std::string Name(const ks::Run_Type& run, std::int32_t i) const;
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

/// The run state of the refinement codes.
struct Codes_State_Type {
  /// The working cell passed between the profile reader and SET_CELL_CODES.
  Working_Cell_Type Working_Cell;

  Param_Name_List_Type PARAM_NAME_LIST;
  /// Status of the last LIST_ALL_PARAM_NAMES: 0, or non-zero when its storage was refused.
  std::int32_t PARAM_NAME_LIST_STATUS = 0;

  /// Error state of the parser: set when a name carries a phase, pattern, vector or slot
  /// number outside its table (the name is then not recognised); cleared by every parse.
  bool Param_Name_Error = false;
  std::string Param_Name_Error_Text;
};

}  // namespace ks
