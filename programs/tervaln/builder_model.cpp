// builder_model.cpp
// The builder's settings of the refinement model and the phases from structure files.
#include "programs/tervaln/builder_model.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "library/atoms/atom_records.hpp"
#include "library/formats/structure_files.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/resolution_file.hpp"

namespace tv {

namespace {

using ks::Run_Type;
namespace Phase_Slot = ks::Phase_Slot;
namespace Atom_Slot = ks::Atom_Slot;

/// Below this isotropic factor an atom gets Biso 1.
constexpr float Smallest_Biso = 0.005f;
/// Most reflections of one phase counted for the range check (the list holds them all):
/// beyond it the count only says "more than".
constexpr std::int64_t Max_Counted_Reflections = 1000000;
constexpr float Pi = std::numbers::pi_v<float>;

// The index k counts patterns from 1, here and throughout the model. The result is a reference
// into the run's model, so a write through it changes the model itself.
ks::Pattern_Items_Type& Pat(Run_Type& run, std::int32_t k) { return run.Model.Pattern_Data_Set(k).Items; }
float& Profile(Run_Type& run, std::int32_t phase, std::int32_t slot, std::int32_t k) {
  return run.Model.PHASE_PARAMS(phase, slot, k).Value;
}
float& First_Background(ks::Model_Type& model, std::int32_t k) {
  return model.GLOBAL_PARAMS(ks::Global_Slot::Background_First, k).Value;
}

/// The settings shared by both kinds of run, for every builder pattern slot.
void Set_Common_Flags(Run_Type& run) {
  // The callers set their own fields (job, peak shape, range, background) and this function writes
  // none of them, so it can run before those settings, as in Set_Single_Pattern, or after them, as
  // in Set_Input_Patterns.
  ks::Run_Items_Type& r = run.Model.RUN_ITEMS;
  r.Pcr = 1;
  r.Dum = ks::Convergence_Rule::None;
  r.NLI = r.Sym = r.Sho = 0;
  r.Rpa = ks::Run_Output::None;
  r.Opt = false;
  r.Aut = true;
  for (std::int32_t k = 1; k <= Max_Builder_Patterns; ++k) {
    ks::Pattern_Items_Type& p = Pat(run, k);
    p.Nsc = 0;
    p.Nor = ks::Orientation_Model::March_Dollase;
    p.Iwg = ks::Weight_Scheme::Variance;
    p.Ls1 = p.Ls3 = 0;
    p.Ls2 = ks::Cycle_Output::None;
    p.Ana = ks::Refinement_Analysis::None;
    p.Hkl = ks::Reflection_File::None;
    p.Fou = ks::Fourier_Output::None;
    p.Prf = ks::Profile_File::Standard;
  }
}

/// Wavelengths of a calculated pattern that has no data file.
void Make_Calculation(ks::Pattern_Items_Type& p) {
  // Turns a measured job into the calculation job of the same radiation. A job that is none of the
  // three measured kinds keeps both its kind and its wavelengths.
  if (p.Job == ks::Data_Job::X_Rays) {
    p.Job = ks::Data_Job::X_Ray_Calculation;
    p.Lambda1 = 1.540598f;
    p.Lambda2 = 1.544426f;
    p.Lambda_Weight = {1.0f, 0.5f};
  } else if (p.Job == ks::Data_Job::Neutrons) {
    p.Job = ks::Data_Job::Neutron_Calculation;
    // Two equal wavelengths make a single line: Warn_Range_Beyond_Limits finds no doublet here and
    // counts each reflection once, where the X-ray pair above counts twice.
    p.Lambda1 = p.Lambda2 = 1.5942f;
    p.Lambda_Weight = {1.0f, 0.0f};
  } else if (p.Job == ks::Data_Job::Neutrons_Tof) {
    // Time of flight gets no wavelength; the reflection count of Warn_Range_Beyond_Limits passes
    // over patterns whose unit is not 2theta.
    p.Job = ks::Data_Job::Neutron_Tof_Calculation;
  }
}

/// The atom type of a chemical symbol: its element by the suite's species rule.
std::string Atom_Type(const std::string& symbol) { return orvl::Species_Element(symbol).substr(0, 4); }

/// The betas of an anisotropic atom. The atom record names the kind of its coefficients
/// (the CIF reader already gives betas, others U_ij or B_ij), so each kind is converted as
/// it is: betas or U_ij taken for B_ij would give wrong betas.
orvl::Tensor_Six Betas_Of(const orvl::Atom_Site_Type& a, const orvl::Cell_Type& cell) {
  // The kind is compared exactly, in lower case. Any other text, a blank one included, is taken as
  // B_ij.
  const std::string kind = orvl::Trim_Text(a.Aniso_Kind);
  if (kind == "u_ij") return orvl::U_To_Beta(a.Aniso, cell);
  if (kind == "beta") return a.Aniso;
  return orvl::B_To_Beta(a.Aniso, cell);
}

}  // namespace

void Set_Title(ks::Model_Type& model, const std::string& title_source) {
  // The fixed words take 34 of the 150 characters, so a file name longer than 116 characters loses
  // its end in the title. Only the title is cut; the file is opened under its full name.
  model.RUN_ITEMS.Title = ("COMM  Phases extracted from file: " + orvl::Trim_Text(title_source)).substr(0, 150);
}

// Prepares the run for the modes without a builder input file. It must run before EXTRACT_PHASE,
// which reads NPATTERNS and the atom counts set here. The job stays a measured one:
// Make_Calculation is not called, and the data file is named after the root.
void Set_Single_Pattern(Run_Type& run, const std::string& root, std::int32_t res, const std::string& irf_file) {
  run.Model.NPATTERNS = 1;
  run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = true;
  Set_Common_Flags(run);
  // The loop fills all seven builder slots although only pattern 1 is used; the range, the
  // background level and the file names further down go to pattern 1 alone.
  for (std::int32_t k = 1; k <= Max_Builder_Patterns; ++k) {
    ks::Pattern_Items_Type& p = Pat(run, k);
    p.Job = ks::Data_Job::X_Rays;
    p.Npr = ks::Peak_Shape::TCH_Pseudo_Voigt;
    ks::Set_Background_Code(p, -5);
    p.Nex = 2;
    p.Res = static_cast<ks::Resolution_Kind>(res);
    p.Ins = ks::Data_Format::Xy_Sigma;
    for (std::int32_t ph = 1; ph <= ks::NPHT; ++ph) run.Model.Phase_Pattern_Data(ph, k).Items.Irf = ks::Reflection_List::Generated;
  }
  for (std::int32_t ph = 1; ph <= ks::NPHT; ++ph) {
    run.Model.Phase_Data_Set(ph).Items.Jbt = ks::Phase_Kind::Crystal;
    // EXTRACT_PHASE adds up the counts of the earlier phases to find where its atoms go, so the
    // counts start from zero.
    run.Model.NATM(ph) = 0;
    ks::Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(ph, 1).Items;
    pp.Npr = ks::Peak_Shape::TCH_Pseudo_Voigt;
    pp.Contribution = 1;
  }
  ks::Pattern_Items_Type& p = Pat(run, 1);
  p.Thmin = 11.0f;
  p.Step = 0.02f;
  p.Thmax = 120.0f;
  p.Wdt = 15.0f;
  p.AsyLim = 180.0f;
  p.Cthm = 0.0f;
  p.muR = {0.0f, 0.0f};
  p.Rpolarz = 0.0f;
  First_Background(run.Model, 1) = 100.0f;
  ks::Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  // The builder also uses this root as the job code, so a root of "abc" gives the control file
  // abc.pcr and the data file abc.dat.
  d.Data_File = root;
  d.Data_File_Ext = ".dat";
  d.Resolution_File = irf_file;
}

// Copies the requests of the input file into the model, request k to pattern k. As in
// Set_Single_Pattern, NPATTERNS must be set here before any phase is extracted. The integrated
// flag is only ever switched on, so the run is expected to arrive freshly initialised.
void Set_Input_Patterns(Run_Type& run, const Builder_Input_Type& input) {
  // Names are cleared in all seven slots, so the slots beyond the request count do not keep an old
  // file name.
  for (std::int32_t k = 1; k <= Max_Builder_Patterns; ++k) {
    run.Model.Pattern_Data_Set(k).Data_File.clear();
    run.Model.Pattern_Data_Set(k).Data_File_Ext.clear();
  }
  const auto count = static_cast<std::int32_t>(input.Patterns.size());
  run.Model.NPATTERNS = count;
  for (std::int32_t k = 1; k <= count; ++k) {
    const Pattern_Request_Type& q = input.Patterns[static_cast<std::size_t>(k - 1)];
    ks::Pattern_Data_Type& d = run.Model.Pattern_Data_Set(k);
    ks::Pattern_Items_Type& p = d.Items;
    d.Resolution_File = q.Irf_File;
    d.Data_File = q.Data_File;
    d.Data_File_Ext = q.Data_File_Ext;
    p.Res = static_cast<ks::Resolution_Kind>(q.Res);
    p.Job = static_cast<ks::Data_Job>(q.Job);
    p.Ins = static_cast<ks::Data_Format>(q.Ins);
    if (q.Int) {
      // The flag belongs to the pattern and is read again further on: by the background choice
      // below, by the layout choice at the end and by Set_Profiles_And_Resolution.
      run.Model.INTEGRATED_DATA(k) = true;
      for (std::int32_t ph = 1; ph <= ks::NPHT; ++ph) run.Model.Phase_Pattern_Data(ph, k).Items.Irf = ks::Reflection_List::Integrated;
      ks::Set_Background_Code(p, 0);
      First_Background(run.Model, k) = 0.0f;
      p.Nex = 0;
    } else {
      p.Nex = 2;
    }
    const bool integrated = run.Model.INTEGRATED_DATA(k);
    // Shape and unit are chosen from the job as the input file gave it, before Make_Calculation
    // may replace that job. The shape is then repeated for each phase slot, since phases carry
    // their own copy.
    p.Npr = !ks::Is_Negative_Job(p.Job) ? ks::Peak_Shape::TCH_Pseudo_Voigt : ks::Peak_Shape::Back_To_Back;
    for (std::int32_t ph = 1; ph <= ks::NPHT; ++ph) {
      run.Model.Phase_Pattern_Data(ph, k).Items.Npr = p.Npr;
      run.Model.Phase_Pattern_Data(ph, k).Items.Contribution = 1;
    }
    if (ks::Is_Negative_Job(p.Job)) p.Uni = ks::X_Unit::Time_Of_Flight;
    if (!integrated) {
      // Integrated data had its background set to zero above; the test keeps these defaults from
      // overwriting that.
      ks::Set_Background_Code(p, -5);
      First_Background(run.Model, k) = 100.0f;
    }
    p.Wdt = 15.0f;
    p.AsyLim = 180.0f;
    p.Cthm = 0.0f;
    p.muR = {0.0f, 0.0f};
    p.Rpolarz = 0.0f;
    // Start range for every requested pattern: 1 to 120 in steps of 0.02 is 5951 points, the
    // number that Warn_Range_Beyond_Limits compares with MaxPOINT when the pattern is a
    // calculation.
    p.Thmin = 1.0f;
    p.Step = 0.02f;
    p.Thmax = 120.0f;
    p.W_PAT = 1.0f;
    p.PATTERN_REFINED = 1;
    // Comes last because it changes the job that the lines above test. A blank data name is what
    // marks a calculation; the input reader has already refused a mix of measured and calculated
    // patterns.
    if (orvl::Trim_Text(d.Data_File).empty()) Make_Calculation(p);
  }
  // The job line of the one-pattern layout has no column for integrated intensities: a
  // pattern of them is written in the multi-pattern layout, which the reader takes back.
  run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = count == 1 && !run.Model.INTEGRATED_DATA(1);
  Set_Common_Flags(run);
}

// For callers that have no use for the cell and the group: they are read all the same and dropped
// on return.
void EXTRACT_PHASE(Run_Type& run, std::int32_t n, const std::string& file, Builder_Error_Type& error,
                   std::ostream& out) {
  Phase_Cell_Group_Type kept;
  EXTRACT_PHASE(run, n, file, error, out, kept);
}

// Reads one structure file into phase n. Phases must be extracted in ascending order, because the
// atoms of phase n are stored straight after those of phases 1 to n-1. The model and `kept` are
// written only once every check has passed, so a refused file leaves both as they were; `error` is
// reset on entry.
void EXTRACT_PHASE(Run_Type& run, std::int32_t n, const std::string& file, Builder_Error_Type& error,
                   std::ostream& out, Phase_Cell_Group_Type& kept) {
  error = Builder_Error_Type{};
  const std::string base = std::filesystem::path(file).filename().string();
  const auto dot = base.rfind('.');
  // The extension alone tells the reader which format to expect, and the dot is sought in the base
  // name so that a dot in a folder name does not count.
  if (dot == std::string::npos) {
    error.Set("Impossible to detect the type of atoms data");
    return;
  }
  if (n < 1 || n > ks::NPHT) {
    error.Set("Phase #" + orvl::Fortran_Write("(i2)", n) + " exceeds the 16 phases of the model");
    return;
  }
  // At most three letters are kept, in lower case for the comparison below; the reader is then
  // given them in upper case. "a.CIF" is read as CIF, and "a.RES" goes through "res" and "shx" to
  // SHX.
  std::string mode = orvl::Lower_Case(base.substr(dot + 1)).substr(0, 3);
  // SHELX files are known to the reader under the mode "shx" only.
  if (mode == "res" || mode == "ins") mode = "shx";
  orvl::Cell_Type cell;
  orvl::Space_Group_Type group;
  orvl::Atom_Site_List_Type atoms;
  orvl::Readn_Set_Crystal_Structure(file, cell, group, atoms, orvl::Upper_Case(mode));
  // The reader returns nothing: its outcome is kept in the library's own state, so it is asked for
  // right after the call. An error ends the phase, a warning is only printed.
  if (orvl::Formats_Error()) {
    error.Set(orvl::Trim_Text(orvl::Formats_Error_Text()) + " for phase #" + orvl::Fortran_Write("(i2)", n) + " (" +
              base + ")");
    return;
  }
  if (orvl::Formats_Warning()) out << orvl::Trim_Text(orvl::Formats_Warning_Text()) << " (" << base << ")\n";
  // Done before anything is copied, so that the positions, betas, cell and symbol stored below all
  // belong to the same setting. The text that comes back is empty when there is nothing to report.
  const std::string moved = orvl::Move_To_Tabulated_Setting(cell, group, atoms);
  if (!moved.empty()) out << moved << " (" << base << ")\n";
  // Number of atoms already stored. With 3 and 5 atoms in phases 1 and 2, phase 3 gets offset 8
  // and its first atom becomes number 9 of the model.
  std::int32_t offset = 0;
  for (std::int32_t p = 1; p < n; ++p) offset += run.Model.NATM(p);
  const std::int32_t nat = std::max(atoms.Atom_Count, 0);
  // The limit covers the atoms of all phases together, so a small phase can be refused because of
  // the ones before it. The number in the message is the total including this phase.
  if (offset + nat > Max_Builder_Atoms) {
    error.Set("The atoms of phase #" + orvl::Fortran_Write("(i2)", n) + " exceed the " +
              std::to_string(Max_Builder_Atoms) + " atoms of the model (" + std::to_string(offset + nat) + ")");
    return;
  }
  ks::Phase_Data_Type& ph = run.Model.Phase_Data_Set(n);
  ph.Name = file.substr(0, 164);
  run.Model.NATM(n) = nat;
  for (std::int32_t e = 1; e <= nat; ++e) {
    const orvl::Atom_Site_Type& a = atoms.Atoms[static_cast<std::size_t>(e - 1)];
    const std::int32_t g = offset + e;
    ks::Atom_Data_Type& at = run.Model.Atom_Data_Set(g);
    at.Label = a.Label.substr(0, 6);
    at.Typ = Atom_Type(a.Chem_Symbol);
    // Gives a writable reference to one parameter of atom g, the number within the whole model,
    // not within the phase.
    auto v = [&](std::int32_t s) -> float& { return run.Model.ATOM_PARAMS(g, s).Value; };
    v(Atom_Slot::X) = a.Pos[0];
    v(Atom_Slot::Y) = a.Pos[1];
    v(Atom_Slot::Z) = a.Pos[2];
    v(Atom_Slot::Occ) = a.Occ;
    if (orvl::Trim_Text(a.Thermal_Kind) == "aniso") {
      at.Items.N_t = 2;
      // The betas carry the thermal motion of this atom, so the isotropic factor is zero and the
      // replacement of small values by 1 in the other branch must not touch it.
      v(Atom_Slot::Biso) = 0.0f;
      const orvl::Tensor_Six beta = Betas_Of(a, cell);
      // Relies on the six beta slots following one another from Beta11 in the order of the
      // tensor's elements.
      for (std::size_t i = 0; i < 6; ++i) v(ks::Atom_Slot::Beta11 + static_cast<std::int32_t>(i)) = beta[i];
    } else {
      // Isotropic atom. The threshold below works out at 0.00499995: a Biso of 0.00499998 is kept,
      // while 0.004, zero or a negative value becomes 1.
      at.Items.N_t = 0;
      // The structure-file readers give Biso through Ueq with a short 8 pi^2, so a Biso of
      // 0.005 comes back a few parts in a million below it: it still counts as 0.005.
      v(Atom_Slot::Biso) = a.Biso < Smallest_Biso * (1.0f - 1.0e-5f) ? 1.0f : a.Biso;
    }
  }
  // The cell is held per phase and pattern, so it is repeated for each pattern in use. With
  // NPATTERNS not yet set, patterns added later would lack it.
  for (std::int32_t k = 1; k <= run.Model.NPATTERNS; ++k) {
    auto& c = run.Model.Phase_Pattern_Data(n, k).Pattern_Cell;
    c = {cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2], cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]};
  }
  // A positive row means the symbol is in the table and can stand for the group. Otherwise the
  // symmetry is handed over as a list of operators, so that it is not lost.
  if (orvl::HM_Setting_Row(group.HM_Symbol) > 0) {
    ph.Space_Group_Symbol = group.HM_Symbol.substr(0, 20);
  } else {
    ks::Set_Listed_Operators(ph, group);
    out << " => No tabulated symbol names the group of the operators: they are written out in the control file ("
        << base << ")\n";
  }
  // The range check generates reflections from this cell and group after all phases are read,
  // which spares reading the files again.
  kept = {cell, group};
}

// Only prints warnings; the run goes on to write the control file whatever it finds. It is called
// after Set_Profiles_And_Resolution, so it judges the patterns as the reading of the resolution
// files left them. The run is not const because the limits are read into it here.
void Warn_Range_Beyond_Limits(Run_Type& run, const std::vector<Phase_Cell_Group_Type>& phases, std::ostream& out) {
  ks::READ_DIM_FILE(run.Limits, run.Messages);
  const std::int32_t max_reflections = run.Limits.MaxREFLX;
  // Room for one more reflection than the limit: a list that fills it is beyond the limit.
  const std::size_t room = static_cast<std::size_t>(std::clamp<std::int64_t>(max_reflections, 0, Max_Counted_Reflections)) + 1;
  // One list serves all phases and patterns, since only the counts are used. A MaxREFLX of 5000
  // gives 5001 entries, and the size never exceeds 1000001.
  std::vector<orvl::Hkl_Refl_Short_Type> list(room);
  for (std::int32_t k = 1; k <= run.Model.NPATTERNS; ++k) {
    const ks::Pattern_Items_Type& p = Pat(run, k);
    const std::string pattern = " => Warning: pattern " + std::to_string(k) + ": ";
    // The step and range tests keep the division below from a zero or negative step and pass over
    // an empty range.
    if (ks::Is_Calculation(p.Job) && p.Step > 0.0f && p.Thmax > p.Thmin) {
      // The 1.5 is one for the first point and a half for rounding. From 1 to 120 by 0.02 it gives
      // 5951.5, cut to 5951 when printed: a MaxPOINT of 5951 passes and 5950 brings the warning.
      const double points = (static_cast<double>(p.Thmax) - p.Thmin) / p.Step + 1.5;
      if (points >= static_cast<double>(run.Limits.MaxPOINT) + 1.0) {
        out << pattern << "the range of the calculated pattern holds " << static_cast<std::int64_t>(points)
            << " points, more than MaxPOINT = " << run.Limits.MaxPOINT << '\n'
            << ks::Dim_Limit_Note(ks::Dim_Limit::MaxPOINT, run.Limits.MaxPOINT) << '\n';
      }
    }
    // The limits of s of the refinement program's generation for a 2theta pattern: the
    // shorter wavelength reaches further, and each reflection is stored once per line.
    if (p.Uni != ks::X_Unit::Two_Theta || !(p.Lambda1 > 0.0f)) continue;
    // A second wavelength counts only when it is neither practically zero nor equal to the first.
    // 1.540598 with 1.544426 is a doublet; 1.5942 twice is not.
    const bool doublet = std::abs(p.Lambda2) >= 0.001f && std::abs(p.Lambda2 - p.Lambda1) >= 1.0e-6f;
    const float lambda_short = doublet && p.Lambda2 > 0.0f ? std::min(p.Lambda1, p.Lambda2) : p.Lambda1;
    const float lambda_long = doublet ? std::max(p.Lambda1, p.Lambda2) : p.Lambda1;
    // The limits are sin(theta)/lambda; dividing by 360 instead of 180 turns 2theta into theta.
    // The longer wavelength gives the lower start, so the range covers both lines. For 1 to 120
    // degrees with the X-ray doublet the limits are about 0.0057 and 0.562.
    const float s_min = std::max(std::sin(Pi * std::max(p.Thmin, 0.0f) / 360.0f) / lambda_long, 0.0f);
    const float s_max = std::sin(Pi * std::min(p.Thmax, 179.0f) / 360.0f) / lambda_short;
    // The count starts again for each pattern and adds up its phases; the limit is compared with
    // one pattern at a time.
    std::int64_t total = 0;
    for (const Phase_Cell_Group_Type& ph : phases) {
      std::int32_t n = 0;
      orvl::Gen_Hkl_Arrays_Ext_B(ph.Cell, ph.Group, true, s_min, s_max, n, list);
      total += static_cast<std::int64_t>(n) * (doublet ? 2 : 1);
    }
    if (total <= max_reflections) continue;
    const bool at_least = total >= static_cast<std::int64_t>(room);
    out << pattern << "the range " << orvl::Fortran_Write("(f8.2)", p.Thmin) << " to "
        << orvl::Fortran_Write("(f8.2)", p.Thmax) << " degrees holds " << (at_least ? "more than " : "about ") << total
        << " reflections" << (doublet ? " (each line of the doublet counted)" : "") << ", more than MaxREFLX = "
        << max_reflections << '\n'
        << ks::Dim_Limit_Note(ks::Dim_Limit::MaxREFLX, max_reflections) << '\n';
  }
}

// Counts distinct atom types over all phases and only warns. "Fe" and "FE" are one species, and an
// element that occurs in several phases counts once.
void Warn_Species_Beyond_Limit(const Run_Type& run, std::ostream& out) {
  // The refinement program gives a species a slot per atom type, its case aside.
  std::set<std::string> species;
  std::int32_t atoms = 0;
  // Atoms are numbered without gaps across the phases, as EXTRACT_PHASE stores them, so the sum of
  // the counts is also the number of the last atom.
  for (std::int32_t p = 1; p <= run.Model.NPHASE; ++p) atoms += run.Model.NATM(p);
  for (std::int32_t a = 1; a <= atoms; ++a) species.insert(orvl::Lower_Case(orvl::Trim_Text(run.Model.Atom_Data_Set(a).Typ)));
  if (static_cast<std::int64_t>(species.size()) <= ks::N_SPE) return;
  out << " => Warning: the atoms of the phases hold " << species.size() << " chemical species, more than the "
      << ks::N_SPE << " that ks2k takes: its run will stop with \"Too many chemical species\"\n"
      << ks::Species_Limit_Note() << '\n';
}

// Gives each phase its start values in each pattern and reads the resolution files. NPHASE,
// NPATTERNS and the jobs must be set before. It returns false only when a resolution file cannot
// be read; the message is then already printed, so the caller just ends with status 1.
bool Set_Profiles_And_Resolution(Run_Type& run, std::ostream& out) {
  for (std::int32_t k = 1; k <= run.Model.NPATTERNS; ++k) {
    const ks::Pattern_Items_Type& p = Pat(run, k);
    for (std::int32_t ph = 1; ph <= run.Model.NPHASE; ++ph) {
      auto v = [&](std::int32_t s) -> float& { return Profile(run, ph, s, k); };
      // Make_Calculation may have changed the job, so the measured and the calculated kind are
      // tested together. For time of flight neither line applies and the scale keeps its earlier
      // value.
      if (p.Job == ks::Data_Job::X_Rays || p.Job == ks::Data_Job::X_Ray_Calculation) v(Phase_Slot::Scale) = 0.00001f;
      if (p.Job == ks::Data_Job::Neutrons || p.Job == ks::Data_Job::Neutron_Calculation) v(Phase_Slot::Scale) = 0.005f;
      // A resolution file takes precedence over the radiation: the defaults of the branches below
      // apply only to patterns without one.
      if (ks::Has_Resolution_File(p.Res)) {
        v(Phase_Slot::U) = v(Phase_Slot::V) = v(Phase_Slot::W) = v(Phase_Slot::X) = 0.0f;
      } else if (p.Job == ks::Data_Job::X_Rays || p.Job == ks::Data_Job::X_Ray_Calculation) {
        v(Phase_Slot::U) = 0.004133f, v(Phase_Slot::V) = -0.007618f, v(Phase_Slot::W) = 0.006255f,
        v(Phase_Slot::X) = 0.018961f;
      } else if (p.Job == ks::Data_Job::Neutrons || p.Job == ks::Data_Job::Neutron_Calculation) {
        v(Phase_Slot::U) = 0.014569f, v(Phase_Slot::V) = -0.03745f, v(Phase_Slot::W) = 0.047493f,
        v(Phase_Slot::X) = 0.008718f;
      } else if (p.Job == ks::Data_Job::Neutrons_Tof || p.Job == ks::Data_Job::Neutron_Tof_Calculation) {
        v(Phase_Slot::U) = 0.0f, v(Phase_Slot::V) = 33.027f, v(Phase_Slot::W) = 3.032f, v(Phase_Slot::X) = 0.0f;
      }
      v(Phase_Slot::Pref1) = 1.0f;
      // Must follow the choices by radiation above, as it replaces some of the values they have
      // just set.
      if (run.Model.INTEGRATED_DATA(k)) {
        v(Phase_Slot::Bov) = v(Phase_Slot::U) = v(Phase_Slot::V) = v(Phase_Slot::W) = 0.0f;
        for (std::int32_t s = Phase_Slot::Ext1; s < Phase_Slot::Ext1 + 7; ++s) v(s) = 0.0f;
      }
    }
    // Covers the unused phase slots too, and takes back the 1 given to Pref1 above. Ext_Model is
    // held by the phase and not by the pattern, so one integrated pattern resets it for the phase
    // in all patterns.
    if (run.Model.INTEGRATED_DATA(k))
      for (std::int32_t ph = 1; ph <= ks::NPHT; ++ph) {
        Profile(run, ph, Phase_Slot::Pref1, k) = 0.0f;
        run.Model.Phase_Data_Set(ph).Items.Ext_Model = 0;
      }
    if (ks::Has_Resolution_File(p.Res)) {
      // Called after the start values of pattern k are in place, so they cannot overwrite anything
      // the reader stores in the model. The first file that fails ends the loop, and later
      // patterns are left without their start values.
      ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, k);
      if (run.Read.PCR_Error) {
        out << " => Error found in reading IRF file: "
            << orvl::Trim_Text(run.Model.Pattern_Data_Set(k).Resolution_File) << '\n';
        out << "   " << orvl::Trim_Text(run.Read.PCR_Error_Text) << '\n';
        return false;
      }
    }
  }
  return true;
}

}  // namespace tv
