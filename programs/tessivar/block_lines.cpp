// block_lines.cpp
// For the basis functions of one irrep of one site: the block of lines for a magnetic phase
// of the refinement program's control file (symbol, counts, SYMM, BASR and BASI lines per
// atom) and, in the listing, the Fourier coefficient Sk(j) of every atom as a combination of
// the coefficients u, v, w, ... with integers and named real constants.
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/tessivar/tessivar.hpp"

namespace tessivar {

namespace {

// The letter i is left out on purpose of the search in Simplify_Sk_Line, which takes the first i
// of the line as the imaginary unit. The position of a letter is the function number less one.
constexpr std::string_view Coefficient_Letters = "uvwpqrabcdefglmnstUVWPQRABCDEFGLMNST";
constexpr std::string_view Constant_Prefixes = "rpqst";

// Index 0 gives r0, 12 gives p2 and 49 gives t9. A name is always two characters long;
// Vector_Expression_Text and Simplify_Sk_Line cut names out of the text by that length.
std::string Constant_Name(std::size_t c) {
  return std::string(1, Constant_Prefixes[std::min<std::size_t>(c / 10, 4)]) + std::to_string(c % 10);
}

// Called on values that have passed an integral test, so it only takes off the rounding noise:
// 0.99999 becomes 1.
int32_t Nint(float v) { return static_cast<int32_t>(std::lround(v)); }

std::string Digit(int32_t n) { return orvl::Fortran_Write("(I1)", n); }

/// Term building: appends the terms of function letter L for one atom to E_x, E_y, E_z.
void Add_Terms(const std::array<float, 3>& v, char L, const std::vector<float>& constants,
               std::array<std::string, 3>& E, bool& produced) {
  // When all three components are integral, (1,-2,0) with letter u appends "+u" to x, "-2u" to y
  // and nothing to z. Otherwise each component is judged alone: with 0.5 as constant r0,
  // (0.5,-1,0) and letter v append "+r0.v" and "-v".
  const bool integral = orvl::Is_Integral_Vector(v);
  for (int c = 0; c < 3; ++c) {
    if (integral) {
      const int32_t n = Nint(v[c]);
      if (n == 0) continue;
      E[c] += (n > 0 ? "+" : "-") + (std::abs(n) != 1 ? Digit(std::abs(n)) : "") + L;
    } else {
      if (std::fabs(v[c]) <= 0.001f) continue;
      std::string t = v[c] > 0 ? "+" : "-";
      if (orvl::Is_Integral_Value(v[c])) {
        if (std::abs(Nint(v[c])) != 1) t += Digit(std::abs(Nint(v[c])));
      } else {
        for (std::size_t k = 0; k < constants.size(); ++k)
          if (std::fabs(constants[k] - std::fabs(v[c])) < 0.001f) {
            // The dot after the name is the mark by which the later steps find constants in the
            // text, so it must not be used for anything else in a term.
            t += Constant_Name(k) + ".";
            break;
          }
      }
      E[c] += t + L;
    }
    // Reached only when a term was appended, as zero components leave the loop body earlier. It
    // tells an atom without any contribution from one with some zero components.
    produced = true;
  }
}

// To be called once all functions of the atom are in, because a "0" written earlier would stand in
// front of later terms. The leading plus becomes a blank, which Vector_Expression_Text removes:
// "+u", "-u" and "" end as " u", "-u" and "0". With nothing produced the components stay empty.
void Finish_Components(std::array<std::string, 3>& E, bool produced) {
  for (auto& e : E) {
    if (!e.empty() && e[0] == '+') e[0] = ' ';
    if (produced && orvl::Trim_Text(e).empty()) e = "0";
  }
}

/// The terms of a component with their signs ("-u+r0.v" gives "-u", "+r0.v").
std::vector<std::string> Terms(const std::string& comp) {
  std::vector<std::string> t;
  std::string cur;
  for (char ch : comp) {
    // The test for an empty cur keeps a leading sign with the first term instead of splitting off
    // an empty one.
    if ((ch == '+' || ch == '-') && !cur.empty()) {
      t.push_back(cur);
      cur.clear();
    }
    cur += ch;
  }
  if (!cur.empty()) t.push_back(cur);
  return t;
}

// Turns the sign of each term, so "u-r0.v" becomes "-u+r0.v". A component "0" has no sign to turn
// and comes back unchanged.
std::string Negated(const std::string& comp) {
  if (comp == "0") return comp;
  std::string out;
  for (std::string t : Terms(comp)) {
    if (t[0] == '-') t[0] = '+';
    else if (t[0] == '+') t[0] = '-';
    else t = "-" + t;
    out += t;
  }
  // Components are written without a leading plus, so it is dropped here too; otherwise the
  // comparison in Simplify_Sk_Line would fail for "u" against "-u".
  if (!out.empty() && out[0] == '+') out.erase(0, 1);
  return out;
}

// Empty parts are kept, so the number of parts is always the number of commas plus one.
std::vector<std::string> Split_Components(const std::string& v) {
  std::vector<std::string> c;
  std::string cur;
  for (char ch : v) {
    if (ch == ',') {
      c.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  c.push_back(cur);
  return c;
}

/// Replaces every occurrence of `what` in `s` by `by`.
std::string Replace_All(std::string s, const std::string& what, const std::string& by) {
  // The search goes on behind the inserted text, so a replacement is never searched again. The
  // text looked for must not be empty.
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + by.size())) s.replace(p, what.size(), by);
  return s;
}

}  // namespace

// Takes a constant common to all terms out of the vector: "r0.u", "-r0.u" and "0" give
// "r0.(u,-u,0)". As soon as one term lacks the constant, the plain form with parentheses and
// commas is returned.
std::string Vector_Expression_Text(const std::array<std::string, 3>& E) {
  std::array<std::string, 3> c;
  for (int k = 0; k < 3; ++k) c[k] = orvl::Remove_Blanks(E[k]).substr(0, orvl::Len_Trim(orvl::Remove_Blanks(E[k])));
  const std::string out = "(" + c[0] + "," + c[1] + "," + c[2] + ")";
  const std::size_t dot = out.find('.');
  if (dot == std::string::npos || dot < 2) return out;
  // The two characters before the first dot are the name of the first constant. It is the only
  // candidate, since a common factor has to appear in the first term that has a constant.
  const std::string S = out.substr(dot - 2, 2);
  for (const auto& comp : c) {
    // A component without a sign is a single term and can be searched whole. "0" is accepted
    // because it remains zero under any factor.
    if (comp.find_first_of("+-") == std::string::npos) {
      if (comp.find(S) == std::string::npos && comp != "0") return out;
    } else {
      for (const auto& t : Terms(comp))
        if (t.find(S) == std::string::npos) return out;
    }
  }
  for (auto& comp : c) comp = Replace_All(comp, S + ".", "");
  return S + ".(" + c[0] + "," + c[1] + "," + c[2] + ")";
}

// Joins the real and imaginary texts of one atom and looks for a shared vector. "Sk(1):r0.(u,0,0)"
// and "+ir1.(u,0,0)" become "Sk(1): (r0+i.r1).(u,0,0)", to which a form with an exponential is
// then appended. Lines that do not fit this pattern get only their spacing and the dot after i.
std::string Simplify_Sk_Line(const std::string& real_line, const std::string& imag_part,
                             const std::vector<float>& constants) {
  std::string T = orvl::Remove_Blanks(real_line);
  T = T.substr(0, orvl::Len_Trim(T)) + orvl::Trim_Text(orvl::Remove_Blanks(imag_part));
  const std::size_t p1 = T.find('.'), p2 = T.rfind('.'), pi = T.find('i');
  // The last two conditions keep the unsigned lengths below from wrapping round: pi-2-(p1+2) needs
  // pi to be at least p1+4, and the second length needs p2+2 inside the text.
  if (p1 != std::string::npos && pi != std::string::npos && p1 != p2 && pi >= p1 + 4 && p2 + 2 < T.size()) {
    const std::string A = T.substr(p1 + 2, pi - 2 - (p1 + 2));
    const std::string B = T.substr(p2 + 2, T.size() - 1 - (p2 + 2));
    bool merge = A == B, minus = false;
    // The vectors may also differ by an overall sign: "u,-v,0" against "-u,v,0" is merged with
    // minus set, and the plus before i then becomes a minus.
    if (!merge) {
      const auto a = Split_Components(A), b = Split_Components(B);
      if (a.size() == b.size()) {
        merge = true;
        for (std::size_t k = 0; k < a.size(); ++k)
          if (Negated(a[k]) != b[k]) merge = false;
        minus = merge;
      }
    }
    if (merge) {
      std::string t = T;
      // Blanks out both vectors with their dots and lets Remove_Blanks close the gaps. The second
      // loop stops before the last character, so a closing parenthesis remains and is removed just
      // after.
      for (std::size_t k = p1; k <= pi - 2; ++k) t[k] = ' ';
      for (std::size_t k = p2; k + 1 < t.size(); ++k) t[k] = ' ';
      t = orvl::Remove_Blanks(t);
      t = t.substr(0, orvl::Len_Trim(t));
      if (!t.empty() && t.back() == ')') t.pop_back();
      const std::size_t colon = t.find(':');
      if (colon != std::string::npos) t.insert(colon + 1, " (");
      const std::size_t ii = t.find('i', colon == std::string::npos ? 0 : colon);
      if (ii != std::string::npos) {
        t.insert(ii + 1, ".");
        if (minus && ii > 0 && t[ii - 1] == '+') t[ii - 1] = '-';
      }
      T = t + ").(" + A + ")";
    }
  }
  if (const std::size_t colon = T.find(':'); colon != std::string::npos && (colon + 1 >= T.size() || T[colon + 1] != ' '))
    T.insert(colon + 1, " ");
  // For lines that were not merged; the merged form already has its dot after i, and the test
  // keeps it from getting a second one.
  if (const std::size_t ii = T.find('i'); ii != std::string::npos && (ii + 1 >= T.size() || T[ii + 1] != '.'))
    T.insert(ii + 1, ".");
  // Counted back from the closing parenthesis, "r0+i.r1" is seven characters: the first name at
  // p-7, the sign at p-5 and the second name at p-2. This holds only while names have two
  // characters.
  if (const std::size_t p = T.find(").("); p != std::string::npos && p >= 7) {
    const std::string X = T.substr(p - 7, 2), Y = T.substr(p - 2, 2);
    auto value = [&](const std::string& name) {
      for (std::size_t k = 0; k < constants.size(); ++k)
        if (Constant_Name(k) == name) return constants[k];
      return 0.0f;
    };
    const float x = value(X);
    float y = value(Y);
    if (T[p - 5] == '-') y = -y;
    // The phase in turns, between -0.5 and 0.5. atan2 uses both signs and so finds the right
    // quadrant; constants 0.5 and 0.866 give about 0.1667. The sign goes into the text of the
    // exponential, and the number is written without it.
    const double phi = std::atan2(static_cast<double>(y), static_cast<double>(x)) / 6.283185307179586;
    T += " = " + T.substr(p + 2) + (phi >= 0 ? " . exp{ 2.pi.i." : " . exp{-2.pi.i.") +
         orvl::Fortran_Write("(F10.7)", static_cast<float>(std::fabs(phi))) + "}";
  }
  return T;
}

// Writes two outputs side by side: the control file block on ks and the Sk(j) expressions on lun.
// The set b must belong to site s, because the atom number indexes straight into its functions,
// and the caller's tolerance must still be in force for the integral tests.
void Write_Block_Lines(Tessivar_Run_Type& run, int32_t s, const Basis_Set_Type& b) {
  const int32_t lun = run.Lun, ks = run.Block_Unit;
  const Site_Type& site = run.Site_Table.at(static_cast<std::size_t>(s - 1));
  const int32_t na = site.Site_N_Sublattices;
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, " ----- The Fourier coefficients are LINEAR COMBINATIONS of Basis Functions: coefficients u,v,w,p,q ....(may be complex!)");
  (void)orvl::Write_Record(lun, std::string(7, ' '));
  (void)orvl::Write_Record(lun, "       The general expressions of the Fourier coefficients Sk(j) of the atoms non-related ");
  (void)orvl::Write_Record(lun, "       by lattice translations are the following:");
  (void)orvl::Write_Record(ks, "");
  (void)orvl::Write_Record(ks, " ----- Block-of-lines for PCR start just below this line");
  // A group given by its generators has no symbol: its lattice letter stands in its place.
  const std::string symbol = !orvl::Strip_Text(run.Space_Group_Symbol).empty() ? orvl::Strip_Text(run.Space_Group_Symbol)
                                                                             : orvl::Pad_Text(run.Lattice_Letter, 1);
  (void)orvl::Write_Record(ks, symbol.substr(0, 1) + " -1                           <--Space group symbol for hkl generation");
  (void)orvl::Write_Record(ks, "! Nsym   Cen  Laue Ireps N_Bas ");
  (void)orvl::Unit_Write(ks, "(5I6)", na, 1, 1, -1, b.Nbas);
  (void)orvl::Write_Record(ks, "! Real(0)-Imaginary(1) indicator for Ci");
  if (b.Nbas == 0) {
    (void)orvl::Write_Record(ks, "");
  } else {
    std::string line;
    for (int32_t n = 1; n <= b.Nbas; ++n) {
      line += orvl::Fortran_Write("(I3)", 0);
      // Nine indicators to a line, so 12 functions give lines of 9 and 3.
      if (n % 9 == 0 || n == b.Nbas) {
        (void)orvl::Write_Record(ks, line);
        line.clear();
      }
    }
  }
  for (int32_t j = 1; j <= na; ++j) {
    const auto ji = static_cast<std::size_t>(j - 1);
    (void)orvl::Write_Record(ks, "SYMM " + orvl::Pad_Text(site.Sublattice_Symbol[ji], 60));
    (void)orvl::Write_Record(lun, "");
    const auto& pos = site.Sublattice_Pos[ji];
    (void)orvl::Write_Record(lun, "       SYMM " + orvl::Pad_Text(site.Sublattice_Symbol[ji], 60) + "   Atom: " +
                                      site.Sublattice_Label[ji] + orvl::Fortran_Write("(3F8.4)", pos[0], pos[1], pos[2]));
    std::array<std::string, 2> parts;
    // The real and the imaginary pass use the same letter for the same function, which is what
    // allows Simplify_Sk_Line to compare the two vectors as text.
    for (int part = 0; part < 2; ++part) {
      std::string line = part == 0 ? "BASR " : "BASI ";
      std::array<std::string, 3> E;
      bool produced = false;
      for (int32_t n = 1; n <= b.Nbas; ++n) {
        const auto& f = b.Functions[static_cast<std::size_t>(n - 1)];
        std::array<float, 3> v{};
        for (int c = 0; c < 3; ++c) {
          const auto z = f[static_cast<std::size_t>(3 * (j - 1) + c)];
          v[c] = part == 0 ? z.real() : z.imag();
        }
        // The format is chosen for each function on each atom, so one line may hold both integer
        // and decimal triples.
        if (orvl::Is_Integral_Vector(v)) {
          line += orvl::Fortran_Write("(3I3)", Nint(v[0]), Nint(v[1]), Nint(v[2])) + " ";
        } else {
          line += orvl::Fortran_Write("(3F8.4)", v[0], v[1], v[2]) + " ";
        }
        Add_Terms(v, Coefficient_Letters[static_cast<std::size_t>(n - 1)], b.Constants, E, produced);
      }
      (void)orvl::Write_Record(ks, orvl::Trim_Text(line));
      Finish_Components(E, produced);
      const std::string sk = orvl::Fortran_Write("(A,I2,A)", "       Sk(", j, "): ");
      if (part == 0) {
        parts[0] = produced ? sk + Vector_Expression_Text(E) : sk;
      } else if (produced) {
        // The bare prefix "Sk( 1):" with its seven blanks is 14 characters long. A length below 16
        // therefore means no real part, and the imaginary part starts without a plus.
        parts[1] = (orvl::Len_Trim(parts[0]) < 16 ? "    i  " : "  + i  ") + Vector_Expression_Text(E);
      }
    }
    (void)orvl::Write_Record(lun, std::string(7, ' ') + orvl::Trim_Text(Simplify_Sk_Line(parts[0], parts[1], b.Constants)));
  }
  if (!b.Constants.empty()) {
    (void)orvl::Write_Record(lun, "");
    (void)orvl::Write_Record(lun, "");
    (void)orvl::Write_Record(lun, "        Values of real constants r0,r1,...");
    std::string line(10, ' ');
    for (std::size_t k = 0; k < b.Constants.size(); ++k) {
      line += "    " + Constant_Name(k) + " = " + orvl::Fortran_Write("(F10.6)", b.Constants[k]);
      // Ten constants to a line, so each line has the names of one prefix letter.
      if (k % 10 == 9 || k + 1 == b.Constants.size()) {
        (void)orvl::Write_Record(lun, line);
        line.clear();
      }
    }
    // The advice is left out after a SHORT_OUTPUT line, which clears this flag in Process_Input.
    if (run.Full_Output) {
      (void)orvl::Write_Record(lun, "");
      (void)orvl::Write_Record(lun, "        To simplify the expressions of the Fourier vector coefficients Sk(j), check combinations of values by pairs ");
      (void)orvl::Write_Record(lun, "        Usually these real constants are related to k-vector, they can constitute real and/or imaginary parts of exp{+/-2.pi.i.K.T },");
      (void)orvl::Write_Record(lun, "        being T the translation associated to a symmetry operator");
      (void)orvl::Write_Record(lun, "        In many simple cases r0=cos(2.pi.k.t) and r1=sin(2.pi.k.t), etc ...");
      (void)orvl::Write_Record(lun, "        Look for common factors and conjugation operations to further simplify the expressions ");
    }
  }
  (void)orvl::Write_Record(ks, " ----- End-of-block of lines for PCR ");
}

}  // namespace tessivar
