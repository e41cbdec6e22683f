// command_tables.hpp
// The toolbar's commands as data: the file-type items, the program items, the help and
// news items and the other command numbers, from which the menu is built and the commands
// are dispatched.
#pragma once
#include <array>
#include <cstdint>

namespace kb {

// Commands handled one by one.
inline constexpr int32_t Cmd_Text_Editor = 40003;
inline constexpr int32_t Cmd_Search_Files = 40005;
inline constexpr int32_t Cmd_Exit = 40009;
inline constexpr int32_t Cmd_Settings = 40010;
inline constexpr int32_t Cmd_Terminal = 40011;
// This number is also a row of Help_Items, as are Cmd_News_Web and Cmd_Ombrevar_Web.
// Toolbar_Command searches the tables first, so Help_Command opens these pages and Single_Command
// has no case for them.
inline constexpr int32_t Cmd_Updates = 40013;
inline constexpr int32_t Cmd_About = 40014;
inline constexpr int32_t Cmd_News_Web = 40016;
inline constexpr int32_t Cmd_Select_Folder = 40043;
inline constexpr int32_t Cmd_External_Menu = 40044;
inline constexpr int32_t Cmd_Clear_File = 40055;
inline constexpr int32_t Cmd_Run_Script = 40070;
inline constexpr int32_t Cmd_Dimensions = 40071;
// Program name and console form depend on the operating system for this command and for Cmd_Treor.
// A Program_Items row holds one fixed name and one form, so Single_Command launches both itself.
inline constexpr int32_t Cmd_Dicvol = 40102;
inline constexpr int32_t Cmd_Kestrane = 40104;
inline constexpr int32_t Cmd_Ombrevar_Web = 40106;
inline constexpr int32_t Cmd_Vantorel = 40107;
// Has its own case because the launch depends on the current code: without one the plotter starts
// alone, with one it goes through Launch_Plotter. Cmd_Zorvek_2006, Cmd_Vantorel and Cmd_Vesta
// split in the same way.
inline constexpr int32_t Cmd_Zorvek = 40108;
inline constexpr int32_t Cmd_Treor = 40109;
inline constexpr int32_t Cmd_Zorvek_2006 = 40111;
inline constexpr int32_t Cmd_Vesta = 40116;
inline constexpr int32_t Cmd_Pelquin_2 = 40119;
inline constexpr int32_t Cmd_File_Manager = 40122;
inline constexpr int32_t Cmd_Tervaln = 40132;
inline constexpr int32_t Cmd_Edit_Results = 40136;
inline constexpr int32_t Cmd_Dysnomia = 40139;
inline constexpr int32_t Cmd_Buffer_File = 40140;
// Shares its number with the 3D model viewer row of Program_Items, and it is that row which starts
// the program.
inline constexpr int32_t Cmd_3D_Viewer = 40115;
/// The entries of the three outside programs of the settings.
inline constexpr std::array<int32_t, 3> Cmd_Tools{40117, 40112, 40114};
// Toolbar_Command drops any number outside First_Command to Last_Command before it looks at a
// table. The lower bound is the text editor's number.
inline constexpr int32_t First_Command = 40003;
// The highest number in use, that of the console Valdrin row. An item numbered above it would
// appear dead until this bound is raised, since its command would be dropped.
inline constexpr int32_t Last_Command = 40143;

/// A File-menu item that chooses the current file among files of one type.
struct File_Type_Item {
  // Must be unique across the three item tables: the file types are searched first, then the
  // programs, then the help items, and the first match ends the search.
  int32_t id;
  const char* text;
  // A label and its patterns, each closed by a bar; several patterns are parted by semicolons, as
  // in the entry for 40051. Select_File_Of_Type receives the text as it stands.
  const char* filter;
};
// The order does not matter to the dispatch, which searches by id. A new type also needs a row in
// File_Type_Patterns, where each id of this table appears once.
inline constexpr File_Type_Item File_Type_Items[] = {
    {40017, "BAC (Background Files)", "Background File|*.bac|"},
    {40018, "PCR (Kestrane Input Control Files)", "Input Control File|*.pcr|"},
    {40019, "DAT (Input Data Files)", "Input Data File|*.dat|"},
    {40020, "IRF  (Instrumental Resolution Files)", "Instrumental Resolution File|*.irf|"},
    {40021, "SHP (Numerical Profile Files)", "Numerical Profile File|*.shp|"},
    {40022, "COR (Intensity Correction Files)", "Intensity Correction File|*.cor|"},
    {40023, "MIC (Microstructural Information Files)", "Microestructural Information File|*.mic|"},
    {40024, "OUT (General Output Information)", "Output General File|*.out|"},
    {40025, "SUM (Summary Information Files)", "Summary Information File|*.sum|"},
    {40026, "SUB (Profile Output Files)", "Profile Output File|*.sub|"},
    {40027, "INT (Integrated Intensity Files)", "Integrated Intensity File|*.int|"},
    {40028, "SYM (Symmetry Output Files)", "Symmetry Output File|*.sym|"},
    {40029, "ATM (Atom List Files)", "Atom List File|*.atm|"},
    {40030, "DIS (Geometric Calculations Files)", "Geometric Calculations File|*.dis|"},
    {40031, "INP (Fourier Input Files)", "Input Fourier File|*.inp|"},
    {40032, "BSR (Output Tessivar Information)", "Output Tessivar File|*.bsr|"},
    {40033, "SMB (Input Tessivar Files)", "Input Tessivar File|*.smb|"},
    {40034, "CIF (Crystallographic Information Files)", "Crystallographic Information File|*.cif|"},
    {40035, "QKD (General Input Files)", "General Input File|*.qkd|"},
    {40036, "BVS ( Bond Valence Information Files)", "Bond Valence Information File|*.bvs|"},
    {40037, "RED ( Input Sorvane Files)", "Input Sorvane File|*.red|"},
    {40038, "HKL ( General Reflections Files)", "General Reflections File|*.hkl|"},
    {40039, "COL (Reflections Files)", "Reflection File|*.col|"},
    {40040, "REJ (Rejected Reflections Files )", "Rejected Reflections File|*.rej|"},
    {40041, "FSQ ( Reflections Data Files)", "Reflections Data File|*.fsq|"},
    {40042, "FOU ( Structure Factors Files)", "Structure Factors File|*.fou|"},
    {40048, "SVL (Stravel files)", "Stravel input File|*.svl|"},
    {40051, "VTL (Vantorel Files)", "Vantorel File|*.vtl;*.qkd|"},
    {40052, "PRF (Profile Refinement Files)", "Profile Refinement File|*.prf|"},
    {40056, "PKS (Peaks from Fourier Maps)", "Peaks from Fourier Maps|*.pks|"},
    {40057, "MRG (Merged reflection Files)", "Merged reflection File|*.mrg|"},
    {40059, "XY, XYS (XY or XYS files, Instr=10)", "XY/XYS File|*.xy; *.xys|"},
    {40065, "SAT (Input file for Dunvarel)", "Input file for Dunvarel|*.sat|"},
    {40066, "SUP (Output File of Dunvarel)", "Dunvarel Output File|*.kup|"},
    {40126, "DIC (DicVol Input Files)", "DicVOL input Files|*.dic|"},
    {40131, "TPCR (Info to be pasted in PCR files)", "Info to be Pasted in PCR Files|*.tpcr|"},
    {40135, "mCIF (Magnetic CIF)", "Magnetic Crystallographic Information File|*.mcif|"},
};

/// The pattern counted in the current folder for each file-type entry.
struct File_Type_Pattern {
  // A single wildcard, without the label and bars that a filter has.
  const char* pattern;
  // The id of the File_Type_Items row that the pattern belongs to.
  int32_t id;
};
// Paired with File_Type_Items by id and not by position: 40017 comes first there and second here.
// An entry has one pattern even where its filter offers more, so 40051 is listed with *.vtl alone
// although its filter also accepts *.qkd.
inline constexpr File_Type_Pattern File_Type_Patterns[] = {
    {"*.atm", 40029}, {"*.bac", 40017}, {"*.bsr", 40032}, {"*.bvs", 40036}, {"*.qkd", 40035},
    {"*.cif", 40034}, {"*.mcif", 40135}, {"*.col", 40039}, {"*.cor", 40022}, {"*.dat", 40019},
    {"*.dic", 40126}, {"*.xys", 40059}, {"*.dis", 40030}, {"*.svl", 40048}, {"*.fou", 40042},
    {"*.fsq", 40041}, {"*.vtl", 40051}, {"*.hkl", 40038}, {"*.inp", 40031}, {"*.int", 40027},
    {"*.irf", 40020}, {"*.mic", 40023}, {"*.mrg", 40057}, {"*.out", 40024}, {"*.pcr", 40018},
    {"*.pks", 40056}, {"*.prf", 40052}, {"*.red", 40037}, {"*.rej", 40040}, {"*.sat", 40065},
    {"*.shp", 40021}, {"*.smb", 40033}, {"*.sub", 40026}, {"*.sum", 40025}, {"*.sup", 40066},
    {"*.sym", 40028}, {"*.tpcr", 40131},
};

// Becomes the console flag of Launch_Program: true for Console, false for Plain.
enum class Launch_Form { Plain, Console };

/// A program item: its program, form and the extensions of the code rule (none: started
/// without arguments), a suffix after the file, and whether the file-type menus follow.
struct Program_Item {
  // The command number, which Program_Item_Command compares with the one received.
  int32_t id;
  const char* text;
  // The bare program name, without folder or extension, as handed to Launch_Program.
  const char* program;
  Launch_Form form;
  // Tried in the order written, the first existing file winning, so the order is a preference.
  // Unused places are null pointers, which Code_File skips; more than three extensions would need
  // a wider array here and in the functions that take it.
  std::array<const char*, 3> extensions;
  // Passed after the file, and only when a file was found; a program started alone does not get
  // it.
  const char* suffix;
  // Set where the file-type menus are to be updated after the launch call, as new files may then
  // be in the folder.
  bool refresh;
};
inline constexpr Program_Item Program_Items[] = {
    {40006, "Sorvane", "wsorvane", Launch_Form::Plain, {".red"}, "", true},
    {40007, "Grivane", "grivane", Launch_Form::Plain, {}, "", false},
    {40118, "Dunvarel", "dunvarel", Launch_Form::Console, {".sat"}, "", true},
    {40067, "Ombrevar (Q.V.)", "ombrevar", Launch_Form::Console, {".qkd"}, "", true},
    {40069, "Denvaro", "denvaro", Launch_Form::Console, {".qkd"}, "", true},
    {40120, "Tavrin", "tavrin", Launch_Form::Console, {".qkd"}, "", true},
    {40125, "Pellmor", "pellmor", Launch_Form::Console, {}, "", true},
    {40115, "3D model viewer", "3dview", Launch_Form::Plain, {}, "", false},
    {40103, "Pelquin", "pelquin", Launch_Form::Plain, {".pcr"}, "", false},
    {40053, "Stravel", "stravel", Launch_Form::Console, {".svl"}, "", true},
    {40133, "Sorbanel", "sorbanel", Launch_Form::Console, {".qkd"}, "", true},
    {40141, "Torvane", "torvane", Launch_Form::Console, {".cif", ".qkd", ".buf"}, "", true},
    {40101, "GValdrin", "gvaldrin", Launch_Form::Plain, {".qkd"}, "", true},
    {40143, "Valdrin (Console)", "valdrin", Launch_Form::Console, {".qkd", ".cif", ".buf"}, "DUMMY", true},
    {40110, "Tessivar", "gtessivar", Launch_Form::Plain, {".smb"}, "", true},
    {40113, "Denvarin", "denvarin", Launch_Form::Plain, {}, "", false},
    {40105, "Mirandel", "mirandel", Launch_Form::Plain, {".inp", ".bin"}, "", false},
    {40123, "mtervaln", "mtervaln", Launch_Form::Console, {".mcif"}, "", true},
    {40124, "Brimsel", "brimsel", Launch_Form::Console, {".qkd"}, "", true},
};

/// How a help item opens its file.
enum class Help_Kind {
  // The one kind whose extension is added by Help_Item_File; the others give the complete file
  // name. On a Mac it is ".html" from the help folder.
  Help_File,  ///< base name: ".html" from the Linux folder, ".chm" on Windows
  // On a Mac, Pdf, Html and Help_File items are handed to Open_Document instead of the help
  // display.
  Pdf,        ///< in docs_dir, through the help display
  Text,       ///< in docs_dir, in the text editor
  // Handled exactly like Text: both kinds end in Edit_Text_File, and the folder field is honoured
  // for both.
  News,       ///< in the text editor, the folder given by `folder`
  Html,       ///< through the help display, the folder given by `folder`
  // The folder field must name one of the two sites, since that is what puts the host in front of
  // the path.
  Web,        ///< a web page in the browser
};
/// Where the file of a News or Html item lies.
enum class Help_Folder { Docs, Install, Ombrevar, Pelquin_Manual, Help, Suite_Site, Calculator_Site };

// Two fields work together: kind decides how the item is opened, folder decides what is put in
// front of the file name. Help_Item_File joins them and Help_Command opens the result.
struct Help_Item {
  int32_t id;
  // Not unique: Tessivar stands for 40074, 40077 and 40079, which open a help file, a PDF and a
  // text. Only the id tells them apart.
  const char* text;
  Help_Kind kind;
  // A base name for Help_File, a file name with extension for the local kinds, and for Web a path
  // below the site, written without a leading slash.
  const char* file;
  // For Help_File items this counts only on Linux, where Docs selects the documents folder and any
  // other value the help folder.
  Help_Folder folder;
};
// Valdrin and Sorvane are the Help_File rows marked Docs, so on Linux their pages come from the
// documents folder, while on the other systems they come from the help folder like the rest.
inline constexpr Help_Item Help_Items[] = {
    {40074, "Tessivar", Help_Kind::Help_File, "tessivar", Help_Folder::Help},
    {40046, "Valdrin", Help_Kind::Help_File, "valdrin", Help_Folder::Docs},
    {40047, "Sorvane", Help_Kind::Help_File, "sorvane", Help_Folder::Docs},
    {40083, "Grivane", Help_Kind::Help_File, "grivane", Help_Folder::Help},
    {40086, "Dicvol06", Help_Kind::Help_File, "dicvol06", Help_Folder::Help},
    {40092, "Pelquin", Help_Kind::Help_File, "pelquin", Help_Folder::Help},
    {40062, "Fourier", Help_Kind::Help_File, "fourier", Help_Folder::Help},
    {40090, "Vantorel", Help_Kind::Help_File, "vantorel", Help_Folder::Help},
    {40077, "Tessivar", Help_Kind::Pdf, "tessivar.pdf", Help_Folder::Docs},
    {40080, "Valdrin", Help_Kind::Pdf, "valdrin.pdf", Help_Folder::Docs},
    {40075, "Sorvane", Help_Kind::Pdf, "sorvane.pdf", Help_Folder::Docs},
    {40084, "Grivane", Help_Kind::Pdf, "grivane.pdf", Help_Folder::Docs},
    {40087, "Dicvol06", Help_Kind::Pdf, "dicvol06.pdf", Help_Folder::Docs},
    {40093, "Pelquin", Help_Kind::Pdf, "pelquin.pdf", Help_Folder::Docs},
    {40064, "Stravel", Help_Kind::Pdf, "Stravel_Manual.pdf", Help_Folder::Docs},
    {40089, "Fourier", Help_Kind::Pdf, "fourier.pdf", Help_Folder::Docs},
    {40142, "Torvane", Help_Kind::Pdf, "Torvane.pdf", Help_Folder::Docs},
    {40098, "Kestrane", Help_Kind::Pdf, "Kestrane_Manual.pdf", Help_Folder::Docs},
    {40049, "Kestrane Flipping Ratios", Help_Kind::Pdf, "Flipping_Ratios_in_Kestrane.pdf", Help_Folder::Docs},
    {40099, "Kestrane TOF", Help_Kind::Pdf, "TOF_Kestrane.pdf", Help_Folder::Docs},
    {40121, "Tavrin", Help_Kind::Pdf, "Tavrin.pdf", Help_Folder::Docs},
    {40008, "Sorbanel", Help_Kind::Pdf, "Short_guide_to_Sorbanel.pdf", Help_Folder::Docs},
    {40137, "PDF Refinements (Math)", Help_Kind::Pdf, "Computational_aspects_PDF_refinement.pdf", Help_Folder::Docs},
    {40091, "Vantorel", Help_Kind::Pdf, "Manual_Vantorel.pdf", Help_Folder::Docs},
    {40095, "Zorvek", Help_Kind::Pdf, "zorvek.pdf", Help_Folder::Docs},
    {40079, "Tessivar", Help_Kind::Text, "tessivar.inf", Help_Folder::Docs},
    {40081, "Valdrin", Help_Kind::Text, "valdrin.inf", Help_Folder::Docs},
    {40082, "Sorvane", Help_Kind::Text, "sorvane.inf", Help_Folder::Docs},
    {40085, "Grivane", Help_Kind::Text, "grivane.inf", Help_Folder::Docs},
    {40088, "Dicvol06", Help_Kind::Text, "dicvol06.inf", Help_Folder::Docs},
    {40054, "Ito15", Help_Kind::Text, "ito15.inf", Help_Folder::Docs},
    {40094, "Dunvarel", Help_Kind::Text, "Dunvarel.inf", Help_Folder::Docs},
    {40058, "Rivelo", Help_Kind::Text, "Rivelo.inf", Help_Folder::Docs},
    {40015, "Morsavel", Help_Kind::Text, "Morsavel.inf", Help_Folder::Docs},
    {40073, "Treor90", Help_Kind::Text, "treor90.inf", Help_Folder::Docs},
    {40096, "Zorvek", Help_Kind::Text, "zorvek.inf", Help_Folder::Docs},
    {40061, "Kestrane", Help_Kind::News, "ks2k.inf", Help_Folder::Docs},
    {40097, "Zorvek", Help_Kind::News, "zorvek.new", Help_Folder::Docs},
    {40100, "Ombrevar", Help_Kind::News, "OMBREVAR_news.txt", Help_Folder::Ombrevar},
    {40050, "Pelquin Manual (HTML)", Help_Kind::Html, "index.htm", Help_Folder::Pelquin_Manual},
    {40072, "Ombrevar (HTML)", Help_Kind::Html, "ombrevar.html", Help_Folder::Ombrevar},
    {40106, "Ombrevar (HTML, Web)", Help_Kind::Web, "progs/ombrevar/ombrevar_main.htm", Help_Folder::Calculator_Site},
    {40060, "Local Kestrane News (HTML)", Help_Kind::Html, "Kestrane_News.htm", Help_Folder::Docs},
    {40068, "Local Zorvek News (HTML)", Help_Kind::Html, "zorvek_news.htm", Help_Folder::Docs},
    {40016, "Kestrane News (Web)", Help_Kind::Web, "sites/kestrane/php/Kestrane_News.htm", Help_Folder::Suite_Site},
    {40013, "Check for Updates", Help_Kind::Web, "sites/kestrane/php/downloads.html", Help_Folder::Suite_Site},
};

/// Hosts of the web pages: the suite's site and the calculator's author's site.
inline constexpr const char* Suite_Web_Site = "https://kestrane.example.org/";
// Ends in a slash, as the suite's address does, because the item's path is joined on directly.
inline constexpr const char* Calculator_Web_Site = "https://ombrevar.example.org/";

}  // namespace kb
