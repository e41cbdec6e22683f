// Tests of the window bitmap and the export of the picture: the start screen, the
// choice of format by the dialog and the file name, the bundled refinement profile
// exported in every offered format and read back by an outside reader, and printing to
// the PostScript file that the hardcopy options name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "kit/gfx/gfx_state.hpp"
#include "kit/gfx/tests/gfx_fixture.hpp"
#include "programs/zorvek/engine/printing.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/xspace.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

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

using zv_test::Recorded;
// The window size that every read-back picture must have. The calls to the outside renderers spell
// the same size out as "1200" and "800", so a change here has to be made there too.
constexpr int32_t W = 1200, H = 800;

#if defined(KIT_HAVE_DXFLIB)
// Handed to dxflib, which calls these overrides as it meets each entity; other callbacks keep the
// adapter's empty bodies. Lines and polylines are only counted, while texts are kept so that a
// caption can be looked up.
struct Dxf_Texts : DL_CreationAdapter {
  int Entities = 0;
  std::vector<std::string> Strings;
  void addLine(const DL_LineData&) override { ++Entities; }
  // A polyline counts once however many vertices it has, because dxflib reports the vertices
  // through a separate callback.
  void addPolyline(const DL_PolylineData&) override { ++Entities; }
  void addText(const DL_TextData& d) override { Strings.push_back(d.text); }
};
#endif

// Shared setting of the export tests: a kit that answers dialogs from a script, a scratch folder
// for the files, and the window's picture as the reference that exported files are compared with.
class Export : public ::testing::Test {
 protected:
  // The script must hold the dialog answers in the order the test will use them up. The window is
  // captured last, after the profile is open and drawn, since a capture before Plot_ReMake would
  // not be the picture that is exported.
  void Start(std::vector<std::string> script) {
    zv_test::Start(z, std::move(script), W, H);
    zv::Open_Prf_File(z, zv_test::Bundled_Prf());
    zv::Plot_ReMake(z);
    window_ = kit::Window_Image(kit::Main_Window);
  }
  // Runs after every test of the fixture, also after the format table test, which never calls
  // Start. The program object is a member and so still exists while the kit closes.
  void TearDown() override { kit::Close_Kit(); }
  std::string File(const std::string& name) const { return (scratch_.path() / name).string(); }
  /// A picture read back at the window's size must show the window's picture.
  void Expect_Window(const kit::Image_Type& back, double tolerance, const std::string& what) {
    // A failed ASSERT here leaves only this helper, not the calling test. It keeps pictures of
    // unequal size from reaching the pixel comparison.
    ASSERT_EQ(back.Width, W) << what;
    ASSERT_EQ(back.Height, H) << what;
    EXPECT_LT(gfx_test::Mean_Difference(back, window_), tolerance) << what;
  }
  zv_test::Scratch scratch_{"export"};
  // Has to stay declared before z: members are initialised in order of declaration, and z is bound
  // to the object owned here.
  std::unique_ptr<zv::Zorvek_Type> owner_ = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner_;
  kit::Image_Type window_;
};

// A known extension decides the format within or even against the radio button: PostScript with
// "plot.EPS" gives EPS. A name without one gets the extension of the choice, so Bitmap with "plot"
// becomes PNG. The dot in "run.d/plot" belongs to the folder and does not count as an extension.
TEST_F(Export, FormatFollowsTheChoiceAndTheExtensionOfTheName) {
  struct Case {
    int32_t radio;
    const char* name;
    kit::Export_Format format;
    // The name expected after the call, with the user's spelling kept ("plot.BMP" stays in
    // capitals) and only a lacking extension added.
    const char* written;
  } cases[] = {
      {zv::Radio_PostScript, "plot.ps", kit::Export_Format::PostScript, "plot.ps"},
      {zv::Radio_PostScript, "plot.EPS", kit::Export_Format::EPS, "plot.EPS"},
      {zv::Radio_EPS, "plot", kit::Export_Format::EPS, "plot.eps"},
      {zv::Radio_PDF, "plot.pdf", kit::Export_Format::PDF, "plot.pdf"},
      {zv::Radio_PDF, "plot", kit::Export_Format::PDF, "plot.pdf"},
      {zv::Radio_JPEG, "plot.jpeg", kit::Export_Format::JPEG, "plot.jpeg"},
      {zv::Radio_JPEG, "plot", kit::Export_Format::JPEG, "plot.jpg"},
      {zv::Radio_SVG, "plot.svg", kit::Export_Format::SVG, "plot.svg"},
      {zv::Radio_Bitmap, "plot.BMP", kit::Export_Format::BMP, "plot.BMP"},
      {zv::Radio_Bitmap, "plot.pcx", kit::Export_Format::PCX, "plot.pcx"},
      {zv::Radio_Bitmap, "plot.png", kit::Export_Format::PNG, "plot.png"},
      {zv::Radio_Bitmap, "run.d/plot", kit::Export_Format::PNG, "run.d/plot.png"},
      {zv::Radio_DXF, "plot.dxf", kit::Export_Format::DXF, "plot.dxf"},
      {zv::Radio_CGM, "plot.cgm", kit::Export_Format::CGM, "plot.cgm"},
      {zv::Radio_Metafile, "plot.wmf", kit::Export_Format::WMF, "plot.wmf"},
      {zv::Radio_Metafile, "plot", kit::Export_Format::EMF, "plot.emf"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, because Export_Choice takes the path by reference and may append
    // to it.
    std::string path = c.name;
    kit::Export_Format f{};
    ASSERT_TRUE(zv::Export_Choice(c.radio, path, f)) << c.name;
    EXPECT_EQ(f, c.format) << c.name;
    EXPECT_EQ(path, c.written);
  }
  // Zero is none of the radio buttons, so there is no format to return and the call reports false.
  std::string path = "x";
  kit::Export_Format f{};
  EXPECT_FALSE(zv::Export_Choice(0, path, f));
}

TEST_F(Export, EveryOfferedFormatReadsBack) {
  const std::string gs = KIT_GS, rsvg = KIT_RSVG, convert = KIT_CONVERT;
  ASSERT_FALSE(gs.empty() || rsvg.empty() || convert.empty()) << "the readers of .ci/install-deps are missing";
  std::vector<std::string> script;
  const std::vector<std::pair<int32_t, std::string>> exports{
      {zv::Radio_PostScript, "plot.ps"}, {zv::Radio_SVG, "plot.svg"},      {zv::Radio_Bitmap, "plot.png"},
      {zv::Radio_Bitmap, "plot.bmp"},    {zv::Radio_Bitmap, "plot.pcx"},   {zv::Radio_DXF, "plot.dxf"},
      {zv::Radio_CGM, "plot.cgm"},       {zv::Radio_Metafile, "plot.emf"}, {zv::Radio_Metafile, "plot.wmf"},
      {zv::Radio_PostScript, "plot.eps"}, {zv::Radio_PDF, "plot.pdf"},     {zv::Radio_JPEG, "plot.jpg"}};
  // Each export takes three script lines: the radio button, the button that accepts the dialog,
  // and the file name. The twelve exports thus make 36 lines, used up in this order by the twelve
  // saves below.
  for (const auto& [radio, name] : exports) {
    script.push_back("radio " + std::to_string(radio));
    script.push_back("button 1");
    script.push_back("file " + File(name));
  }
  Start(script);
  for (std::size_t i = 0; i < exports.size(); ++i) zv::Save_Graphics_File(z);
  // A floor of 1000 bytes catches files that were created but hold little more than a header.
  for (const auto& e : exports) EXPECT_GT(kit::File_Size(File(e.second)), 1000) << e.second;
  // The export leaves the window and its bitmap as they were.
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, window_.Pixels);
  // Compared exactly, without a tolerance, since drawing to a file must not touch a single pixel
  // of the screen or of its bitmap.
  EXPECT_EQ(kit::Bitmap_Image(z.Plot.WinBitmap).Pixels, window_.Pixels);
  // Raster files and the vector files a renderer reads give back the window's picture.
  Expect_Window(gfx_test::Read_Png(File("plot.png")), 0.5, "PNG");
  // JPEG loses a little round the sharp edges of the curves and texts.
  for (const auto& [name, tolerance] : {std::pair{"plot.bmp", 0.5}, {"plot.pcx", 0.5}, {"plot.jpg", 3.0}}) {
    // back.png is overwritten on each pass. The ASSERT ends the test when a conversion fails, so
    // that the picture of the previous format is not compared in its place.
    ASSERT_TRUE(gfx_test::Run_Tool({convert, File(name), File("back.png")})) << name;
    Expect_Window(gfx_test::Read_Png(File("back.png")), tolerance, name);
  }
  // Rendered at the window's own size so that the pixels can be compared one to one. The tolerance
  // is wider than for PNG because another renderer smooths edges and draws text in its own way.
  ASSERT_TRUE(gfx_test::Run_Tool({rsvg, "-w", "1200", "-h", "800", "-f", "png", "-o", File("svg.png"), File("plot.svg")}));
  Expect_Window(gfx_test::Read_Png(File("svg.png")), 4.0, "SVG");
  // The page is fitted into a raster of fixed size, so the picture need not lie where it does in
  // the window. The result is therefore compared with a white page instead of with window_.
  ASSERT_TRUE(gfx_test::Run_Tool({gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-g1200x800",
                                  "-dFIXEDMEDIA", "-dPSFitPage", "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4",
                                  "-sOutputFile=" + File("ps.png"), File("plot.ps")}));
  const kit::Image_Type ps = gfx_test::Read_Png(File("ps.png"));
  ASSERT_EQ(ps.Width, W);
  kit::Image_Type white = ps;
  std::fill(white.Pixels.begin(), white.Pixels.end(), 0xFFFFFFFFu);
  EXPECT_GT(gfx_test::Mean_Difference(ps, white), 5.0) << "the PostScript page holds the picture";
  // A name ending in .eps is Encapsulated PostScript; the PDF page shows the picture.
  EXPECT_EQ(gfx_test::Read_File(File("plot.eps")).rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
  const std::string pdftoppm = KIT_PDFTOPPM;
  ASSERT_FALSE(pdftoppm.empty()) << "poppler-utils of .ci/install-deps is missing";
  // With -singlefile the tool adds just ".png" to the given root, without a page number, hence
  // pdf.png below.
  ASSERT_TRUE(gfx_test::Run_Tool({pdftoppm, "-png", "-singlefile", "-scale-to-x", "1200", "-scale-to-y", "800",
                                  File("plot.pdf"), File("pdf")}));
  Expect_Window(gfx_test::Read_Png(File("pdf.png")), 6.0, "PDF");
  const std::string cgm = gfx_test::Read_File(File("plot.cgm"));
  // These words are readable because the metafile uses the clear text encoding: BEGMF opens it,
  // ENDMF closes it, and the profile's name must occur as plain text.
  EXPECT_EQ(cgm.rfind("BEGMF", 0), 0u);
  EXPECT_NE(cgm.find("ENDMF;"), std::string::npos);
  EXPECT_NE(cgm.find("pbso4_excluded.prf"), std::string::npos);
#if defined(KIT_HAVE_DXFLIB)
  Dxf_Texts dxf_texts;
  DL_Dxf dxf;
  ASSERT_TRUE(dxf.in(File("plot.dxf"), &dxf_texts));
  // The bound comes from the loaded profile and not from a fixed number: the drawing must hold
  // more lines and polylines than the profile has reflections.
  EXPECT_GT(dxf_texts.Entities, zv::Slot_Info(z.Store, 1).n_reflections);
  EXPECT_NE(std::find(dxf_texts.Strings.begin(), dxf_texts.Strings.end(), "Zorvek-2006 Version: 0.50"),
            dxf_texts.Strings.end())
      << "the caption";
#else
  ADD_FAILURE() << "dxflib (libdxflib-dev) is not installed";
#endif
#if defined(KIT_HAVE_UEMF)
  const std::string emf = gfx_test::Read_File(File("plot.emf"));
  // Walks the file record by record. Each EMF record starts with a 32-bit type and a 32-bit size
  // in bytes that includes these eight, so a record of 20 bytes at offset 100 leads to the next at
  // 120.
  std::size_t at = 0, records = 0;
  while (at + 8 <= emf.size()) {
    uint32_t type = 0, size = 0;
    // Copied out with memcpy because the string's bytes carry no promise of alignment for a 32-bit
    // read.
    std::memcpy(&type, emf.data() + at, 4);
    std::memcpy(&size, emf.data() + at + 4, 4);
    // The order of the conditions matters: the size is checked against the header and the end of
    // the file before libuemf looks into the record. A size of 0 would otherwise keep the loop at
    // the same place for ever.
    ASSERT_TRUE(size >= 8 && at + size <= emf.size() && U_emf_record_safe(emf.data() + at)) << "record at " << at;
    ++records;
    at += size;
    // By now at has stepped past the end record, so its equality with the file size below means
    // that no bytes follow it.
    if (type == U_EMR_EOF) break;
  }
  EXPECT_EQ(at, emf.size());
  EXPECT_GT(records, 1000u);
  const std::string wmf = gfx_test::Read_File(File("plot.wmf"));
  U_WMRPLACEABLE placeable;
  U_WMRHEADER header;
  ASSERT_GT(wmfheader_get(wmf.data(), wmf.data() + wmf.size(), &placeable, &header), 0);
  EXPECT_EQ(placeable.Dst.right, W);
#else
  ADD_FAILURE() << "libuemf (libuemf-dev) is not installed";
#endif
}

// A profile whose file's name is UTF-8 beyond Latin-1 ("my é 中.prf"), shown in d: the legend
// names the file and the axis its unit, Å, as written, on the screen and in the PostScript and
// PDF files, whose texts the outside readers give back (the font has no glyph of 中; the text
// holds it all the same).
TEST_F(Export, AFileNameOfUtf8AndTheAngstromOfTheAxisAreDrawnAsWritten) {
  const std::string gs = KIT_GS, pdftotext = KIT_PDFTOTEXT;
  ASSERT_FALSE(gs.empty() || pdftotext.empty()) << "ghostscript or poppler-utils of .ci/install-deps is missing";
  // The bytes are written as escapes: é and Å take two bytes each, 中 takes three. A hex escape
  // runs on over following hex digits, so what comes after one must not be such a digit; here it
  // is a space, a dot or a bracket.
  const std::string name = "my \xC3\xA9 \xE4\xB8\xAD.prf", axis = "d-spacing (\xC3\x85)";
  std::filesystem::copy_file(zv_test::Bundled_Prf(), File(name));
  // Calls the support function directly, because the fixture's Start would open the profile under
  // its usual name. window_ therefore stays empty and Expect_Window cannot be used in this test.
  zv_test::Start(z, {"radio " + std::to_string(zv::Radio_PostScript), "button 1", "file " + File("plot.ps"),
                     "radio " + std::to_string(zv::Radio_PDF), "button 1", "file " + File("plot.pdf")},
                 W, H);
  zv::Open_Prf_File(z, File(name));
  bool err = false;
  std::string message;
  // Done before Plot_ReMake so that the axis title is already that of d when the picture is built.
  zv::Convert_XSpace(z, "d-space", err, message);
  ASSERT_FALSE(err) << message;
  zv::Plot_ReMake(z);
  std::vector<std::string> drawn;
  // Reads the texts from the bitmap's list of drawn items, which shows the strings as they were
  // passed on, whatever glyphs the font has.
  for (const kit::gfx::Item_Type& i : kit::gfx::Gfx().Bitmaps.at(z.Plot.WinBitmap).List)
    if (i.Kind == kit::gfx::Item_Kind::Text) drawn.push_back(i.Text);
  for (const std::string& text : {name, axis}) EXPECT_NE(std::find(drawn.begin(), drawn.end(), text), drawn.end()) << text;
  zv::Save_Graphics_File(z);
  zv::Save_Graphics_File(z);
  ASSERT_TRUE(gfx_test::Run_Tool({gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite",
                                  "-sOutputFile=" + File("ps.txt"), File("plot.ps")}));
  ASSERT_TRUE(gfx_test::Run_Tool({pdftotext, File("plot.pdf"), File("pdf.txt")}));
  for (const char* read : {"ps.txt", "pdf.txt"}) {
    const std::string text = gfx_test::Read_File(File(read));
    EXPECT_NE(text.find(name), std::string::npos) << read << ":\n" << text;
    EXPECT_NE(text.find(axis), std::string::npos) << read;
    // Catches double encoding: if the first byte of é, C3, were taken for a Latin-1 character and
    // encoded again, it would become C3 83.
    EXPECT_EQ(text.find("\xC3\x83"), std::string::npos) << read << ": UTF-8 drawn as Latin-1";
  }
}

TEST_F(Export, CancelOrABlankNameWritesNothing) {
  // The first save is dismissed in the dialog, the second in the file chooser. The last line
  // answers the message box raised by the direct call with a blank name.
  Start({"button 2", "radio 1021", "button 1", "cancel", "answer ok"});
  zv::Save_Graphics_File(z);
  zv::Save_Graphics_File(z);
  EXPECT_FALSE(zv::Export_Picture(z, kit::Export_Format::SVG, "  "));
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Incorrect Filename -> ok"));
  // One box in all, so neither of the two cancelled saves raised a message.
  EXPECT_EQ(zv_test::Recorded_With("box").size(), 1u);
}

TEST_F(Export, PrintingWritesThePostScriptFileTheOptionsName) {
  const std::string named = File("named.ps");
  // Answers for four prints: options accepted unchanged, a file name typed into field 901, a blank
  // name followed by its error box, and a cancel.
  Start({"button 1", "field 901 " + named, "button 1", "field 901  ", "button 1", "answer ok", "button 2"});
  // The default name filename.ps has no folder, so the current folder must be the scratch folder
  // or the printout would land elsewhere.
  kit::Change_Folder(scratch_.path().string());
  zv::Print_Graphics(z);  // the options left as they are
  EXPECT_GT(kit::File_Size(File("filename.ps")), 1000);
  zv::Print_Graphics(z);
  const std::string ps = gfx_test::Read_File(named);
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
  EXPECT_NE(ps.find("Zorvek-2006"), std::string::npos) << "the footer";
  zv::Print_Graphics(z);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Incorrect Filename -> ok"));
  zv::Print_Graphics(z);  // cancelled
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, window_.Pixels);
}

// A printout of the name the options dialog shows (filename.ps), or a picture whose name the
// program gave its extension, that the window did not write is replaced only after a question;
// No writes nothing, and once the window wrote the file it replaces it again without a question.
TEST_F(Export, APrintoutOrPictureOfANameTheUserDidNotGiveIsAskedAboutFirst) {
  // The temporary stream is closed at the end of each statement, so both files are complete on
  // disk before the program meets them.
  for (const char* name : {"filename.ps", "plot.pdf"}) std::ofstream(File(name)) << "the user's\n";
  // The first print is answered No, the second Yes, and the third has no answer because no
  // question may come. In the picture export "plot" is typed and .pdf is added by the program,
  // which is why that name is asked about too.
  Start({"button 1", "answer no", "answer ok", "button 1", "answer yes", "button 1",
         "radio " + std::to_string(zv::Radio_PDF), "button 1", "file " + File("plot"), "answer no", "answer ok"});
  kit::Change_Folder(scratch_.path().string());
  zv::Print_Graphics(z);
  EXPECT_EQ(gfx_test::Read_File(File("filename.ps")), "the user's\n");
  zv::Print_Graphics(z);
  EXPECT_GT(kit::File_Size(File("filename.ps")), 1000);
  zv::Print_Graphics(z);
  zv::Save_Graphics_File(z);
  EXPECT_EQ(gfx_test::Read_File(File("plot.pdf")), "the user's\n");
  // With no line left over, every scripted answer was used; an unasked question would leave its
  // answer behind.
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  // Two questions for three prints: the third replaces a file that the window itself wrote.
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|zorvek|The PostScript file filename.ps exists already.").size(), 2u);
  EXPECT_TRUE(Recorded("box exclamation|zorvek|The picture " + File("plot.pdf") + " exists already.\r\nReplace it? -> no"));
}

TEST_F(Export, PrintingAnUnknownSystemIsRefused) {
  // The script answers only the error box and offers nothing for the options dialog, as the
  // refusal is to come before it.
  Start({"answer ok"});
  z.Config.OpSystem = "UNKN";
  zv::Print_Graphics(z);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Error detecting the Operating System -> ok"));
}

// Does not use the fixture, so it opens its own smaller window and has to close the kit itself at
// the end.
TEST(Window_Bitmap, StartScreenReappearsOnEveryRepaint) {
  auto owner = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner;
  zv_test::Start(z, {}, 400, 300);
  z.Config.Blank_BackColour = zv::RGB(0, 0, 128);
  zv::Plot_Blank_Window(z);
  const kit::Image_Type blank = kit::Window_Image(kit::Main_Window);
  // Blue sits in the lowest byte of a pixel, so RGB(0, 0, 128) reads back as 0x000080.
  EXPECT_EQ(gfx_test::Pixel(blank, 2, 2), 0x000080u);
  // Directs the drawing at the window itself, so that the red line spoils the screen while the
  // bitmap behind it keeps the start screen for the restore.
  kit::Draw_On_Window(kit::Main_Window);
  kit::Set_Colour(zv::RGB(255, 0, 0));
  kit::Line(0, 0, 1200, 800);
  zv::Plot_Restore_Bitmap(z);
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, blank.Pixels);
  kit::Close_Kit();
}

}  // namespace
