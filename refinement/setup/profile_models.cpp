// profile_models.cpp
// The size, strain and shift models of a phase as the run set-up lists them: the
// description of each model of the catalogues and, for a phase in a pattern, the model
// line with the axis, the reflection conditions or the harmonic coefficients.
#include "refinement/setup/profile_models.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/setup/profile_block.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {

/// The description lines of one model of a catalogue.
struct Model_Text_Type {
  // The signed catalogue number that serves as the lookup key. The sign is part of the key: 1 and
  // -1, or 14 and -14, are separate entries with their own text.
  std::int32_t Model;
  // The views don't own their characters. They point at string literals, which live for the whole
  // run; a line built at run time in a temporary string would leave a dangling view here.
  std::vector<std::string_view> Lines;
};

/// The article on anisotropic broadening described by symmetrised spherical harmonics.
constexpr std::string_view Harmonics_Reference = "    M. Jarvinen, J. Appl. Cryst. (1993) 26, 525";
/// The article that gives the strain formula of LaNi5-like compounds.
constexpr std::string_view Strain_Reference = "    C. Lartigue, J. Less-Common Met. 129, 65-76 (1987)";

// Size models by number. The order of entries has no effect, because Write_Description compares
// numbers rather than indexing. The entry -2 also serves -3 to -9 through Size_Text_Model, so its
// wording has to fit all of those models.
const Model_Text_Type Size_Descriptions[] = {
    {1,
     {" => Platelet-like size effect: Lorentzian FWHM",
      "    modeled as HL*cos(theta)=Y + e cos(Phi), Y is the isotropic part",
      "    e is the anisotropic component and Phi=[hkl]^[uvw]"}},
    {-1,
     {" => Needle-like size effect: Lorentzian FWHM",
      "    modeled as HL*cos(theta)=Y + e sin(Phi), Y is the isotropic part",
      "    e is the anisotropic component AND phi=[hkl]^[uvw]"}},
    {2, {" => Only 00L reflections are broadened by size"}},
    {3, {" => Only 0K0 reflections are broadened by size"}},
    {4, {" => Only H00 reflections are broadened by size"}},
    {5, {" => Only HK0 reflections are broadened by size"}},
    {6, {" => Only H0L reflections are broadened by size"}},
    {7, {" => Only 0KL reflections are broadened by size"}},
    {8, {" => Only satellites are broadened by size effects"}},
    {9, {" => Only h=2n+1,k=2m+1 are broadened by size effects"}},
    {10, {" => Only (H0L) wiht H+L=2n are broadened by size effects"}},
    {11, {" => Only (HKL) with H<>K are broadened by size effects"}},
    {12, {" => Only (HKL) with h=2n+1 are broadened by size effects"}},
    {13, {" => Only (HKL) with h=2n, k=2n+1 are broadened by size effects"}},
    {14, {" => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 ", "are broadened by size effects"}},
    {-14, {" => Only (HKL) of the same parity are free ", "from broadening effects (Cu3Au-Antiphase Domains) "}},
    {-2,
     {" =>  Broadening of Bragg reflections according to the expressions: ",
      "     HL(size) =  SZ * (0.360/pi^2)*Lambda/CosTheta   (TwoTheta space)",
      "     HL(size) =  SZ * (2.0/pi) d^5* Dtt1 *1.E-03     (T.O.F.   space)",
      "     HL(size) =  SZ * 0.5* Dtt1/d        *1.E-03     (Energy   space)",
      "     SZ is the refined parameter for reflections with hkl satisfying the ",
      "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
      "     The presence of this type of broadening is typical of antiphase domains "}},
    {15,
     {" => Lorentzian broadening for Monoclinic with b-axis up to",
      "    4th-order (Laue class: 2/m, only lorentzian comp.)", "    Ylm's: Y00,Y22+,Y22-,Y20,Y44+,Y44-,Y42+,Y42-,Y40",
      Harmonics_Reference}},
    {16,
     {" => Trigonal Anisotropic Broadening using Spherical Harmonics up",
      "    to 6-th order (Laue class: -3 m, hexagonal setting, only lorentzian comp.) ",
      "    Ylm's up to 6th order:  Y00,Y20,Y40,Y43-,Y60,Y63-,Y66+ ", Harmonics_Reference}},
    {17,
     {" => Cubic Anisotropic Broadening using Cubic Harmonics up", "    to 8-th order (only lorentzian comp.) ",
      "    Klm's up to 8th order:  K00, K41, K61, K62, K81 ", "    K62 =0 for Laue class m -3 m (SPG:207-230)      ",
      "    No restrictions for Laue class m -3  (SPG:195-206)", Harmonics_Reference}},
    {18,
     {" => Orthorhombic Anisotropic Broadening using Spherical Harmonics up",
      "    to 4-th order (Laue class: mmm, SPG:16-74, only lorentzian comp.)",
      "    Ylm's up to 4th order: Y00,Y20,Y22+,Y40,Y42+,Y44+ ", Harmonics_Reference}},
    {19,
     {" => Hexagonal Anisotropic Broadening using Spherical Harmonics up", "    to 6-th order (only lorentzian comp.) ",
      "    Ylm's up to 6th order:  Y00, Y20, Y40, Y60, Y66+, Y66- ",
      "    Y66- =0 for Laue class 6/mmm (SPG:177-194)      ", "    No restrictions for Laue class 6/m  (SPG:168-176)",
      Harmonics_Reference}},
    {20,
     {" => Trigonal Anisotropic Broadening using Spherical Harmonics up to 4-th order",
      "    (Laue class -3, SPG: 143-148, hexagonal setting, only lorentzian comp.) ",
      "    Ylm's up to 4th order:  Y00, Y20, Y40, Y43-, Y43+  ", Harmonics_Reference}},
    {21,
     {" => Tetragonal Anisotropic Broadening using Spherical Harmonics up",
      "    to 6-th order (only lorentzian comp.) ",
      "    Ylm's up to 6th order:  Y00, Y20, Y40, Y44+, Y44-, Y60, Y64+, Y64-",
      "    Y44-=0 & Y64=0 for Laue class 4/mmm (SPG:89-142)      ",
      "    No restrictions for Laue class 4/m  (SPG:75-88)", Harmonics_Reference}},
    {22,
     {" => Triclinic Anisotropic Broadening using Spherical Harmonics up", "    to 2-th order (only lorentzian comp.) ",
      "    Ylm s up to 2th order:  Y00, Y20, Y21+, Y21-, Y22+, Y22- ", Harmonics_Reference}},
};
// Strain models 1 to 11. Unlike the size table, no number stands in for another here:
// LIST_STRAIN_MODEL looks up the number as given, so a new model needs its own entry to be
// described.
const Model_Text_Type Strain_Descriptions[] = {
    {1,
     {" => Orth. strain in a tetragonal lattice ", "    Gaussian FWHM=2.0*P*e*ABS(H*H-K*K)/(a*a)/SQ",
      "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"}},
    {2,
     {" => Strain along a-axis ", "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ",
      "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"}},
    {3,
     {" => Strain along [110] in a monoclinic P112/m lattice ", "    Gaussian FWHM=P*e*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
      "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"}},
    {4,
     {" => Strain along [1,1,0] and [1,-1,0] in a P112/m lattice ",
      "    Gaussian FWHM^2= D1^2 + D2^2,  where:", "      D1=P*e1*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
      "      D2=P*e2*{(H-K)/(b*sin(gam/2))}^2/(2.SQ)", "      P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"}},
    {5,
     {" => Strain along a and/or b in an orthorrombic lattice ",
      "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
      "       +2.corr(ab).sx.sy.(h/a)**2.(k/b)**2}/SQ.SQ ,  where:",
      "    the refined parameters are: sx,sy and corr(ab)", "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"}},
    {6,
     {" => Strain along a, b and c in an orthorrombic lattice ", "    with corr(a,b) = corr(a,c) = -1 and corr(b,c)=0",
      "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +", "       +sz**2.(l/c)**4}/SQ.SQ ,  where:",
      "    the refined parameters are: sx,sy and sz", "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"}},
    {7,
     {" => Uniaxial strain along a direction [S1,S2,S3] ", "    Gaussian FWHM= P.E.cos(Phi)",
      "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]", "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"}},
    {8,
     {" => Strain adapted for hexagonal lattices   ", "    3 strain parameters corresponding to: ",
      "    Saa=Sigma(A), Scc=Sigma(C) and Cac=Correl(A,C)", "  ->    SQ = A (h^2+k^2+hk) + C l^2 = A m^2 + C l^2",
      "  -> Var(SQ)= Saa^2 m^4 + Scc^2 l^4 + 2 Saa Scc Cac m^2 l^2 ",
      " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"}},
    {9,
     {" => Strain adapted for compounds LaNi5-like. Formula by:  ", Strain_Reference,
      "    Four param.: Gaussian FWHM=Sqrt(Sumj[S(j)]) tan(theta)",
      "    -> S(1) =                                   x   Par(1)",
      "    -> S(2) =  l^4             /(h^2+k^2+l^2)   x   Par(2)",
      "    -> S(3) = (h^2 k^2+k^2 l^2)/(h^2+k^2+l^2)   x   Par(3)",
      "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)"}},
    {10,
     {" => Strain adapted for Orthogonal lattices   ",
      "    6 strain parameters corresponding to :", "    Saa=Sigma(A), Sbb, Scc, Cab, Cac and Cbc=Correl(B,C) ",
      "  ->     SQ = A h^2+ B k^2 + C l^2 ", "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + ",
      "              2 Saa Sbb Cab h^2 k^2 +", "              2 Saa Scc Cac h^2 l^2 +",
      "              2 Sbb Scc Cbc k^2 l^2 ", " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"}},
    {11,
     {" => Strain in Monoclinic lattices (001-> 2-fold axis)", "    8 strain parameters corresponding to :",
      "    Saa=Sigma(A), Sbb, Scc, Sdd, Cab, Cac, Cbc, Ccd=Corr(C,D)", "  ->     SQ = A h^2+ B k^2 + C l^2  + D hk ",
      "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + (Sdd hk)^2+", "              2 Saa Sbb Cab h^2 k^2 +",
      "              2 Saa Scc Cac h^2 l^2 +", "              2 Sbb Scc Cbc k^2 l^2 ",
      "              2 Scc Sdd Ccd h k l^2 ", " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"}},
};

/// The model of a size number: the selective-condition models -3 to -9 share the text of -2.
std::int32_t Size_Text_Model(std::int32_t model) { return model <= -2 && model >= -9 ? -2 : model; }

// Taking the table by reference to an array lets the compiler deduce N, so the size, strain and
// shift catalogues, which differ in length, share one routine and no count has to be kept in step
// with them.
template <std::size_t N>
void Write_Description(const Model_Text_Type (&table)[N], std::int32_t model) {
  // The scan runs through the whole table without stopping at a match, so two entries with the
  // same number would both be printed. A number with no entry prints nothing and gives no signal
  // to the caller.
  for (const Model_Text_Type& t : table)
    if (t.Model == model)
      for (std::string_view l : t.Lines) Setup_List_Line(l);
}

// Gives a reference into the model itself, not a copy, which is why it needs a non-const model.
// Mind the argument order: the slot comes before the pattern, and since all three are plain
// integers a swap would compile without complaint.
Param_Slot_Type& Slot(Model_Type& model, std::int32_t phase, std::int32_t slot, std::int32_t pattern) {
  return model.PHASE_PARAMS(phase, slot, pattern);
}

/// The line " => The <model>th model for <what> is used".
void Model_Line(std::int32_t model, std::string_view what) {
  // The i0 field takes just the width the number needs, so strain model 7 gives " => The 7th model
  // for strain is used". The view is turned into a string because the pieces are joined with +.
  Setup_List_Line(orvl::Fortran_Write("(a,i0,a)", " => The ", model, "th model for " + std::string(what) + " is used"));
}

// Writes the first three of the four stored elements; the fourth is left out of the listing. With
// the 3f10.4 format an axis 0, 0, 1 appears after the label as 0.0000, 0.0000 and 1.0000, each in
// ten columns.
void Axis_Line(std::string_view label, const std::array<float, 4>& axis) {
  Setup_List_Line(orvl::Fortran_Write("(a,3f10.4)", label, axis[0], axis[1], axis[2]));
}

/// The "n1 H + n2 K + n3 L = n4 n +/- n5 ; " head of a condition line; `gap` is the text
/// between a number and its letter.
std::string Condition_Head(const std::array<std::int32_t, 5>& n, std::string_view gap) {
  // An owned string is needed because the gap is joined to the letters with + below.
  const std::string g(gap);
  // For n = {1, 1, 1, 3, 0} and a one-blank gap the head reads "  1 H +   1 K +   1 L =   3 n +/-
  // 0 ; ". The i3 fields keep successive condition lines aligned as long as the numbers fit in
  // three columns.
  return orvl::Fortran_Write("(i3,a,i3,a,i3,a,i3,a,i3,a)", n[0], g + "H + ", n[1], g + "K + ", n[2], g + "L = ", n[3],
                             g + "n +/- ", n[4], " ; ");
}

// ---------------------------------------------------------------------------
// Size
// ---------------------------------------------------------------------------

/// The coefficient table of a harmonic size model: its lattice line, and for each label
/// line the number of coefficients it names.
struct Harmonic_Table_Type {
  // Matched against the size model number; the numbers here are the harmonic entries 15 to 22 of
  // Size_Descriptions.
  std::int32_t Model;
  // Completes the sentence begun by the heading line that Harmonic_Coefficients writes just before
  // it.
  std::string_view Lattice;
  // The count beside a label does three jobs: it sets how many slots are read, the repeat factor
  // of the output format, and how far the next label's slots are moved on. A wrong count would
  // therefore also misplace the values of the following label line.
  std::vector<std::pair<std::string_view, std::int32_t>> Labels;
};

// Values are placed under the names purely by position, so a label's names must stand in slot
// order. Models 15 and 21 split their coefficients over two label lines, 6 + 3 = 9 and 6 + 2 = 8;
// the others fit on one line.
const Harmonic_Table_Type Harmonic_Tables[] = {
    {15,
     "    broadening for a monoclinic lattice (b-unique)",
     {{"    Y00        Y22+        Y22-       Y20         Y44+      Y44-", 6}, {"    Y42+       Y42-        Y40", 3}}},
    {16,
     "    broadening for a trigonal lattice (hexagonal setting)",
     {{"    Y00        Y20         Y40        Y43-        Y60       Y63       Y66+", 7}}},
    {17, "    broadening for a cubic lattice", {{"    K00        K41         K61        K62         K81 ", 5}}},
    {18,
     "    broadening for an orthorhombic lattice ",
     {{"    Y00        Y20         Y22+       Y40         Y42+      Y44+", 6}}},
    {19,
     "    broadening for a hexagonal lattice ",
     {{"    Y00        Y20         Y40        Y60         Y66+      Y66-", 6}}},
    {20,
     "    broadening for a trigonal lattice (hexagonal setting)",
     {{"    Y00        Y20         Y40        Y43+        Y43- ", 5}}},
    {21,
     "    broadening for a tetragonal lattice ",
     {{"    Y00        Y20         Y40        Y44+        Y44-      Y60", 6}, {"    Y64+       Y64-", 2}}},
    {22,
     "    broadening for a triclinic lattice ",
     {{"    Y00        Y20         Y21+       Y21-        Y22+      Y22-", 6}}},
};

// Lists the coefficients of one harmonic model as groups of three lines: names, values, codes. The
// table alone decides how many slots are read, and a model without an entry in it writes nothing.
void Harmonic_Coefficients(Model_Type& model_record, std::int32_t phase, std::int32_t pattern, std::int32_t model) {
  for (const Harmonic_Table_Type& t : Harmonic_Tables) {
    if (t.Model != model) continue;
    // Model 17 is the cubic entry, whose coefficients are K terms rather than Y terms, hence its
    // own heading.
    Setup_List_Line(model == 17 ? " => Coefficients of Cubic Harmonics for anisotropic size "
                                : " => Coefficients of Spherical Harmonics for anisotropic size ");
    Setup_List_Line(t.Lattice);
    // The coefficients occupy consecutive slots starting at LorSiz. For model 15 the first label
    // line covers LorSiz to LorSiz + 5 and the second LorSiz + 6 to LorSiz + 8.
    std::int32_t slot = Phase_Slot::LorSiz;
    for (const auto& [label, count] : t.Labels) {
      std::vector<float> values, codes;
      // The upper bound is exclusive, so exactly count slots are read. The two vectors are created
      // anew for each label line; otherwise the second line would repeat the values of the first.
      for (std::int32_t s = slot; s < slot + count; ++s) {
        values.push_back(Slot(model_record, phase, s, pattern).Value);
        codes.push_back(Slot(model_record, phase, s, pattern).Code);
      }
      Setup_List_Line(label);
      // The count becomes the repeat factor of the format: 6 gives "(6f12.6)" for the values and
      // "(6f12.4)" for the codes. Both use 12-column fields, so a code stands directly below its
      // value.
      const std::string n = std::to_string(count);
      Setup_List_Line(orvl::Fortran_Write("(" + n + "f12.6)", values));
      Setup_List_Line(orvl::Fortran_Write("(" + n + "f12.4)", codes));
      // Moves to the first slot not yet listed, so that a second label line carries on where this
      // one ended.
      slot += count;
    }
  }
}

/// The 12-character additional condition of a size condition: its three sign integers.
std::string Additional_Condition(const Size_Condition_Type& c) {
  // Three fields of four columns make up the 12 characters: signs 1, 0, -1 give "   1   0  -1".
  return orvl::Fortran_Write("(3i4)", c.Signs[0], c.Signs[1], c.Signs[2]);
}

// Lists the first count conditions of the phase, each with the parameter it controls in this
// pattern. The conditions belong to the phase and the values to the phase and pattern together.
// The count isn't checked here, so it must not exceed the stored conditions.
void Size_Conditions(Model_Type& model, std::int32_t phase, std::int32_t pattern, std::int32_t count) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Setup_List_Line(" => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): ");
  // Conditions are numbered from 1 as in the parameter slots, while the storage starts at 0, hence
  // the i - 1 in the index.
  for (std::int32_t i = 1; i <= count; ++i) {
    const Size_Condition_Type& c = d.Size_Cond[static_cast<std::size_t>(i - 1)];
    std::array<std::int32_t, 5> n{};
    // The numbers are rounded to the nearest integer for the i3 fields; a stored 2.9999 is listed
    // as 3, where a plain cast would cut it to 2.
    for (std::size_t k = 0; k < 5; ++k) n[k] = orvl::Nint(c.N[k]);
    // Condition 1 uses slot LorSiz itself and condition 3 uses LorSiz + 2. These are the same
    // slots that hold the harmonic coefficients of models 15 to 22, so what a slot means depends
    // on the size model of the phase.
    const Param_Slot_Type& s = Slot(model, phase, Phase_Slot::LorSiz - 1 + i, pattern);
    Setup_List_Line(Condition_Head(n, " ") + orvl::Fortran_Write("(a,f12.6,a,f10.2,a,a)", "   Size-param:", s.Value,
                                                                 "  Code: ", s.Code,
                                                                 "  Additional condition:", Additional_Condition(c)));
  }
}

// ---------------------------------------------------------------------------
// Shift
// ---------------------------------------------------------------------------

/// The description blocks of the shift models, keyed by the first model of each kind:
/// 1 uniaxial (1, -1), 2 coefficient file, -2 conditions (-2 to -10), 101 general form.
const Model_Text_Type Shift_Descriptions[] = {
    {1,
     {" => Uniaxial shifts along a direction [S1,S2,S3] ", "     Shift of Bragg reflections of the form: ",
      "             Shv = Shift1 * cos(Phi)    (Ishif= 1)", "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)",
      "     Where Phi is the angle: between [hkl] and [S1,S2,S3]"}},
    {2,
     {" =>  Shift of Bragg reflections of the form (Ishif= 2): ", "        Shv = coeff(hkl) * Shift1 * tan(theta)  ",
      "     Where coeff(hkl) is a user-given coefficient for each", "     reflection read in CODFILn.hkl"}},
    {-2,
     {" =>  Shifts of Bragg reflections according to the expressions: ",
      "        Shv =  Shift(i) * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
      "        Shv = -Shift(i) * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
      "        Shv =  Shift(i) * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
      "     Shift(i) is the refined parameter for reflections with hkl satisfying the ",
      "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
      "     The presence of this type of shifts is typical of stacking and twin faults "}},
    {101,
     {" =>  Shifts of Bragg reflections according to the expressions: ",
      "        Shv =  Shift * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
      "        Shv = -Shift * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
      "        Shv =  Shift * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
      "     Shift is calculated according to a general expression of the form:",
      "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}",
      "     The refined parameters are the coefficients of the quadratic, D2_HKL,",
      "     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable "}},
};

// Does more than list: it also recounts N_ZERO_SHIFT_COND in the phase data, so dropping the call
// to save output would leave that count stale. As with the size conditions, count must not exceed
// what is stored.
void Shift_Conditions(Model_Type& model, std::int32_t phase, std::int32_t pattern, std::int32_t count) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Setup_List_Line(" => Shift conditions and shift parameters");
  // The count starts afresh on each call. The listing can run for several patterns of the same
  // phase, and without the reset the same conditions would be added once per pattern.
  d.Items.N_ZERO_SHIFT_COND = 0;
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::array<std::int32_t, 5>& n = d.Shift_Cond[static_cast<std::size_t>(i - 1)];
    // Only the three index factors decide: {0, 0, 0, 2, 1} is counted, {1, 0, 0, 2, 0} is not.
    if (n[0] == 0 && n[1] == 0 && n[2] == 0) ++d.Items.N_ZERO_SHIFT_COND;
    // Condition i belongs to slot Shift_Coefficients + i - 1, a range addressed separately from
    // the Shift1 to Shift3 parameters listed by the caller.
    const Param_Slot_Type& s = Slot(model, phase, Phase_Slot::Shift_Coefficients - 1 + i, pattern);
    // The empty gap puts each letter right after its number, so {1, 1, 1, 3, 0} reads "  1H +   1K
    // +   1L =   3n +/-   0 ; ".
    Setup_List_Line(Condition_Head(n, "") +
                    orvl::Fortran_Write("(a,f12.6,a,f10.2)", "   Shift-param:", s.Value, "  Code: ", s.Code));
  }
}

}  // namespace

// Models -3 to -9 are first mapped to -2; other numbers, including -14 and -1, are looked up
// unchanged. A number without a description writes nothing.
void LIST_SIZE_MODEL(std::int32_t model) { Write_Description(Size_Descriptions, Size_Text_Model(model)); }

// A number outside the table writes nothing, in contrast to the shift models, where a line reports
// it.
void LIST_STRAIN_MODEL(std::int32_t model) { Write_Description(Strain_Descriptions, model); }

void LIST_SHIFT_MODEL(std::int32_t model) {
  // The description of each form is kept under the first model of its kind.
  std::int32_t key = 0;
  // Several models share one form and thus one text. Each key must equal a number in
  // Shift_Descriptions; if an enumerator's code and the table drift apart, the description
  // disappears without a message.
  switch (Form_Of(static_cast<Shift_Model>(model))) {
    case Shift_Model_Form::Axis: key = Code_Number(Shift_Model::Cos_Axis); break;
    case Shift_Model_Form::File: key = Code_Number(Shift_Model::Coefficient_File); break;
    case Shift_Model_Form::Conditions: key = Code_Number(Shift_Model::Conditions_2); break;
    case Shift_Model_Form::General: key = Code_Number(Shift_Model::General_Triclinic); break;
    case Shift_Model_Form::None:
    case Shift_Model_Form::Unknown: break;
  }
  // Zero can mark "no description" because no shift entry has that number. The line shows the
  // model number passed in, not the key, so the user sees what was asked for.
  if (key == 0)
    Setup_List_Line(orvl::Fortran_Write("(a,i6)", " ==> Sorry, no shift model available! ", model));
  else
    Write_Description(Shift_Descriptions, key);
}

// Writes the model line and description, then the details that suit the kind of model: an axis, a
// list of conditions, or harmonic coefficients.
void PROFILE_SIZE_LISTING(Model_Type& model_record, std::int32_t phase, std::int32_t pattern) {
  // Phase and pattern count from 1. Anything outside the dimensions returns quietly before the
  // model is accessed.
  if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT) return;
  // The model is chosen per phase, so patterns sharing the phase get the same description; the
  // parameter values and codes listed below it are those of the given pattern.
  const Size_Broadening model = model_record.Phase_Data_Set(phase).Items.Size_Model;
  if (model == Size_Broadening::None) return;
  Model_Line(Code_Number(model), "size");
  Setup_List_Line(" ");
  LIST_SIZE_MODEL(Code_Number(model));
  // The three kinds are tried in turn and at most one is listed. A selective model that has
  // neither axis, conditions nor harmonics ends with its description.
  if (Has_Size_Axis(model)) {
    Axis_Line(" => Platelet(1) or Needle(-1) axis: ", model_record.Phase_Data_Set(phase).Items.Size_Axis);
    Setup_List_Line(" ");
  } else if (const std::int32_t conditions = Size_Condition_Count(model); conditions > 0) {
    // The number of conditions follows from the model itself, not from a count stored with the
    // phase, so the phase data must hold that many for the model chosen.
    Size_Conditions(model_record, phase, pattern, conditions);
  } else if (Is_Size_Harmonics(model)) {
    Harmonic_Coefficients(model_record, phase, pattern, Code_Number(model));
  }
}

// Can take a const model, unlike the size and shift listings, because it reads no parameter slots:
// it writes the description and, for the uniaxial model, the axis.
void PROFILE_STRAIN_LISTING(const Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT) return;
  const Phase_Items_Type& ph = model.Phase_Data_Set(phase).Items;
  if (ph.Strain_Model == Special_Strain::None) return;
  Model_Line(Code_Number(ph.Strain_Model), "strain");
  Setup_List_Line(" ");
  LIST_STRAIN_MODEL(Code_Number(ph.Strain_Model));
  // The uniaxial text refers to a direction [S1,S2,S3], and this line supplies its actual
  // components. The other strain models skip it.
  if (ph.Strain_Model == Special_Strain::Uniaxial) {
    Axis_Line(" => Microstrain axis: ", ph.Strain_Axis);
    Setup_List_Line(" ");
  }
}

// Lists the three general shift parameters for whatever model is active, then adds an axis or
// conditions where the model has them.
void PROFILE_SHIFT_LISTING(Model_Type& model_record, std::int32_t phase, std::int32_t pattern) {
  if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT) return;
  const Shift_Model model = model_record.Phase_Data_Set(phase).Items.ModS;
  if (model == Shift_Model::None) return;
  Model_Line(Code_Number(model), "hkl-dependent Shift");
  LIST_SHIFT_MODEL(Code_Number(model));
  std::vector<float> values, codes;
  // Both ends are included. The formats below provide three fields, so Shift1 to Shift3 must
  // remain three consecutive slots.
  for (std::int32_t s = Phase_Slot::Shift1; s <= Phase_Slot::Shift3; ++s) {
    values.push_back(Slot(model_record, phase, s, pattern).Value);
    codes.push_back(Slot(model_record, phase, s, pattern).Code);
  }
  // The g format switches to an exponent for very small or large values, so a tiny shift keeps its
  // significant digits. The codes use a fixed two decimals in fields of the same 14 columns.
  Setup_List_Line(orvl::Fortran_Write("(a,3g14.6)", " => Shift parameters: ", values));
  Setup_List_Line(orvl::Fortran_Write("(a,3f14.2)", "              Codes : ", codes));
  if (Form_Of(model) == Shift_Model_Form::Axis)
    Axis_Line(" => Shift-cos(1) or Shift-sin(-1) axis: ", model_record.Phase_Data_Set(phase).Items.Shift_Axis);
  // This test doesn't depend on the axis test above. N_ZERO_SHIFT_COND is recounted only on this
  // path; for a model without conditions it keeps its previous value.
  if (const std::int32_t conditions = Shift_Condition_Count(model); conditions > 0)
    Shift_Conditions(model_record, phase, pattern, conditions);
}

}  // namespace ks
