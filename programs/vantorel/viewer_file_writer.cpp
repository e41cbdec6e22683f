// programs/vantorel/viewer_file_writer.cpp
// Writer of structure-viewer files: the model as keyword lines that the reader turns back
// into the same structure, view and drawing attributes.
#include <sstream>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/vantorel/vantorel.hpp"

namespace vt {
namespace {

// Width given to the first line of a save error before its trailing blanks are trimmed. The reason
// is appended after that step, so this width does not apply to it.
constexpr std::size_t Error_Text_Length = 80;

// Both results are ten characters long, so a line has the same length whether its object is hidden
// or shown.
std::string Hidden_Text(bool hidden) { return hidden ? " NODISPLAY" : std::string(10, ' '); }

/// A name of `width` characters followed by the next word. A name that fills its field
/// gets one blank more, so that it does not run into the next word when read back.
std::string Name_Field(const std::string& name, std::size_t width) {
  // With a width of 10, "Fe1" comes back with seven blanks after it, ten characters in all, while
  // a ten-character name comes back as eleven. The width must be above zero, because back() needs
  // a non-empty string.
  const std::string n = orvl::Pad_Text(name, width);
  return n.back() == ' ' ? n : n + " ";
}

std::string F(std::string_view format, float x) { return orvl::Fortran_Write(format, x); }
std::string Rgba_Text(std::string_view format, const Rgba& c) {
  // The format must cover all four components. No separator is added between them: in "(4f6.3)" a
  // component of 1 is written as " 1.000", and the blank left by the field width is what keeps the
  // numbers apart.
  return orvl::Fortran_Write(format, c[0], c[1], c[2], c[3]);
}

void Write_Space_Group(const orvl::Space_Group_Type& g, std::ostream& out) {
  // A known symbol is enough on its own. Only a group whose trimmed symbol is exactly "unknown",
  // in lower case, is spelled out through its operators.
  if (orvl::Trim_Text(g.HM_Symbol) != "unknown") {
    out << "SPACEG " << orvl::Pad_Text(g.HM_Symbol, 20) << "\n";
    return;
  }
  // The multiplicity is raised to zero before the cast, since a negative value would turn into a
  // huge unsigned count. The number of stored operators is the other bound: a multiplicity of 8
  // with 4 operators gives 4 GENR lines.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(g.Multiplicity, 0)), g.Sym_Ops.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string text;
    orvl::Sym_Op_To_Text(g.Sym_Ops[i].Rotation, g.Sym_Ops[i].Translation, text, 50);
    out << "GENR " << orvl::Trim_Text(text) << "\n";
  }
}

}  // namespace

void Write_Atom_Lines(const Viewer_Type& v, std::ostream& out) {
  for (const Atom_Object_Type& a : v.Atoms.Objects) {
    out << "ATOM " << Name_Field(a.Label, 10) << orvl::Pad_Text(a.Species, 2)
        << orvl::Fortran_Write("(3f9.5)", a.Position[0], a.Position[1], a.Position[2]);
    // The colour is written only for an atom that has one of its own. An atom coloured by its
    // species gets no COLOR word, so the file does not fix that colour.
    if (!a.Colour_From_Species) out << " COLOR" << Rgba_Text("(4f6.3)", a.Colour);
    out << " RADIUS" << F("(f6.3)", a.Radius) << Hidden_Text(a.Hidden) << "\n";
  }
}

void Write_Bond_Lines(const Viewer_Type& v, std::ostream& out) {
  for (const Bond_Rule_Type& r : v.Bonds.Rules) {
    // The same two name fields serve both keywords: CONN joins species, BOND joins the atoms
    // named.
    out << (r.By_Species ? "CONN " : "BOND ") << Name_Field(r.First_Name, 10) << Name_Field(r.Second_Name, 10);
    // The two branches differ in field widths as well as in the COLOR part: distances and radius
    // take seven columns with a colour and six without.
    if (r.Colour_Given) {
      // A rule that found no bond has no group: its own colour is written.
      const Rgba& c = r.Groups.empty() ? r.Colour : r.Groups.front().First_Colour;
      out << orvl::Fortran_Write("(2f7.3)", r.Min_Distance, r.Max_Distance) << " RADIUS" << F("(f7.3)", r.Radius)
          << " COLOR" << Rgba_Text("(4f6.3)", c);
    } else {
      out << orvl::Fortran_Write("(2f6.3)", r.Min_Distance, r.Max_Distance) << " RADIUS" << F("(f6.3)", r.Radius);
    }
    out << Hidden_Text(r.Hidden) << "\n";
  }
}

// The braces are written even when the model has nothing magnetic, so the block is then just "{"
// and "}". Order carries meaning inside it: MSYM lines follow the SYMM line they belong to, and
// SKP lines follow their MATOM line.
void Write_Magnetic_Block(const Viewer_Type& v, std::ostream& out) {
  const Magnetic_Symmetry_Type& ms = v.Magnetic_Symmetry;
  out << "{\n";
  if (ms.Lattice_Set) out << "LATTICE " << ms.Lattice << "\n";
  for (const Vec3& k : ms.K_Vectors) out << "K " << orvl::Fortran_Write("(3f8.4)", k[0], k[1], k[2]) << "\n";
  if (!ms.Sym_Op_Texts.empty() && ms.Sets > 0)
    for (std::size_t i = 0; i < ms.Sym_Op_Texts.size(); ++i) {
      out << "SYMM " << orvl::Pad_Text(ms.Sym_Op_Texts[i], 80) << "\n";
      // MSym_Op_Texts is indexed in step with Sym_Op_Texts, so it must hold an entry, possibly an
      // empty one, for each operator.
      for (const std::string& m : ms.MSym_Op_Texts[i]) out << "MSYM " << orvl::Pad_Text(m, 80) << "\n";
    }
  for (const Mag_Atom_Object_Type& a : v.Magnetic_Atoms.Objects) {
    out << "MATOM " << Name_Field(a.Label, 10) << orvl::Pad_Text(a.Species, 2)
        << orvl::Fortran_Write("(3f9.5)", a.Position[0], a.Position[1], a.Position[2]) << " SCALE "
        << F("(f5.2)", a.Scale) << (a.Group ? " GROUP" : "      ");
    // The edge is nested in the envelope: an atom with Edge set but no envelope gets neither part.
    if (a.Envelope) {
      out << " ENVELOP ENVELOPCOL " << Rgba_Text("(4f5.2)", a.Envelope_Colour);
      if (a.Edge)
        out << " EDGE EDGECOL " << Rgba_Text("(4f5.2)", a.Edge_Colour) << " RADIUS " << F("(f5.2)", a.Edge_Width);
    }
    out << Hidden_Text(a.Hidden) << "\n";
    // The seven numbers are the three real parts, then the three imaginary parts, then the phase.
    // They are not written as real and imaginary pairs.
    for (const Fourier_Component_Type& c : a.Components)
      out << "SKP " << orvl::Fortran_Write("(2i3)", c.K_Number, c.Set_Number)
          << orvl::Fortran_Write("(7f9.3)", c.S[0].real(), c.S[1].real(), c.S[2].real(), c.S[0].imag(), c.S[1].imag(),
                                 c.S[2].imag(), c.Phase)
          << " COLOR " << Rgba_Text("(4f6.3)", c.Colour) << "\n";
  }
  out << "}\n";
}

void Write_Poly_Lines(const Viewer_Type& v, std::ostream& out) {
  // One line a set: its polyhedra were made from it together, with one colour and one way
  // of drawing the edges.
  for (const Poly_Set_Type& s : v.Polyhedra.Sets) {
    // front() below needs at least one polyhedron. A set that produced none therefore leaves no
    // POLY line, unlike a bond rule without groups, which is still written.
    if (s.Polyhedra.empty()) continue;
    const Polyhedron_Type& p = s.Polyhedra.front();
    out << "POLY " << orvl::Pad_Text(s.Label, 10) << " COLOR" << Rgba_Text("(4f6.3)", p.Colour);
    // Only three components of the edge colour are written, whereas the face colour before it has
    // four.
    if (p.Show_Edges)
      out << " EDGE EDGECOL" << orvl::Fortran_Write("(3f6.3)", p.Edge_Colour[0], p.Edge_Colour[1], p.Edge_Colour[2])
          << " RADIUS" << F("(f6.3)", p.Edge_Width);
    out << Hidden_Text(s.Hidden) << "\n";
  }
}

// Builds the whole file in memory, so nothing touches the disk until the text is complete. The
// orientation comes from the `view` argument, not from the model. Cell, box and space group are
// optional and leave no line when absent.
std::string Viewer_File_Text(const Viewer_Type& v, const Quaternion& view) {
  std::ostringstream out;
  out << "BKG" << Rgba_Text("(4f7.3)", v.View.Background_Colour) << "\n";
  if (v.Frame.View_Cell) {
    const View_Cell_Type& c = *v.Frame.View_Cell;
    out << "CELL " << orvl::Fortran_Write("(6f10.4)", c.a, c.b, c.c, c.alpha, c.beta, c.gamma) << " COLOR"
        << Rgba_Text("(4f7.3)", c.Colour) << (c.Multiple ? " MULTIPLE" : std::string(9, ' ')) << Hidden_Text(c.Hidden)
        << "\n";
  }
  if (v.Frame.Box_Limits) {
    const Box_Type& b = *v.Frame.Box_Limits;
    out << "BOX" << orvl::Fortran_Write("(6f8.3)", b[0], b[1], b[2], b[3], b[4], b[5]) << "\n";
  }
  float angle = 0.0f;
  Vec3 axis{};
  // The orientation is stored as one angle followed by the three axis components, not as the
  // quaternion itself.
  Quat_To_Angle_Axis(view, angle, axis);
  out << "ROTAX " << orvl::Fortran_Write("(f9.3,3f9.5)", angle, axis[0], axis[1], axis[2]) << "\n";
  if (v.Frame.View_Space_Group) Write_Space_Group(*v.Frame.View_Space_Group, out);
  Write_Atom_Lines(v, out);
  Write_Bond_Lines(v, out);
  Write_Magnetic_Block(v, out);
  Write_Poly_Lines(v, out);
  return out.str();
}

Write_Result_Type Write_Viewer_File(const Viewer_Type& v, const std::string& name, const Quaternion& view,
                                    bool being_edited) {
  Write_Result_Type result;
  // This test comes before any text is built or written, so a refused save leaves the file as it
  // was.
  if (being_edited) {
    result.Error = true;
    result.Error_Text = " The file is being edited! Please close the file before saving!";
    return result;
  }
  const std::string path = orvl::Trim_Text(name);
  std::string error;
  if (!orvl::Replace_File(path, Viewer_File_Text(v, view), error)) {
    result.Error = true;
    // A save names its file; the writer's reason follows on a line of its own: the link
    // refused and where it leads, or the system's reason.
    result.Error_Text =
        orvl::Trim_Text(orvl::Pad_Text(" The structure cannot be saved in " + path + ":", Error_Text_Length)) + "\n " +
        error;
  }
  return result;
}

}  // namespace vt
