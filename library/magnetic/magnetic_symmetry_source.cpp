// magnetic_symmetry_source.cpp
// A magnetic space group from a block of text lines: the magnetic-group block of a
// refinement control file (counts, centring and anti-centring translations and the
// reduced set of operators, completed here to the full list), or a reference to a
// group of the magnetic-group data base with its setting and parent.
#include <algorithm>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_range.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace magnetic_detail;

namespace {

// Text beyond this column is ignored by the parsing of a block line.
constexpr std::size_t Line_Length = 132;
/// Limits of the counts line: the reduced set and the number of translations.
constexpr int32_t Max_Reduced_Ops = 192;
// These limits are checked before any list is sized. At most 192 x 2 x 193 = 74112 operators can
// result, which fits the 32-bit multiplicity.
constexpr int32_t Max_Block_Translations = 192;

const char* const No_Symbol_Message = " The Magnetic Space Group symbol is not provided in the PCR file! ";

/// The lines of the block, left-adjusted and cut to 132 characters; a number outside
/// the list gives a blank line.
class Block_Lines {
 public:
  Block_Lines(const std::vector<std::string>& lines) : lines_(lines, 1, INT64_MAX) {}
  /// Line k, left-adjusted, cut and trimmed; empty beyond the lines there are.
  std::string operator()(int32_t k) const { return Trim_Text(Cut(Adjust_Left(lines_[k]), Line_Length)); }

 private:
  Line_Range lines_;
};

/// Text of `line` after `key` (which starts at `pos`), left-adjusted and trimmed.
std::string After(const std::string& line, std::size_t pos, std::string_view key) {
  // The start is held to the line length, so a key at the very end yields an empty text instead of
  // an out-of-range error.
  return Trim_Text(Adjust_Left(std::string_view(line).substr(std::min(line.size(), pos + key.size()))));
}

/// Characters from position `from` (from 0) up to just before the first "<--" of the
/// line; nothing without the marker.
std::string Up_To_Marker(const std::string& line, std::size_t from) {
  const std::size_t m = line.find("<--");
  if (m == std::string::npos || from >= m) return {};
  return line.substr(from, m - from);
}

// ---------------------------------------------------------------------------
// Data-base mode
// ---------------------------------------------------------------------------
void Database_Mode(const Block_Lines& line, int32_t first, Magnetic_Space_Group_Type& group) {
  // Information is taken from four consecutive lines: identifier, setting, parent group and
  // transformation from the parent. The first two are required; the others only add to the parent
  // text.
  const std::string l1 = line(first);
  if (!Contains(l1, "Magnetic Space")) {
    Set_Magnetic_Symmetry_Error(No_Symbol_Message);
    return;
  }
  // The identifier is the first word of the line, up to 40 characters.
  const std::string identifier = Cut(l1.substr(0, l1.find(' ')), 40);

  const std::string l2 = line(first + 1);
  const std::string key2 = "Transform to standard:";
  const std::size_t k2 = l2.find(key2);
  if (k2 == std::string::npos) {
    Set_Magnetic_Symmetry_Error(" The transformation to standard is needed even if it is: a,b,c;0,0,0 ");
    return;
  }
  std::string setting;
  // With a "<--" remark the setting may contain blanks and runs up to the marker. Without one only
  // the first word after the key is taken.
  if (Contains(l2, "<--")) {
    setting = Up_To_Marker(l2, k2 + key2.size());
  } else {
    setting = After(l2, k2, key2);
    setting = setting.substr(0, setting.find(' '));
  }

  std::string parent;
  const std::string l3 = line(first + 2);
  const std::size_t it = l3.find("IT_number:");
  const std::size_t ps = l3.find("Parent space group:");
  if (ps != std::string::npos && it != std::string::npos) {
    // 19 is the length of "Parent space group:" and 10 that of "IT_number:". A line such as
    // "Parent space group: Pnma IT_number: 62 <--" gives the symbol "Pnma" followed by the number
    // text " 62 ". The keys are matched with their exact case.
    const std::size_t from = ps + 19;
    const std::string symbol = it > from ? Trim_Text(Adjust_Left(l3.substr(from, it - from))) : std::string();
    parent = symbol + " " + Up_To_Marker(l3, it + 10);
  }
  const std::string l4 = line(first + 3);
  if (const std::size_t p4 = l4.find("Transform from Parent:"); p4 != std::string::npos)
    parent = Trim_Text(parent) + "  " + Up_To_Marker(l4, p4 + 22);

  // The optional view points into the local string parent, which must stay unchanged until the
  // call below returns. With no parent text it stays empty instead of pointing to blanks.
  std::optional<std::string_view> parent_info;
  if (Len_Trim(parent) > 0) parent_info = parent;
  Set_Magnetic_Group_From_Database(identifier, Cut(setting, Line_Length), group, parent_info, std::nullopt, false,
                                   true);
}

// ---------------------------------------------------------------------------
// Control-file mode
// ---------------------------------------------------------------------------
enum class Moment_Notation { Time_Inversion, Uvw, Mxmymz };

// The four integers of the counts line, in the order in which they are read.
struct Counts {
  int32_t N_Sym = 0, Cen = 0, N_Clat = 0, N_Ant = 0;
};

/// Step 3: the keyword lines up to the counts; `next` becomes the line after the counts.
bool Read_Header(const Block_Lines& line, int32_t first, int32_t last, Magnetic_Space_Group_Type& g, Counts& n,
                 int32_t& next) {
  // Keyword lines may come in any order but must stand before the counts, because the scan ends at
  // the line with "N_Clat". The numbers themselves are on the line after it.
  for (int32_t k = first + 1; k <= last; ++k) {
    const std::string l = line(k);
    if (const std::size_t p = l.find("Transform to standard:"); p != std::string::npos)
      g.Trn_To_Standard = Cut(After(l, p, "Transform to standard:"), 80);
    if (const std::size_t p = l.find("Parent Space Group:"); p != std::string::npos) {
      const std::size_t it = l.find("IT_number:");
      if (it != std::string::npos && it > p) {
        const std::size_t from = p + 19;
        g.Parent_Symbol = Field(l.substr(from, it - from), 20);
        int32_t number = 0;
        // An unreadable number becomes 0 and is not an error, unlike unreadable counts.
        g.Parent_Number = List_Read(l.substr(it + 10), number) == Iostat_OK ? number : 0;
      } else {
        g.Parent_Symbol = Cut(After(l, p, "Parent Space Group:"), 20);
      }
    }
    if (const std::size_t p = l.find("Transform from Parent:"); p != std::string::npos)
      g.Trn_From_Parent = Cut(After(l, p, "Transform from Parent:"), 80);
    if (Contains(l, "N_Clat")) {
      const std::string counts = line(k + 1);
      // The test against last comes first, so a counts line beyond the block is refused even when
      // the text holds one there.
      if (k + 1 > last || List_Read(counts, n.N_Sym, n.Cen, n.N_Clat, n.N_Ant) != Iostat_OK) {
        Set_Magnetic_Symmetry_Error(" Error reading the numbers of operators and translations in line: " + counts);
        return false;
      }
      next = k + 2;
      return true;
    }
  }
  Set_Magnetic_Symmetry_Error(" The number of symmetry operators is not provided in the PCR file! ");
  return false;
}

/// Steps 6 and 7: `count` translations after the first line containing `key`.
bool Read_Translations(const Block_Lines& line, int32_t& k, int32_t last, std::string_view key, int32_t count,
                       std::vector<Real_Vector_3>& out, std::size_t from, std::string_view missing) {
  while (k <= last && !Contains(line(k), key)) ++k;
  // The search only moves forward, and "Anti-Centring vectors" also contains "Centring vectors".
  // The centring block therefore has to precede the anti-centring block.
  if (k > last) {
    Set_Magnetic_Symmetry_Error(missing);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    ++k;
    const std::string l = line(k);
    // The caller must have sized the list to at least from + count entries.
    Real_Vector_3& v = out[from + static_cast<std::size_t>(i)];
    if (k > last || List_Read(l, v[0], v[1], v[2]) != Iostat_OK) {
      Set_Magnetic_Symmetry_Error(" Error reading the translation vector in line: " + l);
      return false;
    }
  }
  // On success k points to the line after the last vector, where the next search or the operators
  // begin.
  ++k;
  return true;
}

/// An operator line without its label and comment; empty for a comment line.
std::string Operator_Part(const std::string& l) {
  // "SYMM x,y,z,1 ! first" becomes "x,y,z,1". A line with a single word has nothing after its
  // label and also comes back empty, which makes the caller skip it.
  if (l.empty() || l[0] == '!') return {};
  std::string s = l.substr(0, l.find('!'));
  const std::size_t b = s.find(' ');
  return b == std::string::npos ? std::string() : Trim_Text(Adjust_Left(s.substr(b)));
}

/// Reads `text` as an integer time inversion.
bool Read_Time_Inversion(std::string_view text, int32_t& ti) { return List_Read(text, ti) == Iostat_OK; }

/// Moment rotation of a u,v,w (or mx,my,mz turned into u,v,w) text.
bool Moment_From_Text(std::string text, Moment_Notation notation, Int_Matrix_3x3& M) {
  // "-mx,my,-mz" turns into "- u, v,- w" and, without blanks, into "-u,v,-w", so one reader serves
  // both notations.
  if (notation == Moment_Notation::Mxmymz) {
    for (char& c : text) {
      if (c == 'm' || c == 'M') c = ' ';
      else if (c == 'x' || c == 'X') c = 'u';
      else if (c == 'y' || c == 'Y') c = 'v';
      else if (c == 'z' || c == 'Z') c = 'w';
    }
    text = Trim_Text(Remove_Blanks(text));
  }
  int32_t number = 0;
  // The reader is given a fourth field, the phase, which this text lacks, so a zero is appended.
  // Failure is known only from the module's error state.
  Read_MSym_Op_Text(Trim_Text(text) + ",0.0", M, number);
  return !Symmetry_Error();
}

/// Step 10: inversion images, centring and anti-centring copies.
void Expand(Magnetic_Space_Group_Type& g, const Counts& n) {
  // B is the size of the block that every translation copies and m the last number filled. The
  // lists must already have their full size and the first N_Sym operators must be complete. With 4
  // operators, inversion and one centring vector, 1 to 4 are given, 5 to 8 are their inversion
  // images and 9 to 16 the centred copies.
  int32_t B = n.N_Sym;
  int32_t m = B;
  auto set = [&](int32_t k, const Int_Matrix_3x3& R, const Real_Vector_3& t, const MSym_Op_Type& mo) {
    g.Sym_Ops[Slot(k)] = {R, t};
    g.MSym_Ops[Slot(k)] = mo;
    Sym_Op_To_Text(R, t, g.Sym_Op_Texts[Slot(k)], Mag_Op_Text_Length);
    std::string mt;
    Sym_Op_To_Text(mo.Rot, {0, 0, 0}, mt, Mag_Op_Text_Length);
    g.MSym_Op_Texts[Slot(k)] = Cut(Xyz_To_Moment_Text(mt, g.Mcif_Notation), Mag_Op_Text_Length);
  };
  // Inversion negates rotation and translation, but the moment part is copied unchanged, because a
  // magnetic moment is an axial vector.
  if (n.Cen == 2) {
    for (int32_t j = 1; j <= n.N_Sym; ++j) {
      const Sym_Op_Type& op = g.Sym_Ops[Slot(j)];
      Real_Vector_3 t = op.Translation;
      for (float& c : t) c = -c;
      set(n.N_Sym + j, Negated(op.Rotation), Reduce_Mod_One(t), g.MSym_Ops[Slot(j)]);
    }
    B = 2 * n.N_Sym;
    m = B;
  }
  // Vector 1 is the null translation, whose copies are the block itself, so the loop starts at 2.
  for (int32_t l = 2; l <= g.N_Lattice_Vectors; ++l)
    for (int32_t j = 1; j <= B; ++j) {
      const Sym_Op_Type op = g.Sym_Ops[Slot(j)];
      set(++m, op.Rotation, Reduce_Mod_One(Add(op.Translation, g.Lattice_Vectors[Slot(l)])), g.MSym_Ops[Slot(j)]);
    }
  // Anti-centring combines a translation with time inversion: the moment rotation and the phase
  // change sign while the position part is treated as in ordinary centring. This list has no null
  // vector, so it starts at 1.
  for (int32_t a = 1; a <= g.N_Anti_Lattice_Vectors; ++a)
    for (int32_t j = 1; j <= B; ++j) {
      const Sym_Op_Type op = g.Sym_Ops[Slot(j)];
      MSym_Op_Type mo = g.MSym_Ops[Slot(j)];
      mo.Rot = Negated(mo.Rot);
      mo.Phase = -mo.Phase;
      set(++m, op.Rotation, Reduce_Mod_One(Add(op.Translation, g.Anti_Lattice_Vectors[Slot(a)])), mo);
    }
}

// The order of steps is fixed by the line counter k: symbol, counts, centring vectors,
// anti-centring vectors, operators. Every failure sets the module error and returns at once,
// leaving the group partly filled, so callers have to test the error before using it.
void Pcr_Mode(const Block_Lines& line, int32_t first, int32_t last, Magnetic_Space_Group_Type& g, bool uvw_moments,
              const std::vector<std::string>& raw) {
  const std::string l1 = line(first);
  const std::size_t ms = l1.find("Magnetic Space");
  if (ms == std::string::npos) {
    Set_Magnetic_Symmetry_Error(No_Symbol_Message);
    return;
  }
  const std::size_t num = l1.find("number:");
  if (num != std::string::npos && num < ms) {
    g.BNS_Symbol = Cut(Trim_Text(l1.substr(0, num)), 34);
    // 7 skips "number:", and stopping three characters before "Magnetic Space" leaves out the
    // "<--" in front of it. A start at or behind the end gives an empty number.
    const std::size_t from = num + 7, to = ms >= 3 ? ms - 3 : 0;
    g.BNS_Number = to > from ? Field(l1.substr(from, to - from), 15) : std::string();
  } else {
    g.BNS_Symbol = Cut(Trim_Text(l1.substr(0, ms >= 3 ? ms - 3 : 0)), 34);
  }

  Counts n;
  int32_t k = 0;
  if (!Read_Header(line, first, last, g, n, k)) return;
  if (n.N_Sym == 0) {
    Set_Magnetic_Symmetry_Error(" The number of symmetry operators is not provided in the PCR file! ");
    return;
  }
  // Bad counts must be refused here, since the list sizes below are computed from them.
  if (n.N_Sym < 0 || n.N_Sym > Max_Reduced_Ops || n.Cen > 2 || n.N_Clat < 0 || n.N_Ant < 0 ||
      n.N_Clat + n.N_Ant > Max_Block_Translations) {
    Set_Magnetic_Symmetry_Error(" Wrong numbers of operators and translations: " +
                                Fortran_Write("(4i5)", n.N_Sym, n.Cen, n.N_Clat, n.N_Ant));
    return;
  }

  // One entry more than the count: slot 0 keeps the null translation, and the vectors that are
  // read go in from slot 1.
  g.Lattice_Vectors.assign(static_cast<std::size_t>(n.N_Clat + 1), Real_Vector_3{});
  g.N_Lattice_Vectors = n.N_Clat + 1;
  if (n.N_Ant > 0) {
    g.Anti_Lattice_Vectors.assign(static_cast<std::size_t>(n.N_Ant), Real_Vector_3{});
    g.N_Anti_Lattice_Vectors = n.N_Ant;
    g.Group_Kind = 4;
  }
  // A Cen of 0 or less is treated as 1; otherwise the multiplicity would be zero or negative.
  g.Centred = std::max(n.Cen, 1);
  n.Cen = g.Centred;
  g.N_Reduced_Ops = n.N_Sym;
  // For 4 operators with inversion, one centring and two anti-centring vectors this is 4 x 2 x (2
  // + 2) = 32, exactly the number that Expand fills.
  g.Multiplicity = n.N_Sym * g.Centred * (g.N_Lattice_Vectors + g.N_Anti_Lattice_Vectors);
  const std::size_t mult = static_cast<std::size_t>(g.Multiplicity);
  // Sizing for the full group now keeps the references taken into these lists valid, as they do
  // not grow later.
  g.Sym_Ops.assign(mult, {});
  g.MSym_Ops.assign(mult, {});
  g.Sym_Op_Texts.assign(mult, {});
  g.MSym_Op_Texts.assign(mult, {});

  if (n.N_Clat > 0 &&
      !Read_Translations(line, k, last, "Centring vectors", n.N_Clat, g.Lattice_Vectors, 1,
                         " 'Centring vectors' line is not provided in the PCR file! "))
    return;
  if (n.N_Ant > 0 &&
      !Read_Translations(line, k, last, "Anti-Centring vectors", n.N_Ant, g.Anti_Lattice_Vectors, 0,
                         " 'Anti-Centring vectors' line is not provided in the PCR file! "))
    return;

  // Step 8: form and notation from the first operator line.
  int32_t f = k;
  while (f <= last && (line(f).empty() || line(f)[0] == '!')) ++f;
  // The form is the number of words including the label: 2 for "SYMM x,y,z,1", 3 for "SYMM x,y,z
  // u,v,w", 4 with a time inversion behind the moment part. The first operator line decides for
  // all of them. It stays 0 when there is no operator line, and the count check after the loop
  // then reports it.
  int32_t form = 0;
  Moment_Notation notation = Moment_Notation::Time_Inversion;
  if (f <= last) {
    const std::string l = line(f).substr(0, line(f).find('!'));
    std::vector<std::string> words(10);
    int32_t count = 0;
    Split_Words(l, words, count, 40);
    if (count < 2 || count > 4) {
      Set_Magnetic_Symmetry_Error(" Error in Shubnikov operator: " + Trim_Text(l));
      return;
    }
    form = count;
    if (Contains(l, "u") || Contains(l, "U")) notation = Moment_Notation::Uvw;
    else if (Contains(l, "mx") || Contains(l, "MX")) notation = Moment_Notation::Mxmymz;
    // Three words mean that a moment part is given, so its letters must reveal the notation;
    // without them there is neither a moment nor a time inversion to use.
    if (form == 3 && notation == Moment_Notation::Time_Inversion) {
      Set_Magnetic_Symmetry_Error(" Error in Shubnikov operator: " + Trim_Text(l));
      return;
    }
  }

  // Step 9: the reduced set.
  int32_t c = 0;
  for (; k <= last; ++k) {
    const std::string l = line(k);
    if (!l.empty() && l[0] == '!') continue;
    const std::string rest = Operator_Part(l);
    if (rest.empty()) continue;
    // Operator lines beyond the announced number are ignored, and c then stands one above N_Sym.
    if (++c > n.N_Sym) break;
    std::vector<std::string> words(10);
    int32_t count = 0;
    Split_Words(rest, words, count, 40);
    // Error messages quote the source line itself, not the left-adjusted and cut one.
    const std::string as_written = Trim_Text(k >= 1 && static_cast<std::size_t>(k) <= raw.size() ? raw[Slot(k)] : l);
    std::string position, moment;
    MSym_Op_Type& mo = g.MSym_Ops[Slot(c)];
    int32_t ti = 1;
    if (form == 2) {
      // The last comma separates the time inversion: "x,y,z,-1" splits into "x,y,z" and -1.
      const std::size_t comma = rest.rfind(',');
      position = rest.substr(0, comma);
      if (comma == std::string::npos || !Read_Time_Inversion(rest.substr(comma + 1), ti)) {
        Set_Magnetic_Symmetry_Error(" Error reading the time inversion in line: " + as_written);
        return;
      }
    } else {
      position = Trim_Text(words[0]);
      moment = Trim_Text(words[1]);
      if (form == 4 && !Read_Time_Inversion(words[2], ti)) {
        Set_Magnetic_Symmetry_Error(" Error reading the time inversion in line: " + as_written);
        return;
      }
    }
    // Form 3 has no time inversion of its own; its phase follows from the matrices at the end of
    // the loop.
    if (form != 3) mo.Phase = static_cast<float>(ti);
    g.Sym_Op_Texts[Slot(c)] = Cut(position, Mag_Op_Text_Length);
    Sym_Op_Type& op = g.Sym_Ops[Slot(c)];
    // The operator is read once, whole: a damaged one would be read as another one.
    const Operator_Text_Reading_Type reading = Read_Operator_Text(position, true);
    if (!reading.Read()) {
      Set_Magnetic_Symmetry_Error(" Error in Shubnikov operator: " + Trim_Text(l) + ": " +
                                  reading.Refusal);
      return;
    }
    op = reading.Op;
    // An explicit moment part supplies the rotation directly; otherwise the next line derives it
    // from the position rotation and the time inversion, so the phase must be set before.
    const bool ok = notation == Moment_Notation::Time_Inversion || Moment_From_Text(moment, notation, mo.Rot);
    if (notation == Moment_Notation::Time_Inversion) mo.Rot = Moment_Rotation(op.Rotation, Nint(mo.Phase));
    if (!ok) {
      Set_Magnetic_Symmetry_Error(" Error in Shubnikov operator: " + Trim_Text(l));
      return;
    }
    // uvw_moments wins over the notation in the block: moments read as mx,my,mz are then written
    // as u,v,w.
    const bool mcif = notation == Moment_Notation::Mxmymz && !uvw_moments;
    std::string pos_text;
    // Only the moment text is kept from this call. The position text stays as it was written in
    // the block, while the operators added by Expand get generated texts.
    Magnetic_Op_Texts(op.Rotation, mo.Rot, op.Translation, mcif, pos_text, g.MSym_Op_Texts[Slot(c)]);
    g.Mcif_Notation = mcif;
    // The phase is settled from the matrices: +1 if the moment rotation equals the one without
    // time inversion, -1 otherwise. This also replaces the value read in form 4, so phase and
    // rotation agree.
    mo.Phase = mo.Rot == Moment_Rotation(op.Rotation, 1) ? 1.0f : -1.0f;
  }
  // After an early end of the loop c is N_Sym + 1, hence the minimum.
  const int32_t read = std::min(c, n.N_Sym);
  if (read < n.N_Sym) {
    Set_Magnetic_Symmetry_Error(" Only " + std::to_string(read) + " of the " + std::to_string(n.N_Sym) +
                                " symmetry operators are given in the PCR file! ");
    return;
  }
  // Expand writes its moment texts according to this flag, so it has to be final before the call.
  if (uvw_moments) g.Mcif_Notation = false;
  Expand(g, n);
}

}  // namespace

// The mode is compared in lower case after a cut to 8 characters, the length of "database". A mode
// other than the three handled below leaves the group initialised and sets no error here.
void Set_Magnetic_Group_From_Source(const std::vector<std::string>& lines, int32_t first, int32_t last,
                                    Magnetic_Space_Group_Type& group, std::string_view mode, bool uvw_moments) {
  Clear_Magnetic_Symmetry_Error();
  group = Magnetic_Space_Group_Type{};
  std::string work = Trim_Text(Lower_Case(Cut(mode, 8)));
  Init_Magnetic_Space_Group(group);
  const Block_Lines line(lines);
  last = Line_Range(lines, first, last).Last();
  // A block that has both a "transform to standard:" key and the "<--nonmagnetic" remark is read
  // as a data-base reference, whatever mode was asked for. The two may be on different lines, and
  // either one alone changes nothing.
  if (work != "database") {
    bool standard = false, nonmagnetic = false;
    for (int32_t k = std::max(first, 1); k <= last; ++k) {
      const std::string l = Lower_Case(line(k));
      standard = standard || Contains(l, "transform to standard:");
      nonmagnetic = nonmagnetic || Contains(l, "<--nonmagnetic");
      if (standard && nonmagnetic) {
        work = "database";
        break;
      }
    }
  }
  if (work == "qkd") {
    // Only a message is written for this mode; the group keeps its initial state.
    Write_Record(Std_Output_Unit, " => QKD file not yet implemented!");
  } else if (work == "database") {
    Database_Mode(line, first, group);
  } else if (work == "pcr") {
    Pcr_Mode(line, first, last, group, uvw_moments, lines);
  }
}

}  // namespace orvl
