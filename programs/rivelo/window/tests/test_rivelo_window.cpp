// Tests of the windowed front of rivelo on the headless kit: the settings file, the fit
// of the view, the flat plot of the monoclinic example checked against cctbx (disc and
// absence places), the commands of the menu and toolbars, the exports named after the
// input, and the program run end to end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "kit/gfx/gfx_state.hpp"
#include "kit/graphics.hpp"
#include "kit/grids.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/math/general_maths.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"
#include "kit/program_messages.hpp"

namespace rivelo {
namespace {

namespace fs = std::filesystem;

std::string Test_Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// ---------------------------------------------------------------------------
// Settings file
// ---------------------------------------------------------------------------
TEST(Settings, TheLastNonBlankLastDirectoryLineCounts) {
  struct Case {
    std::string text;
    std::optional<std::string> dir;
  };
  const std::vector<Case> cases = {
      {"! Last Working Directory\n\n  LastDirectory = C:\\data\n   \n", "C:\\data"},
      {"LASTDIRECTORY=/tmp/x\n", "/tmp/x"},
      {"  LastDirectory = /a\n  LastDirectory = /b\n", "/b"},
      {"  LastDirectory = /a\n  LastDirectory =   \n", "/a"},
      {"  Other = /a\n! LastDirectory = /c\n", std::nullopt},
      {"  LastDirectory /no/equals\n", std::nullopt},
      {"\tLastD = /tabbed\r\n", "/tabbed"},
      {"", std::nullopt},
      {"LastDirectory = /" + std::string(120, 'x') + "\n", "/" + std::string(120, 'x')},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    EXPECT_EQ(Read_Settings_Text(in), c.dir) << c.text;
  }
}

TEST(Settings, WrittenBesideTheOtherSettingsAndReadBack) {
  const fs::path home = fs::temp_directory_path() / ("rivelo_home_" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  kit::Start_Kit(kit::Headless_Backend({}, "test"), {"rivelo"});
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);
  const std::string here = fs::current_path().string();
  {
    auto r = std::make_unique<Rivelo_Type>();
    r->Shell.Start_Dir = here;
    kit::Change_Folder(home.string());
    ASSERT_TRUE(Write_Settings(*r));
    EXPECT_EQ(fs::current_path().string(), here);  // back in the start folder
    std::ifstream in(home / ".kst" / "rivs.set");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "! Last Working Directory \n  LastDirectory = " + home.string() + "\n   \n");
    // Read back: the folder the file selector opens in; the working folder stays.
    Read_Settings(*r);
    EXPECT_EQ(r->Shell.Last_Dir, home.string());
    EXPECT_EQ(kit::Selector_Folder(), home.string());
    EXPECT_EQ(fs::current_path().string(), here);
  }
  kit::Change_Folder(here);
  ::setenv("HOME", old_home.c_str(), 1);
  kit::Close_Kit();
  fs::remove_all(home);
}

// ---------------------------------------------------------------------------
// Fit of the view
// ---------------------------------------------------------------------------
TEST(Fit, TheExtentFillsNinetyPercentOfTheLimitingSideAndAViewWithoutExtentKeepsAScale) {
  struct Case {
    float x0, x1, y0, y1;
    float scale;
  };
  const std::vector<Case> cases = {
      {-1.0f, 1.0f, -0.5f, 0.5f, 0.9f * 800.0f / 2.0f},  // limited by the width
      {-0.5f, 0.5f, -1.0f, 1.0f, 0.9f * 600.0f / 2.0f},  // by the height
      {0.3f, 0.3f, 0.2f, 0.2f, 1.0f},                     // one point
      {-1.0f, 1.0f, 0.0f, 0.0f, 0.9f * 800.0f / 2.0f},   // all on a line
  };
  kit::Start_Kit(kit::Headless_Backend({}, "test"), {"rivelo"});
  kit::Window_Layout layout;
  kit::Open_Main_Window(layout);
  for (const Case& c : cases) {
    Display_State_Type d = Initial_Display_State();
    Fit_Limits(d, c.x0, c.x1, c.y0, c.y1, 800, 600);
    EXPECT_FLOAT_EQ(d.Plot_Scale, c.scale);
    EXPECT_TRUE(std::isfinite(d.Plot_Scale));
  }
  kit::Close_Kit();
}

// ---------------------------------------------------------------------------
// The program on the headless kit
// ---------------------------------------------------------------------------
struct Item_View {
  double X, Y, R;
  uint32_t Colour;
  bool Solid;
};

class Window_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("rivelo_w_" + std::to_string(::getpid()) + "_" + Test_Name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "home");
    for (const auto& e : fs::directory_iterator(RV_EXAMPLES_DIR)) fs::copy_file(e.path(), dir_ / "data" / e.path().filename());
    here_ = fs::current_path().string();
    old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
    ::unsetenv("KESTRANE");
  }
  void TearDown() override {
    if (kit::Kit_Started()) kit::Close_Kit();
    fs::current_path(here_);
    ::setenv("HOME", old_home_.c_str(), 1);
    fs::remove_all(dir_);
  }
  /// The kit on `script`, the main window opened and the loop's first steps done.
  void Start(std::vector<std::string> script) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "test"), {"rivelo"});
    kit::Use_Resources(Rivelo_Resources());
    Open_Rivelo_Window(r());
    Reset_Viewer_State(r());
    Clear_Main_Window();
    Show_Title_Screen();
    for (const int32_t c : {Cmd_Close, Cmd_Print, Cmd_View_2D, Cmd_View_3D}) kit::Grey_Item(c, true);
  }
  /// The script's events, each handed to the loop, until `leave` lines are left.
  void Play(int32_t leave = 0) {
    while (kit::Headless_Lines_Left() > leave) {
      kit::Message_Type m;
      if (kit::Peek_Message(m) != kit::Message_Kind::None) Dispatch_Message(r(), m);
    }
  }
  void Command(int32_t c) {
    kit::Message_Type m;
    m.Kind = kit::Message_Kind::Command;
    m.Value = c;
    Dispatch_Message(r(), m);
  }
  std::string Example(const std::string& name) const { return (dir_ / "data" / name).string(); }
  /// Opens the monoclinic example and shows its h0l net.
  void Open_H0l(std::vector<std::string> more = {}) {
    // Answers for boxes that may come; a test that plays more lines plays them instead.
    std::vector<std::string> script{"file " + Example("monoclinic.qkd")};
    if (more.empty()) more = {"answer ok", "answer ok", "answer ok", "answer ok"};
    script.insert(script.end(), more.begin(), more.end());
    Start(script);
    Command(Cmd_Open);
    ASSERT_EQ(r().Model.Read_Status, 0);
    Command(Cmd_View_B);
    ASSERT_EQ(r().Model.Layer_Axis, 2);
  }
  /// The circles and discs the main window shows.
  static std::vector<Item_View> Circles() {
    std::vector<Item_View> out;
    const kit::gfx::Picture_Type* p = kit::gfx::Window_Picture(kit::Main_Window);
    if (p == nullptr) return out;
    for (const auto& it : p->List)
      if (it.Kind == kit::gfx::Item_Kind::Ellipse)
        out.push_back({it.Points[0].X, it.Points[0].Y, it.Rx, it.Colour, it.Fill == kit::Fill_Kind::Solid});
    return out;
  }
  static std::vector<std::pair<std::string, kit::Point_Type>> Texts() {
    std::vector<std::pair<std::string, kit::Point_Type>> out;
    const kit::gfx::Picture_Type* p = kit::gfx::Window_Picture(kit::Main_Window);
    if (p == nullptr) return out;
    for (const auto& it : p->List)
      if (it.Kind == kit::gfx::Item_Kind::Text) out.emplace_back(it.Text, it.Points[0]);
    return out;
  }
  static bool Has_Text(const std::string& t) {
    for (const auto& [text, at] : Texts())
      if (text == t) return true;
    return false;
  }
  /// Pixel of a point of the net (1/angstrom).
  kit::Point_Type Pixel(double x, double y) {
    kit::Draw_On_Window(kit::Main_Window);
    return kit::User_To_Pixels(x * r().Display.Plot_Scale, y * r().Display.Plot_Scale);
  }
  static std::string Info_Text() {
    const kit::Window_Record* w = kit::Model_Window(kit::Info_Window());
    return w ? w->Text : "";
  }
  static bool Recorded(const std::string& line) {
    const std::vector<std::string>& record = kit::Headless_Record();
    return std::find(record.begin(), record.end(), line) != record.end();
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const std::string& line : kit::Headless_Record())
      if (line.rfind("box ", 0) == 0) boxes.push_back(line);
    return boxes;
  }
  Rivelo_Type& r() { return *r_; }

  fs::path dir_;
  std::string here_, old_home_;
  std::unique_ptr<Rivelo_Type> r_ = std::make_unique<Rivelo_Type>();
};

/// One point of the cctbx net.
struct Oracle_Point {
  int h, l;
  double x, y;
  bool absent;
};

/// The net cctbx gives (tools/rivelo_net_oracle.py, pinned in tests/data).
std::vector<Oracle_Point> Cctbx_Net() {
  std::ifstream in(std::string(RV_WINDOW_DATA) + "/h0l_net_reference.txt");
  std::vector<Oracle_Point> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Oracle_Point o{};
    int absent = 0;
    if (fields >> o.h >> o.l >> o.x >> o.y >> absent) {
      o.absent = absent != 0;
      out.push_back(o);
    }
  }
  return out;
}

TEST_F(Window_Test, TheH0lNetsDiscsAndAbsencesSitWhereCctbxPutsThem) {
  Open_H0l();
  Command(Cmd_Absences);
  const std::vector<Oracle_Point> net = Cctbx_Net();
  ASSERT_GT(net.size(), 50u) << "the cctbx oracle gave no net";
  const std::vector<Item_View> items = Circles();
  const uint32_t magenta = 0xFF00FF;
  std::vector<Item_View> discs, absences;
  for (const Item_View& it : items) {
    if (it.Solid && it.R > 0.5) discs.push_back(it);
    if (!it.Solid && it.Colour == magenta) absences.push_back(it);
  }
  ASSERT_FALSE(discs.empty());
  // Each disc stands on a point of the cctbx net that the group lets through.
  auto nearest = [&](const Item_View& it, double& dist) {
    const Oracle_Point* best = nullptr;
    dist = 1e30;
    for (const Oracle_Point& o : net) {
      const kit::Point_Type px = Pixel(o.x, o.y);
      const double d = std::hypot(px.X - it.X, px.Y - it.Y);
      if (d < dist) { dist = d; best = &o; }
    }
    return best;
  };
  for (const Item_View& it : discs) {
    double dist = 0;
    const Oracle_Point* o = nearest(it, dist);
    ASSERT_NE(o, nullptr);
    EXPECT_LT(dist, 0.5) << "disc at " << it.X << " " << it.Y;
    EXPECT_FALSE(o->absent) << o->h << " 0 " << o->l;
  }
  // Every absent point of the net, and only those, gets an open circle.
  std::set<std::pair<int, int>> circled;
  for (const Item_View& it : absences) {
    double dist = 0;
    const Oracle_Point* o = nearest(it, dist);
    ASSERT_NE(o, nullptr);
    EXPECT_LT(dist, 0.5);
    EXPECT_TRUE(o->absent) << o->h << " 0 " << o->l;
    circled.insert({o->h, o->l});
  }
  int n_absent = 0;
  for (const Oracle_Point& o : net) n_absent += o.absent;
  EXPECT_EQ(static_cast<int>(circled.size()), n_absent);
  EXPECT_EQ(absences.size(), circled.size());
  EXPECT_TRUE(Has_Text("K= 0"));
  EXPECT_TRUE(Has_Text("c*"));
  EXPECT_TRUE(Has_Text("a*"));
}

TEST_F(Window_Test, TheIndexedDrawingDrawsWhatThePairwiseComparisonDraws) {
  Open_H0l();
  for (const int32_t layer : {0, 1, -2}) {
    r().Model.Layer_Index[1] = layer;
    for (const int32_t source : {0, 1, 2}) {
      kit::Draw_On_Window(kit::Main_Window);
      kit::Clear_Area(0);
      Draw_Intensities(r(), source);
      const auto fast = kit::gfx::Window_Picture(kit::Main_Window)->List;
      kit::Clear_Area(0);
      Draw_Intensities_Pairwise(r(), source);
      const auto slow = kit::gfx::Window_Picture(kit::Main_Window)->List;
      EXPECT_EQ(fast.size(), slow.size()) << layer << " " << source;
      EXPECT_TRUE(fast == slow) << layer << " " << source;
    }
  }
}

TEST_F(Window_Test, LayersStepWithinTheIndexRangeAndTheTitleFollows) {
  Open_H0l();
  const int32_t top = r().Model.Index_Range[1][1];
  const int32_t bottom = r().Model.Index_Range[1][0];
  ASSERT_GT(top, 0);
  for (int32_t i = 0; i < top + 3; ++i) Command(Cmd_Up);
  EXPECT_EQ(r().Model.Layer_Index[1], top);
  EXPECT_TRUE(Has_Text("K= " + std::to_string(top)));
  for (int32_t i = 0; i < top - bottom + 3; ++i) Command(Cmd_Down);
  EXPECT_EQ(r().Model.Layer_Index[1], bottom);
  // Choosing the view already shown changes nothing; a* shows the 0kl net.
  Command(Cmd_View_B);
  EXPECT_EQ(r().Model.Layer_Index[1], bottom);
  Command(Cmd_View_A);
  EXPECT_EQ(r().Model.Layer_Axis, 1);
  EXPECT_TRUE(kit::Item_Checked(Cmd_View_A));
  EXPECT_FALSE(kit::Item_Checked(Cmd_View_B));
  EXPECT_TRUE(Has_Text("b*"));
}

TEST_F(Window_Test, TogglesAndSourcesChangeWhatIsDrawn) {
  Open_H0l();
  auto discs = [&] {
    int n = 0;
    for (const Item_View& it : Circles()) n += it.Solid && it.R > 0.5;
    return n;
  };
  EXPECT_TRUE(kit::Item_Checked(Cmd_Observed));
  const int shown = discs();
  EXPECT_GT(shown, 0);
  Command(Cmd_Observed);
  EXPECT_EQ(discs(), 0);
  Command(Cmd_Observed);
  EXPECT_EQ(discs(), shown);
  Command(Cmd_I_Calc);
  EXPECT_EQ(r().Model.Int_Source, 1);
  EXPECT_TRUE(kit::Item_Checked(Cmd_I_Calc));
  EXPECT_FALSE(kit::Item_Checked(Cmd_I_Obs));
  // Resolution circles: one at d = 2 passes through the net point nearest to it.
  r().Display.N_Circles = 1;
  r().Display.Circle_D[0] = 2.0f;
  Command(Cmd_Circles);
  bool found = false;
  for (const Item_View& it : Circles()) {
    const kit::Point_Type o = Pixel(0, 0);
    if (!it.Solid && std::fabs(it.X - o.X) < 0.01 && std::fabs(it.Y - o.Y) < 0.01) {
      found = true;
      EXPECT_NEAR(it.R, 0.5 * r().Display.Plot_Scale, 0.02 * r().Display.Plot_Scale);
    }
  }
  EXPECT_TRUE(found);
  // The reciprocal cell: the two lines that leave the origin are blue (beside the two
  // strokes of the origin's marker).
  auto blue_lines = [] {
    int blue = 0;
    for (const auto& it : kit::gfx::Window_Picture(kit::Main_Window)->List)
      blue += it.Kind == kit::gfx::Item_Kind::Path && it.Colour == 0x0000FF && it.Points.size() == 2;
    return blue;
  };
  const int marker = blue_lines();
  Command(Cmd_Cell_Grid);
  EXPECT_TRUE(r().Display.Show_Cell_2D);
  EXPECT_EQ(blue_lines(), marker + 2);
}

// File > Export Plot asks for the name, proposing the input's, and writes that file alone: the
// PostScript item as PostScript, the SVG or PDF item in the format its extension names. A name
// without one gets the format's extension, and that file, which the user did not name, is
// replaced only after a question; Cancel writes nothing.
TEST_F(Window_Test, ExportsGoToTheNamesTheUserGives) {
  Open_H0l({"file " + Example("monoclinic.ps"), "file " + Example("h0l.svg"), "file " + Example("h0l.pdf"),
            "file " + Example("h0l"), "answer no", "answer ok", "cancel", "file " + Example("plain")});
  Command(Cmd_Export_PS);
  EXPECT_TRUE(Recorded("selector Export Plot as PostScript offers monoclinic.ps"));
  Command(Cmd_Export_SVG_PDF);
  EXPECT_TRUE(Recorded("selector Export Plot as SVG or PDF offers monoclinic.svg"));
  EXPECT_FALSE(fs::exists(dir_ / "data" / "h0l.pdf"));
  Command(Cmd_Export_SVG_PDF);
  for (const char* name : {"monoclinic.ps", "h0l.svg", "h0l.pdf"})
    EXPECT_GT(fs::file_size(dir_ / "data" / name), 500u) << name;
  EXPECT_FALSE(fs::exists(dir_ / "data" / "monoclinic.svg"));
  EXPECT_FALSE(fs::exists(dir_ / "data" / "monoclinic.pdf"));
  std::ifstream svg(dir_ / "data" / "h0l.svg");
  std::stringstream text;
  text << svg.rdbuf();
  EXPECT_NE(text.str().find("<svg"), std::string::npos);
  std::ifstream pdf(dir_ / "data" / "h0l.pdf");
  std::string head;
  std::getline(pdf, head);
  EXPECT_EQ(head.rfind("%PDF", 0), 0u) << head;
  EXPECT_NE(Info_Text().find("h0l.svg"), std::string::npos);
  // A name without an extension: h0l.svg, which the user did not name this time, is asked
  // about (No): it stays as it was.
  fs::resize_file(dir_ / "data" / "h0l.svg", 10);
  Command(Cmd_Export_SVG_PDF);
  EXPECT_EQ(fs::file_size(dir_ / "data" / "h0l.svg"), 10u);
  EXPECT_TRUE(Recorded("box exclamation|rivelo|The plot " + Example("h0l.svg") + " exists already.\r\nReplace it? -> no"))
      << ::testing::PrintToString(Boxes());
  // Cancelled: nothing; a name without an extension gets the format's.
  Command(Cmd_Export_PS);
  Command(Cmd_Export_PS);
  EXPECT_GT(fs::file_size(dir_ / "data" / "plain.ps"), 500u);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  // Drawing goes to the main window again afterwards.
  Command(Cmd_Up);
  EXPECT_TRUE(Has_Text("K= 1"));
}

TEST_F(Window_Test, HelpListAndEditGiveTheirEvidentAction) {
  Start({"answer ok", "answer ok", "file " + Example("monoclinic.qkd"), "answer ok", "answer ok"});
  Command(Cmd_Help);
  Command(Cmd_Edit_Input);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_NE(Boxes()[0].find("help"), std::string::npos) << Boxes()[0];
  EXPECT_NE(Boxes()[1].find("No input file is open"), std::string::npos) << Boxes()[1];
  Command(Cmd_Open);
  Command(Cmd_List_Reflections);
  EXPECT_NE(Info_Text().find("List of reflections: " + std::to_string(r().Model.Refl_List.NRef)), std::string::npos);
  const orvl::Hkl_Refl_Type& first = r().Model.Refl_List.Ref[0];
  char line[64];
  std::snprintf(line, sizeof line, "%5d%4d%4d", first.H[0], first.H[1], first.H[2]);
  EXPECT_NE(Info_Text().find(line), std::string::npos);
  Command(Cmd_Edit_Input);
  bool editor = false;
  for (const auto& [id, w] : kit::Shown_Model()->Windows) editor = editor || w.Title == "Rivelo ASCII Editor";
  EXPECT_TRUE(editor);
}

TEST_F(Window_Test, TheAboutBoxShowsTheVersion) {
  Start({"button 1"});
  Command(Cmd_About);
  bool shown = false;
  for (const std::string& line : kit::Headless_Record()) shown = shown || line.rfind("dialog 122 shown", 0) == 0;
  EXPECT_TRUE(shown);
  EXPECT_FALSE(kit::Dialog_Loaded(Dialog_About));
}

TEST_F(Window_Test, CloseReturnsToTheTitleScreen) {
  Open_H0l();
  EXPECT_FALSE(kit::Item_Greyed(Cmd_Close));
  Command(Cmd_Close);
  for (const int32_t c : {Cmd_Close, Cmd_Print, Cmd_View_2D, Cmd_View_3D}) EXPECT_TRUE(kit::Item_Greyed(c)) << c;
  for (const int32_t p : {2, 4, 6}) EXPECT_EQ(kit::Status_Text(kit::Main_Window, p), "") << p;
  EXPECT_TRUE(Has_Text("Reciprocal Lattice Visualizer"));
  EXPECT_FALSE(r().Display.Mode_2D);
  EXPECT_TRUE(r().Shell.Export_Base.empty());
}

TEST_F(Window_Test, AFailedOpenKeepsThePreviousView) {
  std::ofstream(dir_ / "data" / "broken.qkd") << "Title nothing\nCell 1 2\n";
  Start({"file " + Example("monoclinic.qkd"), "file " + (dir_ / "data" / "broken.qkd").string(), "answer ok",
         "answer ok", "answer ok", "cancel"});
  Command(Cmd_Open);
  Command(Cmd_View_B);
  const auto before = Texts();
  Command(Cmd_Open);
  EXPECT_FALSE(Boxes().empty());
  EXPECT_TRUE(Has_Text("K= 0"));
  // The crystal shown is the one read before, and it works in that file's folder.
  EXPECT_EQ(r().Model.Read_Status, 0);
  EXPECT_EQ(fs::path(r().Model.Input_File).filename().string(), "monoclinic.qkd");
  EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::path(Example("monoclinic.qkd")).parent_path()));
}

TEST_F(Window_Test, DetermineUnitCellListsTheKnownCellInTheConsole) {
  Open_H0l();
  Command(Cmd_Determine_Cell);
  const std::string text = Info_Text();
  EXPECT_NE(text.find("Best Cell: Monoclinic, primitive cell"), std::string::npos) << text;
  const auto at = text.find("a,b,c:");
  ASSERT_NE(at, std::string::npos);
  std::istringstream in(text.substr(at + 6));
  double a = 0, b = 0, c = 0;
  in >> a >> b >> c;
  // The conventional cell cctbx gives for the model (search_reference.txt).
  EXPECT_NEAR(a, 6.10, 0.03);
  EXPECT_NEAR(b, 8.30, 0.03);
  EXPECT_NEAR(c, 9.18159, 0.03);
}

// The b* net is built on (a*, c*): the legend names the arrow along x a* and the other c*,
// so that the l-odd absences of P 1 21/c 1 are seen on c*.
TEST_F(Window_Test, TheLegendOfTheBNetNamesItsAxesInTheNetsOrder) {
  Open_H0l();
  std::optional<kit::Point_Type> a, c;
  for (const auto& [text, at] : Texts()) {
    if (text == "a*") a = at;
    if (text == "c*") c = at;
  }
  ASSERT_TRUE(a && c);
  // The arrow along x (the net's first vector, a*) lies below the inclined one.
  EXPECT_GT(a->Y, c->Y + 5.0);
  // The net's first vector is a*: (1 0 0) stands on x, at |a*| from the origin.
  const orvl::Real_Matrix_Type gr(r().Model.Cells[0].GR);
  for (int32_t i = 0; i < r().Model.Net_List.NRef; ++i) {
    const auto& h = r().Model.Net_List.Ref[static_cast<std::size_t>(i)].H;
    if (h[0] != 1 || h[1] != 0 || h[2] != 0) continue;
    const auto& p = r().Model.Net_Xyz[static_cast<std::size_t>(i)];
    const std::array<float, 3> a_star{1.0f, 0.0f, 0.0f};
    EXPECT_NEAR(p[0], orvl::Norm_With_MetricR(a_star, gr), 1e-4f);
    EXPECT_NEAR(p[1], 0.0f, 1e-5f);
  }
}

/// The group and the h0l absences that cctbx gives in the cell the search finds
/// (tools/rivelo_reference.py, pinned in the model's tests/data).
std::pair<std::string, std::set<std::pair<int, int>>> Found_Setting() {
  std::ifstream in(std::string(RV_WINDOW_DATA) + "/../../../tests/data/search_reference.txt");
  std::string group;
  std::set<std::pair<int, int>> absent;
  for (std::string line; std::getline(in, line);) {
    const std::string g = "monoclinic found group ", a = "monoclinic found h0l absent ";
    if (line.rfind(g, 0) == 0) group = line.substr(g.size());
    if (line.rfind(a, 0) != 0) continue;
    std::istringstream numbers(line.substr(a.size()));
    for (int h = 0, l = 0; numbers >> h >> l;) absent.insert({h, l});
  }
  return {group, absent};
}

// After Determine Unit Cell the found cell's indices are used: the group is carried into its
// setting (P 1 21/n 1 for the example), with its absences, and the angles that the group
// holds at 90 degrees are exactly 90.
TEST_F(Window_Test, DetermineUnitCellCarriesTheGroupIntoTheFoundCell) {
  Open_H0l();
  const auto [group, absent] = Found_Setting();
  ASSERT_FALSE(group.empty());
  ASSERT_GT(absent.size(), 10u);
  Command(Cmd_Determine_Cell);
  const Viewer_Model_Type& m = r().Model;
  // Spelled as cctbx spells it, in the status bar and the Info Window alike.
  EXPECT_EQ(orvl::Strip_Text(m.SpG.HM_Symbol), group);
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), group);
  EXPECT_EQ(m.Cells[0].Cell_Ang[0], 90.0f);
  EXPECT_EQ(m.Cells[0].Cell_Ang[2], 90.0f);
  EXPECT_NEAR(m.Cells[0].Cell_Ang[1], 104.17, 0.3);
  EXPECT_NE(Info_Text().find("Space group in the cell found: " + group), std::string::npos) << Info_Text();
  for (int h = -3; h <= 3; ++h)
    for (int l = -3; l <= 3; ++l) {
      if (h == 0 && l == 0) continue;
      EXPECT_EQ(orvl::Is_Hkl_Absent(Hkl_Vector{h, 0, l}, m.SpG), absent.count({h, l}) == 1) << h << " 0 " << l;
    }
  // The h0l net shown again in the found cell circles its absences.
  Command(Cmd_Absences);
  int32_t absent_points = 0;
  for (int32_t i = 0; i < m.Net_List.NRef; ++i) {
    const auto& rec = m.Net_List.Ref[static_cast<std::size_t>(i)];
    if (rec.S >= m.D_Min && orvl::Is_Hkl_Absent(rec.H, m.SpG)) ++absent_points;
  }
  int32_t circled = 0;
  for (const Item_View& it : Circles()) circled += !it.Solid && it.Colour == 0xFF00FF;
  EXPECT_GT(absent_points, 0);
  EXPECT_EQ(circled, absent_points);
}

TEST_F(Window_Test, ClosingTheProfileOrInfoWindowDoesNotEndTheLoop) {
  Open_H0l();
  Command(Cmd_List_Reflections);
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Close_Request;
  m.Window = kit::Info_Window();
  ASSERT_GT(m.Window, 0);
  EXPECT_TRUE(Dispatch_Message(r(), m));
  m.Window = kit::Main_Window;
  EXPECT_FALSE(Dispatch_Message(r(), m));
}

// ---------------------------------------------------------------------------
// End to end: the executable on a script
// ---------------------------------------------------------------------------
TEST_F(Window_Test, TheProgramOpensShowsIndexesExportsAndKeepsTheFolder) {
  const fs::path script = dir_ / "script.txt";
  std::ofstream(script) << "menu 40007\nfile " << Example("monoclinic.qkd")
                        << "\nmenu 40101\nmenu 40027\nmenu 40009\nfile " << Example("monoclinic.svg") << "\nmenu 40113\n";
  const fs::path out = dir_ / "out.txt";
  const std::string cmd = "cd '" + dir_.string() + "' && HOME='" + (dir_ / "home").string() + "' KIT_SCRIPT='" +
                          script.string() + "' '" + RIVELO_EXE + "' > '" + out.string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream rec(out);
  std::stringstream text;
  text << rec.rdbuf();
  EXPECT_NE(text.str().find("record: status 0 4 P 1 21/c 1"), std::string::npos) << text.str();
  // The measured crystal opens in the 3-D view; View in b* shows its h0l net.
  const auto in_3d = text.str().find("record: menu 40112 checked");
  const auto in_2d = text.str().find("record: menu 40101 checked");
  EXPECT_NE(in_3d, std::string::npos);
  EXPECT_NE(in_2d, std::string::npos);
  EXPECT_LT(in_3d, in_2d);
  EXPECT_NE(text.str().find("record: status 0 2       6.10"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "data" / "monoclinic.svg"));
  EXPECT_FALSE(fs::exists(dir_ / "data" / "monoclinic.pdf"));  // the one file named
  std::ifstream set(dir_ / "home" / ".kst" / "rivs.set");
  std::stringstream s;
  s << set.rdbuf();
  std::istringstream in(s.str());
  EXPECT_EQ(Read_Settings_Text(in), (dir_ / "data").string());
}

TEST_F(Window_Test, TheFileOfTheCommandLineIsOpenedFromTheWorkingFolder) {
  // rivelo monoclinic.qkd, as the README gives it, after a run that left another folder in
  // the settings: the file is read where the program was started, and shown.
  fs::create_directories(dir_ / "work");
  for (const char* name : {"monoclinic.qkd", "monoclinic.ang"}) fs::copy_file(Example(name), dir_ / "work" / name);
  fs::create_directories(dir_ / "home" / ".kst");
  std::ofstream(dir_ / "home" / ".kst" / "rivs.set") << "! Last Working Directory \n  LastDirectory = "
                                                      << dir_.string() << "\n";
  const fs::path script = dir_ / "script.txt";
  std::ofstream(script) << "menu 40113\n";
  const fs::path out = dir_ / "out.txt";
  const std::string cmd = "cd '" + (dir_ / "work").string() + "' && HOME='" + (dir_ / "home").string() + "' KIT_SCRIPT='" +
                          script.string() + "' '" + RIVELO_EXE + "' monoclinic.qkd > '" + out.string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream rec(out);
  std::stringstream text;
  text << rec.rdbuf();
  EXPECT_NE(text.str().find("record: status 0 4 P 1 21/c 1"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("record: status 0 2       6.10"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("Error Message"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace rivelo

namespace rivelo {
namespace {

class Pointer_Test : public Window_Test {};

TEST_F(Pointer_Test, AClickPicksTheNetPointWithinFivePixelsAndTheMoveShowsItsIndices) {
  Open_H0l();
  // The net point 2 0 -2 of the h0l net, at its pixel and 4 and 7 pixels off.
  std::size_t at = 0;
  for (std::size_t i = 0; i < r().Model.Net_List.Ref.size(); ++i)
    if (r().Model.Net_List.Ref[i].H == Hkl_Vector{2, 0, -2}) at = i;
  const Vec3 p = r().Model.Net_Xyz[at];
  const kit::Point_Type px = Pixel(p[0], p[1]);
  struct Case {
    double dx;
    Hkl_Vector selected;
  };
  for (const Case& c : {Case{0.0, {2, 0, -2}}, Case{4.0, {2, 0, -2}}, Case{7.0, {0, 0, 0}}}) {
    kit::Message_Type m;
    m.Kind = kit::Message_Kind::Press;
    m.Value = kit::Button_Left;
    m.Pixel_X = static_cast<int32_t>(std::lround(px.X + c.dx));
    m.Pixel_Y = static_cast<int32_t>(std::lround(px.Y));
    Dispatch_Message(r(), m);
    EXPECT_EQ(r().Display.Selected_Hkl, c.selected) << c.dx;
  }
  kit::Message_Type move;
  move.Kind = kit::Message_Kind::Move;
  move.Pixel_X = static_cast<int32_t>(std::lround(px.X));
  move.Pixel_Y = static_cast<int32_t>(std::lround(px.Y));
  Dispatch_Message(r(), move);
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 6), "2  0  -2");
  // In layer k = 1 the same point shows k = 1.
  Command(Cmd_Up);
  Dispatch_Message(r(), move);
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 6), "2  1  -2");
}

}  // namespace
}  // namespace rivelo

// ---------------------------------------------------------------------------
// The profile window
// ---------------------------------------------------------------------------
namespace rivelo {
namespace {

Point_Rec Measured(float x, float y, float z, float intensity) {
  Point_Rec p;
  p.Position = {x, y, z};
  p.Intensity = intensity;
  return p;
}

TEST(Profile_Points, TakenWithinTheLayerAndHalfAnIndexAroundTheReflection) {
  struct Case {
    int32_t layer_axis;
    Vec3 at;
    bool taken;
    double x, y;
  };
  // Reflection 1 -1 2; the held axis within 0.05, the others within 0.5, bounds included.
  const Case cases[] = {
      {2, {1.0f, -1.05f, 2.0f}, true, 1.0, 2.0},   // on the bound of the held axis
      {2, {1.0f, -0.95f, 2.0f}, true, 1.0, 2.0},   // the other bound (not exact in single precision)
      {2, {1.0f, -1.06f, 2.0f}, false, 0, 0},
      {2, {1.5f, -1.0f, 1.5f}, true, 1.5, 1.5},    // the corners of the square around it
      {2, {0.5f, -1.0f, 2.5f}, true, 0.5, 2.5},
      {2, {1.51f, -1.0f, 2.0f}, false, 0, 0},
      {2, {1.0f, -1.0f, 2.51f}, false, 0, 0},
      {1, {1.04f, -0.7f, 2.3f}, true, -0.7, 2.3},  // h held: k and l in the plane
      {1, {1.0f, -1.6f, 2.0f}, false, 0, 0},
      {3, {0.6f, -0.8f, 1.96f}, true, 0.6, -0.8},  // l held: h and k in the plane
      {3, {1.0f, -1.0f, 2.1f}, false, 0, 0},
      {4, {1.0f, -1.0f, 2.0f}, false, 0, 0},       // a [uvw] view takes none
  };
  for (const Case& c : cases) {
    Viewer_Model_Type m;
    m.Layer_Axis = c.layer_axis;
    m.Point_List = {Measured(c.at[0], c.at[1], c.at[2], 7.0f)};
    m.N_Measured = 1;
    const Profile_Points_Type p = Collect_Profile_Points(m, {1, -1, 2});
    SCOPED_TRACE(testing::Message() << c.layer_axis << ": " << c.at[0] << " " << c.at[1] << " " << c.at[2]);
    ASSERT_EQ(p.X.size(), c.taken ? 1u : 0u);
    if (!c.taken) continue;
    EXPECT_NEAR(p.X[0], c.x, 1e-6);
    EXPECT_NEAR(p.Y[0], c.y, 1e-6);
    EXPECT_EQ(p.I[0], 7.0);
  }
}

TEST(Profile_Points, OnlyTheFirstThousandInListOrderAndOnlyThoseCounted) {
  Viewer_Model_Type m;
  m.Layer_Axis = 3;
  for (int32_t i = 0; i < 1500; ++i) {
    m.Point_List.push_back(Measured(0.0003f * static_cast<float>(i), 0.0f, 0.0f, static_cast<float>(i)));
    if (i % 3 == 0) m.Point_List.push_back(Measured(3.0f, 0.0f, 0.0f, -1.0f));  // out of reach
  }
  m.N_Measured = static_cast<int32_t>(m.Point_List.size());
  const Profile_Points_Type p = Collect_Profile_Points(m, {0, 0, 0});
  ASSERT_EQ(p.I.size(), 1000u);
  for (std::size_t i = 0; i < p.I.size(); ++i) ASSERT_EQ(p.I[i], static_cast<double>(i));
  m.N_Measured = 10;  // the list may hold more than was read
  EXPECT_EQ(Collect_Profile_Points(m, {0, 0, 0}).I.size(), 7u);
}

TEST(Profile_View, TheAzimuthAndElevationADragGives) {
  EXPECT_EQ(Profile_View_Azimuth(-2.0), 358.0);
  EXPECT_EQ(Profile_View_Azimuth(90.0), 90.0);
  EXPECT_EQ(Profile_View_Azimuth(400.0), 0.0);
  EXPECT_EQ(Profile_View_Azimuth(-400.0), 0.0);
  Display_State_Type d = Initial_Display_State();
  EXPECT_EQ(d.Profile_Elevation, 22.5f);
  EXPECT_EQ(d.Profile_Azimuth, 0.0f);
  Turn_Profile(d, 0.0, 0.0);  // no move either way lowers both
  EXPECT_EQ(d.Profile_Azimuth, -2.0f);
  EXPECT_EQ(d.Profile_Elevation, 20.5f);
  for (int i = 0; i < 20; ++i) Turn_Profile(d, 1.0, 1.0);
  EXPECT_EQ(d.Profile_Azimuth, 38.0f);
  EXPECT_EQ(d.Profile_Elevation, 45.0f);  // held at 45
  for (int i = 0; i < 200; ++i) Turn_Profile(d, -1.0, -1.0);
  EXPECT_EQ(d.Profile_Azimuth, -2.0f);  // -362 keeps its sign: -2
  EXPECT_EQ(d.Profile_Elevation, 0.0f);
}

class Profile_Test : public Window_Test {
 protected:
  /// A peak of measured points around 1 0 1 in layer k = 0 of the h0l net, on a 21 x 21 grid.
  void Measure_Peak() {
    auto& m = r().Model;
    m.Point_List.clear();
    for (int32_t i = -10; i <= 10; ++i)
      for (int32_t j = -10; j <= 10; ++j) {
        const float dx = 0.04f * static_cast<float>(i), dz = 0.04f * static_cast<float>(j);
        m.Point_List.push_back(Measured(1.0f + dx, 0.01f, 1.0f + dz, 100.0f * std::exp(-(dx * dx + dz * dz) / 0.02f)));
      }
    m.N_Measured = static_cast<int32_t>(m.Point_List.size());
  }
  void Press(int32_t window, int32_t button, int32_t x, int32_t y) { Pointer(kit::Message_Kind::Press, window, button, x, y); }
  void Pointer(kit::Message_Kind kind, int32_t window, int32_t button, int32_t x, int32_t y) {
    kit::Message_Type m;
    m.Kind = kind;
    m.Window = window;
    m.Value = button;
    m.Pixel_X = x;
    m.Pixel_Y = y;
    Dispatch_Message(r(), m);
  }
  static std::size_t Items(int32_t window, kit::gfx::Item_Kind kind) {
    const kit::gfx::Picture_Type* p = kit::gfx::Window_Picture(window);
    std::size_t n = 0;
    if (p != nullptr)
      for (const auto& it : p->List) n += it.Kind == kind;
    return n;
  }
  static std::vector<std::string> Texts_Of(int32_t window) {
    std::vector<std::string> out;
    if (const kit::gfx::Picture_Type* p = kit::gfx::Window_Picture(window))
      for (const auto& it : p->List)
        if (it.Kind == kit::gfx::Item_Kind::Text) out.push_back(it.Text);
    return out;
  }
};

TEST_F(Profile_Test, ARightClickMapsTheLastClickedReflectionAndTheNetStaysInTheMainWindow) {
  Open_H0l();
  Measure_Peak();
  r().Display.Selected_Hkl = {1, 0, 1};
  const std::size_t discs = Circles().size();
  ASSERT_GT(discs, 0u);
  Press(kit::Main_Window, kit::Button_Right, 10, 10);
  const int32_t w = r().Shell.Profile_Window;
  ASSERT_GT(w, 0);
  EXPECT_EQ(kit::Window_Title(w), "HKL 1  0  1");
  EXPECT_EQ(kit::Window_Width(w), 400);
  const std::size_t lines = Items(w, kit::gfx::Item_Kind::Path);
  EXPECT_GT(lines, 5u);  // the contour lines of the peak
  // The main window is redrawn as before and the profile is left alone.
  kit::Message_Type expose;
  expose.Kind = kit::Message_Kind::Expose;
  expose.Window = kit::Main_Window;
  Dispatch_Message(r(), expose);
  EXPECT_EQ(Circles().size(), discs);
  EXPECT_EQ(Items(w, kit::gfx::Item_Kind::Path), lines);
  // A second right click reuses the window; closing it lets the next one open anew.
  Press(kit::Main_Window, kit::Button_Right, 10, 10);
  EXPECT_EQ(r().Shell.Profile_Window, w);
  kit::Message_Type close;
  close.Kind = kit::Message_Kind::Close_Request;
  close.Window = w;
  EXPECT_TRUE(Dispatch_Message(r(), close));
  EXPECT_EQ(r().Shell.Profile_Window, -1);
  Press(kit::Main_Window, kit::Button_Right, 10, 10);
  EXPECT_GT(r().Shell.Profile_Window, 0);
}

TEST_F(Profile_Test, TheMeasuredPointsOfAnInputFileAreMappedAroundTheReflection) {
  // The input names a file of measured points (h k l intensity): a peak at 2 0 -2.
  {
    std::ofstream qkd(dir_ / "data" / "measured.qkd");
    std::ifstream example(dir_ / "data" / "monoclinic.qkd");
    for (std::string line; std::getline(example, line);)
      if (line.rfind("ANGFIL", 0) != 0) qkd << line << "\n";
    qkd << "REFFIL measured.dat\n";
    std::ofstream dat(dir_ / "data" / "measured.dat");
    for (int i = -8; i <= 8; ++i)
      for (int j = -8; j <= 8; ++j) {
        const double dx = 0.05 * i, dz = 0.05 * j;
        dat << 2.0 + dx << " " << 0.02 << " " << -2.0 + dz << " " << 50.0 * std::exp(-(dx * dx + dz * dz) / 0.03)
            << "\n";
      }
  }
  Start({"file " + Example("measured.qkd"), "answer ok", "answer ok", "answer ok", "answer ok"});
  Command(Cmd_Open);
  ASSERT_EQ(r().Model.Read_Status, 0);
  ASSERT_EQ(r().Model.N_Measured, 17 * 17);
  Command(Cmd_View_B);
  std::size_t at = 0;
  for (std::size_t i = 0; i < r().Model.Net_List.Ref.size(); ++i)
    if (r().Model.Net_List.Ref[i].H == Hkl_Vector{2, 0, -2}) at = i;
  const kit::Point_Type px = Pixel(r().Model.Net_Xyz[at][0], r().Model.Net_Xyz[at][1]);
  const auto x = static_cast<int32_t>(std::lround(px.X)), y = static_cast<int32_t>(std::lround(px.Y));
  Press(kit::Main_Window, kit::Button_Left, x, y);
  ASSERT_EQ(r().Display.Selected_Hkl, (Hkl_Vector{2, 0, -2}));
  Press(kit::Main_Window, kit::Button_Right, x, y);
  ASSERT_GT(r().Shell.Profile_Window, 0);
  EXPECT_EQ(kit::Window_Title(r().Shell.Profile_Window), "HKL 2  0  -2");
  EXPECT_GT(Items(r().Shell.Profile_Window, kit::gfx::Item_Kind::Path), 5u);
  EXPECT_TRUE(Texts_Of(r().Shell.Profile_Window).empty());
}

TEST_F(Profile_Test, WithNoPointTakenTheWindowSaysSo) {
  Open_H0l();
  struct Case {
    const char* what;
    std::vector<Point_Rec> points;
    std::string says;
  };
  const Case cases[] = {
      {"none measured", {}, "No measured points around this reflection"},
      {"none near", {Measured(3.0f, 0.0f, 3.0f, 5.0f)}, "No measured points around this reflection"},
      {"all on a line",
       {Measured(0.9f, 0.0f, 1.0f, 1.0f), Measured(1.0f, 0.0f, 1.0f, 2.0f), Measured(1.1f, 0.0f, 1.0f, 3.0f)},
       "The points around this reflection span no area"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r().Model.Point_List = c.points;
    r().Model.N_Measured = static_cast<int32_t>(c.points.size());
    r().Display.Selected_Hkl = {1, 0, 1};
    Press(kit::Main_Window, kit::Button_Right, 10, 10);
    ASSERT_GT(r().Shell.Profile_Window, 0);
    EXPECT_EQ(Texts_Of(r().Shell.Profile_Window), std::vector<std::string>{c.says});
    EXPECT_EQ(kit::Window_Title(r().Shell.Profile_Window), "HKL 1  0  1");
  }
}

TEST_F(Profile_Test, ADragInTheProfileWindowTurnsTheSurfaceOfTheReflectionLastHovered) {
  Open_H0l();
  Measure_Peak();
  r().Display.Selected_Hkl = {1, 0, 1};
  Press(kit::Main_Window, kit::Button_Right, 10, 10);
  const int32_t w = r().Shell.Profile_Window;
  ASSERT_GT(w, 0);
  r().Display.Hover_Hkl = {1, 0, 1};
  Press(w, kit::Button_Left, 200, 200);
  EXPECT_TRUE(r().Display.Dragging);
  EXPECT_TRUE(kit::Report_On(kit::Report_Kind::Release));
  const std::size_t contour_items = Items(w, kit::gfx::Item_Kind::Path);
  // Right and up (pixels run downwards): the azimuth and the elevation grow by 2 a step.
  Pointer(kit::Message_Kind::Move, w, 0, 230, 170);
  Pointer(kit::Message_Kind::Move, w, 0, 260, 140);
  EXPECT_EQ(r().Display.Profile_Azimuth, 4.0f);
  EXPECT_EQ(r().Display.Profile_Elevation, 26.5f);
  EXPECT_EQ(kit::Window_Title(w), "HKL 1  0  1");
  EXPECT_GT(Items(w, kit::gfx::Item_Kind::Path), contour_items);  // the surface's cells
  // Leftwards: the azimuth falls below zero and keeps its sign.
  for (int i = 0; i < 3; ++i) Pointer(kit::Message_Kind::Move, w, 0, 250 - 10 * i, 140);
  EXPECT_EQ(r().Display.Profile_Azimuth, -2.0f);
  Pointer(kit::Message_Kind::Release, w, kit::Button_Left, 230, 140);
  EXPECT_FALSE(r().Display.Dragging);
  EXPECT_FALSE(kit::Report_On(kit::Report_Kind::Release));
  const float azimuth = r().Display.Profile_Azimuth;
  Pointer(kit::Message_Kind::Move, w, 0, 300, 100);
  EXPECT_EQ(r().Display.Profile_Azimuth, azimuth);  // no drag, no turn
}

}  // namespace
}  // namespace rivelo

// ---------------------------------------------------------------------------
// The 3-D view
// ---------------------------------------------------------------------------
namespace rivelo {
namespace {

TEST(Depth_Order, FromTheLastOrderOrAfreshTheSpotsComeByDepth) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<std::array<float, 5>> spots(500);
  for (auto& s : spots) s = {u(rng), u(rng), u(rng), 1.0f, 2.0f};
  auto sorted = [&](const std::vector<int32_t>& order) {
    if (order.size() != spots.size()) return false;
    std::vector<int32_t> seen(order);
    std::sort(seen.begin(), seen.end());
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (seen[i] != static_cast<int32_t>(i)) return false;  // a permutation
    for (std::size_t i = 1; i < order.size(); ++i)
      if (spots[static_cast<std::size_t>(order[i])][2] < spots[static_cast<std::size_t>(order[i - 1])][2]) return false;
    return true;
  };
  std::vector<int32_t> order;
  Order_By_Depth(spots, 500, order);
  EXPECT_TRUE(sorted(order));
  struct Turn {
    const char* what;
    float degrees;
  };
  // A small turn (a drag step), a large one, a half turn that reverses the order.
  for (const Turn t : {Turn{"2 degrees", 2.0f}, Turn{"60 degrees", 60.0f}, Turn{"180 degrees", 180.0f}}) {
    for (auto& s : spots) {
      const Vec3 v = orvl::Rotate_About_Y(Vec3{s[0], s[1], s[2]}, t.degrees);
      s = {v[0], v[1], v[2], s[3], s[4]};
    }
    Order_By_Depth(spots, 500, order);
    EXPECT_TRUE(sorted(order)) << t.what;
  }
  // An order of another count, or one with a number out of range, is made afresh.
  order = {7, 7, 7};
  Order_By_Depth(spots, 500, order);
  EXPECT_TRUE(sorted(order));
  order.assign(500, 0);
  order[3] = 900;
  Order_By_Depth(spots, 500, order);
  EXPECT_TRUE(sorted(order));
  // A depth that is no number is drawn first, without upsetting the sort.
  spots[10][2] = std::nanf("");
  order.clear();
  Order_By_Depth(spots, 500, order);
  EXPECT_EQ(order.front(), 10);
}

class Space_Test : public Window_Test {
 protected:
  /// Opens the monoclinic example (measured in bisecting geometry): the 3-D view.
  void Open_Angles(std::vector<std::string> more = {}) {
    std::vector<std::string> script{"file " + Example("monoclinic.qkd")};
    script.insert(script.end(), more.begin(), more.end());
    Start(script);
    Command(Cmd_Open);
    ASSERT_EQ(r().Model.Read_Status, 0);
    ASSERT_TRUE(r().Display.Mode_3D);
  }
  static const kit::gfx::Display_List& Bitmap_List(int32_t bitmap) { return kit::gfx::Gfx().Bitmaps.at(bitmap).List; }
  std::vector<Item_View> Spot_Discs() {
    std::vector<Item_View> out;
    for (const auto& it : Bitmap_List(r().Shell.Plot_Bitmap))
      if (it.Kind == kit::gfx::Item_Kind::Ellipse && it.Fill == kit::Fill_Kind::Solid)
        out.push_back({it.Points[0].X, it.Points[0].Y, it.Rx, it.Colour, true});
    return out;
  }
  struct Line_View {
    kit::Point_Type A, B;
    uint32_t Colour;
  };
  std::vector<Line_View> Lines() {
    std::vector<Line_View> out;
    for (const auto& it : Bitmap_List(r().Shell.Plot_Bitmap))
      if (it.Kind == kit::gfx::Item_Kind::Path && it.Points.size() == 2)
        out.push_back({it.Points[0], it.Points[1], it.Colour});
    return out;
  }
  /// Pixel of a point of the 3-D view (1/angstrom), the translation put in.
  kit::Point_Type View_Pixel(float x, float y) {
    const auto& d = r().Display;
    return Pixel(d.View_Centre[0] + x, d.View_Centre[1] + y);
  }
  void Pointer(kit::Message_Kind kind, int32_t x, int32_t y, int32_t state, int32_t button = kit::Button_Left) {
    kit::Message_Type m;
    m.Kind = kind;
    m.Window = kit::Main_Window;
    m.Value = button;
    m.Pixel_X = x;
    m.Pixel_Y = y;
    m.State = state;
    Dispatch_Message(r(), m);
  }
  std::size_t Spots_Shown() const {
    const auto& m = r_->Model;
    std::size_t n = 0;
    for (int32_t i = 0; i < m.N_Spots; ++i)
      n += m.Spot_Val[static_cast<std::size_t>(i)][4] >= m.D_Min && m.Spot_Tag[static_cast<std::size_t>(i)];
    return n;
  }
};

TEST_F(Space_Test, AFileWithAGeometryOpensInThe3DViewWithItsSpotsByDepth) {
  Open_Angles();
  const auto& m = r().Model;
  const auto& d = r().Display;
  EXPECT_FALSE(d.Mode_2D);
  EXPECT_TRUE(kit::Item_Checked(Cmd_View_3D));
  EXPECT_TRUE(kit::Item_Checked(Cmd_Rotate_XY));
  EXPECT_TRUE(d.Mouse_Rotate_XY);
  EXPECT_TRUE(d.Show_Observed);
  ASSERT_GT(r().Shell.Plot_Bitmap, 0);
  // Right after the spots and axes are built both matrices are the identity.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(d.Rotation_Matrix[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
      EXPECT_NEAR(d.Orientation_Matrix[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
    }
  // One disc a spot in use, of 0.007 1/angstrom, at its projection, farthest first.
  const std::vector<Item_View> discs = Spot_Discs();
  ASSERT_EQ(discs.size(), Spots_Shown());
  ASSERT_GT(discs.size(), 60u);
  std::vector<float> depth;
  for (const Item_View& it : discs) {
    EXPECT_NEAR(it.R, 0.007 * d.Plot_Scale, 1e-6);
    float best = 1e30f, z = 0;
    for (int32_t i = 0; i < m.N_Spots; ++i) {
      const auto& s = m.Spot_Val[static_cast<std::size_t>(i)];
      const kit::Point_Type p = Pixel(s[0], s[1]);
      const float dist = static_cast<float>(std::hypot(p.X - it.X, p.Y - it.Y));
      if (dist < best) { best = dist; z = s[2]; }
    }
    EXPECT_LT(best, 0.01f);
    depth.push_back(z);
  }
  EXPECT_TRUE(std::is_sorted(depth.begin(), depth.end()));
  // The axes of the first cell leave the origin in its colours.
  const kit::Point_Type o = Pixel(0, 0);
  std::set<uint32_t> axes;
  for (const Line_View& l : Lines())
    if (std::hypot(l.A.X - o.X, l.A.Y - o.Y) < 1e-6) axes.insert(l.Colour);
  EXPECT_EQ(axes, (std::set<uint32_t>{0x0000FF, 0xFF0000, 0x00FF00}));
  // An expose copies the picture again.
  kit::Message_Type expose;
  expose.Kind = kit::Message_Kind::Expose;
  kit::Draw_On_Window(kit::Main_Window);
  kit::Clear_Target(kit::Rgb(9, 9, 9));
  Dispatch_Message(r(), expose);
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, kit::Bitmap_Image(r().Shell.Plot_Bitmap).Pixels);
}

TEST_F(Space_Test, SpotsBelowTheLimitOrOutOfUseAreLeftOutAndTheNearerIsSeen) {
  Open_Angles();
  auto& m = r().Model;
  m.N_Spots = 4;
  m.Spot_Val.resize(4);
  m.Spot_Tag.assign(4, true);
  m.Spot_Val[0] = {0.1f, 0.1f, -0.2f, 10.0f, 2.0f};
  m.Spot_Val[1] = {0.1f, 0.1f, 0.3f, 90.0f, 2.0f};          // in front of the first
  m.Spot_Val[2] = {-0.2f, 0.0f, 0.0f, 50.0f, m.D_Min * 0.999f};  // just below the limit
  m.Spot_Val[3] = {0.0f, -0.2f, 0.0f, 50.0f, 2.0f};
  m.Spot_Tag[3] = false;
  r().Display.Depth_Order.clear();
  Draw_3D_View(r());
  const std::vector<Item_View> discs = Spot_Discs();
  ASSERT_EQ(discs.size(), 2u);
  // The last one drawn is the nearer spot, in the colour of the highest level.
  EXPECT_EQ(discs.back().Colour, 0xDF0000u);
  EXPECT_EQ(discs.front().Colour, 0x00FF00u);
  // Without the spots shown only the axes are drawn.
  Command(Cmd_Observed);
  EXPECT_FALSE(r().Display.Show_Observed);
  EXPECT_TRUE(Spot_Discs().empty());
  EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(Space_Test, TheLatticeLinesOfTheChosenCellInItsColours) {
  Open_Angles();
  auto& m = r().Model;
  m.Cells[1] = m.Cells[0];
  m.Cells[2] = m.Cells[0];
  m.N_Cells = 3;
  Build_Cell_Axes(m);
  r().Display.Show_Cell_Lattice = {false, false, true};
  Draw_3D_View(r());
  std::map<uint32_t, int> by_colour;
  for (const Line_View& l : Lines()) ++by_colour[l.Colour];
  // 7 x 7 lines in each of the three directions, in cell 3's colours; cell 1's axes.
  EXPECT_EQ(by_colour[0x0000BF], 49);
  EXPECT_EQ(by_colour[0x0000FB], 49);
  EXPECT_EQ(by_colour[0x03DEDE], 49);
  EXPECT_EQ(by_colour[0x0000FF] + by_colour[0xFF0000] + by_colour[0x00FF00], 3);
  EXPECT_EQ(Lines().size(), 150u);
  // The axes by depth: after a turn the nearest axis is drawn last.
  Pointer(kit::Message_Kind::Press, 300, 200, 0);
  Pointer(kit::Message_Kind::Move, 340, 230, kit::State_Left);
  Pointer(kit::Message_Kind::Release, 340, 230, 0);
  kit::Draw_On_Bitmap(r().Shell.Plot_Bitmap);
  kit::Clear_Target(0);
  Draw_Cell_Axes_Sorted(r(), 1);
  const std::vector<Line_View> sorted = Lines();
  ASSERT_EQ(sorted.size(), 3u);
  const std::map<uint32_t, std::size_t> axis_of{{0x0000FF, 1}, {0xFF0000, 2}, {0x00FF00, 3}};
  for (std::size_t i = 1; i < 3; ++i)
    EXPECT_LE(m.Cell_Axes_View[axis_of.at(sorted[i - 1].Colour)][2], m.Cell_Axes_View[axis_of.at(sorted[i].Colour)][2]);
}

TEST_F(Space_Test, DragsTurnShiftAndScaleWhatTheKeysAndModesSay) {
  Open_Angles();
  auto& m = r().Model;
  auto& d = r().Display;
  const auto spots0 = m.Spot_Val;
  const auto axes0 = m.Cell_Axes;
  const auto view0 = m.Cell_Axes_View;
  const int32_t h = kit::Window_Height(kit::Main_Window);
  auto reset = [&] {
    m.Spot_Val = spots0;
    m.Cell_Axes = axes0;
    m.Cell_Axes_View = view0;
    d.View_Centre = {0, 0};
  };
  auto same = [](const Vec3& a, const Vec3& b) {
    return std::fabs(a[0] - b[0]) < 1e-6f && std::fabs(a[1] - b[1]) < 1e-6f && std::fabs(a[2] - b[2]) < 1e-6f;
  };
  auto spot = [&](std::size_t i) { return Vec3{m.Spot_Val[i][0], m.Spot_Val[i][1], m.Spot_Val[i][2]}; };
  auto spot0 = [&](std::size_t i) { return Vec3{spots0[i][0], spots0[i][1], spots0[i][2]}; };
  struct Case {
    const char* what;
    int32_t state;
    bool spots, axes, view;
  };
  // A vertical drag of 20 pixels with the rotation on x and y: a turn about x alone.
  const float beta = 20.0f * 180.0f / static_cast<float>(h);
  for (const Case& c : {Case{"left", kit::State_Left, true, true, true},
                        Case{"ctrl", kit::State_Left + kit::State_Ctrl, false, false, true},
                        Case{"shift", kit::State_Left + kit::State_Shift, true, true, false},
                        Case{"right button", kit::State_Right, false, false, false}}) {
    SCOPED_TRACE(c.what);
    reset();
    Pointer(kit::Message_Kind::Press, 300, 200, 0);
    EXPECT_TRUE(d.Dragging);
    EXPECT_TRUE(kit::Report_On(kit::Report_Kind::Release));
    Pointer(kit::Message_Kind::Move, 300, 220, c.state);
    EXPECT_TRUE(same(spot(0), c.spots ? orvl::Rotate_About_X(spot0(0), beta) : spot0(0)));
    EXPECT_EQ(m.Spot_Val[0][0], spots0[0][0]);  // x never moves in a turn about x
    EXPECT_TRUE(same(m.Cell_Axes[1], c.axes ? orvl::Rotate_About_X(axes0[1], beta) : axes0[1]));
    EXPECT_TRUE(same(m.Cell_Axes_View[2], c.view ? orvl::Rotate_About_X(view0[2], beta) : view0[2]));
    Pointer(kit::Message_Kind::Release, 300, 220, 0);
    EXPECT_FALSE(d.Dragging);
    EXPECT_FALSE(kit::Report_On(kit::Report_Kind::Release));
  }
  // The rotation about z alone does not follow a vertical drag.
  reset();
  Command(Cmd_Rotate_Z);
  EXPECT_TRUE(d.Mouse_Rotate_Z);
  EXPECT_FALSE(d.Mouse_Rotate_XY);
  EXPECT_TRUE(kit::Item_Checked(Cmd_Rotate_Z));
  EXPECT_FALSE(kit::Item_Checked(Cmd_Rotate_XY));
  Pointer(kit::Message_Kind::Press, 300, 200, 0);
  Pointer(kit::Message_Kind::Move, 300, 230, kit::State_Left);
  EXPECT_TRUE(same(spot(0), spot0(0)));
  Pointer(kit::Message_Kind::Release, 300, 230, 0);
  // With the spots hidden nothing turns, but a translation moves the view.
  Command(Cmd_Observed);
  Command(Cmd_Translate);
  Pointer(kit::Message_Kind::Press, 300, 200, 0);
  Pointer(kit::Message_Kind::Move, 340, 200, kit::State_Left);
  EXPECT_TRUE(same(spot(0), spot0(0)));
  EXPECT_NEAR(d.View_Centre[0], 40.0f / d.Plot_Scale, 1e-4f);
  EXPECT_NEAR(d.View_Centre[1], 0.0f, 1e-6f);
  Pointer(kit::Message_Kind::Release, 340, 200, 0);
  const kit::Point_Type o = View_Pixel(0, 0);
  bool moved_axes = false;
  for (const Line_View& l : Lines()) moved_axes = moved_axes || std::hypot(l.A.X - o.X, l.A.Y - o.Y) < 1e-6;
  EXPECT_TRUE(moved_axes);
  // Three zoom steps downwards: 0.9 cubed, the discs keep their radius.
  Command(Cmd_Observed);
  Command(Cmd_Zoom);
  const float x0 = m.Spot_Val[0][0];
  Pointer(kit::Message_Kind::Press, 300, 200, 0);
  for (int i = 1; i <= 3; ++i) Pointer(kit::Message_Kind::Move, 300, 200 + 5 * i, kit::State_Left);
  EXPECT_NEAR(d.Zoom_Factor, 0.729f, 1e-6f);
  EXPECT_NEAR(m.Spot_Val[0][0], x0 * 0.729f, 1e-6f);
  for (const Item_View& it : Spot_Discs()) EXPECT_NEAR(it.R, 0.007 * d.Plot_Scale, 1e-6);
  // "Locate new center": the translation is undone and the rotation mode is back.
  Command(Cmd_New_Centre);
  EXPECT_EQ(d.View_Centre, (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_TRUE(d.Mouse_Rotate_XY);
  EXPECT_FALSE(d.Mouse_Zoom);
  EXPECT_TRUE(kit::Item_Checked(Cmd_Rotate_XY));
  EXPECT_FALSE(kit::Item_Checked(Cmd_Zoom));
}

TEST_F(Space_Test, AResizeRemakesTheBitmapAtTheNewSizeAndTheViewsSwitch) {
  Open_Angles({"resize 500 420"});
  const int32_t before = kit::Window_Width(kit::Main_Window);
  Play();
  EXPECT_NE(kit::Window_Width(kit::Main_Window), before);
  const kit::Image_Type image = kit::Bitmap_Image(r().Shell.Plot_Bitmap);
  EXPECT_EQ(image.Width, kit::Window_Width(kit::Main_Window));
  EXPECT_EQ(image.Height, kit::Window_Height(kit::Main_Window));
  EXPECT_FALSE(Spot_Discs().empty());
  // The flat view of the crystal, then the 3-D view again.
  Command(Cmd_View_2D);
  EXPECT_TRUE(r().Display.Mode_2D);
  EXPECT_EQ(r().Shell.Plot_Bitmap, 0);
  EXPECT_TRUE(Has_Text("L= 0"));
  Command(Cmd_View_3D);
  EXPECT_TRUE(r().Display.Mode_3D);
  EXPECT_GT(r().Shell.Plot_Bitmap, 0);
  EXPECT_EQ(Spot_Discs().size(), Spots_Shown());
  // A direction of the menu shows its net.
  Command(Cmd_View_B);
  EXPECT_TRUE(r().Display.Mode_2D);
  EXPECT_TRUE(Has_Text("K= 0"));
}

TEST_F(Space_Test, ThePlotOfThe3DViewIsExportedUnderTheNameGiven) {
  Open_Angles({"file " + Example("monoclinic.pdf"), "file " + Example("monoclinic.svg")});
  Command(Cmd_Export_SVG_PDF);
  Command(Cmd_Export_SVG_PDF);
  for (const char* ext : {".svg", ".pdf"}) EXPECT_GT(fs::file_size(dir_ / "data" / (std::string("monoclinic") + ext)), 500u);
  std::ifstream svg(dir_ / "data" / "monoclinic.svg");
  std::stringstream text;
  text << svg.rdbuf();
  EXPECT_NE(text.str().find("<svg"), std::string::npos);
  // The window shows the view as before.
  EXPECT_FALSE(Spot_Discs().empty());
}

}  // namespace
}  // namespace rivelo

// ---------------------------------------------------------------------------
// The dialogs
// ---------------------------------------------------------------------------
namespace rivelo {
namespace {

class Dialog_Test : public Space_Test {
 protected:
  /// The monoclinic example in the flat h0l view, the script going on with `more`.
  void Open_Plane(std::vector<std::string> more) {
    Open_Angles(std::move(more));
    Command(Cmd_View_B);
    ASSERT_TRUE(r().Display.Mode_2D);
    kit::Set_Report(kit::Report_Kind::Field_Change, true);
  }
};

TEST_F(Dialog_Test, TheCirclesTableIsPackedInOrderWithTheColoursOfItsRows) {
  Open_Plane({// circles 2 and 7 used, the colour of row 2 picked anew; then OK
              "cell 1009 2 2 on", "cell 1009 3 2 2.5", "cell 1009 7 2 on", "cell 1009 8 2 1.8", "cell 1009 5 2 on",
              "colour 10 20 30", "button 1",
              // a colour picked and the dialog cancelled
              "cell 1009 2 1 on", "cell 1009 3 1 3.0", "cell 1009 5 1 on", "colour 1 2 3", "button 2",
              // d_min changed: the net is built again
              "field 1005 2.0", "button 1"});
  auto& d = r().Display;
  const auto colours = d.Circle_Colour;
  Command(Cmd_Circles_Dialog);
  EXPECT_FALSE(kit::Dialog_Loaded(Dialog_Circles));
  ASSERT_EQ(d.N_Circles, 2);
  EXPECT_EQ(d.Circle_Colour[0], kit::Rgb(10, 20, 30));
  EXPECT_EQ(d.Circle_Colour[1], colours[6]);
  EXPECT_FLOAT_EQ(d.Circle_D[0], 2.5f);
  EXPECT_FLOAT_EQ(d.Circle_D[1], 1.8f);
  const auto kept = d.Circle_Colour;
  Command(Cmd_Circles_Dialog);
  EXPECT_EQ(d.N_Circles, 2);
  EXPECT_EQ(d.Circle_Colour, kept);
  EXPECT_FLOAT_EQ(d.Circle_D[0], 2.5f);
  const int32_t points = r().Model.Net_List.NRef;
  Command(Cmd_Circles_Dialog);
  EXPECT_FLOAT_EQ(r().Model.D_Min, 2.0f);
  EXPECT_LT(r().Model.Net_List.NRef, points);
  // The circle of d = 2.5 is drawn (with the circles switched on) through its net point.
  Command(Cmd_Circles);
  int rings = 0;
  for (const Item_View& it : Circles()) rings += !it.Solid && it.Colour == 0x0A141E;
  EXPECT_EQ(rings, 1);
}

TEST_F(Dialog_Test, ResolutionRangeAndLimitsOfTheBox) {
  Open_Plane({"field 1040 0.5", "button 1",          // d_min lowered: the box widens to 1/d_min
              "field 1040 1.0", "button 1",          // raised again: the box stays
              "field 1040 0", "button 1", "answer ok",  // no size: refused
              "check 1064 on", "button 1",           // default limits at d_min 2
              "cell 1063 2 1 0.25", "button 1"});    // one limit typed
  auto& m = r().Model;
  Command(Cmd_D_Min);
  EXPECT_FLOAT_EQ(m.D_Min, 0.5f);
  EXPECT_EQ(m.XYZ_Limits, (std::array<float, 6>{-2, -2, -2, 2, 2, 2}));
  Command(Cmd_D_Min);
  EXPECT_FLOAT_EQ(m.D_Min, 1.0f);
  EXPECT_EQ(m.XYZ_Limits, (std::array<float, 6>{-2, -2, -2, 2, 2, 2}));
  Command(Cmd_D_Min);
  EXPECT_FLOAT_EQ(m.D_Min, 1.0f);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().back().find("D_Min must be a positive"), std::string::npos);
  m.D_Min = 2.0f;
  Command(Cmd_XYZ_Limits);
  EXPECT_EQ(m.XYZ_Limits, (std::array<float, 6>{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}));
  Command(Cmd_XYZ_Limits);
  EXPECT_FLOAT_EQ(m.XYZ_Limits[3], 0.25f);
  EXPECT_FLOAT_EQ(m.XYZ_Limits[0], -0.5f);
}

TEST_F(Dialog_Test, ChangingTheResolutionUndoesTheZoomEvenWhenCancelled) {
  Open_Angles({"button 2"});
  auto& m = r().Model;
  r().Display.Zoom_Factor = 0.5f;
  for (Vec3& row : m.Cell_Axes_View)
    for (std::size_t c = 0; c < 3; ++c) row[c] *= 0.5f;
  const Vec3 a = m.Cell_Axes[1];
  Command(Cmd_D_Min);
  EXPECT_EQ(r().Display.Zoom_Factor, 1.0f);
  EXPECT_NEAR(m.Cell_Axes_View[1][0], a[0], 1e-6f);
}

TEST_F(Dialog_Test, CellsSpaceGroupZoneAxisLevelsAndTolerances) {
  Open_Plane({"field 1042 6 7 8 90 91", "button 1", "answer ok",        // five numbers
              "field 1042 6.2 8.3 9.7 90 113.4 90", "button 1",        // the first cell only
              "field 1039 X 9 9", "button 1", "answer ok",              // a group that is none
              "field 1039 P 1 2/m 1", "button 1",
              "field 1034 1 2", "button 1",                             // two numbers: nothing
              "button 2",                                               // the user direction again: c*
              "field 1034 0 0 1", "button 1",                           // the hk0 net
              "field 1070 2.5", "field 1073 0.1", "field 1072 0.003", "button 1"});
  auto& m = r().Model;
  const float a0 = m.Cells[0].Cell_Len[0];
  m.Cells[1] = m.Cells[0];
  m.Cells[2] = m.Cells[0];
  m.N_Cells = 3;
  Command(Cmd_Cells);
  EXPECT_EQ(m.Cells[0].Cell_Len[0], a0);
  EXPECT_NE(Boxes().back().find("6 real numbers should be given for the cell parameters"), std::string::npos);
  Command(Cmd_Cells);
  EXPECT_FLOAT_EQ(m.Cells[0].Cell_Len[0], 6.2f);
  EXPECT_EQ(m.Cells[1].Cell_Len[0], a0);
  EXPECT_EQ(m.N_Cells, 3);
  EXPECT_NE(kit::Status_Text(kit::Main_Window, 2).find("6.2000"), std::string::npos);
  const std::string group = m.SpG.HM_Symbol;
  Command(Cmd_Space_Group);
  EXPECT_EQ(m.SpG.HM_Symbol, group);
  Command(Cmd_Space_Group);
  EXPECT_EQ(orvl::Trim_Text(m.SpG.HM_Symbol), "P 1 2/m 1");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "P 1 2/m 1");
  // A user direction that is not read keeps the previous net under the new tick marks.
  Command(Cmd_View_User);
  EXPECT_TRUE(kit::Item_Checked(Cmd_View_User));
  EXPECT_TRUE(kit::Item_Greyed(Cmd_Up));
  EXPECT_EQ(m.Layer_Axis, 2);
  EXPECT_TRUE(Has_Text("K= 0"));
  Command(Cmd_View_User);  // ticked: back to c*
  EXPECT_EQ(m.Layer_Axis, 3);
  EXPECT_TRUE(kit::Item_Checked(Cmd_View_C));
  Command(Cmd_View_User);  // cancelled
  EXPECT_EQ(m.Layer_Axis, 3);
  Command(Cmd_View_User);  // still ticked: c*
  EXPECT_FALSE(kit::Item_Checked(Cmd_View_User));
  Command(Cmd_View_User);
  EXPECT_EQ(m.Layer_Axis, 4);
  EXPECT_TRUE(Has_Text("View [uvw]= 0   0   1"));
  for (int32_t i = 0; i < m.Net_List.NRef; ++i) EXPECT_EQ(m.Net_List.Ref[static_cast<std::size_t>(i)].H[2], 0);
  Command(Cmd_Tolerances);
  EXPECT_FLOAT_EQ(m.Ang_Tol, 2.5f);
  EXPECT_FLOAT_EQ(m.D_Tol, 0.1f);
  EXPECT_FLOAT_EQ(m.Rec_Tol, 0.003f);
}

TEST_F(Dialog_Test, IntensityLevelsChooseTheMeasuredSpotsShown) {
  Open_Angles({"field 1067 20", "field 1068 80", "button 1"});
  const std::size_t all = Spots_Shown();
  Command(Cmd_Levels);
  EXPECT_FLOAT_EQ(r().Model.Int_Min, 20.0f);
  EXPECT_FLOAT_EQ(r().Model.Int_Max, 80.0f);
  std::size_t inside = 0;
  for (const Angle_Rec& a : r().Model.Angle_List) inside += a.Intensity >= 20.0f && a.Intensity <= 80.0f;
  EXPECT_LT(Spots_Shown(), all);
  EXPECT_LE(Spots_Shown(), inside);
  EXPECT_EQ(Spot_Discs().size(), Spots_Shown());
}

// ---- The dynamic change of the unit cell ----
class Dynamic_Test : public Space_Test {
 protected:
  void Open_With(const std::string& group, std::array<float, 6> cell, std::vector<std::string> script) {
    Open_Angles(std::move(script));
    auto& m = r().Model;
    orvl::Set_SpaceGroup(group, m.SpG);
    ASSERT_FALSE(orvl::Symmetry_Error()) << group;
    orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, m.Cells[0]);
    Build_Cell_Axes(m);
    Command(Cmd_Dynamic_Cell);
    ASSERT_TRUE(kit::Dialog_Shown(Dialog_Dynamic_Cell));
    kit::Set_Report(kit::Report_Kind::Field_Change, true);
  }
  std::array<float, 6> Cell() const {
    const auto& c = r_->Model.Cells[0];
    return {c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2], c.Cell_Ang[0], c.Cell_Ang[1], c.Cell_Ang[2]};
  }
  static int64_t Bar(std::size_t p) {
    kit::Select_Dialog(Dialog_Dynamic_Cell);
    int64_t t = 0;
    kit::Get_Integer(Dynamic_Trackbars[p], t);
    return t;
  }
  static std::string Label(int32_t field) {
    kit::Select_Dialog(Dialog_Dynamic_Cell);
    return kit::Get_Text(field);
  }
};

TEST_F(Dynamic_Test, OrthorhombicTrackbarAndItsFineRange) {
  Open_With("P m m m", {10, 11, 12, 90, 90, 90}, {"field 1057 50", "check 1507 on", "field 1057 50", "field 1058 -20"});
  Play();
  EXPECT_NEAR(Cell()[0], 15.75f, 1e-4f);
  EXPECT_NEAR(Cell()[1], 11.0f * 0.8f, 1e-4f);
  EXPECT_NEAR(Cell()[2], 12.0f, 1e-6f);
  EXPECT_EQ(Label(Dynamic_Left_Labels[0]), "-10%");
  EXPECT_EQ(Label(Dynamic_Right_Labels[0]), "+10%");
  EXPECT_EQ(Label(Dynamic_Left_Labels[1]), "-100%");
  EXPECT_NE(kit::Status_Text(kit::Main_Window, 2).find("15.7500"), std::string::npos);
  // The angles are held: their trackbars take no move.
  kit::Select_Dialog(Dialog_Dynamic_Cell);
  EXPECT_EQ(kit::Get_Field_State(Dynamic_Trackbars[3]), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Field_State(Dynamic_Edit_Fields[5]), kit::Field_State::Read_Only);
}

TEST_F(Dynamic_Test, TiedLengthsFollowAAndTheAnglesStayFixed) {
  struct Case {
    const char* group;
    std::array<float, 6> cell;
    std::vector<std::string> script;
    std::array<float, 6> expect;
    std::vector<std::pair<std::size_t, int64_t>> bars;
  };
  const std::vector<Case> cases = {
      {"P 4/m", {10, 10, 12, 90, 90, 90}, {"field 1057 -10", "field 1059 10"}, {9, 9, 13.2f, 90, 90, 90},
       {{0, -10}, {1, -10}, {2, 10}}},
      {"P m -3 m", {8, 8, 8, 90, 90, 90}, {"field 1057 25"}, {10, 10, 10, 90, 90, 90}, {{1, 25}, {2, 25}}},
      // gamma typed as 100 is held at 120 at the next move
      {"P 6/m", {5, 5, 9, 90, 90, 120}, {"field 1056 100", "field 1057 20"}, {6, 6, 9, 90, 90, 120}, {{1, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    Open_With(c.group, c.cell, c.script);
    Play();
    for (std::size_t p = 0; p < 6; ++p) EXPECT_NEAR(Cell()[p], c.expect[p], 1e-3f) << p;
    for (const auto& [p, t] : c.bars) EXPECT_EQ(Bar(p), t) << p;
    kit::Close_Kit();
    r_ = std::make_unique<Rivelo_Type>();
  }
}

TEST_F(Dynamic_Test, AHexagonalGroupTypedIntoAnOrthorhombicCrystal) {
  Open_With("P m m m", {5, 6, 9, 90, 90, 90}, {"field 1050 P 6/m", "field 1057 10", "check 1512 on"});
  Play();
  EXPECT_EQ(orvl::Trim_Text(r().Model.SpG.Crystal_System), "Hexagonal");
  kit::Select_Dialog(Dialog_Dynamic_Cell);
  std::vector<std::size_t> free;
  for (std::size_t p = 0; p < 6; ++p)
    if (kit::Get_Field_State(Dynamic_Trackbars[p]) == kit::Field_State::Enabled) free.push_back(p);
  EXPECT_EQ(free, (std::vector<std::size_t>{0, 2}));
  EXPECT_NEAR(Cell()[5], 120.0f, 1e-4f);
  EXPECT_NEAR(Cell()[1], Cell()[0], 1e-5f);
  // The "Fine" box of gamma is disabled in this system: its click is dropped.
  EXPECT_EQ(Label(Dynamic_Left_Labels[5]), "-100%");
}

TEST_F(Dynamic_Test, TheFineBoxOfGammaChangesOnlyGammasRangeAndTheViewKeepsItsTurn) {
  Open_With("P -1", {5, 6, 7, 80, 85, 95}, {"check 1512 on", "check 1512 off", "check 1512 on", "field 1059 5"});
  // Turn the view first: the new cell is shown turned as the old one was.
  auto& m = r().Model;
  Pointer(kit::Message_Kind::Press, 300, 200, 0);
  Pointer(kit::Message_Kind::Move, 330, 215, kit::State_Left);
  Pointer(kit::Message_Kind::Release, 330, 215, 0);
  const Vec3 a_star = m.Cell_Axes_View[1];
  Play();
  for (std::size_t p = 0; p < 5; ++p) EXPECT_EQ(Label(Dynamic_Left_Labels[p]), "-100%") << p;
  EXPECT_EQ(Label(Dynamic_Left_Labels[5]), "-20%");
  EXPECT_EQ(Label(Dynamic_Right_Labels[5]), "+20%");
  EXPECT_FLOAT_EQ(r().Dynamic.Step_Divisor[5], 200.0f);
  EXPECT_NEAR(Cell()[2], 7.35f, 1e-4f);
  // c changed: a* (normal to b and c) keeps its direction in the turned view.
  const Vec3 now = m.Cell_Axes_View[1];
  const float cosine = (a_star[0] * now[0] + a_star[1] * now[1] + a_star[2] * now[2]) / (orvl::Norm(a_star) * orvl::Norm(now));
  EXPECT_NEAR(cosine, 1.0f, 1e-5f);
}

TEST_F(Dynamic_Test, LengthsThatCloseNoCellLeaveTheCellAsItWas) {
  for (const char* typed : {"0", "1e-30"}) {
    SCOPED_TRACE(typed);
    Open_With("P 1 21/c 1", {6.1f, 8.3f, 9.7f, 90, 113.4f, 90}, {std::string("field 1051 ") + typed, "field 1050 P -1"});
    Play();
    EXPECT_NEAR(Cell()[0], 6.1f, 1e-4f);
    EXPECT_TRUE(std::isfinite(r().Model.Cells[0].Dir_Vol));
    kit::Close_Kit();
    r_ = std::make_unique<Rivelo_Type>();
  }
}

// ---- The reciprocal-cells and planes dialogs ----
TEST_F(Space_Test, TheCellsDialogChoosesLinesAndRangesAndItsExitUnticksTheCell) {
  Open_Angles({"cell 1035 2 1 on", "cell 1046 1 1 -1", "cell 1046 1 1 -30", "button 1037"});
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  Command(Cmd_Cell_Grid);
  EXPECT_TRUE(kit::Dialog_Shown(Dialog_Cells_Settings));
  EXPECT_TRUE(r().Display.Show_Cell_Lattice[0]);
  EXPECT_EQ(Lines().size(), 3u + 3u * 49u);
  Play();
  EXPECT_FALSE(r().Display.Show_Cell_Lattice[1]);  // one cell: column 2 counts for nothing
  EXPECT_EQ(r().Display.Lattice_Range[0][0], -1);  // -30 is out of the grid's range
  EXPECT_EQ(Lines().size(), 3u + 49u + 35u + 35u);
  EXPECT_FALSE(kit::Dialog_Loaded(Dialog_Cells_Settings));
  EXPECT_FALSE(kit::Item_Checked(Cmd_Cell_Grid));
  EXPECT_FALSE(r().Display.Show_Cell_2D);
  // The ranges last for the run: a file opened again keeps them.
  Command(Cmd_Close);
  EXPECT_EQ(r().Display.Lattice_Range[0][0], -1);
}

class Planes_Test : public Space_Test {
 protected:
  void Open_Planes(std::vector<std::string> more) {
    std::vector<std::string> script{"file " + Example("ed_planes.qkd")};
    script.insert(script.end(), more.begin(), more.end());
    Start(script);
    Command(Cmd_Open);
    ASSERT_EQ(r().Model.Read_Status, 0);
    ASSERT_TRUE(r().Display.Mode_3D);
    ASSERT_TRUE(r().Model.Have_ED_Planes);
    EXPECT_FALSE(kit::Item_Greyed(Cmd_Plane_Angles));
    kit::Set_Report(kit::Report_Kind::Field_Change, true);
    Command(Cmd_Plane_Angles);
    ASSERT_TRUE(kit::Dialog_Shown(Dialog_Plane_Angles));
  }
};

TEST_F(Planes_Test, OnePlaneAloneAllAgainAndTheAngleOfAHiddenPlane) {
  Open_Planes({"field 1049 3", "check 1048 on"});
  const auto& m = r().Model;
  ASSERT_GE(m.N_ED_Planes, 3);
  const std::size_t all = Spots_Shown();
  const float angle2 = m.ED_Planes[1].Ref_Angle;
  Play();
  for (int32_t i = 0; i < m.N_ED_Planes; ++i) EXPECT_EQ((m.ED_Planes[static_cast<std::size_t>(i)].State & 1) != 0, i == 2) << i;
  const std::size_t one = Spots_Shown();
  EXPECT_GT(one, 0u);
  EXPECT_LT(one, all);
  EXPECT_EQ(Spot_Discs().size(), one);
  // The angle of a hidden plane is not taken; "Check All" shows every plane again.
  kit::Close_Kit();
  r_ = std::make_unique<Rivelo_Type>();
  Open_Planes({"field 1049 3", "check 1048 on", "cell 1043 4 2 33", "check 1047 on"});
  Play(1);
  EXPECT_EQ(r().Model.ED_Planes[1].Ref_Angle, angle2);
  Play();
  EXPECT_EQ(Spots_Shown(), all);
  kit::Select_Dialog(Dialog_Plane_Angles);
  EXPECT_FALSE(kit::Get_Check(Field_Uncheck_Others));
}

TEST_F(Planes_Test, CalculateCellIndexesThePlanesInTheGrid) {
  Open_Planes({"button 1066", "button 1037"});
  kit::Message_Type m;
  kit::Wait_Message(m);
  Dispatch_Message(r(), m);
  kit::Select_Dialog(Dialog_Plane_Angles);
  int filled = 0;
  for (int32_t row = 1; row <= r().Model.N_ED_Planes; ++row) filled += !kit::Get_Cell_Text(Field_Planes_Grid, 6, row).empty();
  EXPECT_GT(filled, 0);
  EXPECT_NE(Info_Text().find("Orthorhombic"), std::string::npos) << Info_Text();
  kit::Wait_Message(m);
  Dispatch_Message(r(), m);
  EXPECT_FALSE(kit::Dialog_Loaded(Dialog_Plane_Angles));
}

}  // namespace
}  // namespace rivelo
