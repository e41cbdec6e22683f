// magnetic_listing.cpp
// The set-up listings of magnetic and modulated phases: the banners that name the model of
// a phase in each pattern, the comments of the conical model, the header of the
// domain-contributions file, and the propagation vectors with their equivalence to their
// opposites.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "library/metrics/kvector_groups.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/setup/phase_listing.hpp"
#include "refinement/setup/phase_listing_internal.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

using orvl::Fortran_Write;

namespace {

// Writes the set-up texts of magnetic and modulated phases: model banners, notes on the conical
// model, the header of the domain file and the list of propagation vectors. Listing text goes
// through Out, shorter lines for the summary through Summary, and domain records to a unit of
// their own that stays open from phase to phase. The banners only read the model, while
// LIST_PROPAGATION_VECTORS also stores in the phase whether each vector is equivalent to its
// opposite.
void Out(std::string_view text) { Setup_List_Line(text); }
void Summary(std::string_view text) { Setup_Write_Line(SETUP_SUMMARY_UNIT, text); }
// Appends the phase number in two columns, so phase 3 ends the text with a blank and a 3.
std::string Phase_Tail(std::string_view text, std::int32_t phase) { return Fortran_Write("(a,i2)", std::string(text), phase); }

/// The unit of the domain-contributions file, open from its first header to the end of the run.
constexpr int DOMAIN_FILE_UNIT = 30;

}  // namespace

// Fixed text apart from the phase number. LIST_MAGNETIC_BANNERS calls it for conical phases after
// their banner.
void WRITE_CONICAL_COMMENTS(std::int32_t phase) {
  Out(Fortran_Write("(a,i3)", " ==> Comments on Magnetic Refinement of phase:", phase));
  Out("    Magnetic structure factor calculated for a conical");
  Out("    structure following the reference:");
  Out(" ");
  Out("  -> Conical spiral configurations, Phys. Rev. 126(2), 556 (1962)");
  Out(" ");
  Out("  -> P6 is the magnetic moment of the atom (in Bohr magnetons)");
  Out("  -> P7 is the half-angle cone of the atom (degrees)");
  Out("  -> P8 is the magnetic phase of the atom ");
  Out("  -> P9    of the first atom correspond to Phi");
  Out("  -> P10   of the first atom correspond to Theta");
  Out("  (Phi,Theta) are the spherical angles(degrees) of the cone axis");
  Out(" ");
  Out("   It is recommended to generate the reflections using L-1 as ");
  Out("   Space group symbol and use for conical structures the value");
  Out("   IRF=0 (Generates satellites+ fundamentals). For a pure helix");
  Out("   IFR=-1 (only satellites are generated)");
  Out("   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)");
  Out("   ");
}

// Only the first line depends on the phase; the rest is a fixed banner.
void WRITE_RIGID_BODY_BANNER(std::int32_t phase) {
  Out(Fortran_Write("(a,i3)", " ==>  Rigid Body constraints for phase ", phase));
  Out("==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <==");
  Out("                 Rigid bodies, Z-matrices and TLS of the Kestrane suite");
  Out("                 See Kestrane Manual for more informations");
  Out("                 =========================================");
}

namespace phase_listing_detail {

// The tests are independent and not one else-if chain, so a phase can print the banner of its
// kind, then the lines of its helix model, then the time-reversal line.
void LIST_MAGNETIC_BANNERS(const Model_Type& model, std::int32_t phase) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = d.Items;
  const Phase_Kind jbt = it.Jbt;
  if (jbt == Phase_Kind::Magnetic_Symmetry_Modes) {
    Out(" => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes");
    Summary(Phase_Tail(" => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic "
                       "symmetry modes for phase:",
                       phase));
  }
  if (jbt == Phase_Kind::Magnetic) {
    Out(" => Magnetic Structure Refinement");
    Summary(Phase_Tail(" => Magnetic Structure Refinement for phase:", phase));
  }
  if (jbt == Phase_Kind::Magnetic_Spherical) {
    Out(" => Magnetic Structure Refinement (Spherical)");
    Summary(Phase_Tail(" => Magnetic Structure Refinement (Spherical) for phase:", phase));
  }
  // Model_Of picks the banner and the sign of the kind picks the wording: negative kinds get the
  // spherical text. A modulated phase prints one extra line first.
  if (Model_Of(jbt) == Phase_Kind::Crystal_Magnetic || Model_Of(jbt) == Phase_Kind::Modulated_Crystal_Magnetic) {
    if (Model_Of(jbt) == Phase_Kind::Modulated_Crystal_Magnetic) Out(" => Modulated structure description");
    const std::string text = Is_Negative(jbt) ?
 " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement"
                                     : " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement";
    Out(text);
    Summary(Phase_Tail(text + " for phase:", phase));
  }
  // Unlike the summary lines above, those of the two helix models carry no phase number.
  if (it.Hel == Helix_Model::Perpendicular) {
    Out(" => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0");
    Out("    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )");
    Summary(" => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0");
  }
  if (it.Hel == Helix_Model::Multi_Helix) {
    Out(" => Multi Helical structure described in real space");
    Out("    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined simultaneously)");
    Out("    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}");
    Out("    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame (u,v,w)");
    Out("    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix");
    Summary(" => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase ");
  }
  if (Model_Of(jbt) == Phase_Kind::Conical) {
    Out(" => Magnetic model: conical spiral");
    Summary(Phase_Tail(" => Magnetic model: conical spiral for phase:", phase));
    // The conical notes go to the listing only; the summary keeps the single line above.
    WRITE_CONICAL_COMMENTS(phase);
  }
  if (d.N_Time_Reversal > 0) Out(" => Time reversal operations used to describe magnetic symmetry");
}

// Writes one population line and three matrix rows per domain. The lines go through w, so the
// caller decides where they end up, while file sets the layout.
void Domain_Matrix_Lines(const Magdom_Record_Type& dom, bool file, const std::function<void(const std::string&)>& w) {
  // The file gives the populations and codes in wider fields, and the translations.
  const char* two = file ? "(a,i2,a,2f12.4,a,2f12.4)" : "(a,i3,a,2f8.4,a,2f8.2)";
  // Each format must match its argument list: two takes a pair of populations and a pair of codes,
  // for a chiral record, and one takes a single value of each.
  const char* one = file ? "(a,i2,a,f12.4,a,f12.4)" : "(a,i3,a,f8.4,a,f8.2)";
  // The clamp keeps the index inside the record's arrays, and a negative count writes nothing.
  const std::int32_t n = std::clamp(dom.N_Domains, 0, N_MAGDOM_DOMAINS);
  for (std::int32_t d = 0; d < n; ++d) {
    const auto k = static_cast<std::size_t>(d);
    // In a chiral record the first index of Population and Code is the chirality and the second
    // the domain, so both values on the line belong to the same matrix.
    if (dom.Chiral)
      w(Fortran_Write(two, "      Matrix of Magnetic Domain #:", d + 1, " -> Populations: ", dom.Population[0][k],
                      dom.Population[1][k], "  Codes:", dom.Code[0][k], dom.Code[1][k]));
    else
      w(Fortran_Write(one, "      Matrix of Magnetic Domain #:", d + 1, " -> Population: ", dom.Population[0][k],
                      "  Code:", dom.Code[0][k]));
    for (std::size_t r = 0; r < 3; ++r) {
      const auto& row = dom.Rotation[k][r];
      std::string line = Fortran_Write("(20x,3i4)", row[0], row[1], row[2]);
      // Row r of the matrix ends with component r of the translation, so each line reads as one
      // row of the full operator.
      if (file && dom.Crystallographic) line += Fortran_Write("(f8.4)", dom.Translation[k][r]);
      w(line);
    }
  }
}

void WRITE_DOMAIN_FILE_HEADER(const Model_Type& model, Read_State_Type& read_state, const std::string& name,
                              std::int32_t phase) {
  const Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  // Magdom_Set counts from 1. A value outside the table means there is no record to describe, and
  // the file is neither opened nor touched.
  if (it.Magdom_Set < 1 || it.Magdom_Set > N_MAGDOM_RECORDS) return;
  const Magdom_Record_Type& dom = model.MAGDOM_PARAMS(it.Magdom_Set);
  // One file per run: the headers of the later phases follow those of the first.
  if (orvl::Unit_Of_File(name) != DOMAIN_FILE_UNIT) {
    // Reached only while the file is not yet attached to this unit. Opening it again with Replace
    // for a later phase would erase the headers already written.
    if (orvl::Open_Unit(DOMAIN_FILE_UNIT, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Readwrite) !=
        orvl::Iostat_OK) {
      // The failure is recorded in the read state, and the return keeps any record from being
      // written to a unit that did not open.
      Set_PCR_Error(read_state, " => Error opening the file of magnetic-domain contributions: " + name + Unit_Failure_Reason_Text());
      return;
    }
  }
  const auto w = [](const std::string& s) { orvl::Write_Record(DOMAIN_FILE_UNIT, s); };
  w(Fortran_Write("(a,i2)", " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase:",
                  phase));
  w(" => Calculations displayed only for the first cycle");
  if (dom.Chiral) w("  => Chirality domains are included for this phase");
  // The same clamp as in Domain_Matrix_Lines, so the column labels below agree with the matrices
  // listed.
  const std::int32_t n = std::clamp(dom.N_Domains, 0, N_MAGDOM_DOMAINS);
  Domain_Matrix_Lines(dom, true, w);
  w("   ");
  w("  =====================================================================================");
  w(dom.Chiral ? "  = h      k      l      F2mag      F2-for each domain + F2-for each chirality domain ="
               : "  = h      k      l      F2mag                  F2-for each domain                    =");
  w("  =====================================================================================");
  // The 31 blanks span the h, k, l and F2mag columns of the title above, so the labels start at
  // the first domain column.
  std::string labels(31, ' ');
  // Each label is ten characters wide, eight of text and two of number. A chiral record with two
  // domains gives D: 1, D: 2, Ch: 1, Ch: 2, with all the domains before the chirality partners.
  for (std::int32_t d = 1; d <= n; ++d) labels += Fortran_Write("(a,i2)", "      D:", d);
  if (dom.Chiral)
    for (std::int32_t d = 1; d <= n; ++d) labels += Fortran_Write("(a,i2)", "     Ch:", d);
  w(orvl::Trim_Text(labels));
}

}  // namespace phase_listing_detail

// Works in two passes over the vectors: the first computes and stores IBZ, the second prints
// vectors and codes. The marks set in between depend on the IBZ values of the first pass. A phase
// without vectors prints nothing.
void LIST_PROPAGATION_VECTORS(Model_Type& model, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const std::int32_t nvk = std::clamp(d.Items.Nvk, 0, N_EQ);
  if (nvk == 0) return;
  const std::string lattice = Phase_Lattice_Letter(d);
  // The marks affect only the text of the listing; no vector is removed from the model.
  std::vector<bool> used(static_cast<std::size_t>(nvk), true);
  for (std::int32_t k = 1; k <= nvk; ++k) {
    const orvl::Real_Vector_3 v = Propagation_Vector(model, phase, k);
    // A reference into the phase, so the assignment below changes the model. Vectors count from 1
    // and IBZ from 0.
    std::int32_t& ibz = d.IBZ[static_cast<std::size_t>(k - 1)];
    // A vector equals its opposite when 2k is a reciprocal-lattice vector: on a primitive lattice
    // (0 0 0.5) gives 1 and (0 0 0.25) gives 0.
    ibz = orvl::K_Equiv_Minus_K(v, lattice) ? 1 : 0;
    const std::string tail = orvl::Pad_Text("  Lattice: " + lattice + "  <=" + orvl::Pad_Text(d.Space_Group_Symbol, 20), 36);
    Out(Fortran_Write("(a,i3,a,3f10.5,a,i2,a)", " k-vector: ", k, " -> ", v[0], v[1], v[2], "       IBZ: ", ibz, tail));
  }
  // A non-zero marker means that the list holds the vectors first and their opposites after them.
  const bool completed = d.Items.Nvk_Marker != 0;
  // With four vectors the second half is 3 and 4. One whose IBZ is 1 repeats its partner in the
  // first half up to a lattice vector, so it is marked as not used.
  if (completed)
    for (std::int32_t k = nvk / 2 + 1; k <= nvk; ++k)
      if (d.IBZ[static_cast<std::size_t>(k - 1)] == 1) used[static_cast<std::size_t>(k - 1)] = false;
  Out("");
  if (!completed) {
    Out(Fortran_Write("(a,i3)", " => Number of propagation vectors [K] = ", nvk));
  } else {
    Out(" => The list of [K] vectors has been augmented with [-K]");
    Out("");
    Out("");
    // The number printed is the full length of the list, including vectors that are marked below
    // as not used.
    Out(Fortran_Write("(a,i3,a)", " => Number of propagation vectors [K]+[-K] = ", nvk,
                      " -> The effective number may be lower if some Ks are equivalent to -K"));
  }
  for (std::int32_t k = 1; k <= nvk; ++k) {
    const orvl::Real_Vector_3 v = Propagation_Vector(model, phase, k);
    std::string line = Fortran_Write("(a,i3,3f10.4)", " => Vector [K]: ", k, v[0], v[1], v[2]);
    if (!used[static_cast<std::size_t>(k - 1)]) line += " -> Not used (eq. to a previous k-vector)";
    Out(line);
    // The refinement codes are printed for every vector, those marked as not used included.
    Out(Fortran_Write("(a,i3,3f10.2)", "          Code: ", k, model.KVEC_PARAMS(phase, k, 1).Code,
                      model.KVEC_PARAMS(phase, k, 2).Code, model.KVEC_PARAMS(phase, k, 3).Code));
  }
}

}  // namespace ks
