// tessivar_sites.cpp
// The site table: sublattices of each site under the operators of the representation group.
#include "programs/tessivar/tessivar_sites.hpp"

#include <cmath>
#include <sstream>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace tessivar {

namespace {

std::string Sublattice_Label_Of(const std::string& label, int32_t j) {
  return orvl::Trim_Text(label) + "_" + std::to_string(j);
}

// Writes operator w with the given shift added to its translation, so the symbol, applied to the
// first position, gives the position stored beside it rather than an equivalent one in another
// cell.
std::string Op_Symbol(const Tessivar_Run_Type& run, int32_t w, const orvl::Real_Vector_3& shift) {
  orvl::Int_Matrix_3x3 rot{};
  orvl::Real_Vector_3 t{};
  for (int32_t i = 1; i <= 3; ++i) {
    for (int32_t j = 1; j <= 3; ++j) rot[i - 1][j - 1] = run.Group_Op_Rot(i, j, w);
    t[i - 1] = run.Group_Op_Trans(i, w) + shift[i - 1];
  }
  std::string text;
  orvl::Sym_Op_To_Text(rot, t, text, 60);
  return orvl::Remove_Blanks(text);
}

// Gives R x + t just as it comes out, negative or above one if so; bringing it into the cell or
// comparing it modulo the lattice is left to the callers.
orvl::Real_Vector_3 Image(const Tessivar_Run_Type& run, int32_t w, const orvl::Real_Vector_3& x) {
  orvl::Real_Vector_3 y{};
  for (int32_t i = 1; i <= 3; ++i) {
    y[i - 1] = run.Group_Op_Trans(i, w);
    for (int32_t j = 1; j <= 3; ++j) y[i - 1] += static_cast<float>(run.Group_Op_Rot(i, j, w)) * x[j - 1];
  }
  return y;
}

// Two positions are one sublattice when their difference is a vector of the lattice, centring
// included, as the lattice letter tells. An empty letter counts as primitive.
bool Same_Sublattice(const Tessivar_Run_Type& run, const orvl::Real_Vector_3& a, const orvl::Real_Vector_3& b) {
  const orvl::Real_Vector_3 d{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  const std::string letter = run.Lattice_Letter.empty() ? std::string("P") : run.Lattice_Letter;
  return orvl::Is_Lattice_Vector(d, letter);
}

std::string Shift_Text(const orvl::Real_Vector_3& shift) {
  std::string text;
  orvl::Fraction_Vector_Text_OneDigit(shift, text);
  return orvl::Trim_Text(text);
}

// Growing the table can move the sites already in it, so the reference returned must not be kept
// across a later call. The slot is reset, which also clears what was stored under the same number.
Site_Type& New_Site(Tessivar_Run_Type& run, int32_t s) {
  if (static_cast<int32_t>(run.Site_Table.size()) < s) run.Site_Table.resize(static_cast<std::size_t>(s));
  Site_Type& site = run.Site_Table[static_cast<std::size_t>(s - 1)];
  site = Site_Type{};
  return site;
}

// The four lists run in parallel and share one index, so a sublattice has to enter all of them
// together. The count is taken from the positions and is never set by hand.
void Add_Sublattice(Site_Type& site, const orvl::Real_Vector_3& pos, const std::string& label,
                    const std::string& op_text, const std::string& symbol) {
  site.Sublattice_Pos.push_back(pos);
  site.Sublattice_Label.push_back(orvl::Pad_Text(label, 8));
  site.Sublattice_Op_Text.push_back(orvl::Pad_Text(op_text, 60));
  site.Sublattice_Symbol.push_back(orvl::Pad_Text(symbol, 60));
  site.Site_N_Sublattices = static_cast<int32_t>(site.Sublattice_Pos.size());
}

}  // namespace

// The first sublattice is x itself, stored under the text of operator 1 without applying it, which
// is right only while operator 1 is the identity. The other operators then add those images that
// are not yet known modulo the lattice.
void Set_Site_Sublattices(Tessivar_Run_Type& run, int32_t cell_option, const std::string& label,
                          const orvl::Real_Vector_3& x, int32_t s) {
  Site_Type& site = New_Site(run, s);
  const std::string op1 = orvl::Trim_Text(run.N_Group_Ops >= 1 ? run.Group_Op_Text(1) : std::string("x,y,z"));
  Add_Sublattice(site, x, Sublattice_Label_Of(label, 1), "(" + op1 + ")", op1);
  const auto& spg = run.Space_Group;
  for (int32_t w = 2; w <= run.N_Group_Ops; ++w) {
    const orvl::Real_Vector_3 raw = Image(run, w, x);
    // From here on y = raw + shift holds through each step. A raw component of -0.25 has floor -1,
    // so y becomes 0.75 and the shift +1.
    orvl::Real_Vector_3 y = raw, shift{};
    for (int j = 0; j < 3; ++j) {
      const float f = std::floor(y[j]);
      y[j] -= f;
      // A tiny negative component such as -1e-9 rounds to exactly 1.0 once 1 is added in single
      // precision. This step takes it back to 0, and the shift ends at 0 as well.
      if (y[j] >= 1.0f) { y[j] -= 1.0f; shift[j] -= 1.0f; }
      shift[j] -= f;
    }
    // At most one centring vector is taken off, the first with no component larger than that of y,
    // so y stays non-negative. With (1/2,1/2,1/2), the point (0.7,0.75,0.9) becomes (0.2,0.25,0.4)
    // and the shift drops by 1/2 along each axis.
    if (run.Lattice_Letter != "P" && spg.Num_Lattice >= 2) {
      for (int32_t c = 2; c <= spg.Num_Lattice && c <= static_cast<int32_t>(spg.Centring_Vectors.size()); ++c) {
        const orvl::Real_Vector_3& cv = spg.Centring_Vectors[orvl::Slot(c)];
        if (y[0] - cv[0] >= 0.0f && y[1] - cv[1] >= 0.0f && y[2] - cv[2] >= 0.0f) {
          for (int j = 0; j < 3; ++j) {
            y[j] -= cv[j];
            shift[j] -= cv[j];
          }
          break;
        }
      }
    }
    // On a special position several operators lead to the same point, so the image is compared
    // with all sublattices kept so far and not just with the last one.
    bool known = false;
    for (const auto& p : site.Sublattice_Pos)
      if (Same_Sublattice(run, y, p)) known = true;
    if (known) continue;
    // Tested after the duplicates are dropped, so a repeated image never counts towards the limit.
    if (site.Site_N_Sublattices >= Max_Sublattices)
      throw Tessivar_Error(" => More than " + std::to_string(Max_Sublattices) + " sublattices for site " + label);
    const int32_t m = site.Site_N_Sublattices + 1;
    const std::string opw = "(" + orvl::Trim_Text(run.Group_Op_Text(w)) + ")";
    // Option 1 stores the image as calculated and its symbol needs no shift; otherwise the reduced
    // position is stored and the shift appears in both texts. The choice does not affect which
    // images were dropped above, since raw and y differ by a lattice vector.
    if (cell_option == 1)
      Add_Sublattice(site, raw, Sublattice_Label_Of(label, m), opw, Op_Symbol(run, w, {0, 0, 0}));
    else
      Add_Sublattice(site, y, Sublattice_Label_Of(label, m), opw + " + " + Shift_Text(shift), Op_Symbol(run, w, shift));
  }
}

/// Stops at line `ln` when a position of the new site `s` cannot be written in the 3F8.4
/// columns of the listing and of the block file.
void Check_Site_Positions(const Tessivar_Run_Type& run, int32_t s, int32_t ln) {
  const Site_Type& site = run.Site_Table.at(static_cast<std::size_t>(s - 1));
  // The images are tested too, not just the position read, because an operator can widen a number:
  // 99.9999 fits in 8 columns with 4 decimals, and so does -99.9999, but -100.0000 needs nine.
  for (const orvl::Real_Vector_3& p : site.Sublattice_Pos)
    for (float x : p)
      if (const std::string overflow = orvl::Field_Overflow_Text("coordinate", x, Position_Field); !overflow.empty())
        Input_Error(run, ln, overflow);
}

void Atom_Line(Tessivar_Run_Type& run, const Smb_Line_Type& atom) {
  orvl::Real_Vector_3 x = atom.Positions.at(0);
  // Done before the images are made, so that the first sublattice lies in the cell like the
  // others.
  if (run.Cell_Option == 0) x = orvl::Reduce_Mod_One(x);
  ++run.N_Sites;
  // The count keeps rising past the limit while no site is stored, so N_Sites can exceed the size
  // of the table; the report uses it to tell how many sites were given.
  if (run.N_Sites > Max_Sites) {
    run.Too_Many_Sites = true;
    return;
  }
  Set_Site_Sublattices(run, run.Cell_Option, atom.Label, x, run.N_Sites);
  // Has to follow Set_Site_Sublattices, which resets the whole record of the site.
  run.Site_Table[static_cast<std::size_t>(run.N_Sites - 1)].Input_Line = atom.Line;
  Check_Site_Positions(run, run.N_Sites, atom.Line);
  run.Sites_Ready = true;
}

// The positions stay as they were given; the operators serve to check them and to supply their
// texts. At least one position is needed, as the first is the reference for the rest.
void Subl_Line(Tessivar_Run_Type& run, const Smb_Line_Type& subl) {
  const int32_t n = static_cast<int32_t>(subl.Positions.size());
  const std::string& label = subl.Label;
  const int32_t ln = subl.Line;
  ++run.N_Sites;
  if (run.N_Sites > Max_Sites) {
    run.Too_Many_Sites = true;
    return;
  }
  Site_Type& site = New_Site(run, run.N_Sites);
  site.Input_Line = ln;
  for (int32_t i = 1; i <= n; ++i)
    Add_Sublattice(site, subl.Positions[static_cast<std::size_t>(i - 1)], Sublattice_Label_Of(label, i), "", "");
  Check_Site_Positions(run, run.N_Sites, ln);
  std::vector<bool> matched(static_cast<std::size_t>(n), false);
  int32_t left = n;
  const orvl::Real_Vector_3 x1 = site.Sublattice_Pos[0];
  // An operator can claim one position and a position is claimed once. The first position takes
  // part as well, so it too needs an operator that returns it to itself modulo the lattice.
  for (int32_t M = 1; M <= run.N_Group_Ops && left > 0; ++M) {
    const orvl::Real_Vector_3 y = Image(run, M, x1);
    for (int32_t i = 1; i <= n; ++i) {
      const auto ii = static_cast<std::size_t>(i - 1);
      if (matched[ii] || !Same_Sublattice(run, site.Sublattice_Pos[ii], y)) continue;
      const orvl::Real_Vector_3& p = site.Sublattice_Pos[ii];
      // The lattice vector that carries the image onto the position given. In P -1 the image
      // (-0.1,-0.2,-0.3) meets a given (0.9,0.8,0.7) with d = (1,1,1), which then goes into both
      // texts.
      const orvl::Real_Vector_3 d{p[0] - y[0], p[1] - y[1], p[2] - y[2]};
      site.Sublattice_Op_Text[ii] =
          orvl::Pad_Text("(" + orvl::Trim_Text(run.Group_Op_Text(M)) + ") + " + Shift_Text(d), 60);
      site.Sublattice_Symbol[ii] = orvl::Pad_Text(Op_Symbol(run, M, d), 60);
      matched[ii] = true;
      --left;
      break;
    }
  }
  // The message gathers all unmatched positions before the throw, so one run shows every one of
  // them.
  if (left > 0) {
    (void)orvl::Write_Record(run.Lun, "");
    (void)orvl::Write_Record(run.Lun, "");
    std::string msg = orvl::Fortran_Write("(A,I2)", " Fatal error: analysis for site ", run.N_Sites);
    for (int32_t i = 1; i <= n; ++i)
      if (!matched[static_cast<std::size_t>(i - 1)]) {
        const auto& p = site.Sublattice_Pos[static_cast<std::size_t>(i - 1)];
        msg += "\n" + orvl::Fortran_Write("(A,3F8.4,A,3F8.4,A)", " => The atom at (", p[0], p[1], p[2],
                                          ") does not belong to the same sublattice as that of (", x1[0], x1[1],
                                          x1[2], ")");
      }
    msg += "\n => The program has finished with errors!";
    throw Tessivar_Error(msg);
  }
  run.Sites_Ready = true;
}

void Write_Atom_Report(Tessivar_Run_Type& run) {
  // Without an ATOM or SUBL site there is nothing to report, and the listing gets no heading
  // either.
  if (!run.Sites_Ready && !run.Too_Many_Sites) return;
  const int32_t lun = run.Lun;
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, "      DATA ABOUT ATOMS ");
  (void)orvl::Write_Record(lun, "      ================ ");
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Unit_Write(lun, "(A,I5)", " => No. of sites:", run.N_Sites);
  if (run.Too_Many_Sites) {
    (void)orvl::Write_Record(lun, " ");
    (void)orvl::Write_Record(lun, " => Too many sites! Diminish the input number of atoms!");
    (void)orvl::Unit_Write(lun, "(A,I3)", " => The number of sites is limited to: ", Max_Sites);
    // The main program looks at Sites_Ready first, so sites stored before the limit was passed
    // would otherwise be analysed and the run would not be counted as failed.
    run.Sites_Ready = false;
    return;
  }
  if (!run.Basir_Given) {
    (void)orvl::Write_Record(lun, "");
    (void)orvl::Write_Record(lun, " => Warning no BASIR keyword given ... default calculation for polar vectors");
  }
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, run.Polar_Vectors != 0 ? " => Calculation for polar vectors"
                                                       : " => Calculation for axial vectors");
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, " => List of atoms within a primitive unit cell: ");
  for (int32_t s = 1; s <= run.N_Sites; ++s) {
    const Site_Type& site = run.Site_Table[static_cast<std::size_t>(s - 1)];
    (void)orvl::Unit_Write(lun, "(A,I2)", "                 X       Y       Z           for site: ", s);
    for (int32_t j = 0; j < site.Site_N_Sublattices; ++j) {
      const auto& p = site.Sublattice_Pos[static_cast<std::size_t>(j)];
      (void)orvl::Unit_Write(lun, "(A,A8,A,3F8.4,A,A60)", " -> ", site.Sublattice_Label[static_cast<std::size_t>(j)],
                             ": ", p[0], p[1], p[2], "  : ", site.Sublattice_Op_Text[static_cast<std::size_t>(j)]);
    }
  }
}

}  // namespace tessivar
