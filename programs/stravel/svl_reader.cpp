// svl_reader.cpp
// The .svl input file as a whole: loading, the section headers, the line grammar, the
// reader driver, fractions, and the numbering of the refinement codes.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/stravel/stacking_model.hpp"
#include "programs/stravel/svl_grammar.hpp"

namespace stravel {

namespace svl {

// Line numbers count from 1. A number outside the file gives an empty line, which Is_Comment
// accepts as a comment, so callers need no range check of their own. The result refers into
// svl_lines and must not be held across a change of that vector.
const std::string& Line(const Stacking_Model_Type& m, int32_t n) {
  static const std::string blank;
  if (n < 1 || n > static_cast<int32_t>(m.svl_lines.size())) return blank;
  return m.svl_lines[static_cast<size_t>(n - 1)];
}

// Blanks go at both ends, but a carriage return goes at the end alone; tabs stay where they are.
std::string Left_Adjusted(std::string_view raw) {
  size_t k = 0;
  while (k < raw.size() && raw[k] == ' ') ++k;
  std::string s(raw.substr(k));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// Keywords compare without regard to case because of this. Text whose case matters, such as the
// title, has to go through Left_Adjusted instead.
std::string Prepared(std::string_view raw) { return orvl::Upper_Case(Left_Adjusted(raw)); }

// Expects left-adjusted text: a '!' behind leading blanks would not be seen. An empty line counts
// as a comment too.
bool Is_Comment(std::string_view p) { return p.empty() || p[0] == '!' || p[0] == '{'; }

// The prepared text must not start with a blank, or the keyword comes out empty. "NLAYERS 3" gives
// "NLAYERS" and "3". The rest starts at the first blank even when the keyword is cut at 25
// characters, so the cut letters of a longer word appear in neither part.
void Split_Keyword(const std::string& prepared, std::string& keyword, std::string& rest) {
  const size_t b = prepared.find(' ');
  keyword = prepared.substr(0, std::min<size_t>(b == std::string::npos ? prepared.size() : b, 25));
  rest = b == std::string::npos ? std::string() : Left_Adjusted(std::string_view(prepared).substr(b));
}

bool Next_Keyword(Stacking_Model_Type& m, int32_t& n, int32_t last, std::string& prepared, std::string& keyword,
                  std::string& rest) {
  while (++n <= last) {
    m.svl_line_read = n;
    prepared = Prepared(Line(m, n));
    if (Is_Comment(prepared)) continue;
    Split_Keyword(prepared, keyword, rest);
    return true;
  }
  return false;
}

// The result is false in all cases, so a caller can record the message and hand on the failure in
// one statement.
bool Fail(Stacking_Model_Type& m, const std::string& message) {
  m.Err_Svl = true;
  m.Err_Svl_Mess = orvl::Message_Within(message, Err_Svl_Mess_Length);
  return false;
}

void Console(const std::string& line) { std::cout << line << '\n'; }

// Reads count numbers from line n as it stands, without skipping comments. They go through a local
// vector first, so codes keeps its old values when the read fails or a number is NaN or infinite.
// The caller must provide room for count floats.
bool Read_Codes(Stacking_Model_Type& m, int32_t n, float* codes, int32_t count) {
  if (n < 1 || n > m.svl_nlines) return false;
  // A codes line that cannot be read is named by its own number, not by its instruction's.
  m.svl_line_read = n;
  std::vector<float> v(static_cast<size_t>(count), 0.0f);
  if (orvl::List_Read(Line(m, n), v) != orvl::Iostat_OK) return false;
  for (int32_t k = 0; k < count; ++k)
    if (!std::isfinite(v[static_cast<size_t>(k)])) return false;
  std::copy(v.begin(), v.end(), codes);
  return true;
}

// Gives the lines strictly between two headings: headings at 10 and 25 give 11 to 24. CALCULATION
// runs to the end of the file when EXPERIMENTAL is absent. For an absent section first is 1 and
// last is 0, so a loop over the range does nothing.
void Section_Range(const Stacking_Model_Type& m, Section s, int32_t& first, int32_t& last) {
  first = m.section_line[static_cast<size_t>(s)] + 1;
  // The last section has no following entry in section_line, so it must not reach the branch that
  // looks up s + 1.
  if (s == EXPERIMENTAL) {
    last = m.svl_nlines;
  } else if (s == CALCULATION && m.section_line[EXPERIMENTAL] == 0) {
    last = m.svl_nlines;
  } else {
    last = m.section_line[static_cast<size_t>(s) + 1] - 1;
  }
  if (m.section_line[static_cast<size_t>(s)] == 0) last = 0;  // the section itself is missing
}

}  // namespace svl

namespace {

using namespace svl;

// The position of a word here is its index in section_line and must agree with the Section values.
// It is also the order in which the headings must stand in the file.
constexpr std::array<const char*, 8> Section_Words = {"TITLE",       "INSTRUMENTAL", "STRUCTURAL",  "LAYER",
                                                      "STACKING",    "TRANSITIONS",  "CALCULATION", "EXPERIMENTAL"};

// Each line that is not a comment replaces the one before, so the last one becomes the title. If
// INSTRUMENTAL was not found its line is 0, the loop does not run and the title is left alone.
void Read_Title(Stacking_Model_Type& m) {
  for (int32_t n = m.section_line[TITLE] + 1; n < m.section_line[INSTRUMENTAL]; ++n) {
    const std::string s = Left_Adjusted(Line(m, n));
    if (Is_Comment(s)) continue;
    m.svl_title = s.substr(0, Max_Svl_Line);
  }
}

/// One refinable entry of the three tables, in numbering order.
struct Code_Ref {
  float* code;
  int16_t* num;
};

// The order here decides which unnumbered parameters get the lower numbers: globals, then atoms
// layer by layer, then transitions. The pointers lead into the model's own arrays, so these must
// not be re-created while the list is in use.
std::vector<Code_Ref> All_Codes(Stacking_Model_Type& m) {
  std::vector<Code_Ref> refs;
  for (int32_t e = 1; e <= m.n_global; ++e) refs.push_back({&m.glb_code(e), &m.glb_num(e)});
  for (int32_t d = 1; d <= m.n_distinct_layers; ++d)
    for (int32_t a = 1; a <= m.atoms_in_layer(d); ++a)
      for (int32_t q = 0; q < Atom_Quantities; ++q)
        refs.push_back({&m.atom_code(a, d)[static_cast<size_t>(q)], &m.atom_num(a, d)[static_cast<size_t>(q)]});
  for (int32_t i = 1; i <= m.n_layers; ++i)
    for (int32_t j = 1; j <= m.n_layers; ++j)
      for (int32_t q = 0; q < Trans_Quantities; ++q)
        refs.push_back({&m.trans_code(j, i)[static_cast<size_t>(q)], &m.trans_num(j, i)[static_cast<size_t>(q)]});
  return refs;
}

}  // namespace

// Accepts "0.25" as well as "1/3", looking at the first 20 characters. The caller has to check the
// text error state, which is cleared on entry; on failure value is unchanged.
void READ_REAL_OR_FRACTION(const std::string& text, float& value) {
  orvl::Clear_Text_Error();
  const std::string t = text.substr(0, std::min<size_t>(text.size(), 20));
  const size_t p = t.find('/');
  if (p == std::string::npos) {
    float v = 0.0f;
    // NaN and values beyond single precision are not numbers of a model either.
    if (orvl::List_Read(t, v) != orvl::Iostat_OK || orvl::Trim_Text(t).empty() || !std::isfinite(v)) {
      orvl::Set_Text_Error(" Error reading a real number! ");
      return;
    }
    value = v;
    return;
  }
  const std::string num_text = t.substr(0, p), den_text = t.substr(p + 1);
  float num = 0.0f, den = 0.0f;
  if (orvl::Trim_Text(num_text).empty() || orvl::List_Read(num_text, num) != orvl::Iostat_OK) {
    orvl::Set_Text_Error(" Error reading the numerator of a fraction! -> " + num_text);
    return;
  }
  if (orvl::Trim_Text(den_text).empty() || orvl::List_Read(den_text, den) != orvl::Iostat_OK) {
    orvl::Set_Text_Error(" Error reading the denominator of a fraction! -> " + orvl::Trim_Text(den_text));
    return;
  }
  if (den == 0.0f) {
    // A zero denominator would store an infinity in the model: refuse it like a bad number.
    orvl::Set_Text_Error(" Zero denominator in a fraction! -> " + orvl::Trim_Text(t));
    return;
  }
  // Two readable numbers can still overflow: 1e30/1e-30 would be 1e60, beyond single precision.
  // The test also catches a quotient that is NaN.
  if (!std::isfinite(num / den)) {
    orvl::Set_Text_Error(" A fraction that is not a finite number! -> " + orvl::Trim_Text(t));
    return;
  }
  value = num / den;
}

// Returns the line of EXPERIMENTAL, or 0 as soon as one heading is missing. The headings found
// before that keep their lines, and the missing one and all after it stay 0.
int32_t FIND_SVL_SECTIONS(Stacking_Model_Type& m) {
  m.section_line.fill(0);
  int32_t from = 1;
  for (size_t s = 0; s < Section_Words.size(); ++s) {
    const std::string word = Section_Words[s];
    int32_t found = 0;
    for (int32_t n = from; n <= m.svl_nlines; ++n) {
      const std::string p = Prepared(Line(m, n));
      // A heading matches by its first letters, so "LAYER 1" serves as the LAYER heading, while
      // "NLAYERS 2" in the section before does not match.
      if (p.compare(0, word.size(), word) == 0) {
        found = n;
        break;
      }
    }
    if (found == 0) return 0;
    m.section_line[s] = found;
    // Searching on from here enforces the order of the sections and keeps later "LAYER" lines from
    // being taken again.
    from = found + 1;
  }
  return m.section_line[EXPERIMENTAL];
}

// Turns codes as read into parameter numbers 1 to n without holes, and returns n. Given numbers 1
// and 4 plus one unnumbered entry, the gaps are 2 and 3: the unnumbered entry takes 2, then 4
// moves down to 3, and the result is 3. The tables must hold undecomposed codes on entry, since
// the first pass overwrites each with its multiplier.
int32_t NUMBER_REFINEMENT_CODES(Stacking_Model_Type& m) {
  std::vector<Code_Ref> refs = All_Codes(m);
  int32_t N0 = 0;
  for (Code_Ref& r : refs) {
    const Refinement_Code_Type c = Decompose_Code(*r.code);
    *r.num = c.number;
    *r.code = c.multiplier;
    N0 = std::max<int32_t>(N0, c.number);
  }
  std::set<int32_t> used;
  for (Code_Ref& r : refs)
    if (*r.num > 0) used.insert(*r.num);
  std::vector<int32_t> gaps;
  for (int32_t n = 1; n <= N0; ++n)
    if (!used.count(n)) gaps.push_back(n);
  size_t next_gap = 0;
  int32_t running_max = N0;
  for (Code_Ref& r : refs) {
    float& mult = *r.code;
    // Skips fixed entries, whose multiplier is practically zero, and those that already have a
    // number.
    if (!(std::fabs(mult) > 0.001f) || *r.num != 0) continue;
    // For an unnumbered entry, a size above 1 is reduced by 1 with its sign kept: 1.5 becomes 0.5
    // and -1.5 becomes -0.5, while 1.0 stays.
    if (std::fabs(mult) > 1.001f) mult = mult < 0.0f ? -(std::fabs(mult) - 1.0f) : std::fabs(mult) - 1.0f;
    const int32_t n = next_gap < gaps.size() ? gaps[next_gap++] : ++running_max;
    *r.num = static_cast<int16_t>(n);
    used.insert(n);
  }
  if (next_gap < gaps.size()) {
    const auto U = static_cast<int32_t>(used.size());
    // Moves the highest numbers into the lowest gaps until none is above U. Entries that share a
    // number move together, so they remain one parameter.
    for (int32_t q = N0; q > U && next_gap < gaps.size(); --q) {
      bool carried = false;
      for (Code_Ref& r : refs) carried = carried || *r.num == q;
      if (!carried) continue;
      const int32_t to = gaps[next_gap++];
      for (Code_Ref& r : refs)
        if (*r.num == q) *r.num = static_cast<int16_t>(to);
    }
    return U;
  }
  return std::max(N0, running_max);
}

/// The model's arrays re-created and the numbers and codes of the three tables cleared
/// (their values stay).
static void Reset_For_Read(Stacking_Model_Type& m) {
  RESET_STACKING_MODEL(m);
  m.glb_num.Fill(0);
  m.glb_code.Fill(0.0f);
  m.atom_num.Fill(Atom_Number_Array{});
  m.atom_code.Fill(Atom_Quantity_Array{});
  m.trans_num.Fill(Trans_Number_Array{});
  m.trans_code.Fill(Trans_Quantity_Array{});
}

// A failure leaves ok false, with the message in Err_Svl_Mess and the line last looked at in
// svl_line_read.
void READ_SVL_LINES(Stacking_Model_Type& m, const std::string& filename, const std::vector<std::string>& lines,
                    bool& ok) {
  ok = true;
  Reset_For_Read(m);
  m.svl_file = filename;
  m.Err_Svl = false;
  m.Err_Svl_Mess.clear();
  m.svl_line_read = 0;
  if (lines.empty()) {
    ok = Fail(m, "ERROR :  The file " + orvl::Trim_Text(filename) + " contains nothing");
    return;
  }
  m.svl_lines.clear();
  // The lines from TITLE to INSTRUMENTAL hold the title, the user's own words.
  bool title = false;
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string s = lines[k];
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    // Twelve characters are enough to recognise "INSTRUMENTAL", the longer of the two words.
    const std::string head = orvl::Upper_Case(Left_Adjusted(s).substr(0, 12));
    if (head.starts_with("TITLE")) title = true;
    if (head.starts_with("INSTRUMENTAL")) title = false;
    if (s.size() > static_cast<size_t>(Max_Svl_Line)) {
      // A cut line would lose values silently: refuse it.
      m.svl_line_read = static_cast<int32_t>(k + 1);
      ok = Fail(m, "ERROR :  Line " + std::to_string(k + 1) + " of " + orvl::Trim_Text(filename) +
                       " is longer than 132 characters");
      return;
    }
    // A NUL byte or a decimal comma would split or cut a value: the line is refused too.
    if (const std::string problem = orvl::Text_Line_Problem(s, 0, !title); !problem.empty()) {
      m.svl_line_read = static_cast<int32_t>(k + 1);
      ok = Fail(m, "ERROR :  Line " + std::to_string(k + 1) + " of " + orvl::Trim_Text(filename) + " cannot be read: " +
                       problem);
      return;
    }
    // Comment and blank lines are stored as well, so that line n of the model remains line n of
    // the file in messages.
    m.svl_lines.push_back(s);
  }
  m.svl_nlines = static_cast<int32_t>(m.svl_lines.size());
  FIND_SVL_SECTIONS(m);
  Read_Title(m);
  // The first section that fails stops the chain, which keeps its message from being overwritten
  // by a later section.
  bool read = Read_Instrumental_Section(m) && Read_Structural_Section(m) && Read_Layer_Section(m) &&
              Read_Stacking_Section(m) && Read_Transitions_Section(m);
  if (read) Read_Calculation_Section(m, read);
  if (read && m.run_mode != SIMULATION_RUN) Read_Experimental_Section(m, read);
  if (!read) {
    Console(" => " + m.Err_Svl_Mess);
    ok = false;
    return;
  }
  // Has to wait until the sections are read, because the counts they set bound the tables being
  // numbered.
  m.n_refined = NUMBER_REFINEMENT_CODES(m);
  NAME_REFINED_PARAMETERS(m, m.n_refined);
  if (m.run_mode == LMA_RUN) {
    if (m.n_named == 0) Console(" => WARNING: No parameters are being refined!");
    orvl::LSQ_Parameter_Vector_Type& v = m.lsq_vector;
    v = orvl::LSQ_Parameter_Vector_Type();
    v.count = m.n_refined;
    for (int32_t p = 1; p <= m.n_refined && p <= orvl::LSQ_Capacity; ++p) {
      v.value[static_cast<size_t>(p - 1)] = m.par_value[static_cast<size_t>(p - 1)];
      v.code[static_cast<size_t>(p - 1)] = 1;
      v.multiplier[static_cast<size_t>(p - 1)] = 1.0f;
      // The name of the last quantity that carries p, whose value par_value holds.
      for (int32_t j = 1; j <= m.n_named; ++j)
        if (m.refined_code[static_cast<size_t>(j - 1)] == p)
          v.name[static_cast<size_t>(p - 1)] = m.refined_name[static_cast<size_t>(j - 1)];
    }
  }
}

// Checks and loads the file, then leaves the parsing to READ_SVL_LINES. A missing file gets its
// own wording; other problems are quoted in the message.
void READ_SVL_FILE(Stacking_Model_Type& m, const std::string& filename, bool& ok) {
  ok = true;
  Reset_For_Read(m);
  const std::string name = orvl::Trim_Text(filename);
  if (const std::string problem = orvl::Input_File_Problem(name); !problem.empty()) {
    ok = Fail(m, problem == orvl::Missing_Input_Text ? "ERROR :  The file " + name + " doesn't exist"
                                                     : "ERROR :  The file " + name + " cannot be read: " + problem);
    return;
  }
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(name, lines)) {
    ok = Fail(m, "ERROR :  " + orvl::Fortran_Io_Message());
    return;
  }
  READ_SVL_LINES(m, name, lines, ok);
}

}  // namespace stravel
