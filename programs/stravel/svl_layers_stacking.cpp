// svl_layers_stacking.cpp
// The LAYER, STACKING and TRANSITIONS sections of the .svl file.
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/stravel/svl_grammar.hpp"

namespace stravel {

using namespace svl;

namespace {

// Reads the layers with their atoms, the way the layers are stacked, and the probabilities and
// vectors of the transitions between layer types. The readers depend on earlier results: the layer
// and stacking readers check against n_layers from the structural section, and the transitions
// reader takes its number of pairs from n_layer_lines, which the layer reader sets. Layers, atoms
// and sequence positions are counted from 1, while the small arrays inside a table entry start at
// 0. Each reader walks its range with Next_Keyword, and a branch that owns further lines moves the
// counter past them.
std::string Trimmed_Text_Message() { return orvl::Trim_Text(orvl::Text_Error_Text()); }

/// The failure of a value READ_REAL_OR_FRACTION refused, saying what it is and why, so that
/// the run names the file and the line.
bool Fail_Value(Stacking_Model_Type& m, const std::string& what) { return Fail(m, what + ": " + Trimmed_Text_Message()); }

/// The next line after n for a kind or count line: the very next one, or the one after it
/// when it is blank or a comment.
int32_t Kind_Line(const Stacking_Model_Type& m, int32_t n) {
  // No bound test is needed, because Line gives a blank text outside the file; the caller then
  // finds nothing on the line it gets.
  const int32_t q = n + 1;
  return Is_Comment(Prepared(Line(m, q))) ? q + 1 : q;
}

/// Reads an ATOM line into atom slot A of distinct layer D, then its codes line.
bool Read_Atom(Stacking_Model_Type& m, int32_t& n, const std::string& rest, int32_t D) {
  // D is 0 until the first LAYER line, and the atom tables are addressed from 1.
  if (D < 1) return Fail(m, "ERROR reading atomic parameters: an ATOM line stands before any LAYER line");
  if (m.atoms_in_layer(D) >= Max_Layer_Atoms)
    return Fail(m, "ERROR reading atomic parameters: more than 200 atoms in layer " + std::to_string(D));
  const int32_t A = m.atoms_in_layer(D) + 1;
  std::vector<std::string> words(30);
  int32_t nw = 0;
  orvl::Split_Words(rest, words, nw, 20);
  // The seven words are name, number, x, y, z, Biso and occupancy, in words[0] to words[6].
  if (nw < 7) {
    Console(orvl::Fortran_Write("(3a,i3)", " => ERROR reading atomic parameters. Parameter missing in atom ",
                                orvl::Trim_Text(nw >= 2 ? words[1] : std::string()), " from layer ", D));
    return false;
  }
  // value repeats the numbers of the separate atom tables in one array: 0 to 2 the coordinates, 3
  // Biso, 4 the occupancy. Both forms must be written together or they disagree.
  Atom_Quantity_Array& value = m.atom_value(A, D);
  Vector3f& pos = m.atom_pos(A, D);
  for (int32_t k = 0; k < 3; ++k) {
    // A list read would take the slash in 1/3 as the end of its input, so coordinates have their
    // own reader. The error state is looked at after each one, so that the message can quote the
    // word that failed.
    READ_REAL_OR_FRACTION(words[static_cast<size_t>(2 + k)], pos[static_cast<size_t>(k)]);
    if (orvl::Text_Error())
      return Fail_Value(
          m, "ERROR reading atomic parameters. Coordinate " + orvl::Trim_Text(words[static_cast<size_t>(2 + k)]));
    value[static_cast<size_t>(k)] = pos[static_cast<size_t>(k)];
  }
  // A name has 4 characters: FE123 is cut to FE12 and a shorter one is padded. It is in upper
  // case, as it comes from the prepared line.
  m.atom_name(A, D) = orvl::Pad_Text(orvl::Trim_Text(words[0]).substr(0, 4), 4);
  int32_t number = 0;
  if (!Read_Values(words[1], number))
    return Fail(
        m, "ERROR reading atomic parameters. " + orvl::Not_A_Number_Text("The atom number", orvl::Trim_Text(words[1])));
  m.atom_number(A, D) = number;
  float biso = 0.0f;
  // A bad Biso is only noted here and refused after the occupancy checks, so when both are wrong
  // the message names the occupancy.
  const bool biso_read = Read_Values(words[5], biso) && std::isfinite(biso);
  if (biso_read) m.atom_biso(A, D) = biso;
  READ_REAL_OR_FRACTION(words[6], m.atom_occ(A, D));
  // An occupancy that cannot be read is refused like a coordinate: the slot would
  // otherwise keep a value the file never gave.
  if (orvl::Text_Error()) return Fail(m, "ERROR reading atomic parameters. Occupation cannot be read");
  // Written as the negation of the valid range so that NaN, for which both comparisons are false,
  // is refused too.
  if (!(m.atom_occ(A, D) >= 0.0f && m.atom_occ(A, D) <= 1.0f))
    return Fail(m, "ERROR reading atomic parameters. Occupation must be between 0 and 1");
  if (!biso_read) return Fail(m, "ERROR reading atomic parameters");
  value[3] = m.atom_biso(A, D);
  value[4] = m.atom_occ(A, D);
  if (!Read_Codes(m, ++n, m.atom_code(A, D).data(), Atom_Quantities))
    return Fail(m, "ERROR reading atomic parameters refinement codes");
  // The count is raised last. A line that fails earlier leaves a partly filled slot that
  // atoms_in_layer does not include.
  m.atoms_in_layer(D) = A;
  return true;
}

}  // namespace

// L counts the LAYER lines and D the layers with atoms of their own; layer_map leads from the
// first to the second. The lines "LAYER 1", "LAYER 2 = 1" and "LAYER 3" give L = 3, D = 2 and the
// map 1, 1, 2. LSYM and ATOM lines apply to layer D, the latest one with its own atoms.
bool Read_Layer_Section(Stacking_Model_Type& m) {
  int32_t L = 0, D = 0;
  bool lsym = false, atom = false;
  m.layer_defined.Fill(0);
  m.layer_equiv.Fill(0);
  // Read_Atom takes its next slot from this count, and the maximum at the end runs over all
  // Max_Layer_Types entries, so unused layers must hold 0.
  m.atoms_in_layer.Fill(0);
  const int32_t first = m.section_line[LAYER];
  // The range starts on section_line[LAYER] itself, so that line is read as a keyword line;
  // Section_Range would leave it out. If the LAYER or the STACKING line is absent, last is -1 and
  // the loop reads nothing.
  const int32_t last = first == 0 || m.section_line[STACKING] == 0 ? -1 : m.section_line[STACKING] - 1;
  std::string p, key, rest;
  for (int32_t n = first - 1; Next_Keyword(m, n, last, p, key, rest);) {
    if (key == "LAYER") {
      if (L >= Max_Layer_Types) return Fail(m, "ERROR with the number of layer types: at most 20 LAYER lines");
      ++L;
      if (!Holds(rest, "=")) {
        ++D;
        m.layer_map(L) = D;
        m.layer_defined(L) = 1;
      } else {
        int32_t i = 0, j = 0;
        std::string eq;
        // The equals sign must stand between blanks: "2 = 1" gives i = 2 and j = 1, while "2=1" is
        // a single word that is no integer.
        if (!Read_Values(rest, i, eq, j)) return Fail(m, "ERROR reading layer equivalencies");
        m.layer_defined(L) = 0;
        m.layer_equiv(L) = j;
        // j must name a layer type already read: a later or missing one has no atoms yet.
        if (j >= i || j < 1 || j >= L) {
          Console(orvl::List_Write("Layer", i, " cannot be equal to layer", j, "."));
          return false;
        }
        // Copies the entry of j and not j itself, which resolves chains: with "2 = 1" and "3 = 2",
        // layer 3 leads straight to the atoms of layer 1. The entry is already set because j is
        // below L.
        m.layer_map(L) = m.layer_map(j);
      }
      m.n_distinct_layers = D;
      m.n_layer_lines = L;
    } else if (key == "LSYM") {
      if (D < 1) return Fail(m, "ERROR: error reading layer symmetry: LSYM stands before any LAYER line");
      if (rest.compare(0, 15, "CENTROSYMMETRIC") == 0) m.layer_symmetry(D) = CENTROSYMMETRIC;
      else if (rest.compare(0, 4, "NONE") == 0) m.layer_symmetry(D) = NONE;
      else return Fail(m, "ERROR: error reading layer symmetry");
      lsym = true;
    } else if (key == "ATOM") {
      if (!Read_Atom(m, n, rest, D)) return false;
      m.n_distinct_layers = D;
      atom = true;
    }
  }
  // The number declared by NLAYERS must equal the LAYER lines read, since later sections use one
  // count or the other as the number of layer types.
  if (m.n_layers != m.n_layer_lines) return Fail(m, "ERROR with the number of layer types.");
  m.max_atoms_per_layer = 0;
  for (int32_t d = 1; d <= Max_Layer_Types; ++d) m.max_atoms_per_layer = std::max(m.max_atoms_per_layer, m.atoms_in_layer(d));
  if (!lsym || !atom) return Fail(m, "ERROR: layer symmetry or layer atomic parameters missing!");
  return true;
}

// EXPLICIT has three kinds: SPECIFIC lists each layer, while RANDOM and SEMIRANDOM give a number
// of layers and leave a sequence to be generated. RECURSIVE takes a number of layers or INFINITE.
// At least one of the two keywords must be present.
bool Read_Stacking_Section(Stacking_Model_Type& m) {
  m.random_seq = m.semirandom_seq = m.specific_seq = false;
  bool found = false;
  int32_t first = 0, last = 0;
  Section_Range(m, STACKING, first, last);
  std::string p, key, rest;
  for (int32_t n = first - 1; Next_Keyword(m, n, last, p, key, rest);) {
    if (key == "EXPLICIT") {
      m.explicit_stacking = true;
      m.num_layers = 0.0f;
      found = true;
      n = Kind_Line(m, n);
      // The kind line is fetched with Line and not with Next_Keyword, so it has to be recorded by
      // hand; otherwise a failure would name the EXPLICIT line.
      m.svl_line_read = n;
      const std::string kind = Prepared(Line(m, n));
      if (Holds(kind, "SPECIFIC")) {
        m.specific_seq = true;
        m.infinite_stacking = false;
        int32_t stored = 0;
        for (++n; n <= last; ++n) {
          m.svl_line_read = n;
          std::vector<float> reals;
          std::vector<int32_t> ints;
          int32_t count = 0;
          // GETNUM supplies the count of numbers on the line; the layer types themselves are read
          // again below as integers, into a vector of that size.
          orvl::GETNUM(Line(m, n), reals, ints, count);
          // A word that is no number would end the sequence's line there, or drop it.
          if (orvl::Text_Error())
            if (const std::string bad =
                    orvl::First_Non_Number_Word(Line(m, n).substr(0, Line(m, n).find('!')), orvl::Number_Rule::Getnum)
                        .Word;
                !bad.empty())
              return Fail(m, "ERROR reading explicit layer sequence: " + orvl::Not_A_Number_Text({}, bad));
          if (count <= 0) continue;
          // Tested before anything of the line is stored: with 4990 layers held, a line of 20 is
          // refused whole and explicit_seq is not overrun.
          if (stored + count > Max_Sequence)
            return Fail(m, "ERROR reading explicit layer sequence: more than 5000 layers");
          std::vector<int32_t> seq(static_cast<size_t>(count), 0);
          orvl::List_Read(Line(m, n), seq);
          for (int32_t k = 0; k < count; ++k) {
            const int32_t t = seq[static_cast<size_t>(k)];
            if (t < 1 || t > m.n_layers)
              return Fail(m, "ERROR reading explicit layer sequence: layer type " + std::to_string(t) +
                                 " is not defined");
            m.explicit_seq(++stored) = t;
          }
          // Brought up to date after each line, so it ends as the total: "1 2 1" followed by "2 2"
          // gives 5.
          m.num_layers = static_cast<float>(stored);
        }
        // The list runs to the end of the section, so no keyword is left to read and the outer
        // loop ends.
        break;
      }
      // SEMIRANDOM contains the word RANDOM, so it has to be looked for first.
      const bool semi = Holds(kind, "SEMIRANDOM");
      if (!semi && !Holds(kind, "RANDOM")) return Fail(m, "ERROR reading explicit layer sequence");
      std::string word;
      float count = 0.0f;
      if (!Read_Values(kind, word, count)) count = 0.0f;
      (semi ? m.semirandom_seq : m.random_seq) = true;
      // A count that cannot be read became 0 above, so a missing count and a written 0 get the
      // same message.
      if (count == 0.0f || !std::isfinite(count)) return Fail(m, "ERROR :  Number of layers is missing");
      if (count < 1.0f || count > static_cast<float>(Max_Sequence))
        return Fail(m, "ERROR :  Number of layers must be from 1 to 5000");
      m.num_layers = count;
      m.infinite_stacking = false;
      m.sequence_to_generate = true;
      m.glb_value(G_NUM_LAYERS) = count;
      // The length of a generated sequence has code 0 and no codes line, unlike the length under
      // RECURSIVE.
      m.glb_code(G_NUM_LAYERS) = 0.0f;
      if (semi) {
        m.n_seq_lines = 0;
        // Comment lines between the kind line and its SEQ line are skipped, not taken as
        // the end of the sequence.
        int32_t q = n + 1;
        while (q <= last && Is_Comment(Prepared(Line(m, q)))) ++q;
        if (q <= last) {
          const std::string s = Prepared(Line(m, q));
          if (s.compare(0, 3, "SEQ") != 0) {
            Console(" => ERROR : Layer explicit sequences missing");
            return false;
          }
          m.svl_line_read = q;
          std::string sw;
          int32_t a = 0, b = 0, la = 0, lb = 0;
          if (!Read_Values(s, sw, a, b, la, lb)) return Fail(m, "ERROR reading the SEQ line of the sequence");
          // Positions start at 1 and may not pass the count, whose fraction is dropped: 10.5
          // allows position 10. As the count is at most Max_Sequence, the writes to explicit_seq
          // below stay within that limit.
          if (a < 1 || b < a || b > static_cast<int32_t>(count))
            return Fail(m, "ERROR in the SEQ line: positions must run upwards within the number of layers");
          if (la < 1 || la > m.n_layers || lb < 1 || lb > m.n_layers)
            return Fail(m, "ERROR in the SEQ line: a layer type is not defined");
          m.seq_start = a, m.seq_end = b, m.seq_layer_a = la, m.seq_layer_b = lb;
          ++m.n_seq_lines;
          // The two types alternate, starting with la: positions 3 to 6 with types 1 and 2 become
          // 1 2 1 2.
          for (int32_t k = a; k <= b; ++k) m.explicit_seq(k) = (k - a) % 2 == 0 ? la : lb;
          // Moves the keyword loop past the SEQ line, which it would otherwise meet as a keyword.
          n = q;
        }
      }
    } else if (key == "RECURSIVE") {
      m.recursive_stacking = true;
      found = true;
      n = Kind_Line(m, n);
      m.svl_line_read = n;
      const std::string next = Prepared(Line(m, n));
      if (next.compare(0, 8, "INFINITE") == 0) {
        m.infinite_stacking = true;
        // INFINITE has no codes line, so the branch must leave before the read of one below.
        continue;
      }
      float count = m.num_layers;
      if (Read_Values(next, count) && std::isfinite(count)) m.num_layers = count;
      m.glb_value(G_NUM_LAYERS) = m.num_layers;
      // A large finite number also counts as infinite: 1022 stays finite, 1023 does not.
      // num_layers keeps the number read.
      m.infinite_stacking = m.num_layers >= 1023.0f;
      if (!Read_Codes(m, ++n, &m.glb_code(G_NUM_LAYERS), 1))
        return Fail(m, "ERROR reading the refinement codes of the number of layers in the crystal");
    }
  }
  if (!found) return Fail(m, "ERROR: layer stacking parameters missing!");
  return true;
}

namespace {

/// The table words of TABLE and the quantity (0 alpha, 1..3 vector, 4..9 FW) they fill.
struct Table_Word {
  const char* word;
  int32_t quantity;
  int32_t given;  // index in table_given
};
// The two numbers differ in the first four rows: ALPHA fills quantity 0 but has flag 3, while A, B
// and C fill 1 to 3 with flags 0 to 2. From FW11 on they agree.
constexpr std::array<Table_Word, 10> Table_Words = {{{"A", 1, 0},
                                                     {"B", 2, 1},
                                                     {"C", 3, 2},
                                                     {"ALPHA", 0, 3},
                                                     {"FW11", 4, 4},
                                                     {"FW22", 5, 5},
                                                     {"FW33", 6, 6},
                                                     {"FW12", 7, 7},
                                                     {"FW13", 8, 8},
                                                     {"FW23", 9, 9}}};

/// Stores quantity q of the transition (j, i) in its table and in trans_value.
void Store_Transition(Stacking_Model_Type& m, int32_t q, int32_t j, int32_t i, float v) {
  // trans_value holds the ten quantities of a pair together, and the switch puts the same number
  // into the separate table. Writing through this function keeps the two in step.
  m.trans_value(j, i)[static_cast<size_t>(q)] = v;
  switch (q) {
    case 0: m.trans_alpha(j, i) = v; break;
    case 1:
    case 2:
    case 3: m.trans_vec(j, i)[static_cast<size_t>(q - 1)] = v; break;
    case 4: m.trans_fw11(j, i) = v; break;
    case 5: m.trans_fw22(j, i) = v; break;
    case 6: m.trans_fw33(j, i) = v; break;
    case 7: m.trans_fw12(j, i) = v; break;
    case 8: m.trans_fw13(j, i) = v; break;
    default: m.trans_fw23(j, i) = v; break;
  }
}

}  // namespace

// LT and FW lines fill one pair of layers at a time, TABLE fills one quantity for all pairs. In
// both cases the second index is the layer the transition starts from. The result is true only if
// the probabilities from each layer sum to 1.
bool Read_Transitions_Section(Stacking_Model_Type& m) {
  const int32_t nl = m.n_layer_lines;
  int32_t i = 1, j = 0;
  bool any_lt = false;
  int32_t first = 0, last = 0;
  Section_Range(m, TRANSITIONS, first, last);
  std::string p, key, rest;
  for (int32_t n = first - 1; Next_Keyword(m, n, last, p, key, rest);) {
    if (key == "LT") {
      // LT lines carry no layer numbers; their order decides the pair, with j running fastest. For
      // two layer types four lines fill (1,1), (2,1), (1,2) and (2,2), written as (j, i). j starts
      // at 0 so that the first line lands on 1.
      if (j == nl) {
        ++i;
        j = 1;
      } else {
        ++j;
      }
      // Checked before any table is touched: with two layer types a fifth LT line makes i 3 and is
      // refused.
      if (i > nl) return Fail(m, "ERROR: more LT lines than pairs of layer types (" + std::to_string(nl * nl) + ")");
      std::vector<std::string> words(30);
      int32_t nw = 0;
      orvl::Split_Words(rest, words, nw, 20);
      // Word 0 is the probability and words 1 to 3 the vector, so coordinate k comes from word k +
      // 1 and is stored as quantity k + 1.
      for (int32_t k = 0; k < 3; ++k) {
        float v = m.trans_vec(j, i)[static_cast<size_t>(k)];
        READ_REAL_OR_FRACTION(nw > k + 1 ? words[static_cast<size_t>(k + 1)] : std::string(), v);
        if (orvl::Text_Error()) return Fail_Value(m, "ERROR reading transition vectors coordinates");
        Store_Transition(m, k + 1, j, i, v);
      }
      float a = m.trans_alpha(j, i);
      READ_REAL_OR_FRACTION(nw > 0 ? words[0] : std::string(), a);
      if (orvl::Text_Error()) return Fail_Value(m, "ERROR reading layer probabilities");
      Store_Transition(m, 0, j, i, a);
      // The line after LT holds its codes: one that cannot be read would leave them all 0.
      std::array<float, 4> codes{};
      if (!Read_Codes(m, ++n, codes.data(), 4)) return Fail(m, "ERROR reading the refinement codes of the LT line");
      // The codes stand in the order of the quantities: first the probability, then the three
      // vector components.
      for (int32_t k = 0; k < 4; ++k) m.trans_code(j, i)[static_cast<size_t>(k)] = codes[static_cast<size_t>(k)];
      any_lt = true;
    } else if (key == "FW") {
      // FW values belong to the pair of the last LT line: without one there is no pair.
      if (!any_lt || j < 1) return Fail(m, "ERROR reading fats waller parameters: FW stands before any LT line");
      std::vector<float> fw(6, 0.0f);
      // Starts from the present values because a short line is accepted: only a value that cannot
      // be read is an error, and entries the line leaves out keep theirs.
      for (int32_t k = 0; k < 6; ++k) fw[static_cast<size_t>(k)] = m.trans_value(j, i)[static_cast<size_t>(4 + k)];
      if (orvl::List_Read(rest, fw) == orvl::Iostat_Bad_Value)
        return Fail(m, "ERROR reading fats waller parameters: " + orvl::Fortran_Io_Message());
      // The six values stand in the order 11, 22, 33, 12, 13, 23, which are quantities 4 to 9.
      for (int32_t k = 0; k < 6; ++k) Store_Transition(m, 4 + k, j, i, fw[static_cast<size_t>(k)]);
      std::array<float, 6> codes{};
      if (!Read_Codes(m, ++n, codes.data(), 6)) return Fail(m, "ERROR reading fats waller parameters");
      for (int32_t k = 0; k < 6; ++k) m.trans_code(j, i)[static_cast<size_t>(4 + k)] = codes[static_cast<size_t>(k)];
    } else if (key == "TABLE") {
      const std::string type = orvl::Trim_Text(rest);
      const Table_Word* tw = nullptr;
      for (const Table_Word& t : Table_Words)
        if (type == t.word) tw = &t;
      if (tw == nullptr) return Fail(m, "ERROR reading TABLE: unknown table type " + type);
      m.table_given[static_cast<size_t>(tw->given)] = true;
      for (int32_t row = 1; row <= nl; ++row) {
        ++n;
        while (n <= last && Is_Comment(Prepared(Line(m, n)))) ++n;
        m.svl_line_read = n;
        std::vector<std::string> words(30);
        int32_t nw = 0;
        // Past the end of the section an empty text is split, so nw is 0 and the column check
        // fails; the rows never run on into the next section.
        orvl::Split_Words(n <= last ? Prepared(Line(m, n)) : std::string(), words, nw, 20);
        if (nw != nl)
          return Fail(m, "ERROR reading table of probabilities. Number of columns is not equal to n_layers.");
        for (int32_t col = 1; col <= nl; ++col) {
          float v = m.trans_value(col, row)[static_cast<size_t>(tw->quantity)];
          READ_REAL_OR_FRACTION(words[static_cast<size_t>(col - 1)], v);
          // The row is the starting layer. For ALPHA, a first row "0.7 0.3" sets (1,1) to 0.7 and
          // (2,1) to 0.3, so each row has to sum to 1.
          Store_Transition(m, tw->quantity, col, row, v);
        }
      }
      // After a table the LT count starts again at the first pair. With j at 0 an FW line is
      // refused until another LT line has come.
      i = 1;
      j = 0;
    }
  }
  bool sums = true;
  for (int32_t r = 1; r <= m.n_layers; ++r) {
    double sum = 0.0;
    for (int32_t c = 1; c <= m.n_layers; ++c) sum += m.trans_alpha(c, r);
    // Three entries of 0.33333 sum to 0.99999 and pass; three of 0.333 give 0.999 and do not. The
    // negated test also catches a NaN sum. A bad sum does not end the loop, so each such layer is
    // reported before false is returned.
    if (!(std::fabs(sum - 1.0) <= 1.0e-4)) {
      Console(orvl::Fortran_Write("(a,i3,a)", " => Stacking probabilities from LAYER ", r, " do not sum  1."));
      Console(orvl::Fortran_Write("(a,f10.5)", " => The sum is ", sum));
      sums = false;
    }
  }
  return sums;
}

}  // namespace stravel
