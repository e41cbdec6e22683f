// fourier_instructions.cpp
// The reader of the Fourier instruction file.
#include "programs/fourier/fourier_instructions.hpp"
#include "programs/fourier/fourier_steps.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "library/metrics/cell_parameters_range.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/console_io.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"

namespace fr {
namespace {

/// The reals and integers of a text, as GETNUM reads them (up to the first word that is
/// none), and the first word before a "!" comment that is no number ("" when none is).
struct Numbers {
  std::vector<float> v;
  std::vector<int32_t> i;
  int32_t n = 0;
  std::string bad;
  explicit Numbers(std::string_view text) {
    orvl::GETNUM(text, v, i, n);
    // The error state tested is the one left by the GETNUM call just above, so no other text
    // routine may come between the two.
    if (orvl::Text_Error())
      bad = orvl::First_Non_Number_Word(text.substr(0, text.find('!')), orvl::Number_Rule::Getnum).Word;
  }
};

/// Where the line read last stands in the instruction file.
std::string Here(const Fourier_Job& job) { return Where(job.input_file, job.input_line); }

/// The failure of the instruction read last, named with its line.
bool Fail(Fourier_Job& job, std::string_view message) { return Step_Fail(job, std::string(message) + Here(job)); }

/// False, with the failure naming the instruction, the word and its line, when the numbers
/// of an instruction hold a word that is no number ("0.5x", "abc", "0.5.3"): the numbers
/// before it would be read as all there are.
bool Numbers_Read(Fourier_Job& job, std::string_view instruction, const Numbers& n) {
  if (n.bad.empty()) return true;
  return Fail(job, orvl::Not_A_Number_Text(std::string(instruction) + ":", n.bad));
}

/// The text from its first character that is neither a blank nor a TAB.
std::string Left_Adjusted(std::string s) {
  const auto p = s.find_first_not_of(" \t");
  return p == std::string::npos ? std::string() : s.substr(p);
}

// Counts each line it takes, blank and comment lines too, so that `input_line` matches the file.
// It returns false in three cases: at the end of the file, on a read error, which `error` leaves
// to the caller to report, and on a line with a `problem`, which is reported here.
bool Next_Line(Fourier_Job& job, std::string& line, bool& error) {
  std::string problem;
  if (Next_Text_Line(job.input_unit, line, error, problem)) {
    ++job.input_line;
    return true;
  }
  // The line that cannot be read is named: it is the one after the line read last.
  if (!problem.empty()) {
    ++job.input_line;
    Fail(job, "The line cannot be read: " + problem);
    // The failure is already written with its line; with `error` left set,
    // Read_Fourier_Instructions would write a second one.
    error = false;
  }
  return false;
}

bool Title_Line(Fourier_Job& job, const std::string& rest) {
  const std::string t = orvl::Trim_Text(rest);
  // An empty title is replaced by a standard one; a longer one is cut to 80 characters.
  job.title = t.empty() ? std::string(" !****  Fourier Maps Calculations Program ****!") : t.substr(0, 80);
  job.has_title = true;
  return true;
}

// Needs exactly six numbers, three lengths and then three angles. The values are checked before
// the metrics are computed from them, and `has_cell` is set last, so a refused cell never counts
// as given; Read_Fourier_Data stops without it.
bool Cell_Line(Fourier_Job& job, const std::string& rest) {
  const Numbers n(rest);
  if (!Numbers_Read(job, "Cell Parameters in Input File", n)) return false;
  if (n.n != 6) return Fail(job, "Cell Parameters in Input File");
  const std::string fault = orvl::Cell_Parameters_Fault({n.v[0], n.v[1], n.v[2]}, {n.v[3], n.v[4], n.v[5]});
  if (!fault.empty()) return Fail(job, "Cell Parameters in Input File: " + fault);
  orvl::Set_Cell_Metrics({n.v[0], n.v[1], n.v[2]}, {n.v[3], n.v[4], n.v[5]}, job.cell);
  if (orvl::Cell_Error()) return Fail(job, orvl::Trim_Text(orvl::Cell_Error_Text()));
  job.has_cell = true;
  return true;
}

bool F000_Line(Fourier_Job& job, const std::string& rest) {
  const Numbers n(rest);
  if (!Numbers_Read(job, "F000 Parameters in Input File", n)) return false;
  if (n.n > 2) return Fail(job, "F000 Parameters in Input File");
  // Both numbers are optional: an empty instruction sets F000 to zero, and the scale keeps its
  // earlier value unless a second number is there.
  job.f000 = n.n >= 1 ? n.v[0] : 0.0f;
  if (n.n == 2) job.scale = n.v[1];
  // Both are listed in f10.3.
  std::string overflow = orvl::Field_Overflow_Text("F000", job.f000, {10, 3});
  if (overflow.empty()) overflow = orvl::Field_Overflow_Text("scale", job.scale, {10, 3});
  if (!overflow.empty()) return Fail(job, "F000 Parameters in Input File: " + overflow);
  return true;
}

bool Spgr_Line(Fourier_Job& job, const std::string& rest) {
  // A comment may follow the symbol, as it may follow the numbers of other instructions.
  const std::string symbol = rest.substr(0, rest.find('!'));
  // At most 12 characters of the symbol are used. The text arrives in lower case from Instruction,
  // so it is raised to capitals and padded to 20 before the space group is looked up.
  job.spg_symbol = orvl::Upper_Case(orvl::Pad_Text(symbol.substr(0, std::min<std::size_t>(symbol.size(), 12)), 20));
  orvl::Set_SpaceGroup(job.spg_symbol, job.spg);
  if (orvl::Symmetry_Error()) return Fail(job, orvl::Trim_Text(orvl::Symmetry_Error_Text()));
  job.has_spgr = true;
  return true;
}

// Works on the unchanged line rather than the lower-case one, so that the label keeps its case for
// the chemical symbol and the listings.
bool Atom_Line(Fourier_Job& job, const std::string& original) {
  std::string line = Left_Adjusted(original);
  orvl::Cut_First_Word(line);  // the keyword
  std::string label;
  int32_t remaining = 0;
  orvl::Cut_First_Word(line, remaining, label);
  job.has_atoms = true;
  // A label that reads as a number means that the name was left out: in "atom 0.1 0.2 0.3" the
  // word cut as label is 0.1, and the coordinates would shift by one.
  if (Numbers(label).n > 0) return Fail(job, "Name of the atom not found");
  const Numbers n(line);
  if (!Numbers_Read(job, "Coordinates of the atom " + orvl::Trim_Text(label), n)) return false;
  if (n.n < 3) return Fail(job, "Coordinates of the atom are wrong");
  if (const std::string fault = Atom_Values_Fault(n.v, n.n); !fault.empty())
    return Fail(job, "Coordinates of the atom are wrong: " + fault);
  // An atom beyond the limit is dropped with a message but is no failure: the instructions after
  // it are still read.
  if (job.atoms.Atom_Count >= Max_Atoms) {
    orvl::Info_Message("You have exceeded the maximum number of atoms, skipping...", job.output_unit);
    return true;
  }
  orvl::Atom_Site_Type a;
  a.Label = label.substr(0, std::min<std::size_t>(label.size(), 4));
  orvl::Get_Chem_Symbol(a.Label, a.Chem_Symbol);
  a.Pos = {n.v[0], n.v[1], n.v[2]};
  a.Active = true;
  if (n.n == 4) a.Occ = n.v[3];
  // Zero stands for "not given"; Read_Fourier_Instructions replaces it from the site multiplicity
  // once all instructions are read.
  if (n.n == 3) a.Occ = 0.0f;
  job.atoms.Atoms.push_back(a);
  job.atoms.Atom_Count = static_cast<int32_t>(job.atoms.Atoms.size());
  return true;
}

bool Four_Line(Fourier_Job& job, const std::string& rest) {
  std::string words = rest;
  std::string type;
  int32_t remaining = 0;
  orvl::Cut_First_Word(words, remaining, type);
  // Only the first four letters of the type count, so a longer spelling such as "difference" is
  // taken as "diff".
  const std::string t4 = type.substr(0, std::min<std::size_t>(type.size(), 4));
  if (t4 == "fobs") {
    job.synth_type = Fourier_Fo;
    // The options are searched for anywhere in the text, so "msf" and "sflist" may come in either
    // order. With `signed_fobs`, Read_Reflections takes the phase from the sign of Fobs: 0 degrees
    // for zero or above, 180 below.
    job.signed_fobs = rest.find("msf") != std::string::npos;
    job.list_sf = rest.find("sflist") != std::string::npos;
    // Everything after "mem" is the file name, blanks included, so this option has to come last.
    // The file must exist already, because with `use_mem` Read_Fourier_Data returns before it asks
    // for a reflection file.
    const auto mem = rest.find("mem");
    job.use_mem = mem != std::string::npos;
    if (job.use_mem) {
      job.mem_file = orvl::Trim_Text(Left_Adjusted(rest.substr(mem + 3)));
      if (job.mem_file.empty() || !std::filesystem::is_regular_file(job.mem_file))
        return Fail(job, "File with Maximum Entropy Density doesn't exist!");
    }
  } else if (t4 == "fcal") {
    job.synth_type = Fourier_Fc;
  } else if (t4 == "diff") {
    job.synth_type = Difference;
  } else if (t4 == "patt") {
    // A Patterson needs a second word to choose between the observed and the calculated
    // amplitudes; there is no default.
    std::string kind;
    orvl::Cut_First_Word(words, remaining, kind);
    const std::string k4 = kind.substr(0, std::min<std::size_t>(kind.size(), 4));
    if (k4 == "fosq")
      job.synth_type = Patterson_Fo;
    else if (k4 == "fcsq")
      job.synth_type = Patterson_Fc;
    else
      return Fail(job, "Patterson type wrong");
  } else if (t4 == "aabb" || t4 == "user") {
    job.synth_type = Fourier_AB;
  } else {
    return Fail(job, "Fourier Synthesis Type Wrong");
  }
  // Reached only by an accepted type; every refusal above leaves the flag as it was, and
  // Read_Fourier_Data stops when it is not set.
  job.has_four = true;
  return true;
}

/// One row of the transformation matrix on its own line.
bool Matrix_Row(Fourier_Job& job, int row) {
  std::string line;
  bool error = false;
  // A nonzero `ierr` means that Next_Line has already reported the line, and that message is kept.
  // Otherwise the file ended or could not be read in the middle of the matrix, which is reported
  // here.
  if (!Next_Line(job, line, error)) return job.ierr != 0 ? false : Fail(job, "Reading the Matrix...");
  // Blank and comment lines are not skipped inside a matrix: such a line holds no numbers and is
  // refused, so the rows must follow each other directly.
  const Numbers n(Left_Adjusted(line));
  if (!Numbers_Read(job, "Transformation U matrix", n)) return false;
  if (n.n != 3) return Fail(job, "Invalid format for transformation U matrix");
  for (int c = 0; c < 3; ++c) job.u_matrix[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = n.v[static_cast<std::size_t>(c)];
  return true;
}

bool Tran_Line(Fourier_Job& job, const std::string& rest) {
  job.has_tran = true;
  std::string words = rest, sub;
  int32_t remaining = 0;
  orvl::Cut_First_Word(words, remaining, sub);
  // Without "matr" the instruction only sets the flag, and the matrix keeps the values it had.
  if (sub.substr(0, std::min<std::size_t>(sub.size(), 4)) != "matr") return true;
  const Numbers n(words);
  if (!Numbers_Read(job, "Transformation U matrix", n)) return false;
  // The matrix may come whole on one line, row after row: element (r, c) is number 3r + c counted
  // from 0, so row 1, column 2 takes number 5.
  if (n.n == 9) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) job.u_matrix[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = n.v[static_cast<std::size_t>(3 * r + c)];
    return true;
  }
  // With three numbers this line is the first row and the next two lines are the others; with
  // none, all three rows follow. Matrix_Row takes those lines from the input itself, so the main
  // loop never sees them, and the first bad row stops the rest.
  if (n.n == 3) {
    for (int c = 0; c < 3; ++c) job.u_matrix[0][static_cast<std::size_t>(c)] = n.v[static_cast<std::size_t>(c)];
    return Matrix_Row(job, 1) && Matrix_Row(job, 2);
  }
  if (n.n == 0) return Matrix_Row(job, 0) && Matrix_Row(job, 1) && Matrix_Row(job, 2);
  return Fail(job, "In U transformation matrix");
}

bool Refl_Line(Fourier_Job& job, const std::string& rest) {
  std::string words = rest, sub;
  int32_t remaining = 0;
  orvl::Cut_First_Word(words, remaining, sub);
  const std::string s4 = sub.substr(0, std::min<std::size_t>(sub.size(), 4));
  const Numbers n(words);
  if (!Numbers_Read(job, "Reflections limits", n)) return false;
  if (s4 == "sran") {
    if (n.n != 2) return Fail(job, "You must write the values for (Smax-Smin) range");
    // The two limits may be given in either order: "sran 0.5 0.1" becomes 0.1 to 0.5.
    job.smin = std::min(n.v[0], n.v[1]);
    job.smax = std::max(n.v[0], n.v[1]);
    // The flags tell a given limit from an absent one. Ranges narrows a given limit to the span of
    // the data and takes the span itself for an absent one, so "smax" alone leaves the lower end
    // open.
    job.smin_given = job.smax_given = true;
  } else if (s4 == "smax") {
    if (n.n != 1) return Fail(job, "Write the value for Smax");
    job.smax = n.v[0];
    job.smax_given = true;
  } else if (s4 == "smin") {
    if (n.n != 1) return Fail(job, "Write the value for Smin");
    job.smin = n.v[0];
    job.smin_given = true;
  } else if (s4 == "sigm") {
    if (n.n != 1) return Fail(job, "Write the value for Sigma");
    job.sig_cut = n.v[0];
  } else {
    return Fail(job, "In reflections limits");
  }
  job.has_refl_limits = true;
  return true;
}

bool Grid_Line(Fourier_Job& job, const std::string& rest) {
  const Numbers n(rest);
  if (!Numbers_Read(job, "Grid values", n)) return false;
  if (n.n != 3) return Fail(job, "In Grid values");
  // The counts are stored as written; Choose_Grid later rounds them up to powers of two, or
  // replaces them when they are too coarse for the indices.
  job.nx = n.i[0];
  job.ny = n.i[1];
  job.nz = n.i[2];
  job.has_grid = true;
  return true;
}

bool Form_Line(Fourier_Job& job, const std::string& rest) {
  std::vector<std::string> words(15);
  int32_t count = 0;
  orvl::Split_Words(rest, words, count, 5);
  // `words` has room for 15 entries, so the loop below must not run past them.
  count = std::min(count, 15);
  // Starts from an empty layout, so that a second Form instruction keeps no column of the first.
  job.col = Reflection_Columns{};
  if (count < 1) return Fail(job, "You are using an incorrect format for reading data...");
  // The place of a word is its column, counted from 1: "h k l fo sf" gives h = 1, k = 2, l = 3, fo
  // = 4 and sf = 5. Read_Reflections takes column 0 as absent. Single letters must match exactly,
  // the others by their first two letters, so "fobs" serves as "fo"; a name given twice keeps its
  // last place.
  for (int32_t i = 1; i <= count; ++i) {
    const std::string w = orvl::Trim_Text(words[static_cast<std::size_t>(i - 1)]);
    const std::string two = w.substr(0, std::min<std::size_t>(w.size(), 2));
    if (w == "h") job.col.h = i;
    else if (w == "k") job.col.k = i;
    else if (w == "l") job.col.l = i;
    else if (w == "a") job.col.a = i;
    else if (w == "b") job.col.b = i;
    else if (two == "fo") job.col.fo = i;
    else if (two == "fc") job.col.fc = i;
    else if (two == "sf") job.col.sf = i;
    else if (two == "ph") job.col.ph = i;
    else return Fail(job, "In the format instructions");
  }
  job.has_form = true;
  // Kept because Read_Reflections may refuse the layout only after all instructions are read, when
  // `input_line` has moved on.
  job.form_line = job.input_line;
  return true;
}

/// Opens a named data file for reading; false with the error written when it is missing.
bool Open_Data_File(Fourier_Job& job, const std::string& name, int32_t& unit, std::string_view message) {
  // The name is checked before a unit is taken. A missing file gives the message and the name
  // alone; any other problem is added after them.
  if (const std::string problem = orvl::Input_File_Problem(name); !problem.empty())
    return Fail(job, std::string(message) + orvl::Trim_Text(name) +
                         (problem == orvl::Missing_Input_Text ? std::string() : ": " + problem));
  unit = orvl::Find_Free_Unit_Number();
  const int opened = orvl::Open_Unit(unit, name, orvl::Unit_Status::Old, orvl::Unit_Action::Read);
  if (opened != orvl::Iostat_OK) {
    // A failed opening leaves -1, the same mark the data readers set after closing a unit.
    unit = -1;
    return Fail(job, orvl::Open_Failure_Text(opened, std::string(message) + orvl::Trim_Text(name)));
  }
  return true;
}

bool File_Line(Fourier_Job& job, const std::string& lower_rest, const std::string& original) {
  // The name keeps its case: it is the third word of the unchanged line.
  std::string line = Left_Adjusted(original), word, name;
  int32_t remaining = 0;
  // The first two cuts drop the keyword and the kind of file; the third leaves the name.
  orvl::Cut_First_Word(line, remaining, word);
  orvl::Cut_First_Word(line, remaining, word);
  orvl::Cut_First_Word(line, remaining, name);
  // A three-letter kind is compared with its following blank, or alone at the end of the line, so
  // "binary" is not taken for "bin".
  const std::string kind = lower_rest.substr(0, std::min<std::size_t>(lower_rest.size(), 4));
  if (kind == "bin " || kind == "bin") {
    job.write_bin = true;
    // A name without a dot gets the extension: "map" becomes "map.bin", while "map.dat" stays.
    // Without a name `bin_file` is left as it was.
    if (!name.empty()) job.bin_file = name.find('.') == std::string::npos ? name + ".bin" : name;
    return true;
  }
  if (kind == "fou " || kind == "fou") {
    // A reflection file without a name is refused: nothing could be read.
    if (name.empty()) return Fail(job, "File command without the name of the HKL - F's Data File");
    job.refl_file = name;
    if (!Open_Data_File(job, name, job.refl_unit, "Opening the HKL - F's Data File: ")) return false;
    // The state is 1 for a reflection file, 2 for an atom file and 3 for both, whichever comes
    // first. The file is only opened here; Read_Fourier_Data uses the state to decide what to
    // read.
    job.file_state = job.file_state == 2 ? 3 : 1;
    return true;
  }
  if (kind == "atom") {
    if (name.empty()) return Fail(job, "File command without the name of the ATM Data File");
    // Read_Atom_File starts a new atom list, so the atoms already given by instructions would be
    // lost.
    if (job.atoms.Atom_Count > 0) return Fail(job, "Atom command incompatible with atoms file");
    job.atom_file = name;
    if (!Open_Data_File(job, name, job.atom_unit, "Opening the ATM Data File: ")) return false;
    job.file_state = job.file_state == 1 ? 3 : 2;
    return true;
  }
  return Fail(job, "In File command...");
}

bool Scan_Line(Fourier_Job& job, const std::string& rest) {
  const Numbers n(rest);
  if (!Numbers_Read(job, "Number of peaks", n)) return false;
  if (n.n != 1) return Fail(job, "You need indicate the number of peaks to found...");
  job.npeaks_wanted = n.i[0];
  job.scan_line = job.input_line;
  job.has_scan = true;
  return true;
}

bool List_Line(Fourier_Job& job, const std::string& rest) {
  std::string words = rest, sub;
  int32_t remaining = 0;
  orvl::Cut_First_Word(words, remaining, sub);
  const std::string s4 = sub.substr(0, std::min<std::size_t>(sub.size(), 4));
  if (s4 == "atom") {
    // The state is a set of bits, 1 for atoms and 2 for distances, so both List instructions
    // together give 3 in either order.
    job.list_state |= 1;
    return true;
  }
  if (s4 != "dist") return Fail(job, "In List command...");
  const Numbers n(words);
  if (!Numbers_Read(job, "List Dist values", n)) return false;
  // A single number cannot make a range and is refused; no number at all keeps the distances
  // already in the job.
  if (n.n == 1) return Fail(job, "In List Dist values");
  if (n.n >= 2) {
    job.dist_min = std::min(n.v[0], n.v[1]);
    job.dist_max = std::max(n.v[0], n.v[1]);
  }
  if (n.n == 3) job.dist_third = n.v[2];
  // The listing grows with the cube of the distance (and the angles with its sixth power):
  // beyond a few dozen angstrom a run would not end.
  if (!(job.dist_max <= Max_List_Distance && job.dist_third <= Max_List_Distance))
    return Fail(job, "In List Dist values: the distances must be at most " +
                         std::to_string(static_cast<int>(Max_List_Distance)) + " angstrom");
  job.list_state |= 2;
  return true;
}

/// One instruction; false when it failed or ends the reading (`end`).
bool Instruction(Fourier_Job& job, const std::string& original, bool& end) {
  // Keywords are matched in lower case by their first four letters, so "TITLE" and "titl" are the
  // same. The key is padded to four, which is why "end" is compared with its blank.
  const std::string lower = orvl::Lower_Case(original);
  const std::string key = orvl::Pad_Text(lower.substr(0, std::min<std::size_t>(lower.size(), 4)), 4);
  std::string rest = lower;
  orvl::Cut_First_Word(rest);
  if (key == "end ") {
    // Returns false like a failure, to stop the loop of the caller, but writes no message and
    // leaves `ierr` alone.
    end = true;
    return false;
  }
  if (key == "titl") return Title_Line(job, rest);
  if (key == "f000" || key == "refl" || key == "grid" || key == "scan" || key == "list") {
    // A NaN limit or distance would run through the map into every listing.
    if (const std::string w = orvl::First_Non_Finite_Word(rest); !w.empty())
      return Fail(job, "The number " + w + " of the " + orvl::Trim_Text(key) +
                           " command is not finite (NaN or beyond 3.4e38)");
  }
  if (key == "cell") return Cell_Line(job, rest);
  if (key == "f000") return F000_Line(job, rest);
  if (key == "spgr") return Spgr_Line(job, rest);
  if (key == "atom") return Atom_Line(job, original);
  if (key == "four") return Four_Line(job, rest);
  if (key == "tran") return Tran_Line(job, rest);
  if (key == "refl") return Refl_Line(job, rest);
  if (key == "grid") return Grid_Line(job, rest);
  if (key == "form") return Form_Line(job, rest);
  // The kind is read from the lower-case text and the name from the unchanged line, so both are
  // passed on.
  if (key == "file") return File_Line(job, rest, original);
  if (key == "scan") return Scan_Line(job, rest);
  if (key == "list") return List_Line(job, rest);
  return Fail(job, "Unknown command name: " + orvl::Trim_Text(key));
}

}  // namespace

void Read_Fourier_Instructions(Fourier_Job& job) {
  job.ierr = 0;
  job.input_line = 0;
  std::string line;
  bool error = false, end = false;
  while (Next_Line(job, line, error)) {
    const std::string text = Left_Adjusted(line);
    // Skipped lines have been counted by Next_Line, so the line numbers in later messages stay
    // right.
    if (text.empty() || text[0] == '!') continue;
    if (!Instruction(job, text, end)) break;
  }
  // The line that failed was not counted, hence the + 1.
  if (error) Step_Fail(job, "Reading instructions on Input File" + Where(job.input_file, job.input_line + 1));
  // The atoms are completed only after the loop, because the space group may come after them in
  // the file. The lower bound of 1 keeps the division below valid when no group was given.
  const float general = static_cast<float>(std::max(job.spg.Multiplicity, 1));
  for (orvl::Atom_Site_Type& a : job.atoms.Atoms) {
    a.Mult = job.has_spgr ? orvl::Site_Multiplicity(a.Pos, job.spg) : 1;
    // An occupancy of practically zero counts as not given and becomes the site multiplicity over
    // the general one: a site of 2 in a group of 4 gets 0.5.
    if (a.Occ <= 1.0e-7f) a.Occ = static_cast<float>(a.Mult) / general;
  }
}

}  // namespace fr
