// rigid_body_listings.cpp
// The listings of the rigid-body groups of a phase after their set-up (phase header, masses
// and centres of mass, group heads, orientation, TLS tensors and their principal axes, atom
// lines, satellites with their distances and angles) and the free atoms of the phase with
// the conversion of their Uij into betas.
#include <cmath>
#include <cstdlib>

#include "library/math/general_maths.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/rigid_bodies/rigid_body_groups.hpp"
#include "refinement/rigid_bodies/rigid_body_internal.hpp"

namespace ks {

using orvl::Fortran_Write;
using orvl::Multiply;
using namespace rbg_detail;

namespace {

// Two angular factors in L take the squared conversion. S carries one angle and one length, so
// Degrees is applied once there.
constexpr float Square_Degrees = 3282.8064f;  // (180/pi)^2
constexpr float Degrees = 57.29578f;
// Held in double so that the sum in Free_Atom is rounded to float once, at the end.
constexpr double Two_Pi_Squared = 19.739208802178716;

// Text for a unit that is not open is dropped silently, and the result of the write is ignored, so
// a listing problem never stops the run.
void Write_To(int unit, std::string_view text) {
  if (orvl::Unit_Is_Connected(unit)) (void)orvl::Write_Record(unit, text);
}

/// The line shown on the screen and written to the listing.
void Both(Messages_Type& messages, const std::string& text) {
  WRITE_MESSAGE(messages, text);
  List(text);
}

// A row outside 1 .. NATS, such as reference atom 0 meaning none, gives six blanks instead of a
// stop, and the columns keep their width.
std::string Label_Of(Model_Type& model, std::int32_t row) {
  if (row < 1 || row > NATS) return std::string(6, ' ');
  return orvl::Pad_Text(model.Atom_Data_Set(row).Label, 6);
}

/// The centre of mass of a group in fractional coordinates (its origin without masses).
Rbg_Vector Centre_Of_Mass(Model_Type& model, std::int32_t phase, const Rigid_Body_Group_Type& g) {
  // Centre_Mass is a Cartesian offset from the group origin. It is therefore turned into
  // fractional coordinates before the fractional Origin is added, and it is not read at all when
  // IPG is not 1.
  if (g.IPG != 1) return g.Origin;
  const Rbg_Vector f = Multiply(Orth_Cr(model, phase), g.Centre_Mass);
  return {f[0] + g.Origin[0], f[1] + g.Origin[1], f[2] + g.Origin[2]};
}

// Writes the tensors as three matrix rows, T, L and S side by side, once to the listing and once
// in a narrower layout as messages. The conversion to degrees is made on local copies, so the
// group record keeps its radian values.
void List_TLS_Block(Model_Type& model, const Cycle_State_Type& cycle, const Messages_Type& messages,
                    Rigid_Bodies_State_Type& rigid_bodies, std::int32_t phase, std::int32_t g) {
  const Rigid_Body_Group_Type& grp = Rbg_Group(rigid_bodies, g);
  const Rbg_Vector q = Centre_Of_Mass(model, phase, grp);
  const auto& T = grp.T_Tensor;
  std::array<float, 6> L{};
  for (std::size_t k = 0; k < 6; ++k) L[k] = grp.L_Tensor[k] * Square_Degrees;
  std::array<float, 9> S{};
  for (std::size_t k = 0; k < 9; ++k) S[k] = grp.S_Tensor[k] * Degrees;
  // T and L: 11 22 33 12 13 23; S: 11 22 33 12 13 23 21 31 32.
  const std::array<float, 3> t1{T[0], T[3], T[4]}, l1{L[0], L[3], L[4]}, s1{S[0], S[3], S[4]};
  // T and L are symmetric and show their upper triangle: row 2 is 22 23, hence indices 1 and 5. S
  // is not symmetric and needs full rows: row 2 is 21 22 23, hence 6, 1, 5, and row 3 is 31 32 33,
  // hence 7, 8, 2.
  const std::array<float, 2> t2{T[1], T[5]}, l2{L[1], L[5]};
  const std::array<float, 3> s2{S[6], S[1], S[5]}, s3{S[7], S[8], S[2]};
  List(Fortran_Write("(a,a,3f6.3)", " ==> TLS option: coord. ", "of centre of mass:", q));
  // The slashes in the format split the output into several records, and List takes one line at a
  // time. The arguments run row by row across the three tensors, so their order must follow the
  // format.
  for (const auto& line :
       orvl::Fortran_Write_Records(
           "('    |',3(f6.4,' '),'|    |', 3(f6.2,' '),'|    |',3(f6.4,' '),'|',/, ' T= |       ',2(f6.4,' '),"
           "'| L= |       ',2(f6.2,' '),'| S= |', 3(f6.4,' '),'|'/ '    |              ',(f6.4,' '),'|    |      "
           "        ',(f6.2,' '),'|    |', 3(f6.4,' '),'|')",
           t1, l1, s1, t2, l2, s2, T[2], L[2], s3))
    List(line);
  WRITE_MESSAGE(messages, Fortran_Write("(a,a,3f7.3)", " ==> TLS option: coord.", " of centre of mass:", q));
  WRITE_MESSAGE(messages,
                Fortran_Write("(1X,2X,'|',3(f6.4,1X),'|',1X,2X,'|', 3(f6.2,1X),'|',1X,2X,'|',3(f6.4,1X),'|')", t1, l1, s1));
  WRITE_MESSAGE(messages, Fortran_Write("(1X,'T=|',7X,2(f6.4,1X),'|',1X,'L=|',7X,2(f6.2,1X),'|',1X,'S=|',3(f6.4,1X),'|')",
                                            t2, l2, s2));
  WRITE_MESSAGE(messages,
                Fortran_Write("(1X,2X,'|',14X,(f6.4,1X),'|',1X,2X,'|',14X,(f6.2,1X),'|',1X,2X,'|', 3(f6.4,1X),'|')", T[2],
                              L[2], s3));
  // The unconverted L_Tensor goes in here, because the callee applies Square_Degrees itself;
  // passing the local L would convert it twice.
  WRITE_TLS_PRINCIPAL_AXES(grp.Label, grp.T_Tensor, grp.L_Tensor, g, Listing_Unit, Summary_Unit,
                           cycle.CURRENT_CYCLE, model.RUN_ITEMS.NCY);
}

// Announces a group when its first atom is reached; row is that atom, and its label prefix names
// the group.
void Group_Head(Model_Type& model, const Cycle_State_Type& cycle, Messages_Type& messages,
                Rigid_Bodies_State_Type& rigid_bodies, std::int32_t phase, std::int32_t g, std::int32_t row) {
  const Rigid_Body_Group_Type& grp = Rbg_Group(rigid_bodies, g);
  // The sign of Option is the listing switch: negative asks for output, zero or positive keeps the
  // group silent. The magnitude selects the kind of group.
  if (grp.Option >= 0) return;
  const std::int32_t option = std::abs(grp.Option);
  const std::string prefix = Row(rigid_bodies.RBG_LABEL_PREFIX, row);
  if (option == 1 || option == 3 || option == 5) {
    const std::string head = Fortran_Write("(a,a,a,i2)", " ==> Standard option : rigid-body group ", prefix, " Nr ", g);
    WRITE_MESSAGE(messages, " ");
    WRITE_MESSAGE(messages, head);
    List("");
    List(head);
    if (option == 3) Both(messages, " ==> Generating spherical coordinates");
  } else if (option == 2) {
    // A satellite with a single reference atom shows it twice: references 7 and 0 print the label
    // of row 7 in both places.
    const std::int32_t second = grp.Ref_Atom[1] != 0 ? grp.Ref_Atom[1] : grp.Ref_Atom[0];
    Both(messages, Fortran_Write("(a,a,a,i2,a,a,a,a,a,i2)", " ==> Satellite group ", prefix, " Nr ", g,
                            "  -> reference atoms : (", Label_Of(model, grp.Ref_Atom[0]), ",", Label_Of(model, second),
                            ") of group Nr ", grp.Main_Group));
  }
  // Molecule groups are left out here, and Atom_Line skips their atoms too, so option -4 adds no
  // line to this part of the listing.
  if (grp.Option != -4)
    Both(messages, Fortran_Write("(a,a,a,3f6.3,a,f6.3,a,f6.3,a,f6.3)", " ", grp.Label, " :", grp.Origin, "    Theta :",
                            grp.Theta, "  Phi :", grp.Phi, "  Chi :", grp.Chi));
  if (grp.Option == -5) List_TLS_Block(model, cycle, messages, rigid_bodies, phase, g);
  // Column titles for the lines that Atom_Line writes next for these same options; a change of its
  // format has to be matched here.
  if (option == 1 || option == 3 || option == 5) Both(messages, " Nr   X     Y     Z     Biso      D     Alpha     Rz");
}

std::string Zero_Distance(Model_Type& model, std::int32_t a, std::int32_t b) {
  return " **** The distance (" + Label_Of(model, a) + ")-(" + Label_Of(model, b) + ") is zero ****";
}

// Lists the distance from the atom to its first reference atom and the angle at that reference
// between the atom and the second one. The angle comes from the three side lengths by the cosine
// rule: with d1 = d12 = d2 = 1 the cosine is (1 + 1 - 1) / 2 = 0.5, giving 60 degrees.
void Satellite_Atom(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase,
                    const Rigid_Body_Group_Type& grp, std::int32_t row) {
  const auto& C = Cr_Orth(model, phase);
  const Rbg_Vector x = Xl3(model, row, Atom_Slot::X);
  // Differences are taken in fractional coordinates; Mat_Vec_Modulus with the matrix C of the cell
  // turns them into Cartesian lengths.
  const auto diff = [](const Rbg_Vector& a, const Rbg_Vector& b) { return Rbg_Vector{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
  const Rbg_Vector& r1 = grp.Ref_Pos[0];
  const Rbg_Vector& r2 = grp.Ref_Pos[1];
  const std::int32_t ref1 = grp.Ref_Atom[0], ref2 = grp.Ref_Atom[1];
  // Reference atom 0 is legal and prints as 0; passing it straight to Row would stop the run.
  const auto number = [&](std::int32_t r) { return r >= 1 && r <= NATS ? Row(rb.RBG_LABEL_NUMBER, r) : 0; };
  const std::int32_t n = number(row);
  const float B = Xl(model, row, Atom_Slot::Biso);
  const float d1 = orvl::Mat_Vec_Modulus(C, diff(r1, x));
  // A zero distance is reported but the listing goes on, with the angle left at 0.
  if (d1 < 1.0e-6f) Both(messages, Zero_Distance(model, row, ref1));
  float angle = 0.0f;
  if (ref2 != 0) {
    const float d12 = orvl::Mat_Vec_Modulus(C, diff(r2, r1));
    if (d12 < 1.0e-6f) {
      WRITE_MESSAGE(messages, " *** PB of distance in the main chain ***");
      Both(messages, Zero_Distance(model, ref2, ref1));
    }
    const float d2 = orvl::Mat_Vec_Modulus(C, diff(r2, x));
    if (d2 < 1.0e-6f) Both(messages, Zero_Distance(model, row, ref2));
    // Both lengths are divisors, so the angle is computed when neither vanishes. The clamp matters
    // for atoms in line, where rounding can push the cosine just past 1 and outside the domain of
    // the arc cosine.
    if (d12 >= 1.0e-6f && d1 >= 1.0e-6f)
      angle = orvl::Acos_Deg_sp(std::clamp((d1 * d1 + d12 * d12 - d2 * d2) / (2.0f * d12 * d1), -1.0f, 1.0f));
  }
  // A zero angle stands for no second reference, coinciding atoms, or an atom lying in the
  // direction of the second reference; each of these takes the short form without an angle.
  if (ref2 != 0 && std::fabs(angle) > 1.0e-7f) {
    Both(messages, Fortran_Write("(' ',i2,3f6.3,f8.3,' D(',i2,'-',i2,') :',f6.3,' (',i2,'-',i2,'-',i2,') :',f8.3,' RZ:',f6.3)",
                            n, x, B, n, number(ref1), d1, n, number(ref1), number(ref2), angle, Row(rb.RBG_PHI, row)));
  } else {
    Both(messages, Fortran_Write("(1x,i2,3f6.3,f8.3,a,i2,a,i2,a,f6.3,a,f6.3)", n, x, B, " D(", n, "-", number(ref1), ") :", d1,
                            "                      RZ:", Row(rb.RBG_PHI, row)));
  }
}

void Atom_Line(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase, std::int32_t g, std::int32_t row) {
  const Rigid_Body_Group_Type& grp = Rbg_Group(rb, g);
  // Same switch as in Group_Head, so a group without a head gets no atom lines either.
  if (grp.Option >= 0) return;
  const std::int32_t option = std::abs(grp.Option);
  if (option == 2) {
    Satellite_Atom(model, messages, rb, phase, grp, row);
  } else if (option != 4) {
    Both(messages, Fortran_Write("(1x,i2,3f6.3,4f8.3)", Row(rb.RBG_LABEL_NUMBER, row), Xl3(model, row, Atom_Slot::X),
                            Xl(model, row, Atom_Slot::Biso), Row(rb.RBG_R, row), Row(rb.RBG_THETA, row),
                            Row(rb.RBG_PHI, row)));
  }
}

/// The listing and the Uij conversion of a free atom.
void Free_Atom(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase, std::int32_t row) {
  // A negative value asks for the position line. The conversion below does not depend on it.
  if (Xl(model, row, Atom_Slot::Rgb_Kind) < 0.0f)
    Both(messages, Fortran_Write("(1x,a,3f6.3,a,f6.3)", Label_Of(model, row), Xl3(model, row, Atom_Slot::X), "  Biso:",
                            Xl(model, row, Atom_Slot::Biso)));
  std::array<float, 6> u{};
  float sum = 0.0f;
  for (std::int32_t k = 0; k < 6; ++k) {
    u[static_cast<std::size_t>(k)] = Xl(model, row, Atom_Slot::Beta11 + k);
    // Absolute values are summed so that terms of opposite sign cannot cancel and make an
    // anisotropic atom look isotropic.
    sum += std::fabs(u[static_cast<std::size_t>(k)]);
  }
  // With all six terms zero there is nothing to convert; the atom leaves here with its flag slot
  // untouched.
  if (sum < 1.0e-7f) return;
  // For a free atom this slot holds a flag, not an angle: 1 means the six values are Uij, 0 leaves
  // them as they stand, and any other value ends the run.
  const std::int32_t flag = orvl::Nint(Xl(model, row, Atom_Slot::Theta_RGB));
  if (flag == 1) {
    // This and the next assignment change state shared by the whole run, not by this atom alone.
    rb.Uij_Kind = "Uij";
    model.RUN_ITEMS.Dum = Convergence_Rule::Profile_Matching;
    const auto& A = Orth_Cr(model, phase);
    // U symmetric from 11 22 33 12 13 23; beta = 2 pi^2 A U A^T.
    const double U[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
    // One element of the product, summed in double. For an orthogonal cell with 10 Angstrom edges
    // A is 0.1 on its diagonal, so U11 = 0.02 gives beta11 = 19.7392 x 0.1 x 0.02 x 0.1 = 0.00395.
    const auto beta = [&](int j, int k) {
      double s = 0.0;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) s += static_cast<double>(A[j][a]) * U[a][b] * static_cast<double>(A[k][b]);
      return static_cast<float>(Two_Pi_Squared * s);
    };
    // The order 11 22 33 12 13 23 is that of the six consecutive slots starting at Beta11.
    const std::array<float, 6> b{beta(0, 0), beta(1, 1), beta(2, 2), beta(0, 1), beta(0, 2), beta(1, 2)};
    for (std::int32_t k = 0; k < 6; ++k) Xl(model, row, Atom_Slot::Beta11 + k) = b[static_cast<std::size_t>(k)];
  } else if (flag != 0) {
    WRITE_MESSAGE(messages, "Error in converting atomic temperature factors");
    Fatal_Stop(messages, "Parameter xl(iat,15) is 1 (Uij)");
  }
  if (Xl(model, row, Atom_Slot::Phi_RGB) < 0.0f) {
    std::array<float, 6> b{};
    // Read back from the store, so the lines show the values that the atom now holds.
    for (std::int32_t k = 0; k < 6; ++k) b[static_cast<std::size_t>(k)] = Xl(model, row, Atom_Slot::Beta11 + k);
    const std::string converting = "==> Converting " + orvl::Pad_Text(rb.Uij_Kind, 3) + " factors into Betaij factors";
    List(converting);
    List(Fortran_Write("(a,6f10.5)", " Betaij: ", b));
    if (flag != 0) WRITE_MESSAGE(messages, converting);
    WRITE_MESSAGE(messages, Fortran_Write("(a,6f10.5)", " ", b));
  }
  // Clearing the flag marks the values as betas; otherwise another listing pass would apply the
  // conversion to them a second time.
  Xl(model, row, Atom_Slot::Theta_RGB) = 0.0f;
}

}  // namespace

void WRITE_TLS_PRINCIPAL_AXES(const std::string& label, const std::array<float, 6>& t, const std::array<float, 6>& l,
                              std::int32_t group, std::int32_t listing, std::int32_t summary, std::int32_t cycle,
                              std::int32_t ncycle) {
  // The listing receives the axes on every call, the summary just in the last cycle.
  const bool last = cycle == ncycle;
  const auto both = [&](const std::string& text) {
    Write_To(listing, text);
    if (last) Write_To(summary, text);
  };
  // Expands the packed order 11 22 33 12 13 23 into a full symmetric matrix and diagonalizes it.
  // The factor scales the eigenvalues and leaves the axes unchanged: with 100, a principal T value
  // of 0.02 is listed as 2.0.
  const auto axes = [&](const std::array<float, 6>& v, float factor, const char* head) {
    orvl::Real_Matrix_3x3 a{};
    a[0][0] = factor * v[0];
    a[1][1] = factor * v[1];
    a[2][2] = factor * v[2];
    a[0][1] = a[1][0] = factor * v[3];
    a[0][2] = a[2][0] = factor * v[4];
    a[1][2] = a[2][1] = factor * v[5];
    orvl::Real_Vector_3 e{};
    orvl::Real_Matrix_3x3 V{};
    orvl::Diagonalize_Sym_3x3(a, e, V);
    both(orvl::Trim_Text(head) + Fortran_Write("(i2,a,a,a)", group, "(", label, ")"));
    both("    Eigen Value ---->    Eigen vector(Orth. syst.)");
    // Eigenvector k is column k of V, so the row index runs along the printed line.
    for (std::size_t k = 0; k < 3; ++k)
      both(Fortran_Write("(3x,f10.4,a,3(1x,f10.5))", e[k], "   ----", V[0][k], V[1][k], V[2][k]));
  };
  if (last)
    for (const char* text : {"", " => TL-tensors of RBG defined for the refined phase(s) below:", ""})
      Write_To(summary, text);
  axes(t, 100.0f, " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no.");
  axes(l, Square_Degrees, " => Diagonalization of L-tensor(degrees**2) of RBG no. ");
  if (last) Write_To(summary, " ");
}

namespace rbg_detail {

// Relies on the group range RBG_NG_BEFORE + 1 .. RBG_NGROUP left by the set-up of this phase. It
// also changes the model, since Free_Atom converts values in the store.
void List_Groups(Model_Type& model, const Cycle_State_Type& cycle, Messages_Type& messages, Rigid_Bodies_State_Type& rb,
                 std::int32_t phase, std::int32_t nat, std::int32_t offset) {
  bool listed = false;
  // The phase header appears if at least one group asks for output; a phase without such a group
  // goes on without it.
  for (std::int32_t g = rb.RBG_NG_BEFORE + 1; g <= rb.RBG_NGROUP; ++g) listed = listed || Rbg_Group(rb, g).Option < 0;
  if (listed) {
    WRITE_MESSAGE(messages, " ");
    WRITE_MESSAGE(messages, Fortran_Write("(a,i2)", "==========> Phase ", phase));
    List("");
    List(Fortran_Write("(a,i2)", " ==========> Phase ", phase));
  }
  for (std::int32_t g = rb.RBG_NG_BEFORE + 1; g <= rb.RBG_NGROUP; ++g) {
    const Rigid_Body_Group_Type& grp = Rbg_Group(rb, g);
    // The magnitude is tested, so masses are listed for option 3 groups of either sign.
    if (std::abs(grp.Option) != 3 || grp.IPG != 1) continue;
    List("");
    List(Fortran_Write("(a,i2,a,f8.1,a)", " => Mass of RBG no.: ", g, " is ", grp.Mass, " atomic units"));
    List(Fortran_Write("(a,3f9.4)", " => Fractional coordinates of the Center of Mass:", Centre_Of_Mass(model, phase, grp)));
    List("");
  }
  // The group number is not read from the atoms but counted along the rows, so groups must be
  // stored in the order of their atoms. With RBG_NG_BEFORE = 3 and atom numbers 1 2 0 1 2, the
  // rows belong to groups 4, 4, none, 5, 5.
  std::int32_t g = rb.RBG_NG_BEFORE;
  for (std::int32_t k = 1; k <= nat; ++k) {
    const std::int32_t row = offset + k;
    const std::int32_t number = Row(rb.RBG_LABEL_NUMBER, row);
    // Number 0 marks a free atom, which leaves the group count as it is.
    if (number == 0) {
      Free_Atom(model, messages, rb, phase, row);
      continue;
    }
    // Atom number 1 opens the next group. The count must advance before Atom_Line runs, or the
    // first atom would be listed under the previous group.
    if (number == 1) Group_Head(model, cycle, messages, rb, phase, ++g, row);
    Atom_Line(model, messages, rb, phase, g, row);
  }
}

}  // namespace rbg_detail

}  // namespace ks
