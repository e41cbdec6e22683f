// mode_structures.cpp
// The structures of a symmetry-mode phase after the refinement: the final structure with
// the contribution of every mode (a QKD file and a section of the listings), and the
// structure-viewer files of each single mode or of each irreducible representation, with
// arrows along the displacements and a VESTA file per representation. The final positions
// and occupancies replace those of the parameter store.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/cif_files.hpp"
#include "refinement/export/export_support.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/export/viewer_file_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {

namespace {

using cif_export::Amplitude_Sigma;
// It has the three four-column integers that Colour_Entry writes for a coloured atom, so that
// Representations can compare the trimmed texts to recognise the default.
constexpr const char* Default_Colour = "   0   0 255";

// Both labels are brought to the same six-column form first, so that a difference in padding
// between a mode line and the atom list does not break the match.
bool Same_Label(const std::string& a, const std::string& b) {
  return orvl::Pad_Text(orvl::Trim_Text(a), 6) == orvl::Pad_Text(orvl::Trim_Text(b), 6);
}

// Callers pass a deviation of 0 for numbers that carry none, such as the coordinates of the
// partial structures.
std::string Value_Std(float v, float s) {
  std::string t;
  orvl::SetNum_Std(v, s, t);
  return orvl::Trim_Text(orvl::Adjust_Left(t));
}

/// `text` with `piece` written over it from column `column` (from 1) on.
std::string Put_At(std::string text, std::size_t column, const std::string& piece) {
  // A short text is filled with blanks up to the column before the piece: 15 characters and column
  // 17 give 16 characters, then the piece. Whatever stood from that column on is dropped, even
  // beyond the end of the piece, so a line must be filled from left to right.
  if (text.size() < column - 1) text.resize(column - 1, ' ');
  return text.substr(0, column - 1) + piece;
}

/// The moment operator of an operator symbol: the letters x, y, z become u, v, w and the
/// translations go ("-x+1/2,y,-z" gives "-u,v,-w").
std::string Moment_Operator(std::string_view symbol) {
  std::string s(symbol.substr(0, std::min<std::size_t>(symbol.size(), 40)));
  for (char& c : s) {
    // The sign '-' is kept here because it may belong to a letter; the loop below removes those
    // left without one.
    if (c == '+' || c == '/' || (c >= '1' && c <= '9')) c = ' ';
    if (c == 'x') c = 'u';
    if (c == 'y') c = 'v';
    if (c == 'z') c = 'w';
  }
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A minus whose translation was blanked now stands before a comma, another minus or the end,
    // and is skipped: "x-1/2,y,z" has become "u-,v,w" and gives "u,v,w". In "x-y" the minus is
    // followed by a letter and stays.
    if (s[i] == '-' && (i + 1 == s.size() || s[i + 1] == ',' || s[i + 1] == '-')) continue;
    out += s[i];
  }
  return out;
}

/// The species text of an atom in the single-mode listings: for a magnetic atom the element
/// of its magnetic form-factor code.
std::string Species_Text(const Atom_Data_Type& a) {
  // The padding to four characters comes first because the lines below drop the first character
  // and index the second without a length check.
  std::string t = orvl::Pad_Text(a.Typ, 4);
  if (a.Items.N_t != 1 && a.Items.N_t != 3) return t;
  std::string s = orvl::Pad_Text(t.substr(1), 4);
  s[0] = orvl::Upper_Char(s[0]);
  s[1] = orvl::Lower_Char(s[1]);
  // A digit in second place means a one-letter element, and the rest is blanked: "MV3" becomes
  // "V3" and then "V" with three blanks.
  if (std::isdigit(static_cast<unsigned char>(s[1]))) s = s.substr(0, 1) + "   ";
  return s;
}

// What the writers of one phase share, filled once by Make_Context. It holds a reference to the
// run, which must outlive it. Atoms are counted from m = 0 here, while the store counts them from
// 1 over the phases, hence off + m + 1 in A(). The parent positions are copies, so they stay valid
// after Final_Structure has overwritten the store.
struct Context {
  explicit Context(Run_Type& r) : run(r) {}
  Run_Type& run;
  std::int32_t ph = 0;
  std::int32_t off = 0;
  std::int32_t nat = 0;
  std::string code;
  std::array<float, 6> cell{};
  std::vector<std::string> group_lines;  ///< the group lines of a viewer file
  std::string cell_line;
  std::vector<std::string> op_lines;     ///< per operator: position line and moment line(s)
  // Decides the group lines, the source of the operators and whether the arrow block has a second
  // vector line per atom.
  bool magnetic_group = false;
  std::string lattice;
  std::vector<std::array<float, 3>> x0;  ///< parent positions
  // The largest absolute moment component of the phase. Moments are divided by it when drawn, so
  // their components lie in -1..1; 0 means that there is nothing to draw and no division is made.
  float mmax = 0.0f;
  std::vector<std::array<float, 3>> moments;  ///< of the magnetic atoms in order

  const Phase_Data_Type& D() const { return run.Model.Phase_Data_Set(ph); }
  const Atom_Data_Type& A(std::int32_t m) const { return run.Model.Atom_Data_Set(off + m + 1); }
};

// Amplitudes are numbered from k = 1 and stored after slot Further; a number past the end of the
// parameter table counts as amplitude 0 instead of being read out of range.
float Amplitude_Value(const Context& c, std::int32_t k) {
  return Phase_Slot::Further + k <= MPAR ? c.run.Model.PHASE_PARAMS(c.ph, Phase_Slot::Further + k, 1).Value : 0.0f;
}

/// The displacement of atom m from the vector-mode lines that `take` accepts.
template <class Take>
std::array<float, 3> Displacement(const Context& c, std::int32_t m, Take take) {
  // Sums amplitude times coefficient times vector over the accepted lines, in fractions of the
  // cell edges: an amplitude of 0.5 with coefficient 0.2 and Vx = 1 adds 0.1 to x. The predicate
  // lets the same sum serve a single mode, a representation or the complete structure; an atom
  // without accepted lines gets zeros.
  std::array<float, 3> d{};
  for (const V_Mode_Line_Type& v : c.D().V_MODES) {
    if (!Same_Label(v.Atm, c.A(m).Label) || !take(v)) continue;
    const float a = Amplitude_Value(c, v.Nm) * v.Coeff;
    d[0] += v.Vx * a;
    d[1] += v.Vy * a;
    d[2] += v.Vz * a;
  }
  return d;
}

// The length of a fractional displacement through the metric tensor, which also holds for oblique
// cells. For a cubic cell of 10 A, G[0][0] is 100 and d = (0.01, 0, 0) gives sqrt(0.01) = 0.1 A.
float Length(const Context& c, const std::array<float, 3>& d) {
  const auto& G = c.D().Cell.GD;
  double s = 0.0;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s += d[i] * G[i][j] * d[j];
  // Rounding may leave a sum slightly below zero, for which the square root would give NaN.
  return static_cast<float>(std::sqrt(std::max(s, 0.0)));
}

// "Atom ", the label, a blank and the species take 5 + 6 + 1 + 4 = 16 columns, so x starts at 17;
// y and z follow in steps of 12. Partial_Structure relies on this layout when it puts the
// displacement at column 52.
std::string Position_Text(const Context& c, std::int32_t m, const std::array<float, 3>& x) {
  std::string t = "Atom " + orvl::Pad_Text(c.A(m).Label, 6) + " " + Species_Text(c.A(m));
  t = Put_At(t, 17, Value_Std(x[0], 0.0f));
  t = Put_At(t, 29, Value_Std(x[1], 0.0f));
  return Put_At(t, 41, Value_Std(x[2], 0.0f));
}

/// The connectivity lines of the atoms' viewer texts.
std::vector<std::string> Connectivity(const Context& c) {
  std::vector<std::string> out;
  for (std::int32_t m = 0; m < c.nat; ++m) {
    const std::string text = orvl::Pad_Text(c.A(m).Remark, 80);
    // The keyword is looked for in the upper-case copy but the line is cut from the original, so
    // that the case of the labels in it survives. Both texts must therefore keep the same length.
    const std::string up = orvl::Upper_Case(text);
    for (const char* kw : {"BOND", "CONN", "POLY"}) {
      const std::size_t p = up.find(kw);
      if (p != std::string::npos) out.push_back(orvl::Trim_Text(text.substr(p)));
    }
  }
  return out;
}

/// The colour entry of an atom (r g b in 0..255) from its viewer options.
std::string Colour_Entry(const std::string& options) {
  float r = 0, g = 0, b = 0;
  if (!Vtl_Colour(options, r, g, b)) return Default_Colour;
  // The colour components are fractions of 1; 0.5 gives 127.5, which is rounded to 128.
  return orvl::Fortran_Write("(3i4)", static_cast<std::int32_t>(std::lround(255 * r)),
                             static_cast<std::int32_t>(std::lround(255 * g)), static_cast<std::int32_t>(std::lround(255 * b)));
}

void Viewer_Head(Context& c, std::vector<std::string>& vtl, const std::string& title) {
  vtl.push_back(title);
  for (const auto& l : c.group_lines) vtl.push_back(l);
  vtl.push_back(c.cell_line);
  vtl.push_back("box -0.29 1.29  -0.31 1.31 -0.25 1.25");
}

/// The arrow block: the operators, then per atom its parent position and displacement.
void Arrow_Block(Context& c, std::vector<std::string>& vtl, const std::vector<std::array<float, 3>>& drawn,
                 float scale) {
  vtl.push_back("arrow_disp");
  vtl.push_back("{");
  vtl.push_back(c.magnetic_group ? "LATTICE  P" : "LATTICE " + c.lattice);
  vtl.push_back("K   0.0   0.0   0.0");
  for (const auto& l : c.op_lines) vtl.push_back(l);
  // Counts the magnetic atoms passed. Make_Context stored the moments in this same atom order, so
  // the counter must advance for magnetic atoms alone.
  std::size_t next_moment = 0;
  for (std::int32_t m = 0; m < c.nat; ++m) {
    const auto& x = c.x0[static_cast<std::size_t>(m)];
    std::string t = "MATOM " + orvl::Pad_Text(c.A(m).Label, 6) + " " + Species_Text(c.A(m));
    // The text before it takes 6 + 6 + 1 + 4 = 17 columns, so the position starts at 18.
    t = Put_At(t, 18, orvl::Fortran_Write("(3f10.5)", x[0], x[1], x[2]));
    vtl.push_back(orvl::Fortran_Write("(a,a,f8.4)", orvl::Trim_Text(t), "   Scale ", scale));
    const auto& d = drawn[static_cast<std::size_t>(m)];
    // The two numbers after SKP are the propagation vector and the matrix set: set 1 is the first
    // MSYM line of an operator, which turns displacements, and set 2 the second, which turns
    // moments.
    vtl.push_back(orvl::Fortran_Write("(a,3f10.5,a)", "SKP    1   1     ", d[0], d[1], d[2],
                                      "  0.00000  0.00000  0.00000    0.00000"));
    if (!c.magnetic_group) continue;
    const bool magnetic = c.A(m).Items.N_t == 1 || c.A(m).Items.N_t == 3;
    if (magnetic && next_moment < c.moments.size() && c.mmax > 0.0f) {
      const auto& mo = c.moments[next_moment++];
      vtl.push_back(orvl::Fortran_Write("(a,3f10.5,a)", "SKP    1   2     ", mo[0] / c.mmax, mo[1] / c.mmax,
                                        mo[2] / c.mmax, "  0.00000  0.00000  0.00000    0.00000"));
    } else {
      // With a magnetic group an atom without a moment to draw still gets its second vector line,
      // filled with zeros, to match the two MSYM sets of the operators.
      vtl.push_back("SKP    1   2        0.00000   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000");
    }
  }
  vtl.push_back("}");
}

// Opens, writes and closes one export file. A negative unit means that it was not opened, so there
// is nothing to close. The error flag is read after closing, so an error recorded there also gives
// false; the callers in the loops stop at the first false.
bool Write_File(const Messages_Type& messages, Export_State_Type& export_state, const std::string& name, const std::vector<std::string>& lines) {
  const int u = Open_Export_File(messages, export_state, name);
  if (u < 0) return false;
  Export_Lines_Type f;
  f.Lines = lines;
  const bool ok = f.Write(messages, export_state, u, name);
  Close_Export_File(messages, export_state, u, name);
  return ok && !export_state.Export_Error;
}

// The leading blanks allow for the five that the format of the atom lines puts before them.
const char* Column_Heading =
    "                         X           Y           Z           dx         dy        dz       Dist(A)";

/// One structure of single modes or of one representation: its atoms to the listing, its
/// viewer file (unless `file` is empty) and the arrows drawn, rescaled.
struct Partial_Type {
  // Built with the parent or the displaced positions, as the caller asks.
  std::vector<std::string> atoms;           ///< viewer atom lines
  std::vector<std::array<float, 3>> drawn;  ///< displacements as drawn
  // Brings the largest drawn component to 1.2; 0 when no atom moves.
  float scale = 0.0f;
};

// Goes through the atoms once, writing the listing line and collecting what the viewer file needs.
// With parent_coordinates the atoms stay at their parent positions and the arrows show the shift;
// otherwise they are written already displaced. The listing gets the displacement and its length
// in both cases.
Partial_Type Partial_Structure(Context& c, bool parent_coordinates, const std::function<bool(const V_Mode_Line_Type&)>& take) {
  Partial_Type p;
  float big = 0.0f;
  for (std::int32_t m = 0; m < c.nat; ++m) {
    const auto d = Displacement(c, m, take);
    const auto& x0 = c.x0[static_cast<std::size_t>(m)];
    const std::array<float, 3> x{x0[0] + d[0], x0[1] + d[1], x0[2] + d[2]};
    std::string t = Position_Text(c, m, parent_coordinates ? x0 : x);
    // Taken before the displacement is put into the text, which belongs to the listing and not to
    // the viewer line.
    p.atoms.push_back(orvl::Trim_Text(t) + "  " + orvl::Trim_Text(Viewer_Atom_Options(c.A(m).Remark)));
    t = Put_At(t, 52, orvl::Fortran_Write("(3f10.5,f12.5)", d[0], d[1], d[2], Length(c, d)));
    orvl::Unit_Write(Out_Unit, "(5x,a)", orvl::Trim_Text(t));
    // Multiplying by the cell edge turns fractions into lengths along the axes, enlarged ten
    // times: an edge of 5 A and a shift of 0.01 give 0.5. If that is the largest component, the
    // scale below is 1.2 / 0.5 = 2.4.
    const std::array<float, 3> drawn{10.0f * c.cell[0] * d[0], 10.0f * c.cell[1] * d[1], 10.0f * c.cell[2] * d[2]};
    for (float v : drawn) big = std::max(big, std::abs(v));
    p.drawn.push_back(drawn);
  }
  p.scale = big > 0.0f ? 1.2f / big : 0.0f;
  return p;
}

void Single_Modes(Context& c) {
  const Phase_Data_Type& d = c.D();
  const std::int32_t n = std::max(d.Items.N_Modes, 0);
  for (std::int32_t i = 1; i <= n; ++i) {
    // Flag 1 asks for parent positions with arrows, other values for displaced atoms without
    // arrows. A mode beyond the end of the flags counts as 0.
    const std::int32_t si = i <= static_cast<std::int32_t>(d.Amplitude_Flags.size()) ? d.Amplitude_Flags[static_cast<std::size_t>(i - 1)] : 0;
    // The names are indexed from 0 and the parameter slots from 1, hence the - 1 here that
    // Amplitude_Value does not have.
    const std::string name = orvl::Trim_Text(d.Further_Names[static_cast<std::size_t>(Phase_Slot::Further + i - 1)]);
    const float A = Amplitude_Value(c, i);
    orvl::Unit_Write(Out_Unit, "(/,a,i3,a,a,a,f10.5)", " => Structure corresponding to the single mode #", i,
                     " with amplitude ", name, " :", A);
    orvl::Write_Record(Out_Unit, Column_Heading);
    const Partial_Type p = Partial_Structure(c, si == 1, [i](const V_Mode_Line_Type& v) { return v.Nm == i; });
    orvl::Write_Record(Out_Unit, "");
    // The listing above is written for this mode in either case; the viewer file depends on the
    // phase's options.
    if (!Writes_Single_Mode_Viewer(d, i)) continue;
    std::vector<std::string> vtl;
    Viewer_Head(c, vtl, orvl::Fortran_Write("(a,i3,a,a,a,f10.5)", "!Title: Structure corresponding to the single mode #",
                                            i, " with amplitude ", name, " :", A));
    for (const auto& l : p.atoms) vtl.push_back(l);
    for (const auto& l : Connectivity(c)) vtl.push_back(l);
    if (si == 1) Arrow_Block(c, vtl, p.drawn, p.scale);
    if (!Write_File(c.run.Messages, c.run.Export, Mode_Viewer_File_Name(c.run.Model, c.ph, i), vtl)) return;
  }
}

void Representations(Context& c, std::int32_t s1) {
  const Phase_Data_Type& d = c.D();
  // The representations in the order of their first mode line, which becomes the order of the
  // listing and of the files.
  std::vector<std::string> irreps;
  for (const V_Mode_Line_Type& v : d.V_MODES)
    if (std::find(irreps.begin(), irreps.end(), v.Irrep) == irreps.end()) irreps.push_back(v.Irrep);
  for (const std::string& r : irreps) {
    // Its global amplitude: each amplitude that one of its lines names, counted once.
    std::vector<std::int32_t> seen;
    double sum = 0.0, sig = 0.0;
    for (const V_Mode_Line_Type& v : d.V_MODES) {
      if (v.Irrep != r || std::find(seen.begin(), seen.end(), v.Nm) != seen.end()) continue;
      seen.push_back(v.Nm);
      // The global amplitude is the root of the sum of squares, and its deviation follows by
      // propagation without correlations. Amplitudes 0.3 and 0.4, both with deviation 0.01, give
      // 0.5 and sqrt(0.003^2 + 0.004^2) / 0.5 = 0.01.
      const double value = Amplitude_Value(c, v.Nm);
      sum += value * value;
      // A fixed amplitude has no deviation and adds nothing.
      sig += std::pow(value * Amplitude_Sigma(c.run.Model, c.run.Codes, c.run.Lsq, c.ph, v.Nm), 2);
    }
    const double Ar = std::sqrt(sum);
    // The test avoids dividing by an amplitude that is practically zero.
    const double sr = Ar > 1e-6 ? std::sqrt(sig) / Ar : sig;
    const std::string label = orvl::Trim_Text(r);
    orvl::Unit_Write(Out_Unit, "(/,a,a)", " => Structure corresponding to the single Irreducible representation:", label);
    orvl::Write_Record(Out_Unit, Column_Heading);
    // The caller lets in 2 and -2: 2 keeps the parent positions and draws arrows, -2 writes
    // displaced atoms and leaves the vector lists empty.
    const Partial_Type p = Partial_Structure(c, s1 == 2, [&r](const V_Mode_Line_Type& v) { return v.Irrep == r; });
    std::vector<std::string> vtl;
    Viewer_Head(c, vtl, "!Title: Structure corresponding to the single Irreducible representation:" + label);
    for (const auto& l : p.atoms) vtl.push_back(l);
    const std::string global = "   => Global Amplitude of Representation " + label + " : " +
                               Value_Std(static_cast<float>(Ar), static_cast<float>(sr));
    orvl::Unit_Write(Out_Unit, "(/,a)", global);
    orvl::Write_Record(Sum_Unit, global);
    for (const auto& l : Connectivity(c)) vtl.push_back(l);
    // Parallel lists for the VESTA file: vector n and style n carry the same number and must be
    // added together.
    std::vector<std::string> vectors, styles;
    if (s1 == 2) {
      Arrow_Block(c, vtl, p.drawn, p.scale);
      std::size_t next_moment = 0;
      for (std::int32_t m = 0; m < c.nat; ++m) {
        std::string colour = orvl::Trim_Text(Colour_Entry(c.A(m).Remark));
        const auto& dr = p.drawn[static_cast<std::size_t>(m)];
        // Numbered from the list and not from the atom, since a magnetic atom may add a second
        // vector: if the first atom has a moment, its vectors are 1 and 2 and the next atom starts
        // at 3.
        const auto k = static_cast<std::int32_t>(vectors.size()) + 1;
        vectors.push_back(orvl::Fortran_Write("(i3,3f10.5,2i3)", k, dr[0], dr[1], dr[2], 1, m + 1));
        styles.push_back(orvl::Fortran_Write("(i3,f7.3,a,i3)", k, 0.3f, " " + colour, 1));
        const bool magnetic = c.A(m).Items.N_t == 1 || c.A(m).Items.N_t == 3;
        if (c.magnetic_group && magnetic && next_moment < c.moments.size() && c.mmax > 0.0f) {
          const auto& mo = c.moments[next_moment++];
          // An atom with the default blue gets a red moment arrow, so that it can be told from the
          // displacement arrow at the same atom.
          if (colour == orvl::Trim_Text(Default_Colour)) colour = "255   0   0";
          const auto j = static_cast<std::int32_t>(vectors.size()) + 1;
          vectors.push_back(orvl::Fortran_Write("(i3,3f10.5,2i3)", j, mo[0] / c.mmax, mo[1] / c.mmax, mo[2] / c.mmax, 0, m + 1));
          styles.push_back(orvl::Fortran_Write("(i3,f7.3,a,i3)", j, 0.4f, " " + colour, 1));
        }
      }
    }
    orvl::Write_Record(Out_Unit, "");
    if (!Write_File(c.run.Messages, c.run.Export, Representation_Viewer_File_Name(c.run.Model, c.ph, label), vtl)) return;
    WRITE_MODES_VESTA(c.run.Model, c.run.Messages, c.run.Export, Representation_Base(c.run.Model, label), vectors,
                      styles, static_cast<std::int32_t>(vectors.size()), s1 == 2 ? p.scale : 1.0f,
                      c.ph > 1 ? std::optional<std::int32_t>(c.ph) : std::nullopt);
    // The VESTA writer returns nothing, so a failure shows only in the error flag.
    if (c.run.Export.Export_Error) return;
  }
  orvl::Write_Record(Out_Unit, " ");
}

/// Step 7: the final structure, to the listings and the QKD file, and into the store.
void Final_Structure(Context& c, std::vector<std::string>& qkd) {
  orvl::Unit_Write(Out_Unit, "(/,a)", " => Final Complete Structure with contribution of all modes ");
  orvl::Write_Record(Out_Unit,
                     "                           X             Y             Z           Biso           Occ             "
                     "dx        dy        dz       Dist(A)");
  orvl::Unit_Write(Sum_Unit, "(/,a)",
                   "                           X             Y             Z           Biso           Occ     ");
  qkd.push_back("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
  Phase_Data_Type& d = c.run.Model.Phase_Data_Set(c.ph);
  // Occupancy amplitudes follow those of the displacement and magnetic modes. With 4 and 2 of
  // these, occupancy mode 1 is amplitude 7.
  const std::int32_t occ_first = std::max(d.Items.N_Modes, 0) + std::max(d.Items.N_Mag_Modes, 0);
  const bool bvs = Computes_Bond_Valences(d);
  for (std::int32_t m = 0; m < c.nat; ++m) {
    const std::int32_t g = c.off + m + 1;
    Atom_Data_Type& a = c.run.Model.Atom_Data_Set(g);
    const auto& x0 = c.x0[static_cast<std::size_t>(m)];
    const auto dx = Displacement(c, m, [](const V_Mode_Line_Type&) { return true; });
    std::array<float, 3> x{x0[0] + dx[0], x0[1] + dx[1], x0[2] + dx[2]};
    // Variances of the three coordinates, with the mode lines taken as independent: Vx = 1,
    // coefficient 0.5 and an amplitude deviation of 0.002 contribute 0.001 squared.
    std::array<double, 3> var{};
    for (const V_Mode_Line_Type& v : d.V_MODES) {
      if (!Same_Label(v.Atm, a.Label)) continue;
      const double s = Amplitude_Sigma(c.run.Model, c.run.Codes, c.run.Lsq, c.ph, v.Nm);
      var[0] += std::pow(v.Vx * v.Coeff * s, 2);
      var[1] += std::pow(v.Vy * v.Coeff * s, 2);
      var[2] += std::pow(v.Vz * v.Coeff * s, 2);
    }
    Param_Slot_Type& occ = c.run.Model.ATOM_PARAMS(g, Atom_Slot::Occ);
    // The stored occupancy is the parent value to which the modes add. Without occupancy modes it
    // keeps its own refined deviation; with them the deviation is computed from the mode
    // amplitudes instead.
    float o = occ.Value, so = Slot_Estimate(c.run.Model, c.run.Codes, c.run.Lsq, occ).Sigma;
    if (d.N_Occ_Modes > 0) {
      double ov = 0.0;
      for (const O_Mode_Line_Type& l : d.O_MODES) {
        // Mode numbers outside 1..N_Occ_Modes are skipped, since the offset would lead them to
        // slots of other parameters.
        if (!Same_Label(l.Atm, a.Label) || l.Nm < 1 || l.Nm > d.N_Occ_Modes) continue;
        o += Amplitude_Value(c, occ_first + l.Nm) * l.Coeff;
        ov += std::pow(l.Coeff * Amplitude_Sigma(c.run.Model, c.run.Codes, c.run.Lsq, c.ph, occ_first + l.Nm), 2);
      }
      so = static_cast<float>(std::sqrt(ov));
    }
    const Param_Slot_Type& b = c.run.Model.ATOM_PARAMS(g, Atom_Slot::Biso);
    const float sb = Slot_Estimate(c.run.Model, c.run.Codes, c.run.Lsq, b).Sigma;
    std::string t = "Atom " + orvl::Pad_Text(a.Label, 6) + " " + orvl::Pad_Text(Bond_Valence_Species(c.run.Model, c.ph, g, bvs), 4);
    const std::array<std::size_t, 5> col{19, 33, 47, 61, 75};
    const std::array<float, 5> val{x[0], x[1], x[2], b.Value, o};
    const std::array<float, 5> sig{static_cast<float>(std::sqrt(var[0])), static_cast<float>(std::sqrt(var[1])),
                                   static_cast<float>(std::sqrt(var[2])), sb, so};
    // The columns rise from 19 to 75 in steps of 14, as Put_At requires.
    for (std::size_t k = 0; k < 5; ++k) t = Put_At(t, col[k], Value_Std(val[k], sig[k]));
    // The QKD file and the summary take the line at this point; the displacement columns added
    // afterwards go to the output listing alone.
    qkd.push_back(orvl::Trim_Text(t));
    orvl::Unit_Write(Sum_Unit, "(5x,a)", orvl::Trim_Text(t));
    t = Put_At(t, 86, orvl::Fortran_Write("(3f10.5,f12.5)", dx[0], dx[1], dx[2], Length(c, dx)));
    orvl::Unit_Write(Out_Unit, "(5x,a)", orvl::Trim_Text(t));
    // The final position replaces the parent one in the store, and the occupancy follows below. A
    // later call for the phase would take these as parent values and add the modes again, unless
    // the store has been reset in between.
    for (std::int32_t w = 0; w < 3; ++w) c.run.Model.ATOM_PARAMS(g, Atom_Slot::X + w).Value = x[static_cast<std::size_t>(w)];
    occ.Value = o;
  }
  qkd.push_back("!");
  orvl::Write_Record(Sum_Unit, "");
  orvl::Write_Record(Out_Unit, "");
  qkd.push_back("!   Valdrin instructions ");
  if (d.Items.Jdi != Phase_Geometry::Bond_Valences) {
    qkd.push_back("DISTANCE ");
    qkd.push_back("RESTRAINTS ");
  }
  qkd.push_back(orvl::Fortran_Write("(a,2f8.4)", "DMAX ", d.Items.Max_dst, d.Items.Max_ang));
  qkd.push_back(orvl::Fortran_Write("(a,f8.4)", "TOL  ", d.Items.Tolerance));
}

Context Make_Context(Run_Type& run, std::int32_t ph, std::int32_t nat) {
  Context c(run);
  c.ph = ph;
  c.off = Atoms_Before_Phase(run.Model, ph);
  // Keeps the largest store index, off + nat, within NATS, and turns a negative count into no
  // atoms.
  c.nat = std::clamp(nat, 0, NATS - c.off);
  c.code = orvl::Trim_Text(CODEFIL(run.Model, run.Main, 0));
  c.cell = Pattern_Cell_Of(run.Model, ph, 1);
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(ph);
  c.magnetic_group = d.Items.Magnetic_Group != 0;
  c.lattice = d.Space_Group.Lattice_Letter.empty() ? "P" : d.Space_Group.Lattice_Letter;
  const auto& mg = d.Magnetic_Group.Group;
  if (c.magnetic_group) {
    c.group_lines.push_back("! Symmetry operators of the Shubnikov Group " + orvl::Trim_Text(mg.BNS_Symbol));
    for (const auto& s : mg.Sym_Op_Texts) c.group_lines.push_back("SYMM  " + orvl::Trim_Text(s));
    c.group_lines.push_back("!");
  } else {
    c.group_lines.push_back("SPACEG " + orvl::Pad_Text(d.Space_Group_Symbol, 20));
  }
  c.cell_line = orvl::Pad_Text(orvl::Fortran_Write("(a,3f11.5,3f11.4)", "CELL ", c.cell[0], c.cell[1], c.cell[2],
                                                   c.cell[3], c.cell[4], c.cell[5]), 80);
  // For an ordinary group the number of operators is the smaller of the texts present and the
  // multiplicity, so the loop does not read past the texts.
  const std::size_t nops = c.magnetic_group ? mg.Sym_Op_Texts.size()
                                            : std::min<std::size_t>(d.Space_Group.Op_Texts.size(),
                                                                    static_cast<std::size_t>(std::max(d.Space_Group.Multiplicity, 0)));
  for (std::size_t k = 0; k < nops; ++k) {
    const std::string sym = orvl::Trim_Text(c.magnetic_group ? mg.Sym_Op_Texts[k] : d.Space_Group.Op_Texts[k]);
    c.op_lines.push_back("SYMM " + sym);
    // The operator without its translation turns the displacement vectors. For a magnetic group
    // the line below adds the group's own moment operator as the second set, and the order of the
    // two must agree with the numbers after SKP in Arrow_Block.
    c.op_lines.push_back("MSYM " + Moment_Operator(sym) + ", 0.0");
    if (c.magnetic_group && k < mg.MSym_Op_Texts.size()) c.op_lines.push_back("MSYM " + orvl::Trim_Text(mg.MSym_Op_Texts[k]) + ", 0.0");
  }
  for (std::int32_t m = 0; m < c.nat; ++m) {
    const std::int32_t g = c.off + m + 1;
    c.x0.push_back({run.Model.ATOM_PARAMS(g, Atom_Slot::X).Value, run.Model.ATOM_PARAMS(g, Atom_Slot::Y).Value,
                    run.Model.ATOM_PARAMS(g, Atom_Slot::Z).Value});
    const std::int32_t nt = run.Model.Atom_Data_Set(g).Items.N_t;
    // At most 48 moments are kept; magnetic atoms beyond them get the zero vector line in the
    // arrow block and no moment vector in the VESTA file.
    if ((nt == 1 || nt == 3) && c.moments.size() < 48) {
      // The moments of the cycle listing (those built from the magnetic modes of a Jbt = -6
      // phase), or the atom's own before any cycle.
      const auto& axes = run.Results.MOM_AXES[static_cast<std::size_t>(ph - 1)];
      // The index among the magnetic atoms, not among the atoms of the phase; the listing's
      // moments are looked up by it.
      const std::size_t j = c.moments.size();
      const std::array<float, 3> mo = j < axes.size() ? axes[j]
                                                      : std::array<float, 3>{run.Model.ATOM_PARAMS(g, 6).Value,
                                                                             run.Model.ATOM_PARAMS(g, 7).Value,
                                                                             run.Model.ATOM_PARAMS(g, 8).Value};
      c.moments.push_back(mo);
      for (float v : mo) c.mmax = std::max(c.mmax, std::abs(v));
    }
  }
  return c;
}

}  // namespace

// Gives other sources access to the conversion, which is local to this one.
std::string Mode_Moment_Operator(std::string_view symbol) { return Moment_Operator(symbol); }

// Does nothing for a phase number outside 1..NPHT. The context must be made before Final_Structure
// runs, because it copies the parent positions that the latter replaces.
void WRITE_MODES_STRUCTURES(Run_Type& run, std::int32_t ph, std::int32_t nat) {
  if (ph < 1 || ph > NPHT) return;
  Context c = Make_Context(run, ph, nat);
  const Phase_Data_Type& d = c.D();
  const std::string rule = "   =======================================================================";
  orvl::Unit_Write(Out_Unit, "(/,a)", rule);
  orvl::Unit_Write(Out_Unit, "(a,i3)", "   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE: ", ph);
  orvl::Write_Record(Out_Unit, "   ===    Preceded by the structures corresponding to single modes     ===");
  orvl::Write_Record(Out_Unit, rule);
  orvl::Write_Record(Out_Unit, "");
  orvl::Unit_Write(Sum_Unit, "(/,a)", rule);
  orvl::Unit_Write(Sum_Unit, "(a,i3)", "   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE: ", ph);
  orvl::Write_Record(Sum_Unit, rule);
  orvl::Write_Record(Sum_Unit, "");
  std::vector<std::string> qkd{"!", "Title  QKD-file generated from Kestrane for phase: " + orvl::Trim_Text(d.Name)};
  std::string cell = "CELL";
  for (std::int32_t k = 1; k <= 6; ++k) {
    // The deviations belong to the cell of pattern 1, the one that Make_Context took.
    const float sigma = cif_export::Cell_Sigma(run.Model, run.Cycle_Setup, ph, k, 1);
    cell += " " + Value_Std(c.cell[static_cast<std::size_t>(k - 1)], sigma);
  }
  qkd.push_back(cell);
  qkd.push_back("!");
  if (c.magnetic_group) {
    qkd.push_back("! Symmetry operators of the Shubnikov Group " + orvl::Trim_Text(d.Magnetic_Group.Group.BNS_Symbol));
    for (const auto& s : d.Magnetic_Group.Group.Sym_Op_Texts) qkd.push_back("SYMM  " + orvl::Trim_Text(s));
  } else {
    qkd.push_back("SpGR  " + orvl::Trim_Text(d.Space_Group_Symbol));
  }
  qkd.push_back("!");
  // The first flag decides for the whole phase: -1, 0 or 1 give single modes, for which
  // Single_Modes then reads the flag of the mode in question, and 2 or -2 give representations.
  // With larger values just the final structure is written.
  const std::int32_t s1 = d.Amplitude_Flags.empty() ? 0 : d.Amplitude_Flags[0];
  if (c.nat > 0 && d.Items.N_Modes > 0) {
    if (std::abs(s1) < 2) Single_Modes(c);
    else if (std::abs(s1) == 2) Representations(c, s1);
    // After a failed export the function ends here, before Final_Structure, so the store still
    // holds the parent positions and occupancies.
    if (run.Export.Export_Error) return;
  }
  Final_Structure(c, qkd);
  // The lines were collected by Final_Structure, which has already updated the store; a failure to
  // write this file does not undo that.
  Write_File(run.Messages, run.Export, Structure_File_Name(run.Model, ph), qkd);
}

}  // namespace ks
