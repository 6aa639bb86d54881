#!/usr/bin/python3
"""Writes the structure program's table "MolWei.tab" (installed in
<suite root>/selvane) from python3-cctbx:

  - molar weights (g/mol) from cctbx.eltbx.tiny_pse;
  - mass attenuation coefficients mu/rho (cm^2/g) from
    cctbx.eltbx.attenuation_coefficient at the K-alpha1 wavelengths of the
    Cu, Mo, Co and Fe anodes, read from AnodeTable in
    suite/common/konstant_tables.cpp.

    /usr/bin/python3 scripts/tables/gen_molwei.py [output file]

Head line: two fields, then the four radiation names. Then one entry per
element: the two-character symbol (the suite's symbols: Lw for element 103),
the molar weight and the four coefficients. An element without a molar
weight gets no entry; a coefficient the source does not have is written 0
(unknown), never guessed.
"""
import os
import re
import sys

from cctbx.eltbx import attenuation_coefficient, tiny_pse

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RADIATIONS = ["Cu", "Mo", "Co", "Fe"]
SUITE_SYMBOL = {"Lr": "Lw"}


def anode_alpha1():
    text = open(os.path.join(ROOT, "suite", "common", "konstant_tables.cpp")).read()
    rows = dict((m.group(1), float(m.group(2)))
                for m in re.finditer(r'\{"(\w+)",\s*([0-9.]+),\s*[0-9.]+,\s*[0-9.]+\}', text))
    return [rows[r] for r in RADIATIONS]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "suite", "structure", "data", "selvane",
                                                             "MolWei.tab")
    waves = anode_alpha1()
    lines = ["Element MolWeight " + " ".join(RADIATIONS)]
    for z in range(1, 104):
        try:
            entry = tiny_pse.table(z)
        except Exception:
            continue
        symbol = entry.symbol()
        weight = entry.weight()
        if not weight > 0:
            continue
        try:
            table = attenuation_coefficient.get_table(symbol)
            mu = [table.mu_rho_at_angstrom(w) for w in waves]
        except Exception:
            mu = [0.0] * 4
        lines.append("%-2s %9.4f %s" % (SUITE_SYMBOL.get(symbol, symbol), weight, " ".join("%10.3f" % m for m in mu)))
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print("%d elements written to %s" % (len(lines) - 1, out))


if __name__ == "__main__":
    main()
