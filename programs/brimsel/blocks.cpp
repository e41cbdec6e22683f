// blocks.cpp
// The rigid-body blocks of brimsel: for a molecule placed in its frame, the molecule in
// spherical, Cartesian and Z-matrix internal coordinates, in the column layout of the
// refinement program's control file, every refinement code 0. The x, y, z columns of every
// block are the fractional description's: without it no block is written.
#include <array>
#include <string>

#include "library/molecules/molecules.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/brimsel/brimsel.hpp"

namespace brimsel {

using namespace orvl;

namespace {

struct Block_Kind {
  int32_t code;            // the failure code that leaves it out
  const char* title;
  const char* second_comment;
  float p6;
  int32_t kind;
  bool zmatrix;
};

constexpr const char* First_Comment =
    "!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc";
constexpr const char* Internal_Comment =
    "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND";
constexpr const char* Zmatrix_Comment =
    "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND";

const std::array<Block_Kind, 3> Blocks = {{
    {Spherical_Failed, " => Spherical internal coordinates r,the,phi", Internal_Comment, 1.0f, 0, false},
    {Cartesian_Failed, " => Cartesian internal coordinates xc,yc,zc", Internal_Comment, 1.0f, 1, false},
    {Zmatrix_Failed, " => Z-matrix type: distance - bond angle - torsion angle", Zmatrix_Comment, 4.0f, 3, true},
}};

const Molecule_Type& Block_Description(const Brimsel_Run_Type& run, int32_t code) {
  if (code == Spherical_Failed) return run.Spherical;
  if (code == Cartesian_Failed) return run.Cartesian;
  return run.Zmatrix;
}

/// True when every per-atom array the block reads holds the description's atoms.
bool Holds_Atoms(const Molecule_Type& m) {
  const auto n = static_cast<std::size_t>(m.N_Atoms);
  return m.N_Atoms > 0 && m.Atom_Name.size() >= n && m.Atom_Species.size() >= n && m.Atom_Coords.size() >= n &&
         m.Atom_Biso.size() >= n && m.Atom_Occ.size() >= n && m.Atom_Connect.size() >= n;
}

/// The fields of a block's atom lines: x, y, z, B and Occ in 9 columns with 5 decimals;
/// the internal coordinates with 5, 3 and 3 decimals; the centre with 5, the angles with 3.
constexpr Field_Type Block_Fine{9, 5};
constexpr Field_Type Block_Coarse{9, 3};

/// Stops the run before a block is written with a value that does not fit its field.
void Check_Block_Fields(const Brimsel_Run_Type& run, int32_t i, const Molecule_Type& m, const Molecule_Type& fractional) {
  Check_Atom_Fields(run, i, fractional, "fractional", {{Block_Fine, Block_Fine, Block_Fine}, Block_Fine, false});
  Check_Atom_Fields(run, i, m, Description_Name(m), {{Block_Fine, Block_Coarse, Block_Coarse}, Block_Fine, false});
  const std::string frame_line = Frame_Place(run, i);
  for (std::size_t c = 0; c < 3; ++c) {
    Check_Field(frame_line, "centre coordinate", m.Centre[c], Block_Fine);
    Check_Field(frame_line, "orientation angle", m.Orient_Angles[c], Block_Coarse);
  }
}

void Write_Block(const Brimsel_Run_Type& run, int32_t i, const Block_Kind& b, const Molecule_Type& m,
                 const Molecule_Type& fractional) {
  Check_Block_Fields(run, i, m, fractional);
  const int32_t u = run.Output_Unit;
  Write_Record(u, "");
  Write_Record(u, b.title);
  Write_Record(u, "");
  Write_Record(u, First_Comment);
  Write_Record(u, b.second_comment);
  const float zero = 0.0f;
  for (std::size_t k = 0; k < static_cast<std::size_t>(m.N_Atoms); ++k) {
    const std::string label = Pad_Text(m.Atom_Name[k], 4);
    const std::string species = Pad_Text(m.Atom_Species[k], Molecule_Species_Length);
    const Mol_Vector& x = fractional.Atom_Coords[k];
    const Mol_Vector& c = m.Atom_Coords[k];
    if (k == 0) {
      Unit_Write(u, "(a4,1x,a4,2x,5f9.5,f9.5,2f9.3,i3)", label, species, x, m.Atom_Biso[k], m.Atom_Occ[k], b.p6,
                 m.Orient_Angles[1], m.Orient_Angles[0], 0);
      Unit_Write(u, "(11x,8f9.2)", std::array<float, 8>{});
      Unit_Write(u, "(2x,f9.5,2f9.3,3f9.5,f9.3,f9.3,i6,i6)", c, m.Centre, m.Orient_Angles[2], zero, 1, b.kind);
      Unit_Write(u, "(2x,7f9.2)", std::array<float, 7>{});
    } else {
      if (b.zmatrix) {
        Unit_Write(u, "(a4,1x,a4,2x,5f9.5,8x,3i4,7x,i3)", label, species, x, m.Atom_Biso[k], m.Atom_Occ[k],
                   m.Atom_Connect[k], 0);
      } else {
        Unit_Write(u, "(a4,1x,a4,2x,5f9.5,20x,a7,i3)", label, species, x, m.Atom_Biso[k], m.Atom_Occ[k], " 0 0 0 ",
                   0);
      }
      Unit_Write(u, "(11x,5f9.2)", std::array<float, 5>{});
      Unit_Write(u, "(2x,f9.5,2f9.3)", c);
      Unit_Write(u, "(2x,3f9.2)", std::array<float, 3>{});
    }
  }
}

}  // namespace

void Write_Rigid_Body_Blocks(const Brimsel_Run_Type& run, int32_t molecule_number,
                             const Conversion_Outcome_Type& outcome) {
  const int32_t u = run.Output_Unit;
  const Molecule_Type& fractional = run.Fractional;
  if (outcome.Failed[Fractional_Failed] || !Holds_Atoms(fractional)) {
    Write_Record(u, "");
    Unit_Write(u, "(a,i2,a)", " => No rigid-body blocks for molecule #", molecule_number,
               ": its fractional coordinates (the x, y, z columns of every block) could not be computed");
    return;
  }
  for (const Block_Kind& b : Blocks) {
    if (outcome.Failed[static_cast<std::size_t>(b.code)]) continue;
    const Molecule_Type& m = Block_Description(run, b.code);
    if (!Holds_Atoms(m) || m.N_Atoms != fractional.N_Atoms) {
      Write_Record(u, "");
      Unit_Write(u, "(a,a,a,i2,a)", " => No block of ", b.title + 4, " for molecule #", molecule_number,
                 ": its atoms do not match those of the fractional description");
      continue;
    }
    Write_Block(run, molecule_number, b, m, fractional);
  }
}

}  // namespace brimsel
