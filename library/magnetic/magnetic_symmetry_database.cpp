// magnetic_symmetry_database.cpp
// Magnetic space groups taken from the magnetic-group data base by number or symbol,
// with the fields the data base does not hold derived from the entry: point group,
// parent group, crystal system, lattice, operators with their centring copies,
// time-inversion signs, anti-translations and centrosymmetry.
#include <algorithm>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace magnetic_detail;

namespace {

/// True while the data base tables hold a data base read by this module and kept loaded
/// at the caller's request.
thread_local bool Database_Kept = false;

/// Loads the data base unless a kept copy is still in place; false after a read failure.
bool Load_Database() {
  // The flag alone is not enough: the tables may have been freed elsewhere since, so their
  // allocation is tested too. The flag is cleared before a new read, so a failed read cannot leave
  // it set.
  if (Database_Kept && Magnetic_Data_Allocated) return true;
  Database_Kept = false;
  Alloc_Magnetic_Database();
  Read_Magnetic_Database();
  if (Magnetic_Data_Error()) {
    Set_Magnetic_Symmetry_Error(Magnetic_Data_Error_Text());
    return false;
  }
  return true;
}

void Release_Database(bool keep) {
  // Tables are kept only after a read without error; otherwise they are freed and the next call
  // reads them again.
  if (keep && Magnetic_Data_Allocated && !Magnetic_Data_Error()) {
    Database_Kept = true;
    return;
  }
  Database_Kept = false;
  Free_Magnetic_Database();
}

/// Step 3: the number of the group, 0 after a failure.
int32_t Group_Number(std::string_view identifier) {
  int32_t n = 0;
  // A text that reads as an integer is taken as a serial number and is not tried as a symbol, even
  // when it is out of range.
  if (List_Read(identifier, n) == Iostat_OK) {
    if (n < 1 || n > Magnetic_Group_Count) {
      Set_Magnetic_Symmetry_Error(" => The number of the Shubnikov group: " + Fortran_Write("(i4)", n) +
                                  " is illegal!");
      return 0;
    }
    return n;
  }
  const std::string id = Trim_Text(identifier);
  // BNS and OG symbols are compared together, exactly and with regard to case. If a text fits
  // several entries, the lowest number wins.
  for (int32_t g = 1; g <= Magnetic_Group_Count; ++g) {
    if (id == Trim_Text(BNS_Symbol[Slot(g)]) || id == Trim_Text(OG_Symbol[Slot(g)])) return g;
  }
  Set_Magnetic_Symmetry_Error(" => The BNS symbol: " + id + " is illegal! ");
  return 0;
}

// The lattice part is dropped, glide letters become "m" and screw subscripts vanish. For kind 3,
// "P2_1'/c'" becomes "2'/m'"; for kind 4, whose lattice part has three characters, "P_a2_1/c"
// becomes "2/m1'".
std::string Point_Group_From_Symbol(const std::string& bns, int32_t kind) {
  if (kind < 1 || kind > 4) return {};
  const std::size_t skip = kind == 4 ? 3 : 1;
  std::string s = bns.size() > skip ? bns.substr(skip) : std::string();
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == 'a' || c == 'b' || c == 'c' || c == 'd' || c == 'e' || c == 'g' || c == 'n') {
      s[i] = 'm';
    } else if (c == '_') {
      s[i] = ' ';
      // The character after the underscore is blanked as well, and the extra step of i passes over
      // it.
      if (i + 1 < s.size()) s[i + 1] = ' ';
      ++i;
    }
  }
  // An anti-translation loses its translation in the point group and leaves the time inversion
  // itself, written 1'.
  if (kind == 4) s += "1'";
  return Trim_Text(Remove_Blanks(s));
}

/// The integer before the first "." of a number text.
int32_t Leading_Integer(const std::string& text) {
  int32_t n = 0;
  // Without a dot, find returns npos and the whole text is read. An unreadable text gives 0.
  const std::string head = text.substr(0, text.find('.'));
  if (List_Read(head, n) != Iostat_OK) n = 0;
  return n;
}

std::string Unprimed(std::string s) {
  std::replace(s.begin(), s.end(), '\'', ' ');
  return Trim_Text(Remove_Blanks(s));
}

// Text from the caller is read as symbol, optional number, transformation. "Pnma 62 a,b,c;0,0,0"
// fills all three. In "Pnma a,b,c;0,0,0" the second word is no integer, so the number becomes 0
// and that word is kept as the transformation.
void Set_Parent(Magnetic_Space_Group_Type& g, std::optional<std::string_view> parent_info) {
  if (parent_info.has_value()) {
    std::string rest = Trim_Text(Adjust_Left(*parent_info));
    std::string word;
    int32_t remaining = 0;
    Cut_First_Word(rest, remaining, word);
    g.Parent_Symbol = Cut(word, 20);
    Cut_First_Word(rest, remaining, word);
    int32_t number = 0;
    if (!word.empty() && List_Read(word, number) == Iostat_OK) {
      g.Parent_Number = number;
      Cut_First_Word(rest, remaining, word);
    } else {
      g.Parent_Number = 0;
    }
    g.Trn_From_Parent = Cut(Trim_Text(word), 80);
    return;
  }
  // Kinds 1 to 3 share number and unprimed symbol with their parent; in kind 2 the closing 1' is
  // cut first, "Pnma1'" giving "Pnma".
  if (g.Group_Kind < 4) {
    g.Parent_Number = Leading_Integer(g.BNS_Number);
    std::string s = Trim_Text(Cut(g.BNS_Symbol, 20));
    if (g.Group_Kind == 2) s = s.substr(0, s.size() >= 2 ? s.size() - 2 : 0);
    g.Parent_Symbol = Unprimed(s);
  } else {
    g.Parent_Number = Leading_Integer(g.OG_Number);
    std::string s = Pad_Text(g.OG_Symbol, 20);
    // Kind 4 drops the lattice subscript of the OG symbol, which has three characters when a 2
    // follows the underscore and two otherwise: "P_2bmma" and "P_Cmma" both give "Pmma". The
    // padding keeps index 2 valid for a short symbol.
    if (s[2] == '2') s.replace(1, 3, "   ");
    else s.replace(1, 2, "  ");
    g.Parent_Symbol = Unprimed(s);
  }
}

// The limits hold for the serial number of the data base, which runs through the crystal systems
// in order, not for the number before the dot in a BNS number. Thus 98 is monoclinic and 99
// orthorhombic.
std::string Crystal_System_Of(int32_t n) {
  if (n <= 7) return "Triclinic";
  if (n <= 98) return "Monoclinic";
  if (n <= 660) return "Orthorhombic";
  if (n <= 1230) return "Tetragonal";
  if (n <= 1338) return "Trigonal";
  if (n <= 1502) return "Hexagonal";
  return "Cubic";
}

Real_Vector_3 Fraction(const Int_Vector_3& numerators, int32_t denominator) {
  // A zero denominator is read as 1, which avoids a division by zero.
  const float d = denominator == 0 ? 1.0f : static_cast<float>(denominator);
  return {static_cast<float>(numerators[0]) / d, static_cast<float>(numerators[1]) / d,
          static_cast<float>(numerators[2]) / d};
}

/// Steps 8 to 12 from the entry of group n (from 1).
void Fill_From_Entry(int32_t n, bool mcif, Magnetic_Space_Group_Type& g) {
  const std::size_t e = Slot(n);
  g.Lattice_Type = g.Group_Kind == 4 ? Cut(g.BNS_Symbol, 3) : Cut(g.BNS_Symbol, 1);
  g.Lattice_Symbol = g.Lattice_Type;
  const int32_t listed_lattice = BNS_Lattice_Count[e];
  g.N_Lattice_Vectors = std::max(listed_lattice - 2, 1);
  g.Lattice_Vectors.assign(1, Real_Vector_3{});
  // The first three listed vectors are passed over and the zero vector stands in front. Four
  // listed vectors thus give two lattice vectors, the zero one and the fourth.
  for (int32_t k = 4; k <= listed_lattice; ++k)
    g.Lattice_Vectors.push_back(Fraction(BNS_Lattice_Vector[e][Slot(k)], BNS_Lattice_Denominator[e][Slot(k)]));
  g.N_Lattice_Vectors = static_cast<int32_t>(g.Lattice_Vectors.size());

  // The general position lists one operator per coset of the centring translations.
  // Its moment matrices carry the time inversion, except in grey groups, whose general
  // position allows no moment: there each operator is listed once without and once with
  // time inversion.
  const int32_t positions = Wyckoff_Count[e] > 0 ? Wyckoff_Position_Count[e][0] : 0;
  const bool grey = g.Group_Kind == 2;
  const int32_t B = grey ? 2 * positions : positions;
  const int32_t nl = g.N_Lattice_Vectors;
  // A grey group with 4 positions and 2 lattice vectors has B = 8 and multiplicity 16: operators 1
  // to 4 plain, 5 to 8 with time inversion, 9 to 16 their centred copies.
  g.Multiplicity = B * nl;
  g.Sym_Ops.assign(static_cast<std::size_t>(g.Multiplicity), {});
  g.MSym_Ops.assign(g.Sym_Ops.size(), {});
  g.Sym_Op_Texts.assign(g.Sym_Ops.size(), {});
  g.MSym_Op_Texts.assign(g.Sym_Ops.size(), {});
  int32_t anti = 0;
  for (int32_t i = 1; i <= B; ++i) {
    // The second half of a grey group goes back to the same positions, so 5 of 8 reads position 1.
    const int32_t p = grey && i > positions ? i - positions : i;
    Sym_Op_Type& op = g.Sym_Ops[Slot(i)];
    op.Rotation = BNS_Wyckoff_Matrix[e][0][Slot(p)];
    op.Translation = Fraction(BNS_Wyckoff_Translation[e][0][Slot(p)], BNS_Wyckoff_Denominator[e][0][Slot(p)]);
    MSym_Op_Type& m = g.MSym_Ops[Slot(i)];
    if (grey) {
      const int32_t sign = i > positions ? -1 : 1;
      m.Rot = Moment_Rotation(op.Rotation, sign);
      m.Phase = static_cast<float>(sign);
    } else {
      m.Rot = BNS_Wyckoff_Mag_Matrix[e][0][Slot(p)];
      // The sign is not read from the entry but deduced: it is 1 if the moment matrix equals the
      // one the rotation gives without time inversion, and -1 otherwise.
      m.Phase = m.Rot == Moment_Rotation(op.Rotation, 1) ? 1.0f : -1.0f;
    }
    Magnetic_Op_Texts(op.Rotation, m.Rot, op.Translation, mcif, g.Sym_Op_Texts[Slot(i)], g.MSym_Op_Texts[Slot(i)]);
    if (!grey && op.Rotation == Identity_3 && m.Phase < 0.0f) ++anti;
  }
  for (int32_t l = 2; l <= nl; ++l) {
    for (int32_t j = 1; j <= B; ++j) {
      // Copies follow in blocks of B, so the first B operators stay the uncentred set that
      // Set_Centring_Code is given below. With B = 8, the first copy for l = 2 is operator 9.
      const int32_t k = (l - 1) * B + j;
      Sym_Op_Type& op = g.Sym_Ops[Slot(k)];
      op.Rotation = g.Sym_Ops[Slot(j)].Rotation;
      op.Translation = Reduce_Mod_One(Add(g.Sym_Ops[Slot(j)].Translation, g.Lattice_Vectors[Slot(l)]));
      g.MSym_Ops[Slot(k)] = g.MSym_Ops[Slot(j)];
      // A centring translation does not act on the moment, so its text is copied and the one
      // generated below is dropped.
      g.MSym_Op_Texts[Slot(k)] = g.MSym_Op_Texts[Slot(j)];
      std::string moment;
      Magnetic_Op_Texts(op.Rotation, g.MSym_Ops[Slot(k)].Rot, op.Translation, false, g.Sym_Op_Texts[Slot(k)], moment);
    }
  }
  // Each anti-translation in the first block returns once per lattice vector, which makes this
  // count agree with the vectors collected below. In a grey group the identity with time inversion
  // is 1' itself or a centred copy of it, so none are listed.
  g.N_Anti_Lattice_Vectors = grey ? 0 : anti * nl;
  if (!grey) {
    for (int32_t i = 1; i <= g.Multiplicity; ++i)
      if (g.Sym_Ops[Slot(i)].Rotation == Identity_3 && g.MSym_Ops[Slot(i)].Phase < 0.0f)
        g.Anti_Lattice_Vectors.push_back(g.Sym_Ops[Slot(i)].Translation);
  }
  Set_Centring_Code(g, B);
  // With the inversion at the origin, half of the block follows from the other half. Centred is
  // read here, so the call above must come first.
  g.N_Reduced_Ops = g.Centred == 2 ? B / 2 : B;
}

void Build_From_Database(std::string_view identifier, std::string_view setting, Magnetic_Space_Group_Type& group,
                         std::optional<std::string_view> parent_info, bool mcif,
                         std::optional<bool> inverse_given) {
  if (!Load_Database()) return;
  const int32_t n = Group_Number(identifier);
  if (n == 0) return;
  // Blanks do not count: the control-file block gives "  a,b,c;0,0,0    " for the standard.
  const bool change = Len_Trim(setting) > 0 && Trim_Text(Remove_Blanks(setting)) != "a,b,c;0,0,0";

  // The entry is built in a local record, and group is written only at the end. After a failed
  // load or an unknown identifier it stays as the caller reset it.
  Magnetic_Space_Group_Type g;
  const std::size_t e = Slot(n);
  g.Shubnikov_Number = n;
  g.BNS_Number = Trim_Text(BNS_Number_Text[e]);
  g.OG_Number = Trim_Text(OG_Number_Text[e]);
  g.BNS_Symbol = Trim_Text(BNS_Symbol[e]);
  g.OG_Symbol = Trim_Text(OG_Symbol[e]);
  g.Group_Kind = Magnetic_Type[e];
  g.Mag_Point_Group = Point_Group_From_Symbol(g.BNS_Symbol, g.Group_Kind);
  g.Standard_Setting = true;
  g.Mcif_Notation = mcif;
  g.Mag_Cell = true;
  g.Moment_Constraints = false;
  g.Trn_From_Parent.clear();
  g.Trn_To_Standard = "a,b,c;0,0,0";
  g.Trn_From_Standard = "a,b,c;0,0,0";
  // Symbols, numbers and kind must be filled in before this call, which derives the parent from
  // them. Without parent_info the transformation stays empty, and a group in the standard setting
  // then does not qualify for mode CC of Set_MagSymm_k_From_Magnetic_Group.
  Set_Parent(g, parent_info);
  g.Crystal_System = Crystal_System_Of(n);
  Fill_From_Entry(n, mcif, g);

  if (change) {
    Set_Magnetic_Space_Group(setting, g, group, inverse_given);
  } else {
    group = std::move(g);
  }
}

}  // namespace

void Set_Magnetic_Group_From_Database(std::string_view identifier, std::string_view setting,
                                      Magnetic_Space_Group_Type& group, std::optional<std::string_view> parent_info,
                                      std::optional<bool> mcif_notation, bool keep_database,
                                      std::optional<bool> inverse_given) {
  // The reset comes before the texts are read, so identifier, setting and parent_info must not be
  // views into strings of this same group.
  group = Magnetic_Space_Group_Type{};
  Clear_Magnetic_Symmetry_Error();
  Build_From_Database(identifier, setting, group, parent_info, mcif_notation.value_or(false), inverse_given);
  // This runs after failures too, so tables are not left allocated unless they are to be kept.
  Release_Database(keep_database);
}

}  // namespace orvl
