// qkd_for_pdf.cpp
// Dialog 184 and the QKD file of the PDF program it writes.
#include "programs/zorvek/shell/qkd_for_pdf.hpp"

#include <array>

#include "kit/dialogs.hpp"
#include "kit/resources.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/formats/structure_files.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_lines.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "library/text/text_utilities.hpp"

namespace zv {

namespace {

// Builds a QKD file from PDF parameters and a crystal structure that the user types or imports. An
// import fills the cell, space group and atoms in the state and prints them into the panels. A
// save goes the other way: Get_Values stores the fields and panel texts, Read_Atoms_Panel parses
// those texts back into the structure, and Write_QKD_For_PDF writes the result. The panel texts
// therefore decide what reaches the file. The state in z.PDF outlives the dialog, so a later
// opening can show the last values again.
constexpr std::size_t Panel_Line_Length = 132;
constexpr std::size_t Atoms_Text_Length = 8000;
constexpr char CR = '\r';

std::string Upper(std::string text) {
  for (char& ch : text) ch = orvl::Upper_Char(ch);
  return text;
}

/// The eight reals of the dialog: field, remembered value, default of the resource.
struct Real_Field_Type {
  int32_t field;
  // The pointer to member lets one loop fill the fields and another read them back, so a new real
  // needs just a new row in the table.
  float QKD_PDF_Type::*value;
  float start;
  const char* label;
};

constexpr std::array<Real_Field_Type, 8> Real_Fields{{
    {QKD_Rmin, &QKD_PDF_Type::pdf_rmin, 0.5f, "Rmin"},
    {QKD_Rmax, &QKD_PDF_Type::pdf_rmax, 20.0f, "Rmax"},
    {QKD_Rstep, &QKD_PDF_Type::pdf_rstep, 0.01f, "step"},
    {QKD_Qmax, &QKD_PDF_Type::pdf_qmax, 30.0f, "Qmax"},
    {QKD_Qbroad, &QKD_PDF_Type::pdf_qbroad, 0.02f, "Qbroad"},
    {QKD_Qdamp, &QKD_PDF_Type::pdf_qdamp, 0.012f, "Qdamp"},
    {QKD_Delta1, &QKD_PDF_Type::pdf_delta1, 0.1f, "Linear correlation sharpening coefficient"},
    {QKD_Delta2, &QKD_PDF_Type::pdf_delta2, 0.2f, "Quadratic correlation sharpening coefficient"},
}};

struct Import_Type {
  int32_t button;
  const char* title;
  const char* filter;
  // The mode goes to the structure reader, whereas kind appears in the message about missing
  // atoms; for SHELX the two differ, "SHX" and "SHELX".
  const char* mode;
  const char* kind;
};

constexpr std::array<Import_Type, 4> Imports{{
    {QKD_Import_Shelx, "Import a SHELX file", "Select a SHELX file (*.res,*.inp)|*.res;*.inp|", "SHX", "SHELX"},
    {QKD_Import_Pcr, "Import a PCR file", "Select a PCR file (*.pcr)|*.pcr|", "PCR", "PCR"},
    {QKD_Import_QKD, "Import a QKD file", "Select a QKD file (*.qkd)|*.qkd|", "QKD", "QKD"},
    {QKD_Import_Cif, "Import a CIF to a QKD file", "Select a CIF file (*.cif)|*.cif|", "CIF", "CIF"},
}};

/// Writes the structure into the panel texts and the three fields.
void Fill_Atoms_Panel(QKD_PDF_Type& q) {
  // The outputs are members of the same q that is passed as const. This works because Panel_Texts
  // reads the cell, group and atoms but not the texts it is writing.
  Panel_Texts(q, q.pdf_celltext, q.pdf_spgtext, q.pdf_atomstext);
  kit::Put_Text(QKD_Cell, q.pdf_celltext);
  kit::Put_Text(QKD_Space_Group, q.pdf_spgtext);
  kit::Put_Text(QKD_Atoms, q.pdf_atomstext);
}

/// Reads a structure file into the dialog; the panels and the structure stay as they were
/// when it cannot be read.
void Import_Structure(QKD_PDF_Type& q, const Import_Type& im) {
  const std::vector<std::string> chosen = kit::Ask_File({kit::File_Mode::Open, im.title, im.filter, "", false});
  kit::Select_Dialog(Dialog_QKD_PDF);
  // Whatever the outcome, the next file written says it was imported.
  q.Imported = true;
  if (chosen.empty()) return;
  q.pdf_importfile = orvl::Trim_Text(chosen.front());
  // The file is read into locals and copied to the state after it has passed the checks, which
  // keeps the old structure when reading fails.
  orvl::Cell_Type cell;
  orvl::Space_Group_Type group;
  orvl::Atom_Site_List_Type atoms;
  orvl::Readn_Set_Crystal_Structure(q.pdf_importfile, cell, group, atoms, im.mode);
  if (!orvl::Formats_Error() && atoms.Atom_Count > 0) {
    q.pdf_cell = cell;
    q.pdf_spg = group;
    q.pdf_atoms = std::move(atoms);
    Fill_Atoms_Panel(q);
    // What the reader met or left (another structure block of the file) is said.
    if (orvl::Formats_Warning())
      Info_Message(orvl::Strip_Text(orvl::Formats_Warning_Text()) + " (" + q.pdf_importfile + ")");
    return;
  }
  const std::string text = orvl::Trim_Text(orvl::Formats_Error_Text());
  // A file read without an error but holding no atoms has no reader message to show, so the text
  // about zero atoms stands in for it.
  Error_Message(!orvl::Formats_Error() || text.empty()
                    ? std::string("The number of atoms is zero!, Check the ") + im.kind + " file "
                    : text);
}

/// The values of the last save (or the resource's start values) into the fields.
void Put_Values(const QKD_PDF_Type& q, bool remembered) {
  // The same flag selects the remembered or the starting value for the reals, the output name and
  // the radiation, so the two sets are not mixed.
  for (const Real_Field_Type& f : Real_Fields) kit::Put_Real(f.field, remembered ? q.*f.value : f.start, "F10.4");
  kit::Put_Text(QKD_Output, remembered ? q.pdf_outfile : "PDF_QKD_File.qkd");
  kit::Put_Radio(remembered && q.pdf_radiation == 2 ? QKD_Xrays : QKD_Neutrons);
}

/// Reads the fields of a save into the remembered values; false with `why` for a field
/// that holds no number.
bool Get_Values(QKD_PDF_Type& q, std::string& qkdfile, std::string& why) {
  for (const Real_Field_Type& f : Real_Fields) {
    float v = 0.0f;
    if (!kit::Get_Real(f.field, v)) {
      why = std::string("The field \"") + f.label + "\" does not hold a number";
      return false;
    }
    // Values are stored as they are read. If Qmax holds no number, Rmin, Rmax and the step have
    // already been updated and the later ones keep their old values.
    q.*f.value = v;
  }
  qkdfile = orvl::Trim_Text(kit::Get_Text(QKD_Output));
  q.pdf_outfile = qkdfile;
  q.pdf_jobtype = "Neutrons";
  // Radiation is 2 for X-rays and 1 for neutrons; Put_Values tests for the same 2, and the job
  // type text has to agree with it.
  q.pdf_radiation = kit::Get_Radio(QKD_Neutrons) == QKD_Xrays ? 2 : 1;
  if (q.pdf_radiation == 2) q.pdf_jobtype = "X-rays";
  // Panel texts are cut to the fixed lengths, 132 characters for the cell and the space group and
  // 8000 for the atoms.
  q.pdf_celltext = kit::Get_Text(QKD_Cell).substr(0, Panel_Line_Length);
  q.pdf_spgtext = kit::Get_Text(QKD_Space_Group).substr(0, Panel_Line_Length);
  q.pdf_atomstext = kit::Get_Text(QKD_Atoms).substr(0, Atoms_Text_Length);
  if (qkdfile.empty()) {
    why = "Give the name of the output QKD file";
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> Split_Text_Lines(const std::string& text) {
  std::vector<std::string> lines;
  // Lines end at a LF, a CR LF or a CR alone; a last line without its end is a line too:
  // the atom typed last is kept.
  std::string_view rest = text;
  while (!rest.empty()) {
    // Each cut must shorten rest, or the loop would not end. Blank lines are dropped: "Atom A", an
    // empty line and "Atom B" give two entries.
    const std::string_view line = orvl::Cut_Text_Line(rest).substr(0, Panel_Line_Length);
    if (orvl::Len_Trim(line) > 0) lines.emplace_back(line);
  }
  return lines;
}

// Parses the panel texts that Get_Values stored, in the order cell, space group, atoms. Each part
// is written to q as it succeeds, so a bad atom line leaves the new cell and group in place.
bool Read_Atoms_Panel(QKD_PDF_Type& q, std::string& why) {
  std::array<float, 6> c{};
  if (orvl::List_Read(q.pdf_celltext, c[0], c[1], c[2], c[3], c[4], c[5]) != orvl::Iostat_OK) {
    why = "The cell parameters panel does not hold six numbers (a, b, c, alpha, beta, gamma): \"" +
          orvl::Trim_Text(q.pdf_celltext) + "\"";
    return false;
  }
  // The first three numbers are the lengths a, b, c and the last three the angles, in the order
  // Panel_Texts prints them.
  orvl::Set_Cell_Metrics({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, q.pdf_cell);
  if (orvl::Cell_Error()) {
    why = "Cell parameters: " + orvl::Trim_Text(orvl::Cell_Error_Text());
    return false;
  }
  orvl::Set_SpaceGroup(orvl::Trim_Text(q.pdf_spgtext), q.pdf_spg);
  if (orvl::Symmetry_Error()) {
    why = "Space group \"" + orvl::Trim_Text(q.pdf_spgtext) + "\": " + orvl::Trim_Text(orvl::Symmetry_Error_Text());
    return false;
  }
  std::vector<std::string> lines = Split_Text_Lines(q.pdf_atomstext);
  // At most 8000 / 20 = 400 lines are kept. The cut comes before the count, so the count and the
  // reader see the same lines.
  if (lines.size() > Atoms_Text_Length / 20) lines.resize(Atoms_Text_Length / 20);
  int32_t n_atoms = 0;
  for (const std::string& l : lines)
    if (Upper(orvl::Strip_Text(l).substr(0, 4)) == "ATOM") ++n_atoms;
  int32_t status = 0;
  orvl::Allocate_Atom_List(n_atoms, q.pdf_atoms, &status);
  if (status != 0) {
    why = "No room for " + std::to_string(n_atoms) + " atoms";
    return false;
  }
  // The line range is 1-based and includes its end, hence 1 to size rather than 0 to size - 1.
  orvl::Read_QKD_Atom_Block(lines, 1, static_cast<int32_t>(lines.size()), q.pdf_atoms);
  // The list was sized for the counted lines, so a different number read means some were not
  // understood: 5 counted and 4 read reports 1 atom line.
  if (orvl::Formats_Error() || q.pdf_atoms.Atom_Count != n_atoms) {
    const std::string text = orvl::Trim_Text(orvl::Formats_Error_Text());
    why = "Atoms panel: " + (text.empty() ? std::to_string(n_atoms - q.pdf_atoms.Atom_Count) +
                                                " atom line(s) cannot be read"
                                          : text);
    return false;
  }
  return true;
}

// Prints the structure in the form that Read_Atoms_Panel reads back. A save goes through this
// text, so the decimals printed here limit the precision: an imported x of 1/3 returns as 0.33333.
void Panel_Texts(const QKD_PDF_Type& q, std::string& cell, std::string& group, std::string& atoms) {
  const orvl::Cell_Type& c = q.pdf_cell;
  cell = orvl::Fortran_Write("(3f12.5,3f10.4)", c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2], c.Cell_Ang[0],
                             c.Cell_Ang[1], c.Cell_Ang[2]);
  group = orvl::Pad_Text(q.pdf_spg.HM_Symbol, 20);
  atoms.clear();
  // The smaller of the stated count and the real list size keeps the loop inside the list.
  const int32_t n = std::min<int32_t>(q.pdf_atoms.Atom_Count, static_cast<int32_t>(q.pdf_atoms.Atoms.size()));
  for (int32_t k = 0; k < n; ++k) {
    const orvl::Atom_Site_Type& a = q.pdf_atoms.Atoms[static_cast<std::size_t>(k)];
    // The leading "Atom" is the keyword Read_Atoms_Panel counts by, so the two must change
    // together.
    const std::string line = "Atom " + orvl::Trim_Text(a.Label) + "  " + orvl::Pad_Text(a.Chem_Symbol, 2) + "  " +
                             orvl::Fortran_Write("(5f9.5)", a.Pos[0], a.Pos[1], a.Pos[2], a.Biso, a.Occ);
    atoms += orvl::Trim_Text(line) + "\r\n";
    if (orvl::Trim_Text(a.Thermal_Kind) == "aniso") {
      const std::string aniso = orvl::Pad_Text(a.Aniso_Kind, 4) + "    " +
                                orvl::Fortran_Write("(6f12.6)", a.Aniso[0], a.Aniso[1], a.Aniso[2], a.Aniso[3],
                                                    a.Aniso[4], a.Aniso[5]);
      // The anisotropic values follow directly on the line after their atom, with their kind in
      // place of the "Atom" keyword.
      atoms += orvl::Trim_Text(aniso) + "\r\n";
    }
  }
}

bool Write_QKD_For_PDF(const QKD_PDF_Type& q, const std::string& name, std::string& why) {
  const int unit = orvl::Find_Free_Unit_Number();
  // Without a free unit the open is not tried, and the message then carries no system text.
  // Replace overwrites an existing file, so the dialog asks for consent before calling this.
  if (unit < 0 || orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    why = "Unable to create the QKD file " + name + (unit < 0 ? std::string() : ": " + orvl::Fortran_Io_Message());
    return false;
  }
  orvl::Write_Record(unit, "PATTERN_1   1.00");
  orvl::Write_Record(unit, q.Imported ? "Title   QKD-file imported from file:" + orvl::Trim_Text(q.pdf_importfile)
                                      : std::string("Title   QKD-file created by Zorvek-2006:"));
  orvl::Write_Record(unit, "!           Rmin    Rstep     Rmax ");
  // The order is Rmin, step, Rmax, as in the heading above it and unlike the table of fields. The
  // start values give "PDF_RANGE    0.5000   0.0100  20.0000".
  orvl::Write_Record(unit, orvl::Fortran_Write("(a,3f9.4)", "PDF_RANGE ", q.pdf_rmin, q.pdf_rstep, q.pdf_rmax));
  orvl::Write_Record(unit, orvl::Fortran_Write("(a,f9.4)", "QMAX  ", q.pdf_qmax));
  orvl::Write_Record(unit, orvl::Fortran_Write("(a,f9.4)", "DAMP  ", q.pdf_qdamp));
  orvl::Write_Record(unit, orvl::Fortran_Write("(a,f9.4)", "BROAD ", q.pdf_qbroad));
  orvl::Write_Record(unit, "JOBTYPE " + orvl::Trim_Text(q.pdf_jobtype));
  orvl::Write_Record(unit, "PHASE_01   1.00");
  // The structure goes between the phase heading and the DELTAS record.
  orvl::Write_QKD(unit, q.pdf_cell, q.pdf_spg, q.pdf_atoms);
  orvl::Write_Record(unit, orvl::Fortran_Write("(a,2f9.4)", "DELTAS", q.pdf_delta1, q.pdf_delta2));
  // A failed close counts as a failed save, so the dialog stays open and the file name is not
  // handed to the caller.
  if (orvl::Close_Unit(unit) != orvl::Iostat_OK) {
    why = "Unable to write the QKD file " + name + ": " + orvl::Fortran_Io_Message();
    return false;
  }
  return true;
}

void QKD_For_PDF_Dialog(Zorvek_Type& z, std::string& qkdfile, bool& run_now) {
  QKD_PDF_Type& q = z.PDF;
  // Both results are reset first, so a dialog that cannot load or is cancelled returns an empty
  // name and no run.
  qkdfile.clear();
  run_now = false;
  if (!kit::Load_Dialog(Dialog_QKD_PDF)) return;
  q.Imported = false;
  // The last values return if all three panel texts are non-blank; on a first opening they are
  // blank and the starting values are used.
  const bool restore = orvl::Len_Trim(q.pdf_celltext) > 0 && orvl::Len_Trim(q.pdf_spgtext) > 0 &&
                       orvl::Len_Trim(q.pdf_atomstext) > 0;
  if (restore) Fill_Atoms_Panel(q);
  Put_Values(q, restore);
  kit::Show_Dialog(Dialog_QKD_PDF, kit::Show_Mode::Semi_Modeless);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind == kit::Message_Kind::Close_Request && m.Window == Dialog_QKD_PDF) break;
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    if (m.Value == kit::Id_Cancel) break;
    bool imported = false;
    for (const Import_Type& im : Imports)
      if (m.Value == im.button) {
        Import_Structure(q, im);
        imported = true;
      }
    // After an import the loop waits again, so the user can look over or edit the panels before
    // saving.
    if (imported || (m.Value != QKD_Save && m.Value != QKD_Run)) continue;
    std::string name, why;
    // Get_Values has to come first, because Read_Atoms_Panel parses the texts it stores. Each
    // failure below shows its reason and returns to the open dialog with the entries intact.
    if (!Get_Values(q, name, why)) {
      Error_Message(why);
      kit::Select_Dialog(Dialog_QKD_PDF);
      continue;
    }
    if (!Read_Atoms_Panel(q, why)) {
      Error_Message(std::string("Error reading the atoms panel!") + CR + why);
      kit::Select_Dialog(Dialog_QKD_PDF);
      continue;
    }
    // The name the dialog shows: a file of that name that this window did not write is replaced
    // only when the user agrees.
    if (!kit::May_Write_File(z.Written, name, kit::Written_Name::Typed, "QKD file")) {
      kit::Select_Dialog(Dialog_QKD_PDF);
      continue;
    }
    if (!Write_QKD_For_PDF(q, name, why)) {
      Error_Message(why);
      kit::Select_Dialog(Dialog_QKD_PDF);
      continue;
    }
    // The name is handed over after the file has been written; Save and Run differ just in the
    // flag set next.
    qkdfile = name;
    run_now = m.Value == QKD_Run;
    break;
  }
  kit::Unload_Dialog(Dialog_QKD_PDF);
}

}  // namespace zv
