// viewer_input.cpp
// The viewer's input file: a QKD structure with the viewer's own keywords, and the data
// files that they name (reflections, measured reciprocal points, electron-diffraction
// planes, measured angles). Every error shows a box that names the file and the line,
// sets Read_Status -1 and ends the reading; what was already read stays.
#include <algorithm>
#include <filesystem>

#include "kit/system.hpp"
#include "library/formats/structure_files.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/rivelo/viewer_internal.hpp"

namespace rivelo {

namespace {

using namespace internal;

constexpr int32_t ED_Unit = 26;

/// " (file NAME, line N)".
std::string Where(const std::string& file, int32_t line) {
  return " (file " + orvl::Trim_Text(file) + ", line " + std::to_string(line) + ")";
}

/// The reading of one input file: its lines and the model it fills. `ok` turns false at
/// the first error, which has then been shown.
struct Input_Reader {
  Viewer_Model_Type& model;
  orvl::File_Lines_Type lines;
  bool ok = true;

  int32_t Last() const { return lines.Line_Count; }

  void Error(const std::string& message) {
    Fail(model, message);
    ok = false;
  }
  void Error_At(const std::string& message, int32_t line) { Error(message + Where(model.Input_File, line)); }
};

/// A keyword found: its line number (from 1) and the rest of the line after it.
struct Keyword_Hit {
  int32_t Line = 0;
  std::string Rest;
  std::vector<float> Values;
  std::vector<int32_t> Integers;
  int32_t Count = 0;
  std::string Bad;  // the first word of the rest that is no number, when the line begins with the keyword
};

/// The first line from `from` on that `keyword` opens, with the numbers of its rest: the
/// keyword within other words (a title that holds it) is none.
std::optional<Keyword_Hit> Find_Keyword(const Input_Reader& in, std::string_view keyword, int32_t from = 1) {
  if (from > in.Last()) return std::nullopt;
  Keyword_Hit hit;
  int32_t first = from;
  const std::vector<std::string> opened = orvl::Lines_Opened_By(in.lines.Text_Lines, keyword);
  orvl::Read_Keyword_Text(opened, first, in.Last(), keyword, hit.Rest);
  if (first == from && (from < 1 || from > static_cast<int32_t>(opened.size()) ||
                        opened[static_cast<std::size_t>(from - 1)].empty()))
    return std::nullopt;
  hit.Line = first;
  if (!orvl::Trim_Text(hit.Rest).empty()) orvl::GETNUM(hit.Rest, hit.Values, hit.Integers, hit.Count);
  if (orvl::Text_Error())
    hit.Bad = orvl::First_Non_Number_Word(hit.Rest, orvl::Number_Rule::Getnum).Word;
  hit.Values.resize(std::max<std::size_t>(hit.Values.size(), 8), 0.0f);
  hit.Integers.resize(std::max<std::size_t>(hit.Integers.size(), 8), 0);
  return hit;
}

/// False, the error shown, when the numbers after the keyword of `hit` hold a word that is no
/// number ("1.54x", "1.5.4", "abc"): it would leave the value at its default.
bool Numbers_Whole(Input_Reader& in, const Keyword_Hit& hit, std::string_view keyword) {
  if (hit.Bad.empty()) return true;
  in.Error(orvl::Not_A_Number_Text(keyword, hit.Bad, hit.Line, orvl::Trim_Text(in.model.Input_File)));
  return false;
}

/// The word of a row of `row`'s count of numbers that is no number, as Damaged_Row_Word
/// finds it; empty for a row of numbers or a line of text.
std::string Damaged_Word(const std::string& line, std::initializer_list<std::string_view> rows) {
  for (const std::string_view row : rows)
    if (std::string word = orvl::Damaged_Row_Word(line, row, orvl::Between_Rows::Text); !word.empty()) return word;
  return {};
}

/// The path of a data file named in the input: as typed when absolute, otherwise in the
/// folder of the input file (the working folder of the viewer).
std::string Data_Path(const Viewer_Model_Type& model, const std::string& name) {
  std::string typed = name;
  std::replace(typed.begin(), typed.end(), '\\', '/');
  if (typed.empty() || typed[0] == '/') return typed;
  return orvl::Join_Path(orvl::Split_Path(orvl::Trim_Text(model.Input_File)).folder, typed);
}

/// The data file named after a keyword (trimmed, whole: a path cut short names another file).
std::string Data_Name(const Keyword_Hit& hit) { return orvl::Trim_Text(hit.Rest); }

/// The lines of a named data file (80 characters each); an error when it is missing or
/// empty, or cannot be opened or read whole (naming it and the reason).
bool Read_Data_Lines(Input_Reader& in, const Keyword_Hit& hit, const std::string& name, const char* missing,
                     std::vector<std::string>& lines) {
  const std::string path = Data_Path(in.model, name);
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(path, ec)) {
    in.Error_At(std::string(missing) + " " + name, hit.Line);
    return false;
  }
  int32_t n = 0;
  orvl::Count_File_Lines(path, n);
  if (orvl::Text_Error()) {
    in.Error_At(orvl::Strip_Text(orvl::Text_Error_Text()), hit.Line);
    return false;
  }
  if (n <= 0) {
    in.Error_At("No lines could be read for " + name, hit.Line);
    return false;
  }
  orvl::Read_File_Lines(path, n, lines);
  if (orvl::Text_Error()) {
    in.Error_At(orvl::Strip_Text(orvl::Text_Error_Text()), hit.Line);
    lines.clear();
    return false;
  }
  lines.resize(static_cast<std::size_t>(n));
  for (std::string& l : lines) l = orvl::Pad_Text(l, 80);
  return true;
}

/// The numbers of a data-file line.
int32_t Line_Numbers(const std::string& line, std::vector<float>& v, std::vector<int32_t>& iv) {
  int32_t count = 0;
  orvl::GETNUM(line, v, iv, count);
  v.resize(std::max<std::size_t>(v.size(), 8), 0.0f);
  iv.resize(std::max<std::size_t>(iv.size(), 8), 0);
  return count;
}

void Read_Title(Input_Reader& in) {
  if (const auto hit = Find_Keyword(in, "TITLE")) in.model.Title = orvl::Pad_Text(hit->Rest, 80);
}

void Read_Cells(Input_Reader& in) {
  Viewer_Model_Type& m = in.model;
  m.N_Cells = 0;
  int32_t from = 1;
  while (m.N_Cells < Max_Cells) {
    const auto hit = Find_Keyword(in, "CELL", from);
    if (!hit) return;
    if (!Numbers_Whole(in, *hit, "CELL")) return;
    if (hit->Count != 6) return in.Error_At("The number of items for defining the Cell Parameters is wrong", hit->Line);
    ++m.N_Cells;
    if (m.N_Cells > 1) {
      const auto& v = hit->Values;
      orvl::Set_Cell_Metrics({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, m.Cells[static_cast<std::size_t>(m.N_Cells - 1)]);
      if (orvl::Cell_Error()) return in.Error_At(orvl::Trim_Text(orvl::Cell_Error_Text()), hit->Line);
    }
    from = hit->Line + 1;
  }
}

void Read_Laue_And_Radiation(Input_Reader& in) {
  Viewer_Model_Type& m = in.model;
  if (orvl::Trim_Text(m.SpG.Laue_Class).empty())
    if (const auto hit = Find_Keyword(in, "LAUE")) m.Laue_Text = orvl::Pad_Text(hit->Rest, 5);
  m.Radiation = std::string(10, ' ');
  if (const auto hit = Find_Keyword(in, "RADIATION")) m.Radiation = orvl::Lower_Case(orvl::Pad_Text(hit->Rest, 10));
}

void Read_Resolution(Input_Reader& in) {
  Viewer_Model_Type& m = in.model;
  m.D_Min = 1.0f;
  m.D_Max = 50.0f;
  auto hit = Find_Keyword(in, "D_MIN");
  if (!hit) hit = Find_Keyword(in, "DMIN");
  if (hit && !Numbers_Whole(in, *hit, "D_MIN")) return;
  if (hit && hit->Count >= 1) {
    // Every limit of the view and of the lattice is 1/D_Min.
    if (!(hit->Values[0] > 0.0f) || !std::isfinite(1.0f / hit->Values[0]))
      return in.Error_At("The minimum d-spacing D_MIN must be positive", hit->Line);
    m.D_Min = hit->Values[0];
  }
  const float s = 1.0f / m.D_Min;
  m.XYZ_Limits = {-s, -s, -s, s, s, s};
}

void Read_Wavelength(Input_Reader& in) {
  Viewer_Model_Type& m = in.model;
  m.Lambda = 1.54056f;
  if (const auto hit = Find_Keyword(in, "WAVE")) {
    if (!Numbers_Whole(in, *hit, "WAVE")) return;
    if (hit->Count > 1) return in.Error_At("Error reading the Wavelength", hit->Line);
    if (hit->Count == 1) m.Lambda = hit->Values[0];
  } else if (const auto lambda = Find_Keyword(in, "LAMBDA")) {
    if (!Numbers_Whole(in, *lambda, "LAMBDA")) return;
    if (lambda->Count >= 1) m.Lambda = lambda->Values[0];
  }
}

/// Two pixel counts read from columns 13-80, 640 and 256 when they cannot be read (a line
/// cut short); a word among them that is no number is returned.
std::string Read_Pixel_Counts(const std::string& line, orvl::PSD_Geometry_Type& g) {
  int32_t nh = 0, nv = 0;
  const std::string field = line.size() > 12 ? line.substr(12, 68) : "";
  if (std::string word = orvl::First_Non_Number_Word(field, orvl::Number_Rule::List_Directed, 2).Word; !word.empty())
    return word;
  if (orvl::List_Read(field, nh, nv) == orvl::Iostat_OK) {
    g.num_horiz = nh;
    g.num_vert = nv;
  } else {
    g.num_horiz = 640;
    g.num_vert = 256;
  }
  return {};
}

void Read_PSD_Block(Input_Reader& in) {
  Viewer_Detector_Type& d = in.model.PSD_Detector;
  bool open = false;
  int32_t number = 0;
  for (const std::string& raw : in.lines.Text_Lines) {
    ++number;
    const std::string line = orvl::Trim_Text(orvl::Pad_Text(orvl::Lower_Case(orvl::Adjust_Left(raw)), 80));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    if (!open) {
      if (line != "psd_data") continue;
      open = true;
      d.name_inst = orvl::Pad_Text("PSD", 12);
      d.Geometry = {0.0f, 0.0f, 764.0f, 0.0f, 2.5f, 1.5625f, 640, 256, 3};
      continue;
    }
    if (line.rfind("name_inst", 0) == 0)
      d.name_inst = orvl::Pad_Text(orvl::Adjust_Left(raw.size() > 9 ? raw.substr(9) : ""), 12);
    else if (line.rfind("nh_nv_pixels", 0) == 0 || orvl::Pad_Text(line, 12) == "pixel_mm_hv ")
      if (const std::string word = Read_Pixel_Counts(line, d.Geometry); !word.empty())
        return in.Error(orvl::Not_A_Number_Text("The pixel count", word, number, orvl::Trim_Text(in.model.Input_File)));
  }
  if (!open) return;
  // The library's detector routines work on the same detector.
  const orvl::PSD_Geometry_Type& g = d.Geometry;
  orvl::Set_PSD_Geometry(g.distance, g.horiz_spacing, g.vert_spacing, g.num_horiz, g.num_vert, g.detector_code);
}

void Read_Reflection_File(Input_Reader& in) {
  Viewer_Model_Type& m = in.model;
  const auto hit = Find_Keyword(in, "HKLFIL");
  if (!hit) return;
  const std::string name = Data_Name(*hit);
  m.Hkl_File = orvl::Pad_Whole(name, File_Name_Length);
  std::vector<std::string> lines;
  if (!Read_Data_Lines(in, *hit, name, "Reflection file not found. Please check it!", lines)) return;
  orvl::Init_Hkl_List(m.Refl_List, static_cast<int32_t>(lines.size()));
  std::vector<float> v;
  std::vector<int32_t> iv;
  int32_t count = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    orvl::Hkl_Refl_Type& r = m.Refl_List.Ref[i];
    if (const std::string word = Damaged_Word(lines[i], {"h k l F sF", "h k l Fo Fc sF"}); !word.empty())
      return in.Error(orvl::Not_A_Number_Text("The reflection", word, static_cast<int64_t>(i + 1),
                                              orvl::Trim_Text(Data_Path(m, name))));
    count = Line_Numbers(lines[i], v, iv);
    if (count == 5 || count == 6) {
      r.H = {iv[0], iv[1], iv[2]};
      r.Fo = v[3];
      r.Fc = count == 6 ? v[4] : 0.0f;
      r.SFo = v[count - 1];
    }
    r.S = orvl::Hkl_Sinth_Lambda({iv[0], iv[1], iv[2]}, m.Cells[0]);
  }
  m.Hkl_Last_Count = count;
}

void Read_Point_File(Input_Reader& in) {
  Viewer_Model_Type& m = in.model;
  const auto hit = Find_Keyword(in, "REFFIL");
  if (!hit) return;
  const std::string name = Data_Name(*hit);
  m.Ref_File = orvl::Pad_Whole(name, File_Name_Length);
  std::vector<std::string> lines;
  if (!Read_Data_Lines(in, *hit, name, "Reflection file not found. Please check it!", lines)) return;
  kit::Set_Cursor(kit::Cursor_Kind::Busy);
  std::vector<float> v;
  std::vector<int32_t> iv;
  m.Point_List.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (const std::string word = Damaged_Word(line, {"x y z I"}); !word.empty()) {
      kit::Set_Cursor(kit::Cursor_Kind::Arrow);
      return in.Error(
          orvl::Not_A_Number_Text("The point", word, static_cast<int64_t>(i + 1), orvl::Trim_Text(Data_Path(m, name))));
    }
    if (Line_Numbers(line, v, iv) != 4) continue;
    Point_Rec p;
    p.Position = {v[0], v[1], v[2]};
    p.Intensity = v[3];
    m.Point_List.push_back(p);
  }
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  m.N_Measured = static_cast<int32_t>(m.Point_List.size());
  if (m.N_Measured == 0)
    in.Error_At("No valid reflections information could be read for " + name, hit->Line);
}

void Read_Geometry(Input_Reader& in) {
  Viewer_Model_Type& m = in.model;
  m.Det_Dist = 0.0f;
  if (const auto hit = Find_Keyword(in, "DETSAMP")) {
    if (!Numbers_Whole(in, *hit, "DETSAMP")) return;
    if (hit->Count != 1) return in.Error_At("Error reading the Distance between Detector and Sample", hit->Line);
    m.Det_Dist = hit->Values[0];
  }
  m.Dif_Geom = Geom_None;
  if (const auto hit = Find_Keyword(in, "DIFGEOM")) {
    if (!Numbers_Whole(in, *hit, "DIFGEOM")) return;
    if (hit->Count != 1) return in.Error_At("Error reading the Diffractometer Geometry", hit->Line);
    m.Dif_Geom = hit->Integers[0];
  }
}

/// Reads the electron-diffraction file; the line number of its keyword, or 1 without one.
int32_t Read_ED_Planes(Input_Reader& in) {
  Viewer_Model_Type& m = in.model;
  const auto hit = Find_Keyword(in, "ELDFIL");
  if (!hit) return 1;
  const std::string name = Data_Name(*hit);
  m.Eld_File = orvl::Pad_Whole(name, File_Name_Length);
  const std::string path = Data_Path(m, name);
  std::error_code ec;
  const int ios = !name.empty() && std::filesystem::is_regular_file(path, ec)
                      ? orvl::Open_Unit(ED_Unit, path, orvl::Unit_Status::Old, orvl::Unit_Action::Read)
                      : orvl::Iostat_Open;
  if (ios != orvl::Iostat_OK) {
    in.Error_At(orvl::Open_Failure_Text(ios, "Electron diffraction file not found. Please check it! " + name), hit->Line);
    return hit->Line;
  }
  const std::string fault = Read_ED_File(m, ED_Unit, path);
  orvl::Close_Unit(ED_Unit);
  if (!fault.empty()) {
    in.Error(fault);
    return hit->Line;
  }
  std::ostream& out = *m.Console;
  out << " => List of processed Electron Diffraction reciprocal experimental planes\n"
      << "   u1-Module    u2-Module (u1^u2)Angle    Ref.Angle    Cent.Type\n";
  for (int32_t i = 0; i < m.N_ED_Planes; ++i) {
    const ED_Plane& p = m.ED_Planes[static_cast<std::size_t>(i)];
    out << orvl::Fortran_Write("(4f13.4,10x,a)", p.U1, p.U2, p.Angle, p.Ref_Angle, std::string(1, p.Centring))
        << '\n';
  }
  m.Have_ED_Planes = true;
  m.Dif_Geom = Geom_ED_Planes;
  return hit->Line;
}

void Read_Tolerances(Input_Reader& in, int32_t from) {
  Viewer_Model_Type& m = in.model;
  for (int32_t i = std::max(from, 1); i <= in.Last(); ++i) {
    const std::string line =
        orvl::Pad_Text(orvl::Adjust_Left(orvl::Upper_Case(in.lines.Text_Lines[static_cast<std::size_t>(i - 1)])), 80);
    if (line.compare(0, 10, "TOLERANCES") != 0) continue;
    float ang = 0, d = 0, rec = 0;
    const std::string written = orvl::Adjust_Left(in.lines.Text_Lines[static_cast<std::size_t>(i - 1)]);
    if (const std::string word = orvl::First_Non_Number_Word(written.substr(std::min<std::size_t>(10, written.size())),
                                                             orvl::Number_Rule::List_Directed, 3)
                                     .Word;
        !word.empty())
      return in.Error(orvl::Not_A_Number_Text("The tolerance", word, i, orvl::Trim_Text(in.model.Input_File)));
    if (orvl::List_Read(line.substr(10), ang, d, rec) == orvl::Iostat_OK) {
      m.Ang_Tol = ang;
      m.D_Tol = d;
      m.Rec_Tol = rec;
    } else {
      m.Ang_Tol = 3.0f;
      m.D_Tol = 0.2f;
      m.Rec_Tol = 0.002f;
    }
    return;
  }
}

/// One layout of the angle file: the least count of numbers, the words they fill in
/// line order (the next number, when given, is the intensity) and the geometry's name.
struct Angle_Layout {
  int32_t Min_Count;
  std::vector<int32_t> Words;
  const char* Name;
};

const Angle_Layout* Layout_Of(int32_t geometry) {
  static const std::array<Angle_Layout, 5> layouts = {{
      {3, {3, 4, 5}, "bisecting geometry"},
      {4, {1, 3, 4, 5}, "4C+0D"},
      {6, {1, 3, 4, 5, 6, 7}, "4C+2D"},
      {3, {1, 2, 3}, "NB+0D"},
      {5, {1, 2, 3, 6, 7}, "NB+2D"},
  }};
  if (geometry < 0 || geometry >= static_cast<int32_t>(layouts.size())) return nullptr;
  return &layouts[static_cast<std::size_t>(geometry)];
}

void Read_Angle_File(Input_Reader& in) {
  Viewer_Model_Type& m = in.model;
  const auto hit = Find_Keyword(in, "ANGFIL");
  if (!hit) return;
  const std::string name = Data_Name(*hit);
  m.Hkl_File = orvl::Pad_Whole(name, File_Name_Length);
  std::vector<std::string> lines;
  if (!Read_Data_Lines(in, *hit, name, "Reflection file not found. Please check it!", lines)) return;
  m.Angle_List.assign(lines.size(), Angle_Rec{});
  m.N_Measured = static_cast<int32_t>(lines.size());
  if (m.Dif_Geom < Geom_Bisecting || m.Dif_Geom > Geom_ED_Planes)
    return in.Error_At("Diffractometer Geometry not known!", hit->Line);
  if (const Angle_Layout* layout = Layout_Of(m.Dif_Geom)) {
    std::vector<float> v;
    std::vector<int32_t> iv;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int32_t count = Line_Numbers(lines[i], v, iv);
      if (orvl::Text_Error() && !orvl::First_Non_Number_Word(lines[i], orvl::Number_Rule::Getnum).Word.empty())
        return in.Error(orvl::Not_A_Number_Text("The angle",
                                                orvl::First_Non_Number_Word(lines[i], orvl::Number_Rule::Getnum).Word,
                                                static_cast<int64_t>(i + 1), orvl::Trim_Text(Data_Path(m, name))));
      if (count < layout->Min_Count)
        return in.Error(std::string("Error reading the angles for (") + layout->Name + ")" +
                        Where(Data_Path(m, name), static_cast<int32_t>(i + 1)));
      Angle_Rec& rec = m.Angle_List[i];
      const std::size_t n_words = layout->Words.size();
      for (std::size_t w = 0; w < n_words; ++w) Angle_Word(rec, layout->Words[w]) = v[w];
      if (count > static_cast<int32_t>(n_words)) rec.Intensity = v[n_words];
    }
  }
  m.Have_Angles = true;
}

/// Intensities of the angle records scaled to a largest of 100 (99.9 each when all are
/// at most 0.1).
void Scale_Angle_Intensities(Viewer_Model_Type& m) {
  float largest = 0.0f;
  for (const Angle_Rec& r : m.Angle_List) largest = std::max(largest, r.Intensity);
  for (Angle_Rec& r : m.Angle_List) r.Intensity = largest > 0.1f ? 100.0f * r.Intensity / largest : 99.9f;
}

void Write_Banner(std::ostream& out) {
  const std::string rule(49, '-');
  out << '\n' << rule << '\n' << "-----  Output screen of the program Rivelo  -----\n" << rule << "\n\n";
}

}  // namespace

void Read_Viewer_File(Viewer_Model_Type& model) {
  model.Read_Status = 0;
  model.Have_Angles = false;
  model.Have_ED_Planes = false;
  Write_Banner(*model.Console);
  if (orvl::Trim_Text(model.Input_File).empty()) {
    model.Read_Status = -1;
    return;
  }

  Input_Reader in{model, {}};
  // A name where nothing is, or a folder, is said so before the structure reader, whose
  // words are those of a file that holds nothing.
  const std::string file = orvl::Trim_Text(model.Input_File);
  if (const std::string refused = orvl::Input_File_Refusal(file); !refused.empty()) return in.Error(refused);
  if (const std::string refused = orvl::Nul_Byte_File_Refusal(file, orvl::Shown_File_Name(file)); !refused.empty())
    return in.Error(refused);
  orvl::Readn_Set_Crystal_Structure(orvl::Trim_Text(model.Input_File), model.Cells[0], model.SpG, model.Atoms, "QKD",
                                    std::nullopt, nullptr, &in.lines);
  // A structure that cannot be read leaves a cell and a group that no later step can use.
  if (orvl::Formats_Error() || in.lines.Line_Count <= 0)
    return in.Error(orvl::Naming_The_File(orvl::Trim_Text(orvl::Formats_Error_Text()), orvl::Trim_Text(model.Input_File)));

  using Step = void (*)(Input_Reader&);
  for (Step step : {Read_Title, Read_Cells, Read_Laue_And_Radiation, Read_Resolution, Read_Wavelength,
                    Read_PSD_Block, Read_Reflection_File}) {
    step(in);
    if (!in.ok) return;
  }
  if (model.Atoms.Atom_Count > 0) {
    Set_Structure_Factors(model);
    if (model.Read_Status != 0) return;
  }
  for (Step step : {Read_Point_File, Read_Geometry}) {
    step(in);
    if (!in.ok) return;
  }
  const int32_t eld_line = Read_ED_Planes(in);
  if (!in.ok) return;
  Read_Tolerances(in, eld_line);
  if (!in.ok) return;
  Read_Angle_File(in);
  if (!in.ok) return;
  Scale_Angle_Intensities(model);
}

}  // namespace rivelo
