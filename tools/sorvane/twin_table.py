#!/usr/bin/python3
"""Pins the domain indices of two known twin laws for a table of reflections, computed with
numpy from the laws themselves (h_n = P(n) h; domain n contributes when h_n is integral).

- merohedral: tetragonal crystal twinned by the 2-fold axis along [110] (given as TWIN_typ 2
  with the matrices of both domains); every reflection has integral indices in both domains.
- non-merohedral: monoclinic crystal whose second domain is related by P(2) = (1 0 0 / 0 -1 0 /
  -1/2 0 -1) (TWIN_typ 1); only reflections with h even overlap (partial overlap).

Run: /usr/bin/python3 tools/sorvane/twin_table.py
(writes programs/sorvane/tests/data/twin_domains.txt: "law|h k l|code1 h1 k1 l1|code2 ...")
"""
import os
import numpy as np

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
LAWS = {
    "merohedral": [np.eye(3), np.array([[0, 1, 0], [1, 0, 0], [0, 0, -1]], float)],
    "non_merohedral": [np.eye(3), np.array([[1, 0, 0], [0, -1, 0], [-0.5, 0, -1]])],
}
REFLECTIONS = [(1, 0, 0), (2, 0, 0), (1, 2, 3), (2, 1, -1), (3, -1, 2), (4, 2, 1), (0, 0, 2), (-2, 3, 1), (5, 1, 1)]


def main():
    out = os.path.join(ROOT, "programs", "sorvane", "tests", "data", "twin_domains.txt")
    with open(out, "w") as f:
        f.write("# domain indices and codes of two twin laws (tools/sorvane/twin_table.py)\n")
        for name, matrices in LAWS.items():
            for h in REFLECTIONS:
                fields = [name, "%d %d %d" % h]
                for p in matrices:
                    hn = p @ np.array(h, float)
                    code = 1 if np.all(np.abs(hn - np.round(hn)) <= 0.01) else 0
                    fields.append("%d %.4f %.4f %.4f" % (code, hn[0], hn[1], hn[2]))
                f.write("|".join(fields) + "\n")


if __name__ == "__main__":
    main()
