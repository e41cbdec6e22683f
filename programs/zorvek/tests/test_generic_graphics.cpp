// Tests of the generic-graphics mode: the .gdf reader on the bundled charts and on broken
// files, the .seq reader on a hand-written summary and on one the refinement program's
// sequential mode writes, the extensions of file names, and the mode played headless:
// files opened, charts drawn, exported to PostScript and metafile and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>

#include "kit/gfx/gfx_state.hpp"
#include "kit/gfx/tests/gfx_fixture.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"
#include "programs/zorvek/engine/generic_graphics.hpp"
#include "programs/zorvek/tests/mouse_test_support.hpp"

#if defined(KIT_HAVE_UEMF)
#include <uemf.h>
#include <uemf_safe.h>
#endif

namespace {

namespace fs = std::filesystem;
using zv::Data_At;
using zv::Generic_Data_Type;

std::string Generic_Example(const std::string& name) { return std::string(ZV_EXAMPLES_DIR) + "/zorvek/generic/" + name; }

// The fixed name "t.gdf" is what error messages carry, so the tests below can look for "File:
// t.gdf, line N" without a file on disk.
bool Parse(Generic_Data_Type& g, const std::vector<std::string>& lines, std::string& message) {
  return zv::Parse_Generic_Data(g, lines, "t.gdf", message);
}

// The second step runs only if the lines could be read, so `message` comes from whichever step
// failed. The path serves as the file name in the parser's messages.
bool Parse_File(Generic_Data_Type& g, const std::string& path, std::string& message) {
  std::vector<std::string> lines;
  return zv::Read_Generic_Lines(path, lines, message) && zv::Parse_Generic_Data(g, lines, path, message);
}

TEST(Generic_Data_File, BundledChartsOfEachKind) {
  struct Case {
    const char* file;
    const char* type;
    int32_t plots;
    std::vector<int32_t> points;
  };
  for (const Case& c : {Case{"curves.gdf", "polyl", 2, {5, 4}}, Case{"histogram.gdf", "histo", 2, {5, 5}},
                        Case{"polar.gdf", "polar", 1, {12}}, Case{"pie.gdf", "piech", 1, {3}}}) {
    Generic_Data_Type g;
    std::string m;
    ASSERT_TRUE(Parse_File(g, Generic_Example(c.file), m)) << c.file << ": " << m;
    EXPECT_EQ(g.Plot_Type, c.type) << c.file;
    EXPECT_EQ(g.N_Plots, c.plots) << c.file;
    // Only the counts listed in the case are compared. Rows then has to equal the largest of them,
    // 5 for the counts 5 and 4 of curves.gdf, because the curves share one row range and the
    // shorter one is padded.
    for (std::size_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(g.N_Points[i], c.points[i]) << c.file;
    EXPECT_EQ(g.Rows, *std::max_element(c.points.begin(), c.points.end()));
  }
  Generic_Data_Type g;
  std::string m;
  ASSERT_TRUE(Parse_File(g, Generic_Example("curves.gdf"), m));
  EXPECT_EQ(g.Gen_Title, "Cell parameter and width against temperature");
  EXPECT_EQ(g.Legend_X, "Temperature (K)");
  EXPECT_EQ(g.Curve_Legend[0], "a(T) / 0.01 A");
  // The per-curve flags and legends are indexed from 0, while Data_At takes the point and then the
  // curve counted from 1. Show_Marker[1] and Data_At(g.YData, g, 4, 2) therefore speak of the same
  // curve.
  EXPECT_TRUE(g.Show_ErrBar[0] && g.Show_Marker[0] && g.Show_Legend[0] && !g.Scatter_Only[0]);
  EXPECT_TRUE(g.Scatter_Only[1] && g.Show_Marker[1] && !g.Show_ErrBar[1]);
  EXPECT_EQ(Data_At(g.SData, g, 3, 1), 0.5f);
  EXPECT_EQ(Data_At(g.YData, g, 4, 2), 152.0f);
  EXPECT_EQ(Data_At(g.XData, g, 5, 2), 0.0f);  // the rows past a curve's points are zero
  // The pie is read into the object that still holds the two curves, so a successful parse has to
  // replace the earlier chart. With one plot, the legend table holds the names of the slices:
  // entry 2 belongs to the third slice, not to a third curve.
  ASSERT_TRUE(Parse_File(g, Generic_Example("pie.gdf"), m));
  EXPECT_EQ(g.Curve_Legend[0], "PbSO4");
  EXPECT_EQ(g.Curve_Legend[2], "Pb");
  EXPECT_EQ(Data_At(g.YData, g, 2, 1), 30.0f);
}

// The accepted block covers the loose ends of the grammar: the N_PLOTS 3 behind "!" does not
// count, keywords may be in lower case, and the plot type is cut to five letters, so "scatter"
// becomes "scatt".
TEST(Generic_Data_File, GrammarCases) {
  const std::vector<std::string> head{"! N_PLOTS 3 in a comment", "title  two words", "n_plots 1", "plot_type scatter"};
  auto file = [&](std::vector<std::string> block) {
    std::vector<std::string> l = head;
    l.insert(l.end(), block.begin(), block.end());
    return l;
  };
  Generic_Data_Type g;
  std::string m;
  // A row may hold one to three numbers: "1.5" leaves y at zero, and in "2 3 4" the third number
  // is the deviation. "markers" does not switch the markers on, while "legend" followed by further
  // words does switch the legend on, so the first word has to match whole.
  ASSERT_TRUE(Parse(g, file({"{/legend in full", "N_POINTS 2", "1.5", "2 3 4", "markers", " legend and more", "/}"}), m)) << m;
  EXPECT_EQ(g.Gen_Title, "two words");
  EXPECT_EQ(g.Plot_Type, "scatt");
  EXPECT_EQ(g.Curve_Legend[0], "in full");  // "{/legend" is the first word
  EXPECT_EQ(Data_At(g.YData, g, 1, 1), 0.0f);
  EXPECT_EQ(Data_At(g.SData, g, 2, 1), 4.0f);
  EXPECT_FALSE(g.Show_Marker[0]);
  EXPECT_TRUE(g.Show_Legend[0]);
  struct Refusal {
    std::vector<std::string> lines;
    const char* text;
    int32_t line;
  };
  // Each entry gives the lines, the first line of the message and the line number, counted from 1,
  // that it must name. Bad rows are reported at the row itself, such as the blank fifth line, but
  // a count that does not fit its rows is reported at the N_POINTS line, here 3.
  const std::vector<Refusal> refusals{
      {{"N_PLOTS 1 2", "{/ a", "N_POINTS 1", "1 1", "/}"}, "Error reading the number of Plots!", 1},
      {{"N_PLOTS 0"}, "Number of plots to draw is zero!", 1},
      {{"N_PLOTS 1", "{/ a", "N_POINTS 1", "1 1"}, "Plot information incompatible with the number of curves!", 1},
      {{"N_PLOTS 1", "{/ a", "N_POINTS 0", "/}"}, "Error reading the maximum points for curves!", 2},
      {{"N_PLOTS 1", "{/ a", "N_POINTS 2", "1 1", "", "/}"}, "Error reading data!", 5},
      {{"N_PLOTS 1", "{/ a", "N_POINTS 2", "1 1", "x y", "/}"}, "Error reading data!", 5},
      // Points past the block's end or the file's.
      {{"N_PLOTS 1", "{/ a", "N_POINTS 3", "1 1", "2 2", "/}"}, "Error in the number of points for this data set", 3},
      // A count no file of these lines could hold is refused before any array is sized.
      {{"N_PLOTS 1", "{/ a", "N_POINTS 999999999", "1 1", "/}"}, "Error in the number of points for this data set", 3},
      {{"N_PLOTS 1", "{/ a", "N_POINTS -2", "/}"}, "Error reading the maximum points for curves!", 2},
      {{"N_PLOTS 1", "PLOT_TYPE piechart", "{/ a", "N_POINTS 1", "1 x", "/}"}, "Error reading data!", 5},
  };
  for (const Refusal& r : refusals) {
    Generic_Data_Type before;
    ASSERT_TRUE(Parse(before, file({"{/ old", "N_POINTS 1", "7 8", "/}"}), m));
    // The refused parse works on a copy of a good chart, so any partial write by the reader shows
    // as a difference from `before`.
    Generic_Data_Type t = before;
    EXPECT_FALSE(Parse(t, r.lines, m)) << r.text;
    // The message has its text before a carriage return and the file and line after it. Without a
    // carriage return, find gives npos and the whole message is compared.
    EXPECT_EQ(m.substr(0, m.find('\r')), r.text);
    EXPECT_NE(m.find("File: t.gdf, line " + std::to_string(r.line)), std::string::npos) << m;
    // The earlier curves stay whole.
    EXPECT_EQ(t.N_Plots, 1);
    EXPECT_EQ(t.XData, before.XData);
    EXPECT_EQ(t.Curve_Legend[0], "old");
  }
}

// Three limits are tried at one past the end: 41 announced plots, 41 curve blocks behind an
// announced 40, and 41 slices in a pie. The two curve limits need separate checks, since the
// announced number may be smaller than the number of blocks that follow.
TEST(Generic_Data_File, TablesAreNeverOverrun) {
  std::vector<std::string> many{"N_PLOTS 41"};
  for (int32_t i = 1; i <= 41; ++i)
    for (const char* l : {"{/ c", "N_POINTS 1", "1 1", "/}"}) many.push_back(l);
  Generic_Data_Type g;
  std::string m;
  EXPECT_FALSE(Parse(g, many, m));
  EXPECT_EQ(m.substr(0, m.find('\r')), "More than 40 curves are not possible!");
  many[0] = "N_PLOTS 40";
  EXPECT_FALSE(Parse(g, many, m));
  EXPECT_EQ(m, "More than 40 curve blocks in the file!\rFile: t.gdf, line 162");
  // Keeps the header and 40 blocks, 1 + 40 * 4 = 161 lines, which shows that the limit itself is
  // still accepted.
  many.resize(161);
  ASSERT_TRUE(Parse(g, many, m)) << m;
  EXPECT_EQ(g.N_Plots, 40);
  std::vector<std::string> pie{"N_PLOTS 1", "PLOT_TYPE piechart", "{/ p", "N_POINTS 41"};
  for (int32_t k = 1; k <= 41; ++k) pie.push_back("1 2 s" + std::to_string(k));
  pie.push_back("/}");
  EXPECT_FALSE(Parse(g, pie, m));
  EXPECT_EQ(m.substr(0, m.find('\r')), "A pie chart holds at most 40 slices!");
}

// Only a dot in the last path component starts an extension: "dir.gdf/file" has none, and
// "a.b/pic" keeps its directory and gains ".ps". An extension is given back in lower case, and an
// export name loses its own extension in favour of the format's, so "pic.eps" becomes "pic.ps".
TEST(Generic_Names, ExtensionsOfTheBaseNameAndExportNames) {
  for (const auto& [name, ext] : std::vector<std::pair<std::string, std::string>>{
           {"a.gdfx", ".gdfx"}, {"A.GDF", ".gdf"}, {"/d/run.seq", ".seq"}, {"dir.gdf/file", ""}, {"x.txt", ".txt"}})
    EXPECT_EQ(zv::Generic_Extension(name), ext) << name;
  for (const auto& [chosen, kind, written] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"pic.eps", "ps", "pic.ps"}, {"pic", "emf", "pic.emf"}, {"a.b/pic", "ps", "a.b/pic.ps"}, {"p.ps", "emf", "p.emf"}})
    EXPECT_EQ(zv::Export_File_Name(chosen, kind), written) << chosen;
}

// ---- Sequential summaries ----

std::vector<std::string> Lines_Of(const std::string& path) {
  std::vector<std::string> lines;
  std::string m;
  // The success flag is dropped here, so an unreadable file shows up only through what the caller
  // expects of the lines.
  zv::Read_Generic_Lines(path, lines, m);
  return lines;
}

TEST(Sequential_Summary, HandWrittenFiveRefinements) {
  Generic_Data_Type g;
  zv::Seq_Summary_Type q;
  std::string m;
  ASSERT_TRUE(zv::Parse_Sequential_Summary(g, q, Lines_Of(Generic_Example("cell_series.seq")), "s", m)) << m;
  EXPECT_EQ(q.Names, (std::vector<std::string>{"Temperature/File Order", "Global Chi**2", "R_Bragg(%)",
                                               "Unit_Cell_Volume", "Weight_Fraction", "Scale_ph1_pat1",
                                               "Cell_A_ph1_pat1", "Biso_Cu1_ph1"}));
  EXPECT_EQ(q.Blocks.size(), 5u);
  EXPECT_EQ(g.Gen_Title, "scan_01.xys");
  // The cell edge against temperature, with its deviations; the default is quantity 4.
  q.Seq_Y_Choice[6] = true;
  // Quantities are indexed from 0, so index 6 is the seventh name, Cell_A_ph1_pat1. The choice of
  // a quantity displaces the default, which is why one curve is expected below and not two.
  q.Seq_ErrBar[6] = true;
  zv::Build_Sequential_Curves(g, q);
  ASSERT_EQ(g.N_Plots, 1);
  EXPECT_EQ(g.Curve_Legend[0], "Cell_A_ph1_pat1");
  EXPECT_TRUE(g.Show_ErrBar[0]);
  for (int32_t b = 1; b <= 5; ++b) {
    // The summary steps by 50 from 100 to 300. For the fifth refinement the cell edge is 5.64 * (1
    // + 1.2e-5 * 200) = 5.653536 and its deviation 4e-5 * 5 = 2e-4. Floats near 5.65 lie about
    // 4.8e-7 apart, so the tolerance of 1e-6 leaves room for the rounding to float.
    const double t = 50.0 + 50.0 * b;
    EXPECT_EQ(Data_At(g.XData, g, b, 1), static_cast<float>(t));
    EXPECT_NEAR(Data_At(g.YData, g, b, 1), 5.64 * (1 + 1.2e-5 * (t - 100)), 1e-6);
    EXPECT_NEAR(Data_At(g.SData, g, b, 1), 4e-5 * b, 1e-9);
  }
  // With no quantity ticked, the builder falls back to the fourth one, so a chart is never built
  // without a curve here.
  std::fill(q.Seq_Y_Choice.begin(), q.Seq_Y_Choice.end(), false);
  zv::Build_Sequential_Curves(g, q);
  EXPECT_EQ(g.Curve_Legend[0], "Unit_Cell_Volume");
  // The file order stands for a temperature of 0.0000.
  std::vector<std::string> lines = Lines_Of(Generic_Example("cell_series.seq"));
  // Index 4 is the PARVAL line of the first block. Its first number is the file order and its
  // second the temperature, so with 0.0000 there the x value must be 7.
  lines[4] = "PARVAL     7      0.0000        1";
  ASSERT_TRUE(zv::Parse_Sequential_Summary(g, q, lines, "s", m));
  zv::Build_Sequential_Curves(g, q);
  EXPECT_EQ(Data_At(g.XData, g, 1, 1), 7.0f);
}

/// What a chart's reading gives, as a text that tells two readings apart.
std::string Chart_Text(const Generic_Data_Type& g) {
  std::ostringstream out;
  // The kind and the number of plots come first, then a line for each point. The loop stops at
  // each curve's own count, so padding rows stay out of the text, and a chart without plots gives
  // the first line alone.
  out << g.Plot_Type << ' ' << g.N_Plots << '\n';
  for (int32_t i = 1; i <= g.N_Plots; ++i)
    for (int32_t k = 1; k <= g.N_Points[static_cast<std::size_t>(i - 1)]; ++k)
      out << i << ' ' << Data_At(g.XData, g, k, i) << ' ' << Data_At(g.YData, g, k, i) << ' '
          << Data_At(g.SData, g, k, i) << '\n';
  return out.str();
}

/// The text of the example `name`.
std::string Example_Text(const std::string& name) {
  std::ifstream in(Generic_Example(name));
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every number of the bundled charts and of the summary, damaged ("0.5x", "0.9.5", "abc"),
// is refused naming the file and the line, or is a number the chart does not take.
TEST(Generic_Data_File, EveryNumberOfTheExamplesIsReadWholeOrTheFileIsRefusedAtItsLine) {
  for (const char* name : {"curves.gdf", "histogram.gdf", "pie.gdf", "polar.gdf"}) {
    // The pattern matches the lines with free text, such as a curve heading "{/ ..." whose legend
    // may itself contain digits like "0.01"; damage there is no broken number. The result must
    // exceed 10, so a run that tried hardly anything cannot pass.
    EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                  name, Example_Text(name), "^\\s*(\\{/|legend_)", 0,
                  [&](const std::string& t) {
                    Generic_Data_Type g;
                    damaged_numbers_test::Reading_Type r;
                    r.Refused = !zv::Parse_Generic_Data(g, damaged_numbers_test::Lines_Of(t), name, r.Message);
                    r.Result = Chart_Text(g);
                    return r;
                  }),
              10)
        << name;
  }
  const std::string seq = "cell_series.seq";
  EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                seq, Example_Text(seq), "^\\s*new_refinement", 0,
                [&](const std::string& t) {
                  Generic_Data_Type g;
                  zv::Seq_Summary_Type q;
                  damaged_numbers_test::Reading_Type r;
                  // The helper's Lines_Of splits a text, unlike the function of the same name
                  // above, which takes a path. The name passed on is the one the refusal message
                  // has to carry.
                  r.Refused = !zv::Parse_Sequential_Summary(g, q, damaged_numbers_test::Lines_Of(t), seq, r.Message);
                  if (r.Refused) return r;
                  // Ticks every quantity with its error bar so that each value and deviation
                  // reaches the result text. With the default choice alone only the cell volume
                  // would be drawn, and a wrongly read number of another quantity would go
                  // unnoticed.
                  for (std::size_t j = 0; j < q.Seq_Y_Choice.size(); ++j) q.Seq_Y_Choice[j] = q.Seq_ErrBar[j] = true;
                  zv::Build_Sequential_Curves(g, q);
                  r.Result = Chart_Text(g);
                  return r;
                }),
            10);
}

TEST(Sequential_Summary, RefusesBrokenFilesNamingTheLine) {
  const std::vector<std::string> good = Lines_Of(Generic_Example("cell_series.seq"));
  struct Case {
    std::function<void(std::vector<std::string>&)> change;
    const char* text;
    int32_t line;
  };
  const std::vector<Case> cases{
      {[](auto& l) { for (auto& s : l) if (s.rfind("NEW_REF", 0) == 0) s = "OLD" + s; }, "No Sequential Blocks were found!", 0},
      {[](auto& l) { l[1] = "NUMPAR 3 4"; }, "Error reading the number of Parameters!", 2},
      {[](auto& l) { l[2] = "N_PATT"; }, "Error reading the number of Patterns!", 3},
      {[](auto& l) { l[3] = "NPHASE x"; }, "Error reading the number of Phases!", 4},
      {[](auto& l) { l[6] = "     1  R_Bragg(%): 3.2"; }, "Error reading the Phase Parameters!", 7},
      {[](auto& l) { l[10] = "     2 Cell A  5.64 0.1"; }, "Error reading the Plot Parameters!", 11},
      // A block cut short, and a value that is no number.
      {[](auto& l) { l.resize(l.size() - 2); }, "Sequential block shorter than its layout!", 49},
      {[](auto& l) { l[22] = "     2 Cell_A_ph1_pat1  5.64xx  0.1"; }, "Error reading a value of a sequential block!", 23},
      {[](auto& l) { l[1] = "NUMPAR 99999999"; }, "Error reading the Plot Parameters!", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = good;
    c.change(lines);
    Generic_Data_Type g;
    zv::Seq_Summary_Type q;
    std::string m;
    EXPECT_FALSE(zv::Parse_Sequential_Summary(g, q, lines, "s.seq", m)) << c.text;
    EXPECT_EQ(m.substr(0, m.find('\r')), c.text);
    if (c.line > 0) {
      EXPECT_NE(m.find("line " + std::to_string(c.line)), std::string::npos) << m;
    }
    // A refusal must leave no half-read summary behind: the flag stays off and the list of names
    // stays empty, even where the fault lies in a later block and the first one was sound.
    EXPECT_FALSE(q.Parsed);
    EXPECT_TRUE(q.Names.empty());
  }
}

TEST(Sequential_Summary, WrittenByTheSequentialModeOfTheRefinementProgram) {
  zv_test::Scratch scratch("seq_ks2k");
  const fs::path fixtures = fs::path(ZV_EXAMPLES_DIR).parent_path() / "refinement/main/tests/data/sequential";
  fs::copy_file(fixtures / "series.pcr", scratch.path() / "abc.pcr");
  // Gives the three data files the numbers 12, 13 and 14, run0012.dat to run0014.dat, to match the
  // range "12 14" on the command line below.
  for (int k = 1; k <= 3; ++k)
    fs::copy_file(fixtures / ("series_" + std::to_string(k) + ".dat"),
                  scratch.path() / ("run00" + std::to_string(11 + k) + ".dat"));
  // The command changes into the scratch directory first, so that the program finds its input
  // there and leaves abc.seq there. Input from /dev/null keeps it from waiting for a key, and a
  // status other than 0 ends the test before the summary is read.
  const std::string cmd = "cd '" + scratch.path().string() + "' && '" + KS2K_EXE +
                          "' seq abc run.dat 12 14 y n n n n n < /dev/null > screen.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<std::string> lines = Lines_Of((scratch.path() / "abc.seq").string());
  Generic_Data_Type g;
  zv::Seq_Summary_Type q;
  std::string m;
  ASSERT_TRUE(zv::Parse_Sequential_Summary(g, q, lines, "abc.seq", m)) << m;
  ASSERT_EQ(q.Blocks.size(), 3u);
  EXPECT_EQ(q.Names[3], "Unit_Cell_Volume");
  // Every quantity against the file's own numbers, read here with a regular expression.
  const std::regex value(R"(^\s*\d+\s*(\S+)\s+(\S+)\s+(\S+)\s*$)");
  std::fill(q.Seq_Y_Choice.begin(), q.Seq_Y_Choice.end(), false);
  // Starts at index 2 to pass over the file order and the global chi square, and stops before 42,
  // which gives at most the 40 curves a chart can hold.
  for (std::size_t j = 2; j < q.Names.size() && j < 42; ++j) q.Seq_Y_Choice[j] = true;
  zv::Build_Sequential_Curves(g, q);
  for (int32_t b = 1; b <= 3; ++b) {
    const int32_t s = q.Blocks[static_cast<std::size_t>(b - 1)].first;
    for (int32_t c = 1; c <= g.N_Plots; ++c) {
      // Curve 1 is quantity 3, counted from 1. Quantities 3 to 5 are the first phase's three
      // lines, so j = 3 lies at s + 6. The parameters follow the three lines of every phase: with
      // one phase, j = 6 lies at s + 5 + 3 + 1 = s + 9. Blocks keeps the start s counted from 1,
      // hence the line - 1 below.
      const int32_t j = c + 2;
      const int32_t line = j <= 5 ? s + 3 + j : s + 5 + 3 * q.NPhase + (j - 5);
      std::smatch hit;
      const std::string& text = lines[static_cast<std::size_t>(line - 1)];
      ASSERT_TRUE(std::regex_match(text, hit, value)) << text;
      EXPECT_FLOAT_EQ(Data_At(g.YData, g, b, c), std::stof(hit[2])) << text;
      EXPECT_FLOAT_EQ(Data_At(g.SData, g, b, c), std::stof(hit[3])) << text;
    }
  }

  // Its chart drawn and exported: a PostScript page and a metafile that hold it.
  auto z = std::make_unique<zv::Zorvek_Type>();
  zv_test::Start(*z, {"file " + (scratch.path() / "abc.eps").string(), "file " + (scratch.path() / "abc").string()},
                 1200, 800);
  // Puts the parsed chart straight into the mode's data, so no file is opened. The two scripted
  // file answers therefore go to the two exports in order: "abc.eps" must yield abc.ps and the
  // bare "abc" must yield abc.emf.
  z->Generic.Data = g;
  zv::Export_Generic_Plot(*z, "ps");
  zv::Export_Generic_Plot(*z, "emf");
  EXPECT_EQ(gfx_test::Read_File((scratch.path() / "abc.ps").string()).rfind("%!PS", 0), 0u);
  EXPECT_GT(kit::File_Size((scratch.path() / "abc.emf").string()), 1000);
  kit::Close_Kit();
  // The name chosen takes the extension of the format: a file of that name, which the user did
  // not name, that the window did not write is replaced only after a question.
  std::ofstream(scratch.path() / "mine.ps") << "the user's\n";
  zv_test::Start(*z, {"file " + (scratch.path() / "mine.eps").string(), "answer no", "answer ok"}, 1200, 800);
  zv::Export_Generic_Plot(*z, "ps");
  EXPECT_EQ(gfx_test::Read_File((scratch.path() / "mine.ps").string()), "the user's\n");
  EXPECT_TRUE(zv_test::Recorded("box exclamation|zorvek|The picture " + (scratch.path() / "mine.ps").string() +
                                " exists already.\r\nReplace it? -> no"));
  kit::Close_Kit();
}

// ---- The mode, played headless ----

class Generic_Mode : public ::testing::Test {
 protected:
  // Starts the kit with the scripted answers and then enters the mode, which consumes them in
  // order. Tests whose script does not leave the mode with menu 40205 catch the Kit_Failure around
  // this call and then examine the state that remains.
  void Run(std::vector<std::string> script) {
    zv_test::Start(z, std::move(script), 1200, 800);
    zv_test::Command(z, zv::Cmd_Generic_Graphs);
  }
  // Runs after a failed ASSERT as well, so an open kit does not leak into the next test. A test
  // that starts the kit a second time has to close it itself in between.
  void TearDown() override { kit::Close_Kit(); }
  std::string File(const std::string& n) const { return (scratch_.path() / n).string(); }
  zv_test::Scratch scratch_{"generic_mode"};
  std::unique_ptr<zv::Zorvek_Type> owner_ = std::make_unique<zv::Zorvek_Type>();
  // Has to stay below owner_: members are initialised in the order of their declaration, and this
  // reference binds to the object owner_ holds.
  zv::Zorvek_Type& z = *owner_;
};

TEST_F(Generic_Mode, ChartsDrawAndExportToPostScriptAndMetafile) {
  std::vector<std::string> script;
  const std::vector<std::string> charts{"curves.gdf", "histogram.gdf", "polar.gdf", "pie.gdf"};
  std::vector<std::string> exported = charts;
  exported.push_back("cell_series.seq");
  for (const std::string& c : charts) {
    const std::string base = c.substr(0, c.find('.'));
    // For each chart the script opens the file, redraws and exports twice. Every "file" answer
    // must directly follow the menu entry that asks for it, since answers are used up in order.
    // The PostScript name is given as .eps and the metafile name without extension, yet the
    // results are looked up as .ps and .emf.
    for (const std::string& l : {std::string("menu 40200"), "file " + Generic_Example(c), std::string("expose"),
                                 std::string("menu 40195"), "file " + File(base + ".eps"), std::string("menu 40196"),
                                 "file " + File(base)})
      script.push_back(l);
  }
  // The hand-written summary of five refinements: the cell volume (the default) and the
  // cell edge with its error bars against temperature.
  for (const std::string& l : {std::string("menu 40200"), "file " + Generic_Example("cell_series.seq"),
                               std::string("cell 1634 1 7 on"), std::string("cell 1634 3 7 on"), std::string("button 1"),
                               std::string("menu 40195"), "file " + File("cell_series.ps"), std::string("menu 40196"),
                               "file " + File("cell_series.emf")})
    script.push_back(l);
  // Leaves the mode, so Run returns normally and needs no catch here.
  script.push_back("menu 40205");
  Run(script);
  EXPECT_EQ(z.Generic.Gen_Window, 0);  // the mode has ended and closed its window
  EXPECT_TRUE(zv_test::Recorded("title 1 Generic Graphics on Zorvek"));
  const std::string gs = KIT_GS;
  ASSERT_FALSE(gs.empty());
  for (const std::string& c : exported) {
    const std::string base = c.substr(0, c.find('.'));
    ASSERT_GT(kit::File_Size(File(base + ".ps")), 1000) << base;
    // Ghostscript has to accept the exported page and render it to a bitmap, which proves more
    // than the size of the file: the next step looks at the ink that arrived.
    ASSERT_TRUE(gfx_test::Run_Tool({gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-g1000x600",
                                    "-dFIXEDMEDIA", "-dPSFitPage", "-sOutputFile=" + File(base + ".png"),
                                    File(base + ".ps")}))
        << base;
    const kit::Image_Type page = gfx_test::Read_Png(File(base + ".png"));
    // Coloured ink (the curves, bars and slices) shows on the white page.
    std::size_t coloured = 0;
    for (uint32_t p : page.Pixels) {
      // Splits a pixel into red, green and blue and counts it if the strongest and weakest channel
      // differ by more than 80. Pure red gives 255, while black, white and grey give 0, so axes
      // and text in black cannot stand in for missing curves.
      const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 80) ++coloured;
    }
    EXPECT_GT(coloured, 200u) << base;
    const std::string emf = gfx_test::Read_File(File(base + ".emf"));
    ASSERT_GT(emf.size(), 200u) << base;
#if defined(KIT_HAVE_UEMF)
    std::size_t at = 0, records = 0;
    bool end = false;
    while (at + 8 <= emf.size()) {
      uint32_t type = 0, size = 0;
      std::memcpy(&type, emf.data() + at, 4);
      std::memcpy(&size, emf.data() + at + 4, 4);
      // The order of the conditions matters: the size is checked against the 8-byte record head
      // and the end of the data before the library looks into the record. A size of 0 would also
      // keep the loop on the same spot for ever.
      ASSERT_TRUE(size >= 8 && at + size <= emf.size() && U_emf_record_safe(emf.data() + at)) << base << " " << at;
      ++records;
      at += size;
      // Only the end record sets the flag. A metafile cut off between two records runs out of the
      // loop without it and fails below.
      if (type == U_EMR_EOF) {
        end = true;
        break;
      }
    }
    EXPECT_TRUE(end) << base;
    EXPECT_GT(records, 20u) << base;
#endif
  }
}

TEST_F(Generic_Mode, SequentialDialogChoosesCurvesAndReloadKeepsTheChoices) {
  try {
    // Cell edge (row 7) with error bars, markers and a legend; ticking row 2 of the X grid
    // and then row 1 leaves the temperature.
    Run({"menu 40200", "file " + Generic_Example("cell_series.seq"), "radio 1638", "cell 1634 1 7 on",
         "cell 1634 3 7 on", "cell 1634 4 7 on", "cell 1634 5 7 on", "cell 1633 1 2 on", "cell 1633 1 1 on",
         "button 1", "expose"});
  } catch (const kit::Kit_Failure&) {
  }
  // A reference into the mode's state, not a copy, so the checks after the reload and after the
  // close see the new chart through the same name.
  const Generic_Data_Type& g = z.Generic.Data;
  ASSERT_EQ(g.N_Plots, 1);
  EXPECT_EQ(g.Plot_Type, "polyl");
  EXPECT_EQ(g.Curve_Legend[0], "Cell_A_ph1_pat1");
  EXPECT_TRUE(g.Show_ErrBar[0] && g.Show_Marker[0] && g.Show_Legend[0]);
  EXPECT_EQ(Data_At(g.XData, g, 5, 1), 300.0f);
  kit::Close_Kit();
  // The reload shows the choices again; a histogram leaves the marker and bar columns unread.
  zv_test::Start(z, {"radio 1639", "cell 1634 1 3 on", "button 1"}, 1200, 800);
  int32_t result = 0;
  zv::Generic_Graphics_Command(z, zv::Cmd_Gen_Reload, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g.Plot_Type, "histo");
  ASSERT_EQ(g.N_Plots, 2);
  EXPECT_EQ(g.Curve_Legend[0], "R_Bragg(%)");
  EXPECT_EQ(g.Curve_Legend[1], "Cell_A_ph1_pat1");
  EXPECT_TRUE(z.Generic.Seq.Seq_Marker[6]);
  // Close forgets the file: a reload then asks for one.
  kit::Close_Kit();
  zv_test::Start(z, {"cancel"}, 1200, 800);
  zv::Generic_Graphics_Command(z, zv::Cmd_Gen_Close, result);
  EXPECT_EQ(g.N_Plots, 0);
  EXPECT_TRUE(g.Gen_File_Name.empty());
  // With the file name forgotten, the reload has to ask for a file. The scripted "cancel" answers
  // that question, and the result is 1 instead of the 0 of a completed reload.
  zv::Generic_Graphics_Command(z, zv::Cmd_Gen_Reload, result);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(zv_test::Recorded("file Generic Data Files -> cancel") || zv_test::Recorded_With("file ").size() == 1u);
}

TEST_F(Generic_Mode, WrongExtensionAndFailedReadsKeepTheChart) {
  // Announces three points but holds one row, which the reader reports at the N_POINTS line, 3.
  std::ofstream(File("bad.gdf")) << "N_PLOTS 1\n{/ a\nN_POINTS 3\n1 1\n/}\n";
  std::ofstream(File("notes.txt")) << "text\n";
  std::ofstream(File("bad.seq")) << "nothing\n";
  try {
    // Four failures follow the good chart: a broken chart, a foreign extension, a summary without
    // blocks and the reload. Each raises one message box, so the script needs exactly one "answer
    // ok" behind each.
    Run({"menu 40200", "file " + Generic_Example("curves.gdf"), "menu 40200", "file " + File("bad.gdf"), "answer ok",
         "expose", "menu 40200", "file " + File("notes.txt"), "answer ok", "menu 40200", "file " + File("bad.seq"),
         "answer ok", "menu 40198", "answer ok"});
  } catch (const kit::Kit_Failure&) {
  }
  EXPECT_TRUE(zv_test::Recorded(
      "box exclamation|Error Message|Error in the number of points for this data set\rFile: " + File("bad.gdf") + ", line 3 -> ok"));
  EXPECT_TRUE(zv_test::Recorded("box exclamation|Error Message|Incompatible format for Graphics representation! -> ok"));
  EXPECT_TRUE(zv_test::Recorded("box exclamation|Error Message|No Sequential Blocks were found!\rFile: " + File("bad.seq") +
                                " -> ok"));
  // The curves of the good file stayed through every failure, and the reload of a summary
  // that never parsed read it anew (and failed again) instead of running the dialog.
  EXPECT_EQ(z.Generic.Data.N_Plots, 2);
  EXPECT_EQ(z.Generic.Data.Curve_Legend[0], "a(T) / 0.01 A");
  EXPECT_FALSE(zv_test::Recorded("dialog 175 shown"));
}

TEST_F(Generic_Mode, WelcomeScreenThenChartsWithTheirKeysAndPrinting) {
  try {
    Run({});
  } catch (const kit::Kit_Failure&) {
  }
  ASSERT_GT(z.Generic.Gen_Window, 0);
  // Reads the window's picture afresh at each call, so `has` can be asked again after every
  // redraw.
  auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& i : kit::gfx::Window_Picture(z.Generic.Gen_Window)->List)
      if (i.Kind == kit::gfx::Item_Kind::Text) out.push_back(i.Text);
    return out;
  };
  auto has = [&](const std::string& t) {
    const auto all = texts();
    return std::find(all.begin(), all.end(), t) != all.end();
  };
  EXPECT_TRUE(has("Generic Graphics Mode"));
  EXPECT_TRUE(has(orvl::Trim_Text(z.Config.Prog_Title)));
  // Each chart of the bundled files, drawn on the mode's window: its title, and the key of
  // its legends only where a curve asks for one.
  struct Case {
    const char* file;
    std::vector<std::string> key;
  };
  for (const Case& c : {Case{"curves.gdf", {"a(T) / 0.01 A", "FWHM / 0.001 deg"}},
                        Case{"histogram.gdf", {"observed", "calculated"}}, Case{"polar.gdf", {"pole density"}},
                        Case{"pie.gdf", {"PbSO4", "PbO", "Pb"}}}) {
    std::string m;
    ASSERT_TRUE(Parse_File(z.Generic.Data, Generic_Example(c.file), m)) << m;
    // The chart was parsed directly into the mode's data, past the menu, so the window has to be
    // made the drawing target by hand before the plot is drawn.
    kit::Draw_On_Window(z.Generic.Gen_Window);
    zv::Draw_Generic_Plot(z);
    EXPECT_TRUE(has(z.Generic.Data.Gen_Title)) << c.file;
    for (const std::string& k : c.key) EXPECT_TRUE(has(k)) << c.file << ": " << k;
    // With the flags off, the next drawing must lack the key. This also shows that a redraw
    // replaces the earlier picture, for otherwise the old key texts would still be found in its
    // list.
    z.Generic.Data.Show_Legend.fill(false);
    zv::Draw_Generic_Plot(z);
    for (const std::string& k : c.key) EXPECT_FALSE(has(k)) << c.file << ": " << k;
  }
  // A chart kind of no drawing draws nothing.
  z.Generic.Data.Plot_Type = "pie c";
  const std::size_t before = kit::gfx::Window_Picture(z.Generic.Gen_Window)->List.size();
  zv::Draw_Generic_Plot(z);
  EXPECT_EQ(kit::gfx::Window_Picture(z.Generic.Gen_Window)->List.size(), before);
  // Printing writes the PostScript file of the hardcopy options.
  kit::Close_Kit();
  zv_test::Start(z, {"field 901 " + File("printed.ps"), "button 1"}, 1200, 800);
  // The window went away with the closed kit, and its old number must not be used in the new
  // session. Printing has to work without a window of the mode.
  z.Generic.Gen_Window = 0;
  std::string m;
  ASSERT_TRUE(Parse_File(z.Generic.Data, Generic_Example("curves.gdf"), m));
  zv::Print_Generic_Plot(z);
  EXPECT_GT(kit::File_Size(File("printed.ps")), 1000);
}

TEST_F(Generic_Mode, AFortyFirstCurveIsRefusedInTheDialog) {
  // A summary of two refinements of forty parameters: 45 quantities.
  std::vector<std::string> lines;
  for (int32_t b = 1; b <= 2; ++b) {
    for (const std::string& l : {std::string("NEW_REFINEMENT       r") + std::to_string(b) + ".dat",
                                 std::string("NUMPAR    40"), std::string("N_PATT     1"), std::string("NPHASE     1"),
                                 "PARVAL     " + std::to_string(b) + "  " + std::to_string(100 * b) + ".0000  1",
                                 std::string("GLOBAL_CHI_2      0.1E+01"), std::string("     1  R_Bragg(%):  1.0  0.1"),
                                 std::string("     1  Unit_Cell_Volume:  2.0  0.2"), std::string("     1  Weight_Fraction:  3.0  0.3")})
      lines.push_back(l);
    // The value of parameter k in refinement b is k + b, so a curve's number reveals both which
    // parameter and which refinement it came from.
    for (int32_t k = 1; k <= 40; ++k)
      lines.push_back("    " + std::to_string(k) + " P" + std::to_string(k) + "  " + std::to_string(k + b) + ".0  0.5");
  }
  std::vector<std::string> script{"menu 40200", "file " + scratch_.File("forty.seq", lines)};
  // Ticks rows 1 to 41, one more than a chart can hold. The box appears at the last tick, while
  // the dialog is still open, so its "answer ok" has to come before the "button 1" that closes the
  // dialog.
  for (int32_t r = 1; r <= 41; ++r) script.push_back("cell 1634 1 " + std::to_string(r) + " on");
  script.push_back("answer ok");
  script.push_back("button 1");
  try {
    Run(script);
  } catch (const kit::Kit_Failure&) {
  }
  EXPECT_TRUE(zv_test::Recorded("box information|Information Message|Maximum number of curves attained! -> ok"))
      << (zv_test::Recorded_With("box").empty() ? "" : zv_test::Recorded_With("box").front());
  ASSERT_EQ(z.Generic.Data.N_Plots, 40);
  // The refused tick must not stay set: index 40 is row 41, the one over the limit.
  EXPECT_FALSE(z.Generic.Seq.Seq_Y_Choice[40]);
  EXPECT_EQ(z.Generic.Data.Curve_Legend[39], "P35");  // rows 6 to 40 are P1 to P35
  // Curve 40 is P35, and in the second refinement its value is 35 + 2 = 37.
  EXPECT_EQ(Data_At(z.Generic.Data.YData, z.Generic.Data, 2, 40), 37.0f);
}

}  // namespace
