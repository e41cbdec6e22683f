// refinement_keywords_vector.cpp
// The refinable-parameter vector, the code-removal rule and the clearing of codes,
// and the cutting of refinement lines into option groups, words and numbers.
#include "library/keywords/refinement_keywords.hpp"

#include <algorithm>

#include "library/keywords/refinement_keywords_internal.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace keywords_detail {

// Cuts the line at the option words whose positions, counted from 1, are given; 0 means that
// option is absent. For "O1 O2 xyz Fe1 biso" the positions 7 and 15 give "O1 O2 ", "xyz Fe1 " and
// "biso". The blanks before each cut stay with the group on the left.
void Groups_From_Positions(std::string_view text, std::vector<int32_t> positions, int32_t& count,
                           std::vector<std::string>& groups) {
  const std::string line(text);
  // Zeros must go before sorting, or they would come first and be taken for the start of a group.
  // Sorting is needed because the positions arrive in the order of the option table, not of the
  // line.
  std::erase(positions, 0);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  std::vector<std::string> found;
  if (positions.empty()) {
    found.push_back(line);
  } else {
    // Text before the first option word forms a group of its own. A first position of 1 means that
    // nothing stands before it.
    if (positions.front() >= 2) found.push_back(line.substr(0, Slot(positions.front())));
    for (std::size_t j = 0; j < positions.size(); ++j) {
      // Both ends are held to the line length, so a position beyond the end yields an empty group
      // instead of an exception from substr.
      const std::size_t begin = std::min(Slot(positions[j]), line.size());
      const std::size_t end = j + 1 < positions.size() ? std::min(Slot(positions[j + 1]), line.size()) : line.size();
      found.push_back(line.substr(begin, end - begin));
    }
  }
  // The output is reset before the capacity check, so a refused line leaves a count of 0 and only
  // empty groups. The vector keeps its full capacity in every case; only the count tells how many
  // groups are in use.
  count = 0;
  groups.assign(Option_Group_Capacity, std::string());
  if (found.size() > static_cast<std::size_t>(Option_Group_Capacity)) {
    Set_Refinement_Codes_Error("More than " + std::to_string(Option_Group_Capacity) +
                               " option groups in the refinement line: " + Trim_Text(text));
    return;
  }
  for (std::size_t j = 0; j < found.size(); ++j) groups[j] = found[j];
  count = static_cast<int32_t>(found.size());
}

// Returns the lines first to last, counted from 1 and both included, held to the lines that exist.
// Blank and comment lines are dropped, so an index in the result is not a line number of the
// input.
std::vector<std::string> Working_Lines(const File_Lines_Type& lines, int32_t first, int32_t last) {
  std::vector<std::string> out;
  const int32_t held = static_cast<int32_t>(
      std::min(static_cast<std::size_t>(std::max(lines.Line_Count, 0)), lines.Text_Lines.size()));
  for (int32_t l = std::max(first, 1); l <= std::min(last, held); ++l) {
    const std::string line = Refinement_Working_Line(lines.Text_Lines[Slot(l)]);
    if (!line.empty()) out.push_back(Pad_Text(line, Refinement_Line_Length));
  }
  return out;
}

std::vector<Refinement_Line_Type> Refinement_Lines(const File_Lines_Type& lines, int32_t first, int32_t last) {
  std::vector<Refinement_Line_Type> out;
  // The line is taken by value because Cut_First_Word shortens it after the key has been read.
  for (std::string line : Working_Lines(lines, first, last)) {
    Refinement_Line_Type l;
    // The key is exactly four characters, so "fix" is compared with its trailing blank and a
    // longer "fixed" is seen as "fixe". A line with another key keeps the default Mode.
    l.Key = Lower_Case(line.substr(0, 4));
    if (l.Key == "fix " || l.Key == "fixe") l.Mode = "fix";
    if (l.Key == "vary") l.Mode = "var";
    Cut_First_Word(line);
    l.Rest = line;
    out.push_back(std::move(l));
  }
  return out;
}

// Returns the place, counted from 1, of the group's first four characters in the word table, or 0.
// The table entries must be lower case and four characters long: "XYZ O1" is looked up as "xyz ",
// while "occ_O1" gives "occ_" and does not match "occ ".
int32_t Group_Option(std::string_view group, const std::string_view* words, std::size_t size) {
  const std::string word = Lower_Case(Pad_Text(group.substr(0, std::min<std::size_t>(4, group.size())), 4));
  for (std::size_t k = 0; k < size; ++k)
    if (word == words[k]) return static_cast<int32_t>(k + 1);
  return 0;
}

// Runs the given splitter and pairs each group with its option number. The splitter reports
// failure through the shared error state, not through a return value, so that state is tested
// before the groups are used.
std::vector<Option_Group_Type> Option_Groups(std::string_view rest,
                                             void (*split)(std::string_view, int32_t&, std::vector<std::string>&),
                                             const std::string_view* words, std::size_t size) {
  int32_t count = 0;
  std::vector<std::string> groups;
  split(rest, count, groups);
  std::vector<Option_Group_Type> out;
  if (Refinement_Codes_Error()) return out;
  for (int32_t g = 1; g <= count; ++g) {
    std::string text = Pad_Text(groups[Slot(g)], Refinement_Line_Length);
    // A braced list is evaluated from left to right, so the option is looked up before the text is
    // moved away.
    out.push_back({Group_Option(text, words, size), std::move(text)});
  }
  return out;
}

std::vector<std::string> Group_Words(std::string_view text) {
  // One place more than a group may hold, so that a longer group is seen and refused.
  std::vector<std::string> words(Option_Group_Word_Capacity + 1);
  int32_t n = 0;
  Split_Words(text, words, n, Option_Group_Word_Length);
  if (n > Option_Group_Word_Capacity) {
    Set_Refinement_Codes_Error("More than " + std::to_string(Option_Group_Word_Capacity) +
                               " words in the option group: " + Trim_Text(text));
    return {};
  }
  // Drops the unused places, so that callers can take the size as the number of words.
  words.resize(static_cast<std::size_t>(std::max(n, 0)));
  return words;
}

// A word counts as a number only if GETNUM finds exactly one value in it; anything else is treated
// as a name by the callers here.
bool Is_Number_Word(std::string_view word) {
  std::vector<float> values;
  std::vector<int32_t> ints;
  int32_t n = 0;
  GETNUM(word, values, ints, n);
  return n == 1;
}

// Returns the trimmed words of an EQUAL line, or an empty vector with the error set. Only the
// first word is tested for the marker character; the later ones are left to the caller.
std::vector<std::string> Equal_Words(std::string_view text, char marker) {
  std::vector<std::string> words(Option_Group_Word_Capacity + 1);
  int32_t n = 0;
  Split_Words(text, words, n, Option_Group_Word_Length);
  const std::string trimmed = Strip_Text(text);
  if (n > Option_Group_Word_Capacity) {
    Set_Refinement_Codes_Error("More than " + std::to_string(Option_Group_Word_Capacity) +
                               " words in the EQUAL line: " + trimmed);
    return {};
  }
  // This test must stand before the look at words[0], which needs at least one word to be there.
  if (n < 2) {
    Set_Refinement_Codes_Error("EQUAL keyword needs two labels: " + trimmed);
    return {};
  }
  words.resize(static_cast<std::size_t>(n));
  for (std::string& w : words) w = Trim_Text(w);
  if (words[0].find(marker) == std::string::npos) {
    Set_Refinement_Codes_Error("The name " + words[0] + " does not fit any known code-name of Oranvel ");
    return {};
  }
  return words;
}

// Looks for an optional number right after word k, counted from 1, and sets next to the word to
// read afterwards. With "X_A", "-1", "Y_B" and k = 1 it returns -1 and next is 3. With "X_A",
// "Y_B" it returns the fallback and next is 2, so the name is not skipped.
float Equal_Factor(const std::vector<std::string>& words, int32_t k, float fallback, int32_t& next) {
  next = k + 1;
  if (static_cast<std::size_t>(k) >= words.size() || !Is_Number_Word(words[Slot(k + 1)])) return fallback;
  std::vector<float> values;
  std::vector<int32_t> ints;
  int32_t iv = 0;
  GETNUM(words[Slot(k + 1)], values, ints, iv);
  next = k + 2;
  return values[0];
}

}  // namespace keywords_detail

// ----------------------------------------------------------------------------
// The vector
// ----------------------------------------------------------------------------

void Allocate_Refinable_Vector(int32_t n) {
  // A negative size is treated as zero. Refinable_Count is not touched here, so whoever allocates
  // anew must reset it.
  const std::size_t size = n > 0 ? static_cast<std::size_t>(n) : 0;
  Refinable_Values.assign(size, 0.0f);
  Refinable_Names.assign(size, std::string(Refinable_Name_Length, ' '));
  Refinable_Bounds.assign(size, {0.0f, 0.0f, 0.0f});
  Refinable_Conditions.assign(size, 0);
  Refinable_Owners.assign(size, 0);
  Refinable_Shifts.assign(size, 0.0f);
  Refinable_Sigmas.assign(size, 0.0f);
  Refinable_Capacity = static_cast<int32_t>(size);
}

// Closes the gap at position n by moving the later entries down one place and blanking the last
// one. Codes held by atoms are not renumbered here; Remove_Code_Atoms does that.
void Delete_Refinable_Parameter(int32_t n) {
  // The last test covers a count left above the capacity by a smaller allocation, where the moves
  // would run past the vectors.
  if (n < 1 || n > Refinable_Count || Refinable_Count > Refinable_Capacity) return;
  // Shifts and sigmas are not moved, so after a deletion they no longer line up with the entries
  // above n.
  for (int32_t i = n; i < Refinable_Count; ++i) {
    Refinable_Values[Slot(i)] = Refinable_Values[Slot(i + 1)];
    Refinable_Names[Slot(i)] = Refinable_Names[Slot(i + 1)];
    Refinable_Bounds[Slot(i)] = Refinable_Bounds[Slot(i + 1)];
    Refinable_Conditions[Slot(i)] = Refinable_Conditions[Slot(i + 1)];
    Refinable_Owners[Slot(i)] = Refinable_Owners[Slot(i + 1)];
  }
  const std::size_t last = Slot(Refinable_Count);
  Refinable_Values[last] = 0.0f;
  Refinable_Names[last].assign(Refinable_Name_Length, ' ');
  Refinable_Bounds[last] = {0.0f, 0.0f, 0.0f};
  Refinable_Conditions[last] = 0;
  Refinable_Owners[last] = 0;
  --Refinable_Count;
}

// Appends an entry and returns its position, counted from 1, which is the number that atom codes
// refer to. When the vector is full it returns 0, sets the error and stores nothing.
int32_t Add_Refinable_Parameter(float value, std::string_view name, const std::array<float, 3>& bounds,
                                int32_t condition, int32_t owner) {
  if (Refinable_Count >= Refinable_Capacity) {
    Set_Refinement_Codes_Error("No room left in the refinable vector (capacity " + std::to_string(Refinable_Capacity) +
                               ") for the parameter " + Trim_Text(name));
    return 0;
  }
  ++Refinable_Count;
  const std::size_t k = Slot(Refinable_Count);
  Refinable_Values[k] = value;
  Refinable_Names[k] = Pad_Text(name, Refinable_Name_Length);
  Refinable_Bounds[k] = bounds;
  Refinable_Conditions[k] = condition;
  Refinable_Owners[k] = owner;
  return Refinable_Count;
}

// ----------------------------------------------------------------------------
// Codes of atom lists
// ----------------------------------------------------------------------------

namespace {

using keywords_detail::For_Each_Atom_Code;

/// The atoms in use of a list: at most Atom_Count, never beyond the records held.
std::size_t Atoms_In_Use(const Atom_Site_List_Type& atoms) {
  // The count is raised to zero before the cast, since a negative value would turn into a huge
  // unsigned size.
  return std::min(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size());
}

}  // namespace

// Takes code n out of the atoms and keeps the remaining codes in step with the vector. With codes
// 1, 2 and 3 and n = 2, the 2 becomes 0, the 3 becomes 2 and entry 3 moves to place 2.
void Remove_Code_Atoms(int32_t n, Atom_Site_List_Type& atoms) {
  bool held = false;
  const std::size_t count = Atoms_In_Use(atoms);
  for (std::size_t i = 0; i < count; ++i) {
    For_Each_Atom_Code(atoms.Atoms[i], [&](int32_t& code, float& multiplier) {
      if (code == n) {
        code = 0;
        multiplier = 0.0f;
        held = true;
      }
    });
  }
  for (std::size_t i = 0; i < count; ++i) {
    For_Each_Atom_Code(atoms.Atoms[i], [&](int32_t& code, float&) {
      if (code > n) --code;
    });
  }
  // Several atoms may share one code, so the entry is deleted once after the loops; deleting at
  // each match would remove its neighbours too.
  if (held) Delete_Refinable_Parameter(n);
}

// Resets codes and multipliers only; the refinable vector and its count stay as they are.
void Clear_Refinement_Codes(Atom_Site_List_Type& atoms) {
  const std::size_t count = Atoms_In_Use(atoms);
  for (std::size_t i = 0; i < count; ++i) {
    For_Each_Atom_Code(atoms.Atoms[i], [](int32_t& code, float& multiplier) {
      code = 0;
      multiplier = 0.0f;
    });
  }
}

void Clear_Refinement_Codes(Magnetic_Atom_Site_List_Type& atoms) {
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size());
  for (std::size_t i = 0; i < count; ++i) {
    Magnetic_Atom_Site_Type& a = atoms.Atoms[i];
    // Every coefficient set is cleared up to the fixed maximum, whatever number of sets the atom
    // uses.
    for (std::size_t s = 0; s < static_cast<std::size_t>(Max_Magnetic_Coef_Sets); ++s) {
      a.Coef_Re_Code[s] = {};
      a.Coef_Re_Multiplier[s] = {};
      a.Coef_Im_Code[s] = {};
      a.Coef_Im_Multiplier[s] = {};
      a.Coef_Phase_Code[s] = 0;
      a.Coef_Phase_Multiplier[s] = 0.0f;
      a.Basis_Coef_Code[s] = {};
      a.Basis_Coef_Multiplier[s] = {};
    }
  }
}

void Clear_Refinement_Codes(Molecule_Type& molecule) {
  // The first argument is the quantity itself; it is left unnamed because its value must survive
  // the clearing.
  keywords_detail::For_Each_Molecule_Quantity(molecule, [](float&, int32_t& code, float& multiplier) {
    code = 0;
    multiplier = 0.0f;
  });
}

void Clear_Refinement_Codes(Molecular_Crystal_Type& crystal) {
  const std::size_t free = std::min(static_cast<std::size_t>(std::max(crystal.N_Free, 0)), crystal.Free_Atoms.size());
  for (std::size_t i = 0; i < free; ++i) {
    For_Each_Atom_Code(crystal.Free_Atoms[i], [](int32_t& code, float& multiplier) {
      code = 0;
      multiplier = 0.0f;
    });
  }
  const std::size_t molecules = std::min(static_cast<std::size_t>(std::max(crystal.N_Mol, 0)), crystal.Mol.size());
  // Picks the overload for a single molecule, so the molecules follow the same rule as when they
  // are cleared alone.
  for (std::size_t i = 0; i < molecules; ++i) Clear_Refinement_Codes(crystal.Mol[i]);
}

// ----------------------------------------------------------------------------
// Lines, option groups, words and numbers
// ----------------------------------------------------------------------------

std::string Refinement_Working_Line(std::string_view line) {
  // Leading blanks are removed before the cut, so the length limit counts from the first character
  // that is not blank.
  std::string work = Adjust_Left(line).substr(0, Refinement_Line_Length);
  // A blank in first place after the left adjustment means the whole line is blank.
  if (work.empty() || work[0] == ' ' || work[0] == '!') return {};
  const std::size_t bang = work.find('!');
  // Blanks in front of the "!" are kept: "VARY xyz O1 ! note" becomes "VARY xyz O1 ".
  if (bang != std::string::npos) work.resize(bang);
  return work;
}

namespace {

/// Full option word of a stem (the stem itself for the three-letter words).
constexpr std::array<std::string_view, 8> Full_Option_Words = {"XYZ", "OCC", "BISO", "BANI",
                                                               "ALL", "CENT", "ORIE", "THER"};

/// Position (from 1) of the first word of `upper` that is the option word of `stem`
/// (its three letters alone or its four-letter form), 0 when there is none. A word that
/// holds "_" is a code-name, never an option word.
int32_t Option_Position(std::string_view upper, std::size_t stem) {
  // One index serves both Option_Words and Full_Option_Words, so the two tables must keep the same
  // order.
  const std::string_view letters = Option_Words[stem].substr(0, 3);
  std::size_t from = 0;
  while ((from = upper.find(letters, from)) != std::string_view::npos) {
    const bool word_start = from == 0 || upper[from - 1] == ' ';
    std::size_t end = upper.find(' ', from);
    if (end == std::string_view::npos) end = upper.size();
    const std::string_view word = upper.substr(from, end - from);
    if (word_start) {
      // Only the first occurrence of a stem counts, whether it qualifies or not.
      const bool option = (word == letters || word == Full_Option_Words[stem]) &&
                          word.find('_') == std::string_view::npos;
      return option ? static_cast<int32_t>(from + 1) : 0;
    }
    // The letters were found inside a word, so the search goes on one character further. In "FXYZ
    // XYZ" the hit at index 1 is passed over and the one at index 5 gives position 6.
    from += 1;
  }
  return 0;
}

}  // namespace

// Finds at most one position per option word, so a repeated "xyz" stays inside a group already
// open. An error from an earlier call is cleared first and must be read before calling this.
void Split_Option_Groups(std::string_view text, int32_t& count, std::vector<std::string>& groups) {
  Clear_Refinement_Codes_Error();
  // Only the first 150 characters take part; text after them is dropped without an error.
  const std::string line(text.substr(0, std::min(text.size(), std::size_t{150})));
  // The upper-case copy serves the search alone. Groups are cut from the original text, so labels
  // keep their case.
  const std::string upper = Upper_Case(line);

  std::vector<int32_t> positions;
  for (std::size_t k = 0; k < Option_Words.size(); ++k) positions.push_back(Option_Position(upper, k));
  keywords_detail::Groups_From_Positions(line, positions, count, groups);
}

// Turns a group into targets: each name opens one, and the numbers behind it fill its bounds and
// condition. A group of numbers alone gives a single target without a name. On refusal the result
// is empty and the error is set.
std::vector<Option_Target_Type> Read_Option_Group(std::string_view group) {
  Clear_Refinement_Codes_Error();
  std::vector<Option_Target_Type> targets;
  // A blank group still yields one target, unnamed and with zero bounds, so an empty result
  // without an error does not occur.
  if (Len_Trim(group) == 0) {
    targets.push_back({std::string(), {0.0f, 0.0f, 0.0f}, 0});
    return targets;
  }
  const std::vector<std::string> words = keywords_detail::Group_Words(group);
  if (Refinement_Codes_Error()) return targets;
  const int32_t n = static_cast<int32_t>(words.size());
  std::vector<bool> numeric(static_cast<std::size_t>(n));
  bool all_numbers = true;
  for (int32_t i = 0; i < n; ++i) {
    numeric[static_cast<std::size_t>(i)] = keywords_detail::Is_Number_Word(words[static_cast<std::size_t>(i)]);
    all_numbers = all_numbers && numeric[static_cast<std::size_t>(i)];
  }
  if (all_numbers) {
    std::vector<float> values;
    std::vector<int32_t> ints;
    int32_t iv = 0;
    GETNUM(group, values, ints, iv);
    // Without a name there is one target to fill, which takes two bounds, a third value and a
    // condition; a fifth number is refused here, not ignored as it is after a name.
    if (iv < 1 || iv > 4) {
      Set_Refinement_Codes_Error("Only numbers in " + Strip_Text(group));
      return targets;
    }
    Option_Target_Type t;
    t.Bounds[0] = values[0];
    // A single number serves as both bounds: "0.2" gives 0.2, 0.2 and 0.
    t.Bounds[1] = iv >= 2 ? values[1] : values[0];
    if (iv >= 3) t.Bounds[2] = values[2];
    if (iv >= 4) t.Condition = ints[3];
    targets.push_back(t);
    return targets;
  }
  int32_t taken = 0;
  for (int32_t i = 0; i < n; ++i) {
    const std::string& word = words[static_cast<std::size_t>(i)];
    if (!numeric[static_cast<std::size_t>(i)]) {
      targets.push_back({Trim_Text(word), {0.0f, 0.0f, 0.0f}, 0});
      // The count restarts at each name, so numbers belong to the nearest name before them.
      taken = 0;
      continue;
    }
    if (targets.empty()) continue;  // numbers before the first name are ignored
    std::vector<float> values;
    std::vector<int32_t> ints;
    int32_t iv = 0;
    GETNUM(word, values, ints, iv);
    Option_Target_Type& t = targets.back();
    // For "O1 0.1 0.9 0.01 1" the first number sets both bounds to 0.1, the second replaces the
    // upper one by 0.9, the third goes to Bounds[2] and the fourth is read as an integer
    // condition.
    switch (++taken) {
      case 1: t.Bounds[0] = t.Bounds[1] = values[0]; break;
      case 2: t.Bounds[1] = values[0]; break;
      case 3: t.Bounds[2] = values[0]; break;
      case 4: t.Condition = ints[0]; break;
      default: break;  // a fifth and later number is ignored
    }
  }
  return targets;
}

}  // namespace orvl
