// magnetic_listings.cpp
// The magnetic structure-factor file, the list of squared structure factors of a magnetic
// phase and the listing of the Fourier coefficients of the moments.
#include "refinement/structure_factors/magnetic_listings.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

// Open_Output connects this unit and Write_Hkl_List closes it, whereas the listing unit below is
// only written to and must already be connected.
constexpr int Hkl_Unit = 16;
constexpr int Listing_Unit = 7;
// Degrees to radians, pi/180.
constexpr float Deg = 0.017453292f;

const char* const Mstf_Title = "   Magnetic structure factor and Magnetic Interaction vector from Kestrane  ";
const char* const Mstf_Volume =
    "   They are calculated per a volume corresponding to the conventional crystallographic cell";
const char* const Mstf_Groups =
    "                                                  Real-Magnetic Structure Factor      Imag-Magnetic Structure "
    "Factor       Real-Magnetic Interaction Vector    Imag-Magnetic Interaction Vector";
const char* const Mstf_Columns =
    "   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz         MIx         MIy         MIz"
    "           MpRx        MpRy        MpRz        MpIx        MpIy        MpIz        d-spacing";
const char* const Hkl_Columns_K =
    "   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing";
const char* const Hkl_Columns = "   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing";
// Has 17 characters, the width of the blank text that Write_Hkl_List puts in its place for counted
// lines.
const char* const Excluded_Mark = "Excluded from RF2";

struct Refl_Entry {
  std::int32_t T = 0;  ///< reflection number
  std::array<std::int32_t, 3> Hkl{};
  // Number of the propagation vector added to Hkl in H; 0 when none was added.
  std::int32_t N = 0;
  std::array<float, 3> H{};
};

/// The reflection's indices, vector number and scattering vector.
Refl_Entry Entry_Of(const Model_Type& model, const Reflections_Type& reflections, std::int32_t t, std::int32_t pat, std::int32_t phase) {
  const Reflection_Code_Type c = Decode_Reflection(reflections.IREFS(t, pat));
  Refl_Entry e;
  e.T = t;
  e.Hkl = {c.H, c.K, c.L};
  e.H = {static_cast<float>(c.H), static_cast<float>(c.K), static_cast<float>(c.L)};
  const std::int32_t nvk = model.Phase_Data_Set(phase).Items.Nvk;
  const std::int32_t n = reflections.IHKL(t, pat);
  // For (1 0 0) with n = 1 and k = (0 0 0.5), H becomes (1 0 0.5) while Hkl stays (1 0 0). A
  // negative Nvk fails the test, so its reflections keep N = 0 and integer H.
  if (nvk != 0 && n >= 1 && n <= std::min(nvk, N_EQ)) {
    e.N = n;
    const orvl::Real_Vector_3 k = Propagation_Vector(model, phase, n);
    for (int i = 0; i < 3; ++i) e.H[static_cast<std::size_t>(i)] += k[static_cast<std::size_t>(i)];
  }
  return e;
}

bool Of_Phase(const Reflections_Type& reflections, std::int32_t t, std::int32_t pat, std::int32_t phase) {
  return Decode_Reflection(reflections.IREFS(t, pat)).Phase == phase;
}

// Upper bound of the reflection loops: nref cut to the size of the table, or 0 when the table or
// the pattern's column does not exist, so that the loops do not run.
std::int32_t Last_Reflection(const Reflections_Type& reflections, std::int32_t pat, std::int32_t nref) {
  if (!reflections.IREFS.Allocated() || pat > reflections.IREFS.Upper(1)) return 0;
  return std::clamp<std::int64_t>(nref, 0, reflections.IREFS.Upper(0));
}

// Writes one line for each reflection of the phase with its magnetic structure factor M and the
// interaction vector, which is M without its component along the scattering vector. Failures go to
// read_state, which WRITE_MSTF tests before it goes on to the .hkl list.
void Write_Mstf(Model_Type& model, Reflections_Type& reflections, Read_State_Type& read_state, const std::string& name,
                std::int32_t pat, std::int32_t nref, std::int32_t phase) {
  const int unit = orvl::Find_Free_Unit_Number();
  if (unit < 0 || orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    Set_PCR_Error(read_state, " => Error opening the magnetic structure-factor file: " + name + Unit_Failure_Reason_Text());
    return;
  }
  (void)orvl::Unit_Write(unit, "(a)", Mstf_Title);
  (void)orvl::Unit_Write(unit, "(a,/)", Mstf_Volume);
  (void)orvl::Unit_Write(unit, "(a)", Mstf_Groups);
  (void)orvl::Unit_Write(unit, "(a)", Mstf_Columns);
  const orvl::Cell_Type& cell = model.Phase_Data_Set(phase).Cell;
  // Without the table of magnetic vectors the lines are still written, with M and the interaction
  // vector as zeros.
  const bool mhv = reflections.Mhv.Allocated() && pat <= reflections.Mhv.Upper(2);
  for (std::int32_t t = 1; t <= Last_Reflection(reflections, pat, nref); ++t) {
    if (!Of_Phase(reflections, t, pat, phase)) continue;
    const Refl_Entry e = Entry_Of(model, reflections, t, pat, phase);
    const float d = reflections.REFS(t, Refl_Col::D_Spacing, pat);
    std::array<std::complex<float>, 3> m{};
    if (mhv && t <= reflections.Mhv.Upper(1))
      for (int i = 0; i < 3; ++i) m[static_cast<std::size_t>(i)] = reflections.Mhv(i + 1, t, pat);
    // Unit scattering vector in cell units, and the projection of M on it.
    std::array<float, 3> q{};
    // The factor d brings the vector to unit length, as the length of H in reciprocal space is
    // 1/d.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q[static_cast<std::size_t>(i)] += d * cell.GR[i][j] * e.H[static_cast<std::size_t>(j)];
    // M is given along the cell axes in moment units; dividing by the axis lengths turns it into
    // fractions of the cell, whose product with H is then the plain sum of the three terms.
    std::complex<float> s{};
    for (int i = 0; i < 3; ++i) s += d * e.H[static_cast<std::size_t>(i)] * m[static_cast<std::size_t>(i)] / cell.Cell_Len[i];
    std::array<std::complex<float>, 3> mp{};
    for (int i = 0; i < 3; ++i) {
      const auto u = static_cast<std::size_t>(i);
      // Takes the part along Q off and returns to moment units. For a cubic cell of 4 with 1/16 on
      // the diagonal of GR, H = (1 0 0) and M = (2 1 0): d = 4, q = (0.25 0 0), s = 2, so x gives
      // 4 (0.5 - 0.5) = 0 and y stays 1.
      mp[u] = cell.Cell_Len[i] * (m[u] / cell.Cell_Len[i] - q[u] * s);
    }
    (void)orvl::Unit_Write(unit, "(4i4,2x,3f9.4,6f12.5,2x,6f12.5,2x,f12.5)", e.Hkl[0], e.Hkl[1], e.Hkl[2], e.N, e.H[0],
                           e.H[1], e.H[2], m[0].real(), m[1].real(), m[2].real(), m[0].imag(), m[1].imag(),
                           m[2].imag(), mp[0].real(), mp[1].real(), mp[2].real(), mp[0].imag(), mp[1].imag(),
                           mp[2].imag(), d);
  }
  // The writes above drop their status, so closing is where a failure to write is reported.
  if (orvl::Close_Unit(unit) != orvl::Iostat_OK)
    Set_PCR_Error(read_state, " => Error writing the magnetic structure-factor file: " + name + Unit_Failure_Reason_Text());
}

/// A line of the .hkl list: the last reflection of a merged run, the summed multiplicity of
/// the run and its squared structure factors per reflection, so that Mult * F2 is the run's
/// whole contribution as for a single reflection; the sums of the run's reflections serve the
/// RF2 of the list, where each reflection counts once.
struct Hkl_Line {
  std::int32_t T = 0;
  std::int32_t Mult = 0;
  float Obs = 0.0f, Calc = 0.0f;
  float Obs_Sum = 0.0f, Calc_Sum = 0.0f;
  bool Excluded = false;
};

/// The lines of the phase's list: reflections with FF of at least 0.001 in position groups,
/// each group by decreasing FF, and runs of equal position and nearly equal FF merged.
std::vector<Hkl_Line> Hkl_Lines(const Model_Type& model, const Reflections_Type& reflections, std::int32_t pat, std::int32_t nref, std::int32_t phase) {
  // Works in three passes: select the phase's reflections, sort and merge them, then mark the
  // merged lines that do not count in RF2. The FF limit also keeps the sum f1 + f2 used as a
  // divisor below above zero.
  std::vector<std::int32_t> sel;
  for (std::int32_t t = 1; t <= Last_Reflection(reflections, pat, nref); ++t)
    if (Of_Phase(reflections, t, pat, phase) && reflections.FF(t, pat) >= 0.001f) sel.push_back(t);
  const auto pos = [&](std::int32_t t) { return reflections.REFS(t, Refl_Col::Position, pat); };
  // Groups are made of neighbours in the table, so the reflections of the phase are expected in
  // order of position. Each one is compared with the first of its group: 30.0000 and 30.0006
  // belong together, and 30.0012 opens a new group. The sort brings nearly equal FF side by side,
  // which the merging needs because it looks only at neighbours.
  for (std::size_t a = 0; a < sel.size();) {
    std::size_t b = a + 1;
    while (b < sel.size() && std::fabs(pos(sel[b]) - pos(sel[a])) <= 0.001f) ++b;
    std::stable_sort(sel.begin() + static_cast<std::ptrdiff_t>(a), sel.begin() + static_cast<std::ptrdiff_t>(b),
                     [&](std::int32_t x, std::int32_t y) { return reflections.FF(x, pat) > reflections.FF(y, pat); });
    a = b;
  }
  std::vector<Hkl_Line> lines;
  for (std::size_t i = 0; i < sel.size();) {
    Hkl_Line l;
    // Multiplicity-weighted sums of the store: the merged line carries their means.
    double mult_obs = 0.0, mult_calc = 0.0;
    std::int32_t count = 0;
    // BSFA is read as the observed squared structure factor next to the calculated FF. The cycle's
    // magnetic calculation stores the B part in the same table, so the list must be written when
    // the table holds the observed values.
    const auto add = [&](std::int32_t t) {
      const std::int32_t m = reflections.MLT(t, pat);
      ++count;
      l.Mult += m;
      l.Calc_Sum += reflections.FF(t, pat);
      l.Obs_Sum += reflections.BSFA(t, pat);
      mult_calc += static_cast<double>(m) * reflections.FF(t, pat);
      mult_obs += static_cast<double>(m) * reflections.BSFA(t, pat);
    };
    std::size_t j = i;
    add(sel[j]);
    while (j + 1 < sel.size()) {
      const float f1 = reflections.FF(sel[j], pat), f2 = reflections.FF(sel[j + 1], pat);
      // Merges while the two FF differ by less than 0.1 percent of their mean. 1000 and 1000.5
      // give 0.05 and are merged; 1000 and 1002 give 0.2 and are not. The comparison is with the
      // previous member, so the ends of a long run may differ by more.
      if (!(std::fabs(pos(sel[j]) - pos(sel[j + 1])) < 0.001f && 200.0f * std::fabs(f1 - f2) / (f1 + f2) < 0.1f)) break;
      ++j;
      add(sel[j]);
    }
    l.T = sel[j];
    // Multiplicities 8 and 4 with observed values 90 and 96 give (720 + 384) / 12 = 92, and 12 *
    // 92 is again the 1104 of the run. Obs_Sum is the unweighted 186.
    if (l.Mult > 0) {
      l.Calc = static_cast<float>(mult_calc / l.Mult);
      l.Obs = static_cast<float>(mult_obs / l.Mult);
    } else {
      // With a total multiplicity of 0 the plain mean is used; count is at least 1 here.
      l.Calc = l.Calc_Sum / static_cast<float>(count);
      l.Obs = l.Obs_Sum / static_cast<float>(count);
    }
    lines.push_back(l);
    i = j + 1;
  }
  // Lines outside the measured range or inside an excluded region do not count in RF2.
  const Pattern_Data_Type& pd = model.Pattern_Data_Set(pat);
  // Added to the stored position so that it can be compared with the range and the excluded
  // regions on the measured scale.
  const float zero = model.GLOBAL_PARAMS(Global_Slot::Zero, pat).Value;
  for (Hkl_Line& l : lines) {
    const float x = pos(l.T) + zero;
    // The limits themselves are outside: a line exactly at Thmin or Thmax does not count. Such
    // lines stay in the list and are only marked.
    l.Excluded = x >= pd.Items.Thmax || x <= pd.Items.Thmin;
    for (std::int32_t k = 0; k < std::clamp(pd.Items.Nex, 0, IEXCL) && !l.Excluded; ++k)
      l.Excluded = x >= pd.Excluded_Low[static_cast<std::size_t>(k)] && x <= pd.Excluded_High[static_cast<std::size_t>(k)];
  }
  return lines;
}

/// The list of squared structure factors (.hkl) of phase at.Phase in pattern at.Pattern, when
/// its row asks for it: not for a phase described by a magnetic group.
void Write_Hkl_List(const Model_Type& model, const Reflections_Type& reflections, Read_State_Type& read_state,
                    Main_State_Type& main_state, const Output_Place_Type& at, std::int32_t nref) {
  const std::int32_t pat = at.Pattern, phase = at.Phase;
  // Any answer other than Opened ends the routine without a message from here.
  if (Open_Output(Run_File_Code::Phase_Reflections_Out, at, read_state, main_state) != Output_Open::Opened) return;
  if (!orvl::Unit_Is_Connected(Hkl_Unit)) {
    Set_PCR_Error(read_state, " => Error opening the list of squared structure factors of phase" +
                                orvl::Fortran_Write("(i3)", phase));
    return;
  }
  const Phase_Data_Type& ph = model.Phase_Data_Set(phase);
  (void)orvl::Unit_Write(Hkl_Unit, "(a,i3,1x,a30)", "! Phase No.: ", phase, orvl::Pad_Text(ph.Name, 30));
  const std::vector<Hkl_Line> lines = Hkl_Lines(model, reflections, pat, nref, phase);
  // RF2 uses the sums of each merged run, so differences of opposite sign within a run cancel.
  // Observed sums 200 and 100 against calculated 190 and 105 give 100 * 15 / 300 = 5.
  double num = 0.0, den = 0.0;
  for (const Hkl_Line& l : lines)
    if (!l.Excluded) {
      num += std::fabs(l.Obs_Sum - l.Calc_Sum);
      den += l.Obs_Sum;
    }
  // Avoids a division by zero; with no counted lines the list shows an RF2 of 0.
  if (den < 1.0e-20) den = 1.0;
  const float rf2 = static_cast<float>(100.0 * num / den);
  const auto& items = model.Pattern_Data_Set(pat).Items;
  (void)orvl::Unit_Write(Hkl_Unit, "(2i8,f8.2,a,f6.2)", static_cast<std::int32_t>(lines.size()), items.NUMOR,
                         items.TSAMP, " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = ", rf2);
  // A negative or zero Nvk gives the layout without vectors; the same nvk must choose both the
  // heading and the line format, or the columns would not match.
  const std::int32_t nvk = std::clamp(ph.Items.Nvk, 0, N_EQ);
  if (nvk > 0) {
    (void)orvl::Unit_Write(Hkl_Unit, "(a,i3,/,a)", " Number of propagation vectors:", nvk,
                           "          Kx        Ky        Kz ");
    for (std::int32_t n = 1; n <= nvk; ++n) {
      const orvl::Real_Vector_3 k = Propagation_Vector(model, phase, n);
      (void)orvl::Unit_Write(Hkl_Unit, "(i3,2x,3f10.5)", n, k[0], k[1], k[2]);
    }
    (void)orvl::Unit_Write(Hkl_Unit, "(a)", Hkl_Columns_K);
  } else {
    (void)orvl::Unit_Write(Hkl_Unit, "(a)", Hkl_Columns);
  }
  for (const Hkl_Line& l : lines) {
    // The indices are those of the last reflection of a merged run, while the multiplicity and
    // both F2 stand for the whole run.
    const Refl_Entry e = Entry_Of(model, reflections, l.T, pat, phase);
    const float d = reflections.REFS(l.T, Refl_Col::D_Spacing, pat);
    const std::string mark = l.Excluded ? Excluded_Mark : std::string(17, ' ');
    if (nvk > 0)
      (void)orvl::Unit_Write(Hkl_Unit, "(4i4,i5,2f14.3,2x,3f8.4,f12.5,3x,a)", e.Hkl[0], e.Hkl[1], e.Hkl[2], e.N, l.Mult,
                             l.Obs, l.Calc, e.H[0], e.H[1], e.H[2], d, mark);
    else
      (void)orvl::Unit_Write(Hkl_Unit, "(3i4,i5,2f14.3,f12.5,3x,a)", e.Hkl[0], e.Hkl[1], e.Hkl[2], l.Mult, l.Obs,
                             l.Calc, d, mark);
  }
  // Asked for before closing, because the unit is no longer tied to its file afterwards and the
  // message needs the name.
  const std::string name = orvl::Unit_File_Name(Hkl_Unit);
  if (orvl::Close_Unit(Hkl_Unit) != orvl::Iostat_OK)
    Set_PCR_Error(read_state, " => Error writing the list of squared structure factors " + name + Unit_Failure_Reason_Text());
}

}  // namespace

// Writes the two files one after the other, each only when its own output row asks for it. An
// empty name skips the first file but not the .hkl list.
void WRITE_MSTF(Model_Type& model, Reflections_Type& reflections, const Messages_Type& messages, Read_State_Type& read_state,
                Main_State_Type& main_state, std::int32_t pattern, std::int32_t nref, std::int32_t phase) {
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  const Output_Place_Type at{model, main_state, messages, pattern, phase};
  if (const std::optional<std::string> name = Output_Name(Run_File_Code::Magnetic_Structure_Factors, at))
    Write_Mstf(model, reflections, read_state, *name, pattern, nref, phase);
  // An error in the read state, from the first file or from before the call, stops the routine
  // before the .hkl list is opened.
  if (read_state.PCR_Error) return;
  Write_Hkl_List(model, reflections, read_state, main_state, at, nref);
}

// Lists the real and imaginary Fourier components of each atom, and stores the real part with its
// standard deviations in MOM_CRYST and MOM_CRYST_SIG for the atoms that pass the test on N_t. The
// phase's atoms start at offset + 1.
void LIST_MAG_FOURIER_COEFF(Model_Type& model, const Codes_State_Type& codes, Lsq_Work_Type& lsq_record,
                            Structure_Factors_State_Type& structure_factors, std::int32_t pattern, std::int32_t phase,
                            std::int32_t offset) {
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  const Lsq_Work_Type& lsq = lsq_record;
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  // Cut so that offset + n stays within the NATS atoms of the store; an offset beyond it gives no
  // atoms.
  const std::int32_t n = std::clamp(model.NATM(phase), 0, std::max(NATS - offset, 0));
  const std::array<float, 6> cp = model.Phase_Pattern_Data(phase, pattern).Pattern_Cell;
  const orvl::Cell_Matrix& c2c = pd.Cell.Orth_Cr_cel;
  // Turns a Cartesian vector into components along the cell axes: the matrix gives fractions of
  // the cell and L scales them back to moment units. The function is linear in v, so it can be
  // applied to derivatives as well.
  const auto axes = [&](const std::array<float, 3>& L, const std::array<float, 3>& v) {
    std::array<float, 3> r{};
    for (int i = 0; i < 3; ++i) r[static_cast<std::size_t>(i)] = L[static_cast<std::size_t>(i)] * (c2c[i][0] * v[0] + c2c[i][1] * v[1] + c2c[i][2] * v[2]);
    return r;
  };
  // The pattern's own cell lengths serve for the listed components; a first length of 0 means they
  // are not set, and the phase's cell is used.
  const std::array<float, 3> L_pattern =
      cp[0] > 0.0f ? std::array<float, 3>{cp[0], cp[1], cp[2]} : std::array<float, 3>{pd.Cell.Cell_Len[0], pd.Cell.Cell_Len[1], pd.Cell.Cell_Len[2]};
  const std::array<float, 3> L_cell{pd.Cell.Cell_Len[0], pd.Cell.Cell_Len[1], pd.Cell.Cell_Len[2]};
  // Modulus and angles in degrees to Cartesian components, with th measured from z: m = 2, phi =
  // 90, th = 90 gives (0 2 0).
  const auto spherical = [](float m, float phi, float th) {
    return std::array<float, 3>{m * std::sin(th * Deg) * std::cos(phi * Deg), m * std::sin(th * Deg) * std::sin(phi * Deg),
                                m * std::cos(th * Deg)};
  };
  const auto value = [&](std::int32_t a, std::int32_t s) { return model.ATOM_PARAMS(a, s).Value; };
  auto& mom = structure_factors.MOM_CRYST[static_cast<std::size_t>(phase)];
  auto& sig = structure_factors.MOM_CRYST_SIG[static_cast<std::size_t>(phase)];
  // Emptied so that a repeated call does not append to the earlier values. Both lists are filled
  // together, and since some atoms are skipped, an entry's index is not the atom's number in the
  // phase.
  mom.clear();
  sig.clear();
  const auto w = [](const std::string& s) { (void)orvl::Unit_Write(Listing_Unit, "(a)", s); };
  w("");
  w(" => Crystallographic components of Fourier Coefficients of Magnetic Moments");
  w("");
  w("    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)");
  w("");
  for (std::int32_t a = offset + 1; a <= offset + n; ++a) {
    // Slots 6 to 8 hold modulus, phi and theta of the real part, slots 9 to 11 those of the
    // imaginary part, and slot 12 the phase.
    const std::array<float, 3> re = axes(L_pattern, spherical(value(a, 6), value(a, 7), value(a, 8)));
    const std::array<float, 3> im = axes(L_pattern, spherical(value(a, 9), value(a, 10), value(a, 11)));
    (void)orvl::Unit_Write(Listing_Unit, "(t6,a,7f10.4)", orvl::Pad_Text(model.Atom_Data_Set(a).Label, 6), re[0], re[1], re[2],
                           im[0], im[1], im[2], value(a, 12));
    const std::int32_t nt = model.Atom_Data_Set(a).Items.N_t;
    // The other atoms appear in the listing only and get no entry in the stored moments.
    if (!(nt == 1 || (nt == 3 && (pd.Items.Jbt == Phase_Kind::Magnetic_Spherical || pd.Items.Jbt == Phase_Kind::Crystal_Magnetic_Spherical)))) continue;
    // The real part and its standard deviation from those of the modulus and the angles.
    const float m = value(a, 6), phi = value(a, 7), th = value(a, 8);
    const auto sigma = [&](std::int32_t s) { return Slot_Estimate(model, codes, lsq, model.ATOM_PARAMS(a, s)).Sigma; };
    // The sigmas of the angles go to radians because the derivatives below are per radian.
    const float sm = sigma(6), sp = sigma(7) * Deg, st = sigma(8) * Deg;
    // Derivatives of the components with respect to the modulus, phi and theta. They use the
    // phase's cell as the stored moment does, not the pattern's cell of the listed values.
    const std::array<float, 3> dm = axes(L_cell, spherical(1.0f, phi, th));
    const std::array<float, 3> dphi = axes(L_cell, {-m * std::sin(th * Deg) * std::sin(phi * Deg),
                                                    m * std::sin(th * Deg) * std::cos(phi * Deg), 0.0f});
    const std::array<float, 3> dth = axes(L_cell, {m * std::cos(th * Deg) * std::cos(phi * Deg),
                                                   m * std::cos(th * Deg) * std::sin(phi * Deg), -m * std::sin(th * Deg)});
    std::array<float, 3> s{};
    // Adds the three contributions in squares, without correlations between the parameters. On
    // orthogonal axes with m = 3, phi = 0, th = 90, a sigma of 0.1 on m and 1 degree on each
    // angle, x gets 0.1 and y and z about 3 * 0.01745 = 0.052.
    for (std::size_t i = 0; i < 3; ++i)
      s[i] = std::sqrt(dm[i] * sm * dm[i] * sm + dphi[i] * sp * dphi[i] * sp + dth[i] * st * dth[i] * st);
    mom.push_back(axes(L_cell, spherical(m, phi, th)));
    sig.push_back(s);
  }
}

}  // namespace ks
