// output_pages.cpp
// The pages of the output-options dialog: the listing, simulated-pattern and summary files
// of each pattern; the background, structure-factor, reflection, profile and calculated-
// profile files, the list of reflections and the plot range of each pattern; the drawing,
// overlapped-peaks and atoms files of each phase with its geometric and bond-valence
// calculations, whose grid grows a column per cation and anion name.
#include <algorithm>
#include <array>
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/release_limits.hpp"

namespace pelquin {

namespace {

using namespace output_pages_fields;
// Moves output flags between the model and the check-box grids of the dialog. Each group of pages
// has one entry point, whose mode letter chooses filling the grids from the model, storing them
// back, or reacting to a click. Several flags are shown on more than one page (Ls2, Ipr, Jvi and
// Jdi), so a later store step overrides an earlier one only where its own box is checked. Pattern
// grids have a column per pattern, while the limit and geometry grids have a row per pattern or
// phase. The geometry grid alone changes its width, and Output_State_Type remembers how many
// cation and anion columns it currently has.
constexpr std::int32_t Pattern_Columns = 7, Phase_Columns = 16, Limit_Rows = 4, Geometry_Rows = 3,
                       Atoms_File_Columns = 10;
// Replaces the first row label of the reflection grid when a calculated pattern uses that layout.
constexpr const char* Reflections_Calculated = "h,k,l,mult,I_calc,2TH,d_hkl";
/// The matrix outputs of the listing page's list (Id_Matrix), in its order.
constexpr std::array<ks::Matrix_Output, 3> Matrix_Choices{ks::Matrix_Output::None, ks::Matrix_Output::Correlations,
                                                           ks::Matrix_Output::Diagonal};

// Matches the first letter of `mode` in either case; `c` has to be a capital, since the lower-case
// form is made by adding the distance from 'A' to 'a'. An empty mode matches nothing.
bool Is(const std::string& mode, char c) { return !mode.empty() && (mode[0] == c || mode[0] == c + ('a' - 'A')); }

// Clamped because the result bounds loops over grid columns and model entries: a negative count
// gives 0, and a count above Editor_Patterns leaves the further patterns out of the dialog.
std::int32_t Patterns(const ks::Model_Type& model) { return std::clamp(model.NPATTERNS, 0, Editor_Patterns); }
// The same clamp for phases, with the table size NPHT as its upper end.
std::int32_t Phases(const ks::Model_Type& model) { return std::clamp(model.NPHASE, 0, ks::NPHT); }

/// Columns from `first` to `last` headed "-" and read-only.
void Blank_Columns(std::int32_t grid, std::int32_t first, std::int32_t last) {
  // Nothing happens when `first` is past `last`, as when all 7 pattern columns are in use and the
  // caller passes 8 to 7.
  for (std::int32_t c = first; c <= last; ++c) {
    kit::Set_Column_Label(grid, c, "-");
    kit::Set_Column_State(grid, c, kit::Field_State::Read_Only);
  }
}

/// Rows after the patterns (or phases) up to `rows`, labelled " " and read-only.
void Blank_Rows(std::int32_t grid, std::int32_t used, std::int32_t rows) {
  // The grid has at least `rows` rows and grows when more are used: 2 patterns in a 4-row grid
  // leave rows 3 and 4 blank, while 6 patterns give 6 rows and no blank one.
  kit::Set_Grid_Rows(grid, std::max(used, rows));
  for (std::int32_t r = used + 1; r <= rows; ++r) {
    kit::Set_Row_Label(grid, r, " ");
    for (std::int32_t c = 1; c <= kit::Grid_Columns(grid); ++c) Set_Cell_Enabled(grid, c, r, false);
  }
}

// Labels rows from 1 upwards; texts[0] goes to row 1.
void Row_Texts(std::int32_t grid, const std::vector<std::string>& texts) {
  for (std::size_t r = 0; r < texts.size(); ++r) kit::Set_Row_Label(grid, static_cast<std::int32_t>(r) + 1, texts[r]);
}

// Reads from the dialog page that is selected at the moment, so callers select the page first.
bool Check(std::int32_t grid, std::int32_t column, std::int32_t row) { return kit::Get_Cell_Check(grid, column, row); }

/// The row checked in column `c` when it is the only one; 0 otherwise.
std::int32_t Only_Checked(std::int32_t grid, std::int32_t c, std::int32_t rows) {
  // With rows 1 and 3 both checked, count is 2 and the answer is 0, so an ambiguous column is
  // stored as no choice at all rather than as its first or last check.
  std::int32_t found = 0, count = 0;
  for (std::int32_t r = 1; r <= rows; ++r)
    if (Check(grid, c, r)) ++count, found = r;
  return count == 1 ? found : 0;
}

/// A checked cell of a column of exclusive choices unchecks the other rows of its column.
void Exclusive_Click(std::int32_t grid, const kit::Message_Type& m) {
  // A click that clears a cell stops here, which lets the user leave a column with no choice.
  if (m.Column < 1 || m.Row < 1 || !Check(grid, m.Column, m.Row)) return;
  for (std::int32_t r = 1; r <= kit::Grid_Rows(grid); ++r)
    if (r != m.Row) kit::Put_Cell_Check(grid, m.Column, r, false);
}

// ---- general page ----

void General_Fill(ks::Model_Type& model) {
  // Each of the three general pages is selected before its grid is touched. Columns beyond the
  // last pattern are blanked so that only real patterns can be checked.
  const ks::Run_Items_Type& r = model.RUN_ITEMS;
  const std::int32_t np = Patterns(model);
  kit::Select_Dialog(Output_General_Pages[0]);
  Row_Texts(Id_Listing, {"Reflection list is written before starting cycle", "Corrected profile intensities are written",
                         "Merged reflections list is written", "Cal. and Obs. profile intensities are written",
                         "Cal. and Obs. integrated intensities are written",
                         "List reflec. from second wavelength is written"});
  kit::Put_Check(Id_Last_Cycle, r.Sho > 0);
  // The option buttons count from 1 and the table from 0, hence the + 1. A value of Mat that is
  // missing from the table leaves the option as it was.
  for (std::size_t k = 0; k < Matrix_Choices.size(); ++k)
    if (Matrix_Choices[k] == r.Mat) kit::Put_Option(Id_Matrix, static_cast<std::int32_t>(k) + 1);
  Blank_Columns(Id_Listing, np + 1, Pattern_Columns);
  for (std::int32_t p = 1; p <= np; ++p) {
    const ks::Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
    kit::Put_Cell_Check(Id_Listing, p, 1, it.Ls1 == 1);
    kit::Put_Cell_Check(Id_Listing, p, 2, it.Ls2 == ks::Cycle_Output::Corrected_Points);
    kit::Put_Cell_Check(Id_Listing, p, 3, it.Ls3 == 1);
    kit::Put_Cell_Check(Id_Listing, p, 4, it.Ipr == ks::Intensity_Output::Listing);
    // Rows 5 and 6 show one flag, Ioc: the second-wavelength listing includes the integrated
    // intensities, so it checks both rows. General_Store and General_Change rely on the same
    // pairing.
    kit::Put_Cell_Check(Id_Listing, p, 5, it.Ioc == ks::Reflection_Output::Integrated || it.Ioc == ks::Reflection_Output::Second_Wavelength);
    kit::Put_Cell_Check(Id_Listing, p, 6, it.Ioc == ks::Reflection_Output::Second_Wavelength);
  }
  kit::Select_Dialog(Output_General_Pages[1]);
  Row_Texts(Id_Simulated, {"Simulation diffraction pattern File"});
  Blank_Columns(Id_Simulated, np + 1, Pattern_Columns);
  for (std::int32_t p = 1; p <= np; ++p) {
    // A measured pattern has no simulated file: its cell is cleared as well as locked, because
    // General_Store reads the cells of every pattern without looking at Job.
    if (ks::Is_Measured(model.Pattern_Data_Set(p).Items.Job)) {
      kit::Put_Cell_Check(Id_Simulated, p, 1, false);
      kit::Set_Column_State(Id_Simulated, p, kit::Field_State::Read_Only);
    } else {
      // Dum belongs to the whole run, so all patterns that are not measured show the same check.
      kit::Put_Cell_Check(Id_Simulated, p, 1, r.Dum == ks::Convergence_Rule::Profile_Matching);
    }
  }
  kit::Select_Dialog(Output_General_Pages[2]);
  Row_Texts(Id_Goodness, {"Analysis of the goodness of the refinement"});
  Blank_Columns(Id_Goodness, np + 1, Pattern_Columns);
  for (std::int32_t p = 1; p <= np; ++p) kit::Put_Cell_Check(Id_Goodness, p, 1, model.Pattern_Data_Set(p).Items.Ana != ks::Refinement_Analysis::None);
}

// Has to run before Pattern_Store. It writes Ls2 and Ipr from its own rows alone, setting None for
// an unchecked one, and would erase the plot and phase-file choices that Pattern_Store puts into
// the same two flags.
void General_Store(ks::Model_Type& model) {
  ks::Run_Items_Type& r = model.RUN_ITEMS;
  const std::int32_t np = Patterns(model);
  kit::Select_Dialog(Output_General_Pages[0]);
  r.Sho = kit::Get_Check(Id_Last_Cycle) ? 1 : 0;
  const std::int32_t matrix = kit::Get_Option(Id_Matrix);
  // An option number outside 1 to 3 falls back to no matrix output instead of indexing past the
  // table.
  r.Mat = matrix >= 1 && matrix <= static_cast<std::int32_t>(Matrix_Choices.size())
              ? Matrix_Choices[static_cast<std::size_t>(matrix - 1)]
              : ks::Matrix_Output::None;
  for (std::int32_t p = 1; p <= np; ++p) {
    ks::Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
    it.Ls1 = Check(Id_Listing, p, 1) ? 1 : 0;
    it.Ls2 = Check(Id_Listing, p, 2) ? ks::Cycle_Output::Corrected_Points : ks::Cycle_Output::None;
    it.Ls3 = Check(Id_Listing, p, 3) ? 1 : 0;
    it.Ipr = Check(Id_Listing, p, 4) ? ks::Intensity_Output::Listing : ks::Intensity_Output::None;
    // Row 6 is tested first because row 5 is checked along with it; the other order would store
    // Integrated for a pattern that asks for the second wavelength.
    it.Ioc = Check(Id_Listing, p, 6)   ? ks::Reflection_Output::Second_Wavelength
             : Check(Id_Listing, p, 5) ? ks::Reflection_Output::Integrated
                                       : ks::Reflection_Output::None;
  }
  kit::Select_Dialog(Output_General_Pages[1]);
  // One checked pattern is enough to set the flag of the run.
  for (std::int32_t p = 1; p <= np; ++p)
    if (Check(Id_Simulated, p, 1)) r.Dum = ks::Convergence_Rule::Profile_Matching;
  kit::Select_Dialog(Output_General_Pages[2]);
  for (std::int32_t p = 1; p <= np; ++p) model.Pattern_Data_Set(p).Items.Ana = Check(Id_Goodness, p, 1) ? ks::Refinement_Analysis::At_End : ks::Refinement_Analysis::None;
}

// Keeps the rule that row 6 implies row 5 while the user clicks.
void General_Change(const kit::Message_Type& m) {
  if (m.Value != Id_Listing || m.Column < 1 || m.Row < 1) return;
  // Clearing row 5 takes row 6 with it; clearing row 6 leaves row 5 checked, which is the plain
  // integrated listing.
  if (m.Row == 5 && !Check(Id_Listing, m.Column, 5)) kit::Put_Cell_Check(Id_Listing, m.Column, 6, false);
  if (m.Row == 6 && Check(Id_Listing, m.Column, 6)) kit::Put_Cell_Check(Id_Listing, m.Column, 5, true);
}

// ---- pattern pages ----

/// The grids of exclusive per-pattern choices, with the value of each row.
struct Choice_Grid {
  std::int32_t Page, Grid;
  std::vector<std::int32_t> Values;  ///< the flag value of row r at [r - 1]
  std::vector<std::string> Texts;
};
// The position of a grid in this list is its identity: Row_Of_Flag and the switch in Pattern_Store
// use the same indices 0 to 4, so inserting or moving an entry means changing both. The list is
// built once, on the first call.
const std::vector<Choice_Grid>& Choice_Grids() {
  static const std::vector<Choice_Grid> grids = {
      {Page_Output_Background, Id_Background_File, {2, 3}, {"Background File", "Difference pattern File"}},
      {Page_Output_Fourier,
       Id_Fourier,
       {1, 2, 3, 4},
       {"CAMBRIDGE", "SHELX (hkl, ins)", "FOURIER (fou, inp)", "MIRANDEL (fou,inp)"}},
      {Page_Output_Reflections,
       Id_Reflections,
       {1, 2, 3, 4, 5},
       {"Code, h,k,l,mult,d,2TH,FWHM, I_o, I_c, (I_o - I_c)", "h,k,l,mult,sin_TH/Lambda,2TH, FWHM,F**2,Sigm(F**2)",
        "h,k,l,mult,F_real,F_imag,2Theta,Intensity", "h,k,l,F**2,Sigma(F**2)", "h,k,l,mult,F_calc,T_hkl,d_hkl,Q_hkl"}},
      {Page_Output_Profile,
       Id_Profile_File,
       {1, 2, 3, 4, 5},
       {"ZORVEK", "ZORVEK+IGOR", "ZORVEK+KALEINDAGRAPH", "PICSURE, XVGR", "XGRACE"}},
      {Page_Output_Calculated,
       Id_Calculated,
       {2, 3},
       {"Calculate Profile for each Phase", "Calculate Profile + Backgrounf for each Phase"}}};
  return grids;
}

/// The row of the Fourier-file grid that shows `f`; 0 when none does.
std::int32_t Fourier_Row(ks::Fourier_Output f) {
  using F = ks::Fourier_Output;
  // The values named _Negative, the merged ones, maximum entropy and charge flipping have no row,
  // so a pattern holding one of them shows an empty column.
  switch (f) {
    case F::Coefficients: return 1;
    case F::Shelx: return 2;
    case F::Components: return 3;
    case F::Density: return 4;
    case F::None:
    case F::Coefficients_Negative:
    case F::Shelx_Negative:
    case F::Components_Negative:
    case F::Density_Negative:
    case F::Merged:
    case F::Merged_Negative:
    case F::Maximum_Entropy:
    case F::Maximum_Entropy_Negative:
    case F::Charge_Flipping:
    case F::Charge_Flipping_Negative: break;
  }
  return 0;
}

/// The row of the reflection-file grid that shows `f` (the layouts 1 to 5 whatever the
/// sign of the code); 0 when none does.
std::int32_t Reflection_Row(ks::Reflection_File f) {
  using R = ks::Reflection_File;
  // Several codes share a row, for instance both squared-factor layouts in row 2. Codes without a
  // case of their own fall out of the switch to the magnitude rule below.
  switch (f) {
    case R::Intensities: return 1;
    case R::Squared_Factors:
    case R::Squared_Factors_Short: return 2;
    case R::Structure_Factors:
    case R::Structure_Factors_Negative: return 3;
    case R::Integrated_Input: return 4;
    case R::Integrated_Input_Vectors: return 5;
    case R::None:
    case R::Domain_Contributions: return 0;
  }
  // -1, -4 and -5 stand in the rows of their magnitude.
  const std::int32_t row = -ks::Code_Number(f);
  // A code of -4 gives row 4. A positive code that reaches this point gives a negative row and
  // therefore 0.
  return row >= 1 && row <= 5 ? row : 0;
}

/// The row of the plot-file grid that shows `f`; 0 when none does.
std::int32_t Profile_Row(ks::Profile_File f) {
  using P = ks::Profile_File;
  // Both Basic and Standard_Abscissae are shown in row 1; None, Format_6 and Grace check nothing.
  switch (f) {
    case P::Basic:
    case P::Standard_Abscissae: return 1;
    case P::Igor: return 2;
    case P::Standard: return 3;
    case P::Format_4: return 4;
    case P::Format_5: return 5;
    case P::None:
    case P::Format_6:
    case P::Grace: break;
  }
  return 0;
}

/// The row of grid `g` that shows the pattern's flag; 0 when none does.
std::int32_t Row_Of_Flag(std::size_t g, const ks::Pattern_Items_Type& it) {
  // `g` is the index into Choice_Grids. Cases 0 and 4 look for just the two values their grids
  // offer, so an Ipr of Listing, which belongs to the general page, shows no row in grid 4.
  switch (g) {
    case 0: return it.Ppl == ks::Plot_Output::Background_File ? 1 : it.Ppl == ks::Plot_Output::Difference_File ? 2 : 0;
    case 1: return Fourier_Row(it.Fou);
    case 2: return Reflection_Row(it.Hkl);
    case 3: return Profile_Row(it.Prf);
    case 4: return it.Ipr == ks::Intensity_Output::Phase_Files ? 1 : it.Ipr == ks::Intensity_Output::Phase_Files_Background ? 2 : 0;
    default: return 0;
  }
}

// Columns 2 and 3 hold the lower and upper end of the plot range; column 1 is the check box and
// stays usable, so that the row can be switched on again.
void Limit_Cells(std::int32_t grid, std::int32_t row, bool on) {
  Set_Cell_Enabled(grid, 2, row, on);
  Set_Cell_Enabled(grid, 3, row, on);
}

// Shared by the reflection list and the plot page, which edit the same PLOT_XMIN and PLOT_XMAX and
// differ in the test `on` that decides whether a pattern's row is checked. It is a plain function
// pointer, so the lambdas passed in cannot capture anything.
void Limit_Rows_Fill(std::int32_t page, std::int32_t grid, const ks::Model_Type& model, bool (*on)(const ks::Model_Type&, std::int32_t)) {
  const std::int32_t np = Patterns(model);
  kit::Select_Dialog(page);
  Blank_Rows(grid, np, Limit_Rows);
  for (std::int32_t p = 1; p <= np; ++p) {
    kit::Set_Row_Label(grid, p, "Pattern " + std::to_string(p));
    const ks::Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
    if (on(model, p)) {
      kit::Put_Cell_Check(grid, 1, p, true);
      kit::Put_Cell_Real(grid, 2, p, it.PLOT_XMIN);
      kit::Put_Cell_Real(grid, 3, p, it.PLOT_XMAX);
    } else {
      // The range is not shown for a row that is off, and its cells are locked until the box is
      // checked.
      Limit_Cells(grid, p, false);
    }
  }
}

/// The two limit cells of row `p` into the pattern's plot range (a cell without a number
/// keeps its value).
void Read_Limits(std::int32_t grid, std::int32_t p, ks::Pattern_Items_Type& it) {
  // `v` is used only when the read succeeds, so each limit is kept or replaced on its own. The
  // error a blank or malformed cell may raise is cleared at the end so that it does not linger
  // into later kit calls.
  float v = 0.0f;
  if (Read_Cell(grid, 2, p, v)) it.PLOT_XMIN = v;
  if (Read_Cell(grid, 3, p, v)) it.PLOT_XMAX = v;
  kit::Clear_Kit_Error();
}

void Pattern_Fill(ks::Model_Type& model) {
  const std::int32_t np = Patterns(model);
  const auto& grids = Choice_Grids();
  for (std::size_t g = 0; g < grids.size(); ++g) {
    kit::Select_Dialog(grids[g].Page);
    Row_Texts(grids[g].Grid, grids[g].Texts);
    Blank_Columns(grids[g].Grid, np + 1, Pattern_Columns);
    for (std::int32_t p = 1; p <= np; ++p) {
      const ks::Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
      const std::int32_t row = Row_Of_Flag(g, it);
      // Only the matching row is checked; a flag that no row shows leaves the column untouched.
      if (row != 0) kit::Put_Cell_Check(grids[g].Grid, p, row, true);
      // A row label is common to all columns, so one calculated pattern with layout 1 changes it
      // for the whole grid. The standard text was put back by Row_Texts at the start of this fill.
      if (g == 2 && row == 1 && ks::Is_Calculated_Pattern(it.Job))
        kit::Set_Row_Label(Id_Reflections, 1, Reflections_Calculated);
    }
  }
  // Rpa is a flag of the run, so this page shows its rows all on or all off, whereas the plot page
  // below decides for each pattern by its own Ls2.
  Limit_Rows_Fill(Output_Pattern_Pages[5], Id_Reflection_List, model,
                  [](const ks::Model_Type& st, std::int32_t) { return ks::Writes_Saved_Reflections(st.RUN_ITEMS.Rpa); });
  Limit_Rows_Fill(Output_Pattern_Pages[6], Id_Plot, model, [](const ks::Model_Type& st, std::int32_t p) {
    return st.Pattern_Data_Set(p).Items.Ls2 == ks::Cycle_Output::Plot;
  });
}

// Runs after General_Store, whose Ls2 and Ipr it overrides where a box of these pages is checked.
// The limits of the plot page are read last and win over those of the reflection list for the same
// pattern.
void Pattern_Store(ks::Model_Type& model) {
  const std::int32_t np = Patterns(model);
  const auto& grids = Choice_Grids();
  for (std::size_t g = 0; g < grids.size(); ++g) {
    kit::Select_Dialog(grids[g].Page);
    const auto rows = static_cast<std::int32_t>(grids[g].Values.size());
    for (std::int32_t p = 1; p <= np; ++p) {
      ks::Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
      const std::int32_t row = Only_Checked(grids[g].Grid, p, rows);
      // The row is turned into the flag value through Values: row 2 of the background grid stores
      // 3. No row, or more than one, stores 0.
      const std::int32_t value = row == 0 ? 0 : grids[g].Values[static_cast<std::size_t>(row - 1)];
      switch (g) {
        case 0: it.Ppl = static_cast<ks::Plot_Output>(value); break;
        case 1: it.Fou = static_cast<ks::Fourier_Output>(value); break;
        case 2: it.Hkl = static_cast<ks::Reflection_File>(value); break;
        case 3: it.Prf = static_cast<ks::Profile_File>(value); break;
        case 4:
          // Ipr also carries the listing choice of the general page. Writing the 0 of an empty
          // column would erase it, so the flag changes only when a row is chosen here.
          if (row != 0) it.Ipr = static_cast<ks::Intensity_Output>(value);
          break;
        default: break;
      }
    }
  }
  kit::Select_Dialog(Output_Pattern_Pages[5]);
  bool any = false;
  // The click handler sets all rows together, but one checked row is enough to ask for the list,
  // and the limits of every pattern are then read.
  for (std::int32_t p = 1; p <= np; ++p) any = any || Check(Id_Reflection_List, 1, p);
  if (any) {
    model.RUN_ITEMS.Rpa = ks::Run_Output::Saved_Reflections;
    for (std::int32_t p = 1; p <= np; ++p) Read_Limits(Id_Reflection_List, p, model.Pattern_Data_Set(p).Items);
  }
  kit::Select_Dialog(Output_Pattern_Pages[6]);
  for (std::int32_t p = 1; p <= np; ++p) {
    // An unchecked row leaves Ls2 as the general page stored it, so a choice of corrected points
    // survives.
    if (!Check(Id_Plot, 1, p)) continue;
    ks::Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
    it.Ls2 = ks::Cycle_Output::Plot;
    Read_Limits(Id_Plot, p, it);
  }
}

void Pattern_Change(const ks::Model_Type& model, const kit::Message_Type& m) {
  if (m.Column < 1 || m.Row < 1) return;
  // The test by range takes in the five choice grids and needs their identifiers to be numbered in
  // one run from Id_Background_File to Id_Calculated, with no other field in between.
  if (m.Value >= Id_Background_File && m.Value <= Id_Calculated) {
    Exclusive_Click(m.Value, m);
    return;
  }
  // Only a click in the check-box column switches a row; a typed limit changes nothing here.
  if ((m.Value != Id_Reflection_List && m.Value != Id_Plot) || m.Column != 1) return;
  const bool on = Check(m.Value, 1, m.Row);
  // Plotting is chosen for each pattern, so only the clicked row follows its box.
  if (m.Value == Id_Plot) {
    Limit_Cells(Id_Plot, m.Row, on);
    return;
  }
  // The list of reflections is one choice for all patterns.
  for (std::int32_t p = 1; p <= Patterns(model); ++p) {
    kit::Put_Cell_Check(Id_Reflection_List, 1, p, on);
    Limit_Cells(Id_Reflection_List, p, on);
  }
}

// ---- phase pages ----

bool Some_Phase_Has_Atoms(const ks::Model_Type& model) {
  for (std::int32_t p = 1; p <= Phases(model); ++p)
    if (model.NATM(p) != 0) return true;
  return false;
}


/// The last column of the geometric-calculations grid.
std::int32_t Last_Column() { return kit::Grid_Columns(Id_Geometry); }

// Locks the row from `first` to the right edge. Callers pass 5 to shut off the whole bond-valence
// part: counts, tolerance and names.
void Cells_Read_Only(std::int32_t row, std::int32_t first) {
  for (std::int32_t c = first; c <= Last_Column(); ++c) Set_Cell_Enabled(Id_Geometry, c, row, false);
}

void Geometry_Fill(const ks::Model_Type& model, Output_State_Type& state) {
  const std::int32_t nph = Phases(model);
  // The name columns are common to all phases, so the grid takes the largest count of each kind.
  // Phases with 2 cations and 1 anion and with 1 cation and 3 anions need 2 + 3 name columns, 12
  // columns in all.
  std::int32_t cations = 0, anions = 0;
  for (std::int32_t p = 1; p <= nph; ++p) {
    cations = std::max(cations, model.Phase_Data_Set(p).Items.N_cations);
    anions = std::max(anions, model.Phase_Data_Set(p).Items.N_anions);
  }
  cations = std::clamp(cations, 0, Max_Ion_Names);
  anions = std::clamp(anions, 0, Max_Ion_Names);
  // Must come before any cell is written: it clears the grid and sets state.Cations and
  // state.Anions, from which the column numbers below are worked out.
  BUILD_GEOMETRY_GRID(state, cations, anions, nph);
  const std::int32_t last = Last_Column();
  for (std::int32_t r = 1; r <= nph; ++r) {
    const ks::Phase_Data_Type& d = model.Phase_Data_Set(r);
    const ks::Phase_Items_Type& it = d.Items;
    if (ks::Computes_Distances(it.Jdi)) {
      // Jdi alone decides between boxes 1 and 4 here. A phase with Distances that also has bond
      // valences gets its second check further down, from the test on the whole phase.
      kit::Put_Cell_Check(Id_Geometry, it.Jdi == ks::Phase_Geometry::Distances ? 1 : 4, r, true);
      kit::Put_Cell_Real(Id_Geometry, 2, r, it.Max_dst, "(f8.4)");
      kit::Put_Cell_Real(Id_Geometry, 3, r, it.Max_ang, "(f8.4)");
    } else {
      Set_Cell_Enabled(Id_Geometry, 2, r, false);
      Set_Cell_Enabled(Id_Geometry, 3, r, false);
    }
    if (!ks::Computes_Bond_Valences(d)) {
      Cells_Read_Only(r, 5);
      continue;
    }
    kit::Put_Cell_Check(Id_Geometry, 4, r, true);
    // Limited to the columns that exist, so the name loops cannot index beyond the names the grid
    // was laid out for.
    const std::int32_t nc = std::clamp(it.N_cations, 0, state.Cations), na = std::clamp(it.N_anions, 0, state.Anions);
    kit::Put_Cell_Integer(Id_Geometry, 5, r, nc);
    kit::Put_Cell_Integer(Id_Geometry, 6, r, na);
    // Without a single ion name the grid ends at column 6 and there is no tolerance cell to fill.
    if (last >= 7) kit::Put_Cell_Real(Id_Geometry, 7, r, it.Tolerance, "(f8.3)");
    for (std::int32_t k = 1; k <= state.Cations; ++k) {
      if (k <= nc) kit::Put_Cell_Text(Id_Geometry, 7 + k, r, orvl::Trim_Text(d.Cation_Names[static_cast<std::size_t>(k - 1)]));
      else Set_Cell_Enabled(Id_Geometry, 7 + k, r, false);
    }
    for (std::int32_t k = 1; k <= state.Anions; ++k) {
      // Anion columns start after all cation columns of the grid, not after the cations of this
      // phase. With 2 cation columns the first anion is in column 10, even for a phase with 1
      // cation; its unused cation cell is locked.
      const std::int32_t c = 7 + state.Cations + k;
      if (k <= na) kit::Put_Cell_Text(Id_Geometry, c, r, orvl::Trim_Text(d.Anion_Names[static_cast<std::size_t>(k - 1)]));
      else Set_Cell_Enabled(Id_Geometry, c, r, false);
    }
  }
}

void Atoms_File_Fill(const ks::Model_Type& model) {
  const std::int32_t nph = Phases(model);
  // At least 10 columns are shown, and more when there are more phases; those past the last phase
  // are blanked.
  const std::int32_t columns = std::max(nph, Atoms_File_Columns);
  kit::Set_Grid_Columns(Id_Atoms_File, columns);
  Row_Texts(Id_Atoms_File, {"Atoms within a primitive cell for magnetic phase",
                            "Magnetic-phase information for the moments program", "Atoms inside a conventional cell"});
  for (std::int32_t c = 1; c <= columns; ++c) {
    kit::Set_Column_Kind(Id_Atoms_File, c, kit::Cell_Kind::Check);
    kit::Set_Column_Label(Id_Atoms_File, c, std::to_string(c));
  }
  Blank_Columns(Id_Atoms_File, nph + 1, columns);
  for (std::int32_t p = 1; p <= nph; ++p) {
    using G = ks::Phase_Geometry;
    const G jdi = model.Phase_Data_Set(p).Items.Jdi;
    // These three values share Jdi with the distance and bond-valence calculations, so a phase can
    // have one or the other but not both.
    const std::int32_t row = jdi == G::Atoms ? 1 : jdi == G::Atoms_Moment_Lines ? 2 : jdi == G::Multiple_Cell ? 3 : 0;
    if (row != 0)
      for (std::int32_t r = 1; r <= 3; ++r) kit::Put_Cell_Check(Id_Atoms_File, p, r, r == row);
    // The column is locked while the geometry page owns the flag; Atoms_File_Column frees it when
    // both boxes there are cleared.
    if (ks::Computes_Distances(jdi)) Blank_Columns(Id_Atoms_File, p, p);
  }
}

// The drawing and overlapped-peaks pages both show Jvi, so a phase has a check on at most one of
// them after a fill.
void Phase_Fill(const ks::Model_Type& model, Output_State_Type& state) {
  const std::int32_t nph = Phases(model);
  kit::Select_Dialog(Output_Phase_Pages[0]);
  Row_Texts(Id_Drawing, {"SCHAKAL Format", "STRUPLO Format"});
  Blank_Columns(Id_Drawing, nph + 1, Phase_Columns);
  for (std::int32_t p = 1; p <= nph; ++p) {
    const ks::Phase_Files jvi = model.Phase_Data_Set(p).Items.Jvi;
    if (ks::Writes_Structure_Plot(jvi)) {
      kit::Put_Cell_Check(Id_Drawing, p, 1, jvi == ks::Phase_Files::Structure_Plot_Operators);
      kit::Put_Cell_Check(Id_Drawing, p, 2, jvi == ks::Phase_Files::Structure_Plot_Symbol);
    }
  }
  kit::Select_Dialog(Output_Phase_Pages[1]);
  Row_Texts(Id_Overlapped, {"Overlapped peaks"});
  Blank_Columns(Id_Overlapped, nph + 1, Phase_Columns);
  for (std::int32_t p = 1; p <= nph; ++p) kit::Put_Cell_Check(Id_Overlapped, p, 1, model.Phase_Data_Set(p).Items.Jvi == ks::Phase_Files::Groups_Intensities);
  // Without atoms there is nothing to measure or list, and the last two pages stay unfilled.
  if (!Some_Phase_Has_Atoms(model)) return;
  kit::Select_Dialog(Output_Phase_Pages[2]);
  Geometry_Fill(model, state);
  kit::Select_Dialog(Output_Phase_Pages[3]);
  Atoms_File_Fill(model);
}

/// A count cell of the grid: at least 0.
std::int32_t Count_Cell(std::int32_t column, std::int32_t row) {
  std::int64_t n = 0;
  if (!kit::Get_Cell_Integer(Id_Geometry, column, row, n)) n = 0;
  kit::Clear_Kit_Error();
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, Max_Ion_Names));
}

// `keep` is returned for a column the grid does not have, such as tolerance with no ion names, and
// for a cell without a number. Negative values, the kept one included, are raised to 0.
float Positive_Cell(std::int32_t column, std::int32_t row, float keep) {
  float v = keep;
  if (column > Last_Column() || !Read_Cell(Id_Geometry, column, row, v)) v = keep;
  kit::Clear_Kit_Error();
  return std::max(v, 0.0f);
}

// Rewrites Jdi and the bond-valence word of each phase from the grid, whose name columns are
// located through `state`. Atoms-file choices are put on top afterwards by Phase_Store.
void Geometry_Store(ks::Model_Type& model, const Output_State_Type& state) {
  for (std::int32_t r = 1; r <= Phases(model); ++r) {
    ks::Phase_Data_Type& d = model.Phase_Data_Set(r);
    ks::Phase_Items_Type& it = d.Items;
    // Blanked first so that a phase whose BVS box was cleared does not keep the word.
    d.Bond_Valence = "   ";
    const bool gc = Check(Id_Geometry, 1, r), bvs = Check(Id_Geometry, 4, r);
    // With both boxes checked Jdi becomes Distances, and the bond-valence request is carried by
    // the word alone. Geometry_Fill reads the pair back the same way and checks both boxes again.
    it.Jdi = gc ? ks::Phase_Geometry::Distances : bvs ? ks::Phase_Geometry::Bond_Valences : ks::Phase_Geometry::None;
    if (bvs) d.Bond_Valence = ks::Bond_Valence_Word;
    if (ks::Computes_Distances(it.Jdi)) {
      it.Max_dst = Positive_Cell(2, r, it.Max_dst);
      it.Max_ang = Positive_Cell(3, r, it.Max_ang);
    }
    if (!bvs) continue;
    // Held to the columns on display: a name beyond state.Cations has no cell, and for cations the
    // column number would run into the anions.
    it.N_cations = std::min(Count_Cell(5, r), state.Cations);
    it.N_anions = std::min(Count_Cell(6, r), state.Anions);
    it.Tolerance = Positive_Cell(7, r, it.Tolerance);
    // Names are stripped of surrounding blanks and padded to 4 characters; names past the new
    // count are left in the model but are no longer counted.
    for (std::int32_t k = 1; k <= it.N_cations; ++k)
      d.Cation_Names[static_cast<std::size_t>(k - 1)] =
          orvl::Pad_Text(orvl::Strip_Text(kit::Get_Cell_Text(Id_Geometry, 7 + k, r)), 4);
    for (std::int32_t k = 1; k <= it.N_anions; ++k)
      d.Anion_Names[static_cast<std::size_t>(k - 1)] =
          orvl::Pad_Text(orvl::Strip_Text(kit::Get_Cell_Text(Id_Geometry, 7 + state.Cations + k, r)), 4);
  }
}

// The order of steps settles who owns a shared flag: overlapped peaks come after the drawing in
// Jvi, and the atoms file after the geometry in Jdi.
void Phase_Store(ks::Model_Type& model, const Output_State_Type& state) {
  const std::int32_t nph = Phases(model);
  kit::Select_Dialog(Output_Phase_Pages[0]);
  for (std::int32_t p = 1; p <= nph; ++p) {
    const std::int32_t row = Only_Checked(Id_Drawing, p, 2);
    model.Phase_Data_Set(p).Items.Jvi = row == 1   ? ks::Phase_Files::Structure_Plot_Operators
                                        : row == 2 ? ks::Phase_Files::Structure_Plot_Symbol
                                                   : ks::Phase_Files::None;
  }
  kit::Select_Dialog(Output_Phase_Pages[1]);
  for (std::int32_t p = 1; p <= nph; ++p)
    if (model.Phase_Data_Set(p).Items.Jbt == ks::Phase_Kind::Profile_Matching_Fixed && Check(Id_Overlapped, p, 1))
      model.Phase_Data_Set(p).Items.Jvi = ks::Phase_Files::Groups_Intensities;
  if (Some_Phase_Has_Atoms(model)) {
    kit::Select_Dialog(Output_Phase_Pages[2]);
    Geometry_Store(model, state);
    kit::Select_Dialog(Output_Phase_Pages[3]);
    const std::int32_t columns = kit::Grid_Columns(Id_Atoms_File);
    for (std::int32_t p = 1; p <= std::min(nph, columns); ++p) {
      const std::int32_t row = Only_Checked(Id_Atoms_File, p, 3);
      // Jdi is changed only for a real choice, so the value Geometry_Store has just written
      // survives an empty column.
      if (row != 0)
        model.Phase_Data_Set(p).Items.Jdi = row == 1   ? ks::Phase_Geometry::Atoms
                                            : row == 2 ? ks::Phase_Geometry::Atoms_Moment_Lines
                                                       : ks::Phase_Geometry::Multiple_Cell;
    }
  }
  // Done last, when Jvi and Jdi are final. More is raised for a phase that has either output and
  // is otherwise left as it is.
  for (std::int32_t p = 1; p <= nph; ++p) {
    ks::Phase_Items_Type& it = model.Phase_Data_Set(p).Items;
    if (it.Jvi != ks::Phase_Files::None || it.Jdi != ks::Phase_Geometry::None) it.More = 1;
  }
}

/// A new count of cation (column 5) or anion (column 6) names: the grid is laid out for the
/// largest count of the phases, what was entered kept. More names than a phase holds are
/// refused and the count set back.
void Ion_Count_Changed(const ks::Model_Type& model, Output_State_Type& state, const kit::Message_Type& m) {
  std::int64_t typed = 0;
  // The typed number is read directly, because Count_Cell would already have cut it to the limit
  // and the excess would go unnoticed.
  if (kit::Get_Cell_Integer(Id_Geometry, m.Column, m.Row, typed) && typed > Max_Ion_Names) {
    kit::Put_Cell_Integer(Id_Geometry, m.Column, m.Row, Max_Ion_Names);
    kit::Info_Message("A phase holds at most " + std::to_string(Max_Ion_Names) + (m.Column == 5 ? " cation" : " anion") +
                     " names");
  }
  kit::Clear_Kit_Error();
  std::int32_t largest = 0;
  // All phases are looked at, since the clicked row may have held the largest count. If counts of
  // 2 and 4 become 2 and 1, the grid shrinks to 2 name columns.
  for (std::int32_t r = 1; r <= Phases(model); ++r) largest = std::max(largest, Count_Cell(m.Column, r));
  // Only the count that was edited changes. `state` still describes the grid on screen, which the
  // rebuild needs to read the old cells before it lays out the new ones.
  if (m.Column == 5) BUILD_GEOMETRY_GRID(state, largest, state.Anions, Phases(model), "modify");
  else BUILD_GEOMETRY_GRID(state, state.Cations, largest, Phases(model), "modify");
}

/// The column of phase `p` on the atoms-file page, free while the phase has no geometric or
/// bond-valence calculation (which take the same flag).
void Atoms_File_Column(std::int32_t p, bool free) {
  kit::Select_Dialog(Output_Phase_Pages[3]);
  if (p <= kit::Grid_Columns(Id_Atoms_File)) {
    kit::Set_Column_Label(Id_Atoms_File, p, free ? std::to_string(p) : "-");
    kit::Set_Column_State(Id_Atoms_File, p, free ? kit::Field_State::Enabled : kit::Field_State::Read_Only);
  }
  // Goes back to the geometry page, where the click being handled took place, so that later cell
  // calls reach that grid again.
  kit::Select_Dialog(Output_Phase_Pages[2]);
}

// Reacts to a click or an entry on the phase pages. Messages from grids other than the three
// tested here, or without a cell, are ignored.
void Phase_Change(const ks::Model_Type& model, Output_State_Type& state, const kit::Message_Type& m) {
  const std::int32_t c = m.Column, r = m.Row;
  if (c < 1 || r < 1) return;
  if (m.Value == Id_Drawing || m.Value == Id_Atoms_File) {
    Exclusive_Click(m.Value, m);
    return;
  }
  if (m.Value != Id_Geometry) return;
  const bool gc = Check(Id_Geometry, 1, r), bvs = Check(Id_Geometry, 4, r);
  if (c == 1) {
    // The distance limits serve both calculations, so clearing GC leaves them open while BVS is
    // still checked.
    Set_Cell_Enabled(Id_Geometry, 2, r, gc || bvs);
    Set_Cell_Enabled(Id_Geometry, 3, r, gc || bvs);
  } else if (c == 4) {
    if (bvs) {
      // Columns 7 and up are not opened here: tolerance and names depend on the counts, and
      // entering one in column 5 or 6 rebuilds the grid.
      for (std::int32_t k : {2, 3, 5, 6}) Set_Cell_Enabled(Id_Geometry, k, r, true);
    } else {
      Cells_Read_Only(r, 5);
      // With BVS cleared the two distance limits stay open only if GC still needs them.
      Set_Cell_Enabled(Id_Geometry, 2, r, gc);
      Set_Cell_Enabled(Id_Geometry, 3, r, gc);
    }
  } else if (c == 5 || c == 6) {
    Ion_Count_Changed(model, state, m);
  }
  // The atoms-file column follows at once, because either check takes over the Jdi flag it would
  // otherwise use.
  if (c == 1 || c == 4) Atoms_File_Column(r, !Check(Id_Geometry, 1, r) && !Check(Id_Geometry, 4, r));
}

/// The entered values of one row of the geometric-calculations grid.
struct Geometry_Row_Type {
  bool GC = false, BVS = false;
  float Distance = -1.0f, Angle_Distance = -1.0f;
  std::int32_t Cations = 0, Anions = 0;
  float Tolerance = -1.0f;
  std::vector<std::string> Cation_Names, Anion_Names;
};

// A column past the right edge counts as empty, so callers may ask for tolerance or names without
// knowing how wide the grid is.
bool Cell_Empty(std::int32_t c, std::int32_t r) {
  return c > Last_Column() || orvl::Strip_Text(kit::Get_Cell_Text(Id_Geometry, c, r)).empty();
}

// Like Positive_Cell it falls back when there is no number, but it keeps the sign, so that the -1
// mark gets through.
float Cell_Or(std::int32_t c, std::int32_t r, float otherwise) {
  float v = otherwise;
  if (Cell_Empty(c, r) || !Read_Cell(Id_Geometry, c, r, v)) v = otherwise;
  kit::Clear_Kit_Error();
  return v;
}

// `shown` must describe the layout still on screen, not the one to come: the position of the anion
// names depends on its cation columns. Parts whose box is unchecked are not read and keep their
// defaults.
Geometry_Row_Type Read_Geometry_Row(const Output_State_Type& shown, std::int32_t r) {
  Geometry_Row_Type g;
  g.GC = Check(Id_Geometry, 1, r);
  g.BVS = Check(Id_Geometry, 4, r);
  if (g.GC || g.BVS) {
    g.Distance = Cell_Or(2, r, -1.0f);
    g.Angle_Distance = Cell_Or(3, r, -1.0f);
  }
  if (!g.BVS) return g;
  g.Cations = Cell_Empty(5, r) ? 0 : Count_Cell(5, r);
  g.Anions = Cell_Empty(6, r) ? 0 : Count_Cell(6, r);
  if (g.Cations + g.Anions >= 1) g.Tolerance = Cell_Or(7, r, -1.0f);
  auto names = [&](std::int32_t n, std::int32_t first, std::int32_t columns) {
    std::vector<std::string> v(static_cast<std::size_t>(n));
    // `n` is the count just typed and may exceed the columns present. With 3 cations typed into a
    // grid that has 1 cation column, the first name is read and the other two stay empty.
    for (std::int32_t k = 1; k <= std::min(n, columns); ++k)
      if (!Cell_Empty(first + k, r)) v[static_cast<std::size_t>(k - 1)] = orvl::Strip_Text(kit::Get_Cell_Text(Id_Geometry, first + k, r)).substr(0, 6);
    return v;
  };
  g.Cation_Names = names(g.Cations, 7, shown.Cations);
  g.Anion_Names = names(g.Anions, 7 + shown.Cations, shown.Anions);
  return g;
}

// Writes a kept row into the new layout. Names beyond the new columns are dropped, and cells that
// the unchecked boxes do not use are locked again, since the layout has enabled the columns.
void Put_Geometry_Row(const Geometry_Row_Type& g, const Output_State_Type& state, std::int32_t r) {
  kit::Put_Cell_Check(Id_Geometry, 1, r, g.GC);
  kit::Put_Cell_Check(Id_Geometry, 4, r, g.BVS);
  if (g.GC || g.BVS) {
    // Lets an entered 0 through and skips the -1 of an empty cell; the small margin avoids
    // comparing reals for equality.
    if (g.Distance > -0.0001f) kit::Put_Cell_Real(Id_Geometry, 2, r, g.Distance, "(f8.4)");
    if (g.Angle_Distance > -0.0001f) kit::Put_Cell_Real(Id_Geometry, 3, r, g.Angle_Distance, "(f8.4)");
  } else {
    Set_Cell_Enabled(Id_Geometry, 2, r, false);
    Set_Cell_Enabled(Id_Geometry, 3, r, false);
  }
  if (!g.BVS) {
    Cells_Read_Only(r, 5);
    return;
  }
  kit::Put_Cell_Integer(Id_Geometry, 5, r, g.Cations);
  kit::Put_Cell_Integer(Id_Geometry, 6, r, g.Anions);
  if (g.Cations + g.Anions > 0 && g.Tolerance > -0.0001f && Last_Column() >= 7)
    kit::Put_Cell_Real(Id_Geometry, 7, r, g.Tolerance, "(f8.4)");
  // `k` counts from 0, so the first cation goes to column 8.
  for (std::size_t k = 0; k < g.Cation_Names.size() && static_cast<std::int32_t>(k) < state.Cations; ++k)
    kit::Put_Cell_Text(Id_Geometry, 8 + static_cast<std::int32_t>(k), r, g.Cation_Names[k]);
  // The offset uses the new cation columns: when they grow from 1 to 3, the first anion, read from
  // column 9, is put into column 11.
  for (std::size_t k = 0; k < g.Anion_Names.size() && static_cast<std::int32_t>(k) < state.Anions; ++k)
    kit::Put_Cell_Text(Id_Geometry, 8 + state.Cations + static_cast<std::int32_t>(k), r, g.Anion_Names[k]);
}

/// Column kinds of the geometric-calculations grid.
struct Geometry_Column {
  const char* Label;
  kit::Cell_Kind Kind;
  const char* Format;
};
// The first seven entries describe fixed columns in order; the last two are repeated, one for each
// cation and each anion column.
constexpr Geometry_Column Geometry_Columns[] = {
    {"GC", kit::Cell_Kind::Check, ""},           {"Max. Distance", kit::Cell_Kind::Real, "F8.4"},
    {"Max. Distance (Angle)", kit::Cell_Kind::Real, "F8.4"}, {"BVS", kit::Cell_Kind::Check, ""},
    {"N. Cations", kit::Cell_Kind::Integer, ""}, {"N. Anions", kit::Cell_Kind::Integer, ""},
    {"(%) Tolerance", kit::Cell_Kind::Real, "F8.3"}, {"Cation", kit::Cell_Kind::Text, ""},
    {"Anion", kit::Cell_Kind::Text, ""}};

// Sizes, labels and empties the grid. Everything entered is lost here, so BUILD_GEOMETRY_GRID
// reads the rows to keep beforehand.
void Lay_Out_Geometry_Grid(std::int32_t cations, std::int32_t anions, std::int32_t nph) {
  // The tolerance column appears only together with name columns: no ions give 6 columns, 2
  // cations and 1 anion give 10.
  const std::int32_t columns = cations + anions == 0 ? 6 : 7 + cations + anions;
  const std::int32_t rows = std::max(nph, Geometry_Rows);
  kit::Set_Grid_Columns(Id_Geometry, columns);
  kit::Set_Grid_Rows(Id_Geometry, rows);
  for (std::int32_t c = 1; c <= columns; ++c) {
    // Index into Geometry_Columns. With 2 cations and 1 anion, columns 8 and 9 give 7 (Cation) and
    // column 10 gives 8 (Anion).
    const std::size_t kind = static_cast<std::size_t>(c <= 7 ? c - 1 : c <= 7 + cations ? 7 : 8);
    kit::Set_Column_Kind(Id_Geometry, c, Geometry_Columns[kind].Kind);
    kit::Set_Column_Label(Id_Geometry, c, Geometry_Columns[kind].Label);
    kit::Set_Column_State(Id_Geometry, c, kit::Field_State::Enabled);
    for (std::int32_t r = 1; r <= rows; ++r) {
      if (Geometry_Columns[kind].Kind == kit::Cell_Kind::Check) kit::Put_Cell_Check(Id_Geometry, c, r, false);
      else kit::Put_Cell_Text(Id_Geometry, c, r, "");
    }
  }
  for (std::int32_t r = 1; r <= rows; ++r) kit::Set_Row_Label(Id_Geometry, r, r <= nph ? "Phase " + std::to_string(r) : " ");
  // Rows that only pad the grid to Geometry_Rows belong to no phase and are locked.
  for (std::int32_t r = nph + 1; r <= rows; ++r)
    for (std::int32_t c = 1; c <= columns; ++c) Set_Cell_Enabled(Id_Geometry, c, r, false);
}

}  // namespace

// Mode F fills, S stores and M handles the message `m`, which the other two modes ignore; another
// letter does nothing.
void OUTPUT_GENERAL_PAGE(ks::Model_Type& model, const std::string& mode, const kit::Message_Type& m) {
  if (Is(mode, 'F')) General_Fill(model);
  else if (Is(mode, 'S')) General_Store(model);
  else if (Is(mode, 'M')) General_Change(m);
}

// Same modes as the general page. For S, call it after OUTPUT_GENERAL_PAGE, which resets two flags
// these pages also write.
void OUTPUT_PATTERN_PAGES(ks::Model_Type& model, const std::string& mode, const kit::Message_Type& m) {
  if (Is(mode, 'F')) Pattern_Fill(model);
  else if (Is(mode, 'S')) Pattern_Store(model);
  else if (Is(mode, 'M')) Pattern_Change(model, m);
}

// `state` must be the same object from the fill on to the store, since it holds the layout by
// which clicks and the store find the name columns.
void OUTPUT_PHASE_PAGES(ks::Model_Type& model, Output_State_Type& state, const std::string& mode,
                        const kit::Message_Type& m) {
  if (Is(mode, 'F')) Phase_Fill(model, state);
  else if (Is(mode, 'S')) Phase_Store(model, state);
  else if (Is(mode, 'M')) Phase_Change(model, state, m);
}

// Reads the old rows by the old `state`, lays out the grid, updates `state`, then writes the rows
// back by the new one; changing that order would look for names in the wrong columns. The geometry
// page has to be selected.
void BUILD_GEOMETRY_GRID(Output_State_Type& state, std::int32_t cations, std::int32_t anions, std::int32_t nph,
                         const std::string& mode) {
  cations = std::clamp(cations, 0, Max_Ion_Names);
  anions = std::clamp(anions, 0, Max_Ion_Names);
  nph = std::clamp(nph, 0, ks::NPHT);
  // Only the first three letters count, in either case: a mode beginning with "ini" starts empty,
  // while any other, such as "modify", keeps what was entered.
  const bool keep = orvl::Lower_Case(mode.substr(0, 3)) != "ini";
  std::vector<Geometry_Row_Type> kept;
  if (keep)
    for (std::int32_t r = 1; r <= std::min(nph, kit::Grid_Rows(Id_Geometry)); ++r) kept.push_back(Read_Geometry_Row(state, r));
  Lay_Out_Geometry_Grid(cations, anions, nph);
  state.Cations = cations;
  state.Anions = anions;
  for (std::size_t r = 0; r < kept.size(); ++r) Put_Geometry_Row(kept[r], state, static_cast<std::int32_t>(r) + 1);
}

}  // namespace pelquin
