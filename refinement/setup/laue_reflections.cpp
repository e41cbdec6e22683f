// laue_reflections.cpp
// The reflection generation of the single-crystal simulation: the independent reflections
// of the phase's Laue class with the satellites of its propagation vectors, between the
// sin(theta)/lambda limits of the pattern's 2theta range, stored from entry 1, sorted by
// 2theta and copied in reverse order to the top of the reflection arrays.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/setup/candidate_set.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/setup/reflection_lists.hpp"
#include "refinement/setup/reflection_sources.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {

using orvl::Hkl_Vector;
using orvl::HklR_Vector;
using Orientation = std::array<std::array<float, 3>, 3>;

// Generates the reflections of one phase in the set-up pattern and writes them to the run's shared
// reflection arrays. GEN_REFLECTIONS_LAUE checks the indices and arrays, then a short-lived
// Laue_Generator works in a fixed order: limits, group, primary list from the library, expansion
// of each primary record into a fundamental and its satellites, sort, reverse copy. Each candidate
// meets the repeat, range and room tests before it takes the next entry. The sort must precede the
// copy, which mirrors the order it finds. The orientation matrix affects nothing but the GAM
// values.
constexpr float Pi = std::numbers::pi_v<float>;
// Largest absolute h, k or l that is passed on to Reflection_Code.
constexpr std::int32_t Max_Code_Index = 127;
/// Tolerance of the repeat test, as the equivalence test of the library takes it.
constexpr float Equivalence_Tolerance = 2.0e-4f;

void Line(const std::string& text) { Setup_List_Line(text); }

// Holds the state of one generation. Neither n_ nor rotations_ is reset, so an object serves for
// one call of Run.
class Laue_Generator {
  Run_Type& run;  ///< the run being set up

 public:
  Laue_Generator(Run_Type& run, std::int32_t capacity, std::int32_t phase, const std::optional<Orientation>& m)
      : run(run),
        p_(run.Setup.SETUP_PATTERN),
        k_(phase),
        pd_(run.Model.Phase_Data_Set(phase)),
        ph_(pd_.Items),
        pp_(run.Model.Phase_Pattern_Data(phase, run.Setup.SETUP_PATTERN).Items),
        m_(m),
        repeats_(Equivalence_Tolerance) {
    // The list is bounded by the caller's capacity and by the rows really allocated, whichever is
    // smaller.
    capacity_ = std::min<std::int64_t>(capacity, run.Reflections.IREFS.Extent(0));
    nvk_ = std::clamp(ph_.Nvk, 0, N_EQ);
  }

  void Run() {
    Limits();
    Group();
    // Sized for the full capacity, and never empty, before the library fills it.
    std::vector<orvl::Hkl_Refl_Short_Type> primary(static_cast<std::size_t>(std::max<std::int64_t>(capacity_, 1)));
    std::int32_t count = 0;
    // With an upper limit of zero or less nothing is generated: count stays 0 and the steps below
    // finish with an empty list.
    if (s_max_ > 0.0f) orvl::Gen_Hkl_Arrays_Ext_B(pd_.Cell, group_, true, s_min_, s_max_, count, primary);
    List_Limits(count);
    // The flag for r = 0 makes Record add the satellites of the origin once, not with every
    // primary reflection.
    for (std::int32_t r = 0; r < count; ++r) Record(primary[static_cast<std::size_t>(r)], r == 0);
    // The count must be stored before the sort, which receives no count among its arguments.
    run.Reflections.NREF(k_, p_) = n_;
    SORT_REFLECTIONS(run.Limits, run.Model, run.Reflections, run.Profile_Work, p_, run.Limits.MaxREFLX, k_);
    Top_Copy();
    if (truncated_) {
      const std::string note = orvl::Fortran_Write(
          "(a,i7,a)", " => WARNING: the list of reflections is limited to", n_, " entries (half of MaxREFLX)");
      Line(note);
      WRITE_MESSAGE(run.Messages, note);
    }
    Line(orvl::Fortran_Write("(a,i7)", " => The final number of reflections is: ", n_));
    run.Reflections.NREF_INT(k_, p_) = n_;
    run.Reflections.NREF_SECOND(k_, p_) = n_;
    run.Reflections.LAUE_INT_FACTORS(k_, p_) = {1.0f, 1.0f, 1.0f};
  }

 private:
  /// Step 1: limits of sin(theta)/lambda from the 2theta range and the phase's wavelength.
  void Limits() {
    const Pattern_Items_Type& pi = run.Model.Pattern_Data_Set(p_).Items;
    // The phase's own wavelength in this pattern comes first, then the single-crystal one, then
    // the first wavelength of the pattern. Values of zero or less are passed over.
    lambda_ = pp_.Lambda > 0.0f                      ? pp_.Lambda
              : run.Model.RUN_ITEMS.SX_Lambda > 0.0f ? run.Model.RUN_ITEMS.SX_Lambda
                                                     : pi.Lambda1;
    // Written as a negated test so that a NaN is caught as well as zero and negative values; the
    // limits below divide by the wavelength.
    if (!(lambda_ > 0.0f))
      Setup_Stop(run.Messages, orvl::Fortran_Write("(a,i3,a,i3)", " => No wavelength for the reflections of phase", k_,
                                     " in pattern", p_));
    // Thmin and Thmax are 2theta in degrees, so dividing by 360 and not 180 gives theta: 60
    // degrees at a wavelength of 1.5 gives sin(30)/1.5 = 0.3333. The floor of 0.001 keeps the
    // division for d_max_ finite, at 500 at most.
    s_min_ = std::max(std::sin(Pi * pi.Thmin / 360.0f) / lambda_, 0.001f);
    s_max_ = std::sin(Pi * pi.Thmax / 360.0f) / lambda_;
    const float dmin_user = pp_.Dmin_Nuc;
    if (dmin_user > 0.001f) {
      Line(orvl::Fortran_Write("(a,f8.4,a)", " => Generation of reflections limited by user to d > dmin: ", dmin_user,
                               " Angstroms"));
      // A user's dmin can only lower the limit, through s = 1/(2d): 0.8 gives 0.625.
      s_max_ = std::min(s_max_, 0.5f / dmin_user);
    }
    d_max_ = 0.5f / s_min_;
    d_min_ = s_max_ > 0.0f ? 0.5f / s_max_ : 0.0f;
  }

  /// Step 2: the group of the phase, or the one its symbol gives.
  void Group() {
    // For symmetry given as a symbol the group already held by the phase is used; otherwise it is
    // built here from the symbol text, and failure stops the set-up.
    if (ph_.Isy != Symmetry_Input::Symbol) {
      const std::string symbol = orvl::Trim_Text(pd_.Space_Group_Symbol);
      orvl::Set_SpaceGroup(symbol, group_);
      if (orvl::Symmetry_Error() || group_.Multiplicity <= 0)
        Setup_Stop(run.Messages, " => Wrong space group symbol for the reflection generation: " + symbol);
    } else {
      group_ = pd_.Space_Group;
    }
    Line(" => Laue symmetry " + orvl::Pad_Text(group_.Laue_Class, 5) +
         orvl::Fortran_Write("(a,i3)", " will be used to generate HKL for pattern# ", p_));
    // The rotations of the repeat test: those of the whole group, the inversion included in
    // a centric one, as the library's equivalence test takes them.
    const std::size_t c = group_.Centric_Code != 1 ? 2 : 1;
    // Num_Ops is doubled for a centric group, so 4 operators give 8 rotations. The minimum keeps
    // the loop inside Sym_Ops, and a negative count gives none.
    const std::size_t m = std::min(static_cast<std::size_t>(std::max(group_.Num_Ops, 0)) * c, group_.Sym_Ops.size());
    for (std::size_t i = 0; i < m; ++i) rotations_.push_back(group_.Sym_Ops[i].Rotation);
  }

  // The count printed is that of the library's list, before satellites are added and candidates
  // rejected.
  void List_Limits(std::int32_t count) const {
    // A limit of zero is printed as 0 and not divided by.
    const auto inverse = [](float d) { return d > 0.0f ? 1.0f / d : 0.0f; };
    Line(orvl::Fortran_Write("(a,f10.5,a,f10.5,a)", " => Reflections generated between S(1/d)min:", inverse(d_max_),
                             " A-1 and S(1/d)max:", inverse(d_min_), " A-1"));
    Line(orvl::Fortran_Write("(a,f10.5,a,f10.5,a)", " =>                                    dmax:", d_max_,
                             " A   and      dmin:", d_min_, " A"));
    Line(orvl::Fortran_Write("(a,i7)", " => The number of primary reflections generated is: ", count));
    Line(orvl::Fortran_Write("(a,f10.5)", " => The maximum sinTheta/Lambda (gen.ref.) is: ", s_max_));
    Line(orvl::Fortran_Write("(a,f10.5)", " => The wavelength used for getting limits is: ", lambda_));
  }

  HklR_Vector Vector(std::int32_t j) const {
    return {run.Model.KVEC_PARAMS(k_, j, 1).Value, run.Model.KVEC_PARAMS(k_, j, 2).Value,
            run.Model.KVEC_PARAMS(k_, j, 3).Value};
  }

  /// Step 5: the candidates of one primary record.
  void Record(const orvl::Hkl_Refl_Short_Type& rec, bool first) {
    const Hkl_Vector& h = rec.H;
    // One index beyond the code range drops the whole primary record, satellites included.
    if (std::abs(h[0]) > Max_Code_Index || std::abs(h[1]) > Max_Code_Index || std::abs(h[2]) > Max_Code_Index) return;
    if (nvk_ > 0 && first)
      for (std::int32_t j = 1; j <= nvk_; ++j) {
        const HklR_Vector kv = Vector(j);
        // A zero vector would be the reflection 000 itself, so it is left out.
        if (std::abs(kv[0]) + std::abs(kv[1]) + std::abs(kv[2]) < 1.0e-5f) continue;
        // Stored as a satellite of 000. A marker of 1 gives multiplicity 1 and any other value 2;
        // the listing of propagation vectors treats a non-zero marker as a list that already holds
        // the opposite vectors.
        Candidate(kv, {0, 0, 0}, j, ph_.Nvk_Marker == 1 ? 1 : 2, true);
      }
    const HklR_Vector hr{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
    // Vector number 0 marks a fundamental reflection. It is skipped when the phase asks for
    // satellites only.
    if (pp_.Irf != Reflection_List::Generated_Satellites) Candidate(hr, h, 0, rec.Mult, false);
    for (std::int32_t j = 1; j <= nvk_; ++j) {
      const HklR_Vector kv = Vector(j);
      Candidate({hr[0] + kv[0], hr[1] + kv[1], hr[2] + kv[2]}, h, j, rec.Mult, false);
    }
    // The second set of satellites belongs to the opposite node: h = (1 0 0) with k = (0 0 0.25)
    // gives (1 0 0.25) above and (-1 0 0.25) here, coded under (-1 0 0). If the group makes the
    // two equivalent, the repeat test drops the second.
    const Hkl_Vector mh{-h[0], -h[1], -h[2]};
    for (std::int32_t j = 1; j <= nvk_; ++j) {
      const HklR_Vector kv = Vector(j);
      Candidate({kv[0] - hr[0], kv[1] - hr[1], kv[2] - hr[2]}, mh, j, rec.Mult, false);
    }
  }

  /// A candidate equivalent (without Friedel mates) to one stored before.
  bool Repeat(const HklR_Vector& c) const {
    if (repeats_.Size() == 0) return false;
    // The candidate is rotated and looked up once per rotation, so the stored vectors need no
    // expansion into their equivalents.
    for (const auto& r : rotations_)
      if (repeats_.Contains(orvl::HklR_Times_Mat(c, r))) return true;
    return false;
  }

  void Candidate(const HklR_Vector& c, const Hkl_Vector& code_h, std::int32_t j, std::int32_t mult, bool origin) {
    // Without propagation vectors the primary list is taken as already independent. Satellites of
    // the origin skip this test and the range test.
    if (!origin && nvk_ > 0 && Repeat(c)) return;
    const float s = orvl::HklR_Sinth_Lambda(c, pd_.Cell);
    // Satellites need their own range test, since adding k can move them outside limits that their
    // primary reflection meets.
    if (!origin && (s < s_min_ || s > s_max_)) return;
    // The top copy takes as many entries as the list: the list keeps to half the arrays.
    if (n_ > capacity_ / 2 - 2) {
      // A full list is no error here: further candidates are dropped and Run reports it at the
      // end. With a capacity of 1000 the list stops at 499 entries.
      truncated_ = true;
      return;
    }
    if (nvk_ > 0) {
      if (static_cast<std::int64_t>(repeats_.Size()) >= run.Limits.MaxREFLX) {
        WRITE_MESSAGE_NUM(run.Messages, " Too many reflections", run.Limits.MaxREFLX, 0.0f, 1);
        WRITE_MESSAGE(run.Messages, Dim_Limit_Note(Dim_Limit::MaxREFLX, run.Limits.MaxREFLX));
        Setup_Stop(run.Messages, " Too many reflections ");
      }
      // Added only after the tests are passed, so a rejected candidate never hides a later one.
      // Satellites of the origin are added too.
      repeats_.Add(c);
    }
    ++n_;
    run.Reflections.MLT(n_, p_) = mult;
    run.Reflections.IREFS(n_, p_) = Reflection_Code(k_, 1, code_h);
    run.Reflections.IHKL(n_, p_) = j;
    run.Reflections.REFS(n_, Refl_Col::Extinction_Factor, p_) = run.Reflections.REFS(n_, Refl_Col::Inv_Sin2_Theta, p_) = 0.0f;
    run.Reflections.REFS(n_, Refl_Col::Stl, p_) = s;
    // The wavelength times s is sin(theta), so this reverses the conversion in Limits: 1.5 x
    // 0.3333 = 0.5 gives 60 degrees.
    run.Reflections.REFS(n_, Refl_Col::Position, p_) = 2.0f * orvl::Asin_Deg_sp(lambda_ * s);
    run.Profile_Work.GAM(n_, p_) = Vertical_Factor(c);
  }

  /// 1 - v_z^2/|v|^2 with v = M c; 1 without a matrix.
  float Vertical_Factor(const HklR_Vector& c) const {
    if (!m_) return 1.0f;
    std::array<float, 3> v{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t l = 0; l < 3; ++l) v[i] += (*m_)[i][l] * c[l];
    const float v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // For v = (3, 0, 4) the factor is 1 - 16/25 = 0.36. A null vector gives 1 and avoids dividing
    // by zero.
    return v2 > 0.0f ? 1.0f - v[2] * v[2] / v2 : 1.0f;
  }

  /// Step 7: the sorted list, in reverse order, at the top of the arrays.
  void Top_Copy() {
    for (std::int32_t j = 1; j <= n_; ++j) {
      // With MaxREFLX = 1000, entry 1 goes to 1000, entry 2 to 999 and so on, so 2theta falls as
      // the index rises within the copy.
      const std::int32_t t = run.Limits.MaxREFLX + 1 - j;
      run.Reflections.IREFS(t, p_) = run.Reflections.IREFS(j, p_);
      for (std::int32_t c = 1; c <= Refl_Col::Stl; ++c) run.Reflections.REFS(t, c, p_) = run.Reflections.REFS(j, c, p_);
      run.Reflections.IHKL(t, p_) = run.Reflections.IHKL(j, p_);
      run.Profile_Work.GAM(t, p_) = run.Profile_Work.GAM(j, p_);
      run.Reflections.ICOD(t, p_) = 1;
      run.Reflections.SIGM(t, p_) = 0.1f;
    }
  }

  std::int32_t p_, k_;
  // Must stay declared before ph_, which the constructor binds to pd_.Items: members are
  // initialised in the order of declaration.
  Phase_Data_Type& pd_;
  const Phase_Items_Type& ph_;
  const Phase_Pattern_Items_Type& pp_;
  std::optional<Orientation> m_;
  Candidate_Set repeats_;
  std::vector<orvl::Int_Matrix_3x3> rotations_;
  orvl::Space_Group_Type group_;
  std::int64_t capacity_ = 0;
  std::int32_t n_ = 0, nvk_ = 0;
  float lambda_ = 0.0f, s_min_ = 0.0f, s_max_ = 0.0f, d_min_ = 0.0f, d_max_ = 0.0f;
  bool truncated_ = false;
};

}  // namespace

void GEN_REFLECTIONS_LAUE(Run_Type& run, std::int32_t capacity, std::int32_t phase,
                          const std::optional<Orientation>& orientation) {
  const std::int32_t p = run.Setup.SETUP_PATTERN;
  // Indices outside the fixed limits return silently, before they are used on any array.
  if (p < 1 || p > NPATT || phase < 1 || phase > NPHT) return;
  // Missing arrays are reported and the phase's count is set to zero, so no earlier count remains
  // for it.
  if (!run.Reflections.IREFS.Allocated() || !run.Reflections.REFS.Allocated() || p > run.Reflections.IREFS.Upper(1)) {
    WRITE_MESSAGE(run.Messages, " => The reflection arrays of the pattern are not allocated: no reflections generated");
    run.Reflections.NREF(phase, p) = 0;
    return;
  }
  Laue_Generator(run, capacity, phase, orientation).Run();
}

}  // namespace ks
