// standard_settings_magnetic.cpp
// Matching of a magnetic group against the standard Shubnikov groups of the magnetic data
// base, and the identification drivers that run the whole chain of settings.
#include <array>
#include <iostream>
#include <optional>
#include <set>
#include <span>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/settings/standard_settings_internal.hpp"

namespace ks {

using namespace standard_settings_detail;

namespace {

/// Data base numbers (from 1) of the candidates of a crystal system, and which table of
/// point operators their operators refer to.
struct Magnetic_Range_Type {
  std::int32_t First = 0, Last = -1;
  bool Hexagonal = false;
  const char* Name = "";
};

Magnetic_Range_Type Magnetic_Range(std::string_view laue) {
  if (Laue_Is(laue, {"-1"})) return {1, 7, false, "triclinic"};
  if (Laue_Is(laue, {"2/m"})) return {8, 98, false, "monoclinic"};
  if (Laue_Is(laue, {"mmm"})) return {99, 660, false, "orthorhombic"};
  if (Laue_Is(laue, {"4/m", "4/mmm"})) return {661, 1230, false, "tetragonal"};
  if (Laue_Is(laue, {"-3", "-3 R", "-3m", "-3m R", "-3m1", "-31m"})) return {1231, 1338, true, "trigonal"};
  if (Laue_Is(laue, {"6/m", "6/mmm"})) return {1339, 1502, true, "hexagonal"};
  if (Laue_Is(laue, {"m3", "m-3", "m3m", "m-3m"})) return {1503, 1651, false, "cubic"};
  return {};
}

/// Reads the magnetic data base when it is not loaded; false, with the error flag set to
/// the data base's own message, when it cannot be read.
bool Magnetic_Data_Base_Ready() {
  if (orvl::Magnetic_Data_Allocated && !orvl::BNS_Symbol.empty()) return true;
  orvl::Read_Magnetic_Database();
  if (!orvl::Magnetic_Data_Error()) return true;
  Set_Standard_Settings_Error(orvl::Trim_Text(orvl::Magnetic_Data_Error_Text()));
  return false;
}

/// The group in one of the settings of its crystal system.
struct Magnetic_Setting_Type {
  Rational_Matrix_Type W;        // 4 x 4, from the given setting to this one
  SPG_TYPE Gs;                   // the group rewritten in this setting
  bool Valid = true;
  std::vector<SYMM_OPER_TYPE> Gen;
  std::int32_t N_Gen = 0;
  std::vector<std::int32_t> Point;  // point-operator number (from 1) of each operator of Gs
  Rational_Matrix_Type P;
};

/// The group g rewritten in the basis w (4 x 4) as a new group record; translations are
/// brought into [0, 1) first, which changes no operator of the group and keeps the symbols
/// within the length the group constructor reads.
bool Rewrite_Group(const SPG_TYPE& g, const Rational_Matrix_Type& w, SPG_TYPE& gs) {
  Rational_Matrix_Type winv;
  orvl::Rational_Gauss_Jordan_Inverse(w, winv);
  std::vector<std::string> symbols;
  const std::int32_t multip = std::min(g.Multip, static_cast<std::int32_t>(g.Op.size()));
  for (std::int32_t j = 0; j < multip; ++j) {
    const SYMM_OPER_TYPE& op = g.Op[static_cast<std::size_t>(j)];
    Rational_Matrix_Type x = orvl::Rational_Matrix_Product(winv, orvl::Rational_Matrix_Product(op.Matrix, w));
    Reduce_Translations(x);
    symbols.push_back(Get_Symb_From_Rational_Mat(x, "xyz", op.Time_Inv));
  }
  Group_Constructor_Gen(symbols, gs);
  if (Rational_Groups_Error()) return false;
  gs.Laue_Class = g.Laue_Class;
  gs.Point_Group = g.Point_Group;
  return true;
}

/// Number (from 1) of the first point operator equal to the rotation block of m; 0 if none.
std::int32_t Point_Operator(const std::vector<Rational_Matrix_Type>& table, const Rational_Matrix_Type& m) {
  const Rational_Matrix_Type w = Rotation_Block(m);
  for (std::size_t k = 0; k < table.size(); ++k)
    if (orvl::Rational_Matrices_Equal(table[k], w)) return static_cast<std::int32_t>(k + 1);
  return 0;
}

std::vector<Rational_Matrix_Type> Point_Operator_Table(bool hexagonal) {
  const std::vector<orvl::Int_Matrix_3x3>& source = hexagonal ? orvl::Hex_PointOp_Matrix : orvl::PointOp_Matrix;
  std::vector<Rational_Matrix_Type> table;
  for (const orvl::Int_Matrix_3x3& m : source) {
    Rational_Matrix_Type r(3, 3);
    for (std::int32_t i = 0; i < 3; ++i)
      for (std::int32_t j = 0; j < 3; ++j)
        r(i, j) = orvl::Rational_From_Int(m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
    table.push_back(r);
  }
  return table;
}

/// The lattice part of a BNS symbol: its letter and the subscript after "_", else a blank.
std::string BNS_Lattice(const std::string& symbol) {
  std::string s(2, ' ');
  if (!symbol.empty()) s[0] = symbol[0];
  if (symbol.size() > 2 && symbol[1] == '_') s[1] = symbol[2];
  return s;
}

/// The generators of setting s with the translations of the data base operators of group c
/// that have their point operator and time inversion; fewer when one has no partner.
std::vector<SYMM_OPER_TYPE> Standard_Forms(const Magnetic_Setting_Type& s, const std::vector<std::int32_t>& gen_point,
                                           std::size_t c) {
  std::vector<SYMM_OPER_TYPE> forms;
  const auto n_ops = static_cast<std::size_t>(std::max(orvl::Operator_Count[c], 0));
  for (std::int32_t b = 0; b < s.N_Gen; ++b) {
    const SYMM_OPER_TYPE& gen = s.Gen[static_cast<std::size_t>(b)];
    for (std::size_t k = 0; k < n_ops && k < orvl::BNS_Op_Point[c].size(); ++k) {
      if (orvl::BNS_Op_Point[c][k] != gen_point[static_cast<std::size_t>(b)] ||
          orvl::BNS_Op_Time_Inversion[c][k] != gen.Time_Inv)
        continue;
      SYMM_OPER_TYPE form = gen;
      const std::int32_t den = orvl::BNS_Op_Denominator[c][k];
      for (std::int32_t i = 0; i < 3; ++i)
        form.Matrix(i, form.Matrix.Columns - 1) =
            Q(orvl::BNS_Op_Translation[c][k][static_cast<std::size_t>(i)], den == 0 ? 1 : den);
      forms.push_back(form);
      break;
    }
  }
  return forms;
}

/// An operator as a comparable key: point operator, translation in [0, 1) and time
/// inversion.
using Operator_Key = std::array<std::int64_t, 8>;

Operator_Key Key_Of(std::int32_t point, std::span<const RATIONAL> t, std::int32_t time) {
  Operator_Key k{point, 0, 0, 0, 0, 0, 0, time};
  for (std::size_t i = 0; i < 3; ++i) {
    RATIONAL x = orvl::Rational_Reduce(t[i]);
    orvl::Rational_Reduce_Mod_One(x);
    x = orvl::Rational_Reduce(x);
    k[1 + 2 * i] = x.Numerator;
    k[2 + 2 * i] = x.Denominator;
  }
  return k;
}

/// The operators of data base group c with its lattice translations, as keys.
std::set<Operator_Key> Data_Base_Operators(std::size_t c) {
  std::vector<std::vector<RATIONAL>> lattice = {{Q(0), Q(0), Q(0)}};
  for (std::size_t j = 0; j < orvl::BNS_Lattice_Vector[c].size() && j < static_cast<std::size_t>(orvl::BNS_Lattice_Count[c]);
       ++j) {
    const std::int32_t den = std::max(orvl::BNS_Lattice_Denominator[c][j], 1);
    const auto& l = orvl::BNS_Lattice_Vector[c][j];
    lattice.push_back({Q(l[0], den), Q(l[1], den), Q(l[2], den)});
  }
  std::set<Operator_Key> keys;
  for (std::size_t k = 0; k < orvl::BNS_Op_Point[c].size() && k < static_cast<std::size_t>(orvl::Operator_Count[c]); ++k) {
    const std::int32_t den = std::max(orvl::BNS_Op_Denominator[c][k], 1);
    const auto& t = orvl::BNS_Op_Translation[c][k];
    for (const std::vector<RATIONAL>& l : lattice) {
      const std::array<RATIONAL, 3> x = {Q(t[0], den) + l[0], Q(t[1], den) + l[1], Q(t[2], den) + l[2]};
      keys.insert(Key_Of(orvl::BNS_Op_Point[c][k], x, orvl::BNS_Op_Time_Inversion[c][k]));
    }
  }
  return keys;
}

/// Whether every operator of the setting, its origin moved to o, is an operator of data
/// base group c and the two groups have the same operators. The generators alone agree
/// also for groups of the same generators and lattice type whose lattices are not the same.
bool Same_Group(const Magnetic_Setting_Type& s, std::span<const RATIONAL> o, std::size_t c) {
  const std::set<Operator_Key> target = Data_Base_Operators(c);
  std::set<Operator_Key> keys;
  for (std::int32_t k = 0; k < s.Gs.Multip; ++k) {
    const Rational_Matrix_Type& m = s.Gs.Op[static_cast<std::size_t>(k)].Matrix;
    const std::vector<RATIONAL> wo = orvl::Rational_Matrix_Vector_Product(Rotation_Block(m), o);
    std::array<RATIONAL, 3> t{};
    for (std::int32_t i = 0; i < 3; ++i)
      t[static_cast<std::size_t>(i)] = m(i, m.Columns - 1) + wo[static_cast<std::size_t>(i)] - o[static_cast<std::size_t>(i)];
    const Operator_Key key = Key_Of(s.Point[static_cast<std::size_t>(k)], t, s.Gs.Op[static_cast<std::size_t>(k)].Time_Inv);
    if (!target.count(key)) return false;
    keys.insert(key);
  }
  return keys.size() == target.size();
}

/// The anti-translation of the triclinic candidates of the data base (P_S1, P_S-1): the
/// translation of their time-inverted identity.
std::optional<std::vector<RATIONAL>> Triclinic_Anti_Translation(const Magnetic_Range_Type& range) {
  for (std::int32_t number = range.First; number <= range.Last; ++number) {
    const auto c = static_cast<std::size_t>(number - 1);
    if (c >= orvl::Magnetic_Type.size() || orvl::Magnetic_Type[c] != 4) continue;
    for (std::size_t k = 0; k < orvl::BNS_Op_Point[c].size(); ++k)
      if (orvl::BNS_Op_Point[c][k] == 1 && orvl::BNS_Op_Time_Inversion[c][k] == -1) {
        const std::int32_t den = std::max(orvl::BNS_Op_Denominator[c][k], 1);
        const auto& t = orvl::BNS_Op_Translation[c][k];
        return std::vector<RATIONAL>{Q(t[0], den), Q(t[1], den), Q(t[2], den)};
      }
  }
  return std::nullopt;
}

/// A unimodular change of basis c (elements -1, 0, 1) that turns the anti-translation
/// `from` into `to` modulo the lattice (c to = from modulo integers); the identity when
/// there is none.
Rational_Matrix_Type Basis_Moving_Anti_Translation(std::span<const RATIONAL> from, std::span<const RATIONAL> to) {
  Rational_Matrix_Type c(3, 3);
  for (std::int32_t code = 0; code < 19683; ++code) {
    std::int32_t x = code;
    for (RATIONAL& e : c.Elements) {
      e = Q(x % 3 - 1);
      x /= 3;
    }
    if (orvl::Rational_Determinant(c) != 1) continue;
    const std::vector<RATIONAL> image = orvl::Rational_Matrix_Vector_Product(c, to);
    bool same = true;
    for (std::size_t i = 0; i < 3 && same; ++i) same = Has_Integer_Value(image[i] - from[i]);
    if (same) return c;
  }
  return orvl::Rational_Unit_Matrix(3);
}

}  // namespace

void Match_Shubnikov_Group(SPG_TYPE& g, const Rational_Matrix_Type& p, const Rational_Matrix_Type& m, bool verbose) {
  if (g.Op_Dim != 4) {
    Set_Standard_Settings_Error("Error in Match_Shubnikov_Group. Group dimension different from 4.");
    return;
  }
  if (!Magnetic_Data_Base_Ready()) return;
  const Magnetic_Range_Type range = Magnetic_Range(g.Laue_Class);
  if (range.Last < 0) {
    Set_Standard_Settings_Error("Error in Match_Shubnikov_Group. Unknown Laue class");
    return;
  }
  if (verbose)
    std::cout << "         => Matching representation against standard " << range.Name << " magnetic groups...\n";
  const std::vector<Rational_Matrix_Type> points = Point_Operator_Table(range.Hexagonal);
  std::vector<Rational_Matrix_Type> settings;
  std::int32_t n = 0;
  Get_Setting_Matrices(g.Laue_Class, settings, n);
  const Rational_Matrix_Type t = orvl::Rational_Matrix_Product(p, m);

  std::vector<Magnetic_Setting_Type> s(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < s.size(); ++i) {
    Magnetic_Setting_Type& si = s[i];
    si.W = Augmented(orvl::Rational_Matrix_Product(t, settings[i]));
    if (!Rewrite_Group(g, si.W, si.Gs)) {
      Set_Standard_Settings_Error("Error in Match_Shubnikov_Group. " + orvl::Trim_Text(Rational_Groups_Error_Text()));
      return;
    }
    // Any basis suits a triclinic group, but its anti-translation must be the one of the
    // standard setting for the transformation to reach the standard operators.
    if (range.First == 1 && si.Gs.Num_aLat > 0) {
      if (const auto anti = Triclinic_Anti_Translation(range)) {
        const Rational_Matrix_Type c = Basis_Moving_Anti_Translation(si.Gs.Anti_Translations.Column(0), *anti);
        settings[i] = orvl::Rational_Matrix_Product(settings[i], c);
        si.W = Augmented(orvl::Rational_Matrix_Product(t, settings[i]));
        if (!Rewrite_Group(g, si.W, si.Gs)) {
          Set_Standard_Settings_Error("Error in Match_Shubnikov_Group. " +
                                      orvl::Trim_Text(Rational_Groups_Error_Text()));
          return;
        }
      }
    }
    for (std::int32_t k = 0; k < si.Gs.Multip; ++k) {
      const std::int32_t point = Point_Operator(points, si.Gs.Op[static_cast<std::size_t>(k)].Matrix);
      if (point == 0) {
        Set_Standard_Settings_Error(
            "Error in Magnetic_Space_Group_Matching. A symmetry operation of the group cannot be matched against "
            "tabulated symmetry operations");
        return;
      }
      si.Point.push_back(point);
    }
  }
  for (Magnetic_Setting_Type& si : s) {
    Get_Magnetic_Lattice_Type(si.Gs);
    si.Gs.Magnetic_Lattice_Type.resize(2, ' ');
    // A lattice type that cannot be found equals no symbol of the data base.
    if (Standard_Settings_Error()) si.Gs.Magnetic_Lattice_Type[1] = 'Z';
    if (Laue_Is(si.Gs.Laue_Class, {"-1"}) && si.Gs.Magnetic_Lattice_Type.size() > 1 &&
        si.Gs.Magnetic_Lattice_Type[1] != ' ')
      si.Gs.Magnetic_Lattice_Type[1] = 'S';
    // A setting in which the generators of the class cannot be picked takes no part.
    Get_Generators(si.Gs.Laue_Class, si.Gs.Op, si.Gs.Multip, si.Gen, si.N_Gen);
    if (Standard_Settings_Error()) {
      si.Valid = false;
      continue;
    }
    Get_P_Matrix(si.Gs, si.P);
    if (Standard_Settings_Error()) si.Valid = false;
  }
  Clear_Standard_Settings_Error();

  const std::int32_t reduced = g.Multip / (g.Num_Lat + 1);
  for (std::int32_t number = range.First; number <= range.Last; ++number) {
    const auto c = static_cast<std::size_t>(number - 1);
    if (c >= orvl::Magnetic_Type.size()) break;
    if (orvl::Magnetic_Type[c] != g.MagType || orvl::Operator_Count[c] != reduced) continue;
    const std::string symbol = orvl::Trim_Text(orvl::BNS_Symbol[c]);
    const std::string lattice = BNS_Lattice(symbol);
    for (std::size_t i = 0; i < s.size(); ++i) {
      const Magnetic_Setting_Type& si = s[i];
      if (!si.Valid || si.Gs.Magnetic_Lattice_Type != lattice) continue;
      // The generators are operators of Gs, so each has its point-operator number there.
      std::vector<std::int32_t> gen_point;
      for (std::int32_t b = 0; b < si.N_Gen; ++b)
        for (std::int32_t k = 0; k < si.Gs.Multip; ++k)
          if (Equal_Symm_Oper(si.Gs.Op[static_cast<std::size_t>(k)], si.Gen[static_cast<std::size_t>(b)])) {
            gen_point.push_back(si.Point[static_cast<std::size_t>(k)]);
            break;
          }
      if (static_cast<std::int32_t>(gen_point.size()) != si.N_Gen) {
        Set_Standard_Settings_Error("Error in Match_Shubnikov_Group. Generator cannot be mapped.");
        return;
      }
      const std::vector<SYMM_OPER_TYPE> forms = Standard_Forms(si, gen_point, c);
      if (static_cast<std::int32_t>(forms.size()) != si.N_Gen) continue;
      if (verbose) std::cout << "            Trying to match magnetic space group " << symbol << ", setting " << i + 1;
      std::vector<RATIONAL> shift;
      bool found = false;
      Get_Origin_Shift(si.Gen, forms, si.N_Gen, si.P, shift, found);
      if (found) found = Same_Group(si, shift, c);
      if (!found) {
        if (verbose) std::cout << "        Failed\n";
        continue;
      }
      // The origin in the given basis; each term of the symbol is one new basis vector.
      const std::vector<RATIONAL> origin =
          orvl::Rational_Matrix_Vector_Product(orvl::Rational_Matrix_Product(t, settings[i]), shift);
      const std::string setting = Setting_Symbol(orvl::Rational_Matrix_Product(t, settings[i]), origin);
      if (verbose)
        std::cout << "        Done!\n"
                  << "            Original setting --> Standard magnetic setting: " << setting << '\n';
      g.Shubnikov_Group_Symbol = orvl::Pad_Text(orvl::BNS_Symbol[c], orvl::Magnetic_Symbol_Length);
      g.Shubnikov_Group_Number = number;
      g.To_Standard_Shubnikov_Group = setting;
      return;
    }
  }
  Set_Standard_Settings_Error("Unable to indentify the magnetic group");
}

// ---------------------------------------------------------------------------
// Identification drivers
// ---------------------------------------------------------------------------
namespace {

/// The chain P -> M' -> Mc -> M of a group whose Laue class is set, kept for the caller in
/// Last_Standard_Setting; false at the first step that sets the error flag.
bool Standard_Setting_Chain(const SPG_TYPE& g, bool anti, bool verbose) {
  Standard_Setting_Matrices_Type& s = Last_Standard_Setting;
  Get_P_Matrix(g, s.P, anti, verbose);
  if (Standard_Settings_Error()) return false;
  Get_Mp_Matrix(g, s.P, s.Mp, verbose);
  if (Standard_Settings_Error()) return false;
  Get_Mc_Matrix(g.Laue_Class, s.Mp, s.Mc, verbose);
  if (Standard_Settings_Error()) return false;
  s.M = orvl::Rational_Matrix_Product(s.Mp, s.Mc);
  Get_Lattice_Type_from_M(s.M, s.Lattice_Letter);
  return !Standard_Settings_Error();
}

}  // namespace

void Identify_Space_Group(SPG_TYPE& g, bool verbose) {
  if (!Standard_Setting_Chain(g, true, verbose)) return;
  std::vector<Rational_Matrix_Type> a;
  std::int32_t n = 0;
  Get_Alternative_Settings(g.Laue_Class, a, n);
  const Standard_Setting_Matrices_Type& s = Last_Standard_Setting;
  Match_Space_Group(g, s.P, s.M, a, n, verbose);
}

void Identify_Group_Unchecked(SPG_TYPE& g, bool verbose) {
  if (!Magnetic_Data_Base_Ready()) return;
  Identify_Crystallographic_Point_Group(g);
  if (Standard_Settings_Error()) return;
  Identify_Laue_Class(g);
  if (Standard_Settings_Error()) return;
  if (!Standard_Setting_Chain(g, false, verbose)) return;
  const Standard_Setting_Matrices_Type& s = Last_Standard_Setting;
  Match_Shubnikov_Group(g, s.P, s.M, verbose);
}

void Identify_Group(SPG_TYPE& g, bool verbose) {
  if (g.Op_Dim < 4) {
    Set_Standard_Settings_Error("Error in Identify_Group. Group dimension < 4.");
    return;
  }
  if (g.Op_Dim > 4) {
    Set_Standard_Settings_Error("Error in Identify_Group. Superspace groups not implemented yet");
    return;
  }
  Clear_Standard_Settings_Error();
  Identify_Group_Unchecked(g, verbose);
}

}  // namespace ks
