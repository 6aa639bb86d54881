#!/usr/bin/python3
"""Reference neighbour distances of the real CIF files for the structure
batch program's distance listing.

Each CIF of the given folder is read with python3-gemmi (Debian); gemmi
expands the sites to the whole unit cell (get_all_unit_cell_sites, duplicates
merged), and for every site of the file the distances to all positions of
the cells around it are taken with gemmi's orthogonalisation, keeping
0.01 < d <= 1.001 x limit (limit 3.5 Angstrom), as the listing's search
does. One line per site: the file name, the site number (1-based) and the
sorted distances with 6 decimals. The files have no charges, so the
cation-anion rule of the listing skips nothing.

Usage: /usr/bin/python3 scripts/references/ostrevan_distances_gemmi.py <testdata/real> > \
       suite/batch/ostrevan/tests/fixtures/distances_gemmi.txt
"""
import glob
import os
import sys

import gemmi

LIMIT = 3.5


def cell_positions(st, block):
    """Every site under the file's symmetry operations (gemmi.Op), in [0, 1),
    positions closer than 1e-4 merged."""
    texts = list(block.find_values("_space_group_symop_operation_xyz")) or \
        list(block.find_values("_symmetry_equiv_pos_as_xyz"))
    ops = [gemmi.Op(gemmi.cif.as_string(t).replace(" ", "")) for t in texts] or [gemmi.Op("x,y,z")]
    out = []
    for site in st.sites:
        for op in ops:
            x = [v % 1.0 for v in op.apply_to_xyz([site.fract.x, site.fract.y, site.fract.z])]
            if not any(sum(min(abs(a - b), 1 - abs(a - b)) ** 2 for a, b in zip(x, y)) < 1e-8 for y in out):
                out.append(x)
    return out


def main():
    for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.cif"))):
        block = gemmi.cif.read(path).sole_block()
        st = gemmi.make_small_structure_from_block(block)
        cell_sites = cell_positions(st, block)
        for number, site in enumerate(st.sites, start=1):
            centre = st.cell.orthogonalize(site.fract)
            found = []
            for other in cell_sites:
                for a in range(-3, 4):
                    for b in range(-3, 4):
                        for c in range(-3, 4):
                            f = gemmi.Fractional(other[0] + a, other[1] + b, other[2] + c)
                            d = st.cell.orthogonalize(f).dist(centre)
                            if 0.01 < d <= LIMIT * 1.001:
                                found.append(d)
            found.sort()
            print(os.path.basename(path), number, " ".join("%.6f" % d for d in found))


main()
