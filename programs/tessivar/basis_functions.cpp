// basis_functions.cpp
// Basis functions of the irreps contained in GAMMA for one site: the projection operators
// of each irrep applied to unit vectors on the first atom, the independent results kept and
// normalised, the non-integer numbers collected as named constants, and their listing.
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
// Coefficient_Letters in block_lines.cpp has 36 letters and is indexed by the function number, so
// raising this limit alone would read past its end.
constexpr int32_t Max_Basis_Functions = 36;
// Constant_Name can form 50 different names, five prefixes with ten digits each; a longer list
// would give two constants the same name.
constexpr int32_t Max_Constants = 50;

void Warn(const Tessivar_Run_Type& run, const std::string& text) {
  std::cout << text << '\n';
  (void)orvl::Write_Record(run.Lun, "");
  (void)orvl::Write_Record(run.Lun, text);
}

/// The part of w orthogonal to the orthonormal vectors q, normalised (Gram-Schmidt, twice).
std::vector<std::complex<double>> Residual(const std::vector<std::complex<double>>& w,
                                           const std::vector<std::vector<std::complex<double>>>& q) {
  std::vector<std::complex<double>> r = w;
  // r changes after each vector, so every dot product works on what the earlier ones left. The
  // second pass takes out the small components along q that rounding leaves behind in the first.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& e : q) {
      std::complex<double> dot = 0.0;
      // The conjugate goes on the accepted vector e. As e has unit length, the product is already
      // the projection coefficient and needs no division.
      for (std::size_t c = 0; c < r.size(); ++c) dot += std::conj(e[c]) * r[c];
      for (std::size_t c = 0; c < r.size(); ++c) r[c] -= dot * e[c];
    }
  // The remainder is returned with its own length, because Dependent compares that length with the
  // length of w; Orthonormal_Part does the scaling.
  return r;
}

double Norm(const std::vector<std::complex<double>>& v) {
  double s = 0;
  for (const auto& z : v) s += std::norm(z);
  return std::sqrt(s);
}

/// A candidate lies in the span of the accepted functions when what is left of it after
/// removing that span is below 1e-4 of its size: a relative test in double precision, so that
/// the rounding of the phases of the matrices does not pass for a new function.
bool Dependent(const std::vector<std::complex<double>>& w, const std::vector<std::vector<std::complex<double>>>& q) {
  // For a w of length 2 the limit is 0.0002. The equality makes a zero vector count as dependent.
  return Norm(Residual(w, q)) <= 1e-4 * Norm(w);
}

// Divides by the length of the remainder, so w must not lie in the span of q. Projected_Basis
// keeps to this by passing non-zero candidates that Dependent has not rejected.
std::vector<std::complex<double>> Orthonormal_Part(const std::vector<std::complex<double>>& w,
                                                   const std::vector<std::vector<std::complex<double>>>& q) {
  std::vector<std::complex<double>> r = Residual(w, q);
  const double n = Norm(r);
  for (auto& z : r) z /= n;
  return r;
}

}  // namespace

// Tries 3*d*d candidates, one for each matrix element (r,s) and each unit vector alpha on atom 1,
// so 12 for a representation of dimension 2. The loop order decides which of several dependent
// candidates is kept, and with it the numbering of the functions and constants in the output.
// run.Site must already describe the site that has na atoms.
Basis_Set_Type Projected_Basis(Tessivar_Run_Type& run, int32_t nu, int32_t na) {
  Basis_Set_Type b;
  const int32_t n3 = 3 * na;
  const int32_t d = run.Irrep_Dim(nu);
  bool full_warned = false;
  std::vector<std::vector<std::complex<double>>> accepted;  // orthonormal basis of the accepted span
  for (int32_t r = 1; r <= d; ++r)
    for (int32_t s = 1; s <= d; ++s)
      for (int32_t alpha = 1; alpha <= 3; ++alpha) {
        // Three components per atom, atom after atom: atom m occupies the indices 3(m-1) to
        // 3(m-1)+2, so atom 2 has 3, 4 and 5. Function_Numbers and Write_Block_Lines index the
        // stored functions in the same way.
        std::vector<std::complex<double>> w(static_cast<std::size_t>(n3), 0.0);
        for (int32_t g = 1; g <= run.N_Group_Ops; ++g) {
          const int32_t m = run.Site.Atom_Image(g, 1);
          // Both phases are in turns and are added before the conversion to radians. The minus
          // sign gives the complex conjugate of the matrix element: a total of 0.25 turns gives a
          // factor of -i times the modulus.
          const double theta = -Two_Pi * (static_cast<double>(run.Site.Phase_kT(g, 1)) + run.Irrep_Phase(r, s, nu, g));
          const std::complex<double> f = static_cast<double>(run.Irrep_Modulus(r, s, nu, g)) *
                                         std::complex<double>(std::cos(theta), std::sin(theta));
          const auto& v = run.Site.Vector_Rep(g);
          // Column alpha-1 of the matrix is the image of the unit vector along alpha. The terms
          // are added up because several operators may carry atom 1 to the same atom m.
          for (int c = 0; c < 3; ++c) w[static_cast<std::size_t>(3 * (m - 1) + c)] += f * static_cast<double>(v[c][alpha - 1]);
        }
        double sum = 0, sum_im = 0;
        for (const auto& z : w) {
          sum += std::abs(z);
          sum_im += std::fabs(z.imag());
        }
        // A projection whose moduli add up to 0.002 or less is taken as zero. This has to come
        // before the relative test in Dependent, which would compare rounding noise with itself.
        if (sum <= 0.002 && sum_im <= 0.002) continue;
        std::vector<std::complex<float>> single(w.begin(), w.end());
        if (b.Nbas > 0 && Dependent(w, accepted)) continue;
        // Tested after Dependent, so a full set gives the warning only when a further independent
        // function is really lost.
        if (b.Nbas == Max_Basis_Functions) {
          if (!full_warned)
            std::cout << " => Warning! more than " << Max_Basis_Functions
                      << " basis functions: no further functions are kept for this representation\n";
          full_warned = true;
          continue;
        }
        ++b.Nbas;
        // The projection itself is stored, while its orthonormal part goes to accepted and serves
        // the independence test alone. Functions and Complex must grow together, since the listing
        // reads both with the same index.
        b.Functions.push_back(single);
        accepted.push_back(Orthonormal_Part(w, accepted));
        // Decided on the values before scaling, with the threshold used for a zero projection, so
        // that rounding noise in the imaginary parts does not produce an Im row.
        b.Complex.push_back(sum_im > 0.002);
      }
  // Normalised by the largest real part; by the largest imaginary part when every real part
  // is zero, so that a purely imaginary function keeps finite components.
  for (auto& f : b.Functions) {
    float big = 0.0f, big_im = 0.0f;
    for (const auto& z : f) {
      big = std::max(big, std::fabs(z.real()));
      big_im = std::max(big_im, std::fabs(z.imag()));
    }
    const float div = big > 0.0f ? big : big_im;
    if (div > 0.0f)
      for (auto& z : f) z = {z.real() / div, z.imag() / div};
  }
  bool too_many = false;
  // Collects absolute values, so 0.5 and -0.5 share one constant and Add_Terms writes the sign.
  // Values closer than 0.001 are merged, and Add_Terms looks them up with the same window; the two
  // limits must stay equal. The order of first appearance fixes the names r0, r1 and so on.
  auto add_constant = [&](float v) {
    if (orvl::Is_Integral_Value(v)) return;
    const float a = std::fabs(v);
    for (float c : b.Constants)
      if (std::fabs(c - a) < 0.001f) return;
    if (static_cast<int32_t>(b.Constants.size()) == Max_Constants) {
      if (!too_many)
        std::cout << " => Warning! more than " << Max_Constants << " real constants: no further constants are named\n";
      too_many = true;
      return;
    }
    b.Constants.push_back(a);
  };
  for (const auto& f : b.Functions) {
    for (const auto& z : f) add_constant(z.real());
    for (const auto& z : f) add_constant(z.imag());
  }
  return b;
}

namespace {

std::string Function_Numbers(const std::vector<std::complex<float>>& f, int32_t first, int32_t last, bool imag) {
  std::vector<float> all;
  for (const auto& z : f) all.push_back(imag ? z.imag() : z.real());
  // Decided over all the atoms of the function, not just first to last, so that the groups of one
  // function share a format. Both formats are five columns wide, which keeps the columns aligned.
  const bool integral = orvl::Is_Integral_Vector(all);
  std::string out;
  for (int32_t j = first; j <= last; ++j) {
    out += "(";
    for (int c = 0; c < 3; ++c) {
      const float v = all[static_cast<std::size_t>(3 * (j - 1) + c)];
      out += integral ? orvl::Fortran_Write("(I5)", static_cast<int32_t>(std::lround(v))) : orvl::Fortran_Write("(F5.2)", v);
    }
    out += ") ";
  }
  return out;
}

}  // namespace

// The old tolerance is saved in the initialiser, before the body replaces it. The setting is
// global, so it also holds in everything called while the object lives.
Tolerance_Scope::Tolerance_Scope(float tolerance) : Saved_(orvl::Maths_Tolerance_sp) { orvl::Set_Tolerance_sp(tolerance); }
// Restores the tolerance on every way out of the block, also when an exception such as
// Tessivar_Error passes through.
Tolerance_Scope::~Tolerance_Scope() { orvl::Set_Tolerance_sp(Saved_); }

// Takes each representation contained in GAMMA from projection to output: Projected_Basis builds
// the set, the listing shows it by atoms, and Write_Block_Lines turns it into control file lines.
// The number s counts from 1 and must be the site that run.Site describes, since both are used
// together; at() throws when s is outside the table.
void Project_Basis_Functions(Tessivar_Run_Type& run, int32_t s) {
  const Tolerance_Scope tolerance(Basis_Tolerance);
  const int32_t lun = run.Lun, ks = run.Block_Unit;
  const Site_Type& site = run.Site_Table.at(static_cast<std::size_t>(s - 1));
  const int32_t na = site.Site_N_Sublattices;
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, std::string(80, '-'));
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, " => Atomic components of the BASIS FUNCTIONS using PROJECTION OPERATORS: ");
  (void)orvl::Unit_Write(lun, "(A,I2)", "                    Calculation for SITE number: ", s);
  (void)orvl::Write_Record(lun, "                (Only non-null functions are written) ");
  (void)orvl::Write_Record(lun, "");
  const std::string plus = "   " + std::string(87, '+');
  for (int32_t nu = 1; nu <= run.N_Irreps; ++nu) {
    if (run.Site.N_nu(nu) == 0) continue;
    const Basis_Set_Type b = Projected_Basis(run, nu, na);
    const int32_t d = run.Irrep_Dim(nu);
    const std::string head = orvl::Fortran_Write("(3(A,I2),A)", " => Basis functions of Representation IRrep(", nu,
                                                 ") of dimension ", d, " contained", run.Site.N_nu(nu), " times in GAMMA");
    (void)orvl::Write_Record(lun, "");
    (void)orvl::Write_Record(lun, plus);
    (void)orvl::Write_Record(lun, head);
    (void)orvl::Write_Record(lun, plus);
    (void)orvl::Write_Record(lun, "");
    if (nu == 1 || ks >= 0) {
      if (nu == 1) {
        (void)orvl::Unit_Write(ks, "(A,I2)", "                 X       Y       Z           for site: ", s);
        for (int32_t j = 0; j < na; ++j) {
          const auto& p = site.Sublattice_Pos[static_cast<std::size_t>(j)];
          (void)orvl::Unit_Write(ks, "(A,A8,A,3F8.4,A,A)", " -> ", site.Sublattice_Label[static_cast<std::size_t>(j)], ": ",
                                 p[0], p[1], p[2], "  : ", site.Sublattice_Op_Text[static_cast<std::size_t>(j)]);
        }
      }
      (void)orvl::Write_Record(ks, "");
      (void)orvl::Write_Record(ks, head);
      (void)orvl::Unit_Write(ks, "(2(A,I2))", "    Representation number    : ", nu, " for Site: ", s);
      (void)orvl::Unit_Write(ks, "(A,I2)", "    Number of basis functions: ", b.Nbas);
    }
    // A representation of dimension 2 contained 3 times should give 6 functions. A different count
    // is reported and the run goes on with the functions found; the other two kinds of
    // representation are not checked.
    if (!run.Full_Group_Irreps && !run.Extended_Little_Group) {
      const int32_t expected = run.Site.N_nu(nu) * d;
      if (b.Nbas > expected) {
        const std::string w = " => Warning! more basis functions than allowed! Look for linear dependencies ...";
        Warn(run, w);
        (void)orvl::Write_Record(ks, w);
      } else if (b.Nbas < expected) {
        Warn(run, " => Warning! less basis functions than expected ... continue ...");
        (void)orvl::Write_Record(ks, " => Warning! less basis functions than allowed! ");
      }
    }
    // Four atoms to a group, rounded up: 6 atoms give (6+3)/4 = 2 groups, atoms 1 to 4 and 5 to 6.
    const int32_t groups = std::max(1, (na + 3) / 4);
    for (int32_t t = 1; t <= groups; ++t) {
      const int32_t first = 4 * t - 3, last = std::min(4 * t, na);
      std::string symm = "              SYMM  ", atoms = "              Atoms:    ";
      for (int32_t j = first; j <= last; ++j) {
        symm += orvl::Trim_Text(site.Sublattice_Symbol[static_cast<std::size_t>(j - 1)]) + "   ";
        // Two blanks, eight for the label and eight more make 18 columns, the width
        // Function_Numbers uses for one atom.
        atoms += "  " + orvl::Pad_Text(site.Sublattice_Label[static_cast<std::size_t>(j - 1)], 8) + std::string(8, ' ');
      }
      (void)orvl::Write_Record(lun, symm);
      (void)orvl::Write_Record(lun, atoms);
      for (int32_t n = 1; n <= b.Nbas; ++n) {
        const auto& f = b.Functions[static_cast<std::size_t>(n - 1)];
        (void)orvl::Write_Record(lun, orvl::Fortran_Write("(3(A,I2),A)", " BsV(", n, ",", first, ":", last, "):Re ") +
                                          Function_Numbers(f, first, last, false));
        if (b.Complex[static_cast<std::size_t>(n - 1)])
          (void)orvl::Write_Record(lun, "               Im " + Function_Numbers(f, first, last, true));
      }
      (void)orvl::Write_Record(lun, " ");
    }
    Write_Block_Lines(run, s, b);
  }
  (void)orvl::Write_Record(lun, std::string(80, '-'));
}

}  // namespace tessivar
