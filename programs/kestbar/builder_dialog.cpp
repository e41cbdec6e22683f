// builder_dialog.cpp
// Dialog 104 (the builder's input file) and dialog 106 (buffer files).
#include "programs/kestbar/builder_dialog.hpp"

#include "kit/dialogs.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/kestbar/launching.hpp"
#include "programs/kestbar/resources.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"

namespace kb {

namespace {

// Serves two dialogs that turn typed fields into text files. In dialog 104 the shared Builder_Form
// is shown, read back, checked and written as an input file whose name is derived from the phase
// source, and the builder may then be started on that file. In dialog 106 wildcard patterns are
// expanded against a folder and the matching names are written as a list. Both handlers stay in
// the dialog after a failed write and reselect it after any step that may open another window. The
// form must be read before writing or starting, because those steps look at kb.Builder_Form and
// not at the dialog.
constexpr std::size_t Max_Patterns = 10;
// The width handed to Split_Words together with the list of Max_Patterns entries.
constexpr std::size_t Pattern_Width = 20;
// The cap applies to each pattern, not to the whole file. Ten patterns of 500 names give at most
// 5000 lines, which still fits the (i4) field of the closing message; limits allowing more than
// 9999 would need a wider field.
constexpr std::size_t Max_Listed = 500;

/// The job type of a radiation: X-rays 0, constant-wavelength neutrons 1, time of flight -1.
bool Job_Of_Radiation(int32_t radiation, int32_t& job) {
  // An unknown value returns false and leaves job untouched; Builder_Input_Lines relies on this to
  // carry the job of the row above.
  switch (radiation) {
    case 1: job = 0; return true;
    case 2: job = 1; return true;
    case 3: job = -1; return true;
    default: return false;
  }
}

/// Reads the dialog's fields into the form.
void Read_Builder_Fields(Builder_Form_Type& form) {
  form.phase_source = orvl::Trim_Text(kit::Get_Text(Builder_Source));
  for (std::size_t p = 0; p < form.patterns.size(); ++p) {
    Builder_Pattern_Type& row = form.patterns[p];
    const Builder_Row_Ids& id = Builder_Row[p];
    row.pattern_file = orvl::Trim_Text(kit::Get_Text(id.Data));
    row.resolution_file = orvl::Trim_Text(kit::Get_Text(id.Irf));
    // A field that does not read as an integer counts as 0 and is not reported.
    if (!kit::Get_Integer(id.Irf_Type, row.resolution_type)) row.resolution_type = 0;
    if (!kit::Get_Integer(id.Instrument, row.instrument)) row.instrument = 0;
    const int32_t radio = kit::Get_Radio(id.X_Rays);
    // The button's offset in its group gives a choice from 1, and 0 means that none is selected.
    // This needs the three radiation buttons to have consecutive ids: X_Rays + 2 gives 3, which is
    // time of flight.
    row.radiation = radio == 0 ? 0 : radio - id.X_Rays + 1;
    const int32_t kind = kit::Get_Radio(id.Profile);
    row.data_kind = kind == 0 ? 0 : kind - id.Profile + 1;
  }
}

// The inverse of Read_Builder_Fields, except that an unset radiation or data kind is shown as the
// first button and so comes back as 1 when the fields are next read.
void Fill_Builder_Fields(const Builder_Form_Type& form) {
  kit::Put_Text(Builder_Source, orvl::Trim_Text(form.phase_source));
  for (std::size_t p = 0; p < form.patterns.size(); ++p) {
    const Builder_Pattern_Type& row = form.patterns[p];
    const Builder_Row_Ids& id = Builder_Row[p];
    kit::Put_Text(id.Data, orvl::Trim_Text(row.pattern_file));
    kit::Put_Text(id.Irf, orvl::Trim_Text(row.resolution_file));
    kit::Put_Integer(id.Irf_Type, row.resolution_type);
    kit::Put_Integer(id.Instrument, row.instrument);
    // A defined selection: X-rays and profile unless the form holds a choice.
    kit::Put_Radio(id.X_Rays + (row.radiation >= 1 && row.radiation <= 3 ? row.radiation - 1 : 0));
    // Only 2 selects the second button; 0 and 1 both show the first.
    kit::Put_Radio(id.Profile + (row.data_kind == 2 ? 1 : 0));
  }
}

/// The name after the last separator of `path`, or the whole of it.
std::string Without_Folder(const std::string& path) {
  const std::size_t sep = Last_Separator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

/// A browse button of dialog 104; false when `button` is none.
bool Builder_Browse(Builder_Form_Type& form, int32_t button, bool no_path) {
  // Stays null unless one of the browse buttons matches, and so also tells whether the button
  // belongs here.
  std::string* value = nullptr;
  int32_t field = 0;
  const char* filter = "";
  const char* title = "";
  if (button == Builder_Source_Browse) {
    value = &form.phase_source, field = Builder_Source;
    filter = "Files|*.buf*;*.cif;*.qkd;*.res;*.pcr|", title = "Select Buffer File or any other containing atoms";
  }
  for (std::size_t p = 0; p < form.patterns.size(); ++p) {
    if (button == Builder_Row[p].Data_Browse)
      value = &form.patterns[p].pattern_file, field = Builder_Row[p].Data,
      filter = "Files|*.dat*;*.xy*;*.int;*.xr*;*.mdi;*.sim|", title = "Select Data File";
    if (button == Builder_Row[p].Irf_Browse)
      value = &form.patterns[p].resolution_file, field = Builder_Row[p].Irf, filter = "Files|*.irf|",
      title = "Select IRF File";
  }
  if (!value) return false;
  const std::string chosen = Choose_File(title, filter, *value, false);
  // The file chooser may have taken over as the current dialog, so this one is selected again
  // before Put_Text addresses its field.
  kit::Select_Dialog(Builder_Dialog_Id);
  // A cancelled choice keeps the old value but still returns true: the button was handled and the
  // caller must not test it further.
  if (chosen.empty()) return true;
  *value = no_path ? Without_Folder(chosen) : chosen;
  kit::Put_Text(field, *value);
  return true;
}

}  // namespace

// "si.cif" gives "si.tvpcr"; a source without a dot gives the bare name "tvpcr".
std::string Builder_Input_Name(const std::string& phase_source) {
  const std::string source = orvl::Trim_Text(phase_source);
  const std::size_t dot = source.rfind('.');
  return (dot == std::string::npos ? std::string() : source.substr(0, dot + 1)) + "tvpcr";
}

// The first n rows are written, n being the number of rows that name a pattern file. With none
// named, n is raised to 1, so the file still holds one pattern block.
std::vector<std::string> Builder_Input_Lines(const Builder_Form_Type& form) {
  int32_t n = 0;
  for (const Builder_Pattern_Type& row : form.patterns) n += orvl::Trim_Text(row.pattern_file).empty() ? 0 : 1;
  n = std::max(n, 1);
  // Two patterns give "NPATT  2", the number being right-aligned in two columns.
  std::vector<std::string> lines{orvl::Trim_Text(form.phase_source), orvl::Fortran_Write("(a,i2)", "NPATT ", n)};
  int32_t job = 0;
  for (int32_t p = 0; p < n; ++p) {
    const Builder_Pattern_Type& row = form.patterns[static_cast<std::size_t>(p)];
    // A row without a known radiation takes the job of the row before it, since job lives outside
    // the loop. Radiations 3 and 0 therefore write -1 twice; an unset first row writes 0.
    if (!Job_Of_Radiation(row.radiation, job) && p == 0) job = 0;
    lines.push_back("!                        IRF-Type    JobType");
    lines.push_back("IRF_FILE: " + orvl::Trim_Text(row.resolution_file) +
                    orvl::Fortran_Write("(2i6)", row.resolution_type, job));
    lines.push_back("!                        Instrm     Integ. Int.");
    // The form counts data kinds from 1 and the file from 0, so the profile choice, 1, is written
    // as 0.
    lines.push_back("DAT_FILE: " + orvl::Trim_Text(row.pattern_file) +
                    orvl::Fortran_Write("(2i6)", row.instrument, row.data_kind - 1));
  }
  return lines;
}

// The checks run before anything touches the disk: a source must be given, the output must not be
// that source, and the user must accept replacing a foreign file. True is returned only once the
// file has been replaced.
bool Write_Builder_Input(Kestbar_Type& kb) {
  const Builder_Form_Type& form = kb.Builder_Form;
  const std::string source = orvl::Trim_Text(form.phase_source);
  if (source.empty()) {
    kit::Error_Message("No phase source is given (a buffer file, or any file holding atoms): the builder input file, "
                       "named after it, was not written");
    return false;
  }
  // The input is named after the phase source: a source of that name (x.tvpcr) would be lost.
  const std::string name = Builder_Input_Name(source);
  std::string error = orvl::Input_Output_Refusal({name}, {source});
  if (!error.empty()) {
    kit::Error_Message(error);
    return false;
  }
  if (!kit::May_Write_File(kb.Written, name, kit::Written_Name::Program, "builder input file")) return false;
  if (orvl::Replace_File(name, Builder_Input_Lines(form), error)) return true;
  kit::Error_Message(error);
  return false;
}

// Does nothing, without a message, when the input file does not exist.
void Start_Builder(Kestbar_Type& kb) {
  const std::string name = Builder_Input_Name(kb.Builder_Form.phase_source);
  if (File_Exists(name)) Launch_Program(kb, "tervaln", Launch_Return, {"-file", name}, true);
}

// "si.cif" gives "si.pcr". A source that is itself a .pcr gives "si_new.pcr", so the result never
// has the source's own name in that case. Without a dot the result is empty.
std::string Builder_Output_Name(const std::string& phase_source) {
  const std::string source = orvl::Trim_Text(phase_source);
  const std::size_t dot = source.rfind('.');
  if (dot == std::string::npos) return {};
  if (orvl::Trim_Text(source.substr(dot + 1)) == "pcr") return source.substr(0, dot) + "_new.pcr";
  return source.substr(0, dot + 1) + "pcr";
}

void Builder_Dialog(Kestbar_Type& kb) {
  // A reference into kb, so what is entered survives closing the dialog and is shown again at the
  // next opening.
  Builder_Form_Type& form = kb.Builder_Form;
  if (!kit::Load_Dialog(Builder_Dialog_Id)) return;
  Fill_Builder_Fields(form);
  kit::Show_Dialog(Builder_Dialog_Id, kit::Show_Mode::Semi_Modeless);
  Serve_Dialog(Builder_Dialog_Id, [&](int32_t button) {
    const bool no_path = kit::Get_Radio(Builder_Include_Path) == Builder_No_Path;
    if (Builder_Browse(form, button, no_path)) return false;
    if (button == Builder_Edit_Buffer || button == Builder_Edit_Pcr) {
      // Only the phase source is taken from the dialog here; the pattern rows wait for Save or OK.
      form.phase_source = orvl::Trim_Text(kit::Get_Text(Builder_Source));
      const std::string file = button == Builder_Edit_Buffer ? form.phase_source : Builder_Output_Name(form.phase_source);
      if (!file.empty()) Edit_Text_File(kb, file);
      kit::Select_Dialog(Builder_Dialog_Id);
      return false;
    }
    if (button == Builder_Save || button == kit::Id_Ok) {
      Read_Builder_Fields(form);
      // Save and OK both write the file; OK also starts the builder, and only after a successful
      // write. Neither closes the dialog.
      if (Write_Builder_Input(kb) && button == kit::Id_Ok) Start_Builder(kb);
      kit::Select_Dialog(Builder_Dialog_Id);
      return false;
    }
    return button == kit::Id_Cancel;
  });
}

// A name that matches two patterns is listed twice. For folder "/data" and separator '/', a match
// "a.dat" becomes "/data/a.dat" with full_path and stays "a.dat" without it.
std::vector<std::string> Buffer_Lines(const std::string& folder, const std::vector<std::string>& patterns,
                                      bool full_path, char separator) {
  std::string prefix = orvl::Trim_Text(folder);
  // An empty folder stays empty, so the patterns are then looked up without any folder in front.
  if (!prefix.empty() && prefix.back() != separator) prefix += separator;
  std::vector<std::string> lines;
  for (const std::string& pattern : patterns) {
    std::vector<std::string> names = kit::List_Names(prefix + orvl::Trim_Text(pattern));
    if (names.size() > Max_Listed) names.resize(Max_Listed);
    for (const std::string& name : names) lines.push_back((full_path ? prefix : std::string()) + name);
  }
  return lines;
}

void Buffer_File_Dialog(Kestbar_Type& kb) {
  if (!kit::Load_Dialog(Buffer_Dialog)) return;
  kit::Put_Text(Buffer_Name, "data_buffer_file.buf");
  kit::Put_Radio(Buffer_Full_Path);
  kit::Show_Dialog(Buffer_Dialog, kit::Show_Mode::Semi_Modeless);
  // A local copy: choosing another folder in this dialog does not change the toolbar's working
  // directory.
  std::string folder = orvl::Trim_Text(kb.Current_File.working_directory);
  const auto ask_folder = [&folder] {
    // Cancelling the question leaves the folder as it was.
    if (const std::optional<std::string> chosen = kit::Ask_Folder("Searching Directory for Buffer File", folder))
      folder = orvl::Trim_Text(*chosen);
    kit::Select_Dialog(Buffer_Dialog);
  };
  const auto info = [](const std::string& text) {
    kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Information, text, "Info about Buffer File");
    kit::Select_Dialog(Buffer_Dialog);
  };
  Serve_Dialog(Buffer_Dialog, [&](int32_t button) {
    if (button == Buffer_Change_Folder) {
      ask_folder();
      info("Selected PATH: " + folder);
    } else if (button == Buffer_Edit) {
      Edit_Text_File(kb, orvl::Trim_Text(kit::Get_Text(Buffer_Name)));
      kit::Select_Dialog(Buffer_Dialog);
    } else if (button == Buffer_Create) {
      // If this question is cancelled too, the folder stays empty and the list is made without a
      // prefix.
      if (folder.empty()) ask_folder();
      std::string name = orvl::Trim_Text(kit::Get_Text(Buffer_Name));
      if (name.empty()) name = "data_buffer_file.buf";
      const bool full_path = kit::Get_Radio(Buffer_Full_Path) != Buffer_No_Path;
      std::vector<std::string> patterns(Max_Patterns);
      int32_t count = 0;
      orvl::Split_Words(kit::Get_Text(Buffer_Patterns), patterns, count, Pattern_Width);
      if (orvl::Text_Error()) {
        // More patterns than the list holds, or an unclosed quote: nothing is written.
        kit::Error_Message(count > static_cast<int32_t>(Max_Patterns)
                              ? "At most 10 patterns can be given: the buffer file was not created"
                              : orvl::Trim_Text(orvl::Text_Error_Text()));
        kit::Select_Dialog(Buffer_Dialog);
        return false;
      }
      // Drops the unused entries of the ten, so that Buffer_Lines does not search for blank
      // patterns.
      patterns.resize(static_cast<std::size_t>(count));
      const std::vector<std::string> lines = Buffer_Lines(folder, patterns, full_path, kb.Toolbar_Settings.separator);
      // The name is the one the dialog shows: a file of that name that the window did not write
      // is replaced only when the user agrees.
      if (!kit::May_Write_File(kb.Written, name, kit::Written_Name::Typed, "buffer file")) {
        kit::Select_Dialog(Buffer_Dialog);
        return false;
      }
      std::string error;
      // The chosen folder goes into the search and the lines but is not added to the name of the
      // file written.
      if (!orvl::Replace_File(name, lines, error)) {
        kit::Error_Message(error);
        kit::Select_Dialog(Buffer_Dialog);
        return false;
      }
      info("The file: " + name + " has been created with " + orvl::Fortran_Write("(i4)", static_cast<int32_t>(lines.size())) +
           " items");
    }
    return button == Buffer_Exit;
  });
}

}  // namespace kb
