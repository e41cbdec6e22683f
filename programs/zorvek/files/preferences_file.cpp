// preferences_file.cpp
// Reading and writing the preferences file line by line.
#include "programs/zorvek/files/preferences_file.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "library/text/text_lines.hpp"
#include "programs/zorvek/shell/configuration.hpp"

namespace zv {

namespace {

constexpr std::size_t Program_Length = 30;
constexpr std::size_t Command_Length = 200;
constexpr std::size_t Folder_Length = 512;

/// `text` without its trailing blanks and carriage returns: a carriage return at the end
/// of a line is a line end, so a text never keeps one.
std::string Trim_Line(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\r')) --n;
  return std::string(text.substr(0, n));
}

/// `text` cut or blank-padded to `width`.
std::string Full(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

/// The lines of the file in order, with the reading position; a step back re-reads the
/// line last taken.
class Lines_Type {
 public:
  explicit Lines_Type(std::istream& in) {
    for (std::string l; orvl::Get_Text_Line(in, l);) lines_.push_back(l);
  }
  bool Next(std::string& line) {
    if (at_ >= lines_.size()) return false;
    line = lines_[at_++];
    return true;
  }
  void Back() {
    if (at_ > 0) --at_;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t at_ = 0;
};

/// One line of numbers by `format` into the targets, taken over only when the whole line
/// reads; false otherwise (the targets are then unchanged).
template <class... T>
bool Read_Values(Lines_Type& in, std::string_view format, T&... targets) {
  std::string line;
  if (!in.Next(line)) return false;
  std::tuple<T...> values{targets...};
  const int status = std::apply(
      [&](auto&... v) { return orvl::Fortran_Read(line, format, v...); }, values);
  if (status != orvl::Iostat_OK) return false;
  std::tie(targets...) = values;
  return true;
}

/// One line of text (cut to `width`, trailing blanks dropped); false at the end.
bool Read_Text(Lines_Type& in, std::string& text, std::size_t width) {
  std::string line;
  if (!in.Next(line)) return false;
  text = Trim_Line(std::string_view(line).substr(0, width));
  return true;
}

bool Starts_Section(const std::string& line) { return orvl::Strip_Text(line).rfind('<', 0) == 0; }

}  // namespace

std::string Preferences_Text(const Config_Type& c, const Preferences_Type& p) {
  using orvl::Fortran_Write;
  std::ostringstream out;
  auto line = [&out](const std::string& text) { out << text << '\n'; };
  line("<<<<< Preferences setting file (do not edit and modify) >>>>>");
  line(orvl::Trim_Text(c.Prog_Title) + " " + orvl::Trim_Text(c.Prog_Version) + " " + orvl::Trim_Text(c.Prog_Date));
  line("<-- Main window Preferences -->");
  line(Fortran_Write("(2i5,2i10,l3)", c.MainWin_Width, c.MainWin_Height, c.Blank_BackColour, c.Blank_TextColour,
                     c.MainWin_Option));
  line("<-- Environment Preferences -->");
  line(Fortran_Write("(2l3)", p.Save_Context, p.Internal_Editor));
  line(orvl::Trim_Text(c.Kestrane_Dir.substr(0, Folder_Length)));
  for (const std::string* command :
       {&c.Editor_Exe, &c.Browser_Exe, &c.PDFViewer_Exe, &c.CIFViewer_Exe, &c.PSViewer_Exe, &c.Compress_Exe})
    line(Full(*command, Command_Length));
  line(orvl::Trim_Text(c.Exe_Refinement.substr(0, Program_Length)));
  line(orvl::Trim_Text(c.Console_Prefix.substr(0, Program_Length)));
  line("<-- Profile Data Preferences -->");
  for (const Profile_Style_Type& s : p.ProfileStyle)
    line(Fortran_Write("(6i10,l3)", s.line_colour, s.line_style, s.line_width, s.marker_colour, s.marker_type,
                       s.marker_size, s.match));
  line("<-- Graph 2D Preferences -->");
  line(Full(p.Title_Single, 50));
  line(Full(p.Title_Multi, 50));
  line(Fortran_Write("(3i10,l3)", p.Graph2D_BackColour, p.Graph2D_ForeColour, p.Excl_Colour, p.Excl_Show));
  for (std::size_t t = 0; t < 3; ++t)
    line(Fortran_Write("(5i10)", p.Text_Colour[t], p.Text_Position[t], p.Text_Font[t], p.Text_Style[t],
                       p.Text_Size[t]));
  line(Fortran_Write("(4i10)", p.Legend_Position, p.Legend_Font, p.Legend_Style, p.Legend_Size));
  for (std::size_t a = 0; a < 2; ++a)
    line(Fortran_Write("(5i10)", p.Scale_Colour[a], p.Scale_Format[a], p.Scale_Font[a], p.Scale_Style[a],
                       p.Scale_Size[a]));
  line("<-- Preferences Profile PRF-->");
  line(Fortran_Write("(5i10)", p.Ycalc_Colour, p.Ycalc_LineStyle, p.Ycalc_LineWidth, p.Ycalc_Marker,
                     p.Ycalc_MarkerSize));
  line(Fortran_Write("(5i10)", p.Ydiff_Colour, p.Ydiff_LineStyle, p.Ydiff_LineWidth, p.Ydiff_Marker,
                     p.Ydiff_MarkerSize));
  line(Fortran_Write("(2i10,l3)", p.Refl_Colour, p.Refl_LineWidth, p.Refl_LiveMode));
  line(Fortran_Write("(i10,4l3)", p.Excl_Colour, p.Excl_Show, p.Excl_MatchFore, p.Excl_IgnoreSides,
                     p.Hide_Negative));
  line("<-- Graph 2D Contour Preferences -->");
  line(Full(p.Contour_Title, 180));
  line(Fortran_Write("(4i10)", p.Contour_BackColour, p.Contour_ForeColour, p.Contour_MinZColour,
                     p.Contour_MaxZColour));
  line(Fortran_Write("(3i10)", p.Contour_Type, p.Contour_NColours, p.Contour_Levels));
  line(Fortran_Write("(20i10)", p.Contour_Palette));
  line("<-- Graph 3D Preferences -->");
  line(Full(p.Graph3D_Title, 150));
  line(Fortran_Write("(i10)", p.Graph3D_BackColour));
  line("<-- Graph 3D Surface Preferences -->");
  line(Full(p.Surf_Title, 150));
  line(Fortran_Write("(4i10)", p.Surf_BackColour, p.Surf_LatticeColour, p.Surf_MinZColour, p.Surf_MaxZColour));
  line(Fortran_Write("(i10)", p.Surf_Type));
  line("<-- QuickView PRF Preferences -->");
  line(Fortran_Write("(2i10)", p.QV_BackColour, p.QV_ForeColour));
  line(Fortran_Write("(l3)", p.QV_HideExcl));
  line(Fortran_Write("(i10)", p.QV_ExclColour));
  return out.str();
}

void Write_Preferences(const std::string& path, const Config_Type& c, const Preferences_Type& p, bool& err,
                       std::string& errmess) {
  err = true;
  errmess.clear();
  // The old preferences stay as they were unless the new file is written whole.
  std::string why;
  if (orvl::Trim_Text(path).empty() || !orvl::Replace_File(path, Preferences_Text(c, p), why)) {
    errmess = "Unable to write setting file" + (why.empty() ? std::string() : "\n" + why);
    return;
  }
  err = false;
}

void Read_Preferences(const std::string& path, Config_Type& c, Preferences_Type& p, bool& err, std::string& errmess) {
  err = true;
  errmess.clear();
  orvl::Input_File_Stream file(path);
  std::error_code ec;
  if (!file || std::filesystem::is_directory(path, ec)) {
    errmess = orvl::Unread_File_Text(path, "Unable to read setting file");
    return;
  }
  Lines_Type in(file);
  std::string text;
  auto fail = [&errmess](const char* message) {
    errmess = message;
    return;
  };
  if (!in.Next(text)) return fail("Error reading line 1 of header");
  if (!in.Next(text)) return fail("Error reading line 2 of header");
  if (!in.Next(text)) return fail("Error reading line 1 of main window preferences values");
  if (!Read_Values(in, "(2i5,2i10,l3)", c.MainWin_Width, c.MainWin_Height, c.Blank_BackColour, c.Blank_TextColour,
                   c.MainWin_Option))
    return fail("Error reading main window preferences values");
  if (!in.Next(text)) return fail("Error reading title section environment");
  Read_Values(in, "(2l3)", p.Save_Context, p.Internal_Editor);
  if (Read_Text(in, text, Folder_Length)) c.Kestrane_Dir = text;
  std::string* commands[] = {&c.Editor_Exe, &c.Browser_Exe, &c.PDFViewer_Exe,
                             &c.CIFViewer_Exe, &c.PSViewer_Exe, &c.Compress_Exe};
  for (std::size_t i = 0; i < 6; ++i) {
    const bool read = Read_Text(in, text, Command_Length);
    if (read) *commands[i] = text;
    if (!read && i == 5) return fail("Error reading enviroment preferences values");
  }
  // The refinement program and the console prefix are absent from older files: each is
  // told from the section title that follows by that title's "<".
  std::string line;
  if (!in.Next(line)) return fail("Error reading enviroment preferences values");
  if (Starts_Section(line))
    in.Back();
  else if (!orvl::Strip_Text(Trim_Line(line)).empty())
    c.Exe_Refinement = orvl::Strip_Text(Trim_Line(std::string_view(line).substr(0, Program_Length)));
  if (!in.Next(line)) return fail("Error reading enviroment preferences values");
  if (Starts_Section(line))
    in.Back();
  else if (!orvl::Strip_Text(Trim_Line(line)).empty())
    c.Console_Prefix = orvl::Strip_Text(Trim_Line(std::string_view(line).substr(0, Program_Length)));
  if (!in.Next(text)) return fail("Error reading title section profiles data");
  for (Profile_Style_Type& s : p.ProfileStyle)
    if (!Read_Values(in, "(6i10,l3)", s.line_colour, s.line_style, s.line_width, s.marker_colour, s.marker_type,
                     s.marker_size, s.match))
      return fail("Error reading setting of profiles data");
  if (!in.Next(text)) return fail("Error reading title section graphic 2D");
  if (Read_Text(in, text, 50)) p.Title_Single = text;
  if (Read_Text(in, text, 50)) p.Title_Multi = text;
  Read_Values(in, "(3i10,l3)", p.Graph2D_BackColour, p.Graph2D_ForeColour, p.Excl_Colour, p.Excl_Show);
  for (std::size_t t = 0; t < 3; ++t)
    Read_Values(in, "(5i10)", p.Text_Colour[t], p.Text_Position[t], p.Text_Font[t], p.Text_Style[t], p.Text_Size[t]);
  Read_Values(in, "(4i10)", p.Legend_Position, p.Legend_Font, p.Legend_Style, p.Legend_Size);
  Read_Values(in, "(5i10)", p.Scale_Colour[0], p.Scale_Format[0], p.Scale_Font[0], p.Scale_Style[0], p.Scale_Size[0]);
  if (!Read_Values(in, "(5i10)", p.Scale_Colour[1], p.Scale_Format[1], p.Scale_Font[1], p.Scale_Style[1],
                   p.Scale_Size[1]))
    return fail("Error reading graphic 2D preferences values");
  in.Next(text);
  Read_Values(in, "(5i10)", p.Ycalc_Colour, p.Ycalc_LineStyle, p.Ycalc_LineWidth, p.Ycalc_Marker, p.Ycalc_MarkerSize);
  Read_Values(in, "(5i10)", p.Ydiff_Colour, p.Ydiff_LineStyle, p.Ydiff_LineWidth, p.Ydiff_Marker, p.Ydiff_MarkerSize);
  Read_Values(in, "(2i10,l3)", p.Refl_Colour, p.Refl_LineWidth, p.Refl_LiveMode);
  if (!Read_Values(in, "(i10,4l3)", p.Excl_Colour, p.Excl_Show, p.Excl_MatchFore, p.Excl_IgnoreSides,
                   p.Hide_Negative))
    return fail("Error reading PRF preferences values");
  in.Next(text);
  if (Read_Text(in, text, 180)) p.Contour_Title = text;
  Read_Values(in, "(4i10)", p.Contour_BackColour, p.Contour_ForeColour, p.Contour_MinZColour, p.Contour_MaxZColour);
  Read_Values(in, "(3i10)", p.Contour_Type, p.Contour_NColours, p.Contour_Levels);
  {
    std::string palette_line;
    std::array<int32_t, 20> palette = p.Contour_Palette;
    if (!in.Next(palette_line) || orvl::Fortran_Read(palette_line, "(20i10)", palette) != orvl::Iostat_OK)
      return fail("Error reading graphic 2D contour preferences values");
    p.Contour_Palette = palette;
  }
  in.Next(text);
  if (Read_Text(in, text, 150)) p.Graph3D_Title = text;
  if (!Read_Values(in, "(i10)", p.Graph3D_BackColour)) return fail("Error reading graphic 3D preferences values");
  in.Next(text);
  if (Read_Text(in, text, 150)) p.Surf_Title = text;
  Read_Values(in, "(4i10)", p.Surf_BackColour, p.Surf_LatticeColour, p.Surf_MinZColour, p.Surf_MaxZColour);
  if (!Read_Values(in, "(i10)", p.Surf_Type)) return fail("Error reading graphic 3D Surface preferences values");
  in.Next(text);
  Read_Values(in, "(2i10)", p.QV_BackColour, p.QV_ForeColour);
  Read_Values(in, "(l3)", p.QV_HideExcl);
  if (!Read_Values(in, "(i10)", p.QV_ExclColour)) return fail("Error reading QuickView preferences values");
  err = false;
}

}  // namespace zv
