// final_listings.cpp
// The sections of the .out listing (with their copies in .sum and the record file) that the
// final output writes itself: correlations and the inverse matrix, weight fractions, the
// phase section header, the reflection listing, the final R-factors of a phase, the Bragg
// R-factor block and the list of refined parameters.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/final_output_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/final_output/final_output_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {


// Writes one formatted record to the main listing. Nothing happens when the listing unit is not
// connected, so the routines below call it without testing first. The result of the write is
// discarded: a failed listing write does not stop the final output.
template <class... A>
void Out(std::string_view format, const A&... a) {
  if (orvl::Unit_Is_Connected(Out_Unit)) (void)orvl::Unit_Write(Out_Unit, format, a...);
}
/// Out for the rows of a table that is read by splitting on blanks: a value that fills its
/// field keeps a blank before it (the rest of the row moves on by one), and one too wide is
/// written whole rather than as asterisks; rows whose values fit are as the format lays them.
template <class... A>
void Out_Row(std::string_view format, const A&... a) {
  // The row is turned into finished records before anything is written, because the widening of a
  // field moves the rest of its row. The records then go out in order, and the first one that
  // fails ends the row.
  if (!orvl::Unit_Is_Connected(Out_Unit)) return;
  int unreadable = 0;
  for (const std::string& record : orvl::Fortran_Write_Readable(format, unreadable, a...))
    if (orvl::Write_Record(Out_Unit, record) != orvl::Iostat_OK) return;
}
// Same as Out, but for the listing and the summary together. Each unit is tested on its own, so
// the text still reaches one of them when the other is closed.
template <class... A>
void Out_And_Sum(std::string_view format, const A&... a) {
  for (int u : {Out_Unit, Sum_Unit})
    if (orvl::Unit_Is_Connected(u)) (void)orvl::Unit_Write(u, format, a...);
}


std::string Name_Of(const Model_Type& model, std::int32_t ph) {
  return orvl::Trim_Text(orvl::Pad_Text(model.Phase_Data_Set(ph).Name, 164));
}

/// Relative variance var/x^2 of one factor of the weight; 0 when the factor is 0, so that a
/// phase without scale or volume has weight 0 and a defined standard deviation.
double Relative_Variance(double var, double x) { return x != 0.0 ? var / (x * x) : 0.0; }

/// The weight formula applies to phases with atoms whose mass enters ATZ.
bool Weighed_Kind(Phase_Kind kind) {
  const Phase_Kind model = Model_Of(kind);
  return model == Phase_Kind::Crystal || model == Phase_Kind::Profile_Matching_Variable ||
         model == Phase_Kind::Rigid_Body || model == Phase_Kind::Symmetry_Modes || model == Phase_Kind::Modulated ||
         model == Phase_Kind::Crystal_Magnetic;
}

}  // namespace

// Number of reflections of all phases in pattern `pat`. A negative NREF counts as 0, and the sum
// is kept in 64 bits so that it cannot wrap before it is cut to MaxREFLX. For example, counts of
// 1200, -1 and 300 give 1500, or 1000 if MaxREFLX were 1000.
std::int32_t Pattern_Reflections(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, std::int32_t pat) {
  std::int64_t n = 0;
  for (std::int32_t ph = 1; ph <= Model_Phases(model); ++ph) n += std::max(reflections.NREF(ph, pat), 0);
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, limits.MaxREFLX));
}

bool Magnetic_Only_Phase(const Model_Type& model, std::int32_t ph) {
  return Is_Magnetic_Only(model.Phase_Data_Set(ph).Items.Jbt);
}

bool Nuclear_Magnetic_Phase(const Model_Type& model, std::int32_t ph) {
  const auto& it = model.Phase_Data_Set(ph).Items;
  return Has_Magnetic_Group(it.Jbt, it.Isy);
}

// ----------------------------------------------------------------------------
// Correlations and the inverse matrix
// ----------------------------------------------------------------------------

void LIST_CORRELATIONS(const Limits_Type& limits, const Model_Type& model, const Lsq_Work_Type& lsq, Codes_State_Type& codes) {
  // A correlation needs two parameters, so a shorter list prints nothing. The Correlations flag of
  // the matrix option is tested before the Inverse flag, so the inverse is printed only when both
  // are set.
  const std::int32_t n = std::min(model.NPAR_REFINED, limits.MaxPARAM);
  if (n < 2 || !Matrix_Row(model.RUN_ITEMS.Mat).Correlations || !lsq.RJAC.Allocated()) return;
  if (Matrix_Row(model.RUN_ITEMS.Mat).Inverse) {
    // The three blanks at positions 4 to 6 of the layout are overwritten by the repeat count of
    // the matrix columns. With n = 12 the format becomes "(i4, 12g11.3,g14.3)": row number, 12
    // elements, then the shift of that parameter. The replacement must stay three characters wide
    // and the text before it unchanged, or the count lands in the wrong place.
    std::string layout = "(i4,   g11.3,g14.3)";
    layout.replace(4, 3, orvl::Fortran_Write("(I3)", n));
    Out("(/,A,/)", " ==> Inverse of the LSQ matrix and final list of shifts:");
    // The headings line up with the rows below: 4X covers the i4 row number and I11 has the width
    // of g11.3. After 50 numbers the format starts again on a new record, while a matrix row stays
    // on one line.
    std::vector<std::int32_t> columns;
    for (std::int32_t j = 1; j <= n; ++j) columns.push_back(j);
    Out("(4X,50I11)", columns);
    for (std::int32_t i = 1; i <= n; ++i) {
      std::vector<float> row;
      for (std::int32_t j = 1; j <= n; ++j) row.push_back(lsq.RJAC(i, j));
      Out(layout, i, row, lsq.VX(i));
    }
  }
  Out("(/,/,A)", " => Parameters with Correlation greater that 50% ==>");
  // Only pairs with j > i are visited, so each pair appears once and the diagonal, where a
  // parameter meets itself, is left out. With n = 4 this makes 6 pairs.
  for (std::int32_t i = 1; i < n; ++i)
    for (std::int32_t j = i + 1; j <= n; ++j) {
      // In per cent, scaled before the quotient; a parameter without variance gives 0.
      const double r = Correlation_Of(100.0 * lsq.RJAC(i, j), lsq.RJAC(i, i), lsq.RJAC(j, j));
      const double k = std::round(r);  // halves away from zero
      // The limit is applied to the rounded value: 50.4 becomes 50 and is skipped, 50.5 becomes 51
      // and is listed.
      if (k <= 50.0) continue;
      // The cap at 1.0e6 keeps the conversion to a 32-bit integer in range when very small
      // diagonal terms make the quotient huge.
      Out("(A,A,A,A,I4,A)", " -> Correlation of parameter: ", orvl::Pad_Text(codes.REFINED_SET.Name(i), 20),
          "      with: ", orvl::Pad_Text(codes.REFINED_SET.Name(j), 20) + "  -> ",
          static_cast<std::int32_t>(std::min(k, 1.0e6)), "%");
    }
}

// ----------------------------------------------------------------------------
// Weight fractions
// ----------------------------------------------------------------------------

Weight_Fractions_Type WEIGHT_FRACTIONS(Model_Type& model, const Cycle_Setup_Type& cycle_setup, Final_Output_State_Type& final_output, std::int32_t pat) {
  // Two passes over the phases: the first forms each weight W with its relative variance v and the
  // totals T and Q, the second turns them into per cent of T. The fractions can only be formed
  // once the total over all phases is known.
  Weight_Fractions_Type w;
  // Indexed by phase number minus 1. Both arrays start at zero, so a phase skipped in the first
  // pass keeps W = 0 and comes out with fraction 0 and sigma 0.
  std::array<double, NPHT> W{}, v{};
  double T = 0.0, Q = 0.0;
  for (std::int32_t ph = 1; ph <= Model_Phases(model); ++ph) {
    const auto k = static_cast<std::size_t>(ph - 1);
    if (model.Phase_Data_Set(ph).Items.PHASE_IDLE != 0) continue;
    if (Magnetic_Only_Phase(model, ph)) continue;
    auto& pp = model.Phase_Pattern_Data(ph, pat).Items;
    // A Brindley factor that is practically zero is replaced by 1, meaning no correction, since W
    // is divided by it. The change is made in the model itself, so LIST_BRAGG_BLOCK later prints
    // the value that was used. It comes before the contribution test and so also reaches phases
    // that get no weight.
    if (pp.Brind < 1.0e-4f) pp.Brind = 1.0f;
    if (pp.Contribution != 1 || !Weighed_Kind(model.Phase_Data_Set(ph).Items.Jbt)) continue;
    const double s = model.PHASE_PARAMS(ph, Phase_Slot::Scale, pat).Value;
    const auto& cv = cycle_setup.CELL_VOL(ph, pat);  // volume, its variance, variance of the scale
    const double vol = cv[0];
    W[k] = s * vol * model.Phase_Data_Set(ph).Items.ATZ / pp.Brind;
    // W is a product, so the relative variances of its factors add. Only scale and volume carry an
    // error here; ATZ and the Brindley factor are taken as exact.
    v[k] = Relative_Variance(cv[2], s) + Relative_Variance(cv[1], vol);
    T += W[k];
    // W * W * v is the absolute variance of this weight, so Q becomes the variance of the total T.
    Q += W[k] * W[k] * v[k];
  }
  // Without any weighed phase T is 0; dividing by 1 instead gives fractions of 0 rather than
  // undefined values.
  if (T < 1.0e-11) T = 1.0;
  for (std::int32_t ph = 1; ph <= Model_Phases(model); ++ph) {
    const auto k = static_cast<std::size_t>(ph - 1);
    const double f = 100.0 * W[k] / T;
    w.Fraction[k] = static_cast<float>(f);
    // The relative variance of the total, Q / T^2, is added to that of the phase. With W = 3 and 1
    // and v = 0.0004 and 0.0009, T is 4 and Q is 0.0045, so Q / T^2 is 0.00028. The fractions are
    // then 75 with sigma 1.96 and 25 with sigma 0.86.
    w.Sigma[k] = static_cast<float>(f * std::sqrt(std::fabs(v[k] + Q / (T * T))));
  }
  final_output.LAST_WEIGHT_FRACTIONS = w;
  return w;
}

// ----------------------------------------------------------------------------
// Phase sections, final R-factors and the Bragg block
// ----------------------------------------------------------------------------

void Phase_Section_Header(Model_Type& model, std::int32_t pat, std::int32_t ph) {
  const std::vector<std::string> dashes(110, "-");
  // The format 110A1 takes one character per item, hence a list of 110 one-character strings
  // instead of one long string.
  Out("(/,1X,110A1)", dashes);
  Out("(2(A,I3),A,A30)", " Pattern#", pat, " Phase No.: ", ph,
      " Phase name: ", orvl::Pad_Text(model.Phase_Data_Set(ph).Name, 164).substr(0, 30));
  Out("(1X,110A1)", dashes);
}

// Turns the reflection sums of one phase in one pattern into its final agreement factors. The sums
// come by value, so the replacement of a zero Sum_Iobs below does not reach the caller.
// LIST_BRAGG_BLOCK prints what is stored here, so this has to run for a phase before its block is
// listed.
void FINAL_PHASE_RFACTORS(const Model_Type& model, Cycle_State_Type& cycle, const Messages_Type& messages,
                          Final_Output_State_Type& final_output, std::int32_t pat, std::int32_t ph,
                          Reflection_Sums_Type s) {
  if (model.Pattern_Data_Set(pat).Items.Hkl == Reflection_File::Intensities && orvl::Unit_Is_Connected(Hkl_Unit))
    (void)orvl::Write_Record(Hkl_Unit, "        ");
  // A vanishing observed sum is reported but not fatal. The sum becomes 1, and that 1 is also what
  // FINAL_SUM_IOBS keeps.
  if (std::fabs(s.Sum_Iobs) < 1.0e-6f) {
    WRITE_MESSAGE_NUM(messages, "Sum(Iobs)=0 for one of the phases: have you really reflections?", 0, 0.0f, 0);
    s.Sum_Iobs = 1.0f;
  }
  final_output.FINAL_SUM_IOBS(ph, pat) = s.Sum_Iobs;
  // The denominator is never less than 1, which rules out division by zero and limits the factor
  // of very weak phases. Sum_dI = 5 with Sum_Iobs = 200 gives 2.5 per cent; with Sum_Iobs = 0.5 it
  // gives 500, not 1000. Sum_Fobs is treated the same way for the Rf-factor.
  final_output.FINAL_RBRAGG(ph, pat) = 100.0f * s.Sum_dI / std::max(1.0f, s.Sum_Iobs);
  final_output.FINAL_CHI2_INTENS(ph, pat) = s.Sum_Chi2;
  final_output.FINAL_RF(ph, pat) = 100.0f * s.Sum_dF / std::max(1.0f, s.Sum_Fobs);
  // The cycle state gets the same value, so that readers of the current Bragg factor agree with
  // the final one.
  cycle.RBRAGG_CURRENT(ph, pat) = final_output.FINAL_RBRAGG(ph, pat);
}

// Prints the agreement factors and weight fractions of pattern `pat` to the listing and the
// summary, and passes them to the record file when that is requested. `w` must hold the fractions
// of this same pattern, since it is indexed by phase alone.
void LIST_BRAGG_BLOCK(Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Cycle_State_Type& cycle,
                      const Final_Output_State_Type& final_output, std::int32_t pat, const Weight_Fractions_Type& w) {
  const std::string dashes = "     -----------------------------------------------------";
  Out_And_Sum("(/,A)", dashes);
  Out_And_Sum("(A,I3)", "     BRAGG R-Factors and weight fractions for Pattern #", pat);
  Out_And_Sum("(A)", dashes);
  for (std::int32_t ph = 1; ph <= Model_Phases(model); ++ph) {
    const auto& pp = model.Phase_Pattern_Data(ph, pat).Items;
    // Phases given as integrated lists are left out entirely, from the record file as well.
    if (Is_Integrated_List(pp.Irf)) continue;
    const auto k = static_cast<std::size_t>(ph - 1);
    const float rb = final_output.FINAL_RBRAGG(ph, pat), rf = final_output.FINAL_RF(ph, pat);
    // The second entry of CELL_VOL is a variance; its absolute value is taken so that a slightly
    // negative one cannot make the square root undefined.
    const float vol = cycle_setup.CELL_VOL(ph, pat)[0], svol = std::sqrt(std::fabs(cycle_setup.CELL_VOL(ph, pat)[1]));
    const float atz = model.Phase_Data_Set(ph).Items.ATZ;
    // For a purely magnetic phase the stored Bragg factor is itself the magnetic R-factor. Volume,
    // fraction and ATZ are not printed, as WEIGHT_FRACTIONS gives such phases no weight.
    if (Magnetic_Only_Phase(model, ph)) {
      Out_And_Sum("(/,' => Phase:',I3,5X,A,/,' => Magnetic R-factor: ',E10.3)", ph, Name_Of(model, ph), rb);
    } else {
      Out_And_Sum(
          "(/,' => Phase:',I3,5X,A,/,' => Bragg R-factor: ',E10.3,'   Vol:',F9.3,'(',F6.3,')  Fract(%): ',F7.2,'(',"
          "F5.2,')',/,' => Rf-factor=',E10.3,'         ATZ:',F16.3,'   Brindley: ',F7.4)",
          ph, Name_Of(model, ph), rb, vol, svol, w.Fraction[k], w.Sigma[k], rf, atz, pp.Brind);
      // The separate nuclear and magnetic factors go to the listing only, not to the summary. They
      // come from the cycle state, not from the final arrays.
      if (Nuclear_Magnetic_Phase(model, ph))
        Out("(A,I3,3(/,A,E10.3))", " => Phase:", ph, " =>       Nuclear R-factor:", cycle.R_NUCLEAR(ph, pat),
            " =>      Magnetic R-factor:", cycle.R_MAGNETIC(ph, pat),
            " => Pure Magnetic R-factor:", cycle.R_PURE_MAGNETIC(ph, pat));
    }
    // Reached for magnetic phases too, whose fraction is then passed on as 0.
    if (Writes_Record_File(model.RUN_ITEMS.Rpa) && orvl::Unit_Is_Connected(2))
      WRITE_RPA_BRAG(ph, {rb, rf, vol, w.Fraction[k], atz, pp.Brind});
  }
}

// Lists each refined parameter with its value and sigma. In simulated annealing the title calls
// the values averages, but they are read from the same arrays.
void LIST_FINAL_PARAMETERS(const Limits_Type& limits, const Model_Type& model, const Lsq_Work_Type& lsq, Codes_State_Type& codes) {
  const bool annealing = model.RUN_ITEMS.Cry == Run_Job::Annealing;
  // The dash counts are the lengths of the two titles, 87 and 65 characters, and have to follow
  // any change of their wording.
  const std::string dashes(annealing ? 87 : 65, '-');
  Out("(/,5X,A)", dashes);
  Out("(5X,A)", annealing ? " SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED ANNEALING:"
                          : " SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
  Out("(5X,A,/)", dashes);
  // The title stands even when there are no values to list.
  if (!lsq.VALX.Allocated()) return;
  for (std::int32_t i = 1; i <= std::min(model.NPAR_REFINED, limits.MaxPARAM); ++i)
    Out("(5X,A,I4,A,A,E18.8,A,E18.8,A)", " ->  Parameter number ", i, " : ",
        orvl::Pad_Text(codes.REFINED_SET.Name(i), 20), lsq.VALX(i), "( +/-", lsq.SVALX(i), " )");
}

// ----------------------------------------------------------------------------
// Reflection listing
// ----------------------------------------------------------------------------

namespace {

// The column sets of the reflection table: three profile families, each with a form for
// propagation vectors (_K), one with a separate magnetic intensity (_NM) and a plain one. Header
// and Row both switch over these values, so a new one needs its titles and its row format
// together.
enum class Layout { TCH_K, TCH_NM, TCH, SPV_K, SPV_NM, SPV, GEN_K, GEN_NM, GEN };

// Chooses the column set. Propagation vectors take precedence over the magnetic form: a
// Crystal_Magnetic phase with vectors and a split pseudo-Voigt gets SPV_K, which has H1, H2, H3
// but no Imag column.
Layout Layout_Of(Peak_Shape shape, bool vectors, Phase_Kind kind) {
  const Phase_Kind model = Model_Of(kind);
  const bool nm = model == Phase_Kind::Crystal_Magnetic;
  if (Has_Time_Of_Flight_Form(shape)) {
    // This family shows the magnetic column for more kinds than the other two.
    // Magnetic_Symmetry_Modes is compared with the full kind, not with the reduced one that
    // Model_Of returns.
    const bool both = nm || model == Phase_Kind::Modulated || kind == Phase_Kind::Magnetic_Symmetry_Modes;
    return vectors ? Layout::TCH_K : both ? Layout::TCH_NM : Layout::TCH;
  }
  if (shape == Peak_Shape::Split_Pseudo_Voigt) return vectors ? Layout::SPV_K : nm ? Layout::SPV_NM : Layout::SPV;
  return vectors ? Layout::GEN_K : nm ? Layout::GEN_NM : Layout::GEN;
}

}  // namespace

Reflection_Listing_Type::Reflection_Listing_Type(const Run_Type& run, std::int32_t pat, std::int32_t ph,
                                                 Peak_Shape npr)
    : pat_(pat), ph_(ph), npr_(npr), kind_(run.Model.Phase_Data_Set(ph).Items.Jbt) {
  vectors_ = run.Model.Phase_Data_Set(ph).Items.Nvk != 0;
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(ph);
  uni_ = run.Model.Pattern_Data_Set(pat).Items.Uni;
  // Operators of a superspace group have three rows for space, one per extra dimension and one
  // more for the translation, so Op_Dim - 4 is the number of indices beyond H, K, L, less one: the
  // first extra index comes with Op_Dim = 5. The clamp to 3 matches the three index titles in
  // Header.
  if (d.Items.Superspace == 1) superspace_ = std::clamp(d.Superspace_Group.Group.Op_Dim - 4, 0, 3);
}

void Reflection_Listing_Type::Header() {
  const Layout l = Layout_Of(npr_, vectors_, kind_);
  // Superspace titles exist only for this column set; the extra indices take the place of the IVK
  // column. The test on superspace_ also keeps the table index superspace_ - 1 from going below 0.
  if (l == Layout::TCH_K && superspace_ > 0) {
    static const char* const indices[] = {"   M", "   M   N", "   M   N   P"};
    Out("(A)", std::string("   No.  Code     H   K   L") + indices[superspace_ - 1] +
                   "    Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma     HwG       HwL       ETA  ");
    Out("(A)", "     H1        H2        H3      d-hkl         CORR       Icalc(mag)");
    return;
  }
  const auto between = [](const std::string& text) { Out("(/,A,/)", text); };
  switch (l) {
    case Layout::TCH_K:
      between(std::string("   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF") +
              "      Icalc       Iobs      Sigma     HwG       HwL       ETA  " +
              "     H1        H2        H3        d-hkl     CORR");
      break;
    case Layout::TCH_NM:
      Out("(/,A)", "    Code=0 -> pure nuclear, Code=1 -> pure magnetic, Code=2 -> nuclear and magnetic ");
      Out("(A,/)", std::string("   No.  Code     H   K   L  Mult     Hw     2theta/TOF") +
                       "      Icalc       Imag       Iobs      Sigma     HwG       HwL     " + " ETA        d-hkl    CORR");
      break;
    case Layout::TCH:
      Out("(/,A,A,/)", "   No.  Code     H   K   L  Mult     Hw         2theta",
          "      Icalc       Iobs      Sigma      HwG     HwL       ETA       d-hkl        CORR");
      break;
    case Layout::SPV_K:
      between(std::string("   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF") +
              "      Icalc       Iobs      Sigma    HwL     HwR     ETAL" +
              "     ETAR     H1      H2      H3      d-hkl     CORR");
      break;
    case Layout::SPV_NM:
      between(std::string("   No.  Code     H   K   L  Mult    Hw    2theta/TOF") +
              "      Icalc       Imag       Iobs      Sigma    HwL     HwR     " + "ETAL     ETAR      d-hkl     CORR");
      break;
    case Layout::SPV:
      between(std::string("   No.  Code     H   K   L  Mult    Hw    2theta/TOF") +
              "      Icalc       Iobs      Sigma    HwL     HwR     ETAL" + "    ETAR       d-hkl     CORR");
      break;
    case Layout::GEN_K:
      between(std::string("   No.  Code     H   K   L  IVK  Mult      Hw      ETA/M    ") +
              "2theta/TOF     Icalc       Iobs      Sigma      H1     H2    H3      d-hkl     CORR");
      break;
    case Layout::GEN_NM:
      between(std::string("   No.  Code     H   K   L  Mult      Hw      ETA/M    ") +
              "2theta/TOF     Icalc       Imag       Iobs      Sigma      d-hkl     CORR");
      break;
    case Layout::GEN:
      between(std::string("   No.  Code     H   K   L  Mult      Hw      ETA/M    ") +
              "2theta/TOF     Icalc       Iobs      Sigma     StrFactor^2    d-hkl       CORR");
      break;
  }
}

// Writes reflection `n`, counted from 1, to the listing. The titles are repeated every 60 rows, at
// n = 1, 61, 121 and so on, so rows have to be passed in sequence starting from 1 for the table to
// begin with them.
void Reflection_Listing_Type::Row(std::int32_t n, const Reflection_Result_Type& r) {
  if ((n - 1) % 60 == 0) Header();
  const Layout l = Layout_Of(npr_, vectors_, kind_);
  const float hr = r.HL;  // right-side width of the split pseudo-Voigt
  // A reflection without superspace indices falls through to the ordinary TCH_K row with H, K, L
  // and IVK, even under superspace titles.
  if (l == Layout::TCH_K && superspace_ > 0 && !r.Superspace_Indices.empty()) {
    // The repeat count comes from the reflection's own index list: four indices give "4I4". The
    // count and the list passed as one argument must agree, or all later values would fall into
    // the wrong fields.
    const std::string n_ind = std::to_string(r.Superspace_Indices.size());
    // Time-of-flight rows have three decimals for the widths and four for H1 to H3, other rows six
    // and four. The magnetic intensity is the last column here.
    Out_Row(uni_ == X_Unit::Time_Of_Flight ? "(1X,i6,I4,3X," + n_ind + "I4,i6,f8.3,f12.3,2F11.1,f11.3,3F8.3,3F8.4,f10.6,f14.6,f14.3)"
                  : "(1X,i6,I4,3X," + n_ind + "I4,i6,f10.6,f12.3,2F11.1,f11.3,3F10.6,3F10.4,f10.6,f14.6,f14.3)",
        n, r.Code, r.Superspace_Indices, r.Mult, r.Fwhm, r.T, r.Icalc, r.Iobs, r.SigmaI, r.HG, r.HL, r.Eta, r.Hp, r.Kp,
        r.Lp, r.D, r.Corr, r.Imag);
    return;
  }
  // In each case the values must follow the format and the titles in Header column by column; the
  // compiler does not check this.
  switch (l) {
    case Layout::TCH_K:
      Out_Row("(1X,I6,I4,3X,3I4,I5,I6,F10.6,F12.3,2F11.1,F11.3,3F10.6,3F10.4,F10.6,F14.6)", n, r.Code, r.H, r.K, r.L,
          r.Ivk, r.Mult, r.Fwhm, r.T, r.Icalc, r.Iobs, r.SigmaI, r.HG, r.HL, r.Eta, r.Hp, r.Kp, r.Lp, r.D, r.Corr);
      break;
    case Layout::TCH_NM:
      Out_Row("(1X,I6,I4,3X,3I4,I6,F10.6,F12.3,3F11.1,F11.3,4F10.6,F14.6)", n, r.Code, r.H, r.K, r.L, r.Mult, r.Fwhm, r.T,
          r.Icalc, r.Imag, r.Iobs, r.SigmaI, r.HG, r.HL, r.Eta, r.D, r.Corr);
      break;
    case Layout::TCH:
      // Only this column set lists the correction multiplied by LP; the others print Corr alone.
      Out_Row("(1X,I6,I4,3X,3I4,I6,F10.6,F12.3,2F11.1,F11.3,3F10.6,F10.6,F14.6)", n, r.Code, r.H, r.K, r.L, r.Mult, r.Fwhm,
          r.T, r.Icalc, r.Iobs, r.SigmaI, r.HG, r.HL, r.Eta, r.D, r.Corr * r.LP);
      break;
    case Layout::SPV_K:
      // The split profile prints Fwhm twice, once as Hw and again as the left width HwL, followed
      // by HL as the right width HwR. The other two split forms do the same.
      Out_Row("(1X,I6,I4,3X,3I4,I5,I6,F8.4,F12.3,2F11.1,F11.3,4F8.4,3F8.4,F10.6,F14.6)", n, r.Code, r.H, r.K, r.L, r.Ivk,
          r.Mult, r.Fwhm, r.T, r.Icalc, r.Iobs, r.SigmaI, r.Fwhm, hr, r.Eta, r.EtaR, r.Hp, r.Kp, r.Lp, r.D, r.Corr);
      break;
    case Layout::SPV_NM:
      Out_Row("(1X,I6,I4,3X,3I4,I6,F8.3,F12.3,3F11.1,F11.3,4F8.3,F10.6,F14.6)", n, r.Code, r.H, r.K, r.L, r.Mult, r.Fwhm,
          r.T, r.Icalc, r.Imag, r.Iobs, r.SigmaI, r.Fwhm, hr, r.Eta, r.EtaR, r.D, r.Corr);
      break;
    case Layout::SPV:
      Out_Row("(1X,I6,I4,3X,3I4,I6,F8.3,F12.3,2F11.1,F11.3,4F8.3,F10.6,F14.6)", n, r.Code, r.H, r.K, r.L, r.Mult, r.Fwhm,
          r.T, r.Icalc, r.Iobs, r.SigmaI, r.Fwhm, hr, r.Eta, r.EtaR, r.D, r.Corr);
      break;
    case Layout::GEN_K:
      Out_Row("(1X,I6,I4,3X,3I4,I5,I6,2F10.6,F12.3,2F11.1,F11.3,3F8.4,F10.6,F14.6)", n, r.Code, r.H, r.K, r.L, r.Ivk,
          r.Mult, r.Fwhm, r.Eta, r.T, r.Icalc, r.Iobs, r.SigmaI, r.Hp, r.Kp, r.Lp, r.D, r.Corr);
      break;
    case Layout::GEN_NM:
      Out_Row("(1X,I6,I4,3X,3I4,I6,2F10.6,F12.3,3F11.1,F11.3,F10.6,F14.6)", n, r.Code, r.H, r.K, r.L, r.Mult, r.Fwhm, r.Eta,
          r.T, r.Icalc, r.Imag, r.Iobs, r.SigmaI, r.D, r.Corr);
      break;
    case Layout::GEN:
      // The only row with F2, under the StrFactor^2 title.
      Out_Row("(1X,I6,I4,3X,3I4,I6,2F10.6,F12.3,2F11.1,F11.3,F16.4,F10.6,F14.6)", n, r.Code, r.H, r.K, r.L, r.Mult, r.Fwhm,
          r.Eta, r.T, r.Icalc, r.Iobs, r.SigmaI, r.F2, r.D, r.Corr);
      break;
  }
}

}  // namespace ks
