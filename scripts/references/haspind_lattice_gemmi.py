#!/usr/bin/python3
"""Reference lattice values of the real CIF files for the result-table tests.

Reads each CIF of the test-data folder with python3-gemmi (Debian) and writes
one line per file: name, then a, da, b, db, c, dc (6:5) and alpha, beta, gamma
(4:3), TAB-separated, in the number formats of the lattice table. The esd is taken from
the value's parentheses (units of its last decimal), 0 when it has none.

Usage: /usr/bin/python3 scripts/references/haspind_lattice_gemmi.py <testdata/real> > \
       suite/batch/haspind/tests/fixtures/lattice_gemmi_reference.txt
"""
import glob
import os
import re
import sys

import gemmi


def esd_of(text):
    m = re.match(r"^[+-]?(\d*)\.?(\d*)\((\d+)\)$", text.strip())
    if not m:
        return 0.0
    return int(m.group(3)) * 10.0 ** (-len(m.group(2)))


def main():
    folder = sys.argv[1]
    for path in sorted(glob.glob(os.path.join(folder, "*.cif"))):
        block = gemmi.cif.read_file(path).sole_block()
        st = gemmi.make_small_structure_from_block(block)
        cell = st.cell
        cells = []
        for value, tag in ((cell.a, "_cell_length_a"), (cell.b, "_cell_length_b"), (cell.c, "_cell_length_c")):
            cells.append("%6.5f" % value)
            cells.append("%6.5f" % esd_of(block.find_value(tag)))
        for value in (cell.alpha, cell.beta, cell.gamma):
            cells.append("%4.3f" % value)
        print("\t".join([os.path.splitext(os.path.basename(path))[0]] + cells))


if __name__ == "__main__":
    main()
