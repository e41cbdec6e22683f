// Hardcopy and export of the kit's pictures: the test scene is written in every format
// and each file is read back by an outside reader, then compared with the window's
// picture (raster readers) or with the scene's items (vector readers).
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <cstring>
#include <limits>
#include <map>
#include <regex>

#include "kit/gfx/gfx_state.hpp"
#include "kit/gfx/tests/gfx_fixture.hpp"
#include "library/text/tests/output_fault_support.hpp"

#if defined(KIT_HAVE_DXFLIB)
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif
#if defined(KIT_HAVE_UEMF)
extern "C" {
#include <uemf.h>
#include <uemf_safe.h>
#include <uwmf.h>
}
#endif

namespace {

using namespace gfx_test;

// A window of 842 x 595 pixels exports pages of 842 x 595 points: read at 72 dots an
// inch, every file gives back the window's pixels.
constexpr int32_t Width = 842, Height = 595;

// An empty path stands for a reader that is not installed. ADD_FAILURE records that without ending
// the test, so the caller goes on with the empty name and its command then fails as well; the
// first message is the one that names the package.
std::string Tool(const char* path, const char* package) {
  if (path[0] == '\0') ADD_FAILURE() << "the reader from " << package << " is not installed (.ci/install-deps)";
  return path;
}

// Each test starts with the scene drawn on the main window and that picture kept in window_.
// Export draws the same scene again into a file, and a test compares what it reads back with
// window_ or with Scene_Counts.
class Export_Test : public Gfx_Test {
 protected:
  // The order matters: the base class makes the test's folder, Start opens the window and makes it
  // the drawing target, and the picture is taken after Draw_Scene, so that it holds the finished
  // scene.
  void SetUp() override {
    Gfx_Test::SetUp();
    Start(Width, Height);
    Draw_Scene();
    window_ = kit::Window_Image(kit::Main_Window);
  }
  // Writes the scene to File(name) and returns the full path. Between Open_Export and
  // Close_Hardcopy the drawing calls go to the export. The checks are EXPECTs because the ASSERT
  // macros need a function that returns void; a failed export therefore still hands its path to
  // the caller.
  std::string Export(kit::Export_Format format, const std::string& name, const kit::Export_Options& options = {}) {
    const std::string path = File(name);
    EXPECT_TRUE(kit::Open_Export(format, path, kit::Main_Window, options)) << kit::Kit_Error_Text();
    Draw_Scene();
    EXPECT_TRUE(kit::Close_Hardcopy()) << kit::Kit_Error_Text();
    EXPECT_GT(kit::File_Size(path), 0) << path;
    return path;
  }
  /// The file read back as a PNG by `command` (which writes `File("back.png")`).
  kit::Image_Type Read_Back(const std::vector<std::string>& command) {
    // A failed command does not stop the test. When it left no file, Read_Png gives an image of
    // size 0 x 0, which Expect_Close then refuses by its width.
    EXPECT_TRUE(Run_Tool(command)) << command[0] << " could not read the file";
    return Read_Png(File("back.png"));
  }
  kit::Image_Type window_;
};

// A picture that the reader gets wrong (blank, shifted, another size) is far from the
// window's; rendering differences (hinting, smoothing) stay small.
void Expect_Close(const kit::Image_Type& back, const kit::Image_Type& window, double tolerance, const char* format) {
  // The sizes are asserted first, since Mean_Difference answers a mismatch with a plain 255 that
  // would hide the cause. An ASSERT here leaves this helper but not the test that called it.
  ASSERT_EQ(back.Width, window.Width) << format;
  ASSERT_EQ(back.Height, window.Height) << format;
  const double difference = Mean_Difference(back, window);
  // The tolerance is a mean over all channels on a scale of 0 to 255. At 2.0 the picture may
  // differ by less than one per cent of the scale on average.
  EXPECT_LT(difference, tolerance) << format;
  kit::Image_Type blank = window;
  std::fill(blank.Pixels.begin(), blank.Pixels.end(), 0xFFFFFFFFu);
  // Guards the comparison itself. With a tolerance of 2.0 the window must be more than 8.0 away
  // from a white page, so a reader that returned a blank page could not come within 2.0 of the
  // window.
  EXPECT_GT(Mean_Difference(window, blank), 4.0 * tolerance) << "the scene must stand out of the tolerance";
}

TEST_F(Export_Test, PngIsTheWindowsPicture) {
  const std::string path = Export(kit::Export_Format::PNG, "scene.png");
  const kit::Image_Type back = Read_Png(path);
  ASSERT_EQ(back.Width, Width);
  // PNG loses nothing, so the pixels must be equal one by one, with no tolerance.
  EXPECT_EQ(back.Pixels, window_.Pixels);
  // The window's own picture saved, and the window left as it was by the export.
  ASSERT_TRUE(kit::Save_Window_Png(kit::Main_Window, File("window.png")));
  EXPECT_EQ(Read_Png(File("window.png")).Pixels, window_.Pixels);
  // Taken anew from the kit: drawing the scene into the export must not have touched the window.
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, window_.Pixels);
}

TEST_F(Export_Test, PostScriptAndEpsReadBackThroughGhostscript) {
  const std::string gs = Tool(KIT_GS, "ghostscript");
  // Both formats go through the same reader and the same back.png. At 72 dots an inch one point is
  // one pixel, so the page of 842 x 595 given to Ghostscript matches the window's size.
  for (auto format : {kit::Export_Format::PostScript, kit::Export_Format::EPS}) {
    const bool eps = format == kit::Export_Format::EPS;
    const std::string path = Export(format, eps ? "scene.eps" : "scene.ps");
    const std::string head = Read_File(path).substr(0, 30);
    // rfind with position 0 looks at the very start of the text, so this is a test for a prefix.
    // The 30 characters read are enough for the longer EPS head, which has 23.
    EXPECT_EQ(head.rfind(eps ? "%!PS-Adobe-3.0 EPSF-3.0" : "%!PS-Adobe-3.0", 0), 0u) << head;
    const kit::Image_Type back =
        Read_Back({gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-g842x595",
                   "-dFIXEDMEDIA", "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", eps ? "-dEPSCrop" : "-dNOEPS",
                   "-sOutputFile=" + File("back.png"), path});
    Expect_Close(back, window_, 2.0, eps ? "EPS" : "PostScript");
  }
}

TEST_F(Export_Test, SvgReadsBackThroughRsvg) {
  const std::string path = Export(kit::Export_Format::SVG, "scene.svg");
  const kit::Image_Type back = Read_Back({Tool(KIT_RSVG, "librsvg2-bin"), "-w", "842", "-h", "595", "-f", "png",
                                          "-o", File("back.png"), path});
  Expect_Close(back, window_, 2.0, "SVG");
}

TEST_F(Export_Test, PdfReadsBackThroughPoppler) {
  const std::string path = Export(kit::Export_Format::PDF, "scene.pdf");
  // pdftoppm adds the extension itself: given the root "back" and -singlefile it writes back.png,
  // the name that Read_Back opens.
  const kit::Image_Type back = Read_Back({Tool(KIT_PDFTOPPM, "poppler-utils"), "-r", "72", "-png", "-singlefile",
                                          path, File("back")});
  Expect_Close(back, window_, 2.0, "PDF");
}

TEST_F(Export_Test, BmpPcxAndJpegReadBackThroughImageMagick) {
  const std::string convert = Tool(KIT_CONVERT, "imagemagick");
  // A tolerance of 0.0001 is as good as equality. The picture has 842 x 595 x 3 = 1502970 channel
  // values, so all differences together may add up to about 150, for instance 150 values that are
  // off by one.
  struct Case {
    kit::Export_Format Format;
    const char* Name;
    double Tolerance;  // BMP and PCX are lossless
  } cases[] = {{kit::Export_Format::BMP, "scene.bmp", 0.0001},
               {kit::Export_Format::PCX, "scene.pcx", 0.0001},
               {kit::Export_Format::JPEG, "scene.jpg", 2.0}};
  for (const auto& c : cases) {
    const std::string path = Export(c.Format, c.Name);
    // The picture of the format before must go first. Otherwise a conversion that wrote nothing
    // would leave it in place and the comparison would be made with the wrong file.
    std::filesystem::remove(File("back.png"));
    // The PNG24 prefix makes ImageMagick write plain 8-bit RGB, instead of choosing a palette or
    // grey form from the picture's colours.
    const kit::Image_Type back = Read_Back({convert, path, "PNG24:" + File("back.png")});
    Expect_Close(back, window_, c.Tolerance, c.Name);
  }
}

// The grammar of the clear-text encoding, as far as our writer uses it: statements end
// with ';' outside quoted strings; each is a known element with arguments of its kind.
std::vector<std::string> Cgm_Errors(const std::string& text, std::map<std::string, int>& counts) {
  std::vector<std::string> errors;
  // Starts with one empty statement, so that back() is valid from the first character on.
  std::vector<std::string> statements(1);
  bool quoted = false;
  for (char c : text) {
    // A doubled quote inside a string needs no case of its own: in 'it''s; so' the two quotes flip
    // the state twice, and the ';' after them still counts as quoted.
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == ';') {
      statements.emplace_back();
    } else {
      statements.back() += c;
    }
  }
  if (quoted) errors.push_back("a string is not closed");
  if (statements.back().find_first_not_of(" \n") != std::string::npos) errors.push_back("text after the last ';'");
  // What follows the last ';' is no statement. It was reported above if it held more than blanks
  // and line ends, and is dropped here; the list has at least its first entry, so pop_back is
  // valid.
  statements.pop_back();
  // Plain decimals with digits on both sides of the point: -12.50 matches, while .5, +1 and 1e5 do
  // not. The patterns for points, widths and heights are built on this one.
  const std::string number = R"(-?[0-9]+(\.[0-9]+)?)";
  const std::string point = "\\(" + number + "," + number + "\\)";
  const std::string colour = "([0-9]+) ([0-9]+) ([0-9]+)";
  const std::string string = "'([^']|'')*'";
  // Maps an element to the pattern that its whole argument text must match; an empty pattern means
  // no arguments. Points may be parted by one blank, a LINE needs two points or more and a POLYGON
  // three. A writer that begins to use another element needs an entry here, or the element is
  // reported as unknown.
  const std::map<std::string, std::string> grammar = {
      {"BEGMF", string},         {"MFVERSION", "[0-9]+"},       {"MFDESC", string},
      {"VDCTYPE", "REAL"},       {"COLRPREC", "[0-9]+"},        {"MFELEMLIST", string},
      {"BEGPIC", string},        {"SCALEMODE", "ABSTRACT"},     {"COLRMODE", "DIRECT"},
      {"LINEWIDTHMODE", "ABS"},  {"VDCEXT", point + " " + point}, {"BEGPICBODY", ""},
      {"LINECOLR", colour},      {"FILLCOLR", colour},          {"TEXTCOLR", colour},
      {"LINEWIDTH", number},     {"LINETYPE", "[1-5]"},         {"INTSTYLE", "SOLID|HOLLOW|HATCH"},
      {"HATCHINDEX", "[1-6]"},   {"CHARHEIGHT", number},
      {"TEXTALIGN", "(LEFT|CTR|RIGHT) BASE " + number + " " + number},
      {"CLIPRECT", point + " " + point}, {"CLIP", "ON|OFF"},
      {"CHARORI", "(-?[01] ){3}-?[01]"}, {"LINE", "(" + point + " ?){2,}"}, {"POLYGON", "(" + point + " ?){3,}"},
      {"RECT", point + " " + point}, {"ELLIPSE", point + " " + point + " " + point},
      {"TEXT", point + " (FINAL|NOTFINAL) " + string}, {"ENDPIC", ""}, {"ENDMF", ""}};
  std::vector<std::string> order;
  for (std::string s : statements) {
    // On a statement of blanks alone the search gives npos and the erase empties it. Its name is
    // then empty too, so a stray ';' is reported as an unknown element.
    s.erase(0, s.find_first_not_of(" \n"));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    const size_t blank = s.find(' ');
    // Without a blank the position is npos and substr takes the whole statement as the name; the
    // next line then gives empty arguments, as for ENDPIC.
    const std::string name = s.substr(0, blank);
    const std::string arguments = blank == std::string::npos ? "" : s.substr(blank + 1);
    auto rule = grammar.find(name);
    if (rule == grammar.end()) {
      errors.push_back("unknown element " + name);
      // An unknown element is neither counted nor put into the order, whereas one with bad
      // arguments is reported and still counted.
      continue;
    }
    if (!std::regex_match(arguments, std::regex(rule->second))) errors.push_back("bad arguments: " + s);
    // The pattern admits numbers of any length, so the values are read out to check their range:
    // "256 0 0" fits the pattern but is beyond 255.
    if (name == "FILLCOLR" || name == "LINECOLR" || name == "TEXTCOLR") {
      std::smatch m;
      std::regex_match(arguments, m, std::regex(colour));
      for (int i = 1; i <= 3; ++i) {
        if (std::stoi(m[i]) > 255) errors.push_back("colour beyond the precision: " + s);
      }
    }
    ++counts[name];
    order.push_back(name);
  }
  const std::vector<std::string> frame = {"BEGMF", "BEGPIC", "BEGPICBODY", "ENDPIC", "ENDMF"};
  std::vector<std::string> seen;
  for (const auto& name : order) {
    if (std::find(frame.begin(), frame.end(), name) != frame.end()) seen.push_back(name);
  }
  // The whole sequence is compared, which also catches repeats: a file with two pictures gives
  // BEGPIC twice and differs from the frame.
  if (seen != frame) errors.push_back("the metafile and picture are not framed in order");
  // The frame test skips the other elements, so this one makes sure that none of them stands
  // before BEGMF or after ENDMF.
  if (order.empty() || order.front() != "BEGMF" || order.back() != "ENDMF") errors.push_back("BEGMF ... ENDMF");
  return errors;
}

TEST_F(Export_Test, CgmFollowsTheClearTextGrammar) {
  const std::string path = Export(kit::Export_Format::CGM, "scene.cgm");
  std::map<std::string, int> counts;
  const auto errors = Cgm_Errors(Read_File(path), counts);
  // The text after << is evaluated when the check has failed, so front() is not called on an empty
  // list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  const Scene_Counts scene;
  // 2 axes + 1 shaft + 1 curve = 4 LINE elements. The scene's rectangle is among the three
  // polygons, which leaves RECT to the clearing of the page.
  EXPECT_EQ(counts["LINE"], scene.Lines + 1 + scene.Polylines);  // the arrow's shaft too
  EXPECT_EQ(counts["POLYGON"], scene.Polygons);
  EXPECT_EQ(counts["ELLIPSE"], scene.Ellipses);
  EXPECT_EQ(counts["TEXT"], scene.Texts);
  EXPECT_EQ(counts["RECT"], 1) << "the clear";
  // The title stands at (600, 740) of 1200 x 800 units: x = 600 / 1200 * 842 = 421.00 and y = 740
  // / 800 * 595 = 550.375, which may be rounded to .37 or .38. The text is expected in its Latin-1
  // bytes, as the scene gives it.
  const std::regex anchored("TEXT \\(421\\.00,550\\.3[78]\\) FINAL 'Intensity \xB5 \xC5'");
  EXPECT_TRUE(std::regex_search(Read_File(path), anchored))
      << "Latin-1 text at its anchor, y upwards";
  // The checker itself catches the faults it looks for.
  std::map<std::string, int> ignored;
  // Three faulty texts that must each give at least one error: a line with a single point, a
  // string that is not closed, and a colour value of 256. Their counts do not matter, so they
  // share one map.
  EXPECT_FALSE(Cgm_Errors("BEGMF 'a';BEGPIC 'p';BEGPICBODY;LINE (1,2);ENDPIC;ENDMF;", ignored).empty());
  EXPECT_FALSE(Cgm_Errors("BEGMF 'a;ENDMF;", ignored).empty());
  EXPECT_FALSE(Cgm_Errors("BEGMF 'a';BEGPIC 'p';BEGPICBODY;LINECOLR 256 0 0;ENDPIC;ENDMF;", ignored).empty());
}

#if defined(KIT_HAVE_DXFLIB)
// Receives the entities while DL_Dxf reads the file; the kinds not overridden here fall to the
// adapter's empty methods. Max_Y covers the ends of lines and the vertices of polylines, not
// circles or texts.
struct Dxf_Counter : DL_CreationAdapter {
  int Lines = 0, Polylines = 0, Vertices = 0, Circles = 0, Texts = 0;
  std::vector<std::string> Strings;
  double Max_Y = 0.0;
  void addLine(const DL_LineData& d) override {
    ++Lines;
    Max_Y = std::max({Max_Y, d.y1, d.y2});
  }
  // The vertices of a polyline arrive after this call, one addVertex for each, so Vertices is a
  // sum over all polylines of the file.
  void addPolyline(const DL_PolylineData&) override { ++Polylines; }
  void addVertex(const DL_VertexData& d) override {
    ++Vertices;
    Max_Y = std::max(Max_Y, d.y);
  }
  void addCircle(const DL_CircleData&) override { ++Circles; }
  void addText(const DL_TextData& d) override {
    ++Texts;
    Strings.push_back(d.text);
  }
};
#endif

TEST_F(Export_Test, DxfReadsBackThroughDxflib) {
#if !defined(KIT_HAVE_DXFLIB)
  FAIL() << "dxflib (libdxflib-dev) is not installed (.ci/install-deps)";
#else
  const std::string path = Export(kit::Export_Format::DXF, "scene.dxf");
  Dxf_Counter counter;
  DL_Dxf dxf;
  ASSERT_TRUE(dxf.in(path, &counter));
  const Scene_Counts scene;
  EXPECT_EQ(counter.Lines, scene.Lines + 1);
  EXPECT_EQ(counter.Circles, 1);
  EXPECT_EQ(counter.Polylines, scene.Polylines + scene.Polygons + 1) << "the ellipse as a polyline";
  // Curve 101, rectangle 4, triangle 3, arrow head 3, ellipse 72: 183 in all. Closed shapes are
  // expected without their first point repeated at the end.
  EXPECT_EQ(counter.Vertices, 101 + 4 + 3 + 3 + 72);
  EXPECT_EQ(counter.Texts, scene.Texts);
  EXPECT_NE(std::find(counter.Strings.begin(), counter.Strings.end(), "2theta"), counter.Strings.end());
  // The file is in the page's measure, not in user units: the axis end at 700 of 800 units becomes
  // 0.875 * 595 = 520.6, while a file in user units would give 700 and exceed the height.
  EXPECT_LE(counter.Max_Y, Height);
  EXPECT_NEAR(counter.Max_Y, 0.875 * Height, 1.0) << "y counts upwards: the axis reaches 700 of 800";
#endif
}

#if defined(KIT_HAVE_UEMF)
// Copies the bytes, because a record's field need not be aligned for a uint32_t inside the string.
// It checks no bounds: the loops over records make sure that eight bytes remain before they read a
// type and a size.
uint32_t Get32(const std::string& data, size_t at) {
  uint32_t v;
  std::memcpy(&v, data.data() + at, 4);
  return v;
}
#endif

TEST_F(Export_Test, EmfReadsBackThroughLibuemf) {
#if !defined(KIT_HAVE_UEMF)
  FAIL() << "libuemf (libuemf-dev) is not installed (.ci/install-deps)";
#else
  const std::string path = Export(kit::Export_Format::EMF, "scene.emf");
  const std::string data = Read_File(path);
  std::map<uint32_t, int> counts;
  size_t at = 0;
  uint32_t records = 0;
  // Walks the file by the size each record states. Every record begins with its type and its size
  // in bytes, so eight bytes must be there to go on.
  while (at + 8 <= data.size()) {
    const uint32_t type = Get32(data, at), size = Get32(data, at + 4);
    // Checked before the record is handed to libuemf, which goes by the stated size. A size of at
    // least 8 also makes the loop move forward: a size of 0 would keep it in one place.
    ASSERT_TRUE(size >= 8 && size % 4 == 0 && at + size <= data.size()) << "record at " << at;
    ASSERT_TRUE(U_emf_record_safe(data.data() + at)) << "record " << type << " at " << at;
    ++counts[type];
    ++records;
    at += size;
    if (type == U_EMR_EOF) break;
  }
  // The loop stops behind the EOF record, so equality here means that no bytes follow it.
  EXPECT_EQ(at, data.size()) << "EOF is the last record";
  EXPECT_EQ(Get32(data, 0), uint32_t(U_EMR_HEADER));
  EXPECT_EQ(Get32(data, 40), 0x464D4520u);
  // The header states the length of the file at byte 48 and the number of records at byte 52; both
  // must agree with what the walk found.
  EXPECT_EQ(Get32(data, 48), data.size());
  EXPECT_EQ(Get32(data, 52), records);
  const Scene_Counts scene;
  EXPECT_EQ(counts[U_EMR_POLYLINE], scene.Lines + 1 + scene.Polylines);
  EXPECT_EQ(counts[U_EMR_POLYGON], scene.Polygons);
  EXPECT_EQ(counts[U_EMR_ELLIPSE], scene.Ellipses);
  EXPECT_EQ(counts[U_EMR_EXTTEXTOUTW], scene.Texts);
  // Compares totals: the pens, brushes and fonts created, taken together, against the objects
  // deleted. A type that does not occur is read from the map as 0.
  EXPECT_EQ(counts[U_EMR_CREATEPEN] + counts[U_EMR_CREATEBRUSHINDIRECT] + counts[U_EMR_EXTCREATEFONTINDIRECTW],
            counts[U_EMR_DELETEOBJECT])
      << "every pen, brush and font is deleted";
#endif
}

TEST_F(Export_Test, WmfReadsBackThroughLibuemf) {
#if !defined(KIT_HAVE_UEMF)
  FAIL() << "libuemf (libuemf-dev) is not installed (.ci/install-deps)";
#else
  const std::string path = Export(kit::Export_Format::WMF, "scene.wmf");
  const std::string data = Read_File(path);
  const char* begin = data.data();
  const char* limit = begin + data.size();
  U_WMRPLACEABLE placeable;
  U_WMRHEADER header;
  // Reads both heads at once and returns their length in bytes: 22 for the placeable head and 18
  // for the metafile's own.
  const int head = wmfheader_get(begin, limit, &placeable, &header);
  ASSERT_EQ(head, 22 + 18);
  EXPECT_EQ(placeable.Dst.right, Width);
  EXPECT_EQ(placeable.Dst.bottom, Height);
  // The size is kept in 16-bit words, split into a low and a high half, and leaves out the
  // placeable head. Halves of 1 and 1, for example, mean (1 + 65536) * 2 = 131074 bytes after the
  // first 22.
  EXPECT_EQ((header.Sizew[0] + 65536u * header.Sizew[1]) * 2u, data.size() - 22);
  std::map<int, int> counts;
  std::vector<std::string> texts;
  const char* at = begin + head;
  bool ended = false;
  while (at < limit) {
    const size_t size = U_WMRRECSAFE_get(at, limit);
    // A size of 0 is the library's answer to a record that does not fit into the rest of the file.
    // Stopping on it also keeps the loop from standing still.
    ASSERT_GT(size, 0u) << "record at " << (at - begin);
    const int type = U_WMRTYPE(at);
    ++counts[type];
    if (type == U_WMR_TEXTOUT) {
      U_POINT16 point;
      int16_t length;
      const char* string;
      ASSERT_GT(U_WMRTEXTOUT_get(at, &point, &length, &string), 0);
      // The string in the record carries its length and is not ended by a zero byte, so the length
      // has to be given here.
      texts.emplace_back(string, static_cast<size_t>(length));
    }
    at += size;
    if (type == U_WMR_EOF) {
      ended = true;
      break;
    }
  }
  EXPECT_TRUE(ended);
  // Together with `ended` this shows that an EOF record closes the file and that nothing comes
  // after it.
  EXPECT_EQ(at, limit);
  const Scene_Counts scene;
  EXPECT_EQ(counts[U_WMR_POLYLINE], scene.Lines + 1 + scene.Polylines);
  EXPECT_EQ(counts[U_WMR_POLYGON], scene.Polygons);
  EXPECT_EQ(counts[U_WMR_ELLIPSE], scene.Ellipses);
  EXPECT_EQ(counts[U_WMR_TEXTOUT], scene.Texts);
  EXPECT_EQ(counts[U_WMR_CREATEPENINDIRECT] + counts[U_WMR_CREATEBRUSHINDIRECT] + counts[U_WMR_CREATEFONTINDIRECT],
            counts[U_WMR_DELETEOBJECT])
      << "every object is deleted";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Intensity \xB5 \xC5"), texts.end());
#endif
}

TEST_F(Export_Test, WmfSplitsLinesLongerThanARecordHolds) {
#if !defined(KIT_HAVE_UEMF)
  FAIL() << "libuemf (libuemf-dev) is not installed (.ci/install-deps)";
#else
  const std::string path = File("long.wmf");
  ASSERT_TRUE(kit::Open_Export(kit::Export_Format::WMF, path, kit::Main_Window));
  // One unit for each of the 40000 samples across the page; the y values stay between 0.1 and 0.9
  // of the height.
  kit::Set_Units(0, 0, 40000, 1);
  std::vector<double> x, y;
  for (int i = 0; i < 40000; ++i) {
    x.push_back(i);
    y.push_back(0.5 + 0.4 * std::sin(i / 100.0));
  }
  kit::Polyline(x, y);
  ASSERT_TRUE(kit::Close_Hardcopy());
  const std::string data = Read_File(path);
  const char* limit = data.data() + data.size();
  U_WMRPLACEABLE placeable;
  U_WMRHEADER header;
  const char* at = data.data() + wmfheader_get(data.data(), limit, &placeable, &header);
  uint32_t points = 0;
  int pieces = 0;
  while (at < limit) {
    const size_t size = U_WMRRECSAFE_get(at, limit);
    ASSERT_GT(size, 0u);
    if (U_WMRTYPE(at) == U_WMR_POLYLINE) {
      uint16_t length;
      const char* points_data;
      ASSERT_GT(U_WMRPOLYLINE_get(at, &length, &points_data), 0);
      // The record keeps its number of points in 16 bits. The sum is gathered in 32 bits, as it
      // belongs to several records.
      points += length;
      ++pieces;
    }
    at += size;
  }
  EXPECT_EQ(pieces, 3);
  // Each piece after the first begins with the last point of the piece before, so that the line
  // has no gap. Three pieces have two joints, hence 40000 + 2 points.
  EXPECT_EQ(points, 40000u + 2u) << "the pieces share their ends";
#endif
}

TEST_F(Export_Test, PointsAtNoFinitePlaceAreLeftOutAndTheRestIsWritten) {
  const std::string path = File("nan.pdf");
  ASSERT_TRUE(kit::Open_Export(kit::Export_Format::PDF, path, kit::Main_Window));
  kit::Set_Units(0, 0, 1, 1);
  // The bad values come before the good shape on purpose: if they spoiled the state of the PDF
  // page, the rectangle drawn later would be missing as well.
  kit::Polyline({0.0, 0.5, 1.0}, {0.0, std::nan(""), 1.0});
  kit::Circle(0.5, 0.5, std::numeric_limits<double>::infinity());
  kit::Set_Colour("Black");
  kit::Rectangle(0.25, 0.25, 0.75, 0.75);
  ASSERT_TRUE(kit::Close_Hardcopy()) << kit::Kit_Error_Text();
  const kit::Image_Type back = Read_Back({Tool(KIT_PDFTOPPM, "poppler-utils"), "-r", "72", "-png", "-singlefile",
                                          path, File("back")});
  ASSERT_EQ(back.Width, Width);
  // The rectangle spans the middle half of the page both ways, so its inside covers the centre. No
  // fill is set in this test: the check relies on the target having a solid one.
  EXPECT_EQ(Pixel(back, Width / 2, Height / 2), 0u) << "the rectangle after them is drawn";
}

// The plot frame (x 100..1100, y 100..700 of 1200 x 800 units) clips a line that
// crosses it; DXF has no clipping, so the writer cuts the line, CGM names the rectangle.
void Draw_Clipped_Scene() {
  kit::Set_Units(0, 0, 1200, 800);
  // The area is given in fractions of the page. The units set next span this area alone, so 0 and
  // 1 are the edges of the frame and values outside 0..1 lie beyond it.
  kit::Set_Area(100.0 / 1200, 100.0 / 800, 1100.0 / 1200, 700.0 / 800);
  kit::Set_Units(0, 0, 1, 1);
  kit::Set_Clipping(true);
  kit::Set_Colour("Black");
  // Enters at (0, 0.5), bends at (0.5, 0.5) and rises 1.5 over a width of 1, so it reaches the top
  // edge y = 1 at x = 0.5 + 0.5 / 1.5 = 0.833.
  kit::Polyline({-0.5, 0.5, 1.5}, {0.5, 0.5, 2.0});  // leaves through the top
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  // Inside the frame the square from (0, 0) to (0.5, 0.5) is left of it, with four corners.
  kit::Rectangle(-1.0, -1.0, 0.5, 0.5);  // its inside corner only
  kit::Set_Clipping(false);
  kit::Line(-0.5, -0.1, 1.5, -0.1);  // not clipped
}

TEST_F(Export_Test, ClippedLinesAreCutInDxfAndClippedInCgm) {
#if defined(KIT_HAVE_DXFLIB)
  const std::string path = File("clip.dxf");
  ASSERT_TRUE(kit::Open_Export(kit::Export_Format::DXF, path, kit::Main_Window));
  Draw_Clipped_Scene();
  ASSERT_TRUE(kit::Close_Hardcopy());
  // Adds the limits in x and the lowest vertex to the counts. The base methods are called first,
  // as the overrides would otherwise stop the counting. Ends of lines have a limit of their own,
  // because the one unclipped line reaches far outside the frame that the vertices must keep to.
  struct Extent : Dxf_Counter {
    // The limits start at the far ends, so a file without a line or vertex fails the checks
    // instead of passing by a default.
    double Line_Min_X = 1e9, Min_X = 1e9, Max_X = -1e9, Min_Y = 1e9;
    void addLine(const DL_LineData& d) override {
      Dxf_Counter::addLine(d);
      Line_Min_X = std::min({Line_Min_X, d.x1, d.x2});
    }
    void addVertex(const DL_VertexData& d) override {
      Dxf_Counter::addVertex(d);
      Min_X = std::min(Min_X, d.x);
      Max_X = std::max(Max_X, d.x);
      Min_Y = std::min(Min_Y, d.y);
    }
  } extent;
  DL_Dxf dxf;
  ASSERT_TRUE(dxf.in(path, &extent));
  // The frame in the file's measure: left 70.17, right 771.83, bottom 74.375. The unclipped line
  // starts half a frame's width left of it, at about -280.7, which is why its smallest x is below
  // 0.
  const double left = 100.0 / 1200 * Width, right = 1100.0 / 1200 * Width, bottom = 100.0 / 800 * Height;
  EXPECT_EQ(extent.Polylines, 2) << "the clipped line in one run with its bend, and the corner of the rectangle";
  EXPECT_EQ(extent.Lines, 1) << "the line outside the frame";
  EXPECT_LT(extent.Line_Min_X, 0.0) << "the unclipped line keeps its length";
  EXPECT_NEAR(extent.Min_Y, bottom, 0.01) << "the rectangle's corner is cut at the frame";
  EXPECT_NEAR(extent.Min_X, left, 0.01);
  EXPECT_LE(extent.Max_X, right + 0.01);
  EXPECT_EQ(extent.Vertices, 3 + 4) << "the line: entry, bend, exit; the corner: four";
#else
  FAIL() << "dxflib (libdxflib-dev) is not installed (.ci/install-deps)";
#endif
  const std::string cgm = File("clip.cgm");
  ASSERT_TRUE(kit::Open_Export(kit::Export_Format::CGM, cgm, kit::Main_Window));
  Draw_Clipped_Scene();
  ASSERT_TRUE(kit::Close_Hardcopy());
  std::map<std::string, int> counts;
  const auto errors = Cgm_Errors(Read_File(cgm), counts);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(counts["CLIPRECT"], 1);
  EXPECT_EQ(counts["CLIP"], 2) << "on for the frame, off for the last line";
}

TEST_F(Export_Test, DarkBackgroundIsPrintedWhiteUnlessKept) {
  kit::Draw_On_Window(kit::Main_Window);
  // Draws on the present target, here the export. The three lines run across the full width at
  // heights 0.25, 0.5 and 0.75 and are 4 wide, so the sampled rows below hit them in spite of
  // rounding.
  auto dark_scene = [] {
    kit::Set_Units(0, 0, 1, 1);
    kit::Clear_Target(kit::Rgb(0, 0, 0));
    kit::Set_Colour("White");
    kit::Set_Line_Width(4.0);
    kit::Line(0.0, 0.5, 1.0, 0.5);
    // A yellow title would vanish on the white page; a cyan line is read on it as it is.
    kit::Set_Colour("Yellow");
    kit::Line(0.0, 0.25, 1.0, 0.25);
    kit::Set_Colour(kit::Rgb(0, 255, 255));
    kit::Line(0.0, 0.75, 1.0, 0.75);
  };
  for (bool keep : {false, true}) {
    const std::string path = File(keep ? "dark.png" : "light.png");
    kit::Export_Options options;
    options.Dark_Background = keep;
    ASSERT_TRUE(kit::Open_Export(kit::Export_Format::PNG, path, kit::Main_Window, options));
    dark_scene();
    ASSERT_TRUE(kit::Close_Hardcopy());
    const kit::Image_Type back = Read_Png(path);
    // Pixel rows count downwards and units upwards: the yellow line at y = 0.25 is found at three
    // quarters of the height and the cyan one at a quarter. Without Dark_Background the black
    // ground turns white, white turns black, yellow is darkened to 0x99 in red and green, and cyan
    // stays.
    EXPECT_EQ(Pixel(back, 10, 10), keep ? 0x000000u : 0xFFFFFFu);
    EXPECT_EQ(Pixel(back, 10, Height / 2), keep ? 0xFFFFFFu : 0x000000u);
    EXPECT_EQ(Pixel(back, 10, Height * 3 / 4), keep ? 0xFFFF00u : 0x999900u);
    EXPECT_EQ(Pixel(back, 10, Height / 4), 0x00FFFFu);
  }
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, window_.Pixels) << "exports leave the window alone";
}

TEST_F(Export_Test, BlankNamesUnknownExtensionsAndUnwritableFilesAreRefused) {
  EXPECT_FALSE(kit::Open_Export(kit::Export_Format::PNG, "   ", kit::Main_Window));
  EXPECT_EQ(kit::Kit_Error_Text(), "Incorrect Filename");
  // 42 is not the number of an open window here.
  EXPECT_FALSE(kit::Open_Export(kit::Export_Format::PNG, File("x.png"), 42));
  EXPECT_FALSE(kit::Close_Hardcopy()) << "nothing is open";
  // A folder that does not exist is not noticed on opening. The failure comes out when
  // Close_Hardcopy writes the file, and its message must name the path.
  ASSERT_TRUE(kit::Open_Export(kit::Export_Format::BMP, File("missing/x.bmp"), kit::Main_Window));
  EXPECT_FALSE(kit::Open_Export(kit::Export_Format::BMP, File("y.bmp"), kit::Main_Window)) << "one at a time";
  Draw_Scene(false);
  EXPECT_FALSE(kit::Close_Hardcopy());
  EXPECT_NE(kit::Kit_Error_Text().find("missing/x.bmp"), std::string::npos);
  struct Case {
    const char* Name;
    bool Known;
    kit::Export_Format Format;
  } cases[] = {{"a.PS", true, kit::Export_Format::PostScript}, {"a.eps", true, kit::Export_Format::EPS},
               {"a.svg", true, kit::Export_Format::SVG},       {"a.pdf", true, kit::Export_Format::PDF},
               {"a.png", true, kit::Export_Format::PNG},       {"a.jpeg", true, kit::Export_Format::JPEG},
               {"a.jpg", true, kit::Export_Format::JPEG},      {"a.bmp", true, kit::Export_Format::BMP},
               {"a.pcx", true, kit::Export_Format::PCX},       {"a.dxf", true, kit::Export_Format::DXF},
               {"a.cgm", true, kit::Export_Format::CGM},       {"a.EMF", true, kit::Export_Format::EMF},
               {"a.wmf", true, kit::Export_Format::WMF},       {"a.hpgl", false, kit::Export_Format::PNG},
               {"noext", false, kit::Export_Format::PNG}};
  // The cases include upper-case extensions. For names that are not known, just the answer false
  // is checked; their Format entry fills the table and is not compared.
  for (const auto& c : cases) {
    kit::Export_Format format = kit::Export_Format::PNG;
    EXPECT_EQ(kit::Format_From_Name(c.Name, format), c.Known) << c.Name;
    if (c.Known) {
      EXPECT_EQ(format, c.Format) << c.Name;
    }
  }
}

// PATH for the time of a test.
class Path_Guard {
 public:
  // The old value is copied before PATH is replaced. The change holds for the whole process and
  // for the programs it starts, until the guard goes out of scope.
  explicit Path_Guard(const std::string& path) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", path.c_str(), 1);
  }
  ~Path_Guard() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

// cairo stages a PostScript page in a temporary file of the system's temporary folder: with
// that folder full (a file system of 64 KiB, filled, mounted over /tmp for a child of the
// test alone), the export of a picture and the printout of a text fail, saying which file
// and why, the earlier file stays, and the program goes on (a write that fails there can end
// a process inside cairo: the kit makes the page in a child process of its own).
TEST_F(Export_Test, PostScriptWithTheTemporaryFolderFullSaysWhyAndKeepsTheEarlierFile) {
  // The files lie in a folder of the test's working folder, which may itself lie below /tmp
  // (a clone in the system's temporary folder): the child opens the folder before the mount
  // and names the files through that open folder, which the mount over /tmp cannot hide.
  std::string folder = (std::filesystem::current_path() / "postscript_full_XXXXXX").string();
  // mkdtemp writes the chosen name over the six X of the string itself, so `folder` holds the real
  // path afterwards.
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  for (const char* f : {"/scene.ps", "/listing.ps"}) std::ofstream(folder + f) << "earlier\n";
  // An exit status that differs from 0 (passed) and 1 (failed), by which the child tells its
  // parent to skip the test.
  constexpr int Cannot_Mount = 77;
  const pid_t pid = ::fork();
  // The child leaves by _exit on every path: a normal exit or return would run the parent's exit
  // handlers and go on with the rest of the test program a second time.
  if (pid == 0) {
    const int kept = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (kept < 0) ::_exit(Cannot_Mount);
    const std::string in_view = "/proc/self/fd/" + std::to_string(kept);
    const std::string picture = in_view + "/scene.ps", printout = in_view + "/listing.ps";
    // unshare gives the child its own view of the mounts, and making them private down the whole
    // tree keeps the coming mount over /tmp from spreading back to the system. Both have to be
    // done before the mount, and both need root.
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      ::_exit(Cannot_Mount);
    const output_fault_test::Small_File_System full("/tmp");
    if (!full.Mounted()) ::_exit(Cannot_Mount);
    // Shows that the earlier files can be reached through the open folder; without this, a wrong
    // path could look like a fault of the export.
    if (!std::filesystem::exists(picture)) {
      std::cerr << "the kept folder " << in_view << " is not in view after the mount\n";
      ::_exit(1);
    }
    full.Fill();
    int faults = 0;
    // A failed gtest check would be recorded in the child's copy of the test and lost. The child
    // therefore prints its faults to the error output and reports them by its exit status.
    const auto expect = [&faults](bool ok, const std::string& what) {
      if (!ok) std::cerr << what << "\n";
      faults += ok ? 0 : 1;
    };
    const auto said = [&](const std::string& path) {
      const std::string& text = kit::Kit_Error_Text();
      expect(text.find(path) != std::string::npos && text.find("/tmp") != std::string::npos &&
                 text.find("(No space left on device)") != std::string::npos,
             "the message names " + path + ", the temporary folder and the reason: " + text);
    };
    // Opening is expected to succeed although the folder is already full; the failure belongs to
    // Close_Hardcopy.
    expect(kit::Open_Export(kit::Export_Format::PostScript, picture, kit::Main_Window), kit::Kit_Error_Text());
    for (int k = 0; k < 40; ++k) Draw_Scene();
    expect(!kit::Close_Hardcopy(), "the export failed");
    said(picture);
    // 4000 lines of 53 characters are 212000 bytes of text, well over the 64 KiB of the mounted
    // file system.
    std::vector<std::string> lines(4000, "a line of the listing that fills the temporary folder");
    expect(!kit::Print_Text_Lines(lines, printout), "the printout failed");
    said(printout);
    for (const std::string& f : {picture, printout}) expect(Read_File(f) == "earlier\n", f + " is as it was");
    ::_exit(faults == 0 ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  // The child must have ended before its folder is removed. The removal in turn comes before the
  // checks of the status, so that it is done whether they pass, fail or skip.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(WIFEXITED(status)) << "the test's child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == Cannot_Mount) GTEST_SKIP() << "no file system can be mounted over /tmp here (root only)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the lines above";
}

TEST_F(Export_Test, PrinterKeepsThePostScriptFileWithoutLp) {
  // The folder is not created, so a search along PATH finds no lp. The tests of printed files
  // below use the same means to keep the output as files.
  Path_Guard path(File("nowhere"));
  const std::string file = File("print.ps");
  ASSERT_TRUE(kit::Open_Printer(kit::Main_Window, file));
  Draw_Scene();
  ASSERT_TRUE(kit::Close_Hardcopy()) << kit::Kit_Error_Text();
  EXPECT_EQ(Read_File(file).rfind("%!PS-Adobe-3.0", 0), 0u);
  EXPECT_NE(kit::Hardcopy_Message().find(file), std::string::npos) << kit::Hardcopy_Message();
  EXPECT_NE(kit::Hardcopy_Message().find("kept"), std::string::npos);
}

TEST_F(Export_Test, PrinterHandsTheFileToLp) {
  const std::filesystem::path bin = File("bin");
  std::filesystem::create_directories(bin);
  {
    // The inner block closes the script before it is run. It stands in for lp and writes its
    // arguments to a file, where the test reads what the kit would have handed to the printer.
    std::ofstream lp(bin / "lp");
    lp << "#!/bin/sh\necho \"$@\" > " << File("lp.args") << "\n";
  }
  std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
  Path_Guard path(bin.string() + ":/usr/bin:/bin");
  ASSERT_TRUE(kit::Open_Printer(kit::Main_Window));
  Draw_Scene();
  ASSERT_TRUE(kit::Close_Hardcopy()) << kit::Kit_Error_Text();
  const std::string args = Read_File(File("lp.args"));
  EXPECT_NE(args.find(".ps"), std::string::npos) << args;
  EXPECT_NE(kit::Hardcopy_Message().find("sent to the printer"), std::string::npos) << kit::Hardcopy_Message();
  // A printer that refuses the job: the error names the kept file.
  {
    // Writing over the existing file keeps its permissions, so the new script can be run without
    // setting them again.
    std::ofstream lp(bin / "lp");
    lp << "#!/bin/sh\nexit 3\n";
  }
  ASSERT_TRUE(kit::Open_Printer(kit::Main_Window, File("refused.ps")));
  // Nothing is drawn this time: the refusal by status 3 is what matters, and the file must still
  // be there afterwards.
  EXPECT_FALSE(kit::Close_Hardcopy());
  EXPECT_NE(kit::Kit_Error_Text().find(File("refused.ps")), std::string::npos) << kit::Kit_Error_Text();
  EXPECT_GT(kit::File_Size(File("refused.ps")), 0);
}

TEST_F(Export_Test, TextFilePrintsAsPagesOfFixedWidthText) {
  Path_Guard path(File("nowhere"));
  {
    std::ofstream text(File("listing.txt"), std::ios::binary);
    // Tabs, a Latin-1 letter and line ends of CR and LF, written in binary mode so that these
    // bytes reach the file unchanged. Seventy lines are more than one page holds.
    for (int i = 1; i <= 70; ++i) text << "line\t" << i << " \xC5\r\n";
  }
  const std::string file = File("listing.ps");
  ASSERT_TRUE(kit::Print_Text_File(File("listing.txt"), file)) << kit::Kit_Error_Text();
  const std::string ps = Read_File(file);
  EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);
  EXPECT_NE(kit::Hardcopy_Message().find(file), std::string::npos);
  const std::string gs = Tool(KIT_GS, "ghostscript");
  // Ghostscript puts the page number in place of %d and writes one file a page, so page2 without
  // page3 means exactly two pages. The low resolution will do, since the pictures are not looked
  // at.
  EXPECT_TRUE(Run_Tool({gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r20",
                   "-sOutputFile=" + File("page%d.png"), file}));
  EXPECT_TRUE(std::filesystem::exists(File("page2.png")));
  EXPECT_FALSE(std::filesystem::exists(File("page3.png")));
  // A listing of 132 columns fits the page: its last column is printed.
  {
    std::ofstream text(File("wide.txt"), std::ios::binary);
    // 131 dashes and the '#' make 132 columns; the '#' marks the last one.
    text << std::string(131, '-') << "#\n";
  }
  ASSERT_TRUE(kit::Print_Text_File(File("wide.txt"), File("wide.ps")));
  ASSERT_TRUE(Run_Tool({gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72",
                        "-sOutputFile=" + File("wide.png"), File("wide.ps")}));
  const kit::Image_Type wide = Read_Png(File("wide.png"));
  ASSERT_EQ(wide.Width, 595);
  // At 72 dots an inch a pixel is a point. The strip from 550 to the page's edge at 595 must be
  // empty, and the 20 points before it must be painted near the top, where the single line stands.
  EXPECT_EQ(Painted(wide, 550, 0, 595, 842), 0) << "nothing beyond the right margin";
  EXPECT_GT(Painted(wide, 530, 0, 550, 120), 0) << "the last column before it";
  EXPECT_FALSE(kit::Print_Text_File(File("none.txt")));
  EXPECT_NE(kit::Kit_Error_Text().find("none.txt"), std::string::npos);
}

// Lines a window shows (UTF-8) print as the same text in a file (Latin-1) does, tabs and all.
TEST_F(Export_Test, LinesAWindowShowsPrintAsTheSameTextOfAFile) {
  Path_Guard path(File("nowhere"));
  // The stream is a temporary that ends with this statement, so the file is closed and complete
  // before it is printed. The byte C5 here and the pair C3 85 below are the same letter in Latin-1
  // and in UTF-8.
  std::ofstream(File("shown.txt"), std::ios::binary) << "\xC5\tafter a tab\nsecond line\n";
  ASSERT_TRUE(kit::Print_Text_File(File("shown.txt"), File("from_file.ps")));
  ASSERT_TRUE(kit::Print_Text_Lines({"\xC3\x85\tafter a tab", "second line"}, File("from_lines.ps")));
  EXPECT_NE(kit::Hardcopy_Message().find(File("from_lines.ps")), std::string::npos);
  const std::string gs = Tool(KIT_GS, "ghostscript");
  for (const char* name : {"from_file", "from_lines"})
    ASSERT_TRUE(Run_Tool({gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r40",
                          "-sOutputFile=" + File(std::string(name) + ".png"), File(std::string(name) + ".ps")}));
  const kit::Image_Type a = Read_Png(File("from_file.png")), b = Read_Png(File("from_lines.png"));
  // Two blank pages would be equal too, so one of them must show something.
  EXPECT_GT(Painted(b, 0, 0, b.Width, b.Height), 0);
  EXPECT_EQ(a.Pixels, b.Pixels);
}

// Texts are drawn as UTF-8 where they are UTF-8 and each other byte as its Latin-1 character:
// a name of UTF-8 beyond Latin-1 and one of Latin-1 bytes are both held as the kit shows them,
// é of either is the same picture, and the PDF, PostScript and EMF files and a printout of
// lines of both kinds give them back as written (the texts the readers find in them).
TEST_F(Export_Test, TextsOfUtf8AndOfLatin1AreDrawnAndExportedAsWritten) {
  const std::string gs = Tool(KIT_GS, "ghostscript"), pdftotext = Tool(KIT_PDFTOTEXT, "poppler-utils");
  // In `latin1` the byte E9 is followed by a blank, which cannot continue a UTF-8 character, so
  // the text is taken byte by byte as Latin-1. `shown` is the same text in UTF-8, the form in
  // which the kit is expected to hold it.
  const std::string utf8 = "my \xC3\xA9 \xE4\xB8\xAD.prf", latin1 = "caf\xE9 \xC5", shown = "caf\xC3\xA9 \xC3\x85";
  const auto draw = [&] {
    kit::Clear_Target(kit::Rgb(255, 255, 255));
    kit::Text(100, 300, utf8);
    kit::Text(100, 200, latin1);
  };
  draw();
  std::vector<std::string> texts;
  // Looks into the kit's own list of drawn items for the window, so the stored text is tested
  // apart from how it is rendered.
  for (const kit::gfx::Item_Type& i : kit::gfx::Gfx().Windows.at(kit::Main_Window).List)
    if (i.Kind == kit::gfx::Item_Kind::Text) texts.push_back(i.Text);
  for (const std::string& t : {utf8, shown}) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
  // Clears the target first, so that two pictures differ by their text alone.
  const auto picture = [](const std::string& text) {
    kit::Clear_Target(kit::Rgb(255, 255, 255));
    kit::Text(100, 150, text);
    return kit::Window_Image(kit::Main_Window).Pixels;
  };
  EXPECT_EQ(picture("\xC3\xA9"), picture("\xE9"));
  // C3 83 C2 A9 is what results when the two bytes of the first text are each taken as a Latin-1
  // character. Equal pictures would mean that the text was encoded twice.
  EXPECT_NE(picture("\xC3\xA9"), picture("\xC3\x83\xC2\xA9")) << "UTF-8 is not drawn as Latin-1";
  for (const auto& [format, name] : {std::pair{kit::Export_Format::PDF, "texts.pdf"},
                                     std::pair{kit::Export_Format::PostScript, "texts.ps"}}) {
    ASSERT_TRUE(kit::Open_Export(format, File(name), kit::Main_Window)) << kit::Kit_Error_Text();
    draw();
    ASSERT_TRUE(kit::Close_Hardcopy()) << kit::Kit_Error_Text();
  }
  Path_Guard path(File("nowhere"));
  ASSERT_TRUE(kit::Print_Text_Lines({utf8, latin1}, File("lines.ps"))) << kit::Kit_Error_Text();
  ASSERT_TRUE(Run_Tool({pdftotext, File("texts.pdf"), File("pdf.txt")}));
  for (const char* ps : {"texts", "lines"})
    ASSERT_TRUE(Run_Tool({gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite",
                          "-sOutputFile=" + File(std::string(ps) + ".txt"), File(std::string(ps) + ".ps")}));
  for (const char* read : {"pdf.txt", "texts.txt", "lines.txt"}) {
    const std::string text = Read_File(File(read));
    // Both texts are sought in UTF-8, because the readers give their output in it; the Latin-1
    // line must therefore appear in its converted form.
    EXPECT_NE(text.find(utf8), std::string::npos) << read << ":\n" << text;
    EXPECT_NE(text.find(shown), std::string::npos) << read << ":\n" << text;
  }
#if defined(KIT_HAVE_UEMF)
  ASSERT_TRUE(kit::Open_Export(kit::Export_Format::EMF, File("texts.emf"), kit::Main_Window));
  draw();
  ASSERT_TRUE(kit::Close_Hardcopy()) << kit::Kit_Error_Text();
  const std::string data = Read_File(File("texts.emf"));
  std::vector<std::u16string> strings;
  for (size_t at = 0; at + 8 <= data.size();) {
    const uint32_t type = Get32(data, at), size = Get32(data, at + 4);
    ASSERT_TRUE(size >= 8 && at + size <= data.size());
    if (type == U_EMR_EXTTEXTOUTW) {
      U_EMREXTTEXTOUTW record;
      std::memcpy(&record, data.data() + at, sizeof record);
      // The record counts characters in UTF-16 units of two bytes, and the offset of the string
      // runs from the start of the record. The check on the next line keeps the copy inside the
      // record.
      std::u16string text(record.emrtext.nChars, u' ');
      ASSERT_LE(record.emrtext.offString + 2 * text.size(), size);
      std::memcpy(text.data(), data.data() + at + record.emrtext.offString, 2 * text.size());
      strings.push_back(text);
    }
    at += size;
  }
  EXPECT_NE(std::find(strings.begin(), strings.end(), u"my \u00E9 \u4E2D.prf"), strings.end());
  EXPECT_NE(std::find(strings.begin(), strings.end(), u"caf\u00E9 \u00C5"), strings.end());
#endif
}

}  // namespace
