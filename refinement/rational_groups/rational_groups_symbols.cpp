// rational_groups_symbols.cpp
// Operator symbols and their rational matrices: the reader of operator and change-of-
// setting symbols, the writer in the three letter styles, the exact determinant, the
// dimension of a symbol, and the generator lists with their check.
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/rational_groups/rational_groups.hpp"
#include "refinement/rational_groups/rational_groups_internal.hpp"

namespace ks {

namespace {

using orvl::Rational_From_Int8_Pair;
using rational_groups_detail::Fraction_Text;
using rational_groups_detail::Int_Field;
using Names = std::array<std::string, Max_Symbol_Axes>;

// The style fixes the axis names and the layout of the text. Only Transformation carries an origin
// after ";"; the other two put the constants inside the components and may end with a
// time-inversion item.
enum class Symbol_Style { Letters, Numbered, Transformation };

// The position of a name is the column of its axis in the matrix, for reading and for writing
// alike, so the order of these lists must not change.
Names Axis_Names(Symbol_Style style) {
  static const Names letters{"x", "y", "z", "t", "u", "v", "w", "p", "q", "r"};
  static const Names numbered{"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10"};
  static const Names transformation{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  switch (style) {
    case Symbol_Style::Numbered: return numbered;
    case Symbol_Style::Transformation: return transformation;
    case Symbol_Style::Letters: break;
  }
  return letters;
}

/// The style a symbol is read in: "b" marks a change of setting, "x2" the numbered axes.
Symbol_Style Reader_Style(std::string_view symb) {
  // Neither of the other alphabets contains a "b", so this test can come first without taking one
  // of their symbols.
  if (symb.find('b') != std::string_view::npos) return Symbol_Style::Transformation;
  if (symb.find("x2") != std::string_view::npos) return Symbol_Style::Numbered;
  return Symbol_Style::Letters;
}

Symbol_Style Writer_Style(std::string_view letters) {
  if (orvl::Equal_Text(letters, "abc")) return Symbol_Style::Transformation;
  if (orvl::Equal_Text(letters, "x1x2x3")) return Symbol_Style::Numbered;
  // Any other text, "xyz" included, selects the plain letters; an unknown style is not an error.
  return Symbol_Style::Letters;
}

std::string Without_Blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r.push_back(c);
  return r;
}

std::vector<std::string> Split(std::string_view s, char sep) {
  // The view points at the local parameter sep, which lives until the call has returned.
  return rational_groups_detail::Split_At(s, std::string_view(&sep, 1));
}

std::int32_t Count_Char(std::string_view s, char c) {
  std::vector<std::int32_t> positions;
  std::int32_t count = 0;
  orvl::Get_Char_Positions(s, c, positions, count);
  return count;
}

/// An optionally signed decimal integer in the 32-bit range, blanks around it allowed.
std::optional<std::int32_t> Read_Integer(std::string_view s) {
  const std::string t = orvl::Strip_Text(s);
  std::size_t i = 0;
  bool negative = false;
  // The sign is taken off by hand because std::from_chars does not accept a leading "+".
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i >= t.size()) return std::nullopt;
  // The magnitude is read in 64 bits so that -2147483648 is accepted: its digits alone do not fit
  // in 32 bits.
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data() + i, t.data() + t.size(), v);
  // Text left after the digits, as in "2x", makes the whole item unreadable instead of giving 2.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  if (negative) v = -v;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(v);
}

/// An integer or n/d with d not zero, stored as read (not reduced).
std::optional<RATIONAL> Read_Fraction(std::string_view s) {
  // Only the first slash divides. In "1/2/3" the denominator would be "2/3", which is no integer,
  // so the item is refused.
  const std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) {
    const auto n = Read_Integer(s);
    if (!n) return std::nullopt;
    return orvl::Rational_From_Int_Pair(*n, 1);
  }
  const auto n = Read_Integer(s.substr(0, slash));
  const auto d = Read_Integer(s.substr(slash + 1));
  if (!n || !d || *d == 0) return std::nullopt;
  return orvl::Rational_From_Int_Pair(*n, *d);
}

/// The terms of a component: each runs from a sign up to the next one.
std::vector<std::string> Split_Terms(std::string_view component) {
  std::vector<std::string> terms;
  std::string term;
  for (char c : component) {
    // A leading sign stays with its own term because nothing has been collected yet: "-x+1/2"
    // gives "-x" and "+1/2". An empty component gives no terms, and its row stays zero.
    if ((c == '+' || c == '-') && !term.empty()) {
      terms.push_back(term);
      term.clear();
    }
    term.push_back(c);
  }
  if (!term.empty()) terms.push_back(term);
  return terms;
}

/// Reads one term into row i of mat: a coefficient of the axis it names, or a constant.
bool Read_Term(std::string term, const Names& names, std::int32_t d, std::int32_t i, Rational_Matrix_Type& mat) {
  if (term.size() > 10) term.resize(10);
  // The longest name found wins, so that x10 is not taken for x1.
  std::int32_t axis = -1;
  std::size_t at = std::string::npos;
  // The last column is the translation, so only the first d - 1 names are sought. The array of
  // names is long enough because Get_Mat_From_Symb_Op has already limited d.
  for (std::int32_t k = 0; k + 1 < d; ++k) {
    const std::size_t p = term.find(names[static_cast<std::size_t>(k)]);
    if (p != std::string::npos &&
        (axis < 0 || names[static_cast<std::size_t>(k)].size() > names[static_cast<std::size_t>(axis)].size())) {
      axis = k;
      at = p;
    }
  }
  std::optional<RATIONAL> value;
  // A term without an axis name is a constant, for example "+1/2", and belongs to the translation
  // column.
  if (axis < 0) {
    value = Read_Fraction(term);
  } else {
    std::string before = term.substr(0, at);
    const std::string after = term.substr(at + names[static_cast<std::size_t>(axis)].size());
    // After the name only a divisor may follow (x/2); anything else is not a coefficient.
    if (!after.empty() && after[0] != '/') return false;
    // A bare sign or nothing before the name means a coefficient of one. The divisor is then
    // joined to it: "-x/2" becomes "-1/2" and "2x/3" becomes "2/3". In "1/2x/3" the join gives
    // "1/2/3", which Read_Fraction refuses.
    if (before.empty() || before == "+" || before == "-") before += "1";
    value = Read_Fraction(before + after);
  }
  if (!value) return false;
  mat(i, axis < 0 ? d - 1 : axis) = *value;
  return true;
}

void Write_Singular_Matrix(const Rational_Matrix_Type& mat) {
  orvl::Write_Record(orvl::Std_Output_Unit, " The matrix of the operator is singular!");
  for (std::int32_t i = 0; i < mat.Rows; ++i) {
    std::string line;
    for (std::int32_t j = 0; j < mat.Columns; ++j) {
      const std::string item = Fraction_Text(mat(i, j)) + " ";
      // Items are right-aligned in eight characters, the trailing blank included. A longer one is
      // printed whole and pushes the rest of its line to the right.
      line += item.size() < 8 ? std::string(8 - item.size(), ' ') + item : item;
    }
    orvl::Write_Record(orvl::Std_Output_Unit, line);
  }
}

std::string No_Comma_Message(std::string_view routine, std::string_view symbol) {
  return "Error in " + std::string(routine) + ". The symbol has no comma: ( " + orvl::Strip_Text(symbol) + " )";
}

}  // namespace

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------
void Get_Mat_From_Symb_Op(std::string_view symb, Rational_Matrix_Type& mat, std::int32_t* time) {
  // Each call drops the error of the previous one, so a caller that reads several symbols must
  // test the error after each.
  Clear_Rational_Groups_Error();
  // The caller sizes the matrix, and its order tells how many axes the symbol must have: d - 1,
  // plus the translation column.
  const std::int32_t d = mat.Rows;
  if (d != mat.Columns || d < 2 || d - 1 > Max_Symbol_Axes) {
    Set_Rational_Groups_Error("Error in the dimension of the symbol operator: " + Without_Blanks(symb) +
                              " (the operator matrix must be square of order 2 to " +
                              std::to_string(Max_Symbol_Axes + 1) + ")");
    return;
  }
  const Symbol_Style style = Reader_Style(symb);
  const Names names = Axis_Names(style);
  // Only the elements named by a term are written later, so the rest must start at zero.
  for (auto& x : mat.Elements) x = Rational_From_Int8_Pair(0, 1);

  std::string work;
  if (style == Symbol_Style::Transformation) {
    const std::size_t semi = symb.find(';');
    if (semi == std::string_view::npos) return;
    // The added item brings the origin to d entries, so the comma count can be compared with d -
    // 1. For d = 4, "a,b,c;0,0,1/2" gives the origin "0,0,1/2,0" and the axes "a,b,c,1". The loop
    // below reads only the first d - 1 items, never the added 0.
    const std::string origin = Without_Blanks(std::string(symb.substr(semi + 1)) + ",0");
    work = Without_Blanks(std::string(symb.substr(0, semi)) + ",1");
    if (Count_Char(origin, ',') != d - 1) {
      Set_Rational_Groups_Error("Error in the origin coordinates");
      return;
    }
    const std::vector<std::string> items = Split(origin, ',');
    for (std::int32_t i = 0; i + 1 < d; ++i) {
      const auto v = Read_Fraction(items[static_cast<std::size_t>(i)]);
      if (!v) {
        Set_Rational_Groups_Error("Error in the origin coordinates");
        return;
      }
      mat(i, d - 1) = *v;
    }
  } else {
    work = Without_Blanks(symb);
  }

  // In the transformation style the part after the first ";" is already cut off here. Forbidding
  // the point means that a translation has to be written as a fraction, 1/2 and not 0.5.
  for (char c : {'=', ';', '.'}) {
    if (work.find(c) != std::string::npos) {
      Set_Rational_Groups_Error(std::string("Error in the symbol of the operator: symbol '") + c + "' is forbidden!");
      return;
    }
  }

  const std::int32_t commas = Count_Char(work, ',');
  const std::size_t last_comma = work.rfind(',');
  // An axis that appears nowhere would leave a zero column and so a singular matrix. Testing the
  // names first lets the message say which one is missing.
  const auto check_names = [&](std::string_view text) {
    for (std::int32_t k = 0; k + 1 < d; ++k) {
      if (text.find(names[static_cast<std::size_t>(k)]) == std::string_view::npos) {
        Set_Rational_Groups_Error("Error in the symbol of the operator: Missing ( " +
                                  names[static_cast<std::size_t>(k)] + " )");
        return false;
      }
    }
    return true;
  };
  // With d = 4, "x,y,z,-1" has three commas and states its time inversion, which is kept out of
  // the name search. "x,y,z" has two and gets ",1", so from here on both forms have d items.
  if (commas == d - 1) {
    if (!check_names(std::string_view(work).substr(0, last_comma))) return;
  } else if (commas == d - 2) {
    if (!check_names(work)) return;
    work += ",1";
  } else {
    Set_Rational_Groups_Error("Error in the dimension of the symbol operator: " + work + Int_Field(commas, 3) +
                              Int_Field(d - 1, 3) + " for n_commas and dimension");
    return;
  }

  const std::vector<std::string> items = Split(work, ',');
  // The item is checked even when the caller passes no pointer for it.
  const auto time_item = Read_Integer(items.back());
  if (!time_item) {
    Set_Rational_Groups_Error("Error in the symbol of the operator: wrong time-inversion item ( " + items.back() +
                              " )");
    return;
  }
  if (time) *time = *time_item;
  // The last row becomes 0 ... 0 1, which makes the matrix an affine operator whose determinant is
  // that of its linear part.
  mat(d - 1, d - 1) = Rational_From_Int8_Pair(1, 1);

  for (std::int32_t i = 0; i + 1 < d; ++i) {
    const std::string& component = items[static_cast<std::size_t>(i)];
    const std::vector<std::string> terms = Split_Terms(component);
    // A component can name each of the d - 1 axes once and add one constant, hence at most d
    // terms: "x+y+z+1/2" is the longest form for d = 4.
    if (static_cast<std::int32_t>(terms.size()) > d) {
      Set_Rational_Groups_Error("Error in the symbol of the operator: too many terms in ( " + component + " )");
      return;
    }
    for (const std::string& term : terms) {
      if (!Read_Term(term, names, d, i, mat)) {
        // The rows read so far stay in the matrix, so after an error its contents must not be
        // used.
        Set_Rational_Groups_Error("Error in the symbol of the operator: unreadable term ( " + term + " )");
        return;
      }
    }
  }

  Reduce_Translations(mat);

  const RATIONAL det = Rational_Det_Expansion(mat);
  // The matrix and the time inversion are already stored at this point; only the error tells the
  // caller that the operator is unusable. The matrix also goes to standard output.
  if (det.Numerator == 0) {
    Set_Rational_Groups_Error("Error in Get_Mat_From_Symb_Op. The matrix of the operator is singular! -> det=" +
                              Fraction_Text(det));
    Write_Singular_Matrix(mat);
  }
}

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------
std::string Get_Symb_From_Rational_Mat(const Rational_Matrix_Type& mat, std::string_view letters,
                                       std::optional<std::int32_t> time) {
  const Symbol_Style style = Writer_Style(letters);
  const Names names = Axis_Names(style);
  // The cap keeps the column index within the list of names.
  const std::int32_t d = std::min<std::int32_t>(mat.Rows, Max_Symbol_Axes + 1);
  std::vector<std::string> components, origin;
  for (std::int32_t i = 0; i + 1 < d; ++i) {
    std::string c;
    for (std::int32_t j = 0; j + 1 < d; ++j) {
      // The tests on 1, -1 and the denominator below need lowest terms: 2/2 must be written as the
      // bare name.
      const RATIONAL q = orvl::Rational_Reduce(mat(i, j));
      const std::string& name = names[static_cast<std::size_t>(j)];
      if (q.Numerator == 0) continue;
      // A negative number brings its own minus sign from std::to_string, so only the plus has to
      // be added.
      const std::string sign = q.Numerator > 0 ? "+" : "";
      if (q.Denominator == 1) {
        if (q.Numerator == 1)
          c += "+" + name;
        else if (q.Numerator == -1)
          c += "-" + name;
        else
          c += sign + std::to_string(q.Numerator) + name;
      } else if (q.Numerator == 1) {
        c += "+" + name + "/" + std::to_string(q.Denominator);
      } else if (q.Numerator == -1) {
        c += "-" + name + "/" + std::to_string(q.Denominator);
      } else {
        // The divisor goes after the name, in the form Read_Term accepts: 3/2 on x is written
        // "+3x/2", and 1/2 is written "+x/2".
        c += sign + std::to_string(q.Numerator) + name + "/" + std::to_string(q.Denominator);
      }
    }
    const RATIONAL tau = orvl::Rational_Reduce(mat(i, d - 1));
    // A zero shift is written as "0" here, because the origin needs one entry for each axis. In
    // the other styles it is left out.
    if (style == Symbol_Style::Transformation) {
      origin.push_back(tau.Numerator == 0 ? "0" : Fraction_Text(tau));
    } else if (tau.Numerator != 0) {
      c += (tau.Numerator > 0 ? "+" : "") + Fraction_Text(tau);
    }
    // Every positive first term was written with a plus, which is dropped at the start: "+x-y"
    // becomes "x-y". A row of zeros gives an empty component.
    if (!c.empty() && c[0] == '+') c.erase(0, 1);
    components.push_back(Without_Blanks(c));
  }
  std::string symb;
  for (std::size_t i = 0; i < components.size(); ++i) symb += (i ? "," : "") + components[i];
  // In this style the time inversion is not written, even when it is given.
  if (style == Symbol_Style::Transformation) {
    symb += ";";
    for (std::size_t i = 0; i < origin.size(); ++i) symb += (i ? "," : "") + origin[i];
  } else if (time) {
    symb += "," + std::to_string(*time);
  }
  return symb;
}

std::string Get_Symb_From_Oper(const SYMM_OPER_TYPE& op, std::string_view letters) {
  std::string s = Get_Symb_From_Rational_Mat(op.Matrix, letters, op.Time_Inv);
  // The text is limited to Op_Symb_Length characters, whereas Get_Symb_From_Rational_Mat returns
  // it whole.
  if (s.size() > Op_Symb_Length) s.resize(Op_Symb_Length);
  return s;
}

// ---------------------------------------------------------------------------
// Determinant, dimension and operators from symbols
// ---------------------------------------------------------------------------
RATIONAL Rational_Det_Expansion(const Rational_Matrix_Type& m) {
  // The determinant is expanded along the first row, calling itself on each minor, in rational
  // arithmetic without rounding. The work grows like the factorial of the order, so this suits
  // only small matrices.
  const std::int32_t n = std::min(m.Rows, m.Columns);
  // An empty matrix gives 0, so a test for a zero determinant treats it as singular.
  if (n <= 0) return Rational_From_Int8_Pair(0, 1);
  if (n == 1) return m(0, 0);
  RATIONAL det = Rational_From_Int8_Pair(0, 1);
  std::int64_t sign = 1;
  // One minor serves all columns: each use overwrites all its elements, and the recursive call
  // builds its own.
  Rational_Matrix_Type minor(n - 1, n - 1);
  for (std::int32_t j = 0; j < n; ++j) {
    if (m(0, j).Numerator != 0) {
      for (std::int32_t r = 1; r < n; ++r)
        for (std::int32_t c = 0, cc = 0; c < n; ++c)
          if (c != j) minor(r - 1, cc++) = m(r, c);
      det = orvl::Rational_Add(det, orvl::Rational_Multiply_Int(
                                        orvl::Rational_Multiply(m(0, j), Rational_Det_Expansion(minor)), sign));
    }
    // The sign alternates for skipped columns too. For the rows (0, 1) and (1, 0) the first column
    // adds nothing but turns the sign, so the second gives -1.
    sign = -sign;
  }
  return det;
}

std::int32_t Get_Dimension_From_Symb_Op(std::string_view symbol) {
  const std::string_view s = std::string_view(symbol).substr(0, orvl::Len_Trim(symbol));
  const std::int32_t commas = Count_Char(s, ',');
  // Zero means that no dimension can be derived; the callers turn it into an error.
  if (commas == 0) return 0;
  // The last item tells whether the time inversion is present. "x,y,z,1" has three commas and an
  // integer at the end, "x,y,z+1/2" has two and none, and both give 4.
  const bool has_time = Read_Integer(s.substr(s.rfind(',') + 1)).has_value();
  return has_time ? commas + 1 : commas + 2;
}

SYMM_OPER_TYPE Symm_Oper_From_Symb(std::string_view symb) {
  SYMM_OPER_TYPE op;
  const std::int32_t d = Get_Dimension_From_Symb_Op(symb);
  if (d == 0) {
    Set_Rational_Groups_Error(No_Comma_Message("Symm_Oper_From_Symb", symb));
    // The operator comes back as constructed, so the error state is the only sign of failure.
    return op;
  }
  // The matrix must have its size before the call, because the reader takes the dimension from it.
  op.Matrix = Rational_Matrix_Type(d, d);
  Get_Mat_From_Symb_Op(symb, op.Matrix, &op.Time_Inv);
  // The rotation determinant uses at most the first three axes. For d = 5 the fourth axis does not
  // enter, and for d = 3 the block is 2 by 2.
  const std::int32_t k = std::min(3, d - 1);
  Rational_Matrix_Type block(k, k);
  for (std::int32_t j = 0; j < k; ++j)
    for (std::int32_t i = 0; i < k; ++i) block(i, j) = op.Matrix(i, j);
  op.Rot_Det = orvl::Rational_To_Int(Rational_Det_Expansion(block));
  return op;
}

// ---------------------------------------------------------------------------
// Generator lists
// ---------------------------------------------------------------------------
void Get_Generators_From_Str(std::string_view gen_string, std::int32_t& d, std::int32_t& n_gen,
                             std::vector<std::string>& gen) {
  Clear_Rational_Groups_Error();
  gen.clear();
  d = 0;
  n_gen = 0;
  const std::string_view text = gen_string.substr(0, orvl::Len_Trim(gen_string));
  if (Count_Char(text, ';') > Max_Symbol_Separators) {
    Set_Rational_Groups_Error("Error in Get_Generators_From_Str. More than " + std::to_string(Max_Symbol_Separators) +
                              " separators ';' in the list of generators");
    return;
  }
  gen = Split(text, ';');
  // A trailing ";" does not make an empty last symbol.
  if (gen.size() > 1 && orvl::Len_Trim(gen.back()) == 0) gen.pop_back();
  n_gen = static_cast<std::int32_t>(gen.size());
  // The first generator alone sets the dimension. The others are not compared with it here;
  // Check_Generators does that for its own list.
  d = Get_Dimension_From_Symb_Op(gen.front());
  if (d == 0) {
    Set_Rational_Groups_Error(No_Comma_Message("Get_Generators_From_Str", gen.front()));
    return;
  }
  // One generator with a time item is enough to give all of them one. With d = 4,
  // "x,y,z;-x,-y,z,-1" becomes "x,y,z,1" and "-x,-y,z,-1". If none has it, the list stays as it
  // was read.
  const bool any_time = std::any_of(gen.begin(), gen.end(), [d](const std::string& g) {
    return Count_Char(g, ',') >= d - 1;
  });
  if (!any_time) return;
  for (std::string& g : gen) {
    // Empty entries stay empty: they are dropped later, not read as symbols.
    if (orvl::Len_Trim(g) > 0 && Count_Char(g, ',') < d - 1) g = orvl::Trim_Text(g) + ",1";
  }
}

void Check_Generators(const std::vector<std::string>& gen_in, std::vector<std::string>& gen_out) {
  // The output is cleared before the input is read, so the two arguments must not be the same
  // vector. It is filled only at the end, and after any error it is empty.
  gen_out.clear();
  Clear_Rational_Groups_Error();
  std::int32_t d = 0;
  std::vector<SYMM_OPER_TYPE> accepted;
  std::vector<std::string> texts;
  SYMM_OPER_TYPE identity;
  for (const std::string& entry : gen_in) {
    if (orvl::Len_Trim(entry) == 0) continue;
    const std::int32_t de = Get_Dimension_From_Symb_Op(entry);
    if (de == 0) {
      Set_Rational_Groups_Error(No_Comma_Message("Check_Generators", entry));
      return;
    }
    // The first entry that is not blank sets the dimension for all and allows the identity to be
    // built.
    if (d == 0) {
      d = de;
      Allocate_Symm_Oper(d, identity);
    } else if (de != d) {
      Set_Rational_Groups_Error("Error in Check_Generators. Generators of different dimensions.");
      return;
    }
    if (d < 4) {
      Set_Rational_Groups_Error("Error in Check_Generators. Dimension must be at least 4 (3+1)");
      return;
    }
    SYMM_OPER_TYPE op;
    op.Matrix = Rational_Matrix_Type(d, d);
    Get_Mat_From_Symb_Op(entry, op.Matrix, &op.Time_Inv);
    // The next call of the reader would clear this error, so it has to be tested before going on.
    if (Rational_Groups_Error()) return;
    Reduce_Translations(op.Matrix);
    // Operators are compared, not texts: "-x,y,z" and "-x,y,z,1" count as one generator, and the
    // first spelling is kept. The identity is dropped because it adds nothing to a group.
    if (Equal_Symm_Oper(op, identity)) continue;
    if (std::any_of(accepted.begin(), accepted.end(), [&op](const SYMM_OPER_TYPE& a) { return Equal_Symm_Oper(a, op); }))
      continue;
    // The limit is tested after the identity and the repeats are gone, so they do not count
    // towards it.
    if (static_cast<std::int32_t>(accepted.size()) == Max_Generators) {
      Set_Rational_Groups_Error("Error in Check_Generators. More than " + std::to_string(Max_Generators) +
                                " generators.");
      return;
    }
    accepted.push_back(std::move(op));
    // The whole symbol: a cut one would be read again as another operator, or refused.
    texts.push_back(orvl::Trim_Text(entry));
  }
  gen_out = std::move(texts);
}

}  // namespace ks
