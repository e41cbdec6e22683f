// smb_file.cpp
// The .smb file of the front as lines: written from the input of the dialog (with the
// irreps block from the tables when asked for) and read back into it by tessivar's own
// reader, and the names of the code taken from the command line or a file dialog.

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

std::vector<std::string> Smb_Lines(Gui_State_Type& state, std::vector<std::string>& screen) {
  const Gui_Input_Type& in = state.Input;
  std::vector<std::string> out;
  out.push_back("TITLE " + orvl::Trim_Text(in.Title));
  if (in.Short_Output == 1) out.push_back("SHORT_OUTPUT");
  const std::string group = orvl::Trim_Text(in.Group_Text);
  out.push_back((group.find(',') != std::string::npos ? "GEN  " : "SPGR  ") + group);
  out.push_back(orvl::Fortran_Write("(A,3F8.4,A)", "KVEC ", in.Kvec[0], in.Kvec[1], in.Kvec[2],
                                    " " + orvl::Pad_Text(in.BZ_Label, 2)));
  std::string basir = "BASIR";
  if (in.Polar == 0) basir += " AXIAL";
  if (in.Atoms_In_Cell == 1) basir += " CEL";
  out.push_back(basir);
  if (in.Full_PIR == 1 || in.Extended_LG == 1) {
    const std::string sep(1, state.Path_Separator);
    const std::string folder = orvl::Trim_Text(state.Install_Dir) + sep + "Databases" + sep;
    std::string message;
    if (!Pir_Write_Smb_Irreps(state.PIR_Table, state.PIR_Table_Read, folder, in.Group_Text, in.Kvec,
                              in.Full_PIR != 1, out, message)) {
      out.push_back("! Warning! The writing of the Irreps from the database PIR_data failed! ");
      out.push_back(" => Error: " + orvl::Trim_Text(message));
      screen.push_back(" => Error: " + orvl::Trim_Text(message));
    }
  }
  if (in.Explicit_Sublattices == 0) {
    for (const Gui_Atom_Type& a : in.Atoms) {
      const std::string label = orvl::Strip_Text(a.Label);
      const std::string species = a.Species.empty() ? label : a.Species;
      const auto field = [](const std::string& t) { return orvl::Pad_Text(t, std::max<std::size_t>(4, t.size())); };
      out.push_back(orvl::Fortran_Write("(A,A,3F9.5)", "ATOM ", field(label) + " " + field(species), a.Pos[0],
                                        a.Pos[1], a.Pos[2]));
    }
  } else {
    for (std::size_t i = 0; i < in.Atoms.size();) {
      const std::string site = Site_Of(in.Atoms[i].Label);
      std::size_t j = i;
      while (j < in.Atoms.size() && Site_Of(in.Atoms[j].Label) == site) ++j;
      out.push_back(orvl::Fortran_Write("(A,A,I6)", "SUBL ", orvl::Pad_Text(site, std::max<std::size_t>(4, site.size())),
                                        static_cast<int32_t>(j - i)));
      for (; i < j; ++i) {
        const auto& p = in.Atoms[i].Pos;
        out.push_back(orvl::Fortran_Write("(A,3F9.5)", "At   ", p[0], p[1], p[2]));
      }
    }
  }
  return out;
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
  in = std::move(r);
  return true;
}

void Code_From_Argument(const std::string& argument, char separator, std::string& code_path, std::string& code) {
  code_path.clear();
  code.clear();
  const std::string a = orvl::Trim_Text(argument.substr(0, std::min<std::size_t>(argument.size(), 250)));
  const std::size_t dot = a.find('.');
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
