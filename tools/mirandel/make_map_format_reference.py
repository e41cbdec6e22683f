#!/usr/bin/python3
"""Writes the MAP-format density map that mirandel's import is tested on, and its reference.

The density is gemmi's X-ray electron density of a small acentric structure (P 21 21 21,
6 x 7 x 8 angstroms, three atoms) on the grid gemmi chooses for 1.5 angstroms. The map file carries the
structure as QKD keyword lines, the GRID line and the values after DENSITY_MAP, the index
along a fastest, eight values a line. The reference lists numpy's statistics of the grid
and gemmi's value at a few grid points (i, j, k from 1), which the import must give back.

Run with Debian's python3 (gemmi, numpy):
  /usr/bin/python3 tools/mirandel/make_map_format_reference.py programs/mirandel/tests/data
"""
import sys

import gemmi
import numpy as np

CELL = (6.0, 7.0, 8.0, 90.0, 90.0, 90.0)
GROUP = "P 21 21 21"
ATOMS = [("S1", "S", (0.1, 0.2, 0.3)), ("O1", "O", (0.3, 0.05, 0.1)), ("C1", "C", (0.6, 0.4, 0.8))]


def density():
    st = gemmi.Structure()
    st.cell = gemmi.UnitCell(*CELL)
    st.spacegroup_hm = GROUP
    model = gemmi.Model("1")
    chain = gemmi.Chain("A")
    for n, (label, element, xyz) in enumerate(ATOMS, start=1):
        residue = gemmi.Residue()
        residue.name = "LIG"
        residue.seqid = gemmi.SeqId(n, " ")
        atom = gemmi.Atom()
        atom.name = label
        atom.element = gemmi.Element(element)
        atom.pos = st.cell.orthogonalize(gemmi.Fractional(*xyz))
        atom.occ = 1.0
        atom.b_iso = 1.5
        residue.add_atom(atom)
        chain.add_residue(residue)
    model.add_chain(chain)
    st.add_model(model)
    st.setup_entities()
    dc = gemmi.DensityCalculatorX()
    dc.d_min = 1.5
    dc.set_grid_cell_and_spacegroup(st)
    dc.put_model_density_on_grid(st[0])
    return np.array(dc.grid, copy=True).astype(np.float32)


def main(folder):
    rho = density()
    nx, ny, nz = rho.shape
    values = [rho[i, j, k] for k in range(nz) for j in range(ny) for i in range(nx)]
    with open(f"{folder}/gemmi_density.map", "w") as f:
        f.write("Electron density of gemmi for the import of MAP-format maps\n")
        f.write("Acentric S O C test structure (gemmi X-ray density)\n")
        f.write(f"CELL {CELL[0]:.4f} {CELL[1]:.4f} {CELL[2]:.4f} {CELL[3]:.3f} {CELL[4]:.3f} {CELL[5]:.3f}\n")
        f.write(f"SPGR  {GROUP}\n")
        for label, element, (x, y, z) in ATOMS:
            f.write(f"ATOM {label:<4} {element:<3} {x:8.4f} {y:8.4f} {z:8.4f}  1.5000  1.0000\n")
        f.write("! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]\n")
        f.write(f"  GRID {nx:6d}{ny:6d}{nz:6d}{0:6d}{nx - 1:6d}{0:6d}{ny - 1:6d}{0:6d}{nz - 1:6d}\n")
        f.write("DENSITY_MAP\n")
        for at in range(0, len(values), 8):
            f.write(" ".join(f"{v:.8e}" for v in values[at:at + 8]) + "\n")
    mean = float(np.mean(rho.astype(np.float64)))
    sigma = float(np.std(rho.astype(np.float64)))
    with open(f"{folder}/gemmi_density_reference.txt", "w") as f:
        f.write("# gemmi X-ray density of gemmi_density.map: grid, numpy statistics, values at points (from 1)\n")
        f.write(f"GRID {nx} {ny} {nz}\n")
        f.write(f"STATISTICS {float(rho.max()):.8e} {float(rho.min()):.8e} {mean:.8e} {sigma:.8e}\n")
        for (i, j, k) in [(1, 1, 1), (2, 1, 1), (1, 2, 1), (1, 1, 2), (3, 5, 7), (nx, ny, nz), (7, 3, 11), (10, 13, 2)]:
            f.write(f"POINT {i} {j} {k} {float(rho[i - 1, j - 1, k - 1]):.8e}\n")
        peak = np.unravel_index(np.argmax(rho), rho.shape)
        f.write(f"MAXIMUM {peak[0] + 1} {peak[1] + 1} {peak[2] + 1}\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
