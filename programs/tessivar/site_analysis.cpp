// site_analysis.cpp
// The representations of one site: where each operator of the representation group carries
// each atom, the returning lattice vector and its phase, the vector representation V(g) and
// the permutation representation P, and the decomposition of GAMMA = V x P and of P into the
// irreps of the group.
#include <cmath>
#include <complex>
#include <iostream>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/tessivar/tessivar.hpp"

namespace tessivar {

namespace {

constexpr double Two_Pi = 6.283185307179586;

void Both_Warning(const Tessivar_Run_Type& run, const std::string& line) {
  std::cout << line << '\n';
  (void)orvl::Write_Record(run.Lun, line);
}

// Passing a zero translation makes the text show the rotation part alone. The result is padded so
// the fields of the listing keep a fixed width.
std::string Jones(const orvl::Int_Matrix_3x3& r, std::size_t length) {
  std::string text;
  orvl::Sym_Op_To_Text(r, {0, 0, 0}, text, length);
  return orvl::Pad_Text(text, length);
}

/// The atoms of a block in groups of four: the first group, then int(na/4.0001) more.
std::vector<std::pair<int32_t, int32_t>> Atom_Groups(int32_t na) {
  std::vector<std::pair<int32_t, int32_t>> g;
  g.emplace_back(1, std::min(na, 4));
  // The divisor sits just above 4 so that an exact multiple of four adds no empty group: na = 4
  // gives 0.99997, hence 0 more, while na = 5 gives 1 more, the group (5, 5), and na = 8 gives (5,
  // 8).
  const int32_t more = static_cast<int32_t>(static_cast<double>(na) / 4.0001);
  for (int32_t k = 1; k <= more; ++k) g.emplace_back(4 * k + 1, std::min(na, 4 * k + 4));
  return g;
}

// Prints what Site_Representations has just stored for operator g, so every atom of g must be
// filled in first. Each atom takes 16 columns in the three rows, which keeps its number, phase and
// vector under one another.
void Operator_Block(const Tessivar_Run_Type& run, int32_t g, int32_t na, const std::string& symbol) {
  const int32_t lun = run.Lun;
  const Site_Analysis_Type& a = run.Site;
  (void)orvl::Write_Record(lun, " " + orvl::Pad_Text(run.Group_Op_Label(g), 10) + ": " + run.Group_Op_Text(g) +
                                    " : " + orvl::Pad_Text(symbol, 30));
  const auto groups = Atom_Groups(na);
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const auto [first, last] = groups[k];
    std::string atoms = k == 0 ? "       Atoms:" : "           ";
    for (int32_t j = first; j <= last; ++j)
      atoms += orvl::Fortran_Write(j == first ? (k == 0 ? "(I11)" : "(I13)") : "(I16)", a.Atom_Image(g, j));
    (void)orvl::Write_Record(lun, atoms);
    std::string phase = "       Phase:";
    // When k is equivalent to -k each phase factor is +1 or -1 and a sign is enough. Otherwise the
    // row shows k.T itself, in cycles and not in radians.
    if (run.K_Equiv_Minus_K) {
      phase += "          ";
      for (int32_t j = first; j <= last; ++j) phase += (j == first ? "" : std::string(15, ' ')) + a.Phase_Sign(j);
    } else {
      for (int32_t j = first; j <= last; ++j) phase += orvl::Fortran_Write("(F13.4)", a.Phase_kT(g, j)) + "   ";
    }
    (void)orvl::Write_Record(lun, phase);
    std::string vec = "      Vector:";
    for (int32_t j = first; j <= last; ++j) {
      const auto& v = a.Returning_Vector(g, j);
      vec += "    " + orvl::Fortran_Write("(3F4.1)", v[0], v[1], v[2]);
    }
    (void)orvl::Write_Record(lun, vec);
  }
  (void)orvl::Write_Record(lun, "      Vector Representation: " + Jones(a.Vector_Rep(g), 19));
  const float chv = a.Ch_V(g), chr = a.Chr_P(g), chi = a.Chi_P(g);
  // With k equivalent to -k the permutation character is real and Chi_P stays at zero, so the
  // imaginary columns are left out.
  if (run.K_Equiv_Minus_K)
    (void)orvl::Unit_Write(lun, "(A,3(A,F4.1))", "     ", " Ch(V): ", chv, "  Chr(P): ", chr, "  Chr(T): ", chv * chr);
  else
    (void)orvl::Unit_Write(lun, "(A,5(A,F6.3))", "     ", " Ch(V): ", chv, " Chr(P): ", chr, " Chi(P): ", chi,
                           " Chr(T): ", chv * chr, " Chi(T): ", chv * chi);
  (void)orvl::Write_Record(lun, std::string(80, '-'));
}

/// Multiplicity of a representation of characters chi(g) in the irrep nu, with its warnings.
int32_t Multiplicity(const Tessivar_Run_Type& run, const std::vector<std::complex<double>>& chi, int32_t nu,
                     const std::string& what, const std::string& where = "") {
  // Projects chi onto the irrep with the orthogonality relation: the sum over g of chi(g) times
  // the conjugate irrep character, divided by the group order. chi needs one entry per operator in
  // operator order, and there must be at least one operator. For two operators with chi = (3, -1),
  // the irrep (1, 1) gives 2/2 = 1 and the irrep (1, -1) gives 4/2 = 2.
  std::complex<double> s = 0.0;
  const int32_t nops = run.N_Group_Ops;
  for (int32_t g = 1; g <= nops; ++g)
    s += chi[static_cast<std::size_t>(g - 1)] *
         std::conj(std::complex<double>(run.Irrep_Char_Re(nu, g), run.Irrep_Char_Im(nu, g)));
  const double n = s.real() / nops, im = s.imag() / nops;
  // Both checks only warn on the console; the rounded multiplicity is returned all the same.
  if (!orvl::Is_Integral_Value(static_cast<float>(n)))
    std::cout << orvl::Fortran_Write("(A,F8.5)", " => Warning! Non-integer N_nu" + what + "!" + where + " ->", static_cast<float>(n)) << '\n';
  if (std::fabs(im) > 0.0002)
    std::cout << orvl::Fortran_Write("(A,F8.5)", " => Warning! Imaginary N_nu" + what + "!" + where + " ->", static_cast<float>(im)) << '\n';
  // The cast truncates toward zero, so half a unit is added with the sign of n to round to
  // nearest: 1.9998 becomes 2 and -0.9998 becomes -1.
  return static_cast<int32_t>(n >= 0 ? n + 0.5 : n - 0.5);
}

// Irreps with zero multiplicity are skipped, so {1, 0, 2} lists 1 of Irep_k( 1) and 2 of Irep_k(
// 3). If all are zero the text is empty, which the exchange multiplet listing relies on.
std::string Decomposition_Text(const std::vector<int32_t>& n) {
  std::string t;
  for (std::size_t nu = 0; nu < n.size(); ++nu)
    if (n[nu] != 0)
      t += orvl::Fortran_Write("(2(A,I2),A)", " +", n[nu], " Irep_k(", static_cast<int32_t>(nu + 1), ")");
  // Blanks the plus sign in front of the first term; the later ones remain as separators.
  if (t.size() >= 2) t[1] = ' ';
  return orvl::Trim_Text(t);
}

}  // namespace

// All tables are indexed from 1, like the operator, atom and irrep loops. Phase_Sign has no
// operator index: it holds the signs of one operator at a time.
Site_Analysis_Type::Site_Analysis_Type()
    : Atom_Image("Atom_Image", {1, 1}, {Max_Group_Operators, Max_Sublattices}),
      Returning_Vector("Returning_Vector", {1, 1}, {Max_Group_Operators, Max_Sublattices}),
      Phase_kT("Phase_kT", {1, 1}, {Max_Group_Operators, Max_Sublattices}),
      Vector_Rep("Vector_Rep", {1}, {Max_Group_Operators}),
      Ch_V("Ch_V", {1}, {Max_Group_Operators}),
      Chr_P("Chr_P", {1}, {Max_Group_Operators}),
      Chi_P("Chi_P", {1}, {Max_Group_Operators}),
      Phase_Sign("Phase_Sign", {1}, {Max_Sublattices}),
      N_nu("N_nu", {1}, {Max_Irreps}),
      N_nu_Perm("N_nu_Perm", {1}, {Max_Irreps}) {}

// Fills run.Site for site s, counted from 1. The tables are shared by all sites and overwritten
// here, so Decompose_Representations has to run before the next site is treated.
void Site_Representations(Tessivar_Run_Type& run, int32_t s) {
  const Tolerance_Scope tolerance(Input_Tolerance);
  const int32_t lun = run.Lun;
  Site_Analysis_Type& a = run.Site;
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, "     ========================== ");
  (void)orvl::Unit_Write(lun, "(A,I2)", "     CALCULATIONS FOR SITE :", s);
  (void)orvl::Write_Record(lun, "     ========================== ");
  (void)orvl::Write_Record(lun, "");
  // Without operators only the heading is written, and run.Site keeps its earlier contents.
  if (run.N_Group_Ops < 1) return;
  if (run.Full_Output) {
    (void)orvl::Write_Record(lun, std::string(80, '='));
    (void)orvl::Write_Record(lun, "       Sym.Op.     Atoms Numbers, phases and returning Vectors");
    (void)orvl::Write_Record(lun, "      Vector Rep.    Character(V)    Character(Perm)(r,i)  ChM ");
    (void)orvl::Write_Record(lun, std::string(80, '='));
  }
  const Site_Type& site = run.Site_Table.at(static_cast<std::size_t>(s - 1));
  const int32_t na = site.Site_N_Sublattices;
  const std::string letter = run.Lattice_Letter.empty() ? std::string("P") : run.Lattice_Letter;
  for (int32_t g = 1; g <= run.N_Group_Ops; ++g) {
    orvl::Int_Matrix_3x3 rot{};
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j) rot[i - 1][j - 1] = run.Group_Op_Rot(i, j, g);
    std::string symbol;
    orvl::Rotation_Reference_Symbol(rot, symbol);
    // Polar vectors transform with R, axial ones with det(R) R. For the inversion, R = -1 and det
    // = -1, so the axial matrix is the identity with character 3, while the polar one has
    // character -3.
    const int32_t h = run.Polar_Vectors == 1 ? 1 : run.Group_Op_Det(g);
    orvl::Int_Matrix_3x3 v{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) v[i][j] = h * rot[i][j];
    a.Vector_Rep(g) = v;
    a.Ch_V(g) = static_cast<float>(v[0][0] + v[1][1] + v[2][2]);
    // The characters are summed with += over the atoms below, so they must start from zero for
    // each operator.
    a.Chr_P(g) = 0.0f;
    a.Chi_P(g) = 0.0f;
    for (int32_t j = 1; j <= na; ++j) {
      const orvl::Real_Vector_3& x = site.Sublattice_Pos[static_cast<std::size_t>(j - 1)];
      orvl::Real_Vector_3 xp{};
      for (int r = 0; r < 3; ++r)
        xp[r] = static_cast<float>(rot[r][0]) * x[0] + static_cast<float>(rot[r][1]) * x[1] +
                static_cast<float>(rot[r][2]) * x[2] + run.Group_Op_Trans(r + 1, g);
      int32_t m = 0;
      orvl::Real_Vector_3 ret{};
      // Looks for the atom q that equals the transformed position up to a lattice vector; the
      // first match ends the search. With atoms at x = 0.25 and 0.75 in a P lattice, inversion
      // sends atom 1 to -0.25: q = 1 differs by 0.5 and is rejected, q = 2 differs by 1, so m = 2
      // and the returning vector is (1, 0, 0).
      for (int32_t q = 1; q <= na && m == 0; ++q) {
        const orvl::Real_Vector_3& xq = site.Sublattice_Pos[static_cast<std::size_t>(q - 1)];
        const orvl::Real_Vector_3 d{xq[0] - xp[0], xq[1] - xp[1], xq[2] - xp[2]};
        if (orvl::Is_Lattice_Vector(d, letter)) {
          m = q;
          ret = d;
        }
      }
      if (m == 0) {
        Both_Warning(run, orvl::Fortran_Write("(A,3F8.4)", " => Warning! no returning vector found for atom at: ", xp[0],
                                              xp[1], xp[2]));
        (void)orvl::Write_Record(lun, " subsequent calculations are wrong!!!");
        (void)orvl::Write_Record(lun, " => Check the list of atoms in your input file!");
        // The last atom stands in so that the index stays valid and the run can go on. The vector
        // is then not a lattice vector, and for j = na the atom counts as its own image in the
        // character.
        m = na;
        const orvl::Real_Vector_3& xq = site.Sublattice_Pos[static_cast<std::size_t>(na - 1)];
        ret = {xq[0] - xp[0], xq[1] - xp[1], xq[2] - xp[2]};
      }
      // The listing writes returning vectors in 3F4.1: far-off coordinates give vectors beyond it.
      if (run.Full_Output)
        for (float r : ret)
          if (const std::string overflow = orvl::Field_Overflow_Text("returning vector component", r, {4, 1});
              !overflow.empty())
            Input_Error(run, site.Input_Line, overflow);
      a.Atom_Image(g, j) = m;
      a.Returning_Vector(g, j) = ret;
      // k and the returning vector are in reciprocal and direct lattice units, so the product is a
      // number of cycles; Two_Pi turns it into radians.
      const float ka = ret[0] * run.Kvec[0] + ret[1] * run.Kvec[1] + ret[2] * run.Kvec[2];
      a.Phase_kT(g, j) = ka;
      if (!run.K_Equiv_Minus_K) {
        // Only atoms mapped onto themselves lie on the diagonal of P and add to its trace. Each
        // adds exp(-2 pi i k.T): for k.T = 0.25 that is 0 to Chr_P and -1 to Chi_P.
        if (m == j) {
          a.Chr_P(g) += static_cast<float>(std::cos(-Two_Pi * ka));
          a.Chi_P(g) += static_cast<float>(std::sin(-Two_Pi * ka));
        }
      } else {
        // Here 2k is a reciprocal lattice vector, so k.T is a multiple of one half for a lattice
        // vector T and the cosine is +1 or -1. Rounding removes the float noise: k.T = 0.5 gives
        // the sign '-' and adds -1 when the atom is fixed.
        const double c = std::cos(Two_Pi * ka);
        const int32_t sg = static_cast<int32_t>(std::lround(c));
        if (sg > 0) a.Phase_Sign(j) = '+';
        if (sg < 0) a.Phase_Sign(j) = '-';
        if (m == j) a.Chr_P(g) += static_cast<float>(sg);
      }
    }
    // Must stay inside the operator loop, because the next operator overwrites Phase_Sign.
    if (run.Full_Output) Operator_Block(run, g, na, symbol);
  }
}

// Works on the characters left in run.Site by Site_Representations, so that call comes first for
// the same site.
void Decompose_Representations(Tessivar_Run_Type& run) {
  const Tolerance_Scope tolerance(Input_Tolerance);
  const int32_t lun = run.Lun, nops = run.N_Group_Ops, nirr = run.N_Irreps;
  Site_Analysis_Type& a = run.Site;
  std::vector<std::complex<double>> gamma, perm;
  for (int32_t g = 1; g <= nops; ++g) {
    // The character of a direct product is the product of the characters, so GAMMA needs no
    // matrices: Ch_V = -1 with a permutation character of 2 gives -2.
    const std::complex<double> p(a.Chr_P(g), a.Chi_P(g));
    perm.push_back(p);
    gamma.push_back(static_cast<double>(a.Ch_V(g)) * p);
  }
  std::vector<int32_t> n_nu, n_perm;
  for (int32_t nu = 1; nu <= nirr; ++nu) {
    a.N_nu(nu) = Multiplicity(run, gamma, nu, "");
    a.N_nu_Perm(nu) = Multiplicity(run, perm, nu, "(Perm)");
    n_nu.push_back(a.N_nu(nu));
    n_perm.push_back(a.N_nu_Perm(nu));
  }
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, " => Decomposition of the Magnetic/Mechanic representation:");
  (void)orvl::Write_Record(lun, "");
  if (run.Full_Output) {
    (void)orvl::Write_Record(lun, " -> Characters of GAMMA and IRreps:");
    (void)orvl::Write_Record(lun, "");
    // Each operator takes 9 columns both in the heading and in the character rows, and the row
    // labels take 10, so head can be reused above every irrep.
    std::string head, chars = std::string(10, ' ');
    for (int32_t g = 1; g <= nops; ++g) {
      head += orvl::Fortran_Write("(A,I2,A)", "    G(", g, ")");
      chars += " " + orvl::Fortran_Write("(2F4.1)", a.Ch_V(g) * a.Chr_P(g), a.Ch_V(g) * a.Chi_P(g));
    }
    (void)orvl::Write_Record(lun, "  GAMMA   " + head);
    (void)orvl::Write_Record(lun, chars);
    for (int32_t nu = 1; nu <= nirr; ++nu) {
      (void)orvl::Write_Record(lun, "");
      (void)orvl::Write_Record(lun, orvl::Fortran_Write("(A,I2,A)", "Irep_k(", nu, ")") + head);
      std::string c = std::string(10, ' ');
      for (int32_t g = 1; g <= nops; ++g)
        c += " " + orvl::Fortran_Write("(2F4.1)", run.Irrep_Char_Re(nu, g), run.Irrep_Char_Im(nu, g));
      (void)orvl::Write_Record(lun, c);
    }
  }
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, std::string(run.Polar_Vectors == 0 ? " -> GAMMA(Magnetic):" : " -> GAMMA(Mechanic):") +
                                    Decomposition_Text(n_nu));
  (void)orvl::Write_Record(lun, "  ");
  (void)orvl::Write_Record(lun, std::string(80, '-'));
  // The short listing ends here; N_nu_Perm is already stored by then.
  if (!run.Full_Output) return;
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, " => Decomposition of the Permutational Representation:");
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, " -> GAMMA(Permutation):" + Decomposition_Text(n_perm));
  // Isotropic exchange does not change when all spins rotate together, so the irreps contained in
  // one permutation irrep times the axial representation share the same exchange energy. This
  // applies to moments only, hence the test.
  if (run.Polar_Vectors == 0) {
    (void)orvl::Write_Record(lun, "");
    (void)orvl::Write_Record(lun, " => Exchange multiplets: ");
    bool any = false;
    for (int32_t mu = 1; mu <= nirr; ++mu) {
      if (a.N_nu_Perm(mu) == 0) continue;
      std::vector<std::complex<double>> prod;
      // The characters of irrep mu times V are decomposed in the same way as GAMMA. With Ch_V =
      // (3, -1) and mu = (1, -1) the product is (3, 1), which holds (1, 1) twice and (1, -1) once.
      for (int32_t g = 1; g <= nops; ++g)
        prod.push_back(static_cast<double>(a.Ch_V(g)) *
                       std::complex<double>(run.Irrep_Char_Re(mu, g), run.Irrep_Char_Im(mu, g)));
      std::vector<int32_t> m;
      for (int32_t nu = 1; nu <= nirr; ++nu) m.push_back(Multiplicity(run, prod, nu, "", " (In exchange Multiplets)"));
      const std::string text = Decomposition_Text(m);
      if (text.empty()) continue;
      any = true;
      (void)orvl::Write_Record(lun, "");
      (void)orvl::Write_Record(lun, orvl::Fortran_Write("(A,I2,A)", "    Representation Irep_k(", mu, ") x Axial:") + text);
    }
    if (!any) (void)orvl::Write_Record(lun, "    No mixing of representations allowed for isotropic exchange   ");
  }
  (void)orvl::Write_Record(lun, "  ");
  (void)orvl::Write_Record(lun, std::string(80, '-'));
}

}  // namespace tessivar
