// cell_metrics_report.cpp
// The metric report of a cell and the 298-byte binary cell record.
#include <array>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/file_units.hpp"

namespace orvl {

namespace {

// Prints a cell's metric data as a text report and stores the same cell as a fixed-size binary
// record. The report goes line by line to a numbered unit, with small helpers laying out the
// parameter blocks and the paired matrices. The binary writer and reader both walk the cell
// through one shared field visitor, so the order of fields is defined in a single place. Reading
// can leave a cell partly updated, so callers need to look at the success flag before using it.
std::string Frame_Line(const std::string& code) {
  if (code == "BA") return " =>  Cartesian frame: y // b; z is in the bc-plane; x is y ^ z = a*   ";
  if (code == "BC") return " =>  Cartesian frame: y // b; x is in the ab-plane; z is x ^ y = c*   ";
  if (code == "AB") return " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y = c*   ";
  // Any other code, an empty one included, is reported as this frame.
  return " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z = a*  ";
}

// Rows of two matrices side by side.
void Matrix_Rows(int unit, const char* format, const Cell_Matrix& left, const Cell_Matrix& right) {
  for (int i = 0; i < 3; ++i)
    Unit_Write(unit, format, left[i][0], left[i][1], left[i][2], right[i][0], right[i][1], right[i][2]);
}

// A heading, the lengths, the angles and the volume, then an empty line.
void Parameter_Block(int unit, const char* heading, const std::array<const char*, 3>& length_labels,
                     const Cell_Vector& lengths, const std::string& length_edit,
                     const std::array<const char*, 3>& angle_labels, const Cell_Vector& angles,
                     const char* volume_label, float volume, const std::string& volume_edit) {
  // The length edit is repeated for three label and value pairs: "f12.4" gives
  // "(a,f12.4,a,f12.4,a,f12.4)". Angles keep a fixed f12.3 in both blocks.
  const std::string three = "(a," + length_edit + ",a," + length_edit + ",a," + length_edit + ")";
  Write_Record(unit, heading);
  Write_Record(unit, "");
  Unit_Write(unit, three, length_labels[0], lengths[0], length_labels[1], lengths[1], length_labels[2], lengths[2]);
  Unit_Write(unit, "(a,f12.3,a,f12.3,a,f12.3)", angle_labels[0], angles[0], angle_labels[1], angles[1],
             angle_labels[2], angles[2]);
  Unit_Write(unit, "(a," + volume_edit + ")", volume_label, volume);
  Write_Record(unit, "");
}

}  // namespace

void Write_Cell_Info(const Cell_Type& cell, std::optional<int> unit) {
  // Without a unit the report goes to standard output.
  const int u = unit.value_or(Std_Output_Unit);
  Write_Record(u, "");
  Write_Record(u, "        Metric information:");
  Write_Record(u, "        -------------------");
  Write_Record(u, "");
  Parameter_Block(u, " => Direct cell parameters:", {"         a = ", "      b = ", "      c = "}, cell.Cell_Len,
                  "f12.4", {"     alpha = ", "   beta = ", "  gamma = "}, cell.Cell_Ang,
                  "                        Direct Cell Volume = ", cell.Dir_Vol, "f12.4");
  Parameter_Block(u, " => Reciprocal cell parameters:", {"         a*= ", "      b*= ", "      c*= "}, cell.Rec_Len,
                  "f12.6", {"     alpha*= ", "   beta*= ", "  gamma*= "}, cell.Rec_Ang,
                  "                    Reciprocal Cell Volume = ", cell.Rec_Vol, "f12.8");
  Write_Record(u, " => Direct and Reciprocal Metric Tensors:");
  Write_Record(u, "");
  Write_Record(u, "                   GD                                       GR");
  Matrix_Rows(u, "(3f12.4,6x,3f12.6)", cell.GD, cell.GR);
  Write_Record(u, "");
  Write_Record(u, Frame_Line(cell.CarType));
  Write_Record(u, "");
  Write_Record(u, "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  Write_Record(u, "              Cr_Orth_cel                               Orth_Cr_cel  ");
  Matrix_Rows(u, "(3f12.4,6x,3f12.6)", cell.Cr_Orth_cel, cell.Orth_Cr_cel);
  Write_Record(u, "");
  Write_Record(u, "     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
  Write_Record(u, "                BL_M                                      BL_Minv  ");
  // The edits are swapped against the two tables above: here the left matrix gets six decimals and
  // the right one four.
  Matrix_Rows(u, "(3f12.6,6x,3f12.4)", cell.BL_M, cell.BL_Minv);
}

// ---------------------------------------------------------------------------
// Binary cell record: little-endian 32-bit reals, matrices column by column,
// then the two characters of CarType.
// ---------------------------------------------------------------------------
namespace {

// The real-valued fields of the record in their order, for writing and reading alike.
template <class Cell, class F>
void For_Each_Bin_Field(Cell& cell, F&& f) {
  // Cell is deduced as const when writing and non-const when reading, so the same loops serve
  // both. Changing this order changes the file format, and records already written would be read
  // into the wrong fields.
  for (auto* v : {&cell.Cell_Len, &cell.Cell_Ang, &cell.Cell_Len_Sig, &cell.Cell_Ang_Sig, &cell.Rec_Len, &cell.Rec_Ang})
    for (auto& x : *v) f(x);
  // The row index runs fastest, so the second value stored for GD is GD[1][0], not GD[0][1].
  for (auto* m : {&cell.GD, &cell.GR, &cell.Cr_Orth_cel, &cell.Orth_Cr_cel, &cell.BL_M, &cell.BL_Minv})
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) f((*m)[i][j]);
  // The two volumes bring the count to 18 + 54 + 2 = 74 reals, or 296 bytes; the two characters of
  // CarType make 298.
  f(cell.Dir_Vol);
  f(cell.Rec_Vol);
}

}  // namespace

void Write_Bin_Cell(const Cell_Type& cell, std::ostream& out) {
  // The record is built in memory and handed over in one write. Nothing is returned, so a failed
  // write shows only in the state of the stream.
  std::ostringstream record;
  For_Each_Bin_Field(cell, [&](const float& x) { byte_stream::Put_Float(record, x); });
  byte_stream::Put_Text(record, cell.CarType, 2);
  const std::string bytes = record.str();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Read_Bin_Cell(Cell_Type& cell, std::istream& in, bool& ok) {
  std::string bytes(Bin_Cell_Size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(Bin_Cell_Size));
  // A short read also leaves the fail and end-of-file bits set on the caller's stream.
  const auto got = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
  // Success depends on the byte count alone; the values themselves are not checked.
  ok = got == Bin_Cell_Size;
  // The fields read whole before a short read keep their values.
  std::istringstream record(bytes.substr(0, got));
  bool more = true;
  // Once one read fails, the later fields are skipped and keep their old values. With 50 bytes, 12
  // whole reals fit, so the lengths, angles and their Sig fields are replaced while Rec_Len onward
  // stays as it was.
  For_Each_Bin_Field(cell, [&](float& x) { more = more && byte_stream::Get_Float(record, x); });
  std::string code;
  // Reading into a local string first keeps CarType unchanged when its two characters are missing.
  if (more && byte_stream::Get_Text(record, code, 2)) cell.CarType = code;
}

}  // namespace orvl
