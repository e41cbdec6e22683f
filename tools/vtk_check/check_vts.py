#!/usr/bin/python3
"""Reads the .vts diagram files written by the size and strain analysis (GEN_SIZEF,
GEN_STRAINF) with VTK's own XML reader and prints what it found: the grid dimensions, the
point range and the range and filled count of the "density" field. Needs python3-vtk9.

    tools/vtk_check/check_vts.py job_size_1.vts [more.vts ...]

Exit status 1 when a file does not read as a structured grid with a density field."""
import sys

import vtk
from vtk.util.numpy_support import vtk_to_numpy


def check(path):
    reader = vtk.vtkXMLStructuredGridReader()
    reader.SetFileName(path)
    reader.Update()
    grid = reader.GetOutput()
    field = grid.GetPointData().GetArray("density") if grid else None
    if grid is None or grid.GetNumberOfPoints() == 0 or field is None:
        print(f"{path}: not a structured grid with a density field")
        return False
    d = vtk_to_numpy(field)
    p = vtk_to_numpy(grid.GetPoints().GetData())
    print(f"{path}: dimensions {grid.GetDimensions()}, {grid.GetNumberOfPoints()} points "
          f"from {p.min(axis=0)} to {p.max(axis=0)}; density {d.min()}..{d.max()}, "
          f"{int((d > 0).sum())} points filled")
    return True


if __name__ == "__main__":
    ok = all([check(path) for path in sys.argv[1:]])
    sys.exit(0 if ok and len(sys.argv) > 1 else 1)
