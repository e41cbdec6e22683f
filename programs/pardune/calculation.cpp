// calculation.cpp
// The state's start values and checks, and the Pattern Calculation command: the atoms to
// diffract (the given ones, or a supercell whose cells each hold every orbit position of
// the unit cell, displaced at random within a box), their reflections and structure
// factors, the pattern and its two files.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <new>

#include "library/math/general_maths.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pardune/pardune.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"

namespace pd {

namespace {

/// Two digits with a leading zero; two asterisks from 100 on.
std::string Two_Digits(int32_t i) { return orvl::Fortran_Write("(i2.2)", i); }

// Shows the message and marks the command as failed, but neither throws nor returns a value: the
// caller must leave its own work afterwards.
void Fail(Pardune_Type& p, const std::string& message) {
  kit::Error_Message(message);
  p.Status = Status_Failed;
}

/// Estimated reflections of a cell; refused (false) beyond what a calculation can take.
bool Reflection_Room(Pardune_Type& p, float volume, int32_t mult, int32_t& max_ref) {
  // The estimate is held in 64 bits so that a huge supercell can be compared with the limit before
  // anything is narrowed to 32 bits. A negative estimate is refused as well.
  const int64_t n = orvl::Estimate_Num_Refl(p.Sintl_Max, volume, std::nullopt, mult);
  if (n > Max_Calc_Reflections || n < 0) {
    Fail(p, "The calculation would generate about " + std::to_string(n) + " reflections, more than the " +
                std::to_string(Max_Calc_Reflections) + " it can take: reduce the supercell or the 2Theta range");
    return false;
  }
  // An estimate of zero becomes 1, so the generator is given room for at least one reflection.
  max_ref = static_cast<int32_t>(std::max<int64_t>(n, 1));
  return true;
}

// Prepares the calculation without a supercell: the atoms are copied as given and the reflections
// follow the crystal's own cell and space group. On false, Fail has already been called.
bool Given_Atoms(Pardune_Type& p, Calculation_Type& c) {
  int32_t status = 0;
  orvl::Allocate_Atom_List(p.Atoms.Atom_Count, c.Calc_Atoms, &status);
  if (status != 0) {
    Fail(p, "Error allocating the atom list");
    return false;
  }
  orvl::Copy_Atom_List(p.Atoms, c.Calc_Atoms);
  int32_t max_ref = 0;
  if (!Reflection_Room(p, p.Cell.Dir_Vol, 2 * p.SpG.Num_Ops, max_ref)) return false;
  orvl::Gen_Hkl_List(p.Cell, p.SpG, true, 0.0f, p.Sintl_Max, "s", max_ref, c.Reflections);
  return true;
}

// Prepares the supercell in P 1: every orbit position is written out as an atom of its own, since
// no symmetry is left to generate it. On false the reason has already been shown.
bool Supercell_Atoms(Pardune_Type& p, Calculation_Type& c) {
  // Random_Distortion is the full width of the box, so half of it, divided by each cell length, is
  // the largest fractional shift either way. A width of 0.2 on a length of 5 gives h = 0.1 and a
  // shift of up to 0.02.
  const float h = p.Random_Distortion * 0.5f;
  c.Bx = h / p.Cell.Cell_Len[0];
  c.By = h / p.Cell.Cell_Len[1];
  c.Bz = h / p.Cell.Cell_Len[2];
  const int64_t cells = static_cast<int64_t>(p.Supercell[0]) * p.Supercell[1] * p.Supercell[2];
  // An upper bound, as if every atom sat on a general position; special positions yield fewer. It
  // is tested before the orbits are built and any memory is taken.
  const int64_t per_cell = static_cast<int64_t>(p.Atoms.Atom_Count) * std::max(1, p.SpG.Multiplicity);
  if (cells < 1 || cells * per_cell > Max_Calc_Atoms) {
    Fail(p, "The supercell " + std::to_string(p.Supercell[0]) + " x " + std::to_string(p.Supercell[1]) + " x " +
                std::to_string(p.Supercell[2]) + " would hold up to " + std::to_string(cells * per_cell) +
                " atoms, more than the " + std::to_string(Max_Calc_Atoms) + " a calculation can take");
    return false;
  }
  orvl::Set_Cell_Metrics({p.Cell.Cell_Len[0] * static_cast<float>(p.Supercell[0]),
                          p.Cell.Cell_Len[1] * static_cast<float>(p.Supercell[1]),
                          p.Cell.Cell_Len[2] * static_cast<float>(p.Supercell[2])},
                         p.Cell.Cell_Ang, c.Super_Cell);
  Orbit_Atoms_Type orbit;
  // This tolerance is a library-wide setting that decides when two positions count as the same. It
  // must be put back on every way out: below after the reflections, or in Calculate_Pattern when
  // memory runs out.
  orvl::Set_Tolerance_sp(0.0011f);
  const int32_t gm = p.SpG.Multiplicity;
  for (int32_t a = 0; a < p.Atoms.Atom_Count; ++a) {
    const orvl::Atom_Site_Type& atom = p.Atoms.Atoms[static_cast<std::size_t>(a)];
    int32_t mult = 0;
    std::vector<orvl::Real_Vector_3> points;
    orvl::Site_Orbit(atom.Pos, p.SpG, mult, points);
    const int32_t m = orvl::Site_Multiplicity(atom.Pos, p.SpG);
    for (int32_t j = 0; j < m && j < static_cast<int32_t>(points.size()); ++j) {
      const orvl::Real_Vector_3& pos = points[static_cast<std::size_t>(j)];
      orbit.Position.push_back(pos);
      orbit.Biso.push_back(atom.Biso);
      orbit.Symbol.push_back(atom.Chem_Symbol);
      const int32_t site = std::max(1, orvl::Site_Multiplicity(pos, p.SpG));
      // Turns an occupancy that includes the site's share of the general multiplicity into that of
      // a single atom. With gm = 8, a site of multiplicity 4 and Occ 0.5, each of the four atoms
      // gets 8 * 0.5 / 4 = 1.
      orbit.Occ.push_back(static_cast<float>(gm) * atom.Occ / static_cast<float>(site));
    }
  }
  orvl::Set_SpaceGroup("P 1", c.SpG_P1);
  // A given seed repeats the same displacements; without one the clock makes each run differ.
  std::mt19937 random(p.Seed ? *p.Seed
                             : static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  const bool built = Build_Supercell_Atoms(orbit, p.Supercell, c.Bx, c.By, c.Bz, random, c.Calc_Atoms);
  int32_t max_ref = 0;
  // Skipped when the atoms could not be built. Reflection_Room reports its own refusal, so only
  // the failed build still needs a message below.
  const bool room = built && Reflection_Room(p, c.Super_Cell.Dir_Vol, 1, max_ref);
  if (room) orvl::Gen_Hkl_List(c.Super_Cell, c.SpG_P1, true, 0.0f, p.Sintl_Max, "s", max_ref, c.Reflections);
  orvl::Reset_Tolerance_sp();
  if (!built) Fail(p, "Error allocating the atom list of the supercell");
  return built && room;
}

// Fills the modulus, both parts and the phase of each reflection in place, after the tables for
// the chosen radiation are built; only the X-ray tables need the wavelength.
bool Structure_Factors(Pardune_Type& p, Calculation_Type& c) {
  const bool neutrons = p.Conditions.Job == Job_Kind::Neutrons;
  if (neutrons)
    orvl::Build_Scattering_Tables(c.SF_Work, c.Calc_Atoms, "NUC");
  else
    orvl::Build_Scattering_Tables(c.SF_Work, c.Calc_Atoms, "XRA", p.Conditions.Lambda);
  if (orvl::Structure_Factors_Error()) {
    Fail(p, orvl::Trim_Text(orvl::Structure_Factors_Error_Text()));
    return false;
  }
  // The supercell lists all its atoms, so applying the crystal's group to them would count them
  // again.
  const orvl::Space_Group_Type& group = p.Supercell_On ? c.SpG_P1 : p.SpG;
  for (int32_t n = 0; n < c.Reflections.NRef; ++n) {
    orvl::Hkl_Refl_Type& r = c.Reflections.Ref[static_cast<std::size_t>(n)];
    float f2 = 0.0f;
    std::complex<float> f;
    orvl::Single_hkl_StrFactor(c.SF_Work, 'P', neutrons ? 'N' : 'X', r.H, r.S * r.S, c.Calc_Atoms, group, f2, {}, &f);
    // Rounding can leave a vanishing square slightly negative, and its root would be NaN.
    r.Fc = std::sqrt(std::max(0.0f, f2));
    r.A = f.real();
    r.B = f.imag();
    r.Phase = orvl::Atan2_Deg_sp(r.B, r.A);
  }
  if (orvl::Structure_Factors_Error()) {
    Fail(p, orvl::Trim_Text(orvl::Structure_Factors_Error_Text()));
    return false;
  }
  return true;
}

}  // namespace

// The limit reaches 10 degrees past the end of the range, so that peaks centred just outside can
// still add their tails. The half angle stops at 90 degrees: thmax = 175 would give 92.5, where
// the sine falls again. The wavelength must not be zero.
float Sintl_Of(float thmax, float lambda) {
  return orvl::Sin_Deg_sp(std::min(90.0f, (10.0f + thmax) * 0.5f)) / lambda;
}

// Sintl_Max is derived from the range and wavelength set here. Calculate_Pattern uses it without
// working it out again, so whoever changes either value must renew it through Sintl_Of.
void Set_Start_Conditions(Pardune_Type& p) {
  p.Conditions = Pattern_Conditions_Type{};
  p.Conditions.Title = "Default Powder Pattern";
  p.Background = 20.0f;
  p.Sintl_Max = Sintl_Of(p.Conditions.Thmax, p.Conditions.Lambda);
}

// Removes the extension only when the last dot belongs to the file name: "a/b.cfl" gives "a/b",
// while "run.1/data" stays whole.
std::string Base_Of(const std::string& name) {
  const std::string n = orvl::Trim_Text(name);
  const std::size_t slash = n.find_last_of("/\\");
  const std::size_t dot = n.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return n;
  return n.substr(0, dot);
}

std::string Listing_Name(const Pardune_Type& p) {
  return orvl::Trim_Text(orvl::Split_Path(p.Base_Name).name) + ".powder";
}

// An empty field falls back on the base name, "si" giving "si_parvox.xy". The test looks for ".xy"
// anywhere, so "si.xys" is kept and "si.dat" becomes "si.dat.xy".
std::string Pattern_File_Name(const std::string& field, const std::string& base_name) {
  std::string name = orvl::Trim_Text(orvl::Adjust_Left(field));
  if (name.empty()) name = orvl::Trim_Text(base_name) + "_parvox";
  if (name.find(".xy") == std::string::npos) name += ".xy";
  return name;
}

// Returns the first refusal, or an empty text when all is accepted. Finiteness is tested
// explicitly because every ordered comparison with NaN is false and would let it through. The step
// is checked before it is used as a divisor.
std::string Check_Conditions(const Pattern_Conditions_Type& c) {
  const auto finite = [](float v) { return std::isfinite(v); };
  if (!finite(c.Lambda) || c.Lambda <= 0.0f) return "The wavelength must be above 0";
  if (!finite(c.Step) || c.Step <= 0.0f) return "The step of the 2Theta range must be above 0";
  if (!finite(c.Thmin) || !finite(c.Thmax) || c.Thmax <= c.Thmin)
    return "T_max of the 2Theta range must be above T_min";
  if (c.Thmin < 0.0f || c.Thmax >= 180.0f) return "The 2Theta range must lie between 0 and 180 degrees";
  if ((c.Thmax - c.Thmin) / c.Step > 1.0e7f) return "The 2Theta range holds more than 10000000 steps";
  if (!finite(c.Ls) || c.Ls <= 0.0f) return "The Lorentzian size must be above 0";
  if (!finite(c.Gs) || c.Gs <= 0.0f) return "The Gaussian size must be above 0";
  if (!finite(c.U) || !finite(c.V) || !finite(c.W) || !finite(c.X)) return "The FWHM parameters must be numbers";
  return {};
}

// Needs a total that fits 32 bits, which Supercell_Atoms ensures by its limit. Both kinds of
// allocation failure, a status or an exception, end in false with an empty list.
bool Build_Supercell_Atoms(const Orbit_Atoms_Type& orbit, const std::array<int32_t, 3>& n, float bx, float by,
                           float bz, std::mt19937& random, orvl::Atom_Site_List_Type& atoms) {
  const int64_t total = static_cast<int64_t>(n[0]) * n[1] * n[2] * static_cast<int64_t>(orbit.Position.size());
  atoms = orvl::Atom_Site_List_Type{};
  int32_t status = 0;
  try {
    orvl::Allocate_Atom_List(static_cast<int32_t>(total), atoms, &status);
  } catch (const std::bad_alloc&) {
    status = -1;
  }
  if (status != 0) {
    atoms = orvl::Atom_Site_List_Type{};
    return false;
  }
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  std::size_t k = 0;
  for (int32_t i = 0; i < n[0]; ++i)
    for (int32_t j = 0; j < n[1]; ++j)
      for (int32_t l = 0; l < n[2]; ++l)
        for (std::size_t q = 0; q < orbit.Position.size(); ++q) {
          orvl::Atom_Site_Type& a = atoms.Atoms[k++];
          // Maps a draw from 0 to 1 onto -bx to +bx. Each atom takes three draws in the order x,
          // y, z, so changing this order or that of the loops gives other displacements for the
          // same seed.
          const float dx = (2.0f * uniform(random) - 1.0f) * bx;
          const float dy = (2.0f * uniform(random) - 1.0f) * by;
          const float dz = (2.0f * uniform(random) - 1.0f) * bz;
          const std::string symbol = orvl::Trim_Text(orbit.Symbol[q]);
          a.Label = symbol + "_" + Two_Digits(i) + Two_Digits(j) + Two_Digits(l);
          a.Chem_Symbol = symbol.substr(0, 2);
          a.Scat_Symbol = symbol.substr(0, 4);
          const orvl::Real_Vector_3& x = orbit.Position[q];
          // Rescales from the unit cell to the supercell: x = 0.25 in cell 1 of 2, undisplaced,
          // lands at 1.25 / 2 = 0.625. The result is not folded back into 0 to 1.
          a.Pos = {(static_cast<float>(i) + dx + x[0]) / static_cast<float>(n[0]),
                   (static_cast<float>(j) + dy + x[1]) / static_cast<float>(n[1]),
                   (static_cast<float>(l) + dz + x[2]) / static_cast<float>(n[2])};
          a.Occ = orbit.Occ[q];
          a.Biso = orbit.Biso[q];
        }
  atoms.Atom_Count = static_cast<int32_t>(k);
  return true;
}

// Runs the command from checks to files. Status starts as ready and any step that fails sets it to
// failed and stops the rest.
void Calculate_Pattern(Pardune_Type& p) {
  p.Status = Status_Ready;
  if (const std::string refused = Check_Conditions(p.Conditions); !refused.empty()) {
    Fail(p, refused);
    return;
  }
  // A pattern or listing named as the structure file of the calculation (its name typed in
  // the pattern's field, a link) would replace it: refused before the work.
  if (const std::string refused =
          orvl::Input_Output_Refusal({orvl::Trim_Text(p.Pattern_File), Listing_Name(p)}, {orvl::Trim_Text(p.Input_File)});
      !refused.empty()) {
    Fail(p, refused);
    return;
  }
  Calculation_Type& c = p.Calc;
  // Earlier results are dropped only now, so a refusal by the checks above leaves them in place.
  c = Calculation_Type{};
  try {
    if (!(p.Supercell_On ? Supercell_Atoms(p, c) : Given_Atoms(p, c))) return;
    if (!Structure_Factors(p, c)) return;
    // Intensities per unit cell of the crystal: a supercell of N cells has N^2 times the
    // squared structure factor of the cell in 1/N of the reflections' volume share, so its
    // reciprocal volume is divided by N once more; the undisplaced supercell then gives the
    // pattern of the cell.
    const float cells = static_cast<float>(p.Supercell[0]) * static_cast<float>(p.Supercell[1]) *
                        static_cast<float>(p.Supercell[2]);
    // For 2 x 2 x 2 cells, N = 8 and the supercell's reciprocal volume is 1/8 of the cell's, so
    // the scale is 1/64 of the plain one.
    p.Conditions.Scale = p.Supercell_On ? c.Super_Cell.Rec_Vol / cells : p.Cell.Rec_Vol;
    Synthesise_Pattern(p.Conditions, c.Reflections, c.Calc_Pattern);
  } catch (const std::bad_alloc&) {
    // The exception may have skipped the reset in Supercell_Atoms, and the half-built results are
    // released before the message is shown.
    orvl::Reset_Tolerance_sp();
    c = Calculation_Type{};
    Fail(p, "Not enough memory for the calculation: reduce the supercell or the 2Theta range");
    return;
  }
  if (orvl::Patterns_Error()) {
    Fail(p, orvl::Trim_Text(orvl::Patterns_Error_Text()));
    return;
  }
  // The pattern goes to the name the form shows, the listing to a name the program makes:
  // each is asked about before it replaces a file this window did not write.
  if (!kit::May_Write_File(p.Written, orvl::Trim_Text(p.Pattern_File), kit::Written_Name::Typed, "pattern file") ||
      !kit::May_Write_File(p.Written, Listing_Name(p), kit::Written_Name::Program, "listing") || !Write_Pattern_File(p) ||
      !Write_Listing(p))
    p.Status = Status_Failed;
}

}  // namespace pd
