// smb_file.cpp
// The .smb file of the front as lines: written from the input of the dialog (with the
// irreps block from the tables when asked for) and read back into it by tessivar's own
// reader, and the names of the code taken from the command line or a file dialog.

#include <algorithm>
#include <array>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/gtessivar/gtessivar.hpp"
#include "programs/tessivar/smb_input/smb_input.hpp"

namespace gtessivar {
namespace {

constexpr int32_t Max_Sublattices = tessivar::Max_Sublattices;

std::string Site_Of(const std::string& label) {
  const std::size_t u = label.find('_');
  return orvl::Trim_Text(u == std::string::npos ? label : label.substr(0, u));
}

}  // namespace

std::vector<std::string> Input_Problems(const Gui_Input_Type& in) {
  std::vector<std::string> p;
  if (in.Atoms.size() > static_cast<std::size_t>(Max_Atoms))
    p.push_back("At most " + std::to_string(Max_Atoms) + " atoms can be given");
  int32_t run = 0;
  std::string site = "\x01";
  for (std::size_t i = 0; i < in.Atoms.size(); ++i) {
    const std::string label = orvl::Strip_Text(in.Atoms[i].Label);
    const std::string n = std::to_string(i + 1);
    if (in.Explicit_Sublattices == 0) {
      if (label.empty() || label.find(' ') != std::string::npos)
        p.push_back("The label of atom #" + n + " must be one word");
      else if (label.size() > Atom_Label_Length)
        p.push_back("The label of atom #" + n + " (" + label + ") is longer than " +
                    std::to_string(Atom_Label_Length) + " characters");
      continue;
    }
    const std::string s = Site_Of(label);
    if (s.size() > Atom_Label_Length || s.find(' ') != std::string::npos)
      p.push_back("The site name of atom #" + n + " (" + s + ") must be one word of at most " +
                  std::to_string(Atom_Label_Length) + " characters");
    run = s == site ? run + 1 : 1;
    site = s;
    if (run == Max_Sublattices + 1)
      p.push_back("The site " + s + " has more than " + std::to_string(Max_Sublattices) + " sublattices");
  }
  return p;
}

namespace {

// ---- the lines of each value of the dialog ----

std::string Title_Line(const Gui_Input_Type& in) { return "TITLE " + orvl::Trim_Text(in.Title); }

const std::string Short_Output_Line = "SHORT_OUTPUT";

std::string Group_Line(const Gui_Input_Type& in) {
  const std::string group = orvl::Trim_Text(in.Group_Text);
  return (group.find(',') != std::string::npos ? "GEN  " : "SPGR  ") + group;
}

std::string Kvec_Line(const Gui_Input_Type& in) {
  return orvl::Fortran_Write("(A,3F8.4,A)", "KVEC ", in.Kvec[0], in.Kvec[1], in.Kvec[2],
                             " " + orvl::Pad_Text(in.BZ_Label, 2));
}

std::string Basir_Line(const Gui_Input_Type& in) {
  std::string basir = "BASIR";
  if (in.Polar == 0) basir += " AXIAL";
  if (in.Atoms_In_Cell == 1) basir += " CEL";
  return basir;
}

/// The block of irreps from the tables, when the dialog asks for one (empty otherwise).
std::vector<std::string> Block_Lines(Gui_State_Type& state, std::vector<std::string>& screen) {
  const Gui_Input_Type& in = state.Input;
  std::vector<std::string> out;
  if (in.Full_PIR != 1 && in.Extended_LG != 1) return out;
  const std::string sep(1, state.Path_Separator);
  const std::string folder = orvl::Trim_Text(state.Install_Dir) + sep + "Databases" + sep;
  std::string message;
  if (!Pir_Write_Smb_Irreps(state.PIR_Table, state.PIR_Table_Read, folder, in.Group_Text, in.Kvec,
                            in.Full_PIR != 1, out, message)) {
    out.push_back("! Warning! The writing of the Irreps from the database PIR_data failed! ");
    out.push_back(" => Error: " + orvl::Trim_Text(message));
    screen.push_back(" => Error: " + orvl::Trim_Text(message));
  }
  return out;
}

std::string Atom_Line(const Gui_Atom_Type& a) {
  const std::string label = orvl::Strip_Text(a.Label);
  const std::string species = a.Species.empty() ? label : a.Species;
  const auto field = [](const std::string& t) { return orvl::Pad_Text(t, std::max<std::size_t>(4, t.size())); };
  return orvl::Fortran_Write("(A,A,3F9.5)", "ATOM ", field(label) + " " + field(species), a.Pos[0], a.Pos[1],
                             a.Pos[2]);
}

std::string Sublattice_Line(const Gui_Atom_Type& a) {
  return orvl::Fortran_Write("(A,3F9.5)", "At   ", a.Pos[0], a.Pos[1], a.Pos[2]);
}

std::vector<std::string> Atom_Lines(const Gui_Input_Type& in) {
  std::vector<std::string> out;
  if (in.Explicit_Sublattices == 0) {
    for (const Gui_Atom_Type& a : in.Atoms) out.push_back(Atom_Line(a));
    return out;
  }
  for (std::size_t i = 0; i < in.Atoms.size();) {
    const std::string site = Site_Of(in.Atoms[i].Label);
    std::size_t j = i;
    while (j < in.Atoms.size() && Site_Of(in.Atoms[j].Label) == site) ++j;
    out.push_back(orvl::Fortran_Write("(A,A,I6)", "SUBL ", orvl::Pad_Text(site, std::max<std::size_t>(4, site.size())),
                                      static_cast<int32_t>(j - i)));
    for (; i < j; ++i) out.push_back(Sublattice_Line(in.Atoms[i]));
  }
  return out;
}

/// The file written from the dialog alone, for an input that was not read from a file.
std::vector<std::string> Fresh_Lines(Gui_State_Type& state, std::vector<std::string>& screen) {
  const Gui_Input_Type& in = state.Input;
  std::vector<std::string> out = {Title_Line(in)};
  if (in.Short_Output == 1) out.push_back(Short_Output_Line);
  out.push_back(Group_Line(in));
  out.push_back(Kvec_Line(in));
  out.push_back(Basir_Line(in));
  for (std::string& l : Block_Lines(state, screen)) out.push_back(std::move(l));
  for (std::string& l : Atom_Lines(in)) out.push_back(std::move(l));
  return out;
}

// ---- the lines of a file read, with the values edited since written anew ----

/// The values of the dialog in the order a fresh file writes them.
enum class Smb_Value { Title, Short_Output, Group, Kvec, Basir, Block, Atoms, Count };

/// The lines of the file read (from 0) that hold each value, in file order; for the atoms
/// also the line of each atom in the order the dialog lists them, and whether it is an ATOM
/// line (or else a sublattice line of a SUBL line).
struct Value_Lines_Type {
  std::array<std::vector<std::size_t>, static_cast<std::size_t>(Smb_Value::Count)> Lines;
  std::vector<std::size_t> Atom_Line_Of;
  std::vector<bool> Is_Atom_Line;
  std::vector<std::size_t>& operator[](Smb_Value v) { return Lines[static_cast<std::size_t>(v)]; }
};

Value_Lines_Type Value_Lines(const tessivar::Smb_Input_Type& read) {
  Value_Lines_Type v;
  using tessivar::Smb_Keyword;
  for (const tessivar::Smb_Line_Type& l : read.Keyword_Lines) {
    const std::size_t at = static_cast<std::size_t>(l.Line - 1);
    switch (l.Keyword) {
      case Smb_Keyword::Title: v[Smb_Value::Title].push_back(at); break;
      case Smb_Keyword::Short_Output: v[Smb_Value::Short_Output].push_back(at); break;
      case Smb_Keyword::Spgr:
      case Smb_Keyword::Gen: v[Smb_Value::Group].push_back(at); break;
      case Smb_Keyword::Kvec: v[Smb_Value::Kvec].push_back(at); break;
      case Smb_Keyword::Basir: v[Smb_Value::Basir].push_back(at); break;
      case Smb_Keyword::Atom:
        v[Smb_Value::Atoms].push_back(at);
        v.Atom_Line_Of.push_back(at);
        v.Is_Atom_Line.push_back(true);
        break;
      case Smb_Keyword::Subl:
        v[Smb_Value::Atoms].push_back(at);
        for (std::size_t s = 1; s <= l.Positions.size(); ++s) {
          v[Smb_Value::Atoms].push_back(at + s);
          v.Atom_Line_Of.push_back(at + s);
          v.Is_Atom_Line.push_back(false);
        }
        break;
    }
  }
  if (!read.Block.Keyword.empty())
    for (int32_t i = read.Block.Line; i <= read.Block.Last_Line; ++i)
      v[Smb_Value::Block].push_back(static_cast<std::size_t>(i - 1));
  return v;
}

/// The kind of block the dialog asks for: 0 none, 1 the full group, 2 the extended little group.
int32_t Block_Kind(const Gui_Input_Type& in) { return in.Full_PIR == 1 ? 1 : in.Extended_LG == 1 ? 2 : 0; }

/// The lines of the file read, each replaced, removed or preceded by new lines.
class Line_Edits {
 public:
  explicit Line_Edits(const std::vector<std::string>& lines) : before_(lines.size() + 1) {
    for (const std::string& l : lines) in_place_.push_back({l});
  }
  void Replace(std::size_t line, std::vector<std::string> by) { in_place_[line] = std::move(by); }
  void Remove(const std::vector<std::size_t>& lines) {
    for (std::size_t l : lines) in_place_[l].clear();
  }
  /// Adds `lines` before line `at` (at the end for the count of lines), after what was
  /// added there before.
  void Insert(std::size_t at, const std::vector<std::string>& lines) {
    before_[at].insert(before_[at].end(), lines.begin(), lines.end());
  }
  std::vector<std::string> Result() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < before_.size(); ++i) {
      out.insert(out.end(), before_[i].begin(), before_[i].end());
      if (i < in_place_.size()) out.insert(out.end(), in_place_[i].begin(), in_place_[i].end());
    }
    return out;
  }

 private:
  std::vector<std::vector<std::string>> in_place_, before_;
};

std::vector<std::string> Kept_Lines(Gui_State_Type& state, const tessivar::Smb_Input_Type& read,
                                    std::vector<std::string>& screen) {
  const Gui_Input_Type& in = state.Input;
  const Gui_Input_Type& was = state.Read_Input;
  Value_Lines_Type at = Value_Lines(read);
  Line_Edits edits(state.Read_Lines);
  // A value that the file does not hold yet goes where a fresh file has it: before the
  // first line of the values that follow it there, or at the end.
  const auto place_of = [&](Smb_Value v) {
    std::size_t first = state.Read_Lines.size();
    for (auto w = static_cast<std::size_t>(v) + 1; w < static_cast<std::size_t>(Smb_Value::Count); ++w)
      for (std::size_t l : at.Lines[w]) first = std::min(first, l);
    return first;
  };
  // The value the dialog shows of a keyword given more than once is that of its last line.
  const auto put = [&](Smb_Value v, const std::string& line) {
    if (at[v].empty()) edits.Insert(place_of(v), {line});
    else edits.Replace(at[v].back(), {line});
  };
  if (orvl::Trim_Text(in.Title) != orvl::Trim_Text(was.Title)) put(Smb_Value::Title, Title_Line(in));
  if (in.Short_Output != was.Short_Output) {
    if (in.Short_Output == 1) edits.Insert(place_of(Smb_Value::Short_Output), {Short_Output_Line});
    else edits.Remove(at[Smb_Value::Short_Output]);
  }
  const bool group_edited = orvl::Trim_Text(in.Group_Text) != orvl::Trim_Text(was.Group_Text);
  if (group_edited) put(Smb_Value::Group, Group_Line(in));
  const bool k_edited = in.Kvec != was.Kvec || in.BZ_Label != was.BZ_Label;
  if (k_edited) put(Smb_Value::Kvec, Kvec_Line(in));
  // Every BASIR line adds its options: one line takes the place of them all.
  if (in.Polar != was.Polar || in.Atoms_In_Cell != was.Atoms_In_Cell) {
    std::vector<std::size_t>& basir = at[Smb_Value::Basir];
    if (basir.empty()) {
      edits.Insert(place_of(Smb_Value::Basir), {Basir_Line(in)});
    } else {
      edits.Remove(basir);
      edits.Replace(basir.front(), {Basir_Line(in)});
    }
  }
  // The block of the tables follows the group and k; a block the dialog does not ask for
  // (one typed into the file) is the user's own and stays.
  const int32_t block = Block_Kind(in);
  if (block != Block_Kind(was) || (block != 0 && (group_edited || k_edited))) {
    std::vector<std::size_t>& lines = at[Smb_Value::Block];
    if (block != 0) {
      const std::vector<std::string> written = Block_Lines(state, screen);
      if (lines.empty()) {
        edits.Insert(place_of(Smb_Value::Block), written);
      } else {
        edits.Remove(lines);
        edits.Replace(lines.front(), written);
      }
    } else {
      edits.Remove(lines);
    }
  }
  if (in.Explicit_Sublattices != was.Explicit_Sublattices || in.Atoms != was.Atoms) {
    // Rows of the grid and lines of the file go together while they are ATOM lines, or the
    // same sublattices of the same sites: then only the lines of the rows edited, added or
    // taken away change. Other edits write all atoms anew where they stood.
    const std::size_t n_was = was.Atoms.size(), n_in = in.Atoms.size();
    const bool atom_lines = in.Explicit_Sublattices == 0 && was.Explicit_Sublattices == 0 &&
                            std::all_of(at.Is_Atom_Line.begin(), at.Is_Atom_Line.end(), [](bool b) { return b; });
    bool sublattices = in.Explicit_Sublattices == 1 && was.Explicit_Sublattices == 1 && n_in == n_was;
    for (std::size_t i = 0; sublattices && i < n_in; ++i)
      sublattices = !at.Is_Atom_Line[i] && in.Atoms[i].Label == was.Atoms[i].Label;
    if ((atom_lines || sublattices) && at.Atom_Line_Of.size() == n_was) {
      const std::size_t n = std::min(n_in, n_was);
      for (std::size_t i = 0; i < n; ++i)
        if (!(in.Atoms[i] == was.Atoms[i]))
          edits.Replace(at.Atom_Line_Of[i], {atom_lines ? Atom_Line(in.Atoms[i]) : Sublattice_Line(in.Atoms[i])});
      for (std::size_t i = n; i < n_was; ++i) edits.Remove({at.Atom_Line_Of[i]});
      std::vector<std::string> added;
      for (std::size_t i = n; i < n_in; ++i) added.push_back(Atom_Line(in.Atoms[i]));
      if (!added.empty()) edits.Insert(n_was == 0 ? place_of(Smb_Value::Atoms) : at.Atom_Line_Of.back() + 1, added);
    } else {
      const std::vector<std::size_t>& lines = at[Smb_Value::Atoms];
      edits.Remove(lines);
      edits.Insert(lines.empty() ? place_of(Smb_Value::Atoms) : lines.front(), Atom_Lines(in));
    }
  }
  return edits.Result();
}

}  // namespace

std::vector<std::string> Smb_Lines(Gui_State_Type& state, std::vector<std::string>& screen) {
  if (state.Read_Lines.empty()) return Fresh_Lines(state, screen);
  // The lines were taken when the file was read: they read again.
  tessivar::Smb_Input_Type read;
  std::string message;
  if (!tessivar::Read_Smb_Input(state.Read_Lines, "", read, message)) return Fresh_Lines(state, screen);
  return Kept_Lines(state, read, screen);
}

bool Read_Smb_Lines(const std::vector<std::string>& lines, const std::string& file, Gui_Input_Type& in,
                    std::string& message) {
  // The file is taken as tessivar takes it: a line that tessivar refuses is refused here,
  // at the same line and with the same message.
  tessivar::Smb_Input_Type read;
  if (!tessivar::Read_Smb_Input(lines, file, read, message)) return false;
  Gui_Input_Type r = in;
  r.Atoms.clear();
  r.Short_Output = 0;
  r.Full_PIR = read.Block.Keyword == "FULL_GROUP_IR" ? 1 : 0;
  r.Extended_LG = read.Block.Keyword == "EXTENDED_LITTLE_GROUP" ? 1 : 0;
  r.Polar = 1;
  r.Atoms_In_Cell = 0;
  const auto add = [&](int32_t line, std::string label, const orvl::Real_Vector_3& x, const std::string& species) {
    if (r.Atoms.size() == static_cast<std::size_t>(Max_Atoms)) {
      message = tessivar::Line_Error_Text(file, line, "more than " + std::to_string(Max_Atoms) + " atoms");
      return false;
    }
    // The species is kept only where it is not the label, which the writer puts there itself.
    r.Atoms.push_back({label, x, species == label ? std::string() : species});
    return true;
  };
  using tessivar::Smb_Keyword;
  for (const tessivar::Smb_Line_Type& l : read.Keyword_Lines) {
    switch (l.Keyword) {
      case Smb_Keyword::Title: r.Title = l.Text; break;
      case Smb_Keyword::Short_Output: r.Short_Output = 1; break;
      case Smb_Keyword::Spgr:
      case Smb_Keyword::Gen: r.Group_Text = l.Text; break;
      case Smb_Keyword::Kvec:
        r.Kvec = l.Kvec;
        r.BZ_Label = orvl::Pad_Text(orvl::Strip_Text(l.Text), 2);
        break;
      case Smb_Keyword::Basir:
        if (l.Axial) r.Polar = 0;
        if (l.In_Cell) r.Atoms_In_Cell = 1;
        break;
      case Smb_Keyword::Atom:
        r.Explicit_Sublattices = 0;
        if (!add(l.Line, l.Label, l.Positions.at(0), l.Species)) return false;
        break;
      case Smb_Keyword::Subl:
        r.Explicit_Sublattices = 1;
        for (std::size_t s = 0; s < l.Positions.size(); ++s)
          if (!add(l.Line + static_cast<int32_t>(s) + 1, l.Label + "_" + std::to_string(s + 1), l.Positions[s], ""))
            return false;
        break;
    }
  }
  // An empty file, or one of other text or bytes, gives tessivar nothing to read: it is no
  // input of tessivar, and the dialog would show none of it.
  if (read.Keyword_Lines.empty() && read.Block.Keyword.empty()) {
    message = " => " + file + " holds no instruction of tessivar (TITLE, SPGR or GEN, KVEC, BASIR, ATOM or SUBL)";
    return false;
  }
  in = std::move(r);
  return true;
}

void Code_From_Argument(const std::string& argument, char separator, std::string& code_path, std::string& code) {
  code_path.clear();
  code.clear();
  const std::string a = orvl::Trim_Text(argument);
  // The first "." of the file's own name: a dot in a folder on the way ("../runs/") is none.
  const std::size_t s0 = a.find_last_of(std::string("/") + separator);
  const std::size_t dot = a.find('.', s0 == std::string::npos ? 0 : s0 + 1);
  if (dot == std::string::npos) return;
  code_path = a.substr(0, dot);
  const std::size_t s = code_path.rfind(separator);
  code = s == std::string::npos ? code_path : code_path.substr(s + 1);
}

void Code_From_Chosen_Name(const std::string& name, char separator, std::string& code_path, std::string& code) {
  const std::size_t dot = name.rfind('.');
  const std::size_t s0 = name.rfind(separator);
  // A dot in a folder's name is no extension.
  code_path = dot == std::string::npos || (s0 != std::string::npos && dot < s0) ? name : name.substr(0, dot);
  const std::size_t s = code_path.rfind(separator);
  code = s == std::string::npos ? code_path : code_path.substr(s + 1);
}

}  // namespace gtessivar
