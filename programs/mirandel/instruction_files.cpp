// instruction_files.cpp
// The writer and the reader of the front's instruction file.
#include "programs/mirandel/instruction_files.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "library/scattering/scattering_tables.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/mirandel/input_data.hpp"
#include "library/text/text_lines.hpp"

namespace mv {

namespace {

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
// The headings of the sections the file is written in.
constexpr const char* Title_Heading = " !---- Title ----!";
constexpr const char* Cell_Heading = " !---- Cell Parameters ----!";
constexpr const char* Group_Heading = " !---- Space Group ----!";
constexpr const char* Atoms_Heading = " !---- Atoms list ----!";
constexpr const char* Atom_File_Heading = " !---- Atoms file ----!";
constexpr const char* Fourier_Heading = " !---- Fourier Calculations ----!";
constexpr const char* Files_Heading = " !---- Files Information ----!";
constexpr const char* List_Heading = " !---- Additional List ----!";
constexpr const char* Peaks_Heading = " !---- Search Peaks ----!";
constexpr const char* Other_Heading = " !---- Other Instructions ----!";
constexpr const char* End_Heading = " !---- End of Directives ----!";
constexpr std::array<const char*, 11> Headings = {Title_Heading, Cell_Heading, Group_Heading, Atoms_Heading,
                                                  Atom_File_Heading, Fourier_Heading, Files_Heading, List_Heading,
                                                  Peaks_Heading, Other_Heading, End_Heading};

/// Whether a comment line is the heading of one of the writer's sections: the writer's
/// own, which it writes where that section begins, not the user's.
bool Is_Heading(const std::string& line) {
  const std::string text = orvl::Strip_Text(line);
  return std::any_of(Headings.begin(), Headings.end(), [&text](const char* h) { return text == orvl::Strip_Text(h); });
}

/// Adds the lines `own` of one instruction with the user's comments of it: the lines before
/// them, the comment of its line on the last of them (when `tail_fits`: fourier does not
/// read it there; else on a line of its own after them), the lines after. An instruction
/// that is not written takes its comments with it.
void Add_Commented(std::vector<std::string>& lines, const Comment_Lines_Type& c, std::vector<std::string> own,
                   bool tail_fits = true) {
  if (own.empty()) return;
  lines.insert(lines.end(), c.before.begin(), c.before.end());
  std::string& last = own.back();
  if (!c.tail.empty() && tail_fits) last += (last.empty() || last.back() != ' ' ? " " : "") + c.tail;
  lines.insert(lines.end(), own.begin(), own.end());
  if (!c.tail.empty() && !tail_fits) lines.push_back(" " + c.tail);
  lines.insert(lines.end(), c.after.begin(), c.after.end());
}

/// The codes of the nine reflection quantities, in the order of the job's columns: the words
/// that fourier's own reader knows (sigma as "sf").
constexpr std::array<const char*, 9> Column_Codes = {"h", "k", "l", "fo", "fc", "sf", "ph", "a", "b"};

std::array<int32_t, 9> Columns(const Input_Data& d) {
  return {d.col_h, d.col_k, d.col_l, d.col_fo, d.col_fc, d.col_sf, d.col_ph, d.col_a, d.col_b};
}

/// The numbers of a text as GETNUM reads them, and whether a word before a "!" comment is
/// no number ("0.5x", "abc", "0.5.3"), which fourier refuses the instruction for.
struct Numbers {
  std::vector<float> v;
  std::vector<int32_t> i;
  int32_t n = 0;
  bool bad = false;
  explicit Numbers(std::string_view text) {
    orvl::GETNUM(text, v, i, n);
    bad = orvl::Text_Error() &&
          orvl::First_Non_Number_Word(text.substr(0, text.find('!')), orvl::Number_Rule::Getnum).Place > 0;
    v.resize(std::max<std::size_t>(v.size(), 15));
    i.resize(std::max<std::size_t>(i.size(), 15));
  }
};

/// `text` right-aligned in `width` columns, or after a blank when it needs them all or more.
std::string Right_Aligned(const std::string& text, int width) {
  const std::size_t room = static_cast<std::size_t>(width);
  return text.size() < room ? std::string(room - text.size(), ' ') + text : " " + text;
}

/// `value` as Number_Text gives it, in the layout's `width` columns wherever it fits them:
/// a value is saved as it was read or typed.
std::string Number_Field(float value, int width, int decimals) { return Right_Aligned(Number_Text(value, decimals), width); }

/// `value` in I`width`, or after a blank when it needs the whole width or more: the
/// numbers of a line stay apart.
std::string Integer_Field(int32_t value, int width) { return Right_Aligned(orvl::Fortran_Write("(i0)", value), width); }

/// `prefix` and `text`, or, when that would run past the columns fourier reads of a line,
/// `short_prefix` (the keyword from the first column, cut to the letters that count) and
/// `text`: what fourier read whole from the file it reads whole again.
std::string Fitted_Line(const std::string& prefix, const std::string& short_prefix, const std::string& text) {
  const std::string line = prefix + text;
  if (orvl::Trim_Text(line).size() <= Instruction_Width) return line;
  return short_prefix + orvl::Trim_Text(text);
}

std::string Atom_Line(const orvl::Atom_Site_Type& a) {
  std::string line = " Atom  " + orvl::Pad_Text(a.Label.substr(0, std::min<std::size_t>(a.Label.size(), 4)), 4);
  for (float x : a.Pos) line += Number_Field(x, 8, 4);
  if (a.Occ > 0.0f) line += Number_Field(a.Occ, 8, 3);
  return line;
}

/// The "List dist" line: the limits the job's file left out stay out while the user keeps
/// the values the reader put in their place (fourier then keeps its own: no angles without
/// a third value, its default limits without any).
std::string Distance_Line(const Input_Data& d) {
  const Values_Read_Type& read = d.values_read;
  const bool limits_kept = d.dist_min == read.dist[0] && d.dist_max == read.dist[1];
  const bool third_kept = d.dist_third == read.dist[2];
  int32_t count = 3;
  if (read.dist_count < 3 && third_kept) count = read.dist_count == 0 && limits_kept ? 0 : 2;
  if (count == 0) return " List dist";
  std::string line = " List dist " + Number_Field(d.dist_min, 7, 3) + Number_Field(d.dist_max, 7, 3);
  if (count == 3) line += Number_Field(d.dist_third, 7, 3);
  return line;
}

/// The "Reflec" lines of the sin(theta)/lambda limits. A limit is written when it is not 0
/// or when the file gave it and the user kept it; both in one "Srange" line while they
/// are in order (fourier sorts the two values of that line), each on its own line
/// otherwise: a lower limit alone leaves fourier without an upper one.
std::vector<std::string> Limit_Lines(const Input_Data& d) {
  const Values_Read_Type& read = d.values_read;
  const bool low = std::fabs(d.smin) > 1.0e-4f || (read.smin_given && d.smin == read.smin);
  const bool high = std::fabs(d.smax) > 1.0e-4f || (read.smax_given && d.smax == read.smax);
  std::vector<std::string> lines;
  if (high && d.smin <= d.smax) {
    lines.push_back(" Reflec Srange " + Number_Field(d.smin, 10, 4) + Number_Field(d.smax, 10, 4));
  } else {
    if (low) lines.push_back(" Reflec Smin " + Number_Field(d.smin, 10, 4));
    if (high) lines.push_back(" Reflec Smax " + Number_Field(d.smax, 10, 4));
  }
  return lines;
}

/// The "Reflec Sigma" line, as the limits: none when the job writes no sigma cut.
std::vector<std::string> Sigma_Lines(const Input_Data& d) {
  const Values_Read_Type& read = d.values_read;
  if (std::fabs(d.sig_cut) > 1.0e-4f || (read.sig_given && d.sig_cut == read.sig_cut))
    return {" Reflec Sigma " + Number_Field(d.sig_cut, 10, 4)};
  return {};
}

/// The words of the "Fourier fobs" line that the job writes with its options; blank when
/// it writes none. fourier keeps the options of such a line when a later line names
/// another synthesis: both lines go back while the user keeps the synthesis.
std::string Fobs_Line(const Input_Data& d) {
  const bool kept = d.synth_type == Fobs_Synthesis || d.synth_type == d.values_read.synth_type;
  return kept ? orvl::Trim_Text(d.fobs_words) : std::string();
}

const char* Synthesis_Line(int32_t synth_type) {
  switch (synth_type) {
    case Fobs_Synthesis: return " Fourier fobs";
    case Fcal_Synthesis: return " Fourier fcalc";
    case Difference_Synthesis: return " Fourier difference";
    case Fobs_Patterson: return " Fourier patterson fosq";
    case Fcal_Patterson: return " Fourier patterson fcsq";
    case AB_Synthesis: return " Fourier aabb";
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

std::string Left_Adjusted(const std::string& s) {
  const std::size_t p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(p);
}

std::string First4(const std::string& s) { return s.substr(0, std::min<std::size_t>(s.size(), 4)); }

/// The text of a line after its first word, and the word that follows, keeping the case
/// of `original` (file names keep theirs: the files of this system are told apart by it).
struct Line_Words {
  std::string rest;       // lower case, after the keyword
  std::string text;       // the same in its own case (a title, a space-group symbol)
  std::string sub;        // lower case, the second word
  std::string sub_text;   // the same in its own case (an atom's label)
  std::string after_sub;  // lower case, after the second word
  std::string name;       // the word after the second word, in its own case
};

Line_Words Split_Line(const std::string& original) {
  Line_Words w;
  std::string rest = Left_Adjusted(original);
  orvl::Cut_First_Word(rest);
  w.text = orvl::Trim_Text(rest);
  w.rest = orvl::Lower_Case(w.text);
  std::string after = rest;
  int32_t remaining = 0;
  std::string sub;
  orvl::Cut_First_Word(after, remaining, sub);
  w.sub_text = sub;
  w.sub = orvl::Lower_Case(sub);
  w.after_sub = orvl::Lower_Case(orvl::Trim_Text(after));
  std::string tail = after, name;
  orvl::Cut_First_Word(tail, remaining, name);
  w.name = name;
  return w;
}

/// Whether a line holds nothing but blanks.
bool Is_Blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

/// `lines` without the blank lines at their start and end: the file's layout, which the
/// writer lays out anew.
std::vector<std::string> Without_Blank_Ends(std::vector<std::string> lines) {
  while (!lines.empty() && Is_Blank(lines.back())) lines.pop_back();
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return !Is_Blank(l); });
  lines.erase(lines.begin(), first);
  return lines;
}

/// The first word of `line` from `at` on (its blanks skipped); `at` moves past it.
std::size_t Next_Word(const std::string& line, std::size_t& at) {
  const std::size_t start = std::min(line.find_first_not_of(' ', at), line.size());
  at = std::min(line.find(' ', start), line.size());
  return start;
}

/// Where the text after the keyword of an instruction's line begins.
std::size_t Text_Start(const std::string& line) {
  std::size_t at = 0;
  Next_Word(line, at);
  return std::min(line.find_first_not_of(' ', at), line.size());
}

/// Where the comment on an instruction's line begins (npos when it has none): a word
/// beginning with "!" after the keyword and the `words` words that follow it, at least
/// `columns` columns into the text after the keyword. fourier does not read it and what
/// follows it on the line.
std::size_t Comment_Start(const std::string& line, std::size_t words, std::size_t columns) {
  std::size_t at = 0;
  Next_Word(line, at);
  const std::size_t text = Text_Start(line);
  for (std::size_t w = 0; w < words; ++w) Next_Word(line, at);
  while (at < line.size()) {
    const std::size_t start = Next_Word(line, at);
    if (start < line.size() && line[start] == '!' && start - text >= columns) return start;
  }
  return std::string::npos;
}

/// The comment on an instruction's line from where Comment_Start finds it; blank when there is none.
std::string Line_Comment(const std::string& line, std::size_t words, std::size_t columns) {
  const std::size_t start = Comment_Start(line, words, columns);
  return start == std::string::npos ? std::string() : line.substr(start);
}

/// The columns of a space-group symbol that fourier reads.
constexpr std::size_t Symbol_Read = 12;

/// Where the user's comments of an instruction go: a place of the writer's, an atom of the
/// job's list or the lines kept as they were (None: nowhere, before the first instruction);
/// and how much of its own line fourier reads before a comment may begin on it (no
/// comment when `words` is empty: fourier reads the whole line).
struct Comment_Target {
  enum class Kind { None, Place, Atom, Kept };
  Kind kind = Kind::None;
  std::size_t index = 0;
  std::optional<std::size_t> words;
  std::size_t columns = 0;
};

/// State of one reading: the atoms collected, the lines still to come (for the rows of a
/// matrix on the lines after its instruction), the lines of the instruction being read,
/// the comment lines before it and where they go, and what the file gave of the values
/// the reader fills in.
struct Reading {
  Mirandel_Type& m;
  std::istream& in;
  std::vector<orvl::Atom_Site_Type> atoms;
  bool read_error = false;
  /// The lines of the instruction being read, as the file gives them.
  std::vector<std::string> lines;
  /// The comment and blank lines read since the last instruction, as the file gives them.
  std::vector<std::string> gap;
  /// Where the comments of the instruction being read go, and of the one before it.
  Comment_Target target, last;
  /// The reading stopped at "end".
  bool ended = false;
  /// A "List dist" line gave the limits, one with three numbers gave the angle limit.
  bool dist_limits = false, dist_third = false;
  bool title_bare = false, grid_line = false;
  int32_t line_number = 0;
  bool smin_given = false, smax_given = false, sig_given = false;

  /// The next line, as the file gives it but for a CR at its end, in `line`; what fourier
  /// reads of it (its first 80 columns) in `text`.
  bool Next_Line(std::string& line, std::string& text) {
    if (!orvl::Get_Text_Line(in, line)) {
      read_error = in.bad();
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++line_number;
    text = line.substr(0, std::min(line.size(), Instruction_Width));
    lines.push_back(line);
    return true;
  }

  /// The instruction being read goes back into the file as it came: the job has no field
  /// that holds it.
  bool Keep() {
    target = {Comment_Target::Kind::Kept, 0, std::nullopt, 0};
    return true;
  }
  /// The instruction being read is written at `place`; fourier reads `words` words after
  /// its keyword, and `columns` columns of the text after it, of its line.
  bool At(Comment_Place place, std::optional<std::size_t> words = 0, std::size_t columns = 0) {
    target = {Comment_Target::Kind::Place, static_cast<std::size_t>(place), words, columns};
    return true;
  }
  /// The instruction being read is the atom `index` (from 0) of the job's list.
  bool At_Atom(std::size_t index) {
    target = {Comment_Target::Kind::Atom, index, 1, 0};
    return true;
  }

  /// The comments of `t`, or none for a target that keeps its lines as they were.
  Comment_Lines_Type* Comments_Of(const Comment_Target& t) {
    File_Comments_Type& c = m.input.comments;
    switch (t.kind) {
      case Comment_Target::Kind::Place: return &c.places[t.index];
      case Comment_Target::Kind::Atom:
        if (c.atoms.size() <= t.index) c.atoms.resize(t.index + 1);
        return &c.atoms[t.index];
      case Comment_Target::Kind::None:
      case Comment_Target::Kind::Kept: return nullptr;
    }
    return nullptr;
  }
  /// Adds comment lines before (or after) the instruction `t`; a kept instruction has them
  /// among its lines.
  void Add_Lines(const Comment_Target& t, bool before, const std::vector<std::string>& add) {
    std::vector<std::string>* to = nullptr;
    if (t.kind == Comment_Target::Kind::Kept) to = &m.input.kept_lines;
    else if (Comment_Lines_Type* c = Comments_Of(t)) to = before ? &c->before : &c->after;
    if (to) to->insert(to->end(), add.begin(), add.end());
  }

  /// The instruction just read takes its comments: the comment lines since the one before
  /// it that follow the last heading of the writer's among them (those before that heading
  /// ended the section of the instruction before, and stay after it), and the comment on
  /// its own line. The headings and the blank lines around the comments are the writer's.
  void Settle() {
    std::size_t split = 0;
    for (std::size_t i = 0; i < gap.size(); ++i)
      if (Is_Heading(gap[i])) split = i + 1;
    if (last.kind == Comment_Target::Kind::None) split = 0;
    std::vector<std::string> trailing, leading;
    for (std::size_t i = 0; i < gap.size(); ++i)
      if (!Is_Heading(gap[i])) (i < split ? trailing : leading).push_back(gap[i]);
    gap.clear();
    Add_Lines(last, false, Without_Blank_Ends(std::move(trailing)));
    Add_Lines(target, true, Without_Blank_Ends(std::move(leading)));
    if (target.words)
      if (Comment_Lines_Type* c = Comments_Of(target)) {
        const std::string tail = Line_Comment(lines.front(), *target.words, target.columns);
        if (!tail.empty()) c->tail += (c->tail.empty() ? "" : " ") + tail;
      }
    if (target.kind == Comment_Target::Kind::Kept)
      m.input.kept_lines.insert(m.input.kept_lines.end(), lines.begin(), lines.end());
    last = target;
    target = {};
  }
};

bool Error(Reading& r) {
  r.m.front.error_flag = true;
  Values_Read_Type& read = r.m.input.values_read;
  read.stopped_line = r.line_number;
  read.stopped_text = r.lines.empty() ? std::string() : r.lines.back();
  return false;
}

bool Title_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  // The title and the symbol keep the case the user gave them.
  d.title = w.text.empty() ? std::string(" !****  Fourier Maps Calculations Program ****!") : w.text.substr(0, 80);
  d.has_title = 1;
  r.title_bare = w.text.empty();
  // fourier reads the whole line as the title: a "!" in it is part of it.
  return r.At(Comment_Place::Title, std::nullopt);
}

bool Cell_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  const Numbers n(w.rest);
  if (n.bad) return Error(r);
  if (n.n == 6) {
    d.cell.Cell_Len = {n.v[0], n.v[1], n.v[2]};
    d.cell.Cell_Ang = {n.v[3], n.v[4], n.v[5]};
  }
  d.has_cell = 1;
  return r.At(Comment_Place::Cell);
}

bool F000_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  const Numbers n(w.rest);
  if (n.bad) return Error(r);
  if (n.n == 0) d.f000 = 0.0f;
  if (n.n == 1 || n.n == 2) d.f000 = n.v[0];
  if (n.n == 2) d.scale = n.v[1];
  return r.At(Comment_Place::F000);
}

bool Spgr_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  // A comment after the columns of the symbol that fourier reads is no part of it.
  std::string symbol = w.text;
  const std::string& line = r.lines.front();
  if (const std::size_t comment = Comment_Start(line, 0, Symbol_Read); comment != std::string::npos)
    symbol = orvl::Trim_Text(symbol.substr(0, std::min(symbol.size(), comment - Text_Start(line))));
  d.spg_symbol = symbol.substr(0, std::min(symbol.size(), Symbol_Length));
  d.has_spgr = 1;
  return r.At(Comment_Place::Space_Group, 0, Symbol_Read);
}

bool Atom_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  d.has_atoms = 1;
  const std::string label = First4(w.sub_text);
  if (Numbers(label).n > 0) return Error(r);
  const Numbers n(w.after_sub);
  if (n.bad || n.n < 3) return Error(r);
  // Every atom of the file is kept: the Atoms List page grows its grid for them.
  orvl::Atom_Site_Type a;
  orvl::Init_Atom(a);
  a.Label = label;
  orvl::Get_Chem_Symbol(a.Label, a.Chem_Symbol);
  a.Pos = {n.v[0], n.v[1], n.v[2]};
  a.Active = true;
  if (n.n == 4) a.Occ = n.v[3];
  if (n.n == 3) a.Occ = 0.0f;
  r.atoms.push_back(a);
  return r.At_Atom(r.atoms.size() - 1);
}

bool Four_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  const std::string t = First4(w.sub);
  d.has_four = 1;
  // fourier looks for the options of a fobs synthesis anywhere after "four": kept to be
  // written back. Of another it reads the type word (and the kind of a Patterson).
  std::optional<std::size_t> words = 1;
  if (t == "fobs") {
    d.synth_type = Fobs_Synthesis;
    d.fobs_words = w.rest;
    words.reset();
  } else if (t == "fcal") {
    d.synth_type = Fcal_Synthesis;
  } else if (t == "diff") {
    d.synth_type = Difference_Synthesis;
  } else if (t == "aabb" || t == "user") {
    d.synth_type = AB_Synthesis;
  } else if (t == "patt") {
    std::string after = w.after_sub, kind;
    int32_t remaining = 0;
    orvl::Cut_First_Word(after, remaining, kind);
    if (First4(kind) == "fosq") d.synth_type = Fobs_Patterson;
    else if (First4(kind) == "fcsq") d.synth_type = Fcal_Patterson;
    else return r.Keep();
    words = 2;
  } else {
    return r.Keep();
  }
  return r.At(Comment_Place::Synthesis, words);
}

/// A row of three numbers on the next line; false when the line is missing or holds
/// another count.
bool Matrix_Row(Reading& r, std::array<float, 3>& row) {
  std::string line, text;
  if (!r.Next_Line(line, text)) return false;
  const Numbers n(text);
  if (n.bad || n.n != 3) return false;
  row = {n.v[0], n.v[1], n.v[2]};
  return true;
}

bool Tran_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  d.has_tran = 1;
  if (First4(w.sub) != "matr") return r.Keep();
  const Numbers n(w.after_sub);
  if (n.bad) return Error(r);
  if (n.n == 9) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) d.transform[i][j] = n.v[static_cast<std::size_t>(3 * i + j)];
  } else if (n.n == 3) {
    d.transform[0] = {n.v[0], n.v[1], n.v[2]};
    if (!Matrix_Row(r, d.transform[1]) || !Matrix_Row(r, d.transform[2])) return Error(r);
  } else if (n.n == 0) {
    for (auto& row : d.transform)
      if (!Matrix_Row(r, row)) return Error(r);
  }
  // No page shows the matrix: it goes back into the file as the file gave it.
  return r.Keep();
}

bool Refl_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  d.has_refl_limits = 1;
  const std::string s = First4(w.sub);
  const Numbers n(w.after_sub);
  if (n.bad) return Error(r);
  if (s == "sran") {
    if (n.n != 2) return Error(r);
    d.smin = std::min(n.v[0], n.v[1]);
    d.smax = std::max(n.v[0], n.v[1]);
    r.smin_given = r.smax_given = true;
  } else if (s == "smax" || s == "smin" || s == "sigm") {
    if (n.n != 1) return Error(r);
    (s == "smax" ? d.smax : s == "smin" ? d.smin : d.sig_cut) = n.v[0];
    (s == "smax" ? r.smax_given : s == "smin" ? r.smin_given : r.sig_given) = true;
  } else {
    return r.Keep();
  }
  return r.At(s == "sigm" ? Comment_Place::Sigma : Comment_Place::Limits, 1);
}

bool Grid_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  const Numbers n(w.rest);
  if (n.bad || n.n != 3) return Error(r);
  d.nx = n.i[0];
  d.ny = n.i[1];
  d.nz = n.i[2];
  d.has_grid = 1;
  r.grid_line = true;
  return r.At(Comment_Place::Grid);
}

bool Form_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  std::vector<std::string> words(15);
  int32_t count = 0;
  orvl::Split_Words(w.rest, words, count);
  if (count <= 0) return Error(r);
  const std::array<int32_t*, 9> columns = {&d.col_h, &d.col_k, &d.col_l, &d.col_fo, &d.col_fc,
                                           &d.col_sf, &d.col_ph, &d.col_a, &d.col_b};
  constexpr std::array<const char*, 9> keys = {"h ", "k ", "l ", "fo", "fc", "si", "ph", "a ", "b "};
  for (int32_t* c : columns) *c = 0;
  for (int32_t j = 1; j <= count && j <= 15; ++j) {
    const std::string two = orvl::Pad_Text(words[static_cast<std::size_t>(j - 1)], 2).substr(0, 2);
    for (std::size_t q = 0; q < keys.size(); ++q)
      if (two == keys[q]) *columns[q] = j;
    // Sigma is "sf" in fourier's grammar and in the files this front writes.
    if (two == "sf") d.col_sf = j;
  }
  d.has_form = 1;
  // fourier reads every word of the line as a column.
  return r.At(Comment_Place::Columns, std::nullopt);
}

bool File_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  const std::string s = First4(w.sub);
  // fourier reads the kind and the name that follows it.
  if (s == "bin") {
    if (!w.name.empty()) d.bin_file = d.bin_name = w.name.find('.') == std::string::npos ? w.name + ".bin" : w.name;
    d.write_bin = 1;
    return r.At(Comment_Place::Binary_File, 2);
  }
  if (s == "fou") {
    d.refl_file = w.name;
    d.file_state = 1;
    return r.At(Comment_Place::Reflection_File, 2);
  }
  if (s == "atom") {
    d.atom_file = w.name;
    d.file_state = d.file_state == 1 ? 3 : 2;
    return r.At(Comment_Place::Atom_File, 2);
  }
  return r.Keep();
}

bool Scan_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  const Numbers n(w.rest);
  if (n.bad || n.n != 1) return Error(r);
  d.npeaks_wanted = n.i[0];
  d.has_scan = 1;
  return r.At(Comment_Place::Peaks);
}

bool List_Line(Reading& r, const Line_Words& w) {
  Input_Data& d = r.m.input;
  const std::string s = First4(w.sub);
  if (s == "atom") {
    d.list_mode = d.list_mode <= 1 ? 1 : 3;
    return r.At(Comment_Place::List_Atoms, 1);
  }
  if (s != "dist") return r.Keep();
  d.list_mode = (d.list_mode == 0 || d.list_mode == 2) ? 2 : 3;
  const Numbers n(w.after_sub);
  if (n.bad || n.n == 1 || n.n > 3) return Error(r);
  if (n.n >= 2) {
    d.dist_min = std::min(n.v[0], n.v[1]);
    d.dist_max = std::max(n.v[0], n.v[1]);
    // Two values leave the angle limit that an earlier line gave, as in fourier; the page
    // shows the larger distance in place of one that no line gave.
    if (n.n == 3) d.dist_third = n.v[2];
    else if (!r.dist_third) d.dist_third = d.dist_max;
    r.dist_limits = true;
    r.dist_third = r.dist_third || n.n == 3;
  }
  return r.At(Comment_Place::List_Distances, 1);
}

/// The keywords of the instructions that the reader takes (its first four characters, lower
/// case), "end" apart.
constexpr std::array<std::string_view, 13> Instruction_Keywords = {"titl", "cell", "f000", "spgr", "atom", "four", "tran",
                                                                   "refl", "grid", "form", "file", "scan", "list"};

/// One instruction; false when the reading stops (an error, or "end", which sets `ended`).
bool Instruction(Reading& r, const std::string& text) {
  const std::string lower = orvl::Lower_Case(text);
  const std::string key = First4(lower);
  const Line_Words w = Split_Line(text);
  if (key == "end" || key.rfind("end ", 0) == 0) {
    r.ended = true;
    r.At(Comment_Place::End);
    return false;
  }
  if (key == "titl") return Title_Line(r, w);
  if (key == "cell") return Cell_Line(r, w);
  if (key == "f000") return F000_Line(r, w);
  if (key == "spgr") return Spgr_Line(r, w);
  if (key == "atom") return Atom_Line(r, w);
  if (key == "four") return Four_Line(r, w);
  if (key == "tran") return Tran_Line(r, w);
  if (key == "refl") return Refl_Line(r, w);
  if (key == "grid") return Grid_Line(r, w);
  if (key == "form") return Form_Line(r, w);
  if (key == "file") return File_Line(r, w);
  if (key == "scan") return Scan_Line(r, w);
  if (key == "list") return List_Line(r, w);
  return r.Keep();
}

void Reset_For_Reading(Mirandel_Type& m) {
  Input_Data& d = m.input;
  m.front.error_flag = false;
  d.cell.Cell_Len = {};
  d.cell.Cell_Ang = {};
  d.f000 = 0.0f;
  d.scale = 1.0f;
  d.spg_symbol.clear();
  d.synth_type = Fobs_Synthesis;
  d.smin = d.smax = d.sig_cut = 0.0f;
  d.nx = d.ny = d.nz = 0;
  d.grid_of_map = false;
  d.col_h = d.col_k = d.col_l = d.col_fo = d.col_fc = d.col_sf = d.col_ph = d.col_a = d.col_b = 0;
  d.bin_file.clear();
  d.refl_file.clear();
  d.atom_file.clear();
  d.npeaks_wanted = 0;
  d.has_title = d.has_cell = d.has_spgr = d.has_grid = d.has_atoms = d.has_four = d.has_tran = 0;
  d.has_refl_limits = d.has_scan = d.file_state = d.write_bin = d.has_form = 0;
  d.list_mode = 0;
  d.dist_min = d.dist_max = d.dist_third = 0.0f;
  Forget_File_Lines(d);
}

/// What the file gave of the values the reader fills in.
void Note_Values_Read(Input_Data& d, const Reading& r) {
  Values_Read_Type& v = d.values_read;
  v.from_file = true;
  v.title_line = d.has_title != 0;
  v.title_bare = r.title_bare;
  v.title = d.title;
  // Without a "List dist" line there is nothing to keep: the limits the user turns on
  // are written whole.
  v.dist_count = d.list_mode < 2 ? 3 : r.dist_third ? 3 : r.dist_limits ? 2 : 0;
  v.dist = {d.dist_min, d.dist_max, d.dist_third};
  v.smin_given = r.smin_given;
  v.smax_given = r.smax_given;
  v.sig_given = r.sig_given;
  v.smin = d.smin;
  v.smax = d.smax;
  v.sig_cut = d.sig_cut;
  v.grid_line = r.grid_line;
  v.grid = {d.nx, d.ny, d.nz};
  v.synth_type = d.synth_type;
}

}  // namespace

std::string Number_Text(float value, int32_t decimals) {
  for (int32_t d = decimals; d <= 9; ++d) {
    const std::string wide = orvl::Fortran_Write("(f" + std::to_string(d + 24) + "." + std::to_string(d) + ")", value);
    // Read back as this front's reader (and fourier's) reads a number.
    if (wide.find('*') != std::string::npos) continue;
    const Numbers back(wide);
    if (back.n == 1 && back.v[0] == value) return orvl::Strip_Text(wide);
  }
  return orvl::C_Real_Text(value, 'g', 9);
}

bool Uses_Mem_Map(const Input_Data& d) { return Fobs_Line(d).find("mem") != std::string::npos; }

std::string Column_Text(const Input_Data& d) {
  const std::array<int32_t, 9> columns = Columns(d);
  std::string text;
  for (int32_t position = 1; position <= Max_Form_Words; ++position) {
    std::string codes;
    for (std::size_t q = 0; q < columns.size(); ++q)
      if (columns[q] == position) codes += std::string(Column_Codes[q]) + " ";
    // A column that holds none of the quantities still takes a word, or those after it
    // would move up: the code of the next quantity to the right, which its own word then
    // sets again.
    std::size_t next = columns.size();
    for (std::size_t q = 0; q < columns.size(); ++q)
      if (columns[q] > position && (next == columns.size() || columns[q] < columns[next])) next = q;
    if (codes.empty() && next < columns.size()) codes = std::string(Column_Codes[next]) + " ";
    text += codes;
  }
  // The layout of a job without columns is written in the words that give it; read back,
  // the same columns are written in the same words.
  constexpr std::array<int32_t, 9> Default_Columns = {1, 2, 3, 4, 5, 0, 6, 0, 0};
  return text.empty() || columns == Default_Columns ? std::string("h k l fo fc phase") : text;
}

std::vector<std::string> Instruction_Lines(const Input_Data& d) {
  std::vector<std::string> lines;
  auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };
  const File_Comments_Type& notes = d.comments;
  // The lines of one instruction, with the comments the user gave it in the job's file.
  auto put = [&lines, &notes](Comment_Place place, std::vector<std::string> own, bool tail_fits = true) {
    Add_Commented(lines, notes[place], std::move(own), tail_fits);
  };
  const Values_Read_Type& read = d.values_read;
  // A job read without a title keeps none while the user leaves the one it was given:
  // fourier titles its listing and map itself then. A title line without a title stays
  // one: fourier gives it its own title, which is not in lower case.
  if (read.title_line || d.title != read.title) {
    add(Title_Heading);
    if (read.title_line && read.title_bare && d.title == read.title)
      put(Comment_Place::Title, {" Title"});
    else
      put(Comment_Place::Title, {Fitted_Line(" Title  ", "Titl ", orvl::Pad_Text(d.title, Title_Length))});
    add(" ");
  }
  add(Cell_Heading);
  std::string cell = " Cell ";
  for (float x : d.cell.Cell_Len) cell += Number_Field(x, 8, 4);
  for (float x : d.cell.Cell_Ang) cell += Number_Field(x, 8, 2);
  put(Comment_Place::Cell, {cell});
  add(" ");
  add(Group_Heading);
  // fourier reads the first 12 columns of the symbol: a comment after its 20 stays one.
  put(Comment_Place::Space_Group, {" Spgr " + orvl::Pad_Text(d.spg_symbol, Symbol_Length)});
  add(" ");
  const std::string atom_file = orvl::Trim_Text(d.atom_file);
  if (atom_file.empty() && d.atoms.Atom_Count > 0) {
    add(Atoms_Heading);
    const std::size_t n = std::min(d.atoms.Atoms.size(), static_cast<std::size_t>(d.atoms.Atom_Count));
    for (std::size_t i = 0; i < n; ++i)
      Add_Commented(lines, i < notes.atoms.size() ? notes.atoms[i] : Comment_Lines_Type{}, {Atom_Line(d.atoms.Atoms[i])});
    add(" ");
  } else if (!atom_file.empty()) {
    add(Atom_File_Heading);
    put(Comment_Place::Atom_File, {Fitted_Line(" File atom ", "File atom ", orvl::Pad_Whole(d.atom_file, Name_Length))});
    add(" ");
  }
  add(Fourier_Heading);
  const std::string fobs_words = Fobs_Line(d);
  std::vector<std::string> synthesis;
  if (!fobs_words.empty()) synthesis.push_back(Fitted_Line(" Fourier ", "Four ", fobs_words));
  const char* other = d.synth_type != Fobs_Synthesis || fobs_words.empty() ? Synthesis_Line(d.synth_type) : nullptr;
  if (other) synthesis.push_back(other);
  // fourier reads the options of a fobs synthesis anywhere on its line: a comment goes on
  // another synthesis alone.
  put(Comment_Place::Synthesis, synthesis, other != nullptr && d.synth_type != Fobs_Synthesis);
  // A grid line of the file stays while the user keeps it, also one that leaves the grid
  // to fourier (which says so in its listing).
  const std::array<int32_t, 3> grid = Job_Grid(d);
  if ((grid[0] >= 1 && grid[1] >= 1 && grid[2] >= 1) || (read.grid_line && grid == read.grid))
    put(Comment_Place::Grid, {" Grid " + Integer_Field(grid[0], 4) + Integer_Field(grid[1], 4) + Integer_Field(grid[2], 4)});
  put(Comment_Place::F000, {" F000 " + Number_Field(d.f000, 10, 4) + Number_Field(d.scale, 10, 4)});
  put(Comment_Place::Limits, Limit_Lines(d));
  put(Comment_Place::Sigma, Sigma_Lines(d));
  add(" ");
  add(Files_Heading);
  // A map from a maximum-entropy density needs no reflection file. The word after the
  // kind is the file's name: a comment goes only after a name.
  const std::string refl_file = orvl::Trim_Text(d.refl_file), bin_name = orvl::Trim_Text(d.bin_name);
  if (!refl_file.empty() || !Uses_Mem_Map(d))
    put(Comment_Place::Reflection_File, {Fitted_Line(" File fou ", "File fou ", refl_file)}, !refl_file.empty());
  // A job of the user's own always asks for the binary map that the views read; one read
  // from a file asks for it as its "Binary file" box says.
  if (d.write_bin || !read.from_file)
    put(Comment_Place::Binary_File, {Fitted_Line(" File bin ", "File bin ", bin_name)}, !bin_name.empty());
  put(Comment_Place::Columns, {" Form " + Column_Text(d)});
  add(" ");
  if (d.list_mode != 0) {
    add(List_Heading);
    if (d.list_mode == 1 || d.list_mode == 3) put(Comment_Place::List_Atoms, {" List atom"});
    if (d.list_mode == 2 || d.list_mode == 3) put(Comment_Place::List_Distances, {Distance_Line(d)});
    add(" ");
  }
  // A search for no peak still asks fourier for the search and its peaks file.
  if (d.has_scan || d.npeaks_wanted != 0) {
    add(Peaks_Heading);
    put(Comment_Place::Peaks, {" Scan " + Integer_Field(d.npeaks_wanted, 6)});
    add(" ");
  }
  if (!d.kept_lines.empty()) {
    add(Other_Heading);
    for (const std::string& line : d.kept_lines) add(line);
    add(" ");
  }
  add(End_Heading);
  put(Comment_Place::End, {" End "});
  lines.insert(lines.end(), notes.after_end.begin(), notes.after_end.end());
  return lines;
}

bool Write_Instruction_File(const Input_Data& d, const std::string& file, std::string& failure) {
  failure.clear();
  // A failed write leaves the file that was there.
  std::string error;
  if (orvl::Replace_File(file, Instruction_Lines(d), error)) return true;
  failure = "The instruction file cannot be written: " + error;
  return false;
}

std::string Instruction_File_Refusal(const std::vector<std::string>& lines, const std::string& name) {
  if (std::string refused = orvl::Nul_Byte_Refusal(lines, name); !refused.empty()) return refused;
  for (const std::string& line : lines) {
    const std::string key = First4(orvl::Lower_Case(Left_Adjusted(line)));
    if (key.empty() || key[0] == '!') continue;
    if (key == "end" || key.rfind("end ", 0) == 0 ||
        std::find(Instruction_Keywords.begin(), Instruction_Keywords.end(), key) != Instruction_Keywords.end())
      return {};
  }
  return name + " holds no instruction of the Fourier Program (Titl, Cell, Spgr, Atom, Four, File, Grid, ...)";
}

void Read_Input_Data(Mirandel_Type& m, std::istream& in) {
  Reset_For_Reading(m);
  Reading r{m, in, {}, false, {}, {}, {}, {}, false};
  std::string line, columns;
  while ((r.lines.clear(), r.Next_Line(line, columns))) {
    const std::string text = Left_Adjusted(columns);
    if (text.empty() || text[0] == '!') {
      r.gap.push_back(line);
      continue;
    }
    const bool go_on = Instruction(r, text);
    if (go_on || r.ended) r.Settle();
    if (!go_on) break;
  }
  // The comments after the last instruction stand before the end of the file that the
  // writer writes; the lines after an "end" are kept as they are: nothing reads them.
  if (r.ended) {
    while ((r.lines.clear(), r.Next_Line(line, columns))) m.input.comments.after_end.push_back(line);
  } else if (!m.front.error_flag && !r.read_error) {
    r.At(Comment_Place::End, std::nullopt);
    r.Settle();
  }
  Note_Values_Read(m.input, r);
  if (r.read_error) {
    m.front.error_flag = true;
    m.front.failure = "Reading instructions on Input File";
  }
  if (!r.atoms.empty()) {
    orvl::Allocate_Atom_List(static_cast<int32_t>(r.atoms.size()), m.input.atoms);
    m.input.atoms.Atoms = std::move(r.atoms);
    m.input.atoms.Atom_Count = static_cast<int32_t>(m.input.atoms.Atoms.size());
  }
}

}  // namespace mv
