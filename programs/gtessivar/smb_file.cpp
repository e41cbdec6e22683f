// smb_file.cpp
// The .smb file of the front as lines: written from the input of the dialog (with the
// irreps block from the tables when asked for) and read back into it, and the names of
// the code taken from the command line or a file dialog.
#include <cmath>
#include <sstream>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/gtessivar/gtessivar.hpp"

namespace gtessivar {
namespace {

constexpr std::size_t Line_Length = 80;
constexpr int32_t Max_Sublattices = 48;

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

/// The numbers of `text`; false at a word that is no number.
bool Numbers(const std::string& text, std::vector<double>& out) {
  out.clear();
  for (const std::string& w : Words(text)) {
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    if (end == w.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out.push_back(v);
  }
  return true;
}

/// The line without its first word.
std::string Rest_Of(const std::string& line) {
  std::string rest = line;
  orvl::Cut_First_Word(rest);
  return orvl::Trim_Text(rest);
}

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
      const std::size_t w = std::max<std::size_t>(4, label.size());
      out.push_back(orvl::Fortran_Write("(A,A,3F9.5)", "ATOM ", orvl::Pad_Text(label, w) + " " + orvl::Pad_Text(label, w),
                                        a.Pos[0], a.Pos[1], a.Pos[2]));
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
  Gui_Input_Type r = in;
  r.Atoms.clear();
  r.Full_PIR = r.Extended_LG = r.Short_Output = 0;
  const auto where = [&](std::size_t i) { return " (line " + std::to_string(i + 1) + " of " + file + ")"; };
  const auto add = [&](std::size_t i, std::string label, const std::array<float, 3>& x) {
    if (r.Atoms.size() == static_cast<std::size_t>(Max_Atoms)) {
      message = "More than " + std::to_string(Max_Atoms) + " atoms" + where(i);
      return false;
    }
    r.Atoms.push_back({std::move(label), x});
    return true;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = orvl::Trim_Text(orvl::Adjust_Left(line.substr(0, std::min(line.size(), Line_Length))));
    const std::string key = orvl::Upper_Case(orvl::Pad_Text(line, 4).substr(0, 4));
    const std::string rest = Rest_Of(line);
    if (key == "TITL") {
      r.Title = rest;
    } else if (key == "SHOR") {
      r.Short_Output = 1;
    } else if (key == "SPGR" || key == "GEN ") {
      r.Group_Text = rest;
    } else if (key == "FULL") {
      r.Full_PIR = 1;
    } else if (key == "EXTE") {
      r.Extended_LG = 1;
    } else if (key == "KVEC") {
      const std::size_t b = rest.rfind(' ');
      if (b == std::string::npos) continue;
      r.BZ_Label = orvl::Pad_Text(rest.substr(b + 1), 2).substr(0, 2);
      std::vector<double> v;
      if (Numbers(rest.substr(0, b), v) && v.size() == 3)
        r.Kvec = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    } else if (key == "BASI") {
      r.Polar = line.find("AXIAL") != std::string::npos ? 0 : 1;
      r.Atoms_In_Cell = line.find("CEL") != std::string::npos ? 1 : 0;
    } else if (key == "ATOM") {
      r.Explicit_Sublattices = 0;
      const std::vector<std::string> w = Words(rest);
      if (w.size() < 2) continue;
      std::string coords;
      for (std::size_t k = 2; k < w.size(); ++k) coords += w[k] + " ";
      std::vector<double> v;
      if (!Numbers(coords, v) || v.size() != 3) continue;
      if (!add(i, w[0].substr(0, Atom_Label_Length),
               {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])})) return false;
    } else if (key == "SUBL") {
      r.Explicit_Sublattices = 1;
      const std::vector<std::string> w = Words(rest);
      std::vector<double> v;
      if (w.size() < 2 || !Numbers(w[1], v) || v[0] != std::floor(v[0]) || v[0] < 1 || v[0] > Max_Sublattices) {
        message = "SUBL needs a site name and a number of sublattices from 1 to " + std::to_string(Max_Sublattices) +
                  where(i);
        return false;
      }
      const std::string site = w[0].substr(0, Atom_Label_Length);
      const int32_t m = static_cast<int32_t>(v[0]);
      for (int32_t s = 1; s <= m; ++s) {
        const std::size_t at = i + static_cast<std::size_t>(s);
        std::vector<double> x;
        const std::string& l = at < lines.size() ? lines[at] : std::string();
        if (at >= lines.size() || !Numbers(l.size() > 4 ? l.substr(4, Line_Length - 4) : "", x) || x.size() < 3) {
          message = "Sublattice " + std::to_string(s) + " of site " + site + " needs three coordinates" + where(at);
          return false;
        }
        if (!add(at, site + "_" + std::to_string(s),
                 {static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])})) return false;
      }
      i += static_cast<std::size_t>(m);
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
