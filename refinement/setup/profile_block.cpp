// profile_block.cpp
// The profile-parameter block of the run set-up: the heading, cell volume and
// absorption coefficients of each pattern, the fix-ups of values and codes, the value
// lines of constant-wavelength and time-of-flight patterns, the scale, domain and
// extinction lines of phases handled through scale factors, and the hand-over to the
// listings of codes, size, strain, shift and cell.
#include "refinement/setup/profile_block.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/main/messages.hpp"
#include "refinement/setup/setup_output.hpp"
#include "refinement/profile/geometric_factor.hpp"

namespace ks {

namespace {

/// Smallest code magnitude that counts as refined.
constexpr float Refined_Code = 1.0e-7f;
/// Value given to a negative X or Y of the pseudo-Voigt function.
constexpr float Positive_Width = 0.001f;

Param_Slot_Type& Slot(std::int32_t phase, std::int32_t slot, std::int32_t pattern) {
  return PHASE_PARAMS(phase, slot, pattern);
}

std::vector<float> Values_Of(std::int32_t phase, std::int32_t pattern, const std::vector<std::int32_t>& slots) {
  std::vector<float> v;
  for (std::int32_t s : slots) v.push_back(Slot(phase, s, pattern).Value);
  return v;
}

std::vector<float> Range_Of(std::int32_t phase, std::int32_t pattern, std::int32_t first, std::int32_t last) {
  std::vector<float> v;
  for (std::int32_t s = first; s <= last; ++s) v.push_back(Slot(phase, s, pattern).Value);
  return v;
}

/// A label followed by its values on the same line.
void Value_Line(std::string_view label, const std::vector<float>& v) {
  std::string line(label);
  if (!v.empty()) line += orvl::Fortran_Write("(" + std::to_string(v.size()) + "g14.6)", v);
  Setup_List_Line(line);
}

std::array<float, 6> Direct_Cell(std::int32_t phase, std::int32_t pattern) {
  return Phase_Pattern_Data(phase, pattern).Pattern_Cell;
}

bool Scale_Branch(std::int32_t phase, std::int32_t pattern) {
  const std::int32_t irf = Phase_Pattern_Data(phase, pattern).Items.Irf;
  return irf == 4 || irf == -4 || RUN_ITEMS.Cry == 4;
}

float Cell_Volume(const std::array<float, 6>& c) {
  const float ca = orvl::Cos_Deg_sp(c[3]), cb = orvl::Cos_Deg_sp(c[4]), cg = orvl::Cos_Deg_sp(c[5]);
  const float r = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  // A cell whose angles admit no solid gives no volume rather than a NaN.
  return r > 0.0f ? c[0] * c[1] * c[2] * std::sqrt(r) : 0.0f;
}

// ---------------------------------------------------------------------------
// Steps of one pattern
// ---------------------------------------------------------------------------

void Heading(std::int32_t phase, std::int32_t pattern) {
  Setup_List_Line(" ");
  const std::string_view text = Scale_Branch(phase, pattern)
                                    ? " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:"
                                    : " =>-------> PROFILE PARAMETERS FOR PATTERN:";
  Setup_List_Line(orvl::Fortran_Write("(a,i3)", std::string(text), pattern));
}

void Cylindrical_Absorption(std::int32_t phase, std::int32_t pattern) {
  const Pattern_Items_Type& it = Pattern_Data_Set(pattern).Items;
  const std::int32_t npr = Phase_Pattern_Data(phase, pattern).Items.Npr;
  if (it.Uni == 1 && (npr == 4 || npr > 7) && (it.Iabscor == 2 || it.Iabscor == 4))
    CYL_ABSORPTION_COEFF(0.5f * GLOBAL_PARAMS(Global_Slot::Lambda, pattern).Value);
}

void Fix_Stored_Intensity_Scale(std::int32_t phase, std::int32_t pattern) {
  const std::int32_t jbt = Phase_Data_Set(phase).Items.Jbt;
  float& code = Slot(phase, Phase_Slot::Scale, pattern).Code;
  if ((jbt == 2 || jbt == -2) && std::fabs(code) >= Refined_Code) {
    WRITE_MESSAGE_NUM(" Scale factor fixed for phase:", phase, 0.0f, 1);
    code = 0.0f;
  }
}

/// The domain fractions of a phase with N_Domains domains, in their listing order.
std::vector<float> Domain_Fractions(std::int32_t phase, std::int32_t pattern, std::int32_t ndom) {
  std::vector<float> v;
  for (std::int32_t k = 1; k < ndom && k < static_cast<std::int32_t>(Phase_Slot::Scale_Factors.size()); ++k)
    v.push_back(Slot(phase, Phase_Slot::Scale_Factors[static_cast<std::size_t>(k)], pattern).Value);
  return v;
}

void Scale_Domain_Lines(std::int32_t phase, std::int32_t pattern) {
  const std::int32_t ndom = Phase_Data_Set(phase).Items.N_Domains;
  const auto& sf = Phase_Slot::Scale_Factors;
  if (ndom != 0) {
    Setup_List_Line(" ==> Scale and Domain Fractions:");
    Value_Line(" => Scale factor : ", Values_Of(phase, pattern, {Phase_Slot::Scale}));
    const std::vector<float> f = Domain_Fractions(phase, pattern, ndom);
    if (ndom < 7) {
      Value_Line(" => Domain Fractions ( 1: 5): ", f);
    } else if (ndom <= 24) {
      static constexpr std::array<std::string_view, 4> Labels{
          " => Domain Fractions ( 1: 6): ", "                     ( 7:12): ", "                     (13:18): ",
          "                     (19:24): "};
      const std::size_t lines = std::min<std::size_t>(f.size() / 6 + 1, Labels.size());
      for (std::size_t l = 0; l < lines; ++l) {
        const std::size_t a = std::min(f.size(), 6 * l), b = std::min(f.size(), 6 * l + 6);
        Value_Line(Labels[l], std::vector<float>(f.begin() + static_cast<std::ptrdiff_t>(a),
                                                 f.begin() + static_cast<std::ptrdiff_t>(b)));
      }
    }
  } else {
    const std::int32_t nsc = Phase_Pattern_Data(phase, pattern).Items.Num_ScaleFact;
    static constexpr std::array<std::string_view, 4> Labels{
        " => Scale factors ( 1: 6) : ", " => Scale factors ( 7:12) :", " => Scale factors (13:18) :",
        " => Scale factors (19:24) :"};
    for (std::size_t l = 0; l < Labels.size(); ++l) {
      if (l > 0 && nsc <= static_cast<std::int32_t>(6 * l)) break;
      std::vector<float> v;
      for (std::size_t k = 6 * l; k < 6 * l + 6; ++k) v.push_back(Slot(phase, sf[k], pattern).Value);
      Value_Line(Labels[l], v);
    }
  }
  Value_Line(" => Extinction  parameters: ", Range_Of(phase, pattern, 13, 19));
  const auto cell = Direct_Cell(phase, pattern);
  Value_Line(" => Direct cell parameters: ", std::vector<float>(cell.begin(), cell.end()));
  Value_Line(" => Lambda/2    parameters: ", Values_Of(phase, pattern, {Phase_Slot::X_Lambda_Half}));
}

void Fix_Pref1(std::int32_t phase, std::int32_t pattern) {
  Param_Slot_Type& s = Slot(phase, Phase_Slot::Pref1, pattern);
  if (Pattern_Data_Set(pattern).Items.Nor == 1 && std::fabs(s.Code) >= 0.2f && std::fabs(s.Value - 1.0f) < 1.0e-5f)
    s.Value = 0.999f;
}

/// One value line: its label and the slots it lists; no slots stands for the six direct
/// cell constants.
struct Value_Line_Type {
  std::string_view Label;
  std::vector<std::int32_t> Slots;
};

const std::vector<std::int32_t> Cell_Constants{};

const Value_Line_Type Constant_Wavelength_Table[] = {
    {" => Overall scale factor: ", {1}},
    {" => ETA (p-Voigt) OR M (Pearson VII): ", {17}},
    {" => Overall temperature factor: ", {2}},
    {" => Halfwidth U,V,W: ", {3, 4, 5}},
    {" => X and Y parameters: ", {15, 16}},
    {" => Direct cell parameters: ", Cell_Constants},
    {" => Preferred orientation parameters: ", {12, 13}},
    {" => Asymmetry parameters     : ", {14, 35, 36, 37}},
    {" => Strain parameters        : ", {18, 19, 20}},
    {" => Size   parameters        : ", {34, 51}},
};

const Value_Line_Type Time_Of_Flight_Table[] = {
    {" => Overall scale factor: ", {1}},
    {" => T.O.F. Extinction parameter: ", {17}},
    {" => Overall temperature factor: ", {2}},
    {" => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ", {3, 4, 5}},
    {" => T.O.F. <Unused> Xt,Yt parameters: ", {15, 16}},
    {" => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ", {34, 51}},
    {" => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ", {46, 47, 48}},
    {" => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ", {49, 50}},
    {" => Direct cell parameters: ", Cell_Constants},
    {" => Preferred orientation parameters: ", {12, 13}},
    {" => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: ", {14, 35, 36, 37}},
    {" => Strain parameters s2,s1,s0: ", {18, 19, 20}},
};

template <std::size_t N>
void Value_Lines(std::int32_t phase, std::int32_t pattern, const Value_Line_Type (&table)[N]) {
  const auto cell = Direct_Cell(phase, pattern);
  for (const Value_Line_Type& l : table)
    Value_Line(l.Label, l.Slots.empty() ? std::vector<float>(cell.begin(), cell.end())
                                            : Values_Of(phase, pattern, l.Slots));
}

void Time_Of_Flight_Lines(std::int32_t phase, std::int32_t pattern) {
  Value_Lines(phase, pattern, Time_Of_Flight_Table);
  if (Phase_Pattern_Data(phase, pattern).Items.Npr == 10)
    Value_Line(" => Thermal alpha0t,beta0t,alpha1t,beta1t (thermal-neutron pulse formulation):",
               Range_Of(phase, pattern, 60, 63));
}

void Shape_Lines(std::int32_t phase, std::int32_t pattern) {
  const std::int32_t npr = Phase_Pattern_Data(phase, pattern).Items.Npr;
  const std::int32_t uni = Pattern_Data_Set(pattern).Items.Uni;
  if (npr == 11) {
    Value_Line(" => Split pV right halfwidth parameters Ur,Vr,Wr: ", Values_Of(phase, pattern, {46, 47, 48}));
    Value_Line(" => Split pV right EtaR0 and Xr parameters: ", Values_Of(phase, pattern, {49, 50}));
    Value_Line(" => Left and right Par (FWHM ~ Par/tanT):", Values_Of(phase, pattern, {41, 42}));
  } else if (npr == 4) {
    Value_Line(" => Further shape parameters :", Values_Of(phase, pattern, {41, 42}));
  } else if (npr == 12 || (npr == 7 && uni == 0)) {
    Value_Line(" => Further shape parameters (S_L and D_L):", Values_Of(phase, pattern, {41, 42}));
    Setup_List_Line("    S_L is source width/detector distance");
    Setup_List_Line("    D_L is detector width/detector distance");
  }
  if (npr != 7) return;
  float& x = Slot(phase, Phase_Slot::X, pattern).Value;
  float& y = Slot(phase, Phase_Slot::Y, pattern).Value;
  if (x < 0.0f || y < 0.0f) {
    WRITE_MESSAGE(" Input X and/or Y parameters negative!");
    WRITE_MESSAGE("                (value fixed at 0.001)");
    if (x < 0.0f) x = Positive_Width;
    if (y < 0.0f) y = Positive_Width;
  }
}

void Multi_Axial_Lines(std::int32_t phase, std::int32_t pattern) {
  const std::int32_t nor = Pattern_Data_Set(pattern).Items.Nor;
  if (nor != 2 && nor != 3) return;
  const Phase_Pattern_Type& pp = Phase_Pattern_Data(phase, pattern);
  Setup_List_Line(orvl::Fortran_Write("(a,2i4)", " =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)",
                                pp.Items.naxes, pp.Items.N_Int_steps));
  Setup_List_Line("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
  const std::int32_t naxes = std::clamp(pp.Items.naxes, 0, N_PO_AXES);
  for (std::int32_t n = 1; n <= naxes; ++n) {
    const auto& ax = pp.PO_Axis[static_cast<std::size_t>(n - 1)];
    // Axis n keeps its ratio and fraction in slots 83 + 2n and 84 + 2n of the store.
    const Param_Slot_Type& r = Slot(phase, Phase_Slot::MD_r + 2 * n, pattern);
    const Param_Slot_Type& f = Slot(phase, Phase_Slot::Fraction + 2 * n, pattern);
    Setup_List_Line(orvl::Fortran_Write("(3f6.2,2(f12.5,f10.2))", ax[0], ax[1], ax[2], r.Value, r.Code, f.Value, f.Code));
  }
}

void Copy_Work_Matrices(std::int32_t phase) {
  const orvl::Cell_Type& c = Phase_Data_Set(phase).Cell;
  Phase_Work_Matrices_Type& w = PHASE_WORK_MATRICES(phase);
  w.Cr_Orth = c.Cr_Orth_cel;
  w.Orth_Cr = c.Orth_Cr_cel;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) w.Orth_Cr_T[i][j] = c.Orth_Cr_cel[j][i];
}

void Pattern_Block(std::int32_t phase, std::int32_t pattern, bool first) {
  const Pattern_Items_Type& it = Pattern_Data_Set(pattern).Items;
  const Phase_Items_Type& ph = Phase_Data_Set(phase).Items;
  Heading(phase, pattern);
  CELL_VOL(phase, pattern)[0] = Cell_Volume(Direct_Cell(phase, pattern));
  Cylindrical_Absorption(phase, pattern);
  Fix_Stored_Intensity_Scale(phase, pattern);
  if (Scale_Branch(phase, pattern)) {
    Scale_Domain_Lines(phase, pattern);
  } else {
    Fix_Pref1(phase, pattern);
    if (it.Uni == 1)
      Time_Of_Flight_Lines(phase, pattern);
    else
      Value_Lines(phase, pattern, Constant_Wavelength_Table);
    if (it.Ratio_Sign == 1) Value_Line(" => U2,V2,W2 for lambda(2) :", Values_Of(phase, pattern, {43, 44, 45}));
    Shape_Lines(phase, pattern);
    Multi_Axial_Lines(phase, pattern);
  }
  LIST_PROFILE_CODES(phase, pattern);
  if (ph.Str == 0 || ph.Str == 1) {
    PROFILE_SIZE_LISTING(phase, pattern);
    if (ph.Str == 0 && ph.Strain_Model != 0) PROFILE_STRAIN_LISTING(phase, pattern);
  }
  if (ph.ModS != 0) PROFILE_SHIFT_LISTING(phase, pattern);
  PROFILE_CELL_LISTING(phase, pattern, first);
  Copy_Work_Matrices(phase);
}

}  // namespace

float Cell_Volume_Of(const std::array<float, 6>& cell) { return Cell_Volume(cell); }

void PROFILE_BLOCK(std::int32_t phase) {
  if (phase < 1 || phase > NPHT) return;
  bool first = true;
  const std::int32_t np = std::min(NPATTERNS, NPATT);
  for (std::int32_t p = 1; p <= np; ++p) {
    if (Phase_Pattern_Data(phase, p).Items.Contribution == 0) continue;
    Pattern_Block(phase, p, first);
    first = false;
  }
}

void SET_UVW_LAMBDA(std::int32_t phase, std::int32_t pattern) {
  if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT) return;
  const bool own = Pattern_Data_Set(pattern).Items.Ratio_Sign == 1;
  for (std::int32_t k = 0; k < 3; ++k) {
    UVW_LAMBDA(1 + k, pattern) = Slot(phase, Phase_Slot::U + k, pattern).Value;
    UVW_LAMBDA(4 + k, pattern) = Slot(phase, (own ? Phase_Slot::U2 : Phase_Slot::U) + k, pattern).Value;
  }
}

void LIST_PROFILE_CODES(std::int32_t, std::int32_t) {}

}  // namespace ks
