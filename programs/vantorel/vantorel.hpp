// programs/vantorel/vantorel.hpp
// The structure viewer vantorel: its one structure model (crystal frame, view, glyphs,
// atom objects, bond rules), the display lists that draw it, the reader of structure-viewer
// (.vtl) and QKD files, the scene and the main program with its event loop.
//
// The whole model is one Viewer_Type, made by the main program and passed by reference.
// Routines that compile OpenGL display lists do so only once an OpenGL view is current
// (Gl_On); before that they keep the model and the first frame compiles what is missing.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/opengl.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/vantorel/element_colours.hpp"
#include "programs/vantorel/view_math.hpp"

namespace vt {

// ---- Crystal frame: cell, box, space group ----

struct View_Cell_Type {
  float a = 0, b = 0, c = 0;
  float alpha = 0, beta = 0, gamma = 0;
  float Volume = 0;
  std::array<float, 9> M{};  ///< column-major: Cartesian = M x fractional
  std::array<float, 9> U{};  ///< column-major: unit vectors along a, b, c
  Rgba Colour{0.5f, 0.5f, 0.5f, 1.0f};
  float Line_Width = 1.45f;
  bool Hidden = false;
  bool Multiple = false;
  GLuint Cell_List = 0;
};

struct View_Axes_Type {
  Vec3 Position{-0.3f, -0.3f, -0.3f};  ///< fractional
  float Arrow_Length = 2.0f;           ///< Angstrom
  bool Hidden = false;
  GLuint Axes_List = 0;
};

/// xmin, xmax, ymin, ymax, zmin, zmax in fractions of the cell.
using Box_Type = std::array<float, 6>;

struct Crystal_Frame_Type {
  std::optional<View_Cell_Type> View_Cell;
  std::optional<View_Axes_Type> View_Axes;
  std::optional<Box_Type> Box_Limits;
  Vec3 Box_Centre{};
  double Scene_Size = 0.0;
  std::unique_ptr<orvl::Space_Group_Type> View_Space_Group;
  bool Group_Changed = false;
  bool Box_Changed = false;
  bool Cell_Changed = false;
};

// ---- Glyphs ----

struct Glyph_Settings_Type {
  float Arrow_Displacement = -0.5f;
  double Arrow_Shaft_Length = 0.7;
  double Sphere_Radius = 0.3;
  double Cylinder_Radius = 0.05;
  double Arrow_Head_Radius = 0.27;
  double Arrow_Shaft_Radius = 0.07;
  int32_t Sphere_Subdivisions = 20;
  int32_t Cylinder_Slices = 20, Cylinder_Stacks = 1;
  int32_t Arrow_Slices = 20, Arrow_Stacks = 1;
  int32_t Saved_Sphere = 20, Saved_Cylinder_Slices = 20, Saved_Cylinder_Stacks = 1;
  int32_t Saved_Arrow_Slices = 20, Saved_Arrow_Stacks = 1;
  GLuint Axis_Arrow = 0, Bond_Cylinder = 0, Moment_Arrow = 0, Atom_Sphere = 0;
};

// ---- Atom objects ----

struct Atom_Object_Type {
  std::string Label;       ///< 10 characters, blank-padded
  std::string Species;     ///< 2 characters, case as written
  float Radius = 1.0f;
  float Spare = 0.5f;
  Rgba Colour{};
  Vec3 Position{};
  int32_t Multiplicity = 0;
  bool Colour_From_Species = false;
  std::vector<Vec3> Positions;  ///< the orbit in the cell
  bool Hidden = false;
  GLuint List = 0;
};

struct Atom_List_Type {
  std::vector<Atom_Object_Type> Objects;  ///< in order of addition
  GLuint Master = 0;
};

// ---- Bond rules ----

struct Bond_Group_Type {
  Rgba First_Colour{};
  Rgba Second_Colour{};
  /// x1 y1 z1 x2 y2 z2, fractional: the first end in the reference cell, the second
  /// translated by the cell that gave the bond.
  std::vector<std::array<float, 6>> Segments;
};

struct Bond_Rule_Type {
  std::string First_Name;   ///< 10 characters
  std::string Second_Name;  ///< 10 characters
  float Min_Distance = 0.0f;
  float Max_Distance = 0.0f;
  bool By_Species = false;  ///< CONN (species) rather than BOND (labels)
  bool Colour_Given = false;
  Rgba Colour{1.0f, 1.0f, 1.0f, 1.0f};  ///< the rule's own colour, when given
  float Radius = 1.0f;
  std::vector<Bond_Group_Type> Groups;
  bool Hidden = false;
  GLuint List = 0;
};

struct Bond_Rules_Type {
  std::vector<Bond_Rule_Type> Rules;  ///< in order of addition
  GLuint Master = 0;
};

// ---- Convex hull (hull.cpp) ----

struct Hull_Face;
struct Hull_Edge;

struct Hull_Vertex {
  Vec3 Position{};
  int32_t Index = 0;  ///< 1-based place of the point in the input
  bool On_Hull = false;
  bool Processed = false;
  Hull_Edge* Cone_Edge = nullptr;
};

struct Hull_Edge {
  std::array<Hull_Face*, 2> Faces{};
  std::array<Hull_Vertex*, 2> Ends{};
  Hull_Face* New_Face = nullptr;
  bool Removed = false;
};

/// Corners in the order that makes (corner2 - corner1) x (corner3 - corner2) point outwards.
struct Hull_Face {
  std::array<Hull_Edge*, 3> Edges{};
  std::array<Hull_Vertex*, 3> Corners{};
  bool Visible = false;
};

/// The hull of the last call: vertices, edges and faces in the order they were made (the
/// records live in the lists, so pointers between them stay valid), and its error state.
struct Hull_Type {
  std::list<Hull_Vertex> Vertices;
  std::list<Hull_Edge> Edges;
  std::list<Hull_Face> Faces;
  bool Error = false;
  std::string Error_Text = "No error in chull3D";
};

/// Builds the convex hull of the points (Cartesian, Angstrom) into `hull` by adding them one
/// by one to a double-sided seed triangle; the lists of an earlier call are discarded.
void Build_Hull(Hull_Type& hull, const std::vector<Vec3>& points);
/// Builds the hull and draws it into the open display list: lit triangles of `colour`, and,
/// with `show_edges`, the edges between faces that are not coplanar as lines.
void chull3D(Hull_Type& hull, const std::vector<Vec3>& points, const Rgba& colour, bool show_edges,
             const Vec3& edge_colour, float edge_width);
/// The outward normal (c2 - c1) x (c3 - c2) of a face, not normalised.
Vec3 Hull_Face_Normal(const Hull_Face& f);
/// The edges that outline the polyhedron: both faces present and their normals apart.
std::vector<const Hull_Edge*> Hull_Outline_Edges(const Hull_Type& hull);

// ---- Coordination polyhedra (polyhedra.cpp) ----

/// The polyhedra around every position of one centre atom object.
struct Polyhedron_Type {
  Rgba Colour{};
  Vec3 Edge_Colour{};
  float Edge_Width = 1.0f;
  int32_t Corner_Count = 0;     ///< fixed by the first position of the centre
  std::vector<Vec3> Centres;    ///< the positions of the centre in the cell, fractional
  /// Per position its corners, fractional, at most Corner_Count: only what that position found.
  std::vector<std::vector<Vec3>> Corners;
  /// Per position the same corners in Angstrom, with the cell in force when the set was added.
  std::vector<std::vector<Vec3>> Cartesian_Corners;
  std::vector<GLuint> Lists;    ///< per position: its polyhedron at cell translation 0
  bool Show_Edges = true;
};

struct Poly_Set_Type {
  std::string Label;  ///< 10 characters
  std::vector<Polyhedron_Type> Polyhedra;
  bool Hidden = false;
  GLuint List = 0;
};

struct Poly_Sets_Type {
  std::vector<Poly_Set_Type> Sets;  ///< in order of addition
  GLuint Master = 0;
};

/// Corners sought around one centre position, at most.
inline constexpr std::size_t Max_Polyhedron_Corners = 1000;

// ---- Magnetic structure (magnetic.cpp) ----

/// The magnetic symmetry of the structure read: lattice symbol, propagation vectors, and the
/// symmetry operators each with its magnetic operators. Each part is present on its own:
/// the vectors when there is at least one, the operators when there is at least one symmetry
/// operator (and, for the magnetic ones, at least one set).
struct Magnetic_Symmetry_Type {
  bool Lattice_Set = false;
  char Lattice = ' ';
  std::vector<Vec3> K_Vectors;               ///< along the reciprocal axes
  std::vector<std::string> Sym_Op_Texts;     ///< 80 characters each
  /// Per symmetry operator its Sets texts of 80 characters: set j of operator i.
  std::vector<std::vector<std::string>> MSym_Op_Texts;
  int32_t Sets = 0;                          ///< magnetic operators per symmetry operator
};

/// x, y, z of a complex vector along the cell axes.
using Complex_Vec3 = std::array<std::complex<float>, 3>;

/// One Fourier component of a magnetic atom's moment.
struct Fourier_Component_Type {
  int32_t K_Number = 0;    ///< from 1: the propagation vector
  int32_t Set_Number = 0;  ///< from 1: which magnetic operator of every symmetry operator
  Complex_Vec3 S{};
  float Phase = 0.0f;      ///< cycles, corrected for the shift of the position into the cell
  std::vector<Complex_Vec3> Site_Components;  ///< S carried to every site
  Rgba Colour{};
};

/// One magnetic atom: all its sites in the cell and the Fourier components of its moment.
struct Mag_Atom_Object_Type {
  std::string Label;    ///< 10 characters
  std::string Species;  ///< 2 characters
  Vec3 Position{};      ///< brought into [0,1)
  /// Site (L - 1) * nsym + s: lattice translation L, symmetry operator s (both from 1).
  std::vector<Vec3> Sites;
  std::vector<Fourier_Component_Type> Components;
  bool Hidden = false;
  bool Group = false;
  bool Envelope = false;
  Rgba Envelope_Colour{0.4f, 0.4f, 0.0f, 0.5f};
  bool Edge = false;
  Rgba Edge_Colour{0.0f, 0.4f, 0.0f, 1.0f};
  float Edge_Width = 1.0f;
  float Scale = 1.0f;
  GLuint List_Base = 0;        ///< 0 until the lists are first compiled
  GLsizei Lists_Reserved = 0;  ///< names reserved from List_Base
};

struct Magnetic_Atom_List_Type {
  std::vector<Mag_Atom_Object_Type> Objects;  ///< in order of addition
  GLuint Master = 0;
};

/// A Fourier component as a file gives it.
struct Fourier_Component_Input_Type {
  int32_t K_Number = 1, Set_Number = 1;
  Vec3 Real{}, Imaginary{};
  float Phase = 0.0f;
  Rgba Colour{};
};

/// The optional envelope settings of a magnetic atom.
struct Envelope_Input_Type {
  std::optional<bool> Envelope;
  std::optional<Rgba> Envelope_Colour;
  std::optional<bool> Edge;
  std::optional<Rgba> Edge_Colour;
  std::optional<float> Edge_Width;
};

// ---- The view ----

struct View_State_Type {
  Quaternion View_Quaternion{1.0f, 0.0f, 0.0f, 0.0f};
  std::array<float, 16> Rotation_Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float Zoom_Factor = 1.0f;
  std::array<int32_t, 2> Pan_Offset{0, 0};
  int32_t Width = 0, Height = 0;  ///< of the drawing field, pixels
  Rgba Background_Colour{0.9f, 0.9f, 0.9f, 1.0f};
  Rgba Specular_Colour{1.0f, 1.0f, 1.0f, 1.0f};
  int32_t Shininess = 80;
  Rgba Ambient_Colour{0.05f, 0.05f, 0.05f, 1.0f};
  Rgba Lamp_Colour{0.9f, 0.9f, 0.9f, 1.0f};
  std::array<float, 4> Lamp_Position{0.0f, 0.0f, 50.0f, 0.0f};
};

/// Bounds of Zoom_Factor: a long zoom drag stops there instead of running to 0 or infinity.
inline constexpr float Zoom_Min = 1e-3f;
inline constexpr float Zoom_Max = 1e3f;

// ---- The whole model ----

struct Viewer_Type {
  Crystal_Frame_Type Frame;
  View_State_Type View;
  Glyph_Settings_Type Glyphs;
  Atom_List_Type Atoms;
  Bond_Rules_Type Bonds;
  Poly_Sets_Type Polyhedra;
  Magnetic_Symmetry_Type Magnetic_Symmetry;
  Magnetic_Atom_List_Type Magnetic_Atoms;
  Hull_Type Hull;  ///< working lists of the last hull built
  bool Molecule_Mode = false;
  float Largest_Conn_Distance = 1.9f;
  /// The reader's current colour: a COLOR stays in force for later lines and readings.
  Rgba Reader_Colour{0.5f, 0.5f, 0.5f, 1.0f};
  bool Gl_On = false;           ///< an OpenGL view is current: display lists can be compiled
  bool Axes_Font_Made = false;  ///< the 3-D font of the axis letters exists
  /// What the last reading could not use: features missing from this build and lines beyond
  /// the reader's capacities, each naming file and line.
  std::vector<std::string> Reader_Messages;
  /// Why the last reading refuses its file (a missing or empty file, bytes that are no text,
  /// a keyword line whose numbers cannot be read, a cut file), naming file and line; empty
  /// when the file was taken.
  std::string Reader_Error;
};

// ---- Crystal frame (frame.cpp) ----

void Set_Cell(Viewer_Type& v, const std::array<float, 3>& lengths, const std::array<float, 3>& angles);
/// No cell (nor axes) any more, as before the first Set_Cell.
void Drop_Cell(Viewer_Type& v);
void Set_Box_Limits(Viewer_Type& v, float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);
void Set_Default_Box(Viewer_Type& v);
Vec3 Frac_To_Cart(const Crystal_Frame_Type& f, const Vec3& p);
void Frac_To_Cart_List(const Crystal_Frame_Type& f, int32_t count, const std::vector<Vec3>& fractional,
                       std::vector<Vec3>& cartesian);
bool Inside_Box(Viewer_Type& v, const Vec3& p);
/// The whole cells from trunc(lo) + first to trunc(hi) + last that the drawing loops visit,
/// kept within Max_Cell_Translation of the origin: a box of absurd or non-finite limits
/// cannot make them endless.
struct Cell_Range_Type {
  int32_t First = 0, Last = -1;
};
inline constexpr int32_t Max_Cell_Translation = 20;
Cell_Range_Type Cell_Range(float lo, float hi, int32_t first, int32_t last);
/// Builds the group from a symbol, or from the generators ("GEN") or all the operators
/// (`fixed`: "FIX") that a file gave, as read.
void Set_Group_From_Symbol(Viewer_Type& v, const std::string& symbol,
                           const std::vector<orvl::Sym_Op_Type>* operators = nullptr, bool fixed = false);
void Set_Group_P1(Viewer_Type& v);
/// Compiles the cell edges and the axes (when a cell exists and OpenGL is on).
void Make_Cell_Lists(Viewer_Type& v);

// ---- Glyphs (glyphs.cpp) ----

void Make_Axis_Arrow_List(Viewer_Type& v);
void Make_Bond_Cylinder_List(Viewer_Type& v);
void Make_Moment_Arrow_List(Viewer_Type& v);
void Make_Atom_Sphere_List(Viewer_Type& v);
void Set_Glyph_Quality_Full(Viewer_Type& v);
void Set_Glyph_Quality_Fast(Viewer_Type& v);
void Set_Glyph_Subdivisions(Viewer_Type& v, int32_t n);
void Set_Arrow_Shaft_Radius(Viewer_Type& v, int32_t n);
void Set_Arrow_Head_Radius(Viewer_Type& v, int32_t n);
void Set_Arrow_Head_Length(Viewer_Type& v, int32_t n);

// ---- Atom objects (atoms.cpp) ----

void Fill_Atom_Object(const std::string& label, const std::string& species, const Vec3& position, float spare,
                      float radius, const Rgba& colour, const orvl::Space_Group_Type& group, bool molecule_mode,
                      Atom_Object_Type& atom);
void Compute_Atom_Orbit(Atom_Object_Type& atom, const orvl::Space_Group_Type& group, bool molecule_mode);
void Add_Atom(Viewer_Type& v, const std::string& label, const std::string& species, const Vec3& position,
              float spare, float radius, bool hidden, const std::optional<Rgba>& colour);
void Delete_Atom(Viewer_Type& v, int32_t n);
void Delete_All_Atoms(Viewer_Type& v);
void Set_Atoms_Hidden(Viewer_Type& v, bool hidden);
void Set_Hydrogens_Hidden(Viewer_Type& v, bool hidden);
void Make_Atoms_Master_List(Viewer_Type& v);
void Make_Atom_List(Viewer_Type& v, Atom_Object_Type& atom);
void Rebuild_Atom_Lists(Viewer_Type& v);
void Draw_Atoms(Viewer_Type& v);
/// Copies of the objects with this label (10 characters, blank-padded comparison).
bool Atoms_Of_Label(const Viewer_Type& v, const std::string& label, std::vector<Atom_Object_Type>& copies);
bool Atoms_Of_Species(const Viewer_Type& v, const std::string& species, std::vector<Atom_Object_Type>& copies);
/// "species label" per object (13 characters), then "-New atom-".
std::vector<std::string> Atom_Names(const Viewer_Type& v);

struct Atom_Fields_Type {
  std::string Label = "???";
  std::string Species = "??";
  Vec3 Position{};
  float Spare = 0.0f;
  float Radius = 1.0f;
  bool Hidden = false;
  Rgba Colour{};
  int32_t Multiplicity = 0;
  bool Colour_From_Species = true;
};
/// The fields of object n (from 1); the new-atom values when there is none.
Atom_Fields_Type Get_Atom(const Viewer_Type& v, int32_t n);

struct Atom_Changes_Type {
  std::optional<std::string> Label, Species;
  std::optional<Vec3> Position;
  std::optional<float> Spare, Radius;
  std::optional<bool> Hidden;
  std::optional<Rgba> Colour;
  bool Species_Colour = false;
};
void Set_Atom(Viewer_Type& v, int32_t n, const Atom_Changes_Type& changes);

// ---- Bonds (bonds.cpp) ----

/// Every bond between positions of the first and of the second atoms within [dmin, dmax]
/// (Angstrom), in the reference cell and its 26 neighbours; one group per pair of objects
/// that has a bond, in the order of the pairs.
void Search_Bonds(const Crystal_Frame_Type& frame, const std::vector<Atom_Object_Type>& first,
                  const std::vector<Atom_Object_Type>& second, float dmin, float dmax,
                  std::vector<Bond_Group_Type>& groups, bool by_species, const std::optional<Rgba>& colour);
void Add_Bond_Rule(Viewer_Type& v, const std::string& first, const std::string& second, float dmin, float dmax,
                   float radius, bool hidden, const std::optional<Rgba>& colour);
void Add_Conn_Rule(Viewer_Type& v, const std::string& first, const std::string& second, float dmin, float dmax,
                   float radius, bool hidden, const std::optional<Rgba>& colour);
void Delete_Bond_Rule(Viewer_Type& v, int32_t n);
void Delete_All_Bond_Rules(Viewer_Type& v);
void Set_Bonds_Hidden(Viewer_Type& v, bool hidden);
void Draw_Bonds(Viewer_Type& v);
void Make_Bond_Rule_List(Viewer_Type& v, Bond_Rule_Type& rule);
void Make_Bonds_Master_List(Viewer_Type& v);
std::vector<std::string> Bond_Rule_Names(const Viewer_Type& v);

struct Bond_Rule_Fields_Type {
  std::string First_Name = "???", Second_Name = "???";
  float Min_Distance = 0.0f, Max_Distance = 2.0f, Radius = 1.0f;
  bool By_Species = true, Colour_Given = true, Hidden = false;
  Rgba Colour{1.0f, 1.0f, 1.0f, 1.0f};
};
Bond_Rule_Fields_Type Get_Bond_Rule(const Viewer_Type& v, int32_t n);
/// The groups of the rules that start at `name` and end elsewhere, below the largest CONN distance.
bool Bond_Groups_Of_Name(const Viewer_Type& v, const std::string& name, std::vector<Bond_Group_Type>& groups);

// ---- Coordination polyhedra (polyhedra.cpp) ----

/// The polyhedra around every atom object of `label`, whose corners are the far ends of the
/// bonds already found that start at a centre position. False when the label has no atom
/// object or neither it nor its species has bond groups, or when the last position found no
/// corner. A position with more than Max_Polyhedron_Corners corners makes the whole result
/// refused: `refusal` then says so and nothing is returned.
bool Build_Polyhedra(Viewer_Type& v, const std::string& label, const std::optional<Rgba>& colour, bool show_edges,
                     const Vec3& edge_colour, float edge_width, std::vector<Polyhedron_Type>& polyhedra,
                     std::string& refusal);
/// Appends a set when polyhedra are found; the text of a refusal, empty otherwise.
std::string Add_Poly_Set(Viewer_Type& v, const std::string& label, bool hidden, const std::optional<Rgba>& colour,
                         std::optional<bool> show_edges = std::nullopt,
                         const std::optional<Vec3>& edge_colour = std::nullopt,
                         std::optional<float> edge_width = std::nullopt);
void Delete_All_Poly_Sets(Viewer_Type& v);
void Set_Poly_Sets_Hidden(Viewer_Type& v, bool hidden);
/// True when some polyhedron set is shown.
bool Any_Poly_Set_Shown(const Viewer_Type& v);
void Make_Poly_Set_List(Viewer_Type& v, Poly_Set_Type& set);
void Make_Poly_Master_List(Viewer_Type& v);
void Draw_Polyhedra(Viewer_Type& v);

// ---- Magnetic symmetry store and magnetic atoms (magnetic.cpp) ----

/// Replaces the whole store; texts are cut or padded to 80 characters, `sets` below 0 counts as 0.
void Set_Magnetic_Symmetry(Viewer_Type& v, const std::string& lattice, const std::vector<Vec3>& k_vectors,
                           const std::vector<std::string>& sym_ops,
                           const std::vector<std::vector<std::string>>& msym_ops, int32_t sets);
void Clear_Magnetic_Symmetry(Viewer_Type& v);
void Add_Propagation_Vector(Viewer_Type& v, const Vec3& k);
/// Removes vector k (from 1). A number with no vector changes nothing and returns the text
/// that says so; empty on success.
std::string Delete_Propagation_Vector(Viewer_Type& v, int32_t k);
/// Replaces vector k (from 1) when it exists; otherwise nothing.
void Set_Propagation_Vector(Viewer_Type& v, int32_t k, const Vec3& vector);

/// Builds a magnetic atom from its data and the stored magnetic symmetry and appends it.
/// A component whose propagation-vector or operator-set number lies outside the store's
/// counts adds nothing: the text that says so is returned (empty on success).
std::string Add_Magnetic_Atom(Viewer_Type& v, const std::string& label, const std::string& species,
                              const Vec3& position, const std::vector<Fourier_Component_Input_Type>& components,
                              float scale, bool hidden, bool group, const Envelope_Input_Type& envelope = {});
void Delete_Magnetic_Atom(Viewer_Type& v, int32_t n);
void Delete_All_Magnetic_Atoms(Viewer_Type& v);
void Set_Magnetic_Atoms_Hidden(Viewer_Type& v, bool hidden);
/// True when some magnetic atom is shown.
bool Any_Magnetic_Atom_Shown(const Viewer_Type& v);
void Make_Moments_Master_List(Viewer_Type& v);
void Rebuild_Magnetic_Atom_Lists(Viewer_Type& v);
void Make_Magnetic_Atom_Lists(Viewer_Type& v, Mag_Atom_Object_Type& atom);
void Draw_Moments(Viewer_Type& v);

/// Columns: Cartesian unit vectors along a, b, c; the identity without a cell.
std::array<float, 9> Direction_Matrix(const Viewer_Type& v);
/// U times m: a vector along the cell axes in Cartesian form.
Vec3 Direction_Times(const std::array<float, 9>& u, const Vec3& m);
/// The moment that component c of the atom gives at site i (from 0) in cell n, along the
/// cell axes, without the atom's scale; zero for a component whose vector no longer exists.
Vec3 Component_Moment(const Viewer_Type& v, const Mag_Atom_Object_Type& atom, const Fourier_Component_Type& c,
                      std::size_t site, const std::array<int32_t, 3>& n);
/// Point t (0..1) of the envelope of site i (from 0): Cartesian, scaled.
Vec3 Envelope_Point(const Viewer_Type& v, const Mag_Atom_Object_Type& atom, std::size_t site, float t);
/// Every cell translation n, na outermost, for which site + n lies in the box, as the
/// drawing and the list visit them.
std::vector<std::array<int32_t, 3>> Site_Translations(Viewer_Type& v, const Vec3& site);
/// The text list of the magnetic structure and of every moment in the box.
void Write_Moment_List(Viewer_Type& v, std::ostream& out);

// ---- Reader (viewer_file.cpp) ----

/// Blanks the parenthesised parts of a text: "5.4309(2)" reads as 5.4309.
std::string Blank_Parenthesised(std::string text);
/// Reads a structure-viewer or QKD file into the model. With `view` the orientation is reset
/// and set by the file's view keywords; with `continuous` opening is retried (the file may
/// be being rewritten). A file that cannot be opened changes nothing but the start values.
void Read_Viewer_File(Viewer_Type& v, const std::string& name, Quaternion* view = nullptr, bool continuous = false);
/// The same on the lines of a text already read (`name` names it in messages).
void Read_Viewer_Text(Viewer_Type& v, const std::string& name, const std::string& text, Quaternion* view = nullptr);

// ---- Writer (viewer_file_writer.cpp) ----

struct Write_Result_Type {
  bool Error = false;
  std::string Error_Text;  ///< at most 80 characters
};
/// Writes the model as a structure-viewer file that reads back to the same structure. The
/// file is written beside its final name and put in its place only once complete, so a
/// failed save leaves the earlier file as it was. `being_edited`: the program has the file
/// open in its editor, and nothing is written.
Write_Result_Type Write_Viewer_File(const Viewer_Type& v, const std::string& name, const Quaternion& view,
                                    bool being_edited = false);
/// The text Write_Viewer_File writes for the model seen in orientation `view`.
std::string Viewer_File_Text(const Viewer_Type& v, const Quaternion& view);
void Write_Atom_Lines(const Viewer_Type& v, std::ostream& out);
void Write_Bond_Lines(const Viewer_Type& v, std::ostream& out);
void Write_Magnetic_Block(const Viewer_Type& v, std::ostream& out);
void Write_Poly_Lines(const Viewer_Type& v, std::ostream& out);

// ---- Scene (scene.cpp) ----

void Init_GL_Scene(Viewer_Type& v);
void Draw_Scene(Viewer_Type& v);
/// Half the width of the scene that a frame shows at zoom 1: the box's largest extent, or
/// the distance of its farthest corner from its centre when that is more (an oblique
/// cell), so that the box shows whole however it is turned.
double Scene_Half_Width(const Crystal_Frame_Type& f);
void Pan_View(Viewer_Type& v, int32_t previous_x, int32_t previous_y, int32_t x, int32_t y);
void Reset_View_Matrices(Viewer_Type& v);
void Draw_Cell(Viewer_Type& v);
void Draw_Axes(Viewer_Type& v);
/// Zoom_Factor times `factor`, kept within Zoom_Min..Zoom_Max.
void Zoom_View(Viewer_Type& v, float factor);

}  // namespace vt
