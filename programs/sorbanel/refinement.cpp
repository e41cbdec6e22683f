// refinement.cpp
// The fit of the PDF program: the list of non-atomic parameters and its way back into the
// model, the refinement set-up with its listings, the free flags of every parameter and
// the model function that the Levenberg-Marquardt driver calls.
#include <algorithm>
#include <cmath>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/sorbanel/gr_model.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

// Init_PDF_Refinement applies this limit to the GVARY and the VARY lines separately: 50 of each
// are kept and the 51st ends the run. The two error messages spell the number out, so they have to
// change with it.
constexpr int32_t Max_Instruction_Lines = 50;

void Screen(std::string_view text) { Write_Record(Std_Output_Unit, text); }

// Entries are numbered from 1, in the numbering that Pattern_Entry_Of and Phase_Entry_Of give. The
// result is a reference into the list, so writing through it changes the list at once, but the
// model only when the entry is carried over.
NonAtomic_Parameter_Type& Entry(Sorbanel_Model_Type& model, int32_t e) {
  return Table_Entry(model.NonAtomic_List.Params, e, "NonAtomic_List");
}

/// A refined entry into its place in the model, with its standard deviation.
void Take_Entry(const NonAtomic_Parameter_Type& e, float& value, float& sigma, bool absolute) {
  // Code 0 marks a parameter that is not refined. Its value and sigma in the model stay as they
  // are, so rounding on the way through the list cannot alter a fixed parameter.
  if (e.Code == 0) return;
  value = absolute ? std::fabs(e.Value) : e.Value;
  sigma = e.Sigma;
}

// The tables repeat what Phase_Cell holds, as cosines and sines of angles in degrees. Whatever
// changes the angles of a phase has to call this again, as Cell_From_Entries does, or the tables
// describe the previous cell.
void Set_Angle_Tables(Sorbanel_Model_Type& model, int32_t q) {
  const Cell_Type& cell = model.Phase_Cell[Slot(q)];
  for (std::size_t i = 0; i < 3; ++i) {
    Table_Entry(model.Angle_Cos, q, "Angle_Cos")[i] = Cos_Deg_sp(cell.Cell_Ang[i]);
    Table_Entry(model.Angle_Sin, q, "Angle_Sin")[i] = Sin_Deg_sp(cell.Cell_Ang[i]);
  }
}

/// The phase's cell from its six entries (unit-cell values), as the super-cell it is
/// computed on; the number density follows the volume.
void Cell_From_Entries(Sorbanel_Model_Type& model, int32_t q) {
  const std::size_t s = Slot(q);
  const std::array<float, 3> n = Supercell_Factors(model.Phases[s]);
  Cell_Vector len{}, ang{}, len_sig{}, ang_sig{};
  for (std::size_t i = 0; i < 3; ++i) {
    const NonAtomic_Parameter_Type& l = Entry(model, Phase_Entry_Of(model, q, Entry_Cell_A + static_cast<int32_t>(i)));
    const NonAtomic_Parameter_Type& a = Entry(model, Phase_Entry_Of(model, q, Entry_Cell_Alpha + static_cast<int32_t>(i)));
    // Lengths and their sigmas grow with the super-cell factor of their axis: a = 4.0 with a
    // factor of 2 is stored as 8.0. Angles are the same in both cells and are copied unscaled.
    // Unit_Cell_Of does the reverse division.
    len[i] = l.Value * n[i];
    len_sig[i] = l.Sigma * n[i];
    ang[i] = a.Value;
    ang_sig[i] = a.Sigma;
  }
  Cell_Type& cell = model.Phase_Cell[s];
  // The volume has to be read before Set_Cell_Metrics, because cell is a reference to the phase's
  // own cell and is overwritten there.
  const float old_volume = cell.Dir_Vol;
  Set_Cell_Metrics(len, ang, cell, "", len_sig, ang_sig);
  if (old_volume > 0.0f && cell.Dir_Vol > 0.0f) {
    PDF_Phase_Type& ph = model.Phases[s];
    // The same atoms fill the new volume, so density goes with its inverse: from 100 to 110 the
    // factor is 0.909. Repeated calls chain correctly, since each ratio starts from the volume the
    // previous call left, and going back to the old cell brings the old density back to within
    // rounding.
    ph.Number_Density *= old_volume / cell.Dir_Vol;
    if (ph.Mass_Density > 0.0f) ph.Mass_Density *= old_volume / cell.Dir_Vol;
  }
  Set_Angle_Tables(model, q);
}

/// The name of the kind of sharpened distances of phase q.
std::string Sharp_Distance_Kind(const Sorbanel_Model_Type& model, int32_t q) {
  static constexpr std::array<std::string_view, 3> kinds = {"RESTR_DIST", "INTRA_DIST", "ALL_DIST"};
  const int32_t k = model.Sharp_Distances[Slot(q)];
  // The kinds are numbered from 1 to 3; another number gives an empty text, which leaves the end
  // of the listing line blank.
  return k >= 1 && k <= 3 ? std::string(kinds[Slot(k)]) : std::string();
}

bool Has_Text(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

/// The sum of squares of the restraint rows of every phase, from row `row` (from 1) on:
/// residuals into fvec, or (fvec empty) derivatives into fjac.
void Restraint_Rows(Sorbanel_Model_Type& model, int32_t row, std::span<float> fvec, Real_Matrix_Type* fjac,
                    float& s_dist, float& s_ang) {
  // d and a count the entries already passed in the distance and angle lists, which are shared by
  // the phases, while row counts rows of the residual vector. If phase 1 has 2 distances and 1
  // angle and row starts at 101, its distances take rows 101 and 102 and its angle 103; phase 2
  // goes on at row 104 with distance entry 3 and angle entry 2.
  int32_t d = 0, a = 0;
  s_dist = s_ang = 0.0f;
  for (int32_t q = 1; q <= model.N_Phases; ++q) {
    // A phase without restraints in use advances neither the list positions nor the row.
    // PDF_Observations and Remove_Phase_Restraints skip such phases in the same way, and the three
    // have to agree or residuals land in the wrong rows.
    if (!model.Use_Restraints[Slot(q)]) continue;
    // Phase_Cell holds the super-cell, whereas the restraints are evaluated on the atoms of the
    // unit cell, so the cell is reduced first.
    const Cell_Type cell = Unit_Cell_Of(model, q);
    const Atom_Site_List_Type& atoms = model.Phase_Atoms[Slot(q)];
    const Space_Group_Type& group = model.Phase_SpG[Slot(q)];
    // An empty fvec selects the derivatives. Each call below is given either the residual span or
    // fjac, with a null pointer for the other.
    std::span<float>* res = fvec.empty() ? nullptr : &fvec;
    const int32_t nd = model.N_Distance_Restraints[Slot(q)], na = model.N_Angle_Restraints[Slot(q)];
    if (nd > 0) {
      float sum = 0.0f;
      Eval_Distance_Restraints(d + 1, d + nd, row, cell, atoms, group, res, &sum, res ? nullptr : fjac);
      s_dist += sum;
      d += nd;
      row += nd;
    }
    if (na > 0) {
      float sum = 0.0f;
      Eval_Angle_Restraints(a + 1, a + na, row, cell, atoms, group, res, &sum, res ? nullptr : fjac);
      s_ang += sum;
      a += na;
      row += na;
    }
  }
}

// The layout depends on which restraints exist in the phases taken together: both sums, one of
// them, or none. The screen and the listing get the same numbers and differ at most in the text
// before the iteration number.
void Progress_Line(Sorbanel_Model_Type& model, float r, float chi2, float s_dist, float s_ang) {
  bool dist = false, ang = false;
  for (int32_t q = 1; q <= model.N_Phases; ++q) {
    dist = dist || model.N_Distance_Restraints[Slot(q)] > 0;
    ang = ang || model.N_Angle_Restraints[Slot(q)] > 0;
  }
  // PDF_Cost_Function raises this count only for a step that lowers chi2, so the iteration numbers
  // run without gaps although rejected trials lie between them.
  const int32_t it = model.Lsq_Control.func_calls;
  const std::string rf = "  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):";
  std::string screen, listing;
  if (dist && ang) {
    const std::string tail = Fortran_Write("(a,f8.3,a,g11.4,a,g11.4,a,g11.4)", rf, r, "  Chi2=", chi2, "  Rest_dist:", s_dist,
                                           "  Rest_ang:", s_ang);
    screen = Fortran_Write("(a,i3)", "    Iteration:", it) + tail;
    listing = Fortran_Write("(a,i3)", "    Iteration: ", it) + tail;
  } else if (dist || ang) {
    screen = listing = Fortran_Write("(a,i3,a,f8.3,a,g11.4,a,g11.4)", "    Iteration: ", it, rf, r, "  Chi2=", chi2,
                                     dist ? "  Rest_dist:" : "  Rest_ang:", dist ? s_dist : s_ang);
  } else {
    const std::string tail = Fortran_Write("(a,f8.3,a,g11.4)", rf + " ", r, "  Chi2=", chi2);
    screen = Fortran_Write("(a,i3)", "    Iteration: ", it) + tail;
    listing = Fortran_Write("(a,i3)", " => Iteration: ", it) + tail;
  }
  Screen(screen);
  Write_Record(model.Listing, listing);
}

/// The free flags of one group of atom parameters: slots (atom, flag index) in order.
void Free_Flags_Of_Group(Sorbanel_Model_Type& model, int32_t q, std::span<const std::size_t> slots) {
  Atom_Site_List_Type& atoms = model.Phase_Atoms[Slot(q)];
  std::vector<std::array<bool, 11>>& flags = model.Atom_Free[Slot(q)];
  // This fixes the meaning of the 11 flags: 0 occupancy, 1 Biso, 2 to 4 the position, 5 to 10 the
  // anisotropic terms. The slot lists and the print order in List_All_Parameters depend on it.
  auto code_of = [&](const Atom_Site_Type& a, std::size_t f) -> int32_t {
    if (f == 0) return a.Occ_Code;
    if (f == 1) return a.Biso_Code;
    if (f <= 4) return a.Pos_Code[f - 2];
    return a.Aniso_Code[f - 5];
  };
  const std::size_t n = atoms.Atoms.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t a = 0; a < slots.size(); ++a) {
      const std::size_t f = slots[a];
      if (!flags[i][f]) continue;
      const int32_t c = code_of(atoms.Atoms[i], f);
      if (c == 0) {
        flags[i][f] = false;
        continue;
      }
      for (std::size_t j = i; j < n; ++j)
        for (std::size_t b = (j == i ? a + 1 : 0); b < slots.size(); ++b)
          if (code_of(atoms.Atoms[j], slots[b]) == c) flags[j][slots[b]] = false;
    }
}

/// One value read in free format from the text after `key` in `line`; a value that is
/// missing or not a number ends the run with the line.
template <class T>
void Condition_Value(const std::string& line, std::size_t at, std::string_view key, T& value, const std::string& where) {
  T v{};
  // A bad value stops the run instead of leaving the default in force, because a fit under
  // conditions other than those written in the job would go unnoticed.
  if (List_Read(line.substr(at + key.size()), v) != Iostat_OK)
    STOP_PROGRAM("Error reading the value of " + std::string(key) + " in " + where + ": " + Trim_Text(line));
  value = v;
}

/// The lsq_conditions block from line i (from 1): its values into the control record;
/// returns the column (from 1) of the keyword of the last line examined, 0 when none.
int32_t Read_Conditions(Sorbanel_Model_Type& model, int32_t i) {
  const File_Lines_Type& lines = model.Job_Lines;
  int32_t column = 0;
  // At most six lines after the keyword line are examined, fewer if an "end" or the end of the
  // file comes first. The "end" has to start in the first column, as these lines are not shifted
  // to the left.
  for (int32_t k = i + 1; k <= std::min(i + 6, lines.Line_Count); ++k) {
    const std::string line = Lower_Case(lines.Text_Lines[Slot(k)].substr(0, std::min<std::size_t>(132, lines.Text_Lines[Slot(k)].size())));
    if (line.compare(0, 3, "end") == 0) break;
    column = 0;
    LSQ_Control_Type& c = model.Lsq_Control;
    const std::string where = "file " + Trim_Text(model.Input_File) + ", line " + std::to_string(k);
    // The first key of this list found in a line is used and the rest of the line is ignored, so
    // each condition needs a line of its own. The line is in lower case by now, so the keys must
    // be too.
    for (std::string_view key : {"boxp", "corrmax", "maxfun", "maxcyc", "tol"}) {
      const std::size_t at = line.find(key);
      if (at == std::string::npos) continue;
      column = static_cast<int32_t>(at + 1);
      if (key == "boxp") {
        Condition_Value(line, at, key, c.percent, where);
        // The box is applied only for a percentage above 0 and below 300: "boxp 20" turns it on,
        // while 0 or 300 stores the number but leaves the parameters unbounded.
        c.constr = c.percent > 0.0f && c.percent < 300.0f;
      } else if (key == "corrmax") {
        Condition_Value(line, at, key, c.corrmax, where);
      } else if (key == "tol") {
        Condition_Value(line, at, key, c.tol, where);
      } else {
        Condition_Value(line, at, key, c.ncyc, where);
      }
      break;
    }
  }
  return column;
}

/// The refusals of the set-up: a code on the last phase's fraction, a zero peak width.
void Check_Model_For_Fit(Sorbanel_Model_Type& model) {
  // Set_PDF_Model_From_Vector works out the last fraction from the others and never reads this
  // entry, so a code here would add a variable that has no effect on the model.
  const NonAtomic_Parameter_Type& last = Entry(model, Phase_Entry_Of(model, model.N_Phases, Entry_Xfract));
  if (last.Code != 0)
    STOP_PROGRAM("The fraction of the last phase (" + Trim_Text(last.Name) +
                 ") is 1 minus those of the other phases and cannot be refined: remove its code");
  for (int32_t q = 1; q <= model.N_Phases; ++q) {
    const std::size_t s = Slot(q);
    if (model.Supercell_Atoms[s].Atom_Count < 1)
      STOP_PROGRAM("Phase " + std::to_string(q) + " has no atoms in its super-cell: its G(r) cannot be normalised");
    if (model.Sharpen[s] && model.Phases[s].Sharpf == 0.0f)
      STOP_PROGRAM("A sharpening factor of 0 gives the sharpened peaks of phase " + std::to_string(q) +
                   " no width: give SHARPF a value other than 0");
  }
}

}  // namespace

// Lengths and their sigmas are divided by the super-cell factors and the angles are kept: 8, 8, 12
// with factors 2, 2, 3 gives 4, 4, 4. With all factors 1 the stored cell is returned as it is. The
// result is a copy, so changing it does not touch the model.
Cell_Type Unit_Cell_Of(const Sorbanel_Model_Type& model, int32_t phase) {
  const Cell_Type& cell = Table_Entry(model.Phase_Cell, phase, "Phase_Cell");
  const std::array<float, 3> n = Supercell_Factors(Table_Entry(model.Phases, phase, "Phases"));
  if (n[0] == 1.0f && n[1] == 1.0f && n[2] == 1.0f) return cell;
  Cell_Type unit;
  Set_Cell_Metrics({cell.Cell_Len[0] / n[0], cell.Cell_Len[1] / n[1], cell.Cell_Len[2] / n[2]}, cell.Cell_Ang, unit, "",
                   Cell_Vector{cell.Cell_Len_Sig[0] / n[0], cell.Cell_Len_Sig[1] / n[1], cell.Cell_Len_Sig[2] / n[2]},
                   cell.Cell_Ang_Sig);
  return unit;
}

// ---------------------------------------------------------------------------
// Parameter vector to model
// ---------------------------------------------------------------------------
void Constrain_Phase_Cell(Sorbanel_Model_Type& model, int32_t k) {
  // The constraints act on the values in the parameter list, not on Phase_Cell. They must
  // therefore run after the refined vector has reached the list and before Cell_From_Entries
  // builds the cell from it. Codes and sigmas of the tied entries are left alone.
  auto v = [&](int32_t e) -> float& { return Entry(model, Phase_Entry_Of(model, k, e)).Value; };
  const Space_Group_Type& g = Table_Entry(model.Phase_SpG, k, "Phase_SpG");
  const std::string system = Trim_Text(g.Crystal_System);
  if (system == "Monoclinic") {
    // The unique axis is looked for as a lower-case letter in the first five characters of the
    // setting, in the order b, c, a. A setting with "b" fixes alpha and gamma at 90 and leaves
    // beta to the fit; with none of the letters nothing is fixed.
    const std::string set = g.Setting_Choice.substr(0, std::min<std::size_t>(5, g.Setting_Choice.size()));
    if (Has_Text(set, 'b')) v(Entry_Cell_Alpha) = v(Entry_Cell_Gamma) = 90.0f;
    else if (Has_Text(set, 'c')) v(Entry_Cell_Alpha) = v(Entry_Cell_Beta) = 90.0f;
    else if (Has_Text(set, 'a')) v(Entry_Cell_Beta) = v(Entry_Cell_Gamma) = 90.0f;
  } else if (system == "Orthorhombic") {
    v(Entry_Cell_Alpha) = v(Entry_Cell_Beta) = v(Entry_Cell_Gamma) = 90.0f;
  } else if (system == "Tetragonal") {
    v(Entry_Cell_B) = v(Entry_Cell_A);
    // The cell edge c is left to the fit here, as in the hexagonal case below. A crystal system
    // that no branch names, such as triclinic, keeps all six values.
    v(Entry_Cell_Alpha) = v(Entry_Cell_Beta) = v(Entry_Cell_Gamma) = 90.0f;
  } else if (system == "Trigonal" && (Has_Text(g.Setting_Choice, 'R') ||
                                      (v(Entry_Cell_Alpha) != 90.0f && v(Entry_Cell_Alpha) == v(Entry_Cell_Beta) &&
                                       v(Entry_Cell_Alpha) == v(Entry_Cell_Gamma)))) {
    // On rhombohedral axes the cell keeps a = b = c and alpha = beta = gamma.
    v(Entry_Cell_B) = v(Entry_Cell_C) = v(Entry_Cell_A);
    v(Entry_Cell_Beta) = v(Entry_Cell_Gamma) = v(Entry_Cell_Alpha);
  } else if (system == "Trigonal" || system == "Hexagonal") {
    v(Entry_Cell_B) = v(Entry_Cell_A);
    v(Entry_Cell_Alpha) = v(Entry_Cell_Beta) = 90.0f;
    v(Entry_Cell_Gamma) = 120.0f;
  } else if (system == "Cubic") {
    v(Entry_Cell_B) = v(Entry_Cell_C) = v(Entry_Cell_A);
    v(Entry_Cell_Alpha) = v(Entry_Cell_Beta) = v(Entry_Cell_Gamma) = 90.0f;
  }
}

// Values pass from the refined vector to the parameter list and from there to patterns and phases;
// atoms take theirs from the vector directly. The super-cell atoms of each phase are generated
// last, because they depend on the cell and on the atoms updated just before.
void Set_PDF_Model_From_Vector(Sorbanel_Model_Type& model, std::optional<std::string_view> mode) {
  const std::string_view m = mode.value_or("s");
  Set_NonAtomic_From_Refinable_Vector(model.NonAtomic_List, m);
  for (int32_t p = 1; p <= model.N_Patterns; ++p) {
    PDF_Pattern_Type& pat = Pattern_Of(model, p);
    auto take = [&](int32_t i, float& value, float& sigma, bool absolute) {
      Take_Entry(Entry(model, Pattern_Entry_Of(p, i)), value, sigma, absolute);
    };
    take(Entry_Scalef, pat.Scalef, pat.Scalef_Std, false);
    // The damping and the broadening are used as absolute values; the list keeps the sign.
    take(Entry_Qdamp, pat.Qdamp, pat.Qdamp_Std, true);
    take(Entry_Qbroad, pat.Qbroad, pat.Qbroad_Std, true);
  }
  // The phases have to be taken in order, since the last one receives what the others leave: with
  // 0.3 and 0.2 before it, it gets 0.5. Fixed fractions count as well, and a single phase always
  // gets 1.
  float fractions = 0.0f;
  for (int32_t k = 1; k <= model.N_Phases; ++k) {
    PDF_Phase_Type& ph = Phase_Of(model, k);
    auto take = [&](int32_t i, float& value, float& sigma) {
      Take_Entry(Entry(model, Phase_Entry_Of(model, k, i)), value, sigma, false);
    };
    if (k == model.N_Phases)
      ph.Xfract = 1.0f - fractions;
    else
      take(Entry_Xfract, ph.Xfract, ph.Xfract_Std);
    fractions += ph.Xfract;
    take(Entry_Delta1, ph.Delta1, ph.Delta1_Std);
    take(Entry_Delta2, ph.Delta2, ph.Delta2_Std);
    bool cell = false;
    for (int32_t i = Entry_Cell_A; i <= Entry_Cell_Gamma; ++i) cell = cell || Entry(model, Phase_Entry_Of(model, k, i)).Code != 0;
    // One coded cell entry is enough to rebuild the whole cell, because the constraints may carry
    // its value to the other axes. Without a code the cell, the density and the angle tables stay
    // untouched.
    if (cell) {
      Constrain_Phase_Cell(model, k);
      Cell_From_Entries(model, k);
    }
    take(Entry_Size, ph.Size, ph.Size_Std);
    take(Entry_Sharpf, ph.Sharpf, ph.Sharpf_Std);
    Set_Atoms_From_Refinable_Vector(model.Phase_Atoms[Slot(k)], m);
    Generate_Supercell_Atoms(model, k);
  }
}

// ---------------------------------------------------------------------------
// Free flags and the listing of every parameter
// ---------------------------------------------------------------------------
void List_All_Parameters(Sorbanel_Model_Type& model, std::optional<int32_t> unit) {
  const NonAtomic_Parameter_List_Type& list = model.NonAtomic_List;
  const auto count = static_cast<std::size_t>(std::max(list.N_Params, 0));
  // Every entry starts as free and loses the flag if it has no code or repeats the code of an
  // earlier entry. Codes 1, 0, 2, 1 end as true, false, true, false, so the flags left true mark
  // one entry for each different code.
  model.NonAtomic_Free.assign(count, true);
  for (std::size_t i = 0; i < count; ++i) {
    if (!model.NonAtomic_Free[i]) continue;
    if (list.Params[i].Code == 0) {
      model.NonAtomic_Free[i] = false;
      continue;
    }
    for (std::size_t j = i + 1; j < count; ++j)
      if (list.Params[j].Code == list.Params[i].Code) model.NonAtomic_Free[j] = false;
  }
  model.Atom_Free.assign(static_cast<std::size_t>(model.N_Phases), {});
  for (int32_t q = 1; q <= model.N_Phases; ++q) {
    std::array<bool, 11> all{};
    all.fill(true);
    model.Atom_Free[Slot(q)].assign(model.Phase_Atoms[Slot(q)].Atoms.size(), all);
    static constexpr std::array<std::size_t, 1> occ = {0}, biso = {1};
    static constexpr std::array<std::size_t, 3> xyz = {2, 3, 4};
    static constexpr std::array<std::size_t, 6> u = {5, 6, 7, 8, 9, 10};
    // The four groups are treated one at a time, so codes are compared only inside a group and
    // inside a phase. The same code on an occupancy and on a Biso leaves both flagged as free.
    Free_Flags_Of_Group(model, q, occ);
    Free_Flags_Of_Group(model, q, biso);
    Free_Flags_Of_Group(model, q, xyz);
    Free_Flags_Of_Group(model, q, u);
  }
  // The flags above are stored in the model in either case; only the listing depends on a unit
  // being given.
  if (!unit) return;
  const int32_t lu = *unit;
  const std::string dashes = " -----------------------------------------------------------------------";
  Write_Record(lu, "");
  Write_Record(lu, dashes);
  Write_Record(lu, " LIST OF ALL PARAMETERS OF THE MODEL TOGETHER WITH CODES AND FREE STATUS");
  Write_Record(lu, dashes);
  Write_Record(lu, "");
  Write_Record(lu, "    N   Parameter Name          Value      L-code Multiplier   Free");
  for (std::size_t i = 0; i < count; ++i) {
    const NonAtomic_Parameter_Type& p = list.Params[i];
    Write_Record(lu, Fortran_Write("(i5,a,g14.5,i5,f10.4,l7)", static_cast<int32_t>(i + 1), "   " + Pad_Text(p.Name, 20),
                                   p.Value, p.Code, p.Multiplier, static_cast<bool>(model.NonAtomic_Free[i])));
  }
  for (int32_t q = 1; q <= model.N_Phases; ++q) {
    Write_Record(lu, "");
    Write_Record(lu, " => Model and type of Sharpening: " + Trim_Text(model.Sharp_Model[Slot(q)]) + "  " +
                         Trim_Text(Sharp_Distance_Kind(model, q)));
    Write_Record(lu, "");
  }
  for (int32_t q = 1; q <= model.N_Phases; ++q) {
    Write_Record(lu, "");
    Write_Record(lu, Fortran_Write("(a,i3.3)", " => PHASE #", q) + "  " + Trim_Text(model.Phases[Slot(q)].Title));
    Write_Record(lu, "");
    Write_Record(lu, "       Label        ScattFact          X           Y           Z         Biso         Occ    "
                     "     U(11)       U(22)       U(33)       U(12)       U(13)       U(23)");
    const std::vector<Atom_Site_Type>& atoms = model.Phase_Atoms[Slot(q)].Atoms;
    for (std::size_t j = 0; j < atoms.size(); ++j) {
      const Atom_Site_Type& a = atoms[j];
      const std::array<bool, 11>& f = model.Atom_Free[Slot(q)][j];
      Write_Record(lu, Fortran_Write("(i5,a,4f12.6,7f12.5)", static_cast<int32_t>(j + 1),
                                     "  " + Pad_Text(a.Label, 20) + Pad_Text(a.Scat_Symbol, 4), a.Pos[0], a.Pos[1], a.Pos[2],
                                     a.Biso, a.Occ, a.Aniso[0], a.Aniso[1], a.Aniso[2], a.Aniso[3], a.Aniso[4], a.Aniso[5]));
      // Codes and flags are printed under the values of the line above, as x, y, z, Biso,
      // occupancy and the six anisotropic terms. The flags are stored with occupancy and Biso
      // first, hence the order 2, 3, 4, 1, 0 in the next record.
      Write_Record(lu, Fortran_Write("(t31,11i12)", a.Pos_Code[0], a.Pos_Code[1], a.Pos_Code[2], a.Biso_Code, a.Occ_Code,
                                     a.Aniso_Code[0], a.Aniso_Code[1], a.Aniso_Code[2], a.Aniso_Code[3], a.Aniso_Code[4],
                                     a.Aniso_Code[5]));
      Write_Record(lu, Fortran_Write("(t31,11l12)", f[2], f[3], f[4], f[1], f[0], f[5], f[6], f[7], f[8], f[9], f[10]));
    }
  }
}

// ---------------------------------------------------------------------------
// The refinement set-up
// ---------------------------------------------------------------------------
void Init_NonAtomic_Parameters(Sorbanel_Model_Type& model, int32_t count) {
  model.Angle_Cos.assign(static_cast<std::size_t>(model.N_Phases), {});
  model.Angle_Sin.assign(static_cast<std::size_t>(model.N_Phases), {});
  for (int32_t q = 1; q <= model.N_Phases; ++q) Set_Angle_Tables(model, q);
  NonAtomic_Parameter_List_Type& list = model.NonAtomic_List;
  list.N_Params = std::max(count, 0);
  list.Params.assign(static_cast<std::size_t>(list.N_Params), NonAtomic_Parameter_Type{});
  auto put = [&](int32_t e, float value, std::string_view prefix, int32_t number) {
    // Entries outside the list are passed over silently, so a count smaller than the model needs
    // gives a shorter list and no error.
    if (e < 1 || e > list.N_Params) return;
    NonAtomic_Parameter_Type& p = list.Params[Slot(e)];
    p.Value = value;
    p.Name = Pad_Text(std::string(prefix) + Fortran_Write("(i2.2)", number), NonAtomic_Name_Length);
  };
  for (int32_t p = 1; p <= model.N_Patterns; ++p) {
    const PDF_Pattern_Type& pat = model.Patterns[Slot(p)];
    put(Pattern_Entry_Of(p, Entry_Scalef), pat.Scalef, "Scalef_", p);
    put(Pattern_Entry_Of(p, Entry_Qdamp), pat.Qdamp, "Qdamp_", p);
    put(Pattern_Entry_Of(p, Entry_Qbroad), pat.Qbroad, "Qbroad_", p);
  }
  float others = 0.0f;
  // Names and values are matched by position and must both follow the order of the phase entry
  // numbers, from the fraction to the sharpening factor. A new phase parameter needs a place in
  // both arrays and in Phase_Entries.
  static constexpr std::array<std::string_view, 11> names = {"xfract_", "delta1_", "delta2_", "Cell-a_",
                                                              "Cell-b_", "Cell-c_", "Cell-alpha_", "Cell-beta_",
                                                              "Cell-gamma_", "Size_", "Sharpf_"};
  for (int32_t q = 1; q <= model.N_Phases; ++q) {
    const PDF_Phase_Type& ph = model.Phases[Slot(q)];
    // The list holds unit-cell lengths although the model holds the super-cell; Cell_From_Entries
    // multiplies by the factors again on the way back.
    const Cell_Type unit = Unit_Cell_Of(model, q);
    // At the last phase the sum holds the fractions of the phases before it, so the entry shows
    // the value the fit will use, whatever the model had stored for that phase.
    const float fraction = q == model.N_Phases ? 1.0f - others : ph.Xfract;
    others += ph.Xfract;
    const std::array<float, 11> values = {fraction,         ph.Delta1,        ph.Delta2,        unit.Cell_Len[0],
                                          unit.Cell_Len[1], unit.Cell_Len[2], unit.Cell_Ang[0], unit.Cell_Ang[1],
                                          unit.Cell_Ang[2], ph.Size,          ph.Sharpf};
    for (int32_t k = 1; k <= Phase_Entries; ++k)
      put(Phase_Entry_Of(model, q, k), values[Slot(k)], names[Slot(k)], q);
  }
}

// The steps build on each other: the vector is allocated, the parameter list filled, the
// instruction lines collected, the restraint lists sized, and only then are the codes read. The
// result tells whether a fit is wanted; the listings and free flags are made in either case.
bool Init_PDF_Refinement(Sorbanel_Model_Type& model, std::optional<int32_t> unit, std::vector<std::string>* vary_lines) {
  model.Lsq_Control = LSQ_Control_Type{};
  model.Lsq_Control.corrmax = 50;
  model.Lsq_Control.tol = 1.0e-5f;
  model.Gvary_Lines.clear();
  model.Vary_Lines.clear();
  const int32_t n_nonatomic = Pattern_Entries * model.N_Patterns + Phase_Entries * model.N_Phases;
  int32_t n_atoms = 0;
  for (const Atom_Site_List_Type& a : model.Phase_Atoms) n_atoms += a.Atom_Count;
  // Room is made for the case that everything is refined: all pattern and phase entries and 11
  // parameters for each atom, namely occupancy, Biso, three coordinates and six anisotropic terms.
  // Two atoms add 22 places.
  Allocate_Refinable_Vector(n_nonatomic + 11 * n_atoms);
  Refinable_Count = 0;
  Init_NonAtomic_Parameters(model, n_nonatomic);

  bool conditions = false;
  int32_t column = 0;
  const File_Lines_Type& lines = model.Job_Lines;
  for (int32_t i = 1; i <= lines.Line_Count; ++i) {
    const std::string& raw = lines.Text_Lines[Slot(i)];
    const std::string w = Adjust_Left(Lower_Case(raw.substr(0, std::min<std::size_t>(132, raw.size()))));
    if (w.compare(0, 14, "lsq_conditions") == 0) {
      column = Read_Conditions(model, i);
      conditions = true;
    }
    if (w.compare(0, 5, "gvary") == 0) {
      if (static_cast<int32_t>(model.Gvary_Lines.size()) == Max_Instruction_Lines)
        STOP_PROGRAM("ERROR! Too many (>50) GVARY lines! ");
      model.Gvary_Lines.push_back(Trim_Text(w));
    } else if (w.compare(0, 4, "vary") == 0) {
      // The VARY lines are kept for the refined job file: 50 at most, as the GVARY lines.
      if (static_cast<int32_t>(model.Vary_Lines.size()) == Max_Instruction_Lines)
        STOP_PROGRAM("ERROR! Too many (>50) VARY lines! ");
      model.Vary_Lines.push_back(Trim_Text(w));
    }
  }

  bool restraints = false;
  for (int32_t q = 1; q <= model.N_Phases; ++q) restraints = restraints || model.Use_Restraints[Slot(q)];
  if (restraints) {
    std::vector<int32_t> torsions(static_cast<std::size_t>(Phase_Slots), 0);
    model.N_Distance_Restraints.assign(static_cast<std::size_t>(Phase_Slots), 0);
    model.N_Angle_Restraints.assign(static_cast<std::size_t>(Phase_Slots), 0);
    Allocate_Restraint_Lists(model.Restraint_Lines, model.N_Distance_Restraints, model.N_Angle_Restraints, torsions);
  } else {
    // The restraint lists and their counters are shared, not part of the model, so entries from an
    // earlier set-up would remain if they were not emptied here.
    Distance_Restraints.clear();
    Angle_Restraints.clear();
    Torsion_Restraints.clear();
    N_Distance_Restraints = N_Angle_Restraints = N_Torsion_Restraints = 0;
  }

  auto symmetry_text = [&](int32_t q) {
    const Space_Group_Type& g = model.Phase_SpG[Slot(q)];
    return Trim_Text(g.Crystal_System) + " " + Trim_Text(g.Setting_Choice);
  };
  // An error in the codes is only shown on the screen; the set-up goes on with the instructions
  // that follow.
  auto report = [] {
    if (Refinement_Codes_Error()) Screen(" => " + Trim_Text(Refinement_Codes_Error_Text()));
  };
  auto restraint_codes = [&](int32_t q) {
    const std::size_t s = Slot(q);
    if (!model.Use_Restraints[s]) return;
    const File_Lines_Type& rl = model.Restraint_Lines[s];
    // The totals before reading are kept, and the growth afterwards is the phase's share: 3 before
    // and 5 after gives it 2 distances. Phases have to be read in ascending order, because
    // Restraint_Rows walks the shared lists in that order.
    const int32_t distances = N_Distance_Restraints, angles = N_Angle_Restraints;
    Read_Refinement_Codes_Atoms(rl, 1, rl.Line_Count, model.Phase_Atoms[s], model.Phase_SpG[s]);
    report();
    // The phase owns the restraints read, not the lines counted: a line that could not be
    // read takes no row.
    model.N_Distance_Restraints[s] = N_Distance_Restraints - distances;
    model.N_Angle_Restraints[s] = N_Angle_Restraints - angles;
  };
  // With one pattern and one phase the whole job file can be searched for codes. Otherwise an
  // instruction belongs to the pattern or phase in whose block of lines it stands, and only that
  // block is read for it.
  if (model.N_Patterns == 1 && model.N_Phases == 1) {
    Clear_Refinement_Codes(model.Phase_Atoms[0]);
    const std::string sym = symmetry_text(1);
    Read_Refinement_Codes_NonAtomic(lines, 1, lines.Line_Count, model.NonAtomic_List, sym);
    report();
    Read_Refinement_Codes_Atoms(lines, 1, lines.Line_Count, model.Phase_Atoms[0], model.Phase_SpG[0]);
    report();
    restraint_codes(1);
  } else {
    const std::string sym1 = symmetry_text(1);
    for (int32_t p = 1; p <= model.N_Patterns; ++p) {
      const std::array<int32_t, 2> b = Table_Entry(model.Pattern_Blocks, p, "Pattern_Blocks");
      Read_Refinement_Codes_NonAtomic(lines, b[0], b[1], model.NonAtomic_List, sym1, p);
      report();
    }
    for (int32_t q = 1; q <= model.N_Phases; ++q) {
      const std::size_t s = Slot(q);
      const std::array<int32_t, 2> b = Table_Entry(model.Phase_Blocks, q, "Phase_Blocks");
      // Old codes of the atoms are cleared before those of the block are read. The restraint file
      // comes last and may add codes, so clearing after it would lose them.
      Clear_Refinement_Codes(model.Phase_Atoms[s]);
      Read_Refinement_Codes_NonAtomic(lines, b[0], b[1], model.NonAtomic_List, symmetry_text(q), q);
      report();
      Read_Refinement_Codes_Atoms(lines, b[0], b[1], model.Phase_Atoms[s], model.Phase_SpG[s]);
      report();
      restraint_codes(q);
    }
  }
  model.Lsq_Control.nfree_par = Refinable_Count;
  // The bound of the evaluations kept as the job's conditions give it.
  model.Lsq_Control.ncyc = std::max(model.Lsq_Control.ncyc, 5 * (column + 1));
  // A conditions block or a GVARY line asks for a fit; VARY lines alone do not. The model checks
  // run only for a fit, so a plain calculation is not stopped by them.
  const bool refine = conditions || !model.Gvary_Lines.empty();
  if (refine) Check_Model_For_Fit(model);

  if (unit) {
    const int32_t u = *unit;
    const LSQ_Control_Type& c = model.Lsq_Control;
    Write_Record(u, "");
    Write_Record(u, " => CONDITIONS of refinement:");
    Write_Record(u, Fortran_Write("(a,i4)", "      Number of free parameters:", c.nfree_par));
    Write_Record(u, Fortran_Write("(a,i4,a)", "      Output correlations higher than ", c.corrmax, "%"));
    Write_Record(u, Fortran_Write("(a,g12.5)", "      Tolerance for convergence: ", c.tol));
    Write_Record(u, Fortran_Write("(a,i6)", "      Number of cycles/function evaluations: ", c.ncyc));
    if (c.constr)
      Write_Record(u, Fortran_Write("(a,f6.1,a)", "      Box constraints applied for a percentage +/-", c.percent,
                                    " of the initial values"));
    else
      Write_Record(u, "      NO Box constraints applied ");
    Write_Record(u, "");
    Write_Record(u, Fortran_Write("(a,i3)", " => GVARY instructions read (Non-atomic parameters): ",
                                  static_cast<int32_t>(model.Gvary_Lines.size())));
    for (const std::string& l : model.Gvary_Lines) Write_Record(u, "       " + l);
    if (!model.Gvary_Lines.empty()) Write_Refinable_Params_NonAtomic(model.NonAtomic_List, u);
    Write_Record(u, "");
    Write_Record(u, Fortran_Write("(a,i3)", " => VARY instructions read (Atomic parameters): ",
                                  static_cast<int32_t>(model.Vary_Lines.size())));
    for (const std::string& l : model.Vary_Lines) Write_Record(u, "       " + l);
    if (!model.Vary_Lines.empty())
      for (int32_t q = 1; q <= model.N_Phases; ++q)
        Write_Refinable_Params_Atoms(model.Phase_Atoms[Slot(q)], model.Phase_SpG[Slot(q)], u);
  }
  if (vary_lines) *vary_lines = model.Vary_Lines;
  List_All_Parameters(model, unit);
  return refine;
}

// The part of the shared list that belongs to the phase starts after the restraints of the earlier
// phases that use them. With counts 2, 3, 1 and phase 2, the entries at positions 2 to 4 (from 0)
// are erased, the total falls from 6 to 3 and the phase's count becomes 0.
void Remove_Phase_Restraints(Sorbanel_Model_Type& model, int32_t phase, bool distances) {
  std::vector<int32_t>& counts = distances ? model.N_Distance_Restraints : model.N_Angle_Restraints;
  int32_t before = 0;
  for (int32_t q = 1; q < phase; ++q) before += model.Use_Restraints[Slot(q)] ? counts[Slot(q)] : 0;
  const int32_t n = counts[Slot(phase)];
  // The entries go with the count, so that the phases after it keep their own rows.
  auto erase = [&](auto& list, int32_t& total) {
    // Both ends are held to the length of the list, so that counts larger than the list cannot
    // carry the erase past its end.
    const auto from = static_cast<std::ptrdiff_t>(std::min<std::size_t>(static_cast<std::size_t>(before), list.size()));
    const auto to = static_cast<std::ptrdiff_t>(std::min<std::size_t>(static_cast<std::size_t>(before + n), list.size()));
    list.erase(list.begin() + from, list.begin() + to);
    total = std::max(total - n, 0);
  };
  if (distances)
    erase(Distance_Restraints, N_Distance_Restraints);
  else
    erase(Angle_Restraints, N_Angle_Restraints);
  counts[Slot(phase)] = 0;
}

// ---------------------------------------------------------------------------
// The model function
// ---------------------------------------------------------------------------
int32_t PDF_Observations(const Sorbanel_Model_Type& model) {
  int32_t m = 0;
  for (const PDF_Pattern_Type& p : model.Patterns) m += p.Npts;
  for (int32_t q = 1; q <= model.N_Phases; ++q)
    if (model.Use_Restraints[Slot(q)]) m += model.N_Distance_Restraints[Slot(q)] + model.N_Angle_Restraints[Slot(q)];
  return m;
}

// Flag 1 asks for the residuals at x, flag 2 for the Jacobian; other values do nothing. Flag 2
// does not look at x: the derivatives belong to the parameters the model holds, which are those of
// the last accepted step.
void PDF_Cost_Function(Sorbanel_Model_Type& model, int32_t m, int32_t n, std::span<const float> x, std::span<float> fvec,
                       Real_Matrix_Type& fjac, int32_t& flag) {
  (void)m;
  bool active = false, restraints = false;
  for (const PDF_Pattern_Type& p : model.Patterns) active = active || p.Npts > 0;
  for (int32_t q = 1; q <= model.N_Phases; ++q) restraints = restraints || model.Use_Restraints[Slot(q)];
  if (flag == 1) {
    // The current values are copied before the trial overwrites them, since a rejected step has to
    // be undone from this copy.
    const std::vector<float> saved(Refinable_Values.begin(), Refinable_Values.begin() + n);
    for (int32_t j = 0; j < n; ++j) {
      // The shift needs the old value, so it is formed before the new one is stored: from 2.0 to
      // 2.1 it is 0.1.
      Refinable_Shifts[static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(j)] - Refinable_Values[static_cast<std::size_t>(j)];
      Refinable_Values[static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(j)];
    }
    Set_PDF_Model_From_Vector(model);
    if (active) Calc_Model_Gr(model);
    int32_t k = 0;
    float sum = 0.0f, r_all = 0.0f;
    for (const PDF_Pattern_Type& p : model.Patterns) {
      float a = 0.0f;
      for (int32_t i = 0; i < p.Npts; ++i) {
        const auto is = static_cast<std::size_t>(i);
        const float f = p.Weight * (p.Gobs[is] - p.Gcalc[is]) / p.Sigma[is];
        Table_Entry(fvec, ++k, "residuals") = f;
        sum += f * f;
        a += std::fabs(p.Gobs[is] - p.Gcalc[is]);
      }
      // Each pattern adds its weighted R in percent: absolute differences adding up to 5 against a
      // sum of 50 give 10 at weight 1. Patterns without points or without signal are left out,
      // which avoids a division by zero.
      if (p.Npts > 0 && p.Sum_Abs_Gobs > 0.0f) r_all += p.Weight * 100.0f * a / p.Sum_Abs_Gobs;
    }
    float s_dist = 0.0f, s_ang = 0.0f;
    if (restraints) Restraint_Rows(model, k + 1, fvec, nullptr, s_dist, s_ang);
    sum += s_dist + s_ang;
    // The divisor is observations minus free parameters, with restraints counted as observations:
    // 503 rows and 3 parameters give 500.
    const float chi2 = sum / static_cast<float>(PDF_Observations(model) - n);
    // Only a step that lowers chi2 is kept, so Best_Chi2 must start above the value of the first
    // evaluation. A chi2 that is not a number fails the comparison and is rejected as well.
    if (chi2 < model.Best_Chi2) {
      ++model.Lsq_Control.func_calls;
      Progress_Line(model, r_all, chi2, s_dist, s_ang);
      model.Best_Chi2 = chi2;
    } else {
      // Values, shifts and model return together to the state before the trial, with the mode "v"
      // in place of the default "s". fvec still holds the residuals of the rejected trial.
      std::copy(saved.begin(), saved.end(), Refinable_Values.begin());
      std::fill(Refinable_Shifts.begin(), Refinable_Shifts.end(), 0.0f);
      Set_PDF_Model_From_Vector(model, "v");
    }
  } else if (flag == 2) {
    // Clearing first makes every element that is not written below a zero derivative, for instance
    // in the columns of parameters that do not act on a restraint row.
    std::fill(fjac.Elements.begin(), fjac.Elements.end(), 0.0f);
    if (active) Calc_Model_Gr(model, &fjac);
    int32_t k = 0;
    for (const PDF_Pattern_Type& p : model.Patterns)
      for (int32_t i = 0; i < p.Npts; ++i) {
        const float w = p.Weight / p.Sigma[static_cast<std::size_t>(i)];
        // Calc_Model_Gr leaves derivatives of the calculated curve. The residual is weight times
        // (Gobs - Gcalc) / sigma, hence the minus sign and the scale: a derivative of 3 with
        // weight 1 and sigma 0.5 becomes -6.
        for (int32_t j = 0; j < n && j < fjac.Columns; ++j) fjac(k, j) = -w * fjac(k, j);
        ++k;
      }
    float s_dist = 0.0f, s_ang = 0.0f;
    // k counts rows from 0 here while Restraint_Rows counts from 1, so k + 1 is the first row
    // after the pattern points, the same place as in the residual branch.
    if (restraints) Restraint_Rows(model, k + 1, {}, &fjac, s_dist, s_ang);
    ++model.Lsq_Control.jac_calls;
  }
}

}  // namespace sorbanel
