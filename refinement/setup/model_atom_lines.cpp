// model_atom_lines.cpp
// Listing lines of the extra parameter groups and the density model of an atom.
#include "refinement/setup/model_atom_lines.hpp"

#include <algorithm>
#include <span>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace ks {
namespace {

using Lines = std::vector<std::string>;

/// "<label>" and the values of slots first .. first + n - 1, then "Codes: " and their codes.
void Group(Lines& out, const Model_Atom_Listing_Type& a, const std::string& lead, std::int32_t first, std::int32_t n) {
  // Both leads are of equal width when the caller pads its label to 24 characters, so each code
  // stands below its value.
  std::string values = lead, codes = std::string(17, ' ') + "Codes: ";
  // Slots count from 1, the arrays from 0. The bound NAT_P keeps a group that would run past the
  // last slot inside the arrays.
  for (std::int32_t s = first; s < first + n && s <= NAT_P; ++s) {
    values += orvl::Fortran_Write("(f10.5)", a.Value[static_cast<std::size_t>(s - 1)]);
    codes += orvl::Fortran_Write("(f10.2)", a.Code[static_cast<std::size_t>(s - 1)]);
  }
  out.push_back(values);
  out.push_back(codes);
}

// Lists the harmonics of a "SASH" atom: heading, the rows of the orientation matrix, then the
// indices of the terms, 12 to a line.
void Shape_Lines(Lines& out, const Shape_Record_Type& s) {
  // The clamp limits the loop to the entries that Index can hold, and a negative count gives no
  // terms.
  const std::int32_t n = std::clamp(s.N_Terms, 0, N_SHAPE_TERMS);
  out.push_back("Symmetry Adapted Spherical Harmonics: " + orvl::Pad_Text(s.Kind, 4) + "   Number of coefficients: " +
                orvl::Fortran_Write("(i3)", s.N_Terms));
  out.push_back("Transformation matrix to local cartesian axes: ");
  for (const auto& row : s.Orientation) out.push_back(std::string(15, ' ') + orvl::Fortran_Write("(3f10.4)", row));
  // The kind decides how many indices a term shows: three for "ylmp", the first two for any other
  // kind.
  const bool ylmp = orvl::Trim_Text(s.Kind) == "ylmp";
  std::string line = ylmp ? "Indices of ylmp (l,m,p): " : "Indices of Klj (l,j): ";
  for (std::int32_t t = 0; t < n; ++t) {
    const auto& i = s.Index[static_cast<std::size_t>(t)];
    line += ylmp ? orvl::Fortran_Write("(3i3)", i) : orvl::Fortran_Write("(2i3)", i[0], i[1]);
    line += "  ";
    // The second condition prevents an empty continuation line when the terms end exactly at a
    // multiple of 12. With 12 terms there is one line; with 13 the last term goes to a second
    // line.
    if ((t + 1) % 12 == 0 && t + 1 < n) {
      out.push_back(line);
      // The blanks equal the length of the lead text, 25 or 22 characters, so continued indices
      // stay aligned with the first line.
      line = std::string(ylmp ? 25 : 22, ' ');
    }
  }
  out.push_back(line);
}

/// The description of the density model: its heading, the names of its coefficients and
/// its radial model, without the two leading blanks.
Lines Density_Model(const std::string& typ, const std::array<std::int32_t, 6>& r) {
  // Each branch must end with its radial-model line, because Model_Atom_Lines drops the last line
  // when there is no frame set. A line added after it would be dropped in its place.
  if (typ == "MULT")
    return {" Scattering density approximated by multipolar development ",
            " List of 32 coefficients read:",
            "     A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)",
            "     Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)",
            "     A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)",
            "     Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)",
            "     A(41+),  A(41-), A(40+),  Zed(4)",
            " Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):" + orvl::Fortran_Write("(6i3)", r)};
  if (typ == "DIPO")
    return {" Scattering density from a p-orbital (l=1) ", " List of 6+1 coefficients read:",
            "     Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff",
            " Radial Model (n):" + orvl::Fortran_Write("(i3)", r[1])};
  if (typ == "QUAD")
    return {" Scattering density from a d-orbital (l=2) ", " List of 10+1 coefficients read:",
            "          Occ, A(22+),   A(22-), Phi(22-), A(21+), Phi(21+), A(21-)",
            "     Phi(21-), A(20+), Phi(20+), Zeff", " Radial Model (n):" + orvl::Fortran_Write("(i3)", r[1])};
  if (typ == "HXAP")
    return {" Scattering density from a f-orbital (l=3) ", " List of 14+1 coefficients read:",
            "     Occ,      A(33+),   A(33-), Phi(33-),   A(32+), Phi(32+),   A(32-)",
            "     Phi(32-), A(31+), Phi(31+),   A(31-), Phi(31-),   A(30+), Phi(30+)", "     Zeff",
            " Radial Model (n):" + orvl::Fortran_Write("(i3)", r[1])};
  // Any species not matched above ends here. Model_Atom_Lines admits only the five density models,
  // so in practice this is "DISP", which shows two radial numbers where the other orbitals show
  // r[1] alone.
  return {" Scattering density from a hybrid sp-orbital ", " List of 8+1 coefficients read:",
          "          Occ,  A(11+),   A(11-), Phi(11-),   A(10+), Phi(10+),   A(00+)", "     Phi(00+), Zeff(p),  Zeff(s)",
          " Radial Model (np, ns):" + orvl::Fortran_Write("(2i3)", r[0], r[1])};
}

// A frame is described either by the atoms that define it or by a rotation angle and axis, never
// by both.
void Frame_Lines(Lines& out, const Local_Frame_Type& f) {
  if (f.From_Atoms) {
    out.push_back("   Local cartesian axes obtained from the following info: ");
    out.push_back("   -> V1 V2  Atoms 1->4 : " + orvl::Trim_Text(f.Info));
    return;
  }
  out.push_back("   Rotation to local cartesian axes: ");
  out.push_back(std::string(15, ' ') + orvl::Fortran_Write("(a,f8.4,a,3f8.4)", " -> Angle: ", f.Angle, "    -> Axis: ",
                                                            f.Axis));
}

// Must agree with the branches of Density_Model: a species accepted here without its own branch
// would get the text of the hybrid orbital.
bool Is_Density_Model(const std::string& typ) {
  return typ == "MULT" || typ == "DIPO" || typ == "QUAD" || typ == "HXAP" || typ == "DISP";
}

}  // namespace

std::vector<std::string> Model_Atom_Lines(const Model_Atom_Listing_Type& a) {
  Lines out;
  // Padding to four characters lets a shorter species be compared with the four-letter names.
  const std::string typ = orvl::Pad_Text(a.Typ, 4);
  const std::int32_t nt = a.N_t;
  // Slots 6 to 12 hold the magnetic parameters and 13 to 18 the betas. An atom with N_t 3 lists
  // both groups, one with N_t 5 the betas and then the form-factor rows.
  if (nt == 1 || nt == 3) Group(out, a, std::string(16, ' ') + "Mag Par ", 6, 7);
  if (nt == 2 || nt == 3 || nt == 5) Group(out, a, std::string(17, ' ') + "Betas: ", 13, 6);
  if (nt != 4 && nt != 5) return out;
  const std::int32_t rows = typ == "MULT" ? 5 : 2;
  // Row r starts at slot 19 + 7 * r: two rows cover slots 19 to 32, the five rows of "MULT" slots
  // 19 to 53.
  for (std::int32_t r = 0; r < rows; ++r) Group(out, a, std::string(17, ' ') + "Formf: ", 19 + 7 * r, 7);
  if (typ == "SASH") {
    if (a.Shape) Shape_Lines(out, *a.Shape);
    return out;
  }
  if (!Is_Density_Model(typ)) return out;
  static const std::array<std::int32_t, 6> none{};
  // Density_Model formats radial numbers in every branch, so zeros stand in when there is no frame
  // set; the line made from them is removed next.
  Lines model = Density_Model(typ, a.Frame ? a.Frame->Radial : none);
  if (!a.Frame) model.pop_back();  // the radial model is a field of the frame set
  for (const std::string& l : model) out.push_back("  " + l);
  if (a.Frame) Frame_Lines(out, *a.Frame);
  return out;
}

}  // namespace ks
