#!/usr/bin/env python3
"""Generates the cube case table of the iso-surface mesh.

Records 0 to 127 (the mixed half) are the published table, typed in below. Records
128 to 255 (the triangle half) follow by rule: record h covers the surface of record
255 - h with triangles. Triangles stay; a quadrilateral (a, b, c, d), in boundary
order, becomes (a, b, c) and (a, c, d); a group of class 5 or 6 (triangles followed by
one further vertex v of the same polygon) gets, besides its triangles, the triangle
of v with the one edge of them across which v lies. The few records that are given
as examples are taken as given.

Every record is checked: its edges are exactly the edges that its case cuts, its
group count and class fit, and the triangle half has one to four triangles whose
area equals the area of the polygons of its complement (within 1e-9 where the rule
made them).

Writes library/maps/maps_calculations_cube_table.hpp. Run from the project root:
    /usr/bin/python3 tools/maps/cube_table.py
"""
import itertools
import os
import sys

import numpy as np

# Mixed half, records 0..127: (class, number of groups, groups); a group is its
# polygons in the order of its class (triangles, quadrilateral, further vertex).
MIXED = [
    (0, 0, []),
    (1, 1, [[[1, 4, 9]]]),
    (1, 1, [[[1, 2, 10]]]),
    (2, 1, [[[2, 4, 9, 10]]]),
    (1, 1, [[[2, 3, 12]]]),
    (1, 2, [[[1, 4, 9]], [[2, 3, 12]]]),
    (2, 1, [[[1, 3, 12, 10]]]),
    (3, 1, [[[9, 10, 12], [3, 4, 9, 12]]]),
    (1, 1, [[[3, 4, 11]]]),
    (2, 1, [[[1, 3, 11, 9]]]),
    (1, 2, [[[1, 2, 10]], [[3, 4, 11]]]),
    (3, 1, [[[9, 10, 11], [2, 3, 11, 10]]]),
    (2, 1, [[[2, 4, 11, 12]]]),
    (3, 1, [[[9, 11, 12], [1, 2, 12, 9]]]),
    (3, 1, [[[10, 11, 12], [1, 4, 11, 10]]]),
    (2, 1, [[[9, 10, 12, 11]]]),
    (1, 1, [[[5, 8, 9]]]),
    (2, 1, [[[1, 4, 8, 5]]]),
    (1, 2, [[[1, 2, 10]], [[5, 8, 9]]]),
    (3, 1, [[[2, 4, 8], [2, 8, 5, 10]]]),
    (1, 2, [[[2, 3, 12]], [[5, 8, 9]]]),
    (3, 1, [[[2, 3, 12], [1, 4, 8, 5]]]),
    (3, 1, [[[5, 8, 9], [1, 3, 12, 10]]]),
    (1, 3, [[[3, 4, 12]], [[4, 5, 8]], [[5, 10, 12]]]),
    (1, 2, [[[3, 4, 11]], [[5, 8, 9]]]),
    (3, 1, [[[1, 3, 5], [3, 11, 8, 5]]]),
    (1, 3, [[[1, 2, 10]], [[3, 4, 11]], [[5, 8, 9]]]),
    (5, 2, [[[2, 5, 10], [3]], [[8, 11, 3], [5]]]),
    (3, 1, [[[5, 8, 9], [2, 4, 11, 12]]]),
    (1, 3, [[[1, 2, 5]], [[5, 8, 11]], [[2, 11, 12]]]),
    (4, 1, [[[5, 8, 9], [10, 11, 12], [1, 10, 11, 4]]]),
    (6, 1, [[[5, 10, 8], [11, 12, 10], [8]]]),
    (1, 1, [[[5, 6, 10]]]),
    (1, 2, [[[1, 4, 9]], [[5, 6, 10]]]),
    (2, 1, [[[1, 2, 6, 5]]]),
    (3, 1, [[[2, 4, 6], [5, 6, 4, 9]]]),
    (1, 2, [[[2, 3, 12]], [[5, 6, 10]]]),
    (1, 3, [[[1, 4, 9]], [[2, 3, 12]], [[5, 6, 10]]]),
    (3, 1, [[[1, 3, 5], [3, 5, 6, 12]]]),
    (5, 2, [[[4, 5, 9], [3]], [[6, 3, 12], [5]]]),
    (1, 2, [[[3, 4, 11]], [[5, 6, 10]]]),
    (3, 1, [[[5, 6, 10], [1, 3, 11, 9]]]),
    (3, 1, [[[3, 4, 11], [1, 2, 6, 5]]]),
    (1, 3, [[[2, 3, 6]], [[5, 6, 9]], [[3, 9, 11]]]),
    (3, 1, [[[5, 6, 10], [2, 4, 11, 12]]]),
    (4, 1, [[[1, 2, 10], [9, 11, 12], [5, 6, 12, 9]]]),
    (1, 3, [[[1, 4, 5]], [[4, 11, 12]], [[5, 6, 12]]]),
    (3, 1, [[[9, 11, 12], [5, 6, 12, 9]]]),
    (2, 1, [[[6, 8, 9, 10]]]),
    (3, 1, [[[4, 6, 8], [1, 4, 6, 10]]]),
    (3, 1, [[[2, 6, 8], [1, 2, 8, 9]]]),
    (2, 1, [[[2, 4, 8, 6]]]),
    (3, 1, [[[2, 3, 12], [6, 8, 9, 10]]]),
    (4, 1, [[[2, 3, 12], [4, 6, 8], [1, 4, 6, 10]]]),
    (1, 3, [[[1, 3, 9]], [[6, 8, 9]], [[3, 6, 12]]]),
    (6, 1, [[[4, 8, 6], [12, 4, 3], [6]]]),
    (3, 1, [[[3, 4, 11], [6, 8, 9, 10]]]),
    (1, 3, [[[1, 3, 10]], [[6, 8, 10]], [[3, 8, 11]]]),
    (4, 1, [[[3, 4, 11], [2, 6, 8], [1, 2, 8, 9]]]),
    (6, 1, [[[2, 6, 8], [11, 3, 2], [8]]]),
    (2, 2, [[[2, 4, 11, 12]], [[6, 8, 9, 10]]]),
    (3, 1, [[[1, 2, 10], [6, 8, 11, 12]]]),
    (3, 1, [[[1, 4, 9], [6, 8, 11, 12]]]),
    (2, 1, [[[6, 8, 11, 12]]]),
    (1, 1, [[[6, 7, 12]]]),
    (1, 2, [[[1, 4, 9]], [[6, 7, 12]]]),
    (1, 2, [[[1, 2, 10]], [[6, 7, 12]]]),
    (3, 1, [[[6, 7, 12], [2, 4, 9, 10]]]),
    (2, 1, [[[2, 3, 7, 6]]]),
    (3, 1, [[[1, 4, 9], [2, 3, 7, 6]]]),
    (3, 1, [[[1, 3, 7], [1, 7, 6, 10]]]),
    (1, 3, [[[3, 4, 7]], [[4, 9, 10]], [[6, 7, 10]]]),
    (1, 2, [[[3, 4, 11]], [[6, 7, 12]]]),
    (3, 1, [[[6, 7, 12], [1, 3, 11, 9]]]),
    (1, 3, [[[1, 2, 10]], [[3, 4, 11]], [[6, 7, 12]]]),
    (4, 1, [[[6, 7, 12], [9, 10, 11], [2, 3, 11, 10]]]),
    (3, 1, [[[2, 4, 6], [4, 6, 7, 11]]]),
    (1, 3, [[[1, 2, 6]], [[1, 9, 11]], [[6, 7, 11]]]),
    (5, 2, [[[4, 7, 11], [1]], [[6, 10, 1], [7]]]),
    (3, 1, [[[9, 10, 11], [6, 7, 11, 10]]]),
    (1, 2, [[[5, 8, 9]], [[6, 7, 12]]]),
    (3, 1, [[[6, 7, 12], [1, 4, 8, 5]]]),
    (1, 3, [[[1, 2, 10]], [[5, 8, 9]], [[6, 7, 12]]]),
    (4, 1, [[[6, 7, 12], [2, 4, 8], [2, 8, 5, 10]]]),
    (3, 1, [[[5, 8, 9], [2, 3, 7, 6]]]),
    (2, 2, [[[1, 4, 8, 5]], [[2, 3, 7, 6]]]),
    (4, 1, [[[5, 8, 9], [1, 3, 7], [1, 7, 6, 10]]]),
    (3, 1, [[[5, 6, 10], [3, 4, 8, 7]]]),
    (1, 3, [[[3, 4, 11]], [[5, 8, 9]], [[6, 7, 12]]]),
    (4, 1, [[[6, 7, 12], [1, 3, 5], [3, 5, 8, 11]]]),
    (1, 4, [[[1, 4, 9]], [[2, 3, 12]], [[5, 6, 10]], [[7, 8, 11]]]),
    (1, 3, [[[2, 3, 12]], [[5, 6, 10]], [[7, 8, 11]]]),
    (4, 1, [[[5, 8, 9], [2, 4, 6], [4, 6, 7, 11]]]),
    (3, 1, [[[7, 8, 11], [1, 2, 6, 5]]]),
    (1, 3, [[[1, 4, 9]], [[5, 6, 10]], [[7, 8, 11]]]),
    (1, 2, [[[5, 6, 10]], [[7, 8, 11]]]),
    (2, 1, [[[5, 7, 12, 10]]]),
    (3, 1, [[[1, 4, 9], [5, 7, 12, 10]]]),
    (3, 1, [[[1, 5, 7], [1, 2, 12, 7]]]),
    (1, 3, [[[2, 4, 9]], [[5, 7, 9]], [[2, 7, 12]]]),
    (3, 1, [[[3, 5, 7], [2, 3, 5, 10]]]),
    (4, 1, [[[1, 4, 9], [3, 5, 7], [2, 3, 5, 10]]]),
    (2, 1, [[[1, 3, 7, 5]]]),
    (3, 1, [[[3, 5, 7], [3, 4, 9, 5]]]),
    (3, 1, [[[3, 4, 11], [5, 7, 12, 10]]]),
    (2, 2, [[[1, 3, 11, 9]], [[5, 7, 12, 10]]]),
    (4, 1, [[[3, 4, 11], [1, 5, 7], [1, 2, 12, 7]]]),
    (3, 1, [[[2, 3, 12], [5, 7, 11, 9]]]),
    (1, 3, [[[2, 4, 10]], [[5, 7, 10]], [[4, 7, 11]]]),
    (3, 1, [[[1, 2, 10], [5, 7, 11, 9]]]),
    (3, 1, [[[1, 5, 7], [1, 4, 11, 7]]]),
    (2, 1, [[[5, 7, 11, 9]]]),
    (3, 1, [[[9, 10, 12], [7, 8, 9, 12]]]),
    (1, 3, [[[1, 10, 12]], [[1, 4, 8]], [[7, 8, 12]]]),
    (5, 2, [[[2, 7, 12], [1]], [[8, 9, 1], [7]]]),
    (3, 1, [[[2, 4, 8], [2, 8, 7, 12]]]),
    (1, 3, [[[2, 3, 7]], [[2, 9, 10]], [[7, 8, 9]]]),
    (3, 1, [[[1, 2, 10], [3, 4, 8, 7]]]),
    (3, 1, [[[1, 3, 7], [1, 7, 8, 9]]]),
    (2, 1, [[[3, 4, 8, 7]]]),
    (4, 1, [[[3, 4, 11], [9, 10, 12], [7, 8, 9, 12]]]),
    (3, 1, [[[7, 8, 11], [1, 3, 12, 10]]]),
    (1, 3, [[[1, 4, 9]], [[2, 3, 12]], [[7, 8, 11]]]),
    (1, 2, [[[2, 3, 12]], [[7, 8, 11]]]),
    (3, 1, [[[7, 8, 11], [2, 4, 9, 10]]]),
    (1, 2, [[[1, 2, 10]], [[7, 8, 11]]]),
    (1, 2, [[[1, 4, 9]], [[7, 8, 11]]]),
    (1, 1, [[[7, 8, 11]]]),
]

# Triangle-half records given as examples: case -> triangles.
EXAMPLES = {
    128: [[7, 8, 11]],
    129: [[1, 4, 9], [7, 8, 11]],
    131: [[2, 4, 10], [4, 9, 10], [7, 8, 11]],
    135: [[3, 4, 11], [7, 8, 9], [7, 9, 12], [9, 10, 12]],
    200: [[3, 4, 12], [4, 6, 8], [4, 6, 12]],
    224: [[5, 8, 10], [8, 10, 11], [10, 11, 12]],
    228: [[2, 3, 5], [2, 5, 8], [2, 5, 10], [3, 8, 11]],
    252: [[2, 4, 9], [2, 9, 10]],
    254: [[1, 4, 9]],
    255: [],
}

CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
EDGES = {1: (0, 1), 2: (1, 2), 3: (2, 3), 4: (3, 0), 5: (4, 5), 6: (5, 6), 7: (6, 7), 8: (7, 4),
         9: (0, 4), 10: (1, 5), 11: (3, 7), 12: (2, 6)}
GROUP_SIZE = {0: 0, 1: 3, 2: 4, 3: 7, 4: 10, 5: 4, 6: 7}


def midpoint(code):
    a, b = EDGES[code]
    return 0.5 * (np.array(CORNERS[a], float) + np.array(CORNERS[b], float))


def cut_edges(case):
    bit = lambda n: (case >> n) & 1
    return {code for code, (a, b) in EDGES.items() if bit(a) != bit(b)}


def tri_area(t):
    p, q, r = (midpoint(c) for c in t)
    return 0.5 * np.linalg.norm(np.cross(q - p, r - p))


def opposite(p, q, r, v):
    """True when v and r lie on opposite sides of the line pq in their planes."""
    p, q, r, v = (midpoint(c) for c in (p, q, r, v))
    return float(np.dot(np.cross(q - p, r - p), np.cross(q - p, v - p))) < -1e-12


def closing_triangle(tris, v):
    for t in tris:
        for p, q in ((t[0], t[1]), (t[1], t[2]), (t[0], t[2])):
            if v in (p, q):
                continue
            r = next(c for c in t if c not in (p, q))
            cand = [p, q, v]
            if any(sorted(cand) == sorted(u) for u in tris):
                continue
            if opposite(p, q, r, v):
                return cand
    raise SystemExit("no closing triangle for %r + %d" % (tris, v))


def triangulate(cls, group):
    """Triangles of one group and the area of its polygons."""
    if cls == 1:
        return [group[0]]
    if cls in (2, 3, 4):
        *tris, quad = group
        a, b, c, d = quad
        return [*tris, [a, b, c], [a, c, d]]
    if cls in (5, 6):
        *tris, (v,) = group
        return [*tris, closing_triangle(tris, v)]
    raise SystemExit("class %d" % cls)


def polygon_area(cls, groups):
    """Area of the polygons of a mixed record, quadrilaterals split on their other diagonal."""
    area = 0.0
    for g in groups:
        for part in g:
            if len(part) == 3:
                area += tri_area(part)
            elif len(part) == 4:
                a, b, c, d = part
                area += tri_area([a, b, d]) + tri_area([b, c, d])
        if cls in (5, 6):
            area += tri_area(triangulate(cls, g)[-1])
    return area


def check_mixed(h, rec):
    cls, ng, groups = rec
    assert len(groups) == ng, h
    assert (ng == 0) == (cls == 0), h
    edges = set()
    for g in groups:
        flat = [c for part in g for c in part]
        assert len(flat) == GROUP_SIZE[cls], (h, g)
        edges |= set(flat)
    assert edges == cut_edges(h), (h, sorted(edges), sorted(cut_edges(h)))


def main():
    assert len(MIXED) == 128
    table = []
    for h, rec in enumerate(MIXED):
        check_mixed(h, rec)
        cls, ng, groups = rec
        table.append((ng, cls, [c for g in groups for part in g for c in part]))
    for h in range(128, 256):
        cls, ng, groups = MIXED[255 - h]
        tris = [t for g in groups for t in triangulate(cls, g)]
        if h in EXAMPLES:
            given = EXAMPLES[h]
            if sorted(map(sorted, given)) != sorted(map(sorted, tris)):
                print("record %d taken as given: %s (rule: %s)" % (h, given, tris), file=sys.stderr)
            tris = given
        else:
            assert abs(sum(tri_area(t) for t in tris) - polygon_area(cls, groups)) < 1e-9, h
        assert len(tris) <= 4, h
        edges = {c for t in tris for c in t}
        assert edges == cut_edges(h), (h, sorted(edges), sorted(cut_edges(h)))
        table.append((len(tris), 1 if tris else 0, [c for t in tris for c in t]))

    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    out = os.path.join(root, "library", "maps", "maps_calculations_cube_table.hpp")
    with open(out, "w") as f:
        f.write("// maps_calculations_cube_table.hpp\n")
        f.write("// The cube case table of the iso-surface mesh: group count, polygon class and edge\n")
        f.write("// codes of each case 0..255. Generated by tools/maps/cube_table.py; do not edit.\n")
        f.write("#pragma once\n#include <array>\n#include <cstdint>\n\nnamespace orvl::maps_detail {\n\n")
        f.write("struct Cube_Case_Row {\n  int32_t Groups, Class;\n  std::array<int32_t, 12> Edges;\n};\n\n")
        f.write("inline constexpr std::array<Cube_Case_Row, 256> Cube_Case_Rows{{\n")
        for h, (ng, cls, codes) in enumerate(table):
            codes = codes + [0] * (12 - len(codes))
            f.write("    {%d, %d, {%s}},  // %d\n" % (ng, cls, ", ".join(map(str, codes)), h))
        f.write("}};\n\n}  // namespace orvl::maps_detail\n")
    print("wrote", os.path.normpath(out))


if __name__ == "__main__":
    main()
