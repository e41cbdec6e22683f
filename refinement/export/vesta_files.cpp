// vesta_files.cpp
// The VESTA files of the refinement program. They do not describe the structure themselves:
// each imports the CIF (or magnetic CIF) file that another writer of the run makes and, for
// the run's file, the density grid of the Fourier programs, and adds the drawing: the box,
// the bonds and polyhedra asked for in the viewer texts of the atoms of phase 1, arrows for
// the structures of symmetry modes, and the style. Sections follow VESTA's own order:
// CRYSTAL, TITLE, IMPORT_STRUCTURE, IMPORT_DENSITY, BOUND, SBOND, VECTR, VECTT, STYLE.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/export/export_file.hpp"
#include "refinement/export/export_support.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::size_t Text_Length = 80;

std::string Code(const Model_Type& model, const Main_State_Type& main_state) { return orvl::Trim_Text(CODEFIL(model, main_state, 0)); }

/// The file name that a VESTA file gives for a file written beside it: VESTA looks for it
/// in the folder of the VESTA file, so any folder of the job code is left out.
std::string Beside(const std::string& name) { return std::filesystem::path(name).filename().string(); }

/// `text` from `from` on, without its leading blanks.
std::string Left_From(const std::string& text, std::size_t from) {
  return from < text.size() ? orvl::Adjust_Left(text.substr(from)) : std::string();
}

/// The first blank-delimited word of a left-adjusted text, and the rest after it.
std::pair<std::string, std::string> First_Word(const std::string& text) {
  const std::size_t b = text.find(' ');
  if (b == npos) return {text, std::string()};
  return {text.substr(0, b), text.substr(b)};
}

/// The bound line: the text after "BOX" in the cell-info text of phase 1, up to a following
/// "MULTCELL" (the multipliers of the cell are no bounds), or the default box.
std::string Bound_Line(const Model_Type& model) {
  const std::string info =
      orvl::Pad_Text(model.NPHASE >= 1 ? model.Phase_Data_Set(1).Cell_Info : std::string(), Text_Length);
  const std::string up = orvl::Upper_Case(info);
  const std::size_t b = up.find("BOX");
  if (b == npos) return "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ";
  const std::size_t end = std::min(info.size(), up.find("MULTCELL", b));
  return orvl::Trim_Text(info.substr(b + 3, end - (b + 3)));
}

/// The bond records and the polyhedron-centre symbols asked for in the viewer texts of the
/// atoms of phase 1: "CONN first second limits" gives the record "first  second  limits",
/// "POLY symbol" makes the atom a centre of polyhedra.
struct Bonds_Type {
  std::vector<std::string> Records;
  std::vector<std::string> Centres;
  bool Polyhedra = false;
};

Bonds_Type Bonds_Of_Phase_1(Model_Type& model) {
  Bonds_Type b;
  const std::int32_t nat = model.NPHASE >= 1 ? std::clamp(model.NATM(1), 0, NATS) : 0;
  for (std::int32_t a = 1; a <= nat; ++a) {
    const std::string text = orvl::Pad_Text(model.Atom_Data_Set(a).Remark, Text_Length);
    if (orvl::Trim_Text(text).empty()) continue;
    const std::string up = orvl::Upper_Case(text);
    const std::size_t conn = up.find("CONN"), poly = up.find("POLY");
    if (conn != npos) {
      // The limits end where a POLY request of the same text begins: VESTA reads numbers there.
      const std::size_t end = poly != npos && poly > conn ? poly : text.size();
      const auto [first, rest] = First_Word(Left_From(text.substr(0, end), conn + 4));
      const auto [second, limits] = First_Word(orvl::Adjust_Left(rest));
      b.Records.push_back(first + "  " + second + "  " + orvl::Trim_Text(orvl::Adjust_Left(limits)));
    }
    if (poly != npos) {
      b.Centres.push_back(orvl::Trim_Text(Left_From(text, poly + 4).substr(0, 2)));
      b.Polyhedra = true;
    }
  }
  return b;
}

/// Whether the first species of a bond record is the centre of polyhedra.
bool Centred(const std::string& record, const std::vector<std::string>& centres) {
  const std::string species = orvl::Trim_Text(First_Word(record).first.substr(0, 2));
  return !species.empty() && std::find(centres.begin(), centres.end(), species) != centres.end();
}

/// The head of the file: version, title and the imported structure.
void Head(Export_Lines_Type& f, const std::string& title, const std::string& structure) {
  f.Text("#VESTA_FORMAT_VERSION 3.1.9");
  f.Text(" ");
  f.Text(" ");
  f.Text("CRYSTAL");
  f.Text("TITLE");
  f.Text(title);
  f.Text(" ");
  f.Text("IMPORT_STRUCTURE");
  f.Text(Beside(structure));
}

/// BOUND and SBOND: the box and the bonds of the drawing.
void Drawing(const Model_Type& model, Export_Lines_Type& f, const Bonds_Type& bonds) {
  f.Text("BOUND");
  f.Text(Bound_Line(model));
  f.Text("  0   0   0   0  0");
  f.Text("SBOND");
  for (std::size_t k = 0; k < bonds.Records.size(); ++k)
    f.Line("(I3,A,A,5I3)", static_cast<std::int32_t>(k + 1), "  ", orvl::Trim_Text(bonds.Records[k]) + "  ", 0, 1,
           Centred(bonds.Records[k], bonds.Centres) ? 1 : 0, 0, 1);
  f.Text("  0 0 0 0");
  f.Text(" ");
}

void Style(Export_Lines_Type& f, bool polyhedra) {
  f.Text("STYLE");
  f.Text("MODEL   2  1  0");
  f.Text("SURFS   0  1  1");
  f.Text("SECTS  96  0");
  f.Line("(A,I1)", "POLYS  ", polyhedra ? 1 : 0);
}

void Write_File(const Messages_Type& messages, Export_State_Type& export_state, const std::string& name, const Export_Lines_Type& f) {
  const int unit = Open_Export_File(messages, export_state, name);
  if (unit < 0) return;
  if (f.Write(messages, export_state, unit, name)) Close_Export_File(messages, export_state, unit, name);
}

}  // namespace

void WRITE_VESTA(Model_Type& model, Messages_Type& messages, Export_State_Type& export_state,
                 Main_State_Type& main_state, std::int32_t pattern, std::optional<std::string_view> mode,
                 std::optional<std::int32_t> phase) {
  const std::string code = Code(model, main_state);
  const std::string ph = phase ? std::to_string(*phase) : std::string();
  const std::string p = std::to_string(pattern);
  // The run's file imports the CIF that the final output writes for the pattern; a magnetic
  // phase's file its magnetic CIF.
  std::string structure = FINAL_CIF_NAME(model, main_state, pattern);
  if (model.NPATTERNS <= 1) {
    if (mode)
      structure = code + ph + ".mcif";
    else if (phase)
      structure = code + ph + ".cif";
  } else if (mode && phase) {
    structure = code + ph + "_" + p + ".mcif";
  }
  std::string grid = model.NPATTERNS <= 1 ? code + ".pgrid" : code + "_" + p + ".pgrid";
  if (Gives_Flipping_Ratios(model.RUN_ITEMS.itypd)) grid = code + "_dens.pgrid";

  Export_Lines_Type f;
  Head(f, "  " + Structure_File_Title(model), structure);
  f.Text(" ");
  f.Text("IMPORT_DENSITY 1");
  f.Text("+1.000000E+000 " + Beside(grid));
  f.Text(" ");
  const Bonds_Type bonds = Bonds_Of_Phase_1(model);
  Drawing(model, f, bonds);
  Style(f, bonds.Polyhedra);
  Write_File(messages, export_state, Vesta_File_Name(model, phase), f);
}

void WRITE_MODES_VESTA(Model_Type& model, Messages_Type& messages, Export_State_Type& export_state, std::string_view name, std::span<const std::string> vectors,
                       std::span<const std::string> styles, std::int32_t count, float scale,
                       std::optional<std::int32_t> phase) {
  const std::string base = orvl::Trim_Text(name);
  Export_Lines_Type f;
  Head(f, "  Symmetry Modes: " + base, Parent_Cif_File_Name(model));
  // No density goes with a mode structure, so the file announces none.
  f.Text(" ");
  const Bonds_Type bonds = Bonds_Of_Phase_1(model);
  Drawing(model, f, bonds);
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(count, 0)), vectors.size(), styles.size()});
  f.Text("VECTR");
  for (std::size_t k = 0; k < n; ++k) {
    // A record holds the vector number, its components and flag (I3,3F10.5,I3) and then the
    // number of its atom (I3).
    const std::string record = orvl::Pad_Text(vectors[k], 40);
    std::int32_t atom = 0;
    (void)orvl::List_Read(record.substr(36, 3), atom);
    f.Text(orvl::Trim_Text(record.substr(0, 36)));
    f.Line("(I3,A)", atom, "  0  0  0  0");
    f.Text("  0  0  0  0  0");
  }
  f.Text("  0  0  0  0  0");
  f.Text(" ");
  f.Text("VECTT");
  for (std::size_t k = 0; k < n; ++k) f.Text(orvl::Trim_Text(styles[k]));
  f.Text("  0  0  0  0  0");
  f.Text(" ");
  Style(f, bonds.Polyhedra);
  f.Line("(A,F10.5)", "VECTS  ", scale);
  Write_File(messages, export_state, Vesta_File_Name(model, phase, base), f);
}

}  // namespace ks
