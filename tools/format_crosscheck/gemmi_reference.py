#!/usr/bin/python3
"""The structures gemmi reads from a set of CIF files, as a pinned table for the tests.

For each data block: its operator set, cell, number of sites and the sites (label and
fractional position). A site of an element that stands within 0.05 A of the image of an
earlier site of that element under an operator other than the identity, with the same
occupancy, is that atom again where the block lists every atom of the cell (each site's
images are sites of its element and occupancy): gemmi keeps every row, and its
get_all_unit_cell_sites() would then count the atom once per row; the table leaves such a
site out, as a reader should. In a block that lists not the whole cell such a site is a
second atom on that site: when the two make more than one atom, the table leaves out the
images of the sites whose whole orbit the block lists, if the sites left then make one atom
each; else the block gives an atom twice, which the table marks with a last field "twice"
(a reader refuses the block; the sites are gemmi's). gemmi 0.5 takes its group from the block's name only; the operators
here are gemmi's closure (gemmi.GroupOps) of the block's own symmetry loop when it has
one, else the group of its Hermann-Mauguin symbol chosen for its cell (gemmi's
find_spacegroup_by_name with the cell angles), else of its Hall symbol, as newer gemmi
and cctbx do.

The operator set is written as its count and a digest: every operator as its rotation
(nine integers, row by row) and its translation in 24ths reduced to 0..23, the operators
sorted, each written "r11 r12 ... r33 t1 t2 t3;", and the FNV-1a 64-bit hash of that text.

Usage: /usr/bin/python3 tools/format_crosscheck/gemmi_reference.py ROOT OUT
       (ROOT /usr/share/avogadro2/crystals, OUT library/formats/tests/data/gemmi_avogadro.txt)
"""
import math
import pathlib
import sys

import gemmi

OPERATOR_TAGS = ("_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz")


def fnv1a64(text):
    h = 0xcbf29ce484222325
    for byte in text.encode():
        h ^= byte
        h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def digest(ops):
    """Count and digest of a list of gemmi.Op."""
    keys = set()
    for op in ops:
        rot = [v // op.DEN for row in op.rot for v in row]
        tra = [round(t * 24 / op.DEN) % 24 for t in op.tran]
        keys.add(tuple(rot + tra))
    text = "".join(" ".join(str(v) for v in k) + ";" for k in sorted(keys))
    return len(keys), f"{fnv1a64(text):016x}"


def block_group_ops(block, st):
    """gemmi's operators of a block: its loop, else its symbols; None when it has none."""
    for tag in OPERATOR_TAGS:
        values = [gemmi.cif.as_string(v) for v in block.find_values(tag)]
        values = [v for v in values if v not in ("?", ".")]
        if values:
            return list(gemmi.GroupOps([gemmi.Op(v.replace(" ", "")) for v in values]))
    sg = st.find_spacegroup()
    if sg is not None:
        return list(sg.operations())
    for tag in ("_symmetry_space_group_name_Hall", "_space_group_name_Hall"):
        hall = block.find_value(tag)
        if hall and gemmi.cif.as_string(hall) not in ("?", "."):
            return list(gemmi.symops_from_hall(gemmi.cif.as_string(hall)))
    return None


IMAGE_DISTANCE = 0.05


def image_of_earlier_site(cell, ops, sites, k):
    """The earlier site of its element and occupancy on whose image under an operator other
    than the identity site k stands (but not on that site itself), or None."""
    s = sites[k]

    def apart(a, b):
        d = [u - v - round(u - v) for u, v in zip(a, b)]
        return cell.orthogonalize(gemmi.Fractional(*d)).length()

    for t in sites[:k]:
        if t.element.name != s.element.name or abs(t.occ - s.occ) > 0.01:
            continue
        if apart(t.fract.tolist(), s.fract.tolist()) < IMAGE_DISTANCE:
            continue
        for op in ops:
            if apart(op.apply_to_xyz(t.fract.tolist()), s.fract.tolist()) < IMAGE_DISTANCE:
                return t
    return None


def lists_orbit(cell, ops, sites, s):
    """True when every image of site s under the operators stands within IMAGE_DISTANCE of a
    site of its element and occupancy."""
    def apart(a, b):
        d = [u - v - round(u - v) for u, v in zip(a, b)]
        return cell.orthogonalize(gemmi.Fractional(*d)).length()

    for op in ops:
        image = op.apply_to_xyz(s.fract.tolist())
        if not any(t.element.name == s.element.name and abs(t.occ - s.occ) <= 0.01 and
                   apart(image, t.fract.tolist()) < IMAGE_DISTANCE for t in sites):
            return False
    return True


def lists_whole_cell(cell, ops, sites):
    """True when the block lists the whole orbit of every site."""
    return all(lists_orbit(cell, ops, sites, s) for s in sites)


def reference_lines(path, name):
    doc = gemmi.cif.read(str(path))
    block = doc.sole_block()
    st = gemmi.make_small_structure_from_block(block)
    ops = block_group_ops(block, st)
    count, hashed = digest(ops) if ops else (0, "0")
    c = st.cell
    all_sites = list(st.sites)
    earlier = {k: image_of_earlier_site(c, ops, all_sites, k) for k in range(len(all_sites)) if ops}
    images = [k for k, t in earlier.items() if t is not None]
    twice = False
    sites = all_sites
    if images and lists_whole_cell(c, ops, all_sites):
        sites = [s for k, s in enumerate(all_sites) if k not in images]
    elif any(2 * all_sites[k].occ > 1.01 for k in images):
        # The images of the sites whose whole orbit the block lists are dropped, when the
        # sites left then give each atom once.
        dropped = {k for k in images if lists_orbit(c, ops, all_sites, earlier[k])}
        if dropped and not any(2 * all_sites[k].occ > 1.01 for k in images if k not in dropped):
            sites = [s for k, s in enumerate(all_sites) if k not in dropped]
        else:
            twice = True
    lines = [f"{name}|{count}|{hashed}|{c.a:.5f} {c.b:.5f} {c.c:.5f} {c.alpha:.4f} {c.beta:.4f} {c.gamma:.4f}"
             f"|{len(sites)}" + ("|twice" if twice else "")]
    for s in sites:
        xyz = " ".join("nan" if math.isnan(v) else f"{v:.6f}" for v in s.fract.tolist())
        lines.append(f"  {s.label} {xyz}")
    return lines


def main():
    root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    lines = [f"# gemmi {gemmi.__version__}: the structures of the CIF files under {root} (gemmi_reference.py)"]
    for path in sorted(root.rglob("*.cif")):
        try:
            lines += reference_lines(path, str(path.relative_to(root)))
        except Exception as e:  # a file gemmi refuses stands in the table without a structure
            lines.append(f"{path.relative_to(root)}|refused|{str(e)[:60]}")
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
