// refinement_keywords_restraints.cpp
// Distance, angle and torsion restraints: the counting pass that sizes the lists,
// the readers of DFIX, AFIX and TFIX lines, and the listing with the costs.
#include <algorithm>
#include <vector>

#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/refinement_keywords_internal.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {


// ----------------------------------------------------------------------------
// Counting pass
// ----------------------------------------------------------------------------

namespace {

// The word array gets 40 places, more than the 20 or 30 words that Read_Restraint_Text accepts on
// a line, so a line the readers take also fits here.
constexpr std::size_t Count_Word_Capacity = 40;
// The counting pass uses just the number of words, not their text, so a shorter word length than
// the readers' serves here.
constexpr std::size_t Count_Word_Length = 15;

// These totals become list capacities, not numbers of restraints read. One object can collect the
// lines of several buffers, because the counting adds to it and does not reset it.
struct Restraint_Totals_Type {
  int32_t Distances = 0;
  int32_t Angles = 0;
  int32_t Torsions = 0;
};

/// Adds the restraints the lines of `lines` can hold to `totals`; the line counts of the
/// three keywords go to the three counters when given.
void Count_Restraint_Lines(const File_Lines_Type& lines, Restraint_Totals_Type& totals, int32_t* dfix,
                           int32_t* afix, int32_t* tfix) {
  // A negative line count must become 0 before the cast, since it would otherwise turn into a huge
  // unsigned number. The second bound keeps the loop inside the lines held when the count exceeds
  // them.
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(lines.Line_Count, 0)), lines.Text_Lines.size());
  std::vector<std::string> words(Count_Word_Capacity);
  for (std::size_t i = 0; i < count; ++i) {
    // The shift to the left lets an indented line show its keyword in the first four characters,
    // which are what the test below compares, in upper case.
    std::string line = Adjust_Left(lines.Text_Lines[i]).substr(0, Refinement_Line_Length);
    const std::string key = Upper_Case(line.substr(0, 4));
    if (key != "AFIX" && key != "DFIX" && key != "TFIX") continue;
    // The keyword must go before the words are counted, because the divisions below assume that
    // the first word is the target value.
    Cut_First_Word(line);
    int32_t n = 0;
    Split_Words(line, words, n, Count_Word_Length);
    if (key == "AFIX") {
      // A line holds the target, perhaps a sigma, then triples, so n is 3k+1 or 3k+2 and the
      // integer division gives k either way. With "109.5 0.2 C1 C2 C3", n is 5 and one angle is
      // counted.
      totals.Angles += n / 3;
      // The counters are optional: Allocate_Module_Restraints passes null pointers because it
      // needs the totals alone.
      if (afix) ++*afix;
    } else if (key == "DFIX") {
      // For pairs the target has to be taken off first. "1.54 0.02 C1 C2" has n = 4, and (4-1)/2
      // gives 1, while 4/2 would count one pair too many. Without the sigma, n = 3 and the result
      // is 1 as well.
      totals.Distances += n > 0 ? (n - 1) / 2 : 0;
      if (dfix) ++*dfix;
    } else {
      // As for the angles, one or two leading numbers vanish in the division: "180 0.5 C1 C2 C3
      // C4" has n = 6, and 6/4 gives one torsion.
      totals.Torsions += n / 4;
      if (tfix) ++*tfix;
    }
  }
}

/// Re-creates the three lists with the capacities of `totals`, empty.
void Allocate_Restraints(const Restraint_Totals_Type& totals) {
  // The size of each list is its capacity and the matching N_ counter is the number of entries in
  // use. The readers rely on this difference to see whether there is room, so list and counter
  // must be reset together.
  Distance_Restraints.assign(static_cast<std::size_t>(std::max(totals.Distances, 0)), {});
  Angle_Restraints.assign(static_cast<std::size_t>(std::max(totals.Angles, 0)), {});
  Torsion_Restraints.assign(static_cast<std::size_t>(std::max(totals.Torsions, 0)), {});
  N_Distance_Restraints = 0;
  N_Angle_Restraints = 0;
  N_Torsion_Restraints = 0;
}

}  // namespace

// Sizes the lists from a single set of lines. It has to run before the DFIX, AFIX and TFIX
// readers, which return at once while their list has size zero, and it discards restraints read
// earlier.
void Allocate_Module_Restraints(const File_Lines_Type& lines) {
  Restraint_Totals_Type totals;
  Count_Restraint_Lines(lines, totals, nullptr, nullptr, nullptr);
  Allocate_Restraints(totals);
}

// Sizes one shared trio of lists for several buffers and reports how many lines of each keyword
// every buffer has. The totals run across the buffers, while the line counts are kept per buffer
// at the same index.
void Allocate_Restraint_Lists(const std::vector<File_Lines_Type>& buffers, std::vector<int32_t>& dfix_lines,
                              std::vector<int32_t>& afix_lines, std::vector<int32_t>& tfix_lines) {
  const std::size_t m = dfix_lines.size();
  // The three count arrays and the buffers must cover buffers 1..m; no fewer are read.
  const std::size_t used = std::min({m, afix_lines.size(), tfix_lines.size(), buffers.size()});
  // Count_Restraint_Lines increments these entries, so they must start at zero. Entries past the
  // last buffer examined keep that zero.
  std::fill(dfix_lines.begin(), dfix_lines.end(), 0);
  std::fill(afix_lines.begin(), afix_lines.end(), 0);
  std::fill(tfix_lines.begin(), tfix_lines.end(), 0);
  Restraint_Totals_Type totals;
  for (std::size_t b = 0; b < used; ++b) {
    Count_Restraint_Lines(buffers[b], totals, &dfix_lines[b], &afix_lines[b], &tfix_lines[b]);
  }
  // The allocation waits until the last buffer is counted, since each call empties the lists and
  // sets their size anew.
  Allocate_Restraints(totals);
}

// ----------------------------------------------------------------------------
// Line readers
// ----------------------------------------------------------------------------

namespace {

// Here the text of the words matters: an atom name and its symmetry code form one word, so more
// room is given than in the counting pass.
constexpr std::size_t Restraint_Word_Length = 30;

/// What distinguishes the three commands.
struct Restraint_Command_Type {
  std::string_view Keyword;       // "DFIX", "AFIX", "TFIX"
  // The limit includes the target and the sigma. With both written, 20 words leave room for nine
  // DFIX pairs, and 30 words for nine AFIX triples or seven TFIX quadruples.
  std::size_t Word_Limit;         // words read from the text
  // Must not exceed 4, because Pending_Restraint_Type has room for four atoms and three codes and
  // the reader indexes them up to this size.
  std::size_t Group_Size;         // atoms per restraint
  // A written sigma below this value is raised to it. This keeps sigma above zero, which the
  // listing needs because it divides by sigma.
  float Minimum_Sigma;
  // Taken when the second word is not a number, that is, when the atom names follow the target
  // directly.
  float Default_Sigma;
  std::string_view First_Atom_Message;  // M3 without the text
  std::string_view Missing_Separator;   // between "in" and the text in M4
};

constexpr Restraint_Command_Type DFIX_Command{
    "DFIX", 20, 2, 0.0001f, 0.02f, " The first atom in DFIX command must belong to the asymmetric unit: ", ""};
constexpr Restraint_Command_Type AFIX_Command{
    "AFIX", 30, 3, 0.001f, 0.2f, " The first atom in AFIX command must belong to the asymmetric unit: ", " "};
constexpr Restraint_Command_Type TFIX_Command{
    "TFIX", 30, 4, 0.02f, 0.5f, " The first atom in TFIX must belong to the asymmetric unit: ", ""};

/// One restraint read from a line: target, sigma, atom numbers, codes of atoms 2 onwards.
struct Pending_Restraint_Type {
  // Numbers count from 1 in the atom list, and 0 means not found. Places beyond the command's
  // group size stay 0.
  std::array<int32_t, 4> Atoms{};
  // Codes[j-1] belongs to Atoms[j]. The first atom has no code because it must lie in the
  // asymmetric unit.
  std::array<std::string, 3> Codes;
};

/// Reads the restraints of `text` for `command` into `pending`, with their target and
/// sigma. False (error state set) when the line is refused.
bool Read_Restraint_Text(std::string_view text, const Restraint_Command_Type& command, const Atom_Site_List_Type& atoms,
                         std::size_t capacity, std::size_t in_use, float& target, float& sigma,
                         std::vector<Pending_Restraint_Type>& pending) {
  // This copy serves the error messages; the words are split from the text as it was passed in.
  const std::string trimmed = Trim_Text(text);
  const std::string keyword(command.Keyword);
  // One place more than the command reads, so that a longer line is seen and refused.
  std::vector<std::string> words(command.Word_Limit + 1);
  int32_t count = 0;
  Split_Words(text, words, count, Restraint_Word_Length);
  if (count > static_cast<int32_t>(command.Word_Limit)) {
    Set_Refinement_Codes_Error("More than " + std::to_string(command.Word_Limit) + " words in " + keyword +
                               " line: " + trimmed);
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
  std::vector<float> values;
  std::vector<int32_t> ints;
  int32_t iv = 0;
  // iv is the count of numbers found in the word. It starts at 0, so a text without words ends in
  // the error below, as does a first word that is not exactly one number.
  if (n >= 1) GETNUM(words[0], values, ints, iv);
  if (iv != 1) {
    Set_Refinement_Codes_Error("Error in " + keyword + " line: " + trimmed);
    return false;
  }
  // The target must be copied out now, because the call for the second word reuses the same
  // vector.
  target = values[0];
  std::size_t first_name = 2;  // word number of the first atom name
  sigma = command.Default_Sigma;
  // The second word decides the layout. In "1.54 0.03 C1 C2" it is a number, so sigma is 0.03 and
  // the names start at word 3. In "1.54 C1 C2" it is not, so the default sigma stays and the names
  // start at word 2.
  if (n >= 2) {
    GETNUM(words[1], values, ints, iv);
    if (iv == 1) {
      sigma = std::max(values[0], command.Minimum_Sigma);
      first_name = 3;
    }
  }
  // Refuses a line with no atom names: a target alone has n = 1 against 2, and a target with a
  // sigma has n = 2 against 3.
  if (n < first_name) {
    Set_Refinement_Codes_Error("Illegal " + keyword + " command  " + trimmed);
    return false;
  }
  const std::size_t g = command.Group_Size;
  const std::size_t atom_count =
      std::min(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size());
  // Word numbers count from 1 here. For DFIX with a sigma and four names, n is 6 and the groups
  // start at words 3 and 5, so one line gives two restraints with the same target and sigma.
  for (std::size_t start = first_name; start <= n; start += g) {
    Pending_Restraint_Type r;
    std::array<std::string, 4> names;
    for (std::size_t j = 0; j < g; ++j) {
      const std::size_t w = start + j;
      // Names missing from an incomplete last group become empty. An empty name is not compared
      // with the labels, so its atom number stays 0 and the whole line is refused further down.
      names[j] = w <= n ? Trim_Text(words[Slot(static_cast<int32_t>(w))]) : std::string();
    }
    // An underscore starts a symmetry code, and there is no place to store one for the first atom
    // of a group.
    if (names[0].find('_') != std::string::npos) {
      Set_Refinement_Codes_Error(std::string(command.First_Atom_Message) + trimmed);
      return false;
    }
    for (std::size_t j = 1; j < g; ++j) {
      const std::size_t u = names[j].find('_');
      // The code keeps its underscore: "O1_3.655" gives the code "_3.655" and the name "O1". It
      // must be copied before the name is shortened. An atom without a code gets blanks of the
      // full code length.
      r.Codes[j - 1] = Pad_Text(u == std::string::npos ? std::string() : names[j].substr(u), Restraint_Sym_Code_Length);
      if (u != std::string::npos) names[j].resize(u);
    }
    // Names and labels are both put in upper case, so the comparison ignores case. This comes
    // after the split, so the symmetry code keeps the case in which it was written.
    for (std::size_t j = 0; j < g; ++j) names[j] = Upper_Case(names[j]);
    // One pass over the atoms looks for the names of the whole group, so the same atom may fill
    // several places, for example C1 and its own symmetry image. If a label occurs twice, the
    // later match replaces the earlier one until the group is complete.
    for (std::size_t a = 0; a < atom_count; ++a) {
      const std::string label = Upper_Case(Trim_Text(atoms.Atoms[a].Label));
      bool complete = true;
      for (std::size_t j = 0; j < g; ++j) {
        if (!names[j].empty() && names[j] == label) r.Atoms[j] = static_cast<int32_t>(a + 1);
        complete = complete && r.Atoms[j] != 0;
      }
      if (complete) break;
    }
    for (std::size_t j = 0; j < g; ++j) {
      // A single unknown name refuses the whole line, including groups before it that were found.
      if (r.Atoms[j] == 0) {
        Set_Refinement_Codes_Error("  Some atom names in" + std::string(command.Missing_Separator) + trimmed +
                                   " not found in the asymmetric unit");
        return false;
      }
    }
    // Restraints wait in this vector until the whole line has passed, so a refused line leaves the
    // module lists and their counters as they were.
    pending.push_back(r);
  }
  // The room is checked for the line as a whole. With a capacity of 5 and 4 in use, a line with
  // two restraints is refused and neither is stored.
  if (in_use + pending.size() > capacity) {
    Set_Refinement_Codes_Error("No room left in the " + keyword + " restraint list (capacity " +
                               std::to_string(capacity) + ") for the line: " + trimmed);
    return false;
  }
  return true;
}

}  // namespace

// A blank text or a list of size zero returns without setting an error. Otherwise the line is
// stored completely or, after an error, not at all.
void Read_DFIX_Line(std::string_view text, const Atom_Site_List_Type& atoms) {
  if (Len_Trim(text) == 0 || Distance_Restraints.empty()) return;
  float target = 0.0f, sigma = 0.0f;
  std::vector<Pending_Restraint_Type> pending;
  if (!Read_Restraint_Text(text, DFIX_Command, atoms, Distance_Restraints.size(),
                           static_cast<std::size_t>(N_Distance_Restraints), target, sigma, pending))
    return;
  for (const Pending_Restraint_Type& p : pending) {
    // The counter is raised first, and its new value is the 1-based number of the entry. The
    // reader has already made sure that this number lies within the list.
    Distance_Restraint_Type& r = Distance_Restraints[Slot(++N_Distance_Restraints)];
    // Starting from a fresh value puts fields that the line does not give, such as Dcalc, back to
    // their defaults.
    r = Distance_Restraint_Type{};
    r.Dobs = target;
    r.Sigma = sigma;
    r.Atoms = {p.Atoms[0], p.Atoms[1]};
    r.Sym_Code = p.Codes[0];
  }
}

// Works like Read_DFIX_Line on the angle list, with three atoms per restraint and codes for the
// second and third.
void Read_AFIX_Line(std::string_view text, const Atom_Site_List_Type& atoms) {
  if (Len_Trim(text) == 0 || Angle_Restraints.empty()) return;
  float target = 0.0f, sigma = 0.0f;
  std::vector<Pending_Restraint_Type> pending;
  if (!Read_Restraint_Text(text, AFIX_Command, atoms, Angle_Restraints.size(),
                           static_cast<std::size_t>(N_Angle_Restraints), target, sigma, pending))
    return;
  for (const Pending_Restraint_Type& p : pending) {
    Angle_Restraint_Type& r = Angle_Restraints[Slot(++N_Angle_Restraints)];
    r = Angle_Restraint_Type{};
    r.Ang_Obs = target;
    r.Sigma = sigma;
    r.Atoms = {p.Atoms[0], p.Atoms[1], p.Atoms[2]};
    r.Sym_Codes = {p.Codes[0], p.Codes[1]};
  }
}

// Works like the other two readers on the torsion list. A group of four fills the pending arrays
// completely, so they are copied whole.
void Read_TFIX_Line(std::string_view text, const Atom_Site_List_Type& atoms) {
  if (Len_Trim(text) == 0 || Torsion_Restraints.empty()) return;
  float target = 0.0f, sigma = 0.0f;
  std::vector<Pending_Restraint_Type> pending;
  if (!Read_Restraint_Text(text, TFIX_Command, atoms, Torsion_Restraints.size(),
                           static_cast<std::size_t>(N_Torsion_Restraints), target, sigma, pending))
    return;
  for (const Pending_Restraint_Type& p : pending) {
    Torsion_Restraint_Type& r = Torsion_Restraints[Slot(++N_Torsion_Restraints)];
    r = Torsion_Restraint_Type{};
    r.Ang_Obs = target;
    r.Sigma = sigma;
    r.Atoms = p.Atoms;
    r.Sym_Codes = p.Codes;
  }
}

// ----------------------------------------------------------------------------
// Listing
// ----------------------------------------------------------------------------

namespace {

constexpr std::size_t Restraint_Atom_Text_Length = 14;

/// The text of atom `number` in a restraint row: the first atom by its label, the others
/// by their label followed by their symmetry code; cut at 14 characters.
std::string Restraint_Atom_Text(const Atom_Site_List_Type& atoms, int32_t number, const std::string* code) {
  std::string text;
  // An atom number outside the list leaves the label empty, but the text is still padded, so the
  // columns of the row stay in place.
  if (number >= 1 && static_cast<std::size_t>(number) <= atoms.Atoms.size()) {
    text = Trim_Text(atoms.Atoms[Slot(number)].Label);
  }
  // The first atom is passed with a null pointer. The others have their code padded to its full
  // length, even when it is blank.
  if (code) text += Pad_Text(*code, Restraint_Sym_Code_Length);
  return Pad_Text(text, Restraint_Atom_Text_Length);
}

/// Rule, title, rule, header of one section, with their empty lines.
void Write_Section_Head(int32_t unit, std::size_t rule_length, std::string_view title, std::string_view header) {
  const std::string rule = " " + std::string(rule_length, '=');
  Unit_Write(unit, "(a)", "");
  Unit_Write(unit, "(a)", rule);
  Unit_Write(unit, "(a)", title);
  Unit_Write(unit, "(a)", rule);
  Unit_Write(unit, "(a)", "");
  Unit_Write(unit, "(a)", header);
}

/// One row: number, atom texts, target, calculated value, sigma, deviation; returns the
/// squared deviation the cost adds.
float Write_Restraint_Row(int32_t unit, int32_t number, const std::vector<std::string>& atom_texts, float target,
                          float calculated, float sigma) {
  // The printed deviation keeps its sign, while the returned value is its square. A target of
  // 1.54, a calculated 1.50 and a sigma of 0.02 print 2.0 and add 4.0 to the cost. Sigma must not
  // be zero.
  const float deviation = (target - calculated) / sigma;
  std::string texts;
  // The texts are joined without separators; their fixed width of 14 characters is what keeps the
  // columns aligned.
  for (const std::string& t : atom_texts) texts += t;
  Unit_Write(unit, "(i6,4x,a,4f12.5)", number, texts, target, calculated, sigma, deviation);
  const float d = target - calculated;
  return d * d / (sigma * sigma);
}

}  // namespace

namespace {

constexpr std::size_t Relation_Symmetry_Length = 25;

// Unlike Restraint_Atom_Text, this marks an atom number outside the list with a question mark.
std::string Label_Of(const Atom_Site_List_Type& atoms, int32_t number) {
  if (number < 1 || static_cast<std::size_t>(number) > atoms.Atoms.size()) return "?";
  return Trim_Text(atoms.Atoms[Slot(number)].Label);
}

/// "label: operator" of an atom placed by symmetry code `code` ("label:" without one).
std::string Relation_Atom_Field(const Atom_Site_List_Type& atoms, const Space_Group_Type& group, int32_t number,
                                const std::string& code) {
  std::string op;
  if (Len_Trim(code) > 0) {
    // The code is read into an operator number k, counted from 1 in the group's list, and a
    // translation L.
    int32_t k = 0;
    Real_Vector_3 L{};
    Read_Symmetry_Code(code, k, L);
    if (k >= 1 && static_cast<std::size_t>(k) <= group.Sym_Ops.size()) {
      const Sym_Op_Type& s = group.Sym_Ops[Slot(k)];
      // The shown operator needs the operator's own translation plus that of the code: 1/2 with a
      // cell shift of 1 gives 3/2.
      for (std::size_t i = 0; i < 3; ++i) L[i] += s.Translation[i];
      Sym_Op_To_Text(s.Rotation, L, op, Relation_Symmetry_Length);
    } else {
      op = Trim_Text(code);  // an operator the group does not have: the code as written
    }
  }
  // The cut counts the colon and the blank after it, so at most 23 characters of the operator are
  // shown. Without an operator, trimming leaves just the colon.
  const std::string text = (": " + Pad_Text(op, Relation_Symmetry_Length)).substr(0, Relation_Symmetry_Length);
  return Label_Of(atoms, number) + Trim_Text(text);
}

void Write_Relations_Head(int32_t unit, std::string_view title, int32_t count, std::string_view header,
                          std::size_t rule) {
  Unit_Write(unit, "(a)", " ");
  Unit_Write(unit, "(a,i5)", title, count);
  Unit_Write(unit, "(a)", " ");
  Unit_Write(unit, "(a)", header);
  Unit_Write(unit, "(a)", " " + std::string(rule, '='));
}

}  // namespace

// Lists what was read: atoms, symmetry operators, targets and sigmas, without calculated values. A
// kind with no restraints gets no heading either.
void Write_Restraint_Relations(const Atom_Site_List_Type& atoms, const Space_Group_Type& group, int32_t unit) {
  if (N_Distance_Restraints >= 1) {
    Write_Relations_Head(unit, " => Distance Restraints relations: ", N_Distance_Restraints,
                         "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op", 63);
    // Restraints are numbered from 1. The second condition ends the loop at the end of the list
    // should the counter be larger than its size.
    for (int32_t i = 1; i <= N_Distance_Restraints && Slot(i) < Distance_Restraints.size(); ++i) {
      const Distance_Restraint_Type& r = Distance_Restraints[Slot(i)];
      // The t entries in the format are absolute columns chosen to match the header text, so
      // header and format have to be changed together.
      Unit_Write(unit, "(i7,t11,f8.4,t23,f6.3,t34,a,t43,a)", i, r.Dobs, r.Sigma, Label_Of(atoms, r.Atoms[0]),
                 Relation_Atom_Field(atoms, group, r.Atoms[1], r.Sym_Code));
    }
  }
  if (N_Angle_Restraints >= 1) {
    Write_Relations_Head(unit, " => Angle Restraints relations: ", N_Angle_Restraints,
                         "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma",
                         94);
    for (int32_t i = 1; i <= N_Angle_Restraints && Slot(i) < Angle_Restraints.size(); ++i) {
      const Angle_Restraint_Type& r = Angle_Restraints[Slot(i)];
      Unit_Write(unit, "(i7,t13,a,t22,a,t50,a,t75,f12.4,t90,f7.4)", i, Label_Of(atoms, r.Atoms[0]),
                 Relation_Atom_Field(atoms, group, r.Atoms[1], r.Sym_Codes[0]),
                 Relation_Atom_Field(atoms, group, r.Atoms[2], r.Sym_Codes[1]), r.Ang_Obs, r.Sigma);
    }
  }
  if (N_Torsion_Restraints >= 1) {
    // The fields stand under the header's words, so that an atom with its operator is not
    // overwritten by the next one.
    Write_Relations_Head(unit, " => Torsion Angle Restraints relations: ", N_Torsion_Restraints,
                         "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      Atom4: "
                         "Symmetry_Op              Angle   Sigma",
                         118);
    for (int32_t i = 1; i <= N_Torsion_Restraints && Slot(i) < Torsion_Restraints.size(); ++i) {
      const Torsion_Restraint_Type& r = Torsion_Restraints[Slot(i)];
      Unit_Write(unit, "(i7,t13,a,t26,a,t50,a,t74,a,t99,f12.4,t112,f7.4)", i, Label_Of(atoms, r.Atoms[0]),
                 Relation_Atom_Field(atoms, group, r.Atoms[1], r.Sym_Codes[0]),
                 Relation_Atom_Field(atoms, group, r.Atoms[2], r.Sym_Codes[1]),
                 Relation_Atom_Field(atoms, group, r.Atoms[3], r.Sym_Codes[2]), r.Ang_Obs, r.Sigma);
    }
  }
}

// Lists the angles and torsions as well as the distances, each kind with its own cost. The
// calculated values are read as stored, so they must be brought up to date before the call.
void Write_Distance_Restraints(const Atom_Site_List_Type& atoms, int32_t unit) {
  if (N_Distance_Restraints >= 1) {
    Write_Section_Head(unit, 60, "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
                       " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma");
    // Each section starts its own sum; the three costs are not added together.
    float cost = 0.0f;
    for (int32_t i = 1; i <= N_Distance_Restraints && Slot(i) < Distance_Restraints.size(); ++i) {
      const Distance_Restraint_Type& r = Distance_Restraints[Slot(i)];
      cost += Write_Restraint_Row(
          unit, i, {Restraint_Atom_Text(atoms, r.Atoms[0], nullptr), Restraint_Atom_Text(atoms, r.Atoms[1], &r.Sym_Code)},
          r.Dobs, r.Dcalc, r.Sigma);
    }
    Unit_Write(unit, "(a)", "");
    Unit_Write(unit, "(a,f12.5)", "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = ", cost);
  }
  if (N_Angle_Restraints >= 1) {
    Write_Section_Head(unit, 61, "   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
                       " Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   "
                       "(Ao-Ac)/Sigma");
    float cost = 0.0f;
    for (int32_t i = 1; i <= N_Angle_Restraints && Slot(i) < Angle_Restraints.size(); ++i) {
      const Angle_Restraint_Type& r = Angle_Restraints[Slot(i)];
      // Sym_Codes[0] goes with the second atom and Sym_Codes[1] with the third, the order in which
      // Read_AFIX_Line stored them.
      cost += Write_Restraint_Row(unit, i,
                                  {Restraint_Atom_Text(atoms, r.Atoms[0], nullptr),
                                   Restraint_Atom_Text(atoms, r.Atoms[1], &r.Sym_Codes[0]),
                                   Restraint_Atom_Text(atoms, r.Atoms[2], &r.Sym_Codes[1])},
                                  r.Ang_Obs, r.Ang_Calc, r.Sigma);
    }
    Unit_Write(unit, "(a)", "");
    Unit_Write(unit, "(a,f12.5)", "   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ", cost);
  }
  if (N_Torsion_Restraints >= 1) {
    Write_Section_Head(unit, 69, "   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
                       " Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    Ang_calc"
                       "      Sigma   (Ao-Ac)/Sigma");
    float cost = 0.0f;
    for (int32_t i = 1; i <= N_Torsion_Restraints && Slot(i) < Torsion_Restraints.size(); ++i) {
      const Torsion_Restraint_Type& r = Torsion_Restraints[Slot(i)];
      // The same pattern with four atoms: the code index is one less than the atom index.
      cost += Write_Restraint_Row(unit, i,
                                  {Restraint_Atom_Text(atoms, r.Atoms[0], nullptr),
                                   Restraint_Atom_Text(atoms, r.Atoms[1], &r.Sym_Codes[0]),
                                   Restraint_Atom_Text(atoms, r.Atoms[2], &r.Sym_Codes[1]),
                                   Restraint_Atom_Text(atoms, r.Atoms[3], &r.Sym_Codes[2])},
                                  r.Ang_Obs, r.Ang_Calc, r.Sigma);
    }
    Unit_Write(unit, "(a)", "");
    Unit_Write(unit, "(a,f12.5)", "   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ", cost);
  }
}

}  // namespace orvl
