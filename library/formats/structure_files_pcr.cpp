// structure_files_pcr.cpp
// A refinement control file as a structure source: its phases are found by the
// comment and marker lines the file carries, and in the chosen phase the cell
// line, the space-group line and the atom lines are read by their first numbers.
#include <algorithm>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_range.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace {

constexpr std::size_t PCR_Symbol_Length = 20;

struct Numbers {
  std::vector<float> v;
  std::vector<int32_t> i;
  int32_t n = 0;
};

Numbers Numbers_Of(std::string_view text) {
  Numbers r;
  GETNUM(text, r.v, r.i, r.n);
  return r;
}

bool Is_Comment(const std::string& line) {
  const std::string a = Strip_Text(line);
  return !a.empty() && a[0] == '!';
}

/// Neither a comment nor a blank line.
bool Is_Data(const std::string& line) { return !Is_Blank(line) && !Is_Comment(line); }

/// The line without the text from a "#" that is not its first character.
std::string Without_Hash_Comment(const std::string& line) {
  const std::string a = Strip_Text(line);
  const std::size_t hash = a.find('#');
  return hash != std::string::npos && hash > 0 ? a.substr(0, hash) : a;
}

/// The announced number of phases; 0 when the file gives none.
int32_t Announced_Phases(const std::vector<std::string>& lines, int32_t n) {
  // The layout line, the first after the title that is neither a comment nor blank, opens
  // the multi-pattern layout with "NPATT": a title or a comment that holds the word does not.
  bool multi = false;
  for (int32_t i = 2; i <= n; ++i) {
    const std::string& line = Line_Of(lines, i);
    if (!Is_Data(line)) continue;
    const std::string key = Strip_Text(line).substr(0, 5);
    multi = key == "NPATT" || key == "npatt";
    break;
  }
  if (!multi) {
    for (int32_t i = 2; i <= n; ++i) {
      const std::string& line = Line_Of(lines, i);
      if (!Is_Data(line)) continue;
      const Numbers r = Numbers_Of(line);
      if (r.n > 3) return r.i[2];
    }
    return 0;
  }
  for (int32_t i = 1; i < n; ++i) {
    if (Strip_Text(Line_Of(lines, i)).compare(0, 4, "!Nph") != 0) continue;
    const Numbers r = Numbers_Of(Line_Of(lines, i + 1));
    if (r.n > 1) return r.i[0];
  }
  return 0;
}

}  // namespace

namespace formats_internal {

PCR_Phases Find_PCR_Phases(const std::vector<std::string>& lines, int32_t n_lines) {
  PCR_Phases phases;
  const int32_t n = Line_Range(lines, 1, n_lines).Last();
  phases.announced = Announced_Phases(lines, n);
  if (phases.announced < 1) {
    phases.no_phase_information = true;
    return phases;
  }
  bool waiting_for_name = false;
  for (int32_t i = 1; i <= n && static_cast<int32_t>(phases.first_lines.size()) < phases.announced; ++i) {
    const std::string line = Strip_Text(Line_Of(lines, i));
    if (waiting_for_name) {
      if (Is_Comment(line)) continue;
      phases.first_lines.push_back(i);
      phases.names.push_back(line);
      waiting_for_name = false;
    } else if (line.find("Data for PHASE") != std::string::npos) {
      waiting_for_name = true;
    }
  }
  phases.too_few = static_cast<int32_t>(phases.first_lines.size()) < phases.announced;
  return phases;
}

}  // namespace formats_internal

namespace {

/// The first line of first..last that passes `test`, or 0.
template <class Test>
int32_t Find_Line(const std::vector<std::string>& lines, int32_t first, int32_t last, Test test) {
  for (int32_t i = first; i <= last; ++i)
    if (test(Line_Of(lines, i))) return i;
  return 0;
}

/// Reads the cell line after the cell header; false (error set) when it is not six numbers.
bool Read_Cell(const std::vector<std::string>& lines, int32_t first, int32_t last, Cell_Type& cell,
               std::optional<std::string_view> car_type) {
  const int32_t header = Find_Line(lines, first, last, [](const std::string& l) {
    return l.find("alpha") != std::string::npos && l.find("gamma") != std::string::npos;
  });
  if (header == 0 || header >= last) return true;
  const int32_t at = Find_Line(lines, header + 1, last, Is_Data);
  if (at == 0) return true;
  const Numbers r = Numbers_Of(Without_Hash_Comment(Line_Of(lines, at)));
  if (r.n != 6) {
    Set_Formats_Error(" => Problems reading Cell Parameters on PCR file ");
    return false;
  }
  Set_Cell_Metrics({r.v[0], r.v[1], r.v[2]}, {r.v[3], r.v[4], r.v[5]}, cell, car_type ? *car_type : "");
  return true;
}

/// Builds the group from the line marked "<--Space", with the axes of a rhombohedral
/// symbol taken from the cell; false (error set) for a blank symbol or a group whose axes
/// the cell contradicts.
bool Read_Group(const std::vector<std::string>& lines, int32_t first, int32_t last, const Cell_Type& cell,
                int32_t phase, Space_Group_Type& group) {
  const int32_t at = Find_Line(lines, first, last, [](const std::string& l) {
    return Is_Data(l) && l.find("<--Space") != std::string::npos;
  });
  if (at == 0) return true;
  const std::string& line = Line_Of(lines, at);
  const std::string symbol = Trim_Text(Strip_Text(line.substr(0, line.find("<--Space"))).substr(0, PCR_Symbol_Length));
  if (symbol.empty()) {
    Set_Formats_Error(" => Problems reading Space group on PCR file ");
    return false;
  }
  const Cell_Parameters values{cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2],
                               cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]};
  Group_From_Symbol_And_Cell(symbol, false, values, group);
  if (Axes_Agree_With_Cell(group, values, symbol, phase, at)) return true;
  group = Space_Group_Type{};
  return false;
}

/// The number of atoms on the line after "!Nat"; 0 without one.
int32_t Number_Of_Atoms(const std::vector<std::string>& lines, int32_t first, int32_t last) {
  const int32_t nat = Find_Line(lines, first, last,
                                [](const std::string& l) { return Strip_Text(l).compare(0, 4, "!Nat") == 0; });
  if (nat == 0) return 0;
  const int32_t at = Find_Line(lines, nat + 1, last, Is_Data);
  if (at == 0) return 0;
  // The count stands in the first five characters of the left-adjusted line.
  const Numbers r = Numbers_Of(Strip_Text(Line_Of(lines, at)).substr(0, 5));
  return r.n >= 1 ? r.i[0] : 0;
}

/// The atom of a candidate line; false when it gives fewer than five numbers.
bool Atom_Of_Candidate(const std::vector<std::string>& lines, int32_t i, const Space_Group_Type& group,
                       Atom_Site_Type& atom) {
  std::string work = Without_Hash_Comment(Line_Of(lines, i));
  std::string label, type;
  int32_t remaining = 0;
  Cut_First_Word(work, remaining, label);
  Cut_First_Word(work, remaining, type);
  const Numbers r = Numbers_Of(work);
  if (r.n < 5) return false;
  Init_Atom(atom);
  atom.Label = Trim_Text(label.substr(0, Atom_Label_Length));
  atom.Chem_Symbol = Chem_Symbol_Of(Trim_Text(type), "1234567890+-");
  atom.Pos = {r.v[0], r.v[1], r.v[2]};
  atom.Mult = Multiplicity_Of(atom.Pos, group);
  atom.Biso = r.v[3];
  atom.Occ = r.v[4];
  atom.Thermal_Kind = "isotr";
  atom.Aniso_Kind = "beta";
  if (r.n >= 8 && r.i[7] == 2) {
    atom.Thermal_Kind = "aniso";
    const Numbers b = Numbers_Of(Line_Of(lines, i + 2));
    for (int32_t k = 0; k < std::min(b.n, 6); ++k) atom.Aniso[static_cast<std::size_t>(k)] = b.v[static_cast<std::size_t>(k)];
  }
  return true;
}

}  // namespace

void Read_PCR_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                    Space_Group_Type& group, Atom_Site_List_Type& atoms, std::optional<std::string_view> car_type,
                    std::optional<int32_t> phase) {
  Reset_Group_And_Atoms(group, atoms);
  const int32_t n = Line_Range(lines, 1, n_lines).Last();
  const PCR_Phases phases = Find_PCR_Phases(lines, n);
  if (phases.no_phase_information) {
    Set_Formats_Error(No_Phase_Information);
    return;
  }
  if (phases.too_few) {
    Set_Formats_Error(Locating_Phases_Failed);
    return;
  }
  const int32_t p = phase.value_or(1);
  const auto count = static_cast<int32_t>(phases.first_lines.size());
  int32_t first = n, last = n;
  if (p >= 1 && p <= count) {
    first = phases.first_lines[Slot(p)];
    last = p < count ? phases.first_lines[Slot(p + 1)] : n;
  }

  if (!Read_Cell(lines, first, last, cell, car_type)) return;
  if (!Read_Group(lines, first, last, cell, p, group)) return;
  const int32_t n_atoms = Number_Of_Atoms(lines, first, last);
  if (n_atoms < 1) return;

  const int32_t header = Find_Line(lines, first, last, [](const std::string& l) {
    const std::string a = Strip_Text(l);
    return a.find("!Atom") != std::string::npos && a.find("Typ") != std::string::npos;
  });
  if (header == 0 || header >= last) return;

  // Only the atoms actually found are kept: a window that ends early gives fewer.
  std::vector<Atom_Site_Type> read;
  bool skip_next = false;
  Atom_Site_Type atom;
  for (int32_t i = header + 1; i <= last && static_cast<int32_t>(read.size()) < n_atoms; ++i) {
    const std::string& line = Line_Of(lines, i);
    if (!Is_Data(line)) continue;
    if (skip_next) {
      skip_next = false;
      continue;
    }
    skip_next = true;
    if (Atom_Of_Candidate(lines, i, group, atom)) read.push_back(atom);
  }
  atoms.Atom_Count = static_cast<int32_t>(read.size());
  atoms.Atoms = std::move(read);
}

}  // namespace orvl
