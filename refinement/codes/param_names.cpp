// param_names.cpp
// Names of the refinable parameters: the walk of SET_PARAM_NAMES, the naming routines of
// every kind of slot and the list of all names.
#include "refinement/codes/param_names.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

namespace {
void Not_Available() { Set_Read_Error(100, " Names of refined parameters are not available in this build"); }
}  // namespace

void SET_PARAM_NAMES(std::int32_t) { Not_Available(); }

void ATOM_PARAM_NAME(std::int32_t, std::int32_t, std::int32_t, std::string& name, std::size_t length) {
  name.assign(length, ' ');
  Not_Available();
}

void PVK_PARAM_NAME(std::int32_t, std::int32_t, std::int32_t, std::string& name, std::size_t length) {
  name.assign(length, ' ');
  Not_Available();
}

void MAGDOM_PARAM_NAME(std::int32_t, std::int32_t, std::int32_t, std::string& name, std::size_t length) {
  name.assign(length, ' ');
  Not_Available();
}

void PROFILE_PARAM_NAME(std::int32_t, std::int32_t, std::int32_t, std::string& name, std::size_t length) {
  name.assign(length, ' ');
  Not_Available();
}

void PATTERN_PARAM_NAME(std::int32_t, std::int32_t, std::string& name, std::size_t length) {
  name.assign(length, ' ');
  Not_Available();
}

void CHOOSE_PAIR_FORMAT(std::int32_t, std::int32_t, std::string&) { Not_Available(); }

std::string Param_Name_List_Type::Name(std::int32_t) const { return std::string(Param_List_Name_Length, ' '); }
void Param_Name_List_Type::Clear() {
  runs_.clear();
  count_ = 0;
}
void Param_Name_List_Type::Append(Run_Type, std::int32_t) {}

void LIST_ALL_PARAM_NAMES(std::int32_t& count) {
  PARAM_NAME_LIST.Clear();
  count = 0;
  Not_Available();
}

void PARSE_PARAM_NAME(std::string_view, PARAM_REF& result, std::int32_t& status) {
  result = {};
  status = 1;
  Not_Available();
}

}  // namespace ks
