#!/usr/bin/python3
"""Reference d-spacings and 2theta of satellites H = (h k l) + m k.

Computed independently of the engine: the direct metric of the cell is
built from a, b, c and the angles and inverted with numpy. Prints rows
{d, 2theta} for the profile test of modulated phases.
"""
import numpy as np

CELL = (5.1, 6.2, 7.3, 90.0, 101.5, 90.0)
K = np.array([0.1, 0.0, 0.31])
LAMBDA = 1.5406
ROWS = [((1, 1, 0), 1), ((0, 1, 1), -1), ((2, 0, -1), 2), ((1, 1, 0), 0)]


def main():
    a, b, c, al, be, ga = CELL
    ca, cb, cg = (np.cos(np.radians(x)) for x in (al, be, ga))
    g = np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])
    gs = np.linalg.inv(g)
    out = []
    for hkl, m in ROWS:
        h = np.array(hkl, dtype=float) + m * K
        d = 1.0 / np.sqrt(h @ gs @ h)
        out.append("{%.6f, %.5f}" % (d, 2.0 * np.degrees(np.arcsin(LAMBDA / (2.0 * d)))))
    print(", ".join(out))


if __name__ == "__main__":
    main()
