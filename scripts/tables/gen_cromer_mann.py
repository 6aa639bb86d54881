#!/usr/bin/python3
"""Writes the structure program's table "CromerMann.tab" (installed in
<suite root>/selvane) from python3-cctbx:

  - the X-ray form-factor coefficients a1..a4, c, b1..b4 of
    cctbx.eltbx.xray_scattering.it1992 (International Tables 1992);
  - the bound coherent neutron scattering lengths (fm, real part) of
    cctbx.eltbx.neutron.neutron_news_1992_table.

    /usr/bin/python3 scripts/tables/gen_cromer_mann.py [output file]

Line 1 is the head the program requires; line 2, beginning with "#", names
the sources (the reader skips it: it holds no integer Z). Then one line per
element Z = 1..100 that has X-ray coefficients: symbol, Z, a1 a2 a3 a4 c
b1 b2 b3 b4 and the neutron length, which is left out (read as 0) where the
neutron table has none. An element without X-ray coefficients gets no line.
"""
import os
import sys

from cctbx.eltbx import neutron, tiny_pse, xray_scattering

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT = os.path.join(HERE, "..", "..", "suite", "structure", "data", "selvane", "CromerMann.tab")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT
    lines = ["El Z a1 a2 a3 a4 c b1 b2 b3 b4 Neutron",
             "# written by scripts/tables/gen_cromer_mann.py from python3-cctbx: xray_scattering.it1992 and "
             "neutron.neutron_news_1992_table (fm)"]
    for z in range(1, 101):
        symbol = tiny_pse.table(z).symbol()
        try:
            gaussians = xray_scattering.it1992(symbol, True).fetch()
        except Exception:
            continue
        a = list(gaussians.array_of_a())
        b = list(gaussians.array_of_b())
        if len(a) != 4 or len(b) != 4:
            continue
        fields = [symbol, str(z)] + ["%.4f" % x for x in a] + ["%.4f" % gaussians.c()] + ["%.4f" % x for x in b]
        try:
            length = neutron.neutron_news_1992_table(symbol, True).bound_coh_scatt_length()
            fields.append("%.4f" % length.real)
        except Exception:
            pass
        lines.append(" ".join(fields))
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
