// programs/vantorel/magnetic.cpp
// Magnetic structures given by propagation vectors: the store of the magnetic symmetry
// (lattice, propagation vectors, symmetry operators with their magnetic operators), the
// magnetic atoms with their sites and the Fourier components carried to every site, the
// arrows of the moments in every cell of the box with the envelopes their tips describe,
// and the text list of the moments.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <ostream>

#include "library/math/general_maths.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/vantorel/vantorel.hpp"

namespace vt {
namespace {

// Set_Magnetic_Symmetry pads every stored operator text to this width, and Write_Moment_List
// prints the texts at the same width.
constexpr std::size_t Op_Text_Length = 80;
constexpr float Two_Pi = 2.0f * std::numbers::pi_v<float>;
// Number of intervals, not points: the loops run from 0 to 200 inclusive, so 201 points are drawn
// and the last, at t = 1, closes the curve on the first.
constexpr int32_t Envelope_Steps = 200;
// A moment no longer than this gets no arrow, as its direction would mean nothing.
constexpr float Shortest_Arrow = 0.0001f;

// Plain sum of products without a metric. It suits a propagation vector in reciprocal units times
// a fractional position, which gives a phase directly in cycles.
float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

/// exp(-2 pi i x), x in cycles.
std::complex<float> Turn(float cycles) {
  // A quarter cycle gives w = pi/2 and so (0, -1), that is -i; half a cycle gives -1 and reverses
  // a moment.
  const float w = Two_Pi * cycles;
  return {std::cos(w), -std::sin(w)};
}

/// Re(s exp(-2 pi i x)) per axis: Re(s) cos(w) + Im(s) sin(w).
Vec3 Real_Part_Turned(const Complex_Vec3& s, float cycles) {
  // For s = i and a quarter cycle, cos(w) is 0 and sin(w) is 1, so the result is 0 * 0 + 1 * 1 =
  // 1, the real part of i * (-i).
  const float w = Two_Pi * cycles, c = std::cos(w), sn = std::sin(w);
  return {s[0].real() * c + s[0].imag() * sn, s[1].real() * c + s[1].imag() * sn,
          s[2].real() * c + s[2].imag() * sn};
}

/// The propagation vector of a component, or none once the dialogs removed it.
const Vec3* K_Vector_Of(const Viewer_Type& v, int32_t k_number) {
  const auto& ks = v.Magnetic_Symmetry.K_Vectors;
  // Numbers count from 1, so 0 and anything past the end give null. The pointer looks into the
  // stored vector and must not be kept across a change of K_Vectors.
  if (k_number < 1 || k_number > static_cast<int32_t>(ks.size())) return nullptr;
  return &ks[static_cast<std::size_t>(k_number - 1)];
}

/// The centring translations of the magnetic lattice, (0,0,0) first, as the space-group
/// builder gives them for the lattice symbol alone.
std::vector<Vec3> Lattice_Translations(const Magnetic_Symmetry_Type& ms) {
  std::vector<Vec3> out;
  if (ms.Lattice_Set && ms.Lattice != ' ') {
    auto work = std::make_unique<orvl::Space_Group_Type>();
    orvl::Set_SpaceGroup(std::string(1, ms.Lattice), *work);
    // The count is held between 0 and the size of the table before it serves as a loop bound; a
    // negative count cast directly to an unsigned type would become enormous.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(work->Num_Lattice, 0)),
                                   work->Centring_Vectors.size());
    for (std::size_t i = 0; i < n; ++i)
      out.push_back({work->Centring_Vectors[i][0], work->Centring_Vectors[i][1], work->Centring_Vectors[i][2]});
  }
  // With no lattice symbol, or none of its translations found, the zero translation remains, so
  // Build_Sites still makes one site per operator.
  if (out.empty()) out.push_back({0.0f, 0.0f, 0.0f});
  return out;
}

/// The magnetic phase of a magnetic-operator text: the real after its last comma, in cycles.
float Magnetic_Phase(const std::string& text) {
  const std::string t = orvl::Trim_Text(text);
  // "u,v,w,0.25" gives 0.25. A text without a comma, or whose tail does not read as a finite real,
  // gives a phase of zero.
  const std::size_t comma = t.rfind(',');
  if (comma == std::string::npos) return 0.0f;
  const std::string tail = orvl::Trim_Text(orvl::Adjust_Left(t.substr(comma + 1)));
  float p = 0.0f;
  return orvl::Read_C_Real(tail, p) && std::isfinite(p) ? p : 0.0f;
}

// The first index of the matrix is the row: r[i] sums m[i][j] * x[j].
Vec3 Int_Times(const orvl::Int_Matrix_3x3& m, const Vec3& x) {
  Vec3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    r[i] = static_cast<float>(m[i][0]) * x[0] + static_cast<float>(m[i][1]) * x[1] + static_cast<float>(m[i][2]) * x[2];
  return r;
}

// The matrix is real, so it acts on the real and the imaginary part alike and leaves the phase to
// be applied separately by Build_Sites.
Complex_Vec3 Int_Times(const orvl::Int_Matrix_3x3& m, const Complex_Vec3& s) {
  Complex_Vec3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i] += static_cast<float>(m[i][j]) * s[j];
  return r;
}

/// Step 5 of the construction: every site and the components carried to it.
void Build_Sites(const Viewer_Type& v, Mag_Atom_Object_Type& a) {
  const Magnetic_Symmetry_Type& ms = v.Magnetic_Symmetry;
  const std::vector<Vec3> lattice = Lattice_Translations(ms);
  const std::size_t nsym = ms.Sym_Op_Texts.size();
  // Operators run fastest: with 4 operators, lattice translation 1 and operator 2 (both from 0)
  // give site 1 * 4 + 2 = 6. Without operators there are no sites, and the atom draws nothing.
  a.Sites.assign(lattice.size() * nsym, Vec3{});
  // Site_Components runs parallel to Sites; the drawing and the text list use one site index for
  // both.
  for (Fourier_Component_Type& c : a.Components) c.Site_Components.assign(a.Sites.size(), Complex_Vec3{});
  for (std::size_t l = 0; l < lattice.size(); ++l)
    for (std::size_t s = 0; s < nsym; ++s) {
      const std::size_t j = l * nsym + s;
      orvl::Int_Matrix_3x3 r{};
      orvl::Real_Vector_3 t{};
      orvl::Read_Sym_Op_Text(ms.Sym_Op_Texts[s], 1, r, t);
      // y is the image before centring and reduction. It must be kept as it is, because the phase
      // below is counted from it.
      Vec3 y = Int_Times(r, a.Position);
      for (std::size_t i = 0; i < 3; ++i) y[i] += t[i];
      a.Sites[j] = orvl::Reduce_Mod_One(Vec3{y[0] + lattice[l][0], y[1] + lattice[l][1], y[2] + lattice[l][2]});
      // The shift holds the centring translation plus the whole cells taken off by the reduction.
      // For y = 1.25 and a centring of 0.5, the sum 1.75 reduces to 0.75 and the shift is -0.5.
      const Vec3 shift{a.Sites[j][0] - y[0], a.Sites[j][1] - y[1], a.Sites[j][2] - y[2]};
      for (Fourier_Component_Type& c : a.Components) {
        // The dereference relies on Add_Magnetic_Atom having checked K_Number, and the index below
        // on its check of Set_Number. Any new caller must make both checks first.
        const Vec3& k = *K_Vector_Of(v, c.K_Number);
        orvl::Int_Matrix_3x3 m{};
        int32_t number = 0;
        const std::string& text = ms.MSym_Op_Texts[s][static_cast<std::size_t>(c.Set_Number - 1)];
        orvl::Read_MSym_Op_Text(text, m, number);
        // Multiplying the two factors adds their phases. With k = (0, 0, 0.5), a shift of one cell
        // along c and no magnetic phase, k.shift is 0.5 and the factor is -1: the component
        // arrives reversed.
        const std::complex<float> e = Turn(Dot(k, shift)) * Turn(Magnetic_Phase(text));
        const Complex_Vec3 ms_s = Int_Times(m, c.S);
        // The component's own Phase is left out here; Component_Moment and Envelope_Point add it
        // when they evaluate the moment, so putting it in here too would count it twice.
        for (std::size_t ax = 0; ax < 3; ++ax) c.Site_Components[j][ax] = ms_s[ax] * e;
      }
    }
}

/// Names the lists of the object need: the arrows, and per site its envelope and outline.
GLsizei Names_Needed(const Mag_Atom_Object_Type& a) {
  // For 4 sites this gives 1 name without envelopes, 5 with them and 9 with outlines as well. The
  // numbering in Envelope_List and Outline_List must fit this count.
  const auto n = static_cast<GLsizei>(a.Sites.size());
  if (!a.Envelope) return 1;
  return a.Edge ? 2 * n + 1 : n + 1;
}

void Release_Lists(Viewer_Type& v, Mag_Atom_Object_Type& a) {
  // The names go back to OpenGL as the one block they were reserved in, so Lists_Reserved must
  // still hold the count given to glGenLists.
  if (v.Gl_On && a.List_Base != 0 && a.Lists_Reserved > 0) glDeleteLists(a.List_Base, a.Lists_Reserved);
  // A zero base marks the object as having no lists, which is what Draw_Moments looks for when it
  // makes them again.
  a.List_Base = 0;
  a.Lists_Reserved = 0;
}

GLuint Envelope_List(const Mag_Atom_Object_Type& a, std::size_t site) {
  // The base itself is the arrow list. With outlines, site 0 has its envelope at base + 1 and site
  // 1 at base + 3, the even offsets being the outlines; without them the envelopes follow one
  // another at base + 1, base + 2.
  const auto i = static_cast<GLuint>(site + 1);
  return a.Edge ? a.List_Base + 2 * i - 1 : a.List_Base + i;
}
GLuint Outline_List(const Mag_Atom_Object_Type& a, std::size_t site) {
  // Valid only for an object with Edge set, where these offsets, base + 2 and base + 4 for the
  // first two sites, lie between the envelopes.
  return a.List_Base + 2 * static_cast<GLuint>(site + 1);
}

void Compile_Envelopes(const Viewer_Type& v, const Mag_Atom_Object_Type& a) {
  for (std::size_t i = 0; i < a.Sites.size(); ++i) {
    glNewList(Envelope_List(a, i), GL_COMPILE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, a.Envelope_Colour.data());
    // The fan starts at the origin, the site itself once Site_Arrows has translated there, and
    // sweeps the tip curve around it.
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(0.0f, 0.0f, 0.0f);
    for (int32_t j = 0; j <= Envelope_Steps; ++j)
      glVertex3fv(Envelope_Point(v, a, i, static_cast<float>(j) / Envelope_Steps).data());
    glEnd();
    glEndList();
    if (!a.Edge) continue;
    glNewList(Outline_List(a, i), GL_COMPILE);
    // The width has to be set before glBegin, since OpenGL does not accept glLineWidth between
    // glBegin and glEnd.
    glLineWidth(a.Edge_Width);
    glBegin(GL_LINE_STRIP);
    glColor4fv(a.Edge_Colour.data());
    for (int32_t j = 0; j <= Envelope_Steps; ++j)
      glVertex3fv(Envelope_Point(v, a, i, static_cast<float>(j) / Envelope_Steps).data());
    glEnd();
    glEndList();
  }
}

void Moment_Arrow(const Viewer_Type& v, const Vec3& m, float scale, const Rgba& colour) {
  // d[0] serves as the length of the moment, d[1] as its turn about z and d[2] as its rise above
  // the xy plane, both in degrees for glRotatef.
  const Vec3 d = Direction_Angles(m);
  glPushMatrix();
  // OpenGL applies the last transformation first: the glyph is stretched along x, tilted towards z
  // by the second rotation and then turned about z by this one. Swapping the two rotations would
  // point the arrow elsewhere.
  glRotatef(d[1], 0.0f, 0.0f, 1.0f);
  glRotatef(-d[2], 0.0f, 1.0f, 0.0f);
  if (d[0] > Shortest_Arrow) {
    // Only x is scaled, so a longer moment gives a longer arrow of the same thickness.
    glScalef(d[0] * scale, 1.0f, 1.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour.data());
    glCallList(v.Glyphs.Moment_Arrow);
  }
  glPopMatrix();
}

void Site_Arrows(Viewer_Type& v, const Mag_Atom_Object_Type& a, std::size_t i, const std::array<int32_t, 3>& n,
                 const std::array<float, 9>& u) {
  const Vec3& s = a.Sites[i];
  const Vec3 c = Frac_To_Cart(v.Frame, {s[0] + static_cast<float>(n[0]), s[1] + static_cast<float>(n[1]),
                                        s[2] + static_cast<float>(n[2])});
  glPushMatrix();
  glTranslatef(c[0], c[1], c[2]);
  // Ungrouped components each get their own arrow in their own colour, all starting at the site.
  // Grouped ones are summed first and give a single arrow.
  if (!a.Group) {
    for (const Fourier_Component_Type& f : a.Components)
      Moment_Arrow(v, Direction_Times(u, Component_Moment(v, a, f, i, n)), a.Scale, f.Colour);
  } else {
    // The sum is taken along the cell axes and turned to Cartesian once afterwards; the conversion
    // is linear, so the order does not change the result.
    Vec3 sum{};
    for (const Fourier_Component_Type& f : a.Components) {
      const Vec3 m = Component_Moment(v, a, f, i, n);
      for (std::size_t k = 0; k < 3; ++k) sum[k] += m[k];
    }
    // An atom without components has no front element to take the colour from, hence the test for
    // an empty list.
    const Rgba colour = a.Components.empty() ? a.Envelope_Colour : a.Components.front().Colour;
    Moment_Arrow(v, Direction_Times(u, sum), a.Scale, colour);
    if (a.Envelope) {
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, a.Envelope_Colour.data());
      if (a.Edge) {
        glCallList(Envelope_List(a, i));
        // The outline is drawn without lighting and with its own colour and line width. The push
        // and pop keep these settings from reaching the arrows that follow in the same list.
        glPushAttrib(GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
        glDisable(GL_LIGHTING);
        glColor4fv(a.Edge_Colour.data());
        glCallList(Outline_List(a, i));
        glPopAttrib();
      } else {
        glCallList(Envelope_List(a, i));
      }
    }
  }
  glPopMatrix();
}

std::string Number_Text(std::size_t n) { return std::to_string(n); }

}  // namespace

// ---- The magnetic symmetry store ----

void Set_Magnetic_Symmetry(Viewer_Type& v, const std::string& lattice, const std::vector<Vec3>& k_vectors,
                           const std::vector<std::string>& sym_ops,
                           const std::vector<std::vector<std::string>>& msym_ops, int32_t sets) {
  Magnetic_Symmetry_Type& ms = v.Magnetic_Symmetry;
  // The store is replaced as a whole, so nothing of an earlier reading survives, propagation
  // vectors included.
  ms = Magnetic_Symmetry_Type{};
  const std::string l = orvl::Adjust_Left(lattice);
  ms.Lattice_Set = !l.empty();
  // A blank stands for no lattice symbol; Lattice_Translations then keeps to the zero translation.
  ms.Lattice = l.empty() ? ' ' : l[0];
  ms.K_Vectors = k_vectors;
  ms.Sets = std::max(sets, 0);
  for (std::size_t i = 0; i < sym_ops.size(); ++i) {
    ms.Sym_Op_Texts.push_back(orvl::Pad_Text(sym_ops[i], Op_Text_Length));
    // Each operator gets a row of exactly Sets texts, with blank ones where the input is short.
    // Build_Sites and Write_Moment_List index these rows by operator without testing their length.
    std::vector<std::string>& row = ms.MSym_Op_Texts.emplace_back();
    for (std::size_t j = 0; j < static_cast<std::size_t>(ms.Sets); ++j)
      row.push_back(orvl::Pad_Text(i < msym_ops.size() && j < msym_ops[i].size() ? msym_ops[i][j] : std::string(),
                                   Op_Text_Length));
  }
}

// Atoms already built keep their sites, but with no vectors left Component_Moment gives them zero
// moments the next time their lists are made.
void Clear_Magnetic_Symmetry(Viewer_Type& v) { v.Magnetic_Symmetry = Magnetic_Symmetry_Type{}; }

// Appending leaves the numbers of the vectors already stored as they are.
void Add_Propagation_Vector(Viewer_Type& v, const Vec3& k) { v.Magnetic_Symmetry.K_Vectors.push_back(k); }

std::string Delete_Propagation_Vector(Viewer_Type& v, int32_t k) {
  auto& ks = v.Magnetic_Symmetry.K_Vectors;
  if (ks.empty()) return "There is no propagation vector to delete";
  if (k < 1 || k > static_cast<int32_t>(ks.size()))
    return "There is no propagation vector " + std::to_string(k) + ": the vectors are numbered 1 to " +
           Number_Text(ks.size());
  // The vectors behind the deleted one move down by one: after deleting number 1 of 3, the former
  // 2 and 3 answer to 1 and 2.
  ks.erase(ks.begin() + (k - 1));
  return {};
}

void Set_Propagation_Vector(Viewer_Type& v, int32_t k, const Vec3& vector) {
  auto& ks = v.Magnetic_Symmetry.K_Vectors;
  // A number outside 1 to the count is ignored without a message, unlike in
  // Delete_Propagation_Vector.
  if (k < 1 || k > static_cast<int32_t>(ks.size())) return;
  ks[static_cast<std::size_t>(k - 1)] = vector;
}

// ---- Magnetic atom objects ----

std::string Add_Magnetic_Atom(Viewer_Type& v, const std::string& label, const std::string& species,
                              const Vec3& position, const std::vector<Fourier_Component_Input_Type>& components,
                              float scale, bool hidden, bool group, const Envelope_Input_Type& envelope) {
  const Magnetic_Symmetry_Type& ms = v.Magnetic_Symmetry;
  // A component must name a stored vector and, when there are operators, a stored set:
  // anything else would read past the tables.
  for (std::size_t i = 0; i < components.size(); ++i) {
    const Fourier_Component_Input_Type& c = components[i];
    const std::string which = "magnetic atom " + orvl::Trim_Text(label) + ", Fourier component " + Number_Text(i + 1);
    if (!K_Vector_Of(v, c.K_Number))
      return which + " refers to propagation vector " + std::to_string(c.K_Number) + " but " +
             Number_Text(ms.K_Vectors.size()) + " are given; the atom is not shown";
    if (!ms.Sym_Op_Texts.empty() && (c.Set_Number < 1 || c.Set_Number > ms.Sets))
      return which + " refers to magnetic-operator set " + std::to_string(c.Set_Number) + " but " +
             std::to_string(ms.Sets) + " are given; the atom is not shown";
  }
  // The first magnetic atom of a reading builds the arrow glyph afresh, so that it has the
  // displacement that reading set (ARROW_DISP).
  if (v.Magnetic_Atoms.Objects.empty()) Make_Moment_Arrow_List(v);
  Mag_Atom_Object_Type a;
  a.Label = orvl::Pad_Text(label, 10);
  a.Species = orvl::Pad_Text(species, 2);
  a.Position = orvl::Reduce_Mod_One(position);
  // The whole cells by which the reduction moved the atom; each component needs them below to keep
  // the moment at the position that was given.
  const Vec3 d{a.Position[0] - position[0], a.Position[1] - position[1], a.Position[2] - position[2]};
  for (const Fourier_Component_Input_Type& c : components) {
    Fourier_Component_Type& f = a.Components.emplace_back();
    f.K_Number = c.K_Number;
    f.Set_Number = c.Set_Number;
    for (std::size_t k = 0; k < 3; ++k) f.S[k] = {c.Real[k], c.Imaginary[k]};
    f.Colour = c.Colour;
    // For a position of 1.25 along a, reduced to 0.25, d is -1, and k = (0.5, 0, 0) adds -0.5
    // cycles. In cell 1, where the given position lies, k.n = 0.5 cancels this and the moment is
    // again Re(S).
    f.Phase = c.Phase + Dot(*K_Vector_Of(v, c.K_Number), d);
  }
  // Needs the reduced position and complete components, so it must come after the loop above.
  Build_Sites(v, a);
  if (envelope.Envelope.value_or(false)) {
    a.Envelope = true;
    const Rgba first = components.empty() ? Rgba{0.4f, 0.4f, 0.0f, 1.0f} : components.front().Colour;
    // Without a colour of its own the envelope takes that of the first component at half opacity.
    a.Envelope_Colour = envelope.Envelope_Colour.value_or(Rgba{first[0], first[1], first[2], 0.5f});
    a.Edge = envelope.Edge.value_or(false);
    a.Edge_Colour = envelope.Edge_Colour.value_or(Rgba{0.0f, 0.0f, 0.0f, 1.0f});
    a.Edge_Width = envelope.Edge_Width.value_or(2.0f);
  }
  a.Hidden = hidden;
  a.Group = group;
  a.Scale = scale;
  // The lists are made for the stored object, not the local one, because their names are written
  // into it. The reference holds only until Objects changes again.
  Mag_Atom_Object_Type& added = v.Magnetic_Atoms.Objects.emplace_back(std::move(a));
  Make_Magnetic_Atom_Lists(v, added);
  // The master skips objects without lists, so it must be compiled after the new atom has its own.
  Make_Moments_Master_List(v);
  return {};
}

void Delete_Magnetic_Atom(Viewer_Type& v, int32_t n) {
  auto& objects = v.Magnetic_Atoms.Objects;
  if (n < 1 || n > static_cast<int32_t>(objects.size())) return;
  // The names are known only to the object, so they must be given back before it is erased.
  Release_Lists(v, objects[static_cast<std::size_t>(n - 1)]);
  objects.erase(objects.begin() + (n - 1));
  // The master list must not go on calling freed names, which OpenGL may hand out again.
  if (objects.empty()) {
    // Make_Moments_Master_List returns at once when there are no objects, so the last deletion has
    // to empty the master here.
    if (v.Magnetic_Atoms.Master != 0 && v.Gl_On) {
      glNewList(v.Magnetic_Atoms.Master, GL_COMPILE);
      glEndList();
    }
  } else {
    Make_Moments_Master_List(v);
  }
}

void Delete_All_Magnetic_Atoms(Viewer_Type& v) {
  for (Mag_Atom_Object_Type& a : v.Magnetic_Atoms.Objects) Release_Lists(v, a);
  v.Magnetic_Atoms.Objects.clear();
  if (v.Magnetic_Atoms.Master != 0 && v.Gl_On) glDeleteLists(v.Magnetic_Atoms.Master, 1);
  // With the name at zero, Draw_Moments draws nothing until an atom is added and a new master
  // made.
  v.Magnetic_Atoms.Master = 0;
}

void Set_Magnetic_Atoms_Hidden(Viewer_Type& v, bool hidden) {
  if (v.Magnetic_Atoms.Objects.empty()) return;
  // Hiding only changes which lists the master calls; the atoms' own lists stay compiled and can
  // be shown again without rebuilding.
  for (Mag_Atom_Object_Type& a : v.Magnetic_Atoms.Objects) a.Hidden = hidden;
  Make_Moments_Master_List(v);
}

bool Any_Magnetic_Atom_Shown(const Viewer_Type& v) {
  const auto& atoms = v.Magnetic_Atoms.Objects;
  return std::any_of(atoms.begin(), atoms.end(), [](const Mag_Atom_Object_Type& a) { return !a.Hidden; });
}

void Make_Moments_Master_List(Viewer_Type& v) {
  if (v.Magnetic_Atoms.Objects.empty() || !v.Gl_On) return;
  if (v.Magnetic_Atoms.Master == 0) v.Magnetic_Atoms.Master = glGenLists(1);
  glNewList(v.Magnetic_Atoms.Master, GL_COMPILE);
  // The calls are recorded by name and looked up when the master runs, so recompiling an atom's
  // list under the same name needs no new master.
  for (const Mag_Atom_Object_Type& a : v.Magnetic_Atoms.Objects)
    if (!a.Hidden && a.List_Base != 0) glCallList(a.List_Base);
  glEndList();
}

void Rebuild_Magnetic_Atom_Lists(Viewer_Type& v) {
  for (Mag_Atom_Object_Type& a : v.Magnetic_Atoms.Objects) Make_Magnetic_Atom_Lists(v, a);
}

void Draw_Moments(Viewer_Type& v) {
  if (!v.Gl_On) return;
  // Objects added before the view existed get their lists in the first frame.
  bool made = false;
  for (Mag_Atom_Object_Type& a : v.Magnetic_Atoms.Objects)
    if (a.List_Base == 0) {
      Make_Magnetic_Atom_Lists(v, a);
      made = true;
    }
  if (made || (v.Magnetic_Atoms.Master == 0 && !v.Magnetic_Atoms.Objects.empty())) Make_Moments_Master_List(v);
  if (v.Magnetic_Atoms.Master == 0) return;
  // A rebuild keeps the names as long as the number needed is unchanged, so the master called next
  // shows the new content.
  if (v.Frame.Box_Changed || v.Frame.Cell_Changed) Rebuild_Magnetic_Atom_Lists(v);
  glCallList(v.Magnetic_Atoms.Master);
}

// ---- Moments and their drawing ----

std::array<float, 9> Direction_Matrix(const Viewer_Type& v) {
  // Without a view cell the components are used as Cartesian ones unchanged.
  if (!v.Frame.View_Cell) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  return v.Frame.View_Cell->U;
}

Vec3 Direction_Times(const std::array<float, 9>& u, const Vec3& m) {
  // The matrix is stored by columns: m = (1, 0, 0) gives (u[0], u[1], u[2]), the direction of the
  // first axis.
  return {u[0] * m[0] + u[3] * m[1] + u[6] * m[2], u[1] * m[0] + u[4] * m[1] + u[7] * m[2],
          u[2] * m[0] + u[5] * m[1] + u[8] * m[2]};
}

Vec3 Component_Moment(const Viewer_Type& v, const Mag_Atom_Object_Type&, const Fourier_Component_Type& c,
                      std::size_t site, const std::array<int32_t, 3>& n) {
  const Vec3* k = K_Vector_Of(v, c.K_Number);
  // A vector removed after the atom was built gives a zero moment here, not a read past the table.
  if (!k || site >= c.Site_Components.size()) return {0.0f, 0.0f, 0.0f};
  const Vec3 cell{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
  // With k = (0.5, 0, 0), a real component of 2 along c and no phase, cell 0 gives 2 and cell 1
  // along a gives 2 cos(pi) = -2, so the moment alternates.
  return Real_Part_Turned(c.Site_Components[site], Dot(*k, cell) + c.Phase);
}

Vec3 Envelope_Point(const Viewer_Type& v, const Mag_Atom_Object_Type& a, std::size_t site, float t) {
  Vec3 sum{};
  for (const Fourier_Component_Type& c : a.Components) {
    if (site >= c.Site_Components.size()) continue;
    // t stands in for k.n and is the same for every component, so one sweep from 0 to 1 covers a
    // full cycle. The vector itself is not needed.
    const Vec3 m = Real_Part_Turned(c.Site_Components[site], t + c.Phase);
    for (std::size_t k = 0; k < 3; ++k) sum[k] += m[k];
  }
  const Vec3 e = Direction_Times(Direction_Matrix(v), sum);
  const float f = 0.5f * a.Scale;
  return {f * e[0], f * e[1], f * e[2]};
}

std::vector<std::array<int32_t, 3>> Site_Translations(Viewer_Type& v, const Vec3& site) {
  // The box is set before it is dereferenced; this is why the viewer cannot be const here, nor in
  // Write_Moment_List.
  if (!v.Frame.Box_Limits) Set_Default_Box(v);
  const Box_Type b = *v.Frame.Box_Limits;
  // The ranges only supply candidate cells, one axis at a time; Inside_Box decides for each copy
  // of the site.
  const Cell_Range_Type ra = Cell_Range(b[0], b[1], -1, 1), rb = Cell_Range(b[2], b[3], -1, 1),
                        rc = Cell_Range(b[4], b[5], -1, 1);
  std::vector<std::array<int32_t, 3>> out;
  for (int32_t na = ra.First; na <= ra.Last; ++na)
    for (int32_t nb = rb.First; nb <= rb.Last; ++nb)
      for (int32_t nc = rc.First; nc <= rc.Last; ++nc)
        if (Inside_Box(v, {site[0] + static_cast<float>(na), site[1] + static_cast<float>(nb),
                           site[2] + static_cast<float>(nc)}))
          out.push_back({na, nb, nc});
  return out;
}

void Make_Magnetic_Atom_Lists(Viewer_Type& v, Mag_Atom_Object_Type& a) {
  if (!v.Frame.Box_Limits) Set_Default_Box(v);
  if (!v.Gl_On) return;
  // The glyph must exist before glNewList below, because OpenGL does not allow one list to be
  // compiled inside another. The envelopes are compiled ahead of the arrow list for the same
  // reason.
  if (v.Glyphs.Moment_Arrow == 0) Make_Moment_Arrow_List(v);
  const GLsizei needed = Names_Needed(a);
  // Names are reused while their number fits, which keeps the calls in the master valid. Switching
  // the envelope or outline on changes the number and calls for a new block.
  if (a.List_Base == 0 || a.Lists_Reserved != needed) {
    Release_Lists(v, a);
    a.List_Base = glGenLists(needed);
    // glGenLists gives 0 when it fails. The object then stays without lists, and Draw_Moments
    // tries again at the next frame.
    if (a.List_Base == 0) return;
    a.Lists_Reserved = needed;
  }
  if (a.Envelope) Compile_Envelopes(v, a);
  const std::array<float, 9> u = Direction_Matrix(v);
  glNewList(a.List_Base, GL_COMPILE);
  for (std::size_t i = 0; i < a.Sites.size(); ++i)
    for (const std::array<int32_t, 3>& n : Site_Translations(v, a.Sites[i])) Site_Arrows(v, a, i, n, u);
  glEndList();
}

// ---- The text list ----

void Write_Moment_List(Viewer_Type& v, std::ostream& out) {
  const Magnetic_Symmetry_Type& ms = v.Magnetic_Symmetry;
  if (v.Magnetic_Atoms.Objects.empty()) {
    out << "No moments found\n";
    return;
  }
  if (ms.Lattice_Set) out << " Magnetic lattice type : " << ms.Lattice << "\n";
  out << " \n";
  if (!ms.K_Vectors.empty()) {
    out << " Magnetic k-vectors :\n";
    for (const Vec3& k : ms.K_Vectors) out << orvl::Fortran_Write("(3f8.3)", k[0], k[1], k[2]) << "\n";
  }
  out << " \n";
  if (!ms.Sym_Op_Texts.empty() && ms.Sets > 0) {
    out << " Symmetry operations :\n";
    for (std::size_t s = 0; s < ms.Sym_Op_Texts.size(); ++s) {
      out << "SYMM " << orvl::Pad_Text(ms.Sym_Op_Texts[s], Op_Text_Length) << "\n";
      for (const std::string& m : ms.MSym_Op_Texts[s]) out << orvl::Pad_Text(m, Op_Text_Length) << "\n";
    }
  }
  out << " \n";
  // Needed only for Mtot. The components are printed along the cell axes, and their plain root of
  // squares is not the length when the axes are oblique: for unit axes 120 degrees apart, (1, 1,
  // 0) has length 1, not 1.414.
  const std::array<float, 9> u = Direction_Matrix(v);
  const std::string rule(84, '-');
  for (const Mag_Atom_Object_Type& a : v.Magnetic_Atoms.Objects) {
    out << "Atom : " << orvl::Pad_Text(a.Label, 10) << orvl::Pad_Text(a.Species, 2) << "\n" << rule << "\n";
    out << "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n";
    for (std::size_t i = 0; i < a.Sites.size(); ++i) {
      const Vec3& s = a.Sites[i];
      out << orvl::Fortran_Write("(3f9.3)", s[0], s[1], s[2]) << "\n";
      // The cells come from the same function as the arrows, so the list follows the current box;
      // hidden atoms are listed as well.
      for (const std::array<int32_t, 3>& n : Site_Translations(v, s)) {
        const std::string cell = orvl::Fortran_Write("(a,i4,a,i4,a,i4,a)", "(", n[0], ",", n[1], ",", n[2], ")");
        out << std::string(30, ' ') << orvl::Pad_Text(cell, Op_Text_Length) << "\n";
        Vec3 total{};
        for (const Fourier_Component_Type& c : a.Components) {
          const Vec3 m = Component_Moment(v, a, c, i, n);
          for (std::size_t k = 0; k < 3; ++k) total[k] += m[k];
          out << std::string(46, ' ') << orvl::Fortran_Write("(2i5,3f9.3)", c.K_Number, c.Set_Number, m[0], m[1], m[2])
              << "\n";
        }
        out << std::string(56, ' ') << std::string(36, '-') << "\n";
        const float modulus = Vector_Length(Direction_Times(u, total));
        out << std::string(56, ' ') << orvl::Fortran_Write("(4f9.3)", total[0], total[1], total[2], modulus) << "\n";
      }
    }
  }
}

}  // namespace vt
