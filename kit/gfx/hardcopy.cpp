// kit/gfx/hardcopy.cpp
// Export files and the printer: drawing goes to a display list at the window's size,
// which is played into the file when the hardcopy is closed. The printer is a
// PostScript file handed to `lp` when it is installed, else kept.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "kit/gfx/gfx_internal.hpp"
#include "kit/gfx/gfx_state.hpp"
#include "kit/processes.hpp"
#include "kit/system.hpp"
#include "kit/texts.hpp"
#include "kit/windows.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_lines.hpp"

namespace kit {

using namespace gfx;

namespace {

// Turns drawing and plain text into export files and printouts. Open_Export puts one Hardcopy_Type
// with an empty display list in the shared graphics state, and Close_Hardcopy takes it out, picks
// the writer for its format and plays the list into the file. A printout is the same job in
// PostScript with a flag set, which makes the close hand the finished file to Send_To_Printer.
// Text printing skips the hardcopy slot: it lays lines out on pages of its own, writes them and
// uses the same last step. Failures go to the kit error, and what became of a printout goes to the
// state's Message.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// Searches the folders of PATH in order and gives the first regular file named lp, or an empty
// string. With "/usr/bin:/bin" the first turn takes characters 0 to 8, the second 9 to 13, and
// start then becomes 14, past the size, which ends the loop. An empty entry, as in "::", is
// skipped by the test end > start.
std::string Printer_Command() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / "lp";
    std::error_code ec;
    if (end > start && std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    start = end + 1;
  }
  return "";
}

// The fields are zero-padded, so a month of 3 is written 03 and the names of one stem sort by
// time. Without a temporary folder the name falls in the current one.
std::string Temporary_Name(const std::string& stem) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec) folder = ".";
  const Date_Type d = Current_Date();
  const std::string name = stem + orvl::Fortran_Write("(a,i4.4,2i2.2,a,3i2.2,a)", "_", d.Year, d.Month, d.Day, "_",
                                                      d.Hour, d.Minute, d.Second, ".ps");
  return (folder / name).string();
}

// Hands a written PostScript file to the printer, or says where it was kept.
bool Send_To_Printer(const std::string& file, std::string& message) {
  const std::string lp = Printer_Command();
  // A system without lp counts as success: the caller gets true, and only the message tells that
  // the file was kept.
  if (lp.empty()) {
    message = "No printer command (lp) is installed: the printout was kept in " + file;
    return true;
  }
  Run_Request request;
  request.Arguments = {lp, file};
  // The exit status is judged below, so the run has to wait for lp to end.
  request.Wait = true;
  request.Hide = true;
  const Run_Result result = Run_Program(request);
  if (!result.Started || result.Exit_Status != 0) {
    message = "The printer did not take the printout (" + result.Message + "); it was kept in " + file;
    Set_Kit_Error(message);
    return false;
  }
  message = "The printout " + file + " was sent to the printer";
  return true;
}

// Characters of each line (UTF-8).
std::vector<size_t> Utf8_Lengths(const std::vector<std::string>& lines) {
  // Counts the bytes that do not have the form 10xxxxxx, the continuation bytes of UTF-8. An e
  // with an acute accent is the two bytes C3 A9 and counts as one.
  std::vector<size_t> lengths;
  for (const auto& line : lines) {
    const auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    lengths.push_back(static_cast<size_t>(std::count_if(line.begin(), line.end(), starts)));
  }
  return lengths;
}

}  // namespace

// The extension alone decides, in either case: "PLOT.PS" gives PostScript. When it is unknown,
// `format` keeps the value it had.
bool Format_From_Name(const std::string& path, Export_Format& format) {
  static const std::map<std::string, Export_Format> extensions = {
      {".ps", Export_Format::PostScript}, {".eps", Export_Format::EPS}, {".svg", Export_Format::SVG},
      {".pdf", Export_Format::PDF},       {".png", Export_Format::PNG}, {".jpg", Export_Format::JPEG},
      {".jpeg", Export_Format::JPEG},     {".bmp", Export_Format::BMP}, {".pcx", Export_Format::PCX},
      {".dxf", Export_Format::DXF},       {".cgm", Export_Format::CGM}, {".emf", Export_Format::EMF},
      {".wmf", Export_Format::WMF}};
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = orvl::Lower_Char(c);
  auto it = extensions.find(ext);
  if (it == extensions.end()) return false;
  format = it->second;
  return true;
}

// Checks and records only; the file is not written before Close_Hardcopy, so a path that cannot be
// written shows up there. One hardcopy can be open at a time, and a refused call leaves the open
// one as it was.
bool Open_Export(Export_Format format, const std::string& path, int32_t window, const Export_Options& options) {
  Clear_Kit_Error();
  Gfx_Type& g = Gfx();
  if (Blank(path)) {
    Set_Kit_Error("Incorrect Filename");
    return false;
  }
  if (g.Hardcopy) {
    Set_Kit_Error("a hardcopy is open already: close it before opening " + path);
    return false;
  }
  if (!Window_Exists(window)) {
    Set_Kit_Error("no window " + std::to_string(window) + " to export");
    return false;
  }
  auto h = std::make_unique<Hardcopy_Type>();
  h->Format = format;
  h->Path = path;
  h->Options = options;
  // The size is fixed here, so resizing the window later does not change the export. The minimum
  // of 1 keeps later scaling from dividing by zero.
  h->Width = std::max(Window_Width(window), 1);
  h->Height = std::max(Window_Height(window), 1);
  g.Hardcopy = std::move(h);
  return true;
}

bool Open_Printer(int32_t window, const std::string& path, const Export_Options& options) {
  const std::string file = Blank(path) ? Temporary_Name("printout") : path;
  if (!Open_Export(Export_Format::PostScript, file, window, options)) return false;
  // Set only after Open_Export succeeded, since a refused open may leave no hardcopy to mark.
  Gfx().Hardcopy->Printer = true;
  return true;
}

bool Close_Hardcopy() {
  Clear_Kit_Error();
  Gfx_Type& g = Gfx();
  g.Message.clear();
  if (!g.Hardcopy) {
    Set_Kit_Error("no hardcopy is open");
    return false;
  }
  // Moving the hardcopy out empties the slot before anything is written. A failed write therefore
  // still closes it, and a new export can be opened at once.
  const std::unique_ptr<Hardcopy_Type> h = std::move(g.Hardcopy);
  // The whole list must be recorded by now: Options_For looks for its first Clear item. If that
  // colour is dark (luminance under 128) and Dark_Background is not set, the page is printed white
  // and white items turn black.
  const Play_Options play = Options_For(h->List, h->Options);
  bool ok = false;
  switch (h->Format) {
    case Export_Format::PostScript:
    case Export_Format::EPS:
    case Export_Format::SVG:
    case Export_Format::PDF:
    case Export_Format::PNG: ok = Write_Cairo_File(h->Format, h->Path, h->List, h->Width, h->Height, play); break;
    // JPEG, BMP and PCX need pixels, so the list is first rendered at the window's size; the CGM,
    // DXF, EMF and WMF writers take the list itself.
    case Export_Format::JPEG:
      ok = Write_Jpeg(h->Path, Render(h->List, h->Width, h->Height, play), h->Options.Jpeg_Quality);
      break;
    case Export_Format::BMP: ok = Write_Bmp(h->Path, Render(h->List, h->Width, h->Height, play)); break;
    case Export_Format::PCX: ok = Write_Pcx(h->Path, Render(h->List, h->Width, h->Height, play)); break;
    case Export_Format::DXF: ok = Write_Dxf(h->Path, h->List, h->Width, h->Height, play); break;
    case Export_Format::CGM: ok = Write_Cgm(h->Path, h->List, h->Width, h->Height, play); break;
    case Export_Format::EMF: ok = Write_Emf(h->Path, h->List, h->Width, h->Height, play); break;
    case Export_Format::WMF: ok = Write_Wmf(h->Path, h->List, h->Width, h->Height, play); break;
  }
  // A file that was not written is never sent to the printer, and Message stays empty.
  if (!ok) return false;
  if (!h->Printer) return true;
  return Send_To_Printer(h->Path, g.Message);
}

std::string Hardcopy_Message() { return Gfx().Message; }

bool Print_Text_File(const std::string& path, const std::string& keep) {
  Clear_Kit_Error();
  Gfx().Message.clear();
  orvl::Input_File_Stream in(path);
  if (!in) {
    Set_Kit_Error(orvl::Unread_File_Text(path, "cannot read the file to print " + path));
    return false;
  }
  std::vector<std::string> lines;
  for (std::string line; orvl::Get_Text_Line(in, line);) {
    // Files with CR LF line ends leave the CR on the line; it is dropped so that it is not
    // printed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return Print_Text_Lines(lines, keep);
}

// Each line is made valid UTF-8, its tabs are expanded, and one character size is chosen for the
// whole text before it is cut into pages.
bool Print_Text_Lines(const std::vector<std::string>& text, const std::string& keep) {
  Clear_Kit_Error();
  Gfx_Type& g = Gfx();
  g.Message.clear();
  std::vector<std::string> lines;
  for (const std::string& given : text) {
    // Cairo takes UTF-8 alone: a line of other bytes is printed as the kit shows it.
    const std::string line = Shown_Text(given);
    std::string expanded;  // tabs to the next multiple of eight characters
    size_t column = 0;
    for (char c : line) {
      if (c == '\t') {
        // The padding depends on the column before the tab: at column 2 it is 6 spaces, at column
        // 8 a full 8.
        expanded.append(8 - column % 8, ' ');
        column += 8 - column % 8;
      } else {
        expanded += c;
        // Columns count characters, not bytes, or a tab after an accented letter would stop too
        // early.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
      }
    }
    lines.push_back(std::move(expanded));
  }
  // A4 portrait in points: 60 lines of 9-point fixed-width text a page, smaller when the
  // longest line (a listing of 132 columns) would not fit between the margins.
  constexpr int32_t Page_Width = 595, Page_Height = 842, Lines_Per_Page = 60;
  // Starting at 1 keeps the division below defined for a text of empty lines.
  size_t longest = 1;
  for (const auto& line : Utf8_Lengths(lines)) longest = std::max(longest, line);
  // 495 points lie between the two margins of 50. Up to 91 columns keep the full width of 5.4; 132
  // columns get 495 / 132 = 3.75, which makes the text 6.25 points high.
  const double char_width = std::min(9.0 * 0.6, (Page_Width - 100.0) / static_cast<double>(longest));
  const std::string file = Blank(keep) ? Temporary_Name("textprint") : keep;
  std::vector<Display_List> pages;
  // The test on `pages` gives an empty text one blank page. 61 lines make two pages, the second
  // with a single line.
  for (size_t first = 0; first < lines.size() || pages.empty(); first += Lines_Per_Page) {
    Display_List page;
    for (size_t i = first; i < std::min(lines.size(), first + Lines_Per_Page); ++i) {
      Item_Type item;
      item.Kind = Item_Kind::Text;
      item.Font = 101;
      item.Text = lines[i];
      item.Char_Width = char_width;
      // Play_Text divides the width by 0.6 to get the em, so the same division here keeps the
      // letters in proportion: 5.4 gives 9 points.
      item.Char_Height = char_width / 0.6;
      item.Points = {{50.0, 60.0 + 12.0 * static_cast<double>(i - first)}};
      page.push_back(std::move(item));
    }
    pages.push_back(std::move(page));
    if (lines.empty()) break;
  }
  if (!Write_Pages(file, pages, Page_Width, Page_Height)) return false;
  return Send_To_Printer(file, g.Message);
}

}  // namespace kit
