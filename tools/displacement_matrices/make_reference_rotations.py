#!/usr/bin/python3
"""Writes the rotation matrix of every signed code of the reference rotation table, from cctbx.

The control file gives a magnetic or displacement matrix of an operator as a signed code: code
c in 1..24 is the rotation of operator c of the general position of P m -3 m, in the order of
International Tables, code 24 + c (c in 1..12) the rotation of operator c of P 6/m m m, and -c
the same rotation times the inversion. For each code the matrix below is cctbx's
sgtbx.rt_mx(symbol).r() of the symbol of that operator (composed with -x,-y,-z for a negative
code, so the sign comes from cctbx as well), row by row, as the writer's matrix lines hold it.

Run with Debian's python3-cctbx:
  /usr/bin/python3 tools/displacement_matrices/make_reference_rotations.py \
      > refinement/writer/tests/data/reference_rotations.txt
"""
from cctbx import sgtbx

# International Tables, Vol. A: general position of P m -3 m (No. 221), operators (1)-(24).
CUBIC = [
    "x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z",
    "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y",
    "y,z,x", "-y,z,-x", "y,-z,-x", "-y,-z,x",
    "y,x,-z", "-y,-x,-z", "y,-x,z", "-y,x,z",
    "x,z,-y", "-x,z,y", "-x,-z,-y", "x,-z,y",
    "z,y,-x", "z,-y,x", "-z,y,x", "-z,-y,-x",
]
# General position of P 6/m m m (No. 191), operators (1)-(12).
HEXAGONAL = [
    "x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-y,z", "y,-x+y,z", "x-y,x,z",
    "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z",
]


def main():
    print("# code  operator  M11 M12 M13 M21 M22 M23 M31 M32 M33  (cctbx sgtbx.rt_mx(operator).r())")
    inversion = sgtbx.rt_mx("-x,-y,-z")
    for code, symbol in enumerate(CUBIC + HEXAGONAL, start=1):
        for sign in (1, -1):
            op = sgtbx.rt_mx(symbol)
            if sign < 0:
                op = inversion.multiply(op)
            r = op.r()
            assert r.den() == 1
            print("%4d  %-12s %s" % (sign * code, op.as_xyz(), " ".join("%3d" % v for v in r.num())))


if __name__ == "__main__":
    main()
