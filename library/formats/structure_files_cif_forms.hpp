// structure_files_cif_forms.hpp
// The fixed sections of the CIF submission forms and the line writer they share
// with the CIF writer; not part of the module's interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace orvl::cif_forms {

/// "#" and 77 "=".
inline constexpr std::string_view Cif_Rule = "#=============================================================================";

/// Writes the lines of a CIF file on a unit; a line that cannot be written is a fatal error
/// (Stop_On_Write_Failure).
struct Cif_Output {
  int32_t unit = 0;
  void Line(std::string_view text) const;
  /// A line holding one blank.
  void Blank() const;
  void Rule() const;
  /// For each name: the name, blanks, and "?" in `column`.
  void Placeholders(std::size_t column, std::initializer_list<std::string_view> names) const;
  /// The name alone, then "; ?" and ";".
  void Text_Field(std::string_view name) const;
  /// "loop_", then the names, each after `indent` blanks, the line padded to `pad` characters.
  void Loop(std::size_t indent, std::size_t pad, std::initializer_list<std::string_view> names) const;
  /// `first`, then each text of `rest` after `blanks` blanks.
  void Continued(std::string_view first, std::size_t blanks, std::initializer_list<std::string_view> rest) const;
};

/// Writes the input/output message on the error stream and throws Fatal_Library_Error
/// (error_state.hpp) with it and Fatal_Error_Exit_Status.
[[noreturn]] void Stop_On_Write_Failure();

void Form_Banner(const Cif_Output& out);
/// A blank line, the rule, "data_global", the rule and a blank line.
void Global_Block_Line(const Cif_Output& out);
void Publication_Block(const Cif_Output& out);
void Chemical_Block(const Cif_Output& out);
void Crystal_Extras(const Cif_Output& out);
void Single_Crystal_Specimen_Block(const Cif_Output& out);
void Powder_Specimen_Block(const Cif_Output& out);
void Experiment_Block(const Cif_Output& out);
void Powder_Instrument_Block(const Cif_Output& out);
void Diffraction_Block(const Cif_Output& out);
void Powder_Measurement_Block(const Cif_Output& out);
void Reflection_Statistics_Block(const Cif_Output& out);
void Refinement_Heading(const Cif_Output& out);
void Powder_Refinement_Block(const Cif_Output& out);
void Reflection_Counts_Block(const Cif_Output& out);
void Refinement_Block(const Cif_Output& out);
void Geometry_Block(const Cif_Output& out);
/// The four lines that test the character set of a file sent by mail.
void Character_Set_Lines(const Cif_Output& out);

}  // namespace orvl::cif_forms
