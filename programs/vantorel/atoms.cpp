// programs/vantorel/atoms.cpp
// Atom objects: an atom with its drawing attributes and its orbit in the cell, drawn as
// spheres at every position and cell translation inside the box; the list of objects, its
// master display list, and the look-ups by label and species that bonds use.
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/vantorel/vantorel.hpp"

namespace vt {
namespace {

// Smallest value a lifted coordinate may take, in fractions of a cell edge.
constexpr float Orbit_Floor = 0.0001f;
// Two images count as one site when their differences, summed over the three axes, stay below
// this; it is a fractional measure, not a distance in Angstrom.
constexpr float Merge_Tolerance = 0.0002f;

Vec3 Reduced(const Vec3& p) { return orvl::Reduce_Mod_One(p); }

// Atoms are numbered from 1, and a number out of range gives null. The pointer goes into the
// vector, so it must not be kept across an addition or a deletion.
Atom_Object_Type* Nth(Viewer_Type& v, int32_t n) {
  if (n < 1 || n > static_cast<int32_t>(v.Atoms.Objects.size())) return nullptr;
  return &v.Atoms.Objects[static_cast<std::size_t>(n - 1)];
}

// Takes a mutable viewer because a missing group is set to P1 before the reference is returned.
const orvl::Space_Group_Type& Group_Of(Viewer_Type& v) {
  if (!v.Frame.View_Space_Group) Set_Group_P1(v);
  return *v.Frame.View_Space_Group;
}

void Release(Atom_Object_Type& a) {
  if (a.List != 0) glDeleteLists(a.List, 1);
  a.List = 0;
}

// The blank after the letter is part of the test, so "He" and "Ho" do not pass as hydrogen.
bool Is_Hydrogen(const std::string& species) {
  const std::string s = orvl::Pad_Text(species, 2);
  return s == "H " || s == "D ";
}

template <class Key>
bool Look_Up(const Viewer_Type& v, std::vector<Atom_Object_Type>& copies, const Key& matches) {
  copies.clear();
  if (v.Atoms.Objects.empty()) return false;
  for (const Atom_Object_Type& a : v.Atoms.Objects)
    if (matches(a)) {
      copies.push_back(a);
      // A copy must not share the display list name of the stored atom, which remains the sole
      // owner of that list.
      copies.back().List = 0;
    }
  return !copies.empty();
}

/// Difference of two fractional points modulo the lattice, summed over the coordinates.
float Periodic_Difference(const Vec3& a, const Vec3& b) {
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float d = std::abs(a[k] - b[k]);
    // Takes the shorter way round the cell: 0.99 and 0.02 differ by 0.03, not 0.97. Both points
    // must already be reduced to 0..1, or 1 - d could turn negative.
    sum += std::min(d, 1.0f - d);
  }
  return sum;
}

}  // namespace

// Fills Positions with the distinct sites of the atom in one cell, and Multiplicity with their
// number. A molecule has no symmetry or lattice to apply, so its single position is kept as given,
// without reduction.
void Compute_Atom_Orbit(Atom_Object_Type& atom, const orvl::Space_Group_Type& group, bool molecule_mode) {
  atom.Positions.clear();
  if (molecule_mode) {
    atom.Positions.push_back(atom.Position);
    atom.Multiplicity = 1;
    return;
  }
  // Images are compared modulo the lattice before they are lifted off zero: an image at
  // -0.0001 reduces to 0.9999 and is still the same site as 0.0001.
  const Vec3 x = Reduced(atom.Position);
  // Holds the reduced images before lifting, for comparison only; Positions receives the lifted
  // ones in the same order.
  std::vector<Vec3> images{x};
  Vec3 p1 = x;
  if (p1[0] + p1[1] + p1[2] < Orbit_Floor) p1 = {Orbit_Floor, Orbit_Floor, Orbit_Floor};
  atom.Positions.push_back(p1);
  // Starts at 2 because x itself already stands for the first operator. The second bound stops the
  // loop when the group holds fewer operators than its multiplicity says.
  for (int32_t o = 2; o <= group.Multiplicity && o <= static_cast<int32_t>(group.Sym_Ops.size()); ++o) {
    const Vec3 q = Reduced(orvl::Apply_Sym_Op(group.Sym_Ops[orvl::Slot(o)], x));
    // An atom on a symmetry element is mapped onto itself and must be counted once: under an
    // inversion at the origin, (0, 0, 0) gives no second site and the multiplicity stays 1.
    bool repeat = false;
    for (const Vec3& p : images)
      if (Periodic_Difference(q, p) < Merge_Tolerance) {
        repeat = true;
        break;
      }
    if (repeat) continue;
    images.push_back(q);
    Vec3 lifted = q;
    for (float& c : lifted) c = std::max(c, Orbit_Floor);
    atom.Positions.push_back(lifted);
  }
  atom.Multiplicity = static_cast<int32_t>(atom.Positions.size());
}

// Label and species are padded here because the look-ups compare them with keys padded to the same
// widths. List, Hidden and Colour_From_Species are left untouched, so the caller has to set the
// two flags.
void Fill_Atom_Object(const std::string& label, const std::string& species, const Vec3& position, float spare,
                      float radius, const Rgba& colour, const orvl::Space_Group_Type& group, bool molecule_mode,
                      Atom_Object_Type& atom) {
  atom.Label = orvl::Pad_Text(label, 10);
  atom.Species = orvl::Pad_Text(species, 2);
  atom.Radius = radius;
  atom.Spare = spare;
  atom.Colour = colour;
  atom.Position = molecule_mode ? position : Reduced(position);
  Compute_Atom_Orbit(atom, group, molecule_mode);
}

void Make_Atom_List(Viewer_Type& v, Atom_Object_Type& atom) {
  if (!v.Frame.Box_Limits) Set_Default_Box(v);
  // This comes before the test for OpenGL, so the orbits follow a new space group even when
  // nothing can be drawn.
  if (v.Frame.Group_Changed) Compute_Atom_Orbit(atom, Group_Of(v), v.Molecule_Mode);
  if (!v.Gl_On) return;
  // An existing name is used again, so a master list that calls it shows the new contents without
  // being compiled anew.
  if (atom.List == 0) atom.List = glGenLists(1);
  const auto sphere = [&](const Vec3& p) {
    const Vec3 c = Frac_To_Cart(v.Frame, p);
    glPushMatrix();
    glTranslatef(c[0], c[1], c[2]);
    glScalef(atom.Radius, atom.Radius, atom.Radius);
    glCallList(v.Glyphs.Atom_Sphere);
    glPopMatrix();
  };
  glNewList(atom.List, GL_COMPILE);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, atom.Colour.data());
  if (v.Molecule_Mode) {
    if (!atom.Positions.empty()) sphere(atom.Positions.front());
  } else {
    const Box_Type b = *v.Frame.Box_Limits;
    // The ranges only propose cell translations along each axis; Inside_Box decides for each
    // translated position whether a sphere is drawn.
    const Cell_Range_Type ra = Cell_Range(b[0], b[1], -1, 1), rb = Cell_Range(b[2], b[3], -1, 1),
                          rc = Cell_Range(b[4], b[5], -1, 1);
    for (int na = ra.First; na <= ra.Last; ++na)
      for (int nb = rb.First; nb <= rb.Last; ++nb)
        for (int nc = rc.First; nc <= rc.Last; ++nc)
          for (const Vec3& q : atom.Positions) {
            const Vec3 p{q[0] + static_cast<float>(na), q[1] + static_cast<float>(nb), q[2] + static_cast<float>(nc)};
            if (Inside_Box(v, p)) sphere(p);
          }
  }
  glEndList();
}

// Visibility is fixed when this list is compiled, so a change of Hidden needs a new call, whereas
// a recompiled atom list does not. With no atoms it returns early and leaves an old master list as
// it was.
void Make_Atoms_Master_List(Viewer_Type& v) {
  if (v.Atoms.Objects.empty() || !v.Gl_On) return;
  if (v.Atoms.Master == 0) v.Atoms.Master = glGenLists(1);
  glNewList(v.Atoms.Master, GL_COMPILE);
  for (const Atom_Object_Type& a : v.Atoms.Objects)
    if (!a.Hidden && a.List != 0) glCallList(a.List);
  glEndList();
}

void Add_Atom(Viewer_Type& v, const std::string& label, const std::string& species, const Vec3& position,
              float spare, float radius, bool hidden, const std::optional<Rgba>& colour) {
  if (v.Atoms.Objects.empty() && v.Glyphs.Atom_Sphere == 0) Make_Atom_Sphere_List(v);
  if (!v.Frame.View_Space_Group) Set_Group_P1(v);
  Atom_Object_Type& a = v.Atoms.Objects.emplace_back();
  const Rgba c = colour ? *colour : Species_Colour(orvl::Pad_Text(species, 2));
  Fill_Atom_Object(label, species, position, spare, radius, c, *v.Frame.View_Space_Group, v.Molecule_Mode, a);
  a.Colour_From_Species = !colour;
  a.Hidden = hidden;
  // The atom list has to exist before the master list is made, since the master passes over atoms
  // whose List is 0.
  Make_Atom_List(v, a);
  Make_Atoms_Master_List(v);
}

void Delete_Atom(Viewer_Type& v, int32_t n) {
  Atom_Object_Type* a = Nth(v, n);
  if (!a) return;
  Release(*a);
  // Later atoms move down by one: after atom 2 is deleted, the former atom 3 answers to number 2.
  v.Atoms.Objects.erase(v.Atoms.Objects.begin() + (n - 1));
  // The master list must not call the freed name: OpenGL may hand it to the next new list.
  if (v.Atoms.Objects.empty()) {
    // Make_Atoms_Master_List does nothing without atoms, so the last deletion compiles an empty
    // list here; otherwise the old one would still call the deleted atom.
    if (v.Atoms.Master != 0 && v.Gl_On) {
      glNewList(v.Atoms.Master, GL_COMPILE);
      glEndList();
    }
  } else {
    Make_Atoms_Master_List(v);
  }
}

void Delete_All_Atoms(Viewer_Type& v) {
  for (Atom_Object_Type& a : v.Atoms.Objects) Release(a);
  v.Atoms.Objects.clear();
  if (v.Atoms.Master != 0 && v.Gl_On) glDeleteLists(v.Atoms.Master, 1);
  // With the name back at 0, Draw_Atoms draws nothing until new atoms bring a new master list.
  v.Atoms.Master = 0;
}

void Set_Atoms_Hidden(Viewer_Type& v, bool hidden) {
  if (v.Atoms.Objects.empty()) return;
  for (Atom_Object_Type& a : v.Atoms.Objects) a.Hidden = hidden;
  Make_Atoms_Master_List(v);
}

void Set_Hydrogens_Hidden(Viewer_Type& v, bool hidden) {
  if (v.Atoms.Objects.empty()) return;
  for (Atom_Object_Type& a : v.Atoms.Objects)
    if (Is_Hydrogen(a.Species)) a.Hidden = hidden;
  Make_Atoms_Master_List(v);
}

// Leaves the master list alone; Draw_Atoms remakes it afterwards.
void Rebuild_Atom_Lists(Viewer_Type& v) {
  for (Atom_Object_Type& a : v.Atoms.Objects) Make_Atom_List(v, a);
}

void Draw_Atoms(Viewer_Type& v) {
  // The flags are read but not cleared here. Draw_Bonds tests the same three, so they have to stay
  // set until both have run.
  const bool changed = v.Frame.Box_Changed || v.Frame.Cell_Changed || v.Frame.Group_Changed;
  if (changed) Rebuild_Atom_Lists(v);
  if (changed || (v.Atoms.Master == 0 && !v.Atoms.Objects.empty())) Make_Atoms_Master_List(v);
  if (v.Atoms.Master != 0) glCallList(v.Atoms.Master);
}

bool Atoms_Of_Label(const Viewer_Type& v, const std::string& label, std::vector<Atom_Object_Type>& copies) {
  const std::string key = orvl::Pad_Text(label, 10);
  return Look_Up(v, copies, [&](const Atom_Object_Type& a) { return a.Label == key; });
}

bool Atoms_Of_Species(const Viewer_Type& v, const std::string& species, std::vector<Atom_Object_Type>& copies) {
  const std::string key = orvl::Pad_Text(species, 2);
  return Look_Up(v, copies, [&](const Atom_Object_Type& a) { return a.Species == key; });
}

std::vector<std::string> Atom_Names(const Viewer_Type& v) {
  std::vector<std::string> names;
  for (const Atom_Object_Type& a : v.Atoms.Objects)
    names.push_back(orvl::Pad_Text(orvl::Trim_Text(a.Species) + " " + orvl::Trim_Text(a.Label), 13));
  // The extra entry comes last, so entry n in the list, counted from 1, belongs to atom n of
  // Get_Atom and Set_Atom.
  names.push_back(orvl::Pad_Text("-New atom-", 13));
  return names;
}

Atom_Fields_Type Get_Atom(const Viewer_Type& v, int32_t n) {
  Atom_Fields_Type f;
  // A number out of range returns this label with the other fields at their defaults.
  f.Label = orvl::Pad_Text("???", 10);
  if (n < 1 || n > static_cast<int32_t>(v.Atoms.Objects.size())) return f;
  const Atom_Object_Type& a = v.Atoms.Objects[static_cast<std::size_t>(n - 1)];
  return {a.Label, a.Species, a.Position, a.Spare, a.Radius, a.Hidden, a.Colour, a.Multiplicity, a.Colour_From_Species};
}

void Set_Atom(Viewer_Type& v, int32_t n, const Atom_Changes_Type& c) {
  Atom_Object_Type* a = Nth(v, n);
  if (!a) return;
  if (c.Label) a->Label = orvl::Pad_Text(*c.Label, 10);
  if (c.Species) a->Species = orvl::Pad_Text(*c.Species, 2);
  if (c.Spare) a->Spare = *c.Spare;
  if (c.Hidden) {
    a->Hidden = *c.Hidden;
    Make_Atoms_Master_List(v);
  }
  // Label, species, spare value and visibility do not alter the compiled sphere, so a change of
  // these alone ends here.
  if (!c.Position && !c.Radius && !c.Colour && !c.Species_Colour) return;
  if (c.Radius) a->Radius = *c.Radius;
  if (c.Position) {
    a->Position = *c.Position;
    Compute_Atom_Orbit(*a, Group_Of(v), v.Molecule_Mode);
  }
  if (c.Colour) {
    a->Colour = *c.Colour;
    a->Colour_From_Species = false;
  }
  // Comes after the explicit colour and so wins when both are given; it uses the species as
  // changed earlier in the same call.
  if (c.Species_Colour) {
    a->Colour = Species_Colour(a->Species);
    a->Colour_From_Species = true;
  }
  Make_Atom_List(v, *a);
}

}  // namespace vt
