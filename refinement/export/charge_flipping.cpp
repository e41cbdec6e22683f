// charge_flipping.cpp
// WRITE_SUPERFLIP_INPUT and WRITE_EDMA_INPUT: the inputs of an outside charge-flipping
// program (<job code>.spf, reading the pattern's reflection file <job code>.fou) and of
// the density analysis of its map (edma.input), both for the first phase with the
// scattering species of one pattern: title, cell, space group and operators, and the cell
// contents.
#include "refinement/export/charge_flipping.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/export/export_support.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

/// Shortest operator line: symbols are written in at least 48 characters.
constexpr std::size_t Operator_Width = 48;

/// Element name of a species: first letter upper case, the rest lower case.
std::string Element_Name(std::string_view symbol) {
  std::string s = orvl::Trim_Text(orvl::Pad_Text(symbol, 4));
  if (s.size() <= 1) return orvl::Upper_Case(s);
  return orvl::Upper_Case(s.substr(0, 1)) + orvl::Lower_Case(s.substr(1));
}

/// The operator lines of phase 1's group: every symbol with its commas turned into two
/// blanks, in at least 48 characters (a longer symbol is written whole).
std::vector<std::string> Operator_Lines(const orvl::Space_Group_Type& g) {
  std::vector<std::string> lines;
  const std::int32_t n = std::min<std::int32_t>(g.Multiplicity, static_cast<std::int32_t>(g.Op_Texts.size()));
  for (std::int32_t k = 1; k <= n; ++k) {
    const std::string symbol = orvl::Trim_Text(g.Op_Texts[static_cast<std::size_t>(k - 1)]);
    std::string text = orvl::Pad_Text(symbol, std::max(Operator_Width, 2 * symbol.size()));
    REPLACE_TEXT(text, ",", "  ");
    lines.push_back(orvl::Pad_Text(text, std::max(Operator_Width, orvl::Len_Trim(text))));
  }
  return lines;
}

/// The composition line: species of phase 1 in order of first appearance with their
/// numbers of atoms per cell (truncated to integers), or a comment when it has no atoms.
std::string Composition_Line(const Model_Type& model, const Structure_Factors_State_Type& sf, std::int32_t pat) {
  const auto& phd = model.Phase_Data_Set(1);
  orvl::Lattice_Centring_Vectors(phd.Space_Group_Symbol);
  const std::int32_t lattice =
      orvl::Symmetry_Error() ? std::max(phd.Space_Group.Num_Lattice, 1) : orvl::Current_Num_Lattice;
  const float factor = static_cast<float>(phd.Items.Cen * lattice * phd.Items.Nsym);
  std::vector<std::int32_t> species;
  std::vector<float> content;
  for (std::int32_t i = 1; i <= std::clamp(model.NATM(1), 0, NATS); ++i) {
    const std::int32_t s = std::abs(model.Atom_Pattern_Items(i, 1, pat).I);
    auto at = std::find(species.begin(), species.end(), s);
    if (at == species.end()) {
      species.push_back(s);
      content.push_back(0.0f);
      at = species.end() - 1;
    }
    content[static_cast<std::size_t>(at - species.begin())] += factor * model.ATOM_PARAMS(i, Atom_Slot::Occ).Value;
  }
  std::string text;
  const Species_Slots_Type& slots = sf.SPECIES_SLOTS(pat);
  for (std::size_t k = 0; k < species.size(); ++k) {
    const std::int32_t s = species[k];
    const std::string name = s >= 1 && s <= N_SPE ? Element_Name(slots.FF_SYMBOL[static_cast<std::size_t>(s - 1)]) : "";
    const std::string count = orvl::Adjust_Left(orvl::Fortran_Write("(I4)", static_cast<std::int32_t>(content[k])));
    text = orvl::Trim_Text(text) + "  " + orvl::Trim_Text(name) + orvl::Trim_Text(count);
  }
  if (orvl::Len_Trim(text) == 0) return "#composition C62 H46 N14 (cell content !)";
  return "composition " + orvl::Trim_Text(text);
}

/// Title, cell, space group and operator lines common to both inputs, from `title` on.
void Cell_And_Symmetry(const Model_Type& model, Export_Lines_Type& out) {
  const auto& phd = model.Phase_Data_Set(1);
  out.Line("(A,6F10.4)", "cell ", phd.Cell.Cell_Len, phd.Cell.Cell_Ang);
  out.Text("");
  out.Text("# Space group  " + orvl::Trim_Text(phd.Space_Group.HM_Symbol));
  out.Text("");
  out.Text("symmetry");
  for (const std::string& line : Operator_Lines(phd.Space_Group)) out.Text(line);
  out.Text("endsymmetry");
}

/// Writes the lines on the file of the run's output `code` for pattern `pat`, opened through
/// its row. A failing open leaves the opener's message in its error state, which ends the run.
void Write_By_Option(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                     Export_State_Type& export_state, Main_State_Type& main_state, Run_File_Code code, std::int32_t pat,
                     const Export_Lines_Type& out) {
  if (Open_Output(code, {model, main_state, messages, pat}, read_state, main_state) != Output_Open::Opened) return;
  const int unit = main_state.CURRENT_UNIT;
  const std::string name = main_state.CURRENT_FILE_NAME;
  if (out.Write(messages, export_state, unit, name)) Close_Export_File(messages, export_state, unit, name);
}

bool Valid(Model_Type& model, std::int32_t pat) { return model.NPHASE >= 1 && pat >= 1 && pat <= NPATT; }

}  // namespace

void REPLACE_TEXT(std::string& text, std::string_view search, std::string_view replacement) {
  const std::size_t length = text.size();
  const std::size_t cut = orvl::Len_Trim(search);
  if (search.empty()) return;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(search, from);
    if (at == std::string::npos || at >= orvl::Len_Trim(text)) return;
    text = orvl::Pad_Text(text.substr(0, at) + std::string(replacement) + text.substr(std::min(at + cut, text.size())),
                          length);
    from = at + replacement.size();
    if (from >= length) return;
  }
}

void WRITE_SUPERFLIP_INPUT(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                           const Structure_Factors_State_Type& structure_factors, Export_State_Type& export_state,
                           Main_State_Type& main_state, std::int32_t pat) {
  if (!Valid(model, pat)) return;
  Export_Lines_Type out;
  out.Text("# Superflip input file from Kestrane");
  out.Text("");
  out.Text("title " + Structure_Title_Text(model));
  out.Text("perform CF");
  out.Text("terminal yes");
  out.Text("# keywords describing the file output");
  out.Text("");
  out.Text("outputfile superflip.xplor");
  out.Text("outputformat xplor");
  out.Text("");
  out.Text("# keywords describing crystallographic data");
  out.Text("");
  out.Text("dimension 3");
  out.Text("realdimension 3");
  out.Text("voxel  AUTO");
  Cell_And_Symmetry(model, out);
  out.Text("");
  out.Text("# keywords influencing the algorithm");
  out.Text("");
  for (const char* line : {"derivesymmetry yes", "searchsymmetry average", "delta AUTO", "weakratio   0.00",
                           "biso        2.500", "randomseed  AUTO", "maxcycles 10000", "normalize no"})
    out.Text(line);
  out.Text(Composition_Line(model, structure_factors, pat));
  for (const char* line : {"polish yes", "coverage yes", "convergencemode normal       0.80", "expandedlog no",
                           "bestdensities 1", "repeatmode  1"})
    out.Text(line);
  out.Text("");
  out.Text("# Reflection list, as intensities (F**2)");
  out.Text("");
  out.Text("dataformat shelx");
  out.Text("fbegin  " + orvl::Trim_Text(CODEFIL(model, main_state, 0)) + ".fou");
  out.Text("endf");
  Write_By_Option(model, messages, read_state, export_state, main_state, Run_File_Code::Flipping_Reflections, pat, out);
}

void WRITE_EDMA_INPUT(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                      const Structure_Factors_State_Type& structure_factors, Export_State_Type& export_state,
                      Main_State_Type& main_state, std::int32_t pat) {
  if (!Valid(model, pat)) return;
  Export_Lines_Type out;
  out.Text("# EDMA input file from Kestrane");
  out.Text("");
  out.Text("title " + Structure_Title_Text(model));
  out.Text("# keywords describing the file output");
  out.Text("");
  for (const char* line : {"inputfile superflip.xplor", "outputbase superflip", "export edma.ins", "centerofcharge yes"})
    out.Text(line);
  out.Text(Composition_Line(model, structure_factors, pat));
  out.Text("numberofatoms composition");
  out.Text("plimit 1.5 sigma");
  out.Text("");
  out.Text("# keywords describing crystallographic data");
  Cell_And_Symmetry(model, out);
  Write_By_Option(model, messages, read_state, export_state, main_state, Run_File_Code::Flipping_Instructions, pat, out);
}

}  // namespace ks
