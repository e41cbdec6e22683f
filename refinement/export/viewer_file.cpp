// viewer_file.cpp
// The structure-viewer file (.vtl) of a phase: title, space group, cell, display box, view
// and background instructions, the atoms with their display options and the connectivity
// lines, and, for magnetic phases, the magnetic block (magnetic_viewer_block.cpp).
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/viewer_file_internal.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {
namespace {

constexpr std::size_t Work_Length = 132;
constexpr std::size_t npos = std::string::npos;

struct Colour {
  std::string_view Name;
  float R, G, B;
};
constexpr std::array<Colour, 19> Colours = {{{"BLACK", 0.00f, 0.00f, 0.00f},   {"WHITE", 1.00f, 1.00f, 1.00f},
                                             {"YELLOW", 1.00f, 1.00f, 0.00f},  {"RED", 1.00f, 0.00f, 0.00f},
                                             {"GREEN", 0.00f, 1.00f, 0.00f},   {"BLUE", 0.00f, 0.00f, 1.00f},
                                             {"GREY", 0.50f, 0.50f, 0.50f},    {"VIOLET", 0.90f, 0.50f, 0.90f},
                                             {"CYAN", 0.00f, 1.00f, 1.00f},    {"BROWN", 0.54f, 0.27f, 0.07f},
                                             {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
                                             {"ORANGE", 1.00f, 0.64f, 0.00f},  {"SALMON", 0.97f, 0.50f, 0.44f},
                                             {"PINK", 1.00f, 0.75f, 0.79f},    {"DEEPPINK", 1.00f, 0.08f, 0.57f},
                                             {"MAGENTA", 1.00f, 0.00f, 1.00f}, {"PURPLE", 0.63f, 0.12f, 0.94f},
                                             {"GOLD", 1.00f, 0.84f, 0.00f}}};

std::string Upper(std::string_view s) { return orvl::Upper_Case(s); }

/// The part of `s` from `from` on (empty past its end).
std::string From(const std::string& s, std::size_t from) { return from < s.size() ? s.substr(from) : std::string(); }
/// The part of `s` from `from` to before `to` (empty when `to` does not follow `from`).
std::string Between(const std::string& s, std::size_t from, std::size_t to) {
  to = std::min(to, s.size());
  return from < to ? s.substr(from, to - from) : std::string();
}

bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

/// The first colour found in `text` (blank-padded to 132 characters), searching the table
/// from its last entry: each name as a 9-character field. Returns its position or npos.
std::size_t Find_Colour(const std::string& text, const Colour*& found) {
  const std::string up = Upper(orvl::Pad_Text(text, Work_Length));
  for (auto c = Colours.rbegin(); c != Colours.rend(); ++c) {
    const std::size_t p = up.find(orvl::Pad_Text(c->Name, 9));
    if (p != npos) {
      found = &*c;
      return p;
    }
  }
  return npos;
}

std::string Colour_Text(const Colour& c) { return orvl::Fortran_Write("(4f5.2)", c.R, c.G, c.B, 1.0f); }

/// The view line and the background text taken from the phase name.
void View_And_Background(const std::string& name, std::string& view, std::string& bkg) {
  view.clear();
  bkg.clear();
  const std::string n132 = orvl::Pad_Text(name, Work_Length);
  const std::string up = Upper(n132);
  for (const char* kw : {"ROTAX", "VIEW", "SVIEW", "ROTXYZ"}) {
    const std::size_t p = up.find(kw);
    if (p != npos) view = orvl::Pad_Text(From(name, p), Work_Length);
  }
  if (!Blank(view)) {
    const std::size_t p = Upper(view).find("BKG");
    if (p != npos) {
      bkg = From(view, p + 3);
      view = view.substr(0, p);
    }
  } else {
    const std::size_t p = up.find("BKG");
    if (p != npos) bkg = From(up, p + 3);
  }
}

/// Writes the records of the file on its unit; after the first failed write nothing more
/// is written and the failure is reported once, naming the file and the reason. The file
/// takes its place when its unit is closed whole (a later phase may add its magnetic block
/// first), and that close says what did not reach it.
struct Vtl_Output {
  Run_Type& run;
  std::int32_t Unit;
  bool Failed = false;
  void Line(const std::string& text) {
    if (!Failed && orvl::Write_Record(Unit, text) != orvl::Iostat_OK) Fail();
  }
  void Fail() {
    Failed = true;
    run.Export.Export_Error = true;
    const std::string name = orvl::Trim_Text(orvl::Unit_File_Name(Unit));
    run.Export.Export_Error_Text =
        orvl::Message_Within(orvl::Fortran_Write("(a,a,a,i3,a)", " => Error writing the structure-viewer file",
                                           name.empty() ? std::string() : " " + name, " on unit ", Unit,
                                           Unit_Failure_Reason_Text()),
                       150);
    WRITE_MESSAGE(run.Messages, run.Export.Export_Error_Text);
  }
};

void Write_Nuclear_Part(Model_Type& model, std::int32_t phase, std::int32_t off, std::int32_t mode, Vtl_Output& out) {
  const Phase_Data_Type& ph = model.Phase_Data_Set(phase);
  const std::string name = orvl::Pad_Text(ph.Name, 164);
  std::string view, bkg;
  View_And_Background(name, view, bkg);
  out.Line("!   FILE for Vantorel: generated automatically by Kestrane ");
  out.Line("!Title: " + orvl::Trim_Text(name));
  const std::string symbol = orvl::Pad_Text(ph.Space_Group_Symbol, 20);
  const std::vector<std::string> group = mode == -10 ? Magnetic_Group_Lines(model, phase) : std::vector<std::string>{};
  if (!group.empty())
    for (const auto& l : group) out.Line(l);
  else if (mode == -1 && ph.Items.Cen != 2)
    out.Line("SPACEG " + symbol.substr(0, 1) + " 1");
  else
    out.Line("SPACEG " + symbol);
  std::string tail, box;
  Viewer_Cell_Text_And_Box(ph.Cell_Info, tail, box);
  const std::array<float, 6> cell = Viewer_Cell(model, phase);
  out.Line(orvl::Fortran_Write("(a,3f12.6,3f9.4,2x,a)", "CELL ", cell[0], cell[1], cell[2], cell[3], cell[4], cell[5],
                               tail));
  out.Line(box);
  if (!Blank(view)) out.Line(orvl::Trim_Text(view));
  if (!Blank(bkg)) {
    const Colour* c = nullptr;
    if (Find_Colour(bkg, c) != npos) bkg = Colour_Text(*c);
    out.Line("BKG " + orvl::Trim_Text(bkg));
  }
  if (mode == -1) return;
  const std::int32_t nat = std::clamp(model.NATM(phase), 0, NATS - std::clamp(off, 0, NATS));
  for (std::int32_t k = off + 1; k <= off + nat; ++k) {
    const Atom_Data_Type& a = model.Atom_Data_Set(k);
    const bool magnetic = mode == -10 && (a.Items.N_t == 1 || a.Items.N_t == 3);
    out.Line(orvl::Fortran_Write(
        "(a,a,2x,a,2x,3f9.5,a,a)", "ATOM ", orvl::Pad_Text(a.Label, 6), Viewer_Atom_Symbol(a.Typ, magnetic),
        model.ATOM_PARAMS(k, Atom_Slot::X).Value, model.ATOM_PARAMS(k, Atom_Slot::Y).Value,
        model.ATOM_PARAMS(k, Atom_Slot::Z).Value, "  ", orvl::Trim_Text(Viewer_Atom_Options(a.Remark))));
  }
  for (std::int32_t k = off + 1; k <= off + nat; ++k) {
    const std::string text = orvl::Pad_Text(model.Atom_Data_Set(k).Remark, 80);
    if (Blank(text)) continue;
    const std::string up = Upper(text);
    for (const char* kw : {"BOND", "CONN", "POLY"}) {
      const std::size_t p = up.find(kw);
      if (p != npos) out.Line(orvl::Trim_Text(text.substr(p)));
    }
  }
}

}  // namespace

/// The trailing text of the cell line and the box line from the cell-info text.
std::array<float, 6> Viewer_Cell(const Model_Type& model, std::int32_t phase) {
  // During the cycles the cell slots of the code table hold the reciprocal metric: the
  // cell of the first pattern is a, b, c and the angles.
  const std::array<float, 6> c = model.Phase_Pattern_Data(phase, 1).Pattern_Cell;
  if (c[0] > 0.0f && c[1] > 0.0f && c[2] > 0.0f) return c;
  std::array<float, 6> cell{};
  for (std::size_t k = 0; k < 6; ++k)
    cell[k] = model.PHASE_PARAMS(phase, Phase_Slot::Cell + static_cast<std::int32_t>(k), 1).Value;
  return cell;
}

void Viewer_Cell_Text_And_Box(const std::string& info, std::string& tail, std::string& box) {
  const std::string up = Upper(info);
  const std::size_t b = up.find("BOX"), m = up.find("MULTCELL"), h = up.find('#');
  box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
  if (b == npos && h == npos) {
    tail = " DISPLAY MULTIPLE";
  } else if (b == npos) {
    tail = orvl::Trim_Text(Between(info, h + 1, m == npos ? info.size() : m));
  } else {
    tail = orvl::Trim_Text(Between(info, h == npos ? 0 : h + 1, b));
    box = orvl::Trim_Text(Between(info, b, m == npos ? info.size() : m));
  }
}

/// The display options of an atom from its viewer text, with a colour name after COLOR
/// replaced by its r, g, b and opacity.
std::string Viewer_Atom_Options(const std::string& text) {
  const std::string up = Upper(text);
  const std::size_t h = up.find('#');
  std::size_t end = text.size();
  for (const char* kw : {"BOND", "CONN", "POLY"}) {
    const std::size_t p = up.find(kw);
    if (p != npos) {
      end = p;
      break;
    }
  }
  std::string opt = Between(text, h == npos ? 0 : h + 1, end);
  if (Upper(opt).find("COLOR") != npos) {
    const Colour* c = nullptr;
    const std::size_t p = Find_Colour(opt, c);
    if (p != npos) opt = opt.substr(0, std::min(p, opt.size())) + Colour_Text(*c);
  }
  return opt;
}

/// The element symbol of an atom: characters 1-2 of its species, or for a magnetic atom of
/// a nuclear and magnetic phase characters 2-3 (the first is the prefix letter).
std::string Viewer_Atom_Symbol(const std::string& species, bool magnetic) {
  const std::string s = orvl::Pad_Text(species, 4);
  std::string sym(4, ' ');
  if (magnetic) {
    sym[0] = s[1];
    sym[1] = s[2];
    if (s[2] >= '0' && s[2] <= '9') sym = std::string(1, s[1]) + "   ";
  } else {
    sym[0] = s[0];
    sym[1] = (s[1] >= '0' && s[1] <= '9') ? ' ' : s[1];
  }
  sym[0] = orvl::Upper_Char(sym[0]);
  sym[1] = orvl::Lower_Char(sym[1]);
  return sym;
}

bool Vtl_Colour(const std::string& text, float& r, float& g, float& b) {
  const std::string up = Upper(text);
  const std::size_t at = up.find("COLOR");
  const Colour* c = nullptr;
  if (at == npos || Find_Colour(text.substr(at), c) == npos) return false;
  r = c->R;
  g = c->G;
  b = c->B;
  return true;
}

void WRITE_VTL(Run_Type& run, std::int32_t phase, std::int32_t atoms_before, std::int32_t unit, std::int32_t mode) {
  if (phase < 1 || phase > NPHT) {
    run.Export.Export_Error = true;
    run.Export.Export_Error_Text =
        orvl::Fortran_Write("(a,i0)", " => No structure-viewer file for phase number ", phase);
    WRITE_MESSAGE(run.Messages, run.Export.Export_Error_Text);
    return;
  }
  Vtl_Output out{run, unit};
  // Negative modes other than -1 and -10 are the magnetic block alone, as positive ones.
  const bool nuclear = mode == 0 || mode == -1 || mode == -10;
  if (nuclear) Write_Nuclear_Part(run.Model, phase, atoms_before, mode, out);
  if (mode != 0 && !out.Failed)
    for (const auto& l : Magnetic_Viewer_Block(run.Model, run.Results, phase, atoms_before, mode)) out.Line(l);
}

}  // namespace ks
