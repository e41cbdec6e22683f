// phase_listing.cpp
// The listing of a phase in the run set-up: banner, pattern lines, counts, atom table
// and site multiplicities. The symmetry listings are in phase_symmetry.cpp, the cell
// content in cell_content.cpp.
#include "refinement/setup/phase_listing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/numerics/axial_divergence.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/form_factors/atom_frames.hpp"
#include "refinement/form_factors/form_factor_models.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/setup/phase_listing_internal.hpp"
#include "refinement/setup/cell_setup.hpp"
#include "refinement/setup/model_atom_lines.hpp"
#include "refinement/setup/setup_checks.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

using orvl::Fortran_Write;

namespace phase_listing_detail {

// Adds up the atoms of the phases before this one. The result is an offset and not an index: atom
// i of the phase is global atom off + i, with i from 1. With 3 atoms in phase 1 and 5 in phase 2,
// phase 3 gets 8 and its first atom is number 9; phase 1 gets 0.
std::int32_t First_Atom(Model_Type& model, std::int32_t phase) {
  std::int32_t off = 0;
  for (std::int32_t k = 1; k < phase; ++k) off += model.NATM(k);
  return off;
}

// Cuts or fills with blanks to exactly n characters, so that the table columns stay in place. "Fe"
// with n = 4 becomes "Fe  ", and a longer text loses its end.
std::string Padded(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(n, text.size())));
  s.resize(n, ' ');
  return s;
}

// For lines wanted in the summary as well as the listing; Out writes to the listing alone.
void Both(const std::string& text) {
  Setup_List_Line(text);
  Setup_Write_Line(SETUP_SUMMARY_UNIT, text);
}

std::int32_t General_Multiplicity(const Model_Type& model, std::int32_t phase) {
  return model.Phase_Data_Set(phase).Space_Group.Multiplicity;
}

// The multiplicities worked out during the listing of one phase are kept in the run's
// set-up record (Multiplicity_Memo of setup_state.hpp): the atom table and the occupation
// steps ask for the same positions several times.
void Begin_Phase_Listing(Setup_State_Type& setup) { ++setup.current_listing; }
// The counter moves on at the end as well as at the start, so a multiplicity stamped during the
// tables no longer matches afterwards. From 0, the first listing runs as number 1 and leaves the
// counter at 2.
void End_Phase_Listing(Setup_State_Type& setup) { ++setup.current_listing; }

// Gets the multiplicity from the memo or works it out from the space group, then writes it into
// the atom and returns it for the table. The atom number counts from 1 inside the phase.
std::int32_t Store_Site_Multiplicity(Model_Type& model, Setup_State_Type& setup, std::int32_t phase, std::int32_t atom) {
  const std::int32_t a = First_Atom(model, phase) + atom;
  const orvl::Real_Vector_3 x{model.ATOM_PARAMS(a, Atom_Slot::X).Value,
                              model.ATOM_PARAMS(a, Atom_Slot::Y).Value,
                              model.ATOM_PARAMS(a, Atom_Slot::Z).Value};
  // The memo is indexed by the global atom number, so atoms of different phases do not share an
  // entry. The clamp keeps the index between 0 and NATS.
  Multiplicity_Memo& k = setup.memo[static_cast<std::size_t>(std::clamp<std::int32_t>(a, 0, NATS))];
  // A stored value is reused only if it was stamped in the current listing and the position is
  // exactly the same; any change in x, y or z forces a new calculation. While the counter is still
  // 0, before a first listing, the value is worked out on every call.
  if (setup.current_listing == 0 || k.listing != setup.current_listing || k.x != x) {
    k.x = x;
    k.m = orvl::Site_Multiplicity(x, model.Phase_Data_Set(phase).Space_Group);
    k.listing = setup.current_listing;
  }
  // Written on a memo hit too, so the atom's record is up to date after each call.
  model.Atom_Data_Set(a).Items.Site_Mult = k.m;
  return k.m;
}

std::int32_t Store_Site_Occupation(Model_Type& model, Setup_State_Type& setup, std::int32_t phase, std::int32_t atom) {
  const std::int32_t m = Store_Site_Multiplicity(model, setup, phase, atom);
  const float M = static_cast<float>(General_Multiplicity(model, phase));
  const float occ = model.ATOM_PARAMS(First_Atom(model, phase) + atom, Atom_Slot::Occ).Value;
  // A zero multiplicity on either side gives 0 instead of a division by zero. The target is
  // indexed by the atom's number within the phase, so the next phase writes over these values.
  Site_Occupation(setup, atom) = M > 0.0f && m > 0 ? occ / (static_cast<float>(m) / M) : 0.0f;
  return m;
}

}  // namespace phase_listing_detail

using namespace phase_listing_detail;

namespace {

void Out(const std::string& text) { Setup_List_Line(text); }

// Built once, on the first call, and returned by reference afterwards.
const std::string& Dashes() {
  static const std::string d = " " + std::string(80, '-');
  return d;
}

// Here and in Code, a is the global atom number, that is First_Atom plus the number within the
// phase.
float Value(Model_Type& model, std::int32_t a, std::int32_t slot) { return model.ATOM_PARAMS(a, slot).Value; }
float Code(Model_Type& model, std::int32_t a, std::int32_t slot) { return model.ATOM_PARAMS(a, slot).Code; }

/// "Codes: " and the codes of the given slots, under the values of the atom line.
std::string Codes_Line(Model_Type& model, std::int32_t a, std::span<const std::int32_t> slots, std::string_view lead) {
  // Each code takes 10 characters, the same width as a number from Values, so the codes advance
  // column by column with the values above them. The lead only shifts the start: 14 blanks and
  // "Codes: " make 21 characters, against the 22 that precede the values in the crystal table.
  std::string s(lead);
  s += "Codes: ";
  for (std::int32_t k : slots) s += Fortran_Write("(f10.2)", Code(model, a, k));
  return s;
}

// Numbers are joined without a separator, so a slot list of n entries gives 10n characters as long
// as each number fits its field. A longer slot list therefore needs a matching table heading.
std::string Values(Model_Type& model, std::int32_t a, std::span<const std::int32_t> slots) {
  std::string s;
  for (std::int32_t k : slots) s += Fortran_Write("(f10.5)", Value(model, a, k));
  return s;
}

// The table shapes that LIST_PHASE_DATA can choose from. None stands for a phase that gets no atom
// table, though its multiplicities are still stored.
enum class Layout { Crystal, Rigid_Body, Crystal_Magnetic, Modulated, Magnetic, None };

// The tests run from special to general and their order decides the result, because a phase can
// satisfy more than one of them.
Layout Table_Layout(const Phase_Items_Type& it, bool modulated) {
  const Phase_Kind model = Model_Of(it.Jbt);
  if (model == Phase_Kind::Crystal || model == Phase_Kind::Profile_Matching_Fixed || model == Phase_Kind::Symmetry_Modes)
    return Layout::Crystal;
  // Comes before the rigid-body and crystal-magnetic tests, so a phase of those kinds whose
  // symmetry is given as a magnetic group is listed with the crystal table, unless it is
  // modulated.
  if (it.Isy == Symmetry_Input::Magnetic_Group && !modulated) return Layout::Crystal;
  if (model == Phase_Kind::Rigid_Body) return Layout::Rigid_Body;
  if (model == Phase_Kind::Crystal_Magnetic) return Layout::Crystal_Magnetic;
  // Of the modulated phases that get this far, only the kind Modulated has a table of its own. The
  // others must not fall through to the magnetic layout, whose columns have another meaning.
  if (modulated) return model == Phase_Kind::Modulated ? Layout::Modulated : Layout::None;
  return Layout::Magnetic;
}

// Picks three heading lines by the kind of magnetic phase. Within a kind the narrower condition is
// tested first: basis functions before the plain magnetic case, and the multi-helix before the
// other spherical cases. In the opposite order the narrower headings would never be reached.
void Magnetic_Heading(const Phase_Items_Type& it) {
  const char* h[3] = {nullptr, nullptr, nullptr};
  if (it.Jbt == Phase_Kind::Magnetic && it.Isy == Symmetry_Input::Basis_Functions) {
    h[0] = " => Initial parameters (Ci-> Coefficients of basis vectors) ==>";
    h[1] = " Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 ";
    h[2] = "                              C4        C5        C6        C7        C8       C9     MagPhase";
  } else if (it.Jbt == Phase_Kind::Magnetic) {
    h[0] = " => Initial parameters ==>";
    h[1] = " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr";
    h[2] = "                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase";
  } else if (it.Jbt == Phase_Kind::Magnetic_Spherical && it.Hel == Helix_Model::Multi_Helix) {
    h[0] = " => Initial parameters ==>";
    h[1] = " Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi";
    h[2] = "                            Phi       Theta    unused       b11       b22      b33    Mag-Phase";
  } else if (it.Jbt == Phase_Kind::Magnetic_Spherical) {
    h[0] = " => Initial parameters ==>";
    h[1] = " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr";
    h[2] = "                             Moi       Phi       Thi       b11       b22      b33    Magnetic Phase";
  } else if (Model_Of(it.Jbt) == Phase_Kind::Conical) {
    h[0] = " => Initial parameters ==>";
    h[1] = " Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ";
    h[2] = "                            THETA       PHI       P11       P13       P14       P15       P12";
  } else {
    // Leaves before the loop below, since the three pointers are still null here and a string
    // cannot be built from a null pointer.
    return;
  }
  Out("");
  for (const char* line : h) Out(line);
}

/// The form-factor rows and the density model of an atom with form-factor parameters.
void Model_Atom_Table_Lines(Model_Type& model, std::int32_t a) {
  // Gathers the values, codes, shape and local frame of one atom in a listing record, which
  // Model_Atom_Lines turns into text.
  const Atom_Data_Type& d = model.Atom_Data_Set(a);
  Model_Atom_Listing_Type m;
  m.Typ = d.Typ;
  m.N_t = d.Items.N_t;
  // Parameter slots count from 1 and the arrays of the record from 0, hence the shift by one.
  for (std::int32_t s = 1; s <= NAT_P; ++s) {
    m.Value[static_cast<std::size_t>(s - 1)] = Value(model, a, s);
    m.Code[static_cast<std::size_t>(s - 1)] = Code(model, a, s);
  }
  const Run_Items_Type& r = model.RUN_ITEMS;
  // Spc is a shape number that counts from 1. It is used only if it lies within both the number of
  // shapes of the run and the size of the record table; with 2 shapes, Spc = 3 attaches no shape.
  if (d.Items.Spc >= 1 && d.Items.Spc <= std::min(r.N_Shapes, N_SHAPE_RECORDS))
    m.Shape = &r.Shapes[static_cast<std::size_t>(d.Items.Spc - 1)];
  // Declared outside the condition because the record keeps only its address, which must remain
  // valid until the lines are written below.
  Local_Frame_Type frame;
  // The type is padded to four characters before the label test. The frame is computed only for a
  // model label and attached only when Frame_Of_Atom succeeds.
  if (Is_Model_Label(orvl::Pad_Text(d.Typ, 4)) && Frame_Of_Atom(model, a, frame)) m.Frame = &frame;
  for (const std::string& line : Model_Atom_Lines(m)) Out(line);
}

// Always 12 characters: a blank, 6 for the label, a blank and 4 for the type. The table headings
// count on this width.
std::string Label_And_Type(const Atom_Data_Type& d) { return " " + Padded(d.Label, 6) + " " + Padded(d.Typ, 4); }

// Serves two layouts. With magnetic_columns the lines show Mag and Vek and leave out the
// anisotropic terms; without it they show In and Fin, and the six betas where an atom has them.
void Crystal_Table(Model_Type& model, Setup_State_Type& setup, std::int32_t phase, bool magnetic_columns) {
  const std::int32_t off = First_Atom(model, phase);
  const bool sym_file = model.RUN_ITEMS.Sym == 1;
  Out("");
  Out(" => Initial parameters ==>");
  if (magnetic_columns) {
    Out(" Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod  Spc  Mult");
  } else {
    Out(" Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult");
    Out("                             B11       B22       B33       B12       B13       B23");
  }
  for (std::int32_t i = 1; i <= model.NATM(phase); ++i) {
    const std::int32_t a = off + i;
    const Atom_Data_Type& d = model.Atom_Data_Set(a);
    // This call does more than supply the Mult column: it also stores the multiplicity in the atom
    // and the site occupation in the set-up record, so it has to run for every atom, whatever is
    // printed.
    const std::int32_t m = Store_Site_Occupation(model, setup, phase, i);
    // Goes to the symmetry unit and not to the listing, and only when the run asks for that file
    // with Sym = 1.
    if (sym_file) LIST_SITE_SYMMETRY(model, phase, i, SETUP_SYMMETRY_UNIT, !magnetic_columns);
    const auto xyzbo = Values(model, a, Atom_Slot::Position_Line);
    if (magnetic_columns)
      Out(Label_And_Type(d) + Fortran_Write("(2i5,1x)", d.Items.Mag, d.Items.Vek) + xyzbo +
          Fortran_Write("(3i5)", d.Items.N_t, d.Items.Spc, m));
    else
      Out(Label_And_Type(d) + std::string(10, ' ') + xyzbo +
          Fortran_Write("(3x,3i5,i6)", d.Items.In, d.Items.Fin, d.Items.Spc, m));
    Out(Codes_Line(model, a, Atom_Slot::Position_Line, std::string(14, ' ')));
    // Only atoms with N_t = 2 get the extra pair of lines for the betas and their codes. The 22
    // blanks place them under the x, y, z columns.
    if (!magnetic_columns && d.Items.N_t == 2) {
      Out(std::string(22, ' ') + Values(model, a, Atom_Slot::Beta_Line));
      Out(Codes_Line(model, a, Atom_Slot::Beta_Line, std::string(14, ' ')));
    }
    // Atoms with N_t of 4 or 5 carry form-factor parameters, which follow their ordinary lines in
    // either variant of the table.
    if (d.Items.N_t == 4 || d.Items.N_t == 5) Model_Atom_Table_Lines(model, a);
  }
}

// Prints 16 parameters per atom in two rows of eight, each with its row of codes. The long heading
// is needed because the meaning of a parameter depends on how the rigid body is described.
void Rigid_Body_Table(Model_Type& model, Setup_State_Type& setup, std::int32_t phase) {
  const std::int32_t off = First_Atom(model, phase);
  Out("");
  Out(" => Initial parameters ==>");
  Out("");
  Out(" => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters");
  Out("    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB");
  Out("    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, P16:indicator   OR");
  Out("     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, CONNECTIVITY");
  Out("");
  Out(" Atom    Ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     Spc   Mult ");
  Out("                               P9       P10       P11       P12       P13       P14       P15       P16");
  Out("");
  for (std::int32_t i = 1; i <= model.NATM(phase); ++i) {
    const std::int32_t a = off + i;
    const Atom_Data_Type& d = model.Atom_Data_Set(a);
    const std::int32_t m = Store_Site_Occupation(model, setup, phase, i);
    std::string line = Label_And_Type(d) + std::string(10, ' ');
    const auto& first = Atom_Slot::Rigid_Body_Line;
    const auto& second = Atom_Slot::Rigid_Body_Second_Line;
    // With a nonzero Vek the first six values keep five decimals and P7 and P8, the two angles,
    // get three. The field stays 10 wide, so the columns do not move.
    if (d.Items.Vek != 0) {
      line += Values(model, a, std::span(first).first<6>());
      for (std::int32_t k : {first[6], first[7]}) line += Fortran_Write("(f10.3)", Value(model, a, k));
    } else {
      line += Values(model, a, first);
    }
    Out(line + Fortran_Write("(i5,i6)", d.Items.Spc, m));
    Out(Codes_Line(model, a, first, std::string(14, ' ')));
    Out(" P9--> " + std::string(25, ' ') + Values(model, a, second));
    Out(Codes_Line(model, a, second, std::string(14, ' ')));
  }
}

// One line of position parameters and one of codes per atom, followed by the average moment, the
// average betas or both, as N_t directs.
void Modulated_Table(Model_Type& model, Setup_State_Type& setup, std::int32_t phase) {
  const std::int32_t off = First_Atom(model, phase);
  Out("");
  Out(" => Initial parameters ==>");
  Out(" Atom    Ntyp  Max_Qcoeff      x         y         z         B         occ.  N_type  Spc  Mult");
  for (std::int32_t i = 1; i <= model.NATM(phase); ++i) {
    const std::int32_t a = off + i;
    const Atom_Data_Type& d = model.Atom_Data_Set(a);
    const std::int32_t m = Store_Site_Occupation(model, setup, phase, i);
    Out(Label_And_Type(d) + Fortran_Write("(i5,1x)", d.Items.Mag) + Values(model, a, Atom_Slot::Position_Line) +
        Fortran_Write("(3i5)", d.Items.N_t, d.Items.Spc, m));
    Out(Codes_Line(model, a, Atom_Slot::Position_Line, std::string(14, ' ')));
    // The amplitudes of the harmonics are not kept in this build's store; the average
    // moment and betas are its slots 6-8 and 13-18.
    if (d.Items.N_t == 1 || d.Items.N_t == 3) {
      // Skips the five slots x, y, z, B and occupation at the start of the magnetic line, which
      // leaves the three moment components.
      const auto moment = std::span(Atom_Slot::Magnetic_Line).subspan<5>();  // the first moment triple
      Out("MagM0-Moment:" + Values(model, a, moment));
      Out(Codes_Line(model, a, moment, "       "));
    }
    // N_t = 3 passes this test and the one above, so such an atom lists its moment first and then
    // its betas; 1 gives the moment only and 2 the betas only.
    if (d.Items.N_t == 2 || d.Items.N_t == 3) {
      Out(" Beta_0(i,j):" + Values(model, a, Atom_Slot::Beta_Line));
      Out(Codes_Line(model, a, Atom_Slot::Beta_Line, "       "));
    }
  }
}

// Each atom takes four lines: two rows of values, each followed by its codes. Their columns are
// named by Magnetic_Heading, so the two functions must change together.
void Magnetic_Table(Model_Type& model, Setup_State_Type& setup, std::int32_t phase) {
  const Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  const std::int32_t off = First_Atom(model, phase);
  Magnetic_Heading(it);
  // All three prefixes are 7 characters long, so the second row of values starts at the same
  // column whichever is chosen: 7 plus 21 blanks.
  const char* prefix = Model_Of(it.Jbt) == Phase_Kind::Conical ? "P9-15->"
                       : (it.Isy == Symmetry_Input::Basis_Functions || it.Hel == Helix_Model::Multi_Helix)           ? "       "
                                                                 : " Imm-> ";
  for (std::int32_t i = 1; i <= model.NATM(phase); ++i) {
    const std::int32_t a = off + i;
    const Atom_Data_Type& d = model.Atom_Data_Set(a);
    // Stores the multiplicity alone. Unlike the other tables, this one neither prints it nor fills
    // the site occupation of the set-up record.
    Store_Site_Multiplicity(model, setup, phase, i);
    Out(Label_And_Type(d) + Fortran_Write("(2i4)", d.Items.Mag, d.Items.Vek) +
        Values(model, a, Atom_Slot::Magnetic_Line));
    Out(Codes_Line(model, a, Atom_Slot::Magnetic_Line, std::string(14, ' ')));
    Out(std::string(prefix) + std::string(21, ' ') + Values(model, a, Atom_Slot::Magnetic_Second_Line));
    Out(Codes_Line(model, a, Atom_Slot::Magnetic_Second_Line, std::string(14, ' ')));
  }
}

// Phases with symmetry modes need the radii only if their distances are computed; the three other
// kinds get them in every case.
bool Covalent_Radii_Wanted(const Phase_Items_Type& it) {
  const Phase_Kind model = Model_Of(it.Jbt);
  return model == Phase_Kind::Crystal || model == Phase_Kind::Rigid_Body || model == Phase_Kind::Crystal_Magnetic ||
         (model == Phase_Kind::Symmetry_Modes && Computes_Distances(it.Jdi));
}

void Covalent_Radii(Model_Type& model, std::int32_t phase) {
  const std::int32_t off = First_Atom(model, phase);
  for (std::int32_t i = 1; i <= model.NATM(phase); ++i) {
    Atom_Data_Type& d = model.Atom_Data_Set(off + i);
    const std::int32_t nt = d.Items.N_t;
    // For N_t of 1, 4 or 5 the radius is looked up by the atom's label, otherwise by its type.
    // With 4 and 5 the type may be the label of a form-factor model, as Model_Atom_Table_Lines
    // shows.
    const std::string& source = (nt == 1 || nt == 4 || nt == 5) ? d.Label : d.Typ;
    // The starting value gives the radius a defined value even if the lookup leaves it alone.
    float r = 1.4f;
    // At most the first two characters are looked up, so "Fe1" is passed as "Fe". A one-character
    // name is passed as it is.
    orvl::Get_Covalent_Radius(std::string_view(source).substr(0, std::min<std::size_t>(2, source.size())), r);
    d.Items.Cov_Radius = r;
  }
}

}  // namespace

namespace phase_listing_detail {
// Returns a reference, so the same function both stores and reads the value. The index is the
// atom's number within its phase, held between 0 and NATS.
float& Site_Occupation(Setup_State_Type& setup, std::int32_t atom) {
  return setup.site_occ[static_cast<std::size_t>(std::clamp<std::int32_t>(atom, 0, NATS))];
}
}  // namespace phase_listing_detail

void LIST_PHASE_BANNER(const Model_Type& model, std::int32_t phase) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  Out(Dashes());
  Out(Fortran_Write("(a,i3,6x,a)", " => Phase  No.", phase, orvl::Trim_Text(pd.Name)));
  Out(Dashes());
  // With More = 0 the banner ends here, and no plot or cluster file is announced.
  if (it.More == 0) return;
  const char* note = nullptr;
  // Names every case and has no default, so that compilers which check enum switches can point out
  // a newly added kind. The kinds that only break leave the note null and print nothing.
  switch (it.Jvi) {
    case Phase_Files::Structure_Plot_Operators: note = " => Schakal File (*.sch) is output for phase:"; break;
    case Phase_Files::Structure_Plot_Symbol: note = " => STRUPLO File (*.sch) is output for phase:"; break;
    case Phase_Files::Groups_Intensities:
    case Phase_Files::Groups_Amplitudes:
    case Phase_Files::Groups_Pattern:
    case Phase_Files::Groups_Pattern_Widths: note = " => Clusters of overlapped reflections is output for phase:"; break;
    case Phase_Files::None:
    case Phase_Files::Size_Strain:
    case Phase_Files::Size_Strain_Negative: break;
  }
  if (note != nullptr) Both(Fortran_Write("(a,i3)", note, phase));
}

void LIST_PHASE_PATTERN_HEADER(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                               const Main_State_Type& main_state, std::int32_t phase, std::int32_t pattern) {
  const Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  Both(Fortran_Write("(a,i3)", " =>-------> Pattern#", pattern));
  const Data_Job jtyp = model.Phase_Pattern_Data(phase, pattern).Items.Jtyp;
  // The radiation is listed only where the job of the phase differs from that of its pattern. For
  // a calculation job the line "Different job" appears without a radiation line after it.
  if (jtyp != model.Pattern_Data_Set(pattern).Items.Job) {
    Both(Fortran_Write("(a,i3)", " => Different job for phase: ", phase));
    const char* radiation = nullptr;
    switch (jtyp) {
      case Data_Job::X_Rays: radiation = "    X-ray diffraction data"; break;
      case Data_Job::Neutrons: radiation = "    Neutron diffraction data"; break;
      case Data_Job::Neutrons_Tof: radiation = "    Neutron T.O.F. diffraction data"; break;
      case Data_Job::Electrons: radiation = "    Electron diffraction data"; break;
      case Data_Job::X_Ray_Calculation:
      case Data_Job::Neutron_Calculation:
      case Data_Job::Neutron_Tof_Calculation:
      case Data_Job::Electron_Calculation: break;
    }
    if (radiation != nullptr) Both(radiation);
  }
  LIST_STRUCTURAL_MODEL(model, phase, pattern);
  // Magdom_Set counts from 1. A phase without a set, or with a number beyond the record table, is
  // finished here, so anything meant for all phases has to go above this line.
  if (it.Magdom_Set < 1 || it.Magdom_Set > N_MAGDOM_RECORDS) return;
  const Magdom_Record_Type& dom = model.MAGDOM_PARAMS(it.Magdom_Set);
  Both(Fortran_Write("(a,i3)", " => Magnetic Domains read for phase:", phase));
  if (dom.Chiral) Out("    Chirality domains are included for this phase");
  // The lines are handed over one at a time through the callback, which sends them to the listing
  // only.
  Domain_Matrix_Lines(dom, false, [](const std::string& line) { Out(line); });
  // Output_Name returns an empty optional when the file has no name for this run, and then no
  // header is written.
  if (const std::optional<std::string> name =
          Output_Name(Run_File_Code::Domain_Contributions, {model, main_state, messages, pattern, phase}))
    WRITE_DOMAIN_FILE_HEADER(model, read_state, *name, phase);
}

void LIST_PHASE_PROFILE_CHOICE(const Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  // Integrated intensities have no profile, so neither the profile function nor the orientation
  // vector is listed.
  if (model.INTEGRATED_DATA(pattern)) return;
  const Phase_Pattern_Type& pp = model.Phase_Pattern_Data(phase, pattern);
  const Peak_Shape npr = pp.Items.Npr;
  // The choice is reported only if it differs from the pattern's, the phase is not supplied as an
  // integrated list and the run is not a single-crystal job.
  if (npr != model.Pattern_Data_Set(pattern).Items.Npr && !Is_Integrated_List(pp.Items.Irf) &&
      model.RUN_ITEMS.Cry != Run_Job::Single_Crystal) {
    Both(Fortran_Write("(a,i2,a,i3)", " => The ", Code_Number(npr), "th profile function was selected for phase no. ", phase));
    // A phase may choose a function with axial divergence when its pattern did not, so the
    // integration tables are filled here if that has not happened yet. The flag prevents a second
    // filling.
    if (Has_Axial_Divergence(npr) && !orvl::GL_Tables_Set.load()) orvl::Set_Gauss_Legendre_Tables();
  }
  // Printed even when the phase keeps the pattern's profile function, because it stands outside
  // the condition above.
  const auto& v = pp.PO_Axis[0];
  Out(Fortran_Write("(a,3f8.4)", " => Preferred orientation vector: ", v[0], v[1], v[2]));
}

// Lists the counts and the symmetry first, then the atom table, and last the cell content. The
// order matters: the tables fill the multiplicities and site occupations in the set-up record that
// is handed on to the cell content.
void LIST_PHASE_DATA(Model_Type& model_record, const Messages_Type& messages, const Read_State_Type& read_state, Setup_State_Type& setup, std::int32_t phase) {
  Phase_Data_Type& pd = model_record.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  const Phase_Kind model = Model_Of(it.Jbt);
  Out("");
  Out(Fortran_Write("(a,i3)", " =>-------> Data for PHASE:", phase));
  // Purely magnetic phases list moment constraints where the other phases list angle constraints.
  if (Is_Magnetic_Only(model)) {
    Out(Fortran_Write("(a,i4)", " => Number of atoms: ", model_record.NATM(phase)));
    Out(Fortran_Write("(a,i4)", " => Number   of   distance    constraints: ", it.Dis));
    Out(Fortran_Write("(a,i4)", " => Number of magnetic moment constraints: ", it.Mom));
  } else {
    Out(Fortran_Write("(a,i4)", " => Number of atoms: ", model_record.NATM(phase)));
    Out(Fortran_Write("(a,i4)", " => Number of distance  constraints: ", it.Dis));
    Out(Fortran_Write("(a,i4)", " => Number of angle     constraints: ", it.Ang));
  }
  LIST_PHASE_SYMMETRY_AND_REPORTS(model_record, messages, phase);
  // An input error flagged by now ends the listing before the counter, the radii or the tolerance
  // are touched.
  if (read_state.PCR_Error) return;
  // Must come before the first multiplicity is asked for, so that values kept from another listing
  // are not reused.
  Begin_Phase_Listing(setup);
  // Profile matching without atoms has nothing to tabulate. This return skips End_Phase_Listing,
  // which does no harm, as the next Begin_Phase_Listing moves the counter on anyway.
  if (model == Phase_Kind::Profile_Matching_Variable ||
      (model == Phase_Kind::Profile_Matching_Fixed && model_record.NATM(phase) == 0))
    return;
  if (Covalent_Radii_Wanted(it)) Covalent_Radii(model_record, phase);
  // The tolerance is a setting of the library and not an argument, so it stays in force for every
  // call until the reset near the end. A return added in between would leave 0.001 in place for
  // the rest of the run.
  orvl::Set_Tolerance_sp(0.001f);
  // Either a superspace group, or the kind Modulated together with a magnetic group, counts as
  // modulated.
  const bool modulated = it.Superspace != 0 || (model == Phase_Kind::Modulated && it.Magnetic_Group != 0);
  switch (Table_Layout(it, modulated)) {
    case Layout::Crystal: Crystal_Table(model_record, setup, phase, false); break;
    case Layout::Crystal_Magnetic: Crystal_Table(model_record, setup, phase, true); break;
    case Layout::Rigid_Body: Rigid_Body_Table(model_record, setup, phase); break;
    case Layout::Modulated: Modulated_Table(model_record, setup, phase); break;
    case Layout::Magnetic: Magnetic_Table(model_record, setup, phase); break;
    case Layout::None:
      // No table is printed, but the multiplicities are still stored in the atoms, as for the
      // other layouts.
      for (std::int32_t i = 1; i <= model_record.NATM(phase); ++i) Store_Site_Multiplicity(model_record, setup, phase, i);
      break;
  }
  if (model == Phase_Kind::Symmetry_Modes) LIST_SYMMETRY_MODES(model_record, messages, phase);
  LIST_MULTIPLE_CELL_MATRIX(model_record, phase);
  // Has to follow the tables and precede End_Phase_Listing, so that the memo still holds for the
  // positions just listed.
  LIST_CELL_CONTENT(model_record, messages, setup, phase);
  orvl::Reset_Tolerance_sp();
  End_Phase_Listing(setup);
}

// The entries of the set-up sequence.
void WRITE_PHASE_BANNER(const Model_Type& model, std::int32_t phase) { LIST_PHASE_BANNER(model, phase); }

// The job rules are checked between the header and the profile choice, and only for patterns with
// a profile. An input error found by then stops before the profile choice is listed.
void WRITE_PHASE_IN_PATTERN(Model_Type& model, Cycle_Setup_Type& cycle_setup, const Messages_Type& messages,
                            Read_State_Type& read_state, const Main_State_Type& main_state, std::int32_t phase,
                            std::int32_t pattern) {
  LIST_PHASE_PATTERN_HEADER(model, messages, read_state, main_state, phase, pattern);
  if (!model.INTEGRATED_DATA(pattern)) {
    WRITE_PHASE_JOB_RULES(model, cycle_setup, messages, phase, pattern);
    if (read_state.PCR_Error) return;
  }
  LIST_PHASE_PROFILE_CHOICE(model, phase, pattern);
}

void WRITE_PHASE_DATA(Model_Type& model, const Messages_Type& messages, const Read_State_Type& read_state,
                      Setup_State_Type& setup, std::int32_t phase) {
  LIST_PHASE_DATA(model, messages, read_state, setup, phase);
}

// The caller chooses the unit, so the same symmetry lines can go to a file other than the listing.
void WRITE_PHASE_SYMMETRY(Model_Type& model, const Messages_Type& messages, std::int32_t phase, std::int32_t unit) {
  LIST_PHASE_SYMMETRY(model, messages, phase, unit);
}

}  // namespace ks
