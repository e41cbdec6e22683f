// model_blocks.cpp
// The model lines of a phase in one pattern that follow its profile lines: the peak-shift
// model (shift parameters, cosine or sine axis, selective conditions or the anisotropic
// coefficients of a Laue class) and the size and strain models (platelet axis, selective
// sizes, size harmonics, axial strain vector, additional, generalised and Laue-class strain
// coefficients, Lorentzian strain). The lines follow the conditions under which the
// control-file reader reads them back, so that the written file reads as the same model.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {

namespace {

/// A group of consecutive profile slots: its header, first slot, count, field width and
/// the decimals of its values and of its codes.
struct Slot_Group {
  // Text only: the labels do not drive what is written, so a header and its count have to be kept
  // in step by hand.
  const char* header;
  // Slot number as PHASE_PARAMS takes it, already including the base slot; the group covers first
  // to first + count - 1.
  std::int32_t first;
  std::int32_t count;
  // Shared by the values line and the codes line, so each code stands under its value.
  std::int32_t width;
  std::int32_t decimals;
  // Kept apart from the value decimals because codes mostly go out with two decimals, while one
  // monoclinic strain group needs six.
  std::int32_t code_decimals;
};

// Builds a Fortran-style edit list whose repeat count equals the number of fields, so a group
// stays on one line. Count 6, kind F, width 12 and decimals 5 give "(6F12.5)".
std::string Repeat_Format(std::int32_t count, char kind, std::int32_t width, std::int32_t decimals) {
  return "(" + std::to_string(count) + kind + std::to_string(width) + "." + std::to_string(decimals) + ")";
}

/// The values of `count` slots from `first`, then their codes.
void Slot_Lines(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern, std::int32_t first,
                std::int32_t count, const std::string& values_format, const std::string& codes_format) {
  // Values and codes are gathered in one pass and written afterwards, because the file wants a
  // whole line of values before the line of codes, while a slot holds the two together.
  std::vector<float> v, c;
  for (std::int32_t s = first; s < first + count; ++s) {
    const Param_Slot_Type& slot = model.PHASE_PARAMS(phase, s, pattern);
    v.push_back(slot.Value);
    c.push_back(slot.Code);
  }
  // Both formats must have room for `count` fields; callers with literal formats pass the matching
  // number themselves, such as 6 with "(6G13.5)".
  out.Write(values_format, std::span<const float>(v));
  out.Write(codes_format, std::span<const float>(c));
}

// Writes the groups in list order, three lines for each: header, values, codes. An empty list
// writes nothing, which is how the tables below express a model without coefficients.
void Group_Lines(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern,
                 std::span<const Slot_Group> groups) {
  for (const Slot_Group& g : groups) {
    out.Text(g.header);
    Slot_Lines(model, out, phase, pattern, g.first, g.count, Repeat_Format(g.count, 'F', g.width, g.decimals),
               Repeat_Format(g.count, 'F', g.width, g.code_decimals));
  }
}

// ---------------------------------------------------------------------------------------
// Peak shifts
// ---------------------------------------------------------------------------------------

/// The coefficients of the general shift model of Laue class `laue`: second order from
/// Shift_Coefficients, fourth order from Shift_Fourth_Order (coefficient `first` of it, from
/// 0), each group a header, a values line (6F12.5) and a codes line (6F12.2).
std::vector<Slot_Group> Laue_Shift_Groups(Laue_Class laue) {
  using L = Laue_Class;
  // Second-order terms start at the same slot for every class, so only the header and the count
  // vary.
  const auto d2 = [](const char* h, std::int32_t n) {
    return Slot_Group{h, Phase_Slot::Shift_Coefficients, n, 12, 5, 2};
  };
  // Here `first` is an offset, not a slot number: a continuation group passes the number of
  // coefficients already listed, so 5 follows a first group of five.
  const auto d4 = [](const char* h, std::int32_t first, std::int32_t n) {
    return Slot_Group{h, Phase_Slot::Shift_Fourth_Order + first, n, 12, 5, 2};
  };
  // Header texts shared by several classes. The two monoclinic settings reuse the triclinic first
  // group, since their first five quartic terms are the same and in the same order.
  const char* const d4_mono = "!   D4_400      D4_040      D4_004      D4_220      D4_202";
  const char* const d4_tetragonal = "!   D4_400      D4_004      D4_220      D4_202 ";
  const char* const d4_rhombohedral = "!   D4_400      D4_004      D4_112      D4_211";
  const char* const d4_hexagonal = "!   D4_400      D4_004      D4_112";
  const char* const d4_cubic = "!   D4_400      D4_220    ";
  switch (laue) {
    // Fifteen quartic terms split 5 + 5 + 5 at offsets 0, 5 and 10, which leaves no gap and no
    // overlap in the slots.
    case L::Triclinic:
      return {d2("!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   (Laue: -1)", 6),
              d4(d4_mono, 0, 5), d4("!   D4_022      D4_211      D4_121      D4_112      D4_310", 5, 5),
              d4("!   D4_301      D4_130      D4_103      D4_013      D4_031", 10, 5)};
    // The meaning of a slot depends on the class: quartic offset 6 is D4_211 for triclinic but
    // D4_121 here and D4_112 in the other monoclinic setting. Reordering a header without the
    // reader would attach values to the wrong terms.
    case L::Monoclinic_B:
      return {d2("!   D2_200      D2_020      D2_002      D2_101   (Laue:2/m||b) ", 4), d4(d4_mono, 0, 5),
              d4("!   D4_022      D4_121      D4_301      D4_103", 5, 4)};
    case L::Monoclinic_C:
      return {d2("!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)", 4), d4(d4_mono, 0, 5),
              d4("!   D4_022      D4_112      D4_310      D4_130", 5, 4)};
    // All six quartic terms share one line, unlike the groups of five above.
    case L::Orthorhombic:
      return {d2("!   D2_200      D2_020      D2_002    (Laue:mmm)", 3),
              d4("!   D4_400      D4_040      D4_004      D4_220      D4_202       D4_022", 0, 6)};
    // From here down, the low and high classes of a system write the same slots and differ only in
    // the Laue symbol of the header.
    case L::Tetragonal_Low: return {d2("!   D2_200      D2_002     (Laue:4/m)", 2), d4(d4_tetragonal, 0, 4)};
    case L::Tetragonal_High: return {d2("!   D2_200      D2_002     (Laue:4/mmm) ", 2), d4(d4_tetragonal, 0, 4)};
    case L::Rhombohedral_Low: return {d2("!   D2_200      D2_002     (Laue:-3 R)  ", 2), d4(d4_rhombohedral, 0, 4)};
    case L::Rhombohedral_High: return {d2("!   D2_200      D2_002     (Laue:-3m R)", 2), d4(d4_rhombohedral, 0, 4)};
    case L::Trigonal_Low: return {d2("!   D2_200      D2_002     (Laue:-3 H)", 2), d4(d4_hexagonal, 0, 3)};
    case L::Trigonal_3m1: return {d2("!   D2_200      D2_002     (Laue:-3m1)", 2), d4(d4_hexagonal, 0, 3)};
    case L::Trigonal_31m: return {d2("!   D2_200      D2_002     (Laue:-31m)", 2), d4(d4_hexagonal, 0, 3)};
    case L::Hexagonal_Low: return {d2("!   D2_200      D2_002     (Laue:6/m)", 2), d4(d4_hexagonal, 0, 3)};
    case L::Hexagonal_High: return {d2("!   D2_200      D2_002     (Laue:6/mmm)", 2), d4(d4_hexagonal, 0, 3)};
    case L::Cubic_Low: return {d2("!   D2_200     (Laue: m3)", 1), d4(d4_cubic, 0, 2)};
    case L::Cubic_High: return {d2("!   D2_200     (Laue: m3m)", 1), d4(d4_cubic, 0, 2)};
    case L::None: break;
  }
  // Laue_Class::None ends here with an empty list, so the caller adds no coefficient lines.
  return {};
}

// ---------------------------------------------------------------------------------------
// Size and strain
// ---------------------------------------------------------------------------------------

/// The spherical-harmonics size coefficients of |`Size-Model`| 15 to 22, from LorSiz
/// (coefficient `first` of them, from 0).
std::vector<Slot_Group> Size_Harmonic_Groups(std::int32_t model) {
  // Offsets count from LorSiz, the same slots that the selective sizes and the quadratic size form
  // use; the size model decides what they mean.
  const auto g = [](const char* h, std::int32_t first, std::int32_t n) {
    return Slot_Group{h, Phase_Slot::LorSiz + first, n, 11, 6, 2};
  };
  // Expects the positive code, since the caller strips the sign first; a negative code would fall
  // to the default and produce no lines.
  switch (model) {
    // Nine coefficients, 6 + 3, fill LorSiz to LorSiz + 8; the second group starts at offset 6
    // because six are already placed.
    case 15:
      return {g("!   Y00        Y20         Y22+       Y22-        Y40       Y42+", 0, 6),
              g("!   Y42-       Y44+        Y44-", 6, 3)};
    // The seventh coefficient gets a header, a values line and a codes line of its own.
    case 16:
      return {g("!   Y00        Y20         Y40        Y43-        Y60       Y63 ", 0, 6), g("!   Y66+ ", 6, 1)};
    case 17: return {g("!   K00        K41         K61        K62         K81 ", 0, 5)};
    case 18: return {g("!   Y00        Y20         Y22+       Y40         Y42+      Y44+ ", 0, 6)};
    case 19: return {g("!   Y00        Y20         Y40        Y60         Y66+      Y66- ", 0, 6)};
    case 20: return {g("!   Y00        Y20         Y40        Y43+        Y43- ", 0, 5)};
    case 21:
      return {g("!   Y00        Y20         Y40        Y44+        Y44-      Y60 ", 0, 6),
              g("!   Y64+       Y64-+ ", 6, 2)};
    case 22: return {g("!   Y00        Y20         Y21+       Y21-        Y22+      Y22- ", 0, 6)};
    // An empty list would drop the coefficients without a message, so a harmonic model added to
    // Is_Size_Harmonics needs a case here as well.
    default: return {};
  }
}

/// The strain coefficients of the Laue class numbered `model` (-2 and 1 to 14), from Str1
/// (coefficient `first` of them, from 0): spherical harmonics when `harmonics`, else the
/// quartic form S_hkl.
std::vector<Slot_Group> Laue_Strain_Groups(Laue_Class model, bool harmonics) {
  using L = Laue_Class;
  // Fields are 14 wide here, against 11 for the size harmonics and 12 for the shifts.
  const auto g = [](const char* h, std::int32_t first, std::int32_t n) {
    return Slot_Group{h, Phase_Slot::Str1 + first, n, 14, 6, 2};
  };
  // For six terms on one line: six fields of 13 take 78 columns, where fields of 14 would take 84.
  // Its single group starts at Str1.
  const auto g13 = [](const char* h, std::int32_t n) { return Slot_Group{h, Phase_Slot::Str1, n, 13, 6, 2}; };
  // Both forms are stored from Str1, so the flag changes the meaning of the slots and not just the
  // labels. The quartic branch returns by itself and does not reach the harmonic tables.
  if (!harmonics) {
    const char* const tetragonal = "!       S_400         S_004         S_220         S_202";
    const char* const rhombohedral = "!       S_400         S_004         S_112         S_211";
    const char* const hexagonal = "!       S_400         S_004         S_112";
    const char* const cubic = "!       S_400         S_220";
    // The quartic form has the same terms for the low and high class of a system, hence the shared
    // cases; the harmonic switch below has to separate most of them.
    switch (model) {
      case L::Triclinic:
        return {g("!   S_400         S_040         S_004         S_220         S_202", 0, 5),
                g("!   S_022         S_211         S_121         S_112         S_310", 5, 5),
                g("!   S_301         S_130         S_103         S_013         S_031", 10, 5)};
      case L::Monoclinic_B:
        // The codes of the first group keep six decimals.
        return {Slot_Group{"!   S_400         S_040         S_004         S_220         S_202", Phase_Slot::Str1, 5, 14,
                           6, 6},
                g("!       S_022         S_121         S_301         S_103", 5, 4)};
      // Same slots as the other monoclinic setting, but from offset 6 on they stand for different
      // terms, and the codes of the first group have two decimals here.
      case L::Monoclinic_C:
        return {g("!       S_400         S_040         S_004         S_220         S_202", 0, 5),
                g("!       S_022         S_112         S_310         S_130", 5, 4)};
      case L::Orthorhombic: return {g13("!      S_400        S_040        S_004        S_220        S_202        S_022", 6)};
      case L::Tetragonal_Low:
      case L::Tetragonal_High: return {g(tetragonal, 0, 4)};
      case L::Rhombohedral_Low:
      case L::Rhombohedral_High: return {g(rhombohedral, 0, 4)};
      case L::Trigonal_Low:
      case L::Trigonal_3m1:
      case L::Trigonal_31m:
      case L::Hexagonal_Low:
      case L::Hexagonal_High: return {g(hexagonal, 0, 3)};
      case L::Cubic_Low:
      case L::Cubic_High: return {g(cubic, 0, 2)};
      case L::None: break;
    }
    return {};
  }
  const char* const trigonal_first = "!       Y00           Y20           Y40           Y43+   (Strain)";
  const char* const trigonal_second = "!       Y43-                                             (Strain)";
  const char* const trigonal_m_first = "!       Y00           Y20           Y40           Y43-  (Strain)";
  const char* const trigonal_m_second = "!       Y60           Y63-          Y66+                (Strain)";
  // Low and high classes differ in the harmonics: offset 4 is Y44- for the low tetragonal class
  // and Y60 for the high one, so changing the class of a phase reinterprets its stored values.
  switch (model) {
    case L::Triclinic:
      return {g("!     Y00           Y20          Y21+          Y21-          Y22+  (Strain)", 0, 5),
              g("!     Y22-                                                         (Strain)", 5, 1)};
    case L::Monoclinic_B:
      return {g("!       Y00           Y20           Y22+          Y22-          Y40  (Strain)", 0, 5),
              g("!       Y42+          Y42-          Y44+          Y44-               (Strain)", 5, 4)};
    case L::Monoclinic_C:
      return {g("!     Y00           Y20          Y22+          Y22-           Y40  (Strain)", 0, 5),
              g("!     Y42+          Y42-         Y44+          Y44-                (Strain)", 5, 4)};
    case L::Orthorhombic: return {g13("!      Y00          Y20          Y22+         Y40          Y42+         Y44+  (Strain)", 6)};
    case L::Tetragonal_Low:
      return {g("!       Y00           Y20           Y40           Y44+  (Strain)", 0, 4),
              g("!       Y44-          Y60           Y64+          Y64-  (Strain)", 4, 4)};
    case L::Tetragonal_High:
      return {g("!       Y00           Y20           Y40           Y44+   (Strain)", 0, 4),
              g("!       Y60           Y64+                               (Strain)", 4, 2)};
    case L::Rhombohedral_Low:
    case L::Trigonal_Low: return {g(trigonal_first, 0, 4), g(trigonal_second, 4, 1)};
    // Seven terms, 4 + 3. The fourth is Y43-, where the lower trigonal classes have Y43+ there and
    // Y43- fifth.
    case L::Rhombohedral_High:
    case L::Trigonal_3m1:
    case L::Trigonal_31m: return {g(trigonal_m_first, 0, 4), g(trigonal_m_second, 4, 3)};
    case L::Hexagonal_Low:
      return {g("!       Y00           Y20           Y40           Y60     (Strain)", 0, 4),
              g("!       Y66+          Y66-                                (Strain)", 4, 2)};
    // The low hexagonal list without its last term, Y66-, so the first five slots mean the same in
    // both classes.
    case L::Hexagonal_High:
      return {g("!       Y00           Y20           Y40           Y60      (Strain)", 0, 4),
              g("!       Y66+                                               (Strain)", 4, 1)};
    case L::Cubic_Low: return {g("!         K00            K41           K61           K62           K81   (Strain)", 0, 5)};
    // Not a shortened low cubic list: K62 is absent, so K81 moves from the fifth slot to the
    // fourth.
    case L::Cubic_High: return {g("!          K00           K41           K61           K81   (Strain)", 0, 4)};
    case L::None: break;
  }
  return {};
}

/// The six generalised size parameters of the quadratic form (the first six size slots).
void Quadratic_Size_Lines(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern) {
  // The G format keeps five significant digits for very small values: 0.0000012 would print as
  // 0.00000 with F13.5. The codes use the same width of 13 to stay aligned.
  Slot_Lines(model, out, phase, pattern, Phase_Slot::LorSiz, 6, "(6G13.5)", "(6F13.2)");
}

/// Twelve strain parameters in two groups of six from Str4.
void Twelve_Strain_Lines(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern) {
  // Two calls rather than one of twelve, so the lines alternate as values, codes, values, codes.
  // The second call covers Str4 + 6 to Str4 + 11.
  Slot_Lines(model, out, phase, pattern, Phase_Slot::Str4, 6, "(6G13.5)", "(6F13.2)");
  Slot_Lines(model, out, phase, pattern, Phase_Slot::Str4 + 6, 6, "(6G13.5)", "(6F13.2)");
}

// Writes at most one layout, the first that fits: axis, selective conditions or harmonics. A
// remaining code from -14 to 14, or 30, needs no lines here; other codes are refused.
void Write_Size_Lines(const Model_Type& model_record, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern) {
  const Phase_Data_Type& d = model_record.Phase_Data_Set(phase);
  const Size_Broadening size = d.Items.Size_Model;
  const std::int32_t model = Code_Number(size);
  // The reader takes the size lines only with these strain kinds.
  if (Quadratic_Size_Replaces_Models(d.Items.Str)) return;
  if (Has_Size_Axis(size)) {
    const auto& axis = d.Items.Size_Axis;
    // The axis goes out without a codes line. The text after the numbers is a label for the person
    // reading the file.
    out.Write("(3F8.4,12X,A)", axis[0], axis[1], axis[2], " Platelet-Needle vector (Size)");
  } else if (const std::int32_t conditions = Size_Condition_Count(size); conditions > 0) {
    out.Text("! Selective Size-Broadening:");
    out.Text("! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code");
    for (std::int32_t i = 1; i <= conditions; ++i) {
      // The loop counts from 1: condition 1 is Size_Cond[0] and its size sits in slot LorSiz. Both
      // index shifts must change together if the loop bounds do.
      const Size_Condition_Type& c = d.Size_Cond[static_cast<std::size_t>(i - 1)];
      const Param_Slot_Type& s = model_record.PHASE_PARAMS(phase, Phase_Slot::LorSiz - 1 + i, pattern);
      // Value and code share the line of their condition, unlike the slot groups, which put the
      // codes on a line below.
      out.Write("(3I3,4X,5F7.2,F12.5,F10.3)", c.Signs, c.N, s.Value, s.Code);
    }
  } else if (const std::int32_t a = std::abs(model); Is_Size_Harmonics(static_cast<Size_Broadening>(a))) {
    // A harmonic model given negative has the layout of its positive code.
    Group_Lines(model_record, out, phase, pattern, Size_Harmonic_Groups(a));
  } else if (model <= -15 || (model >= 15 && model != 30)) {
    // The reader expects six size coefficients that no layout of the writer holds.
    out.Refuse("Writing the size lines of Size-Model " + std::to_string(model));
  }
}

// Unlike the size lines, these blocks are not alternatives: several can apply to one phase, and
// they go out in a fixed order, ending with the Lorentzian strain.
void Write_Strain_Lines(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const Size_Strain str = d.Items.Str;
  const Special_Strain special = d.Items.Strain_Model;
  if (special == Special_Strain::Uniaxial) {
    const auto& axis = d.Items.Strain_Axis;
    out.Write("(3F8.4,12X,A)", axis[0], axis[1], axis[2], " Axial vector for microstrains");
  }
  if (Has_Additional_Strain(special)) {
    out.Text("! 5 additional strain parameters (IstrainModel>8)");
    // These are the first five of the twelve slots that Twelve_Strain_Lines writes from Str4.
    Slot_Lines(model, out, phase, pattern, Phase_Slot::Str4, 5, "(5F14.5)", "(5F14.2)");
  }
  // Either the strain kind or the size model can ask for this block; the single test writes it
  // once when both do.
  if (str == Size_Strain::Quadratic_Size || d.Items.Size_Model == Size_Broadening::Quadratic) {
    out.Text("! Generalised size parameters (quadratic form): ");
    out.Text("!      h2           k2           l2          2hk          2hl          2kl");
    Quadratic_Size_Lines(model, out, phase, pattern);
  }
  // Without a Laue class the strain goes out as twelve general parameters from Str4; with one, as
  // the table of that class from Str1.
  if (Has_Laue_Strain(str)) {
    if (d.Items.Strain_Laue == Laue_Class::None) {
      out.Text("! 12 General strain parameters:");
      Twelve_Strain_Lines(model, out, phase, pattern);
    } else {
      // The size parameters precede the strain coefficients in this combined kind, and go to
      // LorSiz slots that do not overlap the strain table written next.
      if (str == Size_Strain::Laue_Strain_Quadratic_Size) {
        out.Text("! Generalised size parameters (quadratic form):");
        Quadratic_Size_Lines(model, out, phase, pattern);
      }
      // Only Harmonic_Strain selects the spherical harmonics; the other strain kinds that reach
      // this line get the quartic S_hkl table.
      Group_Lines(model, out, phase, pattern, Laue_Strain_Groups(d.Items.Strain_Laue, str == Size_Strain::Harmonic_Strain));
    }
  } else if (str == Size_Strain::Quadratic_Size_Cell_Strain) {
    out.Text("! Generalised size parameters (quadratic form):");
    Quadratic_Size_Lines(model, out, phase, pattern);
    out.Text("! 12 Additional strain parameters:");
    Twelve_Strain_Lines(model, out, phase, pattern);
  }
  // The reader takes the Lorentzian strain line only with a strain model.
  if (Has_Strain_Model(d.Items) && Has_Strain_Mixing_Line(model.Phase_Pattern_Data(phase, pattern).Items.Npr)) {
    // Npr is held per pattern and the strain model per phase, so the same phase may have this line
    // in one pattern and not in another.
    out.Text("!  Lorentzian strain coeff.+ code ");
    const Param_Slot_Type& s = model.PHASE_PARAMS(phase, Phase_Slot::Strain_Lorentzian, pattern);
    out.Write("(2F14.5)", s.Value, s.Code);
  }
}

}  // namespace

// Writes the three shifts and ModS for a phase with Sol 1, then whatever the form of the model
// adds: an axis, a list of conditions, or the coefficient groups of a Laue class.
void WRITE_PEAK_SHIFTS(const Model_Type& model_record, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern) {
  const Phase_Data_Type& d = model_record.Phase_Data_Set(phase);
  // The reader takes the shift lines of a phase with Sol 1 only.
  if (d.Items.Sol != 1) return;
  const Shift_Model model = d.Items.ModS;
  // The numeric code is both written to the file and used below to recognise a condition count
  // that is too large.
  const std::int32_t mods = Code_Number(model);
  out.Text("!   Shift1    Shift2    Shift3    ModS");
  // Shortens the slot access for this phase and pattern. The explicit return type keeps it a
  // reference; plain deduction would copy the slot.
  const auto s = [&](std::int32_t slot) -> const Param_Slot_Type& {
    return model_record.PHASE_PARAMS(phase, slot, pattern);
  };
  // The slash in the format starts a new line: three values and ModS on the first, the three codes
  // under the values on the second.
  out.Write("(3F10.5,i8/3F10.2)", s(Phase_Slot::Shift1).Value, s(Phase_Slot::Shift2).Value, s(Phase_Slot::Shift3).Value,
            mods, s(Phase_Slot::Shift1).Code, s(Phase_Slot::Shift2).Code, s(Phase_Slot::Shift3).Code);
  // Axis and Conditions finish the block and return; the forms that break go on to the coefficient
  // groups after the switch.
  switch (Form_Of(model)) {
    case Shift_Model_Form::Axis: {
      const auto& axis = d.Items.Shift_Axis;
      // The same label serves both kinds of axis; the ModS code on the shift line tells the cosine
      // from the sine.
      out.Write("(3F8.4,12X,A)", axis[0], axis[1], axis[2], " Shift-cos(1) or Shift-sin(-1) axis");
      return;
    }
    case Shift_Model_Form::Conditions: {
      out.Text("! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ");
      const std::int32_t conditions = Shift_Condition_Count(model);
      // Condition i pairs Shift_Cond[i - 1] with slot Shift_Coefficients + i - 1, so condition 1
      // uses the first coefficient slot. The general model keeps its second-order terms in these
      // same slots.
      for (std::int32_t i = 1; i <= conditions; ++i)
        out.Write("(13X,5I7,F12.5,F10.3)", d.Shift_Cond[static_cast<std::size_t>(i - 1)],
                  s(Phase_Slot::Shift_Coefficients - 1 + i).Value, s(Phase_Slot::Shift_Coefficients - 1 + i).Code);
      return;
    }
    case Shift_Model_Form::Unknown:
      // A negative code beyond the conditions asks for more of them than a phase holds.
      if (mods < -N_SHIFT_CONDITIONS) {
        // With the limit of ten that the message gives, ModS -11 is refused and -10 is not. The
        // shift lines are already in `out` at this point, so the refusal has to be recorded there.
        out.Refuse("Writing more than ten selective shift conditions");
        return;
      }
      break;
    case Shift_Model_Form::None:
    case Shift_Model_Form::File:
    case Shift_Model_Form::General: break;
  }
  // A model without a Laue class gets an empty list, so nothing follows its shift lines.
  Group_Lines(model_record, out, phase, pattern, Laue_Shift_Groups(Shift_Laue_Class(model)));
}

// Size goes before strain because the reader takes the lines in sequence. Either part may write
// nothing, and a refusal in the size part does not stop the strain part from running.
void WRITE_SIZE_STRAIN(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern) {
  Write_Size_Lines(model, out, phase, pattern);
  Write_Strain_Lines(model, out, phase, pattern);
}

}  // namespace ks
