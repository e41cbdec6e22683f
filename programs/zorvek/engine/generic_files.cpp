// generic_files.cpp
// Readers of the generic data file and of the sequential-refinement summary file.
#include "programs/zorvek/engine/generic_files.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/text_lines.hpp"

namespace zv {

namespace {

// Turns the lines of two text formats into the columns a chart is drawn from. Read_Generic_Lines
// supplies the cleaned lines; Parse_Generic_Data fills the columns at once, while
// Parse_Sequential_Summary checks the layout and records names and block limits, and
// Build_Sequential_Curves later takes the numbers from the stored lines through Seq_Value. A
// summary must therefore be parsed before its curves are built. Lines, curves, points, blocks and
// quantities are counted from 1, so vector indices are one less. Each parser fills a work object
// that is moved to the caller's after the last check.
constexpr std::size_t Line_Width = 132;

std::string Lower(std::string t) {
  for (char& c : t) c = orvl::Lower_Char(c);
  return t;
}

// Skips blanks alone, which is enough because Read_Generic_Lines has already turned tabs into
// blanks. A line of nothing but blanks gives an empty string.
std::string Left(const std::string& t) {
  const std::size_t at = t.find_first_not_of(' ');
  return at == std::string::npos ? std::string() : t.substr(at);
}

/// The message of a refused file: its text, then where.
std::string Where(const std::string& text, const std::string& file, int32_t line) {
  std::string m = text;
  if (!file.empty() || line > 0) m += "\r";
  if (!file.empty()) m += "File: " + file;
  if (line > 0) m += (file.empty() ? "Line " : ", line ") + std::to_string(line);
  return m;
}

/// The numbers after `keyword` in lines first..last; the count, or -1 when not found.
int32_t Keyword_Numbers(const std::vector<std::string>& lines, int32_t& first, int32_t last, const char* keyword,
                        std::vector<float>& vet, std::vector<int32_t>& ivet) {
  int32_t iv = 0;
  // The search moves `first` to the line of the keyword. If it did not move, the keyword is either
  // missing or on the starting line itself, so that line is searched once more to tell the two
  // apart.
  const int32_t from = first;
  std::string rest;
  orvl::Read_Keyword_Text(lines, first, last, keyword, rest);
  if (first == from && !(from >= 1 && from <= static_cast<int32_t>(lines.size()) &&
                         Lower(lines[static_cast<std::size_t>(from - 1)]).find(Lower(keyword)) != std::string::npos))
    return -1;
  orvl::GETNUM(rest, vet, ivet, iv);
  // A number that cannot be read gives 0, not -1, so callers can point at the keyword's line.
  // After -1 the two vectors still hold the numbers of an earlier call, hence the count must be
  // tested before ivet[0] is used.
  if (orvl::Text_Error()) return 0;
  return iv;
}

/// The text after `keyword` anywhere in lines first..last; blank when missing.
std::string Keyword_Text(const std::vector<std::string>& lines, int32_t first, int32_t last, const char* keyword) {
  std::string text;
  // `first` is a copy here, so the search does not move the caller's position as Keyword_Numbers
  // does.
  orvl::Read_Keyword_Text(lines, first, last, keyword, text);
  return orvl::Trim_Text(text);
}

// Infinities and NaN are refused like text that is no number. `v` is written only on success,
// which lets Seq_Value set a zero beforehand and keep it when a word does not read.
bool Real_Word(const std::string& word, float& v) {
  if (word.empty()) return false;
  float x = 0.0f;
  if (orvl::List_Read(word, x) != orvl::Iostat_OK || !std::isfinite(x)) return false;
  v = x;
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w(64);
  int32_t n = 0;
  orvl::Split_Words(line, w, n);
  // After an error the count may not fit the 64 slots, so it is limited to them before the resize;
  // a negative count becomes an empty list.
  if (orvl::Text_Error()) n = std::min<int32_t>(n, static_cast<int32_t>(w.size()));
  w.resize(static_cast<std::size_t>(std::max(n, 0)));
  for (std::string& s : w) s = orvl::Trim_Text(s);
  return w;
}

/// The words of a numbered line of a summary block: number, name, value, deviation. The
/// refinement program writes the number in six columns straight before the name, so that a
/// name without a leading blank touches it ("    12Cell_A_ph1"): such a first word is
/// split after its digits.
std::vector<std::string> Numbered_Words(const std::string& line) {
  std::vector<std::string> w = Words(line);
  // Three words mean that number and name may have run together: "12Cell_A_ph1 0.5 0.01" becomes
  // "12", "Cell_A_ph1", "0.5", "0.01". The name is inserted before the first word is shortened,
  // since it is copied from that word. A first word of digits only, or one without leading digits,
  // is left alone.
  if (w.size() == 3 && !w[0].empty()) {
    const std::size_t digits = w[0].find_first_not_of("0123456789");
    if (digits != std::string::npos && digits > 0) {
      w.insert(w.begin() + 1, w[0].substr(digits));
      w[0].resize(digits);
    }
  }
  return w;
}

/// Option word of a curve-block line: its first seven characters after leading blanks.
std::string Option_Word(const std::string& line) { return orvl::Trim_Text(Lower(Left(line).substr(0, 7))); }

// Works in passes: header keywords, block limits, the largest point count, then the points and
// options of each block. It writes into `g` as it goes, so Parse_Generic_Data hands it a copy.
bool Parse_Gdf(Generic_Data_Type& g, const std::vector<std::string>& lines, const std::string& file,
               std::string& message) {
  const int32_t nl = static_cast<int32_t>(lines.size());
  auto fail = [&](const char* text, int32_t line) {
    message = Where(text, file, line);
    return false;
  };
  g.Gen_Title = Keyword_Text(lines, 1, nl, "TITLE").substr(0, Line_Width);
  std::vector<float> vet;
  std::vector<int32_t> ivet;
  int32_t at = 1;
  const int32_t np = Keyword_Numbers(lines, at, nl, "N_PLOTS", vet, ivet);
  if (np != 1) return fail("Error reading the number of Plots!", np < 0 ? 0 : at);
  g.N_Plots = ivet[0];
  // The range 1 to 40 must hold before anything is indexed by curve, as the option, legend and
  // count arrays have exactly Max_Generic_Curves entries.
  if (g.N_Plots < 1) return fail("Number of plots to draw is zero!", at);
  if (g.N_Plots > Max_Generic_Curves) return fail("More than 40 curves are not possible!", at);
  const int32_t n_plots_line = at;
  g.Legend_X = Keyword_Text(lines, 1, nl, "LEGEND_X").substr(0, Line_Width);
  g.Legend_Y = Keyword_Text(lines, 1, nl, "LEGEND_Y").substr(0, Line_Width);
  const std::string type = Keyword_Text(lines, 1, nl, "PLOT_TYPE");
  // Kinds are compared by five lower-case letters: "Histogram" becomes "histo" and "PieChart"
  // becomes "piech". Without the keyword the kind already in `g` stays.
  if (!type.empty()) g.Plot_Type = Lower(Left(type).substr(0, 7)).substr(0, 5);
  // The option scan below only switches flags on, so those of an earlier file have to be cleared
  // here.
  g.Show_Marker.fill(false);
  g.Scatter_Only.fill(false);
  g.Show_ErrBar.fill(false);
  g.Show_Legend.fill(false);
  // Blocks: an opening "{/" line and a closing "/}" line each.
  std::vector<std::pair<int32_t, int32_t>> blocks;
  for (int32_t i = 1; i <= nl; ++i) {
    const std::string l = Left(lines[static_cast<std::size_t>(i - 1)]);
    if (l.compare(0, 2, "{/") == 0) {
      if (static_cast<int32_t>(blocks.size()) == Max_Generic_Curves)
        return fail("More than 40 curve blocks in the file!", i);
      // The 0 marks a block not yet closed. If no closing line follows before the next opening
      // one, it stays 0 and the block is not counted, because its end lies before its start.
      blocks.push_back({i, 0});
    } else if (l.compare(0, 2, "/}") == 0 && !blocks.empty()) {
      blocks.back().second = i;
    }
  }
  int32_t valid = 0;
  for (const auto& [s, e] : blocks) {
    if (s == 0 && e == 0) break;
    if (s < e) ++valid;
  }
  if (valid != g.N_Plots) return fail("Plot information incompatible with the number of curves!", n_plots_line);
  // The blocks counted are the first N_Plots whose closing line follows their opening one.
  std::vector<std::pair<int32_t, int32_t>> used;
  // After the test above this list has exactly N_Plots entries, at least one, which is why
  // used.front() and used[i - 1] below need no check.
  for (const auto& b : blocks)
    if (b.first < b.second) used.push_back(b);
  // The largest count has to be known before the columns are allocated, so the blocks are walked
  // twice. A block without N_POINTS is passed over here and refused in the second walk.
  int32_t rows = 0;
  for (const auto& [s, e] : used) {
    int32_t l = s;
    const int32_t counts = Keyword_Numbers(lines, l, e, "N_POINTS", vet, ivet);
    if (counts < 0) continue;
    if (counts != 1) return fail("Error in the number of points for this data set", l);
    // The points are lines of the block: a count beyond them is no size for the arrays.
    if (ivet[0] > e - 1 - l) return fail("Error in the number of points for this data set", l);
    rows = std::max(rows, ivet[0]);
  }
  if (rows <= 0) return fail("Error reading the maximum points for curves!", used.front().first);
  const bool pie = g.Plot_Type == "piech";
  // Slice names are stored in Curve_Legend by point number, so the rows of a pie may not outnumber
  // its 40 entries.
  if (pie && rows > Max_Generic_Curves) return fail("A pie chart holds at most 40 slices!", used.front().first);
  g.Rows = rows;
  // Each curve gets a full column of `rows` entries, however few points it has. The zeros remain
  // for unused rows and for values a line does not give.
  const std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(g.N_Plots);
  g.XData.assign(size, 0.0f);
  g.YData.assign(size, 0.0f);
  g.SData.assign(size, 0.0f);
  g.N_Points.fill(0);
  for (int32_t i = 1; i <= g.N_Plots; ++i) {
    const auto [s, e] = used[static_cast<std::size_t>(i - 1)];
    // The legend is what follows the first blank of the opening line: "{/ Run A" gives "Run A",
    // while a line without a blank gives an empty legend.
    std::string legend = Left(lines[static_cast<std::size_t>(s - 1)]);
    const std::size_t blank = legend.find(' ');
    g.Curve_Legend[static_cast<std::size_t>(i - 1)] =
        blank == std::string::npos ? std::string() : orvl::Trim_Text(Left(legend.substr(blank))).substr(0, 40);
    int32_t l = s + 1;
    // A count that is no number is refused at its line, a missing one at the block's.
    const int32_t counts = Keyword_Numbers(lines, l, e - 1, "N_POINTS", vet, ivet);
    if (counts != 1 || l >= e) return fail("Error in the number of points for this data set", counts < 0 ? s : l);
    // Checked before any line is read: a negative count is caught here, and the last point, line l
    // + n, must come before the closing line. The limit by `rows` keeps Data_At inside the curve's
    // own column.
    const int32_t n = ivet[0];
    // The points must be lines of the block and fit the rows of the arrays.
    if (n < 0 || n > rows || l + n > std::min(e - 1, nl)) return fail("Error in the number of points for this data set", l);
    g.N_Points[static_cast<std::size_t>(i - 1)] = n;
    for (int32_t k = 1; k <= n; ++k) {
      const std::string& line = lines[static_cast<std::size_t>(l + k - 1)];
      if (pie) {
        const std::vector<std::string> w = Words(line);
        float a = 0.0f, b = 0.0f;
        // A slice needs two numbers; a third word is its name. The name goes to entry k, the
        // slice, and not to entry i, the curve, replacing a block legend stored there.
        if (w.size() < 2 || !Real_Word(w[0], a) || !Real_Word(w[1], b)) return fail("Error reading data!", l + k);
        Data_At(g.XData, g, k, i) = a;
        Data_At(g.YData, g, k, i) = b;
        g.Curve_Legend[static_cast<std::size_t>(k - 1)] = w.size() > 2 ? w[2].substr(0, 40) : std::string();
      } else {
        int32_t iv = 0;
        orvl::GETNUM(line, vet, ivet, iv);
        // One number is enough for a point. A line "5.0" gives x = 5 and leaves y and the
        // deviation at the zeros assigned above.
        if (orvl::Text_Error() || iv < 1) return fail("Error reading data!", l + k);
        Data_At(g.XData, g, k, i) = vet[0];
        if (iv > 1) Data_At(g.YData, g, k, i) = vet[1];
        if (iv > 2) Data_At(g.SData, g, k, i) = vet[2];
      }
    }
    // Options may stand anywhere in the block, so its lines are all scanned, points included.
    // Seven characters are compared: "marker 1" is cut and trimmed to "marker" and matches, but
    // "markers" does not. A "scatter" line also switches the markers on.
    for (int32_t j = s + 1; j <= e - 1; ++j) {
      const std::string w = Option_Word(lines[static_cast<std::size_t>(j - 1)]);
      const auto c = static_cast<std::size_t>(i - 1);
      if (w == "marker") g.Show_Marker[c] = true;
      if (w == "scatter") g.Show_Marker[c] = g.Scatter_Only[c] = true;
      if (w == "errbar") g.Show_ErrBar[c] = true;
      if (w == "legend") g.Show_Legend[c] = true;
    }
  }
  return true;
}

/// Line n (from 1) of the summary, or blank past its end.
const std::string& Seq_Line(const Seq_Summary_Type& q, int32_t n) {
  static const std::string blank;
  return n >= 1 && n <= static_cast<int32_t>(q.Lines.size()) ? q.Lines[static_cast<std::size_t>(n - 1)] : blank;
}

/// Line of the block layout that holds quantity j of a block beginning at line s.
int32_t Quantity_Line(const Seq_Summary_Type& q, int32_t s, int32_t j) {
  if (j == 1) return s + 4;
  if (j == 2) return s + 5;
  if (j <= 5) return s + 3 + j;
  return s + 5 + 3 * q.NPhase + (j - 5);
}

}  // namespace

// The columns lie one after another: with Rows = 10, point 3 of curve 2 is element 12. The range
// test covers the whole vector only, so callers must keep k within 1 to Rows, or they reach a
// neighbouring column.
float& Data_At(std::vector<float>& data, const Generic_Data_Type& g, int32_t k, int32_t i) {
  return data.at(static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(g.Rows) + static_cast<std::size_t>(k - 1));
}
float Data_At(const std::vector<float>& data, const Generic_Data_Type& g, int32_t k, int32_t i) {
  return data.at(static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(g.Rows) + static_cast<std::size_t>(k - 1));
}

// N_Plots = 0 is what marks the data as empty; Rows, the three columns and Gen_Lines are left as
// they are.
void Reset_Generic_Data(Generic_Data_Type& g) {
  g.Plot_Type = "polyl";
  g.Show_Legend.fill(false);
  g.Show_ErrBar.fill(false);
  g.Show_Marker.fill(false);
  g.Scatter_Only.fill(false);
  for (std::string& l : g.Curve_Legend) l.clear();
  g.N_Plots = 0;
  g.N_Points.fill(0);
  g.Gen_Title.clear();
  g.Legend_X.clear();
  g.Legend_Y.clear();
  g.Gen_File_Name.clear();
}

bool Read_Generic_Lines(const std::string& path, std::vector<std::string>& lines, std::string& message) {
  lines.clear();
  orvl::Input_File_Stream in(path);
  // Only when the stream failed and Input_File_Problem has nothing to say is the stream's own
  // fault reported. Otherwise a stream that did not open yields no lines and ends in the message
  // below.
  if (!in && orvl::Input_File_Problem(path).empty()) {
    message = in.Fault();
    return false;
  }
  for (std::string l; in && orvl::Get_Text_Line(in, l);) {
    // The carriage return goes first, since the loop below would turn it into a trailing blank.
    // The unsigned cast there keeps bytes above 127 from counting as negative and being blanked.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // Tabs and other control bytes read as blanks.
    for (char& c : l)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    lines.push_back(l.substr(0, Line_Width));
  }
  if (lines.empty()) {
    message = Where("No lines could be read", path, 0);
    return false;
  }
  return true;
}

bool Parse_Generic_Data(Generic_Data_Type& g, const std::vector<std::string>& lines, const std::string& file,
                        std::string& message) {
  // The copy starts from `g`, so what the parser does not set, such as the file name or an
  // unstated chart kind, carries over.
  Generic_Data_Type work = g;
  work.Gen_Lines = lines;
  if (!Parse_Gdf(work, lines, file, message)) return false;
  g = std::move(work);
  return true;
}

void Seq_Value(const Seq_Summary_Type& q, int32_t b, int32_t j, float& value, float& sigma) {
  const int32_t s = q.Blocks.at(static_cast<std::size_t>(b - 1)).first;
  const std::string& line = Seq_Line(q, Quantity_Line(q, s, j));
  const std::vector<std::string> w = j >= 3 ? Numbered_Words(line) : Words(line);
  value = sigma = 0.0f;
  if (j == 1) {
    // A third word of exactly "0.0000" means that no temperature was given, and the second word,
    // the file order, is used instead. The text is compared, not the number, so "0.000" is taken
    // as a temperature.
    const std::size_t word = w.size() > 2 && w[2] == "0.0000" ? 1 : 2;
    if (w.size() > word) Real_Word(w[word], value);
  } else if (j == 2) {
    if (w.size() > 1) Real_Word(w[1], value);
  } else {
    if (w.size() > 2) Real_Word(w[2], value);
    if (w.size() > 3) Real_Word(w[3], sigma);
  }
}

bool Parse_Sequential_Summary(Generic_Data_Type& g, Seq_Summary_Type& q, const std::vector<std::string>& lines,
                              const std::string& file, std::string& message) {
  Seq_Summary_Type work;
  work.Lines = lines;
  const int32_t nl = static_cast<int32_t>(lines.size());
  auto fail = [&](const std::string& text, int32_t line) {
    message = Where(text, file, line);
    q = Seq_Summary_Type{};
    return false;
  };
  for (int32_t i = 1; i <= nl; ++i)
    if (Lower(Left(lines[static_cast<std::size_t>(i - 1)]).substr(0, 7)) == "new_ref") {
      if (!work.Blocks.empty()) work.Blocks.back().second = i - 1;
      work.Blocks.push_back({i, nl});
    }
  if (work.Blocks.empty()) return fail("No Sequential Blocks were found!", 0);
  const auto [s1, e1] = work.Blocks.front();
  if (orvl::Trim_Text(g.Gen_Title).empty())
    g.Gen_Title = Keyword_Text(lines, s1, e1, "NEW_REFINEMENT").substr(0, Line_Width);
  std::vector<float> vet;
  std::vector<int32_t> ivet;
  // Each search moves `at`, so it is set back to the block's start before the next one; the three
  // counts may then stand in any order.
  int32_t at = s1;
  if (Keyword_Numbers(lines, at, e1, "NUMPAR", vet, ivet) != 1 || ivet[0] < 0)
    return fail("Error reading the number of Parameters!", at);
  work.NumPar = ivet[0];
  at = s1;
  if (Keyword_Numbers(lines, at, e1, "N_PATT", vet, ivet) != 1) return fail("Error reading the number of Patterns!", at);
  at = s1;
  if (Keyword_Numbers(lines, at, e1, "NPHASE", vet, ivet) != 1 || ivet[0] < 0)
    return fail("Error reading the number of Phases!", at);
  work.NPhase = ivet[0];
  // Counts no block could hold are refused before the layout is walked.
  if (work.NumPar > nl || work.NPhase > nl) return fail("Error reading the Plot Parameters!", s1);
  int32_t m = s1;
  std::string rest;
  orvl::Read_Keyword_Text(lines, m, e1, "GLOBAL_CHI_2", rest);
  work.Names = {"Temperature/File Order", "Global Chi**2"};
  for (int32_t k = 1; k <= 3; ++k) {
    const std::vector<std::string> w = Numbered_Words(Seq_Line(work, m + k));
    if (w.size() != 4 || m + k > e1) return fail("Error reading the Phase Parameters!", m + k);
    // The name ends before a colon: "Scale:1" gives "Scale". Without a colon the whole word is
    // kept, up to 50 characters.
    work.Names.push_back(w[1].substr(0, w[1].find(':')).substr(0, 50));
  }
  for (int32_t k = 1; k <= work.NumPar; ++k) {
    const int32_t line = m + 3 * work.NPhase + k;
    const std::vector<std::string> w = Numbered_Words(Seq_Line(work, line));
    if (w.size() != 4 || line > e1) return fail("Error reading the Plot Parameters!", line);
    work.Names.push_back(w[1].substr(0, 50));
  }
  // Every block must hold the lines of the layout, with numbers where values are read.
  const int32_t nq = work.NumPar + 5;
  // The counts of the first block are applied to all blocks. The word tests mirror those in
  // Seq_Value, so a change to one must be made in the other, or values that do not read would be
  // plotted as 0.
  for (const auto& [s, e] : work.Blocks)
    for (int32_t j = 1; j <= nq; ++j) {
      const int32_t line = Quantity_Line(work, s, j);
      if (line > e) return fail("Sequential block shorter than its layout!", s);
      const std::vector<std::string> w = j >= 3 ? Numbered_Words(Seq_Line(work, line)) : Words(Seq_Line(work, line));
      float v = 0.0f;
      bool ok = true;
      if (j == 1) ok = w.size() > 2 && (w[2] == "0.0000" ? Real_Word(w[1], v) : Real_Word(w[2], v));
      else if (j == 2) ok = w.size() > 1 && Real_Word(w[1], v);
      else ok = w.size() > 3 && Real_Word(w[2], v) && Real_Word(w[3], v);
      if (!ok) return fail("Error reading a value of a sequential block!", line);
    }
  const auto n = static_cast<std::size_t>(nq);
  work.Seq_X_Choice.assign(n, false);
  work.Seq_Y_Choice.assign(n, false);
  work.Seq_ErrBar.assign(n, false);
  work.Seq_Marker.assign(n, false);
  work.Seq_Legend.assign(n, false);
  // One abscissa is ticked from the start, because the dialog and Build_Sequential_Curves expect a
  // choice.
  work.Seq_X_Choice[0] = true;
  work.Parsed = true;
  q = std::move(work);
  return true;
}

void Build_Sequential_Curves(Generic_Data_Type& g, Seq_Summary_Type& q) {
  const int32_t nq = static_cast<int32_t>(q.Names.size());
  const int32_t nb = static_cast<int32_t>(q.Blocks.size());
  int32_t ticked = static_cast<int32_t>(std::count(q.Seq_Y_Choice.begin(), q.Seq_Y_Choice.end(), true));
  // The default tick is written into `q` itself, so the dialog shows it at the next reload.
  if (ticked == 0 && nq >= 4) {
    q.Seq_Y_Choice[3] = true;
    ticked = 1;
  }
  g.N_Plots = std::min(ticked, Max_Generic_Curves);
  g.N_Points.fill(nb);
  g.Rows = nb;
  const std::size_t size = static_cast<std::size_t>(nb) * static_cast<std::size_t>(g.N_Plots);
  g.XData.assign(size, 0.0f);
  g.YData.assign(size, 0.0f);
  g.SData.assign(size, 0.0f);
  int32_t xq = 1;
  // The first ticked row is the abscissa; quantity 1 serves if none is ticked.
  for (int32_t j = 1; j <= nq; ++j)
    if (q.Seq_X_Choice[static_cast<std::size_t>(j - 1)]) {
      xq = j;
      break;
    }
  for (int32_t b = 1; b <= nb; ++b) {
    float v = 0.0f, s = 0.0f;
    Seq_Value(q, b, xq, v, s);
    // Each curve has its own x column, so the common abscissa is copied into all of them.
    for (int32_t i = 1; i <= g.N_Plots; ++i) Data_At(g.XData, g, b, i) = v;
  }
  g.Show_Legend.fill(false);
  g.Show_Marker.fill(false);
  g.Show_ErrBar.fill(false);
  g.Scatter_Only.fill(false);
  int32_t c = 0;
  // `j` runs over the quantities and `c` over the ticked ones: ticks at 4 and 7 become curves 1
  // and 2. Ticks beyond the fortieth are not reached.
  for (int32_t j = 1; j <= nq && c < g.N_Plots; ++j) {
    const auto jj = static_cast<std::size_t>(j - 1);
    if (!q.Seq_Y_Choice[jj]) continue;
    ++c;
    const auto cc = static_cast<std::size_t>(c - 1);
    g.Show_Legend[cc] = q.Seq_Legend[jj];
    g.Show_Marker[cc] = q.Seq_Marker[jj];
    g.Show_ErrBar[cc] = q.Seq_ErrBar[jj];
    g.Curve_Legend[cc] = orvl::Trim_Text(q.Names[jj]).substr(0, 40);
    for (int32_t b = 1; b <= nb; ++b) {
      float v = 0.0f, s = 0.0f;
      Seq_Value(q, b, j, v, s);
      Data_At(g.YData, g, b, c) = v;
      Data_At(g.SData, g, b, c) = j >= 3 ? s : 0.0f;
    }
  }
  g.Gen_Lines = q.Lines;
}

}  // namespace zv
