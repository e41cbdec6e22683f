// qkd_for_pdf.hpp
// The QKD input file of the PDF program, assembled in dialog 184 from a cell, a space
// group and atoms typed into three panels or imported from a CIF, QKD, control or SHELX
// file, with the range and resolution of the pair-distribution-function calculation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace zv {

struct Zorvek_Type;

/// What the dialog keeps between openings: the panels, the structure last read, and the
/// values and names of the last save.
struct QKD_PDF_Type {
  std::string pdf_celltext, pdf_spgtext;  // 132 each
  std::string pdf_atomstext;              // 8000, lines ended by CR LF
  orvl::Cell_Type pdf_cell;
  orvl::Space_Group_Type pdf_spg;
  orvl::Atom_Site_List_Type pdf_atoms;
  float pdf_rmin = 0, pdf_rmax = 0, pdf_rstep = 0, pdf_qmax = 0, pdf_qdamp = 0, pdf_qbroad = 0;
  float pdf_delta1 = 0, pdf_delta2 = 0;
  int32_t pdf_radiation = 0;  ///< 1 neutrons, 2 X-rays
  std::string pdf_jobtype;    // 10
  std::string pdf_outfile;    // 132
  std::string pdf_importfile; // 512
  bool Imported = false;      ///< the title line names the import file
};

inline constexpr int32_t Dialog_QKD_PDF = 184;
inline constexpr int32_t QKD_Import_Cif = 1452, QKD_Import_QKD = 1681, QKD_Import_Pcr = 1685, QKD_Import_Shelx = 1686,
                         QKD_Cell = 1709, QKD_Space_Group = 1373, QKD_Neutrons = 1700, QKD_Xrays = 1701,
                         QKD_Run = 1708, QKD_Atoms = 1687, QKD_Rmin = 1689, QKD_Rmax = 1691, QKD_Rstep = 1693,
                         QKD_Qmax = 1695, QKD_Qdamp = 1697, QKD_Qbroad = 1699, QKD_Delta1 = 1703,
                         QKD_Delta2 = 1705, QKD_Output = 1707, QKD_Save = 1706;

/// The non-blank lines of `text` that end with a line feed (a carriage return before it
/// dropped), each cut to 132 characters.
std::vector<std::string> Split_Text_Lines(const std::string& text);

/// Builds the cell, the space group and the atoms from the three panel texts; false with
/// `why` naming the panel that cannot be read.
bool Read_Atoms_Panel(QKD_PDF_Type& q, std::string& why);

/// The panel texts written from the structure: cell, space-group symbol, atom lines.
void Panel_Texts(const QKD_PDF_Type& q, std::string& cell, std::string& group, std::string& atoms);

/// Writes the QKD file `name` from the remembered values; false with `why` when it
/// cannot be created or written.
bool Write_QKD_For_PDF(const QKD_PDF_Type& q, const std::string& name, std::string& why);

/// Dialog 184: `qkdfile` is the file written (blank when none), `run_now` true only after
/// "Run Sorbacalc".
void QKD_For_PDF_Dialog(Zorvek_Type& z, std::string& qkdfile, bool& run_now);

}  // namespace zv
