// final_output.cpp
// EXPUT: the steps of the final output in their fixed order, each guarded by its flags.
#include "refinement/main/final_output.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/export/dimension_report.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/main/background.hpp"
#include "refinement/main/final_output_internal.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/main/messages.hpp"
#include "refinement/main/run_files.hpp"
#include "refinement/results/atom_masses.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/writer/control_file_writer.hpp"

namespace ks {
namespace {

// Writes the results of a finished refinement: EXPUT calls the steps in sequence and stops at the
// first that fails. Steps return no error codes; they raise shared error states that Failed folds
// into PCR_Error, so it is tested after nearly each step. Data passes through the store's arrays:
// Add_Background completes YC and the plotting limits of the refined patterns before Pattern_Pass
// writes them, and the final tables are cleared at the start and handed to the analyses near the
// end. The order therefore matters, and adding the background twice would spoil the pattern.
constexpr int Pcr_Unit = 1;
constexpr int Micro_Unit = 29;
constexpr int Viewer_Unit_Base = 130;

void Refuse(std::string_view feature) {
  Set_PCR_Error(" => " + std::string(feature) + " is not available in this build");
}

/// The error state of a step (the opener's, a writer's or a refusal): the run ends there.
bool Failed() {
  if (PCR_Error) return true;
  // A raised flag of the results, export or intensities code is copied with its text into the
  // control-file error, so callers need to look at one state only. The result relies on
  // Set_PCR_Error raising PCR_Error.
  for (const auto& [flag, text] : {std::pair{Results_Error, &Results_Error_Text}, {Export_Error, &Export_Error_Text},
                                   {Intensities_Error, &Intensities_Error_Text}})
    if (flag) Set_PCR_Error(" =>" + *text);
  return PCR_Error;
}

// Clamping keeps loops over 1..Phases() inside the store's tables even when NPHASE is negative or
// above NPHT; such loops then run zero or NPHT times.
std::int32_t Phases() { return std::clamp(NPHASE, 0, NPHT); }
std::int32_t Patterns() { return std::clamp(NPATTERNS, 0, NPATT); }
bool Refined(std::int32_t pat) { return Pattern_Data_Set(pat).Items.PATTERN_REFINED != 0; }
bool Used(std::int32_t ph) { return Phase_Data_Set(ph).Items.PHASE_IDLE == 0; }
bool Contributes(std::int32_t ph, std::int32_t pat) { return Phase_Pattern_Data(ph, pat).Items.Contribution == 1; }
// Job 4 is excluded by its signed value while the first test takes the magnitude: 2, -2, 3 and -4
// count as pure calculation, 0, 1, -1 and 4 do not.
bool Pure_Calculation(const Pattern_Items_Type& it) { return std::abs(it.Job) > 1 && it.Job != 4; }
bool Integrated(std::int32_t pat) { return INTEGRATED_DATA(pat); }

// The offset of a phase's atoms in a list that runs over all phases: with 3 and 5 atoms in the
// first two phases, phase 3 gets 8 and phase 1 gets 0.
std::int32_t Atoms_Before(std::int32_t ph) {
  std::int32_t n = 0;
  for (std::int32_t k = 1; k < ph; ++k) n += NATM(k);
  return n;
}

/// Steps 2 and 3: background files and the anomalous-difference patterns.
void Background_And_Anomalous_Files() {
  std::int32_t reference = 0;
  for (std::int32_t p = 1; p <= Patterns(); ++p) {
    if (!Refined(p)) continue;
    WRITE_BACKGROUND_FILE(p);
    if (Failed()) return;
    // Where several refined patterns have Anm -1 the last one becomes the reference. The search
    // must finish before the second loop, since the reference may have a higher number than the
    // patterns compared with it.
    if (Pattern_Data_Set(p).Items.Anm == -1) reference = p;
  }
  // Pattern numbers start at 1, so 0 means that no reference was found and there is nothing to
  // subtract.
  if (reference == 0) return;
  for (std::int32_t a = 1; a <= Patterns(); ++a) {
    const auto& it = Pattern_Data_Set(a).Items;
    if (it.Anm == 1) {
      WRITE_PGF(a, reference, it.NPTS, Pattern_Data_Set(reference).Items.NPTS);
      if (Failed()) return;
      WRITE_MESSAGE(" Calculating Anomalous_Difference_Patterns ");
    } else if (it.Anm == 2) {
      WRITE_ANOMALOUS_DIFF(a, reference, it.NPTS);
      if (Failed()) return;
      WRITE_MESSAGE(" Calculating Anomalous_Simulated_Difference_Patterns ");
    }
  }
}

/// Steps 5 and 6: the updated control file, as .new when the fit got worse; then unit 1 closed.
void Updated_Control_File() {
  // The listings (and the log) must have reached their files before the control file is
  // replaced: a run that could not write them stops here, its control file as it was.
  for (const int unit : {Out_Unit, Sum_Unit, MESSAGE_UNIT})
    if (unit != orvl::Std_Output_Unit) Flush_Output_Unit(unit);
  // An interrupted run leaves its control file as it was, and writes no .new either.
  if (RUN_ITEMS.Pcr != 0 && Interrupt_Signal() == 0) {
    if (Pcr_Goes_To_New_File(GLOBAL_CHI2)) {
      // The value 2 is stored before the writer runs and stays in RUN_ITEMS afterwards. The
      // warning lines follow only when the writing succeeded.
      RUN_ITEMS.Pcr = 2;
      WRITE_PCR();
      if (!PCR_Error)
        for (const auto& line : New_File_Warning_Lines()) WRITE_MESSAGE(line);
    } else {
      WRITE_PCR();
    }
  }
  // Reached on each path, also when nothing was written or the writer failed; EXPUT tests the
  // error after this.
  orvl::Close_Unit(Pcr_Unit);
}

/// Steps 7 and 8: symmetry-mode structures and the viewer files of magnetic domains.
void Mode_And_Domain_Files() {
  bool parent_written = false;
  for (std::int32_t ph = 1; ph <= Phases(); ++ph) {
    if (Model_Of(Phase_Data_Set(ph).Items.Jbt) != Phase_Kind::Symmetry_Modes) continue;
    // The parent structure covers all phases in one file, so it is written once, at the first
    // symmetry-mode phase, and not at all in a run without one.
    if (!parent_written) {
      WRITE_SIMPLE_CIF(orvl::Trim_Text(CODEFIL(0)) + "_parent.cif", NPHASE, 1);
      if (Failed()) return;
      parent_written = true;
    }
    WRITE_MODES_STRUCTURES(ph, NATM(ph));
    if (Failed()) return;
  }
  for (std::int32_t ph = 1; ph <= Phases(); ++ph)
    if (Phase_Data_Set(ph).Items.Magdom_Set != 0) {
      WRITE_DOMAIN_VTL(ph);
      if (Failed()) return;
    }
}

/// Step 10: the background joins the calculated pattern; plotting limits.
void Add_Background(std::int32_t p) {
  const auto& it = Pattern_Data_Set(p).Items;
  PLOT_YMAX(p) = 0.0f;
  // The minimum starts high so that the first background value replaces it. It follows the
  // background alone, while the maximum follows the larger of calculated and observed intensity. A
  // pattern without points keeps 0 and 1.0e20.
  PLOT_YMIN(p) = 1.0e20f;
  const bool pure = Pure_Calculation(it);
  for (std::int32_t i = 1; i <= std::min(it.NPTS, MaxPOINT); ++i) {
    const float b = BACKGROUND_AT_POINT(i, p);
    PLOT_YMIN(p) = std::min(PLOT_YMIN(p), b);
    // Adds in place, so this may run once per pattern only. With YC 120, background 30 and Y 140,
    // YC becomes 150 and so does the maximum.
    YC(i, p) += b;
    PLOT_YMAX(p) = std::max({PLOT_YMAX(p), YC(i, p), Y(i, p)});
    // A pure calculation has its observed values replaced by the calculated ones, background
    // included.
    if (pure) Y(i, p) = YC(i, p);
  }
}

/// Step 12c: exports of each phase after its refinement; then the viewer files are closed.
void Phase_Exports(std::int32_t p) {
  for (std::int32_t ph = 1; ph <= Phases(); ++ph) {
    PHASE_STRUCTURE_EXPORTS(p, ph);
    // Leaves the loop instead of returning, so that the viewer units are still closed after a
    // failure; the error state persists and Pattern_Pass tests it next.
    if (Failed()) break;
  }
  for (std::int32_t ph = 1; ph <= Phases(); ++ph) Close_Output_Unit(Viewer_Unit_Base + ph);
}

/// Step 12e: the reflection files of the pattern.
void Open_Reflection_Files(std::int32_t p) {
  const auto& it = Pattern_Data_Set(p).Items;
  if (it.Fou != 0) OPEN_FILE_BY_CODE(7, p, 0, false);
  if (Failed()) return;
  if (it.Hkl != 0 && it.Hkl != 10) OPEN_FILE_BY_CODE(8, p, 0);
  if (Failed()) return;
  // An error from this last opening is left for the caller to test.
  if (RUN_ITEMS.Rpa == 2) OPEN_FILE_BY_CODE(9, p, 0);
}

/// Step 12f: structure-solution and map inputs chosen by Fou.
void Solution_Inputs(std::int32_t p) {
  // The sign of Fou does not matter here. The test for 7 must precede the general one for values
  // above 2, which would take it otherwise; 0 and 1 write nothing.
  const std::int32_t f = std::abs(Pattern_Data_Set(p).Items.Fou);
  if (f == 2) {
    WRITE_SHELX_INS(p);
  } else if (f == 7) {
    WRITE_SUPERFLIP_INPUT(p);
    if (!Failed()) WRITE_EDMA_INPUT(p);
  } else if (f > 2) {
    WRITE_FOURIER_TEMPLATE(p);
  }
}

std::string Title_For_Sav() {
  // Padding comes first so that a short title still has the characters that the comparison and the
  // substring take. A leading COMM is dropped: "COMM Sample" gives " Sample" and blanks.
  const std::string title = orvl::Pad_Text(RUN_ITEMS.Title, 150);
  return title.compare(0, 4, "COMM") == 0 ? title.substr(4, 146) : title;
}

void Profile_Matching_Header(std::int32_t p, std::int32_t ph) {
  const auto& it = Pattern_Data_Set(p).Items;
  const auto& phd = Phase_Data_Set(ph);
  std::array<float, 6> c = Phase_Pattern_Data(ph, p).Pattern_Cell;
  // Written as a negated comparison so that a zero, negative or not-a-number first length falls
  // back to the cell of the phase.
  if (!(c[0] > 0.0f))
    c = {phd.Cell.Cell_Len[0], phd.Cell.Cell_Len[1], phd.Cell.Cell_Len[2],
         phd.Cell.Cell_Ang[0], phd.Cell.Cell_Ang[1], phd.Cell.Cell_Ang[2]};
  (void)orvl::Unit_Write(Pm_Unit, "(2(A,I3),1X,A20,A,F9.6,A,6F10.4)", " Pattern#", p, " Phase No.: ", ph,
                         orvl::Pad_Text(phd.Name, 164).substr(0, 20), " Lambda: ", it.Lambda1, " CELL: ", c[0], c[1],
                         c[2], c[3], c[4], c[5]);
  (void)orvl::Unit_Write(Pm_Unit, "(2I8,F8.2,3A)", NREF(ph, p), it.NUMOR, it.TSAMP, "  SPGr: ",
                         orvl::Trim_Text(phd.Space_Group_Symbol), "  <-- The number of effective reflections may be lower");
  // The bound N_EQ limits the vectors read from the store; a negative count becomes 0 and then no
  // heading is written either.
  const std::int32_t nk = std::clamp(phd.Items.Nvk, 0, N_EQ);
  if (nk == 0) return;
  (void)orvl::Unit_Write(Pm_Unit, "(A,I3)", " Number of propagation vectors:", nk);
  for (std::int32_t n = 1; n <= nk; ++n)
    (void)orvl::Unit_Write(Pm_Unit, "(I3,2X,3F10.5)", n, KVEC_PARAMS(ph, n, 1).Value, KVEC_PARAMS(ph, n, 2).Value,
                           KVEC_PARAMS(ph, n, 3).Value);
}

/// Step 12h: the phase pass of the pattern.
void Phase_Pass(std::int32_t p) {
  const auto& it = Pattern_Data_Set(p).Items;
  for (std::int32_t ph = 1; ph <= Phases(); ++ph) {
    if (!Used(ph) || !Contributes(ph, p)) continue;
    const auto& phi = Phase_Data_Set(ph).Items;
    // A phase is treated as integrated by its own Irf of 4 or -4, or for the whole run by Cry 4.
    // It takes the R-factor routines below and skips the reflection pass.
    const bool integrated = std::abs(Phase_Pattern_Data(ph, p).Items.Irf) == 4 || RUN_ITEMS.Cry == 4;
    // The R-factor routine of an integrated phase writes its own preferences file.
    if (std::abs(it.Fou) == 6 && !integrated) WRITE_MEM_PREFS(ph, p);
    if (Failed()) return;
    const bool pm = Model_Of(phi.Jbt) == Phase_Kind::Profile_Matching_Fixed;
    if (pm) {
      // The file must be open before the header, which writes to Pm_Unit.
      OPEN_FILE_BY_CODE(10, p, ph);
      if (Failed()) return;
      Profile_Matching_Header(p, ph);
    }
    Phase_Section_Header(p, ph);
    if (integrated) {
      if (it.Uni == 10)
        RFACT_LAUE_INTENS(p, ph, 1, 1);
      else
        RFACT_INT_INTENS(p, ph, 1, 1);
      if (Failed()) return;
      continue;
    }
    float g = 0.0f;
    // Stays -1 unless WRITE_MEM_INPUT sets it, and the close after the reflection pass is skipped
    // then.
    std::int32_t mem_unit = -1;
    if (std::abs(it.Fou) == 6) {
      WRITE_MEM_INPUT(ph, p, mem_unit);
      if (Failed()) return;
      const auto& sc = PHASE_PARAMS(ph, Phase_Slot::Scale, p);
      // g is the squared ratio of the scale's SVALX entry to its value: 0.02 against 0.5 gives
      // 0.04 squared, 0.0016. It stays 0 when the scale has no parameter number, the number
      // exceeds the table or the value is zero, which avoids a bad index and a division by zero.
      if (sc.Number > 0 && sc.Number <= MaxPARAM && sc.Value != 0.0f) {
        const float r = SVALX(sc.Number) / sc.Value;
        g = r * r;
      }
    }
    if (it.Res != 0) MICRO_STRUCTURE_FILE(p, ph);
    if (Failed()) return;
    // Runs between opening and closing the microstructure file, and before the R-factors and
    // grouped intensities, which are formed from the sums it returns.
    const Reflection_Sums_Type sums = REFLECTION_PASS(p, ph, g);
    if (Failed()) return;
    if (it.Res != 0) CLOSE_MICRO_STRUCTURE_FILE(p, ph);
    if (Failed()) return;
    if (mem_unit > 0) Close_Output_Unit(mem_unit);
    FINAL_PHASE_RFACTORS(p, ph, sums);
    if (pm) {
      Close_Output_Unit(Pm_Unit);
      if (std::abs(phi.Jvi) == 11 || std::abs(phi.Jvi) == 12) WRITE_GROUPED_INTENS(sums.Grouped, ph, p);
      if (Failed()) return;
    }
  }
}

/// Steps 12a to 12r for refined pattern p; false when the pass ends after it (Cry not 0).
bool Pattern_Pass(std::int32_t p, bool tof_table) {
  // A false result means either a failure or a regular end with Cry not 0. EXPUT leaves its loop
  // in both cases and tells them apart with Failed.
  const auto& it = Pattern_Data_Set(p).Items;
  if (tof_table) WRITE_TOF_IRF_FILE(1, p);
  if (Failed()) return false;
  const Weight_Fractions_Type w = WEIGHT_FRACTIONS(p);
  Phase_Exports(p);
  if (Failed()) return false;
  Open_Reflection_Files(p);
  if (Failed()) return false;
  Solution_Inputs(p);
  if (Failed()) return false;
  if (RUN_ITEMS.Rpa == 2) {
    (void)orvl::Unit_Write(Sav_Unit, "(A)", Title_For_Sav());
    (void)orvl::Unit_Write(Sav_Unit, "(2I8,F8.2)", NPHASE, it.NUMOR, it.TSAMP);
  }
  Phase_Pass(p);
  if (Failed()) return false;
  if (RUN_ITEMS.Cry == 0 && !Integrated(p)) LIST_BRAGG_BLOCK(p, w);
  if (RUN_ITEMS.Rpa == 2) {
    (void)orvl::Unit_Write(Sav_Unit, "(I4)", -100);
    Close_Output_Unit(Sav_Unit);
  }
  WRITE_SIMULATED_PATTERN(p);
  if (Failed()) return false;
  if (SEQ_SAVE_XY && SEQ_MODE > 0) WRITE_CALC_XY(p, PLOT_YMAX(p));
  if (Failed()) return false;
  // These outputs belong to a phase and take no pattern number, so they are made once, in the pass
  // of pattern 1.
  if (p == 1)
    for (std::int32_t ph = 1; ph <= Phases(); ++ph) {
      const std::int32_t fou = std::abs(it.Fou);
      if (RUN_ITEMS.itypd == 2 && (fou == 4 || fou == 6)) {
        WRITE_MESSAGE(" => Generating binary file with calculated electron or spin density ...");
        GEN_FOURIER_DENSITY(1, ph, Atoms_Before(ph), NATM(ph));
        if (Failed()) return false;
      }
      if (Phase_Data_Set(ph).Items.Jdi != 0) {
        WRITE_ATOM_COORD_FILE(ph, Atoms_Before(ph));
        if (Failed()) return false;
      }
    }
  if (RUN_ITEMS.Cry != 0) return false;
  // Comes before WRITE_PATTERN_FILES, so that the files are written after the rescaling.
  if (it.Prf != 0 && !Integrated(p) && it.Ins == -11) Rescale_By_Normalisation(p);
  if (Failed()) return false;
  std::int32_t nref = 0, nkv = 0;
  for (std::int32_t ph = 1; ph <= Phases(); ++ph) {
    // Reflections are counted for phases in use, propagation vectors for all phases, and negative
    // counts as 0. With 120 reflections in a used phase and 80 in an idle one, nref is 120.
    if (Used(ph)) nref += std::max(NREF(ph, p), 0);
    nkv += std::max(Phase_Data_Set(ph).Items.Nvk, 0);
  }
  WRITE_PATTERN_FILES(p, nkv, nref, PLOT_YMIN(p), PLOT_YMAX(p));
  if (Failed()) return false;
  for (std::int32_t ph = 1; ph <= Phases(); ++ph) {
    const auto& phi = Phase_Data_Set(ph).Items;
    const std::int32_t irf = Phase_Pattern_Data(ph, p).Items.Irf;
    // The refusal comes after the pattern files, so those are already written when the run ends
    // here.
    if (phi.Isy != 0 && irf <= 0 && irf != -4) {
      Refuse("The list of magnetic structure factors");
      return false;
    }
  }
  if (tof_table) WRITE_TOF_IRF_FILE(2, p);
  return !Failed();
}

/// Step 14: the analysis of the refinement of each pattern.
void Refinement_Analyses() {
  if (RUN_ITEMS.Cry != 0 || NPAR_REFINED == 0) return;
  for (std::int32_t p = 1; p <= Patterns(); ++p) {
    const auto& it = Pattern_Data_Set(p).Items;
    if (Integrated(p) || std::abs(it.Job) >= 2 || it.Ana == 0) continue;
    REFINEMENT_ANALYSIS(p, NPHASE, NPAR_REFINED, FINAL_CHI2_INTENS.Slot(p), FINAL_RBRAGG.Slot(p), FINAL_RF.Slot(p),
                        FINAL_SUM_IOBS.Slot(p));
    if (Failed()) return;
  }
}

/// Step 17: the final structure files; the VESTA file imports the CIF file of pattern
/// `current`, the last one of the pattern pass.
void Final_Structure_Files(std::int32_t current) {
  const std::int32_t rpa = RUN_ITEMS.Rpa;
  // Final structure files are made for Rpa -1, -4 and -5 only, and not when the first phase is
  // purely magnetic by MAG_ONLY.
  if (rpa != -1 && rpa != -4 && rpa != -5) return;
  if (NPHASE >= 1 && Phase_Data_Set(1).Items.MAG_ONLY != 0) return;
  WRITE_VESTA(current);
  if (Failed()) return;
  if (RUN_ITEMS.Cry != 0) {
    WRITE_FULL_CIF(FINAL_CIF_NAME(1), NPHASE, 1);
    return;
  }
  if (Patterns() == 1) {
    WRITE_FULL_CIF(FINAL_CIF_NAME(1), NPHASE, 1);
    if (!Failed() && !Integrated(1)) WRITE_PROFILE_CIF(orvl::Trim_Text(CODEFIL(1)) + "_prof.cif", 1);
    return;
  }
  for (std::int32_t n = 1; n <= Patterns(); ++n) {
    if (!Integrated(n)) WRITE_PROFILE_CIF(orvl::Trim_Text(CODEFIL(n)) + "_prof.cif", n);
    if (Failed()) return;
    WRITE_FULL_CIF(FINAL_CIF_NAME(n), NPHASE, n);
    if (Failed()) return;
  }
}

}  // namespace

void Clear_Final_Tables() {
  // An exception must not leave an OpenMP parallel region, so each iteration runs inside
  // errors.Run and an error is rethrown after the loop. Iterations write only the rows of their
  // own pattern and need no lock.
  orvl::Parallel_Loop_Errors errors;
#pragma omp parallel for schedule(static)
  for (std::int32_t p = 1; p <= NPATT; ++p)
    errors.Run(p, [&] {
      for (auto* t : {&FINAL_RBRAGG, &FINAL_RF, &FINAL_SUM_IOBS, &FINAL_CHI2_INTENS}) {
        auto row = t->Slot(p);
        std::fill(row.begin(), row.end(), 0.0f);
      }
    });
  Rethrow_Loop_Error(errors);
}

void EXPUT(std::int32_t) {
  // Failed looks at these states, so one left set from earlier work would end the output at its
  // first test.
  Clear_Results_Error();
  Clear_Export_Error();
  Clear_Intensities_Error();
  Clear_Final_Tables();
  Background_And_Anomalous_Files();
  if (Failed()) return;
  Updated_Control_File();
  if (Failed()) return;
  Mode_And_Domain_Files();
  if (Failed()) return;
  LIST_CORRELATIONS();
  for (std::int32_t p = 1; p <= Patterns(); ++p) {
    if (!Refined(p)) continue;
    // Must stay ahead of Add_Background: at this point YC does not yet contain the background.
    if (Pattern_Data_Set(p).Items.Ipr == -1 && RUN_ITEMS.Cry == 0) WRITE_SPR(p, Pattern_Data_Set(p).Items.NPTS);
    if (Failed()) return;
    Add_Background(p);
  }
  bool tof_file = false;
  for (std::int32_t p = 1; p <= Patterns(); ++p) {
    const auto& it = Pattern_Data_Set(p).Items;
    // Patterns that are not refined count here too. The calls with first argument 0 and 3 frame
    // the pass; 1 and 2 frame the work of one pattern inside it.
    if (it.Res == 0 && it.Uni == 1) tof_file = true;
  }
  if (tof_file) WRITE_TOF_IRF_FILE(0, 0);
  if (Failed()) return;
  // Starts at 1 so that Final_Structure_Files gets a valid pattern even when none is refined;
  // otherwise it is the last pattern entered, including one that ended the loop.
  std::int32_t current = 1;
  for (std::int32_t p = 1; p <= Patterns(); ++p) {
    if (!Refined(p)) continue;
    current = p;
    const auto& it = Pattern_Data_Set(p).Items;
    if (!Pattern_Pass(p, it.Res == 0 && it.Uni == 1)) break;
  }
  if (Failed()) return;
  Close_Output_Unit(Fourier_Unit);
  Close_Output_Unit(Hkl_Unit);
  Refinement_Analyses();
  if (Failed()) return;
  // The mass of the cell content of each phase, carried by ATZ.
  for (std::int32_t ph = 1; ph <= Phases(); ++ph) {
    auto& it = Phase_Data_Set(ph).Items;
    const Phase_Kind model = Model_Of(it.Jbt);
    if (model != Phase_Kind::Crystal && model != Phase_Kind::Rigid_Body && model != Phase_Kind::Symmetry_Modes &&
        model != Phase_Kind::Modulated && model != Phase_Kind::Crystal_Magnetic) continue;
    float total = 0.0f;
    LIST_ATOM_MASSES(ph, total, it.ATZ, false);
  }
  LIST_FINAL_PARAMETERS();
  for (std::int32_t p = 1; p <= Patterns(); ++p)
    for (std::int32_t i = 1; i <= std::min(Pattern_Data_Set(p).Items.NPTS, MaxPOINT); ++i)
      BK(i, p) = BACKGROUND_AT_POINT(i, p);
  WRITE_DIMENSIONS(Out_Unit);
  Final_Structure_Files(current);
  if (Failed()) return;
  if (RUN_ITEMS.Rpa < -1) WRITE_SEQUENTIAL_SUMMARY();
  if (Failed()) return;
  if (RUN_ITEMS.Rpa > 0 && orvl::Unit_Is_Connected(Rpa_Unit))
    (void)orvl::Unit_Write(Rpa_Unit, "(80A1)", std::vector<std::string>(80, "-"));
  Close_Output_Unit(Rpa_Unit);
  Close_Output_Unit(Micro_Unit);
  WRITE_TOF_IRF_FILE(3, 0);
  for (std::int32_t p = 1; p <= Patterns(); ++p) {
    if (Pattern_Data_Set(p).Items.Ipr <= 1) continue;
    for (std::int32_t ph = 1; ph <= Phases(); ++ph) {
      if (!Contributes(ph, p)) continue;
      const auto& phi = Phase_Data_Set(ph).Items;
      WRITE_PHASE_CONTRIBUTION(p, ph, Model_Of(phi.Jbt) == Phase_Kind::Crystal_Magnetic && phi.Isy == 2 ? -1 : 0);
      if (Failed()) return;
    }
  }
}

// ----------------------------------------------------------------------------
// Result files that come with their own work
// ----------------------------------------------------------------------------


}  // namespace ks
