// param_names.cpp
// Names of the refinable parameters: the naming routine of every kind of slot, the walk of
// SET_PARAM_NAMES over the code tables, and the list of the names of every parameter the
// model could refine.
#include "refinement/codes/param_names.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>

#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/codes/code_tables_internal.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

namespace {

// ----------------------------------------------------------------------------
// Forming a name piece by piece
// ----------------------------------------------------------------------------

/// Writes the pieces of a name into a field of `length` characters. A piece that does not
/// fit the room left is not written and ends the writing; the name then ends in " ..?".
class Name_Writer {
 public:
  explicit Name_Writer(std::size_t length) : length_(length) {}

  void Text(std::string_view piece) {
    if (full_) return;
    if (text_.size() + piece.size() > length_) {
      full_ = true;
      return;
    }
    text_.append(piece);
  }
  /// v right-justified in `width` characters; a number that needs more digits takes them.
  void Number(std::int64_t v, std::size_t width) {
    const std::string digits = std::to_string(v);
    Text(std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits);
  }
  /// v in as many digits as it has.
  void Number(std::int64_t v) { Number(v, 0); }

  /// The finished name; with `remove_blanks` the blanks left by number fields are removed
  /// before the marker of a name that did not fit is added.
  std::string Finish(bool remove_blanks = false) const {
    std::string t = remove_blanks ? orvl::Trim_Text(orvl::Remove_Blanks(text_)) : text_;
    if (full_) t = orvl::Trim_Text(t) + " ..?";
    return orvl::Pad_Text(t, length_);
  }

 private:
  std::string text_;
  std::size_t length_;
  bool full_ = false;
};

bool Phase_In_Table(std::int32_t p) { return p >= 1 && p <= NPHT; }
bool Pattern_In_Table(std::int32_t q) { return q >= 1 && q <= NPATT; }

// ----------------------------------------------------------------------------
// Atom slots
// ----------------------------------------------------------------------------

/// Prefixes of atom slots 6 to 15 by the columns of the phase's kind: Isy = -2, Hel = 2,
/// Jbt = 1 or 10, -1 or -10, 5, -6 with MagPh above 1, -6 otherwise, 7, -7, 4, any other.
/// An empty prefix leaves the slot to the later columns.
enum Atom_Column { Basis, Helix, Cart, Spher, Cone, Sph6, Cart6, Hom7, Homm7, Rigid, Other, N_Columns };
constexpr std::array<std::array<const char*, N_Columns>, 10> Moment_Prefix{{
    {"C1_", "Mr_", "Rx_", "Rmom_", "Rmom_", "Rmom_", "Rx_", "Mx_", "Mom_", "Rmom_", "Rmom_"},
    {"C2_", "Mi_", "Ry_", "RPhi_", "RPhi_", "RPhi_", "Ry_", "My_", "Mphi_", "ThRGB_", "ThRGB_"},
    {"C3_", "HChi_", "Rz_", "RThet_", "Mphas_", "RThet_", "Rz_", "Mz_", "MTheta_", "PhRGB_", "PhRGB_"},
    {"C4_", "HPhi_", "Ix_", "Imon_", "PhCon_", "Dm_In_", "Dm_In_", "Dm_In_", "Dm_In_", "Dm_In_", "Dm_In_"},
    {"C5_", "HThet_", "Iy_", "IPhi_", "ThCon_", "TheIn_", "TheIn_", "TheIn_", "TheIn_", "TheIn_", "TheIn_"},
    {"C6_", "", "Iz_", "IThet_", "PhiIn_", "PhiIn_", "PhiIn_", "PhiIn_", "PhiIn_", "PhiIn_", "PhiIn_"},
    {"", "", "Mphas_", "X_RGB_", "X_RGB_", "X_RGB_", "X_RGB_", "X_RGB_", "X_RGB_", "X_RGB_", "X_RGB_"},
    {"C7_", "", "bet11_", "bet11_", "bet11_", "bet11_", "bet11_", "bet11_", "bet11_", "Y_RGB_", "bet11_"},
    {"C8_", "", "bet22_", "bet22_", "bet22_", "bet22_", "bet22_", "bet22_", "bet22_", "Z_RGB_", "bet22_"},
    {"C9_", "", "bet33_", "bet33_", "bet33_", "bet33_", "bet33_", "bet33_", "bet33_", "ChRGB_", "bet33_"},
}};

/// Stems of the modulation slots of phases with Jbt = 7 (first index 0) or -7 (1):
/// moments, then displacements, six components per harmonic.
constexpr std::array<std::array<std::array<const char*, 6>, 2>, 2> Modulation_Stem{{
    {{{"Mcos_x", "Mcos_y", "Mcos_z", "Msin_x", "Msin_y", "Msin_z"},
      {"Ucos_x", "Ucos_y", "Ucos_z", "Usin_x", "Usin_y", "Usin_z"}}},
    {{{"MomCos", "MPhiCos", "MThetaCos", "MomSin", "MPhiSin", "MThetaSin"},
      {"UmodCos", "UPhiCos", "UThetaCos", "UmodSin", "UPhiSin", "UThetaSin"}}},
}};

Atom_Column Jbt_Column(Phase_Kind kind, float magph) {
  switch (kind) {
    case Phase_Kind::Magnetic:
    case Phase_Kind::Crystal_Magnetic: return Cart;
    case Phase_Kind::Magnetic_Spherical:
    case Phase_Kind::Crystal_Magnetic_Spherical: return Spher;
    case Phase_Kind::Conical: return Cone;
    case Phase_Kind::Magnetic_Symmetry_Modes: return magph > 1.0f ? Sph6 : Cart6;
    case Phase_Kind::Modulated: return Hom7;
    case Phase_Kind::Modulated_Spherical: return Homm7;
    case Phase_Kind::Rigid_Body: return Rigid;
    case Phase_Kind::Crystal:
    case Phase_Kind::Profile_Matching_Fixed:
    case Phase_Kind::Profile_Matching_Fixed_F2:
    case Phase_Kind::Profile_Matching_Variable:
    case Phase_Kind::Profile_Matching_Variable_F2:
    case Phase_Kind::Rigid_Body_Negative:
    case Phase_Kind::Conical_Negative:
    case Phase_Kind::Symmetry_Modes:
    case Phase_Kind::Modulated_Crystal_Magnetic:
    case Phase_Kind::Modulated_Crystal_Magnetic_Spherical: return Other;
  }
  return Other;
}

/// Prefix of atom slot s (empty: the slot has no name), and for form-factor slots the text
/// piece that already holds the label.
std::string Atom_Prefix(std::int32_t s, const Phase_Items_Type& ph, float magph) {
  static constexpr std::array<const char*, 5> First{"X_", "Y_", "Z_", "Biso_", "Occ_"};
  static constexpr std::array<const char*, 3> Cross{"bet12_", "bet13_", "bet23_"};
  if (s <= 0) return {};
  if (s <= 5) return First[static_cast<std::size_t>(s - 1)];
  if (s <= 15) {
    const auto& row = Moment_Prefix[static_cast<std::size_t>(s - 6)];
    if (ph.Isy == Symmetry_Input::Basis_Functions && *row[Basis]) return row[Basis];
    if (ph.Hel == Helix_Model::Multi_Helix && *row[Helix]) return row[Helix];
    return row[Jbt_Column(ph.Jbt, magph)];
  }
  if (s <= 18) return Cross[static_cast<std::size_t>(s - 16)];
  if (Model_Of(ph.Jbt) == Phase_Kind::Modulated) {
    if (s < 21 || s > 68) return {};
    const std::int32_t k = s < 45 ? s - 21 : s - 45;
    const std::size_t form = ph.Jbt == Phase_Kind::Modulated ? 0 : 1;
    const auto& stem = Modulation_Stem[form][s < 45 ? 0 : 1][static_cast<std::size_t>(k % 6)];
    return std::string(stem) + "[" + std::to_string(k / 6 + 1) + "]_";
  }
  return "FF" + std::to_string(s - 18) + "_";
}

// ----------------------------------------------------------------------------
// Phase-profile slots
// ----------------------------------------------------------------------------

/// Base of a profile name: a text, with a number written after it when Number >= 0, in a
/// field of Width characters whose blanks are removed.
struct Profile_Base_Type {
  std::string Text;
  std::int32_t Number = -1;
  std::size_t Width = 0;
  bool Joined = false;  ///< base and suffix assigned as one text, cut without marker
};

/// Columns of the profile slots 1 to 40: integrated intensities without and with domains,
/// time of flight, constant wavelength, any other unit.
enum Profile_Column { Int0, IntD, Tof, Cw, Oth };

/// The slots 1 to 40 that name one text per column; "-" marks the slots named by a rule of
/// their own below, "" a slot without a name.
constexpr std::array<std::array<const char*, 5>, 40> Profile_Table{{
    {"Scale1", "Scale", "Scale", "Scale", "Scale"},
    {"Scale2", "Dom_x1", "Bover", "Bover", "Bover"},
    {"Scale3", "Dom_x2", "Sig-2", "-", ""},
    {"Scale4", "Dom_x3", "Sig-1", "-", ""},
    {"Scale5", "Dom_x4", "Sig-0", "-", ""},
    {"Cell_A", "Cell_A", "Cell_A", "Cell_A", "Cell_A"},
    {"Cell_B", "Cell_B", "Cell_B", "Cell_B", "Cell_B"},
    {"Cell_C", "Cell_C", "Cell_C", "Cell_C", "Cell_C"},
    {"Cell_D", "Cell_D", "Cell_D", "Cell_D", "Cell_D"},
    {"Cell_E", "Cell_E", "Cell_E", "Cell_E", "Cell_E"},
    {"Cell_F", "Cell_F", "Cell_F", "Cell_F", "Cell_F"},
    {"Scale6", "Dom_x5", "Or1", "Or1", "Or1"},
    {"Ext1", "Ext1", "Or2", "Or2", "Or2"},
    {"Ext2", "Ext2", "Alpha0", "Asym1", "Asym1"},
    {"Ext3", "Ext3", "XTOF", "-", ""},
    {"Ext4", "Ext4", "YTOF", "-", ""},
    {"Ext5", "Ext5", "ExtTOF", "-", ""},
    {"Ext6", "Ext6", "Strain1", "Strain1", "Strain1"},
    {"Ext7", "Ext7", "Strain2", "Strain2", "Strain2"},
    {"-", "-", "-", "-", "-"}, {"-", "-", "-", "-", "-"}, {"-", "-", "-", "-", "-"}, {"-", "-", "-", "-", "-"},
    {"-", "-", "-", "-", "-"}, {"-", "-", "-", "-", "-"}, {"-", "-", "-", "-", "-"}, {"-", "-", "-", "-", "-"},
    {"-", "-", "-", "-", "-"}, {"-", "-", "-", "-", "-"}, {"-", "-", "-", "-", "-"}, {"-", "-", "-", "-", "-"},
    {"-", "-", "-", "-", "-"},
    {"Scale20", "Dom_x19", "LorStr", "LorStr", "LorStr"},
    {"Scale21", "Dom_x20", "Z1", "G-Size", "G-Size"},
    {"x-Lamb1_2", "x-Lamb1_2", "Beta0", "Asym2", "Asym2"},
    {"Scale22", "Dom_x21", "Alpha1", "Asym3", "Asym3"},
    {"Scale23", "Dom_x22", "Beta1", "Asym4", "Asym4"},
    {"Scale24", "Dom_x23", "Shift1", "Shift1", "Shift1"},
    {"Chir_frac", "Chir_frac", "Shift2", "Shift2", "Shift2"},
    {"", "", "Shift3", "Shift3", "Shift3"},
}};

/// Slots 41 to 63: time of flight, any other unit ("-": by the profile function).
constexpr std::array<std::array<const char*, 2>, 23> Profile_Table_41{{
    {"TOF_Abs1", "-"},     {"TOF_Abs2", "-"},   {"U-Lam2", "U-Lam2"}, {"V-Lam2", "V-Lam2"},
    {"W-Lam2", "W-Lam2"},  {"Gam-2", "U-Rght"}, {"Gam-1", "V-Rght"},  {"Gam-0", "W-Rght"},
    {"LStr", "EtaRght0"},  {"LSiz", "X-Rght"},  {"Z0", "L-Size"},     {"-", "-"},
    {"-", "-"},            {"-", "-"},          {"-", "-"},           {"-", "-"},
    {"-", "-"},            {"-", "-"},          {"-", "-"},           {"Alph0t", "Alph0t"},
    {"Beta0t", "Beta0t"},  {"Alph1t", "Alph1t"}, {"Beta1t", "Beta1t"},
}};

/// The constant-wavelength names of slots 3 to 5 and 15 to 17, which follow the profile function.
std::string Cw_Shape_Name(std::int32_t s, Peak_Shape shape) {
  const Peak_Shape_Row& row = Shape_Row(shape);
  const bool left = row.Split;
  switch (s) {
    case 3: return left ? "U-left" : "U-Cagl";
    case 4: return left ? "V-left" : "V-Cagl";
    case 5: return left ? "W-left" : "W-Cagl";
    case 15: return left ? "X-left" : "X-tan";
    case 16: return left ? "Y-left" : "Y-cos";
    default: return std::string(row.Shape1_Name);
  }
}

Profile_Base_Type Profile_Base(const Model_Type& model, std::int32_t p, std::int32_t s, std::int32_t q) {
  const Phase_Items_Type& ph = model.Phase_Data_Set(p).Items;
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(p, q).Items;
  const X_Unit uni = model.Pattern_Data_Set(q).Items.Uni;
  if (s <= 40) {
    Profile_Column col = pp.Irf == Reflection_List::Integrated ? (ph.N_Domains == 0 ? Int0 : IntD)
                         : uni == X_Unit::Time_Of_Flight       ? Tof
                         : uni == X_Unit::Two_Theta            ? Cw
                                                               : Oth;
    if (s == 35 && uni == X_Unit::Time_Of_Flight) col = Tof;
    const std::string t = Profile_Table[static_cast<std::size_t>(s - 1)][col];
    if (t != "-") return {t};
    if (s >= 20 && s <= 32) {
      if (col == Int0) return {"Scale", s - 13};
      if (col == IntD) return {"Dom_x", s - 14};
      return {"Strain", s - 17};
    }
    return {Cw_Shape_Name(s, pp.Npr)};
  }
  if (s <= 63) {
    const std::string t = Profile_Table_41[static_cast<std::size_t>(s - 41)][uni == X_Unit::Time_Of_Flight ? 0 : 1];
    if (t != "-") return {t};
    if (s >= 52) return {"Size", s - 50};
    const bool asym = Has_Axial_Divergence(pp.Npr);
    if (s == 41) return {asym ? "SL_asym" : "Shp1"};
    return {asym ? "DL_asym" : "Shp2"};
  }
  if (s <= 84) {
    if (Has_General_Shift_Names(ph.ModS)) return s <= 69 ? Profile_Base_Type{"D2_Shf", s - 63, 1} : Profile_Base_Type{"D4_Shf", s - 69, 3};
    return {"Shf", s - 63, 3};
  }
  if (s <= 94) return s % 2 == 1 ? Profile_Base_Type{"PO_MDol_", (s - 83) / 2} : Profile_Base_Type{"PO_Frac_", (s - 84) / 2};
  if (s <= 97) {
    static constexpr std::array<const char*, 3> Phase_Zero{"phZero", "phSyCos", "phSySin"};
    return {Phase_Zero[static_cast<std::size_t>(s - 95)], -1, 0, true};
  }
  const std::int32_t last = ph.Last_Slot;
  if (ph.Furth > 0 && s <= last && s <= MPAR)
    return {orvl::Trim_Text(model.Phase_Data_Set(p).Further_Names[static_cast<std::size_t>(s - 1)]), -1, 0, true};
  const std::int32_t j = s - last;
  if (pp.Nsp_Ref > 0 && j > 0) {
    static constexpr std::array<const char*, 5> Special{"DYG2_ref", "DHG2_ref", "DHLo_ref", "Shft_ref", "DUS1_ref"};
    return {Special[static_cast<std::size_t>(j % 5)], (j - 1) / 5 + 1, 4};
  }
  return {};
}

/// The suffix "_ph" + phase + "_pat" + pattern of the profile names: the numbers are written
/// in fields of 3 whose blanks are removed, that is in as many digits as they have.
std::string Profile_Suffix(std::int32_t p, std::int32_t q) {
  return "_ph" + std::to_string(p) + "_pat" + std::to_string(q);
}

// ----------------------------------------------------------------------------
// Pattern slots
// ----------------------------------------------------------------------------

constexpr std::array<std::array<const char*, 13>, 2> Pattern_Table{{
    {"Zero", "SyCos", "SySin", "Ztherm", "Dtt1t", "Dtt2t", "Xcross", "Wcross", "Lambda", "P0_mabs", "Cp_mabs",
     "Tau_mabs", "Lambda_rat"},
    {"Zero", "Dtt1", "Dtt2", "Ztherm", "Dtt1t", "Dtt2t", "Xcross", "Wcross", "TOF_2Theta", "P0_mabs", "Cp_mabs",
     "Tau_mabs", "Lambda_rat"},
}};

// ----------------------------------------------------------------------------
// The walk over the code tables
// ----------------------------------------------------------------------------

using code_tables::Atom_Base;
using code_tables::Domain_Count;
using code_tables::Domain_Record;
using code_tables::Phase_Atoms;
using code_tables::Phase_Kvecs;

/// Number and multiplier of a slot's code field in the form the tables are in.
Code_Split_Type Slot_Code(const Model_Type& model, std::int32_t number, float code) {
  return model.CODES_SPLIT ? Code_Split_Type{number, code} : Split_Code(code);
}

/// The walk of the names, in the order of the numbering's split: for each phase its atoms,
/// propagation vectors and domain populations, then per pattern the profile slots of every
/// phase and the pattern's own slots. f(where, number and multiplier, namer) is called for
/// every slot; namer(name) writes the slot's name into a field of NAMPAR's width.
template <class F>
void Walk_Naming_Order(const Model_Type& model, F&& f) {
  using Table = Refined_Slot_Type::Table;
  const std::int32_t nph = std::min(model.NPHASE, NPHT), npat = std::min(model.NPATTERNS, NPATT);
  for (std::int32_t p = 1; p <= nph; ++p) {
    const std::int32_t base = Atom_Base(model, p);
    for (std::int32_t a = base + 1; a <= base + Phase_Atoms(model, p); ++a)
      for (std::int32_t s = 1; s <= NAT_P; ++s) {
        const Param_Slot_Type& slot = model.ATOM_PARAMS(a, s);
        f(Refined_Slot_Type{Table::Atom, a, s, 0}, Slot_Code(model, slot.Number, slot.Code),
          [&](std::string& t) { ATOM_PARAM_NAME(model, a, s, p, t); });
      }
    for (std::int32_t v = 1; v <= Phase_Kvecs(model, p); ++v)
      for (std::int32_t c = 1; c <= 3; ++c) {
        const Param_Slot_Type& slot = model.KVEC_PARAMS(p, v, c);
        f(Refined_Slot_Type{Table::Kvec, p, v, c}, Slot_Code(model, slot.Number, slot.Code),
          [&](std::string& t) { PVK_PARAM_NAME(p, v, c, t); });
      }
    if (const Magdom_Record_Type* d = Domain_Record(model, p))
      for (std::int32_t j = 1; j <= Domain_Count(*d); ++j)
        for (std::int32_t kind = 1; kind <= 2; ++kind) {
          const auto i = static_cast<std::size_t>(kind - 1), jj = static_cast<std::size_t>(j - 1);
          f(Refined_Slot_Type{Table::Domain, model.Phase_Data_Set(p).Items.Magdom_Set, kind - 1, j - 1},
            Slot_Code(model, static_cast<std::int32_t>(d->Number[i][jj]), d->Code[i][jj]),
            [&](std::string& t) { MAGDOM_PARAM_NAME(p, kind, j, t); });
        }
  }
  for (std::int32_t q = 1; q <= npat; ++q) {
    for (std::int32_t p = 1; p <= nph; ++p)
      for (std::int32_t s = 1; s <= MPAR; ++s) {
        const Param_Slot_Type& slot = model.PHASE_PARAMS(p, s, q);
        f(Refined_Slot_Type{Table::Phase, p, s, q}, Slot_Code(model, slot.Number, slot.Code),
          [&](std::string& t) { PROFILE_PARAM_NAME(model, p, s, q, t); });
      }
    for (std::int32_t s = 1; s <= NGL; ++s) {
      const Param_Slot_Type& slot = model.GLOBAL_PARAMS(s, q);
      f(Refined_Slot_Type{Table::Global, s, q, 0}, Slot_Code(model, slot.Number, slot.Code),
        [&](std::string& t) { PATTERN_PARAM_NAME(model, s, q, t); });
    }
  }
}

}  // namespace

void ATOM_PARAM_NAME(const Model_Type& model, std::int32_t atom, std::int32_t slot, std::int32_t phase, std::string& name,
                     std::size_t length) {
  name.assign(length, ' ');
  if (!Phase_In_Table(phase) || atom < 1 || atom > NATS) return;
  const float magph = slot >= 1 && slot <= NAT_P ? model.ATOM_PARAMS(atom, Atom_Slot::MagPh).Value : 0.0f;
  const std::string prefix = Atom_Prefix(slot, model.Phase_Data_Set(phase).Items, magph);
  if (prefix.empty()) return;
  Name_Writer w(length);
  w.Text(prefix + orvl::Trim_Text(model.Atom_Data_Set(atom).Label) + "_ph");
  w.Number(phase, phase <= 9 ? 1 : 2);
  name = w.Finish();
}

void PVK_PARAM_NAME(std::int32_t phase, std::int32_t vector, std::int32_t component, std::string& name,
                    std::size_t length) {
  static constexpr std::array<const char*, 3> Prefix{"Kx_", "Ky_", "Kz_"};
  Name_Writer w(length);
  w.Text(component >= 1 && component <= 3 ? Prefix[static_cast<std::size_t>(component - 1)] : "PVK_unknown");
  w.Number(vector, vector <= 9 ? 1 : 2);
  w.Text("_ph");
  w.Number(phase, phase <= 9 ? 1 : 2);
  name = w.Finish();
}

void MAGDOM_PARAM_NAME(std::int32_t phase, std::int32_t kind, std::int32_t domain, std::string& name,
                       std::size_t length) {
  Name_Writer w(length);
  w.Text(kind == 1 ? "Pop_MagD_" : kind == 2 ? "Pop_Chir_MagD_" : "PMagD_unknown");
  w.Number(domain, domain <= 9 ? 1 : 2);
  w.Text("_ph");
  w.Number(phase, phase <= 9 ? 1 : 2);
  name = w.Finish();
}

void PROFILE_PARAM_NAME(const Model_Type& model, std::int32_t phase, std::int32_t slot, std::int32_t pattern,
                        std::string& name, std::size_t length) {
  name.assign(length, ' ');
  if (!Phase_In_Table(phase) || !Pattern_In_Table(pattern)) return;
  const Profile_Base_Type b = slot <= 0 ? Profile_Base_Type{"PAR_unknown"} : Profile_Base(model, phase, slot, pattern);
  if (b.Text.empty()) return;
  const std::string suffix = Profile_Suffix(phase, pattern);
  Name_Writer w(length);
  if (b.Joined) {
    name = orvl::Pad_Text(b.Text + suffix, length);
    return;
  }
  if (b.Number < 0) {
    w.Text(b.Text + suffix);
    name = w.Finish();
    return;
  }
  w.Text(b.Text);
  w.Number(b.Number, b.Width);
  w.Text(suffix);
  name = w.Finish(b.Width > 0);
}

void PATTERN_PARAM_NAME(const Model_Type& model, std::int32_t slot, std::int32_t pattern, std::string& name,
                        std::size_t length) {
  name.assign(length, ' ');
  if (!Pattern_In_Table(pattern)) return;
  const X_Unit uni = model.Pattern_Data_Set(pattern).Items.Uni;
  Name_Writer w(length);
  if (uni == X_Unit::Laue) {
    if (slot <= 0) return;
    // Slots 12 and 40 carry the number 0, written as one digit like every other number.
    const char* base = slot <= 11 ? "Laue_DEff_" : slot <= 39 ? "Laue_Abs_" : "Laue_flux_";
    w.Text(base);
    w.Number(slot <= 11 ? slot : slot <= 39 ? slot - 12 : slot - 40);
    w.Text("_pat");
    w.Number(pattern);
  } else if (slot <= 0) {
    w.Text("GLB_unknown_pat");
    w.Number(pattern);
  } else if (slot <= 13) {
    w.Text(std::string(Pattern_Table[uni == X_Unit::Two_Theta ? 0 : 1][static_cast<std::size_t>(slot - 1)]) + "_pat");
    w.Number(pattern);
  } else {
    w.Text("Bck_");
    w.Number(slot - 14);
    w.Text("_pat");
    w.Number(pattern);
  }
  name = w.Finish();
}

void CHOOSE_PAIR_FORMAT(std::int32_t a, std::int32_t b, std::string& format) {
  if (a <= 0) return;
  std::string f = a <= 9 ? "(a,i1,a,i1)" : a <= 99 ? "(a,i2,a,i1)" : "(a,i3,a,i1)";
  if (b > 9) f[9] = '2';
  format = orvl::Pad_Text(f, 12);
}

std::vector<std::optional<Refined_Slot_Type>> Naming_Slots(const Model_Type& model, std::int32_t n) {
  std::vector<std::optional<Refined_Slot_Type>> first(static_cast<std::size_t>(std::max(n, 0)));
  std::vector<std::optional<Refined_Slot_Type>> positive(first.size());
  Walk_Naming_Order(model, [&](const Refined_Slot_Type& where, const Code_Split_Type& code, const auto&) {
    if (code.Number < 1 || code.Number > n) return;
    const auto k = static_cast<std::size_t>(code.Number - 1);
    if (!first[k]) first[k] = where;
    if (!positive[k] && code.Multiplier > 0.0f) positive[k] = where;
  });
  for (std::size_t k = 0; k < first.size(); ++k)
    if (positive[k]) first[k] = positive[k];
  return first;
}

void SET_PARAM_NAMES(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, std::int32_t n) {
  const std::int32_t top = lsq.NAMPAR.Allocated() ? std::min(n, limits.MaxPARAM) : 0;
  if (top < 1) return;
  const std::vector<std::optional<Refined_Slot_Type>> slots = Naming_Slots(model, top);
  std::string name;
  Walk_Naming_Order(model, [&](const Refined_Slot_Type& where, const Code_Split_Type& code, const auto& namer) {
    if (code.Number < 1 || code.Number > top || slots[static_cast<std::size_t>(code.Number - 1)] != where) return;
    namer(name);
    lsq.NAMPAR(code.Number).Set(name);
  });
}

// ----------------------------------------------------------------------------
// The list of all names
// ----------------------------------------------------------------------------

std::string Param_Name_List_Type::Name(const Model_Type& model, std::int32_t i) const {
  std::string name(Param_List_Name_Length, ' ');
  if (i < 1 || i > count_) return name;
  const auto it = std::upper_bound(runs_.begin(), runs_.end(), i,
                                   [](std::int32_t v, const Name_Run_Type& r) { return v < r.First; });
  const Name_Run_Type& r = *(it - 1);
  const std::int32_t k = i - r.First;  // 0-based position within the store
  switch (r.Kind) {
    case Name_Run_Type::Table::Global:
      PATTERN_PARAM_NAME(model, k + 1, r.A, name, Param_List_Name_Length);
      break;
    case Name_Run_Type::Table::Atom:
      ATOM_PARAM_NAME(model, r.A, k + 1, r.B, name, Param_List_Name_Length);
      break;
    case Name_Run_Type::Table::Kvec:
      PVK_PARAM_NAME(r.A, k / 3 + 1, k % 3 + 1, name, Param_List_Name_Length);
      break;
    case Name_Run_Type::Table::Profile:
      PROFILE_PARAM_NAME(model, r.A, k + 1, r.B, name, Param_List_Name_Length);
      break;
  }
  return name;
}

void Param_Name_List_Type::Clear() {
  runs_.clear();
  count_ = 0;
}

void Param_Name_List_Type::Append(Name_Run_Type entry, std::int32_t capacity) {
  entry.Size = std::min(entry.Size, capacity - count_);
  if (entry.Size <= 0) return;
  entry.First = count_ + 1;
  runs_.push_back(entry);
  count_ += entry.Size;
}

namespace {

/// Fills PARAM_NAME_LIST in the order of the list, up to `cap` names.
template <class Background>
void Fill_Name_List(Model_Type& model, Codes_State_Type& codes, bool profile, std::int32_t nph, std::int32_t npat, std::int32_t cap,
                    const Background& background) {
  using Table = Param_Name_List_Type::Name_Run_Type::Table;
  if (profile)
    for (std::int32_t q = 1; q <= npat; ++q)
      codes.PARAM_NAME_LIST.Append({Table::Global, 0, 13 + background(q), q, 0}, cap);
  std::int32_t last_k = -1;  // slots listed for the atom before
  for (std::int32_t p = 1; p <= nph; ++p) {
    const Phase_Items_Type& ph = model.Phase_Data_Set(p).Items;
    const std::int32_t base = Atom_Base(model, p);
    for (std::int32_t a = base + 1; a <= base + Phase_Atoms(model, p); ++a) {
      switch (model.Atom_Data_Set(a).Items.N_t) {
        case 0: last_k = Model_Of(ph.Jbt) == Phase_Kind::Rigid_Body ? 15 : 5; break;
        case 1: last_k = 12; break;
        case 2:
        case 3: last_k = 18; break;
        case 4:
        case 5: last_k = 32; break;
        default: break;
      }
      if (last_k > 0) codes.PARAM_NAME_LIST.Append({Table::Atom, 0, last_k, a, p}, cap);
    }
    if (profile) codes.PARAM_NAME_LIST.Append({Table::Kvec, 0, 3 * Phase_Kvecs(model, p), p, 0}, cap);
  }
  if (profile) {
    for (std::int32_t q = 1; q <= npat; ++q)
      for (std::int32_t p = 1; p <= nph; ++p) codes.PARAM_NAME_LIST.Append({Table::Profile, 0, MPAR, p, q}, cap);
  } else {
    for (std::int32_t p = 1; p <= nph; ++p) codes.PARAM_NAME_LIST.Append({Table::Profile, 0, 19, p, 1}, cap);
  }
}

}  // namespace

void LIST_ALL_PARAM_NAMES(Model_Type& model, Codes_State_Type& codes, std::int32_t& count) {
  codes.PARAM_NAME_LIST.Clear();
  codes.PARAM_NAME_LIST_STATUS = 0;
  count = 0;
  const std::int32_t nph = std::min(model.NPHASE, NPHT), npat = std::min(model.NPATTERNS, NPATT);
  const bool profile = !Is_Integrated_Job(model.RUN_ITEMS.Cry);
  // Background slots listed for each pattern by its background mode.
  const auto background = [&](std::int32_t q) {
    const Pattern_Items_Type& it = model.Pattern_Data_Set(q).Items;
    switch (it.Bkg_Model) {
      case Background_Model::Linear_Points: return std::min(it.Nba, NGL - 13);
      case Background_Model::Polynomial: return 6;
      case Background_Model::Debye_Polynomial: return 18;
      case Background_Model::Polynomial_12: return 12;
      case Background_Model::Cosine_Series: return 18;
      case Background_Model::File:
      case Background_Model::Fourier_Filtering:
      case Background_Model::Chebychev:
      case Background_Model::Spline_Points: return 0;
    }
    return 0;
  };
  std::int64_t capacity = 0, atoms = 0;
  for (std::int32_t p = 1; p <= nph; ++p) {
    const Phase_Items_Type& ph = model.Phase_Data_Set(p).Items;
    atoms += Phase_Atoms(model, p);
    capacity += ph.Furth;
    if (profile) capacity += 3 * (ph.Nvk_Marker == 1 ? ph.Nvk / 2 : ph.Nvk);
  }
  if (profile) {
    for (std::int32_t q = 1; q <= npat; ++q) capacity += 13 + background(q);
    capacity += std::int64_t{MPAR} * npat * nph;
  } else {
    capacity += 20 * nph;
  }
  capacity += 32 * atoms;
  const auto cap = static_cast<std::int32_t>(std::clamp<std::int64_t>(capacity, 0, INT32_MAX));

  // The runs take a few kilobytes; should even that be refused, the list stays empty.
  try {
    Fill_Name_List(model, codes, profile, nph, npat, cap, background);
  } catch (const std::bad_alloc&) {
    codes.PARAM_NAME_LIST.Clear();
    codes.PARAM_NAME_LIST_STATUS = 1;
  }
  count = codes.PARAM_NAME_LIST.Count();
}

}  // namespace ks
