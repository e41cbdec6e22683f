// sequence_structure_files.cpp
// Structure files of one explicit stacking of the model's layers: the sequence asked for
// by the structure-viewer commands is stacked into one tall P 1 cell and written as the
// viewer file (.vtl), a CIF file (_svl.cif) and a VESTA file (_svl.vesta) that imports
// the CIF file and adds bounds, bonds and polyhedra.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/formats/structure_files.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/stravel/output_writers.hpp"
#include "programs/stravel/stravel_outputs.hpp"

namespace stravel {

namespace {

// Limit on the layers of all SEQ commands taken together, not of one command. A total of exactly
// 1000 is still accepted.
constexpr size_t Max_Sequence_Layers = 1000;
constexpr int32_t Max_Command_Cuts = 20;        // ";" of one command handed to the viewer file
constexpr size_t Vtl_Command_Length = 180;
// Held as a float so that a transition probability of 0.0001 kept in single precision compares
// equal after widening to double, and therefore counts as possible. A double constant 0.0001 is
// slightly larger and would reject it.
const float Impossible_Alpha = 0.0001f;

void Put(int unit, const std::string& line) { orvl::Write_Record(unit, line); }

template <class... A>
std::string Format(std::string_view format, const A&... args) {
  return orvl::Fortran_Write(format, args...);
}

/// The command as stored (left-adjusted) and its upper-cased copy.
struct Command_Text {
  std::string text, upper;
};
// Both copies have the same length and the same left adjustment, so an offset found in `upper` can
// be used directly in `text`. Keywords are thus matched in either case while the arguments keep
// the case they were typed in. The padding also lets callers take fixed-width slices without
// running past the end. `k` counts from 0.
Command_Text Command(const Stacking_Model_Type& m, size_t k) {
  Command_Text c;
  c.text = orvl::Pad_Text(orvl::Adjust_Left(m.vtl_cmd[k]), Vtl_Command_Length);
  c.upper = orvl::Upper_Case(c.text);
  return c;
}

/// The text of the sequence commands read into `c`; false (message in c.error) when one
/// cannot be taken.
bool Read_Sequence_Command(const std::string& after, int32_t n_layers, Viewer_Commands_Type& c, bool& stop_scan) {
  // The count is read alone first, because it sets the size of the second read. With "3 1 2 1"
  // after the keyword, m becomes 3, then the whole list is read again into four values {3, 1, 2,
  // 1}, and layers 1, 2, 1 are appended.
  int32_t m = 0;
  if (orvl::List_Read(after, m) != orvl::Iostat_OK) {
    c.error = " => Error reading the sequence of layers! No VTL file will be generated ...";
    return false;
  }
  if (m < 1) {
    c.error = " => Error in the sequence of layers: a SEQ command must give at least one layer! "
              "No VTL file will be generated ...";
    return false;
  }
  // Tested before the array is sized, so an enormous count cannot cause an enormous allocation. A
  // command that would pass the limit is dropped whole: with 990 layers held and a count of 20,
  // none of the 20 is added. The return is true because the layers already held stay usable.
  if (c.sequence.size() + static_cast<size_t>(m) > Max_Sequence_Layers) {
    c.sequence_cut = true;
    stop_scan = true;
    return true;
  }
  std::vector<int32_t> values(static_cast<size_t>(m) + 1, 0);
  if (orvl::List_Read(after, values) != orvl::Iostat_OK) {
    c.error = " => Error reading the sequence of layers! No VTL file will be generated ...";
    return false;
  }
  // Starts at 1 because values[0] holds the count again. Layers before a bad one have already been
  // appended when this fails, so the caller must discard the sequence, which it does by clearing
  // `ok`.
  for (size_t k = 1; k < values.size(); ++k) {
    if (values[k] < 1 || values[k] > n_layers) {
      c.error = " => Error in the sequence of layers: layer type " + std::to_string(values[k]) +
                " is not one of the " + std::to_string(n_layers) + " layer types! No VTL file will be generated ...";
      return false;
    }
    c.sequence.push_back(values[k]);
  }
  return true;
}

// A digit in second place belongs to the atom's number, not to its symbol, and is blanked: "C1"
// gives "C ". The result stays two characters wide because Atom_Label appends it as a fixed-width
// field.
std::string Element_Symbol(const std::string& atom_name) {
  std::string s = orvl::Pad_Text(atom_name, 2);
  if (s[1] >= '0' && s[1] <= '9') s[1] = ' ';
  return s;
}

/// The 20-character label: the name (symbol, atom number, "_", layer type, "_", position
/// in the sequence, blanks removed; "c" for the inverted copy) in 16 characters, then the
/// symbol.
std::string Atom_Label(const std::string& symbol, int32_t atom, int32_t type, int32_t position, bool copy) {
  // The blanks left by the i3 fields are removed, so symbol "O ", atom 1, type 2, position 3 give
  // "O1_2_3", and "O1_2_3c" for the inverted copy. Without the "c" both atoms of a centrosymmetric
  // pair would carry the same label. The name must stay free of blanks, since the CIF label is
  // later taken up to the first one.
  std::string name = orvl::Trim_Text(orvl::Remove_Blanks(symbol + Format("(i3,a,i3,a,i3)", atom, "_", type, "_", position)));
  if (copy) name += "c";
  return orvl::Pad_Text(orvl::Pad_Text(name, 16) + symbol, 20);
}

struct Generated_Atom {
  std::string label;        // 20 characters
  std::array<float, 3> pos{};
  std::string symbol;       // 2 characters
  float occ = 0.0f, biso = 0.0f;
};

/// The cuts of a command at its ";" (those between double quotes do not cut); false when
/// there are more than the viewer file takes.
bool Cut_Command(const std::string& text, std::vector<std::string>& pieces) {
  // N cuts give N + 1 pieces, so a command without a cut comes back as a single piece holding the
  // whole text, which the caller uses to tell the two cases apart. On a false return `pieces` is
  // left untouched.
  std::vector<int32_t> positions;
  int32_t count = 0;
  orvl::Get_Char_Positions(text, ';', positions, count);
  if (count > Max_Command_Cuts) return false;
  pieces.clear();
  size_t start = 0;
  for (int32_t k = 0; k < count; ++k) {
    // The positions count from 1 and substr from 0. For "A 1;B 2" the position is 4, so p is 3,
    // the first piece is "A 1" and the next one starts at 4, past the semicolon.
    const auto p = static_cast<size_t>(positions[static_cast<size_t>(k)] - 1);
    pieces.push_back(text.substr(start, p - start));
    start = p + 1;
  }
  pieces.push_back(text.substr(std::min(start, text.size())));
  return true;
}

/// The name of the CIF data block: the title with its blanks turned into "_" (a block
/// name holds no blank, so the title cannot stand there as it is).
std::string Cif_Block_Name(const std::string& title) {
  std::string name;
  for (char ch : orvl::Strip_Text(title)) {
    const bool blank = ch == ' ' || ch == '\t';
    // A run of blanks or tabs collapses to one underscore, and none is added after an underscore
    // already in the title: "A  B" and "A_ B" both become "A_B". A blank title falls back to a
    // fixed name, as the block name must not be empty.
    if (!blank) name += ch;
    else if (!name.empty() && name.back() != '_') name += '_';
  }
  return name.empty() ? "stravel_sequence" : name;
}

/// A structure file of the sequence that could not be written: said, and the run fails (the
/// viewer file that names it is still written).
void Structure_File_Failed(Stravel_Run_Type& run, const std::string& message) {
  Say(run, message);
  run.success = false;
}

/// Puts `line` before the first line of the file `name`.
/// The file is replaced whole, so a failed write leaves it as it was.
void Prepend_Line(Stravel_Run_Type& run, const std::string& name, const std::string& line) {
  // The whole file is read back into memory, so the writer of `name` must have finished with it
  // first. A failure to read or to replace it is reported and marks the run as failed.
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(name, lines)) {
    Structure_File_Failed(run, " => ERROR: " + orvl::Fortran_Io_Message());
    return;
  }
  lines.insert(lines.begin(), line);
  std::string why;
  if (!orvl::Replace_File(name, lines, why)) Structure_File_Failed(run, " => ERROR: " + why);
}

/// Opens `name` for writing on a free unit, to replace the earlier file once closed whole;
/// -1, with the file and the reason on the console, when it cannot.
int Open_For_Writing(Stravel_Run_Type& run, const std::string& name) {
  // Failure is reported here but run.success is left alone, so the caller decides whether the run
  // fails. The I/O message is added only when a unit was found, because otherwise no open was
  // attempted that it could describe.
  const int unit = orvl::Find_Free_Unit_Number();
  if (unit < 0 || orvl::Open_Replacing_Unit(unit, name) != orvl::Iostat_OK) {
    Say(run, " => ERROR: the file " + name + " cannot be opened for writing" +
                 (unit < 0 ? std::string() : ": " + orvl::Fortran_Io_Message()));
    return -1;
  }
  return unit;
}

}  // namespace

// Gathers the settings that WRITE_SEQUENCE_VTL needs from the stored commands. Several SEQ
// commands add up in order, while a later BOX or STACK_VECT replaces an earlier one. The scan ends
// at a bad SEQ command with `ok` false, or at one passing the layer limit, in which case BOX and
// STACK_VECT commands further down are not read either.
void Read_Viewer_Commands(const Stacking_Model_Type& m, Viewer_Commands_Type& c) {
  c = Viewer_Commands_Type{};
  // The negative count is raised to 0 before the cast, since as a size_t it would turn into a huge
  // number. The second bound keeps the loop inside the stored commands.
  const size_t n = std::min(static_cast<size_t>(std::max(m.n_vtl_cmd, 0)), m.vtl_cmd.size());
  for (size_t k = 0; k < n; ++k) {
    const Command_Text cmd = Command(m, k);
    const size_t seq = cmd.upper.substr(0, 16).find("SEQ");
    if (seq != std::string::npos) {
      bool stop_scan = false;
      if (!Read_Sequence_Command(cmd.text.substr(seq + 3), m.n_layers, c, stop_scan)) {
        c.ok = false;
        return;
      }
      if (stop_scan) return;
    }
    if (cmd.upper.substr(0, 16).find("BOX") != std::string::npos) c.box_line = cmd.text.substr(0, 132);
    const size_t sv = cmd.upper.substr(0, 16).find("STACK_VECT");
    if (sv != std::string::npos) {
      // Read into a local so that a vector that fails halfway leaves no mixed values in `c`. The
      // error is not fatal: the flag makes the writer announce the default that is used instead.
      std::array<float, 3> v{};
      if (orvl::List_Read(cmd.text.substr(sv + 10), v) == orvl::Iostat_OK) {
        c.stack_vector = v;
      } else {
        c.stack_vector = {0.0f, 0.0f, 0.25f};
        c.stack_vector_error = true;
      }
    }
  }
}

// Deletes the later layer of a forbidden pair, then starts again, because its removal creates a
// new pair to test. With alpha(2,1) = 0, the sequence 1 2 1 loses its 2 and becomes 1 1, whose
// alpha(1,1) is tested next. Tables are indexed (to, from). The first layer is never removed, so a
// sequence that is not empty stays so.
bool Remove_Impossible_Stackings(const Layer_Engine_State& e, std::vector<int32_t>& s) {
  bool removed = false;
  for (bool again = true; again;) {
    again = false;
    for (size_t p = 1; p < s.size(); ++p) {
      const int32_t u = s[p - 1], t = s[p];
      if (u != 0 && e.alpha(t, u) < static_cast<double>(Impossible_Alpha)) {
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(p));
        removed = again = true;
        break;
      }
    }
  }
  return removed;
}

// Collects the BOX, CONN and POLY commands before opening the file, so a refused set of commands
// leaves any earlier VESTA file alone. It rescans the model's commands itself rather than using
// Viewer_Commands_Type, and here the first BOX counts, without its keyword. The CIF file is
// imported by name and not opened here.
bool WRITE_SEQUENCE_VESTA(Stravel_Run_Type& run, int32_t atom_count, const std::string& cif_name,
                          const std::string& vesta_name) {
  const Stacking_Model_Type& m = run.model;
  const size_t n = std::min(static_cast<size_t>(std::max(m.n_vtl_cmd, 0)), m.vtl_cmd.size());
  std::string bounds;
  bool bounds_found = false;
  std::vector<std::string> bonds, bond_a, poly;
  for (size_t k = 0; k < n; ++k) {
    const Command_Text cmd = Command(m, k);
    const std::string first80 = cmd.upper.substr(0, 80);
    const size_t box = first80.find("BOX");
    if (!bounds_found && box != std::string::npos) {
      bounds = orvl::Trim_Text(cmd.text.substr(box + 3, 80));
      bounds_found = true;
    }
    const size_t conn = first80.find("CONN");
    const size_t pol = first80.find("POLY");
    if (conn != std::string::npos) {
      // "CONN Si O 0 2.0" is split into species "Si" and "O" and the remainder "0 2.0", which is
      // passed on unchecked as the distance part of the bond line. The first species is also kept
      // apart in bond_a, at the same index as its bond, for the comparison with the POLY species.
      std::string rest = orvl::Adjust_Left(cmd.text.substr(conn + 4));
      std::string a, b;
      int32_t left = 0;
      orvl::Cut_First_Word(rest, left, a);
      rest = orvl::Adjust_Left(rest);
      orvl::Cut_First_Word(rest, left, b);
      rest = orvl::Adjust_Left(rest);
      const std::string species_a = orvl::Pad_Text(a, 2);
      bonds.push_back(orvl::Pad_Text(species_a + "  " + orvl::Trim_Text(b) + " " + "  " + rest, 80));
      bond_a.push_back(orvl::Trim_Text(species_a));
    } else if (pol != std::string::npos) {
      poly.push_back(orvl::Trim_Text(orvl::Pad_Text(orvl::Adjust_Left(cmd.text.substr(pol + 4)), 2)));
    }
  }
  if (static_cast<int32_t>(bonds.size()) > atom_count || static_cast<int32_t>(poly.size()) > atom_count) {
    Say(run, " => ERROR: more CONN or POLY commands (" + std::to_string(bonds.size()) + ", " +
                 std::to_string(poly.size()) + ") than atoms (" + std::to_string(atom_count) +
                 ") in the structure! No VESTA file will be generated ...");
    return false;
  }
  const int unit = Open_For_Writing(run, vesta_name);
  if (unit < 0) {
    run.success = false;
    return false;
  }
  Put(unit, "#VESTA_FORMAT_VERSION 3.1.9");
  Put(unit, " ");
  Put(unit, " ");
  Put(unit, "CRYSTAL");
  Put(unit, "TITLE");
  Put(unit, "  " + orvl::Trim_Text(run.engine.title));
  Put(unit, " ");
  Put(unit, "IMPORT_STRUCTURE");
  Put(unit, orvl::Trim_Text(cif_name));
  Put(unit, " ");
  Put(unit, "BOUND");
  Put(unit, bounds.empty() ? "    -0.1      1.1      -0.1      1.1      -0.1     1.1 " : bounds);
  Put(unit, "  0   0   0   0  0");
  Put(unit, "SBOND");
  for (size_t k = 0; k < bonds.size(); ++k) {
    // A bond gets the polyhedra flag when its first species was named by a POLY command. The
    // comparison is case-sensitive, so "POLY SI" does not match "CONN Si O".
    const bool polyhedra = std::find(poly.begin(), poly.end(), bond_a[k]) != poly.end();
    Put(unit, Format("(i3,2x,a,5i3)", static_cast<int32_t>(k + 1), orvl::Trim_Text(bonds[k]), 0, 1,
                     polyhedra ? 1 : 0, 0, 1));
  }
  Put(unit, "  0 0 0 0");
  Put(unit, " ");
  Put(unit, "STYLE");
  Put(unit, "MODEL   2  1  0");
  Put(unit, "SURFS   0  1  1");
  Put(unit, "SECTS  96  0");
  Put(unit, "POLYS  " + Format("(i1)", poly.empty() ? 0 : 1));
  // The earlier file is replaced at closing, so a failure can still surface here and has to be
  // tested before success is returned.
  if (orvl::Close_Unit(unit) != orvl::Iostat_OK) {
    Structure_File_Failed(run, " => ERROR: " + orvl::Fortran_Io_Message());
    return false;
  }
  return true;
}

// Fills the viewer file on a unit the caller has already opened and must close. The header is
// written before the commands are examined, so the early returns leave a file holding just that
// header. Transition tables and atoms come from the engine, counts, names and symmetry from the
// model, so COPY_MODEL_TO_ENGINE must have run on this model before.
void WRITE_SEQUENCE_VTL(Stravel_Run_Type& run, int unit) {
  const Stacking_Model_Type& m = run.model;
  const Layer_Engine_State& e = run.engine;
  Put(unit, "! ");
  Put(unit, "!File Generated by the program STRAVEL");
  Put(unit, "!Title: " + orvl::Trim_Text(e.title));
  Put(unit, "SPACEG  P 1");

  Viewer_Commands_Type c;
  Read_Viewer_Commands(m, c);
  if (!c.ok) {
    Say(run, c.error);
    return;
  }
  if (c.stack_vector_error) {
    Say(run, " => Error reading the initial stacking vector for VTL...");
    Say(run, "    Taking the default value: [0.0, 0.0, 0.25] ");
  }
  if (c.sequence_cut)
    Say(run, " => WARNING: the SEQ commands give more than 1000 layers: the commands from the one that "
             "goes past them are not used");
  std::vector<int32_t>& s = c.sequence;
  if (s.empty()) {
    Say(run, " => No layer sequence is given by the SEQ commands: no structure file is generated ...");
    return;
  }
  if (Remove_Impossible_Stackings(e, s)) {
    Say(run, " => The sequence has been modified by eliminating impossible stacking (alpha < 0.0001)! "
             "Check your VTL_COMMAND SEQ lines!");
    Say(run, " => The final number of layers is: " + Format("(i3)", static_cast<int32_t>(s.size())));
    Say(run, " => The effective sequence is the following:");
    std::string line = "    SEQ: ";
    for (int32_t t : s) line += Format("(i3)", t);
    Say(run, line);
  }

  // The atoms of every layer of the sequence, each layer's origin moved from the previous
  // one by the stacking vector of their transition.
  const auto N = static_cast<int32_t>(s.size());
  // Counted ahead because the total is used for the message, the reservation and the CIF atom
  // list. It must follow the same rule as the generating loop below: a centrosymmetric layer with
  // 3 stored atoms contributes 6.
  int32_t n_atoms = 0;
  for (int32_t t : s) {
    const int32_t d = m.layer_map(t);
    n_atoms += m.atoms_in_layer(d) * (m.layer_symmetry(d) == CENTROSYMMETRIC ? 2 : 1);
  }
  Say(run, " => Number of layers and atoms for Vantorel: " + Format("(2i5)", N, n_atoms));
  std::vector<Generated_Atom> atoms;
  atoms.reserve(static_cast<size_t>(n_atoms));
  std::array<float, 3> origin = c.stack_vector;
  for (int32_t q = 1; q <= N; ++q) {
    const int32_t t = s[static_cast<size_t>(q - 1)];
    const int32_t d = m.layer_map(t);
    if (q >= 2) {
      // Indexed (to, from): the current type first, the previous one second. Swapping them would
      // take the vector of the reverse transition. The first layer has no predecessor and sits at
      // the initial stacking vector.
      const Vector3& r = e.stack_vector(t, s[static_cast<size_t>(q - 2)]);
      for (size_t x = 0; x < 3; ++x) origin[x] = static_cast<float>(origin[x] + r[x]);
    }
    for (int32_t a = 1; a <= m.atoms_in_layer(d); ++a) {
      const Vector3& p = e.atom_pos(a, d);
      Generated_Atom g;
      g.symbol = Element_Symbol(m.atom_name(a, d));
      g.occ = static_cast<float>(e.atom_occ(a, d));
      g.biso = static_cast<float>(e.atom_B(a, d));
      // Engine coordinates are expected here already multiplied by 2 pi; the division returns them
      // to cell fractions before the origin, which is a plain fraction, is added.
      for (size_t x = 0; x < 3; ++x) g.pos[x] = static_cast<float>(origin[x] + p[x] / e.TWO_PI);
      g.label = Atom_Label(g.symbol, a, t, q, false);
      atoms.push_back(g);
      if (m.layer_symmetry(d) == CENTROSYMMETRIC) {
        for (size_t x = 0; x < 3; ++x) g.pos[x] = static_cast<float>(origin[x] - p[x] / e.TWO_PI);
        g.label = Atom_Label(g.symbol, a, t, q, true);
        atoms.push_back(g);
      }
    }
  }

  // The supercell: the layer cell with c stretched over the whole stack.
  const double d = origin[2] + 1.25 + c.stack_vector[2];
  for (Generated_Atom& g : atoms) {
    // Brings x and y into the cell: -0.3 becomes 9.7 - 9 = 0.7, and 1.25 becomes 11.25 - 11 =
    // 0.25. The z coordinate is rescaled but not wrapped, as wrapping could move an atom to the
    // other end of the stack.
    for (size_t x = 0; x < 2; ++x) g.pos[x] = (g.pos[x] + 10.0f) - std::floor(g.pos[x] + 10.0f);
    g.pos[2] = static_cast<float>(g.pos[2] / d);
  }
  const double a = e.cell_a, b = e.cell_b, cp = d * e.cell_c, gamma = e.cell_gamma * e.RAD2DEG;
  Put(unit, "CELL " + Format("(6f12.5)", a, b, cp, 90.0, 90.0, gamma));
  Put(unit, c.box_line.empty() ? "box -1.30 1.30  -1.30 1.30 -0.1 1.1" : orvl::Trim_Text(c.box_line));
  for (const Generated_Atom& g : atoms) Put(unit, "Atom " + g.label + Format("(3f12.5)", g.pos));
  Put(unit, " ");

  orvl::Atom_Site_List_Type list;
  int32_t status = 0;
  orvl::Allocate_Atom_List(n_atoms, list, &status);
  if (status == 0) {
    // The second bound keeps the copy inside the allocated list, whatever size it was given.
    for (size_t k = 0; k < atoms.size() && k < list.Atoms.size(); ++k) {
      orvl::Atom_Site_Type& r = list.Atoms[k];
      const Generated_Atom& g = atoms[k];
      r.Chem_Symbol = g.symbol;
      r.Scat_Symbol = g.symbol;
      r.Occ = g.occ;
      r.Biso = g.biso;
      r.Label = g.label.substr(0, g.label.find(' '));
      r.Mult = 1;
      r.Pos = g.pos;
    }
    orvl::Cell_Type cell;
    orvl::Set_Cell_Metrics({static_cast<float>(a), static_cast<float>(b), static_cast<float>(cp)},
                           {90.0f, 90.0f, static_cast<float>(gamma)}, cell);
    orvl::Space_Group_Type group;
    orvl::Set_SpaceGroup("P 1", group);
    const std::string cif_name = Output_Name_For(run, "_svl.cif");
    orvl::Write_CIF_Submission_Form(cif_name, 2, Cif_Block_Name(e.title), cell, group, list);
    // Must come after the CIF file is written and before the VESTA file that refers to it. The
    // result of the VESTA call is not needed, because that function reports its own failures.
    Prepend_Line(run, cif_name, "# File Generated by the program STRAVEL: " + orvl::Trim_Text(e.title));
    WRITE_SEQUENCE_VESTA(run, list.Atom_Count, cif_name, Output_Name_For(run, "_svl.vesta"));
  } else {
    Say(run, " => ERROR: the atom list of the structure cannot be made: no CIF or VESTA file is generated ...");
  }

  // The other commands go to the viewer file as they stand, cut at their ";".
  const size_t n = std::min(static_cast<size_t>(std::max(m.n_vtl_cmd, 0)), m.vtl_cmd.size());
  for (size_t k = 0; k < n; ++k) {
    const Command_Text cmd = Command(m, k);
    const std::string lower = orvl::Lower_Case(cmd.text);
    // SEQ and BOX commands have already taken effect above, as atoms and as the box line, so they
    // are not repeated. A command with too many cuts is skipped alone and the later ones are still
    // written.
    if (lower.find("seq") != std::string::npos || lower.find("box") != std::string::npos) continue;
    std::vector<std::string> pieces;
    if (!Cut_Command(cmd.text, pieces)) {
      Say(run, " => ERROR: the viewer command " + std::to_string(k + 1) + " holds more than " +
                   std::to_string(Max_Command_Cuts) + " ';': it is not written to the VTL file");
      continue;
    }
    if (pieces.size() == 1) {
      Put(unit, orvl::Trim_Text(cmd.text));
    } else {
      for (const std::string& piece : pieces) Put(unit, piece);
    }
  }
}

}  // namespace stravel
