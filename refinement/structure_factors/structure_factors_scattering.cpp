// structure_factors_scattering.cpp
// The scattering-factor set-up: species slots of a pattern from the built-in tables, and the
// interpolation of tabulated form factors.
#include <cmath>

#include "library/scattering/scattering_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

// Gives each atom of a phase its species slots in the pattern and fills newly taken slots from the
// built-in scattering tables, listing them on unit 7. Set_Scatt_Factors chooses the passes from
// the radiation and the phase kind. A pass looks for a slot that already carries the atom's
// symbol, then for a table record, then for an object keyword, and ends the run when none fits.
// The X-ray and neutron passes set Species[0], the magnetic one Species[1], and a negative index
// marks an object. The passes share the running count n_s, which is written back to NUM_SPECIES
// after each of them.
constexpr int Listing_Unit = 7;

/// The object keywords, by index from 1: 1-8 shapes and objects, 9-15 magnetic form-factor models.
constexpr std::array<std::string_view, 15> Object_Keywords = {"SPHS", "PARA", "ELLI", "CYLI", "SASH",
                                                              "TORE", "SPHE", "ANOM", "MPOL", "DIPO",
                                                              "QUAD", "HXAP", "OCTU", "DISP", "MULT"};

/// Index (1 to 15) of `typ` among the object keywords, comparing all four characters; 0 when none.
int Object_Index(std::string_view typ) {
  const std::string t = orvl::Pad_Text(typ, 4);
  // The match is exact in case and the result counts from 1: MPOL stands at array position 8 and
  // gives 9, the value Magnetic_Pass tests for.
  for (std::size_t i = 0; i < Object_Keywords.size(); ++i)
    if (t == Object_Keywords[i]) return static_cast<int>(i + 1);
  return 0;
}

// Both sides of a symbol comparison go through this padding, so that "FE" and "FE  " are the same
// key.
std::string Key4(std::string_view s) { return orvl::Pad_Text(s, 4); }

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

/// Characters 2 and 3 of `key` and two blanks, a digit in the second character blanked:
/// the chemical key of a magnetic symbol ("MFE3" -> "FE  ", "MV3 " -> "V   ").
std::string Chemical_Key_Of_Magnetic(const std::string& key) {
  // Positions 1 and 2 exist because the callers pass keys made by Key4. The case is kept: the
  // lower-case X-ray key "mfe3" gives "fe  ".
  std::string k = Key4(std::string(key.substr(1, 2)));
  if (Is_Digit(k[1])) k[1] = ' ';
  return k;
}

// The result of the write is discarded, so the set-up goes on whatever the write returns.
void Write_Listing(const std::string& line) { (void)orvl::Write_Record(Listing_Unit, line); }

/// Lists a not-found species and ends the run.
void Stop_Not_Found(const Messages_Type& messages, const std::string& line, std::string_view closing) {
  // Both texts go out before the stop. Callers rely on the stop not returning: Find_Scatt_Coeff
  // would otherwise go on with record 0.
  Write_Listing(orvl::Trim_Text(line));
  WRITE_MESSAGE(messages, line);
  WRITE_MESSAGE_STOP(messages, closing, 1);
}

/// The first X-ray record whose key is `key` (4 characters); 0 when none.
int Xray_Record(const std::string& key) {
  // The comparison is exact in case, and the callers hand in lower-case keys.
  for (int i = 1; i <= static_cast<int>(orvl::Xray_Coeff_Table.size()); ++i)
    if (Key4(orvl::Xray_Coeff_Entry(i).Label) == key) return i;
  return 0;
}

/// The first element whose 2-character symbol is the first two characters of `key`, upper case.
int Element_Record(const std::string& key) {
  // What follows the second character is ignored, so "FE+3" finds the record of FE; a one-letter
  // symbol is compared with its blank, as "V ".
  const std::string sym = orvl::Upper_Case(orvl::Pad_Text(key, 2));
  for (int i = 1; i <= static_cast<int>(orvl::Element_Table.size()); ++i)
    if (orvl::Pad_Text(orvl::Element_Table_Entry(i).Symbol, 2) == sym) return i;
  return 0;
}

/// The slot (1 to n_s) whose symbol is `key`; 0 when none.
int Slot_Of(const Species_Slots_Type& s, std::int32_t n_s, const std::string& key) {
  // Only the first n_s slots are searched and the lowest match wins. Slots count from 1 while
  // FF_SYMBOL is indexed from 0.
  for (std::int32_t k = 1; k <= n_s; ++k)
    if (Key4(s.FF_SYMBOL[static_cast<std::size_t>(k - 1)]) == key) return k;
  return 0;
}

/// Takes the next slot; a 31st ends the run, naming where the limit is set.
std::int32_t New_Slot(const Messages_Type& messages, std::int32_t& n_s) {
  // The test comes before the increment: with n_s equal to N_SPE the run ends before an index past
  // the last slot is handed out.
  if (n_s + 1 > N_SPE) {
    WRITE_MESSAGE(messages, orvl::Fortran_Write("(a,i2)", " => Maximum number of chemical species: ", N_SPE));
    WRITE_MESSAGE(messages, Species_Limit_Note());
    WRITE_MESSAGE_STOP(messages, " Too many chemical species", 1);
  }
  return ++n_s;
}

// Stores the pairs a, b at positions 0 to 7, c at 8, f(0) at 9 and Z at 10. Analytic_Factor reads
// the slot by these positions, so the two must change together. f' and f'' are not touched here.
void Fill_Xray_Layout(Species_Slots_Type& s, std::int32_t k, int rec) {
  const auto& x = orvl::Xray_Coeff_Entry(rec);
  auto& c = s.Coef(k);
  for (int i = 0; i < 4; ++i) {
    c[static_cast<std::size_t>(2 * i)] = x.a[static_cast<std::size_t>(i)];
    c[static_cast<std::size_t>(2 * i + 1)] = x.b[static_cast<std::size_t>(i)];
  }
  c[8] = x.c;
  // At s = 0 each exponential is 1, so f(0) is the sum of the four a and c.
  c[9] = x.a[0] + x.a[1] + x.a[2] + x.a[3] + x.c;
  // Z is kept for the Mott-Bethe formula, where Analytic_Factor takes Z minus the X-ray factor.
  c[10] = static_cast<float>(x.Z);
}

// Takes f' and f'' from the dispersion record of the element's Z. The column is forced into 1 to
// 5, so 0 reads column 1 and 9 reads column 5; a Z outside the table gives zero for both terms.
void Set_Anomalous(Species_Slots_Type& s, std::int32_t k, int rec, std::int32_t column) {
  const int z = orvl::Xray_Coeff_Entry(rec).Z;
  const int col = column < 1 ? 1 : (column > 5 ? 5 : column);
  if (z < 1 || z > static_cast<int>(orvl::Dispersion_Table.size())) {
    s.Fp(k) = s.Fpp(k) = 0.0f;
    return;
  }
  s.Fp(k) = orvl::Dispersion_Entry(z).Dfp[static_cast<std::size_t>(col - 1)];
  s.Fpp(k) = orvl::Dispersion_Entry(z).Dfpp[static_cast<std::size_t>(col - 1)];
}

/// " KEY " and the 11 coefficients with f' and f'' of slot k, each F9.4.
std::string Xray_Line(const Species_Slots_Type& s, std::int32_t k, const std::string& key) {
  // Eleven coefficients plus f' and f'' make the 13 values of the format.
  std::vector<float> v(s.Coef(k).begin(), s.Coef(k).begin() + 11);
  v.push_back(s.Fp(k));
  v.push_back(s.Fpp(k));
  return " " + orvl::Upper_Case(key) + " " + orvl::Fortran_Write("(13f9.4)", v);
}

/// " KEY " and seven coefficients from position `first` of slot k, each F9.4, after `tag`.
std::string Seven_Line(const Species_Slots_Type& s, std::int32_t k, const std::string& key, std::size_t first,
                       std::string_view tag = {}) {
  // The callers start at 0, 7, 14 or 21, the starts of the blocks laid out by Fill_Multipole; the
  // last one reads up to position 27.
  std::vector<float> v(s.Coef(k).begin() + static_cast<std::ptrdiff_t>(first),
                       s.Coef(k).begin() + static_cast<std::ptrdiff_t>(first + 7));
  return " " + key + " " + std::string(tag) + orvl::Fortran_Write("(7f9.4)", v);
}

/// Magnetic scattering beside the nuclear one: |Jbt| 10, 15 or 7, and the magnetic modes (-6).
bool Nuclear_And_Magnetic(Phase_Kind kind) {
  // The symmetry-modes test below looks at the kind itself and not at its model, so another kind
  // that merely shares the model does not count.
  const Phase_Kind model = Model_Of(kind);
  return model == Phase_Kind::Crystal_Magnetic || model == Phase_Kind::Modulated_Crystal_Magnetic ||
         model == Phase_Kind::Modulated || kind == Phase_Kind::Magnetic_Symmetry_Modes;
}

// Treats slots 1 to nsc_abs as taken. With n_s = 0 and nsc_abs = 3 the first new slot is 4, and
// Slot_Of also searches the three reserved symbols. The passes call it for each atom, but after
// the first it changes nothing, since n_s never falls.
void Raise_To_Reserved(std::int32_t& n_s, std::int32_t nsc_abs) {
  if (n_s < nsc_abs) n_s = nsc_abs;
}

void Xray_Pass(const Messages_Type& messages, Species_Slots_Type& s, std::int32_t& n_s, std::span<Sf_Atom_Type> atoms, Phase_Kind kind,
               bool phase_mag_atoms, std::int32_t nsc_abs, std::int32_t column, bool electrons) {
  Write_Listing("");
  Write_Listing(" => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
  Write_Listing("");
  if (electrons) {
    Write_Listing("    These coefficients are used together with the Mott-Bethe formula { fe(s) = 0.023934 * (Z-fx(s))/s^2 } ");
    Write_Listing("    for calculating Electron Diffraction Scattering Factors.");
    Write_Listing("    The coefficients {a(i), b(i)} below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
    Write_Listing("");
  }
  const Phase_Kind model = Model_Of(kind);
  const bool magnetic_phase =
      model == Phase_Kind::Crystal_Magnetic || model == Phase_Kind::Modulated_Crystal_Magnetic || phase_mag_atoms;
  for (auto& atom : atoms) {
    Raise_To_Reserved(n_s, nsc_abs);
    // Lower case is needed for the exact match in Xray_Record; the symbols stored below are table
    // labels equal to this key, so later atoms find the slot again.
    std::string key = Key4(orvl::Lower_Case(atom.Typ));
    if (magnetic_phase && (atom.N_t == 1 || atom.N_t == 3)) key = Chemical_Key_Of_Magnetic(key);
    // An atom whose symbol already has a slot shares it; nothing is refilled or listed a second
    // time.
    if (const int k = Slot_Of(s, n_s, key)) {
      atom.Species[0] = k;
      continue;
    }
    if (const int rec = Xray_Record(key)) {
      const std::int32_t k = New_Slot(messages, n_s);
      atom.Species[0] = k;
      Fill_Xray_Layout(s, k, rec);
      s.Symbol(k) = Key4(orvl::Xray_Coeff_Entry(rec).Label);
      // With f' at zero the factor that Analytic_Factor subtracts from Z is the plain X-ray sum
      // fx(s).
      if (electrons)
        s.Fp(k) = s.Fpp(k) = 0.0f;
      else
        Set_Anomalous(s, k, rec, column);
      Write_Listing(Xray_Line(s, k, key));
      continue;
    }
    const int obj = Object_Index(atom.Typ);
    // Only the shape and object keywords are accepted here; a magnetic model keyword (9 to 15)
    // goes on to the stop.
    if (obj >= 1 && obj <= 8) {
      const std::string chem = Key4(orvl::Lower_Case(orvl::Pad_Text(atom.Label, 2)));
      std::int32_t k = Slot_Of(s, n_s, chem);
      bool known = k != 0;
      if (k == 0) {
        k = New_Slot(messages, n_s);
        // Starting values for an object whose label names no tabulated species: zero coefficients
        // and f' = 1 make Analytic_Factor return 1 at any s2 outside electron jobs. A record found
        // below overwrites them.
        s.Coef(k).fill(0.0f);
        s.Fp(k) = 1.0f;
        s.Fpp(k) = 0.0f;
        if (const int rec = Xray_Record(chem)) {
          s.Symbol(k) = Key4(orvl::Xray_Coeff_Entry(rec).Label);
          Fill_Xray_Layout(s, k, rec);
          Set_Anomalous(s, k, rec, column);
          known = true;
        }
      }
      // The minus sign marks an object atom, and Store_Atoms tests it to load the additional
      // parameter slots. The size is still the slot number.
      atom.Species[0] = -k;
      Write_Listing(" " + Key4(atom.Typ) + " " + "  Form-factor of an user-supplied object");
      if (known) {
        Write_Listing(" => X-ray chemical Species form-factor associated to the object:");
        Write_Listing(Xray_Line(s, k, chem));
      }
      continue;
    }
    Stop_Not_Found(messages, " => Scattering coefficients NOT FOUND for * " + atom.Typ + " *",
                   " Some scattering coefficients NOT FOUND");
  }
}

// Fills Species[0] for neutrons. The slot's Fp carries the scattering length, the place where an
// X-ray slot keeps f'.
void Neutron_Pass(const Messages_Type& messages, Species_Slots_Type& s, std::int32_t& n_s, std::span<Sf_Atom_Type> atoms, Phase_Kind kind,
                  std::int32_t nsc_abs) {
  Write_Listing(" => Scattering lengths:");
  Write_Listing("");
  const bool magnetic_phase = Nuclear_And_Magnetic(kind);
  for (auto& atom : atoms) {
    Raise_To_Reserved(n_s, nsc_abs);
    std::string key = Key4(atom.Typ);
    if (magnetic_phase && (atom.N_t == 1 || atom.N_t == 3)) key = Chemical_Key_Of_Magnetic(key);
    if (const int k = Slot_Of(s, n_s, key)) {
      atom.Species[0] = k;
      continue;
    }
    if (const int el = Element_Record(key)) {
      const std::int32_t k = New_Slot(messages, n_s);
      atom.Species[0] = k;
      s.Fp(k) = orvl::Element_Table_Entry(el).Scatt_Length;
      // The symbol kept is the whole key and not the element's: "FE" and "FE+3" take two slots
      // with the same length.
      s.Symbol(k) = key;
      Write_Listing(" " + key + " " + orvl::Fortran_Write("(f8.4)", s.Fp(k)));
      continue;
    }
    // An object's species comes from its atom label: "Fe2" gives "FE  ", and "V1" gives "V   "
    // once the digit is blanked.
    std::string chem = Key4(orvl::Pad_Text(atom.Label, 2));
    if (Is_Digit(chem[1])) chem[1] = ' ';
    chem = orvl::Upper_Case(chem);
    const int obj = Object_Index(atom.Typ);
    // All 15 keywords are accepted, unlike in Xray_Pass, so an atom with its own magnetic model
    // also gets a nuclear slot.
    if (obj >= 1) {
      std::int32_t k = Slot_Of(s, n_s, chem);
      bool known = k != 0;
      if (k == 0) {
        k = New_Slot(messages, n_s);
        s.Coef(k).fill(0.0f);
        s.Fpp(k) = 0.0f;
        s.Fp(k) = 0.0f;
        // When the label names no element either, the length stays at the zero set above and the
        // associated length is not listed.
        if (const int el = Element_Record(chem)) {
          s.Fp(k) = orvl::Element_Table_Entry(el).Scatt_Length;
          s.Symbol(k) = Key4(orvl::Element_Table_Entry(el).Symbol);
          known = true;
        }
      }
      atom.Species[0] = -k;
      Write_Listing(" " + orvl::Pad_Text(atom.Label, 6) + "   " + Key4(atom.Typ) + " " +
                    (obj <= 8 ? "  Form-factor of an user-supplied object"
                              : "  User-supplied Refinable Magnetic Form-factor  "));
      if (known)
        Write_Listing(std::string(obj <= 8 ? " => Fermi length of the Chemical Species of the object: "
                                           : " => Associated Fermi length: ") +
                      chem + " " + orvl::Fortran_Write("(f9.4)", s.Fp(k)));
      continue;
    }
    Stop_Not_Found(messages, " => Scattering length NOT FOUND for *" + key + " *", " Some scattering length NOT FOUND");
  }
}

/// The <j0>, <j2>, <j4> and <j6> blocks of a multipole object from <j0> record t.
void Fill_Multipole(Species_Slots_Type& s, std::int32_t k, int t) {
  auto& c = s.Coef(k);
  const auto put = [&](std::size_t first, const orvl::Magnetic_Form_Type& m) {
    for (std::size_t i = 0; i < 7; ++i) c[first + i] = m.Coeff[i];
  };
  // Each block holds seven coefficients: <j0> from 0, <j2> from 7, <j4> from 14 and <j6> from 21.
  put(0, orvl::Magnetic_Form_Entry(orvl::Magnetic_Form, t));
  if (t <= orvl::Magnetic_j2_Size) {
    put(7, orvl::Magnetic_Form_Entry(orvl::Magnetic_j2, t));
    put(14, orvl::Magnetic_Form_Entry(orvl::Magnetic_j4, t));
  }
  // The <j6> table starts later than the others, so its record is t less the offset: t =
  // Magnetic_j6_Offset + 1 reads record 1.
  if (t > orvl::Magnetic_j6_Offset && t <= orvl::Magnetic_j2_Size)
    put(21, orvl::Magnetic_Form_Entry(orvl::Magnetic_j6, t - orvl::Magnetic_j6_Offset));
}

// Fills Species[1]. In a phase with both kinds of scattering it runs after Neutron_Pass with the
// same n_s, so new magnetic slots follow the nuclear ones, under their own symbols such as "MFE3".
void Magnetic_Pass(const Messages_Type& messages, Species_Slots_Type& s, std::int32_t& n_s, std::span<Sf_Atom_Type> atoms, std::int32_t nsc_abs) {
  Write_Listing("");
  Write_Listing(" => Magnetic form-factor coeff. (A,a,B,b,C,c,D)");
  Write_Listing("");
  for (auto& atom : atoms) {
    Raise_To_Reserved(n_s, nsc_abs);
    const std::string typ = Key4(atom.Typ);
    if (const int k = Slot_Of(s, n_s, typ)) {
      atom.Species[1] = k;
      continue;
    }
    if (const int t = orvl::Magnetic_Form_Position(typ)) {
      const std::int32_t k = New_Slot(messages, n_s);
      atom.Species[1] = k;
      const auto& m = orvl::Magnetic_Form_Entry(orvl::Magnetic_Form, t);
      for (std::size_t i = 0; i < 7; ++i) s.Coef(k)[i] = m.Coeff[i];
      s.Symbol(k) = typ;
      s.Fp(k) = s.Fpp(k) = 0.0f;
      Write_Listing(Seven_Line(s, k, typ, 0));
      continue;
    }
    const std::string label = orvl::Pad_Text(atom.Label, 3);
    // Builds the magnetic symbol from the label: "Fe3" gives "MFE3", while a digit in second place
    // keeps two characters only, so "V3a" gives "MV3 ".
    const std::string mkey = Key4(orvl::Upper_Case(Is_Digit(label[1]) ? "M" + label.substr(0, 2) + " " : "M" + label.substr(0, 3)));
    const int obj = Object_Index(atom.Typ);
    if (obj == 9) {
      // The slot may have been filled for an earlier atom; it is then shared, and only its first
      // seven coefficients are listed.
      if (const int k = Slot_Of(s, n_s, mkey)) {
        atom.Species[1] = -k;
        Write_Listing(" => Spin component of the magnetic moment <j0> :");
        Write_Listing(Seven_Line(s, k, Key4(s.Symbol(k)), 0));
        continue;
      }
      if (const int t = orvl::Magnetic_Form_Position(mkey)) {
        const std::int32_t k = New_Slot(messages, n_s);
        atom.Species[1] = -k;
        Fill_Multipole(s, k, t);
        s.Symbol(k) = Key4(orvl::Magnetic_Form_Entry(orvl::Magnetic_Form, t).Label);
        s.Fp(k) = s.Fpp(k) = 0.0f;
        Write_Listing(" MPOL   Magnetic Form-factor of an user-supplied object");
        const std::string sym = s.Symbol(k);
        Write_Listing(Seven_Line(s, k, sym, 0, "<j0>: "));
        if (t <= orvl::Magnetic_j2_Size) {
          Write_Listing(Seven_Line(s, k, sym, 7, "<j2>: "));
          Write_Listing(Seven_Line(s, k, sym, 14, "<j4>: "));
        }
        if (t > orvl::Magnetic_j6_Offset && t <= orvl::Magnetic_j2_Size) Write_Listing(Seven_Line(s, k, sym, 21, "<j6>: "));
        continue;
      }
    } else if (obj >= 10) {
      continue;  // the magnetic form factor comes from the atom's own model
    }
    // Reached by an unknown type, by a shape keyword (1 to 8), and by MPOL when the label gives no
    // tabulated magnetic symbol.
    Stop_Not_Found(messages, " => Scattering coefficients NOT FOUND for * " + atom.Typ + " *",
                   " Some scattering coefficients NOT FOUND");
  }
}

}  // namespace

void Set_Scatt_Factors(const Messages_Type& messages, Species_Slots_Type& slots, std::span<Sf_Atom_Type> atoms, Phase_Kind kind,
                       bool phase_mag_atoms, std::int32_t nsc_abs, std::int32_t column, std::int32_t jtyp_abs) {

  // Counting goes on from the slots already in use in the pattern, so atoms of different phases
  // with the same symbol share one slot.
  std::int32_t n_s = slots.NUM_SPECIES;
  Write_Listing(" => Scattering coefficients from internal table");
  Write_Listing("");
  // Any radiation other than neutrons needs the X-ray pass alone, as electron factors are derived
  // from the X-ray coefficients.
  if (!Is_Neutron_Radiation(jtyp_abs)) {
    Xray_Pass(messages, slots, n_s, atoms, kind, phase_mag_atoms, nsc_abs, column, Is_Electron_Radiation(jtyp_abs));
    slots.NUM_SPECIES = n_s;
    return;
  }
  const bool purely_magnetic = Is_Magnetic_Only(kind);
  if (!purely_magnetic) {
    Neutron_Pass(messages, slots, n_s, atoms, kind, nsc_abs);
    slots.NUM_SPECIES = n_s;
  }
  // A purely magnetic phase skips the nuclear pass and gets only this one; a mixed phase gets
  // both, nuclear first.
  if (purely_magnetic || Nuclear_And_Magnetic(kind)) {
    Magnetic_Pass(messages, slots, n_s, atoms, nsc_abs);
    slots.NUM_SPECIES = n_s;
  }
}

// Refills the coefficients of slot k from its own symbol, leaving f' and f'' as they are. A k
// outside 1 to N_SPE is ignored, and a symbol missing from the table ends the run.
void Find_Scatt_Coeff(const Messages_Type& messages, Species_Slots_Type& slots, std::int32_t k) {
  if (k < 1 || k > N_SPE) return;
  const std::string key = Key4(orvl::Lower_Case(slots.Symbol(k)));
  const int rec = Xray_Record(key);
  if (rec == 0)
    Stop_Not_Found(messages, " => Scattering coefficients NOT FOUND for * " + slots.Symbol(k) + " *",
                   " Some scattering coefficients NOT FOUND");
  Fill_Xray_Layout(slots, k, rec);
  slots.Symbol(k) = key;
}

// Linear interpolation in the slot's table, whose ordinates lie in the same Coef array that
// otherwise holds analytic coefficients. The abscissas must ascend. F is left untouched when k is
// out of range.
void Interp_FF_Table(const Species_Slots_Type& slots, float x, std::int32_t k, float& F) {
  if (k < 1 || k > N_SPE) return;
  std::int32_t n = slots.Tab_N(k);
  if (n > N_FORM) n = N_FORM;
  if (n < 1) return;  // a slot without points leaves the value the caller preset
  const auto& X = slots.Tab_X(k);
  const auto& Y = slots.Coef(k);
  const auto i_n = static_cast<std::size_t>(n - 1);
  // Outside the table the end value is held, with no extrapolation. A table of one point is
  // settled by these two tests.
  if (x <= X[0]) {
    F = Y[0];
    return;
  }
  if (x >= X[i_n]) {
    F = Y[i_n];
    return;
  }
  for (std::size_t i = 0; i < i_n; ++i)
    if (X[i] <= x && x < X[i + 1]) {
      // The interval test makes X[i + 1] greater than X[i], so repeated abscissas never give a
      // zero divisor. Between (0.1, 10) and (0.2, 8), x = 0.15 gives 10 + 0.05 * (-2) / 0.1 = 9.
      F = Y[i] + (x - X[i]) * (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]);
      return;
    }
}

}  // namespace ks
