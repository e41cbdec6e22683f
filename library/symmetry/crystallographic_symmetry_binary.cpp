// crystallographic_symmetry_binary.cpp
// The binary form of a space group that the map, size and strain files carry: the
// fields one after the other, little-endian 32-bit integers and single reals, logicals
// as 32-bit words (true all bits set), texts blank-padded to their fixed widths; and
// the copy of a group with real rotations into one with integer rotations.
#include <algorithm>
#include <bit>
#include <cmath>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace {

// Serialises a space group to a binary stream, reads it back, and converts a group with real
// rotation entries to one with integer entries. The form has no tags or lengths beyond its counts,
// so writer and reader must name the same fields in the same order with the same widths; a change
// to one needs the matching change to the other. Counts are bounded before they size or index
// anything, on both sides. Reading reports failure through a flag, the conversion through the
// shared symmetry error state.
constexpr std::size_t Op_Text_Length = 50;
constexpr std::size_t Point_Text_Length = 40;
/// Counts beyond which a stream is taken as damaged rather than allocated from.
constexpr int32_t Max_Binary_Count = 1 << 20;

using byte_stream::Field_Reader;
using byte_stream::Field_Writer;

// Taken before a cast to std::size_t: a count of -1 becomes 0 entries instead of a huge unsigned
// number.
int32_t Count_Of(int32_t n) { return std::max(n, 0); }

}  // namespace

// Group is not altered in its counts: where a count and its vector disagree, the smaller goes out.
// A Num_Lattice of 4 with two vectors held is written as 2, followed by two vectors.
void Write_Bin_SpaceGroup(const Space_Group_Type& group, std::ostream& out) {
  Field_Writer w(out);
  w.Int(group.Number);
  w.Text(group.HM_Symbol, 20);
  w.Text(group.Hall_Symbol, 16);
  w.Text(group.Crystal_System, 12);
  w.Text(group.Laue_Class, 5);
  w.Text(group.Point_Group, 5);
  w.Text(group.Setting_Choice, 5);
  w.Text(group.Setting_Type, 90);
  w.Logical(group.Hexagonal_Axes);
  w.Text(group.Lattice_Letter, 1);
  w.Text(group.Lattice_Symbol, 2);
  // The counts written are those of the vectors written, so that a reader never runs
  // past the end of the form.
  const std::size_t nl = std::min(static_cast<std::size_t>(Count_Of(group.Num_Lattice)), group.Centring_Vectors.size());
  w.Int(static_cast<int32_t>(nl));
  for (std::size_t k = 0; k < nl; ++k) w.Reals(group.Centring_Vectors[k]);
  w.Text(group.Bravais_Text, 51);
  w.Text(group.Centrosymmetry, 80);
  w.Int(group.Centric_Code);
  w.Reals(group.Centre_Coord);
  w.Int(group.Num_Ops);
  // Bounded by both vectors because each pass of the loop reads one entry of Sym_Ops and one of
  // Op_Texts.
  const std::size_t m = std::min({static_cast<std::size_t>(Count_Of(group.Multiplicity)), group.Sym_Ops.size(),
                                  group.Op_Texts.size()});
  w.Int(static_cast<int32_t>(m));
  w.Int(group.Num_Generators);
  for (std::size_t i = 0; i < m; ++i) {
    const Sym_Op_Type& op = group.Sym_Ops[i];
    // Column by column: [0][0], [1][0], [2][0], then [0][1]. The reader nests its loops the same
    // way; swapping one alone would transpose every rotation.
    for (std::size_t col = 0; col < 3; ++col)
      for (std::size_t row = 0; row < 3; ++row) w.Int(op.Rotation[row][col]);
    w.Reals(op.Translation);
    w.Text(group.Op_Texts[i], Op_Text_Length);
  }
  w.Reals(group.Asym_Unit[0]);
  w.Reals(group.Asym_Unit[1]);
  // Positions set to be derived on first read are worked out here, so writing a freshly built
  // group can cost that derivation.
  const Wyckoff_Type& wyckoff = group.Wyckoff.Read();
  const int32_t orbits = std::clamp(wyckoff.Num_Orbits, 0, static_cast<int32_t>(wyckoff.Orbits.size()));
  w.Int(orbits);
  for (int32_t k = 1; k <= orbits; ++k) {
    const Wyck_Pos_Type& pos = wyckoff.Orbits[Slot(k)];
    const int32_t points = std::clamp(pos.Num_Points, 0, static_cast<int32_t>(pos.Points.size()));
    // The point count precedes the representative text, and only that many point texts follow, not
    // the full capacity of the record.
    w.Int(points);
    w.Text(pos.Representative, Point_Text_Length);
    for (int32_t p = 1; p <= points; ++p) w.Text(pos.Points[Slot(p)], Point_Text_Length);
  }
}

// The group is reset first and filled as the stream is read, so when ok comes back false it may
// hold the fields read up to that point. Callers must test ok before using it.
void Read_Bin_SpaceGroup(Space_Group_Type& group, std::istream& in, bool& ok) {
  group = Space_Group_Type{};
  ok = true;
  // Any bit set in a logical word reads as true.
  Field_Reader r(in, byte_stream::Logical_Rule::Non_Zero);
  r.Int(group.Number);
  r.Text(group.HM_Symbol, 20);
  r.Text(group.Hall_Symbol, 16);
  r.Text(group.Crystal_System, 12);
  r.Text(group.Laue_Class, 5);
  r.Text(group.Point_Group, 5);
  r.Text(group.Setting_Choice, 5);
  r.Text(group.Setting_Type, 90);
  r.Logical(group.Hexagonal_Axes);
  r.Text(group.Lattice_Letter, 1);
  r.Text(group.Lattice_Symbol, 2);
  r.Int(group.Num_Lattice);
  // Tested before the assign below, so a damaged count cannot trigger a huge allocation; the limit
  // is 1048576 entries.
  if (!r.Good() || group.Num_Lattice > Max_Binary_Count) {
    ok = false;
    return;
  }
  group.Centring_Vectors.assign(static_cast<std::size_t>(Count_Of(group.Num_Lattice)), Real_Vector_3{0, 0, 0});
  for (auto& v : group.Centring_Vectors) r.Reals(v);
  r.Text(group.Bravais_Text, 51);
  r.Text(group.Centrosymmetry, 80);
  r.Int(group.Centric_Code);
  r.Reals(group.Centre_Coord);
  r.Int(group.Num_Ops);
  r.Int(group.Multiplicity);
  r.Int(group.Num_Generators);
  if (!r.Good() || group.Multiplicity > Max_Binary_Count) {
    ok = false;
    return;
  }
  const auto m = static_cast<std::size_t>(Count_Of(group.Multiplicity));
  group.Sym_Ops.assign(m, Sym_Op_Type{});
  group.Op_Texts.assign(m, std::string());
  for (std::size_t i = 0; i < m; ++i) {
    Sym_Op_Type& op = group.Sym_Ops[i];
    for (std::size_t col = 0; col < 3; ++col)
      for (std::size_t row = 0; row < 3; ++row) r.Int(op.Rotation[row][col]);
    r.Reals(op.Translation);
    r.Text(group.Op_Texts[i], Op_Text_Length);
    // Checked per operator, so a stream that ends early stops at the first incomplete one rather
    // than running through up to a million.
    if (!r.Good()) {
      ok = false;
      return;
    }
  }
  r.Reals(group.Asym_Unit[0]);
  r.Reals(group.Asym_Unit[1]);
  if (!r.Good()) {
    ok = false;
    return;
  }
  int32_t orbits = 0;
  r.Int(orbits);
  // More positions, or more points, than the record holds: a damaged stream.
  if (!r.Good() || orbits > static_cast<int32_t>(std::tuple_size_v<decltype(Wyckoff_Type::Orbits)>)) {
    ok = false;
    return;
  }
  // Taken only once the orbit count is known to fit the fixed array that the loop indexes.
  Wyckoff_Type& wyckoff = group.Wyckoff.Write();
  wyckoff.Num_Orbits = Count_Of(orbits);
  for (int32_t k = 1; k <= wyckoff.Num_Orbits; ++k) {
    Wyck_Pos_Type& pos = wyckoff.Orbits[Slot(k)];
    r.Int(pos.Num_Points);
    r.Text(pos.Representative, Point_Text_Length);
    // Marking the reader as failed skips the point loop and leads to the common failure return
    // below, before an index can pass the end of Points.
    if (pos.Num_Points > static_cast<int32_t>(pos.Points.size())) r.Fail();
    for (int32_t p = 1; p <= pos.Num_Points && r.Good(); ++p) r.Text(pos.Points[Slot(p)], Point_Text_Length);
    if (!r.Good()) {
      ok = false;
      return;
    }
  }
}

// There is no return value: callers learn of a refusal from the symmetry error, which is cleared
// on entry. Every entry is checked before any field is copied, so a refused group leaves Spg at
// its defaults.
void Copy_SpgN_To_Spg(const NonConv_Space_Group_Type& SpgN, Space_Group_Type& Spg) {
  Spg = Space_Group_Type{};
  Clear_Symmetry_Error();
  const std::size_t m = std::min(static_cast<std::size_t>(Count_Of(SpgN.Multiplicity)), SpgN.Sym_Ops.size());
  for (std::size_t i = 0; i < m; ++i)
    for (const auto& row : SpgN.Sym_Ops[i].Rotation)
      for (float r : row) {
        // Works in hundredths: an entry of size 0.5 gives 50 and is refused, while 0.004 gives 0.4
        // and 0.997 gives 99.7, which pass and later round to 0 and 1.
        const float v = 100.0f * std::fabs(r);
        if (v > 0.5f && v < 99.5f) {
          Set_Symmetry_Error("No copy was possible for SpgN to Spg");
          return;
        }
      }
  Spg.Number = SpgN.Number;
  Spg.HM_Symbol = SpgN.HM_Symbol;
  Spg.Hall_Symbol = SpgN.Hall_Symbol;
  Spg.Generalized_Hall_Symbol = SpgN.Generalized_Hall_Symbol;
  Spg.Crystal_System = SpgN.Crystal_System;
  Spg.Laue_Class = SpgN.Laue_Class;
  Spg.Point_Group = SpgN.Point_Group;
  Spg.Setting_Choice = SpgN.Setting_Choice;
  Spg.Setting_Type = SpgN.Setting_Type;
  Spg.Lattice_Letter = SpgN.Lattice_Letter;
  Spg.Lattice_Symbol = SpgN.Lattice_Symbol;
  Spg.Num_Lattice = SpgN.Num_Lattice;
  Spg.Centring_Vectors = SpgN.Centring_Vectors;
  Spg.Bravais_Text = SpgN.Bravais_Text;
  Spg.Centrosymmetry = SpgN.Centrosymmetry;
  Spg.Centric_Code = SpgN.Centric_Code;
  Spg.Centre_Coord = SpgN.Centre_Coord;
  Spg.Num_Ops = SpgN.Num_Ops;
  Spg.Multiplicity = SpgN.Multiplicity;
  Spg.Num_Generators = SpgN.Num_Generators;
  Spg.Op_Texts = SpgN.Op_Texts;
  // Sized by the operators actually present, the same m that the check covered, so each rotation
  // rounded below has been checked.
  Spg.Sym_Ops.resize(m);
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) Spg.Sym_Ops[i].Rotation[r][c] = Nint(SpgN.Sym_Ops[i].Rotation[r][c]);
    Spg.Sym_Ops[i].Translation = SpgN.Sym_Ops[i].Translation;
  }
}

}  // namespace orvl
