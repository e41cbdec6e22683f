// transform.cpp
// The work step of brimsel: every molecule either placed in the frame of its xyz_frame points
// and converted into all four descriptions, listed and written as rigid-body blocks, or, without
// a frame instruction, converted one fixed way and listed. Each conversion starts from a clear
// error state of the molecule services, so that a failure is charged to the conversion, and the
// molecule, that met it; a description whose conversion failed is neither listed nor written.
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "library/atoms/structure_geometry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/molecules/molecules.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/brimsel/brimsel.hpp"

namespace brimsel {

using namespace orvl;

namespace {

/// The frame table: ten columns with five decimals for every number.
constexpr Field_Type Frame_Table_Field{10, 5};

/// The description a failure code names.
Molecule_Type& Description(Brimsel_Run_Type& run, int32_t code) {
  switch (code) {
    case Fractional_Failed: return run.Fractional;
    case Spherical_Failed: return run.Spherical;
    case Cartesian_Failed: return run.Cartesian;
    default: return run.Zmatrix;
  }
}

/// The error report of molecule `i`: into the output file with three blanks before each
/// text, on the console with four.
void Report_Errors(Brimsel_Run_Type& run, int32_t i, const std::vector<std::string>& texts,
                   std::ostream& screen) {
  if (texts.empty()) return;
  ++run.Molecule_Errors;
  const std::string head = Fortran_Write("(a,i2)", " => ERROR for Molecule #", i);
  Write_Record(run.Output_Unit, "");
  Write_Record(run.Output_Unit, head);
  screen << "\n" << head << "\n";
  for (const std::string& t : texts) {
    Write_Record(run.Output_Unit, "   " + t);
    screen << "    " << t << "\n";
  }
  Write_Record(run.Output_Unit, "");
  screen << "\n";
}

/// Runs one conversion from a clear error state; true when it succeeded, otherwise the
/// error text is added to `texts`.
bool Converted(const std::function<void()>& conversion, std::vector<std::string>& texts) {
  Clear_Molecules_Error();
  conversion();
  if (!Molecules_Error()) return true;
  texts.push_back(Trim_Text(Molecules_Error_Text()));
  Clear_Molecules_Error();
  return false;
}

void Progress(std::ostream& screen, const char* text, int32_t i) { screen << List_Write(text, i) << "\n"; }

/// Without a frame instruction, with a cell: the molecule taken as fractional, converted to
/// Cartesian and Z-matrix coordinates.
void Convert_Without_Frame(Brimsel_Run_Type& run, int32_t i, Molecule_Type& m, std::ostream& screen) {
  Progress(screen, " => No XYZ_Frame instruction has been given for molecule #", i);
  Progress(screen, " => Transformation to Z-matrix of molecule #", i);
  std::vector<std::string> texts;
  const bool cartesian = Converted([&] { Fractional_to_Cartesian(m, run.Cell, &run.Cartesian); }, texts);
  const bool zmatrix = Converted([&] { Fractional_to_Zmatrix(m, run.Cell, &run.Zmatrix); }, texts);
  run.Fractional = m;
  Report_Errors(run, i, texts, screen);
  List_Molecule(run, i, run.Fractional);
  if (cartesian) List_Molecule(run, i, run.Cartesian);
  if (zmatrix) List_Molecule(run, i, run.Zmatrix);
}

/// Without a frame instruction and without a cell: the molecule taken as a Z-matrix,
/// converted to spherical and Cartesian coordinates.
void Convert_Without_Cell(Brimsel_Run_Type& run, int32_t i, Molecule_Type& m, std::ostream& screen) {
  Progress(screen, " => No XYZ_Frame instruction has been given for molecule #", i);
  Progress(screen, " => Transformation from Z-matrix to cartesian of molecule #", i);
  run.Zmatrix = m;
  std::vector<std::string> texts;
  const bool spherical = Converted([&] { Zmatrix_to_Spherical(m, &run.Spherical); }, texts);
  const bool cartesian = Converted([&] { Zmatrix_to_Cartesian(m, &run.Cartesian); }, texts);
  Report_Errors(run, i, texts, screen);
  List_Molecule(run, i, m);
  if (spherical) List_Molecule(run, i, run.Spherical);
  if (cartesian) List_Molecule(run, i, run.Cartesian);
}

/// True when the three points span a frame: P1 apart from P3 and P2 off the line P3-P1.
bool Frame_Points_Usable(const Frame_Points_Type& p, const Cell_Type& cell) {
  const Mol_Vector z = Multiply(cell.Cr_Orth_cel, Sub(p[0], p[2]));
  const Mol_Vector w = Multiply(cell.Cr_Orth_cel, Sub(p[1], p[2]));
  const float lz = Norm(z), lw = Norm(w);
  if (!(lz > 1.0e-4f) || !(lw > 1.0e-4f)) return false;
  return Norm(Cross(z, w)) > 1.0e-4f * lz * lw;
}

/// The frame of the xyz_frame points, its listing and the placement of the molecule in it.
void Place_In_Frame(Brimsel_Run_Type& run, int32_t i, Molecule_Type& m, const Frame_Points_Type& p) {
  float phi = 0.0f, theta = 0.0f, chi = 0.0f;
  Geometry_Matrix frame{};
  Get_Frame_From_Three_Points(p[0], p[1], p[2], run.Cell.Cr_Orth_cel, phi, theta, chi, &frame, "D");
  const std::string frame_line = Frame_Place(run, i);
  const std::string cell_line = Input_Place(run, run.Cell_Line);
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) {
      Check_Field(frame_line, "xyz_frame coordinate", p[r][c], Frame_Table_Field);
      Check_Field(cell_line, "Cartesian frame element of the cell", run.Cell.Cr_Orth_cel[r][c], Frame_Table_Field);
      Check_Field(frame_line, "frame matrix element", frame[r][c], Frame_Table_Field);
    }

  const int32_t u = run.Output_Unit;
  Write_Record(u, "");
  Unit_Write(u, "(a,i2)", " => INPUT MOLECULE #", i);
  Write_Record(u, "  Conversion of Fractional coordinates to internal coordinates given P1,P2,P3");
  Write_Record(u, "  z//P1-P3, x within the plane (P1-P3,P2-P3), y completes the direct frame ");
  Write_Record(u, "");
  Write_Record(u, std::string(" => Euler Matrix (get_euler_from_fract)                      ") +
                      "Input Points                      Fractional to Cartesian");
  for (std::size_t r = 0; r < 3; ++r)
    Unit_Write(u, "(10x,3f10.5,10x,3f10.5,10x,3f10.5)", frame[r], p[r], run.Cell.Cr_Orth_cel[r]);

  m.Orient_Angles = {phi, theta, chi};
  m.Centre = p[2];
  Set_Euler_Matrix(m.Angle_Convention, phi, theta, chi, m.Orient_Matrix);
  m.Orient_Matrix_Set = true;
  List_Molecule(run, i, m);
}

/// A framed molecule: frame, conversions, error report, listing and blocks.
void Convert_With_Frame(Brimsel_Run_Type& run, int32_t i, Molecule_Type& m, std::ostream& screen) {
  const Frame_Points_Type& p = run.Frame_Points[static_cast<std::size_t>(i - 1)];
  std::string refusal;
  if (!run.Cell_Flag) {
    refusal = "The xyz_frame points are fractional and no cell was given: the molecule is not placed in its frame "
              "and no rigid-body block is written";
  } else if (!Frame_Points_Usable(p, run.Cell)) {
    refusal = "The xyz_frame points P1, P2, P3 coincide or lie on one line: they give no frame, and no rigid-body "
              "block is written";
  }
  if (!refusal.empty()) {
    Report_Errors(run, i, {refusal}, screen);
    List_Molecule(run, i, m);
    return;
  }
  Place_In_Frame(run, i, m, p);
  const Conversion_Outcome_Type outcome = Convert_Framed_Molecule(run, m);
  Report_Errors(run, i, outcome.Error_Texts, screen);
  Write_Record(run.Output_Unit, "");
  Unit_Write(run.Output_Unit, "(a,i2)", " => OUTPUT MOLECULE #", i);
  for (int32_t code : {Spherical_Failed, Fractional_Failed, Cartesian_Failed, Zmatrix_Failed})
    if (!outcome.Failed[static_cast<std::size_t>(code)]) List_Molecule(run, i, Description(run, code));
  Write_Rigid_Body_Blocks(run, i, outcome);
}

}  // namespace

Conversion_Outcome_Type Convert_Framed_Molecule(Brimsel_Run_Type& run, Molecule_Type& m) {
  Conversion_Outcome_Type outcome;
  struct Step {
    int32_t target;                 // code of the description it fills
    int32_t source;                 // code of the description it reads, 0 for the molecule
    std::function<void()> convert;
  };
  const Cell_Type& cell = run.Cell;
  std::vector<Step> steps;
  int32_t copied = 0;
  const std::string kind = Trim_Text(m.Coordinates_Type);
  if (kind == "F") {
    copied = Fractional_Failed;
    steps = {{Spherical_Failed, 0, [&] { Fractional_to_Spherical(m, cell, &run.Spherical); }},
             {Cartesian_Failed, Spherical_Failed, [&] { Spherical_to_Cartesian(run.Spherical, &run.Cartesian); }},
             {Zmatrix_Failed, 0, [&] { Fractional_to_Zmatrix(m, cell, &run.Zmatrix); }}};
  } else if (kind == "C") {
    copied = Cartesian_Failed;
    steps = {{Spherical_Failed, 0, [&] { Cartesian_to_Spherical(m, &run.Spherical); }},
             {Fractional_Failed, 0, [&] { Cartesian_to_Fractional(m, cell, &run.Fractional); }},
             {Zmatrix_Failed, 0, [&] { Cartesian_to_Zmatrix(m, &run.Zmatrix); }}};
  } else if (kind == "S") {
    copied = Spherical_Failed;
    steps = {{Fractional_Failed, 0, [&] { Spherical_to_Fractional(m, cell, &run.Fractional); }},
             {Cartesian_Failed, 0, [&] { Spherical_to_Cartesian(m, &run.Cartesian); }},
             {Zmatrix_Failed, 0, [&] { Spherical_to_ZMatrix(m, &run.Zmatrix); }}};
  } else if (kind == "Z") {
    copied = Zmatrix_Failed;
    steps = {{Spherical_Failed, 0, [&] { Zmatrix_to_Spherical(m, &run.Spherical); }},
             {Fractional_Failed, 0, [&] { Zmatrix_to_Fractional(m, cell, &run.Fractional); }},
             {Cartesian_Failed, 0, [&] { Zmatrix_to_Cartesian(m, &run.Cartesian); }}};
  }
  // Every description is rewritten for this molecule: nothing of an earlier one is left in
  // a record that this molecule's conversions do not fill.
  for (int32_t code = Fractional_Failed; code <= Zmatrix_Failed; ++code) Init_Molecule(Description(run, code));
  if (copied == 0) {
    for (int32_t code = Fractional_Failed; code <= Zmatrix_Failed; ++code)
      outcome.Failed[static_cast<std::size_t>(code)] = true;
    outcome.Failure_Code = Fractional_Failed;
    outcome.Error_Texts.push_back("Coordinates Type for Molecule Unknown: " + kind);
    return outcome;
  }
  Description(run, copied) = m;
  Clear_Molecules_Error();
  for (const Step& s : steps) {
    bool ok = false;
    if (s.source != 0 && outcome.Failed[static_cast<std::size_t>(s.source)]) {
      // Its input failed before it: the same failure, not a new one.
      Init_Molecule(Description(run, s.target));
    } else {
      ok = Converted(s.convert, outcome.Error_Texts);
    }
    if (!ok) {
      outcome.Failed[static_cast<std::size_t>(s.target)] = true;
      if (outcome.Failure_Code == No_Failure) outcome.Failure_Code = s.target;
    }
  }
  return outcome;
}

void Transform_Molecules(Brimsel_Run_Type& run, std::ostream& screen) {
  if (run.Cell_Flag) Write_Cell_Info(run.Cell, run.Output_Unit);
  for (int32_t i = 1; i <= run.Molecule_Count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    Molecule_Type& m = run.Molecules[k];
    if (run.Frame_Flag[k]) {
      Convert_With_Frame(run, i, m, screen);
    } else if (run.Cell_Flag) {
      Convert_Without_Frame(run, i, m, screen);
    } else {
      Convert_Without_Cell(run, i, m, screen);
    }
  }
}

}  // namespace brimsel
