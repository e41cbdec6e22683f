// structure_files_cif_symmetry.cpp
// The symmetry of a CIF block: the operator texts of its symmetry loop (or of its magnetic
// operation and centring loops) and its space-group symbols. The group comes from the
// block's operator loop, its symbols serving without one.
#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <span>
#include <type_traits>

#include "library/metrics/cell_parameters_range.hpp"
#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_cif_reading.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/cif_names.hpp"
#include "library/text/cif_numbers.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_range.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;
using namespace cif_reading;

namespace {

constexpr std::size_t CIF_Symbol_Length = 20;
constexpr std::size_t CIF_Operator_Length = 60;

// ----------------------------------------------------------------------------
// Symmetry operators
// ----------------------------------------------------------------------------
constexpr std::array<std::string_view, 2> Operator_Names = {"_symmetry_equiv_pos_as_xyz",
                                                            "_space_group_symop_operation_xyz"};

/// The operations and centrings of a magnetic CIF file, the time reversal last in each.
constexpr std::string_view Magnetic_Operation_Name = "_space_group_symop_magn_operation_xyz";
constexpr std::string_view Magnetic_Centring_Name = "_space_group_symop_magn_centering_xyz";

/// The operator of a magnetic operation text "x,y+1/2,-z,-1" without its time reversal,
/// read once: a reading that does not read, naming no field, when the text has no such
/// last field.
Operator_Text_Reading_Type Operator_Without_Time_Reversal(std::string_view text) {
  const std::size_t last = text.rfind(',');
  const std::string_view reversal = last == std::string_view::npos ? std::string_view() : Strip_View(text.substr(last + 1));
  if (reversal != "+1" && reversal != "-1" && reversal != "1") {
    Operator_Text_Reading_Type none;
    none.Error = " No time reversal";
    return none;
  }
  return Read_Operator_Text(text.substr(0, last), true);
}

/// The structural operators of a magnetic file: each operation of its operation loop
/// followed by each translation of its centring loop, without time reversal (the atoms
/// are kept by every one of them, primed or not), written as texts into `owned` and as
/// operators into `ops`, each as its text writes it (nothing without an operation loop);
/// false with the error state set when a text of its loops cannot be read.
bool Magnetic_Operators_Of(const CIF_Window& w, std::vector<std::string>& owned, std::vector<Sym_Op_Type>& ops,
                           int32_t& last_line) {
  const CIF_Loop* operations = Loop_With(w, Magnetic_Operation_Name);
  if (!operations) return true;
  if (Report_Truncation(w, operations)) return false;
  std::vector<Real_Vector_3> centrings{{0.0f, 0.0f, 0.0f}};
  const auto refuse = [&](const CIF_Token& value, const Operator_Text_Reading_Type& reading) {
    // The field that does not read is named, when it is one of the operator's.
    const std::string_view text = Strip_View(value.text);
    const std::string& field = reading.Field;
    const bool named = !field.empty() && field != Trim_Text(text.substr(0, text.rfind(',')));
    Set_Formats_Error(" => The magnetic operator '" + std::string(text) + "' cannot be read" +
                      (named ? " (" + field + ")" : std::string()) + Line_Reference(value.line));
    return false;
  };
  if (const CIF_Loop* loop = Loop_With(w, Magnetic_Centring_Name)) {
    if (Report_Truncation(w, loop)) return false;
    const int32_t column = loop->Column(Magnetic_Centring_Name);
    const Int_Matrix_3x3 identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (std::size_t row = 0; row < loop->Rows(); ++row) {
      const CIF_Token& value = loop->At(row, column);
      const Operator_Text_Reading_Type reading = Operator_Without_Time_Reversal(value.text);
      if (!reading.Read() || reading.Op.Rotation != identity) return refuse(value, reading);
      centrings.push_back(reading.Op.Translation);
    }
  }
  const int32_t column = operations->Column(Magnetic_Operation_Name);
  for (std::size_t row = 0; row < operations->Rows(); ++row) {
    const CIF_Token& value = operations->At(row, column);
    const Operator_Text_Reading_Type reading = Operator_Without_Time_Reversal(value.text);
    if (!reading.Read()) return refuse(value, reading);
    const Sym_Op_Type& op = reading.Op;
    for (const Real_Vector_3& c : centrings) {
      Real_Vector_3 sum{};
      for (std::size_t i = 0; i < 3; ++i) {
        sum[i] = op.Translation[i] + c[i];
        sum[i] -= std::floor(sum[i]);
      }
      std::string text;
      Sym_Op_To_Text(op.Rotation, sum, text);
      owned.push_back(Trim_Text(text));
      // The product as its text writes it: its translation in the fractions of the text.
      ops.push_back(Read_Operator_Text(owned.back()).Op);
    }
    last_line = value.line;
  }
  return true;
}

/// The operators of a window as read: their texts (views of the window's tokens, or of
/// `owned`), the operators and the line of the last one; and for the operators of an
/// operator loop (`kept`), what is kept with their texts (Read_Operator_Type): their words
/// (empty when one does not fit), how many come before the first that is not unimodular, and
/// whether every translation is a multiple of 1/12 already.
struct Loop_Operators {
  std::vector<std::string_view> texts;
  std::vector<Sym_Op_Type> ops;
  std::vector<std::string> owned;
  int32_t last_line = 0;
  bool kept = false;
  std::vector<uint64_t> words;
  std::size_t unimodular = 0;
  bool exact_twelfths = true;
};

/// The operator texts of a window and their operators, each text read once: the values of
/// its operator loop (the one operator of an item outside a loop its one row), or else the
/// structural operators of its magnetic operation and centring loops (their texts then
/// held in `owned`).
bool Operators_Of(const CIF_Window& w, Loop_Operators& read) {
  read = Loop_Operators{};
  bool words_fit = true;
  // A damaged operator ("-x,1/2+y,abc/2-z") is refused at its line: the loop would build
  // no group, and the symbols would stand for it without a word.
  auto add = [&](const CIF_Token& value, std::string_view name) {
    const std::string_view whole = Strip_View(value.text);
    const std::string_view stripped = whole.substr(0, CIF_Operator_Length);
    const std::string_view text = stripped.substr(0, Len_Trim(stripped));
    if (text.empty() || text == "?" || text == ".") return true;
    const std::optional<Read_Operator_Type> op = Read_Operator_Of_Text(whole, name, value.line);
    if (!op) return false;
    if (op->Unimodular && read.unimodular == read.ops.size()) ++read.unimodular;
    read.texts.emplace_back(text);
    read.ops.push_back(op->Op);
    words_fit = words_fit && op->Word_Fits;
    if (words_fit) read.words.push_back(op->Word);
    read.exact_twelfths = read.exact_twelfths && op->Exact_Twelfths;
    read.last_line = value.line;
    return true;
  };
  for (std::string_view name : Operator_Names) {
    if (const CIF_Loop* loop = Loop_With(w, name)) {
      if (Report_Truncation(w, loop)) return false;
      const int32_t column = loop->Column(name);
      read.texts.reserve(loop->Rows());
      read.ops.reserve(loop->Rows());
      read.words.reserve(loop->Rows());
      for (std::size_t row = 0; row < loop->Rows(); ++row)
        if (!add(loop->At(row, column), name)) return false;
      if (!words_fit) read.words.clear();
      read.kept = true;
      return true;
    }
  }
  if (!Magnetic_Operators_Of(w, read.owned, read.ops, read.last_line)) return false;
  read.texts.assign(read.owned.begin(), read.owned.end());
  return true;
}

}  // namespace

// ----------------------------------------------------------------------------
// The group of a data block
// ----------------------------------------------------------------------------
namespace {

/// True when the build that left `fault` built the group.
bool Group_Built(const Error_Record_Type& fault, const Space_Group_Type& group) {
  return !fault.Flag && group.Multiplicity > 0;
}

/// The group of a Hermann-Mauguin symbol; a rhombohedral symbol that does not name its
/// axes takes them from the cell.
Error_Record_Type Group_From_HM(const Block_Symbols& s, const Cell_Parameters& cell, Space_Group_Type& group) {
  return Group_From_Symbol_And_Cell(s.hm, s.names_axes, cell, group);
}

/// Says which setting a symbol with a double glide e is read in when it names others of
/// other operators ("B b e b": B b c b, not B b a b, in origin choice 2).
void Say_Double_Glide_Reading(const std::string& symbol, const Space_Group_Type& group) {
  const std::vector<int32_t> others = Other_Double_Glide_Rows(symbol);
  if (others.empty()) return;
  std::string named;
  for (const int32_t row : others) {
    // The table writes its symbols in capitals: as the group's, the lattice alone is one.
    const std::string table = Trim_Text(Spgr_Info_Row(row).HM_Symbol);
    named += (named.empty() ? "" : ", ") + table.substr(0, 1) + Lower_Case(table.substr(1));
  }
  Set_Formats_Warning(" => The double glide e of '" + symbol + "' names " + Trim_Text(group.HM_Symbol) + " and " +
                      named + ", of other origins: " + Trim_Text(group.HM_Symbol) + " is taken");
}

}  // namespace

/// The symbols of lines first..last.
Block_Symbols cif_reading::Symbols_Of(const Item_Search& search, int32_t first, int32_t last) {
  Block_Symbols s;
  int32_t start = first;
  const std::string value = HM_Value(search, start, last, CIF_Symbol_Length);
  s.hm = Trim_Text(Normalise_HM_Suffix(value));
  s.names_axes = Names_Axes(value);
  if (!s.hm.empty()) s.line = start;
  s.search = &search;
  s.first = first;
  s.last = last;
  return s;
}

namespace {

/// The group of the symbols of a block: the Hermann-Mauguin symbol, then the Hall
/// symbol. False, with what failed and the builder's reason for the last one tried, when
/// neither builds a group.
bool Group_From_Symbols(const Block_Symbols& s, const Cell_Parameters& cell, Space_Group_Type& group,
                        std::string& failure, std::string& reason) {
  Error_Record_Type fault;
  if (!s.hm.empty()) {
    fault = Group_From_HM(s, cell, group);
    if (Group_Built(fault, group)) {
      Say_Double_Glide_Reading(s.hm, group);
      return true;
    }
    failure = "the symbol '" + s.hm + "' builds no group";
  }
  if (!s.Hall().empty()) {
    // Read as a Hall symbol first: many Hall symbols are also Hermann-Mauguin texts of
    // other groups ("P 2" is P 1 1 2, the Hermann-Mauguin "P 2" is P 1 2 1).
    fault = Set_SpaceGroup_Kept(s.Hall(), group, std::nullopt, "HAL");
    if (Group_Built(fault, group)) return true;
    fault = Group_From_Symbol(s.Hall(), group);
    if (Group_Built(fault, group)) return true;
    failure = "the Hall symbol '" + s.Hall() + "' builds no group";
  }
  reason = Strip_Text(fault.Text);
  return false;
}

/// The packed keys of the operators (Operator_Word); false when one does not fit.
bool Packed_Keys(std::span<const Sym_Op_Type> ops, std::vector<uint64_t>& packed) {
  packed.clear();
  packed.reserve(ops.size());
  for (const Sym_Op_Type& op : ops) {
    uint64_t word = 0;
    if (!Operator_Word(op, word)) return false;
    packed.push_back(word);
  }
  return true;
}

/// True when the listed keys, without repeats, are the built ones.
template <class Key>
bool Same_Keys(std::vector<Key>& listed, std::vector<Key>& built) {
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  std::sort(built.begin(), built.end());
  return listed == built;
}

/// True when the listed operators are exactly the operators of the group; `words` are the
/// words of the listed operators when they are known (empty otherwise).
bool Operators_Are_Group(const std::vector<Sym_Op_Type>& ops, std::span<const uint64_t> words,
                         const Space_Group_Type& group) {
  thread_local std::vector<uint64_t> listed_words;
  // The group's words are kept with it: files of one group come one after another.
  const auto listed_words_of = [&] {
    if (words.empty() || words.size() != ops.size()) return Packed_Keys(ops, listed_words);
    listed_words.assign(words.begin(), words.end());
    return true;
  };
  if (const std::shared_ptr<const std::vector<uint64_t>> built = Kept_Operator_Words(group);
      built && listed_words_of()) {
    std::sort(listed_words.begin(), listed_words.end());
    listed_words.erase(std::unique(listed_words.begin(), listed_words.end()), listed_words.end());
    return listed_words == *built;
  }
  const std::span<const Sym_Op_Type> built_ops(group.Sym_Ops.data(),
                                               std::min<std::size_t>(std::max(group.Multiplicity, 0), group.Sym_Ops.size()));
  thread_local std::vector<Operator_Key> listed, built;
  listed.clear();
  built.clear();
  for (const Sym_Op_Type& op : ops) listed.push_back(Operator_Key_Of(op));
  for (const Sym_Op_Type& op : built_ops) built.push_back(Operator_Key_Of(op));
  return Same_Keys(listed, built);
}

/// How many of the operators of a loop, as they are written, come before the first that is
/// not of an integer rotation of determinant 1 or -1 (all of them when there is none).
std::size_t Unimodular_Operators(std::span<const Sym_Op_Type> ops) {
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const int32_t det = Determinant(ops[k].Rotation);
    if (det != 1 && det != -1) return k;
  }
  return ops.size();
}

/// The operators with translations written as decimals (0.3333) taken as the multiples of
/// 1/12 they stand for, rewritten as texts into `exact` (and `texts` made views of them);
/// nothing changes when every translation is already exact or one is not such a decimal.
/// True when the operators changed.
bool Exact_Decimal_Translations(std::vector<Sym_Op_Type>& ops, std::vector<std::string>& exact,
                                std::vector<std::string_view>& texts) {
  // Nearly every loop writes its translations as fractions: told before anything is changed.
  // Most translations are 0, which is its own multiple of 1/12.
  bool changed = false;
  for (const Sym_Op_Type& op : ops)
    for (const float t : op.Translation) {
      if (t == 0.0f) continue;
      const std::optional<float> twelfths = Twelfths_Of_Decimal(t);
      if (!twelfths) return false;
      changed = changed || std::fabs(*twelfths - t) > 1.0e-6f;
    }
  if (!changed) return false;
  for (Sym_Op_Type& op : ops)
    for (float& t : op.Translation) t = *Twelfths_Of_Decimal(t);
  exact.clear();
  for (const Sym_Op_Type& op : ops) {
    std::string text;
    Sym_Op_To_Text(op.Rotation, op.Translation, text);
    exact.push_back(Trim_Text(text));
  }
  texts.assign(exact.begin(), exact.end());
  return true;
}

/// The first operator text whose translation is not a multiple of 1/12, even as written
/// decimals; empty when there is none.
std::string_view Operator_Not_Of_Twelfths(std::span<const Sym_Op_Type> ops, const std::vector<std::string_view>& texts) {
  for (std::size_t k = 0; k < ops.size() && k < texts.size(); ++k)
    for (const float t : ops[k].Translation)
      if (!Twelfths_Of_Decimal(t)) return texts[k];
  return {};
}

/// The translations without rotation of the operators that are not whole cells.
std::vector<Real_Vector_3> Pure_Translations_Of(std::span<const Sym_Op_Type> ops) {
  std::vector<Real_Vector_3> pure;
  const Int_Matrix_3x3 identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (const Sym_Op_Type& op : ops) {
    // The rotation first: it rules out nearly every operator.
    if (op.Rotation != identity) continue;
    bool whole = true;
    for (const float t : op.Translation) whole = whole && std::fabs(t - Rounded(t)) <= 1.0e-4f;
    if (!whole) pure.push_back(op.Translation);
  }
  return pure;
}

/// True when the product of every two operators is one of them (translations compared
/// modulo whole cells, in 48ths).
bool Operators_Close(std::span<const Sym_Op_Type> ops) {
  using Key = std::array<int32_t, 12>;
  const auto key = [](const Int_Matrix_3x3& r, const std::array<double, 3>& t) {
    Key k{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) k[3 * i + j] = r[i][j];
    for (std::size_t i = 0; i < 3; ++i) k[9 + i] = static_cast<int32_t>(((std::llround(t[i] * 48.0) % 48) + 48) % 48);
    return k;
  };
  std::vector<Key> keys;
  for (const Sym_Op_Type& op : ops)
    keys.push_back(key(op.Rotation, {op.Translation[0], op.Translation[1], op.Translation[2]}));
  std::sort(keys.begin(), keys.end());
  for (const Sym_Op_Type& a : ops)
    for (const Sym_Op_Type& b : ops) {
      const Int_Matrix_3x3 r = Multiply(a.Rotation, b.Rotation);
      std::array<double, 3> t{};
      for (std::size_t i = 0; i < 3; ++i) {
        t[i] = a.Translation[i];
        for (std::size_t j = 0; j < 3; ++j) t[i] += a.Rotation[i][j] * static_cast<double>(b.Translation[j]);
      }
      if (!std::binary_search(keys.begin(), keys.end(), key(r, t))) return false;
    }
  return true;
}

/// The tabulated group of operators given in another cell than its tabulated one (a cell
/// of pure translations that are not the centring of a tabulated lattice, a supercell, or
/// one whose rotations the builder of groups from operators does not read), and the move
/// of the structure to its setting; false when they are those of no tabulated group in a
/// cell that keeps their metric (the pure translations then in `move`).
bool Tabulated_Group_Of_Operators(std::span<const Sym_Op_Type> ops, const Cell_Parameters& values,
                                  Space_Group_Type& group, Setting_Move_Type& move) {
  Cell_Type cell;
  Set_Cell_Metrics({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, cell);
  move = Find_Tabulated_Setting(ops, cell.GD);
  if (move.Row <= 0) return false;
  if (Set_SpaceGroup_Kept(Trim_Text(Spgr_Info_Row(move.Row).Hall_Symbol), group, std::nullopt, "HAL").Flag) {
    move.Row = -1;
    return false;
  }
  return true;
}

/// True when a rotation holds a coefficient beyond +-1: operators of a skewed cell.
bool Skewed_Rotations(const std::vector<Sym_Op_Type>& ops) {
  for (const Sym_Op_Type& op : ops)
    for (const auto& row : op.Rotation)
      for (const int32_t e : row)
        if (e < -1 || e > 1) return true;
  return false;
}

/// Why the operators of a skewed cell build no group of generators.
Error_Record_Type Skewed_Cell_Fault() {
  Error_Record_Type fault(Symmetry_Error_Text_Length, Error_Text_Rule::Trim);
  fault.Set(" The rotations of the operators hold coefficients beyond 1: a skewed cell");
  return fault;
}

/// The refusal of operators read but of no tabulated group in a cell that keeps them:
/// those of a supercell (more lattice points than any tabulated cell has), operators that
/// the file's cell does not keep, those of a centred cell, or without pure translations.
std::string No_Tabulated_Group_Text(const std::vector<Real_Vector_3>& pure, const Setting_Move_Type& move) {
  // The message holds 150 characters: two translations are named.
  // No tabulated cell holds more than the four lattice points of F.
  if (pure.size() + 1 > 4)
    return " => The file gives a supercell, with the pure translations " + Translations_Text(pure, 2) +
           ", of no tabulated group of a smaller cell";
  if (!move.Cell_Keeps_Operators)
    return " => The cell of the file does not keep its symmetry operators (R^T G R is not G): they are no group of "
           "its structure";
  if (!pure.empty())
    return " => The operators, with the pure translations " + Translations_Text(pure, 2) +
           ", are those of no tabulated group in a cell that keeps them";
  return " => The operators close, but are those of no tabulated group in a cell that keeps them";
}

}  // namespace

/// The group of a block. The operators of its symmetry loop are the file's own
/// statement of its symmetry and win over its symbols, which serve alone only without
/// a loop (or when the loop builds no group). When the group of the symbols holds
/// exactly the loop's operators it is kept, with its tabulated setting; a symbol that
/// disagrees with the loop is reported as a warning.
bool cif_reading::Block_Group(const CIF_Window& w, const Block_Symbols& symbols, const Cell_Parameters& cell,
                 Space_Group_Type& group, Setting_Move_Type& move) {
  // The texts stay views of the window's tokens.
  Loop_Operators read;
  if (!Operators_Of(w, read)) return false;
  std::vector<std::string_view>& operators = read.texts;
  std::vector<Sym_Op_Type>& ops = read.ops;
  std::vector<uint64_t>& words = read.words;
  // The operators as written up to the first that is not unimodular: all of them when the
  // loop is readable.
  const std::size_t unimodular = read.kept ? read.unimodular : Unimodular_Operators(ops);
  const bool readable = !ops.empty() && unimodular == ops.size();
  std::vector<std::string> exact;
  // Operators read from their texts tell whether a translation is a decimal to be made
  // exact; the words are those of the operators as read.
  if (readable && !(read.kept && read.exact_twelfths) && Exact_Decimal_Translations(ops, exact, operators))
    words.clear();
  const std::span<const Sym_Op_Type> listed(ops.data(), unimodular);
  const std::vector<Real_Vector_3> pure = Pure_Translations_Of(listed);
  // A loop whose operators carry pure translations of a smaller cell, or the centring of
  // an untabulated lattice: read in the tabulated setting of its group when the operators
  // are those of one.
  if (readable && Is_Supercell_Translations(pure) && Tabulated_Group_Of_Operators(listed, cell, group, move))
    return true;
  std::string failure;
  // The message of the symbols is reported only when they build no group.
  std::string symbol_failure;
  const bool by_symbol = Group_From_Symbols(symbols, cell, group, failure, symbol_failure);
  std::string loop_failure;
  const auto differs = [&]() {
    if (!by_symbol) return;
    const std::string& named = symbols.hm.empty() ? symbols.Hall() : symbols.hm;
    Set_Formats_Warning(" => The symbol '" + named + "' differs from the symmetry loop: its operators are used");
  };
  if (operators.empty() || (by_symbol && Operators_Are_Group(ops, words, group))) {
    if (by_symbol) return true;
  } else {
    Space_Group_Type by_loop;
    // The builder of groups from generators takes the rotations of conventional cells,
    // whose coefficients are 0 and +-1: those of a skewed cell are left to the search of
    // their rotations in the cells of the lattice below, however the file spells them.
    const Error_Record_Type loop_fault =
        readable && Skewed_Rotations(ops) ? Skewed_Cell_Fault() : Group_From_Operators(ops, "GEN", by_loop);
    // A group built whose axes contradict the cell (rhombohedral axes in a cell of other
    // lengths, as the builder may name a trigonal group in a skewed cell) is found by its
    // rotations in the cells of the lattice instead.
    if (Group_Built(loop_fault, by_loop) && !(readable && !Rhombohedral_Axes_Conflict(by_loop, cell).empty() &&
                                  Tabulated_Group_Of_Operators(listed, cell, group, move))) {
      differs();
      group = std::move(by_loop);
      return true;
    }
    if (move.Row > 0) {
      differs();
      return true;
    }
    loop_failure = Strip_Text(loop_fault.Text);
    // Operators that close but that the builder of groups does not take (rotations with
    // coefficients 2 in a skewed cell): the group is found by its rotations in the cells
    // of the lattice.
    const bool closes = readable && Operators_Close(listed);
    if (closes && Tabulated_Group_Of_Operators(listed, cell, group, move)) {
      differs();
      return true;
    }
    // A supercell is refused as one; other operators that do not close, with the reason
    // of the builder of groups.
    if (closes || pure.size() + 1 > 4) {
      const std::string_view odd = Operator_Not_Of_Twelfths(listed, operators);
      if (!odd.empty())
        Set_Formats_Error(" => The translation of the operator " + std::string(odd) +
                          " is not a multiple of 1/12: the operators are those of no tabulated group");
      else
        Set_Formats_Error(No_Tabulated_Group_Text(pure, move));
      group = Space_Group_Type{};
      return false;
    }
    // The loop builds no group: the symbols serve when they build one.
    if (by_symbol) return true;
    // The loop is the file's statement of its symmetry: its failure is the one reported.
    failure = "the symmetry loop builds no group";
  }
  if (operators.empty() && symbols.hm.empty() && symbols.Hall().empty()) {
    Set_Formats_Error(" => No Space Group/No Symmetry information in this file ");
  } else {
    const std::string reason = operators.empty() ? symbol_failure : loop_failure;
    std::string text = " => No space group: " + failure + (reason.empty() ? "" : ": " + reason);
    // The reasons that run long name what they refuse (a symbol, its change of basis):
    // such a reason alone keeps the message whole within its field.
    if (text.size() > Formats_Error_Text_Length && !reason.empty()) text = " => No space group: " + reason;
    Set_Formats_Error(text);
  }
  group = Space_Group_Type{};
  return false;
}

void Get_CIF_Symmetry_Operators(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                                std::vector<std::string>& operators) {
  count = 0;
  operators.clear();
  const Line_Views views(lines);
  CIF_Window w;
  Scan_Window(views, start, end, w);
  Loop_Operators read;
  if (Operators_Of(w, read)) operators.assign(read.texts.begin(), read.texts.end());
  count = static_cast<int32_t>(operators.size());
  if (read.last_line > 0) start = read.last_line + 1;
}

}  // namespace orvl
