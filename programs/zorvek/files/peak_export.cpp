// peak_export.cpp
// The peak list, the background points and a shown pattern written to text files. Every
// file is made whole in memory and put in place of the old one by a rename, so that a
// refused or failed write leaves an earlier file as it was.
#include "programs/zorvek/files/peak_export.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "kit/dialogs.hpp"
#include "kit/selectors.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/profiles/peak_search.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

using kit::Field;
using kit::Field_Kind;
using orvl::Fortran_Write;
using orvl::Trim_Text;
using Lines = std::vector<std::string>;

// Used between the two sentences of the overwrite question as its line break; Write_File, by
// contrast, joins its reason with a newline.
constexpr char CR = '\r';

// Fields of the parameter dialogs.
constexpr int32_t Dun_Title = 1565, Dun_Lattice = 1566, Dun_Cell = 1567, Dun_Tolerance = 1568, Dun_K_Range = 1569,
                  Dun_K_Div = 1570, Dun_Short = 1571, Dun_Long = 1572, Dun_None = 1573, Dun_Special = 1574,
                  Dun_Wave = 1575;
// Dic_Theta and Dic_Cubic are only the first ids of runs: the four radios take 1020 to 1023 and
// the six crystal systems 1360 to 1365, right up to Dic_Amax. The dialog is built and read back by
// counting from them, so no other field of this dialog may take an id inside a run.
constexpr int32_t Dic_Title = 1386, Dic_Lines = 1384, Dic_Theta = 1020, Dic_Cubic = 1360, Dic_Amax = 1366,
                  Dic_Bmax = 1367, Dic_Cmax = 1368, Dic_Bemin = 1369, Dic_Bemax = 1370, Dic_Volmin = 1371,
                  Dic_Volmax = 1372, Dic_Wave = 1373, Dic_Poimol = 1374, Dic_Dens = 1375, Dic_Delden = 1376,
                  Dic_Eps = 1377, Dic_Fom = 1378, Dic_Nimp = 1379, Dic_Zero_Search = 1380, Dic_Zero_Refine = 1381,
                  Dic_Option = 1593;
constexpr int32_t Ito_Title = 1594, Ito_Wave = 1598, Ito_Zero = 1602;
// Tre_Theta starts a run of three radios, 1604 to 1606, which ends just before Tre_Cem;
// Treor_Input turns the offset in that run into the CHOICE number.
constexpr int32_t Tre_Title = 1603, Tre_Theta = 1604, Tre_Cem = 1607, Tre_Vol = 1608, Tre_Mono = 1609,
                  Tre_Zero = 1610, Tre_Wave = 1611, Tre_Merit = 1613;
constexpr int32_t XYS_Xmin = 1674, XYS_Xmax = 1681, XYS_A = 1685, XYS_B = 1686;

// The format is the numeric layout of the field; F10.4 serves where a caller names none, as in the
// XYS dialog.
kit::Field_Resource Real(int32_t id, const char* caption, const char* format = "F10.4") {
  kit::Field_Resource f = Field(id, Field_Kind::Real, caption);
  f.Format = format;
  return f;
}

// Every radio made here goes into group 1, so a dialog built with this helper can hold one set of
// alternatives; a second set would need a group number of its own.
kit::Field_Resource Radio(int32_t id, const char* caption) {
  kit::Field_Resource f = Field(id, Field_Kind::Radio, caption);
  f.Group = 1;
  return f;
}

// Shown_With_Ok goes on only for kit::Id_Ok, so a dialog without this button could never be
// accepted.
void Ok_Cancel(kit::Dialog_Resource& d) {
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
}

// The overload with an error code does not throw: when the system can't tell, the answer is false,
// the same as for a file that is not there.
bool File_Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

/// The file the user chooses to write; blank when the selector was left (the kit asks
/// before a file that exists is replaced).
std::string Choose_File(const std::string& title, const std::string& filter, const std::string& name) {
  const std::vector<std::string> chosen = kit::Ask_File({kit::File_Mode::Save, title, filter, name, false});
  return chosen.empty() ? std::string() : Trim_Text(chosen.front());
}

/// The question before a file that exists is replaced; true to go on.
bool Overwrite_Allowed(const std::string& path, const std::string& title, kit::Box_Icon icon) {
  // A free name passes without a question. Otherwise only an explicit Yes goes on, so closing the
  // box in some other way counts as a refusal.
  if (!File_Exists(path)) return true;
  return kit::Message_Box(kit::Box_Buttons::Yes_No, icon, std::string("The file exist,") + CR + "Do you want overwrite it?",
                          title, 2) == kit::Box_Answer::Yes;
}

/// Writes `lines` to `path`; false with `message` followed by the writer's reason (the link
/// refused and where it leads, or the system's reason) on a line of its own.
bool Write_File(const std::string& path, const Lines& lines, std::string& message) {
  // The reason is appended, so the caller must put its own sentence into `message` before the
  // call. On success `message` is left as it was, still holding that sentence, and the caller has
  // to replace or drop it.
  std::string why;
  if (orvl::Replace_File(path, lines, why)) return true;
  message += "\n" + why;
  return false;
}

/// "directory/name" of the file of slot 1.
std::string Slot_1_File(Zorvek_Type& z) {
  const Profile_Info_Type& info = Slot_Info(z.Store, 1);
  const std::string folder = Trim_Text(info.file_path);
  // Without a folder the bare name is returned, since a leading separator would turn it into a
  // path from the root.
  return folder.empty() ? Trim_Text(info.file_name) : folder + z.Config.DirSep + Trim_Text(info.file_name);
}

/// The name of slot 1's file with its extension replaced by `ext`.
std::string Default_Name(Zorvek_Type& z, const std::string& ext) {
  const std::string name = Trim_Text(Slot_Info(z.Store, 1).file_name);
  // Only the last dot counts: "ni.run.dat" with ".dic" becomes "ni.run.dic", and a name without a
  // dot just gains the extension.
  const std::size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

// The table is flat, three floats a peak in the order position, intensity, background, and `i`
// counts from 0: peak 2 is read from elements 6, 7 and 8. `format` must therefore have room for
// three reals.
std::string Peak_Line(const Peak_Tables_Type& t, int32_t i, std::string_view format) {
  const float* e = &t.Peaks[static_cast<std::size_t>(3 * i)];
  return Fortran_Write(format, e[0], e[1], e[2]);
}

std::string Wave_Comment(const Peak_Type_Lines& l) {
  return "! WAVE: " + Fortran_Write("(3(1x,f8.5))", l.lambda1, l.lambda2, l.ratio);
}

/// The wavelength preset into the ITO15 dialog.
float Ito_Wavelength(int32_t peak_type, const Peak_Type_Lines& l) {
  // Peak types 3 and 4 have a constant of their own here instead of lambda1, so the wavelength
  // offered for ITO need not be the one the DICVOL and TREOR dialogs offer for the same peaks.
  // Ito_Input calls this both for the preset and for the fallback, which keeps the two equal.
  switch (peak_type) {
    case 3: return 0.713540f;
    case 4: return 1.792780f;
    default: return l.lambda1;
  }
}

// The cut to `length` comes before the trimming, so the result can be shorter than `length` but
// never longer; a text already shorter passes whole.
std::string Dialog_Text(int32_t field, std::size_t length) { return Trim_Text(kit::Get_Text(field).substr(0, length)); }

// `v` starts as the fallback, so a field from which Get_Real stores nothing yields the fallback
// and not an undefined number. Callers pass the value they had preset. Dialog_Integer works the
// same way.
float Dialog_Real(int32_t field, float fallback) {
  float v = fallback;
  kit::Get_Real(field, v);
  return v;
}

int32_t Dialog_Integer(int32_t field, int32_t fallback) {
  int32_t v = fallback;
  kit::Get_Integer(field, v);
  return v;
}

/// Shows the loaded dialog; false (unloaded, with "Cancelled") unless left with OK.
bool Shown_With_Ok(int32_t dialog, std::string& message) {
  // After OK the dialog stays loaded on purpose: the caller still has to read its fields and must
  // then unload it itself. After false it must not touch the dialog again.
  if (kit::Show_Modal(dialog) == kit::Id_Ok) return true;
  kit::Unload_Dialog(dialog);
  message = "Cancelled";
  return false;
}

// ---------------------------------------------------------------------------
// The five layouts: each returns the lines of its file, or false with `message`.
// ---------------------------------------------------------------------------

Lines Free_List(Zorvek_Type& z) {
  // Slot 1 is read without a check here, as in the other layouts: Save_Peaks_File has already made
  // sure that there is a profile and at least one peak.
  const Peak_Tables_Type& t = z.Tables;
  Lines out{"! Data file : " + Slot_1_File(z), "! Format    : " + Trim_Text(Slot_Pattern(z.Store, 1).instr),
            "! peak_position   peak_intensity    peak_background"};
  for (int32_t i = 0; i < t.N_Peaks; ++i) out.push_back(Peak_Line(t, i, "(3f15.5)"));
  return out;
}

/// The title, lattice and cell texts of a title "... CELL: a b c ... SPGR: symbol".
void Dunvarel_Presets(const std::string& title_text, std::string& title, std::string& lattice, std::string& cell) {
  // The text is cut to 180 characters and then padded to 200, so a marker found anywhere in it has
  // at least 20 blanks behind it. Taking the text from p + 5 or q + 5 can then never start past
  // the end, which would throw.
  std::string t = title_text.substr(0, 180);
  t.resize(200, ' ');
  const std::size_t p = t.find("SPGR:"), q = t.find("CELL:");
  // For "Ni CELL: 3.5 SPGR: F", q is 3 and p is 13: the lattice is what follows position 18, and
  // the cell is the 13 - 3 - 5 = 5 characters " 3.5 " between the markers. Without "SPGR:" the
  // lattice falls back to P.
  lattice = p != std::string::npos ? t.substr(p + 5) : " P";
  if (q == std::string::npos)
    cell = "   5.5000  5.5000  6.0000   90.0   90.0   90.0";
  else if (p != std::string::npos)
    cell = p > q + 5 ? t.substr(q + 5, p - q - 5) : std::string();
  else
    cell = t.substr(q + 5, 60);
  // The title ends where "CELL:" begins; without that marker the whole text is kept.
  title = Trim_Text(q != std::string::npos ? t.substr(0, q) : t);
}

// Works in the order the other dialog layouts share: preset the fields, show, read everything
// back, unload, and only then build the lines. `out` is assigned after the OK, so a cancelled
// dialog leaves it untouched.
bool Dunvarel_Input(Zorvek_Type& z, Lines& out, std::string& message) {
  const orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(z.Store, 1);
  const std::string var = Trim_Text(pat.scat_var);
  std::string title, lattice, cell;
  Dunvarel_Presets(pat.title, title, lattice, cell);
  kit::Load_Dialog(Dialog_Dunvarel);
  kit::Put_Text(Dun_Title, title);
  kit::Put_Text(Dun_Lattice, Trim_Text(lattice));
  kit::Put_Text(Dun_Cell, cell);
  // The tolerance has a preset for these two scattering variables only, in units that differ
  // widely. The same two tests decide further down whether a CWTOL or a TOFTOL line is written;
  // for another variable there is neither.
  if (var == "2theta") kit::Put_Text(Dun_Tolerance, "  0.300 ");
  if (var == "TOF") kit::Put_Text(Dun_Tolerance, " 2000.00 ");
  kit::Put_Text(Dun_K_Range, "   0.0  0.5    0.0  0.5    0.0  0.5 ");
  kit::Put_Text(Dun_K_Div, "      100         100         100 ");
  // One field serves both cases: conv_const[0] is offered as the wavelength or as Dtt1, and what
  // the user leaves there goes in front of the tolerance.
  kit::Put_Text(Dun_Wave, Trim_Text(Fortran_Write("(f14.5)", pat.conv_const[0])));
  if (!Shown_With_Ok(Dialog_Dunvarel, message)) return false;
  title = Dialog_Text(Dun_Title, 80);
  lattice = Dialog_Text(Dun_Lattice, 80);
  cell = Dialog_Text(Dun_Cell, 80);
  const std::string tolerance = Dialog_Text(Dun_Tolerance, 80), k_range = Dialog_Text(Dun_K_Range, 80),
                    k_div = Dialog_Text(Dun_K_Div, 80), wave = Dialog_Text(Dun_Wave, 80);
  // Get_Radio is given the first id of the group and its answer is compared with the three ids. No
  // radio is preset here, and an answer that matches none of them writes no output keyword.
  const int32_t output = kit::Get_Radio(Dun_Short);
  const bool special = kit::Get_Check(Dun_Special);
  kit::Unload_Dialog(Dialog_Dunvarel);
  out = {"! Input file for DUNVAREL", "! created by Zorvek-2006:" + Creation_Stamp(), "! Data file : " + Slot_1_File(z),
         "TITLE " + title, "SPGR    " + lattice, "CELL    " + cell};
  if (output == Dun_Short) out.push_back("SHORT-OUTPUT");
  if (output == Dun_Long) out.push_back("LONG-OUTPUT");
  if (output == Dun_None) out.push_back("NO-OUTPUT");
  if (special) out.push_back("K_COMMENSURATE");
  if (var == "2theta") out.push_back("CWTOL " + wave + "  " + tolerance);
  if (var == "TOF") out.push_back("TOFTOL " + wave + "  " + tolerance);
  out.push_back("K_RANGE " + k_range);
  out.push_back("K_DIV   " + k_div);
  out.push_back("! peak_position  peak_intensity  peak_background");
  // The keyword of the list follows the space of the plot, not the scattering variable tested
  // above, since the space can be changed on the plot. "----" is taken as 2theta.
  const std::string space = Trim_Text(z.Plot.xspace);
  std::string list;
  if (space == "2theta" || space == "----") list = "2THETA_LIST  ";
  else if (space == "TOF") list = "TOF_LIST  ";
  else if (space == "d-space") list = "D_LIST  ";
  else if (space == "q-space") list = "Q_LIST  ";
  else if (space == "s-space") list = "D*_LIST  ";
  // The count follows the keyword in five columns, so 12 peaks in 2theta give "2THETA_LIST", five
  // blanks and "12". It is the number of peak lines written below.
  if (!list.empty()) out.push_back(list + Fortran_Write("(i5)", z.Tables.N_Peaks));
  for (int32_t i = 0; i < z.Tables.N_Peaks; ++i) out.push_back(Peak_Line(z.Tables, i, "(3f15.5)"));
  return true;
}

// Fills the DICVOL dialog from slot 1 and the peak search, then writes the answers as parameter
// lines followed by the peaks. The wavelength is preset to lambda1 of the peak type, while the
// WAVE comment in the file keeps the type's own values even if the user edits the field.
bool DicVol_Input(Zorvek_Type& z, Lines& out, std::string& message) {
  const orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(z.Store, 1);
  const Peak_Type_Lines l = Lines_Of_Peak_Type(z.Search.Peak_Type, pat.conv_const[0]);
  const std::string var = Trim_Text(pat.scat_var);
  const int32_t n_peaks = z.Tables.N_Peaks;
  kit::Load_Dialog(Dialog_DicVol);
  kit::Put_Text(Dic_Title, Trim_Text(pat.title));
  kit::Put_Integer(Dic_Lines, n_peaks);
  if (var == "2theta") kit::Put_Radio(Dic_Theta + 1);
  if (var == "TOF") kit::Put_Radio(Dic_Theta + 2);
  // Cubic, tetragonal, hexagonal and orthorhombic start checked; monoclinic and triclinic, the
  // last two of the run, start unchecked.
  for (int32_t i = 0; i < 6; ++i) kit::Put_Check(Dic_Cubic + i, i < 4);
  // This table gives the presets, the fallbacks when reading back, and the meaning of the indices
  // of `v` below. A new entry in the middle would shift the later indices used in the output
  // lines.
  const std::pair<int32_t, float> reals[] = {{Dic_Amax, 25.0f},  {Dic_Bmax, 25.0f},   {Dic_Cmax, 25.0f},
                                             {Dic_Bemin, 90.0f}, {Dic_Bemax, 125.0f}, {Dic_Volmin, 0.0f},
                                             {Dic_Volmax, 2500.0f}, {Dic_Wave, l.lambda1}, {Dic_Poimol, 0.0f},
                                             {Dic_Dens, 0.0f},   {Dic_Delden, 0.0f},  {Dic_Eps, 0.03f},
                                             {Dic_Fom, 10.0f}};
  for (const auto& [field, value] : reals) kit::Put_Real(field, value);
  kit::Put_Integer(Dic_Nimp, 0);
  kit::Put_Check(Dic_Zero_Search, false);
  kit::Put_Check(Dic_Zero_Refine, true);
  kit::Put_Check(Dic_Option, false);
  if (!Shown_With_Ok(Dialog_DicVol, message)) return false;
  const std::string title = Dialog_Text(Dic_Title, 30);
  const int32_t lines_used = Dialog_Integer(Dic_Lines, n_peaks);
  const int32_t selected = kit::Get_Radio(Dic_Theta);
  // The offset in the run becomes a number from 1: the 2-theta radio, id 1021, gives 2. An answer
  // below the run, as when nothing is selected, gives 0.
  const int32_t itype = selected >= Dic_Theta ? selected - Dic_Theta + 1 : 0;
  int32_t systems[6];
  for (int32_t i = 0; i < 6; ++i) systems[i] = kit::Get_Check(Dic_Cubic + i) ? 1 : 0;
  // The size and the loop bound repeat the length of `reals`, 13, and have to grow with it.
  float v[13];
  for (std::size_t i = 0; i < 13; ++i) v[i] = Dialog_Real(reals[i].first, reals[i].second);
  const int32_t n_imp = Dialog_Integer(Dic_Nimp, 0);
  const int32_t zero_search = kit::Get_Check(Dic_Zero_Search) ? 1 : 0, zero_refine = kit::Get_Check(Dic_Zero_Refine) ? 1 : 0,
                option = kit::Get_Check(Dic_Option) ? 1 : 0;
  kit::Unload_Dialog(Dialog_DicVol);
  // The user may announce fewer lines than there are peaks, but never more. Only N changes: with
  // 20 peaks and 15 asked for, N is 15 and the 20 peaks are still listed.
  const int32_t n = std::min(n_peaks, lines_used);
  // The blanks in each parameter format bring the numbers to 54 columns, so that the notes after
  // "!" line up: 8 x 4 + 22 on the first line, 48 + 6 on the second, 36 + 18 on the third and 38 +
  // 16 on the last. Widening a number means shortening the blanks beside it. The 2 at the end of
  // the last line, ISUP, is fixed and not asked for.
  out = {"# Input file for WDICVOL06", "# created by Zorvek-2006:" + Creation_Stamp(),
         "! DATA FILE: " + Trim_Text(Slot_Info(z.Store, 1).file_name), "! INSTRM: " + Trim_Text(pat.instr),
         Wave_Comment(l), " " + title,
         Fortran_Write("(8(1x,i3),22x,a)", n, itype, systems[0], systems[1], systems[2], systems[3], systems[4],
                       systems[5], "! N,ITYPE,JC,JT,JH,JO,JM,JTR"),
         // AMAX, BMAX, CMAX, VOLMIN, VOLMAX, BEMIN, BEMAX
         Fortran_Write("(3f6.1,2f9.1,2f6.1,6x,a)", v[0], v[1], v[2], v[5], v[6], v[3], v[4],
                       "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX"),
         Fortran_Write("(1x,f8.5,3(1x,f8.3),18x,a)", v[7], v[8], v[9], v[10], "! WAVE,POIMOL,DENS,DELDEN"),
         Fortran_Write("(2(1x,f8.3),5i4,16x,a)", v[11], v[12], n_imp, zero_search, zero_refine, option, 2,
                       "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, DICVOL06_OPTION, ISUP")};
  for (int32_t i = 0; i < n_peaks; ++i) out.push_back(Peak_Line(z.Tables, i, "(f14.5,2f16.3)"));
  return true;
}

// The shortest dialog of the four: title, wavelength and zero shift. The other parameters of the
// file are constants in the formats below, and no comment lines are written, so the title is the
// first line.
bool Ito_Input(Zorvek_Type& z, Lines& out, std::string& message) {
  const orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(z.Store, 1);
  const Peak_Type_Lines l = Lines_Of_Peak_Type(z.Search.Peak_Type, pat.conv_const[0]);
  kit::Load_Dialog(Dialog_Ito);
  kit::Put_Text(Ito_Title, Trim_Text(pat.title));
  kit::Put_Real(Ito_Wave, Ito_Wavelength(z.Search.Peak_Type, l));
  kit::Put_Real(Ito_Zero, 0.0);
  if (!Shown_With_Ok(Dialog_Ito, message)) return false;
  std::string title = Dialog_Text(Ito_Title, 30);
  // The title has a line to itself at a fixed place in the file, so a blank one is replaced by a
  // stock text; Treor_Input does the same.
  if (title.empty()) title = "ITO input parameters";
  const float wave = Dialog_Real(Ito_Wave, Ito_Wavelength(z.Search.Peak_Type, l));
  const float zero = Dialog_Real(Ito_Zero, 0.0f);
  kit::Unload_Dialog(Dialog_Ito);
  out = {title};
  // A wavelength below 0.001 counts as not given, and the line is then just "9". Otherwise the
  // values are packed by column: the first ten fields... through the two reals fill columns 1 to
  // 20 and the wavelength columns 21 to 30. Changing one width would move what follows.
  out.push_back(wave < 0.001f ? std::string("9")
                              : Fortran_Write("(i1,a1,1x,i1,3i2,2f5.2,f10.5,i2,2i1,5i2)", 0, "0", 4, 0, 0, 0, 3.0f,
                                              4.5f, wave, 0, 0, 0, 3, 6, 6, 6, 0));
  // Only the first number, the zero shift, comes from the dialog; the three after it are fixed.
  out.push_back(Fortran_Write("(4f10.5)", zero, 4.0f, 14.0f, 0.0f));
  // Only the position of a peak is written, the first of its three values; intensity and
  // background are left out. A line with 0.0 and then END follow the last one.
  for (int32_t i = 0; i < z.Tables.N_Peaks; ++i)
    out.push_back(Fortran_Write("(f10.5)", z.Tables.Peaks[static_cast<std::size_t>(3 * i)]));
  out.push_back("0.0 ");
  out.push_back("END");
  return true;
}

// Unlike the DICVOL layout, this one puts the peaks first and the parameters after them as
// "KEY=value," entries, closed by "END*".
bool Treor_Input(Zorvek_Type& z, Lines& out, std::string& message) {
  const orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(z.Store, 1);
  const Peak_Type_Lines l = Lines_Of_Peak_Type(z.Search.Peak_Type, pat.conv_const[0]);
  kit::Load_Dialog(Dialog_Treor);
  kit::Put_Text(Tre_Title, Trim_Text(pat.title));
  // The 2Theta radio is preset whatever the scattering variable of the pattern is, so for another
  // one the user has to change it.
  kit::Put_Radio(Tre_Theta + 1);
  // The order fixes the indices of `v`: 0 cell edge, 1 volume, 2 beta, 3 wavelength, 4 zero shift,
  // 5 figure of merit. The array size and loop bound below have to match the six entries.
  const std::pair<int32_t, float> reals[] = {{Tre_Cem, 20.0f}, {Tre_Vol, 1500.0f}, {Tre_Mono, 125.0f},
                                             {Tre_Wave, l.lambda1}, {Tre_Zero, 0.0f}, {Tre_Merit, 10.0f}};
  for (const auto& [field, value] : reals) kit::Put_Real(field, value);
  if (!Shown_With_Ok(Dialog_Treor, message)) return false;
  std::string title = Dialog_Text(Tre_Title, 30);
  if (title.empty()) title = "Treor input parameters";
  const int32_t selected = kit::Get_Radio(Tre_Theta);
  // The numbers start at 2 for the first radio: Theta gives 2, 2Theta gives 3 and d-spacing gives
  // 4. With nothing selected the result is 1.
  const int32_t choice = (selected >= Tre_Theta ? selected - Tre_Theta + 1 : 0) + 1;
  float v[6];
  for (std::size_t i = 0; i < 6; ++i) v[i] = Dialog_Real(reals[i].first, reals[i].second);
  // The zero shift (v[4]) is asked for, but Treor90's input has no place for it.
  const float cem = v[0], vol = v[1], mono = v[2], wave = v[3], merit = v[5];
  kit::Unload_Dialog(Dialog_Treor);
  out = {"! DATA FILE: " + Trim_Text(Slot_Info(z.Store, 1).file_name), "! INSTRM: " + Trim_Text(pat.instr),
         Wave_Comment(l), title};
  for (int32_t i = 0; i < z.Tables.N_Peaks; ++i) out.push_back(Peak_Line(z.Tables, i, "(3(2x,f12.5))"));
  // A line holding one blank separates the list of peaks from the keywords.
  out.push_back(" ");
  out.push_back(Fortran_Write("(a,i1,a)", "  CHOICE=", choice, ","));
  out.push_back(Fortran_Write("(a,f8.5,a)", "  WAVE=", wave, ","));
  // An angle of zero or less leaves the MONO entry out altogether. MERIT is treated alike for
  // values up to 0.001, whereas VOL is written in any case.
  if (mono > 0.0f) out.push_back(Fortran_Write("(a,f6.2,a)", "  MONO=", mono, ","));
  out.push_back(Fortran_Write("(a,f7.0,a)", "  VOL=", vol, ","));
  // CEM is never left out: a value up to 0.001 is replaced by 20, the same number the dialog
  // offers.
  out.push_back(Fortran_Write("(a,f5.0,a)", "  CEM=", cem <= 0.001f ? 20.0f : cem, ","));
  if (merit > 0.001f) out.push_back(Fortran_Write("(a,f5.0,a)", "  MERIT=", merit, ","));
  out.push_back("  END*");
  return true;
}

/// How each selector word is written: its lines, the file dialog and the open failure.
struct Peak_Format_Type {
  // Compared with the selector's word after trimming only that word, so upper and lower case
  // matter: "ItoFormat" is found, "itoformat" is not.
  const char* word;
  // Fills the lines and returns true, or returns false with the reason in the message. It runs
  // before the file selector, so a layout can be cancelled without a file name having been asked
  // for.
  bool (*lines)(Zorvek_Type&, Lines&, std::string&);
  const char* filter;
  const char* title;
  const char* default_ext;  ///< extension of the default name ("" : the fixed name below)
  const char* default_name;
  // The opening sentence of the error shown when the write fails; the writer's reason is added
  // below it.
  const char* open_error;
};

// Gives Free_List the signature the table needs. It has no dialog and so can't be cancelled, which
// is why the message is not used.
bool Free_List_Lines(Zorvek_Type& z, Lines& out, std::string&) {
  out = Free_List(z);
  return true;
}

// A row sets either the extension or the fixed name and leaves the other empty. A further layout
// needs a row here and a function with the same signature; Save_Peaks_File finds it by its word.
constexpr Peak_Format_Type Peak_Formats[] = {
    {"FreeFormat", Free_List_Lines, "Peaks data file (*.*)|*.*|", "Save Peaks Data File", "", "peak.aps",
     "Unable to write peaks data file!"},
    {"dunvarelFormat", Dunvarel_Input, "dunvarel data file (*.sat)|*.sat|", "Save Satellites Data File", "",
     "dunvarel.sat", "Unable to write Satellites data file!"},
    {"DicvolFormat", DicVol_Input, "DicVol06 data file (*.dic)|*.dic;*.dic04;*.dic06|", "DicVol06 Data File", ".dic",
     "", "Unable to write peaks data file!"},
    {"ItoFormat", Ito_Input, "Ito 15 data file (*.ito)|*.ito|", "Ito15 Data File", ".ito", "",
     "Unable to write peaks data file!"},
    {"TreorFormat", Treor_Input, "Treor90 data file (*.inp)|*.inp|", "Treor90 Data File", ".inp", "",
     "Unable to write peaks data file!"},
};

/// The profiles shown, in the order of their slots.
std::vector<int32_t> Shown_Profiles(Zorvek_Type& z) {
  // Holds slot numbers, which count from 1, and not positions in the vector; hidden profiles leave
  // gaps, so slots 2 and 5 can be its only entries.
  std::vector<int32_t> shown;
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k)
    if (Slot_Flag(z.Store.Profile_Shown, k)) shown.push_back(k);
  return shown;
}

/// A profile as the list of dialog 185 names it: its number, its file and its title.
std::string Profile_Entry(Zorvek_Type& z, int32_t k) {
  const std::string title = Trim_Text(Slot_Pattern(z.Store, k).title);
  // Slot 2 with the file ni.dat and the title Nickel reads "2: ni.dat  (Nickel)"; without a title
  // the brackets are dropped too.
  return std::to_string(k) + ": " + Trim_Text(Slot_Info(z.Store, k).file_name) + (title.empty() ? "" : "  (" + title + ")");
}

/// `name` with `ext` added when it holds no "." at all.
std::string With_Extension(const std::string& name, const std::string& ext) {
  // "scan" with ".dat" becomes "scan.dat", while "scan.txt" is kept as typed. Callers compare the
  // result with the name chosen to see whether the overwrite question has to be asked again.
  return name.find('.') == std::string::npos ? Trim_Text(name) + ext : name;
}

}  // namespace

// The ids here are the ones the export functions preset and read, so a field removed or renumbered
// has to change in both places. Presets are not set here: the functions put them in after loading
// the dialog.
std::vector<kit::Dialog_Resource> Export_Dialog_Resources() {
  std::vector<kit::Dialog_Resource> out;
  kit::Dialog_Resource dun{Dialog_Dunvarel, "Input parameters for DUNVAREL", 560, 420, {}};
  for (const auto& [id, caption] :
       {std::pair{Dun_Title, "Title"}, std::pair{Dun_Lattice, "Lattice Type"}, std::pair{Dun_Cell, "Cell Parameters"},
        std::pair{Dun_Tolerance, "Tolerance (TOF/2theta)"}, std::pair{Dun_K_Range, "K range (kxmin,kxmax, ...)"},
        std::pair{Dun_K_Div, "Number of Points (Na* Nb* Nc*)"}, std::pair{Dun_Wave, "Wavelength (CW) / Dtt1(TOF)"}})
    dun.Fields.push_back(Field(id, Field_Kind::Text, caption));
  dun.Fields.push_back(Radio(Dun_Short, "Short Output"));
  dun.Fields.push_back(Radio(Dun_Long, "Long Output"));
  dun.Fields.push_back(Radio(Dun_None, "No output of intermediate calculations"));
  dun.Fields.push_back(Field(Dun_Special, Field_Kind::Check, "Search only special k-vectors"));
  Ok_Cancel(dun);
  out.push_back(dun);

  kit::Dialog_Resource dic{Dialog_DicVol, "Input parameters for DICVOL", 560, 560, {}};
  dic.Fields.push_back(Field(Dic_Title, Field_Kind::Text, "Title"));
  dic.Fields.push_back(Field(Dic_Lines, Field_Kind::Integer, "# of lines used"));
  // The captions take consecutive ids in the order written, so their order is part of the file
  // format: moving "d-spacing" to the front would make it ITYPE 1. The systems below and the
  // radios of TREOR depend on order in the same way.
  int32_t id = Dic_Theta;
  for (const char* c : {"Theta Bragg", "2-theta angle", "Q specified", "d-spacing"}) dic.Fields.push_back(Radio(id++, c));
  id = Dic_Cubic;
  for (const char* c : {"Cubic", "Tetragonal", "Hexagonal", "Orthorhombic", "Monoclinic", "Triclinic"})
    dic.Fields.push_back(Field(id++, Field_Kind::Check, c));
  for (const auto& [fid, caption] :
       {std::pair{Dic_Amax, ": Amax (A)"}, std::pair{Dic_Bmax, ": Bmax (A)"}, std::pair{Dic_Cmax, ": Cmax (A)"},
        std::pair{Dic_Bemin, ": BEmin (o)"}, std::pair{Dic_Bemax, ": BEmax (o)"}, std::pair{Dic_Volmin, ": VOLmin (A3)"},
        std::pair{Dic_Volmax, ": VOLmax (A3)"}, std::pair{Dic_Wave, ": Wavelength (A)"},
        std::pair{Dic_Poimol, ": Mol. weight (g)"}, std::pair{Dic_Dens, ": Density (g/cm3)"},
        std::pair{Dic_Delden, ": Density error"}, std::pair{Dic_Eps, ": Data absolute error (EPS)"},
        std::pair{Dic_Fom, ": Lower figure of merit (FOM)"}})
    dic.Fields.push_back(Real(fid, caption, "F10.5"));
  dic.Fields.push_back(Field(Dic_Nimp, Field_Kind::Integer, ": # Max. impurity lines (eg. 3 or -3)"));
  // Applies to the impurity field just added; the lower limit is negative because the count may be
  // given with a minus sign, as its caption shows.
  dic.Fields.back().Min = -400;
  dic.Fields.back().Max = 400;
  dic.Fields.push_back(Field(Dic_Zero_Search, Field_Kind::Check, "A priori search of zero shift"));
  dic.Fields.push_back(Field(Dic_Zero_Refine, Field_Kind::Check, "Zero shift refinement"));
  dic.Fields.push_back(Field(Dic_Option, Field_Kind::Check, "DicVOL06 option"));
  // Index 1 is the number of lines used, the second field added to this dialog. A field inserted
  // before it would receive these limits instead.
  dic.Fields[1].Min = 0;
  dic.Fields[1].Max = Max_Peaks;
  Ok_Cancel(dic);
  out.push_back(dic);

  kit::Dialog_Resource ito{Dialog_Ito, "Input parameters for ITO", 420, 200, {}};
  ito.Fields = {Field(Ito_Title, Field_Kind::Text, "Title"), Real(Ito_Wave, "Wavelength (A):", "F10.6"),
                Real(Ito_Zero, "zero shift:", "F10.5")};
  Ok_Cancel(ito);
  out.push_back(ito);

  kit::Dialog_Resource tre{Dialog_Treor, "Input paramaters for TREOR", 420, 360, {}};
  tre.Fields.push_back(Field(Tre_Title, Field_Kind::Text, "Title"));
  id = Tre_Theta;
  for (const char* c : {"Theta Bragg (\xC2\xBA)", "2Theta angle (\xC2\xBA)", "d- spacing (A)"})
    tre.Fields.push_back(Radio(id++, c));
  for (const auto& [fid, caption] :
       {std::pair{Tre_Cem, "Cell edge max (A):"}, std::pair{Tre_Vol, "Vol_max (A**3):"},
        std::pair{Tre_Mono, "Beta_max (\xC2\xBA):"}, std::pair{Tre_Wave, "Wavelength (A):"},
        std::pair{Tre_Zero, "Zero shift:"}, std::pair{Tre_Merit, "F.O.M.:"}})
    tre.Fields.push_back(Real(fid, caption, "F10.5"));
  Ok_Cancel(tre);
  out.push_back(tre);

  kit::Dialog_Resource pick{Dialog_Save_Profile, "Profile to save", 480, 260, {}};
  pick.Fields = {Field(1850, Field_Kind::Label, "Several profiles are shown: which one is saved?"),
                 Field(Save_Profile_List, Field_Kind::List, "Profiles shown")};
  Ok_Cancel(pick);
  out.push_back(pick);

  kit::Dialog_Resource xys{Dialog_Export_XYS, "Export Data as *.xys", 360, 220, {}};
  // The two labels spell out the formula that Save_XYS_File subtracts from the intensities.
  xys.Fields = {Field(1675, Field_Kind::Label, "Subtract a linear background"),
                Field(1676, Field_Kind::Label, "Backg=  A  *  X  +  B"), Real(XYS_Xmin, "Xmin ="),
                Real(XYS_Xmax, "Xmax ="), Real(XYS_A, "A ="), Real(XYS_B, "B =")};
  Ok_Cancel(xys);
  out.push_back(xys);
  return out;
}

std::string Creation_Stamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm t{};
  // localtime_r fills the caller's own structure, where localtime would hand out a shared one.
  localtime_r(&now, &t);
  // tm_mon counts months from 0 and tm_year counts years from 1900, hence the additions. Numbers
  // are padded with blanks and not zeros: a time of 9:05:03 is written as " 9: 5: 3".
  return Trim_Text(Fortran_Write("(i2,a,i2,a,i4,a,i2,a,i2,a,i2,a)", t.tm_mday, "/", t.tm_mon + 1, "/", t.tm_year + 1900,
                                 " at ", t.tm_hour, ":", t.tm_min, ":", t.tm_sec, " "));
}

// `failed` is set at the start and cleared only after the write, so an early return reports
// failure with the reason in `message`. On success `message` holds the path instead. The order is
// checks, layout with its dialog, file selector, write; leaving either dialog writes nothing.
void Save_Peaks_File(Zorvek_Type& z, const std::string& format, bool& failed, std::string& message,
                     std::string& out_name) {
  failed = true;
  out_name.clear();
  message.clear();
  if (z.Tables.N_Peaks <= 0) {
    message = "No peaks has been selected";
    return;
  }
  // The peaks are kept apart from the profiles, so there can be peaks with no pattern loaded; the
  // layouts would then read a slot 1 that is not there.
  if (z.Store.N_Profiles < 1) {
    message = "No profile has been loaded: the peaks belong to no pattern";
    return;
  }
  const Peak_Format_Type* f = nullptr;
  for (const Peak_Format_Type& p : Peak_Formats)
    if (Trim_Text(format) == p.word) f = &p;
  if (!f) {
    message = "File format unknow!";
    return;
  }
  Lines lines;
  if (!f->lines(z, lines, message)) return;
  // Tests the first character of the extension: if there is one, the name comes from slot 1's
  // file, otherwise the row's fixed name is offered.
  const std::string name = *f->default_ext ? Default_Name(z, f->default_ext) : f->default_name;
  const std::string path = Choose_File(f->title, f->filter, name);
  if (path.empty()) {
    message = "Cancelled";
    return;
  }
  // Has to be set before the write, because Write_File adds its reason to the end of this text.
  message = f->open_error;
  if (!Write_File(path, lines, message)) return;
  failed = false;
  message = path;
  // The caller gets the path in `out_name` only for the program input files; after the free list
  // it stays empty although the write succeeded.
  if (std::string(f->word) != "FreeFormat") out_name = path;
}

// Reports like Save_Peaks_File: `failed` holds until the file is written, and `message` ends as
// the reason or as the path.
void Save_Background_File(Zorvek_Type& z, bool& failed, std::string& message) {
  failed = true;
  message.clear();
  const Peak_Tables_Type& t = z.Tables;
  if (t.N_Bgr_Points <= 0) {
    message = "No background points has been selected";
    return;
  }
  if (z.Store.N_Profiles < 1) {
    message = "No profile has been loaded: the background points belong to no pattern";
    return;
  }
  const std::string path = Choose_File("Save Background Points Data File", "Background points data file (*.bgr)|*.bgr|",
                                       "background.bgr");
  if (path.empty()) {
    message = "Cancelled";
    return;
  }
  Lines out{"! Data file : " + Slot_1_File(z), "! Format    : " + Trim_Text(Slot_Pattern(z.Store, 1).instr),
            "! Position      Background_value"};
  // The points are stored flat as pairs of position and value, so point 3, counting from 0, is
  // elements 6 and 7. The count is capped at Max_Bgr_Points before it is used as an index.
  for (int32_t i = 0; i < std::min(t.N_Bgr_Points, Max_Bgr_Points); ++i)
    out.push_back(Fortran_Write("(2f15.5)", t.Bgr_Points[static_cast<std::size_t>(2 * i)],
                                t.Bgr_Points[static_cast<std::size_t>(2 * i + 1)]));
  message = "Unable to write background points data file!";
  if (!Write_File(path, out, message)) return;
  failed = false;
  message = path;
}

// Returns a slot number, or 0 when there is nothing to save, which callers take as the sign to
// stop quietly: an absent profile has already been reported here, and a cancelled dialog needs no
// report. With a single profile shown there is no question.
int32_t Profile_To_Save(Zorvek_Type& z) {
  const std::vector<int32_t> shown = Shown_Profiles(z);
  if (shown.empty()) {
    Error_Message("No profile is shown: there is no pattern to save");
    return 0;
  }
  if (shown.size() == 1) return shown.front();
  std::vector<std::string> entries;
  for (const int32_t k : shown) entries.push_back(Profile_Entry(z, k));
  kit::Load_Dialog(Dialog_Save_Profile);
  kit::Put_Items(Save_Profile_List, entries);
  // Options count from 1, so the number of entries preselects the last profile of the list.
  kit::Put_Option(Save_Profile_List, static_cast<int32_t>(entries.size()));
  std::string message;
  if (!Shown_With_Ok(Dialog_Save_Profile, message)) return 0;
  const int32_t choice = kit::Get_Option(Save_Profile_List);
  kit::Unload_Dialog(Dialog_Save_Profile);
  // Turns the position in the list back into a slot: with slots 2 and 5 shown, choice 2 gives
  // shown[1], which is 5. A choice outside the list, such as none at all, gives 0.
  return choice >= 1 && choice <= static_cast<int32_t>(shown.size()) ? shown[static_cast<std::size_t>(choice - 1)] : 0;
}

// This format stores no x values, only the start, the step and the end, so the pattern is first
// resampled by a spline onto evenly spaced points, as many as it had before.
void Save_Free_Format_File(Zorvek_Type& z) {
  const int32_t k = Profile_To_Save(z);
  if (k == 0) return;
  const std::string chosen =
      Choose_File("Export Pattern File", "Free Pattern File Format (Instrm=0) (*.dat)|*.dat|", "");
  if (chosen.empty()) return;
  const std::string path = With_Extension(chosen, ".dat");
  // The selector asked about the name as chosen; a name that gained its extension is asked about here.
  if (path != chosen && !Overwrite_Allowed(path, "Overwrite DAT file?", kit::Box_Icon::Stop)) return;
  const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(z.Store, k);
  // The smallest of the stated count and the two array lengths, so that neither array is read past
  // its end.
  const int32_t n = std::min<int32_t>(p.npts, static_cast<int32_t>(std::min(p.x.size(), p.y.size())));
  // The step is divided by n - 1, so a single point would divide by zero; the test has to stay
  // ahead of it.
  if (n < 2) {
    Error_Message("Number of Points to Save was Wrong!");
    return;
  }
  std::vector<float> y2;
  orvl::Spline_Derivatives_Auto(p.x, p.y, n, y2);
  // n points span n - 1 intervals: from 10 to 20 with 101 points the step is 0.1, and the last row
  // falls on xmax.
  const float step = (p.xmax - p.xmin) / static_cast<float>(n - 1);
  std::vector<float> values(static_cast<std::size_t>(n));
  // Starts far below real intensities so that the first value replaces it, even when the whole
  // pattern is negative.
  float top = -1.0e30f;
  for (int32_t r = 0; r < n; ++r) {
    orvl::Spline_Interpolate(p.x, p.y, y2, n, p.xmin + static_cast<float>(r) * step, values[static_cast<std::size_t>(r)]);
    top = std::max(top, values[static_cast<std::size_t>(r)]);
  }
  // The largest value decides how many decimals fit the eight columns of a number. The rounding
  // comes first: 99.4 rounds to 99 and keeps 4 decimals, while 99.6 rounds to 100 and gets 3. From
  // 10000 on, and for a negative maximum, there is 1.
  const double m = std::round(static_cast<double>(top));
  const int32_t decimals = m < 0 ? 1 : m <= 99 ? 4 : m <= 999 ? 3 : m <= 9999 ? 2 : 1;
  Lines out{Fortran_Write("(3(1x,f14.6),2x,a)", p.xmin, step, p.xmax, Trim_Text(p.title))};
  // Ten values go on a line, each eight columns wide, and the last line may be shorter.
  const std::vector<std::string> rows =
      orvl::Fortran_Write_Records("(10f8." + std::to_string(decimals) + ")", values);
  out.insert(out.end(), rows.begin(), rows.end());
  if (std::string message = "Unable to write Free Format Pattern File!"; !Write_File(path, out, message))
    Error_Message(message);
}

// Writes the measured points themselves, without resampling, restricted to a range of x and less a
// straight line. The dialog comes before the file selector, so leaving either ends the export with
// nothing written.
void Save_XYS_File(Zorvek_Type& z) {
  const int32_t k = Profile_To_Save(z);
  if (k == 0) return;
  const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(z.Store, k);
  kit::Load_Dialog(Dialog_Export_XYS);
  // The presets are the full range and a zero line, so accepting them unchanged exports the
  // intensities as they are.
  kit::Put_Real(XYS_Xmin, p.xmin);
  kit::Put_Real(XYS_Xmax, p.xmax);
  kit::Put_Real(XYS_A, 0.0);
  kit::Put_Real(XYS_B, 0.0);
  std::string message;
  if (!Shown_With_Ok(Dialog_Export_XYS, message)) return;
  const float xmin = Dialog_Real(XYS_Xmin, p.xmin), xmax = Dialog_Real(XYS_Xmax, p.xmax), a = Dialog_Real(XYS_A, 0.0f),
              b = Dialog_Real(XYS_B, 0.0f);
  kit::Unload_Dialog(Dialog_Export_XYS);
  const std::string chosen = Choose_File("Export Pattern File", "XY Pattern File Format (*.xys)|*.xys|", "");
  if (chosen.empty()) return;
  const std::string path = With_Extension(chosen, ".xys");
  if (path != chosen && !Overwrite_Allowed(path, "Overwrite XY file?", kit::Box_Icon::Stop)) return;
  const std::string var = Trim_Text(p.scat_var);
  Lines out{"XYDATA", "TITLE: " + Trim_Text(p.title), "! File saved from Zorvek-2006", "! File name: " + path,
            "! Scattering variable: " + var, "! " + var + "     Intensity"};
  // A negative count is raised to 0 before the conversion, which would otherwise turn it into a
  // huge unsigned number.
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(p.npts, 0)), p.x.size(), p.y.size()});
  for (std::size_t i = 0; i < n; ++i) {
    // Both ends of the range are included. Written as a negation, the test also skips a point
    // whose x is not a number, since comparisons with it are false.
    if (!(p.x[i] >= xmin && p.x[i] <= xmax)) continue;
    // The file takes standard deviations, so a stored variance of 25 is written as 5. A point
    // beyond the end of the sigma array gets 0.
    const float s = i < p.sigma.size() ? (p.sigma_is_variance ? std::sqrt(p.sigma[i]) : p.sigma[i]) : 0.0f;
    // With A = 0.5 and B = 10, a point at x = 40 loses 30, so 130 is written as 100. The sigma is
    // not changed by the subtraction.
    out.push_back(Fortran_Write("(f14.4,2x,2f16.4)", p.x[i], p.y[i] - (a * p.x[i] + b), s));
  }
  if (std::string message = "Unable to write XY Pattern File!"; !Write_File(path, out, message)) Error_Message(message);
}

}  // namespace zv
