#!/usr/bin/python3
"""Reflection list of NaCl for the structure batch program's card tests.

NaCl (F m -3 m, a = 5.6402 A, Na at 0 0 0, Cl at 1/2 1/2 1/2) is built with
python3-gemmi (Debian); for every reflection up to 2-theta 120 degrees with
Cu K-alpha-1 (1.54051 A) gemmi gives the d-spacing and the X-ray structure
factor. The list is written in the engine's reflection-list layout that the
batch program reads (a "C" line, then per reflection the fields: 1, h, k, l,
multiplicity, d, 2-theta, divisor 1, 0, intensity |F|^2 x multiplicity), and
the reference d-spacings beside it ("h k l d", one line each, same order).

Usage: /usr/bin/python3 scripts/references/ostrevan_nacl_hkl_gemmi.py <out.hkl> <out_d.txt>
"""
import math
import sys

import gemmi

WAVE = 1.54051


def main():
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(5.6402, 5.6402, 5.6402, 90, 90, 90)
    st.spacegroup_hm = "F m -3 m"
    for label, el, pos in (("Na1", "Na", (0, 0, 0)), ("Cl1", "Cl", (0.5, 0.5, 0.5))):
        site = gemmi.SmallStructure.Site()
        site.label, site.element, site.fract, site.occ = label, gemmi.Element(el), gemmi.Fractional(*pos), 1.0
        st.add_site(site)
    st.setup_cell_images()
    sg = gemmi.find_spacegroup_by_name("F m -3 m")
    ops = sg.operations()
    calc = gemmi.StructureFactorCalculatorX(st.cell)
    dmin = WAVE / (2 * math.sin(math.radians(60)))
    seen = set()
    rows = []
    for h in range(0, 12):
        for k in range(0, h + 1):
            for l in range(0, k + 1):
                if (h, k, l) == (0, 0, 0) or ops.is_systematically_absent([h, k, l]):
                    continue
                d = st.cell.calculate_d([h, k, l])
                if d < dmin:
                    continue
                key = tuple(sorted((h, k, l)))
                if key in seen:
                    continue
                seen.add(key)
                mult = len({tuple(op.apply_to_hkl([h, k, l])) for op in ops} |
                           {tuple(-x for x in op.apply_to_hkl([h, k, l])) for op in ops})
                f = calc.calculate_sf_from_small_structure(st, [h, k, l])
                tth = 2 * math.degrees(math.asin(WAVE / (2 * d)))
                rows.append((tth, h, k, l, mult, d, abs(f) ** 2 * mult))
    rows.sort()
    with open(sys.argv[1], "w") as out, open(sys.argv[2], "w") as ref:
        out.write("C  NaCl reflections from gemmi, Cu K-alpha-1 %.5f\n" % WAVE)
        for tth, h, k, l, mult, d, inten in rows:
            out.write("1 %3d %3d %3d %3d %10.6f %11.6f 1.0 0 %14.4f\n" % (h, k, l, mult, d, tth, inten))
            ref.write("%d %d %d %.8f\n" % (h, k, l, d))


main()
