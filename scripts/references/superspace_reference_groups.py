#!/usr/bin/python3
"""Writes the reference operators of a few space groups, taken from spglib's
database, that the superspace tests compare their average groups with.

Usage: /usr/bin/python3 scripts/references/superspace_reference_groups.py > \
       crystlib/superspace/tests/data/reference_space_groups.txt
Each group: a line "GROUP <symbol> <count>", then one line per operator with
the nine rotation elements (row by row) and the three translations as n/d.
"""
from fractions import Fraction
import spglib

# Space-group numbers; the first setting spglib lists for each.
WANTED = [62, 140, 63, 134]


def main():
    for number in WANTED:
        hall = next(h for h in range(1, 531) if spglib.get_spacegroup_type(h)["number"] == number)
        sg = spglib.get_spacegroup_type(hall)
        sym = spglib.get_symmetry_from_database(hall)
        rots, trans = sym["rotations"], sym["translations"]
        print(f"GROUP {sg['international_short']} {len(rots)}")
        for r, t in zip(rots, trans):
            fr = [Fraction(float(x)).limit_denominator(12) % 1 for x in t]
            print(" ".join(str(int(v)) for v in r.flatten()) + " " +
                  " ".join(f"{f.numerator}/{f.denominator}" for f in fr))


if __name__ == "__main__":
    main()
