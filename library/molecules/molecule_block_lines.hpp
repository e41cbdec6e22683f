// molecule_block_lines.hpp
// The molecule reader of an open unit, noting where the parts of the block stood in the
// file, so that a caller can name the line of a value it refuses.
#pragma once
#include <cstdint>
#include <vector>

#include "library/molecules/molecules.hpp"

namespace orvl {

/// Where the parts of a molecule block stood in the file it was read from: record numbers
/// (from 1), 0 where a part is absent.
struct Molecule_Block_Lines_Type {
  long Placement = 0;        // the centre and angles of a MOLEX block
  std::vector<long> Atoms;   // one line per atom read
};

/// Read_Molecule_File, noting where the placement and each atom stood.
void Read_Molecule_File(int32_t unit, Molecule_Type& molecule, Molecule_Block_Lines_Type& block_lines);

}  // namespace orvl
