// irreps_report.cpp
// The report of the irreps of the representation group in the listing: the head, the
// operators with their matrices in numeric form, the table of all matrices in symbolic form
// (modulus:phase) and the list of phase constants. It also brings the operators into
// standard form (translations in [0,1), every matrix turned by the phase k.L of the lattice
// vector L removed) and fills the characters and determinants the site analysis reads.
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/tessivar/tessivar.hpp"

namespace tessivar {

namespace {

constexpr double Two_Pi = 6.283185307179586;
constexpr int32_t Max_Phase_Constants = 50;
// The letter i must stay out of this list, since Register gives it to the quarter turn 0.25 and a
// constant with the same name would read as the imaginary unit.
constexpr std::string_view Phase_Alphabet = "abcdefghkmnopqrstuvw";
// Entry f pairs with character f of Fraction_Letters, so the two lists must keep the same length
// and order. Seitz_Symbol relies on it: 3/4 stands at index 4 and becomes t.
constexpr std::array<std::string_view, 11> Fractions = {"1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                                        "5/6", "1/8", "3/8", "5/8", "7/8"};
constexpr std::string_view Fraction_Letters = "pqrstuvwxyz";

// Phase and Symbol run in parallel, in order of first registration. A symbol has two characters, a
// blank or minus sign and then a letter, and the half-turn rule in Register depends on that
// layout. Write_Irreps_Report fills the table while it standardises the matrices and reads it back
// for the symbolic table and the closing list.
struct Phase_Table {
  std::vector<float> Phase;
  std::vector<std::string> Symbol;
  std::size_t Letter = 0;  // letters consumed
  /// Registers a phase met in a matrix (nothing when a constant within 0.001 exists).
  void Register(float p) {
    for (float q : Phase)
      if (std::fabs(q - p) <= 0.001f) return;
    // Further constants are dropped silently once the table is full; Symbol_Of then answers ** for
    // them.
    if (static_cast<int32_t>(Phase.size()) >= Max_Phase_Constants) return;
    // Beyond the 20 letters of the alphabet the constants are named by upper-case letters.
    std::string sym = " ";
    if (Letter < Phase_Alphabet.size()) sym += Phase_Alphabet[Letter];
    else sym += static_cast<char>('A' + (Letter - Phase_Alphabet.size()) % 26);
    // The letter is used up even if a test below replaces the symbol: 0.25 followed by 0.125
    // yields i and then b, not a.
    ++Letter;
    if (std::fabs(p - 0.25f) <= 0.001f) sym = " i";
    if (std::fabs(p - 0.75f) <= 0.001f) sym = "-i";
    // Two phases half a turn apart differ only in sign, so the later one borrows the earlier
    // letter with the sign reversed: with 0.125 stored as a, 0.625 becomes -a. This runs last and
    // overrides the symbols chosen above.
    for (std::size_t c = 0; c < Phase.size(); ++c)
      if (std::fabs(std::fabs(Phase[c] - p) - 0.5f) <= 0.001f) {
        sym = (Symbol[c][0] != '-' ? "-" : " ") + Symbol[c].substr(1, 1);
        break;
      }
    Phase.push_back(p);
    Symbol.push_back(sym);
  }
  std::string Symbol_Of(float p) const {
    for (std::size_t c = 0; c < Phase.size(); ++c)
      if (std::fabs(Phase[c] - p) <= 0.001f) return Symbol[c];
    return "**";
  }
};

bool Integral(float x) { return orvl::Is_Integral_Value(x); }
int32_t Nint(float x) { return static_cast<int32_t>(std::lround(x)); }
std::string Fw(std::string_view f, float x) { return orvl::Fortran_Write(f, x); }
std::string Iw(std::string_view f, int32_t x) { return orvl::Fortran_Write(f, x); }

/// The 20-character text of a matrix element in the numeric listing.
std::string Element_Text(float re, float im) {
  const float tol = orvl::Maths_Tolerance_sp;
  std::string t;
  // With a negligible imaginary part the element is a plain real number. The blank put before zero
  // and positive values takes the place of a minus sign, so the digits line up.
  if (std::fabs(im) <= tol) {
    t = orvl::Remove_Blanks(Integral(re) ? "    " + Iw("(I4)", Nint(re)) : Fw("(F8.4)", re));
    t = orvl::Trim_Text(t);
    if (re >= 0) t = " " + t;
    return t;
  }
  std::string rp;
  // A vanishing real part leaves rp empty, so only the imaginary term is shown. The plus is added
  // for a positive imaginary part alone, because a negative one brings its own sign: 0.5 and
  // -0.866 join as 0.5000-0.8660i.
  if (!(Integral(re) && std::fabs(re) <= tol)) {
    if (im > tol) rp = Integral(re) ? Iw("(I4)", Nint(re)) + "+" : Fw("(F8.4)", re) + "+";
    else rp = Integral(re) ? Iw("(I4)", Nint(re)) : Fw("(F8.4)", re) + " ";
  }
  rp = orvl::Trim_Text(orvl::Adjust_Left(rp));
  std::string ip;
  if (Integral(re)) {
    if (im > tol) ip = Nint(im) == 1 ? " i" : Iw("(I4)", Nint(im)) + "i";
    else ip = Nint(im) == -1 ? "-i" : Iw("(I4)", Nint(im)) + "i";
  } else {
    ip = Fw("(F8.4)", im) + "i";
  }
  t = orvl::Trim_Text(orvl::Remove_Blanks(rp + ip));
  // The leading blank is added only where the joined text does not start with a minus sign; a zero
  // real part with a negative imaginary part therefore gets none.
  if (im > tol ? (re >= 0 || std::fabs(re) <= tol) : re > 0) t = " " + t;
  return t;
}

/// The Seitz symbol {R|marks} from the reference symbol and the operator text.
std::string Seitz_Symbol(const std::string& reference, const std::string& op_text) {
  // The first and last commas delimit the three components, so op_text must hold exactly two
  // commas for the marks to match x, y and z.
  const std::size_t c1 = op_text.find(','), c2 = op_text.rfind(',');
  std::array<std::string, 3> comp = {op_text.substr(0, c1), op_text.substr(c1 + 1, c2 - c1 - 1),
                                     op_text.substr(c2 + 1)};
  std::string marks;
  for (const auto& c : comp) {
    char mark = '0';
    std::string prefix;
    const std::size_t slash = c.find('/');
    // The window of four characters starts two before the slash and covers sign, numerator, slash
    // and denominator: x+1/2 gives +1/2 and the mark p. The test on the position keeps the start
    // of the window from falling before the text, and a component without a listed fraction keeps
    // the mark 0.
    if (slash != std::string::npos && slash >= 2) {
      const std::string four = orvl::Pad_Text(c.substr(slash - 2, 4), 4);
      for (std::size_t f = 0; f < Fractions.size(); ++f)
        if (four.substr(1, 3) == Fractions[f]) {
          mark = Fraction_Letters[f];
          // Only a sign other than plus is kept, so -1/4 is marked -s and +1/4 just s.
          if (four[0] != '+') prefix = four.substr(0, 1);
        }
    }
    marks += prefix + mark;
  }
  std::string rot = reference.substr(0, reference.find("->"));
  rot = orvl::Adjust_Left(rot);
  // The bracketed direction is folded into a suffix: a part such as 3(1,1,1) turns into 3_111,
  // because the closing bracket and both commas become blanks that Remove_Blanks takes out below.
  if (const std::size_t p = rot.find('('); p != std::string::npos) {
    rot[p] = '_';
    if (const std::size_t q = rot.find(')'); q != std::string::npos) rot[q] = ' ';
    for (int n = 0; n < 2; ++n)
      if (const std::size_t q = rot.find(','); q != std::string::npos) rot[q] = ' ';
  }
  return "{" + orvl::Remove_Blanks(rot).substr(0, orvl::Len_Trim(orvl::Remove_Blanks(rot))) + "|" + marks + "}";
}

// Converts the stored polar form to real and imaginary parts. The phase is a fraction of a turn,
// so modulus 1 and phase 0.25 give 0 and 1.
void Element(const Tessivar_Run_Type& run, int32_t m, int32_t n, int32_t j, int32_t i, float& re, float& im) {
  const double mod = run.Irrep_Modulus(m, n, j, i), ph = run.Irrep_Phase(m, n, j, i);
  re = static_cast<float>(mod * std::cos(Two_Pi * ph));
  im = static_cast<float>(mod * std::sin(Two_Pi * ph));
}

/// A text placed at the start of a field of `width` characters; asterisks when it is longer.
std::string Field(const std::string& text, std::size_t width) {
  // Asterisks keep the width of the column, so one long entry cannot shift the operators to its
  // right.
  if (text.size() > width) return std::string(width, '*');
  return orvl::Pad_Text(text, width);
}

}  // namespace

// Works in two passes over the matrices: the first standardises operators and phases in place and
// collects the constants, the second prints the symbolic table from those results. A repeated call
// finds translations already in [0,1), so it adds no further phase to the matrices but resets
// Group_Op_Phase to 0.
void Write_Irreps_Report(Tessivar_Run_Type& run) {
  const int32_t lun = run.Lun;
  const int32_t nops = run.N_Group_Ops, nirr = run.N_Irreps;
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, " " + std::string(58, '-') + " ");
  std::string g = "G_k", what = "irreducible representations of G_k";
  // The extended group takes precedence if both flags are set.
  if (run.Extended_Little_Group) {
    g = "G_(k,-k)";
    what = "physically irreducible representations of G_(k,-k)";
  } else if (run.Full_Group_Irreps) {
    g = "G";
    what = "full physically irreducible representations of G";
  }
  (void)orvl::Unit_Write(lun, "(A,I4)", " => Number of elements of " + g + ": ", nops);
  (void)orvl::Unit_Write(lun, "(A,I4)", " => Number of " + what + ": ", nirr);
  std::string dims = " => Dimensions of Ir(reps): ";
  for (int32_t j = 1; j <= nirr; ++j) dims += Iw("(I3)", run.Irrep_Dim(j));
  (void)orvl::Write_Record(lun, dims);
  if (run.Full_Output) {
    (void)orvl::Write_Record(lun, "");
    (void)orvl::Write_Record(lun, " => Symmetry elements of G_k and irreps:");
    (void)orvl::Write_Record(lun, "    Symmetry elements reduced to the standard form (positive translations < 1) ");
    (void)orvl::Write_Record(lun, "    The matrices of IRreps have been multiplied by the appropriate phase factor");
    (void)orvl::Write_Record(lun, "");
  }
  Phase_Table phases;
  for (int32_t i = 1; i <= nops; ++i) {
    orvl::Real_Vector_3 t{}, L{};
    orvl::Int_Matrix_3x3 rot{};
    for (int32_t c = 1; c <= 3; ++c) {
      float& tc = run.Group_Op_Trans(c, i);
      // L records the lattice vector added to the translation: -0.25 becomes 0.75 with L = 1, and
      // 1.5 becomes 0.5 with L = -1. The downward loop has to come second, because a tiny negative
      // value plus 1 can round to exactly 1.0; it then returns to 0 and L to 0.
      while (tc < 0.0f) { tc += 1.0f; L[c - 1] += 1.0f; }
      while (tc >= 1.0f) { tc -= 1.0f; L[c - 1] -= 1.0f; }
      t[c - 1] = tc;
      for (int32_t d = 1; d <= 3; ++d) rot[c - 1][d - 1] = run.Group_Op_Rot(c, d, i);
    }
    // The scalar product k.L is already a fraction of a turn, the unit of Irrep_Phase, so it can
    // be added without a factor of 2 pi. For k = (0.5, 0, 0) and L = (1, 0, 0) it is 0.5, a change
    // of sign.
    run.Group_Op_Phase(i) = run.Kvec[0] * L[0] + run.Kvec[1] * L[1] + run.Kvec[2] * L[2];
    std::string text;
    orvl::Sym_Op_To_Text(rot, t, text, Operator_Text_Length);
    // The text must be renewed from the reduced translation before the symbols below are formed,
    // as both are derived from it.
    run.Group_Op_Text(i) = orvl::Trim_Text(text);
    std::string reference;
    orvl::Rotation_Reference_Symbol(rot, reference);
    reference = orvl::Pad_Text(reference, 30);
    std::string symbol;
    orvl::Symmetry_Symbol_From_Text(run.Group_Op_Text(i), symbol);
    run.Group_Op_Int_Symbol(i) = orvl::Pad_Text(orvl::Adjust_Left(orvl::Pad_Text(symbol, 40)), 40);
    run.Group_Op_Seitz(i) = orvl::Pad_Text(Seitz_Symbol(reference, run.Group_Op_Text(i)), 15);
    run.Group_Op_Det(i) = orvl::Determ_3x3I(rot);
    if (run.Full_Output) {
      (void)orvl::Write_Record(lun, " -> " + orvl::Pad_Text(run.Group_Op_Label(i), 10) + ":  " +
                                        orvl::Pad_Text(run.Group_Op_Text(i), 25) + ": " +
                                        orvl::Pad_Text(reference + "  Int. symbol: ", 45) +
                                        orvl::Trim_Text(run.Group_Op_Int_Symbol(i)));
      (void)orvl::Unit_Write(lun, "(A,F8.4)", "    Phase factor for correcting input data:", run.Group_Op_Phase(i));
    }
    for (int32_t j = 1; j <= nirr; ++j) {
      if (run.Full_Output) (void)orvl::Unit_Write(lun, "(A,I2,A)", "    Matrix of IRrep(", j, "):");
      const int32_t d = run.Irrep_Dim(j);
      for (int32_t m = 1; m <= d; ++m) {
        std::vector<std::string> items;
        for (int32_t n = 1; n <= d; ++n) {
          float& ph = run.Irrep_Phase(m, n, j, i);
          // Subtracting the floor folds the sum into [0,1): 0.75 + 0.5 + 10 = 11.25 leaves 0.25.
          // Register and Symbol_Of compare phases by plain difference, so they need this common
          // range.
          const float p = ph + run.Group_Op_Phase(i) + 10.0f;
          ph = p - std::floor(p);
          float re = 0, im = 0;
          Element(run, m, n, j, i, re, im);
          // Real elements appear in the symbolic table as signed numbers and need no constant, so
          // phases such as 0 and 0.5 are not registered.
          if (std::fabs(im) > 0.001f) phases.Register(ph);
          items.push_back(orvl::Trim_Text(Element_Text(re, im)));
        }
        // The skip must stay behind the phase update and the registration, which the symbolic
        // table and the characters need even when the numeric listing is off.
        if (!run.Full_Output) continue;
        // 20 blanks, then blank-text-blank per column; a line holds at most 18 items after the
        // blanks, as the format's repetition gives.
        std::string line(20, ' ');
        int32_t used = 0;
        for (const auto& it : items)
          for (const std::string& piece : {std::string(" "), it, std::string(" ")}) {
            // The limit is tested before a piece is added, so six columns (18 pieces) fill one
            // line exactly and a seventh opens the next.
            if (used == 18) {
              (void)orvl::Write_Record(lun, line);
              line = std::string(20, ' ');
              used = 0;
            }
            line += piece;
            ++used;
          }
        (void)orvl::Write_Record(lun, line);
      }
    }
  }
  // Symbolic section.
  const std::string eq = "    " + std::string(77, '=');
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, eq);
  (void)orvl::Write_Record(lun, "    Writing of Irreps matrices in symbolic form:  Module:Phase (fractions of 2pi)");
  (void)orvl::Write_Record(lun, "    Numeric values of symbols a,b,c,d, ... are given at the end of the table     ");
  (void)orvl::Write_Record(lun, eq);
  (void)orvl::Write_Record(lun, "   ");
  (void)orvl::Write_Record(lun, "   In this section the translations associated to Seitz symbols are simplified as");
  // Each entry adds five characters to both lines, which keeps every letter beneath its fraction.
  std::string fr = "      ", le = "      ";
  for (std::size_t f = 0; f < Fractions.size(); ++f) {
    fr += std::string(Fractions[f]) + "  ";
    le += "  " + std::string(1, Fraction_Letters[f]) + "  ";
  }
  (void)orvl::Write_Record(lun, fr);
  (void)orvl::Write_Record(lun, le);
  (void)orvl::Write_Record(lun, "   ");
  (void)orvl::Write_Record(lun, "    The rotational part of Seitz symbols contains information about the orientation as ");
  (void)orvl::Write_Record(lun, "   defined in Kovalev. The international symbols may be truncated (for format reasons) in");
  (void)orvl::Write_Record(lun, "   the table below. The complete international symbols can be found in the previous list.");
  // With full output these notes were already written above the operator list.
  if (!run.Full_Output) {
    (void)orvl::Write_Record(lun, "    Symmetry elements are reduced to the standard form (positive translations < 1) ");
    (void)orvl::Write_Record(lun, "    The matrices of IRreps have been multiplied by the appropriate phase factor");
    (void)orvl::Write_Record(lun, "");
  }
  std::string rule;
  for (int32_t i = 0; i <= nops; ++i) rule += std::string(25, '-');
  (void)orvl::Write_Record(lun, rule);
  (void)orvl::Write_Record(lun, "  Ireps               Symmetry operators ->");
  // All three heading lines advance 26 characters per operator, the width that the matrix rows
  // below take for dimensions 1, 2, 3, 4 and 6.
  std::string h1 = "    v                ", h2 = "    v   ", h3 = "    v    ";
  for (int32_t i = 1; i <= nops; ++i) {
    h1 += orvl::Pad_Text(run.Group_Op_Int_Symbol(i), 26);
    h2 += std::string(11, ' ') + orvl::Pad_Text(run.Group_Op_Seitz(i), 15);
    h3 += "           Symm(" + Iw("(I2)", i) + ")       ";
  }
  (void)orvl::Write_Record(lun, h1);
  (void)orvl::Write_Record(lun, h2);
  (void)orvl::Write_Record(lun, h3);
  (void)orvl::Write_Record(lun, rule);
  for (int32_t j = 1; j <= nirr; ++j) {
    (void)orvl::Write_Record(lun, "");
    const int32_t d = run.Irrep_Dim(j);
    // An operator takes d fields of u + 1 characters and two blanks: d = 2 gives u = 11 and 2 * 12
    // + 2 = 26, d = 3 gives u = 7 and 3 * 8 + 2 = 26. The lower bound of 1 keeps a field from
    // vanishing when d exceeds 23.
    const int32_t u = std::max(1, 23 / d);
    // Numbers and symbols are set right-aligned in the first w characters, about the middle of the
    // field: 6 of 12 for d = 2.
    const int32_t w = u / 2 + 1;
    const std::string ifmt = "(I" + std::to_string(w) + ")", afmt = "(A" + std::to_string(w) + ")";
    for (int32_t m = 1; m <= d; ++m) {
      std::string line;
      for (int32_t i = 1; i <= nops; ++i) {
        for (int32_t n = 1; n <= d; ++n) {
          float re = 0, im = 0;
          Element(run, m, n, j, i, re, im);
          std::string text;
          if (std::fabs(im) <= orvl::Maths_Tolerance_sp) {
            text = Integral(re) ? Iw(ifmt, Nint(re)) : Fw("(F6.3)", re);
          } else {
            const float mod = run.Irrep_Modulus(m, n, j, i);
            // This lookup relies on the phases folded and registered in the first pass; changing
            // Irrep_Phase in between would lose the match.
            const std::string sym = phases.Symbol_Of(run.Irrep_Phase(m, n, j, i));
            // A modulus that is a whole number is left out and the symbol stands alone; otherwise
            // the modulus precedes it with a colon, as in 0.5:a.
            text = Integral(mod) ? orvl::Fortran_Write(afmt, sym) : orvl::Fortran_Write("(F4.1,A,A)", mod, ":", sym);
          }
          line += Field(text, static_cast<std::size_t>(u + 1));
        }
        line += "  ";
      }
      // The label takes 11 characters, the same as the blanks before the later rows, so the rows
      // of one matrix stay aligned.
      if (m == 1) (void)orvl::Unit_Write(lun, "(A,I2,A,A)", " IRrep(", j, "):", orvl::Trim_Text(line));
      else (void)orvl::Write_Record(lun, std::string(11, ' ') + orvl::Trim_Text(line));
    }
  }
  const std::string dash = " " + std::string(62, '-');
  (void)orvl::Write_Record(lun, " ");
  (void)orvl::Write_Record(lun, " ");
  (void)orvl::Write_Record(lun, dash);
  (void)orvl::Write_Record(lun, " List of constants and phase factors defined in the above table");
  (void)orvl::Write_Record(lun, dash);
  (void)orvl::Write_Record(lun, " ");
  (void)orvl::Unit_Write(lun, "(A,3(F8.5,A))", " The propagation vector is k=(", run.Kvec[0], ",", run.Kvec[1], ",",
                         run.Kvec[2], ")");
  // Constants named by a sign change are listed too, each with its own phase and value.
  for (std::size_t c = 0; c < phases.Phase.size(); ++c) {
    const float p = phases.Phase[c];
    std::string x;
    orvl::Fraction_Text_TwoDigit(p, x);
    if (!x.empty() && x[0] == '+') x[0] = ' ';
    x = orvl::Trim_Text(orvl::Adjust_Left(x));
    (void)orvl::Unit_Write(lun, "(A,F8.5,A,2(F8.5,A),A)",
                           orvl::Pad_Text("  Phase factor: " + phases.Symbol[c] + " = exp{2.pi.i.", 32), p, "} = (",
                           static_cast<float>(std::cos(Two_Pi * p)), ",", static_cast<float>(std::sin(Two_Pi * p)),
                           ")     Exponent(fraction 2pi) = ", x);
  }
  // The character is the sum of the diagonal elements. It has to be formed after the first pass,
  // so that it belongs to the operator with its reduced translation: diagonal phases 0 and 0.5
  // with modulus 1 add up to 0.
  for (int32_t i = 1; i <= nops; ++i)
    for (int32_t j = 1; j <= nirr; ++j) {
      float cr = 0.0f, ci = 0.0f;
      for (int32_t k = 1; k <= run.Irrep_Dim(j); ++k) {
        const double mod = run.Irrep_Modulus(k, k, j, i), ph = run.Irrep_Phase(k, k, j, i);
        cr += static_cast<float>(mod * std::cos(Two_Pi * ph));
        ci += static_cast<float>(mod * std::sin(Two_Pi * ph));
      }
      run.Irrep_Char_Re(j, i) = cr;
      run.Irrep_Char_Im(j, i) = ci;
    }
}

}  // namespace tessivar
