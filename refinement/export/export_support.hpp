// export_support.hpp
// What the writers of the map and solution inputs share: the text of their files gathered
// line by line and written at once on a unit opened with status replace, so that a failing
// open or write leaves a message naming the file in the writers' error state
// (Export_Error, result_files.hpp) instead of a half-told story; and small facts of the
// store that they read.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/fortran_format.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Lines of a file, formed before the file is opened.
struct Export_Lines_Type {
  std::vector<std::string> Lines;
  void Text(std::string_view s) { Lines.emplace_back(s); }
  template <class... A>
  void Line(std::string_view format, const A&... args) {
    for (auto& r : orvl::Fortran_Write_Records(format, args...)) Lines.push_back(std::move(r));
  }
  /// Writes the lines on `unit`; on a failing write the unit is closed and the error state
  /// set with the file's name. True when every line was written.
  bool Write(const Messages_Type& messages, Export_State_Type& export_state, int unit, const std::string& name) const;
};

/// Sets the writers' error state with `text` (cut to 150 characters) and shows it.
void Export_Failure(const Messages_Type& messages, Export_State_Type& export_state, const std::string& text);

/// Opens `name` with status replace for writing on the first free unit and returns the
/// unit; -1, with the error state set and the name given, when no unit is free or the file
/// cannot be created.
int Open_Export_File(const Messages_Type& messages, Export_State_Type& export_state, const std::string& name);
/// Closes `unit`; a failing close sets the error state with the name.
void Close_Export_File(const Messages_Type& messages, Export_State_Type& export_state, int unit, const std::string& name);

/// The run title as the map and solution inputs give it: without a leading "COMM"
/// (characters 5 on), trailing blanks removed.
std::string Structure_Title_Text(Model_Type& model);

/// Atoms of the phases before phase `ph` (the offset of its first atom).
std::int32_t Atoms_Before_Phase(const Model_Type& model, std::int32_t ph);

/// a, b, c, alpha, beta, gamma of phase `ph` in pattern `pat`: the cell of the pattern, or
/// the phase's own cell where the pattern has none.
std::array<float, 6> Pattern_Cell_Of(Model_Type& model, std::int32_t ph, std::int32_t pat);

}  // namespace ks
