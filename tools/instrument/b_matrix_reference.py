#!/usr/bin/python3
"""Reference values of the B-matrix test of the instrument library.

Prints, from python3-cctbx uctbx, the reciprocal cell and the reciprocal metric
(a*.a*, b*.b*, c*.c*, a*.b*, a*.c*, b*.c*) of the triclinic cell used in
library/instrument/tests/test_geometry_frames.cpp, whose B matrix must give
B^T B equal to that metric. Run: /usr/bin/python3 tools/instrument/b_matrix_reference.py
"""
from cctbx import uctbx

cell = (5.1, 6.3, 7.7, 82.0, 97.5, 104.0)
uc = uctbx.unit_cell(cell)
print("reciprocal parameters:", ", ".join("%.9g" % v for v in uc.reciprocal_parameters()))
print("reciprocal metric:", ", ".join("%.9g" % v for v in uc.reciprocal_metrical_matrix()))
