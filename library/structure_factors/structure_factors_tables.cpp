// structure_factors_tables.cpp
// Scattering tables of an atom list for X-rays, electrons and neutrons, the species
// record with its additional factors, and their listings.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "library/structure_factors/structure_factors.hpp"
#include "library/structure_factors/structure_factors_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

/// The look-up of every atom's scattering-factor symbol in the X-ray form-factor table.
struct Species_Lookup_Type {
  std::vector<int32_t> Species;         // per atom: species number from 1, 0 when not found
  std::vector<Xray_Coeff_Type> Record;  // per species: its table record
  std::vector<int32_t> First_Atom;      // per species: position of its first atom
  int32_t First_Missing = -1;           // position of the first atom not found
};

/// The scattering symbol of an atom in the one form of the tables ("Si+4", "O-2", "Fe")
/// when it names an element or an ion of one; any other symbol as written.
std::string Species_Of(const Atom_Site_Type& atom) { return Normalised_Species(atom.Scat_Symbol); }

/// The record of the filled X-ray table whose label is `species` (lower case), the table's
/// size when there is none.
std::size_t Xray_Record_Of(const std::string& species) {
  // Both sides are padded to four characters, so that trailing blanks do not matter; the stored
  // labels are compared as they are and have to be in lower case.
  const std::string label = Pad_Text(Lower_Case(species), 4);
  for (std::size_t i = 0; i < Xray_Coeff_Table.size(); ++i)
    if (Pad_Text(Xray_Coeff_Table[i].Label, 4) == label) return i;
  return Xray_Coeff_Table.size();
}

/// The X-ray record of an atom's species: an ion the table lacks is taken as its neutral
/// atom, with a warning; the table's size when neither is tabulated.
std::size_t Xray_Record_Of_Atom(const Atom_Site_Type& atom) {
  const std::string species = Species_Of(atom);
  std::size_t found = Xray_Record_Of(species);
  // A neutral symbol that is not found returns here, since it has no simpler form to fall back on.
  if (found < Xray_Coeff_Table.size() || Species_Charge(species) == 0) return found;
  // Cuts the normalised symbol at its sign: "Si+4" becomes "Si".
  const std::string element = species.substr(0, species.find_first_of("+-"));
  found = Xray_Record_Of(element);
  // Just the first replaced ion is reported; a warning that is already set is kept, and later
  // replacements happen silently.
  if (found < Xray_Coeff_Table.size() && !Structure_Factors_Warning()) {
    Set_Structure_Factors_Warning("The X-ray form factor of the ion " + species + " is not tabulated: that of " +
                                  element + " is used");
  }
  return found;
}

/// Species look-up over the filled X-ray form-factor table.
Species_Lookup_Type Look_Up_Species(const Atom_Site_List_Type& Atm) {
  // Needs Set_Xray_Form_Table to have run. Records are copied into the result, so it stays usable
  // after the table is released.
  Species_Lookup_Type look;
  const int32_t na = SF_Atom_Total(Atm);
  look.Species.assign(static_cast<std::size_t>(na), 0);
  // Atoms are grouped by table record, not by symbol: an ion that fell back to its neutral atom
  // shares the species of that atom. Atoms Fe, O, Fe give Species {1, 2, 1} and First_Atom {0, 1}.
  std::vector<std::size_t> record_of_species;
  for (int32_t j = 0; j < na; ++j) {
    const std::size_t found = Xray_Record_Of_Atom(Atm.Atoms[j]);
    if (found == Xray_Coeff_Table.size()) {
      // The search goes on after a miss, so the remaining species are still collected for the
      // listing; the missed atom keeps species number 0.
      if (look.First_Missing < 0) look.First_Missing = j;
      continue;
    }
    const auto known = std::find(record_of_species.begin(), record_of_species.end(), found);
    if (known != record_of_species.end()) {
      look.Species[j] = static_cast<int32_t>(known - record_of_species.begin()) + 1;
      continue;
    }
    record_of_species.push_back(found);
    look.Record.push_back(Xray_Coeff_Table[found]);
    look.First_Atom.push_back(j);
    look.Species[j] = static_cast<int32_t>(record_of_species.size());
  }
  return look;
}

void Set_Species_Not_Found(const Atom_Site_List_Type& Atm, int32_t atom) {
  Set_Structure_Factors_Error("The Species " + Pad_Text(Lower_Case(Atm.Atoms[atom].Scat_Symbol), 4) + " was not found");
}

/// The row of the filled dispersion table of an element symbol (compared in lower case
/// on two characters), null when there is none.
const Dispersion_Type* Find_Dispersion(std::string_view symbol) {
  // The result points into Dispersion_Table, so callers copy the terms they need before they free
  // the table.
  const std::string s = Pad_Text(Lower_Case(Trim_Text(symbol)), 2);
  for (const Dispersion_Type& d : Dispersion_Table)
    if (Pad_Text(d.Symbol, 2) == s) return &d;
  return nullptr;
}

/// Anomalous terms of every atom at the anode nearest to `lambda`.
void Fill_Anomalous_Terms(StrFactor_Work_Type& Work, const Atom_Site_List_Type& Atm, float lambda) {
  // The anode index counts from 1 and is turned into an array position once, as it is the same for
  // all atoms.
  const std::size_t k = Slot(Nearest_Anode_Index(lambda));
  Set_Anomalous_Scattering_Table();
  const int32_t na = std::min<int32_t>(SF_Atom_Total(Atm), static_cast<int32_t>(Work.AFP.size()));
  for (int32_t j = 0; j < na && j < static_cast<int32_t>(Work.AFPP.size()); ++j) {
    // An atom whose element has no row keeps the values already in AFP and AFPP, which are zeros
    // after Build_Scattering_Tables.
    if (const Dispersion_Type* d = Find_Dispersion(Atm.Atoms[j].Chem_Symbol)) {
      Work.AFP[j] = d->Dfp[k];
      Work.AFPP[j] = d->Dfpp[k];
    }
  }
  Free_Anomalous_Scattering_Table();
}

// Reads outside the vector give 0, so a listing can still be written when the anomalous tables are
// shorter than the atom list.
float At(const std::vector<float>& v, int32_t j) { return j >= 0 && j < static_cast<int32_t>(v.size()) ? v[j] : 0.0f; }

void Write_Xray_Title(int32_t lun) {
  Unit_Write(lun, "(/,a)", "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS");
  Unit_Write(lun, "(a,/)", "  ===================================================");
}

void Write_Missed_Lambda(int32_t lun) {
  Unit_Write(lun, "(a)", "  Missed lambda, anomalous dipersion corrections not applied   ");
  Unit_Write(lun, "(a)", "  The default wavelength is that of Cu-Kalpha1 spectral line  ");
}

/// The X-ray coefficient table (with f' and f'' of each species' first atom).
void Write_Xray_Coefficients(int32_t lun, const Species_Lookup_Type& look, const StrFactor_Work_Type& Work,
                             const Atom_Site_List_Type& Atm) {
  Unit_Write(lun, "(/,a,/)", "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp ");
  Unit_Write(lun, "(a,i3)", "   Number of chemically different species: ", static_cast<int32_t>(look.Record.size()));
  Unit_Write(lun, "(/,a)",
             "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c      Dfp     Dfpp");
  for (std::size_t i = 0; i < look.Record.size(); ++i) {
    const Xray_Coeff_Type& x = look.Record[i];
    const int32_t j = look.First_Atom[i];
    // The label is the chemical symbol of the species' first atom, so an ion and a neutral atom of
    // one element appear as two rows with the same name.
    Unit_Write(lun, "(a,11f9.5)", "     " + Pad_Text(Atm.Atoms[j].Chem_Symbol, 2), x.a[0], x.b[0], x.a[1], x.b[1],
               x.a[2], x.b[2], x.a[3], x.b[3], x.c, At(Work.AFP, j), At(Work.AFPP, j));
  }
  Unit_Write(lun, "(/,/)");
}

void Write_Electron_Listing(int32_t lun, const Species_Lookup_Type& look, const Atom_Site_List_Type& Atm) {
  Unit_Write(lun, "(/,a)", "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS (For Electron Diffraction)");
  Unit_Write(lun, "(a,/)", "  ==============================================================================");
  Unit_Write(lun, "(/,a,/)", "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  and Atomic Number ");
  Unit_Write(lun, "(a,i3)", "   Number of chemically different species: ", static_cast<int32_t>(look.Record.size()));
  Unit_Write(lun, "(/,a)",
             "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c       Z");
  for (std::size_t i = 0; i < look.Record.size(); ++i) {
    const Xray_Coeff_Type& x = look.Record[i];
    Unit_Write(lun, "(a,9f9.5,i7)", "     " + Pad_Text(Atm.Atoms[look.First_Atom[i]].Chem_Symbol, 2), x.a[0], x.b[0],
               x.a[1], x.b[1], x.a[2], x.b[2], x.a[3], x.b[3], x.c, x.Z);
  }
  Unit_Write(lun, "(/,/)");
}

void Write_Neutron_Title(int32_t lun, int32_t count) {
  Unit_Write(lun, "(/,a)", "  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS");
  Unit_Write(lun, "(a,/)", "  ===================================================");
  Unit_Write(lun, "(a)", "  FERMI LENGTHS ");
  Unit_Write(lun, "(a,i3)", "   Number of chemically different species: ", count);
}

/// The electron factor C (Z - f0(s)) / s^2 of one table record; at s = 0 the limit of a
/// neutral atom, C sum a_i b_i. False for an ion at s = 0, whose factor has no limit.
bool Electron_Factor(const Xray_Coeff_Type& x, float s2, float& fe) {
  // Away from s = 0 the Mott-Bethe formula is applied directly, for neutral atoms and ions alike.
  if (s2 > 0.0f) {
    const float s = std::sqrt(s2);
    fe = Mott_Bethe_Constant * (static_cast<float>(x.Z) - Form_Factor_Value(s, x.a, x.b, x.c)) / s2;
    return true;
  }
  // At s = 0 the form factor is the sum of the a_i and c, the number of electrons. Near zero Z -
  // f0 behaves as charge + s^2 sum a_i b_i, so dividing by s^2 leaves a finite limit only without
  // charge.
  const float charge = static_cast<float>(x.Z) - (x.a[0] + x.a[1] + x.a[2] + x.a[3] + x.c);
  fe = 0.0f;
  // The tolerance of half an electron absorbs the rounding of fitted coefficients: Z = 14 with a
  // sum of 13.99 passes as neutral, while a sum of 10.0 leaves a charge of 4 and fails with fe =
  // 0.
  if (std::fabs(charge) >= 0.5f) return false;
  for (std::size_t i = 0; i < 4; ++i) fe += x.a[i] * x.b[i];
  fe *= Mott_Bethe_Constant;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers of the module
// ---------------------------------------------------------------------------

void Clear_Structure_Factors_Error() {
  // Warnings are cleared along with errors, so this has to run before a species look-up, which may
  // set a warning that the caller should see.
  Structure_Factors_Error_Record.Clear();
  Structure_Factors_Warning_Record.Clear();
}

int32_t SF_Atom_Total(const Atom_Site_List_Type& Atm) {
  // Guards the loops against a count that disagrees with the vector: a count of 10 with 8 stored
  // atoms gives 8, and a negative count gives 0.
  return std::max<int32_t>(0, std::min<int32_t>(Atm.Atom_Count, static_cast<int32_t>(Atm.Atoms.size())));
}

int32_t SF_Reflection_Total(const Hkl_List_Type& Reflex) {
  // Applies the same clamp to the reflection list, so r stays a valid index of Ref.
  return std::max<int32_t>(0, std::min<int32_t>(Reflex.NRef, static_cast<int32_t>(Reflex.Ref.size())));
}

std::string SF_Radiation_Code(std::optional<std::string_view> Mode) {
  // No mode at all means X-rays.
  if (!Mode) return "XRA";
  // The first three letters decide, in any case: "neutrons" becomes "NEU" and then "NUC",
  // "Electrons" becomes "ELE". A shorter mode is padded with blanks and then matches none of the
  // codes.
  std::string code = Upper_Case(Pad_Text(Mode->substr(0, std::min<std::size_t>(Mode->size(), 3)), 3));
  if (code == "NEU") code = "NUC";
  return code;
}

// Electron_Factor is local to this source, so this wrapper makes it available to the
// single-reflection routines.
bool SF_Electron_Factor(const Xray_Coeff_Type& x, float s2, float& fe) { return Electron_Factor(x, s2, fe); }

// ---------------------------------------------------------------------------
// Form factors and anodes
// ---------------------------------------------------------------------------
float Form_Factor_Value(float s, const std::array<float, 4>& a, const std::array<float, 4>& b, float c) {
  // The argument is s, not s^2; callers that hold s^2 take the root first. At s = 0 the result is
  // c plus the sum of the a_i.
  const float s2 = s * s;
  float f = c;
  for (std::size_t i = 0; i < 4; ++i) f += a[i] * std::exp(-b[i] * s2);
  return f;
}

int32_t Nearest_Anode_Index(float lambda) {
  int32_t best = 1;
  // Capping the first distance at 1000 means that a wavelength farther than that from all anodes
  // falls back to anode 1.
  float best_d = std::min(std::fabs(lambda - Anode_Table_Entry(1).Kalpha1), 1000.0f);
  for (int32_t i = 2; i <= 5; ++i) {
    const float d = std::fabs(lambda - Anode_Table_Entry(i).Kalpha1);
    // The strict comparison keeps the lower index when two anodes are equally near.
    if (d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// Builders of the list tables
// ---------------------------------------------------------------------------
namespace {

/// The common path of the X-ray and electron builders: look-up, listing, the parallel
/// fill of AF0 by `factor(record, atom, s^2)`, coefficient listing, release of the table.
template <class Factor>
void Fill_AF0(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
              std::optional<float> Lambda, std::optional<int32_t> Lun, bool electrons, Factor factor) {
  // The error state is cleared before the look-up, because the look-up may leave a warning about a
  // replaced ion.
  Clear_Structure_Factors_Error();
  Set_Xray_Form_Table();
  const Species_Lookup_Type look = Look_Up_Species(Atm);
  if (Lun && !electrons) {
    Write_Xray_Title(*Lun);
    if (!Lambda) Write_Missed_Lambda(*Lun);
  }
  // The anomalous terms must be in AFP before AF0 is filled, since the X-ray factor adds f' to
  // every element.
  if (Lambda && !electrons) Fill_Anomalous_Terms(Work, Atm, *Lambda);
  const int32_t na = SF_Atom_Total(Atm);
  const int32_t nr = SF_Reflection_Total(Reflex);
  if (look.First_Missing >= 0) {
    // The two checks protect the loops below: a missing species has number 0 and so no record, and
    // short tables would be written past their end.
    Set_Species_Not_Found(Atm, look.First_Missing);
  } else if (Work.AF0.size() < static_cast<std::size_t>(na) * static_cast<std::size_t>(nr) ||
             Work.AFP.size() < static_cast<std::size_t>(na)) {
    Set_Structure_Factors_Error("The scattering tables are not allocated for the atoms and reflections");
  } else {
    // One record per atom is laid out in advance, so the parallel loop needs no species
    // indirection and reads shared data without changing it.
    std::vector<Xray_Coeff_Type> record(static_cast<std::size_t>(na));
    for (int32_t j = 0; j < na; ++j) record[j] = look.Record[Slot(look.Species[j])];
    // Each thread writes just the flags of its own reflections. The element type is char because
    // vector<bool> packs several flags into one byte, and neighbouring writes would then race.
    std::vector<char> ok(static_cast<std::size_t>(nr), 1);
#pragma omp parallel for schedule(static) if (nr >= SF_Parallel_Minimum)
    for (int32_t r = 0; r < nr; ++r) {
      const float s2 = Reflex.Ref[r].S * Reflex.Ref[r].S;
      // Reflection r owns the na consecutive elements from r * na, the layout that
      // Table_hkl_StrFactor reads back; no two threads write the same element.
      float* column = Work.AF0.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(na);
      for (int32_t j = 0; j < na; ++j)
        if (!factor(record[j], Work.AFP[j], s2, column[j])) ok[r] = 0;
    }
    // Errors are reported after the loop, not from the threads, and the lowest failing reflection
    // is named whatever the schedule.
    const auto bad = std::find(ok.begin(), ok.end(), 0);
    if (bad != ok.end()) {
      const int32_t r = static_cast<int32_t>(bad - ok.begin());
      for (int32_t j = 0; j < na; ++j) {
        float fe = 0.0f;
        // A failure can come only from s^2 = 0, so repeating the test at zero finds the first ion
        // responsible.
        if (Electron_Factor(record[j], 0.0f, fe)) continue;
        Set_Structure_Factors_Error("The electron scattering factor of the ion " + Trim_Text(record[j].Label) +
                                    " has no limit at s = 0 (reflection " + std::to_string(r + 1) + ")");
        break;
      }
    }
  }
  // The listing is written after an error as well; it then shows the species that were found.
  if (Lun) {
    if (electrons)
      Write_Electron_Listing(*Lun, look, Atm);
    else
      Write_Xray_Coefficients(*Lun, look, Work, Atm);
  }
  Free_Xray_Form_Table();
}

}  // namespace

void Create_Table_AF0_Xray(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                           std::optional<float> Lambda, std::optional<int32_t> Lun) {
  Fill_AF0(Work, Reflex, Atm, Lambda, Lun, false, [](const Xray_Coeff_Type& x, float fp, float s2, float& f) {
    // f' does not depend on s, so it joins the constant term and AF0 holds f0 + f' for the atom at
    // this reflection.
    f = x.c + fp;
    for (std::size_t i = 0; i < 4; ++i) f += x.a[i] * std::exp(-x.b[i] * s2);
    return true;
  });
}

void Create_Table_AF0_Electrons(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex,
                                const Atom_Site_List_Type& Atm, std::optional<int32_t> Lun) {
  // No wavelength is passed and the f' argument is ignored: electrons get no anomalous correction.
  Fill_AF0(Work, Reflex, Atm, std::nullopt, Lun, true, [](const Xray_Coeff_Type& x, float, float s2, float& f) {
    return Electron_Factor(x, s2, f);
  });
}

void Create_Table_Fermi_Lengths(StrFactor_Work_Type& Work, const Atom_Site_List_Type& Atm,
                                std::optional<int32_t> Lun) {
  Clear_Structure_Factors_Error();
  Set_Chem_Info();
  std::vector<std::string> symbols;
  std::vector<float> lengths;
  const int32_t na = SF_Atom_Total(Atm);
  for (int32_t j = 0; j < na; ++j) {
    // The symbol is brought to upper case and four characters, so that different spellings of one
    // element look up and list as a single species.
    const std::string symbol = Pad_Text(Upper_Case(Atm.Atoms[j].Chem_Symbol), 4);
    float b = 0.0f;
    Get_Neutron_Scatt_Length(symbol, b);
    // A length below 0.0001 in size is taken as not found.
    if (std::fabs(b) < 0.0001f) {
      Set_Structure_Factors_Error("The Fermi Length of Species " + symbol + " was not found");
      // The table is released on this early exit too. Atoms before the failing one already have
      // their lengths in AFP.
      Free_Chem_Info_Table();
      return;
    }
    if (j < static_cast<int32_t>(Work.AFP.size())) Work.AFP[j] = b;
    // This list serves the printed table alone and keeps the order of first appearance.
    if (std::find(symbols.begin(), symbols.end(), symbol) == symbols.end()) {
      symbols.push_back(symbol);
      lengths.push_back(b);
    }
  }
  if (Lun) {
    Write_Neutron_Title(*Lun, static_cast<int32_t>(symbols.size()));
    Unit_Write(*Lun, "(/,a)", "   Atom     Fermi Length [10^(-12) cm]");
    for (std::size_t i = 0; i < symbols.size(); ++i) Unit_Write(*Lun, "(a,f15.6)", "     " + symbols[i], lengths[i]);
    Unit_Write(*Lun, "(/,/)");
  }
  Free_Chem_Info_Table();
}

void Create_Table_Species_Coeffs(StrFactor_Work_Type& Work, const Atom_Site_List_Type& Atm,
                                 std::optional<float> Lambda, bool Electrons, std::optional<int32_t> Lun) {
  Clear_Structure_Factors_Error();
  Set_Xray_Form_Table();
  const int32_t na = SF_Atom_Total(Atm);
  // The index is zeroed first, so that after a failed look-up Single_hkl_StrFactor finds numbers
  // below 1 and refuses X-ray and electron sums instead of using the species of an earlier list.
  Work.Species_Index.assign(static_cast<std::size_t>(na), 0);
  const Species_Lookup_Type look = Look_Up_Species(Atm);
  if (look.First_Missing >= 0) {
    Set_Species_Not_Found(Atm, look.First_Missing);
    Free_Xray_Form_Table();
    return;
  }
  Work.Species_Index = look.Species;
  Work.Num_Xray_Species = static_cast<int32_t>(look.Record.size());
  // The four coefficient arrays run parallel to the species numbers: species i sits at position i
  // - 1 of each, so they must be cleared and refilled together.
  Work.Species_A.clear();
  Work.Species_B.clear();
  Work.Species_C.clear();
  Work.Species_Z.clear();
  for (const Xray_Coeff_Type& x : look.Record) {
    Work.Species_A.push_back(x.a);
    Work.Species_B.push_back(x.b);
    Work.Species_C.push_back(x.c);
    Work.Species_Z.push_back(x.Z);
  }
  if (!Electrons) {
    if (Lun) Write_Xray_Title(*Lun);
    // AFP and AFPP are sized by the caller; Fill_Anomalous_Terms writes no further than their
    // present length. Without a wavelength they keep what they hold.
    if (Lambda)
      Fill_Anomalous_Terms(Work, Atm, *Lambda);
    else if (Lun)
      Write_Missed_Lambda(*Lun);
    if (Lun) Write_Xray_Coefficients(*Lun, look, Work, Atm);
  } else if (Lun) {
    Write_Electron_Listing(*Lun, look, Atm);
  }
  Free_Xray_Form_Table();
}

void Build_Scattering_Tables(StrFactor_Work_Type& Work, const Atom_Site_List_Type& Atm,
                             std::optional<std::string_view> Mode, std::optional<float> Lambda,
                             std::optional<int32_t> Lun) {
  const std::string code = SF_Radiation_Code(Mode);
  Clear_Structure_Factors_Error();
  const std::size_t na = static_cast<std::size_t>(SF_Atom_Total(Atm));
  try {
    // Assigning zeros wipes the values of an earlier build, which matters because the builders
    // skip atoms without anomalous terms.
    Work.AFP.assign(na, 0.0f);
  } catch (const std::bad_alloc&) {
    Set_Structure_Factors_Error("Error on memory for AFP");
    return;
  }
  try {
    Work.AFPP.assign(na, 0.0f);
  } catch (const std::bad_alloc&) {
    Set_Structure_Factors_Error("Error on memory for AFPP");
    return;
  }
  if (code == "XRA")
    Create_Table_Species_Coeffs(Work, Atm, Lambda, false, Lun);
  else if (code == "ELE")
    Create_Table_Species_Coeffs(Work, Atm, std::nullopt, false, Lun);
  else if (code == "NUC")
    Create_Table_Fermi_Lengths(Work, Atm, Lun);
  // The builders return nothing and report through the error record, so success is read from
  // there. They clear that record on entry.
  if (!Structure_Factors_Error()) Work.SF_Initialized = true;
}

// ---------------------------------------------------------------------------
// Species record
// ---------------------------------------------------------------------------
void Alloc_Species_Record(int32_t n, Species_Factors_Type& Species) {
  // The record is reset as a whole, then every vector gets the same length, so one species
  // position is valid in all of them. A negative n gives an empty record.
  Species = Species_Factors_Type{};
  const std::size_t m = static_cast<std::size_t>(std::max(n, 0));
  Species.Species_Count = static_cast<int32_t>(m);
  Species.Species_Symbol.assign(m, std::string(6, ' '));
  Species.Br.assign(m, 0.0f);
  Species.Bi.assign(m, 0.0f);
  Species.Dfp.assign(m, 0.0f);
  Species.Dfpp.assign(m, 0.0f);
  Species.Xray_Coeffs.assign(m, Xray_Coeff_Type{});
}

namespace {

void Write_Species_Listing(int32_t lun, const Species_Factors_Type& sp, std::optional<float> lambda) {
  if (lambda)
    Unit_Write(lun, "(/,a,f10.6,a)", "  WAVELENGTH: ", *lambda, " Angstroms");
  else
    Unit_Write(lun, "(/,a)", "  WAVELENGTH NOT PROVIDED! ");
  Write_Neutron_Title(lun, sp.Species_Count);
  Unit_Write(lun, "(/,a)", "   Atom     Fermi Length (Br,Bi)[10^(-12) cm]      Atomic Number");
  for (int32_t i = 0; i < sp.Species_Count; ++i)
    Unit_Write(lun, "(a,2f10.6,20X,i8)", "     " + Pad_Text(sp.Species_Symbol[i], 6), sp.Br[i], sp.Bi[i],
               sp.Xray_Coeffs[i].Z);
  Unit_Write(lun, "(/,/)");
  Write_Xray_Title(lun);
  Unit_Write(lun, "(/,a,/)", "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp ");
  Unit_Write(lun, "(a,i3)", "   Number of chemically different species: ", sp.Species_Count);
  Unit_Write(lun, "(/,a)",
             " Atom(ScF)  Atom(ScFX)           a1       b1       a2       b2       a3       b3       a4       b4"
             "        c      Dfp     Dfpp");
  for (int32_t i = 0; i < sp.Species_Count; ++i) {
    const Xray_Coeff_Type& x = sp.Xray_Coeffs[i];
    // Prints the species symbol beside the label of the record in use; the two differ, for
    // example, when an ion was replaced by its neutral atom.
    const std::string label = "  " + Pad_Text(sp.Species_Symbol[i], 6) + std::string(8, ' ') + Pad_Text(x.Label, 4) +
                              std::string(8, ' ');
    Unit_Write(lun, "(a,11f9.5)", label, x.a[0], x.b[0], x.a[1], x.b[1], x.a[2], x.b[2], x.a[3], x.b[3], x.c,
               sp.Dfp[i], sp.Dfpp[i]);
  }
  Unit_Write(lun, "(/,/)");
}

/// Step of Set_Species_Form_Factors: the additional factors replace the tabulated ones.
void Apply_Additional_Factors(Species_Factors_Type& sp, const Species_Factors_Type& add) {
  // Values within this distance of zero mean "not given". An entry from a scattering-length line
  // has zero anomalous terms and coefficients, so it replaces Br and Bi and leaves the rest; it
  // follows that an additional value of zero cannot override a tabulated one.
  constexpr float small = 0.00001f;
  for (int32_t e = 0; e < add.Species_Count; ++e)
    for (int32_t i = 0; i < sp.Species_Count; ++i) {
      // Symbols are compared with their case, on six characters. When several entries give the
      // same quantity for a species, the last one wins.
      if (Pad_Text(sp.Species_Symbol[i], 6) != Pad_Text(add.Species_Symbol[e], 6)) continue;
      if (std::fabs(add.Br[e]) > small) sp.Br[i] = add.Br[e];
      if (std::fabs(add.Bi[e]) > small) sp.Bi[i] = add.Bi[e];
      if (std::fabs(add.Dfp[e]) > small) sp.Dfp[i] = add.Dfp[e];
      if (std::fabs(add.Dfpp[e]) > small) sp.Dfpp[i] = add.Dfpp[e];
      const Xray_Coeff_Type& x = add.Xray_Coeffs[e];
      // The a_i decide for the whole set: when their sum is not zero, a, b and c are replaced
      // together, while the label and Z of the tabulated record remain.
      if (std::fabs(x.a[0] + x.a[1] + x.a[2] + x.a[3]) > small) {
        sp.Xray_Coeffs[i].a = x.a;
        sp.Xray_Coeffs[i].b = x.b;
        sp.Xray_Coeffs[i].c = x.c;
      }
    }
}

}  // namespace

// Failures are reported through Ok and Mess, not through the error record. The atoms are changed
// as well: chemical symbol, atomic number and species link are written back, and after a failure
// some of these changes have already been made.
void Set_Species_Form_Factors(Atom_Site_List_Type& Atm, Species_Factors_Type& Species, bool& Ok, std::string& Mess,
                              std::optional<float> Lambda, std::optional<int32_t> Lun,
                              const Species_Factors_Type* Add) {
  Species = Species_Factors_Type{};
  Ok = true;
  Mess.clear();
  Clear_Structure_Factors_Warning();
  const int32_t na = SF_Atom_Total(Atm);
  // Step 2: the species are the distinct upper-cased chemical symbols, with their lengths.
  Set_Chem_Info();
  std::vector<std::string> symbols, scat;
  std::vector<float> lengths;
  for (int32_t j = 0; j < na; ++j) {
    Atom_Site_Type& atom = Atm.Atoms[j];
    // The key is taken before Get_Chem_Symbol, because the atom's symbol is overwritten just
    // below.
    const std::string symbol = Pad_Text(Upper_Case(atom.Chem_Symbol), 4);
    std::string chem;
    Get_Chem_Symbol(atom.Chem_Symbol, chem, atom.Atomic_Z);
    atom.Chem_Symbol = Trim_Text(chem);
    float b = 0.0f;
    Get_Neutron_Scatt_Length(symbol, b);
    if (std::fabs(b) < 0.0001f) {
      Ok = false;
      Mess = "The Fermi Length of Species " + symbol + " was not found";
      Free_Chem_Info_Table();
      return;
    }
    if (std::find(symbols.begin(), symbols.end(), symbol) == symbols.end()) {
      symbols.push_back(symbol);
      lengths.push_back(b);
      // One species stands for one chemical symbol, and its first atom supplies the scattering
      // symbol: with "Fe2+" listed before "Fe3+", both atoms get the coefficients found for
      // "Fe2+".
      scat.push_back(atom.Scat_Symbol);
    }
  }
  Free_Chem_Info_Table();
  const int32_t n = static_cast<int32_t>(symbols.size());
  Alloc_Species_Record(n, Species);
  for (int32_t i = 0; i < n; ++i) Species.Br[i] = lengths[i];
  // Step 4: anomalous terms of the nearest anode.
  if (Lambda) {
    // The terms are stored per species here, unlike Fill_Anomalous_Terms, which stores them per
    // atom.
    const std::size_t k = Slot(Nearest_Anode_Index(*Lambda));
    Set_Anomalous_Scattering_Table();
    for (int32_t i = 0; i < n; ++i)
      if (const Dispersion_Type* d = Find_Dispersion(symbols[i])) {
        Species.Dfp[i] = d->Dfp[k];
        Species.Dfpp[i] = d->Dfpp[k];
      }
    Free_Anomalous_Scattering_Table();
  }
  // Step 5: X-ray coefficients of each species, an ion in any written form ("Si4+", "O2-");
  // a long label without a charge is taken as its element.
  Set_Xray_Form_Table();
  for (int32_t i = 0; i < n; ++i) {
    // A temporary atom carries the symbol, so the look-up and its fallback from ion to neutral
    // atom are shared with the list tables.
    Atom_Site_Type atom;
    atom.Scat_Symbol = scat[i];
    atom.Chem_Symbol = Trim_Text(symbols[i]);
    // Labels of one or two characters are looked up as written; a longer one is kept only if its
    // normalised form carries a charge sign.
    if (Normalised_Species(scat[i]).find_first_of("+-") == std::string::npos && Len_Trim(scat[i]) > 2)
      atom.Scat_Symbol = atom.Chem_Symbol;
    const std::size_t found = Xray_Record_Of_Atom(atom);
    if (found == Xray_Coeff_Table.size()) {
      Ok = false;
      Mess = "Error: X-ray scattering form factor coefficients not found for " + Pad_Text(Lower_Case(scat[i]), 4);
      Free_Xray_Form_Table();
      return;
    }
    // The record is copied, so it outlives the release of the table below.
    Species.Xray_Coeffs[i] = Xray_Coeff_Table[found];
  }
  Free_Xray_Form_Table();
  // Step 6: the atoms' species numbers and atomic numbers.
  for (int32_t j = 0; j < na; ++j) {
    Atom_Site_Type& atom = Atm.Atoms[j];
    const std::string symbol = Pad_Text(Upper_Case(atom.Chem_Symbol), 4);
    const auto it = std::find(symbols.begin(), symbols.end(), symbol);
    if (it == symbols.end()) continue;
    const int32_t i = static_cast<int32_t>(it - symbols.begin());
    // Species numbers start at 1; Species_hkl_StrFactors rejects anything lower and converts back
    // with Slot.
    atom.Link_Index[Species_Link] = i + 1;
    atom.Atomic_Z = Species.Xray_Coeffs[i].Z;
    // Each atom of the species overwrites this, so the last one gives the symbol, whereas the
    // coefficients follow the first.
    Species.Species_Symbol[i] = Pad_Text(atom.Scat_Symbol, 6);
  }
  // The replacements must come after the loop above, which fills the species symbols they are
  // matched by, and before the listing, so that it shows the values in use.
  if (Add && Add->Species_Count > 0) Apply_Additional_Factors(Species, *Add);
  if (Lun) Write_Species_Listing(*Lun, Species, Lambda);
}

// Each recognised line becomes one entry, and Add is filled only after all lines have been read; a
// faulty line or too many entries therefore leaves it empty.
void Read_Additional_Scattering(const File_Lines_Type& Lines, Species_Factors_Type& Add, bool& Ok,
                                std::string& Mess) {
  constexpr int32_t max_entries = 20;
  Add = Species_Factors_Type{};
  Ok = true;
  Mess.clear();
  struct Entry {
    std::string Symbol;
    float B = 0, Bi = 0, Fp = 0, Fpp = 0;
    std::array<float, 4> a{}, b{};
    float c = 0;
  };
  std::vector<Entry> entries;
  // The line count is clamped to the stored lines, and a negative count reads nothing.
  const std::size_t n_lines = std::min<std::size_t>(static_cast<std::size_t>(std::max(Lines.Line_Count, 0)),
                                                    Lines.Text_Lines.size());
  for (std::size_t l = 0; l < n_lines; ++l) {
    const std::string line = Lines.Text_Lines[l].substr(0, 132);
    const std::string upper = Upper_Case(line);
    std::size_t start = 0;
    int kind = 0;
    // A keyword counts in any case but has to start in the first column; all other lines are
    // skipped without an error.
    if (upper.rfind("B_", 0) == 0) {
      kind = 1;
      start = 2;
    } else if (upper.rfind("DELT_", 0) == 0) {
      kind = 2;
      start = 5;
    } else if (upper.rfind("XCOEFF_", 0) == 0) {
      kind = 3;
      start = 7;
    } else {
      continue;
    }
    // Tested after a keyword is recognised and before it is stored, so 20 entries are accepted and
    // the 21st fails.
    if (static_cast<int32_t>(entries.size()) >= max_entries) {
      Ok = false;
      Mess = "The number of additional scattering factors is limited to " + Fortran_Write("(i3)", max_entries) +
             " !!!";
      return;
    }
    const std::size_t blank = line.find(' ');
    const std::size_t end = blank == std::string::npos ? line.size() : blank;
    Entry e;
    // "DELT_Si 0.2 0.3" has start = 5 and its first blank at 7, so the symbol is "Si" and the
    // values are " 0.2 0.3". The symbol keeps its case and at most four characters.
    if (end > start) e.Symbol = line.substr(start, std::min<std::size_t>(end - start, 4));
    const std::string values = blank == std::string::npos ? std::string() : line.substr(blank);
    int ios = 0;
    if (kind == 1) {
      ios = List_Read(values, e.B, e.Bi);
      if (ios != 0) Mess = "Error reading scattering length on line containing: ";
    } else if (kind == 2) {
      ios = List_Read(values, e.Fp, e.Fpp);
      if (ios != 0) Mess = "Error reading anomalous scattering terms on line containing: ";
    } else {
      // The order is a1 to a4, then b1 to b4, then c, unlike the listings, which alternate a and
      // b.
      ios = List_Read(values, e.a[0], e.a[1], e.a[2], e.a[3], e.b[0], e.b[1], e.b[2], e.b[3], e.c);
      if (ios != 0) Mess = "Error reading X-ray scattering coefficients on line containing: ";
    }
    if (ios != 0) {
      Ok = false;
      Mess += Trim_Text(line);
      return;
    }
    entries.push_back(e);
  }
  // No entries is not an error: Ok stays true, and the species count of 0 makes
  // Set_Species_Form_Factors skip the replacement.
  if (entries.empty()) return;
  Alloc_Species_Record(static_cast<int32_t>(entries.size()), Add);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // Padded to the six characters that Apply_Additional_Factors compares. An element given on
    // several lines has several records, each with just its own quantities set.
    Add.Species_Symbol[i] = Pad_Text(e.Symbol, 6);
    Add.Br[i] = e.B;
    Add.Bi[i] = e.Bi;
    Add.Dfp[i] = e.Fp;
    Add.Dfpp[i] = e.Fpp;
    Add.Xray_Coeffs[i].Label = Pad_Text(e.Symbol, 4);
    Add.Xray_Coeffs[i].a = e.a;
    Add.Xray_Coeffs[i].b = e.b;
    Add.Xray_Coeffs[i].c = e.c;
  }
}

}  // namespace orvl
